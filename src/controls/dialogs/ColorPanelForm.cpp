// The drop-down panel of the colour combo box: the grid of named colours,
// the custom swatch and the button to the colour dialog.
#include <cstdio>

#include "controls/dialogs/ColorPanelForm.h"
#include "controls/dialogs/ColorDialog.h"
#include "controls/KXButton.h"
#include "core/AppMessages.h"
#include "core/MultiLang.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"

// Builds a pop-up colour picker around one table: its rows give the panel its shapes and hints,
// and give the colour list its readable names. The constructor creates only the parts the style
// asks for and ties their events to the form. A click on a shape or swatch, or the end of the
// colour dialog, sets chosen_ and isCustom_ and then goes through Report, which tells the owner
// and hides the panel. Row order matters, because the constructor turns an index straight into a
// column and row.
const std::array<TGridColor, 40> kColorGrid = {{
    {0, 0, 0, u"ColorName_Black", u"Black"},
    {153, 51, 0, u"ColorName_Brown", u"Brown"},
    {51, 51, 0, u"ColorName_OliveGreen", u"Olive Green"},
    {0, 51, 0, u"ColorName_DarkGreen", u"Dark Green"},
    {0, 51, 102, u"ColorName_DarkTeal", u"Dark Teal"},
    {0, 0, 128, u"ColorName_DarkBlue", u"Dark Blue"},
    {51, 51, 153, u"ColorName_Indigo", u"Indigo"},
    {51, 51, 51, u"ColorName_Gray80", u"Gray 80%"},
    {128, 0, 0, u"ColorName_DarkRed", u"Dark Red"},
    {255, 102, 0, u"ColorName_Orange", u"Orange"},
    {128, 128, 0, u"ColorName_DarkYellow", u"Dark Yellow"},
    {0, 128, 0, u"ColorName_Green", u"Green"},
    {0, 128, 128, u"ColorName_Teal", u"Teal"},
    {0, 0, 255, u"ColorName_Blue", u"Blue"},
    {102, 102, 153, u"ColorName_BlueGray", u"Blue Gray"},
    {128, 128, 128, u"ColorName_Gray50", u"Gray 50%"},
    {255, 0, 0, u"ColorName_Red", u"Red"},
    {255, 153, 0, u"ColorName_LightOrange", u"Light Orange"},
    {153, 204, 0, u"ColorName_Lime", u"Lime"},
    {51, 153, 102, u"ColorName_SeaGreen", u"Sea Green"},
    {51, 153, 153, u"ColorName_Aqua", u"Aqua"},
    {51, 102, 255, u"ColorName_LightBlue", u"Light Blue"},
    {128, 0, 128, u"ColorName_Violet", u"Violet"},
    {153, 153, 153, u"ColorName_Gray40", u"Gray 40%"},
    {255, 0, 255, u"ColorName_Pink", u"Pink"},
    {255, 204, 0, u"ColorName_Gold", u"Gold"},
    {255, 255, 0, u"ColorName_Yellow", u"Yellow"},
    {0, 255, 0, u"ColorName_BrightGreen", u"Bright Green"},
    {0, 255, 255, u"ColorName_Turquoise", u"Turquoise"},
    {0, 204, 255, u"ColorName_SkyBlue", u"Sky Blue"},
    {153, 51, 102, u"ColorName_Plum", u"Plum"},
    {192, 192, 192, u"ColorName_Gray25", u"Gray 25%"},
    {255, 153, 204, u"ColorName_Rose", u"Rose"},
    {255, 204, 153, u"ColorName_Tan", u"Tan"},
    {255, 255, 153, u"ColorName_LightYellow", u"Light Yellow"},
    {204, 255, 204, u"ColorName_LightGreen", u"Light Green"},
    {204, 255, 255, u"ColorName_LightTurquoise", u"Light Turquoise"},
    {153, 204, 255, u"ColorName_PaleBlue", u"Pale Blue"},
    {204, 153, 255, u"ColorName_Lavender", u"Lavender"},
    {255, 255, 255, u"ColorName_White", u"White"},
}};

namespace {
// Same order as the TColorStyles enumerators, since a name is matched to its value by position.
const char16_t* const kColorStyleNames[] = {u"csDefault", u"csCustom"};
}  // namespace

const TEnumTypeInfo ColorStylesTypeInfo(u"TColorStyles", kColorStyleNames);
// Refers to ColorStylesTypeInfo, so it has to be defined after it.
const TSetTypeInfo ColorStyleTypeInfo(u"TColorStyle", ColorStylesTypeInfo);

namespace {
// RGB puts red in the lowest byte: Orange {255, 102, 0} becomes 0x0066FF. The result is never
// negative, which ColorListName relies on.
TColor GridRgb(const TGridColor& g) { return static_cast<TColor>(RGB(g.red, g.green, g.blue)); }

// Shape size, distance between shape origins, and outer margin, in pixels. The fixed form sizes in
// the constructor are worked out from these and must change with them.
constexpr int kShape = 10, kPitch = 15, kMargin = 5;
}  // namespace

// Needs an exact match; a shade one step away from a grid colour gets no name. The text is looked
// up on each call, so it follows the current language.
UnicodeString GridColorName(TColor rgb) {
  for (const TGridColor& g : kColorGrid)
    if (GridRgb(g) == rgb) return GetLangStringDef(g.nameId, g.englishName);
  return UnicodeString();
}

UnicodeString ColorListName(const UnicodeString& ident, TColor color, bool pretty) {
  if (!pretty) return ident;
  // System colours are named by their identifier even when their value
  // happens to match a grid colour.
  if (color >= 0) {
    const UnicodeString grid = GridColorName(color);
    if (!grid.empty()) return grid;
  }
  // The lookup id uses the identifier without its prefix and without spaces; the spaced form is
  // only the fallback. For example, clBtnFace looks up ColorName_BtnFace and falls back to "Btn
  // Face".
  const UnicodeString bare = ident.starts_with(u"cl") ? ident.substr(2) : ident;
  UnicodeString spaced;
  for (std::size_t i = 0; i < bare.size(); ++i) {
    // The first letter is skipped so that the name doesn't start with a space. Each capital counts
    // by itself, so a run of capitals is split into single letters.
    if (i > 0 && bare[i] >= u'A' && bare[i] <= u'Z') spaced += u' ';
    spaced += bare[i];
  }
  return GetLangStringDef(u"ColorName_" + bare, spaced);
}

// ---- TColorPanelForm ---------------------------------------------------------------------------------------

LUMIVO_PUBLISHED(TColorPanelForm) {}

TColorPanelForm::TColorPanelForm(TComponent* owner, TColorStyle style) : TForm(owner), style_(style) {
  SetBorderStyle(bsNone);
  SetColor(clWindow);
  SetShowHint(true);
  const bool grid = style.Contains(csDefault), custom = style.Contains(csCustom);
  // Eight columns: 5 + 7 * 15 + 10 = 120, plus the right margin of 5.
  SetWidth(125);
  // The grid alone ends at 5 + 4 * 15 + 10 = 75, plus 5 is 80. With both parts the button starts
  // at 80 and is 20 high, so 105; the button alone needs 5 + 20 + 5 = 30.
  SetHeight(grid && custom ? 105 : grid ? 80 : custom ? 30 : 0);
  if (grid) {
    for (int i = 0; i < 40; ++i) {
      // Owned by the form, which frees it; grid_ only refers to it and stays null without
      // csDefault.
      auto* shape = new TShape(this);
      shape->SetParent(this);
      // Index 10 lands in column 2, row 1, at (35, 20).
      shape->SetBounds(kMargin + kPitch * (i % 8), kMargin + kPitch * (i / 8), kShape, kShape);
      shape->Brush()->SetColor(GridRgb(kColorGrid[i]));
      shape->SetHint(GetLangStringDef(kColorGrid[i].nameId, kColorGrid[i].englishName));
      shape->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        GridMouseDown(s, b, sh, x, y);
      };
      grid_[i] = shape;
    }
  }
  if (custom) {
    // Under the grid (its top + five rows of shapes + 25), or at the top alone.
    const int top = grid ? kMargin + 5 * kShape + 25 : kMargin;
    more_ = new TKXButton(this);
    more_->SetParent(this);
    more_->SetBounds(kMargin, top, 80, 20);
    // The caption keeps a leading space off the button's edge; language
    // files lose leading spaces, so it is added here.
    more_->SetCaption(u" " + GetLangStringDef(u"ColorPanel_MoreColor", u"More Color..."));
    more_->OnClick = [this](TObject*) { MoreColor(); };
    swatch_ = new TShape(this);
    swatch_->SetParent(this);
    swatch_->SetBounds(more_->Left() + more_->Width() + 10, top, 20, 20);
    swatch_->Brush()->SetColor(clDefault);
    swatch_->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
      SwatchMouseDown(s, b, sh, x, y);
    };
  }
}

// SendMessage returns only after the owner has handled the pick, so callers set chosen_ and
// isCustom_ first. Without a window to receive it nothing is sent, but the panel still hides.
void TColorPanelForm::Report(TColor color) {
  if (auto* combo = dynamic_cast<TWinControl*>(Owner()); combo && combo->HandleAllocated())
    SendMessage(combo->Handle(), WM_COLORPANELPICK, 0, static_cast<LPARAM>(color));
  Hide();
}

void TColorPanelForm::GridMouseDown(TObject* sender, TMouseButton button, TShiftState, int, int) {
  if (button != mbLeft) return;
  // One handler serves the whole grid: the brush of the clicked shape tells which colour was
  // picked.
  chosen_ = static_cast<TShape*>(sender)->Brush()->Color();
  isCustom_ = false;
  Report(chosen_);
}

void TColorPanelForm::SwatchMouseDown(TObject*, TMouseButton button, TShiftState, int, int) {
  if (button != mbLeft) return;
  chosen_ = swatch_->Brush()->Color();
  isCustom_ = true;
  Report(chosen_);
}

void TColorPanelForm::MoreColor() {
  // Out of the way first: the dialog centres on the form the panel drops from.
  Hide();
  TColorDialog dialog(nullptr);
  // Without csCustom there is no swatch, so the dialog starts from the last chosen colour.
  // ColorToRGB comes first because the entry below needs a plain number.
  const TColor start = ColorToRGB(swatch_ ? swatch_->Brush()->Color() : chosen_);
  dialog.SetColor(start);
  char line[32];
  std::snprintf(line, sizeof line, "ColorA=%.8x", static_cast<unsigned>(start));
  // Offers the starting colour among the dialog's custom colours as well; Orange gives
  // "ColorA=000066ff".
  dialog.CustomColors()->Add(UTF8ToString(AnsiString(line)));
  if (dialog.Execute()) {
    chosen_ = dialog.Color();
    isCustom_ = true;
  } else {
    isCustom_ = false;
  }
  // Either way the swatch shows the colour reported: after Cancel the one
  // the panel opened with.
  custom_ = chosen_;
  // The next run of the dialog starts from this colour, and a click on the swatch reports it
  // again.
  if (swatch_) swatch_->Brush()->SetColor(chosen_);
  isCustom_ = true;
  Report(chosen_);
}

void TColorPanelForm::Paint() {
  TForm::Paint();
  TCanvas* c = Canvas();
  // A clear brush makes Rectangle draw the outline only, leaving the background painted above.
  c->Brush()->SetStyle(bsClear);
  c->Pen()->SetColor(clBtnShadow);
  c->Pen()->SetWidth(3);
  c->Rectangle(ClientRect());
  // Puts the width back, so that later drawing on this canvas doesn't inherit the thick pen.
  c->Pen()->SetWidth(1);
}
