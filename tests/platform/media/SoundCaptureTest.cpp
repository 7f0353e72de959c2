// Sound capture: the device list with and without memory devices, a memory
// device's script delivered at the rate and channels it was opened with,
// held and closed captures, a vanished device, input selectors, and SDL's
// capture on its dummy driver (no sound card needed).
#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <numbers>
#include <vector>

#include "TestSupport.h"
#include "platform/media/SoundCapture.h"
#include "platform/rtl/SysUtils.h"

namespace {

std::vector<UnicodeString> Names() {
  std::vector<UnicodeString> names;
  for (const TSoundCaptureDevice& d : SoundCaptureDevices()) names.push_back(d.Name);
  return names;
}

// What a capture handed its handlers.
struct THeard {
  std::vector<float> samples;
  int lost = 0;
  TSoundCaptureHandlers Handlers() {
    TSoundCaptureHandlers h;
    h.Samples = [this](const float* s, Integer frames) { samples.insert(samples.end(), s, s + frames * channels); };
    h.Lost = [this] { ++lost; };
    return h;
  }
  Integer channels = 1;
};

class SoundCaptureTest : public ::testing::Test {
protected:
  void SetUp() override { SetSystemSoundCapture(false); }
  void TearDown() override { SetSystemSoundCapture(true); }
};

TEST_F(SoundCaptureTest, MemoryDevicesAreListedWhileRegisteredAndNotVanished) {
  EXPECT_TRUE(Names().empty());  // no device: an empty list
  TMemoryCaptureDevice mic(u"Mic A", 44100, 1), line(u"Line B", 48000, 2);
  RegisterSoundCaptureDevice(&mic);
  RegisterSoundCaptureDevice(&line);
  RegisterSoundCaptureDevice(&mic);  // once only
  EXPECT_EQ(Names(), (std::vector<UnicodeString>{u"Mic A", u"Line B"}));
  const auto devices = SoundCaptureDevices();
  EXPECT_EQ(devices[1].Rate, 48000);
  EXPECT_EQ(devices[1].Channels, 2);
  line.Vanish();
  EXPECT_EQ(Names(), (std::vector<UnicodeString>{u"Mic A"}));
  UnicodeString error;
  THeard heard;
  EXPECT_FALSE(OpenSoundCapture(u"Line B", 48000, 2, heard.Handlers(), error));
  EXPECT_FALSE(error.empty());
  UnregisterSoundCaptureDevice(&mic);
  EXPECT_TRUE(Names().empty());
  EXPECT_FALSE(OpenSoundCapture(u"Mic A", 44100, 1, heard.Handlers(), error));
}

// The script (tone, silence, tone) is generated at the rate the device was
// opened with, the same on every channel; nothing is delivered while the
// capture is held or after it closed.
TEST_F(SoundCaptureTest, TheScriptArrivesAtTheOpenedRateWhileNotHeld) {
  TMemoryCaptureDevice device(u"Tone", 44100, 1);
  device.AddTone(1000, 0.5, 0.01);
  device.AddSilence(0.01);
  device.AddTone(1000, 0.25, 0.01);
  RegisterSoundCaptureDevice(&device);
  THeard heard;
  heard.channels = 2;
  UnicodeString error;
  TSoundCapturePtr capture = OpenSoundCapture(u"Tone", 8000, 2, heard.Handlers(), error);
  ASSERT_TRUE(capture) << UTF8Encode(error);
  EXPECT_EQ(device.OpenedRate(), 8000);
  EXPECT_EQ(device.OpenedChannels(), 2);
  EXPECT_EQ(device.Feed(80), 0);  // a new capture is held
  capture->Pause(false);
  ASSERT_EQ(device.Feed(240), 240);  // three segments of 80 frames at 8 kHz
  ASSERT_EQ(heard.samples.size(), 480u);
  auto peak = [&](int from, int to) {
    float m = 0;
    for (int i = from; i < to; ++i) m = std::max(m, std::fabs(heard.samples[size_t(i) * 2]));
    return m;
  };
  EXPECT_NEAR(peak(0, 80), 0.5, 0.01);
  EXPECT_EQ(peak(80, 160), 0.0f);
  EXPECT_NEAR(peak(160, 240), 0.25, 0.01);
  // 1 kHz at 8 kHz: a quarter period in, the sine is at its peak; both
  // channels carry it.
  EXPECT_NEAR(heard.samples[2 * 2], 0.5, 1e-4);
  EXPECT_EQ(heard.samples[2 * 2], heard.samples[2 * 2 + 1]);
  capture->Pause(true);
  EXPECT_EQ(device.Feed(10), 0);
  capture->Pause(false);
  capture->Close();
  EXPECT_EQ(device.Feed(10), 0);
  EXPECT_EQ(heard.samples.size(), 480u);
  EXPECT_EQ(device.OpenedRate(), 0);
  UnregisterSoundCaptureDevice(&device);
}

TEST_F(SoundCaptureTest, OneCaptureAtATimeAndBadFormatsRefused) {
  TMemoryCaptureDevice device(u"Mic", 44100, 1);
  RegisterSoundCaptureDevice(&device);
  THeard heard;
  UnicodeString error;
  TSoundCapturePtr first = OpenSoundCapture(u"Mic", 44100, 1, heard.Handlers(), error);
  ASSERT_TRUE(first);
  EXPECT_FALSE(OpenSoundCapture(u"Mic", 44100, 1, heard.Handlers(), error));
  first.reset();  // the last owner closes it
  EXPECT_TRUE(OpenSoundCapture(u"Mic", 44100, 1, heard.Handlers(), error));
  for (auto [rate, channels] : {std::pair{0, 1}, std::pair{44100, 0}, std::pair{44100, 9}})
    EXPECT_FALSE(OpenSoundCapture(u"Mic", rate, channels, heard.Handlers(), error));
  UnregisterSoundCaptureDevice(&device);
}

// A device that vanishes tells its open capture once; feeding it then
// delivers nothing.
TEST_F(SoundCaptureTest, AVanishedDeviceIsLostOnce) {
  TMemoryCaptureDevice device(u"USB Mic", 48000, 1);
  RegisterSoundCaptureDevice(&device);
  THeard heard;
  UnicodeString error;
  TSoundCapturePtr capture = OpenSoundCapture(u"USB Mic", 48000, 1, heard.Handlers(), error);
  ASSERT_TRUE(capture);
  capture->Pause(false);
  EXPECT_FALSE(capture->Lost());
  device.Vanish();
  device.Vanish();
  EXPECT_EQ(heard.lost, 1);
  EXPECT_TRUE(capture->Lost());
  EXPECT_EQ(device.Feed(100), 0);
  capture->Close();
  UnregisterSoundCaptureDevice(&device);
}

TEST_F(SoundCaptureTest, InputSelectorsOfMemoryDevices) {
  TMemoryCaptureDevice card(u"Card", 48000, 2, {u"Line", u"Mic", u"CD"}), plain(u"Plain", 48000, 1);
  RegisterSoundCaptureDevice(&card);
  RegisterSoundCaptureDevice(&plain);
  EXPECT_EQ(SoundCaptureInputs(u"Card"), (std::vector<UnicodeString>{u"Line", u"Mic", u"CD"}));
  EXPECT_TRUE(SoundCaptureInputs(u"Plain").empty());
  EXPECT_TRUE(SoundCaptureInputs(u"Nobody").empty());
  EXPECT_TRUE(SelectSoundCaptureInput(u"Card", 2));
  EXPECT_EQ(card.SelectedInput(), 2);
  EXPECT_FALSE(SelectSoundCaptureInput(u"Card", 3));
  EXPECT_FALSE(SelectSoundCaptureInput(u"Card", -1));
  EXPECT_FALSE(SelectSoundCaptureInput(u"Plain", 0));
  EXPECT_EQ(card.SelectedInput(), 2);
  UnregisterSoundCaptureDevice(&card);
  UnregisterSoundCaptureDevice(&plain);
}

// SDL's dummy driver offers one capture device that hears silence: it is
// listed, opens, and delivers float samples on SDL's thread.
TEST(SdlSoundCapture, TheDummyDriversDeviceDeliversSamples) {
  testsupport::TEnvGuard driver("SDL_AUDIODRIVER", "dummy");
  const auto devices = SoundCaptureDevices();
  ASSERT_FALSE(devices.empty());
  std::mutex m;
  std::condition_variable cv;
  Integer frames = 0;
  bool silent = true;
  TSoundCaptureHandlers handlers;
  handlers.Samples = [&](const float* s, Integer n) {
    std::lock_guard<std::mutex> lock(m);
    for (Integer i = 0; i < n * 2; ++i) silent = silent && s[i] == 0.0f;
    frames += n;
    cv.notify_all();
  };
  UnicodeString error;
  TSoundCapturePtr capture = OpenSoundCapture(devices[0].Name, 48000, 2, handlers, error);
  ASSERT_TRUE(capture) << UTF8Encode(error);
  EXPECT_EQ(capture->Rate(), 48000);
  capture->Pause(false);
  {
    std::unique_lock<std::mutex> lock(m);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return frames >= 1024; }));
    EXPECT_TRUE(silent);
  }
  capture->Close();
  EXPECT_FALSE(capture->Lost());
}

}  // namespace
