// Fonts and text on pango: font realisation (fontconfig matching with a
// generic fallback), metrics, extents, TextOut/ExtTextOut and DrawText.
//
// Text is laid out by pango with whole-pixel advances (hinted metrics), so
// widths are integers and a string measures the same wherever it is drawn.
// Glyphs are rendered into an 8-bit coverage mask and blended onto the
// context's pixels in the text colour. All pango work runs under one lock:
// the font map, the contexts and the per-font layouts are shared.
#include "platform/gdi/GdiInternal.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstring>
#include <unordered_map>

#include "platform/gdi/CairoOwners.h"
#include "platform/rtl/SysUtils.h"

namespace gdi {

namespace {

struct Engine {
  std::recursive_mutex lock;
  PangoFontMap* fontMap = nullptr;
  PangoContext* smooth = nullptr;  // greyscale antialiasing
  PangoContext* sharp = nullptr;   // no antialiasing (NONANTIALIASED_QUALITY, monochrome targets)
};

PangoContext* MakeContext(PangoFontMap* map, cairo_antialias_t aa) {
  PangoContext* ctx = pango_font_map_create_context(map);
  CairoFontOptionsPtr o(cairo_font_options_create());
  cairo_font_options_set_antialias(o.get(), aa);
  cairo_font_options_set_hint_metrics(o.get(), CAIRO_HINT_METRICS_ON);
  cairo_font_options_set_hint_style(o.get(), CAIRO_HINT_STYLE_SLIGHT);
  pango_cairo_context_set_font_options(ctx, o.get());
  pango_context_set_round_glyph_positions(ctx, TRUE);
  return ctx;
}

Engine& TheEngine() {
  static Engine* e = [] {
    auto* en = new Engine;
    en->fontMap = pango_cairo_font_map_new();
    en->smooth = MakeContext(en->fontMap, CAIRO_ANTIALIAS_GRAY);
    en->sharp = MakeContext(en->fontMap, CAIRO_ANTIALIAS_NONE);
    return en;
  }();
  return *e;
}

}  // namespace

struct FontCache {
  PangoFontDescriptionPtr desc;
  PangoLayoutPtr layout;       // smooth
  PangoLayoutPtr sharpLayout;  // for monochrome targets
  bool smooth = true;
  TEXTMETRICW tm;
  std::u16string face;
  std::unordered_map<std::u16string, int> widths;
};

void DestroyFontCache(FontCache* c) {
  if (!c) return;
  std::lock_guard<std::recursive_mutex> g(TheEngine().lock);
  delete c;  // its pango objects go under the engine's lock
}

Font::~Font() { DestroyFontCache(cache); }

namespace {

constexpr std::size_t kWidthCacheLimit = 2048;

std::string FaceUtf8(const LOGFONTW& lf) {
  std::u16string face;
  for (int i = 0; i < LF_FACESIZE && lf.lfFaceName[i]; ++i) face.push_back(lf.lfFaceName[i]);
  if (!face.empty() && face[0] == u'@') face.erase(0, 1);
  return UTF8Encode(face);
}

bool SameFamily(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The family fontconfig matches for a name (cached; engine lock held).
std::string MatchOne(const std::string& name) {
  static std::unordered_map<std::string, std::string> cache;
  auto it = cache.find(name);
  if (it != cache.end()) return it->second;
  FcPatternPtr pat(FcPatternCreate());
  FcPatternAddString(pat.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcConfigSubstitute(nullptr, pat.get(), FcMatchPattern);
  FcDefaultSubstitute(pat.get());
  FcResult res;
  FcPatternPtr match(FcFontMatch(nullptr, pat.get(), &res));
  std::string family;
  if (match) {
    FcChar8* f = nullptr;
    if (FcPatternGetString(match.get(), FC_FAMILY, 0, &f) == FcResultMatch && f) family = reinterpret_cast<char*>(f);
  }
  if (family.empty()) family = name;
  cache.emplace(name, family);
  return family;
}

// The family to draw a face with: the face itself when installed, the
// family fontconfig substitutes for it (metric-compatible aliases), else
// the generic sans-serif family, or monospace for fixed-pitch requests.
std::string MatchFamily(const std::string& face, bool fixed) {
  if (face.empty()) return MatchOne(fixed ? "monospace" : "sans-serif");
  std::string m = MatchOne(face);
  if (fixed && !SameFamily(m, face) && SameFamily(m, MatchOne("sans-serif"))) m = MatchOne("monospace");
  return m;
}

void FillMetrics(FontCache& c, const LOGFONTW& lf, double em) {
  Engine& e = TheEngine();
  PangoFontPtr font(pango_font_map_load_font(e.fontMap, e.smooth, c.desc.get()));
  TEXTMETRICW& tm = c.tm;
  double ascent = em * 0.8, descent = em * 0.2, height = em * 1.2, maxAdvance = em, ave = em / 2;
  if (font) {
    cairo_scaled_font_t* sf = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font.get()));
    if (sf) {
      cairo_font_extents_t fe;
      cairo_scaled_font_extents(sf, &fe);
      ascent = fe.ascent;
      descent = fe.descent;
      height = fe.height;
      maxAdvance = fe.max_x_advance;
    }
    PangoFontMetricsPtr m(pango_font_get_metrics(font.get(), nullptr));
    if (m) ave = pango_font_metrics_get_approximate_char_width(m.get()) / static_cast<double>(PANGO_SCALE);
  }
  tm.tmAscent = static_cast<LONG>(std::ceil(ascent - 0.01));
  tm.tmDescent = static_cast<LONG>(std::ceil(descent - 0.01));
  tm.tmHeight = tm.tmAscent + tm.tmDescent;
  tm.tmInternalLeading = std::max<LONG>(0, tm.tmHeight - static_cast<LONG>(std::lround(em)));
  tm.tmExternalLeading = std::max<LONG>(0, static_cast<LONG>(std::lround(height - ascent - descent)));
  tm.tmAveCharWidth = std::max<LONG>(1, static_cast<LONG>(std::lround(ave)));
  tm.tmMaxCharWidth = std::max<LONG>(tm.tmAveCharWidth, static_cast<LONG>(std::ceil(maxAdvance - 0.01)));
  tm.tmWeight = lf.lfWeight ? lf.lfWeight : FW_NORMAL;
  tm.tmOverhang = 0;
  tm.tmDigitizedAspectX = LogPixelsX();
  tm.tmDigitizedAspectY = LogPixelsY();
  tm.tmFirstChar = 0x20;
  tm.tmLastChar = 0xFFFC;
  tm.tmDefaultChar = 0x1F;
  tm.tmBreakChar = 0x20;
  tm.tmItalic = lf.lfItalic ? 255 : 0;
  tm.tmUnderlined = lf.lfUnderline ? 255 : 0;
  tm.tmStruckOut = lf.lfStrikeOut ? 255 : 0;
  bool fixed = (lf.lfPitchAndFamily & 3) == FIXED_PITCH || (lf.lfPitchAndFamily & 0xF0) == FF_MODERN;
  // The platform's quirk: the low bit set means a variable-pitch font.
  tm.tmPitchAndFamily = static_cast<BYTE>((fixed ? 0 : 1) | 0x02 | 0x04 | (lf.lfPitchAndFamily & 0xF0));
  tm.tmCharSet = lf.lfCharSet == 1 ? 0 : lf.lfCharSet;
}

// Caller holds the engine lock.
FontCache& Realize(Font& f) {
  if (f.cache) return *f.cache;
  Engine& e = TheEngine();
  auto* c = new FontCache;
  const LOGFONTW& lf = f.lf;
  bool fixed = (lf.lfPitchAndFamily & 3) == FIXED_PITCH || (lf.lfPitchAndFamily & 0xF0) == FF_MODERN;
  std::string family = MatchFamily(FaceUtf8(lf), fixed);
  c->face = UTF8ToString(family);
  c->desc.reset(pango_font_description_new());
  pango_font_description_set_family(c->desc.get(), family.c_str());
  int weight = lf.lfWeight <= 0 ? FW_NORMAL : std::min<int>(lf.lfWeight, 1000);
  pango_font_description_set_weight(c->desc.get(), static_cast<PangoWeight>(std::max(100, weight)));
  pango_font_description_set_style(c->desc.get(), lf.lfItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  double em = 12;
  if (lf.lfHeight < 0) {
    em = -static_cast<double>(lf.lfHeight);
  } else if (lf.lfHeight > 0) {
    // A cell height: scale from the font's own cell at a reference size.
    constexpr double kRef = 100;
    pango_font_description_set_absolute_size(c->desc.get(), kRef * PANGO_SCALE);
    FillMetrics(*c, lf, kRef);
    double cell = c->tm.tmAscent + c->tm.tmDescent;
    em = cell > 0 ? lf.lfHeight * kRef / cell : lf.lfHeight;
    // Round down until the cell is not taller than asked.
    pango_font_description_set_absolute_size(c->desc.get(), em * PANGO_SCALE);
    FillMetrics(*c, lf, em);
    for (int guard = 0; guard < 8 && c->tm.tmHeight > lf.lfHeight && em > 1; ++guard) {
      em -= 0.25;
      pango_font_description_set_absolute_size(c->desc.get(), em * PANGO_SCALE);
      FillMetrics(*c, lf, em);
    }
  }
  pango_font_description_set_absolute_size(c->desc.get(), em * PANGO_SCALE);
  FillMetrics(*c, lf, em);
  c->smooth = lf.lfQuality != NONANTIALIASED_QUALITY;
  c->layout.reset(pango_layout_new(c->smooth ? e.smooth : e.sharp));
  pango_layout_set_font_description(c->layout.get(), c->desc.get());
  pango_layout_set_single_paragraph_mode(c->layout.get(), TRUE);
  c->sharpLayout.reset(pango_layout_new(e.sharp));
  pango_layout_set_font_description(c->sharpLayout.get(), c->desc.get());
  pango_layout_set_single_paragraph_mode(c->sharpLayout.get(), TRUE);
  f.cache = c;
  return *c;
}

std::u16string TextOf(LPCWSTR text, int count) {
  if (!text) return {};
  if (count < 0) {
    std::size_t n = 0;
    while (text[n]) ++n;
    return std::u16string(text, n);
  }
  return std::u16string(text, static_cast<std::size_t>(count));
}

// Byte offset in UTF-8 of each UTF-16 index (size n + 1).
std::vector<int> Utf8Offsets(const std::u16string& s) {
  std::vector<int> off(s.size() + 1, 0);
  int pos = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    off[i] = pos;
    char16_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      off[i + 1] = pos;
      pos += 4;
      ++i;
    } else if (c < 0x80) {
      pos += 1;
    } else if (c < 0x800) {
      pos += 2;
    } else {
      pos += 3;
    }
  }
  off[s.size()] = pos;
  return off;
}

struct LineStyle {
  std::vector<int> underlined;  // UTF-16 indexes of prefix underlines
  int tabWidth = 0;             // > 0: expand tabs to multiples of it
};

// Prepares the font's layout for a string. Caller holds the engine lock.
PangoLayout* Prepare(FontCache& c, const Font& f, const std::u16string& s, const LineStyle* style, bool sharp) {
  PangoLayout* layout = sharp ? c.sharpLayout.get() : c.layout.get();
  std::string utf8 = UTF8Encode(s);
  pango_layout_set_text(layout, utf8.c_str(), static_cast<int>(utf8.size()));
  PangoAttrListPtr attrs(pango_attr_list_new());
  if (f.lf.lfUnderline) pango_attr_list_insert(attrs.get(), pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  if (f.lf.lfStrikeOut) pango_attr_list_insert(attrs.get(), pango_attr_strikethrough_new(TRUE));
  if (style && !style->underlined.empty()) {
    std::vector<int> off = Utf8Offsets(s);
    for (int i : style->underlined) {
      if (i < 0 || static_cast<std::size_t>(i) >= s.size()) continue;
      PangoAttribute* a = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
      a->start_index = static_cast<guint>(off[static_cast<std::size_t>(i)]);
      a->end_index = static_cast<guint>(off[static_cast<std::size_t>(i) + 1]);
      pango_attr_list_insert(attrs.get(), a);
    }
  }
  pango_layout_set_attributes(layout, attrs.get());
  if (style && style->tabWidth > 0) {
    PangoTabArrayPtr tabs(pango_tab_array_new_with_positions(1, TRUE, PANGO_TAB_LEFT, style->tabWidth));
    pango_layout_set_tabs(layout, tabs.get());
  } else {
    pango_layout_set_tabs(layout, nullptr);
  }
  return layout;
}

int Width(FontCache& c, const Font& f, const std::u16string& s, const LineStyle* style = nullptr) {
  if (s.empty()) return 0;
  bool cacheable = !(style && style->tabWidth > 0);
  if (cacheable) {
    auto it = c.widths.find(s);
    if (it != c.widths.end()) return it->second;
  }
  PangoLayout* layout = Prepare(c, f, s, style, false);
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout, nullptr, &logical);
  int w = logical.width;
  if (cacheable) {
    if (c.widths.size() >= kWidthCacheLimit) c.widths.clear();
    c.widths.emplace(s, w);
  }
  return w;
}

// Draws one line with its logical top-left at (x, y) in device
// coordinates, rotated by the font's escapement around (refX, refY), clipped
// to clip (device) and the context's clip.
void DrawLine(DC& dc, const Target& t, Font& f, FontCache& c, const std::u16string& s, const LineStyle* style,
              double x, double y, double refX, double refY, const RECT* clip) {
  if (s.empty()) return;
  bool sharp = !c.smooth || t.fmt == Fmt::Mono;
  PangoLayout* layout = Prepare(c, f, s, style, sharp);
  PangoRectangle ink, logical;
  pango_layout_get_pixel_extents(layout, &ink, &logical);
  double baseline = pango_layout_get_baseline(layout) / static_cast<double>(PANGO_SCALE);
  // The layout's origin so that its baseline sits at y + tmAscent.
  double ox = x, oy = y + c.tm.tmAscent - baseline;
  int l = std::min(ink.x, logical.x), tp = std::min(ink.y, logical.y);
  int r = std::max(ink.x + ink.width, logical.x + logical.width);
  int b = std::max(ink.y + ink.height, logical.y + logical.height);
  double angle = (f.lf.lfEscapement % 3600) * M_PI / 1800.0;
  double ca = std::cos(angle), sa = std::sin(angle);
  // Corners of the drawn box, rotated counter-clockwise around the reference point.
  double minX = 1e18, minY = 1e18, maxX = -1e18, maxY = -1e18;
  const double cx[4] = {ox + l, ox + r, ox + l, ox + r};
  const double cy[4] = {oy + tp, oy + tp, oy + b, oy + b};
  for (int i = 0; i < 4; ++i) {
    double dx = cx[i] - refX, dy = cy[i] - refY;
    double rx = refX + dx * ca + dy * sa, ry = refY - dx * sa + dy * ca;
    minX = std::min(minX, rx);
    minY = std::min(minY, ry);
    maxX = std::max(maxX, rx);
    maxY = std::max(maxY, ry);
  }
  RECT box{static_cast<LONG>(std::floor(minX)) - 1, static_cast<LONG>(std::floor(minY)) - 1,
           static_cast<LONG>(std::ceil(maxX)) + 1, static_cast<LONG>(std::ceil(maxY)) + 1};
  RECT cb = EffectiveClip(dc).Box();
  box = RECT{std::max(box.left, cb.left), std::max(box.top, cb.top), std::min(box.right, cb.right),
             std::min(box.bottom, cb.bottom)};
  if (clip)
    box = RECT{std::max(box.left, clip->left), std::max(box.top, clip->top), std::min(box.right, clip->right),
               std::min(box.bottom, clip->bottom)};
  if (box.left >= box.right || box.top >= box.bottom) return;
  Mask m;
  m.Init(box);
  CairoSurfacePtr surf(
      cairo_image_surface_create_for_data(m.data.data(), CAIRO_FORMAT_A8, m.width, m.height, m.stride));
  CairoPtr cr(cairo_create(surf.get()));
  cairo_translate(cr.get(), -box.left, -box.top);
  if (angle != 0) {
    cairo_translate(cr.get(), refX, refY);
    cairo_rotate(cr.get(), -angle);
    cairo_translate(cr.get(), -refX, -refY);
  }
  cairo_move_to(cr.get(), ox, oy);
  pango_cairo_show_layout(cr.get(), layout);
  cr.reset();
  cairo_surface_flush(surf.get());
  BlendMask(dc, t, m, dc.st.textColor);
}

void FillOpaque(DC& dc, const Target& t, RECT r, const RECT* clip) {
  if (clip)
    r = RECT{std::max(r.left, clip->left), std::max(r.top, clip->top), std::min(r.right, clip->right),
             std::min(r.bottom, clip->bottom)};
  if (r.left >= r.right || r.top >= r.bottom) return;
  BrushPaint p;
  p.none = false;
  p.color = DevColor(t, dc.st.bkColor);
  FillDeviceRect(dc, t, r, p, 0xF0);
}

std::shared_ptr<Font> FontOf(DC& dc) {
  auto f = dc.st.font;
  if (!f) f = std::static_pointer_cast<Font>(Stock(SYSTEM_FONT));
  return f;
}

}  // namespace

}  // namespace gdi

using namespace gdi;

// ---- Fonts ----------------------------------------------------------------------------------
HFONT CreateFontIndirectW(const LOGFONTW* lf) {
  if (!lf) return nullptr;
  auto f = std::make_shared<Font>();
  f->lf = *lf;
  f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
  return static_cast<HFONT>(ToHandle(Register(f)));
}

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCWSTR faceName) {
  LOGFONTW lf;
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = italic ? 1 : 0;
  lf.lfUnderline = underline ? 1 : 0;
  lf.lfStrikeOut = strikeOut ? 1 : 0;
  lf.lfCharSet = static_cast<BYTE>(charSet);
  lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
  lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
  lf.lfQuality = static_cast<BYTE>(quality);
  lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  if (faceName)
    for (int i = 0; i < LF_FACESIZE - 1 && faceName[i]; ++i) lf.lfFaceName[i] = faceName[i];
  return CreateFontIndirectW(&lf);
}

BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* metrics) {
  auto dc = GetDC(hdc);
  if (!dc || !metrics) return FALSE;
  auto f = FontOf(*dc);
  std::lock_guard<std::recursive_mutex> g(TheEngine().lock);
  *metrics = Realize(*f).tm;
  return TRUE;
}

int GetTextFaceW(HDC hdc, int count, LPWSTR buffer) {
  auto dc = GetDC(hdc);
  if (!dc) return 0;
  auto f = FontOf(*dc);
  std::u16string face;
  {
    std::lock_guard<std::recursive_mutex> g(TheEngine().lock);
    face = Realize(*f).face;
  }
  if (!buffer) return static_cast<int>(face.size()) + 1;
  if (count <= 0) return 0;
  int n = std::min<int>(count - 1, static_cast<int>(face.size()));
  std::memcpy(buffer, face.data(), static_cast<std::size_t>(n) * sizeof(WCHAR));
  buffer[n] = 0;
  return n;
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, SIZE* size) {
  auto dc = GetDC(hdc);
  if (!dc || !size || (!text && count != 0) || count < -1) return FALSE;
  auto f = FontOf(*dc);
  std::u16string s = TextOf(text, count);
  std::lock_guard<std::recursive_mutex> g(TheEngine().lock);
  FontCache& c = Realize(*f);
  size->cx = Width(c, *f, s);
  size->cy = c.tm.tmHeight;
  return TRUE;
}

BOOL GetTextCaretStops(HDC hdc, LPCWSTR text, int count, std::vector<int>* stops) {
  auto dc = GetDC(hdc);
  if (!dc || !stops || (!text && count > 0) || count < -1) return FALSE;
  auto f = FontOf(*dc);
  std::u16string s = TextOf(text, count);
  for (auto& ch : s)
    if (ch == u'\t') ch = u' ';  // as ExtTextOut draws it
  stops->assign(s.size() + 1, -1);
  std::lock_guard<std::recursive_mutex> g(TheEngine().lock);
  FontCache& c = Realize(*f);
  if (s.empty()) {
    (*stops)[0] = 0;
    return TRUE;
  }
  PangoLayout* layout = Prepare(c, *f, s, nullptr, false);
  int attrCount = 0;
  const PangoLogAttr* attrs = pango_layout_get_log_attrs_readonly(layout, &attrCount);
  const std::vector<int> bytes = Utf8Offsets(s);
  int ch = 0;  // the code point index of s[i]
  for (std::size_t i = 0; i < s.size(); ++i) {
    const bool low = s[i] >= 0xDC00 && s[i] <= 0xDFFF && i > 0 && s[i - 1] >= 0xD800 && s[i - 1] <= 0xDBFF;
    if (low) continue;
    if (ch < attrCount && attrs[ch].is_cursor_position) {
      PangoRectangle pos;
      pango_layout_index_to_pos(layout, bytes[i], &pos);
      (*stops)[i] = static_cast<int>(std::lround(pos.x / static_cast<double>(PANGO_SCALE)));
    }
    ++ch;
  }
  (*stops)[0] = 0;
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout, nullptr, &logical);
  (*stops)[s.size()] = logical.width;
  return TRUE;
}

// ---- TextOut --------------------------------------------------------------------------------
BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count, const INT* dx) {
  auto dc = GetDC(hdc);
  if (!dc || (!text && count > 0)) return FALSE;
  Target t = GetTarget(*dc);
  if (!t.valid()) return FALSE;
  auto f = FontOf(*dc);
  std::u16string s = TextOf(text, static_cast<int>(count));
  for (auto& ch : s)
    if (ch == u'\t') ch = u' ';
  RECT devRect{};
  if (rect) devRect = dc->DevRect(rect->left, rect->top, rect->right, rect->bottom);
  if ((options & ETO_OPAQUE) && rect) FillOpaque(*dc, t, devRect, nullptr);
  if (s.empty()) return TRUE;
  const RECT* clip = (options & ETO_CLIPPED) && rect ? &devRect : nullptr;
  std::lock_guard<std::recursive_mutex> g(TheEngine().lock);
  FontCache& c = Realize(*f);
  int width = 0;
  if (dx)
    for (std::size_t i = 0; i < s.size(); ++i) width += dx[i];
  else
    width = Width(c, *f, s);
  UINT align = dc->st.textAlign;
  bool updateCp = align & TA_UPDATECP;
  if (updateCp) {
    x = dc->st.curPos.x;
    y = dc->st.curPos.y;
  }
  double refX = dc->LX(x), refY = dc->LY(y);
  // Offsets of the text's top-left from the reference point, before rotation.
  double offX = 0, offY = 0;
  switch (align & TA_CENTER) {
    case TA_RIGHT: offX = -width; break;
    case TA_CENTER: offX = -width / 2; break;
    default: break;
  }
  switch (align & TA_BASELINE) {
    case TA_BOTTOM: offY = -c.tm.tmHeight; break;
    case TA_BASELINE: offY = -c.tm.tmAscent; break;
    default: break;
  }
  double angle = (f->lf.lfEscapement % 3600) * M_PI / 1800.0;
  if (dc->st.bkMode == OPAQUE && !(options & ETO_OPAQUE) && angle == 0) {
    RECT cell{static_cast<LONG>(refX + offX), static_cast<LONG>(refY + offY), static_cast<LONG>(refX + offX + width),
              static_cast<LONG>(refY + offY + c.tm.tmHeight)};
    FillOpaque(*dc, t, cell, clip);
  }
  if (dx) {
    double pos = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
      std::size_t n = (s[i] >= 0xD800 && s[i] <= 0xDBFF && i + 1 < s.size()) ? 2 : 1;
      DrawLine(*dc, t, *f, c, s.substr(i, n), nullptr, refX + offX + pos, refY + offY, refX, refY, clip);
      pos += dx[i] + (n == 2 ? dx[i + 1] : 0);
      i += n - 1;
    }
  } else {
    DrawLine(*dc, t, *f, c, s, nullptr, refX + offX, refY + offY, refX, refY, clip);
  }
  if (updateCp) {
    int adv = (align & TA_CENTER) == TA_RIGHT ? -width : (align & TA_CENTER) == TA_CENTER ? 0 : width;
    dc->st.curPos.x += static_cast<LONG>(std::lround(adv * std::cos(angle)));
    dc->st.curPos.y -= static_cast<LONG>(std::lround(adv * std::sin(angle)));
  }
  return TRUE;
}

BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int count) {
  if (count < 0) return FALSE;
  return ExtTextOutW(hdc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}

// ---- DrawText -------------------------------------------------------------------------------
namespace {

struct Line {
  std::u16string text;
  LineStyle style;
  int width = 0;
};

// Removes prefix marks: "&x" underlines x (unless hidden), "&&" is "&".
void StripPrefixes(const std::u16string& in, bool hide, std::u16string& out, std::vector<int>& marks) {
  out.clear();
  marks.clear();
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] == u'&') {
      if (i + 1 >= in.size()) break;
      if (in[i + 1] == u'&') {
        out.push_back(u'&');
        ++i;
        continue;
      }
      if (!hide) marks.push_back(static_cast<int>(out.size()));
      continue;
    }
    out.push_back(in[i]);
  }
}

LineStyle SliceStyle(const LineStyle& s, std::size_t from, std::size_t to) {
  LineStyle r;
  r.tabWidth = s.tabWidth;
  for (int i : s.underlined)
    if (static_cast<std::size_t>(i) >= from && static_cast<std::size_t>(i) < to)
      r.underlined.push_back(i - static_cast<int>(from));
  return r;
}

std::size_t TrimRightLen(const std::u16string& s, std::size_t from, std::size_t to) {
  while (to > from && (s[to - 1] == u' ' || s[to - 1] == u'\t')) --to;
  return to;
}

// Breaks a paragraph into lines of at most width pixels at blanks; a word
// wider than the line also after a "/" or "\\".
void WrapParagraph(FontCache& c, const Font& f, const std::u16string& para, const LineStyle& style, int width,
                   bool breakWords, std::vector<Line>& out) {
  std::size_t n = para.size();
  if (n == 0) {
    out.push_back(Line{u"", style, 0});
    return;
  }
  std::size_t start = 0;
  while (start < n) {
    // Grow the line word by word; a word is its letters and the blanks after them.
    std::size_t end = start;
    std::size_t best = start;
    while (end < n) {
      std::size_t w = end;
      while (w < n && para[w] != u' ' && para[w] != u'\t') ++w;
      while (w < n && (para[w] == u' ' || para[w] == u'\t')) ++w;
      std::size_t visible = TrimRightLen(para, start, w);
      LineStyle ls = SliceStyle(style, start, visible);
      int lw = Width(c, f, para.substr(start, visible - start), &ls);
      if (lw > width && best > start) break;
      best = w;
      end = w;
      if (lw > width) break;  // a single word wider than the line
    }
    std::size_t visible = TrimRightLen(para, start, best);
    LineStyle ls = SliceStyle(style, start, visible);
    std::u16string text = para.substr(start, visible - start);
    int lw = Width(c, f, text, &ls);
    if (lw > width) {
      // A word wider than the line (a path, an address) breaks after the
      // last folder separator that fits, so it stays readable whole.
      for (std::size_t k = visible - 1; k > start; --k) {
        if (para[k - 1] != u'/' && para[k - 1] != u'\\') continue;
        LineStyle ks = SliceStyle(style, start, k);
        const int kw = Width(c, f, para.substr(start, k - start), &ks);
        if (kw > width) continue;
        best = visible = k;
        ls = ks;
        text = para.substr(start, k - start);
        lw = kw;
        break;
      }
    }
    if (breakWords && lw > width && visible - start > 1) {
      // Longest prefix that fits, at least one character.
      std::size_t lo = 1, hi = visible - start;
      while (lo < hi) {
        std::size_t mid = (lo + hi + 1) / 2;
        LineStyle ms = SliceStyle(style, start, start + mid);
        if (Width(c, f, para.substr(start, mid), &ms) <= width)
          lo = mid;
        else
          hi = mid - 1;
      }
      best = start + lo;
      visible = best;
      ls = SliceStyle(style, start, visible);
      text = para.substr(start, visible - start);
      lw = Width(c, f, text, &ls);
    }
    out.push_back(Line{text, ls, lw});
    start = best;
  }
}

const std::u16string kEllipsis = u"...";

// The longest prefix of text[0..k) + suffix that fits.
void EllipsizeEnd(FontCache& c, const Font& f, Line& line, int width, const std::u16string& suffix,
                  std::size_t keepFrom) {
  const std::u16string& t = line.text;
  std::size_t lo = 0, hi = keepFrom;
  while (lo < hi) {
    std::size_t mid = (lo + hi + 1) / 2;
    std::u16string cand = t.substr(0, mid) + kEllipsis + suffix;
    LineStyle ls = SliceStyle(line.style, 0, mid);
    if (Width(c, f, cand, &ls) <= width)
      lo = mid;
    else
      hi = mid - 1;
  }
  LineStyle ls = SliceStyle(line.style, 0, lo);
  line.text = t.substr(0, lo) + kEllipsis + suffix;
  line.style = ls;
  line.width = Width(c, f, line.text, &line.style);
}

void ApplyEllipsis(FontCache& c, const Font& f, Line& line, int width, UINT format) {
  if (line.width <= width) return;
  if (format & DT_PATH_ELLIPSIS) {
    std::size_t sep = line.text.find_last_of(u"\\/");
    if (sep != std::u16string::npos && sep > 0) {
      std::u16string tail = line.text.substr(sep);
      EllipsizeEnd(c, f, line, width, tail, sep);
      return;
    }
  }
  EllipsizeEnd(c, f, line, width, u"", line.text.size());
}

}  // namespace

int DrawTextW(HDC hdc, LPCWSTR text, int count, RECT* rect, UINT format) {
  auto dc = GetDC(hdc);
  if (!dc || !rect || (!text && count != 0) || count < -1) return 0;
  std::u16string s = TextOf(text, count);
  auto f = FontOf(*dc);
  bool calc = format & DT_CALCRECT;
  Target t;
  if (!calc) {
    t = GetTarget(*dc);
    if (!t.valid()) return 0;
  }
  std::lock_guard<std::recursive_mutex> g(TheEngine().lock);
  FontCache& c = Realize(*f);
  int lineH = c.tm.tmHeight + ((format & DT_EXTERNALLEADING) ? c.tm.tmExternalLeading : 0);
  int width = rect->right - rect->left;
  bool single = format & DT_SINGLELINE;
  LineStyle base;
  if (format & DT_EXPANDTABS) base.tabWidth = 8 * c.tm.tmAveCharWidth;

  // Paragraphs.
  std::vector<std::u16string> paras;
  if (single) {
    std::u16string p;
    for (char16_t ch : s)
      if (ch != u'\r' && ch != u'\n') p.push_back(ch);
    paras.push_back(p);
  } else {
    std::u16string p;
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (s[i] == u'\r' || s[i] == u'\n') {
        paras.push_back(p);
        p.clear();
        if (s[i] == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n') ++i;
      } else {
        p.push_back(s[i]);
      }
    }
    paras.push_back(p);
  }

  std::vector<Line> lines;
  for (const auto& raw : paras) {
    std::u16string clean;
    LineStyle style = base;
    if (format & DT_NOPREFIX)
      clean = raw;
    else
      StripPrefixes(raw, (format & DT_HIDEPREFIX) != 0, clean, style.underlined);
    if (!base.tabWidth)
      for (auto& ch : clean)
        if (ch == u'\t') ch = u' ';
    if ((format & DT_WORDBREAK) && !single) {
      WrapParagraph(c, *f, clean, style, width, (format & DT_EDITCONTROL) != 0, lines);
    } else {
      Line l{clean, style, 0};
      l.width = Width(c, *f, l.text, &l.style);
      lines.push_back(l);
    }
  }
  if (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS))
    for (auto& l : lines) ApplyEllipsis(c, *f, l, width, format);

  int total = lineH * static_cast<int>(lines.size());
  if (s.empty()) total = 0;
  if (calc) {
    int maxW = 0;
    for (const auto& l : lines) maxW = std::max(maxW, l.width);
    rect->right = rect->left + maxW;
    rect->bottom = rect->top + (s.empty() ? 0 : total);
    return total;
  }
  if (s.empty()) return 0;

  RECT dev = dc->DevRect(rect->left, rect->top, rect->right, rect->bottom);
  const RECT* clip = (format & DT_NOCLIP) ? nullptr : &dev;
  int y = dev.top;
  int result = total;
  if (single) {
    if (format & DT_VCENTER)
      y = dev.top + (dev.bottom - dev.top - lineH) / 2;
    else if (format & DT_BOTTOM)
      y = dev.bottom - lineH;
    if (format & (DT_VCENTER | DT_BOTTOM)) result = y + lineH - dev.top;
  }
  for (const auto& l : lines) {
    if ((format & DT_EDITCONTROL) && y + lineH > dev.bottom && y > dev.top) break;
    int x = dev.left;
    if (format & DT_CENTER)
      x = dev.left + (dev.right - dev.left - l.width) / 2;
    else if (format & DT_RIGHT)
      x = dev.right - l.width;
    if (dc->st.bkMode == OPAQUE && !l.text.empty()) FillOpaque(*dc, t, RECT{x, y, x + l.width, y + lineH}, clip);
    DrawLine(*dc, t, *f, c, l.text, &l.style, x, y, x, y, clip);
    y += lineH;
    if (clip && y >= clip->bottom && !(format & DT_CALCRECT)) {
      // Lines below the rectangle cannot show.
      break;
    }
  }
  return result;
}
