// The blank slides' fills, quarter turns and flips, and the red-eye
// correction of the pixel module (see PhotoFilters.h).
#include <algorithm>
#include <cmath>

#include "filters/PhotoFilters.h"

namespace filters {

namespace {

inline std::uint32_t Mix(std::uint32_t a, std::uint32_t b, double t) {
  std::uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const double va = (a >> shift) & 0xFF, vb = (b >> shift) & 0xFF;
    out |= std::uint32_t(std::lround(va + (vb - va) * t)) << shift;
  }
  return out;
}

// Position 0..1 along the pattern of the pixel centre (u, v), each 0..1 across the picture.
double Along(TFillDirection d, double u, double v) {
  const double dx = std::abs(u - 0.5) * 2, dy = std::abs(v - 0.5) * 2;
  switch (d) {
    case TFillDirection::LeftToRight: return u;
    case TFillDirection::RightToLeft: return 1 - u;
    case TFillDirection::TopToBottom: return v;
    case TFillDirection::BottomToTop: return 1 - v;
    case TFillDirection::TopLeftToBottomRight: return (u + v) / 2;
    case TFillDirection::BottomRightToTopLeft: return 1 - (u + v) / 2;
    case TFillDirection::TopRightToBottomLeft: return ((1 - u) + v) / 2;
    case TFillDirection::BottomLeftToTopRight: return (u + (1 - v)) / 2;
    case TFillDirection::OutsideInSquare: return 1 - std::max(dx, dy);
    case TFillDirection::InsideOutSquare: return std::max(dx, dy);
    // The circle's rim passes through the corners.
    case TFillDirection::OutsideInCircle: return 1 - std::min(1.0, std::hypot(dx, dy) / std::sqrt(2.0));
    case TFillDirection::InsideOutCircle: return std::min(1.0, std::hypot(dx, dy) / std::sqrt(2.0));
  }
  return u;
}

}  // namespace

int DirectionOfListItem(int item) {
  if (item == 6) return 7;
  if (item == 7) return 6;
  return item >= 0 && item < FillDirectionCount ? item : 0;
}

int ListItemOfDirection(int direction) { return DirectionOfListItem(direction); }

void FillBlank(const TFill& fill, const TPixelBuffer& b, const TFilterGeometry& g) {
  if (!b.Data) return;
  if (fill.Type != TFillType::Gradient) {
    for (int y = 0; y < b.Height; ++y) std::fill_n(b.Row(y), b.Width, fill.Colors[0]);
    return;
  }
  const auto d = static_cast<TFillDirection>(fill.Direction >= 0 && fill.Direction < FillDirectionCount
                                                  ? fill.Direction : 0);
  const double w = std::max(1, g.FullWidth), h = std::max(1, g.FullHeight);
  for (int y = 0; y < b.Height; ++y) {
    std::uint32_t* row = b.Row(y);
    const double v = (y + g.Top + 0.5) / h;
    for (int x = 0; x < b.Width; ++x) {
      const double t = std::clamp(Along(d, (x + g.Left + 0.5) / w, v), 0.0, 1.0);
      row[x] = t < 0.5 ? Mix(fill.Colors[0], fill.Colors[1], t * 2) : Mix(fill.Colors[1], fill.Colors[2], t * 2 - 1);
    }
  }
}

// A code is a number of quarter turns to the right followed, for 4..7, by a
// mirror left to right.
int ComposeRotateFlip(int state, int operation) {
  const int r1 = state & 3, f1 = (state >> 2) & 1, r2 = operation & 3, f2 = (operation >> 2) & 1;
  // F^f2 R^r2 F^f1 R^r1 = F^(f1^f2) R^(r1 + (f1 ? -r2 : r2)).
  const int r = (r1 + (f1 ? 4 - r2 : r2)) & 3;
  return r | ((f1 ^ f2) << 2);
}

void RotateFlipPoint(int code, double width, double height, double& x, double& y) {
  for (int i = 0; i < (code & 3); ++i) {
    const double nx = height - y, ny = x;
    x = nx, y = ny;
    std::swap(width, height);
  }
  if (code & 4) x = width - x;
}

void UnrotateFlipPoint(int code, double width, double height, double& x, double& y) {
  // The inverse of R^r then F is F then R^-r, i.e. the code of F R^-r.
  const bool swaps = (code & 1) != 0;
  const double tw = swaps ? height : width, th = swaps ? width : height;
  const int inverse = ComposeRotateFlip(code & 4, (4 - (code & 3)) & 3);
  RotateFlipPoint(inverse, tw, th, x, y);
}

void RotateFlipPixels(const TPixelBuffer& s, int code, const TPixelBuffer& d) {
  const bool swaps = (code & 1) != 0;
  if (!s.Data || !d.Data || d.Width != (swaps ? s.Height : s.Width) || d.Height != (swaps ? s.Width : s.Height))
    return;
  // Where source (0, 0) lands and how a step right and a step down move there.
  auto map = [&](int x, int y, int& ox, int& oy) {
    double fx = x + 0.5, fy = y + 0.5;
    RotateFlipPoint(code, s.Width, s.Height, fx, fy);
    ox = int(std::floor(fx)), oy = int(std::floor(fy));
  };
  int x0, y0, x1, y1, x2, y2;
  map(0, 0, x0, y0);
  map(1, 0, x1, y1);
  map(0, 1, x2, y2);
  if (s.Width == 1) x1 = x0, y1 = y0;
  if (s.Height == 1) x2 = x0, y2 = y0;
  const int stepXx = x1 - x0, stepXy = y1 - y0, stepYx = x2 - x0, stepYy = y2 - y0;
  for (int y = 0; y < s.Height; ++y) {
    const std::uint32_t* row = s.Row(y);
    int dx = x0 + stepYx * y, dy = y0 + stepYy * y;
    for (int x = 0; x < s.Width; ++x, dx += stepXx, dy += stepXy) d.Row(dy)[dx] = row[x];
  }
}

void CorrectRedEye(const TPixelBuffer& b, double left, double top, double right, double bottom) {
  // Any rectangle: only the buffer's pixels inside it are visited, and its
  // middle and half sides are worked out in floating point, so a rectangle
  // far larger than the buffer (or far outside it) overflows nothing.
  if (!b.Data || !std::isfinite(left) || !std::isfinite(top) || !std::isfinite(right) || !std::isfinite(bottom) ||
      !(right > left) || !(bottom > top))
    return;
  const double cx = left / 2 + right / 2, cy = top / 2 + bottom / 2;
  const double rx = right / 2 - left / 2, ry = bottom / 2 - top / 2;
  const auto within = [](double v, int size) { return int(std::clamp(std::ceil(v), 0.0, double(size))); };
  const int x0 = within(left, b.Width), x1 = within(right, b.Width);
  const int y0 = within(top, b.Height), y1 = within(bottom, b.Height);
  for (int y = y0; y < y1; ++y) {
    std::uint32_t* row = b.Row(y);
    for (int x = x0; x < x1; ++x) {
      const double ex = (x + 0.5 - cx) / rx, ey = (y + 0.5 - cy) / ry;
      const double d = ex * ex + ey * ey;
      if (d > 1) continue;
      const std::uint32_t p = row[x];
      const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, bl = p & 0xFF;
      const int other = std::max(g, bl);
      if (r <= other + 20 || r * 10 < other * 14) continue;  // not red enough to be a pupil's glare
      // Full strength inside, softened over the outer fifth of the ellipse.
      const double strength = d < 0.64 ? 1.0 : (1 - d) / 0.36;
      const int target = (g + bl) / 2;
      const int nr = int(std::lround(r + (target - r) * strength));
      row[x] = (p & 0xFF00FFFFu) | (std::uint32_t(std::clamp(nr, 0, 255)) << 16);
    }
  }
}

void CorrectRedEyeParts(const TPixelBuffer& b, const std::vector<TRedEyePart>& eyes, int rotateFlip,
                        double shownLeft, double shownTop, double shownRight, double shownBottom) {
  const double shownW = shownRight - shownLeft, shownH = shownBottom - shownTop;
  if (!b.Data || shownW <= 0 || shownH <= 0) return;
  for (const TRedEyePart& eye : eyes) {
    double x0 = eye.Left, y0 = eye.Top, x1 = eye.Right, y1 = eye.Bottom;
    RotateFlipPoint(rotateFlip, 1, 1, x0, y0);
    RotateFlipPoint(rotateFlip, 1, 1, x1, y1);
    const auto column = [&](double x) { return std::round((x - shownLeft) / shownW * b.Width); };
    const auto row = [&](double y) { return std::round((y - shownTop) / shownH * b.Height); };
    CorrectRedEye(b, column(std::min(x0, x1)), row(std::min(y0, y1)), column(std::max(x0, x1)),
                  row(std::max(y0, y1)));
  }
}

}  // namespace filters
