// Standard controls: the label.
#include "platform/vcl/StdCtrls.h"

#include "platform/gdi/Gdi.h"
#include "platform/rtl/TypInfo.h"

namespace {
const char16_t* const kTextLayoutNames[] = {u"tlTop", u"tlCenter", u"tlBottom"};
const char16_t* const kEllipsisPositionNames[] = {u"epNone", u"epPathEllipsis", u"epEndEllipsis",
                                                  u"epWordEllipsis"};

UINT WordWrapFlag(bool wrap) { return wrap ? DT_WORDBREAK : 0; }
UINT AlignmentFlag(TAlignment alignment) {
  switch (alignment) {
    case taRightJustify: return DT_RIGHT;
    case taCenter: return DT_CENTER;
    default: return DT_LEFT;
  }
}
UINT EllipsisFlag(TEllipsisPosition position) {
  switch (position) {
    case epPathEllipsis: return DT_PATH_ELLIPSIS;
    case epEndEllipsis: return DT_END_ELLIPSIS;
    case epWordEllipsis: return DT_WORD_ELLIPSIS;
    default: return 0;
  }
}
int Draw(HDC dc, const UnicodeString& text, TRect& rect, UINT flags) {
  RECT r = rect;
  const int height = DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, flags);
  rect = TRect(r);
  return height;
}
}  // namespace

const TEnumTypeInfo TextLayoutTypeInfo(u"TTextLayout", kTextLayoutNames);
const TEnumTypeInfo EllipsisPositionTypeInfo(u"TEllipsisPosition", kEllipsisPositionNames);

LUMIVO_PUBLISHED(TCustomLabel) {
  p.Enum(u"Alignment", AlignmentTypeInfo, &TCustomLabel::Alignment, &TCustomLabel::SetAlignment)
       .Default(taLeftJustify)
   .Bool(u"AutoSize", &TCustomLabel::AutoSize, &TCustomLabel::SetAutoSize).Default(true)
   .Enum(u"EllipsisPosition", EllipsisPositionTypeInfo, &TCustomLabel::EllipsisPosition,
         &TCustomLabel::SetEllipsisPosition).Default(epNone)
   .Object(u"FocusControl", &TCustomLabel::FocusControl, &TCustomLabel::SetFocusControl)
   .Enum(u"Layout", TextLayoutTypeInfo, &TCustomLabel::Layout, &TCustomLabel::SetLayout).Default(tlTop)
   .Bool(u"ShowAccelChar", &TCustomLabel::ShowAccelChar, &TCustomLabel::SetShowAccelChar).Default(true)
   .Bool(u"Transparent", &TCustomLabel::Transparent, &TCustomLabel::SetTransparent).Default(false)
   .Bool(u"WordWrap", &TCustomLabel::WordWrap, &TCustomLabel::SetWordWrap).Default(false);
}
LUMIVO_IMPLEMENT_CLASS(TLabel)

LUMIVO_MESSAGE_MAP(TCustomLabel) {
  m.On(CM_TEXTCHANGED, &TCustomLabel::CMTextChanged)
   .On(CM_FONTCHANGED, &TCustomLabel::CMFontChanged)
   .On(CM_DIALOGCHAR, &TCustomLabel::CMDialogChar);
}

TCustomLabel::TCustomLabel(TComponent* owner) : TGraphicControl(owner) {
  TControlStyle style = ControlStyle();
  style.Include(csOpaque);
  style.Include(csReplicatable);
  SetControlStyle(style);
  SetBounds(Left(), Top(), 65, 17);
  TControl::SetAutoSize(true);
}

TCustomLabel::~TCustomLabel() = default;

void TCustomLabel::SetAlignment(TAlignment value) {
  if (alignment_ == value) return;
  alignment_ = value;
  Invalidate();
}

void TCustomLabel::SetLayout(TTextLayout value) {
  if (layout_ == value) return;
  layout_ = value;
  Invalidate();
}

void TCustomLabel::SetWordWrap(bool value) {
  if (wordWrap_ == value) return;
  wordWrap_ = value;
  AdjustBounds();
  Invalidate();
}

void TCustomLabel::SetTransparent(bool value) {
  if (Transparent() == value) return;
  TControlStyle style = ControlStyle();
  if (value) style.Exclude(csOpaque);
  else style.Include(csOpaque);
  SetControlStyle(style);
  Invalidate();
}

void TCustomLabel::SetShowAccelChar(bool value) {
  if (showAccelChar_ == value) return;
  showAccelChar_ = value;
  Invalidate();
}

void TCustomLabel::SetFocusControl(TWinControl* value) {
  if (focusControl_ == value) return;
  if (focusControl_) focusControl_->RemoveFreeNotification(this);
  focusControl_ = value;
  if (value) value->FreeNotification(this);
}

void TCustomLabel::SetEllipsisPosition(TEllipsisPosition value) {
  if (ellipsisPosition_ == value) return;
  ellipsisPosition_ = value;
  Invalidate();
}

void TCustomLabel::SetAutoSize(bool value) {
  if (AutoSize() == value) return;
  TGraphicControl::SetAutoSize(value);
  AdjustBounds();
}

void TCustomLabel::AdjustBounds() {
  if (ComponentState().Contains(csLoading) || ComponentState().Contains(csReading) || !AutoSize()) return;
  TRect rect = ClientRect();
  // Measured on a memory context: the label may not be on a window yet.
  HDC dc = CreateCompatibleDC(nullptr);
  {
    TCanvasPaintScope measuring(*Canvas(), dc);
    DoDrawText(rect, DT_EXPANDTABS | DT_CALCRECT | WordWrapFlag(wordWrap_));
  }
  DeleteDC(dc);
  int x = Left();
  TAlignment alignment = alignment_;
  if (IsRightToLeft() && alignment != taCenter)
    alignment = alignment == taLeftJustify ? taRightJustify : taLeftJustify;
  if (alignment == taRightJustify) x += Width() - rect.Right;
  SetBounds(x, Top(), rect.Right, rect.Bottom);
}

UnicodeString TCustomLabel::PrepareText(UINT& flags) {
  UnicodeString text = GetLabelText();
  if ((flags & DT_CALCRECT) && (text.empty() || (showAccelChar_ && text == u"&"))) text += u" ";
  if (!showAccelChar_) flags |= DT_NOPREFIX;
  if (IsRightToLeft()) flags |= DT_RTLREADING;
  Canvas()->Font()->Assign(Font());
  return text;
}

UnicodeString TCustomLabel::EllipsizedText(const UnicodeString& text, const TRect& rect, UINT& flags) {
  if (ellipsisPosition_ == epNone || AutoSize()) return text;
  flags &= ~DT_EXPANDTABS;
  flags |= EllipsisFlag(ellipsisPosition_);
  if (!wordWrap_ || (ellipsisPosition_ != epEndEllipsis && ellipsisPosition_ != epWordEllipsis)) return text;
  // Words are taken off the end until the text with "..." fits the height.
  static const UnicodeString kEllipsis = u"...";
  TCanvas* canvas = Canvas();
  const int clientHeight = ClientHeight();
  UnicodeString shown = text;
  for (;;) {
    TRect probe = rect;
    probe.Right -= canvas->TextWidth(kEllipsis);
    const int height = Draw(canvas->Handle(), shown, probe, flags | DT_CALCRECT);
    if (height <= clientHeight || Font()->Height() >= height || shown.empty()) break;
    size_t cut = shown.find_last_of(u" \t");
    if (cut == UnicodeString::npos) cut = shown.size() - 1;
    shown.resize(cut);
  }
  if (shown != text) shown += kEllipsis;
  return shown;
}

void TCustomLabel::DrawLabelText(TRect& rect, const UnicodeString& text, UINT flags) {
  TCanvas* canvas = Canvas();
  if (Enabled()) {
    Draw(canvas->Handle(), text, rect, flags);
    return;
  }
  // Disabled: embossed, a highlight one pixel down and right under the shadow.
  if (flags & DT_CALCRECT) {
    Draw(canvas->Handle(), text, rect, flags);
    rect.Right += 1;
    rect.Bottom += 1;
    return;
  }
  rect.Offset(1, 1);
  canvas->Font()->SetColor(clBtnHighlight);
  Draw(canvas->Handle(), text, rect, flags);
  rect.Offset(-1, -1);
  canvas->Font()->SetColor(clBtnShadow);
  Draw(canvas->Handle(), text, rect, flags);
}

void TCustomLabel::DoDrawText(TRect& rect, UINT flags) {
  const UnicodeString text = PrepareText(flags);
  if (text.empty()) return;
  DrawLabelText(rect, EllipsizedText(text, rect, flags), flags);
}

void TCustomLabel::Paint() {
  TCanvas* canvas = Canvas();
  if (!Transparent()) {
    canvas->Brush()->SetColor(Color());
    canvas->Brush()->SetStyle(bsSolid);
    canvas->FillRect(ClientRect());
  }
  canvas->Brush()->SetStyle(bsClear);
  TRect rect = ClientRect();
  const UINT style = DT_EXPANDTABS | WordWrapFlag(wordWrap_) | AlignmentFlag(alignment_);
  if (layout_ != tlTop) {
    TRect calc = rect;
    DoDrawText(calc, style | DT_CALCRECT);
    const int room = Height() - calc.Bottom;
    rect.Offset(0, layout_ == tlBottom ? room : room / 2);
  }
  DoDrawText(rect, style);
}

void TCustomLabel::Loaded() {
  TGraphicControl::Loaded();
  AdjustBounds();
}

void TCustomLabel::Notification(TComponent* component, TOperation operation) {
  TGraphicControl::Notification(component, operation);
  if (operation == opRemove && component == focusControl_) focusControl_ = nullptr;
}

void TCustomLabel::CMTextChanged(TMessage& m) {
  Invalidate();
  AdjustBounds();
}

void TCustomLabel::CMFontChanged(TMessage& m) {
  InheritedMessage(m);
  AdjustBounds();
}

void TCustomLabel::CMDialogChar(TMessage& m) {
  if (!focusControl_ || !Enabled() || !showAccelChar_ || !IsAccel(static_cast<WideChar>(m.WParam), Caption())) return;
  if (!focusControl_->CanFocus()) return;
  focusControl_->SetFocus();
  m.Result = 1;
}

namespace {
const TClassRegistration registration{TLabel::StaticClass()};
}  // namespace
