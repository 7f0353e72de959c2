// The upload dialog's logo (UploadLogo.png, 64 x 44): a film frame with a
// play mark and an arrow going up out of it.
#include <cmath>
#include <string>

#include "gen_skin.h"

namespace genskin {
namespace {

bool UploadLogo(const std::string& dir) {
  cairo_surface_t* s = NewSurface(64, 44);
  cairo_t* cr = cairo_create(s);
  // The frame: a red rounded screen with a darker rim.
  RoundRect(cr, 2, 8, 46, 33, 8);
  Set(cr, Hex(0xD93A32));
  cairo_fill_preserve(cr);
  Set(cr, Hex(0x9E231D));
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
  // The play mark.
  Set(cr, Hex(0xFFFFFF));
  cairo_move_to(cr, 19, 16);
  cairo_line_to(cr, 33, 24.5);
  cairo_line_to(cr, 19, 33);
  cairo_close_path(cr);
  cairo_fill(cr);
  // The arrow up, in the accent colour, over the frame's corner.
  Set(cr, kAccent);
  cairo_move_to(cr, 52, 2);
  cairo_line_to(cr, 62, 14);
  cairo_line_to(cr, 56, 14);
  cairo_line_to(cr, 56, 30);
  cairo_line_to(cr, 48, 30);
  cairo_line_to(cr, 48, 14);
  cairo_line_to(cr, 42, 14);
  cairo_close_path(cr);
  cairo_fill_preserve(cr);
  Set(cr, Hex(0xFFFFFF));
  cairo_set_line_width(cr, 1.2);
  cairo_stroke(cr);
  cairo_destroy(cr);
  return SavePng(s, dir + "/UploadLogo.png");
}

const bool kUploadLogo = RegisterSkinImage("UploadLogo.png", &UploadLogo);

}  // namespace
}  // namespace genskin
