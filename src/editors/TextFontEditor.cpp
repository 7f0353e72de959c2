/*
 * Runs a modal dialog that edits a caption's font, style, size, colour, shadow and halation,
 * writing into the caption while the user is still choosing. Init stores the caption and a
 * snapshot of its values; the show handler then fills the lists and LoadControls copies the
 * caption into the controls. From there the control handlers write back to the caption and
 * NotifyOwner tells the owner's window to show it again. Cancel puts the snapshot back, while OK
 * keeps the caption as it stands and stores its look as the default text font. Two flags,
 * settingText_ and loading_, tell changes made by the code from those made by the user. The font
 * families come from fontconfig.
 */
#include "editors/TextFontEditor.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "resources/ResEditUtils.h"
#include "core/AppMessages.h"
#include "core/MultiLang.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/user/Windows.h"
#include "model/KVRFont.h"

LUMIVO_PUBLISHED(TTextFontForm) {
  p.Field(u"lblFont", &TTextFontForm::lblFont)
   .Field(u"edtFont", &TTextFontForm::edtFont)
   .Field(u"lsbFont", &TTextFontForm::lsbFont)
   .Field(u"lblStyle", &TTextFontForm::lblStyle)
   .Field(u"edtStyle", &TTextFontForm::edtStyle)
   .Field(u"lsbStyle", &TTextFontForm::lsbStyle)
   .Field(u"lblSize", &TTextFontForm::lblSize)
   .Field(u"edtSize", &TTextFontForm::edtSize)
   .Field(u"lsbSize", &TTextFontForm::lsbSize)
   .Field(u"gbEffects", &TTextFontForm::gbEffects)
   .Field(u"cbUnderline", &TTextFontForm::cbUnderline)
   .Field(u"cbStrikeout", &TTextFontForm::cbStrikeout)
   .Field(u"lblColor", &TTextFontForm::lblColor)
   .Field(u"cbbColor", &TTextFontForm::cbbColor)
   .Field(u"cbShadow", &TTextFontForm::cbShadow)
   .Field(u"lblShadowColor", &TTextFontForm::lblShadowColor)
   .Field(u"cbbShadowColor", &TTextFontForm::cbbShadowColor)
   .Field(u"lblOpacity", &TTextFontForm::lblOpacity)
   .Field(u"vtbOpacity", &TTextFontForm::vtbOpacity)
   .Field(u"lblFaintness", &TTextFontForm::lblFaintness)
   .Field(u"vtbFaintness", &TTextFontForm::vtbFaintness)
   .Field(u"lblAngle", &TTextFontForm::lblAngle)
   .Field(u"vtbAngle", &TTextFontForm::vtbAngle)
   .Field(u"lblDistance", &TTextFontForm::lblDistance)
   .Field(u"vtbDistance", &TTextFontForm::vtbDistance)
   .Field(u"cbHalation", &TTextFontForm::cbHalation)
   .Field(u"lblHalationColor", &TTextFontForm::lblHalationColor)
   .Field(u"cbbHalationColor", &TTextFontForm::cbbHalationColor)
   .Field(u"lblHalationValue", &TTextFontForm::lblHalationValue)
   .Field(u"vtbHalationValue", &TTextFontForm::vtbHalationValue)
   .Field(u"btnOK", &TTextFontForm::btnOK)
   .Field(u"btnCancel", &TTextFontForm::btnCancel)
   .Method(u"SkinFormCreate", &TTextFontForm::SkinFormCreate)
   .Method(u"SkinFormShow", &TTextFontForm::SkinFormShow)
   .Method(u"SkinFormHide", &TTextFontForm::SkinFormHide)
   .Method(u"btnOKClick", &TTextFontForm::btnOKClick)
   .Method(u"btnCancelClick", &TTextFontForm::btnCancelClick)
   .Method(u"lsbFontClick", &TTextFontForm::lsbFontClick)
   .Method(u"lsbStyleClick", &TTextFontForm::lsbStyleClick)
   .Method(u"lsbSizeClick", &TTextFontForm::lsbSizeClick)
   .Method(u"edtFontChange", &TTextFontForm::edtFontChange)
   .Method(u"edtStyleChange", &TTextFontForm::edtStyleChange)
   .Method(u"edtSizeChange", &TTextFontForm::edtSizeChange)
   .Method(u"edtFontKeyPress", &TTextFontForm::edtFontKeyPress)
   .Method(u"edtStyleKeyPress", &TTextFontForm::edtStyleKeyPress)
   .Method(u"edtSizeKeyPress", &TTextFontForm::edtSizeKeyPress)
   .Method(u"cbUnderlineClick", &TTextFontForm::cbUnderlineClick)
   .Method(u"cbbColorChange", &TTextFontForm::cbbColorChange)
   .Method(u"cbShadowClick", &TTextFontForm::cbShadowClick)
   .Method(u"cbbShadowColorChange", &TTextFontForm::cbbShadowColorChange)
   .Method(u"vtbOpacityChange", &TTextFontForm::vtbOpacityChange)
   .Method(u"vtbFaintnessChange", &TTextFontForm::vtbFaintnessChange)
   .Method(u"vtbAngleChange", &TTextFontForm::vtbAngleChange)
   .Method(u"vtbDistanceChange", &TTextFontForm::vtbDistanceChange)
   .Method(u"cbHalationClick", &TTextFontForm::cbHalationClick)
   .Method(u"cbbHalationColorChange", &TTextFontForm::cbbHalationColorChange)
   .Method(u"vtbHalationValueChange", &TTextFontForm::vtbHalationValueChange)
   .Method(u"lsbFontMouseMove", &TTextFontForm::lsbFontMouseMove);
}

namespace {

// Constructed during static initialisation, so the class is registered without a call from
// anywhere in this code.
const TClassRegistration registration{TTextFontForm::StaticClass()};

// The order is part of the data: an entry's index is the style number written to the caption (1
// bold, 2 italic, 3 both), so entries must not be moved or inserted.
constexpr const char16_t* kStyleIds[] = {u"INF_FontStyleRegular", u"INF_FontStyleBold", u"INF_FontStyleItalic",
                                          u"INF_FontStyleBold_Italic"};
// Bits of the caption's font style. kBoldItalic is the mask of bold (1) and italic (2), and
// kUnderline is added on top, so bold italic underlined is 3 + 4 = 7.
constexpr Integer kBoldItalic = 3, kUnderline = 4;
// Equal to the largest entry of kSizes, so a size cut down to the limit can still be selected in
// the list.
constexpr Integer kMaxSize = 100;
constexpr const char16_t* kSizes[] = {u"6",  u"8",  u"9",  u"10", u"11", u"12", u"14", u"16", u"18",
                                      u"20", u"22", u"24", u"26", u"28", u"36", u"48", u"72", u"100"};

// The caption keeps its shadow and halation numbers whole (the opacity in
// hundredths); the sliders show every value times 100.
Integer Whole(double value) { return static_cast<Integer>(std::lround(value)); }
int HundredthsToSlider(Integer hundredths) { return hundredths; }
int UnitsToSlider(Integer units) { return units * 100; }
// Rounds to the nearest whole unit, halves away from zero: slider position 249 gives 2, position
// 250 gives 3. The slider itself is not moved to the rounded value.
Integer SliderToUnits(int position) { return Whole(position / 100.0); }

// The first skinned form that holds the control (the control itself included).
TSkinForm* SkinFormOf(TControl* control) {
  for (TControl* c = control; c; c = c->Parent())
    if (auto* form = dynamic_cast<TSkinForm*>(c)) return form;
  return nullptr;
}

// A text that is not in the list gives index -1, which clears the selection. Callers rely on this:
// the list click handlers do nothing without a selected item.
void SelectText(TKXListBox* list, const UnicodeString& text) { list->SetItemIndex(list->Items()->IndexOf(text)); }

}  // namespace

// Returns each family name once, in sorted order, or an empty list when fontconfig cannot be
// started or returns no set.
std::vector<UnicodeString> InstalledFontFamilies() {
  std::vector<UnicodeString> names;
  if (!FcInit()) return names;
  // A pattern without any properties matches every font; the object set limits what is reported
  // about each one to its family.
  const std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(), FcPatternDestroy);
  const std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> set(FcObjectSetBuild(FC_FAMILY, nullptr),
                                                                         FcObjectSetDestroy);
  const std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> fonts(
      FcFontList(nullptr, pattern.get(), set.get()), FcFontSetDestroy);
  if (!fonts) return names;
  for (int i = 0; i < fonts->nfont; ++i) {
    FcChar8* family = nullptr;
    // Index 0 takes the first name of a font that carries several. The string belongs to the font
    // set, so it has to be converted and copied before the set is destroyed.
    if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch || !family) continue;
    const UnicodeString name = UTF8ToString(reinterpret_cast<const char*>(family));
    // A leading @ is the Windows mark for the vertical variant of a font; such names are left out.
    if (!name.empty() && name.front() != u'@') names.push_back(name);
  }
  // std::unique drops equal neighbours and nothing else, so the sort has to come first.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

// Asks fontconfig which family it would use for the given one. A family that is not installed
// still normally gets an answer, namely its substitute; an empty string means that the lookup
// itself failed.
UnicodeString MatchInstalledFontFamily(const UnicodeString& family) {
  if (!FcInit()) return UnicodeString();
  const std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(), FcPatternDestroy);
  if (!pattern) return UnicodeString();
  const AnsiString name = UTF8Encode(family);
  // With an empty name no family is put into the pattern, and the match falls to fontconfig's
  // default choice.
  if (!name.empty()) FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  // FcFontMatch expects a pattern that has been through both substitutions: first the configured
  // rules such as family aliases, then the defaults for whatever is still unset.
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  const std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> match(FcFontMatch(nullptr, pattern.get(), &result),
                                                                      FcPatternDestroy);
  FcChar8* matched = nullptr;
  if (!match || FcPatternGetString(match.get(), FC_FAMILY, 0, &matched) != FcResultMatch || !matched)
    return UnicodeString();
  return UTF8ToString(reinterpret_cast<const char*>(matched));
}

TTextFontForm::TTextFontForm(TComponent* owner) : TSkinForm(owner) {}

TTextFontForm::~TTextFontForm() {
  // The installed handler captures this form, so it must be taken out before the form is gone.
  // Without a hook there is no saved handler to put back.
  if (hintHooked_) Application->OnShowHint = previousShowHint_;
}

// Must run before the form is shown: the show handler loads the controls from this caption, and
// the snapshot has to be taken before any control writes to it. Without an owner control no change
// messages are sent.
void TTextFontForm::Init(TWinControl* ownerControl, ISubtitle* caption) {
  caption_ = caption;
  ownerControl_ = ownerControl;
  ownerWindow_ = ownerControl ? ownerControl->Handle() : nullptr;
  snapshot_ = Read(caption);
}

// Collects the values the dialog works with; a null caption gives the snapshot's initial values.
// It serves the Cancel snapshot, the loading of the controls and the remembered default font, so a
// new value has to be read here to reach all three.
TTextFontForm::TSnapshot TTextFontForm::Read(ISubtitle* caption) {
  TSnapshot s;
  if (!caption) return s;
  caption->GetFontName(&s.FontName);
  caption->GetFontStyle(&s.Style);
  caption->GetFontSize(&s.Size);
  caption->GetFontColor(&s.Color);
  caption->GetShadow(&s.Shadow);
  caption->GetShadowColor(&s.ShadowColor);
  caption->GetShadowOpacity(&s.Opacity);
  caption->GetShadowBlur(&s.Faintness);
  caption->GetShadowAngle(&s.Angle);
  caption->GetShadowDistance(&s.Distance);
  caption->GetHalation(&s.Halation);
  caption->GetHalationColor(&s.HalationColor);
  caption->GetHalationValue(&s.HalationValue);
  return s;
}

void TTextFontForm::SkinFormCreate(TObject*) {
  TranslateForm(this);
  // The sizes do not depend on the machine or the language, so they are added here, while the font
  // and style lists are refilled at every show.
  for (const char16_t* size : kSizes) lsbSize->Items()->Add(size);
}

void TTextFontForm::SkinFormShow(TObject*) {
  // Hooked once per form. Hooking again on a second show would save this form's own handler as the
  // previous one, and it would then call itself without end.
  if (!hintHooked_) {
    previousShowHint_ = Application->OnShowHint;
    Application->OnShowHint = [this](UnicodeString& s, bool& can, THintInfo& info) {
      ApplicationEvents1ShowHint(s, can, info);
    };
    hintHooked_ = true;
  }
  lsbFont->Items()->Clear();
  for (const UnicodeString& name : InstalledFontFamilies())
    if (lsbFont->Items()->IndexOf(name) < 0) lsbFont->Items()->Add(name);
  // Filled in the order of kStyleIds, so that the selected index can be used directly as the style
  // number.
  lsbStyle->Items()->Clear();
  for (const char16_t* id : kStyleIds) lsbStyle->Items()->Add(GetLangString(id));
  // These two texts remain visible when there is no caption, because LoadControls then returns at
  // once.
  SetEditText(edtStyle, GetLangString(kStyleIds[0]));
  SetEditText(edtSize, u"30");
  LoadControls();
  if (TSkinForm* host = SkinFormOf(ownerControl_)) SetTop(host->Top());
  cbShadow->Invalidate();
  cbHalation->Invalidate();
}

void TTextFontForm::SkinFormHide(TObject*) {
  cbShadow->Invalidate();
  cbHalation->Invalidate();
}

// Font, style and size are loaded through the click handlers of their lists, which also write to
// the caption and notify the owner. The values are therefore read once at the start, and all later
// steps use that copy.
void TTextFontForm::LoadControls() {
  if (!caption_) return;
  const TSnapshot now = Read(caption_.Get());
  SelectText(lsbFont, now.FontName);
  if (lsbFont->ItemIndex() >= 0) {
    lsbFontClick(lsbFont);
  } else {
    // A family this machine does not have (the default one on a plain
    // system) is drawn in fontconfig's match for it: that family is shown
    // selected. The caption keeps its name until the user picks a family.
    SelectText(lsbFont, MatchInstalledFontFamily(now.FontName));
    if (lsbFont->ItemIndex() >= 0) SetEditText(edtFont, lsbFont->Items()->Strings(lsbFont->ItemIndex()));
  }

  Integer entry = 0;
  // Both bits are tested together first, since style 3 would also pass the test for bold. Style 6
  // has neither both bits nor bold, so it selects entry 2 (italic), and its bit 4 ticks the
  // underline box.
  if ((now.Style & kBoldItalic) == kBoldItalic) entry = 3;
  else if (now.Style & 1) entry = 1;
  else if (now.Style & 2) entry = 2;
  lsbStyle->SetItemIndex(entry);
  // The box must be right before lsbStyleClick runs, because ApplyStyle adds the underline bit
  // from it; set afterwards, the box's old state would be written to the caption.
  loading_ = true;
  cbUnderline->SetChecked((now.Style & kUnderline) != 0);
  loading_ = false;
  lsbStyleClick(lsbStyle);

  const UnicodeString size = IntToStr(now.Size);
  SelectText(lsbSize, size);
  lsbSizeClick(lsbSize);
  // Needed for sizes that are not in the list. For 30 nothing gets selected and lsbSizeClick
  // returns early, so the number is put into the box here and the caption's size stays untouched.
  SetEditText(edtSize, size);

  // ApplyShadow and ApplyHalation write their whole group at once. Without the flag, setting the
  // first control would write the still unloaded sliders over the caption's values.
  loading_ = true;
  cbbColor->SetSelected(static_cast<TColor>(ArgbToColor(now.Color)));
  cbShadow->SetChecked(now.Shadow != WordFalse);
  cbbShadowColor->SetSelected(static_cast<TColor>(ArgbToColor(now.ShadowColor)));
  vtbOpacity->SetPosition(HundredthsToSlider(now.Opacity));
  // Blur and distance are scaled for their sliders, so a distance of 3 puts the slider at 300; the
  // angle is passed on unscaled.
  vtbFaintness->SetPosition(UnitsToSlider(now.Faintness));
  vtbAngle->SetPosition(now.Angle);
  vtbDistance->SetPosition(UnitsToSlider(now.Distance));
  cbHalation->SetChecked(now.Halation != WordFalse);
  cbbHalationColor->SetSelected(static_cast<TColor>(ArgbToColor(now.HalationColor)));
  vtbHalationValue->SetPosition(UnitsToSlider(now.HalationValue));
  loading_ = false;
  // Called outright, so the enabled state is right whether or not setting the boxes ran their
  // click handlers.
  EnableShadowGroup();
  EnableHalationGroup();
}

// SendMessage returns after the window has handled the message, and the message carries no data.
// The caption must therefore hold its new values before this is called.
void TTextFontForm::NotifyOwner() {
  if (ownerWindow_) SendMessage(ownerWindow_, WM_TEXTFONT_CHANGED, 0, 0);
}

// ---- Font, style, size ------------------------------------------------------------------------------

void TTextFontForm::lsbFontClick(TObject*) {
  const int index = lsbFont->ItemIndex();
  if (index < 0) return;
  SetEditText(edtFont, lsbFont->Items()->Strings(index));
  if (caption_) caption_->SetFontName(edtFont->Text());
  NotifyOwner();
}

// Sets a box's text with the edit change handlers muted. Otherwise the text set by a list click
// would come back through the change handler, which calls that same list click.
void TTextFontForm::SetEditText(TKXEdit* edit, const UnicodeString& text) {
  settingText_ = true;
  edit->SetText(text);
  settingText_ = false;
}

// A typed name takes effect once it equals a list entry. While it is incomplete the selection is
// cleared, lsbFontClick returns early and the caption keeps its font.
void TTextFontForm::edtFontChange(TObject*) {
  if (settingText_) return;
  SelectText(lsbFont, edtFont->Text());
  lsbFontClick(lsbFont);
}

void TTextFontForm::lsbStyleClick(TObject*) {
  const int index = lsbStyle->ItemIndex();
  if (index < 0) return;
  SetEditText(edtStyle, lsbStyle->Items()->Strings(index));
  ApplyStyle();
}

// Builds the style from the list index and the underline box: bold (1) with underline gives 5.
// With nothing selected in the list the style is left alone, though the owner is still notified.
void TTextFontForm::ApplyStyle() {
  if (caption_) {
    const int index = lsbStyle->ItemIndex();
    if (index >= 0) caption_->SetFontStyle(index + (cbUnderline->Checked() ? kUnderline : 0));
  }
  NotifyOwner();
}

void TTextFontForm::edtStyleChange(TObject*) {
  if (settingText_) return;
  SelectText(lsbStyle, edtStyle->Text());
  lsbStyleClick(lsbStyle);
}

void TTextFontForm::cbUnderlineClick(TObject*) {
  if (!loading_) ApplyStyle();
}

void TTextFontForm::lsbSizeClick(TObject*) {
  const int index = lsbSize->ItemIndex();
  if (index < 0) return;
  SetEditText(edtSize, lsbSize->Items()->Strings(index));
  if (caption_) caption_->SetFontSize(StrToIntDef(edtSize->Text(), 0));
  NotifyOwner();
}

// Applies a size while it is being typed, whether or not the list has it: 30 clears the list
// selection but is still written. Typing 250 first applies 2, then 25, and at the third digit the
// box is changed to 100 and 100 is written.
void TTextFontForm::edtSizeChange(TObject*) {
  if (settingText_) return;
  UnicodeString text = Trim(edtSize->Text());
  // An emptied box is taken as a pause in typing, so the caption keeps its last size.
  if (text.empty()) return;
  if (StrToIntDef(text, 0) > kMaxSize) {
    text = IntToStr(kMaxSize);
    SetEditText(edtSize, text);
  }
  SelectText(lsbSize, text);
  if (caption_) caption_->SetFontSize(StrToIntDef(text, 0));
  NotifyOwner();
}

// Clears the key before pressing OK, so the edit box does not receive the Enter as well and the
// caller can see that it was handled.
void TTextFontForm::EnterActsAsOK(WideChar& key) {
  if (key != u'\r') return;
  key = 0;
  btnOK->Click();
}

void TTextFontForm::edtFontKeyPress(TObject*, WideChar& key) { EnterActsAsOK(key); }
void TTextFontForm::edtStyleKeyPress(TObject*, WideChar& key) { EnterActsAsOK(key); }

void TTextFontForm::edtSizeKeyPress(TObject*, WideChar& key) {
  EnterActsAsOK(key);
  // Lets digits and backspace through and swallows any other character. A zero key is an Enter
  // that was already handled above.
  if (key != 0 && key != u'\b' && (key < u'0' || key > u'9')) key = 0;
}

// ---- Colour, shadow, halation -----------------------------------------------------------------------

void TTextFontForm::cbbColorChange(TObject*) {
  if (loading_) return;
  if (caption_) caption_->SetFontColor(ColorToArgb(static_cast<Cardinal>(cbbColor->Selected())));
  NotifyOwner();
}

// Writes the whole shadow group from the controls, whichever of them changed, so all of them must
// hold the caption's values before the user can touch one.
void TTextFontForm::ApplyShadow() {
  if (loading_) return;
  if (caption_) {
    caption_->SetShadow(cbShadow->Checked() ? WordTrue : WordFalse);
    caption_->SetShadowColor(ColorToArgb(static_cast<Cardinal>(cbbShadowColor->Selected())));
    // Opacity is in hundredths on both sides and goes over unscaled, while blur and distance are
    // brought back to whole units: an opacity of 40 stays 40, a distance slider at 350 is written
    // as 4.
    caption_->SetShadowOpacity(vtbOpacity->Position());
    caption_->SetShadowBlur(SliderToUnits(vtbFaintness->Position()));
    caption_->SetShadowAngle(vtbAngle->Position());
    caption_->SetShadowDistance(SliderToUnits(vtbDistance->Position()));
  }
  NotifyOwner();
}

// Switching the shadow off greys its settings but does not reset them. ApplyShadow goes on writing
// their values, so switching it on again brings back the same shadow.
void TTextFontForm::EnableShadowGroup() {
  const bool on = cbShadow->Checked();
  for (TControl* c : std::initializer_list<TControl*>{lblShadowColor, cbbShadowColor, lblOpacity, vtbOpacity,
                                                      lblFaintness, vtbFaintness, lblAngle, vtbAngle, lblDistance,
                                                      vtbDistance})
    c->SetEnabled(on);
}

// Works like ApplyShadow: the three values are written together, and nothing is written while
// LoadControls is setting the controls.
void TTextFontForm::ApplyHalation() {
  if (loading_) return;
  if (caption_) {
    caption_->SetHalation(cbHalation->Checked() ? WordTrue : WordFalse);
    caption_->SetHalationColor(ColorToArgb(static_cast<Cardinal>(cbbHalationColor->Selected())));
    caption_->SetHalationValue(SliderToUnits(vtbHalationValue->Position()));
  }
  NotifyOwner();
}

void TTextFontForm::EnableHalationGroup() {
  const bool on = cbHalation->Checked();
  for (TControl* c :
       std::initializer_list<TControl*>{lblHalationColor, cbbHalationColor, lblHalationValue, vtbHalationValue})
    c->SetEnabled(on);
}

void TTextFontForm::cbShadowClick(TObject*) {
  // Comes before the write and ignores loading_, so the group is also enabled or greyed while the
  // controls are being loaded.
  EnableShadowGroup();
  ApplyShadow();
}
void TTextFontForm::cbbShadowColorChange(TObject*) { ApplyShadow(); }
void TTextFontForm::vtbOpacityChange(TObject*) { ApplyShadow(); }
void TTextFontForm::vtbFaintnessChange(TObject*) { ApplyShadow(); }
void TTextFontForm::vtbAngleChange(TObject*) { ApplyShadow(); }
void TTextFontForm::vtbDistanceChange(TObject*) { ApplyShadow(); }

void TTextFontForm::cbHalationClick(TObject*) {
  EnableHalationGroup();
  ApplyHalation();
}
void TTextFontForm::cbbHalationColorChange(TObject*) { ApplyHalation(); }
void TTextFontForm::vtbHalationValueChange(TObject*) { ApplyHalation(); }

// ---- Hints --------------------------------------------------------------------------------------------

void TTextFontForm::lsbFontMouseMove(TObject*, TShiftState, int x, int y) {
  // Gives the list the name under the pointer as its hint; away from the items the hint is
  // emptied, so the last name does not linger.
  const int index = lsbFont->ItemAtPos(TPoint(x, y), true);
  lsbFont->SetHint(index >= 0 ? lsbFont->Items()->Strings(index) : UnicodeString());
}

// Handles hints for the whole application as long as the hook is in place, not just those of the
// font list. The handler that was there before runs last and can still change the timeout or
// refuse the hint.
void TTextFontForm::ApplicationEvents1ShowHint(UnicodeString& hintStr, bool& canShow, THintInfo& hintInfo) {
  hintInfo.ReshowTimeout = 100;
  if (previousShowHint_) previousShowHint_(hintStr, canShow, hintInfo);
}

// ---- OK and Cancel -----------------------------------------------------------------------------------

void TTextFontForm::RememberFont() {
  if (!caption_) return;
  const TSnapshot now = Read(caption_.Get());
  // Starts from the stored default, so fields that are not assigned below keep their stored
  // values.
  TKVRFont font = LoadDefaultTextFont();
  font.FontName = now.FontName;
  font.Style = now.Style;
  font.Size = now.Size;
  font.Color = static_cast<Integer>(ArgbToColor(now.Color));
  font.UseShadow = now.Shadow != WordFalse;
  font.ShadowColor = static_cast<Integer>(ArgbToColor(now.ShadowColor));
  // The font record keeps opacity as a fraction, so 40 becomes 0.4; blur and distance keep their
  // whole units.
  font.Opacity = static_cast<float>(now.Opacity / 100.0);
  font.Faintness = static_cast<float>(now.Faintness);
  font.Angle = now.Angle;
  font.Distance = static_cast<float>(now.Distance);
  font.UseHalation = now.Halation != WordFalse;
  font.HalationColor = static_cast<Integer>(ArgbToColor(now.HalationColor));
  font.HalationValue = static_cast<float>(now.HalationValue);
  SaveDefaultTextFont(font);
}

// The caption already holds the user's choices, so there is nothing left to write to it here.
void TTextFontForm::btnOKClick(TObject*) {
  NotifyOwner();
  RememberFont();
  SetModalResult(mrOk);
}

// Counterpart of Read: a value that the dialog can change but that is missing here would stay
// changed after Cancel.
void TTextFontForm::RestoreSnapshot() {
  if (!caption_) return;
  const TSnapshot& s = snapshot_;
  caption_->SetFontName(s.FontName);
  caption_->SetFontStyle(s.Style);
  caption_->SetFontSize(s.Size);
  caption_->SetFontColor(s.Color);
  caption_->SetShadow(s.Shadow);
  caption_->SetShadowColor(s.ShadowColor);
  caption_->SetShadowOpacity(s.Opacity);
  caption_->SetShadowBlur(s.Faintness);
  caption_->SetShadowAngle(s.Angle);
  caption_->SetShadowDistance(s.Distance);
  caption_->SetHalation(s.Halation);
  caption_->SetHalationColor(s.HalationColor);
  caption_->SetHalationValue(s.HalationValue);
}

void TTextFontForm::btnCancelClick(TObject*) {
  // The caption is restored before the message goes out, because the owner shows it again while
  // handling that message.
  RestoreSnapshot();
  NotifyOwner();
  SetModalResult(mrCancel);
}

// Returns true when the dialog was closed with OK. The unique_ptr destroys the form on return,
// which also puts the application's earlier hint handler back.
bool ShowTextFontDialog(TWinControl* ownerControl, ISubtitle* caption) {
  std::unique_ptr<TTextFontForm> form(CreateSkinned<TTextFontForm>(ownerControl));
  form->Init(ownerControl, caption);
  return form->ShowModal() == mrOk;
}
