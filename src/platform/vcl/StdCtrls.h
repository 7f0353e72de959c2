#pragma once
// Standard controls of the control library: the label (TCustomLabel,
// TLabel), a graphic control that draws its caption on its parent with the
// text rules of DrawText (alignment, vertical layout, word wrap, "&"
// accelerators, ellipses) and sizes itself to its text while AutoSize is on.
// A label whose FocusControl is set hands that control the focus when its
// accelerator is typed (Alt+letter).
//
// The edits (TCustomEdit, TEdit; TCustomMemo, TMemo) are controls on the
// window system's edit window (the "EDIT" class, vcl/EditWindow.h): the
// window keeps the text, the selection and the undo history while it
// exists, and the properties become its styles and EM_* messages. Without a
// window the control keeps the text and settings and hands them to the next
// window. OnChange fires on every change of the text (EN_CHANGE reflected).
//
// Main thread only; a control lives as long as its owner keeps it.
#include "platform/vcl/Controls.h"

#include <memory>

enum TTextLayout { tlTop, tlCenter, tlBottom };
enum TEllipsisPosition { epNone, epPathEllipsis, epEndEllipsis, epWordEllipsis };

extern const TEnumTypeInfo TextLayoutTypeInfo;
extern const TEnumTypeInfo EllipsisPositionTypeInfo;

class TCustomLabel : public TGraphicControl {
  LUMIVO_CLASS(TCustomLabel, TGraphicControl)
  LUMIVO_MESSAGES(TCustomLabel)

public:
  // 65 x 17, AutoSize and ShowAccelChar on, opaque (Transparent off).
  explicit TCustomLabel(TComponent* owner);
  ~TCustomLabel() override;

  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment value);
  TTextLayout Layout() const { return layout_; }
  void SetLayout(TTextLayout value);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool value);
  // A transparent label leaves its parent's picture under the text; an
  // opaque one fills its rectangle with Color first.
  bool Transparent() const { return !ControlStyle().Contains(csOpaque); }
  void SetTransparent(bool value);
  bool ShowAccelChar() const { return showAccelChar_; }
  void SetShowAccelChar(bool value);
  TWinControl* FocusControl() const { return focusControl_; }
  void SetFocusControl(TWinControl* value);
  // Without AutoSize: where text that does not fit is cut with "...".
  TEllipsisPosition EllipsisPosition() const { return ellipsisPosition_; }
  void SetEllipsisPosition(TEllipsisPosition value);
  void SetAutoSize(bool value) override;

protected:
  // With AutoSize (and outside loading): the size of the text measured with
  // DT_CALCRECT; a right-aligned label keeps its right edge.
  virtual void AdjustBounds();
  // Draws (or with DT_CALCRECT measures into rect) the label's text with the
  // DrawText flags, on Canvas with the label's font.
  virtual void DoDrawText(TRect& rect, UINT flags);
  virtual UnicodeString GetLabelText() const { return Caption(); }
  // The steps of DoDrawText, for descendants that draw more than the text:
  // the text to draw (a measured empty text is one blank) with the prefix
  // and reading-order flags added and the canvas given the label's font;
  // the text shortened for EllipsisPosition (flags get the ellipsis);
  // the text drawn, embossed when the label is disabled.
  UnicodeString PrepareText(UINT& flags);
  UnicodeString EllipsizedText(const UnicodeString& text, const TRect& rect, UINT& flags);
  void DrawLabelText(TRect& rect, const UnicodeString& text, UINT flags);
  void Paint() override;
  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;

  void CMTextChanged(TMessage& m);
  void CMFontChanged(TMessage& m);
  void CMDialogChar(TMessage& m);

private:
  TAlignment alignment_ = taLeftJustify;
  TTextLayout layout_ = tlTop;
  bool wordWrap_ = false;
  bool showAccelChar_ = true;
  TWinControl* focusControl_ = nullptr;
  TEllipsisPosition ellipsisPosition_ = epNone;
};

class TLabel : public TCustomLabel {
  LUMIVO_CLASS(TLabel, TCustomLabel)

public:
  explicit TLabel(TComponent* owner) : TCustomLabel(owner) {}
};

// ---- Edits ------------------------------------------------------------------------------------
enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

extern const TEnumTypeInfo EditCharCaseTypeInfo;
extern const TEnumTypeInfo ScrollStyleTypeInfo;

class TCustomEdit : public TWinControl {
  LUMIVO_CLASS(TCustomEdit, TWinControl)
  LUMIVO_MESSAGES(TCustomEdit)

public:
  // 121 x 25, a single border, AutoSize, AutoSelect and HideSelection on,
  // a tab stop, the window colour.
  explicit TCustomEdit(TComponent* owner);
  ~TCustomEdit() override;

  // The window's text while it exists.
  UnicodeString GetText() const override;

  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment value);
  // Focusing with the keyboard (not a click) selects the whole text of a
  // single-line edit.
  bool AutoSelect() const { return autoSelect_; }
  void SetAutoSelect(bool value) { autoSelect_ = value; }
  // With AutoSize the height follows the font: the text's height and the border.
  void SetAutoSize(bool value) override;
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle value);
  TEditCharCase CharCase() const { return charCase_; }
  void SetCharCase(TEditCharCase value);
  // Off: the selection shows also while the edit does not have the focus.
  bool HideSelection() const { return hideSelection_; }
  void SetHideSelection(bool value);
  // 0: no limit beyond the window's own.
  Integer MaxLength() const { return maxLength_; }
  void SetMaxLength(Integer value);
  bool Modified() const;
  void SetModified(bool value);
  // Only the digits 0 to 9 can be typed.
  bool NumbersOnly() const { return numbersOnly_; }
  void SetNumbersOnly(bool value);
  // Not 0: the text is shown as this character, and it cannot be copied or cut.
  WideChar PasswordChar() const { return passwordChar_; }
  void SetPasswordChar(WideChar value);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool value);

  // ---- Selection (character indexes from 0)
  int SelStart() const;
  void SetSelStart(int value);
  int SelLength() const;
  void SetSelLength(int value);
  UnicodeString SelText() const;
  // Replaces the selection (undoable).
  void SetSelText(const UnicodeString& value);
  void SelectAll();

  // ---- Editing
  bool CanUndo() const;
  void Undo();
  void ClearUndo();
  bool CanRedo() const;
  void Redo();
  virtual void Clear();
  void ClearSelection();
  void CopyToClipboard();
  void CutToClipboard();
  void PasteFromClipboard();

  TNotifyEvent OnChange;

protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void PaintWindow(HDC dc) override;
  void DoEnter() override;
  virtual void Change();
  // The height AutoSize gives: the font's line and the border.
  void AdjustHeight();
  void Loaded() override;
  // The window's answer to a message, 0 without a window.
  LRESULT SendToWindow(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const;

  void CNCommand(TMessage& m);
  void CMFontChanged(TMessage& m);
  void CMCtl3DChanged(TMessage& m);
  // The window paints its whole background with the text.
  void WMEraseBkgnd(TMessage& m) { DefaultHandler(m); }
  void WMLButtonDown(TMessage& m);
  void WMMouse(TMessage& m);
  // A multi-line window scrolls with the wheel (after OnMouseWheel); a
  // single line leaves it to the parent.
  void WMMouseWheel(TMessage& m);

private:
  TAlignment alignment_ = taLeftJustify;
  bool autoSelect_ = true;
  TBorderStyle borderStyle_ = bsSingle;
  TEditCharCase charCase_ = ecNormal;
  bool hideSelection_ = true;
  Integer maxLength_ = 0;
  bool modified_ = false;  // kept while there is no window
  bool numbersOnly_ = false;
  WideChar passwordChar_ = 0;
  bool readOnly_ = false;
  bool clickFocusing_ = false;  // a click is giving the focus: no AutoSelect
};

class TEdit : public TCustomEdit {
  LUMIVO_CLASS(TEdit, TCustomEdit)

public:
  explicit TEdit(TComponent* owner) : TCustomEdit(owner) {}
};

class TMemoStrings;

class TCustomMemo : public TCustomEdit {
  LUMIVO_CLASS(TCustomMemo, TCustomEdit)
  LUMIVO_MESSAGES(TCustomMemo)

public:
  // 185 x 89, WordWrap, WantReturns on, no scroll bars, AutoSize off.
  explicit TCustomMemo(TComponent* owner);
  ~TCustomMemo() override;

  // The text's lines, live: reading and changing them goes to the text.
  TStrings* Lines() const;
  void SetLines(TStrings* value);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool value);
  TScrollStyle ScrollBars() const { return scrollBars_; }
  void SetScrollBars(TScrollStyle value);
  // Off: Return goes to the form (its default button), Ctrl+Return makes a line.
  bool WantReturns() const { return wantReturns_; }
  void SetWantReturns(bool value) { wantReturns_ = value; }
  // On: Tab types a tab instead of moving the focus.
  bool WantTabs() const { return wantTabs_; }
  void SetWantTabs(bool value) { wantTabs_ = value; }
  // The caret as (column, line).
  TPoint CaretPos() const;
  void SetCaretPos(const TPoint& value);

protected:
  void CreateParams(TCreateParams& params) override;
  void KeyPress(WideChar& key) override;
  void WMGetDlgCode(TMessage& m);

private:
  std::unique_ptr<TMemoStrings> lines_;
  bool wordWrap_ = true;
  TScrollStyle scrollBars_ = ssNone;
  bool wantReturns_ = true;
  bool wantTabs_ = false;
};

class TMemo : public TCustomMemo {
  LUMIVO_CLASS(TMemo, TCustomMemo)

public:
  explicit TMemo(TComponent* owner) : TCustomMemo(owner) {}
};
