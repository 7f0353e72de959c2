#include "companions/Render/MovieEncode.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <vector>

#include "companions/Render/AudioMix.h"
#include "platform/rtl/SysUtils.h"

namespace render {

namespace {

// DVD-Video limits: VBV buffer 224 KiB, video peak 9.8 Mbit/s (kept under 9
// so the sound fits beside it), program stream mux rate 10.08 Mbit/s.
constexpr Integer kDvdVbvBits = 224 * 1024 * 8;
constexpr Integer kDvdMaxVideoRate = 9'000'000;
constexpr Integer kDvdMuxRate = 10'080'000;

UnicodeString LowerExt(const UnicodeString& path) {
  const auto slash = path.find_last_of(u"/\\");
  const auto dot = path.rfind(u'.');
  if (dot == UnicodeString::npos || (slash != UnicodeString::npos && dot < slash)) return UnicodeString();
  UnicodeString ext = path.substr(dot);
  for (auto& c : ext)
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
  return ext;
}

bool HasEncoder(const char* name) { return avcodec_find_encoder_by_name(name) != nullptr; }

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

}  // namespace

void FrameRateFraction(double rate, Int64& num, Int64& den) {
  const struct {
    double Rate;
    Int64 Num, Den;
  } ntsc[] = {{29.97, 30000, 1001}, {23.976, 24000, 1001}, {59.94, 60000, 1001}};
  for (const auto& n : ntsc)
    if (std::fabs(rate - n.Rate) < 0.006) {
      num = n.Num;
      den = n.Den;
      return;
    }
  if (!(rate > 0) || rate > 240) rate = 25;
  const AVRational q = av_d2q(rate, 1000 * 1000);
  num = q.num;
  den = q.den;
}

TMovieFormat FormatFromParams(const TOutputEncodeParams& p, const UnicodeString& outputPath) {
  TMovieFormat f;
  const UnicodeString fourcc = FourCCToText(p.FourCC), venc = FourCCToText(p.VideoEncoder);
  f.Dvd = fourcc == u"mpg2" || venc == u"MP2V";
  f.ResizeMode = p.ResizeMode;
  f.SampleRate = p.SampleRate > 0 ? p.SampleRate : 48000;
  f.Channels = p.Channels == 1 ? 1 : 2;
  f.AudioBitrate = p.AudioBitrate > 0 ? p.AudioBitrate : 128000;
  if (f.Dvd) {
    const bool pal = p.Norm == onNormPAL;
    f.Muxer = "dvd";
    f.VideoCodec = "mpeg2video";
    f.AudioCodec = "ac3";
    f.Width = 720;
    f.Height = pal ? 576 : 480;
    f.RateNum = pal ? 25 : 30000;
    f.RateDen = pal ? 1 : 1001;
    f.Gop = pal ? 15 : 18;
    f.DisplayAspectNum = p.Aspect == oaAspect16x9 ? 16 : 4;
    f.DisplayAspectDen = p.Aspect == oaAspect16x9 ? 9 : 3;
    f.VideoBitrate = std::clamp(p.VideoBitrate > 0 ? p.VideoBitrate : 6'000'000, 1'000'000, 8'000'000);
    f.MaxVideoBitrate = std::clamp(p.MaxVideoBitrate, f.VideoBitrate, kDvdMaxVideoRate);
    f.SampleRate = 48000;  // the only rate DVD sound has
    f.AudioBitrate = std::clamp(f.AudioBitrate, 128000, 448000);
    return f;
  }
  const UnicodeString ext = LowerExt(outputPath);
  f.Muxer = "mp4";
  if (!ext.empty())
    if (const AVOutputFormat* guess = av_guess_format(nullptr, UTF8Encode(u"x" + ext).c_str(), nullptr))
      f.Muxer = guess->name;
  const bool wantsPart2 = venc == u"XVID" || venc == u"DIVX" || venc == u"FMP4" || venc == u"MPG4";
  f.VideoCodec = !wantsPart2 && HasEncoder("libx264") ? "libx264" : "mpeg4";
  f.AudioCodec = "aac";
  // Even sizes (4:2:0), at least 16 pixels.
  f.Width = std::max(16, (p.Width > 0 ? p.Width : 640) & ~1);
  f.Height = std::max(16, (p.Height > 0 ? p.Height : 480) & ~1);
  FrameRateFraction(p.FrameRate, f.RateNum, f.RateDen);
  f.Gop = Integer(std::lround(double(f.RateNum) / double(f.RateDen))) * 2;
  if (p.Aspect == oaAspect4x3 || p.Aspect == oaAspect16x9) {
    f.DisplayAspectNum = p.Aspect == oaAspect16x9 ? 16 : 4;
    f.DisplayAspectDen = p.Aspect == oaAspect16x9 ? 9 : 3;
  }
  f.VideoBitrate = p.VideoBitrate > 0 ? p.VideoBitrate : 2'000'000;
  f.MaxVideoBitrate = std::max(p.MaxVideoBitrate, f.VideoBitrate);
  return f;
}

namespace {

class TWriter {
public:
  ~TWriter() { Free(); }

  bool Open(const TMovieFormat& f, const std::string& path, UnicodeString& error) {
    format_ = f;
    int r = avformat_alloc_output_context2(&oc_, nullptr, f.Muxer.c_str(), path.c_str());
    if (r < 0 || !oc_) return Fail(error, "no muxer " + f.Muxer, r);
    if (!OpenVideo(error) || !OpenAudio(error)) return false;
    if (f.Dvd) {
      oc_->packet_size = 2048;
      av_opt_set_int(oc_->priv_data, "muxrate", kDvdMuxRate, 0);
      oc_->max_delay = int(0.7 * AV_TIME_BASE);
    }
    if ((r = avio_open(&oc_->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0) return Fail(error, "cannot write " + path, r);
    if ((r = avformat_write_header(oc_, nullptr)) < 0) return Fail(error, "cannot start the movie", r);
    return true;
  }

  bool WriteVideo(const TFrame& frame, UnicodeString& error) {
    if (!sws_) {
      sws_ = sws_getContext(frame.Width, frame.Height, AV_PIX_FMT_RGB32, vc_->width, vc_->height, vc_->pix_fmt,
                            SWS_BILINEAR, nullptr, nullptr, nullptr);
      if (!sws_) return Fail(error, "cannot convert the frames", 0);
    }
    av_frame_make_writable(vframe_);
    const uint8_t* src[1] = {reinterpret_cast<const uint8_t*>(frame.Pixels.data())};
    const int stride[1] = {frame.Width * 4};
    sws_scale(sws_, src, stride, 0, frame.Height, vframe_->data, vframe_->linesize);
    vframe_->pts = videoPts_++;
    return Encode(vc_, vs_, vframe_, error);
  }

  // Audio frames of the encoder's size, until the audio reaches time
  // (seconds) or the mixer's end.
  bool WriteAudioUntil(TAudioMixer& mixer, double seconds, UnicodeString& error) {
    while (mixer.Position() < mixer.TotalFrames() && double(mixer.Position()) / ac_->sample_rate <= seconds) {
      const int n = audioFrameSize_;
      samples_.resize(std::size_t(n) * std::size_t(format_.Channels));
      if (!mixer.Read(samples_.data(), n, error)) return false;
      av_frame_make_writable(aframe_);
      for (int ch = 0; ch < format_.Channels; ++ch) {
        float* plane = reinterpret_cast<float*>(aframe_->data[ch]);
        for (int i = 0; i < n; ++i) plane[i] = samples_[std::size_t(i) * format_.Channels + ch];
      }
      aframe_->pts = audioPts_;
      audioPts_ += n;
      if (!Encode(ac_, as_, aframe_, error)) return false;
    }
    return true;
  }

  bool Finish(UnicodeString& error) {
    if (!Encode(vc_, vs_, nullptr, error) || !Encode(ac_, as_, nullptr, error)) return false;
    const int r = av_write_trailer(oc_);
    if (r < 0) return Fail(error, "cannot end the movie", r);
    avio_closep(&oc_->pb);
    return true;
  }

  void Free() {
    if (sws_) sws_freeContext(sws_), sws_ = nullptr;
    if (vframe_) av_frame_free(&vframe_);
    if (aframe_) av_frame_free(&aframe_);
    if (pkt_) av_packet_free(&pkt_);
    if (vc_) avcodec_free_context(&vc_);
    if (ac_) avcodec_free_context(&ac_);
    if (oc_) {
      if (oc_->pb) avio_closep(&oc_->pb);
      avformat_free_context(oc_);
      oc_ = nullptr;
    }
  }

private:
  bool Fail(UnicodeString& error, const std::string& what, int code) {
    error = UTF8ToString(code < 0 ? what + " (" + AvError(code) + ")" : what);
    return false;
  }

  bool OpenVideo(UnicodeString& error) {
    const AVCodec* codec = avcodec_find_encoder_by_name(format_.VideoCodec.c_str());
    if (!codec) return Fail(error, "no video encoder " + format_.VideoCodec, 0);
    vc_ = avcodec_alloc_context3(codec);
    vc_->width = format_.Width;
    vc_->height = format_.Height;
    vc_->time_base = AVRational{int(format_.RateDen), int(format_.RateNum)};
    vc_->framerate = AVRational{int(format_.RateNum), int(format_.RateDen)};
    vc_->pix_fmt = AV_PIX_FMT_YUV420P;
    vc_->bit_rate = format_.VideoBitrate;
    vc_->gop_size = format_.Gop;
    vc_->thread_count = 0;
    if (format_.DisplayAspectNum > 0) {
      av_reduce(&vc_->sample_aspect_ratio.num, &vc_->sample_aspect_ratio.den,
                Int64(format_.DisplayAspectNum) * format_.Height, Int64(format_.DisplayAspectDen) * format_.Width,
                1 << 16);
    }
    if (format_.Dvd) {
      vc_->max_b_frames = 2;
      vc_->rc_max_rate = format_.MaxVideoBitrate;
      vc_->rc_min_rate = 0;
      vc_->rc_buffer_size = kDvdVbvBits;
      vc_->rc_initial_buffer_occupancy = kDvdVbvBits * 3 / 4;
    } else if (format_.VideoCodec == "libx264") {
      av_opt_set(vc_->priv_data, "preset", "veryfast", 0);
      vc_->rc_max_rate = format_.MaxVideoBitrate;
      vc_->rc_buffer_size = format_.MaxVideoBitrate * 2;
    } else {
      vc_->max_b_frames = 2;
    }
    if (oc_->oformat->flags & AVFMT_GLOBALHEADER) vc_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int r = avcodec_open2(vc_, codec, nullptr);
    if (r < 0) return Fail(error, "cannot open the video encoder " + format_.VideoCodec, r);
    vs_ = avformat_new_stream(oc_, nullptr);
    avcodec_parameters_from_context(vs_->codecpar, vc_);
    vs_->time_base = vc_->time_base;
    vs_->avg_frame_rate = vc_->framerate;
    vs_->sample_aspect_ratio = vc_->sample_aspect_ratio;
    vframe_ = av_frame_alloc();
    vframe_->format = vc_->pix_fmt;
    vframe_->width = vc_->width;
    vframe_->height = vc_->height;
    if ((r = av_frame_get_buffer(vframe_, 0)) < 0) return Fail(error, "out of memory", r);
    pkt_ = av_packet_alloc();
    return true;
  }

  bool OpenAudio(UnicodeString& error) {
    const AVCodec* codec = avcodec_find_encoder_by_name(format_.AudioCodec.c_str());
    if (!codec) return Fail(error, "no audio encoder " + format_.AudioCodec, 0);
    ac_ = avcodec_alloc_context3(codec);
    ac_->sample_fmt = AV_SAMPLE_FMT_FLTP;
    ac_->sample_rate = format_.SampleRate;
    av_channel_layout_default(&ac_->ch_layout, format_.Channels);
    ac_->bit_rate = format_.AudioBitrate;
    ac_->time_base = AVRational{1, format_.SampleRate};
    if (oc_->oformat->flags & AVFMT_GLOBALHEADER) ac_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int r = avcodec_open2(ac_, codec, nullptr);
    if (r < 0) return Fail(error, "cannot open the audio encoder " + format_.AudioCodec, r);
    as_ = avformat_new_stream(oc_, nullptr);
    avcodec_parameters_from_context(as_->codecpar, ac_);
    as_->time_base = ac_->time_base;
    audioFrameSize_ = ac_->frame_size > 0 ? ac_->frame_size : 1024;
    aframe_ = av_frame_alloc();
    aframe_->format = ac_->sample_fmt;
    aframe_->nb_samples = audioFrameSize_;
    aframe_->sample_rate = ac_->sample_rate;
    av_channel_layout_copy(&aframe_->ch_layout, &ac_->ch_layout);
    if ((r = av_frame_get_buffer(aframe_, 0)) < 0) return Fail(error, "out of memory", r);
    return true;
  }

  bool Encode(AVCodecContext* c, AVStream* s, AVFrame* frame, UnicodeString& error) {
    int r = avcodec_send_frame(c, frame);
    if (r < 0 && r != AVERROR_EOF) return Fail(error, "encoding failed", r);
    for (;;) {
      r = avcodec_receive_packet(c, pkt_);
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
      if (r < 0) return Fail(error, "encoding failed", r);
      av_packet_rescale_ts(pkt_, c->time_base, s->time_base);
      pkt_->stream_index = s->index;
      r = av_interleaved_write_frame(oc_, pkt_);
      if (r < 0) return Fail(error, "writing the movie failed", r);
    }
  }

  TMovieFormat format_;
  AVFormatContext* oc_ = nullptr;
  AVCodecContext* vc_ = nullptr;
  AVCodecContext* ac_ = nullptr;
  AVStream* vs_ = nullptr;
  AVStream* as_ = nullptr;
  AVFrame* vframe_ = nullptr;
  AVFrame* aframe_ = nullptr;
  AVPacket* pkt_ = nullptr;
  SwsContext* sws_ = nullptr;
  Int64 videoPts_ = 0, audioPts_ = 0;
  int audioFrameSize_ = 1024;
  std::vector<float> samples_;
};

}  // namespace

TMovieJobResult RunMovieJob(std::shared_ptr<const TSlideshowPlan> plan, const TMovieFormat& format,
                            TMediaTime rangeStart, TMediaTime rangeStop, const UnicodeString& outputPath,
                            const TMovieJobHooks& hooks, UnicodeString& error, Integer threads) {
  rangeStop = std::min(rangeStop, plan->Duration);
  rangeStart = std::max<TMediaTime>(0, rangeStart);
  if (rangeStop <= rangeStart) {
    error = u"Nothing to encode: the range is empty";
    return TMovieJobResult::Failed;
  }
  const double seconds = double(rangeStop - rangeStart) / MediaTimeUnitsPerSecond;
  const Int64 count =
      std::max<Int64>(1, std::llround(seconds * double(format.RateNum) / double(format.RateDen)));

  // FFmpeg's own chatter (encoder statistics) stays out of the program's output.
  static std::once_flag quiet;
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_ERROR); });
  const std::string finalPath = UTF8Encode(outputPath);
  // A fresh temporary name beside the output: never someone else's file.
  std::string tempPath;
  for (int i = 0; i < 100 && tempPath.empty(); ++i) {
    const std::string name = finalPath + (i ? "." + std::to_string(i) : std::string()) + ".part";
    const int fd = ::open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      tempPath = name;
    }
  }
  if (tempPath.empty()) {
    error = u"Cannot create a file beside " + outputPath;
    return TMovieJobResult::Failed;
  }

  TRenderSettings settings;
  settings.Width = format.Width;
  settings.Height = format.Height;
  settings.ResizeMode = format.ResizeMode;
  TSlideshowRenderer renderer(plan, settings);
  TAudioMixer mixer(*plan, rangeStart, rangeStop, format.SampleRate, format.Channels);

  TMovieJobResult result = TMovieJobResult::Done;
  {
    TWriter writer;
    if (!writer.Open(format, tempPath, error)) {
      result = TMovieJobResult::Failed;
    } else {
      TFrameProducer producer(renderer, {rangeStart, count, format.RateNum, format.RateDen, threads});
      Integer lastPercent = -1;
      TFrame frame;
      for (Int64 i = 0; i < count; ++i) {
        if (hooks.ShouldStop && hooks.ShouldStop()) {
          result = TMovieJobResult::Stopped;
          break;
        }
        const double t = double(i) * double(format.RateDen) / double(format.RateNum);
        if (!writer.WriteAudioUntil(mixer, t, error) || !producer.Next(frame, error) ||
            !writer.WriteVideo(frame, error)) {
          result = TMovieJobResult::Failed;
          break;
        }
        if (hooks.Frame) hooks.Frame(frame);
        const Integer percent = Integer((i + 1) * 100 / count);
        if (percent != lastPercent && hooks.Progress) hooks.Progress(percent);
        lastPercent = percent;
      }
      if (result == TMovieJobResult::Done &&
          (!writer.WriteAudioUntil(mixer, seconds + 1, error) || !writer.Finish(error)))
        result = TMovieJobResult::Failed;
    }
  }
  if (result == TMovieJobResult::Done && std::rename(tempPath.c_str(), finalPath.c_str()) != 0) {
    error = u"Cannot rename the finished movie to " + outputPath;
    result = TMovieJobResult::Failed;
  }
  if (result != TMovieJobResult::Done) std::remove(tempPath.c_str());
  return result;
}

}  // namespace render
