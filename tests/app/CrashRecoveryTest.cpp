// Crash recovery for real: a child process runs the program's main window
// headless from a script (a new project, photos, the clock past the auto-save
// interval, more photos) and the parent kills it with SIGKILL. The next child
// is asked about the backup like a user at the next start: Yes brings back
// exactly the edits up to the auto save, a kill right after that offers them
// again, and No deletes the backup.
#include <filesystem>
#include <memory>
#include <string>

#include "controls/ControlsTestSupport.h"
#include "TestSupport.h"
#include "app/ChildProcess.h"
#include "app/CrashRecovery.h"
#include "app/MainForm.h"
#include "app/ProgramMain.h"
#include "projectmodel/ModelTestSupport.h"
#include "projectmodel/ProjectDocument.h"
#include "core/ComMgr.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "core/MultiLang.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "core/XmlConfig.h"
#include "model/NVProject.h"

namespace {

using childtest::TChild;
using childtest::WaitForLine;

// The program as a child runs it: the headless display on a fake clock, the
// default skin and English, the companions, the folders of the parent's home.
class TChildProgram : public controlstest::ControlsTest {
public:
  void Start(const std::string& answer) {
    SetUp();
    LoadLanguages(controlstest::BinFolder() + u"Resource/KVRLanguages/*.dat");
    SelectLanguage(u"ENU");
    InitComMgr();
    InitGlobalPaths();
    ProgramConfig = new TXmlConfig(UTF8ToString(std::getenv("LUMIVO_HOME")) + u"/lumivo.xml");
    ProgramConfig->SetString(u"AutoSave", u"SaveInterval", u"1");
    SetStartupProjectPath(u"");
    // Every question is answered as the parent said.
    worker_ = AllocateHWnd([answer](TMessage& m) {
      if (m.Msg != WM_APP + 9) return;
      for (int i = 0; i < Screen->CustomFormCount(); ++i)
        if (auto* box = dynamic_cast<TGenerateMsgboxForm*>(Screen->CustomForms(i))) {
          std::printf("asked %s\n", UTF8Encode(box->edt1->Caption()).c_str());
          std::fflush(stdout);
          if (answer == "yes") box->btnYes1Click(box);
          else box->btnBtnNo1Click(box);
        }
    });
    Application->OnModalBegin = [this](TObject*) { PostMessage(worker_, WM_APP + 9, 0, 0); };
  }
  void TestBody() override {}
  using controlstest::ControlsTest::TearDown;
  TFakeClock& Clock() { return clock; }
  void Pump() { Application->ProcessMessages(); }

private:
  HWND worker_ = nullptr;
};

UnicodeString Media(int n) {
  const UnicodeString path = UTF8ToString(std::getenv("LUMIVO_HOME")) + u"/media/p" + IntToStr(n) + u".png";
  std::filesystem::create_directories(std::filesystem::path(UTF8Encode(path)).parent_path());
  if (!WideFileExists(path)) pmtest::MakePicture(path, 32, 24);
  return path;
}

Integer PhotoCount(TNVProjDoc* doc) {
  Integer count = 0;
  if (TComPtr<ITimelineTrack> track = doc->GetMainTrack(0, 0)) track->GetCount(&count);
  return count;
}

void AddPhotos(TNVProjDoc* doc, int from, int to) {
  for (int i = from; i < to; ++i) {
    TComPtr<IPhoto> photo;
    CreatePhotoMedia(photo, Media(i));
    doc->GetMainTrack(0, 0)->Add(photo.As<ITimelineObj>().Get());
  }
}

[[noreturn]] void WaitForTheKill() {
  std::fflush(stdout);
  for (;;) pause();
}

}  // namespace

// ---- The children ----------------------------------------------------------------------------------
// A session: 3 photos, the clock past the interval (the auto save), 2 more
// photos; then it waits for the kill.
TEST(CrashChild, Session) {
  if (childtest::Role() != "session") GTEST_SKIP();
  TChildProgram program;
  program.Start("no");
  auto* form = CreateSkinned<TKVRMainForm>(nullptr);
  AddPhotos(form->ProjectDoc(), 0, 3);
  program.Clock().Advance(61000);
  program.Pump();
  std::printf("saved %s\n", UTF8Encode(GetCrashRecoveryProject()).c_str());
  AddPhotos(form->ProjectDoc(), 3, 5);
  std::printf("edited %d\n", PhotoCount(form->ProjectDoc()));
  WaitForTheKill();
}

// The next start: the crash question answered as LUMIVO_SHELL_ARG says, then
// the main window; it reports what it opened and waits for the kill.
TEST(CrashChild, NextStart) {
  if (childtest::Role() != "next") GTEST_SKIP();
  TChildProgram program;
  program.Start(childtest::Argument());
  const UnicodeString backup = AskCrashRecovery();
  auto* form = CreateSkinned<TKVRMainForm>(nullptr);
  std::printf("opened %d %s\n", PhotoCount(form->ProjectDoc()), UTF8Encode(backup).c_str());
  WaitForTheKill();
}

// ---- The parent ------------------------------------------------------------------------------------
TEST(CrashRecovery, AKilledSessionComesBackUpToItsLastAutoSave) {
  if (!childtest::Role().empty()) GTEST_SKIP();
  testsupport::TTempFolder home("lumivo-crash");
  testsupport::TEnvGuard homeGuard("LUMIVO_HOME", home.Path());

  std::string backup;
  {
    TChild session("session", "CrashChild.Session");
    const std::string saved = WaitForLine(session.out, "saved ");
    ASSERT_FALSE(saved.empty());
    backup = saved.substr(6);
    ASSERT_NE(backup.find(".bak"), std::string::npos) << saved;
    EXPECT_EQ(WaitForLine(session.out, "edited "), "edited 5");
    EXPECT_EQ(session.Kill(), 128 + SIGKILL);
  }
  ASSERT_TRUE(std::filesystem::exists(backup));

  // Yes: exactly the edits up to the auto save. Killed at once, the next
  // start is offered them again.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    TChild next("next", "CrashChild.NextStart", "yes");
    EXPECT_NE(WaitForLine(next.out, "asked "), "");
    EXPECT_EQ(WaitForLine(next.out, "opened "), "opened 3 " + backup);
    next.Kill();
    EXPECT_TRUE(std::filesystem::exists(backup));
  }

  // No: the backup goes, and the program starts with a new project.
  {
    TChild next("next", "CrashChild.NextStart", "no");
    EXPECT_NE(WaitForLine(next.out, "asked "), "");
    EXPECT_EQ(WaitForLine(next.out, "opened "), "opened 0 ");
    next.Kill();
  }
  EXPECT_FALSE(std::filesystem::exists(backup));
}

// ---- A kill inside a save -------------------------------------------------------------------------
namespace {
int killPoint = -1;
void KillAtPoint(int point) {
  if (point == killPoint) raise(SIGKILL);
}
}  // namespace

// Saves a project of 3 photos, then 2 more photos with the kill set at the
// writer's point LUMIVO_SHELL_ARG.
TEST(CrashChild, KilledInsideASave) {
  if (childtest::Role() != "savekill") GTEST_SKIP();
  TChildProgram program;
  program.Start("no");
  auto* form = CreateSkinned<TKVRMainForm>(nullptr);
  TNVProjDoc* doc = form->ProjectDoc();
  const UnicodeString file = UTF8ToString(std::getenv("LUMIVO_HOME")) + u"/Trip/Trip.kvr";
  AddPhotos(doc, 0, 3);
  if (!doc->SaveProject(file, false)) std::_Exit(3);
  std::printf("saved\n");
  std::fflush(stdout);
  AddPhotos(doc, 3, 5);
  killPoint = std::stoi(childtest::Argument());
  pm::SetAtomicWriteHook(&KillAtPoint);
  doc->SaveProjectToFolder();
  std::_Exit(4);
}

// Killed before the new file replaces the old one, the project opens as it
// was; killed after, as it was saved. Never half of each.
TEST(CrashRecovery, AKillInsideASaveLeavesTheOldOrTheNewProject) {
  if (!childtest::Role().empty()) GTEST_SKIP();
  for (int point : {0, 1}) {
    SCOPED_TRACE(point);
    testsupport::TTempFolder home("lumivo-savekill");
    testsupport::TEnvGuard homeGuard("LUMIVO_HOME", home.Path());
    {
      TChild child("savekill", "CrashChild.KilledInsideASave", std::to_string(point));
      EXPECT_EQ(WaitForLine(child.out, "saved"), "saved");
      EXPECT_EQ(child.Wait(), 128 + SIGKILL);
    }
    // The next start opens the file.
    TChildProgram program;
    program.Start("no");
    TNVProjDoc doc;
    ASSERT_TRUE(doc.OpenProject(UTF8ToString(home.Sub("Trip/Trip.kvr"))));
    EXPECT_EQ(PhotoCount(&doc), point == 0 ? 3 : 5);
    FreeComMgr();
    DoneGlobalPaths();
    delete ProgramConfig;
    ProgramConfig = nullptr;
    program.TearDown();
  }
}
