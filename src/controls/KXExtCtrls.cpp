// Display controls: the hyperlink label and the skin image.
#include "controls/KXExtCtrls.h"

#include "skin/KXCommon.h"
#include "core/AppMessages.h"
#include "core/ShellOpen.h"
#include "platform/gdi/Gdi.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/Forms.h"

namespace {
// Implements a label that can open a link and carry a second clickable text, and an image drawn
// from a skin part. The label's mouse messages set two hover flags; DoDrawText turns them into
// colour and underline, and Click reads the trail flag to decide what was hit. The trail width
// measured while drawing is kept for the mouse test, so the two must agree. The image finds its
// part in ApplySkin, which may override the stretch and centre settings, and Paint places state 0
// where CalcDrawRect says.
const char16_t* const kUnderlineNames[] = {u"hlNever", u"hlAlways", u"hlCover"};
}  // namespace

// The names stand in the order of the enum's values, so a new value needs its name at the same
// position.
const TEnumTypeInfo HyperLinkUnderlineTypeInfo(u"THyperLinkUnderlineType", kUnderlineNames);

bool ShellOpenDocument(const UnicodeString& path) {
  if (path.empty()) return false;
  const TCursor saved = Screen ? Screen->Cursor() : crDefault;
  if (Screen) Screen->SetCursor(crHourGlass);
  // The destructor puts the old cursor back after the opener has returned, and also if it throws.
  // Screen is tested again there because it may be null.
  struct TRestore {
    TCursor cursor;
    ~TRestore() {
      if (Screen) Screen->SetCursor(cursor);
    }
  } restore{saved};
  return OpenDocumentSafely(path);
}

// ---- TKXLabel ----------------------------------------------------------------------------------------------
LUMIVO_PUBLISHED(TKXLabel) {
  // HyperLink is stored only when it differs from the caption.
  p.Str(u"HyperLink", &TKXLabel::HyperLink, &TKXLabel::SetHyperLink)
       .Stored([](TKXLabel* l) { return l->HyperLink() != l->Caption(); })
   .Bool(u"IsHyperLink", &TKXLabel::IsHyperLink, &TKXLabel::SetIsHyperLink).Default(false)
   .Enum(u"UnderLineType", HyperLinkUnderlineTypeInfo, &TKXLabel::UnderLineType, &TKXLabel::SetUnderLineType)
       .Default(hlCover)
   .Int(u"ActiveFontColor", &TKXLabel::ActiveFontColor, &TKXLabel::SetActiveFontColor).Type(ColorTypeInfo)
       .Default(0x0000CC)
   .Int(u"InactiveFontColor", &TKXLabel::InactiveFontColor, &TKXLabel::SetInactiveFontColor).Type(ColorTypeInfo)
       .Default(0x990000)
   .Str(u"TrailLabel", &TKXLabel::TrailLabel, &TKXLabel::SetTrailLabel)
   .Int(u"TrailSpacing", &TKXLabel::TrailSpacing, &TKXLabel::SetTrailSpacing).Default(10)
   .Event(u"OnTrailLabelClick", &TKXLabel::OnTrailLabelClick)
   .Bool(u"ShowAccelChar", &TKXLabel::ShowAccelChar, &TKXLabel::SetShowAccelChar).Default(false);
}

LUMIVO_MESSAGE_MAP(TKXLabel) {
  m.On(CM_MOUSEENTER, &TKXLabel::CMMouseEnter)
   .On(CM_MOUSELEAVE, &TKXLabel::CMMouseLeave)
   .On(CM_ENABLEDCHANGED, &TKXLabel::CMEnabledChanged)
   .On(CM_HINTSHOW, &TKXLabel::CMHintShow);
}

TKXLabel::TKXLabel(TComponent* owner) : TLabel(owner) { SetShowAccelChar(false); }

void TKXLabel::Click() {
  // The trail counts as a separate target only when it has a handler; without one, a click on it
  // is treated as a click on the label.
  if (OnTrailLabelClick && trailHover_) {
    OnTrailLabelClick(this);
    return;
  }
  TLabel::Click();
  // An OnClick handler replaces the built-in opening: the base class has already run at this
  // point, and the link is left alone.
  if (!isHyperLink_ || OnClick) return;
  if (!hyperLink_.empty()) ShellOpenDocument(hyperLink_);
  else if (!Caption().empty()) ShellOpenDocument(Caption());
}

void TKXLabel::SetHyperLink(const UnicodeString& value) {
  if (hyperLink_ == value) return;
  hyperLink_ = value;
  Invalidate();
}

void TKXLabel::SetIsHyperLink(bool value) {
  if (isHyperLink_ == value) return;
  isHyperLink_ = value;
  SetCursor(value ? crHandPoint : crDefault);
  Invalidate();
}

void TKXLabel::SetUnderLineType(THyperLinkUnderlineType value) {
  underLineType_ = value;
  if (isHyperLink_) Invalidate();
}

void TKXLabel::SetActiveFontColor(TColor value) {
  activeFontColor_ = value;
  // Only the colour now showing needs a repaint; the inactive colour's setter makes the opposite
  // test.
  if (hover_) Invalidate();
}

void TKXLabel::SetInactiveFontColor(TColor value) {
  inactiveFontColor_ = value;
  if (!hover_) Invalidate();
}

void TKXLabel::SetTrailLabel(const TCaption& value) {
  trailLabel_ = value;
  Invalidate();
  // The trail and its spacing are part of the measured width, so the bounds are worked out again.
  AdjustBounds();
}

void TKXLabel::SetTrailSpacing(Integer value) {
  trailSpacing_ = value;
  Invalidate();
  AdjustBounds();
}

// Changes the canvas font, not the label's own Font. A disabled label or one that is no hyperlink
// keeps its normal look, and clNone keeps the font's colour.
void TKXLabel::ApplyLinkLook(bool hot) {
  if (!isHyperLink_ || !Enabled()) return;
  TFont* font = Canvas()->Font();
  const TColor color = hot ? activeFontColor_ : inactiveFontColor_;
  if (color != clNone) font->SetColor(color);
  TFontStyles style = font->Style();
  // With hlCover the underline follows the mouse. When the result is false the style is removed,
  // even if the label's font had it.
  const bool underline = underLineType_ == hlAlways || (underLineType_ == hlCover && hot);
  if (underline) style.Include(fsUnderline);
  else style.Exclude(fsUnderline);
  font->SetStyle(style);
}

// Serves both measuring (DT_CALCRECT) and drawing. Drawing with a trail 40 wide and spacing 10 in
// a rect 200 wide leaves the caption 150, puts the trail at 160 to 200 and then restores the right
// edge to 200. Measuring adds the same 50 to the caption's width.
void TKXLabel::DoDrawText(TRect& rect, UINT flags) {
  const bool measuring = (flags & DT_CALCRECT) != 0;
  const UnicodeString text = PrepareText(flags);
  ApplyLinkLook(hover_ && !trailHover_);
  UINT mainFlags = flags;
  const UnicodeString shown = EllipsizedText(text, rect, mainFlags);
  // Copied before DT_END_ELLIPSIS may be added below, so that a caption too long for its space
  // does not change how the trail is drawn.
  const UINT trailFlags = mainFlags;
  TCanvas* canvas = Canvas();
  const bool trail = !trailLabel_.empty();
  if (trail) {
    trailSize_ = canvas->TextExtent(trailLabel_);
    if (!measuring) {
      rect.Right -= trailSize_.cx + trailSpacing_;
      if (EllipsisPosition() == epNone && canvas->TextWidth(shown) > rect.Width()) mainFlags |= DT_END_ELLIPSIS;
    }
  }
  if (!shown.empty()) DrawLabelText(rect, shown, mainFlags);
  if (!trail) return;
  // The font still has the caption's look, so the trail sets its own: only the part under the
  // mouse appears hot.
  ApplyLinkLook(trailHover_);
  if (!measuring) {
    TRect trailRect = Bounds(rect.Right + trailSpacing_, rect.Top, trailSize_.cx, rect.Height());
    DrawLabelText(trailRect, trailLabel_, trailFlags);
  }
  rect.Right += trailSize_.cx + trailSpacing_;
}

void TKXLabel::MouseMove(TShiftState shift, int x, int y) {
  TLabel::MouseMove(shift, x, y);
  const TRect client = ClientRect();
  // The trail is the rightmost trailSize_.cx pixels: in a client area 200 wide with a trail of 40,
  // x from 160 on. The spacing counts as caption.
  const bool over = !trailLabel_.empty() && client.Contains(TPoint(x, y)) && x >= client.Right - trailSize_.cx;
  if (over == trailHover_) return;
  trailHover_ = over;
  Invalidate();
}

void TKXLabel::CMMouseEnter(TMessage& m) {
  InheritedMessage(m);
  hover_ = true;
  if (isHyperLink_) Invalidate();
}

void TKXLabel::CMMouseLeave(TMessage& m) {
  InheritedMessage(m);
  hover_ = false;
  // No move follows once the mouse has left, so the trail flag must be cleared here as well.
  trailHover_ = false;
  if (isHyperLink_) Invalidate();
}

void TKXLabel::CMEnabledChanged(TMessage& m) {
  InheritedMessage(m);
  AdjustBounds();
}

void TKXLabel::CMHintShow(TMessage& m) {
  auto* info = reinterpret_cast<THintInfo*>(m.LParam);
  if (!info || info->HintControl != this || !info->HintStr.empty()) return;
  // A label without a hint of its own shows its caption as the hint; a result of 0 lets the hint
  // appear.
  info->HintStr = Caption();
  m.Result = 0;
}

// ---- TKXSkinImage ------------------------------------------------------------------------------------------
LUMIVO_PUBLISHED(TKXSkinImage) {
  p.Str(u"SkinName", &TKXSkinImage::SkinName, &TKXSkinImage::SetSkinName)
   .Bool(u"Center", &TKXSkinImage::Center, &TKXSkinImage::SetCenter).Default(true)
   .Bool(u"Stretch", &TKXSkinImage::Stretch, &TKXSkinImage::SetStretch).Default(false)
   .Bool(u"Proportional", &TKXSkinImage::Proportional, &TKXSkinImage::SetProportional).Default(false)
   .Bool(u"Transparent", &TKXSkinImage::Transparent, &TKXSkinImage::SetTransparent).Default(true);
}

LUMIVO_MESSAGE_MAP(TKXSkinImage) { m.On(CM_SKINCHANGED, &TKXSkinImage::CMSkinChanged); }

TKXSkinImage::TKXSkinImage(TComponent* owner) : TGraphicControl(owner) {
  skin_.Init(this);
  TControlStyle style = ControlStyle();
  style.Exclude(csOpaque);
  SetControlStyle(style);
  // A virtual call made from the constructor runs this class's version, not an override in a
  // derived class.
  ApplySkin();
}

TKXSkinImage::~TKXSkinImage() { skin_.Done(); }

void TKXSkinImage::SetSkinName(const TSkinName& value) {
  if (value == skin_.GetSkinText()) return;
  skin_.SetSkinText(value);
  // The held part belongs to the old name and must not outlive the change.
  skin_.Part = nullptr;
  ApplySkin();
  Invalidate();
}

// Runs on construction, after loading, on a skin change and on a new name. Without a part, size,
// stretch and centre stay as they are.
void TKXSkinImage::ApplySkin() {
  skin_.UpdatePart();
  TSkinItemPart* part = skin_.Part;
  tileFill_ = false;
  if (part) {
    if (AutoSize()) {
      const int w = part->GetWidth(), h = part->GetHeight();
      // A part without a width or height keeps the control's own size in that direction.
      SetBounds(Left(), Top(), w > 0 ? w : Width(), h > 0 ? h : Height());
    }
    skin_.ApplyToControl(this);
    // Mode 1 turns stretching off, 2 turns it on, 3 centres without stretching and 4 tiles. These
    // replace values set through the properties; other modes leave them alone.
    switch (part->FillMode) {
      case 1: stretch_ = false; break;
      case 2: stretch_ = true; break;
      case 3: center_ = true; stretch_ = false; break;
      case 4: tileFill_ = true; break;
      default: break;
    }
  }
  // The control is opaque only when an opaque part is stretched. An unstretched image may leave
  // uncovered area, where the parent has to show through.
  SetTransparent(!part || part->IsTransparent() || !stretch_);
  Invalidate();
}

void TKXSkinImage::SetCenter(bool value) {
  if (center_ == value) return;
  center_ = value;
  Invalidate();
}

void TKXSkinImage::SetStretch(bool value) {
  if (stretch_ == value) return;
  stretch_ = value;
  Invalidate();
}

void TKXSkinImage::SetProportional(bool value) {
  if (proportional_ == value) return;
  proportional_ = value;
  Invalidate();
}

void TKXSkinImage::SetTransparent(bool value) {
  transparent_ = value;
  TControlStyle style = ControlStyle();
  if (value) style.Exclude(csOpaque);
  else style.Include(csOpaque);
  SetControlStyle(style);
  Invalidate();
}

TRect TKXSkinImage::CalcDrawRect(int w, int h) {
  const TRect client = ClientRect();
  const int cw = client.Width(), ch = client.Height();
  if (tileFill_ || w == 0 || h == 0) return client;
  // Proportional alone only shrinks: an image that fits keeps its size unless Stretch is also on.
  if (stretch_ || (proportional_ && (w > cw || h > ch))) {
    if (proportional_ && w > 0 && h > 0) {
      const double ratio = static_cast<double>(w) / h;
      // Fits the longer side first, then corrects if the other overflows. An image of 300 x 200 in
      // an area of 300 x 100 first gives 300 x 200, which is too high, and so becomes 150 x 100.
      if (w > h) {
        h = static_cast<int>(cw / ratio);
        w = cw;
        if (h > ch) {
          w = static_cast<int>(ratio * ch);
          h = ch;
        }
      } else {
        w = static_cast<int>(ratio * ch);
        h = ch;
        if (w > cw) {
          h = static_cast<int>(cw / ratio);
          w = cw;
        }
      }
    } else {
      w = cw;
      h = ch;
    }
  }
  TRect r(0, 0, w, h);
  // An image larger than the area gets a negative offset and loses the same amount on both sides:
  // 120 wide in 100 starts at -10.
  if (center_) r.Offset((cw - w) / 2, (ch - h) / 2);
  return r;
}

bool TKXSkinImage::CanAutoSize(int& newWidth, int& newHeight) {
  TSkinItemPart* part = skin_.Part;
  if (!part) return false;
  const int w = part->GetWidth(), h = part->GetHeight();
  if (ComponentState().Contains(csDesigning) && (w == 0 || h == 0)) return true;
  const TAlign align = Align();
  // An aligned control takes from the part only the dimension its alignment leaves free: width for
  // alLeft and alRight, height for alTop and alBottom, neither for alClient.
  if (align == alNone || align == alLeft || align == alRight) newWidth = w;
  if (align == alNone || align == alTop || align == alBottom) newHeight = h;
  return true;
}

void TKXSkinImage::Paint() {
  TSkinItemState* state = skin_.Part ? skin_.Part->GetState(0) : nullptr;
  // Must come before the drawing below, which uses the FrameAnimator; it runs even when there is
  // no state.
  skin_.UpdateAnimation(state, true);
  if (!state) {
    DrawDesignTimeFrame(this, Canvas());
    return;
  }
  state->Draw(Canvas(), CalcDrawRect(state->GetWidth(), state->GetHeight()), skin_.FrameAnimator->FrameIndex());
}

void TKXSkinImage::Loaded() {
  TGraphicControl::Loaded();
  // Applied again once the stored properties are read, so the part's fill mode wins over loaded
  // Stretch and Center values.
  ApplySkin();
}

void TKXSkinImage::CMSkinChanged(TMessage& m) {
  DefaultHandler(m);
  ApplySkin();
}

namespace {
const TClassRegistration registration{TKXLabel::StaticClass(), TKXSkinImage::StaticClass()};
}  // namespace
