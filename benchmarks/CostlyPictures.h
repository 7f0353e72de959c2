#pragma once
// The costly pictures of the benchmarks: small files that declare large
// pictures, as damaged or hostile files do, and JPEGs of a photo's size
// (progressive ones, whose reduced decode still buffers the whole picture),
// made in memory.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/gdiplus/EncodedPictures.h"

namespace costly {

using Bytes = std::string;

inline Bytes AsBytes(const encoded::Bytes& bytes) { return Bytes(bytes.begin(), bytes.end()); }

inline void PutLe(Bytes& b, std::uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(static_cast<char>(v >> (8 * i)));
}

// Two 1 x 1 frames on an 8192 x 8192 screen, the first restored to the
// screen before it ("restore previous"): 66 bytes.
inline Bytes GifRestorePrevious() {
  Bytes b = "GIF89a";
  PutLe(b, 8192, 2);
  PutLe(b, 8192, 2);
  b += std::string("\x80\x00\x00", 3);               // a global table of two colours
  b += std::string("\xFF\x00\x00\x00\x00\xFF", 6);   // red, blue
  for (int disposal : {3, 1}) {
    b += std::string("\x21\xF9\x04", 3);
    b.push_back(static_cast<char>(disposal << 2));
    b += std::string("\x0A\x00\x00\x00", 4);  // delay 10, no transparency, terminator
    b += std::string("\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00", 10);
    b += std::string("\x02\x02\x44\x01\x00", 5);  // LZW: one pixel of colour 0
  }
  b.push_back(';');
  return b;
}

// A PNG of w x h in one colour (about 195 KB at 8192 x 8192).
inline Bytes FlatPng(int w, int h) {
  return AsBytes(encoded::EncodePng(w, h, {false, false, 9}, [w](int, std::uint8_t* row) {
    std::fill(row, row + static_cast<size_t>(w) * 3, std::uint8_t{0x80});
  }));
}

// An EMF header alone (108 bytes) framing 8000 x 8000 pixels.
inline Bytes EmfHeader() {
  Bytes b;
  auto i32 = [&b](std::int32_t v) { PutLe(b, static_cast<std::uint32_t>(v), 4); };
  i32(1);    // EMR_HEADER
  i32(108);  // its size
  for (int v : {0, 0, 7999, 7999}) i32(v);           // bounds
  for (int v : {0, 0, 800000, 800000}) i32(v);       // frame, 0.01 mm: 8000 px at 25.4 dpi
  i32(0x464D4520);                                   // " EMF"
  i32(0x10000);                                      // version
  i32(108);                                          // bytes
  i32(1);                                            // records
  PutLe(b, 1, 2);                                    // handles
  PutLe(b, 0, 2);                                    // reserved
  i32(0);                                            // description length
  i32(0);                                            // description offset
  i32(0);                                            // palette entries
  for (int v : {254, 254, 254, 254}) i32(v);          // device pixels, millimetres
  while (b.size() < 108) b.push_back('\0');
  return b;
}

// A JPEG of w x h: progressive or sequential, colour at full resolution
// (4:4:4) or halved (4:2:0); flat, or with a photo's texture (large file).
inline Bytes MakeJpeg(int w, int h, bool progressive, bool fullColour, bool textured) {
  std::uint32_t s = 0x9E3779B9u;
  return AsBytes(encoded::EncodeJpeg(w, h, {progressive, fullColour, 85}, [&](int y, std::uint8_t* row) {
    if (!textured) {
      std::fill(row, row + static_cast<size_t>(w) * 3, std::uint8_t{0x60});
      return;
    }
    for (int x = 0; x < w; ++x) {
      s ^= s << 13;
      s ^= s >> 17;
      s ^= s << 5;
      const int noise = static_cast<int>(s & 15);
      row[x * 3] = static_cast<std::uint8_t>(x * 255 / w + noise);
      row[x * 3 + 1] = static_cast<std::uint8_t>(y * 255 / h / 2 + ((x / 64 + y / 64) % 2) * 60 + noise);
      row[x * 3 + 2] = static_cast<std::uint8_t>(128 + noise);
    }
  }));
}

// The start of a BMP (41 bytes) whose height is the most negative number.
inline Bytes BmpMostNegativeHeight() {
  Bytes b = "BM";
  PutLe(b, 41, 4);
  PutLe(b, 0, 4);
  PutLe(b, 54, 4);
  PutLe(b, 40, 4);
  PutLe(b, 64, 4);
  PutLe(b, 0x80000000u, 4);
  PutLe(b, 1, 2);   // planes
  PutLe(b, 24, 2);  // bits a pixel
  b.resize(41, '\0');
  return b;
}

struct Picture {
  std::string name;
  Bytes bytes;
};

// The seven: each costs a reader the most memory or time of its kind.
inline std::vector<Picture> CostlyPictures() {
  return {
      {"restore-previous-8192.gif", GifRestorePrevious()},
      {"flat-8192.png", FlatPng(8192, 8192)},
      {"header-8000.emf", EmfHeader()},
      {"progressive-8192.jpg", MakeJpeg(8192, 8192, true, false, false)},
      {"progressive-444-8000x6000.jpg", MakeJpeg(8000, 6000, true, true, false)},
      {"progressive-444-8192.jpg", MakeJpeg(8192, 8192, true, true, false)},
      {"most-negative-height.bmp", BmpMostNegativeHeight()},
  };
}

}  // namespace costly
