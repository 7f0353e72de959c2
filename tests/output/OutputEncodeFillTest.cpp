// The record's fillers: golden 72-byte images of the record as the stage
// leaves it for each target, the per-user values they read and write, and
// what is copied back from the project.
#include "output/OutputEncodeFill.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "TestSupport.h"
#include "companions/include/ProjectDoc_TLB.h"
#include "core/ComMgr.h"
#include "core/StartupPaths.h"
#include "core/XmlConfig.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Turns the record into its byte image with WriteOutputEncodeParams and prints that as hex, so
// that a failed comparison shows which bytes differ. Numbers appear low byte first: 48000 is BB80
// in hex and reads "80 BB 00 00".
std::string Hex(const TOutputEncodeParams& p) {
  Byte bytes[OutputEncodeParamsSize];
  WriteOutputEncodeParams(p, bytes);
  std::string text;
  // Two digits, the blank and the terminating zero fill the four characters exactly.
  char cell[4];
  for (Byte b : bytes) {
    std::snprintf(cell, sizeof cell, "%02X ", b);
    text += cell;
  }
  // Each byte brought its own blank; the last one goes, as the golden texts end on a digit.
  text.pop_back();
  return text;
}

// A per-user settings store of its own for each test.
class OutputEncodeFill : public ::testing::Test {
protected:
  static void SetUpTestSuite() { InitComMgr(); }
  void SetUp() override {
    // The stream is a temporary, so the file is written and closed by the end of this statement,
    // before the store opens it.
    std::ofstream(folder.Sub("user.xml")) << "<xml/>";
    store = std::make_unique<TXmlConfig>(folder.WSub("user.xml"));
    ASSERT_TRUE(store->HasObject());
    // UserConfig only borrows the store. TearDown clears it before the fixture's members are
    // destroyed, so the global does not outlive what it points to.
    UserConfig = store.get();
  }
  void TearDown() override { UserConfig = nullptr; }

  testsupport::TTempFolder folder;
  // Declared after the folder and therefore destroyed before it.
  std::unique_ptr<TXmlConfig> store;
};

TEST_F(OutputEncodeFill, DvdDefaultsKeepTheirVideoRateWhateverTheQuality) {
  TOutputEncodeParams p;
  SetDVDEncodeDefaults(p, Integer(TVideoQuality::VeryHigh));
  // "mpg2" "AC3 " 48000, 2 channels, 16 bits, 192000 (the quality's sound),
  // FFFF FFFF, Format 8, aspect 3, NTSC, "MP2V", 5,000,000 / 7,000,000,
  // 720 x 480, resize 1, 30000/1001.
  EXPECT_EQ(Hex(p),
            "6D 70 67 32 41 43 33 20 80 BB 00 00 02 00 00 00 10 00 00 00 00 EE 02 00 FF FF FF FF 08 00 00 00 "
            "03 00 00 00 02 00 00 00 4D 50 32 56 40 4B 4C 00 C0 CF 6A 00 D0 02 00 00 E0 01 00 00 01 00 00 00 "
            "28 6B 55 E2 53 F8 3D 40");
  // The aspect and resize mode come from the per-user settings.
  store->SetInt(u"ProjectWizard", u"aspect", 2);
  store->SetInt(u"ProjectWizard", u"resize", 3);
  SetDVDEncodeDefaults(p, 7);  // no such quality: the sound rate stays at the defaults' 128000
  EXPECT_EQ(p.Aspect, 2);
  EXPECT_EQ(p.ResizeMode, 3);
  EXPECT_EQ(p.AudioBitrate, 128000);
}

TEST_F(OutputEncodeFill, VeryHighThenPalAsStartAppliesThem) {
  TOutputEncodeParams p;
  SetDVDEncodeDefaults(p, Integer(TVideoQuality::Normal));
  // Start: the quality, then the TV standard (16:9 checked).
  SetVideoQuality(p, Integer(TVideoQuality::VeryHigh));
  ApplyTVStandard(p, TTVStandard::PAL, true);
  // The defaults put 5,000,000 / 7,000,000 here, so the 8,000,000 / 10,000,000 in the image come
  // from SetVideoQuality. ApplyTVStandard then changes the norm to 1, the height to 576 and the
  // rate to 25, and leaves the bit rates alone.
  EXPECT_EQ(Hex(p),
            "6D 70 67 32 41 43 33 20 80 BB 00 00 02 00 00 00 10 00 00 00 00 EE 02 00 FF FF FF FF 08 00 00 00 "
            "03 00 00 00 01 00 00 00 4D 50 32 56 00 12 7A 00 80 96 98 00 D0 02 00 00 40 02 00 00 01 00 00 00 "
            "00 00 00 00 00 00 39 40");
  EXPECT_EQ(store->GetInt(u"DVDAdvanceSetting", u"dwNorm", 0), 1);
  EXPECT_EQ(store->GetInt(u"ProjectWizard", u"aspect", 0), 3);

  // NTSC at 4:3: 29.97 to two places, the norm and the aspect stored.
  ApplyTVStandard(p, TTVStandard::NTSC, false);
  EXPECT_EQ(p.Height, 480);
  // Not the value the DVD defaults write: they give 30000/1001, about 29.97003, whose bytes differ
  // from those of 29.97. A golden image taken after one call does not fit the other.
  EXPECT_EQ(p.FrameRate, 29.97);
  EXPECT_EQ(p.Aspect, 2);
  EXPECT_EQ(store->GetInt(u"DVDAdvanceSetting", u"dwNorm", 0), 2);
  EXPECT_EQ(store->GetInt(u"ProjectWizard", u"aspect", 0), 2);
  // The quality entries' rates.
  const struct {
    Integer Index;
    Integer Video, Audio;
  } qualities[] = {{0, 4'000'000, 128000}, {1, 6'000'000, 160000}, {2, 8'000'000, 192000}, {-1, 8'000'000, 192000}};
  // One record serves all the entries, so each call must overwrite the rates of the one before.
  // Index -1 gets the same rates as index 2, and the maximum is the video rate plus 2,000,000 each
  // time, such as 4,000,000 and 6,000,000 for index 0.
  for (const auto& q : qualities) {
    SetVideoQuality(p, q.Index);
    EXPECT_EQ(p.VideoBitrate, q.Video) << q.Index;
    EXPECT_EQ(p.MaxVideoBitrate, q.Video + 2'000'000) << q.Index;
    EXPECT_EQ(p.AudioBitrate, q.Audio) << q.Index;
  }
}

// A path setting that keeps just the output folder, in a public field the test can read. The other
// calls answer E_NOTIMPL.
class TPaths : public TComObject<TPaths, IPathSetting> {
public:
  HRESULT GetProjectName(WideString*) noexcept override { return E_NOTIMPL; }
  HRESULT SetProjectName(const WideString&) noexcept override { return E_NOTIMPL; }
  HRESULT GetProjectFolder(WideString*) noexcept override { return E_NOTIMPL; }
  HRESULT SetProjectFolder(const WideString&) noexcept override { return E_NOTIMPL; }
  HRESULT GetTempFolder(WideString*) noexcept override { return E_NOTIMPL; }
  HRESULT SetTempFolder(const WideString&) noexcept override { return E_NOTIMPL; }
  HRESULT GetOutputFolder(WideString* f) noexcept override {
    *f = output;
    return S_OK;
  }
  HRESULT SetOutputFolder(const WideString& f) noexcept override {
    output = f;
    return S_OK;
  }
  HRESULT GetIsoFile(WideString*) noexcept override { return E_NOTIMPL; }
  HRESULT SetIsoFile(const WideString&) noexcept override { return E_NOTIMPL; }
  WideString output;
};

TEST_F(OutputEncodeFill, FileRecordFromTheFramesEntries) {
  TOutputEncodeParams p;  // zeroed: no DVD defaults ran, so Channels stays 0
  TVideoFileChoice c;
  c.FourCC = TextToFourCC(u"MMP4");
  c.Resolution = u"1280*720";
  c.FrameRate = u"29.97";
  c.VideoBitrate = u"1500";
  c.SampleRate = u"44100";
  c.AudioBitrate = u"128";
  c.VideoEncoder = TextToFourCC(u"H264");
  c.AudioEncoder = TextToFourCC(u"MAAC");
  c.OutputFolder = u"/videos/out/";
  TComPtr<TPaths> paths;
  paths.Attach(new TPaths);
  paths->AddRef();
  // The rates are entered in thousands: "1500" becomes 1,500,000 and "128" becomes 128000. The
  // maximum is 1,000,000 above the video rate, here 2,500,000, not the 2,000,000 that
  // SetVideoQuality adds. The argument 2 ends up as the resize mode. The folder is no part of the
  // record; it goes to the path setting.
  FillFileEncodeParams(p, c, 2, paths.Get());
  EXPECT_EQ(Hex(p),
            "4D 4D 50 34 4D 41 41 43 44 AC 00 00 00 00 00 00 10 00 00 00 00 F4 01 00 FF FF FF FF 00 00 00 00 "
            "05 00 00 00 00 00 00 00 48 32 36 34 60 E3 16 00 A0 25 26 00 00 05 00 00 D0 02 00 00 02 00 00 00 "
            "B8 1E 85 EB 51 F8 3D 40");
  EXPECT_EQ(paths->output, u"/videos/out/");

  // Numbers are the entries' digits and point, "." whatever the user's
  // decimal separator.
  const WideChar separator = FormatSettings.DecimalSeparator;
  // With a comma as the separator, a conversion that followed the user's settings would not read
  // "23.976" as intended.
  FormatSettings.DecimalSeparator = u',';
  c.FrameRate = u"23.976 fps";
  c.Resolution = u" 640 * 360 ";
  c.VideoBitrate = u"800 kbps";
  // Without a path setting the record is filled all the same; only the folder has nowhere to go.
  FillFileEncodeParams(p, c, 2, nullptr);
  // The separator is global to the program, so it is put back right after the call, before
  // anything is checked.
  FormatSettings.DecimalSeparator = separator;
  EXPECT_EQ(p.FrameRate, 23.976);
  EXPECT_EQ(p.Width, 640);
  EXPECT_EQ(p.Height, 360);
  EXPECT_EQ(p.VideoBitrate, 800'000);
  EXPECT_EQ(p.MaxVideoBitrate, 1'800'000);
}

TEST_F(OutputEncodeFill, YouTubeRecordByTheAspect) {
  const struct {
    Integer Aspect;
    const char* Golden;
  } cases[] = {
      {3, "4D 4D 50 34 4D 41 41 43 80 BB 00 00 00 00 00 00 10 00 00 00 00 F4 01 00 FF FF FF FF 00 00 00 00 "
          "05 00 00 00 00 00 00 00 4D 50 34 56 80 84 1E 00 C0 C6 2D 00 D0 02 00 00 E0 01 00 00 02 00 00 00 "
          "00 00 00 00 00 00 3E 40"},
      {2, "4D 4D 50 34 4D 41 41 43 80 BB 00 00 00 00 00 00 10 00 00 00 00 F4 01 00 FF FF FF FF 00 00 00 00 "
          "05 00 00 00 00 00 00 00 4D 50 34 56 80 84 1E 00 C0 C6 2D 00 80 02 00 00 E0 01 00 00 02 00 00 00 "
          "00 00 00 00 00 00 3E 40"},
  };
  for (const auto& c : cases) {
    // The setting must be stored before the call, which reads it. It shows only in the width: 3
    // gives 720 x 480 and 2 gives 640 x 480, while the record's own aspect field is 5 in both
    // images.
    store->SetInt(u"ProjectWizard", u"aspect", c.Aspect);
    TOutputEncodeParams p;
    SetYouTubeEncodeParams(p, 2);
    EXPECT_EQ(Hex(p), c.Golden) << c.Aspect;
  }
}

// A project that hands out a record the test has prepared. With "has" false it fails and leaves
// the caller's buffer untouched.
class TProjectRecord : public TComObject<TProjectRecord, IEncodeFormatSetting> {
public:
  HRESULT GetEncodeFormat(void* record) noexcept override {
    if (!has) return E_FAIL;
    // Writes the whole byte image, so the caller's buffer must have room for
    // OutputEncodeParamsSize bytes.
    WriteOutputEncodeParams(stored, record);
    return S_OK;
  }
  HRESULT SetEncodeFormat(const void*) noexcept override { return E_NOTIMPL; }
  TOutputEncodeParams stored;
  bool has = true;
};

TEST_F(OutputEncodeFill, ProjectGivesBackOnlyAspectAndResizeMode) {
  TComPtr<TProjectRecord> project;
  project.Attach(new TProjectRecord);
  project->AddRef();
  // Every field of the project's record differs from the stage's.
  SetYouTubeEncodeParams(project->stored, 0);
  project->stored.Channels = 6;
  // The DVD defaults give aspect 3 and resize mode 1 with an empty store, so 2 and 3 here make the
  // copying visible.
  project->stored.Aspect = 2;
  project->stored.ResizeMode = 3;
  TOutputEncodeParams p;
  SetDVDEncodeDefaults(p, 0);
  // Built from the stage's own record with two fields replaced: comparing the full images also
  // catches any other field that was taken from the project with a different value.
  TOutputEncodeParams expected = p;
  expected.Aspect = 2;
  expected.ResizeMode = 3;
  ReadProjectDVDSettings(p, project.Get());
  EXPECT_EQ(Hex(p), Hex(expected));
  // The second argument is the answer for a project that gives no record. It differs from the
  // stored 3, so this check and the later one tell the two sources apart.
  EXPECT_EQ(ProjectResizeMode(project.Get(), 1), 3);
  // A project without a record to give leaves the stage's.
  project->has = false;
  TOutputEncodeParams before = p;
  ReadProjectDVDSettings(p, project.Get());
  EXPECT_EQ(Hex(p), Hex(before));
  EXPECT_EQ(ProjectResizeMode(project.Get(), 1), 1);
  // No project at all is accepted too and changes nothing.
  ReadProjectDVDSettings(p, nullptr);
  EXPECT_EQ(Hex(p), Hex(before));
}

}  // namespace
