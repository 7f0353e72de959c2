// The default skin's image of the publish page (see gen_skin.h for the kit
// and the registration): the video service's mark beside the page's title.
#include <cairo.h>

#include "gen_skin.h"

#include <string>

namespace {

using namespace genskin;

// Publish.png, 120 x 48: a red play badge (68 x 48) with a white play
// triangle, and at its right an upload arrow over a tray in the ink colour.
bool Publish(const std::string& dir) {
  cairo_surface_t* s = NewSurface(120, 48);
  cairo_t* cr = cairo_create(s);

  // The badge: a rounded red face with a slightly darker lower half.
  RoundRect(cr, 1, 4, 66, 40, 11);
  Set(cr, Hex(0xE53935));
  cairo_fill(cr);
  RoundRect(cr, 1, 24, 66, 20, 11);
  cairo_rectangle(cr, 1, 24, 66, 10);
  Set(cr, Hex(0xC62828), 0.55);
  cairo_fill(cr);
  // The play triangle.
  Set(cr, Hex(0xFFFFFF));
  cairo_move_to(cr, 27, 14);
  cairo_line_to(cr, 45, 24);
  cairo_line_to(cr, 27, 34);
  cairo_close_path(cr);
  cairo_fill(cr);

  // The upload arrow: a shaft, a head and the tray it leaves.
  Set(cr, kInk);
  cairo_rectangle(cr, 91, 16, 6, 16);
  cairo_fill(cr);
  cairo_move_to(cr, 84, 18);
  cairo_line_to(cr, 94, 7);
  cairo_line_to(cr, 104, 18);
  cairo_close_path(cr);
  cairo_fill(cr);
  cairo_set_line_width(cr, 3);
  cairo_move_to(cr, 80.5, 30);
  cairo_line_to(cr, 80.5, 39.5);
  cairo_line_to(cr, 107.5, 39.5);
  cairo_line_to(cr, 107.5, 30);
  cairo_stroke(cr);

  cairo_destroy(cr);
  return SavePng(s, dir + "/Publish.png");
}

const bool kRegistered = RegisterSkinImage("Publish.png", &Publish);

}  // namespace
