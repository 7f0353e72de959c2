// Personalize.png: the personalize stage's pictures — the page's background,
// the preview area behind the player, the player bar, the header strip's
// separator, the aspect switch's two faces (16:9 and 4:3), the zoom buttons
// and the view switch's face.
// Layout (pixels; button states normal, hot, down, disabled from the left):
//   y   0: page 16x16 at x 0, preview area 16x16 at x 16, player bar 32x40
//          at x 32, separator 4x28 at x 64
//   y  48: "16:9" face 70x24, y 72: "4:3" face 70x24 (4 states each)
//   y  96: zoom out 24x24, y 120: zoom in 24x24 (4 states each)
//   y 144: view switch 96x28 (4 states)
#include <cmath>
#include <string>

#include "gen_skin.h"

namespace {

using namespace genskin;

constexpr int kWidth = 384, kHeight = 172;
constexpr int kAspectTop = 48, kZoomTop = 96, kViewTop = 144;

// The player bar's dark look and the faces on it (as the organize stage's).
constexpr State kDarkStates[4] = {{Hex(0x3D4149), Hex(0x5C626D), Hex(0xF2F4F7)},
                                  {Hex(0x4A505A), Hex(0x7FA6DE), Hex(0xFFFFFF)},
                                  {Hex(0x30343B), Hex(0x5B93DD), Hex(0xCFE2FA)},
                                  {Hex(0x363940), Hex(0x44484F), Hex(0x7B8088)}};
// The header strip's view switch: light faces, the pressed one blue.
constexpr State kViewStates[4] = {{Hex(0x4A4F58), Hex(0x5E646E), Hex(0xFFFFFF)},
                                  {Hex(0x59606B), Hex(0x7FA6DE), Hex(0xFFFFFF)},
                                  {Hex(0x3C7FD6), Hex(0x2C62AB), Hex(0xFFFFFF)},
                                  {Hex(0x40444B), Hex(0x4A4E55), Hex(0x8A8F96)}};

// A frame of the aspect it names, with the ratio written beside it.
void AspectFace(cairo_t* cr, double x, double y, bool wide, const State& s) {
  Face(cr, x + 0.5, y + 0.5, 69, 23, 4, s.fill, s.border);
  const double fw = wide ? 18 : 14, fh = wide ? 10 : 10.5;
  Set(cr, s.ink);
  cairo_set_line_width(cr, 1.4);
  cairo_rectangle(cr, x + 8.5, y + 12 - fh / 2, fw, fh);
  cairo_stroke(cr);
  CenteredText(cr, wide ? "16:9" : "4:3", x + 46, y + 12, 10, s.ink);
}

// A magnifier with a plus (in) or a minus (out).
void ZoomFace(cairo_t* cr, double x, double y, bool in, const State& s) {
  Face(cr, x + 0.5, y + 0.5, 23, 23, 4, s.fill, s.border);
  Set(cr, s.ink);
  cairo_set_line_width(cr, 1.6);
  cairo_arc(cr, x + 10, y + 10, 5.5, 0, 2 * M_PI);
  cairo_stroke(cr);
  cairo_set_line_width(cr, 2.4);
  cairo_move_to(cr, x + 14, y + 14);
  cairo_line_to(cr, x + 19, y + 19);
  cairo_stroke(cr);
  cairo_set_line_width(cr, 1.5);
  cairo_move_to(cr, x + 7.5, y + 10);
  cairo_line_to(cr, x + 12.5, y + 10);
  if (in) {
    cairo_move_to(cr, x + 10, y + 7.5);
    cairo_line_to(cr, x + 10, y + 12.5);
  }
  cairo_stroke(cr);
}

bool Personalize(const std::string& dir) {
  cairo_surface_t* surface = NewSurface(kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  // The page, the preview area and the player bar.
  Set(cr, Hex(0xEEF1F5));
  cairo_rectangle(cr, 0, 0, 16, 16);
  cairo_fill(cr);
  Face(cr, 16.5, 0.5, 15, 15, 0, Hex(0x1C1D21), Hex(0x34363C));
  VerticalGradient(cr, 32, 0, 32, 40, Hex(0x3A3E46), Hex(0x23262B));
  Set(cr, Hex(0x4C515B));
  cairo_rectangle(cr, 32, 0, 32, 1);
  cairo_fill(cr);
  // The separator: a dark line with a light one beside it.
  Set(cr, Hex(0x25282D));
  cairo_rectangle(cr, 65, 2, 1, 24);
  cairo_fill(cr);
  Set(cr, Hex(0x6A707A));
  cairo_rectangle(cr, 66, 2, 1, 24);
  cairo_fill(cr);
  for (int i = 0; i < 4; ++i) {
    AspectFace(cr, i * 70, kAspectTop, true, kDarkStates[i]);
    AspectFace(cr, i * 70, kAspectTop + 24, false, kDarkStates[i]);
    ZoomFace(cr, i * 24, kZoomTop, false, kDarkStates[i]);
    ZoomFace(cr, i * 24, kZoomTop + 24, true, kDarkStates[i]);
    Face(cr, i * 96 + 0.5, kViewTop + 0.5, 95, 27, 5, kViewStates[i].fill, kViewStates[i].border);
  }
  cairo_destroy(cr);
  return SavePng(surface, dir + "/Personalize.png");
}

const bool kRegistered = RegisterSkinImage("Personalize.png", &Personalize);

}  // namespace
