// The default skin's images of the device capture dialog (see gen_skin.h
// for the kit and the registration): its round transport buttons and the
// glyphs of its snapshot and full-screen buttons.
#include <cairo.h>

#include <cmath>
#include <string>

#include "gen_skin.h"

namespace {

using namespace genskin;

constexpr int kButton = 32, kGlyph = 20;
constexpr Rgb kRecord = Hex(0xD93A32);

// The face of row `row`, state i, with its mark drawn by mark(cx, cy, ink).
template <class Mark>
void ButtonRow(cairo_t* cr, int row, Mark mark) {
  for (int i = 0; i < 5; ++i) {
    const double x = i * kButton, y = row * kButton;
    Face(cr, x, y, kButton, kButton, 6, kButtonStates[i].fill, kButtonStates[i].border, i == 4 ? 2 : 1);
    mark(x + kButton / 2.0, y + kButton / 2.0, i);
  }
}

// CaptureButtons.png: five states (normal, hot, down, disabled, focused) of
// 32 x 32 faces, one row each: record (a red dot), stop recording (a red
// square), previous and next channel (arrows), and the plain face the
// glyph buttons sit on.
bool CaptureButtons(const std::string& dir) {
  cairo_surface_t* s = NewSurface(5 * kButton, 5 * kButton);
  cairo_t* cr = cairo_create(s);
  auto mark = [&](int i) { return i == 3 ? kInkOff : kRecord; };
  ButtonRow(cr, 0, [&](double cx, double cy, int i) {
    Set(cr, mark(i));
    cairo_arc(cr, cx, cy, 8, 0, 2 * M_PI);
    cairo_fill(cr);
  });
  ButtonRow(cr, 1, [&](double cx, double cy, int i) {
    Set(cr, mark(i));
    RoundRect(cr, cx - 7, cy - 7, 14, 14, 2);
    cairo_fill(cr);
  });
  ButtonRow(cr, 2, [&](double cx, double cy, int i) { Arrow(cr, 0, cx, cy, 12, kButtonStates[i].ink); });
  ButtonRow(cr, 3, [&](double cx, double cy, int i) { Arrow(cr, 1, cx, cy, 12, kButtonStates[i].ink); });
  ButtonRow(cr, 4, [](double, double, int) {});
  cairo_destroy(cr);
  return SavePng(s, dir + "/CaptureButtons.png");
}

// CaptureGlyphs.png: four states (normal, hot, down, disabled) of 20 x 20
// glyphs, one row each: a camera (snapshot) and four outward corners (full
// screen).
bool CaptureGlyphs(const std::string& dir) {
  cairo_surface_t* s = NewSurface(4 * kGlyph, 2 * kGlyph);
  cairo_t* cr = cairo_create(s);
  const Rgb inks[4] = {kInk, kAccent, kInk, kInkOff};
  for (int i = 0; i < 4; ++i) {
    const double x = i * kGlyph;
    Set(cr, inks[i]);
    // The camera: a body with a lens and a viewfinder bump.
    RoundRect(cr, x + 2, 6, 16, 11, 2);
    cairo_fill(cr);
    cairo_rectangle(cr, x + 6, 3, 6, 3);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_arc(cr, x + 10, 11.5, 3.5, 0, 2 * M_PI);
    cairo_fill(cr);
    Set(cr, inks[i]);
    cairo_arc(cr, x + 10, 11.5, 2, 0, 2 * M_PI);
    cairo_fill(cr);
    // Full screen: corners pointing out of the middle.
    const double y = kGlyph;
    cairo_set_line_width(cr, 2);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
    const double c[4][2] = {{3, 3}, {17, 3}, {3, 17}, {17, 17}};
    for (const auto& p : c) {
      const double dx = p[0] < 10 ? 5 : -5, dy = p[1] < 10 ? 5 : -5;
      cairo_move_to(cr, x + p[0] + dx, y + p[1]);
      cairo_line_to(cr, x + p[0], y + p[1]);
      cairo_line_to(cr, x + p[0], y + p[1] + dy);
      cairo_stroke(cr);
    }
  }
  cairo_destroy(cr);
  return SavePng(s, dir + "/CaptureGlyphs.png");
}

const bool kButtonsRegistered = RegisterSkinImage("CaptureButtons.png", &CaptureButtons);
const bool kGlyphsRegistered = RegisterSkinImage("CaptureGlyphs.png", &CaptureGlyphs);

}  // namespace
