// DiscImport.png: the disc import dialog's pictures.
// Layout (pixels):
//   y  0: the tree's icons, 16x16: x 0 a disc (the drive), x 16 a folder
//         (the "Photo" and "Video" nodes);
//   y 16: "btnViewStyle", 20x20, states normal, hot, down, disabled at
//         x 0, 20, 40, 60: a grid of four thumbnails;
//   y 36: "btnSort", the same states: bars of growing length with an arrow.
#include <cmath>

#include "gen_skin.h"

namespace {

using namespace genskin;

constexpr int kIcon = 16, kGlyph = 20;
constexpr Rgb kFolderFill = Hex(0xF2C14E), kFolderEdge = Hex(0xB98A1F), kDisc = Hex(0xC9D3E0);

void Disc(cairo_t* cr, double x, double y) {
  const double cx = x + 8, cy = y + 8;
  cairo_arc(cr, cx, cy, 7, 0, 2 * M_PI);
  Set(cr, kDisc);
  cairo_fill_preserve(cr);
  Set(cr, kInk);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  // The sheen and the hole.
  cairo_arc(cr, cx, cy, 4.5, -M_PI / 2, 0);
  Set(cr, Hex(0xFFFFFF));
  cairo_stroke(cr);
  cairo_arc(cr, cx, cy, 1.8, 0, 2 * M_PI);
  Set(cr, kInk);
  cairo_fill(cr);
}

void Folder(cairo_t* cr, double x, double y) {
  cairo_move_to(cr, x + 1.5, y + 3.5);
  cairo_line_to(cr, x + 6.5, y + 3.5);
  cairo_line_to(cr, x + 8, y + 5.5);
  cairo_line_to(cr, x + 14.5, y + 5.5);
  cairo_line_to(cr, x + 14.5, y + 13.5);
  cairo_line_to(cr, x + 1.5, y + 13.5);
  cairo_close_path(cr);
  Set(cr, kFolderFill);
  cairo_fill_preserve(cr);
  Set(cr, kFolderEdge);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

void Thumbnails(cairo_t* cr, double x, double y, const State& s, bool off) {
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 2; ++col) {
      const double bx = x + 3 + col * 8, by = y + 3 + row * 8;
      cairo_rectangle(cr, bx + 0.5, by + 0.5, 6, 6);
      Set(cr, off ? kFaceOff : kWindow);
      cairo_fill_preserve(cr);
      Set(cr, off ? s.ink : kAccent);
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
    }
}

void SortBars(cairo_t* cr, double x, double y, const State& s, bool off) {
  Set(cr, s.ink);
  for (int i = 0; i < 3; ++i) cairo_rectangle(cr, x + 3, y + 4 + i * 5, 4 + i * 3, 2);
  cairo_fill(cr);
  Arrow(cr, 3, x + 16, y + 12, 7, off ? s.ink : kAccent);
  cairo_rectangle(cr, x + 15, y + 3, 2, 7);
  Set(cr, off ? s.ink : kAccent);
  cairo_fill(cr);
}

bool DiscImport(const std::string& dir) {
  cairo_surface_t* surface = NewSurface(4 * kGlyph, kIcon + 2 * kGlyph);
  cairo_t* cr = cairo_create(surface);
  Disc(cr, 0, 0);
  Folder(cr, kIcon, 0);
  for (int s = 0; s < 4; ++s) {
    Thumbnails(cr, s * kGlyph, kIcon, kButtonStates[s], s == 3);
    SortBars(cr, s * kGlyph, kIcon + kGlyph, kButtonStates[s], s == 3);
  }
  cairo_destroy(cr);
  return SavePng(surface, dir + "/DiscImport.png");
}

const bool kRegistered = RegisterSkinImage("DiscImport.png", &DiscImport);

}  // namespace
