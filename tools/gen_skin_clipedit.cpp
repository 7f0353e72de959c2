// ClipEditor.png: the video clip editor's pictures — the page's background
// and the two flip glyphs, in the dark ink of the light button faces
// ("btnBackGround") they stand on.
// Layout (pixels; glyph states normal, hot, down, disabled from the left):
//   y  0: page 16x16 at x 0
//   y 16: flip top to bottom 16x16 (4 states)
//   y 32: flip left to right 16x16 (4 states)
#include <cmath>

#include "gen_skin.h"

namespace {

using namespace genskin;

constexpr int kWidth = 64, kHeight = 48;

// Two triangles mirrored over an axis through the middle of a 16-pixel box:
// pointing up and down over a horizontal axis, or left and right over a
// vertical one.
void FlipGlyph(cairo_t* cr, double x, double y, bool vertical, Rgb ink) {
  Set(cr, ink);
  cairo_set_line_width(cr, 1);
  const double dashes[] = {2, 1.5};
  cairo_set_dash(cr, dashes, 2, 0);
  if (vertical) {
    cairo_move_to(cr, x + 1, y + 8);
    cairo_line_to(cr, x + 15, y + 8);
  } else {
    cairo_move_to(cr, x + 8, y + 1);
    cairo_line_to(cr, x + 8, y + 15);
  }
  cairo_stroke(cr);
  cairo_set_dash(cr, nullptr, 0, 0);
  for (int side = -1; side <= 1; side += 2) {
    if (vertical) {
      cairo_move_to(cr, x + 4, y + 8 + side * 1.5);
      cairo_line_to(cr, x + 12, y + 8 + side * 1.5);
      cairo_line_to(cr, x + 8, y + 8 + side * 6.5);
    } else {
      cairo_move_to(cr, x + 8 + side * 1.5, y + 4);
      cairo_line_to(cr, x + 8 + side * 1.5, y + 12);
      cairo_line_to(cr, x + 8 + side * 6.5, y + 8);
    }
    cairo_close_path(cr);
    cairo_fill(cr);
  }
}

bool ClipEditor(const std::string& dir) {
  cairo_surface_t* surface = NewSurface(kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  Set(cr, Hex(0xF4F6F9));
  cairo_rectangle(cr, 0, 0, 16, 16);
  cairo_fill(cr);
  const Rgb inks[4] = {kInk, kAccent, Hex(0x2C62AB), kInkOff};
  for (int s = 0; s < 4; ++s) {
    FlipGlyph(cr, s * 16, 16, true, inks[s]);
    FlipGlyph(cr, s * 16, 32, false, inks[s]);
  }
  cairo_destroy(cr);
  return SavePng(surface, dir + "/ClipEditor.png");
}

const bool kRegistered = RegisterSkinImage("ClipEditor.png", &ClipEditor);

}  // namespace
