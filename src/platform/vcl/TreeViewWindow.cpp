// The "SysTreeView32" window class (platform/user/CommCtrlTreeView.h): the
// items, their layout in rows, painting with lines, buttons, check boxes and
// custom draw, selection and expansion with their notifications, keys, the
// mouse, label editing on an "EDIT" child, and the scroll bars. A window's
// state lives in a record owned by the window and freed with it
// (WM_NCDESTROY); the user-interface thread only.
#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "platform/user/CommCtrlTreeView.h"
#include "platform/vcl/Canvas.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/ListWindows.h"
#include "platform/vcl/TreeViewInternal.h"
#include "platform/vcl/WindowStateProp.h"

namespace treewnd {

using listwnd::FillSolid;

// TreeProc finds the window's record and hands each message to a function that works on it. Item
// handles are node pointers, accepted only while they are in the live set. Changes to the items or
// their expansion mark the row list dirty; Changed then rebuilds it through Rows, sets the scroll
// bars and asks for a repaint. Layout turns a node and its row into rectangles, which painting,
// hit testing and label editing share. Notifications run the parent's code in the middle of an
// operation, and that code may delete items, so nodes are looked up in the live set again before
// further use.
RECT Client(TTreeState* s) {
  RECT r{};
  GetClientRect(s->hwnd, &r);
  return r;
}

int FontHeight(TTreeState* s) { return listwnd::FontHeightOf(s->hwnd, s->font); }

// The height is the largest of the font, the images and the check box, each as far as present. A
// font height of 14 gives 17, made even as 18 unless TVS_NONEVENHEIGHT is set.
int DefaultItemHeight(TTreeState* s) {
  int h = FontHeight(s) + 3;
  if (s->images) h = std::max(h, s->images->Height());
  if (s->stateImages) h = std::max(h, s->stateImages->Height());
  if (s->Has(TVS_CHECKBOXES)) h = std::max(h, kCheckSize + 3);
  if (!s->Has(TVS_NONEVENHEIGHT)) h += h & 1;
  return h;
}

int ItemHeight(TTreeState* s) { return s->itemHeight > 0 ? s->itemHeight : DefaultItemHeight(s); }

// Does nothing while redrawing is switched off; WM_SETREDRAW calls Changed when it is switched on
// again, which makes up for the repaints left out.
void Redraw(TTreeState* s) {
  if (s->redraw) InvalidateRect(s->hwnd, nullptr, true);
}

// ---- Rows --------------------------------------------------------------------------------------------
void AddRows(TTreeState* s, TNode* parent) {
  // Depth first, so a parent comes directly before its children. The children of a collapsed item
  // are left out with everything below them.
  for (TNode* n = parent->first; n; n = n->next) {
    s->rows.push_back(n);
    if (n->Expanded()) AddRows(s, n);
  }
}

// Rebuilds the list only when it is dirty. The reference is to the record's own vector: after a
// change to the items, the next call refills it, so row numbers and iterators taken earlier no
// longer hold.
const std::vector<TNode*>& Rows(TTreeState* s) {
  if (s->rowsDirty) {
    s->rows.clear();
    AddRows(s, &s->root);
    s->rowsDirty = false;
  }
  return s->rows;
}

// A linear search over the visible rows. The answer is -1 for an item under a collapsed ancestor,
// and callers have to check for it where the item may be hidden.
int RowOf(TTreeState* s, TNode* n) {
  const auto& rows = Rows(s);
  auto it = std::find(rows.begin(), rows.end(), n);
  return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
}

// Whole rows only: 100 pixels at a height of 18 make 5. At least 1, so that paging moves even in a
// window lower than one row.
int PageRows(TTreeState* s) { return std::max(1, (Client(s).bottom) / ItemHeight(s)); }

// The largest first row that still fills the window: 20 rows with 5 to a page give 15. It is 0
// when everything fits.
int MaxTop(TTreeState* s) { return std::max(0, static_cast<int>(Rows(s).size()) - PageRows(s)); }

// ---- Geometry of a row ----------------------------------------------------------------------------------
bool RootLines(TTreeState* s) { return s->Has(TVS_LINESATROOT); }

// Left edge of the item's own content (state icon, image, label), before scrolling.
int ContentLeft(TTreeState* s, TNode* n) { return (n->level + (RootLines(s) ? 1 : 0)) * s->indent; }

bool HasCheck(TTreeState* s) { return s->stateImages || s->Has(TVS_CHECKBOXES); }
// A state image list takes precedence over the drawn box; the drawn box of 13 pixels gets 3 more
// as a gap.
int CheckWidth(TTreeState* s) { return s->stateImages ? s->stateImages->Width() : kCheckSize + 3; }

// Measures with the same choice of font as PaintRow. If the two differed, the label's rectangle,
// its selection and its hit area would no longer fit the text.
int TextWidth(TTreeState* s, TNode* n) {
  HDC dc = GetDC(s->hwnd);
  HGDIOBJ old = SelectObject(dc, (n->state & TVIS_BOLD) && s->boldFont ? s->boldFont
                                  : s->font                            ? s->font
                                                                       : GetStockObject(DEFAULT_GUI_FONT));
  SIZE size{};
  GetTextExtentPoint32(dc, n->text.c_str(), static_cast<int>(n->text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(s->hwnd, dc);
  return size.cx;
}

UINT StateIndexShown(TTreeState* s, TNode* n) {
  UINT index = TVStateImageIndex(n->state);
  if (index == 0 && s->Has(TVS_CHECKBOXES) && !s->stateImages) index = 1;
  return index;
}

// Works from left to right with x as the running edge. With root lines, an indent of 19, images 16
// wide and no scrolling, a level 1 item has x = 38, its button from 25 to 34, its image from 38 to
// 56 and its label from 56. Rows above the first shown get a negative y.
TRowLayout Layout(TTreeState* s, TNode* n, int row) {
  TRowLayout l;
  int h = ItemHeight(s);
  int y = (row - s->top) * h;
  RECT client = Client(s);
  l.row = RECT{0, y, client.right, y + h};
  int x = ContentLeft(s, n) - s->scrollX;
  // Without root lines a top item starts at the left edge and has no column for a button.
  bool button = s->Has(TVS_HASBUTTONS) && n->HasChildren() && (n->level > 0 || RootLines(s));
  if (button) {
    int cx = x - s->indent / 2, cy = y + h / 2;
    l.button = RECT{cx - kButtonSize / 2, cy - kButtonSize / 2, cx - kButtonSize / 2 + kButtonSize,
                    cy - kButtonSize / 2 + kButtonSize};
  }
  if (HasCheck(s) && StateIndexShown(s, n) > 0) {
    l.check = RECT{x, y, x + CheckWidth(s), y + h};
    x += CheckWidth(s);
  } else if (HasCheck(s)) {
    // An item with state image 0 shows none but keeps the space, so that its label lines up with
    // its neighbours'. The check rectangle stays empty and can't be hit.
    x += CheckWidth(s);
  }
  if (s->images) {
    // The gap of 2 pixels belongs to the image, so a click in it counts as a click on the icon.
    l.image = RECT{x, y, x + s->images->Width() + 2, y + h};
    x = l.image.right;
  }
  // The 6 extra pixels are 3 on either side of the text; PaintRow starts the text 3 pixels in.
  l.label = RECT{x, y, x + TextWidth(s, n) + 6, y + h};
  return l;
}

// ---- Scrolling -----------------------------------------------------------------------------------------
int ContentWidth(TTreeState* s) {
  int w = 0;
  // Measures the text of every expanded row, not just those in view, so the cost grows with the
  // list.
  for (TNode* n : Rows(s)) {
    // The sum has to match the one in Layout, or the horizontal range would end before or after
    // the widest label.
    int x = ContentLeft(s, n) + (HasCheck(s) ? CheckWidth(s) : 0) + (s->images ? s->images->Width() + 2 : 0);
    w = std::max(w, x + TextWidth(s, n) + 6);
  }
  return w;
}

// Brings the scroll positions back into range and then passes range, page and position to the
// bars. Called after anything that changes the rows, their width or the window's size.
void UpdateScroll(TTreeState* s) {
  if (s->Has(TVS_NOSCROLL)) return;
  int rows = static_cast<int>(Rows(s).size());
  s->top = std::clamp(s->top, 0, MaxTop(s));
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = 0;
  si.nMax = std::max(0, rows - 1);
  si.nPage = static_cast<UINT>(PageRows(s));
  // A page as large as the range makes Windows hide the bar: 3 rows in a window for 5 give nMax 2
  // and nPage 3.
  if (rows <= static_cast<int>(si.nPage)) si.nPage = static_cast<UINT>(si.nMax + 1);
  si.nPos = s->top;
  SetScrollInfo(s->hwnd, SB_VERT, &si, s->redraw);
  if (s->Has(TVS_NOHSCROLL)) return;
  // The page is read after the vertical bar is set, since that bar's coming or going changes the
  // client width.
  int width = ContentWidth(s), page = Client(s).right;
  s->scrollX = std::clamp(s->scrollX, 0, std::max(0, width - page));
  si.nMax = std::max(0, width - 1);
  si.nPage = static_cast<UINT>(std::max(1, page));
  if (width <= page) si.nPage = static_cast<UINT>(si.nMax + 1);
  si.nPos = s->scrollX;
  SetScrollInfo(s->hwnd, SB_HORZ, &si, s->redraw);
}

// The rows are marked dirty first because UpdateScroll already counts them.
void Changed(TTreeState* s) {
  s->rowsDirty = true;
  UpdateScroll(s);
  Redraw(s);
}

void SetTop(TTreeState* s, int top) {
  top = std::clamp(top, 0, MaxTop(s));
  // Leaves early when the position stays the same after clamping, which saves a repaint at either
  // end of the list.
  if (top == s->top) return;
  s->top = top;
  UpdateScroll(s);
  Redraw(s);
}

void EndEdit(TTreeState* s, bool cancel);

// Opens collapsed ancestors and then scrolls no further than needed. The ancestors' state is set
// directly, without the expanding notifications that Expand sends. The result says whether an
// ancestor had to be opened, not whether the view scrolled.
bool EnsureVisible(TTreeState* s, TNode* n) {
  bool expanded = false;
  for (TNode* p = n->parent; p && p != &s->root; p = p->parent)
    if (!p->Expanded()) {
      p->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
      expanded = true;
    }
  if (expanded) Changed(s);
  // Looked up after Changed, since opening ancestors moves the rows.
  int row = RowOf(s, n);
  if (row < s->top)
    SetTop(s, row);
  else if (row >= s->top + PageRows(s))
    SetTop(s, row - PageRows(s) + 1);
  // Below the page, the item becomes the last whole row: row 12 with 5 to a page gives top 8,
  // showing rows 8 to 12.
  return expanded;
}

// ---- Notifications ---------------------------------------------------------------------------------------
TVITEM ItemRecord(TNode* n) {
  TVITEM item;
  // A notification that concerns one item gets an empty record for the other side.
  if (!n) return item;
  item.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM | TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  item.hItem = Handle(n);
  item.state = n->state;
  item.stateMask = 0xFFFF;
  item.lParam = n->param;
  // Points into the node's own text, so the record must not outlive the node or a change of its
  // text.
  item.pszText = const_cast<char16_t*>(n->text.c_str());
  item.cchTextMax = static_cast<int>(n->text.size());
  item.iImage = n->image;
  item.iSelectedImage = n->selImage;
  return item;
}

// Sends both items' records and returns the parent's answer. For the notifications sent before a
// change, callers take a nonzero answer as a refusal.
LRESULT NotifyTree(TTreeState* s, UINT code, UINT action, TNode* oldNode, TNode* newNode, POINT pt = POINT{}) {
  NMTREEVIEW nm;
  nm.hdr.code = code;
  nm.action = action;
  nm.itemOld = ItemRecord(oldNode);
  nm.itemNew = ItemRecord(newNode);
  nm.ptDrag = pt;
  return SendNotify(s->hwnd, nm.hdr);
}

LRESULT NotifySimple(TTreeState* s, UINT code) {
  NMHDR hdr;
  hdr.code = code;
  return SendNotify(s->hwnd, hdr);
}

// The image to show, asked of the parent when it is a callback.
int ImageOf(TTreeState* s, TNode* n, bool selected) {
  int image = selected ? n->selImage : n->image;
  if (image != kImageCallback) return image;
  NMTVDISPINFO info;
  info.hdr.code = TVN_GETDISPINFO;
  // Asks just for the picture needed. The parent writes its answer into the record; the node keeps
  // the callback value, so the question is asked again at the next paint.
  info.item.mask = selected ? TVIF_SELECTEDIMAGE : TVIF_IMAGE;
  info.item.hItem = Handle(n);
  info.item.state = n->state;
  info.item.lParam = n->param;
  info.item.iImage = n->image;
  info.item.iSelectedImage = n->selImage;
  SendNotify(s->hwnd, info.hdr);
  return selected ? info.item.iSelectedImage : info.item.iImage;
}

// ---- Selection and expansion ------------------------------------------------------------------------------
bool Select(TTreeState* s, TNode* n, UINT action) {
  // Selecting the current item again sends no notification, but still scrolls it into view.
  if (n == s->selected) {
    if (n) EnsureVisible(s, n);
    return true;
  }
  // An open label edit is finished with its text offered to the parent, before the selection moves
  // away from it.
  if (s->edit) EndEdit(s, false);
  if (NotifyTree(s, TVN_SELCHANGING, action, s->selected, n)) return false;
  if (n && !s->live.count(n)) return false;  // deleted meanwhile
  // Read after the notification, because the parent's handler may itself have changed the
  // selection.
  TNode* old = s->selected;
  if (old && s->live.count(old)) old->state &= ~TVIS_SELECTED;
  s->selected = n;
  if (n) {
    n->state |= TVIS_SELECTED;
    EnsureVisible(s, n);
  }
  Redraw(s);
  // Sent after the record is up to date, so a handler that asks for the selected item gets the new
  // one.
  NotifyTree(s, TVN_SELCHANGED, action, old && s->live.count(old) ? old : nullptr, n);
  return true;
}

// Tests for a true descendant: an item isn't inside itself, and a null item is inside nothing.
bool Inside(TNode* n, TNode* ancestor) {
  for (TNode* p = n ? n->parent : nullptr; p; p = p->parent)
    if (p == ancestor) return true;
  return false;
}

void DeleteNode(TTreeState* s, TNode* n, bool reselect);

bool Expand(TTreeState* s, TNode* n, WPARAM code, UINT action) {
  if (!n) return false;
  bool reset = (code & TVE_COLLAPSERESET) != 0;
  // Keeps the two action bits: TVE_COLLAPSE is 1, TVE_EXPAND 2 and TVE_TOGGLE both, 3. The reset
  // flag was read above, before this removes it.
  code &= TVE_TOGGLE;
  if (code == TVE_TOGGLE) code = n->Expanded() ? TVE_COLLAPSE : TVE_EXPAND;
  if (code != TVE_EXPAND && code != TVE_COLLAPSE) return false;
  bool expand = code == TVE_EXPAND;
  // HasChildren also counts an item merely declared to have children, so a parent can insert them
  // when the expanding notification arrives.
  if (expand && !n->HasChildren()) return false;
  // Already in the wanted state counts as success without a notification. A reset goes on, since a
  // collapsed item may still have children to delete.
  if (expand == n->Expanded() && !reset) return true;
  if (NotifyTree(s, TVN_ITEMEXPANDING, static_cast<UINT>(code), nullptr, n)) return false;
  // The handler may have deleted the item, in which case n no longer points to a node.
  if (!s->live.count(n)) return false;
  if (expand)
    n->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
  else
    n->state &= ~TVIS_EXPANDED;
  // A selection about to be hidden moves up to the collapsing item. This comes before the children
  // are deleted, so that the selection isn't lost with them.
  if (!expand && Inside(s->selected, n)) Select(s, n, action);
  if (reset) {
    while (n->first) DeleteNode(s, n->first, false);
    // With the children gone the item counts as not yet opened.
    n->state &= ~TVIS_EXPANDEDONCE;
  }
  Changed(s);
  if (s->live.count(n)) NotifyTree(s, TVN_ITEMEXPANDED, static_cast<UINT>(code), nullptr, n);
  return true;
}

// ---- Items ------------------------------------------------------------------------------------------------
void SetLevels(TNode* n, int level) {
  // A moved or new node gets its level from its parent, and its subtree follows one deeper at each
  // step. ContentLeft multiplies this level by the indent.
  n->level = level;
  for (TNode* c = n->first; c; c = c->next) SetLevels(c, level + 1);
}

// Takes the node out of its siblings' chain and moves the parent's first pointer when the node was
// the first child. The node's own parent pointer stays as it was.
void Unlink(TNode* n) {
  if (n->prev) n->prev->next = n->next;
  else if (n->parent) n->parent->first = n->next;
  if (n->next) n->next->prev = n->prev;
  n->prev = n->next = nullptr;
}

// Puts the node behind the given sibling, or at the front when that is null. The sibling must
// belong to this parent, and the node must not be in a chain any more. Levels and the row list are
// left to the caller.
void LinkAfter(TNode* parent, TNode* after, TNode* n) {
  n->parent = parent;
  if (!after) {
    n->next = parent->first;
    if (n->next) n->next->prev = n;
    parent->first = n;
    n->prev = nullptr;
  } else {
    n->prev = after;
    n->next = after->next;
    if (n->next) n->next->prev = n;
    after->next = n;
  }
}

// Copies just the fields named in the mask, for new and existing items alike. It may mark the rows
// dirty but doesn't repaint; callers finish with Changed.
void ApplyItem(TTreeState* s, TNode* n, const TVITEM& item) {
  if (item.mask & TVIF_TEXT) n->text = item.pszText ? UnicodeString(item.pszText) : UnicodeString();
  if (item.mask & TVIF_IMAGE) n->image = item.iImage;
  if (item.mask & TVIF_SELECTEDIMAGE) n->selImage = item.iSelectedImage;
  if (item.mask & TVIF_PARAM) n->param = item.lParam;
  if (item.mask & TVIF_CHILDREN) n->children = item.cChildren > 0 ? 1 : 0;
  if (item.mask & TVIF_STATE) {
    // Selection and expansion change through their own messages.
    UINT mask = item.stateMask & ~(TVIS_SELECTED | TVIS_EXPANDED);
    // Bits outside the mask keep their old value, those inside take the new one.
    n->state = (n->state & ~mask) | (item.state & mask);
    // The expansion bit is handled apart because a real change also makes the row list out of
    // date. No expanding notification is sent on this path.
    if ((item.stateMask & TVIS_EXPANDED) && ((item.state & TVIS_EXPANDED) != 0) != n->Expanded()) {
      n->state ^= TVIS_EXPANDED;
      s->rowsDirty = true;
    }
  }
}

TNode* Insert(TTreeState* s, const TVINSERTSTRUCT& is) {
  // No parent or TVI_ROOT means the record's hidden root. A handle that isn't live makes the
  // insertion fail with null.
  TNode* parent = (!is.hParent || is.hParent == TVI_ROOT) ? &s->root : NodeOf(s, is.hParent);
  if (!parent) return nullptr;
  auto* n = new TNode;
  ApplyItem(s, n, is.item);
  if (!(is.item.mask & TVIF_STATE) || TVStateImageIndex(n->state) == 0)
    if (s->Has(TVS_CHECKBOXES)) n->state = (n->state & ~TVIS_STATEIMAGEMASK) | TVStateImageMask(1);
  // A new item can't arrive selected: Select keeps this bit in step with the record's selected
  // pointer.
  n->state &= ~TVIS_SELECTED;
  TNode* after = nullptr;
  if (is.hInsertAfter == TVI_FIRST) {
    after = nullptr;
  } else if (is.hInsertAfter == TVI_SORT) {
    // Stops at the first sibling with a greater text, which relies on the siblings being in order
    // already. Between A and C, a new B lands after A; among equal texts the new one comes last.
    for (TNode* c = parent->first; c && c->text.compare(n->text) <= 0; c = c->next) after = c;
  } else if (is.hInsertAfter == TVI_LAST || !is.hInsertAfter) {
    after = parent->Last();
  } else {
    after = NodeOf(s, is.hInsertAfter);
    // A handle that is no longer live, or that belongs to another parent, means the end of the
    // list.
    if (!after || after->parent != parent) after = parent->Last();
  }
  LinkAfter(parent, after, n);
  SetLevels(n, parent == &s->root ? 0 : parent->level + 1);
  // From here on the handle is accepted by the messages.
  s->live.insert(n);
  Changed(s);
  return n;
}

// Deletes the subtree from the leaves up, with a notification for each item. It leaves the row
// list dirty and neither repaints nor adjusts the scroll bars, so that many deletions can share
// one call to Changed.
void DeleteNode(TTreeState* s, TNode* n, bool reselect) {
  // The edit is cancelled while its item still exists, since ending it notifies the parent about
  // that item.
  if (s->editing && (s->editing == n || Inside(s->editing, n))) EndEdit(s, true);
  while (n->first) DeleteNode(s, n->first, false);
  if (s->selected == n) {
    // The selection passes to the next sibling, else the previous one, else the parent unless that
    // is the hidden root. Internal deletions pass false and leave nothing selected.
    TNode* next = reselect ? (n->next ? n->next : n->prev ? n->prev : n->parent != &s->root ? n->parent : nullptr)
                           : nullptr;
    if (next) {
      Select(s, next, TVC_UNKNOWN);
    }
    // Select may have been refused by the parent; the pointer must be cleared all the same, as the
    // node is about to go.
    if (s->selected == n) s->selected = nullptr;
  }
  // Sent while the node is still linked and live, so the handler can read its data and free what
  // its lParam refers to.
  NotifyTree(s, TVN_DELETEITEM, 0, n, nullptr);
  // The record's remaining pointers to the node are cleared before it is freed; painting and mouse
  // handling would otherwise compare or use a stale address.
  if (s->dropHilite == n) s->dropHilite = nullptr;
  if (s->insertMark == n) s->insertMark = nullptr;
  if (s->pressNode == n) s->pressNode = nullptr;
  Unlink(n);
  // Removed from the live set before the delete, so the handle is refused from now on.
  s->live.erase(n);
  delete n;
  s->rowsDirty = true;
}

void DeleteAll(TTreeState* s) {
  if (s->edit) EndEdit(s, true);
  bool old = s->redraw;
  // Repaints are held back during the loop and the former setting restored, which keeps a caller's
  // own WM_SETREDRAW in force.
  s->redraw = false;
  while (s->root.first) DeleteNode(s, s->root.first, false);
  s->redraw = old;
  s->top = 0;
  s->scrollX = 0;
  Changed(s);
}

// ---- Hit test ----------------------------------------------------------------------------------------------
TNode* HitTest(TTreeState* s, POINT pt, UINT* flags) {
  RECT client = Client(s);
  UINT f = 0;
  // Outside the window the flags combine: a point above and to the left gets both TVHT_ABOVE and
  // TVHT_TOLEFT.
  if (pt.y < 0) f |= TVHT_ABOVE;
  if (pt.y >= client.bottom) f |= TVHT_BELOW;
  if (pt.x < 0) f |= TVHT_TOLEFT;
  if (pt.x >= client.right) f |= TVHT_TORIGHT;
  if (f) {
    *flags = f;
    return nullptr;
  }
  // With top 3, a height of 18 and y = 40 this is 3 + 2 = row 5.
  int row = s->top + pt.y / ItemHeight(s);
  const auto& rows = Rows(s);
  if (row >= static_cast<int>(rows.size())) {
    *flags = TVHT_NOWHERE;
    return nullptr;
  }
  TNode* n = rows[static_cast<size_t>(row)];
  TRowLayout l = Layout(s, n, row);
  // Parts the row lacks have empty rectangles, which contain no point, so they need no test of
  // their own.
  if (PtInRect(&l.button, pt)) f = TVHT_ONITEMBUTTON;
  else if (PtInRect(&l.check, pt)) f = TVHT_ONITEMSTATEICON;
  else if (PtInRect(&l.image, pt)) f = TVHT_ONITEMICON;
  else if (PtInRect(&l.label, pt)) f = TVHT_ONITEMLABEL;
  else if (pt.x >= l.label.right) f = TVHT_ONITEMRIGHT;
  else f = TVHT_ONITEMINDENT;
  *flags = f;
  return n;
}

// ---- Label editing ------------------------------------------------------------------------------------------
LRESULT EditProc(HWND edit, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The edit's original procedure, stored by BeginEdit as a window property. It handles whatever
  // isn't caught here.
  auto old = reinterpret_cast<WNDPROC>(GetProp(edit, kEditProcProp));
  HWND tree = GetParent(edit);
  TTreeState* s = tree ? State(tree) : nullptr;
  // EndEdit clears the record's edit before it destroys the window, so messages sent during the
  // destruction go straight to the original procedure.
  if (s && s->edit == edit) {
    // Keeps a dialog from taking Return and Escape for its default and cancel buttons.
    if (msg == WM_GETDLGCODE) return DLGC_WANTALLKEYS | DLGC_WANTCHARS;
    if (msg == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
      EndEdit(s, wParam == VK_ESCAPE);
      return 0;
    }
    // The characters belonging to the two keys are swallowed, as a single-line edit would beep at
    // them.
    if (msg == WM_CHAR && (wParam == '\r' || wParam == 27)) return 0;
    if (msg == WM_KILLFOCUS) {
      // The original procedure sees the loss of focus first, because EndEdit destroys the window.
      LRESULT r = CallWindowProc(old, edit, msg, wParam, lParam);
      EndEdit(s, false);
      return r;
    }
  }
  return CallWindowProc(old, edit, msg, wParam, lParam);
}

HWND BeginEdit(TTreeState* s, TNode* n) {
  if (!n) return nullptr;
  if (s->edit) EndEdit(s, false);
  Select(s, n, TVC_UNKNOWN);
  // Ending an earlier edit and selecting both run the parent's handlers, after which the item may
  // be gone. The same check follows the next notification.
  if (!s->live.count(n)) return nullptr;
  NMTVDISPINFO info;
  info.hdr.code = TVN_BEGINLABELEDIT;
  info.item = ItemRecord(n);
  // A nonzero answer from the parent refuses the edit.
  if (SendNotify(s->hwnd, info.hdr)) return nullptr;
  if (!s->live.count(n)) return nullptr;
  EnsureVisible(s, n);
  // Computed after EnsureVisible, since scrolling changes where the row lies.
  TRowLayout l = Layout(s, n, RowOf(s, n));
  RECT client = Client(s);
  int width = std::max<int>(l.label.right - l.label.left + 40, 60);
  // Leaves 40 pixels to type in but stops at the window's right edge. A label 80 wide at x = 56 in
  // a window of 150 asks for 120 and gets 94.
  width = std::min<int>(width, std::max<int>(20, client.right - l.label.left));
  HWND edit = CreateWindowEx(0, u"EDIT", n->text.c_str(), WS_CHILD | WS_BORDER | ES_AUTOHSCROLL, l.label.left - 1,
                             l.label.top, width, l.label.bottom - l.label.top, s->hwnd, nullptr, nullptr, nullptr);
  if (!edit) return nullptr;
  SendMessage(edit, WM_SETFONT, reinterpret_cast<WPARAM>(s->font), 0);
  // The original procedure must be stored before the replacement is set, because EditProc looks it
  // up for each message.
  SetProp(edit, kEditProcProp, reinterpret_cast<HANDLE>(GetWindowLongPtr(edit, GWLP_WNDPROC)));
  SetWindowLongPtr(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EditProc));
  s->edit = edit;
  s->editing = n;
  SendMessage(edit, EM_SETSEL, 0, -1);
  // Created without WS_VISIBLE and shown now, when font, text selection and procedure are in
  // place.
  ShowWindow(edit, SW_SHOW);
  SetFocus(edit);
  return edit;
}

void EndEdit(TTreeState* s, bool cancel) {
  HWND edit = s->edit;
  TNode* n = s->editing;
  if (!edit) return;
  // Cleared before anything else happens: the notification and the destruction below can lead back
  // here through the loss of focus, and the second call then ends at the test above.
  s->edit = nullptr;
  s->editing = nullptr;
  UnicodeString text;
  int length = GetWindowTextLength(edit);
  text.resize(static_cast<size_t>(length));
  if (length > 0) GetWindowText(edit, text.data(), length + 1);
  NMTVDISPINFO info;
  info.hdr.code = TVN_ENDLABELEDIT;
  info.item = ItemRecord(n);
  info.item.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_TEXT;
  // A null text tells the parent that the edit was cancelled.
  info.item.pszText = cancel ? nullptr : text.data();
  info.item.cchTextMax = static_cast<int>(text.size());
  bool hadFocus = GetFocus() == edit;
  // The new text is stored only if the parent answers nonzero; the item is checked once more
  // afterwards because the handler may have deleted it.
  bool taken = n && s->live.count(n) && SendNotify(s->hwnd, info.hdr) != 0;
  if (taken && !cancel && s->live.count(n)) n->text = text;
  // The original procedure goes back before the property is removed, since EditProc couldn't find
  // it for the messages that DestroyWindow sends.
  SetWindowLongPtr(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(GetProp(edit, kEditProcProp)));
  RemoveProp(edit, kEditProcProp);
  DestroyWindow(edit);
  // Focus returns to the tree only if the edit still had it; otherwise the user has moved on to
  // another window.
  if (hadFocus) SetFocus(s->hwnd);
  Changed(s);
}

// ---- Keys and mouse --------------------------------------------------------------------------------------------
void ToggleCheck(TTreeState* s, TNode* n) {
  UINT index = StateIndexShown(s, n);
  // Index 2 is checked and goes back to 1; any other index becomes 2. The remaining state bits are
  // kept.
  n->state = (n->state & ~TVIS_STATEIMAGEMASK) | TVStateImageMask(index == 2 ? 1 : 2);
  Redraw(s);
}

void KeyDown(TTreeState* s, UINT vk) {
  NMTVKEYDOWN kd;
  kd.hdr.code = TVN_KEYDOWN;
  kd.wVKey = static_cast<WORD>(vk);
  // The parent hears of the key first. Rows and selection are read afterwards, because its handler
  // may change them.
  SendNotify(s->hwnd, kd.hdr);
  const auto& rows = Rows(s);
  if (rows.empty()) return;
  TNode* cur = s->selected;
  // Without a selection the row is -1, so Down leads to row 0; Up and Page Up name row 0
  // themselves.
  int row = cur ? RowOf(s, cur) : -1;
  int last = static_cast<int>(rows.size()) - 1;
  auto go = [&](int r) { Select(s, rows[static_cast<size_t>(std::clamp(r, 0, last))], TVC_BYKEYBOARD); };
  switch (vk) {
    case VK_UP: go(row < 0 ? 0 : row - 1); break;
    case VK_DOWN: go(row + 1); break;
    case VK_HOME: go(0); break;
    case VK_END: go(last); break;
    // A page step keeps one row of overlap: with 5 rows to a page, row 10 goes to 6.
    case VK_PRIOR: go(row < 0 ? 0 : row - std::max(1, PageRows(s) - 1)); break;
    case VK_NEXT: go(row + std::max(1, PageRows(s) - 1)); break;
    case VK_LEFT:
      if (!cur) break;
      // Left closes an open item first; on a closed one or a leaf it moves to the parent, except
      // from the top level.
      if (cur->Expanded() && cur->HasChildren())
        Expand(s, cur, TVE_COLLAPSE, TVC_BYKEYBOARD);
      else if (cur->parent != &s->root)
        Select(s, cur->parent, TVC_BYKEYBOARD);
      break;
    case VK_RIGHT:
      if (!cur) break;
      // Right opens a closed item first, and once it is open moves to its first child.
      if (!cur->Expanded() && cur->HasChildren())
        Expand(s, cur, TVE_EXPAND, TVC_BYKEYBOARD);
      else if (cur->first)
        Select(s, cur->first, TVC_BYKEYBOARD);
      break;
    case VK_ADD:
      if (cur) Expand(s, cur, TVE_EXPAND, TVC_BYKEYBOARD);
      break;
    case VK_SUBTRACT:
      if (cur) Expand(s, cur, TVE_COLLAPSE, TVC_BYKEYBOARD);
      break;
    case VK_SPACE:
      if (cur && s->Has(TVS_CHECKBOXES)) ToggleCheck(s, cur);
      break;
    case VK_F2:
      if (cur && s->Has(TVS_EDITLABELS)) BeginEdit(s, cur);
      break;
    default: break;
  }
}

void ButtonDown(TTreeState* s, POINT pt, bool doubleClick) {
  if (s->edit) EndEdit(s, false);
  // A pending label edit from an earlier click is dropped; this is how a double click avoids
  // opening the edit.
  KillTimer(s->hwnd, kEditTimer);
  if (GetFocus() != s->hwnd) SetFocus(s->hwnd);
  UINT flags = 0;
  TNode* n = HitTest(s, pt, &flags);
  s->editOnRelease = false;
  if (!n) return;
  if (doubleClick) {
    // A nonzero answer means the parent has dealt with the double click.
    if (NotifySimple(s, NM_DBLCLK)) return;
    if (flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL)) Expand(s, n, TVE_TOGGLE, TVC_BYMOUSE);
    if (flags & TVHT_ONITEMSTATEICON && s->Has(TVS_CHECKBOXES) && s->live.count(n)) ToggleCheck(s, n);
    return;
  }
  if (flags & TVHT_ONITEMBUTTON) {
    Expand(s, n, TVE_TOGGLE, TVC_BYMOUSE);
    return;
  }
  if (flags & TVHT_ONITEMSTATEICON && s->Has(TVS_CHECKBOXES)) {
    // A click on the check box toggles it without moving the selection.
    ToggleCheck(s, n);
    return;
  }
  if (!(flags & (TVHT_ONITEM | TVHT_ONITEMRIGHT | TVHT_ONITEMINDENT))) return;
  // Decided before Select runs below, which would make any clicked item the selected one. The
  // first click thus selects and a later one edits.
  s->editOnRelease = n == s->selected && (flags & TVHT_ONITEMLABEL) && s->Has(TVS_EDITLABELS);
  s->pressed = true;
  s->pressPt = pt;
  s->pressNode = n;
  s->dragSent = false;
  SetCapture(s->hwnd);
  // Comes last because its handlers may delete the item; DeleteNode then clears the recorded press
  // node.
  Select(s, n, TVC_BYMOUSE);
}

void ButtonUp(TTreeState* s, POINT pt) {
  if (!s->pressed) return;
  // Cleared before the capture is released, since the release sends WM_CAPTURECHANGED back to this
  // window.
  s->pressed = false;
  if (GetCapture() == s->hwnd) ReleaseCapture();
  NotifySimple(s, NM_CLICK);
  UINT flags = 0;
  TNode* n = HitTest(s, pt, &flags);
  // The edit waits for the double-click time, so that a second click can still turn this into a
  // double click. The release must be on the same label as the press, with no drag in between.
  if (s->editOnRelease && n == s->selected && n == s->pressNode && (flags & TVHT_ONITEMLABEL) && !s->dragSent)
    SetTimer(s->hwnd, kEditTimer, GetDoubleClickTime(), nullptr);
  s->editOnRelease = false;
}

void MouseMove(TTreeState* s, POINT pt) {
  if (!s->pressed || s->dragSent || !s->pressNode) return;
  // Small movements on both axes are still a click; reaching the system's drag distance on either
  // one starts the drag.
  if (std::abs(pt.x - s->pressPt.x) < GetSystemMetrics(SM_CXDRAG) &&
      std::abs(pt.y - s->pressPt.y) < GetSystemMetrics(SM_CYDRAG))
    return;
  // Set even where dragging is disabled, so the distance isn't tested again and the release
  // doesn't open an edit.
  s->dragSent = true;
  if (s->Has(TVS_DISABLEDRAGDROP)) return;
  // The press ends here, so the later button release sends no NM_CLICK.
  s->pressed = false;
  if (GetCapture() == s->hwnd) ReleaseCapture();
  // Reports the point of the press, not the current one, which may already be off the item.
  NotifyTree(s, TVN_BEGINDRAG, 0, nullptr, s->pressNode, s->pressPt);
}

void Scroll(TTreeState* s, int bar, WORD code) {
  SCROLLINFO si;
  // SIF_ALL includes nTrackPos, the full position of the thumb; the message itself carries just 16
  // bits of it.
  si.fMask = SIF_ALL;
  GetScrollInfo(s->hwnd, bar, &si);
  if (bar == SB_VERT) {
    int top = s->top;
    switch (code) {
      case SB_LINEUP: --top; break;
      case SB_LINEDOWN: ++top; break;
      case SB_PAGEUP: top -= PageRows(s); break;
      case SB_PAGEDOWN: top += PageRows(s); break;
      case SB_THUMBTRACK:
      case SB_THUMBPOSITION: top = si.nTrackPos; break;
      case SB_TOP: top = 0; break;
      case SB_BOTTOM: top = MaxTop(s); break;
      default: return;
    }
    // The edit window stays where it was created, so it is cancelled before the rows move away
    // under it.
    if (s->edit) EndEdit(s, true);
    SetTop(s, top);
    return;
  }
  int x = s->scrollX, page = Client(s).right;
  switch (code) {
    case SB_LINELEFT: x -= s->indent; break;
    case SB_LINERIGHT: x += s->indent; break;
    case SB_PAGELEFT: x -= page; break;
    case SB_PAGERIGHT: x += page; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: x = si.nTrackPos; break;
    default: return;
  }
  if (s->edit) EndEdit(s, true);
  // Clamped as in UpdateScroll, so the last position shows the right end of the widest row.
  s->scrollX = std::clamp(x, 0, std::max(0, ContentWidth(s) - page));
  UpdateScroll(s);
  Redraw(s);
}

// ---- Messages that read and write items ------------------------------------------------------------------------
LRESULT GetItem(TTreeState* s, TVITEM* item) {
  TNode* n = item ? NodeOf(s, item->hItem) : nullptr;
  if (!n) return FALSE;
  if (item->mask & TVIF_TEXT) {
    if (item->pszText && item->cchTextMax > 0) {
      // Leaves room for the terminator: a buffer of 10 takes at most 9 characters, and longer text
      // is cut.
      size_t count = std::min<size_t>(n->text.size(), static_cast<size_t>(item->cchTextMax - 1));
      std::copy_n(n->text.begin(), count, item->pszText);
      item->pszText[count] = 0;
    }
  }
  if (item->mask & TVIF_IMAGE) item->iImage = n->image;
  if (item->mask & TVIF_SELECTEDIMAGE) item->iSelectedImage = n->selImage;
  if (item->mask & TVIF_PARAM) item->lParam = n->param;
  // A zero state mask is taken as a request for the low 16 bits, not for nothing.
  if (item->mask & TVIF_STATE) item->state = n->state & (item->stateMask ? item->stateMask : 0xFFFF);
  if (item->mask & TVIF_CHILDREN) item->cChildren = n->HasChildren() ? 1 : 0;
  return TRUE;
}

LRESULT GetNext(TTreeState* s, WPARAM code, HTREEITEM h) {
  // Null for a missing or no longer live handle; the relations that need an item then answer null.
  TNode* n = NodeOf(s, h);
  const auto& rows = Rows(s);
  TNode* out = nullptr;
  switch (code) {
    case TVGN_ROOT: out = s->root.first; break;
    case TVGN_NEXT: out = n ? n->next : nullptr; break;
    case TVGN_PREVIOUS: out = n ? n->prev : nullptr; break;
    // The hidden root isn't given out: a top item has no parent as far as callers can see.
    case TVGN_PARENT: out = n && n->parent != &s->root ? n->parent : nullptr; break;
    case TVGN_CHILD: out = (!h || h == TVI_ROOT) ? s->root.first : n ? n->first : nullptr; break;
    case TVGN_FIRSTVISIBLE: out = s->top < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(s->top)] : nullptr; break;
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE: {
      // An item under a collapsed ancestor has no row and so no visible neighbour.
      int row = n ? RowOf(s, n) : -1;
      if (row < 0) break;
      row += code == TVGN_NEXTVISIBLE ? 1 : -1;
      if (row >= 0 && row < static_cast<int>(rows.size())) out = rows[static_cast<size_t>(row)];
      break;
    }
    case TVGN_LASTVISIBLE: out = rows.empty() ? nullptr : rows.back(); break;
    case TVGN_DROPHILITE: out = s->dropHilite; break;
    case TVGN_CARET: out = s->selected; break;
    default: break;
  }
  return reinterpret_cast<LRESULT>(out);
}

// Stores the list and returns the former one. The window doesn't take ownership: the lists are not
// freed here, nor at WM_NCDESTROY.
LRESULT SetImageList(TTreeState* s, WPARAM which, HIMAGELIST list) {
  HIMAGELIST* slot = which == TVSIL_STATE ? &s->stateImages : which == TVSIL_NORMAL ? &s->images : nullptr;
  if (!slot) return 0;
  HIMAGELIST old = *slot;
  *slot = list;
  // The indent only grows here: a list 16 wide needs 19, which is also the default, and one 32
  // wide raises it to 35.
  if (which == TVSIL_NORMAL && list) s->indent = std::max(s->indent, list->Width() + 3);
  Changed(s);
  return reinterpret_cast<LRESULT>(old);
}

// Derives the bold font from the window's font, so it must be rebuilt whenever that changes. The
// window owns it, unlike the font set by WM_SETFONT. If it can't be made, bold items are drawn in
// the plain font.
void MakeBoldFont(TTreeState* s) {
  if (s->boldFont) DeleteObject(s->boldFont);
  s->boldFont = nullptr;
  LOGFONTW lf{};
  if (!GetObject(s->font ? static_cast<HGDIOBJ>(s->font) : GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf)) return;
  lf.lfWeight = FW_BOLD;
  s->boldFont = CreateFontIndirect(&lf);
}

LRESULT TreeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TTreeState* s = State(hwnd);
  if (msg == WM_NCCREATE) {
    // The record is attached with the first message that belongs to creation; messages without a
    // record go to the default procedure.
    s = kTreeState.Attach(hwnd, std::make_unique<TTreeState>());
    s->hwnd = hwnd;
    return DefWindowProc(hwnd, msg, wParam, lParam);
  }
  if (!s) return DefWindowProc(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_CREATE:
      MakeBoldFont(s);
      UpdateScroll(s);
      return 0;
    case WM_NCDESTROY: {
      // The order matters: the edit and the items end while the record still exists, with the
      // parent notified for each. Detach then frees the record, and s must not be used after it.
      s->redraw = false;
      KillTimer(hwnd, kEditTimer);
      if (s->edit) EndEdit(s, true);
      while (s->root.first) DeleteNode(s, s->root.first, false);
      if (s->boldFont) DeleteObject(s->boldFont);
      kTreeState.Detach(hwnd);
      return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    case WM_PAINT:
    case WM_PRINTCLIENT:
      return listwnd::PaintOrPrint(hwnd, msg, wParam, lParam, [s](HDC dc) { Paint(s, dc); });
    case WM_ERASEBKGND: {
      RECT client = Client(s);
      FillSolid(reinterpret_cast<HDC>(wParam), client, Colour(s->bkColor, COLOR_WINDOW));
      return 1;
    }
    case WM_SIZE:
      UpdateScroll(s);
      Redraw(s);
      return 0;
    case WM_STYLECHANGED:
      if (wParam == static_cast<WPARAM>(GWL_STYLE)) {
        auto* ss = reinterpret_cast<STYLESTRUCT*>(lParam);
        // Turning check boxes on later gives items without a state image index 1, unchecked, as
        // Insert does for new ones.
        if ((ss->styleNew & TVS_CHECKBOXES) && !(ss->styleOld & TVS_CHECKBOXES))
          for (TNode* n : s->live)
            if (TVStateImageIndex(n->state) == 0) n->state |= TVStateImageMask(1);
      }
      Changed(s);
      return 0;
    case WM_SETFONT:
      s->font = reinterpret_cast<HFONT>(wParam);
      MakeBoldFont(s);
      if (LOWORD(lParam)) Changed(s);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
    case WM_SETREDRAW:
      s->redraw = wParam != 0;
      if (s->redraw) Changed(s);
      return 0;
    case WM_SETFOCUS:
      s->focused = true;
      Redraw(s);
      NotifySimple(s, NM_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s->focused = false;
      Redraw(s);
      NotifySimple(s, NM_KILLFOCUS);
      return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_KEYDOWN:
      KeyDown(s, static_cast<UINT>(wParam));
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      ButtonDown(s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, msg == WM_LBUTTONDBLCLK);
      return 0;
    case WM_LBUTTONUP:
      ButtonUp(s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_MOUSEMOVE:
      MouseMove(s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_CAPTURECHANGED:
      // Losing the capture to another window ends the press, so no click or drag comes of it.
      s->pressed = false;
      return 0;
    case WM_RBUTTONDOWN: {
      NotifySimple(s, NM_RCLICK);
      return 0;
    }
    case WM_TIMER:
      if (wParam == kEditTimer) {
        // Windows timers repeat, so it is stopped after the first tick.
        KillTimer(hwnd, kEditTimer);
        if (s->selected && s->Has(TVS_EDITLABELS)) BeginEdit(s, s->selected);
        return 0;
      }
      break;
    case WM_VSCROLL:
      Scroll(s, SB_VERT, LOWORD(wParam));
      return 0;
    case WM_HSCROLL:
      Scroll(s, SB_HORZ, LOWORD(wParam));
      return 0;
    case WM_MOUSEWHEEL: {
      int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
      // Turning the wheel away from the user is positive and moves toward the start: a delta of
      // 240 is 2 notches, or 6 rows up.
      SetTop(s, s->top - notches * kWheelRows);
      return 0;
    }
    case WM_ENABLE: Redraw(s); return 0;

    case TVM_INSERTITEM: {
      auto* is = reinterpret_cast<const TVINSERTSTRUCT*>(lParam);
      return is ? reinterpret_cast<LRESULT>(Insert(s, *is)) : 0;
    }
    case TVM_DELETEITEM: {
      auto h = reinterpret_cast<HTREEITEM>(lParam);
      if (!h || h == TVI_ROOT) {
        DeleteAll(s);
        return TRUE;
      }
      TNode* n = NodeOf(s, h);
      if (!n) return FALSE;
      DeleteNode(s, n, true);
      // DeleteNode leaves the rows dirty and the scroll bars as they were; this brings both up to
      // date.
      Changed(s);
      return TRUE;
    }
    case TVM_EXPAND: return Expand(s, NodeOf(s, reinterpret_cast<HTREEITEM>(lParam)), wParam, TVC_UNKNOWN);
    case TVM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!r) return FALSE;
      HTREEITEM item = nullptr;
      // The caller passes the item's handle in the first bytes of the rectangle that receives the
      // answer, so it is copied out before the rectangle is written.
      std::memcpy(&item, static_cast<const void*>(r), sizeof item);
      TNode* n = NodeOf(s, item);
      int row = n ? RowOf(s, n) : -1;
      if (row < 0) return FALSE;
      TRowLayout l = Layout(s, n, row);
      *r = wParam ? l.label : l.row;
      return TRUE;
    }
    case TVM_GETCOUNT: return static_cast<LRESULT>(s->live.size());
    case TVM_GETINDENT: return s->indent;
    case TVM_SETINDENT:
      // Not below 4, or the image width plus 3 when there are images.
      s->indent = std::max(static_cast<int>(wParam), s->images ? s->images->Width() + 3 : 4);
      Changed(s);
      return 0;
    case TVM_GETIMAGELIST:
      return reinterpret_cast<LRESULT>(wParam == TVSIL_STATE ? s->stateImages : wParam == TVSIL_NORMAL ? s->images
                                                                                                     : nullptr);
    case TVM_SETIMAGELIST: return SetImageList(s, wParam, reinterpret_cast<HIMAGELIST>(lParam));
    case TVM_GETNEXTITEM: return GetNext(s, wParam, reinterpret_cast<HTREEITEM>(lParam));
    case TVM_SELECTITEM: {
      auto h = reinterpret_cast<HTREEITEM>(lParam);
      TNode* n = NodeOf(s, h);
      // A null handle is allowed and clears the selection or the drop highlight; a handle that is
      // no longer live is refused.
      if (h && !n) return FALSE;
      if (wParam == TVGN_CARET) return Select(s, n, TVC_UNKNOWN);
      if (wParam == TVGN_DROPHILITE) {
        s->dropHilite = n;
        Redraw(s);
        return TRUE;
      }
      if (wParam == TVGN_FIRSTVISIBLE && n) {
        // Ancestors are opened first, as a hidden item has no row to scroll to. Near the end of
        // the list SetTop clamps, and the item then stands lower than the first row.
        EnsureVisible(s, n);
        SetTop(s, RowOf(s, n));
        return TRUE;
      }
      return FALSE;
    }
    case TVM_GETITEM: return GetItem(s, reinterpret_cast<TVITEM*>(lParam));
    case TVM_SETITEM: {
      auto* item = reinterpret_cast<const TVITEM*>(lParam);
      TNode* n = item ? NodeOf(s, item->hItem) : nullptr;
      if (!n) return FALSE;
      ApplyItem(s, n, *item);
      Changed(s);
      return TRUE;
    }
    case TVM_GETITEMSTATE: {
      TNode* n = NodeOf(s, reinterpret_cast<HTREEITEM>(wParam));
      return n ? static_cast<LRESULT>(n->state & static_cast<UINT>(lParam)) : 0;
    }
    case TVM_EDITLABEL: return reinterpret_cast<LRESULT>(BeginEdit(s, NodeOf(s, reinterpret_cast<HTREEITEM>(lParam))));
    case TVM_GETEDITCONTROL: return reinterpret_cast<LRESULT>(s->edit);
    case TVM_ENDEDITLABELNOW:
      EndEdit(s, wParam != 0);
      return TRUE;
    case TVM_GETVISIBLECOUNT: return Client(s).bottom / ItemHeight(s);
    case TVM_HITTEST: {
      auto* info = reinterpret_cast<TVHITTESTINFO*>(lParam);
      if (!info) return 0;
      info->hItem = Handle(HitTest(s, info->pt, &info->flags));
      return reinterpret_cast<LRESULT>(info->hItem);
    }
    case TVM_SORTCHILDREN: {
      auto h = reinterpret_cast<HTREEITEM>(lParam);
      TNode* parent = (!h || h == TVI_ROOT) ? &s->root : NodeOf(s, h);
      if (!parent) return FALSE;
      std::vector<TNode*> kids;
      for (TNode* c = parent->first; c; c = c->next) kids.push_back(c);
      // Sorts the direct children only; items with equal texts keep their order.
      std::stable_sort(kids.begin(), kids.end(), [](TNode* a, TNode* b) { return a->text.compare(b->text) < 0; });
      // The chain is rebuilt from empty: with the old first child still in place, the first
      // LinkAfter would link to it.
      parent->first = nullptr;
      TNode* after = nullptr;
      for (TNode* c : kids) {
        c->prev = c->next = nullptr;
        LinkAfter(parent, after, c);
        after = c;
      }
      Changed(s);
      return TRUE;
    }
    case TVM_ENSUREVISIBLE: {
      TNode* n = NodeOf(s, reinterpret_cast<HTREEITEM>(lParam));
      return n ? EnsureVisible(s, n) : FALSE;
    }
    case TVM_SETINSERTMARK:
      s->insertMark = NodeOf(s, reinterpret_cast<HTREEITEM>(lParam));
      s->insertAfter = wParam != 0;
      Redraw(s);
      return TRUE;
    case TVM_SETITEMHEIGHT: {
      int old = ItemHeight(s);
      int h = static_cast<int>(static_cast<std::intptr_t>(wParam));
      // -1 returns to the height computed from font and images.
      if (h == -1) {
        s->itemHeight = 0;
      } else {
        h = std::max(1, h);
        // Rounds down to even, 21 to 20. A height of 1 would become 0, which stands for the
        // computed height, so the next line raises it to 1 again.
        if (!s->Has(TVS_NONEVENHEIGHT)) h &= ~1;
        s->itemHeight = std::max(1, h);
      }
      Changed(s);
      return old;
    }
    case TVM_GETITEMHEIGHT: return ItemHeight(s);
    case TVM_SETBKCOLOR: {
      COLORREF old = s->bkColor;
      // CLR_INVALID brings back the system colour, which Colour looks up at each use.
      s->bkColor = static_cast<COLORREF>(lParam);
      Redraw(s);
      return static_cast<LRESULT>(old);
    }
    case TVM_GETBKCOLOR: return static_cast<LRESULT>(s->bkColor);
    case TVM_SETTEXTCOLOR: {
      COLORREF old = s->textColor;
      s->textColor = static_cast<COLORREF>(lParam);
      Redraw(s);
      return static_cast<LRESULT>(old);
    }
    case TVM_GETTEXTCOLOR: return static_cast<LRESULT>(s->textColor);
    case TVM_SETLINECOLOR: {
      COLORREF old = s->lineColor;
      s->lineColor = static_cast<COLORREF>(lParam);
      Redraw(s);
      return static_cast<LRESULT>(old);
    }
    case TVM_GETLINECOLOR: return static_cast<LRESULT>(s->lineColor);
    default: break;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

void RegisterTreeViewClass() {
  WNDCLASSEX wc;
  // Without CS_DBLCLKS the window would get a second WM_LBUTTONDOWN in place of WM_LBUTTONDBLCLK.
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = &TreeProc;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = WC_TREEVIEW;
  RegisterClassEx(&wc);
}

}  // namespace treewnd

namespace tabwnd {
void RegisterTabControlClass();  // TabControlWindow.cpp
}  // namespace tabwnd

namespace wsys {
// Registered with the window system's own classes.
void RegisterTreeTabsClasses() {
  treewnd::RegisterTreeViewClass();
  tabwnd::RegisterTabControlClass();
}
}  // namespace wsys
