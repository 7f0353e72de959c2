// The pictures of the photo view: the file-kind icons, one per kind in the
// order unknown, folder, picture, video, audio, document, project (the
// file-kind image lists of the list views take FileKinds.png, 32 pixels an
// icon; the thumbnail views FileKindsLarge.png, 96 pixels an icon, for files
// without a picture of their own), and the error picture of a thumbnail
// that cannot be made (PhotoError.png, 80 x 80).
#include <cmath>

#include "gen_skin.h"

namespace genskin {
namespace {

constexpr int kIcon = 96;

// A sheet of paper with a folded corner, the base of every kind icon.
void Sheet(cairo_t* cr, double x, Rgb band) {
  const double l = x + 18.5, t = 8.5, r = x + 77.5, b = 87.5, fold = 18;
  cairo_move_to(cr, l, t);
  cairo_line_to(cr, r - fold, t);
  cairo_line_to(cr, r, t + fold);
  cairo_line_to(cr, r, b);
  cairo_line_to(cr, l, b);
  cairo_close_path(cr);
  Set(cr, Hex(0xFFFFFF));
  cairo_fill_preserve(cr);
  Set(cr, Hex(0x9AA4B1));
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
  // The fold.
  cairo_move_to(cr, r - fold, t);
  cairo_line_to(cr, r - fold, t + fold);
  cairo_line_to(cr, r, t + fold);
  cairo_close_path(cr);
  Set(cr, Hex(0xE3E8EE));
  cairo_fill_preserve(cr);
  Set(cr, Hex(0x9AA4B1));
  cairo_stroke(cr);
  // The coloured band that tells the kinds apart at a glance.
  cairo_rectangle(cr, l + 0.75, 66, r - l - 1.5, 14);
  Set(cr, band);
  cairo_fill(cr);
}

void Lines(cairo_t* cr, double x, int count) {
  Set(cr, Hex(0xB8C1CC));
  for (int i = 0; i < count; ++i) {
    cairo_rectangle(cr, x + 27, 34 + i * 7, i % 2 ? 34 : 42, 3);
    cairo_fill(cr);
  }
}

void Other(cairo_t* cr, double x) {
  Sheet(cr, x, Hex(0x8C96A3));
  Lines(cr, x, 4);
}

void Picture(cairo_t* cr, double x) {
  Sheet(cr, x, Hex(0x3FA66B));
  cairo_rectangle(cr, x + 26, 32, 44, 30);
  Set(cr, Hex(0xCFE6F7));
  cairo_fill(cr);
  cairo_move_to(cr, x + 26, 62);
  cairo_line_to(cr, x + 40, 44);
  cairo_line_to(cr, x + 50, 54);
  cairo_line_to(cr, x + 57, 47);
  cairo_line_to(cr, x + 70, 62);
  cairo_close_path(cr);
  Set(cr, Hex(0x3FA66B));
  cairo_fill(cr);
  cairo_arc(cr, x + 61, 39, 4, 0, 2 * M_PI);
  Set(cr, Hex(0xF2C14E));
  cairo_fill(cr);
}

void Video(cairo_t* cr, double x) {
  Sheet(cr, x, Hex(0x3D7BD0));
  // A film strip with a play mark.
  cairo_rectangle(cr, x + 25, 32, 46, 30);
  Set(cr, Hex(0x3A4350));
  cairo_fill(cr);
  Set(cr, Hex(0xFFFFFF));
  for (int i = 0; i < 5; ++i) {
    cairo_rectangle(cr, x + 28 + i * 9, 34, 4, 3);
    cairo_rectangle(cr, x + 28 + i * 9, 57, 4, 3);
  }
  cairo_fill(cr);
  cairo_move_to(cr, x + 43, 40);
  cairo_line_to(cr, x + 55, 47);
  cairo_line_to(cr, x + 43, 54);
  cairo_close_path(cr);
  cairo_fill(cr);
}

void Audio(cairo_t* cr, double x) {
  Sheet(cr, x, Hex(0xD0733D));
  // A pair of notes.
  Set(cr, Hex(0x3A4350));
  cairo_arc(cr, x + 37, 56, 5.5, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_arc(cr, x + 59, 52, 5.5, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_rectangle(cr, x + 41, 32, 3, 24);
  cairo_rectangle(cr, x + 63, 28, 3, 24);
  cairo_fill(cr);
  cairo_move_to(cr, x + 41, 32);
  cairo_line_to(cr, x + 66, 28);
  cairo_line_to(cr, x + 66, 34);
  cairo_line_to(cr, x + 41, 38);
  cairo_close_path(cr);
  cairo_fill(cr);
}

void Document(cairo_t* cr, double x) {
  Sheet(cr, x, Hex(0x5B6FD6));
  Lines(cr, x, 4);
}

void Folder(cairo_t* cr, double x) {
  cairo_set_line_width(cr, 1.5);
  // The tab, then the body.
  RoundRect(cr, x + 8.5, 18.5, 30, 14, 3);
  Set(cr, Hex(0xE0B450));
  cairo_fill_preserve(cr);
  Set(cr, Hex(0xB8892E));
  cairo_stroke(cr);
  RoundRect(cr, x + 8.5, 26.5, 79, 56, 4);
  Set(cr, Hex(0xF2C96A));
  cairo_fill_preserve(cr);
  Set(cr, Hex(0xB8892E));
  cairo_stroke(cr);
}

void Project(cairo_t* cr, double x) {
  Sheet(cr, x, Hex(0x8E5BD0));
  // Three slides in a row with a play mark on the middle one.
  Set(cr, Hex(0x8E5BD0));
  for (int i = 0; i < 3; ++i) {
    cairo_rectangle(cr, x + 25 + i * 16, 38, 13, 18);
    cairo_fill(cr);
  }
  Set(cr, Hex(0xFFFFFF));
  cairo_move_to(cr, x + 45, 42);
  cairo_line_to(cr, x + 52, 47);
  cairo_line_to(cr, x + 45, 52);
  cairo_close_path(cr);
  cairo_fill(cr);
}

// The row of kind icons at edge pixels an icon (drawn on a 96-pixel grid).
bool DrawKindRow(const std::string& path, int edge) {
  void (*const kinds[])(cairo_t*, double) = {Other, Folder, Picture, Video, Audio, Document, Project};
  const int count = static_cast<int>(sizeof kinds / sizeof kinds[0]);
  cairo_surface_t* s = NewSurface(edge * count, edge);
  cairo_t* cr = cairo_create(s);
  cairo_scale(cr, double(edge) / kIcon, double(edge) / kIcon);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  for (int i = 0; i < count; ++i) kinds[i](cr, i * kIcon);
  cairo_destroy(cr);
  return SavePng(s, path);
}

bool DrawFileKinds(const std::string& dir) { return DrawKindRow(dir + "/FileKinds.png", 32); }
bool DrawFileKindsLarge(const std::string& dir) { return DrawKindRow(dir + "/FileKindsLarge.png", kIcon); }

// A grey photo frame with a torn corner and a red cross: no picture here.
bool DrawPhotoError(const std::string& dir) {
  constexpr int kSize = 80;
  cairo_surface_t* s = NewSurface(kSize, kSize);
  cairo_t* cr = cairo_create(s);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  RoundRect(cr, 6.5, 14.5, 67, 51, 4);
  Set(cr, Hex(0xF1F3F6));
  cairo_fill_preserve(cr);
  Set(cr, Hex(0xA8B0BB));
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  // Mountains of the missing photo, faded.
  cairo_move_to(cr, 12, 60);
  cairo_line_to(cr, 28, 38);
  cairo_line_to(cr, 38, 50);
  cairo_line_to(cr, 46, 42);
  cairo_line_to(cr, 68, 60);
  cairo_close_path(cr);
  Set(cr, Hex(0xD5DBE3));
  cairo_fill(cr);
  // The cross in a red disc at the lower right.
  cairo_arc(cr, 58, 56, 14, 0, 2 * M_PI);
  Set(cr, kClose);
  cairo_fill_preserve(cr);
  Set(cr, Hex(0xFFFFFF));
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, 3.5);
  cairo_move_to(cr, 52, 50);
  cairo_line_to(cr, 64, 62);
  cairo_move_to(cr, 64, 50);
  cairo_line_to(cr, 52, 62);
  cairo_stroke(cr);
  cairo_destroy(cr);
  return SavePng(s, dir + "/PhotoError.png");
}

const bool kKinds = RegisterSkinImage("FileKinds.png", &DrawFileKinds);
const bool kKindsLarge = RegisterSkinImage("FileKindsLarge.png", &DrawFileKindsLarge);
const bool kError = RegisterSkinImage("PhotoError.png", &DrawPhotoError);

}  // namespace
}  // namespace genskin
