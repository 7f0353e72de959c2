/*
 * Edits one transition of the main track and previews it in a player. ShowTransitionDialog hands
 * over the service, the document and the transition's index in that order, and SetTransition keeps
 * the values found there. Rotation, division and the enabled state go into the transition as soon
 * as they are changed, while the length stays in the edit box until the form closes. On OK the
 * length goes out through the two callbacks; on any other result the plug-in id, division,
 * rotation and length are put back. The flag stopped_ decides whether btnPlayClick starts or stops
 * the preview.
 */
#include "editors/TranslationEditor.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "editors/EditorAspect.h"
#include "editors/EditorNumbers.h"
#include "core/MultiLang.h"
#include "core/StartupPaths.h"
#include "core/TransPlugins.h"
#include "core/XmlConfig.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "model/NVProject.h"
#include "model/NVTimelineService.h"
#include "model/NVTimelineServiceInternal.h"
#include "model/ProjectFrontHooks.h"

// The strings repeat the members' spelling exactly, "cbDivistion" and "cbAppllyToAll" included;
// renaming a member means checking whatever looks it up by name.
LUMIVO_PUBLISHED(TTranslationEditorForm) {
  p.Field(u"lblTransitionName", &TTranslationEditorForm::lblTransitionName)
   .Field(u"TransPlayer", &TTranslationEditorForm::TransPlayer)
   .Field(u"btnPlay", &TTranslationEditorForm::btnPlay)
   .Field(u"cbEnableTransition", &TTranslationEditorForm::cbEnableTransition)
   .Field(u"lblRotation", &TTranslationEditorForm::lblRotation)
   .Field(u"cbRotation", &TTranslationEditorForm::cbRotation)
   .Field(u"lblDivisition", &TTranslationEditorForm::lblDivisition)
   .Field(u"cbDivistion", &TTranslationEditorForm::cbDivistion)
   .Field(u"lblDuration", &TTranslationEditorForm::lblDuration)
   .Field(u"edtTransition", &TTranslationEditorForm::edtTransition)
   .Field(u"lblDurationUnit", &TTranslationEditorForm::lblDurationUnit)
   .Field(u"cbAppllyToAll", &TTranslationEditorForm::cbAppllyToAll)
   .Field(u"btnOK", &TTranslationEditorForm::btnOK)
   .Field(u"btnCancel", &TTranslationEditorForm::btnCancel)
   .Method(u"SkinFormCreate", &TTranslationEditorForm::SkinFormCreate)
   .Method(u"SkinFormShow", &TTranslationEditorForm::SkinFormShow)
   .Method(u"SkinFormClose", &TTranslationEditorForm::SkinFormClose)
   .Method(u"btnPlayClick", &TTranslationEditorForm::btnPlayClick)
   .Method(u"cbRotationChange", &TTranslationEditorForm::cbRotationChange)
   .Method(u"cbDivistionChange", &TTranslationEditorForm::cbDivistionChange)
   .Method(u"cbEnableTransitionClick", &TTranslationEditorForm::cbEnableTransitionClick)
   .Method(u"edtTransitionChange", &TTranslationEditorForm::edtTransitionChange)
   .Method(u"edtTransitionContextPopup", &TTranslationEditorForm::edtTransitionContextPopup)
   .Method(u"edtTransitionExit", &TTranslationEditorForm::edtTransitionExit)
   .Method(u"edtTransitionKeyPress", &TTranslationEditorForm::edtTransitionKeyPress);
}

namespace {
const TClassRegistration registration{TTranslationEditorForm::StaticClass()};
}  // namespace

// Builds the tail of a language key from a file or plug-in name: cuts from the last dot, trims,
// then writes "And" for "&" and "_" for a space. "Fade & Zoom.dat" becomes "Fade_And_Zoom". A name
// without an extension still loses what follows a dot inside it.
UnicodeString MakeTransitionKey(const UnicodeString& fileName) {
  UnicodeString name = fileName;
  const size_t dot = name.rfind(u'.');
  if (dot != UnicodeString::npos) name.erase(dot);
  name = Trim(name);
  UnicodeString key;
  for (char16_t c : name) {
    if (c == u'&') key += u"And";
    else if (c == u' ') key += u'_';
    else key += c;
  }
  return key;
}

TTranslationEditorForm::TTranslationEditorForm(TComponent* owner) : TSkinForm(owner) {}

// The aspect code is stored first because SetupPlayer reads it, and SetupPlayer comes last because
// it needs TransPlayer to exist. The unique_ptr frees the form if a step throws; afterwards the
// caller owns it.
TTranslationEditorForm* TTranslationEditorForm::Create(TComponent* owner, Integer aspectCode) {
  std::unique_ptr<TTranslationEditorForm> form(new TTranslationEditorForm(owner));
  form->aspectCode_ = aspectCode;
  form->AfterConstruction();
  form->SetupPlayer();
  return form.release();
}

void TTranslationEditorForm::SetupPlayer() {
  TransPlayer->CreatePlayer(0);
  TransPlayer->SetViewScale(IsWideAspectCode(aspectCode_) ? vs16x9 : vs4x3);
  TransPlayer->SetResizeMode(GetProjectWizardResize());
  TransPlayer->OnPlayComplete = [this](TObject*) { PlayComplete(); };
  // A failed playback ends like a finished one, so the button does not stay on pause.
  TransPlayer->OnPlayFailed = [this](TObject*) { PlayComplete(); };
}

// The position in each list carries the value: rotation is stored as the index 0 to 3, not in
// degrees, and division as the index plus one. Reordering the items would change what is written
// to the transition.
void TTranslationEditorForm::SkinFormCreate(TObject*) {
  TranslateForm(this);
  stopped_ = true;
  maxDuration_ = ProgramConfig ? ProgramConfig->GetInt(u"Duration", u"TransitionMax", 20) : 20;
  for (const char16_t* degrees : {u"0", u"90", u"180", u"270"}) cbRotation->Items()->Add(degrees);
  cbRotation->SetItemIndex(0);
  for (Integer pieces = 1; pieces <= kTransitionDivisionCount; ++pieces) cbDivistion->Items()->Add(IntToStr(pieces));
}

void TTranslationEditorForm::SetDocument(TNVProjDoc* document) {
  document_ = document;
  if (!document_) return;
  TransPlayer->SetAspectMode(document_->GetAspectSetting());
  TransPlayer->SetPlayerMode(0);
  TransPlayer->SetResizeMode(GetProjectWizardResize());
  TransPlayer->OnPlayComplete = [this](TObject*) { PlayComplete(); };
  TransPlayer->OnPlayFailed = [this](TObject*) { PlayComplete(); };
}

// Needs the document, since the index counts elements of the current slideshow's main track. If
// the element is not a transition, transition_ stays null and the handlers that write to it do
// nothing.
void TTranslationEditorForm::SetTransition(Integer index) {
  index_ = index;
  if (!document_) return;
  const TComPtr<ITimelineTrack> track = document_->GetMainTrack(document_->GetCurrentSlideshowIndex(), 0);
  transition_ = nvtls::As<ITransition>(nvtls::ElementAt(track.Get(), index).Get());
  if (!transition_) return;
  // These members are the values SkinFormClose writes back when the dialog is not confirmed, so
  // later edits must not overwrite them.
  transition_->GetEnabled(&enabled_);
  transition_->GetPluginId(&pluginId_);
  transition_->GetDivision(&division_);
  transition_->GetRotation(&rotation_);
  transition_->GetDuration(&duration_);
  // Set even for a disabled transition, whose edit box is not filled here: OK then still has a
  // length to fall back on.
  lastSeconds_ = static_cast<double>(duration_) / MediaTimeUnitsPerSecond;
  if (!enabled_) {
    cbEnableTransition->SetChecked(false);
    return;
  }
  cbEnableTransition->SetChecked(true);
  UpdateOptionCombos();
  edtTransition->SetText(MediaTimeSecondsText(duration_));
  UpdateEnabledControls();
}

void TTranslationEditorForm::SkinFormShow(TObject*) { ShowTransitionName(); }

void TTranslationEditorForm::ShowTransitionName() {
  WideString name;
  if (transition_) transition_->GetFileName(&name);
  // A transition put on from the library keeps only its plug-in's id; its
  // name is the plug-in's.
  if ((name.empty() || name == pluginId_) && !pluginId_.empty()) name = GetTransPluginNameById(pluginId_.c_str());
  // The caption is looked up by key, so a name such as "Cross Fade" asks for INF_Tran_Cross_Fade.
  lblTransitionName->SetCaption(GetLangString(u"INF_Tran_" + MakeTransitionKey(name)));
  // btnPlayClick toggles, so the flag is set first to make the call below start the preview
  // instead of stopping it.
  stopped_ = true;
  if (document_) TransPlayer->LoadSource(document_->GetCurrentSlideshow().As<ITimelineObj>().Get());
  btnPlayClick(btnPlay);
}

// Asks the plug-in which options it has and selects the stored value for those alone. Division
// counts from 1 and the list from 0, so 4 pieces select index 3.
void TTranslationEditorForm::UpdateOptionCombos() {
  supportsRotation_ = supportsDivision_ = false;
  GetTransPluginFlags(pluginId_.c_str(), supportsRotation_, supportsDivision_);
  cbRotation->SetEnabled(supportsRotation_);
  cbDivistion->SetEnabled(supportsDivision_);
  if (supportsDivision_) cbDivistion->SetItemIndex(division_ - 1);
  if (supportsRotation_) cbRotation->SetItemIndex(rotation_);
}

void TTranslationEditorForm::UpdateEnabledControls() {
  const bool on = cbEnableTransition->Checked();
  // An option the plug-in does not have stays off.
  cbRotation->SetEnabled(on && supportsRotation_);
  cbDivistion->SetEnabled(on && supportsDivision_);
  for (TControl* control : std::initializer_list<TControl*>{edtTransition, cbAppllyToAll, btnPlay})
    control->SetEnabled(on);
}

// Plays or stops, depending on stopped_. The button's skin and hint change together with the flag,
// which is why the other methods stop a running preview by calling this one.
void TTranslationEditorForm::btnPlayClick(TObject*) {
  if (!stopped_) {
    TransPlayer->Stop();
    btnPlay->SetSkinName(u"ccButtonPlay");
    btnPlay->SetHint(GetLangString(u"INF_PlayHint"));
    stopped_ = true;
    return;
  }
  if (!transition_) return;
  // The transition leads into its clip: it plays from the clip's start,
  // over the end of the clip before it.
  TMediaTime start = 0, end = 0;
  nvtls::TimesOf(transition_.Get(), start, end);
  TMediaTime to = start;
  if (cbEnableTransition->Checked()) {
    TMediaTime length = 0;
    transition_->GetDuration(&length);
    // The preview never runs past the transition's own end: with start 100, length 30 and end 120
    // it stops at 120.
    to = std::min(start + length, end);
  }
  TransPlayer->SetPlayRange(start, to);
  TransPlayer->Play();
  btnPlay->SetSkinName(u"ccButtonPause");
  btnPlay->SetHint(GetLangString(u"INF_PauseHint"));
  stopped_ = false;
}

// The check matters because btnPlayClick is a toggle and could otherwise start the player.
void TTranslationEditorForm::StopPreview() {
  if (TransPlayer->IsPlaying()) btnPlayClick(btnPlay);
}

// Reached from the player's complete and failed events. With stopped_ still false, the click takes
// the stop branch and resets the button.
void TTranslationEditorForm::PlayComplete() {
  if (!stopped_) btnPlayClick(btnPlay);
  UpdateEnabledControls();
}

void TTranslationEditorForm::ReloadPreview() {
  if (document_ && TransPlayer->Player()) TransPlayer->Refresh();
}

// The preview is stopped before the transition changes and refreshed afterwards. An index below 0
// means nothing is selected, and nothing is written.
void TTranslationEditorForm::cbRotationChange(TObject*) {
  StopPreview();
  if (!transition_ || cbRotation->ItemIndex() < 0) return;
  transition_->SetRotation(cbRotation->ItemIndex());
  ReloadPreview();
}

void TTranslationEditorForm::cbDivistionChange(TObject*) {
  StopPreview();
  if (!transition_ || cbDivistion->ItemIndex() < 0) return;
  transition_->SetDivision(cbDivistion->ItemIndex() + 1);
  ReloadPreview();
}

void TTranslationEditorForm::cbEnableTransitionClick(TObject*) {
  if (transition_) transition_->SetEnabled(cbEnableTransition->Checked() ? WordTrue : WordFalse);
  // The service updates the main track at this index, so the change takes effect while the dialog
  // is still open.
  if (service_) service_->UpdateMainTrack(index_, true);
  UpdateEnabledControls();
}

// A value is replaced by the maximum once trunc(value + 1) exceeds it. With 20, 19.9 gives 20 and
// stays, while 20.0 and 20.5 give 21 and become "20".
void TTranslationEditorForm::edtTransitionChange(TObject*) {
  StopPreview();
  const Integer maximum = maxDuration_;
  // The maximum itself is rewritten too: "20.0" becomes "20".
  ApplyTypedNumberRule(
      edtTransition, [maximum](double value) { return std::trunc(value + 1) > maximum; }, IntToStr(maximum));
}

void TTranslationEditorForm::edtTransitionContextPopup(TObject* sender, TPoint mousePos, bool& handled) {
  SuppressContextPopup(sender, mousePos, handled);
}

// An empty box is dealt with from lastSeconds_ and goes no further. Otherwise the text is
// normalized before it is read, and its value becomes the one the next empty box falls back on.
void TTranslationEditorForm::edtTransitionExit(TObject* sender) {
  if (KeepSecondsOfEmptyBox(edtTransition, lastSeconds_)) return;
  NormalizeFloatEditText(sender);
  ReadSecondsText(edtTransition->Text(), lastSeconds_);
}

void TTranslationEditorForm::edtTransitionKeyPress(TObject* sender, WideChar& key) { FilterFloatEditKey(sender, key); }

// The form's result decides whether the edits are kept. The player is stopped directly, as the
// button needs no update on a closing form.
void TTranslationEditorForm::SkinFormClose(TObject*, TCloseAction&) {
  if (TransPlayer->IsPlaying()) TransPlayer->Stop();
  if (ModalResult() == mrOk) {
    // Enter presses OK without leaving the box: an emptied box (or one with
    // no number) keeps the last length it held.
    double value = lastSeconds_;
    ReadSecondsText(edtTransition->Text(), value);
    // With the box ticked both callbacks run, the one for all transitions first, then the one for
    // this index.
    if (cbAppllyToAll->Checked() && OnApplyDurationToAll) {
      OnApplyDurationToAll(SecondsToMediaTime(value));
      ReportUsage(u"set_transition_duration_all", UnicodeString());
    }
    if (OnDurationChanged && value >= 0) {
      OnDurationChanged(index_, SecondsToMediaTime(value));
      ReportUsage(u"set_transition_duration", UnicodeString());
    }
    return;
  }
  // Rotation and division were written while the dialog was open, so they are put back here. The
  // length goes through the callback, and only if it differs from the one read at the start.
  if (!transition_) return;
  transition_->SetPluginId(pluginId_);
  transition_->SetDivision(division_);
  transition_->SetRotation(rotation_);
  TMediaTime now = 0;
  transition_->GetDuration(&now);
  if (now != duration_ && OnDurationChanged) OnDurationChanged(index_, duration_);
}

// SetTransition returns early without a document, so SetDocument must precede it, and both must
// precede ShowModal because showing the form loads and starts the preview. The callbacks are used
// only on closing. With no owner component, the unique_ptr frees the form.
void ShowTransitionDialog(const TTransitionEditorArgs& args) {
  std::unique_ptr<TTranslationEditorForm> form(TTranslationEditorForm::Create(nullptr, args.AspectCode));
  form->SetTimelineService(args.Service);
  form->SetDocument(args.Document);
  form->SetTransition(args.ElementIndex);
  form->OnDurationChanged = args.SetDuration;
  form->OnApplyDurationToAll = args.ApplyDurationToAll;
  form->ShowModal();
}
