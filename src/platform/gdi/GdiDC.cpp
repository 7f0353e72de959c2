// Device contexts: memory and surface contexts, saved states, attributes,
// coordinate origins, device capabilities and clipping.
#include <cairo.h>

#include <atomic>

#include "platform/gdi/GdiInternal.h"
#include "platform/gdi/GdiSurface.h"

namespace gdi {

namespace {
// Shared by all contexts and atomic, so the resolution can be read while another thread sets it.
// The two axes are separate values and are not updated as a pair.
std::atomic<int> g_logPixelsX{96};
std::atomic<int> g_logPixelsY{96};

// The casts are unchecked, so each stock index must name an object of the type it is cast to. A
// memory context still needs its bitmap after this.
void InitState(DCState& st) {
  st.pen = std::static_pointer_cast<Pen>(Stock(BLACK_PEN));
  st.brush = std::static_pointer_cast<Brush>(Stock(WHITE_BRUSH));
  st.font = std::static_pointer_cast<Font>(Stock(SYSTEM_FONT));
}

// Both accepted formats use 4 bytes per pixel, which GetTarget relies on when it treats every
// surface as Bgra32.
bool ValidImageSurface(cairo_surface_t* s) {
  if (!s || cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) return false;
  if (cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE) return false;
  cairo_format_t f = cairo_image_surface_get_format(s);
  return f == CAIRO_FORMAT_RGB24 || f == CAIRO_FORMAT_ARGB32;
}

// Releases the bitmap only if this context is the one holding it. Stock bitmaps are shared between
// contexts and carry no such mark.
void Unselect(DC& dc, const std::shared_ptr<Bitmap>& b) {
  if (b && !b->stock && b->selectedIn == &dc) b->selectedIn = nullptr;
}

}  // namespace

int LogPixelsX() { return g_logPixelsX.load(); }
int LogPixelsY() { return g_logPixelsY.load(); }

DC::~DC() = default;

// The drawable area in device coordinates, whose zero point is the context's origin. On a 100 x 80
// surface with origin (10, 20) the result is {-10, -20, 90, 60}, so negative coordinates are valid
// there.
RECT DeviceBounds(DC& dc) {
  if (dc.memory) {
    const Bitmap& b = *dc.st.bitmap;
    return RECT{0, 0, b.width, b.height};
  }
  if (!dc.surface) return RECT{};
  int w = cairo_image_surface_get_width(dc.surface);
  int h = cairo_image_surface_get_height(dc.surface);
  return RECT{-dc.origin.x, -dc.origin.y, w - dc.origin.x, h - dc.origin.y};
}

// Needed after a change to anything EffectiveClip reads: the bitmap or surface, the origin, the
// visible region or the selected clip.
void InvalidateClip(DC& dc) { dc.clipDirty = true; }

// Cuts the bounds with the visible region and the selected clip, all in device coordinates, and
// keeps the result until it is marked dirty. The reference points into the context, so a later
// rebuild changes what it shows.
const Rgn& EffectiveClip(DC& dc) {
  if (dc.clipDirty) {
    RECT b = DeviceBounds(dc);
    dc.effClip.Set(b.left, b.top, b.right, b.bottom);
    if (!dc.memory && dc.hasVis) dc.effClip.Intersect(dc.vis);
    if (dc.st.hasClip) dc.effClip.Intersect(dc.st.clip);
    dc.clipDirty = false;
  }
  return dc.effClip;
}

// Describes the pixels for direct access. A surface context without a surface or pixel data gets a
// default Target. Once pixels have been written, MarkDirty has to follow with the same Target.
Target GetTarget(DC& dc) {
  Target t;
  if (dc.memory) {
    Bitmap& b = *dc.st.bitmap;
    // cairo may still hold drawing for this memory, which must land before the pixels are touched
    // directly.
    if (b.external) cairo_surface_flush(b.external.get());
    if (b.view) cairo_surface_flush(b.view.get());
    t.base = b.top;
    t.stride = b.stride;
    t.fmt = b.fmt;
    t.bounds = RECT{0, 0, b.width, b.height};
    t.alphaOr = b.opaque ? 0xFF000000u : 0u;
    // Points into the bitmap, so the Target must not outlive it.
    t.monoColors = (b.isDib && b.fmt == Fmt::Mono) ? b.colors : nullptr;
    return t;
  }
  if (!dc.surface) return t;
  cairo_surface_flush(dc.surface);
  std::uint8_t* data = cairo_image_surface_get_data(dc.surface);
  if (!data) return t;
  std::ptrdiff_t stride = cairo_image_surface_get_stride(dc.surface);
  // Moves the base to the origin, so that device (0, 0) needs no further offset. With origin (10,
  // 20) and a stride of 400 that is 8040 bytes into the data.
  t.base = data + static_cast<std::ptrdiff_t>(dc.origin.y) * stride + static_cast<std::ptrdiff_t>(dc.origin.x) * 4;
  t.stride = stride;
  t.fmt = Fmt::Bgra32;
  t.bounds = DeviceBounds(dc);
  // An ARGB32 surface needs full alpha on each pixel written, or GDI output would appear
  // transparent.
  t.alphaOr = cairo_image_surface_get_format(dc.surface) == CAIRO_FORMAT_ARGB32 ? 0xFF000000u : 0u;
  return t;
}

// Tells cairo that pixels changed behind its back, so it drops what it has cached for them. The
// rectangle is in device coordinates and may reach outside the target; it is cut to the bounds,
// and an empty rest is ignored.
void MarkDirty(DC& dc, const Target& t, const RECT& rect) {
  RECT r{std::max(rect.left, t.bounds.left), std::max(rect.top, t.bounds.top), std::min(rect.right, t.bounds.right),
         std::min(rect.bottom, t.bounds.bottom)};
  if (r.left >= r.right || r.top >= r.bottom) return;
  if (dc.memory) {
    Bitmap& b = *dc.st.bitmap;
    if (b.external)
      cairo_surface_mark_dirty_rectangle(b.external.get(), r.left, r.top, r.right - r.left, r.bottom - r.top);
    if (b.view) cairo_surface_mark_dirty_rectangle(b.view.get(), r.left, r.top, r.right - r.left, r.bottom - r.top);
    return;
  }
  // cairo counts from the corner of the surface, so the origin that DeviceBounds subtracted is
  // added back.
  if (dc.surface)
    cairo_surface_mark_dirty_rectangle(dc.surface, r.left + dc.origin.x, r.top + dc.origin.y, r.right - r.left,
                                       r.bottom - r.top);
}

}  // namespace gdi

using namespace gdi;

// ---- Creation and deletion ------------------------------------------------------------
HDC CreateCompatibleDC(HDC hdc) {
  // The given context only has to exist; none of its settings are taken over.
  if (hdc && !GetDC(hdc)) return nullptr;
  auto dc = std::make_shared<DC>();
  dc->memory = true;
  InitState(dc->st);
  // A memory context needs a bitmap from the start, because DeviceBounds and GetTarget dereference
  // it without a check.
  dc->st.bitmap = StockBitmap();
  return static_cast<HDC>(ToHandle(Register(dc)));
}

HDC CreateSurfaceDC(cairo_surface_t* surface, POINT origin, HRGN visibleClip) {
  if (!ValidImageSurface(surface)) return nullptr;
  std::shared_ptr<Region> vis;
  // No region means no limit, while a handle that does not resolve fails the call.
  if (visibleClip && !(vis = GetRegion(visibleClip))) return nullptr;
  auto dc = std::make_shared<DC>();
  dc->memory = false;
  InitState(dc->st);
  // No reference is taken, so the caller must keep the surface alive until the context is deleted
  // or given another one.
  dc->surface = surface;
  dc->origin = origin;
  if (vis) {
    dc->hasVis = true;
    dc->vis = vis->rgn;
  }
  return static_cast<HDC>(ToHandle(Register(dc)));
}

// Moves the origin and replaces the visible region together, for surface contexts only. The
// selected clip is left alone: it is in device coordinates and so moves along with the origin. A
// null region lifts the limit.
BOOL SetSurfaceDCClip(HDC hdc, POINT origin, HRGN visibleClip) {
  auto dc = GetDC(hdc);
  if (!dc || dc->memory) return FALSE;
  std::shared_ptr<Region> vis;
  if (visibleClip && !(vis = GetRegion(visibleClip))) return FALSE;
  dc->origin = origin;
  dc->hasVis = vis != nullptr;
  if (vis)
    dc->vis = vis->rgn;
  else
    dc->vis.Set(0, 0, 0, 0);
  InvalidateClip(*dc);
  return TRUE;
}

// Swaps the surface while the origin, visible region and all attributes stay. The bounds may
// differ, hence the new clip. As in CreateSurfaceDC, the caller keeps ownership.
BOOL SetSurfaceDCSurface(HDC hdc, cairo_surface_t* surface) {
  auto dc = GetDC(hdc);
  if (!dc || dc->memory || !ValidImageSurface(surface)) return FALSE;
  dc->surface = surface;
  InvalidateClip(*dc);
  return TRUE;
}

BOOL DeleteDC(HDC hdc) {
  auto dc = GetDC(hdc);
  if (!dc) return FALSE;
  // Bitmaps held by the current or a saved state are released first; otherwise they would stay
  // marked as selected in a context that is gone.
  Unselect(*dc, dc->st.bitmap);
  for (auto& s : dc->saved) Unselect(*dc, s.bitmap);
  return Unregister(hdc) ? TRUE : FALSE;
}

// The surface is borrowed and must not be destroyed by the caller. A memory context returns null
// when its bitmap has 1 or 24 bits, as no view exists for those.
cairo_surface_t* GetDCSurface(HDC hdc) {
  auto dc = GetDC(hdc);
  if (!dc) return nullptr;
  if (!dc->memory) return dc->surface;
  return BitmapSurface(*dc->st.bitmap);
}

BOOL GetDCSurfaceOrigin(HDC hdc, POINT* origin) {
  auto dc = GetDC(hdc);
  if (!dc || !origin) return FALSE;
  *origin = dc->memory ? POINT{} : dc->origin;
  return TRUE;
}

// Overwrites the region with the area drawing can reach, in device coordinates and including the
// visible region, which GetClipRgn leaves out.
int GetDCDrawableRgn(HDC hdc, HRGN region) {
  auto dc = GetDC(hdc);
  auto r = GetRegion(region);
  if (!dc || !r) return ERROR;
  r->rgn = EffectiveClip(*dc);
  return r->rgn.Complexity();
}

// Gives a cairo context the same clip and logical coordinates. The order matters: the matrix is
// reset first, the clip is built in surface coordinates, and only then is the origin shift
// applied.
BOOL ApplyDCStateToCairo(HDC hdc, cairo_t* cr) {
  auto dc = GetDC(hdc);
  if (!dc || !cr) return FALSE;
  POINT o = dc->memory ? POINT{} : dc->origin;
  cairo_identity_matrix(cr);
  cairo_reset_clip(cr);
  cairo_new_path(cr);
  int n = 0;
  const pixman_box32_t* boxes = EffectiveClip(*dc).Rects(&n);
  for (int i = 0; i < n; ++i)
    cairo_rectangle(cr, boxes[i].x1 + o.x, boxes[i].y1 + o.y, boxes[i].x2 - boxes[i].x1, boxes[i].y2 - boxes[i].y1);
  // With nothing drawable the clip must still be set, and a rectangle without area makes it shut
  // out everything.
  if (n == 0) cairo_rectangle(cr, 0, 0, 0, 0);
  cairo_clip(cr);
  // With an origin of 10, a viewport origin of 5 and a window origin of 2, logical x = 0 lands on
  // surface column 13.
  cairo_translate(cr, o.x + dc->st.viewportOrg.x - dc->st.windowOrg.x, o.y + dc->st.viewportOrg.y - dc->st.windowOrg.y);
  return TRUE;
}

// Each axis is set on its own. Zero and negative values are ignored, since GetDeviceCaps divides
// by these numbers.
void SetGdiLogPixels(int dpiX, int dpiY) {
  if (dpiX > 0) g_logPixelsX = dpiX;
  if (dpiY > 0) g_logPixelsY = dpiY;
}

// ---- Saved states ------------------------------------------------------------------------
int SaveDC(HDC hdc) {
  auto dc = GetDC(hdc);
  if (!dc) return 0;
  // The copy shares ownership of the selected objects, so they stay alive while the state is on
  // the stack. The level returned is the new depth, starting at 1, which leaves 0 free for
  // failure.
  dc->saved.push_back(dc->st);
  return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int savedDC) {
  auto dc = GetDC(hdc);
  if (!dc || savedDC == 0) return FALSE;
  int size = static_cast<int>(dc->saved.size());
  // Positive levels count from the bottom and negative ones from the top: with 3 saved states, 1
  // is index 0 and -1 is index 2.
  int index = savedDC < 0 ? size + savedDC : savedDC - 1;
  if (index < 0 || index >= size) return FALSE;
  std::shared_ptr<Bitmap> old = dc->st.bitmap;
  // Copied and not moved, because the call can still fail below and must then leave the stack as
  // it was.
  DCState restored = dc->saved[static_cast<std::size_t>(index)];
  if (restored.bitmap != old) {
    auto& nb = restored.bitmap;
    // Since the save, the bitmap may have been selected into another context. This is checked
    // before anything changes, so a refusal leaves the current state intact.
    if (nb && !nb->stock && nb->selectedIn && nb->selectedIn != dc.get()) return FALSE;
    Unselect(*dc, old);
    if (nb && !nb->stock) nb->selectedIn = dc.get();
  }
  dc->st = std::move(restored);
  // Drops the restored level and all levels saved after it.
  dc->saved.resize(static_cast<std::size_t>(index));
  InvalidateClip(*dc);
  return TRUE;
}

// ---- Device capabilities ------------------------------------------------------------------
int GetDeviceCaps(HDC hdc, int index) {
  auto dc = GetDC(hdc);
  if (!dc) return 0;
  RECT b = DeviceBounds(*dc);
  switch (index) {
    case TECHNOLOGY: return DT_RASDISPLAY;
    case HORZRES: return b.right - b.left;
    case VERTRES: return b.bottom - b.top;
    // Millimetres are pixels times 25.4 over dpi, scaled by 10 to stay in integers: 960 pixels at
    // 96 dpi give 254.
    case HORZSIZE: return (b.right - b.left) * 254 / (LogPixelsX() * 10);
    case VERTSIZE: return (b.bottom - b.top) * 254 / (LogPixelsY() * 10);
    // Reported for every context, even when a mono bitmap is selected.
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    // By GDI convention, -1 stands for more colours than 8 bits can count.
    case NUMCOLORS: return -1;
    case RASTERCAPS: return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
    case LOGPIXELSX: return LogPixelsX();
    case LOGPIXELSY: return LogPixelsY();
    case SIZEPALETTE: return 0;
    case COLORRES: return 24;
    case SHADEBLENDCAPS: return SB_CONST_ALPHA | SB_PIXEL_ALPHA;
    default: return 0;
  }
}

// ---- Coordinates ---------------------------------------------------------------------------
namespace {
// The member pointer lets one body serve the window, viewport and brush origins. The old value is
// stored before the change, for offsets too. The clip needs no update, as it is kept in device
// coordinates.
BOOL SetPoint(HDC hdc, POINT DCState::*member, int x, int y, POINT* old, bool offset) {
  auto dc = GetDC(hdc);
  if (!dc) return FALSE;
  POINT& p = dc->st.*member;
  if (old) *old = p;
  if (offset) {
    p.x += x;
    p.y += y;
  } else {
    p.x = x;
    p.y = y;
  }
  return TRUE;
}
BOOL GetPoint(HDC hdc, POINT DCState::*member, POINT* out) {
  auto dc = GetDC(hdc);
  if (!dc || !out) return FALSE;
  *out = dc->st.*member;
  return TRUE;
}
}  // namespace

BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* old) { return SetPoint(dc, &DCState::windowOrg, x, y, old, false); }
BOOL GetWindowOrgEx(HDC dc, POINT* origin) { return GetPoint(dc, &DCState::windowOrg, origin); }
BOOL OffsetWindowOrgEx(HDC dc, int dx, int dy, POINT* old) {
  return SetPoint(dc, &DCState::windowOrg, dx, dy, old, true);
}
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* old) {
  return SetPoint(dc, &DCState::viewportOrg, x, y, old, false);
}
BOOL GetViewportOrgEx(HDC dc, POINT* origin) { return GetPoint(dc, &DCState::viewportOrg, origin); }
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, POINT* old) {
  return SetPoint(dc, &DCState::viewportOrg, dx, dy, old, true);
}
BOOL SetBrushOrgEx(HDC dc, int x, int y, POINT* old) { return SetPoint(dc, &DCState::brushOrg, x, y, old, false); }
BOOL GetBrushOrgEx(HDC dc, POINT* origin) { return GetPoint(dc, &DCState::brushOrg, origin); }

BOOL LPtoDP(HDC hdc, POINT* points, int count) {
  auto dc = GetDC(hdc);
  // A null array is accepted as long as there is nothing to convert.
  if (!dc || (!points && count > 0)) return FALSE;
  for (int i = 0; i < count; ++i) points[i] = POINT{dc->LX(points[i].x), dc->LY(points[i].y)};
  return TRUE;
}

BOOL DPtoLP(HDC hdc, POINT* points, int count) {
  auto dc = GetDC(hdc);
  if (!dc || (!points && count > 0)) return FALSE;
  // There is no scaling, only a shift. With a viewport origin of 5 and a window origin of 2,
  // device 10 becomes logical 7.
  int dx = dc->st.viewportOrg.x - dc->st.windowOrg.x, dy = dc->st.viewportOrg.y - dc->st.windowOrg.y;
  for (int i = 0; i < count; ++i) points[i] = POINT{points[i].x - dx, points[i].y - dy};
  return TRUE;
}

// ---- Attributes ------------------------------------------------------------------------------
COLORREF SetTextColor(HDC hdc, COLORREF color) {
  auto dc = GetDC(hdc);
  if (!dc) return CLR_INVALID;
  COLORREF old = dc->st.textColor;
  // The colour goes through PlainColor first, so GetTextColor returns that result and not the raw
  // argument.
  dc->st.textColor = PlainColor(color);
  return old;
}
COLORREF GetTextColor(HDC hdc) {
  auto dc = GetDC(hdc);
  return dc ? dc->st.textColor : CLR_INVALID;
}
COLORREF SetBkColor(HDC hdc, COLORREF color) {
  auto dc = GetDC(hdc);
  if (!dc) return CLR_INVALID;
  COLORREF old = dc->st.bkColor;
  dc->st.bkColor = PlainColor(color);
  return old;
}
COLORREF GetBkColor(HDC hdc) {
  auto dc = GetDC(hdc);
  return dc ? dc->st.bkColor : CLR_INVALID;
}
int SetBkMode(HDC hdc, int mode) {
  auto dc = GetDC(hdc);
  // An unknown mode changes nothing. Zero can signal failure because neither mode has that value.
  if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  int old = dc->st.bkMode;
  dc->st.bkMode = mode;
  return old;
}
int GetBkMode(HDC hdc) {
  auto dc = GetDC(hdc);
  return dc ? dc->st.bkMode : 0;
}
UINT SetTextAlign(HDC hdc, UINT align) {
  auto dc = GetDC(hdc);
  // Zero is a valid alignment, left and top, so failure needs a value of its own.
  if (!dc) return GDI_ERROR;
  UINT old = dc->st.textAlign;
  dc->st.textAlign = align;
  return old;
}
UINT GetTextAlign(HDC hdc) {
  auto dc = GetDC(hdc);
  return dc ? dc->st.textAlign : GDI_ERROR;
}
int SetROP2(HDC hdc, int mode) {
  auto dc = GetDC(hdc);
  // The raster operations are consecutive numbers, so a range check covers them all.
  if (!dc || mode < R2_BLACK || mode > R2_WHITE) return 0;
  int old = dc->st.rop2;
  dc->st.rop2 = mode;
  return old;
}
int GetROP2(HDC hdc) {
  auto dc = GetDC(hdc);
  return dc ? dc->st.rop2 : 0;
}
int SetStretchBltMode(HDC hdc, int mode) {
  auto dc = GetDC(hdc);
  if (!dc || mode < BLACKONWHITE || mode > HALFTONE) return 0;
  int old = dc->st.stretchMode;
  dc->st.stretchMode = mode;
  return old;
}
int GetStretchBltMode(HDC hdc) {
  auto dc = GetDC(hdc);
  return dc ? dc->st.stretchMode : 0;
}
int SetPolyFillMode(HDC hdc, int mode) {
  auto dc = GetDC(hdc);
  if (!dc || (mode != ALTERNATE && mode != WINDING)) return 0;
  int old = dc->st.polyFillMode;
  dc->st.polyFillMode = mode;
  return old;
}
int GetPolyFillMode(HDC hdc) {
  auto dc = GetDC(hdc);
  return dc ? dc->st.polyFillMode : 0;
}
COLORREF SetDCBrushColor(HDC hdc, COLORREF color) {
  auto dc = GetDC(hdc);
  if (!dc) return CLR_INVALID;
  // Part of the saved state, so SaveDC and RestoreDC cover this colour as well.
  COLORREF old = dc->st.dcBrushColor;
  dc->st.dcBrushColor = PlainColor(color);
  return old;
}
COLORREF SetDCPenColor(HDC hdc, COLORREF color) {
  auto dc = GetDC(hdc);
  if (!dc) return CLR_INVALID;
  COLORREF old = dc->st.dcPenColor;
  dc->st.dcPenColor = PlainColor(color);
  return old;
}

// ---- Clipping ----------------------------------------------------------------------------------
namespace {

// The clip region to combine with: the current one, or the whole surface.
Rgn BaseClip(DC& dc) {
  // Returned by value, so callers can alter it freely. The visible region is left out on purpose
  // of the base: it can change later through SetSurfaceDCClip and must not become fixed in the
  // selected clip.
  if (dc.st.hasClip) return dc.st.clip;
  RECT b = DeviceBounds(dc);
  return Rgn(b);
}

// Stores the new clip but returns the complexity of the effective one, so a clip outside the
// surface reports an empty region.
int SetClip(DC& dc, Rgn&& r) {
  dc.st.clip = r;
  dc.st.hasClip = true;
  InvalidateClip(dc);
  return EffectiveClip(dc).Complexity();
}

// Swaps reversed edges, since a rectangle may be given from any corner: {50, 10, 20, 40} becomes
// {20, 10, 50, 40}.
RECT Normalized(RECT r) {
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  return r;
}

}  // namespace

int SelectClipRgn(HDC hdc, HRGN region) { return ExtSelectClipRgn(hdc, region, RGN_COPY); }

// The region is taken in device coordinates, without the logical shift that the rectangle calls
// apply.
int ExtSelectClipRgn(HDC hdc, HRGN region, int mode) {
  auto dc = GetDC(hdc);
  if (!dc || mode < RGN_AND || mode > RGN_COPY) return ERROR;
  if (!region) {
    // A null region removes the clip, which only makes sense for a copy; the other modes need a
    // second operand.
    if (mode != RGN_COPY) return ERROR;
    dc->st.hasClip = false;
    dc->st.clip.Set(0, 0, 0, 0);
    InvalidateClip(*dc);
    return EffectiveClip(*dc).Complexity();
  }
  auto r = GetRegion(region);
  if (!r) return ERROR;
  if (mode == RGN_COPY) return SetClip(*dc, Rgn(r->rgn));
  Rgn base = BaseClip(*dc);
  Rgn out;
  switch (mode) {
    case RGN_AND: pixman_region32_intersect(out.get(), base.get(), r->rgn.mut()); break;
    case RGN_OR: pixman_region32_union(out.get(), base.get(), r->rgn.mut()); break;
    case RGN_DIFF: pixman_region32_subtract(out.get(), base.get(), r->rgn.mut()); break;
    // The exclusive or is put together from the two differences, which share no points.
    case RGN_XOR: {
      Rgn a, b;
      pixman_region32_subtract(a.get(), base.get(), r->rgn.mut());
      pixman_region32_subtract(b.get(), r->rgn.mut(), base.get());
      pixman_region32_union(out.get(), a.get(), b.get());
      break;
    }
  }
  return SetClip(*dc, std::move(out));
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
  auto dc = GetDC(hdc);
  if (!dc) return ERROR;
  // Converted to device coordinates before sorting the edges, because the clip is stored in them.
  // Moving the window or viewport origin later does not shift it.
  RECT d = Normalized(dc->DevRect(left, top, right, bottom));
  Rgn base = BaseClip(*dc);
  base.IntersectRect(d.left, d.top, d.right, d.bottom);
  return SetClip(*dc, std::move(base));
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
  auto dc = GetDC(hdc);
  if (!dc) return ERROR;
  RECT d = Normalized(dc->DevRect(left, top, right, bottom));
  Rgn base = BaseClip(*dc);
  // Without a selected clip the rectangle is cut out of the whole surface, which then becomes the
  // selected clip.
  base.Subtract(Rgn(d));
  return SetClip(*dc, std::move(base));
}

int OffsetClipRgn(HDC hdc, int dx, int dy) {
  auto dc = GetDC(hdc);
  if (!dc) return ERROR;
  // With no clip selected there is nothing to move, and the surface bounds stay where they are.
  // The offsets are device units.
  if (dc->st.hasClip) {
    dc->st.clip.Translate(dx, dy);
    InvalidateClip(*dc);
  }
  return EffectiveClip(*dc).Complexity();
}

int GetClipBox(HDC hdc, RECT* rect) {
  auto dc = GetDC(hdc);
  if (!dc || !rect) return ERROR;
  const Rgn& clip = EffectiveClip(*dc);
  RECT b = clip.Box();
  // The box is returned in logical coordinates. An empty one is not shifted, as it has no position
  // to convert.
  if (!clip.Empty()) {
    int dx = dc->st.viewportOrg.x - dc->st.windowOrg.x, dy = dc->st.viewportOrg.y - dc->st.windowOrg.y;
    b = RECT{b.left - dx, b.top - dy, b.right - dx, b.bottom - dy};
  }
  *rect = b;
  return clip.Complexity();
}

// Returns 1 with the selected clip in device coordinates, 0 when none is selected, leaving the
// region untouched, and -1 on a bad handle.
int GetClipRgn(HDC hdc, HRGN region) {
  auto dc = GetDC(hdc);
  auto r = GetRegion(region);
  if (!dc || !r) return -1;
  if (!dc->st.hasClip) return 0;
  r->rgn = dc->st.clip;
  return 1;
}

BOOL PtVisible(HDC hdc, int x, int y) {
  auto dc = GetDC(hdc);
  if (!dc) return FALSE;
  // The point is logical and is converted first, since the effective clip is in device
  // coordinates.
  return pixman_region32_contains_point(EffectiveClip(*dc).mut(), dc->LX(x), dc->LY(y), nullptr) ? TRUE : FALSE;
}

BOOL RectVisible(HDC hdc, const RECT* rect) {
  auto dc = GetDC(hdc);
  if (!dc || !rect) return FALSE;
  RECT d = Normalized(dc->DevRect(rect->left, rect->top, rect->right, rect->bottom));
  // A rectangle without area covers no pixel and counts as not visible.
  if (d.left == d.right || d.top == d.bottom) return FALSE;
  pixman_box32_t box{d.left, d.top, d.right, d.bottom};
  // Partial overlap is enough; only a rectangle wholly outside the clip gives FALSE.
  return pixman_region32_contains_rectangle(EffectiveClip(*dc).mut(), &box) != PIXMAN_REGION_OUT ? TRUE : FALSE;
}
