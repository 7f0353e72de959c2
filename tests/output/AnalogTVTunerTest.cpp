// The TV settings dialog on the capture component's test tuner: a scan runs
// on the component's own thread, its reports reach the dialog through the
// dialog's message window, and the channels the test names are listed and
// kept by the component. (Stopping is driven by scripted reports elsewhere:
// the test tuner's scan is too quick to stop at a chosen moment.) The waits follow the component's reports, bounded by a watchdog of 30 s
// of real time.
#include <dlfcn.h>


#include "core/ComMgr.h"
#include "core/XmlConfig.h"
#include "output/AnalogTVForm.h"
#include "output/CaptureTestSupport.h"
#include "model/ProjectFrontTestSupport.h"

using projecttest::N;

namespace {

class AnalogTVTunerTest : public projecttest::ProjectFrontTest {
protected:
  void SetUp() override {
    ProjectFrontTest::SetUp();
    ProgramConfig = new TXmlConfig(folder.WSub("lumivo.xml"));
    ProgramConfig->SetBool(u"Capture", u"TestDevice", true);
    ASSERT_TRUE(CreateComObjectFromDll(CLSID_DeviceManager, DeviceImportModuleName, manager));
    ASSERT_EQ(manager->SetDataFolder(folder.WSub("shared")), S_OK);
    ASSERT_EQ(manager->Initialize(), S_OK);
    module = dlopen(UTF8Encode(ComMgrProgramFolder() + DeviceImportModuleName).c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_TRUE(module);
    control = reinterpret_cast<TDeviceImportTestControlProc>(dlsym(module, DeviceImportTestControlExportName));
    ASSERT_TRUE(control);
    control(devTestReset, nullptr, nullptr);
    Integer count = 0;
    ASSERT_EQ(manager->GetDeviceCount(devKindVideo, &count), S_OK);
    for (Integer i = 0; i < count && !tuner; ++i) {
      TComPtr<IDevice> device;
      WideString name;
      if (SUCCEEDED(manager->GetDevice(i, devKindVideo, device.Put())) && SUCCEEDED(device->GetName(&name)) &&
          name == DeviceImportTestTuner)
        tuner = device;
    }
    ASSERT_TRUE(tuner);
    ASSERT_TRUE(CreateComObjectFromDll(CLSID_DeviceCapture, DeviceImportModuleName, capture));
    video = AllocateHWnd([](TMessage&) {});
    TComPtr<IDeviceATV> atv = tuner.As<IDeviceATV>();
    ASSERT_TRUE(atv);
    Integer country = 0;
    ATV_COUNTRY_STANDARD record;
    ASSERT_EQ(atv->GetCountry(&country, &record), S_OK);
    analog.CountryCode = record.CountryCode;
    analog.Standard = record.Standard;
    analog.ChannelPlan = record.ChannelPlan;
    analog.ChannelNameFormat = u"Channel %d";
    ASSERT_EQ(atv->GetSource(&analog.VideoSource), S_OK);
    DEVICE_INIT_PARAM init;
    init.DeviceName = DeviceImportTestTuner;
    init.VideoWindow = video;
    init.DeviceType = devTypeTV;
    init.AnalogTV = &analog;
    ASSERT_EQ(capture->Init(&init), S_OK);
  }
  void TearDown() override {
    if (capture) capture->Close();
    capture = nullptr;
    tuner = nullptr;
    if (control) control(devTestReset, nullptr, nullptr);
    if (manager) manager->Uninitialize();
    manager = nullptr;
    if (module) dlclose(module);
    if (video) DeallocateHWnd(video);
    Pump();
    delete ProgramConfig;
    ProgramConfig = nullptr;
    ProjectFrontTest::TearDown();
  }
  // Handles messages until cond holds; false when the watchdog ran out.
  template <class C>
  bool PumpUntil(C cond) {
    return capturetest::PumpUntil(video, cond);
  }
  TFormATV* Open() {
    auto* form = CreateSkinned<TFormATV>(nullptr);
    made.push_back(form);
    form->SetDevice(tuner.Get());
    form->SetCapture(capture.Get());
    return form;
  }
  static bool Idle(TFormATV* form) { return form->btnOK->Enabled() && form->BorderIcons().Contains(biSystemMenu); }

  TComPtr<IDeviceManager> manager;
  TComPtr<IDevice> tuner;
  TComPtr<IDeviceCapture> capture;
  ANALOG_TV_PARAM analog;
  HWND video = nullptr;
  void* module = nullptr;
  TDeviceImportTestControlProc control = nullptr;
};

}  // namespace

// A finished scan lists the named channels with their frequencies, ends
// with "finished" and the count, and the component keeps the channels.
TEST_F(AnalogTVTunerTest, ScanListsTheChannelsFound) {
  ASSERT_EQ(control(devTestChannels, "test:tuner", "55250,175250"), S_OK);
  TFormATV* form = Open();
  form->Show();
  form->btnScan->Click();
  ASSERT_FALSE(Idle(form));
  ASSERT_TRUE(PumpUntil([&] { return Idle(form); }));
  EXPECT_EQ(N(form->lbScanInfo->Caption()), "The scan is finished. Channels found: 2.");
  ASSERT_EQ(form->lvChannelList->Items()->Count(), 2);
  EXPECT_EQ(N(form->lvChannelList->Items()->Item(0)->SubItems()->Strings(1)), "55250");
  EXPECT_EQ(N(form->lvChannelList->Items()->Item(1)->SubItems()->Strings(1)), "175250");
  EXPECT_EQ(form->pbScanProgress->Min(), 1);
  EXPECT_GT(form->pbScanProgress->Max(), 2);
  Integer kept = 0;
  ASSERT_EQ(capture.As<IChannelList>()->GetCount(&kept), S_OK);
  EXPECT_EQ(kept, 2);
  EXPECT_TRUE(form->Scanned);
  form->Hide();
}
