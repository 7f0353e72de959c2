// The searching-folder spinner of the skinned list view.
#include <cmath>

#include "controls/lists/KXComCtrls.h"
#include "platform/vcl/Canvas.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/Graphics.h"

// Draws a ring of dots whose darkest dot moves on by one with each timer tick. Play restarts the
// ring at frame 0 and enables the timer, Step advances frame_ and asks for a repaint, and Stop
// only halts the timer, so the last frame stays drawn. The control starts hidden, and neither Play
// nor Stop changes its visibility.
LUMIVO_IMPLEMENT_CLASS(TKXSearchAnimate)

namespace {

// The colour a share of the way from `from` to `to` (0..255).
TColor Mix(TColor from, TColor to, int share) {
  const DWORD a = ColorToRGB(from), b = ColorToRGB(to);
  auto channel = [&](int shift) {
    const int x = (a >> shift) & 255, y = (b >> shift) & 255;
    // The difference is signed, so a channel can fall as well as rise: from 200 to 100 at share 51
    // gives 200 - 20 = 180.
    return static_cast<DWORD>(x + (y - x) * share / 255) << shift;
  };
  return static_cast<TColor>(channel(0) | channel(8) | channel(16));
}

}  // namespace

TKXSearchAnimate::TKXSearchAnimate(TComponent* owner) : TCustomControl(owner), timer_(new TKXTimer(this)) {
  SetBounds(0, 0, kSize, kSize);
  SetVisible(false);
  timer_->SetEnabled(false);
  timer_->SetInterval(kInterval);
  timer_->SetOnTimer([this](TObject* sender) { Step(sender); });
}

TKXSearchAnimate::~TKXSearchAnimate() = default;

void TKXSearchAnimate::CenterInParent() {
  if (!Parent()) return;
  const TRect r = Parent()->ClientRect();
  SetBounds(r.Left + (r.Width() - kSize) / 2, r.Top + (r.Height() - kSize) / 2, kSize, kSize);
}

void TKXSearchAnimate::Play() {
  frame_ = 0;
  timer_->SetEnabled(true);
  Invalidate();
}

void TKXSearchAnimate::Stop() { timer_->SetEnabled(false); }

void TKXSearchAnimate::Step(TObject*) {
  frame_ = (frame_ + 1) % kDots;
  Invalidate();
}

void TKXSearchAnimate::Paint() {
  TCanvas* c = Canvas();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  c->FillRect(ClientRect());
  c->Pen()->SetStyle(psClear);
  const double cx = Width() / 2.0, cy = Height() / 2.0, radius = kSize / 2.0 - 6, dot = 3.5;
  for (int i = 0; i < kDots; ++i) {
    // The dot at the frame is darkest; those behind it fade into the background.
    const int age = (frame_ - i + kDots) % kDots;
    // At frame 0, dot 0 has age 0 and is plain clGray, while dot 1 has age kDots - 1 and is
    // nearest to the background colour.
    c->Brush()->SetColor(Mix(clGray, Color(), age * 255 / kDots));
    // The quarter turn taken off puts dot 0 at the top; as y grows downwards, higher indices run
    // clockwise.
    const double angle = i * 2 * M_PI / kDots - M_PI / 2;
    const int x = static_cast<int>(std::lround(cx + radius * std::cos(angle)));
    const int y = static_cast<int>(std::lround(cy + radius * std::sin(angle)));
    const int d = static_cast<int>(dot);
    c->Ellipse(x - d, y - d, x + d + 1, y + d + 1);
  }
  c->Pen()->SetStyle(psSolid);
}
