// The build dialog's phase pictures (BuildStates.png, three 320 x 240
// pictures side by side): encoding (a film strip running into a disc),
// erasing (a disc being wiped) and burning (a disc with a glowing track).
#include <cmath>
#include <string>

#include "gen_skin.h"

namespace genskin {
namespace {

constexpr int kW = 320, kH = 240;
constexpr Rgb kNight = Hex(0x17263A), kDeep = Hex(0x0E1826), kSilver = Hex(0xD5DCE6), kSilverDark = Hex(0x8E9AAB);
constexpr Rgb kGold = Hex(0xF2B33D), kSky = Hex(0x8CC3F0), kEmber = Hex(0xF06A3D), kWhite = Hex(0xFFFFFF);

void Backdrop(cairo_t* cr, double x) {
  cairo_pattern_t* p = cairo_pattern_create_radial(x + kW / 2.0, kH / 2.0, 10, x + kW / 2.0, kH / 2.0, kW * 0.7);
  cairo_pattern_add_color_stop_rgb(p, 0, kNight.r, kNight.g, kNight.b);
  cairo_pattern_add_color_stop_rgb(p, 1, kDeep.r, kDeep.g, kDeep.b);
  cairo_rectangle(cr, x, 0, kW, kH);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

// A disc of radius r at (cx, cy): silver with a hole and light rings.
void Disc(cairo_t* cr, double cx, double cy, double r) {
  cairo_pattern_t* p = cairo_pattern_create_linear(cx - r, cy - r, cx + r, cy + r);
  cairo_pattern_add_color_stop_rgb(p, 0, kWhite.r, kWhite.g, kWhite.b);
  cairo_pattern_add_color_stop_rgb(p, 0.45, kSilver.r, kSilver.g, kSilver.b);
  cairo_pattern_add_color_stop_rgb(p, 1, kSilverDark.r, kSilverDark.g, kSilverDark.b);
  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  Set(cr, kWhite, 0.35);
  cairo_set_line_width(cr, 1);
  for (double ring = r * 0.45; ring < r; ring += r * 0.12) {
    cairo_arc(cr, cx, cy, ring, 0, 2 * M_PI);
    cairo_stroke(cr);
  }
  Set(cr, kSilverDark);
  cairo_arc(cr, cx, cy, r * 0.3, 0, 2 * M_PI);
  cairo_fill(cr);
  Set(cr, kDeep);
  cairo_arc(cr, cx, cy, r * 0.12, 0, 2 * M_PI);
  cairo_fill(cr);
}

// Encoding: a film strip of three frames flowing into the disc.
void Encoding(cairo_t* cr, double x) {
  Backdrop(cr, x);
  const double stripY = 84, stripH = 72;
  Set(cr, Hex(0x2A2F38));
  cairo_rectangle(cr, x + 18, stripY, 190, stripH);
  cairo_fill(cr);
  Set(cr, Hex(0xE9EDF2));
  for (double hx = x + 24; hx < x + 204; hx += 14) {
    RoundRect(cr, hx, stripY + 5, 8, 6, 1.5);
    cairo_fill(cr);
    RoundRect(cr, hx, stripY + stripH - 11, 8, 6, 1.5);
    cairo_fill(cr);
  }
  const Rgb frames[3] = {kSky, kGold, Hex(0x7BC98A)};
  for (int i = 0; i < 3; ++i) {
    const double fx = x + 28 + i * 60;
    Set(cr, frames[i]);
    cairo_rectangle(cr, fx, stripY + 16, 50, stripH - 32);
    cairo_fill(cr);
    Set(cr, kWhite, 0.8);
    cairo_move_to(cr, fx + 8, stripY + stripH - 18);
    cairo_line_to(cr, fx + 22, stripY + 26);
    cairo_line_to(cr, fx + 32, stripY + stripH - 26);
    cairo_line_to(cr, fx + 42, stripY + stripH - 18);
    cairo_close_path(cr);
    cairo_fill(cr);
  }
  Disc(cr, x + 242, 120, 58);
  Set(cr, kGold);
  Arrow(cr, 1, x + 196, 120, 16, kGold);
}

// Erasing: the disc with a sweeping wiper leaving a clean arc.
void Erasing(cairo_t* cr, double x) {
  Backdrop(cr, x);
  const double cx = x + kW / 2.0, cy = 118, r = 82;
  Disc(cr, cx, cy, r);
  cairo_set_line_width(cr, 10);
  Set(cr, kSky, 0.85);
  cairo_arc(cr, cx, cy, r * 0.72, -M_PI / 2, M_PI / 3);
  cairo_stroke(cr);
  Set(cr, kWhite);
  cairo_save(cr);
  cairo_translate(cr, cx + std::cos(M_PI / 3) * r * 0.72, cy + std::sin(M_PI / 3) * r * 0.72);
  cairo_rotate(cr, M_PI / 3 + M_PI / 2);
  RoundRect(cr, -16, -9, 32, 18, 4);
  cairo_fill(cr);
  Set(cr, kEmber);
  RoundRect(cr, -16, 3, 32, 6, 2);
  cairo_fill(cr);
  cairo_restore(cr);
}

// Burning: the disc with a glowing written track.
void Burning(cairo_t* cr, double x) {
  Backdrop(cr, x);
  const double cx = x + kW / 2.0, cy = 118, r = 82;
  Disc(cr, cx, cy, r);
  for (int i = 0; i < 3; ++i) {
    cairo_set_line_width(cr, 7 - i * 2);
    Set(cr, i == 0 ? kEmber : kGold, 0.5 + i * 0.2);
    cairo_arc(cr, cx, cy, r * (0.55 + i * 0.12), -M_PI / 2, M_PI * 0.9);
    cairo_stroke(cr);
  }
  Set(cr, kGold);
  cairo_arc(cr, cx + std::cos(M_PI * 0.9) * r * 0.79, cy + std::sin(M_PI * 0.9) * r * 0.79, 6, 0, 2 * M_PI);
  cairo_fill(cr);
}

bool BuildStates(const std::string& dir) {
  cairo_surface_t* s = NewSurface(kW * 3, kH);
  cairo_t* cr = cairo_create(s);
  Encoding(cr, 0);
  Erasing(cr, kW);
  Burning(cr, 2 * kW);
  cairo_destroy(cr);
  return SavePng(s, dir + "/BuildStates.png");
}

const bool kBuildStates = RegisterSkinImage("BuildStates.png", &BuildStates);

}  // namespace
}  // namespace genskin
