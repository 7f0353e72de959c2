// Input: raw events of the display queued for the UI thread and routed when
// reached (capture, hit test, activation by click, double clicks, leave and
// hover tracking, key state, focus), activation, capture, cursors and carets.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/display/Display.h"
#include "platform/rtl/Threads.h"
#include "platform/user/WindowImpl.h"
#include "platform/user/WindowSystem.h"

namespace wsys {

namespace {

// The window system's input state belongs to the UI thread (the one the
// display delivers to); the asynchronous key state and cursor position are
// also written by injection and read from any thread.
HWND captureWnd = nullptr;
HWND focusWnd = nullptr;
HWND activeWnd = nullptr;
POINT cursorPos{0, 0};  // as of the last message routed
std::mutex asyncMutex;
POINT asyncCursor{0, 0};
std::array<BYTE, 256> syncKeys{};   // state as of the last input message routed
std::array<BYTE, 256> asyncKeys{};  // state now

std::atomic<UINT> doubleClickTime{500};
UINT caretBlink = 530;

// Where the pointer was last routed: window and whether over its client area.
HWND lastOver = nullptr;
bool lastOverClient = false;

// Set while an activation reported by the display runs: the display has the
// focus there already and is not told again (reports lag behind requests, so
// telling it back would make two windows take the focus from each other).
bool activatedByDisplay = false;

HWND trackClient = nullptr;  // TME_LEAVE in the client area
HWND trackNC = nullptr;      // TME_LEAVE | TME_NONCLIENT
struct Hover {
  HWND hwnd = nullptr;
  bool nonClient = false;
  UINT time = 400;
  POINT start{};
} hover;
constexpr UINT_PTR kHoverTimer = 0xFFFF7001;

struct LastClick {
  UINT message = 0;  // client or non-client down message
  HWND hwnd = nullptr;
  DWORD time = 0;
  POINT pt{};
  bool valid = false;
} lastClick;

// Text that key-down events brought, by slot (the scan-code byte of lParam).
std::mutex textMutex;
std::array<UnicodeString, 256> keyTexts;
BYTE nextTextSlot = 1;

// Raw key, text and button events are numbered as they are injected (above
// the text slot in lParam), in the order the display made them. A key held
// when the keyboard went to another window (a dialog came or went) is stale
// until it is let go (UI thread).
std::atomic<std::uint32_t> nextKeyEvent{1};
std::array<bool, 256> staleKeys{};

// A raw key release that only tells the state: the key went up where the
// program could not hear it (another program had the keyboard).
constexpr LPARAM kReleasedElsewhere = static_cast<LPARAM>(1) << 48;

LPARAM RawKeyLParam(BYTE slot) {
  return static_cast<LPARAM>(slot) | (static_cast<LPARAM>(nextKeyEvent.fetch_add(1)) << 8);
}
std::uint32_t RawKeyEvent(const TMsg& m) {
  return static_cast<std::uint32_t>((static_cast<std::uint64_t>(m.lParam) >> 8) & 0xFFFFFFFFu);
}

// A hold on input (WindowSystem.h). A modal dialog's: while it waits for
// the dialog to be drawn on the screen the input stays queued; a question
// then waits for the display to queue what was pressed before it was drawn,
// and takes presses numbered from openFrom, made (by the display's time)
// quietMs after drawnAt or later. A long operation's keeps all input
// queued until it ends; a cancellable one's only the keys. The innermost
// hold is last (UI thread).
struct InputHold {
  enum class State { Waiting, Marking, Open };
  enum class Kind { Dialog, Operation, Keys };
  Kind kind = Kind::Dialog;
  HWND hwnd = nullptr;
  bool question = false;
  UINT quietMs = 0;
  State state = State::Waiting;
  std::uint32_t openFrom = 0;
  DWORD drawnAt = 0;
  // The last click before the hold began: the second press of its double
  // click is no press meant for the dialog.
  bool clickBefore = false;
  DWORD clickTime = 0;
  POINT clickPt{};
  UINT_PTR timer = 0;  // the longest wait for the dialog to be seen
  // The first raw key event pressed after the hold began (as numbered).
  std::uint32_t keysFrom = 0;
  // A keys hold's: what an Esc pressed during it does (empty: it waits).
  std::function<void()> onEscape;
};
std::vector<InputHold> inputHolds;

// What the holds keep waiting of the keys, read by the queue's wait rule
// under its lock: every key (but an Esc that cancels, numbered from
// escapeFrom), or those numbered below keysBelow (typed for what held them,
// not for the dialog over it).
std::atomic<bool> gateKeysWait{false};
std::atomic<std::uint32_t> gateKeysBelow{0};
std::atomic<std::uint32_t> gateEscapeFrom{0};
// An Esc down went to the operation's cancel: its release passes too.
std::atomic<bool> escapeTaken{false};
// A dialog the display does not show (a window manager that never maps it)
// must not hold the program's input for ever: after this long it is taken
// as seen.
constexpr UINT kLongestInputHoldMs = 2000;
// Buttons whose press went nowhere: their release goes nowhere either.
std::array<bool, 3> staleButtons{};

HCURSOR currentCursor = nullptr;
int cursorShowCount = 0;

struct Caret {
  HWND hwnd = nullptr;
  int width = 1;
  int height = 1;
  POINT pos{};
  int hideCount = 1;  // created hidden
  bool on = false;    // drawn now
} caret;
constexpr UINT_PTR kCaretTimer = 0xFFFF7002;

DWORD InputThread() {
  Window* a = Find(activeWnd);
  return a ? a->thread : MainThreadID;
}

void SetSync(UINT vk, bool down) {
  vk &= 0xFF;
  if (down) {
    if (!(syncKeys[vk] & 0x80)) syncKeys[vk] ^= 0x01;
    syncKeys[vk] |= 0x80;
  } else {
    syncKeys[vk] &= static_cast<BYTE>(~0x80);
  }
}

void SetAsync(UINT vk, bool down) {
  std::lock_guard lock(asyncMutex);
  vk &= 0xFF;
  if (down)
    asyncKeys[vk] |= 0x80;
  else
    asyncKeys[vk] &= static_cast<BYTE>(~0x80);
}

// The generic key of a left or right one, as key messages report it.
UINT GenericKey(UINT vk) {
  switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT: return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL: return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU: return VK_MENU;
    default: return vk;
  }
}

void SetKey(UINT vk, bool down, bool sync) {
  auto set = sync ? SetSync : SetAsync;
  set(vk, down);
  UINT g = GenericKey(vk);
  if (g != vk) set(g, down);
}

UINT ButtonVk(TInputButton b) {
  switch (b) {
    case TInputButton::Left: return VK_LBUTTON;
    case TInputButton::Right: return VK_RBUTTON;
    case TInputButton::Middle: return VK_MBUTTON;
    case TInputButton::X1: return 0x05;
    case TInputButton::X2: return 0x06;
  }
  return VK_LBUTTON;
}

UINT DownMessage(UINT vk) {
  switch (vk) {
    case VK_RBUTTON: return WM_RBUTTONDOWN;
    case VK_MBUTTON: return WM_MBUTTONDOWN;
    default: return WM_LBUTTONDOWN;
  }
}

bool IsButtonDown(UINT m) { return m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN; }
bool IsButtonUp(UINT m) { return m == WM_LBUTTONUP || m == WM_RBUTTONUP || m == WM_MBUTTONUP; }

UINT ToNonClient(UINT m) { return m - WM_MOUSEMOVE + WM_NCMOUSEMOVE; }

POINT ScreenToClientOf(Window* w, POINT pt) {
  POINT o = ClientOrigin(w);
  return POINT{pt.x - o.x, pt.y - o.y};
}

// The deepest visible window at the point whose hit test is not transparent,
// with its hit code. Disabled child windows leave the point to their parent;
// a disabled top-level window answers HTERROR.
Window* HitInChildren(Window* w, POINT screenPt, LRESULT* hit) {
  POINT local = ScreenToClientOf(w, screenPt);
  for (Window* c : w->children) {
    if (!(c->style & WS_VISIBLE) || (c->style & WS_DISABLED)) continue;
    if (!PtInRect(&c->rect, local)) continue;
    if (c->shape && !c->shape->Contains(POINT{local.x - c->rect.left, local.y - c->rect.top})) continue;
    if (c->thread != GetCurrentThreadId()) {
      *hit = HTCLIENT;
      return c;
    }
    HWND h = c->handle;
    LRESULT code = Send(c, WM_NCHITTEST, 0, PointToLParam(screenPt));
    if (!Find(h)) return nullptr;
    if (code == HTTRANSPARENT) continue;
    if (code == HTCLIENT) {
      LRESULT inner;
      if (Window* deeper = HitInChildren(c, screenPt, &inner)) {
        *hit = inner;
        return deeper;
      }
    }
    *hit = code;
    return c;
  }
  return nullptr;
}

Window* HitWindow(POINT screenPt, LRESULT* hit) {
  for (Window* top : Desktop()->children) {
    if (!(top->style & WS_VISIBLE) || (top->style & WS_MINIMIZE)) continue;
    RECT r = ScreenRect(top);
    if (!PtInRect(&r, screenPt)) continue;
    if (top->shape && !top->shape->Contains(POINT{screenPt.x - r.left, screenPt.y - r.top})) continue;
    if (top->thread != GetCurrentThreadId()) return nullptr;
    if (top->style & WS_DISABLED) {
      *hit = HTERROR;
      return top;
    }
    HWND h = top->handle;
    LRESULT code = Send(top, WM_NCHITTEST, 0, PointToLParam(screenPt));
    if (!Find(h)) return nullptr;
    if (code == HTTRANSPARENT) continue;
    if (code == HTCLIENT) {
      LRESULT inner;
      if (Window* deeper = HitInChildren(top, screenPt, &inner)) {
        *hit = inner;
        return deeper;
      }
    }
    *hit = code;
    return top;
  }
  return nullptr;
}

void PostLeave(HWND hwnd, bool nonClient) {
  TMsg m{hwnd, nonClient ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0, GetTickCount(), cursorPos};
  if (Window* w = Find(hwnd)) PostWindowMessage(w->thread, m);
}

void UpdateLeaveTracking(HWND over, bool overClient) {
  if (trackClient && (trackClient != over || !overClient)) {
    HWND t = trackClient;
    trackClient = nullptr;
    PostLeave(t, false);
  }
  if (trackNC && (trackNC != over || overClient)) {
    HWND t = trackNC;
    trackNC = nullptr;
    PostLeave(t, true);
  }
  lastOver = over;
  lastOverClient = overClient;
}

void HoverFired(HWND hwnd, UINT, UINT_PTR, DWORD) {
  KillTimer(hwnd, kHoverTimer);
  if (hover.hwnd != hwnd) return;
  Window* w = Find(hwnd);
  hover.hwnd = nullptr;
  if (!w) return;
  if (hover.nonClient) {
    PostMessage(hwnd, WM_NCMOUSEHOVER, static_cast<WPARAM>(HTCAPTION), PointToLParam(cursorPos));
  } else {
    PostMessage(hwnd, WM_MOUSEHOVER, KeyStateFlags(), PointToLParam(ScreenToClientOf(w, cursorPos)));
  }
}

void RestartHover(POINT pt) {
  if (!hover.hwnd) return;
  int dx = std::abs(pt.x - hover.start.x), dy = std::abs(pt.y - hover.start.y);
  if (dx <= 2 && dy <= 2) return;
  hover.start = pt;
  SetTimer(hover.hwnd, kHoverTimer, hover.time, &HoverFired);
}

bool IsDoubleClick(UINT down, HWND hwnd, DWORD time, POINT pt) {
  if (!lastClick.valid || lastClick.message != down || lastClick.hwnd != hwnd) return false;
  if (static_cast<DWORD>(time - lastClick.time) > doubleClickTime.load()) return false;
  return std::abs(pt.x - lastClick.pt.x) <= Metric(SM_CXDOUBLECLK) / 2 &&
         std::abs(pt.y - lastClick.pt.y) <= Metric(SM_CYDOUBLECLK) / 2;
}

// A disabled window the user reaches (a task-bar click, a click on it)
// whose modal dialog was minimised: the dialog is asked back, or the
// program would show nothing the user can work with.
void AskBackMinimisedDialog(Window* disabled) {
  for (Window* c : Desktop()->children)
    if (c != disabled && !c->dead && (c->style & WS_VISIBLE) && (c->style & WS_MINIMIZE) &&
        !(c->style & WS_DISABLED) && c->thread == disabled->thread && IsOwnedByWindow(c, disabled)) {
      PostMessage(c->handle, WM_SYSCOMMAND, SC_RESTORE, 0);
      return;
    }
}

bool IsKeyEvent(const TMsg& m, bool cooked) {
  if (cooked) return m.message >= WM_KEYDOWN && m.message <= WM_KEYLAST;
  return !m.hwnd && (m.message == WM_KEYDOWN || m.message == WM_KEYUP || m.message == WM_CHAR);
}

bool IsEscape(const TMsg& m) { return m.message != WM_CHAR && (m.wParam & 0xFF) == VK_ESCAPE; }

// The queue's wait rule while a hold keeps keys waiting (under its lock).
bool KeyWaits(const TMsg& m, bool cooked) {
  if (!IsKeyEvent(m, cooked)) return false;
  if (cooked) return gateKeysWait.load();
  const std::uint32_t number = RawKeyEvent(m);
  if (gateKeysWait.load()) {
    const std::uint32_t escapeFrom = gateEscapeFrom.load();
    const bool cancels = escapeFrom && IsEscape(m) && number >= escapeFrom &&
                         (m.message == WM_KEYDOWN || escapeTaken.load());
    return !cancels;
  }
  return number < gateKeysBelow.load();
}

// What the holds keep waiting (UI thread). All input while the innermost
// dialog is not yet on the screen or a long operation runs; only the keys
// during a cancellable one (the pointer as the hold around it has it); under
// a dialog opened inside either, the keys typed before it was asked for.
void UpdateInputGate() {
  bool all = false;
  bool keysWait = false;
  std::uint32_t keysBelow = 0;
  std::uint32_t escapeFrom = 0;
  if (!inputHolds.empty()) {
    const InputHold& inner = inputHolds.back();
    const auto outer = std::next(inputHolds.rbegin());
    switch (inner.kind) {
      case InputHold::Kind::Dialog:
        if (inner.state == InputHold::State::Waiting)
          all = true;
        else if (std::any_of(outer, inputHolds.rend(),
                             [](const InputHold& h) { return h.kind != InputHold::Kind::Dialog; }))
          keysBelow = inner.keysFrom;
        break;
      case InputHold::Kind::Operation: all = true; break;
      case InputHold::Kind::Keys:
        keysWait = true;
        if (inner.onEscape) escapeFrom = inner.keysFrom;
        for (auto it = outer; it != inputHolds.rend(); ++it) {
          if (it->kind == InputHold::Kind::Keys) continue;
          all = it->kind == InputHold::Kind::Operation || it->state == InputHold::State::Waiting;
          break;
        }
        break;
    }
  }
  gateKeysWait = keysWait;
  gateKeysBelow = keysBelow;
  gateEscapeFrom = escapeFrom;
  if (!escapeFrom) escapeTaken = false;
  HoldInputEvents(all);
  SetInputWaitRule(keysWait || keysBelow ? &KeyWaits : nullptr);
}

// An Esc the queue let through under a cancellable operation's hold: it
// asks the operation to stop, and it (its release, its text) goes nowhere
// else (UI thread).
bool TakeEscape(const TMsg& m) {
  // Only the innermost hold, a keys hold with a cancel, sets escapeFrom.
  const std::uint32_t escapeFrom = gateEscapeFrom.load();
  if (!escapeFrom || !IsEscape(m) || RawKeyEvent(m) < escapeFrom) return false;
  if (m.message == WM_KEYUP) return escapeTaken.exchange(false);
  escapeTaken = true;
  if (const BYTE slot = static_cast<BYTE>(m.lParam & 0xFF)) {
    std::lock_guard lock(textMutex);
    keyTexts[slot].clear();
  }
  const std::function<void()> onEscape = inputHolds.back().onEscape;
  if (onEscape) onEscape();
  return true;
}

// A question was drawn and the display queued what was pressed before, at
// the display's time drawnAt: what is pressed from then on is numbered
// openFrom or later (UI thread).
void OpenHolds(DWORD drawnAt) {
  for (InputHold& h : inputHolds)
    if (h.state == InputHold::State::Marking) {
      h.state = InputHold::State::Open;
      h.openFrom = nextKeyEvent.load();
      h.drawnAt = drawnAt;
    }
}

// Whether a raw press (a key, its text, a button) may reach a window. Under
// a question: not when it was pressed before the question was drawn, nor
// in its quiet moment, both judged by the display's order and time for the
// press (not by when the program read it). Under any dialog: not as the
// second press of a double click begun before the dialog.
bool PressReachesWindows(const TMsg& m, bool button) {
  if (inputHolds.empty()) return true;
  InputHold& hold = inputHolds.back();
  if (hold.question) {
    if (hold.state != InputHold::State::Open || RawKeyEvent(m) < hold.openFrom) return false;
    if (static_cast<std::int32_t>(m.time - hold.drawnAt) < static_cast<std::int32_t>(hold.quietMs)) return false;
  }
  if (button && hold.clickBefore) {
    const bool secondOfDouble = static_cast<DWORD>(m.time - hold.clickTime) <= doubleClickTime.load() &&
                                std::abs(m.pt.x - hold.clickPt.x) <= Metric(SM_CXDOUBLECLK) / 2 &&
                                std::abs(m.pt.y - hold.clickPt.y) <= Metric(SM_CYDOUBLECLK) / 2;
    hold.clickBefore = false;  // only the next press can be that
    if (secondOfDouble) return false;
  }
  return true;
}

bool TranslateMouse(TMsg& m) {
  UINT raw = m.message;
  POINT pt = m.pt;
  cursorPos = pt;
  if (raw == WM_MOUSELEAVE) {  // the pointer left the program's windows
    UpdateLeaveTracking(nullptr, false);
    return false;
  }
  if (IsButtonDown(raw) || IsButtonUp(raw)) {
    const bool down = IsButtonDown(raw);
    const size_t b = (raw == WM_LBUTTONDOWN || raw == WM_LBUTTONUP) ? 0 : (raw == WM_RBUTTONDOWN || raw == WM_RBUTTONUP) ? 1 : 2;
    SetSync(b == 0 ? VK_LBUTTON : b == 1 ? VK_RBUTTON : VK_MBUTTON, down);
    // A press held back from a dialog not yet seen: neither it nor its
    // release reach a window.
    if (down) staleButtons[b] = !PressReachesWindows(m, true);
    if (staleButtons[b]) {
      if (!down) staleButtons[b] = false;
      return false;
    }
  }

  if (raw == WM_MOUSEWHEEL || raw == WM_MOUSEHWHEEL) {
    // The wheel scrolls what the pointer is over (a window that does not
    // want it passes it to its parent). While a window holds the mouse
    // (a drop-down list, a menu) or the pointer is over no window of the
    // program or a disabled one, it goes to the focus as before.
    Window* target = nullptr;
    if (!Find(captureWnd)) {
      LRESULT hit = HTCLIENT;
      Window* over = HitWindow(pt, &hit);
      if (over && hit != HTERROR && over->thread == GetCurrentThreadId()) target = over;
    }
    if (!target) target = Find(focusWnd);
    if (!target) target = Find(activeWnd);
    if (!target) return false;
    m.hwnd = target->handle;
    m.wParam = MAKEWPARAM(static_cast<int>(KeyStateFlags()), static_cast<int>(static_cast<SHORT>(m.wParam)));
    m.lParam = PointToLParam(pt);
    return true;
  }

  Window* target = nullptr;
  LRESULT hit = HTCLIENT;
  Window* cap = Find(captureWnd);
  if (cap) {
    target = cap;
  } else {
    target = HitWindow(pt, &hit);
  }
  if (!target) {
    UpdateLeaveTracking(nullptr, false);
    return false;
  }
  HWND h = target->handle;
  if (!cap) UpdateLeaveTracking(h, hit == HTCLIENT);
  if (raw == WM_MOUSEMOVE) RestartHover(pt);

  if (hit == HTERROR) {
    Send(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(h), MAKELPARAM(static_cast<int>(HTERROR), static_cast<int>(raw)));
    if (IsButtonDown(raw))
      if (Window* top = Find(h) ? TopLevelOf(target) : nullptr) AskBackMinimisedDialog(top);
    return false;
  }
  if (!cap && IsButtonDown(raw)) {
    Window* top = TopLevelOf(target);
    if (top && top->handle != activeWnd && !(top->exStyle & WS_EX_NOACTIVATE)) {
      LRESULT ma = Send(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top->handle),
                        MAKELPARAM(static_cast<int>(hit), static_cast<int>(raw)));
      if (!Find(h)) return false;
      if (ma == MA_ACTIVATE || ma == MA_ACTIVATEANDEAT || ma == 0) ActivateTopLevel(top, WA_CLICKACTIVE);
      if (!Find(h)) return false;
      if (ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT) {
        Send(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(h), MAKELPARAM(static_cast<int>(hit), static_cast<int>(raw)));
        return false;
      }
    }
  }
  if (!cap) {
    Send(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(h), MAKELPARAM(static_cast<int>(hit), static_cast<int>(raw)));
    if (!Find(h)) return false;
  }

  bool client = hit == HTCLIENT;
  UINT msg = client ? raw : ToNonClient(raw);
  if (IsButtonDown(raw)) {
    bool dblAllowed = !client || (target->cls && (target->cls->style & CS_DBLCLKS));
    if (dblAllowed && IsDoubleClick(msg, h, m.time, pt)) {
      msg += 2;  // the DBLCLK message follows DOWN and UP
      lastClick.valid = false;
    } else {
      lastClick = LastClick{msg, h, m.time, pt, true};
    }
  }
  m.hwnd = h;
  m.message = msg;
  if (client) {
    m.wParam = KeyStateFlags();
    m.lParam = PointToLParam(ScreenToClientOf(target, pt));
  } else {
    m.wParam = static_cast<WPARAM>(hit);
    m.lParam = PointToLParam(pt);
  }
  return true;
}

bool TranslateKey(TMsg& m) {
  bool down = m.message == WM_KEYDOWN;
  UINT vk = static_cast<UINT>(m.wParam) & 0xFF;
  bool wasDown = (syncKeys[GenericKey(vk)] & 0x80) != 0;
  if (!(m.lParam & kReleasedElsewhere) && TakeEscape(m)) {
    SetKey(vk, down, true);
    return false;
  }
  if (m.lParam & kReleasedElsewhere) {
    SetKey(vk, false, true);
    staleKeys[vk] = false;
    return false;
  }
  if (down && !(syncKeys[vk] & 0x80)) staleKeys[vk] = !PressReachesWindows(m, false);
  SetKey(vk, down, true);
  if (staleKeys[vk]) {
    // Pressed for the window that had the keyboard: its state counts, its
    // messages go nowhere.
    if (!down) staleKeys[vk] = false;
    if (const BYTE slot = static_cast<BYTE>(m.lParam & 0xFF)) {
      std::lock_guard lock(textMutex);
      keyTexts[slot].clear();
    }
    return false;
  }
  UINT g = GenericKey(vk);
  bool alt = (syncKeys[VK_MENU] & 0x80) != 0;
  bool ctrl = (syncKeys[VK_CONTROL] & 0x80) != 0;
  Window* target = Find(focusWnd);
  bool sys = (alt && !ctrl) || g == VK_MENU || g == VK_F10;
  if (!target) {
    target = Find(activeWnd);
    sys = true;
  }
  if (!target) return false;
  if (g == VK_MENU && !down) sys = true;
  LPARAM lp = 1 | (static_cast<LPARAM>(m.lParam & 0xFF) << 16);
  if (alt) lp |= KF_ALTDOWN_BIT;
  if (down && wasDown) lp |= KF_REPEAT_BIT;
  if (!down) lp |= KF_REPEAT_BIT | (static_cast<LPARAM>(1) << 31);
  m.hwnd = target->handle;
  m.message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  m.wParam = g;
  m.lParam = static_cast<LPARAM>(static_cast<std::int32_t>(lp));
  return true;
}

bool Translate(TMsg& m) {
  if (m.hwnd) return true;  // already a window message
  switch (m.message) {
    case WM_KEYDOWN:
    case WM_KEYUP: return TranslateKey(m);
    case WM_CHAR: {
      Window* target = Find(focusWnd);
      if (!target || !PressReachesWindows(m, false)) return false;
      m.hwnd = target->handle;
      m.lParam = 1;
      return true;
    }
    default: return TranslateMouse(m);
  }
}

void PostRaw(TMsg m) {
  if (m.time == 0) m.time = GetTickCount();
  DWORD thread = InputThread();
  if (!PostInputEvent(thread, m)) PostInputEvent(GetCurrentThreadId(), m);
}

void DrawCaret() {
  Window* w = Find(caret.hwnd);
  if (!w) return;
  HDC dc = GetDC(caret.hwnd);
  if (!dc) return;
  RECT r{caret.pos.x, caret.pos.y, caret.pos.x + caret.width, caret.pos.y + caret.height};
  InvertRect(dc, &r);
  ReleaseDC(caret.hwnd, dc);
  caret.on = !caret.on;
}

void CaretTick(HWND hwnd, UINT, UINT_PTR, DWORD) {
  if (hwnd != caret.hwnd || caret.hideCount > 0) return;
  DrawCaret();
}

void EraseCaret() {
  if (caret.on) DrawCaret();
  caret.on = false;
}

// The display learns where the caret is, for an input method that shows
// what is being typed there.
void TellDisplayCaret() {
  Window* w = Find(caret.hwnd);
  Window* top = w ? TopLevelOf(w) : nullptr;
  if (!top || !HasDisplay()) return;
  POINT client = ClientOrigin(w);
  POINT origin = WindowOrigin(top);
  RECT r{caret.pos.x, caret.pos.y, caret.pos.x + caret.width, caret.pos.y + caret.height};
  OffsetRect(&r, client.x - origin.x, client.y - origin.y);
  Display().SetTextCaret(top->handle, r);
}

}  // namespace

void InputInstall() { SetInputTranslator(&Translate); }

DWORD KeyStateFlags() {
  DWORD f = 0;
  if (syncKeys[VK_LBUTTON] & 0x80) f |= MK_LBUTTON;
  if (syncKeys[VK_RBUTTON] & 0x80) f |= MK_RBUTTON;
  if (syncKeys[VK_MBUTTON] & 0x80) f |= MK_MBUTTON;
  if (syncKeys[VK_SHIFT] & 0x80) f |= MK_SHIFT;
  if (syncKeys[VK_CONTROL] & 0x80) f |= MK_CONTROL;
  return f;
}

bool ButtonDown(UINT vk) { return (syncKeys[vk & 0xFF] & 0x80) != 0; }

void ForgetButton(UINT vk) {
  SetSync(vk, false);
  SetAsync(vk, false);
}

UINT DoubleClickTime() { return doubleClickTime.load(); }

void WindowGone(Window* w) {
  HWND h = w->handle;
  if (captureWnd == h) {
    captureWnd = nullptr;
    Display().GrabPointer(nullptr);
  }
  if (focusWnd == h) focusWnd = nullptr;
  if (activeWnd == h) activeWnd = nullptr;
  if (trackClient == h) trackClient = nullptr;
  if (trackNC == h) trackNC = nullptr;
  if (hover.hwnd == h) hover.hwnd = nullptr;
  if (lastOver == h) lastOver = nullptr;
  if (lastClick.hwnd == h) lastClick.valid = false;
  if (caret.hwnd == h) caret = Caret{};
}

void ActivateTopLevel(Window* top, WPARAM how, bool setFocus) {
  if (!top || top->dead) return;
  HWND h = top->handle;
  if (activeWnd == h) return;
  HWND old = Find(activeWnd) ? activeWnd : nullptr;
  if (Window* o = Find(old)) {
    Send(o, WM_NCACTIVATE, 0, 0);
    if (Window* o2 = Find(old))
      Send(o2, WM_ACTIVATE, MAKEWPARAM(static_cast<int>(WA_INACTIVE), (o2->style & WS_MINIMIZE) ? 1 : 0),
           reinterpret_cast<LPARAM>(h));
  }
  if (!Find(h)) return;
  if (!old)
    for (Window* t : ThreadTopLevels(top->thread)) Send(t, WM_ACTIVATEAPP, 1, 0);
  if (!Find(h)) return;
  activeWnd = h;
  // The active window comes to the top of its band.
  if (Desktop()->children.empty() || Desktop()->children.front() != top)
    SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  if (!Find(h)) return;
  if (top->displayCreated && (top->style & WS_VISIBLE) && !activatedByDisplay) Display().ActivateTopLevel(h);
  Send(top, WM_NCACTIVATE, 1, 0);
  if (!Find(h)) return;
  Send(top, WM_ACTIVATE, MAKEWPARAM(static_cast<int>(how), (top->style & WS_MINIMIZE) ? 1 : 0),
       reinterpret_cast<LPARAM>(old));
  if (!Find(h) || !setFocus) return;
  // The focus never stays in a window that is no longer active.
  Window* f = Find(focusWnd);
  if (f && TopLevelOf(f) != top) SetFocus(nullptr);
}

void ActivateNext(Window* leaving) {
  Window* next = nullptr;
  auto usable = [&](Window* c) {
    return c && c != leaving && !c->dead && (c->style & WS_VISIBLE) && !(c->style & WS_DISABLED) &&
           !(c->style & WS_MINIMIZE) && !(c->exStyle & WS_EX_NOACTIVATE) && c->thread == leaving->thread;
  };
  if (usable(leaving->owner)) next = leaving->owner;
  if (!next)
    for (Window* c : Desktop()->children)
      if (usable(c) && !IsOwnedByWindow(c, leaving)) {
        next = c;
        break;
      }
  if (next) {
    ActivateTopLevel(next, WA_ACTIVE);
    return;
  }
  HWND old = activeWnd;
  if (!old) return;
  if (Window* o = Find(old)) {
    Send(o, WM_NCACTIVATE, 0, 0);
    if (Window* o2 = Find(old)) Send(o2, WM_ACTIVATE, WA_INACTIVE, 0);
  }
  activeWnd = nullptr;
  SetFocus(nullptr);
  for (Window* t : ThreadTopLevels(leaving->thread)) Send(t, WM_ACTIVATEAPP, 0, 0);
}

bool IsOwnedByWindow(Window* w, Window* owner) {
  for (Window* o = w->owner; o; o = o->owner)
    if (o == owner) return true;
  return false;
}

void SetCursorShape(HCURSOR cursor) {
  if (auto image = CursorImageOf(cursor)) {
    Display().SetCursorImage(*image);
    return;
  }
  int shape = GetCursorShape(cursor);
  Display().SetCursorShape(shape ? shape : 32512);
}

}  // namespace wsys

using namespace wsys;

// ---- Injection ----------------------------------------------------------------------------------------

void InjectMouseMove(POINT pt, DWORD time) {
  {
    std::lock_guard lock(asyncMutex);
    asyncCursor = pt;
  }
  PostRaw(TMsg{nullptr, WM_MOUSEMOVE, 0, 0, time, pt});
}

void InjectMouseButton(TInputButton button, bool down, POINT pt, DWORD time) {
  {
    std::lock_guard lock(asyncMutex);
    asyncCursor = pt;
  }
  UINT vk = ButtonVk(button);
  SetAsync(vk, down);
  if (vk != VK_LBUTTON && vk != VK_RBUTTON && vk != VK_MBUTTON) return;  // no messages for the extra buttons here
  UINT msg = DownMessage(vk) + (down ? 0 : 1);
  PostRaw(TMsg{nullptr, msg, 0, RawKeyLParam(0), time, pt});
}

void InjectMouseWheel(int delta, bool horizontal, POINT pt, DWORD time) {
  PostRaw(TMsg{nullptr, horizontal ? WM_MOUSEHWHEEL : WM_MOUSEWHEEL,
               static_cast<WPARAM>(static_cast<WORD>(static_cast<SHORT>(delta))), 0, time, pt});
}

void InjectMouseLeave(DWORD time) { PostRaw(TMsg{nullptr, WM_MOUSELEAVE, 0, 0, time, {}}); }

void InjectKey(UINT vk, bool down, const UnicodeString& text, DWORD time) {
  SetKey(vk, down, false);
  BYTE slot = 0;
  if (down && !text.empty()) {
    std::lock_guard lock(textMutex);
    slot = nextTextSlot;
    nextTextSlot = static_cast<BYTE>(nextTextSlot == 255 ? 1 : nextTextSlot + 1);
    keyTexts[slot] = text;
  }
  POINT pt;
  {
    std::lock_guard lock(asyncMutex);
    pt = asyncCursor;
  }
  PostRaw(TMsg{nullptr, down ? WM_KEYDOWN : WM_KEYUP, vk, RawKeyLParam(slot), time, pt});
}

// The keys held (not the display's down ones, when it tells them) are let
// go where the program could not hear it.
static void ReleaseKeysElsewhere(const std::array<bool, 256>* downStill = nullptr) {
  std::vector<UINT> held;
  {
    std::lock_guard lock(asyncMutex);
    for (UINT vk = 0; vk < asyncKeys.size(); ++vk) {
      const bool button = vk == VK_LBUTTON || vk == VK_RBUTTON || vk == VK_MBUTTON || vk == 0x05 || vk == 0x06;
      // Modifiers follow what the display reports with the next key.
      const bool modifier = GenericKey(vk) == VK_SHIFT || GenericKey(vk) == VK_CONTROL || GenericKey(vk) == VK_MENU;
      if (!button && !modifier && (asyncKeys[vk] & 0x80) && !(downStill && (*downStill)[vk])) held.push_back(vk);
    }
  }
  for (UINT vk : held) {
    SetKey(vk, false, false);
    PostRaw(TMsg{nullptr, WM_KEYUP, vk, RawKeyLParam(0) | kReleasedElsewhere, 0, {}});
  }
}

void InjectHeldModifiers(const THeldModifiers& held, DWORD time) {
  struct TModifier {
    bool held;
    UINT generic, left, right;
  };
  const TModifier modifiers[] = {{held.shift, VK_SHIFT, VK_LSHIFT, VK_RSHIFT},
                                 {held.control, VK_CONTROL, VK_LCONTROL, VK_RCONTROL},
                                 {held.alt, VK_MENU, VK_LMENU, VK_RMENU}};
  auto down = [](UINT vk) {
    std::lock_guard lock(asyncMutex);
    return (asyncKeys[vk] & 0x80) != 0;
  };
  for (const TModifier& m : modifiers) {
    if (m.held || !down(m.generic)) continue;
    for (UINT vk : {m.left, m.right, m.generic})
      if (down(vk)) InjectKey(vk, false, u"", time);
  }
}

void InjectKeysDown(const std::array<bool, 256>& down) { ReleaseKeysElsewhere(&down); }

void InjectText(const UnicodeString& text, DWORD time) {
  for (WideChar c : text) PostRaw(TMsg{nullptr, WM_CHAR, static_cast<WPARAM>(c), RawKeyLParam(0), time, {}});
}

void ForgetKeysHeldNow() {
  for (size_t vk = 0; vk < syncKeys.size(); ++vk) {
    const bool button = vk == VK_LBUTTON || vk == VK_RBUTTON || vk == VK_MBUTTON || vk == 0x05 || vk == 0x06;
    if (!button && (syncKeys[vk] & 0x80)) staleKeys[vk] = true;
  }
}

static void InputHoldTimedOut(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  for (InputHold& h : inputHolds)
    if (h.timer == id) {
      h.timer = 0;
      if (h.state == InputHold::State::Waiting) InputHoldDrawn(h.hwnd);
      return;
    }
}

void HoldInputUntilShown(HWND topLevel, TModalInput kind, UINT quietMs) {
  InputHold hold;
  hold.timer = SetTimer(nullptr, 0, kLongestInputHoldMs, &InputHoldTimedOut);
  hold.hwnd = topLevel;
  hold.keysFrom = nextKeyEvent.load();
  hold.question = kind == TModalInput::Question;
  hold.quietMs = hold.question ? quietMs : 0;
  if (lastClick.valid) {
    hold.clickBefore = true;
    hold.clickTime = lastClick.time;
    hold.clickPt = lastClick.pt;
  }
  inputHolds.push_back(hold);
  UpdateInputGate();
}

void EndInputHold(HWND topLevel) {
  auto it = std::find_if(inputHolds.rbegin(), inputHolds.rend(),
                         [&](const InputHold& h) { return h.hwnd == topLevel && h.kind == InputHold::Kind::Dialog; });
  if (it != inputHolds.rend()) {
    if (it->timer) KillTimer(nullptr, it->timer);
    inputHolds.erase(std::next(it).base());
  }
  UpdateInputGate();
}

namespace {
void BeginOperationHold(InputHold::Kind kind, std::function<void()> onEscape) {
  InputHold hold;
  hold.kind = kind;
  hold.keysFrom = nextKeyEvent.load();
  hold.onEscape = std::move(onEscape);
  inputHolds.push_back(std::move(hold));
  UpdateInputGate();
}

void EndOperationHold(InputHold::Kind kind) {
  auto it = std::find_if(inputHolds.rbegin(), inputHolds.rend(), [&](const InputHold& h) { return h.kind == kind; });
  if (it != inputHolds.rend()) inputHolds.erase(std::next(it).base());
  UpdateInputGate();
}
}  // namespace

void BeginOperationInputHold() { BeginOperationHold(InputHold::Kind::Operation, {}); }
void EndOperationInputHold() { EndOperationHold(InputHold::Kind::Operation); }
void BeginKeyInputHold(std::function<void()> onEscape) {
  BeginOperationHold(InputHold::Kind::Keys, std::move(onEscape));
}
void EndKeyInputHold() { EndOperationHold(InputHold::Kind::Keys); }

void DisplayInputBoundary(DWORD time) { OpenHolds(time); }

bool wsys::InputHoldWaitsFor(HWND topLevel) {
  for (const InputHold& h : inputHolds)
    if (h.hwnd == topLevel && h.state == InputHold::State::Waiting) return true;
  return false;
}

void wsys::InputHoldDrawn(HWND topLevel) {
  // A dialog that is no question takes what was typed ahead for it; a
  // question waits for the display to tell what was pressed before.
  bool marked = false;
  for (InputHold& h : inputHolds)
    if (h.hwnd == topLevel && h.state == InputHold::State::Waiting) {
      h.state = h.question ? InputHold::State::Marking : InputHold::State::Open;
      marked = marked || h.question;
    }
  UpdateInputGate();
  if (!marked) return;
  if (HasDisplay())
    Display().MarkInputBoundary();
  else
    OpenHolds(GetTickCount());
}

namespace {
// The window that takes the activation meant for a disabled top-level: its
// enabled owned window in front (a modal dialog), else the active window
// while it is enabled, else the frontmost enabled one of its thread.
Window* ActivatableFor(Window* disabled) {
  auto usable = [&](Window* c) {
    return c && c != disabled && !c->dead && (c->style & WS_VISIBLE) && !(c->style & WS_DISABLED) &&
           !(c->style & WS_MINIMIZE) && !(c->exStyle & WS_EX_NOACTIVATE) && c->thread == disabled->thread;
  };
  for (Window* c : Desktop()->children)
    if (usable(c) && IsOwnedByWindow(c, disabled)) return c;
  if (Window* active = Find(activeWnd); usable(active)) return active;
  for (Window* c : Desktop()->children)
    if (usable(c)) return c;
  return nullptr;
}
}  // namespace

void DisplayFocusChanged(HWND topLevel, bool focused) {
  Window* top = Find(topLevel);
  if (!top) return;
  if (focused && (top->style & WS_DISABLED)) {
    AskBackMinimisedDialog(top);
    // A disabled window (the owner of a modal dialog, reported late by the
    // window manager) takes no activation: were it raised over the dialog,
    // the first click on the dialog would land on it and be lost. The dialog
    // keeps or gets it, in front, and the display is told so.
    Window* to = ActivatableFor(top);
    if (!to) return;
    HWND h = to->handle;
    if (activeWnd != h) {
      ActivateTopLevel(to, WA_ACTIVE);
      return;
    }
    if (Desktop()->children.empty() || Desktop()->children.front() != to)
      SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (Window* again = Find(h); again && again->displayCreated && (again->style & WS_VISIBLE))
      Display().ActivateTopLevel(h);
    return;
  }
  if (focused) {
    if (activeWnd != topLevel && (top->style & WS_VISIBLE) && !(top->exStyle & WS_EX_NOACTIVATE)) {
      struct Reported {
        Reported() { activatedByDisplay = true; }
        ~Reported() { activatedByDisplay = false; }
      } reported;
      ActivateTopLevel(top, WA_ACTIVE);
    }
  } else if (Window* active = Find(activeWnd); active && active->thread == top->thread) {
    // Another program took the focus: the program has no active window,
    // whichever of its windows it last made active (the display tells this
    // once the keyboard is in none of them and no request of the program's
    // is to give it one: a request made before the user turned away is
    // refused by the display's server).
    // The keys held now are let go where the program cannot hear it: they
    // are up once the events before are routed, so that the next press of
    // one is a new press (not taken for a repeat of a key held on).
    ReleaseKeysElsewhere();
    HWND old = activeWnd;
    if (Window* o = Find(old)) Send(o, WM_NCACTIVATE, 0, 0);
    if (Window* o = Find(old)) Send(o, WM_ACTIVATE, WA_INACTIVE, 0);
    activeWnd = nullptr;
    SetFocus(nullptr);
    for (Window* t : ThreadTopLevels(top->thread)) Send(t, WM_ACTIVATEAPP, 0, 0);
  }
}

void DisplayMonitorsChanged() {}

HWND WindowFromPoint(POINT pt) {
  LRESULT hit = HTNOWHERE;
  Window* w = HitWindow(pt, &hit);
  return w ? w->handle : nullptr;
}

// ---- Translation of keys ---------------------------------------------------------------------------------

namespace {
UnicodeString TextOfKey(UINT vk, BYTE slot) {
  if (slot) {
    std::lock_guard lock(textMutex);
    UnicodeString t = keyTexts[slot];
    keyTexts[slot].clear();
    return t;
  }
  bool shift = (syncKeys[VK_SHIFT] & 0x80) != 0;
  bool ctrl = (syncKeys[VK_CONTROL] & 0x80) != 0;
  bool caps = (syncKeys[VK_CAPITAL] & 0x01) != 0;
  if (vk >= 'A' && vk <= 'Z') {
    if (ctrl) return UnicodeString(1, static_cast<WideChar>(vk - 'A' + 1));
    bool upper = shift != caps;
    return UnicodeString(1, static_cast<WideChar>(upper ? vk : vk - 'A' + 'a'));
  }
  if (ctrl) return {};
  if (vk >= '0' && vk <= '9' && !shift) return UnicodeString(1, static_cast<WideChar>(vk));
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return UnicodeString(1, static_cast<WideChar>('0' + vk - VK_NUMPAD0));
  switch (vk) {
    case VK_SPACE: return u" ";
    case VK_RETURN: return u"\r";
    case VK_BACK: return u"\b";
    case VK_TAB: return u"\t";
    case VK_ESCAPE: return u"\x1b";
    default: return {};
  }
}
}  // namespace

bool TranslateMessage(const TMsg* msg) {
  if (!msg || !msg->hwnd) return false;
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return false;
  UnicodeString text = TextOfKey(static_cast<UINT>(msg->wParam), static_cast<BYTE>((msg->lParam >> 16) & 0xFF));
  if (text.empty()) return false;
  UINT charMsg = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
  for (WideChar c : text) PostMessage(msg->hwnd, charMsg, static_cast<WPARAM>(c), msg->lParam);
  return true;
}

// ---- Keyboard state ----------------------------------------------------------------------------------------

SHORT GetKeyState(int vk) {
  BYTE s = syncKeys[static_cast<size_t>(vk & 0xFF)];
  return static_cast<SHORT>(((s & 0x80) ? 0x8000 : 0) | (s & 0x01));
}

SHORT GetAsyncKeyState(int vk) {
  std::lock_guard lock(asyncMutex);
  return static_cast<SHORT>((asyncKeys[static_cast<size_t>(vk & 0xFF)] & 0x80) ? 0x8000 : 0);
}

bool GetKeyboardState(BYTE* state) {
  if (!state) return false;
  std::copy(syncKeys.begin(), syncKeys.end(), state);
  return true;
}

bool SetKeyboardState(const BYTE* state) {
  if (!state) return false;
  std::copy(state, state + 256, syncKeys.begin());
  return true;
}

UINT GetDoubleClickTime() { return doubleClickTime.load(); }

bool SetDoubleClickTime(UINT ms) {
  doubleClickTime.store(ms == 0 ? 500 : std::min<UINT>(ms, 5000));
  return true;
}

// ---- Activation, focus, capture -------------------------------------------------------------------------------

HWND SetActiveWindow(HWND hwnd) {
  HWND old = activeWnd;
  Window* w = Find(hwnd);
  if (!w) return nullptr;
  Window* top = TopLevelOf(w);
  if (!top || (top->exStyle & WS_EX_NOACTIVATE)) return nullptr;
  ActivateTopLevel(top, WA_ACTIVE);
  return Find(old) ? old : nullptr;
}

HWND GetActiveWindow() { return Find(activeWnd) ? activeWnd : nullptr; }

bool SetForegroundWindow(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return false;
  SetActiveWindow(hwnd);
  return true;
}

HWND GetForegroundWindow() { return GetActiveWindow(); }

HWND SetFocus(HWND hwnd) {
  HWND old = Find(focusWnd) ? focusWnd : nullptr;
  Window* w = nullptr;
  if (hwnd) {
    w = Find(hwnd);
    if (!w || w->desktop || w->messageRoot) return nullptr;
    if (w->thread != GetCurrentThreadId()) return nullptr;
    Window* top = TopLevelOf(w);
    // A pop-up that never activates (a drop-down holding the keyboard like a
    // menu) takes the focus and leaves the active window as it is.
    if (top && top->handle != activeWnd && !(top->exStyle & WS_EX_NOACTIVATE)) {
      ActivateTopLevel(top, WA_ACTIVE, false);
      if (!Find(hwnd)) return nullptr;
      old = Find(focusWnd) ? focusWnd : nullptr;
    }
  }
  if (old == hwnd) return old;
  focusWnd = hwnd;
  if (Window* o = Find(old)) Send(o, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  if (hwnd && focusWnd == hwnd)
    if (Window* n = Find(hwnd)) Send(n, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND GetFocus() { return Find(focusWnd) ? focusWnd : nullptr; }

HWND SetCapture(HWND hwnd) {
  Window* w = Find(hwnd);
  HWND old = Find(captureWnd) ? captureWnd : nullptr;
  if (!w) return old;
  captureWnd = hwnd;
  Display().GrabPointer(hwnd);
  if (old && old != hwnd) Send(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return old;
}

bool ReleaseCapture() {
  HWND old = Find(captureWnd) ? captureWnd : nullptr;
  captureWnd = nullptr;
  if (old) {
    Display().GrabPointer(nullptr);
    Send(old, WM_CAPTURECHANGED, 0, 0);
  }
  return true;
}

HWND GetCapture() { return Find(captureWnd) ? captureWnd : nullptr; }

void DisplayCaptureLost(HWND topLevel) {
  Window* cap = Find(captureWnd);
  if (!cap || (topLevel && GetPaintRoot(captureWnd, nullptr) != topLevel)) return;
  captureWnd = nullptr;
  Send(cap, WM_CAPTURECHANGED, 0, 0);
}

bool TrackMouseEvent(TRACKMOUSEEVENT* tme) {
  if (!tme || tme->cbSize != sizeof(TRACKMOUSEEVENT)) return false;
  bool nonClient = (tme->dwFlags & TME_NONCLIENT) != 0;
  if (tme->dwFlags & TME_QUERY) {
    tme->dwFlags = 0;
    tme->hwndTrack = nullptr;
    if (trackClient) {
      tme->dwFlags |= TME_LEAVE;
      tme->hwndTrack = trackClient;
    } else if (trackNC) {
      tme->dwFlags |= TME_LEAVE | TME_NONCLIENT;
      tme->hwndTrack = trackNC;
    }
    if (hover.hwnd) {
      tme->dwFlags |= TME_HOVER | (hover.nonClient ? TME_NONCLIENT : 0);
      tme->hwndTrack = hover.hwnd;
      tme->dwHoverTime = hover.time;
    }
    return true;
  }
  Window* w = Find(tme->hwndTrack);
  if (!w) return false;
  HWND h = w->handle;
  if (tme->dwFlags & TME_CANCEL) {
    if (tme->dwFlags & TME_LEAVE) {
      if (nonClient && trackNC == h) trackNC = nullptr;
      if (!nonClient && trackClient == h) trackClient = nullptr;
    }
    if ((tme->dwFlags & TME_HOVER) && hover.hwnd == h) {
      KillTimer(h, kHoverTimer);
      hover.hwnd = nullptr;
    }
    return true;
  }
  if (tme->dwFlags & TME_LEAVE) {
    bool over = lastOver == h && lastOverClient == !nonClient;
    if (!over) {
      PostLeave(h, nonClient);
    } else if (nonClient) {
      trackNC = h;
    } else {
      trackClient = h;
    }
  }
  if (tme->dwFlags & TME_HOVER) {
    UINT time = tme->dwHoverTime == HOVER_DEFAULT ? 400 : std::max<DWORD>(tme->dwHoverTime, 1);
    hover = Hover{h, nonClient, time, cursorPos};
    SetTimer(h, kHoverTimer, time, &HoverFired);
  }
  return true;
}

// ---- Cursors -----------------------------------------------------------------------------------------------------

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR old = currentCursor;
  currentCursor = cursor;
  if (cursor != old) SetCursorShape(cursor);
  return old;
}

HCURSOR GetCursor() { return currentCursor; }

bool GetCursorPos(POINT* pt) {
  if (!pt) return false;
  std::lock_guard lock(asyncMutex);
  *pt = asyncCursor;
  return true;
}

bool SetCursorPos(int x, int y) {
  POINT pt{x, y};
  if (HasDisplay()) Display().WarpPointer(pt);
  InjectMouseMove(pt);
  return true;
}

int ShowCursor(bool show) { return show ? ++cursorShowCount : --cursorShowCount; }

// ---- Carets ---------------------------------------------------------------------------------------------------------

bool CreateCaret(HWND hwnd, HBITMAP, int width, int height) {
  if (!Find(hwnd)) return false;
  DestroyCaret();
  caret = Caret{};
  caret.hwnd = hwnd;
  caret.width = width > 0 ? width : 1;
  caret.height = height > 0 ? height : Metric(SM_CYBORDER) * 16;
  caret.hideCount = 1;
  SetTimer(hwnd, kCaretTimer, caretBlink, &CaretTick);
  TellDisplayCaret();
  return true;
}

bool DestroyCaret() {
  if (!caret.hwnd) return false;
  HWND h = caret.hwnd;
  EraseCaret();
  if (Find(h)) KillTimer(h, kCaretTimer);
  caret = Caret{};
  return true;
}

bool ShowCaret(HWND hwnd) {
  if (!caret.hwnd || (hwnd && hwnd != caret.hwnd)) return false;
  if (caret.hideCount > 0 && --caret.hideCount == 0) {
    DrawCaret();
    SetTimer(caret.hwnd, kCaretTimer, caretBlink, &CaretTick);
  }
  return true;
}

bool HideCaret(HWND hwnd) {
  if (!caret.hwnd || (hwnd && hwnd != caret.hwnd)) return false;
  if (caret.hideCount++ == 0) EraseCaret();
  return true;
}

bool SetCaretPos(int x, int y) {
  if (!caret.hwnd) return false;
  bool wasOn = caret.on;
  EraseCaret();
  caret.pos = POINT{x, y};
  if (wasOn && caret.hideCount == 0) DrawCaret();
  TellDisplayCaret();
  return true;
}

bool GetCaretPos(POINT* pt) {
  if (!pt || !caret.hwnd) return false;
  *pt = caret.pos;
  return true;
}

UINT GetCaretBlinkTime() { return caretBlink; }

bool SetCaretBlinkTime(UINT ms) {
  caretBlink = std::max<UINT>(ms, USER_TIMER_MINIMUM);
  if (caret.hwnd) SetTimer(caret.hwnd, kCaretTimer, caretBlink, &CaretTick);
  return true;
}
