#pragma once
// The zoomable picture viewer (TKXImage): a picture drawn at Zoom percent
// of its size, centred where it is smaller than the view, and panned by
// dragging with any mouse button where it is larger. Panning moves the
// window's pixels (ScrollWindowEx) and paints only the uncovered strips; a
// zoom keeps the picture point under the view's centre in the centre.
//
// ZoomedWidth/ZoomedHeight: the picture's size at the zoom; ScrollX/ScrollY:
// the zoomed picture's pixels hidden at the left and top, within
// 0..MaxScrollX/MaxScrollY. The metrics follow the window's size and need a
// handle (without one they stay as they were).
//
// While the picture is larger than the view the pointer is the open hand
// (the program's cursor "ImageHandleUp"), the closed hand ("ImageHandleDown")
// while dragging, unless the control or the screen sets a cursor of its own.
//
// Main thread only. The picture is owned; the two cursors are the program's
// and live as long as it.
#include <memory>

#include "platform/vcl/Controls.h"

class TKXImage : public TCustomControl {
  LUMIVO_CLASS(TKXImage, TCustomControl)
  LUMIVO_MESSAGES(TKXImage)

public:
  // 105 x 105, Zoom 100.
  explicit TKXImage(TComponent* owner);
  ~TKXImage() override;

  TPicture* Picture() const { return picture_.get(); }
  void SetPicture(TPicture* value);  // copies
  double Zoom() const { return zoom_; }
  // Percent; keeps the view's centre (see above). OnZoomChange follows.
  void SetZoom(double value);
  bool Center() const { return center_; }
  void SetCenter(bool value);
  // Stored for form files; the drawing follows Zoom alone.
  bool Stretch() const { return stretch_; }
  void SetStretch(bool value);
  bool Proportional() const { return proportional_; }
  void SetProportional(bool value);
  // Handed to the graphic (icons keep their own).
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool value);

  int ZoomedWidth() const { return zoomedWidth_; }
  int ZoomedHeight() const { return zoomedHeight_; }
  int ScrollX() const { return scrollX_; }
  int ScrollY() const { return scrollY_; }
  int MaxScrollX() const { return maxScrollX_; }
  int MaxScrollY() const { return maxScrollY_; }
  bool Dragging() const { return dragging_; }
  // Where the zoomed picture lies in the content (before scrolling).
  TRect PictureRect();

  // Moves the view by dx, dy pixels, kept within the picture; the visible
  // rest is moved on the screen, the uncovered strips repainted at once.
  void ScrollBy(int dx, int dy);

  TNotifyEvent OnScroll;
  TNotifyEvent OnZoomChange;

protected:
  virtual void DoScroll();
  virtual void DoZoomChange();
  void Paint() override;
  void CreateWnd() override;
  void Resize() override;
  bool CanAutoSize(int& newWidth, int& newHeight) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void WMSetCursor(TMessage& m);
  void WMPrint(TMessage& m);

private:
  void PictureChanged(TObject* sender);
  void UpdateZoomMetrics();
  void UpdateCursor();
  bool LargerThanView();

  std::unique_ptr<TPicture> picture_;
  double zoom_ = 100.0;
  bool center_ = false;
  bool stretch_ = false;
  bool proportional_ = false;
  bool transparent_ = false;
  int zoomedWidth_ = 0, zoomedHeight_ = 0;
  int scrollX_ = 0, scrollY_ = 0;
  int maxScrollX_ = 0, maxScrollY_ = 0;
  bool dragging_ = false;
  int pressScrollX_ = 0, pressScrollY_ = 0;
  TPoint pressPoint_;
  int stretchMode_;
  bool drawing_ = false;
};
