// The skinned list view's items, columns, groups, work areas and icon options.
#include <algorithm>

#include "controls/lists/KXComCtrls.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"

// Keeps the list view's items in one of two stores and sends each TKXListItems call to the right
// one. Without ownList_ the items live in the control, reached through TListItems; with it they
// sit in a vector, used for OwnerData views and for collections without a view. Moves in the
// vector shift pointers, while moves in the control delete items and add copies. For streaming,
// items pass through TKXListItemRecord values. A column tells its view about a new sort mark, and
// the remaining classes are thin collections bound to the view.
LUMIVO_PUBLISHED(TKXListItem) {}
LUMIVO_IMPLEMENT_CLASS(TKXListItems)
LUMIVO_PUBLISHED(TKXListColumn) {}
LUMIVO_IMPLEMENT_CLASS(TKXListColumns)
LUMIVO_IMPLEMENT_CLASS(TKXListGroup)
LUMIVO_IMPLEMENT_CLASS(TKXListGroups)
LUMIVO_IMPLEMENT_CLASS(TKXWorkArea)
LUMIVO_IMPLEMENT_CLASS(TKXWorkAreas)
LUMIVO_IMPLEMENT_CLASS(TKXIconOptions)

namespace {

// The position in this table is the index that StateByIndex and SetStateByIndex take, so 3 means
// isSelected; changing the order changes what callers read and set.
const TItemState kStatesByIndex[] = {isCut, isDropHilited, isFocused, isSelected, isActivating};

// Records hold item data as 32 bits. The step through intptr_t extends the sign, so -1 becomes a
// pointer with all bits set and DataToInt turns it back into -1.
Pointer IntToData(int32_t v) { return reinterpret_cast<Pointer>(static_cast<intptr_t>(v)); }
int32_t DataToInt(Pointer p) { return static_cast<int32_t>(reinterpret_cast<intptr_t>(p)); }

}  // namespace

// ---- TKXListItem -------------------------------------------------------------------------------------------
TKXListItem::TKXListItem(TListItems* owner) : TListItem(owner) {}

TKXCustomListView* TKXListItem::KXListView() const { return dynamic_cast<TKXCustomListView*>(ListView()); }

void TKXListItem::SetSmallImageIndex(int value) {
  if (smallImageIndex_ == value) return;
  smallImageIndex_ = value;
  Update();
}

void TKXListItem::SetCheckBoxVisible(bool value) {
  if (checkBoxVisible_ == value) return;
  checkBoxVisible_ = value;
  Update();
}

bool TKXListItem::StateByIndex(int index) const {
  if (index < 0 || index >= static_cast<int>(std::size(kStatesByIndex))) return false;
  return GetState(kStatesByIndex[index]);
}

void TKXListItem::SetStateByIndex(int index, bool value) {
  if (index < 0 || index >= static_cast<int>(std::size(kStatesByIndex))) return;
  SetState(kStatesByIndex[index], value);
}

// A source that is not a TKXListItem leaves the three fields added here as they were.
void TKXListItem::Assign(TPersistent* source) {
  TListItem::Assign(source);
  if (auto* other = dynamic_cast<TKXListItem*>(source)) {
    smallImageIndex_ = other->smallImageIndex_;
    checkBoxVisible_ = other->checkBoxVisible_;
    tag_ = other->tag_;
  }
}

// SubItems and SubItemImages grow in step, so both have the same length; FromRecord depends on
// that.
TKXListItemRecord TKXListItem::ToRecord() const {
  TKXListItemRecord r;
  r.ImageIndex = ImageIndex();
  r.StateIndex = StateIndex();
  r.OverlayIndex = OverlayIndex();
  r.GroupID = GroupID();
  r.Tag = tag_;
  r.CheckBoxVisible = checkBoxVisible_;
  r.Checked = Checked();
  r.Data = DataToInt(Data());
  r.Caption = Caption();
  for (int i = 0; i < SubItems()->Count(); ++i) {
    r.SubItems.push_back(SubItems()->Strings(i));
    r.SubItemImages.push_back(static_cast<int16_t>(SubItemImages(i)));
  }
  return r;
}

void TKXListItem::FromRecord(const TKXListItemRecord& r) {
  SetCaption(r.Caption);
  SetImageIndex(r.ImageIndex);
  SetStateIndex(r.StateIndex);
  SetOverlayIndex(r.OverlayIndex);
  SetGroupID(r.GroupID);
  tag_ = r.Tag;
  checkBoxVisible_ = r.CheckBoxVisible;
  SetData(IntToData(r.Data));
  SubItems()->Clear();
  // SubItemImages is read at the same index without a check, so a record must bring at least as
  // many images as sub-items.
  for (size_t i = 0; i < r.SubItems.size(); ++i) {
    SubItems()->Add(r.SubItems[i]);
    SetSubItemImages(static_cast<int>(i), r.SubItemImages[i]);
  }
  if (r.Checked) SetChecked(true);
}

// ---- TKXListItems ------------------------------------------------------------------------------------------
TKXListItems::TKXListItems(TKXCustomListView* owner) : TListItems(owner), view_(owner) {}

// A collection without a view has its vector from the start, so adding an item does not reach the
// control. ownsItems decides whether Delete, Clear and the destructor free the items.
TKXListItems::TKXListItems(bool ownsItems)
    : TListItems(nullptr), ownList_(std::make_unique<std::vector<TKXListItem*>>()), ownsItems_(ownsItems) {}

TKXListItems::~TKXListItems() {
  if (ownList_ && ownsItems_)
    for (TKXListItem* item : *ownList_) delete item;
}

// Runs f between BeginUpdate and EndUpdate with the view's quiet_ flag set. The local End object
// undoes both even when f throws, and it puts back the earlier flag instead of clearing it, so a
// nested call does not end the quiet of the outer one.
template <class F>
void TKXListItems::Quietly(F f) {
  BeginUpdate();
  const bool was = view_ ? view_->quiet_ : false;
  if (view_) view_->quiet_ = true;
  struct End {
    TKXListItems* items;
    bool was;
    ~End() {
      if (items->view_) items->view_->quiet_ = was;
      items->EndUpdate();
    }
  } end{this, was};
  f();
}

void TKXListItems::SetUpdateState(bool updating) {
  if (!view_) return;
  // The view swallows paints while the update ends; the redraw follows.
  const bool was = view_->endingUpdate_;
  // The flag is set only while the base call ends an update, and its earlier value returns
  // afterwards.
  view_->endingUpdate_ = !updating;
  TListItems::SetUpdateState(updating);
  view_->endingUpdate_ = was;
}

int TKXListItems::Count() const {
  if (ownList_) return static_cast<int>(ownList_->size());
  return TListItems::Count();
}

TKXListItem* TKXListItems::Item(int index) const {
  if (ownList_) {
    if (index < 0 || index >= Count()) throw EListError(Format(u"List index out of bounds (%d)", {index}));
    return (*ownList_)[static_cast<size_t>(index)];
  }
  // The cast relies on the view creating its items as TKXListItem.
  return static_cast<TKXListItem*>(TListItems::Item(index));
}

TKXListItem* TKXListItems::Add() { return AddItem(nullptr, -1); }

TKXListItem* TKXListItems::AddItem(TKXListItem* item, int index) {
  const bool own = ownList_ || (view_ && view_->OwnerData());
  if (!own) return static_cast<TKXListItem*>(TListItems::AddItem(item, index));
  // Getting here without a vector means that view_ is set and in OwnerData mode, so it can be
  // asked for AllocBy.
  if (!ownList_) {
    ownList_ = std::make_unique<std::vector<TKXListItem*>>();
    ownList_->reserve(static_cast<size_t>(std::max(0, view_->AllocBy())));
  }
  // Items a collection does not own may outlive it: they belong to no collection.
  TKXListItem* made = view_ ? static_cast<TKXListItem*>(view_->CreateListItem())
                            : new TKXListItem(ownsItems_ ? this : nullptr);
  // In the vector store the given item is only a pattern: its contents are copied and the caller
  // keeps the object.
  if (item) made->Assign(item);
  const int n = Count();
  // An index below 0 or past the end appends: with 3 items, both -1 and 9 give position 3.
  const int at = index < 0 || index > n ? n : index;
  ownList_->insert(ownList_->begin() + at, made);
  SyncOwnList();
  return made;
}

void TKXListItems::Delete(int index) {
  if (!ownList_) {
    TListItems::Delete(index);
    return;
  }
  // Item throws EListError for a bad index, so nothing is erased or freed in that case.
  TKXListItem* item = Item(index);
  // The pointer leaves the vector before the item is freed, so a lookup made during its
  // destruction cannot find it.
  ownList_->erase(ownList_->begin() + index);
  if (ownsItems_ || view_) delete item;
  SyncOwnList();
}

void TKXListItems::Clear() {
  if (!ownList_) {
    TListItems::Clear();
    return;
  }
  std::vector<TKXListItem*> all;
  // Swapping first means the collection is already empty while its items are being freed.
  all.swap(*ownList_);
  if (ownsItems_ || view_)
    for (TKXListItem* item : all) delete item;
  SyncOwnList();
}

int TKXListItems::IndexOf(const TListItem* item) const {
  if (!ownList_) return TListItems::IndexOf(item);
  auto it = std::find(ownList_->begin(), ownList_->end(), item);
  return it == ownList_->end() ? -1 : static_cast<int>(it - ownList_->begin());
}

// When several items share the data, the one with the lowest index is returned.
int TKXListItems::IndexOfData(Pointer data) const {
  const int n = Count();
  for (int i = 0; i < n; ++i)
    if (Item(i)->Data() == data) return i;
  return -1;
}

// Clear has to come first: it frees the items through the vector and brings an OwnerData view's
// count down to 0. After the reset, calls go to the control again, until AddItem on an OwnerData
// view makes a new vector.
void TKXListItems::DropOwnList() {
  Clear();
  ownList_.reset();
}

void TKXListItems::Reserve(int capacity) {
  if (ownList_ && capacity > 0) ownList_->reserve(static_cast<size_t>(capacity));
}

// An OwnerData control holds only a row count, so each change of the vector's length has to be
// passed on to it.
void TKXListItems::SyncOwnList() {
  if (!view_ || !view_->OwnerData()) return;
  SetCount(Count());
  view_->Invalidate();
}

void TKXListItems::Move(int from, int to) {
  const int n = Count();
  if (from < 0 || from >= n) throw EListError(Format(u"List index out of bounds (%d)", {from}));
  // The target is the item's final index, and one out of range means the last place. Moving 0 to 2
  // in A B C D gives B C A D.
  if (to < 0 || to >= n) to = n - 1;
  if (from == to) return;
  if (ownList_) {
    TKXListItem* item = (*ownList_)[static_cast<size_t>(from)];
    ownList_->erase(ownList_->begin() + from);
    ownList_->insert(ownList_->begin() + to, item);
    if (view_) view_->Invalidate();
    return;
  }
  // In the control the item goes and a copy comes in its new place.
  Quietly([&] {
    TKXListItem* source = Item(from);
    // Delete removes the source, so its contents must be copied beforehand.
    std::unique_ptr<TKXListItem> copy(static_cast<TKXListItem*>(view_->CreateListItem()));
    copy->Assign(source);
    // These states are noted before the source goes and are set again on the new item.
    const bool selected = source->Selected(), focused = source->Focused(), checked = source->Checked();
    Delete(from);
    TKXListItem* made = AddItem(copy.get(), to);
    made->SetChecked(checked);
    made->SetSelected(selected);
    made->SetFocused(focused);
  });
}

void TKXListItems::MoveSelected(int to) {
  const int n = Count();
  std::vector<int> picked;
  for (int i = 0; i < n; ++i)
    if (Item(i)->Selected()) picked.push_back(i);
  if (picked.empty()) return;
  bool toEnd = to < 0 || to >= n;
  // The target counts positions before the removal, so each picked item ahead of it lowers it by
  // one. With A and C picked in A B C D E and a target of 4, it becomes 2 and the result is B D A
  // C E: the pair lands before the old item 4.
  if (!toEnd) to -= static_cast<int>(std::count_if(picked.begin(), picked.end(), [to](int i) { return i < to; }));
  Quietly([&] {
    if (ownList_) {
      std::vector<TKXListItem*> taken;
      // Going from the back keeps the smaller indices valid, and inserting at the front of taken
      // restores the original order.
      for (auto it = picked.rbegin(); it != picked.rend(); ++it) {
        taken.insert(taken.begin(), (*ownList_)[static_cast<size_t>(*it)]);
        ownList_->erase(ownList_->begin() + *it);
      }
      const int at = toEnd ? static_cast<int>(ownList_->size()) : std::min(to, static_cast<int>(ownList_->size()));
      ownList_->insert(ownList_->begin() + at, taken.begin(), taken.end());
      for (TKXListItem* item : taken) item->SetSelected(true);
      if (view_) view_->Invalidate();
      return;
    }
    // In the control the items go and copies come in their new places.
    std::vector<std::unique_ptr<TKXListItem>> copies;
    std::vector<bool> checked;
    for (int i : picked) {
      copies.emplace_back(static_cast<TKXListItem*>(view_->CreateListItem()));
      // All copies are made before the first Delete, while the picked indices still hold.
      copies.back()->Assign(Item(i));
      checked.push_back(Item(i)->Checked());
    }
    for (auto it = picked.rbegin(); it != picked.rend(); ++it) Delete(*it);
    int at = toEnd ? -1 : to;
    for (size_t k = 0; k < copies.size(); ++k) {
      TKXListItem* made = AddItem(copies[k].get(), at);
      made->SetChecked(checked[k]);
      made->SetSelected(true);
      // The next copy goes after this one; -1 stays as it is, so every copy is appended.
      if (at >= 0) ++at;
    }
  });
}

namespace {
struct TSortContext {
  TLVCompare compare;
  LPARAM data;
};
}  // namespace

void TKXListItems::CustomSort(TLVCompare compare, LPARAM data) {
  if (Count() == 0) return;
  if (!ownList_) {
    view_->CustomSort(compare, data);
    return;
  }
  // Without a function: the view's OnCompare, else the captions.
  auto less = [&](TKXListItem* a, TKXListItem* b) {
    int c = 0;
    if (compare)
      c = compare(reinterpret_cast<LPARAM>(a), reinterpret_cast<LPARAM>(b), data);
    else if (view_ && view_->OnCompare)
      view_->OnCompare(view_, a, b, static_cast<int>(data), c);
    else
      c = CompareText(a->Caption(), b->Caption());
    // Equal items compare as false both ways, as std::stable_sort requires, and so keep their
    // present order.
    return c < 0;
  };
  std::stable_sort(ownList_->begin(), ownList_->end(), less);
  if (view_) view_->Invalidate();
}

void TKXListItems::DefineProperties(TFiler& filer) {
  TListItems::DefineProperties(filer);
  // This property has no writer, so it can be loaded but is not saved; saving uses ItemData, and
  // only when there are items.
  filer.DefineBinaryProperty(u"Data", [this](TStream& s) { ReadLegacyData(s); }, nullptr, false);
  filer.DefineBinaryProperty(
      u"ItemData", [this](TStream& s) { ReadItemData(s); }, [this](TStream& s) { WriteItemData(s); }, Count() > 0);
}

void TKXListItems::WriteItemData(TStream& stream) {
  std::vector<TKXListItemRecord> records;
  const int n = Count();
  records.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) records.push_back(Item(i)->ToRecord());
  WriteListItemData(stream, records);
}

// The whole block is parsed and checked before LoadRecords clears anything, so bad data throws
// with the present items still in place.
void TKXListItems::ReadItemData(TStream& stream) { LoadRecords(ReadListItemData(stream)); }

void TKXListItems::ReadLegacyData(TStream& stream) { LoadRecords(ReadLegacyListItemData(stream)); }

void TKXListItems::LoadRecords(const std::vector<TKXListItemRecord>& records) {
  BeginUpdate();
  // EndUpdate runs from the destructor, so an exception while adding does not leave the update
  // open.
  struct End {
    TKXListItems* items;
    ~End() { items->EndUpdate(); }
  } end{this};
  Clear();
  for (const auto& r : records) Add()->FromRecord(r);
}

// ---- Columns -------------------------------------------------------------------------------------------------
void TKXListColumn::SetSortMark(TKXColumnSortStyle value) {
  if (sortMark_ == value) return;
  sortMark_ = value;
  // A column whose collection has no TKXCustomListView as owner only stores the mark.
  if (auto* view = dynamic_cast<TKXCustomListView*>(static_cast<TKXListColumns*>(Collection())->Owner())) {
    view->InvalidateHeader();
    view->SortMarkChange(this);
  }
}

void TKXListColumn::Assign(TPersistent* source) {
  TListColumn::Assign(source);
  // The field is set directly, so copying a column does not call SortMarkChange as SetSortMark
  // does.
  if (auto* other = dynamic_cast<TKXListColumn*>(source)) sortMark_ = other->sortMark_;
}

TKXListColumns::TKXListColumns(TKXCustomListView* owner) : TListColumns(owner, TKXListColumn::StaticClass()) {}

// ---- Groups --------------------------------------------------------------------------------------------------
TKXListGroups::TKXListGroups(TKXCustomListView* owner) : TListGroups(owner, TKXListGroup::StaticClass()) {}

TKXListGroup* TKXListGroups::AddGroup(int id, const UnicodeString& header, const UnicodeString& footer) {
  TKXListGroup* group = Add();
  group->SetGroupID(id);
  group->SetHeader(header);
  group->SetFooter(footer);
  return group;
}

// ---- Work areas and icon options -------------------------------------------------------------------------------
void TKXWorkArea::SetRect(const TRect& value) {
  rect_ = value;
  // False reports a change to this item alone, not to the whole collection.
  Changed(false);
}

void TKXWorkArea::Assign(TPersistent* source) {
  if (auto* other = dynamic_cast<TKXWorkArea*>(source)) {
    rect_ = other->rect_;
    displayName_ = other->displayName_;
    color_ = other->color_;
    Changed(false);
    return;
  }
  TCollectionItem::Assign(source);
}

TKXWorkAreas::TKXWorkAreas(TKXCustomListView* owner) : TCollection(TKXWorkArea::StaticClass()), owner_(owner) {}

TPersistent* TKXWorkAreas::GetOwner() { return owner_; }

TKXIconOptions::TKXIconOptions(TKXCustomListView* owner) : TIconOptions(owner) {}
