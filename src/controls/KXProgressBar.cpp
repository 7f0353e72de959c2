// The skinned progress bar.
#include "controls/KXProgressBar.h"

#include <cstdlib>

#include "skin/KXCommon.h"
#include "platform/rtl/TypInfo.h"

// Holds a value within a range and limits how often its changes repaint the bar. The range and
// position setters adjust, store and then call DoChange, while Paint only hands the stored values
// to DrawSkinProgressBar. SetPosition measures the distance from the last value that caused a
// repaint against a step that UpdateRepaintStep derives from width and range. ApplySkin finds the
// part again whenever the skin or its name may have changed.
LUMIVO_PUBLISHED(TKXProgressBar) {
  p.Str(u"SkinName", &TKXProgressBar::SkinName, &TKXProgressBar::SetSkinName)
       .Stored([](TKXProgressBar* bar) { return bar->SkinName() != u"ProgressBar"; })
   .Int(u"Max", &TKXProgressBar::Max, &TKXProgressBar::SetMax).Default(100)
   .Int(u"Min", &TKXProgressBar::Min, &TKXProgressBar::SetMin).Default(0)
   .Int(u"Position", &TKXProgressBar::Position, &TKXProgressBar::SetPosition)
   .Bool(u"Transparent", &TKXProgressBar::Transparent, &TKXProgressBar::SetTransparent).Default(true)
   .Bool(u"ShowPercent", &TKXProgressBar::ShowPercent, &TKXProgressBar::SetShowPercent).Default(false)
   .Event(u"OnChange", &TKXProgressBar::OnChange);
}

LUMIVO_MESSAGE_MAP(TKXProgressBar) { m.On(CM_SKINCHANGED, &TKXProgressBar::CMSkinChanged); }

TKXProgressBar::TKXProgressBar(TComponent* owner) : TGraphicControl(owner) {
  skin_.Init(this);
  skin_.SetSkinText(u"ProgressBar");
  TControlStyle style = ControlStyle();
  style.Exclude(csOpaque);
  SetControlStyle(style);
  ApplySkin();
  SetBounds(0, 0, 200, 16);
}

TKXProgressBar::~TKXProgressBar() { skin_.Done(); }

void TKXProgressBar::ApplySkin() {
  skin_.UpdatePart();
  if (skin_.Part) {
    skin_.ApplyToControl(this);
    // When a part is found, its transparency replaces whatever Transparent was set to before.
    SetTransparent(skin_.Part->IsTransparent());
  }
  Invalidate();
}

void TKXProgressBar::SetSkinName(const TSkinName& value) {
  if (value == skin_.GetSkinText()) return;
  skin_.SetSkinText(value);
  // The old name's part is dropped first, so the lookup starts without one.
  skin_.Part = nullptr;
  ApplySkin();
}

void TKXProgressBar::DoChange() {
  if (OnChange) OnChange(this);
}

void TKXProgressBar::SetMax(Integer value) {
  if (value <= min_) value = min_ + 1;
  if (max_ == value) return;
  max_ = value;
  if (position_ > max_) position_ = max_;
  UpdateRepaintStep();
  Invalidate();
  DoChange();
}

void TKXProgressBar::SetMin(Integer value) {
  if (min_ == value) return;
  min_ = value;
  if (position_ < min_) position_ = min_;
  UpdateRepaintStep();
  Invalidate();
  DoChange();
}

void TKXProgressBar::SetPosition(Integer value) {
  if (value < min_) value = min_;
  if (value > max_) value = max_;
  if (position_ == value) return;
  position_ = value;
  // paintedPosition_ moves only with a repaint, so small moves add up instead of getting lost.
  // With 0..1000 on 200 pixels the step is 5: after a repaint at 100, 104 is only stored and 105
  // repaints.
  if (value == 0 || value == max_ || std::abs(static_cast<long long>(value) - paintedPosition_) >= repaintStep_) {
    paintedPosition_ = value;
    Invalidate();
  }
  DoChange();
}

void TKXProgressBar::SetTransparent(bool value) {
  if (transparent_ == value) return;
  transparent_ = value;
  ApplyTransparentStyle(this, value, false);
  Invalidate();
}

void TKXProgressBar::SetShowPercent(bool value) { SetAndInvalidate(this, showPercent_, value); }

// One pixel's worth of value, kept up to date with the width and the range;
// a bar without width repaints on every change.
void TKXProgressBar::UpdateRepaintStep() {
  const int width = ClientWidth();
  // Widened before the subtraction, so a range wider than Integer does not overflow; the absolute
  // value covers Min above Max. A range of 100 on 200 pixels divides to 0 and becomes a step of 1.
  const long long range = std::llabs(static_cast<long long>(max_) - min_);
  const long long step = width > 0 ? range / width : 0;
  repaintStep_ = step > 0 ? static_cast<Integer>(step) : 1;
}

void TKXProgressBar::Resize() {
  TGraphicControl::Resize();
  UpdateRepaintStep();
  Invalidate();
}

void TKXProgressBar::Loaded() {
  TGraphicControl::Loaded();
  ApplySkin();
}

void TKXProgressBar::Paint() {
  DrawSkinProgressBar(Canvas(), ClientRect(), skin_.Part, position_, min_, max_, showPercent_);
}

void TKXProgressBar::CMSkinChanged(TMessage& m) {
  DefaultHandler(m);
  ApplySkin();
}

namespace {
const TClassRegistration registration{TKXProgressBar::StaticClass()};
}  // namespace
