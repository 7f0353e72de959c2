#pragma once
// What the data generators share for writing media files with FFmpeg's
// libraries: one encoder into one file (bit-exact, so a second run writes
// the same bytes), and MP3 files of synthesised stereo samples. Header only:
// each generator is its own executable.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace genmedia {

// One stream of one encoder written into a file of a muxer. Open, Send
// frames, Finish; the error says what failed ("" while all is well).
class TMediaWriter {
public:
  TMediaWriter() = default;
  TMediaWriter(const TMediaWriter&) = delete;
  ~TMediaWriter() {
    av_packet_free(&packet_);
    avcodec_free_context(&codec_);
    if (format_) {
      if (format_->pb) avio_closep(&format_->pb);
      avformat_free_context(format_);
    }
  }

  // configure sets the encoder's values before it opens (the muxer's
  // context is handed for its flags); options go to the muxer's header.
  bool Open(const std::string& path, const char* muxer, AVCodecID codecId,
            const std::function<void(AVCodecContext*, AVFormatContext*)>& configure, AVRational streamTimeBase,
            AVDictionary** options = nullptr) {
    const AVCodec* codec = avcodec_find_encoder(codecId);
    if (!codec || avformat_alloc_output_context2(&format_, nullptr, muxer, path.c_str()) < 0)
      return Failed(std::string("no encoder for ") + muxer);
    format_->flags |= AVFMT_FLAG_BITEXACT;
    stream_ = avformat_new_stream(format_, nullptr);
    codec_ = avcodec_alloc_context3(codec);
    configure(codec_, format_);
    codec_->flags |= AV_CODEC_FLAG_BITEXACT;
    if (avcodec_open2(codec_, codec, nullptr) < 0) return Failed(std::string("cannot open the encoder for ") + muxer);
    avcodec_parameters_from_context(stream_->codecpar, codec_);
    stream_->time_base = streamTimeBase;
    if (avio_open(&format_->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return Failed("cannot write " + path);
    if (avformat_write_header(format_, options) < 0) Failed("header " + path);
    packet_ = av_packet_alloc();
    return true;
  }

  AVCodecContext* Codec() const { return codec_; }
  const std::string& Error() const { return error_; }

  // A frame to encode (nil: the end), then every packet ready written.
  void Send(AVFrame* frame) {
    avcodec_send_frame(codec_, frame);
    while (avcodec_receive_packet(codec_, packet_) == 0) {
      av_packet_rescale_ts(packet_, codec_->time_base, stream_->time_base);
      packet_->stream_index = stream_->index;
      av_interleaved_write_frame(format_, packet_);
    }
  }

  // Drains the encoder and closes the file.
  void Finish() {
    Send(nullptr);
    av_write_trailer(format_);
  }

private:
  bool Failed(const std::string& what) {
    error_ = what;
    return false;
  }
  AVFormatContext* format_ = nullptr;
  AVStream* stream_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  AVPacket* packet_ = nullptr;
  std::string error_;
};

// Writes interleaved stereo samples (-1..1) at rate as MP3 of bitRate bits
// a second, without the encoder's tags. The error, or "".
inline std::string EncodeMp3(const std::string& path, const std::vector<float>& samples, int rate, int bitRate) {
  TMediaWriter writer;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "id3v2_version", "0", 0);
  av_dict_set(&options, "write_xing", "0", 0);
  const bool opened = writer.Open(
      path, "mp3", AV_CODEC_ID_MP3,
      [&](AVCodecContext* c, AVFormatContext*) {
        c->sample_rate = rate;
        c->bit_rate = bitRate;
        c->sample_fmt = AV_SAMPLE_FMT_FLTP;
        for (const enum AVSampleFormat* f = c->codec->sample_fmts; f && *f != AV_SAMPLE_FMT_NONE; ++f)
          if (*f == AV_SAMPLE_FMT_S16P || *f == AV_SAMPLE_FMT_FLTP) c->sample_fmt = *f;
        av_channel_layout_default(&c->ch_layout, 2);
      },
      AVRational{1, rate}, &options);
  av_dict_free(&options);
  if (!opened) return writer.Error();
  AVCodecContext* c = writer.Codec();
  const std::size_t total = samples.size() / 2;
  AVFrame* frame = av_frame_alloc();
  for (std::size_t at = 0; at < total; at += std::size_t(c->frame_size)) {
    const int count = int(std::min<std::size_t>(std::size_t(c->frame_size), total - at));
    frame->nb_samples = c->frame_size;
    frame->format = c->sample_fmt;
    av_channel_layout_copy(&frame->ch_layout, &c->ch_layout);
    frame->sample_rate = rate;
    av_frame_get_buffer(frame, 0);
    av_frame_make_writable(frame);
    for (int ch = 0; ch < 2; ++ch)
      for (int i = 0; i < c->frame_size; ++i) {
        const float v = i < count ? samples[(at + std::size_t(i)) * 2 + std::size_t(ch)] : 0.0f;
        if (c->sample_fmt == AV_SAMPLE_FMT_FLTP) reinterpret_cast<float*>(frame->data[ch])[i] = v;
        else reinterpret_cast<int16_t*>(frame->data[ch])[i] = int16_t(std::lround(v * 32767));
      }
    frame->pts = int64_t(at);
    writer.Send(frame);
    av_frame_unref(frame);
  }
  writer.Finish();
  av_frame_free(&frame);
  return writer.Error();
}

}  // namespace genmedia
