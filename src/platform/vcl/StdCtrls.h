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
  // With AutoSize (outside loading): the height of the font's line, the
  // border and two pixels above and below; a descendant with a frame of its
  // own gives its own.
  virtual void AdjustHeight();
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

// ---- List controls ---------------------------------------------------------------------------------------------
// The list box (TCustomListBox, TListBox) is a window of the "LISTBOX" class:
// the window holds the items (strings with an object each), the selection
// and the scroll position; Items reads and writes them through LB_*
// messages. Items added before the window can exist wait in the control and
// move into the window when it is made; a recreated window gets its items
// and selection back. Owner-drawn styles draw through DrawItem (OnDrawItem,
// else the text), measured through MeasureItem (OnMeasureItem).
//
// The combo boxes (TCustomCombo, TCustomComboBox, TComboBox) are windows of
// the "COMBOBOX" class with its edit and list children; Items works the same
// way through CB_* messages. Typing in a combo box completes the text from
// the items (AutoComplete): characters typed within AutoCompleteDelay ms of
// each other (message clock) make one search text in a drop-down list.
#include "platform/user/OwnerDraw.h"

enum TOwnerDrawStateItem {
  odSelected, odGrayed, odDisabled, odChecked, odFocused, odDefault, odHotLight, odInactive, odNoAccel,
  odNoFocusRect, odReserved1, odReserved2, odComboBoxEdit
};
using TOwnerDrawState = TSet<TOwnerDrawStateItem>;
// The ODS_* bits of a DRAWITEMSTRUCT as a set.
TOwnerDrawState OwnerDrawStateFromBits(UINT itemState);

using TDrawItemEvent = std::function<void(TWinControl* control, int index, TRect rect, TOwnerDrawState state)>;
using TMeasureItemEvent = std::function<void(TWinControl* control, int index, int& height)>;

// A windowed control with items and a current one.
class TCustomListControl : public TWinControl {
  LUMIVO_CLASS(TCustomListControl, TWinControl)

public:
  explicit TCustomListControl(TComponent* owner) : TWinControl(owner) {}
  virtual int GetCount() = 0;
  virtual int ItemIndex() = 0;
  virtual void SetItemIndex(int value) = 0;
  virtual void AddItem(const UnicodeString& item, TObject* object) = 0;
  virtual void Clear() = 0;
  virtual void ClearSelection() { SetItemIndex(-1); }
  virtual void DeleteSelected() = 0;
  virtual void SelectAll() = 0;
};

class TCustomMultiSelectListControl : public TCustomListControl {
  LUMIVO_CLASS(TCustomMultiSelectListControl, TCustomListControl)

public:
  explicit TCustomMultiSelectListControl(TComponent* owner) : TCustomListControl(owner) {}
  bool MultiSelect() const { return multiSelect_; }
  virtual void SetMultiSelect(bool value) = 0;
  virtual int SelCount() = 0;

protected:
  bool multiSelect_ = false;
};

enum TListBoxStyle { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable };
extern const TEnumTypeInfo ListBoxStyleTypeInfo;

class TCustomListBox;

// The items of a list box, kept by its window.
class TListBoxStrings : public TStrings {
  LUMIVO_CLASS(TListBoxStrings, TStrings)

public:
  explicit TListBoxStrings(TCustomListBox* listBox = nullptr) : listBox_(listBox) {}
  int Count() const override;
  UnicodeString Get(int index) const override;
  TObject* GetObject(int index) const override;
  void PutObject(int index, TObject* obj) override;
  int Add(const UnicodeString& s) override;
  void Insert(int index, const UnicodeString& s) override;
  void Delete(int index) override;
  void Clear() override;
  int IndexOf(const UnicodeString& s) const override;

protected:
  void SetUpdateState(bool updating) override;

private:
  TCustomListBox* listBox_;
};

class TCustomListBox : public TCustomMultiSelectListControl {
  LUMIVO_CLASS(TCustomListBox, TCustomMultiSelectListControl)
  LUMIVO_MESSAGES(TCustomListBox)

public:
  explicit TCustomListBox(TComponent* owner);
  ~TCustomListBox() override;

  TStrings* Items() const { return items_.get(); }
  void SetItems(TStrings* value) { items_->Assign(value); }
  int GetCount() override { return items_->Count(); }
  int Count() { return GetCount(); }
  int ItemIndex() override;
  void SetItemIndex(int value) override;
  void AddItem(const UnicodeString& item, TObject* object) override { items_->AddObject(item, object); }
  void Clear() override { items_->Clear(); }
  void DeleteSelected() override;
  void SelectAll() override;
  void ClearSelection() override;
  bool Selected(int index);
  void SetSelected(int index, bool value);
  int SelCount() override;
  void SetMultiSelect(bool value) override;
  bool ExtendedSelect() const { return extendedSelect_; }
  void SetExtendedSelect(bool value);
  bool Sorted() const { return sorted_; }
  void SetSorted(bool value);
  TListBoxStyle Style() const { return style_; }
  void SetStyle(TListBoxStyle value);
  // The rows' height: the owner-drawn styles' own, else what the window's font gives.
  int ItemHeight();
  void SetItemHeight(int value);
  bool IntegralHeight() const { return integralHeight_; }
  void SetIntegralHeight(bool value);
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle value);
  int TopIndex();
  void SetTopIndex(int value);
  // The item at a client point; -1 (or, with existing false, the count) outside the items.
  int ItemAtPos(const TPoint& pos, bool existing);
  TRect ItemRect(int index);
  TCanvas* Canvas() const { return canvas_.get(); }

  TDrawItemEvent OnDrawItem;
  TMeasureItemEvent OnMeasureItem;

protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  // Draws an owner-drawn item: OnDrawItem, else the item's text on a filled rectangle.
  virtual void DrawItem(int index, const TRect& rect, TOwnerDrawState state);
  // An owner-drawn variable item's height: OnMeasureItem.
  virtual void MeasureItem(int index, int& height);

  void CNCommand(TMessage& m);
  void CNDrawItem(TMessage& m);
  void CNMeasureItem(TMessage& m);
  void CNCtlColorListBox(TMessage& m);
  void CMFontChanged(TMessage& m);
  // The border style follows Ctl3D: a single border becomes sunk or flat.
  void CMCtl3DChanged(TMessage& m);
  void WMMouseWheel(TMessage& m);
  // Mouse messages reach the list's own handling before the control's.
  void WMMouseButton(TMessage& m);

private:
  friend class TListBoxStrings;
  // The items wait here while the window does not exist.
  TStringList* Pending();

  std::unique_ptr<TListBoxStrings> items_;
  std::unique_ptr<TStringList> pending_;
  int pendingIndex_ = -1;
  int pendingTop_ = 0;
  std::unique_ptr<TControlCanvas> canvas_;
  bool extendedSelect_ = true;
  bool sorted_ = false;
  TListBoxStyle style_ = lbStandard;
  int itemHeight_ = 16;
  bool integralHeight_ = false;
  TBorderStyle borderStyle_ = bsSingle;
};

class TListBox : public TCustomListBox {
  LUMIVO_CLASS(TListBox, TCustomListBox)

public:
  explicit TListBox(TComponent* owner) : TCustomListBox(owner) {}
};

// ---- Combo boxes -------------------------------------------------------------------------------------------------
enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };
extern const TEnumTypeInfo ComboBoxStyleTypeInfo;

// The edit and list windows of a combo box are subclassed: their messages
// pass the control first (keys to OnKeyDown/OnKeyPress and auto-complete,
// focus to the form), then the window's own procedure.
class TCustomCombo : public TCustomListControl {
  LUMIVO_CLASS(TCustomCombo, TCustomListControl)
  LUMIVO_MESSAGES(TCustomCombo)

public:
  explicit TCustomCombo(TComponent* owner);
  ~TCustomCombo() override;

  TStrings* Items() const { return items_.get(); }
  virtual void SetItems(TStrings* value);
  int GetCount() override { return GetItemCount(); }
  int ItemIndex() override;
  void SetItemIndex(int value) override;
  void AddItem(const UnicodeString& item, TObject* object) override { items_->AddObject(item, object); }
  void Clear() override;
  void DeleteSelected() override;
  void SelectAll() override;
  bool DroppedDown();
  void SetDroppedDown(bool value);
  int DropDownCount() const { return dropDownCount_; }
  virtual void SetDropDownCount(int value);
  int ItemHeight() { return GetItemHt(); }
  virtual void SetItemHeight(int value);
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int value);
  int SelStart();
  void SetSelStart(int value);
  int SelLength();
  void SetSelLength(int value);
  UnicodeString GetText() const override;
  bool Focused() const override;
  HWND EditHandle() const { return editHandle_; }
  HWND ListHandle() const { return listHandle_; }

  TNotifyEvent OnChange;
  TNotifyEvent OnSelect;
  TNotifyEvent OnDropDown;
  TNotifyEvent OnCloseUp;

protected:
  // The list's height for DropDownCount rows (told to the window before it drops).
  virtual void AdjustDropDown();
  // Messages of the edit or list window: the control's say, then prev.
  virtual void ComboWndProc(TMessage& m, HWND wnd, WNDPROC prev);
  virtual void EditWndProc(TMessage& m);
  virtual void ListWndProc(TMessage& m);
  virtual std::unique_ptr<TStrings> CreateItems() = 0;
  virtual int GetItemHt() = 0;
  virtual int GetItemCount() = 0;
  void CreateWnd() override;
  void DestroyWnd() override;
  void WndProc(TMessage& m) override;
  virtual void Change();
  virtual void Select();
  virtual void DropDown();
  virtual void CloseUp();
  // Subclasses the list window (once per window).
  void SubclassList(HWND list);

  void CNCommand(TMessage& m);
  void CMFontChanged(TMessage& m);
  void WMMouseButton(TMessage& m);
  void WMMouseWheel(TMessage& m);
  void CMCancelMode(TMessage& m);

  std::unique_ptr<TStrings> items_;
  int maxLength_ = 0;
  int dropDownCount_ = 8;
  int itemHeight_ = 16;
  HWND editHandle_ = nullptr;
  HWND listHandle_ = nullptr;
  WNDPROC defEditProc_ = nullptr;
  WNDPROC defListProc_ = nullptr;
  int saveIndex_ = -1;
  bool isFocused_ = false;
  bool focusChanged_ = false;
  std::unique_ptr<TStringList> saveItems_;  // the items while there is no window

private:
  friend LRESULT ComboChildProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  void Subclass(HWND child, WNDPROC& saved);
  void Unsubclass(HWND child, WNDPROC& saved);
};

// The items of a combo box, kept by its window.
class TCustomComboBoxStrings : public TStrings {
  LUMIVO_CLASS(TCustomComboBoxStrings, TStrings)

public:
  explicit TCustomComboBoxStrings(TCustomCombo* comboBox = nullptr) : comboBox_(comboBox) {}
  TCustomCombo* ComboBox() const { return comboBox_; }
  int Count() const override;
  UnicodeString Get(int index) const override;
  TObject* GetObject(int index) const override;
  void PutObject(int index, TObject* obj) override;
  void Delete(int index) override;
  void Clear() override;
  int IndexOf(const UnicodeString& s) const override;

protected:
  void SetUpdateState(bool updating) override;
  // The combo box's window (made when missing).
  HWND ComboHandle() const;
  // EOutOfResources "Unable to insert a line" when the window refuses the string.
  int AddString(const UnicodeString& s);
  void InsertString(int index, const UnicodeString& s);

  TCustomCombo* comboBox_;
};

class TComboBoxStrings : public TCustomComboBoxStrings {
  LUMIVO_CLASS(TComboBoxStrings, TCustomComboBoxStrings)

public:
  explicit TComboBoxStrings(TCustomCombo* comboBox = nullptr) : TCustomComboBoxStrings(comboBox) {}
  int Add(const UnicodeString& s) override { return AddString(s); }
  void Insert(int index, const UnicodeString& s) override { InsertString(index, s); }
};

class TCustomComboBox : public TCustomCombo {
  LUMIVO_CLASS(TCustomComboBox, TCustomCombo)
  LUMIVO_MESSAGES(TCustomComboBox)

public:
  explicit TCustomComboBox(TComponent* owner);
  ~TCustomComboBox() override;

  TComboBoxStyle Style() const { return style_; }
  virtual void SetStyle(TComboBoxStyle value);
  bool Sorted() const { return sorted_; }
  void SetSorted(bool value);
  TEditCharCase CharCase() const { return charCase_; }
  void SetCharCase(TEditCharCase value);
  bool AutoComplete() const { return autoComplete_; }
  void SetAutoComplete(bool value) { autoComplete_ = value; }
  bool AutoDropDown() const { return autoDropDown_; }
  void SetAutoDropDown(bool value) { autoDropDown_ = value; }
  bool AutoCloseUp() const { return autoCloseUp_; }
  void SetAutoCloseUp(bool value) { autoCloseUp_ = value; }
  int AutoCompleteDelay() const { return autoCompleteDelay_; }
  void SetAutoCompleteDelay(int value) { autoCompleteDelay_ = value; }
  TCanvas* Canvas() const { return canvas_.get(); }

  TDrawItemEvent OnDrawItem;
  TMeasureItemEvent OnMeasureItem;

protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  std::unique_ptr<TStrings> CreateItems() override;
  int GetItemHt() override;
  int GetItemCount() override;
  void KeyPress(WideChar& key) override;
  // Auto-complete of a typed character; lookAhead: a lead surrogate is
  // matched together with the character queued after it.
  void AutoCompleteKey(WideChar& key, bool lookAhead);
  // Selects the first item starting with text (completing an edit's text);
  // false when none does.
  bool SelectItem(const UnicodeString& text);
  virtual void DrawItem(int index, const TRect& rect, TOwnerDrawState state);
  virtual void MeasureItem(int index, int& height);
  // The owner-draw handling of CN_DRAWITEM; fillEmpty: the rectangle of no
  // item (index below 0) is filled with the brush.
  void DrawItemMessage(TMessage& m, bool fillEmpty);

  void CNDrawItem(TMessage& m);
  void CNMeasureItem(TMessage& m);

  std::unique_ptr<TControlCanvas> canvas_;
  TComboBoxStyle style_ = csDropDown;
  bool sorted_ = false;
  TEditCharCase charCase_ = ecNormal;
  bool autoComplete_ = true;
  bool autoDropDown_ = false;
  bool autoCloseUp_ = false;
  int autoCompleteDelay_ = 500;
  DWORD lastTime_ = 0;
  UnicodeString filter_;
};

class TComboBox : public TCustomComboBox {
  LUMIVO_CLASS(TComboBox, TCustomComboBox)

public:
  explicit TComboBox(TComponent* owner) : TCustomComboBox(owner) {}
};
