// Windows: classes, atoms and registered messages.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/user/WindowImpl.h"

using namespace wsys;

namespace {

// ---- Classes and atoms -----------------------------------------------------------------------------------

struct AtomEntry {
  // Spelled as first added; lookups go through the lower-case key in atomsByName.
  UnicodeString name;
  // Number of adds not yet deleted. The value 1 << 30 marks a permanent atom, which is neither
  // counted up nor down.
  int count = 0;
};

std::mutex atomMutex;
// Both maps are changed together under atomMutex, so each atom here has exactly one key in
// atomsByName.
std::map<ATOM, AtomEntry> atoms;
std::map<UnicodeString, ATOM> atomsByName;  // lower-case names
// String atoms run from 0xC000 to 0xFFFE and are handed out in rising order. A deleted number is
// not given out again.
ATOM nextAtom = 0xC000;

// RegisterClassEx takes atomMutex while holding this one, so code that holds atomMutex must not
// ask for classMutex.
std::mutex classMutex;
std::map<UnicodeString, std::shared_ptr<WindowClass>> classes;  // lower-case names

// Recognizes names such as "#123", which stand for the number itself. "#0", "#12a" and "#49152"
// are not integer atoms, and the caller goes on with them as ordinary names. The output counts
// only when the result is true.
bool ParseIntAtom(const UnicodeString& name, ATOM* out) {
  if (name.size() < 2 || name[0] != u'#') return false;
  unsigned v = 0;
  for (size_t i = 1; i < name.size(); ++i) {
    if (name[i] < u'0' || name[i] > u'9') return false;
    v = v * 10 + (name[i] - u'0');
    // Checked after every digit, so a long run of digits cannot overflow v.
    if (v >= 0xC000) return false;
  }
  *out = static_cast<ATOM>(v);
  return v != 0;
}

// Adding a name again, in any case, gives the same atom and raises its count. A permanent add
// turns a counted atom into a permanent one. Zero means an empty name, one above 255 characters,
// or no numbers left.
ATOM AddAtom(const UnicodeString& name, bool permanent) {
  ATOM intAtom;
  if (ParseIntAtom(name, &intAtom)) return intAtom;
  if (name.empty() || name.size() > 255) return 0;
  std::lock_guard lock(atomMutex);
  UnicodeString key = Lower(name);
  auto it = atomsByName.find(key);
  if (it != atomsByName.end()) {
    AtomEntry& e = atoms[it->second];
    if (permanent)
      e.count = 1 << 30;
    else if (e.count < (1 << 30))
      ++e.count;
    return it->second;
  }
  if (nextAtom == 0xFFFF) return 0;
  ATOM a = nextAtom++;
  atoms[a] = AtomEntry{name, permanent ? (1 << 30) : 1};
  atomsByName[key] = a;
  return a;
}

}  // namespace

std::shared_ptr<WindowClass> wsys::FindClass(LPCWSTR name) {
  // Called before the lock is taken, as classMutex is not recursive and registering a class needs
  // it.
  RegisterSystemClasses();
  std::lock_guard lock(classMutex);
  if (IS_INTRESOURCE(name)) {
    auto atom = static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(name));
    // The map is keyed by name, so an atom is found by going through all classes.
    for (auto& [n, c] : classes)
      if (c->atom == atom) return c;
    return nullptr;
  }
  auto it = classes.find(Lower(FromPtr(name)));
  return it == classes.end() ? nullptr : it->second;
}

// ---- Classes ---------------------------------------------------------------------------------------------------

ATOM RegisterClassEx(const WNDCLASSEX* wc) {
  if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName) || wc->cbWndExtra < 0 || wc->cbClsExtra < 0 ||
      wc->cbWndExtra > 40000 || wc->cbClsExtra > 40000)
    return 0;
  UnicodeString name = FromPtr(wc->lpszClassName);
  if (name.empty()) return 0;
  // Held from the duplicate check to the insertion, so two threads cannot both register the same
  // name.
  std::lock_guard lock(classMutex);
  UnicodeString key = Lower(name);
  if (classes.count(key)) return 0;
  auto c = std::make_shared<WindowClass>();
  c->name = name;
  // Permanent, so the atom outlives the class: unregistering and registering the name again gives
  // the same number.
  c->atom = AddAtom(name, true);
  c->style = wc->style;
  c->proc = wc->lpfnWndProc;
  c->wndExtra = wc->cbWndExtra;
  c->instance = wc->hInstance;
  c->icon = wc->hIcon;
  c->iconSm = wc->hIconSm;
  c->cursor = wc->hCursor;
  c->background = wc->hbrBackground;
  // Class extra bytes start as zeros and are shared by all windows of the class.
  c->extra.assign(static_cast<size_t>(wc->cbClsExtra), 0);
  classes[key] = c;
  return c->atom;
}

// Refused while windows of the class exist. The instance plays no part, as class names are unique
// in the whole process. Holders of the shared pointer keep the object after it has left the map.
bool UnregisterClass(LPCWSTR className, HINSTANCE) {
  std::shared_ptr<WindowClass> c = FindClass(className);
  if (!c || c->windows > 0) return false;
  std::lock_guard lock(classMutex);
  classes.erase(Lower(c->name));
  return true;
}

bool GetClassInfoEx(HINSTANCE instance, LPCWSTR className, WNDCLASSEX* wc) {
  std::shared_ptr<WindowClass> c = FindClass(className);
  if (!c || !wc) return false;
  wc->style = c->style;
  wc->lpfnWndProc = c->proc;
  wc->cbClsExtra = static_cast<int>(c->extra.size());
  wc->cbWndExtra = c->wndExtra;
  // The instance and the class name are the caller's own values handed back, not those stored at
  // registration. An atom passed as className therefore comes back as an atom.
  wc->hInstance = instance;
  wc->hIcon = c->icon;
  wc->hIconSm = c->iconSm;
  wc->hCursor = c->cursor;
  wc->hbrBackground = c->background;
  wc->lpszClassName = className;
  return true;
}

UnicodeString GetClassNameStr(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return {};
  // The two roots are made without a class, so their names are fixed here.
  if (w->desktop) return u"#32769";
  if (w->messageRoot) return u"Message";
  return w->cls ? w->cls->name : UnicodeString();
}

int GetClassName(HWND hwnd, LPWSTR buffer, int maxCount) {
  if (!buffer || maxCount <= 0) return 0;
  UnicodeString n = GetClassNameStr(hwnd);
  // One place is kept for the terminator: "Button" in a buffer of 4 gives "But" and returns 3.
  int len = std::min<int>(static_cast<int>(n.size()), maxCount - 1);
  std::copy_n(n.begin(), len, buffer);
  buffer[len] = 0;
  return len;
}

ULONG_PTR GetClassLongPtr(HWND hwnd, int index) {
  Window* w = Find(hwnd);
  if (!w || !w->cls) return 0;
  WindowClass& c = *w->cls;
  switch (index) {
    case GCL_STYLE: return c.style;
    case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(c.proc);
    case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(c.cursor);
    case GCLP_HICON: return reinterpret_cast<ULONG_PTR>(c.icon);
    case GCLP_HICONSM: return reinterpret_cast<ULONG_PTR>(c.iconSm);
    case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(c.background);
    case GCL_CBWNDEXTRA: return static_cast<ULONG_PTR>(c.wndExtra);
    case GCL_CBCLSEXTRA: return c.extra.size();
    default:
      // The whole value must lie within the extra bytes: with 16 bytes and 8-byte values, index 8
      // is the last that works. memcpy is used because the index need not be aligned.
      if (index >= 0 && static_cast<size_t>(index) + sizeof(ULONG_PTR) <= c.extra.size()) {
        ULONG_PTR v;
        std::memcpy(&v, c.extra.data() + index, sizeof v);
        return v;
      }
      return 0;
  }
}

// Changes the class for all its windows and returns the previous value. A new procedure reaches
// only windows created later, because CreateWindowEx copies it into each window. The two extra
// sizes can be read but not set, so they end in the default branch with 0.
ULONG_PTR SetClassLongPtr(HWND hwnd, int index, LONG_PTR value) {
  Window* w = Find(hwnd);
  if (!w || !w->cls) return 0;
  ULONG_PTR old = GetClassLongPtr(hwnd, index);
  WindowClass& c = *w->cls;
  switch (index) {
    case GCL_STYLE: c.style = static_cast<UINT>(value); break;
    case GCLP_WNDPROC: c.proc = reinterpret_cast<WNDPROC>(value); break;
    case GCLP_HCURSOR: c.cursor = reinterpret_cast<HCURSOR>(value); break;
    case GCLP_HICON: c.icon = reinterpret_cast<HICON>(value); break;
    case GCLP_HICONSM: c.iconSm = reinterpret_cast<HICON>(value); break;
    case GCLP_HBRBACKGROUND: c.background = reinterpret_cast<HBRUSH>(value); break;
    default:
      if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= c.extra.size())
        std::memcpy(c.extra.data() + index, &value, sizeof value);
      else
        return 0;
  }
  // Top-level windows of the class show its icon through the display, so each is refreshed. The
  // loop runs over a copy and does not depend on the list staying unchanged.
  if (index == GCLP_HICON || index == GCLP_HICONSM)
    for (Window* t : std::vector<Window*>(Desktop()->children))
      if (t->cls == w->cls) DisplayIcon(t);
  return old;
}

// ---- Atoms and registered messages ------------------------------------------------------------------------------

ATOM GlobalAddAtom(LPCWSTR name) {
  if (!name) return 0;
  if (IS_INTRESOURCE(name)) return static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(name));
  return AddAtom(FromPtr(name), false);
}

// Only looks up: it neither creates an atom nor raises its count.
ATOM GlobalFindAtom(LPCWSTR name) {
  if (!name) return 0;
  if (IS_INTRESOURCE(name)) return static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(name));
  UnicodeString n = FromPtr(name);
  ATOM intAtom;
  if (ParseIntAtom(n, &intAtom)) return intAtom;
  std::lock_guard lock(atomMutex);
  auto it = atomsByName.find(Lower(n));
  return it == atomsByName.end() ? 0 : it->second;
}

UINT GlobalGetAtomName(ATOM atom, LPWSTR buffer, int size) {
  if (!buffer || size <= 0 || atom == 0) return 0;
  UnicodeString name;
  if (atom < 0xC000) {
    // Integer atoms are not in the table, so their name is built from the number: 123 gives
    // "#123".
    std::string digits = "#" + std::to_string(atom);
    name.assign(digits.begin(), digits.end());
  } else {
    std::lock_guard lock(atomMutex);
    auto it = atoms.find(atom);
    if (it == atoms.end()) return 0;
    name = it->second.name;
  }
  int len = std::min<int>(static_cast<int>(name.size()), size - 1);
  std::copy_n(name.begin(), len, buffer);
  buffer[len] = 0;
  return static_cast<UINT>(len);
}

// Returns 0 on success and the atom itself if it is unknown. After two adds, the first delete
// lowers the count to 1 and the second removes the entry. Integer and permanent atoms are left
// alone and also report success.
ATOM GlobalDeleteAtom(ATOM atom) {
  if (atom < 0xC000) return 0;
  std::lock_guard lock(atomMutex);
  auto it = atoms.find(atom);
  if (it == atoms.end()) return atom;
  if (it->second.count < (1 << 30) && --it->second.count <= 0) {
    atomsByName.erase(Lower(it->second.name));
    atoms.erase(it);
  }
  return 0;
}

UINT RegisterWindowMessage(LPCWSTR name) {
  if (!name || IS_INTRESOURCE(name)) return 0;
  UnicodeString n = FromPtr(name);
  // A name like "#123" would come back from AddAtom as the number 123, outside the range for
  // registered messages.
  if (n.empty() || n[0] == u'#') return 0;
  // The same name yields the same number for every caller as long as the process runs. Messages
  // share the numbers with class names and global atoms.
  return AddAtom(n, true);
}
