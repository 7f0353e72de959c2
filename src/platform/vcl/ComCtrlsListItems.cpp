// The list view's items: TSubItems, TListItem and TListItems. An item's
// fields live in the object; the window keeps its states and asks for its
// text and image through callbacks (ComCtrlsListView.cpp answers them).
#include <algorithm>

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/ComCtrlsListView.h"

// Keeps a row's fields in a TListItem object and drives the native list control with messages.
// Once there is a window, it holds the rows, each one's lParam carrying the TListItem pointer;
// until then the objects wait in pending_, with their states in savedState_. So many operations
// ask WindowIndex for the row first and fall back to the fields when it gives -1. With owner data
// there are no stored objects: Item lends out one shared temporary object, filled for the index
// asked. Destruction is guarded by deleting_, which tells ~TListItem that the removal is already
// under way.
LUMIVO_IMPLEMENT_CLASS(TSubItems)
LUMIVO_IMPLEMENT_CLASS(TListItem)
LUMIVO_IMPLEMENT_CLASS(TListItems)

namespace {
[[noreturn]] void IndexError(int index) { throw EListError(Format(u"List index out of bounds (%d)", {index})); }
}  // namespace

// ---- TSubItems ------------------------------------------------------------------------------------------
int TSubItems::Add(const UnicodeString& s) { return AddObject(s, nullptr); }

int TSubItems::AddObject(const UnicodeString& s, TObject* obj) {
  // images_ runs parallel to the strings, -1 meaning no image. The slot is made before the base
  // call, so that when that call leads to Changed, images_ already has the new Count and the
  // resize there does nothing.
  images_.push_back(-1);
  return TStringList::AddObject(s, obj);
}

void TSubItems::Put(int index, const UnicodeString& s) { TStringList::Put(index, s); }

void TSubItems::Insert(int index, const UnicodeString& s) {
  // The slot goes in at the same index before the string does. Left to Changed, the resize would
  // add -1 at the end instead: with images {3, 5}, an insert at 0 must give {-1, 3, 5}, not {3, 5,
  // -1}. A bad index leaves images_ alone and goes on to the base class.
  if (index >= 0 && index <= static_cast<int>(images_.size())) images_.insert(images_.begin() + index, -1);
  TStringList::Insert(index, s);
}

void TSubItems::Delete(int index) {
  // Erased first for the same reason: Changed cuts images_ from the end, so deleting string 0 of
  // {3, 5, 7} would otherwise leave {3, 5} where {5, 7} is right.
  if (index >= 0 && index < static_cast<int>(images_.size())) images_.erase(images_.begin() + index);
  TStringList::Delete(index);
}

void TSubItems::Clear() {
  images_.clear();
  TStringList::Clear();
}

int TSubItems::ImageIndex(int index) const {
  return index >= 0 && index < static_cast<int>(images_.size()) ? images_[static_cast<size_t>(index)] : -1;
}

void TSubItems::SetImageIndex(int index, int value) {
  if (index < 0 || index >= Count()) IndexError(index);
  images_.resize(static_cast<size_t>(Count()), -1);
  images_[static_cast<size_t>(index)] = value;
  if (owner_) owner_->SubItemsChanged();
}

void TSubItems::Changed() {
  TStringList::Changed();
  images_.resize(static_cast<size_t>(Count()), -1);
  // Inside an update batch the owner is not told, so the row is not redrawn for each string;
  // images_ is levelled all the same.
  if (owner_ && UpdateCount() == 0) owner_->SubItemsChanged();
}

// ---- TListItem ------------------------------------------------------------------------------------------
TListItem::TListItem(TListItems* owner) : owner_(owner), subItems_(std::make_unique<TSubItems>(this)) {}

TListItem::~TListItem() {
  // Freed by its owner's code while still in the view: the view lets it go first.
  if (!deleting_ && !temporary_ && owner_) {
    // Set before the message goes out: the window answers LVM_DELETEITEM with a notification while
    // this destructor is still running, and the flag shows that the object is already being freed.
    deleting_ = true;
    const int at = WindowIndex();
    TCustomListView* view = ListView();
    if (at >= 0) {
      // The window's deletion notification tells the view (OnDeletion).
      SendMessage(view->WindowHandle(), LVM_DELETEITEM, static_cast<WPARAM>(at), 0);
      return;
    }
    // No window row: an item still waiting in pending_ is taken out before the view hears of it,
    // so the view's code finds a list without it. An item in neither place leaves in silence.
    auto& pending = owner_->pending_;
    const auto it = std::find(pending.begin(), pending.end(), this);
    if (it == pending.end()) return;
    pending.erase(it);
    if (view) view->Delete(this);
  }
}

TCustomListView* TListItem::ListView() const { return owner_ ? owner_->Owner() : nullptr; }

int TListItem::WindowIndex() const {
  TCustomListView* view = ListView();
  // -1 also stands for the temporary item, whose row is in temporaryIndex_; callers that serve it
  // pick that index themselves.
  if (!view || !view->HandleAllocated() || temporary_) return -1;
  HWND h = view->WindowHandle();
  // An item just added is the last one: found without a search, so that
  // filling a list item by item (add, then set its caption) stays linear.
  if (!view->OwnerData()) {
    const int last = static_cast<int>(SendMessage(h, LVM_GETITEMCOUNT, 0, 0)) - 1;
    LVITEMW lv;
    lv.mask = LVIF_PARAM;
    lv.iItem = last;
    lv.iSubItem = 0;
    if (last >= 0 && SendMessage(h, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&lv)) &&
        lv.lParam == reinterpret_cast<LPARAM>(this))
      return last;
  }
  LVFINDINFOW find;
  find.flags = LVFI_PARAM;
  find.lParam = reinterpret_cast<LPARAM>(this);
  return static_cast<int>(SendMessage(h, LVM_FINDITEMW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)));
}

int TListItem::Index() const {
  if (temporary_) return temporaryIndex_;
  if (TCustomListView* view = ListView(); view && view->HandleAllocated()) return WindowIndex();
  return owner_ ? owner_->IndexOf(this) : -1;
}

UINT TListItem::WindowState(UINT mask) const {
  TCustomListView* view = ListView();
  const int at = temporary_ ? temporaryIndex_ : WindowIndex();
  if (view && view->HandleAllocated() && at >= 0)
    return static_cast<UINT>(SendMessage(view->WindowHandle(), LVM_GETITEMSTATE, static_cast<WPARAM>(at), mask));
  return savedState_ & mask;
}

void TListItem::SetWindowState(UINT state, UINT mask) {
  TCustomListView* view = ListView();
  const int at = temporary_ ? temporaryIndex_ : WindowIndex();
  if (view && view->HandleAllocated() && at >= 0) {
    LVITEMW lv;
    lv.state = state;
    lv.stateMask = mask;
    SendMessage(view->WindowHandle(), LVM_SETITEMSTATE, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&lv));
    return;
  }
  // Only the bits under mask change: savedState_ 0x2002 with state 0 and mask 0x0002 becomes
  // 0x2000. InsertIntoWindow hands the result to the window later.
  savedState_ = (savedState_ & ~mask) | (state & mask);
}

namespace {
UINT StateBit(TItemState state) {
  switch (state) {
    case isCut: return LVIS_CUT;
    case isDropHilited: return LVIS_DROPHILITED;
    case isFocused: return LVIS_FOCUSED;
    case isSelected: return LVIS_SELECTED;
    case isActivating: return LVIS_ACTIVATING;
    default: return 0;
  }
}
}  // namespace

bool TListItem::GetState(TItemState state) const { return WindowState(StateBit(state)) != 0; }

void TListItem::SetState(TItemState state, bool value) {
  const UINT bit = StateBit(state);
  if (!bit) return;
  // A view without a window keeps one focused item and, single-select, one selected.
  TCustomListView* view = ListView();
  // A window enforces these rules itself. Here the bit is first cleared on every pending item and
  // then set on this one; switching a state off leaves the others alone.
  if (value && view && !view->HandleAllocated() && owner_ && (bit == LVIS_FOCUSED || (bit == LVIS_SELECTED && !view->MultiSelect())))
    for (TListItem* other : owner_->pending_) other->savedState_ &= ~bit;
  SetWindowState(value ? bit : 0, bit);
}

void TListItem::SetCaption(const UnicodeString& value) {
  if (caption_ == value) return;
  caption_ = value;
  if (temporary_) return;
  TCustomListView* view = ListView();
  const int at = WindowIndex();
  if (at >= 0) {
    LVITEMW lv;
    lv.iSubItem = 0;
    // The text is not copied into the window: the cell is marked as a callback again, so the
    // window asks for caption_ when it next needs it.
    lv.pszText = LPSTR_TEXTCALLBACK;
    SendMessage(view->WindowHandle(), LVM_SETITEMTEXTW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&lv));
    // Captions decide the order just under stText and stBoth. The sort can move the row, so the
    // index in at must not be used after it.
    if (view->SortType() == stText || view->SortType() == stBoth) view->AlphaSort();
  }
}

void TListItem::SetSubItems(TStrings* value) {
  if (value) subItems_->Assign(*value);
}

void TListItem::SubItemsChanged() {
  TCustomListView* view = ListView();
  const int at = WindowIndex();
  if (at < 0) return;
  HWND h = view->WindowHandle();
  // Window sub-item 0 is the caption, so string k - 1 shows in sub-item k. Setting the callbacks
  // again makes the window ask afresh for text and image.
  for (int k = 1; k <= subItems_->Count(); ++k) {
    LVITEMW lv;
    lv.mask = LVIF_TEXT | LVIF_IMAGE;
    lv.iItem = at;
    lv.iSubItem = k;
    lv.pszText = LPSTR_TEXTCALLBACK;
    lv.iImage = I_IMAGECALLBACK;
    SendMessage(h, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&lv));
  }
  SendMessage(h, LVM_REDRAWITEMS, static_cast<WPARAM>(at), at);
}

void TListItem::SetImageIndex(int value) {
  if (imageIndex_ == value) return;
  imageIndex_ = value;
  Update();
}

int TListItem::StateIndex() const { return static_cast<int>(STATEIMAGEMASKTOINDEX(WindowState(LVIS_STATEIMAGEMASK))) - 1; }

void TListItem::SetStateIndex(int value) {
  // State images count from 1 in four bits of the state, 0 meaning none. A value of 2 becomes 3
  // and goes as 0x3000; -1 becomes 0 and removes the image; values above 14 end at 15. StateIndex
  // subtracts the 1 again.
  SetWindowState(INDEXTOSTATEIMAGEMASK(static_cast<UINT>(std::clamp(value + 1, 0, 15))), LVIS_STATEIMAGEMASK);
}

void TListItem::SetOverlayIndex(int value) {
  overlayIndex_ = value;
  SetWindowState(INDEXTOOVERLAYMASK(static_cast<UINT>(std::clamp(value + 1, 0, 15))), LVIS_OVERLAYMASK);
}

void TListItem::SetWindowFields(LVITEMW& lv) {
  // Shared by setters whose fields travel in an LVITEMW. Without a row nothing is sent, and the
  // value waits in the item until InsertIntoWindow passes it on.
  lv.iItem = WindowIndex();
  if (lv.iItem >= 0) SendMessage(ListView()->WindowHandle(), LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&lv));
}

void TListItem::SetIndent(int value) {
  indent_ = value;
  LVITEMW lv;
  lv.mask = LVIF_INDENT;
  lv.iIndent = value;
  SetWindowFields(lv);
}

void TListItem::SetData(Pointer value) {
  if (data_ == value) return;
  data_ = value;
  TCustomListView* view = ListView();
  if (view && WindowIndex() >= 0 && (view->SortType() == stData || view->SortType() == stBoth)) view->AlphaSort();
}

void TListItem::SetGroupID(int value) {
  groupID_ = value;
  LVITEMW lv;
  lv.mask = LVIF_GROUPID;
  lv.iGroupId = value >= 0 ? value : I_GROUPIDNONE;
  SetWindowFields(lv);
}

// Image 2 is the ticked box and image 1 the empty one, as LVS_EX_CHECKBOXES numbers them.
// StateIndex reads the same bits, so a checked item has StateIndex 1, and setting either changes
// the other.
bool TListItem::Checked() const { return STATEIMAGEMASKTOINDEX(WindowState(LVIS_STATEIMAGEMASK)) == 2; }

void TListItem::SetChecked(bool value) {
  SetWindowState(INDEXTOSTATEIMAGEMASK(value ? 2 : 1), LVIS_STATEIMAGEMASK);
}

TPoint TListItem::Position() const {
  const int at = temporary_ ? temporaryIndex_ : WindowIndex();
  if (at < 0) return savedPosition_;
  POINT p{};
  SendMessage(ListView()->WindowHandle(), LVM_GETITEMPOSITION, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&p));
  return TPoint(p.x, p.y);
}

void TListItem::SetPosition(const TPoint& value) {
  const int at = WindowIndex();
  if (at < 0) {
    // Kept until the item gets a row; hasSavedPosition_ records that a place was set, since (0, 0)
    // is a valid one.
    savedPosition_ = value;
    hasSavedPosition_ = true;
    return;
  }
  POINT p{value.X, value.Y};
  SendMessage(ListView()->WindowHandle(), LVM_SETITEMPOSITION32, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&p));
}

TRect TListItem::DisplayRect(TDisplayCode code) const {
  const int at = temporary_ ? temporaryIndex_ : WindowIndex();
  // LVM_GETITEMRECT takes the wanted part of the row in left and overwrites it with the result, so
  // the enum's values go to the window as they are.
  RECT r{static_cast<int>(code), 0, 0, 0};
  if (at < 0 || !SendMessage(ListView()->WindowHandle(), LVM_GETITEMRECT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&r)))
    return TRect(0, 0, 0, 0);
  return TRect(r.left, r.top, r.right, r.bottom);
}

bool TListItem::EditCaption() {
  TCustomListView* view = ListView();
  const int at = temporary_ ? temporaryIndex_ : WindowIndex();
  if (!view || at < 0) return false;
  // LVM_EDITLABELW needs the list to have the focus.
  if (view->CanFocus()) view->SetFocus();
  return SendMessage(view->WindowHandle(), LVM_EDITLABELW, static_cast<WPARAM>(at), 0) != 0;
}

void TListItem::CancelEdit() {
  TCustomListView* view = ListView();
  if (view && view->HandleAllocated()) SendMessage(view->WindowHandle(), LVM_CANCELEDITLABEL, 0, 0);
}

void TListItem::MakeVisible(bool partialOK) {
  const int at = temporary_ ? temporaryIndex_ : WindowIndex();
  if (at >= 0) SendMessage(ListView()->WindowHandle(), LVM_ENSUREVISIBLE, static_cast<WPARAM>(at), partialOK ? 1 : 0);
}

void TListItem::Update() {
  const int at = temporary_ ? temporaryIndex_ : WindowIndex();
  if (at >= 0) SendMessage(ListView()->WindowHandle(), LVM_REDRAWITEMS, static_cast<WPARAM>(at), at);
}

void TListItem::Delete() {
  // The temporary item belongs to the view and is reused, and an item with deleting_ set is
  // already being freed. After any other call the object is gone, so the caller must not touch it
  // again.
  if (temporary_ || deleting_) return;
  delete this;
}

void TListItem::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TListItem*>(source);
  if (!other) {
    TPersistent::Assign(source);
    return;
  }
  // Setters are used rather than the fields, so an item already in the window is updated too. Of
  // the states only the state image is copied; selection, focus and position stay as they are.
  SetCaption(other->Caption());
  SetData(other->Data());
  SetImageIndex(other->ImageIndex());
  SetIndent(other->Indent());
  SetOverlayIndex(other->OverlayIndex());
  SetStateIndex(other->StateIndex());
  subItems_->Assign(*other->subItems_);
  // Comes after the strings, because SetImageIndex throws for an index at or past the Count.
  for (int k = 0; k < other->subItems_->Count(); ++k) subItems_->SetImageIndex(k, other->SubItemImages(k));
  SetGroupID(other->GroupID());
}

// ---- TListItems -----------------------------------------------------------------------------------------
TListItems::TListItems(TCustomListView* owner) : owner_(owner) {}

TListItems::~TListItems() {
  // The items go without notifications: the view is going too.
  std::vector<TListItem*> all = pending_;
  pending_.clear();
  // The window has the only list of its items, so their pointers are read back from lParam before
  // the rows go. An owner-data window has row numbers and no objects, so it is passed over.
  if (owner_ && owner_->HandleAllocated() && !owner_->OwnerData()) {
    HWND h = owner_->WindowHandle();
    const int n = static_cast<int>(SendMessage(h, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      LVITEMW lv;
      lv.mask = LVIF_PARAM;
      lv.iItem = i;
      SendMessage(h, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&lv));
      if (lv.lParam) all.push_back(reinterpret_cast<TListItem*>(lv.lParam));
    }
    // The window must not show freed objects: it forgets them quietly.
    owner_->destroyingWindow_ = true;
    SendMessage(h, LVM_DELETEALLITEMS, 0, 0);
  }
  for (TListItem* item : all) {
    // With deleting_ set, ~TListItem sends no message, searches no list and does not call the
    // view.
    item->deleting_ = true;
    delete item;
  }
}

int TListItems::Count() const {
  if (owner_->HandleAllocated()) return static_cast<int>(SendMessage(owner_->WindowHandle(), LVM_GETITEMCOUNT, 0, 0));
  if (owner_->OwnerData()) return owner_->ownerDataCount_;
  return static_cast<int>(pending_.size());
}

void TListItems::SetCount(int value) {
  if (!owner_->OwnerData()) return;
  owner_->ownerDataCount_ = std::max(0, value);
  if (owner_->HandleAllocated()) SendMessage(owner_->WindowHandle(), LVM_SETITEMCOUNT, static_cast<WPARAM>(owner_->ownerDataCount_), 0);
}

TListItem* TListItems::Item(int index) const {
  if (index < 0 || index >= Count()) IndexError(index);
  if (owner_->OwnerData()) {
    // One object serves for all rows: after Item(3) and then Item(5), both pointers show row 5.
    // Callers must take what they need before asking for another row.
    TListItem* item = owner_->TempItem();
    item->temporaryIndex_ = index;
    owner_->OwnerDataFetch(item, TItemRequest{irText, irImage, irParam, irState, irIndent});
    return item;
  }
  if (!owner_->HandleAllocated()) return pending_[static_cast<size_t>(index)];
  LVITEMW lv;
  lv.mask = LVIF_PARAM;
  lv.iItem = index;
  SendMessage(owner_->WindowHandle(), LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&lv));
  return reinterpret_cast<TListItem*>(lv.lParam);
}

TListItem* TListItems::Add() { return AddItem(nullptr, -1); }

TListItem* TListItems::Insert(int index) { return AddItem(nullptr, index); }

TListItem* TListItems::AddItem(TListItem* item, int index) {
  if (owner_->OwnerData()) throw EListError(u"Operation not allowed on a list view with owner data");
  TListItem* made = owner_->CreateListItem();
  if (item) made->Assign(item);
  InsertIntoWindow(made, index);
  return made;
}

int TListItems::InsertIntoWindow(TListItem* item, int index) {
  if (!owner_->HandleAllocated()) {
    // -1 or an index past the end appends: with 3 items waiting, both -1 and 7 give 3.
    const int at = index < 0 || index > static_cast<int>(pending_.size()) ? static_cast<int>(pending_.size()) : index;
    pending_.insert(pending_.begin() + at, item);
    if (owner_->Checkboxes() && !(item->savedState_ & LVIS_STATEIMAGEMASK)) item->savedState_ |= INDEXTOSTATEIMAGEMASK(1);
    owner_->InsertItem(item);
    return at;
  }
  HWND h = owner_->WindowHandle();
  LVITEMW lv;
  lv.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM | LVIF_STATE | LVIF_INDENT | LVIF_GROUPID;
  lv.iItem = index < 0 ? static_cast<int>(SendMessage(h, LVM_GETITEMCOUNT, 0, 0)) : index;
  lv.pszText = LPSTR_TEXTCALLBACK;
  lv.iImage = I_IMAGECALLBACK;
  lv.lParam = reinterpret_cast<LPARAM>(item);
  lv.state = item->savedState_;
  // Without a saved state image its bits are left out of the mask, so they are not set from
  // savedState_: 0x0002 goes with mask 0x0FFF, 0x2002 with 0xFFFF.
  lv.stateMask = item->savedState_ & LVIS_STATEIMAGEMASK ? 0xFFFF : 0xFFFF & ~LVIS_STATEIMAGEMASK;
  lv.iIndent = item->indent_;
  lv.iGroupId = item->groupID_ >= 0 ? item->groupID_ : I_GROUPIDNONE;
  const int at = static_cast<int>(SendMessage(h, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&lv)));
  if (at < 0) return at;
  // The insertion describes the caption's cell alone; sub-items need an existing row, so they
  // follow.
  if (item->subItems_->Count() > 0) item->SubItemsChanged();
  if (item->hasSavedPosition_) {
    POINT p{item->savedPosition_.X, item->savedPosition_.Y};
    SendMessage(h, LVM_SETITEMPOSITION32, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&p));
  }
  return at;
}

void TListItems::Delete(int index) {
  if (index < 0 || index >= Count()) IndexError(index);
  if (owner_->OwnerData()) return;
  Item(index)->Delete();
}

void TListItems::Clear() {
  BeginUpdate();
  struct End {
    TListItems* items;
    ~End() { items->EndUpdate(); }
  } end{this};
  if (owner_->OwnerData()) {
    SetCount(0);
    return;
  }
  if (owner_->HandleAllocated()) {
    SendMessage(owner_->WindowHandle(), LVM_DELETEALLITEMS, 0, 0);
    return;
  }
  std::vector<TListItem*> all;
  // The list is emptied before any item is freed, so code run by the view's Delete finds no
  // pointer to an object that is going. deleting_ keeps ~TListItem from telling the view a second
  // time.
  all.swap(pending_);
  for (TListItem* item : all) {
    item->deleting_ = true;
    owner_->Delete(item);
    delete item;
  }
}

int TListItems::IndexOf(const TListItem* item) const {
  if (!item) return -1;
  if (owner_->HandleAllocated()) {
    if (owner_->OwnerData()) return item->WindowIndex();
    // Found by the pointer alone, never read through it: callers ask for
    // items that may be gone (a worker's late redraw of a deleted item).
    LVFINDINFOW find;
    find.flags = LVFI_PARAM;
    find.lParam = reinterpret_cast<LPARAM>(item);
    return static_cast<int>(SendMessage(owner_->WindowHandle(), LVM_FINDITEMW, static_cast<WPARAM>(-1),
                                        reinterpret_cast<LPARAM>(&find)));
  }
  auto it = std::find(pending_.begin(), pending_.end(), item);
  return it == pending_.end() ? -1 : static_cast<int>(it - pending_.begin());
}

void TListItems::BeginUpdate() {
  // Calls nest: only the first turns painting off, and only the matching last EndUpdate turns it
  // on. Assign holds one level while its Clear takes a second.
  if (updateCount_++ == 0) SetUpdateState(true);
}

void TListItems::EndUpdate() {
  if (updateCount_ == 0) return;
  if (--updateCount_ == 0) SetUpdateState(false);
}

void TListItems::SetUpdateState(bool updating) {
  if (!owner_->HandleAllocated()) return;
  HWND h = owner_->WindowHandle();
  SendMessage(h, WM_SETREDRAW, updating ? 0 : 1, 0);
  if (!updating) InvalidateRect(h, nullptr, true);
}

void TListItems::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TListItems*>(source);
  if (!other) {
    TPersistent::Assign(source);
    return;
  }
  BeginUpdate();
  struct End {
    TListItems* items;
    ~End() { items->EndUpdate(); }
  } end{this};
  Clear();
  // AddItem makes a new object for each row and copies into it at once, so the source keeps its
  // items, and an owner-data source can lend the same temporary item each time.
  for (int i = 0; i < other->Count(); ++i) AddItem(other->Item(i));
}
