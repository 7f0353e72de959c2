/*
 * Writes a three-second MPEG-2 and MP2 clip whose timestamps begin at a chosen time instead of
 * zero. The picture is red, green and blue for one second each, and a tone sounds only during the
 * green second, so pictures and sound can be checked against each other. MakeLateStartClip fills
 * one reused frame of each kind, sends them through EncodeInto to the muxer, and finally drains
 * both encoders before the trailer.
 */
#include "LateStartClip.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/rtl/SysUtils.h"

namespace mediatest {

namespace {

// Encodes frame (nil: drains) and writes what comes out, timed in the
// encoder's time base.
bool EncodeInto(AVFormatContext* oc, AVCodecContext* c, AVStream* s, AVFrame* frame, AVPacket* pkt) {
  if (avcodec_send_frame(c, frame) < 0) return false;
  while (avcodec_receive_packet(c, pkt) == 0) {
    av_packet_rescale_ts(pkt, c->time_base, s->time_base);
    pkt->stream_index = s->index;
    if (av_interleaved_write_frame(oc, pkt) < 0) return false;
  }
  return true;
}

}  // namespace

// The caller names the muxer, and the codecs are the same for each. After a failure ok stops
// further encoding, but the cleanup at the end still runs; a partly written file is left at path.
bool MakeLateStartClip(const UnicodeString& path, const char* muxer, double start) {
  constexpr int kW = 160, kH = 120, kFps = 25, kRate = 48000, kSeconds = 3;
  const std::string file = UTF8Encode(path);
  AVFormatContext* oc = nullptr;
  if (avformat_alloc_output_context2(&oc, nullptr, muxer, file.c_str()) < 0) return false;
  const AVCodec* vcodec = avcodec_find_encoder(AV_CODEC_ID_MPEG2VIDEO);
  const AVCodec* acodec = avcodec_find_encoder(AV_CODEC_ID_MP2);
  AVCodecContext* vc = avcodec_alloc_context3(vcodec);
  AVCodecContext* ac = avcodec_alloc_context3(acodec);
  vc->width = kW;
  vc->height = kH;
  vc->time_base = {1, kFps};
  vc->framerate = {kFps, 1};
  vc->pix_fmt = AV_PIX_FMT_YUV420P;
  vc->gop_size = 12;
  vc->max_b_frames = 2;
  vc->bit_rate = 500000;
  // The buffer size is given in bits: 224 KiB is 1835008 bits.
  vc->rc_buffer_size = 224 * 1024 * 8;
  vc->rc_max_rate = 2000000;
  ac->sample_fmt = AV_SAMPLE_FMT_S16;
  ac->sample_rate = kRate;
  av_channel_layout_default(&ac->ch_layout, 2);
  ac->bit_rate = 192000;
  ac->time_base = {1, kRate};
  AVStream* vs = nullptr;
  AVStream* as = nullptr;
  AVPacket* pkt = av_packet_alloc();
  AVFrame* picture = av_frame_alloc();
  AVFrame* sound = av_frame_alloc();
  // The steps below need the opened encoders: codec parameters, side data and the sound's
  // frame_size are read from them.
  bool ok = avcodec_open2(vc, vcodec, nullptr) >= 0 && avcodec_open2(ac, acodec, nullptr) >= 0;
  if (ok) {
    vs = avformat_new_stream(oc, nullptr);
    as = avformat_new_stream(oc, nullptr);
    avcodec_parameters_from_context(vs->codecpar, vc);
    avcodec_parameters_from_context(as->codecpar, ac);
    vs->time_base = vc->time_base;
    as->time_base = ac->time_base;
    // The video buffer's size, which the program stream muxer asks for.
    for (int i = 0; i < vc->nb_coded_side_data; ++i) {
      const AVPacketSideData& d = vc->coded_side_data[i];
      if (uint8_t* copy = av_stream_new_side_data(vs, d.type, d.size)) std::memcpy(copy, d.data, d.size);
    }
    ok = avio_open(&oc->pb, file.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(oc, nullptr) >= 0;
  }
  // Pictures, with the sound of each picture's time written before it.
  picture->format = vc->pix_fmt;
  picture->width = kW;
  picture->height = kH;
  sound->format = ac->sample_fmt;
  sound->sample_rate = kRate;
  sound->nb_samples = ac->frame_size;
  av_channel_layout_copy(&sound->ch_layout, &ac->ch_layout);
  ok = ok && av_frame_get_buffer(picture, 0) >= 0 && av_frame_get_buffer(sound, 0) >= 0;
  // The start is rounded to whole pictures and to whole samples separately. A multiple of 0.04 s
  // keeps the two aligned, while 1.5 s gives picture 38 (1.52 s) and sample 72000 (1.5 s).
  const Int64 firstPicture = std::llround(start * kFps), firstSample = std::llround(start * kRate);
  Int64 samples = 0;
  for (int i = 0; ok && i < kSeconds * kFps; ++i) {
    // Each picture lasts 1920 samples, and sound frames are added until they cover its end. The
    // last sound frame may therefore run a little past the pictures.
    while (ok && samples < Int64(i + 1) * kRate / kFps) {
      // The encoder may still refer to the buffer sent before, so it is made writable before new
      // samples go in.
      av_frame_make_writable(sound);
      auto* out = reinterpret_cast<std::int16_t*>(sound->data[0]);
      for (int k = 0; k < sound->nb_samples; ++k) {
        const Int64 n = samples + k;
        // Counts from the clip's beginning, without the start offset: samples 48000 to 95999 carry
        // the tone. A sound frame that straddles a limit is part silence and part tone.
        const bool green = n >= kRate && n < 2 * kRate;
        const auto v = static_cast<std::int16_t>(green ? 12000 * std::sin(2 * M_PI * 440.0 * double(n) / kRate) : 0);
        out[2 * k] = out[2 * k + 1] = v;
      }
      // The offset enters only through pts, here and for the picture, so the contents are the same
      // for any start.
      sound->pts = firstSample + samples;
      samples += sound->nb_samples;
      ok = EncodeInto(oc, ac, as, sound, pkt);
    }
    // BT.601 studio-range red, green, blue.
    static const int yuv[3][3] = {{81, 90, 240}, {145, 54, 34}, {41, 240, 110}};
    // Pictures 0 to 24 take row 0, 25 to 49 row 1 and 50 to 74 row 2. A longer kSeconds would need
    // more rows.
    const int* c = yuv[i / kFps];
    av_frame_make_writable(picture);
    for (int plane = 0; plane < 3; ++plane) {
      const int h = plane ? kH / 2 : kH, w = plane ? kW / 2 : kW;
      for (int y = 0; y < h; ++y) std::memset(picture->data[plane] + y * picture->linesize[plane], c[plane], w);
    }
    picture->pts = firstPicture + i;
    ok = EncodeInto(oc, vc, vs, picture, pkt);
  }
  // Draining brings out the pictures held back for B-frames and any remaining sound. The trailer
  // is written only when both succeed.
  ok = ok && EncodeInto(oc, vc, vs, nullptr, pkt) && EncodeInto(oc, ac, as, nullptr, pkt) && av_write_trailer(oc) >= 0;
  av_frame_free(&picture);
  av_frame_free(&sound);
  av_packet_free(&pkt);
  avcodec_free_context(&vc);
  avcodec_free_context(&ac);
  // pb is null when the file was never opened. It is closed here because freeing the context does
  // not close it.
  if (oc->pb) avio_closep(&oc->pb);
  avformat_free_context(oc);
  return ok;
}

}  // namespace mediatest
