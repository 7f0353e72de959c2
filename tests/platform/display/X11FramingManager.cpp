/*
 * Takes over the root window's redirection and runs a small window manager on a worker thread,
 * which reads X events in one loop and frames, moves, iconifies or releases windows as they ask.
 * Results that a test may query are written under one mutex and announced through a condition
 * variable, on which the public wait methods sleep. Test threads never touch the manager's
 * connection while the worker runs: they use a second one for fake input and for client messages,
 * which the loop receives like those of other clients. The constructor must win the redirection
 * before the worker starts, and the destructor stops the worker before it uses the manager's
 * connection again.
 */
#include "platform/display/X11FramingManager.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace x11peer {

namespace {

// The longest a test waits for the program's next step.
constexpr auto kPatience = std::chrono::seconds(10);

// An Xlib error handler is process-wide and gets no user pointer, so the answer has to come back
// through a global.
bool gOtherManager = false;
// The server answers BadAccess when a second client selects SubstructureRedirectMask on a window.
// Other errors that arrive while this handler is installed are swallowed.
int NoteOtherManager(::Display*, XErrorEvent* e) {
  if (e->error_code == BadAccess) gOtherManager = true;
  return 0;
}

}  // namespace

// State is divided by thread: the client table and held maps belong to the worker and need no
// lock, while the counters and sets after the mutex are shared with the test's threads.
struct FramingManager::Impl {
  ::Display* wm = nullptr;     // the manager's connection (its thread only)
  ::Display* input = nullptr;  // XTEST (the test's threads)
  ::Window root = 0;
  // Applied only with late reports, and only when a window is framed, not when a framed one is
  // moved later.
  POINT offset{};
  TManner manner = TManner::LateReports;
  bool alone = false;  // iconify and bring back a window without its family
  bool ok = false;
  // An eventfd polled beside the X connection, so that the destructor can wake a worker that waits
  // without a timeout.
  int stopFd = -1;
  std::thread worker;
  Atom wmProtocols = 0, wmDelete = 0, wmState = 0, wmChangeState = 0, netActiveWindow = 0, netMoveResize = 0,
       fenceAtom = 0, mapAtom = 0;
  ::Window marker = 0;
  // Set from a test thread and read by the worker at each map request, hence atomic.
  std::atomic<bool> holdMaps{false};
  std::vector<::Window> heldMaps;  // map requests not yet served (the manager's thread only)

  // An entry usually exists from the window's creation on. A frame of 0 means that it is not
  // framed now, either not yet or no longer.
  struct Client {
    ::Window frame = 0;
    RECT made{};       // where the program made it
    RECT placed{};     // where the frame goes
    bool waiting = false;  // silent: the frame goes there once the program set the focus
    bool iconic = false;
    // Raised by Iconify for each client it unmaps and lowered as the matching UnmapNotify arrives,
    // so that those unmaps are not taken for withdrawals.
    int ignoreUnmaps = 0;  // unmaps of the manager's own (iconifying)
  };
  std::map<::Window, Client> clients;  // the manager's thread only

  // Guards all the fields below it. It is not recursive, so the methods that lock it must not be
  // called with it held.
  std::mutex mutex;
  std::condition_variable changed;
  int framedCount = 0;
  RECT lastFramed{};
  ::Window lastFramedWindow = 0;
  int popupCount = 0;
  RECT lastPopup{};
  // A window is taken out again when it is next framed, so membership means withdrawn since its
  // last placement.
  std::set<::Window> withdrawn;
  // Mirrors Client::iconic for the test's threads, which may not read the client table.
  std::set<::Window> iconicNow;
  int iconifications = 0;
  int fencesSeen = 0;
  int moveResizes = 0;
  FramingManager::MoveResize lastMoveResize;

  void Report(::Window client, const RECT& r) {
    XEvent e;
    std::memset(&e, 0, sizeof e);
    e.xconfigure.type = ConfigureNotify;
    e.xconfigure.event = client;
    e.xconfigure.window = client;
    e.xconfigure.x = r.left;
    e.xconfigure.y = r.top;
    e.xconfigure.width = r.right - r.left;
    e.xconfigure.height = r.bottom - r.top;
    e.xconfigure.above = None;
    XSendEvent(wm, client, False, StructureNotifyMask, &e);
  }

  // The report of a placement; with late reports, followed by the report of
  // where the window was made.
  void Answer(::Window client, const RECT& r) {
    // Without this the program would learn that its window moved, which the silent manner must
    // hide.
    if (manner == TManner::Silent) return;
    Report(client, r);
    // The stale report goes last, so it is the one the program is left with. A window made at
    // 100,100 and framed with an offset of 10,20 hears of 110,120 first and then of 100,100.
    Report(client, clients[client].made);
  }

  // The position is relative to the parent, so it is a screen position only for children of the
  // root. For a framed window, callers that need its place on the screen pass the frame.
  RECT Geometry(::Window w) {
    ::Window rootOut = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    XGetGeometry(wm, w, &rootOut, &x, &y, &width, &height, &border, &depth);
    return RECT{x, y, x + static_cast<LONG>(width), y + static_cast<LONG>(height)};
  }

  void SetWmState(::Window client, long state) {
    // Xlib takes format 32 data as an array of long, even where long has 64 bits. The second
    // element is the icon window, none here.
    long data[2] = {state, 0};
    XChangeProperty(wm, client, wmState, wmState, 32, PropModeReplace, reinterpret_cast<unsigned char*>(data), 2);
  }

  // The top of the window's WM_TRANSIENT_FOR chain.
  ::Window FamilyTop(::Window w) {
    // The bound ends a chain of hints that runs in a circle. A hint that names the root or a
    // window not in the table ends it too, so the result is the last known window.
    for (int depth = 0; depth < 8; ++depth) {
      ::Window owner = 0;
      if (!XGetTransientForHint(wm, w, &owner) || !owner || !clients.count(owner)) break;
      w = owner;
    }
    return w;
  }

  std::vector<::Window> Family(::Window w) {
    // A window without a frame gives an empty family, which turns iconifying and bringing back
    // into no-ops.
    if (alone) return clients.count(w) && clients[w].frame ? std::vector<::Window>{w} : std::vector<::Window>{};
    const ::Window top = FamilyTop(w);
    std::vector<::Window> out;
    // Every framed window whose chain ends at the same top belongs, so starting from a dialog or
    // from its owner gives the same set.
    for (auto& [client, c] : clients)
      if (c.frame && FamilyTop(client) == top) out.push_back(client);
    return out;
  }

  void NoteIconic(::Window client, bool iconic) {
    std::lock_guard lock(mutex);
    if (iconic)
      iconicNow.insert(client);
    else
      iconicNow.erase(client);
    changed.notify_all();
  }

  void Iconify(::Window w) {
    std::vector<::Window> iconified;
    for (::Window client : Family(w)) {
      Client& c = clients[client];
      if (c.iconic) continue;
      iconified.push_back(client);
      c.iconic = true;
      SetWmState(client, 3);  // IconicState
      // Unmapping the client sends one UnmapNotify through its frame. It is read later by this
      // same thread, so the count is in place before the event is looked at.
      ++c.ignoreUnmaps;
      XUnmapWindow(wm, client);
      XUnmapWindow(wm, c.frame);
    }
    // The server has carried out the unmaps before a waiting test hears of them.
    XSync(wm, False);
    // Asking again for a family that is already iconic is not counted. A window with one dialog
    // adds two entries to the set but one to the count.
    if (iconified.empty()) return;
    // One step for the test: whoever sees the windows iconic sees it counted.
    std::lock_guard lock(mutex);
    ++iconifications;
    for (::Window client : iconified) iconicNow.insert(client);
    changed.notify_all();
  }

  // Maps the frame before the client and leaves members that are not iconic alone, so it can be
  // called on a family that is already shown.
  void Deiconify(::Window w) {
    for (::Window client : Family(w)) {
      Client& c = clients[client];
      if (!c.iconic) continue;
      c.iconic = false;
      XMapWindow(wm, c.frame);
      XMapWindow(wm, client);
      SetWmState(client, 1);  // NormalState
      NoteIconic(client, false);
    }
  }

  void Activate(::Window w) {
    auto it = clients.find(w);
    if (it == clients.end() || !it->second.frame) return;
    // Must come before the focus request: the server refuses the focus to a window that is not
    // viewable, and an iconified one is not.
    Deiconify(w);
    XRaiseWindow(wm, it->second.frame);
    XSync(wm, False);
    XSetInputFocus(wm, w, RevertToParent, CurrentTime);
    XSync(wm, False);
  }

  void NoteMoveResize(const XClientMessageEvent& m) {
    FramingManager::MoveResize r;
    r.window = m.window;
    r.at = POINT{static_cast<LONG>(m.data.l[0]), static_cast<LONG>(m.data.l[1])};
    r.direction = m.data.l[2];
    r.button = m.data.l[3];
    XSizeHints hints;
    long supplied = 0;
    // The hints are read when the request is handled, so they show the limits in force then. A
    // limit whose flag is missing stays 0.
    if (XGetWMNormalHints(wm, m.window, &hints, &supplied)) {
      if (hints.flags & PMinSize) r.minSize = SIZE{hints.min_width, hints.min_height};
      if (hints.flags & PMaxSize) r.maxSize = SIZE{hints.max_width, hints.max_height};
    }
    std::lock_guard lock(mutex);
    ++moveResizes;
    lastMoveResize = r;
    changed.notify_all();
  }

  void Requested(const XClientMessageEvent& m) {
    // 3 is IconicState, the one state acted on here.
    if (m.message_type == wmChangeState && m.data.l[0] == 3) {
      Iconify(m.window);
    } else if (m.message_type == netActiveWindow) {
      Activate(m.window);
    } else if (m.message_type == netMoveResize) {
      NoteMoveResize(m);
    } else if (m.message_type == mapAtom) {
      std::vector<::Window> held;
      // Emptying the list first means that each held window is framed once, in the order of the
      // requests. Windows mapped afterwards are still held while holdMaps is set.
      held.swap(heldMaps);
      for (::Window client : held) Frame(client);
    } else if (m.message_type == fenceAtom) {
      // Events are served in the order the server sent them, so counting the fence shows that
      // those before it are done.
      std::lock_guard lock(mutex);
      ++fencesSeen;
      changed.notify_all();
    }
  }

  void Frame(::Window client) {
    if (auto known = clients.find(client); known != clients.end() && known->second.iconic) {
      // Mapping an iconified window asks for it back.
      Deiconify(client);
      Placed(client, known->second.placed);
      return;
    }
    // Read while the window is still a child of the root, so this is its position on the screen.
    RECT asked = Geometry(client);
    RECT placed = asked;
    if (manner == TManner::LateReports) OffsetRect(placed, offset.x, offset.y);
    auto it = clients.find(client);
    // A window created before the manager selected root events has no entry yet. Where it stands
    // now then counts as where it was made.
    if (it == clients.end()) it = clients.emplace(client, Client{0, asked}).first;
    Client& c = it->second;
    c.placed = placed;
    // In the silent manner the frame starts at the root's corner in its final size: a window asked
    // at 100,100 to 300,250 begins at 0,0 to 200,150.
    const RECT start = manner == TManner::Silent ? RECT{0, 0, placed.right - placed.left, placed.bottom - placed.top} : placed;
    if (!c.frame) {
      c.frame = XCreateSimpleWindow(wm, root, start.left, start.top, static_cast<unsigned>(start.right - start.left),
                                    static_cast<unsigned>(start.bottom - start.top), 0, 0, 0);
      // Once reparented, the window is no longer a child of the root, so its configure requests
      // and unmaps reach the manager only through this selection on the frame.
      XSelectInput(wm, c.frame, SubstructureRedirectMask | SubstructureNotifyMask);
      // If the manager's connection closes, the server puts windows of the save set back on the
      // root instead of destroying them with the frames.
      XAddToSaveSet(wm, client);
      XReparentWindow(wm, client, c.frame, 0, 0);
    }
    // The frame first: the window is viewable (and can take the focus) as
    // soon as the program hears of its map.
    if (manner == TManner::Silent) {
      c.waiting = true;
      // Focus events must be selected before the map, since the program may set the focus as soon
      // as the window is viewable.
      XSelectInput(wm, client, FocusChangeMask);
    }
    XMapWindow(wm, c.frame);
    XMapWindow(wm, client);
    SetWmState(client, 1);  // NormalState
    // Nothing is counted yet: WaitFramed goes on waiting until the focus arrives and Focused moves
    // the frame.
    if (manner == TManner::Silent) {
      XSync(wm, False);
      return;
    }
    // The reports are sent before the placement is counted, so a test that sees the count knows
    // they are already on their way to the program.
    Answer(client, placed);
    Placed(client, placed);
  }

  // The frame is where it stays: the test may go on.
  void Placed(::Window client, const RECT& placed) {
    XSync(wm, False);
    std::lock_guard lock(mutex);
    ++framedCount;
    lastFramed = placed;
    lastFramedWindow = client;
    withdrawn.erase(client);
    changed.notify_all();
  }

  void Focused(::Window client) {
    auto it = clients.find(client);
    // The waiting flag makes this happen once per map; later focus changes do not move the frame.
    if (it == clients.end() || !it->second.waiting || !it->second.frame) return;
    it->second.waiting = false;
    XMoveWindow(wm, it->second.frame, it->second.placed.left, it->second.placed.top);
    Placed(client, it->second.placed);
  }

  // Undoes Frame when the program withdraws a window. The table entry stays with frame 0, so a
  // later map frames the window afresh.
  void Unframe(::Window client) {
    auto it = clients.find(client);
    if (it == clients.end() || !it->second.frame) return;
    // The frame's place is taken before it is destroyed, so the window returns to the root where
    // it stood on the screen.
    RECT at = Geometry(it->second.frame);
    it->second.iconic = false;
    it->second.ignoreUnmaps = 0;
    NoteIconic(client, false);
    XDeleteProperty(wm, client, wmState);
    // Must come before the frame is destroyed, because destroying a window destroys its children
    // too.
    XReparentWindow(wm, client, root, at.left, at.top);
    XRemoveFromSaveSet(wm, client);
    XDestroyWindow(wm, it->second.frame);
    it->second.frame = 0;
    XSync(wm, False);
    std::lock_guard lock(mutex);
    withdrawn.insert(client);
    changed.notify_all();
  }

  void Configure(const XConfigureRequestEvent& r) {
    auto it = clients.find(r.window);
    if (it == clients.end() || !it->second.frame) {
      // Not framed (yet): done as asked.
      XWindowChanges ch;
      std::memset(&ch, 0, sizeof ch);
      ch.x = r.x;
      ch.y = r.y;
      ch.width = r.width;
      ch.height = r.height;
      ch.border_width = r.border_width;
      ch.sibling = r.above;
      ch.stack_mode = r.detail;
      // The value mask is passed on, so the server uses only the fields the client really set.
      XConfigureWindow(wm, r.window, static_cast<unsigned>(r.value_mask), &ch);
      return;
    }
    ::Window frame = it->second.frame;
    // Fields the request leaves out keep the frame's present values. A request for only x 50 and y
    // 60 on a frame at 110,120 to 310,270 gives 50,60 with the size still 200 by 150.
    RECT now = Geometry(frame);
    int x = (r.value_mask & CWX) ? r.x : now.left;
    int y = (r.value_mask & CWY) ? r.y : now.top;
    int width = (r.value_mask & CWWidth) ? r.width : now.right - now.left;
    int height = (r.value_mask & CWHeight) ? r.height : now.bottom - now.top;
    XMoveResizeWindow(wm, frame, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
    // Only the size changes here: the client stays at 0,0 inside its frame, and the frame carries
    // the position.
    XResizeWindow(wm, r.window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    Answer(r.window, RECT{x, y, x + width, y + height});
  }

  void Serve() {
    while (true) {
      // XPending looks at Xlib's own queue first. Events already read from the socket would not
      // wake poll, so sleeping is allowed only when that queue is empty.
      while (!XPending(wm)) {
        pollfd fds[2] = {{ConnectionNumber(wm), POLLIN, 0}, {stopFd, POLLIN, 0}};
        poll(fds, 2, -1);
        // Looked at only when no event is pending, so events already received are served before
        // the worker ends.
        if (fds[1].revents & POLLIN) return;
      }
      XEvent e;
      XNextEvent(wm, &e);
      switch (e.type) {
        case CreateNotify:
          if (e.xcreatewindow.parent == root && !e.xcreatewindow.override_redirect) {
            const XCreateWindowEvent& c = e.xcreatewindow;
            // The manager's own frames are children of the root too and get entries here, with
            // frame 0. The checks for a frame elsewhere keep them out of families.
            clients[c.window].made = RECT{c.x, c.y, c.x + c.width, c.y + c.height};
          }
          break;
        case MapRequest:
          if (holdMaps)
            heldMaps.push_back(e.xmaprequest.window);
          else
            Frame(e.xmaprequest.window);
          break;
        case FocusIn: Focused(e.xfocus.window); break;
        case ConfigureRequest: Configure(e.xconfigurerequest); break;
        case UnmapNotify: {
          auto it = clients.find(e.xunmap.window);
          if (it == clients.end()) break;
          // The manager's own unmap of an iconified window is no withdrawal;
          // the program's withdrawal of an iconified (unmapped) window comes
          // as a synthetic report to the root.
          if (!e.xunmap.send_event && e.xunmap.event != root && it->second.ignoreUnmaps > 0) {
            --it->second.ignoreUnmaps;
            break;
          }
          // Withdrawing a shown window brings a real unmap through the frame and then often a
          // synthetic one to the root; the second finds no frame and does nothing. A real unmap
          // reported by the root concerns an unframed window and is ignored.
          if (e.xunmap.event != root || e.xunmap.send_event) Unframe(e.xunmap.window);
          break;
        }
        case ClientMessage: Requested(e.xclient); break;
        case DestroyNotify:
          if (auto it = clients.find(e.xdestroywindow.window); it != clients.end()) {
            // The program destroyed its window inside the frame, which would otherwise stay on the
            // screen empty.
            if (it->second.frame) XDestroyWindow(wm, it->second.frame);
            clients.erase(it);
          }
          break;
        case MapNotify:
          // Override-redirect windows bypass the redirection, so they bring no map request and
          // this notice is the only sign of them.
          if (e.xmap.event == root && e.xmap.override_redirect) {
            RECT r = Geometry(e.xmap.window);
            std::lock_guard lock(mutex);
            ++popupCount;
            lastPopup = r;
            changed.notify_all();
          }
          break;
        default: break;
      }
      XFlush(wm);
    }
  }

  static void OffsetRect(RECT& r, LONG dx, LONG dy) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
  }

  // Waits until the counter reaches count; then the last thing it counted.
  template <class T>
  bool WaitCounted(const int& counter, int count, const T& last, T* out) {
    // The lock is released between the wait and the copy, so if more arrive meanwhile the result
    // is the newest one, not necessarily the one numbered count.
    if (!Wait([&] { return counter >= count; })) return false;
    std::lock_guard lock(mutex);
    if (out) *out = last;
    return true;
  }

  template <class Pred>
  bool Wait(Pred pred) {
    std::unique_lock lock(mutex);
    // The predicate is tested first, so a condition already met returns at once. It runs with the
    // mutex held and must not lock it itself.
    return changed.wait_for(lock, kPatience, pred);
  }

  void Button(POINT at, bool down) {
    // The motion goes first so that the button acts at the given point, and the sync makes sure
    // that the server has taken both before the call returns.
    XTestFakeMotionEvent(input, DefaultScreen(input), at.x, at.y, CurrentTime);
    XTestFakeButtonEvent(input, 1, down ? True : False, CurrentTime);
    XSync(input, False);
  }
};

// Each early return leaves ok false and no worker running, so a caller must check Ok() before it
// relies on the manager.
FramingManager::FramingManager(TManner manner, POINT offset, TAnnounce announce, TIconify iconify)
    : impl_(std::make_unique<Impl>()) {
  // Has to come before the displays are opened, since several threads share the input connection.
  XInitThreads();
  Impl& m = *impl_;
  m.offset = offset;
  m.manner = manner;
  m.alone = iconify == TIconify::Alone;
  m.wm = XOpenDisplay(nullptr);
  m.input = XOpenDisplay(nullptr);
  m.stopFd = eventfd(0, EFD_NONBLOCK);
  if (!m.wm || !m.input) return;
  m.root = DefaultRootWindow(m.wm);
  m.wmProtocols = XInternAtom(m.wm, "WM_PROTOCOLS", False);
  m.wmDelete = XInternAtom(m.wm, "WM_DELETE_WINDOW", False);
  m.wmState = XInternAtom(m.wm, "WM_STATE", False);
  m.wmChangeState = XInternAtom(m.wm, "WM_CHANGE_STATE", False);
  m.netActiveWindow = XInternAtom(m.wm, "_NET_ACTIVE_WINDOW", False);
  m.netMoveResize = XInternAtom(m.wm, "_NET_WM_MOVERESIZE", False);
  m.fenceAtom = XInternAtom(m.wm, "LUMIVO_TEST_FENCE", False);
  m.mapAtom = XInternAtom(m.wm, "LUMIVO_TEST_MAP", False);
  // Flushes out errors of earlier requests while the previous handler is still in place, so they
  // cannot be lost in the temporary one.
  XSync(m.wm, False);
  gOtherManager = false;
  XErrorHandler previous = XSetErrorHandler(&NoteOtherManager);
  XSelectInput(m.wm, m.root, SubstructureRedirectMask | SubstructureNotifyMask);
  // The refusal comes back asynchronously; without this round trip the handler would be restored
  // before the error arrived.
  XSync(m.wm, False);
  XSetErrorHandler(previous);
  if (gOtherManager) return;
  // Window managers own WM_S<screen>, or name a window of theirs on the
  // root (one that names itself): the program asks whether one runs.
  ::Window marker = XCreateSimpleWindow(m.wm, m.root, -10, -10, 1, 1, 0, 0, 0);
  // Kept because the fence and map messages need some window to name.
  m.marker = marker;
  if (announce == TAnnounce::Selection) {
    // Screen 0 gives WM_S0.
    std::string selection = "WM_S" + std::to_string(DefaultScreen(m.wm));
    XSetSelectionOwner(m.wm, XInternAtom(m.wm, selection.c_str(), False), marker, CurrentTime);
  } else {
    const Atom check = XInternAtom(m.wm, "_NET_SUPPORTING_WM_CHECK", False);
    // The marker carries the property naming itself as well as the root, which lets a client tell
    // a live manager from a leftover root property.
    XChangeProperty(m.wm, marker, check, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&marker), 1);
    XChangeProperty(m.wm, m.root, check, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&marker), 1);
  }
  XSync(m.wm, False);
  // What it does for its clients beyond framing them.
  Atom supported[] = {m.netActiveWindow, m.netMoveResize};
  XChangeProperty(m.wm, m.root, XInternAtom(m.wm, "_NET_SUPPORTED", False), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(supported), 2);
  XSync(m.wm, False);
  m.ok = true;
  // Started last, when all the fields it reads are set. From here until the join, the manager's
  // connection belongs to the worker.
  m.worker = std::thread([&m] { m.Serve(); });
}

FramingManager::~FramingManager() {
  Impl& m = *impl_;
  if (m.worker.joinable()) {
    // An eventfd takes writes of exactly eight bytes.
    uint64_t one = 1;
    (void)!write(m.stopFd, &one, sizeof one);
    m.worker.join();
  }
  if (m.wm && m.ok) {
    // Properties on the root outlive the connection that set them, so they are removed by hand;
    // otherwise later clients would still see a manager announced.
    XDeleteProperty(m.wm, m.root, XInternAtom(m.wm, "_NET_SUPPORTED", False));
    XDeleteProperty(m.wm, m.root, XInternAtom(m.wm, "_NET_SUPPORTING_WM_CHECK", False));
  }
  if (m.wm) XCloseDisplay(m.wm);  // the frames go with the connection; their clients go back to the root
  if (m.input) XCloseDisplay(m.input);
  close(m.stopFd);
}

bool FramingManager::Ok() const { return impl_->ok; }

bool FramingManager::WaitFramed(int count, RECT* client, unsigned long* window) {
  Impl& m = *impl_;
  // Rectangle and window are then copied under one lock, so they belong to the same placement.
  if (!m.Wait([&] { return m.framedCount >= count; })) return false;
  std::lock_guard lock(m.mutex);
  if (client) *client = m.lastFramed;
  if (window) *window = m.lastFramedWindow;
  return true;
}

bool FramingManager::Framed(int count, RECT* client) {
  Impl& m = *impl_;
  std::lock_guard lock(m.mutex);
  if (m.framedCount < count) return false;
  if (client) *client = m.lastFramed;
  return true;
}

bool FramingManager::WaitPopups(int count, RECT* where) {
  Impl& m = *impl_;
  return m.WaitCounted(m.popupCount, count, m.lastPopup, where);
}

bool FramingManager::WaitWithdrawn(unsigned long window) {
  Impl& m = *impl_;
  return m.Wait([&] { return m.withdrawn.count(static_cast<::Window>(window)) > 0; });
}

namespace {

// A client message about a window, sent to `to` (the window itself, or the
// root where managers listen) as another client sends it.
void SendAbout(::Display* d, ::Window to, long mask, ::Window window, Atom type, long l0, long l1 = 0, long l2 = 0) {
  XEvent e;
  std::memset(&e, 0, sizeof e);
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = type;
  e.xclient.format = 32;
  e.xclient.data.l[0] = l0;
  e.xclient.data.l[1] = l1;
  e.xclient.data.l[2] = l2;
  // With an empty mask the event goes to the client that created the window, which is how a close
  // request reaches the program. With a mask it goes to the clients that selected those events on
  // the target.
  XSendEvent(d, to, False, mask, &e);
  XSync(d, False);
}

void SendToRoot(::Display* d, ::Window window, Atom type, long l0, long l1 = 0, long l2 = 0) {
  // A manager listens on the root with these two masks, so this is the route to the worker's loop.
  SendAbout(d, DefaultRootWindow(d), SubstructureRedirectMask | SubstructureNotifyMask, window, type, l0, l1, l2);
}

}  // namespace

void FramingManager::AskToClose(unsigned long window) {
  Impl& m = *impl_;
  SendAbout(m.input, static_cast<::Window>(window), NoEventMask, static_cast<::Window>(window),
            XInternAtom(m.input, "WM_PROTOCOLS", False), static_cast<long>(XInternAtom(m.input, "WM_DELETE_WINDOW", False)),
            CurrentTime);
}

void FramingManager::Minimise(unsigned long window) {
  // 3 is IconicState, which Requested turns into an Iconify of the window.
  SendToRoot(impl_->input, static_cast<::Window>(window), XInternAtom(impl_->input, "WM_CHANGE_STATE", False), 3);
}

void FramingManager::Activate(unsigned long window) {
  // Source 2: a pager or task bar, on the user's behalf.
  SendToRoot(impl_->input, static_cast<::Window>(window), XInternAtom(impl_->input, "_NET_ACTIVE_WINDOW", False), 2,
             CurrentTime);
}

bool FramingManager::WaitIconic(unsigned long window, bool iconic) {
  Impl& m = *impl_;
  return m.Wait([&] { return (m.iconicNow.count(static_cast<::Window>(window)) > 0) == iconic; });
}

bool FramingManager::Iconic(unsigned long window) {
  Impl& m = *impl_;
  std::lock_guard lock(m.mutex);
  return m.iconicNow.count(static_cast<::Window>(window)) > 0;
}

int FramingManager::Iconifications() {
  Impl& m = *impl_;
  std::lock_guard lock(m.mutex);
  return m.iconifications;
}

bool FramingManager::Fence() {
  Impl& m = *impl_;
  int seen = 0;
  {
    std::lock_guard lock(m.mutex);
    // Read before the message is sent: if it were read afterwards, the worker might have counted
    // this fence already and the wait would run into its limit.
    seen = m.fencesSeen;
  }
  SendToRoot(m.input, m.marker, XInternAtom(m.input, "LUMIVO_TEST_FENCE", False), 0);
  return m.Wait([&] { return m.fencesSeen > seen; });
}

void FramingManager::HoldMaps(bool held) { impl_->holdMaps = held; }

void FramingManager::TypeThenMap(const std::vector<Peer::TimedKey>& keys) {
  Impl& m = *impl_;
  for (const Peer::TimedKey& k : keys) {
    const KeyCode code = XKeysymToKeycode(m.input, k.keysym);
    // The delay is carried out by the server, which holds back this connection's later requests
    // too. Delays of 30 and 20 ms press the second key about 50 ms after the start, without
    // blocking here.
    XTestFakeKeyEvent(m.input, code, True, k.afterMs);
    XTestFakeKeyEvent(m.input, code, False, 0);
  }
  // Not SendToRoot: that waits for the keys.
  XEvent e;
  std::memset(&e, 0, sizeof e);
  e.xclient.type = ClientMessage;
  e.xclient.window = m.marker;
  e.xclient.message_type = XInternAtom(m.input, "LUMIVO_TEST_MAP", False);
  e.xclient.format = 32;
  // Sent on the same connection as the keys, so the server handles it only after the last of them;
  // the worker then frames the held windows.
  XSendEvent(m.input, DefaultRootWindow(m.input), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XFlush(m.input);
}

bool FramingManager::WaitMoveResize(int count, MoveResize* last) {
  Impl& m = *impl_;
  return m.WaitCounted(m.moveResizes, count, m.lastMoveResize, last);
}

bool FramingManager::WaitShown(POINT at, unsigned long rgb) {
  Impl& m = *impl_;
  const auto until = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < until) {
    if (XImage* image = XGetImage(m.input, DefaultRootWindow(m.input), at.x, at.y, 1, 1, AllPlanes, ZPixmap)) {
      // Drops the bits above the colour, so that a pixel of 0xFF204060 matches 0x204060.
      const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
      XDestroyImage(image);
      if (pixel == rgb) return true;
    }
    // The server is asked again after a moment: the program draws on its own.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

void FramingManager::Press(POINT at) { impl_->Button(at, true); }
void FramingManager::Release(POINT at) { impl_->Button(at, false); }
void FramingManager::Click(POINT at) {
  impl_->Button(at, true);
  impl_->Button(at, false);
}

}  // namespace x11peer
