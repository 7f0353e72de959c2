#pragma once
// The skinned radio button: the twin of the check box (KXCheckBox.h), drawn
// from the skin item "RadioButton" unless SkinName says otherwise, with the
// classic radio glyph without one.
//
// Group: the radio buttons with the same parent and the same GroupIndex.
// Checking one unchecks the others of its group; buttons in different
// parents never uncheck each other. A click or the space bar checks the
// button and runs OnClick, unless it was checked already; the caption's
// accelerator only focuses it. A checked button is a tab stop, an unchecked
// one is not.
//
// Main thread only; lifetimes as for the check box.
#include "controls/KXCheckBox.h"

class TKXRadioButton : public TKXCustomToggle {
  LUMIVO_CLASS(TKXRadioButton, TKXCustomToggle)

public:
  explicit TKXRadioButton(TComponent* owner);

  void SetChecked(bool value) override;
  // Checked := true, then OnClick.
  void Click() override;
  Integer GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(Integer value) { groupIndex_ = value; }

protected:
  // Only the left button of an enabled button is handled, before OnMouseDown.
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void DrawClassicGlyph(HDC dc, const TRect& rect) override;
  bool ClicksOnRelease() const override { return !Checked(); }
  void AcceleratorTyped() override {}

private:
  Integer groupIndex_ = 0;
};
