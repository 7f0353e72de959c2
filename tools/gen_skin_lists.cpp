// The pictures of the list view family: the header (Header.png: three cell
// faces side by side, normal, hot and pressed, then the divider) and the
// list view's drag cursors, which are the program's cursors, not skin
// images: they go to the Cursors folder of the data (the skin folder's
// ../../Cursors), each PNG with its hot spot in an .ini beside it
// (docs/formats/cursors.md).
#include <filesystem>
#include <fstream>
#include <string>

#include "gen_skin.h"

namespace genskin {
namespace {

constexpr int kCellW = 24, kCellH = 24, kDividerW = 2;

// A header cell: a light face with a bottom rule; hot and pressed tint it.
void HeaderCell(cairo_t* cr, double x, Rgb fill, Rgb rule) {
  Set(cr, fill);
  cairo_rectangle(cr, x, 0, kCellW, kCellH);
  cairo_fill(cr);
  Set(cr, rule);
  cairo_rectangle(cr, x, kCellH - 1, kCellW, 1);
  cairo_fill(cr);
}

// Header.png: cells at x 0, 24 and 48, the divider (2 x 24) at 72: a light
// line beside a darker one, fading out at the ends.
bool Header(const std::string& dir) {
  cairo_surface_t* s = NewSurface(3 * kCellW + kDividerW, kCellH);
  cairo_t* cr = cairo_create(s);
  HeaderCell(cr, 0, kFace, kBorder);
  HeaderCell(cr, kCellW, kFaceHot, kBorderHot);
  HeaderCell(cr, 2 * kCellW, kFaceDown, kAccent);
  const double x = 3 * kCellW;
  Set(cr, kBorder);
  cairo_rectangle(cr, x, 4, 1, kCellH - 8);
  cairo_fill(cr);
  Set(cr, Hex(0xFFFFFF));
  cairo_rectangle(cr, x + 1, 4, 1, kCellH - 8);
  cairo_fill(cr);
  cairo_destroy(cr);
  return SavePng(s, dir + "/Header.png");
}

// ---- Cursors -------------------------------------------------------------------------------------
constexpr int kSize = 32;
const Rgb kInkDark = Hex(0x1E2329);

bool SaveCursor(const std::string& dir, cairo_surface_t* s, const char* name, int hotX, int hotY) {
  const std::string folder = dir + "/../../Cursors";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (!SavePng(s, folder + "/" + name + ".png")) return false;
  std::ofstream ini(folder + "/" + name + ".ini", std::ios::binary);
  ini << "[Cursor]\nHotSpot=" << hotX << "," << hotY << "\n";
  return static_cast<bool>(ini);
}

// The arrow pointer (white with a dark outline) with its tip at (1, 1).
void Pointer(cairo_t* cr) {
  cairo_move_to(cr, 1.5, 1.5);
  cairo_line_to(cr, 1.5, 17.5);
  cairo_line_to(cr, 5.5, 13.5);
  cairo_line_to(cr, 8.5, 20.5);
  cairo_line_to(cr, 11, 19.5);
  cairo_line_to(cr, 8, 12.5);
  cairo_line_to(cr, 13.5, 12.5);
  cairo_close_path(cr);
  Set(cr, Hex(0xFFFFFF));
  cairo_fill_preserve(cr);
  Set(cr, kInkDark);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

// A small page (file) at (x, y), outlined.
void Page(cairo_t* cr, double x, double y) {
  cairo_rectangle(cr, x + 0.5, y + 0.5, 9, 11);
  Set(cr, Hex(0xFFFFFF));
  cairo_fill_preserve(cr);
  Set(cr, kInkDark);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

// DragMultiIcon: the pointer carrying a stack of three pages.
bool DragMulti(const std::string& dir) {
  cairo_surface_t* s = NewSurface(kSize, kSize);
  cairo_t* cr = cairo_create(s);
  Page(cr, 18, 16);
  Page(cr, 15, 18);
  Page(cr, 12, 20);
  Pointer(cr);
  cairo_destroy(cr);
  return SaveCursor(dir, s, "DragMultiIcon", 1, 1);
}

// AutoScroll<Direction>: a round dot with a bold arrow pointing the way the
// view scrolls; the hot spot is the middle.
bool AutoScroll(const std::string& dir, const char* name, int arrow) {
  cairo_surface_t* s = NewSurface(kSize, kSize);
  cairo_t* cr = cairo_create(s);
  cairo_arc(cr, 16, 16, 3, 0, 6.2832);
  Set(cr, kInkDark);
  cairo_fill(cr);
  // A white triangle with a dark outline, 9 pixels out from the middle,
  // pointing left (0), right (1), up (2) or down (3).
  const double dx[4] = {-1, 1, 0, 0}, dy[4] = {0, 0, -1, 1};
  const double ux = dx[arrow], uy = dy[arrow];  // the way it points
  const double vx = -uy, vy = ux;                // across it
  const double base = 6.5, tip = 14, half = 6;
  cairo_move_to(cr, 16 + ux * tip, 16 + uy * tip);
  cairo_line_to(cr, 16 + ux * base + vx * half, 16 + uy * base + vy * half);
  cairo_line_to(cr, 16 + ux * base - vx * half, 16 + uy * base - vy * half);
  cairo_close_path(cr);
  Set(cr, Hex(0xFFFFFF));
  cairo_fill_preserve(cr);
  Set(cr, kInkDark);
  cairo_set_line_width(cr, 1.2);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
  cairo_destroy(cr);
  return SaveCursor(dir, s, name, 16, 16);
}

bool ListCursors(const std::string& dir) {
  return DragMulti(dir) && AutoScroll(dir, "AutoScrollLeft", 0) && AutoScroll(dir, "AutoScrollRight", 1) &&
         AutoScroll(dir, "AutoScrollUp", 2) && AutoScroll(dir, "AutoScrollDown", 3);
}

const bool kRegistered =
    RegisterSkinImage("Header.png", &Header) && RegisterSkinImage("../../Cursors/ListDrag", &ListCursors);

}  // namespace
}  // namespace genskin
