#include "platform/vcl/Component.h"

#include <algorithm>

#include "platform/rtl/TypInfo.h"

namespace {

bool IsIdentStart(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_'; }
bool IsIdentChar(char16_t c) { return IsIdentStart(c) || (c >= u'0' && c <= u'9'); }

// Component names are identifiers of the programming language: ASCII
// letters, digits and "_", not starting with a digit.
bool IsValidComponentName(const UnicodeString& name) {
  if (name.empty() || !IsIdentStart(name[0])) return false;
  return std::all_of(name.begin() + 1, name.end(), IsIdentChar);
}

[[noreturn]] void IndexError(int index) { throw EListError(Format(u"List index out of bounds (%d)", {index})); }

}  // namespace

// ---- TComponent ----------------------------------------------------------------------

LUMIVO_PUBLISHED(TComponent) {
  p.Str(u"Name", &TComponent::Name, &TComponent::SetName).Stored(false)
   .Int(u"Tag", &TComponent::Tag, &TComponent::SetTag).Default(0);
}

TComponent::TComponent(TComponent* owner) {
  if (owner) owner->InsertComponent(this);
}

TComponent::~TComponent() {
  Destroying();
  // Everyone who asked is told before anything is freed.
  while (!freeNotifies_.empty()) {
    TComponent* other = freeNotifies_.back();
    freeNotifies_.pop_back();
    other->RemoveNotification(this);
    other->Notification(this, opRemove);
  }
  DestroyComponents();
  if (owner_) owner_->RemoveComponent(this);
}

TComponent* TComponent::Components(int index) const {
  if (index < 0 || index >= ComponentCount()) IndexError(index);
  return components_[static_cast<size_t>(index)];
}

int TComponent::ComponentIndex() const {
  if (!owner_) return -1;
  auto& list = owner_->components_;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void TComponent::SetComponentIndex(int index) {
  int current = ComponentIndex();
  if (current < 0) return;
  auto& list = owner_->components_;
  index = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
  if (index == current) return;
  list.erase(list.begin() + current);
  list.insert(list.begin() + index, this);
}

TComponent* TComponent::FindComponent(const UnicodeString& name) const {
  if (name.empty()) return nullptr;
  for (TComponent* c : components_)
    if (SameText(c->name_, name)) return c;
  return nullptr;
}

void TComponent::InsertComponent(TComponent* component) {
  if (component->owner_ == this) return;
  component->ValidateContainer(this);
  ValidateRename(component, UnicodeString(), component->name_);
  // Names stay unique among the owned components also when a named
  // component joins.
  if (FindComponent(component->name_))
    throw EComponentError(u"A component named %s already exists", {component->name_});
  // A component has one owner: it leaves the former one first.
  if (component->owner_) component->owner_->RemoveComponent(component);
  Insert(component);
  component->SetReference(true);
  if (state_.Contains(csDesigning)) component->SetDesigning(true);
  Notification(component, opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
  if (component->owner_ != this) return;
  ValidateRename(component, component->name_, UnicodeString());
  Notification(component, opRemove);
  component->SetReference(false);
  Remove(component);
}

void TComponent::Insert(TComponent* component) {
  components_.push_back(component);
  component->owner_ = this;
}

void TComponent::Remove(TComponent* component) {
  auto it = std::find(components_.begin(), components_.end(), component);
  if (it != components_.end()) components_.erase(it);
  component->owner_ = nullptr;
}

void TComponent::DestroyComponents() {
  while (!components_.empty()) {
    TComponent* last = components_.back();
    // A component others watch leaves with notifications; the rest quietly.
    if (last->state_.Contains(csFreeNotification) ||
        (state_.Contains(csDesigning) && state_.Contains(csInline)))
      RemoveComponent(last);
    else
      Remove(last);
    delete last;
  }
}

void TComponent::Destroying() {
  if (state_.Contains(csDestroying)) return;
  state_.Include(csDestroying);
  for (TComponent* c : components_) c->Destroying();
}

void TComponent::SetName(const UnicodeString& newName) {
  if (name_ == newName) return;
  if (!newName.empty() && !IsValidComponentName(newName))
    throw EComponentError(u"'%s' is not a valid component name", {newName});
  if (owner_)
    owner_->ValidateRename(this, name_, newName);
  else
    ValidateRename(nullptr, name_, newName);
  SetReference(false);
  ChangeName(newName);
  SetReference(true);
}

void TComponent::ValidateRename(TComponent* component, const UnicodeString& curName,
                                const UnicodeString& newName) {
  if (component && !SameText(curName, newName) && component->owner_ == this && FindComponent(newName))
    throw EComponentError(u"A component named %s already exists", {newName});
  if (state_.Contains(csDesigning) && owner_) owner_->ValidateRename(component, curName, newName);
}

void TComponent::SetReference(bool enable) {
  if (!owner_ || name_.empty()) return;
  const TFieldInfo* field = owner_->ClassType()->FindField(name_);
  if (!field) return;
  if (enable)
    field->Set(owner_, this);  // a field of another class is left alone
  else if (field->Get(owner_) == this)
    field->Set(owner_, nullptr);
}

void TComponent::SetSubComponent(bool value) {
  if (value)
    style_.Include(csSubComponent);
  else
    style_.Exclude(csSubComponent);
}

void TComponent::SetDesigning(bool value, bool setChildren) {
  if (value)
    state_.Include(csDesigning);
  else
    state_.Exclude(csDesigning);
  if (setChildren)
    for (TComponent* c : components_) c->SetDesigning(value, true);
}

void TComponent::SetAncestor(bool value) {
  if (value)
    state_.Include(csAncestor);
  else
    state_.Exclude(csAncestor);
  for (TComponent* c : components_) c->SetAncestor(value);
}

void TComponent::SetInline(bool value) {
  if (value)
    state_.Include(csInline);
  else
    state_.Exclude(csInline);
}

void TComponent::Loaded() { state_.Exclude(csLoading); }

void TComponent::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove && component) RemoveFreeNotification(component);
  // Owned components hear it too; the list may shrink while they do.
  for (int i = ComponentCount() - 1; i >= 0; --i) {
    components_[static_cast<size_t>(i)]->Notification(component, operation);
    if (i > ComponentCount()) i = ComponentCount();
  }
}

void TComponent::FreeNotification(TComponent* component) {
  if (!component || component == this) return;
  if (!owner_ || component->owner_ != owner_) {
    if (std::find(freeNotifies_.begin(), freeNotifies_.end(), component) == freeNotifies_.end()) {
      freeNotifies_.push_back(component);
      component->FreeNotification(this);
    }
  }
  state_.Include(csFreeNotification);
}

void TComponent::RemoveFreeNotification(TComponent* component) {
  RemoveNotification(component);
  component->RemoveNotification(this);
}

void TComponent::RemoveNotification(TComponent* component) {
  auto it = std::find(freeNotifies_.begin(), freeNotifies_.end(), component);
  if (it != freeNotifies_.end()) freeNotifies_.erase(it);
}

void TComponent::ReadState(TReader& reader) { reader.ReadData(this); }

void TComponent::WriteState(TWriter& writer) { writer.WriteData(this); }

void TComponent::DefineProperties(TFiler& filer) {
  auto* ancestor = dynamic_cast<TComponent*>(filer.Ancestor);
  Integer info = ancestor ? ancestor->designInfo_ : 0;
  auto lo = [](Integer v) { return static_cast<Word>(v & 0xFFFF); };
  auto hi = [](Integer v) { return static_cast<Word>((static_cast<Cardinal>(v) >> 16) & 0xFFFF); };
  filer.DefineProperty(
      u"Left",
      [this, hi](TReader& r) {
        designInfo_ = static_cast<Integer>((Cardinal{hi(designInfo_)} << 16) | static_cast<Word>(r.ReadInteger()));
      },
      [this, lo](TWriter& w) { w.WriteInteger(lo(designInfo_)); },
      lo(designInfo_) != lo(info));
  filer.DefineProperty(
      u"Top",
      [this, lo](TReader& r) {
        designInfo_ = static_cast<Integer>((Cardinal{static_cast<Word>(r.ReadInteger())} << 16) | lo(designInfo_));
      },
      [this, hi](TWriter& w) { w.WriteInteger(hi(designInfo_)); },
      hi(designInfo_) != hi(info));
}

TComponent* CreateComponent(TClass cls, TComponent* owner) {
  if (!cls->InheritsFrom(TComponent::StaticClass()) || !cls->CanCreate())
    throw EComponentError(u"%s is not a component class", {cls->ClassName()});
  return static_cast<TComponent*>(cls->Create(owner));
}

TComponent* CreateComponent(const UnicodeString& className, TComponent* owner) {
  return CreateComponent(FindClass(className), owner);
}

TComponent* FindNestedComponent(TComponent* root, const UnicodeString& namePath) {
  if (namePath.empty()) return nullptr;
  TComponent* current = root;
  size_t start = 0;
  while (current) {
    size_t dot = namePath.find(u'.', start);
    size_t arrow = namePath.find(u"->", start);
    size_t end = std::min(dot, arrow);
    UnicodeString part = namePath.substr(start, end == UnicodeString::npos ? UnicodeString::npos : end - start);
    TComponent* next = current->FindComponent(part);
    if (!next && SameText(part, u"Owner")) next = current;
    current = next;
    if (end == UnicodeString::npos) break;
    start = end + (end == arrow ? 2 : 1);
  }
  return current;
}

UnicodeString MakeUniqueName(const UnicodeString& name,
                             const std::function<bool(const UnicodeString&)>& isTaken) {
  if (!isTaken(name)) return name;
  for (int i = 1;; ++i) {
    UnicodeString candidate = Format(u"%s_%d", {name, i});
    if (!isTaken(candidate)) return candidate;
  }
}

// ---- Collections -----------------------------------------------------------------------

LUMIVO_IMPLEMENT_CLASS(TCollectionItem)
LUMIVO_IMPLEMENT_CLASS(TCollection)
LUMIVO_IMPLEMENT_CLASS(TOwnedCollection)

TCollectionItem::TCollectionItem(TCollection* collection) {
  // The class check of SetCollection cannot run here: while this
  // constructor runs the object is not yet of its final class. The item
  // class's own constructor is what the collection calls anyway.
  if (collection) collection->InsertItem(this);
}

TCollectionItem::~TCollectionItem() {
  if (collection_) collection_->RemoveItem(this);
}

void TCollectionItem::SetCollection(TCollection* value) {
  if (value == collection_) return;
  if (value && !InheritsFrom(value->ItemClass())) throw EListError(u"Invalid property value");
  if (collection_) collection_->RemoveItem(this);
  if (value) value->InsertItem(this);
}

int TCollectionItem::Index() const {
  if (!collection_) return -1;
  auto& items = collection_->items_;
  auto it = std::find(items.begin(), items.end(), this);
  return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

void TCollectionItem::SetIndex(int value) {
  int current = Index();
  if (current < 0 || current == value) return;
  auto& items = collection_->items_;
  if (value < 0 || value >= static_cast<int>(items.size())) IndexError(value);
  items.erase(items.begin() + current);
  items.insert(items.begin() + value, this);
  Changed(true);
}

UnicodeString TCollectionItem::DisplayName() const { return ClassName(); }

UnicodeString TCollectionItem::GetNamePath() {
  if (!collection_) return ClassName();
  return Format(u"%s[%d]", {collection_->GetNamePath(), Index()});
}

TPersistent* TCollectionItem::GetOwner() { return collection_; }

void TCollectionItem::Changed(bool allItems) {
  if (collection_ && collection_->updateCount_ == 0) collection_->Update(allItems ? nullptr : this);
}

TCollection::TCollection(TClass itemClass) : itemClass_(itemClass) {}

TCollection::~TCollection() {
  updateCount_ = 1;  // no Update calls while the items go
  while (!items_.empty()) delete items_.back();
}

TCollectionItem* TCollection::Items(int index) const {
  if (index < 0 || index >= Count()) IndexError(index);
  return items_[static_cast<size_t>(index)];
}

TCollectionItem* TCollection::Add() {
  if (!itemClass_->InheritsFrom(TCollectionItem::StaticClass()))
    throw EListError(u"Invalid property value");
  return static_cast<TCollectionItem*>(itemClass_->Create(this));
}

TCollectionItem* TCollection::Insert(int index) {
  TCollectionItem* item = Add();
  item->SetIndex(index);
  return item;
}

void TCollection::Delete(int index) {
  TCollectionItem* item = Items(index);
  Notify(item, cnDeleting);
  delete item;
}

void TCollection::Clear() {
  if (items_.empty()) return;
  BeginUpdate();
  try {
    while (!items_.empty()) delete items_.back();
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

TCollectionItem* TCollection::FindItemID(int id) const {
  for (TCollectionItem* item : items_)
    if (item->id_ == id) return item;
  return nullptr;
}

void TCollection::EndUpdate() {
  if (updateCount_ > 0) --updateCount_;
  Changed();
}

void TCollection::Changed() {
  if (updateCount_ == 0) Update(nullptr);
}

void TCollection::InsertItem(TCollectionItem* item) {
  items_.push_back(item);
  item->collection_ = this;
  item->id_ = nextID_++;
  Notify(item, cnAdded);
  Changed();
}

void TCollection::RemoveItem(TCollectionItem* item) {
  Notify(item, cnExtracting);
  auto it = std::find(items_.begin(), items_.end(), item);
  if (it != items_.end()) items_.erase(it);
  item->collection_ = nullptr;
  Changed();
}

void TCollection::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TCollection*>(source);
  if (!other) {
    TPersistent::Assign(source);
    return;
  }
  if (other == this) return;
  BeginUpdate();
  try {
    Clear();
    for (int i = 0; i < other->Count(); ++i) Add()->Assign(other->Items(i));
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

UnicodeString TCollection::PropName() {
  TPersistent* owner = GetOwner();
  if (!owner) return UnicodeString();
  for (const TPropInfo* prop : GetPropList(owner->ClassType(), {tkClass}))
    if (GetObjectProp(owner, prop) == this) return prop->Name;
  return UnicodeString();
}

UnicodeString TCollection::GetNamePath() {
  TPersistent* owner = GetOwner();
  if (!owner) return ClassName();
  UnicodeString ownerPath = owner->GetNamePath();
  if (ownerPath.empty()) return ClassName();
  UnicodeString prop = PropName();
  if (prop.empty()) return ClassName();
  return ownerPath + u"." + prop;
}
