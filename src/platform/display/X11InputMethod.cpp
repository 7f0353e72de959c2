// The input method of the X11 display (see X11Connection.h): the method
// named by XMODIFIERS (@im=ibus, @im=fcitx, ...) or, where none runs, Xlib's
// built-in compose handling; an input context per top-level window that had
// the focus; key lookups through it. No program header but WinTypes.h and
// the display's own Xlib-side headers may come here.
#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <string>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/display/X11Connection.h"

namespace xnative {

namespace {

bool Utf8Ctype() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// Xlib's input methods and compose tables follow LC_CTYPE, which a program
// that never set a locale has as "C" (ASCII only). Unless the program chose
// one, the character type becomes the user's where it is UTF-8 and Xlib
// knows it, else C.UTF-8: every character can then be composed and committed.
// Only LC_CTYPE changes (numbers, dates and messages keep the C rules).
void ChooseCtype() {
  const char* now = std::setlocale(LC_CTYPE, nullptr);
  if (now && std::strcmp(now, "C") != 0 && std::strcmp(now, "POSIX") != 0) return;
  if (std::setlocale(LC_CTYPE, "") && Utf8Ctype() && XSupportsLocale()) return;
  if (std::setlocale(LC_CTYPE, "C.UTF-8") && XSupportsLocale()) return;
  std::setlocale(LC_CTYPE, "C");
}

// Both run inside Xlib's event handling: the method opens again from the
// event loop.
void MethodDestroyed(XIM, XPointer client, XPointer) {
  // The method's contexts went with it: forget them without freeing.
  auto* c = reinterpret_cast<Connection*>(client);
  c->input.im = nullptr;
  c->input.reopen = true;
  for (auto& [h, st] : c->windows) st.ic = nullptr;
}

void ServerCame(::Display*, XPointer client, XPointer) { reinterpret_cast<Connection*>(client)->input.reopen = true; }

XIMStyle ChooseStyle(XIM im) {
  XIMStyles* styles = nullptr;
  if (XGetIMValues(im, XNQueryInputStyle, &styles, nullptr) || !styles) return 0;
  XIMStyle chosen = 0;
  // Preferred first: the method's window at the caret, then the method's own window, then none.
  const XIMStyle preferred[] = {XIMPreeditPosition | XIMStatusNothing, XIMPreeditNothing | XIMStatusNothing,
                                XIMPreeditNone | XIMStatusNone, XIMPreeditNothing | XIMStatusNone,
                                XIMPreeditNone | XIMStatusNothing};
  for (XIMStyle want : preferred) {
    for (unsigned short i = 0; i < styles->count_styles && !chosen; ++i)
      if (styles->supported_styles[i] == want) chosen = want;
    if (chosen) break;
  }
  XFree(styles);
  return chosen;
}

void Open(Connection* c) {
  InputMethod& m = c->input;
  m.reopen = false;
  if (!XSupportsLocale()) return;
  XSetLocaleModifiers("");  // XMODIFIERS
  m.im = XOpenIM(c->dpy, nullptr, nullptr, nullptr);
  bool wasBuiltIn = m.builtIn;
  m.builtIn = !m.im;
  if (m.builtIn && !wasBuiltIn)  // told when the named server comes (the modifiers in force name it)
    XRegisterIMInstantiateCallback(c->dpy, nullptr, nullptr, nullptr, &ServerCame, reinterpret_cast<XPointer>(c));
  if (!m.builtIn && wasBuiltIn)
    XUnregisterIMInstantiateCallback(c->dpy, nullptr, nullptr, nullptr, &ServerCame, reinterpret_cast<XPointer>(c));
  if (m.builtIn) {
    // The named method server does not run: the built-in compose handling meanwhile.
    XSetLocaleModifiers("@im=none");
    m.im = XOpenIM(c->dpy, nullptr, nullptr, nullptr);
  }
  if (!m.im) return;
  XIMCallback destroyed{reinterpret_cast<XPointer>(c), &MethodDestroyed};
  XSetIMValues(m.im, XNDestroyCallback, &destroyed, nullptr);
  m.style = ChooseStyle(m.im);
  if (!m.style) {
    XCloseIM(m.im);
    m.im = nullptr;
    return;
  }
  if ((m.style & XIMPreeditPosition) && !m.fontSet) {
    char** missing = nullptr;
    int missingCount = 0;
    char* fallback = nullptr;
    m.fontSet = XCreateFontSet(c->dpy, "-*-*-medium-r-normal--*-120-*-*-*-*-*-*,*", &missing, &missingCount, &fallback);
    if (missing) XFreeStringList(missing);
  }
}

XIC CreateContext(Connection* c, WinState& st) {
  InputMethod& m = c->input;
  XIC ic = nullptr;
  if (m.style & XIMPreeditPosition) {
    XVaNestedList preedit = m.fontSet ? XVaCreateNestedList(0, XNSpotLocation, &st.spot, XNFontSet, m.fontSet, nullptr)
                                      : XVaCreateNestedList(0, XNSpotLocation, &st.spot, nullptr);
    ic = XCreateIC(m.im, XNInputStyle, m.style, XNClientWindow, st.xid, XNFocusWindow, st.xid, XNPreeditAttributes,
                   preedit, nullptr);
    XFree(preedit);
    if (!ic) m.style = XIMPreeditNothing | XIMStatusNothing;  // the method would not draw at the caret
  }
  if (!ic) ic = XCreateIC(m.im, XNInputStyle, m.style, XNClientWindow, st.xid, XNFocusWindow, st.xid, nullptr);
  if (!ic) return nullptr;
  // The method may need more of the window's events than we ask for.
  long filterEvents = 0;
  if (!XGetICValues(ic, XNFilterEvents, &filterEvents, nullptr)) XSelectInput(c->dpy, st.xid, kWindowEvents | filterEvents);
  return ic;
}

}  // namespace

void OpenInputMethod(Connection* c) {
  ChooseCtype();
  Open(c);
}

void CloseInputMethod(Connection* c) {
  for (auto& [h, st] : c->windows) DropInputContext(c, st);
  if (c->input.im) XCloseIM(c->input.im);
  if (c->input.fontSet) XFreeFontSet(c->dpy, c->input.fontSet);
  if (c->input.builtIn) {
    XSetLocaleModifiers("");  // as when it was registered
    XUnregisterIMInstantiateCallback(c->dpy, nullptr, nullptr, nullptr, &ServerCame, reinterpret_cast<XPointer>(c));
  }
  c->input = InputMethod{};
}

void ReopenInputMethod(Connection* c) {
  if (!c->input.reopen) return;
  for (auto& [h, st] : c->windows) DropInputContext(c, st);
  if (c->input.im) XCloseIM(c->input.im);
  c->input.im = nullptr;
  Open(c);
  // The window with the focus gets no new focus event to make its context.
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(c->dpy, &focus, &revert);
  if (WinState* st = c->State(c->Hwnd(focus))) FocusInputContext(c, *st, true);
}

void FocusInputContext(Connection* c, WinState& st, bool focused) {
  if (focused && !st.ic && c->input.im) st.ic = CreateContext(c, st);
  if (!st.ic) return;
  if (focused)
    XSetICFocus(st.ic);
  else
    XUnsetICFocus(st.ic);
}

void DropInputContext(Connection*, WinState& st) {
  if (st.ic) XDestroyIC(st.ic);
  st.ic = nullptr;
}

void LookupKey(Connection*, WinState* st, XKeyEvent& e, xkeys::TKeyEvent* out) {
  out->press = e.type == KeyPress;
  out->keycode = e.keycode;
  out->state = e.state;
  out->baseKeysym = XLookupKeysym(&e, 0);
  KeySym sym = NoSymbol;
  if (out->press && st && st->ic) {
    out->lookup = xkeys::TKeyLookup::Context;
    std::vector<char> buf(64);
    Status status = 0;
    int len = Xutf8LookupString(st->ic, &e, buf.data(), static_cast<int>(buf.size()), &sym, &status);
    if (status == XBufferOverflow) {
      // The committed text is longer: it is still there for a lookup with room.
      buf.resize(static_cast<size_t>(len) + 1);
      len = Xutf8LookupString(st->ic, &e, buf.data(), static_cast<int>(buf.size()), &sym, &status);
    }
    out->status = status == XLookupChars    ? xkeys::TLookupStatus::Chars
                  : status == XLookupKeySym ? xkeys::TLookupStatus::KeySym
                  : status == XLookupBoth   ? xkeys::TLookupStatus::Both
                                            : xkeys::TLookupStatus::Nothing;
    if (status == XLookupChars || status == XLookupBoth) out->chars.assign(buf.data(), static_cast<size_t>(std::max(len, 0)));
    if (status != XLookupKeySym && status != XLookupBoth) sym = NoSymbol;
  } else {
    out->lookup = xkeys::TKeyLookup::Plain;
    char buf[32];
    int len = XLookupString(&e, buf, sizeof buf, &sym, nullptr);
    out->chars.assign(buf, static_cast<size_t>(std::max(len, 0)));
  }
  out->keysym = sym;
}

void SetCaretSpot(Connection* c, HWND hwnd, POINT pt) {
  WinState* st = c->State(hwnd);
  if (!st) return;
  st->spot = XPoint{static_cast<short>(pt.x), static_cast<short>(pt.y)};
  if (!st->ic || !(c->input.style & XIMPreeditPosition)) return;
  XVaNestedList preedit = XVaCreateNestedList(0, XNSpotLocation, &st->spot, nullptr);
  XSetICValues(st->ic, XNPreeditAttributes, preedit, nullptr);
  XFree(preedit);
}

}  // namespace xnative
