#pragma once
// The drawings of the transitions shared between the flat patterns
// (Transitions.cpp) and the turning ones (TransitionTurns.cpp): each paints
// the frame at progress p (0..1) from the old picture to the new one, both
// laid out W x H, onto cr; d is the movement's quarter turns (0 towards the
// left, 1 up, 2 towards the right, 3 down). The frame's own pixels may not
// be square: cr's target and the pictures carry the same device scale
// (RenderInternal.h), and pieces, strips, masks and copies are made on
// whole pixels of it. Plain functions of their arguments, safe on any
// drawing thread.
#include <cairo.h>

#include <cmath>

#include "render/RenderInternal.h"

namespace render {

inline void PaintAt(cairo_t* cr, cairo_surface_t* s, double x, double y, double alpha = 1.0) {
  cairo_save(cr);
  cairo_set_source_surface(cr, s, x, y);
  if (alpha >= 1.0) cairo_paint(cr); else cairo_paint_with_alpha(cr, alpha);
  cairo_restore(cr);
}

// The corner a diagonal movement starts from: bottom right for towards the
// upper left, then (a quarter turn on each) bottom left, top left, top
// right; (nx, ny) the unit way to the opposite corner, length the diagonal.
inline void DiagonalFrom(Integer d, int W, int H, double& x, double& y, double& nx, double& ny, double& length) {
  static constexpr int kCorner[4][2] = {{1, 1}, {0, 1}, {0, 0}, {1, 0}};
  x = kCorner[d & 3][0] * double(W);
  y = kCorner[d & 3][1] * double(H);
  length = std::hypot(W, H);
  nx = (W - 2 * x) / length;
  ny = (H - 2 * y) / length;
}

// In perspective, over a black stage where no picture is.
void DrawCube(cairo_t* cr, cairo_surface_t* from, cairo_surface_t* to, double p, Integer d, int W, int H);
void DrawFlip(cairo_t* cr, cairo_surface_t* from, cairo_surface_t* to, double p, Integer d, int W, int H);
void DrawDoor(cairo_t* cr, cairo_surface_t* from, cairo_surface_t* to, double p, Integer d, int W, int H);
// The old picture hinged at the side the movement goes to, swinging away
// from the viewer over the new one.
void DrawSwing(cairo_t* cr, cairo_surface_t* from, cairo_surface_t* to, double p, Integer d, int W, int H);
// The old picture rolled away from a corner (PageCurl) or from the side
// opposite the movement (PageTurn).
void DrawPageCurl(cairo_t* cr, cairo_surface_t* from, cairo_surface_t* to, double p, Integer d, int W, int H);
void DrawPageTurn(cairo_t* cr, cairo_surface_t* from, cairo_surface_t* to, double p, Integer d, int W, int H);

}  // namespace render
