#pragma once
// Colours, cursors, character sets and fonts as the object model sees them:
// values, their identifiers and the published font object. No drawing here.
#include <functional>
#include <span>

#include "platform/rtl/Classes.h"
#include "platform/rtl/Persistent.h"
#include "platform/rtl/Sets.h"
#include "platform/rtl/System.h"

class TTypeInfo;
class TEnumTypeInfo;
class TSetTypeInfo;
struct TIdentMapEntry;

// ---- Colours -------------------------------------------------------------------------
// 0x00BBGGRR for a colour given by its red, green and blue parts; a system
// colour is clSystemColor | its index; clNone and clDefault are special.
using TColor = Integer;

constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000);

constexpr TColor clScrollBar = clSystemColor | 0;
constexpr TColor clBackground = clSystemColor | 1;
constexpr TColor clActiveCaption = clSystemColor | 2;
constexpr TColor clInactiveCaption = clSystemColor | 3;
constexpr TColor clMenu = clSystemColor | 4;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowFrame = clSystemColor | 6;
constexpr TColor clMenuText = clSystemColor | 7;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clCaptionText = clSystemColor | 9;
constexpr TColor clActiveBorder = clSystemColor | 10;
constexpr TColor clInactiveBorder = clSystemColor | 11;
constexpr TColor clAppWorkSpace = clSystemColor | 12;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnShadow = clSystemColor | 16;
constexpr TColor clGrayText = clSystemColor | 17;
constexpr TColor clBtnText = clSystemColor | 18;
constexpr TColor clInactiveCaptionText = clSystemColor | 19;
constexpr TColor clBtnHighlight = clSystemColor | 20;
constexpr TColor cl3DDkShadow = clSystemColor | 21;
constexpr TColor cl3DLight = clSystemColor | 22;
constexpr TColor clInfoText = clSystemColor | 23;
constexpr TColor clInfoBk = clSystemColor | 24;
constexpr TColor clHotLight = clSystemColor | 26;
constexpr TColor clGradientActiveCaption = clSystemColor | 27;
constexpr TColor clGradientInactiveCaption = clSystemColor | 28;
constexpr TColor clMenuHighlight = clSystemColor | 29;
constexpr TColor clMenuBar = clSystemColor | 30;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clLtGray = 0xC0C0C0;
constexpr TColor clDkGray = 0x808080;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMedGray = 0xA4A0A0;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

extern const TTypeInfo ColorTypeInfo;  // tkInteger "TColor", with the colour identifiers

// The named colours in the platform's table order: 16 standard colours
// (clBlack ... clWhite), 4 extended ones (clMoneyGreen ... clMedGray), then
// the system colours (with clDefault and clNone among them), by name.
std::span<const TIdentMapEntry> ColorIdents();
bool ColorToIdent(Integer color, UnicodeString& ident);
bool IdentToColor(const UnicodeString& ident, Integer& color);
// The identifier, else "$" and 8 upper-case hexadecimal digits ("$00FF8040").
UnicodeString ColorToString(TColor color);
// An identifier, else a number (decimal or "$" hexadecimal); EConvertError
// "'%s' is not a valid integer value" otherwise.
TColor StringToColor(const UnicodeString& s);
void GetColorValues(const std::function<void(const UnicodeString& ident)>& proc);

// ---- Cursors -------------------------------------------------------------------------
using TCursor = Integer;

constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSize = -22;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;
constexpr TCursor crHSplit = -14;
constexpr TCursor crVSplit = -15;
constexpr TCursor crMultiDrag = -16;
constexpr TCursor crSQLWait = -17;
constexpr TCursor crNo = -18;
constexpr TCursor crAppStart = -19;
constexpr TCursor crHelp = -20;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeAll = -22;

extern const TTypeInfo CursorTypeInfo;  // tkInteger "TCursor", with the cursor identifiers

// crSizeAll is the name of -22 (crSize reads as the same value).
bool CursorToIdent(Integer cursor, UnicodeString& ident);
bool IdentToCursor(const UnicodeString& ident, Integer& cursor);
UnicodeString CursorToString(TCursor cursor);    // the identifier, else the number
TCursor StringToCursor(const UnicodeString& s);  // EConvertError for neither

// ---- Character sets ------------------------------------------------------------------
using TFontCharset = Byte;

constexpr TFontCharset ANSI_CHARSET = 0;
constexpr TFontCharset DEFAULT_CHARSET = 1;
constexpr TFontCharset SYMBOL_CHARSET = 2;
constexpr TFontCharset MAC_CHARSET = 77;
constexpr TFontCharset SHIFTJIS_CHARSET = 128;
constexpr TFontCharset HANGEUL_CHARSET = 129;
constexpr TFontCharset HANGUL_CHARSET = 129;
constexpr TFontCharset JOHAB_CHARSET = 130;
constexpr TFontCharset GB2312_CHARSET = 134;
constexpr TFontCharset CHINESEBIG5_CHARSET = 136;
constexpr TFontCharset GREEK_CHARSET = 161;
constexpr TFontCharset TURKISH_CHARSET = 162;
constexpr TFontCharset VIETNAMESE_CHARSET = 163;
constexpr TFontCharset HEBREW_CHARSET = 177;
constexpr TFontCharset ARABIC_CHARSET = 178;
constexpr TFontCharset BALTIC_CHARSET = 186;
constexpr TFontCharset RUSSIAN_CHARSET = 204;
constexpr TFontCharset THAI_CHARSET = 222;
constexpr TFontCharset EASTEUROPE_CHARSET = 238;
constexpr TFontCharset OEM_CHARSET = 255;

extern const TTypeInfo FontCharsetTypeInfo;  // tkInteger "TFontCharset", with the charset identifiers

bool CharsetToIdent(Integer charset, UnicodeString& ident);
bool IdentToCharset(const UnicodeString& ident, Integer& charset);

// ---- Fonts ---------------------------------------------------------------------------
enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;
enum TFontPitch { fpDefault, fpVariable, fpFixed };

extern const TEnumTypeInfo FontStyleTypeInfo;   // TFontStyle
extern const TSetTypeInfo FontStylesTypeInfo;   // TFontStyles
extern const TEnumTypeInfo FontPitchTypeInfo;   // TFontPitch

// The logical pixels per inch fonts are sized for, as the screen reports them.
constexpr Integer DefaultPixelsPerInch = 96;

// A font description. Size is in points and Height in pixels (negative: the
// character height without internal leading), tied through PixelsPerInch:
// Height = -MulDiv(Size, PixelsPerInch, 72), Size = -MulDiv(Height, 72,
// PixelsPerInch). Every change fires OnChange.
class TFont : public TPersistent {
  LUMIVO_CLASS(TFont, TPersistent)

public:
  TFont() = default;

  TFontCharset Charset() const { return charset_; }
  void SetCharset(TFontCharset value);
  TColor Color() const { return color_; }
  void SetColor(TColor value);
  Integer Height() const { return height_; }
  void SetHeight(Integer value);
  const UnicodeString& Name() const { return name_; }
  void SetName(const UnicodeString& value);
  TFontPitch Pitch() const { return pitch_; }
  void SetPitch(TFontPitch value);
  Integer Size() const { return -MulDiv(height_, 72, pixelsPerInch_); }
  void SetSize(Integer value) { SetHeight(-MulDiv(value, pixelsPerInch_, 72)); }
  TFontStyles Style() const { return style_; }
  void SetStyle(TFontStyles value);
  // Changing it keeps Height (so Size follows).
  Integer PixelsPerInch() const { return pixelsPerInch_; }
  void SetPixelsPerInch(Integer value) { pixelsPerInch_ = value > 0 ? value : DefaultPixelsPerInch; }

  // From another font: every value, with one OnChange; a font of another
  // PixelsPerInch keeps its point size here.
  void Assign(TPersistent* source) override;

  TNotifyEvent OnChange;

protected:
  virtual void Changed();

private:
  TFontCharset charset_ = DEFAULT_CHARSET;
  TColor color_ = clWindowText;
  Integer height_ = -11;  // 8 points at 96 pixels per inch
  UnicodeString name_ = u"Tahoma";
  TFontPitch pitch_ = fpDefault;
  TFontStyles style_;
  Integer pixelsPerInch_ = DefaultPixelsPerInch;
};
