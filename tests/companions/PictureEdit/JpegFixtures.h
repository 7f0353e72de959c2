/*
 * Carries a test picture from a colour function to JPEG bytes and back. Make fills tightly packed
 * rows of three bytes a pixel, top row first; Compress and Decompress share that layout, and
 * WithOrientation touches the byte string without recompressing. Failure shows in the value
 * returned: Compress gives an empty string, Decompress a 0 x 0 picture, so check the size before
 * calling At.
 */
#pragma once
// JPEG fixtures of the picture library's tests: RGB pictures made in the
// test, compressed and decompressed with libjpeg-turbo, an EXIF orientation
// put into a JPEG, and colours compared with a tolerance (JPEG is lossy).
#include <turbojpeg.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace jpegtest {

struct TRgb {
  int r = 0, g = 0, b = 0;
};

struct TPixels {
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
  TRgb At(int x, int y) const {
    // x and y must lie inside the picture. With w = 4, pixel (1, 2) starts at (2 * 4 + 1) * 3 =
    // 27.
    const unsigned char* p = &rgb[std::size_t((y * w + x) * 3)];
    return {p[0], p[1], p[2]};
  }
};

// The limit is strict and holds for each channel alone: by default a difference of 39 passes, 40
// fails.
inline bool Near(TRgb a, TRgb b, int tolerance = 40) {
  return std::abs(a.r - b.r) < tolerance && std::abs(a.g - b.g) < tolerance && std::abs(a.b - b.b) < tolerance;
}

inline TPixels Make(int w, int h, const std::function<TRgb(int x, int y)>& colour) {
  TPixels p{w, h, std::vector<unsigned char>(std::size_t(w * h * 3))};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const TRgb c = colour(x, y);
      unsigned char* d = &p.rgb[std::size_t((y * w + x) * 3)];
      d[0] = (unsigned char)c.r, d[1] = (unsigned char)c.g, d[2] = (unsigned char)c.b;
    }
  return p;
}

inline std::string Compress(const TPixels& p, int subsampling = TJSAMP_444) {
  tjhandle h = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  const int rc = tjCompress2(h, p.rgb.data(), p.w, 0, p.h, TJPF_RGB, &out, &size, subsampling, 95, 0);
  // Copied before tjFree releases the buffer that libjpeg-turbo allocated.
  std::string bytes = rc == 0 ? std::string(reinterpret_cast<char*>(out), size) : std::string();
  tjFree(out);
  tjDestroy(h);
  return bytes;
}

inline TPixels Decompress(const std::string& bytes) {
  TPixels p;
  tjhandle h = tjInitDecompress();
  int sub = 0, space = 0;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  if (tjDecompressHeader3(h, data, bytes.size(), &p.w, &p.h, &sub, &space) == 0) {
    p.rgb.resize(std::size_t(p.w * p.h * 3));
    if (tjDecompress2(h, data, bytes.size(), p.rgb.data(), p.w, 0, p.h, TJPF_RGB, 0) != 0) p = TPixels{};
  }
  tjDestroy(h);
  return p;
}

// An APP1 segment recording EXIF orientation o, put right after the start marker.
inline std::string WithOrientation(const std::string& jpeg, int o) {
  // The explicit lengths keep the zero bytes, at which a plain C string would end.
  const std::string tiff = std::string("II*\0\x08\0\0\0", 8) + std::string("\x01\0", 2) +
                           std::string("\x12\x01\x03\0\x01\0\0\0", 8) + std::string(1, char(o)) +
                           std::string("\0\0\0", 3) + std::string("\0\0\0\0", 4);
  const std::string body = std::string("Exif\0\0", 6) + tiff;
  // The length counts its own two bytes: 32 of body give 34, stored high byte first as 0x00 0x22.
  const std::size_t len = body.size() + 2;
  return jpeg.substr(0, 2) + "\xFF\xE1" + std::string(1, char(len >> 8)) + std::string(1, char(len & 0xFF)) + body +
         jpeg.substr(2);
}

}  // namespace jpegtest
