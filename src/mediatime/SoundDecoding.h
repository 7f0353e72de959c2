#pragma once
// Which parts of a media file's sound decode. A song, a voice-over or a
// video clip's own sound may be damaged in part (a download that stopped
// leaves the rest of the file empty, garbled or gone; a scratch garbles a
// few packets; a checksum drops an OGG page or a FLAC frame): such a
// stretch would play as silence, so it is found and told, and a sound is
// judged by the part of it that is used.
//
// Every used second is judged by what the file gives there, on the file's
// clock (its timestamps; an MP3 of one bit rate by its bytes, whose frames
// carry no time of their own): packets that went in and gave no sound,
// packets missing (the clock jumps), decoder errors and a file that ends
// before the part used all leave a dropout. TUndecodedSound follows one
// run of decoding (the mixer's, the survey's) and names them; a gap before
// a video clip's first sound with no packets in it (its sound starts after
// its pictures) is the file's own and not damage. FailingStretches and
// JoinDropout are the one judgement both the mixer (at Start) and the
// survey (at Add) give of the dropouts they found; the survey reads a
// damaged sound from its start as a build of it does, and a build of a
// part starts its reading DecodeLeadIn before it. No time
// is taken from a file past what its bytes can hold (a garbled packet's,
// a garbled length). SurveySound (SoundSurvey.cpp) reads a whole file
// cheaply, for the paths that add sounds. Plain classes and functions;
// each survey opens the file on its own and is safe on any thread.
#include <deque>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "companions/include/NvBase_TLB.h"
#include "mediatime/FailingRuns.h"

struct AVFormatContext;
struct AVPacket;

namespace media {

// A stretch of a file's sound, on the file's clock (100-ns units, from the
// clip's start as FileOrigin has it).
struct TSoundStretch {
  TMediaTime From = 0, To = 0;
  TMediaTime Length() const { return To - From; }
};

// A sound's timestamps may wander by a block of it (Vorbis' blocks change
// size): its clock jumping this far or less loses no packet.
inline constexpr TMediaTime kClockJitter = MediaTimeUnitsPerSecond / 25;
// Stretches this short are the rounding of two clocks, not damage.
inline constexpr TMediaTime kClockSlack = MediaTimeUnitsPerSecond / 500;

// The judgement a build (the mixer, at Start) and the survey (at Add) both
// give of one reading of a sound in order, each rule in one place, so that
// Add tells what Start fails on.
//
// The stretches a use of a sound fails on, of the dropouts found in it (in
// the order of the file's clock): each a run of dropouts less than
// kDropoutJoin apart, from its first one's start to its last one's end.
std::vector<TSoundStretch> FailingStretches(const std::vector<TSoundStretch>& dropouts);
// A dropout found after `last` (the one found before it in the same
// reading) is one stretch with it when the sound between them is shorter
// than both (a garbled frame that decodes as noise inside a damaged
// stretch does not part it): then last grows over it, and true.
bool JoinDropout(TSoundStretch& last, const TSoundStretch& next);
// The dropout found last can no longer be joined (JoinDropout) once the
// sound heard after it (until heardUntil) lasts as long as it.
inline bool DropoutWhole(const TSoundStretch& last, TMediaTime heardUntil) {
  return heardUntil - last.To >= last.Length();
}
// A failing stretch is known whole once sound has played on kDropoutJoin
// after it: no later dropout joins its run.
inline bool FailingWhole(const TSoundStretch& failing, TMediaTime heardUntil) {
  return heardUntil - failing.To >= kDropoutJoin;
}
// How far before a part of a sound (a trim) its reading starts, so that
// the part is decoded as a reading from the start decodes it: an
// MP3's frames draw on bytes of the frames before them, so decoded right
// after a seek the first ones give silence (up to a fifth of a second
// where the bit rate varies); other decoders give nothing for the first
// packet after a seek (Vorbis' blocks overlap); samples as they lie (PCM)
// need none, and a seek lands on the very sample. codecId: the stream's
// AVCodecID.
TMediaTime DecodeLeadIn(int codecId);

class TUndecodedSound {
public:
  // A new run of decoding (after a seek) from which sound is wanted from
  // `from` on: the packets handed over before are forgotten. With
  // startCounts, sound that starts after `from` with no packets before it
  // is a dropout too (a song's; not a video clip's, whose sound may start
  // after its pictures, nor a seek's, which may land late).
  void Restart(TMediaTime from, bool startCounts = false);
  // A packet of the sound handed to the decoder, covering [start, stop).
  void Sent(TMediaTime start, TMediaTime stop);
  // Sound came out over [start, stop). True, with the stretch, when packets
  // handed over between the sound heard before (or the start of the run)
  // and this gave none, or when the clock jumped from the sound heard
  // before to this (packets missing).
  bool Heard(TMediaTime start, TMediaTime stop, TSoundStretch& undecoded);
  // The decoder gave all it had: true, with the stretch, when packets after
  // the last sound heard gave none, or (soundEnd) when the sound should
  // have gone on until soundEnd (the part used; the length the file
  // tells).
  bool Ended(TSoundStretch& undecoded, TMediaTime soundEnd = 0);
  // Where the sound heard so far ends (the start of the run before any).
  TMediaTime HeardUntil() const { return next_; }

private:
  bool Undecoded(TMediaTime until, TSoundStretch& undecoded) const;

  TMediaTime next_ = 0;
  bool startCounts_ = false;
  bool heard_ = false;  // some sound came out in this run
  std::deque<TSoundStretch> sent_;  // packets not yet answered by sound after them
};

// Where the packets of a file's sound stream lie on the file's clock
// (origin: FileOrigin), less what the decoder drops of them (an encoder's
// delay at the start, which may span several packets; its padding at the
// end), and where the decoder's frames lie. An MP3 whose frames all share
// one bit rate (as their headers tell) is timed by its bytes: its frames
// carry no time, and the demuxer counts them, so frames lost to damage
// would move everything after them early (the bytes of ID3 tags among
// them, two files joined, are no time). Its packets are given that
// time, so the decoder's sound carries it too. A FLAC file's frames that
// its parser found among damage (or after a seek into it) carry no time:
// their headers number them. A decoder that gives each frame the time of a
// later packet than the one it decoded (WMA's, by two packets) has its
// frames timed back to where it placed them when decoding the file from
// its start, where FFmpeg places them.
class TPacketClock {
public:
  // For file's stream (opened from pathUtf8): an MP3's frame headers are
  // read from the file.
  void Open(AVFormatContext* file, int stream, TMediaTime origin, const std::string& pathUtf8);
  // A new run of decoding (after a seek). With keepLag, how late the
  // decoder stamps its frames stays what the first run that told it found
  // (from the file's start, where FFmpeg places them, and where a build
  // that uses the whole sound does): a run after a seek may find it a
  // frame or two off.
  void Restart(bool keepLag = false) {
    skipLeft_ = 0;
    runStart_ = kUnknown;
    if (!keepLag) lag_ = kUnknown;
  }
  // The same stream of the same file, opened anew.
  void Reopened(AVFormatContext* file) { file_ = file; }
  // The span of a packet of the stream (its time set first where its bytes
  // tell it). False for a packet that does not say when it plays, or says
  // a time the file cannot hold (HoldableSoundLength: a garbled packet's):
  // that time is taken from it, so that its sound follows on from the
  // sound before it.
  bool Span(AVPacket* packet, TSoundStretch& span);
  // Where a frame the decoder gave, stamped at pts (on the stream's
  // clock), starts on the file's clock. False for a frame without a time,
  // or with one the file cannot hold (a garbled one): such a frame follows
  // on from the sound before it.
  bool FrameStart(Int64 pts, TMediaTime& start);
  // Whether the last packet's time was read from its frame header (its
  // parser gave it none).
  bool TimedByHeader() const { return byHeader_; }

private:
  static constexpr TMediaTime kUnknown = -(TMediaTime(1) << 62);
  // A time of the stream's clock as a time of the file's, false when it
  // lies outside what the file can hold (an overflow's answer included).
  bool Holds(Int64 timestamp, TMediaTime& time) const;
  const AVFormatContext* file_ = nullptr;
  TMediaTime holdable_ = 0;  // the longest the file's sound can last
  int stream_ = -1;
  TMediaTime origin_ = 0;
  Int64 skipLeft_ = 0;  // of the decoder's delay, still to come
  Int64 bitRate_ = 0;   // > 0: timed by its bytes, from firstPos_ at firstTime_ (the stream's clock)
  Int64 firstPos_ = 0, firstTime_ = 0;
  std::vector<std::pair<Int64, Int64>> tags_;  // the ID3 tags among its frames: where each ends, tag bytes to there
  int flacBlock_ = -1;  // >= 0: a FLAC file's frames without a time are timed by their headers
  bool byHeader_ = false;
  bool lagging_ = false;           // the decoder stamps its frames late
  TMediaTime runStart_ = kUnknown;  // the first packet's time in this run
  TMediaTime lag_ = kUnknown;       // how late the decoder stamps its frames in this run
};

// What one read of all the packets of a file's sound stream tells, none
// decoded. Both paths that add a sound read every packet (the probe for the
// length the sound plays, the survey for what is missing of it): the one
// that reads first keeps this for the other (KeepSoundPackets), so an added
// file is read once.
struct TSoundPackets {
  // How long it plays: the samples of its packets less those the decoder
  // drops (an encoder's delay, its padding), or to where its last packet
  // ends on its clock when that is later; 0 when a packet leaves it unknown.
  TMediaTime Played = 0;
  // The stretches of the clock no packet covers (packets missing: an OGG
  // page or a FLAC frame dropped for its checksum), the start of a sound
  // (no video clip's) that starts late and the end of one that stops before
  // the length the file tells (a download that stopped).
  std::vector<TSoundStretch> Missing;
  // Gaps that packets without a time of their own may fill (a FLAC
  // parser's run of good frames and damage around it): only decoding them
  // tells what is missing there.
  std::vector<TSoundStretch> Untimed;
  // The first time where the packets tell of damage before the sound's
  // end (a stretch missing or untimed, an MP3's bytes that are no frame):
  // what a build meets there only a reading in order tells. -1: none.
  TMediaTime Doubt = -1;
};

// How long a song plays, of what its packets tell: what their samples play
// (fromSamples; 0: not known), or to where the last ends on its clock when
// that is later (packetsEnd: Vorbis' blocks of two sizes, packets missing)
// as far as the file tells it lasts (told; a garbled packet's time is no
// end); where a packet said nothing of its time (untimed: a garbled one),
// the file's word.
TMediaTime PlayedLength(TMediaTime fromSamples, TMediaTime packetsEnd, TMediaTime told, bool untimed);

// Reads the packets of file's sound stream from where the file stands to
// its end (file opened from pathUtf8, its streams found).
TSoundPackets ReadSoundPackets(AVFormatContext* file, int stream, const std::string& pathUtf8);

// How long the file says its sound stream lasts (0: it does not say). A
// length the demuxer guessed from the bit rate (a raw AAC or MP3 stream
// without a header that counts its frames) is no word of the file's, nor
// one its bytes cannot hold (HoldableSoundLength: a garbled frame count).
TMediaTime ToldSoundLength(const AVFormatContext* file, int stream);

// The longest the file's sound stream can last: its bytes at the fewest
// its codec spends on a second (PCM's own; MPEG audio's lowest bit rate; a
// FLAC frame of silence for the others). A time past it is garbled, and no
// time is farther from 0 than this, so sums of times cannot overflow.
TMediaTime HoldableSoundLength(const AVFormatContext* file, int stream);

// Whether the file is an MP3 whose bytes are all frames (or tags), as many
// as its Xing or Info header counts: none of its sound is missing. Its
// frames are read once while the file is unchanged.
bool WholeMp3File(const std::string& pathUtf8);

// Who read a file's packets: each takes only what the other kept, once,
// while the file is unchanged (its size, times and inode). A few are kept
// at most; the oldest go first. Safe on any thread. ForgetSoundPackets
// forgets them, and what was read of MP3 files' frames.
enum class TPacketReader { Probe, Survey };
void KeepSoundPackets(const std::string& pathUtf8, int stream, TPacketReader by, TSoundPackets packets);
bool TakeSoundPackets(const std::string& pathUtf8, int stream, TPacketReader by, TSoundPackets& packets);
void ForgetSoundPackets();

enum class TSoundDecoding {
  NoSound,      // the file cannot be opened or holds no sound stream
  Decodes,      // its sound decodes, all of it or in part
  Undecodable,  // no decoder for it, or nothing of it decodes
};

struct TSoundSurvey {
  TSoundDecoding Decoding = TSoundDecoding::NoSound;
  // The failing stretches (FailingStretches) of the dropouts found, in
  // order. Every packet is read, so packets missing and a sound that ends
  // before the length its file tells are all found; a survey decodes the
  // sound at spread-out places, so a damaged stretch shorter than the
  // sound's 1/48 between clean places and clean packets may go unseen: the
  // mixer finds it when a build uses it.
  std::vector<TSoundStretch> Undecoded;
  // Its progress stopped it: nothing is said of the sound.
  bool Cancelled = false;
};

// Called on the survey's thread between its reads with how far its reading
// has come into the file's bytes (0 to 100, by the place it reads); false
// stops the survey there.
using TSurveyProgress = std::function<bool(int percent)>;

// The file's first sound stream (its best one, as the players choose).
// Cheap for a whole sound: its packets read once (or taken from the
// probe's read of them), none decoded, and a moment of it decoded at each
// of up to 48 places, not the whole. Where a place or the packets first
// tell of damage, the sound is read on in order from the last clean place
// before it to its end, as a build reads it and judged as a build judges
// it (the judgement above): whatever the damage, the survey costs no
// more than one decoding of the sound, and names the stretches a build
// that uses the sound fails on. progress (optional) is asked between the
// reads.
TSoundSurvey SurveySound(const std::string& pathUtf8, const TSurveyProgress& progress = {});

}  // namespace media
