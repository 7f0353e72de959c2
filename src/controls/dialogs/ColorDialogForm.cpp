// The colour dialog's form: the field, the value slider and their wiring.
#include "controls/dialogs/ColorDialogForm.h"

#include <algorithm>

#include "controls/KXButton.h"
#include "controls/KXEdit.h"
#include "controls/KXExtCtrls.h"
#include "core/MultiLang.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"

namespace {
// A marker ring: dark on light colours, light on dark ones.
TColor MarkerInk(TColor under) {
  // Green weighs most and blue least; the sum goes up to 2550. Pure green gives 1530 and a black
  // ring, pure red 765 and a white one.
  return GetRValue(under) * 3 + GetGValue(under) * 6 + GetBValue(under) > 1100 ? clBlack : clWhite;
}

UnicodeString HexText(TColor rgb) {
  return Format(u"#%.2X%.2X%.2X", {GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)});
}

// "#RRGGBB" or "RRGGBB"; false for anything else.
bool ParseHex(const UnicodeString& text, TColor& rgb) {
  UnicodeString t = Trim(text);
  if (!t.empty() && t[0] == u'#') t.erase(0, 1);
  Int64 v = 0;
  // Signs, prefixes and blanks inside the text are refused because a "$" is put in front for the
  // hexadecimal conversion. On false, rgb is left untouched.
  if (t.size() != 6 || t.find_first_of(u"+-$xX ") != UnicodeString::npos || !TryStrToInt64(u"$" + t, v))
    return false;
  // The text has red first while a TColor keeps red in its low byte, so the parts are taken out
  // and put together again: "#FF8040" gives 255, 128, 64.
  rgb = static_cast<TColor>(RGB((v >> 16) & 255, (v >> 8) & 255, v & 255));
  return true;
}
}  // namespace

// ---- TColorField -------------------------------------------------------------------------------------------

LUMIVO_PUBLISHED(TColorField) { p.Event(u"OnChange", &TColorField::OnChange); }

TColorField::TColorField(TComponent* owner) : TCustomControl(owner) {
  SetTabStop(true);
  TControlStyle style = ControlStyle();
  // Capture keeps a drag going outside the control, and MouseMove picks only while it is held.
  style.Include(csCaptureMouse);
  style.Include(csOpaque);
  SetControlStyle(style);
  SetBounds(Left(), Top(), 256, 160);
}

TColorField::~TColorField() = default;

// Does not fire OnChange: the form calls this from Show, and an event here would lead straight
// back into it. Only user input raises the event.
void TColorField::SetHueSaturation(int hue, int saturation) {
  hue = std::clamp(hue, 0, 359);
  saturation = std::clamp(saturation, 0, 255);
  if (hue == hue_ && saturation == saturation_) return;
  hue_ = hue;
  saturation_ = saturation;
  Invalidate();
}

void TColorField::HueSaturationAt(int x, int y, int& hue, int& saturation) {
  // The last pixel, not the width, stands for the end of the scale, so both ends can be reached.
  // The lower bound of 1 prevents a division by zero in a tiny control.
  const int w = std::max(1, ClientWidth() - 1), h = std::max(1, ClientHeight() - 1);
  // Positions outside are clamped, as a captured drag delivers them. At 256 x 160, x = 128 gives
  // 128 * 359 / 255 = 180, and y = 159 gives saturation 0.
  hue = std::clamp(x, 0, w) * 359 / w;
  saturation = 255 - std::clamp(y, 0, h) * 255 / h;
}

TPoint TColorField::MarkerAt() {
  const int w = std::max(1, ClientWidth() - 1), h = std::max(1, ClientHeight() - 1);
  // The inverse of HueSaturationAt, rounded to nearest so the marker stays by the pointer: hue 180
  // at width 256 gives 46079 / 359 = 128 again.
  return TPoint((hue_ * w + 179) / 359, ((255 - saturation_) * h + 127) / 255);
}

void TColorField::Paint() {
  const int w = ClientWidth(), h = ClientHeight();
  if (w <= 0 || h <= 0) return;
  // The picture depends on the size alone, as it is drawn at full value; moving the marker or
  // changing the value reuses it.
  if (!picture_ || picture_->Width() != w || picture_->Height() != h) {
    picture_ = std::make_unique<TBitmap>();
    picture_->SetPixelFormat(pf32bit);
    picture_->SetSize(w, h);
    for (int y = 0; y < h; ++y) {
      auto* row = static_cast<Byte*>(picture_->ScanLine(y));
      for (int x = 0; x < w; ++x) {
        int hue, saturation;
        HueSaturationAt(x, y, hue, saturation);
        const TColor c = HsvToRgb(THsv{hue, saturation, 255});
        // A 32-bit row holds blue, green, red and alpha in this order.
        row[x * 4] = GetBValue(c);
        row[x * 4 + 1] = GetGValue(c);
        row[x * 4 + 2] = GetRValue(c);
        row[x * 4 + 3] = 255;
      }
    }
  }
  TCanvas* c = Canvas();
  c->Draw(0, 0, picture_.get());
  const TPoint m = MarkerAt();
  c->Brush()->SetStyle(bsClear);
  c->Pen()->SetWidth(2);
  // The ring's contrast is measured against the picture's colour at value 255, not against the
  // darker colour that may be selected.
  c->Pen()->SetColor(MarkerInk(HsvToRgb(THsv{hue_, saturation_, 255})));
  c->Ellipse(m.X - 5, m.Y - 5, m.X + 6, m.Y + 6);
  c->Pen()->SetWidth(1);
  if (Focused()) {
    c->Brush()->SetStyle(bsSolid);
    c->DrawFocusRect(ClientRect());
  }
}

void TColorField::Pick(int x, int y) {
  int hue, saturation;
  HueSaturationAt(x, y, hue, saturation);
  // Neighbouring pixels can map to the same pair; such moves raise no event.
  if (hue == hue_ && saturation == saturation_) return;
  SetHueSaturation(hue, saturation);
  if (OnChange) OnChange(this);
}

void TColorField::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomControl::MouseDown(button, shift, x, y);
  if (CanFocus()) SetFocus();
  if (button == mbLeft) Pick(x, y);
}

void TColorField::MouseMove(TShiftState shift, int x, int y) {
  TCustomControl::MouseMove(shift, x, y);
  // Both tests are needed: a drag that began in another control passes over with the button down
  // but without this control's capture.
  if (shift.Contains(ssLeft) && MouseCapture()) Pick(x, y);
}

void TColorField::KeyDown(Word& key, TShiftState shift) {
  TCustomControl::KeyDown(key, shift);
  int hue = hue_, saturation = saturation_;
  switch (key) {
    case VK_LEFT: hue -= 1; break;
    case VK_RIGHT: hue += 1; break;
    case VK_UP: saturation += 2; break;
    case VK_DOWN: saturation -= 2; break;
    default: return;
  }
  // Marks the key as used, even when the marker is already at an edge. Other keys have returned
  // above and keep their meaning.
  key = 0;
  // The hue stops at 0 and 359 and does not wrap round.
  hue = std::clamp(hue, 0, 359);
  saturation = std::clamp(saturation, 0, 255);
  if (hue == hue_ && saturation == saturation_) return;
  SetHueSaturation(hue, saturation);
  if (OnChange) OnChange(this);
}

// ---- TColorValueBar ----------------------------------------------------------------------------------------

LUMIVO_PUBLISHED(TColorValueBar) { p.Event(u"OnChange", &TColorValueBar::OnChange); }

TColorValueBar::TColorValueBar(TComponent* owner) : TCustomControl(owner) {
  SetTabStop(true);
  TControlStyle style = ControlStyle();
  style.Include(csCaptureMouse);
  SetControlStyle(style);
  // The strip beside the bar is filled with Color(), so it blends with the parent.
  SetParentColor(true);
  SetBounds(Left(), Top(), 28, 160);
}

// Changes the shading only; the value and its marker stay. Like SetValue, it raises no event.
void TColorValueBar::SetHueSaturation(int hue, int saturation) {
  if (hue == hue_ && saturation == saturation_) return;
  hue_ = hue;
  saturation_ = saturation;
  Invalidate();
}

void TColorValueBar::SetValue(int value) {
  value = std::clamp(value, 0, 255);
  if (value == value_) return;
  value_ = value;
  Invalidate();
}

// The shaded bar on the left; the marker points at it from the right.
TRect TColorValueBar::BarRect() { return TRect(0, 0, std::max(0, ClientWidth() - 10), ClientHeight()); }

int TColorValueBar::ValueAt(int y) {
  const int h = std::max(1, ClientHeight() - 1);
  // The top is 255 and the bottom 0. At height 160, y = 80 gives 255 - 20400 / 159 = 127, and
  // MarkerY turns 127 back into 80.
  return 255 - std::clamp(y, 0, h) * 255 / h;
}

int TColorValueBar::MarkerY() {
  const int h = std::max(1, ClientHeight() - 1);
  return ((255 - value_) * h + 127) / 255;
}

void TColorValueBar::Paint() {
  TCanvas* c = Canvas();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  c->FillRect(ClientRect());
  const TRect bar = BarRect();
  for (int y = bar.Top; y < bar.Bottom; ++y) {
    // Each row is drawn with the value a click on it would pick, so the bar and ValueAt cannot
    // disagree.
    c->Pen()->SetColor(HsvToRgb(THsv{hue_, saturation_, ValueAt(y)}));
    c->MoveTo(bar.Left, y);
    c->LineTo(bar.Right, y);
  }
  // A clear brush, or the frame's rectangle would paint over the shading.
  c->Brush()->SetStyle(bsClear);
  c->Pen()->SetColor(clBtnShadow);
  c->Rectangle(bar);
  const int y = MarkerY();
  // The tip touches the bar, and the arrow fits into the 10 pixels that BarRect leaves free on the
  // right.
  const TPoint arrow[3] = {TPoint(bar.Right + 1, y), TPoint(bar.Right + 8, y - 5), TPoint(bar.Right + 8, y + 5)};
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Focused() ? clHighlight : clWindowText);
  c->Pen()->SetColor(c->Brush()->Color());
  c->Polygon(arrow);
}

void TColorValueBar::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomControl::MouseDown(button, shift, x, y);
  if (CanFocus()) SetFocus();
  if (button != mbLeft) return;
  // Only y counts, so a press on the arrow's strip works as well as one on the bar.
  const int v = ValueAt(y);
  if (v == value_) return;
  SetValue(v);
  if (OnChange) OnChange(this);
}

void TColorValueBar::MouseMove(TShiftState shift, int x, int y) {
  TCustomControl::MouseMove(shift, x, y);
  if (!shift.Contains(ssLeft) || !MouseCapture()) return;
  const int v = ValueAt(y);
  if (v == value_) return;
  SetValue(v);
  if (OnChange) OnChange(this);
}

void TColorValueBar::KeyDown(Word& key, TShiftState shift) {
  TCustomControl::KeyDown(key, shift);
  int v = value_;
  if (key == VK_UP) v += 2;
  else if (key == VK_DOWN) v -= 2;
  else return;
  key = 0;
  v = std::clamp(v, 0, 255);
  if (v == value_) return;
  SetValue(v);
  if (OnChange) OnChange(this);
}

// ---- TColorDialogForm --------------------------------------------------------------------------------------

LUMIVO_PUBLISHED(TColorDialogForm) {
  p.Field(u"Field", &TColorDialogForm::Field)
   .Field(u"ValueBar", &TColorDialogForm::ValueBar)
   .Field(u"shpNew", &TColorDialogForm::shpNew)
   .Field(u"shpOld", &TColorDialogForm::shpOld)
   .Field(u"lblRed", &TColorDialogForm::lblRed)
   .Field(u"lblGreen", &TColorDialogForm::lblGreen)
   .Field(u"lblBlue", &TColorDialogForm::lblBlue)
   .Field(u"lblHex", &TColorDialogForm::lblHex)
   .Field(u"lblCustom", &TColorDialogForm::lblCustom)
   .Field(u"edtRed", &TColorDialogForm::edtRed)
   .Field(u"edtGreen", &TColorDialogForm::edtGreen)
   .Field(u"edtBlue", &TColorDialogForm::edtBlue)
   .Field(u"edtHex", &TColorDialogForm::edtHex)
   .Field(u"btnOk", &TColorDialogForm::btnOk)
   .Field(u"btnCancel", &TColorDialogForm::btnCancel)
   .Method(u"FormCreate", &TColorDialogForm::FormCreate)
   .Method(u"FieldChange", &TColorDialogForm::FieldChange)
   .Method(u"ValueBarChange", &TColorDialogForm::ValueBarChange)
   .Method(u"RgbEditChange", &TColorDialogForm::RgbEditChange)
   .Method(u"HexEditChange", &TColorDialogForm::HexEditChange)
   .Method(u"HexEditExit", &TColorDialogForm::HexEditExit);
}

TColorDialogForm::TColorDialogForm(TComponent* owner) : TSkinForm(owner) {}

void TColorDialogForm::FormCreate(TObject*) {
  TranslateForm(this);
  // Sixteen swatches under their caption, two rows of eight.
  for (int i = 0; i < 16; ++i) {
    // The form owns the swatches; Customs only refers to them and stays empty until FormCreate has
    // run.
    auto* swatch = new TShape(this);
    swatch->SetParent(this);
    // Swatch 9 lands in column 1 of the second row: 24 to the right and 22 down from the first.
    swatch->SetBounds(lblCustom->Left() + (i % 8) * 24, lblCustom->Top() + lblCustom->Height() + 4 + (i / 8) * 22, 20,
                      18);
    swatch->Pen()->SetColor(clBtnShadow);
    swatch->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
      CustomMouseDown(s, b, sh, x, y);
    };
    Customs.push_back(swatch);
  }
}

void TColorDialogForm::SetCustomColors(const std::vector<TColor>& colors) {
  for (std::size_t i = 0; i < Customs.size(); ++i)
    Customs[i]->Brush()->SetColor(i < colors.size() ? colors[i] : clWhite);
}

void TColorDialogForm::SetSelectedColor(TColor rgb) {
  // The old colour is set only here, so it stays visible for comparison while the user picks.
  shpOld->Brush()->SetColor(rgb);
  Show(rgb, RgbToHsv(rgb), nullptr);
}

void TColorDialogForm::Show(TColor rgb, const THsv& hsv, TObject* source) {
  // Every change ends in this method, which stores the colour in both forms and brings all
  // controls into line. The hsv is passed along with rgb because it cannot always be regained from
  // it: black has no hue.
  selected_ = rgb;
  hsv_ = hsv;
  // Setting an entry's text fires its change handler, which would recompute hsv_ from the rounded
  // RGB and lose the hue. The guard object clears the flag on every way out.
  updating_ = true;
  struct TDone {
    bool& flag;
    ~TDone() { flag = false; }
  } done{updating_};
  shpNew->Brush()->SetColor(rgb);
  Field->SetHueSaturation(hsv.Hue, hsv.Saturation);
  ValueBar->SetHueSaturation(hsv.Hue, hsv.Saturation);
  ValueBar->SetValue(hsv.Value);
  // The entry being typed in is not rewritten, or the text would change under the caret. The three
  // parts count as one group: typing in one leaves the other two alone.
  if (source != edtRed && source != edtGreen && source != edtBlue) {
    edtRed->SetText(IntToStr(GetRValue(rgb)));
    edtGreen->SetText(IntToStr(GetGValue(rgb)));
    edtBlue->SetText(IntToStr(GetBValue(rgb)));
  }
  if (source != edtHex) edtHex->SetText(HexText(rgb));
}

void TColorDialogForm::FieldChange(TObject*) {
  // The value comes from hsv_, as the field itself knows nothing of it.
  const THsv hsv{Field->Hue(), Field->Saturation(), hsv_.Value};
  Show(HsvToRgb(hsv), hsv, Field);
}

void TColorDialogForm::ValueBarChange(TObject*) {
  // Hue and saturation come from hsv_ and not from the RGB colour, so a drag down to value 0 and
  // up again returns to the same colour.
  const THsv hsv{hsv_.Hue, hsv_.Saturation, ValueBar->Value()};
  Show(HsvToRgb(hsv), hsv, ValueBar);
}

void TColorDialogForm::RgbEditChange(TObject* sender) {
  if (updating_) return;
  // Empty or unreadable text counts as 0 and 300 as 255, while the entry keeps what was typed.
  auto part = [](TKXEdit* e) { return std::clamp(StrToIntDef(Trim(e->Text()), 0), 0, 255); };
  const TColor rgb = static_cast<TColor>(RGB(part(edtRed), part(edtGreen), part(edtBlue)));
  Show(rgb, RgbToHsv(rgb), sender);
}

void TColorDialogForm::HexEditChange(TObject* sender) {
  if (updating_) return;
  TColor rgb;
  // A half-typed text such as "#FF8" does not parse, and the current colour stays until six digits
  // are there.
  if (ParseHex(edtHex->Text(), rgb)) Show(rgb, RgbToHsv(rgb), sender);
}

// Leaving a half-typed hexadecimal entry shows the colour in use again.
void TColorDialogForm::HexEditExit(TObject*) {
  // Without the flag the new text would return through HexEditChange and replace the kept hue and
  // saturation by recomputed ones.
  updating_ = true;
  edtHex->SetText(HexText(selected_));
  updating_ = false;
}

void TColorDialogForm::CustomMouseDown(TObject* sender, TMouseButton button, TShiftState, int, int) {
  if (button != mbLeft) return;
  // The cast holds because only the TShape swatches made in FormCreate are wired to this handler.
  const TColor rgb = ColorToRGB(static_cast<TShape*>(sender)->Brush()->Color());
  Show(rgb, RgbToHsv(rgb), sender);
}
