// The main window over the real project document: stage switches with
// recording pages, the captions held during a preview, ClickButton, the auto
// save on the fake clock, the crash backup and the project commands.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/KXClasses.h"
#include "app/CrashRecovery.h"
#include "app/MainForm.h"
#include "app/SingleInstance.h"
#include "app/ProgramMain.h"
#include "app/FullDisk.h"
#include "companions/include/AVElement_TLB.h"
#include "companions/include/COMSupport_TLB.h"
#include "companions/include/MovieMaker_TLB.h"
#include "companions/include/ProjectDoc_TLB.h"
#include "companions/include/TaviBurn_TLB.h"
#include "app/SaveProjectForm.h"
#include "controls/GlobalHelpers.h"
#include "controls/KXButton.h"
#include "projectmodel/ProjectDocument.h"
#include "core/AppMessages.h"
#include "core/MultiLang.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "core/XmlConfig.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Menus.h"
#include "model/NVProject.h"
#include "model/ProjectFrontHooks.h"
#include "model/ProjectFrontTestSupport.h"
#include "output/BuildClaim.h"
#include "output/Convertor.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/VclTestSupport.h"

namespace {

using projecttest::N;

// A stage page that records the calls it gets.
struct TRecord {
  std::vector<std::string> calls;
  bool saveMenu = true;
  // What the create page does as it is entered besides (its loading).
  std::function<void()> entering;
  std::string Joined() const {
    std::string s;
    for (const auto& c : calls) s += (s.empty() ? "" : ",") + c;
    return s;
  }
};

class TPagePanel : public TCustomControl {
public:
  using TCustomControl::TCustomControl;
};

template <class Base>
class TRecordingPage : public Base {
public:
  TRecordingPage(TKVRMainForm& form, TRecord& record, const char* name) : record_(record), name_(name) {
    control_ = new TPagePanel(&form);
  }
  TWinControl* Control() override { return control_; }

protected:
  void Note(const std::string& what) { record_.calls.push_back(name_ + "." + what); }
  TRecord& record_;
  std::string name_;
  TPagePanel* control_;
};

class TOrganize : public TRecordingPage<IOrganizePage> {
public:
  using TRecordingPage::TRecordingPage;
  void EnterStage() override { Note("enter"); }
  void LeaveStage() override { Note("leave"); }
  void ResetPage() override { Note("reset"); }
  void RebuildSlideshowLists() override {}
  void ReloadMedia() override {}
  void SetActionsEnabled(bool) override {}
  void SelectFirstEmptySlideshow() override { Note("selectEmpty"); }
  bool IsCollapsed() override { return false; }
  void ReloadMediaStrip(bool) override {}
  void UpdateAddMenus() override {}
  void StopPreview() override {}
  bool PersonalizeReloadPending() override { return false; }
  void ClearPersonalizeReload() override {}
  bool SlideshowListVisible() override { return false; }
  void SlideshowListKeyDown(Word&) override {}
  void ApplyResizeMode() override { Note("resize"); }
};

class TPersonalize : public TRecordingPage<IPersonalizePage> {
public:
  using TRecordingPage::TRecordingPage;
  void EnterStage() override { Note("enter"); }
  void LeaveStage() override { Note("leave"); }
  void ReloadFromProject() override { Note("reload"); }
  void ApplyProjectMode() override {}
  void SetResourceCategory(Integer) override {}
  void SelectResourceCategory(Integer) override {}
  void SelectSlideshow(Integer index) override { Note("select" + std::to_string(index)); }
  void StopPlayback() override {}
  void ReleaseElement() override {}
  void ReleasePlayer() override {}
  void HideIntroAndCredit() override {}
  void StopPlayer() override {}
  void ApplyResizeMode() override { Note("resize"); }
};

class TCreate : public TRecordingPage<ICreatePage> {
public:
  using TRecordingPage::TRecordingPage;
  void InitOutputPage() override { Note("init"); }
  void ProjectOpened() override {}
  void EnsureMenuDesigner() override {}
  void EnterCreateModule() override {
    Note("enter");
    if (record_.entering) record_.entering();
  }
  void LeaveCreateModule() override { Note("leave"); }
  bool SaveMenuBeforeLeave() override {
    Note("saveMenu");
    return record_.saveMenu;
  }
  void SaveChangedMenuSilently() override {}
  void StopPlayer() override {}
  void ReleaseObjects() override {}
  void ReadProjectDVDSettings() override { Note("readDVD"); }
};

class MainFormTest : public projecttest::ProjectFrontTest {
protected:
  void SetUp() override {
    ProjectFrontTest::SetUp();
    SetStartupProjectPath(u"");
    ProgramConfig = new TXmlConfig(folder.WSub("lumivo.xml"));
    SetCreateOrganizePageProc([this](TKVRMainForm& f, TNVProjDoc&) {
      return std::make_unique<TOrganize>(f, record, "organize");
    });
    SetCreatePersonalizePageProc([this](TKVRMainForm& f, TNVProjDoc&) {
      return std::make_unique<TPersonalize>(f, record, "personalize");
    });
    SetCreateCreatePageProc([this](TKVRMainForm& f, TNVProjDoc&) {
      return std::make_unique<TCreate>(f, record, "create");
    });
    SetReportUsageProc([this](const UnicodeString& event, const UnicodeString&) { usage.push_back(N(event)); });
  }
  void TearDown() override {
    delete form;
    form = nullptr;
    Pump();
    SetCreateOrganizePageProc(nullptr);
    SetCreatePersonalizePageProc(nullptr);
    SetCreateCreatePageProc(nullptr);
    SetReportUsageProc(nullptr);
    delete ProgramConfig;
    ProgramConfig = nullptr;
    ProjectFrontTest::TearDown();
  }
  TKVRMainForm* Open() {
    form = CreateSkinned<TKVRMainForm>(nullptr);
    Pump();
    record.calls.clear();
    return form;
  }
  // n slideshows, those in filled holding a photo.
  void Slideshows(int n, std::vector<int> filled) {
    TNVProjDoc* doc = form->ProjectDoc();
    while (doc->GetSlideshowCount() < n) {
      TComPtr<ITimeline> s;
      doc->AddSlideshow(s);
    }
    for (int index : filled) {
      TComPtr<IPhoto> photo;
      ASSERT_TRUE(CreatePhotoMedia(photo, Photo("p" + std::to_string(index) + ".png")));
      doc->GetMainTrack(index, 0)->Add(photo.As<ITimelineObj>().Get());
    }
  }
  UnicodeString Backup() { return UserConfig->GetString(u"Exception", u"ProjectPath", u""); }

  TKVRMainForm* form = nullptr;
  TRecord record;
  std::vector<std::string> usage;
};

}  // namespace

// The start opens a new project on the organize stage with the create page made.
TEST_F(MainFormTest, StartsOnTheOrganizeStageWithANewProject) {
  form = CreateSkinned<TKVRMainForm>(nullptr);
  EXPECT_EQ(record.Joined(), "create.init,organize.enter,organize.reset");
  EXPECT_EQ(form->GetCurrentPage(), 0);
  EXPECT_TRUE(form->btnOrgnalize->Down());
  EXPECT_EQ(form->ProjectDoc()->GetSlideshowCount(), 1);
  EXPECT_TRUE(form->AutoSaveTimer()->Enabled());
  EXPECT_EQ(MainForm, form);
}

// Switching stages: the pages left and entered, the empty-slideshow rule
// (only on the way to the create stage from organize or personalize), the
// menu designer's answer, the timer and the backup on entering create.
TEST_F(MainFormTest, StageSwitchTable) {
  struct Case {
    const char* name;
    int from, to;
    int slideshows;
    std::vector<int> filled;
    bool saveMenu;
    int page;                 // the page afterwards
    const char16_t* message;  // the box shown, or nil
    int empty;                // the number it names
    std::string calls;
    bool timer;
  };
  const Case cases[] = {
      {"organize to personalize", 0, 1, 1, {}, true, 1, nullptr, 0, "organize.leave,personalize.enter,personalize.reload", true},
      {"one empty of one", 0, 2, 1, {}, true, 0, u"MainForm.HasEmpetySlideshows", 1, "organize.selectEmpty", true},
      {"two empty of three", 1, 2, 3, {1}, true, 1, u"MainForm.HasMultiEmpetySlideshows", 2, "personalize.select0", true},
      {"none empty", 0, 2, 2, {0, 1}, true, 2, nullptr, 0, "organize.leave,create.enter", false},
      {"create to create", 2, 2, 1, {0}, true, 2, nullptr, 0, "", false},
      {"create to organize, designer stays", 2, 0, 1, {}, false, 2, nullptr, 0, "create.leave,create.saveMenu", false},
      {"create to organize", 2, 0, 1, {}, true, 0, nullptr, 0, "create.leave,create.saveMenu,organize.enter", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open();
    Slideshows(c.slideshows, c.filled);
    TKXSkinButton* buttons[] = {form->btnOrgnalize, form->btnSliderShow, form->btnCreator};
    if (c.from != 0) {
      // Slideshows that are not empty are needed to get to the create stage.
      form->DoNavClick(buttons[c.from]);
      if (c.from == 2 && form->GetCurrentPage() != 2) {
        Slideshows(c.slideshows, {0});
        form->DoNavClick(buttons[2]);
      }
      ASSERT_EQ(form->GetCurrentPage(), c.from);
    }
    record.calls.clear();
    record.saveMenu = c.saveMenu;
    boxes.clear();
    const UnicodeString before = Backup();
    form->DoNavClick(buttons[c.to]);
    EXPECT_EQ(form->GetCurrentPage(), c.page);
    EXPECT_TRUE(buttons[c.page]->Down());
    EXPECT_EQ(record.Joined(), c.calls);
    if (c.message) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_NE(boxes[0].Text.find(Format(GetLangString(c.message), {c.empty})), UnicodeString::npos);
    } else {
      EXPECT_TRUE(boxes.empty());
    }
    EXPECT_EQ(form->AutoSaveTimer()->Enabled(), c.timer);
    if (c.page == 2 && c.from != 2) {
      EXPECT_FALSE(Backup().empty()) << "entering create writes the backup once";
      EXPECT_TRUE(WideFileExists(Backup()));
    }
    delete form;
    form = nullptr;
    ClearCrashRecoveryProject();
    Pump();
  }
}

// A click on a stage button while a switch runs is undone.
TEST_F(MainFormTest, AClickDuringASwitchIsUndone) {
  Open();
  bool reentered = false;
  SetCreatePersonalizePageProc([&](TKVRMainForm& f, TNVProjDoc&) {
    // The page's set-up pumps messages: a click arrives meanwhile.
    f.DoNavClick(f.btnCreator);
    reentered = true;
    return std::make_unique<TPersonalize>(f, record, "personalize");
  });
  form->DoNavClick(form->btnSliderShow);
  EXPECT_TRUE(reentered);
  EXPECT_EQ(form->GetCurrentPage(), 1);
  EXPECT_TRUE(form->btnSliderShow->Down());
  EXPECT_FALSE(form->btnCreator->Down());
}

// Play sends BEGIN also to pause: the second BEGIN keeps what the first
// saved, and END gives the user's hidden captions back, even after the
// current slideshow changed.
TEST_F(MainFormTest, CaptionsHiddenByTheUserComeBackAfterBeginBeginEnd) {
  Open();
  TNVProjDoc* doc = form->ProjectDoc();
  TComPtr<ISubtitle> hidden, shown;
  ASSERT_TRUE(CreateSubtitle(hidden));
  ASSERT_TRUE(CreateSubtitle(shown));
  hidden->SetDisplayFlag(0);
  hidden->SetDisplayValue(7);
  shown->SetDisplayFlag(-1);
  shown->SetDisplayValue(3);
  doc->GetSubtitleTrack(0, 0)->Add(hidden.As<ITimelineObj>().Get());
  doc->GetSubtitleTrack(0, 0)->Add(shown.As<ITimelineObj>().Get());
  SendMessage(form->Handle(), WM_RENDER_BEGIN, 0, 0);
  WordBool flag = 0;
  hidden->GetDisplayFlag(&flag);
  EXPECT_TRUE(flag);
  SendMessage(form->Handle(), WM_RENDER_BEGIN, 0, 0);
  // Another slideshow becomes current before the preview ends.
  TComPtr<ITimeline> other;
  doc->AddSlideshow(other);
  doc->SetCurrentSlideshowIndex(1);
  PostMessage(form->Handle(), WM_RENDER_END, 0, 0);
  Pump();
  Integer value = 0;
  hidden->GetDisplayFlag(&flag);
  hidden->GetDisplayValue(&value);
  EXPECT_FALSE(flag);
  EXPECT_EQ(value, 7);
  shown->GetDisplayFlag(&flag);
  shown->GetDisplayValue(&value);
  EXPECT_TRUE(flag);
  EXPECT_EQ(value, 3);
  EXPECT_TRUE(form->HeldSubtitles().empty());
}

// ClickButton reaches the button through the input queue even when another
// window covers it, and leaves the pointer where it was.
TEST_F(MainFormTest, ClickButtonWorksUnderACoveringWindow) {
  Open();
  form->SetWindowState(wsNormal);
  form->SetBounds(0, 0, 1024, 720);
  form->Show();
  Pump();
  TForm* cover = MakeForm(0, 0, 1024, 720, clRed);
  cover->Show();
  Pump();
  POINT before{};
  GetCursorPos(&before);
  form->ClickButton(form->btnSliderShow);
  EXPECT_EQ(form->GetCurrentPage(), 0) << "the click waits in the queue";
  Pump();
  EXPECT_EQ(form->GetCurrentPage(), 1);
  POINT after{};
  GetCursorPos(&after);
  EXPECT_EQ(after.x, before.x);
  EXPECT_EQ(after.y, before.y);
  form->ClickButton(nullptr);
}

// The interval: a whole number of minutes of at least 1, else 15.
TEST(AutoSaveInterval, SettingTable) {
  struct Case {
    const char16_t* text;
    Cardinal ms;
  };
  for (const Case& c : {Case{u"15", 900000}, Case{u"", 900000}, Case{u"abc", 900000}, Case{u"0", 900000},
                        Case{u"-3", 900000}, Case{u"1.5", 900000}, Case{u"1", 60000}, Case{u" 30 ", 1800000},
                        Case{u"99999999", 900000}})
    EXPECT_EQ(AutoSaveIntervalMs(c.text), c.ms) << N(c.text);
}

// On the fake clock: nothing before the interval, a backup of a changed
// project after it; a tick during a command retries after a minute; an
// unchanged project is never copied.
TEST_F(MainFormTest, AutoSaveTicksOnTheClock) {
  ProgramConfig->SetString(u"AutoSave", u"SaveInterval", u"2");
  Open();
  EXPECT_EQ(form->AutoSaveTimer()->Interval(), 120000u);
  clock.Advance(200000);
  Pump();
  EXPECT_TRUE(Backup().empty()) << "an unchanged project is not copied";

  Slideshows(1, {0});
  form->StartAutoSaveTimer();
  clock.Advance(119000);
  Pump();
  EXPECT_TRUE(Backup().empty());
  clock.Advance(2000);
  Pump();
  const UnicodeString backup = Backup();
  EXPECT_EQ(backup, ProjectWorkFolder + u"Project.bak");
  EXPECT_TRUE(WideFileExists(backup));
}

// A user who moves between the stages more often than the interval still
// gets the backup: the count runs from before the first change not yet
// copied, whatever the stages do.
TEST_F(MainFormTest, AutoSaveFiresForAUserWhoSwitchesStages) {
  ProgramConfig->SetString(u"AutoSave", u"SaveInterval", u"1");
  Open();
  Slideshows(1, {0});
  for (int step = 0; step < 4 && Backup().empty(); ++step) {
    clock.Advance(30000);
    Pump();
    form->DoNavClick(step % 2 == 0 ? form->btnSliderShow : form->btnOrgnalize);
    Pump();
  }
  const UnicodeString backup = Backup();
  EXPECT_EQ(backup, ProjectWorkFolder + u"Project.bak") << "within the interval and a switch";
  EXPECT_TRUE(WideFileExists(backup));
}

// A backup that cannot be read, chosen at the start: one clear box, and the
// program goes on with a new project; the record goes with it.
TEST_F(MainFormTest, ADamagedRecoveredBackupGivesANewProject) {
  const UnicodeString backup = ProjectWorkFolder + u"Project.bak";
  testsupport::WriteBytes(backup, "<LumivoProject version=\"1\"><slideshows>cut off here");
  SetCrashRecoveryProject(backup);
  Open();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, Format(GetLangString(u"MainForm.LoadProjectLose"), {backup}));
  EXPECT_EQ(form->ProjectDoc()->GetSlideshowCount(), 1);
  EXPECT_EQ(form->GetCurrentPage(), 0);
  EXPECT_TRUE(GetCrashRecoveryProject().empty());
  EXPECT_TRUE(Backup().empty());
}

// A cancelled close keeps the program and its auto save running; a normal
// close removes the backup with its record.
TEST_F(MainFormTest, CancelledCloseRestartsTheTimerAndCloseClearsTheBackup) {
  Open();
  Slideshows(1, {0});
  ASSERT_EQ(form->SaveBackup(), S_OK);
  const UnicodeString backup = Backup();
  ASSERT_TRUE(WideFileExists(backup));
  bool canClose = true;
  Application->OnModalBegin = nullptr;  // the save question: Cancel
  Application->OnModalBegin = [](TObject*) {
    for (int i = 0; i < Screen->CustomFormCount(); ++i)
      if (auto* f = Screen->CustomForms(i); f->ModalResult() == mrNone && f != MainForm)
        PostMessage(f->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
  };
  form->SkinFormCloseQuery(form, canClose);
  EXPECT_FALSE(canClose);
  EXPECT_TRUE(form->AutoSaveTimer()->Enabled());
  TCloseAction action = caFree;
  form->SkinFormClose(form, action);
  EXPECT_FALSE(WideFileExists(backup));
  EXPECT_TRUE(Backup().empty());
}

// Closing the program while a build still runs (one that goes on after its
// dialog was closed, its disc image still being made) says that the program
// waits for it; with no build, nothing of the kind is said.
TEST_F(MainFormTest, ClosingDuringABuildSaysItWaitsForIt) {
  Open();
  const UnicodeString waits = GetLangString(u"INF_ClosingWaitsForBuild");
  for (const bool building : {true, false}) {
    SCOPED_TRACE(building);
    boxes.clear();
    boxAnswer = mrNo;  // a save question: not saved
    std::unique_ptr<TBuildClaim> build(building ? new TBuildClaim({}) : nullptr);
    bool canClose = false;
    form->SkinFormCloseQuery(form, canClose);
    const auto said = std::count_if(boxes.begin(), boxes.end(), [&](const auto& box) { return box.Text == waits; });
    EXPECT_EQ(said, building ? 1 : 0);
    if (building) {
      ASSERT_FALSE(boxes.empty());
      EXPECT_EQ(boxes[0].Text, waits);
    }
  }
}

// Opening the recorded backup deletes it with its record, then writes the
// recovered edits again, so a second crash still finds them.
TEST_F(MainFormTest, TheRecoveredBackupIsWrittenAgain) {
  Open();
  Slideshows(2, {0, 1});
  ASSERT_EQ(form->SaveBackup(), S_OK);
  const UnicodeString backup = Backup();
  delete form;
  form = nullptr;
  ASSERT_TRUE(WideFileExists(backup));
  Open();  // the start opens the recorded backup
  EXPECT_EQ(form->ProjectDoc()->GetSlideshowCount(), 2);
  EXPECT_EQ(Backup(), backup);
  EXPECT_TRUE(WideFileExists(backup));
}

// A project handed over by a second start: the open project changes nothing;
// another one is opened, whatever the length of its path; the ticket is
// taken either way.
TEST_F(MainFormTest, AHandedOverProjectIsOpenedUnlessItIsOpenAlready) {
  Open();
  Slideshows(3, {0, 1, 2});
  // Deeper than a global atom could carry (255 characters).
  const UnicodeString deep = folder.WSub("Other/" + std::string(120, 'd') + "/" + std::string(120, 'e'));
  const UnicodeString other = deep + u"/Other.kvr";
  ASSERT_GT(other.size(), 255u);
  WideForceDirectories(deep);
  ASSERT_TRUE(form->ProjectDoc()->SaveProject(other, false));
  TComPtr<ITimeline> s;
  form->ProjectDoc()->NewProject(0);
  form->ProjectDoc()->AddSlideshow(s);
  Application->OnModalBegin = nullptr;
  const LPARAM same = HandOverProjectPath(form->ProjectDoc()->GetProjectFileName());
  SendMessage(form->Handle(), WM_OUTERPROJ, 0, same);
  EXPECT_EQ(form->ProjectDoc()->GetSlideshowCount(), 1);
  const LPARAM ticket = HandOverProjectPath(other);
  SendMessage(form->Handle(), WM_OUTERPROJ, 0, ticket);
  EXPECT_EQ(form->ProjectDoc()->GetSlideshowCount(), 3);
  EXPECT_EQ(form->ProjectDoc()->GetProjectFileName(), other);
  EXPECT_EQ(TakeHandedOverProjectPath(ticket), u"");
  EXPECT_EQ(TakeHandedOverProjectPath(same), u"");
}

// The recent menu: the document's mode first, a separator, the other mode;
// newest first, by file name with the full path in the hint.
TEST_F(MainFormTest, RecentMenuShowsBothGroups) {
  UnicodeString file;
  ASSERT_TRUE(GetUserSettingsFile(file));
  std::string xml = "<xml><HistoryProjects><Advanced>";
  for (int i = 0; i < 5; ++i) xml += "<ProjectPaths ProjectPath=\"/a/" + std::to_string(i) + ".kvr\"/>";
  xml += "</Advanced><Standard>";
  for (int i = 0; i < 5; ++i) xml += "<ProjectPaths ProjectPath=\"/s/" + std::to_string(i) + ".kvr\"/>";
  xml += "</Standard></HistoryProjects></xml>";
  testsupport::WriteBytes(file, xml);
  Open();
  form->RefreshRecentMenu();
  std::vector<std::string> shown, hints;
  for (int i = 0; i < TKVRMainForm::RecentItemCount; ++i)
    if (form->RecentItem(i)->Visible()) {
      shown.push_back(N(form->RecentItem(i)->Caption()));
      hints.push_back(N(form->RecentItem(i)->Hint()));
    }
  ASSERT_EQ(shown.size(), 11u);
  EXPECT_EQ(shown[0], "4.kvr") << "the document is standard; the newest first";
  EXPECT_EQ(hints[0], "/s/4.kvr");
  EXPECT_EQ(shown[4], "0.kvr");
  EXPECT_EQ(shown[5], "-");
  EXPECT_EQ(shown[6], "4.kvr");
  EXPECT_EQ(hints[6], "/a/4.kvr");
  EXPECT_EQ(hints[10], "/a/0.kvr");
  EXPECT_TRUE(form->miOpenRecent->Enabled());
}

// Opening: a missing file and a file that is no project each say so; the
// second leaves a new project in place of the old one.
TEST_F(MainFormTest, OpenProjectOutcomes) {
  Open();
  Slideshows(2, {0, 1});
  const UnicodeString missing = folder.WSub("gone/Gone.kvr");
  const UnicodeString broken = folder.WSub("Broken/Broken.kvr");
  testsupport::WriteBytes(broken, "this is no project");
  boxes.clear();
  form->OpenProject(missing);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, Format(GetLangString(u"MainForm.LoseProjectFile"), {missing}));
  EXPECT_EQ(form->ProjectDoc()->GetSlideshowCount(), 2) << "the project stays";
  boxes.clear();
  form->OpenProject(broken);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, Format(GetLangString(u"MainForm.LoadProjectLose"), {broken}));
  EXPECT_EQ(form->ProjectDoc()->GetSlideshowCount(), 1) << "a new project";
  EXPECT_FALSE(form->Busy());
}

// The save question: Cancel keeps the project and says no; an unchanged
// project is not asked about.
TEST_F(MainFormTest, SaveQuestion) {
  Open();
  EXPECT_TRUE(form->AskSaveProject()) << "nothing to save";
  EXPECT_TRUE(boxes.empty());
  Slideshows(1, {0});
  EXPECT_FALSE(form->AskSaveProject()) << "the fixture answers Cancel";
  EXPECT_TRUE(Showed(u"MainForm.SaveProjectPromp"));
}

// The power-off after a build ends the crash record and asks the system.
TEST_F(MainFormTest, ShutdownComputerClearsTheRecordAndAsksTheSystem) {
  Open();
  Slideshows(1, {0});
  ASSERT_EQ(form->SaveBackup(), S_OK);
  const UnicodeString backup = Backup();
  int asked = 0;
  SetPowerOffProc([&] {
    ++asked;
    return true;
  });
  EXPECT_TRUE(ShutdownComputer());
  SetPowerOffProc(nullptr);
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(WideFileExists(backup));
  EXPECT_TRUE(Backup().empty());
}

// File > Open: the open dialog starts in the default save folder with its
// title; the chosen project is opened; a cancelled dialog changes nothing.
TEST_F(MainFormTest, FileOpenThroughTheOpenDialog) {
  Open();
  Slideshows(2, {0, 1});
  const UnicodeString saved = folder.WSub("Saved/Saved.kvr");
  ASSERT_TRUE(form->ProjectDoc()->SaveProject(saved, false));
  form->NewProject(0);
  ASSERT_EQ(form->ProjectDoc()->GetSlideshowCount(), 1);
  TFileDialogScript script;
  script.Cancel().Choose({saved});
  form->miOpenClick(form);
  EXPECT_EQ(form->ProjectDoc()->GetSlideshowCount(), 1);
  form->miOpenClick(form);
  EXPECT_EQ(form->ProjectDoc()->GetSlideshowCount(), 2);
  EXPECT_EQ(form->ProjectDoc()->GetProjectFileName(), saved);
  ASSERT_EQ(script.Requests().size(), 2u);
  EXPECT_EQ(script.Requests()[0].Title, GetLangString(u"VF_ProjectOpenTitle"));
  EXPECT_EQ(WideIncludeTrailingBackslash(script.Requests()[0].Folder),
            WideIncludeTrailingBackslash(GetDefaultProjectSavePath()));
}

// Opening through File > Open: a damaged file, a project of a newer version
// and an old-format file each say what is wrong (the path on a line of its
// own), stay out of the recent projects, and change no file; the old
// format's unrelated ".kvr" namesake is neither opened nor written.
TEST_F(MainFormTest, FailedOpensSayWhyAndStayOutOfTheRecentList) {
  std::vector<UnicodeString> history;
  SetAddProjectToHistoryProc([&](const UnicodeString& path, Integer) { history.push_back(path); });
  Open();
  Slideshows(2, {0, 1});
  ASSERT_TRUE(form->ProjectDoc()->SaveProject(folder.WSub("Mine/Mine.kvr"), false));
  const UnicodeString damaged = folder.WSub("Damaged/Damaged.kvr");
  const UnicodeString newer = folder.WSub("Newer/Newer.kvr");
  const UnicodeString old = folder.WSub("Old/Trip.psa");
  const UnicodeString namesake = folder.WSub("Old/Trip.kvr");
  testsupport::WriteBytes(damaged, "<LumivoProject version=\"1\"><slideshows>");
  testsupport::WriteBytes(newer, "<LumivoProject version=\"7\" mode=\"0\"></LumivoProject>");
  testsupport::WriteBytes(old, "an old project");
  testsupport::WriteBytes(namesake, "another project");
  struct Case {
    UnicodeString path;
    const char16_t* message;
    Integer slideshows;  // afterwards
  };
  const Case cases[] = {
      {old, u"MainForm.OldFormatProject", 2},
      {damaged, u"MainForm.LoadProjectLose", 1},
      {newer, u"MainForm.ProjectTooNew", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(N(c.path));
    boxes.clear();
    TFileDialogScript script;
    script.Choose({c.path});
    form->miOpenClick(form);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, Format(GetLangString(c.message), {c.path}));
    EXPECT_EQ(boxes[0].Text.substr(boxes[0].Text.size() - c.path.size() - 1), u"\n" + c.path);
    EXPECT_EQ(form->ProjectDoc()->GetSlideshowCount(), c.slideshows);
  }
  EXPECT_TRUE(history.empty());
  EXPECT_EQ(testsupport::ReadBytes(old), "an old project");
  EXPECT_EQ(testsupport::ReadBytes(namesake), "another project");
  EXPECT_FALSE(WideFileExists(old + u".old"));
  SetAddProjectToHistoryProc(nullptr);
}

// The error box with a system result: a system error number gives its
// sentence, any other result none (no "Unknown error"); the path stands on
// a line of its own.
TEST(ErrorWithHResult, SentencesAndThePathOnItsOwnLine) {
  const UnicodeString text = u"The picture could not be saved.";
  EXPECT_EQ(ErrorWithHResultText(text, E_FAIL, u"/tmp/x.jpg"), text + u"\r\n/tmp/x.jpg");
  EXPECT_EQ(ErrorWithHResultText(text, E_FAIL, u""), text);
  // A system error number and the platform's codes of facility 7, whose
  // numbers are not errno values: each told by the sentence of its meaning
  // (E_ACCESSDENIED was told as errno 5, "Input/output error"), one with no
  // such sentence by none.
  const struct {
    HRESULT code;
    int error;  // the sentence expected; 0: none
  } system[] = {
      {HResultFromErrno(ENOSPC), ENOSPC},  {HResultFromErrno(EIO), EIO},
      {HResultFromErrno(EACCES), EACCES},  {HResultFromErrno(EPERM), EPERM},
      {E_ACCESSDENIED, EACCES},            {E_OUTOFMEMORY, ENOMEM},
      {E_INVALIDARG, EINVAL},              {E_HANDLE, EBADF},
      {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), ENOENT},
      {HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), ENOENT},
      {HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND), 0},
      {HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND), 0},
  };
  for (const auto& c : system) {
    SCOPED_TRACE(c.code);
    const UnicodeString told = ErrorWithHResultText(text, c.code, u"/tmp/x.jpg");
    EXPECT_EQ(told, c.error ? text + u"\r\n" + SysErrorMessage(c.error) + u".\r\n/tmp/x.jpg" : text + u"\r\n/tmp/x.jpg");
    // Nor the system's own text of a status code: a name of the code, or
    // the sentence of its meaning, never the errno of its low bits.
    const int lowBits = static_cast<int>(static_cast<Cardinal>(c.code) & 0xFFFF);
    if (lowBits != c.error) {
      EXPECT_NE(ComErrorMessage(c.code), SysErrorMessage(lowBits));
    }
  }
  // The codes of the program's own carry no system error number: none is
  // ever told as one (an unreadable clip was told as "Permission denied"),
  // and no two of them are the same.
  const HRESULT own[] = {ELEMENT_E_UNREADABLE,      E_PROJECT_DISKFULL,         E_PROJECT_FORMAT,
                         E_PROJECT_VERSION,         MOVIEMAKER_E_DISKFULL,      MOVIEMAKER_E_FOLDERGONE,
                         MOVIEMAKER_E_NAMETOOLONG,  DVDAUTHOR_E_TOOLMISSING,    DVDAUTHOR_E_DISKFULL,
                         DVDAUTHOR_E_FOLDERGONE,    ISOMAKER_E_TOOLMISSING,     ISOMAKER_E_FOLDERGONE,
                         ISOMAKER_E_IMAGEFOLDERGONE, ISOMAKER_E_DISKFULL,       ISOMAKER_E_NAMETOOLONG,
                         BURNER_E_DRIVEGONE,        BURNER_E_NODISC,            BURNER_E_NOTBLANK,
                         BURNER_E_DISCTOOSMALL,     BURNER_E_WRITEFAILED,       BURNER_E_VERIFYFAILED,
                         BURNER_E_SOURCEGONE,       BURNER_E_TOOLMISSING};
  for (const HRESULT code : own) {
    SCOPED_TRACE(code);
    EXPECT_TRUE(FAILED(code));
    EXPECT_EQ(ErrorWithHResultText(text, code, u"/tmp/x.jpg"), text + u"\r\n/tmp/x.jpg");
    EXPECT_EQ(std::count(std::begin(own), std::end(own), code), 1);
  }
}

// While the build dialog runs, a project handed over by a second start is
// ignored: the project being built stays (the handed-over path is still taken).
TEST_F(MainFormTest, AHandOverDuringABuildIsIgnored) {
  Open();
  Slideshows(3, {0, 1, 2});
  const UnicodeString other = folder.WSub("Other/Other.kvr");
  ASSERT_TRUE(form->ProjectDoc()->SaveProject(other, false));
  form->NewProject(0);
  Application->OnModalBegin = nullptr;
  auto* build = new TConvertorForm(nullptr);
  LPARAM ticket = HandOverProjectPath(other);
  SendMessage(form->Handle(), WM_OUTERPROJ, 0, ticket);
  EXPECT_EQ(form->ProjectDoc()->GetSlideshowCount(), 1);
  EXPECT_EQ(TakeHandedOverProjectPath(ticket), u"");
  delete build;
  ticket = HandOverProjectPath(other);
  SendMessage(form->Handle(), WM_OUTERPROJ, 0, ticket);
  EXPECT_EQ(form->ProjectDoc()->GetSlideshowCount(), 3);
}

namespace {

// The save-project dialog as the user answers it, one answer per showing;
// an empty answer cancels it.
struct TDialogAnswers {
  std::vector<UnicodeString> answers;
  size_t shown = 0;
  void Install() {
    SetShowSaveProjectProc([this](Integer, const UnicodeString&, UnicodeString& path) {
      const UnicodeString answer = shown < answers.size() ? answers[shown] : UnicodeString();
      ++shown;
      path = answer;
      return !answer.empty();
    });
  }
};

}  // namespace

// Saved as "A", then saved as into a folder that cannot be written (a file
// stands where the project's folder would go): one error box that names the
// folder and asks for another, the dialog again (cancelled here); the
// project keeps its name, its file and the dialog's last good folder, and
// the next Ctrl+S writes its own file without asking.
TEST_F(MainFormTest, AFailedSaveAsKeepsTheProjectWhereItWas) {
  Open();
  Slideshows(1, {0});
  TDialogAnswers dialog{{folder.WSub("Good/A/A")}};
  dialog.Install();
  form->miSaveClick(form);
  const UnicodeString saved = folder.WSub("Good/A/A.kvr");
  ASSERT_EQ(form->ProjectDoc()->GetProjectFileName(), saved);
  SetDefaultProjectSavePath(folder.WSub("Good/"));
  const UnicodeString title = form->Caption();
  ASSERT_NE(title.find(u"A"), UnicodeString::npos);

  testsupport::WriteBytes(folder.WSub("Blocked"), "a file where the folder would be");
  dialog = {{folder.WSub("Blocked/B/B")}};
  dialog.Install();
  boxes.clear();
  form->miSaveAsClick(form);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, Format(GetLangString(u"SaveProject.FolderNotWritable"), {folder.WSub("Blocked")}));
  EXPECT_EQ(boxes[0].Icon, u"imgError");
  EXPECT_EQ(dialog.shown, 2u) << "the dialog comes back for another folder";
  EXPECT_EQ(form->ProjectDoc()->GetProjectFileName(), saved);
  EXPECT_EQ(form->Caption(), title);
  EXPECT_EQ(GetDefaultProjectSavePath(), folder.WSub("Good/"));
  WideString temp;
  form->ProjectDoc()->GetPathSetting()->GetTempFolder(&temp);
  EXPECT_EQ(temp, folder.WSub("Good/A/Temp/"));

  form->ProjectDoc()->GetCurrentSlideshow()->SetName(u"Changed");
  boxes.clear();
  form->miSaveClick(form);
  EXPECT_EQ(dialog.shown, 2u) << "Ctrl+S writes the project's own file";
  EXPECT_TRUE(boxes.empty());
  bool untitled = true;
  EXPECT_FALSE(form->ProjectDoc()->HasUnsavedChanges(untitled));
  EXPECT_FALSE(untitled);
}

// A backup under the open project's own name and folder is refused with a
// box that says so, and the dialog asks again; the project's file stays as
// it was. A backup replaced in the same place reuses the copies that hold
// the same bytes; a different file of the same name still gets a name of
// its own, and no file is written over.
TEST_F(MainFormTest, BackupsNeverReplaceTheOpenProjectNorDoubleTheirMedia) {
  Open();
  TNVProjDoc* doc = form->ProjectDoc();
  std::filesystem::create_directories(folder.Sub("media/other"));
  TComPtr<IPhoto> photo;
  ASSERT_TRUE(CreatePhotoMedia(photo, Photo("same.png", 64, 48, 0x336699)));
  doc->GetMainTrack(0, 0)->Add(photo.As<ITimelineObj>().Get());
  TDialogAnswers dialog{{folder.WSub("Mine/Mine")}};
  dialog.Install();
  form->miSaveClick(form);
  const UnicodeString own = folder.WSub("Mine/Mine.kvr");
  ASSERT_EQ(doc->GetProjectFileName(), own);
  const std::string ownBytes = testsupport::ReadBytes(N(own));

  dialog = {{folder.WSub("Mine/Mine")}};
  dialog.Install();
  boxes.clear();
  form->miBackupProjectClick(form);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, Format(GetLangString(u"SaveProject.OpenProjectBackup"), {own}));
  EXPECT_EQ(dialog.shown, 2u);
  EXPECT_EQ(testsupport::ReadBytes(N(own)), ownBytes);
  EXPECT_FALSE(std::filesystem::exists(N(folder.WSub("Mine/Mine Media"))));
  EXPECT_EQ(doc->GetProjectFileName(), own);

  const std::string media = N(folder.WSub("Safe/Mine Media"));
  auto mediaFiles = [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(media)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  };
  auto backUp = [&] {
    dialog = {{folder.WSub("Safe/Mine")}};
    dialog.Install();
    form->miBackupProjectClick(form);
  };
  backUp();
  const std::vector<std::string> first = mediaFiles();
  ASSERT_NE(std::find(first.begin(), first.end(), "same.png"), first.end());
  backUp();  // replacing the earlier backup
  EXPECT_EQ(mediaFiles(), first) << "the copies there serve again";
  // Another picture of that name: the copy there is not written over.
  ASSERT_TRUE(CreatePhotoMedia(photo, Photo("other/same.png", 64, 48, 0x993366)));
  doc->GetMainTrack(0, 0)->Add(photo.As<ITimelineObj>().Get());
  const std::string firstBytes = testsupport::ReadBytes(media + "/same.png");
  backUp();
  const std::vector<std::string> third = mediaFiles();
  EXPECT_NE(std::find(third.begin(), third.end(), "same (2).png"), third.end());
  EXPECT_EQ(std::find(third.begin(), third.end(), "same (3).png"), third.end());
  EXPECT_EQ(testsupport::ReadBytes(media + "/same.png"), firstBytes);
  EXPECT_EQ(doc->GetProjectFileName(), own);
}

// A plain start empties the untitled project's scratch: what the program
// made in its Temp folder and its turned copies; a project saved in that
// folder keeps its turned copies.
TEST_F(MainFormTest, APlainStartEmptiesTheUntitledScratch) {
  for (bool savedThere : {false, true}) {
    SCOPED_TRACE(savedThere);
    delete form;
    form = nullptr;
    const UnicodeString left = ProjectWorkFolder + u"Temp/" + NewGuidName(u".jpg");
    const UnicodeString turned = ProjectWorkFolder + u"Rotated/" + NewGuidName(u".jpg");
    testsupport::WriteBytes(left, "x");
    testsupport::WriteBytes(turned, "x");
    if (savedThere) testsupport::WriteBytes(ProjectWorkFolder + u"Mine.kvr", "a saved project");
    Open();
    EXPECT_FALSE(WideFileExists(left));
    EXPECT_EQ(WideFileExists(turned), savedThere);
  }
}

// The program started in advanced mode crashes with a backup; the backup is
// damaged before the next start, where the start window is skipped for it:
// the new project is made in the crashed project's mode.
TEST_F(MainFormTest, ANewProjectAfterADamagedBackupKeepsTheCrashedMode) {
  UserMode = 1;
  Open();
  Slideshows(1, {0});
  ASSERT_EQ(form->SaveBackup(), S_OK);
  const UnicodeString backup = Backup();
  delete form;  // the crash: the backup and its record stay
  form = nullptr;
  testsupport::WriteBytes(backup, "<LumivoProject version=\"1\"><slideshows>cut off here");
  UserMode = 0;  // what a start without the start window begins with
  Open();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, Format(GetLangString(u"MainForm.LoadProjectLose"), {backup}));
  EXPECT_EQ(form->ProjectDoc()->GetMode(), 1);
  EXPECT_EQ(UserMode, 1);
  EXPECT_NE(form->Caption().find(GetLangString(u"INF_ADV_MODE")), UnicodeString::npos);
}

// The project opened through a linked folder (the projects folder a link):
// a backup under its own name written the other way (the real folder) is
// refused as the open project and leaves its file as it was; saved as
// itself the other way, its working files are not copied beside themselves.
TEST_F(MainFormTest, TheOpenProjectIsKnownThroughALinkedFolder) {
  Open();
  TNVProjDoc* doc = form->ProjectDoc();
  TComPtr<IPhoto> photo;
  ASSERT_TRUE(CreatePhotoMedia(photo, Photo("p.png", 64, 48, 0x336699)));
  const UnicodeString turned = ProjectWorkFolder + u"Rotated/turned.png";
  std::filesystem::create_directories(N(ProjectWorkFolder + u"Rotated"));
  std::filesystem::copy_file(N(folder.WSub("media/p.png")), N(turned));
  photo->SetImagePath(turned);
  doc->GetMainTrack(0, 0)->Add(photo.As<ITimelineObj>().Get());
  TDialogAnswers dialog{{folder.WSub("Real/Trip/Trip")}};
  dialog.Install();
  form->miSaveClick(form);
  ASSERT_TRUE(WideFileExists(folder.WSub("Real/Trip/Rotated/turned.png")));
  delete form;
  form = nullptr;
  std::filesystem::create_directory_symlink(folder.Sub("Real"), folder.Sub("Link"));
  const UnicodeString linked = folder.WSub("Link/Trip/Trip.kvr");
  SetStartupProjectPath(linked);
  Open();
  doc = form->ProjectDoc();
  ASSERT_EQ(doc->GetProjectFileName(), linked);
  const auto files = [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.Sub("Real/Trip")))
      names.push_back(std::filesystem::relative(entry.path(), folder.Sub("Real/Trip")).string());
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> before = files();
  const std::string bytes = testsupport::ReadBytes(N(linked));

  dialog = {{folder.WSub("Real/Trip/Trip")}};
  dialog.Install();
  boxes.clear();
  form->miBackupProjectClick(form);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, Format(GetLangString(u"SaveProject.OpenProjectBackup"), {folder.WSub("Real/Trip/Trip.kvr")}));
  EXPECT_EQ(testsupport::ReadBytes(N(linked)), bytes);
  EXPECT_EQ(files(), before) << "no backup media beside the project";

  dialog = {{folder.WSub("Real/Trip/Trip")}};
  dialog.Install();
  form->miSaveAsClick(form);
  EXPECT_EQ(files(), before) << "no working file copied beside itself";
  bool untitled = true;
  EXPECT_FALSE(doc->HasUnsavedChanges(untitled));
}

// Save as onto a disk without room: one error box that gives the reason and
// the free space there, no folder of the project left behind, the project
// where it was, and the dialog again with the name the user typed. The disk
// is a small file system of its own (when the test may mount one) and a
// write refused at the file system's edge.
TEST_F(MainFormTest, SaveAsOntoAFullDiskSaysWhyAndKeepsTheTypedName) {
  Open();
  Slideshows(1, {0});
  const UnicodeString untitled = form->ProjectDoc()->GetProjectFileName();
  InstallSaveProjectDialog();
  for (const bool mountedDisk : {true, false}) {
    SCOPED_TRACE(mountedDisk ? "a full file system" : "a refused write");
    const std::string full = folder.Sub(mountedDisk ? "Full" : "Refusing");
    std::filesystem::create_directories(full);
    std::unique_ptr<testsupport::TFullDisk> disk;
    struct TNoRefusal {
      ~TNoRefusal() { pm::SetWriteErrorHook(nullptr); }
    } noRefusalAfter;
    if (mountedDisk) {
      disk = std::make_unique<testsupport::TFullDisk>(full, 64);
      if (!disk->Mounted()) continue;  // not allowed to mount here
    } else {
      pm::SetWriteErrorHook([](const UnicodeString&) { return ENOSPC; });
    }
    std::vector<std::string> namesShown;
    HWND user = AllocateHWnd([&](TMessage& m) {
      if (m.Msg != WM_APP + 8) return;
      for (int i = 0; i < Screen->CustomFormCount(); ++i)
        if (auto* f = dynamic_cast<TSaveProjectForm*>(Screen->CustomForms(i));
            f && f->Visible() && f->ModalResult() == mrNone) {
          namesShown.push_back(N(f->edtProjName->Text()));
          if (namesShown.size() == 1) {
            f->edtProjName->SetText(u"My Trip");
            f->bePath->SetText(UTF8ToString(full) + u"/");
          }
          f->SetModalResult(namesShown.size() == 1 ? mrOk : mrCancel);
        }
    });
    const TNotifyEvent boxReader = Application->OnModalBegin;
    Application->OnModalBegin = [&](TObject* sender) {
      boxReader(sender);
      PostMessage(user, WM_APP + 8, 0, 0);
    };
    boxes.clear();
    form->miSaveAsClick(form);
    Application->OnModalBegin = boxReader;
    DeallocateHWnd(user);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, Format(GetLangString(u"SaveProject.DiskFull"),
                                    {UTF8ToString(full), FormatFileSize(std::max<Int64>(0, FreeDiskBytes(UTF8ToString(full))))}));
    EXPECT_EQ(boxes[0].Icon, u"imgError");
    ASSERT_EQ(namesShown.size(), 2u) << "the dialog comes back";
    EXPECT_EQ(namesShown[1], "My Trip");
    EXPECT_FALSE(std::filesystem::exists(full + "/My Trip")) << "the project's folder is gone";
    EXPECT_EQ(form->ProjectDoc()->GetProjectFileName(), untitled);
  }
}

// Keys typed at once after the user starts a save (Return or a click on OK
// in Save Project's dialog, Ctrl+S) wait while the project is written
// behind the progress window, and reach the field that had the focus before,
// whole and in order: all of them are queued behind the key or click that
// started the save, as the display queues a quick typist's.
TEST_F(MainFormTest, KeysTypedDuringASaveReachTheFieldThatHadTheFocus) {
  Open();
  Slideshows(1, {0});
  form->Show();
  TEdit* field = vcltest::TypingField(form, 20, 120, u"ab");
  Pump();
  ASSERT_EQ(GetFocus(), field->Handle());
  InstallSaveProjectDialog();
  enum class TStart { ReturnInTheDialog, OKClicked, CtrlS };
  struct Case {
    const char* name;
    TStart start;
    const char* typed;
  };
  const Case cases[] = {{"Return in Save Project", TStart::ReturnInTheDialog, "cd"},
                        {"OK clicked in Save Project", TStart::OKClicked, "ef"},
                        {"Ctrl+S", TStart::CtrlS, "gh"}};
  std::string expected = "ab";
  int saves = 0;
  std::string savedAs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = "Typed" + std::to_string(++saves);
    if (c.start != TStart::CtrlS) savedAs = name;
    HWND user = AllocateHWnd([&](TMessage& m) {
      if (m.Msg != WM_APP + 8) return;
      for (int i = 0; i < Screen->CustomFormCount(); ++i)
        if (auto* f = dynamic_cast<TSaveProjectForm*>(Screen->CustomForms(i)); f && f->Visible()) {
          f->edtProjName->SetText(UTF8ToString(name));
          f->bePath->SetText(folder.WSub("Saved/"));
          if (c.start == TStart::OKClicked) {
            const TPoint at = f->btnOK->ClientToScreen(TPoint(f->btnOK->Width() / 2, f->btnOK->Height() / 2));
            vcltest::Click(at.X, at.Y);
          } else {
            vcltest::Key(VK_RETURN, u"\r");
          }
          vcltest::TypeKeys(c.typed);
        }
    });
    const TNotifyEvent boxReader = Application->OnModalBegin;
    Application->OnModalBegin = [&](TObject* sender) {
      boxReader(sender);
      PostMessage(user, WM_APP + 8, 0, 0);
    };
    if (c.start == TStart::CtrlS) {
      vcltest::KeyDown(VK_CONTROL);
      vcltest::Key('S');
      vcltest::KeyUp(VK_CONTROL);
      vcltest::TypeKeys(c.typed);
      Pump();
    } else {
      form->miSaveAsClick(form);
      Pump();
    }
    Application->OnModalBegin = boxReader;
    DeallocateHWnd(user);
    expected += c.typed;
    EXPECT_EQ(N(field->Text()), expected);
    EXPECT_EQ(GetFocus(), field->Handle());
    EXPECT_EQ(N(form->ProjectDoc()->GetProjectFileName()), folder.Sub("Saved/" + savedAs + "/" + savedAs + ".kvr"));
    EXPECT_TRUE(boxes.empty());
  }
}

// The user clicks the create stage's button and at once a button of that
// stage, where it shows once entered: the page serves messages while it
// loads (a project of large photos takes seconds), and the second click
// waits for the stage to be whole, then reaches the button.
TEST_F(MainFormTest, AClickQueuedBehindAStageSwitchReachesTheStageEntered) {
  Open();
  Slideshows(1, {0});
  form->Show();
  Pump();
  TWinControl* createPage = nullptr;
  for (int i = 0; i < form->ControlCount() && !createPage; ++i)
    if (auto* panel = dynamic_cast<TPagePanel*>(form->Controls(i)); panel && !panel->Visible()) createPage = panel;
  ASSERT_NE(createPage, nullptr);
  auto* start = new TKXButton(form);
  start->SetParent(createPage);
  start->SetBounds(40, 40, 120, 30);
  std::vector<Integer> clickedOn;
  start->OnClick = [&](TObject*) { clickedOn.push_back(form->GetCurrentPage()); };
  const TPoint startAt = createPage->ClientToScreen(TPoint(100, 55));
  const TPoint createAt = form->btnCreator->ClientToScreen(TPoint(form->btnCreator->Width() / 2, 10));
  record.entering = [] { Application->ProcessMessages(); };
  vcltest::Click(createAt.X, createAt.Y);
  vcltest::Click(startAt.X, startAt.Y);
  Pump();
  record.entering = nullptr;
  EXPECT_EQ(form->GetCurrentPage(), 2);
  EXPECT_EQ(clickedOn, std::vector<Integer>{2}) << "the click reached Start once the stage was entered";
}
