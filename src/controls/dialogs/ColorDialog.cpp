// The program's colour dialog: field, value slider, entries, custom colours.
#include "controls/dialogs/ColorDialog.h"

#include <algorithm>
#include <cmath>

#include "controls/dialogs/ColorDialogForm.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/Forms.h"

// ---- Conversions -------------------------------------------------------------------------------------------

THsv RgbToHsv(TColor rgb) {
  const int r = GetRValue(rgb), g = GetGValue(rgb), b = GetBValue(rgb);
  const int max = std::max({r, g, b}), min = std::min({r, g, b}), delta = max - min;
  THsv out;
  out.Value = max;
  // Adding max / 2 rounds to nearest: a maximum of 200 and a minimum of 100 give (25500 + 100) /
  // 200 = 128. Black would divide by zero and gets 0.
  out.Saturation = max == 0 ? 0 : (delta * 255 + max / 2) / max;
  // Greys have no hue; it stays 0, and the divisions by delta below are avoided.
  if (delta == 0) return out;
  double h;
  if (max == r) h = 60.0 * (g - b) / delta;
  else if (max == g) h = 60.0 * (b - r) / delta + 120;
  else h = 60.0 * (r - g) / delta + 240;
  if (h < 0) h += 360;
  // Rounding can reach 360, as 359.76 does; the remainder brings it back to 0.
  out.Hue = static_cast<int>(std::lround(h)) % 360;
  return out;
}

TColor HsvToRgb(const THsv& hsv) {
  const double s = std::clamp(hsv.Saturation, 0, 255) / 255.0, v = std::clamp(hsv.Value, 0, 255) / 255.0;
  // Any hue is wrapped into the circle, negative ones too: -30 becomes 330, which is 5.5 and thus
  // the last sector.
  const double h = (((hsv.Hue % 360) + 360) % 360) / 60.0;
  // c is the strongest part and x the middle one, both above the common base m, which is added to
  // all three at the end. Hue 60 at full saturation and value gives h = 1, c = x = 1, m = 0:
  // yellow.
  const double c = v * s, x = c * (1 - std::fabs(std::fmod(h, 2.0) - 1)), m = v - c;
  double r = 0, g = 0, b = 0;
  switch (static_cast<int>(h)) {
    case 0: r = c; g = x; break;
    case 1: r = x; g = c; break;
    case 2: g = c; b = x; break;
    case 3: g = x; b = c; break;
    case 4: r = x; b = c; break;
    default: r = c; b = x; break;
  }
  auto byte = [m](double part) { return static_cast<int>(std::lround((part + m) * 255)); };
  return static_cast<TColor>(RGB(byte(r), byte(g), byte(b)));
}

std::vector<TColor> ReadCustomColors(TStrings* lines) {
  std::vector<TColor> colors(16, clWhite);
  if (!lines) return colors;
  for (int i = 0; i < 16; ++i) {
    const UnicodeString value = lines->Values(UnicodeString(u"Color") + static_cast<char16_t>(u'A' + i));
    if (value.empty()) continue;
    Int64 parsed = 0;
    // The "$" put in front marks hexadecimal, so signs, prefixes and blanks are refused here. The
    // mask drops the top byte: "00FF8040" gives blue FF, green 80, red 40.
    if (value.size() <= 8 && value.find_first_of(u"+-$xX ") == UnicodeString::npos &&
        TryStrToInt64(u"$" + value, parsed))
      colors[i] = static_cast<TColor>(parsed & 0xFFFFFF);
  }
  return colors;
}

// ---- TColorDialog ------------------------------------------------------------------------------------------

LUMIVO_PUBLISHED(TColorDialog) {
  p.Int(u"Color", &TColorDialog::Color, &TColorDialog::SetColor).Type(ColorTypeInfo).Default(clBlack)
   .Object(u"CustomColors", &TColorDialog::CustomColors, &TColorDialog::SetCustomColors);
}

TColorDialog::TColorDialog(TComponent* owner) : TComponent(owner), customColors_(std::make_unique<TStringList>()) {}

TColorDialog::~TColorDialog() = default;

bool TColorDialog::Execute() {
  std::unique_ptr<TColorDialogForm> form(CreateSkinned<TColorDialogForm>(Screen ? Screen->ActiveCustomForm() : nullptr));
  form->SetCustomColors(ReadCustomColors(customColors_.get()));
  // System colours become plain RGB first, since the form splits the value into its channels.
  form->SetSelectedColor(ColorToRGB(color_));
  form_ = form.get();
  // Resets form_ however Execute ends, also by an exception. Being declared after form, it runs
  // before the form is freed, so Form() never returns a dead pointer.
  struct TClear {
    TColorDialogForm*& form;
    ~TClear() { form = nullptr; }
  } clear{form_};
  const bool ok = form->ShowModal() == mrOk;
  if (ok) color_ = form->SelectedColor();
  return ok;
}
