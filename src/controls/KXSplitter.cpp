// The program's sizing bar with its grip pictures.
#include "controls/KXSplitter.h"

#include "platform/rtl/TypInfo.h"

namespace {
// Draws a grip picture over the library splitter and swaps it as the mouse hovers over or holds
// the bar. The mouse handlers feed SetLook, which keeps hot_ and down_ and repaints on a change;
// Paint then asks CurrentPicture what to draw and GlyphRect where. A picture counts as usable only
// when it holds a non-empty graphic, and Paint adds nothing to the inherited drawing when even the
// normal picture fails that test.
bool HasGraphic(const TPicture* picture) {
  return picture && picture->Graphic() && !picture->Graphic()->Empty();
}
}  // namespace

LUMIVO_PUBLISHED(TKXSplitter) {
  // The three events are members of TCustomSplitter, so the casts turn their member pointers into
  // TKXSplitter ones, the class this list is built for.
  p.Bool(u"AutoSnap", &TKXSplitter::AutoSnap, &TKXSplitter::SetAutoSnap).Default(true)
   .Bool(u"ClickSnap", &TKXSplitter::ClickSnap, &TKXSplitter::SetClickSnap).Default(true)
   .Bool(u"Beveled", &TKXSplitter::Beveled, &TKXSplitter::SetBeveled).Default(false)
   .Int(u"MinSize", &TKXSplitter::MinSize, &TKXSplitter::SetMinSize).Default(30)
   .Enum(u"ResizeStyle", ResizeStyleTypeInfo, &TKXSplitter::ResizeStyle, &TKXSplitter::SetResizeStyle)
       .Default(rsPattern)
   .Bool(u"Transparent", &TKXSplitter::Transparent, &TKXSplitter::SetTransparent).Default(true)
   .Bool(u"Center", &TKXSplitter::Center, &TKXSplitter::SetCenter).Default(false)
   .Object(u"Glyph", &TKXSplitter::Glyph, &TKXSplitter::SetGlyph)
   .Object(u"GlyphHot", &TKXSplitter::GlyphHot, &TKXSplitter::SetGlyphHot)
   .Object(u"GlyphDown", &TKXSplitter::GlyphDown, &TKXSplitter::SetGlyphDown)
   .Bool(u"Proportional", &TKXSplitter::Proportional, &TKXSplitter::SetProportional).Default(false)
   .Bool(u"Stretch", &TKXSplitter::Stretch, &TKXSplitter::SetStretch).Default(false)
   .Event(u"OnCanResize", static_cast<TSplitterCanResizeEvent TKXSplitter::*>(&TCustomSplitter::OnCanResize))
   .Event(u"OnMoved", static_cast<TNotifyEvent TKXSplitter::*>(&TCustomSplitter::OnMoved))
   .Event(u"OnPaint", static_cast<TNotifyEvent TKXSplitter::*>(&TCustomSplitter::OnPaint));
}

LUMIVO_MESSAGE_MAP(TKXSplitter) {
  m.On(CM_MOUSEENTER, &TKXSplitter::CMMouseEnter)
   .On(CM_MOUSELEAVE, &TKXSplitter::CMMouseLeave);
}

TKXSplitter::TKXSplitter(TComponent* owner)
    : TCustomSplitter(owner),
      glyph_(std::make_unique<TPicture>()),
      glyphHot_(std::make_unique<TPicture>()),
      glyphDown_(std::make_unique<TPicture>()) {}

TKXSplitter::~TKXSplitter() = default;

void TKXSplitter::SetGlyph(TPicture* value) {
  glyph_->Assign(value);
  Invalidate();
}

void TKXSplitter::SetCenter(bool value) {
  center_ = value;
  Invalidate();
}

void TKXSplitter::SetStretch(bool value) {
  stretch_ = value;
  Invalidate();
}

void TKXSplitter::SetProportional(bool value) {
  proportional_ = value;
  Invalidate();
}

void TKXSplitter::SetLook(bool hot, bool down) {
  if (hot == hot_ && down == down_) return;
  hot_ = hot;
  down_ = down;
  RepaintUnderLine();
}

// The down look is painted before the drag draws its first line over the bar.
void TKXSplitter::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbLeft) SetLook(hot_, true);
  TCustomSplitter::MouseDown(button, shift, x, y);
}

void TKXSplitter::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  // The inherited handler runs first, so it has dealt with the release before the bar is repainted
  // in its released look.
  TCustomSplitter::MouseUp(button, shift, x, y);
  if (button == mbLeft) SetLook(hot_, false);
}

void TKXSplitter::CMMouseEnter(TMessage& m) {
  InheritedMessage(m);
  SetLook(true, down_);
}

void TKXSplitter::CMMouseLeave(TMessage& m) {
  InheritedMessage(m);
  // Leaving clears the down look as well as the hot one.
  SetLook(false, false);
}

TPicture* TKXSplitter::CurrentPicture() const {
  // Down wins over hot. The fallback may itself be empty, which is why Paint checks the result
  // again.
  TPicture* chosen = down_ ? glyphDown_.get() : hot_ ? glyphHot_.get() : glyph_.get();
  return HasGraphic(chosen) ? chosen : glyph_.get();
}

TRect TKXSplitter::GlyphRect() {
  // The size comes from the normal picture even while another is shown, so hot and down pictures
  // are scaled into the same rectangle.
  int a = glyph_->Width(), b = glyph_->Height();
  const int cw = ClientWidth(), ch = ClientHeight();
  if (stretch_ || (proportional_ && (a > cw || b > ch))) {
    // The size test keeps the ratio below from dividing by zero; an empty picture takes the plain
    // fill instead.
    if (proportional_ && a > 0 && b > 0) {
      const double r = static_cast<double>(a) / b;
      if (a > b) {
        // Fit the width first, then the height if that overflows: 200x50 in a 100x20 bar gives
        // 100x25, then 80x20.
        b = static_cast<int>(Trunc(cw / r));
        a = cw;
        if (b > ch) {
          a = static_cast<int>(Trunc(r * ch));
          b = ch;
        }
      } else {
        a = static_cast<int>(Trunc(r * ch));
        b = ch;
        if (a > cw) {
          b = static_cast<int>(Trunc(cw / r));
          a = cw;
        }
      }
    } else {
      a = cw;
      b = ch;
    }
  }
  // A one-pixel-wide picture is a strip meant to fill the bar's width.
  if (a == 1) a = Width();
  TRect rect(0, 0, a, b);
  // For a picture larger than the bar the offsets are negative, so it overhangs both sides about
  // equally.
  if (center_) rect.Offset((cw - a) / 2, (ch - b) / 2);
  return rect;
}

void TKXSplitter::Paint() {
  TCustomSplitter::Paint();
  TPicture* picture = CurrentPicture();
  if (!HasGraphic(picture)) return;
  Canvas()->StretchDraw(GlyphRect(), picture->Graphic());
}

namespace {
const TClassRegistration registration{TKXSplitter::StaticClass()};
}  // namespace
