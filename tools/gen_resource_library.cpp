// Writes the shipped resource library around the scene set of
// gen_scene_assets (run that first): the set-up file, the catalogues and
// caption tables, a thumbnail beside every catalogued item, the style
// catalogue (enciphered) with a description and a rendered preview per
// style, the sample photos, the music pieces, the pictures of the
// transitions (a frame of each from A.jpg to B.jpg that shows its own
// motion, drawn by the renderer) and of the motion presets. Built by the CMake target lumivo_gen_resources (not part
// of "all") and run by hand after a change:
//   lumivo_gen_resources <source>/data/Resource
// Every random draw has a fixed seed, so a second run writes the same bytes.
#include <cairo.h>

#include <cstddef>
#include <cstdio>

#include <jpeglib.h>


#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "gen_media_kit.h"

#include "resources/ResCipher.h"
#include "scene/Scene.h"
#include "resources/ResEditUtils.h"
#include "core/MotionPresets.h"
#include "projectmodel/ModelFactory.h"
#include "render/SlideshowRender.h"
#include "companions/include/AVElement_TLB.h"
#include "companions/include/EditService_TLB.h"
#include "core/TextCipher.h"
#include "platform/rtl/SysUtils.h"

namespace {

namespace fs = std::filesystem;

std::string g_root;  // data/Resource
bool g_failed = false;

void Fail(const std::string& what) {
  std::fprintf(stderr, "gen_resource_library: %s\n", what.c_str());
  g_failed = true;
}

std::string Path(const std::string& rel) { return g_root + "/" + rel; }

void WriteText(const std::string& rel, const std::string& text) {
  fs::create_directories(fs::path(Path(rel)).parent_path());
  std::ofstream(Path(rel), std::ios::binary) << text;
}

std::string Xml(const std::string& body) { return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + body; }

std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '"') out += "&quot;";
    else out += c;
  }
  return out;
}

// ---- Pictures ---------------------------------------------------------------------------------

struct TSurface {
  cairo_surface_t* s;
  explicit TSurface(int w, int h) : s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)) {}
  explicit TSurface(const std::string& png) : s(cairo_image_surface_create_from_png(png.c_str())) {}
  ~TSurface() { cairo_surface_destroy(s); }
  TSurface(const TSurface&) = delete;
  int W() const { return cairo_image_surface_get_width(s); }
  int H() const { return cairo_image_surface_get_height(s); }
  bool Ok() const { return cairo_surface_status(s) == CAIRO_STATUS_SUCCESS; }
};

void Color(cairo_t* cr, unsigned rgb, double a = 1) {
  cairo_set_source_rgba(cr, ((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0, a);
}

void Gradient(cairo_t* cr, int w, int h, unsigned top, unsigned bottom) {
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h);
  cairo_pattern_add_color_stop_rgb(p, 0, ((top >> 16) & 255) / 255.0, ((top >> 8) & 255) / 255.0, (top & 255) / 255.0);
  cairo_pattern_add_color_stop_rgb(p, 1, ((bottom >> 16) & 255) / 255.0, ((bottom >> 8) & 255) / 255.0,
                                   (bottom & 255) / 255.0);
  cairo_set_source(cr, p);
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

// Writes RGB rows (0xRRGGBB per pixel) as a baseline JPEG.
void WriteJpegPixels(const std::string& rel, int w, int h, const std::vector<unsigned>& pixels, int quality) {
  fs::create_directories(fs::path(Path(rel)).parent_path());
  FILE* out = std::fopen(Path(rel).c_str(), "wb");
  if (!out) return Fail("cannot write " + rel);
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, out);
  c.image_width = JDIMENSION(w);
  c.image_height = JDIMENSION(h);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<unsigned char> row(std::size_t(w) * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const unsigned p = pixels[std::size_t(y) * std::size_t(w) + std::size_t(x)];
      row[std::size_t(x) * 3] = (p >> 16) & 255;
      row[std::size_t(x) * 3 + 1] = (p >> 8) & 255;
      row[std::size_t(x) * 3 + 2] = p & 255;
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::fclose(out);
}

// An opaque surface as JPEG (transparent parts over white).
void WriteJpeg(const std::string& rel, TSurface& surface, int quality = 82) {
  cairo_surface_flush(surface.s);
  const int w = surface.W(), h = surface.H(), stride = cairo_image_surface_get_stride(surface.s);
  const unsigned char* data = cairo_image_surface_get_data(surface.s);
  std::vector<unsigned> pixels(std::size_t(w) * std::size_t(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const unsigned p = *reinterpret_cast<const unsigned*>(data + y * stride + x * 4);
      const unsigned a = p >> 24;
      unsigned rgb = 0;
      for (int shift : {16, 8, 0}) {
        const unsigned premultiplied = (p >> shift) & 255;
        rgb |= std::min(255u, premultiplied + (255 - a)) << shift;
      }
      pixels[std::size_t(y) * std::size_t(w) + std::size_t(x)] = rgb;
    }
  WriteJpegPixels(rel, w, h, pixels, quality);
}

void WritePng(const std::string& rel, TSurface& surface) {
  fs::create_directories(fs::path(Path(rel)).parent_path());
  if (cairo_surface_write_to_png(surface.s, Path(rel).c_str()) != CAIRO_STATUS_SUCCESS) Fail("cannot write " + rel);
}

// A picture fitted into the middle of a w x h surface with a margin.
void DrawFitted(cairo_t* cr, const std::string& png, double w, double h, double margin) {
  TSurface picture(png);
  if (!picture.Ok()) return Fail("cannot read " + png);
  const double scale = std::min((w - 2 * margin) / picture.W(), (h - 2 * margin) / picture.H());
  cairo_save(cr);
  cairo_translate(cr, (w - picture.W() * scale) / 2, (h - picture.H() * scale) / 2);
  cairo_scale(cr, scale, scale);
  cairo_set_source_surface(cr, picture.s, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
}

// ---- Sample photos -----------------------------------------------------------------------------

struct TPhotoLook {
  const char* Name;
  unsigned Sky, Ground, Sun;
  int Hills;
  unsigned Seed;
};

// A landscape: sky, sun, hills and a few trees, drawn from a seed.
void SamplePhoto(const TPhotoLook& look, int w = 480, int h = 360) {
  TSurface s(w, h);
  cairo_t* cr = cairo_create(s.s);
  std::mt19937 random(look.Seed);
  std::uniform_real_distribution<double> u(0, 1);
  Gradient(cr, w, h, look.Sky, 0xFFFFFF);
  cairo_arc(cr, w * (0.2 + 0.6 * u(random)), h * (0.15 + 0.2 * u(random)), h * 0.09, 0, 2 * M_PI);
  Color(cr, look.Sun);
  cairo_fill(cr);
  for (int i = 0; i < look.Hills; ++i) {
    const double base = h * (0.55 + 0.12 * i);
    cairo_move_to(cr, 0, h);
    cairo_line_to(cr, 0, base);
    for (int x = 0; x <= w; x += 40) cairo_line_to(cr, x, base - h * 0.12 * std::sin(x / 90.0 + i * 1.7 + u(random)));
    cairo_line_to(cr, w, h);
    cairo_close_path(cr);
    // Nearer hills darker.
    Color(cr, look.Ground);
    cairo_fill_preserve(cr);
    Color(cr, 0x000000, 0.15 * i);
    cairo_fill(cr);
  }
  for (int t = 0; t < 4; ++t) {
    const double x = w * u(random), y = h * (0.7 + 0.2 * u(random)), r = h * (0.04 + 0.04 * u(random));
    Color(cr, 0x5D4037);
    cairo_rectangle(cr, x - r * 0.15, y, r * 0.3, r * 1.4);
    cairo_fill(cr);
    cairo_arc(cr, x, y, r, 0, 2 * M_PI);
    Color(cr, 0x1B5E20, 0.9);
    cairo_fill(cr);
  }
  cairo_destroy(cr);
  WriteJpeg(std::string("StyleRes/Preview/") + look.Name + ".jpg", s, 80);
}

void SamplePhotos() {
  const TPhotoLook looks[] = {
      {"1", 0x4FC3F7, 0x7CB342, 0xFFF176, 2, 1},  {"2", 0xFF8A65, 0x6D4C41, 0xFFEB3B, 3, 2},
      {"3", 0x90CAF9, 0x9CCC65, 0xFFFFFF, 1, 3},  {"4", 0x7E57C2, 0x283593, 0xFFE082, 3, 4},
      {"5", 0x26C6DA, 0xD7CCC8, 0xFFF59D, 2, 5},  {"6", 0xFFB74D, 0x8D6E63, 0xFF7043, 2, 6},
      {"7", 0x81D4FA, 0x43A047, 0xFFFDE7, 3, 7},  {"8", 0xE1BEE7, 0x5C6BC0, 0xFFFFFF, 1, 8},
      {"9", 0x4DD0E1, 0x00897B, 0xFFF9C4, 2, 9},  {"10", 0xF48FB1, 0xAD1457, 0xFFECB3, 2, 10},
      {"11", 0xB3E5FC, 0xF5F5F5, 0xFFFFFF, 3, 11}, {"12", 0x1A237E, 0x263238, 0xECEFF1, 2, 12},
      {"A", 0x42A5F5, 0x66BB6A, 0xFFEE58, 2, 21}, {"B", 0xEF6C00, 0x4E342E, 0xFFD54F, 3, 22},
  };
  for (const TPhotoLook& look : looks) SamplePhoto(look);
  // The resource views' sample pictures: a motion plays on A with nothing at
  // the timeline cursor, a transition goes from A to B.
  for (const char* name : {"A.jpg", "B.jpg"})
    fs::copy_file(Path(std::string("StyleRes/Preview/") + name), Path(name), fs::copy_options::overwrite_existing);
}

// ---- Rendering through the slideshow renderer --------------------------------------------------

template <class I>
TComPtr<I> Make(pm::TModelModule module, const GUID& clsid) {
  TComPtr<I> object;
  pm::CreateModelObject(module, clsid, I::InterfaceId, object.PutVoid());
  return object;
}

TComPtr<ITimelineTrack> MainTrack(ITimeline* show) {
  TComPtr<ITrackGroup> group;
  show->GetMainGroup(group.Put());
  TComPtr<ITimelineTrack> track;
  if (group) group->GetTrack(0, track.Put());
  return track;
}

TComPtr<ITimelineObj> Photo(const std::string& rel) {
  auto photo = Make<ITimelineObj>(pm::TModelModule::AVElement, CLSID_PhotoMedia);
  if (!photo || FAILED(photo.As<IAVMedia>()->LoadFile(UTF8ToString(Path(rel))))) {
    Fail("cannot load photo " + rel);
    return nullptr;
  }
  return photo;
}

// The frame of the slideshow at t, w x h, as 0xRRGGBB pixels.
std::vector<unsigned> Render(ITimeline* show, TMediaTime t, int w, int h) {
  auto plan = std::make_shared<render::TSlideshowPlan>();
  UnicodeString error;
  if (!render::BuildPlan(show, *plan, error)) {
    Fail("plan: " + UTF8Encode(error));
    return std::vector<unsigned>(std::size_t(w) * std::size_t(h));
  }
  render::TRenderSettings settings;
  settings.Width = w;
  settings.Height = h;
  settings.ResizeMode = 3;
  render::TSlideshowRenderer renderer(plan, settings);
  render::TFrame frame;
  if (!renderer.Render(t, frame, error)) Fail("render: " + UTF8Encode(error));
  std::vector<unsigned> pixels(frame.Pixels.begin(), frame.Pixels.end());
  for (unsigned& p : pixels) p &= 0xFFFFFF;
  pixels.resize(std::size_t(w) * std::size_t(h));
  return pixels;
}

constexpr TMediaTime kSecond = 10'000'000;

// ---- Styles -------------------------------------------------------------------------------------

struct TStyleInfo {
  const char* Name;
  const char* Category;  // catalogue name (blanks written "_")
  const char* Caption;
  const char* Description;
};

// The scene set's styles, each in a category of the random-style codes.
const TStyleInfo kStyles[] = {
    {"Spotlight", "Generals", "Spotlight", "One photo under a soft light."},
    {"Sunset", "Generals", "Sunset", "Three photos on a warm evening sky."},
    {"Duo", "Themes", "Duo", "Two photos side by side on deep blue."},
    {"Quartet", "Movies", "Quartet", "Four photos on a film strip."},
    {"Contact", "Movies", "Contact Sheet", "Eight photos on a film strip."},
    {"Postcard", "Loves", "Postcard", "One photo as a tilted postcard."},
    {"Twins", "Loves", "Twins", "Two photos leaning together."},
    {"Mosaic", "Colourful", "Mosaic", "Seven photos in bright rows."},
    {"Trio", "Collage", "Trio", "Three photos in a row."},
    {"Collage", "Collage", "Collage", "Nine photos laid out together."},
    {"Gallery", "Photo_Wall", "Gallery", "Six photos on a gallery wall."},
    {"Pinboard", "Photo_Wall", "Pinboard", "Four photos pinned to a board."},
    {"Scrapbook", "Special", "Scrapbook", "Five photos in a scrapbook."},
    {"Headline", "Subtitle", "Headline", "Two photos above a headline."},
    {"Portrait", "Generals", "Portrait", "One photo framed on slate."},
    {"Moonlight", "Themes", "Moonlight", "One photo in a moonlit glow."},
    {"Keepsake", "Loves", "Keepsake", "One photo among little hearts."},
    {"Mirror", "Collage", "Mirror", "Two photos side by side on grey."},
    {"Sweethearts", "Loves", "Sweethearts", "Two photos leaning together among hearts."},
    {"Triptych", "Photo_Wall", "Triptych", "Three photos in a row on dark wood."},
    {"Seaside", "Colourful", "Seaside", "Three photos on a sunny sea with confetti."},
    {"Matinee", "Movies", "Matinee", "Three photos on a film strip."},
    {"Windows", "Collage", "Windows", "Four photos as window panes."},
    {"Picnic", "Colourful", "Picnic", "Four photos tossed on the grass."},
    {"Newsreel", "Subtitle", "Newsreel", "Four photos on a dark screen with a news line."},
    {"Memories", "Generals", "Memories", "Five photos in soft sepia light."},
    {"Carnival", "Colourful", "Carnival", "Five photos with bright confetti."},
    {"Premiere", "Movies", "Premiere", "Five photos on a film strip."},
    {"Heartwall", "Loves", "Heart Wall", "Six photos among hearts."},
    {"Showcase", "Photo_Wall", "Showcase", "Six photos on a light gallery wall."},
    {"Holiday", "Special", "Holiday", "Six photos on a blue summer sky."},
    {"Garden", "Themes", "Garden", "Seven photos on green leaves."},
    {"Exhibition", "Photo_Wall", "Exhibition", "Seven photos in a grey exhibition hall."},
    {"Storyboard", "Subtitle", "Storyboard", "Seven photos on a film strip with a title line."},
    {"Fiesta", "Special", "Fiesta", "Eight photos with confetti."},
    {"Album", "Generals", "Album", "Eight photos in a family album."},
    {"Prism", "Themes", "Prism", "Eight photos in violet and blue."},
    {"Grid", "Collage", "Grid", "Nine photos in a neat grid."},
    {"Patchwork", "Special", "Patchwork", "Nine photos like a patchwork quilt."},
    {"Starry", "Movies", "Starry Night", "Nine photos under a night sky."},
};

// The slot count and length of a style file.
bool StyleShape(const std::string& rel, int& slots, double& duration) {
  std::ifstream in(Path(rel));
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  slots = 0;
  for (std::size_t p = 0; (p = text.find("<slot ", p)) != std::string::npos; ++p) ++slots;
  const std::smatch m = [&] {
    std::smatch r;
    std::regex_search(text, r, std::regex("duration=\"([0-9.]+)\""));
    return r;
  }();
  duration = m.empty() ? 0 : std::stod(m[1]);
  return slots > 0 && duration > 0;
}

void Styles() {
  std::ostringstream catalogue, captions;
  catalogue << "<StyleCatalogue>\n  <Categories>\n";
  std::map<std::string, std::vector<const TStyleInfo*>> byCategory;
  std::vector<std::string> order;
  for (const TStyleInfo& style : kStyles) {
    if (!byCategory.count(style.Category)) order.push_back(style.Category);
    byCategory[style.Category].push_back(&style);
  }
  int photo = 0;
  for (const std::string& category : order) {
    catalogue << "    <Category Name=\"" << category << "\">\n      <Folder RelativePath=\"\\Resource\\StyleRes\\\">\n";
    for (const TStyleInfo* style : byCategory[category]) {
      int slots = 0;
      double duration = 0;
      const std::string swf = std::string("StyleRes/") + style->Name + ".swf";
      if (!StyleShape(swf, slots, duration)) {
        Fail("not a style: " + swf);
        continue;
      }
      catalogue << "        <Style Name=\"" << style->Name << "\" ImgCnt=\"" << slots << "\"/>\n";
      WriteText(std::string("StyleRes/") + style->Name + ".xml",
                Xml("<styledesc version=\"1\" name=\"" + std::string(style->Name) + "\" category=\"" + category +
                    "\" photos=\"" + std::to_string(slots) + "\" preview=\"" + style->Name + ".jpg\">\n  <description>" +
                    Escape(style->Description) + "</description>\n</styledesc>\n"));
      // The preview: the style with the sample photos, two thirds in.
      auto show = Make<ITimeline>(pm::TModelModule::EditService, CLSID_Timeline);
      auto sprite = Make<IFlashSprite>(pm::TModelModule::AVElement, CLSID_FlashSprite);
      if (!show || !sprite || FAILED(sprite->Load(UTF8ToString(Path(swf))))) {
        Fail("cannot load " + swf);
        continue;
      }
      for (int i = 0; i < slots; ++i)
        if (auto p = Photo("StyleRes/Preview/" + std::to_string(photo++ % 12 + 1) + ".jpg")) sprite->AddPhoto(p.Get());
      auto main = MainTrack(show.Get());
      main->Add(sprite.As<ITimelineObj>().Get());
      main->Update();
      const auto pixels = Render(show.Get(), TMediaTime(duration * kSecond * 2 / 3), 160, 120);
      WriteJpegPixels(std::string("StyleRes/") + style->Name + ".jpg", 160, 120, pixels, 82);
      captions << "    <Style Name=\"" << style->Name << "\" Caption=\"" << Escape(style->Caption) << "\"/>\n";
    }
    catalogue << "      </Folder>\n    </Category>\n";
  }
  catalogue << "  </Categories>\n</StyleCatalogue>\n";
  WriteText("StyleRes/langStyle.xml", Xml("<StyleLanguage>\n  <LangStyle>\n" + captions.str() + "  </LangStyle>\n</StyleLanguage>\n"));
  // Enciphered under the built-in key, one byte per character, with a fixed seed.
  const std::string plain = Xml(catalogue.str());
  UnicodeString bytes;
  for (unsigned char c : plain) bytes += static_cast<char16_t>(c);
  SetResourceRandomSeed(2026);
  if (!WriteTextFile(EncryptText(bytes, DefaultCipherKey), UTF8ToString(Path("StyleRes/Style.dat"))))
    Fail("cannot write Style.dat");
}

// ---- Catalogues, captions, thumbnails ----------------------------------------------------------

struct TItem {
  const char* Group;  // clip-art group, or nullptr
  const char* Name;
  const char* Caption;
};

const TItem kClipArts[] = {
    {"Animals", "Cat", "Cat"},           {"Animals", "Fish", "Fish"},           {"Animals", "Bird", "Bird"},
    {"Environment", "Sun", "Sun"},       {"Environment", "Cloud", "Cloud"},     {"Environment", "Flower", "Flower"},
    {"Environment", "Snowflake", "Snowflake"},
    {"Festival", "Star", "Star"},        {"Festival", "Heart", "Heart"},        {"Festival", "Balloon", "Balloon"},
    {"Festival", "Ribbon", "Ribbon"},    {"Funny", "Smiley", "Smiley"},         {"Funny", "Glasses", "Funny Glasses"},
    {"Funny", "Nose", "Clown Nose"},     {"Others", "Arrow", "Arrow"},          {"Others", "Note", "Music Note"},
    {"Animals", "Dog", "Dog"},           {"Animals", "Butterfly", "Butterfly"}, {"Animals", "Owl", "Owl"},
    {"Animals", "Turtle", "Turtle"},     {"Animals", "Bee", "Bee"},             {"Environment", "Tree", "Tree"},
    {"Environment", "Moon", "Moon"},     {"Environment", "Rainbow", "Rainbow"}, {"Environment", "Leaf", "Leaf"},
    {"Environment", "Mountain", "Mountain"},
    {"Festival", "Gift", "Gift"},        {"Festival", "Candle", "Candle"},      {"Festival", "Cake", "Birthday Cake"},
    {"Festival", "Firework", "Firework"}, {"Festival", "Crown", "Crown"},       {"Funny", "Mustache", "Mustache"},
    {"Funny", "PartyHat", "Party Hat"},  {"Funny", "Wink", "Wink"},             {"Funny", "BowTie", "Bow Tie"},
    {"Others", "Camera", "Camera"},      {"Others", "Bubble", "Speech Bubble"}, {"Others", "Lightning", "Lightning"},
    {"Others", "Check", "Check Mark"},   {"Others", "Pin", "Map Pin"},
};
const char* const kGroups[] = {"Animals", "Environment", "Festival", "Funny", "Others"};
const TItem kEffects[] = {{nullptr, "Snow", "Snow"},         {nullptr, "Bubbles", "Bubbles"},
                          {nullptr, "Confetti", "Confetti"}, {nullptr, "Hearts", "Falling Hearts"},
                          {nullptr, "Sparkle", "Sparkle"},  {nullptr, "Rain", "Rain"},
                          {nullptr, "Leaves", "Falling Leaves"}, {nullptr, "Petals", "Petals"},
                          {nullptr, "Fireflies", "Fireflies"}, {nullptr, "Balloons", "Balloons"},
                          {nullptr, "Bokeh", "Bokeh Lights"}, {nullptr, "Stars", "Falling Stars"}};
// The sky each effect's thumbnail shows it in (top and bottom colours), in
// the order above: a winter night for snow, a grey sky for rain, ...
const unsigned kEffectSkies[][2] = {{0x1A2A4A, 0x3A5378}, {0x0277BD, 0x01395E}, {0x5E35B1, 0x1A0B3D},
                                    {0x880E4F, 0x2A0418}, {0x0B1033, 0x1C2462}, {0x455A64, 0x1C262B},
                                    {0x33691E, 0x102208}, {0x6A1B9A, 0x2B0A40}, {0x06140A, 0x17301B},
                                    {0x4FC3F7, 0x0288D1}, {0x1B1B1B, 0x3E2723}, {0x000814, 0x0D1B3E}};
static_assert(std::size(kEffectSkies) == std::size(kEffects));
// The first entry stands for no template (the title editor's own colour or
// picture background); the third is the editor's default template.
const TItem kTemplates[] = {{nullptr, "Custom", "Custom"},
                            {nullptr, "PhotoIntro", "Photo Intro"},
                            {nullptr, "TitleFade", "Title Fade"},
                            {nullptr, "CreditsRoll", "Credits Roll"},
                            {nullptr, "TheEnd", "The End"},
                            {nullptr, "SlideIn", "Slide In"},
                            {nullptr, "ZoomBurst", "Zoom Burst"},
                            {nullptr, "Sunrise", "Sunrise"},
                            {nullptr, "SpinIn", "Spin In"},
                            {nullptr, "Curtain", "Curtain"},
                            {nullptr, "PhotoFrame", "Photo Frame"},
                            {nullptr, "DropIn", "Drop In"}};

// The mean lightness (0..1) of a picture's visible pixels, each counted by
// its opacity.
double Lightness(const std::string& png) {
  TSurface picture(png);
  if (!picture.Ok()) return 0;
  cairo_surface_flush(picture.s);
  const unsigned char* data = cairo_image_surface_get_data(picture.s);
  const int stride = cairo_image_surface_get_stride(picture.s);
  double light = 0, weight = 0;
  for (int y = 0; y < picture.H(); ++y)
    for (int x = 0; x < picture.W(); ++x) {
      const unsigned p = *reinterpret_cast<const unsigned*>(data + y * stride + x * 4);
      const unsigned a = p >> 24;
      if (a == 0) continue;
      // Premultiplied: the channels are already scaled by the opacity.
      light += (0.3 * (p >> 16 & 255) + 0.59 * (p >> 8 & 255) + 0.11 * (p & 255)) / 255.0;
      weight += a / 255.0;
    }
  return weight > 0 ? light / weight : 0;
}

// A clip art's thumbnail: the picture fitted on a pale sky, or on a blue
// one when the picture itself is pale (a cloud, a snowflake), so it stands out.
void ClipArtThumbnail(const std::string& picture, const std::string& rel) {
  const bool pale = Lightness(Path(picture)) > 0.8;
  TSurface s(120, 90);
  cairo_t* cr = cairo_create(s.s);
  Gradient(cr, 120, 90, pale ? 0x64B5F6 : 0xFFFFFF, pale ? 0x1565C0 : 0xDDE6EE);
  DrawFitted(cr, Path(picture), 120, 90, 8);
  cairo_destroy(cr);
  WriteJpeg(rel, s);
}

// An effect's thumbnail: the middle of its full-frame picture at a little
// more than the size it plays at in a 800 x 600 movie (the whole picture
// fitted into a thumbnail leaves specks a pixel wide), over a sky of its own.
void EffectThumbnail(const std::string& picture, const std::string& rel, unsigned top, unsigned bottom) {
  TSurface s(120, 90);
  cairo_t* cr = cairo_create(s.s);
  Gradient(cr, 120, 90, top, bottom);
  TSurface effect(Path(picture));
  if (!effect.Ok()) {
    Fail("cannot read " + picture);
  } else {
    const double scale = 120.0 / (effect.W() / 2.0);
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, effect.s, -effect.W() / 4.0, -effect.H() / 4.0);
    cairo_paint(cr);
  }
  cairo_destroy(cr);
  WriteJpeg(rel, s);
}

// A JPEG file as an opaque cairo surface (the sample photos).
cairo_surface_t* ReadJpeg(const std::string& rel) {
  FILE* in = std::fopen(Path(rel).c_str(), "rb");
  if (!in) {
    Fail("cannot read " + rel);
    return cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
  }
  jpeg_decompress_struct d{};
  jpeg_error_mgr err{};
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_stdio_src(&d, in);
  jpeg_read_header(&d, TRUE);
  d.out_color_space = JCS_RGB;
  jpeg_start_decompress(&d);
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(d.output_width), int(d.output_height));
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  std::vector<unsigned char> row(std::size_t(d.output_width) * 3);
  while (d.output_scanline < d.output_height) {
    unsigned char* out = data + std::size_t(d.output_scanline) * std::size_t(stride);
    JSAMPROW r = row.data();
    jpeg_read_scanlines(&d, &r, 1);
    for (std::size_t x = 0; x < d.output_width; ++x)
      reinterpret_cast<std::uint32_t*>(out)[x] =
          0xFF000000u | unsigned(row[x * 3]) << 16 | unsigned(row[x * 3 + 1]) << 8 | row[x * 3 + 2];
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  std::fclose(in);
  cairo_surface_mark_dirty(s);
  return s;
}

// A title template's picture: the template itself, drawn by the scene
// library a little past its middle (the title in place), with a sample photo
// in its slot. The first entry has no template of its own: three colour
// swatches and a picture stand for a background of one's own.
void TemplateThumbnail(const TItem& item) {
  TSurface s(120, 90);
  cairo_t* cr = cairo_create(s.s);
  const std::string name = item.Name;
  if (name == "Custom") {
    Gradient(cr, 120, 90, 0x111111, 0x000000);
    const unsigned swatches[] = {0xFFFFFF, 0x3D7BD0, 0xD9534F};
    for (int i = 0; i < 3; ++i) {
      Color(cr, swatches[i]);
      cairo_rectangle(cr, 18 + i * 16, 30, 12, 30);
      cairo_fill(cr);
    }
    Color(cr, 0xE0B84C);
    cairo_rectangle(cr, 70, 30, 34, 30);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    cairo_move_to(cr, 72, 58);
    cairo_line_to(cr, 82, 44);
    cairo_line_to(cr, 90, 52);
    cairo_line_to(cr, 95, 47);
    cairo_line_to(cr, 102, 58);
    cairo_close_path(cr);
    cairo_fill(cr);
  } else {
    render::TScene scene;
    UnicodeString error;
    if (!render::LoadScene(UTF8ToString(Path("IntroCredit/" + name + ".swf")), scene, error)) {
      Fail("template " + name + ": " + UTF8Encode(error));
    } else {
      cairo_surface_t* photo = ReadJpeg("StyleRes/Preview/A.jpg");
      render::TSceneDrawInput input;
      input.Photos.assign(std::size_t(std::max(0, int(scene.SlotCount))), photo);
      render::DrawScene(scene, scene.Duration * 0.6, cr, 120, 90, input);
      cairo_surface_destroy(photo);
    }
  }
  cairo_destroy(cr);
  WritePng("IntroCredit/" + name + ".png", s);
}

void Catalogues() {
  WriteText("Setup.ini",
            "; The installed resource library: its language, distribution agent and folders (relative to the\n"
            "; program folder).\n"
            "[Setup]\nLanguageID=1033\nAgentID=0\n"
            "[Resource]\nArtWord=Resource/ClipArt\nDecorations=Resource\nClipArt=Resource/ClipArt\n"
            "Effect=Resource/Effects\nSound=Resource/Music\nIntroEnd=Resource/IntroCredit\n"
            "Language=Resource/KVRLanguages\nMusics=Resource/Music\nOther=Resource\nPhotos=Resource/StyleRes/Preview\n"
            "Profile=Resource/Profile\nSkin=Skin\nTemplates=Resource/IntroCredit\nThemes=Resource/StyleRes\n");
  auto key = [](std::string name) {
    for (char& c : name) c = c == ' ' ? '_' : c == '&' ? '.' : c == '\'' ? '-' : c;
    return name;
  };
  // Clip art: groups by language, then the items of each group.
  std::ostringstream clip, clipCaptions;
  clip << "<Cliparts>\n  <Language>\n    <Lang Name=\"1033\">\n";
  for (const char* g : kGroups) {
    clip << "      <Group Caption=\"" << g << "\" Name=\"" << g << "\"/>\n";
    clipCaptions << "  <" << key(g) << ">" << g << "</" << key(g) << ">\n";
  }
  clip << "    </Lang>\n  </Language>\n  <Folder>\n    <Groups>\n";
  for (const char* g : kGroups) {
    clip << "      <Group Name=\"" << g << "\">\n";
    for (const TItem& item : kClipArts) {
      if (std::string(item.Group) != g) continue;
      clip << "        <Item Path=\"ClipArt/" << g << "\" Name=\"" << item.Name << "\"/>\n";
      clipCaptions << "  <" << key(item.Name) << ">" << Escape(item.Caption) << "</" << key(item.Name) << ">\n";
      const std::string base = std::string("ClipArt/") + g + "/" + item.Name;
      ClipArtThumbnail(base + ".png", base + ".jpg");
    }
    clip << "      </Group>\n";
  }
  clip << "    </Groups>\n  </Folder>\n</Cliparts>\n";
  WriteText("1033/0/Cliparts.xml", Xml(clip.str()));
  WriteText("1033/LangClipart.xml", Xml("<LangClipart>\n" + clipCaptions.str() + "</LangClipart>\n"));

  std::ostringstream effects, effectCaptions;
  effects << "<Effects>\n  <Folder>\n    <Items>\n";
  for (std::size_t i = 0; i < std::size(kEffects); ++i) {
    const TItem& item = kEffects[i];
    effects << "      <Item Path=\"Effects\" Name=\"" << item.Name << "\"/>\n";
    effectCaptions << "  <" << key(item.Name) << ">" << Escape(item.Caption) << "</" << key(item.Name) << ">\n";
    EffectThumbnail(std::string("Effects/") + item.Name + ".png", std::string("Effects/") + item.Name + ".jpg",
                    kEffectSkies[i][0], kEffectSkies[i][1]);
  }
  effects << "    </Items>\n  </Folder>\n</Effects>\n";
  WriteText("1033/0/Effects.xml", Xml(effects.str()));
  WriteText("1033/LangEffect.xml", Xml("<LangEffect>\n" + effectCaptions.str() + "</LangEffect>\n"));

  std::ostringstream titles, titleCaptions;
  titles << "<IntroEnd>\n  <Folder>\n    <Items>\n";
  for (const TItem& item : kTemplates) {
    titles << "      <Item Path=\".\" Name=\"" << item.Name << "\"/>\n";
    titleCaptions << "  <" << key(item.Name) << ">" << Escape(item.Caption) << "</" << key(item.Name) << ">\n";
    TemplateThumbnail(item);
  }
  titles << "    </Items>\n  </Folder>\n</IntroEnd>\n";
  WriteText("IntroCredit/1033/0/IntroEnd.xml", Xml(titles.str()));
  WriteText("1033/LangIntroCredit.xml", Xml("<LangIntroCredit>\n" + titleCaptions.str() + "</LangIntroCredit>\n"));

  // The caption effects' captions, by the names of their list.
  std::ifstream list(Path("FlashInterface/EffectList.xml"));
  const std::string text((std::istreambuf_iterator<char>(list)), std::istreambuf_iterator<char>());
  std::ostringstream textCaptions;
  const std::regex name("name=\"([A-Za-z]+)\"");
  for (auto m = std::sregex_iterator(text.begin(), text.end(), name); m != std::sregex_iterator(); ++m) {
    const std::string n = (*m)[1];
    const std::string caption = std::regex_replace(n, std::regex("([a-z])([A-Z])"), "$1 $2");
    textCaptions << "  <" << n << ">" << caption << "</" << n << ">\n";
  }
  WriteText("1033/LangTextEffect.xml", Xml("<LangTextEffect>\n" + textCaptions.str() + "</LangTextEffect>\n"));
}

// ---- Music ------------------------------------------------------------------------------------------

struct TLoop {
  const char* Name;
  const char* Caption;
  double Seconds;
  double Tempo;               // beats a minute
  std::vector<std::vector<int>> Chords;  // MIDI notes, one chord a bar
  bool Arpeggio;              // an arpeggio over the chords, else a bass line
  bool Drums;                 // a soft kick on the beats and a hi-hat between
  double Brightness;          // overtones of the lead, 0 (pure) to 1
  unsigned Seed;              // the melody's draw
};

double Note(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// The level the pieces are brought to: a mean (RMS) of -20 dB full scale,
// under a voice-over.
constexpr double kMeanLevel = 0.1;

// A piece as 44.1 kHz stereo: soft pads on the chords, an arpeggio or a bass
// line, a melody of chord tones drawn from the piece's seed (silent in the
// first and last two bars), and soft drums where asked; faded in and out,
// then brought to the mean level.
std::vector<float> Synthesize(const TLoop& loop, int rate) {
  const std::size_t n = std::size_t(loop.Seconds * rate);
  std::vector<float> samples(n * 2);
  const double beat = 60.0 / loop.Tempo, bar = 4 * beat;
  const int bars = int(loop.Seconds / bar);
  // The melody: a chord tone (or the note between two) on each half beat, some held over.
  std::mt19937 random(loop.Seed);
  std::vector<int> melody(std::size_t(bars + 1) * 8, 0);
  for (int b = 2; b < bars - 2; ++b) {
    const std::vector<int>& chord = loop.Chords[std::size_t(b) % loop.Chords.size()];
    for (int step = 0; step < 8; ++step) {
      const unsigned draw = random() % 8;
      if (draw < 2 && step > 0) continue;  // held over from the step before
      melody[std::size_t(b) * 8 + std::size_t(step)] = chord[draw % chord.size()] + 12 + (draw == 7 ? 2 : 0);
    }
  }
  uint32_t noise = 22222;
  double sumSquares = 0;
  std::vector<double> mono(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double t = double(i) / rate;
    const int barIndex = int(t / bar);
    const std::vector<int>& chord = loop.Chords[std::size_t(barIndex) % loop.Chords.size()];
    const double inBar = std::fmod(t, bar);
    double v = 0;
    for (int note : chord) v += 0.06 * std::sin(2 * M_PI * Note(note) * t) * (0.6 + 0.4 * std::exp(-inBar * 1.5));
    const double step = loop.Arpeggio ? beat / 2 : beat;
    const int k = int(inBar / step);
    const double inStep = std::fmod(inBar, step);
    const int low = loop.Arpeggio ? chord[std::size_t(k) % chord.size()] : chord[0] - 12;
    const double envelope = std::exp(-inStep * (loop.Arpeggio ? 6 : 3));
    v += 0.14 * envelope * (std::sin(2 * M_PI * Note(low) * t) + 0.3 * std::sin(4 * M_PI * Note(low) * t));
    // The melody, held until the next note.
    const std::size_t half = std::size_t(t / (beat / 2));
    std::size_t from = half;
    while (from > 0 && half < melody.size() && melody[from] == 0 && from + 2 > half) --from;
    if (half < melody.size() && melody[from] != 0) {
      const double f = Note(melody[from]), since = t - double(from) * beat / 2;
      double tone = std::sin(2 * M_PI * f * t);
      for (int h = 2; h <= 4; ++h) tone += loop.Brightness / h * std::sin(2 * M_PI * h * f * t);
      v += 0.16 * std::exp(-since * 2.5) * std::min(1.0, since / 0.01) * tone;
    }
    if (loop.Drums && barIndex >= 1) {
      const double inBeat = std::fmod(t, beat);
      v += 0.35 * std::exp(-inBeat * 18) * std::sin(2 * M_PI * (50 + 70 * std::exp(-inBeat * 30)) * inBeat);
      noise = noise * 1664525u + 1013904223u;
      const double white = double(noise >> 8) / double(1u << 24) * 2 - 1;
      const double offBeat = std::fmod(t + beat / 2, beat);
      v += 0.05 * std::exp(-offBeat * 40) * white;
    }
    const double edge = std::min({1.0, t / 1.5, (loop.Seconds - t) / 3.0});
    mono[i] = v * edge;
    sumSquares += mono[i] * mono[i];
  }
  const double gain = kMeanLevel / std::sqrt(sumSquares / double(std::max<std::size_t>(n, 1)));
  for (std::size_t i = 0; i < n; ++i) {
    const double t = double(i) / rate;
    const double s = std::clamp(mono[i] * gain, -0.98, 0.98);
    // A slow sway between the speakers.
    const double pan = 0.5 + 0.15 * std::sin(2 * M_PI * t / (8 * bar));
    samples[2 * i] = float(std::clamp(s * (1.5 - pan), -0.99, 0.99));
    samples[2 * i + 1] = float(std::clamp(s * (0.5 + pan), -0.99, 0.99));
  }
  return samples;
}

// Encodes the piece as MP3 (FFmpeg's libraries, bit-exact, no tags of the
// encoder's version) at a modest rate: the library keeps small.
void EncodeMp3(const TLoop& loop) {
  const int rate = 44100;
  const std::string rel = std::string("Music/") + loop.Name + ".mp3";
  fs::create_directories(fs::path(Path(rel)).parent_path());
  const std::string error = genmedia::EncodeMp3(Path(rel), Synthesize(loop, rate), rate, 64000);
  if (!error.empty()) Fail(error);
}

const TLoop kLoops[] = {
    {"Sunny Day", "Sunny Day", 75, 112, {{60, 64, 67}, {67, 71, 74}, {69, 72, 76}, {65, 69, 72}}, true, true, 0.4, 1},
    {"Quiet Lake", "Quiet Lake", 96, 72, {{57, 60, 64}, {53, 57, 60}, {48, 52, 55}, {55, 59, 62}}, false, false, 0.1, 2},
    {"Party Time", "Party Time", 66, 128, {{62, 66, 69}, {59, 62, 66}, {55, 59, 62}, {57, 61, 64}}, true, true, 0.7, 3},
    {"Morning Walk", "Morning Walk", 80, 96, {{65, 69, 72}, {62, 65, 69}, {58, 62, 65}, {60, 64, 67}}, false, true, 0.3, 4},
    {"Gentle Rain", "Gentle Rain", 110, 64, {{52, 55, 59}, {48, 52, 55}, {53, 57, 60}, {47, 50, 55}}, true, false, 0.05, 5},
    {"Road Trip", "Road Trip", 84, 120, {{64, 68, 71}, {62, 66, 69}, {57, 61, 64}, {64, 68, 71}}, false, true, 0.6, 6},
    {"Lullaby", "Lullaby", 90, 60, {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}}, true, false, 0.0, 7},
    {"Celebration", "Celebration", 62, 136, {{67, 71, 74}, {64, 67, 71}, {60, 64, 67}, {62, 66, 69}}, true, true, 0.8, 8},
    {"Memories", "Memories", 100, 80, {{57, 60, 64}, {55, 59, 62}, {53, 57, 60}, {52, 56, 59}}, false, false, 0.2, 9},
    {"Summer Breeze", "Summer Breeze", 78, 104, {{60, 64, 67, 71}, {57, 60, 64, 67}, {62, 65, 69, 72}, {55, 59, 62, 65}},
     false, true, 0.35, 10},
};

void Music() {
  std::ostringstream sounds, captions;
  sounds << "<Sounds>\n  <Folder>\n    <Items>\n";
  for (const TLoop& loop : kLoops) {
    EncodeMp3(loop);
    sounds << "      <Item Path=\"Music\" Name=\"" << loop.Name << "\"/>\n";
    std::string key = loop.Name;
    std::replace(key.begin(), key.end(), ' ', '_');
    captions << "  <" << key << ">Music\\" << loop.Caption << "</" << key << ">\n";
  }
  sounds << "    </Items>\n  </Folder>\n</Sounds>\n";
  WriteText("1033/0/Sounds.xml", Xml(sounds.str()));
  WriteText("1033/LangSound.xml", Xml("<LangSound>\n" + captions.str() + "</LangSound>\n"));
  // The picture every sound shows: the music note of the clip art on a disc.
  TSurface s(96, 96);
  cairo_t* cr = cairo_create(s.s);
  cairo_arc(cr, 48, 48, 43, 0, 2 * M_PI);
  Color(cr, 0xE3E8F8);
  cairo_fill_preserve(cr);
  Color(cr, 0x3949AB);
  cairo_set_line_width(cr, 4);
  cairo_stroke(cr);
  DrawFitted(cr, Path("ClipArt/Others/Note.png"), 96, 96, 20);
  cairo_destroy(cr);
  WritePng("Music.png", s);
}

// ---- Transition and motion pictures ------------------------------------------------------------

// Whether a frame is one flat shade all over, black or white: a transition
// through black or white at its darkest or lightest, or a turning one
// edge-on, shows nothing of itself there.
bool AllFlat(const std::vector<unsigned>& pixels) {
  const auto within = [&](int lo, int hi) {
    return std::all_of(pixels.begin(), pixels.end(), [&](unsigned p) {
      for (int shift : {16, 8, 0})
        if (int(p >> shift & 0xFF) < lo || int(p >> shift & 0xFF) > hi) return false;
      return true;
    });
  };
  return within(0, 31) || within(224, 255);
}

// The mean difference of two pictures' channels (0..255).
double Apart(const std::vector<unsigned>& a, const std::vector<unsigned>& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
    for (int shift : {16, 8, 0}) sum += std::abs(int(a[i] >> shift & 0xFF) - int(b[i] >> shift & 0xFF));
  return sum / (3.0 * double(std::max<std::size_t>(1, std::min(a.size(), b.size()))));
}

// Each transition's picture is a frame of it from A.jpg to B.jpg where it
// shows its own motion: half way through where that frame is neither flat
// nor the picture of another transition (a clock wipe half way round is a
// wipe from the side), else the first such frame of a few further in and
// out. The transitions are taken in list order, so the choice is the same
// on every run.
void TransitionPictures() {
  std::ifstream in(Path("Transitions.xml"));
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::regex item("id=\"([^\"]+)\" name=\"([^\"]+)\"");
  // Clearly apart: the library check holds every two pictures at least this far apart.
  constexpr double kApart = 6.0;
  std::vector<std::vector<unsigned>> drawn;
  for (auto m = std::sregex_iterator(text.begin(), text.end(), item); m != std::sregex_iterator(); ++m) {
    const std::string id = (*m)[1], name = (*m)[2];
    auto show = Make<ITimeline>(pm::TModelModule::EditService, CLSID_Timeline);
    auto main = MainTrack(show.Get());
    auto a = Photo("StyleRes/Preview/A.jpg"), b = Photo("StyleRes/Preview/B.jpg");
    if (!a || !b) return;
    a->SetTimes(0, 3 * kSecond);
    b->SetTimes(0, 3 * kSecond);
    main->Add(a.Get());
    main->Add(b.Get());
    TComPtr<ITransition> t;
    b->QueryInterface(ITransition::InterfaceId, t.PutVoid());
    t->SetTransition(WordTrue);
    t->SetTransitionID(UTF8ToString(id));
    t->SetLength(2 * kSecond);
    t->SetLeadIn(2 * kSecond);
    main->Update();
    // B starts 1 s in and the transition takes 2 s.
    std::vector<unsigned> pixels, first;
    for (double part : {0.5, 0.35, 0.65, 0.25, 0.75, 0.15, 0.85}) {
      pixels = Render(show.Get(), kSecond + TMediaTime(part * 2 * kSecond), 160, 120);
      if (first.empty() && !AllFlat(pixels)) first = pixels;
      if (!AllFlat(pixels) &&
          std::all_of(drawn.begin(), drawn.end(), [&](const auto& other) { return Apart(pixels, other) >= kApart; }))
        break;
      pixels.clear();
    }
    if (pixels.empty()) {
      Fail("transition " + name + " looks like another at every frame tried");
      pixels = first.empty() ? Render(show.Get(), 2 * kSecond, 160, 120) : first;
    }
    drawn.push_back(pixels);
    WriteJpegPixels("EffectImage/Transition/" + name + ".jpg", 160, 120, pixels, 82);
    // The timeline view's main items show the picture of their transition
    // by the name the element answers (its identifier: the program names no
    // transition), without extension: pictures are read by their content.
    WriteJpegPixels("EffectImage/Transition/" + id, 160, 120, pixels, 82);
  }
}

// A motion preset: the sample photo with the key rectangles from the first
// (thin) to the last (bold), joined by an arrow.
void MotionPicture(const std::string& name, const std::vector<std::array<float, 4>>& keys) {
  const int w = 120, h = 90;
  TSurface s(w, h);
  cairo_t* cr = cairo_create(s.s);
  // A plain landscape under the key rectangles keeps the picture small and clear.
  Gradient(cr, w, h, 0x90CAF9, 0xFFFFFF);
  cairo_move_to(cr, 0, h);
  for (int x = 0; x <= w; x += 10) cairo_line_to(cr, x, h * 0.7 - 8 * std::sin(x / 20.0));
  cairo_line_to(cr, w, h);
  cairo_close_path(cr);
  Color(cr, 0x7CB342);
  cairo_fill(cr);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const auto& k = keys[i];
    const bool last = i + 1 == keys.size();
    cairo_rectangle(cr, k[0] * w + 1, k[1] * h + 1, (k[2] - k[0]) * w - 2, (k[3] - k[1]) * h - 2);
    Color(cr, last ? 0xFF6F00 : 0xFFFFFF, last ? 1 : 0.9);
    cairo_set_line_width(cr, last ? 3 : 1.5);
    cairo_stroke(cr);
  }
  // The path from key to key. A path of several legs keeps each leg on its
  // right-hand lane with a head at its end, so a way there and back shows
  // both ways rather than one line.
  const bool legs = keys.size() > 2;
  Color(cr, 0xFF6F00);
  cairo_set_line_width(cr, 2);
  for (std::size_t i = 1; i < keys.size(); ++i) {
    const auto& a = keys[i - 1];
    const auto& b = keys[i];
    double x0 = (a[0] + a[2]) / 2 * w, y0 = (a[1] + a[3]) / 2 * h, x1 = (b[0] + b[2]) / 2 * w, y1 = (b[1] + b[3]) / 2 * h;
    const double length = std::hypot(x1 - x0, y1 - y0);
    const double ux = length > 0 ? (x1 - x0) / length : 0, uy = length > 0 ? (y1 - y0) / length : 0;
    if (legs) {
      x0 -= uy * 3, y0 += ux * 3, x1 -= uy * 3, y1 += ux * 3;
    }
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    cairo_stroke(cr);
    if (legs && length > 0) {
      cairo_move_to(cr, x1 + ux * 2, y1 + uy * 2);
      cairo_line_to(cr, x1 - ux * 6 - uy * 4, y1 - uy * 6 + ux * 4);
      cairo_line_to(cr, x1 - ux * 6 + uy * 4, y1 - uy * 6 - ux * 4);
      cairo_close_path(cr);
      cairo_fill(cr);
    } else if (i + 1 == keys.size()) {
      cairo_arc(cr, x1, y1, 3.5, 0, 2 * M_PI);
      cairo_fill(cr);
    }
  }
  cairo_destroy(cr);
  WritePng("EffectImage/Effect/" + name + ".png", s);
}

void MotionPictures() {
  const auto presets = ReadMotionPresets(UTF8ToString(Path("Motions.xml")));
  if (presets.empty()) Fail("no motion presets");
  for (const TMotionPreset& preset : presets) MotionPicture(UTF8Encode(preset.Name), preset.Keys);
  MotionPicture("default", {});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <source>/data/Resource\n", argv[0]);
    return 2;
  }
  g_root = argv[1];
  SamplePhotos();
  Styles();
  Catalogues();
  Music();
  TransitionPictures();
  MotionPictures();
  return g_failed ? 1 : 0;
}
