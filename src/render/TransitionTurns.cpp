// The turning transitions: faces in perspective (cube, flip, door, swing)
// and the page rolled away (page curl and page turn).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "render/TransitionDrawing.h"

namespace render {

namespace {

// The stage behind the 3D drawings.
void PaintStage(cairo_t* cr) {
  cairo_save(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
}

// The picture s darkened by amount (0..1): the shading of a turned
// face. Holds a darkened copy, or nothing (the picture itself serves) when
// the amount is nil or the copy cannot be made.
struct TShaded {
  CairoSurfacePtr Copy;
  cairo_surface_t* Get(cairo_surface_t* original) const { return Copy ? Copy.get() : original; }
};
void Shade(TShaded& out, cairo_surface_t* s, double amount) {
  if (amount <= 0.004) return;
  // Its own pixels and scale: a copy, not a resampling.
  CairoSurfacePtr copy = SurfaceLike(s, CAIRO_FORMAT_ARGB32);
  if (!copy) return;
  {
    CairoPtr c(cairo_create(copy.get()));
    cairo_set_source_surface(c.get(), s, 0, 0);
    cairo_paint(c.get());
    cairo_set_source_rgba(c.get(), 0, 0, 0, std::min(amount, 1.0));
    cairo_paint(c.get());
  }
  cairo_surface_flush(copy.get());
  out.Copy = std::move(copy);
}

// A surface pattern sampled smoothly, transparent outside the picture (which
// gives the edges of the moving faces their soft border).
CairoPatternPtr SmoothPattern(cairo_surface_t* s) {
  CairoPatternPtr pattern(cairo_pattern_create_for_surface(s));
  cairo_pattern_set_filter(pattern.get(), CAIRO_FILTER_BILINEAR);
  return pattern;
}

// ---- Perspective faces ---------------------------------------------------------------------
//
// The turning drawings are worked out for one movement, towards the left
// along x, in a frame of Width x Height ("across" and "along the axis");
// Map carries that frame onto the real one for the direction (mirrored for
// the right, transposed for up and down), for the faces and the pictures
// alike, so that the pictures themselves are never mirrored or turned.

struct TAxisFrame {
  cairo_matrix_t Map;
  double Width, Height;
  double Pixel;  // the frame's pixels per unit across the axis frame
};

TAxisFrame AxisFrame(Integer d, int W, int H, const TPixelScale& k) {
  TAxisFrame f;
  switch (d & 3) {
    case 0:
      cairo_matrix_init_identity(&f.Map);
      f.Width = W, f.Height = H, f.Pixel = k.X;
      break;
    case 2:  // x -> W - x
      cairo_matrix_init(&f.Map, -1, 0, 0, 1, W, 0);
      f.Width = W, f.Height = H, f.Pixel = k.X;
      break;
    case 1:  // (x, y) -> (y, x): the movement goes up
      cairo_matrix_init(&f.Map, 0, 1, 1, 0, 0, 0);
      f.Width = H, f.Height = W, f.Pixel = k.Y;
      break;
    default:  // (x, y) -> (y, H - x): the movement goes down
      cairo_matrix_init(&f.Map, 0, -1, 1, 0, 0, H);
      f.Width = H, f.Height = W, f.Pixel = k.Y;
      break;
  }
  return f;
}

// A flat picture standing in space before a camera on the frame's centre:
// its columns U0..U1 lie along a straight line from (X0, Z0) to (X1, Z1),
// x across from the centre and z the depth, where depth Focal draws at the
// picture's own size. Column U0 is the face's left edge seen from its front.
struct TFace {
  double U0, X0, Z0;
  double U1, X1, Z1;
};

// Draws the face in thin strips across, each strip an affine copy of its
// columns with the scale of its depth: perspective out of affine pieces.
// cr's user space is the axis frame; pattern samples the real picture.
void DrawFace(cairo_t* cr, const TAxisFrame& af, cairo_pattern_t* pattern, const TFace& f, double focal) {
  const double cx = af.Width / 2, cy = af.Height / 2;
  if (f.Z0 <= 0 || f.Z1 <= 0 || f.U1 <= f.U0) return;
  // The columns run left to right on a face turned towards the camera; a
  // face seen from behind (the cube's side still hidden) is not drawn.
  const double sx0 = cx + focal * f.X0 / f.Z0, sx1 = cx + focal * f.X1 / f.Z1;
  const double lo = std::max(0.0, sx0), hi = std::min(af.Width, sx1);
  if (hi - lo < 0.25) return;
  const double du = f.U1 - f.U0, dx = f.X1 - f.X0, dz = f.Z1 - f.Z0;
  // Thin enough that the bend of the edges inside a strip stays under a
  // pixel, few enough to stay quick on large frames; whole pixels of the
  // frame, so that neighbouring strips meet without a blended seam.
  const double pixels = af.Width * af.Pixel;
  const double step = std::clamp(std::floor(pixels / 640), 2.0, 4.0) / af.Pixel;
  for (double a = std::floor(lo / step) * step; a < hi; a += step) {
    const double x0 = std::max(a, lo), x1 = std::min(a + step, hi);
    if (x1 - x0 <= 0) continue;
    // The column under the strip's middle, and the slope and scale there.
    const double e = ((x0 + x1) / 2 - cx) / focal;
    const double den = e * dz - dx;
    if (std::fabs(den) < 1e-9) continue;
    const double q = std::clamp((f.X0 - e * f.Z0) / den, 0.0, 1.0);
    const double x = f.X0 + dx * q, z = f.Z0 + dz * q;
    const double u = f.U0 + du * q;
    const double s = focal / z;
    double k = focal * (dx * z - x * dz) / (z * z * du);
    if (std::fabs(k) < 1e-3) k = k < 0 ? -1e-3 : 1e-3;
    // Column u -> screen x; rows scale about the centre line.
    cairo_matrix_t toScreen;
    cairo_matrix_init(&toScreen, k, 0, 0, s, cx + focal * x / z - k * u, cy - s * cy);
    cairo_matrix_t fromScreen = toScreen;
    if (cairo_matrix_invert(&fromScreen) != CAIRO_STATUS_SUCCESS) continue;
    cairo_matrix_t sample;  // axis-frame screen -> axis-frame picture -> real picture
    cairo_matrix_multiply(&sample, &fromScreen, &af.Map);
    cairo_pattern_set_matrix(pattern, &sample);
    cairo_set_source(cr, pattern);
    cairo_rectangle(cr, x0, 0, x1 - x0, af.Height);
    cairo_fill(cr);
  }
}

// Sets cr's user space to the axis frame of direction d.
struct TInAxisFrame {
  cairo_t* Cr;
  TInAxisFrame(cairo_t* cr, const TAxisFrame& af) : Cr(cr) {
    cairo_save(cr);
    cairo_transform(cr, &af.Map);
  }
  ~TInAxisFrame() { cairo_restore(Cr); }
};

// How far the camera stands from the pictures, in widths across: nearer
// gives stronger perspective.
constexpr double kFocalWidths = 1.5;

}  // namespace

// The old picture on the front of a cube, the new one on its side coming
// in; the cube steps back while it turns so that its nearest edge keeps the
// frame's height.
void DrawCube(cairo_t* cr, cairo_surface_t* from, cairo_surface_t* to, double p, Integer d, int W, int H) {
  PaintStage(cr);
  const TAxisFrame af = AxisFrame(d, W, H, PixelScaleOf(cairo_get_target(cr)));
  const double a = af.Width / 2, focal = kFocalWidths * af.Width;
  const double th = p * M_PI / 2, c = std::cos(th), s = std::sin(th);
  const double back = focal + a + a * (c + s - 1);  // depth of the cube's middle
  TShaded dimFrom, dimTo;  // a face darkens as it turns away
  Shade(dimFrom, from, 0.45 * s);
  Shade(dimTo, to, 0.45 * c);
  CairoPatternPtr old = SmoothPattern(dimFrom.Get(from)), neu = SmoothPattern(dimTo.Get(to));
  TInAxisFrame in(cr, af);
  // Front face: column u at (u - a, -a) turned by th; side face: (a, u - a).
  DrawFace(cr, af, old.get(), {0, -a * c - a * s, back + a * s - a * c, af.Width, a * c - a * s, back - a * s - a * c},
           focal);
  DrawFace(cr, af, neu.get(), {0, a * c - a * s, back - a * s - a * c, af.Width, a * c + a * s, back - a * s + a * c},
           focal);
}

// The picture turned over about its middle line; past half way its back,
// the new picture, shows. It steps back so that its nearer edge keeps the
// frame's size.
void DrawFlip(cairo_t* cr, cairo_surface_t* from, cairo_surface_t* to, double p, Integer d, int W, int H) {
  PaintStage(cr);
  const TAxisFrame af = AxisFrame(d, W, H, PixelScaleOf(cairo_get_target(cr)));
  const double a = af.Width / 2, focal = kFocalWidths * af.Width;
  const double th = p * M_PI, c = std::cos(th), s = std::sin(th);
  const bool front = p < 0.5;
  TShaded dim;
  Shade(dim, front ? from : to, 0.4 * s);
  CairoPatternPtr face = SmoothPattern(dim.Get(front ? from : to));
  TInAxisFrame in(cr, af);
  const double z = focal + a * s;
  // Column u of the front at x = u - a; the back's columns run the other way.
  if (front)
    DrawFace(cr, af, face.get(), {0, -a * c, z + a * s, af.Width, a * c, z - a * s}, focal);
  else
    DrawFace(cr, af, face.get(), {0, a * c, z - a * s, af.Width, -a * c, z + a * s}, focal);
}

namespace {

// The old picture swinging away from the viewer over the new one, on hinges
// at the frame's sides: as two door halves, or whole on the side the
// movement goes to (the left, towards the left) like a single door.
void DrawHinged(cairo_t* cr, cairo_surface_t* from, cairo_surface_t* to, double p, Integer d, int W, int H,
                bool halves) {
  PaintAt(cr, to, 0, 0);
  const TAxisFrame af = AxisFrame(d, W, H, PixelScaleOf(cairo_get_target(cr)));
  const double a = af.Width / 2, focal = kFocalWidths * af.Width;
  const double th = p * M_PI / 2, c = std::cos(th), s = std::sin(th);
  TShaded dim;
  Shade(dim, from, 0.5 * s);
  CairoPatternPtr leaf = SmoothPattern(dim.Get(from));
  TInAxisFrame in(cr, af);
  if (halves) {
    DrawFace(cr, af, leaf.get(), {0, -a, focal, a, -a + a * c, focal + a * s}, focal);
    DrawFace(cr, af, leaf.get(), {a, a - a * c, focal + a * s, af.Width, a, focal}, focal);
  } else {
    DrawFace(cr, af, leaf.get(), {0, -a, focal, af.Width, -a + af.Width * c, focal + af.Width * s}, focal);
  }
}

}  // namespace

void DrawDoor(cairo_t* cr, cairo_surface_t* from, cairo_surface_t* to, double p, Integer d, int W, int H) {
  DrawHinged(cr, from, to, p, d, W, H, true);
}

void DrawSwing(cairo_t* cr, cairo_surface_t* from, cairo_surface_t* to, double p, Integer d, int W, int H) {
  DrawHinged(cr, from, to, p, d, W, H, false);
}

namespace {

// ---- Page curl -----------------------------------------------------------------------------
//
// The old picture rolls up from a corner towards the opposite one (or from
// a side towards the opposite side) around a cylinder lying on it, the fold
// line square to the way it rolls. Along that way (s, from the corner or
// the side's line) the roll sits over [t - R, t]: the
// page from s = t back to t - pi R wraps round it (its front below, its
// back on top), and the rest of the peeled page lies flat on top of the roll
// face down, reflected over the fold; the new picture shows where the page
// has left.

struct TCurl {
  double C0x, C0y;  // the peeled corner, or a point of the peeled side
  double Nx, Ny;    // unit, the way the page rolls
  double Length;    // of the frame along that way

  // The band s0 <= s <= s1 across the frame.
  void Band(cairo_t* cr, double s0, double s1) const {
    const double e = 2 * Length, mx = -Ny * e, my = Nx * e;
    cairo_move_to(cr, C0x + s0 * Nx - mx, C0y + s0 * Ny - my);
    cairo_line_to(cr, C0x + s1 * Nx - mx, C0y + s1 * Ny - my);
    cairo_line_to(cr, C0x + s1 * Nx + mx, C0y + s1 * Ny + my);
    cairo_line_to(cr, C0x + s0 * Nx + mx, C0y + s0 * Ny + my);
    cairo_close_path(cr);
  }
  // Sampling for the picture reflected over the line s = mid (screen ->
  // picture; a reflection is its own inverse).
  cairo_matrix_t Reflection(double mid) const {
    const double shift = 2 * (C0x * Nx + C0y * Ny + mid);
    cairo_matrix_t m;
    cairo_matrix_init(&m, 1 - 2 * Nx * Nx, -2 * Nx * Ny, -2 * Nx * Ny, 1 - 2 * Ny * Ny, shift * Nx, shift * Ny);
    return m;
  }
};

// The pixels of a picture for sampling (premultiplied 0xAARRGGBB).
struct TPixels {
  const unsigned char* Data = nullptr;
  int Stride = 0, Width = 0, Height = 0;
  bool Opaque = false;  // no alpha kept: every pixel counts as opaque

  explicit TPixels(cairo_surface_t* s) {
    const cairo_format_t f = cairo_image_surface_get_format(s);
    if (f != CAIRO_FORMAT_ARGB32 && f != CAIRO_FORMAT_RGB24) return;
    cairo_surface_flush(s);
    Data = cairo_image_surface_get_data(s);
    Stride = cairo_image_surface_get_stride(s);
    Width = cairo_image_surface_get_width(s);
    Height = cairo_image_surface_get_height(s);
    Opaque = f == CAIRO_FORMAT_RGB24;
  }
  std::uint32_t At(int x, int y) const {
    const std::uint32_t v = reinterpret_cast<const std::uint32_t*>(Data + std::size_t(y) * Stride)[x];
    return Opaque ? v | 0xFF000000u : v;
  }
  // a + (b - a) * w / 256 in every channel, two channels at a time.
  static std::uint32_t Mix(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
    const std::uint32_t rb = (((a & 0x00FF00FFu) * (256 - w) + (b & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
    const std::uint32_t ag = ((((a >> 8) & 0x00FF00FFu) * (256 - w) + ((b >> 8) & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
    return rb | (ag << 8);
  }
  // The colour at (x, y) (pixel edges on whole numbers) sampled smoothly,
  // veiled with white (0..1), its colour channels then times keep, all
  // times how much of a pixel there falls on the picture (alpha, r, g, b).
  // False when none does.
  bool Sample(double x, double y, double keep, double veil, float out[4]) const {
    const double cover = std::clamp(std::min(x, Width - x) + 0.5, 0.0, 1.0) *
                         std::clamp(std::min(y, Height - y) + 0.5, 0.0, 1.0);
    if (cover <= 0) return false;
    const double fx = x - 0.5, fy = y - 0.5;
    const int ix = int(std::floor(fx)), iy = int(std::floor(fy));
    const auto wx = std::uint32_t((fx - ix) * 256 + 0.5), wy = std::uint32_t((fy - iy) * 256 + 0.5);
    const int x0 = std::clamp(ix, 0, Width - 1), x1 = std::clamp(ix + 1, 0, Width - 1);
    const int y0 = std::clamp(iy, 0, Height - 1), y1 = std::clamp(iy + 1, 0, Height - 1);
    const std::uint32_t v = Mix(Mix(At(x0, y0), At(x1, y0), wx), Mix(At(x0, y1), At(x1, y1), wx), wy);
    const float a = float(v >> 24), c = float(cover), k = float(keep) * c;
    const float lift = a * float(veil), stay = float(1 - veil);
    out[0] = a * c;
    for (int ch = 1; ch < 4; ++ch) out[ch] = (float((v >> (24 - 8 * ch)) & 0xFF) * stay + lift) * k;
    return true;
  }
};

// How much white lightens the back of the page.
constexpr double kPageBackVeil = 0.55;

// The roll of the page curl, pixel by pixel over its band [t - R, t): the
// back of the page over the roll's top (the lighter picture), and below it
// the front where the page starts to lift; both darken towards the roll's
// outer edge, which faces away from the viewer. The band is laid out in
// the frame's units and filled on the frame's own pixels (k of them per
// unit), sampling the page's pixels (kf per unit).
void DrawRoll(cairo_t* cr, const TCurl& c, cairo_surface_t* from, double t, double R, int W, int H) {
  const TPixels page(from);
  if (!page.Data) return;
  const TPixelScale k = PixelScaleOf(cairo_get_target(cr)), kf = PixelScaleOf(from);
  const int PW = int(std::lround(W * k.X)), PH = int(std::lround(H * k.Y));
  // The band's pixels, row by row: s = rowS + px Nx within [t - R, t), px
  // the middle of pixel x in units.
  auto span = [&](int y, int& xs, int& xe, double& rowS) {
    rowS = ((y + 0.5) / k.Y - c.C0y) * c.Ny - c.C0x * c.Nx;
    if (std::fabs(c.Nx) < 1e-9) {  // rolling up or down: a row lies in the band whole or not at all
      const bool in = rowS >= t - R && rowS < t;
      xs = in ? 0 : PW;
      xe = in ? PW - 1 : 0;
      return;
    }
    double xa = (t - R - rowS) / c.Nx * k.X, xb = (t - rowS) / c.Nx * k.X;
    if (xa > xb) std::swap(xa, xb);
    xs = std::max(0, int(std::floor(xa)));
    xe = std::min(PW - 1, int(std::ceil(xb)));
  };
  int top = PH, bottom = -1, left = PW, right = -1;
  for (int y = 0; y < PH; ++y) {
    int xs, xe;
    double rowS;
    span(y, xs, xe, rowS);
    if (xs > xe) continue;
    top = std::min(top, y), bottom = y;
    left = std::min(left, xs), right = std::max(right, xe);
  }
  if (bottom < 0) return;
  CairoSurfacePtr roll(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, right - left + 1, bottom - top + 1));
  if (cairo_surface_status(roll.get()) != CAIRO_STATUS_SUCCESS) return;  // starts transparent
  if (!k.Square()) cairo_surface_set_device_scale(roll.get(), k.X, k.Y);
  cairo_surface_flush(roll.get());
  unsigned char* data = cairo_image_surface_get_data(roll.get());
  const int stride = cairo_image_surface_get_stride(roll.get());
  for (int y = top; y <= bottom; ++y) {
    int xs, xe;
    double rowS;
    span(y, xs, xe, rowS);
    const double py = (y + 0.5) / k.Y;
    auto* row = reinterpret_cast<std::uint32_t*>(data + std::size_t(y - top) * stride);
    for (int x = xs; x <= xe; ++x) {
      const double px = (x + 0.5) / k.X, sd = rowS + px * c.Nx;
      if (sd < t - R || sd >= t) continue;
      const double rise = std::min(1.0, (t - sd) / R);
      const double lower = std::asin(rise);  // turn round the roll, front half
      const double keep = 1 - 0.4 * rise;
      float f[4] = {0, 0, 0, 0}, b[4] = {0, 0, 0, 0};
      const double sf = sd - (t - R * lower), sb = sd - (t - R * (M_PI - lower));  // back along the diagonal
      const bool hasFront = page.Sample((px - sf * c.Nx) * kf.X, (py - sf * c.Ny) * kf.Y, keep, 0, f);
      const bool hasBack = page.Sample((px - sb * c.Nx) * kf.X, (py - sb * c.Ny) * kf.Y, keep, kPageBackVeil, b);
      if (!hasFront && !hasBack) continue;
      const float under = 1 - b[0] / 255;
      const float alpha = std::clamp(b[0] + f[0] * under + 0.5f, 0.0f, 255.0f);
      std::uint32_t v = std::uint32_t(alpha);
      for (int ch = 1; ch < 4; ++ch)  // premultiplied: no channel above alpha
        v = (v << 8) | std::uint32_t(std::clamp(b[ch] + f[ch] * under + 0.5f, 0.0f, alpha));
      row[x - left] = v;
    }
  }
  cairo_surface_mark_dirty(roll.get());
  PaintAt(cr, roll.get(), left / k.X, top / k.Y);
}

// Rolls the page c away, progress p.
void DrawRolledPage(cairo_t* cr, const TCurl& c, cairo_surface_t* from, cairo_surface_t* to, double p, int W, int H) {
  const double R = 0.12 * std::min(W, H);
  const double t = p * (c.Length + R);  // the roll has left the frame at p = 1
  if (t <= 0) {
    PaintAt(cr, from, 0, 0);
    return;
  }
  PaintAt(cr, to, 0, 0);
  // The roll's shadow on the uncovered picture.
  {
    const double s0 = t - 1.5 * R, s1 = t - R;
    CairoPatternPtr g(cairo_pattern_create_linear(c.C0x + s0 * c.Nx, c.C0y + s0 * c.Ny, c.C0x + s1 * c.Nx,
                                                  c.C0y + s1 * c.Ny));
    cairo_pattern_add_color_stop_rgba(g.get(), 0, 0, 0, 0, 0);
    cairo_pattern_add_color_stop_rgba(g.get(), 1, 0, 0, 0, 0.5);
    cairo_save(cr);
    c.Band(cr, s0, t);
    cairo_clip(cr);
    cairo_set_source(cr, g.get());
    cairo_paint(cr);
    cairo_restore(cr);
  }
  // The page still lying flat; its edge takes whole pixels, as the roll
  // does, so that no blended seam shows where the two meet.
  cairo_save(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  c.Band(cr, t, c.Length + 1);
  cairo_clip(cr);
  PaintAt(cr, from, 0, 0);
  cairo_restore(cr);
  DrawRoll(cr, c, from, t, R, W, H);
  // The peeled page lying on top, face down: the frame reflected over the
  // middle of the roll, its back lighter, with a faint shadow a little
  // beyond it.
  if (t - M_PI * R > 0) {
    const double mid = t - M_PI * R / 2;  // page s = t - pi R lies at the roll's top, s = t
    auto flap = [&](double dx, double dy) {
      const double corners[4][2] = {{0, 0}, {double(W), 0}, {double(W), double(H)}, {0, double(H)}};
      for (const auto& k : corners) {
        const double off = 2 * ((k[0] - c.C0x) * c.Nx + (k[1] - c.C0y) * c.Ny - mid);
        cairo_line_to(cr, k[0] - off * c.Nx + dx, k[1] - off * c.Ny + dy);
      }
      cairo_close_path(cr);
    };
    cairo_save(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);  // meets the roll's pixels
    c.Band(cr, t, c.Length + 1);
    cairo_clip(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    flap(0.05 * R, 0.05 * R);  // light from the upper left
    cairo_set_source_rgba(cr, 0, 0, 0, 0.2);
    cairo_fill(cr);
    CairoPatternPtr page = SmoothPattern(from);
    const cairo_matrix_t m = c.Reflection(mid);
    cairo_pattern_set_matrix(page.get(), &m);
    flap(0, 0);
    cairo_set_source(cr, page.get());
    cairo_fill_preserve(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, kPageBackVeil);
    cairo_fill(cr);
    cairo_restore(cr);
  }
}

}  // namespace

void DrawPageCurl(cairo_t* cr, cairo_surface_t* from, cairo_surface_t* to, double p, Integer d, int W, int H) {
  // The peeled corner turns with the movement.
  TCurl c;
  DiagonalFrom(d, W, H, c.C0x, c.C0y, c.Nx, c.Ny, c.Length);
  DrawRolledPage(cr, c, from, to, p, W, H);
}

// The old picture rolled from the side opposite the movement towards the
// side it goes to, the fold line parallel to both.
void DrawPageTurn(cairo_t* cr, cairo_surface_t* from, cairo_surface_t* to, double p, Integer d, int W, int H) {
  TCurl c;
  const bool across = (d & 1) == 0;
  c.Length = across ? W : H;
  c.Nx = across ? ((d & 3) == 0 ? -1 : 1) : 0;
  c.Ny = across ? 0 : ((d & 3) == 1 ? -1 : 1);
  c.C0x = c.Nx < 0 ? W : 0;  // the line s = 0 is the side the page leaves from
  c.C0y = c.Ny < 0 ? H : 0;
  DrawRolledPage(cr, c, from, to, p, W, H);
}

}  // namespace render
