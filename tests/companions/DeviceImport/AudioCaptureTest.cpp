// The capture component's audio side on memory capture devices (no sound
// card): the audio devices and their inputs as the manager lists them, and
// the capture object opened on one (Init type 3): sound-only takes as MP3,
// the monitor through the sound output, the peak level, input selection,
// and a device that is gone or goes away. The samples are fed by hand, on
// a thread of the test where the device's audio thread would be.
#include <gtest/gtest.h>
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "companions/DeviceImport/AudioTakeSupport.h"
#include "companions/include/DeviceImport_TLB.h"
#include "core/AppMessages.h"
#include "core/ComMgr.h"
#include "core/XmlConfig.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/media/SoundCapture.h"
#include "platform/media/SoundSink.h"
#include "platform/rtl/SysUtils.h"
#include "platform/user/WindowSystem.h"
#include "platform/user/Windows.h"

using audiotest::Decode;
using audiotest::TTake;

namespace {

std::string N(const WideString& s) { return UTF8Encode(s); }

// The sign changes per second of samples [from, to) at rate: twice the
// frequency of a pure tone.
double Crossings(const std::vector<float>& s, size_t from, size_t to, int rate) {
  int n = 0;
  for (size_t i = from + 1; i < to && i < s.size(); ++i)
    if ((s[i - 1] < 0) != (s[i] < 0)) ++n;
  return n * double(rate) / double(to - from);
}

float Peak(const std::vector<float>& s, size_t from, size_t to) {
  float m = 0;
  for (size_t i = from; i < to && i < s.size(); ++i) m = std::max(m, std::fabs(s[i]));
  return m;
}

class AudioCaptureTest : public ::testing::Test {
protected:
  void SetUp() override {
    current = this;
    SetDisplay(std::make_unique<HeadlessDisplay>());
    InitComMgr();
    ProgramConfig = new TXmlConfig(folder.WSub("lumivo.xml"));
    SetSystemSoundCapture(false);
    RegisterSoundCaptureDevice(&card);
    RegisterSoundCaptureDevice(&headset);
    ASSERT_TRUE(CreateComObjectFromDll(CLSID_DeviceManager, DeviceImportModuleName, manager));
    ASSERT_TRUE(CreateComObjectFromDll(CLSID_DeviceCapture, DeviceImportModuleName, capture));
    control = capture.As<IAudioCaptureControl>();
    ASSERT_TRUE(control);
    WNDCLASSEX wc;
    wc.lpfnWndProc = &WindowProc;
    wc.lpszClassName = u"AudioCaptureTestWindow";
    RegisterClassEx(&wc);  // fails harmlessly when a test before registered it
    window = CreateWindowEx(0, wc.lpszClassName, u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(window);
    ProcessMessages();  // the thread's message queue, which posts to the window need, comes with its first use
  }
  void TearDown() override {
    control = nullptr;
    if (capture) capture->Close();
    capture = nullptr;
    manager = nullptr;
    SetSoundSinkOpener(nullptr);
    UnregisterSoundCaptureDevice(&card);
    UnregisterSoundCaptureDevice(&headset);
    SetSystemSoundCapture(true);
    if (window) DestroyWindow(window);
    ProcessMessages();
    delete ProgramConfig;
    ProgramConfig = nullptr;
    FreeComMgr();
    SetDisplay(nullptr);
    current = nullptr;
  }
  static LRESULT WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (current && msg == WM_DEVICELOST) ++current->lost;
    return DefWindowProc(hwnd, msg, wParam, lParam);
  }

  HRESULT Open(const char16_t* name, HWND video = nullptr) {
    DEVICE_INIT_PARAM param;
    param.DeviceName = name;
    param.VideoWindow = video;
    param.DeviceType = devTypeAudio;
    return capture->Init(&param);
  }
  HRESULT Record(const std::string& path, Integer quality = recQualityBest, Integer format = recFormatVoiceOver) {
    const std::u16string wide = UTF8ToString(path);
    RECORD_PARAM param;
    param.Format = format;
    param.Quality = quality;
    param.FilePath = wide.c_str();
    return capture->StartRecord(&param);
  }
  Integer State() {
    Integer state = -1;
    EXPECT_EQ(capture->GetState(&state), S_OK);
    return state;
  }
  Integer PeakLevel() {
    Integer level = -1;
    EXPECT_EQ(control->GetPeakLevel(&level), S_OK);
    return level;
  }
  // Feeds frames in runs of 1024, as a sound card's thread would, on a
  // thread of its own; returns the frames delivered.
  static Int64 FeedOnAudioThread(TMemoryCaptureDevice& device, Int64 frames) {
    Int64 fed = 0;
    std::thread audio([&] {
      for (Int64 left = frames; left > 0; left -= 1024) fed += device.Feed(std::min<Int64>(left, 1024));
    });
    audio.join();
    return fed;
  }

  static inline AudioCaptureTest* current = nullptr;
  testsupport::TTempFolder folder{"lumivo-audiocapture"};
  // A card with an input selector, and a headset without one.
  TMemoryCaptureDevice card{u"Sound Card", 44100, 2, {u"Line", u"Front Mic", u"CD"}};
  TMemoryCaptureDevice headset{u"USB Headset", 48000, 1};
  TComPtr<IDeviceManager> manager;
  TComPtr<IDeviceCapture> capture;
  TComPtr<IAudioCaptureControl> control;
  HWND window = nullptr;
  int lost = 0;
};

// The audio devices are the sound layer's, in its order; each answers its
// inputs, typed by name, or one input of both kinds when it has no selector.
TEST_F(AudioCaptureTest, AudioDevicesAndTheirInputsByType) {
  TMemoryCaptureDevice laptop(u"Laptop", 48000, 2, {u"Internal Mic", u"Dock Mic"});
  RegisterSoundCaptureDevice(&laptop);
  ASSERT_EQ(manager->Initialize(), S_OK);
  Integer count = 0;
  ASSERT_EQ(manager->GetDeviceCount(devKindAudio, &count), S_OK);
  ASSERT_EQ(count, 3);
  struct Row {
    const char* name;
    std::vector<std::string> inputs;
    Integer mic, line;
    HRESULT lineResult;
  };
  const Row rows[] = {{"Sound Card", {"Line", "Front Mic", "CD"}, 1, 0, S_OK},
                      {"USB Headset", {"USB Headset"}, 0, 0, S_OK},
                      // No line input: its first input is the best guess.
                      {"Laptop", {"Internal Mic", "Dock Mic"}, 0, 0, S_FALSE}};
  for (Integer i = 0; i < count; ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(row.name);
    TComPtr<IDevice> device;
    ASSERT_EQ(manager->GetDevice(i, devKindAudio, device.Put()), S_OK);
    WideString name, text;
    ASSERT_EQ(device->GetName(&name), S_OK);
    ASSERT_EQ(device->GetInfo(0, &text), S_OK);
    EXPECT_EQ(N(name), row.name);
    EXPECT_EQ(N(text), row.name);
    Integer type = -1, mode = -1;
    ASSERT_EQ(device->GetType(&type), S_OK);
    EXPECT_EQ(type, devTypeAudio);
    EXPECT_EQ(device->GetAudioInfo(devAudioInfoMode, &mode), E_NOTIMPL);
    TComPtr<IAudioInputList> inputs = device.As<IAudioInputList>();
    ASSERT_TRUE(inputs);
    Integer n = 0;
    ASSERT_EQ(inputs->GetCount(&n), S_OK);
    std::vector<std::string> names;
    for (Integer k = 0; k < n; ++k) {
      WideString input;
      ASSERT_EQ(inputs->GetName(k, &input), S_OK);
      names.push_back(N(input));
    }
    EXPECT_EQ(names, row.inputs);
    Integer mic = -1, line = -1;
    EXPECT_EQ(inputs->FindByType(audioInputMicrophone, &mic), S_OK);
    EXPECT_EQ(mic, row.mic);
    EXPECT_EQ(inputs->FindByType(audioInputLineIn, &line), row.lineResult);
    EXPECT_EQ(line, row.line);
    EXPECT_EQ(inputs->FindByType(1234, &line), E_INVALIDARG);
    WideString none;
    EXPECT_EQ(inputs->GetName(n, &none), E_INVALIDARG);
  }
  TComPtr<IDevice> beyond;
  EXPECT_EQ(manager->GetDevice(count, devKindAudio, beyond.Put()), E_INVALIDARG);
  UnregisterSoundCaptureDevice(&laptop);
  ASSERT_EQ(manager->Initialize(), S_OK);
  ASSERT_EQ(manager->GetDeviceCount(devKindAudio, &count), S_OK);
  EXPECT_EQ(count, 2);
}

TEST_F(AudioCaptureTest, WithoutDevicesNoneIsListed) {
  UnregisterSoundCaptureDevice(&card);
  UnregisterSoundCaptureDevice(&headset);
  ASSERT_EQ(manager->Initialize(), S_OK);
  Integer count = -1;
  ASSERT_EQ(manager->GetDeviceCount(devKindAudio, &count), S_OK);
  EXPECT_EQ(count, 0);
}

// A take is an MP3 at the device's rate and channels and the quality's bit
// rate, as long as what was fed (within one MP3 frame), decoding to the
// tone, the silence and the tone fed; it keeps its temporary name until
// StopRecord.
TEST_F(AudioCaptureTest, ATakeIsAnMp3OfWhatWasFed) {
  const struct {
    TMemoryCaptureDevice* device;
    Integer quality;
    int64_t bitRate;
  } rows[] = {{&headset, recQualityGood, 128000}, {&headset, recQualityBetter, 160000},
              {&card, recQualityBest, 192000}};
  int take = 0;
  for (const auto& row : rows) {
    TMemoryCaptureDevice& device = *row.device;
    SCOPED_TRACE(N(device.Name()) + " quality " + std::to_string(row.quality));
    device.AddTone(440, 0.5, 1.0);
    device.AddSilence(0.5);
    device.AddTone(440, 0.5, 0.5);
    ASSERT_EQ(Open(device.Name().c_str()), S_OK);
    EXPECT_EQ(State(), capStateStopped);
    ASSERT_EQ(capture->StartPreview(), S_OK);
    EXPECT_EQ(State(), capStatePreviewing);
    const std::string path = folder.Sub("take" + std::to_string(take++) + ".mp3");
    ASSERT_EQ(Record(path, row.quality), S_OK);
    EXPECT_EQ(State(), capStateRecording);
    const Int64 frames = device.Rate() * 2 + 777;  // tone, silence, tone, and a bit of silence
    ASSERT_EQ(FeedOnAudioThread(device, frames), frames);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(std::filesystem::exists(path + ".part"));
    ASSERT_EQ(capture->StopRecord(), S_OK);
    EXPECT_EQ(State(), capStatePreviewing);
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));

    const TTake t = Decode(path);
    EXPECT_EQ(t.format, "mp3");
    EXPECT_EQ(t.codec, AV_CODEC_ID_MP3);
    EXPECT_EQ(t.rate, device.Rate());
    EXPECT_EQ(t.channels, device.Channels());
    EXPECT_EQ(t.bitRate, row.bitRate);
    EXPECT_EQ(t.undecodable, 0);
    EXPECT_NEAR(double(t.samples.size()), double(frames), 1152);
    // The length the header tells counts whole MP3 frames, the encoder's
    // delay among them.
    EXPECT_NEAR(t.seconds, double(frames) / device.Rate(), 2 * 1152.0 / device.Rate());
    const size_t rate = size_t(device.Rate());
    EXPECT_NEAR(Crossings(t.samples, rate / 10, rate * 9 / 10, int(rate)), 880, 10);
    EXPECT_NEAR(Peak(t.samples, rate / 10, rate * 9 / 10), 0.5, 0.05);
    EXPECT_LT(Peak(t.samples, rate * 11 / 10, rate * 14 / 10), 0.01);
    EXPECT_NEAR(Crossings(t.samples, rate * 16 / 10, rate * 19 / 10, int(rate)), 880, 10);
    // The Xing (or, at a constant rate, Info) header tells the length.
    std::ifstream in(path, std::ios::binary);
    const std::string head((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(head.find("Xing") != std::string::npos || head.find("Info") != std::string::npos);
    ASSERT_EQ(capture->Close(), S_OK);
    EXPECT_EQ(State(), capStateClosed);
  }
}

// Refused takes leave no file and the device as it was; a take that heard
// nothing is no take.
TEST_F(AudioCaptureTest, RefusedAndEmptyTakesLeaveNoFile) {
  const std::string path = folder.Sub("refused.mp3");
  EXPECT_EQ(Record(path), E_UNEXPECTED);  // nothing open
  ASSERT_EQ(Open(u"USB Headset"), S_OK);
  ASSERT_EQ(capture->StartPreview(), S_OK);
  const struct {
    const char* name;
    Integer format, quality;
    std::string path;
  } rows[] = {{"video format", recFormatMPEG, recQualityBest, path},
              {"unknown quality", recFormatVoiceOver, 3, path},
              {"empty path", recFormatVoiceOver, recQualityBest, ""}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Record(row.path, row.quality, row.format), E_INVALIDARG);
    EXPECT_EQ(State(), capStatePreviewing);
    EXPECT_EQ(capture->StopRecord(), S_FALSE);
  }
  ASSERT_EQ(Record(path), S_OK);
  EXPECT_EQ(Record(folder.Sub("second.mp3")), E_UNEXPECTED);  // one take at a time
  EXPECT_EQ(capture->StopRecord(), E_FAIL);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(std::filesystem::exists(path + ".part"));
  EXPECT_FALSE(std::filesystem::exists(folder.Sub("second.mp3.part")));
}

// With the monitor on, what the device hears also goes to the sound output
// (a sink opened at the device's rate and channels); muted, it does not.
TEST_F(AudioCaptureTest, MonitorSendsTheInputToTheSoundOutput) {
  std::vector<std::shared_ptr<TMemorySoundSink>> sinks;
  SetSoundSinkOpener([&](Integer rate, Integer channels, UnicodeString&) {
    sinks.push_back(std::make_shared<TMemorySoundSink>(rate, channels));
    return sinks.back();
  });
  card.AddTone(1000, 0.25, 1.0);
  ASSERT_EQ(Open(u"Sound Card"), S_OK);
  ASSERT_EQ(capture->StartPreview(), S_OK);
  EXPECT_EQ(card.Feed(500), 500);
  EXPECT_TRUE(sinks.empty());  // muted from the start
  ASSERT_EQ(control->SetMonitorMute(0), S_OK);
  ASSERT_EQ(sinks.size(), 1u);
  EXPECT_EQ(sinks[0]->Rate(), 44100);
  EXPECT_EQ(sinks[0]->Channels(), 2);
  EXPECT_EQ(FeedOnAudioThread(card, 2048), 2048);
  const std::vector<float> played = sinks[0]->Written();
  ASSERT_EQ(played.size(), 2048u * 2);
  // The tone as heard from frame 500 on: 1 kHz at 44.1 kHz.
  for (size_t i : {size_t(0), size_t(11), size_t(1000)})
    EXPECT_NEAR(played[i * 2], 0.25 * std::sin(2 * std::numbers::pi * 1000 * double(500 + i) / 44100), 1e-5) << i;
  ASSERT_EQ(control->SetMonitorMute(1), S_OK);
  EXPECT_EQ(card.Feed(1000), 1000);
  EXPECT_EQ(sinks[0]->Written().size(), 2048u * 2);
  // The setting outlives the device: the next one opened is heard at once.
  ASSERT_EQ(control->SetMonitorMute(0), S_OK);
  ASSERT_EQ(Open(u"USB Headset"), S_OK);
  ASSERT_EQ(sinks.size(), 3u);
  EXPECT_EQ(sinks[2]->Rate(), 48000);
  EXPECT_EQ(sinks[2]->Channels(), 1);
}

// The peak since the last call, in 16-bit steps: the tone's amplitude,
// nothing for silence, full scale for a clipping input.
TEST_F(AudioCaptureTest, PeakLevelOfToneAndSilence) {
  headset.AddTone(440, 0.5, 0.1);
  headset.AddSilence(0.1);
  headset.AddTone(440, 1.5, 0.1);  // beyond full scale
  Integer level = -1;
  EXPECT_EQ(control->GetPeakLevel(&level), E_UNEXPECTED);
  EXPECT_EQ(level, 0);
  ASSERT_EQ(Open(u"USB Headset"), S_OK);
  ASSERT_EQ(capture->StartPreview(), S_OK);
  EXPECT_EQ(PeakLevel(), 0);
  ASSERT_EQ(FeedOnAudioThread(headset, 4800), 4800);
  EXPECT_NEAR(PeakLevel(), kAudioPeakFullScale / 2, 40);
  EXPECT_EQ(PeakLevel(), 0);  // nothing heard since
  ASSERT_EQ(FeedOnAudioThread(headset, 4800), 4800);
  EXPECT_EQ(PeakLevel(), 0);
  ASSERT_EQ(FeedOnAudioThread(headset, 4800), 4800);
  EXPECT_EQ(PeakLevel(), kAudioPeakFullScale);
  ASSERT_EQ(capture->Stop(), S_OK);
  EXPECT_EQ(State(), capStateStopped);
  EXPECT_EQ(headset.Feed(4800), 0);  // stopped: nothing is heard
}

// SelectInput switches the card's selector; a device without one has its
// one input; other indexes are refused.
TEST_F(AudioCaptureTest, SelectInputSwitchesTheCardsSelector) {
  EXPECT_EQ(control->SelectInput(0), E_UNEXPECTED);
  ASSERT_EQ(Open(u"Sound Card"), S_OK);
  ASSERT_EQ(control->SelectInput(2), S_OK);
  EXPECT_EQ(card.SelectedInput(), 2);
  ASSERT_EQ(control->SelectInput(1), S_OK);
  EXPECT_EQ(card.SelectedInput(), 1);
  EXPECT_EQ(control->SelectInput(3), E_INVALIDARG);
  EXPECT_EQ(control->SelectInput(-1), E_INVALIDARG);
  EXPECT_EQ(card.SelectedInput(), 1);
  ASSERT_EQ(Open(u"USB Headset"), S_OK);
  EXPECT_EQ(control->SelectInput(0), S_OK);
  EXPECT_EQ(control->SelectInput(1), E_INVALIDARG);
}

// A device that is gone cannot be opened; one that goes away while heard
// tells the video window once and stops, keeping the take made so far.
TEST_F(AudioCaptureTest, GoneDevicesAreRefusedAndALostOneToldOnce) {
  headset.Vanish();
  EXPECT_EQ(Open(u"USB Headset"), E_FAIL);
  EXPECT_EQ(Open(u"Nobody"), E_FAIL);
  EXPECT_EQ(State(), capStateClosed);

  card.AddTone(440, 0.5, 1.0);
  ASSERT_EQ(Open(u"Sound Card", window), S_OK);
  const std::string path = folder.Sub("lost.mp3");
  ASSERT_EQ(Record(path), S_OK);  // starts the device too
  ASSERT_EQ(FeedOnAudioThread(card, 22050), 22050);
  card.Vanish();
  ProcessMessages();
  EXPECT_EQ(lost, 1);
  EXPECT_EQ(State(), capStateRecording);
  EXPECT_EQ(card.Feed(1000), 0);
  ASSERT_EQ(capture->StopRecord(), S_OK);
  EXPECT_EQ(State(), capStateStopped);
  EXPECT_EQ(capture->StartPreview(), E_FAIL);  // a lost device stays lost
  EXPECT_NEAR(double(Decode(path).samples.size()), 22050, 1152);
  ProcessMessages();
  EXPECT_EQ(lost, 1);
}

// The system's sound layer goes on handing silence for a device that is
// gone; a take ends where the device went all the same.
TEST_F(AudioCaptureTest, ATakeEndsWhereItsDeviceWent) {
  card.AddTone(440, 0.5, 1.0);
  ASSERT_EQ(Open(u"Sound Card", window), S_OK);
  const std::string path = folder.Sub("lost.mp3");
  ASSERT_EQ(Record(path), S_OK);
  ASSERT_EQ(FeedOnAudioThread(card, 22050), 22050);
  card.Vanish(TMemoryCaptureDevice::TAfterLoss::Silence);
  EXPECT_EQ(FeedOnAudioThread(card, 44100 * 3), 44100 * 3) << "handed on as the sound layer does";
  ProcessMessages();
  EXPECT_EQ(lost, 1);
  ASSERT_EQ(capture->StopRecord(), S_OK);
  EXPECT_NEAR(double(Decode(path).samples.size()), 22050, 1152);
}

}  // namespace
