// PhotoEditor.png: the photo editor's tab faces and its turn and flip
// buttons. Layout (pixels):
//   y  0: "btnTab", 120x26 faces (stretched between 6-pixel margins), states
//         normal, hot, down (the chosen tab), disabled at x 0, 120, 240, 360
//   y 26: one row per button, 28x24, states normal, hot, down, disabled at
//         x 0, 28, 56, 84: "btnPhotoTurnLeft", "btnPhotoTurnRight",
//         "btnPhotoTopToBottom", "btnPhotoLeftToRight"
#include <cmath>

#include "gen_skin.h"

namespace {

using namespace genskin;

constexpr int kTabW = 120, kTabH = 26, kBtnTop = kTabH, kBtnW = 28, kBtnH = 24;

enum class Mark { TurnLeft, TurnRight, TopToBottom, LeftToRight };
constexpr Mark kButtons[] = {Mark::TurnLeft, Mark::TurnRight, Mark::TopToBottom, Mark::LeftToRight};

// A tab face: a light bar with a rounded top; the chosen tab in the accent.
void DrawTab(cairo_t* cr, double x, int state) {
  const State& s = kButtonStates[state];
  if (state == 2) {
    VerticalGradient(cr, x + 1, 1, kTabW - 2, kTabH - 2, Hex(0x5B93DD), kAccent);
    Set(cr, Hex(0x2C62AB));
    RoundRect(cr, x + 0.5, 0.5, kTabW - 1, kTabH - 1, 3);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    return;
  }
  Face(cr, x, 0, kTabW, kTabH, 3, s.fill, s.border);
  // A faint lower band, so stacked tabs read as buttons.
  Set(cr, s.border, 0.35);
  cairo_rectangle(cr, x + 1, kTabH - 3, kTabW - 2, 2);
  cairo_fill(cr);
}

// A curved arrow turning left or right around the box's centre.
void TurnArrow(cairo_t* cr, double cx, double cy, bool left, Rgb ink) {
  const double r = 5.5;
  Set(cr, ink);
  cairo_set_line_width(cr, 1.8);
  cairo_new_path(cr);
  if (left)
    cairo_arc_negative(cr, cx, cy + 1, r, 0.15 * M_PI, -0.85 * M_PI);
  else
    cairo_arc(cr, cx, cy + 1, r, 0.85 * M_PI, 1.85 * M_PI);
  cairo_stroke(cr);
  // The head at the arc's end.
  const double end = left ? -0.85 * M_PI : 1.85 * M_PI;
  const double ex = cx + r * std::cos(end), ey = cy + 1 + r * std::sin(end);
  cairo_move_to(cr, ex - 3.5, ey + 1);
  cairo_line_to(cr, ex + 3.5, ey + 1);
  cairo_line_to(cr, ex, ey - 3.5);
  cairo_close_path(cr);
  cairo_fill(cr);
}

// A mirror: two triangles facing each other across a dashed axis.
void FlipMark(cairo_t* cr, double cx, double cy, bool vertical, Rgb ink) {
  Set(cr, ink);
  if (vertical) {
    cairo_move_to(cr, cx - 6, cy - 2);
    cairo_line_to(cr, cx + 6, cy - 2);
    cairo_line_to(cr, cx, cy - 8);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_move_to(cr, cx - 6, cy + 2);
    cairo_line_to(cr, cx + 6, cy + 2);
    cairo_line_to(cr, cx, cy + 8);
    cairo_close_path(cr);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
  } else {
    cairo_move_to(cr, cx - 2, cy - 6);
    cairo_line_to(cr, cx - 2, cy + 6);
    cairo_line_to(cr, cx - 8, cy);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_move_to(cr, cx + 2, cy - 6);
    cairo_line_to(cr, cx + 2, cy + 6);
    cairo_line_to(cr, cx + 8, cy);
    cairo_close_path(cr);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
  }
}

void DrawButton(cairo_t* cr, double x, double y, Mark mark, const State& s) {
  Face(cr, x + 1, y + 1, kBtnW - 2, kBtnH - 2, 4, s.fill, s.border);
  const double cx = x + kBtnW / 2.0, cy = y + kBtnH / 2.0;
  switch (mark) {
    case Mark::TurnLeft: TurnArrow(cr, cx, cy, true, s.ink); break;
    case Mark::TurnRight: TurnArrow(cr, cx, cy, false, s.ink); break;
    case Mark::TopToBottom: FlipMark(cr, cx, cy, true, s.ink); break;
    case Mark::LeftToRight: FlipMark(cr, cx, cy, false, s.ink); break;
  }
}

bool PhotoEditor(const std::string& dir) {
  constexpr int rows = sizeof(kButtons) / sizeof(kButtons[0]);
  cairo_surface_t* surface = NewSurface(4 * kTabW, kBtnTop + rows * kBtnH);
  cairo_t* cr = cairo_create(surface);
  for (int s = 0; s < 4; ++s) DrawTab(cr, s * kTabW, s);
  DrawButtonRows(kBtnTop, kBtnW, kBtnH, rows,
                 [&](double x, double y, int row, const State& state) { DrawButton(cr, x, y, kButtons[row], state); });
  cairo_destroy(cr);
  return SavePng(surface, dir + "/PhotoEditor.png");
}

const bool kRegistered = RegisterSkinImage("PhotoEditor.png", &PhotoEditor);

}  // namespace
