// TVSettings.png: the scan button's glyphs of the TV settings dialog.
// Layout (pixels): one row per glyph, 24x24, states normal, hot, down,
// disabled at x 0, 24, 48, 72:
//   y  0: "btnScan"      an aerial with waves on either side (start a scan)
//   y 24: "btnStopScan"  a square (stop the running scan)
#include <cmath>

#include "gen_skin.h"

namespace {

using namespace genskin;

constexpr int kGlyph = 24;

void Aerial(cairo_t* cr, double x, double y, const State& s, bool off) {
  const double cx = x + 12, cy = y + 8;
  Set(cr, s.ink);
  // The mast on its foot and the aerial's tip.
  cairo_set_line_width(cr, 2);
  cairo_move_to(cr, cx, cy + 3);
  cairo_line_to(cr, cx, y + 21);
  cairo_move_to(cr, cx - 4, y + 21);
  cairo_line_to(cr, cx + 4, y + 21);
  cairo_stroke(cr);
  cairo_arc(cr, cx, cy, 2.5, 0, 2 * M_PI);
  cairo_fill(cr);
  // The waves on either side of the tip.
  Set(cr, off ? s.ink : kAccent);
  cairo_set_line_width(cr, 1.6);
  for (double r : {5.5, 9.0})
    for (double mid : {0.0, M_PI}) {
      cairo_new_sub_path(cr);
      cairo_arc(cr, cx, cy, r, mid - M_PI / 4, mid + M_PI / 4);
      cairo_stroke(cr);
    }
}

void StopSquare(cairo_t* cr, double x, double y, const State& s, bool off) {
  Set(cr, off ? s.ink : kClose);
  cairo_rectangle(cr, x + 6, y + 6, 12, 12);
  cairo_fill(cr);
}

bool TVSettings(const std::string& dir) {
  cairo_surface_t* surface = NewSurface(4 * kGlyph, 2 * kGlyph);
  cairo_t* cr = cairo_create(surface);
  for (int s = 0; s < 4; ++s) {
    Aerial(cr, s * kGlyph, 0, kButtonStates[s], s == 3);
    StopSquare(cr, s * kGlyph, kGlyph, kButtonStates[s], s == 3);
  }
  cairo_destroy(cr);
  return SavePng(surface, dir + "/TVSettings.png");
}

const bool kRegistered = RegisterSkinImage("TVSettings.png", &TVSettings);

}  // namespace
