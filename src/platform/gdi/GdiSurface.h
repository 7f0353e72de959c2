#pragma once
// The window system's side of the drawing layer: device contexts over cairo
// image surfaces (a window's pixels), the cairo surface behind a context, and
// the logical resolution. Not for drawing code.
#include "platform/gdi/Gdi.h"

typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo cairo_t;

// A device context drawing on an image surface (CAIRO_FORMAT_RGB24 or
// ARGB32; ARGB32 pixels written stay opaque). The context does not own the
// surface, which must outlive it; DeleteDC frees the context. Device pixel
// (0, 0) is the surface pixel at origin; visibleClip (device coordinates,
// copied, nil for no limit) further limits what the context may touch, under
// any clip region the drawing code selects. Nil on failure.
HDC CreateSurfaceDC(cairo_surface_t* surface, POINT origin, HRGN visibleClip);
// Moves a surface context's origin and replaces its visible region; the
// drawing code's clip region and state stay. False for other contexts.
BOOL SetSurfaceDCClip(HDC dc, POINT origin, HRGN visibleClip);
// Points a surface context at another surface (after a resize).
BOOL SetSurfaceDCSurface(HDC dc, cairo_surface_t* surface);

// The cairo surface whose pixels the context draws: the window's surface, or
// for a 32-bit bitmap an ARGB32 surface over the bitmap's own memory (made
// once per bitmap). Nil for monochrome and 24-bit bitmaps. Not a new
// reference. Drawing through it shows in the context at once; call
// cairo_surface_flush before handing the pixels back to the context.
cairo_surface_t* GetDCSurface(HDC dc);
// Sets up cr (made on GetDCSurface's surface) for the context: device origin,
// the logical-to-device translation and the clip (the context's clip region,
// visible region and surface bounds). False for an invalid context.
BOOL ApplyDCStateToCairo(HDC dc, cairo_t* cr);
// Where device pixel (0, 0) of the context is on its surface.
BOOL GetDCSurfaceOrigin(HDC dc, POINT* origin);
// The region the context may draw in, in device coordinates (clip region,
// visible region and surface bounds together). Returns its complexity.
int GetDCDrawableRgn(HDC dc, HRGN region);

// A 32-bit bitmap sharing the pixels of an image surface (the bitmap holds a
// reference to it). The surface's alpha is kept opaque as for surface
// contexts when it is ARGB32. Nil for other surfaces.
HBITMAP CreateBitmapFromSurface(cairo_surface_t* surface);

// The logical resolution that GetDeviceCaps reports (96 until changed).
void SetGdiLogPixels(int dpiX, int dpiY);
