#include "platform/vcl/ProgressBar.h"

#include <algorithm>

#include "platform/rtl/TypInfo.h"
#include "platform/vcl/Canvas.h"

LUMIVO_PUBLISHED(TProgressBar) {
  p.Int(u"Min", &TProgressBar::Min, &TProgressBar::SetMin).Default(0)
   .Int(u"Max", &TProgressBar::Max, &TProgressBar::SetMax).Default(100)
   .Int(u"Position", &TProgressBar::Position, &TProgressBar::SetPosition).Default(0);
}

namespace {
const TClassRegistration registration{TProgressBar::StaticClass()};
constexpr UINT_PTR kMarqueeTimer = 1;
constexpr int kStep = 5;
}  // namespace

TProgressBar::TProgressBar(TComponent* owner) : TCustomControl(owner) { SetBounds(0, 0, 150, 17); }

TProgressBar::~TProgressBar() {
  if (HandleAllocated()) KillTimer(Handle(), kMarqueeTimer);
}

void TProgressBar::SetMin(int value) {
  min_ = value;
  position_ = std::max(position_, min_);
  Invalidate();
}

void TProgressBar::SetMax(int value) {
  max_ = value;
  position_ = std::min(position_, std::max(max_, min_));
  Invalidate();
}

void TProgressBar::SetPosition(int value) {
  position_ = std::clamp(value, min_, std::max(max_, min_));
  Invalidate();
}

bool TProgressBar::MarqueeStyle() { return (GetWindowLong(Handle(), GWL_STYLE) & PBS_MARQUEE) != 0; }

void TProgressBar::WndProc(TMessage& message) {
  switch (message.Msg) {
    case PBM_SETMARQUEE: {
      marquee_ = message.WParam != 0;
      if (marquee_) {
        const UINT every = message.LParam > 0 ? static_cast<UINT>(message.LParam) : 30;
        SetTimer(Handle(), kMarqueeTimer, every, nullptr);
      } else {
        KillTimer(Handle(), kMarqueeTimer);
      }
      Invalidate();
      message.Result = 1;
      return;
    }
    case PBM_SETPOS: {
      const int previous = position_;
      SetPosition(static_cast<int>(message.WParam));
      message.Result = previous;
      return;
    }
    case PBM_GETPOS: message.Result = position_; return;
    case PBM_SETRANGE32:
      min_ = static_cast<int>(message.WParam);
      SetMax(static_cast<int>(message.LParam));
      message.Result = 0;
      return;
    case WM_TIMER:
      if (message.WParam == kMarqueeTimer) {
        // The block leaves on the right and comes in again on the left.
        offset_ += kStep;
        if (offset_ > Width()) offset_ = -kBlockWidth;
        Invalidate();
        return;
      }
      break;
    default: break;
  }
  TCustomControl::WndProc(message);
}

void TProgressBar::Paint() {
  TCanvas* c = Canvas();
  const TRect all(0, 0, Width(), Height());
  c->Brush()->SetColor(clBtnShadow);
  c->FillRect(all);
  TRect inside(1, 1, Width() - 1, Height() - 1);
  c->Brush()->SetColor(clWindow);
  c->FillRect(inside);
  TRect bar = inside;
  bar.Inflate(-1, -1);
  if (MarqueeStyle()) {
    if (!marquee_) return;
    bar.Left = std::max(inside.Left + 1, offset_);
    bar.Right = std::min(inside.Right - 1, offset_ + kBlockWidth);
  } else {
    const int range = max_ - min_;
    bar.Right = range > 0 ? bar.Left + static_cast<int>(static_cast<long long>(bar.Width()) * (position_ - min_) / range)
                          : bar.Left;
  }
  if (bar.Right <= bar.Left) return;
  c->Brush()->SetColor(clHighlight);
  c->FillRect(bar);
}
