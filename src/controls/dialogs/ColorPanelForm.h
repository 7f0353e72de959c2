#pragma once
// The drop-down panel of the colour combo box (TColorPanelForm): a
// borderless pop-up with a grid of 40 named colours, a " More Color..."
// button that opens the colour dialog, and a swatch of the custom colour.
// It reports a pick to the combo box that owns it with WM_COLORPANELPICK
// (lParam the colour) and hides. Also the grid's colours and the colour
// names the combo box's list shows. Main thread only.
#include <array>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"

class TKXButton;

enum TColorStyles { csDefault, csCustom };
using TColorStyle = TSet<TColorStyles>;
extern const TSetTypeInfo ColorStyleTypeInfo;

// The 40 colours of the grid in row order (8 columns), with the ids of
// their names in the ENU file.
struct TGridColor {
  Byte red, green, blue;
  const char16_t* nameId;
  const char16_t* englishName;  // when the language file has no text for it
};
extern const std::array<TGridColor, 40> kColorGrid;
// The grid colour's name, or "" when the colour is not in the grid.
UnicodeString GridColorName(TColor rgb);
// The name the colour list shows for a platform colour identifier: its
// pretty name (the grid name, else the ENU text, else the identifier
// without "cl" and with a space before each further capital), or the
// identifier itself without pretty names.
UnicodeString ColorListName(const UnicodeString& ident, TColor color, bool pretty);

class TColorPanelForm : public TForm {
  LUMIVO_CLASS(TColorPanelForm, TForm)

public:
  // The owner is the combo box the panel reports to.
  TColorPanelForm(TComponent* owner, TColorStyle style);

  TColorStyle Style() const { return style_; }
  TColor ChosenColor() const { return chosen_; }
  void SetChosenColor(TColor value) { chosen_ = value; }
  TColor CustomColor() const { return custom_; }
  bool IsCustom() const { return isCustom_; }

  // Runs the colour dialog from the custom swatch's colour; either way the
  // chosen colour is reported (unchanged after Cancel) and the panel hides.
  virtual void MoreColor();

  TShape* GridShape(int index) const { return grid_[index]; }
  TShape* CustomSwatch() const { return swatch_; }
  TKXButton* MoreColorButton() const { return more_; }

protected:
  void Paint() override;

private:
  void Report(TColor color);
  void GridMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void SwatchMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);

  std::array<TShape*, 40> grid_{};
  TShape* swatch_ = nullptr;
  TKXButton* more_ = nullptr;
  TColor chosen_ = clBlack, custom_ = clBlack;
  bool isCustom_ = false;
  TColorStyle style_;
};
