// The images of the skinned edits (items "Edit", "ButtonEdit", "SpinEdit"):
// Edit.png holds, top to bottom,
//   y 0:  the edit frame, five 16 x 16 states (normal, hot, down, disabled,
//         focused): a white field with a rounded hairline border;
//   y 16: the button face of the button edit, four 20 x 20 states (normal,
//         hot, down, disabled), a separator line on its left;
//   y 36: the button edit's glyph (three dots), four 12 x 4 states;
//   y 40: the spin buttons' faces, four 18 x 10 states for the up button,
//   y 50: and four for the down button (a line between the two);
//   y 60: the up arrow glyph, four 8 x 5 states;
//   y 65: the down arrow glyph, four 8 x 5 states.
#include <cairo.h>

#include "gen_skin.h"

namespace {

using namespace genskin;

constexpr State kFrameStates[5] = {{kWindow, kBorder, kInk},
                                   {kWindow, kBorderHot, kInk},
                                   {kWindow, kAccent, kInk},
                                   {kFaceOff, kBorderOff, kInkOff},
                                   {kWindow, kAccent, kInk}};

// A button segment inside the edit frame: fill, a separator on the left
// and, for the lower spin button, one on top.
void Segment(cairo_t* cr, double x, double y, double w, double h, int state, bool topLine) {
  cairo_rectangle(cr, x, y, w, h);
  Set(cr, kButtonStates[state].fill);
  cairo_fill(cr);
  Set(cr, state == 1 || state == 2 ? kButtonStates[state].border : kBorder);
  cairo_rectangle(cr, x, y, 1, h);
  cairo_fill(cr);
  if (topLine) {
    cairo_rectangle(cr, x, y, w, 1);
    cairo_fill(cr);
  }
}

bool Edits(const std::string& dir) {
  cairo_surface_t* s = NewSurface(80, 70);
  cairo_t* cr = cairo_create(s);
  for (int i = 0; i < 5; ++i) {
    Face(cr, i * 16, 0, 16, 16, 3, kFrameStates[i].fill, kFrameStates[i].border);
    if (i == 4) {  // focus: a soft inner accent line
      RoundRect(cr, i * 16 + 1.5, 1.5, 13, 13, 2);
      Set(cr, kAccent, 0.25);
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
    }
  }
  for (int i = 0; i < 4; ++i) {
    Segment(cr, i * 20, 16, 20, 20, i, false);
    const Rgb ink = kButtonStates[i].ink;
    for (int d = 0; d < 3; ++d) {
      cairo_rectangle(cr, i * 12 + 1 + d * 4, 37, 2, 2);
      Set(cr, ink);
      cairo_fill(cr);
    }
    Segment(cr, i * 18, 40, 18, 10, i, false);
    Segment(cr, i * 18, 50, 18, 10, i, true);
    Arrow(cr, 2, i * 8 + 4, 62.5, 7, ink);
    Arrow(cr, 3, i * 8 + 4, 67.5, 7, ink);
  }
  cairo_destroy(cr);
  return SavePng(s, dir + "/Edit.png");
}

const bool kRegistered = RegisterSkinImage("Edit.png", &Edits);

}  // namespace
