// Images of the toggles and the splitter in the default skin:
//   CheckBox.png, RadioButton.png: 13 x 13 glyphs; row 0 checked, row 1
//     unchecked; columns normal, hot, down, disabled.
//   GroupBox.png: four 12 x 12 frames (normal, hot, down, disabled), clear inside.
//   Splitter.bmp: three 6 x 40 grips (normal, hot, down), key-coloured.
#include <cairo.h>

#include <cmath>
#include <string>

#include "gen_skin.h"

namespace {

using namespace genskin;

// Side of one square cell in pixels; the check box and radio sheets are both four cells wide and
// two high, 52 x 26.
constexpr int kGlyph = 13;
constexpr Rgb kWhite = Hex(0xFFFFFF);
// Checked glyph fills per state: normal, hot, down, disabled.
constexpr Rgb kOnFill[4] = {kAccent, Hex(0x5A93DD), Hex(0x2F66B3), Hex(0xC4CAD2)};
// Indexed by the same state number as kOnFill, so the entries of all four tables must keep the
// order normal, hot, down, disabled.
constexpr Rgb kOnBorder[4] = {Hex(0x3468B2), Hex(0x3D7BD0), Hex(0x24528F), Hex(0xB4BBC5)};
// Unchecked glyph: face and border per state.
constexpr Rgb kOffFill[4] = {kWindow, kFaceHot, kFaceDown, kFaceOff};
constexpr Rgb kOffBorder[4] = {Hex(0x9AA5B4), kBorderHot, kAccent, kBorderOff};

// Strokes the tick with offsets from the cell's top left corner. They are fixed pixels and do not
// follow kGlyph, so a new glyph size needs new offsets.
void CheckMark(cairo_t* cr, double x, double y, Rgb ink) {
  cairo_move_to(cr, x + 3, y + 6.5);
  cairo_line_to(cr, x + 5.5, y + 9);
  cairo_line_to(cr, x + 10, y + 4);
  Set(cr, ink);
  cairo_set_line_width(cr, 1.8);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
}

bool CheckBox(const std::string& dir) {
  cairo_surface_t* s = NewSurface(4 * kGlyph, 2 * kGlyph);
  cairo_t* cr = cairo_create(s);
  // The state number picks both the column and the colours: state 2 (down) is drawn at x 26.
  for (int st = 0; st < 4; ++st) {
    const double x = st * kGlyph;
    Face(cr, x, 0, kGlyph, kGlyph, 2.5, kOnFill[st], kOnBorder[st]);
    // Drawn after the face so that it lies on top; the mark is white in every state, and only the
    // face tells them apart.
    CheckMark(cr, x, 0, kWhite);
    Face(cr, x, kGlyph, kGlyph, kGlyph, 2.5, kOffFill[st], kOffBorder[st]);
  }
  // Drops only the context's reference; the surface lives on through s for saving.
  cairo_destroy(cr);
  return SavePng(s, dir + "/CheckBox.png");
}

void Circle(cairo_t* cr, double cx, double cy, double r) {
  // Starts a fresh sub-path, since cairo_arc would otherwise draw a line from any current point to
  // the start of the arc.
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
}

bool RadioButton(const std::string& dir) {
  cairo_surface_t* s = NewSurface(4 * kGlyph, 2 * kGlyph);
  cairo_t* cr = cairo_create(s);
  cairo_set_line_width(cr, 1);
  for (int st = 0; st < 4; ++st) {
    const double cx = st * kGlyph + kGlyph / 2.0;
    for (int row = 0; row < 2; ++row) {
      const double cy = row * kGlyph + kGlyph / 2.0;
      const bool on = row == 0;
      // Radius 6 plus half the 1 pixel line gives 6.5, just reaching the cell's edge without
      // spilling into the next glyph.
      Circle(cr, cx, cy, kGlyph / 2.0 - 0.5);
      Set(cr, on ? kOnFill[st] : kOffFill[st]);
      // Keeps the path so that the border can be stroked along the same circle.
      cairo_fill_preserve(cr);
      Set(cr, on ? kOnBorder[st] : kOffBorder[st]);
      cairo_stroke(cr);
      if (on) {
        Circle(cr, cx, cy, 2.5);
        Set(cr, kWhite);
        cairo_fill(cr);
      }
    }
  }
  cairo_destroy(cr);
  return SavePng(s, dir + "/RadioButton.png");
}

bool GroupBox(const std::string& dir) {
  const Rgb borders[4] = {kBorder, kBorder, kBorder, kBorderOff};
  cairo_surface_t* s = NewSurface(4 * 12, 12);
  cairo_t* cr = cairo_create(s);
  cairo_set_line_width(cr, 1);
  for (int st = 0; st < 4; ++st) {
    // The half pixel offset centres the line on pixel centres, 0.5 and 11.5, so the straight edges
    // stay sharp.
    RoundRect(cr, st * 12 + 0.5, 0.5, 11, 11, 3);
    Set(cr, borders[st]);
    cairo_stroke(cr);
  }
  cairo_destroy(cr);
  return SavePng(s, dir + "/GroupBox.png");
}

// A rounded grip with three dots.
bool Splitter(const std::string& dir) {
  const Rgb pills[3] = {Hex(0xC9D0DA), kBorderHot, kAccent};
  const Rgb dots[3] = {Hex(0x7D8794), kWhite, kWhite};
  cairo_surface_t* s = NewSurface(3 * 6, 40);
  cairo_t* cr = cairo_create(s);
  for (int st = 0; st < 3; ++st) {
    const double x = st * 6;
    // A radius of half the 5 pixel width makes the ends round; the grip runs from y 4 to 36.
    RoundRect(cr, x + 0.5, 4, 5, 32, 2.5);
    Set(cr, pills[st]);
    cairo_fill(cr);
    for (int i = -1; i <= 1; ++i) {
      // The dots start at y 13, 19 and 25, so the middle one is centred on the 40 pixel height.
      cairo_rectangle(cr, x + 2, 19 + i * 6, 2, 2);
      Set(cr, dots[st]);
      cairo_fill(cr);
    }
  }
  cairo_destroy(cr);
  return SaveKeyedBmp(s, dir + "/Splitter.bmp");
}

// Runs during static initialisation. The && chain stops at the first registration that returns
// false, leaving the later images unregistered.
const bool kRegistered = RegisterSkinImage("CheckBox.png", &CheckBox) &&
                         RegisterSkinImage("RadioButton.png", &RadioButton) &&
                         RegisterSkinImage("GroupBox.png", &GroupBox) && RegisterSkinImage("Splitter.bmp", &Splitter);

}  // namespace
