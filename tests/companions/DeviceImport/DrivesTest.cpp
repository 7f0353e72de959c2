// The capture component's drives: temporary folders stand for mounted
// removable media through the module's test mount table; the table file is
// replaced to unmount them, and the watching thread's notifications are
// awaited on a condition (no sleeps, no timing).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "companions/DeviceImport/DriveTestSupport.h"
#include "companions/include/DeviceImport_TLB.h"
#include "core/ComMgr.h"
#include "platform/rtl/SysUtils.h"

namespace {

std::string N(const WideString& s) { return UTF8Encode(s); }

// The kernel writes blanks in paths as octal escapes.
std::string Escaped(const std::string& path) {
  std::string out;
  for (char c : path) out += c == ' ' ? std::string("\\040") : std::string(1, c);
  return out;
}

// A mountinfo line for a mount at path (optional fields as the kernel adds them).
std::string MountLine(int id, const std::string& devnum, const std::string& path, const std::string& type = "vfat") {
  return std::to_string(id) + " 1 " + devnum + " / " + Escaped(path) + " rw,relatime shared:" + std::to_string(id) +
         " - " + type + " /dev/sdx" + std::to_string(id) + " rw\n";
}

class TNotifyLog : public TComObject<TNotifyLog, IDriveNotify> {
public:
  HRESULT OnDriveNotify(Integer Event, const WideString& Letter, Integer) noexcept override {
    std::lock_guard<std::mutex> guard(lock_);
    events_.emplace_back(Event, N(Letter));
    changed_.notify_all();
    return S_OK;
  }
  // The events once there are count of them (a generous bound keeps a
  // broken watcher from hanging the run; it is no timing check).
  std::vector<std::pair<Integer, std::string>> WaitFor(size_t count) {
    std::unique_lock<std::mutex> guard(lock_);
    changed_.wait_for(guard, std::chrono::seconds(30), [&] { return events_.size() >= count; });
    return events_;
  }

private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<std::pair<Integer, std::string>> events_;
};

class DrivesTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitComMgr();
    ASSERT_TRUE(CreateComObjectFromDll(CLSID_DeviceManager, DeviceImportModuleName, manager));
    module = dlopen(UTF8Encode(ComMgrProgramFolder() + DeviceImportModuleName).c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_TRUE(module);
    testDrives = reinterpret_cast<TDeviceImportTestDrivesProc>(dlsym(module, DeviceImportTestDrivesExportName));
    ASSERT_TRUE(testDrives);
    std::filesystem::create_directories(folder.Sub("table"));
    table = folder.Sub("table/mountinfo");
  }
  void TearDown() override {
    if (manager) manager->Uninitialize();
    manager = nullptr;
    if (testDrives) testDrives(nullptr, nullptr);
    if (module) dlclose(module);
    FreeComMgr();
  }

  // A folder standing for a mounted medium.
  std::string Medium(const std::string& name) {
    const std::string path = folder.Sub("media/" + name);
    std::filesystem::create_directories(path);
    return path;
  }
  void File(const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "x";
  }
  // Replaces the table whole, as the watcher expects.
  void WriteTable(const std::string& text) {
    { std::ofstream(table + ".new") << text; }
    ASSERT_EQ(std::rename((table + ".new").c_str(), table.c_str()), 0);
  }
  void UseTable(const std::string& text, const std::vector<std::string>& removable) {
    WriteTable(text);
    std::string list;
    for (const std::string& point : removable) list += point + "\n";
    ASSERT_EQ(testDrives(table.c_str(), list.c_str()), S_OK);
  }
  std::vector<std::pair<std::string, std::string>> Listed() {
    std::vector<std::pair<std::string, std::string>> out;
    Integer count = -1;
    EXPECT_EQ(manager->GetDriveCount(devKindDrive, &count), S_OK);
    for (Integer i = 0; i < count; ++i) {
      TComPtr<IDevice> drive;
      WideString name, info;
      EXPECT_EQ(manager->GetDrive(devKindDrive, i, drive.Put()), S_OK);
      if (!drive) continue;
      EXPECT_EQ(drive->GetName(&name), S_OK);
      EXPECT_EQ(drive->GetInfo(0, &info), S_OK);
      out.emplace_back(N(name), N(info));
    }
    return out;
  }
  testsupport::TTempFolder folder{"lumivo-drives"};
  std::string table;
  TComPtr<IDeviceManager2> manager;
  void* module = nullptr;
  TDeviceImportTestDrivesProc testDrives = nullptr;
};

TEST_F(DrivesTest, ListsTheRemovableMountsOfTheTableInOrder) {
  const std::string card = Medium("my card"), stick = Medium("STICK"), fixed = Medium("data");
  // The card is mounted twice (listed once), a fixed disk and a virtual file
  // system are not drives, a malformed line is skipped.
  UseTable("garbage line\n" + MountLine(21, "0:44", "/proc", "proc") + MountLine(22, "8:33", card) +
               MountLine(23, "8:1", fixed, "ext4") + MountLine(24, "8:17", stick) + MountLine(25, "8:33", card),
           {card, stick});
  ASSERT_EQ(manager->OpenDrives(driveKindsRemovable), S_OK);
  const std::vector<std::pair<std::string, std::string>> expected = {{"my card", card + "/"}, {"STICK", stick + "/"}};
  EXPECT_EQ(Listed(), expected);

  // The manager still answers as IDeviceManager.
  EXPECT_TRUE(manager.As<IDeviceManager>());

  // Calls outside the listing or of other kinds are refused.
  TComPtr<IDevice> none;
  Integer count = -1;
  EXPECT_EQ(manager->GetDrive(devKindDrive, 2, none.Put()), E_INVALIDARG);
  EXPECT_EQ(manager->GetDrive(devKindDrive, -1, none.Put()), E_INVALIDARG);
  EXPECT_EQ(manager->GetDrive(devKindVideo, 0, none.Put()), E_INVALIDARG);
  EXPECT_EQ(manager->GetDriveCount(devKindAudio, &count), E_INVALIDARG);
  EXPECT_EQ(manager->OpenDrives(1), E_INVALIDARG);
  EXPECT_EQ(manager->SetFileFilter(2, u"All files|*.*"), E_INVALIDARG);

  // One drive alone; a table without drives lists none.
  UseTable(MountLine(22, "8:33", card), {card});
  ASSERT_EQ(manager->OpenDrives(driveKindsRemovable), S_OK);
  EXPECT_EQ(Listed(), (std::vector<std::pair<std::string, std::string>>{{"my card", card + "/"}}));
  UseTable(MountLine(23, "8:1", fixed, "ext4"), {});
  ASSERT_EQ(manager->OpenDrives(driveKindsRemovable), S_OK);
  EXPECT_TRUE(Listed().empty());
}

TEST_F(DrivesTest, FilesAreSortedIntoPhotosAndVideosByTheFirstPairOfEachFilter) {
  const std::string card = Medium("card");
  for (const char* name : {"DCIM/100/IMG_0001.JPG", "DCIM/101/IMG_0001.JPG", "DCIM/101/MVI_0002.MP4",
                           "movie.mpg", "notes.txt", "deep/a/b/pic.png"})
    File(card + "/" + name);
  std::filesystem::create_symlink(card + "/movie.mpg", card + "/link.mpg");
  UseTable(MountLine(30, "8:49", card), {card});
  ASSERT_EQ(manager->OpenDrives(driveKindsRemovable), S_OK);
  TComPtr<IDevice> drive;
  ASSERT_EQ(manager->GetDrive(devKindDrive, 0, drive.Put()), S_OK);

  const char16_t* photos = u"Photo files (*.jpg; *.png)|*.jpg; *.jpeg; *.png|All files (*.*)|*.*";
  const char16_t* videos = u"All supported Video formats|*.mp4; *.mpg; *.TOD, *.mod|All files (*.*)|*.*";
  struct Row {
    const char* what;
    const char16_t* photo;  // nil: not set
    const char16_t* video;
    std::vector<std::pair<std::string, Integer>> files;
  };
  const Row rows[] = {
      {"no filters", nullptr, nullptr, {}},
      {"both",
       photos,
       videos,
       {{card + "/DCIM/100/IMG_0001.JPG", 0},
        {card + "/DCIM/101/IMG_0001.JPG", 0},
        {card + "/DCIM/101/MVI_0002.MP4", 1},
        {card + "/deep/a/b/pic.png", 0},
        {card + "/movie.mpg", 1}}},
      // A filter pair without patterns takes every file; photos come first.
      {"every file a photo",
       u"Photo files (*.*)",
       videos,
       {{card + "/DCIM/100/IMG_0001.JPG", 0},
        {card + "/DCIM/101/IMG_0001.JPG", 0},
        {card + "/DCIM/101/MVI_0002.MP4", 0},
        {card + "/deep/a/b/pic.png", 0},
        {card + "/movie.mpg", 0},
        {card + "/notes.txt", 0}}},
      {"videos only", u"", videos, {{card + "/DCIM/101/MVI_0002.MP4", 1}, {card + "/movie.mpg", 1}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_EQ(manager->SetFileFilter(0, row.photo ? row.photo : u""), S_OK);
    ASSERT_EQ(manager->SetFileFilter(1, row.video ? row.video : u""), S_OK);
    EXPECT_EQ(drivetest::DriveFiles(drive.Get()), row.files);
  }

  TComPtr<IDeviceFileList> list = drive.As<IDeviceFileList>();
  WideString path;
  Integer kind = -1;
  EXPECT_EQ(list->GetFile(2, &path, &kind), E_INVALIDARG);
  // A drive has no sound.
  Integer value = 0;
  EXPECT_EQ(drive->GetAudioInfo(devAudioInfoHasOwn, &value), E_NOTIMPL);
}

TEST_F(DrivesTest, AnUnmountedDriveIsReportedOnceFromTheWatchingThread) {
  const std::string card = Medium("card"), stick = Medium("stick");
  const std::string both = MountLine(40, "8:65", card) + MountLine(41, "8:81", stick);
  UseTable(both, {card, stick});
  TComPtr<TNotifyLog> log(new TNotifyLog);
  ASSERT_EQ(manager->SetNotify(log.Get()), S_OK);
  ASSERT_EQ(manager->OpenDrives(driveKindsRemovable), S_OK);

  // The card goes; then the same table again (nothing more goes); then the
  // stick. The watcher reports in order, so a second report of the card
  // would come before the stick's.
  WriteTable(MountLine(41, "8:81", stick));
  const auto first = log->WaitFor(1);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0], (std::pair<Integer, std::string>(driveRemoved, card)));
  WriteTable(MountLine(41, "8:81", stick));
  WriteTable("");
  const auto all = log->WaitFor(2);
  const std::vector<std::pair<Integer, std::string>> expected = {{driveRemoved, card}, {driveRemoved, stick}};
  EXPECT_EQ(all, expected);

  // The listing stays the one OpenDrives made; the removed drive still
  // answers, its letter matching the report.
  const auto listed = Listed();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].second, card + "/");

  // Uninitialize stops watching and lets go of the notification target.
  ASSERT_EQ(manager->Uninitialize(), S_OK);
  EXPECT_EQ(log->RefCount(), 1u);
  Integer count = -1;
  ASSERT_EQ(manager->GetDriveCount(devKindDrive, &count), S_OK);
  EXPECT_EQ(count, 0);
}

TEST_F(DrivesTest, ReleasingTheManagerStopsTheWatcherAndReleasesTheTarget) {
  const std::string card = Medium("card");
  UseTable(MountLine(50, "8:97", card), {card});
  TComPtr<TNotifyLog> log(new TNotifyLog);
  ASSERT_EQ(manager->SetNotify(log.Get()), S_OK);
  ASSERT_EQ(manager->OpenDrives(driveKindsRemovable), S_OK);
  // Opening again restarts the watcher without losing the target.
  ASSERT_EQ(manager->OpenDrives(driveKindsRemovable), S_OK);
  EXPECT_EQ(log->RefCount(), 2u);
  manager = nullptr;
  EXPECT_EQ(log->RefCount(), 1u);
}

TEST_F(DrivesTest, TheSystemTableOpens) {
  ASSERT_EQ(testDrives(nullptr, nullptr), S_OK);
  ASSERT_EQ(manager->OpenDrives(driveKindsRemovable), S_OK);
  Integer count = -1;
  ASSERT_EQ(manager->GetDriveCount(devKindDrive, &count), S_OK);
  EXPECT_GE(count, 0);
}

}  // namespace
