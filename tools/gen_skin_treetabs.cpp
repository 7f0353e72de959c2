// The images of the skinned page control (item "TabControl"): TabControl.png
// holds, left to right, 16 x 16 each:
//   x 0:  the page frame: the page's surface with a hairline border;
//   x 16: a tab, normal: a slightly darker face with a hairline border;
//   x 32: a tab, hot: the hot face and border;
//   x 48: the selected tab: the page's own surface and border, so that it
//         joins the page (the frame is left out under it).
// The tabs are rounded on every corner, so the same picture serves tabs on
// any side.
//
// The program's drag cursors (Cursors/Drag and Cursors/MultiDrag, 32 x 32,
// hot spot at the arrow's tip): the arrow pointer with one page below it
// (dragging one thing) or a small stack of pages (several).
#include <cairo.h>

#include "gen_skin.h"

namespace {

using namespace genskin;

bool TabControl(const std::string& dir) {
  cairo_surface_t* s = NewSurface(64, 16);
  cairo_t* cr = cairo_create(s);
  Face(cr, 0, 0, 16, 16, 2, kWindow, kBorder);
  Face(cr, 16, 0, 16, 16, 3, kCaption, kBorder);
  Face(cr, 32, 0, 16, 16, 3, kFaceHot, kBorderHot);
  Face(cr, 48, 0, 16, 16, 3, kWindow, kBorder);
  cairo_destroy(cr);
  return SavePng(s, dir + "/TabControl.png");
}

const bool kRegistered = RegisterSkinImage("TabControl.png", &TabControl);

void ArrowPointer(cairo_t* cr) {
  const double pts[][2] = {{1, 1}, {1, 17}, {5, 13}, {8, 20}, {10.5, 19}, {7.5, 12}, {13, 12}};
  cairo_move_to(cr, pts[0][0], pts[0][1]);
  for (const auto& p : pts) cairo_line_to(cr, p[0], p[1]);
  cairo_close_path(cr);
  Set(cr, Hex(0xFFFFFF));
  cairo_fill_preserve(cr);
  Set(cr, Hex(0x1E2329));
  cairo_set_line_width(cr, 1.0);
  cairo_stroke(cr);
}

void Page(cairo_t* cr, double x, double y) {
  cairo_rectangle(cr, x + 0.5, y + 0.5, 11, 9);
  Set(cr, kWindow);
  cairo_fill_preserve(cr);
  Set(cr, Hex(0x1E2329));
  cairo_set_line_width(cr, 1.0);
  cairo_stroke(cr);
}

bool DragCursor(const std::string& dir, const char* name, int pages) {
  cairo_surface_t* s = NewSurface(32, 32);
  cairo_t* cr = cairo_create(s);
  for (int i = pages - 1; i >= 0; --i) Page(cr, 11 + 3 * i, 18 + 3 * i);
  ArrowPointer(cr);
  cairo_destroy(cr);
  return SaveCursor(s, dir, name, 1, 1);
}

bool DragCursors(const std::string& dir) { return DragCursor(dir, "Drag", 1) && DragCursor(dir, "MultiDrag", 3); }

const bool kCursorsRegistered = RegisterSkinImage("../../Cursors/Drag", &DragCursors);

}  // namespace
