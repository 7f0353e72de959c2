// The X server side of bench_startup, apart from the program's headers
// (Xlib's macros clash with them).
#include <X11/Xlib.h>
#include <X11/Xutil.h>

void* BenchOpenX() { return XOpenDisplay(nullptr); }
void BenchCloseX(void* display) { XCloseDisplay(static_cast<Display*>(display)); }

// The caption bar's navy at the top of the screen, read from the server.
bool BenchCaptionBarShown(void* handle) {
  auto* display = static_cast<Display*>(handle);
  const int x = DisplayWidth(display, DefaultScreen(display)) / 2 + 200;
  XImage* image = XGetImage(display, DefaultRootWindow(display), x, 10, 1, 1, AllPlanes, ZPixmap);
  if (!image) return false;
  const unsigned long pixel = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  const int r = (pixel >> 16) & 255, g = (pixel >> 8) & 255, b = pixel & 255;
  return b > 60 && b > r + 25 && g < 140;
}
