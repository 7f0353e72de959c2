// TWinControl: its window and handle, children, focus, appearance and
// painting. Its keyboard and window messages are in
// ControlsWinControlMessages.cpp, alignment and scaling in ControlsAlign.cpp.
#include "platform/vcl/Controls.h"

#include <algorithm>
#include <map>

#include "platform/rtl/TypInfo.h"
#include "platform/vcl/ControlsInternal.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ListWindows.h"

using namespace vclcontrols;

// ---- TWinControl ------------------------------------------------------------------------------------------
LUMIVO_PUBLISHED(TWinControl) {
  // DoubleBuffered is stored only when it does not follow the parent. Its setter clears
  // ParentDoubleBuffered, so reading back a stored value would cut a link that should have stayed.
  p.Int(u"TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder).Default(-1)
   .Bool(u"TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop).Default(false)
   .Bool(u"DoubleBuffered", &TWinControl::DoubleBuffered, &TWinControl::SetDoubleBuffered)
       .Stored([](TWinControl* c) { return !c->ParentDoubleBuffered(); })
   .Bool(u"ParentDoubleBuffered", &TWinControl::ParentDoubleBuffered, &TWinControl::SetParentDoubleBuffered)
       .Default(true)
   .Bool(u"ParentBackground", &TWinControl::ParentBackground, &TWinControl::SetParentBackground)
   .Bool(u"Ctl3D", &TWinControl::Ctl3D, &TWinControl::SetCtl3D).Default(true)
   .Bool(u"ParentCtl3D", &TWinControl::ParentCtl3D, &TWinControl::SetParentCtl3D).Default(true)
   .Object(u"Padding", &TWinControl::Padding, &TWinControl::SetPadding)
   .Int(u"BorderWidth", &TWinControl::BorderWidth, &TWinControl::SetBorderWidth).Default(0)
   .Event(u"OnEnter", &TWinControl::OnEnter)
   .Event(u"OnExit", &TWinControl::OnExit)
   .Event(u"OnKeyDown", &TWinControl::OnKeyDown)
   .Event(u"OnKeyPress", &TWinControl::OnKeyPress)
   .Event(u"OnKeyUp", &TWinControl::OnKeyUp);
}

LUMIVO_MESSAGE_MAP(TWinControl) {
  m.On(WM_PAINT, &TWinControl::WMPaint)
   .On(WM_ERASEBKGND, &TWinControl::WMEraseBkgnd)
   .On(WM_PRINTCLIENT, &TWinControl::WMPrintClient)
   .On(WM_SIZE, &TWinControl::WMSize)
   .On(WM_MOVE, &TWinControl::WMMove)
   .On(WM_WINDOWPOSCHANGED, &TWinControl::WMWindowPosChanged)
   .On(WM_NCDESTROY, &TWinControl::WMNCDestroy)
   .On(WM_NCCALCSIZE, &TWinControl::WMNCCalcSize)
   .On(WM_NCHITTEST, &TWinControl::WMNCHitTest)
   .On(WM_SETFOCUS, &TWinControl::WMSetFocus)
   .On(WM_KILLFOCUS, &TWinControl::WMKillFocus)
   .On(WM_KEYDOWN, &TWinControl::WMKeyDown)
   .On(WM_KEYUP, &TWinControl::WMKeyUp)
   .On(WM_CHAR, &TWinControl::WMChar)
   .On(WM_SYSKEYDOWN, &TWinControl::WMSysKeyDown)
   .On(WM_SYSKEYUP, &TWinControl::WMSysKeyUp)
   .On(WM_SYSCHAR, &TWinControl::WMSysChar)
   .On(WM_SETCURSOR, &TWinControl::WMSetCursor)
   .On(WM_MOUSELEAVE, &TWinControl::WMMouseLeave)
   .On(WM_COMMAND, &TWinControl::WMCommand)
   .On(WM_NOTIFY, &TWinControl::WMNotify)
   .On(WM_HSCROLL, &TWinControl::WMHScroll)
   .On(WM_VSCROLL, &TWinControl::WMVScroll)
   .On(WM_CONTEXTMENU, &TWinControl::WMContextMenu)
   .On(WM_CTLCOLORMSGBOX, &TWinControl::WMCtlColor)
   .On(WM_CTLCOLOREDIT, &TWinControl::WMCtlColor)
   .On(WM_CTLCOLORLISTBOX, &TWinControl::WMCtlColor)
   .On(WM_CTLCOLORBTN, &TWinControl::WMCtlColor)
   .On(WM_CTLCOLORDLG, &TWinControl::WMCtlColor)
   .On(WM_CTLCOLORSCROLLBAR, &TWinControl::WMCtlColor)
   .On(WM_CTLCOLORSTATIC, &TWinControl::WMCtlColor)
   .On(CN_KEYDOWN, &TWinControl::CNKeyDown)
   .On(CN_KEYUP, &TWinControl::CNKeyUp)
   .On(CN_CHAR, &TWinControl::CNChar)
   .On(CN_SYSKEYDOWN, &TWinControl::CNSysKeyDown)
   .On(CN_SYSCHAR, &TWinControl::CNSysChar)
   .On(CM_ENTER, &TWinControl::CMEnter)
   .On(CM_EXIT, &TWinControl::CMExit)
   .On(CM_DIALOGKEY, &TWinControl::CMDialogKey)
   .On(CM_DIALOGCHAR, &TWinControl::CMDialogChar)
   .On(CM_FOCUSCHANGED, &TWinControl::CMFocusChanged)
   .On(CM_ENABLEDCHANGED, &TWinControl::CMEnabledChanged)
   .On(CM_VISIBLECHANGED, &TWinControl::CMVisibleChanged)
   .On(CM_SHOWINGCHANGED, &TWinControl::CMShowingChanged)
   .On(CM_COLORCHANGED, &TWinControl::CMColorChanged)
   .On(CM_FONTCHANGED, &TWinControl::CMFontChanged)
   .On(CM_SHOWHINTCHANGED, &TWinControl::CMShowHintChanged)
   .On(CM_BIDIMODECHANGED, &TWinControl::CMBiDiModeChanged)
   .On(CM_CTL3DCHANGED, &TWinControl::CMCtl3DChanged)
   .On(CM_PARENTCTL3DCHANGED, &TWinControl::CMParentCtl3DChanged)
   .On(CM_PARENTDOUBLEBUFFEREDCHANGED, &TWinControl::CMParentDoubleBufferedChanged)
   .On(CM_DOUBLEBUFFEREDCHANGED, &TWinControl::CMDoubleBufferedChanged)
   .On(CM_RECREATEWND, &TWinControl::CMRecreateWnd)
   .On(CM_INVALIDATE, &TWinControl::CMInvalidate)
   .On(WM_DRAWITEM, &TWinControl::WMDrawItem)
   .On(WM_MEASUREITEM, &TWinControl::WMMeasureItem)
   .On(CM_CHILDKEY, &TWinControl::CMChildKey)
   .On(CM_CURSORCHANGED, &TWinControl::CMCursorChanged);
}

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {
  brush_ = std::make_unique<TBrush>();
  brush_->SetColor(color_);
  padding_ = std::make_unique<TPadding>(this);
  // Padding narrows the area the children are aligned in, so each change lays them out again.
  padding_->OnChange = [this](TObject*) { Realign(); };
}

// The new control has neither owner nor parent control, so the caller has to free it. A class that
// is not windowed raises EInvalidOperation.
TWinControl* TWinControl::CreateParented(TClass cls, HWND parentWindow) {
  auto* control = dynamic_cast<TWinControl*>(CreateComponent(cls, nullptr));
  if (!control) throw EInvalidOperation(u"Invalid class typecast");
  control->SetParentWindow(parentWindow);
  return control;
}

TWinControl::~TWinControl() {
  // Owned components (usually the children) go first, while this control is whole.
  Destroying();
  DestroyComponents();
  // The form is found through the parents, so focus is given up while this control still has one.
  if (parent_) RemoveFocus(true);
  if (handle_) DestroyHandle();
  while (!controls_.empty()) RemoveControl(controls_.back());
  while (!winControls_.empty()) RemoveControl(winControls_.back());
  // Leave the parent while still whole (its lists tell windowed from graphic).
  if (parent_) parent_->RemoveControl(this);
}

// Asking for the handle creates the window, and the parents' windows with it. Code that only wants
// to know whether a window exists tests handle_.
HWND TWinControl::Handle() {
  HandleNeeded();
  return handle_;
}

void TWinControl::HandleNeeded() {
  if (handle_) return;
  // A child window needs its parent's window first. The parent's CreateHandle also creates windows
  // for its children, possibly this one, hence the second test of handle_.
  if (parent_) parent_->HandleNeeded();
  if (!handle_) CreateHandle();
}

void TWinControl::SetParentWindow(HWND value) {
  if (parentWindow_ == value) return;
  parentWindow_ = value;
  // The outside window matters only without a parent control. An existing window is destroyed, and
  // UpdateControlState makes a new one in the new place if the control is visible.
  if (!parent_ && handle_) {
    DestroyHandle();
    UpdateControlState();
  }
}

// Used for settings that take effect only when a window is created. csRecreating is set throughout
// and cleared on an exception too; HandleNeeded makes the window even for a control that is not
// showing.
void TWinControl::RecreateWnd() {
  if (!handle_) return;
  controlState_.Include(csRecreating);
  try {
    DestroyHandle();
    UpdateControlState();
    HandleNeeded();
  } catch (...) {
    controlState_.Exclude(csRecreating);
    throw;
  }
  controlState_.Exclude(csRecreating);
}

void TWinControl::DestroyHandle() {
  if (!handle_) return;
  // Children go first, so each one runs its own DestroyWnd with its handle still valid instead of
  // being taken down by Windows along with the parent.
  for (TWinControl* child : winControls_) child->DestroyHandle();
  DestroyWnd();
}

void TWinControl::CreateParams(TCreateParams& params) {
  params = TCreateParams();
  params.Caption = text_;
  params.X = left_;
  params.Y = top_;
  params.Width = width_;
  params.Height = height_;
  // A parent control wins over an outside parent window; with neither, the window is a popup
  // placed by screen coordinates. Parent Handle() creates the parent's window if there is none
  // yet.
  if (parent_) {
    params.Style = WS_CHILD | WS_CLIPSIBLINGS;
    params.WndParent = parent_->Handle();
  } else if (parentWindow_) {
    params.Style = WS_CHILD | WS_CLIPSIBLINGS;
    params.WndParent = parentWindow_;
  } else {
    params.Style = WS_POPUP | WS_CLIPSIBLINGS;
  }
  // Containers do not paint over the windows of their children.
  if (controlStyle_.Contains(csAcceptsControls)) params.Style |= WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  if (tabStop_) params.Style |= WS_TABSTOP;
  if (!enabled_) params.Style |= WS_DISABLED;
  params.ExStyle = WS_EX_CONTROLPARENT;
  params.WindowClass.style = CS_DBLCLKS;
  // CreateWnd compares with this procedure to tell a window class of our own from a system class
  // taken over through CreateSubClass.
  params.WindowClass.lpfnWndProc = ControlWindowProc;
  // A control without a cursor of its own shows the arrow, not whatever
  // the pointer brought along.
  params.WindowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  params.WinClassName = ClassName();
}

// Copies the system class with its window procedure, which CreateWnd then keeps as the default
// handler. Whether double clicks are reported stays the control's choice: its CS_DBLCLKS bit
// replaces that of the system class. An unknown class name leaves params unchanged.
void TWinControl::CreateSubClass(TCreateParams& params, const UnicodeString& controlClassName) {
  WNDCLASSEX wc;
  if (!GetClassInfoEx(nullptr, controlClassName.c_str(), &wc)) return;
  const UINT keep = params.WindowClass.style & CS_DBLCLKS;
  params.WindowClass = wc;
  params.WindowClass.style = (wc.style & ~CS_DBLCLKS) | keep;
}

void TWinControl::CreateWnd() {
  TCreateParams params;
  CreateParams(params);
  // Null means the window is entirely ours; otherwise this is the system class's procedure.
  // DefaultHandler and PaintWindow choose their way by it.
  defWndProc_ = params.WindowClass.lpfnWndProc == ControlWindowProc ? nullptr : params.WindowClass.lpfnWndProc;
  WNDCLASSEX existing;
  // A window class is registered once per name, with the settings of the first control that needs
  // it. Different class styles or cursors in a later control of the same name have no effect.
  if (!GetClassInfoEx(nullptr, params.WinClassName.c_str(), &existing)) {
    WNDCLASSEX wc = params.WindowClass;
    // Messages reach the control first even for a system class, whose own procedure is called
    // through defWndProc_.
    wc.lpfnWndProc = ControlWindowProc;
    wc.lpszClassName = params.WinClassName.c_str();
    RegisterClassEx(&wc);
  }
  CreateWindowHandle(params);
  // A failed class registration is not tested above; it shows here as a missing window.
  if (!handle_) throw EOutOfResources(u"Error creating window");
  if (!text_.empty() && !defWndProc_) DefWindowProc(handle_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text_.c_str()));
}

void TWinControl::CreateWindowHandle(const TCreateParams& params) {
  // Windows sends the first messages before CreateWindowEx returns, so the window procedure finds
  // the control through this variable. It must be cleared afterwards, or the next window could be
  // tied to the wrong control.
  gCreatingControl = this;
  HWND made = CreateWindowEx(params.ExStyle, params.WinClassName.c_str(), params.Caption.c_str(), params.Style,
                             params.X, params.Y, params.Width, params.Height, params.WndParent, nullptr, nullptr,
                             params.Param);
  gCreatingControl = nullptr;
  // Ties the window here if no message did so during creation.
  if (made && !handle_) {
    handle_ = made;
    SetProp(made, kControlProp, this);
  }
  if (!made) handle_ = nullptr;
}

// Takes over a window made elsewhere. A dead window, or one that belongs to another control, is
// refused and nothing changes.
bool TWinControl::AdoptWindowHandle(HWND wnd) {
  if (!wnd || !IsWindow(wnd)) return false;
  if (TWinControl* holder = FindControl(wnd); holder && holder != this) return false;
  const auto own = reinterpret_cast<WNDPROC>(GetWindowLongPtr(wnd, GWLP_WNDPROC));
  // A window already running ControlWindowProc is not hooked again: defWndProc_ would then be
  // ControlWindowProc itself, and default handling would call it without end.
  if (own != ControlWindowProc) {
    defWndProc_ = own;
    SetWindowLongPtr(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ControlWindowProc));
  }
  handle_ = wnd;
  SetProp(wnd, kControlProp, this);
  return true;
}

void TWinControl::DestroyWnd() { DestroyWindowHandle(); }

void TWinControl::DestroyWindowHandle() {
  controlState_.Include(csDestroyingHandle);
  HWND h = handle_;
  // Windows may have destroyed the window already, for instance with its parent, so the handle is
  // tested first.
  if (h && IsWindow(h)) DestroyWindow(h);
  handle_ = nullptr;
  // With showing_ reset, a window created later counts as newly shown, and CM_SHOWINGCHANGED is
  // sent again.
  showing_ = false;
  controlState_.Exclude(csDestroyingHandle);
}

void TWinControl::CreateHandle() {
  if (handle_) return;
  CreateWnd();
  // Children that already have a window are skipped; the others create theirs, and so on down the
  // tree.
  for (TWinControl* child : winControls_)
    if (!child->handle_) child->CreateHandle();
}

void TWinControl::UpdateControlState() {
  if (parent_ && !parent_->showing_) {
    // Nothing shows while the parent does not; the window follows later.
    if (showing_) UpdateShowing();
    return;
  }
  // A hidden control that stands alone and has no window does not get one just to stay hidden.
  if (!parent_ && !parentWindow_ && !visible_ && !handle_) return;
  UpdateShowing();
}

// showing_ is true only when the control and everything above it is visible. Showing creates the
// window if needed, hiding never does. An unchanged state ends the walk here, so the children are
// not visited.
void TWinControl::UpdateShowing() {
  bool show = visible_ && (parent_ ? parent_->showing_ : true);
  if (show) HandleNeeded();
  if (!handle_) return;
  if (show == showing_) return;
  // Set before the message so that handlers see the new state, and put back if one of them throws.
  showing_ = show;
  try {
    Perform(CM_SHOWINGCHANGED);
  } catch (...) {
    showing_ = !show;
    throw;
  }
  // Walks a copy, since a handler may add or remove children on the way.
  for (TWinControl* child : std::vector<TWinControl*>(winControls_)) child->UpdateShowing();
}

// Carries a move or resize of the window back into the fields, the reverse of SetBounds.
void TWinControl::UpdateBounds() {
  if (!handle_) return;
  RECT r;
  // An icon's rectangle says nothing of the window: while minimised the
  // control keeps the bounds it comes back to, so nothing is realigned.
  if (!IsIconic(handle_) || !GetRestoredRect(handle_, &r)) GetWindowRect(handle_, &r);
  HWND parentWnd = GetParent(handle_);
  // Windows reports screen coordinates, while a child counts from its parent's client area. A
  // window at (300, 200) in a parent whose client area starts at (250, 150) gets Left 50 and Top
  // 50.
  if (parentWnd && (GetWindowLong(handle_, GWL_STYLE) & WS_CHILD)) MapWindowPoints(nullptr, parentWnd, &r);
  TRect nr(r);
  // SetBounds writes the fields before it moves the window, so messages caused by it find no
  // difference and stop here instead of aligning again.
  if (nr == BoundsRect()) return;
  // Has to be worked out before width_ and height_ are overwritten.
  bool sized = nr.Width() != width_ || nr.Height() != height_;
  left_ = nr.Left;
  top_ = nr.Top;
  width_ = nr.Width();
  height_ = nr.Height();
  UpdateAnchorRules();
  if (sized) {
    Realign();
    Resize();
  }
}

void TWinControl::InsertControl(TControl* control) {
  // True for a control at any depth below this one, so inserting a grandchild directly does
  // nothing.
  if (ContainsControl(control)) return;
  control->parent_ = this;
  InsertIntoLists(control);
  Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(control), 1);
  // A control that follows its parent takes over font, colour and the rest now, before its window
  // is created or shown below.
  if (control->parentFont_) control->Perform(CM_PARENTFONTCHANGED);
  if (control->parentColor_) control->Perform(CM_PARENTCOLORCHANGED);
  if (control->parentShowHint_) control->Perform(CM_PARENTSHOWHINTCHANGED);
  if (control->parentBiDiMode_) control->Perform(CM_PARENTBIDIMODECHANGED);
  if (auto* win = dynamic_cast<TWinControl*>(control)) {
    if (win->parentDoubleBuffered_) win->Perform(CM_PARENTDOUBLEBUFFEREDCHANGED);
    if (win->handle_ && handle_) {
      ::SetParent(win->handle_, handle_);
      // A window made while the control had no parent (a page filled before
      // it was placed) is a top-level one; inside its parent it becomes a
      // child window, whose place counts from the parent's client area and
      // not from the screen.
      const LONG style = GetWindowLong(win->handle_, GWL_STYLE);
      if (!(style & WS_CHILD))
        SetWindowLong(win->handle_, GWL_STYLE, (style & ~static_cast<LONG>(WS_POPUP)) | static_cast<LONG>(WS_CHILD));
    } else if (win->handle_) {
      // This parent has no window to put the child's into, so the child's window is dropped. It is
      // created again, inside the parent, when needed.
      win->DestroyHandle();
    }
    win->UpdateControlState();
  } else {
    control->Invalidate();
  }
  if (control->align_ != alNone) Realign();
  // The parent itself hears of a child come (LParam 1) or about to go (0).
  Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(control), 1);
}

// Takes the control out without deleting it; that stays with its owner. Both messages go out while
// the control is still a child, so handlers can look at it in place.
void TWinControl::RemoveControl(TControl* control) {
  if (control->parent_ != this) return;
  Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(control), 0);
  Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(control), 0);
  if (auto* win = dynamic_cast<TWinControl*>(control)) {
    // Focus and window go before parent_ is cleared, because the form is reached through the
    // parent.
    win->RemoveFocus(true);
    win->DestroyHandle();
    win->showing_ = false;
  } else {
    control->InvalidateControl(control->visible_, false);
  }
  // The capture is kept as a plain pointer, which must not outlast the control's place in its
  // parent.
  if (gCaptureControl == control) gCaptureControl = nullptr;
  RemoveFromLists(control);
  control->parent_ = nullptr;
  if (control->align_ != alNone) Realign();
}

void TWinControl::InsertIntoLists(TControl* control) {
  if (auto* win = dynamic_cast<TWinControl*>(control)) {
    winControls_.push_back(win);
    tabList_.push_back(win);
    // While loading, the control is only marked and stands last for now; PlaceDesignTabOrder moves
    // it once the tab orders are known.
    if (win->ComponentState().Contains(csLoading)) {
      win->designTabPlace_ = true;  // its tab order is read after this
    } else if (win->tabOrder_ >= 0) {
      // An order set before there was a parent is applied now. From here on the place in tabList_
      // is the order, so the stored number is reset to -1.
      int wanted = win->tabOrder_;
      win->tabOrder_ = -1;
      win->UpdateTabOrder(wanted);
    }
  } else {
    controls_.push_back(control);
  }
}

void TWinControl::RemoveFromLists(TControl* control) {
  controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
  winControls_.erase(std::remove(winControls_.begin(), winControls_.end(), control), winControls_.end());
  tabList_.erase(std::remove(tabList_.begin(), tabList_.end(), control), tabList_.end());
}

// Graphic controls come first, then the windowed ones. With two graphic and three windowed
// children, index 2 is the first windowed one.
TControl* TWinControl::Controls(int index) const {
  if (index < 0 || index >= ControlCount()) throw EListError(Format(u"List index out of bounds (%d)", {index}));
  size_t i = static_cast<size_t>(index);
  if (i < controls_.size()) return controls_[i];
  return winControls_[i - controls_.size()];
}

bool TWinControl::ContainsControl(TControl* control) const {
  for (TControl* c = control; c; c = c->parent_)
    if (c->parent_ == this) return true;
  return false;
}

// Searches from the end of each list, where the topmost control stands. Windowed children come
// before graphic ones, as their windows lie over everything the parent draws. pos counts from this
// control's client area.
TControl* TWinControl::ControlAtPos(const TPoint& pos, bool allowDisabled, bool allowWinControls, bool allLevels) {
  auto hit = [&](TControl* c) -> bool {
    if (!c->visible_ || (!allowDisabled && !c->enabled_)) return false;
    if (!c->BoundsRect().Contains(pos)) return false;
    TPoint local = pos - TPoint(c->left_, c->top_);
    // Inside its bounds, a control can still refuse the point, for example where it is
    // transparent.
    return c->Perform(CM_HITTEST, 0, PointToLParam(local)) != 0;
  };
  if (allowWinControls) {
    for (auto it = winControls_.rbegin(); it != winControls_.rend(); ++it) {
      if (!hit(*it)) continue;
      if (allLevels) {
        // The child itself is the answer when nothing deeper is hit.
        if (TControl* deeper = (*it)->ControlAtPos(pos - TPoint((*it)->left_, (*it)->top_), allowDisabled, true, true))
          return deeper;
      }
      return *it;
    }
  }
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it)
    if (hit(*it)) return *it;
  return nullptr;
}

TControl* TWinControl::FindChildControl(const UnicodeString& name) const {
  for (int i = 0; i < ControlCount(); ++i)
    if (SameText(Controls(i)->Name(), name)) return Controls(i);
  return nullptr;
}

// Stops at the first child that sets a result, whereas NotifyControls reaches every child.
void TWinControl::Broadcast(TMessage& message) {
  for (int i = 0; i < ControlCount(); ++i) {
    Controls(i)->WindowProc(message);
    if (message.Result != 0) return;
  }
}

void TWinControl::NotifyControls(UINT msg) {
  TMessage m{msg, 0, 0, 0};
  for (int i = 0; i < ControlCount(); ++i) Controls(i)->WindowProc(m);
}

// ---- Focus
Integer TWinControl::TabOrder() const {
  // Without a parent this is only the wish stored for later; with one it is the index in the
  // parent's tab list.
  if (!parent_) return tabOrder_;
  auto& list = parent_->tabList_;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<Integer>(it - list.begin());
}

void TWinControl::SetTabOrder(Integer value) {
  // The number is only remembered here. InsertIntoLists or PlaceDesignTabOrder turns it into a
  // place.
  if (!parent_ || ComponentState().Contains(csLoading)) {
    tabOrder_ = value;
    return;
  }
  UpdateTabOrder(value);
}

// The children read from a design, in the places they hold in the tab
// order: those whose design names a tab order in that order, and each of the
// others beside its neighbours in reading order (rows from the top, each
// from the left). One without an order goes just before the first named
// control that follows it in its row (a radio button before the field it
// chooses), else just after the last named one before it in its row. Alone
// in its row, it goes just before the first named control below it, unless
// that one's number is lower than the last named one's above it: a number
// given out of reading order (a button at the bottom tabbed to early) does
// not pull it away from the controls around it, and it follows those above.
// Alone in its row below every named one, it goes at the end, in reading
// order, so a design that names no tab order reads like a page.
void TWinControl::PlaceDesignTabOrder() {
  std::vector<TWinControl*> design;
  std::vector<size_t> slots;
  // Only the places held by children from the design are dealt out again; other children keep
  // theirs. Clearing the mark means each child is placed once.
  for (size_t i = 0; i < tabList_.size(); ++i)
    if (tabList_[i]->designTabPlace_) {
      tabList_[i]->designTabPlace_ = false;
      design.push_back(tabList_[i]);
      slots.push_back(i);
    }
  // Rows: a control stands in a row when its top lies within the upper half
  // of the row's first control (or of itself) and it stands beside the
  // controls of the row, not under or over one of them (a check box on the
  // edge of the group it switches comes before the group).
  std::vector<TWinControl*> rest = design;
  std::stable_sort(rest.begin(), rest.end(), [](const TWinControl* a, const TWinControl* b) {
    return a->Top() != b->Top() ? a->Top() < b->Top() : a->Left() < b->Left();
  });
  // True when the two overlap horizontally. One at Left 10 with Width 100 and another at Left 110
  // only touch, so they count as beside each other.
  auto stacked = [](const TWinControl* a, const TWinControl* b) {
    return a->Left() < b->Left() + b->Width() && b->Left() < a->Left() + a->Width();
  };
  std::vector<std::vector<TWinControl*>> rows;
  // Each round takes the topmost control left and gathers its row; the rest wait, still sorted,
  // for the next round. At least one control is used up each time, so the loop ends.
  while (!rest.empty()) {
    const TWinControl* first = rest.front();
    std::vector<TWinControl*> row{rest.front()}, later;
    for (size_t i = 1; i < rest.size(); ++i) {
      TWinControl* c = rest[i];
      // With a first control at Top 100 and Height 24 and another of Height 20, the limit is 100 +
      // 20 / 2 = 110: Top 109 belongs to the row, Top 110 does not.
      const bool level = c->Top() < first->Top() + std::min(first->Height(), c->Height()) / 2;
      const bool beside = std::none_of(row.begin(), row.end(), [&](const TWinControl* r) { return stacked(r, c); });
      (level && beside ? row : later).push_back(c);
    }
    std::stable_sort(row.begin(), row.end(),
                     [](const TWinControl* a, const TWinControl* b) { return a->Left() < b->Left(); });
    rows.push_back(std::move(row));
    rest = std::move(later);
  }
  std::vector<TWinControl*> reading;
  // Parallel to reading: the row number of the control at the same index.
  std::vector<size_t> rowOf;
  for (size_t r = 0; r < rows.size(); ++r)
    for (TWinControl* c : rows[r]) {
      reading.push_back(c);
      rowOf.push_back(r);
    }

  std::vector<TWinControl*> named;
  for (TWinControl* c : design)
    if (c->tabOrder_ >= 0) named.push_back(c);
  // The sort is stable, so children with equal numbers keep the order they have in the list.
  std::stable_sort(named.begin(), named.end(),
                   [](const TWinControl* a, const TWinControl* b) { return a->tabOrder_ < b->tabOrder_; });
  std::map<TWinControl*, std::vector<TWinControl*>> before, after;
  std::vector<TWinControl*> trailing;
  for (size_t i = 0; i < reading.size(); ++i) {
    TWinControl* c = reading[i];
    if (c->tabOrder_ >= 0) continue;
    TWinControl *next = nullptr, *previous = nullptr;
    bool nextInRow = false, previousInRow = false;
    for (size_t j = i + 1; j < reading.size() && !next; ++j)
      if (reading[j]->tabOrder_ >= 0) {
        next = reading[j];
        nextInRow = rowOf[j] == rowOf[i];
      }
    // Counts down from i - 1 to 0; testing before the decrement keeps the unsigned index from
    // wrapping round.
    for (size_t j = i; j-- > 0 && !previous;)
      if (reading[j]->tabOrder_ >= 0) {
        previous = reading[j];
        previousInRow = rowOf[j] == rowOf[i];
      }
    // Take three rows: A with order 0, X without one, B with order 1. Here next is B and previous
    // is A, and 1 > 0, so X goes before B: A, X, B. If A had 1 and B had 0, X would follow A: B,
    // A, X.
    if (nextInRow)
      before[next].push_back(c);
    else if (previousInRow)
      after[previous].push_back(c);
    else if (!next)
      trailing.push_back(c);
    else if (!previous || next->tabOrder_ > previous->tabOrder_)
      before[next].push_back(c);
    else
      after[previous].push_back(c);
  }
  std::vector<TWinControl*> ordered;
  for (TWinControl* n : named) {
    ordered.insert(ordered.end(), before[n].begin(), before[n].end());
    ordered.push_back(n);
    ordered.insert(ordered.end(), after[n].begin(), after[n].end());
  }
  ordered.insert(ordered.end(), trailing.begin(), trailing.end());
  // Each child is in exactly one of the groups, so ordered has as many entries as slots. The
  // number is cleared because the place in the list now says it all.
  for (size_t i = 0; i < slots.size(); ++i) {
    tabList_[slots[i]] = ordered[i];
    ordered[i]->tabOrder_ = -1;
  }
}

void TWinControl::UpdateTabOrder(int value) {
  auto& list = parent_->tabList_;
  auto it = std::find(list.begin(), list.end(), this);
  if (it == list.end()) return;
  list.erase(it);
  // Counted after this control was taken out. In a list of four, count is 3, so value 3 puts it
  // last, as does any negative or larger value. The control must have a parent.
  int count = static_cast<int>(list.size());
  if (value < 0 || value > count) value = count;
  list.insert(list.begin() + value, this);
}

void TWinControl::SetTabStop(bool value) {
  if (tabStop_ == value) return;
  tabStop_ = value;
  // A live window gets its style bit changed in place; without one, CreateParams reads tabStop_
  // later.
  if (handle_) {
    LONG style = GetWindowLong(handle_, GWL_STYLE);
    SetWindowLong(handle_, GWL_STYLE, value ? (style | WS_TABSTOP) : (style & ~static_cast<LONG>(WS_TABSTOP)));
  }
  Perform(CM_TABSTOPCHANGED);
}

// One hidden or disabled control anywhere up to and including the form rules out the focus.
// Parents beyond the form are not asked.
bool TWinControl::CanFocus() {
  TCustomForm* form = GetParentForm(this);
  for (TControl* c = this; c; c = c->parent_) {
    if (!c->visible_ || !c->enabled_) return false;
    if (c == form) break;
  }
  return true;
}

bool TWinControl::Focused() const { return handle_ && GetFocus() == handle_; }

void TWinControl::SetFocus() {
  TCustomForm* form = GetParentForm(this);
  // Inside a form, the form moves the focus, so its record of the active control stays right.
  // Windows is asked directly only without a form or under an outside parent window.
  if (form && form != this) {
    form->FocusControl(this);
    return;
  }
  if (parentWindow_ || !form) ::SetFocus(Handle());
}

// Depth first: each control is followed by its own children. Hidden and disabled ones are listed
// too, and the callers filter them.
void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) {
  for (TWinControl* c : tabList_) {
    list.push_back(c);
    c->GetTabOrderList(list);
  }
}

TWinControl* TWinControl::FindNextControl(TWinControl* current, bool goForward, bool checkTabStop,
                                          bool checkParent) {
  std::vector<TWinControl*> list;
  GetTabOrderList(list);
  if (list.empty()) return nullptr;
  int count = static_cast<int>(list.size());
  int start = -1;
  if (current) {
    auto it = std::find(list.begin(), list.end(), current);
    if (it != list.end()) start = static_cast<int>(it - list.begin());
  }
  // Without a known starting point, the start is set one step before the wanted end. In a list of
  // three, going forward starts at 2 and steps to 0; going back starts at 0 and steps to 2.
  if (start < 0) start = goForward ? count - 1 : 0;
  int i = start;
  // Goes round the list at most once. Coming back to current means nothing else qualifies, and the
  // result is null.
  for (int n = 0; n < count; ++n) {
    i = goForward ? (i + 1) % count : (i - 1 + count) % count;
    TWinControl* c = list[static_cast<size_t>(i)];
    if (c == current) break;
    if ((!checkTabStop || c->tabStop_) && (!checkParent || c->parent_ == this) && c->CanFocus()) return c;
  }
  return nullptr;
}

void TWinControl::SelectNext(TWinControl* current, bool goForward, bool checkTabStop) {
  if (TWinControl* next = FindNextControl(current, goForward, checkTabStop, false)) next->SetFocus();
}

void TWinControl::SelectFirst() {
  TCustomForm* form = GetParentForm(this);
  TWinControl* first = FindNextControl(nullptr, true, true, false);
  // With no tab stop to be had, any control that can take the focus will do.
  if (!first) first = FindNextControl(nullptr, true, false, false);
  // If every candidate acts on Enter, the first one found stays.
  if (first && first->ActsOnEnter()) {
    // On through the tab order to the first control that takes typing, a
    // choice or the confirming Enter (the default button).
    std::vector<TWinControl*> list;
    GetTabOrderList(list);
    for (TWinControl* c : list)
      if (c->CanFocus() && c->TabStop() && !c->ActsOnEnter()) {
        first = c;
        break;
      }
  }
  if (first && form) form->SetActiveControl(first);
}

void TWinControl::RemoveFocus(bool removing) {
  if (TCustomForm* form = GetParentForm(this)) form->DefocusControl(this, removing);
}

// ---- Appearance
void TWinControl::SetDoubleBuffered(bool value) {
  // Setting the value by hand ends following the parent, even when the value stays the same.
  parentDoubleBuffered_ = false;
  if (doubleBuffered_ == value) return;
  doubleBuffered_ = value;
  Perform(CM_DOUBLEBUFFEREDCHANGED);
}

void TWinControl::SetParentDoubleBuffered(bool value) {
  if (parentDoubleBuffered_ == value) return;
  parentDoubleBuffered_ = value;
  // Turning this on fetches the parent's value at once; turning it off keeps the current one.
  if (value) Perform(CM_PARENTDOUBLEBUFFEREDCHANGED);
}

void TWinControl::CMParentDoubleBufferedChanged(TMessage& m) {
  // Passed down after taking the value. A child that does not follow its parent ignores the
  // message, so its own children are not reached either.
  if (parentDoubleBuffered_ && parent_) {
    doubleBuffered_ = parent_->doubleBuffered_;
    NotifyControls(CM_PARENTDOUBLEBUFFEREDCHANGED);
  }
}

void TWinControl::SetParentBackground(bool value) {
  if (ParentBackground() == value) return;
  if (value) controlStyle_.Include(csParentBackground);
  else controlStyle_.Exclude(csParentBackground);
  Invalidate();
}

void TWinControl::SetCtl3D(bool value) {
  parentCtl3D_ = false;
  if (ctl3D_ == value) return;
  ctl3D_ = value;
  Perform(CM_CTL3DCHANGED);
}

void TWinControl::SetParentCtl3D(bool value) {
  if (parentCtl3D_ == value) return;
  parentCtl3D_ = value;
  if (value) Perform(CM_PARENTCTL3DCHANGED);
}

void TWinControl::CMParentCtl3DChanged(TMessage& m) {
  if (parentCtl3D_ && parent_) {
    ctl3D_ = parent_->ctl3D_;
    NotifyControls(CM_PARENTCTL3DCHANGED);
  }
}

void TWinControl::Invalidate() {
  // An opaque control covers its whole area itself, so erasing the background first would only
  // cause flicker.
  if (handle_) InvalidateRect(handle_, nullptr, !controlStyle_.Contains(csOpaque));
}

void TWinControl::Update() {
  if (handle_) UpdateWindow(handle_);
}

void TWinControl::Repaint() {
  Invalidate();
  Update();
}

TRect TWinControl::ClientRect() {
  if (handle_) {
    RECT r;
    GetClientRect(handle_, &r);
    return TRect(r);
  }
  // Until there is a window, the full size is used, with no allowance for borders.
  return TRect(0, 0, width_, height_);
}

// Named with its class so that an override of ClientRect in a derived class is passed over.
TRect TWinControl::BaseClientRect() { return TWinControl::ClientRect(); }

TPoint TWinControl::ClientOrigin() {
  if (handle_) {
    POINT p{0, 0};
    ::ClientToScreen(handle_, &p);
    return TPoint(p);
  }
  return TControl::ClientOrigin();
}

void TWinControl::SetBounds(int left, int top, int width, int height) {
  if (!CheckNewSize(width, height)) return;
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  bool sized = width != width_ || height != height_;
  // The fields are set before the window moves, so that UpdateBounds sees no change in the
  // messages this causes.
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  if (handle_) SetWindowPos(handle_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  UpdateAnchorRules();
  RequestAlign();
  // A mere move leaves the children's layout alone.
  if (sized) {
    Realign();
    Resize();
  }
}

void TWinControl::SetZOrder(bool topMost) {
  if (parent_) {
    // The end of the list is the top, as ControlAtPos expects. tabList_ is not touched, so the tab
    // order stays the same.
    auto& list = parent_->winControls_;
    auto it = std::find(list.begin(), list.end(), this);
    if (it != list.end()) {
      list.erase(it);
      if (topMost) list.push_back(this);
      else list.insert(list.begin(), this);
    }
  }
  if (handle_)
    SetWindowPos(handle_, topMost ? HWND_TOP : HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

bool TWinControl::IsVisibleOnScreen() { return handle_ && showing_ && IsWindowVisible(handle_); }

// Draws the control and its children into any context with its corner at (x, y). Each level shifts
// the origin further and restores it, so children are simply placed by their own Left and Top.
void TWinControl::PaintTo(HDC dc, int x, int y) {
  int saved = SaveDC(dc);
  OffsetViewportOrgEx(dc, x, y, nullptr);
  IntersectClipRect(dc, 0, 0, width_, height_);
  TRect client = ClientRect();
  FillRect(dc, reinterpret_cast<const RECT*>(&client), brush_->Handle());
  PaintWindow(dc);
  PaintControls(dc, nullptr);
  for (TWinControl* child : winControls_)
    if (child->visible_) child->PaintTo(dc, child->left_, child->top_);
  RestoreDC(dc, saved);
}

void TWinControl::PaintControls(HDC dc, TControl* first) {
  auto it = controls_.begin();
  // Starting at first paints that control and those above it. If it is not in the list, nothing is
  // painted.
  if (first) it = std::find(controls_.begin(), controls_.end(), first);
  for (; it != controls_.end(); ++it) {
    TControl* c = *it;
    if (!c->visible_ || c->width_ <= 0 || c->height_ <= 0) continue;
    // Shift and clip are undone after each control, also when its paint throws; otherwise the next
    // one would be drawn in the wrong place.
    int saved = SaveDC(dc);
    OffsetViewportOrgEx(dc, c->left_, c->top_, nullptr);
    IntersectClipRect(dc, 0, 0, c->width_, c->height_);
    try {
      c->Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
    } catch (...) {
      RestoreDC(dc, saved);
      throw;
    }
    RestoreDC(dc, saved);
  }
}

void TWinControl::PaintWindow(HDC dc) {
  // A window of a system class paints itself.
  if (!defWndProc_) return;
  TMessage m{WM_PAINT, reinterpret_cast<WPARAM>(dc), 0, 0};
  DefaultHandler(m);
}

void TWinControl::WMDrawItem(TMessage& m) {
  const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(m.LParam);
  if (dis)
    if (TWinControl* c = FindControl(dis->hwndItem); c && c != this) {
      m.Result = c->Perform(CN_DRAWITEM, m.WParam, m.LParam);
      return;
    }
  DefaultHandler(m);
}

void TWinControl::WMMeasureItem(TMessage& m) {
  // Unlike the drawing message, this one does not name a window, so the sender has to be asked for
  // separately.
  if (TWinControl* c = FindControl(listwnd::MeasureItemSender()); c && c != this) {
    m.Result = c->Perform(CN_MEASUREITEM, m.WParam, m.LParam);
    return;
  }
  DefaultHandler(m);
}

// A context in WParam means someone else's paint: it is used as it is, neither buffered nor
// closed. Otherwise BeginPaint supplies one.
void TWinControl::PaintHandler(TMessage& m) {
  HDC dc = reinterpret_cast<HDC>(m.WParam);
  PAINTSTRUCT ps;
  bool own = dc == nullptr;
  if (own) dc = BeginPaint(handle_, &ps);
  struct EndGuard {
    HWND h;
    PAINTSTRUCT* ps;
    bool own;
    // EndPaint has to follow BeginPaint on every way out, an exception included, so a destructor
    // calls it.
    ~EndGuard() {
      if (own) EndPaint(h, ps);
    }
  } guard{handle_, &ps, own};
  if (!dc) return;
  TRect client = ClientRect();
  if (own && doubleBuffered_ && !client.IsEmpty()) {
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bmp = CreateCompatibleBitmap(dc, client.Width(), client.Height());
    HGDIOBJ old = SelectObject(mem, bmp);
    try {
      // The background goes into the buffer too: WM_ERASEBKGND with the
      // buffer as both parameters tells the handler whose paint this is.
      Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(mem), reinterpret_cast<LPARAM>(mem));
      PaintWindow(mem);
      PaintControls(mem, nullptr);
      BitBlt(dc, 0, 0, client.Width(), client.Height(), mem, 0, 0, SRCCOPY);
    } catch (...) {
      SelectObject(mem, old);
      DeleteObject(bmp);
      DeleteDC(mem);
      throw;
    }
    // A bitmap cannot be deleted while selected into a context, so the old one goes back first.
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    return;
  }
  PaintWindow(dc);
  PaintControls(dc, nullptr);
}

HDC TWinControl::GetDeviceContext(HWND& wnd) {
  // wnd goes back to the caller, who needs it to release the context.
  wnd = Handle();
  return GetDC(wnd);
}

void TWinControl::SetParent(TWinControl* parent) { TControl::SetParent(parent); }

HWND TWinControl::PrecedingWindow(TWinControl* control) {
  auto it = std::find(winControls_.begin(), winControls_.end(), control);
  if (it == winControls_.end()) return nullptr;
  // Later entries lie higher, so this finds the nearest control above that has a window. Null
  // means the control is topmost, or not a child of this one.
  for (++it; it != winControls_.end(); ++it)
    if ((*it)->handle_) return (*it)->handle_;
  return nullptr;
}

void TWinControl::FontChanged(TObject* sender) { TControl::FontChanged(sender); }

void TWinControl::MainWndProc(TMessage& message) {
  WindowProc ? WindowProc(message) : WndProc(message);
  // Contexts that canvases fetched while handling the message are given back here, so a canvas
  // cannot count on keeping its handle from one message to the next.
  FreeDeviceContexts();
}

// Graphic children have no window, so their mouse messages arrive here and are passed on in their
// own coordinates: (50, 40) becomes (20, 10) for a child at (30, 30). A child holding the capture
// gets them wherever the pointer is; when some other control holds it, none is passed on.
bool TWinControl::IsControlMouseMsg(TMessage& m) {
  TControl* target = nullptr;
  TPoint pos(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam));
  // The wheel message carries screen coordinates, which do not fit the search below.
  if (m.Msg == WM_MOUSEWHEEL) return false;
  TControl* capture = GetCaptureControl();
  if (capture && capture->parent_ == this && capture != this) target = capture;
  else if (!capture || capture == this) target = ControlAtPos(pos, false);
  if (!target || dynamic_cast<TWinControl*>(target)) return false;
  TPoint local = pos - TPoint(target->left_, target->top_);
  m.Result = target->Perform(m.Msg, m.WParam, PointToLParam(local));
  return true;
}

void TWinControl::WndProc(TMessage& message) {
  // Comes before all else, so that Escape ends a drag whichever control has the focus.
  if (DragKeyMessage(message)) return;
  switch (message.Msg) {
    case WM_MOUSEMOVE: {
      TPoint pos(GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam));
      if (ClientRect().Contains(pos)) {
        TControl* under = ControlAtPos(pos, false);
        SetMouseControl(under ? under : this);
      } else {
        // Captured and outside: the mouse is over whatever is under it.
        SetMouseControl(FindDragTarget(ClientToScreen(pos), false));
      }
      // Windows reports the mouse leaving once per request, so the request is made only when none
      // is pending.
      if (!trackingLeave_ && handle_) {
        TRACKMOUSEEVENT tme;
        tme.dwFlags = TME_LEAVE;
        tme.hwndTrack = handle_;
        trackingLeave_ = TrackMouseEvent(&tme);
      }
      break;
    }
    default:
      break;
  }
  if (IsMouseMessage(message.Msg) && message.Msg != WM_MOUSEWHEEL && IsControlMouseMsg(message)) return;
  TControl::WndProc(message);
}

void TWinControl::DefaultHandler(TMessage& message) {
  // Messages from CM_BASE up are the library's own and mean nothing to Windows, so they stay out
  // of its procedures.
  if (handle_ && message.Msg < CM_BASE) {
    message.Result = defWndProc_ ? CallWindowProc(defWndProc_, handle_, message.Msg, message.WParam, message.LParam)
                                 : DefWindowProc(handle_, message.Msg, message.WParam, message.LParam);
    return;
  }
  if (message.Msg >= CN_CTLCOLORMSGBOX && message.Msg <= CN_CTLCOLORSTATIC) {
    HDC dc = reinterpret_cast<HDC>(message.WParam);
    SetTextColor(dc, ColorToRGB(Font()->Color()));
    SetBkColor(dc, ColorToRGB(brush_->Color()));
    // Windows fills the background with the returned brush. It still belongs to brush_, so nobody
    // else may delete it.
    message.Result = reinterpret_cast<LRESULT>(brush_->Handle());
    return;
  }
  TControl::DefaultHandler(message);
}
