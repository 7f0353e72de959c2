/*
 * Plays another X client for the tests over two connections: one owns or requests the clipboard,
 * the other sends synthetic input, takes focus and grabs, and reads or changes windows'
 * properties. Clipboard work runs on a worker thread that either serves requests until told to
 * stop or makes one request and stores its answer. Methods that start new clipboard work stop that
 * worker first, because both sides use the same connection and fields. One event descriptor tells
 * the caller that a request has ended, another tells the serving loop to end. Input calls run on
 * the caller's thread, and the server handles them in the order they were made.
 */
#include "platform/display/X11PeerClient.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace x11peer {

namespace {

// The longest the peer waits for the program's next step.
constexpr auto kPatience = std::chrono::seconds(10);

// Waits for the next event of the connection, up to the deadline, while the
// stop descriptor stays quiet; false when either ends the wait.
bool NextEvent(::Display* d, XEvent* e, std::chrono::steady_clock::time_point deadline, int stopFd = -1) {
  // Xlib may already have read events into its own queue, where poll on the socket cannot see
  // them, so the queue is checked before each wait. The stop descriptor is looked at only once
  // that queue is empty: events already pending are still handed out after a stop is signalled.
  while (!XPending(d)) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {stopFd, POLLIN, 0}};
    // With no stop descriptor only the first entry is passed, so the entry holding -1 is never
    // looked at.
    poll(fds, stopFd >= 0 ? 2 : 1, static_cast<int>(left.count()));
    if (stopFd >= 0 && (fds[1].revents & POLLIN)) return false;
  }
  XNextEvent(d, e);
  return true;
}

}  // namespace

// While a worker runs, `sel`, `answer` and the transfer fields belong to it; the caller gets them
// back by joining it. `kbd` is never touched by the worker.
struct Peer::Impl {
  ::Display* sel = nullptr;  // the selection's connection (one thread at a time)
  ::Display* kbd = nullptr;  // the keyboard's
  ::Window win = 0;
  ::Window grabWin = 0;  // on kbd: what the peer's pointer grab is held on
  // The server's key repeat before SetKeyRepeat changed it.
  bool repeatKept = false;
  ::Window focusWin = 0;  // on kbd: the peer's window that took the focus
  unsigned repeatDelay = 0, repeatInterval = 0;
  Atom clipboard = 0, targets = 0, incr = 0, property = 0;
  // Becomes readable when a request ends, so a caller can wait on it in its own poll loop.
  int doneFd = -1;
  int stopFd = -1;
  std::thread worker;
  std::atomic<bool> done{false};
  Answer answer;

  // Owning.
  std::string bytes;
  std::vector<Atom> offered;
  // Largest number of bytes sent whole, and also the size of each part beyond that.
  size_t part = 0;
  // The transfer in parts under way: requestor, property, type, offset.
  struct Transfer {
    ::Window requestor = 0;
    Atom property = 0, type = 0;
    size_t offset = 0;
  };
  std::vector<Transfer> transfers;

  Atom A(const char* name) { return XInternAtom(sel, name, False); }
  std::string Name(Atom a) {
    char* n = a ? XGetAtomName(sel, a) : nullptr;
    std::string s = n ? n : "None";
    if (n) XFree(n);
    return s;
  }

  // Appending zero bytes changes nothing in the property, yet the server still reports it with a
  // PropertyNotify that carries its current time. The window must have PropertyChangeMask
  // selected, or the wait would not end.
  Time ServerTime() {
    XChangeProperty(sel, win, property, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent e;
    XWindowEvent(sel, win, PropertyChangeMask, &e);
    return e.xproperty.time;
  }

  bool TakeSelection() {
    XSetSelectionOwner(sel, clipboard, win, ServerTime());
    // The server ignores a claim whose time is older than the last change of owner and reports no
    // error, so the owner is asked for to learn the outcome.
    return XGetSelectionOwner(sel, clipboard) == win;
  }

  // Ends a request in either direction: the requestor learns from a property of None that it was
  // refused. The time and target are copied back so that it can match the answer to its request.
  void Reply(const XSelectionRequestEvent& r, bool ok) {
    XEvent n;
    std::memset(&n, 0, sizeof n);
    n.xselection.type = SelectionNotify;
    n.xselection.requestor = r.requestor;
    n.xselection.selection = r.selection;
    n.xselection.target = r.target;
    n.xselection.time = r.time;
    n.xselection.property = ok ? r.property : None;
    XSendEvent(sel, r.requestor, False, 0, &n);
  }

  // Answers one request in one of four ways: the list of targets, a refusal, the whole data, or
  // the start of a transfer in parts. The property is written before the reply goes out, since the
  // requestor reads it as soon as it is notified.
  void Serve(const XSelectionRequestEvent& r) {
    if (r.target == targets) {
      std::vector<Atom> list = offered;
      list.push_back(targets);
      XChangeProperty(sel, r.requestor, r.property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(list.data()), static_cast<int>(list.size()));
      Reply(r, true);
      return;
    }
    if (std::find(offered.begin(), offered.end(), r.target) == offered.end()) {
      Reply(r, false);
      return;
    }
    // Data that just fits goes whole: with a part size of 4, 4 bytes are sent at once and 5 go in
    // parts.
    if (bytes.size() <= part) {
      XChangeProperty(sel, r.requestor, r.property, r.target, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    } else {
      // Each part is sent when the requestor deletes the previous one, so its property changes
      // must be selected before the reply; otherwise the first deletion could be missed and the
      // transfer would stall.
      XSelectInput(sel, r.requestor, PropertyChangeMask);
      long size = static_cast<long>(bytes.size());
      XChangeProperty(sel, r.requestor, r.property, incr, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&size), 1);
      transfers.push_back(Transfer{r.requestor, r.property, r.target, 0});
    }
    Reply(r, true);
  }

  // Sends one part for each deletion of the transfer's property. For 10 bytes and a part size of 4
  // the parts are 4, 4, 2 and 0 bytes; the empty one tells the requestor that the data is
  // complete, and the transfer is dropped. The deletion of that empty part then matches no
  // transfer and is ignored.
  void NextPart(const XPropertyEvent& p) {
    for (auto it = transfers.begin(); it != transfers.end(); ++it) {
      if (it->requestor != p.window || it->property != p.atom) continue;
      size_t n = std::min(part, bytes.size() - it->offset);
      XChangeProperty(sel, it->requestor, it->property, it->type, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(bytes.data() + it->offset), static_cast<int>(n));
      it->offset += n;
      if (n == 0) transfers.erase(it);
      return;
    }
  }

  void ServeLoop() {
    XEvent e;
    auto forever = std::chrono::steady_clock::now() + std::chrono::hours(1);
    while (NextEvent(sel, &e, forever, stopFd)) {
      // Writing a part also raises a PropertyNotify, with the state for a new value; only
      // deletions may lead to the next part.
      if (e.type == SelectionRequest)
        Serve(e.xselectionrequest);
      else if (e.type == PropertyNotify && e.xproperty.state == PropertyDelete)
        NextPart(e.xproperty);
      XFlush(sel);
    }
  }

  // Reads and deletes our property; false when it is not there.
  bool Read(Atom* type, std::string* out) {
    Atom t = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Reading with deletion is also a signal: in a transfer in parts it asks the owner for the
    // next one. The length counts 32-bit units, so up to 64 MiB are read in one call.
    if (XGetWindowProperty(sel, win, property, 0, 1L << 24, True, AnyPropertyType, &t, &format, &count, &after,
                           &data) != Success || t == None) {
      if (data) XFree(data);
      return false;
    }
    // Xlib hands out 32-bit items as an array of long, whatever the size of long. Where long has 8
    // bytes, three atoms become 24 bytes here, the layout AtomNames and ReadMultiple step through.
    size_t unit = format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1;
    out->assign(reinterpret_cast<const char*>(data), count * unit);
    XFree(data);
    *type = t;
    return true;
  }

  // MULTIPLE: the (target, property) pairs go into our property first.
  std::vector<Atom> pairs;

  // The owner leaves the pairs in our property and sets the property of each target it refused to
  // None. Every pair adds one entry to the answer, in the order asked, so a refused target does
  // not shift those after it.
  void ReadMultiple() {
    Atom type = None;
    std::string list;
    if (!Read(&type, &list)) return;
    for (size_t i = 0; i + 2 * sizeof(long) <= list.size(); i += 2 * sizeof(long)) {
      // The second long of a pair names the property: with 8-byte longs, pairs start at 0, 16, 32
      // and their properties lie at 8, 24, 40.
      long prop = 0;
      std::memcpy(&prop, list.data() + i + sizeof(long), sizeof prop);
      std::string bytes = "(refused)";
      if (prop != None) {
        Atom t = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(sel, win, static_cast<Atom>(prop), 0, 1L << 20, True, AnyPropertyType, &t, &format,
                               &count, &after, &data) == Success && data)
          bytes.assign(reinterpret_cast<const char*>(data), count);
        if (data) XFree(data);
      }
      answer.multiple.push_back(bytes);
    }
  }

  // Makes one request and fills `answer`. With no reply before the deadline `answered` stays
  // false; a refusal sets both `answered` and `refused`.
  void RequestLoop(Atom target) {
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    // A value left by an earlier request must not be taken for this one's. For MULTIPLE the pairs
    // have to be in the property before the conversion is asked for, as the owner reads them from
    // there.
    XDeleteProperty(sel, win, property);
    if (!pairs.empty())
      XChangeProperty(sel, win, property, A("ATOM_PAIR"), 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(pairs.data()), static_cast<int>(pairs.size()));
    XConvertSelection(sel, clipboard, target, property, win, CurrentTime);
    XFlush(sel);
    XEvent e;
    while (NextEvent(sel, &e, deadline)) {
      if (e.type != SelectionNotify) continue;
      answer.answered = true;
      if (!pairs.empty()) {
        if (e.xselection.property == None) answer.refused = true;
        else ReadMultiple();
        return;
      }
      Atom type = None;
      if (e.xselection.property == None || !Read(&type, &answer.bytes)) {
        answer.refused = true;
        return;
      }
      answer.type = Name(type);
      // Type INCR means that the value just read was only an announcement. Reading it deleted it,
      // which has already told the owner to send the first part, so its bytes are discarded here.
      if (type != incr) return;
      answer.incremental = true;
      answer.bytes.clear();
      // The wait starts afresh for every part, so a long transfer may take more than ten seconds
      // in all as long as parts keep coming.
      while (NextEvent(sel, &e, std::chrono::steady_clock::now() + kPatience)) {
        if (e.type != PropertyNotify || e.xproperty.atom != property || e.xproperty.state != PropertyNewValue) continue;
        std::string part;
        // A notification can arrive for a value that an earlier read has already taken; nothing is
        // there then, and that must not pass for the empty part that ends the transfer.
        if (!Read(&type, &part)) continue;
        answer.type = Name(type);
        if (part.empty()) return;
        // In UTF-8 a byte of the form 10xxxxxx continues a character. If C3 A9 is cut in the
        // middle, the next part begins with A9, and A9 & C0 is 80: the owner split a character.
        if ((static_cast<unsigned char>(part[0]) & 0xC0) == 0x80) answer.partSplitCharacter = true;
        answer.bytes += part;
      }
      answer.answered = false;  // the parts stopped coming
      return;
    }
  }

  // Asks for `target` from the worker thread; MULTIPLE asks for each of
  // `multiple` into a property of its own.
  void Start(const std::string& target, const std::vector<std::string>& multiple) {
    // The previous worker has to be gone before the answer and pairs it uses are reset. The atoms
    // are also interned before the new thread starts, so the two threads do not use the connection
    // at once.
    StopWorker();
    answer = Answer{};
    done = false;
    pairs.clear();
    for (size_t i = 0; i < multiple.size(); ++i) {
      pairs.push_back(A(multiple[i].c_str()));
      pairs.push_back(A(("PEER_PART_" + std::to_string(i)).c_str()));
    }
    Atom t = A(target.c_str());
    worker = std::thread([this, t] {
      RequestLoop(t);
      Finish();
    });
  }

  // The flag is set before the descriptor is written, so whoever wakes on the descriptor finds
  // RequestDone true.
  void Finish() {
    done = true;
    uint64_t one = 1;
    (void)!write(doneFd, &one, sizeof one);
  }

  // Only the serving loop watches the stop descriptor. A request under way is not cut short: the
  // join waits until it is answered or its patience runs out. The descriptor is drained
  // afterwards, or the next serving loop would stop at once.
  void StopWorker() {
    if (!worker.joinable()) return;
    uint64_t one = 1;
    (void)!write(stopFd, &one, sizeof one);
    worker.join();
    uint64_t drain;
    (void)!read(stopFd, &drain, sizeof drain);
  }
};

// Opens both connections and makes the unseen window that owns selections and receives answers. An
// InputOnly window is enough, since it can hold properties and report their changes. Failure to
// connect is told by Ok, which must be checked before anything else is called.
Peer::Peer() : impl_(std::make_unique<Impl>()) {
  XInitThreads();
  Impl& m = *impl_;
  m.sel = XOpenDisplay(nullptr);
  m.kbd = XOpenDisplay(nullptr);
  // Non-blocking, so that draining a descriptor nobody has written returns at once.
  m.doneFd = eventfd(0, EFD_NONBLOCK);
  m.stopFd = eventfd(0, EFD_NONBLOCK);
  if (!m.sel) return;
  XSetWindowAttributes a;
  std::memset(&a, 0, sizeof a);
  a.event_mask = PropertyChangeMask;
  m.win = XCreateWindow(m.sel, DefaultRootWindow(m.sel), 0, 0, 1, 1, 0, 0, InputOnly, CopyFromParent, CWEventMask, &a);
  m.clipboard = m.A("CLIPBOARD");
  m.targets = m.A("TARGETS");
  m.incr = m.A("INCR");
  m.property = m.A("PEER_SELECTION");
}

// The worker is joined before its connection is closed. The key repeat belongs to the server and
// would outlast this client, so the rate found at first is put back while the keyboard's
// connection is still open.
Peer::~Peer() {
  Impl& m = *impl_;
  m.StopWorker();
  if (m.sel) XCloseDisplay(m.sel);
  if (m.kbd && m.focusWin) XDestroyWindow(m.kbd, m.focusWin);
  if (m.kbd && m.repeatKept) XkbSetAutoRepeatRate(m.kbd, XkbUseCoreKbd, m.repeatDelay, m.repeatInterval);
  if (m.kbd) XCloseDisplay(m.kbd);
  close(m.doneFd);
  close(m.stopFd);
}

bool Peer::Ok() const { return impl_->sel && impl_->kbd; }

// The worker is stopped before the data it serves is replaced. A request that arrives between
// taking the selection and starting the thread waits in the connection's queue and is served then.
bool Peer::Own(std::string bytes, std::vector<std::string> targets, size_t part) {
  Impl& m = *impl_;
  m.StopWorker();
  m.bytes = std::move(bytes);
  m.part = part;
  m.offered.clear();
  for (const std::string& t : targets) m.offered.push_back(m.A(t.c_str()));
  if (!m.TakeSelection()) return false;
  m.worker = std::thread([&m] { m.ServeLoop(); });
  return true;
}

// Owns the clipboard with no thread to answer, so a program that asks for it gets neither data nor
// a refusal.
bool Peer::OwnSilently() {
  impl_->StopWorker();
  return impl_->TakeSelection();
}

// Stops answering but keeps the ownership.
void Peer::Silence() { impl_->StopWorker(); }

void Peer::StartRequest(const std::string& target) { impl_->Start(target, {}); }

void Peer::StartMultipleRequest(const std::vector<std::string>& targets) { impl_->Start("MULTIPLE", targets); }

int Peer::DoneFd() const { return impl_->doneFd; }
bool Peer::RequestDone() const { return impl_->done; }

// Belongs after a started request: it waits for the worker without telling it to stop, and the
// answer is read only after the join, so it needs no lock.
Answer Peer::TakeAnswer() {
  Impl& m = *impl_;
  if (m.worker.joinable()) m.worker.join();
  uint64_t drain;
  (void)!read(m.doneFd, &drain, sizeof drain);
  return m.answer;
}

std::vector<std::string> Peer::AtomNames(const std::string& longs) {
  std::vector<std::string> names;
  for (size_t i = 0; i + sizeof(long) <= longs.size(); i += sizeof(long)) {
    long atom = 0;
    std::memcpy(&atom, longs.data() + i, sizeof atom);
    names.push_back(impl_->Name(static_cast<Atom>(atom)));
  }
  return names;
}

// Presses and releases one key. A keysym found on the key's shifted level needs `shift` set by the
// caller, as the key code alone does not tell the level.
void Peer::Type(unsigned long keysym, bool shift) {
  ::Display* d = impl_->kbd;
  KeyCode code = XKeysymToKeycode(d, keysym);
  if (!code) {
    // A free key code takes the keysym (the server tells every client).
    int min = 0, max = 0, per = 0;
    XDisplayKeycodes(d, &min, &max);
    KeySym* map = XGetKeyboardMapping(d, static_cast<KeyCode>(min), max - min + 1, &per);
    // Looks from the highest code down for a key with no keysym on any level. The map holds `per`
    // entries for each key: with 4 of them, the key at min + 2 has entries 8 to 11.
    for (int k = max; k >= min && !code; --k) {
      bool empty = true;
      for (int i = 0; i < per; ++i) empty = empty && map[(k - min) * per + i] == NoSymbol;
      if (empty) code = static_cast<KeyCode>(k);
    }
    XFree(map);
    KeySym sym = keysym;
    XChangeKeyboardMapping(d, code, 1, &sym, 1);
    XSync(d, False);
  }
  KeyCode shiftCode = XKeysymToKeycode(d, XK_Shift_L);
  if (shift) XTestFakeKeyEvent(d, shiftCode, True, CurrentTime);
  XTestFakeKeyEvent(d, code, True, CurrentTime);
  XTestFakeKeyEvent(d, code, False, CurrentTime);
  if (shift) XTestFakeKeyEvent(d, shiftCode, False, CurrentTime);
  XFlush(d);
}

// Queues all the keys and returns without waiting for them. The server holds back this
// connection's later requests for each delay, so the delays add up: with 0, 30 and 80 ms the third
// key goes down about 110 ms after the first. Every keysym must already be on the keyboard, as
// none is mapped here.
void Peer::TypeTimed(const std::vector<TimedKey>& keys) {
  ::Display* d = impl_->kbd;
  for (const TimedKey& k : keys) {
    const KeyCode code = XKeysymToKeycode(d, k.keysym);
    XTestFakeKeyEvent(d, code, True, k.afterMs);
    XTestFakeKeyEvent(d, code, False, 0);
  }
  XFlush(d);
}

void Peer::PressKey(unsigned long keysym, bool down) {
  ::Display* d = impl_->kbd;
  XTestFakeKeyEvent(d, XKeysymToKeycode(d, keysym), down ? True : False, CurrentTime);
  XSync(d, False);
}

// Returns before the key is let go. Whatever is sent on this connection afterwards waits behind
// the release, so a key typed next comes after it.
void Peer::ReleaseKeyAfter(unsigned long keysym, unsigned afterMs) {
  ::Display* d = impl_->kbd;
  XTestFakeKeyEvent(d, XKeysymToKeycode(d, keysym), False, afterMs);
  XFlush(d);
}

void Peer::SetKeyRepeat(unsigned delayMs, unsigned intervalMs) {
  ::Display* d = impl_->kbd;
  if (!impl_->repeatKept) {
    // Only the first call keeps the rate; a second one would otherwise save the peer's own setting
    // as the one to restore.
    impl_->repeatKept = XkbGetAutoRepeatRate(d, XkbUseCoreKbd, &impl_->repeatDelay, &impl_->repeatInterval);
  }
  XkbSetAutoRepeatRate(d, XkbUseCoreKbd, delayMs, intervalMs);
  XSync(d, False);
}

// Takes key codes, not keysyms, and lets go in reverse: for 50 and 24 the order is 50 down, 24
// down, 24 up, 50 up, so the first key is held around the rest.
void Peer::TypeChord(const std::vector<unsigned>& keycodes) {
  ::Display* d = impl_->kbd;
  for (unsigned code : keycodes) XTestFakeKeyEvent(d, code, True, CurrentTime);
  for (auto it = keycodes.rbegin(); it != keycodes.rend(); ++it) XTestFakeKeyEvent(d, *it, False, CurrentTime);
  XSync(d, False);
}

bool Peer::GrabKeyboard() {
  ::Display* d = impl_->kbd;
  const int result = XGrabKeyboard(d, DefaultRootWindow(d), False, GrabModeAsync, GrabModeAsync, CurrentTime);
  XSync(d, False);
  return result == GrabSuccess;
}

void Peer::UngrabKeyboard() {
  XUngrabKeyboard(impl_->kbd, CurrentTime);
  XSync(impl_->kbd, False);
}

// Coordinates are those of the root window; -1 means the screen the pointer is on.
void Peer::MovePointer(int x, int y) {
  XTestFakeMotionEvent(impl_->kbd, -1, x, y, CurrentTime);
  XSync(impl_->kbd, False);
}

void Peer::Click(int x, int y) {
  XTestFakeMotionEvent(impl_->kbd, -1, x, y, CurrentTime);
  XTestFakeButtonEvent(impl_->kbd, 1, True, CurrentTime);
  XTestFakeButtonEvent(impl_->kbd, 1, False, CurrentTime);
  XSync(impl_->kbd, False);
}

// Gives the keyboard to a window of the peer's own, made on the first call and kept for later
// ones.
void Peer::TakeFocus() {
  ::Display* d = impl_->kbd;
  if (!impl_->focusWin) {
    impl_->focusWin = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 40, 40, 0, 0, 0);
    XSelectInput(d, impl_->focusWin, StructureNotifyMask | PropertyChangeMask);
    XMapWindow(d, impl_->focusWin);
    XEvent e;
    // The server refuses the focus to a window that is not viewable, so the map has to be reported
    // first.
    do XWindowEvent(d, impl_->focusWin, StructureNotifyMask, &e);
    while (e.type != MapNotify);
  }
  // A user turns to another program at least a moment after the last key or
  // click (the server counts milliseconds): the server's clock goes on past
  // the time of everything done so far.
  const Atom probe = XInternAtom(d, "LUMIVO_PEER_TIME", False);
  auto now = [&] {
    XChangeProperty(d, impl_->focusWin, probe, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent e;
    do XWindowEvent(d, impl_->focusWin, PropertyChangeMask, &e);
    while (e.xproperty.atom != probe);
    return e.xproperty.time;
  };
  const Time before = now();
  // The server drops a focus request only when its time is earlier than the last focus change; one
  // of the same millisecond would still win. Each turn is a round trip, repeated until the clock
  // moves, say from 5000 to 5001.
  while (now() == before) {
  }
  XSetInputFocus(d, impl_->focusWin, RevertToPointerRoot, CurrentTime);
  XSync(d, False);
}

// The result need not be a window: 0 (None) means no focus and 1 (PointerRoot) that it follows the
// pointer.
unsigned long Peer::FocusWindow() {
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(impl_->kbd, &focus, &revert);
  return focus;
}

// Returns once the server has handled everything sent on this connection, including the delays of
// keys queued by TypeTimed.
void Peer::Sync() { XSync(impl_->kbd, False); }

bool Peer::GrabPointer() {
  ::Display* d = impl_->kbd;
  if (!impl_->grabWin) {
    XSetWindowAttributes a;
    std::memset(&a, 0, sizeof a);
    // A window manager does not intercept the mapping of such a window, so it is on the screen
    // after the sync. A pointer grab fails on a window that is not viewable.
    a.override_redirect = True;
    impl_->grabWin = XCreateWindow(d, DefaultRootWindow(d), 0, 0, 4, 4, 0, CopyFromParent, InputOutput, CopyFromParent,
                                   CWOverrideRedirect, &a);
    XMapWindow(d, impl_->grabWin);
    XSync(d, False);
  }
  const int result = XGrabPointer(d, impl_->grabWin, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None,
                                  CurrentTime);
  XSync(d, False);
  return result == GrabSuccess;
}

void Peer::UngrabPointer() {
  XUngrabPointer(impl_->kbd, CurrentTime);
  XSync(impl_->kbd, False);
}

void Peer::Unmap(unsigned long window) {
  XUnmapWindow(impl_->kbd, static_cast<::Window>(window));
  XSync(impl_->kbd, False);
}

// Writes the state straight into the property, as a window manager does, and replaces the whole
// list. An empty list leaves an empty property, whereas `remove` deletes it.
void Peer::SetNetState(unsigned long window, const std::vector<std::string>& states, bool remove) {
  ::Display* d = impl_->kbd;
  const Atom netState = XInternAtom(d, "_NET_WM_STATE", False);
  if (remove) {
    XDeleteProperty(d, static_cast<::Window>(window), netState);
  } else {
    std::vector<Atom> atoms;
    for (const std::string& s : states) atoms.push_back(XInternAtom(d, s.c_str(), False));
    XChangeProperty(d, static_cast<::Window>(window), netState, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
  }
  XSync(d, False);
}

// Width and height must be positive: X has no windows of size zero, and a negative value would
// turn into a huge unsigned one.
void Peer::Configure(unsigned long window, int x, int y, int width, int height) {
  XMoveResizeWindow(impl_->kbd, static_cast<::Window>(window), x, y, static_cast<unsigned>(width),
                    static_cast<unsigned>(height));
  XSync(impl_->kbd, False);
}

void Peer::Iconify(unsigned long window) {
  ::Display* d = impl_->kbd;
  const Atom wmState = XInternAtom(d, "WM_STATE", False);
  long state[2] = {IconicState, None};
  // The state is written before the unmap, so a program that reacts to the unmapping already finds
  // the window marked as iconic.
  XChangeProperty(d, static_cast<::Window>(window), wmState, wmState, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(state), 2);
  XUnmapWindow(d, static_cast<::Window>(window));
  XSync(d, False);
}

// Viewable means that the window and all its ancestors are mapped, so a mapped window in an
// unmapped frame gives false.
bool Peer::Viewable(unsigned long window) {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(impl_->kbd, static_cast<::Window>(window), &attributes) &&
         attributes.map_state == IsViewable;
}

// The sizes mean something only when `minSize` or `maxSize` is set, and the function bits only
// when `functions` is.
Peer::ManagerHints Peer::Hints(unsigned long window) {
  ::Display* d = impl_->kbd;
  ManagerHints out;
  XSizeHints size;
  long supplied = 0;
  if (XGetWMNormalHints(d, static_cast<::Window>(window), &size, &supplied)) {
    out.minSize = (size.flags & PMinSize) != 0;
    out.maxSize = (size.flags & PMaxSize) != 0;
    out.minWidth = size.min_width;
    out.minHeight = size.min_height;
    out.maxWidth = size.max_width;
    out.maxHeight = size.max_height;
  }
  Atom motif = XInternAtom(d, "_MOTIF_WM_HINTS", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, static_cast<::Window>(window), motif, 0, 5, False, motif, &type, &format, &count, &after,
                         &data) == Success &&
      data && format == 32 && count >= 3) {
    const auto* v = reinterpret_cast<const long*>(data);
    // The first long says which of the others count: bit 1 for the functions, bit 2 for the
    // decorations. With 3, 44, 0 the functions are 4, 8 and 32 and no decorations are asked for.
    // Without bit 2 `decorations` keeps its default.
    out.functions = (v[0] & 1) != 0;
    out.functionBits = v[1];
    if (v[0] & 2) out.decorations = v[2];
  }
  if (data) XFree(data);
  return out;
}

// Gives the names in the property's own order, at most 16 of them, and an empty list when the
// property is absent.
std::vector<std::string> Peer::WindowTypes(unsigned long window) {
  ::Display* d = impl_->kbd;
  std::vector<std::string> names;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, static_cast<::Window>(window), XInternAtom(d, "_NET_WM_WINDOW_TYPE", False), 0, 16, False,
                         XA_ATOM, &type, &format, &count, &after, &data) == Success &&
      data && format == 32) {
    const auto* atoms = reinterpret_cast<const long*>(data);
    for (unsigned long i = 0; i < count; ++i) {
      char* n = XGetAtomName(d, static_cast<Atom>(atoms[i]));
      names.push_back(n ? n : "");
      if (n) XFree(n);
    }
  }
  if (data) XFree(data);
  return names;
}

}  // namespace x11peer
