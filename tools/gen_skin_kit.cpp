// The drawing kit and the image registry of the skin generator.
#include "gen_skin.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include <jpeglib.h>

namespace genskin {

void Set(cairo_t* cr, Rgb c, double a) { cairo_set_source_rgba(cr, c.r, c.g, c.b, a); }

// Appends a closed outline to the current path without drawing it, so several shapes can be
// gathered before one stroke or fill. The new sub-path stops the first arc from being joined by a
// line to an earlier current point. The corners run clockwise from the top right, and r should not
// exceed half the shorter side.
void RoundRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// The half-pixel inset puts a 1-wide border on whole pixels: with x 0 and w 32 the outline runs
// from 0.5 to 31.5, so the stroke covers pixels 0 and 31 sharply.
void Face(cairo_t* cr, double x, double y, double w, double h, double r, Rgb fill, Rgb border, double borderWidth) {
  RoundRect(cr, x + 0.5, y + 0.5, w - 1, h - 1, r);
  Set(cr, fill);
  // Keeps the path, which the border stroke below uses again.
  cairo_fill_preserve(cr);
  Set(cr, border);
  cairo_set_line_width(cr, borderWidth);
  cairo_stroke(cr);
}

void VerticalGradient(cairo_t* cr, double x, double y, double w, double h, Rgb top, Rgb bottom) {
  cairo_pattern_t* p = cairo_pattern_create_linear(0, y, 0, y + h);
  cairo_pattern_add_color_stop_rgb(p, 0, top.r, top.g, top.b);
  cairo_pattern_add_color_stop_rgb(p, 1, bottom.r, bottom.g, bottom.b);
  cairo_rectangle(cr, x, y, w, h);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  // The context holds its own reference to the pattern, so this drops only ours.
  cairo_pattern_destroy(p);
}

// The index picks the look as well as the column: face 3 gets a weaker shine and face 4 a border
// twice as wide.
void AccentButtonFaces(cairo_t* cr, double y, const State (&states)[5]) {
  for (int i = 0; i < 5; ++i) {
    Face(cr, i * 32, y, 32, 32, 5, states[i].fill, states[i].border, i == 4 ? 2 : 1);
    cairo_pattern_t* shine = cairo_pattern_create_linear(0, y + 1, 0, y + 16);
    cairo_pattern_add_color_stop_rgba(shine, 0, 1, 1, 1, i == 3 ? 0.10 : 0.22);
    cairo_pattern_add_color_stop_rgba(shine, 1, 1, 1, 1, 0);
    // Inset by 1.5 so the shine stays off a 1-wide border; it covers the upper half, where the
    // white fades to nothing by y + 16.
    RoundRect(cr, i * 32 + 1.5, y + 1.5, 29, 15, 4);
    cairo_set_source(cr, shine);
    cairo_fill(cr);
    cairo_pattern_destroy(shine);
  }
}

void CenteredText(cairo_t* cr, const char* text, double cx, double cy, double size, Rgb ink) {
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t e;
  cairo_text_extents(cr, text, &e);
  Set(cr, ink);
  // Centres the inked box rather than the advance width, which is why the bearings are subtracted.
  // With height 8, y_bearing -8 and cy 16 the baseline lands at 20 and the ink spans 12 to 20.
  cairo_move_to(cr, cx - e.width / 2 - e.x_bearing, cy - e.height / 2 - e.y_bearing);
  cairo_show_text(cr, text);
}

// Calls draw with the top left corner of each cell, four states across and one button per row.
// With top 16, w 28 and h 24, row 2 in state 1 is drawn at (28, 64).
void DrawButtonRows(double top, int w, int h, int rows,
                    const std::function<void(double x, double y, int row, const State& state)>& draw) {
  for (int k = 0; k < rows; ++k)
    for (int s = 0; s < 4; ++s) draw(s * w, top + k * h, k, kButtonStates[s]);
}

// The caller owns the result; the Save functions here destroy it. Clearing uses a context of its
// own, so the CLEAR operator does not carry over into the caller's drawing.
cairo_surface_t* NewSurface(int w, int h) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(s);
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_paint(cr);
  cairo_destroy(cr);
  return s;
}

// Takes over the surface and destroys it on the failure path too. Alpha is dropped, and since the
// colours are premultiplied, fully transparent pixels come out black.
bool SaveJpeg(cairo_surface_t* s, const std::string& path) {
  cairo_surface_flush(s);
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  const int stride = cairo_image_surface_get_stride(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) {
    cairo_surface_destroy(s);
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
  }
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, out);
  c.image_width = JDIMENSION(w);
  c.image_height = JDIMENSION(h);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  // Reads in_color_space, so that must be set first; the quality follows because the defaults
  // would overwrite it.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<unsigned char> row(static_cast<size_t>(w) * 3);
  for (int y = 0; y < h; ++y) {
    const auto* px = reinterpret_cast<const unsigned*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < w; ++x) {
      // Pixels are 32-bit words in native byte order, so shifts find the channels on either
      // endianness: 0xFF3D7BD0 gives 3D, 7B, D0.
      row[x * 3] = (px[x] >> 16) & 255;
      row[x * 3 + 1] = (px[x] >> 8) & 255;
      row[x * 3 + 2] = px[x] & 255;
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  // Writes out what is still buffered, so it has to come before fclose.
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::fclose(out);
  cairo_surface_destroy(s);
  return true;
}

// Destroys the surface whether or not the write succeeds, so callers must not use it afterwards.
bool SavePng(cairo_surface_t* s, const std::string& path) {
  const bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(s);
  if (!ok) std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return ok;
}

bool SaveCursor(cairo_surface_t* s, const std::string& dir, const std::string& name, int hotX, int hotY) {
  const std::string folder = dir + "/../../Cursors";
  std::error_code ec;
  // The error code keeps this from throwing; if the folder cannot be made, the PNG write below
  // fails and reports it.
  std::filesystem::create_directories(folder, ec);
  if (!SavePng(s, folder + "/" + name + ".png")) return false;
  std::ofstream ini(folder + "/" + name + ".ini", std::ios::binary);
  ini << "[Cursor]\nHotSpot=" << hotX << "," << hotY << "\n";
  return static_cast<bool>(ini);
}

// Writes a 24-bit BMP with magenta (255, 0, 255) standing for transparency. Pixels with alpha
// below 128 become the key; the others are blended over the window colour and end up opaque.
bool SaveKeyedBmp(cairo_surface_t* s, const std::string& path) {
  cairo_surface_flush(s);
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  const int stride = cairo_image_surface_get_stride(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  // BMP rows are padded to a multiple of four bytes: 5 pixels need 15 bytes and take 16.
  const int rowBytes = (w * 3 + 3) & ~3;
  std::vector<unsigned char> out(54 + rowBytes * h, 0);
  // Stores the value low byte first, as BMP requires, whatever the host's byte order.
  auto put32 = [&](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = (v >> (8 * i)) & 255;
  };
  out[0] = 'B';
  out[1] = 'M';
  put32(2, static_cast<uint32_t>(out.size()));
  // Pixel data starts after the 14-byte file header and the 40-byte info header. Header fields not
  // set here stay zero from the vector.
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(w));
  put32(22, static_cast<uint32_t>(h));
  out[26] = 1;
  out[28] = 24;
  put32(34, static_cast<uint32_t>(rowBytes * h));
  for (int y = 0; y < h; ++y) {
    // A positive height means the rows are stored bottom up, so y 0 goes last in the file.
    unsigned char* row = &out[54 + (h - 1 - y) * rowBytes];
    for (int x = 0; x < w; ++x) {
      const uint32_t px = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
      const unsigned a = px >> 24;
      unsigned r = 255, g = 0, b = 255;
      if (a >= 128) {
        // Premultiplied: add the window colour behind.
        const unsigned bg[3] = {0xFB, 0xFB, 0xFC};
        // Cannot pass 255, because a premultiplied channel is at most a. Half-transparent red (a
        // 128, channel 128) gives 128 + 251 * 127 / 255 = 253.
        r = ((px >> 16) & 255) + bg[0] * (255 - a) / 255;
        g = ((px >> 8) & 255) + bg[1] * (255 - a) / 255;
        b = (px & 255) + bg[2] * (255 - a) / 255;
        if (r == 255 && g == 0 && b == 255) g = 1;  // never the key by accident
      }
      row[x * 3] = static_cast<unsigned char>(b);
      row[x * 3 + 1] = static_cast<unsigned char>(g);
      row[x * 3 + 2] = static_cast<unsigned char>(r);
    }
  }
  cairo_surface_destroy(s);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
  }
  const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  std::fclose(f);
  return ok;
}

void Glyph(cairo_t* cr, int kind, double cx, double cy, Rgb ink) {
  Set(cr, ink);
  cairo_set_line_width(cr, 1.5);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  switch (kind) {
    case 0:  // restore: two overlapping squares
      cairo_rectangle(cr, cx - 4, cy - 2, 6, 6);
      // Only the top and right edges of the rear square are drawn, since the front one hides the
      // rest.
      cairo_move_to(cr, cx - 2, cy - 4);
      cairo_line_to(cr, cx + 4, cy - 4);
      cairo_line_to(cr, cx + 4, cy + 2);
      break;
    case 1:  // minimise
      cairo_move_to(cr, cx - 4.5, cy + 3.5);
      cairo_line_to(cr, cx + 4.5, cy + 3.5);
      break;
    case 2:  // maximise
      cairo_rectangle(cr, cx - 4.5, cy - 4.5, 9, 9);
      break;
    case 3:  // close
      cairo_move_to(cr, cx - 4, cy - 4);
      cairo_line_to(cr, cx + 4, cy + 4);
      cairo_move_to(cr, cx + 4, cy - 4);
      cairo_line_to(cr, cx - 4, cy + 4);
      break;
  }
  cairo_stroke(cr);
}

void FillBar(cairo_t* cr, double x, double y, double w, double h, Rgb ink) {
  Set(cr, ink);
  cairo_rectangle(cr, x, y, w, h);
  cairo_fill(cr);
}

// Points left (0), right (1), up (2) or, for any other value, down. size is the length of the base
// and the depth is half of it: size 10 gives a base of 10 and a depth of 5, centred on (cx, cy).
void Arrow(cairo_t* cr, int dir, double cx, double cy, double size, Rgb ink) {
  Set(cr, ink);
  const double s = size / 2;
  switch (dir) {
    case 0: cairo_move_to(cr, cx - s / 2, cy); cairo_line_to(cr, cx + s / 2, cy - s); cairo_line_to(cr, cx + s / 2, cy + s); break;
    case 1: cairo_move_to(cr, cx + s / 2, cy); cairo_line_to(cr, cx - s / 2, cy - s); cairo_line_to(cr, cx - s / 2, cy + s); break;
    case 2: cairo_move_to(cr, cx, cy - s / 2); cairo_line_to(cr, cx - s, cy + s / 2); cairo_line_to(cr, cx + s, cy + s / 2); break;
    default: cairo_move_to(cr, cx, cy + s / 2); cairo_line_to(cr, cx - s, cy - s / 2); cairo_line_to(cr, cx + s, cy - s / 2); break;
  }
  cairo_close_path(cr);
  cairo_fill(cr);
}

namespace {
// The map is built on first use, so registrations made by static initialisers in other files work
// in whatever order those run.
std::map<std::string, SkinImageDrawer>& Drawers() {
  static std::map<std::string, SkinImageDrawer> drawers;
  return drawers;
}
}  // namespace

// Returns false for a name already taken, and the first drawer stays. The name is only a key and a
// label for messages; the drawer itself chooses the paths it writes.
bool RegisterSkinImage(const char* file, SkinImageDrawer draw) {
  return Drawers().emplace(file, draw).second;
}

// Runs the drawers in name order and carries on after a failure, so one run reports every image
// that failed.
bool DrawAllSkinImages(const std::string& dir) {
  bool ok = true;
  for (const auto& [file, draw] : Drawers()) {
    if (!draw(dir)) {
      std::fprintf(stderr, "drawing %s failed\n", file.c_str());
      ok = false;
    }
  }
  return ok;
}

}  // namespace genskin
