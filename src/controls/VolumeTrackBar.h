#pragma once
// The vertical volume slider of the pop-up volume panels (TNVVolumTrackBar):
// a bar that fills from the bottom up to the value and a thumb dragged up
// and down. A windowless control painted from the skin item
// "NVVolumTrackBar": part 0 the bar (state 0 background, state 1 fill),
// part 1 the thumb (its Position: X left, Y top margin, Y2 bottom margin,
// Width, Height). An empty range (Max = Min) keeps the thumb at the bottom
// and maps every y to Min. Main thread only.
#include "skin/KXSkinEngine.h"
#include "platform/vcl/Controls.h"

class TCustomVolumeTrackBar : public TGraphicControl {
  LUMIVO_CLASS(TCustomVolumeTrackBar, TGraphicControl)

public:
  // 40 x 100, range 0..100.
  explicit TCustomVolumeTrackBar(TComponent* owner);

  // Stored as given: the position is not clipped again until the next write or drag.
  int Min() const { return min_; }
  void SetMin(int value) { min_ = value; }
  int Max() const { return max_; }
  void SetMax(int value) { max_ = value; }
  int Position() const { return position_; }
  // Clipped to Min..Max; a change fires OnChanging (never OnChange).
  void SetPosition(int value);
  TSkinName SkinName() const { return skinName_; }
  void SetSkinName(const TSkinName& value);

  // The value under y (Max above the control, Min below it).
  int ValueAtY(int y) const;
  TRect ThumbRect() const;
  bool Dragging() const { return dragging_; }

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;
  TNotifyEvent OnTrackButtonDown;
  TNotifyEvent OnTrackButtonUp;

protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

private:
  void LoadSkin();

  TSkinItemPart* bar_ = nullptr;
  TSkinItemPart* thumb_ = nullptr;
  TSkinName skinName_ = u"NVVolumTrackBar";
  int max_ = 100, min_ = 0, position_ = 0;
  bool dragging_ = false, hot_ = false;
};

class TNVVolumTrackBar : public TCustomVolumeTrackBar {
  LUMIVO_CLASS(TNVVolumTrackBar, TCustomVolumeTrackBar)

public:
  using TCustomVolumeTrackBar::TCustomVolumeTrackBar;
};
