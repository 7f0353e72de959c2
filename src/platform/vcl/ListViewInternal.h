#pragma once
// The list view window's state and the pieces of its procedure, shared by
// its source files: ListViewWindow.cpp (the procedure, items, columns and
// groups), ListViewLayout.cpp (cells, rectangles, hit tests, scrolling),
// ListViewPaint.cpp (painting, custom draw) and ListViewInput.cpp (selection,
// mouse, keys, label editing) and ListViewMessages.cpp (the LVM_ messages).
//
// The state belongs to the window (a property, freed at WM_NCDESTROY); every
// function runs on the window's thread. Positions are kept in content
// coordinates (the whole laid-out area); the client shows the content from
// the scroll origin on (below the header in report view).
#include <vector>

#include "platform/user/CommCtrlListView.h"
#include "platform/vcl/Controls.h"

namespace lvwnd {

struct TSub {
  UnicodeString text;
  bool callback = false;
  int image = I_IMAGENONE;
};

struct TItem {
  UnicodeString text;
  bool textCallback = false;
  int image = I_IMAGENONE;
  LPARAM param = 0;
  UINT state = 0;  // LVIS_* with the state and overlay image indexes
  int indent = 0;
  int groupId = I_GROUPIDNONE;
  std::vector<TSub> subs;  // sub-item 1 at [0]
  POINT pos{};             // its own place in icon views (hasPos)
  bool hasPos = false;
};

struct TColumn {
  int fmt = LVCFMT_LEFT;
  int cx = 0;
  int cxMin = 0;
  int subItem = 0;
  int image = I_IMAGENONE;
  UnicodeString text;
};

struct TGroup {
  int id = 0;
  UnicodeString header;
  UnicodeString footer;
  UINT state = LVGS_NORMAL;
  UINT align = LVGA_HEADER_LEFT;
};

enum class TView { Icon, Report, SmallIcon, List };

struct TState {
  HWND hwnd = nullptr;
  HWND header = nullptr;
  HWND edit = nullptr;
  WNDPROC editProc = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  std::vector<TItem> items;
  // Owner data: the count and the state bits the control keeps per item.
  int ownerCount = 0;
  std::vector<UINT> ownerStates;
  std::vector<TColumn> columns;
  std::vector<TGroup> groups;
  bool groupView = false;
  HIMAGELIST normal = nullptr, small = nullptr, stateImages = nullptr;
  COLORREF bk = CLR_DEFAULT, text = CLR_DEFAULT, textBk = CLR_DEFAULT;
  COLORREF insertMarkColor = 0x00000000;
  COLORREF outline = CLR_DEFAULT;
  int spacingX = 0, spacingY = 0;  // icon spacing; 0: the default
  int columnWidth = 0;             // list view column width; 0: from the items
  int focus = -1;
  int mark = -1;  // the selection mark (anchor of Shift ranges)
  int hot = -1;
  POINT origin{};  // scroll position in content pixels
  HFONT font = nullptr;
  bool redraw = true;
  bool focused = false;
  bool hideFocus = false;  // keyboard cues: no focus rectangle until a key is used
  UINT callbackMask = 0;
  LVINSERTMARK insertMark;
  DWORD hoverTime = HOVER_DEFAULT;
  // The laid-out cells (content coordinates) by item; empty rectangles for
  // items not shown (group view: items of no group).
  bool layoutDirty = true;
  std::vector<RECT> cells;
  std::vector<int> order;  // items in display order
  struct TGroupBand {
    int group = 0;  // index into groups
    RECT rect{};    // header band, content coordinates
  };
  std::vector<TGroupBand> bands;
  SIZE content{};
  bool inScrollUpdate = false;
  // Mouse.
  bool pressed = false;      // a button went down on the client and is held
  bool rightPressed = false;
  POINT downPt{};
  int downItem = -1;
  bool dragSent = false;
  bool marquee = false;
  RECT marqueeRect{};
  std::vector<UINT> marqueeBase;  // selection before the band (Ctrl keeps it)
  bool editPending = false;       // a click on the focused item's label: edit after the double-click time
  bool tracking = false;          // mouse-leave tracking started
  int editItem = -1;
  bool endingEdit = false;

  bool OwnerData() const { return (style & LVS_OWNERDATA) != 0; }
  TView View() const { return static_cast<TView>(style & LVS_TYPEMASK); }
  int Count() const { return OwnerData() ? ownerCount : static_cast<int>(items.size()); }
  bool Valid(int i) const { return i >= 0 && i < Count(); }
  bool SingleSel() const { return (style & LVS_SINGLESEL) != 0; }
  bool Checkboxes() const { return (exStyle & LVS_EX_CHECKBOXES) != 0; }
  bool GroupsShown() const { return groupView && !OwnerData() && View() != TView::List; }
  UINT StateOf(int i) const;
  void SetStateBits(int i, UINT state);
};

TState* State(HWND hwnd);

// ---- Metrics and layout (ListViewLayout.cpp)
int FontHeight(TState* s);
SIZE ImageSize(HIMAGELIST list, int fallback);
int RowHeight(TState* s);
int HeaderHeight(TState* s);
// The item spacing of the icon view (small: the small-icon view's cell).
SIZE ItemSpacing(TState* s, bool small);
// The width of an item's text in the view's font.
int TextWidth(TState* s, const UnicodeString& text);
void Invalidate(TState* s);
void InvalidateLayout(TState* s);
void EnsureLayout(TState* s);
// Content to client: the scroll origin off, the header below.
POINT ContentToClient(TState* s, POINT p);
RECT ContentToClient(TState* s, RECT r);
// LVIR_* rectangles in client coordinates; false for an unknown or hidden item.
bool ItemRect(TState* s, int item, int code, RECT& r);
bool SubItemRect(TState* s, int item, int sub, int code, RECT& r);
// The column's left edge (content) and width, in display order.
int ColumnLeft(TState* s, int column);
int ColumnWidth(TState* s, int column);
int TotalColumnsWidth(TState* s);
// The columns in header order.
std::vector<int> ColumnOrder(TState* s);
RECT CheckBoxRect(TState* s, int item);
int HitTest(TState* s, POINT client, UINT& flags, int* subItem);
int InsertMarkHitTest(TState* s, POINT client, DWORD& flags);
bool InsertMarkRect(TState* s, RECT& r);
int CountPerPage(TState* s);
int TopIndex(TState* s);
RECT ViewRect(TState* s);
void UpdateScrollBars(TState* s);
// Scrolls by pixels (clamped); true when the origin moved.
bool ScrollBy(TState* s, int dx, int dy);
void ScrollMessage(TState* s, bool horz, WORD code, int thumb);
void EnsureVisible(TState* s, int item, bool partialOk);
// The next item from item in a direction (LVNI_ABOVE...), -1 when none.
int Neighbour(TState* s, int item, UINT direction);
// The item at a display position; the display position of an item.
int DisplayIndex(TState* s, int item);
void LayoutHeader(TState* s);

// ---- Painting (ListViewPaint.cpp)
void Paint(TState* s, HDC dc, const RECT& clip);
COLORREF BkColor(TState* s);

// ---- Text and images of items (ListViewWindow.cpp)
// The item's text, image and parameter as shown: callbacks asked from the parent.
UnicodeString ItemText(TState* s, int item, int sub);
int ItemImage(TState* s, int item, int sub);
LPARAM ItemParam(TState* s, int item);
int ItemIndent(TState* s, int item);
int ItemGroup(TState* s, int item);
LRESULT Notify(TState* s, NMHDR& header, UINT code);
// A text pointer's text (a callback's or nil: empty); text into a caller's
// buffer (cut to fit, terminated), the characters copied.
UnicodeString TextFrom(LPCWSTR text);
int CopyOut(const UnicodeString& text, LPWSTR buffer, int size);
// A sub-item of an item (1 and up), made when asked; nil for 0 or a missing one.
TSub* SubOf(TState* s, int item, int sub, bool create);

// ---- Messages (ListViewMessages.cpp)
LRESULT ListMessage(TState* s, UINT msg, WPARAM wParam, LPARAM lParam);
// The header child's notification, after the parent's answer.
void HeaderNotify(TState* s, NMHDR* hdr, LRESULT& answer);

// ---- Selection, input, label editing (ListViewInput.cpp)
// Sets the bits of mask to state on item (-1: every item) with the
// changing/changed notifications; false when the parent refused.
bool SetItemState(TState* s, int item, UINT state, UINT mask);
void SetFocusItem(TState* s, int item);
void SelectRange(TState* s, int from, int to, bool keepOthers);
void ClearSelection(TState* s, int except);
LRESULT MouseMessage(TState* s, UINT msg, WPARAM wParam, LPARAM lParam);
void KeyDown(TState* s, UINT vk);
HWND EditLabel(TState* s, int item);
void EndEdit(TState* s, bool commit);
void ToggleCheck(TState* s, int item);
void Timer(TState* s, UINT_PTR id);

constexpr UINT_PTR kEditTimer = 42;
constexpr UINT_PTR kHoverTimer = 43;

}  // namespace lvwnd
