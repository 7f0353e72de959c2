// Graphics: clearing, and drawing and filling lines, rectangles, ellipses and paths.
#include <vector>

#include "gdiplus/GdiPlusObjects.h"

using namespace gdip;

// ---- Shapes --------------------------------------------------------------------------------

namespace {

// Clears a graphics, and strokes or fills lines, rectangles, ellipses and paths on it through
// cairo. The entry points hand a small path-building function to DrawShape or FillShape, which
// check the arguments, open the operation, build the path, paint it and close the operation. The
// integer variants convert to REAL and forward to their floating-point twins. A pen in world units
// follows the world transform, while other units are turned into device pixels by the target's
// vertical resolution. When BeginOp finds nothing to draw, the caller still gets Ok.
double DevicePerUnit(const GpGraphics* g, GpUnit unit) {
  double d = g->target->DpiY();
  switch (unit) {
    case UnitPoint: return d / 72.0;
    case UnitInch: return d;
    case UnitDocument: return d / 300.0;
    case UnitMillimeter: return d / 25.4;
    default: return 1.0;
  }
}

// Strokes the current path with the pen.
void Stroke(GpGraphics* g, cairo_t* cr, const GpPen* pen) {
  SetSourceColor(cr, pen->color);
  double width = pen->width;
  if (pen->unit != UnitWorld || width <= 0) {
    // The width is in device pixels (at least one): stroke in device space.
    // The path itself was already made under the world transform.
    width = width <= 0 ? 1.0 : width * DevicePerUnit(g, pen->unit);
    // Cairo stores path points already transformed, so changing the matrix now affects the pen
    // alone. A 3-point pen on a 96 dpi target becomes 3 * 96 / 72 = 4 wide, however the world
    // transform scales the shape.
    cairo_set_matrix(cr, &g->targetBase);
  }
  cairo_set_line_width(cr, width);
  // Lengths drawn and skipped in turn, in multiples of the pen's width.
  static const double dash[] = {3, 1}, dot[] = {1, 1}, dashDot[] = {3, 1, 1, 1}, dashDotDot[] = {3, 1, 1, 1, 1, 1};
  const double* pattern = nullptr;
  int count = 0;
  switch (pen->dash) {
    case DashStyleDash: pattern = dash; count = 2; break;
    case DashStyleDot: pattern = dot; count = 2; break;
    case DashStyleDashDot: pattern = dashDot; count = 4; break;
    case DashStyleDashDotDot: pattern = dashDotDot; count = 6; break;
    default: break;
  }
  if (pattern) {
    double scaled[6];
    // Cairo wants dash lengths in the units of the line width. At width 4 the dash style draws 12
    // and skips 4. The width is above zero by now, so the lengths are too.
    for (int i = 0; i < count; ++i) scaled[i] = pattern[i] * width;
    cairo_set_dash(cr, scaled, count, 0);
  } else {
    // Setting no dashes makes the line solid even if the context had a pattern before.
    cairo_set_dash(cr, nullptr, 0, 0);
  }
  // Cairo has one cap setting for both ends of a line, and it is taken from the pen's start cap.
  // Caps other than square and round become flat ends.
  switch (pen->startCap) {
    case LineCapSquare: cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE); break;
    case LineCapRound: cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND); break;
    default: cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT); break;
  }
  // Joins other than bevel and round are drawn as miters.
  switch (pen->join) {
    case LineJoinBevel: cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL); break;
    case LineJoinRound: cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND); break;
    default: cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER); break;
  }
  cairo_stroke(cr);
}

// The path has to be built before Stroke, which may replace the matrix that the path's coordinates
// depend on.
template <typename BuildPath>
GpStatus DrawShape(GpGraphics* g, const GpPen* pen, BuildPath build) {
  if (!Valid(g) || !pen) return InvalidParameter;
  cairo_t* cr;
  GpStatus st = BeginOp(g, true, cr);
  // No operation is open in this case, nor after an error, so EndOp is not called.
  if (st == kNothingToDraw) return Ok;
  if (st != Ok) return st;
  // The operation ends whatever building the path meets.
  st = Guarded([&] {
    build(cr);
    Stroke(g, cr, pen);
    return Ok;
  });
  EndOp(g);
  return st;
}

// The same sequence as DrawShape, with the brush as the source and a fill rule that decides what
// lies inside.
template <typename BuildPath>
GpStatus FillShape(GpGraphics* g, const GpBrush* brush, FillMode mode, BuildPath build) {
  if (!Valid(g) || !brush) return InvalidParameter;
  cairo_t* cr;
  GpStatus st = BeginOp(g, true, cr);
  if (st == kNothingToDraw) return Ok;
  if (st != Ok) return st;
  st = Guarded([&] {
    build(cr);
    brush->Apply(cr);
    // For two nested rectangles traced in the same direction, winding fills the whole outer one,
    // while even-odd leaves the inner one empty. The rule is set on every fill, so none left on
    // the context counts.
    cairo_set_fill_rule(cr, mode == FillModeWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill(cr);
    return Ok;
  });
  EndOp(g);
  return st;
}

// The full turn is added as an arc of a GpPath. Closing it gives the stroke a join where the ends
// meet instead of two caps. The points pass through REAL, so they have single precision.
void Ellipse(cairo_t* cr, double x, double y, double w, double h) {
  GpPath p;
  p.AddArc(static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(w), static_cast<REAL>(h), 0, 360);
  p.Close();
  p.AppendTo(cr);
}

}  // namespace

GpStatus GdipGraphicsClear(GpGraphics* graphics, ARGB color) {
  return Guarded([&] {
    if (!Valid(graphics)) return InvalidParameter;
    cairo_t* cr;
    GpStatus st = BeginOp(graphics, false, cr);
    if (st == kNothingToDraw) return Ok;
    if (st != Ok) return st;
    // The clear is done in device space, whatever the world transform is.
    cairo_set_matrix(cr, &graphics->targetBase);
    // The source operator replaces what is there, alpha included. Clearing to a fully transparent
    // colour therefore erases, where ordinary blending would change nothing.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    SetSourceColor(cr, color);
    cairo_paint(cr);
    EndOp(graphics);
    return Ok;
  });
}

GpStatus GdipDrawLine(GpGraphics* graphics, GpPen* pen, REAL x1, REAL y1, REAL x2, REAL y2) {
  return Guarded([&] {
    return DrawShape(graphics, pen, [&](cairo_t* cr) {
      cairo_move_to(cr, x1, y1);
      cairo_line_to(cr, x2, y2);
    });
  });
}

GpStatus GdipDrawLineI(GpGraphics* graphics, GpPen* pen, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                       std::int32_t y2) {
  return Guarded([&] {
    // REAL is single precision: integers up to 16,777,216 convert exactly, and larger ones may be
    // rounded.
    return GdipDrawLine(graphics, pen, static_cast<REAL>(x1), static_cast<REAL>(y1), static_cast<REAL>(x2),
                        static_cast<REAL>(y2));
  });
}

GpStatus GdipDrawLines(GpGraphics* graphics, GpPen* pen, const GpPointF* points, std::int32_t count) {
  return Guarded([&] {
    // The count is tested before the path function reads points[0]; one point alone makes no line.
    if (!points || count < 2) return InvalidParameter;
    return DrawShape(graphics, pen, [&](cairo_t* cr) {
      cairo_move_to(cr, points[0].X, points[0].Y);
      for (std::int32_t i = 1; i < count; ++i) cairo_line_to(cr, points[i].X, points[i].Y);
    });
  });
}

GpStatus GdipDrawLinesI(GpGraphics* graphics, GpPen* pen, const GpPoint* points, std::int32_t count) {
  return Guarded([&] {
    if (!points || count < 2) return InvalidParameter;
    // The test above must come first, since a negative count would turn into a huge vector size.
    std::vector<GpPointF> f(count);
    for (std::int32_t i = 0; i < count; ++i)
      f[i] = GpPointF{static_cast<REAL>(points[i].X), static_cast<REAL>(points[i].Y)};
    return GdipDrawLines(graphics, pen, f.data(), count);
  });
}

GpStatus GdipDrawRectangle(GpGraphics* graphics, GpPen* pen, REAL x, REAL y, REAL width, REAL height) {
  return Guarded([&] {
    // Cairo closes the rectangle's outline, so its four corners get the pen's join. A negative
    // width or height is accepted and just traces it the other way.
    return DrawShape(graphics, pen, [&](cairo_t* cr) { cairo_rectangle(cr, x, y, width, height); });
  });
}

GpStatus GdipDrawRectangleI(GpGraphics* graphics, GpPen* pen, std::int32_t x, std::int32_t y, std::int32_t width,
                            std::int32_t height) {
  return Guarded([&] {
    return GdipDrawRectangle(graphics, pen, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(width),
                             static_cast<REAL>(height));
  });
}

GpStatus GdipDrawEllipse(GpGraphics* graphics, GpPen* pen, REAL x, REAL y, REAL width, REAL height) {
  return Guarded([&] {
    return DrawShape(graphics, pen, [&](cairo_t* cr) { Ellipse(cr, x, y, width, height); });
  });
}

GpStatus GdipDrawEllipseI(GpGraphics* graphics, GpPen* pen, std::int32_t x, std::int32_t y, std::int32_t width,
                          std::int32_t height) {
  return Guarded([&] {
    return GdipDrawEllipse(graphics, pen, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(width),
                           static_cast<REAL>(height));
  });
}

GpStatus GdipDrawPath(GpGraphics* graphics, GpPen* pen, GpPath* path) {
  return Guarded([&] {
    // Tested here because DrawShape checks the graphics and the pen but knows nothing of the path.
    if (!path) return InvalidParameter;
    return DrawShape(graphics, pen, [&](cairo_t* cr) { path->AppendTo(cr); });
  });
}

GpStatus GdipFillRectangle(GpGraphics* graphics, GpBrush* brush, REAL x, REAL y, REAL width, REAL height) {
  return Guarded([&] {
    // A single rectangle covers the same area under either fill rule, so the mode makes no
    // difference here.
    return FillShape(graphics, brush, FillModeAlternate,
                     [&](cairo_t* cr) { cairo_rectangle(cr, x, y, width, height); });
  });
}

GpStatus GdipFillRectangleI(GpGraphics* graphics, GpBrush* brush, std::int32_t x, std::int32_t y, std::int32_t width,
                            std::int32_t height) {
  return Guarded([&] {
    return GdipFillRectangle(graphics, brush, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(width),
                             static_cast<REAL>(height));
  });
}

GpStatus GdipFillEllipse(GpGraphics* graphics, GpBrush* brush, REAL x, REAL y, REAL width, REAL height) {
  return Guarded([&] {
    // The ellipse does not cross itself, so the fill mode does not matter here either.
    return FillShape(graphics, brush, FillModeAlternate, [&](cairo_t* cr) { Ellipse(cr, x, y, width, height); });
  });
}

GpStatus GdipFillEllipseI(GpGraphics* graphics, GpBrush* brush, std::int32_t x, std::int32_t y, std::int32_t width,
                          std::int32_t height) {
  return Guarded([&] {
    return GdipFillEllipse(graphics, brush, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(width),
                           static_cast<REAL>(height));
  });
}

GpStatus GdipFillPath(GpGraphics* graphics, GpBrush* brush, GpPath* path) {
  return Guarded([&] {
    if (!path) return InvalidParameter;
    // The path brings its own fill mode, which matters once its figures overlap or cross
    // themselves.
    return FillShape(graphics, brush, path->fillMode, [&](cairo_t* cr) { path->AppendTo(cr); });
  });
}

