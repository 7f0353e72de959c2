#pragma once
// The colour dialog of the program (TColorDialog), our own skinned form: a
// field of hues (left to right) and saturations (top to bottom), a value
// slider beside it, red, green, blue and hexadecimal entries, the custom
// colours given as "ColorA=..." lines (an 8-digit hexadecimal colour value
// each, "ColorA" to "ColorP"), and OK and Cancel. Execute shows it modally
// over the active form and, on OK, leaves the picked colour in Color.
//
// The colour is kept as hue, saturation and value while the user points in
// the field or the slider, so dragging the value to black and back keeps
// the hue; the entries show and take its red, green and blue parts.
//
// Main thread only. The form exists only while Execute runs.
#include <memory>

#include "platform/vcl/Controls.h"
#include "platform/vcl/Graphics.h"

class TColorDialogForm;

class TColorDialog : public TComponent {
  LUMIVO_CLASS(TColorDialog, TComponent)

public:
  explicit TColorDialog(TComponent* owner);
  ~TColorDialog() override;

  TColor Color() const { return color_; }
  void SetColor(TColor value) { color_ = value; }
  // "ColorA=00FF8040" ... "ColorP=..." lines; others are ignored.
  TStrings* CustomColors() const { return customColors_.get(); }
  void SetCustomColors(TStrings* value) { customColors_->Assign(value); }

  // Modal; true when the user chose OK.
  virtual bool Execute();

  // The dialog's form while Execute runs (nil otherwise): scripts and tests
  // drive it through this.
  TColorDialogForm* Form() const { return form_; }

private:
  TColor color_ = clBlack;
  std::unique_ptr<TStringList> customColors_;
  TColorDialogForm* form_ = nullptr;
};

// The custom colours of the "ColorA".."ColorP" lines, in letter order;
// a missing or unreadable line gives clWhite.
std::vector<TColor> ReadCustomColors(TStrings* lines);

// Conversions of the dialog (hue 0..359, saturation and value 0..255).
struct THsv {
  int Hue = 0, Saturation = 0, Value = 0;
};
THsv RgbToHsv(TColor rgb);
TColor HsvToRgb(const THsv& hsv);
