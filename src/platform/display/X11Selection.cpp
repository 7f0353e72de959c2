// The CLIPBOARD selection of the X11 display (see X11Native.h): owning it for
// the program's copies, asking its owner for pastes, and the ICCCM's
// incremental transfers both ways. No program header but WinTypes.h and the
// display's own Xlib-side headers may come here.
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "platform/display/X11Connection.h"

namespace xnative {

namespace {

// Another client took the selection (transfers under way keep their text).
void Disown(Selection& s) {
  s.owned = false;
  s.utf8.reset();
  s.latin1.reset();
}

bool ServesTransfer(const Connection* c, ::Window w) {
  return std::any_of(c->sel.transfers.begin(), c->sel.transfers.end(),
                     [&](const Transfer& t) { return t.requestor == w; });
}

// Whether an event is selection traffic, served whenever it comes.
bool IsSelectionTraffic(const Connection* c, const XEvent& e) {
  switch (e.type) {
    case SelectionRequest: return e.xselectionrequest.owner == c->sel.window;
    case SelectionClear: return e.xselectionclear.window == c->sel.window;
    case PropertyNotify: return e.xproperty.state == PropertyDelete && ServesTransfer(c, e.xproperty.window);
    case DestroyNotify: return ServesTransfer(c, e.xdestroywindow.window);
    default: return false;
  }
}

// What a wait takes from the queue: selection traffic, and the notices that
// come to our own window (the awaited one among them).
Bool TakenByWait(::Display*, XEvent* e, XPointer arg) {
  const auto* c = reinterpret_cast<const Connection*>(arg);
  if (IsSelectionTraffic(c, *e)) return True;
  return e->xany.window == c->sel.window && (e->type == SelectionNotify || e->type == PropertyNotify);
}

// Waits for the notice on our window that `done` accepts, serving selection
// traffic meanwhile; other notices on our window are older steps and are
// dropped, every other event stays queued for the event loop. False when
// the selection timeout passes without it.
template <class Done>
bool Await(Connection* c, XEvent* out, Done done) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(c->sel.timeoutMs);
  for (;;) {
    XEvent e;
    while (XCheckIfEvent(c->dpy, &e, &TakenByWait, reinterpret_cast<XPointer>(c))) {
      if (HandleSelectionEvent(c, e)) continue;
      if (done(e)) {
        *out = e;
        return true;
      }
    }
    XFlush(c->dpy);
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    // Another thread's round trip may read our events into the queue without
    // the descriptor waking us: look again at least every 50 ms.
    pollfd p{ConnectionNumber(c->dpy), POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(std::min<long long>(left, 50))) < 0 && errno != EINTR) return false;
  }
}

// Reads a property of a window whole (in pieces where it is large) and
// deletes it; false when the window has no such property.
bool ReadProperty(Connection* c, ::Window w, Atom property, Atom* type, int* format, std::string* bytes) {
  bytes->clear();
  long offset = 0;
  for (;;) {
    Atom t = None;
    int f = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(c->dpy, w, property, offset, 1L << 20, False, AnyPropertyType, &t, &f, &count, &after,
                           &data) != Success)
      return false;
    if (t == None) {
      if (data) XFree(data);
      return false;
    }
    // Items of format 32 come as longs, of 16 as shorts.
    size_t unit = f == 32 ? sizeof(long) : f == 16 ? sizeof(short) : 1;
    if (data) bytes->append(reinterpret_cast<const char*>(data), count * unit);
    if (data) XFree(data);
    *type = t;
    *format = f;
    if (after == 0) break;
    offset += static_cast<long>(count * static_cast<unsigned long>(f / 8) / 4);  // in 32-bit units
  }
  XDeleteProperty(c->dpy, w, property);
  return true;
}

void EndTransfer(Connection* c, std::list<Transfer>::iterator it) {
  ::Window requestor = it->requestor;
  c->sel.transfers.erase(it);
  if (!ServesTransfer(c, requestor)) XSelectInput(c->dpy, requestor, NoEventMask);
}

// The requestor took the last part: the next one, or the empty one that ends it.
void SendNextPart(Connection* c, std::list<Transfer>::iterator it) {
  Transfer& t = *it;
  size_t n = std::min(c->sel.maxPart, t.data->size() - t.offset);
  // Parts of UTF-8 end between characters: some requestors decode each part
  // on its own.
  if (t.type == c->utf8)
    while (n > 0 && t.offset + n < t.data->size() && (static_cast<unsigned char>((*t.data)[t.offset + n]) & 0xC0) == 0x80)
      --n;
  XChangeProperty(c->dpy, t.requestor, t.property, t.type, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(t.data->data() + t.offset), static_cast<int>(n));
  t.offset += n;
  if (n == 0) EndTransfer(c, it);
}

// Puts what `target` asks for into the requestor's property; false when we
// have nothing of that kind.
bool Answer(Connection* c, ::Window requestor, Atom target, Atom property) {
  Selection& s = c->sel;
  if (target == s.targets) {
    std::vector<Atom> offered{s.targets, s.timestamp, s.multiple, c->utf8, s.text};
    if (s.latin1) offered.push_back(XA_STRING);
    XChangeProperty(c->dpy, requestor, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(offered.data()), static_cast<int>(offered.size()));
    return true;
  }
  if (target == s.timestamp) {
    long since = static_cast<long>(s.ownedSince);
    XChangeProperty(c->dpy, requestor, property, XA_INTEGER, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&since), 1);
    return true;
  }
  std::shared_ptr<const std::string> data;
  Atom type = None;
  if (target == c->utf8 || target == s.text) {
    data = s.utf8;
    type = c->utf8;
  } else if (target == XA_STRING) {
    data = s.latin1;
    type = XA_STRING;
  }
  if (!data) return false;
  if (data->size() <= s.maxPart) {
    XChangeProperty(c->dpy, requestor, property, type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data->data()), static_cast<int>(data->size()));
    return true;
  }
  // Too large for one request: in parts, each when the requestor deleted the one before.
  for (auto it = s.transfers.begin(); it != s.transfers.end(); ++it)
    if (it->requestor == requestor && it->property == property) {
      s.transfers.erase(it);
      break;
    }
  XSelectInput(c->dpy, requestor, PropertyChangeMask | StructureNotifyMask);
  long size = static_cast<long>(data->size());
  XChangeProperty(c->dpy, requestor, property, s.incr, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&size),
                  1);
  s.transfers.push_back(Transfer{requestor, property, type, std::move(data), 0});
  return true;
}

// MULTIPLE: the requestor's property lists (target, property) pairs; a pair
// we cannot answer gets None as its property.
bool AnswerMultiple(Connection* c, ::Window requestor, Atom property) {
  Atom type = None;
  int format = 0;
  std::string bytes;
  if (!ReadProperty(c, requestor, property, &type, &format, &bytes) || format != 32) return false;
  std::vector<Atom> pairs(bytes.size() / sizeof(long));
  std::memcpy(pairs.data(), bytes.data(), pairs.size() * sizeof(long));
  for (size_t i = 0; i + 1 < pairs.size(); i += 2)
    if (pairs[i] == c->sel.multiple || !pairs[i + 1] || !Answer(c, requestor, pairs[i], pairs[i + 1])) pairs[i + 1] = None;
  XChangeProperty(c->dpy, requestor, property, c->sel.atomPair, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(pairs.data()), static_cast<int>(pairs.size()));
  return true;
}

void AnswerRequest(Connection* c, const XSelectionRequestEvent& r) {
  Selection& s = c->sel;
  XEvent reply;
  std::memset(&reply, 0, sizeof reply);
  reply.xselection.type = SelectionNotify;
  reply.xselection.display = c->dpy;
  reply.xselection.requestor = r.requestor;
  reply.xselection.selection = r.selection;
  reply.xselection.target = r.target;
  reply.xselection.time = r.time;
  reply.xselection.property = None;
  // A request from before we took the selection is for the owner of then.
  bool current = r.time == CurrentTime || s.ownedSince == CurrentTime || r.time >= s.ownedSince;
  Atom property = r.property != None ? r.property : r.target;  // obsolete requestors give none
  if (r.selection == s.clipboard && s.owned && current) {
    bool answered = r.target == s.multiple ? r.property != None && AnswerMultiple(c, r.requestor, r.property)
                                           : Answer(c, r.requestor, r.target, property);
    if (answered) reply.xselection.property = property;
  }
  XSendEvent(c->dpy, r.requestor, False, NoEventMask, &reply);
  XFlush(c->dpy);
}

enum class Conversion { Got, Refused, Failed };

// Asks the owner for the selection as `target` and reads the answer, in
// parts when the owner sends it so.
Conversion Convert(Connection* c, Atom selection, Atom target, Time time, Atom* type, std::string* bytes) {
  Selection& s = c->sel;
  XDeleteProperty(c->dpy, s.window, s.property);
  XConvertSelection(c->dpy, selection, target, s.property, s.window, time);
  XEvent e;
  if (!Await(c, &e, [&](const XEvent& x) {
        return x.type == SelectionNotify && x.xselection.selection == selection && x.xselection.target == target;
      }))
    return Conversion::Failed;
  int format = 0;
  if (e.xselection.property == None || !ReadProperty(c, s.window, s.property, type, &format, bytes))
    return Conversion::Refused;
  if (*type != s.incr) return Conversion::Got;
  // Deleting the INCR property asked for the first part; each part is put
  // there after we deleted the one before, and an empty one ends it.
  bytes->clear();
  for (;;) {
    if (!Await(c, &e, [&](const XEvent& x) {
          return x.type == PropertyNotify && x.xproperty.atom == s.property && x.xproperty.state == PropertyNewValue;
        }))
      return Conversion::Failed;
    std::string part;
    if (!ReadProperty(c, s.window, s.property, type, &format, &part)) continue;
    if (part.empty()) return Conversion::Got;
    bytes->append(part);
  }
}

Conversion Convert(Connection* c, Atom target, Atom* type, std::string* bytes) {
  return Convert(c, c->sel.clipboard, target, CurrentTime, type, bytes);
}

}  // namespace

Time ServerTime(Connection* c) {
  Selection& s = c->sel;
  XChangeProperty(c->dpy, s.window, s.timeProbe, XA_STRING, 8, PropModeAppend, nullptr, 0);
  XEvent e;
  bool got = Await(c, &e, [&](const XEvent& x) { return x.type == PropertyNotify && x.xproperty.atom == s.timeProbe; });
  return got ? e.xproperty.time : CurrentTime;
}


bool RequestSelection(Connection* c, Atom selection, Atom target, Time time, std::string* bytes) {
  Atom type = None;
  return Convert(c, selection, target, time, &type, bytes) == Conversion::Got;
}

void OpenSelection(Connection* c) {
  Selection& s = c->sel;
  XSetWindowAttributes a;
  std::memset(&a, 0, sizeof a);
  a.event_mask = PropertyChangeMask;
  s.window = XCreateWindow(c->dpy, c->root, -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent, CWEventMask, &a);
  s.clipboard = XInternAtom(c->dpy, "CLIPBOARD", False);
  s.targets = XInternAtom(c->dpy, "TARGETS", False);
  s.timestamp = XInternAtom(c->dpy, "TIMESTAMP", False);
  s.multiple = XInternAtom(c->dpy, "MULTIPLE", False);
  s.text = XInternAtom(c->dpy, "TEXT", False);
  s.incr = XInternAtom(c->dpy, "INCR", False);
  s.atomPair = XInternAtom(c->dpy, "ATOM_PAIR", False);
  s.property = XInternAtom(c->dpy, "LUMIVO_SELECTION", False);
  s.timeProbe = XInternAtom(c->dpy, "LUMIVO_TIME", False);
  // A request may carry XMaxRequestSize four-byte units, less its header.
  s.maxPart = std::min<size_t>(static_cast<size_t>(XMaxRequestSize(c->dpy)) * 4 - 100, 256 * 1024);
}

void CloseSelection(Connection* c) {
  // Destroying the owner window gives up the selection.
  if (c->sel.window) XDestroyWindow(c->dpy, c->sel.window);
  c->sel = Selection{};
}

bool HandleSelectionEvent(Connection* c, XEvent& e) {
  if (!IsSelectionTraffic(c, e)) return false;
  Selection& s = c->sel;
  switch (e.type) {
    case SelectionRequest: AnswerRequest(c, e.xselectionrequest); break;
    case SelectionClear:
      if (e.xselectionclear.selection == s.clipboard) Disown(s);
      break;
    case PropertyNotify:
      for (auto it = s.transfers.begin(); it != s.transfers.end(); ++it)
        if (it->requestor == e.xproperty.window && it->property == e.xproperty.atom) {
          SendNextPart(c, it);
          break;
        }
      break;
    case DestroyNotify:
      s.transfers.remove_if([&](const Transfer& t) { return t.requestor == e.xdestroywindow.window; });
      break;
    default: break;
  }
  XFlush(c->dpy);
  return true;
}

bool OwnClipboard(Connection* c, std::string utf8, std::optional<std::string> latin1) {
  Selection& s = c->sel;
  Time now = ServerTime(c);
  XSetSelectionOwner(c->dpy, s.clipboard, s.window, now);
  if (XGetSelectionOwner(c->dpy, s.clipboard) != s.window) return false;
  s.owned = true;
  s.ownedSince = now;
  s.utf8 = std::make_shared<const std::string>(std::move(utf8));
  s.latin1 = latin1 ? std::make_shared<const std::string>(std::move(*latin1)) : nullptr;
  return true;
}

bool OwnsClipboard(Connection* c) {
  Selection& s = c->sel;
  // The notice of a loss may still be on its way: the server knows.
  if (s.owned && XGetSelectionOwner(c->dpy, s.clipboard) != s.window) Disown(s);
  return s.owned;
}

bool RequestClipboard(Connection* c, ClipboardData* out) {
  Selection& s = c->sel;
  if (XGetSelectionOwner(c->dpy, s.clipboard) == None) return false;
  Atom type = None;
  Conversion got = Convert(c, c->utf8, &type, &out->bytes);
  if (got == Conversion::Refused) got = Convert(c, XA_STRING, &type, &out->bytes);  // an owner of old
  if (got != Conversion::Got) {
    out->bytes.clear();
    return false;
  }
  out->latin1 = type == XA_STRING;
  return true;
}

bool ClipboardOffersText(Connection* c) {
  Selection& s = c->sel;
  if (OwnsClipboard(c)) return true;
  if (XGetSelectionOwner(c->dpy, s.clipboard) == None) return false;
  Atom type = None;
  std::string bytes;
  if (Convert(c, s.targets, &type, &bytes) != Conversion::Got || type != XA_ATOM) return false;
  std::vector<Atom> offered(bytes.size() / sizeof(long));
  std::memcpy(offered.data(), bytes.data(), offered.size() * sizeof(long));
  return std::any_of(offered.begin(), offered.end(),
                     [&](Atom a) { return a == c->utf8 || a == XA_STRING || a == s.text; });
}

void SetSelectionTimeout(Connection* c, int ms) { c->sel.timeoutMs = ms; }

}  // namespace xnative
