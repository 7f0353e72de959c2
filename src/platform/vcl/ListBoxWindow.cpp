// The "LISTBOX" window class: items, selection modes, keys, type-ahead,
// owner drawing, painting and the vertical scroll bar.
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/ListWindows.h"
#include "platform/vcl/WindowStateProp.h"

namespace listwnd {

namespace {

// Typed characters within this time of each other make one search text.
constexpr DWORD kTypeAheadDelay = 1000;
// Rows scrolled for each notch of the wheel.
constexpr int kWheelLines = 3;

// The control whose WM_MEASUREITEM is being sent on this thread. The message itself carries only a
// control id, so a handler gets the window from MeasureItemSender.
thread_local HWND measuringSender = nullptr;

enum class TSelMode { Single, Multiple, Extended };

// The selected flag counts only in the multiple and extended modes; single mode uses
// TListState::cur. The height counts only with LBS_OWNERDRAWVARIABLE; other lists share
// TListState::itemHeight.
struct TItem {
  UnicodeString text;
  LPARAM data = 0;
  bool selected = false;
  int height = 0;
};

// Everything one list window knows, made at WM_NCCREATE and freed at WM_NCDESTROY. The indexes
// cur, caret and anchor are -1 when there is none, and InsertAt and DeleteAt shift them so that
// they stay with their items.
struct TListState {
  HWND hwnd = nullptr;
  HWND notify = nullptr;  // the parent, or the combo box of a combo's list
  DWORD style = 0;
  TSelMode mode = TSelMode::Single;
  std::vector<TItem> items;
  int cur = -1;    // the selection (single mode)
  int caret = -1;  // the focus item
  // The fixed end of a range in extended mode; the caret is the moving end.
  int anchor = -1;
  // First row shown. SetTop, and the code that changes the size, the row heights or deletes items,
  // hold it between 0 and MaxTop.
  int top = 0;
  int itemHeight = 16;
  // Whether the owner was already asked for the one height of a fixed owner-drawn list.
  bool measuredFixed = false;
  HFONT font = nullptr;
  // Cleared by WM_SETREDRAW: changes then update the state without invalidating the window.
  bool redraw = true;
  bool focused = false;
  bool tracking = false;     // the left button went down on the list
  bool trackMoved = false;   // extended mode: the drag selects a range
  // Set while a press on the list's own frame or scroll bar is played out, so that the capture
  // change it causes is not taken for a press outside.
  bool nonClientTrack = false;
  bool hasVScroll = false;
  UnicodeString typed;
  DWORD typedTime = 0;
  TComboListHook comboHook;

  // A combo box's list: items drawn and measured for the combo box.
  bool Combo() const { return (style & LBS_COMBOBOX) != 0; }
  // A combo box's drop-down: hot tracking, a pick on release, the hook.
  bool DropDown() const { return Combo() && (style & WS_POPUP) != 0; }
  bool OwnerDraw() const { return (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
  bool Variable() const { return (style & LBS_OWNERDRAWVARIABLE) != 0; }
  int Count() const { return static_cast<int>(items.size()); }
  bool Valid(int i) const { return i >= 0 && i < Count(); }
  // An index that is not valid falls back to the common height, so an empty list can still be
  // measured.
  int HeightOf(int i) const { return Variable() && Valid(i) ? items[static_cast<size_t>(i)].height : itemHeight; }
};

// Ties the state to its window. State gives null before WM_NCCREATE has attached it and after
// WM_NCDESTROY has detached it, so callers test for that.
const TWindowStateProp<TListState> kState(u"LumivoListState");
TListState* State(HWND hwnd) { return kState.Get(hwnd); }

int ClientHeight(TListState* s) {
  RECT r{};
  GetClientRect(s->hwnd, &r);
  return r.bottom - r.top;
}

// Whole rows from the top item that fit (at least one).
int FullRows(TListState* s, int from) {
  // In a client area 100 high, rows of 16 give 6: six take 96 and the seventh would reach 112.
  int h = ClientHeight(s), used = 0, rows = 0;
  for (int i = from; i < s->Count(); ++i) {
    used += s->HeightOf(i);
    if (used > h) break;
    ++rows;
  }
  // With no items from here on, the count is worked out from the common height.
  if (from >= s->Count()) rows = s->itemHeight > 0 ? h / s->itemHeight : 0;
  // Page keys and page scrolling rely on at least one row, even when the window is shorter than a
  // row.
  return std::max(1, rows);
}

// The highest top index that still fills the window.
int MaxTop(TListState* s) {
  // Adds heights from the last item upward. With 20 rows of 16 in a height of 100, items 19 to 14
  // take 96 and item 13 no longer fits, so the result is 14.
  int h = ClientHeight(s), used = 0;
  int i = s->Count() - 1;
  for (; i >= 0; --i) {
    used += s->HeightOf(i);
    if (used > h) break;
  }
  return std::max(0, i + 1);
}

void UpdateScroll(TListState* s) {
  if (!s->hasVScroll) return;
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  if (s->style & LBS_DISABLENOSCROLL) si.fMask |= SIF_DISABLENOSCROLL;
  si.nMin = 0;
  // The range is inclusive and the page counts whole rows. For 20 items and 6 rows the bar runs
  // from 0 to 19 with a page of 6, so its last position is 19 - 6 + 1 = 14, the same as MaxTop.
  // With variable heights the page depends on the top item, so SetTop calls this again after each
  // move.
  si.nMax = std::max(0, s->Count() - 1);
  si.nPage = static_cast<UINT>(s->Count() ? FullRows(s, s->top) : 1);
  // A list that fits shows no bar: the page covers the whole range.
  if (s->Count() <= static_cast<int>(si.nPage)) si.nPage = static_cast<UINT>(si.nMax + 1);
  si.nPos = s->top;
  SetScrollInfo(s->hwnd, SB_VERT, &si, s->redraw);
}

void Redraw(TListState* s) {
  if (s->redraw) InvalidateRect(s->hwnd, nullptr, true);
}

RECT ItemRect(TListState* s, int index) {
  RECT client{};
  GetClientRect(s->hwnd, &client);
  // Offsets are measured from the top item, so items above it get negative positions: with top 5
  // and rows of 16, item 3 starts at -32.
  int y = 0;
  if (index >= s->top)
    for (int i = s->top; i < index; ++i) y += s->HeightOf(i);
  else
    for (int i = index; i < s->top; ++i) y -= s->HeightOf(i);
  return RECT{0, y, client.right, y + s->HeightOf(index)};
}

void SetTop(TListState* s, int top) {
  // The clamp lets callers pass a target beyond either end, as the wheel and the page commands do.
  top = std::clamp(top, 0, MaxTop(s));
  if (top == s->top) return;
  s->top = top;
  UpdateScroll(s);
  Redraw(s);
}

void EnsureVisible(TListState* s, int index) {
  if (!s->Valid(index)) return;
  if (index < s->top) {
    SetTop(s, index);
    return;
  }
  int rows = FullRows(s, s->top);
  if (index >= s->top + rows) {
    // The top that shows index as the last whole row.
    int h = ClientHeight(s), used = 0, top = index;
    // For index 10, rows of 16 and a height of 100, items 10 to 5 take 96 and item 4 breaks the
    // loop, so 5 becomes the top.
    for (; top >= 0; --top) {
      used += s->HeightOf(top);
      if (used > h) break;
    }
    // A row taller than the window breaks the loop at once with top still at index; the minimum
    // then keeps index itself as the top instead of the item after it.
    SetTop(s, std::min(index, top + 1));
  }
}

void Notify(TListState* s, WORD code) {
  // A drop-down reports through its hook instead, and a list without LBS_NOTIFY stays silent. The
  // partner handles WM_COMMAND before SendMessage returns, so the state should be up to date
  // before this is called.
  if (s->DropDown() || !(s->style & LBS_NOTIFY) || !IsWindow(s->notify)) return;
  int id = GetDlgCtrlID(s->hwnd);
  SendMessage(s->notify, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(s->hwnd));
}

void MeasureItem(TListState* s, int index) {
  MEASUREITEMSTRUCT mis;
  // A combo box's list measures in the combo box's name: type, id and sending control are those of
  // the combo box.
  mis.CtlType = s->Combo() ? ODT_COMBOBOX : ODT_LISTBOX;
  mis.CtlID = static_cast<UINT>(GetDlgCtrlID(s->Combo() ? s->notify : s->hwnd));
  mis.itemID = static_cast<UINT>(index);
  // The current height is offered as the default, so an owner that leaves the field alone keeps
  // it.
  mis.itemHeight = static_cast<UINT>(s->itemHeight);
  if (s->Valid(index)) mis.itemData = static_cast<ULONG_PTR>(s->items[static_cast<size_t>(index)].data);
  RECT r{};
  GetClientRect(s->hwnd, &r);
  mis.itemWidth = static_cast<UINT>(r.right);
  SendMeasureItem(s->notify, s->Combo() ? s->notify : s->hwnd, &mis);
  // Never less than 1, so every row takes up space and the loops that add heights advance. The
  // answer goes to the one item in a variable list, and to the common height otherwise.
  int h = std::max(1, static_cast<int>(mis.itemHeight));
  if (s->Variable() && s->Valid(index)) s->items[static_cast<size_t>(index)].height = h;
  else s->itemHeight = h;
}

int FontHeight(TListState* s) { return FontHeightOf(s->hwnd, s->font); }

// ---- Selection ---------------------------------------------------------------------------------------
bool IsSelected(TListState* s, int i) {
  if (!s->Valid(i)) return false;
  // Single mode reads cur alone; the per-item flags are not kept up to date there.
  return s->mode == TSelMode::Single ? s->cur == i : s->items[static_cast<size_t>(i)].selected;
}

// Selects exactly [from, to] (either order); true when anything changed.
bool SelectOnly(TListState* s, int from, int to) {
  // From 5 to 2 selects items 2 to 5, both ends included, and clears all others.
  if (from > to) std::swap(from, to);
  bool changed = false;
  for (int i = 0; i < s->Count(); ++i) {
    bool want = i >= from && i <= to;
    TItem& it = s->items[static_cast<size_t>(i)];
    if (it.selected != want) {
      it.selected = want;
      changed = true;
    }
  }
  return changed;
}

void SetCaret(TListState* s, int index) {
  if (s->caret == index) return;
  s->caret = index;
  Redraw(s);
}

// A single-mode selection; true when it changed.
bool SetCur(TListState* s, int index) {
  if (!s->Valid(index)) index = -1;
  // The caret follows even when the selection stays the same, so in single mode the two move
  // together.
  s->caret = index;
  if (s->cur == index) return false;
  s->cur = index;
  Redraw(s);
  return true;
}

// One item of a multiple or extended list changes its selection; the caret
// and the anchor go to it.
void Toggle(TListState* s, int index) {
  // The index must be valid; callers check it first.
  TItem& it = s->items[static_cast<size_t>(index)];
  it.selected = !it.selected;
  s->caret = index;
  s->anchor = index;
  Redraw(s);
  Notify(s, LBN_SELCHANGE);
}

// The caret moved to index by a key or a press; shift/ctrl as held.
void MoveTo(TListState* s, int index, bool shift, bool ctrl, bool notify) {
  if (!s->Valid(index)) return;
  bool changed = false;
  switch (s->mode) {
    case TSelMode::Single:
      changed = SetCur(s, index);
      break;
    case TSelMode::Multiple:
      SetCaret(s, index);
      break;
    case TSelMode::Extended:
      // Ctrl alone moves the caret and leaves the selection as it is, so that Ctrl with Space can
      // then toggle a distant item.
      if (ctrl && !shift) {
        SetCaret(s, index);
        break;
      }
      // Without Shift the anchor moves along and one item is selected. With Shift it stays: from
      // anchor 3, moving to 6 selects 3 to 6, and moving on to 4 shrinks that to 3 to 4.
      if (!shift || !s->Valid(s->anchor)) s->anchor = index;
      changed = SelectOnly(s, s->anchor, index);
      SetCaret(s, index);
      Redraw(s);
      break;
  }
  EnsureVisible(s, index);
  // Sent last, when caret, selection and scroll position already agree.
  if (changed && notify) Notify(s, LBN_SELCHANGE);
}

int ItemAtY(TListState* s, int y, bool clampToItems) {
  if (s->Count() == 0) return -1;
  // With clamping, a point above the list gives the item just before the top one, so a drag held
  // up there scrolls back one row per mouse move.
  if (y < 0) return clampToItems ? std::max(0, s->top - 1) : -1;
  int at = 0;
  // Does not stop at the window's bottom edge, so a point below it can find an item that is not
  // yet visible; a drag then scrolls to it.
  for (int i = s->top; i < s->Count(); ++i) {
    at += s->HeightOf(i);
    if (y < at) return i;
  }
  return clampToItems ? s->Count() - 1 : -1;
}

// ---- Items ---------------------------------------------------------------------------------------------
int InsertAt(TListState* s, int index, const UnicodeString& text, LPARAM data) {
  // A sorted list ignores the index asked for. The item goes before the first one that compares
  // greater, so equal texts keep their order of arrival: "b" added to "a", "B", "c" lands at 2,
  // since CompareText ignores case.
  if (s->style & LBS_SORT) {
    index = s->Count();
    for (int i = 0; i < s->Count(); ++i)
      if (CompareText(text, s->items[static_cast<size_t>(i)].text) < 0) {
        index = i;
        break;
      }
  } else if (index < 0 || index > s->Count()) {
    index = s->Count();
  }
  TItem item;
  item.text = text;
  item.data = data;
  item.height = s->itemHeight;
  s->items.insert(s->items.begin() + index, item);
  // Indexes at or after the new item move down with their items; -1 stays -1, because index is
  // never negative here.
  if (s->cur >= index) ++s->cur;
  if (s->caret >= index) ++s->caret;
  if (s->anchor >= index) ++s->anchor;
  // Measured after the insertion, because MeasureItem reads the item's data and stores the height
  // in it.
  if (s->Variable()) MeasureItem(s, index);
  else if ((s->style & LBS_OWNERDRAWFIXED) && !s->measuredFixed) {
    // Reached when the list was emptied by LB_RESETCONTENT, which clears the flag so that the
    // height is asked for again.
    s->measuredFixed = true;
    MeasureItem(s, 0);
  }
  UpdateScroll(s);
  Redraw(s);
  return index;
}

void DeleteAt(TListState* s, int index) {
  s->items.erase(s->items.begin() + index);
  // An index on the deleted item becomes -1; one behind it moves up by one.
  auto shift = [index](int& v) {
    if (v == index) v = -1;
    else if (v > index) --v;
  };
  shift(s->cur);
  shift(s->anchor);
  // The caret stays at the same position, now the following item, or goes to the new last one; an
  // emptied list gives -1.
  if (s->caret == index) s->caret = std::min(index, s->Count() - 1);
  else if (s->caret > index) --s->caret;
  // In single mode the caret never parts from the selection, so deleting the selected item leaves
  // both at -1.
  if (s->mode == TSelMode::Single) s->caret = s->cur;
  // Fewer rows can lower MaxTop, so the top is pulled back to keep the window filled.
  s->top = std::clamp(s->top, 0, MaxTop(s));
  UpdateScroll(s);
  Redraw(s);
}

int Find(TListState* s, int after, const UnicodeString& text, bool exact) {
  int n = s->Count();
  if (n == 0) return static_cast<int>(LB_ERR);
  // The search begins behind the given item and wraps round, so that item is tested last: with 5
  // items and after = 3 the order is 4, 0, 1, 2, 3. With -1, or a value out of range, it begins at
  // 0.
  int start = after < -1 || after >= n ? 0 : after + 1;
  for (int k = 0; k < n; ++k) {
    int i = (start + k) % n;
    const UnicodeString& t = s->items[static_cast<size_t>(i)].text;
    bool hit = exact ? CompareText(t, text) == 0
                     : t.size() >= text.size() && CompareText(t.substr(0, text.size()), text) == 0;
    if (hit) return i;
  }
  return static_cast<int>(LB_ERR);
}

// ---- Keys ----------------------------------------------------------------------------------------------------
void KeyDown(TListState* s, UINT vk) {
  int n = s->Count();
  if (n == 0) return;
  bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  // Without a caret, Down and Page Down count from -1, so that Down lands on the first item
  // instead of the second.
  int from = s->caret < 0 ? (vk == VK_DOWN || vk == VK_NEXT ? -1 : 0) : s->caret;
  int rows = FullRows(s, s->top);
  int to = from;
  switch (vk) {
    case VK_UP: to = from - 1; break;
    case VK_DOWN: to = from + 1; break;
    // A page is one row less than what fits, so one row stays in view for orientation: 6 whole
    // rows move by 5.
    case VK_PRIOR: to = from - std::max(1, rows - 1); break;
    case VK_NEXT: to = from + std::max(1, rows - 1); break;
    case VK_HOME: to = 0; break;
    case VK_END: to = n - 1; break;
    case VK_SPACE: {
      // In single mode the caret item is already the selection, so Space has nothing to do.
      if (!s->Valid(s->caret) || s->mode == TSelMode::Single) return;
      if (s->mode == TSelMode::Multiple || ctrl) {
        Toggle(s, s->caret);
      } else {
        MoveTo(s, s->caret, shift, false, true);
      }
      return;
    }
    default: return;
  }
  // The clamp keeps Up on the first item and Down on the last where they are.
  MoveTo(s, std::clamp(to, 0, n - 1), shift, ctrl, true);
}

void TypeAhead(TListState* s, WideChar ch) {
  // Control characters such as Backspace, Tab and Enter also arrive as WM_CHAR and are not search
  // text.
  if (ch < u' ' || s->Count() == 0) return;
  DWORD now = GetTickCount();
  // The subtraction is unsigned, so it stays right when the tick count wraps round to zero.
  if (now - s->typedTime > kTypeAheadDelay) s->typed.clear();
  s->typedTime = now;
  s->typed += ch;
  // One key struck again walks through the items that start with it.
  bool repeated = std::all_of(s->typed.begin(), s->typed.end(), [&](WideChar c) { return c == s->typed[0]; });
  int found = static_cast<int>(LB_ERR);
  // Starting one before the caret tests the caret's own item first, so a longer text that still
  // fits the current item does not jump away from it.
  if (s->typed.size() > 1) found = Find(s, s->caret - 1, s->typed, false);
  // Starts behind the caret. With "Ant" and "Apple", the first "a" finds "Ant"; a second makes
  // "aa", which matches neither, so the single letter is searched again and finds "Apple".
  if (found == LB_ERR && (s->typed.size() == 1 || repeated)) found = Find(s, s->caret, s->typed.substr(0, 1), false);
  if (found != LB_ERR) MoveTo(s, found, false, false, true);
}

// ---- Mouse ------------------------------------------------------------------------------------------------
void ButtonDown(TListState* s, POINT pt, bool dbl) {
  RECT client{};
  GetClientRect(s->hwnd, &client);
  // While it holds the capture, a drop-down also receives presses meant for other windows, so the
  // point is sorted here: outside the window, on its frame, or on its items.
  if (s->DropDown() && GetCapture() == s->hwnd) {
    POINT screen = pt;
    ClientToScreen(s->hwnd, &screen);
    RECT wr{};
    GetWindowRect(s->hwnd, &wr);
    if (!PtInRect(&wr, screen)) {
      if (s->comboHook) s->comboHook(TComboListEvent::PressOutside, -1, screen);
      return;
    }
    if (!PtInRect(&client, pt)) {
      // The frame or the scroll bar: played as the non-client press it is.
      LRESULT ht = SendMessage(s->hwnd, WM_NCHITTEST, 0, PointToLParam(screen));
      // The handle is copied because the list may be destroyed while the message is handled; s
      // must not be touched after that.
      HWND self = s->hwnd;
      s->nonClientTrack = true;
      SendMessage(self, WM_NCLBUTTONDOWN, static_cast<WPARAM>(ht), PointToLParam(screen));
      if (!IsWindow(self)) return;
      s->nonClientTrack = false;
      // Handling the frame press can end the list's capture. It is taken back while the list is
      // open, since presses outside are noticed through it.
      if (IsWindowVisible(self) && GetCapture() != self) SetCapture(self);
      return;
    }
  }
  // A combo box's list never takes the focus for itself.
  if (!s->focused && !s->Combo()) SetFocus(s->hwnd);
  // A simple combo box's list leaves the focus with the combo box.
  if (s->Combo() && !s->DropDown() && !IsChild(s->notify, GetFocus()) && GetFocus() != s->notify) SetFocus(s->notify);
  int index = ItemAtY(s, pt.y, false);
  if (!PtInRect(&client, pt)) index = -1;
  bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  s->tracking = true;
  s->trackMoved = false;
  // The capture lets a drag go on outside the window; a drop-down's capture is not managed here.
  if (!s->DropDown()) SetCapture(s->hwnd);
  if (index >= 0) {
    // A plain press in multiple mode and a Ctrl press in extended mode flip one item. Other
    // presses select as the keys do, with Shift extending from the anchor.
    if (s->mode == TSelMode::Multiple || (s->mode == TSelMode::Extended && ctrl && !shift)) {
      Toggle(s, index);
    } else {
      MoveTo(s, index, shift, false, true);
    }
  }
  if (dbl && index >= 0) Notify(s, LBN_DBLCLK);
}

void MouseMove(TListState* s, POINT pt, bool buttonHeld) {
  RECT client{};
  GetClientRect(s->hwnd, &client);
  if (s->DropDown()) {
    // Hot tracking: the item under the pointer is highlighted, held or not;
    // a held button outside scrolls the list toward the pointer.
    if (PtInRect(&client, pt)) {
      int index = ItemAtY(s, pt.y, false);
      if (index >= 0) SetCur(s, index);
    } else if (buttonHeld && s->tracking && pt.x >= client.left && pt.x < client.right) {
      // Above the list this is the row before the top; below it, the first row not wholly shown.
      // With top 4 and 6 whole rows that is item 10, which EnsureVisible then scrolls into view.
      int index = pt.y < 0 ? s->top - 1 : s->top + FullRows(s, s->top);
      if (s->Valid(index)) {
        SetCur(s, index);
        EnsureVisible(s, index);
      }
    }
    return;
  }
  // Multiple mode selects item by item, so dragging does nothing there.
  if (!s->tracking || !buttonHeld || s->mode == TSelMode::Multiple) return;
  int index = ItemAtY(s, pt.y, true);
  // Most moves stay within one row; they end here without selecting or notifying again.
  if (index < 0 || index == s->caret) return;
  if (s->mode == TSelMode::Single) {
    MoveTo(s, index, false, false, true);
  } else {
    s->trackMoved = true;
    // Passing shift as true keeps the anchor where the press put it, so the range stretches
    // between it and the pointer.
    MoveTo(s, index, true, false, true);
  }
}

void ButtonUp(TListState* s, POINT pt) {
  bool was = s->tracking;
  // Cleared first, because ReleaseCapture below sends WM_CAPTURECHANGED before it returns.
  s->tracking = false;
  if (s->DropDown()) {
    RECT client{};
    GetClientRect(s->hwnd, &client);
    int index = PtInRect(&client, pt) ? ItemAtY(s, pt.y, false) : -1;
    // Whether the press began on the list is not asked, so a button pressed elsewhere and released
    // over an item picks it too.
    if (index >= 0 && s->comboHook) s->comboHook(TComboListEvent::Pick, index, POINT{});
    return;
  }
  if (was && GetCapture() == s->hwnd) ReleaseCapture();
}

// ---- Painting ------------------------------------------------------------------------------------------------
void PaintItem(TListState* s, HDC dc, int index, const RECT& rect, HBRUSH back, COLORREF text) {
  bool selected = IsSelected(s, index);
  bool enabled = IsWindowEnabled(s->hwnd);
  // A combo box's list shows no focus mark, as the focus is never its own.
  bool caret = index == s->caret && s->focused && !s->Combo();
  if (s->OwnerDraw()) {
    DRAWITEMSTRUCT dis;
    dis.CtlType = s->Combo() ? ODT_COMBOBOX : ODT_LISTBOX;
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID(s->Combo() ? s->notify : s->hwnd));
    dis.itemID = static_cast<UINT>(index);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = (selected ? ODS_SELECTED : 0) | (caret ? ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
    dis.hwndItem = s->Combo() ? s->notify : s->hwnd;
    dis.hDC = dc;
    dis.rcItem = rect;
    // Index -1 stands for the focus row of an empty list, which has no item data.
    dis.itemData = index >= 0 ? static_cast<ULONG_PTR>(s->items[static_cast<size_t>(index)].data) : 0;
    // The owner may select its own font, colours or clipping; saving and restoring keeps them from
    // leaking into the next row.
    int saved = SaveDC(dc);
    SendMessage(s->notify, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    RestoreDC(dc, saved);
    return;
  }
  if (index < 0) return;
  FillRect(dc, &rect, selected ? GetSysColorBrush(COLOR_HIGHLIGHT) : back);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, !enabled ? GetSysColor(COLOR_GRAYTEXT) : selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text);
  RECT tr = rect;
  tr.left += 2;
  const UnicodeString& t = s->items[static_cast<size_t>(index)].text;
  // DT_NOPREFIX shows an ampersand as it is instead of underlining the next letter.
  DrawTextW(dc, t.c_str(), static_cast<int>(t.size()), &tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  if (caret) DrawFocusRect(dc, &rect);
}

void Paint(TListState* s, HDC dc) {
  RECT client{};
  GetClientRect(s->hwnd, &client);
  HGDIOBJ oldFont = SelectObject(dc, s->font ? s->font : GetStockObject(DEFAULT_GUI_FONT));
  // The system colours go in before WM_CTLCOLORLISTBOX is sent, so a partner that sets none leaves
  // these; the text colour is read back afterwards to catch any change it made.
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  auto back = reinterpret_cast<HBRUSH>(
      SendMessage(s->notify, WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(s->hwnd)));
  if (!back) back = GetSysColorBrush(COLOR_WINDOW);
  COLORREF text = GetTextColor(dc);
  int y = 0;
  // The loop ends at the first row that starts below the client area, so a partly visible last row
  // is drawn too.
  for (int i = s->top; i < s->Count() && y < client.bottom; ++i) {
    RECT r{0, y, client.right, y + s->HeightOf(i)};
    PaintItem(s, dc, i, r, back, text);
    y = r.bottom;
  }
  // Erasing is switched off for this window, so the area below the last item has to be filled
  // here.
  if (y < client.bottom) {
    RECT rest{0, y, client.right, client.bottom};
    FillRect(dc, &rest, back);
  }
  // An empty focused list shows its focus on the first row.
  if (s->Count() == 0 && s->focused && !s->Combo()) {
    RECT r{0, 0, client.right, s->itemHeight};
    if (s->OwnerDraw()) PaintItem(s, dc, -1, r, back, text);
    else DrawFocusRect(dc, &r);
  }
  // The font must be out of the device context before that goes back to its owner.
  SelectObject(dc, oldFont);
}

void VScroll(TListState* s, WORD code) {
  int rows = FullRows(s, s->top);
  switch (code) {
    case SB_LINEUP: SetTop(s, s->top - 1); break;
    case SB_LINEDOWN: SetTop(s, s->top + 1); break;
    case SB_PAGEUP: SetTop(s, s->top - std::max(1, rows - 1)); break;
    case SB_PAGEDOWN: SetTop(s, s->top + std::max(1, rows - 1)); break;
    case SB_TOP: SetTop(s, 0); break;
    // One past the last index; SetTop brings it down to MaxTop.
    case SB_BOTTOM: SetTop(s, s->Count()); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      SCROLLINFO si;
      // The position is fetched from the scroll bar because the message itself carries only 16
      // bits of it.
      si.fMask = SIF_TRACKPOS;
      GetScrollInfo(s->hwnd, SB_VERT, &si);
      SetTop(s, si.nTrackPos);
      break;
    }
    default: break;
  }
}

UnicodeString StringParam(LPARAM lParam) {
  auto* p = reinterpret_cast<const char16_t*>(lParam);
  return p ? UnicodeString(p) : UnicodeString();
}

// Handles the window's input and painting as well as the LB_ messages, in both cases through the
// helpers above, on the state attached to the window.
LRESULT ListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TListState* s = State(hwnd);
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
    auto state = std::make_unique<TListState>();
    state->hwnd = hwnd;
    state->notify = cs->hwndParent;
    // A combo box names itself as the list's partner when it makes a pop-up list.
    if ((cs->style & LBS_COMBOBOX) && cs->lpCreateParams) state->notify = static_cast<HWND>(cs->lpCreateParams);
    state->style = static_cast<DWORD>(cs->style);
    // Extended wins when both selection styles are given.
    state->mode = (state->style & LBS_EXTENDEDSEL)   ? TSelMode::Extended
                  : (state->style & LBS_MULTIPLESEL) ? TSelMode::Multiple
                                                     : TSelMode::Single;
    state->hasVScroll = (state->style & WS_VSCROLL) != 0;
    state->redraw = !(state->style & LBS_NOREDRAW);
    kState.Attach(hwnd, std::move(state));
    return DefWindowProc(hwnd, msg, wParam, lParam);
  }
  // Messages that arrive before WM_NCCREATE or after WM_NCDESTROY find no state.
  if (!s) return DefWindowProc(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_CREATE:
      s->itemHeight = FontHeight(s);
      if (s->style & LBS_OWNERDRAWFIXED) {
        s->measuredFixed = true;
        MeasureItem(s, 0);
      }
      UpdateScroll(s);
      return 0;
    case WM_NCDESTROY: {
      // The state is detached before the default handling and freed when the case returns.
      const std::unique_ptr<TListState> owned = kState.Detach(hwnd);
      return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    case WM_SETFONT:
      s->font = reinterpret_cast<HFONT>(wParam);
      // Owner-drawn rows keep the height their owner gave; the others follow the font.
      if (!s->OwnerDraw()) s->itemHeight = FontHeight(s);
      UpdateScroll(s);
      if (LOWORD(lParam)) Redraw(s);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
    case WM_SETREDRAW:
      s->redraw = wParam != 0;
      if (s->redraw) {
        // Scroll bar changes made while drawing was off were not shown, so the bar is brought up
        // to date together with the items.
        UpdateScroll(s);
        InvalidateRect(hwnd, nullptr, true);
      }
      return 0;
    case WM_SIZE:
      // A taller window holds more rows, which lowers MaxTop and may call for an earlier top.
      s->top = std::clamp(s->top, 0, MaxTop(s));
      UpdateScroll(s);
      Redraw(s);
      return 0;
    case WM_WINDOWPOSCHANGING: {
      // Without LBS_NOINTEGRALHEIGHT a list of fixed rows shows whole rows only.
      auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
      if (!(s->style & LBS_NOINTEGRALHEIGHT) && !s->Variable() && !(wp->flags & SWP_NOSIZE) && s->itemHeight > 0) {
        RECT fr{0, 0, 0, 0};
        // The frame is reckoned without scroll bars, leaving borders only.
        AdjustWindowRectEx(&fr, GetWindowLong(hwnd, GWL_STYLE) & ~(WS_HSCROLL | WS_VSCROLL), false,
                           GetWindowLong(hwnd, GWL_EXSTYLE));
        int frame = fr.bottom - fr.top;
        int client = wp->cy - frame;
        // With a frame of 4, rows of 16 and a height of 104, the client part is 100; the remainder
        // of 4 is cut off and the height becomes 100. A list no taller than one row keeps its
        // size.
        if (client > s->itemHeight) wp->cy = frame + client - client % s->itemHeight;
      }
      return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    // Paint covers the whole client area itself, so erasing first would only cause flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      return PaintMessage(hwnd, msg, wParam, [s](HDC dc) { Paint(s, dc); });
    case WM_SETFOCUS:
      s->focused = true;
      Redraw(s);
      Notify(s, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s->focused = false;
      s->typed.clear();
      Redraw(s);
      Notify(s, LBN_KILLFOCUS);
      return 0;
    // Asks a dialog to leave arrow keys and characters to the list instead of using them for
    // navigation.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_KEYDOWN:
      KeyDown(s, static_cast<UINT>(wParam));
      return 0;
    case WM_CHAR:
      TypeAhead(s, static_cast<WideChar>(wParam));
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // In a drop-down the second press of a double click counts as an ordinary press.
      ButtonDown(s, PointFromLParam(lParam), msg == WM_LBUTTONDBLCLK && !s->DropDown());
      return 0;
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      if (s->DropDown() && GetCapture() == hwnd) {
        POINT screen = PointFromLParam(lParam);
        ClientToScreen(hwnd, &screen);
        RECT wr{};
        GetWindowRect(hwnd, &wr);
        if (!PtInRect(&wr, screen) && s->comboHook) s->comboHook(TComboListEvent::PressOutside, -1, screen);
        return 0;
      }
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_MOUSEMOVE:
      MouseMove(s, PointFromLParam(lParam), (wParam & MK_LBUTTON) != 0);
      return 0;
    case WM_LBUTTONUP:
      ButtonUp(s, PointFromLParam(lParam));
      return 0;
    case WM_CAPTURECHANGED:
      s->tracking = false;
      // Losing the capture to another window closes an open drop-down as a press outside would.
      // The list's own frame presses, and a list already hidden, are left out.
      if (s->DropDown() && !s->nonClientTrack && reinterpret_cast<HWND>(lParam) != hwnd && s->comboHook &&
          IsWindowVisible(hwnd))
        s->comboHook(TComboListEvent::PressOutside, -1, POINT{-32768, -32768});
      return 0;
    case WM_MOUSEACTIVATE: return s->DropDown() ? MA_NOACTIVATE : DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_MOUSEWHEEL: {
      // Turning the wheel away from the user gives a positive delta: 120 is one notch and moves
      // the top up three rows.
      int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
      SetTop(s, s->top - notches * kWheelLines);
      return 0;
    }
    case WM_VSCROLL:
      VScroll(s, LOWORD(wParam));
      return 0;
    case WM_ENABLE:
      Redraw(s);
      return 0;

    // ---- LB_ messages
    case LB_ADDSTRING: return InsertAt(s, -1, StringParam(lParam), 0);
    case LB_INSERTSTRING: {
      bool sorted = (s->style & LBS_SORT) != 0;
      s->style &= ~LBS_SORT;  // an insertion goes where it is asked
      int index = InsertAt(s, static_cast<int>(static_cast<std::intptr_t>(wParam)), StringParam(lParam), 0);
      // The style comes back after the insertion, so later LB_ADDSTRING calls sort again.
      if (sorted) s->style |= LBS_SORT;
      return index;
    }
    case LB_DELETESTRING: {
      int i = static_cast<int>(wParam);
      if (!s->Valid(i)) return LB_ERR;
      DeleteAt(s, i);
      return s->Count();
    }
    case LB_RESETCONTENT:
      s->items.clear();
      s->cur = s->caret = s->anchor = -1;
      s->top = 0;
      s->measuredFixed = false;
      UpdateScroll(s);
      Redraw(s);
      return 0;
    case LB_GETCOUNT: return s->Count();
    case LB_GETCURSEL:
      if (s->mode == TSelMode::Single) return s->cur;
      // Outside single mode cur is not used, so the caret item is reported.
      return s->caret;
    case LB_SETCURSEL: {
      if (s->mode != TSelMode::Single) return LB_ERR;
      int i = static_cast<int>(static_cast<std::intptr_t>(wParam));
      SetCur(s, i);
      EnsureVisible(s, i);
      // An index of -1 clears the selection and still returns LB_ERR, as the Windows list box
      // does.
      return s->Valid(i) ? i : LB_ERR;
    }
    case LB_GETSEL: {
      int i = static_cast<int>(wParam);
      if (!s->Valid(i)) return LB_ERR;
      return IsSelected(s, i) ? 1 : 0;
    }
    case LB_SETSEL: {
      if (s->mode == TSelMode::Single) return LB_ERR;
      int i = static_cast<int>(lParam);
      // An index of -1 means every item, and leaves the caret where it is.
      if (i == -1) {
        for (TItem& it : s->items) it.selected = wParam != 0;
      } else {
        if (!s->Valid(i)) return LB_ERR;
        s->items[static_cast<size_t>(i)].selected = wParam != 0;
        s->caret = i;
      }
      Redraw(s);
      return LB_OKAY;
    }
    case LB_GETSELCOUNT: {
      if (s->mode == TSelMode::Single) return LB_ERR;
      return std::count_if(s->items.begin(), s->items.end(), [](const TItem& it) { return it.selected; });
    }
    case LB_GETSELITEMS: {
      if (s->mode == TSelMode::Single) return LB_ERR;
      auto* out = reinterpret_cast<int*>(lParam);
      int n = 0;
      // wParam is the room in the caller's array, so no more than that many indexes are written.
      for (int i = 0; i < s->Count() && n < static_cast<int>(wParam); ++i)
        if (s->items[static_cast<size_t>(i)].selected) out[n++] = i;
      return n;
    }
    case LB_GETTEXT: {
      int i = static_cast<int>(wParam);
      if (!s->Valid(i)) return LB_ERR;
      const UnicodeString& t = s->items[static_cast<size_t>(i)].text;
      auto* out = reinterpret_cast<char16_t*>(lParam);
      // The caller's buffer must hold the text plus a terminating zero; LB_GETTEXTLEN gives the
      // length without it.
      std::copy(t.begin(), t.end(), out);
      out[t.size()] = 0;
      return static_cast<LRESULT>(t.size());
    }
    case LB_GETTEXTLEN: {
      int i = static_cast<int>(wParam);
      return s->Valid(i) ? static_cast<LRESULT>(s->items[static_cast<size_t>(i)].text.size()) : LB_ERR;
    }
    case LB_GETITEMDATA: {
      int i = static_cast<int>(wParam);
      return s->Valid(i) ? s->items[static_cast<size_t>(i)].data : LB_ERR;
    }
    case LB_SETITEMDATA: {
      int i = static_cast<int>(wParam);
      if (!s->Valid(i)) return LB_ERR;
      s->items[static_cast<size_t>(i)].data = lParam;
      return LB_OKAY;
    }
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
      return Find(s, static_cast<int>(static_cast<std::intptr_t>(wParam)), StringParam(lParam),
                  msg == LB_FINDSTRINGEXACT);
    case LB_SELECTSTRING: {
      int i = Find(s, static_cast<int>(static_cast<std::intptr_t>(wParam)), StringParam(lParam), false);
      if (i == LB_ERR) return LB_ERR;
      if (s->mode == TSelMode::Single) SetCur(s, i);
      else {
        // Outside single mode the found item is added to the selection, and the others keep
        // theirs.
        s->items[static_cast<size_t>(i)].selected = true;
        s->caret = i;
        Redraw(s);
      }
      EnsureVisible(s, i);
      return i;
    }
    case LB_GETTOPINDEX: return s->top;
    case LB_SETTOPINDEX: {
      int i = static_cast<int>(wParam);
      // Index 0 is accepted for an empty list, where there is no item to name.
      if (!s->Valid(i) && !(i == 0 && s->Count() == 0)) return LB_ERR;
      SetTop(s, i);
      return LB_OKAY;
    }
    case LB_GETITEMHEIGHT: return s->HeightOf(static_cast<int>(wParam));
    case LB_SETITEMHEIGHT: {
      int h = LOWORD(lParam);
      if (h <= 0 || h > 255) return LB_ERR;
      int i = static_cast<int>(wParam);
      if (s->Variable()) {
        if (!s->Valid(i)) return LB_ERR;
        s->items[static_cast<size_t>(i)].height = h;
      } else {
        s->itemHeight = h;
      }
      // New heights change how many rows fit, so the top is checked again before the scroll bar is
      // set.
      s->top = std::clamp(s->top, 0, MaxTop(s));
      UpdateScroll(s);
      Redraw(s);
      return LB_OKAY;
    }
    case LB_GETITEMRECT: {
      int i = static_cast<int>(wParam);
      if (!s->Valid(i) && !(i == 0 && s->Count() == 0)) return LB_ERR;
      *reinterpret_cast<RECT*>(lParam) = ItemRect(s, i);
      return 1;
    }
    case LB_ITEMFROMPOINT: {
      // The coordinates are signed: a point above or left of the list is negative and must not
      // turn into a large positive one.
      POINT pt{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      RECT client{};
      GetClientRect(hwnd, &client);
      int i = ItemAtY(s, pt.y, true);
      bool outside = !PtInRect(&client, pt) || ItemAtY(s, pt.y, false) < 0;
      // The low word is the nearest item, or 0 for an empty list. The high word is 1 when the
      // point lies outside the client area or below the last item.
      return MAKELONG(static_cast<WORD>(std::max(0, i)), outside ? 1 : 0);
    }
    case LB_SETCARETINDEX: {
      int i = static_cast<int>(wParam);
      if (!s->Valid(i)) return LB_ERR;
      // In single mode the caret cannot move without the selection, so both are set.
      if (s->mode == TSelMode::Single) SetCur(s, i);
      else SetCaret(s, i);
      EnsureVisible(s, i);
      return LB_OKAY;
    }
    case LB_GETCARETINDEX: return s->caret;
    case LB_SETANCHORINDEX: {
      int i = static_cast<int>(wParam);
      if (!s->Valid(i)) return LB_ERR;
      s->anchor = i;
      return LB_OKAY;
    }
    case LB_GETANCHORINDEX: return s->anchor;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

// Makes the combo box the receiver of the list's messages and sets the hook that hears of picks
// and outside presses. A window without list state is left alone.
void AttachComboList(HWND list, HWND combo, TComboListHook hook) {
  if (TListState* s = State(list)) {
    s->notify = combo;
    s->comboHook = std::move(hook);
  }
}

int VisibleRows(HWND list) {
  TListState* s = State(list);
  return s ? FullRows(s, s->top) : 0;
}

int RowsHeight(HWND list, int rows) {
  TListState* s = State(list);
  if (!s) return 0;
  int h = 0;
  // Rows past the last item count with that item's height: with 3 items from top 0, five rows add
  // items 0, 1, 2, 2, 2. An empty list uses the common height.
  for (int i = 0; i < rows; ++i) h += s->HeightOf(s->Count() ? std::min(s->top + i, s->Count() - 1) : 0);
  return h;
}

HWND MeasureItemSender() { return measuringSender; }

int FontHeightOf(HWND hwnd, HFONT font) {
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  // At least 1, because the result serves as a row height and is used as a divisor.
  return std::max(1, static_cast<int>(tm.tmHeight));
}

LRESULT PaintMessage(HWND hwnd, UINT msg, WPARAM wParam, const std::function<void(HDC dc)>& paint) {
  // A device context handed over in wParam belongs to the sender, so it is drawn on without
  // BeginPaint and EndPaint.
  if (msg == WM_PRINTCLIENT || wParam) {
    paint(reinterpret_cast<HDC>(wParam));
    return 0;
  }
  PAINTSTRUCT ps;
  if (HDC dc = BeginPaint(hwnd, &ps)) paint(dc);
  EndPaint(hwnd, &ps);
  return 0;
}

LRESULT SendMeasureItem(HWND target, HWND control, MEASUREITEMSTRUCT* mis) {
  // The earlier value is kept because a handler may cause another control to be measured; when
  // that inner call ends, the outer sender is current again.
  HWND saved = measuringSender;
  measuringSender = control;
  // Restoring in a destructor covers every way out, including an exception from the handler.
  struct Restore {
    HWND saved;
    ~Restore() { measuringSender = saved; }
  } restore{saved};
  return SendMessage(target, WM_MEASUREITEM, mis->CtlID, reinterpret_cast<LPARAM>(mis));
}

void RegisterListBoxClass() {
  WNDCLASSEX wc;
  // Without CS_DBLCLKS the window would get no WM_LBUTTONDBLCLK, and LBN_DBLCLK would never be
  // sent.
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = &ListProc;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = u"LISTBOX";
  RegisterClassEx(&wc);
}

}  // namespace listwnd
