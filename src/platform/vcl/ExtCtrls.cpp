// Timers of the control library.
#include "platform/vcl/ExtCtrls.h"

#include "platform/rtl/TypInfo.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Forms.h"

// Runs a timer component on a window of its own and a shape control that draws itself. Changes to
// the timer's properties and the end of loading lead to UpdateTimer, the one place that starts the
// system timer; its WM_TIMER messages come back through WndProc to Timer and OnTimer. The shape
// owns its pen and brush and listens to their change events, so an edit of either invalidates the
// control, and Paint copies both to the canvas again.
LUMIVO_PUBLISHED(TTimer) {
  p.Bool(u"Enabled", &TTimer::Enabled, &TTimer::SetEnabled).Default(true)
   .Int(u"Interval", &TTimer::Interval, &TTimer::SetInterval).Default(1000)
   .Event(u"OnTimer", &TTimer::OnTimer);
}

TTimer::TTimer(TComponent* owner) : TComponent(owner) {
  window_ = AllocateHWnd([this](TMessage& m) { WndProc(m); });
  UpdateTimer();
}

TTimer::~TTimer() {
  enabled_ = false;
  if (window_) {
    KillTimer(window_, 1);
    DeallocateHWnd(window_);
  }
}

void TTimer::SetEnabled(bool value) {
  if (enabled_ == value) return;
  enabled_ = value;
  UpdateTimer();
}

void TTimer::SetInterval(Cardinal value) {
  if (interval_ == value) return;
  interval_ = value;
  UpdateTimer();
}

void TTimer::Loaded() {
  TComponent::Loaded();
  UpdateTimer();
}

// Stops a running timer before starting it again, so a new interval counts from now. running_ is
// cleared before SetTimer can fail, which leaves a timer that could not start marked as stopped.
// Nothing starts while csLoading is set; Loaded calls here again with the final values.
void TTimer::UpdateTimer() {
  if (running_) KillTimer(window_, 1);
  running_ = false;
  if (ComponentState().Contains(csLoading) || !enabled_ || interval_ == 0 || !window_) return;
  if (SetTimer(window_, 1, interval_, nullptr) == 0) throw EOutOfResources(u"Not enough timers available");
  running_ = true;
}

void TTimer::Timer() {
  if (OnTimer) OnTimer(this);
}

void TTimer::WndProc(TMessage& message) {
  if (message.Msg == WM_TIMER) {
    try {
      Timer();
    } catch (...) {
      // With an Application the exception is reported here and the timer keeps ticking; without
      // one it goes on to the caller.
      if (Application) Application->HandleException(this);
      else throw;
    }
    return;
  }
  message.Result = DefWindowProc(window_, message.Msg, message.WParam, message.LParam);
}

// ---- TShape ------------------------------------------------------------------------------------------------
namespace {
// In the order of TShapeType, from stRectangle to stCircle.
const char16_t* const kShapeNames[] = {u"stRectangle", u"stSquare", u"stRoundRect",
                                       u"stRoundSquare", u"stEllipse", u"stCircle"};
}  // namespace

const TEnumTypeInfo ShapeTypeInfo(u"TShapeType", kShapeNames);

LUMIVO_PUBLISHED(TShape) {
  p.Object(u"Brush", &TShape::Brush)
   .Object(u"Pen", &TShape::Pen)
   .Enum(u"Shape", ShapeTypeInfo, &TShape::Shape, &TShape::SetShape).Default(stRectangle);
}

TShape::TShape(TComponent* owner)
    : TGraphicControl(owner), pen_(std::make_unique<TPen>()), brush_(std::make_unique<TBrush>()) {
  TControlStyle style = ControlStyle();
  style.Include(csReplicatable);
  SetControlStyle(style);
  SetBounds(Left(), Top(), 65, 65);
  pen_->OnChange = [this](TObject*) { Invalidate(); };
  brush_->OnChange = [this](TObject*) { Invalidate(); };
}

TShape::~TShape() {
  // The handlers capture this, so they come off before the members are torn down.
  pen_->OnChange = nullptr;
  brush_->OnChange = nullptr;
}

void TShape::SetShape(TShapeType value) {
  if (value == shape_) return;
  shape_ = value;
  Invalidate();
}

void TShape::Paint() {
  TCanvas* c = Canvas();
  c->Pen()->Assign(pen_.get());
  c->Brush()->Assign(brush_.get());
  // The outline stays inside the control: half the pen on each side of the edge.
  const int pw = pen_->Width();
  int x = pw / 2, y = x;
  int w = Width() - pw + 1, h = Height() - pw + 1;
  // A 3-pixel pen on a 65-pixel control gives x = 1 and w = 63, a rectangle from 1 to 64. A pen of
  // width 0 would give w = 66, one too many, hence the step back to 65.
  if (pw == 0) {
    --w;
    --h;
  }
  if (w < h && (shape_ == stSquare || shape_ == stRoundSquare || shape_ == stCircle)) {
    // The square shapes take the shorter side and are centred on the longer: 100 x 60 becomes 60 x
    // 60 at x + 20.
    y += (h - w) / 2;
    h = w;
  } else if (h < w && (shape_ == stSquare || shape_ == stRoundSquare || shape_ == stCircle)) {
    x += (w - h) / 2;
    w = h;
  }
  switch (shape_) {
    case stRectangle:
    case stSquare: c->Rectangle(TRect(x, y, x + w, y + h)); break;
    case stRoundRect:
    case stRoundSquare: {
      const int r = (w < h ? w : h) / 4;
      c->RoundRect(TRect(x, y, x + w, y + h), r, r);
      break;
    }
    case stEllipse:
    case stCircle: c->Ellipse(TRect(x, y, x + w, y + h)); break;
  }
}
