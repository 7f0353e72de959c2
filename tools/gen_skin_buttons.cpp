// The default skin's images of the tool buttons, their glyphs and the
// progress bar (see gen_skin.h for the kit and the registration).
#include <cairo.h>

#include "gen_skin.h"

#include <string>

namespace {

using namespace genskin;

constexpr Rgb kToolDown = Hex(0xC9DCF6);  // down, and a latched toggle

// ToolButton.png: four 24 x 24 faces side by side: normal, hot, down, disabled.
bool ToolButton(const std::string& dir) {
  const State states[4] = {{kFace, kBorder, kInk},
                           {kFaceHot, kBorderHot, kInk},
                           {kToolDown, kAccent, kInk},
                           {kFaceOff, kBorderOff, kInkOff}};
  cairo_surface_t* s = NewSurface(4 * 24, 24);
  cairo_t* cr = cairo_create(s);
  for (int i = 0; i < 4; ++i) Face(cr, i * 24, 0, 24, 24, 3, states[i].fill, states[i].border);
  cairo_destroy(cr);
  return SavePng(s, dir + "/ToolButton.png");
}

// One 16 x 16 tool glyph centred on (cx, cy): play (0), pause (1), add (2),
// remove (3), up (4), down (5).
void ToolGlyph(cairo_t* cr, int kind, double cx, double cy, Rgb ink) {
  Set(cr, ink);
  switch (kind) {
    case 0: Arrow(cr, 1, cx + 1, cy, 12, ink); break;
    case 1:
      cairo_rectangle(cr, cx - 4, cy - 5, 3, 10);
      cairo_rectangle(cr, cx + 1, cy - 5, 3, 10);
      cairo_fill(cr);
      break;
    case 2:
      cairo_rectangle(cr, cx - 5, cy - 1, 10, 2);
      cairo_rectangle(cr, cx - 1, cy - 5, 2, 10);
      cairo_fill(cr);
      break;
    case 3:
      cairo_rectangle(cr, cx - 5, cy - 1, 10, 2);
      cairo_fill(cr);
      break;
    case 4: Arrow(cr, 2, cx, cy, 12, ink); break;
    default: Arrow(cr, 3, cx, cy, 12, ink); break;
  }
}

// ToolGlyphs.png: a row per glyph (play, pause, add, remove, up, down), four
// 16 x 16 states each: normal, hot, down, disabled.
bool ToolGlyphs(const std::string& dir) {
  const Rgb inks[4] = {kInk, kAccent, Hex(0x2A5FA8), kInkOff};
  cairo_surface_t* s = NewSurface(4 * 16, 6 * 16);
  cairo_t* cr = cairo_create(s);
  for (int kind = 0; kind < 6; ++kind)
    for (int i = 0; i < 4; ++i) ToolGlyph(cr, kind, i * 16 + 8, kind * 16 + 8, inks[i]);
  cairo_destroy(cr);
  return SavePng(s, dir + "/ToolGlyphs.png");
}

// ProgressBar.png: two 16 x 14 states side by side: the empty track and the
// filled bar.
bool ProgressBar(const std::string& dir) {
  cairo_surface_t* s = NewSurface(2 * 16, 14);
  cairo_t* cr = cairo_create(s);
  Face(cr, 0, 0, 16, 14, 3, kTrack, kBorder);
  Face(cr, 16, 0, 16, 14, 3, kAccent, Hex(0x2F66B3));
  cairo_destroy(cr);
  return SavePng(s, dir + "/ProgressBar.png");
}

const bool kRegistered = RegisterSkinImage("ToolButton.png", &ToolButton) &&
                         RegisterSkinImage("ToolGlyphs.png", &ToolGlyphs) &&
                         RegisterSkinImage("ProgressBar.png", &ProgressBar);

}  // namespace
