#include "mediaframe/VideoFrame.h"

#include <algorithm>
#include <cmath>
#include <functional>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "mediatime/FileTime.h"
#include "mediatime/MediaOwners.h"

namespace media {

namespace {

std::string AvError(int code) {
  char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, buffer, sizeof buffer);
  return buffer;
}

// Made in this order and freed in the reverse one, the file last.
struct TDecodeState {
  InputFilePtr Format;
  CodecContextPtr Codec;
  PacketPtr Packet;
  FramePtr Frame;
  FramePtr Kept;
  ScalerPtr Scaler;
};

// Decodes the next frame of the stream into s.Frame; false at the end of
// the stream (or on an error).
bool NextFrame(TDecodeState& s, int index) {
  for (;;) {
    const int rc = avcodec_receive_frame(s.Codec.get(), s.Frame.get());
    if (rc == 0) return true;
    if (rc != AVERROR(EAGAIN)) return false;
    if (av_read_frame(s.Format.get(), s.Packet.get()) < 0) {
      avcodec_send_packet(s.Codec.get(), nullptr);  // drains what the decoder holds
      continue;
    }
    if (s.Packet->stream_index == index) avcodec_send_packet(s.Codec.get(), s.Packet.get());
    av_packet_unref(s.Packet.get());
  }
}

TMediaTime FileLength(const AVFormatContext* file) {
  if (file->duration == AV_NOPTS_VALUE || file->duration <= 0) return 0;
  return av_rescale(file->duration, MediaTimeUnitsPerSecond, AV_TIME_BASE);
}

// The frame at timeOf(the file's length).
bool Decode(const std::string& path, const std::function<TMediaTime(TMediaTime)>& timeOf, int maxWidth,
            int maxHeight, TVideoFrame& frame, std::string& error) {
  TDecodeState s;
  int rc = OpenInputFile(s.Format, path.c_str());
  if (rc < 0) {
    error = "the video cannot be opened (" + AvError(rc) + ")";
    return false;
  }
  if ((rc = avformat_find_stream_info(s.Format.get(), nullptr)) < 0) {
    error = "the video's streams cannot be read (" + AvError(rc) + ")";
    return false;
  }
  const AVCodec* codec = nullptr;
  const int index = av_find_best_stream(s.Format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  if (index < 0 || !codec) {
    error = "the file has no video the program can decode";
    return false;
  }
  AVStream* stream = s.Format->streams[index];
  s.Codec.reset(avcodec_alloc_context3(codec));
  s.Packet.reset(av_packet_alloc());
  s.Frame.reset(av_frame_alloc());
  s.Kept.reset(av_frame_alloc());
  if (!s.Codec || !s.Packet || !s.Frame || !s.Kept) {
    error = "out of memory";
    return false;
  }
  avcodec_parameters_to_context(s.Codec.get(), stream->codecpar);
  // One frame is wanted: slice threads only, so no frames wait in a queue.
  s.Codec->thread_type = FF_THREAD_SLICE;
  if ((rc = avcodec_open2(s.Codec.get(), codec, nullptr)) < 0) {
    error = "the video cannot be decoded (" + AvError(rc) + ")";
    return false;
  }
  const TMediaTime length = FileLength(s.Format.get());
  // Timed from the file's start as the renderer times it, so the picture at
  // a time is the frame a movie of the clip shows then.
  const TMediaTime origin = FileOrigin(s.Format.get());
  const TMediaTime want = std::max<TMediaTime>(0, timeOf(length));
  bool have = false;
  auto take = [&s, &have] {
    av_frame_unref(s.Kept.get());
    av_frame_move_ref(s.Kept.get(), s.Frame.get());
    have = true;
  };
  // A frame without a timestamp counts as the wanted one.
  auto timeOfFrame = [&](const AVFrame* f) {
    const Int64 pts = f->best_effort_timestamp;
    return pts == AV_NOPTS_VALUE ? want : ClipTime(s.Format.get(), index, pts, origin);
  };
  if (want > 0) {
    SeekNotAfter(want, [&](TMediaTime at, TMediaTime& first) {
      av_seek_frame(s.Format.get(), index, StreamTime(s.Format.get(), index, at, origin), AVSEEK_FLAG_BACKWARD);
      avcodec_flush_buffers(s.Codec.get());
      have = false;
      if (NextFrame(s, index)) {
        take();
        first = timeOfFrame(s.Kept.get());
      }
      return true;
    });
  } else if (NextFrame(s, index)) {
    take();
  }
  // On to the last frame that starts at or before the time (the last of
  // the file when the time is past its end).
  while (have && timeOfFrame(s.Kept.get()) < want && NextFrame(s, index) && timeOfFrame(s.Frame.get()) <= want)
    take();
  if (!have) {
    error = "no frame of the video can be decoded";
    return false;
  }
  const int fw = s.Kept->width, fh = s.Kept->height;
  int dw = fw, dh = fh;
  if (maxWidth > 0 && maxHeight > 0 && (fw > maxWidth || fh > maxHeight)) {
    const double scale = std::min(double(maxWidth) / fw, double(maxHeight) / fh);
    dw = std::max(1, static_cast<int>(std::lround(fw * scale)));
    dh = std::max(1, static_cast<int>(std::lround(fh * scale)));
  }
  s.Scaler.reset(sws_getContext(fw, fh, static_cast<AVPixelFormat>(s.Kept->format), dw, dh, AV_PIX_FMT_BGRA,
                                SWS_BILINEAR, nullptr, nullptr, nullptr));
  if (!s.Scaler) {
    error = "the video frame cannot be converted";
    return false;
  }
  frame.Width = dw;
  frame.Height = dh;
  frame.Length = length;
  frame.Pixels.assign(static_cast<size_t>(dw) * dh * 4, 0);
  std::uint8_t* planes[4] = {frame.Pixels.data(), nullptr, nullptr, nullptr};
  int strides[4] = {dw * 4, 0, 0, 0};
  sws_scale(s.Scaler.get(), s.Kept->data, s.Kept->linesize, 0, fh, planes, strides);
  return true;
}

}  // namespace

bool DecodeVideoFrame(const std::string& pathUtf8, TMediaTime time, int maxWidth, int maxHeight,
                      TVideoFrame& frame, std::string& error) {
  return Decode(pathUtf8, [time](TMediaTime) { return time; }, maxWidth, maxHeight, frame, error);
}

TMediaTime ThumbnailFrameTime(TMediaTime length) {
  return std::min<TMediaTime>(std::max<TMediaTime>(length, 0) / 10, 10 * MediaTimeUnitsPerSecond);
}

bool DecodeThumbnailFrame(const std::string& pathUtf8, int maxWidth, int maxHeight, TVideoFrame& frame,
                          std::string& error) {
  return Decode(pathUtf8, ThumbnailFrameTime, maxWidth, maxHeight, frame, error);
}

}  // namespace media
