// Starting far into a slideshow (a player's play from a position, a seek):
// the frames of a video clip are decoded from near the start, not from the
// clip's beginning, and the mixed sound begun there is the sound a mix from
// the beginning reaches there.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "RenderTestSupport.h"
#include "render/AudioMix.h"
#include "render/SlideshowRender.h"

using namespace rtest;

namespace {

constexpr Cardinal kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

TEST(StartAnywhere, AProducerBegunLateDecodesTheClipFromNearThere) {
  TTempDir dir;
  TShow show;
  // 20 s of 25 fps video: four colours of 5 s each.
  ASSERT_TRUE(MakeColourClip(dir / u"long.mp4", {kRed, kGreen, kBlue, kWhite}, 5));
  ASSERT_TRUE(show.AddClip(dir / u"long.mp4"));
  show.Update();
  auto plan = std::make_shared<render::TSlideshowPlan>();
  UnicodeString error;
  ASSERT_TRUE(render::BuildPlan(show.Slideshow.Get(), *plan, error)) << UTF8Encode(error);
  render::TRenderSettings settings;
  settings.Width = 160;
  settings.Height = 120;
  render::TSlideshowRenderer renderer(plan, settings);
  render::TFrameProducer::TOptions options;
  options.First = Sec(16);
  options.Count = 25;
  options.RateNum = 25;
  render::TFrameProducer producer(renderer, options);
  render::TFrame frame;
  for (int i = 0; i < 25; ++i) {
    ASSERT_TRUE(producer.Next(frame, error)) << UTF8Encode(error);
    EXPECT_TRUE(Near(frame.Pixel(80, 60), kWhite, 40));
  }
  // From 0 to 17 s would be 425 frames; a key frame is at most a few seconds back.
  EXPECT_LT(renderer.VideoDecodeCount(), 200u);
}

TEST(StartAnywhere, AMixBegunLateIsTheMixFromTheStartThere) {
  TTempDir dir;
  TShow show;
  ASSERT_TRUE(MakeToneWav(dir / u"tone.wav", 4));
  auto music = show.AddMusic(dir / u"tone.wav", 0.5, 3.5);
  ASSERT_TRUE(music);
  ASSERT_EQ(music.As<IAudio>()->SetFadeOut(WordTrue), S_OK);
  ASSERT_EQ(music.As<IAudio>()->SetFadeOutLength(Sec(1)), S_OK);
  auto plan = std::make_shared<render::TSlideshowPlan>();
  plan->Duration = Sec(4);
  UnicodeString error;
  render::TSlideshowPlan read;
  ASSERT_TRUE(render::BuildPlan(show.Slideshow.Get(), read, error)) << UTF8Encode(error);
  plan->Audio = read.Audio;
  ASSERT_EQ(plan->Audio.size(), 1u);

  const Integer rate = 48000;
  render::TAudioMixer whole(*plan, 0, Sec(4), rate, 2);
  std::vector<float> all(std::size_t(whole.TotalFrames()) * 2);
  ASSERT_TRUE(whole.Read(all.data(), Integer(whole.TotalFrames()), error));
  for (double from : {0.25, 1.5, 3.0}) {
    SCOPED_TRACE(from);
    render::TAudioMixer late(*plan, Sec(from), Sec(4), rate, 2);
    std::vector<float> part(std::size_t(late.TotalFrames()) * 2);
    ASSERT_TRUE(late.Read(part.data(), Integer(late.TotalFrames()), error));
    const std::size_t offset = std::size_t(from * rate) * 2;
    ASSERT_EQ(part.size() + offset, all.size());
    float worst = 0;
    for (std::size_t i = 0; i < part.size(); ++i) worst = std::max(worst, std::abs(part[i] - all[offset + i]));
    EXPECT_LT(worst, 1e-3f);
  }
}

}  // namespace
