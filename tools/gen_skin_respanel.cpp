// ResPanel.png: the resource panel's pictures — the panel's background, the
// filler under the type buttons, the three type-button faces (the first of
// the column with a rounded top, the second, the others) and the views'
// Apply button.
// Layout (pixels; button states normal, hot, down, disabled from the left):
//   y   0: panel 16x16 at x 0, filler 16x16 at x 16
//   y  16: first type button 128x33 (4 states)
//   y  49: second type button 128x33 (4 states)
//   y  82: other type buttons 128x33 (4 states)
//   y 115: Apply button 75x24 (4 states)
#include "gen_skin.h"

namespace {

using namespace genskin;

constexpr int kWidth = 512, kHeight = 139;
constexpr Rgb kBoard = Hex(0xE9EDF2), kFiller = Hex(0xDDE3EA), kFillerEdge = Hex(0xC5CDD7);
// A type button: light face, the current type (down) in the accent colour.
constexpr State kTypeStates[4] = {{Hex(0xF7F9FB), Hex(0xC5CDD7), kInk},
                                  {Hex(0xEAF2FC), Hex(0x7FA6DE), kInk},
                                  {Hex(0x3D7BD0), Hex(0x2C62AB), Hex(0xFFFFFF)},
                                  {Hex(0xF1F1F1), Hex(0xD9D9D9), kInkOff}};

void TypeButton(cairo_t* cr, double y, double topRadius) {
  for (int s = 0; s < 4; ++s) {
    const double x = s * 128;
    cairo_save(cr);
    cairo_rectangle(cr, x, y, 128, 33);
    cairo_clip(cr);
    // A rounded face taller than the cell: only its top corners show.
    if (topRadius > 0) RoundRect(cr, x + 0.5, y + 0.5, 127, 40, topRadius);
    else cairo_rectangle(cr, x + 0.5, y + 0.5, 127, 32);
    Set(cr, kTypeStates[s].fill);
    cairo_fill_preserve(cr);
    Set(cr, kTypeStates[s].border);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_move_to(cr, x, y + 32.5);
    cairo_line_to(cr, x + 128, y + 32.5);
    cairo_stroke(cr);
    cairo_restore(cr);
  }
}

bool ResPanel(const std::string& dir) {
  cairo_surface_t* surface = NewSurface(kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  Set(cr, kBoard);
  cairo_rectangle(cr, 0, 0, 16, 16);
  cairo_fill(cr);
  Face(cr, 16, 0, 16, 16, 0, kFiller, kFillerEdge);
  TypeButton(cr, 16, 5);
  TypeButton(cr, 49, 0);
  TypeButton(cr, 82, 0);
  for (int s = 0; s < 4; ++s) Face(cr, s * 75, 115, 75, 24, 3, kButtonStates[s].fill, kButtonStates[s].border);
  cairo_destroy(cr);
  return SavePng(surface, dir + "/ResPanel.png");
}

const bool kRegistered = RegisterSkinImage("ResPanel.png", &ResPanel);

}  // namespace
