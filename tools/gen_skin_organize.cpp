// OrganizeFrame.png: the organize stage's pictures — the page's background,
// the header band of the media area and the slideshow column, the column's
// footer, the player bar, the empty-slideshow picture and its backing, the
// sort view's background, the button faces (column, add, add menu, media
// area, expand, collapse, play, stop, pause), the glyphs and the tree's icons.
// Layout (pixels; button states normal, hot, down, disabled from the left):
//   y   0: page 16x16 at x 0, header 32x40 at x 16, footer 32x34 at x 48,
//          player bar 32x36 at x 80, wizard backing 16x16 at x 112,
//          sort view 16x16 at x 128
//   y  48: column button 24x24 (4 states)
//   y  72: glyphs 16x16 (4 states each), one row per glyph of kGlyphs
//   y 232: play, stop, pause 28x28 (4 states each, one row each)
//   y 316: add 96x28, add menu 20x28 (y 344), media 56x28 (y 372),
//          expand 88x28 (y 400), collapse 80x28 (y 428) (4 states each)
//   y 456: the empty-slideshow picture 420x260
//   y 716: tree icons 16x16: root, slideshow, new slideshow
// And Resource/Album.jpg, the cover of an empty slideshow (an open album).
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <vector>

#include "gen_skin.h"

namespace {

using namespace genskin;

constexpr int kWidth = 420, kHeight = 732;
constexpr int kGlyphTop = 72, kPlayerTop = 232, kFacesTop = 316, kWizardTop = 456, kTreeTop = 716;

// The media area's dark look and the faces on it.
constexpr Rgb kDark = Hex(0x242120), kDarkEdge = Hex(0x3C3A38), kHeaderTop = Hex(0x4A4F58),
              kHeaderBottom = Hex(0x2F333A);
constexpr State kDarkStates[4] = {{Hex(0x3D4149), Hex(0x5C626D), Hex(0xF2F4F7)},
                                  {Hex(0x4A505A), Hex(0x7FA6DE), Hex(0xFFFFFF)},
                                  {Hex(0x30343B), Hex(0x5B93DD), Hex(0xCFE2FA)},
                                  {Hex(0x363940), Hex(0x44484F), Hex(0x7B8088)}};
constexpr State kAddStates[4] = {{Hex(0x3C7FD6), Hex(0x2C62AB), Hex(0xFFFFFF)},
                                 {Hex(0x4D90E6), Hex(0x3572C0), Hex(0xFFFFFF)},
                                 {Hex(0x2F6AB8), Hex(0x24508E), Hex(0xE4EEFB)},
                                 {Hex(0x5B6572), Hex(0x4A525D), Hex(0xA9B0B9)}};

void Line(cairo_t* cr, double x1, double y1, double x2, double y2, Rgb ink, double width = 1.5) {
  Set(cr, ink);
  cairo_set_line_width(cr, width);
  cairo_move_to(cr, x1, y1);
  cairo_line_to(cr, x2, y2);
  cairo_stroke(cr);
}

// A curved arrow turning left (anticlockwise) or right, centred in a 16-pixel box.
void TurnArrow(cairo_t* cr, double x, double y, bool left, Rgb ink) {
  const double cx = x + 8, cy = y + 9, r = 5;
  Set(cr, ink);
  cairo_set_line_width(cr, 1.8);
  if (left) cairo_arc_negative(cr, cx, cy, r, 0.2 * M_PI, -0.9 * M_PI);
  else cairo_arc(cr, cx, cy, r, 0.8 * M_PI, 1.9 * M_PI);
  cairo_stroke(cr);
  const double ax = left ? cx - r * std::cos(0.9 * M_PI) * -1 - 1 : cx + r * std::cos(1.9 * M_PI) + 0.5;
  const double ay = cy - r * std::sin(0.9 * M_PI) - 1;
  cairo_move_to(cr, ax - 3.5, ay);
  cairo_line_to(cr, ax + 3.5, ay);
  cairo_line_to(cr, ax, ay - 4);
  cairo_close_path(cr);
  cairo_fill(cr);
}

enum class Glyph { AddShow, DeleteShow, Properties, ListMode, ThumbMode, TurnLeft, TurnRight, Sort, ViewSize, Count };

void DrawGlyph(cairo_t* cr, double x, double y, Glyph g, Rgb ink) {
  Set(cr, ink);
  switch (g) {
    case Glyph::AddShow:
      cairo_rectangle(cr, x + 2.5, y + 3.5, 9, 9);
      cairo_set_line_width(cr, 1.2);
      cairo_stroke(cr);
      Line(cr, x + 12, y + 7, x + 12, y + 15, ink, 2);
      Line(cr, x + 8, y + 11, x + 16, y + 11, ink, 2);
      break;
    case Glyph::DeleteShow:
      cairo_rectangle(cr, x + 2.5, y + 3.5, 9, 9);
      cairo_set_line_width(cr, 1.2);
      cairo_stroke(cr);
      Line(cr, x + 9, y + 9, x + 15, y + 15, Hex(0xD9534F), 2);
      Line(cr, x + 15, y + 9, x + 9, y + 15, Hex(0xD9534F), 2);
      break;
    case Glyph::Properties:
      cairo_arc(cr, x + 8, y + 8, 5.5, 0, 2 * M_PI);
      cairo_set_line_width(cr, 1.4);
      cairo_stroke(cr);
      cairo_rectangle(cr, x + 7.2, y + 7, 1.6, 4.5);
      cairo_rectangle(cr, x + 7.2, y + 4.5, 1.6, 1.6);
      cairo_fill(cr);
      break;
    case Glyph::ListMode:
      for (int i = 0; i < 3; ++i) {
        cairo_rectangle(cr, x + 2, y + 3 + i * 4, 2, 2);
        cairo_rectangle(cr, x + 5, y + 3 + i * 4, 9, 2);
      }
      cairo_fill(cr);
      break;
    case Glyph::ThumbMode:
      for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) cairo_rectangle(cr, x + 2 + i * 7, y + 2 + j * 7, 5, 5);
      cairo_fill(cr);
      break;
    case Glyph::TurnLeft:
    case Glyph::TurnRight:
      TurnArrow(cr, x, y, g == Glyph::TurnLeft, ink);
      break;
    case Glyph::Sort:
      Arrow(cr, 2, x + 5, y + 6, 7, ink);
      Arrow(cr, 3, x + 11, y + 10, 7, ink);
      Line(cr, x + 5, y + 8, x + 5, y + 14, ink);
      Line(cr, x + 11, y + 2, x + 11, y + 8, ink);
      break;
    case Glyph::ViewSize:
      cairo_rectangle(cr, x + 2, y + 9, 5, 5);
      cairo_rectangle(cr, x + 8.5, y + 2.5, 6, 6);
      cairo_fill(cr);
      break;
    case Glyph::Count:
      break;
  }
}

void PlayerButton(cairo_t* cr, double x, double y, int mark, const State& s) {
  cairo_arc(cr, x + 14, y + 14, 12.5, 0, 2 * M_PI);
  Set(cr, s.fill);
  cairo_fill_preserve(cr);
  Set(cr, s.border);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  Set(cr, s.ink);
  if (mark == 0) {
    Arrow(cr, 1, x + 15, y + 14, 11, s.ink);
  } else if (mark == 1) {
    cairo_rectangle(cr, x + 9.5, y + 9.5, 9, 9);
    cairo_fill(cr);
  } else {
    cairo_rectangle(cr, x + 9, y + 8.5, 3.5, 11);
    cairo_rectangle(cr, x + 15.5, y + 8.5, 3.5, 11);
    cairo_fill(cr);
  }
}

// The empty slideshow: a dashed drop area with a pile of pictures and a clip.
void Wizard(cairo_t* cr, double x, double y) {
  Face(cr, x + 1, y + 1, 418, 258, 14, Hex(0xFBFCFE), Hex(0xC9D3E0), 1.5);
  const double dash[] = {6, 4};
  cairo_set_dash(cr, dash, 2, 0);
  RoundRect(cr, x + 14.5, y + 14.5, 391, 231, 10);
  Set(cr, Hex(0xA9B8CC));
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
  cairo_set_dash(cr, nullptr, 0, 0);
  // Two pictures, tilted, and a film strip.
  const double cx = x + 140, cy = y + 112;
  for (int i = 0; i < 2; ++i) {
    cairo_save(cr);
    cairo_translate(cr, cx + i * 34, cy + i * 6);
    cairo_rotate(cr, (i == 0 ? -9 : 7) * M_PI / 180);
    Face(cr, -46, -36, 92, 72, 3, Hex(0xFFFFFF), Hex(0xB7C2D0), 1.2);
    VerticalGradient(cr, -40, -30, 80, 46, i ? Hex(0x9CC8F0) : Hex(0xF6C67A), i ? Hex(0xE1F0FB) : Hex(0xFBE7C2));
    Set(cr, i ? Hex(0x4F8A3C) : Hex(0xC0703A));
    cairo_move_to(cr, -40, 16);
    cairo_line_to(cr, -14, -6);
    cairo_line_to(cr, 6, 8);
    cairo_line_to(cr, 20, -2);
    cairo_line_to(cr, 40, 16);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_restore(cr);
  }
  const double fx = x + 250, fy = y + 62;
  Face(cr, fx, fy, 96, 64, 4, Hex(0x39404A), Hex(0x262B32), 1);
  for (int i = 0; i < 6; ++i) {
    Set(cr, Hex(0xE8ECF1));
    cairo_rectangle(cr, fx + 6 + i * 15, fy + 5, 8, 5);
    cairo_rectangle(cr, fx + 6 + i * 15, fy + 54, 8, 5);
    cairo_fill(cr);
  }
  Arrow(cr, 1, fx + 50, fy + 32, 20, Hex(0xFFFFFF));
}

void TreeIcon(cairo_t* cr, double x, double y, int kind) {
  if (kind == 0) {  // the root: a folder of slideshows
    Face(cr, x + 1, y + 4, 14, 10, 2, Hex(0xF3C969), Hex(0xC89A2E));
    Face(cr, x + 1, y + 2, 7, 4, 1.5, Hex(0xF3C969), Hex(0xC89A2E));
  } else if (kind == 1) {  // a slideshow: a framed picture
    Face(cr, x + 1, y + 2, 14, 12, 2, Hex(0xFFFFFF), Hex(0x6F88A8));
    VerticalGradient(cr, x + 3, y + 4, 10, 8, Hex(0x8DC0EE), Hex(0xD6EAF9));
    Set(cr, Hex(0x4F8A3C));
    cairo_move_to(cr, x + 3, y + 12);
    cairo_line_to(cr, x + 7, y + 7);
    cairo_line_to(cr, x + 13, y + 12);
    cairo_close_path(cr);
    cairo_fill(cr);
  } else {  // the new-slideshow entry: a plus
    cairo_arc(cr, x + 8, y + 8, 6.5, 0, 2 * M_PI);
    Set(cr, Hex(0x3C9A4F));
    cairo_fill(cr);
    Line(cr, x + 8, y + 4.5, x + 8, y + 11.5, Hex(0xFFFFFF), 2);
    Line(cr, x + 4.5, y + 8, x + 11.5, y + 8, Hex(0xFFFFFF), 2);
  }
}

bool OrganizeFrame(const std::string& dir) {
  cairo_surface_t* surface = NewSurface(kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  // Backgrounds.
  Set(cr, Hex(0xEEF1F5));
  cairo_rectangle(cr, 0, 0, 16, 16);
  cairo_fill(cr);
  VerticalGradient(cr, 16, 0, 32, 40, kHeaderTop, kHeaderBottom);
  Line(cr, 16, 39.5, 48, 39.5, Hex(0x1F2226), 1);
  VerticalGradient(cr, 48, 0, 32, 34, Hex(0xE4E9EF), Hex(0xCBD3DD));
  Line(cr, 48, 0.5, 80, 0.5, Hex(0xB5BFCB), 1);
  VerticalGradient(cr, 80, 0, 32, 36, Hex(0x3A3F47), Hex(0x24282D));
  Set(cr, Hex(0xF4F6F9));
  cairo_rectangle(cr, 112, 0, 16, 16);
  cairo_fill(cr);
  Set(cr, kDark);
  cairo_rectangle(cr, 128, 0, 16, 16);
  cairo_fill(cr);
  // Column button faces.
  for (int s = 0; s < 4; ++s) {
    const State& st = kButtonStates[s];
    if (s == 0 || s == 3) continue;  // flat until the pointer comes, and when off
    Face(cr, s * 24 + 0, 48, 24, 24, 4, st.fill, st.border);
  }
  // Glyphs: light ink for the dark header band.
  const Rgb inks[4] = {Hex(0xF2F4F7), Hex(0xFFFFFF), Hex(0xCFE2FA), Hex(0x7B8088)};
  for (int g = 0; g < static_cast<int>(Glyph::Count); ++g)
    for (int s = 0; s < 4; ++s) DrawGlyph(cr, s * 16, kGlyphTop + g * 16, static_cast<Glyph>(g), inks[s]);
  // Player buttons.
  for (int mark = 0; mark < 3; ++mark)
    for (int s = 0; s < 4; ++s) PlayerButton(cr, s * 28, kPlayerTop + mark * 28, mark, kDarkStates[s]);
  // Faces of the add, add menu, media, expand and collapse buttons.
  struct FaceRow {
    int width;
    const State* states;
    bool arrow;
  };
  const FaceRow rows[] = {{96, kAddStates, false}, {20, kAddStates, true}, {56, kDarkStates, false},
                          {88, kDarkStates, false}, {80, kDarkStates, false}};
  for (int r = 0; r < 5; ++r)
    for (int s = 0; s < 4; ++s) {
      const double x = s * rows[r].width, y = kFacesTop + r * 28;
      Face(cr, x, y, rows[r].width, 28, 4, rows[r].states[s].fill, rows[r].states[s].border);
      if (rows[r].arrow) Arrow(cr, 3, x + 10, y + 14, 7, rows[r].states[s].ink);
    }
  Wizard(cr, 0, kWizardTop);
  for (int k = 0; k < 3; ++k) TreeIcon(cr, k * 16, kTreeTop, k);
  cairo_destroy(cr);
  return SavePng(surface, dir + "/OrganizeFrame.png");
}

// An empty slideshow's cover: an open photo album with blank corners, 320 x 240.
bool Album(const std::string& dir) {
  constexpr int w = 320, h = 240;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_t* cr = cairo_create(surface);
  VerticalGradient(cr, 0, 0, w, h, Hex(0xE9EEF4), Hex(0xCDD6E1));
  // The cover behind the pages, then the two pages with the spine.
  Face(cr, 22, 30, 276, 184, 10, Hex(0x6F4E37), Hex(0x4E3624), 2);
  Face(cr, 34, 38, 124, 166, 4, Hex(0xFBF8F2), Hex(0xD8CFC0), 1);
  Face(cr, 162, 38, 124, 166, 4, Hex(0xFBF8F2), Hex(0xD8CFC0), 1);
  Line(cr, 160, 40, 160, 202, Hex(0xB9AC97), 2);
  // Empty photo places with their corners.
  const double places[][4] = {{46, 52, 100, 66}, {46, 130, 100, 62}, {174, 52, 100, 140}};
  for (const auto& p : places) {
    Set(cr, Hex(0xEDE7DB));
    cairo_rectangle(cr, p[0], p[1], p[2], p[3]);
    cairo_fill(cr);
    Set(cr, Hex(0x8C7B64));
    const double c = 9;
    const double corners[4][2] = {{p[0], p[1]}, {p[0] + p[2], p[1]}, {p[0], p[1] + p[3]}, {p[0] + p[2], p[1] + p[3]}};
    for (int k = 0; k < 4; ++k) {
      const double sx = k % 2 ? -1 : 1, sy = k / 2 ? -1 : 1;
      cairo_move_to(cr, corners[k][0], corners[k][1]);
      cairo_line_to(cr, corners[k][0] + sx * c, corners[k][1]);
      cairo_line_to(cr, corners[k][0], corners[k][1] + sy * c);
      cairo_close_path(cr);
      cairo_fill(cr);
    }
  }
  // A plus on the large place: media go here.
  Set(cr, Hex(0xB5A78F));
  cairo_rectangle(cr, 220, 112, 8, 22);
  cairo_rectangle(cr, 213, 119, 22, 8);
  cairo_fill(cr);
  cairo_destroy(cr);
  return SaveJpeg(surface, dir + "/../../Resource/Album.jpg");
}

const bool kRegistered = RegisterSkinImage("OrganizeFrame.png", &OrganizeFrame);
const bool kAlbum = RegisterSkinImage("../../Resource/Album.jpg", &Album);

}  // namespace
