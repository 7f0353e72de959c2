// The record settings dialog over scripted devices, in the default skin
// with the English texts: the quality box, the audio device list with and
// without the device's own sound, the entry and input chosen from the
// device's audio settings, what OK sends, no audio devices at all, the
// modal entry and the dialog's look; and the lists over the capture
// component's own audio devices.
#include "output/RecordSettingForm.h"

#include <cstdlib>

#include "core/ComMgr.h"
#include "core/XmlConfig.h"
#include "output/CaptureDeviceFakes.h"
#include "platform/display/Display.h"
#include "platform/media/SoundCapture.h"
#include "model/ProjectFrontTestSupport.h"

using namespace capturefake;
using projecttest::N;

namespace {

std::vector<std::string> Texts(TKXComboBox* box) {
  std::vector<std::string> texts;
  for (int i = 0; i < box->Items()->Count(); ++i) texts.push_back(N(box->Items()->Strings(i)));
  return texts;
}

// Chooses an entry as the user does: the box's change handler runs.
void Choose(TKXComboBox* box, int index) {
  box->SetItemIndex(index);
  if (box->OnChange) box->OnChange(box);
}

class RecordSettingFormTest : public projecttest::ProjectFrontTest {
protected:
  void SetUp() override {
    ProjectFrontTest::SetUp();
    device = new TFakeVideoDevice(log);
    manager = new TFakeManager;
    // Line in at 0 and the microphone at 1 on the first card; the second
    // has them the other way round.
    manager->Audio.emplace_back(new TFakeAudioDevice(u"Sound Card", {u"Line In", u"Microphone"}, 0, 1));
    manager->Audio.emplace_back(new TFakeAudioDevice(u"USB Audio", {u"Mic", u"Line", u"Rear"}, 1, 0));
  }
  TFormRecordSetting* Open(Integer quality = recQualityBetter) {
    auto* form = CreateSkinned<TFormRecordSetting>(nullptr);
    made.push_back(form);
    form->SetDevice(device.Get());
    form->SetManager(manager.Get());
    form->SetQuality(quality);
    return form;
  }
  void Free(TFormRecordSetting* form) {
    std::erase(made, form);
    delete form;
  }

  TCallLog log;
  TComPtr<TFakeVideoDevice> device;
  TComPtr<TFakeManager> manager;
};

}  // namespace

TEST_F(RecordSettingFormTest, QualityBoxHoldsTheThreeQualities) {
  for (Integer quality : {recQualityGood, recQualityBetter, recQualityBest}) {
    TFormRecordSetting* form = Open(quality);
    EXPECT_EQ(Texts(form->cbxVideoQuality), (std::vector<std::string>{"Good", "Better", "Best"}));
    EXPECT_EQ(form->cbxVideoQuality->ItemIndex(), quality);
    Choose(form->cbxVideoQuality, 2);
    EXPECT_EQ(form->Quality(), recQualityBest);
    Free(form);
  }
}

// The audio entries: "None", "Internal" only for a device with its own
// sound, then the audio devices. The device's audio mode picks the entry
// (an external device at its index after the fixed entries); the input box
// is off for "None" and "Internal", and otherwise lists the chosen card's
// inputs with the device's own input when it records from that card, else
// the microphone for a camera and line in for other devices.
TEST_F(RecordSettingFormTest, AudioEntriesAndTheirInputs) {
  struct Case {
    const char* name;
    bool hasOwn;
    Integer type, mode, external, input;
    int entry;
    bool inputsOn;
    std::vector<std::string> inputs;
    int inputIndex;
  };
  const Case cases[] = {
      {"none, internal listed", true, devTypeCamera, devAudioNone, 0, 0, 0, false, {}, -1},
      {"own sound", true, devTypeCamera, devAudioOwn, 0, 0, 1, false, {}, -1},
      {"external 0 after Internal", true, devTypeTV, devAudioExternal, 0, 1, 2, true, {"Line In", "Microphone"}, 1},
      {"external 1 after Internal", true, devTypeTV, devAudioExternal, 1, 2, 3, true, {"Mic", "Line", "Rear"}, 2},
      {"external 1 without Internal", false, devTypeTV, devAudioExternal, 1, 2, 2, true, {"Mic", "Line", "Rear"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    device->HasOwnAudio = c.hasOwn;
    device->Type = c.type;
    device->AudioMode = c.mode;
    device->ExternalDevice = c.external;
    device->ExternalInput = c.input;
    TFormRecordSetting* form = Open();
    std::vector<std::string> entries{"None"};
    if (c.hasOwn) entries.push_back("Internal");
    entries.insert(entries.end(), {"Sound Card", "USB Audio"});
    EXPECT_EQ(Texts(form->cbxAudioDevice), entries);
    EXPECT_EQ(form->cbxAudioDevice->ItemIndex(), c.entry);
    EXPECT_EQ(form->cbxAudioInput->Enabled(), c.inputsOn);
    EXPECT_EQ(Texts(form->cbxAudioInput), c.inputs);
    EXPECT_EQ(form->cbxAudioInput->ItemIndex(), c.inputIndex);
    Free(form);
  }
}

// Choosing a card the device does not record from selects the input its
// kind of device wants: the microphone for a camera, line in otherwise.
TEST_F(RecordSettingFormTest, ChosenCardSelectsTheInputByDeviceKind) {
  struct Case {
    Integer type;
    int card;
    std::string input;
  };
  const Case cases[] = {{devTypeCamera, 0, "Microphone"}, {devTypeCamera, 1, "Mic"},
                        {devTypeTV, 0, "Line In"},       {devTypeOther, 1, "Line"}};
  device->HasOwnAudio = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    device->Type = c.type;
    device->AudioMode = devAudioNone;
    TFormRecordSetting* form = Open();
    Choose(form->cbxAudioDevice, 2 + c.card);
    ASSERT_TRUE(form->cbxAudioInput->Enabled());
    const int i = form->cbxAudioInput->ItemIndex();
    ASSERT_GE(i, 0);
    EXPECT_EQ(N(form->cbxAudioInput->Items()->Strings(i)), c.input);
    Free(form);
  }
}

// OK writes the audio choice to the device: the offset of the audio device
// entries depends on whether "Internal" is listed.
TEST_F(RecordSettingFormTest, OkSendsTheAudioChoice) {
  struct Case {
    const char* name;
    bool hasOwn;
    int entry, input;
    std::vector<std::string> sent;
  };
  const Case cases[] = {
      {"None", true, 0, -1, {"SetAudioMode(0)"}},
      {"Internal", true, 1, -1, {"SetAudioMode(1)"}},
      {"first card after Internal", true, 2, 1, {"SetAudioMode(2)", "SetExternalAudio(0,1)"}},
      {"second card after Internal", true, 3, 2, {"SetAudioMode(2)", "SetExternalAudio(1,2)"}},
      {"first card without Internal", false, 1, 1, {"SetAudioMode(2)", "SetExternalAudio(0,1)"}},
      {"second card without Internal", false, 2, 0, {"SetAudioMode(2)", "SetExternalAudio(1,0)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    device->HasOwnAudio = c.hasOwn;
    device->AudioMode = devAudioNone;
    TFormRecordSetting* form = Open();
    Choose(form->cbxAudioDevice, c.entry);
    if (c.input >= 0) form->cbxAudioInput->SetItemIndex(c.input);
    form->btnOK->Click();
    EXPECT_EQ(log, c.sent);
    Free(form);
  }
}

// Without audio devices nothing is listed and OK changes nothing.
TEST_F(RecordSettingFormTest, NoAudioDevicesListsAndSendsNothing) {
  manager->Audio.clear();
  device->HasOwnAudio = true;
  TFormRecordSetting* form = Open();
  EXPECT_EQ(form->cbxAudioDevice->Items()->Count(), 0);
  EXPECT_EQ(form->cbxAudioInput->Items()->Count(), 0);
  form->btnOK->Click();
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(form->Quality(), recQualityBetter);
}

// The entry the capture dialog calls: the quality comes back on OK only.
TEST_F(RecordSettingFormTest, ShowEntryReturnsTheQualityOnOk) {
  for (bool ok : {true, false}) {
    SCOPED_TRACE(ok);
    log.clear();
    HWND user = AllocateHWnd([&](TMessage& m) {
      if (m.Msg != WM_APP + 32) return;
      for (int i = 0; i < Screen->CustomFormCount(); ++i)
        if (auto* f = dynamic_cast<TFormRecordSetting*>(Screen->CustomForms(i))) {
          f->cbxVideoQuality->SetItemIndex(recQualityBest);
          Choose(f->cbxAudioDevice, 0);
          (ok ? f->btnOK : f->btnCancel)->Click();
        }
    });
    Application->OnModalBegin = [&](TObject*) { PostMessage(user, WM_APP + 32, 0, 0); };
    Integer quality = recQualityGood;
    EXPECT_EQ(ShowRecordSettings(device.Get(), manager.Get(), quality), ok);
    Application->OnModalBegin = nullptr;
    DeallocateHWnd(user);
    EXPECT_EQ(quality, ok ? recQualityBest : recQualityGood);
    EXPECT_EQ(log, ok ? std::vector<std::string>{"SetAudioMode(0)"} : std::vector<std::string>{});
  }
}

// The dialog in the default skin: the labels' text and the boxes' faces.
TEST_F(RecordSettingFormTest, LooksFinishedInTheDefaultSkin) {
  device->HasOwnAudio = true;
  TFormRecordSetting* form = Open();
  form->Show();
  Pump();
  form->Repaint();
  if (const char* dir = std::getenv("LUMIVO_CAPTURE_SHOTS"))
    SaveWindowToPng(form->Handle(), UTF8ToString(std::string(dir) + "/FormRecordSetting.png"));
  HWND h = form->Handle();
  RECT wr;
  GetWindowRect(h, &wr);
  auto box = [&](TControl* c) {
    const TPoint p = c->ClientToScreen(TPoint(0, 0));
    return TRect(p.X - wr.left, p.Y - wr.top, p.X - wr.left + c->Width(), p.Y - wr.top + c->Height());
  };
  for (TControl* c : std::initializer_list<TControl*>{form->lblVideoQuality, form->cbxVideoQuality,
                                                      form->lblbAudioDevice, form->btnOK})
    EXPECT_FALSE(vcltest::PixelBox(h, box(c), [](DWORD rgb) { return vcltest::IsDark(rgb); }).IsEmpty())
        << N(c->Name());
  form->Hide();
}

// ---- audio capture (capaudio): the dialog over the capture component's own
// audio devices, which are the sound layer's capture devices (memory devices
// here), with the inputs of each.
namespace {

class RecordSettingAudioDevicesTest : public projecttest::ProjectFrontTest {
protected:
  void SetUp() override {
    ProjectFrontTest::SetUp();
    SetSystemSoundCapture(false);
    RegisterSoundCaptureDevice(&card);
    RegisterSoundCaptureDevice(&headset);
    ProgramConfig = new TXmlConfig(folder.WSub("lumivo.xml"));
    ProgramConfig->SetBool(u"Capture", u"TestDevice", true);
    ASSERT_TRUE(CreateComObjectFromDll(CLSID_DeviceManager, DeviceImportModuleName, manager));
    ASSERT_EQ(manager->Initialize(), S_OK);
    Integer count = 0;
    ASSERT_EQ(manager->GetDeviceCount(devKindVideo, &count), S_OK);
    for (Integer i = 0; i < count; ++i) {
      TComPtr<IDevice> device;
      WideString name;
      if (SUCCEEDED(manager->GetDevice(i, devKindVideo, device.Put())) && SUCCEEDED(device->GetName(&name))) {
        if (name == DeviceImportTestCamera) camera = device;
        if (name == DeviceImportTestTuner) tuner = device;
      }
    }
    ASSERT_TRUE(camera && tuner);
  }
  void TearDown() override {
    // The component keeps a device's audio settings for its life.
    if (camera) camera->SetAudioMode(devAudioOwn);
    if (tuner) tuner->SetAudioMode(devAudioNone);
    camera = tuner = nullptr;
    if (manager) manager->Uninitialize();
    manager = nullptr;
    delete ProgramConfig;
    ProgramConfig = nullptr;
    UnregisterSoundCaptureDevice(&card);
    UnregisterSoundCaptureDevice(&headset);
    SetSystemSoundCapture(true);
    ProjectFrontTest::TearDown();
  }
  static std::string Selected(TKXComboBox* box) {
    const int i = box->ItemIndex();
    return i < 0 ? std::string() : N(box->Items()->Strings(i));
  }

  TMemoryCaptureDevice card{u"Sound Card", 44100, 2, {u"Line", u"Front Mic", u"CD"}};
  TMemoryCaptureDevice headset{u"USB Headset", 48000, 1};
  TComPtr<IDeviceManager> manager;
  TComPtr<IDevice> camera, tuner;
};

}  // namespace

// The camera (own sound) lists "Internal" before the two cards; a card's
// inputs come with the microphone chosen for a camera, line in for the
// tuner; OK gives the device the card and input chosen, which the dialog
// shows again next time.
TEST_F(RecordSettingAudioDevicesTest, ListsTheComponentsAudioDevicesAndInputs) {
  struct Case {
    const char* name;
    bool camera;
    std::vector<std::string> entries;
    int card;  // entry of "Sound Card"
    std::string input;
  };
  const Case cases[] = {{"camera", true, {"None", "Internal", "Sound Card", "USB Headset"}, 2, "Front Mic"},
                        {"tuner", false, {"None", "Sound Card", "USB Headset"}, 1, "Line"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IDevice* device = c.camera ? camera.Get() : tuner.Get();
    std::unique_ptr<TFormRecordSetting> form(CreateSkinned<TFormRecordSetting>(nullptr));
    form->SetDevice(device);
    form->SetManager(manager.Get());
    form->SetQuality(recQualityBetter);
    EXPECT_EQ(Texts(form->cbxAudioDevice), c.entries);
    EXPECT_FALSE(form->cbxAudioInput->Enabled());  // the device's own sound, or none
    Choose(form->cbxAudioDevice, c.card);
    EXPECT_EQ(Texts(form->cbxAudioInput), (std::vector<std::string>{"Line", "Front Mic", "CD"}));
    EXPECT_EQ(Selected(form->cbxAudioInput), c.input);
    Choose(form->cbxAudioDevice, c.card + 1);
    EXPECT_EQ(Texts(form->cbxAudioInput), (std::vector<std::string>{"USB Headset"}));
    EXPECT_EQ(Selected(form->cbxAudioInput), "USB Headset");
    form->btnOK->Click();
    Integer mode = -1, external = -1, input = -1;
    ASSERT_EQ(device->GetAudioInfo(devAudioInfoMode, &mode), S_OK);
    ASSERT_EQ(device->GetExternalAudio(&external, &input), S_OK);
    EXPECT_EQ(mode, devAudioExternal);
    EXPECT_EQ(external, 1);
    EXPECT_EQ(input, 0);
    form.reset(CreateSkinned<TFormRecordSetting>(nullptr));
    form->SetDevice(device);
    form->SetManager(manager.Get());
    EXPECT_EQ(Selected(form->cbxAudioDevice), "USB Headset");
    EXPECT_TRUE(form->cbxAudioInput->Enabled());
  }
}
