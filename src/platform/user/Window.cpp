// Windows: the handle table, deferred freeing, sending, creation and
// destruction and messages (classes and atoms in WindowClasses.cpp, window
// data and properties in WindowData.cpp, regions, geometry and the window
// tree in WindowTree.cpp, positions and showing in WindowPos.cpp).
#include <algorithm>
#include <deque>
#include <mutex>
#include <unistd.h>

#include "platform/display/Display.h"
#include "platform/rtl/Threads.h"
#include "platform/user/MenuData.h"
#include "platform/user/WindowImpl.h"

namespace wsys {

// ---- Handle table ----------------------------------------------------------------------------------
// A handle is (generation << 16) | slot, below 2^31 so that it survives a
// round trip through 32-bit values. A slot's generation moves on when its
// window is freed, so an old handle never finds the slot's next window.

namespace {

// One entry of the table. A handle matches only while its generation equals the slot's, and the
// window pointer is null while the slot waits for reuse. The generation starts at 1, so the first
// handle given out of slot 2 is (1 << 16) | 2 = 0x10002.
struct Slot {
  Window* window = nullptr;
  WORD generation = 1;
};

// Guards slots and freeSlots, and also the moment a window is marked dead.
std::mutex tableMutex;
std::vector<Slot> slots(2);  // slot 0 is never used
std::deque<UINT> freeSlots;  // reused oldest first: a stale handle meets its slot again as late as possible

constexpr UINT kMaxSlots = 0xFFFF;

// Masking the generation to 15 bits keeps bit 31 of the handle clear, which is what lets Find
// reject larger values at once.
HWND MakeHandle(UINT slot, WORD generation) {
  return reinterpret_cast<HWND>((static_cast<std::uintptr_t>(generation & 0x7FFF) << 16) | slot);
}

HWND AllocHandle(Window* w) {
  std::lock_guard lock(tableMutex);
  UINT slot;
  // A freed slot is reused only when more than 64 are waiting or the table is full; otherwise the
  // table grows. With 10 free slots and room left, a new slot is appended.
  if (!freeSlots.empty() && (slots.size() >= kMaxSlots || freeSlots.size() > 64)) {
    slot = freeSlots.front();
    freeSlots.pop_front();
  } else if (slots.size() < kMaxSlots) {
    slot = static_cast<UINT>(slots.size());
    slots.push_back(Slot{});
  } else {
    // The first branch has already taken a free slot if there was one, so a full table ends here
    // with null, which CreateWindowEx turns into an exception.
    if (freeSlots.empty()) return nullptr;
    slot = freeSlots.front();
    freeSlots.pop_front();
  }
  slots[slot].window = w;
  return MakeHandle(slot, slots[slot].generation);
}

// The generation in h is not compared here, so the caller must pass the handle of a window that is
// still in the table.
void FreeHandle(HWND h) {
  auto v = reinterpret_cast<std::uintptr_t>(h);
  UINT slot = static_cast<UINT>(v & 0xFFFF);
  std::lock_guard lock(tableMutex);
  if (slot == 0 || slot >= slots.size()) return;
  // Marked under the lock, so code that still holds the pointer, such as Send, can tell that the
  // window is gone before its memory is freed.
  if (slots[slot].window) slots[slot].window->dead = true;
  slots[slot].window = nullptr;
  slots[slot].generation = static_cast<WORD>((slots[slot].generation + 1) & 0x7FFF);
  // The generation wraps from 0x7FFF to 0 and is moved on to 1. Generation 0 would give handles
  // below 0x10000, which could equal small special values such as HWND_BOTTOM.
  if (slots[slot].generation == 0) slots[slot].generation = 1;
  freeSlots.push_back(slot);
}

Window* desktopWindow = nullptr;
Window* messageRootWindow = nullptr;

// Builds both roots once, on first use from any thread. CreateWindowEx reaches a root or an
// existing window before it takes a handle, so the roots always get the first two slots.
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

// Splits the handle and compares both halves: 0x00030005 means slot 5 in generation 3, and is
// refused once that slot has moved on to 4. Values above 0x7FFFFFFF, such as HWND_TOPMOST, are
// refused before the table is read. The lock ends with the call, so the pointer must be checked
// again after anything that can destroy the window.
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

// Copies the thread id out under the lock instead of returning a pointer, so it can be asked about
// windows of other threads. Zero stands for a stale handle and also for the two roots, which take
// no messages.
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
// Windows destroyed on this thread while a DispatchScope was open. Their handles are already dead,
// but callers further up the stack may still hold the pointers.
thread_local std::vector<Window*> graveyard;

void FreeGraveyard() {
  std::vector<Window*> dead;
  // The list is emptied before the first delete, so a window added meanwhile lands in a fresh list
  // and does not disturb this loop.
  dead.swap(graveyard);
  for (Window* w : dead) delete w;
}
}  // namespace

// Scopes nest, and only the end of the outermost one frees memory. If a window procedure destroys
// its own window, the object therefore stays readable until the last procedure on this thread has
// returned.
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
    // Copied before the procedure runs, because painting normally empties the update region and
    // the frame must still cover the same area.
    Region area = w->update;
    LRESULT result = proc ? proc(h, msg, wParam, lParam) : DefWindowProc(h, msg, wParam, lParam);
    // The procedure may have destroyed the window, so the frame is drawn only if the handle still
    // leads to w.
    if (Find(h) == w) PaintVideoFrame(w, area);
    return result;
  }
  return proc ? proc(h, msg, wParam, lParam) : DefWindowProc(h, msg, wParam, lParam);
}

// Entry point for messages that arrive through the thread's message loop. It looks the window up
// again, because a queued message can outlive its window; such a message is answered with 0.
void Dispatcher(HWND hwnd, TMessage& m) {
  Window* w = Find(hwnd);
  if (!w || w->desktop || w->messageRoot) {
    m.Result = 0;
    return;
  }
  // These messages are handled here and never reach the window procedure.
  if (IsVideoFrameMessage(m.Msg)) {
    m.Result = 0;
    VideoFrameChanged(w);
    return;
  }
  m.Result = CallProc(w, m.Msg, m.WParam, m.LParam);
  // Passes the handle and not w: a command such as SC_CLOSE may have destroyed the window, and its
  // memory can go as soon as CallProc's scope ends.
  if (m.Msg == WM_SYSCOMMAND) DisplayCommandAnswered(hwnd, m.WParam);
}

void InstallDispatcher() {
  static std::once_flag once;
  std::call_once(once, [] {
    SetWindowMessageDispatcher(&Dispatcher);
    PaintQueryInstall();
    InputInstall();
  });
}

// Initializing this constant installs the dispatcher during static initialization, without any
// call from the program. Its value is not read.
[[maybe_unused]] const bool dispatcherInstalled = [] {
  InstallDispatcher();
  return true;
}();

}  // namespace

// Runs the procedure directly when w belongs to the calling thread, otherwise hands the message to
// the owning thread. Any send can destroy the window, so callers keep the handle and test it with
// Find before they touch w again.
LRESULT Send(Window* w, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!w || w->dead || w->desktop || w->messageRoot) return 0;
  // Callers hold windows of their own thread; others are reached through their loop.
  if (w->thread != GetCurrentThreadId()) return SendMessageToThread(w->thread, w->handle, msg, wParam, lParam);
  return CallProc(w, msg, wParam, lParam);
}

LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return Send(Find(hwnd), msg, wParam, lParam); }

}  // namespace wsys

using namespace wsys;

// ---- Helpers of creation and positioning ----------------------------------------------------------------

RECT wsys::WorkAreaFor(POINT pt) {
  // Tries the monitor that contains the point, then the primary one, then the first in the list.
  // The fixed size serves only when no monitor is reported.
  std::vector<MonitorData> mons = Monitors();
  for (const MonitorData& m : mons)
    if (PtInRect(&m.bounds, pt)) return m.work;
  for (const MonitorData& m : mons)
    if (m.primary) return m.work;
  return mons.empty() ? RECT{0, 0, 1024, 768} : mons.front().work;
}

namespace {

MINMAXINFO DefaultMinMax(Window* w) {
  MINMAXINFO mmi{};
  FrameMetrics f = FrameFor(w->style, w->exStyle);
  RECT work = WorkAreaFor(POINT{(w->rect.left + w->rect.right) / 2, (w->rect.top + w->rect.bottom) / 2});
  if (w->IsChild() && w->parent) work = ClientRectOf(w->parent);
  // The maximized size is the work area plus the frame, and the position is shifted by the frame,
  // so the frame lies outside. With a work area 1920 wide and 8 pixels of frame on each side, the
  // window is 1936 wide at x = -8.
  mmi.ptMaxSize = POINT{work.right - work.left + f.left + f.right, work.bottom - work.top + f.top + f.bottom};
  mmi.ptMaxPosition = POINT{-f.left, -f.top};
  mmi.ptMinTrackSize = POINT{Metric(SM_CXMINTRACK), Metric(SM_CYMINTRACK)};
  mmi.ptMaxTrackSize = POINT{Metric(SM_CXMAXTRACK), Metric(SM_CYMAXTRACK)};
  return mmi;
}

}  // namespace

// The window edits the defaults in place, so a procedure that ignores the message leaves them
// standing. The window may be gone on return; the result is a copy and stays usable.
MINMAXINFO wsys::QueryMinMax(Window* w) {
  MINMAXINFO mmi = DefaultMinMax(w);
  Send(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  return mmi;
}

namespace {

}  // namespace

// Only takes w out of the list. w->parent stays set, so a caller that means to detach it for good
// must clear that itself, as FreeWindow does.
void wsys::RemoveFromParent(Window* w) {
  if (!w->parent) return;
  auto& list = w->parent->children;
  list.erase(std::remove(list.begin(), list.end(), w), list.end());
}

namespace {

// Where a top-level window goes when put on top: below the topmost band
// unless it is topmost itself.
}  // namespace

// Index 0 is the top of the z-order. With children [T1, T2, A], where T1 and T2 are topmost, a
// normal window gets index 2 and a topmost one gets 0. Children of ordinary windows have no bands
// and always get 0.
size_t wsys::TopIndex(Window* parent, Window* w) {
  if (!parent->desktop || (w->exStyle & WS_EX_TOPMOST)) return 0;
  size_t i = 0;
  while (i < parent->children.size() && (parent->children[i]->exStyle & WS_EX_TOPMOST)) ++i;
  return i;
}

namespace {

}  // namespace

// Does not set w->parent, and expects that w is not in the list yet. An index past the end means
// the bottom.
void wsys::InsertAt(Window* parent, Window* w, size_t index) {
  auto& list = parent->children;
  index = std::min(index, list.size());
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), w);
}

namespace {

// Follows the whole owner chain, so indirect owners count too. It ends because SetWindowLongPtr
// refuses owner loops.
bool IsOwnedBy(Window* w, Window* owner) {
  for (Window* o = w->owner; o; o = o->owner)
    if (o == owner) return true;
  return false;
}

}  // namespace

// Puts the top-level windows owned by w right above it, keeping their order.
void wsys::LiftOwned(Window* w) {
  if (!w->parent || !w->parent->desktop) return;
  auto& list = w->parent->children;
  std::vector<Window*> owned;
  // A topmost window owned by a normal one is left out, as it would otherwise be pulled down out
  // of the topmost band.
  for (Window* c : list)
    if (c != w && IsOwnedBy(c, w) && !(c->exStyle & WS_EX_TOPMOST && !(w->exStyle & WS_EX_TOPMOST))) owned.push_back(c);
  if (owned.empty()) return;
  // The owned windows are removed first and w is looked up afterwards, since its index shifts.
  // With W owning B and C, [A, W, B, C] becomes [A, B, C, W].
  for (Window* o : owned) list.erase(std::remove(list.begin(), list.end(), o), list.end());
  auto pos = std::find(list.begin(), list.end(), w);
  list.insert(pos, owned.begin(), owned.end());
}

void wsys::Reorder(Window* w, HWND after, bool ownerZOrder) {
  Window* parent = w->parent;
  if (!parent) return;
  // Must come first: the indexes below are worked out for a list without w. It also means that
  // "after itself" finds nothing and falls back to the top.
  RemoveFromParent(w);
  if (after == HWND_TOPMOST) {
    if (parent->desktop) w->exStyle |= WS_EX_TOPMOST;
    InsertAt(parent, w, 0);
  } else if (after == HWND_NOTOPMOST) {
    // Cleared before TopIndex is asked, which would otherwise still answer with the top of the
    // topmost band.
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

namespace {

}  // namespace

bool wsys::OnThread(const Window* w) { return w && w->thread == GetCurrentThreadId(); }

// Asks the window for its client area in one of the two forms of WM_NCCALCSIZE. The plain form
// passes one rectangle that is edited in place and returned unclamped. The other passes three,
// where the first goes in as the new window rectangle and comes back as the client area. newRect
// must not be inverted, as std::clamp needs ordered bounds.
RECT wsys::CalcClient(Window* w, const RECT& newRect, const RECT& oldRect, const RECT& oldClient, WINDOWPOS* wp,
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
  // The lower bound is the left edge just found, so the width cannot become negative. For a window
  // from 0 to 100 and an answer of 120 to 50, both edges end at 100.
  c.right = std::clamp(c.right, c.left, newRect.right);
  c.top = std::clamp(c.top, newRect.top, newRect.bottom);
  c.bottom = std::clamp(c.bottom, c.top, newRect.bottom);
  return c;
}

namespace {

}  // namespace

// Acts only if the focus is on w or somewhere below it. A child hands the focus to its parent,
// while a top-level window leaves nobody focused.
void wsys::SetFocusAwayFrom(Window* w) {
  Window* focus = Find(GetFocus());
  if (!focus) return;
  for (Window* f = focus; f; f = f->parent)
    if (f == w) {
      Window* parent = w->IsChild() ? w->parent : nullptr;
      SetFocus(parent && !parent->desktop ? parent->handle : nullptr);
      return;
    }
}

namespace {

// Undoes everything that refers to the window before its memory goes. No message may be sent to it
// from here on. The handle dies before the object, so lookups fail even while the object waits in
// the graveyard.
void FreeWindow(Window* w) {
  WindowGone(w);
  FreeSystemMenu(w);
  KillWindowTimers(w->handle);
  RemoveWindowMessages(w->handle);
  if (w->IsTopLevel()) DisplayDestroy(w);
  ReleaseSurface(w);
  RemoveFromParent(w);
  // Windows that outlive their owner must not keep a pointer to it.
  for (Window* o : Desktop()->children)
    if (o->owner == w) o->owner = nullptr;
  // UnregisterClass refuses a class while this count is above zero.
  if (w->cls) --w->cls->windows;
  FreeHandle(w->handle);
  DropVideoFrame(w->handle);  // after the handle died: a frame set meanwhile is refused
  w->parent = nullptr;
  if (dispatchDepth > 0)
    graveyard.push_back(w);
  else
    delete w;
}

// WM_DESTROY goes from parent to child and WM_NCDESTROY from child to parent: for P with child C
// the order is P, C, then C, P. The caller must hold a DispatchScope, since w and the copied child
// pointers are read after procedures that may already have freed those windows.
void DestroyTree(Window* w) {
  w->destroying = true;
  HWND h = w->handle;
  if (w->created) Send(w, WM_DESTROY, 0, 0);
  if (!Find(h)) return;
  // A copy, because each destroyed child removes itself from w->children.
  std::vector<Window*> kids = w->children;
  for (Window* c : kids)
    if (Find(c->handle)) DestroyTree(c);
  if (!Find(h)) return;
  if (w->created) Send(w, WM_NCDESTROY, 0, 0);
  if (Find(h)) FreeWindow(w);
}

// Tells every ancestor in turn, but each message carries the id and handle of the original window.
// The climb stops at the first window that is not a child or has WS_EX_NOPARENTNOTIFY.
void ParentNotify(Window* w, WORD event) {
  for (Window* c = w; c->IsChild() && !(c->exStyle & WS_EX_NOPARENTNOTIFY) && c->parent && !c->parent->desktop;
       c = c->parent)
    Send(c->parent, WM_PARENTNOTIFY, MAKEWPARAM(event, static_cast<int>(w->id)), reinterpret_cast<LPARAM>(w->handle));
}


}  // namespace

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
      // An owner is always a top-level window, so a control passed as parent is replaced by the
      // window it sits in. Passing the desktop means no owner.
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
        // Each new window moves down and right by one step, and the ninth starts again at the
        // first place. With a caption of 23 and a frame of 4, the third window is offset by 40 + 2
        // * 27 = 94. A default x also replaces the given y, just as a default width replaces the
        // height.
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
  // Nothing refers to the window yet, so deleting it is the whole cleanup.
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
  // The menu parameter has two meanings: for a child it carries the control id.
  if (style & WS_CHILD)
    w->id = static_cast<LONG_PTR>(reinterpret_cast<std::uintptr_t>(menu));
  else
    w->menu = menu;
  w->rect = RECT{x, y, x + width, y + height};
  w->client = w->rect;
  // A top-level window starts at the top of its band, while a child goes to the end of the list,
  // below its siblings.
  if (parent->desktop)
    InsertAt(parent, w, TopIndex(parent, w));
  else
    parent->children.push_back(w);
  if (owner) LiftOwned(owner);

  // Every message below may destroy the window. The scope keeps w readable until this function
  // returns, and Find(h) after each send decides whether to go on.
  HWND h = w->handle;
  DispatchScope scope;
  if ((style & WS_THICKFRAME) || overlapped) {
    MINMAXINFO mmi = QueryMinMax(w);
    if (!Find(h)) return nullptr;
    // The lower bound is cut to the maximum because std::clamp needs ordered bounds: a minimum of
    // 136 with a maximum of 100 gives 100. A window created with 0 by 0 keeps that size.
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
  // From here on DestroyTree sends WM_DESTROY and WM_NCDESTROY. A window that dies earlier, during
  // WM_GETMINMAXINFO, gets neither.
  w->created = true;
  if (!Send(w, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    if (Find(h)) DestroyTree(w);
    return nullptr;
  }
  if (!Find(h)) return nullptr;
  w->client = CalcClient(w, w->rect, w->rect, w->rect, nullptr, false);
  if (!Find(h)) return nullptr;
  // Here -1 cancels the creation, whereas WM_NCCREATE cancels it with 0.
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
    // The bit is cleared so that ShowWindow finds a hidden window and carries out the full change.
    // If several styles are set, minimized wins over maximized, and a child is shown without
    // activation in either case.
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
  // A second call from within WM_DESTROY or WM_PARENTNOTIFY ends here, so the destruction runs
  // once.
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
    // Searches from the start each round, because destroying a window changes the list. Each round
    // marks one window as destroying or cuts its owner link, so the loop ends. A window of another
    // thread is only released, since DestroyWindow would refuse it.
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
  // Done while the window still exists, so it can still be told that it loses the focus.
  SetFocusAwayFrom(w);
  DestroyTree(w);
  return true;
}

bool IsWindow(HWND hwnd) { return Find(hwnd) != nullptr; }

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId) {
  DWORD thread = OwnerThread(hwnd);
  // All windows in the table belong to this process. A stale handle and the desktop give 0.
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
  // Without a window the message goes to the calling thread's own queue.
  if (!hwnd) return PostThreadMessage(GetCurrentThreadId(), msg, wParam, lParam);
  DWORD thread = OwnerThread(hwnd);
  if (!thread) return false;
  // Time and cursor position are those of posting, not of the later retrieval.
  TMsg m{hwnd, msg, wParam, lParam, GetTickCount(), {}};
  GetCursorPos(&m.pt);
  return PostWindowMessage(thread, m);
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!proc) return 0;
  // Keeps a window that proc destroys in memory until the call is over, as CallProc does.
  DispatchScope scope;
  return proc(hwnd, msg, wParam, lParam);
}
