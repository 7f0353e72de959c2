#pragma once
// What the disc tests share: DVD-Video folders authored on the spot from
// generated clips (ffmpeg and dvdauthor), and what a movie file holds as
// libavformat and libavcodec read it.
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "mediatime/MediaOwners.h"
#include "platform/rtl/ChildProcess.h"

namespace disctest {

inline bool RunTool(const std::vector<std::string>& command) {
  TChildProcess child;
  std::string error;
  std::vector<std::string> args(command.begin() + 1, command.end());
  return child.Start({FindProgram(command[0]), args}, nullptr, error) && child.Wait() == 0;
}

// A PAL DVD clip of the length: test pictures and a tone.
inline bool MakeDvdClip(const std::string& path, int seconds) {
  return RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=720x576:rate=25", "-f", "lavfi", "-i",
                  "sine=frequency=440:sample_rate=48000", "-t", std::to_string(seconds), "-target", "pal-dvd",
                  "-threads", "1", "-y", path});
}

// A DVD-Video folder (VIDEO_TS inside dvdFolder): one title per entry, each
// playing its clips one after the other.
inline bool AuthorDvd(const std::string& dvdFolder, const std::vector<std::vector<std::string>>& titles) {
  // The tool reads the video standard from its environment.
  testsupport::TEnvGuard standard("VIDEO_FORMAT", std::string("PAL"));
  std::vector<std::string> command{"dvdauthor", "-o", dvdFolder};
  for (const std::vector<std::string>& clips : titles) {
    command.push_back("-t");
    command.insert(command.end(), clips.begin(), clips.end());
  }
  return RunTool(command) && RunTool({"dvdauthor", "-o", dvdFolder, "-T"});
}

// What a movie holds: its video's time from the first frame's start to the
// last frame's end (seconds), and the packets that did not decode.
struct TMovie {
  bool opened = false;
  double videoSeconds = 0;
  int videoPackets = 0, audioPackets = 0, undecoded = 0;
};

inline TMovie Examine(const std::string& path) {
  TMovie movie;
  media::InputFilePtr file;
  if (media::OpenInputFile(file, path.c_str()) < 0 || avformat_find_stream_info(file.get(), nullptr) < 0)
    return movie;
  movie.opened = true;
  std::vector<media::CodecContextPtr> codecs(file->nb_streams);
  for (unsigned i = 0; i < file->nb_streams; ++i) {
    const AVCodecParameters* par = file->streams[i]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (!codec) continue;
    codecs[i].reset(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(codecs[i].get(), par);
    if (avcodec_open2(codecs[i].get(), codec, nullptr) < 0) codecs[i].reset();
  }
  media::PacketPtr packet(av_packet_alloc());
  media::FramePtr frame(av_frame_alloc());
  int64_t first = INT64_MAX, end = INT64_MIN;
  AVRational base{1, 90000};
  while (av_read_frame(file.get(), packet.get()) >= 0) {
    const AVStream* s = file->streams[packet->stream_index];
    if (s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
      ++movie.videoPackets;
      base = s->time_base;
      const int64_t frameLength = av_rescale_q(1, av_inv_q(s->avg_frame_rate), s->time_base);
      if (packet->pts != AV_NOPTS_VALUE) {
        first = std::min(first, packet->pts);
        end = std::max(end, packet->pts + frameLength);
      }
    } else if (s->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
      ++movie.audioPackets;
    }
    AVCodecContext* codec = codecs[packet->stream_index].get();
    if (!codec || avcodec_send_packet(codec, packet.get()) < 0) {
      ++movie.undecoded;
    } else {
      int got = 0;
      while ((got = avcodec_receive_frame(codec, frame.get())) >= 0) {
      }
      if (got != AVERROR(EAGAIN) && got != AVERROR_EOF) ++movie.undecoded;
    }
    av_packet_unref(packet.get());
  }
  if (end > first) movie.videoSeconds = static_cast<double>(end - first) * av_q2d(base);
  return movie;
}

}  // namespace disctest
