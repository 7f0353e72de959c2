#pragma once
// Buttons without a window of their own, drawn from skin parts on their
// parent:
// - TKXSkinButton: the general tool and navigation button. It can latch
//   down: Exclusive with a GroupIndex makes the buttons of one parent that
//   share the index a radio group (a button pressed down releases the others
//   through CM_BUTTONPRESSED), Exclusive alone makes a toggle, anything else
//   is a push button. An optional glyph (a picture or a glyph part) is placed
//   beside, above or below the caption; hot and normal looks fade.
// - TAssociateSkinButton: the small button another control owns as a
//   sub-component (a list pane's delete and move buttons). It can repeat its
//   click while held (first after the double-click time, then every 50 ms)
//   and, without a skin, draws a caption glyph (close, help, maximise,
//   minimise, restore) in the classic look.
//
// Both fit their caption into the button: a word-wrapped caption that does
// not fit loses whole words from its end until it does.
//
// Main thread only. Fade animators and the repeat timer are made on first
// need and freed with the button; skin parts belong to the skin engine and
// are looked up again after every skin change.
#include <functional>
#include <memory>

#include "controls/KXButton.h"

class TKXTimer;

// A word-wrapped caption cut until it fits: while the height `measure`
// gives exceeds `height` and is greater than fontHeight, the caption is cut
// before its last space or tab (without one its last character goes). A
// caption cut to nothing stops there (an empty one still measures a line).
UnicodeString FitButtonCaption(UnicodeString caption, int height, int fontHeight,
                               const std::function<int(const UnicodeString&)>& measure);
// Draws (or with DT_CALCRECT measures into rect) a button caption on the
// canvas with a clear brush: an empty caption or a lone "&" counts as a
// space, right-to-left reading follows the control, tabs are not expanded,
// and a word-wrapped caption is fitted into rect's height first.
void DrawButtonCaption(TControl* control, TCanvas* canvas, const UnicodeString& caption, TRect& rect, UINT format);

class TKXSkinButton : public TGraphicControl {
  LUMIVO_CLASS(TKXSkinButton, TGraphicControl)
  LUMIVO_MESSAGES(TKXSkinButton)

public:
  // 0 up, 1 disabled, 2 held over an up button, 3 down (latched, or held
  // over a down button).
  enum class TState { Up = 0, Disabled = 1, Pressed = 2, Down = 3 };

  explicit TKXSkinButton(TComponent* owner);
  ~TKXSkinButton() override;

  TSkinName SkinName() const { return skin_.GetSkinText(); }
  void SetSkinName(const TSkinName& value);
  TSkinName GlyphSkinName() const { return glyphSkin_.GetSkinText(); }
  void SetGlyphSkinName(const TSkinName& value);
  TSkinItemPart* SkinPart() const { return skin_.Part; }
  TSkinItemPart* GlyphSkinPart() const { return glyphSkin_.Part; }
  TPicture* Glyph() const { return glyph_.get(); }
  void SetGlyph(TPicture* value);

  bool Down() const { return down_; }
  void SetDown(bool value);
  Integer GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(Integer value);
  bool Exclusive() const { return exclusive_; }
  void SetExclusive(bool value) { exclusive_ = value; }
  bool AllowAllUp() const { return allowAllUp_; }
  void SetAllowAllUp(bool value);

  TKXButtonLayout Layout() const { return layout_; }
  void SetLayout(TKXButtonLayout value);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment value);
  TVerticalAlignment VerticalAlignment() const { return verticalAlignment_; }
  void SetVerticalAlignment(TVerticalAlignment value);
  // From -1 up; lower values are ignored.
  Integer Margin() const { return margin_; }
  void SetMargin(Integer value);
  Integer Spacing() const { return spacing_; }
  void SetSpacing(Integer value);
  // Pixels that caption and glyph move while pressed.
  Integer DownOffset() const { return downOffset_; }
  void SetDownOffset(Integer value) { downOffset_ = value; }
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool value);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool value);
  // Without a face part, a classic button face is drawn.
  bool ThemedFrame() const { return themedFrame_; }
  void SetThemedFrame(bool value);
  // Follows the glyph part's fill mode; the drawing does not depend on it.
  bool Stretch() const { return stretch_; }
  void SetStretch(bool value);

  bool Hot() const { return hot_; }
  TState ButtonState() const { return state_; }
  bool Tracking() const { return tracking_; }

protected:
  void Loaded() override;
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  // The face part looked up again and applied; its fill mode decides
  // whether the face is stretched or centred at its own size.
  virtual void ApplySkin();
  virtual void ApplyGlyphSkin();
  bool NeedsStateRepaint() const;

  void CMButtonPressed(TMessage& m);
  void CMDialogChar(TMessage& m);
  void CMEnabledChanged(TMessage& m);
  void CMFontChanged(TMessage& m);
  void CMTextChanged(TMessage& m);
  void CMSysColorChange(TMessage& m);
  void CMMouseEnter(TMessage& m);
  void CMMouseLeave(TMessage& m);
  void CMSkinChanged(TMessage& m);

private:
  // Tells the other buttons of the group (same parent, same GroupIndex).
  void UpdateExclusive();
  void SetHot(bool value);
  void SetButtonState(TState value);
  void StopFade();
  // The face, the glyph skin or the glyph picture changed.
  void FaceChanged();
  // Inside for the button: the bottom row y = ClientHeight still counts.
  bool Inside(int x, int y);
  bool PressedLook() const { return state_ == TState::Pressed || down_; }

  TControlSkinPart skin_;
  TControlSkinPart glyphSkin_;
  std::unique_ptr<TPicture> glyph_;
  std::unique_ptr<TControlSkinFadeAnimator> fade_;
  bool down_ = false;
  Integer groupIndex_ = 0;
  bool exclusive_ = false;
  bool allowAllUp_ = false;
  TKXButtonLayout layout_ = blGlyphLeft;
  TAlignment alignment_ = taCenter;
  TVerticalAlignment verticalAlignment_ = taVerticalCenter;
  Integer margin_ = 4;
  Integer spacing_ = 4;
  Integer downOffset_ = 1;
  bool wordWrap_ = false;
  bool transparent_ = true;
  bool themedFrame_ = false;
  bool stretch_ = true;
  bool stretchFace_ = false;
  bool hot_ = false;
  TState state_ = TState::Up;
  bool tracking_ = false;
};

class TAssociateSkinButton : public TGraphicControl {
  LUMIVO_CLASS(TAssociateSkinButton, TGraphicControl)
  LUMIVO_MESSAGES(TAssociateSkinButton)

public:
  // The caption glyph drawn without a skin.
  enum class TKind { None = 0, Close = 1, Help = 2, Maximize = 3, Minimize = 4, Restore = 5 };

  explicit TAssociateSkinButton(TComponent* owner);
  ~TAssociateSkinButton() override;

  // From another associate button: bounds, texts, state, layout, events,
  // skin, kind and frame; anything else as the component does it.
  void Assign(TPersistent* source) override;
  // "<owner's name path>.TAssociateSkinButton".
  UnicodeString GetNamePath() override;
  void MoveBy(int dx, int dy);

  TSkinName SkinName() const { return skin_.GetSkinText(); }
  void SetSkinName(const TSkinName& value);
  bool HasSkin() const { return skin_.Part != nullptr; }
  TKind ButtonKind() const { return kind_; }
  void SetButtonKind(TKind value);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment value);
  TVerticalAlignment VerticalAlignment() const { return verticalAlignment_; }
  void SetVerticalAlignment(TVerticalAlignment value);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool value);
  Integer DownOffset() const { return downOffset_; }
  void SetDownOffset(Integer value) { downOffset_ = value; }
  Integer Margin() const { return margin_; }
  void SetMargin(Integer value);
  // Clicks repeat while the button is held.
  bool RepeatClk() const { return repeatClk_; }
  void SetRepeatClk(bool value) { repeatClk_ = value; }
  bool ThemedFrame() const { return themedFrame_; }
  void SetThemedFrame(bool value);
  // After the button painted itself.
  TNotifyEvent OnPaint;

  bool Hot() const { return hot_; }
  bool Pressed() const { return pressed_; }
  // The repeat timer, nil until the first press with RepeatClk.
  TKXTimer* RepeatTimer() const { return timer_.get(); }

protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void CMMouseEnter(TMessage& m);
  void CMMouseLeave(TMessage& m);
  void CMSkinChanged(TMessage& m);

private:
  void ApplySkin();
  void StopRepeat();
  void RepeatTick(TObject* sender);

  TControlSkinPart skin_;
  std::unique_ptr<TKXTimer> timer_;
  std::unique_ptr<TControlSkinFadeAnimator> fade_;
  TAlignment alignment_ = taCenter;
  TVerticalAlignment verticalAlignment_ = taVerticalCenter;
  bool wordWrap_ = false;
  Integer downOffset_ = 1;
  Integer margin_ = 4;
  bool repeatClk_ = false;
  bool themedFrame_ = false;
  bool hot_ = false;
  bool pressed_ = false;
  bool focused_ = false;  // never set: the button takes no focus
  TKind kind_ = TKind::None;
};
