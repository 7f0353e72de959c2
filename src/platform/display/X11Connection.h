#pragma once
// What the Xlib side of the X11 display keeps per connection and per window,
// shared by its source files (X11Native*.cpp) only: it brings Xlib's global
// names with it, which no other file of the program may see.
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <X11/Xlib.h>

#include "platform/display/X11Keys.h"
#include "platform/display/X11Native.h"

namespace xnative {

// What the display knows of one window.
struct WinState {
  ::Window xid = 0;
  bool shown = false;   // the program shows it (mapped, or iconic under a window manager)
  bool mapped = false;  // as the last MapNotify / UnmapNotify said
  bool focusOnMap = false;  // activated before the server mapped it
  bool exposed = false;     // an Expose came since the program last showed it
  bool iconic = false;
  bool skipTaskbar = false;
  bool skipWritten = false;  // _NET_WM_STATE may hold the skip flags
  // Maximised as the program last said or the manager last wrote (both axes).
  bool maximized = false;
  // The axes maximised as the program last said or the manager last wrote:
  // some managers maximise one axis at a time.
  bool maxVert = false;
  bool maxHorz = false;
  bool maxWritten = false;  // _NET_WM_STATE may hold the maximised flags
  // What the manager may do (see TTopLevelDesc), and the size last asked
  // for: a window that is not sizeable has it as its only size.
  bool sizeable = true;
  bool maximizable = true;
  SIZE size{};
  // The serial of our last request to the manager about it: a report made
  // before the server had that request tells of an older state.
  unsigned long maxAskSerial = 0;
  // Bounds asked for and not seen back yet, with the request's serial: a
  // ConfigureNotify that matches one is the answer to our own move.
  struct Move {
    unsigned long serial;
    RECT bounds;
  };
  std::deque<Move> moves;
  // Where the server last had the window by its reports (screen
  // coordinates), and its parent: the root window, or a window manager's
  // frame, to which real reports are relative.
  RECT placed{};
  ::Window parent = 0;
  // Text input: the window's input context (made when it first gets the
  // focus) and where its caret is, for a method that shows its window there.
  XIC ic = nullptr;
  XPoint spot{0, 0};
};

// A text handed to a requestor of a selection in parts (the ICCCM's INCR
// protocol): the next part goes when the requestor deleted the last one.
struct Transfer {
  ::Window requestor = 0;
  Atom property = 0;
  Atom type = 0;
  std::shared_ptr<const std::string> data;
  size_t offset = 0;
};

// The CLIPBOARD selection: owned and asked for through a window of our own
// that is never shown.
struct Selection {
  ::Window window = 0;
  Atom clipboard = 0, targets = 0, timestamp = 0, multiple = 0, text = 0, incr = 0, atomPair = 0;
  Atom property = 0;   // where owners put what we ask for
  Atom timeProbe = 0;  // appended to for the server's time
  bool owned = false;
  Time ownedSince = 0;
  std::shared_ptr<const std::string> utf8;
  std::shared_ptr<const std::string> latin1;  // nil: the text is not all Latin-1
  std::list<Transfer> transfers;
  int timeoutMs = 2000;  // the longest wait for an owner's next step
  size_t maxPart = 0;    // the largest property written at once
};

// A drag of another program over one of our top-level windows (XDND).
struct Dnd {
  Atom aware = 0, enter = 0, position = 0, status = 0, leave = 0, drop = 0, finished = 0, selection = 0,
       typeList = 0, actionCopy = 0, uriList = 0;
  ::Window source = 0;  // the dragging program's window (0: no drag)
  ::Window target = 0;  // our top-level it is over
  long version = 0;
  bool offersUris = false;
  bool accepted = false;  // the last position was over a window that accepts files
  POINT pt{};             // root coordinates of the last position
  unsigned long dropTime = 0;  // the time XdndDrop named
};

// The input method: opened with the display, or the built-in compose handling
// of Xlib where no method server runs.
struct InputMethod {
  XIM im = nullptr;
  XIMStyle style = 0;
  XFontSet fontSet = nullptr;  // for a method that draws at the caret
  bool builtIn = false;        // the named method server did not run: waiting for it
  bool reopen = false;         // the method server went away, or the awaited one came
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
  Atom wmState = 0, wmManager = 0, netWmState = 0, skipTaskbar = 0, skipPager = 0, maxVert = 0, maxHorz = 0, netWmIcon = 0, compositor = 0;
  // ---- output profiles: drop-down pop-ups and the pointer grab they hold.
  Atom netWmWindowType = 0, netWmWindowTypeDropdownMenu = 0;
  // ---- sizing by the window manager
  Atom netSupported = 0, netWmMoveResize = 0, netSupportingWmCheck = 0;
  HWND grabbed = nullptr;           // the top-level holding our pointer grab
  unsigned long grabSerial = 0;     // the request that took it: older crossing events are stale
  HWND grabLost = nullptr;          // a grab that could not be taken, reported by the next NextEvent
  std::optional<Event> held;        // a pointer event that waits for its window's new place to go first
  // An input boundary asked for: a zero-length append to a property of a
  // window of our own, made after the pictures put before it. Its notice
  // (of the request of this serial) comes after every event the server made
  // before it handled the append, and carries the server's time then.
  ::Window boundaryWindow = 0;
  Atom boundaryProbe = 0;
  bool boundaryArmed = false;
  unsigned long boundarySerial = 0;
  // The time of the latest key or button event the user gave one of our
  // windows (the server's time when the connection opened, before any): the
  // act a focus request of ours answers, when the keyboard is not ours now.
  Time userTime = CurrentTime;
  // The time our latest focus request carried.
  Time focusTime = CurrentTime;
  // The keyboard left our windows while one of ours waited for its map to
  // ask for it: told (as that window's) when the server refused the request.
  bool focusOutHeld = false;
  std::map<HWND, WinState> windows;
  std::map<::Window, HWND> handles;
  std::map<int, Cursor> cursors;
  std::map<std::uint64_t, Cursor> imageCursors;
  Cursor current = 0;
  Selection sel;
  InputMethod input;
  Dnd dnd;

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

// The events every top-level window asks for.
constexpr long kWindowEvents = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                               KeyReleaseMask | EnterWindowMask | LeaveWindowMask | StructureNotifyMask |
                               FocusChangeMask | PropertyChangeMask | KeymapStateMask;

// ---- The clipboard (X11Selection.cpp) --------------------------------------------------------------------
void OpenSelection(Connection* c);
void CloseSelection(Connection* c);
// Serves an event of the selection traffic (requests for what we own, the
// loss of it, the parts of transfers); false for any other event.
bool HandleSelectionEvent(Connection* c, XEvent& e);

// The server's time now (a zero-length append to a property of our own
// window makes it report one); CurrentTime when no answer came in time.
Time ServerTime(Connection* c);

// Asks the owner of a selection for a target at a time and reads the answer
// (in parts where it is large); false when refused or the owner fell silent.
bool RequestSelection(Connection* c, Atom selection, Atom target, Time time, std::string* bytes);

// ---- Drops of other programs (X11Dnd.cpp) ----------------------------------------------------------------
void OpenDnd(Connection* c);
// Serves an XDND client message to one of our windows: true when it was one;
// the position and the drop come out as events (EvDropPosition, EvDrop).
bool HandleDndMessage(Connection* c, const XClientMessageEvent& m, Event* out);

// ---- The input method (X11InputMethod.cpp) ---------------------------------------------------------------
void OpenInputMethod(Connection* c);
void CloseInputMethod(Connection* c);
// The method server went away (the built-in handling takes over) or the one
// XMODIFIERS names came (it takes over): the method opens again.
void ReopenInputMethod(Connection* c);
// The top-level got or lost the keyboard focus: its input context follows.
void FocusInputContext(Connection* c, WinState& st, bool focused);
void DropInputContext(Connection* c, WinState& st);
// Fills the lookup of a key event: through the window's input context when it
// has one (key presses), else with XLookupString.
void LookupKey(Connection* c, WinState* st, XKeyEvent& e, xkeys::TKeyEvent* out);

}  // namespace xnative
