#pragma once
// Which parts of a video clip's pictures the file gives. A clip may be
// damaged in part (a download that stopped ends its frames early while its
// header still tells the whole length; damaged packets decode to nothing):
// such a stretch would show the last good frame frozen, so it is found by
// the frames' own times and told, and a clip is judged by the part of it
// that is used.
//
// TFrameCoverage follows the frames of decoding runs (the renderer's, the
// survey's) and keeps the stretches of the file's clock that no frame
// covers; SurveyClipPictures reads a whole file for the paths that add
// clips. Plain classes and functions; each survey opens the file on its own
// and is safe on any thread.
#include <string>
#include <vector>

#include "companions/include/NvBase_TLB.h"
#include "mediatime/FailingRuns.h"

struct AVFormatContext;

namespace media {

// A stretch of a clip's pictures on the file's clock (100-ns units, from the
// clip's start as FileOrigin has it).
struct TPictureStretch {
  TMediaTime From = 0, To = 0;
  TMediaTime Length() const { return To - From; }
};

// A used stretch with no frames longer than this, or dropouts adding up to
// more than this within a second, fails a build that uses it (FailingRuns).
inline constexpr TMediaTime kPictureMoment = kSoundMoment;

class TFrameCoverage {
public:
  // A new run of decoding (after a seek). fromStart: it begins at the
  // file's start, so a first frame after time 0 leaves a stretch before it.
  void Restart(bool fromStart);
  // The frame length the stream declares (its frame rate); frames that do
  // not tell their own length last at least this long.
  void SetNominalLength(TMediaTime length) { nominal_ = length; }
  // A packet of the stream handed to the decoder, shown from at. A frame
  // shows until the next one's time (a phone's rate that drops in low
  // light, a screen recording's frame held while nothing changes, an AVI's
  // empty chunk for a frame held or dropped, a clip made from an animated
  // picture), so a stretch without frames counts only where packets went
  // in and gave none, never where the file has no packets.
  void Sent(TMediaTime at);
  // A frame of the run, shown from start; length: its own duration as the
  // file gives it (0: unknown).
  void Frame(TMediaTime start, TMediaTime length);
  // The run reached the end of the file's frames.
  void Ended();
  // Whether the end of the frames is known, and where it is.
  bool EndKnown() const { return end_ >= 0; }
  TMediaTime End() const { return end_; }

  // The stretches of [from, to) that fail a clip using that part: stretches
  // with no frames longer than a moment, and runs of shorter dropouts that
  // add up to more than a moment within a second (told from the first to
  // the last of them), the part after the end of the frames included when
  // the end is known. Only what the runs so far met is known.
  std::vector<TPictureStretch> Missing(TMediaTime from, TMediaTime to) const;
  // The stretch of Missing(from, to) that holds at, if any.
  bool MissingAt(TMediaTime from, TMediaTime to, TMediaTime at, TPictureStretch& missing) const;

private:
  std::vector<TPictureStretch> gaps_;  // in order, apart from each other
  TMediaTime nominal_ = 0;
  TMediaTime prevStart_ = -1, prevEnd_ = -1;  // the run's frame before (-1: none)
  TMediaTime minStep_ = 0;                    // the shortest step between frames met
  TMediaTime end_ = -1;
  std::vector<TMediaTime> sent_;  // packets sent that show after the frame before
};

// Where the picture stream ends as the file's header tells it (a clip's
// sound may run on after its pictures, and the clip's length is the longer
// of the two); 0 when the header does not say, or the length is only
// estimated from the packets or the bit rate (a file cut short then tells
// its shorter length). A file whose bytes end before its container says
// they do (CutShortLength, ContainerLength.h) was to give pictures as long
// as its header tells: that, whatever its demuxer makes of the rest.
TMediaTime DeclaredPicturesEnd(const AVFormatContext* file, int stream, TMediaTime origin);

// Where the picture stream's frames end in the file as it is now, on the
// clip's clock: the header's end (DeclaredPicturesEnd), or the demuxer's
// estimate from the packets at the file's end, or the end of the last of
// those packets read here (where the file's index lists pictures past
// them, the length its header tells); 0 when none is known. A clip is added with this
// end, and its pictures must go on covering it: frames lost since are
// damage, a clip's sound that runs on after them is not. The file is read
// from where it stands, and seeks; any thread.
TMediaTime FilePicturesEnd(AVFormatContext* file, int stream, TMediaTime origin);

// A clip's length as it is added: the container's length (else its
// longest stream's), and for a file cut short (CutShortLength) at least as
// long as its pictures were to go (picturesEnd, FilePicturesEnd).
TMediaTime ClipLength(const AVFormatContext* file, TMediaTime picturesEnd);

enum class TClipPictures {
  NoPictures,   // the file cannot be opened or holds no picture stream
  Decode,       // its pictures decode, all of them or in part
  Undecodable,  // no decoder for them, or none decodes
};

struct TClipPictureSurvey {
  TClipPictures Pictures = TClipPictures::NoPictures;
  // The clip's length as it is added (ClipLength; 0: unknown).
  TMediaTime Length = 0;
  // Missing(0, Length) of the whole clip, in order.
  std::vector<TPictureStretch> Missing;
};

// The file's best picture stream, as the renderer chooses it, judged by
// its frames' own times as far as the file's pictures go (its header's
// end of them, or its index's as FilePicturesEnd judges it, else its last
// frame) and no further than the clip's length (ClipLength): every
// packet's time read (a file cut short, frames missing), and the key
// frames at up to 48 spread-out places decoded at a small size; where a
// place gives no picture, every key frame between the good places either
// side of it is decoded too, so that a stretch whose packets decode to
// nothing is named where a build meets its ends (the build finds what no
// place falls in). Packets before the first key frame do not count as
// frames, and, as in a renderer's run, what lies before the first frame is
// not judged.
TClipPictureSurvey SurveyClipPictures(const std::string& pathUtf8);

}  // namespace media
