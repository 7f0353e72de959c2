#pragma once
// What the Xlib side of the X11 display keeps per connection and per window,
// shared by its source files (X11Native*.cpp) only: it brings Xlib's global
// names with it, which no other file of the program may see.
#include <deque>
#include <map>

#include <X11/Xlib.h>

#include "platform/display/X11Native.h"

namespace xnative {

// What the display knows of one window.
struct WinState {
  ::Window xid = 0;
  bool shown = false;   // the program shows it (mapped, or iconic under a window manager)
  bool mapped = false;  // as the last MapNotify / UnmapNotify said
  bool focusOnMap = false;  // activated before the server mapped it
  bool iconic = false;
  bool skipTaskbar = false;
  bool skipWritten = false;  // _NET_WM_STATE may hold the skip flags
  // Bounds asked for and not seen back yet, with the request's serial: a
  // ConfigureNotify that matches one is the answer to our own move.
  struct Move {
    unsigned long serial;
    RECT bounds;
  };
  std::deque<Move> moves;
};

struct Connection {
  ::Display* dpy = nullptr;
  int screen = 0;
  ::Window root = 0;
  Visual* visual = nullptr;
  Colormap colormap = 0;
  bool ownColormap = false;
  GC gc = nullptr;
  bool hasShape = false;
  Atom wmDelete = 0, wmProtocols = 0, motifHints = 0, netWmName = 0, utf8 = 0, netWorkArea = 0;
  Atom wmState = 0, wmManager = 0, netWmState = 0, skipTaskbar = 0, skipPager = 0, netWmIcon = 0, compositor = 0;
  std::map<HWND, WinState> windows;
  std::map<::Window, HWND> handles;
  std::map<int, Cursor> cursors;
  Cursor current = 0;

  WinState* State(HWND h) {
    auto it = windows.find(h);
    return it == windows.end() ? nullptr : &it->second;
  }
  ::Window Win(HWND h) {
    WinState* st = State(h);
    return st ? st->xid : 0;
  }
  HWND Hwnd(::Window w) const {
    auto it = handles.find(w);
    return it == handles.end() ? nullptr : it->second;
  }
};

}  // namespace xnative
