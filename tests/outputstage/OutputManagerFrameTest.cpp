// The create stage on the headless display: initialisation and entering,
// the per-user settings and the project's record, the DVD panel's controls
// (burners, products, disc usage, the volume label, copying a path), the
// target buttons and their choosers, and Start's checks as the stage feeds
// them.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>

#include "controls/KXButton.h"
#include "controls/KXCheckBox.h"
#include "controls/KXComboBox.h"
#include "controls/KXEdit.h"
#include "controls/KXExtCtrls.h"
#include "controls/KXGroupBox.h"
#include "controls/KXPageControl.h"
#include "controls/KXPanel.h"
#include "controls/KXProgressBar.h"
#include "controls/KXRadioButton.h"
#include "controls/KXSkinButton.h"
#include "app/SlideshowPropertyForm.h"
#include "controls/MsgBoxAnswerer.h"
#include "menudesign/DVDMenuDesignFrame.h"
#include "menudesign/DVDMenuProperty.h"
#include "menudesign/EditDVDMenuEntry.h"
#include "menudesign/EditDVDMenuForm.h"
#include "menudesign/FrameContextEditor.h"
#include "menudesign/MenuElementStyleForm.h"
#include "menudesign/MenuStyleTabs.h"
#include "menudesign/MenuDesignerAccess.h"
#include "core/AppMessages.h"
#include "core/BrowseForFolder.h"
#include "core/MultiLang.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "core/XmlConfig.h"
#include "output/BurnEngine.h"
#include "output/Convertor.h"
#include "output/CreateVideo.h"
#include "output/CreateStageTestSupport.h"
#include "output/ProfilePane.h"
#include "platform/user/Clipboard.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/VclTestSupport.h"
#include "render/RenderTestSupport.h"
#include "render/SlideshowRender.h"
#include "skin/GDIPOBJ.h"

using namespace createstagetest;

namespace {

std::vector<std::string> Items(TKXComboBox* box) {
  std::vector<std::string> items;
  for (int i = 0; i < box->Items()->Count(); ++i) items.push_back(N(box->Items()->Strings(i)));
  return items;
}

// The per-user settings a stage reads, cleared to their defaults or set.
void SetSetting(const char16_t* section, const char16_t* key, const UnicodeString& value) {
  UserConfig->SetString(section, key, value);
}

// The Text tab as the user fills it for a text just added: it is named.
TModalResult NameTheAddedText(const TEditDVDMenuContext& context, TEditMenuTab, bool, bool& textTabShown) {
  TSubtitlePropertyList& texts = context.PageProperties->Items(context.PageIndex)->Texts;
  texts.GetItem(texts.GetCount() - 1)->SetText(u"Seaside");
  textTabShown = true;
  return mrOk;
}

}  // namespace

// Made and entered the first time: the targets shown (the Facebook and
// Twitter buttons not), the designer made in the DVD panel and
// registered, the DVD panel in front with the form's defaults, and without
// a burner the burn controls off while Start stays on for the DVD folder.
TEST_F(CreateStageTest, EnteringTheFirstTimeShowsTheDVDPanelWithItsDefaults) {
  Stage();
  EXPECT_FALSE(stage->btnToDVD->Visible()) << "hidden until the page is entered";
  EXPECT_EQ(stage->Designer(), nullptr);
  stage->EnterCreateModule();
  Pump();

  for (TControl* shown :
       std::initializer_list<TControl*>{stage->btnToDVD, stage->btnToComputer, stage->btnHD, stage->btniPod,
                                        stage->btnMobile, stage->btnYoutube, stage->pnlLeft})
    EXPECT_TRUE(shown->Visible()) << N(shown->Name());
  for (TControl* hidden : std::initializer_list<TControl*>{stage->btnFacebook, stage->btnTwitter})
    EXPECT_FALSE(hidden->Visible()) << N(hidden->Name());

  ASSERT_NE(stage->Designer(), nullptr);
  EXPECT_EQ(stage->Designer()->Parent(), stage->pnlDVDSetting);
  EXPECT_TRUE(stage->Designer()->Visible());
  EXPECT_NE(CurrentDesigner, nullptr) << "the stage registers its designer field";
  EXPECT_TRUE(stage->pnlDVDSetting->Visible());
  EXPECT_FALSE(stage->pnlVideo->Visible());
  EXPECT_EQ(stage->Kind(), 9);
  EXPECT_EQ(OutputKind, 9);

  EXPECT_EQ(Items(stage->cbxDVDCapacity), (std::vector<std::string>{"D5", "D9"}));
  EXPECT_EQ(stage->cbxDVDCapacity->ItemIndex(), 0);
  EXPECT_EQ(Items(stage->cbxVideoQuality), (std::vector<std::string>{"Normal", "High", "Very high"}));
  EXPECT_EQ(stage->cbxVideoQuality->ItemIndex(), 2);
  EXPECT_EQ(Items(stage->cbxCopyCount),
            (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
  EXPECT_EQ(stage->cbxCopyCount->ItemIndex(), 0);
  EXPECT_EQ(N(stage->edtVolume->Text()), "My DVD");
  EXPECT_EQ(stage->edtVolume->MaxLength(), 15);
  EXPECT_TRUE(stage->cbGenDVDFiles->Checked());
  EXPECT_FALSE(stage->cbGenIso->Checked());
  EXPECT_TRUE(stage->rb169->Checked());
  EXPECT_EQ(stage->pcDVDParameter->ActivePage(), stage->tsDVDMenu);
  EXPECT_EQ(N(stage->beDVDPath->Text()), N(GetProductDocumentsFolder(false)) + "/Output/");
  EXPECT_TRUE(WideDirectoryExists(stage->beDVDPath->Text()));

  EXPECT_EQ(N(stage->cbxBurnDevice->Text()), "No burner found");
  EXPECT_FALSE(stage->BurnerPresent());
  EXPECT_FALSE(stage->cbBurnSetting->Enabled());
  EXPECT_FALSE(stage->cbxBurnDevice->Enabled());
  EXPECT_TRUE(stage->btnStart->Visible());
  EXPECT_TRUE(stage->btnStart->Enabled()) << "the DVD folder alone is a product";
  EXPECT_EQ(N(stage->btnStart->SkinName()), "btnBurn");
  EXPECT_EQ(stage->Params().Width, 720) << "the DVD defaults were written";
}

// The per-user settings come back on the next start; paths never set take
// the documents folder's Output, which is written back (a place chosen
// that went away stays chosen: Start names it).
TEST_F(CreateStageTest, InitialisationReadsThePerUserSettings) {
  SetSetting(u"ProjectPathSetting", u"OutputPath", u"");
  SetSetting(u"ProjectPathSetting", u"ISOImageFile", u"");
  UserConfig->SetBool(u"Output", u"IsGenISO", true);
  UserConfig->SetBool(u"Output", u"IsGenDVDFolder", false);
  UserConfig->SetInt(u"DVDAdvanceSetting", u"VideoQuality", 0);
  UserConfig->SetBool(u"DVDAdvanceSetting", u"Loop", false);
  UserConfig->SetInt(u"ProjectWizard", u"aspect", 2);
  EnteredStage();

  const std::string fallback = N(GetProductDocumentsFolder(false)) + "/Output/";
  EXPECT_EQ(N(stage->beDVDPath->Text()), fallback);
  EXPECT_EQ(N(stage->beIsoPath->Text()), fallback + "ProjectKVRStandard.iso") << "the untitled project's image";
  EXPECT_EQ(N(UserConfig->GetString(u"ProjectPathSetting", u"OutputPath", u"")), fallback);
  EXPECT_EQ(N(UserConfig->GetString(u"ProjectPathSetting", u"ISOImageFile", u"")), fallback);
  EXPECT_TRUE(stage->cbGenIso->Checked());
  EXPECT_FALSE(stage->cbGenDVDFiles->Checked());
  EXPECT_FALSE(stage->beDVDPath->Enabled());
  EXPECT_EQ(stage->cbxVideoQuality->ItemIndex(), 0);
  EXPECT_TRUE(stage->rbtnNoLoop->Checked());
  EXPECT_FALSE(stage->Loop());
  EXPECT_TRUE(stage->rb43->Checked());
  EXPECT_EQ(stage->AspectKind(), 2);
}

// Leaving stores the record and the paths in the project; Start's filling
// writes the DVD choices into the project and the per-user settings; the
// project's Aspect and ResizeMode come back into the stage's record.
TEST_F(CreateStageTest, LeavingAndStartKeepTheChoicesInTheProjectAndSettings) {
  EnteredStage();
  stage->Params().Width = 704;
  stage->LeaveCreateModule();
  EXPECT_FALSE(stage->btnToDVD->Visible());
  TOutputEncodeParams stored{};
  ASSERT_EQ(doc->GetEncodeFormatSetting()->ReadParams(&stored), S_OK);
  EXPECT_EQ(stored.Width, 704);
  WideString output;
  doc->GetPathSetting()->GetOutputFolder(&output);
  EXPECT_EQ(N(output), N(stage->beDVDPath->Text()));

  stage->edtVolume->SetText(u"HOLIDAY");
  stage->cbDisableMenu->Click();
  stage->rbtnNoLoop->Click();
  stage->cbxVideoQuality->SetItemIndex(1);
  stage->FillRecord();
  WideString label;
  doc->GetDVDSetting()->GetVolumeLabel(&label);
  EXPECT_EQ(N(label), "HOLIDAY");
  WordBool menu = true, loop = true, folderOn = false;
  doc->GetDVDSetting()->GetMenuEnabled(&menu);
  doc->GetDVDSetting()->GetLoop(&loop);
  doc->GetDVDSetting()->GetMakeFolder(&folderOn);
  EXPECT_FALSE(menu);
  EXPECT_FALSE(loop);
  EXPECT_TRUE(folderOn);
  EXPECT_TRUE(UserConfig->GetBool(u"DVDAdvanceSetting", u"DisableMenu", false));
  EXPECT_TRUE(UserConfig->GetBool(u"DVDAdvanceSetting", u"NoLoop", false));
  EXPECT_FALSE(UserConfig->GetBool(u"DVDAdvanceSetting", u"Loop", true));
  EXPECT_EQ(UserConfig->GetInt(u"DVDAdvanceSetting", u"VideoQuality", -1), 1);
  EXPECT_TRUE(UserConfig->GetBool(u"Output", u"IsGenDVDFolder", false));
  EXPECT_FALSE(UserConfig->GetBool(u"Output", u"IsGenISO", true));
  EXPECT_EQ(stage->Params().VideoBitrate, 6000000) << "the quality was applied";
  EXPECT_NE(UserConfig->GetInt(u"DVDAdvanceSetting", u"dwNorm", -1), -1) << "the TV standard was applied";

  stored.Aspect = 5;
  stored.ResizeMode = 2;
  ASSERT_EQ(doc->GetEncodeFormatSetting()->WriteParams(&stored), S_OK);
  stage->ReadProjectDVDSettings();
  EXPECT_EQ(stage->Params().Aspect, 5);
  EXPECT_EQ(stage->Params().ResizeMode, 2);
}

// The disc usage follows the estimate at the record's rates: the bar, its
// skin above 90 and the label; the bar holds 100 for more than a disc, and
// Start reads that held value.
TEST_F(CreateStageTest, DiscUsageFollowsTheEstimateAndStartReadsTheHeldBar) {
  EnteredStage();
  const struct {
    const char* name;
    Int64 bytes;
    int disc;  // 0 D5, 1 D9
    int bar;
    const char* skin;
  } cases[] = {
      {"2 GB on D5", 2'000'000'000, 0, 42, "Capacitance"},
      {"4.3 GB on D5", 4'300'000'000, 0, 91, "WarningCapacitance"},
      {"6 GB on D5", 6'000'000'000, 0, 100, "WarningCapacitance"},
      {"6 GB on D9", 6'000'000'000, 1, 70, "Capacitance"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    stage->cbxDVDCapacity->SetItemIndex(c.disc);
    stage->Params().VideoBitrate = BitrateFor(c.bytes);
    stage->Perform(WM_UPDATEDISCSPACE, 0, 0);
    EXPECT_EQ(stage->pbDiscSpace->Position(), c.bar);
    EXPECT_EQ(N(stage->pbDiscSpace->SkinName()), c.skin);
    const TDiscUsage usage = DiscUsage(doc->EstimateOutputSize(stage->Params().VideoBitrate,
                                                               stage->Params().AudioBitrate), c.disc);
    EXPECT_EQ(N(stage->lblDiscTotolSize->Caption()), N(usage.Label));
    EXPECT_EQ(stage->ReadStartState().CapacityBar, c.bar);
  }
}

// Engines and burners: the list, the choice, the flag and the controls
// that follow it.
TEST_F(CreateStageTest, BurnersAreListedFromTheCurrentEngine) {
  const struct {
    const char* name;
    std::vector<std::vector<UnicodeString>> engines;
    std::vector<std::string> burners;
    int chosen;
    bool present;
  } cases[] = {
      {"no engine", {}, {"No burner found"}, 0, false},
      {"an engine without burners", {{}}, {"No burner found"}, 0, false},
      {"two burners", {{u"Drive A", u"Drive B"}}, {"Drive A", "Drive B"}, 0, true},
      {"the second cannot be had", {{u"Drive A", u"!", u"Drive C"}}, {"Drive A"}, -1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    delete form;
    form = nullptr;
    engines = TComPtr<TFakeEngines>(new TFakeEngines);
    Stage(c.engines);
    EXPECT_EQ(Items(stage->cbxBurnDevice), c.burners);
    EXPECT_EQ(stage->cbxBurnDevice->ItemIndex(), c.chosen);
    EXPECT_EQ(stage->BurnerPresent(), c.present);
    EXPECT_EQ(stage->cbBurnSetting->Enabled(), c.present);
    EXPECT_EQ(stage->cbxBurnDevice->Enabled(), c.present);
    EXPECT_EQ(stage->edtVolume->Enabled(), c.present);
    EXPECT_EQ(SelectedBurnerIndex, c.chosen);
  }
  // A second engine's burners replace the first's when it is chosen.
  delete form;
  form = nullptr;
  engines = TComPtr<TFakeEngines>(new TFakeEngines);
  Stage({{u"Drive A"}, {u"Drive X", u"Drive Y"}});
  EXPECT_EQ(Items(stage->cbBurnEngine), (std::vector<std::string>{"Engine 1", "Engine 2"}));
  stage->cbBurnEngine->SetItemIndex(1);
  stage->cbBurnEngineChange(stage->cbBurnEngine);
  EXPECT_EQ(Items(stage->cbxBurnDevice), (std::vector<std::string>{"Drive X", "Drive Y"}));
  EXPECT_EQ(stage->BurnEngines()->GetCurrentEngineIndex(), 1);
  WideString burner;
  doc->GetDVDSetting()->GetBurnerName(&burner);
  EXPECT_EQ(N(burner), "Drive X");
}

// The products the check boxes choose decide Start: burning counts only
// with a burner; switching burning off turns the burner's controls off.
TEST_F(CreateStageTest, StartIsEnabledWhileAProductIsChosen) {
  const struct {
    bool burner, burn, image, dvdFolder, start;
  } cases[] = {
      {false, true, false, true, true},   {false, false, false, false, false}, {false, true, false, false, false},
      {true, true, false, false, true},   {true, false, true, false, true},    {true, false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.burner ? "burner" : "no burner") + (c.burn ? " burn" : "") + (c.image ? " image" : "") +
                 (c.dvdFolder ? " folder" : ""));
    delete form;
    form = nullptr;
    engines = TComPtr<TFakeEngines>(new TFakeEngines);
    EnteredStage(c.burner ? std::vector<std::vector<UnicodeString>>{{u"Drive A"}}
                          : std::vector<std::vector<UnicodeString>>{});
    for (auto [box, on] : {std::pair{stage->cbBurnSetting, c.burn}, std::pair{stage->cbGenIso, c.image},
                           std::pair{stage->cbGenDVDFiles, c.dvdFolder}})
      if (box->Checked() != on) {
        if (box->Enabled())
          box->Click();
        else
          box->SetChecked(on);
      }
    stage->UpdateStartButton();
    EXPECT_EQ(stage->btnStart->Enabled(), c.start);
    if (c.burner) {
      EXPECT_EQ(stage->cbxBurnDevice->Enabled(), c.burn);
    }
  }
}

// The volume label names a burned disc and a disc image alike: without a
// burner it can be edited while an image is made, and what is typed is the
// project's label at Start.
TEST_F(CreateStageTest, TheVolumeLabelCanBeEditedForAnImageWithoutABurner) {
  const struct {
    const char* name;
    bool burner, burn, image, editable;
  } cases[] = {
      {"no burner, no image", false, false, false, false},
      {"no burner, an image", false, false, true, true},
      {"a burner, burning", true, true, false, true},
      {"a burner, only a folder", true, false, false, false},
      {"a burner, only an image", true, false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    delete form;
    form = nullptr;
    engines = TComPtr<TFakeEngines>(new TFakeEngines);
    EnteredStage(c.burner ? std::vector<std::vector<UnicodeString>>{{u"Drive A"}}
                          : std::vector<std::vector<UnicodeString>>{});
    if (c.burner && stage->cbBurnSetting->Checked() != c.burn) stage->cbBurnSetting->Click();
    if (stage->cbGenIso->Checked() != c.image) stage->cbGenIso->Click();
    EXPECT_EQ(stage->edtVolume->Enabled(), c.editable);
    if (!c.editable) continue;
    stage->edtVolume->SetText(u"TRIP 2026");
    stage->FillRecord();
    WideString label;
    doc->GetDVDSetting()->GetVolumeLabel(&label);
    EXPECT_EQ(N(label), "TRIP 2026");
  }
}

// The image is named after the project, like the DVD folder beside it:
// when the stage is entered and again once Start's save has named the
// project; a file the user chose keeps its name.
TEST_F(CreateStageTest, TheImageIsNamedAfterTheProjectUnlessTheUserChoseAFile) {
  const std::string images = folder.Sub("images");
  std::filesystem::create_directories(images);
  SetSetting(u"ProjectPathSetting", u"ISOImageFile", UTF8ToString(images) + u"/Project.iso");
  Stage();
  doc->GetPathSetting()->SetProjectName(u"Holiday");
  stage->EnterCreateModule();
  EXPECT_EQ(N(stage->beIsoPath->Text()), images + "/Holiday.iso");

  doc->GetPathSetting()->SetProjectName(u"Trip");
  stage->FillRecord();
  stage->SaveProject();
  const TStartState state = stage->ReadStartState();
  EXPECT_EQ(N(state.ImageFile), images + "/Trip.iso");
  WideString iso;
  doc->GetPathSetting()->GetIsoFile(&iso);
  EXPECT_EQ(N(iso), images + "/Trip.iso") << "the image the build makes";
  EXPECT_EQ(N(UserConfig->GetString(u"ProjectPathSetting", u"ISOImageFile", u"")), images + "/Project.iso")
      << "the next project's image takes its own name";

  TFileDialogScript script;
  script.Choose({UTF8ToString(images) + u"/best of"});
  stage->beIsoPath->OnButtonClick(stage->beIsoPath);
  doc->GetPathSetting()->SetProjectName(u"Later");
  stage->SaveProject();
  stage->LeaveCreateModule();
  stage->EnterCreateModule();
  EXPECT_EQ(N(stage->beIsoPath->Text()), images + "/best of.iso");
  doc->GetPathSetting()->GetIsoFile(&iso);
  EXPECT_EQ(N(iso), images + "/best of.iso");
}

// Typed into the volume label: a hyphen and a dot are dropped, an
// underscore and a blank kept. Ctrl+C in a path edit copies its text.
TEST_F(CreateStageTest, VolumeLabelKeysAndCopyingAPath) {
  EnteredStage({{u"Drive A"}});
  stage->pcDVDParameter->SetActivePage(stage->tsOptions);
  Pump();
  stage->edtVolume->SetText(u"");
  form->FocusControl(stage->edtVolume);
  Pump();
  for (const WideChar k : UnicodeString(u"My-DVD.2_x y")) {
    vcltest::Key(0, UnicodeString(1, k));
    Pump();
  }
  EXPECT_EQ(N(stage->edtVolume->Text()), "MyDVD2_x y");

  stage->pcDVDParameter->SetActivePage(stage->tsOutputSetting);
  Pump();
  SetClipboardText(u"");
  form->FocusControl(stage->beDVDPath);
  Pump();
  vcltest::KeyDown(VK_CONTROL);
  vcltest::Key('C');
  vcltest::KeyUp(VK_CONTROL);
  Pump();
  UnicodeString copied;
  ASSERT_TRUE(GetClipboardText(copied));
  EXPECT_EQ(N(copied), N(stage->beDVDPath->Text()));
}

// The targets as the pointer and the choosers drive them: nothing while
// another program is active; hovering a file target opens its chooser at
// the button's right edge less 10; moving on swaps choosers without a
// choice; closing without a choice presses the previous target; a choice
// shows the video frame, and the DVD target brings the designer back.
TEST_F(CreateStageTest, TargetsOpenTheirChoosersAndAChoiceShowsTheVideoFrame) {
  EnteredStage();
  auto centre = [](TControl* c) {
    return c->Parent()->ClientToScreen(TPoint{c->Left() + c->Width() / 2, c->Top() + c->Height() / 2});
  };
  SetAppActive(false);
  TPoint at = centre(stage->btnHD);
  vcltest::MouseMove(at.X, at.Y);
  Pump();
  EXPECT_EQ(stage->OpenChooser(), nullptr) << "targets do nothing while the program is not active";
  vcltest::MouseMove(600, 600);
  Pump();

  SetAppActive(true);
  vcltest::MouseMove(at.X, at.Y);
  Pump();
  TProfilePane* hd = stage->Chooser(1);
  ASSERT_EQ(stage->OpenChooser(), hd);
  EXPECT_TRUE(hd->IsPoppedUp());
  const TPoint corner = stage->ClientToScreen(
      TPoint{stage->btnHD->Left() + stage->btnHD->Width() - 10, stage->btnHD->Top()});
  RECT r{};
  GetWindowRect(hd->Handle(), &r);
  EXPECT_EQ(r.left, corner.X);
  EXPECT_EQ(r.top, corner.Y);
  EXPECT_FALSE(hd->CateUpButton() && hd->CateUpButton()->Visible());

  at = centre(stage->btnToComputer);
  vcltest::MouseMove(at.X, at.Y);
  Pump();
  EXPECT_FALSE(hd->IsPoppedUp());
  EXPECT_EQ(stage->OpenChooser(), stage->Chooser(0));
  EXPECT_TRUE(stage->Chooser(0)->IsPoppedUp());
  EXPECT_EQ(stage->LastPressed(), nullptr) << "nothing was pressed for good";

  stage->Chooser(0)->CloseUp();
  Pump();
  EXPECT_TRUE(stage->btnToDVD->Down()) << "closing without a choice presses the previous target";
  EXPECT_FALSE(stage->btnToComputer->Down());

  vcltest::MouseMove(600, 600);
  Pump();
  vcltest::MouseMove(at.X, at.Y);
  Pump();
  TProfilePane* computer = stage->Chooser(0);
  ASSERT_TRUE(computer->IsPoppedUp());
  ASSERT_GT(computer->Profiles()->Count(), 0);
  computer->SetSelectedProfileID(computer->Profiles()->Items(0)->ProfileID());
  computer->OnSelect(computer);
  computer->CloseUp();
  Pump();
  EXPECT_EQ(stage->LastPressed(), stage->btnToComputer);
  EXPECT_TRUE(stage->btnToComputer->Down());
  EXPECT_EQ(stage->Kind(), 0);
  EXPECT_EQ(OutputKind, 0);
  EXPECT_TRUE(stage->pnlVideo->Visible());
  EXPECT_FALSE(stage->pnlDVDSetting->Visible());
  EXPECT_FALSE(stage->btnStart->Visible());
  EXPECT_EQ(N(stage->btnStart->SkinName()), "btnStart");
  ASSERT_NE(stage->VideoFrame(), nullptr);
  EXPECT_EQ(stage->VideoFrame()->ProfilePane(), computer);
  EXPECT_EQ(stage->VideoFrame()->Profile(), computer->Profiles()->Items(0));
  EXPECT_EQ(stage->ReadStartState().Usage.Target, TOutputTarget::Computer) << "the build is counted for its target";

  stage->btnToDVD->Click();
  Pump();
  EXPECT_EQ(stage->Kind(), 9);
  EXPECT_TRUE(stage->pnlDVDSetting->Visible());
  EXPECT_TRUE(stage->Designer()->Visible());
  EXPECT_FALSE(stage->pnlVideo->Visible());
  EXPECT_TRUE(stage->btnStart->Visible());
  EXPECT_EQ(N(stage->btnStart->SkinName()), "btnBurn");
  EXPECT_EQ(stage->LastPressed(), stage->btnToDVD);
  EXPECT_EQ(stage->ReadStartState().Usage.Target, TOutputTarget::DVD);
}

// The chooser pops up as the pointer comes onto its target and holds the
// mouse; the user then clicks the target, as after closing the message of
// the sharing page: the first click acts. The chooser closes on the press
// and the press goes on to the button, whose click pops the chooser up
// again with the target pressed. A press elsewhere only closes it.
TEST_F(CreateStageTest, AClickOnATargetWhoseChooserPoppedUpOnEntryActsTheFirstTime) {
  EnteredStage();
  SetAppActive(true);
  auto centre = [](TControl* c) {
    return c->Parent()->ClientToScreen(TPoint{c->Left() + c->Width() / 2, c->Top() + c->Height() / 2});
  };
  auto clickAt = [&](const TPoint& at) {
    vcltest::MouseMove(at.X, at.Y);
    Pump();
    vcltest::LeftDown();
    Pump();
    vcltest::LeftUp();
    Pump();
  };
  {
    // The sharing page, opened by a click, tells that no service is set up
    // in a message box, which the user closes.
    controlstest::TMsgBoxAnswerer answerer;
    clickAt(centre(stage->btnYoutube));
    EXPECT_EQ(answerer.Count, 1);
  }
  TProfilePane* computer = stage->Chooser(0);
  const TPoint at = centre(stage->btnToComputer);
  vcltest::MouseMove(at.X, at.Y);
  Pump();
  ASSERT_TRUE(computer->IsPoppedUp()) << "the pointer's entry pops the chooser up";

  clickAt(at);
  EXPECT_TRUE(computer->IsPoppedUp()) << "the click on the target shows its chooser";
  EXPECT_EQ(stage->OpenChooser(), computer);
  EXPECT_TRUE(stage->btnToComputer->Down());
  EXPECT_EQ(GetCapture(), computer->Handle()) << "the chooser holds the mouse again";

  // A press on the stage away from the targets only closes the chooser.
  clickAt(stage->ClientToScreen(TPoint{stage->Width() / 2, stage->Height() - 5}));
  EXPECT_FALSE(computer->IsPoppedUp());
  EXPECT_EQ(stage->OpenChooser(), nullptr);
  EXPECT_FALSE(stage->btnToComputer->Down());
}

// The page entered while a file target is chosen leaves the designer
// alone; choosing the DVD target then has it read the project again, with
// the slideshows added since it last did. Within one visit, the designer's
// own changes stay when the target goes to a file and back.
TEST_F(CreateStageTest, BackOnTheDVDTargetTheDesignerShowsTheSlideshowsAddedMeanwhile) {
  EnteredStage({}, 1);
  ASSERT_EQ(stage->Designer()->GetCurrentPage()->VisibleFrameCount(), 1);
  TProfilePane* computer = stage->Chooser(0);
  ASSERT_GT(computer->Profiles()->Count(), 0);
  computer->SetSelectedProfileID(computer->Profiles()->Items(0)->ProfileID());
  computer->OnSelect(computer);
  ASSERT_EQ(stage->Kind(), 0);
  stage->LeaveCreateModule();

  AddSlideshows(5);
  stage->EnterCreateModule();
  stage->btnToDVD->Click();
  Pump();
  EXPECT_EQ(stage->Designer()->GetCurrentPage()->VisibleFrameCount(), 6);
  EXPECT_EQ(stage->Params().VideoBitrate, 8'000'000) << "the disc's quality, not the file's rate";
  const TDiscUsage usage =
      DiscUsage(doc->EstimateOutputSize(stage->Params().VideoBitrate, stage->Params().AudioBitrate), 0);
  EXPECT_EQ(N(stage->lblDiscTotolSize->Caption()), N(usage.Label)) << "the disc usage counts the disc";

  stage->Designer()->SetModified(true);
  computer->OnSelect(computer);
  stage->btnToDVD->Click();
  Pump();
  EXPECT_TRUE(stage->Designer()->Modified()) << "the designer was not read again within the visit";
}

// In another language the captions are longer: the check boxes widen and
// the group boxes, path edits, disc bar and volume label move right.
TEST_F(CreateStageTest, OtherLanguagesMakeRoomForLongerCaptions) {
  std::ofstream(folder.Sub("Deutsch.dat"))
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<LanguageResource Id=\"DEU\" name=\"Deutsch\" LocaleName=\"Deutsch\" LangID=\"1031\" CodePage=\"1252\">"
         "<Strings/><Forms><OutputManagerFrame><cbDisableMenu Caption=\"DVD-Men\xC3\xBC ausschalten\"/>"
         "</OutputManagerFrame></Forms></LanguageResource>\n";
  LoadLanguages(folder.WSub("*.dat"));
  ASSERT_TRUE(SelectLanguage(u"DEU"));
  Stage();
  EXPECT_EQ(N(stage->cbDisableMenu->Caption()), "DVD-Men\xC3\xBC ausschalten");
  EXPECT_EQ(stage->cbDisableMenu->Width(), 150);
  EXPECT_EQ(stage->cbBurnSetting->Width(), 150);
  EXPECT_EQ(stage->gbTVSettting->Left(), 162);
  EXPECT_EQ(stage->gbOutputSetting->Left(), 162);
  for (TKXButtonEdit* edit : {stage->beIsoPath, stage->beDVDPath}) {
    EXPECT_EQ(edit->Left(), 202) << N(edit->Name());
    EXPECT_EQ(edit->Width(), 368) << N(edit->Name());
  }
  EXPECT_EQ(stage->pbDiscSpace->Left(), 256);
  EXPECT_EQ(stage->pbDiscSpace->Width(), 254);
  EXPECT_EQ(stage->edtVolume->Left(), 256);
}

// The DVD folder's and the image file's buttons: the folder dialog titled
// and started at the path shown, the save dialog with its title, filter and
// folder; a choice goes to the edit, the project and the per-user settings
// (the image with ".iso"); a name that cannot be written, or a folder that
// does not exist, is refused and the old path stays.
TEST_F(CreateStageTest, ChoosingTheDVDFolderAndTheImageFile) {
  EnteredStage();
  const UnicodeString before = stage->beDVDPath->Text();
  const std::string discs = folder.Sub("discs");
  std::filesystem::create_directories(discs);
  const struct {
    const char* name;
    UnicodeString chosen;
    bool taken;
    const char16_t* refusal;
  } cases[] = {
      {"a folder", UTF8ToString(discs), true, nullptr},
      {"a name the system cannot write", UTF8ToString(discs) + u"/\xD800x", false, u"INF_NotSupportUnicodeFile"},
      {"a folder that is gone", UTF8ToString(discs) + u"/gone", false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    stage->beDVDPath->SetText(before);
    UnicodeString title, start;
    TBrowseForFolderProc previous = SetBrowseForFolderProc(
        [&](const UnicodeString& t, const UnicodeString& s, UnicodeString& chosen) {
          title = t;
          start = s;
          chosen = c.chosen;
          return true;
        });
    boxes.clear();
    stage->beDVDPath->OnButtonClick(stage->beDVDPath);
    SetBrowseForFolderProc(previous);
    EXPECT_EQ(N(title), "Select a folder");
    EXPECT_EQ(N(start), N(before));
    EXPECT_EQ(N(stage->beDVDPath->Text()), N(c.taken ? c.chosen : before));
    WideString output;
    doc->GetPathSetting()->GetOutputFolder(&output);
    if (c.taken) {
      EXPECT_EQ(N(output), N(c.chosen));
      EXPECT_EQ(N(UserConfig->GetString(u"ProjectPathSetting", u"OutputPath", u"")), N(c.chosen));
      EXPECT_TRUE(boxes.empty());
    } else {
      EXPECT_EQ(boxes.size(), 1u) << "refused with a message";
      if (c.refusal) {
        EXPECT_EQ(N(boxes[0].Text), N(GetLangString(c.refusal)));
      }
    }
  }

  TFileDialogScript script;
  script.Choose({UTF8ToString(discs) + u"/holiday"});
  stage->beIsoPath->OnButtonClick(stage->beIsoPath);
  EXPECT_EQ(N(script.Last().Title), "Save DVD Image File");
  EXPECT_EQ(N(script.Last().Filter), N(GetLangString(u"INF_ISOImageFile")));
  const std::string image = discs + "/holiday.iso";
  EXPECT_EQ(N(stage->beIsoPath->Text()), image);
  WideString iso;
  doc->GetPathSetting()->GetIsoFile(&iso);
  EXPECT_EQ(N(iso), image);
  EXPECT_EQ(N(UserConfig->GetString(u"ProjectPathSetting", u"ISOImageFile", u"")), image);
}

// A new project, which keeps no TV standard, takes the one of the user's
// locale; later entries keep what the user chose.
TEST_F(CreateStageTest, ANewProjectTakesTheLocalesTVStandard) {
  const struct {
    const char* lang;
    bool ntsc;
  } cases[] = {{"en_US.UTF-8", true}, {"de_DE.UTF-8", false}, {"ja_JP", true}, {"en_GB.UTF-8", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang);
    testsupport::TEnvGuard all("LC_ALL", std::nullopt), messages("LC_MESSAGES", std::nullopt), lang("LANG", c.lang);
    delete form;
    form = nullptr;
    doc.reset();
    engines = TComPtr<TFakeEngines>(new TFakeEngines);
    EnteredStage();
    EXPECT_EQ(stage->rbtnNTSC->Checked(), c.ntsc);
    EXPECT_EQ(stage->rbtnPAL->Checked(), !c.ntsc);
    stage->rbtnNTSC->Click();
    stage->LeaveCreateModule();
    stage->EnterCreateModule();
    EXPECT_TRUE(stage->rbtnNTSC->Checked()) << "the user's choice stays";
  }
}

// A text the user added on a 16:9 menu and placed in the page's lower
// quarter, saved and opened again, moved once more and not saved, keeps its
// share of the page through 4:3 and back, again and again, inside the page;
// the menu stored for the disc puts it there too.
TEST_F(CreateStageTest, AnAddedTextKeepsItsPlaceOnThePageThroughAspectSwitches) {
  const TShowEditDVDMenuProc dialog = SetShowEditDVDMenuProc(NameTheAddedText);
  struct TDialogBack {
    TShowEditDVDMenuProc Proc;
    ~TDialogBack() { SetShowEditDVDMenuProc(Proc); }
  } dialogBack{dialog};
  EnteredStage();
  ASSERT_TRUE(stage->rb169->Checked());
  TDVDMenuDesignFrame* designer = stage->Designer();
  TDVDMenuPageEx* page = designer->GetCurrentPage();
  ASSERT_NE(page, nullptr);
  designer->miAddTextClick(designer);
  const int added = page->LabelCount() - 1;
  ASSERT_GE(added, 1);
  TDVDMenuLabel* label = page->GetLabel(added);
  ASSERT_EQ(label->GetText(), u"Seaside");
  // Dragged into the page's lower quarter.
  TDiagramRectF r = label->GetLogicalRectF();
  r.X = 0.4f * float(page->PageWidth());
  r.Y = 0.8f * float(page->PageHeight());
  label->SetLogicalBoundsF(r);
  designer->OnItemsChanged();
  const double left = r.X / page->PageWidth();
  stage->LeaveCreateModule();
  const UnicodeString path = folder.WSub(u"Seaside/Seaside.kvr");
  ASSERT_TRUE(doc->SaveProject(path, false));

  // The program quit and the project opened by a new one.
  ASSERT_NO_FATAL_FAILURE(Restart(path));
  EnteredStage();
  designer = stage->Designer();
  // Dragged a little further and the aspect switched without a save: the
  // switch keeps the new place too.
  page = designer->GetCurrentPage();
  label = page->GetLabel(added);
  r = label->GetLogicalRectF();
  r.Y = 0.78f * float(page->PageHeight());
  label->SetLogicalBoundsF(r);
  designer->OnItemsChanged();
  const double top = r.Y / page->PageHeight();
  const char* steps[] = {"opened", "4:3", "16:9", "4:3 again", "16:9 again"};
  for (int step = 0; step < 5; ++step) {
    SCOPED_TRACE(steps[step]);
    if (step > 0) (step % 2 ? stage->rb43 : stage->rb169)->Click();
    Pump();
    page = designer->GetCurrentPage();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->PageHeight(), step % 2 ? 568 : 426);
    ASSERT_EQ(page->LabelCount(), added + 1);
    label = page->GetLabel(added);
    EXPECT_EQ(label->GetText(), u"Seaside");
    const TDiagramRectF at = label->GetLogicalRectF();
    EXPECT_NEAR(at.X / page->PageWidth(), left, 0.01);
    EXPECT_NEAR(at.Y / page->PageHeight(), top, 0.01);
    EXPECT_LE(at.Y + at.Height, float(page->PageHeight())) << "inside the page";

    // Where the disc's menu draws it: the same share of its page.
    const TComPtr<IMenuPage> stored = doc->GetDVDMenu(0);
    ASSERT_TRUE(stored);
    render::TSlideshowPlan plan;
    UnicodeString error;
    ASSERT_TRUE(render::BuildMenuPlan(stored.Get(), plan, error, render::MenuPageWidth,
                                      render::MenuPageHeightFor(step % 2 ? 4.0 / 3.0 : 16.0 / 9.0)))
        << N(error);
    ASSERT_EQ(int(plan.Captions.size()), added + 1);
    const render::TPlanCaption& text = plan.Captions[std::size_t(added)];
    EXPECT_NEAR(text.Y / text.SpaceHeight, at.Y / page->PageHeight(), 0.015);
  }
}

namespace {

// The share of the frame's width that shows the colour along its middle
// row: in the designer's composite of the frame, and in the disc's menu
// page drawn in page units.
bool NearRgb(Cardinal p, Cardinal rgb) {
  for (int shift : {0, 8, 16})
    if (std::abs(int((p >> shift) & 0xFF) - int((rgb >> shift) & 0xFF)) > 24) return false;
  return true;
}

double DesignerShare(TDVDMenuFrame* frame, Cardinal rgb) {
  frame->ComposeFrameBitmap();
  TGPBitmap* composite = frame->ComposedBitmap();
  if (!composite) return -1;
  const int w = int(composite->GetWidth()), h = int(composite->GetHeight());
  const TGPRect all{0, 0, w, h};
  BitmapData data{};
  composite->LockBits(&all, ImageLockModeRead, PixelFormat32bppARGB, data);
  const auto* row = reinterpret_cast<const Cardinal*>(static_cast<const Byte*>(data.Scan0) + (h / 2) * data.Stride);
  int n = 0;
  for (int x = 0; x < w; ++x) n += NearRgb(row[x], rgb);
  composite->UnlockBits(data);
  return double(n) / w;
}

double DiscShare(IMenuPage* page, IMenuFrameObject* frame, double aspect, Integer resizeMode, Cardinal rgb) {
  auto plan = std::make_shared<render::TSlideshowPlan>();
  UnicodeString error;
  const Integer height = render::MenuPageHeightFor(aspect);
  if (!render::BuildMenuPlan(page, *plan, error, render::MenuPageWidth, height)) return -1;
  const render::TFrame shown = rtest::DrawFrame(plan, 0, render::MenuPageWidth, height, resizeMode);
  Integer l = 0, t = 0, r = 0, b = 0;
  frame->GetRect(&l, &t, &r, &b);
  int n = 0;
  for (Integer x = l; x < r; ++x) n += NearRgb(shown.Pixel(x, (t + b) / 2), rgb);
  return double(n) / double(r - l);
}

}  // namespace

// A picture chosen as the first slideshow's thumbnail on the 16:9 menu,
// saved, the program started again on the project, the menu made 4:3 and
// 16:9 again: the designer's frame shows the picture as the disc's menu
// does, at every step (not the letterboxed thumbnail made for the other
// shape, small on a black mat or cut).
TEST_F(CreateStageTest, AThumbnailPictureShowsAsTheDiscShowsItAfterAspectSwitches) {
  InstallMenuStyleTabs();
  struct TTabsBack {
    ~TTabsBack() {
      for (TEditMenuTab tab : {TEditMenuTab::Thumbnail, TEditMenuTab::FrameStyle, TEditMenuTab::ButtonStyle})
        SetEditMenuTabFactory(tab, {});
      SetSlideshowThumbnailEditorFactory(nullptr);
    }
  } tabsBack;
  constexpr Cardinal kCover = 0x20C040;
  // Upright: whichever shape its thumbnail was made for shows in its width.
  const UnicodeString cover = Png("cover.png", 90, 120, 0xFF000000u | kCover);
  EnteredStage();
  ASSERT_TRUE(stage->rb169->Checked());
  TDVDMenuDesignFrame* designer = stage->Designer();
  TDVDMenuPageEx* page = designer->GetCurrentPage();
  ASSERT_NE(page, nullptr);
  page->SelectAllItems(false);
  page->SelectItem(page->GetFrame(0));
  // Chosen on the Edit DVD Menu dialog's Thumbnail tab.
  std::function<void()> script = [&] {
    TEditDVDMenuForm* dialog = nullptr;
    for (int i = 0; i < Screen->CustomFormCount() && !dialog; ++i)
      dialog = dynamic_cast<TEditDVDMenuForm*>(Screen->CustomForms(i));
    ASSERT_NE(dialog, nullptr);
    dialog->pcEditMenu->SetActivePage(dialog->tsThumbnail);
    dialog->pcEditMenuChange(dialog->pcEditMenu);
    TFrameContextEditorForm* editor = nullptr;
    for (int i = 0; i < dialog->tsThumbnail->ControlCount() && !editor; ++i)
      editor = dynamic_cast<TFrameContextEditorForm*>(dialog->tsThumbnail->Controls(i));
    ASSERT_NE(editor, nullptr);
    {
      TFileDialogScript files;
      files.Choose({cover});
      editor->beBackGroundImageButtonClick(editor->beBackGroundImage);
    }
    dialog->btnOK->Click();
  };
  const HWND runner = AllocateHWnd([&](TMessage& m) {
    if (m.Msg == WM_USER + 78 && script) std::exchange(script, nullptr)();
  });
  const TNotifyEvent modalBefore = Application->OnModalBegin;
  Application->OnModalBegin = [&](TObject*) { PostMessage(runner, WM_USER + 78, 0, 0); };
  designer->btnMenuEditClick(designer->btnMenuEdit);
  Application->OnModalBegin = modalBefore;
  DeallocateHWnd(runner);
  ASSERT_EQ(doc->GetSlideshowThumbMode(0), 1);
  stage->LeaveCreateModule();
  const UnicodeString path = folder.WSub(u"Cover/Cover.kvr");
  ASSERT_TRUE(doc->SaveProject(path, false));

  // The program quit and the project opened by a new one.
  ASSERT_NO_FATAL_FAILURE(Restart(path));
  EnteredStage();
  designer = stage->Designer();
  const char* steps[] = {"opened", "4:3", "16:9"};
  for (int step = 0; step < 3; ++step) {
    SCOPED_TRACE(steps[step]);
    if (step > 0) (step == 1 ? stage->rb43 : stage->rb169)->Click();
    Pump();
    const bool wide = step != 1;
    TDVDMenuFrame* shown = FindMenuFrame(designer->Pages(), 1);
    ASSERT_NE(shown, nullptr);
    const double inDesigner = DesignerShare(shown, kCover);
    const TComPtr<IMenuPageObject> stored = doc->GetDVDMenu(0).As<IMenuPageObject>();
    ASSERT_TRUE(stored);
    TComPtr<IMenuFrameObject> frame;
    ASSERT_EQ(stored->GetFrame(0, frame.Put()), S_OK);
    const double onDisc = DiscShare(doc->GetDVDMenu(0).Get(), frame.Get(), wide ? 16.0 / 9.0 : 4.0 / 3.0,
                                    doc->GetResizeMode(), kCover);
    // The upright picture fills its shape's height: 3/4 of it across.
    EXPECT_NEAR(onDisc, (wide ? 9.0 / 16.0 : 3.0 / 4.0) * 0.75, 0.03);
    EXPECT_NEAR(inDesigner, onDisc, 0.03);
  }
}
