#pragma once
// What the tree view window's files (TreeViewWindow.cpp, TreeViewPaint.cpp)
// share: the items and the window's record, and the layout of a row. The
// record is owned by the window; the user-interface thread only.
#include <set>
#include <vector>

#include "platform/user/CommCtrlTreeView.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/WindowStateProp.h"

namespace treewnd {

inline const char16_t* const kEditProcProp = u"LumivoTreeEditProc";
constexpr int kImageCallback = -1;
constexpr int kDefaultIndent = 19;
constexpr int kCheckSize = 13;
constexpr int kButtonSize = 9;
constexpr UINT_PTR kEditTimer = 1;
constexpr int kWheelRows = 3;

struct TNode {
  TNode* parent = nullptr;
  TNode* first = nullptr;  // first child
  TNode* next = nullptr;
  TNode* prev = nullptr;
  UnicodeString text;
  int image = 0;
  int selImage = 0;
  UINT state = 0;
  LPARAM param = 0;
  int children = -1;  // TVIF_CHILDREN: 0 or 1; -1: as the children say
  int level = 0;

  bool Expanded() const { return (state & TVIS_EXPANDED) != 0; }
  bool HasChildren() const { return first != nullptr || children > 0; }
  TNode* Last() const {
    TNode* n = first;
    while (n && n->next) n = n->next;
    return n;
  }
};

struct TTreeState {
  HWND hwnd = nullptr;
  TNode root;  // its children are the top items
  std::set<TNode*> live;
  std::vector<TNode*> rows;  // the visible items, top to bottom
  bool rowsDirty = true;
  TNode* selected = nullptr;
  TNode* dropHilite = nullptr;
  TNode* insertMark = nullptr;
  bool insertAfter = false;
  int top = 0;      // the first row shown
  int scrollX = 0;  // pixels
  int indent = kDefaultIndent;
  int itemHeight = 0;  // 0: from the font and images
  HIMAGELIST images = nullptr, stateImages = nullptr;
  HFONT font = nullptr;
  HFONT boldFont = nullptr;
  COLORREF bkColor = CLR_INVALID, textColor = CLR_INVALID, lineColor = CLR_INVALID;
  bool focused = false;
  bool redraw = true;
  // Mouse.
  bool pressed = false;
  POINT pressPt{};
  TNode* pressNode = nullptr;
  bool dragSent = false;
  bool editOnRelease = false;  // a press on the label of the item already selected
  // Label editing.
  HWND edit = nullptr;
  TNode* editing = nullptr;

  DWORD Style() const { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }
  bool Has(DWORD style) const { return (Style() & style) != 0; }
  bool Valid(HTREEITEM h) const { return live.count(reinterpret_cast<TNode*>(h)) != 0; }
};

inline const TWindowStateProp<TTreeState> kTreeState(u"LumivoTreeState");
inline TTreeState* State(HWND hwnd) { return kTreeState.Get(hwnd); }
inline HTREEITEM Handle(TNode* n) { return reinterpret_cast<HTREEITEM>(n); }
inline TNode* NodeOf(TTreeState* s, HTREEITEM h) { return s->Valid(h) ? reinterpret_cast<TNode*>(h) : nullptr; }

struct TRowLayout {
  RECT row{};      // the whole row
  RECT button{};   // empty without a button
  RECT check{};    // empty without a state icon
  RECT image{};    // empty without an image
  RECT label{};
};

// A colour of the window, the system's where none was set.
inline COLORREF Colour(COLORREF value, int sysIndex) { return value == CLR_INVALID ? GetSysColor(sysIndex) : value; }
RECT Client(TTreeState* s);
int ItemHeight(TTreeState* s);
const std::vector<TNode*>& Rows(TTreeState* s);
// Left edge of the item's own content (state icon, image, label), before scrolling.
int ContentLeft(TTreeState* s, TNode* n);
bool RootLines(TTreeState* s);
// The state image shown (check boxes without state images: 1 for none).
UINT StateIndexShown(TTreeState* s, TNode* n);
TRowLayout Layout(TTreeState* s, TNode* n, int row);
// The image to show, asked of the parent when it is a callback.
int ImageOf(TTreeState* s, TNode* n, bool selected);
// The rows in view, with lines, buttons, check boxes, images and custom draw
// (the background is the erase's).
void Paint(TTreeState* s, HDC dc);

}  // namespace treewnd
