// The skinned vertical volume slider.
#include "controls/VolumeTrackBar.h"

#include <algorithm>

#include "skin/KXCommon.h"
#include "platform/gdi/Gdi.h"
#include "platform/rtl/TypInfo.h"

// Published on the base: the bar class adds nothing.
LUMIVO_PUBLISHED(TNVVolumTrackBar) {}

LUMIVO_PUBLISHED(TCustomVolumeTrackBar) {
  // Min and Max stand before Position because SetPosition clamps to them: values applied in this
  // order find their range already set.
  p.Int(u"Min", &TCustomVolumeTrackBar::Min, &TCustomVolumeTrackBar::SetMin).Default(0)
   .Int(u"Max", &TCustomVolumeTrackBar::Max, &TCustomVolumeTrackBar::SetMax).Default(100)
   .Int(u"Position", &TCustomVolumeTrackBar::Position, &TCustomVolumeTrackBar::SetPosition).Default(0)
   .Str(u"SkinName", &TCustomVolumeTrackBar::SkinName, &TCustomVolumeTrackBar::SetSkinName)
       .Stored([](TCustomVolumeTrackBar* t) { return t->SkinName() != u"NVVolumTrackBar"; })
   .Event(u"OnTrackButtonUp", &TCustomVolumeTrackBar::OnTrackButtonUp)
   .Event(u"OnTrackButtonDown", &TCustomVolumeTrackBar::OnTrackButtonDown)
   .Event(u"OnChange", &TCustomVolumeTrackBar::OnChange)
   .Event(u"OnChanging", &TCustomVolumeTrackBar::OnChanging);
}

TCustomVolumeTrackBar::TCustomVolumeTrackBar(TComponent* owner) : TGraphicControl(owner) {
  TControlStyle style = ControlStyle();
  // With the mouse captured, moves and the release still arrive when the pointer leaves the
  // slider, so a drag always gets its MouseUp from there too.
  style.Include(csCaptureMouse);
  // The skin need not cover the whole rectangle, so the parent has to paint what lies behind it.
  style.Exclude(csOpaque);
  SetControlStyle(style);
  SetBounds(Left(), Top(), 40, 100);
  LoadSkin();
}

void TCustomVolumeTrackBar::LoadSkin() {
  // Part 0 is the bar and part 1 the thumb. Without an engine or the named skin both are nil, and
  // painting, thumb placement and ValueAtY use their plain variants.
  TSkinItem* item = SkinEngine ? SkinEngine->GetItem(skinName_) : nullptr;
  bar_ = item ? item->GetPartByIndex(0) : nullptr;
  thumb_ = item ? item->GetPartByIndex(1) : nullptr;
  Invalidate();
}

void TCustomVolumeTrackBar::SetSkinName(const TSkinName& value) {
  if (value == skinName_) return;
  skinName_ = value;
  LoadSkin();
}

void TCustomVolumeTrackBar::SetPosition(int value) {
  // The upper bound is applied last, so it wins if the range is reversed: with Min 10 and Max 5
  // the result is 5. std::clamp would be undefined there.
  value = std::min(std::max(value, min_), max_);
  // Repeated moves over the same value stop here, so OnChanging comes only for a real change, and
  // its handler already reads the new Position.
  if (value == position_) return;
  position_ = value;
  if (OnChanging) OnChanging(this);
  Invalidate();
}

int TCustomVolumeTrackBar::ValueAtY(int y) const {
  const int h = Height();
  if (y < 0) return max_;
  if (y > h) return min_;
  // Widened before subtracting, since the distance between two int limits may not fit an int.
  const Int64 range = static_cast<Int64>(max_) - min_;
  Int64 numerator, denominator;
  if (thumb_) {
    const TSkinItemPos& p = thumb_->Position;
    numerator = range * (h - (y - p.Y2));
    denominator = static_cast<Int64>(h) - p.Y - p.Y2;
  } else {
    // Values grow upwards while y grows downwards, hence h - y. With a height of 100 and a range
    // of 0 to 100, y = 30 gives 70.
    numerator = range * (h - y);
    denominator = h;
  }
  // A slider too short for its margins has no travel left to divide by.
  if (denominator <= 0) return min_;
  const Int64 v = min_ + Round(static_cast<double>(numerator) / static_cast<double>(denominator));
  // The bounds are sorted because std::clamp needs the lower one first, and Min may lie above Max.
  return static_cast<int>(std::clamp<Int64>(v, std::min(min_, max_), std::max(min_, max_)));
}

TRect TCustomVolumeTrackBar::ThumbRect() const {
  const int h = Height(), bottom = h;
  const Int64 range = static_cast<Int64>(max_) - min_, done = static_cast<Int64>(position_) - min_;
  if (thumb_) {
    const TSkinItemPos& p = thumb_->Position;
    // The travel left for the thumb once its own height and both margins are taken off. With a
    // height of 100, a thumb of 10 and margins of 5 it is 80; position 25 of 100 then gives v = 20
    // + 5 = 25, so the thumb spans y 65 to 75.
    const int free = h - p.Height - p.Y - p.Y2;
    // An empty range puts the thumb at the bottom instead of dividing by zero.
    const int v = static_cast<int>((range != 0 ? Round(static_cast<double>(done) / range * free) : 0) + p.Y2);
    return TRect(p.X, bottom - v - p.Height, p.X + p.Width, bottom - v);
  }
  // The plain thumb is 10 high, so 90 of 100 remain and position 50 gives v = 45. The lower limit
  // of 0 keeps it at the bottom when the control is less than 10 high.
  const int v = range != 0 ? std::max(0, MulDiv(h - 10, static_cast<int>(done), static_cast<int>(range))) : 0;
  return TRect(0, bottom - v - 10, Width(), bottom - v);
}

void TCustomVolumeTrackBar::Paint() {
  TCanvas* canvas = Canvas();
  DrawDesignTimeFrame(this, canvas);
  HDC dc = canvas->Handle();
  const Int64 range = static_cast<Int64>(max_) - min_, done = static_cast<Int64>(position_) - min_;
  TRect r = ClientRect();
  TSkinItemState* track = bar_ ? bar_->GetState(0) : nullptr;
  TSkinItemState* fill = bar_ ? bar_->GetState(1) : nullptr;
  if (track && fill) {
    const TSkinItemPos& p = bar_->Position;
    r.Offset(0, p.Y);
    r.Left += p.X;
    r.Right -= p.X2;
    // A width given by the skin overrides the right margin.
    if (p.Width > 0) r.Right = r.Left + p.Width;
    const int rh = r.Height();
    // If either picture is taller than the space, neither is drawn.
    if (rh >= track->GetHeight() && rh >= fill->GetHeight()) {
      const int inner = rh - track->Spaces.Top - fill->Spaces.Bottom;
      const int filled =
          static_cast<int>(range != 0 ? Round(static_cast<double>(done) * inner / range) : 0) + track->Spaces.Top;
      // Both pictures are drawn over the full r, and the clip shows the fill below the dividing
      // row and the track above it, so neither is squeezed as the position changes.
      int saved = SaveDC(dc);
      IntersectClipRect(dc, r.Left, r.Bottom - filled, r.Right, r.Bottom);
      fill->Draw(canvas, r);
      // IntersectClipRect can only narrow the clip. Without this restore, the track's region would
      // be cut with the fill's and come out empty.
      RestoreDC(dc, saved);
      saved = SaveDC(dc);
      IntersectClipRect(dc, r.Left, r.Top, r.Right, r.Bottom - filled);
      track->Draw(canvas, r);
      RestoreDC(dc, saved);
    }
  } else {
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(clWindowFrame);
    canvas->FrameRect(r);
    // The 2 leaves out the one-pixel frame at top and bottom: a height of 100 at half range fills
    // 49 of 98 rows.
    const int filled = range != 0 ? std::max(0, MulDiv(r.Height() - 2, static_cast<int>(done), static_cast<int>(range))) : 0;
    canvas->Brush()->SetColor(clWhite);
    canvas->FillRect(TRect(r.Left + 1, r.Bottom - 1 - filled, r.Right - 1, r.Bottom - 1));
  }
  // Drawn after the bar so that it lies on top, at the same rectangle MouseDown tests for a hit.
  const TRect thumb = ThumbRect();
  if (thumb_) {
    if (TSkinItemState* s = thumb_->SelectState(Enabled(), hot_, dragging_)) s->Draw(canvas, thumb);
  } else {
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(clRed);
    canvas->FillRect(thumb);
  }
}

void TCustomVolumeTrackBar::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TGraphicControl::MouseDown(button, shift, x, y);
  const TPoint pt(x, y);
  // A press on the thumb only starts the drag; the value stays until the mouse moves.
  if (ThumbRect().Contains(pt)) {
    dragging_ = true;
    Invalidate();
    if (OnTrackButtonDown) OnTrackButtonDown(this);
  } else if (bar_ && ClientRect().Contains(pt)) {
    hot_ = true;
    dragging_ = true;
    Invalidate();
    if (OnTrackButtonDown) OnTrackButtonDown(this);
    // A press beside the thumb jumps there at once. It comes last, so OnTrackButtonDown is heard
    // before the OnChanging it may cause.
    SetPosition(ValueAtY(y));
  }
}

void TCustomVolumeTrackBar::MouseMove(TShiftState shift, int x, int y) {
  // Done before the inherited call, so an OnMouseMove handler reads the new Position.
  if (dragging_) SetPosition(ValueAtY(y));
  TGraphicControl::MouseMove(shift, x, y);
}

void TCustomVolumeTrackBar::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TGraphicControl::MouseUp(button, shift, x, y);
  if (!dragging_) return;
  // Cleared before the events, so their handlers find the drag over. OnChange then comes once per
  // drag, even if the value ended where it began, whereas OnChanging reports the steps between.
  dragging_ = false;
  Invalidate();
  if (OnTrackButtonUp) OnTrackButtonUp(this);
  if (OnChange) OnChange(this);
}
