#pragma once
// The skinned check box, and the toggle control it shares with the radio
// button (KXRadioButton.h): a window of its own that paints a glyph and its
// caption beside it. The glyph comes from a skin item ("CheckBox" unless
// SkinName says otherwise): part 0 is the checked glyph, part 1 the
// unchecked one, each with the states normal, hot, down and disabled (a
// disabled look is made grey from the normal one when the item has none).
// Without the item the classic 13 x 13 glyph is drawn.
//
// Pressed: the left button or the space bar is held on the control; a
// release clicks it. A check box click toggles Checked and then runs
// OnClick; setting Checked from code never runs OnClick, and neither does
// the caption's accelerator (it focuses the box and toggles it).
//
// Main thread only. The fade and frame animators are made on first paint and
// freed with the control; the skin item belongs to the skin engine and is
// looked up again after every skin change.
#include <memory>

#include "skin/KXCommon.h"
#include "skin/KXSkinEngine.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/StdCtrls.h"

// What check boxes and radio buttons have in common.
class TKXCustomToggle : public TCustomControl {
  LUMIVO_CLASS(TKXCustomToggle, TCustomControl)
  LUMIVO_MESSAGES(TKXCustomToggle)

public:
  ~TKXCustomToggle() override;

  TSkinName SkinName() const { return skin_.GetSkinText(); }
  void SetSkinName(const TSkinName& value);
  // The item the glyph is drawn from; nil without one.
  TSkinItem* SkinItem() const { return item_; }

  bool Checked() const { return checked_; }
  virtual void SetChecked(bool value) = 0;
  // taRightJustify: glyph left, caption right; taLeftJustify: the reverse.
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment value);
  TTextLayout Layout() const { return layout_; }
  void SetLayout(TTextLayout value);
  // Pixels between the glyph and the caption.
  Integer Spacing() const { return spacing_; }
  void SetSpacing(Integer value);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool value);
  // The caption in white over a black copy one pixel down and right.
  bool Shadow() const { return shadow_; }
  void SetShadow(bool value);
  // The parent's picture shows under the control (drawn from a buffer).
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool value);

  bool Pressed() const { return pressed_; }
  // The focus rectangle is hidden until the keyboard is used (the window's
  // keyboard cues).
  bool HideFocus() const { return hideFocus_; }
  // The glyph's size: the skin state's, else 13 x 13.
  TSize GlyphSize();
  // Where Paint put the glyph and the caption (client coordinates).
  TRect GlyphRect() const { return glyphRect_; }
  TRect TextRect() const { return textRect_; }

protected:
  TKXCustomToggle(TComponent* owner, const char16_t* defaultSkin);

  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void Loaded() override;
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  // With AutoSize (outside loading): glyph, spacing and caption fit exactly.
  void AdjustSize() override;
  // The item looked up again; its first part is applied to the control.
  virtual void LoadSkin();
  // The glyph without a skin item.
  virtual void DrawClassicGlyph(HDC dc, const TRect& rect) = 0;
  // A release of the mouse button or the space bar clicks the control.
  virtual bool ClicksOnRelease() const = 0;
  // The caption's accelerator was typed and the control took the focus.
  virtual void AcceleratorTyped() = 0;
  void StoreChecked(bool value);
  void SetPressed(bool value);
  void StopFade();

  void CMDialogChar(TMessage& m);
  void CMEnabledChanged(TMessage& m);
  void CMFontChanged(TMessage& m);
  void CMMouseEnter(TMessage& m);
  void CMMouseLeave(TMessage& m);
  void CMTextChanged(TMessage& m);
  void CMSysColorChange(TMessage& m);
  void CMSkinChanged(TMessage& m);
  void CNCommand(TMessage& m);
  void WMKeyDown(TMessage& m);
  void WMKeyUp(TMessage& m);
  void WMSetFocus(TMessage& m);
  void WMKillFocus(TMessage& m);
  void WMUpdateUIState(TMessage& m);
  void WMEraseBkgnd(TMessage& m);

  TControlSkinPart skin_;

private:
  void DrawGlyph(TCanvas* canvas, const TRect& rect);
  void DrawCaption(TCanvas* canvas, const UnicodeString& caption, TRect rect, UINT format);

  UnicodeString defaultSkin_;
  TSkinItem* item_ = nullptr;
  std::unique_ptr<TControlSkinFadeAnimator> fade_;
  bool checked_ = false;
  TAlignment alignment_ = taRightJustify;
  TTextLayout layout_ = tlCenter;
  Integer spacing_ = 4;
  bool wordWrap_ = false;
  bool shadow_ = false;
  bool transparent_ = false;
  bool pressed_ = false;
  bool hideFocus_ = false;
  TRect glyphRect_;
  TRect textRect_;
};

class TKXCheckBox : public TKXCustomToggle {
  LUMIVO_CLASS(TKXCheckBox, TKXCustomToggle)

public:
  explicit TKXCheckBox(TComponent* owner);

  void SetChecked(bool value) override;
  // Toggles Checked, then OnClick.
  void Click() override;

protected:
  void DrawClassicGlyph(HDC dc, const TRect& rect) override;
  bool ClicksOnRelease() const override { return true; }
  void AcceleratorTyped() override { SetChecked(!Checked()); }
};
