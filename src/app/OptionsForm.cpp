/*
 * Runs the modal settings dialog, from reading the stored options to carrying the accepted ones
 * into the open project. ShowOptions sets the order: create the form, give it the project, show
 * it, then save or revert. Showing the form calls LoadOptions, which fills the controls and keeps
 * copies of what it loaded; SaveOptions compares the controls with those copies to decide which
 * groups to write. The changing_ flag marks the moments when the code itself sets a duration box,
 * so that the box's change handler leaves that text alone.
 */
#include "app/OptionsForm.h"

#include <cmath>
#include <memory>

#include "core/OutputEncodeParams.h"
#include "companions/include/ProjectDoc_TLB.h"
#include "core/BrowseForFolder.h"
#include "controls/GlobalHelpers.h"
#include "core/MultiLang.h"
#include "core/SettingsFile.h"
#include "core/StartupPaths.h"
#include "core/net/TokenStore.h"
#include "core/WideFileUtils.h"
#include "core/XmlConfig.h"
#include "platform/rtl/KnownFolders.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "model/NVProject.h"

// The control pointers start as null and the form's code uses them unchecked, so they must be
// filled through these names before SkinFormCreate runs. Only the three form events are listed as
// methods; the handlers of the single controls are attached in SkinFormCreate.
LUMIVO_PUBLISHED(TOptionsForm) {
  p.Field(u"pcSetting", &TOptionsForm::pcSetting)
   .Field(u"tsGeneral", &TOptionsForm::tsGeneral)
   .Field(u"tsSlideshow", &TOptionsForm::tsSlideshow)
   .Field(u"gbVideoResizeStyle", &TOptionsForm::gbVideoResizeStyle)
   .Field(u"rbKeepOoriginal", &TOptionsForm::rbKeepOoriginal)
   .Field(u"rbAutomaticallyCut", &TOptionsForm::rbAutomaticallyCut)
   .Field(u"rbAutomaticallyStretch", &TOptionsForm::rbAutomaticallyStretch)
   .Field(u"lblVideoResizeStyleTips", &TOptionsForm::lblVideoResizeStyleTips)
   .Field(u"imgPreview", &TOptionsForm::imgPreview)
   .Field(u"lblTempPath", &TOptionsForm::lblTempPath)
   .Field(u"beTempPath", &TOptionsForm::beTempPath)
   .Field(u"lblSavePath", &TOptionsForm::lblSavePath)
   .Field(u"lblTokenStore", &TOptionsForm::lblTokenStore)
   .Field(u"edtSavePath", &TOptionsForm::edtSavePath)
   .Field(u"grpDuration", &TOptionsForm::grpDuration)
   .Field(u"lblPhoto", &TOptionsForm::lblPhoto)
   .Field(u"edtPhoto", &TOptionsForm::edtPhoto)
   .Field(u"lblPhotoSec", &TOptionsForm::lblPhotoSec)
   .Field(u"lblTransition", &TOptionsForm::lblTransition)
   .Field(u"edtTransition", &TOptionsForm::edtTransition)
   .Field(u"lblTransitionSec", &TOptionsForm::lblTransitionSec)
   .Field(u"grpMusicOperate", &TOptionsForm::grpMusicOperate)
   .Field(u"lblMusicQuestion", &TOptionsForm::lblMusicQuestion)
   .Field(u"rbtnCloseto", &TOptionsForm::rbtnCloseto)
   .Field(u"rbtnStay", &TOptionsForm::rbtnStay)
   .Field(u"grpSynchronize", &TOptionsForm::grpSynchronize)
   .Field(u"rzcbSynchronize", &TOptionsForm::rzcbSynchronize)
   .Field(u"btnOK", &TOptionsForm::btnOK)
   .Field(u"btnCancel", &TOptionsForm::btnCancel)
   .Method(u"SkinFormCreate", &TOptionsForm::SkinFormCreate)
   .Method(u"SkinFormShow", &TOptionsForm::SkinFormShow)
   .Method(u"SkinFormCloseQuery", &TOptionsForm::SkinFormCloseQuery);
}

namespace {
const TClassRegistration registration{TOptionsForm::StaticClass()};

// A function-local static is built on first use, so a hook can be registered even during another
// file's static initialisation.
TPackAudioTrackProc& PackAudioTrack() {
  static TPackAudioTrackProc proc;
  return proc;
}

// Durations are stored as whole units of which ten million make a second: 4 seconds are
// 40,000,000.
constexpr double kUnitsPerSecond = 10'000'000.0;

UnicodeString SystemTempFolder() { return WideIncludeTrailingBackslash(GetKnownFolder(kfTemp)); }

// The found flag separates a missing attribute from one that is present but empty, which the
// returned text alone cannot do. A null document counts as not found, so the callers fall back to
// their defaults.
UnicodeString Attribute(const IXMLDocumentPtr& document, const char16_t* element, const char16_t* attribute,
                        bool& found) {
  UnicodeString value;
  found = document && ReadSettingsAttribute(document, element, attribute, value);
  return found ? value : UnicodeString();
}

bool ReadBoolText(const UnicodeString& text, bool fallback) {
  bool value = fallback;
  return TryTextToSettingBool(text, value) ? value : fallback;
}

// Parses the number as floating point and rounds it, so a stored value with a fraction is still
// accepted. The result stays in stored units, not seconds.
Int64 ReadMediaTime(const UnicodeString& text, Int64 fallback) {
  double value = 0;
  return TryTextToSettingFloat(text, value) ? static_cast<Int64>(std::llround(value)) : fallback;
}

// An element directly under the root, added when missing.
IXMLNodePtr Section(const IXMLDocumentPtr& document, const char16_t* name) {
  return FindSettingsSection(document, name, true);
}

// ProgramConfig may be null, in which case the built-in limit applies.
Integer ProgramLimit(const char16_t* key, Integer fallback) {
  return ProgramConfig ? ProgramConfig->GetInt(u"Duration", key, fallback) : fallback;
}

}  // namespace

// Hands back the hook that was set before, so a caller can put it back later. An empty function
// switches packing off.
TPackAudioTrackProc SetPackAudioTrackProc(TPackAudioTrackProc proc) {
  TPackAudioTrackProc previous = std::move(PackAudioTrack());
  PackAudioTrack() = std::move(proc);
  return previous;
}

// Cuts without rounding: "3.14159" has its dot at index 1 and five digits after it, so the first
// four characters stay, "3.14". Text with no dot or with at most two digits after it comes back as
// it was.
UnicodeString TrimToTwoDecimals(const UnicodeString& text) {
  const size_t dot = text.find(u'.');
  if (dot == UnicodeString::npos || text.size() - dot - 1 <= 2) return text;
  return text.substr(0, dot + 3);
}

// Handles only the upper bound; a value that is too small is left for DurationExit, since it may
// be a number still being typed.
UnicodeString ClampDurationText(const UnicodeString& text, Integer limit) {
  const UnicodeString trimmed = Trim(text);
  if (trimmed.empty()) return text;
  double value = 0;
  UnicodeString result = text;
  // Adding almost 1 before truncating makes any real excess over the limit count. With a limit of
  // 20, "20" gives 20.9999999, truncated to 20, and stays; "20.5" gives 21.4999999, truncated to
  // 21, and becomes "20".
  if (!TryTextToSettingFloat(trimmed, value) || !std::isfinite(value) ||
      std::trunc(value + 1 - 0.0000001) > static_cast<double>(limit))
    result = IntToStr(limit);
  return TrimToTwoDecimals(result);
}

TOptionsForm::TOptionsForm(TComponent* owner) : TSkinForm(owner) {}

// Does the work needed once per form: texts, layout, limits and event handlers. The option values
// are left to SkinFormShow, by which time the handlers are already attached.
void TOptionsForm::SkinFormCreate(TObject*) {
  TranslateForm(this);
  if (GetCurrentLanguageCode() != u"ENU") {
    beTempPath->SetBounds(155, beTempPath->Top(), 277, beTempPath->Height());
    edtSavePath->SetBounds(155, edtSavePath->Top(), 277, edtSavePath->Height());
  }
  photoMax_ = ProgramLimit(u"PhotoMax", 36000);
  transitionMax_ = ProgramLimit(u"TransitionMax", 20);
  pcSetting->SetActivePage(tsGeneral);
  // Hiding the group does not stop its boxes from being loaded, so their texts still match the
  // loaded copies and SaveOptions leaves the durations alone.
  grpDuration->SetVisible(UserMode == 1);

  beTempPath->OnButtonClick = [this](TObject* s) { beTempPathButtonClick(s); };
  edtSavePath->OnButtonClick = [this](TObject* s) { edtSavePathButtonClick(s); };
  for (TKXRadioButton* button : {rbKeepOoriginal, rbAutomaticallyCut, rbAutomaticallyStretch})
    button->OnClick = [this](TObject* s) { rbResizeClick(s); };
  rzcbSynchronize->OnClick = [this](TObject* s) { rzcbSynchronizeClick(s); };
  edtPhoto->OnChange = [this](TObject* s) { edtPhotoChange(s); };
  edtTransition->OnChange = [this](TObject* s) { edtTransitionChange(s); };
  edtPhoto->OnExit = [this](TObject* s) { edtPhotoExit(s); };
  edtTransition->OnExit = [this](TObject* s) { edtTransitionExit(s); };
  for (TKXEdit* edit : {edtPhoto, edtTransition}) {
    edit->OnKeyPress = [](TObject* s, WideChar& key) { FilterFloatEditKey(s, key); };
    edit->OnContextPopup = SuppressContextPopup;
  }
}

void TOptionsForm::SkinFormShow(TObject*) {
  rzcbSynchronize->SetCaption(GetLangString(u"INF_Sync"));
  lblTokenStore->SetCaption(GetLangString(GetTokenStore().Kind() == TTokenStoreKind::Keyring
                                              ? u"INF_TokenStoreKeyring"
                                              : u"INF_TokenStoreFile"));
  LoadOptions();
}

// Stored modes are 0, 1 and 6, not a running index, so each one is matched by value.
void TOptionsForm::SelectResizeMode(Integer mode) {
  switch (mode) {
    case static_cast<Integer>(TResizeMode::Stretch): rbAutomaticallyStretch->SetChecked(true); break;
    case static_cast<Integer>(TResizeMode::Keep): rbKeepOoriginal->SetChecked(true); break;
    case static_cast<Integer>(TResizeMode::Cut): rbAutomaticallyCut->SetChecked(true); break;
    default: break;  // another value leaves the selection as it was
  }
}

// Keep is also the answer when no button is checked, so there is always a valid mode to save.
TResizeMode TOptionsForm::SelectedResizeMode() const {
  if (rbAutomaticallyCut->Checked()) return TResizeMode::Cut;
  if (rbAutomaticallyStretch->Checked()) return TResizeMode::Stretch;
  return TResizeMode::Keep;
}

// Joins the aspect prefix and the mode suffix, for example "169Cut" or "43Stretch". The spelling
// "Orgin" is part of the item name.
UnicodeString TOptionsForm::PreviewSkinName(TResizeMode mode, bool wide) {
  const UnicodeString set = wide ? u"169" : u"43";
  switch (mode) {
    case TResizeMode::Cut: return set + u"Cut";
    case TResizeMode::Stretch: return set + u"Stretch";
    case TResizeMode::Keep: break;
  }
  return set + u"Orgin";
}

void TOptionsForm::UpdatePreview() {
  const TResizeMode mode = SelectedResizeMode();
  imgPreview->SetSkinName(PreviewSkinName(mode, wide_));
  const UnicodeString aspect = wide_ ? u"16:9" : u"4:3";
  UnicodeString tip;
  switch (mode) {
    case TResizeMode::Keep: tip = GetLangString(u"OptionsForm.lblVideoResizeStyleTips_Origial"); break;
    case TResizeMode::Cut: tip = Format(GetLangString(u"OptionsForm.lblVideoResizeStyleTips_Cut"), {aspect}); break;
    case TResizeMode::Stretch:
      tip = Format(GetLangString(u"OptionsForm.lblVideoResizeStyleTips_Strech"), {aspect});
      break;
  }
  lblVideoResizeStyleTips->SetCaption(tip);
}

void TOptionsForm::LoadOptions() {
  UnicodeString file;
  // Cleared first, so that an early return leaves it false and SaveOptions then writes nothing
  // from controls that were never filled.
  loaded_ = false;
  if (!GetUserSettingsFile(file)) return;
  IXMLDocumentPtr document;
  {
    // The lock covers only the reading of the file; the inner block releases it before the
    // controls are filled from the document in memory.
    TSettingsFileLock lock(file);
    TSettingsLoad result{};
    document = LoadSettingsDocument(file, result);
  }
  const IXMLDocumentPtr& root = document;
  bool found = false;

  const UnicodeString resize = Attribute(root, u"ProjectWizard", u"resize", found);
  Integer mode = 1;
  // A missing attribute means mode 1. One that is not a number becomes -1, which matches no
  // button; as no selectable mode equals -1, the next OK replaces the bad value.
  if (found && !TryTextToSettingInt(resize, mode)) mode = -1;
  loadedResize_ = mode;
  // The project's aspect chooses the preview set: 2 is 4:3, anything else 16:9.
  Integer aspect = 3;
  const UnicodeString aspectText = Attribute(root, u"ProjectWizard", u"aspect", found);
  if (found && !TryTextToSettingInt(aspectText, aspect)) aspect = 3;
  wide_ = aspect != 2;
  SelectResizeMode(mode);
  UpdatePreview();

  const UnicodeString temp = Attribute(root, u"ProjectPathSetting", u"TempPath", found);
  // The project path needs its own flag because found must keep the answer for TempPath, which is
  // used again below.
  bool projectFound = false;
  const UnicodeString project = Attribute(root, u"ProjectPathSetting", u"DefProjectSavePath", projectFound);
  beTempPath->SetText(found && !Trim(temp).empty() && WideDirectoryExists(Trim(temp)) ? Trim(temp) : SystemTempFolder());
  // The first non-empty choice wins: the stored folder, then the current ProjectSaveFolder, then a
  // Projects folder under the product's documents. Unlike the temp folder, it is not tested for
  // existence.
  UnicodeString projectFolder = projectFound ? Trim(project) : UnicodeString();
  if (projectFolder.empty()) projectFolder = ProjectSaveFolder;
  if (projectFolder.empty()) projectFolder = GetProductDocumentsFolder(false) + u"/Projects/";
  edtSavePath->SetText(projectFolder);
  // A stored working folder that is gone shows the system's temporary
  // folder: OK then stores what is shown, so that a Start refused for the
  // missing folder goes on with the one the user saw.
  loadedTemp_ = found ? Trim(temp) : Trim(beTempPath->Text());
  // Takes the text as shown, defaults included, so a folder that was only filled in as a default
  // does not count as a change.
  loadedProject_ = Trim(edtSavePath->Text());

  loadedSync_ = ReadBoolText(Attribute(root, u"MusicSetting", u"Synchronize", found), true);
  if (!found) loadedSync_ = true;
  rzcbSynchronize->SetChecked(loadedSync_);

  const UnicodeString moveLater = Attribute(root, u"MoveLaterMusic", u"MoveLater", found);
  loadedMoveLater_ = found ? ReadBoolText(moveLater, true) : true;
  // The shared value is refreshed from the file on every load, even if the dialog is then
  // cancelled.
  MoveLaterMusic = loadedMoveLater_;
  (loadedMoveLater_ ? rbtnCloseto : rbtnStay)->SetChecked(true);

  DefaultPhotoDuration = ReadMediaTime(Attribute(root, u"Duration", u"PhotoDefault", found), 40'000'000);
  DefaultTransitionDuration = ReadMediaTime(Attribute(root, u"Duration", u"TransitionDefault", found), 20'000'000);
  loadedPhotoSeconds_ = static_cast<double>(DefaultPhotoDuration) / kUnitsPerSecond;
  loadedTransitionSeconds_ = static_cast<double>(DefaultTransitionDuration) / kUnitsPerSecond;
  // Without the flag the change handler would clamp stored values on display. A stored transition
  // of 300,000,000 units shows as 30 seconds even when the limit is 20, and stays so until the
  // user edits it.
  changing_ = true;
  edtPhoto->SetText(SettingFloatToText(loadedPhotoSeconds_));
  edtTransition->SetText(SettingFloatToText(loadedTransitionSeconds_));
  changing_ = false;
  // Read back from the boxes, so that SaveOptions compares text with text and an untouched box is
  // never rewritten through a number conversion.
  loadedPhotoText_ = Trim(edtPhoto->Text());
  loadedTransitionText_ = Trim(edtTransition->Text());
  loaded_ = true;
}

void TOptionsForm::rbResizeClick(TObject*) { UpdatePreview(); }

// Must run before the dialog is shown, while the project still has its original state. If that
// state cannot be read, documentSyncKnown_ stays false and RevertDocument changes nothing. The
// form keeps the pointer without owning it, so the document must outlive the dialog.
void TOptionsForm::SetDocument(TNVProjDoc* document) {
  document_ = document;
  documentSyncKnown_ = document_ && document_->GetDocument() &&
                       SUCCEEDED(document_->GetDocument()->GetMusicSynchronize(&documentSync_));
}

void TOptionsForm::RevertDocument() {
  if (documentSyncKnown_ && document_ && document_->GetDocument())
    document_->GetDocument()->SetMusicSynchronize(documentSync_);
}

// Touches only the project; the settings file gets the new value in SaveOptions.
void TOptionsForm::rzcbSynchronizeClick(TObject*) {
  if (document_ && document_->GetDocument())
    document_->GetDocument()->SetMusicSynchronize(rzcbSynchronize->Checked() ? WordTrue : WordFalse);
}

// Applies the limit on each edit. With a limit of 20, "25" turns into "20" and "3.456" into
// "3.45". Text that needs no correction is not set again, which leaves the caret where the user
// has it.
void TOptionsForm::DurationChange(TKXEdit* edit, Integer limit) {
  if (changing_) return;
  const UnicodeString text = edit->Text();
  const UnicodeString clamped = ClampDurationText(text, limit);
  if (clamped == text) return;
  // Setting the text can raise the change event again; the flag makes that nested call return at
  // once.
  changing_ = true;
  edit->SetText(clamped);
  edit->SetSelStart(static_cast<int>(clamped.size()));
  changing_ = false;
}

void TOptionsForm::edtPhotoChange(TObject*) { DurationChange(edtPhoto, photoMax_); }
void TOptionsForm::edtTransitionChange(TObject*) { DurationChange(edtTransition, transitionMax_); }

// The minimum waits until the box is left, because "0" on the way to "0.5" has to be allowed while
// typing. An empty box gets the loaded value back, a number below the minimum becomes the minimum,
// and other text stays.
void TOptionsForm::DurationExit(TKXEdit* edit, double minimum, double loaded) {
  if (!edit->Enabled()) return;
  const UnicodeString text = Trim(edit->Text());
  double value = 0;
  UnicodeString replacement;
  if (text.empty()) replacement = SettingFloatToText(loaded);
  else if (TryTextToSettingFloat(text, value) && value < minimum) replacement = SettingFloatToText(minimum);
  else return;
  changing_ = true;
  edit->SetText(replacement);
  changing_ = false;
}

void TOptionsForm::edtPhotoExit(TObject*) { DurationExit(edtPhoto, 0.2, loadedPhotoSeconds_); }
// A minimum of 0 allows a transition of no length and turns a negative entry into 0.
void TOptionsForm::edtTransitionExit(TObject*) { DurationExit(edtTransition, 0, loadedTransitionSeconds_); }

void TOptionsForm::beTempPathButtonClick(TObject*) {
  UnicodeString chosen;
  if (BrowseForFolder(GetLangString(u"INF_SelectFolder"), beTempPath->Text(), chosen))
    beTempPath->SetText(WideIncludeTrailingBackslash(chosen));
}

void TOptionsForm::edtSavePathButtonClick(TObject*) {
  UnicodeString chosen;
  if (BrowseForFolder(GetLangString(u"INF_SelectFolder"), edtSavePath->Text(), chosen))
    edtSavePath->SetText(WideIncludeTrailingBackslash(chosen));
}

// Only OK is held back by the temp folder check; any other result closes the dialog without it.
// SaveOptions runs after closing, so it gets a folder that has passed.
void TOptionsForm::SkinFormCloseQuery(TObject*, bool& canClose) {
  canClose = ModalResult() != mrOk || CheckTargetFolder(Trim(beTempPath->Text()));
}

// Works in two stages: the callback edits the settings document group by group and notes what
// changed, then the project and the folder values follow from those notes. The control values are
// read beforehand, so the callback needs no control.
void TOptionsForm::SaveOptions() {
  UnicodeString file;
  if (!loaded_ || !GetUserSettingsFile(file)) return;
  const Integer resize = static_cast<Integer>(SelectedResizeMode());
  const UnicodeString temp = Trim(beTempPath->Text());
  const UnicodeString project = Trim(edtSavePath->Text());
  const UnicodeString photoText = Trim(edtPhoto->Text());
  const UnicodeString transitionText = Trim(edtTransition->Text());
  const bool sync = rzcbSynchronize->Checked();
  const bool moveLater = rbtnCloseto->Checked();
  bool packMusic = false, resizeChanged = false, foldersChanged = false;

  const bool saved = ModifySettingsFile(file, xofIndent, [&](const IXMLDocumentPtr& document) {
    bool changed = false;
    if (resize != loadedResize_) {
      Section(document, u"ProjectWizard")->SetAttribute(u"resize", IntToStr(resize));
      resizeChanged = true;
      changed = true;
    }
    // A change in either path writes both and sets foldersChanged, so the project folder steps
    // further down also run when only the temp folder was edited.
    if (AnsiUpperCase(temp) != AnsiUpperCase(loadedTemp_) || AnsiUpperCase(project) != AnsiUpperCase(loadedProject_)) {
      IXMLNodePtr paths = Section(document, u"ProjectPathSetting");
      paths->SetAttribute(u"TempPath", temp);
      paths->SetAttribute(u"DefProjectSavePath", project);
      foldersChanged = true;
      changed = true;
    }
    if (photoText != loadedPhotoText_ || transitionText != loadedTransitionText_) {
      // Converts box text to stored units: "2.5" gives 25,000,000. Empty text gives the loaded
      // seconds and unreadable text keeps the current value. Rounding matters because a decimal
      // fraction times ten million can land just below the whole number.
      auto units = [](const UnicodeString& text, double loadedSeconds, Int64 current) -> Int64 {
        if (text.empty()) return static_cast<Int64>(std::llround(loadedSeconds * kUnitsPerSecond));
        double seconds = 0;
        if (!TryTextToSettingFloat(text, seconds) || !std::isfinite(seconds)) return current;
        return static_cast<Int64>(std::llround(seconds * kUnitsPerSecond));
      };
      DefaultPhotoDuration = units(photoText, loadedPhotoSeconds_, DefaultPhotoDuration);
      DefaultTransitionDuration = units(transitionText, loadedTransitionSeconds_, DefaultTransitionDuration);
      IXMLNodePtr duration = Section(document, u"Duration");
      duration->SetAttribute(u"PhotoDefault", IntToStr(DefaultPhotoDuration));
      duration->SetAttribute(u"TransitionDefault", IntToStr(DefaultTransitionDuration));
      changed = true;
    }
    if (sync != loadedSync_) {
      Section(document, u"MusicSetting")->SetAttribute(u"Synchronize", sync ? u"1" : u"0");
      changed = true;
    }
    if (moveLater != loadedMoveLater_) {
      Section(document, u"MoveLaterMusic")->SetAttribute(u"MoveLater", moveLater ? u"1" : u"0");
      MoveLaterMusic = moveLater;
      // Set only when the option goes from off to on; switching it off packs nothing.
      packMusic = moveLater;
      changed = true;
    }
    return changed;
  });
  // The project follows once the file is written, outside its lock.
  if (!saved) return;
  if (resizeChanged && document_) {
    // Reads the project's full set of parameters first, so that writing it back changes the resize
    // mode and keeps the other fields.
    TOutputEncodeParams params;
    document_->ReadEncodeFormat(params);
    params.ResizeMode = resize;
    document_->WriteEncodeFormat(params);
  }
  if (foldersChanged) {
    // The work folder is derived from the save folder: "/data" becomes "/data/", and the work
    // folder "/data/Project/".
    ProjectSaveFolder = WideIncludeTrailingBackslash(project);
    ProjectWorkFolder = ProjectSaveFolder + u"Project/";
    bool untitled = false;
    // Only the untitled answer is used here; a project that already has its own file keeps its
    // place and TempFolder is not changed.
    if (document_) document_->HasUnsavedChanges(untitled);
    if (document_ && untitled) {
      // The untitled project follows the folder: its temp folder moves under
      // the new work folder; the file saved to anchor it goes again.
      TempFolder = ProjectWorkFolder + u"Temp/";
      const UnicodeString anchor = ProjectWorkFolder + u"Project.kvr";
      WideForceDirectories(WideExcludeTrailingBackslash(ProjectWorkFolder));
      if (document_->SaveProject(anchor, false)) WideDeleteFile(anchor);
    }
  }
  // The hook is tested first because calling an empty std::function throws. It runs last, after
  // the settings are written.
  if (packMusic && PackAudioTrack()) PackAudioTrack()(0, 0);
}

// The form lives until this function returns, so SaveOptions can still read its controls after the
// dialog has closed. The result tells how the dialog ended, not whether the file could be written.
bool ShowOptions(TControl* owner, TNVProjDoc* document, bool flag) {
  std::unique_ptr<TOptionsForm> form(CreateSkinned<TOptionsForm>(owner));
  form->SetCallerFlag(flag);
  form->SetDocument(document);
  const bool ok = form->ShowModal() == mrOk;
  if (ok) form->SaveOptions();
  else form->RevertDocument();
  return ok;
}
