#pragma once
// Pictures encoded straight into memory by the reference libraries (libjpeg,
// libpng), row by row, for the tests and benchmarks that need files our own
// encoders do not write (progressive or 4:4:4 JPEGs, interlaced PNGs) or
// pictures too large to hold whole while they are written. Header only: the
// benchmarks include it too. Any thread; no state.
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

namespace encoded {

using Bytes = std::vector<std::uint8_t>;
// Fills row y: width pixels of three (RGB) or four (RGBA) bytes each. Rows
// are asked for in order, once per interlace pass.
using TRowFill = std::function<void(int y, std::uint8_t* row)>;

struct TJpegOptions {
  bool progressive = false;
  bool fullColour = true;  // colour at full resolution (4:4:4), else halved (4:2:0)
  int quality = 90;
};

inline Bytes EncodeJpeg(int w, int h, const TJpegOptions& options, const TRowFill& fill) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = static_cast<JDIMENSION>(w);
  c.image_height = static_cast<JDIMENSION>(h);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, options.quality, TRUE);
  for (int i = 0; i < 3; ++i) c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
  if (!options.fullColour) c.comp_info[0].h_samp_factor = c.comp_info[0].v_samp_factor = 2;
  if (options.progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  std::vector<JSAMPLE> row(static_cast<size_t>(w) * 3);
  while (c.next_scanline < c.image_height) {
    fill(static_cast<int>(c.next_scanline), row.data());
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

struct TPngOptions {
  bool alpha = false;  // RGBA, else RGB
  bool interlaced = false;
  int compressionLevel = -1;  // -1: the library's default
};

inline Bytes EncodePng(int w, int h, const TPngOptions& options, const TRowFill& fill) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t n) {
        auto* o = static_cast<Bytes*>(png_get_io_ptr(p));
        o->insert(o->end(), data, data + n);
      },
      nullptr);
  if (options.compressionLevel >= 0) png_set_compression_level(png, options.compressionLevel);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
               options.alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
               options.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(static_cast<size_t>(w) * (options.alpha ? 4 : 3));
  const int passes = png_set_interlace_handling(png);
  for (int pass = 0; pass < passes; ++pass)
    for (int y = 0; y < h; ++y) {
      fill(y, row.data());
      png_write_row(png, row.data());
    }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace encoded
