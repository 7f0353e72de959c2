#pragma once
// Where a media file's own clock starts, and seeking in files that cannot
// seek exactly. Files cut from a broadcast or a camcorder (MPEG transport
// and program streams) carry the clock of the recording, so their first
// frame is seconds or hours after time 0; a clip is timed from the file's
// start instead, by the renderer and the project model's frame pictures
// alike, so both show the same frame at the same time. Plain functions of
// an open libavformat context, safe on any thread that owns the context.
#include <limits>

#include "companions/include/NvBase_TLB.h"

struct AVFormatContext;

namespace media {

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
inline TMediaTime FurtherBack(TMediaTime back) { return back > 0 ? 2 * back : kSeekBackStep; }

// Seeks so that decoding starts at or before the clip time `time`.
// seekAndDecode(at, first) seeks to the clip time `at` and decodes the first
// picture after the seek, setting `first` to its clip time (leaving it when
// the end came first); false from it (a decoding error) ends the search with
// false. A seek that lands after the time, or where no picture follows, is
// tried again further back, until one lands at or before the time or has
// gone back past the file's start, where a later picture is the file's own
// first.
template <class SeekAndDecode>
bool SeekNotAfter(TMediaTime time, SeekAndDecode&& seekAndDecode) {
  for (TMediaTime back = 0;; back = FurtherBack(back)) {
    TMediaTime first = std::numeric_limits<TMediaTime>::max();
    if (!seekAndDecode(time - back, first)) return false;
    if (first <= time || time - back < 0) return true;
  }
}

// A time of the stream's clock (in its time base) as a time of the clip.
TMediaTime ClipTime(const AVFormatContext* file, int stream, Int64 timestamp, TMediaTime origin);
// A time of the clip as a time of the stream's clock, for seeking.
Int64 StreamTime(const AVFormatContext* file, int stream, TMediaTime clipTime, TMediaTime origin);

}  // namespace media
