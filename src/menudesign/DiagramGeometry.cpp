// The design surface's geometry: handle cells and hit zones, zone cursors,
// the constraint and apply passes of a drag, turned points and boxes.
#include <algorithm>
#include <cmath>

#include "menudesign/Diagrams.h"
#include "platform/rtl/System.h"

namespace diagram {

namespace {

// Side of a square handle cell in pixels. Being odd, it gives a cell a middle pixel, which
// HandleCell puts on the item's border.
constexpr int kCell = 7;
constexpr double kPi = 3.14159265358979323846;

// The enumerator's value is the bit position, so an option of value 2 tests mask 4.
bool OptionOn(std::uint8_t options, TDiagramItemOption bit) { return (options >> static_cast<int>(bit)) & 1; }

// Edge signs of a resize zone: -1 where the dragged edge is the left (top)
// one, +1 where it is the right (bottom) one.
struct TEdgeSigns {
  int sx, sy;
};
// Zones that move one edge still get a sign for the other axis. It matters when the aspect is
// kept: Top and Bottom then widen at the right edge, Left and Right at the bottom edge, as in
// ApplyResize.
TEdgeSigns EdgeSigns(int zone) {
  switch (zone) {
    case diagramzone::TopLeft: return {-1, -1};
    case diagramzone::Top: return {+1, -1};
    case diagramzone::TopRight: return {+1, -1};
    case diagramzone::Left: return {-1, +1};
    case diagramzone::Right: return {+1, +1};
    case diagramzone::BottomLeft: return {-1, +1};
    case diagramzone::Bottom: return {+1, +1};
    default: return {+1, +1};
  }
}

// Relies on the eight resize zones having consecutive numbers.
bool IsResizeZone(int zone) { return zone >= diagramzone::TopLeft && zone <= diagramzone::BottomRight; }

// Side handles move one edge only: the other delta is dropped.
void DropPerpendicular(int zone, float& dx, float& dy) {
  if (zone == diagramzone::Top || zone == diagramzone::Bottom) dx = 0;
  if (zone == diagramzone::Left || zone == diagramzone::Right) dy = 0;
}

}  // namespace

// Cells are relative to the top left corner of the unturned item. An empty rectangle means the
// handle does not exist at this size, so callers must test for it before hitting or drawing.
TRect HandleCell(int zone, int width, int height) {
  // At width 100 the three columns start at -3, 46 and 96. The left cell covers -3 to 3 and the
  // right one 96 to 102, so their middle pixels are 0 and 99, the item's first and last columns.
  const int left = -3, centre = (width - kCell) / 2, right = width - 4;
  const int top = -3, middle = (height - kCell) / 2, bottom = height - 4;
  auto cell = [](int x, int y) { return Bounds(x, y, kCell, kCell); };
  switch (zone) {
    case diagramzone::TopLeft: return cell(left, top);
    case diagramzone::Top: return width > 28 ? cell(centre, top) : TRect();
    case diagramzone::TopRight: return cell(right, top);
    case diagramzone::Left: return height > 28 ? cell(left, middle) : TRect();
    case diagramzone::Right: return height > 28 ? cell(right, middle) : TRect();
    case diagramzone::BottomLeft: return cell(left, bottom);
    case diagramzone::Bottom: return width > 28 ? cell(centre, bottom) : TRect();
    case diagramzone::BottomRight: return cell(right, bottom);
    // The cell spans -23 up to, but not including, -16, wholly above the item. It depends on the
    // width alone.
    case diagramzone::Rotate: return width > 21 ? cell(centre, -23) : TRect();
    default: return TRect();
  }
}

// Takes a point in the unturned item's coordinates, negative for handles that stick out. The
// handles must be tried before the body, since the inner part of a border cell also lies in the
// body. Where cells overlap on a very small item, the lowest zone number wins.
int HitZone(int x, int y, int width, int height, std::uint8_t options) {
  if (OptionOn(options, TDiagramItemOption::Rotatable)) {
    const TRect r = HandleCell(diagramzone::Rotate, width, height);
    if (!r.IsEmpty() && PointInRectXY(r, x, y)) return diagramzone::Rotate;
  }
  if (OptionOn(options, TDiagramItemOption::Resizable)) {
    for (int zone = diagramzone::TopLeft; zone <= diagramzone::BottomRight; ++zone) {
      const TRect r = HandleCell(zone, width, height);
      if (!r.IsEmpty() && PointInRectXY(r, x, y)) return zone;
    }
  }
  if (OptionOn(options, TDiagramItemOption::Movable) && PointInRectXY(Bounds(0, 0, width, height), x, y))
    return diagramzone::Body;
  return diagramzone::None;
}

TCursor ZoneCursor(int zone, double angle, bool pressed) {
  if (zone == diagramzone::Body) return crSizeAll;
  if (zone == diagramzone::Rotate) return pressed ? crRotating : crRotate;
  if (!IsResizeZone(zone)) return crDefault;
  // Base directions: 0 N-S, 1 NE-SW, 2 W-E, 3 NW-SE, and again for 4..7.
  static constexpr int kBase[] = {7, 0, 1, 6, 2, 5, 4, 3};  // zones 2..9
  static constexpr TCursor kCursors[] = {crSizeNS, crSizeNESW, crSizeWE, crSizeNWSE,
                                         crSizeNS, crSizeNESW, crSizeWE, crSizeNWSE};
  // The turn is added in steps of 45 degrees: the right handle has base 2, and at 90 degrees 2 + 2
  // gives 4, the N-S cursor.
  int index = static_cast<int>((kBase[zone - diagramzone::TopLeft] + Round(angle / 45)) % 8);
  // The remainder keeps the sign of a negative sum: the top handle at -90 degrees gives -2, which
  // becomes 6, W-E.
  if (index < 0) index += 8;
  return kCursors[index];
}

TDiagramDragKind DragKindOfZone(int zone) {
  if (zone == diagramzone::Body) return TDiagramDragKind::Move;
  if (IsResizeZone(zone)) return TDiagramDragKind::Resize;
  if (zone == diagramzone::Rotate) return TDiagramDragKind::Rotate;
  return TDiagramDragKind::None;
}

// The result lies strictly between -360 and 360: 450 gives 90 and -450 gives -90. Thus -90 and 270
// stay different values although they look the same.
double NormalizeAngle(double angle) {
  // The remainder of whole turns, with the sign of the angle (exact, unlike
  // the fraction of angle / 360 scaled back).
  return std::fmod(angle, 360.0);
}

// The deltas count from the start of the drag, not from the last move, and are cut in place.
// Adding the scroll position turns the start bounds into page coordinates. A range of 0 leaves the
// far side open.
void ConstrainMove(const TDiagramRectF& start, const TDiagramPageInfo& page, bool clampCenter, float& dx,
                   float& dy) {
  const float rx = static_cast<float>(page.RangeX), ry = static_cast<float>(page.RangeY);
  // Here the centre must stay on the page while the edges may leave it. An item 100 wide at 0 on
  // an unscrolled page of 500 may move by -50 to 450.
  if (clampCenter) {
    const float cx = start.X + start.Width / 2 + page.ScrollX;
    const float cy = start.Y + start.Height / 2 + page.ScrollY;
    if (cx + dx < 0) dx = -cx;
    else if (page.RangeX > 0 && cx + dx > rx) dx = rx - cx;
    if (cy + dy < 0) dy = -cy;
    else if (page.RangeY >= 1 && cy + dy > ry) dy = ry - cy;
    return;
  }
  const float l = start.X + page.ScrollX, r = start.X + start.Width + page.ScrollX;
  const float t = start.Y + page.ScrollY, b = start.Y + start.Height + page.ScrollY;
  if (l + dx < 0) dx = -l;
  else if (page.RangeX > 0 && r + dx > rx) dx = rx - r;
  if (t + dy < 0) dy = -static_cast<float>(Round(t));
  else if (page.RangeY >= 1 && b + dy > ry) dy = ry - b;
}

// Ties the two deltas for the aspect, limits each axis by itself, then ties them again, because
// the limits may have cut one axis more than the other.
void ConstrainResize(int zone, const TDiagramRectF& start, const TDiagramPageInfo& page, const TSizeLimits& limits,
                     bool keepAspect, float& dx, float& dy) {
  if (!IsResizeZone(zone)) return;
  const auto [sx, sy] = EdgeSigns(zone);
  DropPerpendicular(zone, dx, dy);
  const float w = start.Width, h = start.Height;
  // The zero test also guards the divisions by w and h below.
  const bool aspect = keepAspect && w > 0 && h > 0;
  if (aspect) {
    // The larger relative change leads. On 100 by 50 at the bottom right, a dx of 20 (0.2) beats a
    // dy of 5 (0.1), so dy becomes 10. A side handle has one delta left, and that one leads.
    if (dx != 0 && (dy == 0 || std::fabs(dx) / w > std::fabs(dy) / h)) dy = sx * sy * dx * h / w;
    else dx = sx * sy * dy * w / h;
  }
  // One axis: the size limits on the moving side, then the page edge.
  auto limit = [](float& d, int sign, float size, float lowEdge, float highEdge, int range, int minSize,
                  int maxSize) {
    // The size grows by sign * d, and a limit of 0 is no limit. For a left edge with size 100 and
    // minimum 14, a d of 95 would leave 5, so d becomes 86.
    if (minSize > 0 && size + sign * d < minSize) d = sign * (minSize - size);
    if (maxSize > 0 && size + sign * d > maxSize) d = sign * (maxSize - size);
    // The edge being dragged is the one held to the page. This runs after the size limits, so the
    // page edge has the last word.
    if (sign < 0) {
      if (lowEdge + d < 0) d = -lowEdge;
    } else if (range > 0 && highEdge + d > range) {
      d = range - highEdge;
    }
  };
  limit(dx, sx, w, start.X + page.ScrollX, start.X + w + page.ScrollX, page.RangeX, limits.MinWidth,
        limits.MaxWidth);
  limit(dy, sy, h, start.Y + page.ScrollY, start.Y + h + page.ScrollY, page.RangeY, limits.MinHeight,
        limits.MaxHeight);
  // The smaller relative change wins, so both limits hold for both sides.
  if (aspect) {
    // On 100 by 50, a dx of 20 with a dy cut to 4 compares 0.2 to 0.08, so dx shrinks to 8.
    if (std::fabs(dx) / w >= std::fabs(dy) / h) dx = sx * sy * dy * w / h;
    else dy = sx * sy * dx * h / w;
  }
}

// The deltas run along the item's own axes, so for a turned item the caller must have turned the
// pointer's path back first. The corners are moved as if the item were upright; the turn enters
// with the centre.
TDiagramRectF ApplyResize(int zone, const TDiagramRectF& start, double angle, bool keepAspect, float dx, float dy) {
  if (!IsResizeZone(zone)) return start;
  const auto [sx, sy] = EdgeSigns(zone);
  DropPerpendicular(zone, dx, dy);
  const float w = start.Width, h = start.Height;
  // Signs count here, unlike in ConstrainResize: on 100 by 50 at the bottom right, -20 and -5 are
  // growths of -0.2 and -0.1, so dy leads and dx becomes -10.
  if (keepAspect && w > 0 && h > 0) {
    // The larger signed growth wins.
    if (dx == 0) dx = sx * sy * dy * w / h;
    else if (dy == 0) dy = sx * sy * dx * h / w;
    else if (sy * dy / h < sx * dx / w) dy = sx * sy * dx * h / w;
    else dx = sx * sy * dy * w / h;
  }
  TDiagramPointF tl{start.X, start.Y}, tr{start.X + w, start.Y}, br{start.X + w, start.Y + h},
      bl{start.X, start.Y + h};
  // Top and Bottom fall to the default, so a dx derived from the aspect moves the right edge.
  switch (zone) {
    case diagramzone::TopLeft: case diagramzone::Left: case diagramzone::BottomLeft:
      tl.X += dx;
      bl.X += dx;
      break;
    default:
      tr.X += dx;
      br.X += dx;
      break;
  }
  switch (zone) {
    case diagramzone::TopLeft: case diagramzone::Top: case diagramzone::TopRight:
      tl.Y += dy;
      tr.Y += dy;
      break;
    default:
      bl.Y += dy;
      br.Y += dy;
      break;
  }
  const float nw = br.X - tl.X, nh = br.Y - tl.Y;
  // The new centre, turned about the old one: the opposite handle keeps its
  // place on screen.
  const TDiagramPointF centre = RotatePointF({(tl.X + br.X) / 2, (tl.Y + br.Y) / 2},
                                             {start.X + w / 2, start.Y + h / 2}, angle);
  // For 100 by 50 at 0,0 turned by 90 degrees, the right handle pulled by 20 moves the centre from
  // 50,25 to 50,35. The result is -10,10 with size 120 by 50, and the left handle stays at 50,-25
  // on screen.
  return TDiagramRectF{centre.X - nw / 2, centre.Y - nh / 2, nw, nh};
}

// Direction of a vector in degrees, clockwise from straight up, with y growing downwards: 10,0
// gives 90 and -10,0 gives 270. Results run from -90 to 270.
double RotateAngle(float dx, float dy) {
  // A pointer exactly on the centre gives 0, where the formula below would give 90.
  if (dx == 0) return dy > 0 ? 180.0 : 0.0;
  return std::atan2(static_cast<double>(dy), static_cast<double>(dx)) * 180 / kPi + 90;
}

// The right and bottom edges are outside, so a cell from -3 with width 7 holds -3 to 3.
bool PointInRectXY(const TRect& r, int x, int y) { return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom; }

bool RectsIntersect(const TRect& a, const TRect& b) {
  TRect dst;
  return IntersectRect(dst, a, b);
}

TPoint RectCenter(const TRect& r) {
  return TPoint(static_cast<LONG>(Round(r.Left + r.Width() / 2.0)), static_cast<LONG>(Round(r.Top + r.Height() / 2.0)));
}

// Positive angles turn clockwise on screen: 10,0 about the origin by 90 degrees becomes 0,10,
// which is below it.
TDiagramPointF RotatePointF(const TDiagramPointF& p, const TDiagramPointF& centre, double angle) {
  if (angle == 0) return p;
  const double a = angle * kPi / 180;
  const double c = std::cos(a), s = std::sin(a);
  const double x = p.X - centre.X, y = p.Y - centre.Y;
  return TDiagramPointF{static_cast<REAL>(centre.X + x * c - y * s), static_cast<REAL>(centre.Y + x * s + y * c)};
}

// Rounds once, after the turn, to the nearest whole pixel.
TPoint RotatePoint(const TPoint& p, const TPoint& centre, double angle) {
  const TDiagramPointF r = RotatePointF({static_cast<REAL>(p.X), static_cast<REAL>(p.Y)},
                                        {static_cast<REAL>(centre.X), static_cast<REAL>(centre.Y)}, angle);
  return TPoint(std::lround(r.X), std::lround(r.Y));
}

// A box of 100 by 50 at 0,0 turned by 90 degrees about its centre gives 25,-25 with size 50 by
// 100.
TDiagramRectF RotatedBoundingBox(const TDiagramRectF& r, double angle) {
  if (angle == 0) return r;
  const TDiagramPointF centre{r.X + r.Width / 2, r.Y + r.Height / 2};
  const TDiagramPointF corners[] = {{r.X, r.Y}, {r.X + r.Width, r.Y}, {r.X + r.Width, r.Y + r.Height},
                                    {r.X, r.Y + r.Height}};
  float minX = 0, minY = 0, maxX = 0, maxY = 0;
  for (int i = 0; i < 4; ++i) {
    const TDiagramPointF p = RotatePointF(corners[i], centre, angle);
    // The first corner seeds all four extremes; the zeros above must not take part, or a box far
    // from the origin would stretch to it.
    if (i == 0 || p.X < minX) minX = p.X;
    if (i == 0 || p.Y < minY) minY = p.Y;
    if (i == 0 || p.X > maxX) maxX = p.X;
    if (i == 0 || p.Y > maxY) maxY = p.Y;
  }
  return TDiagramRectF{minX, minY, maxX - minX, maxY - minY};
}

}  // namespace diagram
