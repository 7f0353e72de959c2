#include "platform/vcl/Graphics.h"

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"

// ---- Colours -------------------------------------------------------------------------

const TTypeInfo ColorTypeInfo(tkInteger, u"TColor");

namespace {

constexpr TIdentMapEntry kColors[] = {
    {clBlack, u"clBlack"},
    {clMaroon, u"clMaroon"},
    {clGreen, u"clGreen"},
    {clOlive, u"clOlive"},
    {clNavy, u"clNavy"},
    {clPurple, u"clPurple"},
    {clTeal, u"clTeal"},
    {clGray, u"clGray"},
    {clSilver, u"clSilver"},
    {clRed, u"clRed"},
    {clLime, u"clLime"},
    {clYellow, u"clYellow"},
    {clBlue, u"clBlue"},
    {clFuchsia, u"clFuchsia"},
    {clAqua, u"clAqua"},
    {clWhite, u"clWhite"},
    {clMoneyGreen, u"clMoneyGreen"},
    {clSkyBlue, u"clSkyBlue"},
    {clCream, u"clCream"},
    {clMedGray, u"clMedGray"},
    {clActiveBorder, u"clActiveBorder"},
    {clActiveCaption, u"clActiveCaption"},
    {clAppWorkSpace, u"clAppWorkSpace"},
    {clBackground, u"clBackground"},
    {clBtnFace, u"clBtnFace"},
    {clBtnHighlight, u"clBtnHighlight"},
    {clBtnShadow, u"clBtnShadow"},
    {clBtnText, u"clBtnText"},
    {clCaptionText, u"clCaptionText"},
    {clDefault, u"clDefault"},
    {clGradientActiveCaption, u"clGradientActiveCaption"},
    {clGradientInactiveCaption, u"clGradientInactiveCaption"},
    {clGrayText, u"clGrayText"},
    {clHighlight, u"clHighlight"},
    {clHighlightText, u"clHighlightText"},
    {clHotLight, u"clHotLight"},
    {clInactiveBorder, u"clInactiveBorder"},
    {clInactiveCaption, u"clInactiveCaption"},
    {clInactiveCaptionText, u"clInactiveCaptionText"},
    {clInfoBk, u"clInfoBk"},
    {clInfoText, u"clInfoText"},
    {clMenu, u"clMenu"},
    {clMenuBar, u"clMenuBar"},
    {clMenuHighlight, u"clMenuHighlight"},
    {clMenuText, u"clMenuText"},
    {clNone, u"clNone"},
    {clScrollBar, u"clScrollBar"},
    {cl3DDkShadow, u"cl3DDkShadow"},
    {cl3DLight, u"cl3DLight"},
    {clWindow, u"clWindow"},
    {clWindowFrame, u"clWindowFrame"},
    {clWindowText, u"clWindowText"},
};

constexpr TIdentMapEntry kCursors[] = {
    {crDefault, u"crDefault"},     {crArrow, u"crArrow"},         {crCross, u"crCross"},
    {crIBeam, u"crIBeam"},         {crSizeNESW, u"crSizeNESW"},   {crSizeNS, u"crSizeNS"},
    {crSizeNWSE, u"crSizeNWSE"},   {crSizeWE, u"crSizeWE"},       {crUpArrow, u"crUpArrow"},
    {crHourGlass, u"crHourGlass"}, {crDrag, u"crDrag"},           {crNoDrop, u"crNoDrop"},
    {crHSplit, u"crHSplit"},       {crVSplit, u"crVSplit"},       {crMultiDrag, u"crMultiDrag"},
    {crSQLWait, u"crSQLWait"},     {crNo, u"crNo"},               {crAppStart, u"crAppStart"},
    {crHelp, u"crHelp"},           {crHandPoint, u"crHandPoint"}, {crSizeAll, u"crSizeAll"},
    {crNone, u"crNone"},
    // Read only: writing -22 gives crSizeAll, found first.
    {crSize, u"crSize"},
};

constexpr TIdentMapEntry kCharsets[] = {
    {ANSI_CHARSET, u"ANSI_CHARSET"},
    {DEFAULT_CHARSET, u"DEFAULT_CHARSET"},
    {SYMBOL_CHARSET, u"SYMBOL_CHARSET"},
    {MAC_CHARSET, u"MAC_CHARSET"},
    {SHIFTJIS_CHARSET, u"SHIFTJIS_CHARSET"},
    {HANGEUL_CHARSET, u"HANGEUL_CHARSET"},
    {JOHAB_CHARSET, u"JOHAB_CHARSET"},
    {GB2312_CHARSET, u"GB2312_CHARSET"},
    {CHINESEBIG5_CHARSET, u"CHINESEBIG5_CHARSET"},
    {GREEK_CHARSET, u"GREEK_CHARSET"},
    {TURKISH_CHARSET, u"TURKISH_CHARSET"},
    {VIETNAMESE_CHARSET, u"VIETNAMESE_CHARSET"},
    {HEBREW_CHARSET, u"HEBREW_CHARSET"},
    {ARABIC_CHARSET, u"ARABIC_CHARSET"},
    {BALTIC_CHARSET, u"BALTIC_CHARSET"},
    {RUSSIAN_CHARSET, u"RUSSIAN_CHARSET"},
    {THAI_CHARSET, u"THAI_CHARSET"},
    {EASTEUROPE_CHARSET, u"EASTEUROPE_CHARSET"},
    {OEM_CHARSET, u"OEM_CHARSET"},
    // Read only: the other spelling of 129.
    {HANGUL_CHARSET, u"HANGUL_CHARSET"},
};

}  // namespace

std::span<const TIdentMapEntry> ColorIdents() { return kColors; }

bool ColorToIdent(Integer color, UnicodeString& ident) { return IntToIdent(color, ident, kColors); }

bool IdentToColor(const UnicodeString& ident, Integer& color) { return IdentToInt(ident, color, kColors); }

UnicodeString ColorToString(TColor color) {
  UnicodeString ident;
  if (ColorToIdent(color, ident)) return ident;
  return u"$" + IntToHex(static_cast<Cardinal>(color), 8);
}

TColor StringToColor(const UnicodeString& s) {
  Integer color;
  if (IdentToColor(s, color)) return color;
  return static_cast<TColor>(StrToInt(s));
}

void GetColorValues(const std::function<void(const UnicodeString& ident)>& proc) {
  for (const auto& e : kColors) proc(e.Name);
}

// ---- Cursors -------------------------------------------------------------------------

const TTypeInfo CursorTypeInfo(tkInteger, u"TCursor");

bool CursorToIdent(Integer cursor, UnicodeString& ident) { return IntToIdent(cursor, ident, kCursors); }

bool IdentToCursor(const UnicodeString& ident, Integer& cursor) { return IdentToInt(ident, cursor, kCursors); }

UnicodeString CursorToString(TCursor cursor) {
  UnicodeString ident;
  return CursorToIdent(cursor, ident) ? ident : IntToStr(cursor);
}

TCursor StringToCursor(const UnicodeString& s) {
  Integer cursor;
  return IdentToCursor(s, cursor) ? cursor : StrToInt(s);
}

// ---- Character sets ------------------------------------------------------------------

const TTypeInfo FontCharsetTypeInfo(tkInteger, u"TFontCharset");

bool CharsetToIdent(Integer charset, UnicodeString& ident) { return IntToIdent(charset, ident, kCharsets); }

bool IdentToCharset(const UnicodeString& ident, Integer& charset) {
  return IdentToInt(ident, charset, kCharsets);
}

namespace {

// The name tables readers and writers of form data use for these types.
const bool kIdentsRegistered = [] {
  RegisterIntegerConsts(&ColorTypeInfo, IdentToColor, ColorToIdent);
  RegisterIntegerConsts(&CursorTypeInfo, IdentToCursor, CursorToIdent);
  RegisterIntegerConsts(&FontCharsetTypeInfo, IdentToCharset, CharsetToIdent);
  return true;
}();

}  // namespace

// ---- Fonts ---------------------------------------------------------------------------

static constexpr const char16_t* kFontStyleNames[] = {u"fsBold", u"fsItalic", u"fsUnderline", u"fsStrikeOut"};
const TEnumTypeInfo FontStyleTypeInfo(u"TFontStyle", kFontStyleNames);
const TSetTypeInfo FontStylesTypeInfo(u"TFontStyles", FontStyleTypeInfo);
static constexpr const char16_t* kFontPitchNames[] = {u"fpDefault", u"fpVariable", u"fpFixed"};
const TEnumTypeInfo FontPitchTypeInfo(u"TFontPitch", kFontPitchNames);

LUMIVO_PUBLISHED(TFont) {
  p.Int(u"Charset", &TFont::Charset, &TFont::SetCharset).Type(FontCharsetTypeInfo)
   .Int(u"Color", &TFont::Color, &TFont::SetColor).Type(ColorTypeInfo)
   .Int(u"Height", &TFont::Height, &TFont::SetHeight)
   .Str(u"Name", &TFont::Name, &TFont::SetName)
   .Enum(u"Pitch", FontPitchTypeInfo, &TFont::Pitch, &TFont::SetPitch).Default(fpDefault)
   .Int(u"Size", &TFont::Size, &TFont::SetSize).Stored(false)
   .Set(u"Style", FontStylesTypeInfo, &TFont::Style, &TFont::SetStyle);
}

void TFont::Changed() {
  if (OnChange) OnChange(this);
}

void TFont::SetCharset(TFontCharset value) {
  if (charset_ == value) return;
  charset_ = value;
  Changed();
}

void TFont::SetColor(TColor value) {
  if (color_ == value) return;
  color_ = value;
  Changed();
}

void TFont::SetHeight(Integer value) {
  if (height_ == value) return;
  height_ = value;
  Changed();
}

void TFont::SetName(const UnicodeString& value) {
  if (name_ == value || value.empty()) return;  // a font always has a face name
  name_ = value;
  Changed();
}

void TFont::SetPitch(TFontPitch value) {
  if (pitch_ == value) return;
  pitch_ = value;
  Changed();
}

void TFont::SetStyle(TFontStyles value) {
  if (style_ == value) return;
  style_ = value;
  Changed();
}

void TFont::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TFont*>(source);
  if (!other) {
    TPersistent::Assign(source);
    return;
  }
  if (other == this) return;
  charset_ = other->charset_;
  color_ = other->color_;
  height_ = other->pixelsPerInch_ == pixelsPerInch_ ? other->height_
                                                    : -MulDiv(other->Size(), pixelsPerInch_, 72);
  name_ = other->name_;
  pitch_ = other->pitch_;
  style_ = other->style_;
  Changed();
}
