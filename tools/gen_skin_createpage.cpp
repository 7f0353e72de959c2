// The default skin's image of the create stage (see gen_skin.h for the kit
// and the registration): the page's background, the target buttons' faces,
// the DVD panel's Start face and the disc-usage bar in its two looks.
#include <cairo.h>

#include "gen_skin.h"

#include <string>

namespace {

using namespace genskin;

// OutputStage.png, 240 x 160:
// - (0, 0) 16 x 16: the page's background (stretched, 2-pixel margins);
// - y 16: the DVD target's face, y 58: the file targets' face; each four
//   48 x 42 states side by side: normal, hot, down, disabled (stretched,
//   6-pixel margins);
// - y 100: the DVD Start face, five 32 x 32 states: normal, hot, down,
//   disabled, focused (8-pixel margins);
// - y 132: the disc-usage bar, two 16 x 14 states: track and fill, up to
//   90 %; y 146: the same with the warning fill above 90 %.
bool OutputStage(const std::string& dir) {
  cairo_surface_t* s = NewSurface(240, 160);
  cairo_t* cr = cairo_create(s);

  // Background: the warm page colour with a hairline frame.
  Face(cr, 0, 0, 16, 16, 0, Hex(0xF5F1EE), Hex(0xE2DBD4));

  // Target faces: the DVD target in the accent blue, the file targets in a
  // calm slate; down is the strongest, disabled the palest.
  const State dvd[4] = {{Hex(0xEAF1FB), Hex(0xB9CCE6), kInk},
                        {Hex(0xDCE8F8), Hex(0x7FA6DE), kInk},
                        {Hex(0x3D7BD0), Hex(0x2F66B3), kWindow},
                        {Hex(0xF1F1F1), Hex(0xD9D9D9), kInkOff}};
  const State device[4] = {{Hex(0xF2F0EC), Hex(0xD3CCC4), kInk},
                           {Hex(0xE9E4DD), Hex(0xB9AC9E), kInk},
                           {Hex(0x6E7F94), Hex(0x56667A), kWindow},
                           {Hex(0xF1F1F1), Hex(0xD9D9D9), kInkOff}};
  for (int row = 0; row < 2; ++row) {
    const State* states = row == 0 ? dvd : device;
    const double y = row == 0 ? 16 : 58;
    for (int i = 0; i < 4; ++i) {
      Face(cr, i * 48, y, 48, 42, 4, states[i].fill, states[i].border);
      // A light band on the upper half, and an accent strip on the left
      // edge marking the chosen target.
      VerticalGradient(cr, i * 48 + 2, y + 2, 44, 18, Hex(0xFFFFFF), states[i].fill);
      if (i == 2) {
        Set(cr, Hex(0xFFFFFF), 0.85);
        cairo_rectangle(cr, i * 48 + 3, y + 8, 3, 26);
        cairo_fill(cr);
      }
    }
  }

  // The DVD Start face: a green accent, so burning reads differently from
  // the file frame's blue Start.
  const State burn[5] = {{Hex(0x3E9A5A), Hex(0x2F7D48), kWindow},
                         {Hex(0x4FB06C), Hex(0x3E9A5A), kWindow},
                         {Hex(0x2F7D48), Hex(0x256A3C), kWindow},
                         {Hex(0xB9CFC0), Hex(0xA6BFAE), kWindow},
                         {Hex(0x3E9A5A), Hex(0x1F5C33), kWindow}};
  AccentButtonFaces(cr, 100, burn);

  // Disc usage: green up to 90 %, red above.
  Face(cr, 0, 132, 16, 14, 3, kTrack, kBorder);
  Face(cr, 16, 132, 16, 14, 3, Hex(0x4FA866), Hex(0x3B8A50));
  Face(cr, 0, 146, 16, 14, 3, kTrack, kBorder);
  Face(cr, 16, 146, 16, 14, 3, Hex(0xD9534F), Hex(0xB73E3A));

  cairo_destroy(cr);
  return SavePng(s, dir + "/OutputStage.png");
}

const bool kRegistered = RegisterSkinImage("OutputStage.png", &OutputStage);

}  // namespace
