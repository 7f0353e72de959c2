#pragma once
// Honest pictures of the picture size limit, of the kinds that cost their
// decoders the most a pixel: a Paeth-filtered PNG, a 16-bit PNG, a 16-bit
// LZW TIFF, progressive JPEGs (arithmetic coded; 4:4:4 at quality 92, as a
// photo editor exports), 32-bit and 24-bit BMPs, a GIF, and pages in JPEG
// tiles of every size, grey and colour. Each is made in
// memory from a noisy pattern, as grainy as a photo (a smooth picture under
// noise that defeats the compressors' matches), so that its decoding costs
// what a real photo's does. Header only; no state of its own.
#include <gif_lib.h>
#include <png.h>
#include <tiffio.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "CostlyPictures.h"
#include "tests/gdiplus/EncodedPictures.h"

namespace honest {

using costly::Bytes;
using costly::PutLe;

// The pattern: broad gradients and soft blobs, with grain of about a
// twentieth of the range in every sample (of 16 bits: noise in the low
// byte too, as a camera's raw development leaves it).
class TGrain {
public:
  TGrain(int w, int h) : w_(w), h_(h) {}
  // Sample k (0 red, 1 green, 2 blue) of pixel (x, y), of 16 bits.
  std::uint16_t Sample(int x, int y, int k) {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    const int base = k == 0 ? x * 40000 / w_ + 8000
                     : k == 1 ? y * 30000 / h_ + ((x / 97 + y / 131) % 3) * 6000 + 6000
                              : ((x + y) % 4096) * 8 + 12000;
    const int grain = static_cast<int>(s_ & 0x1FFF) - 0x1000;
    const int v = base + grain;
    return static_cast<std::uint16_t>(v < 0 ? 0 : v > 65535 ? 65535 : v);
  }

private:
  int w_, h_;
  std::uint32_t s_ = 0x9E3779B9u;
};

// A PNG of RGB samples of 8 or 16 bits, every row filtered with Paeth.
inline Bytes Png(int w, int h, int bits) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t n) {
        static_cast<Bytes*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), n);
      },
      nullptr);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_PAETH);
  png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), bits, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const int bytes = bits / 8;
  std::vector<png_byte> row(size_t(w) * 3 * bytes);
  TGrain grain(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x)
      for (int k = 0; k < 3; ++k) {
        const std::uint16_t v = grain.Sample(x, y, k);
        png_byte* at = &row[(size_t(x) * 3 + k) * bytes];
        if (bytes == 2) {
          at[0] = png_byte(v >> 8);
          at[1] = png_byte(v);
        } else {
          at[0] = png_byte(v >> 8);
        }
      }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// A TIFF of 16-bit RGB samples, LZW with the horizontal predictor, in
// strips of 16 rows (as photo editors write one).
inline Bytes Tiff16Lzw(int w, int h) {
  char name[] = "/tmp/lumivo-honest-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) return {};
  close(fd);
  Bytes out;
  if (TIFF* tif = TIFFOpen(name, "w")) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, std::uint32_t(w));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, std::uint32_t(h));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
    std::vector<std::uint16_t> row(size_t(w) * 3);
    TGrain grain(w, h);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x)
        for (int k = 0; k < 3; ++k) row[size_t(x) * 3 + k] = grain.Sample(x, y, k);
      if (TIFFWriteScanline(tif, row.data(), std::uint32_t(y), 0) < 0) break;
    }
    TIFFClose(tif);
    if (std::FILE* f = std::fopen(name, "rb")) {
      char buffer[1 << 16];
      size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
      std::fclose(f);
    }
  }
  std::remove(name);
  return out;
}

// A progressive JPEG, colour at full resolution (4:4:4), Huffman or
// arithmetic coded.
inline Bytes ProgressiveJpeg(int w, int h, int quality, bool arithmetic) {
  TGrain grain(w, h);
  return costly::AsBytes(encoded::EncodeJpeg(w, h, {true, true, quality, false, arithmetic},
                                             [&](int y, std::uint8_t* row) {
                                               for (int x = 0; x < w; ++x)
                                                 for (int k = 0; k < 3; ++k)
                                                   row[x * 3 + k] = std::uint8_t(grain.Sample(x, y, k) >> 8);
                                             }));
}

// A bottom-up BMP of 24 or 32 bits a pixel (32: alpha in the fourth byte).
inline Bytes Bmp(int w, int h, int bits) {
  const size_t stride = (size_t(w) * bits / 8 + 3) & ~size_t(3);
  Bytes b = "BM";
  PutLe(b, std::uint32_t(54 + stride * h), 4);
  PutLe(b, 0, 4);
  PutLe(b, 54, 4);
  PutLe(b, 40, 4);
  PutLe(b, std::uint32_t(w), 4);
  PutLe(b, std::uint32_t(h), 4);
  PutLe(b, 1, 2);
  PutLe(b, std::uint32_t(bits), 2);
  PutLe(b, 0, 4);  // no compression
  PutLe(b, std::uint32_t(stride * h), 4);
  PutLe(b, 2835, 4);
  PutLe(b, 2835, 4);
  PutLe(b, 0, 4);
  PutLe(b, 0, 4);
  const size_t start = b.size();
  b.resize(start + stride * h, '\0');
  TGrain grain(w, h);
  for (int y = 0; y < h; ++y) {
    char* row = b.data() + start + size_t(h - 1 - y) * stride;
    for (int x = 0; x < w; ++x) {
      char* px = row + size_t(x) * bits / 8;
      px[2] = char(grain.Sample(x, y, 0) >> 8);
      px[1] = char(grain.Sample(x, y, 1) >> 8);
      px[0] = char(grain.Sample(x, y, 2) >> 8);
      if (bits == 32) px[3] = char(0xFF);
    }
  }
  return b;
}

// A GIF of one frame, its colours a 6 x 7 x 6 cube of the pattern (every
// pixel a step of the cube, so that its noise reaches the indices).
inline Bytes Gif(int w, int h) {
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(
      &out,
      [](GifFileType* g, const GifByteType* data, int n) {
        static_cast<Bytes*>(g->UserData)->append(reinterpret_cast<const char*>(data), size_t(n));
        return n;
      },
      &error);
  if (!gif) return {};
  GifColorType colours[256] = {};
  for (int i = 0; i < 252; ++i)
    colours[i] = {GifByteType(i / 42 * 51), GifByteType(i / 6 % 7 * 42), GifByteType(i % 6 * 51)};
  ColorMapObject* map = GifMakeMapObject(256, colours);
  EGifPutScreenDesc(gif, w, h, 8, 0, map);
  EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr);
  std::vector<GifPixelType> row(static_cast<size_t>(w));
  TGrain grain(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int r = grain.Sample(x, y, 0) * 6 / 65536, g = grain.Sample(x, y, 1) * 7 / 65536,
                b = grain.Sample(x, y, 2) * 6 / 65536;
      row[size_t(x)] = GifPixelType(r * 42 + g * 6 + b);
    }
    EGifPutLine(gif, row.data(), w);
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

// A page in JPEG tiles of `tile` x `tile` as libtiff's JPEG codec writes
// it (tiffcp -c jpeg:90 -t, an image library's tiled save): grey, or YCbCr
// with the colour halved both ways, each tile a stream of its own.
inline Bytes TiledJpegTiff(int w, int h, int tile, bool grey) {
  TGrain grain(w, h);
  return costly::AsBytes(encoded::TiledJpegTiff(w, h, tile, grey, [&](int y, std::uint8_t* row) {
    for (int x = 0; x < w; ++x)
      for (int k = 0; k < 3; ++k) row[x * 3 + k] = std::uint8_t(grain.Sample(x, y, k) >> 8);
  }));
}

// The pictures, with the pixels each declares.
struct TPicture {
  std::string name;
  std::uint64_t pixels;
  Bytes (*make)();
};

inline const std::vector<TPicture>& Pictures() {
  static const std::vector<TPicture> pictures = {
      {"honest-paeth-8192.png", 8192ull * 8192, [] { return Png(8192, 8192, 8); }},
      {"honest-paeth-9248x6936.png", 9248ull * 6936, [] { return Png(9248, 6936, 8); }},
      {"honest-rgb16-8192.png", 8192ull * 8192, [] { return Png(8192, 8192, 16); }},
      {"honest-rgb16-lzw-8192.tif", 8192ull * 8192, [] { return Tiff16Lzw(8192, 8192); }},
      {"honest-progressive-arith-8192.jpg", 8192ull * 8192, [] { return ProgressiveJpeg(8192, 8192, 92, true); }},
      {"honest-progressive-444-q92-8192.jpg", 8192ull * 8192,
       [] { return ProgressiveJpeg(8192, 8192, 92, false); }},
      {"honest-argb32-8192.bmp", 8192ull * 8192, [] { return Bmp(8192, 8192, 32); }},
      {"honest-rgb24-9248x6936.bmp", 9248ull * 6936, [] { return Bmp(9248, 6936, 24); }},
      {"honest-8192.gif", 8192ull * 8192, [] { return Gif(8192, 8192); }},
      // Pages in JPEG tiles, grey and colour, of every tile size writers
      // use: each tile's decoder is set up anew (grey tiles of 16 x 16 ask
      // the most set-up for the least work).
      {"honest-tiles-16-grey-8000.tif", 8000ull * 8000, [] { return TiledJpegTiff(8000, 8000, 16, true); }},
      {"honest-tiles-16-grey-8000x7800.tif", 8000ull * 7800, [] { return TiledJpegTiff(8000, 7800, 16, true); }},
      {"honest-tiles-16-colour-8000.tif", 8000ull * 8000, [] { return TiledJpegTiff(8000, 8000, 16, false); }},
      {"honest-tiles-32-grey-8192.tif", 8192ull * 8192, [] { return TiledJpegTiff(8192, 8192, 32, true); }},
      {"honest-tiles-32-colour-8192.tif", 8192ull * 8192, [] { return TiledJpegTiff(8192, 8192, 32, false); }},
      {"honest-tiles-64-grey-8192.tif", 8192ull * 8192, [] { return TiledJpegTiff(8192, 8192, 64, true); }},
      {"honest-tiles-64-colour-8192.tif", 8192ull * 8192, [] { return TiledJpegTiff(8192, 8192, 64, false); }},
      {"honest-tiles-256-grey-8192.tif", 8192ull * 8192, [] { return TiledJpegTiff(8192, 8192, 256, true); }},
      {"honest-tiles-256-colour-8192.tif", 8192ull * 8192, [] { return TiledJpegTiff(8192, 8192, 256, false); }},
      {"honest-tiles-512-colour-8192.tif", 8192ull * 8192, [] { return TiledJpegTiff(8192, 8192, 512, false); }},
  };
  return pictures;
}

}  // namespace honest
