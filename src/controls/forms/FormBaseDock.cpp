// The base form's edge docking with auto-hide, its show and hide
// animation, and the centring of the standard dialogs it owns.
#include "controls/forms/FormBase.h"

#include <cstdlib>

#include "controls/forms/FormBaseInternal.h"

namespace {

// Sets a flag for a scope and puts the old value back.
class TFlagScope {
public:
  // Keeping the old value rather than assuming false lets scopes nest: AnimateForm inside
  // SlideDock leaves busy_ set when it ends.
  TFlagScope(bool& flag, bool value) : flag_(flag), old_(flag) { flag_ = value; }
  ~TFlagScope() { flag_ = old_; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;

private:
  bool& flag_;
  bool old_;
};

// The window class Windows gives its standard dialog boxes.
constexpr const char16_t* kDialogClass = u"#32770";

}  // namespace

// ---- Animation --------------------------------------------------------------------------------------------
void TBaseForm::AnimateForm(TAnimateMode mode, DWORD time, int kind, int direction) {
  // Runs the system's window animation, which returns only when it is over. busy_ is set
  // meanwhile, so the show, docking and timer handlers that messages reach during it do not start
  // another one. Double buffering is off for the same time.
  if (!HandleAllocated()) return;
  const bool doubleBuffered = DoubleBuffered();
  SetDoubleBuffered(false);
  TFlagScope busy(busy_, true);
  // Show adds no flag, so the window appears without being activated; Activate shows and activates
  // it.
  DWORD flags = mode == TAnimateMode::Hide ? AW_HIDE : mode == TAnimateMode::Activate ? AW_ACTIVATE : 0;
  flags |= kind == AnimateSlide ? AW_SLIDE : AW_BLEND;
  static constexpr DWORD kDirections[] = {AW_CENTER, AW_HOR_POSITIVE, AW_HOR_NEGATIVE, AW_VER_POSITIVE,
                                          AW_VER_NEGATIVE};
  // Direction 3, for example, gives AW_VER_POSITIVE, a downward movement. A value outside 0 to 4
  // falls back to entry 0, AW_CENTER.
  flags |= kDirections[direction >= 0 && direction <= 4 ? direction : 0];
  AnimateWindow(WindowHandle(), time, flags);
  // Messages handled during the animation can begin the form's destruction, and then the old
  // setting is not put back.
  if (!ComponentState().Contains(csDestroying)) SetDoubleBuffered(doubleBuffered);
}

void TBaseForm::WMShowWindow(TMessage& m) {
  if (ComponentState().Contains(csDesigning)) {
    InheritedMessage(m);
    return;
  }
  const bool show = m.WParam != 0;
  if (WindowState() == wsNormal && Showing() && FormState().Contains(fsModal)) MakeFullyVisible();
  // Only a show or hide the program asked for (status 0), never one caused
  // by the owner, and never inside an animation already running.
  if (!AlphaBlend() && showAnimate_ && WindowState() != wsMaximized && m.LParam == 0 && !busy_) {
    if (show) {
      ncActive_ = true;
      Resizing(WindowState());
      AnimateForm(TAnimateMode::Activate, static_cast<DWORD>(animateTime_), animateKind_, animateDirection_);
    } else {
      AnimateForm(TAnimateMode::Hide, static_cast<DWORD>(animateTime_), animateKind_, animateDirection_);
    }
  }
  // The inherited handling follows the animation. Button layout and edge snapping come after it,
  // and only for a show.
  InheritedMessage(m);
  if (show) {
    ncActive_ = true;
    ArrangeCaptionButtons();
    if (autoDock_) SnapToDockEdge();
  }
}

// ---- Docking ----------------------------------------------------------------------------------------------------
namespace {
bool MonitorInfoOf(TBaseForm& form, MONITORINFO& mi) {
  const RECT bounds = form.BoundsRect();
  HMONITOR monitor = form.HandleAllocated() ? MonitorFromWindow(form.WindowHandle(), MONITOR_DEFAULTTONEAREST)
                                            : MonitorFromRect(&bounds, MONITOR_DEFAULTTONEAREST);
  return GetMonitorInfo(monitor, &mi);
}
}  // namespace

TRect TBaseForm::MonitorBounds() {
  MONITORINFO mi;
  return MonitorInfoOf(*this, mi) ? TRect(mi.rcMonitor) : TRect();
}

// The task bar sits on the monitor edge where the work area is inset.
TAutoDockPos TBaseForm::TaskBarEdge() {
  MONITORINFO mi;
  if (!MonitorInfoOf(*this, mi)) return dpNone;
  // A monitor ending at 1080 with a work area ending at 1040 gives dpBottom. The first inset found
  // decides, in the order bottom, top, left, right.
  if (mi.rcWork.bottom < mi.rcMonitor.bottom) return dpBottom;
  if (mi.rcWork.top > mi.rcMonitor.top) return dpTop;
  if (mi.rcWork.left > mi.rcMonitor.left) return dpLeft;
  if (mi.rcWork.right < mi.rcMonitor.right) return dpRight;
  return dpNone;
}

// Changes x and y in place and records the edge in dockPos_. With no edge near, both coordinates
// and dockPos_ keep their values, so a caller wanting a fresh answer must clear dockPos_ first, as
// WMMoving does. The task bar's edge is left out, since a form hidden there would lie under the
// bar.
void TBaseForm::CalcDockPos(int& x, int& y) {
  const TRect monitor = MonitorBounds();
  const TAutoDockPos bar = TaskBarEdge();
  const int snap = SnapBuffer();
  // Later edges win over earlier ones.
  if (bar != dpLeft && std::abs(x - monitor.Left) < snap) {
    x = monitor.Left;
    dockPos_ = dpLeft;
  }
  if (bar != dpTop && std::abs(y - monitor.Top) < snap) {
    y = monitor.Top;
    dockPos_ = dpTop;
  }
  // With a right edge of 1920, a width of 400 and a snap of 10, x = 1515 ends 5 pixels short and
  // becomes 1520. A distance of exactly 10 does not snap.
  if (bar != dpRight && std::abs(x + Width() - monitor.Right) < snap) {
    x = monitor.Right - Width();
    dockPos_ = dpRight;
  }
  if (bar != dpBottom && std::abs(y + Height() - monitor.Bottom) < snap) {
    y = monitor.Bottom - Height();
    dockPos_ = dpBottom;
  }
}

void TBaseForm::SnapToDockEdge() {
  int x = Left(), y = Top();
  CalcDockPos(x, y);
  SetBounds(x, y, Width(), Height());
}

// A non-zero dockTimer_ means the timer runs, so repeated calls are harmless.
void TBaseForm::StartDockTimer() {
  if (!autoDock_ || !HandleAllocated() || dockTimer_) return;
  dockTimer_ = SetTimer(WindowHandle(), DockTimerId, DockTimerPeriod, nullptr);
}

// The id is cleared even when the window is gone, otherwise StartDockTimer would refuse to start a
// timer for a new window.
void TBaseForm::StopDockTimer() {
  if (dockTimer_ && HandleAllocated()) KillTimer(WindowHandle(), DockTimerId);
  dockTimer_ = 0;
}

void TBaseForm::WMTimer(TMessage& m) {
  if (m.WParam == DockTimerId) {
    DockTick();
    return;
  }
  InheritedMessage(m);
}

// Polls the cursor, because a form reduced to a strip has to notice the mouse coming back.
// mouseInside_ makes hiding wait until the mouse has been over the form once, so a form shown away
// from the cursor does not slide off at once.
void TBaseForm::DockTick() {
  if (!autoDock_ || busy_ || !Visible() || !HandleAllocated()) return;
  POINT cursor;
  RECT r;
  GetCursorPos(&cursor);
  GetWindowRect(WindowHandle(), &r);
  if (PtInRect(&r, cursor)) {
    if (dockedHidden_) SlideDock(false);
    mouseInside_ = true;
  } else if (mouseInside_) {
    SlideDock(true);
    mouseInside_ = false;
  }
}

// Slides the form to its strip or back. It returns quietly when there is no dock edge, the form is
// already in the wanted state, the user is moving or sizing it, or an animation runs, so callers
// need not test these.
void TBaseForm::SlideDock(bool hide) {
  if (dockPos_ == dpNone || dockedHidden_ == hide) return;
  if (userMoving_ || WindowState() != wsNormal || busy_ || !HandleAllocated()) return;
  {
    // The inner block ends before OnAfterDock, so busy_ has its old value again when that handler
    // runs. OnBeforeDock runs with it set.
    TFlagScope busy(busy_, true);
    if (OnBeforeDock) OnBeforeDock(this);
    HWND wnd = WindowHandle();
    const TRect monitor = MonitorBounds();
    const int w = Width(), h = Height();
    int x = Left(), y = Top();
    auto onEdge = [&] {
      switch (dockPos_) {
        case dpTop: y = monitor.Top; break;
        case dpLeft: x = monitor.Left; break;
        case dpRight: x = monitor.Right - w; break;
        case dpBottom: y = monitor.Bottom - h; break;
        case dpNone: break;
      }
    };
    // The direction the window slides in or out: away from the edge to hide.
    int direction = 0;
    // The numbers index the direction table in AnimateForm. A form docked at the top hides with 4,
    // upwards, and returns with 3, downwards.
    switch (dockPos_) {
      case dpTop: direction = hide ? 4 : 3; break;
      case dpLeft: direction = hide ? 2 : 1; break;
      case dpRight: direction = hide ? 1 : 2; break;
      case dpBottom: direction = hide ? 3 : 4; break;
      case dpNone: break;
    }
    if (hide) {
      if (!IsWindowVisible(wnd)) ShowWindow(wnd, SW_SHOWNA);
    } else {
      // The strip is hidden first; the window then slides in from the edge.
      if (IsWindowVisible(wnd)) ShowWindow(wnd, SW_HIDE);
      onEdge();
      SetBounds(x, y, w, h);
    }
    AnimateForm(hide ? TAnimateMode::Hide : TAnimateMode::Show, static_cast<DWORD>(dockSlideTime_), AnimateSlide, direction);
    // The event handler or messages during the animation may have destroyed the window, so its
    // handle is tested before further use.
    if (ComponentState().Contains(csDestroying) || !IsWindow(wnd)) return;
    if (hide) {
      // Two pixels stay on the screen edge, where the mouse finds the form.
      switch (dockPos_) {
        // With the monitor's top at 0 and a height of 600, y becomes -598, leaving rows 0 and 1
        // visible.
        case dpTop: y = monitor.Top + 2 - h; break;
        case dpLeft: x = monitor.Left + 2 - w; break;
        case dpRight: x = monitor.Right - 2; break;
        case dpBottom: y = monitor.Bottom - 2; break;
        case dpNone: break;
      }
    } else {
      onEdge();
    }
    SetBounds(x, y, w, h);
    // The hide animation ends with the window hidden. It is shown again at its new place, without
    // activation, or there would be no strip for the mouse to find.
    if (!IsWindowVisible(wnd)) ShowWindow(wnd, SW_SHOWNA);
    if (!(!hide && FormStyle() == fsStayOnTop)) RefreshFrame(true);
    dockedHidden_ = hide;
  }
  if (OnAfterDock) OnAfterDock(this);
}

void TBaseForm::WMWindowPosChanging(TMessage& m) {
  InheritedMessage(m);
  auto* wp = reinterpret_cast<WINDOWPOS*>(m.LParam);
  // Positions set while the form is hidden or sliding are left alone; snapping them would pull the
  // strip back onto the screen.
  if (!wp || !autoDock_ || dockedHidden_ || busy_) return;
  if (Parent() && ComponentState().Contains(csDesigning)) return;
  if (wp->flags & SWP_NOMOVE) return;
  // Only a pure move is snapped. A size change is let through, and so is a move to exactly 0, 0.
  const bool sameSize = (wp->flags & SWP_NOSIZE) || (wp->cx == Width() && wp->cy == Height());
  if (!sameSize || (wp->x == 0 && wp->y == 0)) return;
  CalcDockPos(wp->x, wp->y);
  userMoving_ = false;
}

void TBaseForm::WMSizing(TMessage& m) {
  userMoving_ = true;
  SaveKeptSize();
  InheritedMessage(m);
}

void TBaseForm::WMMoving(TMessage& m) {
  userMoving_ = true;
  // The old edge is forgotten on each drag step; CalcDockPos sets one again if the form is still
  // near an edge.
  dockPos_ = dpNone;
  InheritedMessage(m);
}

// ---- Activation ----------------------------------------------------------------------------------------------
void TBaseForm::WMActivate(TMessage& m) {
  InheritedMessage(m);
  const bool active = LOWORD(m.WParam) != WA_INACTIVE;
  // Activation by keyboard or task bar also brings a hidden form back, without waiting for the
  // mouse.
  if (active && autoDock_ && dockedHidden_ && !busy_) SlideDock(false);
  if (!active && wasActive_ && HandleAllocated()) {
    // A standard dialog of the form is centred on it the first time it
    // takes the activation.
    HWND other = reinterpret_cast<HWND>(m.LParam);
    // On deactivation LParam holds the window being activated. It must be owned by this form and
    // be a standard dialog. Remembering it keeps a dialog the user has since moved from being
    // centred again.
    if (other && other != centredDialog_ && GetWindow(other, GW_OWNER) == WindowHandle() &&
        GetClassNameStr(other) == kDialogClass) {
      CenterWindowOn(WindowHandle(), other);
      centredDialog_ = other;
    }
  }
  wasActive_ = active;
}

void TBaseForm::WMParentNotify(TMessage& m) {
  InheritedMessage(m);
  if (LOWORD(m.WParam) == WM_DESTROY && reinterpret_cast<HWND>(m.LParam) == centredDialog_) centredDialog_ = nullptr;
}
