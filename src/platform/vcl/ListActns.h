#pragma once
// List actions: an action that holds a list of entries (caption, image,
// data) and the index of the chosen one, shared by the list controls linked
// to it. A static list action keeps its entries in a collection; a virtual
// one asks OnGetItemCount and OnGetItem for them. The link of a list control
// (TListActionLink and the links of the controls derived from it) fills the
// control from the action when it is linked and again whenever the entries
// change, and keeps the control's chosen item with the action's ItemIndex;
// a control tells its link when the user chooses an item.
//
// Main thread only. The action owns its entries; links live in their
// controls and leave the action when they go.
#include <functional>
#include <memory>

#include "platform/vcl/ActnList.h"

class TCustomListAction;
class TCustomImageList;
class TCustomListControl;

// ---- Entries ------------------------------------------------------------------------------------------
class TListControlItem : public TCollectionItem {
  LUMIVO_CLASS(TListControlItem, TCollectionItem)

public:
  explicit TListControlItem(TCollection* collection);
  UnicodeString Caption() const { return caption_; }
  void SetCaption(const UnicodeString& value);
  Integer ImageIndex() const { return imageIndex_; }
  void SetImageIndex(Integer value);
  Pointer Data() const { return data_; }
  void SetData(Pointer value) { data_ = value; }
  UnicodeString DisplayName() const override { return caption_; }
  void Assign(TPersistent* source) override;
  using TPersistent::Assign;

private:
  UnicodeString caption_;
  Integer imageIndex_ = -1;
  Pointer data_ = nullptr;
};

// The entries of a static list action; every change refills its clients.
class TListControlItems : public TCollection {
  LUMIVO_CLASS(TListControlItems, TCollection)

public:
  explicit TListControlItems(TCustomListAction* action);
  TListControlItem* Add() { return static_cast<TListControlItem*>(TCollection::Add()); }
  TListControlItem* AddItem(const UnicodeString& caption, Integer imageIndex = -1, Pointer data = nullptr);
  TListControlItem* Items(int index) const { return static_cast<TListControlItem*>(TCollection::Items(index)); }
  TPersistent* GetOwner() override;

protected:
  void Update(TCollectionItem* item) override;

private:
  TCustomListAction* action_;
};

// ---- Actions ------------------------------------------------------------------------------------------
using TItemSelectedEvent = std::function<void(TObject* sender, int index)>;
using TGetItemCountEvent = std::function<void(TCustomListAction* sender, int& count)>;
using TGetVirtualItemEvent =
    std::function<void(TCustomListAction* sender, int index, UnicodeString& caption, Integer& imageIndex, Pointer& data)>;

class TListActionLink;

class TCustomListAction : public TCustomAction {
  LUMIVO_CLASS(TCustomListAction, TCustomAction)

public:
  explicit TCustomListAction(TComponent* owner) : TCustomAction(owner) {}

  TCustomImageList* Images() const { return images_; }
  void SetImages(TCustomImageList* value);
  // The chosen entry (-1 none): shown chosen in every linked control; a
  // change fires OnItemSelected.
  int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int value);
  // The entries.
  virtual int Count() = 0;
  virtual void GetItem(int index, UnicodeString& caption, Integer& imageIndex, Pointer& data) = 0;
  UnicodeString Strings(int index);

  TItemSelectedEvent OnItemSelected;
  TGetItemCountEvent OnGetItemCount;

  // The linked controls show the entries afresh.
  void RefillClients();

protected:
  template <class F>
  void ForListLinks(F f);

private:
  TCustomImageList* images_ = nullptr;
  int itemIndex_ = -1;
};

class TCustomStaticListAction : public TCustomListAction {
  LUMIVO_CLASS(TCustomStaticListAction, TCustomListAction)

public:
  explicit TCustomStaticListAction(TComponent* owner);
  ~TCustomStaticListAction() override;
  TListControlItems* Items() const { return items_.get(); }
  int Count() override;
  void GetItem(int index, UnicodeString& caption, Integer& imageIndex, Pointer& data) override;

private:
  std::unique_ptr<TListControlItems> items_;
};

class TStaticListAction : public TCustomStaticListAction {
  LUMIVO_CLASS(TStaticListAction, TCustomStaticListAction)

public:
  explicit TStaticListAction(TComponent* owner) : TCustomStaticListAction(owner) {}
};

// The entries come from the events: OnGetItemCount, then OnGetItem for each.
class TCustomVirtualListAction : public TCustomListAction {
  LUMIVO_CLASS(TCustomVirtualListAction, TCustomListAction)

public:
  explicit TCustomVirtualListAction(TComponent* owner) : TCustomListAction(owner) {}
  int Count() override;
  void GetItem(int index, UnicodeString& caption, Integer& imageIndex, Pointer& data) override;

  TGetVirtualItemEvent OnGetItem;
};

class TVirtualListAction : public TCustomVirtualListAction {
  LUMIVO_CLASS(TVirtualListAction, TCustomVirtualListAction)

public:
  explicit TVirtualListAction(TComponent* owner) : TCustomVirtualListAction(owner) {}
};

// ---- The link of a list control ------------------------------------------------------------------------
class TListActionLink : public TControlActionLink {
public:
  explicit TListActionLink(TControl* client) : TControlActionLink(client) {}

  // Linking a list action fills the control from it.
  void SetAction(TBasicAction* value) override;
  TCustomListAction* ListAction() const { return dynamic_cast<TCustomListAction*>(Action()); }
  // The user chose item index in the control: the action takes it.
  void ItemChosen(int index);

  // The control emptied and filled with the action's entries, its images
  // and chosen item.
  void Refill();
  virtual void SetImages(TCustomImageList* value) {}
  virtual void SetItemIndex(int value);

protected:
  virtual void ClearItems();
  virtual void AddItem(const UnicodeString& caption, Integer imageIndex, Pointer data);

private:
  bool choosing_ = false;  // the action is told of the control's choice: no echo back
};
