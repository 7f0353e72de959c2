// The design surface's cursors (Cursors/Rotate and Cursors/Rotating, 32 x
// 32, hot spot at the centre): a circular arrow that turns clockwise. Over
// the rotate handle the arrow is open (three quarters of a turn with one
// head); while the handle is dragged it is drawn in the accent colour with a
// head at both ends, so the user sees the turn is under way.
#include <cairo.h>

#include <cmath>

#include "gen_skin.h"

namespace {

using namespace genskin;

constexpr double kPi = 3.14159265358979323846;
constexpr double kCx = 16, kCy = 16, kRadius = 9;

// An arrow head at the point of the circle at angle a (radians), pointing
// along the clockwise tangent.
void Head(cairo_t* cr, double a) {
  const double x = kCx + kRadius * std::cos(a), y = kCy + kRadius * std::sin(a);
  const double tx = -std::sin(a), ty = std::cos(a);  // clockwise on screen
  const double nx = std::cos(a), ny = std::sin(a);
  cairo_move_to(cr, x + tx * 5.5, y + ty * 5.5);
  cairo_line_to(cr, x - tx * 1.5 + nx * 4.5, y - ty * 1.5 + ny * 4.5);
  cairo_line_to(cr, x - tx * 1.5 - nx * 4.5, y - ty * 1.5 - ny * 4.5);
  cairo_close_path(cr);
}

// The arc and its heads, outlined in white first so the cursor shows on
// dark and light pictures alike.
void CircularArrow(cairo_t* cr, Rgb ink, bool bothHeads) {
  const double from = -0.5 * kPi + 0.35, to = 1.0 * kPi + 0.2;
  for (int pass = 0; pass < 2; ++pass) {
    const bool outline = pass == 0;
    Set(cr, outline ? Hex(0xFFFFFF) : ink);
    cairo_set_line_width(cr, outline ? 5.0 : 2.2);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_new_path(cr);
    cairo_arc(cr, kCx, kCy, kRadius, from, to);
    cairo_stroke(cr);
    cairo_new_path(cr);
    Head(cr, to);
    if (bothHeads) {
      // The tail's head points the other way round: the tangent reversed.
      const double a = from;
      const double x = kCx + kRadius * std::cos(a), y = kCy + kRadius * std::sin(a);
      const double tx = std::sin(a), ty = -std::cos(a);
      const double nx = std::cos(a), ny = std::sin(a);
      cairo_move_to(cr, x + tx * 5.5, y + ty * 5.5);
      cairo_line_to(cr, x - tx * 1.5 + nx * 4.5, y - ty * 1.5 + ny * 4.5);
      cairo_line_to(cr, x - tx * 1.5 - nx * 4.5, y - ty * 1.5 - ny * 4.5);
      cairo_close_path(cr);
    }
    if (outline) {
      cairo_set_line_width(cr, 2.5);
      cairo_stroke_preserve(cr);
    }
    cairo_fill(cr);
  }
  // The centre the item turns about.
  cairo_new_path(cr);
  cairo_arc(cr, kCx, kCy, 1.6, 0, 2 * kPi);
  Set(cr, ink);
  cairo_fill(cr);
}

bool RotateCursor(const std::string& dir, const char* name, Rgb ink, bool bothHeads) {
  cairo_surface_t* s = NewSurface(32, 32);
  cairo_t* cr = cairo_create(s);
  CircularArrow(cr, ink, bothHeads);
  cairo_destroy(cr);
  return SaveCursor(s, dir, name, 16, 16);
}

bool RotateCursors(const std::string& dir) {
  return RotateCursor(dir, "Rotate", Hex(0x1E2329), false) && RotateCursor(dir, "Rotating", kAccent, true);
}

const bool kCursorsRegistered = RegisterSkinImage("../../Cursors/Rotate", &RotateCursors);

}  // namespace
