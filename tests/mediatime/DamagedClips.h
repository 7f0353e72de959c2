#pragma once
// Video clips for the tests of how a clip's pictures are judged: whole ones
// in the containers and codecs the program adds (MP4 with H.264, Matroska,
// WebM with VP8, AVI with Motion JPEG, an MPEG-2 program stream), and the
// damage a clip meets: cut short (a download that stopped), frames never
// written over a stretch, or frames whose packets are garbled.
#include <string>

#include "platform/rtl/System.h"

namespace mediatest {

// A 160 x 120, 25-fps clip of seconds, each frame a flat grey that steps
// with the frame number, with a sine tone when sound is set (MP2, AAC or
// Vorbis by container). Container and codec by extension: .mp4 (H.264 when
// installed, else MPEG-4 part 2; its header first, so that a copy cut
// short still opens and tells the whole length), .mkv (the same codec),
// .webm (VP8), .avi (Motion JPEG), .mpg (MPEG-2). The frames timed in
// [skipFrom, skipTo) seconds are not written; the sound runs on soundAfter
// seconds after the last frame (as some cameras' files do).
bool MakeTestClip(const UnicodeString& path, double seconds, bool sound = false, double skipFrom = -1,
                  double skipTo = -1, double soundAfter = 0);
// Keeps the file's bytes up to where its first picture packet at or after
// seconds lies (a download that stopped there); false when there is none.
bool CutClipAt(const UnicodeString& path, double seconds);
// Overwrites the picture packets timed in [from, to) seconds with noise.
bool GarbleClipPictures(const UnicodeString& path, double from, double to);

}  // namespace mediatest
