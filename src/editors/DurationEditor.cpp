/*
 * Loads one clip's photo and transition lengths into two edit boxes, limits what is typed there,
 * and on OK passes the results to the page's callbacks. ShowDurationDialog sets the callbacks
 * first, because LoadDurations takes the clip's index from them, and shows the form if loading
 * succeeds. LoadDurations keeps both values in seconds for refilling an emptied box and disables
 * the controls that do not apply to the clip. The change handlers cap a box during typing, the
 * leave checks restore or raise it, and SkinFormClose repeats those checks before it reads the
 * boxes.
 */
#include "editors/DurationEditor.h"

#include <cmath>
#include <memory>

#include "editors/EditorNumbers.h"
#include "core/MultiLang.h"
#include "core/XmlConfig.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "model/NVProject.h"
#include "model/NVTimelineServiceInternal.h"
#include "model/ProjectFrontHooks.h"

// Pairs each control and handler with its name as text, so the two must stay in step when a member
// is renamed. The photo box has its own change handler but no exit, key or pop-up handler: the
// edtTransition ones are written to serve both boxes.
LUMIVO_PUBLISHED(TDurationEditorForm) {
  p.Field(u"lblPhotoDuration", &TDurationEditorForm::lblPhotoDuration)
   .Field(u"edtPhoto", &TDurationEditorForm::edtPhoto)
   .Field(u"lbl1", &TDurationEditorForm::lbl1)
   .Field(u"lblTranslationDuration", &TDurationEditorForm::lblTranslationDuration)
   .Field(u"edtTransition", &TDurationEditorForm::edtTransition)
   .Field(u"lbl2", &TDurationEditorForm::lbl2)
   .Field(u"cbxApplyPhotoDurationSettingToAll", &TDurationEditorForm::cbxApplyPhotoDurationSettingToAll)
   .Field(u"cbxApplyTranDurationtoAllPhoto", &TDurationEditorForm::cbxApplyTranDurationtoAllPhoto)
   .Field(u"btnOK", &TDurationEditorForm::btnOK)
   .Field(u"btnCancel", &TDurationEditorForm::btnCancel)
   .Method(u"SkinFormCreate", &TDurationEditorForm::SkinFormCreate)
   .Method(u"SkinFormClose", &TDurationEditorForm::SkinFormClose)
   .Method(u"edtPhotoChange", &TDurationEditorForm::edtPhotoChange)
   .Method(u"edtTransitionChange", &TDurationEditorForm::edtTransitionChange)
   .Method(u"edtTransitionExit", &TDurationEditorForm::edtTransitionExit)
   .Method(u"edtTransitionKeyPress", &TDurationEditorForm::edtTransitionKeyPress)
   .Method(u"edtTransitionContextPopup", &TDurationEditorForm::edtTransitionContextPopup);
}

namespace {

const TClassRegistration registration{TDurationEditorForm::StaticClass()};

constexpr TMediaTime kPhotoMinimum = 2'000'000;  // 0.2 s

// Without a program configuration the fallback is the limit, so the typing rule still has a
// maximum to enforce.
Integer DurationLimit(const char16_t* key, Integer fallback) {
  return ProgramConfig ? ProgramConfig->GetInt(u"Duration", key, fallback) : fallback;
}

// The element's transition length while it has one enabled; 0 otherwise.
bool EnabledTransition(IUnknown* element, TMediaTime& length) {
  // Cleared first so that each path returning false leaves 0, which LoadDurations shows and
  // subtracts for a clip with no transition or a disabled one.
  length = 0;
  const TComPtr<ITransition> transition = nvtls::As<ITransition>(element);
  WordBool on = WordFalse;
  if (!transition || FAILED(transition->GetEnabled(&on)) || !on) return false;
  transition->GetDuration(&length);
  return true;
}

// The typing rule: past the maximum by 0.0000001 s or more.
void RuleDurationBox(TKXEdit* edit, Integer maximum) {
  // Adding just under 1 before cutting the fraction rounds up, so the maximum itself passes and
  // larger values do not. With a maximum of 20, typing 20 gives trunc(20.9999999) = 20 and stays,
  // while 20.5 gives trunc(21.4999999) = 21 and the text becomes "20".
  ApplyTypedNumberRule(
      edit, [maximum](double value) { return std::trunc(value + 1 - 0.0000001) > maximum; }, IntToStr(maximum));
}

}  // namespace

TDurationEditorForm::TDurationEditorForm(TComponent* owner) : TSkinForm(owner) {}

void TDurationEditorForm::SkinFormCreate(TObject*) {
  TranslateForm(this);
  photoMax_ = DurationLimit(u"PhotoMax", 36000);
  transitionMax_ = DurationLimit(u"TransitionMax", 20);
}

bool TDurationEditorForm::LoadDurations(ITimelineTrack* track) {
  const Integer index = events_.ItemIndex;
  // A missing track, a negative index or an absent clip ends the load here, before a control is
  // touched.
  const TComPtr<ITimelineObj> clip = track && index >= 0 ? nvtls::ElementAt(track, index) : nullptr;
  if (!clip) return false;
  track_ = track;
  TMediaTime end = 0;
  if (const TComPtr<IAVMedia> media = nvtls::As<IAVMedia>(clip.Get())) media->GetEndOffset(&end);
  TMediaTime own = 0, previous = 0;
  // Controls are disabled in this method but not enabled again, so a form should be loaded once.
  if (!EnabledTransition(clip.Get(), own)) {
    edtTransition->SetEnabled(false);
    cbxApplyTranDurationtoAllPhoto->SetEnabled(false);
  }
  transitionValue_ = static_cast<double>(own) / MediaTimeUnitsPerSecond;
  edtTransition->SetText(SecondsText(transitionValue_));
  // The previous clip's transition also takes time from this photo; the first clip has none before
  // it, so previous stays 0. An end offset of 50,000,000 with 10,000,000 of transition on each
  // side leaves 30,000,000, shown as 3.
  if (index > 0) EnabledTransition(nvtls::ElementAt(track, index - 1).Get(), previous);
  if (nvtls::As<IPhoto>(clip.Get())) {
    // The time the photo shows alone, without either transition.
    photoValue_ = static_cast<double>(end - previous - own) / MediaTimeUnitsPerSecond;
    edtPhoto->SetText(SecondsText(photoValue_));
  } else {
    photoValue_ = 0;
    edtPhoto->SetText(u"0");
    edtPhoto->SetEnabled(false);
    cbxApplyPhotoDurationSettingToAll->SetEnabled(false);
  }
  return true;
}

void TDurationEditorForm::edtPhotoChange(TObject*) { RuleDurationBox(edtPhoto, photoMax_); }
void TDurationEditorForm::edtTransitionChange(TObject*) { RuleDurationBox(edtTransition, transitionMax_); }

void TDurationEditorForm::CheckPhotoBox() {
  if (!edtPhoto->Enabled()) return;
  double value = 0;
  // A refilled box returns at once, so its loaded value is not tested against the minimum. Typed
  // text of 0.15 is 1,500,000 units, below 2,000,000, and becomes 0.2; unreadable text stays as it
  // is.
  if (KeepSecondsOfEmptyBox(edtPhoto, photoValue_)) return;
  if (ReadSecondsText(edtPhoto->Text(), value) && SecondsToMediaTime(value) < kPhotoMinimum)
    edtPhoto->SetText(SecondsText(0.2));
}

// An emptied transition box shows its loaded length again, as the photo
// box does: a blank box would read as no transition length at all.
void TDurationEditorForm::CheckTransitionBox() {
  if (edtTransition->Enabled()) KeepSecondsOfEmptyBox(edtTransition, transitionValue_);
}

void TDurationEditorForm::edtTransitionExit(TObject*) {
  CheckTransitionBox();
  CheckPhotoBox();
}

void TDurationEditorForm::edtTransitionKeyPress(TObject* sender, WideChar& key) { FilterFloatEditKey(sender, key); }

void TDurationEditorForm::edtTransitionContextPopup(TObject* sender, TPoint mousePos, bool& handled) {
  SuppressContextPopup(sender, mousePos, handled);
}

void TDurationEditorForm::SkinFormClose(TObject*, TCloseAction&) {
  // Any result but OK leaves the page untouched, since the callbacks below are the sole way values
  // get out of the dialog.
  if (ModalResult() != mrOk) return;
  // Enter presses OK without leaving the box: its checks come first.
  CheckTransitionBox();
  CheckPhotoBox();
  double photo = 0, transition = 0;
  const bool photoRead = ReadSecondsText(edtPhoto->Text(), photo);
  const bool transitionRead = ReadSecondsText(edtTransition->Text(), transition);
  const bool allTransitions = cbxApplyTranDurationtoAllPhoto->Checked();
  const bool allPhotos = cbxApplyPhotoDurationSettingToAll->Checked();
  // A ticked all-clips box replaces the call for this clip: the later branches test that it is not
  // ticked, so each length is sent at most once. A length whose text cannot be read, or whose
  // callback is not set, is skipped without holding back the other one.
  if (allTransitions && transitionRead && events_.ApplyTransitionDurationToAll) {
    events_.ApplyTransitionDurationToAll(SecondsToMediaTime(transition));
    ReportUsage(u"set_transition_duration_all", UnicodeString());
  }
  if (allPhotos && photoRead && events_.ApplyPhotoDurationToAll)
    events_.ApplyPhotoDurationToAll(SecondsToMediaTime(photo));
  if (!allTransitions && edtTransition->Enabled() && transitionRead && events_.SetTransitionDuration) {
    events_.SetTransitionDuration(events_.ItemIndex, SecondsToMediaTime(transition));
    ReportUsage(u"set_transition_duration", UnicodeString());
  }
  if (!allPhotos && edtPhoto->Enabled() && photoRead && events_.SetPhotoDuration)
    events_.SetPhotoDuration(events_.ItemIndex, SecondsToMediaTime(photo));
}

void ShowDurationDialog(TComponent* page, ITimelineTrack* mainTrack, const TDurationEditorCallbacks& events) {
  // Owned here, so the form is freed on return whether or not it was shown.
  std::unique_ptr<TDurationEditorForm> form(CreateSkinned<TDurationEditorForm>(page));
  form->SetEvents(events);
  if (form->LoadDurations(mainTrack)) form->ShowModal();
}
