/*
 * Plays the source side of an XDND file drag against another window, on its own X connection and
 * worker thread, so the caller's thread stays free to run the target's message loop. StartDrop
 * launches Run, which announces the drag, waits for the target's status, then either leaves or
 * drops and serves the list until the target reports that it finished. The worker fills the result
 * while it runs; the done flag and the event descriptor tell of its end, and TakeResult joins
 * before it copies.
 */
#include "platform/display/X11DropSource.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace x11drop {

namespace {
// One limit for the whole exchange, not for each event. A silent target ends the run with the
// later result flags still false.
constexpr auto kPatience = std::chrono::seconds(10);
}  // namespace

struct Source::Impl {
  ::Display* dpy = nullptr;
  ::Window win = 0;
  Atom aware = 0, enter = 0, position = 0, status = 0, leave = 0, drop = 0, finished = 0, selection = 0,
       actionCopy = 0, uriList = 0;
  int doneFd = -1;
  std::thread worker;
  std::atomic<bool> done{false};
  Result result;

  void Send(::Window target, Atom type, long l1, long l2, long l3, long l4) {
    XEvent e;
    std::memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.display = dpy;
    e.xclient.window = target;
    e.xclient.message_type = type;
    // Format 32 data is passed to Xlib as longs, even where a long has 64 bits. The first slot
    // names the source window in each message sent here.
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(win);
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent(dpy, target, False, NoEventMask, &e);
    // Needed above all for the leave message, after which Run makes no further Xlib call that
    // would send the buffer.
    XFlush(dpy);
  }

  // The next event, up to the deadline; false when it passed.
  bool Next(XEvent* e, std::chrono::steady_clock::time_point deadline) {
    // Asks Xlib first, because an event already read into its queue no longer makes the socket
    // readable and poll would sleep past it. The result of poll is not needed: the loop checks
    // both queue and clock again.
    while (!XPending(dpy)) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{ConnectionNumber(dpy), POLLIN, 0};
      poll(&p, 1, static_cast<int>(left.count()));
    }
    XNextEvent(dpy, e);
    return true;
  }

  void Answer(const XSelectionRequestEvent& r, const std::string& list) {
    XEvent n;
    std::memset(&n, 0, sizeof n);
    n.xselection.type = SelectionNotify;
    n.xselection.requestor = r.requestor;
    n.xselection.selection = r.selection;
    n.xselection.target = r.target;
    n.xselection.time = r.time;
    // None tells the requestor that the conversion was refused; it stays for any target but the
    // URI list. For the list, the property is written before the notice that points to it.
    n.xselection.property = None;
    if (r.target == uriList) {
      result.listAsked = true;
      XChangeProperty(dpy, r.requestor, r.property, uriList, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(list.data()), static_cast<int>(list.size()));
      n.xselection.property = r.property;
    }
    XSendEvent(dpy, r.requestor, False, NoEventMask, &n);
    XFlush(dpy);
  }

  void Run(::Window target, int x, int y, std::string list) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, target, aware, 0, 1, False, XA_ATOM, &type, &format, &count, &after, &data) ==
            Success &&
        data && count == 1)
      result.aware = true;
    if (data) XFree(data);

    // Owned before the target hears of the drag, so that it can ask for the data.
    XSetSelectionOwner(dpy, selection, win, CurrentTime);
    // The top byte carries the protocol version, 5. The low bit stays clear because the one type
    // offered fits in the message itself.
    Send(target, enter, 5L << 24, static_cast<long>(uriList), 0, 0);
    // Root coordinates share one value, x in the high half: (300, 200) gives 0x012C00C8. The
    // packing holds for y from 0 to 65535.
    Send(target, position, 0, (static_cast<long>(x) << 16) | y, CurrentTime, static_cast<long>(actionCopy));
    XEvent e;
    while (!result.statusCame && Next(&e, deadline)) {
      if (e.type == ClientMessage && e.xclient.message_type == status) {
        result.statusCame = true;
        result.accepted = (e.xclient.data.l[1] & 1) != 0;
      }
    }
    // Covers a refusal and a status that never came.
    if (!result.accepted) {
      Send(target, leave, 0, 0, 0, 0);
      return;
    }
    Send(target, drop, 0, CurrentTime, 0, 0);
    while (!result.finished && Next(&e, deadline)) {
      if (e.type == SelectionRequest) Answer(e.xselectionrequest, list);
      if (e.type == ClientMessage && e.xclient.message_type == finished) {
        result.finished = true;
        result.finishedAccepted = (e.xclient.data.l[1] & 1) != 0;
      }
    }
  }
};

Source::Source() : impl_(std::make_unique<Impl>()) {
  Impl& m = *impl_;
  m.dpy = XOpenDisplay(nullptr);
  if (!m.dpy) return;
  m.win = XCreateSimpleWindow(m.dpy, DefaultRootWindow(m.dpy), -10, -10, 1, 1, 0, 0, 0);
  auto A = [&](const char* n) { return XInternAtom(m.dpy, n, False); };
  m.aware = A("XdndAware");
  m.enter = A("XdndEnter");
  m.position = A("XdndPosition");
  m.status = A("XdndStatus");
  m.leave = A("XdndLeave");
  m.drop = A("XdndDrop");
  m.finished = A("XdndFinished");
  m.selection = A("XdndSelection");
  m.actionCopy = A("XdndActionCopy");
  m.uriList = A("text/uri-list");
  // Non-blocking, so that TakeResult returns even when no run has signalled.
  m.doneFd = eventfd(0, EFD_NONBLOCK);
  XFlush(m.dpy);
}

Source::~Source() {
  // Joined before anything is closed, since Run uses the connection and the worker writes to the
  // descriptor.
  if (impl_->worker.joinable()) impl_->worker.join();
  if (impl_->dpy) XCloseDisplay(impl_->dpy);
  if (impl_->doneFd >= 0) close(impl_->doneFd);
}

bool Source::Ok() const { return impl_->dpy != nullptr; }

void Source::StartDrop(unsigned long target, int rootX, int rootY, std::string uriList) {
  if (impl_->worker.joinable()) impl_->worker.join();
  impl_->done = false;
  impl_->result = Result{};
  impl_->worker = std::thread([this, target, rootX, rootY, list = std::move(uriList)]() mutable {
    impl_->Run(static_cast<::Window>(target), rootX, rootY, std::move(list));
    // Set before the write, so whoever wakes on the descriptor finds Done already true.
    impl_->done = true;
    std::uint64_t one = 1;
    [[maybe_unused]] auto n = write(impl_->doneFd, &one, sizeof one);
  });
}

int Source::DoneFd() const { return impl_->doneFd; }
bool Source::Done() const { return impl_->done; }

Result Source::TakeResult() {
  if (impl_->worker.joinable()) impl_->worker.join();
  std::uint64_t v;
  // Resets the counter, or the descriptor would still be readable when the next drop starts.
  [[maybe_unused]] auto n = read(impl_->doneFd, &v, sizeof v);
  return impl_->result;
}

}  // namespace x11drop
