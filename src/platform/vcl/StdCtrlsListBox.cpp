// The list box of the control library on the "LISTBOX" window class.
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/StdCtrls.h"

namespace {
const char16_t* const kListBoxStyleNames[] = {u"lbStandard", u"lbOwnerDrawFixed", u"lbOwnerDrawVariable"};

// Never returns, so the callers can go straight on after the check as if the index were good. The
// message carries the index as asked for, -1 included.
[[noreturn]] void ListIndexError(int index) {
  throw EStringListError(Format(u"List index out of bounds (%d)", {index}));
}
}  // namespace

const TEnumTypeInfo ListBoxStyleTypeInfo(u"TListBoxStyle", kListBoxStyleNames);

// Turns the ODS_ bits of a DRAWITEMSTRUCT into the set that DrawItem and its event take. Each bit
// is tested on its own, so ODS_SELECTED | ODS_FOCUS gives {odSelected, odFocused}. Bits not in the
// table are dropped.
TOwnerDrawState OwnerDrawStateFromBits(UINT bits) {
  TOwnerDrawState state;
  const std::pair<UINT, TOwnerDrawStateItem> map[] = {
      {ODS_SELECTED, odSelected}, {ODS_GRAYED, odGrayed},     {ODS_DISABLED, odDisabled},
      {ODS_CHECKED, odChecked},   {ODS_FOCUS, odFocused},     {ODS_DEFAULT, odDefault},
      {ODS_HOTLIGHT, odHotLight}, {ODS_NOACCEL, odNoAccel},   {ODS_NOFOCUSRECT, odNoFocusRect},
      {ODS_COMBOBOXEDIT, odComboBoxEdit}};
  for (const auto& [bit, item] : map)
    if (bits & bit) state.Include(item);
  return state;
}

LUMIVO_IMPLEMENT_CLASS(TCustomListControl)
LUMIVO_IMPLEMENT_CLASS(TCustomMultiSelectListControl)
LUMIVO_IMPLEMENT_CLASS(TListBoxStrings)
LUMIVO_IMPLEMENT_CLASS(TCustomListBox)

LUMIVO_PUBLISHED(TListBox) {
  p.Enum(u"Style", ListBoxStyleTypeInfo, &TListBox::Style, &TListBox::SetStyle).Default(lbStandard)
   .Bool(u"MultiSelect", &TListBox::MultiSelect, &TListBox::SetMultiSelect).Default(false)
   .Bool(u"ExtendedSelect", &TListBox::ExtendedSelect, &TListBox::SetExtendedSelect).Default(true)
   .Bool(u"Sorted", &TListBox::Sorted, &TListBox::SetSorted).Default(false)
   .Bool(u"IntegralHeight", &TListBox::IntegralHeight, &TListBox::SetIntegralHeight).Default(false)
   .Enum(u"BorderStyle", BorderStyleTypeInfo, &TListBox::BorderStyle, &TListBox::SetBorderStyle).Default(bsSingle)
   .Int(u"ItemHeight", &TListBox::ItemHeight, &TListBox::SetItemHeight)
   .Object(u"Items", &TListBox::Items, &TListBox::SetItems)
   .Bool(u"TabStop", &TListBox::TabStop, &TListBox::SetTabStop).Default(true);
}

// The CN_ entries are messages the window sent to its parent and that are handed back to the
// control. The four mouse messages share one handler, because they all need the same order of
// window first, control second.
LUMIVO_MESSAGE_MAP(TCustomListBox) {
  m.On(CN_COMMAND, &TCustomListBox::CNCommand)
   .On(CN_DRAWITEM, &TCustomListBox::CNDrawItem)
   .On(CN_MEASUREITEM, &TCustomListBox::CNMeasureItem)
   .On(CN_CTLCOLORLISTBOX, &TCustomListBox::CNCtlColorListBox)
   .On(CM_FONTCHANGED, &TCustomListBox::CMFontChanged)
   .On(CM_CTL3DCHANGED, &TCustomListBox::CMCtl3DChanged)
   .On(WM_LBUTTONDOWN, &TCustomListBox::WMMouseButton)
   .On(WM_LBUTTONDBLCLK, &TCustomListBox::WMMouseButton)
   .On(WM_LBUTTONUP, &TCustomListBox::WMMouseButton)
   .On(WM_MOUSEMOVE, &TCustomListBox::WMMouseButton)
   .On(WM_MOUSEWHEEL, &TCustomListBox::WMMouseWheel);
}

// ---- TListBoxStrings ---------------------------------------------------------------------------------------------
int TListBoxStrings::Count() const {
  // Without a window the strings live in the list box's pending_, which is null until something is
  // added, so null counts as empty. Once there is a window, it alone holds the items. The other
  // methods of this class make the same split.
  if (!listBox_->HandleAllocated()) return listBox_->pending_ ? listBox_->pending_->Count() : 0;
  return static_cast<int>(SendMessage(listBox_->WindowHandle(), LB_GETCOUNT, 0, 0));
}

UnicodeString TListBoxStrings::Get(int index) const {
  if (!listBox_->HandleAllocated()) {
    if (!listBox_->pending_ || index < 0 || index >= listBox_->pending_->Count()) ListIndexError(index);
    return listBox_->pending_->Get(index);
  }
  HWND h = listBox_->WindowHandle();
  // The length comes back without the terminator and doubles as the range check, since LB_ERR
  // means there is no such item.
  LRESULT len = SendMessage(h, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (len == LB_ERR) ListIndexError(index);
  // LB_GETTEXT also writes a terminating null, so the buffer needs one character more than the
  // text. For "abc" it is 4 long and is cut back to 3 afterwards.
  UnicodeString s(static_cast<size_t>(len) + 1, u'\0');
  SendMessage(h, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(s.data()));
  s.resize(static_cast<size_t>(len));
  return s;
}

TObject* TListBoxStrings::GetObject(int index) const {
  if (!listBox_->HandleAllocated()) {
    if (!listBox_->pending_ || index < 0 || index >= listBox_->pending_->Count()) ListIndexError(index);
    return listBox_->pending_->GetObject(index);
  }
  LRESULT data = SendMessage(listBox_->WindowHandle(), LB_GETITEMDATA, static_cast<WPARAM>(index), 0);
  // LB_ERR is -1, which an item may also hold as its data. So the error counts only when the index
  // really is out of range; otherwise the value is returned as it is.
  if (data == LB_ERR && (index < 0 || index >= Count())) ListIndexError(index);
  return reinterpret_cast<TObject*>(data);
}

void TListBoxStrings::PutObject(int index, TObject* obj) {
  if (!listBox_->HandleAllocated()) {
    if (!listBox_->pending_ || index < 0 || index >= listBox_->pending_->Count()) ListIndexError(index);
    listBox_->pending_->PutObject(index, obj);
    return;
  }
  if (SendMessage(listBox_->WindowHandle(), LB_SETITEMDATA, static_cast<WPARAM>(index),
                  reinterpret_cast<LPARAM>(obj)) == LB_ERR)
    ListIndexError(index);
}

// Returns the place where the string ended up. In a sorted window that need not be the end, so use
// the result rather than Count() - 1 to reach the new item.
int TListBoxStrings::Add(const UnicodeString& s) {
  if (!listBox_->HandleAllocated()) return listBox_->Pending()->Add(s);
  LRESULT r = SendMessage(listBox_->WindowHandle(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
  // Both LB_ERR (-1) and LB_ERRSPACE (-2) are negative, so one test catches a failed insert and a
  // lack of memory.
  if (r < 0) throw EOutOfResources(u"Unable to insert a line");
  return static_cast<int>(r);
}

void TListBoxStrings::Insert(int index, const UnicodeString& s) {
  if (!listBox_->HandleAllocated()) {
    listBox_->Pending()->Insert(index, s);
    return;
  }
  // Unlike LB_ADDSTRING, LB_INSERTSTRING puts the string exactly at the index and does not sort,
  // even in a window with LBS_SORT.
  if (SendMessage(listBox_->WindowHandle(), LB_INSERTSTRING, static_cast<WPARAM>(index),
                  reinterpret_cast<LPARAM>(s.c_str())) < 0)
    throw EOutOfResources(u"Unable to insert a line");
}

void TListBoxStrings::Delete(int index) {
  if (!listBox_->HandleAllocated()) {
    if (listBox_->pending_) listBox_->pending_->Delete(index);
    return;
  }
  // The result is not looked at, so an index the window refuses leaves the list as it was and
  // raises nothing.
  SendMessage(listBox_->WindowHandle(), LB_DELETESTRING, static_cast<WPARAM>(index), 0);
}

void TListBoxStrings::Clear() {
  if (!listBox_->HandleAllocated()) {
    if (listBox_->pending_) listBox_->pending_->Clear();
    return;
  }
  SendMessage(listBox_->WindowHandle(), LB_RESETCONTENT, 0, 0);
}

int TListBoxStrings::IndexOf(const UnicodeString& s) const {
  if (!listBox_->HandleAllocated()) return listBox_->pending_ ? listBox_->pending_->IndexOf(s) : -1;
  // A start of -1 makes the search cover the whole list. The window compares whole strings without
  // regard to case, and its LB_ERR is the same -1 that the branch without a window gives for "not
  // found".
  return static_cast<int>(SendMessage(listBox_->WindowHandle(), LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                      reinterpret_cast<LPARAM>(s.c_str())));
}

// Holds back painting while many items change. Changes made with WM_SETREDRAW off are not painted
// later by themselves, hence the Refresh once it is on again. Without a window there is nothing to
// hold back.
void TListBoxStrings::SetUpdateState(bool updating) {
  if (!listBox_->HandleAllocated()) return;
  SendMessage(listBox_->WindowHandle(), WM_SETREDRAW, updating ? 0 : 1, 0);
  if (!updating) listBox_->Refresh();
}

// ---- TCustomListBox ----------------------------------------------------------------------------------------------
TCustomListBox::TCustomListBox(TComponent* owner) : TCustomMultiSelectListControl(owner) {
  // The window plays the mouse itself: clicks come as its notifications.
  SetControlStyle(TControlStyle{csSetCaption, csDoubleClicks, csOpaque});
  SetBounds(Left(), Top(), 121, 97);
  SetTabStop(true);
  SetColor(clWindow);
  SetParentColor(false);
  // The string object only stands in front of the window or pending_ and keeps a pointer back to
  // this list box, so it must not outlive it.
  items_ = std::make_unique<TListBoxStrings>(this);
  canvas_ = std::make_unique<TControlCanvas>();
  canvas_->SetControl(this);
}

TCustomListBox::~TCustomListBox() {
  canvas_.reset();
}

// Makes the store for items on first use. Called by the Add and Insert of the strings while there
// is no window. CreateWnd empties it into the window, so it must not be used as the list once a
// handle exists.
TStringList* TCustomListBox::Pending() {
  if (!pending_) pending_ = std::make_unique<TStringList>();
  return pending_.get();
}

// Turns the properties into window styles. These are read when the window is created, which is why
// the setters for these properties end in RecreateWnd instead of changing the live window.
void TCustomListBox::CreateParams(TCreateParams& params) {
  TCustomMultiSelectListControl::CreateParams(params);
  CreateSubClass(params, u"LISTBOX");
  // LBS_HASSTRINGS makes the window keep the text even when it is owner drawn; without it
  // LB_GETTEXT would not give back the strings. LBS_NOTIFY is what makes it send the LBN_ codes
  // that CNCommand waits for.
  params.Style |= WS_VSCROLL | LBS_HASSTRINGS | LBS_NOTIFY;
  // extendedSelect_ matters only together with multiSelect_: with both on, Shift and Ctrl extend
  // the selection, and with multiSelect_ alone each click toggles an item.
  if (multiSelect_) params.Style |= extendedSelect_ ? LBS_EXTENDEDSEL : LBS_MULTIPLESEL;
  if (style_ == lbOwnerDrawFixed) params.Style |= LBS_OWNERDRAWFIXED;
  if (style_ == lbOwnerDrawVariable) params.Style |= LBS_OWNERDRAWVARIABLE;
  if (sorted_) params.Style |= LBS_SORT;
  if (!integralHeight_) params.Style |= LBS_NOINTEGRALHEIGHT;
  // A single border is sunk in 3-D, or one flat line without Ctl3D.
  if (borderStyle_ == bsSingle) {
    if (Ctl3D()) params.ExStyle |= WS_EX_CLIENTEDGE;
    else params.Style |= WS_BORDER;
  }
}

// Fills the new window from what was kept without one, in a fixed order: font and item height,
// then the items, then the selected index and the top line, which mean nothing before the items
// are there.
void TCustomListBox::CreateWnd() {
  TCustomMultiSelectListControl::CreateWnd();
  HWND h = WindowHandle();
  SendMessage(h, WM_SETFONT, reinterpret_cast<WPARAM>(GetFontHandle(*Font())), 0);
  if (style_ != lbStandard) SendMessage(h, LB_SETITEMHEIGHT, 0, MAKELPARAM(itemHeight_, 0));
  if (pending_) {
    // Moved out first, so pending_ is null again and the window is the only holder of the items
    // from here on. The local list is freed at the end of the block.
    std::unique_ptr<TStringList> items = std::move(pending_);
    SendMessage(h, WM_SETREDRAW, 0, 0);
    for (int i = 0; i < items->Count(); ++i) {
      LRESULT at = SendMessage(h, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(items->Get(i).c_str()));
      // The object goes to the index the window returned, not to i, because a sorted window may
      // place the string elsewhere. If "b" and then "a" are added with LBS_SORT, "a" comes back as
      // 0 although i is 1.
      if (at >= 0) SendMessage(h, LB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(items->GetObject(i)));
    }
    SendMessage(h, WM_SETREDRAW, 1, 0);
  }
  if (pendingIndex_ >= 0) SetItemIndex(pendingIndex_);
  if (pendingTop_ > 0) SendMessage(h, LB_SETTOPINDEX, static_cast<WPARAM>(pendingTop_), 0);
  // Back to the values for "nothing kept", so that a later window does not take over an old
  // position.
  pendingIndex_ = -1;
  pendingTop_ = 0;
}

void TCustomListBox::DestroyWnd() {
  // The items (and where the list stood) outlive the window.
  if (HandleAllocated() && items_->Count() > 0) {
    // Copied while the window still exists, because Count, Get and GetObject read from it. An
    // empty list skips all this and leaves pending_ null.
    auto saved = std::make_unique<TStringList>();
    for (int i = 0; i < items_->Count(); ++i) saved->AddObject(items_->Get(i), items_->GetObject(i));
    // A multiple selection is not kept, and -1 tells CreateWnd to set no index.
    pendingIndex_ = multiSelect_ ? -1 : ItemIndex();
    pendingTop_ = TopIndex();
    TCustomMultiSelectListControl::DestroyWnd();
    // Stored only after the window is gone, when the strings read from pending_ again.
    pending_ = std::move(saved);
    return;
  }
  TCustomMultiSelectListControl::DestroyWnd();
}

// With multiple selection this is the item with the caret, which need not be selected; otherwise
// it is the selected item, or -1 for none.
int TCustomListBox::ItemIndex() {
  if (!HandleAllocated()) return pendingIndex_;
  if (multiSelect_) return static_cast<int>(SendMessage(WindowHandle(), LB_GETCARETINDEX, 0, 0));
  return static_cast<int>(SendMessage(WindowHandle(), LB_GETCURSEL, 0, 0));
}

void TCustomListBox::SetItemIndex(int value) {
  if (!HandleAllocated()) {
    pendingIndex_ = value;
    return;
  }
  // Leaves the window alone when nothing changes. Without a window the value is stored unchecked
  // and used by CreateWnd.
  if (ItemIndex() == value) return;
  if (multiSelect_) SendMessage(WindowHandle(), LB_SETCARETINDEX, static_cast<WPARAM>(value), 0);
  else SendMessage(WindowHandle(), LB_SETCURSEL, static_cast<WPARAM>(value), 0);
}

// The window answers with a positive number, zero or LB_ERR, so the error must be sorted out
// before the result is read as a yes or no.
bool TCustomListBox::Selected(int index) {
  if (!HandleAllocated()) return false;
  LRESULT r = SendMessage(WindowHandle(), LB_GETSEL, static_cast<WPARAM>(index), 0);
  if (r == LB_ERR) ListIndexError(index);
  return r != 0;
}

void TCustomListBox::SetSelected(int index, bool value) {
  HWND h = Handle();
  if (multiSelect_) {
    if (SendMessage(h, LB_SETSEL, value ? 1 : 0, index) == LB_ERR) ListIndexError(index);
  } else if (value) {
    // Selecting an item in a single-selection list takes the selection from the one before it, so
    // nothing has to be cleared first.
    if (SendMessage(h, LB_SETCURSEL, static_cast<WPARAM>(index), 0) == LB_ERR) ListIndexError(index);
  } else if (ItemIndex() == index) {
    SendMessage(h, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  }
}

int TCustomListBox::SelCount() {
  if (!HandleAllocated()) return 0;
  if (!multiSelect_) return ItemIndex() >= 0 ? 1 : 0;
  return static_cast<int>(SendMessage(WindowHandle(), LB_GETSELCOUNT, 0, 0));
}

void TCustomListBox::DeleteSelected() {
  if (!multiSelect_) {
    int i = ItemIndex();
    if (i >= 0) items_->Delete(i);
    return;
  }
  // Runs from the end, since a deletion moves the later items down by one. With items 1 and 2
  // selected, going upward would delete 1, find the old 2 at index 1 and step over it.
  for (int i = items_->Count() - 1; i >= 0; --i)
    if (Selected(i)) items_->Delete(i);
}

void TCustomListBox::SelectAll() {
  // An index of -1 applies LB_SETSEL to all items. The message works only in a multiple-selection
  // list, hence the test.
  if (multiSelect_ && HandleAllocated()) SendMessage(WindowHandle(), LB_SETSEL, 1, -1);
}

void TCustomListBox::ClearSelection() {
  if (!HandleAllocated()) return;
  if (multiSelect_) SendMessage(WindowHandle(), LB_SETSEL, 0, -1);
  else SetItemIndex(-1);
}

void TCustomListBox::SetMultiSelect(bool value) {
  if (multiSelect_ == value) return;
  multiSelect_ = value;
  RecreateWnd();
}

void TCustomListBox::SetExtendedSelect(bool value) {
  if (extendedSelect_ == value) return;
  extendedSelect_ = value;
  RecreateWnd();
}

void TCustomListBox::SetSorted(bool value) {
  if (sorted_ == value) return;
  sorted_ = value;
  // Strings kept without a window are sorted here, so they read in order at once; a window does
  // its own sorting by LBS_SORT as they are added. Turning sorting off leaves the items in the
  // order they have.
  if (value && pending_) pending_->Sort();
  RecreateWnd();
}

void TCustomListBox::SetStyle(TListBoxStyle value) {
  if (style_ == value) return;
  style_ = value;
  RecreateWnd();
}

// In the standard style the window derives the height from its font, so it is asked. The
// owner-drawn styles, and a list without a window, give the stored value.
int TCustomListBox::ItemHeight() {
  if (style_ == lbStandard && HandleAllocated())
    return static_cast<int>(SendMessage(WindowHandle(), LB_GETITEMHEIGHT, 0, 0));
  return itemHeight_;
}

void TCustomListBox::SetItemHeight(int value) {
  // Zero and negative heights are ignored and the last good value stays.
  if (value <= 0 || itemHeight_ == value) return;
  itemHeight_ = value;
  RecreateWnd();
}

void TCustomListBox::SetIntegralHeight(bool value) {
  if (integralHeight_ == value) return;
  integralHeight_ = value;
  RecreateWnd();
}

void TCustomListBox::CMCtl3DChanged(TMessage& m) {
  InheritedMessage(m);
  // Only a single border looks different with Ctl3D (see CreateParams), so a list without a border
  // keeps its window.
  if (borderStyle_ == bsSingle && HandleAllocated()) RecreateWnd();
}

void TCustomListBox::SetBorderStyle(TBorderStyle value) {
  if (borderStyle_ == value) return;
  borderStyle_ = value;
  RecreateWnd();
}

int TCustomListBox::TopIndex() {
  return HandleAllocated() ? static_cast<int>(SendMessage(WindowHandle(), LB_GETTOPINDEX, 0, 0)) : pendingTop_;
}

void TCustomListBox::SetTopIndex(int value) {
  if (!HandleAllocated()) {
    pendingTop_ = value;
    return;
  }
  SendMessage(WindowHandle(), LB_SETTOPINDEX, static_cast<WPARAM>(value), 0);
}

// For a point on no item, existing chooses the answer: -1, or the count, which serves as the place
// to insert at the end. With 5 items that is -1 or 5.
int TCustomListBox::ItemAtPos(const TPoint& pos, bool existing) {
  int count = items_->Count();
  if (!HandleAllocated() || count == 0) return existing ? -1 : count;
  // The answer is packed: the low word is the nearest item, the high word is not zero when the
  // point lies outside the client area. So the low word alone does not prove a hit.
  LRESULT r = SendMessage(WindowHandle(), LB_ITEMFROMPOINT, 0, MAKELPARAM(pos.X, pos.Y));
  int index = LOWORD(static_cast<std::uintptr_t>(r));
  bool outside = HIWORD(static_cast<std::uintptr_t>(r)) != 0;
  if (!outside) return index;
  return existing ? -1 : count;
}

TRect TCustomListBox::ItemRect(int index) {
  RECT r{};
  // The rectangle stays all zero when there is no window.
  if (HandleAllocated()) SendMessage(WindowHandle(), LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
  return TRect(r);
}

void TCustomListBox::DrawItem(int index, const TRect& rect, TOwnerDrawState state) {
  // A handler replaces the default drawing completely. Colours, font and brush were already set on
  // the canvas by CNDrawItem, so it may paint straight away.
  if (OnDrawItem) {
    OnDrawItem(this, index, rect, state);
    return;
  }
  canvas_->FillRect(rect);
  if (index >= 0 && index < items_->Count())
    canvas_->TextOut(rect.Left + 2, rect.Top, items_->Get(index));
}

void TCustomListBox::MeasureItem(int index, int& height) {
  if (OnMeasureItem) OnMeasureItem(this, index, height);
}

void TCustomListBox::CNCommand(TMessage& m) {
  switch (HIWORD(m.WParam)) {
    // Sent when the user changes the selection, not when the program does so by LB_SETCURSEL, so
    // SetItemIndex raises no click.
    case LBN_SELCHANGE: Click(); break;
    case LBN_DBLCLK: DblClick(); break;
    default: break;
  }
}

void TCustomListBox::CNDrawItem(TMessage& m) {
  auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam);
  TOwnerDrawState state = OwnerDrawStateFromBits(dis->itemState);
  // Binds the canvas to the DC of the message for as long as this method runs; all drawing by
  // canvas_ must stay inside it.
  TCanvasPaintScope scope(*canvas_, dis->hDC);
  canvas_->Font()->Assign(Font());
  canvas_->Brush()->Assign(Brush());
  // Comes after the two Assign calls, which would otherwise overwrite the highlight colours.
  if (state.Contains(odSelected)) {
    canvas_->Brush()->SetColor(clHighlight);
    canvas_->Font()->SetColor(clHighlightText);
  }
  // An empty list that has the focus is drawn with an item ID of -1. Then only the background is
  // filled and DrawItem is not called.
  const int index = static_cast<int>(dis->itemID);
  if (index >= 0) DrawItem(index, TRect(dis->rcItem), state);
  else canvas_->FillRect(TRect(dis->rcItem));
  // Drawn last, over whatever DrawItem left. DrawFocusRect inverts pixels, so a handler that draws
  // the same rectangle itself would wipe it out.
  if (state.Contains(odFocused)) DrawFocusRect(dis->hDC, &dis->rcItem);
  m.Result = 1;
}

void TCustomListBox::CNMeasureItem(TMessage& m) {
  auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(m.LParam);
  int height = itemHeight_;
  // Only the variable style asks for each item; the fixed style has one height for all. A handler
  // that leaves height alone gets itemHeight_.
  if (style_ == lbOwnerDrawVariable) MeasureItem(static_cast<int>(mis->itemID), height);
  // At least 1, since the field is unsigned: a height of -5 would otherwise turn into a huge
  // number.
  mis->itemHeight = static_cast<UINT>(std::max(1, height));
  m.Result = 1;
}

void TCustomListBox::CNCtlColorListBox(TMessage& m) {
  auto dc = reinterpret_cast<HDC>(m.WParam);
  SetTextColor(dc, ColorToRGB(Font()->Color()));
  SetBkColor(dc, ColorToRGB(Brush()->Color()));
  // The window paints its background with the returned brush. It still belongs to Brush() and is
  // not freed here.
  m.Result = reinterpret_cast<LRESULT>(Brush()->Handle());
}

void TCustomListBox::CMFontChanged(TMessage& m) {
  InheritedMessage(m);
  // The 1 asks the window to repaint at once with the new font.
  if (HandleAllocated()) SendMessage(WindowHandle(), WM_SETFONT, reinterpret_cast<WPARAM>(GetFontHandle(*Font())), 1);
}

void TCustomListBox::WMMouseWheel(TMessage& m) {
  // Wheel messages carry screen coordinates, unlike the other mouse messages, so they are
  // converted first.
  TPoint pos = ScreenToClient(TPoint(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)));
  if (DoMouseWheel(KeysToShiftState(GET_KEYSTATE_WPARAM(m.WParam)), GET_WHEEL_DELTA_WPARAM(m.WParam), pos)) {
    m.Result = 1;
    return;
  }
  // The window scrolls by itself only if DoMouseWheel did not take the message.
  DefaultHandler(m);
}

void TCustomListBox::WMMouseButton(TMessage& m) {
  // The window goes first, so its selection is already up to date when the inherited handling
  // runs. Its result is kept and put back, so that the inherited handling cannot change what the
  // window answered.
  DefaultHandler(m);
  LRESULT result = m.Result;
  InheritedMessage(m);
  m.Result = result;
}

namespace {
const TClassRegistration registration{TListBox::StaticClass()};
}  // namespace
