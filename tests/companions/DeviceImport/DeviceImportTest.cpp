// The capture component as the program sees it: its records and tables, and
// the device manager listing the test devices (no hardware needed), steered
// through the module's test controls.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include <algorithm>
#include <map>
#include <string>

#include "TestSupport.h"
#include "companions/include/DeviceImport_TLB.h"
#include "core/ComMgr.h"
#include "core/XmlConfig.h"
#include "platform/rtl/SysUtils.h"

namespace {

// The standards table carries the kernel's bits for each named standard.
TEST(DeviceImportTables, StandardRowsCarryTheKernelsBits) {
  struct Row {
    const char* text;
    v4l2_std_id bits;
  };
  const Row expected[] = {
      {"NTSC_M", V4L2_STD_NTSC_M},     {"NTSC_M_J", V4L2_STD_NTSC_M_JP}, {"NTSC_433", V4L2_STD_NTSC_443},
      {"PAL_B", V4L2_STD_PAL_B},       {"PAL_D", V4L2_STD_PAL_D},        {"PAL_G", V4L2_STD_PAL_G},
      {"PAL_H", V4L2_STD_PAL_H},       {"PAL_I", V4L2_STD_PAL_I},        {"PAL_M", V4L2_STD_PAL_M},
      {"PAL_N", V4L2_STD_PAL_N},       {"PAL_60", V4L2_STD_PAL_60},      {"SECAM_B", V4L2_STD_SECAM_B},
      {"SECAM_D", V4L2_STD_SECAM_D},   {"SECAM_G", V4L2_STD_SECAM_G},    {"SECAM_H", V4L2_STD_SECAM_H},
      {"SECAM_K", V4L2_STD_SECAM_K},   {"SECAM_K1", V4L2_STD_SECAM_K1},  {"SECAM_L", V4L2_STD_SECAM_L},
      {"SECAM_L1", V4L2_STD_SECAM_LC},
  };
  // Fatal on purpose: the loop below indexes both arrays up to the size of expected, so a shorter
  // kAtvStandards would be read past its end.
  ASSERT_EQ(std::size(expected), std::size(kAtvStandards));
  for (size_t j = 0; j < std::size(expected); ++j) {
    // Text and bits are checked separately because the table's text need not match the kernel's
    // constant name: "SECAM_L1" goes with V4L2_STD_SECAM_LC. Row order counts as well, since row j
    // is compared with row j.
    EXPECT_EQ(std::string(kAtvStandards[j].Text), expected[j].text) << "row " << j;
    EXPECT_EQ(kAtvStandards[j].Standard, expected[j].bits) << "row " << j;
  }
}

// Turns a WideString into UTF-8 so it can be compared with plain literals, serve as a std::string
// map key and print readably when a check fails.
std::string N(const WideString& s) { return UTF8Encode(s); }

// The manager made through the program's loader, the test devices on, and
// the module's test controls.
class DeviceManagerTest : public ::testing::Test {
protected:
  // Runs before each test. It stops short of calling manager->Initialize(), so a test can set its
  // controls or settings before the first listing is built.
  void SetUp() override {
    InitComMgr();
    ProgramConfig = new TXmlConfig(folder.WSub("lumivo.xml"));
    ASSERT_TRUE(ProgramConfig->HasObject());
    ProgramConfig->SetBool(u"Capture", u"TestDevice", true);
    ASSERT_TRUE(CreateComObjectFromDll(CLSID_DeviceManager, DeviceImportModuleName, manager));
    // RTLD_NOLOAD gives a handle only if the module is already loaded. The controls found through
    // it therefore act on the same instance that made the manager, not on a second copy. A success
    // still adds a reference, which TearDown gives back with dlclose.
    module = dlopen(UTF8Encode(ComMgrProgramFolder() + DeviceImportModuleName).c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_TRUE(module);
    control = reinterpret_cast<TDeviceImportTestControlProc>(dlsym(module, DeviceImportTestControlExportName));
    ASSERT_TRUE(control);
    ASSERT_EQ(control(devTestReset, nullptr, nullptr), S_OK);
  }
  // GoogleTest calls this even when a fatal check ended SetUp early, so control and module may
  // still be null. The reset comes first because control points into the module. The manager is
  // released before FreeComMgr, while the loader that made it is still up.
  void TearDown() override {
    if (control) control(devTestReset, nullptr, nullptr);
    if (module) dlclose(module);
    manager = nullptr;
    delete ProgramConfig;
    ProgramConfig = nullptr;
    FreeComMgr();
  }

  // The listed device of that name, or nil.
  TComPtr<IDevice> Find(const char16_t* name) {
    // Walks the current listing, so the result depends on the last Initialize. A failed count
    // gives null, as does a name that is not listed.
    Integer count = 0;
    if (FAILED(manager->GetDeviceCount(devKindVideo, &count))) return nullptr;
    for (Integer i = 0; i < count; ++i) {
      TComPtr<IDevice> device;
      WideString listed;
      // A device whose GetName fails is skipped and does not end the search. That is why the
      // camera can still be found while the tuner's GetName is made to fail.
      if (SUCCEEDED(manager->GetDevice(i, devKindVideo, device.Put())) && SUCCEEDED(device->GetName(&listed)) &&
          listed == name)
        return device;
    }
    return nullptr;
  }

  // A member, so it is built before SetUp and destroyed after TearDown; the folder outlasts the
  // ProgramConfig whose path lies in it.
  testsupport::TTempFolder folder{"lumivo-capture"};
  TComPtr<IDeviceManager> manager;
  void* module = nullptr;
  TDeviceImportTestControlProc control = nullptr;
};

TEST_F(DeviceManagerTest, ListsBothTestDevicesOnlyWhileTheSettingIsOn) {
  ASSERT_EQ(manager->Initialize(), S_OK);
  struct Row {
    const char16_t* name;
    const char* text;
    Integer type, ownAudio, mode;
  };
  const Row rows[] = {{DeviceImportTestCamera, "Test Camera", devTypeCamera, 1, devAudioOwn},
                      {DeviceImportTestTuner, "Test Tuner", devTypeTV, 0, devAudioNone}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    TComPtr<IDevice> device = Find(row.name);
    ASSERT_TRUE(device);
    WideString text;
    // Starting at -1, a value no row expects, shows up a call that returns S_OK without writing
    // its result.
    Integer type = -1, own = -1, mode = -1;
    ASSERT_EQ(device->GetInfo(0, &text), S_OK);
    EXPECT_EQ(N(text), row.text);
    ASSERT_EQ(device->GetType(&type), S_OK);
    EXPECT_EQ(type, row.type);
    ASSERT_EQ(device->GetAudioInfo(devAudioInfoHasOwn, &own), S_OK);
    EXPECT_EQ(own, row.ownAudio);
    ASSERT_EQ(device->GetAudioInfo(devAudioInfoMode, &mode), S_OK);
    EXPECT_EQ(mode, row.mode);
  }
  Integer withTests = 0, without = 0;
  ASSERT_EQ(manager->GetDeviceCount(devKindVideo, &withTests), S_OK);
  // Changing the setting is followed by a new Initialize, which rebuilds the listing; the counts
  // before and after are then compared.
  ProgramConfig->SetBool(u"Capture", u"TestDevice", false);
  ASSERT_EQ(manager->Initialize(), S_OK);
  ASSERT_EQ(manager->GetDeviceCount(devKindVideo, &without), S_OK);
  // Compared as a difference because the machine running the test may list video devices of its
  // own. With one real device the counts would be 3 and 1.
  EXPECT_EQ(without, withTests - 2);
  EXPECT_FALSE(Find(DeviceImportTestCamera));
  TComPtr<IDevice> none;
  // Valid indexes run from 0 to count - 1, so the count itself is the first one out of range.
  EXPECT_EQ(manager->GetDevice(without, devKindVideo, none.Put()), E_INVALIDARG);
  EXPECT_EQ(manager->SelectDevice(without), E_INVALIDARG);
}

TEST_F(DeviceManagerTest, TestControlsFailOneCallOrHideAVanishedDevice) {
  ASSERT_EQ(control(devTestFailCall, "test:tuner", "GetName"), S_OK);
  ASSERT_EQ(manager->Initialize(), S_OK);
  Integer count = 0;
  ASSERT_EQ(manager->GetDeviceCount(devKindVideo, &count), S_OK);
  // The tuner is listed but cannot be named; its other calls answer.
  TComPtr<IDevice> tuner;
  // Find cannot be used here, since it goes by name. The test relies on the tuner being the last
  // entry of the listing.
  ASSERT_EQ(manager->GetDevice(count - 1, devKindVideo, tuner.Put()), S_OK);
  WideString name, text;
  EXPECT_EQ(tuner->GetName(&name), E_FAIL);
  EXPECT_EQ(tuner->GetInfo(0, &text), S_OK);
  EXPECT_EQ(N(text), "Test Tuner");
  EXPECT_TRUE(Find(DeviceImportTestCamera));

  ASSERT_EQ(control(devTestVanish, "test:camera", nullptr), S_OK);
  ASSERT_EQ(manager->Initialize(), S_OK);
  Integer after = 0;
  ASSERT_EQ(manager->GetDeviceCount(devKindVideo, &after), S_OK);
  // Only the camera has gone. The tuner still counts although its GetName fails, as that control
  // has not been reset.
  EXPECT_EQ(after, count - 1);
  EXPECT_FALSE(Find(DeviceImportTestCamera));

  // Controls for devices that are not test devices, or without what they need.
  EXPECT_EQ(control(devTestVanish, "/dev/video0", nullptr), E_INVALIDARG);
  EXPECT_EQ(control(devTestFailCall, "test:camera", nullptr), E_INVALIDARG);
  // The first entry is a number and the second is not; one bad entry is enough to have the whole
  // list refused.
  EXPECT_EQ(control(devTestChannels, "test:tuner", "175250,x"), E_INVALIDARG);
}

TEST_F(DeviceManagerTest, AudioSettingsStayWithTheDeviceAcrossListings) {
  ASSERT_EQ(manager->Initialize(), S_OK);
  TComPtr<IDevice> camera = Find(DeviceImportTestCamera);
  TComPtr<IDevice> tuner = Find(DeviceImportTestTuner);
  ASSERT_TRUE(camera && tuner);
  ASSERT_EQ(camera->SetAudioMode(devAudioExternal), S_OK);
  ASSERT_EQ(camera->SetExternalAudio(1, 2), S_OK);
  // Refused: own sound on a device without any, a mode that does not exist,
  // a negative audio device.
  EXPECT_EQ(tuner->SetAudioMode(devAudioOwn), E_INVALIDARG);
  EXPECT_EQ(tuner->SetAudioMode(3), E_INVALIDARG);
  EXPECT_EQ(camera->SetExternalAudio(-1, 0), E_INVALIDARG);

  ASSERT_EQ(manager->Initialize(), S_OK);
  // Fetched anew after the second Initialize, so the values below come from the new listing and
  // not from the pointer they were set through.
  TComPtr<IDevice> again = Find(DeviceImportTestCamera);
  ASSERT_TRUE(again);
  Integer mode = -1, device = -1, input = -1;
  ASSERT_EQ(again->GetAudioInfo(devAudioInfoMode, &mode), S_OK);
  EXPECT_EQ(mode, devAudioExternal);
  ASSERT_EQ(again->GetExternalAudio(&device, &input), S_OK);
  EXPECT_EQ(device, 1);
  EXPECT_EQ(input, 2);
  Integer tunerMode = -1;
  // Asked through the pointer from the first listing, which must still answer after the second.
  // The mode also shows that the two refused calls changed nothing.
  ASSERT_EQ(tuner->GetAudioInfo(devAudioInfoMode, &tunerMode), S_OK);
  EXPECT_EQ(tunerMode, devAudioNone);
}

// The tuner's TV side: every source and standard of the test tuner, the
// countries of the shipped table with their usual standards, and the
// country, standard and source it is set to.
TEST_F(DeviceManagerTest, TheTunerOffersSourcesStandardsAndCountries) {
  ASSERT_EQ(manager->Initialize(), S_OK);
  TComPtr<IDeviceATV> tv = Find(DeviceImportTestTuner).As<IDeviceATV>();
  ASSERT_TRUE(tv);
  EXPECT_FALSE(Find(DeviceImportTestCamera).As<IDeviceATV>());
  Integer sources = 0, standards = 0, count = 0;
  ASSERT_EQ(tv->GetSources(&sources), S_OK);
  // 0x1F is binary 11111: a mask with the five lowest bits set.
  EXPECT_EQ(sources, 0x1F);
  ASSERT_EQ(tv->GetStandards(&standards), S_OK);
  // Nineteen low bits set, 524287, as many as kAtvStandards has rows. Adding a standard means
  // changing this number too.
  EXPECT_EQ(standards, (1 << 19) - 1);
  ASSERT_EQ(tv->GetCountryCount(&count), S_OK);
  ASSERT_GT(count, 30);
  // Maps each country code to its index, so the checks below do not depend on the order of the
  // country table.
  std::map<std::string, Integer> byCode;
  for (Integer i = 0; i < count; ++i) {
    WideString code, name;
    ASSERT_EQ(tv->GetCountryName(i, &code, &name), S_OK);
    byCode[N(code)] = i;
  }
  const struct {
    const char* code;
    const char* name;
    const char* standard;
  } rows[] = {{"US", "United States", "NTSC_M"}, {"JP", "Japan", "NTSC_M_J"}, {"GB", "United Kingdom", "PAL_I"},
              {"FR", "France", "SECAM_L"},       {"DE", "Germany", "PAL_B"},   {"RU", "Russia", "SECAM_D"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.code);
    // Needed before byCode[row.code]: operator[] would add a missing code with index 0 and the
    // test would go on to check the wrong country.
    ASSERT_TRUE(byCode.count(row.code));
    ATV_COUNTRY_STANDARD record;
    ASSERT_EQ(tv->GetCountryStandard(byCode[row.code], &record), S_OK);
    EXPECT_EQ(N(record.Name), row.name);
    // The standards in rows are looked up by their text, so they must be spelled exactly as in
    // kAtvStandards.
    const auto standard = std::find_if(std::begin(kAtvStandards), std::end(kAtvStandards),
                                       [&](const TAtvStandardRow& r) { return std::string(r.Text) == row.standard; });
    // v4l2_std_id is 64 bits wide, but the bits of these analogue standards all lie in the lower
    // half, so the cast loses nothing.
    EXPECT_EQ(record.Standard, static_cast<Integer>(standard->Standard));
  }
  ATV_COUNTRY_STANDARD record;
  EXPECT_EQ(tv->GetCountryStandard(count, &record), E_INVALIDARG);
  ASSERT_EQ(tv->SetCountry(byCode["GB"]), S_OK);
  Integer index = -1;
  ASSERT_EQ(tv->GetCountry(&index, &record), S_OK);
  // SetCountry, GetCountry and GetCountryName must share one numbering: the index stored under
  // "GB" has to come back unchanged.
  EXPECT_EQ(index, byCode["GB"]);
  EXPECT_EQ(N(record.Code), "GB");
  EXPECT_EQ(tv->SetCountry(count), E_INVALIDARG);

  Integer source = 0;
  ASSERT_EQ(tv->GetSource(&source), S_OK);
  EXPECT_EQ(source, atvSourceAntenna);
  ASSERT_EQ(tv->SetSource(atvSourceCable), S_OK);
  // Read through a newly fetched pointer, without another Initialize in between.
  ASSERT_EQ(Find(DeviceImportTestTuner).As<IDeviceATV>()->GetSource(&source), S_OK);  // kept for the device
  EXPECT_EQ(source, atvSourceCable);
  EXPECT_EQ(tv->SetSource(11), E_INVALIDARG);
}

}  // namespace
