#pragma once
// The skinned progress bar: a value between Min and Max drawn with the first
// two states of a skin part ("ProgressBar": the empty track and the filled
// bar), optionally with the percentage. Progress dialogs set Position very
// often, so the bar repaints only when the position moved by at least one
// pixel's worth of value (and always at 0 and at Max).
//
// Main thread only. The part belongs to the skin engine and is looked up
// again on Loaded, after every skin change and when SkinName changes.
#include "skin/KXSkinEngine.h"
#include "platform/vcl/Controls.h"

class TKXProgressBar : public TGraphicControl {
  LUMIVO_CLASS(TKXProgressBar, TGraphicControl)
  LUMIVO_MESSAGES(TKXProgressBar)

public:
  explicit TKXProgressBar(TComponent* owner);
  ~TKXProgressBar() override;

  TSkinName SkinName() const { return skin_.GetSkinText(); }
  void SetSkinName(const TSkinName& value);
  TSkinItemPart* SkinPart() const { return skin_.Part; }
  // A value not above Min becomes Min + 1; Position follows it down.
  Integer Max() const { return max_; }
  void SetMax(Integer value);
  // May go above Max; Position follows it up.
  Integer Min() const { return min_; }
  void SetMin(Integer value);
  // Kept within Min..Max; OnChange on every change.
  Integer Position() const { return position_; }
  void SetPosition(Integer value);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool value);
  bool ShowPercent() const { return showPercent_; }
  void SetShowPercent(bool value);
  TNotifyEvent OnChange;

  // Value units per pixel of width, at least 1.
  Integer RepaintStep() const { return repaintStep_; }

protected:
  void Loaded() override;
  void Paint() override;
  void Resize() override;
  virtual void ApplySkin();
  void CMSkinChanged(TMessage& m);

private:
  void UpdateRepaintStep();
  // OnChange (not the control's own Changed, which tells the parent).
  void DoChange();

  TControlSkinPart skin_;
  Integer max_ = 100;
  Integer min_ = 0;
  Integer position_ = 0;
  bool transparent_ = true;
  bool showPercent_ = false;
  Integer repaintStep_ = 0;
  Integer paintedPosition_ = 0;
};
