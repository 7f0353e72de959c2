// The default skin's image of the video settings frame's Start button (see
// gen_skin.h for the kit and the registration).
#include <cairo.h>

#include "gen_skin.h"

#include <string>

namespace {

using namespace genskin;

// StartButton.png: five 32 x 32 accent faces side by side: normal, hot,
// down, disabled, focused (stretched by the skin with 8-pixel margins).
bool StartButton(const std::string& dir) {
  const State states[5] = {{Hex(0x3D7BD0), Hex(0x2F66B3), kWindow},
                           {Hex(0x5190E2), Hex(0x3D7BD0), kWindow},
                           {Hex(0x2C5FA6), Hex(0x234E8C), kWindow},
                           {Hex(0xB9C6D8), Hex(0xA9B6C8), kWindow},
                           {Hex(0x3D7BD0), Hex(0x1F4C8C), kWindow}};
  cairo_surface_t* s = NewSurface(5 * 32, 32);
  cairo_t* cr = cairo_create(s);
  AccentButtonFaces(cr, 0, states);
  cairo_destroy(cr);
  return SavePng(s, dir + "/StartButton.png");
}

const bool kRegistered = RegisterSkinImage("StartButton.png", &StartButton);

}  // namespace
