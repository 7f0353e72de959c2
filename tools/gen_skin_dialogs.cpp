// The icons of the file dialog's places (FileDialogPlaces.png): a row of
// 16-pixel icons in the order home, desktop, documents, downloads, music,
// pictures, videos, bookmark, folder.
#include <cmath>

#include "gen_skin.h"

namespace genskin {
namespace {

constexpr int kIcon = 16;
constexpr Rgb kFolderFill = Hex(0xF2C14E), kFolderEdge = Hex(0xB98A1F), kBlue = Hex(0x3D7BD0);
constexpr Rgb kGreen = Hex(0x4CAF50), kRed = Hex(0xD9534F), kPurple = Hex(0x8E5CB0), kSlate = Hex(0x5A6472);

// A folder with a tab, the base of the user folders' icons.
void Folder(cairo_t* cr, double x) {
  cairo_move_to(cr, x + 1.5, 3.5);
  cairo_line_to(cr, x + 6.5, 3.5);
  cairo_line_to(cr, x + 8, 5.5);
  cairo_line_to(cr, x + 14.5, 5.5);
  cairo_line_to(cr, x + 14.5, 13.5);
  cairo_line_to(cr, x + 1.5, 13.5);
  cairo_close_path(cr);
  Set(cr, kFolderFill);
  cairo_fill_preserve(cr);
  Set(cr, kFolderEdge);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

// A small badge on a folder in the colour of its role.
void Badge(cairo_t* cr, double x, Rgb colour) {
  cairo_arc(cr, x + 10.5, 10, 3.2, 0, 2 * M_PI);
  Set(cr, colour);
  cairo_fill(cr);
}

void Home(cairo_t* cr, double x) {
  cairo_move_to(cr, x + 8, 1.5);
  cairo_line_to(cr, x + 15, 8);
  cairo_line_to(cr, x + 1, 8);
  cairo_close_path(cr);
  Set(cr, kRed);
  cairo_fill(cr);
  cairo_rectangle(cr, x + 3, 8, 10, 6.5);
  Set(cr, kBlue);
  cairo_fill(cr);
  cairo_rectangle(cr, x + 7, 10.5, 2.5, 4);
  Set(cr, Hex(0xFFFFFF));
  cairo_fill(cr);
}

void Desktop(cairo_t* cr, double x) {
  Face(cr, x + 1, 2, 14, 9, 1, kBlue, kSlate);
  cairo_rectangle(cr, x + 6, 11, 4, 2);
  cairo_rectangle(cr, x + 4, 13, 8, 1.5);
  Set(cr, kSlate);
  cairo_fill(cr);
}

void Bookmark(cairo_t* cr, double x) {
  cairo_move_to(cr, x + 4, 1.5);
  cairo_line_to(cr, x + 12, 1.5);
  cairo_line_to(cr, x + 12, 14.5);
  cairo_line_to(cr, x + 8, 10.5);
  cairo_line_to(cr, x + 4, 14.5);
  cairo_close_path(cr);
  Set(cr, kRed);
  cairo_fill(cr);
}

bool Places(const std::string& dir) {
  const int count = 9;
  cairo_surface_t* s = NewSurface(kIcon * count, kIcon);
  cairo_t* cr = cairo_create(s);
  Home(cr, 0);
  Desktop(cr, kIcon);
  const Rgb badges[] = {kSlate, kGreen, kPurple, Hex(0xE8893C), kRed};  // documents .. videos
  for (int i = 0; i < 5; ++i) {
    Folder(cr, kIcon * (2 + i));
    Badge(cr, kIcon * (2 + i), badges[i]);
  }
  Bookmark(cr, kIcon * 7);
  Folder(cr, kIcon * 8);
  cairo_destroy(cr);
  return SavePng(s, dir + "/FileDialogPlaces.png");
}

const bool kRegistered = RegisterSkinImage("FileDialogPlaces.png", &Places);

}  // namespace
}  // namespace genskin
