/*
 * Implements the elements of a menu page: pictures, frames holding a video thumbnail, buttons with
 * a caption, and text labels. Each element loads itself from a template item and writes itself
 * back through LoadFromResItem and SaveToResItem, where a derived class runs its parent's step
 * before adding its own fields. Painting starts in PaintContent; images, frames and buttons share
 * DrawPicture, and PictureImage gives them a GDI+ image for whatever graphic the picture holds. A
 * frame caches its thumbnail and frame picture merged into one bitmap, which must be dropped when
 * either picture, the angle or the element's proportions change. A label measures and draws with
 * the same routine, so changes to its text, font, zoom or effects go through AdjustSize.
 */
#include "menudesign/DVDMenuDesign.h"

#include <algorithm>
#include <cmath>

#include "skin/GDIPOBJ.h"
#include "skin/GPGraphics.h"
#include "skin/KXCommon.h"
#include "menudesign/DVDMenuRes.h"
#include "scene/FrameOutline.h"
#include "core/WideFileUtils.h"
#include "platform/gdi/Gdi.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/Canvas.h"

namespace {

// ColorToRGB resolves system colours first. A COLORREF keeps red in its lowest byte while a GDI+
// ARGB keeps blue there, so the channels are placed one by one: alpha 80 with pure red
// (0x000000FF) gives 0x50FF0000.
ARGB MakeArgb(Byte alpha, TColor color) {
  const COLORREF rgb = ColorToRGB(color);
  return (ARGB(alpha) << 24) | (ARGB(GetRValue(rgb)) << 16) | (ARGB(GetGValue(rgb)) << 8) | ARGB(GetBValue(rgb));
}

StringAlignment LabelAlignment(TAlignment alignment) {
  switch (alignment) {
    case taRightJustify: return StringAlignmentFar;
    case taCenter: return StringAlignmentCenter;
    default: return StringAlignmentNear;
  }
}

}  // namespace

LUMIVO_IMPLEMENT_CLASS(TDVDMenuItem)
LUMIVO_IMPLEMENT_CLASS(TDVDMenuImage)
LUMIVO_IMPLEMENT_CLASS(TDVDMenuFrame)
LUMIVO_IMPLEMENT_CLASS(TDVDMenuButton)
LUMIVO_IMPLEMENT_CLASS(TDVDMenuLabel)

UnicodeString UnescapeMenuText(const UnicodeString& text) {
  // Turns the two-character sequences, a backslash followed by r or n, into real control
  // characters. Text that already holds real line breaks passes through unchanged, so running it
  // on both load and save does no harm.
  return StringReplace(StringReplace(text, u"\\r", u"\r", rfReplaceAll), u"\\n", u"\n", rfReplaceAll);
}

// Returns a pointer that belongs to the picture's graphic: the caller must not free it, and it is
// valid only while the picture keeps that graphic. Null means there is nothing to draw.
TGPImage* PictureImage(TPicture* picture) {
  if (!picture || !picture->Graphic() || picture->Graphic()->Empty()) return nullptr;
  if (auto* gp = dynamic_cast<TGPGraphic*>(picture->Graphic())) return gp->GetImage();
  // Another kind of graphic (a bitmap, an icon): converted once, the
  // picture then holds the GDI+ copy.
  TGPGraphic copy;
  copy.Assign(picture->Graphic());
  // The change handler is taken off while the graphic is swapped. This function runs during
  // painting, and the handlers set in this unit resize or invalidate the element and, for a frame,
  // drop its composite, although the visible picture has not changed.
  TNotifyEvent change = std::move(picture->OnChange);
  picture->OnChange = nullptr;
  picture->SetGraphic(&copy);
  picture->OnChange = std::move(change);
  auto* gp = dynamic_cast<TGPGraphic*>(picture->Graphic());
  return gp ? gp->GetImage() : nullptr;
}

// ---- TDVDMenuItem ------------------------------------------------------------------------------

TDVDMenuItem::TDVDMenuItem(TComponent* owner) : TDiagramItem(owner) {}

void TDVDMenuItem::SetFocusColor(TColor value) {
  if (value == focusColor_) return;
  focusColor_ = value;
  Invalidate();
}

void TDVDMenuItem::SetPressColor(TColor value) {
  if (value == pressColor_) return;
  pressColor_ = value;
  Invalidate();
}

// The folders are taken here, before a derived class loads its picture, because LoadPicture puts
// ResFolder() in front of a bare file name. The bounds are logical ones, independent of the zoom.
// Colours come from the template as a whole and stay as they are when the item has no owner.
void TDVDMenuItem::LoadFromResItem(TDVDMenuResItem* item) {
  if (!item) return;
  kind_ = static_cast<Byte>(item->Kind());
  resFolder_ = item->GetResourceFolder(false);
  altResFolder_ = item->GetResourceFolder(true);
  SetLogicalBounds(item->Bounds);
  if (const TDVDMenuRes* owner = item->Owner()) {
    SetFocusColor(owner->FocusColor);
    SetPressColor(owner->PressColor);
  }
}

void TDVDMenuItem::SaveToResItem(TDVDMenuResItem* item) {
  if (!item) return;
  // Position and size are rounded separately, so the width does not depend on where the element
  // lies: X 10.4 with width 20.4 is stored as 10 to 30, though the exact right edge is 30.8.
  const TGPRectF r = GetLogicalRectF();
  const Integer left = Integer(Round(r.X)), top = Integer(Round(r.Y));
  item->Bounds = TRect(left, top, left + Integer(Round(r.Width)), top + Integer(Round(r.Height)));
}

void TDVDMenuItem::PaintHighlight(TGPGraphics& graphics) {
  // The highlight is feedback for a page in use, so it is left out while designing. Pressed wins
  // over hot when both states are set.
  if (IsDesigning() || !(HasState(TDiagramItemState::Hot) || HasState(TDiagramItemState::Pressed))) return;
  const TColor color = HasState(TDiagramItemState::Pressed) ? pressColor_ : focusColor_;
  // One pixel less than the element, because GDI+ draws a rectangle's right and bottom lines at x
  // + width and y + height; at full size they would fall outside.
  const TGPRect rect{0, 0, Width() - 1, Height() - 1};
  TGPSolidBrush brush(MakeArgb(80, color));
  graphics.FillRectangleI(&brush, rect);
  TGPPen pen(MakeArgb(120, color), 1.0f);
  graphics.DrawRectangleI(&pen, rect);
}

// ---- TDVDMenuImage -----------------------------------------------------------------------------

TDVDMenuImage::TDVDMenuImage(TComponent* owner) : TDVDMenuItem(owner), picture_(std::make_unique<TPicture>()) {
  SetKind(Byte(TDVDMenuItemKind::Image));
  SetOption(TDiagramItemOption::TabStop, false);
  // Sizing and repainting hang on the picture's own change event, so code that changes the
  // TPicture directly is covered as well as LoadPicture.
  picture_->OnChange = [this](TObject*) { ReloadPicture(); };
}

// picture_ is destroyed after this body has run. Without its handler it can no longer call into an
// element that is already being torn down.
TDVDMenuImage::~TDVDMenuImage() { picture_->OnChange = nullptr; }

// A bare name is looked up in the template's folder; a name with a path is used as given. When the
// name is empty or the file does not exist, the result is false and the present picture and path
// are kept.
bool TDVDMenuImage::LoadPicture(const UnicodeString& name) {
  UnicodeString file = name;
  if (!file.empty() && WideExtractFilePath(file).empty()) file = ResFolder() + file;
  if (file.empty() || !WideFileExists(file)) return false;
  pictureFile_ = file;
  picture_->LoadFromFile(file);
  ApplyAutoSize();
  return true;
}

void TDVDMenuImage::SetPictureFile(const UnicodeString& name) {
  // pictureFile_ holds the path LoadPicture resolved, so the comparison matches a full path, not
  // the bare name it came from. An empty name does not clear the picture.
  if (name != pictureFile_) LoadPicture(name);
}

void TDVDMenuImage::SetAutoSize(bool value) {
  if (value == autoSize_) return;
  autoSize_ = value;
  if (value) ApplyAutoSize();
}

void TDVDMenuImage::ApplyAutoSize() {
  // An empty picture keeps the element's size instead of shrinking it to nothing.
  if (!autoSize_ || !picture_->Graphic() || picture_->Graphic()->Empty()) return;
  SetBounds(Left(), Top(), picture_->Width(), picture_->Height());
}

void TDVDMenuImage::ReloadPicture() {
  ApplyAutoSize();
  Invalidate();
}

void TDVDMenuImage::LoadFromResItem(TDVDMenuResItem* item) {
  // The parent's step sets the bounds first. With auto size on, the picture loaded afterwards
  // replaces their width and height, and the position stays.
  TDVDMenuItem::LoadFromResItem(item);
  if (auto* image = dynamic_cast<TDVDMenuResImage*>(item)) LoadPicture(image->PicturePath);
}

void TDVDMenuImage::SaveToResItem(TDVDMenuResItem* item) {
  TDVDMenuItem::SaveToResItem(item);
  if (auto* image = dynamic_cast<TDVDMenuResImage*>(item)) image->PicturePath = pictureFile_;
}

void TDVDMenuImage::DrawPicture(TGPGraphics& graphics) {
  // Stretches the picture over the whole element without keeping its proportions.
  if (TGPImage* image = PictureImage(picture_.get())) graphics.DrawImageRectI(image, TGPRect{0, 0, Width(), Height()});
}

void TDVDMenuImage::PaintContent(TGPGraphics& graphics) { DrawPicture(graphics); }

// ---- TDVDMenuFrame -----------------------------------------------------------------------------

LUMIVO_MESSAGE_MAP(TDVDMenuFrame) { m.On(CM_DIAGRAMANGLECHANGED, &TDVDMenuFrame::CMDiagramAngleChanged); }

TDVDMenuFrame::TDVDMenuFrame(TComponent* owner) : TDVDMenuImage(owner), thumbnail_(std::make_unique<TPicture>()) {
  SetKind(Byte(TDVDMenuItemKind::Frame));
  SetOption(TDiagramItemOption::TabStop, true);
  SetOption(TDiagramItemOption::HandCursor, true);
  SetOption(TDiagramItemOption::KeepAspect, true);
  // The composite has the thumbnail drawn into it, so a new thumbnail makes it stale.
  thumbnail_->OnChange = [this](TObject*) {
    DropComposite();
    Invalidate();
  };
}

TDVDMenuFrame::~TDVDMenuFrame() { thumbnail_->OnChange = nullptr; }

void TDVDMenuFrame::SetFrameNumber(Integer value) {
  if (value == frameNumber_) return;
  frameNumber_ = value;
  Invalidate();
}

void TDVDMenuFrame::DropComposite() {
  // Nothing is rebuilt here; the next paint that needs the composite makes it again.
  composed_.reset();
  composedAspect_ = 0;
}

double TDVDMenuFrame::LogicalAspect() {
  // Taken from the logical size, so zooming leaves the composite valid and only a change of the
  // element's proportions outdates it. A height of zero gives 0 instead of a division by zero.
  const double h = LogicalHeight();
  return h > 0 ? LogicalWidth() / h : 0.0;
}

void TDVDMenuFrame::ReloadPicture() {
  DropComposite();
  TDVDMenuImage::ReloadPicture();
}

void TDVDMenuFrame::CMDiagramAngleChanged(TMessage& message) {
  // The thumbnail inside the composite is counter-turned by the angle it was made for, so another
  // angle needs a new one.
  DropComposite();
  InheritedMessage(message);
}

TGPBitmap* TDVDMenuFrame::ComposedBitmap() {
  // The exact comparison of doubles works because an unchanged size yields the same quotient
  // again. A null result tells PaintContent to compose.
  if (composed_ && LogicalAspect() != composedAspect_) DropComposite();
  return composed_.get();
}

// Builds the composite in the pixels of the frame picture, with the element's proportions, so one
// bitmap serves every zoom. With a picture missing or a size of zero it leaves no composite.
void TDVDMenuFrame::ComposeFrameBitmap() {
  TGPImage* frame = PictureImage(Picture());
  TGPImage* thumb = PictureImage(thumbnail_.get());
  DropComposite();
  if (!frame || !thumb) return;
  const double w = LogicalWidth(), h = LogicalHeight();
  const double fw = frame->GetWidth(), fh = frame->GetHeight();
  const double tw = thumb->GetWidth(), th = thumb->GetHeight();
  if (w <= 0 || h <= 0 || fw <= 0 || fh <= 0 || tw <= 0 || th <= 0) return;
  Integer cw, ch, thumbW, thumbH;
  // The longer side takes the frame picture's pixels and the other follows the element. An element
  // of 200 x 100 with a 400 x 300 frame picture gives 400 x 200; a 640 x 480 thumbnail then
  // becomes 400 x 300 and is placed at top -50, losing 50 rows above and below. A square element
  // takes the second branch.
  if (w > h) {
    cw = Integer(fw);
    ch = Integer(Round(fw / w * h));
    thumbW = cw;
    thumbH = Integer(Round(th * cw / tw));
  } else {
    ch = Integer(fh);
    cw = Integer(Round(fh / h * w));
    thumbH = ch;
    thumbW = Integer(Round(tw * ch / th));
  }
  // Rounding can bring the short side of a very flat or narrow element down to 0, and no bitmap
  // can be made of that.
  if (cw <= 0 || ch <= 0) return;

  // The frame picture at the composite's size.
  std::unique_ptr<TGPBitmap> frameCopy;
  TGPBitmap* frameBits = dynamic_cast<TGPBitmap*>(frame);
  // ClearOutsideFrame needs a bitmap of exactly the composite's size, so the frame picture is used
  // directly only when it already is one. frameCopy is declared outside the block because
  // frameBits points into it until the end.
  if (!frameBits || Integer(frame->GetWidth()) != cw || Integer(frame->GetHeight()) != ch) {
    frameCopy = TGPBitmap::CreateWithFormat(cw, ch, PixelFormat32bppARGB);
    TGPGraphics g(frameCopy.get());
    g.SetInterpolationMode(InterpolationModeHighQualityBicubic);
    g.SetPixelOffsetMode(PixelOffsetModeHalf);
    g.DrawImageRectI(frame, TGPRect{0, 0, cw, ch});
    frameBits = frameCopy.get();
  }

  // The thumbnail, counter-turned so it stays upright when the element is
  // drawn turned, centred under the frame picture.
  auto composite = TGPBitmap::CreateWithFormat(cw, ch, PixelFormat32bppARGB);
  {
    TGPGraphics g(composite.get());
    // Opaque black shows where the thumbnail does not reach: in a 400 x 300 composite a 640 x 360
    // thumbnail becomes 400 x 225 and leaves bands above and below.
    g.Clear(0xFF000000);
    g.SetInterpolationMode(InterpolationModeHighQualityBicubic);
    g.SetPixelOffsetMode(PixelOffsetModeHalf);
    const GraphicsState state = g.Save();
    g.RotateTransformAt(REAL(-Angle()), TGPPointF{cw / 2.0f, ch / 2.0f});
    const Integer left = -Integer(Round((thumbW - cw) / 2.0)), top = -Integer(Round((thumbH - ch) / 2.0));
    g.DrawImageRectI(thumb, TGPRect{left, top, thumbW, thumbH});
    // The turn applies to the thumbnail alone; the frame picture goes on top unturned, since the
    // whole element is turned when it is drawn.
    g.Restore(state);
    g.DrawImageRectI(frameBits, TGPRect{0, 0, cw, ch});
  }
  ClearOutsideFrame(*composite, *frameBits);
  composed_ = std::move(composite);
  composedAspect_ = LogicalAspect();
}

void ClearOutsideFrame(TGPBitmap& composite, TGPBitmap& frame) {
  const Integer cw = Integer(composite.GetWidth()), ch = Integer(composite.GetHeight());
  // Both pixel buffers are walked with one width and height, so bitmaps of different sizes are
  // left untouched.
  if (cw <= 0 || ch <= 0 || Integer(frame.GetWidth()) != cw || Integer(frame.GetHeight()) != ch) return;
  const TGPRect all{0, 0, cw, ch};
  BitmapData out{}, in{};
  // Premultiplied: a cleared pixel is all zero, colour included, so nothing
  // of the thumbnail shows through where the pixel is transparent.
  composite.LockBits(&all, ImageLockModeRead | ImageLockModeWrite, PixelFormat32bppPARGB, out);
  frame.LockBits(&all, ImageLockModeRead, PixelFormat32bppARGB, in);
  render::ClearOutsideFrameOutline(static_cast<std::uint32_t*>(out.Scan0), out.Stride,
                                   static_cast<const std::uint32_t*>(in.Scan0), in.Stride, cw, ch);
  frame.UnlockBits(in);
  // Unlocking is what writes the changed pixels back, converted from the premultiplied copy to the
  // bitmap's own format.
  composite.UnlockBits(out);
}

void TDVDMenuFrame::PaintContent(TGPGraphics& graphics) {
  const TGPRectF box{0, 0, BoundsF().Width, BoundsF().Height};
  // With csPaintCopy set the thumbnail is skipped and only the frame picture appears, as page
  // thumbnails need it.
  if (!ControlState().Contains(csPaintCopy) && PictureImage(thumbnail_.get())) {
    if (!PictureImage(Picture())) {
      TGPSolidBrush black(0xFF000000);
      graphics.FillRectangleF(&black, box);
      graphics.DrawImageRectI(PictureImage(thumbnail_.get()), TGPRect{0, 0, Width(), Height()});
    } else {
      if (!ComposedBitmap()) ComposeFrameBitmap();
      // Composing can still yield nothing, for instance at a logical height of zero; then only the
      // frame picture is drawn.
      if (composed_) {
        const GraphicsState state = graphics.Save();
        graphics.SetInterpolationMode(InterpolationModeDefault);
        graphics.DrawImageRectF(composed_.get(), box);
        graphics.Restore(state);
      }
    }
  }
  // Drawn in each case: alone without a thumbnail, over the composite with one. It does nothing
  // when there is no frame picture.
  DrawPicture(graphics);
  PaintHighlight(graphics);
}

// ---- TDVDMenuButton ----------------------------------------------------------------------------

TDVDMenuButton::TDVDMenuButton(TComponent* owner) : TDVDMenuImage(owner) {
  SetKind(Byte(TDVDMenuItemKind::Button));
  SetOption(TDiagramItemOption::TabStop, false);
  SetOption(TDiagramItemOption::HandCursor, true);
}

void TDVDMenuButton::SetTextAlignment(Byte value) {
  if (value == textAlignment_) return;
  textAlignment_ = value;
  Invalidate();
}

void TDVDMenuButton::SetTextMargin(Integer value) {
  if (value == textMargin_) return;
  textMargin_ = value;
  Invalidate();
}

void TDVDMenuButton::LoadFromResItem(TDVDMenuResItem* item) {
  TDVDMenuImage::LoadFromResItem(item);
  if (auto* button = dynamic_cast<TDVDMenuResButton*>(item)) {
    buttonKind_ = static_cast<Byte>(button->ButtonKind);
    SetText(button->Caption);
    Font()->Assign(button->Font.get());
    // The size is set after Font()->Assign because the element keeps its own fractional size, and
    // that one is used for painting. The template holds whole sizes, so saving rounds it.
    SetFontSizeF(float(button->Font->Size()));
  }
}

void TDVDMenuButton::SaveToResItem(TDVDMenuResItem* item) {
  TDVDMenuImage::SaveToResItem(item);
  if (auto* button = dynamic_cast<TDVDMenuResButton*>(item)) {
    button->ButtonKind = static_cast<TMenuButtonKind>(buttonKind_);
    button->Caption = GetText();
    button->Font->Assign(Font());
    button->Font->SetSize(Integer(Round(FontSizeF())));
  }
}

void TDVDMenuButton::PaintContent(TGPGraphics& graphics) {
  DrawPicture(graphics);
  const UnicodeString caption = GetText();
  if (!caption.empty()) {
    TGPRectF layout{0, 0, BoundsF().Width, BoundsF().Height};
    TGPStringFormat format;
    // 0 is left, 1 is right and any other value centres. The margin counts only on the side the
    // text leans on: with a width of 200 and a margin of 10 the text gets 10 to 200 when left and
    // 0 to 190 when right.
    switch (textAlignment_) {
      case 0:
        format.SetAlignment(StringAlignmentNear);
        layout.X += textMargin_;
        layout.Width -= textMargin_;
        break;
      case 1:
        format.SetAlignment(StringAlignmentFar);
        layout.Width -= textMargin_;
        break;
      default: format.SetAlignment(StringAlignmentCenter); break;
    }
    format.SetLineAlignment(StringAlignmentCenter);
    std::unique_ptr<TGPFont> font(
        CreateGPFontSafe(Font()->Name(), FontStyleToBits(Font()->Style()), float(FontSizeF() * GetZoom())));
    TGPSolidBrush brush(MakeArgb(255, Font()->Color()));
    graphics.DrawString(caption, font.get(), layout, &format, &brush);
  }
  // Last, so the highlight tints the caption as well as the picture.
  PaintHighlight(graphics);
}

// ---- TDVDMenuLabel -----------------------------------------------------------------------------

LUMIVO_MESSAGE_MAP(TDVDMenuLabel) {
  // Font, text and zoom each change how much room the text takes. The handlers call the inherited
  // one first and measure afterwards.
  m.On(CM_FONTCHANGED, &TDVDMenuLabel::CMFontChanged)
   .On(CM_TEXTCHANGED, &TDVDMenuLabel::CMTextChanged)
   .On(CM_DIAGRAMZOOMCHANGED, &TDVDMenuLabel::CMDiagramZoomChanged);
}

TDVDMenuLabel::TDVDMenuLabel(TComponent* owner) : TDVDMenuItem(owner) {
  SetKind(Byte(TDVDMenuItemKind::Label));
  SetOption(TDiagramItemOption::TabStop, false);
  SetOption(TDiagramItemOption::MayOverlap, true);
  // Starts the fractional size from the font's own, since measuring and drawing read FontSizeF and
  // not the font's size.
  SetFontSizeF(float(Font()->Size()));
}

void TDVDMenuLabel::CMFontChanged(TMessage& message) {
  InheritedMessage(message);
  AdjustSize();
}

void TDVDMenuLabel::CMTextChanged(TMessage& message) {
  InheritedMessage(message);
  AdjustSize();
  Invalidate();
}

void TDVDMenuLabel::CMDiagramZoomChanged(TMessage& message) {
  InheritedMessage(message);
  AdjustSize();
}

void TDVDMenuLabel::SetHalationColor(TColor value) {
  if (value == halationColor_) return;
  halationColor_ = value;
  Invalidate();
}

void TDVDMenuLabel::SetShadowOpacity(Integer value) {
  if (value == shadowOpacity_) return;
  // Used as an alpha byte, of which drawing takes only the low 8 bits: 255 is opaque, and 256
  // would come out as 0. It has no effect on the size, so a repaint is enough.
  shadowOpacity_ = value;
  Invalidate();
}

void TDVDMenuLabel::SetEffectStyle(Integer value) {
  if (value == effectStyle_) return;
  effectStyle_ = value;
  AdjustSize();
  Invalidate();
}

void TDVDMenuLabel::SetShadow(bool on) {
  // Shadow and halation are separate bits of one style value, so switching one leaves the other
  // and any further bits alone.
  SetEffectStyle(on ? (effectStyle_ | kLabelShadow) : (effectStyle_ & ~kLabelShadow));
  AdjustSize();
}

void TDVDMenuLabel::SetHalation(bool on) {
  SetEffectStyle(on ? (effectStyle_ | kLabelHalation) : (effectStyle_ & ~kLabelHalation));
}

// The glow's strength is not part of the measured text, so the label is repainted but not resized.
void TDVDMenuLabel::SetHalationValue(Integer value) {
  if (value == halationValue_) return;
  halationValue_ = value;
  Invalidate();
}

void TDVDMenuLabel::SetShadowColor(TColor value) {
  if (value == shadowColor_) return;
  shadowColor_ = value;
  Invalidate();
}

void TDVDMenuLabel::SetShadowOffset(Integer x, Integer y) {
  if (x == shadowOffsetX_ && y == shadowOffsetY_) return;
  shadowOffsetX_ = x;
  shadowOffsetY_ = y;
  // A shadow to the right or below is counted in the label's size, so moving it can resize the
  // label.
  AdjustSize();
  Invalidate();
}

void TDVDMenuLabel::SetAutoSize(bool value) {
  if (value == autoSize_) return;
  autoSize_ = value;
  // Switching auto size off keeps the present size; only switching it on measures again.
  if (value) AdjustSize();
}

void TDVDMenuLabel::SetAlignment(TAlignment value) {
  if (value == alignment_) return;
  alignment_ = value;
  Invalidate();
}

void TDVDMenuLabel::SetWordWrap(bool value) {
  if (value == wordWrap_) return;
  wordWrap_ = value;
  AdjustSize();
  Invalidate();
}

void TDVDMenuLabel::LoadFromResItem(TDVDMenuResItem* item) {
  TDVDMenuItem::LoadFromResItem(item);
  auto* label = dynamic_cast<TDVDMenuResLabel*>(item);
  if (!label) return;
  SetText(UnescapeMenuText(label->Content));
  Font()->Assign(label->Font.get());
  SetFontSizeF(float(label->Font->Size()));
  // From here the fields are set directly, not through their setters, so the label is measured
  // once at the end instead of after each value.
  effectStyle_ = label->EffectStyle;
  artwordId_ = label->ArtwordId;
  shadowColor_ = TColor(label->ShadowColor);
  shadowOpacity_ = label->ShadowOpacity;
  shadowOffsetX_ = label->ShadowOffsetX;
  shadowOffsetY_ = label->ShadowOffsetY;
  halationValue_ = label->HalationValue;
  halationColor_ = TColor(label->HalationColor);
  wordWrap_ = false;
  // Setting the text and the font above may already have resized the label, so the template's
  // bounds are put back before the final measuring, which takes its position and right edge from
  // them.
  SetLogicalBounds(item->Bounds);
  AdjustSize();
  Invalidate();
}

void TDVDMenuLabel::SaveToResItem(TDVDMenuResItem* item) {
  TDVDMenuItem::SaveToResItem(item);
  auto* label = dynamic_cast<TDVDMenuResLabel*>(item);
  if (!label) return;
  label->Content = UnescapeMenuText(GetText());
  label->Font->Assign(Font());
  label->Font->SetSize(Integer(Round(FontSizeF())));
  label->EffectStyle = effectStyle_;
  label->ArtwordId = artwordId_;
  label->ShadowColor = Integer(shadowColor_);
  label->ShadowOpacity = shadowOpacity_;
  label->ShadowOffsetX = shadowOffsetX_;
  label->ShadowOffsetY = shadowOffsetY_;
  label->HalationValue = halationValue_;
  label->HalationColor = Integer(halationColor_);
}

// Points to pixels at 96 per inch, then zoomed: size 40 is 53.3 pixels at zoom 1 and 26.7 at zoom
// 0.5.
float TDVDMenuLabel::PixelFontSize() { return float(FontSizeF() * 96.0 / 72.0 * GetZoom()); }

// Serves two purposes so that measuring and drawing use the same font and format. With calculate
// set it draws nothing and overwrites rect with the size needed; otherwise rect is the area to
// draw in and is left as it is.
void TDVDMenuLabel::DoDrawText(TGPGraphics& graphics, TGPRectF& rect, bool calculate) {
  // Typographic, as the menu's renderer lays texts out: the text starts at
  // the label's left edge, where the disc draws it.
  TGPStringFormat format{TGPStringFormat::TTypographic{}};
  format.SetAlignment(LabelAlignment(alignment_));
  const double zoom = GetZoom();
  std::unique_ptr<TGPFont> font(CreateGPFontSafe(Font()->Name(), FontStyleToBits(Font()->Style()), PixelFontSize()));
  const UnicodeString text = GetText();
  if (calculate) {
    // With word wrap the given width limits the lines; without it the width is ignored and only
    // line breaks in the text start a new line.
    TGPRectF box = wordWrap_ ? graphics.MeasureString(text, font.get(), TGPRectF{0, 0, rect.Width, rect.Height}, &format)
                             : graphics.MeasureStringAtPoint(text, font.get(), TGPPointF{0, 0}, &format);
    // Only a shadow to the right or below needs more room: a box of 100 x 30 with offset 3, 3
    // becomes 103 x 33, while a negative offset adds nothing.
    if (HasShadow()) {
      if (shadowOffsetX_ > 0) box.Width += shadowOffsetX_;
      if (shadowOffsetY_ > 0) box.Height += shadowOffsetY_;
    }
    rect = box;
    return;
  }
  graphics.SetSmoothingMode(SmoothingModeAntiAlias);
  graphics.SetTextRenderingHint(TextRenderingHintAntiAlias);
  if (HasHalation()) {
    // This draws glow and text together and applies the shadow's offset and opacity itself, so the
    // plain shadow and text below must not follow.
    DrawHalationText(graphics, rect);
    return;
  }
  if (HasShadow()) {
    // Offsets are logical and scaled by the zoom: 4 at zoom 0.5 moves the shadow 2 pixels. The
    // state is restored so that the text itself is not shifted.
    const GraphicsState state = graphics.Save();
    graphics.TranslateTransform(REAL(shadowOffsetX_ * zoom), REAL(shadowOffsetY_ * zoom));
    TGPSolidBrush shadow(MakeArgb(Byte(shadowOpacity_ & 0xFF), shadowColor_));
    graphics.DrawString(text, font.get(), rect, &format, &shadow);
    graphics.Restore(state);
  }
  TGPSolidBrush brush(MakeArgb(255, Font()->Color()));
  graphics.DrawString(text, font.get(), rect, &format, &brush);
}

// The blur comes from scaling: the text is drawn into a bitmap of a third of the size, which is
// stretched back smoothly, and the sharp text is then drawn over it from the same path.
void TDVDMenuLabel::DrawHalationText(TGPGraphics& graphics, const TGPRectF& rect) {
  const double w = rect.Width, h = rect.Height;
  if (w <= 0 || h <= 0) return;
  const double zoom = GetZoom();
  // A label of 300 x 60 gives a 100 x 20 bitmap and a scale of one third. The minimum of 1 keeps
  // the bitmap valid for tiny labels, and the check above keeps zero sizes out of the divisions
  // below.
  const Integer sw = std::max<Integer>(1, Integer(Round(w / 3))), sh = std::max<Integer>(1, Integer(Round(h / 3)));
  const REAL fx = REAL(sw / w), fy = REAL(sh / h);

  // Typographic, as the menu's renderer lays texts out: the text starts at
  // the label's left edge, where the disc draws it.
  TGPStringFormat format{TGPStringFormat::TTypographic{}};
  format.SetAlignment(LabelAlignment(alignment_));
  std::unique_ptr<TGPFontFamily> family;
  try {
    // A font that is not installed, or that GDI+ cannot use, throws here; the generic sans serif
    // then stands in so the text still appears.
    family = std::make_unique<TGPFontFamily>(Font()->Name());
  } catch (const Exception&) {
    family.reset();
  }
  const TGPFontFamily* face = family ? family.get() : TGPFontFamily::GenericSansSerif();
  TGPGraphicsPath path;
  // The path is laid out from 0, 0 rather than from rect, so it can serve both the small bitmap
  // and, after a translation, the target.
  path.AddString(GetText(), face, FontStyleToBits(Font()->Style()), REAL(PixelFontSize()), TGPRectF{0, 0, REAL(w), REAL(h)},
                 &format);

  // With a shadow set the glow takes its opacity and, further down, its offset; no second shadow
  // is drawn.
  const Byte alpha = HasShadow() ? Byte(shadowOpacity_ & 0xFF) : 255;
  const ARGB glow = MakeArgb(alpha, halationColor_);
  auto small = TGPBitmap::CreateForGraphics(sw, sh, graphics);
  {
    TGPGraphics g(small.get());
    g.SetPageUnit(UnitPixel);
    g.SetSmoothingMode(SmoothingModeAntiAlias);
    g.SetTextRenderingHint(TextRenderingHintAntiAlias);
    g.SetPixelOffsetMode(PixelOffsetModeHalf);
    g.ScaleTransform(fx, fy);
    TGPSolidBrush brush(glow);
    g.FillPath(&brush, &path);
    // The scale above applies to the pen too: a value of 10 makes it 2 wide, about 0.67 pixels in
    // the small bitmap, and about 2 again once stretched.
    TGPPen pen(glow, REAL(halationValue_ / 5.0));
    g.DrawPath(&pen, &path);
  }
  const GraphicsState state = graphics.Save();
  graphics.SetInterpolationMode(InterpolationModeHighQualityBicubic);
  TGPRectF target = rect;
  if (HasShadow()) {
    target.X += REAL(shadowOffsetX_ * zoom);
    target.Y += REAL(shadowOffsetY_ * zoom);
  }
  graphics.DrawImageRectF(small.get(), target);
  // Only after the image, whose target already contains rect's position; the path starts at 0, 0
  // and needs the shift.
  graphics.TranslateTransform(rect.X, rect.Y);
  TGPPen outline(MakeArgb(255, Font()->Color()), 1.0f);
  graphics.DrawPath(&outline, &path);
  TGPSolidBrush fill(MakeArgb(255, Font()->Color()));
  graphics.FillPath(&fill, &path);
  graphics.Restore(state);
}

void TDVDMenuLabel::AdjustSize() {
  // While the component is being read its properties are still incomplete, so a measurement would
  // replace stored bounds with a wrong size.
  if (!autoSize_ || ComponentState().Contains(csReading)) return;
  // Measuring needs a graphics object but no surface to draw on, so one pixel is enough and no
  // window is required.
  auto scratch = TGPBitmap::CreateWithFormat(1, 1, PixelFormat32bppARGB);
  TGPGraphics graphics(scratch.get());
  graphics.SetPageUnit(UnitPixel);
  const TGPRectF bounds = BoundsF();
  // The height is made generous so that wrapped text is not cut off while measuring: a label 30
  // high on a 757-wide page is given 887. The width stays, as it decides where lines wrap.
  TGPRectF rect{0, 0, bounds.Width, REAL(std::fabs(bounds.Height) + GetPageInfo().PageWidth + 100)};
  DoDrawText(graphics, rect, true);
  float left = bounds.X;
  // Right-aligned text keeps its right edge: at X 100 and width 200, text 150 wide moves to X 150
  // and still ends at 300. The other alignments keep the left edge.
  if (alignment_ == taRightJustify) left = bounds.X + bounds.Width - rect.Width;
  SetBoundsF(left, bounds.Y, rect.Width, rect.Height);
}

void TDVDMenuLabel::PaintContent(TGPGraphics& graphics) {
  const TGPRectF box{0, 0, BoundsF().Width, BoundsF().Height};
  const GraphicsState state = graphics.Save();
  // Keeps glow, shadow and text that reach past the label's box from being painted over its
  // surroundings; the state is restored so the clip ends with this element.
  graphics.IntersectClip(box);
  TGPRectF rect = box;
  DoDrawText(graphics, rect, false);
  graphics.Restore(state);
}
