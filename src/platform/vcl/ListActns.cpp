// List actions and the link of list controls to them.
#include "platform/vcl/ListActns.h"

#include <algorithm>

#include "platform/rtl/TypInfo.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/StdCtrls.h"

// Keeps list controls in step with a shared list action. A change to a static action's entries
// reaches TListControlItems::Update, which has every linked control emptied and refilled through
// its TListActionLink; a virtual action's entries are asked for by event during the same refill.
// Choices travel the other way: a control calls ItemChosen on its link, the action stores the
// index and passes it to its links, and the choosing_ flag stops it from coming back to the
// control it came from.
LUMIVO_PUBLISHED(TListControlItem) {
  p.Str(u"Caption", &TListControlItem::Caption, &TListControlItem::SetCaption)
   .Int(u"ImageIndex", &TListControlItem::ImageIndex, &TListControlItem::SetImageIndex).Default(-1);
}
LUMIVO_IMPLEMENT_CLASS(TListControlItems)
LUMIVO_IMPLEMENT_CLASS(TCustomListAction)
LUMIVO_IMPLEMENT_CLASS(TCustomStaticListAction)
LUMIVO_IMPLEMENT_CLASS(TStaticListAction)
LUMIVO_IMPLEMENT_CLASS(TCustomVirtualListAction)
LUMIVO_IMPLEMENT_CLASS(TVirtualListAction)

// ---- Entries ------------------------------------------------------------------------------------------
TListControlItem::TListControlItem(TCollection* collection) : TCollectionItem(nullptr) { SetCollection(collection); }

// An equal value returns early, which spares the linked controls a refill.
void TListControlItem::SetCaption(const UnicodeString& value) {
  if (caption_ == value) return;
  caption_ = value;
  Changed(false);
}

void TListControlItem::SetImageIndex(Integer value) {
  if (imageIndex_ == value) return;
  imageIndex_ = value;
  Changed(false);
}

void TListControlItem::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TListControlItem*>(source);
  if (!other) {
    TCollectionItem::Assign(source);
    return;
  }
  // The fields are written directly rather than through the setters, so the copy reports one
  // change instead of several.
  caption_ = other->caption_;
  imageIndex_ = other->imageIndex_;
  data_ = other->data_;
  Changed(false);
}

TListControlItems::TListControlItems(TCustomListAction* action)
    : TCollection(TListControlItem::StaticClass()), action_(action) {}

TListControlItem* TListControlItems::AddItem(const UnicodeString& caption, Integer imageIndex, Pointer data) {
  // The update bracket turns the new item and its properties into one refill. SetData reports no
  // change itself, so it has to run before EndUpdate for the controls to receive the data.
  BeginUpdate();
  TListControlItem* item = Add();
  item->SetCaption(caption);
  item->SetImageIndex(imageIndex);
  item->SetData(data);
  EndUpdate();
  return item;
}

TPersistent* TListControlItems::GetOwner() { return action_; }

void TListControlItems::Update(TCollectionItem*) {
  // Whichever item changed, the controls are refilled as a whole.
  if (action_) action_->RefillClients();
}

// ---- Actions ------------------------------------------------------------------------------------------
template <class F>
void TCustomListAction::ForListLinks(F f) {
  // Works on a copy, so a link that joins or leaves while f runs does not upset the loop.
  auto links = clients_;
  for (TBasicActionLink* link : links)
    if (auto* l = dynamic_cast<TListActionLink*>(link)) f(l);
}

void TCustomListAction::SetImages(TCustomImageList* value) {
  if (images_ == value) return;
  images_ = value;
  ForListLinks([&](TListActionLink* l) { l->SetImages(value); });
  Change();
}

void TCustomListAction::SetItemIndex(int value) {
  // With three entries, 5 becomes -1, the same as choosing nothing.
  if (value < -1 || value >= Count()) value = -1;
  if (itemIndex_ == value) return;
  // Stored before the links and the event hear of it, so a nested call with the same value stops
  // at the test above.
  itemIndex_ = value;
  ForListLinks([&](TListActionLink* l) { l->SetItemIndex(value); });
  if (OnItemSelected) OnItemSelected(this, value);
  Change();
}

UnicodeString TCustomListAction::Strings(int index) {
  UnicodeString caption;
  Integer image = -1;
  Pointer data = nullptr;
  if (index >= 0 && index < Count()) GetItem(index, caption, image, data);
  return caption;
}

void TCustomListAction::RefillClients() {
  // An index past the new end is dropped without firing OnItemSelected; each Refill then passes on
  // the corrected value.
  if (itemIndex_ >= Count()) itemIndex_ = -1;
  ForListLinks([](TListActionLink* l) { l->Refill(); });
}

TCustomStaticListAction::TCustomStaticListAction(TComponent* owner)
    : TCustomListAction(owner), items_(std::make_unique<TListControlItems>(this)) {}

TCustomStaticListAction::~TCustomStaticListAction() = default;

int TCustomStaticListAction::Count() { return items_->Count(); }

void TCustomStaticListAction::GetItem(int index, UnicodeString& caption, Integer& imageIndex, Pointer& data) {
  TListControlItem* item = items_->Items(index);
  caption = item->Caption();
  imageIndex = item->ImageIndex();
  data = item->Data();
}

int TCustomVirtualListAction::Count() {
  int count = 0;
  if (OnGetItemCount) OnGetItemCount(this, count);
  // A handler's negative count is taken as an empty list.
  return std::max(0, count);
}

void TCustomVirtualListAction::GetItem(int index, UnicodeString& caption, Integer& imageIndex, Pointer& data) {
  // The defaults are set first, so a missing handler, or one that fills in only some values,
  // leaves the others well defined.
  caption.clear();
  imageIndex = -1;
  data = nullptr;
  if (OnGetItem) OnGetItem(this, index, caption, imageIndex, data);
}

// ---- The link of a list control ------------------------------------------------------------------------
void TListActionLink::SetAction(TBasicAction* value) {
  // The base class goes first because ListAction reads the action it stores.
  TControlActionLink::SetAction(value);
  if (ListAction()) Refill();
}

void TListActionLink::Refill() {
  TCustomListAction* action = ListAction();
  if (!action) return;
  ClearItems();
  const int count = action->Count();
  for (int i = 0; i < count; ++i) {
    UnicodeString caption;
    Integer image = -1;
    Pointer data = nullptr;
    action->GetItem(i, caption, image, data);
    AddItem(caption, image, data);
  }
  // An action without images leaves the control's own in place. The chosen index goes last, since
  // the items it refers to must exist by then.
  if (action->Images()) SetImages(action->Images());
  SetItemIndex(action->ItemIndex());
}

void TListActionLink::ItemChosen(int index) {
  TCustomListAction* action = ListAction();
  if (!action || choosing_) return;
  // While this is set, SetItemIndex on this link does nothing; the links of other controls still
  // follow the choice.
  choosing_ = true;
  action->SetItemIndex(index);
  choosing_ = false;
}

void TListActionLink::SetItemIndex(int value) {
  if (choosing_) return;
  if (auto* list = dynamic_cast<TCustomListControl*>(Client())) list->SetItemIndex(value);
}

void TListActionLink::ClearItems() {
  if (auto* list = dynamic_cast<TCustomListControl*>(Client())) list->Clear();
}

// The list control takes only a caption and an object, so the image index goes unused here. Data
// must be null or point to a TObject.
void TListActionLink::AddItem(const UnicodeString& caption, Integer, Pointer data) {
  if (auto* list = dynamic_cast<TCustomListControl*>(Client())) list->AddItem(caption, static_cast<TObject*>(data));
}
