// Writes the shipped DVD menu template library: the picture folders of
// "MenuRes" (frames with an opaque outline around a clear window; previous,
// next and play buttons in several styles with their thumbnail-style
// variants; return and menu buttons; every background for 4:3 (768 x 576)
// and 16:9 (768 x 432), the dynamic ones with a short motion background
// beside their still), the templates of each category with their previews, the template
// settings file naming the factory default, the catalogue entries of the
// templates as installed items (OLRes/QZOfflineRes.xml), and the default
// menu music "Resource/Default.mp3". Everything is drawn or synthesised
// here. Built by the CMake target lumivo_gen_menu_templates (not part of
// "all") and run by hand after a change:
//   lumivo_gen_menu_templates <source>/data
// Every pseudo-random draw comes from a fixed seed, so a second run writes
// the same pictures.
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
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "gen_media_kit.h"

namespace {

namespace fs = std::filesystem;

// Taken from the command line in main before any step runs; At and DrawPicture put it in front of
// their relative paths.
std::string g_data;  // the data folder
// Set by Fail and not cleared again, so one failure anywhere is enough for main to return 1.
bool g_failed = false;

// Reports and records a failure but does not stop the run: the remaining pictures are still
// written. It returns void, so void functions can leave with "return Fail(...)".
void Fail(const std::string& what) {
  std::fprintf(stderr, "gen_menu_templates: %s\n", what.c_str());
  g_failed = true;
}

// Turns a path relative to the data folder into a full one and creates the missing folders above
// it, so writers need no set-up of their own. It is meant for writing; DrawPicture, which only
// reads, joins the path itself.
std::string At(const std::string& rel) {
  const std::string path = g_data + "/" + rel;
  fs::create_directories(fs::path(path).parent_path());
  return path;
}

// A small generator of our own, so that the pictures do not depend on the
// standard library's distributions.
struct TRandom {
  uint32_t state;
  // The multiplication wraps modulo 2^32 and spreads small neighbouring seeds far apart. Seed 7
  // gives 18581050327 mod 2^32 + 1 = 1401181144.
  explicit TRandom(uint32_t seed) : state(seed * 2654435761u + 1) {}
  // A linear congruential step whose modulus is the 32-bit wrap-around, so state must stay a
  // uint32_t. The low 8 bits, the least random ones of such a generator, are dropped; the other 24
  // give a value from 0 up to but not including 1.
  double Next() {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) / double(1u << 24);
  }
};

// ---- Drawing ---------------------------------------------------------------------------------
struct TCanvas {
  // Declared before cr because members are initialised in this order, and the context is created
  // from the surface.
  cairo_surface_t* surface;
  cairo_t* cr;
  int w, h;
  TCanvas(int width, int height)
      : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
        cr(cairo_create(surface)),
        w(width),
        h(height) {}
  // The canvas owns both handles. A pattern made from the surface holds its own reference, so it
  // may outlive the canvas.
  ~TCanvas() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  // A copy would hold the same two handles and destroy them a second time. Deleting it also rules
  // out moving, so canvases are passed by reference.
  TCanvas(const TCanvas&) = delete;
};

// Takes the colour as 0xRRGGBB: 0xF7E08A becomes 247/255, 224/255 and 138/255. It replaces the
// context's source and leaves the path alone, so it may come before or after the path is built,
// but must come before the fill or stroke.
void Rgb(cairo_t* cr, unsigned rgb, double alpha = 1) {
  cairo_set_source_rgba(cr, ((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0, alpha);
}

// Only sets the source; the caller still has to paint or fill. Beyond the two end points cairo
// goes on with the nearest end colour, so a gradient may be shorter than the area it covers.
void LinearFill(cairo_t* cr, double x0, double y0, double x1, double y1, unsigned from, unsigned to) {
  cairo_pattern_t* p = cairo_pattern_create_linear(x0, y0, x1, y1);
  for (auto [at, rgb] : {std::pair{0.0, from}, {1.0, to}})
    cairo_pattern_add_color_stop_rgb(p, at, ((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0,
                                     (rgb & 255) / 255.0);
  cairo_set_source(cr, p);
  // The context took its own reference in cairo_set_source, so only ours is given up here.
  cairo_pattern_destroy(p);
}

// Adds a closed outline to the current path without drawing it; cairo joins the four corner arcs
// with straight lines. r should be at most half the shorter side, or the corners overlap.
void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  // Without a new sub-path the first arc would be joined by a line to whatever point the path
  // ended at, which matters when several shapes are gathered into one fill.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// Ten points 36 degrees apart, starting at the top and alternating between radius r and 0.45 r: i
// = 0 is the upper tip, i = 1 the notch at -54 degrees. It only adds to the path.
void Star(cairo_t* cr, double cx, double cy, double r) {
  for (int i = 0; i < 10; ++i) {
    const double a = -M_PI / 2 + i * M_PI / 5, rr = i % 2 ? r * 0.45 : r;
    if (i == 0) cairo_move_to(cr, cx + rr * std::cos(a), cy + rr * std::sin(a));
    else cairo_line_to(cr, cx + rr * std::cos(a), cy + rr * std::sin(a));
  }
  cairo_close_path(cr);
}

// Two mirrored curves from the lower tip at cy + r to the notch at cy - 0.4 r and back. Like Star,
// it only adds to the path.
void Heart(cairo_t* cr, double cx, double cy, double r) {
  cairo_move_to(cr, cx, cy + r);
  cairo_curve_to(cr, cx - r * 1.6, cy - r * 0.2, cx - r * 0.6, cy - r * 1.3, cx, cy - r * 0.4);
  cairo_curve_to(cr, cx + r * 0.6, cy - r * 1.3, cx + r * 1.6, cy - r * 0.2, cx, cy + r);
  cairo_close_path(cr);
}

// Keeps the alpha channel, which the frames and buttons need when they are laid over a page.
void SavePng(TCanvas& c, const std::string& rel) {
  cairo_surface_flush(c.surface);
  if (cairo_surface_write_to_png(c.surface, At(rel).c_str()) != CAIRO_STATUS_SUCCESS) Fail("cannot write " + rel);
}

// The canvas as RGB rows (its transparent parts over white).
std::vector<unsigned char> RgbRows(TCanvas& c) {
  // Pending drawing has to reach the pixel memory before it is read directly.
  cairo_surface_flush(c.surface);
  // Source rows are stepped by cairo's stride, while the result is packed with no padding: pixel
  // (x, y) starts at (y * w + x) * 3.
  const int stride = cairo_image_surface_get_stride(c.surface);
  const unsigned char* data = cairo_image_surface_get_data(c.surface);
  std::vector<unsigned char> rgb(size_t(c.w) * size_t(c.h) * 3);
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) {
      // An ARGB32 pixel is a 32-bit word in the machine's byte order, so reading it whole and
      // shifting gives alpha in the top byte on any platform.
      const uint32_t p = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
      const unsigned a = p >> 24;
      // Cairo's colours are already multiplied by alpha, so laying them over white only adds the
      // missing 255 - a. Black at alpha 128 gives 0 + 127 = 127. The shifts 16, 8 and 0 pick red,
      // green and blue.
      for (int k = 0; k < 3; ++k)
        rgb[(size_t(y) * size_t(c.w) + size_t(x)) * 3 + size_t(k)] =
            (unsigned char)std::min(255u, ((p >> (16 - 8 * k)) & 255) + (255 - a));
    }
  return rgb;
}

void SaveJpeg(TCanvas& c, const std::string& rel, int quality) {
  const std::vector<unsigned char> rgb = RgbRows(c);
  FILE* out = std::fopen(At(rel).c_str(), "wb");
  if (!out) return Fail("cannot write " + rel);
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  // The standard handler prints a fatal libjpeg error and exits the process, so such errors do not
  // come back through Fail.
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, out);
  info.image_width = JDIMENSION(c.w);
  info.image_height = JDIMENSION(c.h);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so that has to be set first, and the quality and coding
  // choices have to follow or they would be overwritten.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  // Works out Huffman tables for this very picture instead of using the stock ones: a smaller file
  // for some extra time, with the same pixels.
  info.optimize_coding = TRUE;
  jpeg_start_compress(&info, TRUE);
  // jpeg_write_scanlines advances next_scanline itself, which is what ends the loop.
  while (info.next_scanline < info.image_height) {
    // The library's row type is not const although compression only reads the row, hence the cast.
    JSAMPROW row = const_cast<unsigned char*>(rgb.data() + size_t(info.next_scanline) * size_t(c.w) * 3);
    jpeg_write_scanlines(&info, &row, 1);
  }
  // Writes out what is still buffered, so it must come before the file is closed.
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::fclose(out);
}

void Text(cairo_t* cr, const std::string& text, double x, double y, double size, unsigned rgb, bool serif,
          bool bold) {
  cairo_select_font_face(cr, serif ? "DejaVu Serif" : "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  // y is the top of the first line, not its baseline; the ascent is added below for each line.
  double line = y;
  std::istringstream lines(text);
  // Splits at real newline characters only. The backslash and n of a template title must be turned
  // into one before the call, as Preview does.
  for (std::string part; std::getline(lines, part);) {
    cairo_font_extents_t fe;
    cairo_font_extents(cr, &fe);
    cairo_move_to(cr, x, line + fe.ascent);
    Rgb(cr, rgb);
    cairo_show_text(cr, part.c_str());
    // Advances by the font's own line height, so the spacing follows the size and the face.
    line += fe.height;
  }
}

// ---- Frames ----------------------------------------------------------------------------------
// A frame picture: an opaque outline, a clear window inside, clear outside
// the outline. 240 x 180, stretched over the frame's bounds on the page.
constexpr int FrameW = 240, FrameH = 180;

// Name becomes the PNG's file name and is what a template's Frame field refers to, so renaming a
// style means changing the templates that use it.
struct TFrameStyle {
  const char* Name;
  std::function<void(cairo_t*)> Draw;
};

// The outline between an outer and an inner path, filled with the current source.
void Ring(cairo_t* cr, const std::function<void()>& outer, const std::function<void()>& inner) {
  // With the even-odd rule the area inside both paths counts as outside, so the window stays clear
  // whichever way round the two paths run.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  outer();
  inner();
  cairo_fill(cr);
  // Back to cairo's default, because what a style draws next on this context expects it.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

// Each style starts on a clear canvas. The outermost outline has to be solid: FramedThumbnail
// looks for the first pixel of alpha 128 or more to tell the frame from the space around it.
const TFrameStyle kFrames[] = {
    {"Gold",
     [](cairo_t* cr) {
       LinearFill(cr, 0, 0, FrameW, FrameH, 0xF7E08A, 0x9C7A1E);
       Ring(cr, [&] { RoundedRect(cr, 2, 2, FrameW - 4, FrameH - 4, 10); },
            [&] { cairo_rectangle(cr, 16, 16, FrameW - 32, FrameH - 32); });
       Rgb(cr, 0x5D4A10);
       cairo_set_line_width(cr, 1.5);
       cairo_rectangle(cr, 15.5, 15.5, FrameW - 31, FrameH - 31);
       cairo_stroke(cr);
       Rgb(cr, 0xFFF6C8);
       cairo_set_line_width(cr, 1);
       RoundedRect(cr, 6.5, 6.5, FrameW - 13, FrameH - 13, 7);
       cairo_stroke(cr);
     }},
    {"White",
     [](cairo_t* cr) {
       Rgb(cr, 0xFAFAFA);
       Ring(cr, [&] { cairo_rectangle(cr, 1, 1, FrameW - 2, FrameH - 2); },
            [&] { cairo_rectangle(cr, 14, 14, FrameW - 28, FrameH - 28); });
       Rgb(cr, 0x9E9E9E);
       cairo_set_line_width(cr, 1);
       // A line of width 1 is centred on its path, so the half-pixel offset makes it fill exactly
       // one pixel row or column (1 to 2) instead of blurring over two.
       cairo_rectangle(cr, 1.5, 1.5, FrameW - 3, FrameH - 3);
       cairo_stroke(cr);
       cairo_rectangle(cr, 13.5, 13.5, FrameW - 27, FrameH - 27);
       cairo_stroke(cr);
     }},
    {"Film",
     [](cairo_t* cr) {
       Rgb(cr, 0x1C1C1C);
       Ring(cr, [&] { cairo_rectangle(cr, 0, 0, FrameW, FrameH); },
            [&] { cairo_rectangle(cr, 10, 24, FrameW - 20, FrameH - 48); });
       Rgb(cr, 0xE8E8E8);
       // The holes are painted light, not cut out. x runs 10, 30, ... 210, eleven per edge, and
       // each lies inside the 24-pixel bars the window leaves at the top and bottom.
       for (int x = 10; x + 10 < FrameW; x += 20) {
         RoundedRect(cr, x, 7, 10, 10, 2);
         RoundedRect(cr, x, FrameH - 17, 10, 10, 2);
       }
       cairo_fill(cr);
     }},
    {"Oval",
     [](cairo_t* cr) {
       // Draws a unit circle under a scale: inset 2 gives radii 118 and 88, inset 16 gives 104 and
       // 74, which leaves the ring between them.
       auto ellipse = [&](double inset) {
         cairo_save(cr);
         cairo_translate(cr, FrameW / 2.0, FrameH / 2.0);
         cairo_scale(cr, FrameW / 2.0 - inset, FrameH / 2.0 - inset);
         cairo_new_sub_path(cr);
         cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
         // The path keeps its shape once built, so dropping the scale before the stroke gives the
         // line an even width all round.
         cairo_restore(cr);
       };
       LinearFill(cr, 0, 0, 0, FrameH, 0xF8BBD0, 0xCE93D8);
       Ring(cr, [&] { ellipse(2); }, [&] { ellipse(16); });
       Rgb(cr, 0xFFFFFF, 0.9);
       cairo_set_line_width(cr, 2);
       ellipse(9);
       cairo_stroke(cr);
     }},
    {"Leaf",
     [](cairo_t* cr) {
       LinearFill(cr, 0, 0, FrameW, 0, 0x558B2F, 0x33691E);
       Ring(cr, [&] { RoundedRect(cr, 2, 2, FrameW - 4, FrameH - 4, 26); },
            [&] { RoundedRect(cr, 15, 15, FrameW - 30, FrameH - 30, 16); });
       Rgb(cr, 0xC5E1A5);
       // i % 2 picks the right side and i / 2 the bottom, so 0 to 3 visit the four corners, with
       // the ellipse turned a further 90 degrees at each.
       for (int i = 0; i < 4; ++i) {
         const double x = i % 2 ? FrameW - 14 : 14, y = i / 2 ? FrameH - 14 : 14;
         cairo_save(cr);
         cairo_translate(cr, x, y);
         cairo_rotate(cr, M_PI / 4 + i * M_PI / 2);
         cairo_scale(cr, 1, 0.5);
         cairo_arc(cr, 0, 0, 9, 0, 2 * M_PI);
         cairo_restore(cr);
         cairo_fill(cr);
       }
     }},
    {"Ink",
     [](cairo_t* cr) {
       Rgb(cr, 0x1A2A4A);
       Ring(cr, [&] { cairo_rectangle(cr, 0, 0, FrameW, FrameH); },
            [&] { cairo_rectangle(cr, 7, 7, FrameW - 14, FrameH - 14); });
       Rgb(cr, 0x90A4C8);
       cairo_set_line_width(cr, 1);
       cairo_rectangle(cr, 3.5, 3.5, FrameW - 7, FrameH - 7);
       cairo_stroke(cr);
     }},
    {"Snow",
     [](cairo_t* cr) {
       LinearFill(cr, 0, 0, 0, FrameH, 0xC62828, 0x7F0000);
       Ring(cr, [&] { RoundedRect(cr, 2, 2, FrameW - 4, FrameH - 4, 8); },
            [&] { RoundedRect(cr, 15, 15, FrameW - 30, FrameH - 30, 4); });
       Rgb(cr, 0xFFFFFF);
       // x runs 12, 30, ... 228, thirteen stars along each edge, all gathered into one path and
       // filled together.
       for (int x = 12; x < FrameW - 6; x += 18) {
         Star(cr, x, 8.5, 4);
         Star(cr, x, FrameH - 8.5, 4);
       }
       cairo_fill(cr);
     }},
};

// Has to run before Templates, because the previews read these PNGs back from disk.
void Frames() {
  for (const TFrameStyle& style : kFrames) {
    TCanvas c(FrameW, FrameH);
    style.Draw(c.cr);
    SavePng(c, std::string("MenuRes/Frames/") + style.Name + ".png");
  }
}

// ---- Buttons ---------------------------------------------------------------------------------
enum class TGlyph { Prev, Next, Play };

// Name is the file name shared by the style's pictures in all button folders and the value a
// template's Button field refers to. The three colours are 0xRRGGBB.
struct TButtonStyle {
  const char* Name;
  unsigned Fill, Edge, Glyph;
  int Shape;  // 0 round, 1 pill, 2 square, 3 heart
};

const TButtonStyle kButtons[] = {
    {"Round Blue", 0x1E88E5, 0x0D47A1, 0xFFFFFF, 0}, {"Round Gold", 0xF9C74F, 0x9C7A1E, 0x3E2723, 0},
    {"Pill White", 0xFAFAFA, 0x757575, 0x37474F, 1}, {"Leaf Green", 0x7CB342, 0x33691E, 0xFFFFFF, 1},
    {"Heart Pink", 0xF06292, 0xAD1457, 0xFFFFFF, 3}, {"Square Dark", 0x263238, 0x90A4AE, 0xECEFF1, 2},
};

// r is half the height of the sign. Next and Prev are mirror images made of two triangles; the
// first is closed in its case, the last one by the shared close after the switch.
void Glyph(cairo_t* cr, TGlyph glyph, double cx, double cy, double r) {
  switch (glyph) {
    case TGlyph::Play:
      cairo_move_to(cr, cx - r * 0.55, cy - r);
      cairo_line_to(cr, cx + r, cy);
      cairo_line_to(cr, cx - r * 0.55, cy + r);
      break;
    case TGlyph::Next:
      cairo_move_to(cr, cx - r, cy - r);
      cairo_line_to(cr, cx + r * 0.2, cy);
      cairo_line_to(cr, cx - r, cy + r);
      cairo_close_path(cr);
      // This triangle overlaps the first between cx - 0.1 r and cx + 0.2 r. Both run the same way
      // round, so the default winding rule keeps the overlap filled.
      cairo_move_to(cr, cx - r * 0.1, cy - r);
      cairo_line_to(cr, cx + r, cy);
      cairo_line_to(cr, cx - r * 0.1, cy + r);
      break;
    case TGlyph::Prev:
      cairo_move_to(cr, cx + r, cy - r);
      cairo_line_to(cr, cx - r * 0.2, cy);
      cairo_line_to(cr, cx + r, cy + r);
      cairo_close_path(cr);
      cairo_move_to(cr, cx + r * 0.1, cy - r);
      cairo_line_to(cr, cx - r, cy);
      cairo_line_to(cr, cx + r * 0.1, cy + r);
      break;
  }
  cairo_close_path(cr);
  cairo_fill(cr);
}

// Only adds the path, so the caller can fill it and then stroke the same outline. At 64 x 48 the
// round shape has radius 22 and the pill is 60 x 36 with fully rounded ends of radius 18.
void ButtonShape(cairo_t* cr, int shape, double w, double h) {
  switch (shape) {
    case 0: cairo_arc(cr, w / 2, h / 2, std::min(w, h) / 2 - 2, 0, 2 * M_PI); break;
    case 1: RoundedRect(cr, 2, 6, w - 4, h - 12, (h - 12) / 2); break;
    case 2: RoundedRect(cr, 4, 4, w - 8, h - 8, 4); break;
    // Shape 3, and any other value, ends up here.
    default: Heart(cr, w / 2, h / 2 + 2, h / 2 - 4); break;
  }
}

// A button picture of w x h: the shape with a light top, its edge, the glyph.
void DrawButton(TCanvas& c, const TButtonStyle& style, TGlyph glyph) {
  cairo_t* cr = c.cr;
  ButtonShape(cr, style.Shape, c.w, c.h);
  // Or-ing 0x20 into each channel lightens it without any risk of carrying into the next one:
  // 0x1E88E5 becomes 0x3EA8E5, where the blue already had that bit and stays.
  LinearFill(cr, 0, 0, 0, c.h, style.Fill | 0x202020, style.Fill);
  // Keeps the path for the edge stroke; a plain fill would clear it and the stroke would draw
  // nothing.
  cairo_fill_preserve(cr);
  Rgb(cr, style.Edge);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  Rgb(cr, style.Glyph);
  Glyph(cr, glyph, c.w / 2.0, c.h / 2.0, c.h * 0.2);
}

// Also one of the steps Templates relies on: Preview loads the previous, play and next pictures
// written here.
void Buttons() {
  for (const TButtonStyle& style : kButtons) {
    const std::string file = std::string(style.Name) + ".png";
    // The style's thumbnail in the Button Style tab (80 x 30): its previous,
    // play and next buttons side by side, under the name the three button
    // folders give the style, which is how the tab finds them.
    TCanvas strip(80, 30);
    int cell = 0;
    // The order of the pairs is the order in the strip, so play sits in the middle. The folder
    // names, "PrveBtn" included, are repeated in Preview and have to match there.
    for (auto [glyph, folder] : {std::pair{TGlyph::Prev, "PrveBtn"}, {TGlyph::Play, "PlayBtn"}, {TGlyph::Next, "NextBtn"}}) {
      TCanvas c(64, 48);
      DrawButton(c, style, glyph);
      SavePng(c, std::string("MenuRes/") + folder + "/" + file);
      // Shrinks the 64 x 48 picture to 26 x 19.5. The cells start at x = 1, 27 and 53 and end at
      // 79 of 80, and the pictures sit 5.25 from the top.
      const double scale = 26.0 / 64.0;
      cairo_save(strip.cr);
      cairo_translate(strip.cr, 1 + cell++ * 26.0, (30 - 48 * scale) / 2);
      cairo_scale(strip.cr, scale, scale);
      // Set after the translate and scale, because a source pattern is fixed to the transform in
      // force when it is set.
      cairo_set_source_surface(strip.cr, c.surface, 0, 0);
      cairo_paint(strip.cr);
      cairo_restore(strip.cr);
    }
    SavePng(strip, "MenuRes/BtnThuml/" + file);
    // Return and menu buttons: a rounded plate with an arrow back or three lines.
    TCanvas back(64, 48);
    // A heart style takes the pill for this plate; the other shapes are kept.
    ButtonShape(back.cr, style.Shape == 3 ? 1 : style.Shape, 64, 48);
    Rgb(back.cr, style.Fill);
    cairo_fill(back.cr);
    Rgb(back.cr, style.Glyph);
    cairo_set_line_width(back.cr, 3);
    // Three quarters of a circle, clockwise in cairo's downward y axis, from its left point (23,
    // 26) over the top to the bottom. The triangle that follows sits on that left point as the
    // arrow head.
    cairo_arc(back.cr, 32, 26, 9, -M_PI, M_PI / 2);
    cairo_stroke(back.cr);
    cairo_move_to(back.cr, 18, 26);
    cairo_line_to(back.cr, 23, 19);
    cairo_line_to(back.cr, 28, 26);
    cairo_fill(back.cr);
    SavePng(back, "MenuRes/ReturnBtn/" + file);
    // The pill plate is the same for all styles; only the colours and the file name change.
    TCanvas menu(120, 40);
    RoundedRect(menu.cr, 2, 2, 116, 36, 18);
    LinearFill(menu.cr, 0, 0, 0, 40, style.Fill | 0x202020, style.Fill);
    cairo_fill_preserve(menu.cr);
    Rgb(menu.cr, style.Edge);
    cairo_set_line_width(menu.cr, 2);
    cairo_stroke(menu.cr);
    SavePng(menu, "MenuRes/MenuButtons/" + file);
  }
}

// ---- Backgrounds -----------------------------------------------------------------------------
// Each draws the design over w x h; t (0..1) moves a motion background.
using TBackgroundDraw = void (*)(cairo_t* cr, double w, double h, double t);

// Like the other designs, it works in fractions of w and h, so one function serves 768 x 576, 768
// x 432 and the 757 x 568 preview page. The unnamed last parameter is t, which the still designs
// ignore.
void SimpleBlue(cairo_t* cr, double w, double h, double) {
  LinearFill(cr, 0, 0, 0, h, 0x1565C0, 0x0A2A5C);
  cairo_paint(cr);
  cairo_move_to(cr, w * 0.15, 0);
  cairo_line_to(cr, w * 0.55, 0);
  cairo_line_to(cr, w * 0.3, h);
  // The band leaves the canvas on the left; cairo clips it.
  cairo_line_to(cr, -w * 0.1, h);
  Rgb(cr, 0xFFFFFF, 0.06);
  cairo_fill(cr);
}

void SimpleSlate(cairo_t* cr, double w, double h, double) {
  LinearFill(cr, 0, 0, w, h, 0x546E7A, 0x263238);
  cairo_paint(cr);
  Rgb(cr, 0xFFFFFF, 0.07);
  cairo_set_line_width(cr, 2);
  // Starts at 0.1 h in steps of 0.12 h, which gives eight lines down to 0.94 h, each falling by
  // 0.05 h across the width.
  for (double y = h * 0.1; y < h; y += h * 0.12) {
    cairo_move_to(cr, 0, y);
    cairo_line_to(cr, w, y + h * 0.05);
  }
  cairo_stroke(cr);
}

void NatureMeadow(cairo_t* cr, double w, double h, double) {
  // The gradient ends at 0.6 h; below that its last colour goes on, mostly hidden behind the
  // hills.
  LinearFill(cr, 0, 0, 0, h * 0.6, 0x64B5F6, 0xE3F2FD);
  cairo_paint(cr);
  cairo_arc(cr, w * 0.82, h * 0.16, h * 0.08, 0, 2 * M_PI);
  Rgb(cr, 0xFFF59D);
  cairo_fill(cr);
  const unsigned greens[] = {0x9CCC65, 0x7CB342, 0x558B2F};
  // Hills are painted from the far one (base 0.62 h) to the near one (0.86 h), so each covers the
  // foot of the one behind it.
  for (int i = 0; i < 3; ++i) {
    const double base = h * (0.62 + 0.12 * i);
    cairo_move_to(cr, 0, h);
    // Steps of 8 up to w + 8, so the last point reaches the right edge even when w is no multiple
    // of 8: on the 757-wide page it lies at x = 760.
    for (double x = 0; x <= w + 8; x += 8) cairo_line_to(cr, x, base - h * 0.06 * std::sin(x / w * 5 + i * 2.1));
    cairo_line_to(cr, w, h);
    cairo_close_path(cr);
    Rgb(cr, greens[i]);
    cairo_fill(cr);
  }
}

void NatureOcean(cairo_t* cr, double w, double h, double) {
  LinearFill(cr, 0, 0, 0, h, 0x4DD0E1, 0x006064);
  cairo_paint(cr);
  // Six open wave lines, from 0.35 h to 0.9 h; i also shifts the phase, so that they do not run in
  // parallel.
  for (int i = 0; i < 6; ++i) {
    const double base = h * (0.35 + 0.11 * i);
    cairo_move_to(cr, 0, base);
    for (double x = 0; x <= w + 8; x += 8) cairo_line_to(cr, x, base + h * 0.015 * std::sin(x / w * 14 + i));
    Rgb(cr, 0xFFFFFF, 0.12);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
  }
}

void BabyPastel(cairo_t* cr, double w, double h, double) {
  LinearFill(cr, 0, 0, 0, h, 0xFCE4EC, 0xF8BBD0);
  cairo_paint(cr);
  Rgb(cr, 0xFFFFFF, 0.5);
  // Odd rows are shifted by half the dot spacing. The rows lie at 0.5, 1.5, 2.5 ... tenths of h,
  // so the cast to int that finds the row number stays well away from a rounding edge.
  for (double y = h * 0.05; y < h; y += h * 0.1)
    for (double x = w * 0.04 + (int(y / (h * 0.1)) % 2) * w * 0.04; x < w; x += w * 0.08) {
      // All dots share one path and one fill; without a new sub-path for each, lines would join
      // them and be filled as well.
      cairo_new_sub_path(cr);
      cairo_arc(cr, x, y, h * 0.012, 0, 2 * M_PI);
    }
  cairo_fill(cr);
}

void BabyStars(cairo_t* cr, double w, double h, double) {
  LinearFill(cr, 0, 0, 0, h, 0xBBDEFB, 0xE1F5FE);
  cairo_paint(cr);
  // The generator starts afresh on each call, so the stars take the same relative places in both
  // aspects and in the preview.
  TRandom random(7);
  for (int i = 0; i < 40; ++i) {
    Star(cr, random.Next() * w, random.Next() * h, h * (0.01 + 0.02 * random.Next()));
    // Every third star, starting with the first, is yellow and the rest are white.
    Rgb(cr, i % 3 ? 0xFFFFFF : 0xFFF59D, 0.8);
    cairo_fill(cr);
  }
}

void ProfessionalGrid(cairo_t* cr, double w, double h, double) {
  LinearFill(cr, 0, 0, w, h, 0x1A237E, 0x0D1333);
  cairo_paint(cr);
  Rgb(cr, 0x90CAF9, 0.12);
  cairo_set_line_width(cr, 1);
  // Both directions step by w / 24, which keeps the cells square in either aspect: 32 pixels at a
  // width of 768. The half-pixel offset keeps the thin lines sharp.
  for (double x = 0; x < w; x += w / 24) {
    cairo_move_to(cr, x + 0.5, 0);
    cairo_line_to(cr, x + 0.5, h);
  }
  for (double y = 0; y < h; y += w / 24) {
    cairo_move_to(cr, 0, y + 0.5);
    cairo_line_to(cr, w, y + 0.5);
  }
  cairo_stroke(cr);
}

void ProfessionalInk(cairo_t* cr, double w, double h, double) {
  LinearFill(cr, 0, 0, 0, h, 0xF5F5F5, 0xD7DCE2);
  cairo_paint(cr);
  cairo_rectangle(cr, 0, 0, w * 0.06, h);
  Rgb(cr, 0x1A2A4A);
  cairo_fill(cr);
  cairo_rectangle(cr, w * 0.06, 0, w * 0.01, h);
  Rgb(cr, 0x5C7AA8);
  cairo_fill(cr);
}

void ChristmasSnow(cairo_t* cr, double w, double h, double) {
  LinearFill(cr, 0, 0, 0, h, 0x1B5E20, 0x0B2E10);
  cairo_paint(cr);
  TRandom random(11);
  Rgb(cr, 0xFFFFFF, 0.85);
  for (int i = 0; i < 90; ++i) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, random.Next() * w, random.Next() * h, h * (0.003 + 0.006 * random.Next()), 0, 2 * M_PI);
  }
  cairo_fill(cr);
  cairo_move_to(cr, 0, h);
  // The outline is left open along the bottom, since cairo closes it for the fill.
  for (double x = 0; x <= w + 8; x += 8) cairo_line_to(cr, x, h * 0.9 - h * 0.02 * std::sin(x / w * 6));
  cairo_line_to(cr, w, h);
  Rgb(cr, 0xF5F5F5);
  cairo_fill(cr);
}

void BirthdayCandles(cairo_t* cr, double w, double h, double) {
  LinearFill(cr, 0, 0, 0, h, 0x6A1B9A, 0x311B92);
  cairo_paint(cr);
  TRandom random(5);
  const unsigned colors[] = {0xFFD54F, 0x4FC3F7, 0xF06292, 0xAED581};
  for (int i = 0; i < 70; ++i) {
    cairo_save(cr);
    cairo_translate(cr, random.Next() * w, random.Next() * h);
    cairo_rotate(cr, random.Next() * M_PI);
    // Centred on the origin, so the rotation turns each piece about its own middle and the
    // translation alone decides where it lands.
    cairo_rectangle(cr, -h * 0.008, -h * 0.003, h * 0.016, h * 0.006);
    Rgb(cr, colors[i % 4], 0.9);
    cairo_fill(cr);
    cairo_restore(cr);
  }
}

void WeddingRings(cairo_t* cr, double w, double h, double) {
  LinearFill(cr, 0, 0, 0, h, 0xFFF8E1, 0xF3E5C8);
  cairo_paint(cr);
  cairo_set_line_width(cr, h * 0.012);
  // The centres are 0.045 w apart, less than two radii (0.1 h) in both aspects, so the rings
  // interlock: 34.6 against 57.6 pixels at 768 x 576.
  for (int i = 0; i < 2; ++i) {
    cairo_arc(cr, w * (0.86 + 0.045 * i), h * 0.14, h * 0.05, 0, 2 * M_PI);
    Rgb(cr, 0xC9A227);
    cairo_stroke(cr);
  }
  cairo_rectangle(cr, 0, h * 0.93, w, h * 0.07);
  Rgb(cr, 0xE6D3A3);
  cairo_fill(cr);
}

// The motion background: light bands sweeping across, one cycle over t.
void DynamicWaves(cairo_t* cr, double w, double h, double t) {
  LinearFill(cr, 0, 0, 0, h, 0x0D47A1, 0x002171);
  cairo_paint(cr);
  // t enters only as 2 pi t inside the sine, so t = 1 would give the picture of t = 0 again and
  // the clip can repeat without a jump. Each band fills down to the bottom edge, so the tints add
  // up towards it.
  for (int i = 0; i < 5; ++i) {
    const double base = h * (0.2 + 0.15 * i);
    cairo_move_to(cr, 0, h);
    for (double x = 0; x <= w + 8; x += 8)
      cairo_line_to(cr, x, base + h * 0.05 * std::sin(x / w * 2 * M_PI * 1.5 + 2 * M_PI * t + i * 1.3));
    cairo_line_to(cr, w, h);
    cairo_close_path(cr);
    Rgb(cr, 0x4FC3F7, 0.07 + 0.02 * i);
    cairo_fill(cr);
  }
}

// Soft lights that glow and fade in turn, each swaying on a small circle
// (t moves them, one cycle over 0..1).
void DynamicLights(cairo_t* cr, double w, double h, double t) {
  LinearFill(cr, 0, 0, w, h, 0x212121, 0x3E2723);
  cairo_paint(cr);
  // The same seed for each frame gives each light the same place, size and colour throughout the
  // clip. That needs the same number of draws per light whatever t is; a draw depending on t would
  // make the lights jump about.
  TRandom random(3);
  const unsigned colors[] = {0xFFB300, 0xFF7043, 0xFFF176, 0xF48FB1};
  for (int i = 0; i < 30; ++i) {
    // i / 30 spreads the lights over the cycle. As t only adds whole turns over 0 to 1, sway and
    // glow both return to where they began.
    const double phase = 2 * M_PI * (t + i / 30.0);
    const double x = random.Next() * w + h * 0.02 * std::cos(phase), y = random.Next() * h + h * 0.02 * std::sin(phase);
    const double r = h * (0.03 + 0.07 * random.Next());
    // The bracket runs from 0.1 to 1, so the centre's opacity stays between 0.035 and 0.35 and no
    // light goes out completely.
    const double glow = 0.35 * (0.55 + 0.45 * std::sin(phase + i));
    cairo_pattern_t* p = cairo_pattern_create_radial(x, y, 0, x, y, r);
    const unsigned c = colors[i % 4];
    cairo_pattern_add_color_stop_rgba(p, 0, ((c >> 16) & 255) / 255.0, ((c >> 8) & 255) / 255.0, (c & 255) / 255.0, glow);
    // Fades to the same colour at alpha 0 rather than to black, which keeps the rim from looking
    // dirty.
    cairo_pattern_add_color_stop_rgba(p, 1, ((c >> 16) & 255) / 255.0, ((c >> 8) & 255) / 255.0, (c & 255) / 255.0, 0);
    cairo_set_source(cr, p);
    cairo_arc(cr, x, y, r, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
  }
}

void SimpleSand(cairo_t* cr, double w, double h, double) {
  LinearFill(cr, 0, 0, 0, h, 0xEFE6D8, 0xD9C9AE);
  cairo_paint(cr);
  cairo_rectangle(cr, 0, h * 0.2, w, h * 0.004);
  cairo_rectangle(cr, 0, h * 0.83, w, h * 0.004);
  Rgb(cr, 0x8D6E63, 0.6);
  cairo_fill(cr);
}

void NatureAutumn(cairo_t* cr, double w, double h, double) {
  LinearFill(cr, 0, 0, 0, h, 0xFFCC80, 0xBF360C);
  cairo_paint(cr);
  TRandom random(17);
  const unsigned colors[] = {0xE65100, 0xFFB300, 0x8D3A0F, 0xD84315};
  for (int i = 0; i < 45; ++i) {
    cairo_save(cr);
    cairo_translate(cr, random.Next() * w, random.Next() * h);
    cairo_rotate(cr, random.Next() * M_PI);
    // Turns the unit circle into an ellipse with half axes 0.03 h and 0.013 h; the restore after
    // the arc drops the transform but keeps the path.
    cairo_scale(cr, h * 0.03, h * 0.013);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    Rgb(cr, colors[i % 4], 0.7);
    cairo_fill(cr);
  }
}

void BabyBlocks(cairo_t* cr, double w, double h, double) {
  LinearFill(cr, 0, 0, 0, h, 0xFFFDE7, 0xFFF3C4);
  cairo_paint(cr);
  const unsigned colors[] = {0xEF9A9A, 0x90CAF9, 0xA5D6A7, 0xFFE082};
  for (int i = 0; i < 12; ++i) {
    const double s = h * 0.07, x = w * (0.02 + 0.085 * i);
    RoundedRect(cr, x, h * 0.9, s, s, s * 0.15);
    Rgb(cr, colors[i % 4]);
    cairo_fill(cr);
  }
}

void ProfessionalSteel(cairo_t* cr, double w, double h, double) {
  LinearFill(cr, 0, 0, w, h, 0x37474F, 0x102027);
  cairo_paint(cr);
  cairo_move_to(cr, w * 0.6, 0);
  cairo_line_to(cr, w, 0);
  cairo_line_to(cr, w, h * 0.5);
  cairo_close_path(cr);
  Rgb(cr, 0x4FC3F7, 0.12);
  cairo_fill(cr);
  cairo_rectangle(cr, 0, h * 0.95, w, h * 0.01);
  Rgb(cr, 0x4FC3F7, 0.5);
  cairo_fill(cr);
}

void ChristmasNight(cairo_t* cr, double w, double h, double) {
  LinearFill(cr, 0, 0, 0, h, 0x0D1B3E, 0x1A3A6E);
  cairo_paint(cr);
  TRandom random(23);
  for (int i = 0; i < 50; ++i) {
    // The factor 0.7 keeps the star centres in the upper part of the sky, above most of the trees.
    Star(cr, random.Next() * w, random.Next() * h * 0.7, h * (0.004 + 0.008 * random.Next()));
    Rgb(cr, 0xFFF9C4, 0.9);
    cairo_fill(cr);
  }
  for (int i = 0; i < 3; ++i) {  // fir trees
    const double x = w * (0.08 + 0.1 * i), base = h * 0.98, tall = h * (0.3 - 0.05 * (i % 2));
    cairo_move_to(cr, x, base - tall);
    cairo_line_to(cr, x + tall * 0.35, base);
    cairo_line_to(cr, x - tall * 0.35, base);
    cairo_close_path(cr);
    Rgb(cr, 0x1B5E20);
    cairo_fill(cr);
  }
}

void ChristmasRed(cairo_t* cr, double w, double h, double) {
  LinearFill(cr, 0, 0, 0, h, 0xC62828, 0x7F0000);
  cairo_paint(cr);
  Rgb(cr, 0xFFD54F, 0.35);
  cairo_set_line_width(cr, h * 0.01);
  // Starts well to the left of the canvas so that the slanting strokes also cover its left edge.
  for (double x = -h; x < w; x += h * 0.25) {
    cairo_move_to(cr, x, h);
    cairo_line_to(cr, x + h * 0.25, h * 0.88);
  }
  cairo_stroke(cr);
  for (int i = 0; i < 4; ++i) {  // baubles on strings
    const double x = w * (0.7 + 0.08 * i), y = h * (0.1 + 0.05 * (i % 2));
    cairo_move_to(cr, x, 0);
    cairo_line_to(cr, x, y);
    Rgb(cr, 0xFFD54F);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    // The centre lies one radius below the string's end, so the bauble hangs from it.
    cairo_arc(cr, x, y + h * 0.025, h * 0.025, 0, 2 * M_PI);
    Rgb(cr, i % 2 ? 0xFFD54F : 0xFFFFFF);
    cairo_fill(cr);
  }
}

void BirthdayBalloons(cairo_t* cr, double w, double h, double) {
  LinearFill(cr, 0, 0, 0, h, 0x81D4FA, 0xE1F5FE);
  cairo_paint(cr);
  const unsigned colors[] = {0xEF5350, 0xFFCA28, 0x66BB6A, 0xAB47BC, 0x42A5F5};
  for (int i = 0; i < 5; ++i) {
    const double x = w * (0.78 + 0.045 * i), y = h * (0.12 + 0.04 * (i % 3));
    cairo_move_to(cr, x, y + h * 0.05);
    // All five strings meet at this one point. They start just below the balloons, whose lower
    // half is 0.048 h high against the 0.05 h used here.
    cairo_line_to(cr, w * 0.86, h * 0.4);
    Rgb(cr, 0x546E7A);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, h * 0.035, h * 0.048);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    Rgb(cr, colors[i]);
    cairo_fill(cr);
  }
}

void BirthdayStripes(cairo_t* cr, double w, double h, double) {
  const unsigned colors[] = {0xFF8A80, 0xFFD180, 0xFFFF8D, 0xB9F6CA, 0x80D8FF};
  // Each stripe is w / 20 wide and its foot lies h to the left of its top, so the loop has to run
  // on to w + h to fill the lower right corner. At 768 x 576 that takes 35 stripes.
  for (int i = 0; i * w / 20 < w + h; ++i) {
    cairo_move_to(cr, i * w / 20 - h, h);
    cairo_line_to(cr, i * w / 20, 0);
    cairo_line_to(cr, (i + 1) * w / 20, 0);
    cairo_line_to(cr, (i + 1) * w / 20 - h, h);
    cairo_close_path(cr);
    Rgb(cr, colors[i % 5]);
    cairo_fill(cr);
  }
  // A veil of 45 % white over the finished stripes turns the strong colours into pastels.
  cairo_rectangle(cr, 0, 0, w, h);
  Rgb(cr, 0xFFFFFF, 0.45);
  cairo_fill(cr);
}

void WeddingLace(cairo_t* cr, double w, double h, double) {
  LinearFill(cr, 0, 0, 0, h, 0xFFFFFF, 0xF1E4E8);
  cairo_paint(cr);
  Rgb(cr, 0xD8B4C0, 0.6);
  cairo_set_line_width(cr, 1.5);
  for (double x = 0; x < w; x += h * 0.06) {
    // One row of circles along the top and one along the bottom, all collected into a single path
    // for the stroke after the loops.
    for (double y : {h * 0.03, h * 0.97}) {
      cairo_new_sub_path(cr);
      cairo_arc(cr, x + h * 0.03, y, h * 0.025, 0, 2 * M_PI);
    }
  }
  cairo_stroke(cr);
}

void WeddingHearts(cairo_t* cr, double w, double h, double) {
  LinearFill(cr, 0, 0, w, h, 0xF8BBD0, 0xFCE4EC);
  cairo_paint(cr);
  TRandom random(29);
  for (int i = 0; i < 24; ++i) {
    Heart(cr, random.Next() * w, random.Next() * h, h * (0.012 + 0.02 * random.Next()));
    Rgb(cr, 0xFFFFFF, 0.55);
    cairo_fill(cr);
  }
}

// A slow drift of glowing dots (t moves them, one cycle over 0..1).
void DynamicDrift(cairo_t* cr, double w, double h, double t) {
  LinearFill(cr, 0, 0, 0, h, 0x311B92, 0x1A0933);
  cairo_paint(cr);
  // Reseeded on each call, as in DynamicLights, so a dot keeps its column, size and starting
  // height from frame to frame.
  TRandom random(31);
  for (int i = 0; i < 40; ++i) {
    const double x = random.Next() * w, y0 = random.Next() * h, r = h * (0.004 + 0.01 * random.Next());
    // The dots rise by one full height per cycle. Adding h keeps the value from going negative,
    // and fmod brings a dot that left at the top back in at the bottom: with h = 576 and t = 0.5,
    // y0 = 100 gives 388 and y0 = 400 gives 688 - 576 = 112.
    const double y = std::fmod(y0 - t * h + h, h);
    cairo_arc(cr, x, y, r, 0, 2 * M_PI);
    Rgb(cr, i % 2 ? 0xB388FF : 0xFFFFFF, 0.6);
    cairo_fill(cr);
  }
}

// ---- Motion backgrounds ----------------------------------------------------------------------
// A short MPEG-4 part 2 video in AVI of the design, looping once.
void EncodeMotion(TBackgroundDraw draw, int w, int h, const std::string& rel) {
  // 75 frames at 25 per second make a clip of three seconds.
  const int fps = 25, frames = 75;
  genmedia::TMediaWriter writer;
  const bool opened = writer.Open(
      At(rel), "avi", AV_CODEC_ID_MPEG4,
      [&](AVCodecContext* c, AVFormatContext* format) {
        c->width = w;
        c->height = h;
        c->time_base = AVRational{1, fps};
        c->framerate = AVRational{fps, 1};
        c->pix_fmt = AV_PIX_FMT_YUV420P;
        // At most one second between key frames, so a player can seek and restart with little
        // decoding.
        c->gop_size = fps;
        c->bit_rate = 300000;
        // Some containers keep the codec's header data once in the file header instead of in the
        // stream, and the encoder has to be told before it is opened.
        if (format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
      },
      AVRational{1, fps});
  if (!opened) return Fail(writer.Error());
  AVFrame* frame = av_frame_alloc();
  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = w;
  frame->height = h;
  // The buffer is sized from the format, width and height set above, so those have to come first.
  av_frame_get_buffer(frame, 0);
  for (int i = 0; i < frames; ++i) {
    TCanvas canvas(w, h);
    // t runs from 0 to 74/75 and does not reach 1; that picture would equal the first one and show
    // as a pause at the loop point.
    draw(canvas.cr, w, h, double(i) / frames);
    const std::vector<unsigned char> rgb = RgbRows(canvas);
    // The encoder may still hold a reference to the buffer of the frame sent before. This gives
    // the frame a buffer of its own in that case, so that the new pixels do not alter the old
    // picture.
    av_frame_make_writable(frame);
    // RGB to YUV 4:2:0 (BT.601, limited range).
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const unsigned char* p = &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
        // The weights add up to 0.859, so black gives 16 and white 16 + 219 = 235, the ends of the
        // limited range.
        frame->data[0][y * frame->linesize[0] + x] =
            (unsigned char)std::lround(16 + 0.257 * p[0] + 0.504 * p[1] + 0.098 * p[2]);
        // The chroma planes are half size in both directions and take the upper left pixel of each
        // 2 x 2 block, without averaging. This counts on even sizes, which both aspects have.
        if (y % 2 == 0 && x % 2 == 0) {
          frame->data[1][(y / 2) * frame->linesize[1] + x / 2] =
              (unsigned char)std::lround(128 - 0.148 * p[0] - 0.291 * p[1] + 0.439 * p[2]);
          frame->data[2][(y / 2) * frame->linesize[2] + x / 2] =
              (unsigned char)std::lround(128 + 0.439 * p[0] - 0.368 * p[1] - 0.071 * p[2]);
        }
      }
    // Counted in the time base of 1/25 second, so the frame number is the time stamp.
    frame->pts = i;
    writer.Send(frame);
  }
  writer.Finish();
  av_frame_free(&frame);
  // The results of the single Send calls are not looked at in the loop; whatever error the writer
  // holds at the end is reported here once.
  if (!writer.Error().empty()) Fail(writer.Error());
}

// ---- Templates -------------------------------------------------------------------------------
struct TTemplate {
  const char* Folder;     // the category folder under MenuRes/Template
  // Also names the background stills, the motion clip and the preview, so it has to be unique in
  // the table.
  const char* Name;       // file name without ".ini"
  // Has to equal the Name of a category in Catalogue exactly, or the template is counted and
  // listed nowhere.
  const char* Catalogue;  // the catalogue category the template is listed in
  const char* Group;      // its group there ("\" for none)
  TBackgroundDraw Draw;
  // When set, Templates also writes an .avi beside each still, so Draw should make use of t.
  bool Motion;
  // A Name from kFrames, without ".png"; the picture has to exist by the time the preview is
  // drawn.
  const char* Frame;
  // A Name from kButtons, without ".png".
  const char* Button;
  // Number of pictures per page; FrameLayout divides by a column count taken from it, so it must
  // be at least 1.
  int Frames;
  // Goes into the settings as it stands, which keeps the value on one line; only Preview turns the
  // mark into a real line break.
  const char* Title;  // "\n" (backslash, n) breaks the line
  unsigned TitleRgb;
  bool Serif;
  int Effect;  // 8 shadow, 16 glow
  unsigned Focus, Press;  // highlight colours (RGB)
};

// The template list shows a name from the first built-in category word
// found anywhere in it ("Balloons" holds "all"): in these names a category
// word stands only as a word of its own.
const TTemplate kTemplates[] = {
    {"Simple", "Simple Blue", "Simple", "\\", SimpleBlue, false, "White", "Round Blue", 4, "My Slideshows", 0xFFFFFF,
     false, 8, 0xFFEB3B, 0xFF5252},
    {"Simple", "Simple Slate", "Simple", "\\", SimpleSlate, false, "Ink", "Square Dark", 6, "Photo Albums", 0xECEFF1,
     false, 0, 0x80DEEA, 0xFF8A65},
    {"Nature", "Nature Meadow", "Nature", "\\", NatureMeadow, false, "Leaf", "Leaf Green", 3, "Out in the Open",
     0x1B5E20, true, 16, 0xFFEB3B, 0xE65100},
    {"Nature", "Nature Ocean", "Nature", "\\", NatureOcean, false, "White", "Round Blue", 2, "By the Sea", 0xFFFFFF,
     true, 8, 0xFFF59D, 0xFF7043},
    {"Baby", "Baby Pastel", "Baby and Kids", "\\", BabyPastel, false, "Oval", "Heart Pink", 4, "Little Wonders",
     0xAD1457, false, 16, 0x7E57C2, 0xD81B60},
    {"Baby", "Baby Stars", "Baby and Kids", "\\", BabyStars, false, "Oval", "Pill White", 2, "Sweet Dreams", 0x1565C0,
     true, 8, 0xFFB300, 0xE53935},
    {"Professional", "Professional Grid", "Professional", "\\", ProfessionalGrid, false, "Ink", "Square Dark", 6,
     "Presentation", 0xE3F2FD, false, 0, 0x4FC3F7, 0xFFB74D},
    {"Professional", "Professional Ink", "Professional", "\\", ProfessionalInk, false, "Film", "Pill White", 3,
     "Project Review", 0x1A2A4A, false, 0, 0x1E88E5, 0xE53935},
    {"Occasions", "Christmas Snow", "Christmas", "Christmas", ChristmasSnow, false, "Snow", "Round Gold", 4,
     "Happy Holidays", 0xFFFFFF, true, 16, 0xFFD54F, 0xEF5350},
    {"Occasions", "Birthday Candles", "Birthday", "Birthday", BirthdayCandles, false, "Gold", "Round Gold", 3,
     "Happy Birthday!", 0xFFD54F, false, 8, 0xFFFFFF, 0xFF4081},
    {"Occasions", "Wedding Rings", "Wedding", "Wedding", WeddingRings, false, "Gold", "Heart Pink", 2,
     "Forever\\nTogether", 0x8D6E1F, true, 0, 0xC9A227, 0xAD1457},
    {"Dynamic", "Dynamic Waves", "Dynamic", "\\", DynamicWaves, true, "White", "Round Blue", 4, "Our Story",
     0xFFFFFF, false, 16, 0xFFEB3B, 0xFF5252},
    {"Dynamic", "Dynamic Lights", "Dynamic", "\\", DynamicLights, true, "Gold", "Round Gold", 6, "Night Lights",
     0xFFE082, true, 8, 0xFFD54F, 0xFF7043},
    {"Simple", "Simple Sand", "Simple", "\\", SimpleSand, false, "Film", "Pill White", 4, "Our Photos", 0x4E342E,
     true, 0, 0x6D4C41, 0xD84315},
    {"Nature", "Nature Autumn", "Nature", "\\", NatureAutumn, false, "Leaf", "Round Gold", 4, "Autumn Days",
     0xFFF8E1, true, 8, 0xFFEB3B, 0x5D4037},
    {"Baby", "Baby Blocks", "Baby and Kids", "\\", BabyBlocks, false, "Oval", "Round Blue", 3, "First Steps",
     0x1565C0, false, 0, 0xEF6C00, 0xD81B60},
    {"Professional", "Professional Steel", "Professional", "\\", ProfessionalSteel, false, "White", "Square Dark",
     4, "Annual Meeting", 0xECEFF1, false, 8, 0x4FC3F7, 0xFFB74D},
    {"Occasions", "Christmas Night", "Christmas", "Christmas", ChristmasNight, false, "Snow", "Round Gold", 3,
     "Silent Night", 0xFFF9C4, true, 16, 0xFFD54F, 0xEF5350},
    {"Occasions", "Christmas Red", "Christmas", "Christmas", ChristmasRed, false, "Gold", "Pill White", 6,
     "Merry Christmas", 0xFFFFFF, true, 8, 0xFFD54F, 0x1B5E20},
    {"Occasions", "Birthday Party", "Birthday", "Birthday", BirthdayBalloons, false, "White", "Round Blue", 4,
     "Party Time", 0x0D47A1, false, 16, 0xEF5350, 0xFFCA28},
    {"Occasions", "Birthday Stripes", "Birthday", "Birthday", BirthdayStripes, false, "Film", "Heart Pink", 6,
     "Another Year", 0x4A148C, false, 0, 0x00897B, 0xFF4081},
    {"Occasions", "Wedding Lace", "Wedding", "Wedding", WeddingLace, false, "Oval", "Pill White", 4, "Our Wedding Day",
     0x880E4F, true, 0, 0xC9A227, 0xAD1457},
    {"Occasions", "Wedding Hearts", "Wedding", "Wedding", WeddingHearts, false, "White", "Heart Pink", 3,
     "Just Married", 0xAD1457, true, 16, 0xFFFFFF, 0x880E4F},
    {"Dynamic", "Dynamic Drift", "Dynamic", "\\", DynamicDrift, true, "Ink", "Square Dark", 4, "Memories",
     0xEDE7F6, false, 16, 0xB388FF, 0xFF4081},
};

// Relative to MenuRes, where the settings file lies. It has to match the Folder and Name of a row
// in kTemplates.
constexpr const char* DefaultTemplate = "Template/Simple/Simple Blue.ini";

// A rectangle in page pixels, on a page of 757 x 568, with x and y at the upper left corner.
struct TBox {
  int x, y, w, h;
};

// The frames of a page of n frames, in rows between the title and the buttons.
std::vector<TBox> FrameLayout(int n) {
  // Up to three frames share one row, four form a 2 x 2 block and more go in rows of three. The
  // row count is rounded up. n must be at least 1, or the division fails.
  const int cols = n <= 3 ? n : n == 4 ? 2 : 3, rows = (n + cols - 1) / cols;
  const int areaX = 50, areaY = 130, areaW = 657, areaH = 330;
  const int gap = 24;
  // The largest cell that fits, gaps taken off. For n = 4 that is 316 x 153; 316 * 3 exceeds 153 *
  // 4, so the height rules and the frame becomes 204 x 153. For n = 6 the cell is 203 x 153 and
  // the width rules, giving 203 x 152.
  int fw = (areaW - gap * (cols - 1)) / cols, fh = (areaH - gap * (rows - 1)) / rows;
  // Keep the frames 4:3.
  if (fw * 3 > fh * 4) fw = fh * 4 / 3;
  else fh = fw * 3 / 4;
  // Measured after the 4:3 correction so that the whole block can be centred in the area. For n =
  // 4 it is 432 x 330, which puts the first frame at (162, 130) and the second at x = 390.
  const int usedW = fw * cols + gap * (cols - 1), usedH = fh * rows + gap * (rows - 1);
  std::vector<TBox> boxes;
  for (int i = 0; i < n; ++i)
    boxes.push_back({areaX + (areaW - usedW) / 2 + (i % cols) * (fw + gap),
                     areaY + (areaH - usedH) / 2 + (i / cols) * (fh + gap), fw, fh});
  return boxes;
}

// Same size as the button pictures, so these are not scaled. The outer two are 60 pixels from the
// page edges, and all three lie below the frame area, which ends at 460.
const TBox kPrev{60, 490, 64, 48}, kPlay{346, 490, 64, 48}, kNext{633, 490, 64, 48};
const TBox kTitle{60, 40, 637, 70}, kRootTitle{60, 200, 637, 90}, kPlayAll{318, 330, 120, 40};

// The order x, y, width, height is used for each "_pos" key: kPrev becomes "60,490,64,48".
std::string Pos(const TBox& b) {
  return std::to_string(b.x) + "," + std::to_string(b.y) + "," + std::to_string(b.w) + "," + std::to_string(b.h);
}

// A platform colour value of an RGB colour: red in the low byte.
unsigned ToColor(unsigned rgb) { return ((rgb & 255) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 255); }

// Builds the keys of one text item, all starting with "text" and the index. The section heading
// and its text_num come from the caller, so the same function serves both the page and the root
// menu.
std::string Label(int index, const TTemplate& t, const TBox& box, int size) {
  std::ostringstream s;
  const std::string k = "text" + std::to_string(index);
  // The shadow and halation keys are written whatever Effect is. The halation is black for a pure
  // white title and white for any other, so it stands out from the letters.
  s << k << "_content=" << t.Title << "\n"
    << k << "_pos=" << Pos(box) << "\n"
    << k << "_font_name=" << (t.Serif ? "DejaVu Serif" : "DejaVu Sans") << "\n"
    << k << "_font_size=" << size << "\n"
    << k << "_font_color=" << ToColor(t.TitleRgb) << "\n"
    << k << "_font_style=1\n"
    << k << "_effect_style=" << t.Effect << "\n"
    << k << "_shadow_color=0\n"
    << k << "_shadow_opaci=128\n"
    << k << "_shadow_offsetx=3\n"
    << k << "_shadow_offsety=3\n"
    << k << "_halation_color=" << ToColor(t.TitleRgb == 0xFFFFFF ? 0x000000 : 0xFFFFFF) << "\n"
    << k << "_halation_value=10\n";
  return s.str();
}

std::string TemplateIni(const TTemplate& t) {
  std::ostringstream s;
  const std::string file = std::string(t.Button) + ".png";
  // Preview and background share a file name but not a folder: the preview lies beside the .ini,
  // the stills under BackGround by aspect. Colours are written in decimal after ToColor, so a
  // focus of 0xFFEB3B becomes 0x3BEBFF and is written as 3927039.
  s << "; " << t.Name << ": a DVD menu template of the shipped library.\n"
    << "[Version]\nVer=1\n"
    << "[Background]\npreview=" << t.Name << ".jpg\nbkgnd_path=" << t.Name << ".jpg\n"
    << "fill_color=clBlack\nbkgnd_color=clBlack\n"
    << "focus_color=" << ToColor(t.Focus) << "\npress_color=" << ToColor(t.Press) << "\n"
    << "width=757\nheight=568\n"
    << "[Items]\ntext_num=1\n" << Label(0, t, kTitle, 30)
    << "[Frame]\nframe_num=" << t.Frames << "\n";
  // The same layout call as in Preview, so the preview shows the frames where the settings place
  // them. It returns as many boxes as frame_num announces.
  const std::vector<TBox> boxes = FrameLayout(t.Frames);
  for (size_t i = 0; i < boxes.size(); ++i)
    s << "frame" << i << "_path=" << t.Frame << ".png\nframe" << i << "_pos=" << Pos(boxes[i]) << "\n";
  // One picture file name serves all buttons here, since each button folder holds a file of that
  // name.
  s << "[Buttons]\n"
    << "privbtn_path=" << file << "\nprivbtn_pos=" << Pos(kPrev) << "\n"
    << "playbtn_path=" << file << "\nplaybtn_pos=" << Pos(kPlay) << "\n"
    << "nextbtn_path=" << file << "\nnextbtn_pos=" << Pos(kNext) << "\n"
    << "[RootMenu]\ntext_num=1\n" << Label(0, t, kRootTitle, 40)
    << "playallbtn_path=" << file << "\nplayallbtn_pos=" << Pos(kPlayAll) << "\n";
  return s.str();
}

// A stand-in thumbnail: a small landscape in the template's colours.
void Thumbnail(cairo_t* cr, const TBox& b, int index) {
  const unsigned skies[] = {0x81D4FA, 0xFFCC80, 0xB39DDB, 0x80CBC4, 0xF48FB1, 0xC5E1A5};
  // The clip keeps the paint inside the box, and the restore lifts it again for whatever is drawn
  // next.
  cairo_save(cr);
  cairo_rectangle(cr, b.x, b.y, b.w, b.h);
  cairo_clip(cr);
  LinearFill(cr, 0, b.y, 0, b.y + b.h, skies[index % 6], 0xFFFFFF);
  cairo_paint(cr);
  cairo_move_to(cr, b.x, b.y + b.h);
  // The index shifts the phase, as it also picks the sky, so neighbouring pictures differ. The
  // hill line stays between 0.58 and 0.82 of the height.
  for (int x = 0; x <= b.w; x += 4) cairo_line_to(cr, b.x + x, b.y + b.h * (0.7 - 0.12 * std::sin(x * 0.05 + index)));
  cairo_line_to(cr, b.x + b.w, b.y + b.h);
  Rgb(cr, 0x689F38);
  cairo_fill(cr);
  cairo_restore(cr);
}

// Loads a picture written earlier in the run and stretches it to fill the box; width and height
// scale separately, so its proportions may change.
void DrawPicture(cairo_t* cr, const std::string& rel, const TBox& b) {
  cairo_surface_t* picture = cairo_image_surface_create_from_png((g_data + "/" + rel).c_str());
  // Cairo hands back an error surface rather than null when the file cannot be read, so the status
  // is what tells, and the destroy at the end is right in both cases.
  if (cairo_surface_status(picture) != CAIRO_STATUS_SUCCESS) {
    Fail("cannot read " + rel);
  } else {
    cairo_save(cr);
    cairo_translate(cr, b.x, b.y);
    cairo_scale(cr, double(b.w) / cairo_image_surface_get_width(picture),
                double(b.h) / cairo_image_surface_get_height(picture));
    // The source must be set after the translate and scale, or the picture would be placed and
    // sized by the old transform.
    cairo_set_source_surface(cr, picture, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
  }
  cairo_surface_destroy(picture);
}

// A framed thumbnail as the page composes it: the thumbnail over the whole
// frame, the frame picture over it, and everything outside the frame
// picture's outer outline made clear (scanning in from each edge up to the
// first pixel of the outline).
void FramedThumbnail(cairo_t* cr, const std::string& frameRel, const TBox& b, int index) {
  // Both canvases have the size of the box, so one offset addresses the same pixel in the outline
  // and in the composite.
  TCanvas frame(b.w, b.h), composite(b.w, b.h);
  DrawPicture(frame.cr, frameRel, {0, 0, b.w, b.h});
  Thumbnail(composite.cr, {0, 0, b.w, b.h}, index);
  cairo_set_source_surface(composite.cr, frame.surface, 0, 0);
  cairo_paint(composite.cr);
  // Needed before the pixel memory is touched directly; the matching mark_dirty below tells cairo
  // that it was changed.
  cairo_surface_flush(frame.surface);
  cairo_surface_flush(composite.surface);
  const int stride = cairo_image_surface_get_stride(frame.surface);
  const unsigned char* outline = cairo_image_surface_get_data(frame.surface);
  unsigned char* pixels = cairo_image_surface_get_data(composite.surface);
  // Walks from an edge pixel inwards, clearing the composite until the frame's alpha reaches 128.
  // The outline is read from the frame alone, because the composite is already opaque everywhere
  // under the thumbnail.
  auto scan = [&](int x0, int y0, int dx, int dy, int steps) {
    for (int i = 0, x = x0, y = y0; i < steps; ++i, x += dx, y += dy) {
      // Byte 3 of a pixel is alpha on little-endian machines.
      if (outline[y * stride + x * 4 + 3] >= 128) return;
      std::fill_n(pixels + y * stride + x * 4, 4, 0);
    }
  };
  // Each scan stops at the middle, so where a line meets no outline the two opposite scans do not
  // clear each other's half.
  for (int y = 0; y < b.h; ++y) {
    scan(0, y, 1, 0, b.w / 2);
    scan(b.w - 1, y, -1, 0, b.w / 2);
  }
  // The columns are scanned as well, to reach outside areas that the row scans did not.
  for (int x = 0; x < b.w; ++x) {
    scan(x, 0, 0, 1, b.h / 2);
    scan(x, b.h - 1, 0, -1, b.h / 2);
  }
  cairo_surface_mark_dirty(composite.surface);
  cairo_set_source_surface(cr, composite.surface, b.x, b.y);
  cairo_paint(cr);
}

// The preview (160 x 120): the page as the designer shows it, with stand-in
// thumbnails; drawn at page size, then scaled down.
void Preview(const TTemplate& t, const std::string& rel) {
  TCanvas page(757, 568);
  cairo_t* cr = page.cr;
  // t = 0, so a motion template's preview shows the clip's first picture.
  t.Draw(cr, 757, 568, 0);
  const std::vector<TBox> boxes = FrameLayout(t.Frames);
  for (size_t i = 0; i < boxes.size(); ++i)
    FramedThumbnail(cr, std::string("MenuRes/Frames/") + t.Frame + ".png", boxes[i], int(i));
  const std::string file = std::string(t.Button) + ".png";
  DrawPicture(cr, "MenuRes/PrveBtn/" + file, kPrev);
  DrawPicture(cr, "MenuRes/PlayBtn/" + file, kPlay);
  DrawPicture(cr, "MenuRes/NextBtn/" + file, kNext);
  std::string title = t.Title;
  // Replaces the two characters backslash and n by one newline. The replacement holds no
  // backslash, so the search is sure to end.
  for (size_t at; (at = title.find("\\n")) != std::string::npos;) title.replace(at, 2, "\n");
  // Drawn first, so that the title covers it; the offset of 3 is the one Label writes. The glow is
  // left out of the preview.
  if (t.Effect & 8) Text(cr, title, kTitle.x + 3, kTitle.y + 3, 40, 0x000000, t.Serif, true);
  Text(cr, title, kTitle.x, kTitle.y, 40, t.TitleRgb, t.Serif, true);
  TCanvas preview(160, 120);
  cairo_scale(preview.cr, 160.0 / 757, 120.0 / 568);
  // Set after the scale, so the whole page shrinks to the preview; the filter below belongs to
  // this source and has to follow it.
  cairo_set_source_surface(preview.cr, page.surface, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(preview.cr), CAIRO_FILTER_BEST);
  cairo_paint(preview.cr);
  SaveJpeg(preview, rel, 85);
}

// Needs the pictures of Frames and Buttons on disk, because Preview loads them.
void Templates() {
  for (const TTemplate& t : kTemplates) {
    const std::string name = t.Name;
    for (auto [aspect, h] : {std::pair{"Aspect43", 576}, {"Aspect169", 432}}) {
      TCanvas c(768, h);
      // The still is the motion clip's picture at t = 0, so going from one to the other shows no
      // change of scene.
      t.Draw(c.cr, 768, h, 0);
      SaveJpeg(c, std::string("MenuRes/BackGround/") + aspect + "/" + name + ".jpg", 80);
      if (t.Motion) EncodeMotion(t.Draw, 768, h, std::string("MenuRes/BackGround/") + aspect + "/" + name + ".avi");
    }
    const std::string folder = std::string("MenuRes/Template/") + t.Folder + "/";
    // Binary mode keeps the line ends as "\n" on any platform, so the files are the same wherever
    // the tool runs.
    std::ofstream(At(folder + name + ".ini"), std::ios::binary) << TemplateIni(t);
    Preview(t, folder + name + ".jpg");
  }
  std::ofstream(At("MenuRes/KVRTemplate.cfg"), std::ios::binary)
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xml>\n  <Version Ver=\"1\"/>\n"
      << "  <CONFIG DEFAULT_TEMPLATE_PATH=\"" << DefaultTemplate << "\"/>\n</xml>\n";
}

// ---- The catalogue ---------------------------------------------------------------------------
std::string Escape(const std::string& s) {
  std::string out;
  for (char ch : s) {
    if (ch == '&') out += "&amp;";
    else if (ch == '<') out += "&lt;";
    else if (ch == '"') out += "&quot;";
    else if (ch == '\'') out += "&apos;";
    else out += ch;
  }
  return out;
}

// A template's item number in the catalogue, kept once given: the first
// thirteen are numbered as the first catalogue listed them (the dynamic two
// first), the later ones by their place in the list.
int CatalogueId(size_t index) {
  // Indexes 11 and 12 get 1001 and 1002, 0 to 10 get 1003 to 1013, and 13 onwards 1014 and up,
  // with no gap or clash. As the number follows from the place in kTemplates, new templates belong
  // at its end; inserting or moving a row would renumber others.
  constexpr size_t FirstDynamic = 11, FirstCatalogue = 13;
  if (index >= FirstCatalogue) return 1001 + int(index);
  if (index >= FirstDynamic) return 1001 + int(index - FirstDynamic);
  return 1003 + int(index);
}

// The shipped templates as installed items: their previews are found
// beside them (a preview file's "_" stands for " " and "-" for "'").
void Catalogue() {
  struct TCategory {
    int TypeId;
    const char* Type;
    const char* Description;
    int Id;
    const char* Name;
  };
  // Rows with the same TypeId have to stay together: a type element is opened and closed by
  // comparing a row with its neighbours, and a scattered type would be written twice.
  const TCategory categories[] = {
      {1, "KVRMenuDynamicTemplate", "Dynamic DVD menu templates", 101, "Dynamic"},
      {2, "KVRMenuStaticTemplate", "Static DVD menu templates", 201, "Simple"},
      {2, "KVRMenuStaticTemplate", "Static DVD menu templates", 202, "Nature"},
      {2, "KVRMenuStaticTemplate", "Static DVD menu templates", 203, "Baby and Kids"},
      {2, "KVRMenuStaticTemplate", "Static DVD menu templates", 204, "Professional"},
      {2, "KVRMenuStaticTemplate", "Static DVD menu templates", 205, "Christmas"},
      {2, "KVRMenuStaticTemplate", "Static DVD menu templates", 206, "Birthday"},
      {2, "KVRMenuStaticTemplate", "Static DVD menu templates", 207, "Wedding"},
  };
  std::ostringstream s;
  s << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<resource>\n";
  for (size_t i = 0; i < std::size(categories); ++i) {
    const TCategory& c = categories[i];
    if (i == 0 || categories[i - 1].TypeId != c.TypeId)
      s << "  <type id=\"" << c.TypeId << "\" name=\"" << c.Type << "\" description=\"" << c.Description
        << "\" category_count=\""
        << std::count_if(std::begin(categories), std::end(categories),
                         [&](const TCategory& other) { return other.TypeId == c.TypeId; })
        << "\">\n";
    // Counted in a pass of its own, since res_count stands in the opening tag before the items.
    int count = 0;
    for (const TTemplate& t : kTemplates) count += std::string(t.Catalogue) == c.Name;
    s << "    <category id=\"" << c.Id << "\" name=\"" << c.Name << "\" res_count=\"" << count << "\">\n";
    for (const TTemplate& t : kTemplates) {
      // Turned into a string so that the text is compared, not the two pointers.
      if (std::string(t.Catalogue) != c.Name) continue;
      // The distance from the start of the table is the index, which works only because t is a
      // reference into it and not a copy.
      const int itemId = CatalogueId(size_t(&t - kTemplates));
      std::string file = t.Name;
      std::replace(file.begin(), file.end(), ' ', '_');
      std::replace(file.begin(), file.end(), '\'', '-');
      s << "      <item id=\"" << itemId << "\" name=\"" << Escape(t.Name) << "\" group_name=\"" << Escape(t.Group)
        << "\" update_time=\"2026-12-01 12:00:00\" attach_extracted=\"True\">\n"
        << "        <preview>menu/preview/" << file << ".jpg</preview>\n"
        << "        <src>menu/template/" << file << ".dat</src>\n"
        << "        <attachment>menu/template/" << file << ".zip</attachment>\n"
        << "      </item>\n";
    }
    s << "    </category>\n";
    // The mirror of the opening test: closes the type after the last row or when the next row has
    // another one.
    if (i + 1 == std::size(categories) || categories[i + 1].TypeId != c.TypeId) s << "  </type>\n";
  }
  s << "</resource>\n";
  std::ofstream(At("OLRes/QZOfflineRes.xml"), std::ios::binary) << s.str();
}

// ---- The default menu music ------------------------------------------------------------------
double Pitch(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// A calm tune: a bell-like melody over slow chords, 44.1 kHz stereo.
std::vector<float> Tune(int rate, double seconds) {
  // MIDI note numbers, one chord per bar: A minor, F, C and G major.
  const int chords[4][3] = {{57, 60, 64}, {53, 57, 60}, {48, 52, 55}, {55, 59, 62}};
  // One note per beat, four to each chord, so melody and harmony come round together after four
  // bars.
  const int melody[16] = {76, 72, 74, 76, 72, 69, 71, 72, 67, 64, 67, 72, 71, 67, 74, 71};
  // At 84 beats a minute a beat lasts about 0.714 s and a bar 2.857 s.
  const double beat = 60.0 / 84, bar = 4 * beat;
  const size_t n = size_t(seconds * rate);
  std::vector<float> out(n * 2);
  for (size_t i = 0; i < n; ++i) {
    const double t = double(i) / rate;
    const int barIndex = int(t / bar) % 4;
    double v = 0;
    for (int note : chords[barIndex]) v += 0.07 * std::sin(2 * M_PI * Pitch(note) * t);
    const int step = int(t / beat) % 16;
    const double inStep = std::fmod(t, beat);
    // Starts at 1 on each beat and falls to about 0.08 by its end, which gives the struck,
    // bell-like sound; the two overtones are added below.
    const double bell = std::exp(-inStep * 3.5);
    const double f = Pitch(melody[step]);
    v += 0.2 * bell * (std::sin(2 * M_PI * f * t) + 0.25 * std::sin(2 * M_PI * 2 * f * t) +
                       0.1 * std::sin(2 * M_PI * 3 * f * t));
    // Rises over the first second and falls over the last two. The voices add up to at most 0.21 +
    // 0.27 = 0.48, so the clamp is only a safeguard.
    const double fade = std::min({1.0, t / 1.0, (seconds - t) / 2.0});
    const float s = float(std::clamp(v * fade, -1.0, 1.0));
    // Even notes are a little louder on the left, odd ones on the right. Samples are interleaved,
    // left first.
    out[2 * i] = s * (step % 2 ? 0.85f : 1.0f);
    out[2 * i + 1] = s * (step % 2 ? 1.0f : 0.85f);
  }
  return out;
}

void DefaultMusic() {
  const int rate = 44100;
  // Eight bars of four beats at the tempo in Tune, about 22.9 s: two full rounds of chords and
  // melody. If the tempo there changes, this length has to change too, or the tune breaks off in
  // mid-round.
  const std::string error = genmedia::EncodeMp3(At("Resource/Default.mp3"), Tune(rate, 8 * 4 * 60.0 / 84), rate, 64000);
  // An empty string means success.
  if (!error.empty()) Fail(error);
}

}  // namespace

int main(int argc, char** argv) {
  // Exit code 2 marks a wrong call, in contrast to 1 for a run in which something failed.
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <source>/data\n", argv[0]);
    return 2;
  }
  g_data = argv[1];
  // Frames and Buttons have to come before Templates, whose previews are put together from their
  // PNGs. Catalogue and DefaultMusic read none of the files written before them.
  Frames();
  Buttons();
  Templates();
  Catalogue();
  DefaultMusic();
  return g_failed ? 1 : 0;
}
