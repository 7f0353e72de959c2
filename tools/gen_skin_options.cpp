// The options and slideshow-properties dialogs' pictures:
//  - OptionsPreview.png: six 160 x 120 pictures in a row, how a picture of
//    the other shape fits the screen: 4:3 keep, cut, stretch, then the same
//    for 16:9. The screen is dark, the picture a landscape (sky, hill, sun).
//  - PreviewBackground.png: the slideshow properties' preview area, black
//    (16 x 16 at 0, 0), its horizontal guide line (16 x 1 at 0, 16) and its
//    vertical one (1 x 16 at 16, 0).
#include <cmath>

#include "gen_skin.h"

namespace genskin {
namespace {

constexpr int kW = 160, kH = 120;
constexpr Rgb kScreen = Hex(0x1E2430), kBezel = Hex(0x5A6472), kSky = Hex(0x7FB7E8), kHill = Hex(0x5C9E4A);
constexpr Rgb kSun = Hex(0xFFD34E), kCutAway = Hex(0xBFC7D2);

// A landscape filling (x, y, w, h), drawn at alpha a.
void Landscape(cairo_t* cr, double x, double y, double w, double h, double a) {
  cairo_save(cr);
  cairo_rectangle(cr, x, y, w, h);
  cairo_clip(cr);
  Set(cr, kSky, a);
  cairo_paint(cr);
  Set(cr, kSun, a);
  cairo_arc(cr, x + w * 0.72, y + h * 0.3, h * 0.14, 0, 2 * M_PI);
  cairo_fill(cr);
  Set(cr, kHill, a);
  cairo_move_to(cr, x, y + h);
  cairo_line_to(cr, x, y + h * 0.65);
  cairo_curve_to(cr, x + w * 0.3, y + h * 0.45, x + w * 0.6, y + h * 0.8, x + w, y + h * 0.6);
  cairo_line_to(cr, x + w, y + h);
  cairo_close_path(cr);
  cairo_fill(cr);
  cairo_restore(cr);
}

// One picture: the screen of the set's shape centred in the cell, the photo
// of the other shape fitted by mode (0 keep, 1 cut, 2 stretch).
void Cell(cairo_t* cr, double ox, bool wide, int mode) {
  const double sw = 144, sh = wide ? 81 : 108;  // the screen
  const double sx = ox + (kW - sw) / 2, sy = (kH - sh) / 2;
  const double photoRatio = wide ? 4.0 / 3.0 : 16.0 / 9.0;  // the other shape
  Face(cr, sx - 3, sy - 3, sw + 6, sh + 6, 3, kBezel, kBezel);
  cairo_rectangle(cr, sx, sy, sw, sh);
  Set(cr, kScreen);
  cairo_fill(cr);
  if (mode == 2) {
    Landscape(cr, sx, sy, sw, sh, 1);
    return;
  }
  double pw, ph;
  const bool fitWidth = (mode == 0) == (photoRatio > sw / sh);
  if (fitWidth) pw = sw, ph = sw / photoRatio;
  else ph = sh, pw = sh * photoRatio;
  const double px = sx + (sw - pw) / 2, py = sy + (sh - ph) / 2;
  if (mode == 1) {
    cairo_save(cr);
    cairo_rectangle(cr, ox, 0, kW, kH);  // the overflow stays in its own cell
    cairo_clip(cr);
    // What is cut away shows faintly outside the screen.
    Landscape(cr, px, py, pw, ph, 0.35);
    cairo_save(cr);
    Set(cr, kCutAway);
    cairo_set_line_width(cr, 1);
    const double dash[] = {3, 2};
    cairo_set_dash(cr, dash, 2, 0);
    cairo_rectangle(cr, px + 0.5, py + 0.5, pw - 1, ph - 1);
    cairo_stroke(cr);
    cairo_restore(cr);
    cairo_restore(cr);
  }
  cairo_save(cr);
  cairo_rectangle(cr, sx, sy, sw, sh);
  cairo_clip(cr);
  Landscape(cr, px, py, pw, ph, 1);
  cairo_restore(cr);
}

bool OptionsPreview(const std::string& dir) {
  cairo_surface_t* s = NewSurface(kW * 6, kH);
  cairo_t* cr = cairo_create(s);
  for (int i = 0; i < 6; ++i) Cell(cr, i * kW, i >= 3, i % 3);
  cairo_destroy(cr);
  return SavePng(s, dir + "/OptionsPreview.png");
}

bool PreviewBackground(const std::string& dir) {
  cairo_surface_t* s = NewSurface(17, 17);
  cairo_t* cr = cairo_create(s);
  cairo_rectangle(cr, 0, 0, 16, 16);
  Set(cr, Hex(0x000000));
  cairo_fill(cr);
  cairo_rectangle(cr, 0, 16, 16, 1);  // horizontal guide line
  cairo_rectangle(cr, 16, 0, 1, 16);  // vertical guide line
  Set(cr, Hex(0x7FA6DE));
  cairo_fill(cr);
  cairo_destroy(cr);
  return SavePng(s, dir + "/PreviewBackground.png");
}

const bool kPreview = RegisterSkinImage("OptionsPreview.png", &OptionsPreview);
const bool kBackground = RegisterSkinImage("PreviewBackground.png", &PreviewBackground);

}  // namespace
}  // namespace genskin
