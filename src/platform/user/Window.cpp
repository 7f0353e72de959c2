// Windows: the handle table, classes, atoms and properties, creation and
// destruction, the window tree, window data, positions and showing.
#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <unistd.h>

#include "platform/display/Display.h"
#include "platform/rtl/Threads.h"
#include "platform/user/MenuData.h"
#include "platform/user/WindowImpl.h"

namespace wsys {

// ---- Regions -------------------------------------------------------------------------------------

Region::Region(const RECT& rc) {
  pixman_region32_init(&r_);
  if (rc.right > rc.left && rc.bottom > rc.top)
    pixman_region32_init_rect(&r_, rc.left, rc.top, static_cast<unsigned>(rc.right - rc.left),
                              static_cast<unsigned>(rc.bottom - rc.top));
}

RECT Region::Bounds() const {
  if (Empty()) return RECT{0, 0, 0, 0};
  const pixman_box32_t* b = pixman_region32_extents(const_cast<pixman_region32_t*>(&r_));
  return RECT{b->x1, b->y1, b->x2, b->y2};
}

bool Region::Contains(POINT pt) const {
  return pixman_region32_contains_point(const_cast<pixman_region32_t*>(&r_), pt.x, pt.y, nullptr);
}

std::vector<RECT> Region::Rects() const {
  int n = 0;
  const pixman_box32_t* boxes = pixman_region32_rectangles(const_cast<pixman_region32_t*>(&r_), &n);
  std::vector<RECT> out;
  out.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) out.push_back(RECT{boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2});
  return out;
}

void Region::Clear() { pixman_region32_clear(&r_); }

void Region::Union(const RECT& rc) {
  if (rc.right <= rc.left || rc.bottom <= rc.top) return;
  pixman_region32_union_rect(&r_, &r_, rc.left, rc.top, static_cast<unsigned>(rc.right - rc.left),
                             static_cast<unsigned>(rc.bottom - rc.top));
}

void Region::Union(const Region& o) { pixman_region32_union(&r_, &r_, const_cast<pixman_region32_t*>(&o.r_)); }

void Region::Intersect(const RECT& rc) {
  if (rc.right <= rc.left || rc.bottom <= rc.top) {
    Clear();
    return;
  }
  pixman_region32_intersect_rect(&r_, &r_, rc.left, rc.top, static_cast<unsigned>(rc.right - rc.left),
                                 static_cast<unsigned>(rc.bottom - rc.top));
}

void Region::Intersect(const Region& o) {
  pixman_region32_intersect(&r_, &r_, const_cast<pixman_region32_t*>(&o.r_));
}

void Region::Subtract(const RECT& rc) {
  Region other(rc);
  Subtract(other);
}

void Region::Subtract(const Region& o) { pixman_region32_subtract(&r_, &r_, const_cast<pixman_region32_t*>(&o.r_)); }

void Region::Offset(int dx, int dy) { pixman_region32_translate(&r_, dx, dy); }

bool Region::Equals(const Region& o) const {
  return pixman_region32_equal(const_cast<pixman_region32_t*>(&r_), const_cast<pixman_region32_t*>(&o.r_));
}

// ---- Handle table ----------------------------------------------------------------------------------
// A handle is (generation << 16) | slot, below 2^31 so that it survives a
// round trip through 32-bit values. A slot's generation moves on when its
// window is freed, so an old handle never finds the slot's next window.

namespace {

struct Slot {
  Window* window = nullptr;
  WORD generation = 1;
};

std::mutex tableMutex;
std::vector<Slot> slots(2);  // slot 0 is never used
std::deque<UINT> freeSlots;  // reused oldest first: a stale handle meets its slot again as late as possible

constexpr UINT kMaxSlots = 0xFFFF;

HWND MakeHandle(UINT slot, WORD generation) {
  return reinterpret_cast<HWND>((static_cast<std::uintptr_t>(generation & 0x7FFF) << 16) | slot);
}

HWND AllocHandle(Window* w) {
  std::lock_guard lock(tableMutex);
  UINT slot;
  if (!freeSlots.empty() && (slots.size() >= kMaxSlots || freeSlots.size() > 64)) {
    slot = freeSlots.front();
    freeSlots.pop_front();
  } else if (slots.size() < kMaxSlots) {
    slot = static_cast<UINT>(slots.size());
    slots.push_back(Slot{});
  } else {
    if (freeSlots.empty()) return nullptr;
    slot = freeSlots.front();
    freeSlots.pop_front();
  }
  slots[slot].window = w;
  return MakeHandle(slot, slots[slot].generation);
}

void FreeHandle(HWND h) {
  auto v = reinterpret_cast<std::uintptr_t>(h);
  UINT slot = static_cast<UINT>(v & 0xFFFF);
  std::lock_guard lock(tableMutex);
  if (slot == 0 || slot >= slots.size()) return;
  if (slots[slot].window) slots[slot].window->dead = true;
  slots[slot].window = nullptr;
  slots[slot].generation = static_cast<WORD>((slots[slot].generation + 1) & 0x7FFF);
  if (slots[slot].generation == 0) slots[slot].generation = 1;
  freeSlots.push_back(slot);
}

Window* desktopWindow = nullptr;
Window* messageRootWindow = nullptr;

void MakeRoots() {
  static std::once_flag once;
  std::call_once(once, [] {
    desktopWindow = new Window;
    desktopWindow->desktop = true;
    desktopWindow->style = WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_POPUP;
    desktopWindow->handle = AllocHandle(desktopWindow);
    desktopWindow->thread = MainThreadID;
    desktopWindow->created = true;
    messageRootWindow = new Window;
    messageRootWindow->messageRoot = true;
    messageRootWindow->handle = AllocHandle(messageRootWindow);
    messageRootWindow->thread = MainThreadID;
    messageRootWindow->created = true;
  });
}

}  // namespace

Window* Find(HWND hwnd) {
  auto v = reinterpret_cast<std::uintptr_t>(hwnd);
  if (v == 0 || v > 0x7FFFFFFF) return nullptr;
  UINT slot = static_cast<UINT>(v & 0xFFFF);
  WORD generation = static_cast<WORD>(v >> 16);
  std::lock_guard lock(tableMutex);
  if (slot >= slots.size() || slots[slot].generation != generation) return nullptr;
  Window* w = slots[slot].window;
  return (w && !w->dead) ? w : nullptr;
}

DWORD OwnerThread(HWND hwnd) {
  auto v = reinterpret_cast<std::uintptr_t>(hwnd);
  if (v == 0 || v > 0x7FFFFFFF) return 0;
  UINT slot = static_cast<UINT>(v & 0xFFFF);
  WORD generation = static_cast<WORD>(v >> 16);
  std::lock_guard lock(tableMutex);
  if (slot >= slots.size() || slots[slot].generation != generation || !slots[slot].window) return 0;
  const Window* w = slots[slot].window;
  return (w->desktop || w->messageRoot) ? 0 : w->thread;
}

Window* Desktop() {
  MakeRoots();
  return desktopWindow;
}

Window* MessageRoot() {
  MakeRoots();
  return messageRootWindow;
}

HWND HandleOf(const Window* w) { return w ? w->handle : nullptr; }

// ---- Deferred freeing ------------------------------------------------------------------------------

namespace {
thread_local int dispatchDepth = 0;
thread_local std::vector<Window*> graveyard;

void FreeGraveyard() {
  std::vector<Window*> dead;
  dead.swap(graveyard);
  for (Window* w : dead) delete w;
}
}  // namespace

DispatchScope::DispatchScope() { ++dispatchDepth; }
DispatchScope::~DispatchScope() {
  if (--dispatchDepth == 0 && !graveyard.empty()) FreeGraveyard();
}

// ---- Sending ---------------------------------------------------------------------------------------------

namespace {

LRESULT CallProc(Window* w, UINT msg, WPARAM wParam, LPARAM lParam) {
  DispatchScope scope;
  WNDPROC proc = w->proc;
  HWND h = w->handle;
  // A window showing video gets its frame drawn over its own painting of the
  // screen (a WM_PAINT with a DC in wParam draws elsewhere); the display sees
  // both layers at once.
  if (msg == WM_PAINT && wParam == 0 && HasVideoFrame(h)) {
    Window* top = TopLevelOf(w);
    PresentBatch batch(top ? top : w);
    Region area = w->update;
    LRESULT result = proc ? proc(h, msg, wParam, lParam) : DefWindowProc(h, msg, wParam, lParam);
    if (Find(h) == w) PaintVideoFrame(w, area);
    return result;
  }
  return proc ? proc(h, msg, wParam, lParam) : DefWindowProc(h, msg, wParam, lParam);
}

void Dispatcher(HWND hwnd, TMessage& m) {
  Window* w = Find(hwnd);
  if (!w || w->desktop || w->messageRoot) {
    m.Result = 0;
    return;
  }
  if (IsVideoFrameMessage(m.Msg)) {
    m.Result = 0;
    VideoFrameChanged(w);
    return;
  }
  m.Result = CallProc(w, m.Msg, m.WParam, m.LParam);
}

void InstallDispatcher() {
  static std::once_flag once;
  std::call_once(once, [] {
    SetWindowMessageDispatcher(&Dispatcher);
    PaintQueryInstall();
    InputInstall();
  });
}

[[maybe_unused]] const bool dispatcherInstalled = [] {
  InstallDispatcher();
  return true;
}();

}  // namespace

LRESULT Send(Window* w, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!w || w->dead || w->desktop || w->messageRoot) return 0;
  // Callers hold windows of their own thread; others are reached through their loop.
  if (w->thread != GetCurrentThreadId()) return SendMessageToThread(w->thread, w->handle, msg, wParam, lParam);
  return CallProc(w, msg, wParam, lParam);
}

LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return Send(Find(hwnd), msg, wParam, lParam); }

// ---- Geometry ------------------------------------------------------------------------------------------------

POINT ClientOrigin(const Window* w) {
  POINT p{0, 0};
  for (; w && w->parent; w = w->parent) {
    p.x += w->client.left;
    p.y += w->client.top;
  }
  return p;
}

POINT WindowOrigin(const Window* w) {
  if (!w || !w->parent) return POINT{w ? w->rect.left : 0, w ? w->rect.top : 0};
  POINT p = ClientOrigin(w->parent);
  return POINT{p.x + w->rect.left, p.y + w->rect.top};
}

RECT ScreenRect(const Window* w) {
  POINT o = WindowOrigin(w);
  return RECT{o.x, o.y, o.x + w->Width(), o.y + w->Height()};
}

RECT ScreenClientRect(const Window* w) {
  POINT o = ClientOrigin(w);
  return RECT{o.x, o.y, o.x + (w->client.right - w->client.left), o.y + (w->client.bottom - w->client.top)};
}

RECT ClientRectOf(const Window* w) {
  return RECT{0, 0, std::max(0, w->client.right - w->client.left), std::max(0, w->client.bottom - w->client.top)};
}

bool IsVisible(const Window* w) {
  for (; w; w = w->parent) {
    if (w->desktop) return true;
    if (w->messageRoot) return false;
    if (!(w->style & WS_VISIBLE)) return false;
    if (!w->parent) return false;
  }
  return false;
}

bool IsEnabled(const Window* w) { return w && !(w->style & WS_DISABLED); }

Window* TopLevelOf(Window* w) {
  while (w && w->parent && !w->parent->desktop && !w->parent->messageRoot) w = w->parent;
  return (w && (w->desktop || w->messageRoot)) ? nullptr : w;
}

std::vector<Window*> ThreadTopLevels(DWORD thread) {
  std::vector<Window*> out;
  for (Window* w : Desktop()->children)
    if (w->thread == thread) out.push_back(w);
  return out;
}

Window* ChildAt(Window* parent, POINT pt, UINT flags) {
  for (Window* c : parent->children) {
    if ((flags & CWP_SKIPINVISIBLE) && !(c->style & WS_VISIBLE)) continue;
    if ((flags & CWP_SKIPDISABLED) && (c->style & WS_DISABLED)) continue;
    if ((flags & CWP_SKIPTRANSPARENT) && (c->exStyle & WS_EX_TRANSPARENT)) continue;
    if (!PtInRect(&c->rect, pt)) continue;
    if (c->shape && !c->shape->Contains(POINT{pt.x - c->rect.left, pt.y - c->rect.top})) continue;
    return c;
  }
  return nullptr;
}

}  // namespace wsys

using namespace wsys;

namespace {

// ---- Classes and atoms -----------------------------------------------------------------------------------

UnicodeString Lower(const UnicodeString& s) {
  UnicodeString r = s;
  for (auto& c : r)
    if (c >= u'A' && c <= u'Z') c = static_cast<WideChar>(c - u'A' + u'a');
  return r;
}

UnicodeString FromPtr(LPCWSTR p) {
  if (!p) return {};
  return UnicodeString(p);
}

struct AtomEntry {
  UnicodeString name;
  int count = 0;
};

std::mutex atomMutex;
std::map<ATOM, AtomEntry> atoms;
std::map<UnicodeString, ATOM> atomsByName;  // lower-case names
ATOM nextAtom = 0xC000;

std::mutex classMutex;
std::map<UnicodeString, std::shared_ptr<WindowClass>> classes;  // lower-case names

std::shared_ptr<WindowClass> FindClass(LPCWSTR name) {
  RegisterSystemClasses();
  std::lock_guard lock(classMutex);
  if (IS_INTRESOURCE(name)) {
    auto atom = static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(name));
    for (auto& [n, c] : classes)
      if (c->atom == atom) return c;
    return nullptr;
  }
  auto it = classes.find(Lower(FromPtr(name)));
  return it == classes.end() ? nullptr : it->second;
}

bool ParseIntAtom(const UnicodeString& name, ATOM* out) {
  if (name.size() < 2 || name[0] != u'#') return false;
  unsigned v = 0;
  for (size_t i = 1; i < name.size(); ++i) {
    if (name[i] < u'0' || name[i] > u'9') return false;
    v = v * 10 + (name[i] - u'0');
    if (v >= 0xC000) return false;
  }
  *out = static_cast<ATOM>(v);
  return v != 0;
}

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

// ---- Helpers of creation and positioning ----------------------------------------------------------------

RECT WorkAreaFor(POINT pt) {
  std::vector<MonitorData> mons = Monitors();
  for (const MonitorData& m : mons)
    if (PtInRect(&m.bounds, pt)) return m.work;
  for (const MonitorData& m : mons)
    if (m.primary) return m.work;
  return mons.empty() ? RECT{0, 0, 1024, 768} : mons.front().work;
}

MINMAXINFO DefaultMinMax(Window* w) {
  MINMAXINFO mmi{};
  FrameMetrics f = FrameFor(w->style, w->exStyle);
  RECT work = WorkAreaFor(POINT{(w->rect.left + w->rect.right) / 2, (w->rect.top + w->rect.bottom) / 2});
  if (w->IsChild() && w->parent) work = ClientRectOf(w->parent);
  mmi.ptMaxSize = POINT{work.right - work.left + f.left + f.right, work.bottom - work.top + f.top + f.bottom};
  mmi.ptMaxPosition = POINT{-f.left, -f.top};
  mmi.ptMinTrackSize = POINT{Metric(SM_CXMINTRACK), Metric(SM_CYMINTRACK)};
  mmi.ptMaxTrackSize = POINT{Metric(SM_CXMAXTRACK), Metric(SM_CYMAXTRACK)};
  return mmi;
}

MINMAXINFO QueryMinMax(Window* w) {
  MINMAXINFO mmi = DefaultMinMax(w);
  Send(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  return mmi;
}

void RemoveFromParent(Window* w) {
  if (!w->parent) return;
  auto& list = w->parent->children;
  list.erase(std::remove(list.begin(), list.end(), w), list.end());
}

// Where a top-level window goes when put on top: below the topmost band
// unless it is topmost itself.
size_t TopIndex(Window* parent, Window* w) {
  if (!parent->desktop || (w->exStyle & WS_EX_TOPMOST)) return 0;
  size_t i = 0;
  while (i < parent->children.size() && (parent->children[i]->exStyle & WS_EX_TOPMOST)) ++i;
  return i;
}

void InsertAt(Window* parent, Window* w, size_t index) {
  auto& list = parent->children;
  index = std::min(index, list.size());
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), w);
}

bool IsOwnedBy(Window* w, Window* owner) {
  for (Window* o = w->owner; o; o = o->owner)
    if (o == owner) return true;
  return false;
}

// Puts the top-level windows owned by w right above it, keeping their order.
void LiftOwned(Window* w) {
  if (!w->parent || !w->parent->desktop) return;
  auto& list = w->parent->children;
  std::vector<Window*> owned;
  for (Window* c : list)
    if (c != w && IsOwnedBy(c, w) && !(c->exStyle & WS_EX_TOPMOST && !(w->exStyle & WS_EX_TOPMOST))) owned.push_back(c);
  if (owned.empty()) return;
  for (Window* o : owned) list.erase(std::remove(list.begin(), list.end(), o), list.end());
  auto pos = std::find(list.begin(), list.end(), w);
  list.insert(pos, owned.begin(), owned.end());
}

void Reorder(Window* w, HWND after, bool ownerZOrder) {
  Window* parent = w->parent;
  if (!parent) return;
  RemoveFromParent(w);
  if (after == HWND_TOPMOST) {
    if (parent->desktop) w->exStyle |= WS_EX_TOPMOST;
    InsertAt(parent, w, 0);
  } else if (after == HWND_NOTOPMOST) {
    w->exStyle &= ~WS_EX_TOPMOST;
    InsertAt(parent, w, TopIndex(parent, w));
  } else if (after == HWND_BOTTOM) {
    if (parent->desktop) w->exStyle &= ~WS_EX_TOPMOST;
    parent->children.push_back(w);
  } else if (after == HWND_TOP) {
    InsertAt(parent, w, TopIndex(parent, w));
  } else {
    Window* a = Find(after);
    auto it = a ? std::find(parent->children.begin(), parent->children.end(), a) : parent->children.end();
    if (it == parent->children.end())
      InsertAt(parent, w, TopIndex(parent, w));
    else
      parent->children.insert(it + 1, w);
  }
  if (ownerZOrder) LiftOwned(w);
}

RECT CalcClient(Window* w, const RECT& newRect, const RECT& oldRect, const RECT& oldClient, WINDOWPOS* wp,
                bool params) {
  if (!params) {
    RECT r = newRect;
    Send(w, WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&r));
    return r;
  }
  NCCALCSIZE_PARAMS p;
  p.rgrc[0] = newRect;
  p.rgrc[1] = oldRect;
  p.rgrc[2] = oldClient;
  p.lppos = wp;
  Send(w, WM_NCCALCSIZE, 1, reinterpret_cast<LPARAM>(&p));
  RECT c = p.rgrc[0];
  // A client area never leaves its window.
  c.left = std::clamp(c.left, newRect.left, newRect.right);
  c.right = std::clamp(c.right, c.left, newRect.right);
  c.top = std::clamp(c.top, newRect.top, newRect.bottom);
  c.bottom = std::clamp(c.bottom, c.top, newRect.bottom);
  return c;
}

void SetFocusAwayFrom(Window* w) {
  Window* focus = Find(GetFocus());
  if (!focus) return;
  for (Window* f = focus; f; f = f->parent)
    if (f == w) {
      Window* parent = w->IsChild() ? w->parent : nullptr;
      SetFocus(parent && !parent->desktop ? parent->handle : nullptr);
      return;
    }
}

void FreeWindow(Window* w) {
  WindowGone(w);
  FreeSystemMenu(w);
  KillWindowTimers(w->handle);
  RemoveWindowMessages(w->handle);
  if (w->IsTopLevel()) DisplayDestroy(w);
  ReleaseSurface(w);
  RemoveFromParent(w);
  for (Window* o : Desktop()->children)
    if (o->owner == w) o->owner = nullptr;
  if (w->cls) --w->cls->windows;
  FreeHandle(w->handle);
  DropVideoFrame(w->handle);  // after the handle died: a frame set meanwhile is refused
  w->parent = nullptr;
  if (dispatchDepth > 0)
    graveyard.push_back(w);
  else
    delete w;
}

void DestroyTree(Window* w) {
  w->destroying = true;
  HWND h = w->handle;
  if (w->created) Send(w, WM_DESTROY, 0, 0);
  if (!Find(h)) return;
  std::vector<Window*> kids = w->children;
  for (Window* c : kids)
    if (Find(c->handle)) DestroyTree(c);
  if (!Find(h)) return;
  if (w->created) Send(w, WM_NCDESTROY, 0, 0);
  if (Find(h)) FreeWindow(w);
}

void ParentNotify(Window* w, WORD event) {
  for (Window* c = w; c->IsChild() && !(c->exStyle & WS_EX_NOPARENTNOTIFY) && c->parent && !c->parent->desktop;
       c = c->parent)
    Send(c->parent, WM_PARENTNOTIFY, MAKEWPARAM(event, static_cast<int>(w->id)), reinterpret_cast<LPARAM>(w->handle));
}

bool OnThread(Window* w) { return w && w->thread == GetCurrentThreadId(); }

}  // namespace

// ---- Classes ---------------------------------------------------------------------------------------------------

ATOM RegisterClassEx(const WNDCLASSEX* wc) {
  if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName) || wc->cbWndExtra < 0 || wc->cbClsExtra < 0 ||
      wc->cbWndExtra > 40000 || wc->cbClsExtra > 40000)
    return 0;
  UnicodeString name = FromPtr(wc->lpszClassName);
  if (name.empty()) return 0;
  std::lock_guard lock(classMutex);
  UnicodeString key = Lower(name);
  if (classes.count(key)) return 0;
  auto c = std::make_shared<WindowClass>();
  c->name = name;
  c->atom = AddAtom(name, true);
  c->style = wc->style;
  c->proc = wc->lpfnWndProc;
  c->wndExtra = wc->cbWndExtra;
  c->instance = wc->hInstance;
  c->icon = wc->hIcon;
  c->iconSm = wc->hIconSm;
  c->cursor = wc->hCursor;
  c->background = wc->hbrBackground;
  c->extra.assign(static_cast<size_t>(wc->cbClsExtra), 0);
  classes[key] = c;
  return c->atom;
}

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
  if (w->desktop) return u"#32769";
  if (w->messageRoot) return u"Message";
  return w->cls ? w->cls->name : UnicodeString();
}

int GetClassName(HWND hwnd, LPWSTR buffer, int maxCount) {
  if (!buffer || maxCount <= 0) return 0;
  UnicodeString n = GetClassNameStr(hwnd);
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
      if (index >= 0 && static_cast<size_t>(index) + sizeof(ULONG_PTR) <= c.extra.size()) {
        ULONG_PTR v;
        std::memcpy(&v, c.extra.data() + index, sizeof v);
        return v;
      }
      return 0;
  }
}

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
  if (n.empty() || n[0] == u'#') return 0;
  return AddAtom(n, true);
}

// ---- Creation and destruction --------------------------------------------------------------------------------------

HWND CreateWindowEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND hwndParent, HMENU menu, HINSTANCE instance, void* param) {
  std::shared_ptr<WindowClass> cls = FindClass(className);
  if (!cls) return nullptr;
  Window* parent = nullptr;
  Window* owner = nullptr;
  if (hwndParent == HWND_MESSAGE) {
    parent = MessageRoot();
    style &= ~(WS_VISIBLE | WS_CHILD);
  } else if (style & WS_CHILD) {
    parent = Find(hwndParent);
    if (!parent || parent->messageRoot) return nullptr;
  } else {
    parent = Desktop();
    if (hwndParent) {
      Window* o = Find(hwndParent);
      if (!o) return nullptr;
      owner = o->desktop ? nullptr : TopLevelOf(o);
    }
  }
  bool overlapped = !(style & (WS_CHILD | WS_POPUP));
  if (overlapped && !parent->messageRoot) style |= WS_CAPTION | WS_CLIPSIBLINGS;

  if (x == CW_USEDEFAULT || width == CW_USEDEFAULT || y == CW_USEDEFAULT || height == CW_USEDEFAULT) {
    bool topOverlapped = overlapped && parent == Desktop();
    RECT work = WorkAreaFor(POINT{0, 0});
    static int cascade = 0;
    if (x == CW_USEDEFAULT) {
      if (topOverlapped) {
        int step = (cascade++ % 8) * (Metric(SM_CYCAPTION) + Metric(SM_CYFRAME));
        x = work.left + 40 + step;
        y = work.top + 40 + step;
      } else {
        x = y = 0;
      }
    }
    if (y == CW_USEDEFAULT) y = topOverlapped ? work.top + 40 : 0;
    if (width == CW_USEDEFAULT) {
      width = topOverlapped ? (work.right - work.left) * 3 / 4 : 0;
      height = topOverlapped ? (work.bottom - work.top) * 3 / 4 : 0;
    }
    if (height == CW_USEDEFAULT) height = 0;
  }
  width = std::max(0, width);
  height = std::max(0, height);

  auto* w = new Window;
  w->handle = AllocHandle(w);
  if (!w->handle) {
    delete w;
    throw EOutOfResources(u"Out of window handles");
  }
  w->thread = GetCurrentThreadId();
  w->cls = cls;
  ++cls->windows;
  w->proc = cls->proc;
  w->style = style;
  w->exStyle = exStyle;
  w->parent = parent;
  w->owner = owner;
  w->instance = instance;
  w->extra.assign(static_cast<size_t>(cls->wndExtra), 0);
  if (style & WS_CHILD)
    w->id = static_cast<LONG_PTR>(reinterpret_cast<std::uintptr_t>(menu));
  else
    w->menu = menu;
  w->rect = RECT{x, y, x + width, y + height};
  w->client = w->rect;
  if (parent->desktop)
    InsertAt(parent, w, TopIndex(parent, w));
  else
    parent->children.push_back(w);
  if (owner) LiftOwned(owner);

  HWND h = w->handle;
  DispatchScope scope;
  if ((style & WS_THICKFRAME) || overlapped) {
    MINMAXINFO mmi = QueryMinMax(w);
    if (!Find(h)) return nullptr;
    int cx = std::clamp<int>(width, std::min<int>(mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x), mmi.ptMaxTrackSize.x);
    int cy = std::clamp<int>(height, std::min<int>(mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y), mmi.ptMaxTrackSize.y);
    if (width > 0 || height > 0) w->rect = RECT{x, y, x + cx, y + cy};
    w->client = w->rect;
  }
  if (w->IsTopLevel()) DisplayCreate(w);

  CREATESTRUCT cs;
  cs.lpCreateParams = param;
  cs.hInstance = instance;
  cs.hMenu = menu;
  cs.hwndParent = hwndParent == HWND_MESSAGE ? hwndParent : (parent->desktop ? HandleOf(owner) : parent->handle);
  cs.x = w->rect.left;
  cs.y = w->rect.top;
  cs.cx = w->Width();
  cs.cy = w->Height();
  cs.style = static_cast<LONG>(style);
  cs.lpszName = windowName;
  cs.lpszClass = className;
  cs.dwExStyle = exStyle;
  w->created = true;
  if (!Send(w, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    if (Find(h)) DestroyTree(w);
    return nullptr;
  }
  if (!Find(h)) return nullptr;
  w->client = CalcClient(w, w->rect, w->rect, w->rect, nullptr, false);
  if (!Find(h)) return nullptr;
  if (Send(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    if (Find(h)) DestroyWindow(h);
    return nullptr;
  }
  if (!Find(h)) return nullptr;
  RECT cr = ClientRectOf(w);
  Send(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(cr.right, cr.bottom));
  if (!Find(h)) return nullptr;
  Send(w, WM_MOVE, 0, MAKELPARAM(w->client.left, w->client.top));
  if (!Find(h)) return nullptr;
  if (w->IsChild()) ParentNotify(w, static_cast<WORD>(WM_CREATE));
  if (!Find(h)) return nullptr;
  if (style & WS_VISIBLE) {
    w->style &= ~WS_VISIBLE;
    int cmd = SW_SHOW;
    if (style & WS_MAXIMIZE) cmd = SW_SHOWMAXIMIZED;
    if (style & WS_MINIMIZE) cmd = SW_SHOWMINIMIZED;
    if (w->IsChild()) cmd = SW_SHOWNA;
    w->style &= ~(WS_MAXIMIZE | WS_MINIMIZE);
    ShowWindow(h, cmd);
  }
  return Find(h) ? h : nullptr;
}

bool DestroyWindow(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w || w->desktop || w->messageRoot || !OnThread(w)) return false;
  if (w->destroying) return true;
  DispatchScope scope;
  w->destroying = true;
  if (w->IsChild()) ParentNotify(w, static_cast<WORD>(WM_DESTROY));
  if (!Find(hwnd)) return true;
  if (w->style & WS_VISIBLE) {
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | (w->IsChild() ? SWP_NOACTIVATE : 0));
    if (!Find(hwnd)) return true;
  }
  // Owned top-level windows go first.
  if (w->IsTopLevel()) {
    for (;;) {
      Window* owned = nullptr;
      for (Window* o : Desktop()->children)
        if (o->owner == w && !o->destroying) {
          owned = o;
          break;
        }
      if (!owned) break;
      if (owned->thread == GetCurrentThreadId())
        DestroyWindow(owned->handle);
      else
        owned->owner = nullptr;
    }
  }
  if (!Find(hwnd)) return true;
  SetFocusAwayFrom(w);
  DestroyTree(w);
  return true;
}

bool IsWindow(HWND hwnd) { return Find(hwnd) != nullptr; }

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId) {
  DWORD thread = OwnerThread(hwnd);
  if (processId) *processId = thread ? static_cast<DWORD>(::getpid()) : 0;
  return thread;
}

// ---- Messages --------------------------------------------------------------------------------------------------------

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Another thread's window is only looked at through the table: it may go at any time.
  DWORD thread = OwnerThread(hwnd);
  if (!thread) return 0;
  if (thread != GetCurrentThreadId()) return SendMessageToThread(thread, hwnd, msg, wParam, lParam);
  return Send(Find(hwnd), msg, wParam, lParam);
}

bool PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!hwnd) return PostThreadMessage(GetCurrentThreadId(), msg, wParam, lParam);
  DWORD thread = OwnerThread(hwnd);
  if (!thread) return false;
  TMsg m{hwnd, msg, wParam, lParam, GetTickCount(), {}};
  GetCursorPos(&m.pt);
  return PostWindowMessage(thread, m);
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!proc) return 0;
  DispatchScope scope;
  return proc(hwnd, msg, wParam, lParam);
}

// ---- Window data ----------------------------------------------------------------------------------------------------

LONG_PTR GetWindowLongPtr(HWND hwnd, int index) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWL_STYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->style));
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->exStyle));
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_USERDATA: return w->userData;
    case GWLP_ID: return w->id;
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT:
      return reinterpret_cast<LONG_PTR>(w->IsChild() ? HandleOf(w->parent) : HandleOf(w->owner));
    default:
      if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= w->extra.size()) {
        LONG_PTR v;
        std::memcpy(&v, w->extra.data() + index, sizeof v);
        return v;
      }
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
      Send(w, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
      if (!Find(hwnd)) return 0;
      if (index == GWL_STYLE)
        w->style = ss.styleNew;
      else
        w->exStyle = ss.styleNew;
      Send(w, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
      if (w->IsTopLevel() && index == GWL_EXSTYLE) DisplayTaskbar(w);
      break;
    }
    case GWLP_WNDPROC: w->proc = reinterpret_cast<WNDPROC>(value); break;
    case GWLP_USERDATA: w->userData = value; break;
    case GWLP_ID: w->id = value; break;
    case GWLP_HINSTANCE: w->instance = reinterpret_cast<HINSTANCE>(value); break;
    case GWLP_HWNDPARENT: {
      if (w->IsChild()) return 0;  // a child's parent changes through SetParent
      Window* o = Find(reinterpret_cast<HWND>(value));
      Window* top = o && !o->desktop ? TopLevelOf(o) : nullptr;
      if (top == w) return old;
      for (Window* t = top; t; t = t->owner)
        if (t == w) return old;  // an owner loop would never end
      w->owner = top;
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
  return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : empty)) != 0;
}

int GetWindowText(HWND hwnd, LPWSTR buffer, int maxCount) {
  if (!buffer || maxCount <= 0) return 0;
  buffer[0] = 0;
  if (!Find(hwnd)) return 0;
  return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(maxCount), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND hwnd) { return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0)); }

UnicodeString GetWindowTextStr(HWND hwnd) {
  int len = GetWindowTextLength(hwnd);
  if (len <= 0) return {};
  UnicodeString s(static_cast<size_t>(len) + 1, u'\0');
  int got = GetWindowText(hwnd, s.data(), len + 1);
  s.resize(static_cast<size_t>(std::clamp(got, 0, len)));
  return s;
}

namespace {
Prop* FindProp(Window* w, LPCWSTR name) {
  if (!name) return nullptr;
  if (IS_INTRESOURCE(name)) {
    auto atom = static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(name));
    for (Prop& p : w->props)
      if (p.atom == atom || (p.atom == 0 && GlobalFindAtom(p.name.c_str()) == atom)) return &p;
    return nullptr;
  }
  UnicodeString n = Lower(FromPtr(name));
  ATOM atom = GlobalFindAtom(name);
  for (Prop& p : w->props)
    if ((p.atom == 0 && Lower(p.name) == n) || (atom && p.atom == atom)) return &p;
  return nullptr;
}
}  // namespace

bool SetProp(HWND hwnd, LPCWSTR name, void* data) {
  Window* w = Find(hwnd);
  if (!w || !name) return false;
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
  void* data = p->data;
  w->props.erase(w->props.begin() + (p - w->props.data()));
  return data;
}

int GetDlgCtrlID(HWND hwnd) {
  Window* w = Find(hwnd);
  return w && w->IsChild() ? static_cast<int>(w->id) : 0;
}

HWND GetDlgItem(HWND parent, int id) {
  Window* p = Find(parent);
  if (!p) return nullptr;
  for (Window* c : p->children)
    if (c->id == id) return c->handle;
  return nullptr;
}

// ---- Tree and state ---------------------------------------------------------------------------------------------------

HWND GetDesktopWindow() { return Desktop()->handle; }

HWND GetParent(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return nullptr;
  if (w->IsChild()) return w->parent && !w->parent->desktop ? w->parent->handle : nullptr;
  if (w->style & WS_POPUP) return HandleOf(w->owner);
  return nullptr;
}

HWND SetParent(HWND hwnd, HWND newParent) {
  Window* w = Find(hwnd);
  if (!w || w->desktop || w->messageRoot || !OnThread(w)) return nullptr;
  Window* np = newParent ? Find(newParent) : Desktop();
  if (newParent == HWND_MESSAGE) np = MessageRoot();
  if (!np) return nullptr;
  for (Window* a = np; a; a = a->parent)
    if (a == w) return nullptr;  // a window cannot become its own descendant
  Window* old = w->parent;
  HWND oldHandle = HandleOf(old);
  if (old == np) return oldHandle;
  bool wasVisible = IsVisible(w);
  bool wasTop = w->IsTopLevel();
  if (wasVisible && old && !old->desktop) InvalidateParentArea(w, w->rect);
  SetFocusAwayFrom(w);
  if (wasTop) {
    WindowGone(w);  // activation of a window that stops being top-level
    DisplayDestroy(w);
    ReleaseSurface(w);
  }
  RemoveFromParent(w);
  w->parent = np;
  InsertAt(np, w, TopIndex(np, w));
  if (!np->desktop) w->owner = nullptr;
  if (w->IsTopLevel()) {
    DisplayCreate(w);
    if (w->style & WS_VISIBLE) DisplaySync(w, true, true, false);
  }
  if (IsVisible(w)) InvalidateInternal(w, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  return oldHandle;
}

HWND GetWindow(HWND hwnd, UINT cmd) {
  Window* w = Find(hwnd);
  if (!w) return nullptr;
  switch (cmd) {
    case GW_CHILD: return w->children.empty() ? nullptr : w->children.front()->handle;
    case GW_OWNER: return HandleOf(w->owner);
    case GW_ENABLEDPOPUP: {
      for (Window* o : Desktop()->children)
        if (o->owner == w && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED)) return o->handle;
      return nullptr;
    }
    default: break;
  }
  if (!w->parent) return nullptr;
  auto& list = w->parent->children;
  auto it = std::find(list.begin(), list.end(), w);
  if (it == list.end()) return nullptr;
  switch (cmd) {
    case GW_HWNDFIRST: return list.front()->handle;
    case GW_HWNDLAST: return list.back()->handle;
    case GW_HWNDNEXT: return (it + 1) == list.end() ? nullptr : (*(it + 1))->handle;
    case GW_HWNDPREV: return it == list.begin() ? nullptr : (*(it - 1))->handle;
    default: return nullptr;
  }
}

HWND GetNextWindow(HWND hwnd, UINT cmd) { return GetWindow(hwnd, cmd); }

HWND GetAncestor(HWND hwnd, UINT flags) {
  Window* w = Find(hwnd);
  if (!w || w->desktop) return nullptr;
  switch (flags) {
    case GA_PARENT: return HandleOf(w->parent);
    case GA_ROOT: {
      Window* t = TopLevelOf(w);
      return t ? t->handle : w->handle;
    }
    case GA_ROOTOWNER: {
      Window* t = TopLevelOf(w);
      if (!t) return w->handle;
      while (t->owner) t = t->owner;
      return t->handle;
    }
    default: return nullptr;
  }
}

HWND GetTopWindow(HWND hwnd) {
  Window* w = hwnd ? Find(hwnd) : Desktop();
  if (!w || w->children.empty()) return nullptr;
  return w->children.front()->handle;
}

bool IsChild(HWND parent, HWND hwnd) {
  Window* p = Find(parent);
  Window* w = Find(hwnd);
  if (!p || !w) return false;
  for (; w && w->IsChild(); w = w->parent)
    if (w->parent == p) return true;
  return false;
}

bool IsWindowVisible(HWND hwnd) {
  Window* w = Find(hwnd);
  return w && IsVisible(w);
}

bool IsWindowEnabled(HWND hwnd) {
  Window* w = Find(hwnd);
  return w && IsEnabled(w);
}

bool IsIconic(HWND hwnd) {
  Window* w = Find(hwnd);
  return w && (w->style & WS_MINIMIZE);
}

bool IsZoomed(HWND hwnd) {
  Window* w = Find(hwnd);
  return w && (w->style & WS_MAXIMIZE);
}

bool EnableWindow(HWND hwnd, bool enable) {
  Window* w = Find(hwnd);
  if (!w) return false;
  bool wasDisabled = (w->style & WS_DISABLED) != 0;
  if (wasDisabled == !enable) return wasDisabled;
  if (!enable) {
    w->style |= WS_DISABLED;
    SetFocusAwayFrom(w);
    if (GetCapture() == hwnd) ReleaseCapture();
  } else {
    w->style &= ~WS_DISABLED;
  }
  if (Find(hwnd)) Send(w, WM_ENABLE, enable ? 1 : 0, 0);
  return wasDisabled;
}

namespace {
bool EnumTree(Window* parent, WNDENUMPROC proc, LPARAM lParam) {
  std::vector<HWND> kids;
  for (Window* c : parent->children) kids.push_back(c->handle);
  for (HWND h : kids) {
    Window* c = Find(h);
    if (!c) continue;
    if (!proc(h, lParam)) return false;
    c = Find(h);
    if (c && !EnumTree(c, proc, lParam)) return false;
  }
  return true;
}
}  // namespace

bool EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  Window* p = parent ? Find(parent) : Desktop();
  if (!p || !proc) return false;
  EnumTree(p, proc, lParam);
  return true;
}

bool EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) return false;
  std::vector<HWND> tops;
  for (Window* c : Desktop()->children) tops.push_back(c->handle);
  for (HWND h : tops)
    if (Find(h) && !proc(h, lParam)) break;
  return true;
}

bool EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) return false;
  std::vector<HWND> tops;
  for (Window* c : Desktop()->children)
    if (c->thread == threadId) tops.push_back(c->handle);
  for (HWND h : tops)
    if (Find(h) && !proc(h, lParam)) break;
  return !tops.empty();
}

HWND ChildWindowFromPointEx(HWND parent, POINT pt, UINT flags) {
  Window* p = Find(parent);
  if (!p) return nullptr;
  RECT cr = ClientRectOf(p);
  if (!p->desktop && !PtInRect(&cr, pt)) return nullptr;
  Window* c = ChildAt(p, pt, flags);
  return c ? c->handle : p->handle;
}

HWND ChildWindowFromPoint(HWND parent, POINT pt) { return ChildWindowFromPointEx(parent, pt, CWP_ALL); }

HWND RealChildWindowFromPoint(HWND parent, POINT pt) {
  return ChildWindowFromPointEx(parent, pt, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
}

// ---- Position, size, showing ------------------------------------------------------------------------------------------

bool SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  Window* w = Find(hwnd);
  if (!w || w->desktop || w->messageRoot || !OnThread(w)) return false;
  DispatchScope scope;
  flags &= ~(SWP_NOCLIENTSIZE | SWP_NOCLIENTMOVE);
  bool wasVisible = (w->style & WS_VISIBLE) != 0;
  if (wasVisible) flags &= ~SWP_SHOWWINDOW;
  if (!wasVisible) flags &= ~SWP_HIDEWINDOW;
  if (w->messageRoot || (w->parent && w->parent->messageRoot)) flags &= ~SWP_SHOWWINDOW;
  if (insertAfter == hwnd) flags |= SWP_NOZORDER;

  WINDOWPOS wp;
  wp.hwnd = hwnd;
  wp.hwndInsertAfter = insertAfter;
  wp.x = (flags & SWP_NOMOVE) ? w->rect.left : x;
  wp.y = (flags & SWP_NOMOVE) ? w->rect.top : y;
  wp.cx = (flags & SWP_NOSIZE) ? w->Width() : std::max(0, cx);
  wp.cy = (flags & SWP_NOSIZE) ? w->Height() : std::max(0, cy);
  wp.flags = flags;
  if (!(flags & SWP_NOSENDCHANGING)) {
    Send(w, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
    if (!Find(hwnd)) return false;
    flags = wp.flags & ~(SWP_NOCLIENTSIZE | SWP_NOCLIENTMOVE);
    if (flags & SWP_NOMOVE) wp.x = w->rect.left, wp.y = w->rect.top;
    if (flags & SWP_NOSIZE) wp.cx = w->Width(), wp.cy = w->Height();
    wp.cx = std::max(0, wp.cx);
    wp.cy = std::max(0, wp.cy);
  }

  RECT oldRect = w->rect;
  RECT oldClient = w->client;
  RECT newRect{wp.x, wp.y, wp.x + wp.cx, wp.y + wp.cy};
  bool moved = newRect.left != oldRect.left || newRect.top != oldRect.top;
  bool sized = (newRect.right - newRect.left) != w->Width() || (newRect.bottom - newRect.top) != w->Height();
  bool show = (flags & SWP_SHOWWINDOW) != 0;
  bool hide = (flags & SWP_HIDEWINDOW) != 0;

  if (hide) SetFocusAwayFrom(w);
  if (!Find(hwnd)) return false;

  RECT newClient = w->client;
  if (sized || (flags & SWP_FRAMECHANGED)) {
    newClient = CalcClient(w, newRect, oldRect, oldClient, &wp, true);
    if (!Find(hwnd)) return false;
  } else if (moved) {
    OffsetRect(&newClient, newRect.left - oldRect.left, newRect.top - oldRect.top);
  }
  bool clientMoved = newClient.left != oldClient.left || newClient.top != oldClient.top;
  bool clientSized = (newClient.right - newClient.left) != (oldClient.right - oldClient.left) ||
                     (newClient.bottom - newClient.top) != (oldClient.bottom - oldClient.top);

  bool visibleBefore = IsVisible(w);
  w->rect = newRect;
  w->client = newClient;
  if (!(flags & SWP_NOZORDER)) Reorder(w, wp.hwndInsertAfter, !(flags & SWP_NOOWNERZORDER));
  if (show) w->style |= WS_VISIBLE;
  if (hide) w->style &= ~WS_VISIBLE;
  bool visibleAfter = IsVisible(w);
  bool top = w->IsTopLevel();

  if (top && sized) ReleaseSurface(w);  // made again at the new size when painted
  if (!(flags & SWP_NOREDRAW)) {
    if (!top && (visibleBefore || visibleAfter) && (moved || sized || show || hide || !(flags & SWP_NOZORDER))) {
      Region exposed;
      if (visibleBefore) exposed.Union(oldRect);
      if (visibleAfter && !hide) exposed.Subtract(newRect);
      if (!exposed.Empty() && w->parent) InvalidateParentArea(w, exposed.Bounds());
    }
    if (visibleAfter && (moved || sized || show || (!top && !(flags & SWP_NOZORDER))))
      InvalidateInternal(w, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    else if (visibleAfter && (flags & SWP_FRAMECHANGED))
      w->framePending = true;
  } else if (visibleAfter && (flags & SWP_FRAMECHANGED)) {
    w->framePending = true;
  }
  if (top) DisplaySync(w, moved || sized, show || hide, false);

  wp.x = newRect.left;
  wp.y = newRect.top;
  wp.cx = newRect.right - newRect.left;
  wp.cy = newRect.bottom - newRect.top;
  wp.flags = flags | (clientMoved ? 0 : SWP_NOCLIENTMOVE) | (clientSized ? 0 : SWP_NOCLIENTSIZE);
  if (!moved) wp.flags |= SWP_NOMOVE;
  if (!sized) wp.flags |= SWP_NOSIZE;
  Send(w, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
  if (!Find(hwnd)) return true;

  if (top) {
    if (hide && GetActiveWindow() == hwnd) ActivateNext(w);
    else if (visibleAfter && !(flags & SWP_NOACTIVATE) && !(w->exStyle & WS_EX_NOACTIVATE) && (show || !(flags & SWP_NOZORDER)))
      ActivateTopLevel(w, WA_ACTIVE);
  }
  return true;
}

bool MoveWindow(HWND hwnd, int x, int y, int width, int height, bool repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

namespace {

void SaveRestore(Window* w) {
  if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) {
    w->restoreRect = w->rect;
    w->hasRestoreRect = true;
  }
}

RECT MaximizedRect(Window* w) {
  MINMAXINFO mmi = QueryMinMax(w);
  RECT base;
  if (w->IsTopLevel()) {
    RECT sr = ScreenRect(w);
    base = WorkAreaFor(POINT{(sr.left + sr.right) / 2, (sr.top + sr.bottom) / 2});
  } else {
    base = w->parent ? ClientRectOf(w->parent) : RECT{0, 0, 0, 0};
  }
  RECT r{base.left + mmi.ptMaxPosition.x, base.top + mmi.ptMaxPosition.y, 0, 0};
  r.right = r.left + mmi.ptMaxSize.x;
  r.bottom = r.top + mmi.ptMaxSize.y;
  return r;
}

}  // namespace

bool ShowWindow(HWND hwnd, int cmd) {
  Window* w = Find(hwnd);
  if (!w || w->desktop || w->messageRoot || !OnThread(w)) return false;
  DispatchScope scope;
  bool wasVisible = (w->style & WS_VISIBLE) != 0;
  UINT swp = SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE;
  bool showIt = true;
  bool activate = !w->IsChild();
  enum { kNone, kMax, kMin, kRestore } change = kNone;
  switch (cmd) {
    case SW_HIDE:
      showIt = false;
      activate = false;
      break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
      change = kRestore;
      break;
    case SW_SHOWNOACTIVATE:
      change = kRestore;
      activate = false;
      break;
    case SW_SHOW: break;
    case SW_SHOWNA: activate = false; break;
    case SW_SHOWMAXIMIZED: change = kMax; break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_FORCEMINIMIZE:
      change = kMin;
      activate = cmd == SW_SHOWMINIMIZED;
      break;
    case SW_SHOWMINNOACTIVE:
      change = kMin;
      activate = false;
      break;
    default: return wasVisible;
  }
  // A window minimised from the maximised state is restored to it.
  if (change == kRestore && (w->style & WS_MINIMIZE) && w->restoreMaximized) change = kMax;
  if (showIt != wasVisible) {
    Send(w, WM_SHOWWINDOW, showIt ? 1 : 0, 0);
    if (!Find(hwnd)) return wasVisible;
  }
  RECT target = w->rect;
  if (change == kMax && !(w->style & WS_MAXIMIZE)) {
    SaveRestore(w);
    target = MaximizedRect(w);
    if (!Find(hwnd)) return wasVisible;
    w->style = (w->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
    swp = SWP_NOZORDER | SWP_FRAMECHANGED;
  } else if (change == kMin && !(w->style & WS_MINIMIZE)) {
    SaveRestore(w);
    w->restoreMaximized = (w->style & WS_MAXIMIZE) != 0;
    if (w->IsTopLevel())
      target = RECT{-32000, -32000, -32000 + Metric(SM_CXMINIMIZED), -32000 + Metric(SM_CYMINIMIZED)};
    else
      target = RECT{0, 0, Metric(SM_CXMINIMIZED), Metric(SM_CYMINIMIZED)};
    w->style = (w->style | WS_MINIMIZE) & ~WS_MAXIMIZE;
    swp = SWP_NOZORDER | SWP_FRAMECHANGED;
    if (GetActiveWindow() == hwnd && cmd != SW_SHOWMINIMIZED) ActivateNext(w);
  } else if (change == kRestore && (w->style & (WS_MINIMIZE | WS_MAXIMIZE))) {
    target = w->hasRestoreRect ? w->restoreRect : w->rect;
    w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
    swp = SWP_NOZORDER | SWP_FRAMECHANGED;
  }
  if (showIt)
    swp |= SWP_SHOWWINDOW;
  else
    swp |= SWP_HIDEWINDOW;
  if (!activate || w->IsChild()) swp |= SWP_NOACTIVATE;
  if (activate && showIt && !w->IsChild()) swp &= ~SWP_NOZORDER;
  SetWindowPos(hwnd, HWND_TOP, target.left, target.top, target.right - target.left, target.bottom - target.top, swp);
  return wasVisible;
}

bool BringWindowToTop(HWND hwnd) {
  return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

bool OpenIcon(HWND hwnd) { return ShowWindow(hwnd, SW_RESTORE) || IsWindow(hwnd); }
bool CloseWindow(HWND hwnd) { return ShowWindow(hwnd, SW_MINIMIZE) || IsWindow(hwnd); }

bool GetRestoredRect(HWND hwnd, RECT* rect) {
  Window* w = Find(hwnd);
  if (!w || !rect) return false;
  RECT r = (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) && w->hasRestoreRect ? w->restoreRect : w->rect;
  POINT o = w->parent ? ClientOrigin(w->parent) : POINT{0, 0};
  OffsetRect(&r, o.x, o.y);
  *rect = r;
  return true;
}

bool GetWindowRect(HWND hwnd, RECT* rect) {
  Window* w = Find(hwnd);
  if (!w || !rect) return false;
  if (w->desktop) {
    *rect = RECT{0, 0, Metric(SM_CXSCREEN), Metric(SM_CYSCREEN)};
    return true;
  }
  *rect = ScreenRect(w);
  return true;
}

bool GetClientRect(HWND hwnd, RECT* rect) {
  Window* w = Find(hwnd);
  if (!w || !rect) return false;
  if (w->desktop) return GetWindowRect(hwnd, rect);
  *rect = ClientRectOf(w);
  return true;
}

bool ClientToScreen(HWND hwnd, POINT* pt) {
  Window* w = Find(hwnd);
  if (!w || !pt) return false;
  POINT o = ClientOrigin(w);
  pt->x += o.x;
  pt->y += o.y;
  return true;
}

bool ScreenToClient(HWND hwnd, POINT* pt) {
  Window* w = Find(hwnd);
  if (!w || !pt) return false;
  POINT o = ClientOrigin(w);
  pt->x -= o.x;
  pt->y -= o.y;
  return true;
}

int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  POINT a{0, 0}, b{0, 0};
  if (from) {
    Window* w = Find(from);
    if (!w) return 0;
    a = ClientOrigin(w);
  }
  if (to) {
    Window* w = Find(to);
    if (!w) return 0;
    b = ClientOrigin(w);
  }
  int dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; points && i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  return static_cast<int>(MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy)));
}

bool AdjustWindowRectEx(RECT* rect, DWORD style, bool menu, DWORD exStyle) {
  if (!rect) return false;
  FrameMetrics f = FrameFor(style & ~(WS_HSCROLL | WS_VSCROLL), exStyle);
  rect->left -= f.left;
  rect->right += f.right;
  rect->top -= f.top + f.caption + (menu ? Metric(SM_CYMENU) : 0);
  rect->bottom += f.bottom;
  return true;
}

bool AdjustWindowRect(RECT* rect, DWORD style, bool menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

// ---- Rectangles --------------------------------------------------------------------------------------------------------

bool SetRect(RECT* rc, int left, int top, int right, int bottom) {
  if (!rc) return false;
  *rc = RECT{left, top, right, bottom};
  return true;
}

bool SetRectEmpty(RECT* rc) { return SetRect(rc, 0, 0, 0, 0); }

bool CopyRect(RECT* dst, const RECT* src) {
  if (!dst || !src) return false;
  *dst = *src;
  return true;
}

bool OffsetRect(RECT* rc, int dx, int dy) {
  if (!rc) return false;
  rc->left += dx;
  rc->right += dx;
  rc->top += dy;
  rc->bottom += dy;
  return true;
}

bool InflateRect(RECT* rc, int dx, int dy) {
  if (!rc) return false;
  rc->left -= dx;
  rc->right += dx;
  rc->top -= dy;
  rc->bottom += dy;
  return true;
}

bool IsRectEmpty(const RECT* rc) { return !rc || rc->right <= rc->left || rc->bottom <= rc->top; }

bool IntersectRect(RECT* dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return false;
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(&r)) {
    *dst = RECT{0, 0, 0, 0};
    return false;
  }
  *dst = r;
  return true;
}

bool UnionRect(RECT* dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return false;
  if (IsRectEmpty(a)) {
    *dst = IsRectEmpty(b) ? RECT{0, 0, 0, 0} : *b;
  } else if (IsRectEmpty(b)) {
    *dst = *a;
  } else {
    *dst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom)};
  }
  return !IsRectEmpty(dst);
}

bool SubtractRect(RECT* dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return false;
  RECT r = *a;
  RECT i;
  if (IntersectRect(&i, a, b)) {
    if (i.top == r.top && i.bottom == r.bottom) {
      if (i.left == r.left && i.right < r.right) r.left = i.right;
      else if (i.right == r.right && i.left > r.left) r.right = i.left;
      else if (i.left == r.left && i.right == r.right) r = RECT{0, 0, 0, 0};
    } else if (i.left == r.left && i.right == r.right) {
      if (i.top == r.top) r.top = i.bottom;
      else if (i.bottom == r.bottom) r.bottom = i.top;
    }
  }
  *dst = r;
  return !IsRectEmpty(dst);
}

bool PtInRect(const RECT* rc, POINT pt) {
  return rc && pt.x >= rc->left && pt.x < rc->right && pt.y >= rc->top && pt.y < rc->bottom;
}

bool EqualRect(const RECT* a, const RECT* b) {
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

bool MessageBeep(UINT) { return true; }
bool FlashWindow(HWND hwnd, bool) { return IsWindow(hwnd); }
bool FlashWindowEx(const FLASHWINFO* info) { return info && IsWindow(info->hwnd); }
