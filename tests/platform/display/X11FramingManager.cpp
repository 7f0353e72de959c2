#include "platform/display/X11FramingManager.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace x11peer {

namespace {

// The longest a test waits for the program's next step.
constexpr auto kPatience = std::chrono::seconds(10);

bool gOtherManager = false;
int NoteOtherManager(::Display*, XErrorEvent* e) {
  if (e->error_code == BadAccess) gOtherManager = true;
  return 0;
}

}  // namespace

struct FramingManager::Impl {
  ::Display* wm = nullptr;     // the manager's connection (its thread only)
  ::Display* input = nullptr;  // XTEST (the test's threads)
  ::Window root = 0;
  POINT offset{};
  TManner manner = TManner::LateReports;
  bool ok = false;
  int stopFd = -1;
  std::thread worker;
  Atom wmProtocols = 0, wmDelete = 0;

  struct Client {
    ::Window frame = 0;
    RECT made{};       // where the program made it
    RECT placed{};     // where the frame goes
    bool waiting = false;  // silent: the frame goes there once the program set the focus
  };
  std::map<::Window, Client> clients;  // the manager's thread only

  std::mutex mutex;
  std::condition_variable changed;
  int framedCount = 0;
  RECT lastFramed{};
  ::Window lastFramedWindow = 0;
  int popupCount = 0;
  RECT lastPopup{};
  std::set<::Window> withdrawn;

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
    if (manner == TManner::Silent) return;
    Report(client, r);
    Report(client, clients[client].made);
  }

  RECT Geometry(::Window w) {
    ::Window rootOut = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    XGetGeometry(wm, w, &rootOut, &x, &y, &width, &height, &border, &depth);
    return RECT{x, y, x + static_cast<LONG>(width), y + static_cast<LONG>(height)};
  }

  void Frame(::Window client) {
    RECT asked = Geometry(client);
    RECT placed = asked;
    if (manner == TManner::LateReports) OffsetRect(placed, offset.x, offset.y);
    auto it = clients.find(client);
    if (it == clients.end()) it = clients.emplace(client, Client{0, asked}).first;
    Client& c = it->second;
    c.placed = placed;
    const RECT start = manner == TManner::Silent ? RECT{0, 0, placed.right - placed.left, placed.bottom - placed.top} : placed;
    if (!c.frame) {
      c.frame = XCreateSimpleWindow(wm, root, start.left, start.top, static_cast<unsigned>(start.right - start.left),
                                    static_cast<unsigned>(start.bottom - start.top), 0, 0, 0);
      XSelectInput(wm, c.frame, SubstructureRedirectMask | SubstructureNotifyMask);
      XAddToSaveSet(wm, client);
      XReparentWindow(wm, client, c.frame, 0, 0);
    }
    // The frame first: the window is viewable (and can take the focus) as
    // soon as the program hears of its map.
    if (manner == TManner::Silent) {
      c.waiting = true;
      XSelectInput(wm, client, FocusChangeMask);
    }
    XMapWindow(wm, c.frame);
    XMapWindow(wm, client);
    if (manner == TManner::Silent) {
      XSync(wm, False);
      return;
    }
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
    if (it == clients.end() || !it->second.waiting || !it->second.frame) return;
    it->second.waiting = false;
    XMoveWindow(wm, it->second.frame, it->second.placed.left, it->second.placed.top);
    Placed(client, it->second.placed);
  }

  void Unframe(::Window client) {
    auto it = clients.find(client);
    if (it == clients.end() || !it->second.frame) return;
    RECT at = Geometry(it->second.frame);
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
      XConfigureWindow(wm, r.window, static_cast<unsigned>(r.value_mask), &ch);
      return;
    }
    ::Window frame = it->second.frame;
    RECT now = Geometry(frame);
    int x = (r.value_mask & CWX) ? r.x : now.left;
    int y = (r.value_mask & CWY) ? r.y : now.top;
    int width = (r.value_mask & CWWidth) ? r.width : now.right - now.left;
    int height = (r.value_mask & CWHeight) ? r.height : now.bottom - now.top;
    XMoveResizeWindow(wm, frame, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XResizeWindow(wm, r.window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    Answer(r.window, RECT{x, y, x + width, y + height});
  }

  void Serve() {
    while (true) {
      while (!XPending(wm)) {
        pollfd fds[2] = {{ConnectionNumber(wm), POLLIN, 0}, {stopFd, POLLIN, 0}};
        poll(fds, 2, -1);
        if (fds[1].revents & POLLIN) return;
      }
      XEvent e;
      XNextEvent(wm, &e);
      switch (e.type) {
        case CreateNotify:
          if (e.xcreatewindow.parent == root && !e.xcreatewindow.override_redirect) {
            const XCreateWindowEvent& c = e.xcreatewindow;
            clients[c.window].made = RECT{c.x, c.y, c.x + c.width, c.y + c.height};
          }
          break;
        case MapRequest: Frame(e.xmaprequest.window); break;
        case FocusIn: Focused(e.xfocus.window); break;
        case ConfigureRequest: Configure(e.xconfigurerequest); break;
        case UnmapNotify:
          if (e.xunmap.event != root && clients.count(e.xunmap.window)) Unframe(e.xunmap.window);
          break;
        case DestroyNotify:
          if (auto it = clients.find(e.xdestroywindow.window); it != clients.end()) {
            if (it->second.frame) XDestroyWindow(wm, it->second.frame);
            clients.erase(it);
          }
          break;
        case MapNotify:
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

  template <class Pred>
  bool Wait(Pred pred) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, kPatience, pred);
  }

  void Button(POINT at, bool down) {
    XTestFakeMotionEvent(input, DefaultScreen(input), at.x, at.y, CurrentTime);
    XTestFakeButtonEvent(input, 1, down ? True : False, CurrentTime);
    XSync(input, False);
  }
};

FramingManager::FramingManager(TManner manner, POINT offset) : impl_(std::make_unique<Impl>()) {
  XInitThreads();
  Impl& m = *impl_;
  m.offset = offset;
  m.manner = manner;
  m.wm = XOpenDisplay(nullptr);
  m.input = XOpenDisplay(nullptr);
  m.stopFd = eventfd(0, EFD_NONBLOCK);
  if (!m.wm || !m.input) return;
  m.root = DefaultRootWindow(m.wm);
  m.wmProtocols = XInternAtom(m.wm, "WM_PROTOCOLS", False);
  m.wmDelete = XInternAtom(m.wm, "WM_DELETE_WINDOW", False);
  XSync(m.wm, False);
  gOtherManager = false;
  XErrorHandler previous = XSetErrorHandler(&NoteOtherManager);
  XSelectInput(m.wm, m.root, SubstructureRedirectMask | SubstructureNotifyMask);
  XSync(m.wm, False);
  XSetErrorHandler(previous);
  if (gOtherManager) return;
  // Window managers own WM_S<screen>: the program asks it whether one runs.
  ::Window marker = XCreateSimpleWindow(m.wm, m.root, -10, -10, 1, 1, 0, 0, 0);
  std::string selection = "WM_S" + std::to_string(DefaultScreen(m.wm));
  XSetSelectionOwner(m.wm, XInternAtom(m.wm, selection.c_str(), False), marker, CurrentTime);
  XSync(m.wm, False);
  m.ok = true;
  m.worker = std::thread([&m] { m.Serve(); });
}

FramingManager::~FramingManager() {
  Impl& m = *impl_;
  if (m.worker.joinable()) {
    uint64_t one = 1;
    (void)!write(m.stopFd, &one, sizeof one);
    m.worker.join();
  }
  if (m.wm) XCloseDisplay(m.wm);  // the frames go with the connection; their clients go back to the root
  if (m.input) XCloseDisplay(m.input);
  close(m.stopFd);
}

bool FramingManager::Ok() const { return impl_->ok; }

bool FramingManager::WaitFramed(int count, RECT* client, unsigned long* window) {
  Impl& m = *impl_;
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
  if (!m.Wait([&] { return m.popupCount >= count; })) return false;
  std::lock_guard lock(m.mutex);
  if (where) *where = m.lastPopup;
  return true;
}

bool FramingManager::WaitWithdrawn(unsigned long window) {
  Impl& m = *impl_;
  return m.Wait([&] { return m.withdrawn.count(static_cast<::Window>(window)) > 0; });
}

void FramingManager::AskToClose(unsigned long window) {
  Impl& m = *impl_;
  XEvent e;
  std::memset(&e, 0, sizeof e);
  e.xclient.type = ClientMessage;
  e.xclient.window = static_cast<::Window>(window);
  e.xclient.message_type = XInternAtom(m.input, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(m.input, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(m.input, static_cast<::Window>(window), False, NoEventMask, &e);
  XSync(m.input, False);
}

void FramingManager::Press(POINT at) { impl_->Button(at, true); }
void FramingManager::Release(POINT at) { impl_->Button(at, false); }
void FramingManager::Click(POINT at) {
  impl_->Button(at, true);
  impl_->Button(at, false);
}

}  // namespace x11peer
