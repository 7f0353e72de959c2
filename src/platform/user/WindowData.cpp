// Windows: window data (window longs, text, properties and dialog items).
#include <algorithm>
#include <cstring>

#include "platform/user/WindowImpl.h"

using namespace wsys;

// ---- Window data ----------------------------------------------------------------------------------------------------

LONG_PTR GetWindowLongPtr(HWND hwnd, int index) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  switch (index) {
    // Goes through the signed 32-bit type, so a style with the top bit set, such as WS_POPUP,
    // comes back negative when LONG_PTR is wider.
    case GWL_STYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->style));
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->exStyle));
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_USERDATA: return w->userData;
    case GWLP_ID: return w->id;
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    // One index with two meanings: the parent of a child, but the owner of a top-level window.
    case GWLP_HWNDPARENT:
      return reinterpret_cast<LONG_PTR>(w->IsChild() ? HandleOf(w->parent) : HandleOf(w->owner));
    default:
      if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= w->extra.size()) {
        LONG_PTR v;
        std::memcpy(&v, w->extra.data() + index, sizeof v);
        return v;
      }
      // Reaches a last LONG where a full LONG_PTR no longer fits: with 12 extra bytes and 8-byte
      // pointers, index 8 is read as 4 bytes.
      if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG) <= w->extra.size()) {
        LONG v;
        std::memcpy(&v, w->extra.data() + index, sizeof v);
        return v;
      }
      return 0;
  }
}

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
  Window* w = Find(hwnd);
  if (!w || w->desktop || w->messageRoot) return 0;
  LONG_PTR old = GetWindowLongPtr(hwnd, index);
  switch (index) {
    case GWL_STYLE:
    case GWL_EXSTYLE: {
      STYLESTRUCT ss{static_cast<DWORD>(old), static_cast<DWORD>(value)};
      // The window may change ss.styleNew while it handles this message, so the style is taken
      // from ss afterwards and not from value.
      Send(w, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
      // The handler may have destroyed the window, in which case w must not be touched.
      if (!Find(hwnd)) return 0;
      if (index == GWL_STYLE)
        w->style = ss.styleNew;
      else
        w->exStyle = ss.styleNew;
      Send(w, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
      if (w->IsTopLevel()) DisplayRestyle(w);
      break;
    }
    case GWLP_WNDPROC: w->proc = reinterpret_cast<WNDPROC>(value); break;
    case GWLP_USERDATA: w->userData = value; break;
    case GWLP_ID: w->id = value; break;
    case GWLP_HINSTANCE: w->instance = reinterpret_cast<HINSTANCE>(value); break;
    case GWLP_HWNDPARENT: {
      if (w->IsChild()) return 0;  // a child's parent changes through SetParent
      Window* o = Find(reinterpret_cast<HWND>(value));
      // As in CreateWindowEx, a control is replaced by its top-level window. A null or stale
      // handle, or the desktop, leaves the window without an owner.
      Window* top = o && !o->desktop ? TopLevelOf(o) : nullptr;
      if (top == w) return old;
      for (Window* t = top; t; t = t->owner)
        if (t == w) return old;  // an owner loop would never end
      w->owner = top;
      // The window now has to lie above its new owner, so the owner's windows are lifted again.
      if (top) LiftOwned(top);
      if (w->IsTopLevel() && w->displayCreated) {
        Display().SetTopLevelOwner(w->handle, HandleOf(top));
        DisplayTaskbar(w);
      }
      break;
    }
    default:
      if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= w->extra.size())
        std::memcpy(w->extra.data() + index, &value, sizeof value);
      else if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG) <= w->extra.size()) {
        auto v = static_cast<LONG>(value);
        std::memcpy(w->extra.data() + index, &v, sizeof v);
      } else
        return 0;
  }
  return old;
}

LONG GetWindowLong(HWND hwnd, int index) { return static_cast<LONG>(GetWindowLongPtr(hwnd, index)); }
LONG SetWindowLong(HWND hwnd, int index, LONG value) {
  // Extra bytes are written here as exactly one LONG. SetWindowLongPtr would write a full LONG_PTR
  // where it fits and overwrite the value next to it, for instance bytes 4 to 7 for index 0.
  if (index >= 0) {
    Window* w = Find(hwnd);
    if (!w || static_cast<size_t>(index) + sizeof(LONG) > w->extra.size()) return 0;
    LONG old;
    std::memcpy(&old, w->extra.data() + index, sizeof old);
    std::memcpy(w->extra.data() + index, &value, sizeof value);
    return old;
  }
  LONG_PTR v = value;
  if (index == GWL_STYLE || index == GWL_EXSTYLE) v = static_cast<LONG_PTR>(static_cast<DWORD>(value));
  return static_cast<LONG>(SetWindowLongPtr(hwnd, index, v));
}

bool SetWindowText(HWND hwnd, LPCWSTR text) {
  if (!Find(hwnd)) return false;
  static const WideChar empty[1] = {0};
  // The text is set by the window's own procedure, on the thread that owns the window. A null text
  // is sent as an empty string.
  return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : empty)) != 0;
}

int GetWindowText(HWND hwnd, LPWSTR buffer, int maxCount) {
  if (!buffer || maxCount <= 0) return 0;
  // Set first, so the buffer holds a valid empty string even if the window is gone or does not
  // answer.
  buffer[0] = 0;
  if (!Find(hwnd)) return 0;
  return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(maxCount), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND hwnd) { return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0)); }

UnicodeString GetWindowTextStr(HWND hwnd) {
  int len = GetWindowTextLength(hwnd);
  if (len <= 0) return {};
  // One character more than the length, for the terminator that the window writes.
  UnicodeString s(static_cast<size_t>(len) + 1, u'\0');
  int got = GetWindowText(hwnd, s.data(), len + 1);
  // Length and text are two separate messages, so the text can change in between, and a procedure
  // can answer with any number. For a length of 5, an answer of 7 is cut to 5 and a negative one
  // to 0.
  s.resize(static_cast<size_t>(std::clamp(got, 0, len)));
  return s;
}

namespace {
// A property is stored either under an atom or, with atom 0, under its name. Both kinds are found
// by either form of the key, as long as the name exists as a global atom. The pointer leads into
// w->props and is valid only until that vector changes.
Prop* FindProp(Window* w, LPCWSTR name) {
  if (!name) return nullptr;
  if (IS_INTRESOURCE(name)) {
    auto atom = static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(name));
    for (Prop& p : w->props)
      if (p.atom == atom || (p.atom == 0 && GlobalFindAtom(p.name.c_str()) == atom)) return &p;
    return nullptr;
  }
  UnicodeString n = Lower(FromPtr(name));
  // Does not create an atom. A name like "#123" yields 123 here and so also finds a property
  // stored under that integer atom.
  ATOM atom = GlobalFindAtom(name);
  for (Prop& p : w->props)
    if ((p.atom == 0 && Lower(p.name) == n) || (atom && p.atom == atom)) return &p;
  return nullptr;
}
}  // namespace

bool SetProp(HWND hwnd, LPCWSTR name, void* data) {
  Window* w = Find(hwnd);
  if (!w || !name) return false;
  // An existing entry keeps its key and only gets the new data, so a name appears once per window.
  if (Prop* p = FindProp(w, name)) {
    p->data = data;
    return true;
  }
  Prop p;
  if (IS_INTRESOURCE(name))
    p.atom = static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(name));
  else
    p.name = FromPtr(name);
  p.data = data;
  w->props.push_back(p);
  return true;
}

void* GetProp(HWND hwnd, LPCWSTR name) {
  Window* w = Find(hwnd);
  if (!w) return nullptr;
  Prop* p = FindProp(w, name);
  return p ? p->data : nullptr;
}

void* RemoveProp(HWND hwnd, LPCWSTR name) {
  Window* w = Find(hwnd);
  if (!w) return nullptr;
  Prop* p = FindProp(w, name);
  if (!p) return nullptr;
  // Saved before the entry goes. The data is handed back and not freed, so it remains the caller's
  // to release.
  void* data = p->data;
  // Turns the pointer from FindProp into an index, which erase needs as an iterator.
  w->props.erase(w->props.begin() + (p - w->props.data()));
  return data;
}

int GetDlgCtrlID(HWND hwnd) {
  Window* w = Find(hwnd);
  // Only children have an id from creation; for other windows that parameter was a menu.
  return w && w->IsChild() ? static_cast<int>(w->id) : 0;
}

HWND GetDlgItem(HWND parent, int id) {
  Window* p = Find(parent);
  if (!p) return nullptr;
  // Looks at direct children only, from the top of the z-order down. If an id occurs twice, the
  // upper window is returned.
  for (Window* c : p->children)
    if (c->id == id) return c->handle;
  return nullptr;
}
