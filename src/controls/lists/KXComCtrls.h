#pragma once
// The streamed form of a skinned list view's items (the "ItemData" binary
// property it writes and reads, and the older "Data" property it still
// reads), as plain records, and the small rules of the view that need no
// window: the sort-mark cycle, column width limits, the progress column's
// number, the auto-scroll zones of a drag and the caret insert mark's place.
// The layouts are in docs/formats/list-items.md.
//
// Stateless; any thread.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/KXClasses.h"
#include "platform/rtl/Classes.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Types.h"

// One item as streamed.
struct TKXListItemRecord {
  int32_t ImageIndex = -1;
  int32_t StateIndex = -1;
  int32_t OverlayIndex = -1;
  int32_t GroupID = -1;
  int32_t Tag = 0;  // the integer kept for the owner
  bool CheckBoxVisible = true;
  bool Checked = false;
  int32_t Data = 0;
  UnicodeString Caption;
  std::vector<UnicodeString> SubItems;
  std::vector<int16_t> SubItemImages;  // one per sub-item (-1 none)
};

// "ItemData": version 1, texts cut to 255 characters (the length is one byte).
void WriteListItemData(TStream& stream, const std::vector<TKXListItemRecord>& items);
// Reads from the stream's position to its end. A short, oversized or
// inconsistent block raises EReadError naming what is wrong; nothing is
// returned then.
std::vector<TKXListItemRecord> ReadListItemData(TStream& stream);
// The older "Data": 8-bit texts (Latin-1), sub-item images only when present.
std::vector<TKXListItemRecord> ReadLegacyListItemData(TStream& stream);

// ---- Rules without a window -----------------------------------------------------------------------
enum class TKXColumnSortStyle { smsNone, smsAsc, smsDesc };

// What a click on a column's header makes of its mark: none -> ascending ->
// descending -> ascending.
TKXColumnSortStyle NextSortMark(TKXColumnSortStyle mark);

// A width below minWidth (and not negative) becomes minWidth, else one above
// a positive maxWidth becomes maxWidth.
int ClampColumnWidth(int width, int minWidth, int maxWidth);

// The progress column's value: the text as an integer, or its leading
// integer when only the start is a number ("45%" -> 45); false when it does
// not start with a number.
bool ParseProgressText(const UnicodeString& text, int& value);

// The edge zones of a view being dragged over, 40 pixels deep.
constexpr int kAutoScrollZone = 40;
enum class TKXAutoScrollDir { None, Left, Right, Up, Down };
struct TKXAutoScroll {
  TKXAutoScrollDir Dir = TKXAutoScrollDir::None;
  int Dx = 0, Dy = 0;  // the step: the distance into the zone (negative up and left)
};
// Horizontal zones (left and right) when horizontal, else vertical ones (top
// and bottom); none when the view has no scroll bar that way.
TKXAutoScroll AutoScrollAt(const TPoint& p, const TSize& client, bool horizontal, bool canScroll);

// The caret form of the insert mark: 8 pixels wide, as high as the item.
constexpr int kInsertCaretWidth = 8;
// Its top-left from the item's bounds: with the top arrangement before the
// item 5 left of it (its left when that is below 5), after it 5 right of it
// (its right when that passes the client width); with the left arrangement
// at the item's left or right, 5 below its top.
TPoint InsertCaretPos(const TRect& itemBounds, bool after, bool leftArrangement, int clientWidth);

// ---- The skinned header's picture -------------------------------------------------------------------
class TCanvas;
class TFont;
class TSkinItem;

// One cell of the header, in position order (left to right).
struct TKXHeaderCell {
  TRect Rect;
  UnicodeString Caption;
  int Alignment = 0;  // TAlignment: left, right, centre
  TKXColumnSortStyle SortMark = TKXColumnSortStyle::smsNone;
  bool Hot = false, Pressed = false;
};

// Paints the whole header onto the canvas (client: the header's client
// area): every cell from part 0 of the skin item in its state (normal, hot,
// pressed) with the state's font, else a raised edge on button face; the
// caption (single line, centred vertically, end ellipsis) and, with
// showSortMark, the grey sort arrow; the rest of the header right of the last
// cell in state 0; the divider (state 0 of part 1) at the left edge of every
// cell but the first and inside the right end of the last one.
void PaintKXHeader(TCanvas* canvas, const TRect& client, const std::vector<TKXHeaderCell>& cells, TSkinItem* skin,
                   TFont* font, bool showSortMark);

// ---- The searching-folder animation ----------------------------------------------------------------
// A spinner of twelve dots round a circle, the brightest stepping on every
// 80 ms while it plays, on the colour it is given. A child window of the view
// that shows it, centred in it; hidden while stopped.
class TKXSearchAnimate : public TCustomControl {
  LUMIVO_CLASS(TKXSearchAnimate, TCustomControl)

public:
  static constexpr int kSize = 48, kDots = 12, kInterval = 80;

  explicit TKXSearchAnimate(TComponent* owner);
  ~TKXSearchAnimate() override;

  bool Playing() const { return timer_->Enabled(); }
  int Frame() const { return frame_; }
  // Centres the spinner in its parent's client area.
  void CenterInParent();
  void Play();
  void Stop();

protected:
  void Paint() override;

private:
  void Step(TObject* sender);
  TKXTimer* timer_;
  int frame_ = 0;
};

// ---- Drag cursors and auto-scrolling ---------------------------------------------------------------
enum class TKXListCursor { DragMultiIcon, AutoScrollUp, AutoScrollDown, AutoScrollLeft, AutoScrollRight };
// The screen's cursor index of one of the list view's cursors (data/Cursors),
// added to the screen's cursors on first use; crDefault when it cannot be loaded.
TCursor KXListCursor(TKXListCursor which);
// The cursor of a zone (crNone for none).
TCursor AutoScrollCursor(TKXAutoScrollDir dir);

// The auto-scrolling of a view being dragged over: in an edge zone the
// cursor shows the way and a window timer (id 11, every 25 ms) scrolls the
// view by the step; it stops when the view cannot scroll further, when the
// mouse leaves the zone or the view, and when the drag ends. The view
// forwards WM_TIMER with the id to Timer(). Main thread; lives in its view.
class TKXAutoScroller {
public:
  static constexpr UINT_PTR kTimerId = 11;
  static constexpr UINT kInterval = 25;
  // scroll: scrolls the view by (dx, dy); false when it could not move.
  TKXAutoScroller(TWinControl* view, std::function<bool(int dx, int dy)> scroll)
      : view_(view), scroll_(std::move(scroll)) {}
  ~TKXAutoScroller() { Stop(); }

  // A drag over the client point: the zone and its step (None outside);
  // starts or stops the timer. The caller shows the zone's cursor and hides
  // the drag image inside a zone.
  TKXAutoScroll DragOver(const TPoint& p, bool horizontal, bool canScroll);
  void Stop();
  bool Running() const { return running_; }
  const TKXAutoScroll& Zone() const { return zone_; }
  // One timer tick: scrolls by the step, or stops when the mouse is no longer
  // in the view or the view did not move.
  void Timer();

private:
  TWinControl* view_;
  std::function<bool(int, int)> scroll_;
  TKXAutoScroll zone_;
  bool running_ = false;
};

// ==== The skinned list view ==============================================================================
// TKXCustomListView is the platform's list view (TCustomListView) with a
// skinned, owner-painted header with sort marks, a progress-bar column,
// column lines, a coloured one-pixel border, transparency, skinned
// non-client scroll bars, a caret insert mark and auto-scrolling for drag
// and drop, custom in-place editors, check-box handling, items of its own in
// owner-data mode, the searching-folder spinner, file-kind image lists and a
// few extended styles. Its items, columns and groups are the platform's
// classes with the additions below; the view makes them (CreateListItem asks
// OnCreateItemClass with TKXListItem as the default class). A descendant
// with an item collection of its own class hands it to UseCollections(items,
// nullptr, nullptr, nullptr) from its constructor.
//
// Main thread only. The view owns its items, columns, groups, the scroll-bar
// object, the spinner and a custom editor while an edit runs (hidden and
// destroyed when the edit ends).
#include <memory>

#include "controls/forms/KXFlatFrame.h"
#include "platform/vcl/ComCtrlsListView.h"
#include "platform/vcl/ListActns.h"

class TKXCustomListView;
class TKXListItems;

enum class TKXItemState { isNone, isCut, isDropHilited, isFocused, isSelected, isActivating, isChecked };

// The events of the platform's list view under the names of this family;
// the items they hand over are TKXListItem objects.
using TKXLVNotifyEvent = TLVNotifyEvent;
using TKXLVDeletedEvent = TLVDeletedEvent;
using TKXLVChangeEvent = TLVChangeEvent;
using TKXLVChangingEvent = TLVChangingEvent;
using TKXLVSelectItemEvent = TLVSelectItemEvent;
using TKXLVColumnClickEvent = TLVColumnClickEvent;
using TKXLVColumnRClickEvent = TLVColumnRClickEvent;
using TKXLVCompareEvent = TLVCompareEvent;
using TKXLVCustomDrawEvent = TLVCustomDrawEvent;
using TKXLVCustomDrawItemEvent = TLVCustomDrawItemEvent;
using TKXLVCustomDrawSubItemEvent = TLVCustomDrawSubItemEvent;
using TKXLVAdvancedCustomDrawEvent = TLVAdvancedCustomDrawEvent;
using TKXLVAdvancedCustomDrawItemEvent = TLVAdvancedCustomDrawItemEvent;
using TKXLVAdvancedCustomDrawSubItemEvent = TLVAdvancedCustomDrawSubItemEvent;
using TKXLVOwnerDataEvent = TLVOwnerDataEvent;
using TKXLVOwnerDataFindEvent = TLVOwnerDataFindEvent;
using TKXLVOwnerDataHintEvent = TLVOwnerDataHintEvent;
using TKXLVOwnerDataStateChangeEvent = TLVOwnerDataStateChangeEvent;
using TKXLVEditedEvent = TLVEditedEvent;
using TKXLVEditingEvent = TLVEditingEvent;
using TKXLVInfoTipEvent = TLVInfoTipEvent;
using TKXLVCreateItemClassEvent = TLVCreateItemClassEvent;
// A check box was clicked: the item and its new state.
using TKXLVCheckItemEvent = std::function<void(TObject* sender, TListItem* item, bool checked)>;
// The window of a custom in-place editor for a label edit, or nil.
using TKXLVGetEditControlEvent = std::function<HWND(TObject* sender)>;

// ---- Items ------------------------------------------------------------------------------------------------
class TKXListItem : public TListItem {
  LUMIVO_CLASS(TKXListItem, TListItem)

public:
  explicit TKXListItem(TListItems* owner);
  TKXCustomListView* KXListView() const;

  // Shown in the small-icon, list and report styles unless -1 (then ImageIndex).
  int SmallImageIndex() const { return smallImageIndex_; }
  void SetSmallImageIndex(int value);
  // False: an owner-data item is shown without a check box.
  bool CheckBoxVisible() const { return checkBoxVisible_; }
  void SetCheckBoxVisible(bool value);
  // An integer kept for the owner (streamed, not used by the view).
  Integer Tag() const { return tag_; }
  void SetTag(Integer value) { tag_ = value; }
  // States by index: 0 cut, 1 drop-highlighted, 2 focused, 3 selected, 4 activating.
  bool StateByIndex(int index) const;
  void SetStateByIndex(int index, bool value);

  void Assign(TPersistent* source) override;
  using TPersistent::Assign;
  // The item as a streamed record, and back.
  TKXListItemRecord ToRecord() const;
  void FromRecord(const TKXListItemRecord& record);

private:
  int smallImageIndex_ = -1;
  bool checkBoxVisible_ = true;
  Integer tag_ = 0;
};

// The items of a view. In an ordinary view they live in the control; in an
// owner-data view items added here are kept in a list of the collection
// (the control's count follows it); a collection made without a view keeps
// its own list, owning its items or not as asked.
class TKXListItems : public TListItems {
  LUMIVO_CLASS(TKXListItems, TListItems)

public:
  explicit TKXListItems(TKXCustomListView* owner);
  // Without a view: a plain list of items. Items of a collection that does
  // not own them have no owner (they may outlive it).
  explicit TKXListItems(bool ownsItems);
  ~TKXListItems() override;

  TKXCustomListView* View() const { return view_; }
  int Count() const;
  TKXListItem* Item(int index) const;
  TKXListItem* operator[](int index) const { return Item(index); }
  TKXListItem* Add();
  // Adds an item made outside (nil: a new one) at index (-1: the end).
  TKXListItem* AddItem(TKXListItem* item, int index = -1);
  void Delete(int index);
  void Clear();
  int IndexOf(const TListItem* item) const;
  // The first item whose Data is data; -1 when none.
  int IndexOfData(Pointer data) const;
  // Moves the item at from to to (-1: the end). In a control the moved item
  // is a new object with the old one's contents.
  void Move(int from, int to);
  // The selected items, in order, to to (-1 or beyond the last: the end);
  // they stay selected.
  void MoveSelected(int to);
  // Sorts with the function (nil: the view's OnCompare, else the captions).
  void CustomSort(TLVCompare compare, LPARAM data);
  bool HasOwnList() const { return ownList_ != nullptr; }
  // The capacity of the own list (the view's AllocBy).
  void Reserve(int capacity);

  void DefineProperties(TFiler& filer) override;
  // The streamed form of every item.
  void WriteItemData(TStream& stream);
  void ReadItemData(TStream& stream);
  void ReadLegacyData(TStream& stream);

protected:
  void SetUpdateState(bool updating) override;

private:
  friend class TKXCustomListView;
  void LoadRecords(const std::vector<TKXListItemRecord>& records);
  // Owner data: the control's count follows the own list, the view repaints.
  void SyncOwnList();
  void DropOwnList();
  // Inside an update with the view's insert and delete events suppressed.
  template <class F>
  void Quietly(F f);
  TKXCustomListView* view_ = nullptr;
  std::unique_ptr<std::vector<TKXListItem*>> ownList_;
  bool ownsItems_ = true;
};

// ---- Columns, groups, work areas, options ---------------------------------------------------------------
class TKXListColumn : public TListColumn {
  LUMIVO_CLASS(TKXListColumn, TListColumn)

public:
  // Joins the collection once it is a TKXListColumn (the collection checks the class).
  explicit TKXListColumn(TCollection* collection) : TListColumn(nullptr) { SetCollection(collection); }
  TKXColumnSortStyle SortMark() const { return sortMark_; }
  // Repaints the header and tells the view (OnSortMarkChange).
  void SetSortMark(TKXColumnSortStyle value);
  void Assign(TPersistent* source) override;
  using TPersistent::Assign;

private:
  TKXColumnSortStyle sortMark_ = TKXColumnSortStyle::smsNone;
};

class TKXListColumns : public TListColumns {
  LUMIVO_CLASS(TKXListColumns, TListColumns)

public:
  explicit TKXListColumns(TKXCustomListView* owner);
  TKXListColumn* Add() { return static_cast<TKXListColumn*>(TListColumns::Add()); }
  TKXListColumn* Items(int index) const { return static_cast<TKXListColumn*>(TListColumns::Items(index)); }
  TKXListColumn* operator[](int index) const { return Items(index); }
};

class TKXListGroup : public TListGroup {
  LUMIVO_CLASS(TKXListGroup, TListGroup)

public:
  // Joins the collection once this class is complete; like every new group
  // it first takes the next free id there (a taken id would rename another
  // group in the window when this one is given its own).
  explicit TKXListGroup(TCollection* collection) : TListGroup(nullptr) {
    if (auto* groups = dynamic_cast<TListGroups*>(collection)) {
      int id = 0;
      for (int g = 0; g < groups->Count(); ++g) id = std::max(id, groups->Items(g)->GroupID() + 1);
      SetGroupID(id);
    }
    SetCollection(collection);
  }
};

class TKXListGroups : public TListGroups {
  LUMIVO_CLASS(TKXListGroups, TListGroups)

public:
  explicit TKXListGroups(TKXCustomListView* owner);
  TKXListGroup* Add() { return static_cast<TKXListGroup*>(TListGroups::Add()); }
  TKXListGroup* Items(int index) const { return static_cast<TKXListGroup*>(TListGroups::Items(index)); }
  TKXListGroup* FindItemByID(int id) const { return static_cast<TKXListGroup*>(TListGroups::FindItemByID(id)); }
  TKXListGroup* AddGroup(int id, const UnicodeString& header, const UnicodeString& footer);
};

// A work area of the icon styles (stored with the view).
class TKXWorkArea : public TCollectionItem {
  LUMIVO_CLASS(TKXWorkArea, TCollectionItem)

public:
  explicit TKXWorkArea(TCollection* collection) : TCollectionItem(nullptr) { SetCollection(collection); }
  TRect Rect() const { return rect_; }
  void SetRect(const TRect& value);
  UnicodeString DisplayName() const override { return displayName_; }
  void SetDisplayName(const UnicodeString& value) override { displayName_ = value; }
  TColor Color() const { return color_; }
  void SetColor(TColor value) { color_ = value; }
  void Assign(TPersistent* source) override;
  using TPersistent::Assign;

private:
  TRect rect_;
  UnicodeString displayName_;
  TColor color_ = clWindowText;
};

class TKXWorkAreas : public TCollection {
  LUMIVO_CLASS(TKXWorkAreas, TCollection)

public:
  explicit TKXWorkAreas(TKXCustomListView* owner);
  TKXWorkArea* Add() { return static_cast<TKXWorkArea*>(TCollection::Add()); }
  TKXWorkArea* Items(int index) const { return static_cast<TKXWorkArea*>(TCollection::Items(index)); }
  TPersistent* GetOwner() override;

private:
  TKXCustomListView* owner_;
};

class TKXIconOptions : public TIconOptions {
  LUMIVO_CLASS(TKXIconOptions, TIconOptions)

public:
  explicit TKXIconOptions(TKXCustomListView* owner);
};

// ---- The view ------------------------------------------------------------------------------------------------
class TKXCustomListView : public TCustomListView {
  LUMIVO_CLASS(TKXCustomListView, TCustomListView)
  LUMIVO_MESSAGES(TKXCustomListView)

public:
  explicit TKXCustomListView(TComponent* owner);
  ~TKXCustomListView() override;

  TKXListItems* Items() const { return static_cast<TKXListItems*>(TCustomListView::Items()); }
  TKXListColumns* Columns() const { return static_cast<TKXListColumns*>(TCustomListView::Columns()); }
  TKXListColumn* Column(int index) const { return Columns()->Items(index); }
  TKXListColumn* ColumnOfSubItem(int subItem) const {
    return static_cast<TKXListColumn*>(TCustomListView::ColumnOfSubItem(subItem));
  }
  TKXListGroups* Groups() const { return static_cast<TKXListGroups*>(TCustomListView::Groups()); }
  TKXWorkAreas* WorkAreas() const { return workAreas_.get(); }
  TKXIconOptions* IconOptions() const { return static_cast<TKXIconOptions*>(TCustomListView::IconOptions()); }

  // ---- The header
  UnicodeString HeadSkinName() const { return headSkinName_; }
  void SetHeadSkinName(const UnicodeString& value);
  bool OwnerDrawHeader() const { return ownerDrawHeader_; }
  void SetOwnerDrawHeader(bool value);
  // -1: the height of part 0 of the header skin (the control's own without one).
  int HeaderHeight() const { return headerHeight_; }
  void SetHeaderHeight(int value);
  bool AllowColumnResize() const { return allowColumnResize_; }
  void SetAllowColumnResize(bool value) { allowColumnResize_ = value; }
  bool ShowSortMark() const { return showSortMark_; }
  void SetShowSortMark(bool value);
  // The column under the mouse and the one pressed (-1: none).
  int HotColumn() const { return hotColumn_; }
  int PressedColumn() const { return pressedColumn_; }
  TSkinItem* HeaderSkin() const { return headerSkin_; }
  // Paints the header into the canvas (its client coordinates).
  void PaintHeader(TCanvas* canvas);
  void InvalidateHeader();

  // ---- Report drawing
  // The column drawn as a progress bar (values of 0 and less: -1, none).
  int ProgressColumn() const { return progressColumn_; }
  void SetProgressColumn(int value);
  UnicodeString ProgressSkin() const { return progressSkin_.GetSkinText(); }
  void SetProgressSkin(const UnicodeString& value);
  bool ProgLabelCenter() const { return progLabelCenter_; }
  void SetProgLabelCenter(bool value);
  bool ColLines() const { return colLines_; }
  void SetColLines(bool value);
  bool RowLines() const { return rowLines_; }
  void SetRowLines(bool value) { rowLines_ = value; }
  TColor LinesColor() const { return linesColor_; }
  void SetLinesColor(TColor value);
  int LinesWidth() const { return linesWidth_; }
  void SetLinesWidth(int value);

  // ---- Frame and window
  TColor BorderColor() const { return frame_.BorderColor(); }
  void SetBorderColor(TColor value) { frame_.SetBorderColor(value); }
  TNCScrollBar* ScrollBar() const { return frame_.ScrollBar(); }
  void SetScrollBar(TNCScrollBar* value) { frame_.AssignScrollBar(value); }
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool value);
  bool NoScroll() const { return noScroll_; }
  void SetNoScroll(bool value);
  bool BorderSelect() const { return borderSelect_; }
  void SetBorderSelect(bool value);
  bool SysDoubleBuffered() const { return sysDoubleBuffered_; }
  void SetSysDoubleBuffered(bool value);
  bool UseSystemImages() const { return useSystemImages_; }
  void SetUseSystemImages(bool value);
  bool ShowAnimate() const { return showAnimate_; }
  void SetShowAnimate(bool value);
  TKXSearchAnimate* Animate() const { return animate_; }

  // The platform's, then the scroll units of the non-client bars.
  void SetViewStyle(TViewStyle value) override;
  // Clears the items (the collection's own list goes when owner data is
  // switched off) and makes the window again.
  void SetOwnerData(bool value);
  // Also the capacity of the collection's own list.
  void SetAllocBy(int value);

  // ---- Items and places
  int GetFocusedIndex();
  // Focuses item i (negative: no item has the focus).
  void SetFocusedIndex(int index);
  void RedrawItems(int first, int last);
  // Items on one line (row or column) of the view.
  int ItemsPerLine();
  // The insert position at a client point: the item index (-1 none) and
  // whether the mark goes after it.
  int InsertMarkHitTest(int x, int y, bool& after);
  // Shows the insert mark before or after (flags LVIM_AFTER) the item: a
  // cyan bar with serifs, 8 pixels wide, as high as an item, blinking as a
  // caret with the caret blink time set to 500 ms while it shows; -1 removes
  // it and gives the blink time back. A drag image shown is hidden while
  // the view repaints.
  void SetInsertMark(int index, DWORD flags, TDragImageList* dragImages = nullptr);
  int InsertMarkIndex() const { return insertIndex_; }
  bool InsertMarkAfter() const { return insertAfter_; }
  // The window timer of the mark's blink, and its time.
  static constexpr UINT_PTR kInsertCaretTimer = 12;
  static constexpr UINT kInsertCaretBlink = 500;
  TKXAutoScroller& AutoScroller() { return autoScroller_; }
  // The custom editor of the edit in progress (nil: none).
  HWND CustomEditor() const { return customEditor_; }

  TNotifyEvent OnSortMarkChange;
  TKXLVCheckItemEvent OnCheckItem;
  TKXLVGetEditControlEvent OnGetEditControl;

protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void WndProc(TMessage& message) override;
  void Loaded() override;
  void Resize() override;

  // ---- Hooks (in addition to the platform's)
  TListItem* CreateListItem() override;
  TListItems* CreateListItems() override;
  void HeaderWndProc(TMessage& message) override;
  void EditWndProc(TMessage& message) override;
  DWORD ExtendedStyles() override;
  void GetDispInfo(NMLVDISPINFOW& info) override;
  void GetImageIndex(TListItem* item) override;
  bool OwnerDataFetch(TListItem* item, TItemRequest request) override;
  bool IsCustomDrawn(TCustomDrawTarget target, TCustomDrawStage stage) override;
  bool CustomDrawSubItem(TListItem* item, int subItem, TCustomDrawState state, TCustomDrawStage stage) override;
  void CNNotify(TMessage& message) override;
  void InsertItem(TListItem* item) override;
  void Delete(TListItem* item) override;
  // The item the user selects is a list action's choice too.
  void DoSelectItem(TListItem* item, bool selected) override;
  // A TKXListViewActionLink.
  std::unique_ptr<TControlActionLink> CreateActionLink() override;
  virtual void SortMarkChange(TKXListColumn* column);
  // With an OnInfoTip handler an item's tip is the application's (skinned)
  // hint at the pointer instead of the control's own tooltip.
  void DoInfoTip(TListItem* item, UnicodeString& infoTip) override;

  // ---- Drag and drop
  void DoStartDrag(TDragObject*& dragObject) override;
  void DragOver(TObject* source, int x, int y, TDragState state, bool& accept) override;
  void DoEndDrag(TObject* target, int x, int y) override;
  TDragImageList* GetDragImages() override;

private:
  friend class TKXListColumn;
  friend class TKXListItems;
  void CMHintShow(TMessage& message);
  // The info tip waiting for the application's hint to ask for it.
  UnicodeString infoHint_;
  void ResolveSkins();
  void ApplyImageLists();
  void UpdateScrollUnits();
  // The header's cells as painted.
  std::vector<TKXHeaderCell> HeaderCells();
  int HeaderColumnAt(int x);
  bool HeaderNotify(NMHEADERW& nm, LRESULT& result);
  void HeaderLayout(TMessage& message);
  void PaintColumnLines(HDC dc);
  bool CheckBoxClick(int x, int y);
  // The label-edit notification (begin or end) the control would send, with
  // the text (nil: none); the answer.
  LRESULT LabelEditNotify(UINT code, int index, char16_t* text, int length);
  void StartCustomEdit(int index);
  void EndCustomEdit(bool commit);
  static LRESULT CustomEditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  // Where the insert mark is drawn (empty: none), and drawing it.
  TRect InsertMarkRect();
  void InvalidateInsertMark(bool erase);
  void PaintInsertMark(HDC dc);
  // One blink: the mark shown or hidden in turn.
  void BlinkInsertCaret();
  void RemoveInsertCaret();
  bool ScrollBy(int dx, int dy);
  void WMNCPaint(TMessage& m);
  void WMEraseBkgnd(TMessage& m);
  void WMPaint(TMessage& m);
  void WMPrint(TMessage& m);
  void CMSkinChanged(TMessage& m);
  // Owner data with items of the collection: the next item after start
  // (-1: from the first) that is cut or drop-highlighted as flags ask; -1 none.
  int NextOwnItem(int start, UINT flags);

  TFlatFrameBars frame_{this};
  std::unique_ptr<TKXWorkAreas> workAreas_;
  UnicodeString headSkinName_ = u"Header";
  TSkinItem* headerSkin_ = nullptr;
  TControlSkinPart progressSkin_;
  bool ownerDrawHeader_ = true;
  int headerHeight_ = -1;
  bool allowColumnResize_ = true;
  bool showSortMark_ = false;
  int hotColumn_ = -1;
  int pressedColumn_ = -1;
  bool headerTracking_ = false;
  int progressColumn_ = -1;
  bool progLabelCenter_ = true;
  bool colLines_ = false;
  bool rowLines_ = false;
  TColor linesColor_ = static_cast<TColor>(0x00EDEDED);
  int linesWidth_ = 1;
  bool transparent_ = false;
  bool noScroll_ = false;
  bool borderSelect_ = false;
  bool sysDoubleBuffered_ = true;
  bool useSystemImages_ = false;
  bool showAnimate_ = false;
  TKXSearchAnimate* animate_ = nullptr;
  // The caret insert mark.
  int insertIndex_ = -1;
  bool insertAfter_ = false;
  bool caretShown_ = false;  // the blink's phase: drawn now
  UINT savedBlinkTime_ = 0;  // the caret blink time before the mark showed
  // Drag and drop.
  TKXAutoScroller autoScroller_;
  TCursor savedDragCursor_ = crDrag;
  TCursor originalDragCursor_ = crDrag;
  // The custom editor.
  HWND customEditor_ = nullptr;
  WNDPROC customEditorProc_ = nullptr;
  int editIndex_ = -1;
  bool quiet_ = false;  // insert and delete events suppressed (moving items)
  bool endingUpdate_ = false;  // the items' last EndUpdate runs: no painting meanwhile
};

// The published form.
class TKXListView : public TKXCustomListView {
  LUMIVO_CLASS(TKXListView, TKXCustomListView)

public:
  explicit TKXListView(TComponent* owner) : TKXCustomListView(owner) {}
};

// The link of a view to its action. With a list action the action's
// entries become the view's items (caption, image index, data), its images
// the view's small and large images and its ItemIndex the selected item;
// the item the user selects becomes the action's ItemIndex.
class TKXListViewActionLink : public TListActionLink {
public:
  explicit TKXListViewActionLink(TKXCustomListView* client) : TListActionLink(client), view_(client) {}
  void SetImages(TCustomImageList* value) override;

protected:
  void AddItem(const UnicodeString& caption, Integer imageIndex, Pointer data) override;

private:
  TKXCustomListView* view_;
};

// ---- File-kind image lists ---------------------------------------------------------------------------------
// The image lists that stand in for the system's small (16) and large (32)
// file icons, shared by every view: image i is the icon of file kind i of
// our shell. Drawn from the skin picture "FileKinds.png" (a row of 32-pixel
// icons) when the skin has it, else simple drawn pages. Made on first use,
// kept for the program's life; main thread.
constexpr int kKXFileKindIconSize = 32;
TCustomImageList* KXFileKindImages(bool large);

// The skinned tree view is the other half of this unit; its classes are
// declared in their own header.
#include "controls/lists/KXComCtrlsTree.h"
