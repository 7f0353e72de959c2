#pragma once
// Where a GpGraphics draws. A graphics on a bitmap uses the bitmap's own
// target; the window system makes graphics on its device contexts by handing
// a target of its own to GdipCreateFromTarget, so drawing code does not care
// what is behind a graphics.
#include <memory>

#include "gdiplus/GdiPlus.h"

typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo cairo_t;
struct HDC__;

class GpTargetSurface {
public:
  virtual ~GpTargetSurface() = default;
  // The cairo surface the next drawing operation goes to. A graphics keeps
  // one cairo context per surface; returning another surface makes it start
  // a new context (its state lives in the graphics, so nothing is lost).
  // Nil when the target cannot be drawn on now (the operation fails with
  // WrongState).
  virtual cairo_surface_t* BeginDraw() = 0;
  // The operation is finished and the surface flushed.
  virtual void EndDraw() = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual float DpiX() const { return 96.0f; }
  virtual float DpiY() const { return 96.0f; }
  // Sets up a context on BeginDraw's surface (its matrix is the identity,
  // its clip unset) for the target: the transform from the graphics' device
  // pixels to the surface and the clip of what the target may touch. False
  // when the target cannot be drawn on now.
  virtual bool PrepareContext(cairo_t*) { return true; }
  // The part of the target's device pixels that drawing can reach:
  // x1, y1, x2, y2.
  virtual void Bounds(double& x1, double& y1, double& x2, double& y2) const {
    x1 = y1 = 0;
    x2 = Width();
    y2 = Height();
  }
  // A device context for drawing with GDI between drawing operations; nil
  // when the target has none. The target owns the context; ReleaseDC takes
  // it back and hands the pixels GDI drew back to the target.
  virtual HDC__* GetDC() { return nullptr; }
  virtual void ReleaseDC(HDC__*) {}
};

// A graphics drawing on the given target, which it owns from then on.
GpStatus GdipCreateFromTarget(std::unique_ptr<GpTargetSurface> target, GpGraphics** graphics);
