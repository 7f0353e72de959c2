// The "COMBOBOX" window class: the selection field and its button, the
// edit child, the list (a child under the edit of a simple combo box, else a
// pop-up list that drops below the field or above it), the keys and the CB_*
// messages.
#include <algorithm>
#include <memory>
#include <mutex>

#include "platform/vcl/Controls.h"
#include "platform/vcl/ListWindows.h"
#include "platform/vcl/WindowStateProp.h"

namespace listwnd {

namespace {

// Implements a combo box as one window procedure that keeps a state record per window and leaves
// items, selection and searching to a real list box. ComboProc creates the state at WM_NCCREATE,
// the list and edit at WM_CREATE, and frees the state at WM_NCDESTROY. Keys from the field or the
// edit meet in KeyDown, which opens or closes the list or passes the key on to it. DropDown and
// CloseUp bracket the time the list is open, and the selection saved between them decides what is
// reported. Notifications run the parent's code, which may destroy the combo box, so code that
// goes on afterwards tests the window handle first.
const char16_t* const kEditOwnerProp = u"LumivoComboOfEdit";
// The frame round the field and the list's border.
constexpr int kEdge = 2;
constexpr int kListBorder = 1;

// The state of one combo box, owned by its window from WM_NCCREATE to WM_NCDESTROY. Pointers to it
// must not be kept across calls that can destroy the window.
struct TComboState {
  HWND hwnd = nullptr;
  // The parent at creation; it receives the WM_COMMAND, owner-draw and colour messages.
  HWND notify = nullptr;
  // Null for a drop-down list, which paints its own field; much of the code tests this rather than
  // the style.
  HWND edit = nullptr;
  HWND list = nullptr;
  WNDPROC editProc = nullptr;  // the edit's own procedure behind the combo box's
  DWORD style = 0;
  // True only between DropDown and CloseUp; a simple combo box never sets it, although its list is
  // always visible.
  bool dropped = false;
  bool extendedUI = false;
  // Covers the combo box and its edit together, so that moving the focus between them is not
  // reported as a loss.
  bool focused = false;
  // The most rows the dropped list shows, not the least; DropRect uses it as an upper limit.
  int minVisible = 30;
  // Height of the field inside the frame. The height of a combo box with a button is derived from
  // it, never the reverse.
  int fieldHeight = 16;
  HFONT font = nullptr;
  // The selection when the list opened, -1 for none. CloseUp restores it on cancel and compares
  // with it to decide whether to report a change.
  int selBeforeDrop = -1;
  int limit = 0;
  // Where DropDown last placed the list, in screen coordinates; meaningful only while dropped.
  RECT droppedRect{};

  // The low two bits hold a number, not separate flags: 1 is simple, 2 is drop-down and 3 is
  // drop-down list. They must be compared as a whole, since 3 contains the bits of both others.
  DWORD Kind() const { return style & 3; }
  bool Simple() const { return Kind() == CBS_SIMPLE; }
  bool DropDownList() const { return Kind() == CBS_DROPDOWNLIST; }
  bool OwnerDraw() const { return (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0; }
};

const TWindowStateProp<TComboState> kState(u"LumivoComboState");
// Null before WM_NCCREATE and after WM_NCDESTROY, so callers must test the result.
TComboState* State(HWND hwnd) { return kState.Get(hwnd); }

// Sends a CBN_* code to the parent and returns when its handler has finished. The handler may
// destroy the combo box and with it the state, so a caller with more to do keeps the HWND and
// checks it before using the state again.
void Notify(TComboState* s, WORD code) {
  if (!IsWindow(s->notify)) return;
  SendMessage(s->notify, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(s->hwnd), code), reinterpret_cast<LPARAM>(s->hwnd));
}

int CurSel(TComboState* s) { return static_cast<int>(SendMessage(s->list, LB_GETCURSEL, 0, 0)); }

// Returns an empty string when the list rejects the index. The buffer has one extra place for the
// terminator LB_GETTEXT writes, and the final resize drops it again.
UnicodeString ItemText(TComboState* s, int index) {
  LRESULT len = SendMessage(s->list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (len < 0) return UnicodeString();
  UnicodeString t(static_cast<size_t>(len) + 1, u'\0');
  SendMessage(s->list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(t.data()));
  t.resize(static_cast<size_t>(len));
  return t;
}

RECT ClientOf(HWND hwnd) {
  RECT r{};
  GetClientRect(hwnd, &r);
  return r;
}

// The button at the right of the field (client coordinates).
RECT ButtonRect(TComboState* s) {
  // With a client area 100 wide and 22 high, a scroll bar width of 17 and a field height of 16,
  // the button is (81, 2, 98, 18). It starts exactly where FieldRect ends.
  RECT c = ClientOf(s->hwnd);
  int bottom = s->Simple() ? c.bottom : std::min<int>(c.bottom, s->fieldHeight + 2 * kEdge);
  return RECT{c.right - kEdge - GetSystemMetrics(SM_CXVSCROLL), kEdge, c.right - kEdge, bottom - kEdge};
}

// The selection field inside the frame, without the button.
RECT FieldRect(TComboState* s) {
  RECT c = ClientOf(s->hwnd);
  RECT r{kEdge, kEdge, c.right - kEdge, kEdge + s->fieldHeight};
  if (!s->Simple()) r.right -= GetSystemMetrics(SM_CXVSCROLL);
  return r;
}

// Places the children from the current client size and field height, so it must run after either
// changes. The widths and heights are held at zero or more because a new or very small window
// would give negative ones.
void Layout(TComboState* s) {
  RECT c = ClientOf(s->hwnd);
  if (s->edit) {
    RECT f = FieldRect(s);
    MoveWindow(s->edit, f.left + 1, f.top + 1, std::max(0, static_cast<int>(f.right - f.left - 2)),
               std::max(0, static_cast<int>(f.bottom - f.top - 2)), true);
  }
  if (s->Simple() && s->list) {
    int top = s->fieldHeight + 2 * kEdge;
    MoveWindow(s->list, 0, top, c.right, std::max(0, static_cast<int>(c.bottom - top)), true);
  }
}

// The text of the field follows the selection (the edit's text, or the
// field of a drop-down list that paints it).
void SelectionToText(TComboState* s) {
  // Sends no selection notification itself; callers do that afterwards, so that the parent already
  // reads the new text in its handler. With no selection the edit is emptied.
  int cur = CurSel(s);
  if (s->edit) {
    SetWindowText(s->edit, cur >= 0 ? ItemText(s, cur).c_str() : u"");
    SendMessage(s->edit, EM_SETSEL, 0, -1);
  }
  InvalidateRect(s->hwnd, nullptr, false);
}

// The list's screen rectangle when it drops: as many rows as the list has,
// at most minVisible, below the combo box or above it when the work area
// has no room below.
RECT DropRect(TComboState* s) {
  RECT wr{};
  GetWindowRect(s->hwnd, &wr);
  int count = static_cast<int>(SendMessage(s->list, LB_GETCOUNT, 0, 0));
  // An empty list still gets one row. With a limit of 30, 50 items give 30 rows and 4 items give
  // 4; the inner maximum keeps the bounds in the order std::clamp requires.
  int rows = std::clamp(count, 1, std::max(1, s->minVisible));
  int height = RowsHeight(s->list, rows) + 2 * kListBorder;
  MONITORINFO mi;
  GetMonitorInfo(MonitorFromWindow(s->hwnd, MONITOR_DEFAULTTONEAREST), &mi);
  const RECT& work = mi.rcWork;
  int width = wr.right - wr.left;
  // Shifts the list sideways into the work area. If it is wider than the work area, the upper
  // bound becomes the left edge, so the list starts there and the bounds stay valid.
  int x = std::clamp(static_cast<int>(wr.left), static_cast<int>(work.left),
                     std::max(static_cast<int>(work.left), static_cast<int>(work.right) - width));
  int below = work.bottom - wr.bottom, above = wr.top - work.top;
  int y = wr.bottom;
  // Goes above only if the list does not fit below and there is more room above. With 40 pixels
  // below, 900 above and a height of 200 it opens upwards from 200 above the field; with 40 below
  // and 30 above it stays below and is cut to 40.
  if (height > below && above > below) {
    height = std::min(height, above);
    y = wr.top - height;
  } else {
    height = std::min(height, std::max(below, s->fieldHeight));
  }
  return RECT{x, y, x + width, y + height};
}

void CloseUp(TComboState* s, bool ok);

// Opens the list and records the selection to return to. Does nothing for a simple combo box or
// when already open.
void DropDown(TComboState* s) {
  if (s->dropped || s->Simple() || !s->list) return;
  HWND self = s->hwnd;
  // Comes before the list is measured and the selection saved, so a parent may fill the list in
  // its handler. That handler may also destroy the combo box or open the list itself, hence the
  // test that follows.
  Notify(s, CBN_DROPDOWN);
  if (!IsWindow(self) || s->dropped) return;
  if (s->edit && GetFocus() != s->edit) SetFocus(s->edit);
  else if (!s->edit && GetFocus() != self) SetFocus(self);
  s->selBeforeDrop = CurSel(s);
  RECT r = DropRect(s);
  s->droppedRect = r;
  s->dropped = true;
  SetWindowPos(s->list, HWND_TOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top,
               SWP_NOACTIVATE | SWP_SHOWWINDOW);
  // Selects the saved row again once the list has its dropped size, then scrolls it to the top as
  // far as the list allows; with no selection the list starts at row 0.
  SendMessage(s->list, LB_SETCURSEL, static_cast<WPARAM>(s->selBeforeDrop), 0);
  SendMessage(s->list, LB_SETTOPINDEX, static_cast<WPARAM>(std::max(0, s->selBeforeDrop)), 0);
  UpdateWindow(s->list);
  // With the capture the list also receives mouse input outside its own window.
  SetCapture(s->list);
  InvalidateRect(self, nullptr, false);
}

// Closes the list, accepting the highlighted row if ok is true and restoring the earlier one
// otherwise. It is harmless when the list is not open, so callers need not check.
void CloseUp(TComboState* s, bool ok) {
  if (!s->dropped) return;
  HWND self = s->hwnd;
  // Cleared before the capture is released and the list hidden, so that a close request arriving
  // from those calls returns at once and nothing is notified twice.
  s->dropped = false;
  if (GetCapture() == s->list) ReleaseCapture();
  ShowWindow(s->list, SW_HIDE);
  if (ok) {
    int cur = CurSel(s);
    bool changed = cur != s->selBeforeDrop;
    if (changed) SelectionToText(s);
    // Accepting sends CBN_SELENDOK even if the same row was chosen; CBN_SELCHANGE follows only
    // when the row differs. Opening at row 2 and accepting row 5 sends both, and CBN_CLOSEUP comes
    // last.
    Notify(s, CBN_SELENDOK);
    if (changed && IsWindow(self)) Notify(s, CBN_SELCHANGE);
  } else {
    SendMessage(s->list, LB_SETCURSEL, static_cast<WPARAM>(s->selBeforeDrop), 0);
    Notify(s, CBN_SELENDCANCEL);
  }
  if (!IsWindow(self)) return;
  Notify(s, CBN_CLOSEUP);
  if (IsWindow(self)) InvalidateRect(self, nullptr, false);
}

// A key that moves in the list: highlights while dropped, selects otherwise.
void ListKey(TComboState* s, UINT vk) {
  int before = CurSel(s);
  // A closed list pages by the rows it shows when dropped.
  if (!s->dropped && !s->Simple()) {
    RECT r = DropRect(s);
    SetWindowPos(s->list, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  SendMessage(s->list, WM_KEYDOWN, vk, 0);
  // While the list is open the move is only a highlight: the text and the notification wait for
  // CloseUp, so Escape can still undo it.
  if (s->dropped) return;
  if (CurSel(s) != before) {
    SelectionToText(s);
    Notify(s, CBN_SELCHANGE);
  }
}

// Returns true when the key was used. The edit's procedure relies on this: a key that returns
// false goes on to the edit as ordinary input.
bool KeyDown(TComboState* s, UINT vk, bool alt) {
  if (s->Simple()) {
    if (vk == VK_UP || vk == VK_DOWN || vk == VK_PRIOR || vk == VK_NEXT) {
      ListKey(s, vk);
      return true;
    }
    return false;
  }
  // Alt with an arrow toggles the list in both interface modes, F4 only in the normal one. Closing
  // this way accepts the highlighted row.
  if ((alt && (vk == VK_UP || vk == VK_DOWN)) || (vk == VK_F4 && !s->extendedUI && !alt)) {
    if (s->dropped) CloseUp(s, true);
    else DropDown(s);
    return true;
  }
  // Taken only while the list is open; otherwise Enter and Escape are left to others, such as a
  // dialog's default and cancel buttons.
  if (s->dropped && (vk == VK_RETURN || vk == VK_ESCAPE)) {
    CloseUp(s, vk == VK_RETURN);
    return true;
  }
  if (alt) return false;
  // In the extended interface a plain Down opens a closed list instead of moving the selection, so
  // this must come before the navigation keys.
  if (vk == VK_DOWN && s->extendedUI && !s->dropped) {
    DropDown(s);
    return true;
  }
  // An edit keeps Home and End for its text.
  bool nav = vk == VK_UP || vk == VK_DOWN || vk == VK_PRIOR || vk == VK_NEXT ||
             (!s->edit && (vk == VK_HOME || vk == VK_END));
  if (!nav) return false;
  ListKey(s, vk);
  return true;
}

void Paint(TComboState* s, HDC dc) {
  RECT c = ClientOf(s->hwnd);
  bool enabled = IsWindowEnabled(s->hwnd);
  HGDIOBJ oldFont = SelectObject(dc, s->font ? s->font : GetStockObject(DEFAULT_GUI_FONT));
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  // Sent to the combo box itself, whose procedure forwards it to the parent. The parent may set
  // colours in the DC and return a brush; the system colours set just before are what remains if
  // it does not.
  auto back = reinterpret_cast<HBRUSH>(
      SendMessage(s->hwnd, WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(s->hwnd)));
  if (!back) back = GetSysColorBrush(COLOR_WINDOW);
  // Read back after the parent has had its say, since the selected and disabled cases below
  // replace the text colour.
  COLORREF text = GetTextColor(dc);
  RECT frame{0, 0, c.right, s->Simple() ? s->fieldHeight + 2 * kEdge : c.bottom};
  FillRect(dc, &frame, enabled ? back : GetSysColorBrush(COLOR_BTNFACE));
  DrawEdge(dc, &frame, EDGE_SUNKEN, BF_RECT);
  if (!s->Simple()) {
    RECT b = ButtonRect(s);
    DrawFrameControl(dc, &b, DFC_SCROLL,
                     DFCS_SCROLLCOMBOBOX | (s->dropped ? DFCS_PUSHED : 0) | (enabled ? 0 : DFCS_INACTIVE));
  }
  if (s->DropDownList()) {
    RECT f = FieldRect(s);
    InflateRect(&f, -1, -1);
    // While the list is open its own highlighted row shows the selection, so the field is drawn
    // plain.
    bool selected = s->focused && !s->dropped;
    int cur = CurSel(s);
    if (s->OwnerDraw()) {
      DRAWITEMSTRUCT dis;
      dis.CtlType = ODT_COMBOBOX;
      dis.CtlID = static_cast<UINT>(GetDlgCtrlID(s->hwnd));
      // With no selection this is -1 as an unsigned number, and the item data is 0; the parent's
      // drawing code must expect that.
      dis.itemID = static_cast<UINT>(cur);
      dis.itemAction = ODA_DRAWENTIRE;
      dis.itemState = ODS_COMBOBOXEDIT | (selected ? ODS_SELECTED | ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
      dis.hwndItem = s->hwnd;
      dis.hDC = dc;
      dis.rcItem = f;
      dis.itemData = cur >= 0 ? static_cast<ULONG_PTR>(SendMessage(s->list, LB_GETITEMDATA, cur, 0)) : 0;
      // Saving and restoring the DC undoes the clipping and whatever the parent's handler selected
      // or changed.
      int saved = SaveDC(dc);
      IntersectClipRect(dc, f.left, f.top, f.right, f.bottom);
      SendMessage(s->notify, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
      RestoreDC(dc, saved);
    } else {
      if (selected) FillRect(dc, &f, GetSysColorBrush(COLOR_HIGHLIGHT));
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, !enabled ? GetSysColor(COLOR_GRAYTEXT) : selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text);
      UnicodeString t = cur >= 0 ? ItemText(s, cur) : UnicodeString();
      RECT tr = f;
      tr.left += 1;
      DrawTextW(dc, t.c_str(), static_cast<int>(t.size()), &tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
      if (selected) DrawFocusRect(dc, &f);
    }
  }
  SelectObject(dc, oldFont);
}

// The height always comes from the field: a field height of 16 gives 16 + 4 + 2 = 22. A simple
// combo box keeps the height it was given, because its list fills the rest.
void FixHeight(TComboState* s) {
  if (s->Simple()) return;
  RECT wr{};
  GetWindowRect(s->hwnd, &wr);
  SetWindowPos(s->hwnd, nullptr, 0, 0, wr.right - wr.left, s->fieldHeight + 2 * kEdge + 2,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void MeasureField(TComboState* s) {
  if (s->OwnerDraw()) {
    MEASUREITEMSTRUCT mis;
    mis.CtlType = ODT_COMBOBOX;
    mis.CtlID = static_cast<UINT>(GetDlgCtrlID(s->hwnd));
    // An item index of -1 asks the parent for the height of the field rather than of a list row.
    // The font's height plus 2 is the value offered beforehand.
    mis.itemID = static_cast<UINT>(-1);
    mis.itemHeight = static_cast<UINT>(FontHeightOf(s->hwnd, s->font) + 2);
    SendMeasureItem(s->notify, s->hwnd, &mis);
    s->fieldHeight = std::max(1, static_cast<int>(mis.itemHeight));
  } else {
    s->fieldHeight = FontHeightOf(s->hwnd, s->font) + 2;
  }
}

void GotFocus(TComboState* s) {
  if (s->focused) return;
  s->focused = true;
  InvalidateRect(s->hwnd, nullptr, false);
  Notify(s, CBN_SETFOCUS);
}

void LostFocus(TComboState* s, HWND to) {
  // Focus that stays within the combo box, its edit or its list is no loss.
  if (to && (to == s->hwnd || to == s->edit || to == s->list)) return;
  if (!s->focused) return;
  HWND self = s->hwnd;
  s->focused = false;
  // Losing the focus cancels an open list, and its closing notifications come before
  // CBN_KILLFOCUS.
  CloseUp(s, false);
  if (!IsWindow(self)) return;
  InvalidateRect(self, nullptr, false);
  Notify(s, CBN_KILLFOCUS);
}

// The edit child's procedure while it belongs to a combo box: the keys that
// work the list go to the combo box, focus changes are the combo box's.
LRESULT ComboEditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto combo = static_cast<HWND>(GetProp(hwnd, kEditOwnerProp));
  TComboState* s = combo ? State(combo) : nullptr;
  if (!s) return DefWindowProc(hwnd, msg, wParam, lParam);
  // Fetched before any handling, because the state may be gone by the time the edit's own
  // procedure is called.
  WNDPROC proc = s->editProc;
  switch (msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (KeyDown(s, static_cast<UINT>(wParam), msg == WM_SYSKEYDOWN)) return 0;
      break;
    case WM_GETDLGCODE:
      // While the list is open the edit asks for all keys, so that a dialog does not take Enter
      // and Escape before KeyDown sees them.
      return CallWindowProc(proc, hwnd, msg, wParam, lParam) | (s->dropped ? DLGC_WANTALLKEYS : 0);
    case WM_SETFOCUS: {
      LRESULT r = CallWindowProc(proc, hwnd, msg, wParam, lParam);
      // Looked up again instead of using s, since the edit's own handling of the focus change can
      // run code that destroys the combo box.
      if (TComboState* st = State(combo)) GotFocus(st);
      return r;
    }
    case WM_KILLFOCUS: {
      LRESULT r = CallWindowProc(proc, hwnd, msg, wParam, lParam);
      if (TComboState* st = State(combo)) LostFocus(st, reinterpret_cast<HWND>(wParam));
      return r;
    }
    case WM_NCDESTROY:
      // Undoes the subclassing: the property goes, the original procedure returns and the combo
      // box forgets the edit, so later code does not send to a dead window.
      RemoveProp(hwnd, kEditOwnerProp);
      SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
      s->edit = nullptr;
      break;
    default: break;
  }
  return CallWindowProc(proc, hwnd, msg, wParam, lParam);
}

// Creates the list and, except for a drop-down list, the edit. False makes WM_CREATE fail and so
// the creation of the combo box; it is also returned when the combo box was destroyed meanwhile,
// in which case s must not be used.
bool MakeChildren(TComboState* s) {
  HWND self = s->hwnd;
  DWORD ls = WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_HASSTRINGS | LBS_COMBOBOX;
  if (s->style & CBS_SORT) ls |= LBS_SORT;
  if (s->style & CBS_OWNERDRAWFIXED) ls |= LBS_OWNERDRAWFIXED;
  if (s->style & CBS_OWNERDRAWVARIABLE) ls |= LBS_OWNERDRAWVARIABLE;
  if (s->style & CBS_NOINTEGRALHEIGHT) ls |= LBS_NOINTEGRALHEIGHT;
  if (s->style & CBS_DISABLENOSCROLL) ls |= LBS_DISABLENOSCROLL;
  if (s->Simple()) {
    s->list = CreateWindowEx(0, u"LISTBOX", u"", ls | WS_CHILD | WS_VISIBLE | LBS_NOINTEGRALHEIGHT, 0, 0, 0, 0, self,
                             reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(CB_LIST_ID)), nullptr, self);
  } else {
    // The pop-up belongs to the top-level window, so it is not clipped to the combo box, but it is
    // also not destroyed as its child; WM_DESTROY does that.
    s->list = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, u"LISTBOX", u"", ls | WS_POPUP, 0,
                             0, 0, 0, GetAncestor(self, GA_ROOT), nullptr, nullptr, self);
    if (s->list) {
      // A pop-up has no child ID at creation, as that argument would be a menu, so the ID is set
      // here.
      SetWindowLongPtr(s->list, GWLP_ID, CB_LIST_ID);
      // The control hears of its list as of a child (it attaches to it).
      SendMessage(self, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, CB_LIST_ID), reinterpret_cast<LPARAM>(s->list));
    }
  }
  if (!IsWindow(self) || !s->list) return false;
  // The callback keeps the window handle, not the state pointer, and looks the state up on each
  // event; an event that comes after the state is detached or the list closed does nothing.
  AttachComboList(s->list, self, [self](TComboListEvent event, int index, POINT screen) {
    TComboState* st = State(self);
    if (!st || !st->dropped) return;
    if (event == TComboListEvent::Pick) {
      SendMessage(st->list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
      CloseUp(st, true);
    } else {
      CloseUp(st, false);
    }
  });
  if (!s->DropDownList()) {
    WNDCLASSEX wc;
    if (GetClassInfoEx(nullptr, u"EDIT", &wc)) {
      DWORD es = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL;
      if (s->style & CBS_UPPERCASE) es |= ES_UPPERCASE;
      if (s->style & CBS_LOWERCASE) es |= ES_LOWERCASE;
      if (!(s->style & CBS_AUTOHSCROLL)) es &= ~ES_AUTOHSCROLL;
      s->edit = CreateWindowEx(0, u"EDIT", u"", es, 0, 0, 0, 0, self,
                               reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(CB_EDIT_ID)), nullptr, nullptr);
      if (!IsWindow(self)) return false;
      if (s->edit) {
        // The property must be set before the procedure is swapped, because ComboEditProc finds
        // the combo box through it and treats the window as a plain one without it.
        SetProp(s->edit, kEditOwnerProp, self);
        s->editProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtr(s->edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ComboEditProc)));
      }
    }
  }
  return true;
}

LRESULT ComboProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TComboState* s = State(hwnd);
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
    auto state = std::make_unique<TComboState>();
    state->hwnd = hwnd;
    state->notify = cs->hwndParent;
    state->style = static_cast<DWORD>(cs->style);
    // A window made without a kind counts as an ordinary drop-down, so Kind never yields 0.
    if ((state->style & 3) == 0) state->style |= CBS_DROPDOWN;
    // Scroll bars asked of a combo box are its list's.
    if (cs->style & (WS_VSCROLL | WS_HSCROLL))
      SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(cs->style & ~(WS_VSCROLL | WS_HSCROLL)));
    kState.Attach(hwnd, std::move(state));
    return DefWindowProc(hwnd, msg, wParam, lParam);
  }
  if (!s) return DefWindowProc(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_CREATE:
      // The order matters: the field height is needed to fix the window's height, and the children
      // must exist before Layout places them.
      MeasureField(s);
      if (!MakeChildren(s)) return -1;
      FixHeight(s);
      Layout(s);
      return 0;
    case WM_DESTROY:
      if (s->list && IsWindow(s->list)) DestroyWindow(s->list);
      s->list = nullptr;
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_NCDESTROY: {
      // Holds the state until DefWindowProc has returned, then frees it.
      const std::unique_ptr<TComboState> owned = kState.Detach(hwnd);
      return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    case WM_WINDOWPOSCHANGING: {
      auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
      // Overrides every requested height of a combo box with a button. A caller asking for 200
      // with a field height of 16 gets 22; the dropped list is sized by rows instead.
      if (!s->Simple() && !(wp->flags & SWP_NOSIZE)) wp->cy = s->fieldHeight + 2 * kEdge + 2;
      return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    case WM_SIZE:
      Layout(s);
      InvalidateRect(hwnd, nullptr, false);
      return 0;
    case WM_SETFONT:
      s->font = reinterpret_cast<HFONT>(wParam);
      if (s->list) SendMessage(s->list, WM_SETFONT, wParam, 0);
      if (s->edit) SendMessage(s->edit, WM_SETFONT, wParam, 0);
      MeasureField(s);
      FixHeight(s);
      // Needed even after FixHeight, which does nothing for a simple combo box and causes no
      // WM_SIZE when the size stays the same.
      Layout(s);
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, true);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
    // Paint fills the background of the field itself, so erasing first would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      return PaintMessage(hwnd, msg, wParam, [s](HDC dc) { Paint(s, dc); });
    case WM_ENABLE:
      if (s->edit) EnableWindow(s->edit, wParam != 0);
      if (!wParam) CloseUp(s, false);
      InvalidateRect(hwnd, nullptr, true);
      return 0;
    case WM_SETFOCUS: {
      HWND from = reinterpret_cast<HWND>(wParam);
      if (s->edit) {
        // The edit takes the focus and tells the combo box itself.
        SetFocus(s->edit);
        SendMessage(s->edit, EM_SETSEL, 0, -1);
        return 0;
      }
      if (from && from == s->list) return 0;
      GotFocus(s);
      return 0;
    }
    case WM_KILLFOCUS:
      // With an edit, its procedure reports the loss; handling it here too would end the focus
      // just as it moves to the edit.
      if (!s->edit) LostFocus(s, reinterpret_cast<HWND>(wParam));
      return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS | (s->dropped ? DLGC_WANTALLKEYS : 0);
    case WM_KEYDOWN:
      KeyDown(s, static_cast<UINT>(wParam), false);
      return 0;
    case WM_SYSKEYDOWN:
      // Unused Alt combinations go to DefWindowProc, which keeps menu keys and Alt+F4 working.
      if (KeyDown(s, static_cast<UINT>(wParam), true)) return 0;
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_CHAR:
      if (s->DropDownList()) {
        int before = CurSel(s);
        // The list finds the item for the typed character. The change is reported at once when
        // closed and left to CloseUp when open.
        SendMessage(s->list, WM_CHAR, wParam, lParam);
        if (!s->dropped && CurSel(s) != before) {
          SelectionToText(s);
          Notify(s, CBN_SELCHANGE);
        }
      }
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (s->Simple()) return 0;
      if (GetFocus() != hwnd && GetFocus() != s->edit) SetFocus(s->edit ? s->edit : hwnd);
      if (!IsWindow(hwnd)) return 0;
      RECT b = ButtonRect(s);
      POINT pt = PointFromLParam(lParam);
      // A drop-down list opens from a click anywhere on it, the editable kind only from its
      // button.
      if (s->DropDownList() || PtInRect(&b, pt)) {
        if (s->dropped) CloseUp(s, true);
        else DropDown(s);
      }
      return 0;
    }
    case WM_COMMAND: {
      HWND from = reinterpret_cast<HWND>(lParam);
      WORD code = HIWORD(wParam);
      if (from && from == s->edit) {
        if (code == EN_CHANGE) Notify(s, CBN_EDITCHANGE);
        else if (code == EN_UPDATE) Notify(s, CBN_EDITUPDATE);
        return 0;
      }
      if (from && from == s->list) {
        if (code == LBN_SELCHANGE) {
          SelectionToText(s);
          Notify(s, CBN_SELCHANGE);
        } else if (code == LBN_DBLCLK) {
          Notify(s, CBN_DBLCLK);
        }
        return 0;
      }
      return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    case WM_DRAWITEM:
      return SendMessage(s->notify, WM_DRAWITEM, static_cast<WPARAM>(GetDlgCtrlID(hwnd)), lParam);
    case WM_MEASUREITEM: {
      auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      // The parent knows the combo box, not its inner list, so the ID is replaced before the
      // request is passed on. The height is returned in the same structure.
      mis->CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
      return SendMeasureItem(s->notify, hwnd, mis);
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC:
      return SendMessage(s->notify, msg, wParam, lParam);
    case WM_SETTEXT: {
      auto* text = reinterpret_cast<const char16_t*>(lParam);
      if (s->edit) return SetWindowText(s->edit, text ? text : u"") ? 1 : 0;
      // Without an edit the text can only be one of the items. A text with no exact match clears
      // the selection and returns CB_ERR.
      int i = text ? static_cast<int>(SendMessage(s->list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), lParam)) : -1;
      SendMessage(s->list, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
      InvalidateRect(hwnd, nullptr, false);
      return i >= 0 ? 1 : CB_ERR;
    }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
      if (s->edit) return SendMessage(s->edit, msg, wParam, lParam);
      int cur = CurSel(s);
      UnicodeString t = cur >= 0 ? ItemText(s, cur) : UnicodeString();
      if (msg == WM_GETTEXTLENGTH) return static_cast<LRESULT>(t.size());
      auto* out = reinterpret_cast<char16_t*>(lParam);
      if (!out || wParam == 0) return 0;
      // The size in wParam includes the terminator: a buffer of 4 takes "Hel" from "Hello" and
      // returns 3. The test for 0 above keeps the subtraction from wrapping round.
      size_t n = std::min<size_t>(t.size(), wParam - 1);
      std::copy_n(t.data(), n, out);
      out[n] = 0;
      return static_cast<LRESULT>(n);
    }

    // ---- CB_ messages
    case CB_ADDSTRING: return SendMessage(s->list, LB_ADDSTRING, wParam, lParam);
    case CB_INSERTSTRING: return SendMessage(s->list, LB_INSERTSTRING, wParam, lParam);
    case CB_DELETESTRING: {
      // Compared before the deletion, which can change the current selection. Only the field is
      // repainted; the text of an edit stays.
      bool current = CurSel(s) == static_cast<int>(wParam);
      LRESULT r = SendMessage(s->list, LB_DELETESTRING, wParam, lParam);
      if (current && r >= 0) InvalidateRect(hwnd, nullptr, false);
      return r;
    }
    case CB_RESETCONTENT:
      SendMessage(s->list, LB_RESETCONTENT, 0, 0);
      if (s->edit) SetWindowText(s->edit, u"");
      InvalidateRect(hwnd, nullptr, false);
      return CB_OKAY;
    case CB_GETCOUNT: return SendMessage(s->list, LB_GETCOUNT, 0, 0);
    case CB_GETCURSEL: return CurSel(s);
    case CB_SETCURSEL: {
      LRESULT r = SendMessage(s->list, LB_SETCURSEL, wParam, 0);
      // A selection set by the program while the list is open becomes the one to return to, so a
      // later cancel keeps it and accepting it reports no change.
      if (s->dropped) s->selBeforeDrop = CurSel(s);
      SelectionToText(s);
      return r;
    }
    case CB_GETLBTEXT: return SendMessage(s->list, LB_GETTEXT, wParam, lParam);
    case CB_GETLBTEXTLEN: return SendMessage(s->list, LB_GETTEXTLEN, wParam, lParam);
    case CB_GETITEMDATA: return SendMessage(s->list, LB_GETITEMDATA, wParam, lParam);
    case CB_SETITEMDATA: return SendMessage(s->list, LB_SETITEMDATA, wParam, lParam);
    case CB_FINDSTRING: return SendMessage(s->list, LB_FINDSTRING, wParam, lParam);
    case CB_FINDSTRINGEXACT: return SendMessage(s->list, LB_FINDSTRINGEXACT, wParam, lParam);
    case CB_SELECTSTRING: {
      LRESULT r = SendMessage(s->list, LB_SELECTSTRING, wParam, lParam);
      if (r >= 0) SelectionToText(s);
      return r;
    }
    case CB_SHOWDROPDOWN:
      if (wParam) DropDown(s);
      else CloseUp(s, true);
      return 1;
    case CB_GETDROPPEDSTATE: return s->dropped ? 1 : 0;
    case CB_SETEXTENDEDUI:
      s->extendedUI = wParam != 0;
      return CB_OKAY;
    case CB_GETEXTENDEDUI: return s->extendedUI ? 1 : 0;
    case CB_GETITEMHEIGHT:
      // Index -1 means the field; other values go to the list as row indexes. CB_SETITEMHEIGHT
      // follows the same rule.
      if (static_cast<int>(wParam) == -1) return s->fieldHeight;
      return SendMessage(s->list, LB_GETITEMHEIGHT, wParam, 0);
    case CB_SETITEMHEIGHT: {
      int h = LOWORD(lParam);
      if (h <= 0 || h > 255) return CB_ERR;
      if (static_cast<int>(wParam) == -1) {
        s->fieldHeight = h;
        FixHeight(s);
        Layout(s);
        InvalidateRect(hwnd, nullptr, true);
        return CB_OKAY;
      }
      return SendMessage(s->list, LB_SETITEMHEIGHT, wParam, lParam);
    }
    case CB_LIMITTEXT:
      s->limit = static_cast<int>(wParam);
      if (s->edit) SendMessage(s->edit, EM_LIMITTEXT, wParam, 0);
      return 1;
    case CB_SETEDITSEL:
      if (!s->edit) return CB_ERR;
      // The signed casts keep -1 intact: 0xFFFF must reach the edit as -1, which as the end
      // position means the end of the text, and not as 65535.
      SendMessage(s->edit, EM_SETSEL, static_cast<WPARAM>(static_cast<SHORT>(LOWORD(lParam))),
                  static_cast<LPARAM>(static_cast<SHORT>(HIWORD(lParam))));
      return 1;
    case CB_GETEDITSEL: {
      if (!s->edit) return CB_ERR;
      DWORD start = 0, end = 0;
      SendMessage(s->edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = start;
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = end;
      // The result holds only 16 bits of each position; the full values are those stored through
      // the pointers.
      return MAKELONG(static_cast<WORD>(start), static_cast<WORD>(end));
    }
    case CB_GETDROPPEDCONTROLRECT: {
      auto* out = reinterpret_cast<RECT*>(lParam);
      if (!out) return CB_ERR;
      if (s->Simple()) GetWindowRect(s->list, out);
      else *out = s->dropped ? s->droppedRect : DropRect(s);
      return 1;
    }
    case CB_SETMINVISIBLE:
      if (static_cast<int>(wParam) <= 0) return 0;
      s->minVisible = static_cast<int>(wParam);
      return 1;
    case CB_GETMINVISIBLE: return s->minVisible;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

void RegisterComboBoxClass() {
  WNDCLASSEX wc;
  // Lets double clicks arrive as such; ComboProc treats them like single ones, so each of two
  // quick clicks counts.
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = &ComboProc;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = u"COMBOBOX";
  RegisterClassEx(&wc);
}

// Must run before the first combo box is created, since each one creates a LISTBOX window in
// WM_CREATE and fails without that class.
void RegisterListClasses() {
  RegisterListBoxClass();
  RegisterComboBoxClass();
}

}  // namespace listwnd
