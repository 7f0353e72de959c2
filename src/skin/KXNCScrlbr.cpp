// The subclassing base, the scroll bar's messages and mouse loops, the
// hooked scroll-bar functions and the unit's life. Painting and geometry are
// in KXNCScrlbrPaint.cpp.
#include "skin/KXNCScrlbr.h"

#include <map>

#include "skin/KXApiHook.h"
#include "skin/KXCommon.h"
#include "platform/rtl/Threads.h"
#include "platform/rtl/TypInfo.h"
#include "platform/user/ScrollHooks.h"

namespace {

// Replaces a window's non-client scroll bars and size grip with skinned ones by subclassing the
// window and handling its messages. Each message enters through SubclassProc: HandleMessage either
// answers it or lets it go on to the saved procedure, and AfterMessage then updates state. Presses
// run local mouse loops or a repeat timer that send ordinary scroll messages back to the window.
// The hooked scroll functions find a window's TNCHookRecord through a window property named by
// this atom, which links plain API calls to the object that paints the bars. Handlers can destroy
// the object, so code that continues after a call out checks a shared alive flag first.
ATOM gHookPropAtom = 0;

// ---- The hooked scroll-bar functions ---------------------------------------------------------------------
// The entries the replacements call on; nil while not hooked.
void* gSetScrollInfoNext = nullptr;
void* gSetScrollPosNext = nullptr;
void* gSetScrollRangeNext = nullptr;
void* gGetScrollInfoNext = nullptr;
bool gHooksInstalled = false;

// Turns a function pointer into the untyped address HookProc takes; the template spares a cast for
// each signature.
template <class F>
void* AddressOf(F f) {
  return reinterpret_cast<void*>(f);
}

// A change with a redraw on a window with active skinned bars: the window
// system updates without painting its own bars.
bool SuppressesSystemRedraw(HWND hwnd) {
  // A window without a record, or with inactive bars, gives false, so its calls go through the
  // hooks unchanged.
  const TNCHookRecord* r = FindNCHookRecord(hwnd);
  return r && r->Active && r->SuppressSystemRedraw;
}

// The record is looked up again: the change may have sent messages.
void RepaintSkinnedBars(HWND hwnd, bool unlessHeld) {
  TNCHookRecord* r = FindNCHookRecord(hwnd);
  if (!r || !r->Active || !r->Repaint || !IsWindowVisible(hwnd)) return;
  // Set while a list view deletes its items, so that the SetScrollInfo calls made during the
  // deletion do not each repaint the bars.
  if (unlessHeld && r->HoldRepaint) return;
  r->Repaint();
}

// With redraw asked for on a skinned window, the call goes on with redraw false and the skinned
// bars are painted afterwards, so the new values are stored before Repaint reads them. Without
// redraw, or on other windows, the arguments pass through untouched. This is the one setter that
// respects HoldRepaint.
int HookedSetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* si, bool redraw) {
  auto next = reinterpret_cast<TSetScrollInfoEntry>(gSetScrollInfoNext);
  if (!redraw || !SuppressesSystemRedraw(hwnd)) return next(hwnd, bar, si, redraw);
  int result = next(hwnd, bar, si, false);
  RepaintSkinnedBars(hwnd, true);
  return result;
}

// Works like HookedSetScrollInfo, but repaints even while HoldRepaint is set.
int HookedSetScrollPos(HWND hwnd, int bar, int pos, bool redraw) {
  auto next = reinterpret_cast<TSetScrollPosEntry>(gSetScrollPosNext);
  if (!redraw || !SuppressesSystemRedraw(hwnd)) return next(hwnd, bar, pos, redraw);
  int result = next(hwnd, bar, pos, false);
  RepaintSkinnedBars(hwnd, false);
  return result;
}

bool HookedSetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, bool redraw) {
  auto next = reinterpret_cast<TSetScrollRangeEntry>(gSetScrollRangeNext);
  if (!redraw || !SuppressesSystemRedraw(hwnd)) return next(hwnd, bar, minPos, maxPos, redraw);
  bool result = next(hwnd, bar, minPos, maxPos, false);
  RepaintSkinnedBars(hwnd, false);
  return result;
}

// While the skinned bar drags a thumb, the track position asked for is its own.
bool HookedGetScrollInfo(HWND hwnd, int bar, SCROLLINFO* si) {
  // The real function fills the structure first; afterwards only nTrackPos may be replaced, and
  // only when the caller asked for it with SIF_TRACKPOS.
  bool ok = reinterpret_cast<TGetScrollInfoEntry>(gGetScrollInfoNext)(hwnd, bar, si);
  if (!ok || !si || !(si->fMask & SIF_TRACKPOS)) return ok;
  const TNCHookRecord* r = FindNCHookRecord(hwnd);
  if (r && r->Active && r->Dragging && r->Owner && r->Owner->DraggedBar() == bar) si->nTrackPos = r->TrackPos;
  return ok;
}

// Once per process. There is no theme engine in the window system, so the
// functions are always hooked in front of the window system's entries
// (removable), never through imports.
void InstallHooks() {
  if (gHooksInstalled) return;
  // Set before the attempts, so a failed installation is not tried again. If the SetScrollInfo
  // hook fails the others are not attempted, and their entries stay nil.
  gHooksInstalled = true;
  if (!HookProc(u"user32.dll", u"SetScrollInfo", AddressOf(&HookedSetScrollInfo), gSetScrollInfoNext)) return;
  HookProc(u"user32.dll", u"SetScrollPos", AddressOf(&HookedSetScrollPos), gSetScrollPosNext);
  HookProc(u"user32.dll", u"SetScrollRange", AddressOf(&HookedSetScrollRange), gSetScrollRangeNext);
  HookProc(u"user32.dll", u"GetScrollInfo", AddressOf(&HookedGetScrollInfo), gGetScrollInfoNext);
}

// A hook that cannot come out (a newer replacement calls on it) stays, and
// keeps calling on its entry.
void RemoveHooks() {
  // Runs in the reverse order of installation. A nil entry was never hooked, and an entry is
  // cleared only once its hook is out, because a hook still in place calls through it.
  for (void** next : {&gGetScrollInfoNext, &gSetScrollRangeNext, &gSetScrollPosNext, &gSetScrollInfoNext})
    if (*next && RemoveInlineHook(*next)) *next = nullptr;
}

// A static object that ties the atom and the hooks to the life of the module. The hooks come out
// before the atom is deleted, since the replacements use it to find records; with the atom at 0,
// FindNCHookRecord returns nil.
struct TNCScrollBarUnit {
  TNCScrollBarUnit() { gHookPropAtom = GlobalAddAtom(u"KX_HOOK_WNDPROP"); }
  ~TNCScrollBarUnit() {
    RemoveHooks();
    if (gHookPropAtom) GlobalDeleteAtom(gHookPropAtom);
    gHookPropAtom = 0;
  }
} ncScrollBarUnit;

// ---- Raw windows subclassed by a skin control ---------------------------------------------------------------
struct TRawSubclass {
  TSkinControl* object = nullptr;  // nil: the object went while another procedure stood in front of ours
  WNDPROC saved = nullptr;
};

// One entry for each window whose procedure is ours. It keeps the saved procedure apart from the
// skin control, so messages can still be forwarded after that object is gone.
std::map<HWND, TRawSubclass>& RawSubclasses() {
  static auto* map = new std::map<HWND, TRawSubclass>();  // outlives every window
  return *map;
}

// The next message for a local mouse loop, waiting when there is none
// (giving the main thread's synchronised calls their turn first). False on
// WM_QUIT, which is posted again for the outer loop.
bool NextLoopMessage(TMsg& msg) {
  // WaitMessage sleeps until new input arrives, so the loop does not spin. Synchronised calls are
  // run before each wait because the normal message loop is not running during a drag.
  while (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (IsMainThread()) CheckSynchronize();
    WaitMessage();
  }
  if (msg.message != WM_QUIT) return true;
  PostQuitMessage(static_cast<int>(msg.wParam));
  return false;
}

// The high bit of GetKeyState means the key is down. The state is the one belonging to the last
// message taken from the queue, not the hardware state at this instant.
bool LeftButtonDown() { return (GetKeyState(VK_LBUTTON) & 0x8000) != 0; }

}  // namespace

ATOM NCHookPropAtom() { return gHookPropAtom; }

// Returns nil for a nil window, for a window without the property, and before the atom exists or
// after it is deleted. The record belongs to the scroll bar object, so callers look it up again
// after anything that may send messages.
TNCHookRecord* FindNCHookRecord(HWND hwnd) {
  if (!gHookPropAtom || !hwnd) return nullptr;
  return static_cast<TNCHookRecord*>(GetProp(hwnd, MAKEINTATOM(gHookPropAtom)));
}

// ---- TSkinControl ---------------------------------------------------------------------------------------------

LUMIVO_IMPLEMENT_CLASS(TSkinControl)

TSkinControl::TSkinControl(TComponent* owner, TKXSkinEngine* engine) : engine_(engine), owner_(owner) {}

// Clearing the alive flag first tells SubclassProc and other callers still on the stack that their
// object is gone. The control's old WindowProc has to be put back because the installed one
// captured this object.
TSkinControl::~TSkinControl() {
  *alive_ = false;
  if (controlSubclassed_ && control_) control_->WindowProc = savedMethod_;
  UnsubclassRawWindow();
}

void TSkinControl::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TSkinControl*>(source);
  if (!other) {
    TPersistent::Assign(source);
    return;
  }
  // The subclass itself stays with each object: only the references.
  owner_ = other->owner_;
  // While a control is subclassed, savedMethod_ belongs to it, so control_ must not be pointed at
  // a different one.
  if (!controlSubclassed_) control_ = other->control_;
}

// The procedure installed in raw windows. It finds the skin control through the map, and without
// one forwards to the saved procedure.
LRESULT SkinControlRawWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto& map = RawSubclasses();
  auto it = map.find(hwnd);
  if (it == map.end()) return DefWindowProc(hwnd, msg, wParam, lParam);
  TMessage m{msg, wParam, lParam, 0};
  if (TSkinControl* object = it->second.object) {
    object->SubclassProc(m, true);
  } else {
    m.Result = CallWindowProc(it->second.saved, hwnd, msg, wParam, lParam);
  }
  if (msg == WM_NCDESTROY) {
    // Searched again because handling the message may have changed the map. WM_NCDESTROY is the
    // last message a window gets, so the entry goes now; a later window could be given the same
    // handle value.
    auto gone = map.find(hwnd);
    if (gone != map.end()) {
      if (gone->second.object) gone->second.object->rawSubclassed_ = false;
      map.erase(gone);
    }
  }
  return m.Result;
}

// Common path for both kinds of subclassing. HandleMessage returning true means the message still
// has to go to the saved procedure; false means it was answered, and then AfterMessage is not
// called either. The copied alive flag outlives the object.
void TSkinControl::SubclassProc(TMessage& message, bool raw) {
  std::shared_ptr<bool> alive = alive_;
  // Messages nest: a SendMessage inside a handler comes back here, perhaps through the other kind
  // of subclass. The outer value is restored so that CallSavedProc in the outer handler still
  // picks its own chain.
  const bool outer = dispatchRaw_;
  dispatchRaw_ = raw;
  // A control may recreate its window, so the handle is refreshed on each message rather than kept
  // from the time of attaching.
  if (!raw && control_ && control_->HandleAllocated()) handle_ = control_->WindowHandle();
  if (HandleMessage(message) && *alive) {
    CallSavedProc(message);
    if (*alive) AfterMessage(message);
  }
  if (*alive) dispatchRaw_ = outer;
}

// Forwards to whichever procedure stood there before the current kind of subclass. Handlers that
// need to act after the default handling call this themselves and then return false, so that the
// message is not forwarded twice.
void TSkinControl::CallSavedProc(TMessage& message) {
  if (dispatchRaw_) {
    if (savedProc_) message.Result = CallWindowProc(savedProc_, handle_, message.Msg, message.WParam, message.LParam);
    else message.Result = DefWindowProc(handle_, message.Msg, message.WParam, message.LParam);
  } else if (savedMethod_) {
    savedMethod_(message);
  }
}

bool TSkinControl::HandleMessage(TMessage& message) {
  if (message.Msg != WM_NCDESTROY) return true;
  std::shared_ptr<bool> alive = alive_;
  // The old procedure gets WM_NCDESTROY while handle_ is still valid; Detached clears it
  // afterwards.
  CallSavedProc(message);
  if (*alive) Detached();
  return false;
}

void TSkinControl::AfterMessage(TMessage& message) {
  if (message.Msg == WM_SETREDRAW) redraw_ = message.WParam != 0;
}

void TSkinControl::Detached() {
  attached_ = false;
  handle_ = nullptr;
}

void TSkinControl::PaintBackground(HDC dc, const TRect& rect) {
  RECT r = rect;
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
}

void TSkinControl::SubclassControl(TWinControl* control) {
  if (controlSubclassed_ || !control) return;
  control_ = control;
  savedMethod_ = control->WindowProc;
  control->WindowProc = [this](TMessage& m) { SubclassProc(m, false); };
  controlSubclassed_ = true;
}

// Gives up any previous raw window first. If the handle is not a window, or another skin control
// already has it, nothing is subclassed, so callers check rawSubclassed_ for the outcome.
void TSkinControl::SubclassRawWindow(HWND handle) {
  UnsubclassRawWindow();
  if (!IsWindow(handle)) return;
  auto& map = RawSubclasses();
  auto it = map.find(handle);
  if (it != map.end()) {
    // Our procedure still stands in the window's chain: take it over, or
    // leave the window to the skin control that has it.
    if (it->second.object) return;
    it->second.object = this;
    savedProc_ = it->second.saved;
  } else {
    savedProc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SkinControlRawWindowProc)));
    // The saved procedure is kept both here and in savedProc_: the object uses its own copy, and
    // the map's copy serves when the object has let go.
    map[handle] = TRawSubclass{this, savedProc_};
  }
  handle_ = handle;
  rawSubclassed_ = true;
}

// The old procedure can be put back only while ours is still the outermost one. Otherwise writing
// it would cut off whoever subclassed later, so the entry stays without an object and merely
// forwards.
void TSkinControl::UnsubclassRawWindow() {
  if (!rawSubclassed_) return;
  rawSubclassed_ = false;
  auto& map = RawSubclasses();
  auto it = map.find(handle_);
  if (it == map.end() || it->second.object != this) return;
  if (!IsWindow(handle_)) {
    map.erase(it);
  } else if (GetWindowLongPtr(handle_, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&SkinControlRawWindowProc)) {
    SetWindowLongPtr(handle_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(it->second.saved));
    map.erase(it);
  } else {
    it->second.object = nullptr;  // another procedure stands in front: ours keeps forwarding
  }
}

void TSkinControl::AttachControl() {
  auto* control = dynamic_cast<TWinControl*>(owner_);
  if (!control || controlSubclassed_) return;
  SubclassControl(control);
  handle_ = control->HandleAllocated() ? control->WindowHandle() : nullptr;
  attached_ = true;
  control->SetDoubleBuffered(true);
  focused_ = control->Focused();
  control->Invalidate();
}

void TSkinControl::AttachWindow(HWND handle) {
  SubclassRawWindow(handle);
  attached_ = rawSubclassed_;
}

// Paints in coordinates relative to the window's top left corner. A DC passed in is the caller's
// and is not released; without one, a window DC clipped to region is obtained here.
void TSkinControl::RedrawNonClient(HDC dc, HRGN region) {
  if (!handle_ || !IsWindow(handle_)) return;
  try {
    RECT wr;
    if (!GetWindowRect(handle_, &wr)) return;
    windowRect_ = TRect(wr);
    const TRect origin(0, 0, wr.right - wr.left, wr.bottom - wr.top);
    if (dc) {
      PaintNonClient(dc, origin);
      return;
    }
    // Released by a destructor, so the DC is given back even when PaintNonClient throws.
    struct TNonClientDC {
      HWND window;
      HDC dc;
      ~TNonClientDC() {
        if (dc) ReleaseDC(window, dc);
      }
    } own{handle_, GetNonClientDC(handle_, region)};
    if (own.dc) PaintNonClient(own.dc, origin);
  } catch (...) {
    // A failed paint leaves the bars as they were; the window goes on.
  }
}

// ---- TNCScrollBar: life and settings ---------------------------------------------------------------------------

LUMIVO_PUBLISHED(TNCScrollBar) {
  p.Bool(u"Enabled", &TNCScrollBar::Enabled, &TNCScrollBar::SetEnabled).Default(true)
   .Bool(u"AddSizeGrid", &TNCScrollBar::AddSizeGrid, &TNCScrollBar::SetAddSizeGrid).Default(false)
   .Str(u"SkinName", &TNCScrollBar::SkinName, &TNCScrollBar::SetSkinName)
   .Stored([](TNCScrollBar* s) { return s->SkinName() != u"ScrollBar"; })
   .Str(u"SizeGridSkinName", &TNCScrollBar::SizeGridSkinName, &TNCScrollBar::SetSizeGridSkinName)
   .Stored([](TNCScrollBar* s) { return s->SizeGridSkinName() != u"SizeGrid"; });
}

TNCScrollBar::TNCScrollBar(TComponent* owner, TKXSkinEngine* engine) : TSkinControl(owner, engine) {
  record_.Owner = this;
  // The hooked functions know only the record, so this callback is their way to repaint. It
  // captures this object, which is why the destructor takes the record off the window.
  record_.Repaint = [this] { Repaint(); };
  // Raw windows get no CM_SKINCHANGED: the engine says when its items were replaced.
  if (engine) engine->AddListener(MakeKXMethod(this, &TNCScrollBar::SkinReloaded));
  ResolveItems();
}

// The property points into this object and has to be removed here, before the members go. The base
// destructor undoes the subclassing afterwards.
TNCScrollBar::~TNCScrollBar() {
  if (TKXSkinEngine* engine = Engine()) engine->RemoveListener(MakeKXMethod(this, &TNCScrollBar::SkinReloaded));
  if (handle_ && IsWindow(handle_)) {
    if (repeating_) KillTimer(handle_, kRepeatTimer);
    ReleaseHookProp(handle_);
  }
}

void TNCScrollBar::SkinReloaded(TKXSkinEngine*, Integer) { ResolveItems(); }

// Calls the real function behind the hook when there is one, so the bar's own reading never gets
// the track position that HookedGetScrollInfo puts in for other callers.
bool TNCScrollBar::ReadScrollInfo(HWND hwnd, int bar, SCROLLINFO* si) {
  if (gGetScrollInfoNext) return reinterpret_cast<TGetScrollInfoEntry>(gGetScrollInfoNext)(hwnd, bar, si);
  return ::GetScrollInfo(hwnd, bar, si);
}

// Removes the property only when it is this object's record, as the window may carry that of
// another scroll bar.
void TNCScrollBar::ReleaseHookProp(HWND handle) {
  if (gHookPropAtom && GetProp(handle, MAKEINTATOM(gHookPropAtom)) == &record_)
    RemoveProp(handle, MAKEINTATOM(gHookPropAtom));
}

// Copies settings only; the window, its subclass and the property stay with each object. The names
// may have changed, so the skin items are looked up again.
void TNCScrollBar::Assign(TPersistent* source) {
  TSkinControl::Assign(source);
  auto* other = dynamic_cast<TNCScrollBar*>(source);
  if (!other) return;
  record_.SuppressSystemRedraw = other->record_.SuppressSystemRedraw;
  record_.HandleTimers = other->record_.HandleTimers;
  record_.MaskDuringTimers = other->record_.MaskDuringTimers;
  enabled_ = other->enabled_;
  addSizeGrid_ = other->addSizeGrid_;
  horzScrollUnit_ = other->horzScrollUnit_;
  vertScrollUnit_ = other->vertScrollUnit_;
  skinName_ = other->skinName_;
  sizeGridSkinName_ = other->sizeGridSkinName_;
  ResolveItems();
}

// Caches the skin items for the current names, nil without an engine. It has to run whenever a
// name changes or the engine replaces its items, or the pointers would refer to old ones.
void TNCScrollBar::ResolveItems() {
  TKXSkinEngine* engine = Engine();
  barItem_ = engine ? engine->GetItem(skinName_) : nullptr;
  gripItem_ = engine ? engine->GetItem(sizeGridSkinName_) : nullptr;
  UpdateActive();
}

// Keeps the flag in the record in step with Active(), because the hooks read only the record.
void TNCScrollBar::UpdateActive() { record_.Active = Active(); }

void TNCScrollBar::SetEnabled(bool value) {
  enabled_ = value;
  UpdateActive();
  // SWP_FRAMECHANGED makes the window recalculate and redraw its frame, which switches between the
  // skinned and the system bars without moving or resizing it.
  if (handle_ && IsWindow(handle_))
    SetWindowPos(handle_, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TNCScrollBar::SetAddSizeGrid(bool value) { addSizeGrid_ = value; }

void TNCScrollBar::SetSkinName(const UnicodeString& value) {
  skinName_ = value;
  ResolveItems();
}

void TNCScrollBar::SetSizeGridSkinName(const UnicodeString& value) {
  sizeGridSkinName_ = value;
  ResolveItems();
}

void TNCScrollBar::Attach(HWND handle, bool track) {
  handle_ = handle;
  ResolveItems();
  // The first record on a window stays: a second scroll bar on the same window does not replace
  // it, so the hooks serve the first.
  if (gHookPropAtom && handle && !GetProp(handle, MAKEINTATOM(gHookPropAtom)))
    SetProp(handle, MAKEINTATOM(gHookPropAtom), &record_);
  // The hooks affect the whole process, so an owner in design mode does not install them.
  if (!Owner() || !Owner()->ComponentState().Contains(csDesigning)) InstallHooks();
  track_ = track;
  SetAttached(handle != nullptr);
}

void TNCScrollBar::AttachControlEx(TWinControl* control, bool track) {
  if (!control) return;
  SubclassControl(control);
  Attach(control->Handle(), track);
}

void TNCScrollBar::AttachWindowEx(HWND handle, bool track) {
  // Has to come before SubclassRawWindow, which overwrites handle_ and with it the way to the old
  // window's property.
  if (SubclassesRawWindow() && handle_ && handle_ != handle && IsWindow(handle_)) ReleaseHookProp(handle_);
  SubclassRawWindow(handle);
  if (!SubclassesRawWindow()) return;
  Attach(handle, track);
}

void TNCScrollBar::RedrawNonClient(HDC dc, HRGN region) {
  if (Active()) TSkinControl::RedrawNonClient(dc, region);
}

// The timer is stopped first because KillTimer needs handle_, which the base method clears.
void TNCScrollBar::Detached() {
  StopAutoRepeat();
  TSkinControl::Detached();
}

// Subtracts the window's outer corner, giving the space in which the bar rectangles are kept. With
// the window at 100,50, screen point 380,90 becomes 280,40.
POINT TNCScrollBar::ScreenToWindow(POINT screen) const {
  RECT wr{};
  GetWindowRect(handle_, &wr);
  return POINT{screen.x - wr.left, screen.y - wr.top};
}

// ---- Messages -----------------------------------------------------------------------------------------------------

bool TNCScrollBar::HandleMessage(TMessage& message) {
  if (!Active() || !handle_) return TSkinControl::HandleMessage(message);
  switch (message.Msg) {
    case WM_NCPAINT: NCPaint(message); return false;
    case WM_NCMOUSEMOVE:
    case WM_MOUSEMOVE: return !HotTrack(message);
    case WM_SETCURSOR:
      // Answered with 1 while over the grip, so that default handling does not set another cursor
      // over the sizing one.
      if (gripHot_) {
        SetCursor(LoadCursor(nullptr, (exStyle_ & WS_EX_LEFTSCROLLBAR) ? IDC_SIZENESW : IDC_SIZENWSE));
        message.Result = 1;
        return false;
      }
      return true;
    case WM_NCLBUTTONDOWN:
    // A quick second click arrives as a double click and counts as another press, so fast clicking
    // on an arrow scrolls once for each click.
    case WM_NCLBUTTONDBLCLK: return !ButtonPress(message);
    case WM_NCLBUTTONUP: {
      StopAutoRepeat();
      EndDrag();
      const bool wasPressed = pressed_ != TNCScrollElement::None;
      pressed_ = TNCScrollElement::None;
      const auto ht = static_cast<LRESULT>(message.WParam);
      // A release elsewhere in the frame, such as on the caption, goes on to the window as usual.
      // One over a bar is forwarded here first, so that the repaint comes after the default
      // handling.
      if (ht != HTHSCROLL && ht != HTVSCROLL) {
        if (wasPressed) Repaint();
        return true;
      }
      std::shared_ptr<bool> alive = AliveToken();
      CallSavedProc(message);
      if (*alive) Repaint();
      return false;
    }
    case WM_TIMER:
      if (message.WParam != kRepeatTimer) return true;
      AutoRepeatTick();
      return false;
    case WM_HSCROLL:
    case WM_VSCROLL:
      // A non-zero LParam is the handle of a separate scroll-bar control.
      if (message.LParam != 0) return true;  // a scroll-bar control's, not the window's bar
      ScrollMessage(message);
      return false;
    case WM_LBUTTONUP: {
      StopAutoRepeat();
      if (pressed_ == TNCScrollElement::None) return true;
      pressed_ = TNCScrollElement::None;
      std::shared_ptr<bool> alive = AliveToken();
      CallSavedProc(message);
      if (*alive) Repaint();
      return false;
    }
    case WM_NCMOUSELEAVE:
    case WM_MOUSELEAVE: return !MouseLeave(message);
    case WM_PRINT:
      if (!(message.LParam & PRF_NONCLIENT)) return true;
      Print(message);
      return false;
    case LVM_DELETEALLITEMS:
      // Held until AfterMessage sees the same message, once the list view has finished deleting.
      if (control_ && !SubclassesRawWindow()) record_.HoldRepaint = true;
      return true;
    default: return TSkinControl::HandleMessage(message);
  }
}

void TNCScrollBar::AfterMessage(TMessage& message) {
  switch (message.Msg) {
    case WM_WINDOWPOSCHANGED:
      if (SubclassesRawWindow()) Repaint();
      break;
    case LVM_DELETEALLITEMS: record_.HoldRepaint = false; break;
    case CM_SKINCHANGED: ResolveItems(); break;
    default: TSkinControl::AfterMessage(message); break;
  }
}

// Lets the old procedure paint the frame without the bars, then paints the bars itself. The areas
// are cut out of the update region, so the system's bars do not show for a moment and cause
// flicker.
void TNCScrollBar::NCPaint(TMessage& message) {
  Layout();
  RECT wr{};
  GetWindowRect(handle_, &wr);
  const WPARAM given = message.WParam;
  HRGN update = CreateRectRgn(0, 0, 0, 0);
  // WParam is a region handle only above 1; 1 stands for the whole window. The given region is
  // copied because it is not ours to change. Otherwise the window's own region is used, moved to
  // screen coordinates, or failing that the window rectangle widened by one pixel.
  if (given > 1) {
    CombineRgn(update, reinterpret_cast<HRGN>(given), nullptr, RGN_COPY);
  } else if (GetWindowRgn(handle_, update) != ERROR) {
    OffsetRgn(update, wr.left, wr.top);
  } else {
    SetRectRgn(update, wr.left - 1, wr.top - 1, wr.right + 1, wr.bottom + 1);
  }
  for (const TRect* r : {&horzRect_, &vertRect_, &gripRect_}) {
    if (r->IsEmpty()) continue;
    // The update region is in screen coordinates and the bar rectangles are relative to the
    // window: a bar starting at 280 in a window at 100 is cut out from 380.
    HRGN bar = CreateRectRgn(r->Left + wr.left, r->Top + wr.top, r->Right + wr.left, r->Bottom + wr.top);
    CombineRgn(update, update, bar, RGN_DIFF);
    DeleteObject(bar);
  }
  std::shared_ptr<bool> alive = AliveToken();
  message.WParam = reinterpret_cast<WPARAM>(update);
  CallSavedProc(message);
  DeleteObject(update);
  if (!*alive) return;
  // The caller's value is put back before our temporary region, already deleted, could be seen in
  // the message.
  message.WParam = given;
  RedrawNonClient(nullptr, given > 1 ? reinterpret_cast<HRGN>(given) : nullptr);
}

void TNCScrollBar::Print(TMessage& message) {
  Layout();
  auto dc = reinterpret_cast<HDC>(message.WParam);
  // The clipping is saved and restored around the default printing, because the bars are drawn
  // next into the same areas that were excluded.
  const int saved = SaveDC(dc);
  for (const TRect* r : {&horzRect_, &vertRect_, &gripRect_})
    if (!r->IsEmpty()) ExcludeClipRect(dc, r->Left, r->Top, r->Right, r->Bottom);
  std::shared_ptr<bool> alive = AliveToken();
  CallSavedProc(message);
  RestoreDC(dc, saved);
  if (*alive) RedrawNonClient(dc, nullptr);
}

namespace {

// Arrows and thumb have a hot and pressed look. Page areas and misses give None, so moving over
// them highlights nothing.
TNCScrollElement ElementFor(int bar, TNCBarHit hit) {
  const bool horz = bar == SB_HORZ;
  switch (hit) {
    case TNCBarHit::LineUp: return horz ? TNCScrollElement::LeftArrow : TNCScrollElement::UpArrow;
    case TNCBarHit::LineDown: return horz ? TNCScrollElement::RightArrow : TNCScrollElement::DownArrow;
    case TNCBarHit::Thumb: return horz ? TNCScrollElement::HorzThumb : TNCScrollElement::VertThumb;
    default: return TNCScrollElement::None;
  }
}

}  // namespace

// Updates the hot element and returns true when the pointer is over a bar or the grip, which keeps
// the message from the window. The bars are tested before the grip.
bool TNCScrollBar::HotTrack(TMessage& message) {
  Layout();
  POINT p = PointFromLParam(message.LParam);
  // WM_MOUSEMOVE carries client coordinates and WM_NCMOUSEMOVE screen ones; both are brought to
  // screen coordinates, then to window ones.
  if (message.Msg == WM_MOUSEMOVE) ClientToScreen(handle_, &p);
  p = ScreenToWindow(p);
  const TPoint at(p.x, p.y);
  TNCScrollElement hot = TNCScrollElement::None;
  bool overBar = false, overGrip = false;
  if (horzRect_.Contains(at)) {
    overBar = true;
    hot = ElementFor(SB_HORZ, NCBarHitTest(Metrics(SB_HORZ), p.x - horzRect_.Left));
  } else if (vertRect_.Contains(at)) {
    overBar = true;
    hot = ElementFor(SB_VERT, NCBarHitTest(Metrics(SB_VERT), p.y - vertRect_.Top));
  } else if (addSizeGrid_ && gripShown_ && gripRect_.Contains(at)) {
    overGrip = true;
  }
  bool changed = false;
  if (overGrip != gripHot_) {
    gripHot_ = overGrip;
    if (overGrip) {
      gripSavedCursor_ =
          SetCursor(LoadCursor(nullptr, (exStyle_ & WS_EX_LEFTSCROLLBAR) ? IDC_SIZENESW : IDC_SIZENWSE));
    } else {
      SetCursor(gripSavedCursor_);
    }
    changed = true;
  }
  if (hot != hot_) {
    hot_ = hot;
    changed = true;
  }
  if (changed) Repaint();
  // A leave notification is delivered once for each request, so tracking is asked for again on
  // each move while something is hot. Without it the highlight could stay after the pointer has
  // gone.
  if (hot_ != TNCScrollElement::None || gripHot_) {
    TRACKMOUSEEVENT tme;
    tme.dwFlags = TME_NONCLIENT | TME_LEAVE;
    tme.hwndTrack = handle_;
    TrackMouseEvent(&tme);
  }
  return overBar || overGrip;
}

bool TNCScrollBar::MouseLeave(TMessage& message) {
  std::shared_ptr<bool> alive = AliveToken();
  if (hot_ == TNCScrollElement::None && !gripHot_) {
    if (message.Msg != WM_NCMOUSELEAVE) return false;
    CallSavedProc(message);
    if (*alive) Repaint();
    return true;
  }
  Layout();
  POINT cursor{};
  GetCursorPos(&cursor);
  const POINT p = ScreenToWindow(cursor);
  const TPoint at(p.x, p.y);
  // A leave message can also come when the pointer crosses between client and frame areas. While
  // it is still over a bar, the hot state and a running repeat are kept.
  if (horzRect_.Contains(at) || vertRect_.Contains(at) || (gripHot_ && gripRect_.Contains(at))) return false;
  StopAutoRepeat();
  CallSavedProc(message);
  if (!*alive) return true;
  if (gripHot_) SetCursor(gripSavedCursor_);
  gripHot_ = false;
  hot_ = TNCScrollElement::None;
  pressed_ = TNCScrollElement::None;
  Repaint();
  return true;
}

// Returns true when the press was dealt with here, false to let the window have it. On a thumb or
// the grip it may stay in a drag loop until the button is released.
bool TNCScrollBar::ButtonPress(TMessage& message) {
  Layout();
  const POINT screen = PointFromLParam(message.LParam);
  const POINT p = ScreenToWindow(screen);
  const TPoint at(p.x, p.y);
  int bar;
  TNCBarHit hit;
  if (horzRect_.Contains(at)) {
    bar = SB_HORZ;
    hit = NCBarHitTest(Metrics(bar), p.x - horzRect_.Left);
  } else if (vertRect_.Contains(at)) {
    bar = SB_VERT;
    hit = NCBarHitTest(Metrics(bar), p.y - vertRect_.Top);
  } else if (addSizeGrid_ && gripShown_ && gripRect_.Contains(at)) {
    GripDrag(screen);
    return true;
  } else {
    return false;
  }
  const UINT scrollMessage = bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL;
  const TNCBarMetrics& m = Metrics(bar);
  // A bar that cannot scroll shows its arrows disabled: they do nothing.
  const TNCScrollElement pressed = m.Scrollable ? ElementFor(bar, hit) : TNCScrollElement::None;
  if (pressed != pressed_) {
    pressed_ = pressed;
    Repaint();
  }
  switch (hit) {
    case TNCBarHit::None:
      if (addSizeGrid_) {
        GripDrag(screen);
        return true;
      }
      return !m.Scrollable;
    case TNCBarHit::LineUp:
    case TNCBarHit::LineDown:
    case TNCBarHit::PageUp:
    case TNCBarHit::PageDown:
      if (!m.Scrollable) return true;
      repeatMessage_ = scrollMessage;
      // The hit value is sent as the scroll code, so the line and page members of TNCBarHit have
      // to keep the values of the matching SB_ codes.
      repeatCode_ = static_cast<WORD>(hit);
      repeating_ = true;
      SendMessage(handle_, scrollMessage, repeatCode_, 0);
      // The first scroll is immediate; the next waits for the caret blink time, and AutoRepeatTick
      // then sets the shorter or longer kRepeatInterval under the same timer id. The scroll just
      // sent may have ended the repeat, hence the test.
      if (repeating_ && handle_) SetTimer(handle_, kRepeatTimer, GetCaretBlinkTime(), nullptr);
      return true;
    case TNCBarHit::Thumb:
      if (!m.Scrollable) return true;
      dragging_ = true;
      record_.Dragging = true;
      dragBar_ = bar;
      // Offset and cursor are remembered at the press, so the thumb moves by the cursor's travel
      // and does not jump to have its edge under the pointer.
      dragStartOffset_ = m.ThumbOffset;
      dragStartCursor_ = bar == SB_HORZ ? p.x : p.y;
      if (track_) ThumbDrag(bar, scrollMessage);
      return true;
  }
  return true;
}

void TNCScrollBar::AutoRepeatTick() {
  // The release may have happened where this window does not see it.
  if (!LeftButtonDown()) {
    StopAutoRepeat();
    return;
  }
  std::shared_ptr<bool> alive = AliveToken();
  // A copy, because the scroll message may destroy the object and its handle_ member with it.
  HWND h = handle_;
  SendMessage(h, repeatMessage_, repeatCode_, 0);
  if (*alive && repeating_ && IsWindow(h)) SetTimer(h, kRepeatTimer, kRepeatInterval, nullptr);
}

void TNCScrollBar::StopAutoRepeat() {
  if (!repeating_) return;
  repeating_ = false;
  if (handle_ && IsWindow(handle_)) KillTimer(handle_, kRepeatTimer);
}

void TNCScrollBar::EndDrag() {
  dragging_ = false;
  record_.Dragging = false;
}

// Passes the window's own scroll message on and keeps the pressed look in step with it, including
// messages that the press handling sent itself.
void TNCScrollBar::ScrollMessage(TMessage& message) {
  const WORD code = LOWORD(message.WParam);
  const bool horz = message.Msg == WM_HSCROLL;
  // Only a mouse press shows an element pressed (not the keyboard's scrolling).
  if (LeftButtonDown()) {
    switch (code) {
      case SB_LINEUP: pressed_ = horz ? TNCScrollElement::LeftArrow : TNCScrollElement::UpArrow; break;
      case SB_LINEDOWN: pressed_ = horz ? TNCScrollElement::RightArrow : TNCScrollElement::DownArrow; break;
      case SB_PAGEUP:
      case SB_PAGEDOWN: pressed_ = TNCScrollElement::None; break;
      case SB_THUMBPOSITION:
      case SB_THUMBTRACK: pressed_ = horz ? TNCScrollElement::HorzThumb : TNCScrollElement::VertThumb; break;
      default: break;
    }
  }
  std::shared_ptr<bool> alive = AliveToken();
  CallSavedProc(message);
  if (!*alive) return;
  if (code == SB_THUMBTRACK) {
    Repaint();
  } else if (code == SB_ENDSCROLL) {
    pressed_ = TNCScrollElement::None;
    EndDrag();
    Repaint();
  }
}

void TNCScrollBar::ThumbDrag(int bar, UINT scrollMessage) {
  HWND h = handle_;
  std::shared_ptr<bool> alive = AliveToken();
  Layout();
  thumbTracking_ = true;
  TNCBarMetrics& m = Metrics(bar);
  // Starts from the present position, so a press and release without movement sends no
  // SB_THUMBTRACK and ends at the same place.
  trackPos_ = m.Info.nPos;
  record_.TrackPos = trackPos_;
  SetCapture(h);
  TMsg msg;
  while (NextLoopMessage(msg)) {
    if (msg.message == WM_MOUSEMOVE && (msg.wParam & MK_LBUTTON)) {
      const POINT p = ScreenToWindow(msg.pt);
      // With the thumb at 40 when pressed at 100, a cursor at 115 gives 40 + 115 - 100 = 55.
      // Working from the press rather than the last move keeps rounding errors from adding up.
      int offset = dragStartOffset_ + (bar == SB_HORZ ? p.x : p.y) - dragStartCursor_;
      const int pos = NCThumbDragPosition(m, offset);
      m.ThumbOffset = offset;
      if (pos != trackPos_) {
        trackPos_ = pos;
        // Stored before sending, because the message has only 16 bits for the position: 70000
        // arrives as 4464. A handler that asks GetScrollInfo for the track position gets the full
        // value from the record.
        record_.TrackPos = pos;
        SendMessage(h, scrollMessage, MAKEWPARAM(SB_THUMBTRACK, pos), 0);
      } else {
        Repaint();
      }
    } else if (msg.message == WM_LBUTTONUP || msg.message == WM_NCLBUTTONUP) {
      // Dispatched rather than dropped, so the window's release handling runs before the drag is
      // finished.
      DispatchMessage(&msg);
      break;
    } else {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
    // Losing the capture, for instance to a dialog opened by a scroll handler, also ends the drag.
    if (!*alive || !IsWindow(h) || GetCapture() != h) break;
  }
  if (!*alive) return;
  thumbTracking_ = false;
  if (IsWindow(h)) {
    // Ends like a system drag, with the final position and then SB_ENDSCROLL; on that code
    // ScrollMessage clears the pressed thumb and the drag state. The window is tested again
    // between the two, as a handler may destroy it.
    SendMessage(h, scrollMessage, MAKEWPARAM(SB_THUMBPOSITION, trackPos_), 0);
    if (IsWindow(h)) SendMessage(h, scrollMessage, SB_ENDSCROLL, 0);
  }
  if (GetCapture() == h) ReleaseCapture();
}

void TNCScrollBar::GripDrag(POINT start) {
  HWND h = handle_;
  std::shared_ptr<bool> alive = AliveToken();
  HCURSOR shape = LoadCursor(nullptr, (exStyle_ & WS_EX_LEFTSCROLLBAR) ? IDC_SIZENESW : IDC_SIZENWSE);
  HCURSOR old = SetCursor(shape);
  RECT wr{};
  GetWindowRect(h, &wr);
  SetCapture(h);
  TMsg msg;
  while (NextLoopMessage(msg)) {
    if (msg.message == WM_MOUSEMOVE && (msg.wParam & MK_LBUTTON)) {
      // The size comes from the rectangle at the press plus the total cursor travel. A 300 x 200
      // window dragged from 500,400 to 520,390 becomes 320 x 190. The top left corner stays where
      // it is.
      SetWindowPos(h, nullptr, 0, 0, wr.right - wr.left + msg.pt.x - start.x, wr.bottom - wr.top + msg.pt.y - start.y,
                   SWP_NOCOPYBITS | SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
      if (IsWindow(h)) UpdateWindow(h);
      SetCursor(shape);
    } else if (msg.message == WM_LBUTTONUP || msg.message == WM_NCLBUTTONUP ||
               (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE)) {
      break;
    } else {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
    if (!*alive || !IsWindow(h) || GetCapture() != h) break;
  }
  SetCursor(old);
  if (!*alive) return;
  Repaint();
  if (GetCapture() == h) ReleaseCapture();
}
