#pragma once
// A media file fixture shared by the project model's and the renderer's
// tests: a short clip whose clock does not start at 0, in a stream that
// cannot seek exactly. Made with FFmpeg's own encoders and muxers.
#include "platform/rtl/System.h"

namespace mediatest {

// A 3-second clip in an MPEG stream whose clock starts at start seconds, as
// camcorder and broadcast recordings do: red, green, then blue for a second
// each (MPEG-2 video, 160 x 120 at 25 fps) and MPEG audio (48 kHz stereo)
// sounding a tone only during the green second; in the muxer named
// ("mpegts" for .ts, "mpeg" for .mpg).
bool MakeLateStartClip(const UnicodeString& path, const char* muxer, double start);

}  // namespace mediatest
