// The create stage as the real main window's create page (made at
// start-up, entered and left through the stage buttons), and pixel probes
// of the stage in the default skin: the DVD panel with the designer, a
// chooser open, the video panel.
#include <filesystem>

#include "controls/KXButton.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "controls/KXCheckBox.h"
#include "controls/KXEdit.h"
#include "controls/KXPageControl.h"
#include "controls/KXPanel.h"
#include "controls/KXProgressBar.h"
#include "controls/KXRadioButton.h"
#include "controls/KXSkinButton.h"
#include "menudesign/DVDMenuDesignFrame.h"
#include "app/MainForm.h"
#include "app/OptionsForm.h"
#include "app/ProgramMain.h"
#include "app/StagePages.h"
#include "core/BrowseForFolder.h"
#include "core/MultiLang.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "model/ProjectFrontHooks.h"
#include "core/XmlConfig.h"
#include "output/CreateStageTestSupport.h"
#include "output/BuildRunHooks.h"
#include "output/Convertor.h"
#include "output/CreateVideo.h"
#include "output/ProfilePane.h"
#include "platform/display/Display.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/VclTestSupport.h"

using namespace createstagetest;
using controlstest::Near;

namespace {

class CreatePageTest : public CreateStageTest {
protected:
  void SetUp() override {
    CreateStageTest::SetUp();
    SetStartupProjectPath(u"");
    ProgramConfig = new TXmlConfig(folder.WSub("lumivo.xml"));
    RegisterCreatePage();
    // The page as the program makes it, its designer reading the test's
    // library and its engines the test's.
    TCreateCreatePageProc made = SetCreateCreatePageProc(nullptr);
    SetCreateCreatePageProc([this, made](TKVRMainForm& f, TNVProjDoc& d) {
      std::unique_ptr<ICreatePage> page = made(f, d);
      page->Control()->SetName(u"CreatePage");
      stage = dynamic_cast<TOutputManagerFrame*>(page->Control());
      stage->SetMenuLibraryPlaces(Places());
      stage->SetBurnEngines(TComPtr<IBurnEngineManager>(engines.Get()));
      return page;
    });
  }
  void TearDown() override {
    delete main;
    main = nullptr;
    stage = nullptr;
    Pump();
    SetCreateCreatePageProc(nullptr);
    delete ProgramConfig;
    ProgramConfig = nullptr;
    CreateStageTest::TearDown();
  }

  // A photo in the first slideshow of the main window's project, which is
  // saved as Projects/<name>/<name> when a save asks where; then the create
  // stage entered.
  void EnterCreateWithAPhoto(const std::string& name) {
    TComPtr<IPhoto> photo;
    ASSERT_TRUE(CreatePhotoMedia(photo, Photo("p.png")));
    main->ProjectDoc()->GetMainTrack(0, 0)->Add(photo.As<ITimelineObj>().Get());
    main->ProjectDoc()->RelayoutMainTrack(0);
    SetShowSaveProjectProc([this, name](Integer, const UnicodeString&, UnicodeString& path) {
      path = folder.WSub("Projects/" + name + "/" + name);
      return true;
    });
    main->DoNavClick(main->btnCreator);
    Pump();
  }

  // The program quit as the user quits it: the window closed (nothing left
  // unsaved), then gone.
  void Quit() {
    main->Close();
    Pump();
    delete main;
    main = nullptr;
    stage = nullptr;
    Pump();
  }

  TKVRMainForm* main = nullptr;
};

// Made and initialised with the main window; entered through the stage
// button with the designer made in its DVD panel; left for another stage
// with the record and the designer's menu stored in the project.
TEST_F(CreatePageTest, TheMainWindowEntersAndLeavesTheStage) {
  main = CreateSkinned<TKVRMainForm>(nullptr);
  Pump();
  ASSERT_NE(stage, nullptr) << "the create page is made at start-up";
  EXPECT_FALSE(stage->Visible());
  EXPECT_EQ(stage->Parent(), main);
  EXPECT_EQ(stage->Designer(), nullptr);
  TNVProjDoc* project = main->ProjectDoc();
  for (int i = 0; i < 2; ++i) {
    if (project->GetSlideshowCount() <= i) {
      TComPtr<ITimeline> s;
      ASSERT_TRUE(project->AddSlideshow(s));
    }
    TComPtr<IPhoto> photo;
    ASSERT_TRUE(CreatePhotoMedia(photo, Photo("p" + std::to_string(i) + ".png")));
    project->GetMainTrack(i, 0)->Add(photo.As<ITimelineObj>().Get());
    project->RelayoutMainTrack(i);
  }

  main->DoNavClick(main->btnCreator);
  Pump();
  EXPECT_EQ(main->GetCurrentPage(), 2);
  EXPECT_TRUE(stage->Visible());
  ASSERT_NE(stage->Designer(), nullptr);
  EXPECT_TRUE(stage->Designer()->Visible());
  EXPECT_EQ(stage->Designer()->Parent(), stage->pnlDVDSetting);
  EXPECT_TRUE(stage->btnToDVD->Visible());
  EXPECT_GE(stage->Top(), main->imgSlideMgr->Top()) << "the page sits below the stage bar";

  stage->Params().Width = 704;
  main->DoNavClick(main->btnOrgnalize);
  Pump();
  EXPECT_EQ(main->GetCurrentPage(), 0);
  EXPECT_FALSE(stage->btnToDVD->Visible());
  TOutputEncodeParams stored{};
  ASSERT_EQ(project->GetEncodeFormatSetting()->ReadParams(&stored), S_OK);
  EXPECT_EQ(stored.Width, 704);
  EXPECT_GT(project->GetDVDMenuCount(), 0) << "the designer wrote its menu on leaving";
}

// The disc choices a user made stay with the project: the typed volume
// label and the chosen TV standard (the other one than the locale's) come
// back after the project is saved, the program quit and started again with
// it, and the next Start makes the disc with them. Saved once after Start
// filled its record and once with nothing made.
TEST_F(CreatePageTest, TheVolumeLabelAndTheTVStandardComeBackWithTheProject) {
  const struct {
    const char* Lang;
    const char16_t* Label;
    bool Ntsc;  // chosen
    bool Started;
  } cases[] = {{"de_DE.UTF-8", u"SEASIDE_2026", true, true}, {"en_US.UTF-8", u"TRIP 2026", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Lang);
    testsupport::TEnvGuard all("LC_ALL", std::nullopt), messages("LC_MESSAGES", std::nullopt), lang("LANG", c.Lang);
    const UnicodeString file = folder.WSub(std::string("seaside_") + (c.Ntsc ? "ntsc" : "pal") + ".kvr");
    SetStartupProjectPath(u"");
    main = CreateSkinned<TKVRMainForm>(nullptr);
    Pump();
    TNVProjDoc* project = main->ProjectDoc();
    TComPtr<IPhoto> photo;
    ASSERT_TRUE(CreatePhotoMedia(photo, Photo("p0.png")));
    project->GetMainTrack(0, 0)->Add(photo.As<ITimelineObj>().Get());
    project->RelayoutMainTrack(0);
    main->DoNavClick(main->btnCreator);
    Pump();
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(stage->rbtnNTSC->Checked(), !c.Ntsc) << "the locale's standard first";
    EXPECT_EQ(N(stage->edtVolume->Text()), "My DVD");

    // An image is made (no burner here): its label is typed on the Options tab.
    if (!stage->cbGenIso->Checked()) stage->cbGenIso->Click();
    stage->pcDVDParameter->SetActivePage(stage->tsOptions);
    Pump();
    ASSERT_TRUE(stage->edtVolume->Enabled());
    stage->edtVolume->SetText(u"");
    main->FocusControl(stage->edtVolume);
    Pump();
    for (const WideChar k : UnicodeString(c.Label)) {
      vcltest::Key(0, UnicodeString(1, k));
      Pump();
    }
    ASSERT_EQ(stage->edtVolume->Text(), c.Label);
    (c.Ntsc ? stage->rbtnNTSC : stage->rbtnPAL)->Click();
    if (c.Started) stage->FillRecord();
    ASSERT_TRUE(project->SaveProject(file, false));
    Quit();

    SetStartupProjectPath(file);
    main = CreateSkinned<TKVRMainForm>(nullptr);
    Pump();
    project = main->ProjectDoc();
    ASSERT_EQ(N(project->GetProjectFileName()), N(file));
    main->DoNavClick(main->btnCreator);
    Pump();
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(stage->edtVolume->Text(), c.Label);
    EXPECT_EQ(stage->rbtnNTSC->Checked(), c.Ntsc);
    EXPECT_EQ(stage->rbtnPAL->Checked(), !c.Ntsc);
    // What Start makes the disc with.
    stage->FillRecord();
    WideString label;
    project->GetDVDSetting()->GetVolumeLabel(&label);
    EXPECT_EQ(label, c.Label);
    EXPECT_EQ(stage->Params().Norm, c.Ntsc ? 2 : 1);
    EXPECT_EQ(stage->Params().Height, c.Ntsc ? 480 : 576);
    ASSERT_TRUE(project->SaveProject(file, false));
    Quit();
  }
}

// The disc's TV standard and volume label outlive a movie file made from
// the same project: chosen on the DVD page (NTSC where the locale gives
// PAL) and saved, then an MP4 made (its Start saves the project again, the
// record now the movie's), the program started again on the project: the
// DVD page shows them as chosen, and the next disc is made in NTSC.
TEST_F(CreatePageTest, TheDiscsChoicesOutliveAMovieFileMadeFromTheProject) {
  testsupport::TEnvGuard all("LC_ALL", std::nullopt), messages("LC_MESSAGES", std::nullopt), lang("LANG", "de_DE.UTF-8");
  std::filesystem::create_directories(folder.Sub("work"));
  TBuildRunHooks hooks(folder.WSub(u"work"));
  const UnicodeString file = folder.WSub("Trip/Trip.kvr");
  SetShowSaveProjectProc([this](Integer, const UnicodeString&, UnicodeString& path) {
    path = folder.WSub("Trip/Trip");
    return true;
  });
  main = CreateSkinned<TKVRMainForm>(nullptr);
  Pump();
  TComPtr<IPhoto> photo;
  ASSERT_TRUE(CreatePhotoMedia(photo, Photo("p0.png")));
  main->ProjectDoc()->GetMainTrack(0, 0)->Add(photo.As<ITimelineObj>().Get());
  main->ProjectDoc()->RelayoutMainTrack(0);
  main->DoNavClick(main->btnCreator);
  Pump();
  ASSERT_NE(stage, nullptr);
  ASSERT_TRUE(stage->rbtnPAL->Checked()) << "the locale's standard first";
  stage->rbtnNTSC->Click();
  stage->edtVolume->SetText(u"SEASIDE");
  main->miSaveClick(main);
  ASSERT_TRUE(WideFileExists(file));

  const std::string out = folder.Sub("movies");
  std::filesystem::create_directories(out);
  ChooseProfile(u".mp4", UTF8ToString(out));
  stage->VideoFrame()->btnStart->Click();
  Pump();
  size_t movies = 0;
  for (const auto& entry : std::filesystem::directory_iterator(out)) movies += entry.path().extension() == ".mp4";
  ASSERT_EQ(movies, 1u) << (hooks.prompts.empty() ? "" : hooks.prompts.back());
  TOutputEncodeParams stored{};
  main->ProjectDoc()->GetEncodeFormatSetting()->ReadParams(&stored);
  EXPECT_NE(stored.Norm, 2) << "the record is the movie's";
  Quit();

  SetStartupProjectPath(file);
  main = CreateSkinned<TKVRMainForm>(nullptr);
  Pump();
  main->DoNavClick(main->btnCreator);
  Pump();
  ASSERT_NE(stage, nullptr);
  EXPECT_TRUE(stage->rbtnNTSC->Checked());
  EXPECT_FALSE(stage->rbtnPAL->Checked());
  EXPECT_EQ(N(stage->edtVolume->Text()), "SEASIDE");
  stage->FillRecord();
  EXPECT_EQ(stage->Params().Norm, 2);
  EXPECT_EQ(stage->Params().Height, 480);
  Quit();
}

// After the options dialog closes with OK, the project's stored Aspect and
// ResizeMode come into the stage's record.
TEST_F(CreatePageTest, TheOptionsDialogsChoicesReachTheStagesRecord) {
  main = CreateSkinned<TKVRMainForm>(nullptr);
  Pump();
  ASSERT_NE(stage, nullptr);
  stage->Params().Aspect = 99;
  stage->Params().ResizeMode = 99;
  constexpr UINT kAnswer = WM_USER + 91;
  HWND helper = AllocateHWnd([](TMessage& m) {
    if (m.Msg != kAnswer) return;
    for (int i = 0; i < Screen->CustomFormCount(); ++i)
      if (auto* options = dynamic_cast<TOptionsForm*>(Screen->CustomForms(i)); options && options->Visible())
        options->btnOK->Click();
  });
  const TNotifyEvent previous = Application->OnModalBegin;
  Application->OnModalBegin = [helper](TObject*) { PostMessage(helper, kAnswer, 0, 0); };
  main->btnSettingClick(nullptr);
  Application->OnModalBegin = previous;
  DeallocateHWnd(helper);
  TOutputEncodeParams stored{};
  ASSERT_EQ(main->ProjectDoc()->GetEncodeFormatSetting()->ReadParams(&stored), S_OK);
  EXPECT_EQ(stage->Params().Aspect, stored.Aspect);
  EXPECT_EQ(stage->Params().ResizeMode, stored.ResizeMode);
  EXPECT_NE(stage->Params().Aspect, 99);
}

// The user's order: advanced mode, two photos, Ctrl+S as "A", exit; the
// program started again with A.kvr and closed without a touch asks nothing.
// The file holds the project's own disc image; a file an earlier version
// wrote with the untitled image path settles to the project's name on
// opening without counting as a change.
TEST_F(CreatePageTest, ASavedProjectReopensUnchanged) {
  UserMode = 1;
  main = CreateSkinned<TKVRMainForm>(nullptr);
  Pump();
  for (int i = 0; i < 2; ++i) {
    TComPtr<IPhoto> photo;
    ASSERT_TRUE(CreatePhotoMedia(photo, Photo("p" + std::to_string(i) + ".png")));
    main->ProjectDoc()->GetMainTrack(0, 0)->Add(photo.As<ITimelineObj>().Get());
  }
  main->ProjectDoc()->RelayoutMainTrack(0);
  SetShowSaveProjectProc([this](Integer, const UnicodeString&, UnicodeString& path) {
    path = folder.WSub("Projects/A/A");
    return true;
  });
  main->miSaveClick(main);
  const UnicodeString file = folder.WSub("Projects/A/A.kvr");
  ASSERT_TRUE(WideFileExists(file));
  const std::string saved = testsupport::ReadBytes(file);
  EXPECT_NE(saved.find("/A.iso\""), std::string::npos) << "the file holds the project's own image";
  bool canClose = false;
  main->SkinFormCloseQuery(main, canClose);
  ASSERT_TRUE(canClose);
  delete main;
  main = nullptr;
  Pump();

  std::string earlier = saved;
  earlier.replace(earlier.find("/A.iso\""), 7, "/ProjectKVRAdvanced.iso\"");
  for (const std::string& bytes : {saved, earlier}) {
    SCOPED_TRACE(&bytes == &saved ? "as saved" : "as an earlier version wrote it");
    testsupport::WriteBytes(file, bytes);
    UserMode = 0;  // the start window is skipped for a project on the command line
    SetStartupProjectPath(file);
    main = CreateSkinned<TKVRMainForm>(nullptr);
    Pump();
    ASSERT_EQ(main->ProjectDoc()->GetProjectFileName(), file);
    WideString image;
    main->ProjectDoc()->GetPathSetting()->GetIsoFile(&image);
    EXPECT_EQ(WideExtractFileName(image), u"A.iso");
    boxes.clear();
    canClose = false;
    main->SkinFormCloseQuery(main, canClose);
    EXPECT_TRUE(canClose);
    EXPECT_TRUE(boxes.empty()) << "no save question";
    delete main;
    main = nullptr;
    Pump();
  }
}

// A Save To folder chosen on the video file page that went away is still
// the chosen one after the user left the stage and came back: the page says
// it is gone and Start names it, and no movie goes to another folder.
TEST_F(CreatePageTest, AGoneSaveToFolderStaysChosenAndIsToldAsGone) {
  std::filesystem::create_directories(folder.Sub("work"));
  TBuildRunHooks hooks(folder.WSub(u"work"));
  main = CreateSkinned<TKVRMainForm>(nullptr);
  Pump();
  ASSERT_NO_FATAL_FAILURE(EnterCreateWithAPhoto("Gone"));
  ASSERT_NO_FATAL_FAILURE(ChooseProfile(u".mp4", DefaultOutputFolder()));
  // The user chooses the folder with the page's own button.
  const UnicodeString chosen = folder.WSub("movies/");
  std::filesystem::create_directories(N(chosen));
  const TBrowseForFolderProc browse = SetBrowseForFolderProc([&](const UnicodeString&, const UnicodeString&, UnicodeString& answer) {
    answer = chosen;
    return true;
  });
  stage->VideoFrame()->edtOutPut->OnButtonClick(stage->VideoFrame()->edtOutPut);
  SetBrowseForFolderProc(browse);
  ASSERT_EQ(N(stage->VideoFrame()->edtOutPut->Text()), N(chosen));

  // The folder goes; the user leaves the stage, comes back, looks at the
  // DVD page and picks the video file again.
  std::filesystem::remove_all(N(chosen));
  main->DoNavClick(main->btnOrgnalize);
  Pump();
  main->DoNavClick(main->btnCreator);
  Pump();
  stage->btnToDVD->Click();
  Pump();
  TProfilePane* computer = stage->Chooser(0);
  const Integer profile = computer->SelectedProfileID();
  stage->SelectTarget(stage->btnToComputer, computer);
  computer->SetSelectedProfileID(profile);
  computer->OnSelect(computer);
  computer->CloseUp();
  Pump();
  ASSERT_NE(stage->VideoFrame(), nullptr);
  ASSERT_TRUE(stage->VideoFrame()->Visible());
  EXPECT_EQ(N(stage->VideoFrame()->edtOutPut->Text()), N(chosen));
  EXPECT_EQ(N(stage->VideoFrame()->lblDiskFree->Caption()), N(GetLangString(u"INF_SaveToMissing")));

  std::vector<UnicodeString> boxes;
  constexpr UINT kAnswerBox = WM_USER + 93;
  HWND answerer = AllocateHWnd([&](TMessage& m) {
    if (m.Msg != kAnswerBox) return;
    for (int i = 0; i < Screen->CustomFormCount(); ++i)
      if (auto* box = dynamic_cast<TGenerateMsgboxForm*>(Screen->CustomForms(i))) {
        boxes.push_back(box->edt1->Caption());
        box->btnOk2->Click();
        return;
      }
  });
  const TNotifyEvent previous = Application->OnModalBegin;
  Application->OnModalBegin = [&](TObject*) { PostMessage(answerer, kAnswerBox, 0, 0); };
  stage->VideoFrame()->btnStart->Click();
  Pump();
  Application->OnModalBegin = previous;
  DeallocateHWnd(answerer);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(N(boxes[0]), N(Format(GetLangString(u"INF_NotPath"), {chosen}) + u" " +
                             GetLangString(u"INF_ChooseAnotherFolder")));
  EXPECT_FALSE(std::filesystem::exists(N(chosen)));
  for (const auto& entry : std::filesystem::directory_iterator(N(DefaultOutputFolder())))
    EXPECT_NE(entry.path().extension(), ".mp4") << entry.path();
}

// A build runs; the user minimises its dialog (the whole program goes to
// the task bar, the dialog with it, and the main window is enabled for it)
// and brings the program back, once from the main window's task-bar button
// and once from the dialog: either way both come back, the main window
// disabled again until the build ends.
TEST_F(CreatePageTest, RestoringDuringABuildKeepsTheMainWindowDisabled) {
  std::filesystem::create_directories(folder.Sub("work"));
  TBuildRunHooks hooks(folder.WSub(u"work"));
  main = CreateSkinned<TKVRMainForm>(nullptr);
  // The program's main form, as the start-up makes it.
  Application->SetMainForm(main);
  Pump();
  ASSERT_NO_FATAL_FAILURE(EnterCreateWithAPhoto("Built"));
  ASSERT_EQ(main->GetCurrentPage(), 2);
  const UnicodeString out = folder.WSub("movies");
  std::filesystem::create_directories(N(out));
  ASSERT_NO_FATAL_FAILURE(ChooseProfile(u".mp4", out));

  struct TRound {
    bool enabledMinimised = false, bothMinimised = false;
    bool enabledRestored = true, mainShown = false, dialogShown = false;
  };
  TRound rounds[2];  // restored from the main window, then from the dialog
  int seen = 0;
  constexpr UINT kDuringBuild = WM_USER + 92;
  HWND helper = AllocateHWnd([&](TMessage& m) {
    if (m.Msg != kDuringBuild || seen) return;
    for (int i = 0; i < Screen->CustomFormCount(); ++i)
      if (TCustomForm* build = Screen->CustomForms(i); build->ClassNameIs(u"TConvertorForm") && build->Visible()) {
        ++seen;
        const HWND dialog = build->Handle(), mainWnd = main->Handle();
        for (int round = 0; round < 2; ++round) {
          TRound& r = rounds[round];
          SendMessage(dialog, WM_SYSCOMMAND, SC_MINIMIZE, 0);
          r.enabledMinimised = IsWindowEnabled(mainWnd);
          r.bothMinimised = IsIconic(mainWnd) && IsIconic(dialog);
          SendMessage(round == 0 ? mainWnd : dialog, WM_SYSCOMMAND, SC_RESTORE, 0);
          r.enabledRestored = IsWindowEnabled(mainWnd);
          r.mainShown = IsWindowVisible(mainWnd) && !IsIconic(mainWnd);
          r.dialogShown = IsWindowVisible(dialog) && !IsIconic(dialog);
        }
      }
  });
  const TNotifyEvent previous = Application->OnModalBegin;
  Application->OnModalBegin = [&](TObject* sender) {
    PostMessage(helper, kDuringBuild, 0, 0);
    if (previous) previous(sender);
  };
  stage->VideoFrame()->btnStart->Click();
  Pump();
  Application->OnModalBegin = previous;
  DeallocateHWnd(helper);
  ASSERT_EQ(seen, 1) << "the build dialog ran";
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "restored from the main window" : "restored from the dialog");
    const TRound& r = rounds[round];
    EXPECT_TRUE(r.enabledMinimised) << "the build took the program to the task bar";
    EXPECT_TRUE(r.bothMinimised);
    EXPECT_FALSE(r.enabledRestored) << "the project being built stays out of reach";
    EXPECT_TRUE(r.mainShown);
    EXPECT_TRUE(r.dialogShown);
  }
  EXPECT_TRUE(IsWindowEnabled(main->Handle())) << "enabled again when the build ended";
  Application->SetMainForm(nullptr);
}

// The user chooses the MP4 profile and clicks Start at once while the
// program is still busy (a project of large photos loading): the click is
// queued before the program reads the choice, where Start shows once the
// choice is made. The program handles the choice whole first (the frame
// that holds Start is made and filled meanwhile), then the click: Start
// builds the movie. Where Start shows is taken from a first visit.
TEST_F(CreatePageTest, StartClickedAtOnceAfterTheProfileIsChosenBuilds) {
  std::filesystem::create_directories(folder.Sub("work"));
  TBuildRunHooks hooks(folder.WSub(u"work"));
  const std::string out = folder.Sub("movies");
  std::filesystem::create_directories(out);
  main = CreateSkinned<TKVRMainForm>(nullptr);
  Application->SetMainForm(main);
  Pump();
  ASSERT_NO_FATAL_FAILURE(EnterCreateWithAPhoto("First"));
  ASSERT_NO_FATAL_FAILURE(ChooseProfile(u".mp4", UTF8ToString(out)));
  TKXButton* start = stage->VideoFrame()->btnStart;
  const TPoint startAt = start->ClientToScreen(TPoint(start->Width() / 2, start->Height() / 2));
  Application->SetMainForm(nullptr);
  Quit();

  main = CreateSkinned<TKVRMainForm>(nullptr);
  Application->SetMainForm(main);
  Pump();
  ASSERT_NO_FATAL_FAILURE(EnterCreateWithAPhoto("Second"));
  UserConfig->SetString(u"ProjectPathSetting", u"OutputPath", UTF8ToString(out));
  TProfilePane* computer = stage->Chooser(0);
  TProfileItem* mp4 = nullptr;
  for (int i = 0; i < computer->Profiles()->Count() && !mp4; ++i)
    if (computer->Profiles()->Items(i)->Format == u".mp4" && computer->Profiles()->Items(i)->Enabled)
      mp4 = computer->Profiles()->Items(i);
  ASSERT_NE(mp4, nullptr);
  SetAppActive(true);
  stage->SelectTarget(stage->btnToComputer, computer);
  computer->SetSelectedProfileID(mp4->ProfileID());
  vcltest::Click(startAt.X, startAt.Y);
  computer->OnSelect(computer);
  computer->CloseUp();
  Pump();
  size_t movies = 0;
  for (const auto& entry : std::filesystem::directory_iterator(out)) movies += entry.path().extension() == ".mp4";
  EXPECT_EQ(movies, 1u) << (hooks.prompts.empty() ? "" : hooks.prompts.back());
  Application->SetMainForm(nullptr);
}

// The stage in the default skin: the DVD target's down face, the file
// targets' faces, the green Start and the disc bar, the YouTube target's face; a
// chooser open beside its target; the video frame with its own Start.
TEST_F(CreateStageTest, PixelsOfTheStageInTheDefaultSkin) {
  EnteredStage();
  SetAppActive(true);
  SettleFades();
  HWND top = form->Handle();
  auto at = [&](TControl* c, int dx, int dy) {
    const TPoint p = form->ScreenToClient(c->Parent()->ClientToScreen(TPoint{c->Left() + dx, c->Top() + dy}));
    return vcltest::Pixel(top, p.X, p.Y);
  };
  EXPECT_TRUE(Near(at(stage->btnToDVD, 30, 34), 0x3D7BD0, 24)) << std::hex << at(stage->btnToDVD, 30, 34);
  EXPECT_TRUE(Near(at(stage->btnToComputer, 30, 34), 0xF2F0EC, 24)) << std::hex << at(stage->btnToComputer, 30, 34);
  EXPECT_TRUE(Near(at(stage->btnStart, 6, 28), 0x3E9A5A, 30)) << std::hex << at(stage->btnStart, 6, 28);
  EXPECT_TRUE(Near(at(stage->btnYoutube, 30, 34), 0xEAF1FB, 24)) << std::hex << at(stage->btnYoutube, 30, 34);
  const int trackEnd = stage->pbDiscSpace->Width() - 3;
  EXPECT_TRUE(Near(at(stage->pbDiscSpace, trackEnd, 8), 0xEEF0F3, 24)) << std::hex << at(stage->pbDiscSpace, trackEnd, 8);
  EXPECT_TRUE(Near(at(stage->pbDiscSpace, 3, 8), 0x4FA866, 24)) << "the used part in the fill below 90 %";

  // The designer shows the menu page on the library's 16:9 background.
  TDVDMenuDesignFrame* designer = stage->Designer();
  const TPoint designerAt = form->ScreenToClient(designer->ClientToScreen(TPoint{0, 0}));
  const TRect designerArea(designerAt.X, designerAt.Y, designerAt.X + designer->Width(),
                           designerAt.Y + designer->Height());
  EXPECT_FALSE(vcltest::PixelBox(top, designerArea, [](DWORD rgb) {
                 return Near(rgb, menupagestest::kBack169, 12);
               }).IsEmpty());
  const TPoint hd = stage->btnHD->Parent()->ClientToScreen(TPoint{stage->btnHD->Left() + 100, stage->btnHD->Top() + 20});
  vcltest::MouseMove(hd.X, hd.Y);
  Pump();
  TProfilePane* chooser = stage->Chooser(1);
  ASSERT_TRUE(chooser->IsPoppedUp());
  RECT r{};
  GetWindowRect(chooser->Handle(), &r);
  EXPECT_GT(r.right - r.left, 100);
  EXPECT_GT(r.bottom - r.top, 100);
  // It shows its profiles: texts and icons drawn on its own surface.
  EXPECT_FALSE(controlstest::InkBox(chooser->Handle(), TRect(0, 0, r.right - r.left, r.bottom - r.top)).IsEmpty());
  TKXSkinButton* computer = stage->btnToComputer;
  SaveWindowToPng(chooser->Handle(), UTF8ToString(folder.Sub("chooser.png")));
  chooser->CloseUp();

  TProfilePane* pane = stage->Chooser(0);
  stage->SelectTarget(computer, pane);
  pane->SetSelectedProfileID(pane->Profiles()->Items(0)->ProfileID());
  pane->OnSelect(pane);
  pane->CloseUp();
  Pump();
  SettleFades();
  ASSERT_NE(stage->VideoFrame(), nullptr);
  TKXButton* videoStart = stage->VideoFrame()->btnStart;
  EXPECT_TRUE(Near(at(videoStart, 6, 22), 0x3D7BD0, 30)) << std::hex << at(videoStart, 6, 22);
  EXPECT_TRUE(Near(at(computer, 30, 34), 0x6E7F94, 24)) << "the chosen file target is down";
  SaveWindowToPng(top, UTF8ToString(folder.Sub("video.png")));
}

}  // namespace
