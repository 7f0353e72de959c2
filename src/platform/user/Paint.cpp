// Painting: update regions, WM_PAINT generation, device contexts of windows
// (clipped to what is visible of them), window shapes and the top-level
// surfaces handed to the display.
#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/display/Display.h"
#include "platform/gdi/GdiSurface.h"
#include "platform/rtl/Threads.h"
#include "platform/user/WindowImpl.h"
#include "platform/user/WindowSystem.h"

namespace wsys {

// ---- Regions and GDI regions ---------------------------------------------------------------

Region Region::FromHrgn(HRGN rgn) {
  // Reads the rectangles of a GDI region in two steps, size first and data second. A null handle
  // or a failed read gives an empty region.
  Region out;
  if (!rgn) return out;
  DWORD size = GetRegionData(rgn, 0, nullptr);
  if (size < sizeof(RGNDATAHEADER)) return out;
  std::vector<char> buffer(size);
  auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
  if (GetRegionData(rgn, size, data) == 0) return out;
  const RECT* rects = reinterpret_cast<const RECT*>(data->Buffer);
  for (DWORD i = 0; i < data->rdh.nCount; ++i) out.Union(rects[i]);
  return out;
}

// Returns a new region that the caller must delete.
HRGN Region::ToHrgn() const {
  std::vector<RECT> rects = Rects();
  // The extra byte only pads the buffer and is not counted in the size passed to ExtCreateRegion.
  std::vector<char> buffer(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT) + 1);
  auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
  data->rdh = RGNDATAHEADER{};
  data->rdh.nCount = static_cast<DWORD>(rects.size());
  data->rdh.nRgnSize = static_cast<DWORD>(rects.size() * sizeof(RECT));
  data->rdh.rcBound = Bounds();
  if (!rects.empty()) std::memcpy(data->Buffer, rects.data(), rects.size() * sizeof(RECT));
  HRGN r = ExtCreateRegion(nullptr, static_cast<DWORD>(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT)), data);
  // Falls back to an empty region, so a caller that uses it as a clip draws nothing instead of
  // everything.
  return r ? r : CreateRectRgn(0, 0, 0, 0);
}

// Replaces the contents of a region the caller already owns; its handle stays the same.
void Region::CopyTo(HRGN rgn) const {
  if (!rgn) return;
  HRGN tmp = ToHrgn();
  CombineRgn(rgn, tmp, nullptr, RGN_COPY);
  DeleteObject(tmp);
}

namespace {

// Position of a window's rectangle inside its top-level's surface.
POINT OffsetInTop(const Window* w, const Window* top) {
  // Both origins are in screen coordinates, and the surface covers the top-level's whole
  // rectangle, frame included. A child at (108,127) in a top-level at (100,100) lies at (8,27) on
  // the surface.
  POINT a = WindowOrigin(w);
  POINT b = WindowOrigin(top);
  return POINT{a.x - b.x, a.y - b.y};
}

RECT WindowRectInTop(const Window* w, const Window* top) {
  POINT o = OffsetInTop(w, top);
  return RECT{o.x, o.y, o.x + w->Width(), o.y + w->Height()};
}

RECT ClientRectInTop(const Window* w, const Window* top) {
  POINT o = OffsetInTop(w, top);
  RECT c = w->client;
  // client and rect share one coordinate system, so subtracting the window's corner leaves the
  // inset of the client area. With rect at (10,10), client at (13,13) and the window at (50,40) on
  // the surface, the client starts at (53,43).
  OffsetRect(&c, o.x - w->rect.left, o.y - w->rect.top);
  return c;
}

// The shape is kept relative to the window's corner, so a copy is moved to surface coordinates
// before it cuts r. Without a shape r stays as it is.
void IntersectShape(Region& r, const Window* w, const Window* top) {
  if (!w->shape) return;
  Region s = *w->shape;
  POINT o = OffsetInTop(w, top);
  s.Offset(o.x, o.y);
  r.Intersect(s);
}

Region WindowArea(const Window* w, const Window* top) {
  Region r(WindowRectInTop(w, top));
  IntersectShape(r, w, top);
  return r;
}

// ---- Device contexts of windows ------------------------------------------------------------------

struct DCEntry {
  HDC dc = nullptr;
  // Handles are stored instead of pointers because a window can be destroyed while its device
  // context is still out; they are looked up again on use.
  HWND hwnd = nullptr;
  HWND top = nullptr;
  CairoSurfacePtr surface;  // a reference held while the DC lives
  // The bounds of what was visible when the context was made. ReleaseDC presents all of it,
  // whatever was really drawn.
  RECT dirty{};             // surface coordinates
};

// The window device contexts handed out and not yet released. MakeDC adds entries and ReleaseDC
// removes them.
std::vector<DCEntry> dcs;

// One shared 1 x 1 surface for contexts that have no window surface to draw on. Each user takes
// its own reference.
cairo_surface_t* ScratchSurface() {
  static cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  return s;
}

// Makes and records a device context on the surface of the window's top-level. extraClip is in
// surface coordinates; it narrows the visible region, or is cut out of it when extraExclude is
// set.
HDC MakeDC(Window* w, DWORD flags, const Region* extraClip, bool extraExclude) {
  Window* top = (w && !w->desktop) ? TopLevelOf(w) : nullptr;
  DCEntry e;
  e.hwnd = HandleOf(w);
  if (!top) {
    e.surface.reset(cairo_surface_reference(ScratchSurface()));
    HRGN none = CreateRectRgn(0, 0, 0, 0);
    // The desktop gets no visible region at all, a window without a top-level an empty one.
    // Neither reaches a real window's pixels.
    e.dc = CreateSurfaceDC(e.surface.get(), POINT{0, 0}, w && w->desktop ? nullptr : none);
    DeleteObject(none);
  } else {
    EnsureSurface(top);
    bool window = (flags & DCX_WINDOW) != 0;
    const bool useStyle = (flags & DCX_USESTYLE) != 0;
    // Drawing may spread over the parent's client area only for a child of a real window, and not
    // for a window context. It is asked for directly or, with DCX_USESTYLE, by the class style.
    bool parentClip = !window &&
                      ((flags & DCX_PARENTCLIP) || (useStyle && w->cls && (w->cls->style & CS_PARENTDC))) &&
                      w->IsChild() && w->parent && !w->parent->desktop;
    bool clipChildren = (flags & DCX_CLIPCHILDREN) || (useStyle && (w->style & WS_CLIPCHILDREN));
    bool clipSiblings = (flags & DCX_CLIPSIBLINGS) || (useStyle && (w->style & WS_CLIPSIBLINGS));
    // Under parent clipping the parent's own WS_CLIPSIBLINGS decides about its siblings; the
    // child's sibling style plays no part.
    Region vis = parentClip ? VisibleRegion(w->parent, false, false, (w->parent->style & WS_CLIPSIBLINGS) != 0)
                            : VisibleRegion(w, window, clipChildren, clipSiblings);
    if (parentClip && clipChildren && !w->children.empty()) {
      // The parent's clipping, but a window that clips its children still
      // keeps off them.
      Region children = VisibleRegion(w, false, false, false);
      // Subtracting the region that avoids the children from the one that ignores them leaves
      // exactly the area the children cover.
      children.Subtract(VisibleRegion(w, false, true, false));
      vis.Subtract(children);
    }
    if (extraClip) {
      if (extraExclude)
        vis.Subtract(*extraClip);
      else
        vis.Intersect(*extraClip);
    }
    // The context's point (0,0) on the surface: the window's corner for a window context, the
    // client area's corner otherwise.
    POINT origin = window ? OffsetInTop(w, top) : [&] {
      RECT c = ClientRectInTop(w, top);
      return POINT{c.left, c.top};
    }();
    e.top = top->handle;
    e.surface.reset(cairo_surface_reference(top->surface.get()));
    // Must be taken before the next line moves vis from surface to context coordinates, since
    // Present expects surface coordinates.
    e.dirty = vis.Bounds();
    vis.Offset(-origin.x, -origin.y);
    HRGN visRgn = vis.ToHrgn();
    e.dc = CreateSurfaceDC(e.surface.get(), origin, visRgn);
    DeleteObject(visRgn);
  }
  if (!e.dc) return nullptr;
  // Moving the entry copies the plain handle, so e.dc can still be returned. On the failure path
  // above, the surface reference goes with the local entry.
  dcs.push_back(std::move(e));
  return e.dc;
}

}  // namespace

// Computes, in surface coordinates, which part of a window can be seen inside its top-level; empty
// when the window is hidden. Other top-levels are not considered, as each has its own surface.
Region VisibleRegion(Window* w, bool window, bool clipChildren, bool clipSiblings) {
  Window* top = TopLevelOf(w);
  if (!top || !IsVisible(w)) return Region();
  Region r(window ? WindowRectInTop(w, top) : ClientRectInTop(w, top));
  IntersectShape(r, w, top);
  bool siblings = clipSiblings;
  // Walks up to the top-level, cutting the region to the client area and shape of each ancestor.
  for (Window* c = w; c != top && c->parent; c = c->parent) {
    Window* p = c->parent;
    r.Intersect(ClientRectInTop(p, top));
    IntersectShape(r, p, top);
    if (siblings) {
      for (Window* s : p->children) {
        // Children are listed from the top of the stacking order down, so only those before c can
        // cover it.
        if (s == c) break;
        if (s->style & WS_VISIBLE) r.Subtract(WindowArea(s, top));
      }
    }
    // At the next level the siblings of the parent matter, and the parent's own style says whether
    // they are cut out.
    siblings = (p->style & WS_CLIPSIBLINGS) != 0;
  }
  if (clipChildren)
    for (Window* c : w->children)
      if (c->style & WS_VISIBLE) r.Subtract(WindowArea(c, top));
  return r;
}

// Makes sure the surface has the window's current size. A change of size discards the old pixels,
// so whoever resizes a window must have it painted again. An empty window still gets 1 x 1.
void EnsureSurface(Window* top) {
  int width = std::max(1, top->Width());
  int height = std::max(1, top->Height());
  if (top->surface && cairo_image_surface_get_width(top->surface.get()) == width &&
      cairo_image_surface_get_height(top->surface.get()) == height)
    return;
  // A device context still out keeps the old surface alive through its own reference; ReleaseDC
  // notices the exchange and presents nothing.
  ReleaseSurface(top);
  top->surface.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  // A new surface starts in the window colour until painted.
  CairoPtr cr(cairo_create(top->surface.get()));
  DWORD c = GetSysColor(COLOR_BTNFACE);
  cairo_set_source_rgb(cr.get(), GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
  cairo_paint(cr.get());
}

void ReleaseSurface(Window* top) { top->surface.reset(); }

namespace {
// The innermost batch of this thread. Batches form a stack through outer_, so they must end in the
// reverse order of their creation.
thread_local PresentBatch* presentBatch = nullptr;
}  // namespace

PresentBatch::PresentBatch(Window* top) : top_(HandleOf(top)), outer_(presentBatch) { presentBatch = this; }

PresentBatch::~PresentBatch() {
  // The outer batch is put back before presenting. Present then offers the rectangle to the outer
  // batches first and goes to the display only if none of them covers this window.
  presentBatch = outer_;
  if (IsRectEmpty(&dirty_)) return;
  // The window is looked up by its handle because it may have been destroyed while the batch was
  // open.
  if (Window* top = Find(top_)) Present(top, dirty_);
}

// Collects the rectangle for its own window and passes others outwards. False means no open batch
// covers the window and the caller must present it itself. The collected area is one bounding box,
// so two distant corners cost the whole span.
bool PresentBatch::Takes(const Window* top, const RECT& rect) {
  if (top->handle != top_) return outer_ && outer_->Takes(top, rect);
  UnionRect(&dirty_, &dirty_, &rect);
  return true;
}

// Sends part of a surface to the display. Nothing happens without a surface, before the display
// has created the window or while it is hidden. The rectangle is first cut to the window.
void Present(Window* top, const RECT& rect) {
  if (!top || !top->surface || !top->displayCreated || !IsVisible(top)) return;
  RECT r;
  RECT all{0, 0, top->Width(), top->Height()};
  if (!IntersectRect(&r, &rect, &all)) return;
  if (presentBatch && presentBatch->Takes(top, r)) return;
  // Cairo may still hold back drawing; flushing it puts the pixels into the image before the
  // display reads them.
  cairo_surface_flush(top->surface.get());
  Display().Present(top->handle, top->surface.get(), r);
  // A dialog waiting to be seen is seen once the display has it on the
  // screen and nothing of it is left to paint: its whole picture goes out
  // once more (what was presented before the display exposed it may not
  // have reached the screen).
  const HWND h = top->handle;
  if (InputHoldWaitsFor(h) && Display().TopLevelExposed(h) && !PaintPending(top)) {
    // The second presentation is skipped if the first one already covered the whole window.
    if (!EqualRect(&r, &all)) Display().Present(h, top->surface.get(), all);
    InputHoldDrawn(h);
  }
}

// ---- Invalidation ----------------------------------------------------------------------------------

void InvalidateInternal(Window* w, const Region* rgnClient, UINT flags) {
  // The shared core of invalidating and validating. rgnClient is in client coordinates, and null
  // means the whole client area. Painting is only recorded here, not started.
  if (!w || w->dead) return;
  // A hidden window collects no paint requests, but validating it still works.
  if ((flags & (RDW_INVALIDATE | RDW_INTERNALPAINT)) && !IsVisible(w)) return;
  RECT cr = ClientRectOf(w);
  Region area = rgnClient ? *rgnClient : Region(cr);
  area.Intersect(cr);
  bool whole = rgnClient == nullptr;
  if (flags & RDW_INVALIDATE) {
    w->update.Union(area);
    if ((flags & RDW_ERASE) && !area.Empty()) w->erasePending = true;
    // Only a request for the whole window marks the frame here; RedrawWindow marks it itself for a
    // partial area.
    if ((flags & RDW_FRAME) && whole) w->framePending = true;
  }
  if (flags & RDW_INTERNALPAINT) w->internalPaint = true;
  if (flags & RDW_VALIDATE) {
    w->update.Subtract(area);
    // With nothing left to paint there is nothing to erase either.
    if ((flags & RDW_NOERASE) || w->update.Empty()) w->erasePending = false;
    if ((flags & RDW_NOFRAME) == 0 && whole && (flags & RDW_FRAME)) w->framePending = false;
    if (flags & RDW_NOINTERNALPAINT) w->internalPaint = false;
  }
  // RDW_ALLCHILDREN overrides everything else. Otherwise RDW_NOCHILDREN stops the descent, and
  // without either flag it goes on only if the window draws beneath its children.
  bool children = (flags & RDW_ALLCHILDREN) || (!(flags & RDW_NOCHILDREN) && !(w->style & WS_CLIPCHILDREN));
  if (!children) return;
  // The region in parent-client coordinates reaches each child it overlaps.
  Region inParent = rgnClient ? *rgnClient : Region(cr);
  for (Window* c : w->children) {
    if (!(c->style & WS_VISIBLE) && (flags & (RDW_INVALIDATE | RDW_INTERNALPAINT))) continue;
    Region part = inParent;
    part.Intersect(c->rect);
    if (part.Empty()) continue;
    // Whatever touches the child outside its client area lies on its frame. For a child
    // {10,10,60,40} with client {12,12,58,38}, a strip ending at x = 11 marks the frame and leaves
    // the client's share empty.
    Region frame = part;
    frame.Subtract(c->client);
    if ((flags & RDW_INVALIDATE) && !frame.Empty()) c->framePending = true;
    part.Intersect(c->client);
    // From the parent's client coordinates to the child's own, as the recursive call expects.
    part.Offset(-c->client.left, -c->client.top);
    // The child's frame has been settled above, so RDW_FRAME is not passed down.
    InvalidateInternal(c, &part, flags & ~RDW_FRAME);
  }
}

// Repaints what lies under a child after its place or shape changed. The rectangle is in the
// parent's client coordinates, and siblings there are invalidated too. It does nothing for windows
// directly on the desktop or the message root.
void InvalidateParentArea(Window* w, const RECT& parentRect) {
  Window* p = w->parent;
  if (!p || p->desktop || p->messageRoot) return;
  Region r(parentRect);
  InvalidateInternal(p, &r, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

namespace {

// Any one of the three is enough for WM_PAINT, so each must be cleared before the window stops
// being reported by QueryPaint.
bool NeedsPaint(const Window* w) { return !w->update.Empty() || w->framePending || w->internalPaint; }

// Searches depth first, a parent before its children, so backgrounds are painted before what lies
// on them. A hidden window hides its whole branch. With a filter, windows that do not match are
// still searched for matching descendants.
Window* FindPaintable(Window* w, HWND filter) {
  if (!(w->style & WS_VISIBLE)) return nullptr;
  if (NeedsPaint(w) && (!filter || filter == w->handle)) return w;
  for (Window* c : w->children)
    if (Window* f = FindPaintable(c, filter)) return f;
  return nullptr;
}

// Finds the next WM_PAINT for the calling thread. It clears nothing, so the same window is
// reported again until it is painted or validated.
bool QueryPaint(HWND filter, TMsg* msg) {
  DWORD thread = GetCurrentThreadId();
  for (Window* top : Desktop()->children) {
    if (top->thread != thread) continue;
    if (Window* w = FindPaintable(top, filter)) {
      *msg = TMsg{w->handle, WM_PAINT, 0, 0, GetTickCount(), {}};
      GetCursorPos(&msg->pt);
      return true;
    }
  }
  // Nothing is left to paint: a dialog the display exposed while parts of
  // it still waited to be painted is drawn on the screen now.
  if (HasDisplay())
    for (Window* top : Desktop()->children)
      if (top->thread == thread && top->surface && InputHoldWaitsFor(top->handle) &&
          Display().TopLevelExposed(top->handle)) {
        Present(top, RECT{0, 0, top->Width(), top->Height()});
        break;
      }
  return false;
}

void EraseNow(Window* w) {
  if (!w->erasePending) return;
  // Cleared before the message is sent, so a handler that asks for erasing again does not recurse.
  w->erasePending = false;
  Region upd = w->update;
  Window* top = TopLevelOf(w);
  if (!top) return;
  RECT c = ClientRectInTop(w, top);
  upd.Offset(c.left, c.top);
  HDC dc = MakeDC(w, DCX_USESTYLE, &upd, false);
  if (!dc) return;
  // Kept because the handler may destroy the window, and the context must be released even then.
  HWND h = w->handle;
  Send(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  ReleaseDC(h, dc);
}

// Paints or erases a window and its children at once, without the queue. Each message may destroy
// the window, so it is looked up again before it is touched further.
void UpdateNow(Window* w, bool allChildren, bool eraseOnly) {
  if (!IsVisible(w)) return;
  HWND h = w->handle;
  if (eraseOnly) {
    if (w->framePending) {
      w->framePending = false;
      Send(w, WM_NCPAINT, 1, 0);
      if (!Find(h)) return;
    }
    EraseNow(w);
  } else if (NeedsPaint(w)) {
    Send(w, WM_PAINT, 0, 0);
    if (!Find(h)) return;
    // Here only the frame flag is left: the handler validated the window without BeginPaint.
    // Dropping the flag keeps WM_PAINT from coming back forever.
    if (NeedsPaint(w) && w->update.Empty() && !w->internalPaint) w->framePending = false;
  }
  if (!Find(h)) return;
  // Unless all children are wanted, a window that clips its children leaves their painting to the
  // message loop.
  if (!allChildren && (w->style & WS_CLIPCHILDREN)) return;
  // Handlers may add, remove or reorder children, so the loop runs over a copy of the handles and
  // skips those that are gone.
  std::vector<HWND> kids;
  for (Window* c : w->children) kids.push_back(c->handle);
  for (HWND k : kids)
    if (Window* c = Find(k)) UpdateNow(c, allChildren, eraseOnly);
}

}  // namespace

bool PaintPending(Window* w) { return FindPaintable(w, nullptr) != nullptr; }

// Connects QueryPaint with the message loop; before this call the loop cannot get WM_PAINT from
// here.
void PaintQueryInstall() { SetPaintQuery(&QueryPaint); }

// Fills with the class brush, limited by the context's clip. Without a class or a brush the
// background stays as it is.
void EraseBackground(Window* w, HDC dc) {
  HBRUSH brush = w->cls ? w->cls->background : nullptr;
  if (!brush || !dc) return;
  RECT rc = ClientRectOf(w);
  FillRect(dc, &rc, brush);
}

}  // namespace wsys

using namespace wsys;

// ---- Entry points for the display ----------------------------------------------------------------------

cairo_surface_t* GetTopLevelSurface(HWND topLevel) {
  // The surface stays the property of the window. No reference is added, so the pointer is good
  // only until the surface is replaced or released, for instance by a change of size.
  Window* w = Find(topLevel);
  if (!w || !w->IsTopLevel()) return nullptr;
  EnsureSurface(w);
  return w->surface.get();
}

HWND GetPaintRoot(HWND hwnd, POINT* offset) {
  Window* w = Find(hwnd);
  Window* top = w ? TopLevelOf(w) : nullptr;
  if (!top) return nullptr;
  // The offset is that of the window's rectangle, frame included, not of its client area.
  if (offset) *offset = OffsetInTop(w, top);
  return top->handle;
}

void DisplayExposed(HWND topLevel, const RECT& rect) {
  Window* top = Find(topLevel);
  if (!top || !top->IsTopLevel()) return;
  if (top->surface && cairo_image_surface_get_width(top->surface.get()) == std::max(1, top->Width()) &&
      cairo_image_surface_get_height(top->surface.get()) == std::max(1, top->Height())) {
    Present(top, rect);  // the pixels are still here: show them again
    return;
  }
  // The surface no longer fits, so painting has to be requested. The exposed rectangle counts from
  // the window's corner and is moved to client coordinates: with the client area inset by (4,23),
  // the exposed point (4,23) becomes (0,0).
  RECT cr = top->client;
  OffsetRect(&cr, -top->rect.left, -top->rect.top);
  Region r(rect);
  r.Offset(-cr.left, -cr.top);
  InvalidateInternal(top, &r, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  // The update region covers the client area only, so the frame needs its own mark.
  top->framePending = true;
}

// ---- Invalidation API --------------------------------------------------------------------------------------

bool InvalidateRect(HWND hwnd, const RECT* rect, bool erase) {
  // A null window means every top-level of this thread, and each is invalidated whole:
  // RedrawWindow does not use the rectangle for the desktop.
  if (!hwnd) return RedrawWindow(nullptr, rect, nullptr, RDW_INVALIDATE | (erase ? RDW_ERASE : 0) | RDW_ALLCHILDREN | RDW_FRAME);
  Window* w = Find(hwnd);
  if (!w) return false;
  Region r = rect ? Region(*rect) : Region(ClientRectOf(w));
  // Without RDW_ALLCHILDREN the children are included only if the window does not clip them.
  InvalidateInternal(w, &r, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
  return true;
}

bool InvalidateRgn(HWND hwnd, HRGN region, bool erase) {
  Window* w = Find(hwnd);
  if (!w) return false;
  if (!region) return InvalidateRect(hwnd, nullptr, erase);
  Region r = Region::FromHrgn(region);
  InvalidateInternal(w, &r, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
  return true;
}

bool ValidateRect(HWND hwnd, const RECT* rect) {
  Window* w = Find(hwnd);
  if (!w) return false;
  if (!rect) {
    // Validating everything also drops the frame and internal paint requests, so no WM_PAINT
    // remains for this window. Its children keep theirs.
    InvalidateInternal(w, nullptr, RDW_VALIDATE | RDW_NOCHILDREN | RDW_FRAME | RDW_NOINTERNALPAINT);
    return true;
  }
  Region r(*rect);
  // A partial validation only shrinks the update region; a pending frame still brings a WM_PAINT.
  InvalidateInternal(w, &r, RDW_VALIDATE | RDW_NOCHILDREN);
  return true;
}

bool ValidateRgn(HWND hwnd, HRGN region) {
  Window* w = Find(hwnd);
  if (!w) return false;
  if (!region) return ValidateRect(hwnd, nullptr);
  Region r = Region::FromHrgn(region);
  InvalidateInternal(w, &r, RDW_VALIDATE | RDW_NOCHILDREN);
  return true;
}

bool GetUpdateRect(HWND hwnd, RECT* rect, bool erase) {
  Window* w = Find(hwnd);
  if (!w) return false;
  // Erasing sends WM_ERASEBKGND, but the update region itself stays and is reported below.
  if (erase) EraseNow(w);
  if (rect) *rect = w->update.Bounds();
  return !w->update.Empty();
}

int GetUpdateRgn(HWND hwnd, HRGN region, bool erase) {
  Window* w = Find(hwnd);
  if (!w || !region) return ERROR;
  if (erase) EraseNow(w);
  w->update.CopyTo(region);
  if (w->update.Empty()) return NULLREGION;
  // A single rectangle counts as simple, several as complex.
  return w->update.Rects().size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

bool RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags) {
  Window* w = hwnd ? Find(hwnd) : Desktop();
  if (!w) return false;
  // For the desktop only the calling thread's top-levels are redrawn, each in full with all its
  // children. Their handles are collected first because redrawing can run handlers that change the
  // list.
  if (w->desktop) {
    std::vector<HWND> tops;
    for (Window* t : w->children)
      if (t->thread == GetCurrentThreadId()) tops.push_back(t->handle);
    for (HWND t : tops) RedrawWindow(t, nullptr, nullptr, flags | RDW_ALLCHILDREN);
    return true;
  }
  Region r;
  const Region* rp = nullptr;
  // The region wins over the rectangle; with neither, rp stays null and means the whole client
  // area.
  if (region) {
    r = Region::FromHrgn(region);
    rp = &r;
  } else if (rect) {
    r = Region(*rect);
    rp = &r;
  }
  if (flags & (RDW_INVALIDATE | RDW_VALIDATE | RDW_INTERNALPAINT | RDW_NOINTERNALPAINT)) {
    InvalidateInternal(w, rp, flags);
    // InvalidateInternal marks the frame only for a whole window, so a partial area with RDW_FRAME
    // is handled here.
    if ((flags & RDW_FRAME) && (flags & RDW_INVALIDATE) && IsVisible(w)) w->framePending = true;
  }
  // Painting now takes precedence over erasing now, since WM_PAINT handling erases as well.
  if (flags & RDW_UPDATENOW)
    UpdateNow(w, (flags & RDW_ALLCHILDREN) != 0, false);
  else if (flags & RDW_ERASENOW)
    UpdateNow(w, (flags & RDW_ALLCHILDREN) != 0, true);
  return true;
}

bool UpdateWindow(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return false;
  UpdateNow(w, true, false);
  return true;
}

bool LockWindowUpdate(HWND) { return true; }

bool ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scrollRect, const RECT* clipRect) {
  Window* w = Find(hwnd);
  if (!w) return false;
  // The pixels are painted again rather than copied.
  RECT area = scrollRect ? *scrollRect : ClientRectOf(w);
  if (clipRect) IntersectRect(&area, &area, clipRect);
  Region r(area);
  InvalidateInternal(w, &r, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  // Only scrolling the whole client area takes the children along. SWP_NOREDRAW suffices because
  // the area has just been invalidated with all children.
  if (!scrollRect) {
    std::vector<HWND> kids;
    for (Window* c : w->children) kids.push_back(c->handle);
    for (HWND k : kids)
      if (Window* c = Find(k))
        SetWindowPos(k, nullptr, c->rect.left + dx, c->rect.top + dy, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
  }
  return true;
}

int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scrollRect, const RECT* clipRect, HRGN updateRgn,
                   RECT* updateRect, UINT flags) {
  Window* w = Find(hwnd);
  if (!w) return RGN_ERROR;
  const RECT client = ClientRectOf(w);
  RECT area = scrollRect ? *scrollRect : client;
  IntersectRect(&area, &area, &client);
  RECT clip = clipRect ? *clipRect : client;
  IntersectRect(&clip, &clip, &client);
  // Where the area's pixels land, and of those the ones whose source is
  // on the screen and painted (pixels still owed a paint are not moved).
  Region dest(area);
  // A client area of 100 x 100 scrolled by dy = -10 lands at {0,-10,100,90}, which is cut to
  // {0,0,100,90}. The strip {0,90,100,100} is then left uncovered.
  dest.Offset(dx, dy);
  dest.Intersect(area);
  dest.Intersect(clip);
  Region moved;
  Window* top = TopLevelOf(w);
  if (!dx && !dy) {
    moved = dest;  // nothing moves, nothing is uncovered
  } else if (top && top->surface && IsVisible(w)) {
    const RECT inTop = ClientRectInTop(w, top);
    // The children's pixels move too if they are scrolled along or if the window draws beneath
    // them; otherwise they are cut out of the source.
    const bool withChildren = (flags & SW_SCROLLCHILDREN) || !(w->style & WS_CLIPCHILDREN);
    Region valid = VisibleRegion(w, false, !withChildren, (w->style & WS_CLIPSIBLINGS) != 0);
    valid.Offset(-inTop.left, -inTop.top);
    valid.Subtract(w->update);
    moved = valid;
    // First the good source pixels are shifted to where they land, then they are limited to the
    // destination and to what may be written.
    moved.Offset(dx, dy);
    moved.Intersect(dest);
    moved.Intersect(valid);  // written only where the window shows
    if (!moved.Empty()) {
      // Read everything first: source and destination overlap.
      const RECT box = moved.Bounds();
      const int bw = box.right - box.left, bh = box.bottom - box.top;
      CairoSurfacePtr copy(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, bw, bh));
      {
        CairoPtr cr(cairo_create(copy.get()));
        cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
        // The copy's corner must show the source of box, which is box moved back by the scroll.
        // With the client at y = 23, box.top = 0 and dy = -10, row 0 of the copy reads surface row
        // 33.
        cairo_set_source_surface(cr.get(), top->surface.get(), -(inTop.left + box.left - dx),
                                 -(inTop.top + box.top - dy));
        cairo_paint(cr.get());
      }
      CairoPtr cr(cairo_create(top->surface.get()));
      for (const RECT& r : moved.Rects())
        cairo_rectangle(cr.get(), inTop.left + r.left, inTop.top + r.top, r.right - r.left, r.bottom - r.top);
      // box may contain gaps, so writing is limited to the rectangles of moved; the rest of the
      // box stays untouched.
      cairo_clip(cr.get());
      cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
      cairo_set_source_surface(cr.get(), copy.get(), inTop.left + box.left, inTop.top + box.top);
      cairo_paint(cr.get());
      // The context is finished before the surface is marked as changed and presented.
      cr.reset();
      cairo_surface_mark_dirty(top->surface.get());
      RECT shown = box;
      OffsetRect(&shown, inTop.left, inTop.top);
      Present(top, shown);
    }
  }
  // What the scroll left without pixels: the rest of the clipped area.
  Region uncovered(area);
  uncovered.Intersect(clip);
  // Pixels that could not be moved because their source was hidden or unpainted also remain in
  // this region.
  uncovered.Subtract(moved);
  if (flags & SW_SCROLLCHILDREN) {
    std::vector<HWND> kids;
    for (Window* c : w->children) {
      RECT overlap;
      // With a scroll rectangle only the children that touch the area move.
      if (!scrollRect || IntersectRect(&overlap, &c->rect, &area)) kids.push_back(c->handle);
    }
    for (HWND k : kids)
      if (Window* c = Find(k))
        SetWindowPos(k, nullptr, c->rect.left + dx, c->rect.top + dy, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
  }
  // Without SW_INVALIDATE the uncovered area is only reported, and the caller has to repaint it.
  if (flags & SW_INVALIDATE)
    InvalidateInternal(w, &uncovered, RDW_INVALIDATE | ((flags & SW_ERASE) ? RDW_ERASE : 0u));
  if (updateRgn) uncovered.CopyTo(updateRgn);
  if (updateRect) *updateRect = uncovered.Empty() ? RECT{0, 0, 0, 0} : uncovered.Bounds();
  if (uncovered.Empty()) return NULLREGION;
  return uncovered.Rects().size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// ---- Painting API --------------------------------------------------------------------------------------------

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  Window* w = Find(hwnd);
  if (!w || !ps) return nullptr;
  // The caret is hidden while the window is painted; EndPaint shows it again, so the two calls
  // must be paired.
  HideCaret(hwnd);
  // The frame comes first. Its handler may destroy the window or invalidate more, so the update
  // region is read only afterwards.
  if (w->framePending) {
    w->framePending = false;
    Send(w, WM_NCPAINT, 1, 0);
    if (!Find(hwnd)) return nullptr;
  }
  // The region is taken over and cleared before any drawing. What the painter invalidates from now
  // on stays pending and brings another WM_PAINT.
  Region upd = w->update;
  w->update.Clear();
  w->internalPaint = false;
  bool erase = w->erasePending;
  w->erasePending = false;
  Window* top = TopLevelOf(w);
  HDC dc;
  if (top) {
    RECT c = ClientRectInTop(w, top);
    Region clip = upd;
    // From client to surface coordinates, as MakeDC expects its extra clip.
    clip.Offset(c.left, c.top);
    dc = MakeDC(w, DCX_USESTYLE, &clip, false);
  } else {
    dc = MakeDC(w, DCX_USESTYLE, nullptr, false);
  }
  *ps = PAINTSTRUCT{};
  ps->hdc = dc;
  RECT bounds = upd.Bounds();
  RECT cr = ClientRectOf(w);
  IntersectRect(&ps->rcPaint, &bounds, &cr);
  ps->fErase = true;
  // A handler that answers 0 has not erased the background; fErase then tells the painter to do
  // it.
  if (erase && dc) ps->fErase = Send(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0;
  return dc;
}

bool EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  if (!ps) return false;
  // Releasing the context is what brings the painted pixels to the display.
  if (ps->hdc) ReleaseDC(hwnd, ps->hdc);
  ShowCaret(hwnd);
  return true;
}

HDC GetDCEx(HWND hwnd, HRGN clip, DWORD flags) {
  Window* w = hwnd ? Find(hwnd) : Desktop();
  if (!w) return nullptr;
  Window* top = TopLevelOf(w);
  std::optional<Region> extra;
  bool exclude = false;
  // The value 1 is what WM_NCPAINT carries for the whole frame, not a region handle, so it must
  // not be read as one. A real clip region is given in screen coordinates.
  if (top && clip && clip != reinterpret_cast<HRGN>(1) && (flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN))) {
    extra = Region::FromHrgn(clip);
    POINT o = WindowOrigin(top);  // screen to surface coordinates
    extra->Offset(-o.x, -o.y);
    exclude = (flags & DCX_EXCLUDERGN) != 0;
  }
  if (top && (flags & (DCX_INTERSECTUPDATE | DCX_EXCLUDEUPDATE))) {
    Region upd = w->update;
    RECT c = ClientRectInTop(w, top);
    upd.Offset(c.left, c.top);
    if (extra && !exclude) {
      // When both limits are given, drawing is allowed only where they overlap.
      if (flags & DCX_INTERSECTUPDATE) extra->Intersect(upd);
    } else if (flags & DCX_INTERSECTUPDATE) {
      extra = upd;
      exclude = false;
    }
    // Done after the update region was copied above; validating first would leave nothing to clip
    // to.
    if (flags & DCX_VALIDATE) InvalidateInternal(w, nullptr, RDW_VALIDATE | RDW_NOCHILDREN);
  }
  return MakeDC(w, flags, extra ? &*extra : nullptr, exclude);
}

HDC GetDC(HWND hwnd) { return GetDCEx(hwnd, nullptr, DCX_USESTYLE); }

// DCX_WINDOW puts the origin at the window's corner and lets drawing reach the frame.
HDC GetWindowDC(HWND hwnd) { return GetDCEx(hwnd, nullptr, DCX_WINDOW | DCX_USESTYLE); }

int ReleaseDC(HWND, HDC dc) {
  auto it = std::find_if(dcs.begin(), dcs.end(), [&](const DCEntry& e) { return e.dc == dc; });
  if (it == dcs.end()) return 0;
  // Taken out of the list before the rest runs; the local entry keeps the surface alive until the
  // comparison below is done.
  DCEntry e = std::move(*it);
  dcs.erase(it);
  DeleteDC(e.dc);
  // If the window was resized meanwhile it has a new surface, and what was drawn went to the old
  // one, so there is nothing to present.
  if (Window* top = Find(e.top))
    if (top->surface == e.surface) Present(top, e.dirty);
  return 1;
}

HWND WindowFromDC(HDC dc) {
  for (const DCEntry& e : dcs)
    if (e.dc == dc) return Find(e.hwnd) ? e.hwnd : nullptr;
  return nullptr;
}

// ---- Window shapes ------------------------------------------------------------------------------------------------

int SetWindowRgn(HWND hwnd, HRGN region, bool redraw) {
  Window* w = Find(hwnd);
  if (!w || w->desktop || w->messageRoot) return 0;
  if (region) {
    // On a refusal the region still belongs to the caller. On success it is copied and deleted, so
    // the caller must not use or delete it afterwards.
    if (GetObjectType(region) != OBJ_REGION) return 0;
    w->shape = Region::FromHrgn(region);
    DeleteObject(region);
  } else {
    w->shape.reset();
  }
  if (w->IsTopLevel()) DisplayShape(w);
  if (redraw && IsVisible(w)) {
    // A smaller shape uncovers part of the parent, which has to be painted as well.
    if (w->IsChild()) InvalidateParentArea(w, w->rect);
    InvalidateInternal(w, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  }
  return 1;
}

int GetWindowRgn(HWND hwnd, HRGN region) {
  Window* w = Find(hwnd);
  if (!w || !w->shape || !region) return ERROR;
  w->shape->CopyTo(region);
  if (w->shape->Empty()) return NULLREGION;
  return w->shape->Rects().size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// ---- Layered windows -------------------------------------------------------------------------------------------------

bool SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags) {
  Window* w = Find(hwnd);
  if (!w || !(w->exStyle & WS_EX_LAYERED)) return false;
  w->layerKey = key;
  w->layerAlpha = alpha;
  w->layerFlags = flags;
  // Without LWA_ALPHA the window is fully opaque, whatever alpha was passed; that value is still
  // stored and returned by the getter.
  if (w->IsTopLevel() && w->displayCreated) Display().SetTopLevelOpacity(hwnd, (flags & LWA_ALPHA) ? alpha : 255);
  return true;
}

bool GetLayeredWindowAttributes(HWND hwnd, COLORREF* key, BYTE* alpha, DWORD* flags) {
  Window* w = Find(hwnd);
  if (!w || !(w->exStyle & WS_EX_LAYERED)) return false;
  // Each output is optional.
  if (key) *key = w->layerKey;
  if (alpha) *alpha = w->layerAlpha;
  if (flags) *flags = w->layerFlags;
  return true;
}

// ---- Saving to PNG ---------------------------------------------------------------------------------------------------

bool SaveWindowToPng(HWND hwnd, const UnicodeString& path) {
  Window* w = Find(hwnd);
  Window* top = w ? TopLevelOf(w) : nullptr;
  if (!top) return false;
  EnsureSurface(top);
  RECT r = WindowRectInTop(w, top);
  RECT all{0, 0, top->Width(), top->Height()};
  // A child may reach beyond its top-level, and only the part on the surface can be saved.
  IntersectRect(&r, &r, &all);
  int width = std::max(1, static_cast<int>(r.right - r.left));
  int height = std::max(1, static_cast<int>(r.bottom - r.top));
  cairo_surface_flush(top->surface.get());
  // The picture has no alpha channel, so the file is opaque.
  CairoSurfacePtr out(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
  CairoPtr cr(cairo_create(out.get()));
  cairo_set_source_surface(cr.get(), top->surface.get(), -r.left, -r.top);
  cairo_paint(cr.get());
  // Visible top-level windows above this one (an open pop-up menu, a hint)
  // are part of what a person sees there, so they are laid over it.
  RECT topOnScreen{};
  GetWindowRect(top->handle, &topOnScreen);
  std::vector<HWND> above;
  for (HWND h = GetTopWindow(nullptr); h && h != top->handle; h = GetWindow(h, GW_HWNDNEXT)) above.push_back(h);
  // The handles were collected from the top down, so they are drawn in reverse and the topmost
  // window ends up over the others.
  for (auto it = above.rbegin(); it != above.rend(); ++it) {
    Window* other = Find(*it);
    if (!other || !IsWindowVisible(*it)) continue;
    // Pending painting is done first, so that the picture does not show an outdated state.
    UpdateWindow(*it);
    EnsureSurface(other);
    RECT otherOnScreen{};
    GetWindowRect(*it, &otherOnScreen);
    cairo_surface_flush(other->surface.get());
    // The distance between the two windows on the screen, less the corner of the saved part. A
    // menu at (150,120) over a top-level at (100,100) saved from (0,0) is drawn at (50,20).
    cairo_set_source_surface(cr.get(), other->surface.get(), otherOnScreen.left - topOnScreen.left - r.left,
                             otherOnScreen.top - topOnScreen.top - r.top);
    cairo_paint(cr.get());
  }
  cr.reset();
  AnsiString file = UTF8Encode(path);
  cairo_status_t status = cairo_surface_write_to_png(out.get(), file.c_str());
  return status == CAIRO_STATUS_SUCCESS;
}
