#pragma once
// The program's combo box: the control library's combo box painted from a
// skin item ("ComboBox" unless SkinName says otherwise) with a hover fade
// on its drop-down button, a skinned scroll bar (with an optional size grip)
// on the drop-down list, and a Transparent mode that shows the parent
// behind the control and behind the edit's text.
//
// The skin item has three parts, in one of two layouts: "Button" (the
// button's background), the button's glyph and "Frame" (button first), or
// the frame, the button's background and the glyph. The item is looked up
// at creation, when SkinName changes and after every skin change; without
// it the control paints as the library's combo box does.
//
// Items live in the combo box's window: without a window Items.Count is 0
// and Clear does nothing. Between Items.BeginUpdate and EndUpdate the
// window does not redraw; EndUpdate puts back the ItemIndex that was last
// set (or the one at BeginUpdate).
//
// Main thread only. The scroll bar, canvas and fade animator belong to the
// control; the scroll bar attaches to each list window the combo box makes.
#include <memory>

#include "skin/KXNCScrlbr.h"
#include "skin/KXSkinEngine.h"
#include "platform/vcl/StdCtrls.h"

class TKXCustomComboBox;

// The library's combo box with the differences every skinned combo shares:
// an opaque control.
class TKXCustomCombo : public TCustomComboBox {
  LUMIVO_CLASS(TKXCustomCombo, TCustomComboBox)

public:
  explicit TKXCustomCombo(TComponent* owner);
};

class TKXCustomComboBoxStrings : public TCustomComboBoxStrings {
  LUMIVO_CLASS(TKXCustomComboBoxStrings, TCustomComboBoxStrings)

public:
  explicit TKXCustomComboBoxStrings(TCustomCombo* comboBox = nullptr) : TCustomComboBoxStrings(comboBox) {}
  // 0 while the combo box has no window (the window is not made for it).
  int Count() const override;
  // Nothing while the combo box has no window.
  void Clear() override;
  // The index EndUpdate puts back.
  int SavedItemIndex() const { return savedIndex_; }
  void SetSavedItemIndex(int value) { savedIndex_ = value; }

protected:
  void SetUpdateState(bool updating) override;

private:
  std::int32_t savedIndex_ = -1;
};

class TKXComboBoxStrings : public TKXCustomComboBoxStrings {
  LUMIVO_CLASS(TKXComboBoxStrings, TKXCustomComboBoxStrings)

public:
  explicit TKXComboBoxStrings(TCustomCombo* comboBox = nullptr) : TKXCustomComboBoxStrings(comboBox) {}
  int Add(const UnicodeString& s) override { return AddString(s); }
  void Insert(int index, const UnicodeString& s) override { InsertString(index, s); }
};

class TKXCustomComboBox : public TKXCustomCombo {
  LUMIVO_CLASS(TKXCustomComboBox, TKXCustomCombo)
  LUMIVO_MESSAGES(TKXCustomComboBox)

public:
  explicit TKXCustomComboBox(TComponent* owner);
  ~TKXCustomComboBox() override;

  TSkinName SkinName() const { return FormatSkinPartRef(skinName_, skinPartNo_); }
  void SetSkinName(const TSkinName& value);
  TSkinItem* SkinItem() const { return skinItem_; }
  bool ButtonFirst() const { return buttonFirst_; }
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool value);
  bool EnableResizing() const { return enableResizing_; }
  void SetEnableResizing(bool value);
  bool NoIntegralHeight() const { return noIntegralHeight_; }
  void SetNoIntegralHeight(bool value);
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle value);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool value);
  bool ExtendedUI() const { return extendedUI_; }
  void SetExtendedUI(bool value) { extendedUI_ = value; }
  void SetItemIndex(int value) override;

  bool ButtonHot() const { return buttonHot_; }
  TNCScrollBar* ListScrollBar() const { return scrollBar_.get(); }
  TSkinFadeAnimator* FadeAnimator() const { return fade_.get(); }
  // Client coordinates.
  TRect ButtonRect();
  TRect TextRect();

protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWindowHandle(const TCreateParams& params) override;
  void CreateWnd() override;
  std::unique_ptr<TStrings> CreateItems() override;
  void WndProc(TMessage& m) override;
  void PaintWindow(HDC dc) override;
  void KeyPress(WideChar& key) override;
  void CloseUp() override;
  void DrawItem(int index, const TRect& rect, TOwnerDrawState state) override;
  virtual void LoadSkin();
  virtual void DrawSkin(TCanvas* canvas);

  void WMParentNotify(TMessage& m);
  void WMEraseBkgnd(TMessage& m);
  void WMMouseMoveHot(TMessage& m);
  void WMNCMouseMove(TMessage& m);
  void WMNCMouseLeave(TMessage& m);
  void CMMouseLeave(TMessage& m);
  void WMSetFocus(TMessage& m);
  void WMKillFocus(TMessage& m);
  void WMUpdateUIState(TMessage& m);
  void CMSkinChanged(TMessage& m);
  void CBSetCurSel(TMessage& m);
  void CNDrawItem(TMessage& m);

private:
  void SetButtonHot(bool value);
  // The frame's state for the current look (nil when the part has none).
  TSkinItemState* FrameState();
  void DrawFrame(TCanvas* canvas);
  // Edit colours of a skinned box with Color clNone: the frame behind the text.
  void SkinnedEditColors(TMessage& m);

  TSkinItem* skinItem_ = nullptr;
  UnicodeString skinName_;
  Integer skinPartNo_ = 0;
  bool buttonFirst_ = false;
  std::unique_ptr<TNCScrollBar> scrollBar_;
  bool buttonHot_ = false;
  TColor borderColor_ = clBlack;
  TBorderStyle borderStyle_ = bsSingle;
  bool transparent_ = false;
  bool enableResizing_ = false;
  bool noIntegralHeight_ = true;
  bool hideFocusCues_ = true;
  std::unique_ptr<TControlSkinFadeAnimator> fade_;
  bool extendedUI_ = false;
  bool readOnly_ = false;
};

class TKXComboBox : public TKXCustomComboBox {
  LUMIVO_CLASS(TKXComboBox, TKXCustomComboBox)

public:
  explicit TKXComboBox(TComponent* owner) : TKXCustomComboBox(owner) {}
};
