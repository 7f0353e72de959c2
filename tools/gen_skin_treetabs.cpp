// The images of the skinned page control (item "TabControl"): TabControl.png
// holds, left to right, 16 x 16 each:
//   x 0:  the page frame: the page's surface with a hairline border;
//   x 16: a tab, normal: a slightly darker face with a hairline border;
//   x 32: a tab, hot: the hot face and border;
//   x 48: the selected tab: the page's own surface and border, so that it
//         joins the page (the frame is left out under it).
// The tabs are rounded on every corner, so the same picture serves tabs on
// any side.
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

}  // namespace
