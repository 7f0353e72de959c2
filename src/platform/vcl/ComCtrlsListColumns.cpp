// The list view's report columns (TListColumns / TListColumn), groups
// (TListGroups / TListGroup) and icon options (TIconOptions): collections
// whose changes go into the window when it exists.
#include <algorithm>

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/ComCtrlsListView.h"

namespace {
const char16_t* const kIconArrangementNames[] = {u"iaTop", u"iaLeft"};
}  // namespace

const TEnumTypeInfo IconArrangementTypeInfo(u"TIconArrangement", kIconArrangementNames);

LUMIVO_PUBLISHED(TListColumn) {
  // Width is published through WidthType, so a negative value asking for automatic sizing is
  // stored as such, not as the pixels it led to.
  p.Enum(u"Alignment", AlignmentTypeInfo, &TListColumn::Alignment, &TListColumn::SetAlignment).Default(taLeftJustify)
   .Bool(u"AutoSize", &TListColumn::AutoSize, &TListColumn::SetAutoSize).Default(false)
   .Str(u"Caption", &TListColumn::Caption, &TListColumn::SetCaption)
   .Int(u"ImageIndex", &TListColumn::ImageIndex, &TListColumn::SetImageIndex).Default(-1)
   .Int(u"MaxWidth", &TListColumn::MaxWidth, &TListColumn::SetMaxWidth).Default(0)
   .Int(u"MinWidth", &TListColumn::MinWidth, &TListColumn::SetMinWidth).Default(0)
   .Int(u"Tag", &TListColumn::Tag, &TListColumn::SetTag).Default(0)
   .Int(u"Width", &TListColumn::WidthType, &TListColumn::SetWidthType).Default(50);
}
LUMIVO_IMPLEMENT_CLASS(TListColumns)
LUMIVO_PUBLISHED(TListGroup) {
  p.Str(u"Header", &TListGroup::Header, &TListGroup::SetHeader)
   .Str(u"Footer", &TListGroup::Footer, &TListGroup::SetFooter)
   .Int(u"GroupID", &TListGroup::GroupID, &TListGroup::SetGroupID)
   .Enum(u"HeaderAlign", AlignmentTypeInfo, &TListGroup::HeaderAlign, &TListGroup::SetHeaderAlign).Default(taLeftJustify);
}
LUMIVO_IMPLEMENT_CLASS(TListGroups)
LUMIVO_PUBLISHED(TIconOptions) {
  p.Enum(u"Arrangement", IconArrangementTypeInfo, &TIconOptions::Arrangement, &TIconOptions::SetArrangement).Default(iaTop)
   .Bool(u"AutoArrange", &TIconOptions::AutoArrange, &TIconOptions::SetAutoArrange).Default(false)
   .Bool(u"WrapText", &TIconOptions::WrapText, &TIconOptions::SetWrapText).Default(true);
}

// ---- TListColumn ----------------------------------------------------------------------------------------
// Joins the collection only when whole: the collection tells the view at once.
TListColumn::TListColumn(TCollection* collection) : TCollectionItem(nullptr) { SetCollection(collection); }

TListColumn::~TListColumn() = default;

// Null while the column belongs to no TListColumns, so callers must check it. DoChange relies on
// this to do nothing for a loose column.
TCustomListView* TListColumn::ListView() const {
  auto* columns = dynamic_cast<TListColumns*>(Collection());
  return columns ? columns->Owner() : nullptr;
}

// An empty caption falls back to the inherited name.
UnicodeString TListColumn::DisplayName() const { return caption_.empty() ? TCollectionItem::DisplayName() : caption_; }

void TListColumn::SetCaption(const UnicodeString& value) {
  caption_ = value;
  DoChange();
}

void TListColumn::SetAlignment(TAlignment value) {
  alignment_ = value;
  DoChange();
}

// In report view the window is asked, since its width may differ from the stored one. The message
// uses subItem_, not Index(), because the two can differ once columns are reordered.
TWidth TListColumn::Width() const {
  TCustomListView* view = ListView();
  if (view && view->HandleAllocated() && view->ViewStyle() == vsReport)
    return static_cast<TWidth>(SendMessage(view->WindowHandle(), LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(subItem_), 0));
  return width_;
}

// Keeps the request in widthType_ and the last real pixel width in width_. With a minimum of 50, a
// value of 30 sets both to 50, while -1 changes only widthType_. The minimum is tested first, so
// it wins if the limits contradict each other.
void TListColumn::SetWidth(TWidth value) {
  // Below the least width (a negative width asks for automatic sizing) or above a positive most.
  if (value >= 0 && value < minWidth_) value = minWidth_;
  else if (maxWidth_ > 0 && value > maxWidth_) value = maxWidth_;
  widthType_ = value;
  if (value >= 0) width_ = value;
  DoChange();
}

void TListColumn::SetWidthType(TWidth value) { SetWidth(value); }

void TListColumn::SetAutoSize(bool value) {
  autoSize_ = value;
  DoChange();
}

void TListColumn::SetMinWidth(TWidth value) {
  // Negative limits become 0, which for the minimum means no restriction and for the maximum no
  // limit.
  minWidth_ = std::max(0, value);
  // SetWidth already tells the view, so DoChange is needed only when the width stays. A width that
  // is corrected also replaces an automatic widthType_.
  if (width_ < minWidth_) SetWidth(minWidth_);
  else DoChange();
}

void TListColumn::SetMaxWidth(TWidth value) {
  maxWidth_ = std::max(0, value);
  if (maxWidth_ > 0 && width_ > maxWidth_) SetWidth(maxWidth_);
  else DoChange();
}

void TListColumn::SetImageIndex(int value) {
  imageIndex_ = value;
  DoChange();
}

// Brings the width the window shows back into the column, within its limits. Only a change by the
// user overwrites widthType_; otherwise a request for automatic sizing survives.
void TListColumn::ReadWidth(bool byUser) {
  TCustomListView* view = ListView();
  if (!view || !view->HandleAllocated()) return;
  const int w = static_cast<int>(SendMessage(view->WindowHandle(), LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(subItem_), 0));
  int clamped = std::max(w, minWidth_);
  if (maxWidth_ > 0) clamped = std::min(clamped, maxWidth_);
  width_ = clamped;
  if (byUser) widthType_ = clamped;
  // The window is corrected only if the limits changed the value: with a minimum of 50, a width of
  // 30 is stored and sent back as 50.
  if (clamped != w) SendMessage(view->WindowHandle(), LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(subItem_), MAKELPARAM(clamped, 0));
}

// Every setter that affects the display ends here. The view is given the position in the
// collection and not subItem_.
void TListColumn::DoChange() {
  TCustomListView* view = ListView();
  if (view) view->UpdateColumn(Index());
}

// Copies the fields directly instead of calling the setters, so the view is updated once and the
// limits can't alter the width halfway. subItem_ is left alone, as it belongs to this column's
// place in its own list.
void TListColumn::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TListColumn*>(source);
  if (!other) {
    TCollectionItem::Assign(source);
    return;
  }
  caption_ = other->caption_;
  alignment_ = other->alignment_;
  autoSize_ = other->autoSize_;
  minWidth_ = other->minWidth_;
  maxWidth_ = other->maxWidth_;
  imageIndex_ = other->imageIndex_;
  tag_ = other->tag_;
  width_ = other->width_;
  widthType_ = other->widthType_;
  DoChange();
}

// ---- TListColumns ---------------------------------------------------------------------------------------
TListColumns::TListColumns(TCustomListView* owner) : TCollection(TListColumn::StaticClass()), owner_(owner) {}

TListColumns::TListColumns(TCustomListView* owner, TClass itemClass) : TCollection(itemClass), owner_(owner) {}

TPersistent* TListColumns::GetOwner() { return owner_; }

// A null item means the collection as a whole changed, so all columns are refreshed.
void TListColumns::Update(TCollectionItem* item) {
  if (item) owner_->UpdateColumn(item->Index());
  else owner_->UpdateColumns();
}

// Keeps the subItem_ numbers unique and without gaps, independent of the display order.
void TListColumns::Notify(TCollectionItem* item, TCollectionNotification action) {
  auto* column = dynamic_cast<TListColumn*>(item);
  if (!column) return;
  if (action == cnAdded) {
    // The new column is already counted, so the third one gets 2.
    column->subItem_ = Count() - 1;
  } else if (action == cnExtracting) {
    // Numbers above the one leaving move down: when 1 leaves 0, 1 and 2, the old 2 becomes 1. The
    // leaving column may still be in the list and is passed over.
    for (int c = 0; c < Count(); ++c)
      if (TListColumn* other = Items(c); other != column && other->subItem_ > column->subItem_) --other->subItem_;
  }
}

// ---- TListGroup -----------------------------------------------------------------------------------------
TListGroup::TListGroup(TCollection* collection) : TCollectionItem(nullptr) {
  // The ID is taken before joining, so the group already has a unique one when the collection
  // reports it to the view.
  if (auto* groups = dynamic_cast<TListGroups*>(collection)) groupID_ = groups->NextGroupID();
  SetCollection(collection);
}

TListGroup::~TListGroup() = default;

TCustomListView* TListGroup::ListView() const {
  auto* groups = dynamic_cast<TListGroups*>(Collection());
  return groups ? groups->Owner() : nullptr;
}

UnicodeString TListGroup::DisplayName() const { return header_.empty() ? TCollectionItem::DisplayName() : header_; }

// Sends the group's texts, ID and alignment to the window. Without a window it does nothing and
// the values just stay in the fields. An insertion is addressed by position, an update by group
// ID.
void TListGroup::Push(bool insert) {
  TCustomListView* view = ListView();
  if (!view || !view->HandleAllocated()) return;
  LVGROUP lg;
  lg.mask = LVGF_HEADER | LVGF_FOOTER | LVGF_GROUPID | LVGF_ALIGN;
  // The structure wants pointers to writable text, so it gets local copies. They live long enough
  // because SendMessage returns only after the message is handled.
  UnicodeString header = header_, footer = footer_;
  lg.pszHeader = header.data();
  lg.pszFooter = footer.data();
  lg.iGroupId = groupID_;
  lg.uAlign = headerAlign_ == taCenter ? LVGA_HEADER_CENTER : headerAlign_ == taRightJustify ? LVGA_HEADER_RIGHT : LVGA_HEADER_LEFT;
  if (insert) SendMessage(view->WindowHandle(), LVM_INSERTGROUP, static_cast<WPARAM>(Index()), reinterpret_cast<LPARAM>(&lg));
  else SendMessage(view->WindowHandle(), LVM_SETGROUPINFO, static_cast<WPARAM>(groupID_), reinterpret_cast<LPARAM>(&lg));
}

void TListGroup::SetHeader(const UnicodeString& value) {
  header_ = value;
  Push(false);
}

void TListGroup::SetFooter(const UnicodeString& value) {
  footer_ = value;
  Push(false);
}

void TListGroup::SetHeaderAlign(TAlignment value) {
  headerAlign_ = value;
  Push(false);
}

// Changes the ID in the field, in the window and in the items that refer to it. A duplicate raises
// before anything is touched, since messages and items find a group by this number alone.
void TListGroup::SetGroupID(int value) {
  if (value == groupID_) return;
  auto* groups = dynamic_cast<TListGroups*>(Collection());
  if (groups && groups->FindItemByID(value)) throw EListError(Format(u"Group ID %d is already in use", {value}));
  const int old = groupID_;
  groupID_ = value;
  TCustomListView* view = ListView();
  if (!view) return;
  if (view->HandleAllocated()) {
    LVGROUP lg;
    lg.mask = LVGF_GROUPID;
    lg.iGroupId = value;
    // The window still knows the group by its old ID, so the message is addressed to that one and
    // carries the new one inside.
    SendMessage(view->WindowHandle(), LVM_SETGROUPINFO, static_cast<WPARAM>(old), reinterpret_cast<LPARAM>(&lg));
  }
  // The group's items go with it.
  if (!view->OwnerData())
    for (int i = 0; i < view->Items()->Count(); ++i)
      if (TListItem* item = view->Items()->Item(i); item->GroupID() == old) item->SetGroupID(value);
}

// The group ID is not copied, because two groups of one list must not share it.
void TListGroup::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TListGroup*>(source);
  if (!other) {
    TCollectionItem::Assign(source);
    return;
  }
  header_ = other->header_;
  footer_ = other->footer_;
  headerAlign_ = other->headerAlign_;
  Push(false);
}

// ---- TListGroups ----------------------------------------------------------------------------------------
TListGroups::TListGroups(TCustomListView* owner) : TCollection(TListGroup::StaticClass()), owner_(owner) {}

TListGroups::TListGroups(TCustomListView* owner, TClass itemClass) : TCollection(itemClass), owner_(owner) {}

TPersistent* TListGroups::GetOwner() { return owner_; }

// Returns null if no group has the ID; SetGroupID uses that to detect duplicates.
TListGroup* TListGroups::FindItemByID(int id) const {
  for (int g = 0; g < Count(); ++g)
    if (Items(g)->GroupID() == id) return Items(g);
  return nullptr;
}

// One more than the highest ID in use, and 0 for an empty list. Gaps aren't filled: with 0 and 5
// the next is 6.
int TListGroups::NextGroupID() const {
  int id = 0;
  for (int g = 0; g < Count(); ++g) id = std::max(id, Items(g)->GroupID() + 1);
  return id;
}

// A single changed group is sent as an update by ID; a null item rebuilds through the view.
void TListGroups::Update(TCollectionItem* item) {
  if (item) static_cast<TListGroup*>(item)->Push(false);
  else owner_->UpdateGroups();
}

// ---- TIconOptions ---------------------------------------------------------------------------------------
void TIconOptions::SetArrangement(TIconArrangement value) {
  // The view takes these options as part of its style, so each setter stores the value first and
  // then has UpdateStyle apply it. owner_ must not be null.
  arrangement_ = value;
  owner_->UpdateStyle();
}

void TIconOptions::SetAutoArrange(bool value) {
  autoArrange_ = value;
  owner_->UpdateStyle();
}

void TIconOptions::SetWrapText(bool value) {
  wrapText_ = value;
  owner_->UpdateStyle();
}

// Copies all three fields before a single UpdateStyle, so the view never sees a mix of old and new
// options.
void TIconOptions::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TIconOptions*>(source);
  if (!other) {
    TPersistent::Assign(source);
    return;
  }
  arrangement_ = other->arrangement_;
  autoArrange_ = other->autoArrange_;
  wrapText_ = other->wrapText_;
  owner_->UpdateStyle();
}
