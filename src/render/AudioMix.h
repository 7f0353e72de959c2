#pragma once
// The sound of a slideshow: its clips (music, voice, preset audio) decoded
// with FFmpeg from their in-points, resampled to one rate and channel count,
// scaled by their volume and fades and mixed, read in order as interleaved
// float samples. Where no clip plays the samples are silent. Each clip's
// sound is placed by its file's clock: a stretch of it that the file does
// not give (damaged packets, packets missing, a decoder's error, a song
// that ends before the part used) plays as silence, keeping the rest in
// time, and is noted as a dropout; the movie fails on the stretches
// media::FailingStretches makes of them (as Add judges), naming the file
// and the stretch, so that no movie is made with its sound silently
// missing.
#include <memory>
#include <vector>

#include "mediatime/SoundDecoding.h"
#include "render/SlideshowRender.h"

namespace render {

// A stretch of a clip's file that could not be decoded, within the part the
// mix uses, on the file's clock (From 0 and To 0, for a failure of the
// whole clip: its file could not be opened or read).
struct TUndecodedClip {
  UnicodeString Path;
  bool IsVideo = false;  // the sound of a video clip
  media::TSoundStretch Stretch;
};

class TAudioMixer {
public:
  // The mix of plan's clips over [rangeStart, rangeStop) of the timeline.
  TAudioMixer(const TSlideshowPlan& plan, TMediaTime rangeStart, TMediaTime rangeStop, Integer sampleRate,
              Integer channels);
  ~TAudioMixer();
  TAudioMixer(const TAudioMixer&) = delete;
  TAudioMixer& operator=(const TAudioMixer&) = delete;

  // Sample frames in the range (rounded to the nearest frame).
  Int64 TotalFrames() const { return total_; }
  Int64 Position() const { return position_; }
  // The next frames sample frames (channels interleaved values each) into
  // out; past the end, silence. False (error set) when a clip cannot be
  // opened or read: that clip is silent from then on, the others still play
  // in out. A stretch that cannot be decoded is no error here: it is noted.
  bool Read(float* out, Integer frames, UnicodeString& error);
  // Every stretch of a clip read so far that could not be decoded, in the
  // order found.
  const std::vector<TUndecodedClip>& Undecoded() const { return undecoded_; }
  // What fails a movie made of the mix, the first of it: a clip that could
  // not be opened or read (Read said so; its stretch empty), or a failing
  // stretch of a clip's dropouts (media::FailingStretches), once known
  // whole: no dropout can join it any more, its clip ended, or the range
  // was read. False while there is none.
  bool Failure(TUndecodedClip& failure) const;
  // The same, with where the failure begins in the range (sample frames
  // from its start; 0 when it began before the range): where a player's
  // sound stops.
  bool Failure(TUndecodedClip& failure, Int64& frame) const;
  // A failure is coming: Failure, or a stretch that fails already though
  // it is not known whole yet (read on to know it).
  bool FailureComing() const;

private:
  struct TClip;
  std::vector<std::unique_ptr<TClip>> clips_;
  Integer rate_, channels_;
  Int64 total_ = 0;
  Int64 position_ = 0;
  std::vector<TUndecodedClip> undecoded_;
  std::vector<std::size_t> undecodedClip_;  // the clip of each
  bool failed_ = false;
  TUndecodedClip failure_;
  Int64 failedFrame_ = 0;  // where the clip of failure_ failed
};

// The log's words for a stretch of a clip that could not be decoded.
UnicodeString UndecodedText(const TUndecodedClip& clip);

// Decodes the sound of plan over [rangeStart, rangeStop) as a movie of it
// would, keeping nothing: false, failure and error set, where such a movie
// would fail on its sound (TAudioMixer::Failure).
bool CheckPlanSound(const TSlideshowPlan& plan, TMediaTime rangeStart, TMediaTime rangeStop, Integer sampleRate,
                    Integer channels, TUndecodedClip& failure, UnicodeString& error);

}  // namespace render
