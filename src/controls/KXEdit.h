#pragma once
// The skinned edits: the platform's edit window with its frame, and any
// buttons, in the non-client area, drawn from a skin item. The text is still
// drawn by the edit window; an unfocused skinned edit has the frame image
// painted behind its text (its parent is asked for the text background), a
// focused one a plain field.
//
//   TKXCustomEdit / TKXEdit              item "Edit": part 0 the frame.
//   TKXCustomButtonEdit / TKXButtonEdit  item "ButtonEdit": part 0 the frame,
//       1 the button face, 2 its glyph; a push button inside the right edge
//       (ButtonMode: the whole control is the button).
//   TKXCustomSpinButtons                 the up and down button column of the
//       spin edits (item "SpinEdit": part 0 frame, 1 up face, 2 up glyph,
//       3 down face, 4 down glyph), with auto-repeat from the mouse and the
//       arrow keys; TKXCustomSpinEdit / TKXSpinEdit keep an Integer value
//       in the text (the decimal one is in KXSpinEditEx.h).
//
// An item whose part 0 is a "Button" with more than two states and whose
// part 2 is a "Frame" (or has fewer than three states) is laid out button
// first: part 0 button face, 1 glyph, 2 frame. A missing item or part falls
// back to the classic frame and buttons.
//
// Main thread only. The skin item belongs to the skin engine and is looked
// up again on every skin change; the controls never free it.
#include <memory>

#include "skin/KXCommon.h"
#include "skin/KXSkinEngine.h"
#include "controls/KXSpinValue.h"
#include "platform/vcl/StdCtrls.h"

class TKXCustomEdit : public TCustomEdit {
  LUMIVO_CLASS(TKXCustomEdit, TCustomEdit)
  LUMIVO_MESSAGES(TKXCustomEdit)

public:
  explicit TKXCustomEdit(TComponent* owner);
  ~TKXCustomEdit() override;

  // The item name ("Edit" unless a derived class says otherwise); a part
  // number written behind it is ignored.
  TSkinName SkinName() const { return skinName_; }
  void SetSkinName(const TSkinName& value);
  TSkinName DefaultSkinName() const { return defaultSkinName_; }
  TSkinItem* SkinItem() const { return item_; }
  bool ButtonFirst() const { return buttonFirst_; }
  // The parts by role (nil when the item lacks them).
  TSkinItemPart* FramePart() const;
  TSkinItemPart* ButtonPart() const;
  TSkinItemPart* GlyphPart() const;

  TColor BorderColor() const { return borderColor_; }
  void SetBorderColor(TColor value);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool value);
  // The platform edit's NumbersOnly under the name the skinned edits publish.
  bool NumberOnly() const { return NumbersOnly(); }
  void SetNumberOnly(bool value) { SetNumbersOnly(value); }

  // The left button went down in the client area and has not come up.
  bool Pressed() const { return pressed_; }
  // The frame's width on each side: 2 with Ctl3D, 1 without, 0 without a border.
  int BorderWidthX() const { return borderX_; }
  int BorderWidthY() const { return borderY_; }

protected:
  // Draws whatever buttons the class keeps in the non-client area, on a DC
  // in window coordinates.
  virtual void PaintNCButtons(HDC dc) {}
  // The width the buttons take off the right of the client rectangle.
  virtual int NCButtonsWidth() const { return 0; }

  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void Loaded() override;
  // The edit window's painting, then the focus rectangle of the button look.
  void PaintWindow(HDC dc) override;
  // Looks the item up again and applies its frame part to the control.
  virtual void LoadSkin();
  void SetDefaultSkinName(const TSkinName& value);
  // The frame (step of the non-client painting) over rect, window coordinates.
  void DrawFrame(HDC dc, const TRect& rect);
  // The frame and the buttons into dc, the client area left out.
  void PaintNonClient(HDC dc);
  void RedrawFrame(UINT flags = RDW_FRAME | RDW_INVALIDATE);
  // No caret and a focus rectangle (the button edit's ButtonMode).
  bool ButtonLook() const { return buttonLook_; }
  void SetButtonLook(bool value) { buttonLook_ = value; }
  void SetPressed(bool value);
  // With AutoSize (not while designing or loading): the font's text height
  // and 8 pixels, whatever the border.
  void AdjustHeight() override;
  bool SkinnedFrame() const;
  // A state drawn at its own size in the middle of rect (never left of it).
  static void DrawCentred(HDC dc, TSkinItemState* state, const TRect& rect);
  // Asks for WM_NCMOUSELEAVE when the pointer leaves the window.
  void TrackNonClientLeave();
  // The part's state for the control's enabled, hot, down and focus.
  TSkinItemState* SelectState(TSkinItemPart* part, bool hot, bool down, bool focused) const;

  void WMNCCalcSize(TMessage& m);
  void WMNCPaint(TMessage& m);
  void WMPrint(TMessage& m);
  void WMEraseBkgnd(TMessage& m);
  void WMSetFocus(TMessage& m);
  void WMKillFocus(TMessage& m);
  void WMLButtonDown(TMessage& m);
  void WMLButtonUp(TMessage& m);
  void WMSize(TMessage& m);
  void CNCtlColorEdit(TMessage& m);
  void CNCtlColorStatic(TMessage& m);
  void CMSkinChanged(TMessage& m);
  void CMTextChanged(TMessage& m);
  void CMEnabledChanged(TMessage& m);
  void CMColorsChanged(TMessage& m);
  void CMMouseEnterLeave(TMessage& m);

private:
  // The text background: the skin behind the text, or nothing (false: the
  // platform's brush).
  bool PaintTextBackground(TMessage& m);
  UnicodeString MaskedText();

  TSkinItem* item_ = nullptr;
  TSkinName skinName_ = u"Edit";
  TSkinName defaultSkinName_ = u"Edit";
  bool buttonFirst_ = false;
  bool transparent_ = false;
  bool buttonLook_ = false;
  bool pressed_ = false;
  TColor borderColor_ = clWindowFrame;
  UnicodeString maskedText_;
  int borderX_ = 0;
  int borderY_ = 0;
};

class TKXEdit : public TKXCustomEdit {
  LUMIVO_CLASS(TKXEdit, TKXCustomEdit)

public:
  explicit TKXEdit(TComponent* owner) : TKXCustomEdit(owner) {}
};

// ---- The button edit -------------------------------------------------------------------------------
class TKXCustomButtonEdit : public TKXCustomEdit {
  LUMIVO_CLASS(TKXCustomButtonEdit, TKXCustomEdit)
  LUMIVO_MESSAGES(TKXCustomButtonEdit)

public:
  explicit TKXCustomButtonEdit(TComponent* owner);

  Integer ButtonWidth() const { return buttonWidth_; }
  void SetButtonWidth(Integer value);
  bool ButtonMode() const { return buttonMode_; }
  // True also gives the edit the button look and turns AutoSelect off;
  // false clears only ButtonMode.
  void SetButtonMode(bool value);
  UnicodeString ButtonCaption() const { return buttonCaption_; }
  void SetButtonCaption(const UnicodeString& value);
  bool ButtonHot() const { return buttonHot_; }
  bool ButtonPressed() const { return buttonPressed_; }

  // The button: screen coordinates (for hit-testing) or window coordinates
  // (for painting).
  TRect ButtonRect(bool screen);

  TNotifyEvent OnButtonClick;
  TMouseEvent OnButtonMouseDown;
  TMouseEvent OnButtonMouseUp;

protected:
  virtual void ButtonMouseDown(int x, int y);
  virtual void ButtonMouseUp(int x, int y);
  virtual void ButtonClick();
  void PaintNCButtons(HDC dc) override;
  int NCButtonsWidth() const override { return buttonWidth_; }
  void KeyDown(Word& key, TShiftState shift) override;

  void WMNCHitTest(TMessage& m);
  void WMNCLButtonDown(TMessage& m);
  void WMNCLButtonUp(TMessage& m);
  void WMNCMouseMove(TMessage& m);
  void WMNCMouseLeave(TMessage& m);
  void WMMouseLeave(TMessage& m);
  void WMCaptureChanged(TMessage& m);
  void WMKillFocus(TMessage& m);
  void WMLButtonUp(TMessage& m);

private:
  // The screen point is over the button (over the whole window in ButtonMode).
  bool OverButton(const POINT& screen);
  void SetButtonHot(bool value);
  void SetButtonPressed(bool value);
  void RedrawButton(bool now);
  bool buttonHot_ = false;
  bool buttonPressed_ = false;
  Integer buttonWidth_ = 20;
  bool buttonMode_ = false;
  UnicodeString buttonCaption_;
};

class TKXButtonEdit : public TKXCustomButtonEdit {
  LUMIVO_CLASS(TKXButtonEdit, TKXCustomButtonEdit)

public:
  explicit TKXButtonEdit(TComponent* owner) : TKXCustomButtonEdit(owner) {}
};

// ---- The spin buttons ------------------------------------------------------------------------------
// The column of up and down buttons and their auto-repeat. A press (mouse
// on a half, or the up or down arrow key) steps once at once, then, after
// the caret blink time, every 30 ms while a key holds it and every 100 ms
// while the mouse does.
class TKXCustomSpinButtons : public TKXCustomEdit {
  LUMIVO_CLASS(TKXCustomSpinButtons, TKXCustomEdit)
  LUMIVO_MESSAGES(TKXCustomSpinButtons)

public:
  static constexpr int ColumnWidth = 19;
  static constexpr UINT_PTR RepeatTimer = 1;
  static constexpr UINT KeyRepeatMs = 30;
  static constexpr UINT MouseRepeatMs = 100;

  explicit TKXCustomSpinButtons(TComponent* owner);

  bool UpHot() const { return upHot_; }
  bool DownHot() const { return downHot_; }
  bool UpPressed() const { return upPressed_; }
  bool DownPressed() const { return downPressed_; }
  // The column, and its upper and lower halves: screen coordinates (for
  // hit-testing) or window coordinates (for painting).
  TRect ColumnRect(bool screen);
  TRect UpRect(bool screen);
  TRect DownRect(bool screen);

protected:
  // One step of the value up or down.
  virtual void Step(bool up) = 0;
  // Leaving the control with the given text.
  virtual void ExitWithText() = 0;
  // Whether a typed character is kept.
  virtual bool KeepsChar(WideChar key) = 0;
  // The text was set (not typed).
  virtual void TextSet() {}

  void PaintNCButtons(HDC dc) override;
  int NCButtonsWidth() const override { return ColumnWidth; }
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyUp(Word& key, TShiftState shift) override;
  void KeyPress(WideChar& key) override;

  void WMNCHitTest(TMessage& m);
  void WMNCLButtonDown(TMessage& m);
  void WMNCLButtonUp(TMessage& m);
  void WMNCMouseMove(TMessage& m);
  void WMMouseLeave(TMessage& m);
  void WMLButtonUp(TMessage& m);
  void WMTimer(TMessage& m);
  void CMExit(TMessage& m);
  void CMTextChanged(TMessage& m);

private:
  void Press(bool up, bool keyboard);
  void ReleaseAll();
  void SetHot(bool up, bool down);
  void RedrawColumn();
  bool upHot_ = false, downHot_ = false;
  bool upPressed_ = false, downPressed_ = false;
  bool keyboardSpin_ = false;
};

// ---- The value of a spin edit ----------------------------------------------------------------------
// What the integer and the decimal spin edit share: the value kept in the
// text, its limits and steps (TSpinRange) and the changing events. A step
// asks the events with the stepped value, then assigns it, which limits it
// and asks them again; an allowed step fires OnClick.
//
// Text that is no number (a field the user emptied, a lone "-") stands for
// the last value set (by the program, a step or leaving the control), not
// for a number typed part-way: Value reads it, a step starts from it and
// leaving the control shows it again. While the user types in the control,
// assigning the value the text already stands for leaves the text (and the
// caret) alone, so a handler that writes back what it read never garbles
// what is being typed.
template <class T, class TChangingEx>
class TKXSpinValueEdit : public TKXCustomSpinButtons {
public:
  TKXSpinValueEdit(TComponent* owner, TSpinRange<T> range) : TKXCustomSpinButtons(owner), range_(range) {}

  // The text as a number (the last number it held when it is none),
  // limited to MinValue..MaxValue (no upper limit while MaxValue is 0).
  T Value() const { return range_.Limit(Number()); }
  // Limited the same way, asked of the changing events, then written.
  void SetValue(T value) { PutValue(value, Focused()); }
  T MinValue() const { return range_.MinValue; }
  // Ignored when unchanged or above MaxValue; raises a lower value.
  void SetMinValue(T value) {
    if (value == range_.MinValue || value > range_.MaxValue) return;
    range_.MinValue = value;
    if (Number() < value) SetValue(value);
  }
  T MaxValue() const { return range_.MaxValue; }
  // Ignored when unchanged or below MinValue; lowers a higher value.
  void SetMaxValue(T value) {
    if (value == range_.MaxValue || value < range_.MinValue) return;
    range_.MaxValue = value;
    if (Number() > value) SetValue(value);
  }
  T Increment() const { return range_.Increment; }
  void SetIncrement(T value) { range_.Increment = value; }

  TUDClickEvent OnClick;
  TUDChangingEvent OnChanging;
  TChangingEx OnChangingEx;

protected:
  virtual bool DoCanChange(T newValue, T delta) {
    bool allow = true;
    if (OnChanging) OnChanging(this, allow);
    if (OnChangingEx) OnChangingEx(this, allow, newValue, range_.Direction(newValue, delta));
    return allow;
  }
  virtual void DoClick(TUDBtnType button) {
    if (OnClick) OnClick(this, button);
  }
  void Step(bool up) override {
    const T newValue = range_.Stepped(Value(), up);
    if (!DoCanChange(newValue, up ? range_.Increment : -range_.Increment)) return;
    SetValue(newValue);
    DoClick(up ? btPrev : btNext);
  }
  // Leaving shows the value the text stands for in its plain form.
  void ExitWithText() override { PutValue(Number(), false); }
  bool KeepsChar(WideChar key) override { return range_.KeepsChar(key, Text()); }
  void TextSet() override {
    T value{};
    if (TSpinRange<T>::Parse(Text(), value)) kept_ = value;
  }

private:
  // The text as a number, or the value kept.
  T Number() const {
    T value{};
    return TSpinRange<T>::Parse(Text(), value) ? value : kept_;
  }
  void PutValue(T value, bool keepTyped) {
    value = range_.Limit(value);
    if (!DoCanChange(value, range_.Delta(value, Number()))) return;
    T typed{};
    const bool isNumber = TSpinRange<T>::Parse(Text(), typed);
    if (keepTyped && (isNumber ? typed == value : kept_ == value)) return;
    kept_ = value;
    SetText(range_.Format(value));
  }

  TSpinRange<T> range_;
  T kept_{};
};

// ---- The integer spin edit -------------------------------------------------------------------------
class TKXCustomSpinEdit : public TKXSpinValueEdit<Integer, TUDChangingEventEx> {
  LUMIVO_CLASS(TKXCustomSpinEdit, TKXCustomSpinButtons)

public:
  explicit TKXCustomSpinEdit(TComponent* owner) : TKXSpinValueEdit(owner, {0, 100, 1}) {}
};

class TKXSpinEdit : public TKXCustomSpinEdit {
  LUMIVO_CLASS(TKXSpinEdit, TKXCustomSpinEdit)

public:
  explicit TKXSpinEdit(TComponent* owner) : TKXCustomSpinEdit(owner) {}
};
