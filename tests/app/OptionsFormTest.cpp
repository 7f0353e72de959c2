// The options dialog over the real per-user settings file and project
// document: typing and leaving the duration boxes, what OK writes (and that
// it writes nothing without a change), the project folder of an untitled
// project, the music rules, the temp-folder check, and the dialog in the
// default skin.
#include <cstdlib>
#include <filesystem>

#include "app/OptionsForm.h"
#include "app/OptionsTestSupport.h"
#include "core/OutputEncodeParams.h"
#include "core/SettingsFile.h"
#include "core/StartupPaths.h"
#include "core/net/TokenStore.h"
#include "core/WideFileUtils.h"
#include "platform/display/Display.h"
#include "platform/rtl/KnownFolders.h"

using namespace optionstest;
namespace fs = std::filesystem;

namespace {

class OptionsFormTest : public OptionsTest {
protected:
  void TearDown() override {
    SetPackAudioTrackProc(nullptr);
    UserMode = 0;
    OptionsTest::TearDown();
  }
  // The dialog on screen (as shown: the settings loaded).
  TOptionsForm* Open(TNVProjDoc* doc = nullptr) {
    auto* form = CreateSkinned<TOptionsForm>(nullptr);
    made.push_back(form);
    form->SetDocument(doc);
    form->Show();
    Pump();
    return form;
  }
  UnicodeString Read(const char16_t* section, const char16_t* key) {
    TSettingsFileLock lock(SettingsFile());
    TSettingsLoad result{};
    IXMLDocumentPtr document = LoadSettingsDocument(SettingsFile(), result);
    UnicodeString value = u"(absent)";
    if (document) ReadSettingsAttribute(document, section, key, value);
    return value;
  }
};

const std::string kFullSettings =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<xml>\n"
    "  <ProjectWizard resize=\"6\" aspect=\"3\"/>\n"
    "  <Other keep=\"this\"/>\n"
    "  <MusicSetting Synchronize=\"0\"/>\n"
    "  <MoveLaterMusic MoveLater=\"0\"/>\n"
    "  <Duration PhotoDefault=\"50000000\" TransitionDefault=\"15000000\"/>\n"
    "</xml>\n";

}  // namespace

// While typing: no number or past the limit gives the limit; more than two
// decimals are cut; "." is the mark whatever the locale.
TEST_F(OptionsFormTest, TypedDurationsAreClampedAndCut) {
  UserMode = 1;
  TOptionsForm* form = Open();
  ASSERT_EQ(form->PhotoMaxSeconds(), 36000);
  ASSERT_EQ(form->TransitionMaxSeconds(), 20);
  struct Case {
    bool photo;
    const char16_t* typed;
    const char* shown;
  };
  for (const Case& c : {Case{true, u"36001", "36000"}, Case{true, u"36000.00000001", "36000.00"},
                        Case{true, u"abc", "36000"}, Case{true, u"3.14159", "3.14"}, Case{true, u"3.1", "3.1"},
                        Case{true, u"", ""}, Case{false, u"21", "20"}, Case{false, u"20.5", "20"},
                        Case{false, u"19.999", "19.99"}, Case{false, u"0", "0"}}) {
    SCOPED_TRACE(N(c.typed));
    TKXEdit* edit = c.photo ? form->edtPhoto : form->edtTransition;
    edit->SetText(c.typed);
    EXPECT_EQ(N(edit->Text()), c.shown);
  }
}

// Leaving a box: below the minimum gives the minimum, empty the loaded value.
TEST_F(OptionsFormTest, LeavingADurationRaisesOrRestoresIt) {
  UserMode = 1;
  WriteSettings(kFullSettings);
  TOptionsForm* form = Open();
  ASSERT_EQ(N(form->edtPhoto->Text()), "5");
  ASSERT_EQ(N(form->edtTransition->Text()), "1.5");
  struct Case {
    bool photo;
    const char16_t* typed;
    const char* after;
  };
  for (const Case& c : {Case{true, u"0.1", "0.2"}, Case{true, u"  ", "5"}, Case{true, u"0.2", "0.2"},
                        Case{false, u"", "1.5"}, Case{false, u"0", "0"}, Case{false, u"7", "7"}}) {
    SCOPED_TRACE(N(c.typed));
    TKXEdit* edit = c.photo ? form->edtPhoto : form->edtTransition;
    edit->SetText(c.typed);
    c.photo ? form->edtPhotoExit(edit) : form->edtTransitionExit(edit);
    EXPECT_EQ(N(edit->Text()), c.after);
  }
}

// OK without a change writes nothing: the file keeps its bytes, whether it
// holds every option or none.
TEST_F(OptionsFormTest, OkWithoutChangesLeavesTheFileAlone) {
  UserMode = 1;
  for (const std::string& xml : {kFullSettings, std::string("<?xml version=\"1.0\"?>\n<xml/>\n")}) {
    WriteSettings(xml);
    TOptionsForm* form = Open();
    form->SaveOptions();
    EXPECT_EQ(SettingsBytes(), xml);
  }
}

// A stored working folder that is gone: the dialog shows the system's
// temporary folder, and OK keeps what it showed rather than the folder that
// is gone (which would refuse every DVD build again).
TEST_F(OptionsFormTest, OkKeepsTheShownFolderInPlaceOfAGoneOne) {
  WriteSettings("<?xml version=\"1.0\"?>\n<xml><ProjectPathSetting TempPath=\"/no/such/folder/\" "
                "DefProjectSavePath=\"/kept/\"/></xml>\n");
  TOptionsForm* form = Open();
  const UnicodeString shown = form->beTempPath->Text();
  EXPECT_EQ(N(shown), N(WideIncludeTrailingBackslash(GetKnownFolder(kfTemp))));
  form->SaveOptions();
  EXPECT_EQ(N(Read(u"ProjectPathSetting", u"TempPath")), N(shown));
  EXPECT_EQ(N(Read(u"ProjectPathSetting", u"DefProjectSavePath")), "/kept/");
}

// OK writes the groups that changed, pushes them into the globals and the
// document, and leaves the others as they were.
TEST_F(OptionsFormTest, OkWritesTheChangedGroups) {
  UserMode = 1;
  WriteSettings(kFullSettings);
  TNVProjDoc doc;
  ASSERT_TRUE(doc.NewProject(pmAdvanced));
  TOptionsForm* form = Open(&doc);
  form->rbAutomaticallyStretch->Click();
  form->edtPhoto->SetText(u"6.25");
  form->SaveOptions();
  EXPECT_EQ(N(Read(u"ProjectWizard", u"resize")), "0");
  EXPECT_EQ(N(Read(u"ProjectWizard", u"aspect")), "3");
  EXPECT_EQ(N(Read(u"Duration", u"PhotoDefault")), "62500000");
  EXPECT_EQ(N(Read(u"Duration", u"TransitionDefault")), "15000000");
  EXPECT_EQ(N(Read(u"MusicSetting", u"Synchronize")), "0");
  EXPECT_EQ(N(Read(u"ProjectPathSetting", u"TempPath")), "(absent)");
  EXPECT_EQ(N(Read(u"Other", u"keep")), "this");
  EXPECT_EQ(DefaultPhotoDuration, 62'500'000);
  EXPECT_EQ(DefaultTransitionDuration, 15'000'000);
  EXPECT_EQ(doc.GetResizeMode(), 0);
}

// The synchronize box acts on the project at once; Cancel gives the project
// its old state back and leaves the file.
TEST_F(OptionsFormTest, SynchronizeActsAtOnceAndCancelUndoesIt) {
  WriteSettings(kFullSettings);
  TNVProjDoc doc;
  ASSERT_TRUE(doc.NewProject(pmAdvanced));
  doc.GetDocument()->SetMusicSynchronize(WordFalse);
  WhenModal([&] {
    for (int i = 0; i < Screen->CustomFormCount(); ++i)
      if (auto* f = dynamic_cast<TOptionsForm*>(Screen->CustomForms(i)); f && f->FormState().Contains(fsModal)) {
        EXPECT_FALSE(f->rzcbSynchronize->Checked());
        EXPECT_EQ(N(f->rzcbSynchronize->Caption()), N(GetLangString(u"INF_Sync")));
        f->rzcbSynchronize->Click();
        WordBool now = WordFalse;
        doc.GetDocument()->GetMusicSynchronize(&now);
        EXPECT_TRUE(now);  // at once
        f->SetModalResult(mrCancel);
        return true;
      }
    return false;
  });
  EXPECT_FALSE(ShowOptions(nullptr, &doc, false));
  WordBool on = WordTrue;
  doc.GetDocument()->GetMusicSynchronize(&on);
  EXPECT_FALSE(on);
  EXPECT_EQ(SettingsBytes(), kFullSettings);
}

// A new project folder for an untitled project: its temp folder moves under
// the new folder's "Project/" and no project file stays behind.
TEST_F(OptionsFormTest, AnUntitledProjectFollowsTheProjectFolder) {
  TNVProjDoc doc;
  ASSERT_TRUE(doc.NewProject(pmStandard));
  const UnicodeString chosen = folder.WSub("Chosen") + u"/";
  WideForceDirectories(folder.WSub("Chosen"));
  TOptionsForm* form = Open(&doc);
  form->edtSavePath->SetText(chosen);
  form->SaveOptions();
  EXPECT_EQ(N(ProjectSaveFolder), N(chosen));
  EXPECT_EQ(N(ProjectWorkFolder), N(chosen + u"Project/"));
  EXPECT_EQ(N(TempFolder), N(chosen + u"Project/Temp/"));
  EXPECT_TRUE(WideDirectoryExists(TempFolder));
  EXPECT_FALSE(fs::exists(N(chosen + u"Project/Project.kvr")));
  EXPECT_EQ(N(Read(u"ProjectPathSetting", u"DefProjectSavePath")), N(chosen));
  EXPECT_TRUE(boxes.empty());
}

// Switching "move later music forward" on packs the music track once OK
// wrote it; switching it off, or leaving it, packs nothing.
TEST_F(OptionsFormTest, MovingLaterMusicOnPacksTheMusic) {
  std::vector<std::pair<Integer, Integer>> packed;
  SetPackAudioTrackProc([&](Integer track, Integer index) { packed.emplace_back(track, index); });
  struct Case {
    const char* stored;
    bool closeUp;
    size_t packs;
  };
  for (const Case& c : {Case{"0", true, 1}, Case{"1", false, 0}, Case{"1", true, 0}}) {
    SCOPED_TRACE(c.stored);
    packed.clear();
    WriteSettings(std::string("<?xml version=\"1.0\"?>\n<xml><MoveLaterMusic MoveLater=\"") + c.stored +
                  "\"/></xml>\n");
    TOptionsForm* form = Open();
    (c.closeUp ? form->rbtnCloseto : form->rbtnStay)->Click();
    form->SaveOptions();
    ASSERT_EQ(packed.size(), c.packs);
    if (c.packs) {
      EXPECT_EQ(packed[0], std::make_pair(Integer{0}, Integer{0}));
    }
    EXPECT_EQ(MoveLaterMusic, c.closeUp);
  }
}

// The default durations are for the advanced mode only.
TEST_F(OptionsFormTest, StandardModeHidesTheDurations) {
  for (Integer mode : {0, 1}) {
    UserMode = mode;
    TOptionsForm* form = Open();
    EXPECT_EQ(form->grpDuration->Visible(), mode == 1);
  }
}

// OK with an unusable temp folder keeps the dialog open with its message.
TEST_F(OptionsFormTest, AnUnusableTempFolderKeepsTheDialogOpen) {
  TOptionsForm* form = Open();
  const UnicodeString missing = folder.WSub("nowhere") + u"/";
  struct Case {
    UnicodeString path;
    const char16_t* message;
  };
  for (const Case& c : {Case{missing, u"INF_Folder_UnExists"}, Case{u"relative/folder/", u"INF_Invalid"},
                        Case{u"\\\\server\\share", u"INF_Invalid"}, Case{folder.WSub("") + u"/", nullptr}}) {
    SCOPED_TRACE(N(c.path));
    boxes.clear();
    form->beTempPath->SetText(c.path);
    form->SetModalResult(mrOk);
    bool canClose = !c.message;
    form->SkinFormCloseQuery(form, canClose);
    EXPECT_EQ(canClose, c.message == nullptr);
    if (c.message) {
      EXPECT_TRUE(Showed(c.message));
    } else {
      EXPECT_TRUE(boxes.empty());
    }
  }
  form->SetModalResult(mrCancel);
}

// The preview and the tip follow the chosen mode in the project's aspect;
// a stored folder that is gone shows the system temp folder.
TEST_F(OptionsFormTest, ThePreviewFollowsTheModeAndTheAspect) {
  WriteSettings("<?xml version=\"1.0\"?>\n<xml><ProjectWizard resize=\"1\" aspect=\"2\"/>"
                "<ProjectPathSetting TempPath=\"/no/such/folder/\" DefProjectSavePath=\"/kept/\"/></xml>\n");
  TOptionsForm* form = Open();
  EXPECT_EQ(N(form->beTempPath->Text()), N(WideIncludeTrailingBackslash(GetKnownFolder(kfTemp))));
  EXPECT_EQ(N(form->edtSavePath->Text()), "/kept/");
  EXPECT_EQ(N(form->imgPreview->SkinName()), "43Orgin");
  form->rbAutomaticallyCut->Click();
  EXPECT_EQ(N(form->imgPreview->SkinName()), "43Cut");
  EXPECT_NE(form->lblVideoResizeStyleTips->Caption().find(u"4:3"), UnicodeString::npos);
  WriteSettings("<?xml version=\"1.0\"?>\n<xml><ProjectWizard resize=\"0\" aspect=\"3\"/></xml>\n");
  form = Open();
  EXPECT_TRUE(form->rbAutomaticallyStretch->Checked());
  EXPECT_EQ(N(form->imgPreview->SkinName()), "169Stretch");
  EXPECT_NE(form->lblVideoResizeStyleTips->Caption().find(u"16:9"), UnicodeString::npos);
  for (TResizeMode mode : {TResizeMode::Keep, TResizeMode::Cut, TResizeMode::Stretch})
    for (bool wide : {false, true}) {
      SCOPED_TRACE(N(TOptionsForm::PreviewSkinName(mode, wide)));
      EXPECT_NE(SkinEngine->FindItem(TOptionsForm::PreviewSkinName(mode, wide)), nullptr);
    }
}

// Both pages in the default skin: the dark screen of the preview, the
// light page body, the edit boxes on the second page.
TEST_F(OptionsFormTest, BothPagesInTheDefaultSkin) {
  UserMode = 1;
  TOptionsForm* form = Open();
  form->Repaint();
  if (const char* dir = std::getenv("LUMIVO_SHELL_SHOTS"))
    SaveWindowToPng(form->Handle(), UTF8ToString(std::string(dir) + "/OptionsGeneral.png"));
  // A black bar beside the picture kept in its shape.
  const TPoint preview = form->imgPreview->ClientToScreen(TPoint(14, 60));
  RECT window;
  GetWindowRect(form->Handle(), &window);
  const DWORD screen = PixelAt(form, preview.X - window.left, preview.Y - window.top);
  EXPECT_LT(((screen >> 16) & 255) + ((screen >> 8) & 255) + (screen & 255), 3u * 0x80) << std::hex << screen;
  form->pcSetting->SetActivePage(form->tsSlideshow);
  Pump();
  form->Repaint();
  if (const char* dir = std::getenv("LUMIVO_SHELL_SHOTS"))
    SaveWindowToPng(form->Handle(), UTF8ToString(std::string(dir) + "/OptionsSlideshow.png"));
  EXPECT_TRUE(form->edtPhoto->Showing());
  const TPoint edit = form->edtPhoto->ClientToScreen(TPoint(form->edtPhoto->Width() - 8, form->edtPhoto->Height() / 2));
  const DWORD box = PixelAt(form, edit.X - window.left, edit.Y - window.top);
  EXPECT_GT(box & 255, 0xE0u) << std::hex << box;
}

// The general page names where the video service's sign-ins are kept: the
// keyring when the desktop has one, else the private file.
TEST_F(OptionsFormTest, TheGeneralPageSaysWhereSignInsAreKept) {
  class TKindOnlyStore final : public ITokenStore {
  public:
    explicit TKindOnlyStore(TTokenStoreKind kind) : kind_(kind) {}
    TTokenStoreKind Kind() const override { return kind_; }
    bool Load(const UnicodeString&, TServiceTokens&) override { return false; }
    bool Save(const UnicodeString&, const TServiceTokens&) override { return true; }
    bool Delete(const UnicodeString&) override { return true; }

  private:
    TTokenStoreKind kind_;
  };
  const std::pair<TTokenStoreKind, const char16_t*> cases[] = {
      {TTokenStoreKind::Keyring, u"INF_TokenStoreKeyring"},
      {TTokenStoreKind::File, u"INF_TokenStoreFile"},
  };
  for (const auto& [kind, id] : cases) {
    SCOPED_TRACE(N(id));
    std::unique_ptr<ITokenStore> previous = SetTokenStore(std::make_unique<TKindOnlyStore>(kind));
    TOptionsForm* form = Open();
    EXPECT_TRUE(form->lblTokenStore->Visible());
    EXPECT_FALSE(GetLangString(id).empty());
    EXPECT_EQ(N(form->lblTokenStore->Caption()), N(GetLangString(id)));
    SetTokenStore(std::move(previous));
  }
}
