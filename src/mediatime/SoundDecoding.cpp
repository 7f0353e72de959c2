#include "mediatime/SoundDecoding.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "mediatime/MediaOwners.h"

namespace media {

TSoundDecoding CheckSoundDecoding(const std::string& pathUtf8) {
  InputFilePtr file;
  if (OpenInputFile(file, pathUtf8.c_str()) < 0 || avformat_find_stream_info(file.get(), nullptr) < 0)
    return TSoundDecoding::NoSound;
  const AVCodec* codec = nullptr;
  const int stream = av_find_best_stream(file.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
  if (stream == AVERROR_STREAM_NOT_FOUND) return TSoundDecoding::NoSound;
  if (stream < 0 || !codec) return TSoundDecoding::Undecodable;
  for (unsigned i = 0; i < file->nb_streams; ++i)
    file->streams[i]->discard = static_cast<int>(i) == stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
  CodecContextPtr decoder(avcodec_alloc_context3(codec));
  if (!decoder || avcodec_parameters_to_context(decoder.get(), file->streams[stream]->codecpar) < 0 ||
      avcodec_open2(decoder.get(), codec, nullptr) < 0)
    return TSoundDecoding::Undecodable;
  PacketPtr packet(av_packet_alloc());
  FramePtr frame(av_frame_alloc());
  if (!packet || !frame) return TSoundDecoding::NoSound;  // not the file's fault: nothing is said about it
  const auto gaveSamples = [&] {
    for (;;) {
      if (avcodec_receive_frame(decoder.get(), frame.get()) != 0) return false;
      const bool some = frame->nb_samples > 0;
      av_frame_unref(frame.get());
      if (some) return true;
    }
  };
  int sent = 0;
  while (sent < kUndecodableSoundPackets && av_read_frame(file.get(), packet.get()) >= 0) {
    if (packet->stream_index == stream) {
      ++sent;
      avcodec_send_packet(decoder.get(), packet.get());  // a damaged packet is skipped, as the players skip it
    }
    av_packet_unref(packet.get());
    if (gaveSamples()) return TSoundDecoding::Decodes;
  }
  // What the decoder still holds (a decoder that starts late).
  avcodec_send_packet(decoder.get(), nullptr);
  return gaveSamples() ? TSoundDecoding::Decodes : TSoundDecoding::Undecodable;
}

}  // namespace media
