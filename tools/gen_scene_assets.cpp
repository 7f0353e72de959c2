// Writes the shipped scene set (docs/formats/scene.md) with its pictures:
// styles for 1 to 9 photos, effects, clip art (in the five group folders
// ClipArt/<group>), caption effects and
// intro/credit templates, and the list of caption text effects
// (FlashInterface/EffectList.xml). Built by the CMake target lumivo_gen_scene_assets
// (not part of "all") and run by hand after a change:
//   lumivo_gen_scene_assets <source>/data/Resource
// The output is kept in the repository, so the build never needs this.
// Pictures are small PNG files drawn with cairo; the scene files are XML.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// Folder that all output goes under, taken from the command line. main sets it before the first
// writer runs, and Picture, Text, ClipArt and Captions put it in front of each path with a slash
// between.
std::string g_root;

// Sets the source for the next fill or stroke. rgb is 0xRRGGBB and the alpha comes apart from it,
// since bits above the lowest 24 are masked off: 0xFF5C8A gives 1, 0.36 and 0.54. The current path
// is left alone, so the colour can be set after a shape has been built.
void Color(cairo_t* cr, unsigned rgb, double a = 1) {
  cairo_set_source_rgba(cr, ((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0, a);
}

// A transparent w x h picture drawn by fn, written as folder/name.
template <typename Fn>
void Picture(const std::string& folder, const std::string& name, int w, int h, Fn fn) {
  // A new image surface starts fully transparent, so whatever fn leaves unpainted lets the layers
  // below show through.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(s);
  // fn may leave line width, clip or fill rule changed: each picture has its own context, so
  // nothing carries over to the next one.
  fn(cr);
  cairo_destroy(cr);
  const std::string path = g_root + "/" + folder + "/" + name;
  // A failed write, for example into a folder that does not exist, prints the path and the run
  // goes on with the next picture.
  if (cairo_surface_write_to_png(s, path.c_str()) != CAIRO_STATUS_SUCCESS) std::fprintf(stderr, "cannot write %s\n", path.c_str());
  cairo_surface_destroy(s);
}

// Writes xml as folder/name with the XML declaration in front. The text goes out as it is, so
// names and captions built into it must not hold quotes, ampersands or angle brackets. Binary mode
// keeps each line end a single byte on every platform, which keeps the stored files the same
// wherever the tool is run.
void Text(const std::string& folder, const std::string& name, const std::string& xml) {
  std::ofstream(g_root + "/" + folder + "/" + name, std::ios::binary) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" << xml;
}

// Formats a number for an XML attribute with up to six significant digits and no trailing zeros:
// 6.0 becomes 6, 6.5 stays 6.5, and 10.5 / 9 becomes 1.16667. The program sets no locale, so the
// decimal sign is a point.
std::string Num(double v) {
  char b[32];
  // Adding positive zero turns -0.0 into 0.0. Style makes such values: an untilted look has Tilt
  // 0, which its odd photos multiply by -1.
  std::snprintf(b, sizeof b, "%g", v + 0.0);  // no "-0"
  return b;
}

// ---- Shapes ---------------------------------------------------------------

void Star(cairo_t* cr, double cx, double cy, double r, int points = 5, double inner = 0.45) {
  for (int i = 0; i < points * 2; ++i) {
    // y grows downwards in cairo, so starting at -90 degrees makes the first tip point straight
    // up.
    const double a = -M_PI / 2 + i * M_PI / points;
    const double rr = (i % 2) ? r * inner : r;
    // The first corner is a move, which starts a new path piece. That lets Effects collect dozens
    // of stars in one path and fill them together.
    if (i == 0) cairo_move_to(cr, cx + rr * std::cos(a), cy + rr * std::sin(a));
    else cairo_line_to(cr, cx + rr * std::cos(a), cy + rr * std::sin(a));
  }
  cairo_close_path(cr);
}

void Heart(cairo_t* cr, double cx, double cy, double r) {
  cairo_move_to(cr, cx, cy + r * 0.9);
  cairo_curve_to(cr, cx - r * 1.4, cy - r * 0.1, cx - r * 0.6, cy - r * 1.1, cx, cy - r * 0.4);
  cairo_curve_to(cr, cx + r * 0.6, cy - r * 1.1, cx + r * 1.4, cy - r * 0.1, cx, cy + r * 0.9);
  cairo_close_path(cr);
}

// A closed polygon through the points, as a new path piece.
void Polygon(cairo_t* cr, std::initializer_list<std::pair<double, double>> points) {
  // The first point must be a move, not a line, or the polygon would be joined to whatever the
  // path already holds. BowTie relies on this to put two triangles into one path.
  bool first = true;
  for (auto [x, y] : points) {
    if (first) cairo_move_to(cr, x, y);
    else cairo_line_to(cr, x, y);
    first = false;
  }
  cairo_close_path(cr);
}

// An ellipse around (cx, cy), turned by angle (radians) clockwise, as a new path piece.
void Ellipse(cairo_t* cr, double cx, double cy, double rx, double ry, double angle = 0) {
  // The transform calls act on the shape in reverse order: a unit circle is stretched to rx and
  // ry, then turned, then moved to the centre. Both radii must be non-zero, as cairo rejects a
  // matrix that cannot be inverted and puts the context into an error state.
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  if (angle != 0) cairo_rotate(cr, angle);
  cairo_scale(cr, rx, ry);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  // The points added so far are already transformed, so restoring the matrix does not move them.
  // It has to happen before any stroke, or the line width would be stretched along with the
  // ellipse.
  cairo_restore(cr);
}

void RoundedDot(cairo_t* cr, double cx, double cy, double r) {
  // cairo_arc draws a line from the current point to the start of the arc. Beginning a new piece
  // drops the current point and so avoids that line.
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
}

// Paints the current path with a fill and a line around it, and leaves the path empty, so the next
// shape starts fresh. Half of the line lies outside the shape, so a drawing should stay width / 2
// away from the picture's edge. Colour, width and round joins stay set on the context afterwards.
void Outline(cairo_t* cr, unsigned fill, unsigned line, double width = 4) {
  Color(cr, fill);
  // The preserving call keeps the path for the stroke below; a plain fill would clear it and no
  // line would be drawn.
  cairo_fill_preserve(cr);
  Color(cr, line);
  cairo_set_line_width(cr, width);
  // Round joins keep sharp corners, such as star tips, from growing long spikes.
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
}

// Draws film edges for a 200 x 150 picture: a 12 pixel bar at the top and one at the bottom, with
// the middle left transparent. Styles and Templates each write a copy, because the scenes name the
// picture without a folder.
void Filmstrip(cairo_t* cr) {
  Color(cr, 0x111111);
  cairo_rectangle(cr, 0, 0, 200, 12);
  cairo_rectangle(cr, 0, 138, 200, 12);
  cairo_fill(cr);
  Color(cr, 0xEEEEEE);
  // Twenty holes 10 pixels apart fill the 200 pixel width, the last one running from 193 to 198.
  // Being 6 high inside a 12 pixel bar, they leave 3 pixels above and below.
  for (int i = 0; i < 20; ++i) {
    cairo_rectangle(cr, 3 + i * 10, 3, 5, 6);
    cairo_rectangle(cr, 3 + i * 10, 141, 5, 6);
  }
  cairo_fill(cr);
}

// ---- Styles ---------------------------------------------------------------

struct TStyleLook {
  // Serves both as the file name and as the name attribute, so two looks must not share it: the
  // later one would overwrite the earlier.
  const char* Name;
  // Must be at least 1, as Style divides by it. The grid is laid out for 1 to 9.
  int Photos;
  // Plain 0xRRGGBB values; Style prints them as six hex digits.
  unsigned Top, Bottom;  // background gradient
  double Tilt;           // degrees, alternating per photo
  const char* Frame;     // an image layer over everything, or nullptr
  const char* Text = nullptr;  // a subtitle style's line, on a band below the photos
};

// Writes one style scene for an 800 x 600 frame. The photos are laid out in a centred grid, each
// on a white card, and come in one after another. Layers are written from back to front: gradient,
// then card and photo in turn, then the optional text band, and the frame picture last.
void Style(const TStyleLook& look) {
  const int n = look.Photos;
  // The length grows as fast as the entrances do. The last photo has settled at 0.5 n + 0.3
  // seconds and the closing key is at 0.5 n + 5.4, so for any number of photos 5.1 seconds lie
  // between them and the keys stay in time order.
  const double duration = 6 + 0.5 * n;
  // Rows of photos: up to 3 per row (4 for 7 and 8).
  const int perRow = n <= 3 ? n : (n == 4 ? 2 : (n == 7 || n == 8) ? 4 : 3);
  // Division rounded up, so a part-filled row counts: 7 photos at 4 per row give (7 + 3) / 4 = 2
  // rows, and 5 at 3 per row also give 2.
  const int rows = (n + perRow - 1) / perRow;
  // Clear of the film strip's edges where there is one.
  const double margin = look.Frame && std::string(look.Frame) == "Filmstrip.png" ? 56 : 30;
  // A subtitle style keeps a band under the photos for its line.
  const double band = look.Text ? 76 : 0;
  // Height left for each row. Quartet has the film strip and two rows: (600 - 112) / 2 = 244.
  // Newsreel has the plain margin and a text band: (600 - 60 - 76) / 2 = 232.
  const double cellH = (600 - margin * 2 - band) / rows;
  char c1[8], c2[8];
  // The zero padding matters for dark colours: 0x05070F must come out as 05070F. Six digits and
  // the terminator fit the 8 byte buffer.
  std::snprintf(c1, sizeof c1, "%06X", look.Top);
  std::snprintf(c2, sizeof c2, "%06X", look.Bottom);
  std::ostringstream x;
  // For Duo the duration is 7, so its two slots below run from 0 to 3.5 and from 3.5 to 7.
  x << "<style version=\"1\" name=\"" << look.Name << "\" duration=\"" << Num(duration) << "\">\n";
  // Each slot is its photo's share of the style, in play order: what the
  // timeline shows for the photo and where its caption and pan and zoom
  // run. The layers below keep every photo on screen from its entrance to
  // the end all the same.
  for (int i = 0; i < n; ++i)
    x << "  <slot start=\"" << Num(duration * i / n) << "\" stop=\"" << Num(duration * (i + 1) / n) << "\"/>\n";
  // Written first because later layers lie over earlier ones.
  x << "  <layer type=\"gradient\" color=\"#" << c1 << "\" color2=\"#" << c2 << "\" angle=\"90\"/>\n";
  for (int i = 0; i < n; ++i) {
    const int row = i / perRow;
    // The last row may hold fewer photos, and then they share the full width. With 5 photos, row 0
    // has 3 and row 1 has min(3, 5 - 3) = 2, so its cells are 370 wide instead of about 247.
    const int inRow = std::min(perRow, n - row * perRow);
    const int col = i % perRow;
    const double cellW = (800 - margin * 2) / inRow;
    // Layer positions are centres, hence the half cell. The fourth photo of Scrapbook (i = 3) is
    // in row 1, column 0: x = 30 + 370 * 0.5 = 215 and y = 30 + 270 * 1.5 = 435.
    const double cx = margin + cellW * (col + 0.5), cy = margin + cellH * (row + 0.5);
    // The photo is 24 smaller than its cell and the card below it only 12 smaller. That gives a
    // white border 6 wide on each side and, without tilt, a gap of 12 between neighbouring cards.
    const double w = cellW - 24, h = cellH - 24;
    // Neighbours lean in opposite directions: Scrapbook gets 5, -5, 5, -5, 5 degrees.
    const double tilt = look.Tilt * ((i % 2) ? -1 : 1);
    // Each photo starts half a second after the one before it.
    const double in = 0.5 * i;
    // The same keys go into the card and its photo, so the two move as one; changing only one of
    // them would pull the photo off its card. In Duo the second photo gets keys at 0.5, 1.3, 6.4
    // and 100%.
    auto keys = [&](std::ostringstream& o) {
      // A photo enters transparent, slightly small and turned by twice its final tilt, then
      // settles within 0.8 seconds.
      o << "    <key time=\"" << Num(in) << "\" opacity=\"0\" scale=\"0.85\" rotation=\"" << Num(tilt * 2)
        << "\" ease=\"ease-in-out\"/>\n"
        << "    <key time=\"" << Num(in + 0.8) << "\" opacity=\"1\" scale=\"1\" rotation=\"" << Num(tilt) << "\"/>\n"
        << "    <key time=\"" << Num(duration - 0.6) << "\" ease=\"ease-in-out\"/>\n"
        << "    <key time=\"100%\" opacity=\"0\"/>\n";
    };
    // The card comes before its photo, so that it lies beneath and shows only as a border.
    x << "  <layer type=\"solid\" color=\"#FFFFFF\" x=\"" << Num(cx) << "\" y=\"" << Num(cy) << "\" width=\""
      << Num(w + 12) << "\" height=\"" << Num(h + 12) << "\">\n";
    keys(x);
    x << "  </layer>\n";
    // Slots are numbered from 1 in the file, while i counts from 0.
    x << "  <layer type=\"photo\" slot=\"" << i + 1 << "\" x=\"" << Num(cx) << "\" y=\"" << Num(cy) << "\" width=\""
      << Num(w) << "\" height=\"" << Num(h) << "\">\n";
    keys(x);
    x << "  </layer>\n";
  }
  if (look.Text) {
    // The line fades in with the first photo and out with the style.
    const double y = 600 - margin - band / 2;
    // Built once and used for both the band and the text, so they fade together.
    std::ostringstream k;
    k << "    <key time=\"0.3\" opacity=\"0\" ease=\"ease-in-out\"/>\n    <key time=\"1.3\" opacity=\"1\"/>\n"
      << "    <key time=\"" << Num(duration - 0.6) << "\" ease=\"ease-in-out\"/>\n    <key time=\"100%\" opacity=\"0\"/>\n";
    // Newsreel centres its band at 600 - 30 - 38 = 532 with a height of 60, so it covers 502 to
    // 562. The photo rows end at 494, which leaves 8 between them.
    x << "  <layer type=\"solid\" color=\"#A0000000\" y=\"" << Num(y) << "\" width=\"" << Num(800 - margin * 2)
      << "\" height=\"" << Num(band - 16) << "\">\n" << k.str() << "  </layer>\n";
    // Comes after the band so that the line is readable on top of it.
    x << "  <layer type=\"text\" text=\"" << look.Text
      << "\" font=\"Sans Bold\" size=\"36\" color=\"#FFFFFF\" y=\"" << Num(y) << "\">\n" << k.str() << "  </layer>\n";
  }
  // Last, so that the picture lies over the photos as well as the background.
  if (look.Frame) x << "  <layer type=\"image\" src=\"" << look.Frame << "\"/>\n";
  x << "</style>\n";
  // The file carries the .swf extension, but its content is the XML built above.
  Text("StyleRes", std::string(look.Name) + ".swf", x.str());
}

// Draws the frame pictures that looks can name, then writes one scene for each row of the table. A
// new frame picture has to be written here too, since the scenes refer to it by file name alone.
void Styles() {
  Picture("StyleRes", "Vignette.png", 200, 150, [](cairo_t* cr) {
    // Clear inside radius 40 and darkening outwards. The outer radius is the distance from the
    // centre to a corner, the root of 100 * 100 + 75 * 75 = 125, so the full 0.85 alpha is reached
    // exactly in the corners.
    cairo_pattern_t* p = cairo_pattern_create_radial(100, 75, 40, 100, 75, 125);
    cairo_pattern_add_color_stop_rgba(p, 0, 0, 0, 0, 0);
    cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 0.85);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    // The context holds its own reference to the pattern as its source, so this only gives up
    // ours.
    cairo_pattern_destroy(p);
  });
  Picture("StyleRes", "Filmstrip.png", 200, 150, Filmstrip);
  // Small hearts in the corners, and confetti along the edges.
  Picture("StyleRes", "Hearts.png", 200, 150, [](cairo_t* cr) {
    // The first element spells out std::tuple and so fixes the type of the list; the bare braces
    // after it are converted to that. Each entry is x, y and size.
    for (auto [x, y, r] : {std::tuple{14.0, 14.0, 8.0}, {30.0, 10.0, 5.0}, {186.0, 136.0, 8.0}, {170.0, 140.0, 5.0},
                           {186.0, 14.0, 6.0}, {14.0, 136.0, 6.0}})
      Heart(cr, x, y, r);
    Color(cr, 0xFF5C8A, 0.9);
    // One fill paints all the hearts, since each of them was only added to the path.
    cairo_fill(cr);
  });
  Picture("StyleRes", "Confetti.png", 200, 150, [](cairo_t* cr) {
    // A constant seed repeats the same dots on every run, so running the tool again does not
    // change the stored picture for no reason.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> u(0, 1);
    const unsigned colors[] = {0xE53935, 0xFDD835, 0x43A047, 0x1E88E5, 0x8E24AA};
    for (int i = 0; i < 80; ++i) {
      // Along one of the four edges, a few pixels deep.
      const int edge = i % 4;
      // The two draws are separate declarators, so along is always taken from the generator before
      // depth. The depth lies between 2 and 9 pixels.
      const double along = u(random), depth = 2 + 7 * u(random);
      // Edges 0 and 1 are the top and bottom, where x runs along the edge; 2 and 3 are the left
      // and right, where x is the depth.
      const double x = edge < 2 ? along * 200 : (edge == 2 ? depth : 200 - depth);
      const double y = edge < 2 ? (edge == 0 ? depth : 150 - depth) : along * 150;
      cairo_arc(cr, x, y, 1.2 + 1.3 * u(random), 0, 2 * M_PI);
      // Edges repeat every 4 dots and colours every 5, so each edge receives all five colours
      // among its 20 dots.
      Color(cr, colors[i % 5], 0.9);
      cairo_fill(cr);
    }
  });
  // Rows are filled in by position: name, photo count, top and bottom colour, tilt, frame picture,
  // text line. The frame must be one of the pictures written above, and the name Filmstrip.png
  // also makes Style use its wider margin.
  const TStyleLook looks[] = {
      {"Spotlight", 1, 0x101018, 0x303048, 0, "Vignette.png"},
      {"Postcard", 1, 0xF3E6C8, 0xC9A66B, 4, nullptr},
      {"Duo", 2, 0x203060, 0x05070F, 0, nullptr},
      {"Trio", 3, 0x2E5E4E, 0x0E1E18, 2, nullptr},
      {"Quartet", 4, 0x5A2A4A, 0x1A0A14, 0, "Filmstrip.png"},
      {"Scrapbook", 5, 0xE8D8B0, 0xA08858, 5, nullptr},
      {"Gallery", 6, 0x404040, 0x101010, 0, nullptr},
      {"Mosaic", 7, 0x1F4E79, 0x0B1D2E, 1, nullptr},
      {"Contact", 8, 0x222222, 0x000000, 0, "Filmstrip.png"},
      {"Collage", 9, 0x7A3B1D, 0x2A1208, 3, nullptr},
      {"Sunset", 3, 0xF57C00, 0x4A148C, 2, nullptr},
      {"Twins", 2, 0xAD1457, 0x310819, 3, nullptr},
      {"Pinboard", 4, 0x8D6E63, 0x3E2723, 6, nullptr},
      {"Headline", 2, 0x0B3D2E, 0x021510, 0, nullptr, "The Big Story"},
      {"Portrait", 1, 0x37474F, 0x102027, 0, nullptr},
      {"Moonlight", 1, 0x1A237E, 0x000000, 0, "Vignette.png"},
      {"Keepsake", 1, 0xF8BBD0, 0x880E4F, 3, "Hearts.png"},
      {"Mirror", 2, 0x455A64, 0x1C313A, 0, nullptr},
      {"Sweethearts", 2, 0xE91E63, 0x4A0E24, 4, "Hearts.png"},
      {"Triptych", 3, 0x5D4037, 0x1B0F0B, 0, nullptr},
      {"Seaside", 3, 0x4DD0E1, 0x01579B, 3, "Confetti.png"},
      {"Matinee", 3, 0x3E2723, 0x000000, 0, "Filmstrip.png"},
      {"Windows", 4, 0x00695C, 0x002420, 0, nullptr},
      {"Picnic", 4, 0xAED581, 0x33691E, 4, "Confetti.png"},
      {"Newsreel", 4, 0x263238, 0x000000, 0, "Vignette.png", "News of the Day"},
      {"Memories", 5, 0xA1887F, 0x3E2723, 3, "Vignette.png"},
      {"Carnival", 5, 0xFFB300, 0xBF360C, 4, "Confetti.png"},
      {"Premiere", 5, 0x311B92, 0x000000, 0, "Filmstrip.png"},
      {"Heartwall", 6, 0xAD1457, 0x3A0620, 2, "Hearts.png"},
      {"Showcase", 6, 0xECEFF1, 0x78909C, 0, nullptr},
      {"Holiday", 6, 0x29B6F6, 0x0D47A1, 3, "Confetti.png"},
      {"Garden", 7, 0x7CB342, 0x1B5E20, 2, nullptr},
      {"Exhibition", 7, 0xBDBDBD, 0x424242, 0, nullptr},
      {"Storyboard", 7, 0x212121, 0x000000, 0, "Filmstrip.png", "Scene by Scene"},
      {"Fiesta", 8, 0xFF7043, 0x6D1B00, 3, "Confetti.png"},
      {"Album", 8, 0xD7CCC8, 0x5D4037, 2, nullptr},
      {"Prism", 8, 0x7E57C2, 0x0D47A1, 1, nullptr},
      {"Grid", 9, 0x546E7A, 0x1C2A30, 0, nullptr},
      {"Patchwork", 9, 0xFFCC80, 0x8D6E63, 4, nullptr},
      {"Starry", 9, 0x0D1B3E, 0x000000, 0, "Vignette.png"},
  };
  for (const TStyleLook& look : looks) Style(look);
}

// ---- Clip art -------------------------------------------------------------

// The clip-art group folder the next pieces go into (ClipArt/<group>): the
// library's five groups Animals, Environment, Festival, Funny, Others.
std::string g_clipArtGroup = "Others";

// Writes a piece of clip art as a picture and a scene of the same name in the current group's
// folder. motion is a run of key elements placed inside the image layer. draw is a plain function
// pointer, so the lambdas passed in cannot capture anything.
void ClipArt(const char* name, unsigned w, unsigned h, void (*draw)(cairo_t*), const char* motion) {
  const std::string folder = "ClipArt/" + g_clipArtGroup;
  // main creates only the ClipArt folder itself, so the group folder is made here on first use. An
  // existing folder is left as it is.
  std::filesystem::create_directories(g_root + "/" + folder);
  Picture(folder, std::string(name) + ".png", int(w), int(h), draw);
  std::ostringstream x;
  // The scene is as large as the picture, so positions in the motion keys are picture pixels. The
  // 4 seconds here match the last key of the motions below; change them together.
  x << "<clipart version=\"1\" name=\"" << name << "\" picture=\"" << name << ".png\" width=\"" << w
    << "\" height=\"" << h << "\" duration=\"4\" scenewidth=\"" << w << "\" sceneheight=\"" << h << "\">\n"
    << "  <layer type=\"image\" src=\"" << name << ".png\">\n"
    << motion << "  </layer>\n</clipart>\n";
  Text(folder, std::string(name) + ".swf", x.str());
}

// A template rather than finished keys: BobFor replaces %Y0 and %Y1 with positions. They are plain
// text markers, not printf formats. As with the other motions, the last pose looks like the first,
// so a repeat joins without a jump.
const char* kBob =
    "    <key time=\"0\" y=\"%Y0\" ease=\"ease-in-out\"/>\n    <key time=\"2\" y=\"%Y1\" ease=\"ease-in-out\"/>\n"
    "    <key time=\"4\" y=\"%Y0\"/>\n";
// One full turn; 360 degrees looks the same as 0. A drawing meant to spin should stay inside the
// circle that fits its picture, or its corners turn out of the scene.
const char* kSpin = "    <key time=\"0\" rotation=\"0\"/>\n    <key time=\"4\" rotation=\"360\"/>\n";
// Two beats in 4 seconds. The scale goes from 0.9 up to 1 and no further, so the picture is not
// drawn larger than its scene.
const char* kPulse =
    "    <key time=\"0\" scale=\"0.9\" ease=\"ease-in-out\"/>\n    <key time=\"1\" scale=\"1\" ease=\"ease-in-out\"/>\n"
    "    <key time=\"2\" scale=\"0.9\" ease=\"ease-in-out\"/>\n    <key time=\"3\" scale=\"1\" ease=\"ease-in-out\"/>\n"
    "    <key time=\"4\" scale=\"0.9\"/>\n";
const char* kSway =
    "    <key time=\"0\" rotation=\"-8\" ease=\"ease-in-out\"/>\n    <key time=\"2\" rotation=\"8\" ease=\"ease-in-out\"/>\n"
    "    <key time=\"4\" rotation=\"-8\"/>\n";

// Fills in kBob for a scene of height h: the picture's centre swings 4 pixels either side of the
// middle. For 120 the keys are 64, 56 and 64, for 200 they are 104, 96 and 104.
std::string BobFor(unsigned h) {
  std::string s = kBob;
  auto put = [&s](const std::string& key, double v) {
    // Replaces until the marker is gone, as %Y0 occurs twice. The loop ends because the number put
    // in holds no marker itself.
    for (std::size_t p; (p = s.find(key)) != std::string::npos;) s.replace(p, key.size(), Num(v));
  };
  put("%Y0", h / 2.0 + 4);
  put("%Y1", h / 2.0 - 4);
  return s;
}

// Draws the whole clip-art library. Each assignment to g_clipArtGroup holds for the ClipArt calls
// after it until the next assignment, so moving a call can put its files in another folder. Names
// must be unique within a group.
void ClipArts() {
  static std::string bob120 = BobFor(120), bob200 = BobFor(200);
  g_clipArtGroup = "Festival";
  ClipArt("Star", 160, 160, [](cairo_t* cr) { Star(cr, 80, 84, 70); Outline(cr, 0xFFD23F, 0xC08A00); }, kSpin);
  ClipArt("Heart", 160, 160, [](cairo_t* cr) { Heart(cr, 80, 84, 62); Outline(cr, 0xE63950, 0x9E1B2F); }, kPulse);
  ClipArt("Balloon", 120, 200, [](cairo_t* cr) {
    // The string is drawn first. It starts at y = 130, exactly the balloon's lowest point (68 +
    // 62), so the balloon's outline covers where they meet.
    Color(cr, 0x555555);
    cairo_set_line_width(cr, 2);
    cairo_move_to(cr, 60, 130);
    cairo_curve_to(cr, 40, 160, 80, 170, 60, 198);
    cairo_stroke(cr);
    Ellipse(cr, 60, 68, 50, 62);
    Outline(cr, 0x3FA7E6, 0x1F6FA0);
  }, bob200.c_str());
  g_clipArtGroup = "Environment";
  ClipArt("Sun", 160, 160, [](cairo_t* cr) {
    // Twelve shallow points make the rays. Their inner corners lie at 76 * 0.72, about 55 from the
    // centre, so a ring of them stays visible around the disc of radius 40 drawn next.
    Star(cr, 80, 80, 76, 12, 0.72);
    Outline(cr, 0xFFB000, 0xE07800, 3);
    cairo_arc(cr, 80, 80, 40, 0, 2 * M_PI);
    Outline(cr, 0xFFD84A, 0xE07800, 3);
  }, kSpin);
  ClipArt("Flower", 160, 160, [](cairo_t* cr) {
    // Petal centres are 38 from the middle and also 38 from each other, so petals of radius 28
    // overlap, each new one over the last. The centre disc has to come last to hide where they
    // meet.
    for (int i = 0; i < 6; ++i) {
      const double a = i * M_PI / 3;
      cairo_arc(cr, 80 + 38 * std::cos(a), 80 + 38 * std::sin(a), 28, 0, 2 * M_PI);
      Outline(cr, 0xF48FB1, 0xC2185B, 3);
    }
    cairo_arc(cr, 80, 80, 24, 0, 2 * M_PI);
    Outline(cr, 0xFFD54F, 0xF57F17, 3);
  }, kSway);
  ClipArt("Cloud", 200, 120, [](cairo_t* cr) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, 60, 75, 38, 0, 2 * M_PI);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 105, 55, 45, 0, 2 * M_PI);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 148, 78, 35, 0, 2 * M_PI);
    // The three circles run the same way round, so with the winding rule their overlaps stay
    // filled. The even-odd rule would turn those overlaps into holes.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    Color(cr, 0xFFFFFF);
    cairo_fill(cr);
  }, bob120.c_str());
  g_clipArtGroup = "Others";
  ClipArt("Arrow", 200, 100, [](cairo_t* cr) {
    Polygon(cr, {{10, 35}, {120, 35}, {120, 10}, {190, 50}, {120, 90}, {120, 65}, {10, 65}});
    Outline(cr, 0x43A047, 0x1B5E20);
  }, kPulse);
  g_clipArtGroup = "Festival";
  ClipArt("Ribbon", 200, 100, [](cairo_t* cr) {
    Polygon(cr, {{5, 30}, {195, 30}, {180, 55}, {195, 80}, {5, 80}, {20, 55}});
    Outline(cr, 0xD32F2F, 0x7F0000, 3);
  }, kSway);
  g_clipArtGroup = "Others";
  ClipArt("Note", 120, 160, [](cairo_t* cr) {
    cairo_set_line_width(cr, 8);
    Color(cr, 0x263238);
    cairo_move_to(cr, 86, 120);
    cairo_line_to(cr, 86, 20);
    cairo_line_to(cr, 110, 40);
    cairo_stroke(cr);
    // The head keeps the colour set for the stem and flag. The negative angle turns it
    // anticlockwise, raising its right side towards the stem.
    Ellipse(cr, 64, 124, 26, 18, -0.4);
    cairo_fill(cr);
  }, kSway);
  g_clipArtGroup = "Environment";
  ClipArt("Snowflake", 160, 160, [](cairo_t* cr) {
    Color(cr, 0xE3F2FD);
    cairo_set_line_width(cr, 7);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // Six arms 60 degrees apart, each with two side twigs that leave it 42 from the centre. For
    // the first arm the line runs from (80, 80) to (150, 80) and one twig from (122, 80) to about
    // (138.5, 91.3). All lines share the single stroke after the loop.
    for (int i = 0; i < 6; ++i) {
      const double a = i * M_PI / 3, ca = std::cos(a), sa = std::sin(a);
      cairo_move_to(cr, 80, 80);
      cairo_line_to(cr, 80 + 70 * ca, 80 + 70 * sa);
      for (double side : {-0.6, 0.6}) {
        cairo_move_to(cr, 80 + 42 * ca, 80 + 42 * sa);
        cairo_line_to(cr, 80 + 42 * ca + 20 * std::cos(a + side), 80 + 42 * sa + 20 * std::sin(a + side));
      }
    }
    cairo_stroke(cr);
  }, kSpin);
  g_clipArtGroup = "Animals";
  ClipArt("Cat", 160, 160, [](cairo_t* cr) {
    // side is -1 and then 1, so one set of offsets from x = 80 draws both halves as mirror images;
    // the other faces below use the same method. The ears come before the head, which covers their
    // lower ends.
    for (double side : {-1.0, 1.0}) {  // ears
      cairo_move_to(cr, 80 + side * 52, 28);
      cairo_line_to(cr, 80 + side * 20, 56);
      cairo_line_to(cr, 80 + side * 58, 76);
      cairo_close_path(cr);
      Outline(cr, 0xF0A040, 0x8A5010, 3);
    }
    cairo_arc(cr, 80, 92, 56, 0, 2 * M_PI);
    Outline(cr, 0xF0A040, 0x8A5010, 3);
    for (double side : {-1.0, 1.0}) {
      cairo_arc(cr, 80 + side * 22, 84, 8, 0, 2 * M_PI);
      Color(cr, 0x2E7D32);
      cairo_fill(cr);
      cairo_set_line_width(cr, 2);
      Color(cr, 0x5D3A10);
      // Both whiskers on a side start from one point at y = 112 and end at 100 and 110.
      for (double dy : {-6.0, 4.0}) {  // whiskers
        cairo_move_to(cr, 80 + side * 18, 112);
        cairo_line_to(cr, 80 + side * 62, 106 + dy);
      }
      cairo_stroke(cr);
    }
    Star(cr, 80, 104, 7, 3, 0.5);
    Color(cr, 0xE57373);
    cairo_fill(cr);
  }, kSway);
  ClipArt("Fish", 200, 120, [](cairo_t* cr) {
    // The tail reaches in to x = 150 while the body ends at 165. Drawing the tail first lets the
    // body cover the joint.
    Polygon(cr, {{150, 60}, {195, 25}, {195, 95}});
    Outline(cr, 0x29B6F6, 0x01579B, 3);
    Ellipse(cr, 90, 60, 75, 45);
    Outline(cr, 0x4FC3F7, 0x01579B, 3);
    cairo_arc(cr, 45, 50, 7, 0, 2 * M_PI);
    Color(cr, 0x0D2030);
    cairo_fill(cr);
  }, bob120.c_str());
  ClipArt("Bird", 160, 160, [](cairo_t* cr) {
    cairo_arc(cr, 76, 92, 48, 0, 2 * M_PI);
    Outline(cr, 0xEF5350, 0x8E1B18, 3);
    Polygon(cr, {{120, 84}, {150, 92}, {120, 102}});
    Outline(cr, 0xFFB300, 0xA86E00, 2);
    cairo_move_to(cr, 40, 90);
    cairo_curve_to(cr, 50, 60, 90, 70, 88, 100);
    cairo_close_path(cr);
    Outline(cr, 0xC62828, 0x8E1B18, 2);
    cairo_arc(cr, 100, 78, 6, 0, 2 * M_PI);
    Color(cr, 0x111111);
    cairo_fill(cr);
  }, kPulse);
  g_clipArtGroup = "Funny";
  ClipArt("Smiley", 160, 160, [](cairo_t* cr) {
    cairo_arc(cr, 80, 80, 70, 0, 2 * M_PI);
    Outline(cr, 0xFFEB3B, 0xC49000, 4);
    for (double side : {-1.0, 1.0}) {
      Ellipse(cr, 80 + side * 25, 62, 8, 13);
      Color(cr, 0x3E2723);
      cairo_fill(cr);
    }
    cairo_set_line_width(cr, 7);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // Angles run clockwise from the right because y points down, so 0.15 pi to 0.85 pi is the
    // lower part of the circle: a smile. It takes the dark colour last set for the eyes.
    cairo_arc(cr, 80, 82, 40, 0.15 * M_PI, 0.85 * M_PI);
    cairo_stroke(cr);
  }, kSpin);
  ClipArt("Glasses", 200, 100, [](cairo_t* cr) {
    for (double cx : {55.0, 145.0}) {
      cairo_arc(cr, cx, 55, 36, 0, 2 * M_PI);
      Outline(cr, 0x37474F, 0x000000, 6);
      cairo_arc(cr, cx - 12, 44, 8, 0, 2 * M_PI);
      Color(cr, 0xFFFFFF, 0.7);
      cairo_fill(cr);
    }
    cairo_set_line_width(cr, 6);
    Color(cr, 0x000000);
    cairo_move_to(cr, 91, 50);
    // The bridge runs between the inner edges of the lenses, 55 + 36 = 91 and 145 - 36 = 109.
    cairo_curve_to(cr, 95, 40, 105, 40, 109, 50);
    cairo_stroke(cr);
  }, kSway);
  ClipArt("Nose", 120, 120, [](cairo_t* cr) {
    cairo_arc(cr, 60, 60, 48, 0, 2 * M_PI);
    Outline(cr, 0xE53935, 0x8B0000, 4);
    cairo_arc(cr, 44, 42, 12, 0, 2 * M_PI);
    Color(cr, 0xFFFFFF, 0.6);
    cairo_fill(cr);
  }, kPulse);
  // ---- The larger set: more animals, nature, festivities, faces and signs.
  g_clipArtGroup = "Animals";
  ClipArt("Dog", 160, 160, [](cairo_t* cr) {
    for (double side : {-1.0, 1.0}) {  // floppy ears
      // The angle takes the sign of side, so the second ear is the mirror image of the first
      // rather than a copy leaning the same way.
      Ellipse(cr, 80 + side * 50, 78, 18, 38, side * 0.35);
      Outline(cr, 0x8D6E63, 0x4E342E, 3);
    }
    cairo_arc(cr, 80, 88, 50, 0, 2 * M_PI);
    Outline(cr, 0xD7B899, 0x4E342E, 3);
    for (double side : {-1.0, 1.0}) {
      cairo_arc(cr, 80 + side * 18, 78, 6, 0, 2 * M_PI);
      Color(cr, 0x212121);
      cairo_fill(cr);
    }
    Ellipse(cr, 80, 102, 12, 8);
    Color(cr, 0x212121);
    cairo_fill(cr);
    // An open arc is closed by a straight line when filled, which makes this a mouth with a flat
    // top.
    cairo_arc(cr, 80, 116, 10, 0.1 * M_PI, 0.9 * M_PI);
    Color(cr, 0xE57373);
    cairo_fill(cr);
  }, kSway);
  ClipArt("Butterfly", 160, 160, [](cairo_t* cr) {
    for (double side : {-1.0, 1.0}) {
      // Each pair is a wing's vertical offset and radius, upper wing first. The x offset of r + 4
      // leaves 4 pixels between any wing and the centre line, a gap the body, 6 wide to each side,
      // covers.
      for (auto [dy, r] : {std::pair{-22.0, 34.0}, {24.0, 24.0}}) {
        cairo_arc(cr, 80 + side * (r + 4), 80 + dy, r, 0, 2 * M_PI);
        Outline(cr, dy < 0 ? 0xBA68C8 : 0x4FC3F7, 0x4A148C, 3);
      }
      cairo_arc(cr, 80 + side * 36, 58, 9, 0, 2 * M_PI);
      Color(cr, 0xFFF176);
      cairo_fill(cr);
    }
    Ellipse(cr, 80, 82, 6, 40);
    Color(cr, 0x311B92);
    cairo_fill(cr);
  }, kPulse);
  ClipArt("Owl", 160, 160, [](cairo_t* cr) {
    cairo_move_to(cr, 36, 40);
    cairo_line_to(cr, 56, 52);
    cairo_line_to(cr, 104, 52);
    cairo_line_to(cr, 124, 40);
    cairo_line_to(cr, 128, 110);
    cairo_curve_to(cr, 124, 160, 36, 160, 32, 110);
    cairo_close_path(cr);
    Outline(cr, 0x8D6E63, 0x3E2723, 3);
    for (double side : {-1.0, 1.0}) {
      cairo_arc(cr, 80 + side * 22, 80, 18, 0, 2 * M_PI);
      Outline(cr, 0xFFFFFF, 0x3E2723, 3);
      cairo_arc(cr, 80 + side * 22, 80, 8, 0, 2 * M_PI);
      Color(cr, 0x212121);
      cairo_fill(cr);
    }
    Polygon(cr, {{74, 96}, {86, 96}, {80, 108}});
    Outline(cr, 0xFFB300, 0x8D5B00, 2);
  }, kSway);
  ClipArt("Turtle", 200, 120, [](cairo_t* cr) {
    cairo_arc(cr, 166, 70, 18, 0, 2 * M_PI);
    Outline(cr, 0x9CCC65, 0x33691E, 3);
    for (double x : {62.0, 132.0}) {
      cairo_arc(cr, x, 98, 12, 0, 2 * M_PI);
      Outline(cr, 0x9CCC65, 0x33691E, 3);
    }
    // pi to 2 pi is the upper half of the circle, and closing the path adds the flat underside.
    // Head and legs were drawn earlier so that the shell overlaps them.
    cairo_arc(cr, 98, 84, 56, M_PI, 2 * M_PI);
    cairo_close_path(cr);
    Outline(cr, 0x558B2F, 0x1B5E20, 3);
    Color(cr, 0x33691E);
    cairo_set_line_width(cr, 2);
    // The outer plate lines are 24 from the shell's centre, where the shell reaches up to about y
    // = 33. Ending at 40 keeps them inside.
    for (double x : {74.0, 98.0, 122.0}) {
      cairo_move_to(cr, x, 84);
      cairo_line_to(cr, x, 40);
    }
    cairo_stroke(cr);
    cairo_arc(cr, 172, 66, 3, 0, 2 * M_PI);
    Color(cr, 0x111111);
    cairo_fill(cr);
  }, bob120.c_str());
  ClipArt("Bee", 160, 160, [](cairo_t* cr) {
    for (double side : {-1.0, 1.0}) {
      cairo_arc(cr, 80 + side * 20, 46, 22, 0, 2 * M_PI);
      // Done by hand instead of with Outline, whose fill is opaque: the wings have to stay partly
      // see-through.
      Color(cr, 0xE1F5FE, 0.85);
      cairo_fill_preserve(cr);
      Color(cr, 0x81D4FA);
      cairo_set_line_width(cr, 2);
      cairo_stroke(cr);
    }
    Ellipse(cr, 80, 96, 52, 38);
    Outline(cr, 0xFFCA28, 0x3E2723, 3);
    // Outline has used up the body's path, so it is built again as the clip for the stripes. The
    // stripes run from y = 50 to 140, taller than the body, and the clip trims them to its curve.
    Ellipse(cr, 80, 96, 52, 38);
    cairo_clip(cr);
    Color(cr, 0x3E2723);
    for (double x : {60.0, 86.0, 112.0}) cairo_rectangle(cr, x, 50, 12, 90);
    cairo_fill(cr);
    // Without this the clip would go on limiting everything drawn after the stripes.
    cairo_reset_clip(cr);
    cairo_arc(cr, 42, 88, 4, 0, 2 * M_PI);
    Color(cr, 0x111111);
    cairo_fill(cr);
  }, bob200.c_str());
  g_clipArtGroup = "Environment";
  ClipArt("Tree", 120, 200, [](cairo_t* cr) {
    cairo_rectangle(cr, 50, 130, 20, 66);
    Outline(cr, 0x795548, 0x3E2723, 3);
    for (auto [cx, cy, r] : {std::tuple{60.0, 70.0, 46.0}, {36.0, 104.0, 30.0}, {84.0, 104.0, 30.0}}) {
      cairo_new_sub_path(cr);
      // The three circles form one path, so the outline also runs along the arcs inside the crown,
      // which divide it into clumps.
      cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    }
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    Outline(cr, 0x43A047, 0x1B5E20, 3);
  }, kSway);
  ClipArt("Moon", 160, 160, [](cairo_t* cr) {
    // A crescent: the full disc with a smaller one cut out of its upper right.
    cairo_arc(cr, 80, 80, 64, 0, 2 * M_PI);
    Outline(cr, 0xFFF59D, 0xF9A825, 3);
    cairo_save(cr);
    // Clearing makes the pixels transparent again, so the scene behind shows through the cut;
    // painting a colour could not do that. The save and restore around it bring back normal
    // drawing.
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_arc(cr, 108, 64, 54, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_save(cr);
    cairo_arc(cr, 80, 80, 64, 0, 2 * M_PI);
    // The cut-out circle reaches past the moon. Clipping to the full disc keeps only that part of
    // its line which forms the inner edge of the crescent.
    cairo_clip(cr);
    cairo_arc(cr, 108, 64, 54, 0, 2 * M_PI);
    Color(cr, 0xF9A825);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    cairo_restore(cr);
    Star(cr, 124, 112, 10, 4, 0.35);
    Color(cr, 0xFFF59D);
    cairo_fill(cr);
  }, kSway);
  ClipArt("Rainbow", 200, 120, [](cairo_t* cr) {
    const unsigned bands[] = {0xE53935, 0xFB8C00, 0xFDD835, 0x43A047, 0x1E88E5, 0x8E24AA};
    cairo_set_line_width(cr, 10);
    for (int i = 0; i < 6; ++i) {
      // Radii go from 90 down to 40 in steps of 10, the same as the line width, so the bands touch
      // without gaps or overlap. The outermost covers 85 to 95.
      cairo_arc(cr, 100, 112, 90 - i * 10, M_PI, 2 * M_PI);
      Color(cr, bands[i]);
      cairo_stroke(cr);
    }
  }, kPulse);
  ClipArt("Leaf", 160, 160, [](cairo_t* cr) {
    cairo_move_to(cr, 24, 136);
    cairo_curve_to(cr, 20, 40, 100, 14, 140, 20);
    cairo_curve_to(cr, 146, 70, 110, 146, 24, 136);
    cairo_close_path(cr);
    Outline(cr, 0x7CB342, 0x33691E, 3);
    cairo_move_to(cr, 24, 136);
    cairo_curve_to(cr, 60, 100, 100, 60, 136, 24);
    cairo_set_line_width(cr, 3);
    Color(cr, 0x33691E);
    cairo_stroke(cr);
  }, kSway);
  ClipArt("Mountain", 200, 120, [](cairo_t* cr) {
    Polygon(cr, {{4, 116}, {70, 20}, {110, 72}, {140, 40}, {196, 116}});
    Outline(cr, 0x78909C, 0x37474F, 3);
    // The snow cap shares the peak at (70, 20) and follows the slopes: at y = 40 the left slope
    // lies at about x = 56, which is where the cap's left corner is.
    Polygon(cr, {{70, 20}, {86, 43}, {76, 38}, {66, 46}, {56, 40}});
    Color(cr, 0xFFFFFF);
    cairo_fill(cr);
  }, bob120.c_str());
  g_clipArtGroup = "Festival";
  ClipArt("Gift", 160, 160, [](cairo_t* cr) {
    cairo_rectangle(cr, 26, 66, 108, 84);
    Outline(cr, 0x1E88E5, 0x0D47A1, 3);
    cairo_rectangle(cr, 18, 48, 124, 22);
    Outline(cr, 0x42A5F5, 0x0D47A1, 3);
    // The ribbon starts at the top of the lid and ends with the box, 48 + 102 = 66 + 84 = 150.
    cairo_rectangle(cr, 72, 48, 16, 102);
    Color(cr, 0xFDD835);
    cairo_fill(cr);
    for (double side : {-1.0, 1.0}) {
      Ellipse(cr, 80 + side * 20, 36, 22, 11, side * -0.5);
      Outline(cr, 0xFDD835, 0xC49000, 3);
    }
  }, kPulse);
  ClipArt("Candle", 120, 200, [](cairo_t* cr) {
    cairo_rectangle(cr, 40, 80, 40, 114);
    Outline(cr, 0xFFFFFF, 0xB0BEC5, 3);
    Color(cr, 0xEF5350);
    for (double y = 90; y < 190; y += 24) {
      cairo_move_to(cr, 40, y);
      cairo_line_to(cr, 80, y + 12);
      cairo_line_to(cr, 80, y + 20);
      cairo_line_to(cr, 40, y + 8);
      cairo_close_path(cr);
    }
    cairo_fill(cr);
    cairo_move_to(cr, 60, 20);
    cairo_curve_to(cr, 80, 48, 74, 72, 60, 74);
    cairo_curve_to(cr, 46, 72, 40, 48, 60, 20);
    Outline(cr, 0xFFB300, 0xE65100, 2);
  }, kPulse);
  ClipArt("Cake", 160, 160, [](cairo_t* cr) {
    cairo_rectangle(cr, 22, 84, 116, 60);
    Outline(cr, 0xF8BBD0, 0xAD1457, 3);
    cairo_move_to(cr, 22, 84);
    for (double x = 22; x <= 138; x += 14.5) cairo_curve_to(cr, x + 3, 104, x + 11, 104, x + 14.5, 84);
    Color(cr, 0xFFFFFF);
    cairo_fill(cr);
    cairo_rectangle(cr, 14, 142, 132, 8);
    Outline(cr, 0xECEFF1, 0x90A4AE, 2);
    for (double x : {52.0, 80.0, 108.0}) {
      // Each candle is 8 wide around x and stands on the cake's upper edge at y = 84.
      cairo_rectangle(cr, x - 4, 54, 8, 30);
      Outline(cr, 0x81D4FA, 0x0277BD, 2);
      Ellipse(cr, x, 44, 5, 9);
      Color(cr, 0xFFB300);
      cairo_fill(cr);
    }
  }, kSway);
  ClipArt("Firework", 160, 160, [](cairo_t* cr) {
    const unsigned colors[] = {0xFF5252, 0xFFD740, 0x69F0AE, 0x40C4FF};
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 5);
    for (int i = 0; i < 16; ++i) {
      // Sixteen rays 22.5 degrees apart, by turns short (16 to 56 from the centre) and long (24 to
      // 70).
      const double a = i * M_PI / 8, r0 = i % 2 ? 24 : 16, r1 = i % 2 ? 70 : 56;
      cairo_move_to(cr, 80 + r0 * std::cos(a), 80 + r0 * std::sin(a));
      cairo_line_to(cr, 80 + r1 * std::cos(a), 80 + r1 * std::sin(a));
      Color(cr, colors[i % 4]);
      // Stroked inside the loop because each ray has its own colour, and one stroke can use only
      // one.
      cairo_stroke(cr);
    }
  }, kPulse);
  ClipArt("Crown", 200, 120, [](cairo_t* cr) {
    Polygon(cr, {{24, 104}, {16, 26}, {60, 64}, {100, 14}, {140, 64}, {184, 26}, {176, 104}});
    Outline(cr, 0xFFD54F, 0xB28704, 3);
    // The u suffix makes the first pair hold an unsigned colour, the type Color takes; the other
    // entries are converted to the type of the first.
    for (auto [x, rgb] : {std::pair{60.0, 0xE53935u}, {100.0, 0x1E88E5u}, {140.0, 0x43A047u}}) {
      cairo_arc(cr, x, 86, 8, 0, 2 * M_PI);
      Color(cr, rgb);
      cairo_fill(cr);
    }
  }, kSway);
  g_clipArtGroup = "Funny";
  ClipArt("Mustache", 200, 100, [](cairo_t* cr) {
    // Each half starts and ends on x = 100, so the mirrored halves meet in the middle.
    for (double side : {-1.0, 1.0}) {
      cairo_move_to(cr, 100, 40);
      cairo_curve_to(cr, 100 + side * 30, 20, 100 + side * 70, 30, 100 + side * 90, 60);
      cairo_curve_to(cr, 100 + side * 80, 44, 100 + side * 60, 80, 100, 60);
      cairo_close_path(cr);
      Outline(cr, 0x4E342E, 0x2E1B12, 3);
    }
  }, kSway);
  ClipArt("PartyHat", 120, 160, [](cairo_t* cr) {
    Polygon(cr, {{60, 16}, {108, 146}, {12, 146}});
    Outline(cr, 0xAB47BC, 0x4A148C, 3);
    Color(cr, 0xFFEB3B);
    for (double y : {60.0, 100.0}) {
      cairo_arc(cr, 60 - (y - 60) * 0.12, y, 7, 0, 2 * M_PI);
      cairo_new_sub_path(cr);
      cairo_arc(cr, 60 + (y - 40) * 0.2, y + 20, 6, 0, 2 * M_PI);
      // Ends the last dot's piece so that the first dot of the next round is not joined to it by a
      // line.
      cairo_new_sub_path(cr);
    }
    cairo_fill(cr);
    Star(cr, 60, 14, 14, 6, 0.5);
    Outline(cr, 0xFF7043, 0xBF360C, 2);
  }, kSway);
  ClipArt("Wink", 160, 160, [](cairo_t* cr) {
    cairo_arc(cr, 80, 80, 70, 0, 2 * M_PI);
    Outline(cr, 0xFFD54F, 0xC49000, 4);
    Ellipse(cr, 55, 62, 8, 13);
    Color(cr, 0x3E2723);
    cairo_fill(cr);
    cairo_set_line_width(cr, 6);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, 92, 64);
    cairo_line_to(cr, 118, 60);
    cairo_stroke(cr);
    cairo_arc(cr, 80, 86, 38, 0.2 * M_PI, 0.8 * M_PI);
    cairo_stroke(cr);
    // Only the lower half of a circle, filled after the mouth line so that it hangs over it.
    cairo_arc(cr, 94, 118, 10, 0, M_PI);
    Color(cr, 0xE57373);
    cairo_fill(cr);
  }, kPulse);
  ClipArt("BowTie", 200, 100, [](cairo_t* cr) {
    Polygon(cr, {{100, 50}, {20, 14}, {20, 86}});
    Polygon(cr, {{100, 50}, {180, 14}, {180, 86}});
    Outline(cr, 0xE53935, 0x7F0000, 3);
    // The knot hides the point at (100, 50) where the two triangles touch, so it has to come after
    // them.
    RoundedDot(cr, 100, 50, 16);
    Outline(cr, 0xC62828, 0x7F0000, 3);
    Color(cr, 0xFFFFFF, 0.85);
    for (auto [x, y] : {std::pair{44.0, 40.0}, {50.0, 62.0}, {150.0, 40.0}, {156.0, 62.0}}) {
      cairo_new_sub_path(cr);
      cairo_arc(cr, x, y, 5, 0, 2 * M_PI);
    }
    cairo_fill(cr);
  }, kPulse);
  g_clipArtGroup = "Others";
  ClipArt("Camera", 200, 140, [](cairo_t* cr) {
    cairo_rectangle(cr, 70, 16, 50, 22);
    Outline(cr, 0x546E7A, 0x263238, 3);
    cairo_rectangle(cr, 14, 32, 172, 96);
    Outline(cr, 0x78909C, 0x263238, 3);
    cairo_arc(cr, 100, 80, 36, 0, 2 * M_PI);
    Outline(cr, 0x263238, 0x000000, 3);
    cairo_arc(cr, 100, 80, 22, 0, 2 * M_PI);
    Outline(cr, 0x4FC3F7, 0x01579B, 3);
    cairo_arc(cr, 92, 72, 6, 0, 2 * M_PI);
    Color(cr, 0xFFFFFF, 0.8);
    cairo_fill(cr);
    cairo_rectangle(cr, 154, 42, 20, 12);
    Color(cr, 0xFFF59D);
    cairo_fill(cr);
  }, kPulse);
  ClipArt("Bubble", 200, 140, [](cairo_t* cr) {
    Ellipse(cr, 100, 60, 90, 52);
    cairo_move_to(cr, 60, 100);
    cairo_line_to(cr, 40, 136);
    cairo_line_to(cr, 88, 108);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    Outline(cr, 0xFFFFFF, 0x37474F, 4);
    Color(cr, 0x37474F);
    for (double x : {70.0, 100.0, 130.0}) {
      cairo_new_sub_path(cr);
      cairo_arc(cr, x, 60, 8, 0, 2 * M_PI);
    }
    cairo_fill(cr);
  }, bob200.c_str());
  ClipArt("Lightning", 120, 200, [](cairo_t* cr) {
    Polygon(cr, {{70, 6}, {20, 110}, {56, 110}, {40, 194}, {104, 80}, {66, 80}, {92, 6}});
    Outline(cr, 0xFFEB3B, 0xF57F17, 3);
  }, kPulse);
  ClipArt("Check", 160, 160, [](cairo_t* cr) {
    cairo_arc(cr, 80, 80, 70, 0, 2 * M_PI);
    Outline(cr, 0x43A047, 0x1B5E20, 4);
    cairo_set_line_width(cr, 16);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // Round caps and joins give the 16 wide tick soft ends and a soft corner.
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_move_to(cr, 44, 82);
    cairo_line_to(cr, 70, 108);
    cairo_line_to(cr, 118, 56);
    Color(cr, 0xFFFFFF);
    cairo_stroke(cr);
  }, kPulse);
  ClipArt("Pin", 120, 160, [](cairo_t* cr) {
    cairo_move_to(cr, 60, 156);
    cairo_curve_to(cr, 40, 110, 12, 90, 12, 58);
    // The arc begins at 60 - 48 = 12 and ends at 60 + 48 = 108, both at y = 58. Those are the
    // points where the curve before it stops and the curve after it starts, so the outline has no
    // extra lines.
    cairo_arc(cr, 60, 58, 48, M_PI, 2 * M_PI);
    cairo_curve_to(cr, 108, 90, 80, 110, 60, 156);
    cairo_close_path(cr);
    Outline(cr, 0xE53935, 0x8E0000, 3);
    cairo_arc(cr, 60, 58, 18, 0, 2 * M_PI);
    Color(cr, 0xFFFFFF);
    cairo_fill(cr);
  }, bob200.c_str());
}

// ---- Effects --------------------------------------------------------------

// A full-frame picture falling (or rising) through the frame and wrapping
// around, two copies one frame apart.
void Effect(const char* name, double duration, bool rise, void (*draw)(cairo_t*, std::mt19937&)) {
  Picture("Effects", std::string(name) + ".png", 400, 300, [draw](cairo_t* cr) {
    std::mt19937 random(7);
    draw(cr, random);
  });
  // Picture centres: one copy from the middle out of the frame, the other
  // from outside the frame to the middle.
  const double shift = rise ? -600 : 600;
  std::ostringstream x;
  x << "<effect version=\"1\" name=\"" << name << "\" picture=\"" << name << ".png\" duration=\"" << Num(duration)
    << "\">\n";
  // Falling, the centres go from 300 to 900 and from -300 to 300; rising, from 300 to -300 and
  // from 900 to 300. In both cases the second copy ends where the first began, so the picture at
  // 100% equals the one at 0 and the effect can repeat without a jump.
  for (double y : {300.0, 300.0 - shift})
    x << "  <layer type=\"image\" src=\"" << name << ".png\" y=\"" << Num(y) << "\">\n"
      << "    <key time=\"0\"/>\n"
      << "    <key time=\"100%\" y=\"" << Num(y + shift) << "\"/>\n"
      << "  </layer>\n";
  x << "</effect>\n";
  Text("Effects", std::string(name) + ".swf", x.str());
}

// Each entry gives a name, a duration for one pass, the direction and a drawing for a 400 x 300
// tile. Changing the order or number of random draws inside an entry changes its whole picture,
// but no other, as each starts its own generator.
void Effects() {
  Effect("Snow", 8, false, [](cairo_t* cr, std::mt19937& r) {
    std::uniform_real_distribution<double> px(0, 400), py(0, 300), size(1, 3.5);
    Color(cr, 0xFFFFFF, 0.9);
    for (int i = 0; i < 90; ++i) {
      cairo_new_sub_path(cr);
      cairo_arc(cr, px(r), py(r), size(r), 0, 2 * M_PI);
    }
    // A single fill for all flakes: where they overlap, the 0.9 alpha is applied once and no
    // darker or lighter patch shows.
    cairo_fill(cr);
  });
  Effect("Bubbles", 10, true, [](cairo_t* cr, std::mt19937& r) {
    std::uniform_real_distribution<double> px(0, 400), py(0, 300), size(4, 14);
    cairo_set_line_width(cr, 1.5);
    for (int i = 0; i < 30; ++i) {
      cairo_new_sub_path(cr);
      cairo_arc(cr, px(r), py(r), size(r), 0, 2 * M_PI);
    }
    // The fill is faint and the rim strong, so bubbles look hollow. The path is kept between the
    // two so that both follow the same circles.
    Color(cr, 0xBFE9FF, 0.25);
    cairo_fill_preserve(cr);
    Color(cr, 0xFFFFFF, 0.8);
    cairo_stroke(cr);
  });
  Effect("Confetti", 6, false, [](cairo_t* cr, std::mt19937& r) {
    std::uniform_real_distribution<double> px(0, 400), py(0, 300), turn(0, M_PI);
    const unsigned colors[] = {0xE53935, 0xFDD835, 0x43A047, 0x1E88E5, 0x8E24AA};
    for (int i = 0; i < 70; ++i) {
      // Move and turn are undone after each piece; otherwise they would add up and carry later
      // pieces away from their places.
      cairo_save(cr);
      cairo_translate(cr, px(r), py(r));
      cairo_rotate(cr, turn(r));
      Color(cr, colors[i % 5]);
      // Centred on the origin, so the piece turns about its own middle. Half a turn is range
      // enough, as a rectangle looks the same after it.
      cairo_rectangle(cr, -3, -1.5, 6, 3);
      cairo_fill(cr);
      cairo_restore(cr);
    }
  });
  Effect("Hearts", 9, true, [](cairo_t* cr, std::mt19937& r) {
    std::uniform_real_distribution<double> px(0, 400), py(0, 300), size(4, 10);
    for (int i = 0; i < 25; ++i) Heart(cr, px(r), py(r), size(r));
    Color(cr, 0xFF5C8A, 0.75);
    cairo_fill(cr);
  });
  Effect("Sparkle", 7, false, [](cairo_t* cr, std::mt19937& r) {
    std::uniform_real_distribution<double> px(0, 400), py(0, 300), size(3, 8);
    // Four points with a small inner radius give thin, glinting stars.
    for (int i = 0; i < 40; ++i) Star(cr, px(r), py(r), size(r), 4, 0.3);
    Color(cr, 0xFFF6C0, 0.9);
    cairo_fill(cr);
  });
  Effect("Rain", 3, false, [](cairo_t* cr, std::mt19937& r) {
    std::uniform_real_distribution<double> px(0, 400), py(0, 300), length(8, 16);
    Color(cr, 0xCFE8FF, 0.6);
    cairo_set_line_width(cr, 1.2);
    for (int i = 0; i < 110; ++i) {
      // x and y are needed for both ends of the drop, so they are kept. A drop of length 10 ends
      // 1.5 to the left and 10 lower.
      const double x = px(r), y = py(r), l = length(r);
      cairo_move_to(cr, x, y);
      cairo_line_to(cr, x - l * 0.15, y + l);
    }
    cairo_stroke(cr);
  });
  Effect("Leaves", 12, false, [](cairo_t* cr, std::mt19937& r) {
    std::uniform_real_distribution<double> px(0, 400), py(0, 300), turn(0, M_PI), size(5, 9);
    const unsigned colors[] = {0xE65100, 0xFFA000, 0xBF360C, 0x8D6E00};
    for (int i = 0; i < 26; ++i) {
      cairo_save(cr);
      cairo_translate(cr, px(r), py(r));
      cairo_rotate(cr, turn(r));
      const double s = size(r);
      // Two curves between the tips at -s and s, the second being the first turned by half a
      // circle. The widest part follows from the 0.7 s control points.
      cairo_move_to(cr, -s, 0);
      cairo_curve_to(cr, -s * 0.4, -s * 0.7, s * 0.4, -s * 0.7, s, 0);
      cairo_curve_to(cr, s * 0.4, s * 0.7, -s * 0.4, s * 0.7, -s, 0);
      Color(cr, colors[i % 4], 0.9);
      cairo_fill(cr);
      cairo_restore(cr);
    }
  });
  Effect("Petals", 11, false, [](cairo_t* cr, std::mt19937& r) {
    std::uniform_real_distribution<double> px(0, 400), py(0, 300), turn(0, M_PI), size(3, 6);
    for (int i = 0; i < 36; ++i) {
      const double x = px(r), y = py(r), turned = turn(r), s = size(r);
      Ellipse(cr, x, y, s, s * 0.6, turned);
      // Every third petal is white: 12 of the 36.
      Color(cr, i % 3 ? 0xF8BBD0 : 0xFFFFFF, 0.9);
      cairo_fill(cr);
    }
  });
  Effect("Fireflies", 12, true, [](cairo_t* cr, std::mt19937& r) {
    std::uniform_real_distribution<double> px(0, 400), py(0, 300), size(4, 9);
    for (int i = 0; i < 28; ++i) {
      const double x = px(r), y = py(r), s = size(r);
      // The glow fades to alpha 0 at radius s, the same radius as the circle filled below, so no
      // hard edge shows.
      cairo_pattern_t* glow = cairo_pattern_create_radial(x, y, 0, x, y, s);
      cairo_pattern_add_color_stop_rgba(glow, 0, 1, 0.97, 0.6, 0.95);
      cairo_pattern_add_color_stop_rgba(glow, 1, 0.8, 1, 0.3, 0);
      cairo_set_source(cr, glow);
      cairo_arc(cr, x, y, s, 0, 2 * M_PI);
      cairo_fill(cr);
      // A new pattern is made in each round, so each is released once it has been used.
      cairo_pattern_destroy(glow);
    }
  });
  Effect("Balloons", 10, true, [](cairo_t* cr, std::mt19937& r) {
    std::uniform_real_distribution<double> px(10, 390), py(0, 300), size(7, 12);
    const unsigned colors[] = {0xE53935, 0xFDD835, 0x43A047, 0x1E88E5, 0x8E24AA};
    for (int i = 0; i < 14; ++i) {
      const double x = px(r), y = py(r), s = size(r);
      // The string starts at 1.2 s below the centre, just inside the balloon's edge at 1.25 s, and
      // is drawn first so that the balloon covers its end.
      cairo_move_to(cr, x, y + s * 1.2);
      cairo_line_to(cr, x + 2, y + s * 3);
      Color(cr, 0xFFFFFF, 0.7);
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
      Ellipse(cr, x, y, s, s * 1.25);
      Color(cr, colors[i % 5], 0.9);
      cairo_fill(cr);
    }
  });
  Effect("Bokeh", 14, true, [](cairo_t* cr, std::mt19937& r) {
    std::uniform_real_distribution<double> px(0, 400), py(0, 300), size(8, 22);
    const unsigned colors[] = {0xFFE082, 0xFFAB91, 0x80DEEA, 0xFFFFFF};
    for (int i = 0; i < 22; ++i) {
      cairo_arc(cr, px(r), py(r), size(r), 0, 2 * M_PI);
      Color(cr, colors[i % 4], 0.22);
      // Filled one at a time on purpose unlike the snow: where discs overlap, their 0.22 alphas
      // build up into brighter spots.
      cairo_fill(cr);
    }
  });
  Effect("Stars", 9, false, [](cairo_t* cr, std::mt19937& r) {
    std::uniform_real_distribution<double> px(0, 400), py(0, 300), size(2, 6);
    for (int i = 0; i < 45; ++i) Star(cr, px(r), py(r), size(r));
    Color(cr, 0xFFF59D, 0.9);
    cairo_fill(cr);
  });
}

// ---- Caption effects ------------------------------------------------------

void Captions() {
  // Shared by the scenes and the list, so the two lengths agree. Keys given in seconds must stay
  // within it.
  constexpr int CaptionSeconds = 4;
  struct TCaption {
    const char* Name;
    const char* Keys;
  };
  // The text rests at x = 400, y = 500, so keys that move it must end there, as SlideUp (640 to
  // 500) and SlideLeft (1000 to 400) do. Position in the table counts: the second row is SlideUp
  // and the fifth is Drop, so new rows belong after those. FadeOut begins at 75%, which is 3 of
  // the 4 seconds.
  const TCaption captions[] = {
      {"FadeIn", "<key time=\"0\" opacity=\"0\" ease=\"ease-in-out\"/><key time=\"1\" opacity=\"1\"/>"},
      {"SlideUp",
       "<key time=\"0\" y=\"640\" opacity=\"0\" ease=\"ease-in-out\"/><key time=\"1\" y=\"500\" opacity=\"1\"/>"},
      {"SlideLeft", "<key time=\"0\" x=\"1000\" ease=\"ease-in-out\"/><key time=\"1.2\" x=\"400\"/>"},
      {"ZoomIn", "<key time=\"0\" scale=\"0.2\" opacity=\"0\" ease=\"ease-in-out\"/><key time=\"1\" scale=\"1\" opacity=\"1\"/>"},
      {"Drop",
       "<key time=\"0\" y=\"-40\"/><key time=\"0.8\" y=\"510\" ease=\"ease-in-out\"/><key time=\"1\" y=\"490\" "
       "ease=\"ease-in-out\"/><key time=\"1.2\" y=\"500\"/>"},
      {"Pulse",
       "<key time=\"0\" scale=\"1\" ease=\"ease-in-out\"/><key time=\"0.75\" scale=\"1.12\" ease=\"ease-in-out\"/>"
       "<key time=\"1.5\" scale=\"1\" ease=\"ease-in-out\"/><key time=\"2.25\" scale=\"1.12\" ease=\"ease-in-out\"/>"
       "<key time=\"3\" scale=\"1\"/>"},
      {"Spin", "<key time=\"0\" rotation=\"-180\" scale=\"0.3\" ease=\"ease-in-out\"/><key time=\"1.2\" rotation=\"0\" scale=\"1\"/>"},
      {"FadeOut", "<key time=\"75%\" opacity=\"1\" ease=\"ease-in-out\"/><key time=\"100%\" opacity=\"0\"/>"},
  };
  for (const TCaption& c : captions) {
    std::ostringstream x;
    // The sample text is the effect's own name.
    x << "<caption version=\"1\" name=\"" << c.Name << "\" duration=\"" << CaptionSeconds << "\">\n"
      << "  <layer type=\"text\" caption=\"1\" text=\"" << c.Name
      << "\" font=\"Sans Bold\" size=\"40\" color=\"#FFFFFF\" x=\"400\" y=\"500\">\n    " << c.Keys
      << "\n  </layer>\n</caption>\n";
    Text("CaptionEffects", std::string(c.Name) + ".swf", x.str());
  }
  // The text effects offered for captions, in the order above (a new
  // caption takes the second, a menu label the fifth): each entry is the
  // effect XML a caption object takes, naming its scene file and length.
  // The file begins with its root element, without a declaration.
  std::ostringstream list;
  // Lengths are written at ten million units per second, so 4 seconds become 40000000.
  list << "<effects>\n";
  for (const TCaption& c : captions)
    list << "  <effect name=\"" << c.Name << "\" length=\"" << CaptionSeconds * 10000000LL << "\"/>\n";
  list << "</effects>\n";
  // Written directly because Text would put the XML declaration in front. The folder has to exist
  // by now; main creates it.
  std::ofstream(g_root + "/FlashInterface/EffectList.xml", std::ios::binary) << list.str();
}

// ---- Intro and credit templates -------------------------------------------

// An intro template and its credit (<name>_Credit.swf): a background, the
// caption's text moving in (intro) or out (credit), and any layers over it.
struct TTitleLook {
  // Used for the file name, with _Credit added for the second file, and for the name attribute.
  const char* Name;
  // Length of both the intro and the credit; key times given in seconds in all the strings below
  // must stay within it.
  double Seconds;
  // Complete layer elements with their own line ends, as they are copied into the file unchanged.
  const char* Background;  // layer elements under the text
  const char* Font;
  int Size;
  const char* Color;
  // Only the key elements; TitleTemplate writes the layer around them.
  const char* IntroKeys;   // the text's keys in the intro
  const char* CreditKeys;  // ... in the credit
  const char* Over;        // layers over the text in the intro ("" for none)
  const char* CreditOver;  // ... in the credit
  // When set, the file gets a slot for the whole length and the text moves down to y = 540, below
  // the photo.
  bool Photo;              // the background holds a photo slot
};

// Writes either the intro or the credit of a look. Background, font, size and colour are common to
// both; credit selects the name, the sample text, the text's keys and the layers on top.
void TitleTemplate(const TTitleLook& look, bool credit) {
  const std::string name = std::string(look.Name) + (credit ? "_Credit" : "");
  std::ostringstream x;
  x << "<template version=\"1\" name=\"" << name << "\" duration=\"" << Num(look.Seconds) << "\">\n";
  if (look.Photo) x << "  <slot start=\"0\" stop=\"" << Num(look.Seconds) << "\"/>\n";
  // The order is background, text, covering layers, since later layers lie on top. Curtain depends
  // on it: its two halves have to hide the text.
  x << look.Background << "  <layer type=\"text\" caption=\"1\" text=\"" << (credit ? "The End" : "My Slideshow")
    << "\" font=\"" << look.Font << "\" size=\"" << look.Size << "\" color=\"" << look.Color << "\""
    << (look.Photo ? " y=\"540\"" : "") << ">\n    " << (credit ? look.CreditKeys : look.IntroKeys)
    << "\n  </layer>\n" << (credit ? look.CreditOver : look.Over) << "</template>\n";
  Text("IntroCredit", name + ".swf", x.str());
}

// Each row yields two files. Curtain shows how the covering layers work: two panels 400 wide
// centred at 200 and 600 close off the 800 wide frame. The intro slides them out to -200 and 1000,
// just past the edges, and the credit brings them back. The text itself does not move there, so it
// needs only a single empty key.
const TTitleLook kTitleLooks[] = {
    {"SlideIn", 5, "  <layer type=\"gradient\" color=\"#3E2723\" color2=\"#000000\" angle=\"0\"/>\n", "Sans Bold", 56,
     "#FFE0B2",
     "<key time=\"0\" x=\"-300\" ease=\"ease-in-out\"/><key time=\"1.2\" x=\"400\"/><key time=\"4\" opacity=\"1\" "
     "ease=\"ease-in-out\"/><key time=\"100%\" opacity=\"0\"/>",
     "<key time=\"0\" x=\"1100\" ease=\"ease-in-out\"/><key time=\"1.2\" x=\"400\"/>", "", "", false},
    {"ZoomBurst", 5, "  <layer type=\"solid\" color=\"#0B0B2A\"/>\n", "Sans Bold", 60, "#FFFFFF",
     "<key time=\"0\" scale=\"3\" opacity=\"0\" ease=\"ease-in-out\"/><key time=\"1\" scale=\"1\" opacity=\"1\"/>"
     "<key time=\"4\" ease=\"ease-in-out\"/><key time=\"100%\" opacity=\"0\"/>",
     "<key time=\"0\" scale=\"0.3\" opacity=\"0\" ease=\"ease-in-out\"/><key time=\"1.2\" scale=\"1\" opacity=\"1\"/>",
     "", "", false},
    {"Sunrise", 6,
     "  <layer type=\"gradient\" color=\"#FFB300\" color2=\"#4A148C\" angle=\"90\"/>\n"
     "  <layer type=\"solid\" color=\"#80FFF3E0\" y=\"470\" height=\"4\"/>\n",
     "Serif Bold", 60, "#FFFFFF",
     "<key time=\"0\" y=\"700\" opacity=\"0\" ease=\"ease-in-out\"/><key time=\"2\" y=\"300\" opacity=\"1\"/>"
     "<key time=\"5\" ease=\"ease-in-out\"/><key time=\"100%\" opacity=\"0\"/>",
     "<key time=\"0\" y=\"300\" ease=\"ease-in-out\"/><key time=\"4\" opacity=\"1\" ease=\"ease-in-out\"/>"
     "<key time=\"100%\" y=\"420\" opacity=\"0\"/>",
     "", "", false},
    {"SpinIn", 5, "  <layer type=\"gradient\" color=\"#004D40\" color2=\"#000000\" angle=\"90\"/>\n", "Sans Bold", 56,
     "#A7FFEB",
     "<key time=\"0\" rotation=\"-360\" scale=\"0\" ease=\"ease-in-out\"/><key time=\"1.5\" rotation=\"0\" scale=\"1\"/>"
     "<key time=\"4\" opacity=\"1\" ease=\"ease-in-out\"/><key time=\"100%\" opacity=\"0\"/>",
     "<key time=\"0\" ease=\"ease-in-out\"/><key time=\"3.5\" rotation=\"0\" scale=\"1\" ease=\"ease-in-out\"/>"
     "<key time=\"100%\" rotation=\"360\" scale=\"0\"/>",
     "", "", false},
    {"Curtain", 6, "  <layer type=\"solid\" color=\"#000000\"/>\n", "Serif Bold", 60, "#FFD54F",
     "<key time=\"0\"/>", "<key time=\"0\"/>",
     "  <layer type=\"solid\" color=\"#8B0000\" x=\"200\" width=\"400\">\n"
     "    <key time=\"0.5\" x=\"200\" ease=\"ease-in-out\"/><key time=\"3\" x=\"-200\"/>\n  </layer>\n"
     "  <layer type=\"solid\" color=\"#8B0000\" x=\"600\" width=\"400\">\n"
     "    <key time=\"0.5\" x=\"600\" ease=\"ease-in-out\"/><key time=\"3\" x=\"1000\"/>\n  </layer>\n",
     "  <layer type=\"solid\" color=\"#8B0000\" x=\"-200\" width=\"400\">\n"
     "    <key time=\"2.5\" x=\"-200\" ease=\"ease-in-out\"/><key time=\"5\" x=\"200\"/>\n  </layer>\n"
     "  <layer type=\"solid\" color=\"#8B0000\" x=\"1000\" width=\"400\">\n"
     "    <key time=\"2.5\" x=\"1000\" ease=\"ease-in-out\"/><key time=\"5\" x=\"600\"/>\n  </layer>\n",
     false},
    {"PhotoFrame", 6,
     "  <layer type=\"gradient\" color=\"#ECEFF1\" color2=\"#90A4AE\" angle=\"90\"/>\n"
     "  <layer type=\"solid\" color=\"#FFFFFF\" y=\"260\" width=\"560\" height=\"420\" rotation=\"-2\"/>\n"
     "  <layer type=\"photo\" slot=\"1\" y=\"260\" width=\"520\" height=\"380\" rotation=\"-2\">\n"
     "    <key time=\"0\" opacity=\"0\" ease=\"ease-in-out\"/><key time=\"1.5\" opacity=\"1\"/>\n  </layer>\n",
     "Serif Italic", 44, "#263238",
     "<key time=\"1\" opacity=\"0\" ease=\"ease-in-out\"/><key time=\"2.5\" opacity=\"1\"/>",
     "<key time=\"1\" opacity=\"0\" ease=\"ease-in-out\"/><key time=\"2.5\" opacity=\"1\"/>", "", "", true},
    {"DropIn", 5, "  <layer type=\"gradient\" color=\"#1A237E\" color2=\"#000000\" angle=\"90\"/>\n", "Sans Bold",
     60, "#FFFFFF",
     "<key time=\"0\" y=\"-60\"/><key time=\"0.8\" y=\"310\" ease=\"ease-in-out\"/><key time=\"1\" y=\"290\" "
     "ease=\"ease-in-out\"/><key time=\"1.2\" y=\"300\"/><key time=\"4\" opacity=\"1\" ease=\"ease-in-out\"/>"
     "<key time=\"100%\" opacity=\"0\"/>",
     "<key time=\"0\" y=\"300\"/><key time=\"3.5\" y=\"300\" ease=\"ease-in-out\"/><key time=\"100%\" y=\"700\"/>",
     "", "", false},
};


// Writes the templates that are spelled out here, then those from kTitleLooks. The table comes
// last, so a row named like one of the templates above it would overwrite that file.
void Templates() {
  // A second copy of the picture Styles writes, as PhotoIntro and its credit look for it under the
  // bare file name.
  Picture("IntroCredit", "Filmstrip.png", 200, 150, Filmstrip);
  // The catalogue's first entry: the title editor's own background instead
  // of a template; shown in the resource panel as a plain title.
  Text("IntroCredit", "Custom.swf",
       "<template version=\"1\" name=\"Custom\" duration=\"4\">\n"
       "  <layer type=\"solid\" color=\"#000000\"/>\n"
       "  <layer type=\"text\" caption=\"1\" text=\"My Slideshow\" font=\"Sans Bold\" size=\"56\">\n"
       "    <key time=\"0\" opacity=\"0\" ease=\"ease-in-out\"/><key time=\"1\" opacity=\"1\"/>\n  </layer>\n"
       "</template>\n");
  // The thin line sits 60 below the title and grows from nothing between 0.5 and 2 seconds,
  // starting a little after the text begins to appear.
  Text("IntroCredit", "TitleFade.swf",
       "<template version=\"1\" name=\"TitleFade\" duration=\"5\">\n"
       "  <layer type=\"gradient\" color=\"#0D1B2A\" color2=\"#1B263B\" angle=\"90\"/>\n"
       "  <layer type=\"text\" caption=\"1\" text=\"My Slideshow\" font=\"Serif Bold\" size=\"64\" y=\"280\">\n"
       "    <key time=\"0\" opacity=\"0\" scale=\"0.9\" ease=\"ease-in-out\"/><key time=\"1.5\" opacity=\"1\" scale=\"1\"/>"
       "<key time=\"4\" ease=\"ease-in-out\"/><key time=\"100%\" opacity=\"0\"/>\n  </layer>\n"
       "  <layer type=\"solid\" color=\"#E0B84C\" y=\"340\" width=\"300\" height=\"3\">\n"
       "    <key time=\"0.5\" scale=\"0\" ease=\"ease-in-out\"/><key time=\"2\" scale=\"1\"/><key time=\"4\"/>"
       "<key time=\"100%\" opacity=\"0\"/>\n  </layer>\n"
       "</template>\n");
  // The photo shrinks from 1.15 to 1 and so does not get smaller than its layer, which would bare
  // the black behind it. The film strip comes last to lie over the photo.
  Text("IntroCredit", "PhotoIntro.swf",
       "<template version=\"1\" name=\"PhotoIntro\" duration=\"6\">\n"
       "  <slot start=\"0\" stop=\"6\"/>\n"
       "  <layer type=\"solid\" color=\"#000000\"/>\n"
       "  <layer type=\"photo\" slot=\"1\">\n"
       "    <key time=\"0\" scale=\"1.15\" opacity=\"0\" ease=\"ease-in-out\"/><key time=\"1.5\" opacity=\"1\"/>"
       "<key time=\"100%\" scale=\"1\"/>\n  </layer>\n"
       "  <layer type=\"image\" src=\"Filmstrip.png\"/>\n"
       "</template>\n");
  // The text travels from y = 700 to -100, both outside the 600 high frame, so it enters and
  // leaves completely: 800 units in 10 seconds.
  Text("IntroCredit", "CreditsRoll.swf",
       "<template version=\"1\" name=\"CreditsRoll\" duration=\"10\">\n"
       "  <layer type=\"solid\" color=\"#000000\"/>\n"
       "  <layer type=\"text\" caption=\"1\" text=\"Thanks for watching\" font=\"Sans\" size=\"36\" y=\"700\">\n"
       "    <key time=\"0\"/><key time=\"100%\" y=\"-100\"/>\n  </layer>\n"
       "</template>\n");
  // Each template's credit: <name>_Credit.swf beside it.
  Text("IntroCredit", "Custom_Credit.swf",
       "<template version=\"1\" name=\"Custom_Credit\" duration=\"4\">\n"
       "  <layer type=\"solid\" color=\"#000000\"/>\n"
       "  <layer type=\"text\" caption=\"1\" text=\"The End\" font=\"Sans Bold\" size=\"56\">\n"
       "    <key time=\"0\" opacity=\"0\" ease=\"ease-in-out\"/><key time=\"1\" opacity=\"1\"/>\n  </layer>\n"
       "</template>\n");
  // The counterpart of TitleFade: the gradient's colours are swapped and the line shrinks away
  // instead of growing.
  Text("IntroCredit", "TitleFade_Credit.swf",
       "<template version=\"1\" name=\"TitleFade_Credit\" duration=\"5\">\n"
       "  <layer type=\"gradient\" color=\"#1B263B\" color2=\"#0D1B2A\" angle=\"90\"/>\n"
       "  <layer type=\"text\" caption=\"1\" text=\"Thanks for watching\" font=\"Serif Bold\" size=\"56\" y=\"280\">\n"
       "    <key time=\"0\" opacity=\"0\" ease=\"ease-in-out\"/><key time=\"1.5\" opacity=\"1\"/>"
       "<key time=\"4\" ease=\"ease-in-out\"/><key time=\"100%\" opacity=\"0\"/>\n  </layer>\n"
       "  <layer type=\"solid\" color=\"#E0B84C\" y=\"340\" width=\"300\" height=\"3\">\n"
       "    <key time=\"0\" scale=\"1\" ease=\"ease-in-out\"/><key time=\"4\"/><key time=\"100%\" scale=\"0\"/>\n"
       "  </layer>\n"
       "</template>\n");
  // Runs PhotoIntro backwards: the photo grows from 1 to 1.15 and is transparent at the end.
  Text("IntroCredit", "PhotoIntro_Credit.swf",
       "<template version=\"1\" name=\"PhotoIntro_Credit\" duration=\"6\">\n"
       "  <slot start=\"0\" stop=\"6\"/>\n"
       "  <layer type=\"solid\" color=\"#000000\"/>\n"
       "  <layer type=\"photo\" slot=\"1\">\n"
       "    <key time=\"0\" scale=\"1\" ease=\"ease-in-out\"/><key time=\"4.5\" opacity=\"1\"/>"
       "<key time=\"100%\" scale=\"1.15\" opacity=\"0\"/>\n  </layer>\n"
       "  <layer type=\"image\" src=\"Filmstrip.png\"/>\n"
       "</template>\n");
  // Apart from its name the same scene as CreditsRoll, so a change to one belongs in the other
  // too.
  Text("IntroCredit", "CreditsRoll_Credit.swf",
       "<template version=\"1\" name=\"CreditsRoll_Credit\" duration=\"10\">\n"
       "  <layer type=\"solid\" color=\"#000000\"/>\n"
       "  <layer type=\"text\" caption=\"1\" text=\"Thanks for watching\" font=\"Sans\" size=\"36\" y=\"700\">\n"
       "    <key time=\"0\"/><key time=\"100%\" y=\"-100\"/>\n  </layer>\n"
       "</template>\n");
  // The background itself fades in over 1.5 seconds, and the text starts at 1, before the black is
  // complete. TheEnd below has the same layers and keys, so edit both together.
  Text("IntroCredit", "TheEnd_Credit.swf",
       "<template version=\"1\" name=\"TheEnd_Credit\" duration=\"5\">\n"
       "  <layer type=\"solid\" color=\"#000000\">\n"
       "    <key time=\"0\" opacity=\"0\" ease=\"ease-in-out\"/><key time=\"1.5\" opacity=\"1\"/>\n  </layer>\n"
       "  <layer type=\"text\" caption=\"1\" text=\"The End\" font=\"Serif Italic\" size=\"72\">\n"
       "    <key time=\"1\" opacity=\"0\" ease=\"ease-in-out\"/><key time=\"2.5\" opacity=\"1\"/>\n  </layer>\n"
       "</template>\n");
  Text("IntroCredit", "TheEnd.swf",
       "<template version=\"1\" name=\"TheEnd\" duration=\"5\">\n"
       "  <layer type=\"solid\" color=\"#000000\">\n"
       "    <key time=\"0\" opacity=\"0\" ease=\"ease-in-out\"/><key time=\"1.5\" opacity=\"1\"/>\n  </layer>\n"
       "  <layer type=\"text\" caption=\"1\" text=\"The End\" font=\"Serif Italic\" size=\"72\">\n"
       "    <key time=\"1\" opacity=\"0\" ease=\"ease-in-out\"/><key time=\"2.5\" opacity=\"1\"/>\n  </layer>\n"
       "</template>\n");
  // Gives 14 files from the 7 looks, the intro before the credit each time.
  for (const TTitleLook& look : kTitleLooks)
    for (bool credit : {false, true}) TitleTemplate(look, credit);
}

}  // namespace

// Takes the resource folder as its only argument and rewrites the scene set in it. Files are
// overwritten by name and nothing is deleted, so after an entry is renamed or removed its old
// files have to be cleared away by hand.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <source>/data/Resource\n", argv[0]);
    return 2;
  }
  // Has to come first, as everything below builds its paths from it.
  g_root = argv[1];
  // Neither the picture nor the text writer creates folders, so they are made up front. Existing
  // ones are fine; if one cannot be created, the exception is not caught and ends the run.
  for (const char* folder : {"StyleRes", "Effects", "ClipArt", "CaptionEffects", "IntroCredit", "FlashInterface"})
    std::filesystem::create_directories(g_root + "/" + folder);
  // These five do not read each other's output, so their order does not matter.
  Styles();
  ClipArts();
  Effects();
  Captions();
  Templates();
  return 0;
}
