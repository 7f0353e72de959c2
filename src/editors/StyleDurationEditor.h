#pragma once
// The style duration dialog of the personalize page ("Set Style Duration"):
// the length of one style segment in seconds, within the limits the caller
// gives. Typing past the upper limit (or anything that is no number) gives
// the upper limit at once; leaving the box, or OK, brings the value inside
// both limits. OK with an empty box keeps the length it was opened with.
//
// Made, shown modally and freed by ShowStyleDurationDialog within one call.
// Main thread only.
#include "controls/KXButton.h"
#include "controls/KXExtCtrls.h"
#include "controls/KXEdit.h"
#include "controls/forms/SkinForm.h"
#include "companions/include/NvBase_TLB.h"

class TStyleDurationFormEditor : public TSkinForm {
  LUMIVO_CLASS(TStyleDurationFormEditor, TSkinForm)

public:
  explicit TStyleDurationFormEditor(TComponent* owner);
  // The form made and completed with the length and its limits (100-ns
  // units); the box shows the length.
  static TStyleDurationFormEditor* CreateWithLimits(TComponent* owner, TMediaTime duration, TMediaTime upper,
                                                    TMediaTime lower);
  // The length: as opened until OK takes the box's value.
  TMediaTime Duration() const { return duration_; }

  TKXLabel* lblStyleDuration = nullptr;
  TKXEdit* edtStyle = nullptr;
  TKXLabel* lbl1 = nullptr;
  TKXLabel* lblNote = nullptr;
  TKXButton* btnOK = nullptr;
  TKXButton* btnCancel = nullptr;

  void SkinFormCreate(TObject* sender);
  void btnOKClick(TObject* sender);
  void btnCancelClick(TObject* sender);
  void edtStyleChange(TObject* sender);
  void edtStyleExit(TObject* sender);
  void edtStyleKeyPress(TObject* sender, WideChar& key);
  void edtStyleContextPopup(TObject* sender, TPoint mousePos, bool& handled);

private:
  // The limits on the box's number; nothing for an empty box or no number.
  void KeepWithinLimits();

  TMediaTime duration_ = 0, upper_ = 0, lower_ = 0;
};

// The entry point's work: true on OK, with duration then holding the new
// length (unchanged otherwise).
bool ShowStyleDurationDialog(TComponent* page, TMediaTime& duration, TMediaTime upper, TMediaTime lower);
