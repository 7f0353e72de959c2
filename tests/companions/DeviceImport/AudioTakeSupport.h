#pragma once
// What the tests of recorded takes share: a sound file decoded with FFmpeg
// into its format, codec, rate, channels, bit rate, length and the samples
// of its first channel.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstdint>
#include <string>
#include <vector>

namespace audiotest {

// What a take decodes to.
struct TTake {
  std::string format;
  AVCodecID codec = AV_CODEC_ID_NONE;
  int rate = 0, channels = 0;
  int64_t bitRate = 0;
  double seconds = 0;          // the length the file tells
  std::vector<float> samples;  // the first channel, decoded
  int undecodable = 0;
};

inline TTake Decode(const std::string& path) {
  TTake t;
  AVFormatContext* file = nullptr;
  if (avformat_open_input(&file, path.c_str(), nullptr, nullptr) < 0) return t;
  avformat_find_stream_info(file, nullptr);
  t.format = file->iformat->name;
  t.seconds = file->duration / double(AV_TIME_BASE);
  const AVCodec* codec = nullptr;
  const int index = av_find_best_stream(file, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
  if (index >= 0 && codec) {
    const AVCodecParameters* par = file->streams[index]->codecpar;
    t.codec = par->codec_id;
    t.rate = par->sample_rate;
    t.channels = par->ch_layout.nb_channels;
    t.bitRate = par->bit_rate;
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, par);
    avcodec_open2(decoder, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto drain = [&] {
      while (avcodec_receive_frame(decoder, frame) == 0) {
        for (int i = 0; i < frame->nb_samples; ++i) {
          float v = 0;
          if (frame->format == AV_SAMPLE_FMT_FLTP) v = reinterpret_cast<const float*>(frame->data[0])[i];
          else if (frame->format == AV_SAMPLE_FMT_S16P) v = reinterpret_cast<const int16_t*>(frame->data[0])[i] / 32768.0f;
          t.samples.push_back(v);
        }
        av_frame_unref(frame);
      }
    };
    while (av_read_frame(file, packet) >= 0) {
      if (packet->stream_index == index && avcodec_send_packet(decoder, packet) < 0) ++t.undecodable;
      av_packet_unref(packet);
      drain();
    }
    avcodec_send_packet(decoder, nullptr);
    drain();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
  }
  avformat_close_input(&file);
  return t;
}

}  // namespace audiotest
