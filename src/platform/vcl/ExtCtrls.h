#pragma once
// Timers of the control library: OnTimer every Interval milliseconds through
// the thread's message loop (the message clock's time). Shapes: a
// rectangle, square, rounded one, ellipse or circle drawn with the shape's
// own pen and brush (a change of either repaints it).
//
// The splitter (TCustomSplitter): a thin bar aligned to a side of its parent
// that sizes the control next to it (the neighbour: the visible, enabled
// control aligned before it on the same side). Dragging it shows where the
// edge goes (ResizeStyle: an inverted line or checker pattern on the
// parent's window, or the neighbour resized live) and sizes the neighbour
// on release, within MinSize and what the other aligned controls leave; a
// size at or below MinSize snaps to 0 (AutoSnap). OnCanResize may refuse or
// change a size; Esc in the focused control ends the drag unchanged. A
// plain click (no movement) collapses the neighbour, and the next one
// restores the size it had (ClickSnap). The bar shows the sizing cursor of
// its axis while it keeps a sizing cursor.
//
// Main thread only. The line is drawn on a device context of the parent's
// window taken and released for each stroke; the neighbour and the focused
// control are only held while a drag runs (freeing either ends it).
#include <functional>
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

// ---- Splitters ---------------------------------------------------------------------------------------------
enum TResizeStyle { rsNone, rsLine, rsUpdate, rsPattern };
extern const TEnumTypeInfo ResizeStyleTypeInfo;

// The neighbour is about to get NewSize; Accept false refuses, NewSize may change.
using TSplitterCanResizeEvent = std::function<void(TObject* sender, int& newSize, bool& accept)>;

class TCustomSplitter : public TGraphicControl {
  LUMIVO_CLASS(TCustomSplitter, TGraphicControl)

public:
  // alLeft, 3 x 100, crHSplit, AutoSnap, ClickSnap, MinSize 30, rsPattern, transparent.
  explicit TCustomSplitter(TComponent* owner);
  ~TCustomSplitter() override;

  bool AutoSnap() const { return autoSnap_; }
  void SetAutoSnap(bool value) { autoSnap_ = value; }
  bool ClickSnap() const { return clickSnap_; }
  void SetClickSnap(bool value) { clickSnap_ = value; }
  bool Beveled() const { return beveled_; }
  void SetBeveled(bool value);
  // At least 1.
  Integer MinSize() const { return minSize_; }
  void SetMinSize(Integer value) { minSize_ = value < 1 ? 1 : value; }
  TResizeStyle ResizeStyle() const { return resizeStyle_; }
  void SetResizeStyle(TResizeStyle value) { resizeStyle_ = value; }
  // The background is left to the parent; otherwise filled with Color.
  bool Transparent() const { return !ControlStyle().Contains(csOpaque); }
  void SetTransparent(bool value);

  // The neighbour being sized; nil outside a drag.
  TControl* SizedControl() const { return control_; }
  bool LineVisible() const { return lineVisible_; }
  // The neighbour's size last applied (-1 before the first drag).
  int OldSize() const { return oldSize_; }

  // Hides the control's own resize event: this one asks about the neighbour.
  TSplitterCanResizeEvent OnCanResize;
  TNotifyEvent OnMoved;
  TNotifyEvent OnPaint;

protected:
  // Runs OnCanResize (accepting by default).
  virtual bool DoCanResize(int& newSize);
  // False for the size the neighbour has; otherwise DoCanResize, and an
  // accepted size at or below MinSize becomes 0 with AutoSnap (unless the
  // neighbour is collapsed already, so it can be dragged out again).
  virtual bool CanResize(int& newSize);
  using TGraphicControl::CanResize;
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  // The sizing cursor follows the axis of the alignment.
  void RequestAlign() override;
  void Notification(TComponent* component, TOperation operation) override;
  // The control next to the splitter on its aligned side; nil when none.
  TControl* FindControl();
  // Ends a drag: the line erased, the focused control's keys given back,
  // OnMoved.
  void StopSizing();
  // Repaints the bar at once, with the line kept over it during a drag.
  void RepaintUnderLine();

private:
  void CalcSplitSize(int x, int y, int& newSize, int& split);
  void ApplySize();
  void DrawLine();
  void FocusKeyDown(TObject* sender, Word& key, TShiftState shift);
  int NeighbourSize() const;

  bool autoSnap_ = true;
  bool clickSnap_ = true;
  bool beveled_ = false;
  Integer minSize_ = 30;
  TResizeStyle resizeStyle_ = rsPattern;
  TControl* control_ = nullptr;
  TPoint downPos_;
  int maxSize_ = 0;
  int newSize_ = 0;
  int oldSize_ = -1;
  int savedSize_ = 0;
  int split_ = 0;
  bool moved_ = false;
  bool lineVisible_ = false;
  HBRUSH patternBrush_ = nullptr;
  TWinControl* activeControl_ = nullptr;
  TKeyEvent oldKeyDown_;
};
