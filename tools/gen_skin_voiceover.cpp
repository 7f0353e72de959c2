// The default skin's images of the voice-over recorder (see gen_skin.h for
// the kit and the registration): its input level meter.
#include <cairo.h>

#include <string>

#include "gen_skin.h"

namespace {

using namespace genskin;

constexpr int kWidth = 16, kHeight = 8;

// RecordMeter.png: 16 x 8 slices, one below the other: the empty track, the
// green, amber and red fills, each a rounded bar lit from above.
bool RecordMeter(const std::string& dir) {
  cairo_surface_t* s = NewSurface(kWidth, 4 * kHeight);
  cairo_t* cr = cairo_create(s);
  Face(cr, 0, 0, kWidth, kHeight, 2, kTrack, kBorder);
  const Rgb fills[3][2] = {{Hex(0x7DD36B), Hex(0x3E9E36)}, {Hex(0xFFD166), Hex(0xE79A1C)}, {Hex(0xF2766F), Hex(0xC9302C)}};
  for (int i = 0; i < 3; ++i) {
    const double y = (i + 1) * kHeight;
    RoundRect(cr, 0.5, y + 0.5, kWidth - 1, kHeight - 1, 2);
    cairo_clip(cr);
    VerticalGradient(cr, 0, y, kWidth, kHeight, fills[i][0], fills[i][1]);
    cairo_reset_clip(cr);
  }
  cairo_destroy(cr);
  return SavePng(s, dir + "/RecordMeter.png");
}

const bool kRegistered = RegisterSkinImage("RecordMeter.png", &RecordMeter);

}  // namespace
