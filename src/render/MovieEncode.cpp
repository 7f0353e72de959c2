#include "render/MovieEncode.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/buffer.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

#include "mediatime/MediaOwners.h"
#include "mediatime/MuxerCodecs.h"
#include "core/DiskSpace.h"
#include "core/EncoderCodes.h"
#include "render/AudioMix.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Threads.h"

namespace render {

namespace {

// DVD-Video limits: VBV buffer 224 KiB, video peak 9.8 Mbit/s (kept under 9
// so the sound fits beside it), program stream mux rate 10.08 Mbit/s.
constexpr Integer kDvdVbvBits = 224 * 1024 * 8;
constexpr Integer kDvdMaxVideoRate = 9'000'000;
constexpr Integer kDvdMuxRate = 10'080'000;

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
  if (!(rate >= kMinFrameRate && rate <= kMaxFrameRate)) {
    num = den = 0;  // no rate: CheckMovieFormat refuses it
    return;
  }
  const AVRational q = av_d2q(rate, 1000 * 1000);
  num = q.num;
  den = q.den;
}

namespace {

// "H264" (libx264) or "H264" alone when name is empty.
UnicodeString Named(Cardinal code, const std::string& name) {
  UnicodeString text = u"\"" + FourCCToText(code) + u"\"";
  if (!name.empty()) text += u" (" + UTF8ToString(name) + u")";
  return text;
}

std::atomic<Integer> drawingThreads{0}, encoderThreads{0};

}  // namespace

void SetMovieThreads(const TMovieThreads& threads) {
  drawingThreads = std::max<Integer>(0, threads.Drawing);
  encoderThreads = std::max<Integer>(0, threads.Encoder);
}
TMovieThreads MovieThreads() { return {drawingThreads, encoderThreads}; }

bool CheckMovieFormat(const TMovieFormat& f, UnicodeString& error) {
  if (f.Muxer.empty()) {
    error = u"The output settings ask for the container " + Named(f.Container, {}) + u" with format " +
            IntToStr(f.FormatCode) + u", which the movie maker does not know";
    return false;
  }
  const struct {
    const char16_t* Kind;
    Cardinal Code;
    const std::string& Encoder;
  } encoders[] = {{u"video", f.VideoCode, f.VideoCodec}, {u"audio", f.AudioCode, f.AudioCodec}};
  for (const auto& e : encoders) {
    if (e.Encoder.empty()) {
      error = u"The output settings ask for the " + UnicodeString(e.Kind) + u" encoder " + Named(e.Code, {}) +
              u", which the movie maker does not know";
      return false;
    }
    if (!avcodec_find_encoder_by_name(e.Encoder.c_str())) {
      error = u"The " + UnicodeString(e.Kind) + u" encoder " + Named(e.Code, e.Encoder) +
              u" is not in this build of FFmpeg";
      return false;
    }
  }
  for (const auto& e : encoders)
    if (!media::MuxerAcceptsEncoder(f.Muxer.c_str(), e.Encoder.c_str())) {
      error = u"The container " + Named(f.Container, f.Muxer) + u" cannot hold the " + UnicodeString(e.Kind) +
              u" encoder " + Named(e.Code, e.Encoder);
      return false;
    }
  if (f.RateDen <= 0 || f.RateNum < Int64(kMinFrameRate) * f.RateDen ||
      f.RateNum > Int64(kMaxFrameRate) * f.RateDen) {
    error = u"The frame rate of the output settings is not between " + IntToStr(kMinFrameRate) + u" and " +
            IntToStr(kMaxFrameRate) + u" frames a second";
    return false;
  }
  return true;
}

TMovieFormat FormatFromParams(const TOutputEncodeParams& p) {
  TMovieFormat f;
  f.Container = p.FourCC;
  f.FormatCode = p.Format;
  f.VideoCode = p.VideoEncoder;
  f.AudioCode = p.AudioEncoder;
  const TContainerCode* container = FindContainerCode(p.FourCC, p.Format);
  if (container) f.Muxer = container->Muxer;
  if (const TEncoderCode* v = FindEncoderCode(p.VideoEncoder, TEncoderKind::Video)) f.VideoCodec = v->Encoder;
  if (const TEncoderCode* a = FindEncoderCode(p.AudioEncoder, TEncoderKind::Audio)) f.AudioCodec = a->Encoder;
  f.Dvd = container && container->Format == TOutputFormat::DvdVideo;
  f.ResizeMode = p.ResizeMode;
  f.SampleRate = p.SampleRate > 0 ? p.SampleRate : 48000;
  f.Channels = p.Channels == 1 ? 1 : 2;
  f.AudioBitrate = p.AudioBitrate > 0 ? p.AudioBitrate : 128000;
  if (f.Dvd) {
    const bool pal = p.Norm == onNormPAL;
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
  // Even sizes (4:2:0), at least 16 pixels.
  f.Width = std::max(16, (p.Width > 0 ? p.Width : 640) & ~1);
  f.Height = std::max(16, (p.Height > 0 ? p.Height : 480) & ~1);
  FrameRateFraction(p.FrameRate, f.RateNum, f.RateDen);
  // A key frame every two seconds.
  if (f.RateDen > 0) f.Gop = Integer(std::lround(double(f.RateNum) / double(f.RateDen))) * 2;
  if (p.Aspect == oaAspect4x3 || p.Aspect == oaAspect16x9) {
    f.DisplayAspectNum = p.Aspect == oaAspect16x9 ? 16 : 4;
    f.DisplayAspectDen = p.Aspect == oaAspect16x9 ? 9 : 3;
  }
  f.VideoBitrate = p.VideoBitrate > 0 ? p.VideoBitrate : 2'000'000;
  f.MaxVideoBitrate = std::max(p.MaxVideoBitrate, f.VideoBitrate);
  return f;
}

namespace {

// The shape frames are laid out in: square units in the shape the movie is
// shown at, never fewer than the output's pixels either way. A DVD frame is
// 720 pixels wide whatever its shape, so PAL shown at 16:9 is laid out
// 1024 x 576 and NTSC at 4:3 720 x 540, and drawn straight into the
// output's pixels; a circle in a photo is then a circle on the screen.
void DrawingSize(const TMovieFormat& f, Integer& width, Integer& height) {
  width = f.Width;
  height = f.Height;
  if (f.DisplayAspectNum <= 0 || f.DisplayAspectDen <= 0 || f.Width <= 0 || f.Height <= 0) return;
  // The width of a pixel over its height.
  const double pixelAspect = double(f.DisplayAspectNum) * f.Height / (double(f.DisplayAspectDen) * f.Width);
  if (pixelAspect >= 1)
    width = Integer(std::lround(f.Width * pixelAspect));
  else
    height = Integer(std::lround(f.Height / pixelAspect));
}

class TWriter {
public:
  bool Open(const TMovieFormat& f, const std::string& path, UnicodeString& error) {
    format_ = f;
    AVFormatContext* made = nullptr;
    int r = avformat_alloc_output_context2(&made, nullptr, f.Muxer.c_str(), path.c_str());
    oc_.reset(made);
    if (r < 0 || !oc_) return Fail(error, "no muxer " + f.Muxer, r);
    if (!OpenVideo(error) || !OpenAudio(error)) return false;
    if (f.Dvd) {
      oc_->packet_size = 2048;
      av_opt_set_int(oc_->priv_data, "muxrate", kDvdMuxRate, 0);
      oc_->max_delay = int(0.7 * AV_TIME_BASE);
    }
    if ((r = avio_open(&oc_->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0) return Fail(error, "cannot write " + path, r);
    if ((r = avformat_write_header(oc_.get(), nullptr)) < 0) return Fail(error, "cannot start the movie", r);
    return true;
  }

  const AVCodecContext* VideoContext() const { return vc_.get(); }
  // A write failed because the file system holding the movie is full (or
  // the user's quota on it is used up).
  bool DiskFull() const { return diskFull_; }

  // A picture of the encoder's size and format (from TFrameConverter); the
  // encoder takes its own reference.
  bool WriteVideo(AVFrame* picture, UnicodeString& error) {
    picture->pts = videoPts_++;
    return Encode(vc_.get(), vs_, picture, error);
  }

  // Audio frames of the encoder's size, until the audio reaches time
  // (seconds) or the mixer's end.
  bool WriteAudioUntil(TAudioMixer& mixer, double seconds, UnicodeString& error) {
    while (mixer.Position() < mixer.TotalFrames() && double(mixer.Position()) / ac_->sample_rate <= seconds) {
      const int n = audioFrameSize_;
      samples_.resize(std::size_t(n) * std::size_t(format_.Channels));
      if (!mixer.Read(samples_.data(), n, error)) return false;
      av_frame_make_writable(aframe_.get());
      PutSamples(n);
      aframe_->pts = audioPts_;
      audioPts_ += n;
      if (!Encode(ac_.get(), as_, aframe_.get(), error)) return false;
    }
    return true;
  }

  bool Finish(UnicodeString& error) {
    if (!Encode(vc_.get(), vs_, nullptr, error) || !Encode(ac_.get(), as_, nullptr, error)) return false;
    const int r = av_write_trailer(oc_.get());
    if (r < 0) return Fail(error, "cannot end the movie", r);
    avio_closep(&oc_->pb);
    return true;
  }

private:
  // The mixed samples (interleaved floats) in the encoder's sample format.
  void PutSamples(int n) {
    const int channels = format_.Channels;
    const auto s16 = [](float x) { return int16_t(std::lrint(std::clamp(x, -1.0f, 1.0f) * 32767.0f)); };
    for (int ch = 0; ch < channels; ++ch)
      for (int i = 0; i < n; ++i) {
        const float x = samples_[std::size_t(i) * std::size_t(channels) + std::size_t(ch)];
        switch (ac_->sample_fmt) {
          case AV_SAMPLE_FMT_FLTP: reinterpret_cast<float*>(aframe_->data[ch])[i] = x; break;
          case AV_SAMPLE_FMT_FLT: reinterpret_cast<float*>(aframe_->data[0])[i * channels + ch] = x; break;
          case AV_SAMPLE_FMT_S16P: reinterpret_cast<int16_t*>(aframe_->data[ch])[i] = s16(x); break;
          default: reinterpret_cast<int16_t*>(aframe_->data[0])[i * channels + ch] = s16(x); break;
        }
      }
  }

  // The first of the sample formats PutSamples writes that the encoder takes.
  static AVSampleFormat SampleFormatFor(const AVCodec* codec) {
    const AVSampleFormat written[] = {AV_SAMPLE_FMT_FLTP, AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_S16P, AV_SAMPLE_FMT_S16};
    if (!codec->sample_fmts) return AV_SAMPLE_FMT_FLTP;
    for (const AVSampleFormat want : written)
      for (const AVSampleFormat* f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
        if (*f == want) return want;
    return AV_SAMPLE_FMT_NONE;
  }

  bool Fail(UnicodeString& error, const std::string& what, int code) {
    error = UTF8ToString(code < 0 ? what + " (" + AvError(code) + ")" : what);
    if (code < 0 && IsDiskFullError(AVUNERROR(code))) diskFull_ = true;
    return false;
  }

  bool OpenVideo(UnicodeString& error) {
    const AVCodec* codec = avcodec_find_encoder_by_name(format_.VideoCodec.c_str());
    if (!codec) return Fail(error, "no video encoder " + format_.VideoCodec, 0);
    vc_.reset(avcodec_alloc_context3(codec));
    vc_->width = format_.Width;
    vc_->height = format_.Height;
    vc_->time_base = AVRational{int(format_.RateDen), int(format_.RateNum)};
    vc_->framerate = AVRational{int(format_.RateNum), int(format_.RateDen)};
    vc_->pix_fmt = AV_PIX_FMT_YUV420P;
    vc_->bit_rate = format_.VideoBitrate;
    vc_->gop_size = format_.Gop;
    vc_->thread_count = int(MovieThreads().Encoder);
    // MPEG-2 is encoded in slices, each picture waiting on all of them: on a
    // machine the drawing threads already keep busy, those waits and
    // wake-ups cost more than the slices win (measured: a PAL DVD on two
    // processors 20 % faster with the encoder on one thread). One thread
    // of the encoder per four processors keeps it ahead of the drawing.
    if (vc_->thread_count == 0 && format_.Dvd)
      vc_->thread_count = std::max(1, int(UsableProcessorCount()) / 4);
    if (format_.DisplayAspectNum > 0) {
      av_reduce(&vc_->sample_aspect_ratio.num, &vc_->sample_aspect_ratio.den,
                Int64(format_.DisplayAspectNum) * format_.Height, Int64(format_.DisplayAspectDen) * format_.Width,
                1 << 16);
    }
    if (format_.Dvd) {
      // No B-frames: at the DVD rates the pictures come out as good without
      // them (measured on drawn slideshows: the same PSNR and SSIM, well
      // under the rate cap), and they would cost the encoder about half as
      // much time again, which the drawing then waits on.
      vc_->max_b_frames = 0;
      vc_->rc_max_rate = format_.MaxVideoBitrate;
      // A disc is written at the rate its quality names, still pictures
      // too: the disc usage and the capacity checks count that rate, and a
      // disc made far smaller than shown would have the user pick a lower
      // quality, or a second disc, for nothing.
      vc_->rc_min_rate = format_.VideoBitrate;
      vc_->rc_buffer_size = kDvdVbvBits;
      vc_->rc_initial_buffer_occupancy = kDvdVbvBits * 3 / 4;
    } else if (format_.VideoCodec == "libx264") {
      av_opt_set(vc_->priv_data, "preset", "veryfast", 0);
      vc_->rc_max_rate = format_.MaxVideoBitrate;
      vc_->rc_buffer_size = format_.MaxVideoBitrate * 2;
    } else if (format_.VideoCodec == "libvpx-vp9") {
      // Fast enough to keep up with the drawing; the rate as asked.
      av_opt_set(vc_->priv_data, "deadline", "realtime", 0);
      av_opt_set_int(vc_->priv_data, "cpu-used", 8, 0);
      av_opt_set_int(vc_->priv_data, "row-mt", 1, 0);
      vc_->rc_max_rate = format_.MaxVideoBitrate;
    } else {
      vc_->max_b_frames = 2;
    }
    if (oc_->oformat->flags & AVFMT_GLOBALHEADER) vc_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int r = avcodec_open2(vc_.get(), codec, nullptr);
    if (r < 0) return Fail(error, "cannot open the video encoder " + format_.VideoCodec, r);
    vs_ = avformat_new_stream(oc_.get(), nullptr);
    avcodec_parameters_from_context(vs_->codecpar, vc_.get());
    vs_->time_base = vc_->time_base;
    vs_->avg_frame_rate = vc_->framerate;
    vs_->sample_aspect_ratio = vc_->sample_aspect_ratio;
    pkt_.reset(av_packet_alloc());
    return true;
  }

  bool OpenAudio(UnicodeString& error) {
    const AVCodec* codec = avcodec_find_encoder_by_name(format_.AudioCodec.c_str());
    if (!codec) return Fail(error, "no audio encoder " + format_.AudioCodec, 0);
    const AVSampleFormat sampleFormat = SampleFormatFor(codec);
    if (sampleFormat == AV_SAMPLE_FMT_NONE)
      return Fail(error, "the audio encoder " + format_.AudioCodec + " takes no sample format the movie maker writes", 0);
    ac_.reset(avcodec_alloc_context3(codec));
    ac_->sample_fmt = sampleFormat;
    ac_->sample_rate = format_.SampleRate;
    av_channel_layout_default(&ac_->ch_layout, format_.Channels);
    ac_->bit_rate = format_.AudioBitrate;
    ac_->time_base = AVRational{1, format_.SampleRate};
    if (oc_->oformat->flags & AVFMT_GLOBALHEADER) ac_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int r = avcodec_open2(ac_.get(), codec, nullptr);
    if (r < 0) return Fail(error, "cannot open the audio encoder " + format_.AudioCodec, r);
    as_ = avformat_new_stream(oc_.get(), nullptr);
    avcodec_parameters_from_context(as_->codecpar, ac_.get());
    as_->time_base = ac_->time_base;
    audioFrameSize_ = ac_->frame_size > 0 ? ac_->frame_size : 1024;
    aframe_.reset(av_frame_alloc());
    aframe_->format = ac_->sample_fmt;
    aframe_->nb_samples = audioFrameSize_;
    aframe_->sample_rate = ac_->sample_rate;
    av_channel_layout_copy(&aframe_->ch_layout, &ac_->ch_layout);
    if ((r = av_frame_get_buffer(aframe_.get(), 0)) < 0) return Fail(error, "out of memory", r);
    return true;
  }

  bool Encode(AVCodecContext* c, AVStream* s, AVFrame* frame, UnicodeString& error) {
    int r = avcodec_send_frame(c, frame);
    if (r < 0 && r != AVERROR_EOF) return Fail(error, "encoding failed", r);
    for (;;) {
      r = avcodec_receive_packet(c, pkt_.get());
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
      if (r < 0) return Fail(error, "encoding failed", r);
      av_packet_rescale_ts(pkt_.get(), c->time_base, s->time_base);
      pkt_->stream_index = s->index;
      r = av_interleaved_write_frame(oc_.get(), pkt_.get());
      if (r < 0) return Fail(error, "writing the movie failed", r);
    }
  }

  TMovieFormat format_;
  bool diskFull_ = false;
  // Freed in the reverse order of these declarations: the sound frame, the
  // packet, the video then the sound encoder, and last the file (its output
  // closed when Finish has not closed it, with no trailer).
  media::OutputFilePtr oc_;
  media::CodecContextPtr ac_;
  media::CodecContextPtr vc_;
  media::PacketPtr pkt_;
  media::FramePtr aframe_;
  AVStream* vs_ = nullptr;  // the file's own
  AVStream* as_ = nullptr;
  Int64 videoPts_ = 0, audioPts_ = 0;
  int audioFrameSize_ = 1024;
  std::vector<float> samples_;
};

// The vector units of the processor make this conversion three to four
// times as fast as a general scaler; the plain form is compiled for others.
// Sanitizer builds keep the plain form: the clones' resolver runs while
// libraries are being loaded, before a sanitizer's run time is ready.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(__SANITIZE_THREAD__) && \
    !defined(__SANITIZE_ADDRESS__)
#define LUMIVO_VECTORIZED __attribute__((target_clones("avx2", "default"), optimize("O3")))
#else
#define LUMIVO_VECTORIZED
#endif

// A drawn frame (0xAARRGGBB, opaque) as 4:2:0 of the same size: BT.601
// studio range, each chroma sample the mean of its 2 x 2 pixels (an odd
// last row or column counts twice).
LUMIVO_VECTORIZED void ToI420(const Cardinal* src, int w, int h, uint8_t* y, int yStride, uint8_t* u, int uStride,
                              uint8_t* v, int vStride) {
  const int cw = w / 2;
  for (int row = 0; row < h; row += 2) {
    const Cardinal* s0 = src + std::size_t(row) * std::size_t(w);
    const Cardinal* s1 = row + 1 < h ? s0 + w : s0;
    uint8_t* y0 = y + std::size_t(row) * std::size_t(yStride);
    uint8_t* y1 = row + 1 < h ? y0 + yStride : y0;
    uint8_t* ur = u + std::size_t(row / 2) * std::size_t(uStride);
    uint8_t* vr = v + std::size_t(row / 2) * std::size_t(vStride);
    // Y = 16 + 219/255 (0.299 R + 0.587 G + 0.114 B), in 1/65536.
    for (int x = 0; x < w; ++x) {
      const Cardinal p = s0[x], q = s1[x];
      y0[x] = uint8_t((16829 * int((p >> 16) & 0xFF) + 33039 * int((p >> 8) & 0xFF) + 6416 * int(p & 0xFF) +
                       (16 << 16) + 32768) >> 16);
      y1[x] = uint8_t((16829 * int((q >> 16) & 0xFF) + 33039 * int((q >> 8) & 0xFF) + 6416 * int(q & 0xFF) +
                       (16 << 16) + 32768) >> 16);
    }
    // U and V = 128 + 224/255 of the colour differences, from sums of four.
    for (int x = 0; x < cw; ++x) {
      const Cardinal a = s0[2 * x], b = s0[2 * x + 1], c = s1[2 * x], d = s1[2 * x + 1];
      const int r = int((a >> 16) & 0xFF) + int((b >> 16) & 0xFF) + int((c >> 16) & 0xFF) + int((d >> 16) & 0xFF);
      const int g = int((a >> 8) & 0xFF) + int((b >> 8) & 0xFF) + int((c >> 8) & 0xFF) + int((d >> 8) & 0xFF);
      const int bl = int(a & 0xFF) + int(b & 0xFF) + int(c & 0xFF) + int(d & 0xFF);
      ur[x] = uint8_t((-9714 * r - 19070 * g + 28784 * bl + (128 << 18) + (1 << 17)) >> 18);
      vr[x] = uint8_t((28784 * r - 24103 * g - 4681 * bl + (128 << 18) + (1 << 17)) >> 18);
    }
    if (w & 1) {
      const Cardinal a = s0[w - 1], c = s1[w - 1];
      const int r = 2 * (int((a >> 16) & 0xFF) + int((c >> 16) & 0xFF));
      const int g = 2 * (int((a >> 8) & 0xFF) + int((c >> 8) & 0xFF));
      const int bl = 2 * (int(a & 0xFF) + int(c & 0xFF));
      ur[cw] = uint8_t((-9714 * r - 19070 * g + 28784 * bl + (128 << 18) + (1 << 17)) >> 18);
      vr[cw] = uint8_t((28784 * r - 24103 * g - 4681 * bl + (128 << 18) + (1 << 17)) >> 18);
    }
  }
}

// Drawn frames converted to the encoder's pictures on the drawing threads,
// in parallel (on the thread feeding the encoder the conversion would hold
// the encoder up for every frame). Pictures come from a
// pool and are handed to the encoder by reference: it may keep them (the
// reordering of B-frames) and they return to the pool when it lets go.
// Frames are drawn on the encoder's own pixels (wide ones too), so the
// conversion never scales: 4:2:0 by ToI420, any other format by the scaler.
class TFrameConverter {
public:
  explicit TFrameConverter(const AVCodecContext* vc) : w_(vc->width), h_(vc->height), format_(vc->pix_fmt) {
    size_ = av_image_fill_linesizes(linesize_, format_, w_) < 0 ? -1 : 0;
    for (int i = 0; i < 4 && size_ == 0; ++i) linesize_[i] = FFALIGN(linesize_[i], 64);
    ptrdiff_t linesizes[4] = {linesize_[0], linesize_[1], linesize_[2], linesize_[3]};
    if (size_ == 0) size_ = av_image_fill_plane_sizes(planeSize_, format_, h_, linesizes) < 0 ? -1 : 0;
    if (size_ == 0)
      for (size_t p : planeSize_) size_ += int(p);
    if (size_ > 0) pool_.reset(av_buffer_pool_init(size_t(size_) + 64, nullptr));
  }
  TFrameConverter(const TFrameConverter&) = delete;
  TFrameConverter& operator=(const TFrameConverter&) = delete;

  // On a drawing thread.
  bool Convert(Int64 index, const TFrame& frame, UnicodeString& error) {
    if (frame.Width != w_ || frame.Height != h_ || !pool_) return Fail(error);
    if (format_ == AV_PIX_FMT_YUV420P) {
      media::FramePtr picture = NewPicture();
      if (!picture) return Fail(error);
      ToI420(frame.Pixels.data(), w_, h_, picture->data[0], picture->linesize[0], picture->data[1],
             picture->linesize[1], picture->data[2], picture->linesize[2]);
      Keep(index, std::move(picture));
      return true;
    }
    TScaler scaler;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!idle_.empty()) {
        scaler = std::move(idle_.back());
        idle_.pop_back();
      }
    }
    if (!scaler.Sws)
      scaler.Sws.reset(sws_getContext(w_, h_, AV_PIX_FMT_RGB32, w_, h_, format_, SWS_BILINEAR, nullptr, nullptr,
                                      nullptr));
    media::FramePtr picture = scaler.Sws ? NewPicture() : nullptr;
    if (picture) {
      const uint8_t* src[1] = {reinterpret_cast<const uint8_t*>(frame.Pixels.data())};
      const int stride[1] = {frame.Width * 4};
      sws_scale(scaler.Sws.get(), src, stride, 0, frame.Height, picture->data, picture->linesize);
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (scaler.Sws) idle_.push_back(std::move(scaler));
    }
    if (!picture) return Fail(error);
    Keep(index, std::move(picture));
    return true;
  }

  // The picture of frame index, once Convert has made it.
  media::FramePtr Take(Int64 index) {
    std::lock_guard<std::mutex> lock(mutex_);
    taken_ = std::max(taken_, index + 1);
    const auto it = ready_.find(index);
    if (it == ready_.end()) return nullptr;
    media::FramePtr picture = std::move(it->second);
    ready_.erase(it);
    return picture;
  }

private:
  static bool Fail(UnicodeString& error) {
    error = u"Cannot convert the frames for the encoder";
    return false;
  }

  // A frame drawn twice (a late one drawn again elsewhere) may come after
  // its picture was taken: kept then, it would hold a buffer of the pool
  // until the end.
  void Keep(Int64 index, media::FramePtr picture) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (index >= taken_) ready_[index] = std::move(picture);
  }

  media::FramePtr NewPicture() {
    media::FramePtr f(av_frame_alloc());
    if (!f) return nullptr;
    f->format = format_;
    f->width = w_;
    f->height = h_;
    f->buf[0] = av_buffer_pool_get(pool_.get());
    if (!f->buf[0]) return nullptr;
    uint8_t* at = reinterpret_cast<uint8_t*>(FFALIGN(reinterpret_cast<uintptr_t>(f->buf[0]->data), 64));
    for (int i = 0; i < 4 && planeSize_[i] > 0; ++i) {
      f->data[i] = at;
      f->linesize[i] = linesize_[i];
      at += planeSize_[i];
    }
    return f;
  }

  const int w_, h_;
  const AVPixelFormat format_;
  int linesize_[4] = {};
  size_t planeSize_[4] = {};
  int size_ = -1;
  // The pool goes last: the pictures still held return their buffers to it
  // first (it lives on until the encoder lets go of those it holds).
  media::BufferPoolPtr pool_;
  // A converter of another pixel format, one per drawing thread.
  struct TScaler {
    media::ScalerPtr Sws;
  };
  std::mutex mutex_;
  std::vector<TScaler> idle_;  // at most one per drawing thread
  std::map<Int64, media::FramePtr> ready_;
  Int64 taken_ = 0;  // the frames before it were taken
};

// A stretch of a sound used by the movie that could not be decoded and is
// longer than a moment: it fails the movie (true), error naming it, rather
// than leaving that stretch silent.
bool UndecodedSound(const TAudioMixer& mixer, UnicodeString& error) {
  TUndecodedClip sound;
  if (!mixer.Failure(sound) || sound.Stretch.Length() <= 0) return false;
  error = UndecodedText(sound);
  return true;
}

}  // namespace

TMovieJobResult RunMovieJob(std::shared_ptr<const TSlideshowPlan> plan, const TMovieFormat& format,
                            TMediaTime rangeStart, TMediaTime rangeStop, const UnicodeString& outputPath,
                            const TMovieJobHooks& hooks, UnicodeString& error, Integer threads) {
  if (!CheckMovieFormat(format, error)) return TMovieJobResult::Failed;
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
  int createError = 0;
  for (int i = 0; i < 100 && tempPath.empty(); ++i) {
    const std::string name = finalPath + (i ? "." + std::to_string(i) : std::string()) + ".part";
    const int fd = ::open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      tempPath = name;
    } else if (errno != EEXIST) {
      createError = errno;
      break;
    }
  }
  if (tempPath.empty()) {
    error = u"Cannot create a file beside " + outputPath;
    if (createError) error += u": " + SysErrorMessage(createError);
    if (createError == ENAMETOOLONG) return TMovieJobResult::NameTooLong;
    if (IsDiskFullError(createError)) return TMovieJobResult::DiskFull;
    return IsFolderGoneError(createError) ? TMovieJobResult::FolderGone : TMovieJobResult::Failed;
  }

  TRenderSettings settings;
  DrawingSize(format, settings.Width, settings.Height);
  settings.PixelWidth = format.Width;
  settings.PixelHeight = format.Height;
  settings.ResizeMode = format.ResizeMode;
  TSlideshowRenderer renderer(plan, settings);
  TAudioMixer mixer(*plan, rangeStart, rangeStop, format.SampleRate, format.Channels);

  TMovieJobResult result = TMovieJobResult::Done;
  bool diskFull = false;
  bool folderGone = false;
  {
    TWriter writer;
    if (!writer.Open(format, tempPath, error)) {
      result = TMovieJobResult::Failed;
    } else {
      // Outlives the producer, whose drawing threads use it.
      TFrameConverter converter(writer.VideoContext());
      const Integer drawing = threads > 0 ? threads : MovieThreads().Drawing;
      // Frames drawn ahead of the encoder: a stretch that draws slowly (a
      // transition's two pictures, a photo decoded) is then drawn while the
      // encoder works through the cheap frames before it, instead of
      // holding the encoder up. Each frame in flight holds its pixels and
      // its encoder's picture, and its drawing thread two surfaces of its
      // size for transitions: as many as about 64 MB of frames hold, at
      // least two, at most 64 (over two seconds of a PAL DVD, five frames
      // of 1080p), bounding the build's memory beside the pictures. So few
      // frames cannot cover a photo's decode (about 0.2 s for a camera
      // photo at 1080p), which every frame in flight showing it would wait
      // on: the next photo is decoded ahead instead. The drawing gives way
      // to the encoder: woken many times a frame, the encoder's threads
      // otherwise wait for drawing threads to yield their processors
      // (measured at 1080p on eight processors: about a tenth slower).
      const Int64 frameBytes = Int64(format.Width) * format.Height * 4 * 3 / 2;
      const Integer ahead = Integer(std::clamp<Int64>(Int64(64) * 1024 * 1024 / std::max<Int64>(1, frameBytes), 2, 64));
      TFrameProducer producer(renderer, {rangeStart, count, format.RateNum, format.RateDen, drawing, ahead, true, true},
                              [&converter](Int64 index, TFrame& frame, UnicodeString& e) {
                                return converter.Convert(index, frame, e);
                              });
      Integer lastPercent = -1;
      TFrame frame;
      for (Int64 i = 0; i < count; ++i) {
        if (hooks.ShouldStop && hooks.ShouldStop()) {
          result = TMovieJobResult::Stopped;
          break;
        }
        const double t = double(i) * double(format.RateDen) / double(format.RateNum);
        if (!writer.WriteAudioUntil(mixer, t, error) || UndecodedSound(mixer, error) || !producer.Next(frame, error)) {
          result = TMovieJobResult::Failed;
          break;
        }
        // The frames still to draw come after this one.
        renderer.ForgetPicturesBefore(frame.Time);
        media::FramePtr picture = converter.Take(i);
        const bool written = picture && writer.WriteVideo(picture.get(), error);
        if (!picture) error = u"Cannot convert the frames for the encoder";
        picture.reset();  // its buffer back to the pool before the next frame is drawn
        if (!written) {
          result = TMovieJobResult::Failed;
          break;
        }
        if (hooks.Frame) hooks.Frame(frame);
        const Integer percent = Integer((i + 1) * 100 / count);
        if (percent != lastPercent) {
          // Writing into a file whose folder was deleted goes on without an
          // error until the end: the movie's file is looked for as each
          // percent is done, so that the run stops soon after.
          struct stat st {};
          if (::stat(tempPath.c_str(), &st) != 0 && IsFolderGoneError(errno)) {
            error = u"The folder of the movie went away: " + outputPath;
            folderGone = true;
            result = TMovieJobResult::Failed;
            break;
          }
          if (hooks.Progress) hooks.Progress(percent);
        }
        lastPercent = percent;
      }
      if (result == TMovieJobResult::Done &&
          (!writer.WriteAudioUntil(mixer, seconds + 1, error) || UndecodedSound(mixer, error) || !writer.Finish(error)))
        result = TMovieJobResult::Failed;
    }
    diskFull = writer.DiskFull();
  }
  // The pictures are drawn ahead of the sound written: a clip cut short
  // fails on its pictures first.
  if (TMissingPictures pictures; result == TMovieJobResult::Failed && renderer.MissingPictures(pictures)) {
    if (hooks.PicturesFailed) hooks.PicturesFailed(pictures);
  } else if (TUndecodedClip sound; result == TMovieJobResult::Failed && mixer.Failure(sound) && hooks.SoundFailed) {
    hooks.SoundFailed(sound);
  }
  if (result == TMovieJobResult::Done && std::rename(tempPath.c_str(), finalPath.c_str()) != 0) {
    const int why = errno;
    error = u"Cannot rename the finished movie to " + outputPath + u": " + SysErrorMessage(why);
    folderGone = IsFolderGoneError(why);
    result = TMovieJobResult::Failed;
  }
  if (result != TMovieJobResult::Done) std::remove(tempPath.c_str());
  if (result == TMovieJobResult::Failed && folderGone) return TMovieJobResult::FolderGone;
  if (result == TMovieJobResult::Failed && diskFull) return TMovieJobResult::DiskFull;
  return result;
}

}  // namespace render
