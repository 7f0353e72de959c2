// Regions on pixman's 32-bit regions, and painting them.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gdi/GdiInternal.h"

namespace gdi {

Rgn::Rgn(int l, int t, int r, int b) {
  if (l < r && t < b)
    pixman_region32_init_rect(&r_, l, t, static_cast<unsigned>(r - l), static_cast<unsigned>(b - t));
  else
    pixman_region32_init(&r_);
}

RECT Rgn::Box() const {
  if (Empty()) return RECT{};
  const pixman_box32_t* e = pixman_region32_extents(mut());
  return RECT{e->x1, e->y1, e->x2, e->y2};
}

int Rgn::Complexity() const {
  int n = Count();
  return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

void Rgn::Set(int l, int t, int r, int b) {
  pixman_region32_fini(&r_);
  if (l < r && t < b)
    pixman_region32_init_rect(&r_, l, t, static_cast<unsigned>(r - l), static_cast<unsigned>(b - t));
  else
    pixman_region32_init(&r_);
}

void Rgn::IntersectRect(int l, int t, int r, int b) {
  if (l >= r || t >= b) {
    pixman_region32_clear(&r_);
    return;
  }
  pixman_region32_intersect_rect(&r_, &r_, l, t, static_cast<unsigned>(r - l), static_cast<unsigned>(b - t));
}

}  // namespace gdi

using namespace gdi;

namespace {

HRGN NewRegion(Rgn&& rgn) {
  auto r = std::make_shared<Region>();
  r->rgn = rgn;
  return static_cast<HRGN>(ToHandle(Register(r)));
}

void Order(int& a, int& b) {
  if (a > b) std::swap(a, b);
}

// Rows of spans collected into a region.
class SpanBuilder {
public:
  void Add(int y, int x0, int x1) {
    if (x0 < x1) boxes_.push_back(pixman_box32_t{x0, y, x1, y + 1});
  }
  Rgn Build() {
    Rgn r;
    if (!boxes_.empty()) {
      pixman_region32_fini(r.get());
      pixman_region32_init_rects(r.get(), boxes_.data(), static_cast<int>(boxes_.size()));
    }
    return r;
  }

private:
  std::vector<pixman_box32_t> boxes_;
};

// First pixel whose centre is at or right of x.
int FirstPixel(double x) { return static_cast<int>(std::ceil(x - 0.5)); }

}  // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  Order(left, right);
  Order(top, bottom);
  return NewRegion(Rgn(left, top, right, bottom));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
  if (!rect) return nullptr;
  return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight) {
  Order(left, right);
  Order(top, bottom);
  double l = left, t = top, r = right - 1, b = bottom - 1;
  if (r <= l || b <= t) return NewRegion(Rgn());
  double rx = std::min(std::abs(ellipseWidth) / 2.0, (r - l) / 2.0);
  double ry = std::min(std::abs(ellipseHeight) / 2.0, (b - t) / 2.0);
  SpanBuilder sb;
  for (int y = top; y < bottom - 1; ++y) {
    double yc = y + 0.5;
    double inset = 0;
    if (rx > 0 && ry > 0) {
      double dy = 0;
      if (yc < t + ry)
        dy = t + ry - yc;
      else if (yc > b - ry)
        dy = yc - (b - ry);
      if (dy > 0) {
        double q = 1.0 - (dy / ry) * (dy / ry);
        inset = rx - (q > 0 ? rx * std::sqrt(q) : 0.0);
      }
    }
    sb.Add(y, FirstPixel(l + inset), FirstPixel(r - inset));
  }
  return NewRegion(sb.Build());
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom) {
  Order(left, right);
  Order(top, bottom);
  return CreateRoundRectRgn(left, top, right, bottom, right - left, bottom - top);
}

HRGN CreateEllipticRgnIndirect(const RECT* rect) {
  if (!rect) return nullptr;
  return CreateEllipticRgn(rect->left, rect->top, rect->right, rect->bottom);
}

HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode) {
  if (!points || count < 0 || (fillMode != ALTERNATE && fillMode != WINDING)) return nullptr;
  if (count < 3) return NewRegion(Rgn());
  int minY = points[0].y, maxY = points[0].y;
  for (int i = 1; i < count; ++i) {
    minY = std::min<int>(minY, points[i].y);
    maxY = std::max<int>(maxY, points[i].y);
  }
  struct Cross {
    double x;
    int dir;
  };
  std::vector<Cross> xs;
  SpanBuilder sb;
  for (int y = minY; y < maxY; ++y) {
    double yc = y + 0.5;
    xs.clear();
    for (int i = 0; i < count; ++i) {
      const POINT& a = points[i];
      const POINT& b = points[(i + 1) % count];
      if (a.y == b.y) continue;
      bool down = a.y < b.y;
      double y0 = down ? a.y : b.y, y1 = down ? b.y : a.y;
      if (yc < y0 || yc >= y1) continue;
      double x = a.x + (yc - a.y) * static_cast<double>(b.x - a.x) / static_cast<double>(b.y - a.y);
      xs.push_back(Cross{x, down ? 1 : -1});
    }
    std::sort(xs.begin(), xs.end(), [](const Cross& p, const Cross& q) { return p.x < q.x; });
    if (fillMode == ALTERNATE) {
      for (std::size_t i = 0; i + 1 < xs.size(); i += 2) sb.Add(y, FirstPixel(xs[i].x), FirstPixel(xs[i + 1].x));
    } else {
      int wind = 0;
      for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
        wind += xs[i].dir;
        if (wind != 0) sb.Add(y, FirstPixel(xs[i].x), FirstPixel(xs[i + 1].x));
      }
    }
  }
  return NewRegion(sb.Build());
}

int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode) {
  auto d = GetRegion(dest);
  auto a = GetRegion(src1);
  if (!d || !a || mode < RGN_AND || mode > RGN_COPY) return ERROR;
  if (mode == RGN_COPY) {
    d->rgn = a->rgn;
    return d->rgn.Complexity();
  }
  auto b = GetRegion(src2);
  if (!b) return ERROR;
  Rgn out;
  switch (mode) {
    case RGN_AND: pixman_region32_intersect(out.get(), a->rgn.mut(), b->rgn.mut()); break;
    case RGN_OR: pixman_region32_union(out.get(), a->rgn.mut(), b->rgn.mut()); break;
    case RGN_DIFF: pixman_region32_subtract(out.get(), a->rgn.mut(), b->rgn.mut()); break;
    case RGN_XOR: {
      Rgn ab, ba;
      pixman_region32_subtract(ab.get(), a->rgn.mut(), b->rgn.mut());
      pixman_region32_subtract(ba.get(), b->rgn.mut(), a->rgn.mut());
      pixman_region32_union(out.get(), ab.get(), ba.get());
      break;
    }
  }
  d->rgn = out;
  return d->rgn.Complexity();
}

int OffsetRgn(HRGN region, int dx, int dy) {
  auto r = GetRegion(region);
  if (!r) return ERROR;
  r->rgn.Translate(dx, dy);
  return r->rgn.Complexity();
}

BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom) {
  auto r = GetRegion(region);
  if (!r) return FALSE;
  Order(left, right);
  Order(top, bottom);
  r->rgn.Set(left, top, right, bottom);
  return TRUE;
}

int GetRgnBox(HRGN region, RECT* box) {
  auto r = GetRegion(region);
  if (!r || !box) return ERROR;
  *box = r->rgn.Box();
  return r->rgn.Complexity();
}

BOOL PtInRegion(HRGN region, int x, int y) {
  auto r = GetRegion(region);
  if (!r) return FALSE;
  return pixman_region32_contains_point(r->rgn.mut(), x, y, nullptr) ? TRUE : FALSE;
}

BOOL RectInRegion(HRGN region, const RECT* rect) {
  auto r = GetRegion(region);
  if (!r || !rect) return FALSE;
  int l = rect->left, t = rect->top, rr = rect->right, b = rect->bottom;
  Order(l, rr);
  Order(t, b);
  if (l == rr || t == b) return FALSE;
  pixman_box32_t box{l, t, rr, b};
  return pixman_region32_contains_rectangle(r->rgn.mut(), &box) != PIXMAN_REGION_OUT ? TRUE : FALSE;
}

BOOL EqualRgn(HRGN a, HRGN b) {
  auto ra = GetRegion(a);
  auto rb = GetRegion(b);
  if (!ra || !rb) return ERROR;
  return pixman_region32_equal(ra->rgn.mut(), rb->rgn.mut()) ? TRUE : FALSE;
}

DWORD GetRegionData(HRGN region, DWORD size, RGNDATA* data) {
  auto r = GetRegion(region);
  if (!r) return 0;
  int n = 0;
  const pixman_box32_t* boxes = r->rgn.Rects(&n);
  DWORD needed = static_cast<DWORD>(sizeof(RGNDATAHEADER) + sizeof(RECT) * static_cast<std::size_t>(n));
  if (!data || size < needed) return needed;
  RGNDATAHEADER h;
  h.dwSize = sizeof(RGNDATAHEADER);
  h.iType = RDH_RECTANGLES;
  h.nCount = static_cast<DWORD>(n);
  h.nRgnSize = static_cast<DWORD>(sizeof(RECT) * static_cast<std::size_t>(n));
  h.rcBound = r->rgn.Box();
  auto* bytes = reinterpret_cast<unsigned char*>(data);
  std::memcpy(bytes, &h, sizeof(h));
  for (int i = 0; i < n; ++i) {
    RECT rc{boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2};
    std::memcpy(bytes + sizeof(RGNDATAHEADER) + sizeof(RECT) * static_cast<std::size_t>(i), &rc, sizeof(rc));
  }
  return size;
}

HRGN ExtCreateRegion(const XFORM* transform, DWORD size, const RGNDATA* data) {
  if (!data || size < sizeof(RGNDATAHEADER)) return nullptr;
  RGNDATAHEADER h;
  std::memcpy(static_cast<void*>(&h), data, sizeof(h));
  if (h.dwSize != sizeof(RGNDATAHEADER) || h.iType != RDH_RECTANGLES) return nullptr;
  if (static_cast<std::uint64_t>(h.nCount) * sizeof(RECT) > size - sizeof(RGNDATAHEADER)) return nullptr;
  const auto* bytes = reinterpret_cast<const unsigned char*>(data) + sizeof(RGNDATAHEADER);
  std::vector<pixman_box32_t> boxes;
  boxes.reserve(h.nCount);
  for (DWORD i = 0; i < h.nCount; ++i) {
    RECT rc;
    std::memcpy(&rc, bytes + sizeof(RECT) * i, sizeof(rc));
    int l = rc.left, t = rc.top, r = rc.right, b = rc.bottom;
    if (l >= r || t >= b) continue;
    if (transform) {
      l = static_cast<int>(std::lround(l * transform->eM11 + transform->eDx));
      r = static_cast<int>(std::lround(r * transform->eM11 + transform->eDx));
      t = static_cast<int>(std::lround(t * transform->eM22 + transform->eDy));
      b = static_cast<int>(std::lround(b * transform->eM22 + transform->eDy));
      Order(l, r);
      Order(t, b);
    }
    if (l >= r || t >= b) continue;
    boxes.push_back(pixman_box32_t{l, t, r, b});
  }
  auto reg = std::make_shared<Region>();
  if (!boxes.empty()) {
    pixman_region32_fini(reg->rgn.get());
    pixman_region32_init_rects(reg->rgn.get(), boxes.data(), static_cast<int>(boxes.size()));
  }
  return static_cast<HRGN>(ToHandle(Register(reg)));
}

// ---- Painting regions --------------------------------------------------------------------
namespace {

bool DeviceRegion(DC& dc, HRGN region, Rgn& out) {
  auto r = GetRegion(region);
  if (!r) return false;
  out = r->rgn;
  out.Translate(dc.st.viewportOrg.x - dc.st.windowOrg.x, dc.st.viewportOrg.y - dc.st.windowOrg.y);
  return true;
}

BOOL PaintDeviceRegion(DC& dc, const Rgn& rgn, const Brush* brush, std::uint8_t rop) {
  Target t = GetTarget(dc);
  if (!t.valid()) return FALSE;
  BrushPaint paint = MakeBrushPaint(dc, t, brush);
  FillDeviceRgn(dc, t, rgn, paint, rop);
  return TRUE;
}

}  // namespace

BOOL FillRgn(HDC hdc, HRGN region, HBRUSH brush) {
  auto dc = GetDC(hdc);
  auto b = ResolveBrush(brush);
  Rgn rgn;
  if (!dc || !b || !DeviceRegion(*dc, region, rgn)) return FALSE;
  return PaintDeviceRegion(*dc, rgn, b.get(), 0xF0);
}

BOOL PaintRgn(HDC hdc, HRGN region) {
  auto dc = GetDC(hdc);
  Rgn rgn;
  if (!dc || !DeviceRegion(*dc, region, rgn)) return FALSE;
  auto b = CurrentBrush(*dc);
  return PaintDeviceRegion(*dc, rgn, b.get(), Rop2ToRop3(dc->st.rop2));
}

BOOL InvertRgn(HDC hdc, HRGN region) {
  auto dc = GetDC(hdc);
  Rgn rgn;
  if (!dc || !DeviceRegion(*dc, region, rgn)) return FALSE;
  Target t = GetTarget(*dc);
  if (!t.valid()) return FALSE;
  BrushPaint none;
  none.none = false;
  FillDeviceRgn(*dc, t, rgn, none, 0x55);
  return TRUE;
}

BOOL FrameRgn(HDC hdc, HRGN region, HBRUSH brush, int width, int height) {
  auto dc = GetDC(hdc);
  auto b = ResolveBrush(brush);
  Rgn rgn;
  if (!dc || !b || width < 0 || height < 0 || !DeviceRegion(*dc, region, rgn)) return FALSE;
  // The frame is what erosion by the pen size takes away.
  Rgn inner = rgn;
  const int shifts[4][2] = {{width, 0}, {-width, 0}, {0, height}, {0, -height}};
  for (const auto& s : shifts) {
    Rgn moved = rgn;
    moved.Translate(s[0], s[1]);
    inner.Intersect(moved);
  }
  rgn.Subtract(inner);
  return PaintDeviceRegion(*dc, rgn, b.get(), 0xF0);
}
