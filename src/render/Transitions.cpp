#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "render/TransitionDrawing.h"

namespace render {

namespace {

// Offsets of a movement in quarter-turn direction d by fraction f of the frame.
void DirectionOffset(Integer d, double f, int W, int H, double& ox, double& oy) {
  ox = oy = 0;
  switch (d & 3) {
    case 0: ox = -f * W; break;  // towards the left
    case 1: oy = -f * H; break;  // up
    case 2: ox = f * W; break;   // towards the right
    default: oy = f * H; break;  // down
  }
}


// Where piece k of n of a length starts; on whole pixels of the frame
// (pixel: its pixels per unit along the length), so that neighbouring
// pieces meet without a blended seam.
double PieceEdge(int k, int n, double length, double pixel = 1) {
  return std::round(k * length * pixel / n) / pixel;
}

// ---- Divided patterns ----------------------------------------------------------------------

// The single-piece drawings of the moving transitions in direction d.
void DrawSlide(cairo_t* cr, TTransitionKind kind, cairo_surface_t* from, cairo_surface_t* to, double p, Integer d,
               int W, int H) {
  double ox = 0, oy = 0;
  switch (kind) {
    case TTransitionKind::SlideIn:
      PaintAt(cr, from, 0, 0);
      DirectionOffset(d, 1 - p, W, H, ox, oy);
      PaintAt(cr, to, -ox, -oy);
      break;
    case TTransitionKind::SlideOut:
      PaintAt(cr, to, 0, 0);
      DirectionOffset(d, p, W, H, ox, oy);
      PaintAt(cr, from, ox, oy);
      break;
    default:  // Push
      DirectionOffset(d, p, W, H, ox, oy);
      PaintAt(cr, from, ox, oy);
      DirectionOffset(d, 1 - p, W, H, ox, oy);
      PaintAt(cr, to, -ox, -oy);
      break;
  }
}

// The old picture's tiles (n x n) each growing about its own middle and
// fading out over the new picture.
void DrawZoomIn(cairo_t* cr, cairo_surface_t* from, cairo_surface_t* to, double p, int n, int W, int H) {
  PaintAt(cr, to, 0, 0);
  const double alpha = 1 - p, zoom = 1 + 2 * p;
  if (alpha <= 0) return;
  // Several tiles overlap as they grow: they are laid down opaque first and
  // faded together, so that the overlaps do not show darker.
  CairoSurfacePtr layer;
  cairo_t* target = cr;
  CairoPtr layerCr;
  const TPixelScale k = PixelScaleOf(cairo_get_target(cr));
  if (n > 1) {
    layer = SurfaceLike(cairo_get_target(cr), CAIRO_FORMAT_ARGB32);
    if (layer) {
      layerCr.reset(cairo_create(layer.get()));
      target = layerCr.get();
    }
  }
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const double l = PieceEdge(i, n, W, k.X), r = PieceEdge(i + 1, n, W, k.X);
      const double tp = PieceEdge(j, n, H, k.Y), b = PieceEdge(j + 1, n, H, k.Y);
      const double mx = (l + r) / 2, my = (tp + b) / 2;
      cairo_save(target);
      cairo_translate(target, mx, my);
      cairo_scale(target, zoom, zoom);
      cairo_translate(target, -mx, -my);
      cairo_rectangle(target, l, tp, r - l, b - tp);
      cairo_clip(target);
      cairo_set_source_surface(target, from, 0, 0);
      cairo_pattern_set_filter(cairo_get_source(target), CAIRO_FILTER_BILINEAR);
      if (target == cr && alpha < 1) cairo_paint_with_alpha(target, alpha); else cairo_paint(target);
      cairo_restore(target);
    }
  if (target != cr) {
    cairo_surface_flush(layer.get());
    PaintAt(cr, layer.get(), 0, 0, alpha);
  }
}

// The order in which a dissolve shows the new picture: a value 0..255 per
// cell of cellW x cellH pixels, scattered evenly, the same in every frame
// and on every thread. Kept per drawing thread for the last frame and cell
// size.
const std::vector<std::uint8_t>& DissolveOrder(int W, int H, int cellW, int cellH) {
  thread_local std::vector<std::uint8_t> order;
  thread_local int ow = 0, oh = 0, ocw = 0, och = 0;
  if (ow != W || oh != H || ocw != cellW || och != cellH) {
    const int cw = (W + cellW - 1) / cellW, ch = (H + cellH - 1) / cellH;
    order.resize(std::size_t(cw) * std::size_t(ch));
    for (int y = 0; y < ch; ++y)
      for (int x = 0; x < cw; ++x) {
        std::uint32_t h = std::uint32_t(x) * 0x9E3779B1u ^ std::uint32_t(y) * 0x85EBCA77u;
        h ^= h >> 15;
        h *= 0x2C1B3C6Du;
        h ^= h >> 12;
        order[std::size_t(y) * std::size_t(cw) + std::size_t(x)] = std::uint8_t(h >> 24);
      }
    ow = W, oh = H, ocw = cellW, och = cellH;
  }
  return order;
}

// The new picture painted through a mask of the frame's own pixels (PW x
// PH bytes, which may not be square) that fill sets row by row; without
// memory for the mask, a fade (which still ends right).
template <typename TFill>
void PaintMasked(cairo_t* cr, cairo_surface_t* to, double p, TFill fill) {
  CairoSurfacePtr mask = SurfaceLike(cairo_get_target(cr), CAIRO_FORMAT_A8);
  if (!mask) {
    PaintAt(cr, to, 0, 0, p);
    return;
  }
  const int PH = cairo_image_surface_get_height(mask.get());
  cairo_surface_flush(mask.get());
  unsigned char* data = cairo_image_surface_get_data(mask.get());
  const int stride = cairo_image_surface_get_stride(mask.get());
  for (int y = 0; y < PH; ++y) fill(y, data + std::ptrdiff_t(y) * stride);
  cairo_surface_mark_dirty(mask.get());
  cairo_set_source_surface(cr, to, 0, 0);
  cairo_mask_surface(cr, mask.get(), 0, 0);
}

// The frame's own pixels, across and down.
void FramePixels(cairo_t* cr, int& PW, int& PH) {
  cairo_surface_t* target = cairo_get_target(cr);
  PW = cairo_image_surface_get_width(target);
  PH = cairo_image_surface_get_height(target);
}

// The new picture's cells shown in the scattered order, as many as the
// transition has progressed; a cell is cellW x cellH units, made whole
// pixels of the frame (at least one).
void PaintDissolve(cairo_t* cr, cairo_surface_t* from, cairo_surface_t* to, double p, double cellW, double cellH) {
  PaintAt(cr, from, 0, 0);
  const TPixelScale k = PixelScaleOf(cairo_get_target(cr));
  int PW, PH;
  FramePixels(cr, PW, PH);
  const int cw = std::clamp(int(std::lround(cellW * k.X)), 1, std::max(1, PW));
  const int ch = std::clamp(int(std::lround(cellH * k.Y)), 1, std::max(1, PH));
  const std::vector<std::uint8_t>& order = DissolveOrder(PW, PH, cw, ch);
  const int across = (PW + cw - 1) / cw;
  const int threshold = int(std::lround(p * 256.0));
  PaintMasked(cr, to, p, [&](int y, unsigned char* row) {
    const std::uint8_t* cells = order.data() + std::size_t(y / ch) * std::size_t(across);
    for (int x = 0; x < PW; ++x) row[x] = cells[x / cw] < threshold ? 0xFF : 0;
  });
}

// The new picture showing first where the old one is darkest (or, with
// lightsFirst, lightest), over a soft band of brightness; pixel by pixel of
// the frame's own pixels, which the old picture shares.
void PaintLumaFade(cairo_t* cr, cairo_surface_t* from, cairo_surface_t* to, double p, double soft, bool lightsFirst) {
  PaintAt(cr, from, 0, 0);
  int PW, PH;
  FramePixels(cr, PW, PH);
  const cairo_format_t format = cairo_image_surface_get_format(from);
  if ((format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) || cairo_image_surface_get_width(from) < PW ||
      cairo_image_surface_get_height(from) < PH) {
    PaintAt(cr, to, 0, 0, p);
    return;
  }
  cairo_surface_flush(from);
  const unsigned char* pixels = cairo_image_surface_get_data(from);
  const int fromStride = cairo_image_surface_get_stride(from);
  soft = std::max(soft, 0.01);
  // A pixel of brightness L (0..255) shows the new picture by
  // (p (1 + soft) - L / 255) / soft: none at the start, all at the end.
  const double lead = p * (1 + soft) * 255, scale = 255 / (soft * 255);
  PaintMasked(cr, to, p, [&](int y, unsigned char* row) {
    const auto* in = reinterpret_cast<const std::uint32_t*>(pixels + std::ptrdiff_t(y) * fromStride);
    for (int x = 0; x < PW; ++x) {
      const std::uint32_t v = in[x];
      double l = (299 * ((v >> 16) & 0xFF) + 587 * ((v >> 8) & 0xFF) + 114 * (v & 0xFF)) / 1000.0;
      if (lightsFirst) l = 255 - l;
      row[x] = std::uint8_t(std::clamp((lead - l) * scale, 0.0, 255.0) + 0.5);
    }
  });
}

// ---- Edges and shapes ----------------------------------------------------------------------

// The axis a movement in direction d runs along: x for left and right.
bool Across(Integer d) { return (d & 1) == 0; }
// Whether it runs towards the start of its axis (left, up).
bool Backwards(Integer d) { return (d & 3) < 2; }

// A rectangle from a to a + len along the axis of d, across the whole frame.
void AxisRect(cairo_t* cr, Integer d, double a, double len, int W, int H) {
  if (Across(d)) cairo_rectangle(cr, a, 0, len, H); else cairo_rectangle(cr, 0, a, W, len);
}

// The new picture through a soft edge soft pixels wide between the points
// (x0, y0), where it shows fully, and (x1, y1), where it ends; clipped to
// the current path.
void PaintThroughEdge(cairo_t* cr, cairo_surface_t* to, double x0, double y0, double x1, double y1) {
  CairoPatternPtr edge(cairo_pattern_create_linear(x0, y0, x1, y1));
  cairo_pattern_add_color_stop_rgba(edge.get(), 0, 0, 0, 0, 1);
  cairo_pattern_add_color_stop_rgba(edge.get(), 1, 0, 0, 0, 0);
  cairo_set_source_surface(cr, to, 0, 0);
  cairo_mask(cr, edge.get());
}

// n bands along the movement, each uncovered from its own edge; with a
// soft edge (pixels) the new picture fades in over that width behind it.
void PaintWipe(cairo_t* cr, cairo_surface_t* from, cairo_surface_t* to, double p, Integer d, int n, double soft,
               int W, int H) {
  PaintAt(cr, from, 0, 0);
  const TPixelScale px = PixelScaleOf(cairo_get_target(cr));
  const double L = Across(d) ? W : H, pixel = Across(d) ? px.X : px.Y;
  cairo_save(cr);
  if (soft <= 0) {
    for (int k = 0; k < n; ++k) {
      const double b0 = PieceEdge(k, n, L, pixel), b1 = PieceEdge(k + 1, n, L, pixel), len = (b1 - b0) * p;
      AxisRect(cr, d, Backwards(d) ? b1 - len : b0, len, W, H);  // left / up uncover from the far edge
    }
    cairo_clip(cr);
    PaintAt(cr, to, 0, 0);
  } else {
    for (int k = 0; k < n; ++k) {
      const double b0 = PieceEdge(k, n, L, pixel), b1 = PieceEdge(k + 1, n, L, pixel), run = (b1 - b0 + soft) * p;
      // The edge runs past the band's end by its own width, so that the
      // band ends all new.
      const double full = Backwards(d) ? b1 - run + soft : b0 + run - soft, end = Backwards(d) ? b1 - run : b0 + run;
      cairo_save(cr);
      AxisRect(cr, d, b0, b1 - b0, W, H);
      cairo_clip(cr);
      if (Across(d)) PaintThroughEdge(cr, to, full, 0, end, 0); else PaintThroughEdge(cr, to, 0, full, 0, end);
      cairo_restore(cr);
    }
  }
  cairo_restore(cr);
}

// An edge square to the frame's diagonal moving from a corner to the
// opposite one, soft over soft pixels (at least one).
void PaintDiagonalWipe(cairo_t* cr, cairo_surface_t* from, cairo_surface_t* to, double p, Integer d, double soft,
                       int W, int H) {
  PaintAt(cr, from, 0, 0);
  double x, y, nx, ny, length;
  DiagonalFrom(d, W, H, x, y, nx, ny, length);
  soft = std::max(soft, 1.0);
  const double end = p * (length + soft), full = end - soft;
  PaintThroughEdge(cr, to, x + full * nx, y + full * ny, x + end * nx, y + end * ny);
}

// Cells of about n across, each wiped in the movement's direction; every
// other cell starts when its neighbours are done.
void PaintChecker(cairo_t* cr, cairo_surface_t* from, cairo_surface_t* to, double p, Integer d, int n, int W, int H) {
  PaintAt(cr, from, 0, 0);
  const int rows = std::max(1, int(std::lround(n * double(H) / W)));
  const TPixelScale px = PixelScaleOf(cairo_get_target(cr));
  cairo_save(cr);
  for (int j = 0; j < rows; ++j)
    for (int i = 0; i < n; ++i) {
      const double q = std::clamp(2 * p - ((i + j) & 1), 0.0, 1.0);
      const double l = PieceEdge(i, n, W, px.X), r = PieceEdge(i + 1, n, W, px.X);
      const double t = PieceEdge(j, rows, H, px.Y), b = PieceEdge(j + 1, rows, H, px.Y);
      if (Across(d)) {
        const double len = (r - l) * q;
        cairo_rectangle(cr, Backwards(d) ? r - len : l, t, len, b - t);
      } else {
        const double len = (b - t) * q;
        cairo_rectangle(cr, l, Backwards(d) ? b - len : t, r - l, len);
      }
    }
  cairo_clip(cr);
  PaintAt(cr, to, 0, 0);
  cairo_restore(cr);
}

// n strips square to the movement's axis, each wiped across the whole frame,
// every other one from the far side.
void PaintComb(cairo_t* cr, cairo_surface_t* from, cairo_surface_t* to, double p, Integer d, int n, int W, int H) {
  PaintAt(cr, from, 0, 0);
  const double L = Across(d) ? W : H, S = Across(d) ? H : W, len = L * p;
  const TPixelScale px = PixelScaleOf(cairo_get_target(cr));
  const double pixel = Across(d) ? px.Y : px.X;
  cairo_save(cr);
  for (int k = 0; k < n; ++k) {
    const double s0 = PieceEdge(k, n, S, pixel), s1 = PieceEdge(k + 1, n, S, pixel);
    const double a = Backwards(k % 2 ? d + 2 : d) ? L - len : 0;
    if (Across(d)) cairo_rectangle(cr, a, s0, len, s1 - s0); else cairo_rectangle(cr, s0, a, s1 - s0, len);
  }
  cairo_clip(cr);
  PaintAt(cr, to, 0, 0);
  cairo_restore(cr);
}

// The new picture uncovered by hands turning about the frame's middle from
// the start angle of d (twelve o'clock, then three, six, nine): blades
// hands each sweeping its share of the turn, clockwise or back; or, as a
// fan, two hands sweeping apart.
void PaintSweep(cairo_t* cr, cairo_surface_t* from, cairo_surface_t* to, double p, Integer d, int blades,
                bool anticlockwise, bool fan, int W, int H) {
  PaintAt(cr, from, 0, 0);
  const double cx = W / 2.0, cy = H / 2.0, radius = std::hypot(W, H) / 2;
  const double a0 = -M_PI / 2 + (d & 3) * M_PI / 2;
  cairo_save(cr);
  if (fan) {
    cairo_move_to(cr, cx, cy);
    cairo_arc(cr, cx, cy, radius, a0 - M_PI * p, a0 + M_PI * p);
    cairo_close_path(cr);
  } else {
    const double share = 2 * M_PI / blades;
    for (int k = 0; k < blades; ++k) {
      const double a = a0 + k * share;
      cairo_move_to(cr, cx, cy);
      if (anticlockwise) cairo_arc_negative(cr, cx, cy, radius, a, a - share * p);
      else cairo_arc(cr, cx, cy, radius, a, a + share * p);
      cairo_close_path(cr);
    }
  }
  cairo_clip(cr);
  PaintAt(cr, to, 0, 0);
  cairo_restore(cr);
}

// The outline of a shape about (cx, cy) that covers the cw x ch cell round
// it at size k = 1 and shrinks to its middle at k = 0. Circles and stars
// and hearts keep their proportions; boxes, diamonds, ovals and crosses
// take the cell's.
void ShapePath(cairo_t* cr, TIrisShape shape, double cx, double cy, double cw, double ch, double k) {
  const double hw = cw / 2 * k, hh = ch / 2 * k, reach = std::hypot(cw, ch) / 2 * k;
  cairo_new_sub_path(cr);
  switch (shape) {
    case TIrisShape::Circle:
      cairo_arc(cr, cx, cy, reach, 0, 2 * M_PI);
      break;
    case TIrisShape::Box:
      cairo_rectangle(cr, cx - hw, cy - hh, 2 * hw, 2 * hh);
      break;
    case TIrisShape::Diamond:  // |x| / 2hw + |y| / 2hh <= 1 holds the cell's corners
      cairo_move_to(cr, cx, cy - 2 * hh);
      cairo_line_to(cr, cx + 2 * hw, cy);
      cairo_line_to(cr, cx, cy + 2 * hh);
      cairo_line_to(cr, cx - 2 * hw, cy);
      cairo_close_path(cr);
      break;
    case TIrisShape::Oval:  // through the cell's corners
      cairo_save(cr);
      cairo_translate(cr, cx, cy);
      cairo_scale(cr, std::max(hw * M_SQRT2, 1e-6), std::max(hh * M_SQRT2, 1e-6));
      cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
      cairo_restore(cr);
      break;
    case TIrisShape::Star: {
      // Five points, the inner ones at half the outer radius; the pentagon
      // of the inner points holds the cell once it is reach from the middle.
      const double outer = reach / (0.5 * std::cos(M_PI / 5));
      for (int i = 0; i < 10; ++i) {
        const double r = i % 2 ? outer / 2 : outer, a = -M_PI / 2 + i * M_PI / 5;
        cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
      }
      cairo_close_path(cr);
      break;
    }
    case TIrisShape::Heart: {
      // The heart curve x = 16 sin^3 t, y = -(13 cos t - 5 cos 2t - 2 cos 3t
      // - cos 4t) holds a disc of radius 8.2 round (0, 3.4).
      const double unit = reach / 8.2;
      for (int i = 0; i < 96; ++i) {
        const double t = i * 2 * M_PI / 96, st = std::sin(t);
        const double x = 16 * st * st * st;
        const double y = -(13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t));
        cairo_line_to(cr, cx + x * unit, cy + (y - 3.4) * unit);
      }
      cairo_close_path(cr);
      break;
    }
    case TIrisShape::Cross: {
      // Arms as wide as the cell once grown, and two and a half times as long.
      const double lx = 2.5 * hw, ly = 2.5 * hh;
      const double pts[12][2] = {{-hw, -ly}, {hw, -ly}, {hw, -hh}, {lx, -hh}, {lx, hh},  {hw, hh},
                                 {hw, ly},   {-hw, ly}, {-hw, hh}, {-lx, hh}, {-lx, -hh}, {-hw, -hh}};
      for (const auto& pt : pts) cairo_line_to(cr, cx + pt[0], cy + pt[1]);
      cairo_close_path(cr);
      break;
    }
  }
}

// n x n shapes, each growing from the middle of its cell until it covers
// the cell (with reverse: the old picture in shapes shrinking away). A
// soft circle fades the picture in over soft pixels at its rim.
void PaintIris(cairo_t* cr, cairo_surface_t* from, cairo_surface_t* to, double p, int n, const TTransitionStyle& st,
               double soft, int W, int H) {
  // Closing is opening played back with the pictures' parts swapped.
  cairo_surface_t* under = st.Reverse ? to : from;
  cairo_surface_t* shown = st.Reverse ? from : to;
  double k = st.Reverse ? 1 - p : p;
  // A star or a heart covers its cell only at well over twice the circle's
  // reach; growing slower at first, it is seen whole for longer.
  if (st.Shape == TIrisShape::Star || st.Shape == TIrisShape::Heart) k = std::pow(k, 1.5);
  PaintAt(cr, under, 0, 0);
  const double cw = double(W) / n, ch = double(H) / n;
  const TPixelScale px = PixelScaleOf(cairo_get_target(cr));
  cairo_save(cr);
  if (soft > 0 && st.Shape == TIrisShape::Circle) {
    const double reach = std::hypot(cw, ch) / 2, rim = k * (reach + soft);
    if (rim > 0)
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
          const double cx = (i + 0.5) * cw, cy = (j + 0.5) * ch;
          CairoPatternPtr glow(cairo_pattern_create_radial(cx, cy, 0, cx, cy, rim));
          cairo_pattern_add_color_stop_rgba(glow.get(), 0, 0, 0, 0, std::min(1.0, rim / soft));
          if (rim > soft) cairo_pattern_add_color_stop_rgba(glow.get(), (rim - soft) / rim, 0, 0, 0, 1);
          cairo_pattern_add_color_stop_rgba(glow.get(), 1, 0, 0, 0, 0);
          cairo_save(cr);
          const double l = PieceEdge(i, n, W, px.X), t = PieceEdge(j, n, H, px.Y);
          cairo_rectangle(cr, l, t, PieceEdge(i + 1, n, W, px.X) - l, PieceEdge(j + 1, n, H, px.Y) - t);
          cairo_clip(cr);
          cairo_set_source_surface(cr, shown, 0, 0);
          cairo_mask(cr, glow.get());
          cairo_restore(cr);
        }
  } else {
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) ShapePath(cr, st.Shape, (i + 0.5) * cw, (j + 0.5) * ch, cw, ch, k);
    cairo_clip(cr);
    PaintAt(cr, shown, 0, 0);
  }
  cairo_restore(cr);
}

// ---- Movements of the whole picture --------------------------------------------------------

// Picture s squeezed into the rectangle (x, y, w, h) of the frame.
void PaintSqueezed(cairo_t* cr, cairo_surface_t* s, double x, double y, double w, double h, int W, int H) {
  if (w < 0.5 || h < 0.5) return;
  cairo_save(cr);
  cairo_rectangle(cr, x, y, w, h);
  cairo_clip(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, w / W, h / H);
  cairo_set_source_surface(cr, s, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
  cairo_paint(cr);
  cairo_restore(cr);
}

// The old picture squeezed towards the side the movement goes to while the
// new one stretches in behind it from the other side.
void DrawSqueeze(cairo_t* cr, cairo_surface_t* from, cairo_surface_t* to, double p, Integer d, int W, int H) {
  // The seam on a whole pixel of the frame.
  const double pixel = Across(d) ? PixelScaleOf(cairo_get_target(cr)).X : PixelScaleOf(cairo_get_target(cr)).Y;
  const double L = Across(d) ? W : H, old = std::round(L * pixel * (1 - p)) / pixel;
  const double oldAt = Backwards(d) ? 0 : L - old, newAt = Backwards(d) ? old : 0;
  if (Across(d)) {
    PaintSqueezed(cr, from, oldAt, 0, old, H, W, H);
    PaintSqueezed(cr, to, newAt, 0, W - old, H, W, H);
  } else {
    PaintSqueezed(cr, from, 0, oldAt, W, old, W, H);
    PaintSqueezed(cr, to, 0, newAt, W, H - old, W, H);
  }
}

// The new picture growing out of the frame's middle over the old one,
// turning clockwise turns times on the way and ending upright (with
// reverse: the old picture shrinking into the middle over the new one).
void DrawGrow(cairo_t* cr, cairo_surface_t* from, cairo_surface_t* to, double p, const TTransitionStyle& st, int W,
              int H) {
  cairo_surface_t* under = st.Reverse ? to : from;
  cairo_surface_t* moving = st.Reverse ? from : to;
  const double size = st.Reverse ? 1 - p : p;
  PaintAt(cr, under, 0, 0);
  if (size < 1e-3) return;
  cairo_save(cr);
  cairo_translate(cr, W / 2.0, H / 2.0);
  cairo_rotate(cr, st.Turns * 2 * M_PI * (1 - size));
  cairo_scale(cr, size, size);
  cairo_translate(cr, -W / 2.0, -H / 2.0);
  cairo_set_source_surface(cr, moving, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
  cairo_rectangle(cr, 0, 0, W, H);
  cairo_fill(cr);
  cairo_restore(cr);
}

}  // namespace

void ComposeTransition(cairo_t* cr, const TPlanPicture& into, cairo_surface_t* from, cairo_surface_t* to, double p,
                       int W, int H) {
  const Integer d = into.Direction;
  const TTransitionStyle& st = into.TransitionStyle;
  // The entry's own pieces (or usual when it names none) times the
  // element's division.
  const int division = int(std::clamp<Integer>(into.Division, 1, 16));
  const auto pieces = [&](int usual) {
    return std::clamp((st.Pieces > 0 ? int(std::min<Integer>(st.Pieces, 64)) : usual) * division, 1, 128);
  };
  const int n = pieces(1);
  const double soft = std::max(0.0, st.Soft) * W;
  p = std::clamp(p, 0.0, 1.0);
  switch (into.Transition) {
    case TTransitionKind::CrossFade:
      if (from) PaintAt(cr, from, 0, 0);
      PaintAt(cr, to, 0, 0, p);
      break;
    case TTransitionKind::Dissolve: {
      // Cells of about two pixels of a 720-wide frame, or st.Pieces across.
      const double cell = W / (st.Pieces > 0 ? double(st.Pieces) : 360.0);
      PaintDissolve(cr, from, to, p, cell, cell);
      break;
    }
    case TTransitionKind::RandomBars: {
      // Bars across the movement's axis: rows for left and right.
      const int bars = pieces(60);
      if (Across(d)) PaintDissolve(cr, from, to, p, W, double(H) / bars);
      else PaintDissolve(cr, from, to, p, double(W) / bars, H);
      break;
    }
    case TTransitionKind::LumaFade:
      PaintLumaFade(cr, from, to, p, st.Soft, st.Reverse);
      break;
    case TTransitionKind::FlashWhite:
    case TTransitionKind::ThroughBlack: {
      const double v = into.Transition == TTransitionKind::FlashWhite ? 1.0 : 0.0;
      PaintAt(cr, p < 0.5 ? from : to, 0, 0);
      cairo_set_source_rgba(cr, v, v, v, p < 0.5 ? p * 2 : (1 - p) * 2);
      cairo_paint(cr);
      break;
    }
    case TTransitionKind::Wipe:
      PaintWipe(cr, from, to, p, d, n, soft, W, H);
      break;
    case TTransitionKind::DiagonalWipe:
      PaintDiagonalWipe(cr, from, to, p, d, soft, W, H);
      break;
    case TTransitionKind::Checker:
      PaintChecker(cr, from, to, p, d, pieces(8), W, H);
      break;
    case TTransitionKind::Comb:
      PaintComb(cr, from, to, p, d, pieces(8), W, H);
      break;
    case TTransitionKind::Iris:
      PaintIris(cr, from, to, p, n, st, soft, W, H);
      break;
    case TTransitionKind::Clock:
      PaintSweep(cr, from, to, p, d, n, st.Reverse, false, W, H);
      break;
    case TTransitionKind::Fan:
      PaintSweep(cr, from, to, p, d, 1, false, true, W, H);
      break;
    case TTransitionKind::SlideIn:
    case TTransitionKind::SlideOut:
    case TTransitionKind::Push: {
      if (n == 1) {
        DrawSlide(cr, into.Transition, from, to, p, d, W, H);
        break;
      }
      // n strips along the movement, moving alternately one way and back.
      const bool across = Across(d);
      const TPixelScale px = PixelScaleOf(cairo_get_target(cr));
      const double L = across ? H : W, pixel = across ? px.Y : px.X;
      for (int k = 0; k < n; ++k) {
        const double b0 = PieceEdge(k, n, L, pixel), b1 = PieceEdge(k + 1, n, L, pixel);
        cairo_save(cr);
        if (across) cairo_rectangle(cr, 0, b0, W, b1 - b0); else cairo_rectangle(cr, b0, 0, b1 - b0, H);
        cairo_clip(cr);
        DrawSlide(cr, into.Transition, from, to, p, k % 2 ? (d + 2) & 3 : d, W, H);
        cairo_restore(cr);
      }
      break;
    }
    case TTransitionKind::Squeeze:
      DrawSqueeze(cr, from, to, p, d, W, H);
      break;
    case TTransitionKind::SplitOpen:
    case TTransitionKind::SplitClose: {
      PaintAt(cr, from, 0, 0);
      cairo_save(cr);
      const bool vertical = (d & 1) == 0;
      const double L = vertical ? W : H;
      const double band = L * p;
      auto rect = [&](double a, double len) {
        if (vertical) cairo_rectangle(cr, a, 0, len, H); else cairo_rectangle(cr, 0, a, W, len);
      };
      if (into.Transition == TTransitionKind::SplitOpen) {
        rect((L - band) / 2, band);
      } else {
        rect(0, band / 2);
        rect(L - band / 2, band / 2);
      }
      cairo_clip(cr);
      PaintAt(cr, to, 0, 0);
      cairo_restore(cr);
      break;
    }
    case TTransitionKind::Cube:
      DrawCube(cr, from, to, p, d, W, H);
      break;
    case TTransitionKind::PageCurl:
      DrawPageCurl(cr, from, to, p, d, W, H);
      break;
    case TTransitionKind::Flip:
      DrawFlip(cr, from, to, p, d, W, H);
      break;
    case TTransitionKind::Door:
      DrawDoor(cr, from, to, p, d, W, H);
      break;
    case TTransitionKind::Swing:
      DrawSwing(cr, from, to, p, d, W, H);
      break;
    case TTransitionKind::PageTurn:
      DrawPageTurn(cr, from, to, p, d, W, H);
      break;
    case TTransitionKind::ZoomIn:
      // Zooming out is zooming in played back with the pictures swapped:
      // the new one shrinks from three times its size as it fades in.
      if (st.Reverse) DrawZoomIn(cr, to, from, 1 - p, n, W, H);
      else DrawZoomIn(cr, from, to, p, n, W, H);
      break;
    case TTransitionKind::Grow:
      DrawGrow(cr, from, to, p, st, W, H);
      break;
  }
}

}  // namespace render
