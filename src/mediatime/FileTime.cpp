#include "mediatime/FileTime.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>

namespace media {

namespace {

constexpr AVRational kMediaTimeBase{1, int(MediaTimeUnitsPerSecond)};

// The start of the best stream of the type (a cover picture is no video);
// false when the file has none or it does not know its start.
bool StreamStart(const AVFormatContext* file, AVMediaType type, TMediaTime& start) {
  const int index = av_find_best_stream(const_cast<AVFormatContext*>(file), type, -1, -1, nullptr, 0);
  if (index < 0) return false;
  const AVStream* s = file->streams[index];
  if (s->disposition & AV_DISPOSITION_ATTACHED_PIC) return false;
  if (s->start_time == AV_NOPTS_VALUE) return false;
  start = av_rescale_q(s->start_time, s->time_base, kMediaTimeBase);
  return true;
}

}  // namespace

TMediaTime FileOrigin(const AVFormatContext* file) {
  TMediaTime start = 0;
  if (!StreamStart(file, AVMEDIA_TYPE_VIDEO, start) && !StreamStart(file, AVMEDIA_TYPE_AUDIO, start)) return 0;
  return std::max<TMediaTime>(0, start);
}

TMediaTime ClipTime(const AVFormatContext* file, int stream, Int64 timestamp, TMediaTime origin) {
  return av_rescale_q(timestamp, file->streams[stream]->time_base, kMediaTimeBase) - origin;
}

Int64 StreamTime(const AVFormatContext* file, int stream, TMediaTime clipTime, TMediaTime origin) {
  return av_rescale_q(origin + clipTime, kMediaTimeBase, file->streams[stream]->time_base);
}

}  // namespace media
