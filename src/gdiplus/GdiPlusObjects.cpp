// Matrices, pens, brushes, image attributes and paths.
#include <algorithm>
#include <cmath>
#include <new>

#include "gdiplus/GdiPlusObjects.h"

using gdip::Guarded;

namespace {

// Implements the flat GDI+ calls for matrices, image attributes, pens, brushes and paths, with
// cairo doing the matrix arithmetic. Every entry point runs its body inside Guarded and checks its
// arguments before it changes an object or writes a result. Objects come from Make, new or Clone
// and belong to the caller until the matching delete or dispose call. Path calls that add geometry
// open a TAddition, let the GpPath members grow the parallel arrays points and types, and commit
// with Done. The flag startNew ties those members together by deciding whether the next point
// opens a figure, and AppendTo later replays the arrays into a cairo context.
constexpr double kPi = 3.14159265358979323846;

// Allocates a T and hands it over through out. With no arguments the object is value-initialised,
// so a GpMatrix starts as all zeros; with one argument of the same type this is the copy that the
// clone calls use. The assignment comes after construction, so *out keeps its old value if new
// throws.
template <typename T, typename... A>
GpStatus Make(T** out, A&&... args) {
  if (!out) return InvalidParameter;
  *out = new T(std::forward<A>(args)...);
  return Ok;
}

// Multiplies op into m. cairo_matrix_multiply applies its first operand first, so append runs m
// and then op, while any other order value runs op first. With m scaling by 2 and op moving by
// (10, 0), the point (1, 0) goes to x = 12 when appended and to x = 22 when prepended. The result
// is built in r, so op may refer to m itself.
void Combine(cairo_matrix_t& m, const cairo_matrix_t& op, MatrixOrder order) {
  cairo_matrix_t r;
  if (order == MatrixOrderAppend)
    cairo_matrix_multiply(&r, &m, &op);
  else
    cairo_matrix_multiply(&r, &op, &m);
  m = r;
}

}  // namespace

// ---- Matrices ---------------------------------------------------------------------------

GpStatus GdipCreateMatrix(GpMatrix** matrix) {
  return Guarded([&] {
    GpStatus st = Make(matrix);
    // Needed because Make leaves the matrix all zeros, which would collapse every point onto the
    // origin.
    if (st == Ok) cairo_matrix_init_identity(&(*matrix)->m);
    return st;
  });
}

GpStatus GdipCreateMatrix2(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy, GpMatrix** matrix) {
  return Guarded([&] {
    GpStatus st = Make(matrix);
    // The argument order matches cairo's xx, yx, xy, yy, x0, y0, so x' = m11*x + m21*y + dx and y'
    // = m12*x + m22*y + dy.
    if (st == Ok) cairo_matrix_init(&(*matrix)->m, m11, m12, m21, m22, dx, dy);
    return st;
  });
}

GpStatus GdipCloneMatrix(GpMatrix* matrix, GpMatrix** cloneMatrix) {
  return Guarded([&] {
    if (!matrix) return InvalidParameter;
    // Copy-constructs the new matrix, so later changes to either one leave the other alone.
    return Make(cloneMatrix, *matrix);
  });
}

GpStatus GdipDeleteMatrix(GpMatrix* matrix) {
  return Guarded([&] {
    if (!matrix) return InvalidParameter;
    delete matrix;
    return Ok;
  });
}

GpStatus GdipSetMatrixElements(GpMatrix* matrix, REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy) {
  return Guarded([&] {
    if (!matrix) return InvalidParameter;
    cairo_matrix_init(&matrix->m, m11, m12, m21, m22, dx, dy);
    return Ok;
  });
}

// Writes six values, so out must have room for them. They come in the order GdipSetMatrixElements
// takes, narrowed from cairo's doubles to REAL.
GpStatus GdipGetMatrixElements(const GpMatrix* matrix, REAL* out) {
  return Guarded([&] {
    if (!matrix || !out) return InvalidParameter;
    const cairo_matrix_t& m = matrix->m;
    out[0] = static_cast<REAL>(m.xx);
    out[1] = static_cast<REAL>(m.yx);
    out[2] = static_cast<REAL>(m.xy);
    out[3] = static_cast<REAL>(m.yy);
    out[4] = static_cast<REAL>(m.x0);
    out[5] = static_cast<REAL>(m.y0);
    return Ok;
  });
}

GpStatus GdipMultiplyMatrix(GpMatrix* matrix, const GpMatrix* matrix2, MatrixOrder order) {
  return Guarded([&] {
    if (!matrix || !matrix2) return InvalidParameter;
    // matrix and matrix2 may be the same object, since Combine finishes the product before it
    // stores it.
    Combine(matrix->m, matrix2->m, order);
    return Ok;
  });
}

GpStatus GdipTranslateMatrix(GpMatrix* matrix, REAL offsetX, REAL offsetY, MatrixOrder order) {
  return Guarded([&] {
    if (!matrix) return InvalidParameter;
    cairo_matrix_t op;
    cairo_matrix_init_translate(&op, offsetX, offsetY);
    Combine(matrix->m, op, order);
    return Ok;
  });
}

GpStatus GdipScaleMatrix(GpMatrix* matrix, REAL scaleX, REAL scaleY, MatrixOrder order) {
  return Guarded([&] {
    if (!matrix) return InvalidParameter;
    cairo_matrix_t op;
    cairo_matrix_init_scale(&op, scaleX, scaleY);
    Combine(matrix->m, op, order);
    return Ok;
  });
}

GpStatus GdipRotateMatrix(GpMatrix* matrix, REAL angle, MatrixOrder order) {
  return Guarded([&] {
    if (!matrix) return InvalidParameter;
    cairo_matrix_t op;
    // Angles arrive in degrees and cairo wants radians. A positive angle turns the x axis towards
    // the y axis: 90 takes (1, 0) to (0, 1), which looks clockwise where y grows downwards.
    cairo_matrix_init_rotate(&op, angle * kPi / 180.0);
    Combine(matrix->m, op, order);
    return Ok;
  });
}

GpStatus GdipInvertMatrix(GpMatrix* matrix) {
  return Guarded([&] {
    if (!matrix) return InvalidParameter;
    // Inverts a copy, so a matrix that has no inverse, such as one scaled by 0, is reported as
    // InvalidParameter and keeps its elements.
    cairo_matrix_t m = matrix->m;
    if (cairo_matrix_invert(&m) != CAIRO_STATUS_SUCCESS) return InvalidParameter;
    matrix->m = m;
    return Ok;
  });
}

GpStatus GdipTransformMatrixPoints(GpMatrix* matrix, GpPointF* pts, std::int32_t count) {
  return Guarded([&] {
    // An empty array counts as a bad argument here, not as nothing to do.
    if (!matrix || !pts || count <= 0) return InvalidParameter;
    for (std::int32_t i = 0; i < count; ++i) {
      double x = pts[i].X, y = pts[i].Y;
      cairo_matrix_transform_point(&matrix->m, &x, &y);
      pts[i] = GpPointF{static_cast<REAL>(x), static_cast<REAL>(y)};
    }
    return Ok;
  });
}

GpStatus GdipTransformMatrixPointsI(GpMatrix* matrix, GpPoint* pts, std::int32_t count) {
  return Guarded([&] {
    if (!matrix || !pts || count <= 0) return InvalidParameter;
    for (std::int32_t i = 0; i < count; ++i) {
      double x = pts[i].X, y = pts[i].Y;
      cairo_matrix_transform_point(&matrix->m, &x, &y);
      // Rounds to the nearest integer with halves going away from zero, so 2.5 becomes 3 and -2.5
      // becomes -3. A plain cast would cut towards zero and shift the points.
      pts[i] = GpPoint{static_cast<std::int32_t>(std::lround(x)), static_cast<std::int32_t>(std::lround(y))};
    }
    return Ok;
  });
}

GpStatus GdipIsMatrixIdentity(const GpMatrix* matrix, bool* result) {
  return Guarded([&] {
    if (!matrix || !result) return InvalidParameter;
    // The comparison is exact, without tolerance. An identity matrix rotated by 360 degrees does
    // not pass, because the sine of the rounded angle is a tiny number and not 0.
    const cairo_matrix_t& m = matrix->m;
    *result = m.xx == 1 && m.yx == 0 && m.xy == 0 && m.yy == 1 && m.x0 == 0 && m.y0 == 0;
    return Ok;
  });
}

// ---- Image attributes -----------------------------------------------------------------

GpStatus GdipCreateImageAttributes(GpImageAttributes** imageattr) {
  return Guarded([&] { return Make(imageattr); });
}

GpStatus GdipCloneImageAttributes(const GpImageAttributes* imageattr, GpImageAttributes** cloneImageattr) {
  return Guarded([&] {
    if (!imageattr) return InvalidParameter;
    return Make(cloneImageattr, *imageattr);
  });
}

GpStatus GdipDisposeImageAttributes(GpImageAttributes* imageattr) {
  return Guarded([&] {
    if (!imageattr) return InvalidParameter;
    delete imageattr;
    return Ok;
  });
}

GpStatus GdipSetImageAttributesColorMatrix(GpImageAttributes* imageattr, ColorAdjustType type, bool enableFlag,
                                           const ColorMatrix* colorMatrix, const ColorMatrix*,
                                           ColorMatrixFlags flags) {
  return Guarded([&] {
    // type indexes the adjust array directly, so the range check has to come before the lookup.
    if (!imageattr || type < 0 || type >= ColorAdjustTypeCount) return InvalidParameter;
    auto& a = imageattr->adjust[type];
    // Switching the matrix off needs no colorMatrix and leaves the stored one in place; only the
    // enabled flag changes. When switching on, the checks precede the first write, so a refused
    // call alters nothing.
    if (enableFlag) {
      if (!colorMatrix || flags < ColorMatrixFlagsDefault || flags > ColorMatrixFlagsAltGray) return InvalidParameter;
      a.matrix = *colorMatrix;
      a.matrixFlags = flags;
    }
    a.matrixEnabled = enableFlag;
    return Ok;
  });
}

GpStatus GdipSetImageAttributesColorKeys(GpImageAttributes* imageattr, ColorAdjustType type, bool enableFlag,
                                         ARGB colorLow, ARGB colorHigh) {
  return Guarded([&] {
    if (!imageattr || type < 0 || type >= ColorAdjustTypeCount) return InvalidParameter;
    auto& a = imageattr->adjust[type];
    // Unlike the matrix call, this one stores both key colours even when enableFlag is false.
    a.keyEnabled = enableFlag;
    a.keyLow = colorLow;
    a.keyHigh = colorHigh;
    return Ok;
  });
}

GpStatus GdipResetImageAttributes(GpImageAttributes* imageattr, ColorAdjustType type) {
  return Guarded([&] {
    if (!imageattr || type < 0 || type >= ColorAdjustTypeCount) return InvalidParameter;
    // Puts back the defaults for this one type, dropping its colour matrix and its colour keys
    // together. The other types keep their settings.
    imageattr->adjust[type] = GpImageAttributes::Adjust{};
    return Ok;
  });
}

// ---- Pens ------------------------------------------------------------------------------

GpStatus GdipCreatePen1(ARGB color, REAL width, GpUnit unit, GpPen** pen) {
  return Guarded([&] {
    // Written as !(width >= 0) so that NaN is refused along with negative widths; zero is
    // accepted. UnitDisplay lies inside the World to Millimeter range, so it needs its own test.
    if (!(width >= 0) || unit == UnitDisplay || unit < UnitWorld || unit > UnitMillimeter) return InvalidParameter;
    GpStatus st = Make(pen);
    if (st == Ok) {
      (*pen)->color = color;
      (*pen)->width = width;
      (*pen)->unit = unit;
    }
    return st;
  });
}

GpStatus GdipClonePen(GpPen* pen, GpPen** clonepen) {
  return Guarded([&] {
    if (!pen) return InvalidParameter;
    return Make(clonepen, *pen);
  });
}

GpStatus GdipDeletePen(GpPen* pen) {
  return Guarded([&] {
    if (!pen) return InvalidParameter;
    delete pen;
    return Ok;
  });
}

GpStatus GdipSetPenWidth(GpPen* pen, REAL width) {
  return Guarded([&] {
    // The same width rule as in GdipCreatePen1: zero passes, negative values and NaN do not.
    if (!pen || !(width >= 0)) return InvalidParameter;
    pen->width = width;
    return Ok;
  });
}

GpStatus GdipGetPenWidth(GpPen* pen, REAL* width) {
  return Guarded([&] {
    if (!pen || !width) return InvalidParameter;
    *width = pen->width;
    return Ok;
  });
}

GpStatus GdipSetPenColor(GpPen* pen, ARGB argb) {
  return Guarded([&] {
    if (!pen) return InvalidParameter;
    pen->color = argb;
    return Ok;
  });
}

GpStatus GdipGetPenColor(GpPen* pen, ARGB* argb) {
  return Guarded([&] {
    if (!pen || !argb) return InvalidParameter;
    *argb = pen->color;
    return Ok;
  });
}

GpStatus GdipSetPenDashStyle(GpPen* pen, DashStyle dashstyle) {
  return Guarded([&] {
    if (!pen || dashstyle < DashStyleSolid || dashstyle > DashStyleCustom) return InvalidParameter;
    // GpPen has no field for a dash pattern, so a custom style is kept as DashStyleDash, and
    // GdipGetPenDashStyle then reports DashStyleDash.
    pen->dash = dashstyle == DashStyleCustom ? DashStyleDash : dashstyle;
    return Ok;
  });
}

GpStatus GdipGetPenDashStyle(GpPen* pen, DashStyle* dashstyle) {
  return Guarded([&] {
    if (!pen || !dashstyle) return InvalidParameter;
    *dashstyle = pen->dash;
    return Ok;
  });
}

GpStatus GdipSetPenLineJoin(GpPen* pen, LineJoin lineJoin) {
  return Guarded([&] {
    if (!pen || lineJoin < LineJoinMiter || lineJoin > LineJoinMiterClipped) return InvalidParameter;
    pen->join = lineJoin;
    return Ok;
  });
}

GpStatus GdipSetPenLineCap197819(GpPen* pen, LineCap startCap, LineCap endCap, std::int32_t) {
  return Guarded([&] {
    if (!pen) return InvalidParameter;
    pen->startCap = startCap;
    pen->endCap = endCap;
    return Ok;
  });
}

// ---- Brushes ---------------------------------------------------------------------------

void GpSolidBrush::Apply(cairo_t* cr) const { gdip::SetSourceColor(cr, color); }

GpStatus GdipCreateSolidFill(ARGB color, GpSolidFill** brush) {
  return Guarded([&] {
    if (!brush) return InvalidParameter;
    *brush = new GpSolidBrush(color);
    return Ok;
  });
}

GpStatus GdipSetSolidFillColor(GpSolidFill* brush, ARGB color) {
  return Guarded([&] {
    // dynamic_cast yields null both for a null brush and for a brush of another kind, so the
    // single test below covers the two cases.
    auto* solid = dynamic_cast<GpSolidBrush*>(brush);
    if (!solid) return InvalidParameter;
    solid->color = color;
    return Ok;
  });
}

GpStatus GdipGetSolidFillColor(GpSolidFill* brush, ARGB* color) {
  return Guarded([&] {
    auto* solid = dynamic_cast<GpSolidBrush*>(brush);
    if (!solid || !color) return InvalidParameter;
    *color = solid->color;
    return Ok;
  });
}

GpStatus GdipCloneBrush(GpBrush* brush, GpBrush** cloneBrush) {
  return Guarded([&] {
    if (!brush || !cloneBrush) return InvalidParameter;
    *cloneBrush = brush->Clone();
    return Ok;
  });
}

GpStatus GdipDeleteBrush(GpBrush* brush) {
  return Guarded([&] {
    if (!brush) return InvalidParameter;
    // The virtual destructor of GpBrush lets any kind of brush be deleted through this base
    // pointer.
    delete brush;
    return Ok;
  });
}

GpStatus GdipGetBrushType(GpBrush* brush, BrushType* type) {
  return Guarded([&] {
    if (!brush || !type) return InvalidParameter;
    *type = brush->Type();
    return Ok;
  });
}

// ---- Paths -----------------------------------------------------------------------------

void GpPath::AddPoint(REAL x, REAL y, std::uint8_t type) {
  // The first point of a figure is stored as a start point whatever type was asked for, so callers
  // can pass Line or Bezier without knowing whether a figure is open.
  if (startNew) {
    type = PathPointTypeStart;
    startNew = false;
  }
  // The two arrays must stay equally long, index for index. If the second push_back throws, the
  // TAddition held by the calling entry point cuts both back to the old length.
  points.push_back(GpPointF{x, y});
  types.push_back(type);
}

// Leaves out the first point when it equals the last stored one exactly. Adding (0,0)-(10,0) and
// then (10,0)-(10,5) stores three points, not four; a gap between the two would instead become a
// connecting line.
void GpPath::AddLine(REAL x1, REAL y1, REAL x2, REAL y2) {
  // A segment continues the open figure, joined by a line to its start.
  if (startNew || points.empty() || points.back().X != x1 || points.back().Y != y1)
    AddPoint(x1, y1, PathPointTypeLine);
  AddPoint(x2, y2, PathPointTypeLine);
}

// Stores the curve as three Bezier points that follow a current point. p[0] is added only if the
// figure is new or ends elsewhere, so chained curves share their joint and each further one costs
// three points.
void GpPath::AddBezier(const GpPointF* p) {
  if (startNew || points.empty() || points.back().X != p[0].X || points.back().Y != p[0].Y)
    AddPoint(p[0].X, p[0].Y, PathPointTypeLine);
  for (int i = 1; i < 4; ++i) AddPoint(p[i].X, p[i].Y, PathPointTypeBezier);
}

// Approximates an elliptical arc inside the box x, y, w, h by Bezier curves of at most 90 degrees
// each. If a figure is open and ends elsewhere, AddBezier joins it to the start of the arc with a
// line.
void GpPath::AddArc(REAL x, REAL y, REAL w, REAL h, REAL start, REAL sweep) {
  double rx = w / 2.0, ry = h / 2.0, cx = x + rx, cy = y + ry;
  if (sweep > 360) sweep = 360;
  if (sweep < -360) sweep = -360;
  // Angles are geometric (measured on the ellipse), as GDI+ takes them.
  auto param = [rx, ry](double deg) {
    double a = deg * kPi / 180.0;
    // Converts the angle of a ray from the centre into the ellipse parameter t for which (rx*cos
    // t, ry*sin t) lies on that ray. With rx = 20, ry = 10 and 45 degrees, t is about 63.4 degrees
    // and the point is about (8.94, 8.94), which is on the diagonal.
    double t = std::atan2(rx * std::sin(a), ry * std::cos(a));
    // Same turn as the geometric angle, so long sweeps stay monotonic.
    return t + 2 * kPi * std::round((a - t) / (2 * kPi));
  };
  // A sweep of 100 gives two segments of 50 degrees, and 360 gives four of 90. The small
  // subtraction stops a rounding error just above a multiple of 90 from adding a segment, and max
  // keeps one segment for a sweep of 0.
  int segments = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / 90.0 - 1e-9)));
  double step = sweep / segments;
  for (int i = 0; i < segments; ++i) {
    // The end of one segment and the start of the next come from the same expression, so they are
    // bit-equal and AddBezier drops the duplicate point.
    double t1 = param(start + step * i), t2 = param(start + step * (i + 1));
    // Length of the control arms relative to the radius, about 0.5523 for a quarter turn. It turns
    // negative with a negative sweep, which makes the arms point the right way for an arc drawn
    // backwards.
    double k = 4.0 / 3.0 * std::tan((t2 - t1) / 4.0);
    double c1 = std::cos(t1), s1 = std::sin(t1), c2 = std::cos(t2), s2 = std::sin(t2);
    GpPointF p[4] = {
        {static_cast<REAL>(cx + rx * c1), static_cast<REAL>(cy + ry * s1)},
        {static_cast<REAL>(cx + rx * (c1 - k * s1)), static_cast<REAL>(cy + ry * (s1 + k * c1))},
        {static_cast<REAL>(cx + rx * (c2 + k * s2)), static_cast<REAL>(cy + ry * (s2 - k * c2))},
        {static_cast<REAL>(cx + rx * c2), static_cast<REAL>(cy + ry * s2)},
    };
    AddBezier(p);
  }
}

void GpPath::Close() {
  // Closing adds no point; it marks the last one. With startNew set, the last point belongs to a
  // figure that has already ended, so it must not be marked, and a second Close has no effect.
  if (!types.empty() && !startNew) types.back() |= PathPointTypeCloseSubpath;
  startNew = true;
}

void GpPath::Transform(const cairo_matrix_t& m) {
  for (auto& p : points) {
    double x = p.X, y = p.Y;
    cairo_matrix_transform_point(&m, &x, &y);
    p = GpPointF{static_cast<REAL>(x), static_cast<REAL>(y)};
  }
}

void GpPath::AppendTo(cairo_t* cr) const {
  size_t n = points.size();
  for (size_t i = 0; i < n; ++i) {
    // The type byte carries flags beside the point type, so the flags are masked off before
    // comparing.
    std::uint8_t t = types[i] & PathPointTypePathTypeMask;
    const GpPointF& p = points[i];
    bool closes = (types[i] & PathPointTypeCloseSubpath) != 0;
    if (t == PathPointTypeStart) {
      cairo_move_to(cr, p.X, p.Y);
    } else if (t == PathPointTypeBezier && i + 2 < n) {
      const GpPointF& b = points[i + 1];
      const GpPointF& c = points[i + 2];
      cairo_curve_to(cr, p.X, p.Y, b.X, b.Y, c.X, c.Y);
      // A Bezier entry takes three points at once, so the loop skips the two already used. The
      // close flag is read again because it sits on the last point of the curve, not on its first.
      i += 2;
      closes = (types[i] & PathPointTypeCloseSubpath) != 0;
    } else {
      cairo_line_to(cr, p.X, p.Y);
    }
    if (closes) cairo_close_path(cr);
  }
}

GpStatus GdipCreatePath(FillMode brushMode, GpPath** path) {
  return Guarded([&] {
    if (brushMode != FillModeAlternate && brushMode != FillModeWinding) return InvalidParameter;
    GpStatus st = Make(path);
    if (st == Ok) (*path)->fillMode = brushMode;
    return st;
  });
}

GpStatus GdipClonePath(GpPath* path, GpPath** clonePath) {
  return Guarded([&] {
    if (!path) return InvalidParameter;
    return Make(clonePath, *path);
  });
}

GpStatus GdipDeletePath(GpPath* path) {
  return Guarded([&] {
    if (!path) return InvalidParameter;
    delete path;
    return Ok;
  });
}

GpStatus GdipResetPath(GpPath* path) {
  return Guarded([&] {
    if (!path) return InvalidParameter;
    // Resetting drops the points and makes the next one open a figure, but the fill mode survives.
    FillMode mode = path->fillMode;
    *path = GpPath{};
    path->fillMode = mode;
    return Ok;
  });
}

GpStatus GdipGetPointCount(GpPath* path, std::int32_t* count) {
  return Guarded([&] {
    if (!path || !count) return InvalidParameter;
    *count = static_cast<std::int32_t>(path->points.size());
    return Ok;
  });
}

GpStatus GdipGetPathPoints(GpPath* path, GpPointF* points, std::int32_t count) {
  return Guarded([&] {
    // count must equal the number of points exactly, as given by GdipGetPointCount; a larger
    // buffer size is refused too. GdipGetPathTypes follows the same rule.
    if (!path || !points || count != static_cast<std::int32_t>(path->points.size())) return InvalidParameter;
    std::copy(path->points.begin(), path->points.end(), points);
    return Ok;
  });
}

GpStatus GdipGetPathTypes(GpPath* path, std::uint8_t* types, std::int32_t count) {
  return Guarded([&] {
    if (!path || !types || count != static_cast<std::int32_t>(path->types.size())) return InvalidParameter;
    std::copy(path->types.begin(), path->types.end(), types);
    return Ok;
  });
}

GpStatus GdipGetPathFillMode(GpPath* path, FillMode* fillmode) {
  return Guarded([&] {
    if (!path || !fillmode) return InvalidParameter;
    *fillmode = path->fillMode;
    return Ok;
  });
}

GpStatus GdipSetPathFillMode(GpPath* path, FillMode fillmode) {
  return Guarded([&] {
    if (!path || (fillmode != FillModeAlternate && fillmode != FillModeWinding)) return InvalidParameter;
    path->fillMode = fillmode;
    return Ok;
  });
}

GpStatus GdipStartPathFigure(GpPath* path) {
  return Guarded([&] {
    if (!path) return InvalidParameter;
    // Ends the current figure without closing it: the next point added becomes a start point.
    path->startNew = true;
    return Ok;
  });
}

GpStatus GdipClosePathFigure(GpPath* path) {
  return Guarded([&] {
    if (!path) return InvalidParameter;
    path->Close();
    return Ok;
  });
}

GpStatus GdipAddPathLine(GpPath* path, REAL x1, REAL y1, REAL x2, REAL y2) {
  return Guarded([&] {
    if (!path) return InvalidParameter;
    // Remembers the length and startNew of the path. Until Done is called, leaving the scope by an
    // exception restores them, so the path never keeps part of an addition.
    GpPath::TAddition adding(*path);
    path->AddLine(x1, y1, x2, y2);
    adding.Done();
    return Ok;
  });
}

GpStatus GdipAddPathBezier(GpPath* path, REAL x1, REAL y1, REAL x2, REAL y2, REAL x3, REAL y3, REAL x4, REAL y4) {
  return Guarded([&] {
    if (!path) return InvalidParameter;
    GpPointF p[4] = {{x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}};
    GpPath::TAddition adding(*path);
    path->AddBezier(p);
    adding.Done();
    return Ok;
  });
}

GpStatus GdipAddPathArc(GpPath* path, REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle) {
  return Guarded([&] {
    // An arc with an empty or NaN size is an error, whereas the rectangle and ellipse calls accept
    // a size of zero or less and add nothing.
    if (!path || !(width > 0) || !(height > 0)) return InvalidParameter;
    GpPath::TAddition adding(*path);
    path->AddArc(x, y, width, height, startAngle, sweepAngle);
    adding.Done();
    return Ok;
  });
}

GpStatus GdipAddPathRectangle(GpPath* path, REAL x, REAL y, REAL width, REAL height) {
  return Guarded([&] {
    if (!path) return InvalidParameter;
    if (width <= 0 || height <= 0) return Ok;
    GpPath::TAddition adding(*path);
    // Forces a figure of its own even when one is open; that earlier figure stays unclosed. Only
    // four points are stored, since the fourth edge comes from the close flag.
    path->startNew = true;
    path->AddPoint(x, y, PathPointTypeStart);
    path->AddPoint(x + width, y, PathPointTypeLine);
    path->AddPoint(x + width, y + height, PathPointTypeLine);
    path->AddPoint(x, y + height, PathPointTypeLine);
    path->Close();
    adding.Done();
    return Ok;
  });
}

GpStatus GdipAddPathEllipse(GpPath* path, REAL x, REAL y, REAL width, REAL height) {
  return Guarded([&] {
    if (!path) return InvalidParameter;
    if (width <= 0 || height <= 0) return Ok;
    GpPath::TAddition adding(*path);
    path->startNew = true;
    // A full turn becomes four curves, 13 points in all: one start point and three for each curve.
    path->AddArc(x, y, width, height, 0, 360);
    path->Close();
    adding.Done();
    return Ok;
  });
}

GpStatus GdipAddPathPath(GpPath* path, const GpPath* addingPath, bool connect) {
  return Guarded([&] {
    // A path can't be added to itself: the loop below would read the arrays it is growing and
    // never reach their end.
    if (!path || !addingPath || path == addingPath) return InvalidParameter;
    GpPath::TAddition adding(*path);
    for (size_t i = 0; i < addingPath->points.size(); ++i) {
      std::uint8_t t = addingPath->types[i];
      if (i == 0 || (t & PathPointTypePathTypeMask) == PathPointTypeStart) {
        // With connect, only the first figure may continue the open figure of path, and its start
        // point then becomes a line to it. If path has no open figure, AddPoint still turns that
        // point into a start.
        if (!(i == 0 && connect)) path->startNew = true;
        path->AddPoint(addingPath->points[i].X, addingPath->points[i].Y, PathPointTypeLine);
        if (t & PathPointTypeCloseSubpath) path->Close();
        continue;
      }
      // The close flag is stripped here and set again through Close, so that startNew is updated
      // along with it.
      path->AddPoint(addingPath->points[i].X, addingPath->points[i].Y, t & PathPointTypePathTypeMask);
      if (t & PathPointTypeCloseSubpath) path->Close();
    }
    // If the last added figure was still open, it stays open here and can be continued by later
    // calls.
    path->startNew = addingPath->startNew;
    adding.Done();
    return Ok;
  });
}

GpStatus GdipTransformPath(GpPath* path, const GpMatrix* matrix) {
  return Guarded([&] {
    if (!path) return InvalidParameter;
    // A null matrix means no transformation and still returns Ok.
    if (matrix) path->Transform(matrix->m);
    return Ok;
  });
}

GpStatus GdipGetPathWorldBounds(GpPath* path, GpRectF* bounds, const GpMatrix* matrix, const GpPen* pen) {
  return Guarded([&] {
    if (!path || !bounds) return InvalidParameter;
    if (path->points.empty()) {
      *bounds = GpRectF{0, 0, 0, 0};
      return Ok;
    }
    // Works on a copy, so asking for bounds under a matrix leaves the caller's points untouched.
    GpPath copy = *path;
    if (matrix) copy.Transform(matrix->m);
    // Exact bounds of the curves, from cairo's flattening.
    double x1, y1, x2, y2;
    {
      // cairo needs a context to hold a path, and a context needs a surface. Nothing is drawn, and
      // path extents ignore the surface size, so one pixel is enough.
      CairoSurfacePtr s(cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1));
      CairoPtr cr(cairo_create(s.get()));
      copy.AppendTo(cr.get());
      cairo_path_extents(cr.get(), &x1, &y1, &x2, &y2);
    }
    if (pen) {
      // Widens the box by half the pen width on each side: a width of 4 moves each edge by 2 and
      // makes the box 4 wider and 4 higher.
      double half = pen->width / 2.0;
      x1 -= half;
      y1 -= half;
      x2 += half;
      y2 += half;
    }
    *bounds = GpRectF{static_cast<REAL>(x1), static_cast<REAL>(y1), static_cast<REAL>(x2 - x1),
                      static_cast<REAL>(y2 - y1)};
    return Ok;
  });
}
