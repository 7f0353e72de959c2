// The pictures of the project front: the backgrounds of the photo view's
// items and slides (skin images), and the picture an element shows when its
// thumbnail could not be written (Resource/lose.bmp of the program, a
// 24-bit BMP of the thumbnail size beside the skin folders).
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gen_skin.h"

namespace genskin {
namespace {

bool WritePng(cairo_surface_t* surface, const std::string& path) {
  const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok;
}

// A card with a soft edge: the item and slide backgrounds.
bool Card(const std::string& path, int w, int h, Rgb fill, Rgb border, bool filmHoles) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(s);
  Set(cr, kBorder, 0.25);
  RoundRect(cr, 1.5, 2.5, w - 3, h - 3, 6);  // the shadow below the card
  cairo_fill(cr);
  Face(cr, 0.5, 0.5, w - 2, h - 2, 6, fill, border);
  if (filmHoles) {
    Set(cr, kWindow);
    for (int x = 8; x + 6 < w - 6; x += 12) {
      RoundRect(cr, x, 4, 6, 4, 1);
      RoundRect(cr, x, h - 10, 6, 4, 1);
    }
    cairo_fill(cr);
  }
  cairo_destroy(cr);
  return WritePng(s, path);
}

bool ItemBackground(const std::string& dir) {
  return Card(dir + "/PVItemBackground.png", 128, 104, kFace, kBorder, false);
}
bool SlideBackground(const std::string& dir) {
  return Card(dir + "/PVSlideBackground.png", 140, 112, Hex(0x4A5260), Hex(0x30363F), true);
}

void Put16(std::vector<unsigned char>& b, unsigned v) {
  b.push_back(v & 255);
  b.push_back((v >> 8) & 255);
}
void Put32(std::vector<unsigned char>& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// A grey frame with a torn picture: the picture is missing.
bool LosePicture(const std::string& dir) {
  constexpr int w = 120, h = 90;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_t* cr = cairo_create(s);
  Set(cr, kTrack);
  cairo_paint(cr);
  Set(cr, kBorder);
  cairo_set_line_width(cr, 2);
  cairo_rectangle(cr, 1, 1, w - 2, h - 2);
  cairo_stroke(cr);
  // The picture: a sky, a hill and the sun, torn by a zig-zag.
  Face(cr, 30.5, 20.5, 60, 46, 3, kWindow, kInkOff);
  Set(cr, kInkOff);
  cairo_move_to(cr, 33, 63);
  cairo_line_to(cr, 52, 42);
  cairo_line_to(cr, 66, 56);
  cairo_line_to(cr, 74, 48);
  cairo_line_to(cr, 88, 63);
  cairo_close_path(cr);
  cairo_fill(cr);
  cairo_arc(cr, 77, 31, 5, 0, 6.2832);
  cairo_fill(cr);
  Set(cr, kClose);
  cairo_set_line_width(cr, 2.5);
  cairo_move_to(cr, 56, 18);
  for (int i = 0; i < 6; ++i) cairo_line_to(cr, i % 2 ? 56 : 64, 26 + 9 * i);
  cairo_stroke(cr);
  cairo_destroy(cr);
  cairo_surface_flush(s);
  // Bottom-up rows of BGR, each padded to four bytes.
  const int stride = (w * 3 + 3) & ~3;
  std::vector<unsigned char> b;
  b.push_back('B');
  b.push_back('M');
  Put32(b, 54 + stride * h);
  Put32(b, 0);
  Put32(b, 54);
  Put32(b, 40);
  Put32(b, w);
  Put32(b, h);
  Put16(b, 1);
  Put16(b, 24);
  Put32(b, 0);
  Put32(b, stride * h);
  Put32(b, 2835);
  Put32(b, 2835);
  Put32(b, 0);
  Put32(b, 0);
  const unsigned char* data = cairo_image_surface_get_data(s);
  const int srcStride = cairo_image_surface_get_stride(s);
  for (int y = h - 1; y >= 0; --y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * srcStride);
    for (int x = 0; x < w; ++x) {
      b.push_back(row[x] & 255);
      b.push_back((row[x] >> 8) & 255);
      b.push_back((row[x] >> 16) & 255);
    }
    for (int pad = w * 3; pad < stride; ++pad) b.push_back(0);
  }
  cairo_surface_destroy(s);
  const std::string path = dir + "/../../Resource/lose.bmp";
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  return static_cast<bool>(out);
}

const bool kItem = RegisterSkinImage("PVItemBackground.png", &ItemBackground);
const bool kSlide = RegisterSkinImage("PVSlideBackground.png", &SlideBackground);
const bool kLose = RegisterSkinImage("../../Resource/lose.bmp", &LosePicture);

}  // namespace
}  // namespace genskin
