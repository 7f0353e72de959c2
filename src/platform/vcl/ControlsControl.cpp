// TControl: published properties, message map, position and size, appearance,
// actions, mouse handling and the control messages.
#include "platform/vcl/Controls.h"

#include <algorithm>
#include <vector>

#include "platform/rtl/TypInfo.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/ControlsInternal.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"

using namespace vclcontrols;

// ---- TControl -------------------------------------------------------------------------------------------
LUMIVO_PUBLISHED(TControl) {
  // Color and ShowHint are stored only while the matching parent flag is off. Reading back an
  // inherited value would go through SetColor or SetShowHint, which clear that flag and cut the
  // control off from its parent.
  p.Int(u"Left", &TControl::Left, &TControl::SetLeft)
   .Int(u"Top", &TControl::Top, &TControl::SetTop)
   .Int(u"Width", &TControl::Width, &TControl::SetWidth)
   .Int(u"Height", &TControl::Height, &TControl::SetHeight)
   .Enum(u"Align", AlignTypeInfo, &TControl::Align, &TControl::SetAlign).Default(alNone)
   .Set(u"Anchors", AnchorsTypeInfo, &TControl::Anchors, &TControl::SetAnchors)
       .Default(TAnchors{akLeft, akTop}.ToInt())
   .Bool(u"AlignWithMargins", &TControl::AlignWithMargins, &TControl::SetAlignWithMargins).Default(false)
   .Object(u"Margins", &TControl::Margins, &TControl::SetMargins)
   .Object(u"Constraints", &TControl::Constraints, &TControl::SetConstraints)
   .Bool(u"AutoSize", &TControl::AutoSize, &TControl::SetAutoSize).Default(false)
   .Str(u"Caption", &TControl::Caption, &TControl::SetCaption)
   .Int(u"Color", &TControl::Color, &TControl::SetColor).Type(ColorTypeInfo)
       .Stored([](TControl* c) { return !c->ParentColor(); })
   .Bool(u"ParentColor", &TControl::ParentColor, &TControl::SetParentColor)
   .Object(u"Font", &TControl::Font, &TControl::SetFont)
   .Bool(u"ParentFont", &TControl::ParentFont, &TControl::SetParentFont).Default(true)
   .Str(u"Hint", &TControl::Hint, &TControl::SetHint)
   .Bool(u"ShowHint", &TControl::ShowHint, &TControl::SetShowHint)
       .Stored([](TControl* c) { return !c->ParentShowHint(); })
   .Bool(u"ParentShowHint", &TControl::ParentShowHint, &TControl::SetParentShowHint).Default(true)
   .Int(u"Cursor", &TControl::Cursor, &TControl::SetCursor).Type(CursorTypeInfo).Default(crDefault)
   .Enum(u"BiDiMode", BiDiModeTypeInfo, &TControl::BiDiMode, &TControl::SetBiDiMode).Default(bdLeftToRight)
   .Bool(u"ParentBiDiMode", &TControl::ParentBiDiMode, &TControl::SetParentBiDiMode).Default(true)
   .Bool(u"Visible", &TControl::Visible, &TControl::SetVisible).Default(true)
   .Bool(u"Enabled", &TControl::Enabled, &TControl::SetEnabled).Default(true)
   .Object(u"PopupMenu", &TControl::PopupMenu, &TControl::SetPopupMenu)
   .Object(u"Action", &TControl::Action, &TControl::SetAction)
   .Int(u"HelpContext", &TControl::HelpContext, &TControl::SetHelpContext).Default(0)
   .Event(u"OnClick", &TControl::OnClick)
   .Event(u"OnDblClick", &TControl::OnDblClick)
   .Event(u"OnResize", &TControl::OnResize)
   .Event(u"OnMouseEnter", &TControl::OnMouseEnter)
   .Event(u"OnMouseLeave", &TControl::OnMouseLeave)
   .Event(u"OnMouseDown", &TControl::OnMouseDown)
   .Event(u"OnMouseUp", &TControl::OnMouseUp)
   .Event(u"OnMouseMove", &TControl::OnMouseMove)
   .Event(u"OnMouseWheel", &TControl::OnMouseWheel)
   .Event(u"OnMouseWheelUp", &TControl::OnMouseWheelUp)
   .Event(u"OnMouseWheelDown", &TControl::OnMouseWheelDown)
   .Event(u"OnContextPopup", &TControl::OnContextPopup)
   .Event(u"OnCanResize", &TControl::OnCanResize)
   .Enum(u"DragMode", DragModeTypeInfo, &TControl::DragMode, &TControl::SetDragMode).Default(dmManual)
   .Int(u"DragCursor", &TControl::DragCursor, &TControl::SetDragCursor).Type(CursorTypeInfo).Default(crDrag)
   .Event(u"OnStartDrag", &TControl::OnStartDrag)
   .Event(u"OnDragOver", &TControl::OnDragOver)
   .Event(u"OnDragDrop", &TControl::OnDragDrop)
   .Event(u"OnEndDrag", &TControl::OnEndDrag);
}

// The map is built once, on the first call, and shared by all instances, so it holds member
// pointers and no control. CM_SHOWHINTCHANGED, CM_CURSORCHANGED and CM_BIDIMODECHANGED are sent by
// setters below but have no entry here; through this map they end in DefaultHandler, which ignores
// them.
const TMessageMap& TControl::StaticMessageMap() {
  static const TMessageMap map(nullptr, [](TMessageMap& mm) {
    TMessageMapBuilder<TControl> m(mm);
    m.On(WM_LBUTTONDOWN, &TControl::WMLButtonDown)
     .On(WM_LBUTTONDBLCLK, &TControl::WMLButtonDblClk)
     .On(WM_LBUTTONUP, &TControl::WMLButtonUp)
     .On(WM_RBUTTONDOWN, &TControl::WMRButtonDown)
     .On(WM_RBUTTONDBLCLK, &TControl::WMRButtonDblClk)
     .On(WM_RBUTTONUP, &TControl::WMRButtonUp)
     .On(WM_MBUTTONDOWN, &TControl::WMMButtonDown)
     .On(WM_MBUTTONDBLCLK, &TControl::WMMButtonDblClk)
     .On(WM_MBUTTONUP, &TControl::WMMButtonUp)
     .On(WM_MOUSEMOVE, &TControl::WMMouseMove)
     .On(WM_MOUSEWHEEL, &TControl::WMMouseWheel)
     .On(WM_CANCELMODE, &TControl::WMCancelMode)
     .On(WM_CONTEXTMENU, &TControl::WMContextMenu)
     .On(WM_SETTEXT, &TControl::WMSetText)
     .On(CM_ENABLEDCHANGED, &TControl::CMEnabledChanged)
     .On(CM_VISIBLECHANGED, &TControl::CMVisibleChanged)
     .On(CM_TEXTCHANGED, &TControl::CMTextChanged)
     .On(CM_FONTCHANGED, &TControl::CMFontChanged)
     .On(CM_COLORCHANGED, &TControl::CMColorChanged)
     .On(CM_PARENTFONTCHANGED, &TControl::CMParentFontChanged)
     .On(CM_PARENTCOLORCHANGED, &TControl::CMParentColorChanged)
     .On(CM_PARENTSHOWHINTCHANGED, &TControl::CMParentShowHintChanged)
     .On(CM_PARENTBIDIMODECHANGED, &TControl::CMParentBiDiModeChanged)
     .On(CM_HITTEST, &TControl::CMHitTest)
     .On(CM_MOUSEENTER, &TControl::CMMouseEnter)
     .On(CM_MOUSELEAVE, &TControl::CMMouseLeave)
     .On(CM_MOUSEWHEEL, &TControl::CMMouseWheel)
     .On(CM_HINTSHOW, &TControl::CMHintShow)
     .On(CM_ACTIONEXECUTE, &TControl::CMActionExecute)
     .On(CM_ACTIONUPDATE, &TControl::CMActionUpdate)
     .On(CM_DRAG, &TControl::CMDrag);
  });
  return map;
}

TControl::TControl(TComponent* owner) : TComponent(owner) {
  // Messages enter through WindowProc, which can be replaced to hook a control; by default it just
  // forwards to WndProc. The lambda holds this, so the object must stay at its address.
  WindowProc = [this](TMessage& m) { WndProc(m); };
  font_ = std::make_unique<TFont>();
  font_->OnChange = [this](TObject* s) { FontChanged(s); };
  margins_ = std::make_unique<TMargins>(this);
  constraints_ = std::make_unique<TSizeConstraints>(this);
  // These defaults steer later code: csCaptureMouse and csClickEvents switch on capture and clicks
  // in the left button handlers, and csSetCaption lets SetName carry a new name into the text.
  controlStyle_ = {csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
}

// The global and application references to the control are dropped first, then the parent's, while
// the font, margins and constraints still exist for whatever those calls ask of the control.
TControl::~TControl() {
  DragControlDestroyed(this);
  if (gMouseControl == this) gMouseControl = nullptr;
  if (gCaptureControl == this) {
    // Cleared before ReleaseCapture, because Windows reports the capture change during that call
    // and must not lead back to a control being destroyed.
    gCaptureControl = nullptr;
    ReleaseCapture();
  }
  if (Application) Application->ControlDestroyed(this);
  if (parent_) parent_->RemoveControl(this);
  actionLink_.reset();
}

// Runs the message at once, without the message queue, so pointers in the parameters need to live
// only until it returns. It goes through WindowProc so that a hook sees these messages too; an
// emptied WindowProc falls back to WndProc. Result starts at 0.
LRESULT TControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam) {
  TMessage m{msg, wParam, lParam, 0};
  if (WindowProc)
    WindowProc(m);
  else
    WndProc(m);
  return m.Result;
}

// Looks the message number up in the given map; a number without a handler goes to DefaultHandler.
void TControl::DispatchWith(const TMessageMap& map, TMessage& message) {
  if (const auto* handler = map.Find(message.Msg))
    (*handler)(this, message);
  else
    DefaultHandler(message);
}

void TControl::WndProc(TMessage& message) {
  // With automatic dragging the press becomes the start of a drag and is not dispatched, so
  // WMLButtonDown does not run for it: no csClicked is set and no OnMouseDown is fired from there.
  if ((message.Msg == WM_LBUTTONDOWN || message.Msg == WM_LBUTTONDBLCLK) && dragMode_ == dmAutomatic) {
    BeginDrag(MouseDragImmediate(), MouseDragThreshold());
    return;
  }
  // The hint logic sees the mouse message before the control's own handler does.
  if (IsMouseMessage(message.Msg)) {
    if (Application) Application->HintMouseMessage(this, message);
  }
  Dispatch(message);
}

void TControl::DefaultHandler(TMessage& message) {
  switch (message.Msg) {
    case WM_GETTEXTLENGTH:
      message.Result = static_cast<LRESULT>(text_.size());
      break;
    case WM_GETTEXT: {
      auto* buffer = reinterpret_cast<char16_t*>(message.LParam);
      // WParam is the buffer size including the terminator. For the text "Hello" and a size of 4,
      // three characters are copied, the zero goes to buffer[3] and the result is 3. The test for
      // 0 keeps the unsigned subtraction from wrapping round to a huge count.
      size_t n = std::min<size_t>(text_.size(), message.WParam ? message.WParam - 1 : 0);
      if (buffer && message.WParam) {
        std::copy_n(text_.data(), n, buffer);
        buffer[n] = 0;
      }
      message.Result = static_cast<LRESULT>(n);
      break;
    }
    default:
      break;
  }
}

// Leaves the old parent before entering the new one; null only leaves. The parent_ field is not
// assigned here but left to RemoveControl and InsertControl. The anchor base is taken after the
// insertion, since UpdateAnchorRules does nothing without a parent.
void TControl::SetParent(TWinControl* parent) {
  if (parent_ == parent) return;
  if (parent == this) throw EInvalidOperation(u"A control cannot have itself as its parent");
  if (parent_) parent_->RemoveControl(this);
  if (parent) {
    parent->InsertControl(this);
    UpdateAnchorRules();
  }
}

void TControl::SetBounds(int left, int top, int width, int height) {
  // CheckNewSize may change width and height, so the comparison uses the size after the event and
  // the limits. If it refuses, the position stays as it was too.
  if (CheckNewSize(width, height) &&
      (left != left_ || top != top_ || width != width_ || height != height_)) {
    // Worked out before the fields are overwritten; Resize must run for a change of size but not
    // for a mere move.
    bool sized = width != width_ || height != height_;
    // Marks the old area while the fields still describe it; the Invalidate after the assignments
    // marks the new one. Without this call the old image would stay on the parent when the control
    // moves.
    InvalidateControl(visible_, false);
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    UpdateAnchorRules();
    Invalidate();
    RequestAlign();
    if (sized) Resize();
  }
}

TRect TControl::ClientRect() { return TRect(0, 0, width_, height_); }

void TControl::SetClientWidth(Integer value) { SetClientSize(value, ClientHeight()); }
void TControl::SetClientHeight(Integer value) { SetClientSize(ClientWidth(), value); }
// Adds the wanted change of the client area to the outer size, so any border is kept: with an
// outer width of 110 and a client width of 100, asking for 120 gives 110 + 20 = 130.
void TControl::SetClientSize(int width, int height) {
  TRect c = ClientRect();
  SetBounds(left_, top_, width_ + (width - c.Width()), height_ + (height - c.Height()));
}

// Adds up positions along the parent chain. With a parent origin of (100, 50) and the control at
// (10, 5) the result is (110, 55). Without a parent the control's own Left and Top are taken as
// the origin.
TPoint TControl::ClientOrigin() {
  if (!parent_) return TPoint(left_, top_);
  TPoint p = parent_->ClientOrigin();
  return TPoint(p.X + left_, p.Y + top_);
}

TPoint TControl::ClientToScreen(const TPoint& p) { return p + ClientOrigin(); }
TPoint TControl::ScreenToClient(const TPoint& p) { return p - ClientOrigin(); }
TRect TControl::ClientToScreen(const TRect& r) { return TRect(ClientToScreen(r.TopLeft()), ClientToScreen(r.BottomRight())); }
TRect TControl::ScreenToClient(const TRect& r) { return TRect(ScreenToClient(r.TopLeft()), ScreenToClient(r.BottomRight())); }

// Walks up and adds each position until the given parent is reached; null means the direct parent.
// A point (1, 1) in a control at (5, 5) on a panel at (20, 10) becomes (6, 6) on the panel and
// (26, 16) on the panel's parent. A given parent that is not in the chain ends in the exception.
TPoint TControl::ClientToParent(const TPoint& p, TWinControl* parent) {
  if (!parent) parent = parent_;
  TPoint result = p;
  for (TControl* c = this; c; c = c->parent_) {
    if (c == parent) return result;
    result = result + TPoint(c->left_, c->top_);
    if (c->parent_ == parent) return result;
  }
  throw EInvalidOperation(Format(u"Control '%s' has no parent window", {Name()}));
}

// The mapping is a pure shift, so the way back subtracts the place where the control's (0, 0)
// lands in the parent.
TPoint TControl::ParentToClient(const TPoint& p, TWinControl* parent) {
  TPoint offset = ClientToParent(TPoint(0, 0), parent);
  return p - offset;
}

void TControl::SetAlign(TAlign value) {
  if (align_ == value) return;
  TAlign old = align_;
  align_ = value;
  // A change of Align puts the anchors back to left and top, so custom anchors must be set after
  // Align, as the order of the published properties does.
  anchors_ = TAnchors{akLeft, akTop};
  // Back at alNone the control is placed by its anchors again, and they must measure from where
  // the alignment left it.
  if (value == alNone && old != alNone) UpdateAnchorRules();
  RequestAlign();
}

// The base is taken anew, so the new anchors count from the present position and parent size, not
// from older ones.
void TControl::SetAnchors(TAnchors value) {
  if (anchors_ == value) return;
  anchors_ = value;
  UpdateAnchorRules();
}

void TControl::SetAlignWithMargins(bool value) {
  if (AlignWithMargins() == value) return;
  if (value) controlStyle_.Include(csAlignWithMargins);
  else controlStyle_.Exclude(csAlignWithMargins);
  RequestAlign();
}

void TControl::SetAutoSize(bool value) {
  if (autoSize_ == value) return;
  autoSize_ = value;
  if (value) AdjustSize();
}

// Records the parent's client size and the control's bounds as the base that anchors are measured
// from. It is skipped while anchorMove_ is set, so such a move keeps the old base, and while
// loading, when sizes may not be final; Loaded calls it again.
void TControl::UpdateAnchorRules() {
  if (anchorMove_ || !parent_ || ComponentState().Contains(csLoading)) return;
  TRect pc = parent_->ClientRect();
  originalParentSize_ = TPoint(pc.Width(), pc.Height());
  anchorOrigin_ = BoundsRect();
}

// The end of controls_ is the top of the order and the beginning is the bottom. The control is
// taken out before it is put back so that it stays in the list just once; one that is not in the
// list is left alone.
void TControl::SetZOrder(bool topMost) {
  if (!parent_) return;
  auto& list = parent_->controls_;
  auto it = std::find(list.begin(), list.end(), this);
  if (it == list.end()) return;
  list.erase(it);
  if (topMost) list.push_back(this);
  else list.insert(list.begin(), this);
  Invalidate();
}

void TControl::SetText(const UnicodeString& value) {
  if (GetText() == value) return;
  // The handler gets a pointer into value, which is enough because Perform returns only after the
  // message has been handled.
  Perform(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(value.c_str()));
}

void TControl::WMSetText(TMessage& m) {
  const auto* text = reinterpret_cast<const char16_t*>(m.LParam);
  text_ = text ? UnicodeString(text) : UnicodeString();
  DefaultHandler(m);
  m.Result = 1;
  // Sent last, so that handlers of the change already read the new text.
  Perform(CM_TEXTCHANGED);
}

void TControl::SetColor(TColor value) {
  // An equal colour still goes on while parentColor_ is set, since choosing a colour explicitly
  // must detach the control from its parent even if both match at the moment.
  if (color_ == value && !parentColor_) return;
  color_ = value;
  if (!settingParentValue_) parentColor_ = false;
  Perform(CM_COLORCHANGED);
}

// Switching on fetches the parent's colour at once; switching off keeps the present colour.
// Without a parent only the flag changes.
void TControl::SetParentColor(bool value) {
  if (parentColor_ == value) return;
  parentColor_ = value;
  if (value && parent_) Perform(CM_PARENTCOLORCHANGED);
}

void TControl::SetParentFont(bool value) {
  if (parentFont_ == value) return;
  parentFont_ = value;
  if (value && parent_) Perform(CM_PARENTFONTCHANGED);
}

// The parent flag is cleared before the comparison, so setting even the value already inherited
// makes it the control's own. SetBiDiMode works the same way.
void TControl::SetShowHint(bool value) {
  parentShowHint_ = false;
  if (showHint_ == value) return;
  showHint_ = value;
  Perform(CM_SHOWHINTCHANGED);
}

void TControl::SetParentShowHint(bool value) {
  if (parentShowHint_ == value) return;
  parentShowHint_ = value;
  if (value && parent_) Perform(CM_PARENTSHOWHINTCHANGED);
}

void TControl::SetCursor(TCursor value) {
  if (cursor_ == value) return;
  cursor_ = value;
  Perform(CM_CURSORCHANGED);
}

void TControl::SetBiDiMode(TBiDiMode value) {
  parentBiDiMode_ = false;
  if (biDiMode_ == value) return;
  biDiMode_ = value;
  Perform(CM_BIDIMODECHANGED);
}

void TControl::SetParentBiDiMode(bool value) {
  if (parentBiDiMode_ == value) return;
  parentBiDiMode_ = value;
  if (value && parent_) Perform(CM_PARENTBIDIMODECHANGED);
}

namespace {
// A graphic control shown or hidden under a pointer at rest changes what the
// pointer is over without a move of it: a pause button shown in the place of
// the play button just clicked would stay cold until the pointer moved. The
// control now under the pointer takes it over at once, as a move would give.
// Windowed controls are left to the window system's enter and leave.
void FollowPointerAtRest(TControl* control) {
  TWinControl* parent = control->Parent();
  if (!parent || dynamic_cast<TWinControl*>(control) || !parent->HandleAllocated() ||
      parent->ComponentState().Contains(csDestroying))
    return;
  POINT screen{};
  // If another window lies at the pointer, including a child window of the parent, the pointer is
  // not over this parent's own surface and the mouse control must not be changed.
  if (!GetCursorPos(&screen) || WindowFromPoint(screen) != parent->WindowHandle()) return;
  const TPoint pos = parent->ScreenToClient(TPoint(screen.x, screen.y));
  if (!parent->ClientRect().Contains(pos)) return;
  TControl* under = parent->ControlAtPos(pos, false);
  // With no child at the position the parent takes the pointer, so a control just hidden does not
  // stay the hot one.
  SetMouseControl(under ? under : parent);
}
}  // namespace

void TControl::SetVisible(bool value) {
  if (visible_ == value) return;
  // Runs while visible_ still has its old value; the message that follows is sent with the new one
  // in place.
  VisibleChanging();
  visible_ = value;
  Perform(CM_VISIBLECHANGED, value ? 1 : 0);
  RequestAlign();
  // Comes after RequestAlign, because realigning can move other controls under the pointer.
  FollowPointerAtRest(this);
}

// Shows the parents from the outermost inwards before this control, since a control in a hidden
// parent would not appear.
void TControl::Show() {
  if (parent_) parent_->Show();
  SetVisible(true);
  BringToFront();
}

void TControl::SetEnabled(bool value) {
  if (enabled_ == value) return;
  enabled_ = value;
  Perform(CM_ENABLEDCHANGED);
}

void TControl::SetPopupMenu(TPopupMenu* value) {
  popupMenu_ = value;
  // Asks to be told when the menu is freed, so that Notification can clear the pointer.
  if (value) value->FreeNotification(this);
}

TBasicAction* TControl::Action() const { return actionLink_ ? actionLink_->Action() : nullptr; }

void TControl::SetAction(TBasicAction* value) {
  if (!value) {
    actionLink_.reset();
    return;
  }
  if (!actionLink_) actionLink_ = CreateActionLink();
  // Later changes of the action arrive here with checkDefaults false and overwrite the control's
  // values.
  actionLink_->OnChange = [this](TObject* sender) { ActionChange(sender, false); };
  actionLink_->SetAction(value);
  // While loading, the action fills in only values still at their defaults, so those read from the
  // design win.
  ActionChange(value, ComponentState().Contains(csLoading));
  value->FreeNotification(this);
}

std::unique_ptr<TControlActionLink> TControl::CreateActionLink() { return std::make_unique<TControlActionLink>(this); }

// With checkDefaults set, a property is taken from the action only if it still looks untouched. A
// control read with the caption "Save" and no hint keeps the caption and takes the hint. A caption
// equal to the name counts as untouched, as SetName makes it so. Senders other than a
// TCustomAction are ignored.
void TControl::ActionChange(TObject* sender, bool checkDefaults) {
  auto* action = dynamic_cast<TCustomAction*>(sender);
  if (!action) return;
  if (!checkDefaults || Caption().empty() || Caption() == Name()) SetCaption(action->Caption());
  if (!checkDefaults || enabled_) SetEnabled(action->Enabled());
  if (!checkDefaults || hint_.empty()) SetHint(action->Hint());
  if (!checkDefaults || visible_) SetVisible(action->Visible());
  if (!checkDefaults || helpContext_ == 0) SetHelpContext(action->HelpContext());
}

// Returns true if the action accepts this control as its target and was run on it, which
// CMActionExecute turns into the message result. UpdateAction follows the same pattern for the
// action's state.
bool TControl::ExecuteAction(TBasicAction* action) {
  if (action && action->HandlesTarget(this)) {
    action->ExecuteTarget(this);
    return true;
  }
  return false;
}

bool TControl::UpdateAction(TBasicAction* action) {
  if (action && action->HandlesTarget(this)) {
    action->UpdateTarget(this);
    return true;
  }
  return false;
}

void TControl::InitiateAction() {
  if (actionLink_) actionLink_->Update();
}

// An assigned OnClick takes the place of the action: the link is executed only when there is no
// handler, so the two do not both run.
void TControl::Click() {
  if (OnClick)
    OnClick(this);
  else if (actionLink_)
    actionLink_->Execute(this);
}

void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

// The control is treated as a part of the parent's window, so its bounds in the parent's
// coordinates are what gets invalidated. An opaque control asks for no background erase, as it
// covers its whole area itself. Without a window there is nothing to mark.
void TControl::InvalidateControl(bool isVisible, bool isOpaque) {
  if (!isVisible || !parent_ || !parent_->HandleAllocated()) return;
  RECT r = BoundsRect();
  InvalidateRect(parent_->WindowHandle(), &r, !isOpaque);
}

void TControl::Invalidate() { InvalidateControl(visible_, controlStyle_.Contains(csOpaque)); }

void TControl::Update() {
  if (parent_) parent_->Update();
}

void TControl::Repaint() {
  Invalidate();
  Update();
}

bool TControl::MouseCapture() const { return GetCaptureControl() == this; }

void TControl::SetMouseCapture(bool value) {
  // A control that does not hold the capture returns here when told to release it, so it cannot
  // take the capture away from another control.
  if (MouseCapture() == value) return;
  SetCaptureControl(value ? this : nullptr);
}

bool TControl::IsVisibleOnScreen() { return visible_ && parent_ && parent_->IsVisibleOnScreen(); }

void TControl::ChangeScale(int m, int d) {
  if (m == d || d == 0) return;
  // The limits must be scaled first, as SetBounds applies them. At 3/2 a width of 100 becomes 150;
  // an old maximum of 120 would cut it, while the scaled one of 180 lets it pass.
  ScaleConstraints(m, d);
  // Keeps UpdateAnchorRules from taking a new base during the scaling move.
  anchorMove_ = true;
  SetBounds(MulDiv(left_, m, d), MulDiv(top_, m, d), MulDiv(width_, m, d), MulDiv(height_, m, d));
  anchorMove_ = false;
  // An inherited font comes from the parent through CM_PARENTFONTCHANGED, so only the control's
  // own font is scaled here.
  if (!parentFont_) font_->SetHeight(MulDiv(font_->Height(), m, d));
}

// Writes the fields directly, so the control is not resized between one limit and the next. A
// limit of 0, meaning none, stays 0.
void TControl::ScaleConstraints(int m, int d) {
  auto* c = constraints_.get();
  c->maxHeight_ = MulDiv(c->maxHeight_, m, d);
  c->maxWidth_ = MulDiv(c->maxWidth_, m, d);
  c->minHeight_ = MulDiv(c->minHeight_, m, d);
  c->minWidth_ = MulDiv(c->minWidth_, m, d);
}

void TControl::SetName(const UnicodeString& newName) {
  // Decided before the rename, because it compares the text with the old name. A control named
  // Button1 with the text "Button1" follows its new name; one with the text "OK" keeps it. While
  // the control or its owner is loading, the text is not touched.
  bool follow = controlStyle_.Contains(csSetCaption) && !ComponentState().Contains(csLoading) &&
                Name() == GetText() && !(Owner() && Owner()->ComponentState().Contains(csLoading));
  TComponent::SetName(newName);
  if (follow) SetText(newName);
}

TComponent* TControl::GetParentComponent() const { return parent_; }

void TControl::SetParentComponent(TComponent* value) {
  if (auto* p = dynamic_cast<TWinControl*>(value)) SetParent(p);
}

void TControl::Loaded() {
  TComponent::Loaded();
  // A design gives each control its parent before its properties, so the tab
  // orders it names are only kept while it is read; once it is read the
  // parent places all the children it read at once (the first in tab order
  // is the one focused when the window shows, and the button that takes
  // Enter).
  if (parent_ && designTabPlace_) parent_->PlaceDesignTabOrder();
  if (parent_) {
    // Parent values are fetched once the control is read, so that an inherited colour or font
    // matches the parent's present one.
    if (parentColor_) Perform(CM_PARENTCOLORCHANGED);
    if (parentFont_) Perform(CM_PARENTFONTCHANGED);
  }
  // Skipped while csLoading was set, so the anchor base has to be taken now, from the sizes that
  // were read.
  UpdateAnchorRules();
  RequestAlign();
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}
void TControl::MouseMove(TShiftState shift, int x, int y) {
  if (OnMouseMove) OnMouseMove(this, shift, x, y);
}
void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

// OnMouseWheel has the first say. If it does not handle the turn, the sign picks the second event:
// -120 goes to DoMouseWheelDown, 120 to DoMouseWheelUp.
bool TControl::DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) {
  bool handled = false;
  if (OnMouseWheel) OnMouseWheel(this, shift, wheelDelta, mousePos, handled);
  if (!handled) handled = wheelDelta < 0 ? DoMouseWheelDown(shift, mousePos) : DoMouseWheelUp(shift, mousePos);
  return handled;
}
bool TControl::DoMouseWheelDown(TShiftState shift, TPoint mousePos) {
  bool handled = false;
  if (OnMouseWheelDown) OnMouseWheelDown(this, shift, mousePos, handled);
  return handled;
}
bool TControl::DoMouseWheelUp(TShiftState shift, TPoint mousePos) {
  bool handled = false;
  if (OnMouseWheelUp) OnMouseWheelUp(this, shift, mousePos, handled);
  return handled;
}

void TControl::DoContextPopup(TPoint mousePos, bool& handled) {
  if (OnContextPopup) OnContextPopup(this, mousePos, handled);
}

void TControl::Resize() {
  if (OnResize) OnResize(this);
}

// The handler may change the proposed size through the references or refuse it; with no handler
// each size is accepted.
bool TControl::CanResize(int& newWidth, int& newHeight) {
  bool resize = true;
  if (OnCanResize) OnCanResize(this, newWidth, newHeight, resize);
  return resize;
}

// A limit of 0 means no limit. The maximum is applied before the minimum, so the minimum wins if
// they conflict: with a minimum of 200 and a maximum of 100, a width of 150 becomes 100 and then
// 200.
void TControl::DoConstrainedResize(int& newWidth, int& newHeight) {
  int minW = constraints_->MinWidth(), minH = constraints_->MinHeight();
  int maxW = constraints_->MaxWidth(), maxH = constraints_->MaxHeight();
  ConstrainedResize(minW, minH, maxW, maxH);
  if (maxW > 0 && newWidth > maxW) newWidth = maxW;
  if (minW > 0 && newWidth < minW) newWidth = minW;
  if (maxH > 0 && newHeight > maxH) newHeight = maxH;
  if (minH > 0 && newHeight < minH) newHeight = minH;
}

// Works on copies, so a refusal leaves the caller's values alone. The limits come after
// OnCanResize so that a size set by its handler is held to them as well.
bool TControl::CheckNewSize(int& newWidth, int& newHeight) {
  int w = newWidth, h = newHeight;
  if (!CanResize(w, h)) return false;
  DoConstrainedResize(w, h);
  newWidth = w;
  newHeight = h;
  return true;
}

void TControl::AdjustSize() {
  if (!autoSize_) return;
  int w = width_, h = height_;
  if (CanAutoSize(w, h)) SetBounds(left_, top_, w, h);
}

void TControl::RequestAlign() {
  // SetBounds ends up here for each child, so without the csAligning test a parent placing its
  // children would start aligning again in the middle of it.
  if (parent_ && !parent_->ControlState().Contains(csAligning)) parent_->Realign();
}

void TControl::FontChanged(TObject* sender) {
  // Changing the font directly detaches it from the parent's. The guard is for
  // CMParentFontChanged, whose Assign also reports a change and must leave ParentFont on.
  if (!settingParentValue_) parentFont_ = false;
  Perform(CM_FONTCHANGED);
}

void TControl::ConstraintsChanged(TObject* sender) {
  int w = width_, h = height_;
  DoConstrainedResize(w, h);
  if (w != width_ || h != height_) SetBounds(left_, top_, w, h);
}

void TControl::MarginsChanged(TObject* sender) {
  if (AlignWithMargins()) RequestAlign();
}

// Sets the fields alone: no limits, repaint, realign, anchor base or OnResize. Use SetBounds where
// those are needed.
void TControl::UpdateBoundsRect(const TRect& r) {
  left_ = r.Left;
  top_ = r.Top;
  width_ = r.Width();
  height_ = r.Height();
}

HDC TControl::GetDeviceContext(HWND& wnd) {
  if (!parent_) throw EInvalidOperation(Format(u"Control '%s' has no parent window", {Name()}));
  HDC dc = parent_->GetDeviceContext(wnd);
  // The parent's device context is shifted so that (0, 0) is the control's top left corner. The
  // clipping comes after the shift because its rectangle is given in the shifted coordinates; it
  // keeps drawing inside the control.
  OffsetViewportOrgEx(dc, left_, top_, nullptr);
  IntersectClipRect(dc, 0, 0, width_, height_);
  return dc;
}

void TControl::SendCancelMode(TControl* sender) {
  if (TCustomForm* form = GetParentForm(this)) form->SendCancelMode(sender);
}

// Drops the references to a menu or action that is being freed, which the FreeNotification calls
// in SetPopupMenu and SetAction ask for.
void TControl::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == popupMenu_) popupMenu_ = nullptr;
  if (actionLink_ && component == actionLink_->Action()) actionLink_.reset();
}

// ---- Mouse messages of TControl
void TControl::DoMouseDown(TMessage& m, TMouseButton button, TShiftState shift) {
  // The shift state combines the keys and buttons in WParam with what the caller adds, such as
  // ssDouble. The coordinates are read as signed, since a captured mouse can be left of or above
  // the control.
  MouseDown(button, KeysToShiftState(m.WParam) + shift, GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam));
}

void TControl::DoMouseUp(TMessage& m, TMouseButton button) {
  MouseUp(button, KeysToShiftState(m.WParam), GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam));
}

void TControl::WMLButtonDown(TMessage& m) {
  // Cancelling must come first: WMCancelMode releases the capture and clears csClicked, which the
  // next lines set up for this press.
  SendCancelMode(this);
  if (controlStyle_.Contains(csCaptureMouse)) SetMouseCapture(true);
  if (controlStyle_.Contains(csClickEvents)) controlState_.Include(csClicked);
  DoMouseDown(m, mbLeft, TShiftState());
}

// Sets no csClicked, so the release after a double click does not bring a second Click. OnDblClick
// runs before OnMouseDown.
void TControl::WMLButtonDblClk(TMessage& m) {
  SendCancelMode(this);
  if (controlStyle_.Contains(csCaptureMouse)) SetMouseCapture(true);
  if (controlStyle_.Contains(csClickEvents)) DblClick();
  DoMouseDown(m, mbLeft, TShiftState{ssDouble});
}

void TControl::WMLButtonUp(TMessage& m) {
  if (controlStyle_.Contains(csCaptureMouse)) SetMouseCapture(false);
  if (controlState_.Contains(csClicked)) {
    // Cleared before Click, so a handler that runs its own message loop does not find the press
    // still pending.
    controlState_.Exclude(csClicked);
    // Capture brings the release here even from outside the control; only one inside the client
    // area counts as a click. OnMouseUp follows Click, so the control must still exist when
    // OnClick returns.
    if (ClientRect().Contains(TPoint(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)))) Click();
  }
  DoMouseUp(m, mbLeft);
}

void TControl::WMRButtonDown(TMessage& m) { DoMouseDown(m, mbRight, TShiftState()); }
void TControl::WMRButtonDblClk(TMessage& m) { DoMouseDown(m, mbRight, TShiftState{ssDouble}); }
void TControl::WMRButtonUp(TMessage& m) {
  DoMouseUp(m, mbRight);
  if (!dynamic_cast<TWinControl*>(this)) {
    // A graphic control has no window to produce the context menu message.
    TPoint screen = ClientToScreen(TPoint(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)));
    // WM_CONTEXTMENU carries screen coordinates, hence the conversion of the client position
    // above.
    TMessage cm{WM_CONTEXTMENU, 0, PointToLParam(screen), 0};
    WMContextMenu(cm);
  } else {
    DefaultHandler(m);
  }
}
void TControl::WMMButtonDown(TMessage& m) { DoMouseDown(m, mbMiddle, TShiftState()); }
void TControl::WMMButtonDblClk(TMessage& m) { DoMouseDown(m, mbMiddle, TShiftState{ssDouble}); }
void TControl::WMMButtonUp(TMessage& m) { DoMouseUp(m, mbMiddle); }

void TControl::WMMouseMove(TMessage& m) {
  MouseMove(KeysToShiftState(m.WParam), GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam));
}

// Offers the turn to this control first and then passes it to the parent as CM_MOUSEWHEEL.
// CMMouseWheel repeats this at each level until one handles it, and the result travels back down
// the calls. The position is in screen coordinates throughout.
void TControl::WMMouseWheel(TMessage& m) {
  TPoint pos(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam));
  if (DoMouseWheel(KeysToShiftState(GET_KEYSTATE_WPARAM(m.WParam)), GET_WHEEL_DELTA_WPARAM(m.WParam), pos)) {
    m.Result = 1;
    return;
  }
  if (parent_) m.Result = parent_->Perform(CM_MOUSEWHEEL, m.WParam, m.LParam);
}

void TControl::CMMouseWheel(TMessage& m) {
  TPoint pos(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam));
  if (DoMouseWheel(KeysToShiftState(GET_KEYSTATE_WPARAM(m.WParam)), GET_WHEEL_DELTA_WPARAM(m.WParam), pos))
    m.Result = 1;
  else if (parent_)
    m.Result = parent_->Perform(CM_MOUSEWHEEL, m.WParam, m.LParam);
}

void TControl::WMCancelMode(TMessage& m) {
  SetMouseCapture(false);
  // Without this, releasing the button after a cancel would still count as a click.
  controlState_.Exclude(csClicked);
}

void TControl::WMContextMenu(TMessage& m) {
  // A nonzero result means the message has already been handled, so no second menu is opened.
  if (m.Result) return;
  TPoint screen(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam));
  // The position (-1, -1) stands for a menu asked for by keyboard. It is handed to OnContextPopup
  // unconverted, and the menu then opens at the control's top left corner.
  TPoint pos = (screen.X == -1 && screen.Y == -1) ? TPoint(-1, -1) : ScreenToClient(screen);
  bool handled = false;
  DoContextPopup(pos, handled);
  m.Result = handled ? 1 : 0;
  if (handled) return;
  if (TPopupMenu* menu = GetPopupMenu(); menu && menu->AutoPopup()) {
    if (screen.X == -1 && screen.Y == -1) screen = ClientToScreen(TPoint(0, 0));
    // Set before Popup, so that code run by the menu can tell which control it was opened for.
    menu->SetPopupComponent(this);
    menu->Popup(screen.X, screen.Y);
    m.Result = 1;
  }
}

void TControl::CMEnabledChanged(TMessage& m) { Invalidate(); }
// Passes true instead of visible_, because after hiding visible_ is already false and Invalidate
// would do nothing, leaving the control's image on the parent.
void TControl::CMVisibleChanged(TMessage& m) { InvalidateControl(true, controlStyle_.Contains(csOpaque)); }
void TControl::CMFontChanged(TMessage& m) { Invalidate(); }
void TControl::CMColorChanged(TMessage& m) { Invalidate(); }

// Assign reports back through FontChanged, which would clear parentFont_ but for
// settingParentValue_. The flag is reset on an exception too; left set, it would stop later font
// and colour changes from detaching the control.
void TControl::CMParentFontChanged(TMessage& m) {
  if (!parentFont_ || !parent_) return;
  settingParentValue_ = true;
  try {
    font_->Assign(parent_->Font());
  } catch (...) {
    settingParentValue_ = false;
    throw;
  }
  settingParentValue_ = false;
}

void TControl::CMParentColorChanged(TMessage& m) {
  if (!parentColor_ || !parent_) return;
  settingParentValue_ = true;
  color_ = parent_->Color();
  settingParentValue_ = false;
  Perform(CM_COLORCHANGED);
}

void TControl::CMParentShowHintChanged(TMessage& m) {
  if (parentShowHint_ && parent_) {
    // Written directly, as SetShowHint would clear parentShowHint_. CMParentBiDiModeChanged avoids
    // SetBiDiMode for the same reason.
    showHint_ = parent_->ShowHint();
    Perform(CM_SHOWHINTCHANGED);
  }
}

void TControl::CMParentBiDiModeChanged(TMessage& m) {
  if (parentBiDiMode_ && parent_) {
    biDiMode_ = parent_->BiDiMode();
    Perform(CM_BIDIMODECHANGED);
  }
}

// LParam is 0 for the control the pointer really entered; only there is mouseInClient_ set and
// OnMouseEnter fired. The message then climbs with LParam naming that control, so for a label on a
// panel the panel and its parents merely pass it on. CMMouseLeave mirrors this.
void TControl::CMMouseEnter(TMessage& m) {
  if (m.LParam == 0) {
    mouseInClient_ = true;
    if (OnMouseEnter) OnMouseEnter(this);
  }
  if (parent_) parent_->Perform(CM_MOUSEENTER, 0, m.LParam ? m.LParam : reinterpret_cast<LPARAM>(this));
}

void TControl::CMMouseLeave(TMessage& m) {
  if (m.LParam == 0) {
    mouseInClient_ = false;
    if (OnMouseLeave) OnMouseLeave(this);
  }
  if (parent_) parent_->Perform(CM_MOUSELEAVE, 0, m.LParam ? m.LParam : reinterpret_cast<LPARAM>(this));
}

// LParam carries the action; a result of 1 tells the sender that this control was its target.
void TControl::CMActionExecute(TMessage& m) {
  m.Result = ExecuteAction(reinterpret_cast<TBasicAction*>(m.LParam)) ? 1 : 0;
}
void TControl::CMActionUpdate(TMessage& m) {
  m.Result = UpdateAction(reinterpret_cast<TBasicAction*>(m.LParam)) ? 1 : 0;
}
