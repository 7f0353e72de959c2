#pragma once
// Where a media file's own clock starts. Files cut from a broadcast or a
// camcorder (MPEG transport and program streams) carry the clock of the
// recording, so their first frame is seconds or hours after time 0; the
// renderer times a clip from the file's start instead. Plain functions of an
// open libavformat context, safe on any thread that owns the context.
#include "companions/include/NvBase_TLB.h"

struct AVFormatContext;

namespace render {

// The time on the file's clock (100-ns units) that counts as the start of
// its clip: its first picture when it has pictures (a cover picture of a
// sound file does not count), else its sound's first sample; never before 0
// (a negative start is the encoder's priming, not part of the clip). The
// picture and the sound of one file are timed from the same point, so they
// stay together.
TMediaTime FileOrigin(const AVFormatContext* file);

// How far before the wanted time a seek goes again when it landed after it
// (files without an index land near the time, not on a key frame before
// it); each further try goes twice as far back.
inline constexpr TMediaTime kSeekBackStep = MediaTimeUnitsPerSecond / 2;

// A time of the stream's clock (in its time base) as a time of the clip.
TMediaTime ClipTime(const AVFormatContext* file, int stream, Int64 timestamp, TMediaTime origin);
// A time of the clip as a time of the stream's clock, for seeking.
Int64 StreamTime(const AVFormatContext* file, int stream, TMediaTime clipTime, TMediaTime origin);

}  // namespace render
