#pragma once
// The form of the colour dialog (design data/xforms/TColorDialogForm.xfm)
// and its two pointing controls: the hue/saturation field (TColorField:
// hue grows to the right, saturation towards the top, at full value) and
// the value slider (TColorValueBar: the field's colour at the top, black at
// the bottom, a marker at the value). Both report changes made with the
// mouse or the arrow keys through OnChange; the form keeps the entries and
// swatches in step and guards against its own updates echoing back.
//
// Main thread only; made and freed by TColorDialog::Execute.
#include <vector>

#include "controls/dialogs/ColorDialog.h"
#include "controls/forms/SkinForm.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"

class TKXButton;
class TKXEdit;
class TKXLabel;

class TColorField : public TCustomControl {
  LUMIVO_CLASS(TColorField, TCustomControl)

public:
  explicit TColorField(TComponent* owner);
  ~TColorField() override;

  int Hue() const { return hue_; }
  int Saturation() const { return saturation_; }
  void SetHueSaturation(int hue, int saturation);
  // The hue and saturation at a client point (clipped to the field).
  void HueSaturationAt(int x, int y, int& hue, int& saturation);
  TPoint MarkerAt() ;

  TNotifyEvent OnChange;

protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void KeyDown(Word& key, TShiftState shift) override;

private:
  void Pick(int x, int y);
  std::unique_ptr<TBitmap> picture_;  // the field at its current size
  int hue_ = 0, saturation_ = 0;
};

class TColorValueBar : public TCustomControl {
  LUMIVO_CLASS(TColorValueBar, TCustomControl)

public:
  explicit TColorValueBar(TComponent* owner);

  // The colour at full value whose shades the bar shows.
  void SetHueSaturation(int hue, int saturation);
  int Value() const { return value_; }
  void SetValue(int value);
  int ValueAt(int y);
  int MarkerY();

  TNotifyEvent OnChange;

protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void KeyDown(Word& key, TShiftState shift) override;

private:
  TRect BarRect();
  int hue_ = 0, saturation_ = 0, value_ = 0;
};

class TColorDialogForm : public TSkinForm {
  LUMIVO_CLASS(TColorDialogForm, TSkinForm)

public:
  explicit TColorDialogForm(TComponent* owner);

  TColor SelectedColor() const { return selected_; }
  // Shows the colour everywhere: field, slider, entries and the new swatch
  // (the old swatch keeps the colour the dialog opened with).
  void SetSelectedColor(TColor rgb);
  void SetCustomColors(const std::vector<TColor>& colors);

  // Components of the design.
  TColorField* Field = nullptr;
  TColorValueBar* ValueBar = nullptr;
  TShape* shpNew = nullptr;
  TShape* shpOld = nullptr;
  TKXLabel* lblRed = nullptr;
  TKXLabel* lblGreen = nullptr;
  TKXLabel* lblBlue = nullptr;
  TKXLabel* lblHex = nullptr;
  TKXLabel* lblCustom = nullptr;
  TKXEdit* edtRed = nullptr;
  TKXEdit* edtGreen = nullptr;
  TKXEdit* edtBlue = nullptr;
  TKXEdit* edtHex = nullptr;
  TKXButton* btnOk = nullptr;
  TKXButton* btnCancel = nullptr;
  // The custom colours' swatches, made at creation.
  std::vector<TShape*> Customs;

  // Handlers the design binds by name.
  void FormCreate(TObject* sender);
  void FieldChange(TObject* sender);
  void ValueBarChange(TObject* sender);
  void RgbEditChange(TObject* sender);
  void HexEditChange(TObject* sender);
  void HexEditExit(TObject* sender);

private:
  void CustomMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  // Shows `rgb` in every part except `source` (which the user is using).
  void Show(TColor rgb, const THsv& hsv, TObject* source);

  TColor selected_ = clBlack;
  THsv hsv_;
  bool updating_ = false;
};
