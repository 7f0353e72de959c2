// The skinned radio button.
#include "controls/KXRadioButton.h"

#include "platform/gdi/Gdi.h"
#include "platform/rtl/TypInfo.h"

// Implements exclusive checking among sibling buttons and the unskinned look. Click checks the
// button before the inherited click runs, and SetChecked stores the state and then unchecks
// siblings with the same group index. A mouse press only focuses the button and marks it pressed.
LUMIVO_PUBLISHED(TKXRadioButton) {
  p.Int(u"GroupIndex", &TKXRadioButton::GroupIndex, &TKXRadioButton::SetGroupIndex).Default(0)
   .Bool(u"TabStop", &TKXRadioButton::TabStop, &TKXRadioButton::SetTabStop).Default(false);
}

TKXRadioButton::TKXRadioButton(TComponent* owner) : TKXCustomToggle(owner, u"RadioButton") {
  LoadSkin();
  AdjustSize();
}

void TKXRadioButton::SetChecked(bool value) {
  if (value == Checked()) return;
  SetTabStop(value);
  StoreChecked(value);
  // Unchecking ends here, so the SetChecked(false) calls below cannot start another round through
  // the siblings.
  if (!value || !Parent()) return;
  TWinControl* parent = Parent();
  for (int i = 0; i < parent->ControlCount(); ++i) {
    auto* other = dynamic_cast<TKXRadioButton*>(parent->Controls(i));
    if (other && other != this && other->groupIndex_ == groupIndex_) other->SetChecked(false);
  }
}

void TKXRadioButton::Click() {
  SetChecked(true);
  TKXCustomToggle::Click();
}

void TKXRadioButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button != mbLeft || !Enabled()) return;
  if (CanFocus()) SetFocus();
  SetPressed(true);
  // Calls the TCustomControl version directly, passing over TKXCustomToggle.
  TCustomControl::MouseDown(button, shift, x, y);
}

void TKXRadioButton::DrawClassicGlyph(HDC dc, const TRect& rect) {
  if (Transparent()) DrawParentBackground(this, dc);
  UINT state = DFCS_BUTTONRADIO;
  if (Transparent()) state |= DFCS_TRANSPARENT;
  if (!Enabled()) state |= DFCS_INACTIVE;
  // The mark already shows while the button is held, before it is checked.
  if (Pressed() || Checked()) state |= DFCS_CHECKED;
  RECT r = rect;
  DrawFrameControl(dc, &r, DFC_BUTTON, state);
}

namespace {
const TClassRegistration registration{TKXRadioButton::StaticClass()};
}  // namespace
