#pragma once
// The skinned push button: a window of its own whose face is a skin part
// ("Button" unless SkinName says otherwise; without a part the classic face),
// with an optional glyph (a picture or a second skin part) placed beside,
// above or below the caption, the keyboard behaviour of a dialog button
// (Default takes Enter, Cancel takes Escape, the caption's accelerator and
// the space bar click it) and a fade between the normal and the hot look.
//
// Active: the button that Enter clicks (it has the focus, or had it last
// among the buttons of its form). Pressed: the left button or the space
// bar is held on it.
//
// Main thread only. The fade animator is made on first paint and freed with
// the button; the skin parts belong to the skin engine and are looked up
// again after every skin change.
#include <memory>

#include "skin/KXCommon.h"
#include "skin/KXSkinEngine.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Forms.h"

extern const TEnumTypeInfo KXButtonLayoutTypeInfo;

// ---- Shared by the skinned buttons (push, skin and associate buttons) -------------------------------
// DT_LEFT / DT_RIGHT / DT_CENTER and DT_TOP / DT_BOTTOM / DT_VCENTER.
UINT ButtonTextHorizontalFlag(TAlignment alignment);
UINT ButtonTextVerticalFlag(TVerticalAlignment alignment);
// A picture with a graphic is copied into glyph (made when missing, its
// change notification invalidating the control); an empty one (or nil)
// clears the glyph and, at run time, drops the picture itself.
void AssignButtonGlyph(TControl* control, std::unique_ptr<TPicture>& glyph, TPicture* value);
// The size of the glyph picture (an icon: its handle's), else of state 0 of
// the glyph part, else 0 x 0.
TSize ButtonGlyphSize(const TPicture* glyph, const TControlSkinPart& glyphSkin);
// The glyph picture at (x, y): bitmaps and PNGs greyed while disabled, an
// icon as it is; without a picture, the glyph part's state for the flags
// at its own size, in its font, following its frame animation.
void DrawButtonGlyph(TCanvas* canvas, const TPicture* glyph, TControlSkinPart& glyphSkin, int x, int y, bool enabled,
                     bool hot, bool down, bool focused);

class TKXCustomButton : public TCustomControl {
  LUMIVO_CLASS(TKXCustomButton, TCustomControl)
  LUMIVO_MESSAGES(TKXCustomButton)

public:
  explicit TKXCustomButton(TComponent* owner);
  ~TKXCustomButton() override;

  // The parent form's ModalResult := ModalResult (0 included), then OnClick.
  void Click() override;

  TSkinName SkinName() const { return skin_.GetSkinText(); }
  void SetSkinName(const TSkinName& value);
  TSkinName GlyphSkinName() const { return glyphSkin_.GetSkinText(); }
  void SetGlyphSkinName(const TSkinName& value);
  TSkinItemPart* SkinPart() const { return skin_.Part; }
  TSkinItemPart* GlyphSkinPart() const { return glyphSkin_.Part; }
  // Nil once cleared at run time.
  TPicture* Glyph() const { return glyph_.get(); }
  // A picture with a graphic is copied in; an empty one (or nil) clears the
  // glyph, and at run time drops the picture itself.
  void SetGlyph(TPicture* value);

  TKXButtonLayout Layout() const { return layout_; }
  void SetLayout(TKXButtonLayout value);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment value);
  TVerticalAlignment VerticalAlignment() const { return verticalAlignment_; }
  void SetVerticalAlignment(TVerticalAlignment value);
  Integer Margin() const { return margin_; }
  void SetMargin(Integer value);
  Integer Spacing() const { return spacing_; }
  void SetSpacing(Integer value);
  // Caption and glyph move one pixel while the button is held down.
  bool DownOffset() const { return downOffset_; }
  void SetDownOffset(bool value);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool value);
  bool Default() const { return default_; }
  bool ActsOnEnter() const override { return !default_; }
  void SetDefault(bool value);
  bool Cancel() const { return cancel_; }
  void SetCancel(bool value) { cancel_ = value; }
  TModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult value) { modalResult_ = value; }

  bool Active() const { return active_; }
  bool Pressed() const { return pressed_; }

protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void Loaded() override;
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  // The button part looked up again and applied to the button; a
  // transparent part makes the button transparent and double-buffered.
  virtual void ApplySkin();
  virtual void ApplyGlyphSkin();
  // A state change shows: enabled, and a face or glyph with more than one look.
  bool NeedsStateRepaint() const;

  void CMDialogChar(TMessage& m);
  void CMDialogKey(TMessage& m);
  void CMEnabledChanged(TMessage& m);
  void CMFocusChanged(TMessage& m);
  void CMMouseEnter(TMessage& m);
  void CMMouseLeave(TMessage& m);
  void CMTextChanged(TMessage& m);
  void CMSkinChanged(TMessage& m);
  void CNCommand(TMessage& m);
  void WMKeyDown(TMessage& m);
  void WMKeyUp(TMessage& m);
  void WMLButtonUp(TMessage& m);
  void WMSetFocus(TMessage& m);
  void WMKillFocus(TMessage& m);
  void WMUpdateUIState(TMessage& m);
  void WMEraseBkgnd(TMessage& m);

private:
  // Enter clicks this button: it is active, or it is the default one and no
  // other button has the focus.
  bool TakesEnter();
  void SetPressed(bool value);
  void SetActive(bool value);
  void StopFade();

  TControlSkinPart skin_;
  TControlSkinPart glyphSkin_;
  std::unique_ptr<TPicture> glyph_;
  std::unique_ptr<TControlSkinFadeAnimator> fade_;
  TKXButtonLayout layout_ = blGlyphLeft;
  TAlignment alignment_ = taCenter;
  TVerticalAlignment verticalAlignment_ = taVerticalCenter;
  Integer margin_ = 4;
  Integer spacing_ = 4;
  bool downOffset_ = true;
  bool transparent_ = false;
  bool default_ = false;
  bool cancel_ = false;
  TModalResult modalResult_ = mrNone;
  bool active_ = false;
  bool pressed_ = false;
};

class TKXButton : public TKXCustomButton {
  LUMIVO_CLASS(TKXButton, TKXCustomButton)

public:
  explicit TKXButton(TComponent* owner) : TKXCustomButton(owner) {}
};
