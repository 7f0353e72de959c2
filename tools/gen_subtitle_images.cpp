// Writes the preview pictures of the caption text effects,
// Resource/SubtitleImage/<effect>.png, one per entry of
// Resource/FlashInterface/EffectList.xml: a sample text drawn by the scene
// library's DrawCaption at four moments of the effect's movement, the
// earlier ones fainter, so the picture shows how the effect moves the text. Built by the
// CMake target lumivo_gen_subtitle_images (not part of "all") and run by
// hand after a change of the effects:
//   lumivo_gen_subtitle_images <source>/data/Resource
// The output is kept in the repository, so the build never needs this.
#include <cairo.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/xml/KXxmldom.h"
#include "platform/gdi/CairoOwners.h"
#include "platform/rtl/SysUtils.h"
#include "scene/SceneCaption.h"

namespace {

constexpr int kWidth = 100, kHeight = 75;  // the effect chooser's picture size
constexpr int kMoments = 4;
constexpr double kMomentAlpha[kMoments] = {0.2, 0.4, 0.65, 1.0};

// The span of the caption: the effect's own length, so scene time and
// caption time agree.
Int64 SpanOf(const render::TScene& effect) { return Int64(effect.Duration * 10000000); }

// When the effect's text layer moves: from its first key to its last.
void MovingPart(const render::TScene& effect, double& from, double& to) {
  from = to = 0;
  for (const render::TSceneLayer& layer : effect.Layers)
    if (layer.Kind == render::TSceneLayerKind::Text && !layer.Keys.empty()) {
      from = layer.Keys.front().Time;
      to = layer.Keys.back().Time;
      return;
    }
}

render::TCaptionLook SampleCaption(cairo_t* cr, std::shared_ptr<const render::TScene> effect) {
  render::TCaptionLook c;
  c.Start = 0;
  c.Stop = SpanOf(*effect);
  c.Text = u"Abc";
  c.FontName = u"DejaVu Sans";
  c.FontSize = 150;
  c.FontStyle = 1;
  c.Color = 0xFFFFFFFF;
  c.Shadow = true;
  c.ShadowOpacity = 70;
  c.ShadowBlur = 4;
  c.ShadowDistance = 6;
  c.SpaceHeight = 600;
  // Centred in the 800 x 600 space.
  const render::TCaptionBox box = render::CaptionBox(cr, c, 800, 600);
  c.X = float((800 - box.Width) / 2);
  c.Y = float((600 - box.Height) / 2);
  c.Effect = std::move(effect);
  return c;
}

bool WritePicture(const std::string& path, std::shared_ptr<const render::TScene> effect) {
  CairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight));
  CairoPtr cr(cairo_create(surface.get()));
  CairoPatternPtr sky(cairo_pattern_create_linear(0, 0, 0, kHeight));
  cairo_pattern_add_color_stop_rgb(sky.get(), 0, 0.16, 0.27, 0.45);
  cairo_pattern_add_color_stop_rgb(sky.get(), 1, 0.05, 0.08, 0.16);
  cairo_set_source(cr.get(), sky.get());
  cairo_paint(cr.get());
  double from = 0, to = 0;
  MovingPart(*effect, from, to);
  const render::TCaptionLook moving = SampleCaption(cr.get(), effect);
  // Moments spread over the movement, its end left out (a fade-out ends
  // unseen); each drawn over the ones before.
  for (int i = 0; i < kMoments; ++i) {
    const double seconds = from + (to - from) * (i + 1) / (kMoments + 1);
    cairo_push_group(cr.get());
    render::DrawCaption(cr.get(), moving, Int64(seconds * 10000000), kWidth, kHeight);
    cairo_pop_group_to_source(cr.get());
    cairo_paint_with_alpha(cr.get(), kMomentAlpha[i]);
  }
  cr.reset();
  return cairo_surface_write_to_png(surface.get(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <data/Resource folder>\n", argv[0]);
    return 2;
  }
  const std::string root = argv[1];
  IXMLDocumentPtr list = LoadXmlFile(UTF8ToString(root + "/FlashInterface/EffectList.xml"));
  IXMLNodePtr effects = list ? list->GetDocumentElement() : nullptr;
  if (!effects) {
    std::fprintf(stderr, "cannot read %s/FlashInterface/EffectList.xml\n", root.c_str());
    return 1;
  }
  std::filesystem::create_directories(root + "/SubtitleImage");
  int written = 0;
  for (IXMLNodePtr node = effects->GetFirstChild(); node; node = node->GetNextSibling()) {
    if (node->GetNodeType() != ELEMENT_NODE) continue;
    const UnicodeString file = render::CaptionEffectFileName(node->GetXML());
    if (file.empty()) continue;
    auto scene = render::LoadCaptionEffect(UTF8ToString(root) + u"/CaptionEffects/" + file);
    if (!scene) {
      std::fprintf(stderr, "no caption effect %s\n", UTF8Encode(file).c_str());
      return 1;
    }
    const std::string path = root + "/SubtitleImage/" + UTF8Encode(node->GetAttribute(u"name")) + ".png";
    if (!WritePicture(path, scene)) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
    ++written;
  }
  std::printf("%d pictures written\n", written);
  return 0;
}
