// Scenes: parsing with its refusals, keyframe interpolation, a two-slot
// style drawn with two coloured photos, and the shipped scene set.
#include <gtest/gtest.h>

#include <cairo.h>

#include <filesystem>
#include <set>
#include <string>

#include "TestSupport.h"
#include "projectmodel/StyleFile.h"
#include "scene/Scene.h"

using namespace render;
using testsupport::TTempFolder;

namespace {

// Owns the cairo surface and destroys it at the end of its scope. Code that borrows S, such as the
// draw input, must be done with it by then.
struct TSurface {
  cairo_surface_t* S;
  // The colour is 0xAARRGGBB with alpha not multiplied in, and the default of 0 gives a fully
  // transparent surface.
  explicit TSurface(int w, int h, Cardinal color = 0) : S(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)) {
    cairo_t* cr = cairo_create(S);
    cairo_set_source_rgba(cr, ((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, (color & 0xFF) / 255.0,
                          ((color >> 24) & 0xFF) / 255.0);
    // Replaces the pixels, alpha included, where the default operator would blend the colour over
    // what is there.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
  }
  ~TSurface() { cairo_surface_destroy(S); }
  Cardinal Pixel(int x, int y) const {
    // Cairo may still hold drawing back, so it has to be flushed before its memory is read
    // directly.
    cairo_surface_flush(S);
    // The stride is in bytes and can be larger than four times the width, so the row is found on a
    // byte pointer and only then read as 32-bit pixels. The colours are premultiplied, so they
    // equal the values passed in only for opaque pixels.
    const unsigned char* row = cairo_image_surface_get_data(S) + y * cairo_image_surface_get_stride(S);
    return reinterpret_cast<const uint32_t*>(row)[x];
  }
};

bool Parse(const std::string& xml, TScene& scene, UnicodeString& error, const UnicodeString& folder = u"") {
  return ParseScene(xml, folder, u"Test", scene, error);
}

// Makes layers that are valid in themselves, so only their number can get the scene refused.
std::string Layers(int count) {
  std::string xml = "<effect version=\"1\" duration=\"2\">";
  for (int i = 0; i < count; ++i) xml += "<layer type=\"solid\" color=\"#FF0000\"/>";
  return xml + "</effect>";
}

// The keys all share the time 1, which counts as being in order, so only their number can get the
// scene refused.
std::string Keys(int count) {
  std::string xml = "<effect version=\"1\" duration=\"2\"><layer type=\"solid\">";
  for (int i = 0; i < count; ++i) xml += "<key time=\"1\"/>";
  return xml + "</layer></effect>";
}

}  // namespace

TEST(SceneTest, ParsesAGoodFile) {
  TTempFolder dir;
  {
    // Written to disk first because the image layer below names the file. Its width of 4 is
    // checked again on the loaded picture.
    TSurface pic(4, 2, 0xFF00FF00);
    ASSERT_EQ(cairo_surface_write_to_png(pic.S, dir.Sub("Frame.png").c_str()), CAIRO_STATUS_SUCCESS);
  }
  // The scene file is XML in spite of its extension. Percentages are of the whole scene's 8
  // seconds: 25% gives 2 and the key's 50% gives 4, even though that layer itself only starts at
  // 2.
  testsupport::WriteBytes(dir.Sub("Duo.swf"),
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<style version=\"1\" duration=\"8\" preview=\"Duo.png\">"
                         "<slot start=\"0\" stop=\"8\"/><slot start=\"0\" stop=\"8\"/>"
                         "<layer type=\"gradient\" color=\"#203060\" color2=\"#80000000\" angle=\"90\"/>"
                         "<layer type=\"photo\" slot=\"2\" x=\"100\" y=\"50\" width=\"20\" height=\"10\" start=\"25%\">"
                         "<key time=\"1\" opacity=\"0\" ease=\"ease-in-out\"/><key time=\"50%\" x=\"300\"/></layer>"
                         "<layer type=\"image\" src=\"Frame.png\"/>"
                         "<layer type=\"text\" text=\"Hi\" caption=\"1\" size=\"20\"/>"
                         "</style>");
  TScene scene;
  UnicodeString error;
  ASSERT_TRUE(LoadScene(dir.WSub("Duo.swf"), scene, error)) << UTF8Encode(error);
  EXPECT_EQ(scene.Root, u"style");
  EXPECT_EQ(scene.Name, u"Duo");
  EXPECT_EQ(scene.Duration, 8);
  EXPECT_EQ(scene.SlotCount, 2);
  ASSERT_EQ(scene.Layers.size(), 4u);
  EXPECT_EQ(scene.Layers[0].Kind, TSceneLayerKind::Gradient);
  // Six digits get full alpha, while with eight the first two are the alpha.
  EXPECT_EQ(scene.Layers[0].Color, 0xFF203060u);
  EXPECT_EQ(scene.Layers[0].Color2, 0x80000000u);
  const TSceneLayer& photo = scene.Layers[1];
  EXPECT_EQ(photo.Slot, 2);
  EXPECT_EQ(photo.Start, 2);
  // The layer names no stop, so it lasts until the scene ends.
  EXPECT_EQ(photo.Stop, 8);
  ASSERT_EQ(photo.Keys.size(), 2u);
  EXPECT_EQ(photo.Keys[1].Time, 4);
  EXPECT_EQ(photo.Keys[1].Values.X, 300);
  EXPECT_EQ(photo.Keys[1].Values.Opacity, 0);  // held from the key before
  EXPECT_EQ(photo.Keys[0].Values.Y, 50);       // the base value
  EXPECT_EQ(photo.Keys[0].Ease, TSceneEase::EaseInOut);
  ASSERT_TRUE(scene.Layers[2].Picture);
  EXPECT_EQ(cairo_image_surface_get_width(scene.Layers[2].Picture.get()), 4);
  EXPECT_TRUE(scene.Layers[3].Caption);

  // A style descriptor without layers still loads.
  ASSERT_TRUE(Parse("<style duration=\"4\"><slot start=\"0\" stop=\"4\"/></style>", scene, error));
  EXPECT_TRUE(scene.Layers.empty());
  EXPECT_EQ(scene.Name, u"Test");
}

TEST(SceneTest, RefusesPathsLeavingTheFolder) {
  // Any part that is exactly ".." is refused, even in "a\..\x.png", which would end up inside the
  // folder again. Both kinds of slash separate parts, and a leading slash or a colon is refused
  // too. Two dots within a longer name, as in "..x.png" or "a..b", are fine.
  for (const char16_t* path : {u"../x.png", u"a/../../x.png", u"..\\x.png", u"a\\..\\x.png", u"/etc/x.png",
                               u"\\x.png", u"C:\\x.png", u"file:x.png", u"..", u""}) {
    // Asked directly as well, because the parse below would also fail for a picture that merely
    // doesn't exist.
    EXPECT_FALSE(IsSafeScenePath(path)) << UTF8Encode(path);
    TScene scene;
    UnicodeString error;
    EXPECT_FALSE(Parse("<clipart duration=\"1\"><layer type=\"image\" src=\"" + UTF8Encode(path) + "\"/></clipart>",
                       scene, error, u"/tmp/"))
        << UTF8Encode(path);
  }
  for (const char16_t* path : {u"x.png", u"sub/x.png", u"sub\\x.png", u"..x.png", u"a..b/x.png"})
    EXPECT_TRUE(IsSafeScenePath(path)) << UTF8Encode(path);
}

TEST(SceneTest, RefusesBadAndOversizedInput) {
  struct TCase {
    const char* Name;
    std::string Xml;
    bool Good;
  };
  // Each limit is tried at its last allowed value and one above it. The oversized text has as many
  // spaces as the limit has bytes, so its tags alone push it over. The number 1e999 is beyond the
  // range of a double and must be refused, not read as infinity.
  const TCase cases[] = {
      {"most layers", Layers(int(kSceneMaxLayers)), true},
      {"too many layers", Layers(int(kSceneMaxLayers) + 1), false},
      {"most keys", Keys(int(kSceneMaxKeys)), true},
      {"too many keys", Keys(int(kSceneMaxKeys) + 1), false},
      {"too large", "<effect duration=\"1\">" + std::string(kSceneMaxFileBytes, ' ') + "</effect>", false},
      {"other root", "<movie duration=\"1\"/>", false},
      {"not xml", "<effect", false},
      {"other version", "<effect version=\"2\" duration=\"1\"/>", false},
      {"style without slot", "<style duration=\"1\"/>", false},
      {"layers without length", "<effect><layer type=\"solid\"/></effect>", false},
      {"unknown type", "<effect duration=\"1\"><layer type=\"movie\"/></effect>", false},
      {"bad colour", "<effect duration=\"1\"><layer type=\"solid\" color=\"red\"/></effect>", false},
      {"bad number", "<effect duration=\"1\"><layer type=\"solid\" x=\"1e999\"/></effect>", false},
      {"unknown slot", "<style duration=\"1\"><slot start=\"0\" stop=\"1\"/><layer type=\"photo\" slot=\"2\"/></style>",
       false},
      {"keys out of order", "<effect duration=\"2\"><layer type=\"solid\"><key time=\"1\"/><key time=\"0\"/></layer></effect>",
       false},
      {"unknown easing", "<effect duration=\"2\"><layer type=\"solid\"><key ease=\"bounce\"/></layer></effect>", false},
      {"missing picture", "<effect duration=\"2\"><layer type=\"image\" src=\"none.png\"/></effect>", false},
      {"long text", "<caption duration=\"2\"><layer type=\"text\" text=\"" + std::string(1001, 'a') + "\"/></caption>",
       false},
  };
  TTempFolder dir;
  for (const TCase& c : cases) {
    TScene scene;
    UnicodeString error;
    // The temporary folder is empty, which is what makes "none.png" a missing picture.
    EXPECT_EQ(Parse(c.Xml, scene, error, dir.WPath() + u"/"), c.Good) << c.Name << ": " << UTF8Encode(error);
    // The error text is filled exactly when the parse fails, so a caller can count on a message
    // for each refusal.
    EXPECT_EQ(error.empty(), c.Good) << c.Name;
  }
}

TEST(SceneTest, InterpolatesKeyframes) {
  TSceneLayer layer;
  // Must not show through while there are keys, not even before the first of them. It counts again
  // only once the keys are cleared at the end.
  layer.Base.X = 7;
  TSceneKey a;
  a.Time = 1;
  // In these lists X comes first, the scale third and the opacity fifth.
  a.Values = {0, 0, 1, 0, 0};
  TSceneKey b;
  b.Time = 3;
  b.Values = {100, 200, 2, 90, 1};
  // A key's easing governs the stretch that starts at it, here from 3 to 5, while the stretch from
  // 1 to 3 stays linear.
  b.Ease = TSceneEase::EaseInOut;
  TSceneKey c;
  c.Time = 5;
  c.Values = {0, 0, 1, 0, 0};
  TSceneKey d;  // a jump at 5
  d.Time = 5;
  d.Values = {50, 50, 1, 0, 1};
  layer.Keys = {a, b, c, d};
  struct TCase {
    double T, X, Scale, Opacity;
  };
  // At 3.5 a quarter of the eased stretch has passed. The curve 3u² - 2u³ turns 0.25 into 0.15625,
  // so X falls from 100 to 84.375 where a linear course would give 75.
  const TCase cases[] = {
      {0, 0, 1, 0},       // before the first key: held
      {1, 0, 1, 0},       {2, 50, 1.5, 0.5},  // linear halfway
      {2.5, 75, 1.75, 0.75},
      {3, 100, 2, 1},     {3.5, 84.375, 1.84375, 0.84375},  // ease-in-out: slow start
      {4, 50, 1.5, 0.5},  // ... symmetric
      {5, 50, 1, 1},      // the jump's later key
      {9, 50, 1, 1},      // after the last key: held
  };
  for (const TCase& c : cases) {
    const TSceneState s = EvaluateLayer(layer, c.T);
    EXPECT_DOUBLE_EQ(s.X, c.X) << c.T;
    EXPECT_DOUBLE_EQ(s.Scale, c.Scale) << c.T;
    EXPECT_DOUBLE_EQ(s.Opacity, c.Opacity) << c.T;
  }
  layer.Keys.clear();
  EXPECT_EQ(EvaluateLayer(layer, 2).X, 7);  // no keys: the base values
}

TEST(SceneTest, DrawsEachPhotoInItsSlot) {
  TScene scene;
  UnicodeString error;
  ASSERT_TRUE(Parse("<style duration=\"4\" scenewidth=\"200\" sceneheight=\"100\">"
                    "<slot start=\"0\" stop=\"4\"/><slot start=\"0\" stop=\"4\"/>"
                    "<layer type=\"solid\" color=\"#0000FF\"/>"
                    "<layer type=\"photo\" slot=\"1\" x=\"50\" y=\"50\" width=\"80\" height=\"80\"/>"
                    "<layer type=\"photo\" slot=\"2\" x=\"150\" y=\"50\" width=\"80\" height=\"80\">"
                    "<key time=\"0\" opacity=\"0\"/><key time=\"2\" opacity=\"1\"/></layer>"
                    "</style>",
                    scene, error))
      << UTF8Encode(error);
  // One photo is wide and one tall, both far from the shape of the square boxes, so covering a box
  // can be told apart from fitting inside it.
  TSurface red(30, 10, 0xFFFF0000), green(10, 30, 0xFF00FF00);
  TSceneDrawInput input;
  input.Photos = {red.S, green.S};
  TSurface frame(400, 200);  // twice the scene space
  cairo_t* cr = cairo_create(frame.S);
  // Scene units are doubled on this frame: slot 1's box runs from 20 to 180 across and slot 2's
  // from 220 to 380, both from 20 to 180 down. At time 3 slot 2 is past its last key at 2 and
  // holds full opacity.
  DrawScene(scene, 3, cr, 400, 200, input);
  cairo_destroy(cr);
  EXPECT_EQ(frame.Pixel(100, 100), 0xFFFF0000u);  // slot 1's centre
  // Fitted inside the box, the 30 by 10 photo would only reach from about 73 to 127 down. Red at
  // 30 means it was enlarged until it covered the box.
  EXPECT_EQ(frame.Pixel(30, 30), 0xFFFF0000u);    // a wide photo covers the box
  EXPECT_EQ(frame.Pixel(300, 100), 0xFF00FF00u);  // slot 2's centre
  EXPECT_EQ(frame.Pixel(230, 170), 0xFF00FF00u);  // a tall photo too
  EXPECT_EQ(frame.Pixel(200, 100), 0xFF0000FFu);  // between the slots
  EXPECT_EQ(frame.Pixel(5, 5), 0xFF0000FFu);      // outside the boxes

  // Before its fade-in ends slot 2 shows through; an empty slot draws nothing.
  TSurface early(400, 200);
  cr = cairo_create(early.S);
  // The two checks below have different causes: slot 1 has no photo, while slot 2 has one at
  // opacity 0. In both places the blue solid layer must remain.
  input.Photos = {nullptr, green.S};
  DrawScene(scene, 0, cr, 400, 200, input);
  cairo_destroy(cr);
  EXPECT_EQ(early.Pixel(300, 100), 0xFF0000FFu);
  EXPECT_EQ(early.Pixel(100, 100), 0xFF0000FFu);
}

TEST(SceneTest, EveryShippedSceneLoads) {
  namespace fs = std::filesystem;
  const fs::path root = LUMIVO_RESOURCE_DIR;
  struct TFolder {
    const char* Name;
    const char* Root;
    int AtLeast;
  };
  const TFolder folders[] = {{"StyleRes", "style", 10},     {"Effects", "effect", 5},
                             {"ClipArt", "clipart", 10},    {"CaptionEffects", "caption", 8},
                             {"IntroCredit", "template", 4}};
  // Gathers the slot counts found across the style files for the check after the loop.
  std::set<Integer> styleSlots;
  for (const TFolder& f : folders) {
    int count = 0;
    // With the error code a missing folder yields an empty walk instead of an exception, and the
    // minimum count below then reports it by name.
    std::error_code ec;
    // Scenes are the .swf files, also in sub-folders (the clip-art groups);
    // the .xml beside them are the library's catalogues and descriptions.
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root / f.Name, ec)) {
      if (e.path().extension().string() != ".swf") continue;
      TScene scene;
      UnicodeString error;
      EXPECT_TRUE(LoadScene(UTF8ToString(e.path().string()), scene, error))
          << e.path() << ": " << UTF8Encode(error);
      EXPECT_EQ(scene.Root, UTF8ToString(f.Root)) << e.path();
      EXPECT_FALSE(scene.Layers.empty()) << e.path();
      // The model reads the same files as descriptors.
      const UnicodeString path = UTF8ToString(e.path().string());
      // The project model has its own loaders for these files. For a style both readers must agree
      // on the number of slots, since one file serves both.
      if (scene.Root == u"style") {
        pm::TStyleInfo info;
        EXPECT_TRUE(pm::LoadStyleFile(path, info, error)) << e.path() << ": " << UTF8Encode(error);
        EXPECT_EQ(Integer(info.Slots.size()), scene.SlotCount) << e.path();
        styleSlots.insert(scene.SlotCount);
      } else if (scene.Root == u"clipart" || scene.Root == u"effect") {
        pm::TOverlayInfo info;
        EXPECT_TRUE(pm::LoadOverlayFile(path, scene.Root, info, error)) << e.path() << ": " << UTF8Encode(error);
      }
      ++count;
    }
    EXPECT_GE(count, f.AtLeast) << f.Name;
  }
  // There has to be at least one style for each number of photos from 1 to 9, so a gap in the
  // shipped set is reported with the number that lacks one.
  for (Integer photos = 1; photos <= 9; ++photos) EXPECT_TRUE(styleSlots.count(photos)) << photos << " photos";
}
