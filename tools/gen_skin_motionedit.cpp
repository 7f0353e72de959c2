// The default skin's image of the custom motion dialog (see gen_skin.h for
// the kit and the registration): the panels' background, the arrow from
// the begin panel to the end panel, and the preview player's background.
#include <cairo.h>

#include "gen_skin.h"

#include <string>

namespace {

using namespace genskin;

// MotionEditor.png, 96 x 48:
//   0,0 16 x 16   "MotionSetBackground": a light face with a border (margins 4)
//   16,0 16 x 16  "PlayerBackgroundImage": the dark area behind the preview
//   32,0 40 x 32  "MotionGoTo": an arrow to the right
bool MotionEditor(const std::string& dir) {
  cairo_surface_t* s = NewSurface(96, 48);
  cairo_t* cr = cairo_create(s);

  Face(cr, 0, 0, 16, 16, 3, kTrack, kBorder);

  Set(cr, Hex(0x1E232B));
  cairo_rectangle(cr, 16, 0, 16, 16);
  cairo_fill(cr);

  // The arrow: a shaft and a head, in the accent colour.
  Set(cr, kAccent);
  cairo_rectangle(cr, 36, 13, 18, 6);
  cairo_fill(cr);
  cairo_move_to(cr, 52, 5);
  cairo_line_to(cr, 68, 16);
  cairo_line_to(cr, 52, 27);
  cairo_close_path(cr);
  cairo_fill(cr);

  cairo_destroy(cr);
  return SavePng(s, dir + "/MotionEditor.png");
}

const bool kRegistered = RegisterSkinImage("MotionEditor.png", &MotionEditor);

}  // namespace
