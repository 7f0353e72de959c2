/*
 * Lays out and paints a black video area with a picture of fixed aspect and two split lines.
 * Window creation, painting and resizing lead to UpdatePictureRect, which asks
 * ComputePlayerPictureLayout for the rectangles, stores them, draws them if there is a window and
 * then tells derived players of a moved picture. The stored layout is what PictureRect hands out,
 * so it is replaced before that notice goes out.
 */
#include "model/players/BasePlayerControl.h"

#include "platform/gdi/Gdi.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/Graphics.h"

namespace {

constexpr const char16_t* kViewScaleNames[] = {u"vs4x3", u"vs16x9"};

// numerator / denominator (denominator > 0) to the nearest integer, halves
// to the even neighbour.
int DivRoundHalfEven(Int64 numerator, Int64 denominator) {
  // C++ division truncates toward zero, so -3 / 2 arrives as -1 remainder -1 and becomes -2
  // remainder 1; the tie test below then keeps the even -2.
  Int64 quotient = numerator / denominator;
  Int64 remainder = numerator % denominator;
  if (remainder < 0) {  // floor division
    --quotient;
    remainder += denominator;
  }
  const Int64 twice = 2 * remainder;
  if (twice > denominator || (twice == denominator && (quotient & 1) != 0)) ++quotient;
  return static_cast<int>(quotient);
}

}  // namespace

const TEnumTypeInfo ViewScaleTypeInfo(u"TViewScale", kViewScaleNames);

TPlayerPictureLayout ComputePlayerPictureLayout(int width, int height, Integer aspectCode) {
  TPlayerPictureLayout layout;
  if (height == 0) return layout;
  layout.Valid = true;
  const bool fourThree = aspectCode == PlayerAspect4x3;
  const Int64 num = fourThree ? 4 : 16, den = fourThree ? 3 : 9;  // r = num / den
  const Int64 w = width, h = height;
  if (w * den <= h * num) {
    // Narrower than the picture: full width, lines above and below.
    const int ph = DivRoundHalfEven(w * den, num);
    // A client of 400 x 300 at 16:9 gives ph 225 and t 37 (37.5 rounds to 38): the picture covers
    // rows 38 to 261, the lines rows 37 and 262.
    const int t = DivRoundHalfEven(h - ph, 2) - 1;
    layout.Picture = TRect(0, t + 1, width, t + ph);
    layout.Lines[0] = TRect(0, t, width, t + 1);
    layout.Lines[1] = TRect(0, t + ph, width, t + ph + 1);
  } else {
    const int pw = DivRoundHalfEven(h * num, den);
    const int l = DivRoundHalfEven(w - pw, 2) - 1;
    layout.Picture = TRect(l + 1, 0, l + pw, height);
    layout.Lines[0] = TRect(l, 0, l + 1, height);
    layout.Lines[1] = TRect(l + pw, 0, l + pw + 1, height);
  }
  return layout;
}

LUMIVO_PUBLISHED(TBaseVideoPlayer) {}

LUMIVO_MESSAGE_MAP(TBaseVideoPlayer) { m.On(WM_ERASEBKGND, &TBaseVideoPlayer::WMEraseBkgnd); }

TBaseVideoPlayer::TBaseVideoPlayer(TComponent* owner) : TCustomControl(owner) {
  TControlStyle style = ControlStyle();
  style.Include(csAcceptsControls);
  style.Include(csOpaque);
  SetControlStyle(style);
  SetColor(clBlack);
  SetBounds(Left(), Top(), 400, 300);
}

void TBaseVideoPlayer::UpdatePictureRect() {
  const TRect client = ClientRect();
  const TPlayerPictureLayout layout = ComputePlayerPictureLayout(client.Width(), client.Height(), aspectCode_);
  // A client without height keeps the last valid layout and gives no notice.
  if (!layout.Valid) return;
  // The first valid layout counts as moved even if its rectangle equals the empty default.
  const bool moved = layout.Picture != layout_.Picture || !layout_.Valid;
  layout_ = layout;
  // Without a window the layout is still stored and reported.
  if (HandleAllocated()) DrawLayout();
  if (moved) PictureRectChanged();
}

void TBaseVideoPlayer::DrawLayout() {
  TCanvas* canvas = Canvas();
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(clBlack);
  canvas->FillRect(ClientRect());
  canvas->Brush()->SetColor(splitLineColor_);
  for (const TRect& line : layout_.Lines) canvas->FillRect(line);
}

void TBaseVideoPlayer::Relayout() {
  UpdatePictureRect();
  Invalidate();
}

void TBaseVideoPlayer::CreateWnd() {
  TCustomControl::CreateWnd();
  if (!ComponentState().Contains(csDesigning)) UpdatePictureRect();
}

void TBaseVideoPlayer::Paint() {
  TCustomControl::Paint();
  UpdatePictureRect();
}

void TBaseVideoPlayer::Resize() {
  TCustomControl::Resize();
  UpdatePictureRect();
}

// The whole client is painted black in Paint: no erasing under it.
void TBaseVideoPlayer::WMEraseBkgnd(TMessage& m) { m.Result = 1; }
