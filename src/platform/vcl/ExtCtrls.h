#pragma once
// Timers of the control library: OnTimer every Interval milliseconds through
// the thread's message loop (the message clock's time). Shapes: a
// rectangle, square, rounded one, ellipse or circle drawn with the shape's
// own pen and brush (a change of either repaints it).
#include <memory>

#include "platform/rtl/Classes.h"
#include "platform/user/Windows.h"
#include "platform/vcl/Component.h"
#include "platform/vcl/Controls.h"

class TTimer : public TComponent {
  LUMIVO_CLASS(TTimer, TComponent)

public:
  explicit TTimer(TComponent* owner);
  ~TTimer() override;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  // Milliseconds; 0 stops the timer.
  Cardinal Interval() const { return interval_; }
  void SetInterval(Cardinal value);

  TNotifyEvent OnTimer;

protected:
  virtual void Timer();
  void Loaded() override;

private:
  void UpdateTimer();
  void WndProc(TMessage& message);
  HWND window_ = nullptr;
  bool enabled_ = true;
  Cardinal interval_ = 1000;
  bool running_ = false;
};

// ---- Shapes ------------------------------------------------------------------------------------------------
enum TShapeType { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };
extern const TEnumTypeInfo ShapeTypeInfo;

class TShape : public TGraphicControl {
  LUMIVO_CLASS(TShape, TGraphicControl)

public:
  // 65 x 65, a white rectangle with a black 1-pixel outline.
  explicit TShape(TComponent* owner);
  ~TShape() override;

  TBrush* Brush() const { return brush_.get(); }
  void SetBrush(TBrush* value) { brush_->Assign(value); }
  TPen* Pen() const { return pen_.get(); }
  void SetPen(TPen* value) { pen_->Assign(value); }
  TShapeType Shape() const { return shape_; }
  void SetShape(TShapeType value);

protected:
  void Paint() override;

private:
  std::unique_ptr<TPen> pen_;
  std::unique_ptr<TBrush> brush_;
  TShapeType shape_ = stRectangle;
};
