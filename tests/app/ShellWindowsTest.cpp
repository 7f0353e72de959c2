// The shell's windows in the default skin with the English texts, headless:
// pixel probes of the splash, the start window, the main window, the about
// box and the missing-files window, and their behaviour (the start window's
// mode choice, the splash closed by a click, the missing-files layout).
// LUMIVO_SHELL_SHOTS=<folder> also writes each window's picture there.
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "controls/KXRadioButton.h"
#include "skin/KXSkinEngine.h"
#include "app/BaseDialog.h"
#include "app/MainForm.h"
#include "controls/WebPages.h"
#include "core/ComMgr.h"
#include "controls/GlobalHelpers.h"
#include "app/ProgramMain.h"
#include "app/SaveProjectForm.h"
#include "app/SmallDialogs.h"
#include "app/SplashForm.h"
#include "app/StartWindow.h"
#include "core/MultiLang.h"
#include "core/ShellOpen.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "core/XmlConfig.h"
#include "platform/display/Display.h"
#include "platform/vcl/Menus.h"
#include "model/ProjectFrontHooks.h"
#include "model/ProjectFrontTestSupport.h"
#include "controls/MsgBoxAnswerer.h"

namespace {

using projecttest::N;

class ShellWindowsTest : public projecttest::ProjectFrontTest {
protected:
  void SetUp() override {
    ProjectFrontTest::SetUp();
    LoadSkinFilesAtStart(SkinEngine, controlstest::DefaultSkinFolder(), SkinFilesAtStart, SkinFilesAtStartCount);
    SetStartupProjectPath(u"");
    ProgramConfig = new TXmlConfig(folder.WSub("lumivo.xml"));
    SetReportUsageProc([this](const UnicodeString& event, const UnicodeString&) { usage.push_back(N(event)); });
  }
  void TearDown() override {
    SetReportUsageProc(nullptr);
    delete ProgramConfig;
    ProgramConfig = nullptr;
    ProjectFrontTest::TearDown();
  }
  void Shot(TWinControl* window, const char* name) {
    if (const char* dir = std::getenv("LUMIVO_SHELL_SHOTS"))
      SaveWindowToPng(window->Handle(), UTF8ToString(std::string(dir) + "/" + name + ".png"));
  }
  // 0x00RRGGBB.
  static DWORD At(TWinControl* window, int x, int y) { return vcltest::Pixel(window->Handle(), x, y); }
  std::vector<std::string> usage;
};

bool Bluish(DWORD rgb) {
  const int r = (rgb >> 16) & 255, b = rgb & 255;
  return b > r + 20 && b > 40;
}

}  // namespace

// The main window: the navy caption bar with the logo and white stage
// captions, the light body below, the stage button of the current stage lit.
TEST_F(ShellWindowsTest, MainWindowInTheDefaultSkin) {
  auto* form = CreateSkinned<TKVRMainForm>(nullptr);
  made.push_back(form);
  form->SetWindowState(wsNormal);
  form->SetBounds(0, 0, 1024, 720);
  form->Show();
  Pump();
  form->Repaint();
  Shot(form, "MainForm");
  EXPECT_TRUE(Bluish(At(form, 700, 10))) << std::hex << At(form, 700, 10);
  EXPECT_TRUE(controlstest::Near(At(form, 500, 400), 0xEEF1F5, 12)) << std::hex << At(form, 500, 400);
  // The logo's gold mark (the client area lies inside the sizing border).
  RECT window{};
  GetWindowRect(form->Handle(), &window);
  const TPoint client = form->ClientToScreen(TPoint(0, 0));
  const DWORD mark = At(form, client.X - window.left + 24, client.Y - window.top + 24);
  EXPECT_GT((mark >> 16) & 255, 0xC0u) << std::hex << mark;
  // White ink of the stage captions inside the buttons.
  const TRect organize(form->btnOrgnalize->Left(), form->btnOrgnalize->Top(),
                       form->btnOrgnalize->Left() + form->btnOrgnalize->Width(),
                       form->btnOrgnalize->Top() + form->btnOrgnalize->Height());
  EXPECT_FALSE(vcltest::PixelBox(form->Handle(), organize, [](DWORD c) { return (c & 255) > 0xE0 && ((c >> 8) & 255) > 0xE0 && ((c >> 16) & 255) > 0xE0; }).IsEmpty());
  EXPECT_EQ(N(form->btnOrgnalize->Caption()), "Organize");
  EXPECT_TRUE(form->btnSetting->Enabled());
  EXPECT_TRUE(form->miImport->Enabled());
  EXPECT_EQ(N(form->Caption()), "Lumivo [Standard Mode] - Untitled");
}

// The main window restored is sized by its borders: each band answers its
// sizing code; its caption bar is the client's, with no button of the frame
// hidden anywhere (a press there would minimise or close the window).
// Maximised, it has no sizing borders.
TEST_F(ShellWindowsTest, MainWindowIsSizedByItsBordersWhenRestored) {
  auto* form = CreateSkinned<TKVRMainForm>(nullptr);
  made.push_back(form);
  form->SetWindowState(wsNormal);
  form->SetBounds(100, 50, 1024, 720);
  form->Show();
  Pump();
  auto hit = [&](int x, int y) {
    RECT r{};
    GetWindowRect(form->Handle(), &r);
    return SendMessage(form->Handle(), WM_NCHITTEST, 0, PointToLParam(POINT{r.left + x, r.top + y}));
  };
  struct Spot {
    int x, y;
    LRESULT code;
  };
  const Spot spots[] = {{1, 1, HTTOPLEFT},      {500, 1, HTTOP},    {1022, 1, HTTOPRIGHT}, {1022, 300, HTRIGHT},
                        {1022, 718, HTBOTTOMRIGHT}, {500, 718, HTBOTTOM}, {1, 718, HTBOTTOMLEFT}, {1, 300, HTLEFT},
                        {10, 10, HTCLIENT},      {500, 10, HTCLIENT}, {1012, 10, HTCLIENT}};
  for (const Spot& s : spots) EXPECT_EQ(hit(s.x, s.y), s.code) << s.x << ", " << s.y;
  form->SetWindowState(wsMaximized);
  Pump();
  for (const Spot& s : spots) {
    const LRESULT code = hit(s.x, s.y);
    EXPECT_FALSE(code >= HTLEFT && code <= HTBOTTOMRIGHT) << s.x << ", " << s.y;
    EXPECT_FALSE(code == HTMINBUTTON || code == HTMAXBUTTON || code == HTCLOSE) << s.x << ", " << s.y;
  }
}

// The splash: the picture with the version; a click closes it.
TEST_F(ShellWindowsTest, SplashShowsTheVersionAndClosesOnAClick) {
  ShowSplash();
  ASSERT_TRUE(SplashShown());
  TSplashForm* splash = nullptr;
  for (int i = 0; i < Screen->CustomFormCount(); ++i)
    if (auto* f = dynamic_cast<TSplashForm*>(Screen->CustomForms(i))) splash = f;
  ASSERT_TRUE(splash);
  Pump();
  splash->Repaint();
  Shot(splash, "Splash");
  EXPECT_EQ(splash->ClientWidth(), 522);
  EXPECT_FALSE(splash->lblWeb->Visible());
  EXPECT_EQ(N(splash->lblVersion->Caption()).rfind("Version: ", 0), 0u);
  EXPECT_TRUE(Bluish(At(splash, 400, 280))) << std::hex << At(splash, 400, 280);
  splash->SkinFormClick(splash);
  EXPECT_FALSE(SplashShown());
  Pump();
  for (int i = 0; i < Screen->CustomFormCount(); ++i)
    EXPECT_EQ(dynamic_cast<TSplashForm*>(Screen->CustomForms(i)), nullptr) << "freed once its messages are handled";
}

// The start window: two mode cards; choosing one keeps the mode, counts it
// and closes with OK; the body drags the window, the cards do not.
TEST_F(ShellWindowsTest, StartWindowChoosesTheMode) {
  for (int mode : {1, 0}) {
    auto* form = CreateSkinned<TfrmKVRSuiteMain>(nullptr);
    made.push_back(form);
    form->Show();
    Pump();
    form->Repaint();
    if (mode == 1) Shot(form, "StartWindow");
    EXPECT_TRUE(form->sbtnUpd->Visible()) << "the shipped agent has automatic updates on";
    EXPECT_FALSE(form->lblAboutAdvanced->Visible());
    const TPoint card = form->ClientToScreen(TPoint(form->sbtnStandard->Left() + 5, form->sbtnStandard->Top() + 5));
    const TPoint body = form->ClientToScreen(TPoint(10, 320));
    EXPECT_EQ(SendMessage(form->Handle(), WM_NCHITTEST, 0, MAKELPARAM(card.X, card.Y)), HTCLIENT);
    EXPECT_EQ(SendMessage(form->Handle(), WM_NCHITTEST, 0, MAKELPARAM(body.X, body.Y)), HTCAPTION);
    usage.clear();
    UserMode = 1 - mode;
    form->ChooseMode(mode);
    EXPECT_EQ(UserMode, mode);
    EXPECT_EQ(form->ModalResult(), mrOk);
    ASSERT_EQ(usage.size(), 1u);
    EXPECT_EQ(usage[0], mode == 0 ? "mode_standard" : "mode_advanced");
  }
}

// The start window's close control at the top right, clear of Help: no
// drag area, its hint from the language file, drawn on the window; a click
// closes the window without a mode (the program then ends).
TEST_F(ShellWindowsTest, StartWindowClosesFromItsCloseControl) {
  auto* form = CreateSkinned<TfrmKVRSuiteMain>(nullptr);
  made.push_back(form);
  form->Show();
  Pump();
  form->Repaint();
  const TKXSkinButton* close = form->sbtnClose;
  ASSERT_TRUE(close->Visible());
  EXPECT_LE(close->Left() + close->Width(), form->ClientWidth());
  EXPECT_LT(close->Top() + close->Height(), form->sbtnStandard->Top());
  EXPECT_GE(close->Left(), form->sbtnHelp->Left() + form->sbtnHelp->Width());
  EXPECT_GE(form->sbtnHelp->Left(), form->sbtnUpd->Left() + form->sbtnUpd->Width());
  EXPECT_EQ(N(close->Hint()), "Close");
  const TRect box(close->Left(), close->Top(), close->Left() + close->Width(), close->Top() + close->Height());
  const DWORD body = At(form, 10, 320);
  EXPECT_FALSE(vcltest::PixelBox(form->Handle(), box, [&](DWORD c) { return !controlstest::Near(c, body, 40); })
                   .IsEmpty())
      << "the control is drawn";
  const TPoint centre = form->ClientToScreen(TPoint(box.Left + box.Width() / 2, box.Top + box.Height() / 2));
  EXPECT_EQ(SendMessage(form->Handle(), WM_NCHITTEST, 0, MAKELPARAM(centre.X, centre.Y)), HTCLIENT);
  usage.clear();
  const Integer mode = UserMode;
  vcltest::MouseMove(centre.X, centre.Y);
  vcltest::LeftDown();
  Pump();
  vcltest::LeftUp();
  Pump();
  EXPECT_FALSE(form->Visible());
  EXPECT_EQ(UserMode, mode);
  EXPECT_TRUE(usage.empty()) << "no mode was chosen";
}

// The missing-files window: a long description wraps to the list's width and
// pushes the list down while its bottom stays.
TEST_F(ShellWindowsTest, MissingFilesDescriptionWrapsAboveTheList) {
  auto* form = CreateSkinned<TLoseDlgForm>(nullptr);
  made.push_back(form);
  const int bottom = form->meoLoseList->Top() + form->meoLoseList->Height();
  const int top = form->meoLoseList->Top();
  form->SetDescription(GetLangString(u"INF_LoseFile") + u" " + GetLangString(u"INF_LoseFile"));
  form->SetList({u"/photos/a.jpg", u"/photos/b.jpg"});
  // Wrapped to the list's width: several lines, none wider than the list.
  EXPECT_LE(form->lblDescription->Width(), form->meoLoseList->Width());
  EXPECT_GT(form->lblDescription->Width(), form->meoLoseList->Width() * 3 / 4);
  EXPECT_GT(form->lblDescription->Height(), 30);
  EXPECT_GT(form->meoLoseList->Top(), top);
  EXPECT_EQ(form->meoLoseList->Top(), form->lblDescription->Top() + form->lblDescription->Height() + 5);
  EXPECT_EQ(form->meoLoseList->Top() + form->meoLoseList->Height(), bottom);
  EXPECT_EQ(form->meoLoseList->Lines()->Count(), 2);
  form->Show();
  Pump();
  Shot(form, "MissingFiles");
}

// The about box: the version, and a click or Enter closes it with OK.
TEST_F(ShellWindowsTest, AboutBoxClosesWithOk) {
  auto* form = CreateSkinned<TAboutForm>(nullptr);
  made.push_back(form);
  form->Prepare();
  form->Show();
  Pump();
  form->Repaint();
  Shot(form, "About");
  EXPECT_EQ(N(form->lblVersion->Caption()).rfind("Version: ", 0), 0u);
  EXPECT_TRUE(Bluish(At(form, 300, 300))) << std::hex << At(form, 300, 300);
  // The picture carries the name and its tagline down to y 138; the labels
  // stand below it, one under another, and the links read on the navy.
  const TKXLabel* const column[] = {form->lblVersion, form->lblDescription, form->lblCopyright,
                                    form->lblMore,    form->lblHomePage,    form->lblProduct};
  EXPECT_GE(form->lblVersion->Top(), 140) << "below the tagline";
  for (size_t i = 1; i < std::size(column); ++i)
    EXPECT_GE(column[i]->Top(), column[i - 1]->Top() + column[i - 1]->Height()) << N(column[i]->Name());
  EXPECT_LE(form->lblProduct->Top() + form->lblProduct->Height(), form->ClientHeight());
  for (const TKXLabel* link : {form->lblHomePage, form->lblProduct}) {
    const TColor c = link->InactiveFontColor();
    const int light = (c & 0xFF) * 3 + ((c >> 8) & 0xFF) * 6 + ((c >> 16) & 0xFF);
    EXPECT_GT(light, 1600) << N(link->Name()) << " is light: " << std::hex << c;
  }
  Word key = VK_RETURN;
  form->SkinFormKeyDown(form, key, {});
  EXPECT_EQ(form->ModalResult(), mrOk);
}

// ---- The save-project dialog ------------------------------------------------------------------------
// Names that are no plain folder name are refused before a blank name is
// noticed; dot-only names and "\" would leave the chosen folder.
TEST_F(ShellWindowsTest, SaveDialogRefusesNamesThatLeaveTheFolder) {
  auto* form = CreateSkinned<TSaveProjectForm>(nullptr);
  made.push_back(form);
  form->Show();
  Pump();
  Shot(form, "SaveProject");
  const UnicodeString parent = folder.WSub("Projects") + u"/";
  struct Case {
    const char16_t* name;
    bool closes;
    const char16_t* message;
  };
  for (const Case& c : {Case{u"..", false, u"INF_ErrorProjectName"}, Case{u"a\\b", false, u"INF_ErrorProjectName"},
                        Case{u".", false, u"INF_ErrorProjectName"}, Case{u" # ", false, u"INF_ErrorProjectName"},
                        Case{u"   ", false, u"INF_AddProjectName"}, Case{u"..a", true, nullptr},
                        Case{u"Holiday 2026", true, nullptr}}) {
    SCOPED_TRACE(N(c.name));
    boxes.clear();
    form->edtProjName->SetText(c.name);
    form->bePath->SetText(parent);
    form->SetModalResult(mrOk);
    bool canClose = false;
    form->SkinFormCloseQuery(form, canClose);
    EXPECT_EQ(canClose, c.closes);
    if (c.message) EXPECT_TRUE(Showed(c.message));
    else EXPECT_TRUE(boxes.empty());
  }
  EXPECT_TRUE(IsValidProjectName(u"Été à Kyōto"));
  // The folder was made with its parents, and a project of that name asks first.
  EXPECT_TRUE(WideDirectoryExists(parent));
  WideForceDirectories(parent + u"holiday 2026");
  form->edtProjName->SetText(u"Holiday 2026");
  form->SetModalResult(mrOk);
  bool canClose = true;
  form->SkinFormCloseQuery(form, canClose);
  EXPECT_FALSE(canClose) << "No keeps the dialog";
  EXPECT_TRUE(Showed(u"INF_ExistProjectName"));
}

// The proposed name is the first free one, case ignored.
TEST_F(ShellWindowsTest, SaveDialogProposesAFreeName) {
  const UnicodeString parent = folder.WSub("Proposals");
  WideForceDirectories(parent + u"/KVRStandard1");
  WideForceDirectories(parent + u"/kvrstandard2");
  testsupport::WriteBytes(UTF8Encode(parent + u"/KVRStandard3"), "a file, not a folder");
  EXPECT_EQ(N(TSaveProjectForm::ProposeName(parent, 0)), "KVRStandard3");
  EXPECT_EQ(N(TSaveProjectForm::ProposeName(parent, 1)), "KVRAdvanced1");
}

// OK gives folder + name + "/" + name and keeps the folder for next time;
// Cancel gives nothing and writes nothing.
TEST_F(ShellWindowsTest, SaveDialogAnswersThePathAndRemembersTheFolder) {
  const UnicodeString parent = folder.WSub("Answer/Deep") + u"/";
  bool ok = false;
  // The user types once the dialog runs: a message handled inside its loop.
  HWND user = AllocateHWnd([&](TMessage& m) {
    if (m.Msg != WM_APP + 7) return;
    for (int i = 0; i < Screen->CustomFormCount(); ++i)
      if (auto* f = dynamic_cast<TSaveProjectForm*>(Screen->CustomForms(i))) {
        f->edtProjName->SetText(u"Trip");
        f->bePath->SetText(parent);
        f->SetModalResult(ok ? mrOk : mrCancel);
      }
  });
  Application->OnModalBegin = [&](TObject*) { PostMessage(user, WM_APP + 7, 0, 0); };
  for (bool answer : {false, true}) {
    ok = answer;
    UnicodeString path = u"unchanged";
    EXPECT_EQ(ShowSaveProjectDialog(1, u"", path), ok);
    if (ok) {
      EXPECT_EQ(path, parent + u"Trip/Trip");
      EXPECT_EQ(GetDefaultProjectSavePath(), parent);
    } else {
      EXPECT_TRUE(path.empty());
      EXPECT_FALSE(WideDirectoryExists(parent));
    }
  }
  DeallocateHWnd(user);
}

// The folder chosen in the dialog is the default one at the next start, and
// the scratch folder is then its "Project": a project of that name, or one
// that is the scratch folder under another name, is refused with the
// reason, and the dialog stays; another name closes it.
TEST_F(ShellWindowsTest, SaveDialogKeepsProjectsOffTheScratchFolder) {
  const UnicodeString other = folder.WSub("Elsewhere") + u"/";
  ASSERT_TRUE(WideForceDirectories(other + u"Sub"));
  std::filesystem::create_directory_symlink(UTF8Encode(ProjectWorkFolder), UTF8Encode(other + u"Work"));
  auto* form = CreateSkinned<TSaveProjectForm>(nullptr);
  made.push_back(form);
  form->Show();
  Pump();
  struct Case {
    UnicodeString folder;
    const char16_t* name;
    bool refused;
  };
  const Case cases[] = {{ProjectSaveFolder, u"Project", true},   {other, u"Project", true},
                        {other, u" Project ", true},             {other, u"Work", true},
                        {ProjectSaveFolder, u"Project 2", false}, {other + u"Sub/", u"Trip", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(N(c.folder + c.name));
    boxes.clear();
    form->bePath->SetText(c.folder);
    form->edtProjName->SetText(c.name);
    form->SetModalResult(mrOk);
    bool canClose = c.refused;
    form->SkinFormCloseQuery(form, canClose);
    EXPECT_EQ(canClose, !c.refused);
    ASSERT_EQ(boxes.size(), c.refused ? 1u : 0u);
    if (c.refused) {
      EXPECT_EQ(boxes[0].Text, Format(GetLangString(u"INF_ScratchProjectName"), {Trim(c.name)}));
    }
  }
}

// ---- The small windows ----------------------------------------------------------------------------
// The country decides the television standard; the choice is kept and
// selected again next time; closing without OK answers -1 and keeps nothing.
TEST_F(ShellWindowsTest, CountryListDecidesTheStandard) {
  auto find = [](const char16_t* name) {
    for (int i = 0; i < 84; ++i)
      if (Trim(CountryNames[i]) == name) return i;
    return -1;
  };
  EXPECT_EQ(TFrmStandardCt::IsNtscCountry(find(u"USA")), 1);
  EXPECT_EQ(TFrmStandardCt::IsNtscCountry(find(u"Germany")), 0);
  EXPECT_EQ(TFrmStandardCt::IsNtscCountry(find(u"Chile")), 1);
  EXPECT_EQ(TFrmStandardCt::IsNtscCountry(90), 0);
  EXPECT_EQ(N(CountryNames[10]), "Chile  ") << "the names keep their blanks";

  struct Run {
    const char16_t* country;  // nil: closed with the caption button
    Integer answer;
  };
  for (const Run& run : {Run{u"USA", 1}, Run{nullptr, -1}, Run{u"Germany", 0}}) {
    SCOPED_TRACE(run.country ? N(run.country) : "closed");
    const Integer before = UserConfig->GetInt(u"DVDAdvanceSetting", u"SelectCountryId", 0);
    HWND user = AllocateHWnd([&](TMessage& m) {
      if (m.Msg != WM_APP + 8) return;
      for (int i = 0; i < Screen->CustomFormCount(); ++i)
        if (auto* f = dynamic_cast<TFrmStandardCt*>(Screen->CustomForms(i))) {
          EXPECT_EQ(f->LbCounty->ItemIndex(), before) << "the kept country is selected";
          if (!run.country) {
            f->Close();
            continue;
          }
          f->LbCounty->SetItemIndex(find(run.country));
          f->btnOKClick(f);
        }
    });
    Application->OnModalBegin = [&](TObject*) { PostMessage(user, WM_APP + 8, 0, 0); };
    EXPECT_EQ(ShowCountryList(), run.answer);
    DeallocateHWnd(user);
    EXPECT_EQ(UserConfig->GetInt(u"DVDAdvanceSetting", u"SelectCountryId", 0),
              run.country ? find(run.country) : before);
  }
}

// Replace deletes the file; one that cannot be deleted (here a folder of
// that name) keeps the question open.
TEST_F(ShellWindowsTest, ReplaceQuestionDeletesOrStays) {
  auto* form = CreateSkinned<TFileExistsForm>(nullptr);
  made.push_back(form);
  const std::string blocked = folder.Sub("out/blocked.iso");
  std::filesystem::create_directories(blocked + "/inside");
  form->SetFileName(UTF8ToString(blocked));
  EXPECT_NE(form->lbInfo->Caption().find(UTF8ToString(blocked)), UnicodeString::npos);
  form->SetModalResult(mrOk);
  form->btnReplaceClick(form);
  EXPECT_EQ(form->ModalResult(), mrNone);
  EXPECT_TRUE(Showed(u"INF_DELETE_FILE_ERROR"));

  const std::string file = folder.Sub("out/disc.iso");
  testsupport::WriteBytes(file, "iso");
  form->SetFileName(UTF8ToString(file));
  form->SetModalResult(mrOk);
  form->btnReplaceClick(form);
  EXPECT_EQ(form->ModalResult(), mrOk);
  EXPECT_FALSE(std::filesystem::exists(file));
}

// The keys a user presses at the replace question and the missing-files
// window, as the program asks them: a key never deletes the file unless
// Replace was chosen first; the missing files close with OK on Enter.
TEST_F(ShellWindowsTest, KeysAtTheReplaceQuestionAndTheMissingFiles) {
  struct Case {
    const char* what;
    std::vector<UINT> keys;
    bool replaced;
  };
  const Case cases[] = {
      {"Enter", {VK_RETURN}, false},
      {"Esc", {VK_ESCAPE}, false},
      {"Tab to Replace, Enter", {VK_TAB, VK_RETURN}, true},
  };
  const std::string file = folder.Sub("out/movie.mp4");
  std::vector<UINT> keys;
  HWND user = AllocateHWnd([&](TMessage& m) {
    if (m.Msg != WM_APP + 8) return;
    for (UINT key : keys) vcltest::Key(key);
    Application->ProcessMessages();
    // Keys that did nothing leave the window open: it is closed as its caption button would.
    for (int i = 0; i < Screen->CustomFormCount(); ++i)
      if (TCustomForm* f = Screen->CustomForms(i); f->FormState().Contains(fsModal) && f->ModalResult() == mrNone)
        f->Close();
  });
  Application->OnModalBegin = [&](TObject*) { PostMessage(user, WM_APP + 8, 0, 0); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::WriteBytes(file, "movie");
    keys = c.keys;
    EXPECT_EQ(ShowFileExists(nullptr, UTF8ToString(file)), c.replaced);
    EXPECT_EQ(std::filesystem::exists(file), !c.replaced);
  }
  for (UINT key : {VK_RETURN, VK_ESCAPE}) {
    keys = {key};
    EXPECT_TRUE(ShowMissingFiles(nullptr, {u"/photos/a.jpg"}, GetLangString(u"INF_LoseFile"))) << key;
  }
  Application->OnModalBegin = nullptr;
  DeallocateHWnd(user);
}

// One waiting window for the process; hiding twice does nothing more.
TEST_F(ShellWindowsTest, WaitingWindowComesAndGoes) {
  const UnicodeString text = u"Loading the menu templates...";
  ShowWaiting(&text);
  ASSERT_NE(WaitingForm(), nullptr);
  EXPECT_EQ(WaitingForm()->lblWaiting->Caption(), text);
  EXPECT_EQ(N(WaitingForm()->Caption()), "Corvane Lumivo");
  EXPECT_FALSE(WaitingForm()->CloseButton()->Visible());
  Pump();
  Shot(WaitingForm(), "Waiting");
  HideWaiting();
  EXPECT_EQ(WaitingForm(), nullptr);
  HideWaiting();
  EXPECT_EQ(WaitingForm(), nullptr);
}

// ---- The base dialog --------------------------------------------------------------------------------
namespace {
// A descendant with a memo and two radio buttons, made in InitControls.
class TTestDialog : public TfrmBase {
public:
  using TfrmBase::TfrmBase;
  TKXMemo* memo = nullptr;
  TKXRadioButton* first = nullptr;
  TKXRadioButton* second = nullptr;
  int oks = 0;

protected:
  void InitControls() override {
    memo = new TKXMemo(this);
    memo->SetParent(this);
    memo->SetBounds(10, 10, 200, 80);
    first = new TKXRadioButton(this);
    first->SetParent(this);
    first->SetBounds(10, 100, 100, 20);
    first->SetChecked(true);
    second = new TKXRadioButton(this);
    second->SetParent(this);
    second->SetBounds(10, 124, 100, 20);
  }
  void DoOk() override {
    ++oks;
    TfrmBase::DoOk();
  }
};
}  // namespace

// Enter presses OK, but an editable memo keeps it; a read-only memo presses
// OK only while OK can be pressed; the focus on a radio button selects it.
TEST_F(ShellWindowsTest, BaseDialogKeys) {
  auto* form = new TTestDialog(nullptr);
  made.push_back(form);
  form->AfterConstruction();
  form->Show();
  Pump();
  Shot(form, "BaseDialog");
  EXPECT_EQ(form->ClientWidth(), 450);
  EXPECT_TRUE(controlstest::Near(At(form, form->Width() / 2, form->Height() - 60), 0xEEE8E4, 16) ||
              controlstest::Near(At(form, form->Width() / 2, form->Height() - 60), 0xE4E8EE, 16))
      << std::hex << At(form, form->Width() / 2, form->Height() - 60);

  auto enter = [&] {
    TMessage m{WM_KEYDOWN, VK_RETURN, 0, 0};
    bool handled = false;
    form->SkinFormShortCut(m, handled);
    return handled;
  };
  form->memo->SetFocus();
  EXPECT_FALSE(enter()) << "an editable memo takes the line break";
  EXPECT_EQ(form->oks, 0);
  form->memo->SetReadOnly(true);
  form->btnOk->SetEnabled(false);
  EXPECT_TRUE(enter());
  EXPECT_EQ(form->oks, 0) << "OK cannot be pressed";
  form->btnOk->SetEnabled(true);
  EXPECT_TRUE(enter());
  EXPECT_EQ(form->oks, 1);
  EXPECT_EQ(form->ModalResult(), mrOk);

  form->second->SetFocus();
  Pump();
  EXPECT_TRUE(form->second->Checked());
  EXPECT_FALSE(form->first->Checked());
}

// ---- Page links -------------------------------------------------------------------------------------
// "open:help" in any case opens the English help page we ship; a page key
// opens its configured web address with the product id; an empty address
// opens the help page instead; one that is no web address opens nothing.
TEST_F(ShellWindowsTest, PageLinksOpenWebPagesAndTheHelpPage) {
  std::vector<std::string> opened;
  SetDesktopOpener([&](const std::string& argument) {
    opened.push_back(argument);
    return true;
  });
  EXPECT_TRUE(OpenPageByKey(u"OPEN:HELP"));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_NE(opened[0].find("Help/English.html"), std::string::npos) << opened[0];
  EXPECT_TRUE(std::filesystem::exists(opened[0]));

  // The shipped settings hold no addresses: each link opens the help page.
  for (const char16_t* key : {u"open:HelpPage", u"open:SupportPage", u"open:ContactPage", u"open:HomePage"}) {
    opened.clear();
    EXPECT_TRUE(OpenPageByKey(key)) << N(key);
    ASSERT_EQ(opened.size(), 1u) << N(key);
    EXPECT_NE(opened[0].find("Help/English.html"), std::string::npos) << opened[0];
  }
  opened.clear();

  // A program folder of the test's own with configured addresses (the
  // shipped Agent.ini stays as it is: other tests read it meanwhile).
  testsupport::TTempFolder programFolder("lumivo-agent");
  testsupport::WriteBytes(programFolder.Sub("Agent.ini"),
                          "[Agent]\nProductID=42\nSupportPage=https://example.org/support?p=%s\n"
                          "ContactPage=javascript:alert(1)\n");
  SetProgramFolderForTests(programFolder.WPath() + u"/");
  struct TRestoreFolder {
    ~TRestoreFolder() { SetProgramFolderForTests(UnicodeString()); }
  } restoreFolder;
  EXPECT_TRUE(OpenPageByKey(u"open:SupportPage"));
  EXPECT_FALSE(OpenPageByKey(u"open:ContactPage"));
  SetDesktopOpener(nullptr);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], "https://example.org/support?p=42");
}

// A help page that cannot be opened is told, with its path.
TEST_F(ShellWindowsTest, AHelpPageThatCannotOpenIsTold) {
  SetDesktopOpener([](const std::string&) { return false; });
  struct TRestoreOpener {
    ~TRestoreOpener() { SetDesktopOpener(nullptr); }
  } restoreOpener;
  controlstest::TMsgBoxAnswerer answerer;
  EXPECT_FALSE(OpenPageByKey(u"open:HelpPage"));
  EXPECT_EQ(answerer.Count, 1);
  EXPECT_EQ(answerer.Told.find(GetLangString(u"INF_HelpNotOpened").substr(0, 20)), 0u) << N(answerer.Told);
  EXPECT_NE(answerer.Told.find(u"Help/English.html"), UnicodeString::npos) << N(answerer.Told);
}

// The suite page opens in the desktop's browser; only web addresses.
TEST_F(ShellWindowsTest, SuitePageOpensOnlyWebAddresses) {
  std::vector<std::string> opened;
  SetDesktopOpener([&](const std::string& argument) {
    opened.push_back(argument);
    return true;
  });
  EXPECT_TRUE(ShowSuite(0, 0, u"https://example.org/suite"));
  EXPECT_FALSE(ShowSuite(560, 455, u""));
  EXPECT_FALSE(ShowSuite(560, 455, u"file:///etc/passwd"));
  SetDesktopOpener(nullptr);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], "https://example.org/suite");
}
