// Windows: update regions, window geometry, and the window tree and state.
#include <algorithm>

#include "platform/user/WindowImpl.h"

namespace wsys {

// ---- Regions -------------------------------------------------------------------------------------

Region::Region(const RECT& rc) {
  // Starting from the empty region keeps an empty or inverted rectangle valid: it yields a region
  // that covers nothing.
  pixman_region32_init(&r_);
  if (rc.right > rc.left && rc.bottom > rc.top)
    pixman_region32_init_rect(&r_, rc.left, rc.top, static_cast<unsigned>(rc.right - rc.left),
                              static_cast<unsigned>(rc.bottom - rc.top));
}

RECT Region::Bounds() const {
  // An empty region reports all zeros, so its bounds carry no position.
  if (Empty()) return RECT{0, 0, 0, 0};
  const pixman_box32_t* b = pixman_region32_extents(const_cast<pixman_region32_t*>(&r_));
  return RECT{b->x1, b->y1, b->x2, b->y2};
}

bool Region::Contains(POINT pt) const {
  return pixman_region32_contains_point(const_cast<pixman_region32_t*>(&r_), pt.x, pt.y, nullptr);
}

std::vector<RECT> Region::Rects() const {
  int n = 0;
  // The casts are needed because pixman takes non-const pointers even where it only reads. The
  // boxes stay the region's own, so they are copied out and the result survives later changes to
  // the region.
  const pixman_box32_t* boxes = pixman_region32_rectangles(const_cast<pixman_region32_t*>(&r_), &n);
  std::vector<RECT> out;
  out.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) out.push_back(RECT{boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2});
  return out;
}

void Region::Clear() { pixman_region32_clear(&r_); }

void Region::Union(const RECT& rc) {
  // Without this test an inverted rectangle would wrap in the cast to unsigned: left 10 and right
  // 5 would give a width of 4294967291.
  if (rc.right <= rc.left || rc.bottom <= rc.top) return;
  pixman_region32_union_rect(&r_, &r_, rc.left, rc.top, static_cast<unsigned>(rc.right - rc.left),
                             static_cast<unsigned>(rc.bottom - rc.top));
}

void Region::Union(const Region& o) { pixman_region32_union(&r_, &r_, const_cast<pixman_region32_t*>(&o.r_)); }

void Region::Intersect(const RECT& rc) {
  // Intersecting with nothing leaves nothing, so an empty rectangle clears the region here,
  // whereas Union ignores one.
  if (rc.right <= rc.left || rc.bottom <= rc.top) {
    Clear();
    return;
  }
  pixman_region32_intersect_rect(&r_, &r_, rc.left, rc.top, static_cast<unsigned>(rc.right - rc.left),
                                 static_cast<unsigned>(rc.bottom - rc.top));
}

void Region::Intersect(const Region& o) {
  pixman_region32_intersect(&r_, &r_, const_cast<pixman_region32_t*>(&o.r_));
}

void Region::Subtract(const RECT& rc) {
  // An empty rectangle makes an empty region, so nothing is taken away.
  Region other(rc);
  Subtract(other);
}

void Region::Subtract(const Region& o) { pixman_region32_subtract(&r_, &r_, const_cast<pixman_region32_t*>(&o.r_)); }

void Region::Offset(int dx, int dy) { pixman_region32_translate(&r_, dx, dy); }

bool Region::Equals(const Region& o) const {
  return pixman_region32_equal(const_cast<pixman_region32_t*>(&r_), const_cast<pixman_region32_t*>(&o.r_));
}

// ---- Geometry ------------------------------------------------------------------------------------------------

POINT ClientOrigin(const Window* w) {
  POINT p{0, 0};
  // Each client rectangle is relative to the client area of the parent, so the offsets add up on
  // the way to the root, whose own is not counted. A top-level window with its client at (104,
  // 130) and a child with its client at (10, 20) give the child (114, 150).
  for (; w && w->parent; w = w->parent) {
    p.x += w->client.left;
    p.y += w->client.top;
  }
  return p;
}

POINT WindowOrigin(const Window* w) {
  // A root has no parent to be relative to, so its own rectangle stands; nil gives (0, 0).
  if (!w || !w->parent) return POINT{w ? w->rect.left : 0, w ? w->rect.top : 0};
  POINT p = ClientOrigin(w->parent);
  return POINT{p.x + w->rect.left, p.y + w->rect.top};
}

RECT ScreenRect(const Window* w) {
  POINT o = WindowOrigin(w);
  return RECT{o.x, o.y, o.x + w->Width(), o.y + w->Height()};
}

RECT ScreenClientRect(const Window* w) {
  POINT o = ClientOrigin(w);
  return RECT{o.x, o.y, o.x + (w->client.right - w->client.left), o.y + (w->client.bottom - w->client.top)};
}

RECT ClientRectOf(const Window* w) {
  // Clamped at zero, unlike ScreenClientRect, so a window smaller than its frame gets an empty
  // client area and not an inverted one.
  return RECT{0, 0, std::max(0, w->client.right - w->client.left), std::max(0, w->client.bottom - w->client.top)};
}

bool IsVisible(const Window* w) {
  // Only a chain that reaches the desktop with WS_VISIBLE on each window below it counts. Windows
  // under the message root and detached ones are hidden whatever their style says.
  for (; w; w = w->parent) {
    if (w->desktop) return true;
    if (w->messageRoot) return false;
    if (!(w->style & WS_VISIBLE)) return false;
    if (!w->parent) return false;
  }
  return false;
}

// Looks at the window's own bit only: a child of a disabled parent still counts as enabled.
bool IsEnabled(const Window* w) { return w && !(w->style & WS_DISABLED); }

Window* TopLevelOf(Window* w) {
  while (w && w->parent && !w->parent->desktop && !w->parent->messageRoot) w = w->parent;
  // The two roots have no top-level window. A direct child of the message root is returned as its
  // own.
  return (w && (w->desktop || w->messageRoot)) ? nullptr : w;
}

std::vector<Window*> ThreadTopLevels(DWORD thread) {
  std::vector<Window*> out;
  for (Window* w : Desktop()->children)
    if (w->thread == thread) out.push_back(w);
  return out;
}

Window* ChildAt(Window* parent, POINT pt, UINT flags) {
  // Children are kept topmost first, so the first hit is the one in front. pt is in the client
  // coordinates of parent, as the children's rectangles are.
  for (Window* c : parent->children) {
    if ((flags & CWP_SKIPINVISIBLE) && !(c->style & WS_VISIBLE)) continue;
    if ((flags & CWP_SKIPDISABLED) && (c->style & WS_DISABLED)) continue;
    if ((flags & CWP_SKIPTRANSPARENT) && (c->exStyle & WS_EX_TRANSPARENT)) continue;
    if (!PtInRect(&c->rect, pt)) continue;
    // The shape is in window coordinates: for a child at (10, 20) the point (15, 28) is tested as
    // (5, 8). A point outside the shape falls through to the siblings behind.
    if (c->shape && !c->shape->Contains(POINT{pt.x - c->rect.left, pt.y - c->rect.top})) continue;
    return c;
  }
  return nullptr;
}

}  // namespace wsys

using namespace wsys;

// ---- Tree and state ---------------------------------------------------------------------------------------------------

HWND GetDesktopWindow() { return Desktop()->handle; }

HWND GetParent(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return nullptr;
  if (w->IsChild()) return w->parent && !w->parent->desktop ? w->parent->handle : nullptr;
  // Only pop-ups report their owner; an overlapped window gives nil even when it has one.
  if (w->style & WS_POPUP) return HandleOf(w->owner);
  return nullptr;
}

HWND SetParent(HWND hwnd, HWND newParent) {
  Window* w = Find(hwnd);
  if (!w || w->desktop || w->messageRoot || !OnThread(w)) return nullptr;
  Window* np = newParent ? Find(newParent) : Desktop();
  // HWND_MESSAGE is a marker and not a window's handle, so this must come before the test for nil.
  if (newParent == HWND_MESSAGE) np = MessageRoot();
  if (!np) return nullptr;
  for (Window* a = np; a; a = a->parent)
    if (a == w) return nullptr;  // a window cannot become its own descendant
  Window* old = w->parent;
  HWND oldHandle = HandleOf(old);
  if (old == np) return oldHandle;
  bool wasVisible = IsVisible(w);
  bool wasTop = w->IsTopLevel();
  // Done while the window is still in the old parent, whose area under it has to be painted again.
  if (wasVisible && old && !old->desktop) InvalidateParentArea(w, w->rect);
  SetFocusAwayFrom(w);
  if (wasTop) {
    WindowGone(w);  // activation of a window that stops being top-level
    DisplayDestroy(w);
    ReleaseSurface(w);
  }
  RemoveFromParent(w);
  w->parent = np;
  InsertAt(np, w, TopIndex(np, w));
  // Only children of the desktop keep an owner.
  if (!np->desktop) w->owner = nullptr;
  if (w->IsTopLevel()) {
    DisplayCreate(w);
    if (w->style & WS_VISIBLE) DisplaySync(w, true, true, false);
  }
  // Visibility is asked again because it depends on the new ancestors: under a hidden parent
  // nothing is invalidated.
  if (IsVisible(w)) InvalidateInternal(w, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  return oldHandle;
}

HWND GetWindow(HWND hwnd, UINT cmd) {
  Window* w = Find(hwnd);
  if (!w) return nullptr;
  // These commands need no siblings, so they work for a window without a parent too; the others go
  // on to the second switch.
  switch (cmd) {
    case GW_CHILD: return w->children.empty() ? nullptr : w->children.front()->handle;
    case GW_OWNER: return HandleOf(w->owner);
    case GW_ENABLEDPOPUP: {
      for (Window* o : Desktop()->children)
        if (o->owner == w && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED)) return o->handle;
      return nullptr;
    }
    default: break;
  }
  if (!w->parent) return nullptr;
  auto& list = w->parent->children;
  auto it = std::find(list.begin(), list.end(), w);
  if (it == list.end()) return nullptr;
  switch (cmd) {
    case GW_HWNDFIRST: return list.front()->handle;
    case GW_HWNDLAST: return list.back()->handle;
    // Next means further back in the stacking order, previous means nearer the front.
    case GW_HWNDNEXT: return (it + 1) == list.end() ? nullptr : (*(it + 1))->handle;
    case GW_HWNDPREV: return it == list.begin() ? nullptr : (*(it - 1))->handle;
    default: return nullptr;
  }
}

HWND GetNextWindow(HWND hwnd, UINT cmd) { return GetWindow(hwnd, cmd); }

HWND GetAncestor(HWND hwnd, UINT flags) {
  Window* w = Find(hwnd);
  if (!w || w->desktop) return nullptr;
  switch (flags) {
    case GA_PARENT: return HandleOf(w->parent);
    case GA_ROOT: {
      Window* t = TopLevelOf(w);
      return t ? t->handle : w->handle;
    }
    case GA_ROOTOWNER: {
      // Climbs to the top-level window first, then along the owners: a button in a dialog owned by
      // the main window gives the main window.
      Window* t = TopLevelOf(w);
      if (!t) return w->handle;
      while (t->owner) t = t->owner;
      return t->handle;
    }
    default: return nullptr;
  }
}

HWND GetTopWindow(HWND hwnd) {
  Window* w = hwnd ? Find(hwnd) : Desktop();
  if (!w || w->children.empty()) return nullptr;
  return w->children.front()->handle;
}

bool IsChild(HWND parent, HWND hwnd) {
  Window* p = Find(parent);
  Window* w = Find(hwnd);
  if (!p || !w) return false;
  // The walk ends at the first window that is not a child, so an owned pop-up is not a child of
  // its owner, nor a window of itself.
  for (; w && w->IsChild(); w = w->parent)
    if (w->parent == p) return true;
  return false;
}

bool IsWindowVisible(HWND hwnd) {
  Window* w = Find(hwnd);
  return w && IsVisible(w);
}

bool IsWindowEnabled(HWND hwnd) {
  Window* w = Find(hwnd);
  return w && IsEnabled(w);
}

bool IsIconic(HWND hwnd) {
  Window* w = Find(hwnd);
  return w && (w->style & WS_MINIMIZE);
}

bool IsZoomed(HWND hwnd) {
  Window* w = Find(hwnd);
  return w && (w->style & WS_MAXIMIZE);
}

bool EnableWindow(HWND hwnd, bool enable) {
  Window* w = Find(hwnd);
  if (!w) return false;
  bool wasDisabled = (w->style & WS_DISABLED) != 0;
  // Already in the state asked for: no WM_ENABLE is sent.
  if (wasDisabled == !enable) return wasDisabled;
  if (!enable) {
    // Set before the focus moves, so that code run by the move already sees the window disabled.
    w->style |= WS_DISABLED;
    SetFocusAwayFrom(w);
    if (GetCapture() == hwnd) ReleaseCapture();
  } else {
    w->style &= ~WS_DISABLED;
  }
  // Looked up again by handle, since losing the focus or the capture may have run code that
  // destroyed the window.
  if (Find(hwnd)) Send(w, WM_ENABLE, enable ? 1 : 0, 0);
  return wasDisabled;
}

namespace {
bool EnumTree(Window* parent, WNDENUMPROC proc, LPARAM lParam) {
  // Handles are collected, not pointers: the callback may destroy windows or reorder the list
  // while it is walked.
  std::vector<HWND> kids;
  for (Window* c : parent->children) kids.push_back(c->handle);
  for (HWND h : kids) {
    Window* c = Find(h);
    if (!c) continue;
    if (!proc(h, lParam)) return false;
    // The callback may have destroyed this very window, so it is found again before its children
    // are read. A false from any depth ends the whole walk.
    c = Find(h);
    if (c && !EnumTree(c, proc, lParam)) return false;
  }
  return true;
}
}  // namespace

bool EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  Window* p = parent ? Find(parent) : Desktop();
  if (!p || !proc) return false;
  // The result is dropped: a walk stopped by the callback still returns true.
  EnumTree(p, proc, lParam);
  return true;
}

bool EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) return false;
  std::vector<HWND> tops;
  for (Window* c : Desktop()->children) tops.push_back(c->handle);
  for (HWND h : tops)
    if (Find(h) && !proc(h, lParam)) break;
  return true;
}

bool EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) return false;
  std::vector<HWND> tops;
  for (Window* c : Desktop()->children)
    if (c->thread == threadId) tops.push_back(c->handle);
  for (HWND h : tops)
    if (Find(h) && !proc(h, lParam)) break;
  // Tells whether the thread had top-level windows when the walk began, not whether the callback
  // let it finish.
  return !tops.empty();
}

HWND ChildWindowFromPointEx(HWND parent, POINT pt, UINT flags) {
  Window* p = Find(parent);
  if (!p) return nullptr;
  RECT cr = ClientRectOf(p);
  // The desktop is exempt from the bounds test, so a point outside its client area still gets an
  // answer.
  if (!p->desktop && !PtInRect(&cr, pt)) return nullptr;
  Window* c = ChildAt(p, pt, flags);
  // Looks one level down only; grandchildren are not searched.
  return c ? c->handle : p->handle;
}

HWND ChildWindowFromPoint(HWND parent, POINT pt) { return ChildWindowFromPointEx(parent, pt, CWP_ALL); }

HWND RealChildWindowFromPoint(HWND parent, POINT pt) {
  // Disabled children still count here, while hidden and transparent ones are passed over.
  return ChildWindowFromPointEx(parent, pt, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
}
