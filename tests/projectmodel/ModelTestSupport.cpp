#include "ModelTestSupport.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include "core/WideFileUtils.h"
#include "gdiplus/GdiPlus.h"

#include "../FixtureCache.h"

namespace pmtest {

void WriteStyleFile(const UnicodeString& path, double duration, const std::vector<std::pair<double, double>>& slots,
                    bool empty) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<style version=\"1\" name=\"Test\" duration=\"" +
                    std::to_string(duration) + "\"" + (empty ? " empty=\"1\"" : "") + ">\n";
  for (auto [a, b] : slots) xml += "  <slot start=\"" + std::to_string(a) + "\" stop=\"" + std::to_string(b) + "\"/>\n";
  xml += "</style>\n";
  WriteBytes(path, xml);
}

bool SavePixels(const UnicodeString& path, int width, int height, const std::vector<std::uint32_t>& pixels) {
  if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * height) return false;
  WideForceDirectories(WideExtractFileDir(path));
  GpBitmap* bitmap = nullptr;
  if (GdipCreateBitmapFromScan0(width, height, width * 4, PixelFormat32bppARGB,
                                reinterpret_cast<const std::uint8_t*>(pixels.data()), &bitmap) != Ok)
    return false;
  const bool png = LowerCase(WideExtractFileExt(path)) == u".png";
  const GpStatus st = GdipSaveImageToFile(bitmap, path.c_str(), png ? &EncoderClsidPNG : &EncoderClsidJPEG, nullptr);
  GdipDisposeImage(bitmap);
  return st == Ok;
}

bool MakePicture(const UnicodeString& path, int width, int height) {
  std::vector<std::uint32_t> pixels(static_cast<size_t>(std::max(width, 0)) * std::max(height, 0));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      pixels[static_cast<size_t>(y) * width + x] =
          0xFF000000u | (static_cast<std::uint32_t>(x * 255 / std::max(1, width - 1)) << 16) |
          (static_cast<std::uint32_t>(y * 255 / std::max(1, height - 1)) << 8) | 0x40;
  return SavePixels(path, width, height, pixels);
}

namespace {

struct TEncoder {
  AVCodecContext* Codec = nullptr;
  AVStream* Stream = nullptr;
  AVFrame* Frame = nullptr;
  Int64 Next = 0;  // next pts in the codec's time base
  ~TEncoder() {
    av_frame_free(&Frame);
    avcodec_free_context(&Codec);
  }
};

bool Drain(AVFormatContext* format, TEncoder& enc, AVFrame* frame) {
  if (avcodec_send_frame(enc.Codec, frame) < 0) return false;
  AVPacket* packet = av_packet_alloc();
  while (avcodec_receive_packet(enc.Codec, packet) == 0) {
    av_packet_rescale_ts(packet, enc.Codec->time_base, enc.Stream->time_base);
    packet->stream_index = enc.Stream->index;
    av_interleaved_write_frame(format, packet);
  }
  av_packet_free(&packet);
  return true;
}

// The video encoder MakeMediaFile uses.
const AVCodec* VideoCodec() {
  const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
  if (!codec) codec = avcodec_find_encoder(AV_CODEC_ID_H264);
  if (!codec) codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
  return codec;
}

TMadeMedia EncodeMediaFile(const UnicodeString& path, double seconds, bool video, bool audio, int width, int height,
                           const TVideoLook& look, double silentFrom = -1, double silentTo = -1);

// Where each sound packet of the file lies: its time (seconds), its bytes'
// place and count. Empty when the file cannot be read.
struct TPacketPlace {
  double At;
  std::int64_t Pos;
  int Size;
};
std::vector<TPacketPlace> SoundPackets(const std::string& file) {
  std::vector<TPacketPlace> places;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, file.c_str(), nullptr, nullptr) < 0) return places;
  AVPacket* packet = av_packet_alloc();
  const bool read = avformat_find_stream_info(format, nullptr) >= 0;
  while (read && av_read_frame(format, packet) >= 0) {
    const AVStream* stream = format->streams[packet->stream_index];
    const double at = packet->pts == AV_NOPTS_VALUE ? 0 : double(packet->pts) * av_q2d(stream->time_base);
    if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && packet->pos >= 0)
      places.push_back({at, packet->pos, packet->size});
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  avformat_close_input(&format);
  return places;
}

}  // namespace

bool CutShort(const UnicodeString& path, double seconds, int extra) {
  const std::string file = UTF8Encode(path);
  for (const TPacketPlace& p : SoundPackets(file)) {
    if (p.At < seconds) continue;
    std::error_code error;
    std::filesystem::resize_file(file, std::uintmax_t(p.Pos + extra), error);
    return !error;
  }
  return false;
}

bool ScrambleBursts(const UnicodeString& path, double from, double to, double period, double burst) {
  const std::string file = UTF8Encode(path);
  std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
  std::uint32_t noise = 0x2545F491u;
  bool any = false;
  for (const TPacketPlace& p : SoundPackets(file)) {
    if (p.At < from || p.At >= to || std::fmod(p.At - from, period) >= burst) continue;
    std::string bytes(static_cast<std::size_t>(p.Size), '\0');
    for (char& b : bytes) {
      noise = noise * 1664525u + 1013904223u;
      b = static_cast<char>(noise >> 24);
    }
    out.seekp(p.Pos);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    any = true;
  }
  return any && static_cast<bool>(out);
}

bool MakeMarkedSong(const UnicodeString& path, double seconds, double silentFrom, double silentTo) {
  const std::string extension = UTF8Encode(LowerCase(WideExtractFileExt(path)));
  char key[256];
  std::snprintf(key, sizeof key, "marked song %s %.17g %.17g %.17g", extension.c_str(), seconds, silentFrom, silentTo);
  return testsupport::MakeOnce(UTF8Encode(path), key, [&](const std::string& file) {
    return EncodeMediaFile(UTF8ToString(file), seconds, false, true, 0, 0, TVideoLook{}, silentFrom, silentTo).Ok;
  });
}

bool ScramblePackets(const UnicodeString& path, bool sound, int every, double from, double to, int keep) {
  const std::string file = UTF8Encode(path);
  std::vector<std::pair<std::int64_t, int>> spans;  // where each packet's bytes lie, and how many
  {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, file.c_str(), nullptr, nullptr) < 0) return false;
    AVPacket* packet = av_packet_alloc();
    const AVMediaType kind = sound ? AVMEDIA_TYPE_AUDIO : AVMEDIA_TYPE_VIDEO;
    const bool read = avformat_find_stream_info(format, nullptr) >= 0;
    for (int n = 0; read && av_read_frame(format, packet) >= 0;) {
      const AVStream* stream = format->streams[packet->stream_index];
      const double at = packet->pts == AV_NOPTS_VALUE ? 0 : double(packet->pts) * av_q2d(stream->time_base);
      if (stream->codecpar->codec_type == kind && packet->pos >= 0 && at >= from && at < to && n++ % every == 0 &&
          packet->size > keep)
        spans.emplace_back(packet->pos + keep, packet->size - keep);
      av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&format);
  }
  if (spans.empty()) return false;
  std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
  std::uint32_t noise = 0x9E3779B9u;
  for (const auto& [at, size] : spans) {
    std::string bytes(static_cast<std::size_t>(size), '\0');
    for (char& b : bytes) {
      noise = noise * 1664525u + 1013904223u;
      b = static_cast<char>(noise >> 24);
    }
    out.seekp(at);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  return static_cast<bool>(out);
}

TMadeMedia MakeMediaFile(const UnicodeString& path, double seconds, bool video, bool audio, int width, int height) {
  return MakeMediaFile(path, seconds, video, audio, width, height, TVideoLook{});
}

TMadeMedia MakeMediaFile(const UnicodeString& path, double seconds, bool video, bool audio, int width, int height,
                         const TVideoLook& look) {
  // The plain look is the same file for the same arguments: encoded once
  // per build (a painted look cannot be told apart by its arguments).
  if (look.Paint) return EncodeMediaFile(path, seconds, video, audio, width, height, look);
  TMadeMedia result;
  if (video) {
    const AVCodec* codec = VideoCodec();
    if (!codec) return result;
    result.VideoEncoder = codec->name;
  }
  const std::string extension = UTF8Encode(LowerCase(WideExtractFileExt(path)));
  char key[256];
  std::snprintf(key, sizeof key, "media %s %.17g %d %d %dx%d %d %d %s", extension.c_str(), seconds, int(video),
                int(audio), width, height, look.Fps, look.Gop, result.VideoEncoder.c_str());
  result.Ok = testsupport::MakeOnce(UTF8Encode(path), key, [&](const std::string& file) {
    return EncodeMediaFile(UTF8ToString(file), seconds, video, audio, width, height, look).Ok;
  });
  return result;
}

namespace {

TMadeMedia EncodeMediaFile(const UnicodeString& path, double seconds, bool video, bool audio, int width, int height,
                           const TVideoLook& look, double silentFrom, double silentTo) {
  TMadeMedia result;
  const int fps = look.Fps;
  av_log_set_level(AV_LOG_FATAL);  // the encoders' reports are of no interest here
  const std::string file = UTF8Encode(path);
  const UnicodeString ext = LowerCase(WideExtractFileExt(path));
  AVFormatContext* format = nullptr;
  if (avformat_alloc_output_context2(&format, nullptr, nullptr, file.c_str()) < 0 || !format) return result;
  TEncoder v, a;
  bool ok = true;
  if (video) {
    const AVCodec* codec = VideoCodec();
    v.Codec = avcodec_alloc_context3(codec);
    v.Codec->width = width;
    v.Codec->height = height;
    v.Codec->time_base = AVRational{1, fps};
    v.Codec->framerate = AVRational{fps, 1};
    v.Codec->pix_fmt = AV_PIX_FMT_YUV420P;
    v.Codec->gop_size = look.Gop;
    if (format->oformat->flags & AVFMT_GLOBALHEADER) v.Codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (std::strcmp(codec->name, "libx264") == 0) av_opt_set(v.Codec->priv_data, "preset", "ultrafast", 0);
    if (look.Paint) {
      // A painted picture keeps its key frames where asked: none added at a change of scene.
      v.Codec->keyint_min = look.Gop;
      if (std::strcmp(codec->name, "libx264") == 0) av_opt_set(v.Codec->priv_data, "x264-params", "scenecut=0", 0);
    }
    ok = ok && avcodec_open2(v.Codec, codec, nullptr) >= 0;
    v.Stream = avformat_new_stream(format, nullptr);
    ok = ok && v.Stream && avcodec_parameters_from_context(v.Stream->codecpar, v.Codec) >= 0;
    if (ok) v.Stream->time_base = v.Codec->time_base;
    result.VideoEncoder = codec->name;
    v.Frame = av_frame_alloc();
    v.Frame->format = v.Codec->pix_fmt;
    v.Frame->width = width;
    v.Frame->height = height;
    ok = ok && av_frame_get_buffer(v.Frame, 0) >= 0;
  }
  if (audio && ok) {
    const AVCodec* codec = ext == u".wav"    ? avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE)
                           : ext == u".mp3"  ? avcodec_find_encoder_by_name("libmp3lame")
                           : ext == u".flac" ? avcodec_find_encoder(AV_CODEC_ID_FLAC)
                           : ext == u".ogg"  ? avcodec_find_encoder_by_name("libvorbis")
                           : ext == u".wma"  ? avcodec_find_encoder(AV_CODEC_ID_WMAV2)
                                             : avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec) {
      avformat_free_context(format);
      return result;
    }
    a.Codec = avcodec_alloc_context3(codec);
    a.Codec->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    a.Codec->sample_rate = 44100;
    av_channel_layout_default(&a.Codec->ch_layout, 2);
    a.Codec->time_base = AVRational{1, 44100};
    a.Codec->bit_rate = 128000;
    if (format->oformat->flags & AVFMT_GLOBALHEADER) a.Codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    ok = ok && avcodec_open2(a.Codec, codec, nullptr) >= 0;
    a.Stream = avformat_new_stream(format, nullptr);
    ok = ok && a.Stream && avcodec_parameters_from_context(a.Stream->codecpar, a.Codec) >= 0;
    if (ok) a.Stream->time_base = a.Codec->time_base;
    a.Frame = av_frame_alloc();
    a.Frame->format = a.Codec->sample_fmt;
    av_channel_layout_copy(&a.Frame->ch_layout, &a.Codec->ch_layout);
    a.Frame->sample_rate = 44100;
    a.Frame->nb_samples = a.Codec->frame_size > 0 ? a.Codec->frame_size : 1024;
    ok = ok && av_frame_get_buffer(a.Frame, 0) >= 0;
  }
  ok = ok && avio_open(&format->pb, file.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(format, nullptr) >= 0;
  const Int64 frames = video ? static_cast<Int64>(seconds * fps + 0.5) : 0;
  const Int64 samples = audio ? static_cast<Int64>(seconds * 44100 + 0.5) : 0;
  while (ok) {
    const double vt = video && v.Next < frames ? double(v.Next) / fps : 1e9;
    const double at = audio && a.Next < samples ? a.Next / 44100.0 : 1e9;
    if (vt >= 1e9 && at >= 1e9) break;
    if (vt <= at) {
      av_frame_make_writable(v.Frame);
      if (look.Paint) {
        look.Paint(v.Next, v.Frame->data[0], v.Frame->linesize[0], width, height);
      } else {
        for (int y = 0; y < height; ++y)
          for (int x = 0; x < width; ++x)
            v.Frame->data[0][y * v.Frame->linesize[0] + x] = static_cast<std::uint8_t>(x + y + v.Next * 8);
      }
      for (int p = 1; p < 3; ++p)
        for (int y = 0; y < height / 2; ++y) std::memset(v.Frame->data[p] + y * v.Frame->linesize[p], 128, width / 2);
      v.Frame->pts = v.Next++;
      ok = Drain(format, v, v.Frame);
    } else {
      av_frame_make_writable(a.Frame);
      // The last frame holds what is left where the encoder allows it.
      const bool shortLast = a.Codec->codec->capabilities &
                             (AV_CODEC_CAP_VARIABLE_FRAME_SIZE | AV_CODEC_CAP_SMALL_LAST_FRAME);
      if (shortLast && samples - a.Next < a.Frame->nb_samples) a.Frame->nb_samples = static_cast<int>(samples - a.Next);
      const int n = a.Frame->nb_samples;
      for (int i = 0; i < n; ++i) {
        const double t = double(a.Next + i) / 44100;
        const double s = t >= silentFrom && t < silentTo ? 0 : std::sin(2 * M_PI * 440 * t) * 0.3;
        for (int c = 0; c < 2; ++c) {
          switch (a.Codec->sample_fmt) {
            case AV_SAMPLE_FMT_FLTP: reinterpret_cast<float*>(a.Frame->data[c])[i] = static_cast<float>(s); break;
            case AV_SAMPLE_FMT_S16P: reinterpret_cast<int16_t*>(a.Frame->data[c])[i] = static_cast<int16_t>(s * 32767); break;
            case AV_SAMPLE_FMT_S32P: reinterpret_cast<int32_t*>(a.Frame->data[c])[i] = static_cast<int32_t>(s * 2147483647.0); break;
            case AV_SAMPLE_FMT_S16: reinterpret_cast<int16_t*>(a.Frame->data[0])[2 * i + c] = static_cast<int16_t>(s * 32767); break;
            default: break;
          }
        }
      }
      a.Frame->pts = a.Next;
      a.Next += n;
      ok = Drain(format, a, a.Frame);
    }
  }
  if (ok && video) ok = Drain(format, v, nullptr);
  if (ok && audio) ok = Drain(format, a, nullptr);
  if (ok) ok = av_write_trailer(format) >= 0;
  if (format->pb) avio_closep(&format->pb);
  avformat_free_context(format);
  result.Ok = ok;
  return result;
}

}  // namespace

}  // namespace pmtest
