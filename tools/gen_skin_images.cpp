// The pictures of the images and links family: the open and the closed hand
// that a zoomable image shows while its picture can be dragged. They are the
// program's cursors, not skin images: they go to the Cursors folder of the
// data (the skin folder's ../../Cursors), each PNG with its hot spot in an
// .ini beside it (docs/formats/cursors.md).
#include <cstdio>
#include <string>

#include "gen_skin.h"

namespace genskin {
namespace {

constexpr int kSize = 32;
constexpr int kHotX = 16, kHotY = 17;  // the middle of the palm

constexpr double kFingerX = 8.5, kFingerW = 4;

// The palm (and the thumb) of the hand as one path.
void PalmPath(cairo_t* cr, bool closed) {
  if (closed) {
    RoundRect(cr, 8.5, 12.5, 16, 13, 4);
    RoundRect(cr, 5.5, 15.5, 7, 5, 2.5);  // the thumb folded in front
  } else {
    RoundRect(cr, 8.5, 14.5, 16, 13, 4);
    cairo_save(cr);
    cairo_translate(cr, 10, 21);
    cairo_rotate(cr, -0.7);
    RoundRect(cr, -9, -2.25, 10, 4.5, 2.25);  // the thumb, spread to the left
    cairo_restore(cr);
  }
}

// One finger (open) or knuckle (closed): a capsule standing upright.
void FingerPath(cairo_t* cr, bool closed, int i) {
  const double tops[4] = {5, 3, 3.5, 5.5};
  const double top = closed ? 9.5 : tops[i];
  const double bottom = closed ? 17 : 19;
  RoundRect(cr, kFingerX + i * kFingerW, top, kFingerW, bottom - top, kFingerW / 2);
}

void HandPath(cairo_t* cr, bool closed) {
  PalmPath(cr, closed);
  for (int i = 0; i < 4; ++i) FingerPath(cr, closed, i);
}

bool DrawHand(const std::string& dir, const char* name, bool closed) {
  const Rgb ink = Hex(0x1E2329);
  cairo_surface_t* s = NewSurface(kSize, kSize);
  cairo_t* cr = cairo_create(s);
  // A dark outline round the whole hand, then the light fill inside it.
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  HandPath(cr, closed);
  Set(cr, ink);
  cairo_set_line_width(cr, 2.0);
  cairo_stroke(cr);
  HandPath(cr, closed);
  Set(cr, Hex(0xFFFFFF));
  cairo_fill(cr);
  // Each finger outlined where it stands above the palm, so they part.
  cairo_save(cr);
  cairo_rectangle(cr, 0, 0, kSize, closed ? 13.5 : 15.5);
  cairo_clip(cr);
  Set(cr, ink);
  cairo_set_line_width(cr, 1.0);
  for (int i = 0; i < 4; ++i) {
    FingerPath(cr, closed, i);
    cairo_stroke(cr);
  }
  cairo_restore(cr);
  cairo_destroy(cr);
  return SaveCursor(s, dir, name, kHotX, kHotY);
}

bool HandCursors(const std::string& dir) {
  return DrawHand(dir, "ImageHandleUp", false) && DrawHand(dir, "ImageHandleDown", true);
}

const bool kRegistered = RegisterSkinImage("../../Cursors/ImageHandle", &HandCursors);

}  // namespace
}  // namespace genskin
