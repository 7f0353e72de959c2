// The skinned horizontal slider with an optional cut range.
#include "controls/KXTrackBar.h"

#include <algorithm>

#include "skin/KXCommon.h"
#include "core/AppMessages.h"
#include "platform/rtl/TypInfo.h"

namespace {
// Draws a horizontal slider from four skin parts and turns mouse positions into values, with an
// optional pair of cut markers. The range and cut setters refuse or limit their input, repaint,
// and pass the position through SetPosition again so that it follows the new bounds. PieceRect
// maps a value to pixels for both painting and hit testing, while ValueAtX and CutValueAtX map
// pixels back during a drag. The mouse handlers keep hot and dragging flags that Paint reads to
// pick each piece's look. OnChanging reports position changes as they happen, OnChange the end of
// a thumb drag.
const char16_t* const kTickStyleNames[] = {u"tkStandard", u"tkOwnerDraw"};

// Round(numerator / denominator) with the platform's halves-to-even, the
// product already taken in 64 bits; 0 for an empty denominator.
Int64 RoundDiv(Int64 numerator, Int64 denominator) {
  if (denominator == 0) return 0;
  return Round(static_cast<double>(numerator) / static_cast<double>(denominator));
}

// Clamping happens in 64 bits before the cast, so a large v cannot wrap; lo must not exceed hi.
int ClampToInt(Int64 v, int lo, int hi) { return static_cast<int>(std::clamp<Int64>(v, lo, hi)); }
}  // namespace

const TEnumTypeInfo TickStyleTypeInfo(u"TTickStyle", kTickStyleNames);

LUMIVO_PUBLISHED(TKXVideoTrackBar) {
  p.Str(u"SkinName", &TKXVideoTrackBar::SkinName, &TKXVideoTrackBar::SetSkinName)
       .Stored([](TKXVideoTrackBar* t) { return t->SkinName() != u"VideoTrackBar"; })
   .Int(u"Min", &TKXVideoTrackBar::Min, &TKXVideoTrackBar::SetMin).Default(0)
   .Int(u"Max", &TKXVideoTrackBar::Max, &TKXVideoTrackBar::SetMax).Default(100)
   .Int(u"Position", &TKXVideoTrackBar::Position, &TKXVideoTrackBar::SetPosition).Default(0)
   .Bool(u"SlideVisible", &TKXVideoTrackBar::SlideVisible, &TKXVideoTrackBar::SetSlideVisible).Default(true)
   .Bool(u"CutRangeSlide", &TKXVideoTrackBar::CutRangeSlide, &TKXVideoTrackBar::SetCutRangeSlide).Default(false)
   .Bool(u"ShowCuts", &TKXVideoTrackBar::ShowCuts, &TKXVideoTrackBar::SetShowCuts).Default(false)
   .Int(u"CutStartPos", &TKXVideoTrackBar::CutStartPos, &TKXVideoTrackBar::SetCutStartPos).Default(0)
   .Int(u"CutEndPos", &TKXVideoTrackBar::CutEndPos, &TKXVideoTrackBar::SetCutEndPos).Default(0)
   .Int(u"CutRangeColor", &TKXVideoTrackBar::CutRangeColor, &TKXVideoTrackBar::SetCutRangeColor)
       .Type(ColorTypeInfo).Default(clBlue)
   .Bool(u"ShowTicks", &TKXVideoTrackBar::ShowTicks, &TKXVideoTrackBar::SetShowTicks).Default(false)
   .Enum(u"TickStyle", TickStyleTypeInfo, &TKXVideoTrackBar::TickStyle, &TKXVideoTrackBar::SetTickStyle)
       .Default(tkStandard)
   .Int(u"TickColor", &TKXVideoTrackBar::TickColor, &TKXVideoTrackBar::SetTickColor).Type(ColorTypeInfo)
       .Default(clBtnShadow)
   .Int(u"TickStep", &TKXVideoTrackBar::TickStep, &TKXVideoTrackBar::SetTickStep).Default(1)
   .Event(u"OnChange", &TKXVideoTrackBar::OnChange)
   .Event(u"OnChanging", &TKXVideoTrackBar::OnChanging)
   .Event(u"OnCutRangeChange", &TKXVideoTrackBar::OnCutRangeChange)
   .Event(u"OnCutRangeChanging", &TKXVideoTrackBar::OnCutRangeChanging)
   .Event(u"OnTrackButtonUp", &TKXVideoTrackBar::OnTrackButtonUp)
   .Event(u"OnTrackButtonDown", &TKXVideoTrackBar::OnTrackButtonDown)
   .Event(u"OnCutButtonDown", &TKXVideoTrackBar::OnCutButtonDown)
   .Event(u"OnCutButtonUp", &TKXVideoTrackBar::OnCutButtonUp)
   .Event(u"OnDrawTick", &TKXVideoTrackBar::OnDrawTick);
}

LUMIVO_MESSAGE_MAP(TKXVideoTrackBar) {
  m.On(CM_MOUSELEAVE, &TKXVideoTrackBar::CMMouseLeave).On(CM_SKINCHANGED, &TKXVideoTrackBar::CMSkinChanged);
}

TKXVideoTrackBar::TKXVideoTrackBar(TComponent* owner) : TGraphicControl(owner) {
  TControlStyle style = ControlStyle();
  // Capture keeps mouse moves coming while a button is held, even outside the control, which the
  // drags rely on. Without csOpaque the background behind the skin parts is painted too.
  style.Include(csCaptureMouse);
  style.Exclude(csOpaque);
  SetControlStyle(style);
  SetBounds(Left(), Top(), 360, 24);
  LoadSkin();
}

void TKXVideoTrackBar::LoadSkin() {
  TSkinItem* item = SkinEngine ? SkinEngine->GetItem(skinName_) : nullptr;
  // The indexes are fixed: 0 is the bar, 1 the thumb, 2 the start cut and 3 the end cut. With no
  // engine or no such item all four become null, so the code using a part has to test it first.
  for (int i = 0; i < 4; ++i) parts_[i] = item ? item->GetPartByIndex(i) : nullptr;
  Invalidate();
}

void TKXVideoTrackBar::SetSkinName(const TSkinName& value) {
  if (value == skinName_) return;
  skinName_ = value;
  LoadSkin();
}

void TKXVideoTrackBar::CMSkinChanged(TMessage& m) {
  InheritedMessage(m);
  // The parts point into the skin item, so they are fetched again whenever the skin changes.
  LoadSkin();
}

// ---- Values ----------------------------------------------------------------------------------------------

void TKXVideoTrackBar::SetMin(int value) {
  // A minimum above the current maximum is ignored, which keeps min_ <= max_ for the clamps. To
  // move 0..100 to 200..300, set Max first; setting Min to 200 first would do nothing.
  if (value > max_ || value == min_) return;
  min_ = value;
  if (cutStart_ < value) cutStart_ = value;
  Invalidate();
  // Passing the old position through again pulls it into the new range, and OnChanging fires only
  // if it moved.
  SetPosition(position_);
}

void TKXVideoTrackBar::SetMax(int value) {
  if (value < min_ || value == max_) return;
  max_ = value;
  if (cutEnd_ > value) cutEnd_ = value;
  Invalidate();
  SetPosition(position_);
}

void TKXVideoTrackBar::SetPosition(int value) {
  // The full range applies first, then the cuts if the slide is bound to them: with cuts at 20 and
  // 60, a request for 75 ends at 60.
  value = std::clamp(value, min_, max_);
  if (cutRangeSlide_) value = std::min(std::max(value, cutStart_), cutEnd_);
  if (value == position_) return;
  position_ = value;
  Invalidate();
  // This fires for changes made by code as well as by dragging, so a handler that sets Position
  // re-enters here; the equality test above ends the recursion once the value settles.
  if (OnChanging) OnChanging(this);
}

void TKXVideoTrackBar::SetCutStartPos(int value) {
  // The start cut stops at the end cut instead of pushing it, so 80 with the end at 60 becomes 60.
  // A value below Min is refused, not raised to it.
  value = std::min(value, cutEnd_);
  if (value < min_ || value == cutStart_) return;
  cutStart_ = value;
  Invalidate();
  SetPosition(position_);
  // The position has already been fitted to the new cut, so OnChanging, if it fires, comes before
  // this event.
  if (OnCutRangeChanging) OnCutRangeChanging(this, cpCutStart);
}

void TKXVideoTrackBar::SetCutEndPos(int value) {
  // Mirror of the start cut: it cannot go below cutStart_, and a value above Max is refused.
  value = std::max(value, cutStart_);
  if (value > max_ || value == cutEnd_) return;
  cutEnd_ = value;
  Invalidate();
  SetPosition(position_);
  if (OnCutRangeChanging) OnCutRangeChanging(this, cpCutEnd);
}

void TKXVideoTrackBar::SetCutRangeSlide(bool value) {
  cutRangeSlide_ = value;
  // Turning the limit on may move the position into the cuts at once; turning it off leaves the
  // position where it is.
  SetPosition(position_);
}

void TKXVideoTrackBar::SetShowCuts(bool value) {
  if (value == showCuts_) return;
  showCuts_ = value;
  Invalidate();
}

void TKXVideoTrackBar::SetShowTicks(bool value) {
  if (value == showTicks_) return;
  showTicks_ = value;
  Invalidate();
}

void TKXVideoTrackBar::SetSlideVisible(bool value) {
  if (value == slideVisible_) return;
  slideVisible_ = value;
  Invalidate();
}

void TKXVideoTrackBar::SetTickStyle(TTickStyle value) {
  if (value == tickStyle_) return;
  tickStyle_ = value;
  Invalidate();
}

void TKXVideoTrackBar::SetTickColor(TColor value) {
  if (value == tickColor_) return;
  tickColor_ = value;
  Invalidate();
}

void TKXVideoTrackBar::SetCutRangeColor(TColor value) {
  if (value == cutRangeColor_) return;
  cutRangeColor_ = value;
  Invalidate();
}

void TKXVideoTrackBar::SetTickStep(int value) {
  // TickValues divides by the step and advances by it, so zero and negative steps are refused.
  if (value <= 0 || value == tickStep_) return;
  tickStep_ = value;
  Invalidate();
}

// ---- Geometry --------------------------------------------------------------------------------------------

namespace {
// Where a piece of the part goes for `value`: X plus the value's share of
// the free length; at the left margin when there is no range or no room.
TRect PieceRect(const TSkinItemPart* part, int width, int value, int min, int max) {
  const TSkinItemPos& p = part->Position;
  // The room left for travel once the piece itself and both side margins are taken off.
  const Int64 length = static_cast<Int64>(width) - p.Width - p.X - p.X2;
  Int64 left = p.X;
  // With width 360, margins of 5 and a piece 10 wide, 340 pixels are free; value 50 of 0..100
  // gives 5 + 170 = 175. The 64-bit differences hold even when Min and Max lie at opposite ends of
  // int.
  if (length > 0 && max > min) left += RoundDiv((static_cast<Int64>(value) - min) * length, static_cast<Int64>(max) - min);
  return TRect(static_cast<int>(left), p.Y, static_cast<int>(left) + p.Width, p.Y + p.Height);
}
}  // namespace

TRect TKXVideoTrackBar::ThumbRect() const {
  if (!parts_[1]) return TRect();
  return PieceRect(parts_[1], Width(), position_, min_, max_);
}

TRect TKXVideoTrackBar::CutRect(TCutPointer which) const {
  const TSkinItemPart* part = parts_[which == cpCutStart ? 2 : 3];
  if (!part) return TRect();
  return PieceRect(part, Width(), which == cpCutStart ? cutStart_ : cutEnd_, min_, max_);
}

// Inverse of ThumbRect, up to rounding, with the thumb's centre rather than its left edge placed
// at x.
int TKXVideoTrackBar::ValueAtX(int x) const {
  const int width = Width();
  if (x < 0) return min_;
  if (x > width) return max_;
  const Int64 range = static_cast<Int64>(max_) - min_;
  Int64 offset;
  if (const TSkinItemPart* thumb = parts_[1]) {
    const TSkinItemPos& p = thumb->Position;
    const Int64 length = static_cast<Int64>(width) - p.Width - p.X - p.X2;
    if (length <= 0) return min_;
    // Taking off half the thumb centres it under the mouse: with width 360, margins of 5 and a
    // thumb 10 wide, x = 180 gives 170 * 100 / 340 = 50 on 0..100.
    offset = RoundDiv((static_cast<Int64>(x) - p.X - p.Width / 2) * range, length);
  } else {
    if (width - 2 <= 0) return min_;
    // Without a thumb part a one-pixel margin is assumed on each side, so x = 1 gives Min and x =
    // width - 1 gives Max.
    offset = RoundDiv((static_cast<Int64>(x) - 1) * range, width - 2);
  }
  // An x inside the margins yields an offset outside the range, which the clamp brings back to the
  // nearest end.
  return ClampToInt(min_ + offset, min_, max_);
}

int TKXVideoTrackBar::CutValueAtX(TCutPointer which, int x) const {
  const int width = Width();
  if (x < 0) return min_;
  if (x > width) return max_;
  const TSkinItemPart* part = parts_[which == cpCutStart ? 2 : 3];
  if (!part) return min_;
  const TSkinItemPos& p = part->Position;
  const Int64 length = static_cast<Int64>(width) - p.Width - p.X - p.X2;
  if (length <= 0) return min_;
  // Unlike ValueAtX, this puts the marker's left edge at x, since no half width is taken off.
  return ClampToInt(min_ + RoundDiv((static_cast<Int64>(x) - p.X) * (static_cast<Int64>(max_) - min_), length), min_,
                    max_);
}

std::vector<int> TKXVideoTrackBar::TickValues() const {
  // The multiples of the step inside Min..Max, found by stepping from the
  // first one rather than testing every value of a long range.
  std::vector<int> values;
  const Int64 step = tickStep_;
  // C++ remainders take the sign of the dividend, so the extra step makes the result non-negative:
  // for Min -7 and step 5, -2 becomes 3, and the first tick is -7 + 2 = -5.
  const Int64 rest = ((static_cast<Int64>(min_) % step) + step) % step;
  // The 64-bit counter lets the last addition pass Max without overflowing when Max is near the
  // top of int.
  for (Int64 v = rest == 0 ? min_ : min_ + (step - rest); v <= max_; v += step) values.push_back(static_cast<int>(v));
  return values;
}

// ---- Painting --------------------------------------------------------------------------------------------

void TKXVideoTrackBar::DrawTicks(TCanvas* canvas) {
  const TSkinItemPart* bar = parts_[0];
  if (!showTicks_ || !bar) return;
  const TSkinItemPos& p = bar->Position;
  const int width = Width(), height = Height();
  int top, length;
  if (p.Y > 0) {
    top = 0;
    length = p.Y - 1;
  } else if (p.Y2 > 0) {
    length = p.Y2 - 1;
    top = height - length;
  } else if (p.Height > 0) {
    top = p.Height;
    length = height - p.Height - 2;
  } else {
    TSkinItemState* track = bar->GetState(0);
    top = 2;
    length = (track ? track->GetHeight() : 0) - 2;
  }
  // An empty range gives scale 0, which puts its tick at the left margin instead of dividing by
  // zero.
  const double scale = max_ > min_ ? static_cast<double>(width - p.X - p.X2 - 1) / (static_cast<double>(max_) - min_) : 0.0;
  canvas->Pen()->SetColor(tickColor_);
  canvas->Pen()->SetStyle(psSolid);
  for (int v : TickValues()) {
    const int x = p.X + static_cast<int>((static_cast<double>(v) - min_) * scale);
    // A handler returning false suppresses the standard line for that tick; returning true lets it
    // be drawn as well.
    if (tickStyle_ == tkOwnerDraw && OnDrawTick && !OnDrawTick(this, TPoint(x, top), length, v)) continue;
    canvas->MoveTo(x, top);
    canvas->LineTo(x, top + length);
  }
}

void TKXVideoTrackBar::Paint() {
  TCanvas* canvas = Canvas();
  DrawDesignTimeFrame(this, canvas);
  TSkinItemPart* bar = parts_[0];
  const TRect client = ClientRect();
  if (bar && bar->GetState(0) && bar->GetState(1)) {
    const TSkinItemPos& p = bar->Position;
    TRect r = client;
    r.Offset(0, p.Y);
    // The side margins narrow the bar, and a part height of 0 leaves the bottom edge as it was.
    r.Left += p.X;
    r.Right -= p.X2;
    if (p.Height > 0) r.Bottom = r.Top + p.Height;
    DrawSkinProgressBar(canvas, r, bar, position_, min_, max_, false);
  } else {
    DrawSkinProgressBar(canvas, client, bar, position_, min_, max_, false);
  }
  // Order matters here: ticks cover the bar, and the thumb and cut markers are drawn over the
  // ticks.
  DrawTicks(canvas);
  const bool enabled = Enabled();
  if (slideVisible_ && parts_[1])
    if (TSkinItemState* s = parts_[1]->SelectState(enabled, thumbHot_, thumbDragging_)) s->Draw(canvas, ThumbRect());
  if (showCuts_ && parts_[2] && parts_[3]) {
    const TRect start = CutRect(cpCutStart), end = CutRect(cpCutEnd);
    if (TSkinItemState* s = parts_[2]->SelectState(enabled, cutStartHot_, cutStartDragging_)) s->Draw(canvas, start);
    if (TSkinItemState* s = parts_[3]->SelectState(enabled, cutEndHot_, cutEndDragging_)) s->Draw(canvas, end);
    // The range line is left out while the cuts span the full Min..Max, or when its colour is
    // clNone.
    if (cutRangeColor_ != clNone && (cutStart_ != min_ || cutEnd_ != max_)) {
      canvas->Pen()->SetColor(cutRangeColor_);
      canvas->Pen()->SetStyle(psSolid);
      canvas->MoveTo(start.Left + end.Width(), start.Top + end.Height() / 2);
      canvas->LineTo(end.Left, end.Top + end.Height() / 2);
    }
  }
}

// ---- Mouse -----------------------------------------------------------------------------------------------

void TKXVideoTrackBar::SetFlag(bool& flag, bool value) {
  // Mouse moves call this again and again, so repainting only on a real change avoids needless
  // redraws.
  if (flag == value) return;
  flag = value;
  Invalidate();
}

void TKXVideoTrackBar::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TGraphicControl::MouseDown(button, shift, x, y);
  const TPoint pt(x, y);
  // The thumb is tested first, so it wins where it overlaps a cut marker, and the start marker
  // wins over the end one.
  if (parts_[1] && ThumbRect().Contains(pt)) {
    SetFlag(thumbDragging_, true);
    if (OnTrackButtonDown) OnTrackButtonDown(this);
  } else if (parts_[2] && CutRect(cpCutStart).Contains(pt)) {
    SetFlag(cutStartDragging_, true);
    // Remembered so that MouseUp can tell whether the drag really moved the cut.
    dragStartCut_ = cutStart_;
    if (OnCutButtonDown) OnCutButtonDown(this);
  } else if (parts_[3] && CutRect(cpCutEnd).Contains(pt)) {
    SetFlag(cutEndDragging_, true);
    dragEndCut_ = cutEnd_;
    if (OnCutButtonDown) OnCutButtonDown(this);
  } else if (slideVisible_) {
    // A press elsewhere on the bar grabs the thumb and brings it to the mouse. OnTrackButtonDown
    // is called before the jump, so its handler still sees the old position. With the slide
    // hidden, such a press does nothing more.
    SetFlag(thumbHot_, true);
    SetFlag(thumbDragging_, true);
    if (OnTrackButtonDown) OnTrackButtonDown(this);
    SetPosition(ValueAtX(x));
  }
}

void TKXVideoTrackBar::MouseMove(TShiftState shift, int x, int y) {
  // The thumb moves before the hot tests, so they look at its new place.
  if (thumbDragging_) SetPosition(ValueAtX(x));
  const TPoint pt(x, y);
  SetFlag(thumbHot_, parts_[1] && ThumbRect().Contains(pt));
  SetFlag(cutStartHot_, parts_[2] && CutRect(cpCutStart).Contains(pt));
  SetFlag(cutEndHot_, parts_[3] && CutRect(cpCutEnd).Contains(pt));
  if (cutStartDragging_) SetCutStartPos(CutValueAtX(cpCutStart, x));
  if (cutEndDragging_) SetCutEndPos(CutValueAtX(cpCutEnd, x));
  TGraphicControl::MouseMove(shift, x, y);
}

void TKXVideoTrackBar::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (thumbDragging_) {
    // The flag is cleared before the events, so handlers see the drag as finished. OnChange
    // follows even if the position ended where it began.
    SetFlag(thumbDragging_, false);
    if (OnTrackButtonUp) OnTrackButtonUp(this);
    if (OnChange) OnChange(this);
  }
  if (cutStartDragging_ || cutEndDragging_) {
    // Both facts are worked out before the flags are cleared, because the flags tell which cut was
    // dragged.
    const TCutPointer which = cutStartDragging_ ? cpCutStart : cpCutEnd;
    const bool changed = which == cpCutStart ? cutStart_ != dragStartCut_ : cutEnd_ != dragEndCut_;
    SetFlag(cutStartDragging_, false);
    SetFlag(cutEndDragging_, false);
    // Only a cut that ended somewhere new reports a range change, while the button-up event
    // follows either way.
    if (changed && OnCutRangeChange) OnCutRangeChange(this, which);
    if (OnCutButtonUp) OnCutButtonUp(this);
  }
  TGraphicControl::MouseUp(button, shift, x, y);
}

void TKXVideoTrackBar::CMMouseLeave(TMessage& m) {
  InheritedMessage(m);
  // Only the hot flags are dropped; the dragging flags stay set, so a drag goes on outside the
  // control until the button is released.
  SetFlag(thumbHot_, false);
  SetFlag(cutStartHot_, false);
  SetFlag(cutEndHot_, false);
}

// Detaches the same nine events that are published above. The code that raises them tests each
// handler first, so the control keeps working without them; a new event needs adding here too.
void TKXVideoTrackBar::ClearEvents() {
  OnChange = nullptr;
  OnChanging = nullptr;
  OnCutRangeChange = nullptr;
  OnCutRangeChanging = nullptr;
  OnTrackButtonUp = nullptr;
  OnTrackButtonDown = nullptr;
  OnCutButtonDown = nullptr;
  OnCutButtonUp = nullptr;
  OnDrawTick = nullptr;
}
