// Files dropped by other programs on the X11 display: the target side of the
// XDND protocol (version 5, as far back as 3). A top-level whose windows take
// files carries XdndAware; the dragging program sends XdndEnter (the types
// it offers), XdndPosition for every move (we answer XdndStatus: whether the
// window under the pointer takes files, asking for every move), XdndLeave,
// and XdndDrop, after which we fetch text/uri-list through the XdndSelection
// selection and answer XdndFinished. Only text/uri-list is taken, with the
// copy action. No program header but WinTypes.h and the display's own
// Xlib-side headers may come here.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "platform/display/X11Connection.h"

namespace xnative {

namespace {

constexpr long kVersion = 5;
constexpr long kOldestVersion = 3;

void Send(Connection* c, Atom type, long l1, long l2, long l3, long l4) {
  Dnd& d = c->dnd;
  if (!d.source) return;
  XEvent e;
  std::memset(&e, 0, sizeof e);
  e.xclient.type = ClientMessage;
  e.xclient.display = c->dpy;
  e.xclient.window = d.source;
  e.xclient.message_type = type;
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(d.target);
  e.xclient.data.l[1] = l1;
  e.xclient.data.l[2] = l2;
  e.xclient.data.l[3] = l3;
  e.xclient.data.l[4] = l4;
  XSendEvent(c->dpy, d.source, False, NoEventMask, &e);
  XFlush(c->dpy);
}

void SendStatus(Connection* c, bool accept) {
  // Bit 1: send a position for every move (the empty rectangle names none
  // where the answer stays the same).
  Send(c, c->dnd.status, (accept ? 1 : 0) | 2, 0, 0, accept ? static_cast<long>(c->dnd.actionCopy) : 0);
}

void Reset(Dnd& d) {
  d.source = 0;
  d.target = 0;
  d.version = 0;
  d.offersUris = false;
  d.accepted = false;
}

// The types of XdndEnter: three in the message, or more in the source's XdndTypeList.
bool OffersUris(Connection* c, const XClientMessageEvent& m) {
  Dnd& d = c->dnd;
  std::vector<Atom> types;
  if (m.data.l[1] & 1) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(c->dpy, static_cast<::Window>(m.data.l[0]), d.typeList, 0, 4096, False, XA_ATOM, &type,
                           &format, &count, &after, &data) == Success &&
        data && format == 32) {
      auto* atoms = reinterpret_cast<Atom*>(data);
      types.assign(atoms, atoms + count);
    }
    if (data) XFree(data);
  } else {
    for (int i = 2; i < 5; ++i) types.push_back(static_cast<Atom>(m.data.l[i]));
  }
  return std::find(types.begin(), types.end(), d.uriList) != types.end();
}

}  // namespace

void OpenDnd(Connection* c) {
  Dnd& d = c->dnd;
  d.aware = XInternAtom(c->dpy, "XdndAware", False);
  d.enter = XInternAtom(c->dpy, "XdndEnter", False);
  d.position = XInternAtom(c->dpy, "XdndPosition", False);
  d.status = XInternAtom(c->dpy, "XdndStatus", False);
  d.leave = XInternAtom(c->dpy, "XdndLeave", False);
  d.drop = XInternAtom(c->dpy, "XdndDrop", False);
  d.finished = XInternAtom(c->dpy, "XdndFinished", False);
  d.selection = XInternAtom(c->dpy, "XdndSelection", False);
  d.typeList = XInternAtom(c->dpy, "XdndTypeList", False);
  d.actionCopy = XInternAtom(c->dpy, "XdndActionCopy", False);
  d.uriList = XInternAtom(c->dpy, "text/uri-list", False);
}

bool HandleDndMessage(Connection* c, const XClientMessageEvent& m, Event* out) {
  Dnd& d = c->dnd;
  auto source = static_cast<::Window>(m.data.l[0]);
  if (m.message_type == d.enter) {
    long version = (m.data.l[1] >> 24) & 0xFF;
    Reset(d);
    if (version < kOldestVersion) return true;
    d.source = source;
    d.target = m.window;
    d.version = std::min(version, kVersion);
    d.offersUris = OffersUris(c, m);
    return true;
  }
  if (m.message_type == d.position) {
    if (source != d.source) return true;  // no XdndEnter came first
    d.target = m.window;
    d.pt = POINT{static_cast<LONG>((m.data.l[2] >> 16) & 0xFFFF), static_cast<LONG>(m.data.l[2] & 0xFFFF)};
    if (!d.offersUris || !c->Hwnd(m.window)) {
      d.accepted = false;
      SendStatus(c, false);
      return true;
    }
    out->kind = Event::EvDropPosition;
    out->hwnd = c->Hwnd(m.window);
    out->pt = d.pt;
    return true;
  }
  if (m.message_type == d.leave) {
    if (source == d.source) Reset(d);
    return true;
  }
  if (m.message_type == d.drop) {
    if (source != d.source) return true;
    if (!d.accepted || !c->Hwnd(m.window)) {
      FinishDrop(c, false);
      return true;
    }
    d.target = m.window;
    // The time of the drop is the time to ask the selection for.
    d.dropTime = static_cast<unsigned long>(m.data.l[2]);
    out->kind = Event::EvDrop;
    out->hwnd = c->Hwnd(m.window);
    out->pt = d.pt;
    return true;
  }
  return false;
}

void SetDropAware(Connection* c, HWND hwnd, bool aware) {
  ::Window w = c->Win(hwnd);
  if (!w) return;
  if (aware) {
    Atom version = kVersion;
    XChangeProperty(c->dpy, w, c->dnd.aware, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&version),
                    1);
  } else {
    XDeleteProperty(c->dpy, w, c->dnd.aware);
  }
  XFlush(c->dpy);
}

void AnswerDropPosition(Connection* c, bool accept) {
  c->dnd.accepted = accept;
  SendStatus(c, accept);
}

bool FetchDrop(Connection* c, std::string* uriList) {
  Dnd& d = c->dnd;
  if (!d.source) return false;
  return RequestSelection(c, d.selection, d.uriList, static_cast<Time>(d.dropTime), uriList);
}

void FinishDrop(Connection* c, bool accepted) {
  Dnd& d = c->dnd;
  // Version 2 and later: whether it was taken, and the action done.
  Send(c, d.finished, accepted ? 1 : 0, accepted ? static_cast<long>(d.actionCopy) : 0, 0, 0);
  Reset(d);
}

}  // namespace xnative
