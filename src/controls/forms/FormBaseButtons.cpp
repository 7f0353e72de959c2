// The non-client sizes and the caption buttons of the base form.
#include "controls/forms/FormBase.h"

#include "skin/KXCommon.h"
#include "platform/rtl/TypInfo.h"

// ---- TNCMetrics ---------------------------------------------------------------------------------
LUMIVO_PUBLISHED(TNCMetrics) {
  // The defaults are the same constants Reset assigns, so a change made to a constant keeps both
  // in step.
  p.Int(u"CaptionHeight", &TNCMetrics::CaptionHeight, &TNCMetrics::SetCaptionHeight)
       .Default(TNCMetrics::DefaultCaptionHeight)
   .Int(u"Left", &TNCMetrics::Left, &TNCMetrics::SetLeft).Default(TNCMetrics::DefaultBorder)
   .Int(u"Top", &TNCMetrics::Top, &TNCMetrics::SetTop).Default(TNCMetrics::DefaultBorder)
   .Int(u"Right", &TNCMetrics::Right, &TNCMetrics::SetRight).Default(TNCMetrics::DefaultBorder)
   .Int(u"Bottom", &TNCMetrics::Bottom, &TNCMetrics::SetBottom).Default(TNCMetrics::DefaultBorder);
}

// A non-zero updateCount_ silences this event and the one in Changed alike, so a batch of edits
// has to announce itself once the count is back to zero.
void TNCMetrics::Changing() {
  if (updateCount_ == 0 && OnChanging) OnChanging(this);
}

void TNCMetrics::Changed() {
  if (updateCount_ == 0 && OnChange) OnChange(this);
}

// An equal value returns before either event. Otherwise OnChanging still sees the old value in the
// field and OnChange sees the new one, so the assignment must stay between the two calls.
void TNCMetrics::Change(Integer& field, Integer value) {
  if (field == value) return;
  Changing();
  field = value;
  Changed();
}

// Writes the fields directly rather than through Change, which gives one pair of events for all
// five values. The pair comes even when nothing differs from the defaults.
void TNCMetrics::Reset() {
  Changing();
  captionHeight_ = DefaultCaptionHeight;
  left_ = top_ = right_ = bottom_ = DefaultBorder;
  Changed();
}

// A source of another class, or null, goes to the base class. For a TNCMetrics the five sizes are
// copied under one pair of events; the event handlers and the update count of the target stay its
// own.
void TNCMetrics::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TNCMetrics*>(source);
  if (!other) {
    TPersistent::Assign(source);
    return;
  }
  Changing();
  captionHeight_ = other->captionHeight_;
  left_ = other->left_;
  top_ = other->top_;
  right_ = other->right_;
  bottom_ = other->bottom_;
  Changed();
}

// ---- TCaptionButton -------------------------------------------------------------------------------
LUMIVO_PUBLISHED(TCaptionButton) {
  p.Str(u"SkinName", &TCaptionButton::SkinName, &TCaptionButton::SetSkinName)
       .Stored([](TCaptionButton* b) { return !b->SkinName().empty(); })
   .Str(u"Hint", &TCaptionButton::Hint, &TCaptionButton::SetHint)
       .Stored([](TCaptionButton* b) { return !b->Hint().empty(); });
}

TCaptionButton::TCaptionButton(TBaseForm* form) : form_(form) { skin_.Init(nullptr); }

TCaptionButton::~TCaptionButton() {
  // The animators hold callbacks that capture this button, so they go first. icon_ is the button's
  // own copy, made by SmallIcon, and has to be destroyed here.
  fade_.reset();
  frames_.reset();
  if (icon_) DestroyIcon(icon_);
}

// A right or bottom edge that lies before its opposite edge is read as a size. Left 100 with Right
// 20 becomes Right 120, while Left 100 with Right 150 is kept as it stands.
void TCaptionButton::SetBoundsRect(const TRect& value) {
  TRect r = value;
  if (r.Right < r.Left) r.Right = r.Left + r.Right;
  if (r.Bottom < r.Top) r.Bottom = r.Top + r.Bottom;
  bounds_ = r;
}

void TCaptionButton::SetFlag(bool& field, bool value) {
  if (field == value) return;
  field = value;
  Refresh();
}

void TCaptionButton::Refresh() {
  if (form_) form_->RefreshFrame(true);
}

// The message carries screen coordinates, but bounds_ is relative to the form's whole window,
// caption included, so the point is converted first. The signed macros keep positions on a monitor
// left of or above the primary one correct.
bool TCaptionButton::Inside(const TMessage& msg) const {
  if (!visible_ || !form_ || !form_->HandleAllocated()) return false;
  const TPoint p = ScreenToWindowPoint(form_->WindowHandle(), TPoint(GET_X_LPARAM(msg.LParam), GET_Y_LPARAM(msg.LParam)));
  return bounds_.Contains(p);
}

bool TCaptionButton::HitTest(TMessage& msg) {
  if (!Inside(msg)) return false;
  // A disabled system menu icon answers as plain caption, so the form can still be dragged by it.
  // Other disabled buttons answer HTOBJECT, which keeps their area from acting as caption.
  msg.Result = enabled_ ? hitCode_ : (hitCode_ == HTSYSMENU ? HTCAPTION : HTOBJECT);
  return true;
}

// The result tells whether the press is used up. A disabled button still swallows it, except the
// system menu icon, whose press passes on in line with the HTCAPTION answer of HitTest.
bool TCaptionButton::MouseDown(TMessage& msg) {
  const bool inside = Inside(msg);
  if (inside && enabled_) {
    SetPressed(true);
    if (OnMouseDown)
      OnMouseDown(form_, mbLeft, KeyboardStateToShiftState(), GET_X_LPARAM(msg.LParam), GET_Y_LPARAM(msg.LParam));
  }
  return inside && (enabled_ || hitCode_ != HTSYSMENU);
}

// A click needs both press and release on this button. Releasing elsewhere only clears the pressed
// state, and a release here without an earlier press returns true but runs nothing.
bool TCaptionButton::MouseUp(TMessage& msg) {
  const bool inside = Inside(msg);
  const bool wasPressed = pressed_;
  // Cleared before the click: the command may close or free the form.
  SetPressed(false);
  if (!inside || !enabled_) return false;
  if (wasPressed) {
    if (OnMouseUp)
      OnMouseUp(form_, mbLeft, KeyboardStateToShiftState(), GET_X_LPARAM(msg.LParam), GET_Y_LPARAM(msg.LParam));
    // A button with a system command sends it to the form and does not raise OnClick; zero means a
    // plain click. Nothing after this may touch a member, as the button can be gone with its form.
    if (sysCommand_ != 0 && form_)
      form_->Perform(WM_SYSCOMMAND, static_cast<WPARAM>(sysCommand_), msg.LParam);
    else
      Click();
  }
  return true;
}

bool TCaptionButton::MouseMove(TMessage& msg) {
  if (!Inside(msg)) {
    SetHot(false);
    return false;
  }
  msg.Result = 1;
  if (!enabled_) return false;
  SetHot(true);
  // If the mouse button was let go where no release message reached this button, pressed_ is still
  // set. GetKeyState is negative while the key is down, so a value of zero or more drops the stale
  // state.
  if (pressed_ && GetKeyState(VK_LBUTTON) >= 0) SetPressed(false);
  return true;
}

void TCaptionButton::Click() {
  if (OnClick) OnClick(form_);
}

// Takes visibility and enabling from a skin part; a null part, or one without a defined position,
// hides the button. With place set, the bounds are also worked out from the form's full size. Only
// UpdatePart asks for that, for a part of the button's own; otherwise bounds_ is left alone.
void TCaptionButton::ApplyFrom(TSkinItemPart* part, bool place) {
  frames_.reset();  // it may still point at a state of the skin being replaced
  if (part) {
    visible_ = part->Position.IsDefined() && part->Visible;
    enabled_ = part->Enabled;
    if (place && form_) bounds_ = part->Position.CalcRect(TRect(0, 0, form_->Width(), form_->Height()));
  } else {
    visible_ = false;
    enabled_ = false;
  }
  Refresh();
}

void TCaptionButton::SetFormPart(TSkinItem* item, Integer partId) {
  formPart_ = item ? item->GetPart(partId) : nullptr;
  // A button with a part of its own resolves it again: the skin it was
  // taken from may be the one being replaced.
  if (!skin_.SkinName.empty())
    UpdatePart();
  else
    ApplyPart();
}

void TCaptionButton::ApplyPart() { ApplyFrom(Part(), false); }

void TCaptionButton::SetSkinName(const UnicodeString& value) {
  skin_.SetSkinText(value);
  UpdatePart();
}

// A part found through the button's own skin name comes first. If the name leads to none, the
// button falls back to ApplyPart.
void TCaptionButton::UpdatePart() {
  skin_.UpdatePart();
  if (skin_.Part)
    ApplyFrom(skin_.Part, true);
  else
    ApplyPart();
}

void TCaptionButton::StopFade() {
  if (fade_) fade_->Stop();
}

// Tries the form's icon, then the application's, then the stock one. The 16 by 16 copy belongs to
// the button, so the source handle stays with its owner, and later calls return the copy while
// icon_ is set.
HICON TCaptionButton::SmallIcon() {
  if (icon_) return icon_;
  HICON source = nullptr;
  if (form_ && form_->Icon() && !form_->Icon()->Empty())
    source = form_->Icon()->Handle();
  else if (Application && Application->Icon() && !Application->Icon()->Empty())
    source = Application->Icon()->Handle();
  else
    source = LoadIcon(nullptr, IDI_APPLICATION);
  if (source)
    icon_ = static_cast<HICON>(CopyImage(source, IMAGE_ICON, 16, 16, LR_COPYFROMRESOURCE | LR_COLOR));
  return icon_;
}

// Only a part with states goes through the fade animator, which is made on first use. When
// BeginPaint returns false the paint ends there; otherwise DrawState must be followed by EndPaint.
void TCaptionButton::Paint(TCanvas* canvas) {
  TSkinItemPart* part = Part();
  const bool fading = part && part->GetStateCount() > 0;
  if (fading) {
    if (!fade_)
      fade_ = std::make_unique<TSkinFadeAnimator>(this, true, [this](TSkinAnimator*) { Refresh(); });
    fade_->UpdateHot(hot_, pressed_, false);
    if (!fade_->BeginPaint(canvas, bounds_)) return;
  }
  DrawState(canvas, bounds_);
  if (fading) fade_->EndPaint(true);
}

void TCaptionButton::DrawState(TCanvas* canvas, const TRect& rect) {
  if (!visible_ || rect.IsEmpty()) return;
  const bool icon = hitCode_ == HTSYSMENU;
  if (icon) hot_ = pressed_ = false;  // the icon never looks pressed
  TSkinItemPart* part = Part();
  // The pressed look needs hot_ as well, so a button held down while the mouse is off it is drawn
  // unpressed. The icon is always drawn as enabled.
  TSkinItemState* state = part ? part->SelectState(icon || enabled_, hot_, hot_ && pressed_) : nullptr;
  if (state) {
    int frame = 0;
    // A state with more than one frame keeps an animator that repaints the frame as it runs. A
    // single-frame state drops it, so no repaints go on for a still picture.
    if (state->Animation.FrameCount > 1) {
      if (!frames_) frames_ = std::make_unique<TSkinFrameAnimator>(this, true, [this](TSkinAnimator*) { Refresh(); });
      frames_->SetState(state);
      frame = frames_->FrameIndex();
    } else {
      frames_.reset();
    }
    state->Draw(canvas, rect, frame);
    return;
  }
  // Without a skin state only the system menu icon has something to draw; other buttons stay
  // blank.
  if (!icon) return;
  if (HICON i = SmallIcon())
    DrawIconEx(canvas->Handle(), rect.Left, rect.Top, i, rect.Width(), rect.Height(), 0, nullptr, DI_NORMAL);
}

// Copies look, place, command and handlers. The form, the cached icon and the hot and pressed
// states stay those of the target.
void TCaptionButton::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TCaptionButton*>(source);
  if (!other) {
    TPersistent::Assign(source);
    return;
  }
  bounds_ = other->bounds_;
  sysCommand_ = other->sysCommand_;
  hitCode_ = other->hitCode_;
  OnClick = other->OnClick;
  OnMouseDown = other->OnMouseDown;
  OnMouseUp = other->OnMouseUp;
  enabled_ = other->enabled_;
  visible_ = other->visible_;
  skin_.SkinName = other->skin_.SkinName;
  skin_.PartNo = other->skin_.PartNo;
  skin_.Part = other->skin_.Part;
  formPart_ = other->formPart_;
  hint_ = other->hint_;
  // The frame animator may still refer to a state of the previous part; DrawState makes a new one
  // when needed.
  frames_.reset();
  Refresh();
}
