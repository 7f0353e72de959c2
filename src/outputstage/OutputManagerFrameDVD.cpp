// The create stage's DVD panel: burn engines and burners, the product
// check boxes and their folders, the menu and playback options, the TV
// standard and aspect, the disc usage.
#include "controls/KXButton.h"
#include "controls/KXCheckBox.h"
#include "controls/KXComboBox.h"
#include "controls/KXEdit.h"
#include "controls/KXExtCtrls.h"
#include "controls/KXPanel.h"
#include "controls/KXProgressBar.h"
#include "controls/KXRadioButton.h"
#include "menudesign/DVDMenuDesignFrame.h"
#include "app/SmallDialogs.h"
#include "core/BrowseForFolder.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "controls/GlobalHelpers.h"
#include "core/LogUtils.h"
#include "core/MultiLang.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "core/XmlConfig.h"
#include "output/BurnEngine.h"
#include "output/Convertor.h"
#include "output/OutputEncodeFill.h"
#include "outputstage/OutputManagerFrame.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "model/NVProject.h"

namespace {

// Gives an empty pointer when no document is set. Callers declare the result inside an if, so
// without a document the store into the project is skipped while the controls and the stage's own
// fields still change.
TComPtr<IDVDSetting> DVDSettingOf(TNVProjDoc* document) {
  return document ? document->GetDVDSetting() : TComPtr<IDVDSetting>();
}

void ShowRefusal(const char16_t* id) {
  ShowSkinMsgBox(GetLangString(id), static_cast<int>(TMsgBoxKind::Information));
}

}  // namespace

// ---- Burn engines and burners ----------------------------------------------------------------

void TOutputManagerFrame::FillBurnEngines() {
  // Refilling restarts the whole chain: the first engine is selected (index -1 when there is
  // none), then the change handler is called directly so that the current engine, the burner list
  // and the chosen burner all follow from the new list.
  cbBurnEngine->Items()->Clear();
  const Integer count = burnEngines_->GetEngineCount();
  for (Integer i = 0; i < count; ++i) cbBurnEngine->Items()->Add(burnEngines_->GetEngineName(i));
  cbBurnEngine->SetItemIndex(count > 0 ? 0 : -1);
  cbBurnEngineChange(cbBurnEngine);
}

void TOutputManagerFrame::cbBurnEngineChange(TObject*) {
  const Integer index = cbBurnEngine->ItemIndex();
  // The engine has to be current before FillBurnDevices runs, because that method asks for the
  // current engine instead of taking one. With nothing selected (index -1) an empty engine pointer
  // is set.
  burnEngines_->SetCurrentEngine(index >= 0 ? burnEngines_->GetEngine(index) : TComPtr<IBurnEngine>());
  FillBurnDevices();
  cbxBurnDeviceChange(cbxBurnDevice);
}

void TOutputManagerFrame::FillBurnDevices() {
  cbxBurnDevice->Items()->Clear();
  TComPtr<IBurnEngine> engine = burnEngines_->CurrentEngine();
  const Integer count = burnEngines_->GetBurnerCount(engine.Get());
  // UpdateBurnControls and UpdateStartButton work from this flag, not from the list, since the
  // list holds a message line when there is no burner.
  burnerPresent_ = count > 0;
  if (!burnerPresent_) {
    cbxBurnDevice->Items()->Add(GetLangString(u"INF_NoBurnDevice"));
    cbxBurnDevice->SetItemIndex(0);
    return;
  }
  for (Integer i = 0; i < count; ++i) {
    TComPtr<IBurner> burner;
    if (FAILED(engine->GetBurner(i, burner.Put())) || !burner) {
      // A burner the engine cannot deliver ends the list; nothing is chosen.
      LogCallError(u"FillBurnDevices: burner " + IntToStr(i) + u" could not be had");
      return;
    }
    WideString name;
    burner->GetName(&name);
    cbxBurnDevice->Items()->Add(name);
  }
  cbxBurnDevice->SetItemIndex(0);
}

void TOutputManagerFrame::cbxBurnDeviceChange(TObject*) {
  // Burners are listed in the engine's order, one entry each, so a list position is also the index
  // GetBurner takes: the third entry is burner 2.
  SelectedBurnerIndex = cbxBurnDevice->ItemIndex();
  if (TComPtr<IDVDSetting> dvd = DVDSettingOf(document_)) dvd->SetBurnerName(cbxBurnDevice->Text());
}

// ---- Products, Start button and burn controls -------------------------------------------------

void TOutputManagerFrame::UpdateBurnControls() {
  // Both inputs, the check box and the presence of a burner, go through one rule, and its result
  // drives the controls as well as the project's burn flag.
  const TBurnControlStates states = BurnControlStates(cbBurnSetting->Checked(), burnerPresent_);
  cbBurnSetting->SetEnabled(states.BurnSetting);
  for (TControl* control : std::initializer_list<TControl*>{cbxBurnDevice, cbxCopyCount, cbBurnEngine})
    control->SetEnabled(states.BurnOptions);
  // The volume label depends on the image check box too, which is why cbGenIsoClick also comes
  // through here.
  edtVolume->SetEnabled(VolumeLabelEnabled(states, cbGenIso->Checked()));
  if (TComPtr<IDVDSetting> dvd = DVDSettingOf(document_)) dvd->SetBurn(states.BurnOptions);
}

void TOutputManagerFrame::UpdateStartButton() {
  TDVDProducts products;
  products.Burn = cbBurnSetting->Checked();
  products.BurnerPresent = burnerPresent_;
  products.Image = cbGenIso->Checked();
  products.Folder = cbGenDVDFiles->Checked();
  btnStart->SetVisible(true);
  // Kind 9 is judged as a disc, for which the products gathered above are filled in; every other
  // kind is judged as a file.
  btnStart->SetEnabled(StartButtonEnabled(kind_ == 9 ? TOutputKind::Disc : TOutputKind::File, products));
}

void TOutputManagerFrame::cbBurnSettingClick(TObject*) {
  UpdateBurnControls();
  UpdateStartButton();
}

void TOutputManagerFrame::cbGenDVDFilesClick(TObject*) {
  // A ticked box counts only together with a path. Ticked with an empty field gives false, and
  // that value goes to the project, the field's enabling and the user's settings alike.
  const bool on = cbGenDVDFiles->Checked() && !beDVDPath->Text().empty();
  if (TComPtr<IDVDSetting> dvd = DVDSettingOf(document_)) dvd->SetMakeFolder(on);
  beDVDPath->SetEnabled(on);
  if (UserConfig) UserConfig->SetBool(u"Output", u"IsGenDVDFolder", on);
  UpdateStartButton();
}

void TOutputManagerFrame::cbGenIsoClick(TObject*) {
  const bool on = cbGenIso->Checked() && !beIsoPath->Text().empty();
  if (TComPtr<IDVDSetting> dvd = DVDSettingOf(document_)) dvd->SetMakeIso(on);
  beIsoPath->SetEnabled(on);
  if (UserConfig) UserConfig->SetBool(u"Output", u"IsGenISO", on);
  // Needed besides the Start button's update, because the volume label field follows the image
  // choice.
  UpdateBurnControls();
  UpdateStartButton();
}

// ---- Menu, playback, TV standard, aspect, quality ------------------------------------------------

void TOutputManagerFrame::cbDisableMenuClick(TObject*) {
  // The box is worded negatively: ticked means no menu, so the value is turned round once here and
  // used as "menu wanted" below.
  const bool menu = !cbDisableMenu->Checked();
  if (TComPtr<IDVDSetting> dvd = DVDSettingOf(document_)) dvd->SetMenuEnabled(menu);
  rbtnNoLoop->SetEnabled(menu);
  rbtnLoop->SetEnabled(menu);
  if (designer_) designer_->SetMenuEnabled(menu);
  // Comes after the project has taken the menu choice, since the estimate is asked of the
  // document.
  UpdateDiscSpace();
}

void TOutputManagerFrame::rbtnLoopClick(TObject*) {
  loop_ = true;
  if (TComPtr<IDVDSetting> dvd = DVDSettingOf(document_)) dvd->SetLoop(true);
}

void TOutputManagerFrame::rbtnNoLoopClick(TObject*) {
  loop_ = false;
  if (TComPtr<IDVDSetting> dvd = DVDSettingOf(document_)) dvd->SetLoop(false);
}

void TOutputManagerFrame::AspectClick(TObject*) { ApplyAspectChange(); }

void TOutputManagerFrame::ApplyAspectChange() {
  const Integer kind = GetAspectKind(rb169->Checked());
  if (designer_) {
    // The designer is told the new aspect before it rebuilds. Without a designer only the stage's
    // own aspect kind changes.
    designer_->SetAspect(kind);
    designer_->RebuildForAspect();
  }
  aspectKind_ = kind;
}

// The leading :: calls the free function; inside the class the plain name would find this member,
// which takes no arguments. The 16:9 choice is passed along with the standard.
void TOutputManagerFrame::ApplyTVStandard() {
  ::ApplyTVStandard(params_, rbtnPAL->Checked() ? TTVStandard::PAL : TTVStandard::NTSC, rb169->Checked());
}

void TOutputManagerFrame::rbtnTVStandardClick(TObject*) {
  ApplyTVStandard();
  // Kept with the project at once: a save without a disc made keeps it too.
  StoreRecord();
}

void TOutputManagerFrame::BtnStandardClick(TObject*) {
  const Integer answer = ShowCountryList();
  // 1 selects NTSC and 0 selects PAL. Any other answer leaves the buttons as they were, and the
  // standing choice is applied and stored again.
  if (answer == 1)
    rbtnNTSC->SetChecked(true);
  else if (answer == 0)
    rbtnPAL->SetChecked(true);
  ApplyTVStandard();
  StoreRecord();
}

void TOutputManagerFrame::SelectDefaultTVStandard() {
  if (DefaultTVStandard() == TTVStandard::NTSC)
    rbtnNTSC->SetChecked(true);
  else
    rbtnPAL->SetChecked(true);
}

void TOutputManagerFrame::SetVideoQuality() {
  ::SetVideoQuality(params_, cbxVideoQuality->ItemIndex());
  // The usage is worked out from the record's bitrates, so it has to follow the quality change.
  UpdateDiscSpace();
}

void TOutputManagerFrame::cbxVideoQualityChange(TObject*) { SetVideoQuality(); }

void TOutputManagerFrame::PrepareDVDParams() {
  // Brings the record in line with the controls as they stand now: quality, TV standard and
  // aspect. The disc usage is refreshed on the way.
  SetVideoQuality();
  ApplyTVStandard();
}

void TOutputManagerFrame::cbxDVDCapacityChange(TObject*) { UpdateDiscSpace(); }

// ---- Disc usage ------------------------------------------------------------------------------------

void TOutputManagerFrame::UpdateDiscSpace() {
  // Without a document the estimate is 0, and the bar and label are still set. Label, skin and
  // position come from one DiscUsage result, so they agree with each other.
  const Int64 estimate = document_ ? document_->EstimateOutputSize(params_.VideoBitrate, params_.AudioBitrate) : 0;
  const TDiscUsage usage = DiscUsage(estimate, cbxDVDCapacity->ItemIndex());
  lblDiscTotolSize->SetCaption(usage.Label);
  pbDiscSpace->SetSkinName(usage.Skin);
  pbDiscSpace->SetPosition(usage.Position);
}

// ---- Folders ---------------------------------------------------------------------------------------

void TOutputManagerFrame::FollowProjectName() {
  // Does nothing once ChooseIsoFile has taken a file from the user, or while there are no path
  // settings to read the project's name from.
  if (!imageFollowsProject_ || !paths_) return;
  WideString name;
  paths_->GetProjectName(&name);
  // The field's present text is an input, so each new image path is built from the one shown
  // before.
  const UnicodeString image = ProjectImageFile(beIsoPath->Text(), name, UserMode);
  beIsoPath->SetText(image);
  paths_->SetIsoFile(image);
}

void TOutputManagerFrame::ChooseDVDFolder() {
  UnicodeString chosen;
  // Cancelling, or failing either check below, returns before anything is written: the field, the
  // path settings and the user's settings keep the old folder together.
  if (!BrowseForFolder(GetLangString(u"INF_SelectFolder"), beDVDPath->Text(), chosen)) return;
  if (!IsAnsiSafeText(chosen)) {
    ShowRefusal(u"INF_NotSupportUnicodeFile");
    return;
  }
  if (!CheckTargetFolder(chosen)) return;
  LogInfo(u"Video output Dir:" + chosen);
  beDVDPath->SetText(chosen);
  if (paths_) paths_->SetOutputFolder(chosen);
  if (UserConfig) UserConfig->SetString(u"ProjectPathSetting", u"OutputPath", chosen);
}

void TOutputManagerFrame::ChooseIsoFile() {
  TSaveDialog dialog(this);
  dialog.SetTitle(GetLangString(u"SaveISO"));
  dialog.SetFilter(GetLangString(u"INF_ISOImageFile"));
  dialog.SetDefaultExt(u"iso");
  const UnicodeString current = beIsoPath->Text();
  // The field may hold a folder or a file. An existing folder D:\Discs opens as it is with no name
  // proposed; D:\Discs\Trip.iso opens D:\Discs and proposes Trip.iso.
  dialog.SetInitialDir(WideDirectoryExists(current) ? current : WideExtractFileDir(current));
  if (!WideDirectoryExists(current)) dialog.SetFileName(WideExtractFileName(current));
  if (!dialog.Execute()) return;
  const UnicodeString chosen = dialog.FileName();
  const UnicodeString folder = WideExtractFileDir(chosen);
  if (!IsAnsiSafeText(folder)) {
    ShowRefusal(u"INF_NotSupportUnicodeFile");
    return;
  }
  if (!CheckTargetFolder(folder)) return;
  // The extension is forced whatever was typed: Trip.img becomes Trip.iso.
  const UnicodeString image = WideChangeFileExt(chosen, u".iso");
  // From here on FollowProjectName leaves the image alone. Cleared only after the checks, so a
  // cancelled or refused choice keeps the image following the project.
  imageFollowsProject_ = false;
  beIsoPath->SetText(image);
  if (paths_) paths_->SetIsoFile(image);
  if (UserConfig) UserConfig->SetString(u"ProjectPathSetting", u"ISOImageFile", Trim(image));
}
