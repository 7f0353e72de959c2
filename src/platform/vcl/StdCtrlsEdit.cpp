// Standard controls: the edits (TCustomEdit, TEdit) and memos (TCustomMemo,
// TMemo) on the edit window, and the memo's live lines.
#include <algorithm>

#include "platform/rtl/TypInfo.h"
#include "platform/vcl/StdCtrls.h"

namespace {
const char16_t* const kEditCharCaseNames[] = {u"ecNormal", u"ecUpperCase", u"ecLowerCase"};
const char16_t* const kScrollStyleNames[] = {u"ssNone", u"ssHorizontal", u"ssVertical", u"ssBoth"};

// Left alignment goes through the default branch, so a value outside the enumeration also ends up
// as ES_LEFT.
DWORD AlignmentStyle(TAlignment alignment) {
  switch (alignment) {
    case taRightJustify: return ES_RIGHT;
    case taCenter: return ES_CENTER;
    default: return ES_LEFT;
  }
}
}  // namespace

const TEnumTypeInfo EditCharCaseTypeInfo(u"TEditCharCase", kEditCharCaseNames);
const TEnumTypeInfo ScrollStyleTypeInfo(u"TScrollStyle", kScrollStyleNames);

// ---- The memo's lines --------------------------------------------------------------------------------
// The paragraphs of the memo's text (what CR LF, CR or LF separate; a text
// ending in a line break has no empty last line); changes replace their
// characters in the window (or in the stored text without one).
class TMemoStrings : public TStrings {
public:
  // Keeps only the pointer, so it can run while the memo is still being constructed. The memo owns
  // this object through lines_. No line is cached: each access reads the memo's text again and
  // splits it afresh, which makes a loop over the lines of a long text costly.
  explicit TMemoStrings(TCustomMemo* memo) : memo_(memo) {}
  int Count() const override { return static_cast<int>(Starts(memo_->Text()).size()); }
  UnicodeString Get(int index) const override {
    const UnicodeString text = memo_->Text();
    const auto starts = Starts(text);
    Check(index, static_cast<int>(starts.size()));
    const size_t from = starts[static_cast<size_t>(index)];
    return text.substr(from, ParagraphEnd(text, from) - from);
  }
  // Replaces only the characters up to the line break, which stays in place. With "a\r\nb", Put(0,
  // "xy") replaces the range 0 to 1 and gives "xy\r\nb". A value that itself contains a line break
  // raises the line count.
  void Put(int index, const UnicodeString& s) override {
    const UnicodeString text = memo_->Text();
    const auto starts = Starts(text);
    Check(index, static_cast<int>(starts.size()));
    const size_t from = starts[static_cast<size_t>(index)];
    Replace(from, ParagraphEnd(text, from), s);
  }
  // An index equal to the count is allowed and appends. Before an existing line the new text
  // brings its own CR LF. At the end the break goes in front, and only if the text doesn't already
  // end in one: "a" becomes "a\r\nc", while "a\r\n" becomes "a\r\nc" without a second break.
  void Insert(int index, const UnicodeString& s) override {
    const UnicodeString text = memo_->Text();
    const auto starts = Starts(text);
    if (index < 0 || index > static_cast<int>(starts.size()))
      throw EStringListError(Format(u"List index out of bounds (%d)", {index}));
    if (index < static_cast<int>(starts.size())) {
      const size_t at = starts[static_cast<size_t>(index)];
      Replace(at, at, s + u"\r\n");
    } else if (!text.empty() && text.back() != u'\n' && text.back() != u'\r') {
      Replace(text.size(), text.size(), u"\r\n" + s);
    } else {
      Replace(text.size(), text.size(), s);
    }
  }
  void Delete(int index) override {
    const UnicodeString text = memo_->Text();
    const auto starts = Starts(text);
    Check(index, static_cast<int>(starts.size()));
    const size_t from = starts[static_cast<size_t>(index)];
    if (index + 1 < static_cast<int>(starts.size())) {
      Replace(from, starts[static_cast<size_t>(index) + 1], UnicodeString());
    } else {
      // The last paragraph takes the line break before it along.
      size_t start = from;
      if (start > 0 && text[start - 1] == u'\n') --start;
      if (start > 0 && text[start - 1] == u'\r') --start;
      Replace(start, text.size(), UnicodeString());
    }
  }
  void Clear() override { memo_->Clear(); }

private:
  static void Check(int index, int count) {
    if (index < 0 || index >= count) throw EStringListError(Format(u"List index out of bounds (%d)", {index}));
  }
  static size_t ParagraphEnd(const UnicodeString& text, size_t from) {
    const size_t end = text.find_first_of(u"\r\n", from);
    return end == UnicodeString::npos ? text.size() : end;
  }
  // Returns the offset of each paragraph's first character. "a\r\n\r\nb" gives 0, 3 and 5, the
  // middle one being an empty line; "a\r\n" gives just 0, and an empty text gives no entries.
  static std::vector<size_t> Starts(const UnicodeString& text) {
    std::vector<size_t> starts;
    size_t p = 0;
    while (p < text.size()) {
      starts.push_back(p);
      p = ParagraphEnd(text, p);
      // CR LF is stepped over as one break; counting its two characters separately would add an
      // empty line after each paragraph.
      if (p < text.size()) p += text[p] == u'\r' && p + 1 < text.size() && text[p + 1] == u'\n' ? 2 : 1;
    }
    return starts;
  }
  // Shared by Put, Insert and Delete; from and to are character offsets, with to exclusive. In a
  // live window this goes through the selection, so the user's selection is lost and the caret
  // ends up after the inserted text.
  void Replace(size_t from, size_t to, const UnicodeString& s) {
    if (memo_->HandleAllocated()) {
      memo_->Perform(EM_SETSEL, from, static_cast<LPARAM>(to));
      // The zero makes the replacement one that can't be undone, unlike SetSelText, which passes
      // 1.
      memo_->Perform(EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(s.c_str()));
      return;
    }
    UnicodeString text = memo_->Text();
    text.replace(from, to - from, s);
    memo_->SetText(text);
  }

  TCustomMemo* memo_;
};

// ---- TCustomEdit -----------------------------------------------------------------------------------------
LUMIVO_PUBLISHED(TCustomEdit) {
  p.Enum(u"Alignment", AlignmentTypeInfo, &TCustomEdit::Alignment, &TCustomEdit::SetAlignment).Default(taLeftJustify)
   .Bool(u"AutoSelect", &TCustomEdit::AutoSelect, &TCustomEdit::SetAutoSelect).Default(true)
   .Bool(u"AutoSize", &TCustomEdit::AutoSize, &TCustomEdit::SetAutoSize).Default(true)
   .Enum(u"BorderStyle", BorderStyleTypeInfo, &TCustomEdit::BorderStyle, &TCustomEdit::SetBorderStyle)
       .Default(bsSingle)
   .Enum(u"CharCase", EditCharCaseTypeInfo, &TCustomEdit::CharCase, &TCustomEdit::SetCharCase).Default(ecNormal)
   .Bool(u"HideSelection", &TCustomEdit::HideSelection, &TCustomEdit::SetHideSelection).Default(true)
   .Int(u"MaxLength", &TCustomEdit::MaxLength, &TCustomEdit::SetMaxLength).Default(0)
   .Bool(u"NumbersOnly", &TCustomEdit::NumbersOnly, &TCustomEdit::SetNumbersOnly).Default(false)
   .Char(u"PasswordChar", &TCustomEdit::PasswordChar, &TCustomEdit::SetPasswordChar)
   .Bool(u"ReadOnly", &TCustomEdit::ReadOnly, &TCustomEdit::SetReadOnly).Default(false)
   .Str(u"Text", &TCustomEdit::Text, &TCustomEdit::SetText)
   .Event(u"OnChange", &TCustomEdit::OnChange);
}
LUMIVO_IMPLEMENT_CLASS(TEdit)

LUMIVO_MESSAGE_MAP(TCustomEdit) {
  m.On(CN_COMMAND, &TCustomEdit::CNCommand)
   .On(CM_FONTCHANGED, &TCustomEdit::CMFontChanged)
   .On(CM_CTL3DCHANGED, &TCustomEdit::CMCtl3DChanged)
   .On(WM_ERASEBKGND, &TCustomEdit::WMEraseBkgnd)
   .On(WM_LBUTTONDOWN, &TCustomEdit::WMLButtonDown)
   .On(WM_LBUTTONDBLCLK, &TCustomEdit::WMLButtonDown)
   .On(WM_LBUTTONUP, &TCustomEdit::WMMouse)
   .On(WM_MOUSEMOVE, &TCustomEdit::WMMouse)
   .On(WM_MOUSEWHEEL, &TCustomEdit::WMMouseWheel);
}

// The height is only provisional: the base class's SetAutoSize is called directly, so nothing is
// measured here. AdjustHeight sets the real height once the window is created or loading has
// finished.
TCustomEdit::TCustomEdit(TComponent* owner) : TWinControl(owner) {
  TControlStyle style = ControlStyle();
  style.Include(csClickEvents);
  style.Include(csSetCaption);
  style.Include(csDoubleClicks);
  style.Include(csFixedHeight);
  SetControlStyle(style);
  SetBounds(Left(), Top(), 121, 25);
  SetTabStop(true);
  SetParentColor(false);
  TControl::SetAutoSize(true);
}

TCustomEdit::~TCustomEdit() = default;

// While the window exists it holds the current text, including what the user typed; the stored
// copy counts only without one. DestroyWnd carries the text from the first to the second.
UnicodeString TCustomEdit::GetText() const {
  if (!HandleAllocated()) return TWinControl::GetText();
  return GetWindowTextStr(WindowHandle());
}

// Without a window it does nothing and returns 0. Setters can therefore call it unconditionally
// after storing their field, and CreateParams or CreateWnd applies the field later.
LRESULT TCustomEdit::SendToWindow(UINT msg, WPARAM wParam, LPARAM lParam) const {
  return HandleAllocated() ? SendMessage(WindowHandle(), msg, wParam, lParam) : 0;
}

// The alignment is a style that CreateParams sets, so a change needs a new window. The setters for
// the border, the letter case, the hidden selection and digits-only input work the same way.
void TCustomEdit::SetAlignment(TAlignment value) {
  if (alignment_ == value) return;
  alignment_ = value;
  RecreateWnd();
}

// Turning it off keeps the current height, since AdjustHeight then returns at once.
void TCustomEdit::SetAutoSize(bool value) {
  if (AutoSize() == value) return;
  TWinControl::SetAutoSize(value);
  AdjustHeight();
}

void TCustomEdit::SetBorderStyle(TBorderStyle value) {
  if (borderStyle_ == value) return;
  borderStyle_ = value;
  AdjustHeight();
  RecreateWnd();
}

void TCustomEdit::SetCharCase(TEditCharCase value) {
  if (charCase_ == value) return;
  charCase_ = value;
  RecreateWnd();
}

void TCustomEdit::SetHideSelection(bool value) {
  if (hideSelection_ == value) return;
  hideSelection_ = value;
  RecreateWnd();
}

void TCustomEdit::SetMaxLength(Integer value) {
  if (maxLength_ == value) return;
  // Negative values are stored as 0, which the edit window takes as its own largest limit, not as
  // a ban on input.
  maxLength_ = std::max(0, value);
  SendToWindow(EM_LIMITTEXT, static_cast<WPARAM>(maxLength_));
}

// The window's flag counts while there is one, because typing sets it there and not in modified_.
bool TCustomEdit::Modified() const { return HandleAllocated() ? SendToWindow(EM_GETMODIFY) != 0 : modified_; }

void TCustomEdit::SetModified(bool value) {
  modified_ = value;
  SendToWindow(EM_SETMODIFY, value ? 1 : 0);
}

void TCustomEdit::SetNumbersOnly(bool value) {
  if (numbersOnly_ == value) return;
  numbersOnly_ = value;
  RecreateWnd();
}

void TCustomEdit::SetPasswordChar(WideChar value) {
  if (passwordChar_ == value) return;
  passwordChar_ = value;
  if (!HandleAllocated()) return;
  SendToWindow(EM_SETPASSWORDCHAR, value);
  Invalidate();
}

void TCustomEdit::SetReadOnly(bool value) {
  if (readOnly_ == value) return;
  readOnly_ = value;
  SendToWindow(EM_SETREADONLY, value ? 1 : 0);
}

// The two variables start at 0 and stay so without a window, so the selection then reads as empty
// at the start of the text.
int TCustomEdit::SelStart() const {
  DWORD start = 0, end = 0;
  SendToWindow(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return static_cast<int>(start);
}

// Both ends are set to the same position, which collapses the selection. Set the start first and
// the length after it: start 2 and then length 3 selects the range 2 to 5.
void TCustomEdit::SetSelStart(int value) {
  HandleNeeded();
  Perform(EM_SETSEL, static_cast<WPARAM>(value), value);
}

int TCustomEdit::SelLength() const {
  DWORD start = 0, end = 0;
  SendToWindow(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return static_cast<int>(end - start);
}

void TCustomEdit::SetSelLength(int value) {
  HandleNeeded();
  const int start = SelStart();
  Perform(EM_SETSEL, static_cast<WPARAM>(start), start + value);
}

UnicodeString TCustomEdit::SelText() const {
  DWORD start = 0, end = 0;
  SendToWindow(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return GetText().substr(start, end - start);
}

// Replaces the selection, or inserts at the caret if nothing is selected. The 1 lets the user undo
// it.
void TCustomEdit::SetSelText(const UnicodeString& value) {
  HandleNeeded();
  Perform(EM_REPLACESEL, 1, reinterpret_cast<LPARAM>(value.c_str()));
}

void TCustomEdit::SelectAll() {
  HandleNeeded();
  Perform(EM_SETSEL, 0, -1);
}

bool TCustomEdit::CanUndo() const { return SendToWindow(EM_CANUNDO) != 0; }
void TCustomEdit::Undo() { SendToWindow(WM_UNDO); }
void TCustomEdit::ClearUndo() { SendToWindow(EM_EMPTYUNDOBUFFER); }
bool TCustomEdit::CanRedo() const { return SendToWindow(EM_CANREDO) != 0; }
void TCustomEdit::Redo() { SendToWindow(EM_REDO); }
// Works without a window too, because SetText also covers the stored text; the neighbouring
// clipboard and undo calls do nothing then.
void TCustomEdit::Clear() { SetText(UnicodeString()); }
void TCustomEdit::ClearSelection() { SendToWindow(WM_CLEAR); }
void TCustomEdit::CopyToClipboard() { SendToWindow(WM_COPY); }
void TCustomEdit::CutToClipboard() { SendToWindow(WM_CUT); }
void TCustomEdit::PasteFromClipboard() { SendToWindow(WM_PASTE); }

// Only what must be fixed when the window is created is set here. The length limit, the password
// character itself and the modified flag are sent by CreateWnd afterwards.
void TCustomEdit::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  CreateSubClass(params, u"EDIT");
  params.Style |= ES_AUTOHSCROLL | ES_AUTOVSCROLL | AlignmentStyle(alignment_);
  if (charCase_ == ecUpperCase) params.Style |= ES_UPPERCASE;
  if (charCase_ == ecLowerCase) params.Style |= ES_LOWERCASE;
  if (!hideSelection_) params.Style |= ES_NOHIDESEL;
  if (numbersOnly_) params.Style |= ES_NUMBER;
  if (readOnly_) params.Style |= ES_READONLY;
  if (passwordChar_) params.Style |= ES_PASSWORD;
  if (borderStyle_ == bsSingle) {
    if (Ctl3D()) params.ExStyle |= WS_EX_CLIENTEDGE;
    else params.Style |= WS_BORDER;
  }
}

// Runs on each recreation as well, so a setting kept in the old window but not in a style has to
// be sent again here or it would be lost.
void TCustomEdit::CreateWnd() {
  TWinControl::CreateWnd();
  HWND h = WindowHandle();
  SendMessage(h, WM_SETFONT, reinterpret_cast<WPARAM>(GetFontHandle(*Font())), 0);
  SendMessage(h, EM_LIMITTEXT, static_cast<WPARAM>(maxLength_), 0);
  if (passwordChar_) SendMessage(h, EM_SETPASSWORDCHAR, passwordChar_, 0);
  SendMessage(h, EM_SETMODIFY, modified_ ? 1 : 0, 0);
  AdjustHeight();
}

// Text and modified flag must be fetched before the inherited call, after which there is no window
// to ask. This is what lets RecreateWnd keep the user's input.
void TCustomEdit::DestroyWnd() {
  if (HandleAllocated()) {
    modified_ = Modified();
    StoreText(GetText());
  }
  TWinControl::DestroyWnd();
}

// Has the edit window's own procedure draw into the given device context, passed in WParam.
void TCustomEdit::PaintWindow(HDC dc) {
  TMessage paint{WM_PAINT, reinterpret_cast<WPARAM>(dc), 0, 0};
  DefaultHandler(paint);
}

// Selects all when focus arrives other than by a click, for example with Tab. During a click
// clickFocusing_ prevents it, as the selection would override the caret position just chosen.
// Memos are left out through their ES_MULTILINE style.
void TCustomEdit::DoEnter() {
  if (autoSelect_ && !clickFocusing_ && HandleAllocated() && !(GetWindowLong(WindowHandle(), GWL_STYLE) & ES_MULTILINE))
    SelectAll();
  TWinControl::DoEnter();
}

void TCustomEdit::Change() {
  if (OnChange) OnChange(this);
}

void TCustomEdit::AdjustHeight() {
  // While loading, font and border may not have their final values yet; Loaded makes up for the
  // skipped call.
  if (!AutoSize() || ComponentState().Contains(csLoading) || ComponentState().Contains(csReading)) return;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, GetFontHandle(*Font()));
  TEXTMETRICW tm;
  GetTextMetricsW(dc, &tm);
  // The old font goes back first, since a font must not stay selected in a device context that is
  // being deleted.
  SelectObject(dc, old);
  DeleteDC(dc);
  // The border: two pixels each side with the 3-D edge, one without, none for bsNone.
  const int border = borderStyle_ == bsNone ? 0 : Ctl3D() ? 4 : 2;
  // A font 15 pixels high gives 15 + 4 + 4 = 23 with the 3-D edge, 21 with the plain border and 19
  // without one.
  SetHeight(tm.tmHeight + border + 4);
}

void TCustomEdit::Loaded() {
  TWinControl::Loaded();
  AdjustHeight();
}

// The notification code is in the high word of WParam; codes other than EN_CHANGE are ignored.
void TCustomEdit::CNCommand(TMessage& m) {
  if (HIWORD(m.WParam) == EN_CHANGE) Change();
}

void TCustomEdit::CMFontChanged(TMessage& m) {
  InheritedMessage(m);
  // The final 1 asks the window to redraw at once, which CreateWnd doesn't need for a new window.
  SendToWindow(WM_SETFONT, reinterpret_cast<WPARAM>(GetFontHandle(*Font())), 1);
  AdjustHeight();
}

// Ctl3D decides both the border's thickness and which style draws it, so height and window are
// both renewed.
void TCustomEdit::CMCtl3DChanged(TMessage& m) {
  InheritedMessage(m);
  AdjustHeight();
  RecreateWnd();
}

void TCustomEdit::WMLButtonDown(TMessage& m) {
  // The window takes the focus and places the caret; the control's own
  // handling (OnMouseDown) follows.
  clickFocusing_ = true;
  try {
    DefaultHandler(m);
  } catch (...) {
    // Also reset on an exception; if the flag stayed set, later entries by keyboard would no
    // longer select the text.
    clickFocusing_ = false;
    throw;
  }
  clickFocusing_ = false;
  InheritedMessage(m);
}

void TCustomEdit::WMMouse(TMessage& m) {
  DefaultHandler(m);
  InheritedMessage(m);
}

// A multi-line edit offers the wheel to DoMouseWheel first and scrolls by itself only if that
// reports it unhandled. Single-line edits leave the message to the inherited handling.
void TCustomEdit::WMMouseWheel(TMessage& m) {
  if (!HandleAllocated() || !(GetWindowLong(WindowHandle(), GWL_STYLE) & ES_MULTILINE)) {
    InheritedMessage(m);
    return;
  }
  // These macros keep the sign, which matters on monitors left of or above the primary one, where
  // screen coordinates are negative.
  const TPoint pos(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam));
  if (DoMouseWheel(KeysToShiftState(GET_KEYSTATE_WPARAM(m.WParam)), GET_WHEEL_DELTA_WPARAM(m.WParam), pos)) {
    m.Result = 1;
    return;
  }
  DefaultHandler(m);
  m.Result = 1;
}

// ---- TCustomMemo -----------------------------------------------------------------------------------------
LUMIVO_PUBLISHED(TCustomMemo) {
  // Published again because the default differs: the constructor below turns AutoSize off.
  p.Bool(u"AutoSize", &TCustomMemo::AutoSize, &TCustomMemo::SetAutoSize).Default(false)
   .Object(u"Lines", &TCustomMemo::Lines, &TCustomMemo::SetLines)
   .Enum(u"ScrollBars", ScrollStyleTypeInfo, &TCustomMemo::ScrollBars, &TCustomMemo::SetScrollBars).Default(ssNone)
   .Bool(u"WantReturns", &TCustomMemo::WantReturns, &TCustomMemo::SetWantReturns).Default(true)
   .Bool(u"WantTabs", &TCustomMemo::WantTabs, &TCustomMemo::SetWantTabs).Default(false)
   .Bool(u"WordWrap", &TCustomMemo::WordWrap, &TCustomMemo::SetWordWrap).Default(true);
}
LUMIVO_IMPLEMENT_CLASS(TMemo)

LUMIVO_MESSAGE_MAP(TCustomMemo) { m.On(WM_GETDLGCODE, &TCustomMemo::WMGetDlgCode); }

TCustomMemo::TCustomMemo(TComponent* owner) : TCustomEdit(owner), lines_(std::make_unique<TMemoStrings>(this)) {
  SetBounds(Left(), Top(), 185, 89);
  // Undoes what the edit's constructor switched on. Otherwise AdjustHeight would shrink the memo
  // to the height of one line.
  TControl::SetAutoSize(false);
  TControlStyle style = ControlStyle();
  style.Exclude(csFixedHeight);
  SetControlStyle(style);
}

TCustomMemo::~TCustomMemo() = default;

TStrings* TCustomMemo::Lines() const { return lines_.get(); }

void TCustomMemo::SetLines(TStrings* value) {
  // Copies the contents; lines_ itself is never exchanged, so pointers obtained from Lines stay
  // valid. Null is ignored.
  if (value) lines_->Assign(value);
}

void TCustomMemo::SetWordWrap(bool value) {
  if (wordWrap_ == value) return;
  wordWrap_ = value;
  RecreateWnd();
}

void TCustomMemo::SetScrollBars(TScrollStyle value) {
  if (scrollBars_ == value) return;
  scrollBars_ = value;
  RecreateWnd();
}

TPoint TCustomMemo::CaretPos() const {
  DWORD start = 0, end = 0;
  SendToWindow(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  // The caret is at the selection's moving end; the window reports the end.
  const int line = static_cast<int>(SendToWindow(EM_LINEFROMCHAR, end));
  const int column = static_cast<int>(end) - static_cast<int>(SendToWindow(EM_LINEINDEX, static_cast<WPARAM>(line)));
  return TPoint(column, line);
}

void TCustomMemo::SetCaretPos(const TPoint& value) {
  HandleNeeded();
  const int index = static_cast<int>(Perform(EM_LINEINDEX, static_cast<WPARAM>(value.Y))) + value.X;
  Perform(EM_SETSEL, static_cast<WPARAM>(index), index);
}

void TCustomMemo::CreateParams(TCreateParams& params) {
  TCustomEdit::CreateParams(params);
  params.Style &= ~(ES_AUTOHSCROLL | ES_AUTOVSCROLL);
  params.Style |= ES_MULTILINE;
  // A multi-line edit wraps its text exactly when ES_AUTOHSCROLL is missing. A horizontal scroll
  // bar therefore switches wrapping off even if wordWrap_ is set.
  if (!wordWrap_ || scrollBars_ == ssHorizontal || scrollBars_ == ssBoth) params.Style |= ES_AUTOHSCROLL;
  if (scrollBars_ == ssVertical || scrollBars_ == ssBoth) params.Style |= WS_VSCROLL;
  if (scrollBars_ == ssHorizontal || scrollBars_ == ssBoth) params.Style |= WS_HSCROLL;
  params.Style |= ES_AUTOVSCROLL;
}

void TCustomMemo::KeyPress(WideChar& key) {
  TCustomEdit::KeyPress(key);
  // GetKeyState is negative while the key is down, so a carriage return is dropped only without
  // Ctrl. Setting key to 0 discards the character.
  if (key == u'\r' && !wantReturns_ && GetKeyState(VK_CONTROL) >= 0) key = 0;
  if (key == u'\t' && !wantTabs_) key = 0;
}

// The window's own answer is the starting point, and only the bits for the two options are
// changed.
void TCustomMemo::WMGetDlgCode(TMessage& m) {
  DefaultHandler(m);
  if (wantTabs_) m.Result |= DLGC_WANTTAB;
  else m.Result &= ~DLGC_WANTTAB;
  // A multi-line edit normally claims all keys; without this bit, Enter can reach the dialog's key
  // handling, for instance for a default button.
  if (!wantReturns_) m.Result &= ~DLGC_WANTALLKEYS;
}

namespace {
const TClassRegistration editRegistration{TEdit::StaticClass()};
const TClassRegistration memoRegistration{TMemo::StaticClass()};
}  // namespace
