#pragma once
// Components and collections: ownership and names, notifications, the
// component state of streaming and design, and collections of persistent
// items. Persistent objects and the filer interface are in
// platform/rtl/Persistent.h; published properties and the class registry
// in platform/rtl/TypInfo.h.
#include <functional>
#include <vector>

#include "platform/rtl/Persistent.h"
#include "platform/rtl/Sets.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/System.h"

LUMIVO_EXCEPTION_CLASS(EComponentError, Exception)

enum TOperation { opInsert, opRemove };

enum TComponentStateItem {
  csLoading, csReading, csWriting, csDestroying, csDesigning, csAncestor, csUpdating,
  csFixups, csFreeNotification, csInline, csDesignInstance
};
using TComponentState = TSet<TComponentStateItem>;

enum TComponentStyleItem { csInheritable, csCheckPropAvail, csSubComponent, csTransient };
using TComponentStyle = TSet<TComponentStyleItem>;

using TGetChildProc = std::function<void(TComponent* child)>;

// A component: owned by another component (which frees it), named uniquely
// among its owner's components, told of insertions and removals.
//
// Freeing: a component sets csDestroying on itself and the components it
// owns, tells the components that asked for free notification, frees its
// owned components (last created first) and leaves its owner, which tells
// its own components. C++ runs this after the destructors of derived
// classes; a class whose destructor needs the owned components gone first
// calls Destroying() and DestroyComponents() at its start.
class TComponent : public TPersistent {
  LUMIVO_CLASS(TComponent, TPersistent)

public:
  using TCreateArg = TComponent*;  // the virtual constructor's argument: the owner

  explicit TComponent(TComponent* owner);
  ~TComponent() override;

  // ---- Ownership
  TComponent* Owner() const { return owner_; }
  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent* Components(int index) const;  // EListError "List index out of bounds (%d)"
  int ComponentIndex() const;                // position in the owner's list, -1 without owner
  void SetComponentIndex(int index);         // clamped to the owner's list
  // The owned component of that name, A-Z case ignored; nil for "".
  TComponent* FindComponent(const UnicodeString& name) const;
  // Takes a component into this one's list (leaving its former owner first);
  // its name must be unique here. Sends opInsert.
  void InsertComponent(TComponent* component);
  // Sends opRemove, then takes the component out of the list.
  void RemoveComponent(TComponent* component);
  void DestroyComponents();  // frees the owned components, last first
  void Destroying();         // csDestroying here and in the owned components

  // ---- Name and tag
  const UnicodeString& Name() const { return name_; }
  // Empty or a valid identifier (EComponentError "'%s' is not a valid
  // component name"), unique among the owner's components, A-Z case ignored
  // (EComponentError "A component named %s already exists"). The owner's
  // published field of the new name is set to this component.
  virtual void SetName(const UnicodeString& newName);
  NativeInt Tag() const { return tag_; }
  void SetTag(NativeInt value) { tag_ = value; }

  // ---- State
  TComponentState ComponentState() const { return state_; }
  // For readers and writers: csLoading, csReading, csWriting, ...
  void IncludeState(TComponentStateItem item) { state_.Include(item); }
  void ExcludeState(TComponentStateItem item) { state_.Exclude(item); }
  TComponentStyle ComponentStyle() const { return style_; }
  void SetSubComponent(bool value);
  void SetDesigning(bool value, bool setChildren = true);
  void SetAncestor(bool value);  // with the owned components
  void SetInline(bool value);
  virtual void Updating() { state_.Include(csUpdating); }
  virtual void Updated() { state_.Exclude(csUpdating); }
  // Called once when the loading pass that read this component has ended;
  // clears csLoading.
  virtual void Loaded();

  // ---- Notifications
  // Told when a component is inserted into or removed from this one or,
  // after FreeNotification, when a subscribed component is freed. The
  // default passes the news on to the owned components, and on opRemove
  // drops the free-notification link with that component.
  virtual void Notification(TComponent* component, TOperation operation);
  // Asks to be told (component->Notification(this, opRemove)) when this one
  // is freed; works both ways. Not needed between components of one owner.
  void FreeNotification(TComponent* component);
  void RemoveFreeNotification(TComponent* component);

  // ---- Streaming hooks
  // The components written as this one's children, in order.
  virtual void GetChildren(const TGetChildProc& proc, TComponent* root) {}
  virtual TComponent* GetChildOwner() { return nullptr; }  // owner for children read; nil = the root
  virtual TComponent* GetChildParent() { return this; }    // parent for children read
  virtual void SetChildOrder(TComponent* child, int order) {}
  virtual TComponent* GetParentComponent() const { return nullptr; }
  virtual bool HasParent() const { return false; }
  virtual void SetParentComponent(TComponent* value) {}
  // Reading a component: set-up, reader.ReadData(this), finishing steps.
  virtual void ReadState(TReader& reader);
  virtual void WriteState(TWriter& writer);
  // Left and Top of components without a window (their design position).
  void DefineProperties(TFiler& filer) override;
  Integer DesignInfo() const { return designInfo_; }
  void SetDesignInfo(Integer value) { designInfo_ = value; }

  UnicodeString GetNamePath() override { return name_; }
  TPersistent* GetOwner() override { return owner_; }

  // Called on the owner before a component is renamed or inserted (curName
  // "") or removed (newName ""); raises on a duplicate.
  virtual void ValidateRename(TComponent* component, const UnicodeString& curName,
                              const UnicodeString& newName);

protected:
  virtual void ChangeName(const UnicodeString& newName) { name_ = newName; }
  virtual void ValidateContainer(TComponent* container) {}
  // Sets (or clears) the owner's published field named like this component.
  void SetReference(bool enable);

private:
  void Insert(TComponent* component);
  void Remove(TComponent* component);
  void RemoveNotification(TComponent* component);

  TComponent* owner_ = nullptr;
  std::vector<TComponent*> components_;
  std::vector<TComponent*> freeNotifies_;
  UnicodeString name_;
  NativeInt tag_ = 0;
  Integer designInfo_ = 0;
  TComponentState state_;
  TComponentStyle style_ = {csInheritable};
};

// The virtual constructor: a new component of that class (or registered
// class name) with the owner. EComponentError "%s is not a component class"
// for a class that is not a component or cannot be created.
TComponent* CreateComponent(TClass cls, TComponent* owner);
TComponent* CreateComponent(const UnicodeString& className, TComponent* owner);

// The component a name path leads to from root: names separated by "." or
// "->", each looked up (A-Z case ignored) among the components owned by the
// one before; a part "Owner" that names no component stands for the one
// before itself. Nil when a part is not found or the path is empty.
TComponent* FindNestedComponent(TComponent* root, const UnicodeString& namePath);

// name itself when isTaken refuses it, else the first free of "name_1",
// "name_2", ...
UnicodeString MakeUniqueName(const UnicodeString& name,
                             const std::function<bool(const UnicodeString&)>& isTaken);

// ---- Collections -------------------------------------------------------------------
class TCollection;

enum TCollectionNotification { cnAdded, cnExtracting, cnDeleting };

class TCollectionItem : public TPersistent {
  LUMIVO_CLASS(TCollectionItem, TPersistent)

public:
  using TCreateArg = TCollection*;  // the virtual constructor's argument: the collection

  // Joins the collection (when given) as its last item.
  explicit TCollectionItem(TCollection* collection);
  ~TCollectionItem() override;  // leaves the collection

  TCollection* Collection() const { return collection_; }
  // Moves the item to another collection (its item class must suit:
  // EListError "Invalid property value").
  void SetCollection(TCollection* value);
  int ID() const { return id_; }  // unique in the collection, never reused
  int Index() const;              // -1 outside a collection
  virtual void SetIndex(int value);
  virtual UnicodeString DisplayName() const;  // the class name unless overridden
  virtual void SetDisplayName(const UnicodeString& value) { Changed(false); }
  // "<collection's name path>[<index>]"
  UnicodeString GetNamePath() override;
  TPersistent* GetOwner() override;

protected:
  // Tells the collection (outside BeginUpdate/EndUpdate): Update(this), or
  // Update(nil) when allItems.
  void Changed(bool allItems);

private:
  friend class TCollection;
  TCollection* collection_ = nullptr;
  int id_ = 0;
};

class TCollection : public TPersistent {
  LUMIVO_CLASS(TCollection, TPersistent)

public:
  // Items are created through itemClass's virtual constructor.
  explicit TCollection(TClass itemClass);
  ~TCollection() override;

  TClass ItemClass() const { return itemClass_; }
  int Count() const { return static_cast<int>(items_.size()); }
  TCollectionItem* Items(int index) const;  // EListError "List index out of bounds (%d)"
  void SetItem(int index, TCollectionItem* value) { Items(index)->Assign(value); }
  TCollectionItem* Add();
  TCollectionItem* Insert(int index);
  void Delete(int index);
  void Clear();
  TCollectionItem* FindItemID(int id) const;

  // Update runs once when the outermost EndUpdate is reached.
  virtual void BeginUpdate() { ++updateCount_; }
  virtual void EndUpdate();
  int UpdateCount() const { return updateCount_; }

  // From another collection: cleared, then one item added and assigned per
  // source item, inside one BeginUpdate/EndUpdate.
  void Assign(TPersistent* source) override;
  // "<owner's name path>.<property name>", or the class name when the
  // collection has no owner or the owner publishes no property holding it.
  UnicodeString GetNamePath() override;
  // The name of the owner's published property that holds this collection.
  UnicodeString PropName();

protected:
  // After a change: item is the changed item, nil for the whole collection.
  virtual void Update(TCollectionItem* item) {}
  virtual void Notify(TCollectionItem* item, TCollectionNotification action) {}
  virtual void Changed();

private:
  friend class TCollectionItem;
  void InsertItem(TCollectionItem* item);
  void RemoveItem(TCollectionItem* item);

  TClass itemClass_;
  std::vector<TCollectionItem*> items_;
  int updateCount_ = 0;
  int nextID_ = 0;
};

// A collection that knows its owner (for name paths and streaming).
class TOwnedCollection : public TCollection {
  LUMIVO_CLASS(TOwnedCollection, TCollection)

public:
  TOwnedCollection(TPersistent* owner, TClass itemClass) : TCollection(itemClass), owner_(owner) {}
  TPersistent* GetOwner() override { return owner_; }

private:
  TPersistent* owner_;
};
