// Windows: positions, sizes and showing of windows, and the rectangle helpers.
#include <algorithm>

#include "platform/display/Display.h"
#include "platform/user/WindowImpl.h"

using namespace wsys;

// ---- Position, size, showing ------------------------------------------------------------------------------------------

bool SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  // Calls out to the window's own handlers run in the middle of this function, and a handler may
  // destroy the window. That is why hwnd is looked up again after them and w is dropped once Find
  // gives nil.
  Window* w = Find(hwnd);
  if (!w || w->desktop || w->messageRoot || !OnThread(w)) return false;
  // Keeps w's memory while handlers run: a window destroyed meanwhile is freed only when the
  // dispatch depth is back at 0.
  DispatchScope scope;
  // These two flags are results, worked out below for WM_WINDOWPOSCHANGED, so values from the
  // caller or a handler are discarded.
  flags &= ~(SWP_NOCLIENTSIZE | SWP_NOCLIENTMOVE);
  bool wasVisible = (w->style & WS_VISIBLE) != 0;
  // Showing a visible window or hiding a hidden one is no change, so the request is dropped before
  // it can cause messages or repainting.
  if (wasVisible) flags &= ~SWP_SHOWWINDOW;
  if (!wasVisible) flags &= ~SWP_HIDEWINDOW;
  if (w->messageRoot || (w->parent && w->parent->messageRoot)) flags &= ~SWP_SHOWWINDOW;
  // A window cannot be placed behind itself; this keeps its place in the z-order.
  if (insertAfter == hwnd) flags |= SWP_NOZORDER;

  WINDOWPOS wp;
  wp.hwnd = hwnd;
  wp.hwndInsertAfter = insertAfter;
  // The handler sees the current place or size where the caller asked for no change. Coordinates
  // are those of the parent's client area.
  wp.x = (flags & SWP_NOMOVE) ? w->rect.left : x;
  wp.y = (flags & SWP_NOMOVE) ? w->rect.top : y;
  wp.cx = (flags & SWP_NOSIZE) ? w->Width() : std::max(0, cx);
  wp.cy = (flags & SWP_NOSIZE) ? w->Height() : std::max(0, cy);
  wp.flags = flags;
  if (!(flags & SWP_NOSENDCHANGING)) {
    Send(w, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
    if (!Find(hwnd)) return false;
    // The handler may have rewritten wp, so flags and geometry are read back from it. Where it
    // left SWP_NOMOVE or SWP_NOSIZE set, its numbers for that part are ignored.
    flags = wp.flags & ~(SWP_NOCLIENTSIZE | SWP_NOCLIENTMOVE);
    if (flags & SWP_NOMOVE) wp.x = w->rect.left, wp.y = w->rect.top;
    if (flags & SWP_NOSIZE) wp.cx = w->Width(), wp.cy = w->Height();
    wp.cx = std::max(0, wp.cx);
    wp.cy = std::max(0, wp.cy);
  }

  RECT oldRect = w->rect;
  RECT oldClient = w->client;
  RECT newRect{wp.x, wp.y, wp.x + wp.cx, wp.y + wp.cy};
  bool moved = newRect.left != oldRect.left || newRect.top != oldRect.top;
  bool sized = (newRect.right - newRect.left) != w->Width() || (newRect.bottom - newRect.top) != w->Height();
  bool show = (flags & SWP_SHOWWINDOW) != 0;
  bool hide = (flags & SWP_HIDEWINDOW) != 0;

  // The focus leaves while the window still has WS_VISIBLE; the style bit changes further down.
  if (hide) SetFocusAwayFrom(w);
  if (!Find(hwnd)) return false;

  RECT newClient = w->client;
  if (sized || (flags & SWP_FRAMECHANGED)) {
    // Asked while w still holds the old rectangles. SWP_FRAMECHANGED alone also comes here, since
    // new borders change the client area at an unchanged window size.
    newClient = CalcClient(w, newRect, oldRect, oldClient, &wp, true);
    if (!Find(hwnd)) return false;
  } else if (moved) {
    // A plain move shifts the client area along: from (10, 10) to (30, 15) it moves by (20, 5).
    OffsetRect(&newClient, newRect.left - oldRect.left, newRect.top - oldRect.top);
  }
  bool clientMoved = newClient.left != oldClient.left || newClient.top != oldClient.top;
  // SWP_STATECHANGED counts as a client size change even at equal sizes, so the final message does
  // not carry SWP_NOCLIENTSIZE.
  bool clientSized = (newClient.right - newClient.left) != (oldClient.right - oldClient.left) ||
                     (newClient.bottom - newClient.top) != (oldClient.bottom - oldClient.top) ||
                     (flags & SWP_STATECHANGED);

  // Takes the ancestors into account, unlike wasVisible: a child with WS_VISIBLE under a hidden
  // parent needs no repainting.
  bool visibleBefore = IsVisible(w);
  w->rect = newRect;
  w->client = newClient;
  if (!(flags & SWP_NOZORDER)) Reorder(w, wp.hwndInsertAfter, !(flags & SWP_NOOWNERZORDER));
  if (show) w->style |= WS_VISIBLE;
  if (hide) w->style &= ~WS_VISIBLE;
  bool visibleAfter = IsVisible(w);
  bool top = w->IsTopLevel();

  if (top && sized) ReleaseSurface(w);  // made again at the new size when painted
  if (!(flags & SWP_NOREDRAW)) {
    if (!top && (visibleBefore || visibleAfter) && (moved || sized || show || hide || !(flags & SWP_NOZORDER))) {
      // What the parent must repaint is the old rectangle less the new one. A child at (0, 0, 100,
      // 50) moved right by 20 exposes (0, 0, 20, 50). Moved by (20, 10) it exposes an L shape,
      // whose bounds are the whole old rectangle.
      Region exposed;
      if (visibleBefore) exposed.Union(oldRect);
      if (visibleAfter && !hide) exposed.Subtract(newRect);
      if (!exposed.Empty() && w->parent) InvalidateParentArea(w, exposed.Bounds());
    }
    // No pixels are carried over: a move or resize repaints the window with all its children. A
    // changed z-order alone repaints only windows that are not top-level.
    if (visibleAfter && (moved || sized || show || (!top && !(flags & SWP_NOZORDER))))
      InvalidateInternal(w, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    else if (visibleAfter && (flags & SWP_FRAMECHANGED))
      w->framePending = true;
  } else if (visibleAfter && (flags & SWP_FRAMECHANGED)) {
    // Without redrawing, the changed frame is still noted as owed.
    w->framePending = true;
  }
  // Comes after the rectangle, z-order and style are stored. Activation is left to the end of the
  // function.
  if (top) DisplaySync(w, moved || sized, show || hide, false);

  // Reports what really happened, not what was asked: a move to the same place arrives with
  // SWP_NOMOVE set.
  wp.x = newRect.left;
  wp.y = newRect.top;
  wp.cx = newRect.right - newRect.left;
  wp.cy = newRect.bottom - newRect.top;
  wp.flags = flags | (clientMoved ? 0 : SWP_NOCLIENTMOVE) | (clientSized ? 0 : SWP_NOCLIENTSIZE);
  if (!moved) wp.flags |= SWP_NOMOVE;
  if (!sized) wp.flags |= SWP_NOSIZE;
  Send(w, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
  // The change was already made, so a window destroyed by this last handler still counts as
  // success.
  if (!Find(hwnd)) return true;

  if (top) {
    // Hiding the active window hands activation on. Otherwise showing or restacking a visible
    // top-level window activates it, unless a flag or its extended style forbids that.
    if (hide && GetActiveWindow() == hwnd) ActivateNext(w);
    else if (visibleAfter && !(flags & SWP_NOACTIVATE) && !(w->exStyle & WS_EX_NOACTIVATE) && (show || !(flags & SWP_NOZORDER)))
      ActivateTopLevel(w, WA_ACTIVE);
  }
  return true;
}

bool MoveWindow(HWND hwnd, int x, int y, int width, int height, bool repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

namespace {

// Records the normal place only from the normal state, so minimising a maximised window does not
// overwrite it with the maximised rectangle.
void SaveRestore(Window* w) {
  if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) {
    w->restoreRect = w->rect;
    w->hasRestoreRect = true;
  }
}

// Asks the window through WM_GETMINMAXINFO, so the caller must check afterwards that it still
// exists. The maximum position is relative to the base area: with a work area starting at (0, 30),
// position (-4, -4) and size 1928 x 1058, the result is (-4, 26, 1924, 1084).
RECT MaximizedRect(Window* w) {
  MINMAXINFO mmi = QueryMinMax(w);
  RECT base;
  if (w->IsTopLevel()) {
    // The centre picks the monitor: a window 800 wide at x = 1600 has its centre at 2000, so it
    // goes to a monitor spanning 1920 to 3840.
    RECT sr = ScreenRect(w);
    base = WorkAreaFor(POINT{(sr.left + sr.right) / 2, (sr.top + sr.bottom) / 2});
  } else {
    base = w->parent ? ClientRectOf(w->parent) : RECT{0, 0, 0, 0};
  }
  RECT r{base.left + mmi.ptMaxPosition.x, base.top + mmi.ptMaxPosition.y, 0, 0};
  r.right = r.left + mmi.ptMaxSize.x;
  r.bottom = r.top + mmi.ptMaxSize.y;
  return r;
}

}  // namespace

// Splits the command into visibility, activation and state change, sets the state bits itself and
// leaves the rest to one SetWindowPos call. The result is the earlier visibility, not success.
bool ShowWindow(HWND hwnd, int cmd) {
  Window* w = Find(hwnd);
  if (!w || w->desktop || w->messageRoot || !OnThread(w)) return false;
  DispatchScope scope;
  bool wasVisible = (w->style & WS_VISIBLE) != 0;
  UINT swp = SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE;
  bool showIt = true;
  bool activate = !w->IsChild();
  enum { kNone, kMax, kMin, kRestore } change = kNone;
  switch (cmd) {
    case SW_HIDE:
      showIt = false;
      activate = false;
      break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
      change = kRestore;
      break;
    case SW_SHOWNOACTIVATE:
      change = kRestore;
      activate = false;
      break;
    case SW_SHOW: break;
    case SW_SHOWNA: activate = false; break;
    case SW_SHOWMAXIMIZED: change = kMax; break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_FORCEMINIMIZE:
      change = kMin;
      activate = cmd == SW_SHOWMINIMIZED;
      break;
    case SW_SHOWMINNOACTIVE:
      change = kMin;
      activate = false;
      break;
    default: return wasVisible;
  }
  // A window minimised from the maximised state is restored to it.
  if (change == kRestore && (w->style & WS_MINIMIZE) && w->restoreMaximized) change = kMax;
  if (showIt != wasVisible) {
    Send(w, WM_SHOWWINDOW, showIt ? 1 : 0, 0);
    if (!Find(hwnd)) return wasVisible;
  }
  RECT target = w->rect;
  // When a minimised window returns to maximised, WS_MINIMIZE is still set here, so SaveRestore
  // leaves the stored normal rectangle alone.
  if (change == kMax && !(w->style & WS_MAXIMIZE)) {
    // Maximised by the window manager first: the normal place is the one
    // from before the manager's move.
    if (!w->keepRestoreRect) SaveRestore(w);
    // Holds for one maximising only.
    w->keepRestoreRect = false;
    target = MaximizedRect(w);
    if (!Find(hwnd)) return wasVisible;
    // The new state must be in the style before SetWindowPos recalculates the client area.
    w->style = (w->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
    swp = SWP_NOZORDER | SWP_FRAMECHANGED | SWP_STATECHANGED;
  } else if (change == kMin && !(w->style & WS_MINIMIZE)) {
    SaveRestore(w);
    // Must be read before WS_MAXIMIZE is cleared below. It lets a window go from minimised back to
    // maximised, and with a second restore to its normal rectangle.
    w->restoreMaximized = (w->style & WS_MAXIMIZE) != 0;
    // A minimised top-level window is parked far off the screen; a child goes to its parent's
    // client origin.
    if (w->IsTopLevel())
      target = RECT{-32000, -32000, -32000 + Metric(SM_CXMINIMIZED), -32000 + Metric(SM_CYMINIMIZED)};
    else
      target = RECT{0, 0, Metric(SM_CXMINIMIZED), Metric(SM_CYMINIMIZED)};
    w->style = (w->style | WS_MINIMIZE) & ~WS_MAXIMIZE;
    swp = SWP_NOZORDER | SWP_FRAMECHANGED | SWP_STATECHANGED;
    if (GetActiveWindow() == hwnd && cmd != SW_SHOWMINIMIZED) ActivateNext(w);
  } else if (change == kRestore && (w->style & (WS_MINIMIZE | WS_MAXIMIZE))) {
    target = w->hasRestoreRect ? w->restoreRect : w->rect;
    w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
    swp = SWP_NOZORDER | SWP_FRAMECHANGED | SWP_STATECHANGED;
  }
  if (showIt)
    swp |= SWP_SHOWWINDOW;
  else
    swp |= SWP_HIDEWINDOW;
  if (!activate || w->IsChild()) swp |= SWP_NOACTIVATE;
  // Activating also raises the window, even one already visible. In the other cases SWP_NOZORDER
  // makes the HWND_TOP below meaningless.
  if (activate && showIt && !w->IsChild()) swp &= ~SWP_NOZORDER;
  SetWindowPos(hwnd, HWND_TOP, target.left, target.top, target.right - target.left, target.bottom - target.top, swp);
  return wasVisible;
}

bool BringWindowToTop(HWND hwnd) {
  return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// ShowWindow gives false for a window that was hidden, so a valid handle is what counts as success
// here and in CloseWindow.
bool OpenIcon(HWND hwnd) { return ShowWindow(hwnd, SW_RESTORE) || IsWindow(hwnd); }
bool CloseWindow(HWND hwnd) { return ShowWindow(hwnd, SW_MINIMIZE) || IsWindow(hwnd); }

// Gives the normal place in screen coordinates even while the window is minimised or maximised,
// provided one was saved.
bool GetRestoredRect(HWND hwnd, RECT* rect) {
  Window* w = Find(hwnd);
  if (!w || !rect) return false;
  RECT r = (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) && w->hasRestoreRect ? w->restoreRect : w->rect;
  POINT o = w->parent ? ClientOrigin(w->parent) : POINT{0, 0};
  OffsetRect(&r, o.x, o.y);
  *rect = r;
  return true;
}

bool GetWindowRect(HWND hwnd, RECT* rect) {
  Window* w = Find(hwnd);
  if (!w || !rect) return false;
  if (w->desktop) {
    *rect = RECT{0, 0, Metric(SM_CXSCREEN), Metric(SM_CYSCREEN)};
    return true;
  }
  *rect = ScreenRect(w);
  return true;
}

bool GetClientRect(HWND hwnd, RECT* rect) {
  Window* w = Find(hwnd);
  if (!w || !rect) return false;
  if (w->desktop) return GetWindowRect(hwnd, rect);
  *rect = ClientRectOf(w);
  return true;
}

bool ClientToScreen(HWND hwnd, POINT* pt) {
  Window* w = Find(hwnd);
  if (!w || !pt) return false;
  POINT o = ClientOrigin(w);
  pt->x += o.x;
  pt->y += o.y;
  return true;
}

bool ScreenToClient(HWND hwnd, POINT* pt) {
  Window* w = Find(hwnd);
  if (!w || !pt) return false;
  POINT o = ClientOrigin(w);
  pt->x -= o.x;
  pt->y -= o.y;
  return true;
}

// A nil handle stands for the screen. With client origins (100, 50) and (30, 20), the points move
// by (70, 30), returned as low and high word. A result of 0 means an invalid handle or simply
// equal origins.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  POINT a{0, 0}, b{0, 0};
  if (from) {
    Window* w = Find(from);
    if (!w) return 0;
    a = ClientOrigin(w);
  }
  if (to) {
    Window* w = Find(to);
    if (!w) return 0;
    b = ClientOrigin(w);
  }
  int dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; points && i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  return static_cast<int>(MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy)));
}

bool AdjustWindowRectEx(RECT* rect, DWORD style, bool menu, DWORD exStyle) {
  if (!rect) return false;
  // The scroll bar styles are removed, so the result reserves no room for scroll bars. With
  // borders of 4 and a caption of 20, (0, 0, 200, 100) becomes (-4, -24, 204, 104).
  FrameMetrics f = FrameFor(style & ~(WS_HSCROLL | WS_VSCROLL), exStyle);
  rect->left -= f.left;
  rect->right += f.right;
  rect->top -= f.top + f.caption + (menu ? Metric(SM_CYMENU) : 0);
  rect->bottom += f.bottom;
  return true;
}

bool AdjustWindowRect(RECT* rect, DWORD style, bool menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

// ---- Rectangles --------------------------------------------------------------------------------------------------------

bool SetRect(RECT* rc, int left, int top, int right, int bottom) {
  if (!rc) return false;
  *rc = RECT{left, top, right, bottom};
  return true;
}

bool SetRectEmpty(RECT* rc) { return SetRect(rc, 0, 0, 0, 0); }

bool CopyRect(RECT* dst, const RECT* src) {
  if (!dst || !src) return false;
  *dst = *src;
  return true;
}

bool OffsetRect(RECT* rc, int dx, int dy) {
  if (!rc) return false;
  rc->left += dx;
  rc->right += dx;
  rc->top += dy;
  rc->bottom += dy;
  return true;
}

// Negative amounts shrink and may cross the edges: (10, 10, 20, 20) by -6 gives (16, 16, 14, 14),
// which IsRectEmpty takes as empty.
bool InflateRect(RECT* rc, int dx, int dy) {
  if (!rc) return false;
  rc->left -= dx;
  rc->right += dx;
  rc->top -= dy;
  rc->bottom += dy;
  return true;
}

bool IsRectEmpty(const RECT* rc) { return !rc || rc->right <= rc->left || rc->bottom <= rc->top; }

bool IntersectRect(RECT* dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return false;
  // Built in a local, so dst may be a or b. Rectangles that only touch have no intersection, as
  // right and bottom are exclusive.
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(&r)) {
    *dst = RECT{0, 0, 0, 0};
    return false;
  }
  *dst = r;
  return true;
}

bool UnionRect(RECT* dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return false;
  // An empty rectangle is left out whatever its position, otherwise it would stretch the union
  // towards it.
  if (IsRectEmpty(a)) {
    *dst = IsRectEmpty(b) ? RECT{0, 0, 0, 0} : *b;
  } else if (IsRectEmpty(b)) {
    *dst = *a;
  } else {
    *dst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom)};
  }
  return !IsRectEmpty(dst);
}

// Cuts only where the remainder is one rectangle. From (0, 0, 100, 50), taking (60, 0, 200, 50)
// leaves (0, 0, 60, 50); taking (60, 10, 200, 50) would leave an L shape, so a comes back whole.
bool SubtractRect(RECT* dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return false;
  RECT r = *a;
  RECT i;
  if (IntersectRect(&i, a, b)) {
    if (i.top == r.top && i.bottom == r.bottom) {
      if (i.left == r.left && i.right < r.right) r.left = i.right;
      else if (i.right == r.right && i.left > r.left) r.right = i.left;
      else if (i.left == r.left && i.right == r.right) r = RECT{0, 0, 0, 0};
    } else if (i.left == r.left && i.right == r.right) {
      if (i.top == r.top) r.top = i.bottom;
      else if (i.bottom == r.bottom) r.bottom = i.top;
    }
  }
  *dst = r;
  return !IsRectEmpty(dst);
}

bool PtInRect(const RECT* rc, POINT pt) {
  return rc && pt.x >= rc->left && pt.x < rc->right && pt.y >= rc->top && pt.y < rc->bottom;
}

// Nil equals nothing, not even another nil.
bool EqualRect(const RECT* a, const RECT* b) {
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

bool MessageBeep(UINT) { return true; }
bool FlashWindow(HWND hwnd, bool) { return IsWindow(hwnd); }
bool FlashWindowEx(const FLASHWINFO* info) { return info && IsWindow(info->hwnd); }
