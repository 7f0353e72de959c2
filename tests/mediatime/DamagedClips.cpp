/*
 * Builds a small synthetic clip by driving FFmpeg's encoders and muxer directly, and damages
 * finished clips in place. MakeTestClip draws pictures and tone in step and passes both through
 * EncodeInto, which can withhold packets by time before they reach the muxer. CutClipAt and
 * GarbleClipPictures start from a finished file: PicturePackets demuxes it to learn where the
 * picture packets of a time range lie, and the file is then truncated or overwritten at those
 * offsets with plain file calls. A range that holds no picture packet makes both return false with
 * the file unchanged.
 */
#include "DamagedClips.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/rtl/SysUtils.h"

namespace mediatest {

namespace {

// Sends one frame, or null to drain the encoder, and muxes whatever packets come out. With
// B-frames a call may yield no packet and a later one several, so the skip test goes by each
// packet's own time, not by the frame just sent. The range is half open, and -1, -1 is empty and
// drops nothing.
bool EncodeInto(AVFormatContext* oc, AVCodecContext* c, AVStream* s, AVFrame* frame, AVPacket* pkt,
                double skipFrom, double skipTo) {
  if (avcodec_send_frame(c, frame) < 0) return false;
  while (avcodec_receive_packet(c, pkt) == 0) {
    // Must come before the rescale below, while pts still counts encoder ticks: pts 50 at 1/25 is
    // 2.0 s.
    const double at = double(pkt->pts) * av_q2d(c->time_base);
    if (at >= skipFrom && at < skipTo) {
      av_packet_unref(pkt);
      continue;
    }
    // Writing the header may have given the stream another time base than the one asked for, so
    // the ticks are converted for each packet.
    av_packet_rescale_ts(pkt, c->time_base, s->time_base);
    pkt->stream_index = s->index;
    if (av_interleaved_write_frame(oc, pkt) < 0) return false;
  }
  return true;
}

std::string Extension(const std::string& file) {
  const auto dot = file.rfind('.');
  return dot == std::string::npos ? std::string() : file.substr(dot + 1);
}

// The picture packets timed in [from, to) seconds: where their bytes lie.
std::vector<std::pair<std::int64_t, int>> PicturePackets(const std::string& file, double from, double to) {
  std::vector<std::pair<std::int64_t, int>> spans;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, file.c_str(), nullptr, nullptr) < 0) return spans;
  AVPacket* packet = av_packet_alloc();
  const bool read = avformat_find_stream_info(format, nullptr) >= 0;
  while (read && av_read_frame(format, packet) >= 0) {
    const AVStream* stream = format->streams[packet->stream_index];
    // Times count from the stream's own start, so a container whose clock starts above zero is
    // still asked in seconds of the clip. A packet with neither pts nor dts counts as 0 and
    // matches only a range that covers 0.
    const Int64 ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    const double start = stream->start_time == AV_NOPTS_VALUE ? 0 : double(stream->start_time);
    const double at = ts == AV_NOPTS_VALUE ? 0 : (double(ts) - start) * av_q2d(stream->time_base);
    // A negative pos means the demuxer does not know where the packet lies, so there is no offset
    // to report.
    if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && packet->pos >= 0 && at >= from && at < to)
      spans.emplace_back(packet->pos, packet->size);
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  avformat_close_input(&format);
  return spans;
}

}  // namespace

bool MakeTestClip(const UnicodeString& path, double seconds, bool sound, double skipFrom, double skipTo,
                  double soundAfter) {
  constexpr int kW = 160, kH = 120, kFps = 25, kRate = 48000;
  av_log_set_level(AV_LOG_FATAL);
  const std::string file = UTF8Encode(path);
  const std::string ext = Extension(file);
  AVFormatContext* oc = nullptr;
  // The extension picks the muxer, except that .mpg asks for "dvd" by name.
  if (avformat_alloc_output_context2(&oc, nullptr, ext == "mpg" ? "dvd" : nullptr, file.c_str()) < 0) return false;
  const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
  const AVCodec* vcodec = ext == "webm"  ? avcodec_find_encoder(AV_CODEC_ID_VP8)
                          : ext == "avi" ? avcodec_find_encoder(AV_CODEC_ID_MJPEG)
                          : ext == "mpg" ? avcodec_find_encoder(AV_CODEC_ID_MPEG2VIDEO)
                          : h264         ? h264
                                         : avcodec_find_encoder(AV_CODEC_ID_MPEG4);
  const AVCodec* acodec = ext == "webm"  ? avcodec_find_encoder(AV_CODEC_ID_VORBIS)
                          : ext == "mp4" ? avcodec_find_encoder(AV_CODEC_ID_AAC)
                                         : avcodec_find_encoder(AV_CODEC_ID_MP2);
  // Only oc exists at this point, so it is all that has to be freed before returning.
  if (!vcodec || (sound && !acodec)) {
    avformat_free_context(oc);
    return false;
  }
  AVCodecContext* vc = avcodec_alloc_context3(vcodec);
  AVCodecContext* ac = sound ? avcodec_alloc_context3(acodec) : nullptr;
  vc->width = kW;
  vc->height = kH;
  vc->time_base = {1, kFps};
  vc->framerate = {kFps, 1};
  vc->pix_fmt = ext == "avi" ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
  vc->gop_size = 12;
  vc->bit_rate = 400000;
  if (ext == "mpg") {
    vc->max_b_frames = 2;
    vc->rc_buffer_size = 224 * 1024 * 8;
    vc->rc_max_rate = 2000000;
  }
  // Such containers keep the codec headers once, outside the packets. The flag only works when set
  // before avcodec_open2.
  if (oc->oformat->flags & AVFMT_GLOBALHEADER) vc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (vcodec == h264) av_opt_set(vc->priv_data, "preset", "ultrafast", 0);
  if (ac) {
    ac->sample_fmt = acodec->sample_fmts ? acodec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    ac->sample_rate = kRate;
    av_channel_layout_default(&ac->ch_layout, 2);
    ac->bit_rate = 128000;
    ac->time_base = {1, kRate};
    if (oc->oformat->flags & AVFMT_GLOBALHEADER) ac->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  }
  AVStream* vs = nullptr;
  AVStream* as = nullptr;
  AVPacket* pkt = av_packet_alloc();
  AVFrame* picture = av_frame_alloc();
  AVFrame* tone = av_frame_alloc();
  // Encoders are opened before the streams are made, because opening fills in the codec headers,
  // frame_size and side data that are read below.
  bool ok = avcodec_open2(vc, vcodec, nullptr) >= 0 && (!ac || avcodec_open2(ac, acodec, nullptr) >= 0);
  if (ok) {
    vs = avformat_new_stream(oc, nullptr);
    avcodec_parameters_from_context(vs->codecpar, vc);
    vs->time_base = vc->time_base;
    if (ac) {
      as = avformat_new_stream(oc, nullptr);
      avcodec_parameters_from_context(as->codecpar, ac);
      as->time_base = ac->time_base;
    }
    for (int i = 0; i < vc->nb_coded_side_data; ++i) {
      const AVPacketSideData& d = vc->coded_side_data[i];
      if (uint8_t* copy = av_stream_new_side_data(vs, d.type, d.size)) std::memcpy(copy, d.data, d.size);
    }
    // The header first: a copy cut short still knows its length.
    if (ext == "mp4") av_opt_set(oc->priv_data, "movflags", "faststart", 0);
    ok = avio_open(&oc->pb, file.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(oc, nullptr) >= 0;
  }
  picture->format = vc->pix_fmt;
  picture->width = kW;
  picture->height = kH;
  ok = ok && av_frame_get_buffer(picture, 0) >= 0;
  if (ac) {
    tone->format = ac->sample_fmt;
    tone->sample_rate = kRate;
    // A frame_size of 0 means the encoder takes frames of any length, and 1152 samples is then
    // used.
    tone->nb_samples = ac->frame_size > 0 ? ac->frame_size : 1152;
    av_channel_layout_copy(&tone->ch_layout, &ac->ch_layout);
    ok = ok && av_frame_get_buffer(tone, 0) >= 0;
  }
  const int frames = int(std::lround(seconds * kFps));
  // For 10 s of pictures and 2 s of further sound this gives 250 and 300: the loop runs 300 times
  // and the last 50 turns write sound only.
  const int soundFrames = frames + int(std::lround(soundAfter * kFps));
  Int64 samples = 0;
  for (int i = 0; ok && i < soundFrames; ++i) {
    // Sound is written ahead of the picture, up to the end of that picture's time, 1920 samples
    // each. With 1152-sample frames, picture 0 takes two frames (2304 samples) and picture 1 two
    // more (4608, past 3840).
    while (ac && ok && samples < Int64(i + 1) * kRate / kFps) {
      // The encoder may still hold a reference to the last buffer, so it must be made writable
      // before it is filled again.
      av_frame_make_writable(tone);
      for (int k = 0; k < tone->nb_samples; ++k) {
        const float v = 0.3f * float(std::sin(2 * M_PI * 440.0 * double(samples + k) / kRate));
        for (int c = 0; c < 2; ++c) {
          // Planar float has one buffer for each channel, while S16 interleaves both channels in
          // the first buffer.
          if (ac->sample_fmt == AV_SAMPLE_FMT_FLTP) reinterpret_cast<float*>(tone->data[c])[k] = v;
          else if (ac->sample_fmt == AV_SAMPLE_FMT_S16) reinterpret_cast<std::int16_t*>(tone->data[0])[2 * k + c] = std::int16_t(v * 32000);
        }
      }
      tone->pts = samples;
      samples += tone->nb_samples;
      ok = EncodeInto(oc, ac, as, tone, pkt, -1, -1);
    }
    if (i >= frames) continue;
    av_frame_make_writable(picture);
    // Luma runs from 40 to 219 and wraps: frame 25 has 215, frame 26 has 42. Chroma stays at the
    // neutral 128.
    const int grey = 40 + (i * 7) % 180;
    for (int plane = 0; plane < 3; ++plane) {
      const int h = plane ? kH / 2 : kH, w = plane ? kW / 2 : kW;
      for (int y = 0; y < h; ++y)
        std::memset(picture->data[plane] + y * picture->linesize[plane], plane ? 128 : grey, w);
    }
    picture->pts = i;
    ok = EncodeInto(oc, vc, vs, picture, pkt, skipFrom, skipTo);
  }
  // Null frames drain the packets the encoders still hold. This must come before the trailer,
  // after which nothing more can be written.
  ok = ok && EncodeInto(oc, vc, vs, nullptr, pkt, skipFrom, skipTo) &&
       (!ac || EncodeInto(oc, ac, as, nullptr, pkt, -1, -1)) && av_write_trailer(oc) >= 0;
  av_frame_free(&picture);
  av_frame_free(&tone);
  av_packet_free(&pkt);
  avcodec_free_context(&vc);
  if (ac) avcodec_free_context(&ac);
  // pb is null when the encoders did not open or the file could not be opened.
  if (oc->pb) avio_closep(&oc->pb);
  avformat_free_context(oc);
  return ok;
}

bool CutClipAt(const UnicodeString& path, double seconds) {
  const std::string file = UTF8Encode(path);
  const auto spans = PicturePackets(file, seconds, 1e9);
  if (spans.empty()) return false;
  std::int64_t at = spans.front().first;
  // Packets are stored in decoding order, so the first one listed need not be the one with the
  // earliest time. Cutting at the lowest offset may also lose B-frames timed just before the cut,
  // when they are stored after a later picture they refer to.
  for (const auto& span : spans) at = std::min(at, span.first);
  return ::truncate(file.c_str(), at) == 0;
}

bool GarbleClipPictures(const UnicodeString& path, double from, double to) {
  const std::string file = UTF8Encode(path);
  const auto spans = PicturePackets(file, from, to);
  if (spans.empty()) return false;
  // Opening for reading as well as writing keeps the existing contents; writing alone would empty
  // the file.
  std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
  // The fixed seed gives the same noise on every run for the same spans. The top byte of each step
  // is used, as the low bits of such a generator repeat soon.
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
  // The stream keeps any failure to open, seek or write until here, so one test covers the whole
  // loop.
  return static_cast<bool>(out);
}

}  // namespace mediatest
