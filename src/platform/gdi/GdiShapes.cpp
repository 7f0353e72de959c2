// Shapes (rectangles, ellipses, polygons, lines), pixels, 3-D edges, focus
// rectangles, the classic frame controls, icons and CopyImage.
//
// Outlines of width 1 and fills of rectangles are drawn by our own code;
// curves, polygons and wide pens are rasterised by cairo without
// antialiasing into a coverage mask, which is then painted through the
// context's clip and ROP2 mode. Outline paths run through pixel centres so a
// one-pixel pen lies on the shape's border pixels.
#include <cairo.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "platform/gdi/GdiInternal.h"

using namespace gdi;

namespace {

RECT Norm(RECT r) {
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  return r;
}

RECT Intersect(const RECT& a, const RECT& b) {
  return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}

bool IsEmpty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

BrushPaint SolidPaint(const Target& t, COLORREF c) {
  BrushPaint p;
  p.none = false;
  p.color = DevColor(t, c);
  return p;
}

// The pen as a paint and its geometry.
struct PenInfo {
  bool none = true;
  int width = 1;
  int style = PS_SOLID;
  COLORREF color = 0;
};

PenInfo PenOf(DC& dc) {
  PenInfo pi;
  auto pen = CurrentPen(dc);
  if (!pen || pen->style == PS_NULL) return pi;
  pi.none = false;
  pi.width = pen->width;
  pi.style = pen->width > 1 || pen->style == PS_INSIDEFRAME ? PS_SOLID : pen->style;
  pi.color = pen->isDcPen ? dc.st.dcPenColor : pen->color;
  return pi;
}

// On/off lengths of the cosmetic pen styles.
std::vector<int> StylePattern(int style) {
  switch (style) {
    case PS_DASH: return {18, 6};
    case PS_DOT: return {3, 3};
    case PS_DASHDOT: return {9, 6, 3, 6};
    case PS_DASHDOTDOT: return {9, 3, 3, 3, 3, 3};
    default: return {};
  }
}

// A mask over the part of box that can be drawn; false when nothing can.
bool InitMask(DC& dc, Mask& m, RECT box) {
  box = Intersect(box, EffectiveClip(dc).Box());
  if (IsEmpty(box)) return false;
  m.Init(box);
  return true;
}

// Runs cairo on a mask (device coordinates, no antialiasing).
void WithCairo(Mask& m, const std::function<void(cairo_t*)>& draw) {
  CairoSurfacePtr s(cairo_image_surface_create_for_data(m.data.data(), CAIRO_FORMAT_A8, m.width, m.height, m.stride));
  CairoPtr cr(cairo_create(s.get()));
  cairo_set_antialias(cr.get(), CAIRO_ANTIALIAS_NONE);
  cairo_translate(cr.get(), -m.box.left, -m.box.top);
  draw(cr.get());
  cr.reset();
  cairo_surface_flush(s.get());
}

void StrokeSetup(cairo_t* cr, const PenInfo& pen) {
  cairo_set_line_width(cr, pen.width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  if (pen.width == 1) cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  std::vector<int> pat = StylePattern(pen.style);
  if (!pat.empty()) {
    std::vector<double> dashes(pat.begin(), pat.end());
    cairo_set_dash(cr, dashes.data(), static_cast<int>(dashes.size()), 0);
  }
}

// Draws a shape given as a fill path and an outline path (both may be nil).
BOOL DrawShape(DC& dc, RECT box, const std::function<void(cairo_t*)>& fillPath,
               const std::function<void(cairo_t*)>& penPath, int fillRule = ALTERNATE) {
  Target t = GetTarget(dc);
  if (!t.valid()) return FALSE;
  PenInfo pen = PenOf(dc);
  auto brush = CurrentBrush(dc);
  BrushPaint bp = MakeBrushPaint(dc, t, brush.get());
  int grow = pen.none ? 1 : pen.width + 1;
  box = RECT{box.left - grow, box.top - grow, box.right + grow, box.bottom + grow};
  Mask penMask, fillMask;
  if (!InitMask(dc, penMask, box)) return TRUE;
  std::uint8_t rop = Rop2ToRop3(dc.st.rop2);
  if (!pen.none && penPath) {
    WithCairo(penMask, [&](cairo_t* cr) {
      penPath(cr);
      StrokeSetup(cr, pen);
      cairo_stroke(cr);
    });
  }
  if (!bp.none && fillPath) {
    fillMask.Init(penMask.box);
    WithCairo(fillMask, [&](cairo_t* cr) {
      cairo_set_fill_rule(cr, fillRule == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
      fillPath(cr);
      cairo_fill(cr);
    });
    for (std::size_t i = 0; i < fillMask.data.size(); ++i)
      if (penMask.data[i] >= 128) fillMask.data[i] = 0;
    ApplyMask(dc, t, fillMask, bp, rop);
  }
  if (!pen.none && penPath) {
    // Gaps of styled pens take the background colour in OPAQUE mode.
    if (!StylePattern(pen.style).empty() && dc.st.bkMode == OPAQUE) {
      Mask gap;
      gap.Init(penMask.box);
      WithCairo(gap, [&](cairo_t* cr) {
        penPath(cr);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
      });
      for (std::size_t i = 0; i < gap.data.size(); ++i)
        if (penMask.data[i] >= 128) gap.data[i] = 0;
      ApplyMask(dc, t, gap, SolidPaint(t, dc.st.bkColor), rop);
    }
    ApplyMask(dc, t, penMask, SolidPaint(t, pen.color), rop);
  }
  return TRUE;
}

// ---- One-pixel lines ---------------------------------------------------------------------
// Bresenham from a to b without b, into a mask; the style pattern continues
// through *phase across segments.
void LineToMask(Mask& on, Mask* gaps, POINT a, POINT b, const std::vector<int>& pattern, int* phase) {
  int dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
  int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
  int err = dx + dy;
  int x = a.x, y = a.y;
  int period = 0;
  for (int v : pattern) period += v;
  while (!(x == b.x && y == b.y)) {
    bool draw = true;
    if (period > 0) {
      int pos = *phase % period, acc = 0;
      for (std::size_t k = 0; k < pattern.size(); ++k) {
        acc += pattern[k];
        if (pos < acc) {
          draw = (k % 2) == 0;
          break;
        }
      }
      ++*phase;
    }
    if (x >= on.box.left && x < on.box.right && y >= on.box.top && y < on.box.bottom) {
      if (draw)
        on.Row(y - on.box.top)[x - on.box.left] = 255;
      else if (gaps)
        gaps->Row(y - gaps->box.top)[x - gaps->box.left] = 255;
    }
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

// Draws an open polyline (device points) with the current pen.
BOOL DrawPolyline(DC& dc, const std::vector<POINT>& pts, bool closed) {
  PenInfo pen = PenOf(dc);
  if (pen.none || pts.size() < 2) return TRUE;
  Target t = GetTarget(dc);
  if (!t.valid()) return FALSE;
  RECT box{pts[0].x, pts[0].y, pts[0].x + 1, pts[0].y + 1};
  for (const POINT& p : pts) {
    box.left = std::min<LONG>(box.left, p.x);
    box.top = std::min<LONG>(box.top, p.y);
    box.right = std::max<LONG>(box.right, p.x + 1);
    box.bottom = std::max<LONG>(box.bottom, p.y + 1);
  }
  int grow = pen.width;
  box = RECT{box.left - grow, box.top - grow, box.right + grow, box.bottom + grow};
  Mask on;
  if (!InitMask(dc, on, box)) return TRUE;
  std::uint8_t rop = Rop2ToRop3(dc.st.rop2);
  if (pen.width == 1) {
    std::vector<int> pattern = StylePattern(pen.style);
    bool opaqueGaps = !pattern.empty() && dc.st.bkMode == OPAQUE;
    Mask gaps;
    if (opaqueGaps) gaps.Init(on.box);
    int phase = 0;
    for (std::size_t i = 0; i + 1 < pts.size(); ++i)
      LineToMask(on, opaqueGaps ? &gaps : nullptr, pts[i], pts[i + 1], pattern, &phase);
    if (closed) LineToMask(on, opaqueGaps ? &gaps : nullptr, pts.back(), pts.front(), pattern, &phase);
    if (opaqueGaps) ApplyMask(dc, t, gaps, SolidPaint(t, dc.st.bkColor), rop);
  } else {
    WithCairo(on, [&](cairo_t* cr) {
      cairo_move_to(cr, pts[0].x + 0.5, pts[0].y + 0.5);
      for (std::size_t i = 1; i < pts.size(); ++i) cairo_line_to(cr, pts[i].x + 0.5, pts[i].y + 0.5);
      if (closed) cairo_close_path(cr);
      StrokeSetup(cr, pen);
      cairo_stroke(cr);
    });
  }
  ApplyMask(dc, t, on, SolidPaint(t, pen.color), rop);
  return TRUE;
}

void EllipsePath(cairo_t* cr, double l, double t, double r, double b) {
  double rx = (r - l) / 2, ry = (b - t) / 2;
  if (rx <= 0 || ry <= 0) return;
  cairo_save(cr);
  cairo_translate(cr, l + rx, t + ry);
  cairo_scale(cr, rx, ry);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(cr);
  cairo_close_path(cr);
}

void RoundRectPath(cairo_t* cr, double l, double t, double r, double b, double ew, double eh) {
  double rx = std::min(ew / 2, (r - l) / 2), ry = std::min(eh / 2, (b - t) / 2);
  if (rx <= 0 || ry <= 0) {
    cairo_rectangle(cr, l, t, r - l, b - t);
    return;
  }
  auto corner = [&](double cx, double cy, double a0, double a1) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, a0, a1);
    cairo_restore(cr);
  };
  cairo_new_sub_path(cr);
  corner(r - rx, t + ry, -M_PI / 2, 0);
  corner(r - rx, b - ry, 0, M_PI / 2);
  corner(l + rx, b - ry, M_PI / 2, M_PI);
  corner(l + rx, t + ry, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// Paints a device rectangle in a colour (PATCOPY), for the frame controls.
void FillDev(DC& dc, const Target& t, const RECT& r, COLORREF c) {
  FillDeviceRect(dc, t, Norm(r), SolidPaint(t, c), 0xF0);
}

void FillDevPath(DC& dc, const Target& t, const RECT& box, COLORREF c, const std::function<void(cairo_t*)>& path) {
  Mask m;
  if (!InitMask(dc, m, RECT{box.left - 1, box.top - 1, box.right + 1, box.bottom + 1})) return;
  WithCairo(m, [&](cairo_t* cr) {
    path(cr);
    cairo_fill(cr);
  });
  ApplyMask(dc, t, m, SolidPaint(t, c), 0xF0);
}

}  // namespace

// ---- Rectangles and pixels ----------------------------------------------------------------
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  auto dc = GetDC(hdc);
  auto b = ResolveBrush(brush);
  if (!dc || !rect || !b) return 0;
  Target t = GetTarget(*dc);
  if (!t.valid()) return 0;
  RECT d = dc->DevRect(rect->left, rect->top, rect->right, rect->bottom);
  FillDeviceRect(*dc, t, d, MakeBrushPaint(*dc, t, b.get()), 0xF0);
  return 1;
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  auto dc = GetDC(hdc);
  auto b = ResolveBrush(brush);
  if (!dc || !rect || !b) return 0;
  Target t = GetTarget(*dc);
  if (!t.valid()) return 0;
  RECT d = dc->DevRect(rect->left, rect->top, rect->right, rect->bottom);
  if (IsEmpty(d)) return 1;
  BrushPaint p = MakeBrushPaint(*dc, t, b.get());
  FillDeviceRect(*dc, t, RECT{d.left, d.top, d.right, d.top + 1}, p, 0xF0);
  if (d.bottom - d.top > 1) FillDeviceRect(*dc, t, RECT{d.left, d.bottom - 1, d.right, d.bottom}, p, 0xF0);
  FillDeviceRect(*dc, t, RECT{d.left, d.top + 1, d.left + 1, d.bottom - 1}, p, 0xF0);
  if (d.right - d.left > 1) FillDeviceRect(*dc, t, RECT{d.right - 1, d.top + 1, d.right, d.bottom - 1}, p, 0xF0);
  return 1;
}

BOOL InvertRect(HDC hdc, const RECT* rect) {
  auto dc = GetDC(hdc);
  if (!dc || !rect) return FALSE;
  Target t = GetTarget(*dc);
  if (!t.valid()) return FALSE;
  BrushPaint none;
  none.none = false;
  FillDeviceRect(*dc, t, dc->DevRect(rect->left, rect->top, rect->right, rect->bottom), none, 0x55);
  return TRUE;
}

COLORREF GetPixel(HDC hdc, int x, int y) {
  auto dc = GetDC(hdc);
  if (!dc) return CLR_INVALID;
  int dx = dc->LX(x), dy = dc->LY(y);
  if (!pixman_region32_contains_point(EffectiveClip(*dc).mut(), dx, dy, nullptr)) return CLR_INVALID;
  Target t = GetTarget(*dc);
  if (!t.valid()) return CLR_INVALID;
  std::uint32_t p = 0;
  FetchRow(t.fmt, t.base + static_cast<std::ptrdiff_t>(dy) * t.stride, dx, 1, &p);
  if (t.fmt == Fmt::Mono && t.monoColors) {
    const RGBQUAD& q = t.monoColors[p ? 1 : 0];
    return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
  }
  return PixelToColor(p & 0x00FFFFFF);
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
  auto dc = GetDC(hdc);
  if (!dc) return CLR_INVALID;
  Target t = GetTarget(*dc);
  if (!t.valid()) return CLR_INVALID;
  int dx = dc->LX(x), dy = dc->LY(y);
  if (!pixman_region32_contains_point(EffectiveClip(*dc).mut(), dx, dy, nullptr)) return CLR_INVALID;
  FillDeviceRect(*dc, t, RECT{dx, dy, dx + 1, dy + 1}, SolidPaint(t, color), 0xF0);
  std::uint32_t p = DevColor(t, color);
  return PixelToColor(p & 0x00FFFFFF);
}

BOOL SetPixelV(HDC hdc, int x, int y, COLORREF color) { return SetPixel(hdc, x, y, color) != CLR_INVALID; }

// ---- Shapes ----------------------------------------------------------------------------------
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  auto dc = GetDC(hdc);
  if (!dc) return FALSE;
  RECT d = Norm(dc->DevRect(left, top, right, bottom));
  PenInfo pen = PenOf(*dc);
  if (pen.none || (pen.width == 1 && pen.style == PS_SOLID)) {
    Target t = GetTarget(*dc);
    if (!t.valid()) return FALSE;
    std::uint8_t rop = Rop2ToRop3(dc->st.rop2);
    auto brush = CurrentBrush(*dc);
    BrushPaint bp = MakeBrushPaint(*dc, t, brush.get());
    if (pen.none) {
      FillDeviceRect(*dc, t, RECT{d.left, d.top, d.right - 1, d.bottom - 1}, bp, rop);
      return TRUE;
    }
    FillDeviceRect(*dc, t, RECT{d.left + 1, d.top + 1, d.right - 1, d.bottom - 1}, bp, rop);
    BrushPaint pp = SolidPaint(t, pen.color);
    FillDeviceRect(*dc, t, RECT{d.left, d.top, d.right, d.top + 1}, pp, rop);
    if (d.bottom - d.top > 1) FillDeviceRect(*dc, t, RECT{d.left, d.bottom - 1, d.right, d.bottom}, pp, rop);
    FillDeviceRect(*dc, t, RECT{d.left, d.top + 1, d.left + 1, d.bottom - 1}, pp, rop);
    if (d.right - d.left > 1) FillDeviceRect(*dc, t, RECT{d.right - 1, d.top + 1, d.right, d.bottom - 1}, pp, rop);
    return TRUE;
  }
  return DrawShape(
      *dc, d, [&](cairo_t* cr) { cairo_rectangle(cr, d.left + 0.5, d.top + 0.5, d.right - d.left - 1, d.bottom - d.top - 1); },
      [&](cairo_t* cr) { cairo_rectangle(cr, d.left + 0.5, d.top + 0.5, d.right - d.left - 1, d.bottom - d.top - 1); });
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight) {
  auto dc = GetDC(hdc);
  if (!dc) return FALSE;
  RECT d = Norm(dc->DevRect(left, top, right, bottom));
  bool pen = !PenOf(*dc).none;
  double ew = std::abs(ellipseWidth), eh = std::abs(ellipseHeight);
  return DrawShape(
      *dc, d,
      [&](cairo_t* cr) {
        if (pen)
          RoundRectPath(cr, d.left + 0.5, d.top + 0.5, d.right - 0.5, d.bottom - 0.5, ew, eh);
        else
          RoundRectPath(cr, d.left, d.top, d.right - 1, d.bottom - 1, ew, eh);
      },
      [&](cairo_t* cr) { RoundRectPath(cr, d.left + 0.5, d.top + 0.5, d.right - 0.5, d.bottom - 0.5, ew, eh); });
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  auto dc = GetDC(hdc);
  if (!dc) return FALSE;
  RECT d = Norm(dc->DevRect(left, top, right, bottom));
  bool pen = !PenOf(*dc).none;
  return DrawShape(
      *dc, d,
      [&](cairo_t* cr) {
        if (pen)
          EllipsePath(cr, d.left + 0.5, d.top + 0.5, d.right - 0.5, d.bottom - 0.5);
        else
          EllipsePath(cr, d.left, d.top, d.right - 1, d.bottom - 1);
      },
      [&](cairo_t* cr) { EllipsePath(cr, d.left + 0.5, d.top + 0.5, d.right - 0.5, d.bottom - 0.5); });
}

BOOL Polygon(HDC hdc, const POINT* points, int count) {
  auto dc = GetDC(hdc);
  if (!dc || !points || count < 2) return FALSE;
  std::vector<POINT> pts(static_cast<std::size_t>(count));
  RECT box{dc->LX(points[0].x), dc->LY(points[0].y), dc->LX(points[0].x), dc->LY(points[0].y)};
  for (int i = 0; i < count; ++i) {
    pts[static_cast<std::size_t>(i)] = POINT{dc->LX(points[i].x), dc->LY(points[i].y)};
    box.left = std::min(box.left, pts[static_cast<std::size_t>(i)].x);
    box.top = std::min(box.top, pts[static_cast<std::size_t>(i)].y);
    box.right = std::max(box.right, pts[static_cast<std::size_t>(i)].x + 1);
    box.bottom = std::max(box.bottom, pts[static_cast<std::size_t>(i)].y + 1);
  }
  PenInfo pen = PenOf(*dc);
  double off = pen.none ? 0.0 : 0.5;
  auto path = [&](cairo_t* cr, double o) {
    cairo_move_to(cr, pts[0].x + o, pts[0].y + o);
    for (std::size_t i = 1; i < pts.size(); ++i) cairo_line_to(cr, pts[i].x + o, pts[i].y + o);
    cairo_close_path(cr);
  };
  if (!pen.none && pen.width == 1) {
    // Fill first, then the exact one-pixel outline.
    auto brush = CurrentBrush(*dc);
    if (brush && brush->style != BS_NULL) {
      auto saved = dc->st.pen;
      dc->st.pen = std::static_pointer_cast<Pen>(Stock(NULL_PEN));
      DrawShape(*dc, box, [&](cairo_t* cr) { path(cr, 0.5); }, nullptr, dc->st.polyFillMode);
      dc->st.pen = saved;
    }
    return DrawPolyline(*dc, pts, true);
  }
  return DrawShape(
      *dc, box, [&](cairo_t* cr) { path(cr, off); }, [&](cairo_t* cr) { path(cr, 0.5); }, dc->st.polyFillMode);
}

BOOL Polyline(HDC hdc, const POINT* points, int count) {
  auto dc = GetDC(hdc);
  if (!dc || !points || count < 2) return FALSE;
  std::vector<POINT> pts(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) pts[static_cast<std::size_t>(i)] = POINT{dc->LX(points[i].x), dc->LY(points[i].y)};
  return DrawPolyline(*dc, pts, false);
}

BOOL MoveToEx(HDC hdc, int x, int y, POINT* old) {
  auto dc = GetDC(hdc);
  if (!dc) return FALSE;
  if (old) *old = dc->st.curPos;
  dc->st.curPos = POINT{x, y};
  return TRUE;
}

BOOL GetCurrentPositionEx(HDC hdc, POINT* pos) {
  auto dc = GetDC(hdc);
  if (!dc || !pos) return FALSE;
  *pos = dc->st.curPos;
  return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
  auto dc = GetDC(hdc);
  if (!dc) return FALSE;
  POINT a{dc->LX(dc->st.curPos.x), dc->LY(dc->st.curPos.y)}, b{dc->LX(x), dc->LY(y)};
  dc->st.curPos = POINT{x, y};
  return DrawPolyline(*dc, {a, b}, false);
}

// ---- Edges, focus rectangles and frame controls ----------------------------------------------
namespace {

struct EdgeColors {
  int tl, br;
};

// Draws one 1-pixel border: the top-left colour on the top row (without its
// last pixel) and the left column (without its last pixel), the
// bottom-right colour on the rest.
void DrawBorder(DC& dc, const Target& t, RECT& r, COLORREF tl, COLORREF br, UINT flags) {
  if (flags & BF_TOP) FillDev(dc, t, RECT{r.left, r.top, r.right - 1, r.top + 1}, tl);
  if (flags & BF_LEFT) FillDev(dc, t, RECT{r.left, r.top, r.left + 1, r.bottom - 1}, tl);
  if (flags & BF_BOTTOM) FillDev(dc, t, RECT{r.left, r.bottom - 1, r.right, r.bottom}, br);
  if (flags & BF_RIGHT) FillDev(dc, t, RECT{r.right - 1, r.top, r.right, r.bottom}, br);
  if (flags & BF_LEFT) ++r.left;
  if (flags & BF_TOP) ++r.top;
  if (flags & BF_RIGHT) --r.right;
  if (flags & BF_BOTTOM) --r.bottom;
}

void DrawEdgeDev(DC& dc, const Target& t, RECT& r, UINT edge, UINT flags) {
  UINT outer = edge & BDR_OUTER, inner = edge & BDR_INNER;
  bool mono = flags & BF_MONO, flat = flags & BF_FLAT;
  bool soft = flags & BF_SOFT;
  RECT in = r;
  if (mono || flat) {
    COLORREF o = mono ? GetSysColor(COLOR_WINDOWFRAME) : GetSysColor(COLOR_BTNSHADOW);
    COLORREF i = mono ? GetSysColor(COLOR_WINDOW) : GetSysColor(COLOR_BTNFACE);
    if (outer) DrawBorder(dc, t, in, o, o, flags);
    if (inner) DrawBorder(dc, t, in, i, i, flags);
  } else {
    if (outer) {
      EdgeColors c = outer == BDR_RAISEDOUTER ? EdgeColors{soft ? COLOR_BTNHIGHLIGHT : COLOR_3DLIGHT, COLOR_3DDKSHADOW}
                                              : EdgeColors{COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT};
      if (outer == BDR_OUTER) c = EdgeColors{COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT};
      DrawBorder(dc, t, in, GetSysColor(c.tl), GetSysColor(c.br), flags);
    }
    if (inner) {
      EdgeColors c = inner == BDR_RAISEDINNER ? EdgeColors{soft ? COLOR_3DLIGHT : COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW}
                                              : EdgeColors{COLOR_3DDKSHADOW, COLOR_3DLIGHT};
      if (inner == BDR_INNER) c = EdgeColors{COLOR_3DDKSHADOW, COLOR_3DLIGHT};
      DrawBorder(dc, t, in, GetSysColor(c.tl), GetSysColor(c.br), flags);
    }
  }
  if (flags & BF_MIDDLE) FillDev(dc, t, in, GetSysColor(mono ? COLOR_WINDOW : COLOR_BTNFACE));
  if (flags & BF_ADJUST) r = in;
}

RECT Square(const RECT& r) {
  int s = std::min(r.right - r.left, r.bottom - r.top);
  int x = r.left + (r.right - r.left - s) / 2, y = r.top + (r.bottom - r.top - s) / 2;
  return RECT{x, y, x + s, y + s};
}

void CheckMark(DC& dc, const Target& t, const RECT& box, COLORREF c) {
  // A tick of three 3-pixel-high strokes, scaled to the box.
  double s = (box.right - box.left) / 13.0;
  double x = box.left, y = box.top;
  FillDevPath(dc, t, box, c, [&](cairo_t* cr) {
    cairo_move_to(cr, x + 3 * s, y + 5.5 * s);
    cairo_line_to(cr, x + 5 * s, y + 7.5 * s);
    cairo_line_to(cr, x + 10 * s, y + 2.5 * s);
    cairo_line_to(cr, x + 10 * s, y + 5.5 * s);
    cairo_line_to(cr, x + 5 * s, y + 10.5 * s);
    cairo_line_to(cr, x + 3 * s, y + 8.5 * s);
    cairo_close_path(cr);
  });
}

// A filled disc restricted to the top-left (upper) or bottom-right half.
void HalfDisc(DC& dc, const Target& t, const RECT& r, COLORREF c, int half) {
  Mask m;
  if (!InitMask(dc, m, r)) return;
  WithCairo(m, [&](cairo_t* cr) {
    EllipsePath(cr, r.left, r.top, r.right, r.bottom);
    cairo_fill(cr);
  });
  if (half != 0) {
    double s = r.left + r.top + (r.right - r.left) - 1;
    for (int y = 0; y < m.height; ++y)
      for (int x = 0; x < m.width; ++x) {
        bool upper = (m.box.left + x) + (m.box.top + y) < s;
        if ((half < 0) != upper) m.Row(y)[x] = 0;
      }
  }
  ApplyMask(dc, t, m, SolidPaint(t, c), 0xF0);
}

void DrawGlyph(DC& dc, const Target& t, const RECT& r, UINT type, UINT kind, COLORREF c) {
  int w = r.right - r.left, h = r.bottom - r.top;
  int g = std::max(4, std::min(w, h) - 6);
  int gx = r.left + (w - g) / 2, gy = r.top + (h - g) / 2;
  int th = std::max(1, g / 6);  // stroke thickness
  if (type == DFC_CAPTION) {
    switch (kind) {
      case DFCS_CAPTIONCLOSE:
        FillDevPath(dc, t, r, c, [&](cairo_t* cr) {
          cairo_set_line_width(cr, th + 0.5);
          cairo_move_to(cr, gx + 0.5, gy + 0.5);
          cairo_line_to(cr, gx + g - 0.5, gy + g - 0.5);
          cairo_move_to(cr, gx + g - 0.5, gy + 0.5);
          cairo_line_to(cr, gx + 0.5, gy + g - 0.5);
          cairo_stroke(cr);
        });
        break;
      case DFCS_CAPTIONMIN: FillDev(dc, t, RECT{gx, gy + g - th - 1, gx + g * 2 / 3, gy + g - 1}, c); break;
      case DFCS_CAPTIONMAX:
        FillDev(dc, t, RECT{gx, gy, gx + g, gy + th + 1}, c);
        FillDev(dc, t, RECT{gx, gy + g - 1, gx + g, gy + g}, c);
        FillDev(dc, t, RECT{gx, gy, gx + 1, gy + g}, c);
        FillDev(dc, t, RECT{gx + g - 1, gy, gx + g, gy + g}, c);
        break;
      case DFCS_CAPTIONRESTORE: {
        int s = g * 2 / 3;
        for (int k = 0; k < 2; ++k) {
          int bx = k == 0 ? gx + g - s : gx, by = k == 0 ? gy : gy + g - s;
          FillDev(dc, t, RECT{bx, by, bx + s, by + th + 1}, c);
          FillDev(dc, t, RECT{bx, by + s - 1, bx + s, by + s}, c);
          FillDev(dc, t, RECT{bx, by, bx + 1, by + s}, c);
          FillDev(dc, t, RECT{bx + s - 1, by, bx + s, by + s}, c);
          if (k == 0) FillDev(dc, t, RECT{gx + 1, gy + g - s + th + 1, gx + s - 1, gy + g - 1}, GetSysColor(COLOR_BTNFACE));
        }
        break;
      }
      case DFCS_CAPTIONHELP:
        FillDevPath(dc, t, r, c, [&](cairo_t* cr) {
          cairo_set_line_width(cr, th + 0.5);
          cairo_arc(cr, gx + g / 2.0, gy + g / 3.0, g / 4.0, M_PI, 2.25 * M_PI);
          cairo_line_to(cr, gx + g / 2.0, gy + g * 0.7);
          cairo_stroke(cr);
          cairo_rectangle(cr, gx + g / 2.0 - th / 2.0, gy + g - th - 1, th + 1, th + 1);
        });
        break;
      default: break;
    }
    return;
  }
  // Scroll arrows: a triangle.
  double cx = r.left + w / 2.0, cy = r.top + h / 2.0, a = std::max(2.0, g / 3.0);
  if (kind == DFCS_SCROLLSIZEGRIP || kind == DFCS_SCROLLSIZEGRIPRIGHT) {
    for (int k = 0; k < 3; ++k) {
      int o = 3 + k * 4;
      FillDevPath(dc, t, r, c, [&](cairo_t* cr) {
        cairo_set_line_width(cr, 1.5);
        cairo_move_to(cr, r.right - o, r.bottom - 1);
        cairo_line_to(cr, r.right - 1, r.bottom - o);
        cairo_stroke(cr);
      });
    }
    return;
  }
  FillDevPath(dc, t, r, c, [&](cairo_t* cr) {
    switch (kind) {
      case DFCS_SCROLLUP:
        cairo_move_to(cr, cx - a, cy + a / 2);
        cairo_line_to(cr, cx + a, cy + a / 2);
        cairo_line_to(cr, cx, cy - a / 2);
        break;
      case DFCS_SCROLLLEFT:
        cairo_move_to(cr, cx + a / 2, cy - a);
        cairo_line_to(cr, cx + a / 2, cy + a);
        cairo_line_to(cr, cx - a / 2, cy);
        break;
      case DFCS_SCROLLRIGHT:
        cairo_move_to(cr, cx - a / 2, cy - a);
        cairo_line_to(cr, cx - a / 2, cy + a);
        cairo_line_to(cr, cx + a / 2, cy);
        break;
      default:  // down and combo box
        cairo_move_to(cr, cx - a, cy - a / 2);
        cairo_line_to(cr, cx + a, cy - a / 2);
        cairo_line_to(cr, cx, cy + a / 2);
        break;
    }
    cairo_close_path(cr);
  });
}

}  // namespace

BOOL DrawEdge(HDC hdc, RECT* rect, UINT edge, UINT flags) {
  auto dc = GetDC(hdc);
  if (!dc || !rect) return FALSE;
  Target t = GetTarget(*dc);
  if (!t.valid()) return FALSE;
  if (flags & BF_DIAGONAL) return TRUE;
  RECT d = dc->DevRect(rect->left, rect->top, rect->right, rect->bottom);
  RECT before = d;
  DrawEdgeDev(*dc, t, d, edge, flags);
  if (flags & BF_ADJUST) {
    rect->left += d.left - before.left;
    rect->top += d.top - before.top;
    rect->right += d.right - before.right;
    rect->bottom += d.bottom - before.bottom;
  }
  return TRUE;
}

BOOL DrawFocusRect(HDC hdc, const RECT* rect) {
  auto dc = GetDC(hdc);
  if (!dc || !rect) return FALSE;
  Target t = GetTarget(*dc);
  if (!t.valid()) return FALSE;
  RECT d = dc->DevRect(rect->left, rect->top, rect->right, rect->bottom);
  if (IsEmpty(d)) return TRUE;
  // A checkerboard brush: its 0 bits in the text colour, its 1 bits in the
  // background colour, XORed onto the frame.
  BrushPaint p;
  p.none = false;
  p.solid = false;
  p.pw = p.ph = 2;
  std::uint32_t c0 = DevColor(t, dc->st.textColor), c1 = DevColor(t, dc->st.bkColor);
  p.pixels = {c1, c0, c0, c1};
  p.org = POINT{};
  FillDeviceRect(*dc, t, RECT{d.left, d.top, d.right, d.top + 1}, p, 0x5A);
  if (d.bottom - d.top > 1) FillDeviceRect(*dc, t, RECT{d.left, d.bottom - 1, d.right, d.bottom}, p, 0x5A);
  FillDeviceRect(*dc, t, RECT{d.left, d.top + 1, d.left + 1, d.bottom - 1}, p, 0x5A);
  if (d.right - d.left > 1) FillDeviceRect(*dc, t, RECT{d.right - 1, d.top + 1, d.right, d.bottom - 1}, p, 0x5A);
  return TRUE;
}

BOOL DrawFrameControl(HDC hdc, RECT* rect, UINT type, UINT state) {
  auto dc = GetDC(hdc);
  if (!dc || !rect) return FALSE;
  Target t = GetTarget(*dc);
  if (!t.valid()) return FALSE;
  RECT d = dc->DevRect(rect->left, rect->top, rect->right, rect->bottom);
  if (IsEmpty(d)) return FALSE;
  bool inactive = state & DFCS_INACTIVE, pushed = state & DFCS_PUSHED, checked = state & DFCS_CHECKED;
  bool flat = state & DFCS_FLAT, mono = state & DFCS_MONO;
  // Transparent: the frame and the glyph only, whatever was there shows
  // through the face.
  bool transparent = state & DFCS_TRANSPARENT;
  UINT kind = state & 0xFF;
  auto frameButton = [&](RECT& r) {
    UINT flags = BF_RECT | BF_ADJUST | BF_SOFT;
    if (!transparent) flags |= BF_MIDDLE;
    if (flat) flags |= BF_FLAT;
    if (mono) flags |= BF_MONO;
    DrawEdgeDev(*dc, t, r, (pushed || checked) ? EDGE_SUNKEN : EDGE_RAISED, flags);
    if ((flags & BF_MONO) && !transparent) FillDev(*dc, t, r, GetSysColor(COLOR_BTNFACE));
  };
  switch (type) {
    case DFC_BUTTON: {
      if (kind & DFCS_BUTTONPUSH) {
        RECT r = d;
        frameButton(r);
        if (state & DFCS_ADJUSTRECT) {
          rect->left += r.left - d.left;
          rect->top += r.top - d.top;
          rect->right += r.right - d.right;
          rect->bottom += r.bottom - d.bottom;
        }
        return TRUE;
      }
      RECT box = Square(d);
      COLORREF face = GetSysColor((inactive || pushed) ? COLOR_BTNFACE : COLOR_WINDOW);
      COLORREF mark = GetSysColor(inactive ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT);
      if (kind & (DFCS_BUTTONRADIO | DFCS_BUTTONRADIOIMAGE | DFCS_BUTTONRADIOMASK)) {
        if (kind & DFCS_BUTTONRADIOMASK) {
          HalfDisc(*dc, t, box, RGB(0, 0, 0), 0);
          return TRUE;
        }
        if (mono || flat) {
          HalfDisc(*dc, t, box, GetSysColor(mono ? COLOR_WINDOWFRAME : COLOR_BTNSHADOW), 0);
        } else {
          HalfDisc(*dc, t, box, GetSysColor(COLOR_BTNHIGHLIGHT), 1);
          HalfDisc(*dc, t, box, GetSysColor(COLOR_BTNSHADOW), -1);
          RECT in{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1};
          HalfDisc(*dc, t, in, GetSysColor(COLOR_3DLIGHT), 1);
          HalfDisc(*dc, t, in, GetSysColor(COLOR_3DDKSHADOW), -1);
        }
        RECT inner{box.left + 2, box.top + 2, box.right - 2, box.bottom - 2};
        HalfDisc(*dc, t, inner, face, 0);
        if (checked) {
          int s = (box.right - box.left) / 3;
          RECT dot{box.left + s, box.top + s, box.right - s, box.bottom - s};
          HalfDisc(*dc, t, dot, mark, 0);
        }
        return TRUE;
      }
      RECT r = box;
      if (mono || flat) {
        COLORREF o = GetSysColor(mono ? COLOR_WINDOWFRAME : COLOR_BTNSHADOW);
        DrawBorder(*dc, t, r, o, o, BF_RECT);
      } else {
        DrawEdgeDev(*dc, t, r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
      }
      FillDev(*dc, t, r, face);
      if (checked) CheckMark(*dc, t, box, (kind & DFCS_BUTTON3STATE) ? GetSysColor(COLOR_BTNSHADOW) : mark);
      return TRUE;
    }
    case DFC_CAPTION:
    case DFC_SCROLL: {
      RECT r = d;
      frameButton(r);
      RECT g = r;
      if (pushed) {
        ++g.left;
        ++g.top;
        ++g.right;
        ++g.bottom;
      }
      if (inactive) {
        RECT hi{g.left + 1, g.top + 1, g.right + 1, g.bottom + 1};
        DrawGlyph(*dc, t, hi, type, kind, GetSysColor(COLOR_BTNHIGHLIGHT));
        DrawGlyph(*dc, t, g, type, kind, GetSysColor(COLOR_BTNSHADOW));
      } else {
        DrawGlyph(*dc, t, g, type, kind, GetSysColor(COLOR_BTNTEXT));
      }
      return TRUE;
    }
    default: return FALSE;
  }
}

// ---- Icons ------------------------------------------------------------------------------------
namespace {

std::shared_ptr<Bitmap> CopyBitmap(const Bitmap& b) { return ScaleBitmap(b, b.width, b.height, false); }

bool HasAlpha(const Bitmap& b) {
  if (b.fmt != Fmt::Bgra32) return false;
  for (int y = 0; y < b.height; ++y) {
    const auto* p = reinterpret_cast<const std::uint32_t*>(b.Row(y));
    for (int x = 0; x < b.width; ++x)
      if (p[x] >> 24) return true;
  }
  return false;
}

HICON PublishIcon(std::shared_ptr<Icon> icon) { return static_cast<HICON>(ToHandle(Register(std::move(icon)))); }

}  // namespace

HICON CreateIconIndirect(const ICONINFO* info) {
  if (!info) return nullptr;
  auto mask = GetBitmap(info->hbmMask);
  if (!mask || mask->fmt != Fmt::Mono) return nullptr;
  auto icon = std::make_shared<Icon>();
  icon->mask = CopyBitmap(*mask);
  if (info->hbmColor) {
    auto color = GetBitmap(info->hbmColor);
    if (!color) return nullptr;
    icon->color = CopyBitmap(*color);
    if (!icon->color) return nullptr;
  }
  if (!icon->mask) return nullptr;
  icon->isIcon = info->fIcon != FALSE;
  icon->xHot = info->xHotspot;
  icon->yHot = info->yHotspot;
  return PublishIcon(icon);
}

BOOL GetIconInfo(HICON hicon, ICONINFO* info) {
  auto icon = GetIcon(hicon);
  if (!icon || !info) return FALSE;
  info->fIcon = icon->isIcon ? TRUE : FALSE;
  info->xHotspot = icon->isIcon ? static_cast<DWORD>(icon->mask->width / 2) : icon->xHot;
  info->yHotspot = icon->isIcon ? static_cast<DWORD>((icon->color ? icon->mask->height : icon->mask->height / 2) / 2)
                                : icon->yHot;
  auto m = CopyBitmap(*icon->mask);
  if (!m) return FALSE;
  info->hbmMask = static_cast<HBITMAP>(ToHandle(Register(m)));
  info->hbmColor = nullptr;
  if (icon->color) {
    auto c = CopyBitmap(*icon->color);
    if (!c) return FALSE;
    info->hbmColor = static_cast<HBITMAP>(ToHandle(Register(c)));
  }
  return TRUE;
}

BOOL DestroyIcon(HICON icon) { return Lookup(icon, Kind::Icon) && Unregister(icon) ? TRUE : FALSE; }

HICON CopyIcon(HICON hicon) {
  auto icon = GetIcon(hicon);
  if (!icon) return nullptr;
  auto copy = std::make_shared<Icon>();
  copy->mask = CopyBitmap(*icon->mask);
  if (icon->color) copy->color = CopyBitmap(*icon->color);
  if (!copy->mask || (icon->color && !copy->color)) return nullptr;
  copy->isIcon = icon->isIcon;
  copy->xHot = icon->xHot;
  copy->yHot = icon->yHot;
  return PublishIcon(copy);
}

BOOL DrawIconEx(HDC hdc, int x, int y, HICON hicon, int width, int height, UINT step, HBRUSH flickerFreeBrush,
                UINT flags) {
  auto dc = GetDC(hdc);
  auto icon = GetIcon(hicon);
  if (!dc || !icon) return FALSE;
  (void)step;
  int iw = icon->mask->width;
  int ih = icon->color ? icon->mask->height : icon->mask->height / 2;
  if (width == 0) width = (flags & DI_DEFAULTSIZE) ? 32 : iw;
  if (height == 0) height = (flags & DI_DEFAULTSIZE) ? 32 : ih;
  if (width <= 0 || height <= 0 || ih <= 0) return FALSE;
  if (flickerFreeBrush) {
    RECT r{x, y, x + width, y + height};
    FillRect(hdc, &r, flickerFreeBrush);
  }
  RECT dest = dc->DevRect(x, y, x + width, y + height);
  // Monochrome sources paint 0 black and 1 white here.
  COLORREF text = dc->st.textColor, bk = dc->st.bkColor;
  dc->st.textColor = RGB(0, 0, 0);
  dc->st.bkColor = RGB(255, 255, 255);
  BOOL ok = TRUE;
  if ((flags & DI_IMAGE) && icon->color && HasAlpha(*icon->color)) {
    // Straight alpha: premultiply a copy and blend it.
    auto pm = CopyBitmap(*icon->color);
    for (int yy = 0; yy < pm->height; ++yy) {
      auto* p = reinterpret_cast<std::uint32_t*>(pm->Row(yy));
      for (int xx = 0; xx < pm->width; ++xx) {
        std::uint32_t v = p[xx], a = v >> 24, out = a << 24;
        for (int k = 0; k < 24; k += 8) out |= ((((v >> k) & 0xFF) * a + 127) / 255) << k;
        p[xx] = out;
      }
    }
    BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ok = BlitFromBitmap(*dc, dest, *pm, RECT{0, 0, iw, ih}, 0, &bf);
  } else {
    if (flags & DI_MASK) ok = BlitFromBitmap(*dc, dest, *icon->mask, RECT{0, 0, iw, ih}, SRCAND, nullptr) && ok;
    if (flags & DI_IMAGE) {
      if (icon->color)
        ok = BlitFromBitmap(*dc, dest, *icon->color, RECT{0, 0, iw, ih}, (flags & DI_MASK) ? SRCINVERT : SRCCOPY,
                            nullptr) &&
             ok;
      else
        ok = BlitFromBitmap(*dc, dest, *icon->mask, RECT{0, ih, iw, 2 * ih}, (flags & DI_MASK) ? SRCINVERT : SRCCOPY,
                            nullptr) &&
             ok;
    }
  }
  dc->st.textColor = text;
  dc->st.bkColor = bk;
  return ok;
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) { return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE); }

HANDLE CopyImage(HANDLE image, UINT type, int width, int height, UINT flags) {
  if (width < 0 || height < 0) return nullptr;
  if (type == IMAGE_BITMAP) {
    auto b = GetBitmap(image);
    if (!b) return nullptr;
    int w = width ? width : b->width, h = height ? height : b->height;
    std::shared_ptr<Bitmap> copy = ScaleBitmap(*b, w, h, w != b->width || h != b->height);
    if (!copy) return nullptr;
    if (flags & LR_CREATEDIBSECTION) {
      copy->isDib = true;
      copy->header = BITMAPINFOHEADER{};
      copy->header.biWidth = w;
      copy->header.biHeight = -h;
      copy->header.biBitCount = static_cast<WORD>(copy->bpp);
      copy->header.biSizeImage = static_cast<DWORD>(copy->memorySize);
    }
    HANDLE out = ToHandle(Register(copy));
    if (flags & LR_COPYDELETEORG) DeleteObject(image);
    return out;
  }
  if (type == IMAGE_ICON || type == IMAGE_CURSOR) {
    auto icon = GetIcon(image);
    if (!icon) return nullptr;
    int iw = icon->mask->width;
    int ih = icon->color ? icon->mask->height : icon->mask->height / 2;
    int w = width ? width : iw, h = height ? height : ih;
    auto copy = std::make_shared<Icon>();
    copy->isIcon = icon->isIcon;
    copy->xHot = icon->xHot * static_cast<DWORD>(w) / static_cast<DWORD>(std::max(iw, 1));
    copy->yHot = icon->yHot * static_cast<DWORD>(h) / static_cast<DWORD>(std::max(ih, 1));
    copy->mask = ScaleBitmap(*icon->mask, w, icon->color ? h : 2 * h, false);
    if (icon->color) copy->color = ScaleBitmap(*icon->color, w, h, w != iw || h != ih);
    if (!copy->mask || (icon->color && !copy->color)) return nullptr;
    HANDLE out = PublishIcon(copy);
    if (flags & LR_COPYDELETEORG) DestroyIcon(static_cast<HICON>(image));
    return out;
  }
  return nullptr;
}
