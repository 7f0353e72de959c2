// The real start-up on an X server, read back from the server as a second
// client: the built lumivo starts on a fresh LUMIVO_HOME; the splash, the
// start window and (after a click on the standard mode's card) the main
// window are found among the server's windows, checked by their pixels and
// written as PNG files; a click on the caption bar's close button ends the
// program, which must then exit with status 0.
//
//   shell_screens_x11 <lumivo> <output folder>     (run under xvfb-run)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <cairo.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct TFound {
  Window window = 0;
  int x = 0, y = 0, width = 0, height = 0;
};

// The mapped top-level windows (and the windows a window manager would
// frame) of the given size, as the server places them.
bool FindWindowOfSize(Display* d, int width, int height, TFound& found) {
  Window root = DefaultRootWindow(d), parent, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(d, root, &root, &parent, &children, &count)) return false;
  bool ok = false;
  for (unsigned i = 0; i < count && !ok; ++i) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
    if (std::abs(a.width - width) <= 12 && std::abs(a.height - height) <= 12) {
      found = {children[i], a.x, a.y, a.width, a.height};
      ok = true;
    }
  }
  if (children) XFree(children);
  return ok;
}

unsigned long Pixel(Display* d, int x, int y) {
  XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return 0;
  const unsigned long p = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  return p;
}

bool Navy(unsigned long p) {
  const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
  return b > 60 && b > r + 25 && g < 140;
}
bool Gold(unsigned long p) {
  const int r = (p >> 16) & 255, b = p & 255;
  return r > 0xC0 && b < 0x90;
}

// The area of the screen as a PNG.
bool SavePng(Display* d, const TFound& w, const std::string& path) {
  XImage* image = XGetImage(d, DefaultRootWindow(d), w.x, w.y, w.width, w.height, AllPlanes, ZPixmap);
  if (!image) return false;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w.width, w.height);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < w.height; ++y)
    for (int x = 0; x < w.width; ++x)
      reinterpret_cast<uint32_t*>(data + y * stride)[x] = static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF;
  cairo_surface_mark_dirty(s);
  const bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(s);
  XDestroyImage(image);
  return ok;
}

// Waits (at most 20 s) until the condition holds, asking every millisecond.
bool WaitFor(const std::function<bool()>& condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    usleep(1000);
  }
  return false;
}

void Click(Display* d, int x, int y) {
  XTestFakeMotionEvent(d, -1, x, y, 0);
  XTestFakeButtonEvent(d, 1, True, 0);
  XTestFakeButtonEvent(d, 1, False, 0);
  XFlush(d);
}

int Fail(const char* what, pid_t pid) {
  std::fprintf(stderr, "shell_screens_x11: %s\n", what);
  if (pid > 0) kill(pid, SIGKILL);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: shell_screens_x11 <lumivo> <output folder>\n");
    return 2;
  }
  const std::string out = argv[2];
  Display* d = XOpenDisplay(nullptr);
  if (!d) return Fail("no X display (run it under xvfb-run)", -1);
  // Windows come and go while they are looked at: a window that went between
  // the listing and the question is simply not the one looked for.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  char pattern[] = "/tmp/lumivo-screens-XXXXXX";
  const std::string home = mkdtemp(pattern);
  setenv("LUMIVO_HOME", home.c_str(), 1);
  setenv("LUMIVO_DISPLAY", "x11", 1);
  char* args[] = {argv[1], nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[1], nullptr, nullptr, args, environ) != 0) return Fail("lumivo did not start", -1);

  TFound splash, start, main;
  // The picture whole: its mark near the top, its dark ground at the bottom.
  if (!WaitFor([&] {
        return FindWindowOfSize(d, 522, 292, splash) && Gold(Pixel(d, splash.x + 50, splash.y + 90)) &&
               Navy(Pixel(d, splash.x + 480, splash.y + 200));
      }))
    return Fail("no splash", pid);
  if (!SavePng(d, splash, out + "/x11_splash.png")) return Fail("splash not saved", pid);

  if (!WaitFor([&] { return FindWindowOfSize(d, 545, 352, start) && Navy(Pixel(d, start.x + 100, start.y + 20)); }))
    return Fail("no start window", pid);
  usleep(100000);
  if (!SavePng(d, start, out + "/x11_start.png")) return Fail("start window not saved", pid);
  Click(d, start.x + 140, start.y + 130);

  const int width = DisplayWidth(d, DefaultScreen(d)), height = DisplayHeight(d, DefaultScreen(d));
  if (!WaitFor([&] {
        return FindWindowOfSize(d, width, height, main) && Navy(Pixel(d, width / 2 + 200, 10)) &&
               Gold(Pixel(d, 23, 41));
      }))
    return Fail("no main window", pid);
  usleep(100000);
  if (!SavePng(d, main, out + "/x11_main.png")) return Fail("main window not saved", pid);

  // The caption bar's close button; an unchanged project closes at once.
  Click(d, width - 16, 13);
  int status = 0;
  if (!WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; })) return Fail("lumivo did not end", pid);
  XCloseDisplay(d);
  std::string rm = "rm -rf '" + home + "'";
  if (std::system(rm.c_str()) != 0) std::fprintf(stderr, "shell_screens_x11: %s stays\n", home.c_str());
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return Fail("lumivo ended badly", -1);
  std::printf("splash, start window and main window read from the X server into %s\n", out.c_str());
  return 0;
}
