#pragma once
// What the bitmap and icon units (CanvasBitmap.cpp, CanvasIcon.cpp) share:
// pixel access on rows of 1, 24 or 32 bits, little-endian field access, and
// DIB decoding. Plain functions without state; any thread. Only the canvas
// units include this.
#include <cstddef>
#include <vector>

#include "platform/vcl/Canvas.h"

namespace vclgraphics {

// A pixel of a row of 1 bit (black or white), 24 bits (B, G, R) or 32 bits
// (B, G, R, A).
struct Rgba {
  Byte r, g, b, a;
};

inline Rgba ReadPixel(const Byte* row, int x, int bits) {
  switch (bits) {
    case 1: {
      bool white = (row[x >> 3] >> (7 - (x & 7))) & 1;
      Byte v = white ? 255 : 0;
      return {v, v, v, 0};
    }
    case 24: return {row[x * 3 + 2], row[x * 3 + 1], row[x * 3], 0};
    default: return {row[x * 4 + 2], row[x * 4 + 1], row[x * 4], row[x * 4 + 3]};
  }
}

inline void WritePixel(Byte* row, int x, int bits, Rgba c) {
  switch (bits) {
    case 1: {
      // The nearer of black and white.
      bool white = c.r + c.g + c.b >= 383;
      Byte m = static_cast<Byte>(0x80 >> (x & 7));
      if (white) row[x >> 3] |= m;
      else row[x >> 3] &= static_cast<Byte>(~m);
      break;
    }
    case 24:
      row[x * 3] = c.b;
      row[x * 3 + 1] = c.g;
      row[x * 3 + 2] = c.r;
      break;
    default:
      row[x * 4] = c.b;
      row[x * 4 + 1] = c.g;
      row[x * 4 + 2] = c.r;
      row[x * 4 + 3] = c.a;
  }
}

// Raises EInvalidGraphic "Bitmap image is not valid".
[[noreturn]] void BadBitmap();

inline DWORD ReadU32(const Byte* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24); }
inline WORD ReadU16(const Byte* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
inline void PutU32(Byte* p, DWORD v) {
  p[0] = v & 0xFF;
  p[1] = (v >> 8) & 0xFF;
  p[2] = (v >> 16) & 0xFF;
  p[3] = (v >> 24) & 0xFF;
}
inline void PutU16(Byte* p, WORD v) {
  p[0] = v & 0xFF;
  p[1] = (v >> 8) & 0xFF;
}

// The decoded picture of a DIB (header, palette and pixel rows) as rows of
// B, G, R, A or 1-bit rows (black and white palette); returns the bits.
struct DecodedDib {
  int width = 0;
  int height = 0;
  int bits = 32;  // 1, 24 or 32
  std::vector<Byte> pixels;  // top-down rows of the output format, 4-byte aligned
  int stride = 0;
};

// info: header start; infoEnd: where the palette/masks may end (start of pixels
// when known); data: pixel rows; dataSize: bytes available there.
DecodedDib DecodeDib(const Byte* info, size_t infoSize, const Byte* data, size_t dataSize, int heightOverride,
                     bool keepAlpha);

}  // namespace vclgraphics
