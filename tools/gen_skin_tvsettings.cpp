// TVSettings.png: the scan button's glyphs of the TV settings dialog.
// Layout (pixels): one row per glyph, 24x24, states normal, hot, down,
// disabled at x 0, 24, 48, 72:
//   y  0: "btnScan"      a TV aerial sending waves (start a scan)
//   y 24: "btnStopScan"  a square (stop the running scan)
#include <cmath>

#include "gen_skin.h"

namespace {

using namespace genskin;

constexpr int kGlyph = 24;

void Aerial(cairo_t* cr, double x, double y, const State& s, bool off) {
  Set(cr, s.ink);
  cairo_set_line_width(cr, 2);
  // The mast on its foot and the two rods.
  cairo_move_to(cr, x + 12, y + 12);
  cairo_line_to(cr, x + 12, y + 21);
  cairo_move_to(cr, x + 8, y + 21);
  cairo_line_to(cr, x + 16, y + 21);
  cairo_move_to(cr, x + 12, y + 12);
  cairo_line_to(cr, x + 6, y + 4);
  cairo_move_to(cr, x + 12, y + 12);
  cairo_line_to(cr, x + 18, y + 4);
  cairo_stroke(cr);
  // The waves.
  Set(cr, off ? s.ink : kAccent);
  cairo_set_line_width(cr, 1.5);
  for (double r : {4.0, 7.5}) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + 12, y + 10, r, -M_PI / 4 - M_PI / 2 + M_PI, -M_PI / 4 + M_PI);
    cairo_stroke(cr);
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + 12, y + 10, r, -M_PI / 4, M_PI / 4);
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
