// The start-up's checks before the main window: the documents folder and the
// free space, the project path settings with the working folders, the
// question about a crash backup and whether the start window runs.
#include <filesystem>
#include <string>

#include "app/CrashRecovery.h"
#include "app/MediaComponents.h"
#include "app/ProgramMain.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "core/MultiLang.h"
#include "core/SettingsFile.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "core/XmlConfig.h"
#include "output/OutputProfiles.h"
#include "model/ProjectFrontTestSupport.h"

namespace {

using projecttest::N;

class StartupChecksTest : public projecttest::ProjectFrontTest {
protected:
  void SetUp() override {
    ProjectFrontTest::SetUp();
    SetStartupProjectPath(u"");
  }
  void TearDown() override {
    SetDiskFreeBytesProc(nullptr);
    SetStartupProjectPath(u"");
    ProjectFrontTest::TearDown();
  }
  // Every question gets this answer (the fixture's default is Cancel).
  void Answer(int result) {
    worker_ = AllocateHWnd([this, result](TMessage& m) {
      if (m.Msg != WM_APP + 11) return;
      for (int i = 0; i < Screen->CustomFormCount(); ++i)
        if (auto* box = dynamic_cast<TGenerateMsgboxForm*>(Screen->CustomForms(i))) {
          boxes.push_back({box->edt1->Caption(), box->img1->SkinName()});
          if (result == mrYes) box->btnYes1Click(box);
          else box->btnBtnNo1Click(box);
        }
    });
    Application->OnModalBegin = [this](TObject*) { PostMessage(worker_, WM_APP + 11, 0, 0); };
  }
  void TearDownWorker() {
    if (worker_) DeallocateHWnd(worker_);
    worker_ = nullptr;
  }
  HWND worker_ = nullptr;
};

}  // namespace

// Exactly the needed space is enough; one byte less stops the start with the
// drive, the needed and the free megabytes.
// The program has one free-space query: a missing folder answers -1 to
// every caller, whichever library asks (a second definition of the same
// name in the shell's library used to answer with its parent's space).
TEST_F(StartupChecksTest, OneFreeSpaceQueryForTheWholeProgram) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path();
  EXPECT_GE(GetDiskFreeBytes(UTF8ToString(dir.string())), 0);
  EXPECT_EQ(GetDiskFreeBytes(UTF8ToString((dir / "lumivo-missing-folder" / "deeper").string())), -1);
}

TEST_F(StartupChecksTest, FreeSpaceBoundary) {
  struct Case {
    Int64 free;
    bool ok;
  };
  for (const Case& c : {Case{24ll << 20, true}, Case{(24ll << 20) - 1, false}, Case{-1, false}}) {
    SCOPED_TRACE(c.free);
    boxes.clear();
    SetDiskFreeBytesProc([&](const UnicodeString&) { return c.free; });
    EXPECT_EQ(CheckDocumentsAndFreeSpace(), c.ok);
    if (c.ok) {
      EXPECT_TRUE(boxes.empty());
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      const Int64 freeMiB = c.free < 0 ? 0 : c.free / 1048576;
      EXPECT_EQ(boxes[0].Text, Format(GetLangString(u"INF_SpaceDeficient"), {ProjectWorkFolder, 24, freeMiB}));
    }
  }
}

TEST_F(StartupChecksTest, AMissingDocumentsFolderStopsTheStart) {
  std::filesystem::remove_all(UTF8Encode(GetMyDocumentsFolder()));
  EXPECT_FALSE(CheckDocumentsAndFreeSpace());
  EXPECT_TRUE(Showed(u"INF_DocumentNotExists"));
}

// The per-user file is written only when its save path differs; the working
// folders are made; one that cannot be made stops the start with the
// system's reason and the path.
TEST_F(StartupChecksTest, ProjectPathSettingsAndWorkingFolders) {
  UnicodeString file;
  ASSERT_TRUE(GetUserSettingsFile(file));
  testsupport::WriteBytes(file, "<xml/>");
  ASSERT_TRUE(LoadProjectPathSetting());
  {
    TSettingsLoad result{};
    IXMLDocumentPtr document = LoadSettingsDocument(file, result);
    UnicodeString value;
    ASSERT_TRUE(ReadSettingsAttribute(document, u"ProjectPathSetting", u"DefProjectSavePath", value));
    EXPECT_EQ(value, ProjectSaveFolder);
    ASSERT_TRUE(ReadSettingsAttribute(document, u"ProjectPathSetting", u"ISOImageFile", value));
    EXPECT_EQ(value, DocumentsProductFolder + u"Output/Project.iso");
  }
  EXPECT_TRUE(WideDirectoryExists(ProjectWorkFolder + u"Temp/"));
  EXPECT_TRUE(WideDirectoryExists(DocumentsProductFolder + u"Output/"));
  EXPECT_TRUE(WideDirectoryExists(DocumentsProductFolder + u"Projects/"));

  // The same path: the file stays as it is.
  const TSettingsFileStamp before = GetSettingsFileStamp(file);
  ASSERT_TRUE(LoadProjectPathSetting());
  EXPECT_EQ(GetSettingsFileStamp(file), before);

  // A file where the output folder should be.
  std::filesystem::remove_all(UTF8Encode(DocumentsProductFolder + u"Output"));
  testsupport::WriteBytes(DocumentsProductFolder + u"Output", "in the way");
  boxes.clear();
  EXPECT_FALSE(LoadProjectPathSetting());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text.find(GetLangString(u"INF_CreatDirectory")), 0u);
  EXPECT_NE(boxes[0].Text.find(DocumentsProductFolder + u"Output/"), UnicodeString::npos);
}

// The crash question and the start window: {record, answer, argument} ->
// {backup kept, start window}.
TEST_F(StartupChecksTest, CrashQuestionAndStartWindow) {
  const UnicodeString project = folder.WSub("given.kvr");
  testsupport::WriteBytes(project, "x");
  struct Case {
    const char* name;
    bool record;
    int answer;
    bool argument;
    bool kept;
    bool startWindow;
  };
  const Case cases[] = {
      {"no record", false, mrYes, false, false, true},
      {"no record, a project given", false, mrYes, true, false, false},
      {"Yes", true, mrYes, false, true, false},
      {"No", true, mrNo, false, false, true},
      {"No, a project given", true, mrNo, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.clear();
    const UnicodeString backup = ProjectWorkFolder + u"Project.bak";
    if (c.record) {
      testsupport::WriteBytes(backup, "backup");
      SetCrashRecoveryProject(backup);
    }
    SetStartupProjectPath(c.argument ? project : UnicodeString());
    Answer(c.answer);
    const UnicodeString kept = AskCrashRecovery();
    TearDownWorker();
    EXPECT_EQ(boxes.size(), c.record ? 1u : 0u);
    EXPECT_EQ(!kept.empty(), c.kept);
    EXPECT_EQ(WideFileExists(backup), c.kept);
    EXPECT_EQ(GetCrashRecoveryProject().empty(), !c.kept);
    EXPECT_EQ(NeedsModeChooser(kept), c.startWindow);
    ClearCrashRecoveryProject();
  }
}

// The question in the real order of the start: the splash shown and
// closed (its window goes once the next messages are handled), then the
// question, which no closing window may own. Yes keeps the backup for the
// main window, No deletes it; neither brings the start down.
TEST_F(StartupChecksTest, TheCrashQuestionComesAfterTheSplashCloses) {
  for (int answer : {mrYes, mrNo}) {
    SCOPED_TRACE(answer);
    boxes.clear();
    const UnicodeString backup = ProjectWorkFolder + u"Project.bak";
    testsupport::WriteBytes(backup, "not a project: damaged on the way");
    SetCrashRecoveryProject(backup);
    Answer(answer);
    // The hold only waits on the clock; what counts is the order.
    SetSplashHoldMs(0);
    const UnicodeString kept = ShowSplashAndAskCrashRecovery();
    Pump();
    TearDownWorker();
    EXPECT_FALSE(SplashShown());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, GetLangString(u"INF_ExceptionOut"));
    EXPECT_EQ(kept, answer == mrYes ? backup : UnicodeString());
    EXPECT_EQ(WideFileExists(backup), answer == mrYes);
    ClearCrashRecoveryProject();
  }
  SetSplashHoldMs(200);
  DoneMediaComponents();
}
