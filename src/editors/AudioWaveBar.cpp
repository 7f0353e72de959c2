// The music editor's trim bar with the song's waveform.
#include "editors/AudioWaveBar.h"

#include <algorithm>

#include "skin/KXSkinEngine.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/Graphics.h"

namespace {

const TClassRegistration registration{TAudioWaveTrackBar::StaticClass()};

struct TWaveColours {
  TColor Peak, Back;
};

// The skin's colours of the kept (state 0) or trimmed (state 1) part, with
// a fallback for a skin without the item.
TWaveColours ColoursOf(bool kept) {
  TWaveColours c{kept ? TColor(0x3C8AD2) : TColor(0x8A8078), kept ? TColor(0x2E2620) : TColor(0x5A544E)};
  TSkinItem* item = SkinEngine ? SkinEngine->GetItem(u"AudioWaveform") : nullptr;
  TSkinItemPart* part = item ? item->GetPartByIndex(0) : nullptr;
  // Each colour is replaced on its own: a state that sets just one of them keeps the fallback for
  // the other.
  if (TSkinItemState* s = part ? part->GetState(kept ? 0 : 1) : nullptr) {
    if (s->Color != clNone) c.Peak = s->Color;
    if (s->Brush.Color != clNone) c.Back = s->Brush.Color;
  }
  return c;
}

}  // namespace

// The trim's start is inside and its end outside. With a trim of 10 s to 30 s, volume 50 and a 4 s
// fade-in, the gain at 11 s is 0.5 * 1/4 = 0.125. Where the two fades overlap, both factors apply.
double WaveGain(const TWaveLook& look, Int64 time) {
  if (look.Mute || time < look.TrimIn || time >= look.TrimOut) return 0.0;
  double gain = look.Volume / 100.0;
  const Int64 in = time - look.TrimIn, left = look.TrimOut - time;
  if (look.FadeIn > 0 && in < look.FadeIn) gain *= double(in) / double(look.FadeIn);
  if (look.FadeOut > 0 && left < look.FadeOut) gain *= double(left) / double(look.FadeOut);
  return gain;
}

LUMIVO_PUBLISHED(TAudioWaveTrackBar) {}

TAudioWaveTrackBar::TAudioWaveTrackBar(TComponent* owner) : TKXVideoTrackBar(owner) {}

void TAudioWaveTrackBar::SetPeaks(std::shared_ptr<const TPeakTable> peaks) {
  peaks_ = std::move(peaks);
  Invalidate();
}

void TAudioWaveTrackBar::SetLook(const TWaveLook& look) {
  look_ = look;
  Invalidate();
}

TRect TAudioWaveTrackBar::WaveRect() const {
  TSkinItemPart* bar = SkinPart(0);
  const int left = bar ? bar->Position.X : 0;
  const int right = Width() - (bar ? bar->Position.X2 : 0);
  // The strip needs 8 pixels below the pieces, so a bar lower than 32 has none.
  if (Height() - kPiecesHeight < 8 || right <= left) return TRect();
  return TRect(left, kPiecesHeight, right, Height());
}

// With values 0 to 200 and a strip 400 wide starting at 10, 50 s falls on column 110. The result
// is not clamped, so a time beyond the bar's range gives a column outside the strip.
int TAudioWaveTrackBar::WaveX(Int64 time) const {
  const TRect r = WaveRect();
  // The bar's values are whole seconds: the source maps onto Max seconds.
  const Int64 span = Int64(Max() - Min()) * 10'000'000;
  if (r.IsEmpty() || span <= 0) return r.Left;
  return r.Left + int((time - Int64(Min()) * 10'000'000) * r.Width() / span);
}

void TAudioWaveTrackBar::Paint() {
  TKXVideoTrackBar::Paint();
  const TRect r = WaveRect();
  if (r.IsEmpty()) return;
  TCanvas* canvas = Canvas();
  const TWaveColours kept = ColoursOf(true), trimmed = ColoursOf(false);
  const Int64 span = Int64(Max() - Min()) * 10'000'000;
  const int middle = (r.Top + r.Bottom) / 2;
  const int half = std::max(1, r.Height() / 2 - 1);
  for (int x = r.Left; x < r.Right; ++x) {
    // A column covers the time from its left edge to the next column's left edge, so no moment is
    // skipped between columns: 200 s over 400 columns is half a second each. The middle of that
    // span decides whether the column counts as kept or trimmed.
    const Int64 from = Int64(Min()) * 10'000'000 + (span > 0 ? Int64(x - r.Left) * span / r.Width() : 0);
    const Int64 to = Int64(Min()) * 10'000'000 + (span > 0 ? Int64(x + 1 - r.Left) * span / r.Width() : 0);
    const Int64 centre = (from + to) / 2;
    const bool isKept = centre >= look_.TrimIn && centre < look_.TrimOut;
    const TWaveColours& c = isKept ? kept : trimmed;
    canvas->Pen()->SetColor(c.Back);
    canvas->MoveTo(x, r.Top);
    canvas->LineTo(x, r.Bottom);
    // Trimmed parts show the song as it is; the kept part as it plays.
    const double gain = isKept ? WaveGain(look_, centre) : look_.Volume / 100.0;
    // The bar's whole seconds can reach past the end of the song; columns there stay flat.
    const double peak = peaks_ && centre < look_.SourceLength ? peaks_->PeakBetween(from, to) : 0.0;
    // Loud sound is cut off at the strip's edge: a peak of 0.8 at volume 200 gives 1.6, drawn as
    // 1.
    const int h = int(std::min(1.0, peak * gain) * half);
    canvas->Pen()->SetColor(c.Peak);
    canvas->MoveTo(x, middle - h);
    // LineTo leaves out its end pixel; the extra 1 includes it, so a height of 0 still draws the
    // one-pixel flat line.
    canvas->LineTo(x, middle + h + 1);
  }
}
