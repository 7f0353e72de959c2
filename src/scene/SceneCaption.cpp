// Drawing a caption: its layout, shadow, glow and letters, moved by its
// effect scene.
#include "scene/SceneCaption.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/xml/KXxmldom.h"
#include "platform/gdi/CairoOwners.h"
#include "platform/rtl/SysUtils.h"

namespace render {

namespace {

// The top byte of argb is the alpha and the colours are not premultiplied, which is how cairo
// takes them. 0x80FF0000 gives full red at an alpha of 128/255, about 0.5.
void SetColor(cairo_t* cr, Cardinal argb) {
  cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                        ((argb >> 24) & 0xFF) / 255.0);
}

// Spreads an A8 mask: three box blurs of the radius, near enough a
// gaussian of it.
void BlurMask(cairo_surface_t* mask, int radius) {
  if (radius <= 0) return;
  // Cairo must finish its own drawing before the bytes are touched directly, and be told
  // afterwards by the mark_dirty at the end that they changed.
  cairo_surface_flush(mask);
  unsigned char* data = cairo_image_surface_get_data(mask);
  const int w = cairo_image_surface_get_width(mask), h = cairo_image_surface_get_height(mask);
  const int stride = cairo_image_surface_get_stride(mask);
  // Holds the unblurred row or column while the pass overwrites it in place. It is as long as the
  // longer side, so one buffer serves both directions.
  std::vector<unsigned char> line(std::size_t(std::max(w, h)));
  auto pass = [&](unsigned char* first, int n, int step) {
    for (int i = 0; i < n; ++i) line[std::size_t(i)] = first[std::ptrdiff_t(i) * step];
    int sum = 0;
    const int window = 2 * radius + 1;
    // The window sum around pixel 0. Places outside the line count as zero, so the mask fades
    // towards its borders instead of repeating its edge pixels.
    for (int i = -radius; i <= radius; ++i) sum += (i >= 0 && i < n) ? line[std::size_t(i)] : 0;
    for (int i = 0; i < n; ++i) {
      // The divisor stays the full window at the borders too. With radius 1 a lone 255 becomes 85,
      // 85, 85 after one pass and 28, 56, 85, 56, 28 after the next.
      first[std::ptrdiff_t(i) * step] = static_cast<unsigned char>(sum / window);
      const int out = i - radius, in = i + radius + 1;
      if (out >= 0) sum -= line[std::size_t(out)];
      if (in < n) sum += line[std::size_t(in)];
    }
  };
  for (int round = 0; round < 3; ++round) {
    for (int y = 0; y < h; ++y) pass(data + std::ptrdiff_t(y) * stride, w, 1);
    for (int x = 0; x < w; ++x) pass(data + x, h, stride);
  }
  cairo_surface_mark_dirty(mask);
}

// Measuring and drawing both build their layout here, so the box found for a caption matches what
// is painted. The font follows the horizontal scale alone: 20 points are about 26.7 pixels in an
// 800-wide frame and 53.3 in a 1600-wide one, and at least 1 pixel in any.
PangoLayoutPtr CaptionLayout(cairo_t* cr, const TCaptionLook& c, double sx) {
  PangoLayoutPtr layout(pango_cairo_create_layout(cr));
  PangoFontDescriptionPtr font(pango_font_description_new());
  const std::string family = UTF8Encode(c.FontName.empty() ? UnicodeString(u"Sans") : c.FontName);
  pango_font_description_set_family(font.get(), family.c_str());
  // Points at 96 dots per inch in the 800-wide space, scaled to the frame.
  pango_font_description_set_absolute_size(font.get(), std::max(1.0, c.FontSize * 96.0 / 72.0 * sx) * PANGO_SCALE);
  if (c.FontStyle & 1) pango_font_description_set_weight(font.get(), PANGO_WEIGHT_BOLD);
  if (c.FontStyle & 2) pango_font_description_set_style(font.get(), PANGO_STYLE_ITALIC);
  pango_layout_set_font_description(layout.get(), font.get());
  const std::string text = UTF8Encode(c.Text);
  pango_layout_set_text(layout.get(), text.c_str(), int(text.size()));
  if (c.FontStyle & (4 | 8)) {
    PangoAttrListPtr attrs(pango_attr_list_new());
    // The list takes over the attribute, so it is not freed here. With no range set, an attribute
    // covers the whole text.
    if (c.FontStyle & 4) pango_attr_list_insert(attrs.get(), pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (c.FontStyle & 8) pango_attr_list_insert(attrs.get(), pango_attr_strikethrough_new(TRUE));
    pango_layout_set_attributes(layout.get(), attrs.get());
  }
  // No width is set on the layout, so lines break just where the text breaks them, and the
  // alignment places shorter lines against the longest one.
  pango_layout_set_alignment(layout.get(), c.Alignment == 1   ? PANGO_ALIGN_CENTER
                                           : c.Alignment == 2 ? PANGO_ALIGN_RIGHT
                                                              : PANGO_ALIGN_LEFT);
  return layout;
}

// The shadow, the glow and the letters, the layout's top left at x, y.
void PaintCaption(cairo_t* cr, const TCaptionLook& c, PangoLayout* layout, double x, double y, double sx) {
  if (c.Shadow && c.ShadowOpacity > 0) {
    const double angle = c.ShadowAngle * M_PI / 180.0;
    // Cairo's y grows downwards, so angles turn clockwise: at 90 degrees the shadow falls straight
    // below.
    const double dx = c.ShadowDistance * sx * std::cos(angle), dy = c.ShadowDistance * sx * std::sin(angle);
    // Percent to alpha byte: 40 gives 102. The opacity must lie in 0..100, as ClampCaptionLook
    // leaves it, or the shifted value no longer fits the top byte.
    const Cardinal color = (c.ShadowColor & 0xFFFFFFu) | (Cardinal(std::lround(c.ShadowOpacity * 2.55)) << 24);
    const int blur = int(std::lround(c.ShadowBlur * sx));
    if (blur <= 0) {
      cairo_move_to(cr, x + dx, y + dy);
      SetColor(cr, color);
      pango_cairo_show_layout(cr, layout);
    } else {
      // The letters into a mask with room for the spread, blurred there.
      PangoRectangle ink{}, logical{};
      pango_layout_get_pixel_extents(layout, &ink, &logical);
      // Three blurs spread the ink by up to three radii, so this padding keeps the spread inside
      // the mask. A blur of 2 pads by 7.
      const int pad = 3 * blur + 1;
      const int mw = ink.width + 2 * pad, mh = ink.height + 2 * pad;
      // A mask above 16384 pixels on a side is not made; the caption is then drawn without its
      // shadow.
      if (mw > 0 && mh > 0 && mw <= 16384 && mh <= 16384) {
        CairoSurfacePtr mask(cairo_image_surface_create(CAIRO_FORMAT_A8, mw, mh));
        CairoPtr mc(cairo_create(mask.get()));
        cairo_move_to(mc.get(), pad - ink.x, pad - ink.y);
        pango_cairo_show_layout(mc.get(), layout);
        BlurMask(mask.get(), blur);
        SetColor(cr, color);
        // Undoes the shift by which the ink was put at (pad, pad), so the blurred letters lie
        // exactly dx, dy away from the real ones.
        cairo_mask_surface(cr, mask.get(), x + dx + ink.x - pad, y + dy + ink.y - pad);
      }
    }
  }
  if (c.Glow) {
    const double width = std::max(1.0, c.GlowWidth * sx);
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_move_to(cr, x, y);
    pango_cairo_layout_path(cr, layout);
    // A stroke is centred on the outline, so half of it falls inside the letters. Twice the width
    // leaves the wanted width outside, and the letters painted last cover the inner half.
    cairo_set_line_width(cr, 2 * width);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    SetColor(cr, c.GlowColor | 0xFF000000u);
    cairo_stroke(cr);
    cairo_restore(cr);
  }
  cairo_move_to(cr, x, y);
  SetColor(cr, c.Color | 0xFF000000u);
  pango_cairo_show_layout(cr, layout);
}

}  // namespace

Integer CaptionSpaceHeight(Integer aspect) { return aspect == 2 ? 600 : 450; }

void ClampCaptionLook(TCaptionLook& c) {
  c.ShadowOpacity = std::clamp(c.ShadowOpacity, Integer(0), Integer(100));
  c.ShadowBlur = std::clamp(c.ShadowBlur, Integer(0), Integer(50));
  c.ShadowDistance = std::clamp(c.ShadowDistance, Integer(0), Integer(100));
  c.GlowWidth = std::clamp(c.GlowWidth, Integer(0), Integer(50));
}

UnicodeString CaptionEffectFileName(const UnicodeString& xml) {
  if (xml.empty()) return {};
  UnicodeString name;
  try {
    IXMLDocumentPtr document = LoadXmlFromString(xml);
    IXMLNodePtr root = document ? document->GetDocumentElement() : nullptr;
    if (!root || root->GetNodeName() != u"effect") return {};
    name = root->GetAttribute(u"name");
  } catch (const Exception&) {
    return {};
  }
  // A plain file name only: the project file must not point the drawing at
  // any other file.
  if (name.empty() || name == u"." || name == u".." || name.find_first_of(u"/\\:") != UnicodeString::npos) return {};
  return name + u".swf";
}

std::shared_ptr<const TScene> LoadCaptionEffect(const UnicodeString& path) {
  auto loaded = std::make_shared<TScene>();
  UnicodeString why;
  // The duration must be positive because DrawCaption maps the caption's time onto it. The reason
  // for a failed load is dropped; the caller sees just null.
  if (!LoadScene(path, *loaded, why) || loaded->Root != u"caption" || loaded->Duration <= 0) return nullptr;
  for (const TSceneLayer& layer : loaded->Layers)
    if (layer.Kind == TSceneLayerKind::Text) return loaded;
  return nullptr;
}

double CaptionTextWidth(const TCaptionLook& c) {
  CairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1));
  CairoPtr cr(cairo_create(surface.get()));
  // A frame of 800 by SpaceHeight makes both scales 1, so the width comes out in caption space
  // units. The one-pixel surface serves for measuring alone.
  return CaptionBox(cr.get(), c, 800, c.SpaceHeight).Width;
}

TCaptionBox CaptionBox(cairo_t* cr, const TCaptionLook& c, int W, int H) {
  // SpaceHeight must not be zero. The vertical scale moves the caption's place but does not
  // stretch its letters.
  const double sx = W / 800.0, sy = H / double(c.SpaceHeight);
  PangoLayoutPtr layout = CaptionLayout(cr, c, sx);
  PangoRectangle ink{}, logical{};
  pango_layout_get_pixel_extents(layout.get(), &ink, &logical);
  return {c.X * sx + logical.x, c.Y * sy + logical.y, double(logical.width), double(logical.height)};
}

void DrawCaption(cairo_t* cr, const TCaptionLook& c, Int64 t, int W, int H) {
  const double sx = W / 800.0, sy = H / double(c.SpaceHeight);
  PangoLayoutPtr owner = CaptionLayout(cr, c, sx);
  PangoLayout* layout = owner.get();
  const double x = c.X * sx, y = c.Y * sy;
  const TSceneLayer* moving = nullptr;
  if (c.Effect) {
    // Takes the first text layer, unless a later one is marked Caption; the first marked one then
    // wins.
    for (const TSceneLayer& layer : c.Effect->Layers)
      if (layer.Kind == TSceneLayerKind::Text && (!moving || (layer.Caption && !moving->Caption))) moving = &layer;
  }
  if (!moving) {
    PaintCaption(cr, c, layout, x, y, sx);
    return;
  }
  // The effect scene stretched over the caption's span (or played over its
  // own length and then held at its end); the caption keeps its own look
  // and place, moved as the scene moves its text.
  const TScene& scene = *c.Effect;
  const Int64 into = t - c.Start;
  const double span = double(c.EffectLength > 0 ? c.EffectLength : c.Stop - c.Start);
  const bool held = c.EffectLength > 0 && into >= c.EffectLength;
  // Example: 1 s into a 4 s span of a scene with duration 8 gives 2. An empty span stays at the
  // scene's start instead of dividing by zero.
  const double st = held ? scene.Duration : span > 0 ? double(into) / span * scene.Duration : 0;
  // Held, the text shows as its layer ends when the layer lasts to the
  // scene's end.
  const bool shown = held ? moving->Start < moving->Stop && moving->Stop >= scene.Duration
                          : st >= moving->Start && st < moving->Stop;
  if (shown) {
    const TSceneState now = EvaluateLayer(*moving, st);
    const TSceneState& base = moving->Base;
    // Movement counts as the difference from the layer's base, so a layer at rest leaves the
    // caption in place. In a 400-wide scene drawn 800 wide, 10 units right become 20 pixels.
    const double dx = (now.X - base.X) * W / scene.Width, dy = (now.Y - base.Y) * H / scene.Height;
    const double scale = base.Scale != 0 ? now.Scale / base.Scale : now.Scale;
    const double alpha = std::clamp(base.Opacity > 0 ? now.Opacity / base.Opacity : now.Opacity, 0.0, 1.0);
    if (alpha > 0 && scale > 0) {
      PangoRectangle ink{}, logical{};
      pango_layout_get_pixel_extents(layout, &ink, &logical);
      const double cx = x + logical.x + logical.width / 2.0, cy = y + logical.y + logical.height / 2.0;
      cairo_save(cr);
      // These transforms act on the drawing from last to first: the text's centre goes to the
      // origin, is scaled and turned there, then lands at its place plus the offset. Without the
      // centring the text would swing around the frame's corner.
      cairo_translate(cr, cx + dx, cy + dy);
      cairo_rotate(cr, (now.Rotation - base.Rotation) * M_PI / 180.0);
      cairo_scale(cr, scale, scale);
      cairo_translate(cr, -cx, -cy);
      // Shadow, glow and letters are gathered in a group and faded as one picture. Fading them
      // singly would let the lower ones show through the letters.
      if (alpha < 1) cairo_push_group(cr);
      PaintCaption(cr, c, layout, x, y, sx);
      if (alpha < 1) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, alpha);
      }
      cairo_restore(cr);
    }
  }
}

}  // namespace render
