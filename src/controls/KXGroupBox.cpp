// The skinned group box.
#include "controls/KXGroupBox.h"

#include "core/AppMessages.h"
#include "platform/gdi/Gdi.h"
#include "platform/rtl/TypInfo.h"

namespace {
// Draws a container's frame and caption, from a skin part when there is one and otherwise as a
// classic line frame. LoadSkin finds the part and takes its transparency; it runs on construction,
// on a new skin name and on a skin change. Paint cuts the caption's area out of the clip region,
// draws the frame, lifts the clip and then writes the text, which leaves a gap in the line. The
// font's height sets both the frame's top and the space kept free above child controls.
constexpr int kCaptionIndent = 8;

// The size of one line of text in the font.
TSize MeasureText(TFont* font, const UnicodeString& text) {
  const TRect r = CalcTextRectOnScreen(font, text, TRect(0, 0, 0, 0), DT_SINGLELINE | DT_NOPREFIX);
  return TSize(r.Width(), r.Height());
}
}  // namespace

LUMIVO_IMPLEMENT_CLASS(TKXCustomGroupBox)

LUMIVO_PUBLISHED(TKXGroupBox) {
  p.Str(u"SkinName", &TKXGroupBox::SkinName, &TKXGroupBox::SetSkinName)
       .Stored([](TKXGroupBox* b) { return b->SkinName() != u"GroupBox"; })
   .Bool(u"Transparent", &TKXGroupBox::Transparent, &TKXGroupBox::SetTransparent).Default(false);
}

LUMIVO_MESSAGE_MAP(TKXCustomGroupBox) {
  m.On(CM_DIALOGCHAR, &TKXCustomGroupBox::CMDialogChar)
   .On(CM_TEXTCHANGED, &TKXCustomGroupBox::CMTextChanged)
   .On(CM_CTL3DCHANGED, &TKXCustomGroupBox::CMCtl3DChanged)
   .On(CM_SKINCHANGED, &TKXCustomGroupBox::CMSkinChanged)
   .On(WM_SIZE, &TKXCustomGroupBox::WMSize)
   .On(WM_ERASEBKGND, &TKXCustomGroupBox::WMEraseBkgnd);
}

TKXCustomGroupBox::TKXCustomGroupBox(TComponent* owner) : TCustomControl(owner) {
  SetControlStyle(TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csOpaque,
                                csDoubleClicks, csReplicatable});
  SetBounds(Left(), Top(), 185, 105);
  // The skin holder is initialised before it gets a name, and LoadSkin needs both.
  skin_.Init(this);
  skin_.SetSkinText(u"GroupBox");
  LoadSkin();
}

TKXCustomGroupBox::~TKXCustomGroupBox() { skin_.Done(); }

void TKXCustomGroupBox::CreateParams(TCreateParams& params) {
  TCustomControl::CreateParams(params);
  params.WindowClass.style |= CS_PARENTDC;
}

void TKXCustomGroupBox::LoadSkin() {
  skin_.UpdatePart();
  // Without a part the current transparency stays, and Paint falls back to the classic frame.
  if (skin_.Part) {
    skin_.ApplyToControl(this);
    SetTransparent(skin_.Part->IsTransparent());
  }
  Invalidate();
}

void TKXCustomGroupBox::SetSkinName(const TSkinName& value) {
  if (value == SkinName()) return;
  skin_.SetSkinText(value);
  skin_.Part = nullptr;
  LoadSkin();
}

void TKXCustomGroupBox::SetTransparent(bool value) {
  if (value == lastTransparent_) return;
  lastTransparent_ = value;
  TControlStyle style = ControlStyle();
  style.Exclude(csParentBackground);
  style.Exclude(csOpaque);
  // Exactly one of the two styles is set: a transparent box relies on its parent's background, an
  // opaque one covers its whole area.
  style.Include(value ? csParentBackground : csOpaque);
  SetControlStyle(style);
  Invalidate();
}

// Measures a digit instead of the caption, so the height is the same when the caption is empty.
int TKXCustomGroupBox::DigitHeight() { return MeasureText(Font(), u"0").cy; }

// Keeps children clear of caption and frame. If the inherited step leaves 185 x 105 unchanged, a
// digit height of 13 with Ctl3D gives an area from (2, 15) to (183, 103).
void TKXCustomGroupBox::AdjustClientRect(TRect& rect) {
  TCustomControl::AdjustClientRect(rect);
  rect.Top += DigitHeight();
  const int inset = Ctl3D() ? 2 : 1;
  rect.Inflate(-inset, -inset);
}

TRect TKXCustomGroupBox::CaptionRect() {
  // The hotkey mark is not drawn as a character, so it must not count towards the width.
  const UnicodeString caption = StripHotkey(Caption());
  if (caption.empty()) return TRect(0, 0, 0, 0);
  const TSize size = MeasureText(Font(), caption);
  // Right to left, the indent is kept from the right edge: width 185 and text 40 wide put the left
  // edge at 137.
  const int left = BiDiMode() == bdRightToLeft ? Width() - size.cx - kCaptionIndent : kCaptionIndent;
  return Bounds(left, 0, size.cx, size.cy);
}

TRect TKXCustomGroupBox::FrameRect() {
  TRect frame = ClientRect();
  // The top line runs through the middle of the caption: a height of 13 starts the frame at 6. An
  // empty caption has height 0, so the frame then starts at the top.
  frame.Top = CaptionRect().Height() / 2;
  return frame;
}

void TKXCustomGroupBox::DrawCaption(TCanvas* canvas, const TRect& rect) {
  const UnicodeString caption = Caption();
  if (caption.empty()) return;
  UINT format = DT_SINGLELINE;
  if (BiDiMode() == bdRightToLeft) format |= DT_RTLREADING | DT_RIGHT;
  // Over a parent's background only the letters are drawn; otherwise the text cells are filled
  // with the control's colour.
  if (ParentBackground()) {
    canvas->Brush()->SetStyle(bsClear);
  } else {
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(Color());
  }
  RECT r = rect;
  SetBkMode(canvas->Handle(), ParentBackground() ? TRANSPARENT : OPAQUE);
  DrawTextW(canvas->Handle(), caption.c_str(), static_cast<int>(caption.size()), &r, format);
}

void TKXCustomGroupBox::Paint() {
  TCanvas* canvas = Canvas();
  canvas->Font()->Assign(Font());
  TSkinItemState* state = skin_.Part ? skin_.Part->SelectState(Enabled(), MouseInClient(), false) : nullptr;
  TRect caption = CaptionRect();
  TRect frame = FrameRect();
  // Leaves two pixels of air on each side: a caption from 8 to 48 keeps the frame out of 6 to 50.
  // An empty caption cuts no gap.
  if (!caption.IsEmpty())
    ExcludeClipRect(canvas->Handle(), caption.Left - 2, caption.Top, caption.Right + 2, caption.Bottom);
  if (state) {
    state->Draw(canvas, frame);
    // The cut-out has to be lifted before the caption is drawn, or the text itself would be
    // clipped away.
    SelectClipRgn(canvas->Handle(), nullptr);
    if (state->Font.Loaded) state->Font.AssignToFont(canvas->Font());
    DrawCaption(canvas, caption);
    return;
  }
  // The classic frame: an etched line with Ctl3D, else a plain one.
  frame.Top = DigitHeight() / 2;
  if (Ctl3D()) {
    // Two outlines one pixel apart make the etched line. The dark one is drawn second so that it
    // stays on top where they cross.
    TRect light = frame;
    light.Left += 1;
    light.Top += 1;
    canvas->Brush()->SetColor(clBtnHighlight);
    canvas->FrameRect(light);
    TRect dark = frame;
    dark.Right -= 1;
    dark.Bottom -= 1;
    canvas->Brush()->SetColor(clBtnShadow);
    canvas->FrameRect(dark);
  } else {
    canvas->Brush()->SetColor(clWindowFrame);
    canvas->FrameRect(frame);
  }
  SelectClipRgn(canvas->Handle(), nullptr);
  if (Caption().empty()) return;
  const int digit = DigitHeight();
  RECT r = BiDiMode() == bdRightToLeft ? TRect(0, 0, Width() - kCaptionIndent, digit)
                                       : TRect(kCaptionIndent, 0, Width(), digit);
  const UnicodeString text = Caption();
  // DT_CALCRECT draws nothing and only shrinks r to the text. Its left edge stays put, so
  // right-to-left text is moved to the right side afterwards.
  DrawTextW(canvas->Handle(), text.c_str(), static_cast<int>(text.size()), &r, DT_SINGLELINE | DT_CALCRECT);
  TRect measured(r);
  if (BiDiMode() == bdRightToLeft) measured.Offset(Width() - kCaptionIndent - measured.Right, 0);
  // Grey text is needed only on this path; with a skin, the enabled flag already went into
  // choosing the state.
  if (!Enabled()) canvas->Font()->SetColor(clGrayText);
  DrawCaption(canvas, measured);
}

void TKXCustomGroupBox::CMDialogChar(TMessage& m) {
  // The caption's accelerator moves the focus to a control inside the box. A result of 1 marks the
  // key as handled; otherwise the inherited search goes on.
  if (IsAccel(static_cast<WideChar>(m.WParam), Caption()) && CanFocus()) {
    SelectFirst();
    m.Result = 1;
    return;
  }
  InheritedMessage(m);
}

void TKXCustomGroupBox::CMTextChanged(TMessage& m) {
  InheritedMessage(m);
  Invalidate();
  Realign();
}

void TKXCustomGroupBox::CMCtl3DChanged(TMessage& m) {
  InheritedMessage(m);
  Invalidate();
  // Ctl3D changes the inset in AdjustClientRect from 1 to 2 or back, so the children have to be
  // laid out again.
  Realign();
}

void TKXCustomGroupBox::CMSkinChanged(TMessage& m) {
  DefaultHandler(m);
  LoadSkin();
}

void TKXCustomGroupBox::WMSize(TMessage& m) {
  InheritedMessage(m);
  Invalidate();
}

void TKXCustomGroupBox::WMEraseBkgnd(TMessage& m) {
  // A transparent box takes its background from the parent, since the frame and caption do not
  // cover the whole area.
  if (Transparent()) EraseWithParentBackground(this, m);
  else InheritedMessage(m);
}

namespace {
const TClassRegistration registration{TKXGroupBox::StaticClass()};
}  // namespace
