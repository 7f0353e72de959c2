// Font families (fontconfig), fonts, string formats, and text drawn,
// measured and turned into paths through pango.
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

#include "platform/gdi/CairoOwners.h"
#include "gdiplus/GdiPlusInternal.h"
#include "gdiplus/GdiPlusObjects.h"
#include "platform/rtl/SysUtils.h"

using namespace gdip;

namespace {

// A negative length means the string ends at its first zero and is measured here; otherwise
// exactly length units are taken, zeros among them included. A null pointer gives an empty view.
// The view borrows the caller's buffer, so it must not be kept beyond the call that received the
// pointer.
std::u16string_view TextOf(const char16_t* s, std::int32_t length) {
  if (!s) return {};
  if (length < 0) return std::u16string_view(s);
  return std::u16string_view(s, static_cast<size_t>(length));
}

// Folds ASCII letters only. The bytes of other characters in UTF-8 are 0x80 or above and pass
// through unchanged, so two names that differ in the case of an accented letter stay different.
std::string Lower(std::string s) {
  for (auto& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Compares exactly, so the name must already have gone through Lower.
bool IsGeneric(const std::string& lower) {
  return lower == "sans-serif" || lower == "sans" || lower == "serif" || lower == "monospace" || lower == "mono";
}

// The family fontconfig matches for a name, or "" when the name is not an
// installed family (fontconfig always substitutes something: the match must
// carry the name asked for). Generic names always resolve.
std::string ResolveFamily(const std::string& name) {
  // Answers are kept for the life of the process under the lowercased name, so "Arial" and "ARIAL"
  // share an entry. Misses are kept too, as "", and a font installed after its name was first
  // asked for does not change the answer.
  static std::mutex mutex;
  static std::map<std::string, std::string> cache;
  std::string key = Lower(name);
  // Held through the fontconfig lookup as well as the map access, so two threads asking for the
  // same new name do not both run the match.
  std::lock_guard<std::mutex> guard(mutex);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  std::string result;
  FcPatternPtr pat(FcPatternCreate());
  FcPatternAddString(pat.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  // Both substitutions have to come before FcFontMatch, which expects a pattern already completed
  // by the configuration's rules and the defaults. The rules are also what lead a generic name
  // such as "serif" to real families.
  FcConfigSubstitute(nullptr, pat.get(), FcMatchPattern);
  FcDefaultSubstitute(pat.get());
  FcResult res;
  FcPatternPtr match(FcFontMatch(nullptr, pat.get(), &res));
  if (match) {
    FcChar8* fam = nullptr;
    std::string first;
    // A font can carry several family names, so each is compared until one equals the name asked
    // for. The result takes fontconfig's spelling: "dejavu sans" comes back as "DejaVu Sans" when
    // that font is installed.
    for (int i = 0; FcPatternGetString(match.get(), FC_FAMILY, i, &fam) == FcResultMatch; ++i) {
      std::string f = reinterpret_cast<const char*>(fam);
      if (i == 0) first = f;
      if (Lower(f) == key) {
        result = f;
        break;
      }
    }
    // A generic name seldom appears in the matched font itself, so the font's first family stands
    // in for it. Any other name without an equal stays "", which GdipCreateFontFamilyFromName
    // reports as FontFamilyNotFound.
    if (result.empty() && IsGeneric(key)) result = first.empty() ? "sans-serif" : first;
  } else if (IsGeneric(key)) {
    result = "sans-serif";
  }
  cache.emplace(key, result);
  return result;
}

// Does not check that the name is installed: callers pass a result of ResolveFamily or a name
// taken from an existing family or font. The caller owns the new object and frees it with
// GdipDeleteFontFamily.
GpStatus MakeFamily(const std::string& name, GpFontFamily** out) {
  if (!out) return InvalidParameter;
  *out = new GpFontFamily{name};
  return Ok;
}

// Underline and strikeout are not part of a pango font description; Place adds those two style
// bits as text attributes instead.
PangoFontDescriptionPtr Describe(const std::string& family, double size, std::int32_t style) {
  PangoFontDescriptionPtr d(pango_font_description_new());
  pango_font_description_set_family(d.get(), family.c_str());
  pango_font_description_set_weight(d.get(), (style & FontStyleBold) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(d.get(), (style & FontStyleItalic) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  // An absolute size is in device units rather than points, so pango applies no resolution of its
  // own: 16 becomes 16 * 1024 = 16384. The floor of one pango unit keeps a tiny size from being
  // truncated to zero.
  pango_font_description_set_absolute_size(d.get(), std::max(1.0, size * PANGO_SCALE));
  return d;
}

// Values in pixels, already divided by PANGO_SCALE. Ascent and descent are both distances from the
// baseline, so their sum is the height of a line without extra spacing.
struct Metrics {
  double ascent;
  double descent;
  double height;
};

// Font metrics at the given size in pixels.
Metrics FontMetrics(const std::string& family, std::int32_t style, double size) {
  // Pango owns the default font map, so it is not released here, unlike the context created from
  // it.
  PangoFontMap* map = pango_cairo_font_map_get_default();
  PangoContextPtr ctx(pango_font_map_create_context(map));
  PangoFontDescriptionPtr d = Describe(family, size, style);
  PangoFontMetricsPtr m(pango_context_get_metrics(ctx.get(), d.get(), nullptr));
  Metrics r{pango_font_metrics_get_ascent(m.get()) / double(PANGO_SCALE),
            pango_font_metrics_get_descent(m.get()) / double(PANGO_SCALE),
            pango_font_metrics_get_height(m.get()) / double(PANGO_SCALE)};
  // Pango reports a height of zero when it does not know the line spacing; ascent plus descent
  // then takes its place.
  if (r.height <= 0) r.height = r.ascent + r.descent;
  return r;
}

// ---- Layout ----------------------------------------------------------------------------

struct Placed {
  // Made from the cairo context passed to Place. The callers here let the Placed go before they
  // are done with that context.
  PangoLayoutPtr layout;
  double x = 0;  // where the layout's top-left goes
  double y = 0;
  double width = 0;   // logical size of the text
  double height = 0;
  // Not zero when pango itself aligned the lines inside a set width. Drawing starts at x and y and
  // gets this shift from the layout; GdipMeasureString has to add it to find where the text really
  // begins.
  double offsetX = 0;  // of the text inside the layout (alignment)
  double offsetY = 0;
  // Blank margin on each side of the text. It is not counted in width, so the full width is width
  // + 2 * pad.
  double pad = 0;
};

// Text with "&" prefixes handled as the format asks.
std::string PrepareText(std::u16string_view text, std::int32_t hotkey, std::vector<int>& underlines) {
  if (hotkey == HotkeyPrefixNone) return UTF8Encode(text);
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // "&Open" becomes "Open" with an underline at 0, and "A&&B" becomes "A&B" with none. An "&" at
    // the very end has nothing to mark and stays as text. Offsets count bytes of the UTF-8 output,
    // as pango attributes do: "é&x" records 2, not 1. With any mode other than HotkeyPrefixShow
    // the prefix is dropped without an underline.
    if (text[i] == u'&' && i + 1 < text.size()) {
      ++i;
      if (text[i] != u'&' && hotkey == HotkeyPrefixShow)
        underlines.push_back(static_cast<int>(UTF8Encode(out).size()));
    }
    out.push_back(text[i]);
  }
  return UTF8Encode(out);
}

// Builds the layout and works out where its top-left corner goes, without drawing. Font options,
// font, text, attributes and width must all be set before the extents are read, since each can
// change them. Size and rect are in the user units of cr. A rect width of zero or less makes
// rect.X an anchor point instead of an edge, and a height of zero or less does the same for
// rect.Y.
void Place(cairo_t* cr, std::u16string_view text, const std::string& family, double size, std::int32_t style,
           const GpRectF& rect, const GpStringFormat* format, Placed& p) {
  static const GpStringFormat kDefault;
  const GpStringFormat& f = format ? *format : kDefault;
  p.layout.reset(pango_cairo_create_layout(cr));
  // With metric hinting off, glyph advances are not rounded to whole pixels, so line widths keep
  // their proportions under different scales. Antialiasing is read from cr, so a caller that wants
  // a certain mode must set it before calling Place.
  CairoFontOptionsPtr opts(cairo_font_options_create());
  cairo_font_options_set_hint_metrics(opts.get(), CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_antialias(
      opts.get(), cairo_get_antialias(cr) == CAIRO_ANTIALIAS_NONE ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_GRAY);
  pango_cairo_context_set_font_options(pango_layout_get_context(p.layout.get()), opts.get());
  // The options were changed on the layout's context behind its back; this call makes the layout
  // drop what it computed with the old ones.
  pango_layout_context_changed(p.layout.get());

  pango_layout_set_font_description(p.layout.get(), Describe(family, size, style).get());

  std::vector<int> underlines;
  std::string utf8 = PrepareText(text, f.hotkeyPrefix, underlines);
  pango_layout_set_text(p.layout.get(), utf8.c_str(), static_cast<int>(utf8.size()));
  PangoAttrListPtr attrs(pango_attr_list_new());
  if (style & FontStyleUnderline)
    pango_attr_list_insert(attrs.get(), pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  if (style & FontStyleStrikeout) pango_attr_list_insert(attrs.get(), pango_attr_strikethrough_new(TRUE));
  // An attribute covers bytes from start_index up to, but not including, end_index. The range is
  // stretched over UTF-8 continuation bytes (binary 10xxxxxx) so that it holds the whole
  // character: "é" takes 2 bytes and "€" takes 3.
  for (int at : underlines) {
    PangoAttribute* u = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
    u->start_index = static_cast<guint>(at);
    int len = 1;
    while (at + len < static_cast<int>(utf8.size()) && (utf8[at + len] & 0xC0) == 0x80) ++len;
    u->end_index = static_cast<guint>(at + len);
    // The list takes ownership of the attribute, so it is not freed here.
    pango_attr_list_insert(attrs.get(), u);
  }
  pango_layout_set_attributes(p.layout.get(), attrs.get());

  // At size 12 the margin is 2 on each side, which leaves 96 of a rectangle 100 wide for the text.
  p.pad = f.typographic ? 0.0 : size / 6.0;
  bool noWrap = (f.flags & StringFormatFlagsNoWrap) != 0;
  // Relies on the order of the StringTrimming values: EllipsisCharacter and those after it ask for
  // an ellipsis.
  bool ellipsis = f.trimming >= StringTrimmingEllipsisCharacter;
  double innerWidth = rect.Width - 2 * p.pad;
  bool bounded = rect.Width > 0 && innerWidth > 0;
  // Near and Far name the start and end of the reading direction, so right-to-left text swaps
  // them; Center stays. From here on Near means left.
  StringAlignment align = f.align;
  if (f.flags & StringFormatFlagsDirectionRightToLeft)
    align = align == StringAlignmentNear ? StringAlignmentFar : align == StringAlignmentFar ? StringAlignmentNear : align;
  // Unwrapped text without an ellipsis gets no width, so pango neither breaks nor cuts its lines
  // and the alignment is done further down.
  if (bounded && (!noWrap || ellipsis)) {
    // Rounded up: a width handed back from MeasureString (a float, often a
    // hair under the measured line) must lay the text out on that one line
    // again, not push its last word onto the next.
    pango_layout_set_width(p.layout.get(), static_cast<int>(std::ceil(innerWidth * PANGO_SCALE)));
    // Breaks between words, and inside a word only when it is too wide for a line of its own.
    pango_layout_set_wrap(p.layout.get(), PANGO_WRAP_WORD_CHAR);
    pango_layout_set_alignment(p.layout.get(), align == StringAlignmentCenter ? PANGO_ALIGN_CENTER
                                         : align == StringAlignmentFar  ? PANGO_ALIGN_RIGHT
                                                                        : PANGO_ALIGN_LEFT);
    if (ellipsis) {
      pango_layout_set_ellipsize(p.layout.get(), f.trimming == StringTrimmingEllipsisPath ? PANGO_ELLIPSIZE_MIDDLE
                                                                                    : PANGO_ELLIPSIZE_END);
      // Pango reads a negative height as a number of lines per paragraph, so -1 keeps one line. A
      // positive height is a limit in pango units, and the text is cut with an ellipsis where it
      // would pass it.
      if (noWrap)
        pango_layout_set_height(p.layout.get(), -1);
      else if (rect.Height > 0)
        pango_layout_set_height(p.layout.get(), static_cast<int>(rect.Height * PANGO_SCALE));
    }
  }
  PangoRectangle logical;
  // The logical extents follow the font's line height rather than the ink, so "a" and "g" measure
  // equally high and baselines do not move with the letters.
  pango_layout_get_extents(p.layout.get(), nullptr, &logical);
  p.width = logical.width / double(PANGO_SCALE);
  p.height = logical.height / double(PANGO_SCALE);
  p.offsetX = logical.x / double(PANGO_SCALE);
  p.offsetY = logical.y / double(PANGO_SCALE);
  // An unset width reads as -1. When one is set, pango has already aligned the lines inside it,
  // and aligning again here would shift the text twice.
  bool laidInWidth = pango_layout_get_width(p.layout.get()) >= 0;
  if (laidInWidth) {
    p.x = rect.X + p.pad;
  } else if (rect.Width > 0) {
    // Text 60 wide with a pad of 2 in a rectangle 100 wide leaves 36 free: centred it starts at 2
    // + 18 = 20, and at the far side it starts at 38 and ends at 98. Text wider than the rectangle
    // makes this negative, and centred text then sticks out equally on both sides.
    double free = rect.Width - p.width - 2 * p.pad;
    p.x = rect.X + p.pad + (align == StringAlignmentCenter ? free / 2 : align == StringAlignmentFar ? free : 0);
  } else {
    // A point: the text starts, centres or ends there.
    double full = p.width + 2 * p.pad;
    // Text 60 wide with a pad of 2 has a full width of 64. Centred, it starts at 2 - 32 = -30 from
    // the point and ends at +30; at the far side it runs from -62 to -2, leaving the pad before
    // the point.
    p.x = rect.X + p.pad - (align == StringAlignmentCenter ? full / 2 : align == StringAlignmentFar ? full : 0);
  }
  if (rect.Height > 0) {
    // Text 20 high in a rectangle 50 high starts 15 down when centred and 30 down at the far side.
    // Text that is too high gives a negative value and rises above the rectangle.
    double free = rect.Height - p.height;
    p.y = rect.Y + (f.lineAlign == StringAlignmentCenter ? free / 2 : f.lineAlign == StringAlignmentFar ? free : 0);
  } else {
    p.y = rect.Y - (f.lineAlign == StringAlignmentCenter ? p.height / 2
                    : f.lineAlign == StringAlignmentFar  ? p.height
                                                         : 0);
  }
}

}  // namespace

namespace gdip {

// Turns the font's size into the world units Place works in. A size in UnitWorld is returned as it
// is, untouched by resolution or page scale. Without a graphics the result is in pixels at 96 dpi.
// A graphics that is passed must have a target.
double FontWorldSize(const GpFont* font, const GpGraphics* g) {
  if (font->unit == UnitWorld) return font->emSize;
  double dpi = g ? g->target->DpiY() : 96.0;
  double px = font->emSize;
  // First to device pixels: 12 points at 96 dpi are 12 * 96 / 72 = 16, and 25.4 millimetres are
  // 96. Pixel sizes take the default branch unchanged.
  switch (font->unit) {
    case UnitPoint: px *= dpi / 72.0; break;
    case UnitInch: px *= dpi; break;
    case UnitDocument: px *= dpi / 300.0; break;
    case UnitMillimeter: px *= dpi / 25.4; break;
    default: break;
  }
  // Drawing multiplies by the page scale again, so it is divided out here: 16 pixels at a page
  // scale of 2 are 8 world units.
  return g ? px / PageScale(g) : px;
}

}  // namespace gdip

// ---- Families ----------------------------------------------------------------------------

GpStatus GdipCreateFontFamilyFromName(const char16_t* name, GpFontCollection*, GpFontFamily** fontFamily) {
  // The font collection is ignored; names are looked up among the fonts fontconfig knows. The
  // output is cleared before the lookup, so a name that is not found leaves null there.
  return Guarded([&] {
    if (!name || !fontFamily) return InvalidParameter;
    *fontFamily = nullptr;
    std::string n = UTF8Encode(std::u16string_view(name));
    if (n.empty()) return FontFamilyNotFound;
    std::string resolved = ResolveFamily(n);
    if (resolved.empty()) return FontFamilyNotFound;
    return MakeFamily(resolved, fontFamily);
  });
}

// ResolveFamily gives a non-empty name for each generic one, so no check for a missing family is
// needed here or in the two functions below.
GpStatus GdipGetGenericFontFamilySansSerif(GpFontFamily** nativeFamily) {
  return Guarded([&] {
    return MakeFamily(ResolveFamily("sans-serif"), nativeFamily);
  });
}

GpStatus GdipGetGenericFontFamilySerif(GpFontFamily** nativeFamily) {
  return Guarded([&] {
    return MakeFamily(ResolveFamily("serif"), nativeFamily);
  });
}

GpStatus GdipGetGenericFontFamilyMonospace(GpFontFamily** nativeFamily) {
  return Guarded([&] {
    return MakeFamily(ResolveFamily("monospace"), nativeFamily);
  });
}

GpStatus GdipCloneFontFamily(GpFontFamily* fontFamily, GpFontFamily** clonedFontFamily) {
  return Guarded([&] {
    if (!fontFamily) return InvalidParameter;
    // The name was settled when the original was made, so it is not resolved again.
    return MakeFamily(fontFamily->name, clonedFontFamily);
  });
}

GpStatus GdipDeleteFontFamily(GpFontFamily* fontFamily) {
  return Guarded([&] {
    if (!fontFamily) return InvalidParameter;
    delete fontFamily;
    return Ok;
  });
}

GpStatus GdipGetFamilyName(const GpFontFamily* family, char16_t name[32], std::uint16_t) {
  return Guarded([&] {
    if (!family || !name) return InvalidParameter;
    std::u16string n = UTF8ToString(family->name);
    // The buffer holds 32 units and the last is kept for the terminator: a name of 40 units is cut
    // to its first 31, with the zero at index 31. The language argument is ignored.
    size_t len = std::min<size_t>(n.size(), 31);
    std::memcpy(name, n.data(), len * sizeof(char16_t));
    name[len] = 0;
    return Ok;
  });
}

namespace {

// Design metrics are taken by measuring the font at this many pixels per em, so one pixel equals
// one design unit. An ascent of 0.9 em comes out as 1843.
constexpr double kEmDesign = 2048.0;

// Selects by which: 0 is the em itself, 1 the ascent, 2 the descent and any other value the line
// height. The result is rounded and then clamped to 0..65535, because converting a larger value to
// 16 bits would wrap around.
GpStatus DesignMetric(const GpFontFamily* family, std::int32_t style, std::uint16_t* out, int which) {
  if (!family || !out) return InvalidParameter;
  Metrics m = FontMetrics(family->name, style, kEmDesign);
  double v = which == 0 ? kEmDesign : which == 1 ? m.ascent : which == 2 ? m.descent : m.height;
  *out = static_cast<std::uint16_t>(std::clamp(std::lround(v), 0L, 65535L));
  return Ok;
}

}  // namespace

// The other three metrics mean something only relative to this one: ascent * emSize / emHeight
// gives the ascent at a font's size.
GpStatus GdipGetEmHeight(const GpFontFamily* family, std::int32_t style, std::uint16_t* emHeight) {
  return Guarded([&] {
    return DesignMetric(family, style, emHeight, 0);
  });
}
GpStatus GdipGetCellAscent(const GpFontFamily* family, std::int32_t style, std::uint16_t* cellAscent) {
  return Guarded([&] {
    return DesignMetric(family, style, cellAscent, 1);
  });
}
GpStatus GdipGetCellDescent(const GpFontFamily* family, std::int32_t style, std::uint16_t* cellDescent) {
  return Guarded([&] {
    return DesignMetric(family, style, cellDescent, 2);
  });
}
GpStatus GdipGetLineSpacing(const GpFontFamily* family, std::int32_t style, std::uint16_t* lineSpacing) {
  return Guarded([&] {
    return DesignMetric(family, style, lineSpacing, 3);
  });
}

// ---- Fonts ---------------------------------------------------------------------------------

GpStatus GdipCreateFont(const GpFontFamily* fontFamily, REAL emSize, std::int32_t style, GpUnit unit, GpFont** font) {
  return Guarded([&] {
    // Writing the size test as !(emSize > 0) also turns away NaN, which emSize <= 0 would let
    // through. The font stores the family's name, not the family, so the family may be deleted
    // afterwards.
    if (!fontFamily || !font || !(emSize > 0) || unit == UnitDisplay || unit < UnitWorld || unit > UnitMillimeter)
      return InvalidParameter;
    *font = new GpFont{fontFamily->name, emSize, style, unit};
    return Ok;
  });
}

GpStatus GdipCloneFont(GpFont* font, GpFont** cloneFont) {
  return Guarded([&] {
    if (!font || !cloneFont) return InvalidParameter;
    *cloneFont = new GpFont(*font);
    return Ok;
  });
}

GpStatus GdipDeleteFont(GpFont* font) {
  return Guarded([&] {
    if (!font) return InvalidParameter;
    delete font;
    return Ok;
  });
}

GpStatus GdipGetFamily(GpFont* font, GpFontFamily** family) {
  return Guarded([&] {
    if (!font) return InvalidParameter;
    // Builds a new family on each call, which the caller has to delete separately from the font.
    return MakeFamily(font->family, family);
  });
}

GpStatus GdipGetFontStyle(GpFont* font, std::int32_t* style) {
  return Guarded([&] {
    if (!font || !style) return InvalidParameter;
    *style = font->style;
    return Ok;
  });
}

GpStatus GdipGetFontSize(GpFont* font, REAL* size) {
  return Guarded([&] {
    if (!font || !size) return InvalidParameter;
    *size = font->emSize;
    return Ok;
  });
}

GpStatus GdipGetFontUnit(GpFont* font, GpUnit* unit) {
  return Guarded([&] {
    if (!font || !unit) return InvalidParameter;
    *unit = font->unit;
    return Ok;
  });
}

// The result is in the graphics' world units, or in pixels at 96 dpi without a graphics; a
// UnitWorld font is measured at its own size either way.
GpStatus GdipGetFontHeight(const GpFont* font, const GpGraphics* graphics, REAL* height) {
  return Guarded([&] {
    if (!font || !height) return InvalidParameter;
    double size = FontWorldSize(font, graphics);
    *height = static_cast<REAL>(FontMetrics(font->family, font->style, size).height);
    return Ok;
  });
}

// ---- String formats ------------------------------------------------------------------------

namespace {

// Copies f to the heap, so callers can fill in a local format first. The caller owns the copy and
// frees it with GdipDeleteStringFormat.
GpStatus NewFormat(const GpStringFormat& f, GpStringFormat** out) {
  if (!out) return InvalidParameter;
  *out = new GpStringFormat(f);
  return Ok;
}

}  // namespace

// Only the flags come from the caller; the other settings keep the defaults of GpStringFormat. The
// language argument is ignored.
GpStatus GdipCreateStringFormat(std::int32_t formatAttributes, std::uint16_t, GpStringFormat** format) {
  return Guarded([&] {
    GpStringFormat f;
    f.flags = formatAttributes;
    return NewFormat(f, format);
  });
}

GpStatus GdipStringFormatGetGenericDefault(GpStringFormat** format) {
  return Guarded([&] { return NewFormat(GpStringFormat{}, format); });
}

GpStatus GdipStringFormatGetGenericTypographic(GpStringFormat** format) {
  return Guarded([&] {
    GpStringFormat f;
    f.flags = StringFormatFlagsNoFitBlackBox | StringFormatFlagsLineLimit | StringFormatFlagsNoClip;
    f.trimming = StringTrimmingNone;
    // This field, not one of the flags, is what makes Place leave out the side margins. It has no
    // setter here, so replacing the flags later does not bring the margins back.
    f.typographic = true;
    return NewFormat(f, format);
  });
}

GpStatus GdipCloneStringFormat(const GpStringFormat* format, GpStringFormat** newFormat) {
  return Guarded([&] {
    if (!format) return InvalidParameter;
    return NewFormat(*format, newFormat);
  });
}

GpStatus GdipDeleteStringFormat(GpStringFormat* format) {
  return Guarded([&] {
    if (!format) return InvalidParameter;
    delete format;
    return Ok;
  });
}

GpStatus GdipSetStringFormatFlags(GpStringFormat* format, std::int32_t flags) {
  return Guarded([&] {
    if (!format) return InvalidParameter;
    // Replaces the whole set; to add one flag, a caller must read the current ones and combine
    // them.
    format->flags = flags;
    return Ok;
  });
}

GpStatus GdipGetStringFormatFlags(const GpStringFormat* format, std::int32_t* flags) {
  return Guarded([&] {
    if (!format || !flags) return InvalidParameter;
    *flags = format->flags;
    return Ok;
  });
}

// Horizontal alignment, stored as given. The swap for right-to-left text happens in Place, so the
// getter returns what was set here.
GpStatus GdipSetStringFormatAlign(GpStringFormat* format, StringAlignment align) {
  return Guarded([&] {
    if (!format || align < StringAlignmentNear || align > StringAlignmentFar) return InvalidParameter;
    format->align = align;
    return Ok;
  });
}

GpStatus GdipGetStringFormatAlign(const GpStringFormat* format, StringAlignment* align) {
  return Guarded([&] {
    if (!format || !align) return InvalidParameter;
    *align = format->align;
    return Ok;
  });
}

// Vertical placement of the whole block of lines, which right-to-left text does not affect.
GpStatus GdipSetStringFormatLineAlign(GpStringFormat* format, StringAlignment align) {
  return Guarded([&] {
    if (!format || align < StringAlignmentNear || align > StringAlignmentFar) return InvalidParameter;
    format->lineAlign = align;
    return Ok;
  });
}

GpStatus GdipGetStringFormatLineAlign(const GpStringFormat* format, StringAlignment* align) {
  return Guarded([&] {
    if (!format || !align) return InvalidParameter;
    *align = format->lineAlign;
    return Ok;
  });
}

GpStatus GdipSetStringFormatTrimming(GpStringFormat* format, StringTrimming trimming) {
  return Guarded([&] {
    if (!format || trimming < StringTrimmingNone || trimming > StringTrimmingEllipsisPath) return InvalidParameter;
    format->trimming = trimming;
    return Ok;
  });
}

GpStatus GdipGetStringFormatTrimming(GpStringFormat* format, StringTrimming* trimming) {
  return Guarded([&] {
    if (!format || !trimming) return InvalidParameter;
    *trimming = format->trimming;
    return Ok;
  });
}

GpStatus GdipSetStringFormatHotkeyPrefix(GpStringFormat* format, std::int32_t hotkeyPrefix) {
  return Guarded([&] {
    if (!format || hotkeyPrefix < HotkeyPrefixNone || hotkeyPrefix > HotkeyPrefixHide) return InvalidParameter;
    format->hotkeyPrefix = hotkeyPrefix;
    return Ok;
  });
}

GpStatus GdipGetStringFormatHotkeyPrefix(const GpStringFormat* format, std::int32_t* hotkeyPrefix) {
  return Guarded([&] {
    if (!format || !hotkeyPrefix) return InvalidParameter;
    *hotkeyPrefix = format->hotkeyPrefix;
    return Ok;
  });
}

// ---- Drawing and measuring -------------------------------------------------------------------

GpStatus GdipDrawString(GpGraphics* graphics, const char16_t* string, std::int32_t length, const GpFont* font,
                        const GpRectF* layoutRect, const GpStringFormat* stringFormat, const GpBrush* brush) {
  return Guarded([&] {
    if (!graphics || !graphics->target || !string || !font || !layoutRect || !brush) return InvalidParameter;
    std::u16string_view text = TextOf(string, length);
    // Returns before BeginOp, so there is no operation to end.
    if (text.empty()) return Ok;
    cairo_t* cr;
    GpStatus st = BeginOp(graphics, false, cr);
    // A status of -1 from BeginOp is reported as success with nothing drawn. On this path, as on a
    // real failure, EndOp is not called.
    if (st != Ok) return st == static_cast<GpStatus>(-1) ? Ok : st;
    TextRenderingHint hint = graphics->state.textHint;
    // Has to precede Place, which copies the context's antialiasing into the font options of the
    // layout.
    cairo_set_antialias(cr, hint == TextRenderingHintSingleBitPerPixel || hint == TextRenderingHintSingleBitPerPixelGridFit
                                ? CAIRO_ANTIALIAS_NONE
                                : CAIRO_ANTIALIAS_GRAY);
    // Clipping needs a rectangle with both sides positive; with either one zero or less the text
    // has an open side and is not cut.
    bool clip = !(stringFormat && (stringFormat->flags & StringFormatFlagsNoClip)) && layoutRect->Width > 0 &&
                layoutRect->Height > 0;
    if (clip) {
      cairo_rectangle(cr, layoutRect->X, layoutRect->Y, layoutRect->Width, layoutRect->Height);
      cairo_clip(cr);
    }
    // Text outside everything it may draw on (a repaint of another part of a
    // window) is not laid out.
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // Read after the layout rectangle has joined the clip, so a rectangle wholly outside the
    // visible area gives empty extents as well.
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    // The operation ends whatever laying the text out meets.
    st = Guarded([&] {
      if (x2 > x1 && y2 > y1) {
        Placed p;
        Place(cr, text, font->family, FontWorldSize(font, graphics), font->style, *layoutRect, stringFormat, p);
        brush->Apply(cr);
        cairo_move_to(cr, p.x, p.y);
        pango_cairo_show_layout(cr, p.layout.get());
      }
      return Ok;
    });
    // Reached whether or not the layout succeeded, so each operation that BeginOp started is ended
    // once. The layout was already released with the inner scope.
    EndOp(graphics);
    return st;
  });
}

GpStatus GdipMeasureString(GpGraphics* graphics, const char16_t* string, std::int32_t length, const GpFont* font,
                           const GpRectF* layoutRect, const GpStringFormat* stringFormat, GpRectF* boundingBox,
                           std::int32_t* codepointsFitted, std::int32_t* linesFilled) {
  return Guarded([&] {
    if (!graphics || !graphics->target || !string || !font || !layoutRect || !boundingBox) return InvalidParameter;
    std::u16string_view text = TextOf(string, length);
    // Layout happens under the graphics' transform, on a scratch surface.
    CairoSurfacePtr s(cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1));
    CairoPtr context(cairo_create(s.get()));
    cairo_t* cr = context.get();
    cairo_matrix_t m = DeviceMatrix(graphics);
    cairo_matrix_t inv = m;
    // Setting a matrix that cannot be inverted would put the cairo context into an error state, so
    // such a transform is left out and the text is measured under the identity. The inverse itself
    // is not used.
    if (cairo_matrix_invert(&inv) == CAIRO_STATUS_SUCCESS) cairo_set_matrix(cr, &m);
    Placed p;
    Place(cr, text, font->family, FontWorldSize(font, graphics), font->style, *layoutRect, stringFormat, p);
    // Empty text gets no margins, so its width is 0 and not 2 * pad.
    double w = text.empty() ? 0 : p.width + 2 * p.pad;
    double h = p.height;
    // The reported box does not exceed the rectangle in a direction that is bounded, even when the
    // text does.
    if (layoutRect->Width > 0) w = std::min<double>(w, layoutRect->Width);
    if (layoutRect->Height > 0) h = std::min<double>(h, layoutRect->Height);
    *boundingBox = GpRectF{static_cast<REAL>(p.x + p.offsetX - p.pad), static_cast<REAL>(p.y + p.offsetY),
                           static_cast<REAL>(w),
                           static_cast<REAL>(h)};
    if (codepointsFitted) *codepointsFitted = static_cast<std::int32_t>(text.size());
    // An empty layout still counts one line in pango, hence the separate case.
    if (linesFilled) *linesFilled = text.empty() ? 0 : pango_layout_get_line_count(p.layout.get());
    return Ok;
  });
}

// The size is used as it stands, in the units of the path and layoutRect: there is no graphics
// here to supply a resolution or page scale.
GpStatus GdipAddPathString(GpPath* path, const char16_t* string, std::int32_t length, const GpFontFamily* family,
                           std::int32_t style, REAL emSize, const GpRectF* layoutRect, const GpStringFormat* format) {
  return Guarded([&] {
    if (!path || !string || !family || !layoutRect || !(emSize > 0)) return InvalidParameter;
    std::u16string_view text = TextOf(string, length);
    if (text.empty()) return Ok;
    // Nothing is painted on this surface; it only gives cairo a context, with an identity matrix,
    // in which to build the outline.
    CairoSurfacePtr s(cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1));
    CairoPtr context(cairo_create(s.get()));
    cairo_t* cr = context.get();
    {
      Placed p;
      Place(cr, text, family->name, emSize, style, *layoutRect, format, p);
      cairo_move_to(cr, p.x, p.y);
      pango_cairo_layout_path(cr, p.layout.get());
    }
    // On failure cairo returns a path object carrying an error status rather than null, so the
    // status can be read directly.
    CairoPathPtr cp(cairo_copy_path(cr));
    GpStatus st = cp->status == CAIRO_STATUS_SUCCESS ? Ok : OutOfMemory;
    GpPath::TAddition adding(*path);
    // Each element is a header followed by its points, and header.length counts the header too: a
    // line takes 2 entries and a curve 4. The points therefore start at d[1], and the step leads
    // to the next header.
    for (int i = 0; st == Ok && i < cp->num_data; i += cp->data[i].header.length) {
      const cairo_path_data_t* d = &cp->data[i];
      switch (d->header.type) {
        case CAIRO_PATH_MOVE_TO:
          // Each glyph contour becomes a figure of its own instead of being joined to the point
          // before it.
          path->startNew = true;
          path->AddPoint(static_cast<REAL>(d[1].point.x), static_cast<REAL>(d[1].point.y), PathPointTypeStart);
          break;
        case CAIRO_PATH_LINE_TO:
          path->AddPoint(static_cast<REAL>(d[1].point.x), static_cast<REAL>(d[1].point.y), PathPointTypeLine);
          break;
        // Two control points and the end point; the curve starts at the point added last.
        case CAIRO_PATH_CURVE_TO:
          for (int k = 1; k <= 3; ++k)
            path->AddPoint(static_cast<REAL>(d[k].point.x), static_cast<REAL>(d[k].point.y), PathPointTypeBezier);
          break;
        case CAIRO_PATH_CLOSE_PATH:
          path->Close();
          break;
      }
    }
    // Whatever is added to the path next starts a new figure and is not connected to the last
    // glyph.
    path->startNew = true;
    if (st == Ok) adding.Done();
    return st;
  });
}
