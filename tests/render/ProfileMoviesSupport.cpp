#include "ProfileMoviesSupport.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cmath>

#include "mediatime/MediaOwners.h"
#include "core/ComMgr.h"
#include "core/WideFileUtils.h"
#include "render/MovieEncode.h"

namespace rtest {

namespace {

// Packets of each kind read and decoded; errors counts those the decoder
// refused.
struct TDecoded {
  int VideoPackets = 0, AudioPackets = 0, VideoFrames = 0, AudioFrames = 0, Errors = 0;
  double VideoEnd = 0, VideoStart = 1e300;
};

TDecoded DecodeEveryPacket(AVFormatContext* fc) {
  TDecoded d;
  media::CodecContextPtr decoders[2];
  int index[2] = {-1, -1};  // video, audio
  for (unsigned i = 0; i < fc->nb_streams; ++i) {
    const AVCodecParameters* cp = fc->streams[i]->codecpar;
    const int k = cp->codec_type == AVMEDIA_TYPE_VIDEO ? 0 : cp->codec_type == AVMEDIA_TYPE_AUDIO ? 1 : -1;
    if (k < 0 || index[k] >= 0) continue;
    const AVCodec* codec = avcodec_find_decoder(cp->codec_id);
    if (!codec) continue;
    decoders[k].reset(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(decoders[k].get(), cp);
    if (avcodec_open2(decoders[k].get(), codec, nullptr) < 0) continue;
    index[k] = int(i);
  }
  media::PacketPtr pkt(av_packet_alloc());
  media::FramePtr frame(av_frame_alloc());
  const auto drain = [&](int k) {
    while (avcodec_receive_frame(decoders[k].get(), frame.get()) == 0) {
      if (k == 0) {
        ++d.VideoFrames;
        const AVStream* s = fc->streams[index[0]];
        const AVRational rate = s->avg_frame_rate.num ? s->avg_frame_rate : s->r_frame_rate;
        if (frame->best_effort_timestamp != AV_NOPTS_VALUE) {
          const double t = double(frame->best_effort_timestamp) * av_q2d(s->time_base);
          d.VideoStart = std::min(d.VideoStart, t);
          d.VideoEnd = std::max(d.VideoEnd, t + (rate.num ? 1 / av_q2d(rate) : 0));
        }
      } else {
        ++d.AudioFrames;
      }
      av_frame_unref(frame.get());
    }
  };
  while (av_read_frame(fc, pkt.get()) >= 0) {
    for (int k = 0; k < 2; ++k)
      if (pkt->stream_index == index[k]) {
        ++(k == 0 ? d.VideoPackets : d.AudioPackets);
        if (avcodec_send_packet(decoders[k].get(), pkt.get()) < 0) ++d.Errors;
        drain(k);
      }
    av_packet_unref(pkt.get());
  }
  for (int k = 0; k < 2; ++k)
    if (index[k] >= 0) {
      avcodec_send_packet(decoders[k].get(), nullptr);
      drain(k);
    }
  return d;
}

}  // namespace

void ExpectMovie(const UnicodeString& path, const TMovieExpectation& e) {
  const TProbe p = ProbeMovie(path);
  ASSERT_TRUE(p.Ok) << UTF8Encode(path);
  EXPECT_EQ(p.Format, e.Format);
  EXPECT_EQ(p.VideoCodec, e.Video);
  EXPECT_EQ(p.AudioCodec, e.Audio);
  EXPECT_EQ(p.Width, e.Width);
  EXPECT_EQ(p.Height, e.Height);
  EXPECT_NEAR(p.FrameRate, e.Fps, 0.01);
  EXPECT_EQ(p.SampleRate, e.SampleRate);
  EXPECT_EQ(p.Channels, 2);
  // The container's figure takes in the sound, which may run a sound frame
  // (MP3: 26 ms) past the pictures, and a program stream's is estimated from
  // its timestamps: two seconds to within two frames. The pictures themselves
  // last two seconds to within a frame (below).
  EXPECT_NEAR(p.Duration, 2.0, 2.0 / e.Fps + 1e-6);

  AVFormatContext* opened = nullptr;
  ASSERT_GE(avformat_open_input(&opened, UTF8Encode(path).c_str(), nullptr, nullptr), 0);
  media::InputFilePtr fc(opened);
  ASSERT_GE(avformat_find_stream_info(fc.get(), nullptr), 0);
  const TDecoded d = DecodeEveryPacket(fc.get());
  EXPECT_EQ(d.Errors, 0);
  EXPECT_EQ(d.VideoFrames, int(std::lround(2.0 * e.Fps)));
  EXPECT_NEAR(d.VideoEnd - d.VideoStart, 2.0, 1.0 / e.Fps + 1e-6);
  EXPECT_GT(d.AudioPackets, 0);
  EXPECT_GT(d.AudioFrames, 0);
}

void ProfileMovieTest::SetUpTestSuite() { InitComMgr(); }

bool TSlideshowMovies::Prepare() {
  // Each movie is two seconds at the profile's smallest size, and the suite
  // runs these tests side by side: drawing and encoding spread over every
  // core spend most of their time starting threads and faulting in the
  // frames each keeps in flight.
  render::SetMovieThreads({2, 1});
  const bool made = MakeSolidPicture(dir / u"red.png", 320, 240, 0xFF0000) &&
                    MakeSolidPicture(dir / u"blue.png", 320, 240, 0x0000FF) && MakeToneWav(dir / u"tone.wav", 3) &&
                    show.AddPhoto(dir / u"red.png", 1) && show.AddPhoto(dir / u"blue.png", 1) &&
                    show.AddMusic(dir / u"tone.wav", 0, 2) && WideForceDirectories(dir.Path() + u"work") &&
                    CreateComObjectFromDll(CLSID_MovieMaker, MovieMakerModuleName, maker);
  EXPECT_TRUE(made);
  return made;
}

HRESULT TSlideshowMovies::Build(const TOutputEncodeParams& record, const UnicodeString& out) {
  Byte bytes[OutputEncodeParamsSize];
  WriteOutputEncodeParams(record, bytes);
  if (maker->SetParams(bytes) != S_OK ||
      maker->SetSource(show.Slideshow.As<ITimelineObj>().Get()) != S_OK || maker->SetOutputFile(out) != S_OK)
    return E_UNEXPECTED;
  maker->SetStartOption(WordTrue);
  const HRESULT started = maker->Start();
  const HRESULT done = maker->WaitDone();
  return FAILED(started) ? started : done;
}

}  // namespace rtest
