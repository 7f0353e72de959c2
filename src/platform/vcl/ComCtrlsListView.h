#pragma once
// The control library's list view: TCustomListView / TListView on a window
// of the "SysListView32" class (platform/user/CommCtrlListView.h), with its
// items (TListItems / TListItem, sub-items as strings), report columns
// (TListColumns / TListColumn), groups (TListGroups / TListGroup) and icon
// options (TIconOptions).
//
// Items are objects owned by TListItems. The window holds one entry per item
// with the object in its parameter, its text and image as callbacks
// (answered from the object through LVN_GETDISPINFO) and its states
// (selected, focused, cut, drop-highlighted, check box) in the window. When
// the window goes (DestroyWnd: a property change that re-creates it, or the
// parent going) the items move into the collection with their states and
// return into the next window. Items added before a window can exist wait in
// the collection the same way. In owner-data mode (OwnerData) the window
// knows only the count: every item asked for is the view's temporary item,
// filled through OnData.
//
// Columns and groups are collections; the window gets them whenever it is
// made. The header child of a report is subclassed: every message of it
// passes HeaderWndProc first (a descendant paints or limits it there); the
// label editor likewise passes EditWndProc.
//
// Everything runs on the main thread; the control frees its items, columns
// and groups with itself.
#include <functional>
#include <memory>
#include <vector>

#include "platform/user/CommCtrlListView.h"
// THitTest, TSortType, the custom-draw stages and states: shared with the tree view.
#include "platform/vcl/ComCtrlsTypes.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/StdCtrls.h"

class TCustomListView;
class TListItems;
class TListItem;
class TListColumn;

enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };
extern const TEnumTypeInfo ViewStyleTypeInfo;
enum TItemState { isNone, isCut, isDropHilited, isFocused, isSelected, isActivating };
using TItemStates = TSet<TItemState>;
enum TItemChange { ctText, ctImage, ctState };
enum TListArrangement { arAlignBottom, arAlignLeft, arAlignRight, arAlignTop, arDefault, arSnapToGrid };
enum TIconArrangement { iaTop, iaLeft };
extern const TEnumTypeInfo IconArrangementTypeInfo;
enum TDisplayCode { drBounds, drIcon, drLabel, drSelectBounds };
enum TItemFind { ifData, ifPartialString, ifExactString, ifNearest };
enum TSearchDirection { sdLeft, sdRight, sdAbove, sdBelow, sdAll };
enum TCustomDrawTarget { dtControl, dtItem, dtSubItem };
enum TItemRequestItem { irText, irImage, irParam, irState, irIndent };
using TItemRequest = TSet<TItemRequestItem>;
// Column widths: a positive width, or sized to the texts (and the caption).
using TWidth = int;
constexpr TWidth ColumnTextWidth = LVSCW_AUTOSIZE;
constexpr TWidth ColumnHeaderWidth = LVSCW_AUTOSIZE_USEHEADER;

// ---- Events
using TLVNotifyEvent = std::function<void(TObject* sender, TListItem* item)>;
using TLVDeletedEvent = TLVNotifyEvent;
using TLVCheckedItemEvent = TLVNotifyEvent;
using TLVChangeEvent = std::function<void(TObject* sender, TListItem* item, TItemChange change)>;
using TLVChangingEvent = std::function<void(TObject* sender, TListItem* item, TItemChange change, bool& allowChange)>;
using TLVSelectItemEvent = std::function<void(TObject* sender, TListItem* item, bool selected)>;
using TLVColumnClickEvent = std::function<void(TObject* sender, TListColumn* column)>;
using TLVColumnRClickEvent = std::function<void(TObject* sender, TListColumn* column, TPoint point)>;
using TLVCompareEvent = std::function<void(TObject* sender, TListItem* item1, TListItem* item2, int data, int& compare)>;
using TLVCustomDrawEvent = std::function<void(TCustomListView* sender, const TRect& rect, bool& defaultDraw)>;
using TLVCustomDrawItemEvent =
    std::function<void(TCustomListView* sender, TListItem* item, TCustomDrawState state, bool& defaultDraw)>;
using TLVCustomDrawSubItemEvent = std::function<void(TCustomListView* sender, TListItem* item, int subItem,
                                                     TCustomDrawState state, bool& defaultDraw)>;
using TLVAdvancedCustomDrawEvent =
    std::function<void(TCustomListView* sender, const TRect& rect, TCustomDrawStage stage, bool& defaultDraw)>;
using TLVAdvancedCustomDrawItemEvent = std::function<void(TCustomListView* sender, TListItem* item,
                                                          TCustomDrawState state, TCustomDrawStage stage,
                                                          bool& defaultDraw)>;
using TLVAdvancedCustomDrawSubItemEvent = std::function<void(TCustomListView* sender, TListItem* item, int subItem,
                                                             TCustomDrawState state, TCustomDrawStage stage,
                                                             bool& defaultDraw)>;
using TLVOwnerDataEvent = TLVNotifyEvent;
using TLVOwnerDataFindEvent = std::function<void(TObject* sender, TItemFind find, const UnicodeString& findString,
                                                 const TPoint& findPosition, Pointer findData, int startIndex,
                                                 TSearchDirection direction, bool wrap, int& index)>;
using TLVOwnerDataHintEvent = std::function<void(TObject* sender, int startIndex, int endIndex)>;
using TLVOwnerDataStateChangeEvent = std::function<void(TObject* sender, int startIndex, int endIndex,
                                                        TItemStates oldState, TItemStates newState)>;
using TLVEditedEvent = std::function<void(TObject* sender, TListItem* item, UnicodeString& s)>;
using TLVEditingEvent = std::function<void(TObject* sender, TListItem* item, bool& allowEdit)>;
using TLVInfoTipEvent = std::function<void(TObject* sender, TListItem* item, UnicodeString& infoTip)>;
using TLVCreateItemClassEvent = std::function<void(TCustomListView* sender, TClass& itemClass)>;
// A sort's comparison: negative, zero or positive as item1 sorts before, with or after item2.
using TLVCompare = int (*)(LPARAM item1, LPARAM item2, LPARAM data);

// ---- Items ----------------------------------------------------------------------------------------
// The sub-item texts of an item; every change shows in the view.
class TSubItems : public TStringList {
  LUMIVO_CLASS(TSubItems, TStringList)

public:
  explicit TSubItems(TListItem* owner = nullptr) : owner_(owner) {}
  int Add(const UnicodeString& s) override;
  int AddObject(const UnicodeString& s, TObject* obj) override;
  void Put(int index, const UnicodeString& s) override;
  void Insert(int index, const UnicodeString& s) override;
  void Delete(int index) override;
  void Clear() override;
  // The image of a sub-item (-1 none).
  int ImageIndex(int index) const;
  void SetImageIndex(int index, int value);

protected:
  void Changed() override;

private:
  TListItem* owner_;
  std::vector<int> images_;
};

class TListItem : public TPersistent {
  LUMIVO_CLASS(TListItem, TPersistent)

public:
  using TCreateArg = TListItems*;
  explicit TListItem(TListItems* owner);
  ~TListItem() override;

  TListItems* Owner() const { return owner_; }
  TCustomListView* ListView() const;
  // The item's place in the view; -1 for the owner-data view's temporary item.
  int Index() const;
  // The window's entry of this item; -1 while there is no window.
  int WindowIndex() const;

  UnicodeString Caption() const { return caption_; }
  void SetCaption(const UnicodeString& value);
  TStrings* SubItems() const { return subItems_.get(); }
  void SetSubItems(TStrings* value);
  int SubItemImages(int index) const { return subItems_->ImageIndex(index); }
  void SetSubItemImages(int index, int value) { subItems_->SetImageIndex(index, value); }
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int value);
  int StateIndex() const;
  void SetStateIndex(int value);
  int OverlayIndex() const { return overlayIndex_; }
  void SetOverlayIndex(int value);
  int Indent() const { return indent_; }
  void SetIndent(int value);
  Pointer Data() const { return data_; }
  void SetData(Pointer value);
  int GroupID() const { return groupID_; }
  void SetGroupID(int value);
  bool Checked() const;
  void SetChecked(bool value);
  bool Selected() const { return GetState(isSelected); }
  void SetSelected(bool value) { SetState(isSelected, value); }
  bool Focused() const { return GetState(isFocused); }
  void SetFocused(bool value) { SetState(isFocused, value); }
  bool Cut() const { return GetState(isCut); }
  void SetCut(bool value) { SetState(isCut, value); }
  bool DropTarget() const { return GetState(isDropHilited); }
  void SetDropTarget(bool value) { SetState(isDropHilited, value); }
  bool GetState(TItemState state) const;
  void SetState(TItemState state, bool value);
  // The icon-view position (the item's cell), in view coordinates.
  TPoint Position() const;
  void SetPosition(const TPoint& value);
  TPoint GetPosition() const { return Position(); }
  TRect DisplayRect(TDisplayCode code) const;
  bool EditCaption();
  void CancelEdit();
  void MakeVisible(bool partialOK);
  void Update();
  void Delete();
  bool Deleting() const { return deleting_; }

  void Assign(TPersistent* source) override;
  using TPersistent::Assign;

protected:
  // The state bits the window has (or the item keeps while there is none).
  UINT WindowState(UINT mask) const;
  void SetWindowState(UINT state, UINT mask);
  // The fields of lv (mask) into the window's entry of this item, when there is one.
  void SetWindowFields(LVITEMW& lv);

private:
  friend class TListItems;
  friend class TCustomListView;
  friend class TSubItems;
  void SubItemsChanged();

  TListItems* owner_;
  UnicodeString caption_;
  std::unique_ptr<TSubItems> subItems_;
  int imageIndex_ = -1;
  int overlayIndex_ = -1;
  int indent_ = 0;
  int groupID_ = -1;
  Pointer data_ = nullptr;
  UINT savedState_ = 0;  // LVIS_* bits while there is no window
  TPoint savedPosition_{};
  bool hasSavedPosition_ = false;
  bool deleting_ = false;
  bool temporary_ = false;  // the owner-data view's item
  int temporaryIndex_ = -1;
};

class TListItems : public TPersistent {
  LUMIVO_CLASS(TListItems, TPersistent)

public:
  explicit TListItems(TCustomListView* owner);
  ~TListItems() override;

  TCustomListView* Owner() const { return owner_; }
  int Count() const;
  // Owner data: the number of items the window shows.
  void SetCount(int value);
  TListItem* Item(int index) const;
  TListItem* operator[](int index) const { return Item(index); }
  TListItem* Add();
  TListItem* Insert(int index);
  // Adds an item made outside (nil: a new one) at index (-1: the end).
  TListItem* AddItem(TListItem* item, int index = -1);
  void Delete(int index);
  void Clear();
  int IndexOf(const TListItem* item) const;
  // Nested: the first BeginUpdate stops redrawing, the last EndUpdate redraws.
  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return updateCount_; }
  void Assign(TPersistent* source) override;
  using TPersistent::Assign;

protected:
  virtual void SetUpdateState(bool updating);

private:
  friend class TCustomListView;
  friend class TListItem;
  // Puts the item into the window at index; the window's index.
  int InsertIntoWindow(TListItem* item, int index);
  TCustomListView* owner_;
  int updateCount_ = 0;
  // The items while there is no window (their states in savedState_).
  std::vector<TListItem*> pending_;
};

// ---- Columns --------------------------------------------------------------------------------------
class TListColumn : public TCollectionItem {
  LUMIVO_CLASS(TListColumn, TCollectionItem)

public:
  explicit TListColumn(TCollection* collection);
  ~TListColumn() override;

  UnicodeString Caption() const { return caption_; }
  void SetCaption(const UnicodeString& value);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment value);
  // The width on screen (the window's, when it has one).
  TWidth Width() const;
  void SetWidth(TWidth value);
  // What was asked: a width, ColumnTextWidth or ColumnHeaderWidth.
  TWidth WidthType() const { return widthType_; }
  void SetWidthType(TWidth value);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool value);
  TWidth MinWidth() const { return minWidth_; }
  void SetMinWidth(TWidth value);
  TWidth MaxWidth() const { return maxWidth_; }
  void SetMaxWidth(TWidth value);
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int value);
  Integer Tag() const { return tag_; }
  void SetTag(Integer value) { tag_ = value; }
  // The column's index in the window: the sub-item it shows (0: the
  // caption). Its place in the collection is the place it is shown at,
  // which a header drag changes; the sub-item it shows stays.
  int SubItemIndex() const { return subItem_; }
  UnicodeString DisplayName() const override;
  void Assign(TPersistent* source) override;
  using TPersistent::Assign;

protected:
  // The column's fields into the window (its width after the limits).
  virtual void DoChange();

private:
  friend class TCustomListView;
  friend class TListColumns;
  TCustomListView* ListView() const;
  // The width from the window, within the limits; a user's resize also sets WidthType.
  void ReadWidth(bool byUser);

  UnicodeString caption_;
  TAlignment alignment_ = taLeftJustify;
  TWidth width_ = 50;
  TWidth widthType_ = 50;
  bool autoSize_ = false;
  TWidth minWidth_ = 0;
  TWidth maxWidth_ = 0;
  int imageIndex_ = -1;
  Integer tag_ = 0;
  int subItem_ = 0;
};

class TListColumns : public TCollection {
  LUMIVO_CLASS(TListColumns, TCollection)

public:
  explicit TListColumns(TCustomListView* owner);
  // A descendant view's columns of its own item class (derived from TListColumn).
  TListColumns(TCustomListView* owner, TClass itemClass);
  TListColumn* Add() { return static_cast<TListColumn*>(TCollection::Add()); }
  TListColumn* Items(int index) const { return static_cast<TListColumn*>(TCollection::Items(index)); }
  TListColumn* operator[](int index) const { return Items(index); }
  TCustomListView* Owner() const { return owner_; }
  TPersistent* GetOwner() override;

protected:
  void Update(TCollectionItem* item) override;
  // A new column shows the next sub-item; a column that goes takes its
  // sub-item index with it and the ones after it move up.
  void Notify(TCollectionItem* item, TCollectionNotification action) override;

private:
  TCustomListView* owner_;
};

// ---- Groups ---------------------------------------------------------------------------------------
class TListGroup : public TCollectionItem {
  LUMIVO_CLASS(TListGroup, TCollectionItem)

public:
  explicit TListGroup(TCollection* collection);
  ~TListGroup() override;
  UnicodeString Header() const { return header_; }
  void SetHeader(const UnicodeString& value);
  UnicodeString Footer() const { return footer_; }
  void SetFooter(const UnicodeString& value);
  // An ID another group has is refused (EListError); the group's items move to the new ID.
  int GroupID() const { return groupID_; }
  void SetGroupID(int value);
  TAlignment HeaderAlign() const { return headerAlign_; }
  void SetHeaderAlign(TAlignment value);
  UnicodeString DisplayName() const override;
  void Assign(TPersistent* source) override;
  using TPersistent::Assign;

private:
  friend class TCustomListView;
  friend class TListGroups;
  TCustomListView* ListView() const;
  void Push(bool insert);
  UnicodeString header_;
  UnicodeString footer_;
  int groupID_ = 0;
  TAlignment headerAlign_ = taLeftJustify;
};

class TListGroups : public TCollection {
  LUMIVO_CLASS(TListGroups, TCollection)

public:
  explicit TListGroups(TCustomListView* owner);
  // A descendant view's groups of its own item class (derived from TListGroup).
  TListGroups(TCustomListView* owner, TClass itemClass);
  TListGroup* Add() { return static_cast<TListGroup*>(TCollection::Add()); }
  TListGroup* Items(int index) const { return static_cast<TListGroup*>(TCollection::Items(index)); }
  TListGroup* FindItemByID(int id) const;
  TCustomListView* Owner() const { return owner_; }
  TPersistent* GetOwner() override;

protected:
  void Update(TCollectionItem* item) override;

private:
  friend class TListGroup;
  int NextGroupID() const;
  TCustomListView* owner_;
};

// ---- Icon options ---------------------------------------------------------------------------------
class TIconOptions : public TPersistent {
  LUMIVO_CLASS(TIconOptions, TPersistent)

public:
  explicit TIconOptions(TCustomListView* owner) : owner_(owner) {}
  TIconArrangement Arrangement() const { return arrangement_; }
  void SetArrangement(TIconArrangement value);
  bool AutoArrange() const { return autoArrange_; }
  void SetAutoArrange(bool value);
  bool WrapText() const { return wrapText_; }
  void SetWrapText(bool value);
  void Assign(TPersistent* source) override;
  using TPersistent::Assign;

private:
  TCustomListView* owner_;
  TIconArrangement arrangement_ = iaTop;
  bool autoArrange_ = false;
  bool wrapText_ = true;
};

// ---- The list view --------------------------------------------------------------------------------
class TCustomListView : public TCustomMultiSelectListControl {
  LUMIVO_CLASS(TCustomListView, TCustomMultiSelectListControl)
  LUMIVO_MESSAGES(TCustomListView)

public:
  explicit TCustomListView(TComponent* owner);
  ~TCustomListView() override;

  // ---- Contents
  TListItems* Items() const { return items_.get(); }
  void SetItems(TListItems* value) { items_->Assign(value); }
  TListColumns* Columns() const { return columns_.get(); }
  // The column showing the window's column (sub-item) index; nil when none.
  TListColumn* ColumnOfSubItem(int subItem) const;
  void SetColumns(TListColumns* value) { columns_->Assign(value); }
  TListColumn* Column(int index) const { return columns_->Items(index); }
  TListGroups* Groups() const { return groups_.get(); }
  void SetGroups(TListGroups* value) { groups_->Assign(value); }
  TIconOptions* IconOptions() const { return iconOptions_.get(); }
  void SetIconOptions(TIconOptions* value) { iconOptions_->Assign(value); }

  // ---- Look and behaviour
  TViewStyle ViewStyle() const { return viewStyle_; }
  virtual void SetViewStyle(TViewStyle value);
  void SetMultiSelect(bool value) override;
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool value);
  bool RowSelect() const { return rowSelect_; }
  void SetRowSelect(bool value);
  bool GridLines() const { return gridLines_; }
  void SetGridLines(bool value);
  bool Checkboxes() const { return checkboxes_; }
  void SetCheckboxes(bool value);
  bool HideSelection() const { return hideSelection_; }
  void SetHideSelection(bool value);
  bool HotTrack() const { return hotTrack_; }
  void SetHotTrack(bool value);
  // Milliseconds the pointer rests on an item before the view reacts (its
  // info tip, hot-track selection); -1 the system's hover time.
  int HoverTime() const { return hoverTime_; }
  void SetHoverTime(int value);
  bool ShowColumnHeaders() const { return showColumnHeaders_; }
  void SetShowColumnHeaders(bool value);
  bool ColumnClick() const { return columnClick_; }
  void SetColumnClick(bool value);
  bool FullDrag() const { return fullDrag_; }
  void SetFullDrag(bool value);
  bool GroupView() const { return groupView_; }
  void SetGroupView(bool value);
  bool OwnerData() const { return ownerData_; }
  // Clears the items and makes the window again.
  void SetOwnerData(bool value);
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle value);
  TSortType SortType() const { return sortType_; }
  void SetSortType(TSortType value);
  int AllocBy() const { return allocBy_; }
  void SetAllocBy(int value);
  TCustomImageList* LargeImages() const { return largeImages_; }
  void SetLargeImages(TCustomImageList* value);
  TCustomImageList* SmallImages() const { return smallImages_; }
  void SetSmallImages(TCustomImageList* value);
  TCustomImageList* StateImages() const { return stateImages_; }
  void SetStateImages(TCustomImageList* value);
  TCanvas* Canvas() const { return canvas_.get(); }

  // ---- Selection and focus
  // The first selected item (nil: none); setting nil clears the selection,
  // an item selects it alone.
  TListItem* Selected();
  void SetSelected(TListItem* value);
  TListItem* ItemFocused();
  void SetItemFocused(TListItem* value);
  // The selected item's index (-1: none); -1 unselects the selected item only.
  int ItemIndex() override;
  void SetItemIndex(int value) override;
  int SelCount() override;
  void SelectAll() override;
  void ClearSelection() override;
  void DeleteSelected() override;
  int GetCount() override { return items_->Count(); }
  void AddItem(const UnicodeString& item, TObject* object) override;
  void Clear() override;
  TListItem* GetNextItem(TListItem* startItem, TSearchDirection direction, TItemStates states);
  TListItem* DropTarget();
  void SetDropTarget(TListItem* value);

  // ---- Places
  TListItem* GetItemAt(int x, int y);
  THitTests GetHitTestInfoAt(int x, int y);
  TListItem* GetNearestItem(const TPoint& point, TSearchDirection direction);
  TListItem* TopItem();
  int VisibleRowCount();
  TPoint ViewOrigin();
  void Scroll(int dx, int dy);
  void Arrange(TListArrangement code);
  void UpdateItems(int firstIndex, int lastIndex);
  int StringWidth(const UnicodeString& s);
  TListItem* FindCaption(int startIndex, const UnicodeString& value, bool partial, bool inclusive, bool wrap);
  TListItem* FindData(int startIndex, Pointer value, bool inclusive, bool wrap);
  bool IsEditing();

  // ---- Sorting
  bool AlphaSort();
  // Sorts with the function (items' LPARAM are the TListItem pointers); nil
  // sorts through OnCompare, else by caption.
  bool CustomSort(TLVCompare sortProc, LPARAM data);

  // ---- Events
  TLVChangeEvent OnChange;
  TLVChangingEvent OnChanging;
  TLVSelectItemEvent OnSelectItem;
  TLVCheckedItemEvent OnItemChecked;
  TLVColumnClickEvent OnColumnClick;
  TLVColumnRClickEvent OnColumnRightClick;
  TNotifyEvent OnColumnDragged;
  TLVCompareEvent OnCompare;
  TLVCustomDrawEvent OnCustomDraw;
  TLVCustomDrawItemEvent OnCustomDrawItem;
  TLVCustomDrawSubItemEvent OnCustomDrawSubItem;
  TLVAdvancedCustomDrawEvent OnAdvancedCustomDraw;
  TLVAdvancedCustomDrawItemEvent OnAdvancedCustomDrawItem;
  TLVAdvancedCustomDrawSubItemEvent OnAdvancedCustomDrawSubItem;
  TLVOwnerDataEvent OnData;
  TLVOwnerDataFindEvent OnDataFind;
  TLVOwnerDataHintEvent OnDataHint;
  TLVOwnerDataStateChangeEvent OnDataStateChange;
  TLVEditedEvent OnEdited;
  TLVEditingEvent OnEditing;
  TLVInfoTipEvent OnInfoTip;
  TLVDeletedEvent OnInsert;
  TLVDeletedEvent OnDeletion;
  TLVNotifyEvent OnGetImageIndex;
  TLVCreateItemClassEvent OnCreateItemClass;

protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void WndProc(TMessage& message) override;
  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;

  // ---- Hooks of descendants
  // Makes an item of the class OnCreateItemClass names (TListItem by default).
  virtual TListItem* CreateListItem();
  virtual TListItems* CreateListItems();
  // Every message of the report's header window passes here first; the
  // default sends it to the header's own procedure.
  virtual void HeaderWndProc(TMessage& message);
  // Every message of the label editor passes here first.
  virtual void EditWndProc(TMessage& message);
  // The window's extended styles from the properties (LVS_EX_*).
  virtual DWORD ExtendedStyles();
  void UpdateExtendedStyles();
  // Display information of an item (LVN_GETDISPINFO): its text, image, indent.
  virtual void GetDispInfo(NMLVDISPINFOW& info);
  virtual void GetImageIndex(TListItem* item);
  virtual bool OwnerDataFetch(TListItem* item, TItemRequest request);
  virtual int OwnerDataFind(TItemFind find, const UnicodeString& findString, const TPoint& findPosition,
                            Pointer findData, int startIndex, TSearchDirection direction, bool wrap);
  virtual bool OwnerDataHint(int startIndex, int endIndex);
  virtual bool OwnerDataStateChange(int startIndex, int endIndex, TItemStates oldState, TItemStates newState);
  // Custom drawing: whether any handler wants the stage; the handlers.
  virtual bool IsCustomDrawn(TCustomDrawTarget target, TCustomDrawStage stage);
  virtual bool CustomDraw(const TRect& rect, TCustomDrawStage stage);
  virtual bool CustomDrawItem(TListItem* item, TCustomDrawState state, TCustomDrawStage stage);
  virtual bool CustomDrawSubItem(TListItem* item, int subItem, TCustomDrawState state, TCustomDrawStage stage);
  virtual void DoInfoTip(TListItem* item, UnicodeString& infoTip);
  virtual bool CanChange(TListItem* item, int change);
  virtual void Change(TListItem* item, int change);
  virtual bool CanEdit(TListItem* item);
  virtual void Edit(const LVITEMW& item);
  virtual void ColClick(TListColumn* column);
  virtual void ColRightClick(TListColumn* column, const TPoint& point);
  virtual void DoSelectItem(TListItem* item, bool selected);
  virtual void InsertItem(TListItem* item);
  virtual void Delete(TListItem* item);
  // Notifications from the window (CN_NOTIFY); a descendant handles its own first.
  virtual void CNNotify(TMessage& message);
  // The item a notification names: the window's object, or the owner-data
  // temporary item filled for that index.
  TListItem* ItemOfNotify(int index, LPARAM param);
  TListItem* TempItem();
  // A descendant's own collections in place of the ones the constructor made
  // (from its constructor, while they are still empty; the view owns them);
  // nil keeps the one there is.
  void UseCollections(TListItems* items, TListColumns* columns, TListGroups* groups, TIconOptions* iconOptions);

  // The header window (nil without a window).
  HWND HeaderHandle() const { return header_; }
  // The window's columns and groups again from the collections: each
  // column's fields into the window column of its sub-item, and the
  // collection's order as the order they are shown in.
  void UpdateColumns();
  // The column at that place in the collection.
  void UpdateColumn(int index);
  void UpdateGroups();
  // The window's style from the properties, without making it again.
  void UpdateStyle();

private:
  friend class TListItems;
  friend class TListItem;
  friend class TListColumn;
  friend class TListColumns;
  friend class TListGroup;
  friend class TListGroups;
  friend class TIconOptions;
  static LRESULT HeaderProcThunk(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  static LRESULT EditProcThunk(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  void SubclassEditor();
  void SetImageLists();
  void RecreateKeepingItems();
  void ItemChanged(const NMLISTVIEW& nm);
  LRESULT CustomDrawNotify(NMLVCUSTOMDRAW& cd);
  static int DefaultCompare(LPARAM a, LPARAM b, LPARAM data);
  void WMNotifyHeader(TMessage& message);
  // After a header drag: the collection in the order the columns are shown
  // now, then OnColumnDragged.
  void ColumnsDragged();
  void CMFontChanged(TMessage& message);
  void CMColorChanged(TMessage& message);
  void WMMouseWheel(TMessage& message);

  std::unique_ptr<TListItems> items_;
  std::unique_ptr<TListColumns> columns_;
  std::unique_ptr<TListGroups> groups_;
  std::unique_ptr<TIconOptions> iconOptions_;
  std::unique_ptr<TControlCanvas> canvas_;
  std::unique_ptr<TListItem> tempItem_;
  TViewStyle viewStyle_ = vsIcon;
  bool readOnly_ = false;
  bool rowSelect_ = false;
  bool gridLines_ = false;
  bool checkboxes_ = false;
  bool hideSelection_ = true;
  bool hotTrack_ = false;
  int hoverTime_ = -1;
  bool showColumnHeaders_ = true;
  bool columnClick_ = true;
  bool fullDrag_ = false;
  bool groupView_ = false;
  bool ownerData_ = false;
  TBorderStyle borderStyle_ = bsSingle;
  TSortType sortType_ = stNone;
  int allocBy_ = 0;
  int ownerDataCount_ = 0;  // kept across a re-made window
  TCustomImageList* largeImages_ = nullptr;
  TCustomImageList* smallImages_ = nullptr;
  TCustomImageList* stateImages_ = nullptr;
  HWND header_ = nullptr;
  WNDPROC headerProc_ = nullptr;
  bool columnDropped_ = false;  // a header drag ended; the header still holds the capture
  HWND edit_ = nullptr;
  WNDPROC editProc_ = nullptr;
  LRESULT controlDrawAnswer_ = 0;
  bool destroyingWindow_ = false;
  bool restoring_ = false;  // items going back into a new window: no insert events
};

class TListView : public TCustomListView {
  LUMIVO_CLASS(TListView, TCustomListView)

public:
  explicit TListView(TComponent* owner) : TCustomListView(owner) {}
};
