#pragma once
// The sound of a slideshow: its clips (music, voice, preset audio) decoded
// with FFmpeg from their in-points, resampled to one rate and channel count,
// scaled by their volume and fades and mixed, read in order as interleaved
// float samples. Where no clip plays the samples are silent. A damaged
// packet of a clip is skipped; a clip of which nothing decodes (its first
// packets give no sound at all) fails, so that no movie is made with its
// sound silently missing.
#include <memory>
#include <vector>

#include "render/SlideshowRender.h"

namespace render {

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
  // opened or decoded: that clip is silent from then on, the others still
  // play in out.
  bool Read(float* out, Integer frames, UnicodeString& error);
  // The file of the first clip that failed; empty while none has.
  const UnicodeString& FailedFile() const { return failedFile_; }

private:
  struct TClip;
  std::vector<std::unique_ptr<TClip>> clips_;
  Integer rate_, channels_;
  Int64 total_ = 0;
  Int64 position_ = 0;
  UnicodeString failedFile_;
};

}  // namespace render
