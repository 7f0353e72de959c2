// ResViews.png: the resource views' split buttons — the left part of a
// button with a drop-down arrow (Random, Apply) and the arrow part beside it.
// Layout (pixels; states normal, hot, down, disabled from the left):
//   y  0: left part 54x24 (square right edge)
//   y 24: arrow part 21x24 (square left edge, a separator line, a down arrow)
#include "gen_skin.h"

namespace {

using namespace genskin;

constexpr int kLeftWidth = 54, kArrowWidth = 21, kHeight = 24;

bool ResViews(const std::string& dir) {
  cairo_surface_t* surface = NewSurface(4 * kLeftWidth, 2 * kHeight);
  cairo_t* cr = cairo_create(surface);
  for (int s = 0; s < 4; ++s) {
    const State& look = kButtonStates[s];
    // The left part: a rounded face wider than its cell, so its right side is cut square.
    cairo_save(cr);
    cairo_rectangle(cr, s * kLeftWidth, 0, kLeftWidth, kHeight);
    cairo_clip(cr);
    Face(cr, s * kLeftWidth, 0, kLeftWidth + 4, kHeight, 3, look.fill, look.border);
    cairo_restore(cr);
    // The arrow part: cut square on the left, where a line parts it from the left part.
    const double x = s * kArrowWidth;
    cairo_save(cr);
    cairo_rectangle(cr, x, kHeight, kArrowWidth, kHeight);
    cairo_clip(cr);
    Face(cr, x - 4, kHeight, kArrowWidth + 4, kHeight, 3, look.fill, look.border);
    Set(cr, look.border);
    cairo_set_line_width(cr, 1);
    cairo_move_to(cr, x + 0.5, kHeight);
    cairo_line_to(cr, x + 0.5, 2 * kHeight);
    cairo_stroke(cr);
    Arrow(cr, 3, x + kArrowWidth / 2.0, kHeight + kHeight / 2.0, 8, look.ink);
    cairo_restore(cr);
  }
  cairo_destroy(cr);
  return SavePng(surface, dir + "/ResViews.png");
}

const bool kRegistered = RegisterSkinImage("ResViews.png", &ResViews);

}  // namespace
