#pragma once
// The horizontal slider of the program (TKXVideoTrackBar): the play-position
// bars of the players, the trim bars of the clip editors (a position plus a
// cut range with two draggable markers) and the value sliders of the effect,
// volume and zoom panels. A windowless control painted from a skin item
// ("VideoTrackBar" by default; "PlayTrackBar" and "VolumeTrackBar" are
// other looks): part 0 the bar (state 0 track, state 1 fill; its Position
// places bar and ticks), part 1 the thumb, parts 2 and 3 the cut-start and
// cut-end markers (their Position: X left margin, X2 right margin, Y top,
// Width and Height of the piece).
//
// Positions are plain integers in the caller's unit. Pixel arithmetic is
// done in 64 bits, so long clips on wide bars do not overflow; an empty
// range (Max = Min) or a bar too narrow for its thumb puts the pieces at
// their left margin and maps every x to Min.
//
// Main thread only. The skin parts belong to the engine; they are looked up
// again on a skin change and when SkinName changes.
#include "skin/KXSkinEngine.h"
#include "platform/vcl/Controls.h"

enum TCutPointer { cpCutStart, cpCutEnd };
enum TTickStyle { tkStandard, tkOwnerDraw };
extern const TEnumTypeInfo TickStyleTypeInfo;

class TKXVideoTrackBar;
using TCutChangeEvent = std::function<void(TKXVideoTrackBar* sender, TCutPointer cutPointer)>;
// Whether the tick of value `index` at `location` (its top) is drawn.
using TDrawTickEvent =
    std::function<bool(TKXVideoTrackBar* sender, const TPoint& location, int maxTickHeight, int index)>;

class TKXVideoTrackBar : public TGraphicControl {
  LUMIVO_CLASS(TKXVideoTrackBar, TGraphicControl)
  LUMIVO_MESSAGES(TKXVideoTrackBar)

public:
  // 360 x 24, range 0..100.
  explicit TKXVideoTrackBar(TComponent* owner);

  TSkinName SkinName() const { return skinName_; }
  void SetSkinName(const TSkinName& value);

  // Min <= CutStartPos <= CutEndPos <= Max and Min <= Position <= Max (within
  // the cut range with CutRangeSlide) are kept by the setters; a new range
  // re-applies Position, so a clip fires OnChanging.
  int Min() const { return min_; }
  void SetMin(int value);
  int Max() const { return max_; }
  void SetMax(int value);
  int Position() const { return position_; }
  // Fires OnChanging when the clipped value differs; never OnChange.
  void SetPosition(int value);
  int CutStartPos() const { return cutStart_; }
  void SetCutStartPos(int value);
  int CutEndPos() const { return cutEnd_; }
  void SetCutEndPos(int value);
  bool CutRangeSlide() const { return cutRangeSlide_; }
  void SetCutRangeSlide(bool value);
  bool ShowCuts() const { return showCuts_; }
  void SetShowCuts(bool value);
  bool ShowTicks() const { return showTicks_; }
  void SetShowTicks(bool value);
  bool SlideVisible() const { return slideVisible_; }
  void SetSlideVisible(bool value);
  TTickStyle TickStyle() const { return tickStyle_; }
  void SetTickStyle(TTickStyle value);
  TColor TickColor() const { return tickColor_; }
  void SetTickColor(TColor value);
  TColor CutRangeColor() const { return cutRangeColor_; }
  void SetCutRangeColor(TColor value);
  int TickStep() const { return tickStep_; }
  void SetTickStep(int value);  // only positive steps are taken

  // Geometry (client coordinates), exposed for the editors and tests.
  TRect ThumbRect() const;
  TRect CutRect(TCutPointer which) const;
  // The value under x for the thumb (centred on the pointer) and for a marker.
  int ValueAtX(int x) const;
  int CutValueAtX(TCutPointer which, int x) const;
  // The values that get a tick (the multiples of TickStep in Min..Max), in
  // order; with tkOwnerDraw, OnDrawTick may still skip some.
  std::vector<int> TickValues() const;

  bool ThumbHot() const { return thumbHot_; }
  bool ThumbDragging() const { return thumbDragging_; }
  bool CutDragging(TCutPointer which) const { return which == cpCutStart ? cutStartDragging_ : cutEndDragging_; }
  TSkinItemPart* SkinPart(int index) const { return index >= 0 && index < 4 ? parts_[index] : nullptr; }

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;
  TCutChangeEvent OnCutRangeChange;
  TCutChangeEvent OnCutRangeChanging;
  TNotifyEvent OnTrackButtonUp;
  TNotifyEvent OnTrackButtonDown;
  TNotifyEvent OnCutButtonDown;
  TNotifyEvent OnCutButtonUp;
  TDrawTickEvent OnDrawTick;
  // Drops every handler above: an owner going away before the bar calls
  // this so nothing of the bar calls back into it.
  void ClearEvents();

protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void CMMouseLeave(TMessage& m);
  void CMSkinChanged(TMessage& m);

private:
  void LoadSkin();
  void DrawTicks(TCanvas* canvas);
  void SetFlag(bool& flag, bool value);

  TSkinItemPart* parts_[4] = {};  // bar, thumb, cut start, cut end
  TSkinName skinName_ = u"VideoTrackBar";
  int min_ = 0, max_ = 100, position_ = 0, cutStart_ = 0, cutEnd_ = 0;
  int dragStartCut_ = 0, dragEndCut_ = 0;
  bool showCuts_ = false, showTicks_ = false;
  bool thumbHot_ = false, thumbDragging_ = false, cutStartDragging_ = false, cutEndDragging_ = false;
  TColor cutRangeColor_ = clBlue, tickColor_ = clBtnShadow;
  int tickStep_ = 1;
  TTickStyle tickStyle_ = tkStandard;
  bool cutStartHot_ = false, cutEndHot_ = false;
  bool slideVisible_ = true, cutRangeSlide_ = false;
};
