// TrackBars.png: the pieces of the sliders — horizontal track and fill,
// round thumbs, cut markers, the recording bar's background, area and
// cursor, and the vertical volume bar with its thumb. Layout (pixels):
//   y   0: track 16x6 at x 0, fill 16x6 at x 16
//   y   8: thumb 14x14 normal, hot, down, disabled at x 0, 14, 28, 42
//   y  24: cut-start marker 8x20, four states at x 0, 8, 16, 24
//   y  44: cut-end marker 8x20, four states
//   y  64: recording background 16x40 at x 0, recorded area 16x40 at x 16
//   y 104: recording cursor 9x40, four states at x 0, 9, 18, 27
//   y 144: vertical track 8x16 at x 0, vertical fill 8x16 at x 8
//   y 160: volume thumb 24x12, four states at x 0, 24, 48, 72
#include <cmath>

#include "gen_skin.h"

namespace {

using namespace genskin;

constexpr Rgb kFill = Hex(0x5B93DD), kRecordBack = Hex(0x2F3946), kArea = Hex(0xE0A03A);

void Thumb(cairo_t* cr, double x, double y, double size, const State& s) {
  cairo_arc(cr, x + size / 2, y + size / 2, size / 2 - 0.75, 0, 2 * M_PI);
  Set(cr, s.fill);
  cairo_fill_preserve(cr);
  Set(cr, s.border);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
}

// A marker: a flag on a stem, pointing right (start) or left (end).
void CutMarker(cairo_t* cr, double x, bool start, const State& s) {
  const double stem = start ? x + 1.5 : x + 6.5;
  Set(cr, s.border);
  cairo_set_line_width(cr, 1);
  cairo_move_to(cr, stem, 24);
  cairo_line_to(cr, stem, 44);
  cairo_stroke(cr);
  cairo_move_to(cr, stem, 25);
  cairo_line_to(cr, start ? x + 7.5 : x + 0.5, 29);
  cairo_line_to(cr, stem, 33);
  cairo_close_path(cr);
  Set(cr, s.fill);
  cairo_fill_preserve(cr);
  Set(cr, s.border);
  cairo_stroke(cr);
}

bool TrackBars(const std::string& dir) {
  cairo_surface_t* surface = NewSurface(96, 172);
  cairo_t* cr = cairo_create(surface);
  // Track and fill: rounded bars with a hairline.
  Face(cr, 0, 0, 16, 6, 3, kTrack, kBorder);
  Face(cr, 16, 0, 16, 6, 3, kFill, kAccent);
  for (int i = 0; i < 4; ++i) {
    Thumb(cr, i * 14, 8, 14, kButtonStates[i]);
    CutMarker(cr, i * 8, true, kButtonStates[i]);
    cairo_save(cr);
    cairo_translate(cr, 0, 20);
    CutMarker(cr, i * 8, false, kButtonStates[i]);
    cairo_restore(cr);
  }
  // The recording bar: a dark strip, recorded stretches in amber.
  Face(cr, 0, 64, 16, 40, 3, kRecordBack, kInk);
  Set(cr, kArea, 0.85);
  cairo_rectangle(cr, 16, 68, 16, 32);
  cairo_fill(cr);
  Set(cr, kArea);
  cairo_rectangle(cr, 16.5, 68.5, 15, 31);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  const Rgb cursorInk[4] = {Hex(0xFFFFFF), Hex(0xCFE2FA), kAccent, kInkOff};
  for (int i = 0; i < 4; ++i) {
    const double x = i * 9;
    Set(cr, cursorInk[i]);
    cairo_rectangle(cr, x + 3.5, 104, 2, 40);
    cairo_fill(cr);
    cairo_move_to(cr, x, 104);
    cairo_line_to(cr, x + 9, 104);
    cairo_line_to(cr, x + 4.5, 110);
    cairo_close_path(cr);
    cairo_fill(cr);
  }
  // The vertical volume bar and its thumb.
  Face(cr, 0, 144, 8, 16, 3, kTrack, kBorder);
  Face(cr, 8, 144, 8, 16, 3, kFill, kAccent);
  for (int i = 0; i < 4; ++i) Face(cr, i * 24, 160, 24, 12, 4, kButtonStates[i].fill, kButtonStates[i].border);
  cairo_destroy(cr);
  return SavePng(surface, dir + "/TrackBars.png");
}

const bool kRegistered = RegisterSkinImage("TrackBars.png", &TrackBars);

}  // namespace
