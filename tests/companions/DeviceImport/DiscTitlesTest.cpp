// A DVD-Video disc on a drive: a VIDEO_TS folder authored by dvdauthor from
// two generated clips (1 s and 2 s) lies on a temporary folder mounted through
// the module's test mount table (the third title plays both clips). Its titles are listed as videos, remuxed
// whole (durations and packets checked with libavformat and libavcodec) or
// cancelled half-way.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "companions/DeviceImport/DiscTestSupport.h"
#include "companions/DeviceImport/DriveTestSupport.h"
#include "companions/include/DeviceImport_TLB.h"
#include "core/ComMgr.h"
#include "platform/rtl/SysUtils.h"

namespace {

using disctest::Examine;
using disctest::TMovie;

class TProgressLog : public TComObject<TProgressLog, IDiscTitleProgress> {
public:
  HRESULT OnProgress(Integer Percent) noexcept override {
    percents.push_back(Percent);
    return cancelAt >= 0 && Percent >= cancelAt ? E_ABORT : S_OK;
  }
  Integer cancelAt = -1;
  std::vector<Integer> percents;
};

class DiscTitlesTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    folder = new testsupport::TTempFolder("lumivo-disc");
    std::filesystem::create_directories(folder->Sub("media/DVD"));
    for (int seconds : {1, 2}) made = made && disctest::MakeDvdClip(Clip(seconds), seconds);
    // Title 3 plays both clips: two cells whose time stamps both start at the
    // clips' start.
    made = made && disctest::AuthorDvd(folder->Sub("media/DVD"), {{Clip(1)}, {Clip(2)}, {Clip(1), Clip(2)}});
    // Photos on the disc beside the video are still listed.
    std::ofstream(folder->Sub("media/DVD/cover.jpg")) << "x";
  }
  static void TearDownTestSuite() { delete folder; }
  static std::string Clip(int seconds) { return folder->Sub("clip" + std::to_string(seconds) + ".mpg"); }

  void SetUp() override {
    ASSERT_TRUE(made) << "ffmpeg and dvdauthor made the disc";
    InitComMgr();
    ASSERT_TRUE(CreateComObjectFromDll(CLSID_DeviceManager, DeviceImportModuleName, manager));
    module = dlopen(UTF8Encode(ComMgrProgramFolder() + DeviceImportModuleName).c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_TRUE(module);
    auto testDrives = reinterpret_cast<TDeviceImportTestDrivesProc>(dlsym(module, DeviceImportTestDrivesExportName));
    ASSERT_TRUE(testDrives);
    std::filesystem::create_directories(work.Sub("table"));
    const std::string disc = folder->Sub("media/DVD");
    { std::ofstream(work.Sub("table/mountinfo")) << "30 1 11:0 / " << disc << " ro shared:3 - udf /dev/sr0 ro\n"; }
    ASSERT_EQ(testDrives(work.Sub("table/mountinfo").c_str(), (disc + "\n").c_str()), S_OK);
    ASSERT_EQ(manager->SetFileFilter(0, u"Photos|*.jpg"), S_OK);
    ASSERT_EQ(manager->SetFileFilter(1, u"Videos|*.mpg; *.vob"), S_OK);
    ASSERT_EQ(manager->OpenDrives(driveKindsRemovable), S_OK);
    ASSERT_EQ(manager->GetDrive(devKindDrive, 0, drive.Put()), S_OK);
    titles = drive.As<IDiscTitles>();
    ASSERT_TRUE(titles);
  }
  void TearDown() override {
    titles = nullptr;
    drive = nullptr;
    manager = nullptr;
    if (module) {
      if (auto testDrives =
              reinterpret_cast<TDeviceImportTestDrivesProc>(dlsym(module, DeviceImportTestDrivesExportName)))
        testDrives(nullptr, nullptr);
      dlclose(module);
    }
    FreeComMgr();
  }
  WideString Title(int n) {
    return UTF8ToString(folder->Sub("media/DVD/VIDEO_TS/Title_0" + std::to_string(n) + ".mpg"));
  }

  static inline testsupport::TTempFolder* folder = nullptr;
  static inline bool made = true;
  testsupport::TTempFolder work{"lumivo-disc-work"};
  testsupport::TEnvGuard home{"LUMIVO_HOME", work.Path()};
  TComPtr<IDeviceManager2> manager;
  TComPtr<IDevice> drive;
  TComPtr<IDiscTitles> titles;
  void* module = nullptr;
};

TEST_F(DiscTitlesTest, TitlesStandForTheVideoFolderAndRemuxToTheClipsLengths) {
  // The titles instead of the VIDEO_TS folder's VOB files; the photo stays.
  const std::vector<std::pair<std::string, Integer>> expected = {{UTF8Encode(Title(1)), 1},
                                                                 {UTF8Encode(Title(2)), 1},
                                                                 {UTF8Encode(Title(3)), 1},
                                                                 {folder->Sub("media/DVD/cover.jpg"), 0}};
  EXPECT_EQ(drivetest::DriveFiles(drive.Get()), expected);

  for (int n : {1, 2, 3}) {
    SCOPED_TRACE("title " + std::to_string(n));
    Int64 duration = 0, bytes = 0;
    ASSERT_EQ(titles->GetTitleInfo(Title(n), &duration, &bytes), S_OK);
    EXPECT_NEAR(duration / 1e7, n, 0.08);  // as the author's tables round it
    EXPECT_GT(bytes, 0);

    const std::string target = work.Sub("out" + std::to_string(n) + ".mpg");
    TComPtr<TProgressLog> progress(new TProgressLog);
    ASSERT_EQ(titles->RemuxTitle(Title(n), UTF8ToString(target), progress.Get()), S_OK);
    ASSERT_FALSE(progress->percents.empty());
    EXPECT_EQ(progress->percents.back(), 100);
    EXPECT_TRUE(std::is_sorted(progress->percents.begin(), progress->percents.end()));
    EXPECT_FALSE(std::filesystem::exists(target + ".part"));

    // The clips the title was made of, played one after the other.
    TMovie clip;
    for (int part : n == 3 ? std::vector<int>{1, 2} : std::vector<int>{n}) {
      const TMovie one = Examine(Clip(part));
      ASSERT_TRUE(one.opened);
      clip.videoSeconds += one.videoSeconds;
      clip.videoPackets += one.videoPackets;
    }
    const TMovie movie = Examine(target);
    ASSERT_TRUE(movie.opened);
    EXPECT_NEAR(movie.videoSeconds, clip.videoSeconds, 1.0 / 25);
    EXPECT_EQ(movie.videoPackets, clip.videoPackets);
    EXPECT_GT(movie.audioPackets, 0);
    EXPECT_EQ(movie.undecoded, 0);

    // The preview: the title's start, in the cache, made once.
    WideString preview, again;
    ASSERT_EQ(titles->GetTitlePreview(Title(n), &preview), S_OK);
    EXPECT_EQ(UTF8Encode(preview).rfind(work.Path() + "/", 0), 0u) << UTF8Encode(preview);
    const TMovie start = Examine(UTF8Encode(preview));
    EXPECT_TRUE(start.opened);
    EXPECT_GT(start.videoPackets, 0);
    EXPECT_EQ(start.undecoded, 0);
    ASSERT_EQ(titles->GetTitlePreview(Title(n), &again), S_OK);
    EXPECT_EQ(again, preview);
  }
}

TEST_F(DiscTitlesTest, CancelOrABadPathLeavesNoFile) {
  const std::string target = work.Sub("cancelled.mpg");
  TComPtr<TProgressLog> progress(new TProgressLog);
  progress->cancelAt = 1;
  EXPECT_EQ(titles->RemuxTitle(Title(2), UTF8ToString(target), progress.Get()), E_ABORT);
  EXPECT_FALSE(progress->percents.empty());
  EXPECT_LT(progress->percents.back(), 100);
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_FALSE(std::filesystem::exists(target + ".part"));

  // Paths that name no title: a fourth title, a name of another form, a real file.
  Int64 duration = 0, bytes = 0;
  for (const WideString& path : {Title(4), UTF8ToString(folder->Sub("media/DVD/VIDEO_TS/Title_1.mpg")),
                                 UTF8ToString(folder->Sub("media/DVD/VIDEO_TS/VTS_01_1.VOB")),
                                 UTF8ToString(folder->Sub("media/DVD/cover.jpg"))}) {
    SCOPED_TRACE(UTF8Encode(path));
    EXPECT_EQ(titles->GetTitleInfo(path, &duration, &bytes), E_INVALIDARG);
    EXPECT_EQ(titles->RemuxTitle(path, UTF8ToString(target), nullptr), E_INVALIDARG);
  }
  EXPECT_FALSE(std::filesystem::exists(target));
}

}  // namespace
