// Sound sinks: the memory sink played by hand and paced by a clock, and
// the SDL2 device sink on SDL's dummy device (no sound card needed).
#include <gtest/gtest.h>
#include <signal.h>

#include <vector>

#include "TestSupport.h"
#include "platform/media/SoundSink.h"
#include "platform/user/Messages.h"

namespace {

TEST(MemorySoundSink, PlaysWhatItWasGivenAsToldOrPacedByItsClock) {
  TMemorySoundSink sink(1000, 2);
  const std::vector<float> samples(2 * 300, 0.5f);
  ASSERT_TRUE(sink.Write(samples.data(), 300));
  EXPECT_EQ(sink.Played(), 0);
  EXPECT_EQ(sink.Queued(), 300);
  EXPECT_EQ(sink.PlayFrames(200), 200);
  EXPECT_EQ(sink.PlayFrames(200), 100);  // no more than was written
  EXPECT_EQ(sink.Queued(), 0);
  sink.Flush();
  EXPECT_EQ(sink.Played(), 0);
  EXPECT_EQ(sink.WrittenSinceFlush().size(), 0u);
  EXPECT_EQ(sink.Written().size(), 600u);

  TFakeClock clock(5000);
  TMemorySoundSink paced(1000, 1, &clock);
  const std::vector<float> second(1000, 0.25f);
  ASSERT_TRUE(paced.Write(second.data(), 1000));
  clock.Advance(250);
  EXPECT_EQ(paced.Played(), 250);
  paced.Pause(true);
  clock.Advance(500);
  EXPECT_EQ(paced.Played(), 250);  // held while paused
  paced.Pause(false);
  clock.Advance(2000);
  EXPECT_EQ(paced.Played(), 1000);  // never beyond what it was given
  EXPECT_EQ(paced.Queued(), 0);
}

TEST(DeviceSoundSink, QueuesPlaysAndFlushesOnTheDummyDevice) {
  testsupport::TEnvGuard driver("SDL_AUDIODRIVER", "dummy");
  UnicodeString error;
  TSoundSinkPtr sink = OpenDeviceSoundSink(48000, 2, error);
  ASSERT_TRUE(sink) << UTF8Encode(error);
  EXPECT_EQ(sink->Rate(), 48000);
  EXPECT_EQ(sink->Channels(), 2);
  sink->Pause(true);
  const std::vector<float> samples(2 * 4800, 0.1f);
  ASSERT_TRUE(sink->Write(samples.data(), 4800));
  EXPECT_EQ(sink->Played() + sink->Queued(), 4800);
  sink->Flush();
  EXPECT_EQ(sink->Queued(), 0);
  EXPECT_EQ(sink->Played(), 0);
  EXPECT_FALSE(OpenDeviceSoundSink(0, 2, error));
  // The sound library leaves the program's signals alone: a SIGTERM (a
  // session's end) still ends the program.
  struct sigaction term {};
  ASSERT_EQ(sigaction(SIGTERM, nullptr, &term), 0);
  EXPECT_EQ(term.sa_handler, SIG_DFL);
}

TEST(SoundSinkOpener, TheInstalledOpenerIsUsedAndAnEmptyOneMeansTheDevice) {
  int opened = 0;
  TSoundSinkOpener before = SetSoundSinkOpener([&](Integer rate, Integer channels, UnicodeString&) -> TSoundSinkPtr {
    ++opened;
    return std::make_shared<TMemorySoundSink>(rate, channels);
  });
  UnicodeString error;
  TSoundSinkPtr sink = OpenSoundSink(44100, 1, error);
  ASSERT_TRUE(sink);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(sink->Rate(), 44100);
  EXPECT_EQ(sink->Channels(), 1);
  SetSoundSinkOpener(before);
}

// The program's playback volume scales what its sinks are given from the
// next write on, whatever sink the opener made; the gain stays within 0..1.
TEST(SoundSinkOpener, TheProgramsGainScalesWhatItsSinksPlay) {
  std::shared_ptr<TMemorySoundSink> memory;
  TSoundSinkOpener before = SetSoundSinkOpener([&](Integer rate, Integer channels, UnicodeString&) -> TSoundSinkPtr {
    return memory = std::make_shared<TMemorySoundSink>(rate, channels);
  });
  UnicodeString error;
  TSoundSinkPtr sink = OpenSoundSink(1000, 2, error);
  ASSERT_TRUE(sink);
  const std::vector<float> frame{0.5f, -0.5f};
  struct {
    double gain, expected, left;
  } cases[] = {{1.0, 1.0, 0.5f}, {0.25, 0.25, 0.125f}, {0.0, 0.0, 0.0f}, {-1.0, 0.0, 0.0f}, {3.0, 1.0, 0.5f}};
  for (const auto& c : cases) {
    SetSoundOutputGain(c.gain);
    EXPECT_EQ(SoundOutputGain(), c.expected) << c.gain;
    ASSERT_TRUE(sink->Write(frame.data(), 1));
    const std::vector<float> written = memory->WrittenSinceFlush();
    EXPECT_FLOAT_EQ(written[written.size() - 2], float(c.left)) << c.gain;
    EXPECT_FLOAT_EQ(written.back(), -float(c.left)) << c.gain;
  }
  EXPECT_EQ(frame[0], 0.5f) << "the caller's samples are left as they were";
  SetSoundOutputGain(1.0);
  SetSoundSinkOpener(before);
}

}  // namespace
