// TCustomListView: the window's making and re-making (items kept), its
// styles, image lists, columns and groups, selection and search, sorting,
// and the window's notifications turned into the view's events.
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/ComCtrlsListView.h"
#include "platform/vcl/Forms.h"

namespace {
// Indexed by a TViewStyle value when the ViewStyle property is read or written by name, so the
// order has to follow the enumeration.
const char16_t* const kViewStyleNames[] = {u"vsIcon", u"vsSmallIcon", u"vsList", u"vsReport"};
// Set on the header and on the label editor; holds the view pointer that their window procedures
// look up.
const char16_t* const kControlProp = u"LumivoListViewControl";

// The view whose default comparison runs (sorts run on the main thread, one at a time).
thread_local TCustomListView* sortingView = nullptr;
thread_local LPARAM sortingData = 0;

// Used for LVM_GETNEXTITEM flags: the LVNI_ state values are the same numbers as these LVIS_ bits.
// isActivating has no bit here and is passed over.
UINT StateBits(TItemStates states) {
  UINT bits = 0;
  if (states.Contains(isCut)) bits |= LVIS_CUT;
  if (states.Contains(isDropHilited)) bits |= LVIS_DROPHILITED;
  if (states.Contains(isFocused)) bits |= LVIS_FOCUSED;
  if (states.Contains(isSelected)) bits |= LVIS_SELECTED;
  return bits;
}
}  // namespace

namespace {
const char16_t* const kPreviousProc = u"LumivoListViewPrevProc";

// Puts proc in front of a child window's procedure; the one before stays in a property.
WNDPROC Subclass(HWND hwnd, TCustomListView* view, WNDPROC proc) {
  // The view must be on the window before the procedure changes, or a message arriving in between
  // would reach the thunk without one.
  SetProp(hwnd, kControlProp, view);
  auto previous = reinterpret_cast<WNDPROC>(SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc)));
  SetProp(hwnd, kPreviousProc, reinterpret_cast<void*>(previous));
  return previous;
}

WNDPROC PreviousProc(HWND hwnd) { return reinterpret_cast<WNDPROC>(GetProp(hwnd, kPreviousProc)); }

// The window gets its own procedure back; the properties go.
WNDPROC Unsubclass(HWND hwnd) {
  WNDPROC previous = PreviousProc(hwnd);
  RemoveProp(hwnd, kControlProp);
  RemoveProp(hwnd, kPreviousProc);
  if (previous) SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
  return previous;
}

// The window is going: unsubclassed, the message to its own procedure.
LRESULT Unsubclassed(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Used on WM_NCDESTROY, the last message a window gets, so the properties are gone before the
  // window is. The window's own procedure still sees the message and can free its data.
  WNDPROC previous = Unsubclass(hwnd);
  return previous ? CallWindowProc(previous, hwnd, msg, wParam, lParam) : DefWindowProc(hwnd, msg, wParam, lParam);
}
}  // namespace


const TEnumTypeInfo ViewStyleTypeInfo(u"TViewStyle", kViewStyleNames);

LUMIVO_IMPLEMENT_CLASS(TCustomListView)

LUMIVO_PUBLISHED(TListView) {
  // As in the VCL, a property that equals its Default is left out of a streamed form, so each
  // Default has to agree with what a new view starts with; TabStop's true, for one, is what the
  // constructor sets.
  p.Object(u"Columns", &TListView::Columns, &TListView::SetColumns)
   .Object(u"Groups", &TListView::Groups, &TListView::SetGroups)
   .Object(u"IconOptions", &TListView::IconOptions, &TListView::SetIconOptions)
   .Enum(u"ViewStyle", ViewStyleTypeInfo, &TListView::ViewStyle, &TListView::SetViewStyle).Default(vsIcon)
   .Bool(u"MultiSelect", &TListView::MultiSelect, &TListView::SetMultiSelect).Default(false)
   .Bool(u"ReadOnly", &TListView::ReadOnly, &TListView::SetReadOnly).Default(false)
   .Bool(u"RowSelect", &TListView::RowSelect, &TListView::SetRowSelect).Default(false)
   .Bool(u"GridLines", &TListView::GridLines, &TListView::SetGridLines).Default(false)
   .Bool(u"Checkboxes", &TListView::Checkboxes, &TListView::SetCheckboxes).Default(false)
   .Bool(u"HideSelection", &TListView::HideSelection, &TListView::SetHideSelection).Default(true)
   .Bool(u"HotTrack", &TListView::HotTrack, &TListView::SetHotTrack).Default(false)
   .Bool(u"ShowColumnHeaders", &TListView::ShowColumnHeaders, &TListView::SetShowColumnHeaders).Default(true)
   .Bool(u"ColumnClick", &TListView::ColumnClick, &TListView::SetColumnClick).Default(true)
   .Bool(u"FullDrag", &TListView::FullDrag, &TListView::SetFullDrag).Default(false)
   .Bool(u"GroupView", &TListView::GroupView, &TListView::SetGroupView).Default(false)
   .Bool(u"OwnerData", &TListView::OwnerData, &TListView::SetOwnerData).Default(false)
   .Enum(u"BorderStyle", BorderStyleTypeInfo, &TListView::BorderStyle, &TListView::SetBorderStyle).Default(bsSingle)
   .Enum(u"SortType", SortTypeTypeInfo, &TListView::SortType, &TListView::SetSortType).Default(stNone)
   .Int(u"AllocBy", &TListView::AllocBy, &TListView::SetAllocBy).Default(0)
   .Bool(u"TabStop", &TListView::TabStop, &TListView::SetTabStop).Default(true);
}

LUMIVO_MESSAGE_MAP(TCustomListView) {
  // The parent gets the list's WM_NOTIFY and sends it back as CN_NOTIFY, so the view handles its
  // own notifications.
  m.On(CN_NOTIFY, &TCustomListView::CNNotify)
   .On(CM_FONTCHANGED, &TCustomListView::CMFontChanged)
   .On(CM_COLORCHANGED, &TCustomListView::CMColorChanged)
   .On(WM_MOUSEWHEEL, &TCustomListView::WMMouseWheel);
}

// ---- Life ---------------------------------------------------------------------------------------------
TCustomListView::TCustomListView(TComponent* owner) : TCustomMultiSelectListControl(owner) {
  // The window plays the mouse itself: clicks come as its notifications.
  SetControlStyle(TControlStyle{csSetCaption, csDoubleClicks, csOpaque, csDisplayDragImage});
  SetBounds(Left(), Top(), 250, 150);
  SetTabStop(true);
  SetColor(clWindow);
  SetParentColor(false);
  // A virtual call made here would not reach a derived class, so one with its own collections can
  // pass them to UseCollections afterwards.
  items_.reset(CreateListItems());
  columns_ = std::make_unique<TListColumns>(this);
  groups_ = std::make_unique<TListGroups>(this);
  iconOptions_ = std::make_unique<TIconOptions>(this);
  canvas_ = std::make_unique<TControlCanvas>();
  canvas_->SetControl(this);
}

TCustomListView::~TCustomListView() {
  // Goes up before the edit is cancelled, because the cancel and the removal of the rows make the
  // window send notifications to an object being taken apart.
  destroyingWindow_ = true;
  if (HandleAllocated()) SendMessage(WindowHandle(), LVM_CANCELEDITLABEL, 0, 0);
  // The header outlives this part of the object: it gets its own procedure back.
  if (header_) Unsubclass(header_);
  header_ = nullptr;
  headerProc_ = nullptr;
  // Released by hand while the window is still there: ~TListItems reads the item pointers back
  // from the window's rows. tempItem_ is owned apart from them and follows.
  items_.reset();
  tempItem_.reset();
}

TListItem* TCustomListView::CreateListItem() {
  TClass cls = TListItem::StaticClass();
  if (OnCreateItemClass) OnCreateItemClass(this, cls);
  // The handler gets cls by reference and may replace it; a class not derived from TListItem is
  // refused, since the cast below is unchecked.
  if (!cls->InheritsFrom(TListItem::StaticClass())) throw EInvalidOperation(u"Invalid item class");
  return static_cast<TListItem*>(cls->Create(items_.get()));
}

TListItems* TCustomListView::CreateListItems() { return new TListItems(this); }

void TCustomListView::UseCollections(TListItems* items, TListColumns* columns, TListGroups* groups,
                                     TIconOptions* iconOptions) {
  // The view takes ownership and frees the collection it had; null keeps the present one.
  if (items) items_.reset(items);
  if (columns) columns_.reset(columns);
  if (groups) groups_.reset(groups);
  if (iconOptions) iconOptions_.reset(iconOptions);
}

TListItem* TCustomListView::TempItem() {
  if (!tempItem_) {
    tempItem_.reset(CreateListItem());
    // temporary_ makes WindowIndex return -1 and ~TListItem do nothing, so the object can stand
    // for a row without being one. TListItems::Item sets temporaryIndex_ and has the fields
    // fetched anew for each row.
    tempItem_->temporary_ = true;
  }
  return tempItem_.get();
}

// ---- The window ---------------------------------------------------------------------------------------
void TCustomListView::CreateParams(TCreateParams& params) {
  TCustomMultiSelectListControl::CreateParams(params);
  CreateSubClass(params, WC_LISTVIEW);
  params.Style |= WS_CLIPCHILDREN;
  switch (viewStyle_) {
    case vsIcon: params.Style |= LVS_ICON; break;
    case vsSmallIcon: params.Style |= LVS_SMALLICON; break;
    case vsList: params.Style |= LVS_LIST; break;
    case vsReport: params.Style |= LVS_REPORT; break;
  }
  // The image lists are components with a life of their own; without this bit the window would
  // destroy them when it goes.
  params.Style |= LVS_SHAREIMAGELISTS;
  // Some bits say the opposite of the property: ReadOnly false sets LVS_EDITLABELS,
  // ShowColumnHeaders false sets LVS_NOCOLUMNHEADER.
  if (!multiSelect_) params.Style |= LVS_SINGLESEL;
  if (!readOnly_) params.Style |= LVS_EDITLABELS;
  if (!hideSelection_) params.Style |= LVS_SHOWSELALWAYS;
  if (ownerData_) params.Style |= LVS_OWNERDATA;
  if (!showColumnHeaders_) params.Style |= LVS_NOCOLUMNHEADER;
  if (!columnClick_) params.Style |= LVS_NOSORTHEADER;
  if (iconOptions_->Arrangement() == iaLeft) params.Style |= LVS_ALIGNLEFT;
  if (iconOptions_->AutoArrange()) params.Style |= LVS_AUTOARRANGE;
  if (!iconOptions_->WrapText()) params.Style |= LVS_NOLABELWRAP;
  if (borderStyle_ == bsSingle) {
    if (Ctl3D()) params.ExStyle |= WS_EX_CLIENTEDGE;
    else params.Style |= WS_BORDER;
  }
}

void TCustomListView::UpdateStyle() {
  if (!HandleAllocated()) return;
  TCreateParams params;
  CreateParams(params);
  // The new style is worked out from the fields, but these bits change while the window runs. They
  // are taken from the live style; otherwise showing, disabling or scroll bars could be undone by
  // setting an unrelated property.
  const DWORD keep = static_cast<DWORD>(GetWindowLong(WindowHandle(), GWL_STYLE)) & (WS_VISIBLE | WS_HSCROLL | WS_VSCROLL | WS_DISABLED);
  SetWindowLong(WindowHandle(), GWL_STYLE, static_cast<LONG>((params.Style & ~(WS_VISIBLE | WS_HSCROLL | WS_VSCROLL | WS_DISABLED)) | keep));
}

void TCustomListView::CreateWnd() {
  TCustomMultiSelectListControl::CreateWnd();
  HWND h = WindowHandle();
  SendMessage(h, WM_SETFONT, reinterpret_cast<WPARAM>(GetFontHandle(*Font())), 0);
  SendMessage(h, LVM_SETBKCOLOR, 0, static_cast<LPARAM>(ColorToRGB(Color())));
  SendMessage(h, LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(ColorToRGB(Font()->Color())));
  SendMessage(h, LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(CLR_NONE));
  SetImageLists();
  UpdateExtendedStyles();
  if (hoverTime_ >= 0) SendMessage(h, LVM_SETHOVERTIME, 0, static_cast<LPARAM>(hoverTime_));
  // The header's messages pass the view first.
  header_ = reinterpret_cast<HWND>(SendMessage(h, LVM_GETHEADER, 0, 0));
  if (header_) headerProc_ = Subclass(header_, this, &HeaderProcThunk);
  // Columns and groups come before the items, which refer to both: sub-items to a column, iGroupId
  // to a group.
  UpdateColumns();
  UpdateGroups();
  SendMessage(h, LVM_ENABLEGROUPVIEW, groupView_ ? 1 : 0, 0);
  if (ownerData_) {
    // Here the count is the number of rows; at the end of this method, without owner data, the
    // same message merely reserves room for allocBy_ items.
    SendMessage(h, LVM_SETITEMCOUNT, static_cast<WPARAM>(ownerDataCount_), 0);
    return;
  }
  // The items kept while there was no window come back with their states.
  std::vector<TListItem*> pending;
  // The window becomes the holder, so pending_ is emptied first. Each item is then appended with
  // -1, which keeps the order, and painting is off until all are in.
  pending.swap(items_->pending_);
  if (!pending.empty()) {
    SendMessage(h, WM_SETREDRAW, 0, 0);
    restoring_ = true;
    for (TListItem* item : pending) items_->InsertIntoWindow(item, -1);
    restoring_ = false;
    SendMessage(h, WM_SETREDRAW, 1, 0);
  }
  if (allocBy_ > 0) SendMessage(h, LVM_SETITEMCOUNT, static_cast<WPARAM>(allocBy_), 0);
}

void TCustomListView::DestroyWnd() {
  if (HandleAllocated()) {
    HWND h = WindowHandle();
    // The edit is ended while the rows and their items are still in place.
    SendMessage(h, LVM_CANCELEDITLABEL, 0, 0);
    if (ownerData_) {
      ownerDataCount_ = static_cast<int>(SendMessage(h, LVM_GETITEMCOUNT, 0, 0));
    } else {
      // The items move into the collection with their states and places.
      const int n = static_cast<int>(SendMessage(h, LVM_GETITEMCOUNT, 0, 0));
      std::vector<TListItem*> saved;
      for (int i = 0; i < n; ++i) {
        LVITEMW lv;
        lv.mask = LVIF_PARAM | LVIF_STATE;
        lv.iItem = i;
        // All sixteen state bits, the check box image included, go into savedState_, from which
        // InsertIntoWindow sets them again.
        lv.stateMask = 0xFFFF;
        SendMessage(h, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&lv));
        auto* item = reinterpret_cast<TListItem*>(lv.lParam);
        if (!item) continue;
        item->savedState_ = lv.state;
        if (viewStyle_ == vsIcon || viewStyle_ == vsSmallIcon) {
          POINT p{};
          SendMessage(h, LVM_GETITEMPOSITION, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&p));
          item->savedPosition_ = TPoint(p.x, p.y);
          // Under AutoArrange the next window places the icons itself, so the position is not to
          // be restored.
          item->hasSavedPosition_ = !iconOptions_->AutoArrange();
        }
        saved.push_back(item);
      }
      // The objects are in pending_ before the rows go. destroyingWindow_ marks the deletions that
      // follow as the window's alone: the items live on for the next CreateWnd.
      items_->pending_ = std::move(saved);
      destroyingWindow_ = true;
      SendMessage(h, LVM_DELETEALLITEMS, 0, 0);
      destroyingWindow_ = false;
    }
  }
  TCustomMultiSelectListControl::DestroyWnd();
  header_ = nullptr;
  headerProc_ = nullptr;
}

void TCustomListView::Loaded() {
  TCustomMultiSelectListControl::Loaded();
  // Runs once more when the whole form has been read, so that the window's columns match the
  // finished collection.
  UpdateColumns();
}

void TCustomListView::Notification(TComponent* component, TOperation operation) {
  TCustomMultiSelectListControl::Notification(component, operation);
  if (operation != opRemove) return;
  // Tested one by one, not as alternatives, since the same list may serve in more than one role.
  if (component == largeImages_) SetLargeImages(nullptr);
  if (component == smallImages_) SetSmallImages(nullptr);
  if (component == stateImages_) SetStateImages(nullptr);
}

// The window goes through DestroyWnd, which saves the items to pending_, and CreateWnd, which puts
// them back.
void TCustomListView::RecreateKeepingItems() { RecreateWnd(); }

void TCustomListView::WndProc(TMessage& message) {
  switch (message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MOUSEMOVE: {
      // The window plays the mouse first; the control's mouse events follow.
      DefaultHandler(message);
      // The window's own answer is kept, because the handlers that run next share the same message
      // and may overwrite it.
      const LRESULT result = message.Result;
      if ((message.Msg == WM_LBUTTONDOWN || message.Msg == WM_LBUTTONDBLCLK) && DragMode() == dmAutomatic) {
        // An automatic drag starts when the window reports one (LVN_BEGINDRAG), not at the press.
        if (Application) Application->HintMouseMessage(this, message);
        // Dispatch goes straight to the message handlers, past the inherited WndProc, which would
        // begin the drag at the press.
        Dispatch(message);
      } else {
        TCustomMultiSelectListControl::WndProc(message);
      }
      message.Result = result;
      return;
    }
    case WM_NOTIFY: {
      // The inherited pass lets the window act on its header first, so WMNotifyHeader looks at the
      // outcome, such as the Result of a column drag.
      TCustomMultiSelectListControl::WndProc(message);
      auto* hdr = reinterpret_cast<NMHDR*>(message.LParam);
      if (hdr && header_ && hdr->hwndFrom == header_) WMNotifyHeader(message);
      return;
    }
    default: TCustomMultiSelectListControl::WndProc(message);
  }
}

void TCustomListView::WMNotifyHeader(TMessage& message) {
  auto* nm = reinterpret_cast<NMHEADERW*>(message.LParam);
  // The header names the window's column: the sub-item index.
  TListColumn* column = ColumnOfSubItem(nm->iItem);
  switch (nm->hdr.code) {
    case HDN_ENDTRACKW:
    case HDN_DIVIDERDBLCLICKW:
      if (column) column->ReadWidth(true);
      break;
    case HDN_ENDDRAG:
      // The new order is final once the header lets the capture go.
      if (message.Result == 0) columnDropped_ = true;
      break;
    case HDN_ITEMCHANGEDW:
      // Written to the field, not through a setter, since the window already has this width.
      if (nm->pitem && (nm->pitem->mask & HDI_WIDTH) && column) column->width_ = nm->pitem->cxy;
      break;
    case NM_RCLICK: {
      // The column is found from the cursor, which has to be turned into the header's coordinates
      // for HDM_HITTEST; -1 means a click beside the columns.
      POINT pt{};
      GetCursorPos(&pt);
      ::ScreenToClient(header_, &pt);
      HDHITTESTINFO info;
      info.pt = pt;
      const int hit = static_cast<int>(SendMessage(header_, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
      if (TListColumn* clicked = hit >= 0 ? ColumnOfSubItem(hit) : nullptr) ColRightClick(clicked, TPoint(pt.x, pt.y));
      break;
    }
    default: break;
  }
}

LRESULT TCustomListView::HeaderProcThunk(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* view = static_cast<TCustomListView*>(GetProp(hwnd, kControlProp));
  if (msg == WM_NCDESTROY) {
    // The pointers are dropped only if they still refer to this window, as the view may have let
    // go of it already.
    if (view && view->header_ == hwnd) {
      view->header_ = nullptr;
      view->headerProc_ = nullptr;
    }
    return Unsubclassed(hwnd, msg, wParam, lParam);
  }
  // A message can still come after the view has let go of this window; it then goes to the earlier
  // procedure as if there were no subclass.
  if (!view || view->header_ != hwnd) {
    WNDPROC previous = PreviousProc(hwnd);
    return previous ? CallWindowProc(previous, hwnd, msg, wParam, lParam) : DefWindowProc(hwnd, msg, wParam, lParam);
  }
  TMessage m{msg, wParam, lParam, 0};
  view->HeaderWndProc(m);
  return m.Result;
}

void TCustomListView::HeaderWndProc(TMessage& message) {
  message.Result = headerProc_ ? CallWindowProc(headerProc_, header_, message.Msg, message.WParam, message.LParam) : 0;
  // The flag is read and cleared in one step, so a drop is reported once, and a capture lost after
  // a plain click or a resize does nothing. The header has handled the message by then.
  if (message.Msg == WM_CAPTURECHANGED && std::exchange(columnDropped_, false)) ColumnsDragged();
}

void TCustomListView::ColumnsDragged() {
  const int count = columns_->Count();
  // The array lists sub-items in the order shown. If the third of three columns is dragged to the
  // front it is {2, 0, 1}, and SetIndex moves the columns with sub-items 2, 0 and 1 to places 0, 1
  // and 2. subItem_ is not touched here, so a column still points to the same texts.
  std::vector<int> order(static_cast<size_t>(count));
  if (count > 0 && HandleAllocated() &&
      SendMessage(WindowHandle(), LVM_GETCOLUMNORDERARRAY, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(order.data()))) {
    std::vector<TListColumn*> shown;
    for (int sub : order)
      if (TListColumn* column = ColumnOfSubItem(sub)) shown.push_back(column);
    columns_->BeginUpdate();
    for (size_t i = 0; i < shown.size(); ++i) shown[i]->SetIndex(static_cast<int>(i));
    columns_->EndUpdate();
  }
  // Raised even when the order could not be read.
  if (OnColumnDragged) OnColumnDragged(this);
}

LRESULT TCustomListView::EditProcThunk(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* view = static_cast<TCustomListView*>(GetProp(hwnd, kControlProp));
  if (msg == WM_NCDESTROY) {
    // The editor lives for one edit, so this runs at each edit's end and leaves the view ready for
    // the next SubclassEditor.
    if (view && view->edit_ == hwnd) {
      view->edit_ = nullptr;
      view->editProc_ = nullptr;
    }
    return Unsubclassed(hwnd, msg, wParam, lParam);
  }
  if (!view || view->edit_ != hwnd) {
    WNDPROC previous = PreviousProc(hwnd);
    return previous ? CallWindowProc(previous, hwnd, msg, wParam, lParam) : DefWindowProc(hwnd, msg, wParam, lParam);
  }
  TMessage m{msg, wParam, lParam, 0};
  view->EditWndProc(m);
  return m.Result;
}

void TCustomListView::EditWndProc(TMessage& message) {
  message.Result = editProc_ ? CallWindowProc(editProc_, edit_, message.Msg, message.WParam, message.LParam) : 0;
}

void TCustomListView::SubclassEditor() {
  // There is an editor to find only while a label is being edited; otherwise the window returns
  // null and nothing is subclassed.
  edit_ = reinterpret_cast<HWND>(SendMessage(WindowHandle(), LVM_GETEDITCONTROL, 0, 0));
  if (edit_) editProc_ = Subclass(edit_, this, &EditProcThunk);
}

void TCustomListView::WMMouseWheel(TMessage& message) {
  // The control's wheel events first; the window scrolls when none took it.
  const TPoint pos = ScreenToClient(TPoint(GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam)));
  if (DoMouseWheel(KeysToShiftState(GET_KEYSTATE_WPARAM(message.WParam)), GET_WHEEL_DELTA_WPARAM(message.WParam), pos)) {
    message.Result = 1;
    return;
  }
  DefaultHandler(message);
}

void TCustomListView::CMFontChanged(TMessage& message) {
  InheritedMessage(message);
  if (!HandleAllocated()) return;
  // The font carries the text colour too, so both are sent again. Without a window there is
  // nothing to do, as CreateWnd sends them.
  SendMessage(WindowHandle(), WM_SETFONT, reinterpret_cast<WPARAM>(GetFontHandle(*Font())), 1);
  SendMessage(WindowHandle(), LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(ColorToRGB(Font()->Color())));
}

void TCustomListView::CMColorChanged(TMessage& message) {
  InheritedMessage(message);
  if (HandleAllocated()) SendMessage(WindowHandle(), LVM_SETBKCOLOR, 0, static_cast<LPARAM>(ColorToRGB(Color())));
}

// ---- Styles and image lists -----------------------------------------------------------------------------
DWORD TCustomListView::ExtendedStyles() {
  DWORD ex = 0;
  if (rowSelect_) ex |= LVS_EX_FULLROWSELECT;
  if (gridLines_) ex |= LVS_EX_GRIDLINES;
  if (checkboxes_) ex |= LVS_EX_CHECKBOXES;
  if (hotTrack_) ex |= LVS_EX_TRACKSELECT;
  if (fullDrag_) ex |= LVS_EX_HEADERDRAGDROP;
  // The window asks for tips on hover; DoInfoTip answers when a handler is there.
  ex |= LVS_EX_INFOTIP;
  // Depends on the image list and the view style, so SetSmallImages and SetViewStyle both call
  // UpdateExtendedStyles.
  if (smallImages_ && viewStyle_ == vsReport) ex |= LVS_EX_SUBITEMIMAGES;
  return ex;
}

void TCustomListView::UpdateExtendedStyles() {
  // A mask of 0 makes the window replace all its extended styles, so a bit missing from
  // ExtendedStyles is switched off.
  if (HandleAllocated()) SendMessage(WindowHandle(), LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(ExtendedStyles()));
}

void TCustomListView::SetImageLists() {
  if (!HandleAllocated()) return;
  HWND h = WindowHandle();
  SendMessage(h, LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(largeImages_));
  SendMessage(h, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(smallImages_));
  SendMessage(h, LVM_SETIMAGELIST, LVSIL_STATE, reinterpret_cast<LPARAM>(stateImages_));
  if (header_) SendMessage(header_, HDM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(smallImages_));
}

void TCustomListView::SetLargeImages(TCustomImageList* value) {
  // The old list stops reporting its destruction to this view and the new one starts; Notification
  // relies on this to drop the pointer before it dangles. Removal comes first, so setting the same
  // list again still ends with it registered.
  if (largeImages_) largeImages_->RemoveFreeNotification(this);
  largeImages_ = value;
  if (value) value->FreeNotification(this);
  SetImageLists();
}

void TCustomListView::SetSmallImages(TCustomImageList* value) {
  if (smallImages_) smallImages_->RemoveFreeNotification(this);
  smallImages_ = value;
  if (value) value->FreeNotification(this);
  SetImageLists();
  UpdateExtendedStyles();
}

void TCustomListView::SetStateImages(TCustomImageList* value) {
  if (stateImages_) stateImages_->RemoveFreeNotification(this);
  stateImages_ = value;
  if (value) value->FreeNotification(this);
  SetImageLists();
}

void TCustomListView::SetViewStyle(TViewStyle value) {
  if (viewStyle_ == value) return;
  viewStyle_ = value;
  UpdateStyle();
  UpdateExtendedStyles();
}

void TCustomListView::SetMultiSelect(bool value) {
  multiSelect_ = value;
  UpdateStyle();
}

void TCustomListView::SetReadOnly(bool value) {
  readOnly_ = value;
  UpdateStyle();
}

void TCustomListView::SetRowSelect(bool value) {
  rowSelect_ = value;
  UpdateExtendedStyles();
}

void TCustomListView::SetGridLines(bool value) {
  gridLines_ = value;
  UpdateExtendedStyles();
}

void TCustomListView::SetCheckboxes(bool value) {
  checkboxes_ = value;
  UpdateExtendedStyles();
  // Items waiting for a window get the empty box, image 1, unless they have a state image already;
  // the window sees to its own rows.
  if (value)
    for (TListItem* item : items_->pending_)
      if (!(item->savedState_ & LVIS_STATEIMAGEMASK)) item->savedState_ |= INDEXTOSTATEIMAGEMASK(1);
}

void TCustomListView::SetHideSelection(bool value) {
  hideSelection_ = value;
  UpdateStyle();
}

void TCustomListView::SetHotTrack(bool value) {
  hotTrack_ = value;
  UpdateExtendedStyles();
}

void TCustomListView::SetHoverTime(int value) {
  // Any negative time becomes -1, the system default: a live window is sent HOVER_DEFAULT, and
  // CreateWnd sends nothing.
  hoverTime_ = value < 0 ? -1 : value;
  if (HandleAllocated())
    SendMessage(WindowHandle(), LVM_SETHOVERTIME, 0, hoverTime_ < 0 ? static_cast<LPARAM>(HOVER_DEFAULT) : hoverTime_);
}

void TCustomListView::SetShowColumnHeaders(bool value) {
  showColumnHeaders_ = value;
  UpdateStyle();
}

void TCustomListView::SetColumnClick(bool value) {
  columnClick_ = value;
  UpdateStyle();
}

void TCustomListView::SetFullDrag(bool value) {
  fullDrag_ = value;
  UpdateExtendedStyles();
}

void TCustomListView::SetGroupView(bool value) {
  groupView_ = value;
  if (HandleAllocated()) SendMessage(WindowHandle(), LVM_ENABLEGROUPVIEW, value ? 1 : 0, 0);
}

void TCustomListView::SetOwnerData(bool value) {
  if (ownerData_ == value) return;
  // Cleared while the old mode still holds, since Clear acts by OwnerData(): after the switch it
  // would only set a count and leave the item objects behind.
  items_->Clear();
  ownerData_ = value;
  ownerDataCount_ = 0;
  if (HandleAllocated()) RecreateKeepingItems();
}

void TCustomListView::SetBorderStyle(TBorderStyle value) {
  if (borderStyle_ == value) return;
  borderStyle_ = value;
  // The border may sit in ExStyle, which UpdateStyle does not touch, so the window is made again.
  if (HandleAllocated()) RecreateKeepingItems();
}

void TCustomListView::SetSortType(TSortType value) {
  if (sortType_ == value) return;
  sortType_ = value;
  // Going to stNone leaves the present order; an earlier sort is not undone.
  if (value != stNone) AlphaSort();
}

void TCustomListView::SetAllocBy(int value) {
  allocBy_ = std::max(0, value);
  if (HandleAllocated() && !ownerData_) SendMessage(WindowHandle(), LVM_SETITEMCOUNT, static_cast<WPARAM>(allocBy_), 0);
}

// ---- Columns and groups into the window -------------------------------------------------------------------
TListColumn* TCustomListView::ColumnOfSubItem(int subItem) const {
  // subItem_ is the number the window knows a column by, and it need not equal the index: after a
  // drag the column at index 0 may be sub-item 2.
  for (int c = 0; c < columns_->Count(); ++c)
    if (columns_->Items(c)->subItem_ == subItem) return columns_->Items(c);
  return nullptr;
}

void TCustomListView::UpdateColumns() {
  if (!HandleAllocated()) return;
  HWND h = WindowHandle();
  const int count = columns_->Count();
  // The window is asked for column after column until one is missing, which gives their number.
  int present = 0;
  LVCOLUMNW probe;
  probe.mask = LVCF_WIDTH;
  while (SendMessage(h, LVM_GETCOLUMNW, static_cast<WPARAM>(present), reinterpret_cast<LPARAM>(&probe))) ++present;
  // Only a change in their number makes the window's columns again: a new
  // order or new fields leave them, with the items' sub-items under them.
  if (present != count) {
    // Deletes the first column until the window has none. The new ones get a width of 50 just to
    // exist; UpdateColumn then gives them their real fields.
    while (SendMessage(h, LVM_DELETECOLUMN, 0, 0)) {
    }
    for (int c = 0; c < count; ++c) {
      LVCOLUMNW lc;
      lc.mask = LVCF_WIDTH;
      lc.cx = 50;
      SendMessage(h, LVM_INSERTCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&lc));
    }
  }
  std::vector<int> order;
  for (int c = 0; c < count; ++c) {
    UpdateColumn(c);
    // Built in collection order, in the form ColumnsDragged reads: {2, 0, 1} shows sub-item 2
    // first.
    order.push_back(columns_->Items(c)->subItem_);
  }
  if (count > 0) SendMessage(h, LVM_SETCOLUMNORDERARRAY, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(order.data()));
}

void TCustomListView::UpdateColumn(int index) {
  if (!HandleAllocated() || index < 0 || index >= columns_->Count()) return;
  HWND h = WindowHandle();
  TListColumn* column = columns_->Items(index);
  const auto sub = static_cast<WPARAM>(column->subItem_);
  LVCOLUMNW present;
  if (SendMessage(h, LVM_GETCOLUMNW, sub, reinterpret_cast<LPARAM>(&present)) == 0) return;
  LVCOLUMNW lc;
  lc.mask = LVCF_TEXT | LVCF_FMT | LVCF_IMAGE | LVCF_MINWIDTH;
  // LVCOLUMNW wants a writable pointer, so a copy is lent for the call.
  UnicodeString caption = column->caption_;
  lc.pszText = caption.data();
  lc.fmt = column->alignment_ == taRightJustify ? LVCFMT_RIGHT : column->alignment_ == taCenter ? LVCFMT_CENTER : LVCFMT_LEFT;
  if (column->imageIndex_ >= 0) lc.fmt |= LVCFMT_IMAGE;
  lc.iImage = column->imageIndex_;
  lc.cxMin = column->minWidth_;
  SendMessage(h, LVM_SETCOLUMNW, sub, reinterpret_cast<LPARAM>(&lc));
  // AutoSize overrides the set width. Negative values are orders to the window, not pixels; the
  // low word carries -2 as 0xFFFE. The window then picks the width, so it is read back below.
  TWidth width = column->autoSize_ ? ColumnHeaderWidth : column->widthType_;
  SendMessage(h, LVM_SETCOLUMNWIDTH, sub, MAKELPARAM(static_cast<WORD>(width), 0));
  if (width < 0) column->ReadWidth(false);
}

void TCustomListView::UpdateGroups() {
  if (!HandleAllocated()) return;
  SendMessage(WindowHandle(), LVM_REMOVEALLGROUPS, 0, 0);
  for (int g = 0; g < groups_->Count(); ++g) groups_->Items(g)->Push(true);
}

// ---- Selection, focus, places ---------------------------------------------------------------------------
TListItem* TCustomListView::Selected() {
  // Without a window the states are in savedState_. Both ways give the first selected item, or
  // null.
  if (!HandleAllocated()) {
    for (TListItem* item : items_->pending_)
      if (item->savedState_ & LVIS_SELECTED) return item;
    return nullptr;
  }
  const int i = static_cast<int>(SendMessage(WindowHandle(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  return i >= 0 ? items_->Item(i) : nullptr;
}

void TCustomListView::SetSelected(TListItem* value) {
  if (!value) {
    ClearSelection();
    return;
  }
  // Cleared first, since a multi-select window would keep its other selected rows. Focus moves
  // along, and the selection mark too: it is where a Shift range starts.
  ClearSelection();
  value->SetSelected(true);
  value->SetFocused(true);
  if (HandleAllocated()) SendMessage(WindowHandle(), LVM_SETSELECTIONMARK, 0, value->Index());
}

TListItem* TCustomListView::ItemFocused() {
  if (!HandleAllocated()) {
    for (TListItem* item : items_->pending_)
      if (item->savedState_ & LVIS_FOCUSED) return item;
    return nullptr;
  }
  const int i = static_cast<int>(SendMessage(WindowHandle(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
  return i >= 0 ? items_->Item(i) : nullptr;
}

void TCustomListView::SetItemFocused(TListItem* value) {
  if (value) {
    value->SetFocused(true);
  } else if (TListItem* focused = ItemFocused()) {
    focused->SetFocused(false);
  }
}

int TCustomListView::ItemIndex() {
  TListItem* item = Selected();
  return item ? item->Index() : -1;
}

void TCustomListView::SetItemIndex(int value) {
  if (value < 0) {
    // Only the first selected item is released. For the other branch, an index at or past the
    // Count makes Item throw.
    if (TListItem* item = Selected()) item->SetSelected(false);
    return;
  }
  SetSelected(items_->Item(value));
}

int TCustomListView::SelCount() {
  if (HandleAllocated()) return static_cast<int>(SendMessage(WindowHandle(), LVM_GETSELECTEDCOUNT, 0, 0));
  return static_cast<int>(std::count_if(items_->pending_.begin(), items_->pending_.end(),
                                        [](TListItem* i) { return (i->savedState_ & LVIS_SELECTED) != 0; }));
}

void TCustomListView::SelectAll() {
  if (!multiSelect_) return;
  if (HandleAllocated()) {
    LVITEMW lv;
    lv.state = lv.stateMask = LVIS_SELECTED;
    // Index -1 addresses every row in one message.
    SendMessage(WindowHandle(), LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&lv));
    return;
  }
  for (TListItem* item : items_->pending_) item->savedState_ |= LVIS_SELECTED;
}

void TCustomListView::ClearSelection() {
  if (HandleAllocated()) {
    LVITEMW lv;
    lv.state = 0;
    lv.stateMask = LVIS_SELECTED;
    SendMessage(WindowHandle(), LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&lv));
    return;
  }
  for (TListItem* item : items_->pending_) item->savedState_ &= ~LVIS_SELECTED;
}

void TCustomListView::DeleteSelected() {
  if (ownerData_) return;
  items_->BeginUpdate();
  struct End {
    TListItems* items;
    ~End() { items->EndUpdate(); }
  } end{items_.get()};
  // Backwards, because a deletion moves the later rows up: going forward over selected rows 1 and
  // 2, deleting 1 would bring the second to 1 while i went on to 2.
  for (int i = items_->Count() - 1; i >= 0; --i)
    if (TListItem* item = items_->Item(i); item->Selected()) item->Delete();
}

void TCustomListView::AddItem(const UnicodeString& item, TObject* object) {
  TListItem* added = items_->Add();
  // Each setter may sort the view; the pointer stays good although the row moves.
  added->SetCaption(item);
  added->SetData(object);
}

void TCustomListView::Clear() { items_->Clear(); }

TListItem* TCustomListView::GetNextItem(TListItem* startItem, TSearchDirection direction, TItemStates states) {
  if (!HandleAllocated()) return nullptr;
  UINT flags = StateBits(states);
  switch (direction) {
    case sdAbove: flags |= LVNI_ABOVE; break;
    case sdBelow: flags |= LVNI_BELOW; break;
    case sdLeft: flags |= LVNI_TOLEFT; break;
    case sdRight: flags |= LVNI_TORIGHT; break;
    default: break;
  }
  // -1 starts the search before the first row; otherwise the start item itself is not considered.
  const int start = startItem ? startItem->Index() : -1;
  const int i = static_cast<int>(SendMessage(WindowHandle(), LVM_GETNEXTITEM, static_cast<WPARAM>(start), flags));
  return i >= 0 ? items_->Item(i) : nullptr;
}

TListItem* TCustomListView::DropTarget() {
  if (!HandleAllocated()) return nullptr;
  const int i = static_cast<int>(SendMessage(WindowHandle(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_DROPHILITED));
  return i >= 0 ? items_->Item(i) : nullptr;
}

void TCustomListView::SetDropTarget(TListItem* value) {
  if (TListItem* old = DropTarget(); old && old != value) old->SetDropTarget(false);
  if (value) value->SetDropTarget(true);
}

TListItem* TCustomListView::GetItemAt(int x, int y) {
  if (!HandleAllocated()) return nullptr;
  LVHITTESTINFO info;
  info.pt = POINT{x, y};
  const int i = static_cast<int>(SendMessage(WindowHandle(), LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
  // LVHT_ONITEM covers icon, label and state icon, so a point in blank space gives null.
  return i >= 0 && (info.flags & LVHT_ONITEM) ? items_->Item(i) : nullptr;
}

THitTests TCustomListView::GetHitTestInfoAt(int x, int y) {
  THitTests result;
  if (!HandleAllocated()) return result;
  LVHITTESTINFO info;
  info.pt = POINT{x, y};
  SendMessage(WindowHandle(), LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info));
  if (info.flags & LVHT_ABOVE) result.Include(htAbove);
  if (info.flags & LVHT_BELOW) result.Include(htBelow);
  if (info.flags & LVHT_NOWHERE) result.Include(htNowhere);
  if (info.flags & LVHT_ONITEMICON) result.Include(htOnIcon);
  if (info.flags & LVHT_ONITEMLABEL) result.Include(htOnLabel);
  // LVHT_ONITEMSTATEICON and LVHT_ABOVE are the same bit in the Windows headers, so the item index
  // is needed to tell that the state icon is meant.
  if ((info.flags & LVHT_ONITEMSTATEICON) && info.iItem >= 0) result.Include(htOnStateIcon);
  if (info.flags & LVHT_TOLEFT) result.Include(htToLeft);
  if (info.flags & LVHT_TORIGHT) result.Include(htToRight);
  if (info.iItem >= 0 && (info.flags & LVHT_ONITEM)) result.Include(htOnItem);
  return result;
}

TListItem* TCustomListView::GetNearestItem(const TPoint& point, TSearchDirection direction) {
  if (!HandleAllocated()) return nullptr;
  LVFINDINFOW find;
  find.flags = LVFI_NEARESTXY;
  find.pt = POINT{point.X, point.Y};
  find.vkDirection = direction == sdAbove ? VK_UP : direction == sdBelow ? VK_DOWN : direction == sdLeft ? VK_LEFT : VK_RIGHT;
  const int i = static_cast<int>(SendMessage(WindowHandle(), LVM_FINDITEMW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)));
  return i >= 0 ? items_->Item(i) : nullptr;
}

TListItem* TCustomListView::TopItem() {
  // An empty view has no row for the top index to name, and Item would throw.
  if (!HandleAllocated() || items_->Count() == 0) return nullptr;
  return items_->Item(static_cast<int>(SendMessage(WindowHandle(), LVM_GETTOPINDEX, 0, 0)));
}

int TCustomListView::VisibleRowCount() {
  return HandleAllocated() ? static_cast<int>(SendMessage(WindowHandle(), LVM_GETCOUNTPERPAGE, 0, 0)) : 0;
}

TPoint TCustomListView::ViewOrigin() {
  POINT p{};
  // The message fails in list and report view, and the point then stays (0, 0).
  if (HandleAllocated()) SendMessage(WindowHandle(), LVM_GETORIGIN, 0, reinterpret_cast<LPARAM>(&p));
  return TPoint(p.x, p.y);
}

void TCustomListView::Scroll(int dx, int dy) {
  if (HandleAllocated()) SendMessage(WindowHandle(), LVM_SCROLL, static_cast<WPARAM>(dx), dy);
}

void TCustomListView::Arrange(TListArrangement code) {
  if (!HandleAllocated()) return;
  const UINT flags = code == arAlignLeft ? LVA_ALIGNLEFT : code == arAlignTop ? LVA_ALIGNTOP
                     : code == arSnapToGrid ? LVA_SNAPTOGRID : LVA_DEFAULT;
  SendMessage(WindowHandle(), LVM_ARRANGE, flags, 0);
}

void TCustomListView::UpdateItems(int firstIndex, int lastIndex) {
  if (HandleAllocated()) SendMessage(WindowHandle(), LVM_REDRAWITEMS, static_cast<WPARAM>(firstIndex), lastIndex);
}

int TCustomListView::StringWidth(const UnicodeString& s) {
  // Handle() creates the window if need be, so the width can be asked before the view is shown.
  return static_cast<int>(SendMessage(Handle(), LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(s.c_str())));
}

TListItem* TCustomListView::FindCaption(int startIndex, const UnicodeString& value, bool partial, bool inclusive, bool wrap) {
  if (!HandleAllocated()) return nullptr;
  LVFINDINFOW find;
  find.flags = (partial ? LVFI_PARTIAL : LVFI_STRING) | (wrap ? LVFI_WRAP : 0);
  find.psz = value.c_str();
  // The window begins with the row after start. An inclusive search from 4 therefore passes 3;
  // from 0 it passes -1, the beginning.
  const int start = inclusive ? startIndex - 1 : startIndex;
  const int i = static_cast<int>(SendMessage(WindowHandle(), LVM_FINDITEMW, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(&find)));
  return i >= 0 ? items_->Item(i) : nullptr;
}

TListItem* TCustomListView::FindData(int startIndex, Pointer value, bool inclusive, bool wrap) {
  const int n = items_->Count();
  for (int k = 0; k < n; ++k) {
    // With 5 items, startIndex 3, not inclusive and wrap on, i runs 4, 0, 1, 2, 3, so the start
    // item comes last. Without wrap it stops after 4.
    int i = (inclusive ? startIndex : startIndex + 1) + k;
    if (i >= n) {
      if (!wrap) break;
      i -= n;
    }
    if (i < 0) continue;
    if (TListItem* item = items_->Item(i); item->Data() == value) return item;
  }
  return nullptr;
}

bool TCustomListView::IsEditing() {
  return HandleAllocated() && SendMessage(WindowHandle(), LVM_GETEDITCONTROL, 0, 0) != 0;
}

// ---- Sorting ------------------------------------------------------------------------------------------
int TCustomListView::DefaultCompare(LPARAM a, LPARAM b, LPARAM data) {
  // The callback gets two lParam values and a number but not the view, so CustomSort leaves it in
  // sortingView.
  TCustomListView* view = sortingView;
  auto* item1 = reinterpret_cast<TListItem*>(a);
  auto* item2 = reinterpret_cast<TListItem*>(b);
  if (!view || !item1 || !item2) return 0;
  // A handler replaces the comparison by SortType; if it leaves compare alone, the items count as
  // equal.
  if (view->OnCompare) {
    int compare = 0;
    view->OnCompare(view, item1, item2, static_cast<int>(data), compare);
    return compare;
  }
  if (view->sortType_ == stData) {
    if (item1->Data() == item2->Data()) return 0;
    // std::less orders any two pointers, which a plain < does not promise for unrelated objects.
    return std::less<Pointer>()(item1->Data(), item2->Data()) ? -1 : 1;
  }
  // Also the rule for stBoth: data counts there only through OnCompare. CompareText ignores case.
  return CompareText(item1->Caption(), item2->Caption());
}

bool TCustomListView::AlphaSort() { return CustomSort(nullptr, 0); }

bool TCustomListView::CustomSort(TLVCompare sortProc, LPARAM data) {
  // Owner-data rows have no item objects to put in order.
  if (ownerData_) return false;
  TCustomListView* savedView = sortingView;
  const LPARAM savedData = sortingData;
  sortingView = this;
  sortingData = data;
  // A comparison may itself sort another view; the outer sort then gets its own view back, also
  // when an exception passes.
  struct Restore {
    TCustomListView* view;
    LPARAM data;
    ~Restore() {
      sortingView = view;
      sortingData = data;
    }
  } restore{savedView, savedData};
  TLVCompare compare = sortProc ? sortProc : &DefaultCompare;
  if (HandleAllocated()) {
    return SendMessage(WindowHandle(), LVM_SORTITEMS, static_cast<WPARAM>(data), reinterpret_cast<LPARAM>(compare)) != 0;
  }
  // Same contract as with the window: item pointers as LPARAM, a result below 0 puts the first one
  // earlier. Equal items keep their order.
  std::stable_sort(items_->pending_.begin(), items_->pending_.end(), [&](TListItem* x, TListItem* y) {
    return compare(reinterpret_cast<LPARAM>(x), reinterpret_cast<LPARAM>(y), data) < 0;
  });
  return true;
}

namespace {
// Window designs name the class.
const TClassRegistration registration{TListView::StaticClass()};
}  // namespace
