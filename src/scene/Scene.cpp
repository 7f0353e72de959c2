/*
 * Turns scene XML into plain layer data and draws that data with cairo for a given time. LoadScene
 * fetches the bytes, ParseSceneFile takes the picture folder and default name from the path, and
 * ParseScene builds the scene, passing its layer elements to ReadLayer. The reading helpers refuse
 * bad input by throwing TSceneError, which ParseScene turns into false and a reason. DrawScene
 * goes through the layers in file order, so later ones cover earlier ones, and asks EvaluateLayer
 * for the position, scale, rotation and opacity at that time. It does not change the scene.
 */
#include "scene/Scene.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <string>

#include "core/xml/KXxmldom.h"
#include "platform/gdi/CairoOwners.h"
#include "platform/rtl/SysUtils.h"

namespace render {

namespace {

constexpr std::size_t kMaxSlots = 200;
constexpr std::size_t kMaxTextLength = 1000;
constexpr int kMaxPictureSide = 4096;
constexpr double kMaxDuration = 3600;
// ParseNumber applies this bound, in both directions, to every number it reads, so it also limits
// scales, angles and percentages.
constexpr double kMaxCoordinate = 100000;

// A reason for refusing the file; caught in ParseScene.
struct TSceneError {
  UnicodeString Message;
};

// Being noreturn, it lets KindOf and EaseOf end without a return value.
[[noreturn]] void Fail(const UnicodeString& message) { throw TSceneError{message}; }

// Tells a missing attribute from an empty one: a missing one leaves text alone and the caller uses
// its default, while an empty number or colour is refused as a bad value.
bool Attribute(IXMLNode& node, const char16_t* name, UnicodeString& text) {
  if (!node.GetAttributeNode(name)) return false;
  text = node.GetAttribute(name);
  return true;
}

[[noreturn]] void BadValue(IXMLNode& node, const char16_t* name, const UnicodeString& text) {
  Fail(u"bad value '" + text + u"' of " + node.GetNodeName() + u"." + name);
}

// from_chars ignores the locale, so a decimal point is read the same way on every system.
double ParseNumber(IXMLNode& node, const char16_t* name, const UnicodeString& text) {
  const std::string utf8 = UTF8Encode(text);
  double value = 0;
  auto [end, ec] = std::from_chars(utf8.data(), utf8.data() + utf8.size(), value);
  // The whole text must be used up: "12px" stops at the p and is refused. The isfinite test is
  // needed because from_chars accepts "inf" and "nan", and a NaN would pass the range comparison.
  if (utf8.empty() || ec != std::errc() || end != utf8.data() + utf8.size() || !std::isfinite(value) ||
      std::fabs(value) > kMaxCoordinate)
    BadValue(node, name, text);
  return value;
}

double Number(IXMLNode& node, const char16_t* name, double def) {
  UnicodeString text;
  return Attribute(node, name, text) ? ParseNumber(node, name, text) : def;
}

// Seconds, or a percentage of the duration.
double Time(IXMLNode& node, const char16_t* name, double def, double duration) {
  UnicodeString text;
  if (!Attribute(node, name, text)) return def;
  double value = 0;
  // "50%" of a duration of 8 gives 4. A lone "%" leaves an empty number, which ParseNumber
  // refuses.
  if (!text.empty() && text.back() == u'%')
    value = ParseNumber(node, name, text.substr(0, text.size() - 1)) / 100.0 * duration;
  else
    value = ParseNumber(node, name, text);
  // The limit is kMaxDuration, not the scene's own duration, so "150%" of 8 gives 12 and is
  // accepted.
  if (value < 0 || value > kMaxDuration) BadValue(node, name, text);
  return value;
}

Cardinal Color(IXMLNode& node, const char16_t* name, Cardinal def) {
  UnicodeString text;
  if (!Attribute(node, name, text)) return def;
  const std::string utf8 = UTF8Encode(text);
  if (utf8.size() != 7 && utf8.size() != 9) BadValue(node, name, text);
  if (utf8[0] != '#') BadValue(node, name, text);
  uint32_t value = 0;
  auto [end, ec] = std::from_chars(utf8.data() + 1, utf8.data() + utf8.size(), value, 16);
  if (ec != std::errc() || end != utf8.data() + utf8.size()) BadValue(node, name, text);
  // Six digits carry no alpha and are made opaque: #FF8000 becomes 0xFFFF8000. Eight digits have
  // alpha first, so #80FF8000 stays 0x80FF8000.
  return utf8.size() == 7 ? (0xFF000000u | value) : value;
}

TSceneLayerKind KindOf(IXMLNode& node) {
  const UnicodeString type = node.GetAttribute(u"type");
  if (type == u"solid") return TSceneLayerKind::Solid;
  if (type == u"gradient") return TSceneLayerKind::Gradient;
  if (type == u"image") return TSceneLayerKind::Image;
  if (type == u"photo") return TSceneLayerKind::Photo;
  if (type == u"text") return TSceneLayerKind::Text;
  Fail(u"unknown layer type '" + type + u"'");
}

TSceneEase EaseOf(IXMLNode& node) {
  UnicodeString text;
  if (!Attribute(node, u"ease", text) || text == u"linear") return TSceneEase::Linear;
  if (text == u"ease-in-out") return TSceneEase::EaseInOut;
  Fail(u"unknown easing '" + text + u"'");
}

std::shared_ptr<cairo_surface_t> LoadPicture(const UnicodeString& folder, const UnicodeString& name) {
  if (name.empty()) Fail(u"an image layer without a picture");
  // The path is checked before it is joined to the folder and opened.
  if (!IsSafeScenePath(name)) Fail(u"the picture path '" + name + u"' leaves the resource folder");
  UnicodeString rel = name;
  std::replace(rel.begin(), rel.end(), u'\\', u'/');
  const std::string file = UTF8Encode(folder + rel);
  // On failure cairo returns a surface in an error state rather than null, so the status has to be
  // tested before the size is read. Shared ownership lets copies of a layer use the same decoded
  // pixels.
  std::shared_ptr<cairo_surface_t> picture(CairoSurfacePtr(cairo_image_surface_create_from_png(file.c_str())));
  if (cairo_surface_status(picture.get()) != CAIRO_STATUS_SUCCESS) Fail(u"cannot read the picture '" + name + u"'");
  const int w = cairo_image_surface_get_width(picture.get());
  const int h = cairo_image_surface_get_height(picture.get());
  if (w <= 0 || h <= 0 || w > kMaxPictureSide || h > kMaxPictureSide) Fail(u"the picture '" + name + u"' is too large");
  return picture;
}

// Uses the scene's duration, size and slot count for defaults and checks, so the caller must have
// filled these in first. Throws through Fail on a bad layer, which refuses the whole scene.
TSceneLayer ReadLayer(IXMLNode& node, const TScene& scene, const UnicodeString& folder) {
  TSceneLayer layer;
  layer.Kind = KindOf(node);
  layer.Start = Time(node, u"start", 0, scene.Duration);
  layer.Stop = Time(node, u"stop", scene.Duration, scene.Duration);
  layer.Width = Number(node, u"width", scene.Width);
  layer.Height = Number(node, u"height", scene.Height);
  if (layer.Width < 0 || layer.Height < 0) Fail(u"a layer of negative size");
  // X and Y place the centre of the layer's box. With the defaults, a layer in an 800 x 600 scene
  // sits at 400, 300 and covers it exactly.
  layer.Base.X = Number(node, u"x", scene.Width / 2);
  layer.Base.Y = Number(node, u"y", scene.Height / 2);
  layer.Base.Scale = Number(node, u"scale", 1);
  layer.Base.Rotation = Number(node, u"rotation", 0);
  // An opacity out of range is clamped, not refused: 1.5 becomes 1.
  layer.Base.Opacity = std::clamp(Number(node, u"opacity", 1), 0.0, 1.0);
  switch (layer.Kind) {
    case TSceneLayerKind::Solid:
      layer.Color = Color(node, u"color", 0xFF000000);
      break;
    case TSceneLayerKind::Gradient:
      layer.Color = Color(node, u"color", 0xFF000000);
      layer.Color2 = Color(node, u"color2", 0xFFFFFFFF);
      layer.Angle = Number(node, u"angle", 0);
      break;
    case TSceneLayerKind::Image:
      layer.Picture = LoadPicture(folder, node.GetAttribute(u"src"));
      break;
    case TSceneLayerKind::Photo: {
      const double slot = Number(node, u"slot", 1);
      // Tested while still a double, so 2.5 is refused instead of being cut to 2 by the cast
      // below.
      if (slot != std::floor(slot) || slot < 1 || slot > scene.SlotCount)
        Fail(u"a photo layer names a slot the scene has not");
      layer.Slot = static_cast<Integer>(slot);
      break;
    }
    case TSceneLayerKind::Text:
      layer.Text = node.GetAttribute(u"text");
      layer.Font = node.GetAttributeNode(u"font") ? node.GetAttribute(u"font") : UnicodeString(u"Sans");
      layer.FontSize = Number(node, u"size", 32);
      layer.Color = Color(node, u"color", 0xFFFFFFFF);
      layer.Caption = node.GetAttribute(u"caption") == u"1";
      if (layer.Text.size() > kMaxTextLength || layer.Font.size() > kMaxTextLength) Fail(u"a text too long");
      if (layer.FontSize <= 0) Fail(u"a text size out of range");
      break;
  }
  for (IXMLNodePtr child = node.GetFirstChild(); child; child = child->GetNextSibling()) {
    if (child->GetNodeType() != ELEMENT_NODE || child->GetNodeName() != u"key") continue;
    if (layer.Keys.size() == kSceneMaxKeys) Fail(u"too many keys in a layer");
    TSceneKey key;
    // A key inherits what it leaves out from the key before it, or from Base for the first: after
    // a key with x 100, one that gives just y keeps x 100. The reference points into Keys, so it
    // must not be used after the push_back below.
    const TSceneState& before = layer.Keys.empty() ? layer.Base : layer.Keys.back().Values;
    key.Time = Time(*child, u"time", 0, scene.Duration);
    // EvaluateLayer searches the keys by time and needs this order. Equal times are allowed and
    // make a value jump.
    if (!layer.Keys.empty() && key.Time < layer.Keys.back().Time) Fail(u"keys out of time order");
    key.Values.X = Number(*child, u"x", before.X);
    key.Values.Y = Number(*child, u"y", before.Y);
    key.Values.Scale = Number(*child, u"scale", before.Scale);
    key.Values.Rotation = Number(*child, u"rotation", before.Rotation);
    key.Values.Opacity = std::clamp(Number(*child, u"opacity", before.Opacity), 0.0, 1.0);
    key.Ease = EaseOf(*child);
    layer.Keys.push_back(key);
  }
  return layer;
}

bool IsSceneRoot(const UnicodeString& root) {
  return root == u"style" || root == u"clipart" || root == u"effect" || root == u"caption" || root == u"template";
}

// Cairo takes colour parts from 0 to 1 without premultiplication. The colour's own alpha is
// multiplied by the layer's opacity: 0x80 at opacity 0.5 gives about 0.25.
void SetSource(cairo_t* cr, Cardinal color, double alpha) {
  cairo_set_source_rgba(cr, ((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, (color & 0xFF) / 255.0,
                        ((color >> 24) & 0xFF) / 255.0 * alpha);
}

// Layer opacity is left out here because DrawScene applies it when it paints the gradient.
void AddStop(cairo_pattern_t* pattern, double offset, Cardinal color) {
  cairo_pattern_add_color_stop_rgba(pattern, offset, ((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0,
                                    (color & 0xFF) / 255.0, ((color >> 24) & 0xFF) / 255.0);
}

// Paints a surface onto the box (-w/2, -h/2, w, h); cover: scaled to fill
// the box, centred and cut at its edges, else stretched.
void PaintSurface(cairo_t* cr, cairo_surface_t* surface, double w, double h, bool cover, double alpha,
                  const TScenePart& part = TScenePart()) {
  const int fullW = cairo_image_surface_get_width(surface);
  const int fullH = cairo_image_surface_get_height(surface);
  // A box without width or height could lead to a scale of zero, which puts the cairo context in
  // an error state and stops later drawing.
  if (fullW <= 0 || fullH <= 0 || w <= 0 || h <= 0) return;
  const double px = std::clamp(part.Left, 0.0, 1.0) * fullW, py = std::clamp(part.Top, 0.0, 1.0) * fullH;
  // The part is kept at least one pixel wide and high, so the divisions below hold even for an
  // empty or reversed part.
  const double sw = std::max(1.0, (std::clamp(part.Right, 0.0, 1.0) - std::clamp(part.Left, 0.0, 1.0)) * fullW);
  const double sh = std::max(1.0, (std::clamp(part.Bottom, 0.0, 1.0) - std::clamp(part.Top, 0.0, 1.0)) * fullH);
  cairo_save(cr);
  cairo_rectangle(cr, -w / 2, -h / 2, w, h);
  cairo_clip(cr);
  if (cover) {
    // A photo keeps its shape on the frame: a scene drawn on a frame of
    // another shape (a 4:3 style on a 16:9 movie) is stretched, so the
    // photo is fitted to the box as the frame shows it, not as the scene
    // lays it out.
    double ux = 1, uy = 0, vx = 0, vy = 1;
    // Measures how long one unit along each box axis is on the device, with the layer's scale and
    // rotation included.
    cairo_user_to_device_distance(cr, &ux, &uy);
    cairo_user_to_device_distance(cr, &vx, &vy);
    const double ax = std::hypot(ux, uy), ay = std::hypot(vx, vy);
    if (ax > 0 && ay > 0) {
      // For an 800 x 600 scene on 1600 x 900, ax is 2 and ay 1.5, so a 400 x 300 box is 800 x 450
      // on the device. An 800 x 600 photo gets s = max(1, 0.75) = 1; dividing by ax and ay cancels
      // the stretch, and the clip cuts its height to 450.
      const double s = std::max(w * ax / sw, h * ay / sh);
      cairo_scale(cr, s / ax, s / ay);
    } else {
      const double s = std::max(w / sw, h / sh);
      cairo_scale(cr, s, s);
    }
  } else {
    cairo_scale(cr, w / sw, h / sh);
  }
  // Puts the middle of the part on the centre of the box: Left 0.25 and Right 0.5 of an 800 pixel
  // width give px 200 and sw 200, so the surface starts at -300.
  cairo_set_source_surface(cr, surface, -px - sw / 2.0, -py - sh / 2.0);
  // The filter belongs to the source pattern, so it must be set after the source and before
  // painting.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint_with_alpha(cr, alpha);
  cairo_restore(cr);
}

// The text is measured and centred on the layer's position. The layer's width and height play no
// part: no layout width is set, so lines break just where the text has line breaks.
void DrawText(cairo_t* cr, const TSceneLayer& layer, const UnicodeString& text, double alpha) {
  if (text.empty()) return;
  PangoLayoutPtr pl(pango_cairo_create_layout(cr));
  PangoFontDescriptionPtr font(pango_font_description_from_string(UTF8Encode(layer.Font).c_str()));
  // An absolute size counts in scene units rather than points, and replaces a size written in the
  // font string.
  pango_font_description_set_absolute_size(font.get(), layer.FontSize * PANGO_SCALE);
  pango_layout_set_font_description(pl.get(), font.get());
  pango_layout_set_alignment(pl.get(), PANGO_ALIGN_CENTER);
  const std::string utf8 = UTF8Encode(text);
  pango_layout_set_text(pl.get(), utf8.c_str(), int(utf8.size()));
  int pw = 0, ph = 0;
  pango_layout_get_pixel_size(pl.get(), &pw, &ph);
  SetSource(cr, layer.Color, alpha);
  cairo_move_to(cr, -pw / 2.0, -ph / 2.0);
  pango_cairo_show_layout(cr, pl.get());
}

}  // namespace

bool IsSafeScenePath(const UnicodeString& path) {
  if (path.empty()) return false;
  UnicodeString p = path;
  std::replace(p.begin(), p.end(), u'\\', u'/');
  if (p[0] == u'/') return false;
  if (p.find(u':') != UnicodeString::npos) return false;  // drive letters and URLs
  // LoadPicture hands the path on as a C string, which would end at an embedded NUL.
  if (p.find(u'\0') != UnicodeString::npos) return false;
  std::size_t begin = 0;
  // Compares whole parts between slashes, so "a/../b" is refused but "a..b/c" passes. The <= lets
  // the last part be tested too, as in "a/..".
  while (begin <= p.size()) {
    std::size_t end = p.find(u'/', begin);
    if (end == UnicodeString::npos) end = p.size();
    if (p.compare(begin, end - begin, u"..") == 0) return false;
    begin = end + 1;
  }
  return true;
}

bool ParseScene(const AnsiString& utf8, const UnicodeString& folder, const UnicodeString& defaultName, TScene& scene,
                UnicodeString& error) {
  error.clear();
  if (utf8.size() > kSceneMaxFileBytes) {
    error = u"the scene file is too large";
    return false;
  }
  // Filled in separately and moved out at the end, so a refused file leaves the caller's scene as
  // it was.
  TScene parsed;
  try {
    IXMLDocumentPtr document = LoadXmlFromUtf8(utf8);
    IXMLNodePtr top = document ? document->GetDocumentElement() : nullptr;
    if (!document || (document->GetParseError() && document->GetParseError()->GetErrorCode() != 0) || !top ||
        !IsSceneRoot(top->GetNodeName()))
      Fail(u"not a scene file");
    if (Number(*top, u"version", 1) != 1) Fail(u"unknown scene file version");
    parsed.Root = top->GetNodeName();
    parsed.Name = top->GetAttributeNode(u"name") ? top->GetAttribute(u"name") : defaultName;
    parsed.Duration = Number(*top, u"duration", 0);
    parsed.Width = Number(*top, u"scenewidth", 800);
    parsed.Height = Number(*top, u"sceneheight", 600);
    if (parsed.Duration < 0 || parsed.Duration > kMaxDuration) Fail(u"the duration is out of range");
    if (parsed.Width < 1 || parsed.Height < 1) Fail(u"the scene space is empty");
    // Layers are collected first and read after the loop, because a slot element may follow the
    // photo layer that names it and ReadLayer checks against the final count.
    std::vector<IXMLNodePtr> layers;
    for (IXMLNodePtr child = top->GetFirstChild(); child; child = child->GetNextSibling()) {
      if (child->GetNodeType() != ELEMENT_NODE) continue;
      if (child->GetNodeName() == u"slot") {
        if (++parsed.SlotCount > Integer(kMaxSlots)) Fail(u"too many slots");
      } else if (child->GetNodeName() == u"layer") {
        if (layers.size() == kSceneMaxLayers) Fail(u"too many layers");
        layers.push_back(child);
      }
    }
    if (parsed.Root == u"style" && parsed.SlotCount == 0) Fail(u"the style has no photo slot");
    // A scene without layers may have no duration; this is why the value 0 passes the range check
    // above.
    if (!layers.empty() && parsed.Duration <= 0) Fail(u"the scene has no length");
    for (const IXMLNodePtr& node : layers) parsed.Layers.push_back(ReadLayer(*node, parsed, folder));
  } catch (const TSceneError& e) {
    error = e.Message;
    return false;
  } catch (const Exception& e) {
    error = e.Message();
    return false;
  }
  scene = std::move(parsed);
  return true;
}

bool ReadSceneFile(const UnicodeString& path, AnsiString& data, UnicodeString& error) {
  UnicodeString p = path;
  std::replace(p.begin(), p.end(), u'\\', u'/');
  std::ifstream in(UTF8Encode(p), std::ios::binary);
  if (!in) {
    error = u"cannot open the scene file";
    return false;
  }
  // Read in pieces with the size checked after each, so data exceeds the limit by at most one
  // buffer. The last, short read fails the stream, but gcount still gives the bytes it got.
  data.clear();
  char buffer[65536];
  while (in) {
    in.read(buffer, sizeof buffer);
    data.append(buffer, std::size_t(in.gcount()));
    if (data.size() > kSceneMaxFileBytes) {
      error = u"the scene file is too large";
      return false;
    }
  }
  return true;
}

bool LoadScene(const UnicodeString& path, TScene& scene, UnicodeString& error) {
  AnsiString data;
  return ReadSceneFile(path, data, error) && ParseSceneFile(data, path, scene, error);
}

// "styles/oval.v2.xml" gives the folder "styles/" and the name "oval.v2". The folder keeps its
// slash because LoadPicture simply joins the two strings; without a slash in the path it is empty.
bool ParseSceneFile(const AnsiString& utf8, const UnicodeString& path, TScene& scene, UnicodeString& error) {
  UnicodeString p = path;
  std::replace(p.begin(), p.end(), u'\\', u'/');
  const std::size_t slash = p.rfind(u'/');
  const UnicodeString folder = slash == UnicodeString::npos ? UnicodeString() : p.substr(0, slash + 1);
  UnicodeString name = slash == UnicodeString::npos ? p : p.substr(slash + 1);
  const std::size_t dot = name.rfind(u'.');
  if (dot != UnicodeString::npos) name.resize(dot);
  return ParseScene(utf8, folder, name, scene, error);
}

// Before the first key and after the last, the values of that key hold. Base is returned just for
// a layer without keys, since keys have already inherited from it.
TSceneState EvaluateLayer(const TSceneLayer& layer, double t) {
  const std::vector<TSceneKey>& keys = layer.Keys;
  if (keys.empty()) return layer.Base;
  if (t <= keys.front().Time) return keys.front().Values;
  if (t >= keys.back().Time) return keys.back().Values;
  // The last key at or before t; the next one lies after t.
  auto next = std::upper_bound(keys.begin(), keys.end(), t, [](double v, const TSceneKey& k) { return v < k.Time; });
  // Here t lies strictly between the first and last key times, so next is neither begin nor end,
  // and b.Time > t >= a.Time keeps the divisor above zero.
  const TSceneKey& a = *(next - 1);
  const TSceneKey& b = *next;
  double f = (t - a.Time) / (b.Time - a.Time);
  // The earlier key's easing shapes the whole stretch: f 0.25 becomes 0.15625, while 0, 0.5 and 1
  // stay put.
  if (a.Ease == TSceneEase::EaseInOut) f = f * f * (3 - 2 * f);
  auto mix = [f](double x, double y) { return x + (y - x) * f; };
  TSceneState s;
  s.X = mix(a.Values.X, b.Values.X);
  s.Y = mix(a.Values.Y, b.Values.Y);
  s.Scale = mix(a.Values.Scale, b.Values.Scale);
  // Degrees are mixed as plain numbers, so going from 350 to 10 turns back through 340 degrees.
  s.Rotation = mix(a.Values.Rotation, b.Values.Rotation);
  s.Opacity = mix(a.Values.Opacity, b.Values.Opacity);
  return s;
}

void DrawScene(const TScene& scene, double t, cairo_t* cr, double width, double height, const TSceneDrawInput& input) {
  cairo_save(cr);
  cairo_scale(cr, width / scene.Width, height / scene.Height);
  for (const TSceneLayer& layer : scene.Layers) {
    // Stop is exclusive: of two layers running 0 to 2 and 2 to 4, just the second is drawn at 2.
    if (t < layer.Start || t >= layer.Stop) continue;
    const TSceneState s = EvaluateLayer(layer, t);
    // A scale of 0 would make the matrix singular and put cr in an error state. A negative scale
    // is drawn, turned by half a circle.
    if (s.Opacity <= 0 || s.Scale == 0) continue;
    cairo_save(cr);
    // This order turns and scales the layer about its own centre, leaving its position in unscaled
    // scene units.
    cairo_translate(cr, s.X, s.Y);
    cairo_rotate(cr, s.Rotation * M_PI / 180.0);
    cairo_scale(cr, s.Scale, s.Scale);
    const double w = layer.Width, h = layer.Height;
    switch (layer.Kind) {
      case TSceneLayerKind::Solid:
        SetSource(cr, layer.Color, s.Opacity);
        cairo_rectangle(cr, -w / 2, -h / 2, w, h);
        cairo_fill(cr);
        break;
      case TSceneLayerKind::Gradient: {
        // Angle 0 runs left to right and 90 top to bottom, as cairo's y axis points down. A 400 x
        // 200 box at 45 degrees has a reach of about 212, which takes the end colours to its
        // corners.
        const double a = layer.Angle * M_PI / 180.0;
        // From edge to edge of the box along the direction.
        const double reach = (std::fabs(std::cos(a)) * w + std::fabs(std::sin(a)) * h) / 2;
        CairoPatternPtr pattern(cairo_pattern_create_linear(-std::cos(a) * reach, -std::sin(a) * reach,
                                                            std::cos(a) * reach, std::sin(a) * reach));
        AddStop(pattern.get(), 0, layer.Color);
        AddStop(pattern.get(), 1, layer.Color2);
        cairo_rectangle(cr, -w / 2, -h / 2, w, h);
        // Clipping and painting, instead of filling, allows the opacity to be applied to the whole
        // gradient at once.
        cairo_clip(cr);
        cairo_set_source(cr, pattern.get());
        cairo_paint_with_alpha(cr, s.Opacity);
        break;
      }
      case TSceneLayerKind::Image:
        if (layer.Picture) PaintSurface(cr, layer.Picture.get(), w, h, false, s.Opacity);
        break;
      case TSceneLayerKind::Photo: {
        // Slots count from 1. A Slot of 0 would wrap to a huge index and fail the bounds test; an
        // empty or missing photo leaves the layers below visible.
        const std::size_t index = std::size_t(layer.Slot - 1);
        if (index < input.Photos.size() && input.Photos[index])
          PaintSurface(cr, input.Photos[index], w, h, true, s.Opacity,
                       index < input.PhotoParts.size() ? input.PhotoParts[index] : TScenePart());
        break;
      }
      case TSceneLayerKind::Text:
        // A caption layer falls back to its own text when the caller gives no caption.
        DrawText(cr, layer, layer.Caption && !input.Caption.empty() ? input.Caption : layer.Text, s.Opacity);
        break;
    }
    // Drops this layer's transform, clip and source before the next one is drawn.
    cairo_restore(cr);
  }
  cairo_restore(cr);
}

}  // namespace render
