// The control library's tab strip: the tabs kept by the control and
// mirrored into the "SysTabControl32" window, and its notifications.
#include "platform/vcl/ComCtrlsTabs.h"

#include "platform/rtl/TypInfo.h"
#include "platform/user/OwnerDraw.h"

namespace {
// The names stand in the order of the values of TTabPosition, as nothing but this array is handed
// to the type info: tpLeft is 2, so its name is the third. A new enum value needs its name at the
// same place here.
static constexpr const char16_t* kTabPositionNames[] = {u"tpTop", u"tpBottom", u"tpLeft", u"tpRight"};
static constexpr const char16_t* kTabStyleNames[] = {u"tsTabs", u"tsButtons", u"tsFlatButtons"};
}  // namespace

const TEnumTypeInfo TabPositionTypeInfo(u"TTabPosition", kTabPositionNames);
const TEnumTypeInfo TabStyleTypeInfo(u"TTabStyle", kTabStyleNames);

LUMIVO_IMPLEMENT_CLASS(TTabStrings)
LUMIVO_PUBLISHED(TCustomTabControl) {
  // The defaults repeat the initial values of the members in the header (tpTop, tsTabs, false and
  // 0). Change the two together, or the published default no longer describes a new control.
  p.Bool(u"MultiLine", &TCustomTabControl::MultiLine, &TCustomTabControl::SetMultiLine).Default(false)
   .Enum(u"TabPosition", TabPositionTypeInfo, &TCustomTabControl::TabPosition, &TCustomTabControl::SetTabPosition)
       .Default(tpTop)
   .Enum(u"Style", TabStyleTypeInfo, &TCustomTabControl::Style, &TCustomTabControl::SetStyle).Default(tsTabs)
   .Bool(u"HotTrack", &TCustomTabControl::HotTrack, &TCustomTabControl::SetHotTrack).Default(false)
   .Bool(u"OwnerDraw", &TCustomTabControl::OwnerDraw, &TCustomTabControl::SetOwnerDraw).Default(false)
   .Bool(u"RaggedRight", &TCustomTabControl::RaggedRight, &TCustomTabControl::SetRaggedRight).Default(false)
   .Bool(u"ScrollOpposite", &TCustomTabControl::ScrollOpposite, &TCustomTabControl::SetScrollOpposite)
       .Default(false)
   .Int(u"TabHeight", &TCustomTabControl::TabHeight, &TCustomTabControl::SetTabHeight).Default(0)
   .Int(u"TabWidth", &TCustomTabControl::TabWidth, &TCustomTabControl::SetTabWidth).Default(0)
   .Object(u"Images", &TCustomTabControl::Images, &TCustomTabControl::SetImages)
   .Event(u"OnChange", &TCustomTabControl::OnChange)
   .Event(u"OnChanging", &TCustomTabControl::OnChanging)
   .Event(u"OnDrawTab", &TCustomTabControl::OnDrawTab)
   .Event(u"OnGetImageIndex", &TCustomTabControl::OnGetImageIndex);
}
LUMIVO_PUBLISHED(TTabControl) {
  // Tabs is listed before TabIndex because SetTabIndex turns an index beyond the present tabs into
  // -1: an index set while the list is still empty would be lost.
  p.Object(u"Tabs", &TTabControl::Tabs, &TTabControl::SetTabs)
   .Int(u"TabIndex", &TTabControl::TabIndex, &TTabControl::SetTabIndex).Default(-1);
}

LUMIVO_MESSAGE_MAP(TCustomTabControl) {
  m.On(CN_NOTIFY, &TCustomTabControl::CNNotify)
   .On(CN_DRAWITEM, &TCustomTabControl::CNDrawItem)
   .On(CM_FONTCHANGED, &TCustomTabControl::CMFontChanged)
   .On(WM_SIZE, &TCustomTabControl::WMSize)
   .On(WM_LBUTTONDOWN, &TCustomTabControl::WMMouseButton)
   .On(WM_LBUTTONDBLCLK, &TCustomTabControl::WMMouseButton)
   .On(WM_LBUTTONUP, &TCustomTabControl::WMMouseButton)
   .On(WM_MOUSEMOVE, &TCustomTabControl::WMMouseButton);
}

// ---- TTabStrings --------------------------------------------------------------------------------------
void TTabStrings::Check(int index) const {
  // The last valid index is Count() - 1. Insert makes its own test, since there an index equal to
  // Count() is allowed.
  if (index < 0 || index >= Count()) throw EStringListError(Format(u"List index out of bounds (%d)", {index}));
}

UnicodeString TTabStrings::Get(int index) const {
  Check(index);
  return tabs_[static_cast<size_t>(index)].first;
}

void TTabStrings::Put(int index, const UnicodeString& s) {
  Check(index);
  tabs_[static_cast<size_t>(index)].first = s;
  // The list is changed first: UpdateTab reads the text back from it through SendTabItem.
  if (control_) control_->UpdateTab(index);
}

TObject* TTabStrings::GetObject(int index) const {
  Check(index);
  return tabs_[static_cast<size_t>(index)].second;
}

void TTabStrings::PutObject(int index, TObject* obj) {
  Check(index);
  tabs_[static_cast<size_t>(index)].second = obj;
  if (control_) control_->UpdateTab(index);
}

void TTabStrings::Insert(int index, const UnicodeString& s) {
  // An index equal to Count() appends, so an empty list takes index 0.
  if (index < 0 || index > Count()) throw EStringListError(Format(u"List index out of bounds (%d)", {index}));
  tabs_.insert(tabs_.begin() + index, {s, nullptr});
  if (!control_) return;
  if (control_->HandleAllocated()) {
    // The window's item is built from the entry stored just above, so the two steps can't change
    // places.
    control_->InsertTabItem(index);
  } else if (control_->savedIndex_ < 0) {
    control_->savedIndex_ = 0;  // as the window does: the first tab is selected
  } else if (index <= control_->savedIndex_) {
    // Keeps the same tab selected while there is no window. With savedIndex_ 1, an insertion at 1
    // moves it to 2, while an insertion at 2 leaves it at 1.
    ++control_->savedIndex_;
  }
}

void TTabStrings::Delete(int index) {
  Check(index);
  tabs_.erase(tabs_.begin() + index);
  if (!control_) return;
  if (control_->HandleAllocated()) {
    // The entry is already out of the list, but the window still counts the old tabs, so the same
    // index names the same tab in both.
    SendMessage(control_->WindowHandle(), TCM_DELETEITEM, static_cast<WPARAM>(index), 0);
    control_->Realign();
  } else if (control_->savedIndex_ == index) {
    control_->savedIndex_ = -1;
  } else if (control_->savedIndex_ > index) {
    // The selected tab has moved down by one: with savedIndex_ 3, deleting tab 1 gives 2. Deleting
    // the selected tab itself leaves none selected (-1).
    --control_->savedIndex_;
  }
}

void TTabStrings::Clear() {
  tabs_.clear();
  // Reset with or without a window, so that a window made later doesn't select an index of the old
  // list.
  if (control_) control_->savedIndex_ = -1;
  if (control_ && control_->HandleAllocated()) {
    SendMessage(control_->WindowHandle(), TCM_DELETEALLITEMS, 0, 0);
    control_->Realign();
  }
}

// ---- TCustomTabControl ------------------------------------------------------------------------------------
TCustomTabControl::TCustomTabControl(TComponent* owner) : TWinControl(owner) {
  tabs_ = std::make_unique<TTabStrings>(this);
  canvas_ = std::make_unique<TCanvas>();
  SetBounds(Left(), Top(), 289, 193);
  SetTabStop(true);
  // The strip does its work on the press and never holds the mouse: a page
  // shown by the press may pump messages (its first showing builds it), and
  // a capture taken after the release was handled there would swallow the
  // user's next click.
  SetControlStyle(ControlStyle() - TControlStyle{csCaptureMouse} +
                  TControlStyle{csAcceptsControls, csDoubleClicks, csOpaque});
}

TCustomTabControl::~TCustomTabControl() {
  // The window goes while the strings and the canvas still exist. The strings then lose their
  // pointer to the control, and each of their methods tests it before reaching back.
  DestroyHandle();
  tabs_->control_ = nullptr;
}

// Turns the fields into window style bits. CreateParams uses it for a new window and SetStyleValue
// for a living one, so both get the same look. A new bit here belongs in the mask of SetStyleValue
// as well.
DWORD TCustomTabControl::TabStyle() const {
  DWORD style = 0;
  if (multiLine_) style |= TCS_MULTILINE;
  if (hotTrack_) style |= TCS_HOTTRACK;
  if (ownerDraw_) style |= TCS_OWNERDRAWFIXED;
  if (raggedRight_) style |= TCS_RAGGEDRIGHT;
  if (scrollOpposite_) style |= TCS_SCROLLOPPOSITE;
  // The width alone decides this bit: 0 means that tabs are sized by their contents.
  if (tabWidth_ > 0) style |= TCS_FIXEDWIDTH;
  switch (tabPosition_) {
    case tpTop: break;
    case tpBottom: style |= TCS_BOTTOM; break;
    case tpLeft: style |= TCS_VERTICAL; break;
    case tpRight: style |= TCS_VERTICAL | TCS_RIGHT; break;
  }
  if (style_ == tsButtons) style |= TCS_BUTTONS;
  // The flat look is a variant of the button look, so both bits are needed.
  if (style_ == tsFlatButtons) style |= TCS_BUTTONS | TCS_FLATBUTTONS;
  return style;
}

void TCustomTabControl::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  CreateSubClass(params, WC_TABCONTROL);
  params.Style |= WS_CLIPCHILDREN | TabStyle();
  // Without these class bits a change of size doesn't repaint the whole client area.
  params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

// Fills a new window from the kept fields. Font, images and sizes go in before the tabs, so that
// the tabs are laid out with them, and the selection comes last because it needs the tabs to
// exist.
void TCustomTabControl::CreateWnd() {
  TWinControl::CreateWnd();
  HWND h = WindowHandle();
  SendMessage(h, WM_SETFONT, reinterpret_cast<WPARAM>(GetFontHandle(*Font())), 0);
  if (images_) SendMessage(h, TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images_));
  if (tabHeight_ > 0 || tabWidth_ > 0) SendMessage(h, TCM_SETITEMSIZE, 0, MAKELPARAM(tabWidth_, tabHeight_));
  for (int i = 0; i < tabs_->Count(); ++i) InsertTabItem(i);
  // Sent even for -1: the window selects the first tab by itself when one is inserted, and this
  // puts back "none".
  SendMessage(h, TCM_SETCURSEL, static_cast<WPARAM>(savedIndex_), 0);
  Realign();
}

// Writes a tab's text, image and object into the window's item (TCM_INSERTITEM or TCM_SETITEM).
void TCustomTabControl::SendTabItem(UINT msg, int index) {
  // Without a window nothing is lost: the list holds the tab and CreateWnd inserts it later.
  if (!HandleAllocated()) return;
  TCITEM item;
  item.mask = TCIF_TEXT | TCIF_IMAGE | TCIF_PARAM;
  // A local copy that lives until SendMessage returns, as the item only points at its characters.
  UnicodeString text = tabs_->Get(index);
  item.pszText = text.data();
  item.iImage = GetImageIndex(index);
  item.lParam = reinterpret_cast<LPARAM>(tabs_->GetObject(index));
  SendMessage(WindowHandle(), msg, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
  // A new text or image can change the size of the tab, and with it the rows and the page area.
  Realign();
}

void TCustomTabControl::InsertTabItem(int index) { SendTabItem(TCM_INSERTITEM, index); }
void TCustomTabControl::UpdateTab(int index) { SendTabItem(TCM_SETITEM, index); }

// Images are written into the items, not asked for at painting. When OnGetImageIndex would answer
// differently, the tabs show it only after this call.
void TCustomTabControl::UpdateTabImages() {
  for (int i = 0; i < tabs_->Count(); ++i) UpdateTab(i);
}

int TCustomTabControl::TabIndex() const {
  // The window is asked while it exists, because the user changes the selection there.
  return HandleAllocated() ? static_cast<int>(SendMessage(WindowHandle(), TCM_GETCURSEL, 0, 0)) : savedIndex_;
}

void TCustomTabControl::SetTabIndex(int value) {
  // Any index outside the list means "none". With three tabs, 2 is the last one accepted and 3
  // becomes -1.
  if (value < -1 || value >= tabs_->Count()) value = -1;
  savedIndex_ = value;
  if (HandleAllocated()) SendMessage(WindowHandle(), TCM_SETCURSEL, static_cast<WPARAM>(value), 0);
}

// The flag is a reference to the member itself, so TabStyle already sees the new value when the
// style is put together below.
void TCustomTabControl::SetStyleValue(bool& flag, bool value) {
  if (flag == value) return;
  flag = value;
  if (!HandleAllocated()) return;
  // Every bit that TabStyle can set. They are cleared first and the wanted ones added, while bits
  // such as WS_CHILD stay. A bit left out here could be switched on but not off again.
  const DWORD mask = TCS_MULTILINE | TCS_HOTTRACK | TCS_OWNERDRAWFIXED | TCS_RAGGEDRIGHT | TCS_SCROLLOPPOSITE |
                     TCS_FIXEDWIDTH | TCS_BOTTOM | TCS_VERTICAL | TCS_BUTTONS | TCS_FLATBUTTONS;
  DWORD style = static_cast<DWORD>(GetWindowLong(WindowHandle(), GWL_STYLE));
  SetWindowLong(WindowHandle(), GWL_STYLE, static_cast<LONG>((style & ~mask) | TabStyle()));
  Realign();
  Invalidate();
}

void TCustomTabControl::SetTabPosition(TTabPosition value) {
  if (tabPosition_ == value) return;
  // The opposite of multiLine_, so that SetStyleValue doesn't return early. It writes to this
  // local only, multiLine_ stays as it is, and TabStyle picks up the position stored in between.
  bool dummy = !multiLine_;
  tabPosition_ = value;
  SetStyleValue(dummy, multiLine_);  // writes the style again
}

void TCustomTabControl::SetStyle(TTabStyle value) {
  if (style_ == value) return;
  bool dummy = !multiLine_;
  style_ = value;
  SetStyleValue(dummy, multiLine_);
}

void TCustomTabControl::SetTabHeight(int value) {
  tabHeight_ = std::max(0, value);
  // The message carries width and height together, so the unchanged one is sent along.
  if (HandleAllocated()) SendMessage(WindowHandle(), TCM_SETITEMSIZE, 0, MAKELPARAM(tabWidth_, tabHeight_));
  Realign();
}

void TCustomTabControl::SetTabWidth(int value) {
  bool fixed = tabWidth_ > 0;
  tabWidth_ = std::max(0, value);
  if (HandleAllocated()) SendMessage(WindowHandle(), TCM_SETITEMSIZE, 0, MAKELPARAM(tabWidth_, tabHeight_));
  // The fixed width bit changes only when the width crosses zero: 0 to 80 writes the style again,
  // 80 to 100 doesn't.
  if (fixed != (tabWidth_ > 0)) {
    bool dummy = !multiLine_;
    SetStyleValue(dummy, multiLine_);
  }
  Realign();
}

void TCustomTabControl::SetImages(TCustomImageList* value) {
  // The list belongs to someone else. The free notification makes Notification clear the pointer
  // when the list goes, so the old list is released from it before the new one is taken.
  if (images_) images_->RemoveFreeNotification(this);
  images_ = value;
  if (images_) images_->FreeNotification(this);
  if (HandleAllocated()) SendMessage(WindowHandle(), TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(value));
  UpdateTabImages();
}

void TCustomTabControl::Notification(TComponent* component, TOperation operation) {
  TWinControl::Notification(component, operation);
  if (operation == opRemove && component == images_) SetImages(nullptr);
}

TRect TCustomTabControl::DisplayRect() {
  RECT r{0, 0, ClientWidth(), ClientHeight()};
  // With a wParam of 0 the message turns the whole client rectangle into the area left for the
  // page.
  SendMessage(Handle(), TCM_ADJUSTRECT, 0, reinterpret_cast<LPARAM>(&r));
  return TRect(r.left, r.top, r.right, r.bottom);
}

void TCustomTabControl::AdjustClientRect(TRect& rect) {
  // Children are laid out inside the page area. Without a window there are no tabs to measure and
  // the rectangle stays as it was given.
  if (HandleAllocated()) rect = DisplayRect();
  TWinControl::AdjustClientRect(rect);
}

int TCustomTabControl::IndexOfTabAt(int x, int y) {
  TCHITTESTINFO info;
  info.pt = POINT{x, y};
  // The result is negative when the point is on no tab. WMMouseButton relies on this.
  return static_cast<int>(SendMessage(Handle(), TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
}

TRect TCustomTabControl::TabRect(int index) {
  RECT r{};
  if (!SendMessage(Handle(), TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r)))
    return TRect(0, 0, 0, 0);
  return TRect(r.left, r.top, r.right, r.bottom);
}

int TCustomTabControl::RowCount() { return static_cast<int>(SendMessage(Handle(), TCM_GETROWCOUNT, 0, 0)); }

void TCustomTabControl::SetHighlighted(int index, bool value) {
  SendMessage(Handle(), TCM_HIGHLIGHTITEM, static_cast<WPARAM>(index), MAKELPARAM(value ? 1 : 0, 0));
}

bool TCustomTabControl::CanChange() {
  bool allow = true;
  if (OnChanging) OnChanging(this, allow);
  return allow;
}

void TCustomTabControl::Change() {
  if (OnChange) OnChange(this);
}

int TCustomTabControl::GetImageIndex(int tabIndex) {
  // Without a handler each tab shows the image of its own index, so tab 2 takes image 2.
  int index = tabIndex;
  if (OnGetImageIndex) OnGetImageIndex(this, tabIndex, index);
  return index;
}

void TCustomTabControl::DrawTab(int tabIndex, const TRect& rect, bool active) {
  // A handler replaces the whole default drawing, background included.
  if (OnDrawTab) {
    OnDrawTab(this, tabIndex, rect, active);
    return;
  }
  canvas_->FillRect(rect);
  canvas_->TextOut(rect.Left + 4, rect.Top + 2, tabs_->Get(tabIndex));
}

void TCustomTabControl::CNNotify(TMessage& m) {
  auto* hdr = reinterpret_cast<NMHDR*>(m.LParam);
  m.Result = 0;
  if (hdr->code == TCN_SELCHANGING) {
    // The answer is reversed: 1 stops the change and 0 lets it go on.
    m.Result = CanChange() ? 0 : 1;
  } else if (hdr->code == TCN_SELCHANGE) {
    // Keeps the user's choice for CreateWnd, which selects savedIndex_ in a re-made window. It is
    // stored before Change, so handlers find it up to date.
    savedIndex_ = TabIndex();
    Change();
  }
}

void TCustomTabControl::CNDrawItem(TMessage& m) {
  auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam);
  // Font and brush are set on a device context that belongs to the window. Its state is saved here
  // and put back after the canvas has let go of it.
  int saved = SaveDC(dis->hDC);
  canvas_->SetHandle(dis->hDC);
  canvas_->Font()->Assign(Font());
  canvas_->Brush()->SetColor(Color());
  DrawTab(static_cast<int>(dis->itemID),
          TRect(dis->rcItem.left, dis->rcItem.top, dis->rcItem.right, dis->rcItem.bottom),
          (dis->itemState & ODS_SELECTED) != 0);
  canvas_->SetHandle(nullptr);
  RestoreDC(dis->hDC, saved);
  m.Result = 1;
}

void TCustomTabControl::CMFontChanged(TMessage& m) {
  InheritedMessage(m);
  if (HandleAllocated()) {
    SendMessage(WindowHandle(), WM_SETFONT, reinterpret_cast<WPARAM>(GetFontHandle(*Font())), 1);
    Realign();
  }
}

void TCustomTabControl::WMSize(TMessage& m) {
  InheritedMessage(m);
  // A new width may change the rows, and so the page area.
  Realign();
}

void TCustomTabControl::WMMouseButton(TMessage& m) {
  if (m.Msg == WM_LBUTTONDOWN || m.Msg == WM_LBUTTONDBLCLK) {
    int index = IndexOfTabAt(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam));
    // A tab that cannot be shown takes no press.
    if (index >= 0 && !CanShowTab(index)) {
      InheritedMessage(m);
      return;
    }
  }
  // The window acts first, so the selection has already changed when the inherited handling runs.
  // The window's result is kept, as the inherited call may write another.
  DefaultHandler(m);
  LRESULT result = m.Result;
  InheritedMessage(m);
  m.Result = result;
}

namespace {
const TClassRegistration registration{TTabControl::StaticClass()};
}  // namespace
