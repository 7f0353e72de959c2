// The combo boxes of the control library on the "COMBOBOX" window class.
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace {
// The names stand in the declaration order of TComboBoxStyle. A new style needs an entry here and
// one in kStyles in CreateParams, which is indexed by the enum value.
const char16_t* const kComboBoxStyleNames[] = {u"csDropDown", u"csSimple", u"csDropDownList", u"csOwnerDrawFixed",
                                                u"csOwnerDrawVariable"};
// The window property that leads from a child window to its control. Its presence also marks the
// child as already subclassed.
const char16_t* const kComboOwnerProp = u"LumivoComboOwner";

[[noreturn]] void ListIndexError(int index) {
  throw EStringListError(Format(u"List index out of bounds (%d)", {index}));
}

// The first half of a UTF-16 pair: U+1F600 is stored as D83D DE00, and D83D passes this test.
// Backspace and auto-complete use it to keep the two halves together.
bool IsHighSurrogate(WideChar c) { return c >= 0xD800 && c <= 0xDBFF; }
}  // namespace

const TEnumTypeInfo ComboBoxStyleTypeInfo(u"TComboBoxStyle", kComboBoxStyleNames);

LUMIVO_IMPLEMENT_CLASS(TCustomCombo)
LUMIVO_IMPLEMENT_CLASS(TCustomComboBoxStrings)
LUMIVO_IMPLEMENT_CLASS(TComboBoxStrings)
LUMIVO_IMPLEMENT_CLASS(TCustomComboBox)

LUMIVO_PUBLISHED(TComboBox) {
  p.Enum(u"Style", ComboBoxStyleTypeInfo, &TComboBox::Style, &TComboBox::SetStyle).Default(csDropDown)
   .Bool(u"AutoComplete", &TComboBox::AutoComplete, &TComboBox::SetAutoComplete).Default(true)
   .Int(u"AutoCompleteDelay", &TComboBox::AutoCompleteDelay, &TComboBox::SetAutoCompleteDelay).Default(500)
   .Bool(u"AutoDropDown", &TComboBox::AutoDropDown, &TComboBox::SetAutoDropDown).Default(false)
   .Bool(u"AutoCloseUp", &TComboBox::AutoCloseUp, &TComboBox::SetAutoCloseUp).Default(false)
   .Enum(u"CharCase", EditCharCaseTypeInfo, &TComboBox::CharCase, &TComboBox::SetCharCase).Default(ecNormal)
   .Int(u"DropDownCount", &TComboBox::DropDownCount, &TComboBox::SetDropDownCount).Default(8)
   .Int(u"MaxLength", &TComboBox::MaxLength, &TComboBox::SetMaxLength).Default(0)
   .Bool(u"Sorted", &TComboBox::Sorted, &TComboBox::SetSorted).Default(false)
   .Object(u"Items", &TComboBox::Items, &TComboBox::SetItems)
   .Bool(u"TabStop", &TComboBox::TabStop, &TComboBox::SetTabStop).Default(true)
   .Event(u"OnChange", static_cast<TNotifyEvent TComboBox::*>(&TComboBox::OnChange))
   .Event(u"OnSelect", static_cast<TNotifyEvent TComboBox::*>(&TComboBox::OnSelect))
   .Event(u"OnDropDown", static_cast<TNotifyEvent TComboBox::*>(&TComboBox::OnDropDown))
   .Event(u"OnCloseUp", static_cast<TNotifyEvent TComboBox::*>(&TComboBox::OnCloseUp));
}

LUMIVO_MESSAGE_MAP(TCustomCombo) {
  m.On(CN_COMMAND, &TCustomCombo::CNCommand)
   .On(CM_FONTCHANGED, &TCustomCombo::CMFontChanged)
   .On(CM_CANCELMODE, &TCustomCombo::CMCancelMode)
   .On(WM_LBUTTONDOWN, &TCustomCombo::WMMouseButton)
   .On(WM_LBUTTONDBLCLK, &TCustomCombo::WMMouseButton)
   .On(WM_LBUTTONUP, &TCustomCombo::WMMouseButton)
   .On(WM_MOUSEMOVE, &TCustomCombo::WMMouseButton)
   .On(WM_MOUSEWHEEL, &TCustomCombo::WMMouseWheel);
}

LUMIVO_MESSAGE_MAP(TCustomComboBox) {
  m.On(CN_DRAWITEM, &TCustomComboBox::CNDrawItem)
   .On(CN_MEASUREITEM, &TCustomComboBox::CNMeasureItem);
}

// The procedure of a combo box's edit and list windows while subclassed.
LRESULT ComboChildProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* combo = static_cast<TCustomCombo*>(GetProp(hwnd, kComboOwnerProp));
  if (!combo) return DefWindowProc(hwnd, msg, wParam, lParam);
  TMessage m{msg, wParam, lParam, 0};
  // An exception must not leave through the window system's call, so it goes to Application. Only
  // without an Application is it thrown on. After a handled exception the caller gets whatever
  // m.Result holds at that point.
  try {
    if (hwnd == combo->editHandle_) combo->EditWndProc(m);
    else combo->ListWndProc(m);
  } catch (...) {
    if (Application) Application->HandleException(combo);
    else throw;
  }
  return m.Result;
}

// ---- TCustomCombo ------------------------------------------------------------------------------------------
TCustomCombo::TCustomCombo(TComponent* owner) : TCustomListControl(owner) {
  SetControlStyle(TControlStyle{csSetCaption, csDoubleClicks, csFixedHeight});
  SetBounds(Left(), Top(), 145, 21);
  SetTabStop(true);
  SetColor(clWindow);
  SetParentColor(false);
}

TCustomCombo::~TCustomCombo() {
  if (HandleAllocated()) DestroyHandle();
}

void TCustomCombo::SetItems(TStrings* value) { items_->Assign(value); }

int TCustomCombo::ItemIndex() {
  // -1 means no selection in both branches, as CB_GETCURSEL answers CB_ERR (-1) when nothing is
  // selected.
  if (!HandleAllocated()) return saveIndex_;
  return static_cast<int>(SendMessage(WindowHandle(), CB_GETCURSEL, 0, 0));
}

void TCustomCombo::SetItemIndex(int value) {
  if (!HandleAllocated()) {
    saveIndex_ = value;
    return;
  }
  // CB_SETCURSEL sends no CBN_SELCHANGE, so an index set from code runs neither Click nor Select;
  // SelectItem calls them itself for that reason.
  if (ItemIndex() != value) SendMessage(WindowHandle(), CB_SETCURSEL, static_cast<WPARAM>(value), 0);
}

void TCustomCombo::Clear() {
  // Clearing the items alone keeps the edit's text, because the strings' Clear saves it and puts
  // it back. It has to be emptied separately.
  SetText(u"");
  items_->Clear();
}

void TCustomCombo::DeleteSelected() {
  int i = ItemIndex();
  if (i >= 0) items_->Delete(i);
}

void TCustomCombo::SelectAll() {
  // An end position of -1 reaches to the end of the text, whatever its length.
  if (HandleAllocated()) SendMessage(WindowHandle(), CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
}

bool TCustomCombo::DroppedDown() {
  return HandleAllocated() && SendMessage(WindowHandle(), CB_GETDROPPEDSTATE, 0, 0) != 0;
}

// Goes through Handle(), so the window is made when missing, even for false. DroppedDown only
// looks and answers false without a window.
void TCustomCombo::SetDroppedDown(bool value) { SendMessage(Handle(), CB_SHOWDROPDOWN, value ? 1 : 0, 0); }

void TCustomCombo::SetDropDownCount(int value) {
  dropDownCount_ = value;
  if (HandleAllocated()) AdjustDropDown();
}

void TCustomCombo::SetItemHeight(int value) {
  if (value <= 0) return;
  itemHeight_ = value;
  if (HandleAllocated()) SendMessage(WindowHandle(), CB_SETITEMHEIGHT, 0, MAKELPARAM(value, 0));
}

void TCustomCombo::SetMaxLength(int value) {
  // A negative limit becomes 0, which the window takes as no limit of the control's own.
  if (value < 0) value = 0;
  maxLength_ = value;
  if (HandleAllocated()) SendMessage(WindowHandle(), CB_LIMITTEXT, static_cast<WPARAM>(value), 0);
}

int TCustomCombo::SelStart() {
  DWORD start = 0;
  if (HandleAllocated()) SendMessage(WindowHandle(), CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), 0);
  return static_cast<int>(start);
}

void TCustomCombo::SetSelStart(int value) {
  SendMessage(Handle(), CB_SETEDITSEL, 0, MAKELPARAM(value, value));
}

int TCustomCombo::SelLength() {
  DWORD start = 0, end = 0;
  if (HandleAllocated())
    SendMessage(WindowHandle(), CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return static_cast<int>(end) - static_cast<int>(start);
}

void TCustomCombo::SetSelLength(int value) {
  // The start stays and only the end moves: with the selection starting at 3, a length of 4
  // selects from 3 to 7.
  int start = SelStart();
  SendMessage(Handle(), CB_SETEDITSEL, 0, MAKELPARAM(start, start + value));
}

UnicodeString TCustomCombo::GetText() const {
  HWND h = WindowHandle();
  return h ? GetWindowTextStr(h) : TCustomListControl::GetText();
}

bool TCustomCombo::Focused() const {
  HWND focus = GetFocus();
  HWND h = WindowHandle();
  // In the styles with an edit the keyboard focus sits on the edit child and not on the combo box
  // window, so either one counts as this control having the focus.
  return focus && h && (focus == h || (editHandle_ && focus == editHandle_));
}

void TCustomCombo::AdjustDropDown() {
  // A count of 0 or less still asks for one visible row.
  SendMessage(WindowHandle(), CB_SETMINVISIBLE, static_cast<WPARAM>(std::max(1, dropDownCount_)), 0);
}

void TCustomCombo::Subclass(HWND child, WNDPROC& saved) {
  // A second pass over the same window would store ComboChildProc itself as the saved procedure,
  // and CallWindowProc would then call back into it without end.
  if (!child || GetProp(child, kComboOwnerProp)) return;
  // The property is set before the procedure is exchanged, so ComboChildProc finds its control
  // from the first message on.
  SetProp(child, kComboOwnerProp, this);
  saved = reinterpret_cast<WNDPROC>(SetWindowLongPtr(child, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ComboChildProc)));
}

void TCustomCombo::Unsubclass(HWND child, WNDPROC& saved) {
  if (!child || !IsWindow(child) || GetProp(child, kComboOwnerProp) != this) return;
  // The saved procedure is put back only while ComboChildProc is still the current one. If other
  // code has subclassed the window since, writing here would cut that code off.
  if (reinterpret_cast<WNDPROC>(GetWindowLongPtr(child, GWLP_WNDPROC)) == &ComboChildProc)
    SetWindowLongPtr(child, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(saved));
  RemoveProp(child, kComboOwnerProp);
}

void TCustomCombo::SubclassList(HWND list) {
  if (list == listHandle_ && GetProp(list, kComboOwnerProp)) return;
  listHandle_ = list;
  Subclass(list, defListProc_);
}

void TCustomCombo::CreateWnd() {
  TCustomListControl::CreateWnd();
  HWND h = WindowHandle();
  SendMessage(h, CB_LIMITTEXT, static_cast<WPARAM>(maxLength_), 0);
  editHandle_ = GetDlgItem(h, CB_EDIT_ID);
  if (editHandle_) Subclass(editHandle_, defEditProc_);
  // This finds a list that is a child of the combo box. Any other list is picked up by WndProc
  // when it first asks for its colours.
  if (HWND simpleList = GetDlgItem(h, CB_LIST_ID)) SubclassList(simpleList);
  SendMessage(h, WM_SETFONT, reinterpret_cast<WPARAM>(GetFontHandle(*Font())), 0);
  AdjustDropDown();
  if (saveItems_) {
    // Moved to a local first: saveItems_ is already empty while the items are added, and the copy
    // is freed at the end of the block.
    std::unique_ptr<TStringList> items = std::move(saveItems_);
    for (int i = 0; i < items->Count(); ++i) items_->AddObject(items->Get(i), items->GetObject(i));
  }
  // The index follows the items, since the window refuses a selection beyond its count. From here
  // on the window holds the selection and saveIndex_ goes back to -1.
  if (saveIndex_ >= 0) SetItemIndex(saveIndex_);
  saveIndex_ = -1;
}

void TCustomCombo::DestroyWnd() {
  if (HandleAllocated()) {
    // The items and the index are read through the window's messages, so they must be copied
    // before the inherited DestroyWnd. CreateWnd puts them into the next window, which is how
    // RecreateWnd keeps the list.
    if (items_->Count() > 0) {
      auto saved = std::make_unique<TStringList>();
      for (int i = 0; i < items_->Count(); ++i) saved->AddObject(items_->Get(i), items_->GetObject(i));
      saveIndex_ = ItemIndex();
      saveItems_ = std::move(saved);
    }
    // The children get their own procedures back before they are destroyed, so their last messages
    // no longer pass through the control.
    Unsubclass(editHandle_, defEditProc_);
    Unsubclass(listHandle_, defListProc_);
  }
  editHandle_ = nullptr;
  listHandle_ = nullptr;
  TCustomListControl::DestroyWnd();
}

namespace {
// Escape and Enter while the list is down close the list: they are the
// drop-down's, not the form's (no key preview, no Cancel or default button).
bool IsDropDownKey(const TMessage& m, TCustomCombo* combo) {
  return m.Msg == WM_KEYDOWN && (m.WParam == VK_ESCAPE || m.WParam == VK_RETURN) && combo->HandleAllocated() &&
         combo->DroppedDown();
}
}  // namespace

void TCustomCombo::WndProc(TMessage& m) {
  if (IsDropDownKey(m, this)) {
    DefaultHandler(m);
    return;
  }
  if (m.Msg >= WM_CTLCOLORMSGBOX && m.Msg <= WM_CTLCOLORSTATIC) {
    // The drop-down list makes itself known when it first paints.
    HWND from = reinterpret_cast<HWND>(m.LParam);
    // LParam is the window asking for colours. The combo box itself is excluded, and once
    // listHandle_ is set the test is skipped until ListWndProc clears it.
    if (m.Msg == WM_CTLCOLORLISTBOX && !listHandle_ && from && from != WindowHandle()) SubclassList(from);
    auto dc = reinterpret_cast<HDC>(m.WParam);
    SetTextColor(dc, ColorToRGB(Font()->Color()));
    SetBkColor(dc, ColorToRGB(Brush()->Color()));
    m.Result = reinterpret_cast<LRESULT>(Brush()->Handle());
    return;
  }
  TCustomListControl::WndProc(m);
}

void TCustomCombo::ComboWndProc(TMessage& m, HWND wnd, WNDPROC prev) {
  switch (m.Msg) {
    case WM_SETFOCUS: {
      TCustomForm* form = GetParentForm(this);
      // When the form refuses the focus change, the message ends here and the child's own
      // procedure never sees it.
      if (form && !form->SetFocusedControl(this)) return;
      break;
    }
    case WM_KILLFOCUS:
      // While the control is in the csFocusing state the loss of focus is kept from the child's
      // own procedure.
      if (ControlState().Contains(csFocusing)) return;
      break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      // Keys arriving at the list window skip DoKeyDown. Escape and Return with the list down skip
      // it too and go straight to the window's procedure, which closes the list.
      if (wnd != listHandle_ && !IsDropDownKey(m, this) && DoKeyDown(m)) return;
      // The edit is no control of its own: the form's dialog keys (Tab, and
      // Enter and Escape while the list is closed) are offered from here.
      const WPARAM key = m.WParam;
      if (m.Msg == WM_KEYDOWN && wnd == editHandle_ &&
          (key == VK_TAB || ((key == VK_RETURN || key == VK_ESCAPE) && !DroppedDown())))
        if (TCustomForm* form = GetParentForm(this); form && form->Perform(CM_DIALOGKEY, key, m.LParam) != 0) return;
      break;
    }
    case WM_CHAR:
      // A handled character stops before the edit's procedure, which would otherwise insert it as
      // well.
      if (DoKeyPress(m)) return;
      break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      if (DoKeyUp(m)) return;
      break;
    default: break;
  }
  // The values are taken from m again, so a change the handlers above made to the message is what
  // the window receives.
  m.Result = CallWindowProc(prev, wnd, m.Msg, m.WParam, m.LParam);
  if (m.Msg == WM_LBUTTONDBLCLK && ControlStyle().Contains(csDoubleClicks)) DblClick();
}

void TCustomCombo::EditWndProc(TMessage& m) { ComboWndProc(m, editHandle_, defEditProc_); }

void TCustomCombo::ListWndProc(TMessage& m) {
  // Both are copied first because WM_NCDESTROY clears listHandle_ below, while the message must
  // still reach the window's own procedure. The cleared handle also lets WndProc subclass a later
  // list.
  HWND list = listHandle_;
  WNDPROC prev = defListProc_;
  if (m.Msg == WM_NCDESTROY) {
    // The list goes first: its procedure is given back on the way out.
    RemoveProp(list, kComboOwnerProp);
    SetWindowLongPtr(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(prev));
    listHandle_ = nullptr;
  }
  ComboWndProc(m, list, prev);
}

void TCustomCombo::Change() {
  Changed();
  if (OnChange) OnChange(this);
}

void TCustomCombo::Select() {
  // OnChange fires for a selection only when OnSelect is not assigned; with an OnSelect handler,
  // OnChange reports just the typed changes.
  if (OnSelect) OnSelect(this);
  else Change();
}

void TCustomCombo::DropDown() {
  if (OnDropDown) OnDropDown(this);
}

void TCustomCombo::CloseUp() {
  if (OnCloseUp) OnCloseUp(this);
}

void TCustomCombo::CNCommand(TMessage& m) {
  switch (HIWORD(m.WParam)) {
    case CBN_DBLCLK: DblClick(); break;
    case CBN_EDITCHANGE: Change(); break;
    case CBN_DROPDOWN:
      focusChanged_ = false;
      // The handler runs before the list is sized, so a DropDownCount it changes already applies
      // to this drop.
      DropDown();
      AdjustDropDown();
      break;
    case CBN_SELCHANGE:
      Click();
      Select();
      break;
    case CBN_CLOSEUP: CloseUp(); break;
    case CBN_SETFOCUS:
      isFocused_ = true;
      focusChanged_ = true;
      break;
    case CBN_KILLFOCUS:
      isFocused_ = false;
      focusChanged_ = true;
      break;
    default: break;
  }
}

void TCustomCombo::CMFontChanged(TMessage& m) {
  InheritedMessage(m);
  // The last argument asks for an immediate redraw; CreateWnd passes 0, as a new window paints
  // anyway.
  if (HandleAllocated()) SendMessage(WindowHandle(), WM_SETFONT, reinterpret_cast<WPARAM>(GetFontHandle(*Font())), 1);
}

void TCustomCombo::CMCancelMode(TMessage& m) {
  // A cancel that names this control leaves the list open, so a click within the combo box does
  // not close it from here.
  if (reinterpret_cast<TControl*>(m.LParam) != this && HandleAllocated())
    SendMessage(WindowHandle(), CB_SHOWDROPDOWN, 0, 0);
}

void TCustomCombo::WMMouseButton(TMessage& m) {
  // The window acts first and its answer is kept, whatever the control's handling writes to
  // m.Result. Its handling can run other code that destroys the window, hence the check before
  // going on.
  DefaultHandler(m);
  LRESULT result = m.Result;
  if (!HandleAllocated()) return;
  InheritedMessage(m);
  m.Result = result;
}

void TCustomCombo::WMMouseWheel(TMessage& m) {
  // Wheel messages carry screen coordinates, unlike the other mouse messages, so the point is
  // converted before the handlers see it.
  TPoint pos = ScreenToClient(TPoint(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)));
  if (DoMouseWheel(KeysToShiftState(GET_KEYSTATE_WPARAM(m.WParam)), GET_WHEEL_DELTA_WPARAM(m.WParam), pos)) {
    m.Result = 1;
    return;
  }
  DefaultHandler(m);
}

// ---- Item strings ------------------------------------------------------------------------------------------
HWND TCustomComboBoxStrings::ComboHandle() const { return comboBox_->Handle(); }

int TCustomComboBoxStrings::Count() const {
  // Even asking for the count makes the window when it is missing, and CreateWnd then fills it
  // from saveItems_.
  return static_cast<int>(SendMessage(ComboHandle(), CB_GETCOUNT, 0, 0));
}

UnicodeString TCustomComboBoxStrings::Get(int index) const {
  HWND h = ComboHandle();
  LRESULT len = SendMessage(h, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (len == CB_ERR) ListIndexError(index);
  // The length excludes the terminating zero that CB_GETLBTEXT writes: for "abc" it is 3, the
  // buffer holds 4 characters, and the resize below drops the last one.
  UnicodeString s(static_cast<size_t>(len) + 1, u'\0');
  SendMessage(h, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(s.data()));
  s.resize(static_cast<size_t>(len));
  return s;
}

TObject* TCustomComboBoxStrings::GetObject(int index) const {
  HWND h = ComboHandle();
  LRESULT data = SendMessage(h, CB_GETITEMDATA, static_cast<WPARAM>(index), 0);
  // CB_ERR is -1, which can also be an item's stored value. Only an index outside the list makes
  // it an error.
  if (data == CB_ERR && (index < 0 || index >= Count())) ListIndexError(index);
  return reinterpret_cast<TObject*>(data);
}

void TCustomComboBoxStrings::PutObject(int index, TObject* obj) {
  SendMessage(ComboHandle(), CB_SETITEMDATA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(obj));
}

void TCustomComboBoxStrings::Delete(int index) {
  SendMessage(ComboHandle(), CB_DELETESTRING, static_cast<WPARAM>(index), 0);
}

void TCustomComboBoxStrings::Clear() {
  // CB_RESETCONTENT empties the edit as well as the list, so the typed text is saved and put back.
  UnicodeString text = comboBox_->Text();
  SendMessage(ComboHandle(), CB_RESETCONTENT, 0, 0);
  comboBox_->SetText(text);
  comboBox_->Update();
}

int TCustomComboBoxStrings::IndexOf(const UnicodeString& s) const {
  // Starting at -1 searches the whole list from the top. The whole string must match, without
  // regard to case, and -1 comes back when none does.
  return static_cast<int>(
      SendMessage(ComboHandle(), CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(s.c_str())));
}

void TCustomComboBoxStrings::SetUpdateState(bool updating) {
  HWND h = ComboHandle();
  SendMessage(h, WM_SETREDRAW, updating ? 0 : 1, 0);
  // Changes made while redrawing was off were not painted, so the control is refreshed once at the
  // end.
  if (!updating) comboBox_->Refresh();
}

int TCustomComboBoxStrings::AddString(const UnicodeString& s) {
  LRESULT r = SendMessage(ComboHandle(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
  // Both failures, CB_ERR (-1) and CB_ERRSPACE (-2), are negative. Otherwise the answer is the
  // place the string got, which in a sorted list need not be the last.
  if (r < 0) throw EOutOfResources(u"Unable to insert a line");
  return static_cast<int>(r);
}

void TCustomComboBoxStrings::InsertString(int index, const UnicodeString& s) {
  // Unlike CB_ADDSTRING, this message puts the string at the given index even in a sorted list.
  if (SendMessage(ComboHandle(), CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(s.c_str())) < 0)
    throw EOutOfResources(u"Unable to insert a line");
}

// ---- TCustomComboBox ---------------------------------------------------------------------------------------
TCustomComboBox::TCustomComboBox(TComponent* owner) : TCustomCombo(owner) {
  // Made here and not in TCustomCombo: CreateItems is pure there, and a call from the base
  // constructor would not reach this override. items_ is null until this line.
  items_ = CreateItems();
  canvas_ = std::make_unique<TControlCanvas>();
  canvas_->SetControl(this);
}

TCustomComboBox::~TCustomComboBox() {
  // The window goes while this object is still a TCustomComboBox with its canvas. In the base
  // destructor, messages sent during the destruction would no longer reach the overrides of this
  // class.
  if (HandleAllocated()) DestroyHandle();
  canvas_.reset();
}

std::unique_ptr<TStrings> TCustomComboBox::CreateItems() { return std::make_unique<TComboBoxStrings>(this); }

void TCustomComboBox::CreateParams(TCreateParams& params) {
  TCustomCombo::CreateParams(params);
  CreateSubClass(params, u"COMBOBOX");
  static constexpr DWORD kStyles[] = {CBS_DROPDOWN, CBS_SIMPLE, CBS_DROPDOWNLIST,
                                      CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED, CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE};
  // The owner-drawn styles are drop-down lists without an edit. CBS_HASSTRINGS makes the window
  // keep their text too, which Get and the searches need.
  params.Style |= WS_VSCROLL | CBS_HASSTRINGS | CBS_AUTOHSCROLL | kStyles[style_];
  if (sorted_) params.Style |= CBS_SORT;
  if (charCase_ == ecUpperCase) params.Style |= CBS_UPPERCASE;
  if (charCase_ == ecLowerCase) params.Style |= CBS_LOWERCASE;
}

void TCustomComboBox::CreateWnd() {
  TCustomCombo::CreateWnd();
  if (style_ == csOwnerDrawFixed || style_ == csOwnerDrawVariable)
    SendMessage(WindowHandle(), CB_SETITEMHEIGHT, 0, MAKELPARAM(itemHeight_, 0));
}

void TCustomComboBox::SetStyle(TComboBoxStyle value) {
  if (style_ == value) return;
  style_ = value;
  TControlStyle cs = ControlStyle();
  if (value == csSimple) cs.Exclude(csFixedHeight);
  else cs.Include(csFixedHeight);
  SetControlStyle(cs);
  // CreateParams turns the style into window styles, so a change needs a new window; the items
  // travel through DestroyWnd and CreateWnd.
  RecreateWnd();
}

void TCustomComboBox::SetSorted(bool value) {
  if (sorted_ == value) return;
  sorted_ = value;
  // An existing window cannot start sorting. The new one is made with or without CBS_SORT and the
  // saved items are added to it one by one.
  RecreateWnd();
}

void TCustomComboBox::SetCharCase(TEditCharCase value) {
  if (charCase_ == value) return;
  charCase_ = value;
  RecreateWnd();
}

int TCustomComboBox::GetItemHt() {
  if (style_ == csOwnerDrawFixed || style_ == csOwnerDrawVariable) return itemHeight_;
  return static_cast<int>(Perform(CB_GETITEMHEIGHT, 0, 0));
}

int TCustomComboBox::GetItemCount() { return items_->Count(); }

bool TCustomComboBox::SelectItem(const UnicodeString& text) {
  if (text.empty()) {
    SetItemIndex(-1);
    Change();
    return false;
  }
  HWND h = Handle();
  // CB_FINDSTRING matches the beginning of an item without regard to case, and -1 starts at the
  // top, so the first match in list order wins.
  int index = static_cast<int>(SendMessage(h, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str())));
  if (index == CB_ERR) return false;
  // Compared before CB_SETCURSEL below, after which the two would always be equal and Click and
  // Select would never run.
  bool changed = index != ItemIndex();
  // The list closes only when the text is a whole item: with "Apple" in the list, "app" leaves it
  // open and "apple" closes it.
  if (autoCloseUp_ && items_->IndexOf(text) != -1) SendMessage(h, CB_SHOWDROPDOWN, 0, 0);
  SendMessage(h, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  if (style_ == csDropDown || style_ == csSimple) {
    UnicodeString item = items_->Get(index);
    // The typed part keeps its own case and the item supplies the rest: "ap" with the item "Apple"
    // gives "apple". Characters 2 to 5 are then selected, so the next typed one replaces the
    // completed tail.
    SetText(text + item.substr(std::min(text.size(), item.size())));
    SendMessage(h, CB_SETEDITSEL, 0, MAKELPARAM(static_cast<int>(text.size()), static_cast<int>(Text().size())));
  } else {
    filter_ = text;
  }
  if (changed) {
    Click();
    Select();
  }
  return true;
}

void TCustomComboBox::KeyPress(WideChar& key) {
  TCustomCombo::KeyPress(key);
  // Runs after the inherited KeyPress, so a handler that sets the key to 0 also prevents the
  // completion.
  AutoCompleteKey(key, true);
}

void TCustomComboBox::AutoCompleteKey(WideChar& key, bool lookAhead) {
  if (!autoComplete_ || key == 0) return;
  bool editStyle = style_ == csDropDown || style_ == csSimple;
  if (editStyle) {
    filter_ = Text();
  } else {
    DWORD now = GetTickCount();
    // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFFB to 5 it is
    // 10. With a delay of 500, keys at 1000 and 1400 make one search text, and a key at 1900
    // starts a new one.
    if (now - lastTime_ >= static_cast<DWORD>(autoCompleteDelay_)) filter_.clear();
    lastTime_ = now;
  }
  DWORD start = 0, end = 0;
  // The comma operator fills start and end before comparing them. In the list styles, or without a
  // window, both stay 0 and there is no selection.
  bool hasSelection = editStyle && HandleAllocated() &&
                      (SendMessage(WindowHandle(), CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start),
                                   reinterpret_cast<LPARAM>(&end)),
                       end > start);
  switch (key) {
    case VK_ESCAPE: return;
    case VK_TAB:
      if (autoDropDown_ && DroppedDown()) SetDroppedDown(false);
      return;
    case VK_BACK: {
      if (hasSelection) {
        UnicodeString t = Text();
        // With "apple" and characters 2 to 5 selected, Backspace leaves "ap" and the caret at 2,
        // so a completed tail goes in one stroke.
        SetText(t.substr(0, start) + t.substr(std::min<size_t>(end, t.size())));
        SendMessage(WindowHandle(), CB_SETEDITSEL, 0, MAKELPARAM(static_cast<int>(start), static_cast<int>(start)));
      } else if (editStyle && !Text().empty()) {
        UnicodeString t = Text();
        size_t cut = std::min<size_t>(start, t.size());
        // With the caret at the start there is nothing to remove; the key stays set and goes on to
        // the window.
        if (cut == 0) return;
        size_t from = cut - 1;
        // A whole surrogate pair goes at once.
        if (from > 0 && t[from] >= 0xDC00 && t[from] <= 0xDFFF && IsHighSurrogate(t[from - 1])) --from;
        // The shortened text no longer stands for the selected item. Dropping the selection also
        // empties the edit, so the text was read into t before and is written back after.
        SendMessage(WindowHandle(), CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        SetText(t.substr(0, from) + t.substr(std::min<size_t>(end, t.size())));
        SendMessage(WindowHandle(), CB_SETEDITSEL, 0, MAKELPARAM(static_cast<int>(from), static_cast<int>(from)));
        filter_ = Text();
      } else if (!filter_.empty()) {
        // A list style has no text to edit: Backspace only shortens the search text, by a whole
        // surrogate pair if need be, and leaves the selected item alone.
        filter_.pop_back();
        if (!filter_.empty() && IsHighSurrogate(filter_.back())) filter_.pop_back();
      }
      // The deletion is done, so the key is cleared to keep the edit from deleting once more. The
      // texts set here are then reported through Change.
      key = 0;
      Change();
      return;
    }
    default: break;
  }
  if (autoDropDown_ && !DroppedDown()) SetDroppedDown(true);
  // A selection is what the typed character replaces: with "apple", characters 2 to 5 selected and
  // "p" typed, the search text is "app".
  UnicodeString search = (hasSelection ? filter_.substr(0, start) : filter_) + key;
  if (lookAhead && IsHighSurrogate(key)) {
    // The character's second half is queued behind it: both are looked for.
    TMsg next;
    HWND target = editHandle_ ? editHandle_ : WindowHandle();
    // The second half is only looked at first. It leaves the queue once the pair has found an
    // item; otherwise both halves take the normal way into the window.
    if (PeekMessage(&next, target, 0, 0, PM_NOREMOVE) && next.message == WM_CHAR &&
        SelectItem(search + static_cast<WideChar>(next.wParam))) {
      PeekMessage(&next, target, WM_CHAR, WM_CHAR, PM_REMOVE);
      key = 0;
    }
    return;
  }
  // Without a match the key is kept and the window handles the character itself.
  if (SelectItem(search)) key = 0;
}

void TCustomComboBox::DrawItem(int index, const TRect& rect, TOwnerDrawState state) {
  if (OnDrawItem) {
    OnDrawItem(this, index, rect, state);
    return;
  }
  // Relies on the font and brush that DrawItemMessage has put on the canvas, including the
  // highlight colours of a selected item.
  canvas_->FillRect(rect);
  if (index >= 0 && index < items_->Count()) canvas_->TextOut(rect.Left + 2, rect.Top, items_->Get(index));
}

void TCustomComboBox::MeasureItem(int index, int& height) {
  if (OnMeasureItem) OnMeasureItem(this, index, height);
}

void TCustomComboBox::DrawItemMessage(TMessage& m, bool fillEmpty) {
  auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam);
  TOwnerDrawState state = OwnerDrawStateFromBits(dis->itemState);
  TCanvasPaintScope scope(*canvas_, dis->hDC);
  // Assigned anew for each item, because a selected one changes both colours below and they would
  // carry over to the next.
  canvas_->Font()->Assign(Font());
  canvas_->Brush()->Assign(Brush());
  // itemID is unsigned; the value for no item, all bits set, becomes -1 here and takes the
  // fillEmpty branch.
  const int index = static_cast<int>(dis->itemID);
  if (index >= 0 && state.Contains(odSelected)) {
    canvas_->Brush()->SetColor(clHighlight);
    canvas_->Font()->SetColor(clHighlightText);
  }
  if (index >= 0) DrawItem(index, TRect(dis->rcItem), state);
  else if (fillEmpty) canvas_->FillRect(TRect(dis->rcItem));
  // Drawn last so the item's background does not cover it, and also for the empty rectangle when
  // that has the focus.
  if (state.Contains(odFocused)) DrawFocusRect(dis->hDC, &dis->rcItem);
  m.Result = 1;
}

void TCustomComboBox::CNDrawItem(TMessage& m) { DrawItemMessage(m, true); }

void TCustomComboBox::CNMeasureItem(TMessage& m) {
  auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(m.LParam);
  int height = itemHeight_;
  // An itemID of -1 stands for the selection field and not for an item, so it keeps itemHeight_
  // and OnMeasureItem is not asked.
  if (style_ == csOwnerDrawVariable && static_cast<int>(mis->itemID) >= 0)
    MeasureItem(static_cast<int>(mis->itemID), height);
  // A handler may leave 0 or a negative height; converted to unsigned, the negative one would
  // become an enormous row.
  mis->itemHeight = static_cast<UINT>(std::max(1, height));
  m.Result = 1;
}

namespace {
const TClassRegistration registration{TComboBox::StaticClass()};
}  // namespace
