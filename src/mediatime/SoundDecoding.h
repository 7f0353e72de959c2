#pragma once
// Which parts of a media file's sound decode. A song, a voice-over or a
// video clip's own sound may be damaged in part (a download that stopped
// leaves the rest of the file empty or garbled; a scratch garbles a few
// packets): the packets are there, and the decoder gives nothing for them.
// Such a stretch would play as silence, so it is found and told, and a
// sound is judged by the part of it that is used.
//
// TUndecodedSound follows one run of decoding (the mixer's, the survey's)
// and names the stretches where packets went in and no sound came out;
// gaps in the sound with no packets in them (a clip whose sound starts
// after its pictures, a recording paused) are the file's own and not
// damage. SurveySound reads a whole file cheaply, for the paths that add
// sounds. Plain classes and functions; each survey opens the file on its
// own and is safe on any thread.
#include <deque>
#include <string>
#include <vector>

#include "companions/include/NvBase_TLB.h"

struct AVFormatContext;
struct AVPacket;

namespace media {

// A stretch of a file's sound, on the file's clock (100-ns units, from the
// clip's start as FileOrigin has it).
struct TSoundStretch {
  TMediaTime From = 0, To = 0;
  TMediaTime Length() const { return To - From; }
};

// A stretch that cannot be decoded and lasts longer than this is told and
// fails a build that uses it: a damaged packet or a few (a click) are not
// worth refusing a movie for.
inline constexpr TMediaTime kSoundMoment = MediaTimeUnitsPerSecond / 4;

class TUndecodedSound {
public:
  // A new run of decoding (after a seek) from which sound is wanted from
  // `from` on: the packets handed over before are forgotten.
  void Restart(TMediaTime from);
  // A packet of the sound handed to the decoder, covering [start, stop).
  void Sent(TMediaTime start, TMediaTime stop);
  // Sound came out over [start, stop). True, with the stretch, when packets
  // handed over between the sound heard before (or the start of the run)
  // and this gave none.
  bool Heard(TMediaTime start, TMediaTime stop, TSoundStretch& undecoded);
  // The decoder gave all it had: true, with the stretch, when packets after
  // the last sound heard gave none.
  bool Ended(TSoundStretch& undecoded);
  // Where the sound heard so far ends (the start of the run before any).
  TMediaTime HeardUntil() const { return next_; }

private:
  bool Undecoded(TMediaTime until, TSoundStretch& undecoded) const;

  TMediaTime next_ = 0;
  std::deque<TSoundStretch> sent_;  // packets not yet answered by sound after them
};

// The stretch of the file's clock a packet of the sound stream covers
// (origin: FileOrigin), less what the decoder drops of it (an encoder's
// delay at the start, which may span several packets: skipLeft carries it
// from packet to packet, 0 at the start of a run; its padding at the end).
// False for a packet that does not say when it plays.
bool PacketSpan(const AVFormatContext* file, int stream, const AVPacket* packet, TMediaTime origin, Int64& skipLeft,
                TSoundStretch& span);

enum class TSoundDecoding {
  NoSound,      // the file cannot be opened or holds no sound stream
  Decodes,      // its sound decodes, all of it or in part
  Undecodable,  // no decoder for it, or nothing of it decodes
};

struct TSoundSurvey {
  TSoundDecoding Decoding = TSoundDecoding::NoSound;
  // The stretches longer than a moment found not to decode, in order (one
  // less than a second from the next is told with it). A survey reads the
  // sound at spread-out places, so a damaged stretch shorter than the
  // sound's 1/48 may go unseen: the mixer finds it when a build uses it.
  std::vector<TSoundStretch> Undecoded;
};

// The file's first sound stream (its best one, as the players choose).
// Cheap: at most half a second of packets decoded at each of up to 48
// places, not the whole (a 5-minute song in a few milliseconds); each
// damaged stretch is then bounded, between the places around it, to about
// a tenth of a second. A place counts as playing only where sound runs on
// from it: a garbled frame that decodes as noise inside a damaged stretch
// neither parts it nor moves its ends. When no place decodes, the whole sound is decoded
// before it is called undecodable.
TSoundSurvey SurveySound(const std::string& pathUtf8);

}  // namespace media
