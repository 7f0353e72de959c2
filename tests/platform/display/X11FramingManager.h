#pragma once
// A window manager stand-in for the tests of the X11 display, on connections
// of its own and written straight on Xlib: it takes the redirection of the
// root window's children (and the WM_S<screen> selection), puts every
// top-level the program maps into a parent window of its own (the frame) and
// answers each move of a framed window as window managers do, with a
// synthetic ConfigureNotify in root coordinates. Its manners:
// - LateReports: the frame goes at an offset from where the program asked,
//   and each report is followed by a second one, of where the window was
//   when it was made: the late report of an earlier placement that a window
//   manager lagging behind sends.
// - Silent: the frame is made at the root's corner and the window taken
//   into it there; once the program has set the focus on the window (it has
//   read the events of the map by then) the frame goes where the window was,
//   and nothing is reported: from the program's side the window never moved.
// A window the program withdraws leaves its frame, back on the root window.
// Minimising and activating go as in managers that keep a dialog with the
// window it is transient for: a window is iconified (WM_STATE IconicState,
// frame and window unmapped) and brought back (a task-bar click:
// _NET_ACTIVE_WINDOW) together with its family, the window at the top of its
// WM_TRANSIENT_FOR chain and every window transient for that one. The
// program's own iconify request (WM_CHANGE_STATE) and a map request of an
// iconified window are answered the same way. A press that asks for a move
// or resize (_NET_WM_MOVERESIZE) is noted.
//
// Threads: the manager serves its events on a thread of its own. The test
// drives the pointer (XTEST) and waits for what the manager saw from any
// other thread; every wait is bounded by the peer's patience.
#include <memory>
#include <vector>

#include "platform/display/X11PeerClient.h"
#include "platform/rtl/WinTypes.h"

namespace x11peer {

class FramingManager {
public:
  enum class TManner { LateReports, Silent };
  // How it tells clients that it runs: owning WM_S<screen>, or only through
  // _NET_SUPPORTING_WM_CHECK as some managers do.
  enum class TAnnounce { Selection, SupportingCheck };
  // Whether a window is iconified and brought back with its family (most
  // managers) or alone.
  enum class TIconify { Family, Alone };
  // Ok(): it manages the screen.
  FramingManager(TManner manner, POINT offset, TAnnounce announce = TAnnounce::Selection,
                 TIconify iconify = TIconify::Family);
  ~FramingManager();
  bool Ok() const;

  // Waits until `count` maps of program windows were framed and placed in
  // all (counting every map, also of a window shown again); the client's
  // rectangle on the screen at the last of them. False when they do not come.
  bool WaitFramed(int count, RECT* client, unsigned long* window = nullptr);
  // The same without waiting (for the program's own thread, which must go on
  // serving its events meanwhile).
  bool Framed(int count, RECT* client);
  // Waits until `count` override-redirect windows (pop-ups: menus, hints)
  // were mapped in all; the last one's rectangle.
  bool WaitPopups(int count, RECT* where);
  // Waits until the framed window was withdrawn by the program.
  bool WaitWithdrawn(unsigned long window);
  // Asks the program to close a window, as a close button of a frame does
  // (WM_DELETE_WINDOW).
  void AskToClose(unsigned long window);

  // As the user's minimise (xdotool windowminimize: WM_CHANGE_STATE) and a
  // task-bar click (xdotool windowactivate: _NET_ACTIVE_WINDOW) ask the
  // manager: both act on the window's whole family.
  void Minimise(unsigned long window);
  void Activate(unsigned long window);
  // Waits until the window is iconic (or shown) by the manager's word.
  bool WaitIconic(unsigned long window, bool iconic);
  bool Iconic(unsigned long window);
  // How many times a family was iconified, on anyone's request.
  int Iconifications();
  // Waits until the manager has handled every request the server had taken
  // before this call (of any client: the program's connection must have
  // been synchronised first).
  bool Fence();

  // A manager slow to frame a window (held): from now on, a window the
  // program maps reaches the screen only once the keys of a TypeThenMap are
  // typed.
  void HoldMaps(bool held);
  // Types the keys through XTEST (as Peer::TypeTimed: each the given
  // milliseconds after the one before), then frames and maps the windows
  // that wait: the server makes the request to map them only after the last
  // key. Returns at once (any thread).
  void TypeThenMap(const std::vector<Peer::TimedKey>& keys);

  // A move or resize the program asked the manager to drive.
  struct MoveResize {
    unsigned long window = 0;
    POINT at{};         // root coordinates of the press
    long direction = -1;  // _NET_WM_MOVERESIZE_*: 0 top-left, clockwise to 7 left; 8 move
    long button = 0;
    SIZE minSize{};  // the window's WM_NORMAL_HINTS then (0: none)
    SIZE maxSize{};
  };
  bool WaitMoveResize(int count, MoveResize* last);

  // The pointer, through XTEST (root coordinates).
  // Waits until the screen shows the colour (0xRRGGBB) at the root point:
  // what a user waits for before clicking a window just mapped.
  bool WaitShown(POINT at, unsigned long rgb);
  void Press(POINT at);
  void Release(POINT at);
  void Click(POINT at);

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace x11peer
