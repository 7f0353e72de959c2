// Forms: scrolling containers, frames, forms with modal showing and closing,
// and the library's screen and application objects. TScreen and TApplication
// (its message loop) have units of their own (FormsScreen.cpp,
// FormsApplication.cpp).
#include "platform/vcl/Forms.h"

#include <algorithm>

#include "platform/rtl/TypInfo.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "platform/user/WindowSystem.h"

// ---- Type information ---------------------------------------------------------------------------
static constexpr const char16_t* kFormBorderStyleNames[] = {u"bsNone",   u"bsSingle",     u"bsSizeable",
                                                            u"bsDialog", u"bsToolWindow", u"bsSizeToolWin"};
const TEnumTypeInfo FormBorderStyleTypeInfo(u"TFormBorderStyle", kFormBorderStyleNames);
static constexpr const char16_t* kBorderIconNames[] = {u"biSystemMenu", u"biMinimize", u"biMaximize", u"biHelp"};
const TEnumTypeInfo BorderIconTypeInfo(u"TBorderIcon", kBorderIconNames);
const TSetTypeInfo BorderIconsTypeInfo(u"TBorderIcons", BorderIconTypeInfo);
static constexpr const char16_t* kWindowStateNames[] = {u"wsNormal", u"wsMinimized", u"wsMaximized"};
const TEnumTypeInfo WindowStateTypeInfo(u"TWindowState", kWindowStateNames);
static constexpr const char16_t* kPositionNames[] = {
    u"poDesigned",     u"poDefault",        u"poDefaultPosOnly", u"poDefaultSizeOnly",
    u"poScreenCenter", u"poDesktopCenter",  u"poMainFormCenter", u"poOwnerFormCenter"};
const TEnumTypeInfo PositionTypeInfo(u"TPosition", kPositionNames);
static constexpr const char16_t* kFormStyleNames[] = {u"fsNormal", u"fsMDIChild", u"fsMDIForm", u"fsStayOnTop"};
const TEnumTypeInfo FormStyleTypeInfo(u"TFormStyle", kFormStyleNames);
static constexpr const char16_t* kPopupModeNames[] = {u"pmNone", u"pmAuto", u"pmExplicit"};
const TEnumTypeInfo PopupModeTypeInfo(u"TPopupMode", kPopupModeNames);
const TTypeInfo ModalResultTypeInfo(tkInteger, u"TModalResult");

// Both stay null until the keeper object at the end of this file has made them, which is why their
// users here test them first.
TApplication* Application = nullptr;
TScreen* Screen = nullptr;
TClass HintWindowClass = nullptr;

// ---- Scroll bars -------------------------------------------------------------------------------------
LUMIVO_PUBLISHED(TControlScrollBar) {
  p.Int(u"Increment", &TControlScrollBar::Increment, &TControlScrollBar::SetIncrement).Default(8)
   .Int(u"Position", &TControlScrollBar::Position, &TControlScrollBar::SetPosition).Default(0)
   .Int(u"Range", &TControlScrollBar::Range, &TControlScrollBar::SetRange).Default(0)
   .Bool(u"Tracking", &TControlScrollBar::Tracking, &TControlScrollBar::SetTracking).Default(false)
   .Bool(u"Visible", &TControlScrollBar::Visible, &TControlScrollBar::SetVisible).Default(true);
}

// The length of the view along this bar's axis, or 0 without a control. The qualified call goes
// past any ClientRect override, such as the one in TCustomForm.
int TControlScrollBar::ControlSize() const {
  if (!control_) return 0;
  TRect r = control_->TWinControl::ClientRect();
  return kind_ == sbHorizontal ? r.Width() : r.Height();
}

// A range equal to the view needs no bar: 200 in a view of 200 hides it, 201 shows it.
bool TControlScrollBar::IsScrollBarVisible() const { return visible_ && range_ > ControlSize(); }

// With AutoScroll on, UpdateScrollBars computes the range again at once, so a value set here lasts
// only when AutoScroll is off.
void TControlScrollBar::SetRange(Integer value) {
  if (value < 0) value = 0;
  range_ = value;
  if (control_) control_->UpdateScrollBars();
}

// Clamps to what can be scrolled and moves the child controls by the difference. Range 500 in a
// view of 200 allows 0 to 300; asking for 350 from 250 stops at 300 and scrolls the contents by
// -50.
void TControlScrollBar::SetPosition(Integer value) {
  int maxPos = std::max(0, range_ - ControlSize());
  value = std::clamp<int>(value, 0, maxPos);
  if (value == position_) return;
  int delta = position_ - value;
  // Stored before the controls move: CalcAutoRange adds position_ to their places and needs the
  // two to agree.
  position_ = value;
  if (control_) {
    if (kind_ == sbHorizontal) control_->ScrollBy(delta, 0);
    else control_->ScrollBy(0, delta);
    control_->UpdateScrollBars();
  }
}

void TControlScrollBar::SetVisible(bool value) {
  visible_ = value;
  if (control_) control_->UpdateScrollBars();
}

void TControlScrollBar::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TControlScrollBar*>(source);
  if (!other) {
    TPersistent::Assign(source);
    return;
  }
  // The kind and the control are not copied, so the bar keeps its own axis and owner.
  range_ = other->range_;
  increment_ = other->increment_;
  visible_ = other->visible_;
  tracking_ = other->tracking_;
  // Last, because the clamp depends on the range just copied.
  SetPosition(other->position_);
}

// Handles both axes, since Windows gives the horizontal codes the same values as the vertical ones
// (SB_LINELEFT equals SB_LINEUP). SetPosition does the clamping, so a step past an end needs no
// care here.
void TControlScrollBar::ScrollMessage(WORD code, int trackPos) {
  // Nine tenths of the view, so that a page keeps some of the last one in sight: 200 gives 180. At
  // least 1, so paging moves even in a tiny view.
  int page = std::max(1, ControlSize() * 9 / 10);
  switch (code) {
    case SB_LINEUP: SetPosition(position_ - increment_); break;
    case SB_LINEDOWN: SetPosition(position_ + increment_); break;
    case SB_PAGEUP: SetPosition(position_ - page); break;
    case SB_PAGEDOWN: SetPosition(position_ + page); break;
    case SB_THUMBPOSITION: SetPosition(trackPos); break;
    // Without Tracking the contents wait for SB_THUMBPOSITION, sent when the thumb is let go.
    case SB_THUMBTRACK: if (tracking_) SetPosition(trackPos); break;
    case SB_TOP: SetPosition(0); break;
    // Beyond the last position on purpose; the clamp turns it into range minus view.
    case SB_BOTTOM: SetPosition(range_); break;
    default: break;
  }
}

// ---- TScrollingWinControl -----------------------------------------------------------------------------
LUMIVO_PUBLISHED(TScrollingWinControl) {
  p.Bool(u"AutoScroll", &TScrollingWinControl::AutoScroll, &TScrollingWinControl::SetAutoScroll)
   .Object(u"HorzScrollBar", &TScrollingWinControl::HorzScrollBar, &TScrollingWinControl::SetHorzScrollBar)
   .Object(u"VertScrollBar", &TScrollingWinControl::VertScrollBar, &TScrollingWinControl::SetVertScrollBar);
}

LUMIVO_MESSAGE_MAP(TScrollingWinControl) {
  m.On(WM_HSCROLL, &TScrollingWinControl::WMHScroll)
   .On(WM_VSCROLL, &TScrollingWinControl::WMVScroll)
   .On(WM_SIZE, &TScrollingWinControl::WMSize);
}

TScrollingWinControl::TScrollingWinControl(TComponent* owner) : TWinControl(owner) {
  horz_ = std::make_unique<TControlScrollBar>(this, sbHorizontal);
  vert_ = std::make_unique<TControlScrollBar>(this, sbVertical);
}

TScrollingWinControl::~TScrollingWinControl() {
  // The owned components go here, while the scroll bar objects still exist. Left to the base
  // destructor, they would be freed after horz_ and vert_, which AlignControls and
  // UpdateScrollBars use without a test.
  Destroying();
  DestroyComponents();
}

void TScrollingWinControl::SetAutoScroll(bool value) {
  if (autoScroll_ == value) return;
  autoScroll_ = value;
  if (!value) {
    // A computed range means nothing once AutoScroll is off; at 0 both bars hide until a range is
    // set.
    horz_->range_ = 0;
    vert_->range_ = 0;
  }
  UpdateScrollBars();
}

// Computes both ranges from the visible child controls. The fields are written directly, since
// SetRange would call UpdateScrollBars, which is the caller.
void TScrollingWinControl::CalcAutoRange() {
  if (!autoScroll_) return;
  // Only what stays put when the view shrinks spans the range: controls held
  // by their left (top) edge alone, and those aligned to it. Controls anchored
  // to the right (bottom) edge move with it, and those aligned there only
  // take their room.
  int w = 0, h = 0, rightRoom = 0, bottomRoom = 0;
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    if (!c->Visible()) continue;
    const TAnchors a = c->Anchors();
    const TAlign align = c->Align();
    // Adding the position undoes the scrolling: a control of width 300 scrolled to Left -50 at
    // position 50 still reaches 300. An alRight control of 40 beside it makes the range 340.
    if (align == alLeft || (align == alNone && a.Contains(akLeft) && !a.Contains(akRight)))
      w = std::max<int>(w, c->Left() + c->Width() + horz_->position_);
    else if (align == alRight)
      rightRoom += c->Width();
    if (align == alTop || (align == alNone && a.Contains(akTop) && !a.Contains(akBottom)))
      h = std::max<int>(h, c->Top() + c->Height() + vert_->position_);
    else if (align == alBottom)
      bottomRoom += c->Height();
  }
  horz_->range_ = w + rightRoom;
  vert_->range_ = h + bottomRoom;
}

void TScrollingWinControl::UpdateScrollBars() {
  // Showing or hiding a bar changes the client area, and the WM_SIZE that follows leads back here;
  // the counter stops that recursion.
  if (updatingScrollBars_ > 0) return;
  ++updatingScrollBars_;
  CalcAutoRange();
  // Without a window only the ranges are brought up to date; CreateWnd calls again once there is
  // one.
  if (WindowHandle()) {
    for (TControlScrollBar* bar : {horz_.get(), vert_.get()}) {
      int which = bar->kind_ == sbHorizontal ? SB_HORZ : SB_VERT;
      bool show = bar->IsScrollBarVisible();
      if (show) {
        SCROLLINFO si;
        si.fMask = SIF_ALL;
        si.nMin = 0;
        si.nMax = bar->range_ - 1;
        si.nPage = static_cast<UINT>(bar->ControlSize() + 1);
        si.nPos = bar->position_;
        SetScrollInfo(WindowHandle(), which, &si, true);
      }
      ShowScrollBar(WindowHandle(), which, show);
    }
  }
  --updatingScrollBars_;
}

// Scrolls by the least distance that brings the control's edge into view. A control outside this
// container is ignored.
void TScrollingWinControl::ScrollInView(TControl* control) {
  if (!control || !ContainsControl(control)) return;
  TRect r = control->BoundsRect();
  if (control->Parent() != this) {
    // BoundsRect is relative to the direct parent, so a deeper control is first translated to this
    // window's coordinates.
    TPoint p = control->ClientToParent(TPoint(0, 0), this);
    r = Bounds(p.X, p.Y, control->Width(), control->Height());
  }
  TRect client = TWinControl::ClientRect();
  // In a view of 200, a control from 180 to 260 raises the position by 60. If it sticks out on
  // both sides, the left edge wins, and likewise the top.
  if (r.Left < 0) horz_->SetPosition(horz_->position_ + r.Left);
  else if (r.Right > client.Right) horz_->SetPosition(horz_->position_ + (r.Right - client.Right));
  if (r.Top < 0) vert_->SetPosition(vert_->position_ + r.Top);
  else if (r.Bottom > client.Bottom) vert_->SetPosition(vert_->position_ + (r.Bottom - client.Bottom));
}

void TScrollingWinControl::CreateWnd() {
  TWinControl::CreateWnd();
  UpdateScrollBars();
}

void TScrollingWinControl::AlignControls(TControl* control, TRect& rect) {
  TWinControl::AlignControls(control, rect);
  // Aligning has moved or resized controls, and the ranges depend on where they end.
  UpdateScrollBars();
}

void TScrollingWinControl::AdjustClientRect(TRect& rect) {
  TWinControl::AdjustClientRect(rect);
  // Shifts the area that aligned controls are laid out in, so they scroll with the others instead
  // of snapping back to the window's edge.
  rect.Offset(-horz_->ScrollPos(), -vert_->ScrollPos());
}

void TScrollingWinControl::WMHScroll(TMessage& m) {
  // A non-zero LParam is the handle of a scroll bar control; the window's own bars send 0.
  if (m.LParam) {
    TWinControl::WMHScroll(m);
    return;
  }
  // The low word holds the scroll code, the high word the thumb position.
  horz_->ScrollMessage(LOWORD(m.WParam), static_cast<SHORT>(HIWORD(m.WParam)));
}

void TScrollingWinControl::WMVScroll(TMessage& m) {
  if (m.LParam) {
    TWinControl::WMVScroll(m);
    return;
  }
  vert_->ScrollMessage(LOWORD(m.WParam), static_cast<SHORT>(HIWORD(m.WParam)));
}

void TScrollingWinControl::WMSize(TMessage& m) {
  InheritedMessage(m);
  // A minimised window's client area is no view of its contents.
  if (!HandleAllocated() || !IsIconic(WindowHandle())) UpdateScrollBars();
}

// ---- TScrollBox ----------------------------------------------------------------------------------------
LUMIVO_PUBLISHED(TScrollBox) {
  p.Enum(u"BorderStyle", BorderStyleTypeInfo, &TScrollBox::BorderStyle, &TScrollBox::SetBorderStyle)
      .Default(bsSingle);
}

TScrollBox::TScrollBox(TComponent* owner) : TScrollingWinControl(owner) {
  SetControlStyle({csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks});
  SetBounds(0, 0, 185, 41);
}

void TScrollBox::SetBorderStyle(TBorderStyle value) {
  // Anything other than bsSingle counts as no border.
  if (value != bsSingle) value = bsNone;
  if (value == borderStyle_) return;
  borderStyle_ = value;
  // The border is part of the window styles that CreateParams sets, so the window has to be made
  // again.
  RecreateWnd();
}

void TScrollBox::CreateParams(TCreateParams& params) {
  TScrollingWinControl::CreateParams(params);
  params.Style |= WS_CLIPCHILDREN;
  if (borderStyle_ == bsSingle) {
    if (Ctl3D()) params.ExStyle |= WS_EX_CLIENTEDGE;
    else params.Style |= WS_BORDER;
  }
}

// ---- Frames ----------------------------------------------------------------------------------------------
LUMIVO_IMPLEMENT_CLASS(TCustomFrame)
LUMIVO_IMPLEMENT_CLASS(TFrame)

TCustomFrame::TCustomFrame(TComponent* owner) : TScrollingWinControl(owner) {
  controlStyle_ = {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  width_ = 320;
  height_ = 240;
}

// Reports the components that have no parent first, then the direct child controls that the frame
// owns. Controls are passed over in the first loop because they have a parent, so none is reported
// twice. A control placed here but owned by something else is left out.
void TCustomFrame::GetChildren(const TGetChildProc& proc, TComponent* root) {
  for (int i = 0; i < ComponentCount(); ++i) {
    TComponent* c = Components(i);
    if (!c->HasParent()) proc(c);
  }
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    if (c->Owner() == this) proc(c);
  }
}

void TCustomFrame::CreateParams(TCreateParams& params) {
  TScrollingWinControl::CreateParams(params);
  params.Style |= WS_CLIPCHILDREN;
}

// ---- Forms ------------------------------------------------------------------------------------------------
LUMIVO_PUBLISHED(TCustomForm) {
  p.Object(u"ActiveControl", &TCustomForm::ActiveControl, &TCustomForm::SetActiveControl)
   .Enum(u"BorderStyle", FormBorderStyleTypeInfo, &TCustomForm::BorderStyle, &TCustomForm::SetBorderStyle)
       .Default(bsSizeable)
   .Set(u"BorderIcons", BorderIconsTypeInfo, &TCustomForm::BorderIcons, &TCustomForm::SetBorderIcons)
       .Default(TBorderIcons{biSystemMenu, biMinimize, biMaximize}.ToInt())
   .Int(u"ClientWidth", &TCustomForm::ClientWidth, &TCustomForm::SetClientWidth).Stored(false)
   .Int(u"ClientHeight", &TCustomForm::ClientHeight, &TCustomForm::SetClientHeight).Stored(false)
   .Enum(u"WindowState", WindowStateTypeInfo, &TCustomForm::WindowState, &TCustomForm::SetWindowState)
       .Default(wsNormal)
   .Enum(u"Position", PositionTypeInfo, &TCustomForm::Position, &TCustomForm::SetPosition).Default(poDesigned)
   .Enum(u"FormStyle", FormStyleTypeInfo, &TCustomForm::FormStyle, &TCustomForm::SetFormStyle).Default(fsNormal)
   .Enum(u"PopupMode", PopupModeTypeInfo, &TCustomForm::PopupMode, &TCustomForm::SetPopupMode).Default(pmNone)
   .Object(u"PopupParent", &TCustomForm::PopupParent, &TCustomForm::SetPopupParent)
   .Object(u"Icon", &TCustomForm::Icon, &TCustomForm::SetIcon)
   .Bool(u"KeyPreview", &TCustomForm::KeyPreview, &TCustomForm::SetKeyPreview).Default(false)
   .Int(u"ModalResult", &TCustomForm::ModalResult, &TCustomForm::SetModalResult).Type(ModalResultTypeInfo)
       .Stored(false)
   .Int(u"PixelsPerInch", &TCustomForm::PixelsPerInch, &TCustomForm::SetPixelsPerInch)
   .Bool(u"Scaled", &TCustomForm::Scaled, &TCustomForm::SetScaled).Default(true)
   .Bool(u"OldCreateOrder", &TCustomForm::OldCreateOrder, &TCustomForm::SetOldCreateOrder).Default(false)
   .Bool(u"AlphaBlend", &TCustomForm::AlphaBlend, &TCustomForm::SetAlphaBlend).Default(false)
   .Int(u"AlphaBlendValue", &TCustomForm::AlphaBlendValue, &TCustomForm::SetAlphaBlendValue).Default(255)
   .Bool(u"ScreenSnap", &TCustomForm::ScreenSnap, &TCustomForm::SetScreenSnap).Default(false)
   .Int(u"SnapBuffer", &TCustomForm::SnapBuffer, &TCustomForm::SetSnapBuffer).Default(10)
   .Event(u"OnActivate", &TCustomForm::OnActivate)
   .Event(u"OnDeactivate", &TCustomForm::OnDeactivate)
   .Event(u"OnClose", &TCustomForm::OnClose)
   .Event(u"OnCloseQuery", &TCustomForm::OnCloseQuery)
   .Event(u"OnCreate", &TCustomForm::OnCreate)
   .Event(u"OnDestroy", &TCustomForm::OnDestroy)
   .Event(u"OnHide", &TCustomForm::OnHide)
   .Event(u"OnShow", &TCustomForm::OnShow)
   .Event(u"OnPaint", &TCustomForm::OnPaint)
   .Event(u"OnShortCut", &TCustomForm::OnShortCut);
}
LUMIVO_IMPLEMENT_CLASS(TForm)

LUMIVO_MESSAGE_MAP(TCustomForm) {
  // TScrollingWinControl handles WM_SIZE too; WMSize here reaches that handler through
  // InheritedMessage.
  m.On(WM_ACTIVATE, &TCustomForm::WMActivate)
   .On(WM_CLOSE, &TCustomForm::WMClose)
   .On(WM_SIZE, &TCustomForm::WMSize)
   .On(WM_SYSCOMMAND, &TCustomForm::WMSysCommand)
   .On(WM_SETFOCUS, &TCustomForm::WMSetFocus)
   .On(WM_MOUSEACTIVATE, &TCustomForm::WMMouseActivate)
   .On(CM_ACTIVATE, &TCustomForm::CMActivate)
   .On(CM_DEACTIVATE, &TCustomForm::CMDeactivate)
   .On(CM_DIALOGKEY, &TCustomForm::CMDialogKey)
   .On(CM_RELEASE, &TCustomForm::CMRelease)
   .On(CM_SHOWINGCHANGED, &TCustomForm::CMShowingChanged)
   .On(CM_TEXTCHANGED, &TCustomForm::CMTextChanged)
   .On(CM_ICONCHANGED, &TCustomForm::CMIconChanged)
   .On(WM_ACTIVATEAPP, &TCustomForm::WMActivateApp);
}

// Sets the fields directly rather than through the setters, which could react to a form that is
// only half built. The form joins the screen's list last, when its icon and canvas exist.
TCustomForm::TCustomForm(TComponent* owner) : TScrollingWinControl(owner) {
  controlStyle_ = {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  visible_ = false;
  parentColor_ = false;
  parentFont_ = false;
  parentShowHint_ = false;
  color_ = clBtnFace;
  Brush()->SetColor(clBtnFace);
  width_ = 320;
  height_ = 240;
  icon_ = std::make_unique<TIcon>();
  // A change to the icon travels as a message, so it takes the same path as the call in CreateWnd.
  icon_->OnChange = [this](TObject*) { Perform(CM_ICONCHANGED, 0, 0); };
  canvas_ = std::make_unique<TControlCanvas>();
  canvas_->SetControl(this);
  if (Screen) Screen->AddForm(this);
}

TCustomForm::~TCustomForm() {
  // The order matters: OnDestroy runs while the components are still there, then the screen and
  // the application let go of the form, then the owned components are freed, and the window goes
  // after them. The canvas outlives the window that it draws on.
  BeforeDestruction();
  if (Screen) Screen->RemoveForm(this);
  if (Application) Application->ControlDestroyed(this);
  Destroying();
  DestroyComponents();
  activeControl_ = nullptr;
  focusedControl_ = nullptr;
  if (WindowHandle()) DestroyHandle();
  canvas_.reset();
}

void TCustomForm::AfterConstruction() {
  if (created_) return;
  // Set before OnCreate runs, so a second call does nothing, and OnDestroy still runs for a form
  // whose OnCreate threw.
  created_ = true;
  DoCreate();
}

// Runs OnDestroy at most once for each completed AfterConstruction, whether called from outside or
// by the destructor.
void TCustomForm::BeforeDestruction() {
  if (!created_) return;
  created_ = false;
  try {
    DoDestroy();
  } catch (...) {
    if (Application) Application->HandleException(this);
  }
}

// Sets which control has the focus whenever the form is active. The window focus itself moves only
// if the form is active and showing; otherwise the choice is kept until the form is activated.
// Null is allowed and leaves no choice.
void TCustomForm::SetActiveControl(TWinControl* control) {
  if (activeControl_ == control) {
    // The same control may have lost the window focus in the meantime, so it is asked for again.
    if (control && active_ && control->WindowHandle() && GetFocus() != control->WindowHandle())
      ::SetFocus(control->WindowHandle());
    return;
  }
  // A design names the control before the window can show: it is taken as
  // it stands, and the window passes over it on showing when it cannot take
  // the focus then.
  if (control && !ComponentState().Contains(csLoading) &&
      (!control->CanFocus() || GetParentForm(control) != this))
    throw EInvalidOperation(u"Cannot focus a disabled or invisible window");
  activeControl_ = control;
  // Asks to be told when the control is freed; Notification then clears the pointer.
  if (control) control->FreeNotification(this);
  if (active_ && control && showing_) ::SetFocus(control->Handle());
  if (Screen && Screen->activeCustomForm_ == this) Screen->SetActive(this, control);
}

// Chooses the control and also brings the form forward. wasActive is read first because
// SetActiveControl can set off activation messages.
void TCustomForm::FocusControl(TWinControl* control) {
  bool wasActive = active_;
  SetActiveControl(control);
  if (!wasActive && showing_) SetFocus();
  else if (control && showing_ && GetFocus() != control->WindowHandle()) ::SetFocus(control->Handle());
}

void TCustomForm::SetFocus() {
  if (!CanFocus()) throw EInvalidOperation(u"Cannot focus a disabled or invisible window");
  SetWindowFocus();
}

// Activates the window first, then moves the focus. Activation can already have put the focus in
// the right place through WMActivate, so it is compared before it is set. If the active control
// cannot take the focus, the form's own window does.
void TCustomForm::SetWindowFocus() {
  if (!WindowHandle()) return;
  if (GetActiveWindow() != WindowHandle()) SetActiveWindow(WindowHandle());
  HWND target = WindowHandle();
  if (activeControl_ && activeControl_->CanFocus()) target = activeControl_->Handle();
  if (GetFocus() != target) ::SetFocus(target);
}

// Makes the form forget a control, and whatever lies inside it, that is being hidden, disabled or
// removed.
void TCustomForm::DefocusControl(TWinControl* control, bool removing) {
  if (removing && control->ContainsControl(focusedControl_)) focusedControl_ = control->Parent();
  if (activeControl_ && (activeControl_ == control || control->ContainsControl(activeControl_))) {
    activeControl_ = nullptr;
    // The keyboard is moved to the form's window before the control's window goes away with it.
    if (removing && control->Focused() && WindowHandle()) ::SetFocus(WindowHandle());
  }
  if (focusedControl_ == control) focusedControl_ = nullptr;
}

// Records where the focus now is and tells the controls on the way. Returns false if a handler
// moved the focus again meanwhile, in which case the nested call has done the notifying.
bool TCustomForm::SetFocusedControl(TWinControl* control) {
  if (ComponentState().Contains(csDestroying)) return true;
  if (control == focusedControl_) {
    // The form itself may hold the focus, but it never becomes its own active control.
    if (control != this) activeControl_ = control;
    return true;
  }
  TWinControl* old = focusedControl_;
  if (control != this) activeControl_ = control;
  // Both fields change before the messages go out, so handlers see the new state.
  focusedControl_ = control;
  if (Screen) Screen->SetActive(this, control);
  ++focusCount_;
  // Each focus change gets its own number. If focusCount_ differs after a message, a handler has
  // started a newer change and this one stops.
  int count = focusCount_;
  // CM_EXIT from the old control up to the common parent, CM_ENTER down to the new one.
  std::vector<TWinControl*> newChain;
  // Listed from the inside out and without the form itself.
  for (TWinControl* c = control; c && c != this; c = c->Parent()) newChain.push_back(c);
  for (TWinControl* c = old; c && c != this; c = c->Parent()) {
    // From an edit in panel A to a button in panel B, both on page P: the edit and A get CM_EXIT,
    // and the walk stops at P, which keeps the focus inside it.
    if (std::find(newChain.begin(), newChain.end(), c) != newChain.end()) break;
    c->Perform(CM_EXIT);
    if (count != focusCount_) return false;
  }
  std::vector<TWinControl*> enter;
  for (TWinControl* c : newChain) {
    bool shared = false;
    for (TWinControl* o = old; o && o != this; o = o->Parent())
      if (o == c) shared = true;
    // Beyond the first shared parent the others are shared as well.
    if (shared) break;
    enter.push_back(c);
  }
  // Backwards, so that the outer control is entered before the inner one: B, then the button.
  for (auto it = enter.rbegin(); it != enter.rend(); ++it) {
    (*it)->Perform(CM_ENTER);
    if (count != focusCount_) return false;
  }
  Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(control));
  return true;
}

// Asks in turn the OnShortCut event, the form's own action lists and the lists of visible frames;
// the first to take the key ends the search. OnShortCut sees every message, even one that is no
// shortcut.
bool TCustomForm::IsShortCut(TMessage& message) {
  bool handled = false;
  if (OnShortCut) OnShortCut(message, handled);
  if (handled) return true;
  TShortCut sc = ShortCutFromMessage(message);
  // Zero means that the message holds no shortcut.
  if (sc == 0) return false;
  for (int i = 0; i < ComponentCount(); ++i) {
    if (auto* list = dynamic_cast<TCustomActionList*>(Components(i)))
      if (list->IsShortCut(sc)) return true;
  }
  // A frame shown on the form brings its own action lists; a hidden one
  // (a page not on screen) takes no keys.
  std::function<bool(TWinControl*)> walk = [&](TWinControl* parent) {
    for (int i = 0; i < parent->ControlCount(); ++i) {
      auto* w = dynamic_cast<TWinControl*>(parent->Controls(i));
      if (!w || !w->Visible()) continue;
      if (auto* frame = dynamic_cast<TCustomFrame*>(w))
        for (int k = 0; k < frame->ComponentCount(); ++k)
          if (auto* list = dynamic_cast<TCustomActionList*>(frame->Components(k)); list && list->IsShortCut(sc))
            return true;
      if (walk(w)) return true;
    }
    return false;
  };
  return walk(this);
}

// Refreshes the action lists first and then goes through the visible controls, so a control's
// InitiateAction comes after the update of the form's lists. A hidden control is skipped together
// with all it contains.
void TCustomForm::UpdateActions() {
  if (ComponentState().Contains(csDestroying)) return;
  for (int i = 0; i < ComponentCount(); ++i) {
    if (auto* list = dynamic_cast<TCustomActionList*>(Components(i))) list->UpdateActions();
  }
  std::function<void(TWinControl*)> walk = [&](TWinControl* parent) {
    for (int i = 0; i < parent->ControlCount(); ++i) {
      TControl* c = parent->Controls(i);
      if (!c->Visible()) continue;
      c->InitiateAction();
      // A frame shown on the form brings its own action lists.
      if (auto* frame = dynamic_cast<TCustomFrame*>(c))
        for (int k = 0; k < frame->ComponentCount(); ++k)
          if (auto* list = dynamic_cast<TCustomActionList*>(frame->Components(k))) list->UpdateActions();
      if (auto* w = dynamic_cast<TWinControl*>(c)) walk(w);
    }
  };
  walk(this);
}

// Moves the form into the monitor's work area without changing its size. Without a monitor the
// form stays where it is.
void TCustomForm::MakeFullyVisible(TMonitor* monitor) {
  if (!monitor) monitor = Monitor();
  if (!monitor) return;
  TRect work = monitor->WorkareaRect();
  int l = left_, t = top_;
  // The right and bottom edges are corrected first, so the left and top have the last word. In an
  // area of 0 to 1000, Left 900 with width 300 becomes 700; with width 1200 it becomes -200 and
  // then 0, which keeps the top left corner in sight.
  if (l + width_ > work.Right) l = work.Right - width_;
  if (t + height_ > work.Bottom) t = work.Bottom - height_;
  l = std::max<int>(l, work.Left);
  t = std::max<int>(t, work.Top);
  SetBounds(l, t, width_, height_);
}

void TCustomForm::SendCancelMode(TControl* sender) {
  // The sender is spared, since the cancel comes from its own action.
  if (activeControl_ && activeControl_ != sender) activeControl_->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(sender));
}

void TCustomForm::SetBorderStyle(TFormBorderStyle value) {
  if (borderStyle_ == value) return;
  borderStyle_ = value;
  // CreateParams turns the style into window styles, so a new window is needed.
  RecreateWnd();
}

void TCustomForm::SetBorderIcons(TBorderIcons value) {
  if (borderIcons_ == value) return;
  borderIcons_ = value;
  RecreateWnd();
}

// On an existing window only the stay-on-top state changes; it takes no new window and leaves
// position, size and activation alone.
void TCustomForm::SetFormStyle(TFormStyle value) {
  if (formStyle_ == value) return;
  formStyle_ = value;
  if (WindowHandle())
    SetWindowPos(WindowHandle(), value == fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TCustomForm::SetWindowState(TWindowState value) {
  if (windowState_ == value) return;
  windowState_ = value;
  // On a hidden form the value is just stored; CMShowingChanged picks the matching show command
  // later.
  if (WindowHandle() && showing_)
    ShowWindow(WindowHandle(), value == wsMaximized ? SW_SHOWMAXIMIZED
                               : value == wsMinimized ? SW_MINIMIZE
                                                      : SW_RESTORE);
}

// Goes by the window if there is one, since that is where the form really is, and otherwise by the
// stored bounds.
TMonitor* TCustomForm::Monitor() {
  if (!Screen) return nullptr;
  if (WindowHandle()) return Screen->MonitorFromWindow(WindowHandle());
  return Screen->MonitorFromRect(BoundsRect());
}

void TCustomForm::Show() {
  SetVisible(true);
  // Also brings a form to the front that was visible already, where SetVisible changes nothing.
  if (WindowHandle()) BringWindowToTop(WindowHandle());
}

namespace {
// What ShowModal passes through the window enumeration: the form to leave alone and the windows it
// disabled.
struct TDisabledWindows {
  HWND except;
  std::vector<HWND> list;
};
bool DisableOne(HWND hwnd, LPARAM data) {
  auto* d = reinterpret_cast<TDisabledWindows*>(data);
  // Only windows that were visible and enabled are noted. One the program had disabled itself, or
  // an outer modal form had, must not be enabled when this form closes.
  if (hwnd != d->except && IsWindowVisible(hwnd) && IsWindowEnabled(hwnd)) {
    d->list.push_back(hwnd);
    EnableWindow(hwnd, false);
  }
  // True keeps the enumeration going.
  return true;
}
}  // namespace

// Shows the form and runs a message loop of its own until modalResult_ is set and CloseModal has
// let it stand. The form has to be hidden, enabled and not modal yet. Other windows of the thread
// are disabled meanwhile, and an exception from the loop passes through restore before it reaches
// the caller.
int TCustomForm::ShowModal() {
  if (visible_ || !enabled_ || formState_.Contains(fsModal) || formStyle_ == fsMDIChild)
    throw EInvalidOperation(u"Cannot make a visible window modal");
  if (HWND cap = GetCapture()) {
    // A drag in progress elsewhere is cancelled first, since its window is about to be disabled.
    // ReleaseCapture covers a window that does not let go by itself.
    SendMessage(cap, WM_CANCELMODE, 0, 0);
    ReleaseCapture();
  }
  // The enumeration needs the handle, both to find the thread and to spare this window.
  HandleNeeded();
  formState_.Include(fsModal);
  HWND activeBefore = GetActiveWindow();
  if (Screen) Screen->PushFocusedForm(this);
  TDisabledWindows disabled{WindowHandle(), {}};
  EnumThreadWindows(GetWindowThreadProcessId(WindowHandle(), nullptr), DisableOne,
                    reinterpret_cast<LPARAM>(&disabled));
  if (Application) Application->ModalStarted();
  const HWND self = WindowHandle();
  HoldInputUntilShown(self, modalInput_, modalQuietTime_);
  // Whatever happens, the disabled windows come back and the modal state ends.
  auto restore = [&]() {
    // Before the form hides: if the others were still disabled at that moment, Windows would find
    // none of them to activate and could bring up another program.
    for (HWND h : disabled.list)
      if (IsWindow(h)) EnableWindow(h, true);
    // An exception from OnHide is dropped here so that the remaining steps still run;
    // CMShowingChanged has hidden the window by then.
    try {
      Hide();
    } catch (...) {
    }
    EndInputHold(self);
    formState_.Exclude(fsModal);
    if (Screen) Screen->PopFocusedForm();
    if (Application) Application->ModalFinished();
    // The window that was active before may have been closed or hidden while the form was up.
    if (activeBefore && IsWindow(activeBefore) && IsWindowVisible(activeBefore)) SetActiveWindow(activeBefore);
  };
  try {
    // Cleared before Show, so a result set in OnShow counts: the loop is then not entered, and the
    // form closes without asking CloseQuery.
    modalResult_ = mrNone;
    Show();
    // Drawn before its loop reads any input: it takes keys and clicks only
    // once it is on the screen with its picture.
    UpdateWindow(self);
    while (modalResult_ == mrNone) {
      if (Application) {
        Application->HandleMessage();
        // When the program ends, the modal form is closed as if cancelled.
        if (Application->Terminated()) modalResult_ = mrCancel;
      } else {
        TMsg msg;
        if (!::GetMessage(&msg, nullptr, 0, 0)) {
          // This loop has taken the quit message out of the queue, so it is posted again for the
          // loop outside.
          PostQuitMessage(static_cast<int>(msg.wParam));
          modalResult_ = mrCancel;
          break;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
      }
      // CloseModal may set the result back to mrNone, and then the loop goes on.
      if (modalResult_ != mrNone) CloseModal();
    }
  } catch (...) {
    restore();
    throw;
  }
  // Read before restore, whose Hide runs handlers that could change it.
  int result = modalResult_;
  restore();
  return result;
}

void TCustomForm::Close() {
  if (formState_.Contains(fsModal)) {
    // Only the result is set here; the loop in ShowModal sees it and has CloseModal ask the
    // handlers.
    modalResult_ = mrCancel;
    return;
  }
  if (!CloseQuery()) return;
  // OnClose gets this default by reference and may replace it; caNone keeps the form open.
  TCloseAction action = formStyle_ == fsMDIChild ? caMinimize : caHide;
  DoClose(action);
  if (action == caNone) return;
  // Closing the main form ends the program, whatever the action is other than caNone.
  if (Application && Application->MainForm() == this) {
    Application->Terminate();
    return;
  }
  switch (action) {
    case caHide: Hide(); break;
    case caMinimize: SetWindowState(wsMinimized); break;
    case caFree: Release(); break;
    default: break;
  }
}

// Closing is allowed unless the handler clears the flag.
bool TCustomForm::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}

// Decides whether a modal result stands. A refusal from OnCloseQuery, caNone from OnClose or an
// exception in either puts the result back to mrNone, which keeps the loop in ShowModal running.
// The hiding is not done here but in restore.
void TCustomForm::CloseModal() {
  try {
    TCloseAction action = caNone;
    if (CloseQuery()) {
      action = caHide;
      DoClose(action);
    }
    switch (action) {
      case caNone: modalResult_ = mrNone; break;
      case caFree: Release(); break;
      default: break;
    }
  } catch (...) {
    modalResult_ = mrNone;
    if (Application) Application->HandleException(this);
  }
}

// Deletion goes through the message queue, so handlers of this form that are still on the call
// stack can finish before CMRelease runs.
void TCustomForm::Release() { PostMessage(Handle(), CM_RELEASE, 0, 0); }

// Before a window exists, the client size is worked out from the outer size and the styles the
// window would get.
TRect TCustomForm::ClientRect() {
  if (WindowHandle() || parent_) return TWinControl::ClientRect();
  TCreateParams params;
  CreateParams(params);
  RECT frame{0, 0, 0, 0};
  // Applied to an empty rectangle, this gives the frame alone. With a frame of -8, -31, 8, 8, a
  // form of 320 x 240 has a client area of 304 x 201. A form smaller than its frame gives 0, not a
  // negative size.
  AdjustWindowRectEx(&frame, params.Style, false, params.ExStyle);
  return TRect(0, 0, std::max<LONG>(0, width_ - (frame.right - frame.left)),
               std::max<LONG>(0, height_ - (frame.bottom - frame.top)));
}

// Picks the window that this one stays above: an explicit popup parent first, then the active form
// for a modal one, then the main form. Null makes a window without an owner, as for the main form
// itself when no popup parent is set.
HWND TCustomForm::OwnerWindow() {
  if (popupParent_ && popupParent_ != this && (popupMode_ == pmExplicit || popupMode_ == pmAuto))
    return popupParent_->Handle();
  if (formState_.Contains(fsModal) && Screen && Screen->activeCustomForm_ && Screen->activeCustomForm_ != this &&
      Screen->activeCustomForm_->WindowHandle())
    return Screen->activeCustomForm_->WindowHandle();
  if (Application && Application->MainForm() && Application->MainForm() != this &&
      Application->MainForm()->WindowHandle())
    return Application->MainForm()->WindowHandle();
  return nullptr;
}

void TCustomForm::CreateParams(TCreateParams& params) {
  TScrollingWinControl::CreateParams(params);
  // A form placed inside another window keeps the child window styles of the base class and gets
  // no frame of its own.
  if (parent_ || parentWindow_) return;
  params.WndParent = OwnerWindow();
  // For a top-level form the extended styles are built from nothing, so those set by the base
  // class do not carry over.
  params.ExStyle = 0;
  DWORD style = WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  switch (borderStyle_) {
    case bsNone: style |= WS_POPUP; break;
    case bsSingle: style |= WS_CAPTION | WS_BORDER; break;
    case bsSizeable: style |= WS_CAPTION | WS_THICKFRAME; break;
    case bsDialog:
      style |= WS_POPUP | WS_CAPTION;
      params.ExStyle |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
      break;
    case bsToolWindow:
      style |= WS_CAPTION;
      params.ExStyle |= WS_EX_TOOLWINDOW;
      break;
    case bsSizeToolWin:
      style |= WS_CAPTION | WS_THICKFRAME;
      params.ExStyle |= WS_EX_TOOLWINDOW;
      break;
  }
  if (borderStyle_ != bsNone) {
    if (borderIcons_.Contains(biSystemMenu)) style |= WS_SYSMENU;
    // Minimize and maximize buttons appear only on the two ordinary frames; for the dialog and
    // tool window styles these icons are ignored.
    bool normal = borderStyle_ == bsSingle || borderStyle_ == bsSizeable;
    if (normal && borderIcons_.Contains(biMinimize)) style |= WS_MINIMIZEBOX;
    if (normal && borderIcons_.Contains(biMaximize)) style |= WS_MAXIMIZEBOX;
    if (borderIcons_.Contains(biHelp)) params.ExStyle |= WS_EX_CONTEXTHELP;
  }
  if (formStyle_ == fsStayOnTop) params.ExStyle |= WS_EX_TOPMOST;
  if (!enabled_) style |= WS_DISABLED;
  params.Style = style;
}

void TCustomForm::CreateWnd() {
  TScrollingWinControl::CreateWnd();
  // The icon belongs to the window, so it is sent again each time a new one is made.
  Perform(CM_ICONCHANGED, 0, 0);
  if (formStyle_ == fsStayOnTop)
    SetWindowPos(WindowHandle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TCustomForm::DestroyWindowHandle() {
  // Deactivated first, so that the handlers of CM_DEACTIVATE still find the window.
  if (active_) SetActive(false);
  TScrollingWinControl::DestroyWindowHandle();
}

void TCustomForm::PaintWindow(HDC dc) {
  // Ties the form's canvas to the given device context for the time of the painting.
  TCanvasPaintScope painting(*canvas_, dc);
  Paint();
}

void TCustomForm::Paint() {
  if (OnPaint) OnPaint(this);
}

void TCustomForm::Activate() {
  if (OnActivate) OnActivate(this);
}
void TCustomForm::Deactivate() {
  if (OnDeactivate) OnDeactivate(this);
}
// The action is passed by reference, so OnClose can change what Close or CloseModal does next.
void TCustomForm::DoClose(TCloseAction& action) {
  if (OnClose) OnClose(this, action);
}
void TCustomForm::DoCreate() {
  if (OnCreate) OnCreate(this);
}
void TCustomForm::DoDestroy() {
  if (OnDestroy) OnDestroy(this);
}
void TCustomForm::DoShow() {
  if (OnShow) OnShow(this);
}
void TCustomForm::DoHide() {
  if (OnHide) OnHide(this);
}
// Does nothing by itself; WMSize calls it after the base class has handled the new size.
void TCustomForm::Resizing(TWindowState state) {}

void TCustomForm::Loaded() {
  TScrollingWinControl::Loaded();
  // The form itself is not shown yet: only the control and its parents
  // below the form decide whether the design's choice can hold.
  for (TControl* c = activeControl_; c && c != this; c = c->Parent())
    if (!c->Visible() || !c->Enabled()) {
      activeControl_ = nullptr;
      break;
    }
}

// Clears the pointers to components that are being freed. SetActiveControl asks for this notice
// through FreeNotification.
void TCustomForm::Notification(TComponent* component, TOperation operation) {
  TScrollingWinControl::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == activeControl_) activeControl_ = nullptr;
  if (component == focusedControl_) focusedControl_ = nullptr;
  if (component == popupParent_) popupParent_ = nullptr;
}

// Reports only real changes, so repeated WM_ACTIVATE messages do not run the handlers twice. The
// screen learns of the active form before they run.
void TCustomForm::SetActive(bool value) {
  if (active_ == value) return;
  active_ = value;
  if (value) {
    if (Screen) Screen->SetActive(this, activeControl_);
    formState_.Include(fsActivated);
    Perform(CM_ACTIVATE);
  } else {
    Perform(CM_DEACTIVATE);
  }
}

// Places the form by its Position setting, keeping its size. poDesigned and poDefaultSizeOnly fall
// to the default branch and leave the form alone.
void TCustomForm::ApplyPosition() {
  if (!Screen) return;
  TRect area;
  switch (position_) {
    case poScreenCenter:
    // The two system default settings are treated like poScreenCenter and centre the form on the
    // primary monitor.
    case poDefaultPosOnly:
    case poDefault: {
      TMonitor* m = Screen->PrimaryMonitor();
      area = m ? m->WorkareaRect() : Screen->WorkAreaRect();
      break;
    }
    case poDesktopCenter:
      area = Screen->DesktopRect();
      break;
    case poMainFormCenter:
      if (Application && Application->MainForm() && Application->MainForm() != this)
        area = Application->MainForm()->BoundsRect();
      else
        area = Screen->WorkAreaRect();
      break;
    case poOwnerFormCenter:
      // An owner that is not a form, or no owner, gives the screen's work area instead.
      if (auto* owner = dynamic_cast<TCustomForm*>(Owner()))
        area = owner->BoundsRect();
      else
        area = Screen->WorkAreaRect();
      break;
    default:
      return;
  }
  // In an area of 1920 x 1040 at 0, 0, a form of 320 x 240 goes to 800, 400. Adding the area's own
  // corner makes this work for other monitors and for forms.
  SetBounds(area.Left + (area.Width() - width_) / 2, area.Top + (area.Height() - height_) / 2, width_, height_);
}

void TCustomForm::WMActivate(TMessage& m) {
  bool activating = LOWORD(m.WParam) != WA_INACTIVE;
  SetActive(activating);
  if (activating && activeControl_ && activeControl_->CanFocus()) {
    if (GetFocus() != activeControl_->WindowHandle()) ::SetFocus(activeControl_->Handle());
    // The default handling would set the focus to the form's window and take it away from the
    // active control.
    return;
  }
  DefaultHandler(m);
}

// The message is not passed on, since the default handling would destroy the window without asking
// the handlers.
void TCustomForm::WMClose(TMessage& m) { Close(); }

void TCustomForm::WMSize(TMessage& m) {
  // Keeps windowState_ in step when the user or the system changes the state, not only
  // SetWindowState.
  switch (m.WParam) {
    case SIZE_MAXIMIZED: windowState_ = wsMaximized; break;
    case SIZE_MINIMIZED: windowState_ = wsMinimized; break;
    case SIZE_RESTORED: windowState_ = wsNormal; break;
    default: break;
  }
  // Lets TScrollingWinControl update its scroll bars.
  InheritedMessage(m);
  Resizing(windowState_);
}

void TCustomForm::WMSysCommand(TMessage& m) { DefaultHandler(m); }

// The form's own window hands the focus on to the active control, and the messages for that
// control follow from its own WM_SETFOCUS. Only if there is none to take it does the form count as
// focused.
void TCustomForm::WMSetFocus(TMessage& m) {
  DefaultHandler(m);
  if (activeControl_ && activeControl_ != this && activeControl_->CanFocus() &&
      GetFocus() == WindowHandle())
    ::SetFocus(activeControl_->Handle());
  else
    SetFocusedControl(this);
}

void TCustomForm::WMMouseActivate(TMessage& m) { DefaultHandler(m); }

void TCustomForm::WMActivateApp(TMessage& m) {
  // The application's window gets the message too, through each form that receives it.
  if (Application && Application->Handle()) SendMessage(Application->Handle(), WM_ACTIVATEAPP, m.WParam, m.LParam);
  DefaultHandler(m);
}
void TCustomForm::CMActivate(TMessage& m) { Activate(); }
void TCustomForm::CMDeactivate(TMessage& m) { Deactivate(); }

// Keyboard navigation that no focused control has used up. Result 1 marks a key as handled; the
// rest is broadcast to the child controls.
void TCustomForm::CMDialogKey(TMessage& m) {
  bool shift = GetKeyState(VK_SHIFT) < 0;
  // Moving the focus with the keyboard shows where it went from then on.
  auto showFocusCues = [this] {
    // Sent only while focus marks are hidden, so it acts on the first such key and not on later
    // ones.
    if (HandleAllocated() && (SendMessage(Handle(), WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS))
      SendMessage(Handle(), WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
  };
  switch (m.WParam) {
    case VK_TAB:
      // Ctrl+Tab is not a move between controls here, so it goes on to the broadcast.
      if (GetKeyState(VK_CONTROL) < 0) break;
      showFocusCues();
      SelectNext(activeControl_, !shift, true);
      m.Result = 1;
      return;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
      if (activeControl_ && activeControl_->Parent()) {
        showFocusCues();
        // Arrow keys move among the controls of the same parent and, unlike Tab, do not ask for a
        // tab stop.
        activeControl_->Parent()->SelectNext(activeControl_, m.WParam == VK_RIGHT || m.WParam == VK_DOWN, false);
        m.Result = 1;
        return;
      }
      break;
    default:
      break;
  }
  Broadcast(m);
}

// Nothing may touch the object after this. The form therefore has to have been made with new.
void TCustomForm::CMRelease(TMessage& m) { delete this; }

// Puts the window on or off the screen after the visible state has changed, with the form's
// handlers run first in both directions.
void TCustomForm::CMShowingChanged(TMessage& m) {
  if (showing_) {
    formState_.Include(fsShowing);
    try {
      DoShow();
      // After OnShow, so a size or position setting changed by the handler still counts in the
      // centring.
      ApplyPosition();
    } catch (...) {
      formState_.Exclude(fsShowing);
      throw;
    }
    formState_.Exclude(fsShowing);
    formState_.Include(fsVisible);
    int cmd = windowState_ == wsMaximized ? SW_SHOWMAXIMIZED : windowState_ == wsMinimized ? SW_SHOWMINIMIZED
                                                                                            : SW_SHOWNORMAL;
    // A window that takes no activation shows behind the keyboard's place.
    if (GetWindowLongPtr(WindowHandle(), GWL_EXSTYLE) & WS_EX_NOACTIVATE) {
      ShowWindow(WindowHandle(), cmd == SW_SHOWNORMAL ? SW_SHOWNOACTIVATE : cmd);
      // Activation, the choice of a first control and the focus are all skipped for such a window.
      return;
    }
    ShowWindow(WindowHandle(), cmd);
    if (GetActiveWindow() != WindowHandle() && windowState_ != wsMinimized) SetActiveWindow(WindowHandle());
    // Without a chosen control the first one that can take the focus gets it; otherwise the
    // keyboard would stay with the form's window.
    if (!activeControl_) SelectFirst();
    if (active_) SetWindowFocus();
  } else {
    formState_.Exclude(fsVisible);
    try {
      DoHide();
    } catch (...) {
      // The window disappears even if OnHide throws, so it cannot stay on the screen while the
      // form counts as hidden.
      ShowWindow(WindowHandle(), SW_HIDE);
      throw;
    }
    ShowWindow(WindowHandle(), SW_HIDE);
  }
}

void TCustomForm::CMTextChanged(TMessage& m) {}
// The window shows the form's icon, else the application's; a dialog frame
// shows none.
void TCustomForm::CMIconChanged(TMessage& m) {
  if (!HandleAllocated() || borderStyle_ == bsDialog) return;
  HICON icon = icon_->Handle();
  // If neither has an icon, the null handle takes away any icon the window had.
  if (!icon && Application) icon = Application->Icon()->Handle();
  SendMessage(WindowHandle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
}

// Climbs from the window through its parents and returns the nearest form, so a control on an
// embedded form gives that form and not the outer one. Null if no window on the way belongs to a
// form.
TCustomForm* FindFormOfWindow(HWND handle) {
  for (HWND h = handle; h; h = GetAncestor(h, GA_PARENT)) {
    if (auto* form = dynamic_cast<TCustomForm*>(FindControl(h))) return form;
  }
  return nullptr;
}

// The application and the screen live as long as the library.
namespace {
// Its one object is made while the program's static objects are set up. The language fixes no
// order between source files, so static objects of other files cannot count on Screen or
// Application in their constructors.
struct TGlobalsKeeper {
  TGlobalsKeeper() {
    Screen = new TScreen(nullptr);
    Application = new TApplication(nullptr);
    // Form files name these classes.
    TClassRegistration({TForm::StaticClass(), TFrame::StaticClass(), TPopupMenu::StaticClass(),
                        TMenuItem::StaticClass(), TActionList::StaticClass(), TAction::StaticClass(),
                        TImageList::StaticClass()});
  }
  ~TGlobalsKeeper() {
    // Windows and the display may already be gone at exit; the objects are
    // left to the process end rather than destroyed in an unknown order.
  }
} gGlobals;
}  // namespace
