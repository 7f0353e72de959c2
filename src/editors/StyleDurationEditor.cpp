/*
 * Runs a modal dialog that takes one length in seconds and hands it back in 100-ns units.
 * ShowStyleDurationDialog makes the form with the opening length and two limits, SkinFormCreate
 * writes that length into the box, and the box's text carries the value until btnOKClick turns it
 * back into duration_. The upper limit acts while the user types; both limits act on leaving the
 * box and on OK.
 */
#include "editors/StyleDurationEditor.h"

#include <cmath>
#include <memory>

#include "editors/EditorNumbers.h"
#include "core/MultiLang.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "model/NVProject.h"
#include "model/ProjectFrontHooks.h"

LUMIVO_PUBLISHED(TStyleDurationFormEditor) {
  p.Field(u"lblStyleDuration", &TStyleDurationFormEditor::lblStyleDuration)
   .Field(u"edtStyle", &TStyleDurationFormEditor::edtStyle)
   .Field(u"lbl1", &TStyleDurationFormEditor::lbl1)
   .Field(u"lblNote", &TStyleDurationFormEditor::lblNote)
   .Field(u"btnOK", &TStyleDurationFormEditor::btnOK)
   .Field(u"btnCancel", &TStyleDurationFormEditor::btnCancel)
   .Method(u"SkinFormCreate", &TStyleDurationFormEditor::SkinFormCreate)
   .Method(u"btnOKClick", &TStyleDurationFormEditor::btnOKClick)
   .Method(u"btnCancelClick", &TStyleDurationFormEditor::btnCancelClick)
   .Method(u"edtStyleChange", &TStyleDurationFormEditor::edtStyleChange)
   .Method(u"edtStyleExit", &TStyleDurationFormEditor::edtStyleExit)
   .Method(u"edtStyleKeyPress", &TStyleDurationFormEditor::edtStyleKeyPress)
   .Method(u"edtStyleContextPopup", &TStyleDurationFormEditor::edtStyleContextPopup);
}

namespace {
const TClassRegistration registration{TStyleDurationFormEditor::StaticClass()};
}  // namespace

TStyleDurationFormEditor::TStyleDurationFormEditor(TComponent* owner) : TSkinForm(owner) {}

TStyleDurationFormEditor* TStyleDurationFormEditor::CreateWithLimits(TComponent* owner, TMediaTime duration,
                                                                     TMediaTime upper, TMediaTime lower) {
  std::unique_ptr<TStyleDurationFormEditor> form(new TStyleDurationFormEditor(owner));
  // Stored before AfterConstruction completes the form, because SkinFormCreate fills the box from
  // duration_.
  form->duration_ = duration;
  form->upper_ = upper;
  form->lower_ = lower;
  form->AfterConstruction();
  return form.release();
}

void TStyleDurationFormEditor::SkinFormCreate(TObject*) {
  TranslateForm(this);
  edtStyle->SetText(MediaTimeSecondsText(duration_));
}

void TStyleDurationFormEditor::edtStyleChange(TObject*) {
  const double upper = static_cast<double>(upper_);
  // Only the upper limit is tested on a change: a lower limit of 5 s would overwrite the 1 of a 12
  // still being typed. The product is cut to whole units first, so a fraction of a unit above
  // upper_ still passes.
  ApplyTypedNumberRule(
      edtStyle, [upper](double value) { return std::trunc(value * MediaTimeUnitsPerSecond) > upper; },
      MediaTimeSecondsText(upper_));
}

void TStyleDurationFormEditor::KeepWithinLimits() {
  // The box is rewritten only for a value outside the limits: with 3 s and 10 s, 2 becomes 3, 12
  // becomes 10 and 7 stays as typed.
  double value = 0;
  if (!ReadSecondsText(edtStyle->Text(), value)) return;
  const TMediaTime typed = SecondsToMediaTime(value);
  if (typed < lower_) edtStyle->SetText(MediaTimeSecondsText(lower_));
  else if (typed > upper_) edtStyle->SetText(MediaTimeSecondsText(upper_));
}

void TStyleDurationFormEditor::edtStyleExit(TObject* sender) {
  NormalizeFloatEditText(sender);
  KeepWithinLimits();
}

void TStyleDurationFormEditor::edtStyleKeyPress(TObject*, WideChar& key) {
  constexpr WideChar Backspace = 8, Enter = 13;
  if ((key >= u'0' && key <= u'9') || key == u'.' || key == Backspace || key == Enter) return;
  // A zero key drops the character, so a letter, comma or minus sign cannot be typed.
  key = 0;
}

void TStyleDurationFormEditor::edtStyleContextPopup(TObject* sender, TPoint mousePos, bool& handled) {
  SuppressContextPopup(sender, mousePos, handled);
}

void TStyleDurationFormEditor::btnOKClick(TObject*) {
  // Enter presses OK without leaving the box: the limits apply first. An
  // empty box keeps the length the dialog was opened with.
  KeepWithinLimits();
  double value = 0;
  if (ReadSecondsText(edtStyle->Text(), value)) duration_ = SecondsToMediaTime(value);
  SetModalResult(mrOk);
  ReportUsage(u"set_duration_menu", UnicodeString());
}

void TStyleDurationFormEditor::btnCancelClick(TObject*) { SetModalResult(mrCancel); }

bool ShowStyleDurationDialog(TComponent* page, TMediaTime& duration, TMediaTime upper, TMediaTime lower) {
  std::unique_ptr<TStyleDurationFormEditor> form(
      TStyleDurationFormEditor::CreateWithLimits(page, duration, upper, lower));
  const bool ok = form->ShowModal() == mrOk;
  // Needs no test of ok: after opening, duration_ changes only in btnOKClick, so Cancel copies
  // back the length that came in.
  duration = form->Duration();
  return ok;
}
