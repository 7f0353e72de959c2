/*
 * Runs the create stage: it loads the disc choices from the user's settings and the project, wires
 * the controls, makes the menu designer when first needed and writes the choices back.
 * InitOutputPage prepares the page in a fixed order, because the paths depend on the output kind
 * and on whether a burner was found. After that, EnterCreateModule and LeaveCreateModule enclose
 * each visit. The encode record params_ carries the chosen TV standard from the controls into the
 * project, and the standard is also kept apart with the disc's settings. The output folder is a
 * user setting shared with the video file page, so it is compared again on entry.
 */
#include "outputstage/OutputManagerFrame.h"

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
#include "menudesign/DVDMenuDesignFrame.h"
#include "menudesign/DVDMenuResMgr.h"
#include "menudesign/MenuDesignerAccess.h"
#include "controls/WebPages.h"
#include "core/AppMessages.h"
#include "core/LogUtils.h"
#include "core/MultiLang.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "core/XmlConfig.h"
#include "output/BurnEngine.h"
#include "output/Convertor.h"
#include "output/CreateVideo.h"
#include "output/OutputEncodeFill.h"
#include "output/ProfilePane.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/user/Clipboard.h"
#include "platform/vcl/Forms.h"
#include "model/NVProject.h"

namespace {

// UserConfig may be null; reads through these helpers then give the caller's default.
bool ConfigBool(const char16_t* section, const char16_t* key, bool def) {
  return UserConfig ? UserConfig->GetBool(section, key, def) : def;
}
Integer ConfigInt(const char16_t* section, const char16_t* key, Integer def) {
  return UserConfig ? UserConfig->GetInt(section, key, def) : def;
}
UnicodeString ConfigString(const char16_t* section, const char16_t* key, const UnicodeString& def) {
  return UserConfig ? UserConfig->GetString(section, key, def) : def;
}
// Without a configuration, writes are dropped silently, so callers need no check of their own.
void SetConfigBool(const char16_t* section, const char16_t* key, bool value) {
  if (UserConfig) UserConfig->SetBool(section, key, value);
}
void SetConfigInt(const char16_t* section, const char16_t* key, Integer value) {
  if (UserConfig) UserConfig->SetInt(section, key, value);
}
void SetConfigString(const char16_t* section, const char16_t* key, const UnicodeString& value) {
  if (UserConfig) UserConfig->SetString(section, key, value);
}

// Ctrl+C in a path edit puts the whole text on the clipboard (the edits are
// read-only, so the selection may be empty).
void CopyPathOnCtrlC(TKXButtonEdit* edit) {
  // The handler belongs to the edit it captures, so the pointer lasts as long as the handler does.
  edit->OnKeyDown = [edit](TObject*, Word& key, TShiftState shift) {
    // Alt is excluded because AltGr arrives as Ctrl+Alt on Windows, and AltGr+C is not a copy.
    if ((key == 'C' || key == 'c') && shift.Contains(ssCtrl) && !shift.Contains(ssAlt)) {
      SetClipboardText(edit->Text());
      // A zeroed key counts as handled, so the edit does not go on to copy its own selection over
      // the text just placed.
      key = 0;
    }
  };
}

}  // namespace

// The quoted names tie the design's components and events to these members, odd spellings
// included; a name changed on one side only no longer matches.
LUMIVO_PUBLISHED(TOutputManagerFrame) {
  p.Field(u"btnToDVD", &TOutputManagerFrame::btnToDVD)
   .Field(u"btnToComputer", &TOutputManagerFrame::btnToComputer)
   .Field(u"btnHD", &TOutputManagerFrame::btnHD)
   .Field(u"btniPod", &TOutputManagerFrame::btniPod)
   .Field(u"btnMobile", &TOutputManagerFrame::btnMobile)
   .Field(u"btnYoutube", &TOutputManagerFrame::btnYoutube)
   .Field(u"pnlLeft", &TOutputManagerFrame::pnlLeft)
   .Field(u"btnFacebook", &TOutputManagerFrame::btnFacebook)
   .Field(u"btnTwitter", &TOutputManagerFrame::btnTwitter)
   .Field(u"pnlVideo", &TOutputManagerFrame::pnlVideo)
   .Field(u"pnlYou2B", &TOutputManagerFrame::pnlYou2B)
   .Field(u"pnlDVDSetting", &TOutputManagerFrame::pnlDVDSetting)
   .Field(u"pnlBurn", &TOutputManagerFrame::pnlBurn)
   .Field(u"lblDVDCapacity", &TOutputManagerFrame::lblDVDCapacity)
   .Field(u"cbxDVDCapacity", &TOutputManagerFrame::cbxDVDCapacity)
   .Field(u"lblDiscSpace", &TOutputManagerFrame::lblDiscSpace)
   .Field(u"pbDiscSpace", &TOutputManagerFrame::pbDiscSpace)
   .Field(u"lblDiscTotolSize", &TOutputManagerFrame::lblDiscTotolSize)
   .Field(u"btnStart", &TOutputManagerFrame::btnStart)
   .Field(u"pcDVDParameter", &TOutputManagerFrame::pcDVDParameter)
   .Field(u"tsOutputSetting", &TOutputManagerFrame::tsOutputSetting)
   .Field(u"cbBurnSetting", &TOutputManagerFrame::cbBurnSetting)
   .Field(u"gbOutputSetting", &TOutputManagerFrame::gbOutputSetting)
   .Field(u"cbGenDVDFiles", &TOutputManagerFrame::cbGenDVDFiles)
   .Field(u"beDVDPath", &TOutputManagerFrame::beDVDPath)
   .Field(u"cbGenIso", &TOutputManagerFrame::cbGenIso)
   .Field(u"beIsoPath", &TOutputManagerFrame::beIsoPath)
   .Field(u"tsOptions", &TOutputManagerFrame::tsOptions)
   .Field(u"lblBurnEngine", &TOutputManagerFrame::lblBurnEngine)
   .Field(u"cbBurnEngine", &TOutputManagerFrame::cbBurnEngine)
   .Field(u"lblBurnDevice", &TOutputManagerFrame::lblBurnDevice)
   .Field(u"cbxBurnDevice", &TOutputManagerFrame::cbxBurnDevice)
   .Field(u"lblVolume", &TOutputManagerFrame::lblVolume)
   .Field(u"edtVolume", &TOutputManagerFrame::edtVolume)
   .Field(u"lblCopyCount", &TOutputManagerFrame::lblCopyCount)
   .Field(u"cbxCopyCount", &TOutputManagerFrame::cbxCopyCount)
   .Field(u"lblVideoQuality", &TOutputManagerFrame::lblVideoQuality)
   .Field(u"cbxVideoQuality", &TOutputManagerFrame::cbxVideoQuality)
   .Field(u"tsDVDMenu", &TOutputManagerFrame::tsDVDMenu)
   .Field(u"cbDisableMenu", &TOutputManagerFrame::cbDisableMenu)
   .Field(u"rbtnLoop", &TOutputManagerFrame::rbtnLoop)
   .Field(u"rbtnNoLoop", &TOutputManagerFrame::rbtnNoLoop)
   .Field(u"gbTVSettting", &TOutputManagerFrame::gbTVSettting)
   .Field(u"rbtnNTSC", &TOutputManagerFrame::rbtnNTSC)
   .Field(u"rbtnPAL", &TOutputManagerFrame::rbtnPAL)
   .Field(u"BtnStandard", &TOutputManagerFrame::BtnStandard)
   .Field(u"lblAspect", &TOutputManagerFrame::lblAspect)
   .Field(u"rb169", &TOutputManagerFrame::rb169)
   .Field(u"rb43", &TOutputManagerFrame::rb43)
   .Method(u"SkinFrameResize", &TOutputManagerFrame::SkinFrameResize)
   .Method(u"btnToDVDClick", &TOutputManagerFrame::btnToDVDClick)
   .Method(u"btnYoutubeClick", &TOutputManagerFrame::btnYoutubeClick)
   .Method(u"TargetButtonClick", &TOutputManagerFrame::TargetButtonClick)
   .Method(u"cbBurnEngineChange", &TOutputManagerFrame::cbBurnEngineChange)
   .Method(u"cbxBurnDeviceChange", &TOutputManagerFrame::cbxBurnDeviceChange)
   .Method(u"cbBurnSettingClick", &TOutputManagerFrame::cbBurnSettingClick)
   .Method(u"cbGenDVDFilesClick", &TOutputManagerFrame::cbGenDVDFilesClick)
   .Method(u"cbGenIsoClick", &TOutputManagerFrame::cbGenIsoClick)
   .Method(u"cbDisableMenuClick", &TOutputManagerFrame::cbDisableMenuClick)
   .Method(u"rbtnLoopClick", &TOutputManagerFrame::rbtnLoopClick)
   .Method(u"rbtnNoLoopClick", &TOutputManagerFrame::rbtnNoLoopClick)
   .Method(u"AspectClick", &TOutputManagerFrame::AspectClick)
   .Method(u"rbtnTVStandardClick", &TOutputManagerFrame::rbtnTVStandardClick)
   .Method(u"BtnStandardClick", &TOutputManagerFrame::BtnStandardClick)
   .Method(u"cbxVideoQualityChange", &TOutputManagerFrame::cbxVideoQualityChange)
   .Method(u"cbxDVDCapacityChange", &TOutputManagerFrame::cbxDVDCapacityChange)
   .Method(u"btnStartClick", &TOutputManagerFrame::btnStartClick);
}

// Lets other code ask for a fresh disc space display by message instead of calling the frame.
LUMIVO_MESSAGE_MAP(TOutputManagerFrame) { m.On(WM_UPDATEDISCSPACE, &TOutputManagerFrame::WMUpdateDiscSpace); }

TOutputManagerFrame::TOutputManagerFrame(TComponent* owner) : TSkinFrame(owner) {}

TOutputManagerFrame::~TOutputManagerFrame() {
  // The registration points into this frame: it goes with it.
  if (CurrentDesigner == &designerAccess_) SetCurrentDesigner(nullptr);
}

void TOutputManagerFrame::AfterConstruction() {
  TSkinFrame::AfterConstruction();
  TranslateFrame(this);
  TLanguageItem* language = LanguageMgr()->CurrentItem();
  if (language && language->Id() != u"ENU") {
    // Longer captions: the check boxes widen and what stands beside them moves right.
    cbDisableMenu->SetWidth(150);
    cbBurnSetting->SetWidth(150);
    gbTVSettting->SetLeft(162);
    gbOutputSetting->SetLeft(162);
    for (TKXButtonEdit* edit : {beIsoPath, beDVDPath}) {
      edit->SetLeft(202);
      edit->SetWidth(368);
    }
    pbDiscSpace->SetLeft(256);
    pbDiscSpace->SetWidth(254);
    edtVolume->SetLeft(256);
  }
  // UpdateDiscSpace and others can tell the disc by position: item 0 is D5 and item 1 is D9, so
  // the order matters.
  cbxDVDCapacity->Items()->Clear();
  cbxDVDCapacity->Items()->Add(u"D5");
  cbxDVDCapacity->Items()->Add(u"D9");
  cbxDVDCapacity->SetItemIndex(0);
  cbxVideoQuality->Items()->Clear();
  for (const char16_t* id : {u"INF_VideoQualityNormal", u"INF_VideoQualityHigh", u"INF_VideoQualityVeryHigh"})
    cbxVideoQuality->Items()->Add(GetLangString(id));
  // Index 2 is the last of the three qualities, the same value LoadDVDAdvancedSettings falls back
  // to.
  cbxVideoQuality->SetItemIndex(2);
  // Taken before a project is read into the edit, so it holds the design's own label, which
  // ReadProjectDiscChoices uses for a project without one.
  formVolumeLabel_ = edtVolume->Text();
  WireControls();
  // A default manager, so there is one for InitOutputPage to ask; SetBurnEngines may replace it
  // before then.
  burnEngines_ = std::make_unique<TBurnEngineManager>();
}

void TOutputManagerFrame::WireControls() {
  // The volume label takes only the keys a disc's label may hold.
  edtVolume->OnKeyPress = [](TObject*, WideChar& key) {
    // A zeroed character is swallowed, so a refused key leaves the text as it was.
    if (!VolumeLabelKeyAccepted(key)) key = 0;
  };
  // The label is the project's as soon as it is typed: a save keeps it
  // whether or not a disc was made since.
  edtVolume->OnChange = [this](TObject*) {
    // Filling the edit from a project raises this event too. Without the flag, the design's label
    // shown for an unlabelled project would be written into it as if typed.
    if (readingProject_ || !document_) return;
    if (TComPtr<IDVDSetting> dvd = document_->GetDVDSetting()) dvd->SetVolumeLabel(edtVolume->Text());
  };
  CopyPathOnCtrlC(beDVDPath);
  CopyPathOnCtrlC(beIsoPath);
  beDVDPath->OnButtonClick = [this](TObject*) { ChooseDVDFolder(); };
  beIsoPath->OnButtonClick = [this](TObject*) { ChooseIsoFile(); };
  // Each handler captures its own button by value; capturing the loop variable by reference would
  // leave it dangling after the loop.
  for (TKXSkinButton* button : {btnToComputer, btnHD, btniPod, btnMobile})
    button->OnMouseEnter = [this, button](TObject*) { TargetEnter(button); };
  // These two open no chooser of their own, so entering them closes one left open by a
  // neighbouring button.
  for (TKXSkinButton* button : {btnToDVD, btnYoutube})
    button->OnMouseEnter = [this](TObject*) {
      if (openChooser_) openChooser_->CloseUp();
    };
  btnYoutube->OnMouseLeave = [this](TObject*) { pnlVideo->SetVisible(true); };
  // The share pages: their addresses are settings, empty as shipped, and
  // nothing opens without one.
  btnFacebook->OnClick = [](TObject*) { ShareOnFacebook(); };
  btnTwitter->OnClick = [](TObject*) { ShareOnTwitter(); };
}

// Keeps a copy that MakeDesigner hands over, so a call made after the designer exists does not
// reach it.
void TOutputManagerFrame::SetMenuLibraryPlaces(const TMenuLibraryPlaces& places) {
  libraryPlaces_ = std::make_unique<TMenuLibraryPlaces>(places);
}

// Replaces the manager and destroys the old one. The engine box is not refilled here, so this
// belongs before InitOutputPage.
void TOutputManagerFrame::SetBurnEngines(TComPtr<IBurnEngineManager> manager) {
  burnEngines_ = std::make_unique<TBurnEngineManager>(std::move(manager));
}

// Keeps the global OutputKind equal to the frame's own kind; setting kind_ directly would let them
// drift apart.
void TOutputManagerFrame::SetKind(Integer kind) {
  kind_ = kind;
  OutputKind = kind;
}

UnicodeString TOutputManagerFrame::GetProfileFolder() { return ProfileFolder(); }

// The designer is created on demand, so a resize before that has nothing to redraw.
void TOutputManagerFrame::SkinFrameResize(TObject*) {
  if (designer_) designer_->Invalidate();
}

void TOutputManagerFrame::WMUpdateDiscSpace(TMessage&) { UpdateDiscSpace(); }

// ---- Initialisation, entering and leaving ---------------------------------------------------

void TOutputManagerFrame::InitOutputPage() {
  // The value 3 selects 16:9 in this frame and other values select 4:3, so a setting never written
  // gives 16:9.
  aspectKind_ = ConfigInt(u"ProjectWizard", u"aspect", 3);
  FillBurnEngines();
  // Found out before the paths are loaded, because LoadOutputPaths restores the burn check box
  // only when there is a burner.
  burnerPresent_ = HasBurner(*burnEngines_, burnEngines_->CurrentEngine().Get());
  if (document_) paths_ = document_->GetPathSetting();
  // LoadOutputPaths tests the kind to pick the project's output folder, so it is set first.
  SetKind(9);
  LoadOutputPaths();
  LoadDVDAdvancedSettings();
  // Comes after the user's settings, since it puts the project's label and TV standard into the
  // page.
  ReadProjectDiscChoices();
  UpdateBurnControls();
  CreateChoosers();
  // The stage buttons stay hidden until EnterCreateModule shows them.
  SetStageButtonsVisible(false);
}

// The library places and the aspect are handed over before the designer is registered, so code
// that reaches it through the registration finds it set up.
void TOutputManagerFrame::MakeDesigner() {
  TDVDMenuDesignFrame* designer = CreateDVDMenuDesignFrame(pnlDVDSetting, document_);
  if (libraryPlaces_) designer->SetLibraryPlaces(*libraryPlaces_);
  designer->SetAspect(aspectKind_);
  SetDVDMenuDesignFrame(designer);
}

// Needs an existing designer; the flag stays set until LeaveCreateModule clears it.
void TOutputManagerFrame::EnterDesigner() {
  designer_->EnterMenuModule();
  designerEntered_ = true;
}

// Returns true only when this call made the designer, so a caller can tell a new one from one
// already there.
bool TOutputManagerFrame::EnsureDesigner() {
  if (designer_) return false;
  MakeDesigner();
  return true;
}

// Keeps the frame's pointer and the global registration in step. The registration refers to a
// member of this frame, which is why the destructor withdraws it.
void TOutputManagerFrame::SetDVDMenuDesignFrame(TDVDMenuDesignFrame* designer) {
  designer_ = designer;
  // The cast gives null for a null designer or one that does not implement the interface.
  designerAccess_ = dynamic_cast<IMenuDesigner*>(designer);
  SetCurrentDesigner(&designerAccess_);
}

void TOutputManagerFrame::EnterCreateModule() {
  LogInfo(u"--------------Enter Create Module--------------");
  SetStageButtonsVisible(true);
  FollowProjectName();
  // Made on the first entry and kept afterwards, so later visits find the same designer.
  if (!designer_) MakeDesigner();
  // The video file page may have changed the shared folder since the last visit.
  if (pnlDVDSetting->Visible()) FollowSharedOutputFolder();
  if (videoFrame_ && pnlVideo->Visible()) videoFrame_->UpdateDiskFree();
  // Other kinds skip the designer and the DVD defaults; only the disc space below is refreshed for
  // them.
  if (kind_ == 9 && pnlDVDSetting->Visible()) {
    EnterDesigner();
    btnToDVD->SetDown(true);
    // The handler is called directly, so the page reaches the state a press would give without
    // relying on SetDown to raise the event.
    btnToDVDClick(btnToDVD);
    designer_->BringToFront();
    // The defaults go into the record first, so the standard and quality applied below have the
    // last word.
    SetDVDEncodeDefaults(params_, cbxVideoQuality->ItemIndex());
    if (aspectKind_ == 3)
      rb169->SetChecked(true);
    else
      rb43->SetChecked(true);
    // The record follows the chosen standard from here on: leaving the page
    // stores it in the project.
    ApplyTVStandard();
    // Puts the quality chosen in the box on top of the defaults, after the standard is settled.
    SetVideoQuality();
    // A menu switched off earlier has to be applied again, as the designer was entered afresh
    // above.
    if (cbDisableMenu->Checked()) cbDisableMenuClick(cbDisableMenu);
  }
  UpdateDiscSpace();
}

void TOutputManagerFrame::LeaveCreateModule() {
  // Stored first, while the controls and the record still hold this visit's choices.
  StoreOutputSettings();
  // The designer is left but not destroyed, ready for the next entry.
  if (designer_) designer_->LeaveMenuModule(false);
  designerEntered_ = false;
  SetStageButtonsVisible(false);
  LogInfo(u"--------------Leave Output Module--------------");
}

// The leading :: picks the free function; the plain name would find this method. The temporary
// smart pointer keeps the format setting alive until the call ends, and without a document null is
// passed.
void TOutputManagerFrame::ReadProjectDVDSettings() {
  ::ReadProjectDVDSettings(params_, document_ ? document_->GetEncodeFormatSetting().Get() : nullptr);
}

void TOutputManagerFrame::ReadProjectDiscChoices() {
  // Tells the label's OnChange handler that the text comes from the project, not from the user.
  readingProject_ = true;
  // Clears the flag however the method ends, an exception included; left set, it would stop typed
  // labels from reaching the project.
  struct TReadEnd {
    bool& flag;
    ~TReadEnd() { flag = false; }
  } readEnd{readingProject_};
  WideString label;
  TOutputEncodeParams stored{};
  Integer discNorm = 0;
  if (document_) {
    if (TComPtr<IDVDSetting> dvd = document_->GetDVDSetting()) {
      dvd->GetVolumeLabel(&label);
      dvd->GetTVStandard(&discNorm);
    }
    if (TComPtr<IEncodeFormatSetting> format = document_->GetEncodeFormatSetting()) format->ReadParams(&stored);
  }
  // A project without a label gets the design's own, not the one left by the project shown before.
  edtVolume->SetText(label.empty() ? formVolumeLabel_ : UnicodeString(label));
  // The disc's own standard; a project that does not keep one had only the
  // record, which then held the disc's.
  if (discNorm == onNormNTSC || discNorm == onNormPAL) stored.Norm = discNorm;
  // The disc's standard comes first, then the record's, then the default. A PAL disc with an NTSC
  // record therefore selects PAL, and a project with neither gets the default.
  if (stored.Norm == onNormNTSC)
    rbtnNTSC->SetChecked(true);
  else if (stored.Norm == onNormPAL)
    rbtnPAL->SetChecked(true);
  else
    SelectDefaultTVStandard();
  // The record takes the standard at once: it is what the page writes into
  // the project when it is left. The aspect stays the page's own.
  ::ApplyTVStandard(params_, rbtnPAL->Checked() ? TTVStandard::PAL : TTVStandard::NTSC, aspectKind_ == 3);
}

// ---- Paths and settings ------------------------------------------------------------------------

UnicodeString TOutputManagerFrame::VideoOutputFolder() const {
  // Empty until the video file page has been made.
  return videoFrame_ ? videoFrame_->OutputFolder() : UnicodeString();
}

// Reads the folder and image path, then the output check boxes. The default covers a missing
// setting, but one stored as an empty text needs the separate checks, which also write the default
// back.
void TOutputManagerFrame::LoadOutputPaths() {
  const UnicodeString folder = DefaultOutputFolder();
  // A place the user chose that went away since stays chosen, as the video
  // file page keeps it (they share the setting): Start names it as gone,
  // rather than the disc's files going elsewhere without a word. Only a
  // place never set takes the default.
  UnicodeString dvdPath = ConfigString(u"ProjectPathSetting", u"OutputPath", folder);
  if (dvdPath.empty()) {
    dvdPath = folder;
    SetConfigString(u"ProjectPathSetting", u"OutputPath", dvdPath);
  }
  UnicodeString isoPath = ConfigString(u"ProjectPathSetting", u"ISOImageFile", folder);
  if (isoPath.empty()) {
    isoPath = folder;
    SetConfigString(u"ProjectPathSetting", u"ISOImageFile", isoPath);
  }
  beDVDPath->SetText(dvdPath);
  beIsoPath->SetText(isoPath);
  // Worked out from the path just loaded, before FollowProjectName is called.
  imageFollowsProject_ = ImageFollowsProject(isoPath);
  FollowProjectName();
  // Kind 9 takes the DVD folder and other kinds take the video page's folder, the same choice
  // StoreOutputSettings makes on leaving.
  if (paths_) paths_->SetOutputFolder(kind_ == 9 ? beDVDPath->Text() : VideoOutputFolder());
  cbGenIso->SetChecked(ConfigBool(u"Output", u"IsGenISO", false));
  cbGenDVDFiles->SetChecked(ConfigBool(u"Output", u"IsGenDVDFolder", true));
  // Without a burner the box keeps its design state and the saved choice is not consulted.
  if (burnerPresent_) cbBurnSetting->SetChecked(ConfigBool(u"Output", u"IsBurn", true));
  // The handlers are called by hand so that what depends on the boxes matches the loaded values,
  // even where setting a box changed nothing.
  cbGenDVDFilesClick(cbGenDVDFiles);
  cbGenIsoClick(cbGenIso);
  if (kind_ == 9) ShowDVDPanel(true);
  // Last, once the paths and boxes it may depend on are loaded.
  UpdateStartButton();
}

void TOutputManagerFrame::FollowSharedOutputFolder() {
  // The video file page and this page share the folder: one chosen there
  // shows here, and the DVD is made there.
  const UnicodeString shared = ConfigString(u"ProjectPathSetting", u"OutputPath", UnicodeString());
  // Trailing backslashes are ignored, so "D:\Movies\" and "D:\Movies" count as the same folder and
  // the edit is left alone.
  if (shared.empty() || WideExcludeTrailingBackslash(shared) == WideExcludeTrailingBackslash(beDVDPath->Text()))
    return;
  beDVDPath->SetText(shared);
  // The project's folder follows only for kind 9, where the DVD path is the output folder.
  if (paths_ && kind_ == 9) paths_->SetOutputFolder(shared);
}

void TOutputManagerFrame::LoadDVDAdvancedSettings() {
  Integer quality = ConfigInt(u"DVDAdvanceSetting", u"VideoQuality", 2);
  // The box holds three items, so 0 to 2 are valid; a stored -1 or 7 becomes 2 instead of
  // selecting nothing.
  if (quality < 0 || quality >= cbxVideoQuality->Items()->Count()) quality = 2;
  cbxVideoQuality->SetItemIndex(quality);
  rbtnLoop->SetChecked(ConfigBool(u"DVDAdvanceSetting", u"Loop", true));
  // Set as the opposite of Loop, so exactly one of the pair is chosen whatever was stored.
  rbtnNoLoop->SetChecked(!rbtnLoop->Checked());
  // Mirrors the button, because SaveDVDOutputSettings writes this field into the project.
  loop_ = rbtnLoop->Checked();
  cbxCopyCount->Items()->Clear();
  // The number of copies is the item's index plus one: item 0 reads 1 and item 9 reads 10.
  for (int i = 1; i <= 10; ++i) cbxCopyCount->Items()->Add(IntToStr(i));
  cbxCopyCount->SetItemIndex(0);
}

// Writes the choices to the project's path and disc settings, then to the user's settings, so that
// new projects start from them. The project parts are skipped when there is no document or path
// setting.
void TOutputManagerFrame::SaveDVDOutputSettings() {
  if (paths_) {
    paths_->SetOutputFolder(beDVDPath->Text());
    paths_->SetIsoFile(beIsoPath->Text());
  }
  // Without a burner the project is told not to burn, whatever the box shows.
  const bool burn = burnerPresent_ && cbBurnSetting->Checked();
  if (document_)
    if (TComPtr<IDVDSetting> dvd = document_->GetDVDSetting()) {
      dvd->SetVolumeLabel(edtVolume->Text());
      dvd->SetBurn(burn);
      // A ticked box with an empty path counts as off, so no image is asked for without a place to
      // put it; the folder choice below follows the same rule.
      dvd->SetMakeIso(cbGenIso->Checked() && !beIsoPath->Text().empty());
      dvd->SetMakeFolder(cbGenDVDFiles->Checked() && !beDVDPath->Text().empty());
      // The box says "disable" while the project stores "enabled", hence the negation.
      dvd->SetMenuEnabled(!cbDisableMenu->Checked());
      dvd->SetLoop(loop_);
    }
  // The TV standard the disc is made in is kept with the project.
  StoreRecord();
  // The user's settings keep the box itself, even when an empty path turned the choice off for the
  // project.
  SetConfigBool(u"Output", u"IsGenISO", cbGenIso->Checked());
  SetConfigBool(u"Output", u"IsGenDVDFolder", cbGenDVDFiles->Checked());
  // Skipped without a burner, so a choice saved while one was present is not overwritten.
  if (burnerPresent_) SetConfigBool(u"Output", u"IsBurn", cbBurnSetting->Checked());
  SetConfigBool(u"DVDAdvanceSetting", u"DisableMenu", cbDisableMenu->Checked());
  SetConfigBool(u"DVDAdvanceSetting", u"NoLoop", rbtnNoLoop->Checked());
  SetConfigBool(u"DVDAdvanceSetting", u"Loop", rbtnLoop->Checked());
  // Stores the position in the list, which LoadDVDAdvancedSettings checks against the number of
  // items when it reads it back.
  SetConfigInt(u"DVDAdvanceSetting", u"VideoQuality", cbxVideoQuality->ItemIndex());
}

// Used both by the full save and on leaving the page, so the two keep the same record and
// standard. The standard is taken from the buttons, not from the record.
void TOutputManagerFrame::StoreRecord() {
  if (!document_) return;
  if (TComPtr<IEncodeFormatSetting> format = document_->GetEncodeFormatSetting()) format->WriteParams(&params_);
  // The disc's standard apart from the record, which a file build refills.
  if (TComPtr<IDVDSetting> dvd = document_->GetDVDSetting())
    dvd->SetTVStandard(rbtnPAL->Checked() ? onNormPAL : onNormNTSC);
}

// The smaller save LeaveCreateModule uses: the record, the standard and the paths go into the
// project, while the disc options and the user's settings are left to SaveDVDOutputSettings.
void TOutputManagerFrame::StoreOutputSettings() {
  if (!document_) return;
  StoreRecord();
  if (paths_) {
    // The project holds a single output folder, so the current kind decides whose folder it gets;
    // the image path is stored for either.
    paths_->SetOutputFolder(kind_ == 9 ? beDVDPath->Text() : VideoOutputFolder());
    paths_->SetIsoFile(beIsoPath->Text());
  }
}
