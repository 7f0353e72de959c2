// Xlib calls of the X11 display (see X11Native.h). No program header but
// WinTypes.h and the display's own Xlib-side headers may come here.
#include "platform/display/X11Native.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <map>
#include <string>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xrender.h>
#include <X11/extensions/shape.h>

#include "platform/display/X11Connection.h"

namespace xnative {

namespace {

int IgnoreXErrors(::Display*, XErrorEvent*) { return 0; }

unsigned CursorFontShape(int idc) {
  switch (idc) {
    case 32513: return XC_xterm;
    case 32514: return XC_watch;
    case 32515: return XC_crosshair;
    case 32516: return XC_sb_up_arrow;
    case 32642: return XC_bottom_right_corner;
    case 32643: return XC_bottom_left_corner;
    case 32644: return XC_sb_h_double_arrow;
    case 32645: return XC_sb_v_double_arrow;
    case 32646: return XC_fleur;
    case 32648: return XC_X_cursor;
    case 32649: return XC_hand2;
    case 32650: return XC_watch;
    case 32651: return XC_question_arrow;
    default: return XC_left_ptr;
  }
}

}  // namespace

namespace {

// A request about a client window to the window manager: a client message
// to the root window, where managers listen.
void AskManager(Connection* c, ::Window w, Atom type, std::initializer_list<long> data) {
  XEvent e;
  std::memset(&e, 0, sizeof e);
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = type;
  e.xclient.format = 32;
  int i = 0;
  for (long value : data) e.xclient.data.l[i++] = value;
  XSendEvent(c->dpy, c->root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
}

// The window a property of type WINDOW names (0: none).
::Window WindowProperty(Connection* c, ::Window w, Atom property) {
  Atom type;
  int format;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  ::Window named = 0;
  if (XGetWindowProperty(c->dpy, w, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) == 0 &&
      data && format == 32 && count == 1)
    named = static_cast<::Window>(reinterpret_cast<unsigned long*>(data)[0]);
  if (data) XFree(data);
  return named;
}

// A window manager announces itself by owning WM_S<screen>, or (managers
// that do not take that selection) through _NET_SUPPORTING_WM_CHECK: the
// window the root names names itself, so a manager gone leaves no answer.
// Without one nobody iconifies, maps or sizes windows for the program.
bool WindowManagerRuns(Connection* c) {
  if (XGetSelectionOwner(c->dpy, c->wmManager) != 0) return true;
  const ::Window check = WindowProperty(c, c->root, c->netSupportingWmCheck);
  return check != 0 && WindowProperty(c, check, c->netSupportingWmCheck) == check;
}

// The state a window manager gives the window when it is mapped next.
void SetInitialState(Connection* c, ::Window w, bool iconic) {
  XWMHints hints;
  std::memset(&hints, 0, sizeof hints);
  hints.flags = InputHint | StateHint;
  hints.input = True;
  hints.initial_state = iconic ? IconicState : NormalState;
  XSetWMHints(c->dpy, w, &hints);
}

// Before mapping the window states are the client's to write (a window
// manager drops them when the window is withdrawn).
void WriteNetState(Connection* c, WinState& st) {
  // Nothing of ours to put or take out.
  if (!st.skipTaskbar && !st.skipWritten && !st.maximized && !st.maxWritten) return;
  st.skipWritten = st.skipTaskbar;
  st.maxWritten = st.maximized;
  std::vector<Atom> atoms;
  Atom type;
  int format;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(c->dpy, st.xid, c->netWmState, 0, 64, False, XA_ATOM, &type, &format, &count, &after,
                         &data) == 0 &&
      data && format == 32) {
    auto* v = reinterpret_cast<Atom*>(data);
    for (unsigned long i = 0; i < count; ++i)
      if (v[i] != c->skipTaskbar && v[i] != c->skipPager && v[i] != c->maxVert && v[i] != c->maxHorz)
        atoms.push_back(v[i]);
  }
  if (data) XFree(data);
  if (st.skipTaskbar) {
    atoms.push_back(c->skipTaskbar);
    atoms.push_back(c->skipPager);
  }
  if (st.maximized) {
    atoms.push_back(c->maxVert);
    atoms.push_back(c->maxHorz);
  }
  if (atoms.empty())
    XDeleteProperty(c->dpy, st.xid, c->netWmState);
  else
    XChangeProperty(c->dpy, st.xid, c->netWmState, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
}

// The maximised axes in the _NET_WM_STATE a window manager wrote.
void ReadNetMaximized(Connection* c, ::Window w, bool* vert, bool* horz) {
  Atom type;
  int format;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  *vert = *horz = false;
  if (XGetWindowProperty(c->dpy, w, c->netWmState, 0, 64, False, XA_ATOM, &type, &format, &count, &after, &data) ==
          0 &&
      data && format == 32) {
    auto* v = reinterpret_cast<Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) {
      *vert = *vert || v[i] == c->maxVert;
      *horz = *horz || v[i] == c->maxHorz;
    }
  }
  if (data) XFree(data);
}

// WM_NORMAL_HINTS: the place the program asked for, and size limits (a
// zero size: none). A window that is not sizeable has its size as both.
void WriteSizeHints(Connection* c, const WinState& st, POINT at, SIZE minSize, SIZE maxSize) {
  if (!st.sizeable) minSize = maxSize = st.size;
  XSizeHints size;
  std::memset(&size, 0, sizeof size);
  size.flags = PPosition | USPosition;
  size.x = at.x;
  size.y = at.y;
  if (minSize.cx > 0 || minSize.cy > 0) {
    size.flags |= PMinSize;
    size.min_width = std::max<int>(1, minSize.cx);
    size.min_height = std::max<int>(1, minSize.cy);
  }
  if (maxSize.cx > 0 && maxSize.cy > 0) {
    size.flags |= PMaxSize;
    size.max_width = maxSize.cx;
    size.max_height = maxSize.cy;
  }
  XSetWMNormalHints(c->dpy, st.xid, &size);
}

// _MOTIF_WM_HINTS: no decorations (the program draws its own frame), and
// for a window that may not be sized or maximised, the functions the
// manager may offer.
void WriteMotifHints(Connection* c, const WinState& st) {
  constexpr long kFunctions = 1, kDecorations = 2;
  constexpr long kResize = 2, kMove = 4, kMinimize = 8, kMaximize = 16, kClose = 32;
  long hints[5] = {kDecorations, 0, 0, 0, 0};
  if (!st.sizeable || !st.maximizable) {
    hints[0] |= kFunctions;
    hints[1] = kMove | kMinimize | kClose | (st.sizeable ? kResize : 0) | (st.maximizable ? kMaximize : 0);
  }
  XChangeProperty(c->dpy, st.xid, c->motifHints, c->motifHints, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(hints), 5);
}

// The WM_STATE a window manager wrote: NormalState, IconicState, or -1.
long ReadWmState(Connection* c, ::Window w) {
  Atom type;
  int format;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  long state = -1;
  if (XGetWindowProperty(c->dpy, w, c->wmState, 0, 2, False, c->wmState, &type, &format, &count, &after, &data) ==
          0 &&
      data && format == 32 && count >= 1)
    state = reinterpret_cast<long*>(data)[0];
  if (data) XFree(data);
  return state;
}

// The window's rectangle on the screen as the server has it now (false
// when the window is gone).
bool BoundsOnScreen(Connection* c, ::Window w, RECT* out) {
  ::Window root = 0, child = 0;
  int x = 0, y = 0, rx = 0, ry = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  if (!XGetGeometry(c->dpy, w, &root, &x, &y, &width, &height, &border, &depth)) return false;
  if (!XTranslateCoordinates(c->dpy, w, c->root, 0, 0, &rx, &ry, &child)) return false;
  *out = RECT{rx, ry, rx + static_cast<LONG>(width), ry + static_cast<LONG>(height)};
  return true;
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

Connection* Open(const char* name) {
  // Monitors and metrics may be asked for from worker threads.
  XInitThreads();
  ::Display* dpy = XOpenDisplay(name);
  if (!dpy) return nullptr;
  auto* c = new Connection;
  c->dpy = dpy;
  c->screen = DefaultScreen(dpy);
  c->root = RootWindow(dpy, c->screen);
  XVisualInfo info;
  if (!XMatchVisualInfo(dpy, c->screen, 24, TrueColor, &info)) {
    XCloseDisplay(dpy);
    delete c;
    return nullptr;
  }
  c->visual = info.visual;
  // The screen's own colormap where the visual is the default one: windows
  // with a private colormap show black in root screenshots (xwd).
  c->ownColormap = c->visual != DefaultVisual(dpy, c->screen);
  c->colormap = c->ownColormap ? XCreateColormap(dpy, c->root, c->visual, AllocNone) : DefaultColormap(dpy, c->screen);
  XSetErrorHandler(&IgnoreXErrors);
  // A held key repeats as presses alone, not as a release and a press each
  // time: the program can tell a key still held from one pressed again.
  Bool detectable = False;
  XkbSetDetectableAutoRepeat(dpy, True, &detectable);
  int eventBase, errorBase;
  c->hasShape = XShapeQueryExtension(dpy, &eventBase, &errorBase);
  c->gc = XCreateGC(dpy, c->root, 0, nullptr);
  c->wmDelete = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
  c->wmProtocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
  c->motifHints = XInternAtom(dpy, "_MOTIF_WM_HINTS", False);
  c->netWmName = XInternAtom(dpy, "_NET_WM_NAME", False);
  c->utf8 = XInternAtom(dpy, "UTF8_STRING", False);
  c->netWorkArea = XInternAtom(dpy, "_NET_WORKAREA", False);
  c->wmState = XInternAtom(dpy, "WM_STATE", False);
  std::string screen = std::to_string(c->screen);
  c->wmManager = XInternAtom(dpy, ("WM_S" + screen).c_str(), False);
  c->compositor = XInternAtom(dpy, ("_NET_WM_CM_S" + screen).c_str(), False);
  c->netWmState = XInternAtom(dpy, "_NET_WM_STATE", False);
  c->skipTaskbar = XInternAtom(dpy, "_NET_WM_STATE_SKIP_TASKBAR", False);
  c->skipPager = XInternAtom(dpy, "_NET_WM_STATE_SKIP_PAGER", False);
  c->maxVert = XInternAtom(dpy, "_NET_WM_STATE_MAXIMIZED_VERT", False);
  c->maxHorz = XInternAtom(dpy, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
  c->netWmIcon = XInternAtom(dpy, "_NET_WM_ICON", False);
  c->netWmWindowType = XInternAtom(dpy, "_NET_WM_WINDOW_TYPE", False);
  c->netWmWindowTypeDropdownMenu = XInternAtom(dpy, "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", False);
  c->netSupported = XInternAtom(dpy, "_NET_SUPPORTED", False);
  c->netSupportingWmCheck = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
  c->netWmMoveResize = XInternAtom(dpy, "_NET_WM_MOVERESIZE", False);
  XSetWindowAttributes boundaryAttributes;
  std::memset(&boundaryAttributes, 0, sizeof boundaryAttributes);
  boundaryAttributes.event_mask = PropertyChangeMask;
  c->boundaryWindow = XCreateWindow(dpy, c->root, -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent, CWEventMask,
                                    &boundaryAttributes);
  c->boundaryProbe = XInternAtom(dpy, "LUMIVO_INPUT_BOUNDARY", False);
  OpenSelection(c);
  c->userTime = ServerTime(c);
  OpenInputMethod(c);
  OpenDnd(c);
  return c;
}

void Close(Connection* c) {
  if (!c) return;
  CloseInputMethod(c);
  CloseSelection(c);
  if (c->boundaryWindow) XDestroyWindow(c->dpy, c->boundaryWindow);
  for (auto& [h, st] : c->windows) XDestroyWindow(c->dpy, st.xid);
  for (auto& [shape, cur] : c->cursors) XFreeCursor(c->dpy, cur);
  for (auto& [id, cur] : c->imageCursors) XFreeCursor(c->dpy, cur);
  XFreeGC(c->dpy, c->gc);
  if (c->ownColormap) XFreeColormap(c->dpy, c->colormap);
  XCloseDisplay(c->dpy);
  delete c;
}

int Fd(Connection* c) { return ConnectionNumber(c->dpy); }
bool Queued(Connection* c) { return XQLength(c->dpy) > 0; }
void Flush(Connection* c) { XFlush(c->dpy); }
void Sync(Connection* c) { XSync(c->dpy, False); }

bool Exposed(Connection* c, HWND hwnd) {
  WinState* st = c->State(hwnd);
  return st && st->shown && st->exposed;
}

void MarkInputBoundary(Connection* c) {
  // The server handles requests in order and sends the events it makes in
  // order: the notice of this append comes after every event made before it
  // drew the pictures sent so far, with its own time. No round trip waits
  // for it; the event loop reads it.
  c->boundarySerial = NextRequest(c->dpy);
  XChangeProperty(c->dpy, c->boundaryWindow, c->boundaryProbe, XA_STRING, 8, PropModeAppend, nullptr, 0);
  c->boundaryArmed = true;
  XFlush(c->dpy);
}
void ResetScreenSaver(Connection* c) {
  XResetScreenSaver(c->dpy);
  XFlush(c->dpy);
}

void CreateWindow(Connection* c, HWND hwnd, const RECT& b, bool popup, bool dropDownMenu) {
  XSetWindowAttributes a;
  std::memset(&a, 0, sizeof a);
  a.override_redirect = popup ? True : False;
  a.event_mask = kWindowEvents;
  a.colormap = c->colormap;
  unsigned width = static_cast<unsigned>(std::max<LONG>(1, b.right - b.left));
  unsigned height = static_cast<unsigned>(std::max<LONG>(1, b.bottom - b.top));
  ::Window w = XCreateWindow(c->dpy, c->root, b.left, b.top, width, height, 0, 24, InputOutput, c->visual,
                             CWOverrideRedirect | CWEventMask | CWBackPixel | CWBorderPixel | CWColormap, &a);
  WinState& st = c->windows[hwnd];
  st.xid = w;
  st.placed = b;
  st.size = SIZE{static_cast<LONG>(width), static_cast<LONG>(height)};
  st.parent = c->root;
  c->handles[w] = hwnd;
  if (popup && dropDownMenu) {
    // Not managed (override-redirect), but compositors read the type to
    // give a drop-down menu its shadow.
    Atom type = c->netWmWindowTypeDropdownMenu;
    XChangeProperty(c->dpy, w, c->netWmWindowType, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&type),
                    1);
  }
  if (!popup) {
    WriteMotifHints(c, st);
    XSetWMProtocols(c->dpy, w, &c->wmDelete, 1);
    WriteSizeHints(c, st, POINT{b.left, b.top}, SIZE{}, SIZE{});
    SetInitialState(c, w, false);
  }
  if (c->current) XDefineCursor(c->dpy, w, c->current);
}

void DestroyWindow(Connection* c, HWND hwnd) {
  WinState* st = c->State(hwnd);
  if (!st) return;
  ::Window w = st->xid;
  DropInputContext(c, *st);
  XDestroyWindow(c->dpy, w);
  c->windows.erase(hwnd);
  c->handles.erase(w);
  XFlush(c->dpy);
}

void ShowWindow(Connection* c, HWND hwnd, bool show) {
  WinState* st = c->State(hwnd);
  if (!st) return;
  if (show) {
    // Shown again while shown (mapped already): no new Expose comes, what
    // was exposed stays so.
    if (!st->shown) st->exposed = false;
    st->shown = true;
    WriteNetState(c, *st);
    // An iconic window is mapped only for a window manager, which keeps it iconified.
    if (!st->iconic || WindowManagerRuns(c)) XMapRaised(c->dpy, st->xid);
  } else {
    st->shown = false;
    st->exposed = false;
    st->focusOnMap = false;
    XWithdrawWindow(c->dpy, st->xid, c->screen);
    st->mapped = false;
  }
  XFlush(c->dpy);
}

void MoveWindow(Connection* c, HWND hwnd, const RECT& b) {
  WinState* st = c->State(hwnd);
  if (!st) return;
  const SIZE size{std::max<LONG>(1, b.right - b.left), std::max<LONG>(1, b.bottom - b.top)};
  if (size.cx != st->size.cx || size.cy != st->size.cy) {
    st->size = size;
    // A window the manager may not size has its new size as its only one
    // before the manager hears of the resize, which it would hold it to.
    if (!st->sizeable) WriteSizeHints(c, *st, POINT{b.left, b.top}, SIZE{}, SIZE{});
  }
  st->moves.push_back(WinState::Move{NextRequest(c->dpy), b});
  if (st->moves.size() > 32) st->moves.pop_front();
  XMoveResizeWindow(c->dpy, st->xid, b.left, b.top, static_cast<unsigned>(std::max<LONG>(1, b.right - b.left)),
                    static_cast<unsigned>(std::max<LONG>(1, b.bottom - b.top)));
}

void SetShape(Connection* c, HWND hwnd, const std::vector<RECT>* rects) {
  ::Window w = c->Win(hwnd);
  if (!w || !c->hasShape) return;
  if (!rects) {
    XShapeCombineMask(c->dpy, w, ShapeBounding, 0, 0, 0, ShapeSet);
    return;
  }
  std::vector<XRectangle> xr;
  for (const RECT& r : *rects)
    xr.push_back(XRectangle{static_cast<short>(r.left), static_cast<short>(r.top),
                            static_cast<unsigned short>(r.right - r.left), static_cast<unsigned short>(r.bottom - r.top)});
  XShapeCombineRectangles(c->dpy, w, ShapeBounding, 0, 0, xr.data(), static_cast<int>(xr.size()), ShapeSet, YXBanded);
}

void SetOwner(Connection* c, HWND hwnd, HWND owner) {
  ::Window w = c->Win(hwnd);
  if (!w) return;
  ::Window o = owner ? c->Win(owner) : 0;
  if (o)
    XSetTransientForHint(c->dpy, w, o);
  else
    XDeleteProperty(c->dpy, w, XA_WM_TRANSIENT_FOR);
}

void SetTitle(Connection* c, HWND hwnd, const std::string& utf8) {
  ::Window w = c->Win(hwnd);
  if (!w) return;
  XChangeProperty(c->dpy, w, c->netWmName, c->utf8, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
  XStoreName(c->dpy, w, utf8.c_str());
}

void Raise(Connection* c, HWND hwnd) {
  if (::Window w = c->Win(hwnd)) XRaiseWindow(c->dpy, w);
}

namespace {

// Whether the keyboard is now in a window of the program (or one inside
// it). A focus-out can be a hand-over between two of its windows: with no
// window manager the server gives the keyboard to the window under the
// pointer once the focused one is gone, and takes it from there when the
// program names the window to have it. The program keeps the keyboard and
// every key held on it then.
bool KeyboardInOurWindow(Connection* c) {
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(c->dpy, &focus, &revert);
  for (::Window w = focus; w != 0 && w != PointerRoot && w != c->root;) {
    if (c->Hwnd(w)) return true;
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(c->dpy, w, &root, &parent, &children, &count)) return false;
    if (children) XFree(children);
    w = parent;
  }
  return false;
}

// Whether server time a is later than b (the clock wraps after 49 days).
bool TimeAfter(Time a, Time b) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(a - b)) > 0; }

// The time a focus request of ours carries. The server refuses a request
// older than its last change of the focus: one the program made before the
// user turned to another program (sent after theirs, or still queued here)
// does not take the keyboard back. While the keyboard is in a window of ours
// (the server says so after our probe of its time), moving it between our
// windows is ours to do: the time of the probe. Otherwise the request
// answers the user's latest key or click in a window of ours, or is made as
// of our last request (a window of ours gone, the keyboard fell back to the
// screen): the server's last change may be that one, and nobody else's since.
Time FocusRequestTime(Connection* c) {
  const Time now = ServerTime(c);
  if (now != CurrentTime && KeyboardInOurWindow(c)) {
    c->focusTime = now;
  } else if (c->userTime != CurrentTime && (c->focusTime == CurrentTime || TimeAfter(c->userTime, c->focusTime))) {
    c->focusTime = c->userTime;
  }
  return c->focusTime;
}

// A window of ours shown with the focus and not mapped yet: its focus
// request is still to be made.
bool FocusAwaitsMap(const Connection* c) {
  return std::any_of(c->windows.begin(), c->windows.end(),
                     [](const auto& w) { return w.second.focusOnMap && w.second.shown; });
}

}  // namespace

void Focus(Connection* c, HWND hwnd) {
  WinState* st = c->State(hwnd);
  if (!st) return;
  XRaiseWindow(c->dpy, st->xid);
  if (st->mapped)
    XSetInputFocus(c->dpy, st->xid, RevertToParent, FocusRequestTime(c));
  else
    st->focusOnMap = st->shown;  // the focus needs a viewable window: once it is mapped
}

void SetOpacity(Connection* c, HWND hwnd, BYTE alpha) {
  ::Window w = c->Win(hwnd);
  if (!w) return;
  Atom opacity = XInternAtom(c->dpy, "_NET_WM_WINDOW_OPACITY", False);
  if (alpha == 255) {
    XDeleteProperty(c->dpy, w, opacity);
    return;
  }
  unsigned long value = static_cast<unsigned long>(alpha) * 0x01010101UL;
  XChangeProperty(c->dpy, w, opacity, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&value), 1);
}

bool Composites(Connection* c) { return XGetSelectionOwner(c->dpy, c->compositor) != 0; }

void SetSkipTaskbar(Connection* c, HWND hwnd, bool skip) {
  WinState* st = c->State(hwnd);
  if (!st || st->skipTaskbar == skip) return;
  st->skipTaskbar = skip;
  if (!st->shown) {
    WriteNetState(c, *st);
    return;
  }
  // A mapped window's states belong to the window manager: ask it
  // (_NET_WM_STATE_ADD 1 / _NET_WM_STATE_REMOVE 0, from a normal application).
  if (skip) st->skipWritten = true;
  AskManager(c, st->xid, c->netWmState,
             {skip ? 1L : 0L, static_cast<long>(c->skipTaskbar), static_cast<long>(c->skipPager), 1L});
  XFlush(c->dpy);
}

void SetMaximized(Connection* c, HWND hwnd, bool maximized) {
  WinState* st = c->State(hwnd);
  // Compared by axis: one maximised alone is taken back as well.
  if (!st || (st->maximized == maximized && st->maxVert == maximized && st->maxHorz == maximized)) return;
  st->maximized = st->maxVert = st->maxHorz = maximized;
  if (!st->shown) {
    WriteNetState(c, *st);
    return;
  }
  if (maximized) st->maxWritten = true;
  st->maxAskSerial = NextRequest(c->dpy);
  AskManager(c, st->xid, c->netWmState,
             {maximized ? 1L : 0L, static_cast<long>(c->maxVert), static_cast<long>(c->maxHorz), 1L});
  XFlush(c->dpy);
}

void SetFrame(Connection* c, HWND hwnd, bool sizeable, bool maximizable) {
  WinState* st = c->State(hwnd);
  if (!st) return;
  st->sizeable = sizeable;
  st->maximizable = maximizable;
  WriteMotifHints(c, *st);
  WriteSizeHints(c, *st, POINT{st->placed.left, st->placed.top}, SIZE{}, SIZE{});
  XFlush(c->dpy);
}

void SetIconic(Connection* c, HWND hwnd, bool iconic) {
  WinState* st = c->State(hwnd);
  if (!st || st->iconic == iconic) return;
  st->iconic = iconic;
  SetInitialState(c, st->xid, iconic);
  if (st->shown) {
    if (!iconic)
      XMapRaised(c->dpy, st->xid);
    else if (WindowManagerRuns(c))
      XIconifyWindow(c->dpy, st->xid, c->screen);
    else
      XUnmapWindow(c->dpy, st->xid);  // nobody to iconify it to
  }
  XFlush(c->dpy);
}

namespace {

// Whether the running window manager says it drives moves and resizes for
// its clients (_NET_SUPPORTED). A manager that publishes no list is asked
// all the same.
bool ManagerSizes(Connection* c) {
  if (!WindowManagerRuns(c)) return false;
  Atom type;
  int format;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool listed = false, supported = false;
  if (XGetWindowProperty(c->dpy, c->root, c->netSupported, 0, 4096, False, XA_ATOM, &type, &format, &count, &after,
                         &data) == 0 &&
      data && format == 32) {
    listed = true;
    auto* atoms = reinterpret_cast<Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) supported = supported || atoms[i] == c->netWmMoveResize;
  }
  if (data) XFree(data);
  return !listed || supported;
}

// _NET_WM_MOVERESIZE directions of the window system's edges (WMSZ_LEFT 1
// .. WMSZ_BOTTOMRIGHT 8); -1: none.
long MoveResizeDirection(int edge) {
  switch (edge) {
    case 1: return 7;  // left
    case 2: return 3;  // right
    case 3: return 1;  // top
    case 4: return 0;  // top left
    case 5: return 2;  // top right
    case 6: return 5;  // bottom
    case 7: return 6;  // bottom left
    case 8: return 4;  // bottom right
    default: return -1;
  }
}

}  // namespace

bool StartManagerResize(Connection* c, HWND hwnd, int edge, POINT at, SIZE minSize, SIZE maxSize) {
  WinState* st = c->State(hwnd);
  const long direction = MoveResizeDirection(edge);
  if (!st || !st->shown || direction < 0 || !ManagerSizes(c)) return false;
  // The limits the window keeps (the form's constraints, the screen).
  WriteSizeHints(c, *st, POINT{st->placed.left, st->placed.top}, minSize, maxSize);
  // The manager takes the pointer: no grab of ours (nor the press's own) may
  // stand in its way.
  XUngrabPointer(c->dpy, CurrentTime);
  c->grabbed = nullptr;
  // With the left button, from a normal application.
  AskManager(c, st->xid, c->netWmMoveResize, {static_cast<long>(at.x), static_cast<long>(at.y), direction, 1L, 1L});
  XFlush(c->dpy);
  return true;
}

void SetIcon(Connection* c, HWND hwnd, const std::vector<unsigned long>& cardinals) {
  ::Window w = c->Win(hwnd);
  if (!w) return;
  if (cardinals.empty())
    XDeleteProperty(c->dpy, w, c->netWmIcon);
  else
    XChangeProperty(c->dpy, w, c->netWmIcon, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(cardinals.data()), static_cast<int>(cardinals.size()));
}

void PutImage(Connection* c, HWND hwnd, const unsigned char* data, int width, int height, int stride, const RECT& r) {
  ::Window w = c->Win(hwnd);
  if (!w || !data) return;
  XImage* img = XCreateImage(c->dpy, c->visual, 24, ZPixmap, 0, const_cast<char*>(reinterpret_cast<const char*>(data)),
                             static_cast<unsigned>(width), static_cast<unsigned>(height), 32, stride);
  if (!img) return;
  const int one = 1;
  img->byte_order = *reinterpret_cast<const char*>(&one) ? LSBFirst : MSBFirst;
  int left = std::clamp<int>(r.left, 0, width), top = std::clamp<int>(r.top, 0, height);
  int right = std::clamp<int>(r.right, left, width), bottom = std::clamp<int>(r.bottom, top, height);
  if (right > left && bottom > top) {
    XPutImage(c->dpy, w, c->gc, img, left, top, left, top, static_cast<unsigned>(right - left),
              static_cast<unsigned>(bottom - top));
  }
  img->data = nullptr;  // the pixels are the caller's
  XDestroyImage(img);
}

namespace {

void DefineCursor(Connection* c, Cursor cursor) {
  if (c->current == cursor) return;
  c->current = cursor;
  for (auto& [h, st] : c->windows) XDefineCursor(c->dpy, st.xid, c->current);
}

// An ARGB cursor through XRender: the picture premultiplied into a 32-bit
// pixmap. 0 when the server cannot make one.
Cursor MakeImageCursor(Connection* c, int width, int height, const std::vector<std::uint32_t>& argb, POINT hotSpot) {
  int eventBase = 0, errorBase = 0;
  if (width <= 0 || height <= 0 || argb.size() < static_cast<size_t>(width) * static_cast<size_t>(height) ||
      !XRenderQueryExtension(c->dpy, &eventBase, &errorBase))
    return 0;
  XRenderPictFormat* format = XRenderFindStandardFormat(c->dpy, PictStandardARGB32);
  if (!format) return 0;
  const unsigned w = static_cast<unsigned>(width), h = static_cast<unsigned>(height);
  std::vector<std::uint32_t> premultiplied(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < premultiplied.size(); ++i) {
    const std::uint32_t p = argb[i], a = p >> 24;
    auto mul = [a](std::uint32_t v) { return (v * a + 127) / 255; };
    premultiplied[i] = (a << 24) | (mul((p >> 16) & 255) << 16) | (mul((p >> 8) & 255) << 8) | mul(p & 255);
  }
  Pixmap pixmap = XCreatePixmap(c->dpy, c->root, w, h, 32);
  GC gc = XCreateGC(c->dpy, pixmap, 0, nullptr);
  XImage* img = XCreateImage(c->dpy, nullptr, 32, ZPixmap, 0,
                             reinterpret_cast<char*>(premultiplied.data()), w, h, 32, static_cast<int>(w * 4));
  Cursor cursor = 0;
  if (img) {
    const int one = 1;
    img->byte_order = *reinterpret_cast<const char*>(&one) ? LSBFirst : MSBFirst;
    XPutImage(c->dpy, pixmap, gc, img, 0, 0, 0, 0, w, h);
    img->data = nullptr;  // the vector's
    XDestroyImage(img);
    Picture pict = XRenderCreatePicture(c->dpy, pixmap, format, 0, nullptr);
    const unsigned hx = static_cast<unsigned>(std::clamp<int>(hotSpot.x, 0, width - 1));
    const unsigned hy = static_cast<unsigned>(std::clamp<int>(hotSpot.y, 0, height - 1));
    cursor = XRenderCreateCursor(c->dpy, pict, hx, hy);
    XRenderFreePicture(c->dpy, pict);
  }
  XFreeGC(c->dpy, gc);
  XFreePixmap(c->dpy, pixmap);
  return cursor;
}

}  // namespace

void SetCursor(Connection* c, int idc) {
  auto it = c->cursors.find(idc);
  if (it == c->cursors.end()) it = c->cursors.emplace(idc, XCreateFontCursor(c->dpy, CursorFontShape(idc))).first;
  DefineCursor(c, it->second);
}

void SetCursorImage(Connection* c, std::uint64_t id, int width, int height, const std::vector<std::uint32_t>& argb,
                    POINT hotSpot) {
  auto it = c->imageCursors.find(id);
  if (it == c->imageCursors.end()) {
    Cursor made = MakeImageCursor(c, width, height, argb, hotSpot);
    if (!made) {
      SetCursor(c, 32512);
      return;
    }
    it = c->imageCursors.emplace(id, made).first;
  }
  DefineCursor(c, it->second);
}

void ForgetCursorImage(Connection* c, std::uint64_t id) {
  auto it = c->imageCursors.find(id);
  if (it == c->imageCursors.end()) return;
  if (c->current == it->second) DefineCursor(c, None);
  XFreeCursor(c->dpy, it->second);
  c->imageCursors.erase(it);
}

void Warp(Connection* c, POINT pt) { XWarpPointer(c->dpy, 0, c->root, 0, 0, 0, 0, pt.x, pt.y); }

void Grab(Connection* c, HWND hwnd) {
  if (!hwnd) {
    c->grabbed = nullptr;
    c->grabLost = nullptr;
    XUngrabPointer(c->dpy, CurrentTime);
    return;
  }
  ::Window w = c->Win(hwnd);
  if (!w) return;
  c->grabSerial = NextRequest(c->dpy);
  const int result = XGrabPointer(c->dpy, w, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                  GrabModeAsync, GrabModeAsync, 0, c->current, CurrentTime);
  // A pop-up that cannot have the pointer (another program holds it, the
  // window is not viewable yet) has lost it at once; the window system hears
  // of it from the event loop, not from inside SetCapture.
  c->grabbed = result == GrabSuccess ? hwnd : nullptr;
  c->grabLost = result == GrabSuccess ? nullptr : hwnd;
}

RECT ScreenBounds(Connection* c) { return RECT{0, 0, DisplayWidth(c->dpy, c->screen), DisplayHeight(c->dpy, c->screen)}; }

RECT WorkArea(Connection* c) {
  RECT r = ScreenBounds(c);
  Atom type;
  int format;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(c->dpy, c->root, c->netWorkArea, 0, 4, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) == 0 &&
      data && count >= 4 && format == 32) {
    auto* v = reinterpret_cast<long*>(data);
    r = RECT{static_cast<LONG>(v[0]), static_cast<LONG>(v[1]), static_cast<LONG>(v[0] + v[2]),
             static_cast<LONG>(v[1] + v[3])};
  }
  if (data) XFree(data);
  return r;
}

unsigned long NativeWindow(Connection* c, HWND hwnd) { return c->Win(hwnd); }

namespace {

// A pointer event shows where the server has its window (the root position
// less the position in the window). Where that is not the place last
// reported, nor one a move of ours still on its way asks for, the window
// was moved without a report reaching us (a window manager framing it, a
// report of an earlier placement passed on): the place (with the size the
// server gives) goes first, and the pointer event after it, so that it
// lands where the user sees the window.
void PlaceBeforePointer(Connection* c, HWND h, ::Window w, POINT origin, Event* out) {
  WinState* st = c->State(h);
  if (!st || st->xid != w || (origin.x == st->placed.left && origin.y == st->placed.top)) return;
  for (const WinState::Move& m : st->moves)
    if (origin.x == m.bounds.left && origin.y == m.bounds.top) return;
  ::Window root = 0;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  if (!XGetGeometry(c->dpy, w, &root, &x, &y, &width, &height, &border, &depth)) return;
  st->placed = RECT{origin.x, origin.y, origin.x + static_cast<LONG>(width), origin.y + static_cast<LONG>(height)};
  c->held = *out;
  *out = Event{};
  out->kind = Event::EvConfigure;
  out->hwnd = h;
  out->rect = st->placed;
}

}  // namespace

bool NextEvent(Connection* c, Event* out) {
  ReopenInputMethod(c);
  if (HWND lost = c->grabLost) {
    c->grabLost = nullptr;
    *out = Event{};
    out->kind = Event::EvGrabLost;
    out->hwnd = lost;
    return true;
  }
  if (c->held) {
    *out = std::move(*c->held);
    c->held.reset();
    return true;  // read before any boundary asked for since
  }
  while (XPending(c->dpy)) {
    XEvent e;
    XNextEvent(c->dpy, &e);
    // The input method sees every event first: its own traffic, and the keys
    // it composes from (those come back as its text).
    bool filtered = XFilterEvent(&e, None);
    if (filtered && e.type != KeyPress && e.type != KeyRelease) continue;
    if (HandleSelectionEvent(c, e)) continue;
    *out = Event{};
    HWND h = c->Hwnd(e.xany.window);
    out->hwnd = h;
    switch (e.type) {
      case Expose:
        if (!h) break;
        if (WinState* st = c->State(h); st && st->shown) st->exposed = true;
        out->kind = Event::EvExpose;
        out->rect = RECT{e.xexpose.x, e.xexpose.y, e.xexpose.x + e.xexpose.width, e.xexpose.y + e.xexpose.height};
        return true;
      case MapNotify:
        if (WinState* st = c->State(h)) {
          st->mapped = true;
          const bool request = st->focusOnMap && st->shown;
          if (request) XSetInputFocus(c->dpy, st->xid, RevertToParent, FocusRequestTime(c));
          st->focusOnMap = false;
          // A focus-out held back for this request: the server may have
          // refused it (the user had turned to another program).
          if (request && c->focusOutHeld && !FocusAwaitsMap(c) && !KeyboardInOurWindow(c)) {
            out->kind = Event::EvFocusOut;
            c->focusOutHeld = false;
            return true;
          }
        }
        break;
      case UnmapNotify:
        if (WinState* st = c->State(h)) st->mapped = false;
        // The window holding our grab went off the screen: the server ended the grab.
        if (h && h == c->grabbed && e.xunmap.serial >= c->grabSerial) {
          c->grabbed = nullptr;
          out->kind = Event::EvGrabLost;
          return true;
        }
        break;
      case ConfigureNotify: {
        WinState* st = c->State(h);
        if (!st || e.xconfigure.window != st->xid) break;
        const XConfigureEvent& ce = e.xconfigure;
        // A real report of a child of the root window is in root coordinates
        // as of the event, and taken as it stands: the server is not asked
        // then, for a window manager taking the window into its frame moves
        // it through other places meanwhile (the new frame's own start),
        // which an answer read later could catch while nothing reports the
        // frame's move after it. A real report of a framed window is
        // relative to the frame, and a window manager's synthetic one may
        // tell of an earlier placement: where the window is, the server says
        // (its answer is at least as new as the report).
        RECT r{ce.x, ce.y, ce.x + ce.width, ce.y + ce.height};
        if ((ce.send_event || st->parent != c->root) && !BoundsOnScreen(c, st->xid, &r)) break;
        st->placed = r;
        auto own = std::find_if(st->moves.begin(), st->moves.end(),
                                [&](const WinState::Move& m) { return SameRect(m.bounds, r); });
        if (own != st->moves.end()) {
          bool latest = own + 1 == st->moves.end();
          st->moves.erase(st->moves.begin(), own + 1);
          // The answer to an older move of ours is out of date. The answer to
          // the latest is passed on: it undoes any report of an earlier state
          // that came in between.
          if (!latest) break;
        } else if (!st->moves.empty() && ce.serial < st->moves.back().serial) {
          // Sent before the server had our latest move, which is still to be
          // answered (with the place it gives the window).
          break;
        }
        out->kind = Event::EvConfigure;
        out->rect = r;
        return true;
      }
      case ReparentNotify:
        if (WinState* st = c->State(h); st && e.xreparent.window == st->xid) st->parent = e.xreparent.parent;
        break;
      case PropertyNotify: {
        if (e.xproperty.window == c->boundaryWindow) {
          // Only the notice of the latest boundary asked for tells one.
          if (e.xproperty.atom != c->boundaryProbe || !c->boundaryArmed || e.xproperty.serial < c->boundarySerial)
            break;
          c->boundaryArmed = false;
          out->kind = Event::EvInputBoundary;
          out->time = e.xproperty.time;
          return true;
        }
        if (h && e.xproperty.atom == c->netWmState) {
          WinState* st = c->State(h);
          // Withdrawn, the manager's word ends there. While the window is
          // shown, a manager may delete the property when no state is left
          // (a restore takes the last one away): read as it stands, that is
          // the normal state.
          if (!st || !st->shown || e.xproperty.serial < st->maxAskSerial) break;
          bool vert = false, horz = false;
          ReadNetMaximized(c, e.xproperty.window, &vert, &horz);
          if (vert == st->maxVert && horz == st->maxHorz) break;
          st->maxVert = vert;
          st->maxHorz = horz;
          // One axis alone leaves the window's state as it was.
          if (vert == horz) st->maximized = vert;
          st->maxWritten = st->maxWritten || vert || horz;
          out->kind = Event::EvMaximized;
          out->maxVert = vert;
          out->maxHorz = horz;
          out->down = vert && horz;
          return true;
        }
        if (!h || e.xproperty.atom != c->wmState || e.xproperty.state != PropertyNewValue) break;
        long state = ReadWmState(c, e.xproperty.window);
        if (state != IconicState && state != NormalState) break;
        // The window manager's word is the window's state now: a later
        // restore by the program must map it again.
        if (WinState* st = c->State(h)) st->iconic = state == IconicState;
        out->kind = Event::EvIconic;
        out->down = state == IconicState;
        return true;
      }
      case MotionNotify:
        out->kind = Event::EvMotion;
        out->time = e.xmotion.time;
        out->pt = POINT{e.xmotion.x_root, e.xmotion.y_root};
        PlaceBeforePointer(c, h, e.xmotion.window, POINT{e.xmotion.x_root - e.xmotion.x, e.xmotion.y_root - e.xmotion.y},
                           out);
        return true;
      case ButtonPress:
      case ButtonRelease: {
        out->down = e.type == ButtonPress;
        out->state = e.xbutton.state;
        out->time = e.xbutton.time;
        out->pt = POINT{e.xbutton.x_root, e.xbutton.y_root};
        if (h) c->userTime = e.xbutton.time;
        const POINT origin{e.xbutton.x_root - e.xbutton.x, e.xbutton.y_root - e.xbutton.y};
        unsigned b = e.xbutton.button;
        if (b >= 1 && b <= 3) {
          out->kind = Event::EvButton;
          out->button = static_cast<int>(b);
          PlaceBeforePointer(c, h, e.xbutton.window, origin, out);
          return true;
        }
        if (b >= 4 && b <= 7 && out->down) {
          out->kind = Event::EvWheel;
          out->horizontal = b >= 6;
          out->delta = (b == 4 || b == 7) ? 120 : -120;
          PlaceBeforePointer(c, h, e.xbutton.window, origin, out);
          return true;
        }
        break;
      }
      case KeyPress:
      case KeyRelease: {
        if (h) c->userTime = e.xkey.time;
        xkeys::TKeyEvent key;
        key.filtered = filtered;
        if (!filtered) LookupKey(c, c->State(h), e.xkey, &key);
        xkeys::TKeyInput in = xkeys::TranslateKeyEvent(key);
        if (in.kind == xkeys::TKeyInput::Kind::Nothing) break;
        out->kind = Event::EvKey;
        out->down = in.down || in.kind == xkeys::TKeyInput::Kind::Text;
        out->vk = in.vk;
        out->text = std::move(in.text);
        out->state = e.xkey.state;
        out->time = e.xkey.time;
        return true;
      }
      case MappingNotify:
        XRefreshKeyboardMapping(&e.xmapping);
        break;
      case KeymapNotify:
        // A key the server has down stands for every virtual key its
        // keysyms give (any group and level: what the program read it as).
        out->kind = Event::EvKeymap;
        out->keysDown.fill(false);
        for (int code = 8; code < 256; ++code) {
          if (!(e.xkeymap.key_vector[code / 8] & (1 << (code % 8)))) continue;
          for (unsigned group = 0; group < 4; ++group)
            for (unsigned level = 0; level < 4; ++level)
              if (const KeySym sym = XkbKeycodeToKeysym(c->dpy, static_cast<KeyCode>(code), group, level))
                if (const UINT vk = xkeys::VkFromKeysym(sym)) out->keysDown[vk & 0xFF] = true;
        }
        return true;
      case LeaveNotify:
      case EnterNotify:
        // The server ended our grab (its window became unviewable, or the
        // grab was taken over): a crossing event of the ungrab on the window
        // that held it, newer than our request for it.
        if (e.xcrossing.mode == NotifyUngrab && c->grabbed && h == c->grabbed && e.xcrossing.serial >= c->grabSerial) {
          out->kind = Event::EvGrabLost;
          c->grabbed = nullptr;
          return true;
        }
        if (e.type == LeaveNotify && e.xcrossing.mode == NotifyNormal && e.xcrossing.detail != NotifyInferior) {
          out->kind = Event::EvLeave;
          return true;
        }
        break;
      case FocusIn:
        if (WinState* st = c->State(h)) FocusInputContext(c, *st, true);
        if (h) c->focusOutHeld = false;
        if (h && e.xfocus.mode == NotifyNormal) {
          out->kind = Event::EvFocusIn;
          return true;
        }
        break;
      case FocusOut:
        if (WinState* st = c->State(h); st && e.xfocus.detail != NotifyInferior) FocusInputContext(c, *st, false);
        // Told once the keyboard is in none of our windows after every focus
        // request of ours (the round trip of the judgement comes after
        // them); held back while a window of ours waits for its map to ask
        // for it.
        if (h && e.xfocus.mode == NotifyNormal && e.xfocus.detail != NotifyInferior && !KeyboardInOurWindow(c)) {
          if (FocusAwaitsMap(c)) {
            c->focusOutHeld = true;
            break;
          }
          out->kind = Event::EvFocusOut;
          return true;
        }
        break;
      case ClientMessage:
        if (HandleDndMessage(c, e.xclient, out)) {
          if (out->kind != Event::EvNothing) return true;
          break;
        }
        if (h && e.xclient.message_type == c->wmProtocols && static_cast<Atom>(e.xclient.data.l[0]) == c->wmDelete) {
          out->kind = Event::EvClose;
          return true;
        }
        break;
      default: break;
    }
  }
  return false;
}

}  // namespace xnative
