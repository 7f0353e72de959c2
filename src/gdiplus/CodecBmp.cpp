// BMP (1, 4, 8, 16, 24 and 32 bits; RLE4/RLE8; bit fields; core, info, V4
// and V5 headers; bottom-up and top-down) and ICO (the largest entry, DIB or
// PNG) are read by our own code, and BMP written by it.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "gdiplus/GdiPlusInternal.h"

namespace gdip {

namespace {

// Turns BMP files, icon files and bare DIBs into Pixels, and Pixels into a BMP. Reading takes two
// steps joined by a Dib: ParseHeader checks the header and fills it, then DecodePixels walks the
// rows by it, with Mask extracting channels and DecodeRle unpacking runs. LoadBmp may replace the
// pixel offset between those steps; LoadIcon picks an entry and hands it to the PNG decoder or to
// DecodeDib, which runs both steps. SaveBmp settles depth and palette first, since header sizes
// and offsets follow from them, then writes the rows.
constexpr std::uint32_t BI_RGB_ = 0, BI_RLE8_ = 1, BI_RLE4_ = 2, BI_BITFIELDS_ = 3, BI_ALPHABITFIELDS_ = 6;

// One colour channel of a bit-field pixel: shift is the lowest set bit of the mask, bits the
// length of the run of ones from there. 0x07E0 gives shift 5 and bits 6.
struct Mask {
  std::uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
  explicit Mask(std::uint32_t m = 0) : mask(m) {
    // A zero mask has no set bit for the first loop below to stop at, so it keeps bits at 0 and
    // Get answers 0 for it.
    if (!m) return;
    while (!((m >> shift) & 1)) ++shift;
    while (shift + bits < 32 && ((m >> (shift + bits)) & 1)) ++bits;
  }
  std::uint32_t Get(std::uint32_t v) const {
    if (!mask) return 0;
    std::uint32_t x = (v & mask) >> shift;
    // Wider channels keep their top 8 bits: 1023 in 10 bits becomes 255.
    if (bits >= 8) return x >> (bits - 8);
    // Widen to 8 bits by repeating the pattern.
    std::uint32_t r = 0;
    int have = 0;
    // For 5 bits and x = 19, two rounds give 19 * 32 + 19 = 627 in 10 bits, and dropping 2 leaves
    // 156. Full scale reaches 255, which a plain shift left would miss (31 << 3 is 248).
    while (have < 8) {
      r = (r << bits) | x;
      have += bits;
    }
    return r >> (have - 8);
  }
};

// What ParseHeader learns and DecodePixels relies on. After a successful parse width and height
// are positive, the row order having moved into topDown, and an indexed depth is 1, 4 or 8.
struct Dib {
  int width = 0;
  int height = 0;
  bool topDown = false;
  int bpp = 0;
  std::uint32_t compression = 0;
  std::uint32_t masks[4] = {0, 0, 0, 0};  // R G B A
  std::vector<ARGB> palette;
  float dpiX = 96;
  float dpiY = 96;
  size_t pixelOffset = 0;  // from the start of the header
};

// Reads the header at d, where n counts the bytes from there to the end of the data. `at` moves
// past header, masks and palette in turn, so it ends where the pixels start if nothing else says
// otherwise.
GpStatus ParseHeader(const std::uint8_t* d, size_t n, bool icon, Dib& dib) {
  if (n < 12) return GenericError;
  std::uint32_t hs = Le32(d);
  size_t paletteEntrySize = 4;
  std::uint32_t colorsUsed = 0;
  // The 12-byte core header has 16-bit sizes, no compression or resolution fields, and palette
  // entries of 3 bytes instead of 4.
  if (hs == 12) {
    dib.width = Le16(d + 4);
    dib.height = static_cast<std::int16_t>(Le16(d + 6));
    dib.bpp = Le16(d + 10);
    paletteEntrySize = 3;
  } else if (hs >= 40 && hs <= n) {
    dib.width = static_cast<std::int32_t>(Le32(d + 4));
    dib.height = static_cast<std::int32_t>(Le32(d + 8));
    dib.bpp = Le16(d + 14);
    dib.compression = Le32(d + 16);
    std::int32_t ppmX = static_cast<std::int32_t>(Le32(d + 24)), ppmY = static_cast<std::int32_t>(Le32(d + 28));
    if (ppmX > 0 && ppmY > 0) {
      // Pixels per metre to dots per inch, rounded to hundredths: 2835 gives 72.01.
      dib.dpiX = static_cast<float>(std::round(ppmX * 0.0254 * 100.0) / 100.0);
      dib.dpiY = static_cast<float>(std::round(ppmY * 0.0254 * 100.0) / 100.0);
    }
    colorsUsed = Le32(d + 32);
  } else {
    return GenericError;
  }
  // An icon's header counts the colour rows and the AND mask's rows together, so a 32 x 32 icon
  // says 64.
  if (icon) dib.height /= 2;
  if (dib.height == INT32_MIN) return GenericError;  // no positive height to turn it into
  if (dib.height < 0) {
    dib.topDown = true;
    dib.height = -dib.height;
  }
  if (dib.width <= 0 || dib.height <= 0 || dib.width > 0x8000 * 4 || dib.height > 0x8000 * 4) return GenericError;
  if (GpStatus st = CheckPictureSize(dib.width, dib.height); st != Ok) return st;
  size_t at = hs;
  if (dib.compression == BI_BITFIELDS_ || dib.compression == BI_ALPHABITFIELDS_) {
    int count = dib.compression == BI_ALPHABITFIELDS_ ? 4 : 3;
    // Headers of 52 bytes or more hold the masks inside themselves, from byte 40. With a shorter
    // one they follow the header, and `at` must step over them or the palette and pixels would be
    // read from the wrong place.
    if (hs >= 52) {
      for (int i = 0; i < 3; ++i) dib.masks[i] = Le32(d + 40 + i * 4);
      if (hs >= 56) dib.masks[3] = Le32(d + 52);
    } else {
      if (at + count * 4 > n) return GenericError;
      for (int i = 0; i < count; ++i) dib.masks[i] = Le32(d + at + i * 4);
      at += count * 4;
    }
  }
  if (dib.bpp <= 8) {
    if (dib.bpp != 1 && dib.bpp != 4 && dib.bpp != 8) return GenericError;
    size_t count = colorsUsed ? std::min<std::uint32_t>(colorsUsed, 256) : (1u << dib.bpp);
    // A palette cut off by the end of the data is shortened to its whole entries; DecodePixels
    // copes with indices beyond it.
    if (at + count * paletteEntrySize > n) count = (n - at) / paletteEntrySize;
    dib.palette.resize(count);
    for (size_t i = 0; i < count; ++i) {
      const std::uint8_t* p = d + at + i * paletteEntrySize;
      dib.palette[i] = 0xFF000000u | (static_cast<std::uint32_t>(p[2]) << 16) |
                       (static_cast<std::uint32_t>(p[1]) << 8) | p[0];
    }
    at += count * paletteEntrySize;
  } else if (dib.bpp != 16 && dib.bpp != 24 && dib.bpp != 32) {
    return GenericError;
  }
  if (dib.compression == BI_RLE8_ && dib.bpp != 8) return GenericError;
  if (dib.compression == BI_RLE4_ && dib.bpp != 4) return GenericError;
  if (dib.compression != BI_RGB_ && dib.compression != BI_RLE8_ && dib.compression != BI_RLE4_ &&
      dib.compression != BI_BITFIELDS_ && dib.compression != BI_ALPHABITFIELDS_)
    return NotImplemented;
  dib.pixelOffset = at;
  return Ok;
}

// RLE-compressed indices into rows numbered bottom-up; skipped pixels stay 0.
void DecodeRle(const std::uint8_t* s, size_t n, bool four, int w, int h, std::vector<std::uint8_t>& idx) {
  idx.assign(static_cast<size_t>(w) * h, 0);
  int x = 0, y = 0;
  size_t i = 0;
  auto put = [&](int v) {
    // Runs may go past the right edge: the excess is dropped, not wrapped, while x still advances.
    if (x < w && y < h) idx[static_cast<size_t>(y) * w + x] = static_cast<std::uint8_t>(v);
    ++x;
  };
  while (i + 1 < n && y < h) {
    int count = s[i], value = s[i + 1];
    i += 2;
    // A non-zero count repeats the value. In the 4-bit form its two nibbles alternate, high first:
    // count 3 with 0x12 gives 1, 2, 1.
    if (count > 0) {
      for (int k = 0; k < count; ++k) put(four ? ((k & 1) ? (value & 0x0F) : (value >> 4)) : value);
    } else if (value == 0) {
      x = 0;
      ++y;
    } else if (value == 1) {
      break;
    } else if (value == 2) {
      // Delta: the next two bytes move the position right and on by rows, leaving the pixels
      // between at index 0.
      if (i + 1 >= n) break;
      x += s[i];
      y += s[i + 1];
      i += 2;
    } else {
      // A literal run of `value` pixels, padded to an even number of bytes. Five 4-bit pixels take
      // 3 bytes and a padding byte.
      int bytes = four ? (value + 1) / 2 : value;
      if (i + bytes > n) break;
      for (int k = 0; k < value; ++k) put(four ? ((k & 1) ? (s[i + k / 2] & 0x0F) : (s[i + k / 2] >> 4)) : s[i + k]);
      i += bytes;
      if (bytes & 1) ++i;
    }
  }
}

// Decodes the pixels of a parsed DIB. Icons come out as ARGB with the AND
// mask applied (unless 32-bit colour carries alpha).
GpStatus DecodePixels(const std::uint8_t* d, size_t n, const Dib& dib, bool icon, Pixels& out, PixelFormat& format) {
  const int w = dib.width, h = dib.height;
  // Rows are padded to 4 bytes: 5 pixels of 24 bits fill 15 bytes and take 16.
  const size_t stride = ((static_cast<size_t>(w) * dib.bpp + 31) / 32) * 4;
  const std::uint8_t* bits = d + dib.pixelOffset;
  size_t avail = dib.pixelOffset <= n ? n - dib.pixelOffset : 0;
  bool rle = dib.compression == BI_RLE8_ || dib.compression == BI_RLE4_;
  if (!rle && avail < stride * h) {
    // The last stored row may lack its padding, as that is never read; anything shorter is
    // refused. RLE data has no fixed size, so DecodeRle checks its own bounds.
    if (avail < stride * (h - 1) + (static_cast<size_t>(w) * dib.bpp + 7) / 8) return GenericError;
  }
  auto rowOf = [&](int y) { return dib.topDown ? y : h - 1 - y; };  // file row of image row y

  if (dib.bpp <= 8) {
    Pixels px;
    px.Allocate(w, h, Storage::Indexed);
    px.palette = dib.palette;
    // Guarantees an entry 0, which out-of-range indices are sent to further down.
    if (px.palette.empty()) px.palette.push_back(0xFF000000u);
    if (rle) {
      std::vector<std::uint8_t> idx;
      DecodeRle(bits, avail, dib.compression == BI_RLE4_, w, h, idx);
      for (int y = 0; y < h; ++y)
        std::memcpy(px.index.data() + static_cast<size_t>(y) * w, idx.data() + static_cast<size_t>(rowOf(y)) * w,
                    static_cast<size_t>(w));
    } else {
      for (int y = 0; y < h; ++y) {
        // px is local, so stopping here leaves the caller's `out` untouched.
        if (DecodeStopped()) return StoppedStatus();
        const std::uint8_t* s = bits + stride * rowOf(y);
        std::uint8_t* t = px.index.data() + static_cast<size_t>(y) * w;
        // Packed pixels start at the high end of each byte: at 1 bit, x = 10 is bit 5 of byte 1.
        for (int x = 0; x < w; ++x) {
          if (dib.bpp == 8)
            t[x] = s[x];
          else if (dib.bpp == 4)
            t[x] = (x & 1) ? (s[x >> 1] & 0x0F) : (s[x >> 1] >> 4);
          else
            t[x] = (s[x >> 3] >> (7 - (x & 7))) & 1;
        }
      }
    }
    // A palette may hold fewer colours than the depth can address; with 10 entries at 4 bits,
    // index 12 becomes 0 so that later lookups stay inside the palette.
    for (auto& i : px.index)
      if (i >= px.palette.size()) i = 0;
    format = dib.bpp == 8 ? PixelFormat8bppIndexed : dib.bpp == 4 ? PixelFormat4bppIndexed : PixelFormat1bppIndexed;
    out = std::move(px);
  } else {
    bool fields = dib.compression == BI_BITFIELDS_ || dib.compression == BI_ALPHABITFIELDS_;
    std::uint32_t rm = dib.masks[0], gm = dib.masks[1], bm = dib.masks[2], am = dib.masks[3];
    // Without bit fields the layout is fixed: 5 bits per channel at 16 bits, 8 per channel at 24
    // and 32.
    if (!fields) {
      if (dib.bpp == 16) {
        rm = 0x7C00;
        gm = 0x03E0;
        bm = 0x001F;
      } else {
        rm = 0x00FF0000;
        gm = 0x0000FF00;
        bm = 0x000000FF;
      }
      am = 0;
    }
    bool useAlpha = am != 0;
    if (dib.bpp == 32 && !fields) {
      // 32-bit BI_RGB: the fourth byte is alpha when any pixel sets it.
      for (int y = 0; y < h && !useAlpha; ++y) {
        const std::uint8_t* s = bits + stride * y;
        for (int x = 0; x < w; ++x)
          if (s[x * 4 + 3]) {
            useAlpha = true;
            break;
          }
      }
      // If every fourth byte is zero the picture is taken as opaque; reading those zeros as alpha
      // would make it wholly transparent.
      if (useAlpha) am = 0xFF000000u;
    }
    Mask R(rm), G(gm), B(bm), A(am);
    out.Allocate(w, h, useAlpha ? Storage::Argb : Storage::Rgb);
    for (int y = 0; y < h; ++y) {
      if (DecodeStopped()) return StoppedStatus();
      const std::uint8_t* s = bits + stride * rowOf(y);
      std::uint32_t* t = out.Row(y);
      for (int x = 0; x < w; ++x) {
        std::uint32_t v;
        if (dib.bpp == 16)
          v = Le16(s + x * 2);
        else if (dib.bpp == 24)
          v = s[x * 3] | (s[x * 3 + 1] << 8) | (static_cast<std::uint32_t>(s[x * 3 + 2]) << 16);
        else
          v = Le32(s + x * 4);
        std::uint32_t a = useAlpha ? A.Get(v) : 255;
        t[x] = (a << 24) | (R.Get(v) << 16) | (G.Get(v) << 8) | B.Get(v);
      }
    }
    // The format reports the file's layout, though the pixels are already widened to 8 bits per
    // channel. At 16 bits the green mask alone decides: 0x07E0 is 565, anything else is reported
    // as 555.
    if (dib.bpp == 16)
      format = (gm == 0x07E0) ? PixelFormat16bppRGB565 : PixelFormat16bppRGB555;
    else if (dib.bpp == 24)
      format = PixelFormat24bppRGB;
    else
      format = useAlpha ? PixelFormat32bppARGB : PixelFormat32bppRGB;
  }

  if (icon) {
    // Must be noted before the conversion, which gives every icon ARGB storage and would hide
    // whether the file had alpha of its own.
    bool colourAlpha = out.storage == Storage::Argb;
    Pixels argb = ToArgb(out);
    const size_t maskStride = ((static_cast<size_t>(w) + 31) / 32) * 4;
    const std::uint8_t* mask = bits + stride * h;
    // The mask has 1 bit per pixel in rows padded to 4 bytes, directly after the colour rows. Its
    // place is computed from their fixed size, so RLE icons and ones cut short go without it.
    bool haveMask = !rle && avail >= stride * h + maskStride * h;
    if (!colourAlpha && haveMask) {
      for (int y = 0; y < h; ++y) {
        const std::uint8_t* m = mask + maskStride * rowOf(y);
        std::uint32_t* t = argb.Row(y);
        for (int x = 0; x < w; ++x)
          if ((m[x >> 3] >> (7 - (x & 7))) & 1) t[x] &= 0x00FFFFFFu;
      }
    }
    out = std::move(argb);
    format = PixelFormat32bppARGB;
  }
  return Ok;
}

}  // namespace

// For a DIB without a file header: nothing states where the pixels start, so they are taken to
// follow the palette.
GpStatus DecodeDib(const std::uint8_t* data, size_t size, bool iconMask, Pixels& out, PixelFormat& format) {
  Dib dib;
  GpStatus st = ParseHeader(data, size, iconMask, dib);
  if (st != Ok) return st;
  return DecodePixels(data, size, dib, iconMask, out, format);
}

// `offset` must not lie beyond the end of the data, or the unsigned n would wrap. The 26 bytes
// asked for are the 14 of the file header and the smallest DIB header.
GpStatus LoadBmp(const SharedBytes& data, size_t offset, LoadedImage& out) {
  const std::uint8_t* d = data->data() + offset;
  size_t n = data->size() - offset;
  if (n < 14 + 12) return GenericError;
  std::uint32_t fileSize = Le32(d + 2);
  std::uint32_t offBits = Le32(d + 10);
  Dib dib;
  GpStatus st = ParseHeader(d + 14, n - 14, false, dib);
  if (st != Ok) return st;
  // The file counts its pixel offset from its own start, Dib from the DIB header: 54 becomes 40. A
  // value outside the data is ignored in favour of the one ParseHeader worked out.
  if (offBits >= 14 + 12 && offBits < n) dib.pixelOffset = offBits - 14;
  PixelFormat format = 0;
  // Decoded as it loads: the read is allowed the pixels of its picture.
  const TDecodeBackstopScope picture(std::uint64_t(std::max(0, dib.width)) * std::uint64_t(std::abs(dib.height)));
  st = DecodePixels(d + 14, n - 14, dib, false, out.pixels, format);
  if (st != Ok) return st;
  out.type = ImageTypeBitmap;
  out.rawFormat = ImageFormatBMP;
  out.format = format;
  out.flags = ImageFlagsHasRealPixelSize | ImageFlagsReadOnly | ImageFlagsColorSpaceRGB | FlagsForFormat(format);
  if (dib.dpiX != 96 || dib.dpiY != 96) out.flags |= ImageFlagsHasRealDPI;
  out.dpiX = dib.dpiX;
  out.dpiY = dib.dpiY;
  out.width = dib.width;
  out.height = dib.height;
  out.decoded = true;
  // The declared file size is used only if it is plausible and fits; otherwise all remaining bytes
  // count as consumed.
  out.consumed = (fileSize >= 26 && fileSize <= n) ? fileSize : n;
  return Ok;
}

GpStatus LoadIcon(const SharedBytes& data, size_t offset, LoadedImage& out) {
  const std::uint8_t* d = data->data() + offset;
  size_t n = data->size() - offset;
  if (n < 6) return GenericError;
  unsigned count = Le16(d + 4);
  if (count == 0 || 6 + static_cast<size_t>(count) * 16 > n) return GenericError;
  int best = -1;
  long bestArea = -1;
  int bestBits = -1;
  size_t end = 6 + static_cast<size_t>(count) * 16;
  for (unsigned i = 0; i < count; ++i) {
    const std::uint8_t* e = d + 6 + i * 16;
    // A side is stored in one byte, where 0 stands for 256.
    long w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
    int bits = Le16(e + 6);
    std::uint32_t size = Le32(e + 8), at = Le32(e + 12);
    // Compared by subtraction so that a large offset plus size cannot overflow. A bad entry is
    // skipped, and the others can still be used.
    if (at > n || size > n - at) continue;
    // Covers the entries not chosen too, so `consumed` reaches past the furthest image.
    end = std::max<size_t>(end, static_cast<size_t>(at) + size);
    // The larger area wins, then the greater depth: of two 32 x 32 entries with 8 and 32 bits, the
    // second is taken. Full ties keep the earlier one.
    if (w * h > bestArea || (w * h == bestArea && bits > bestBits)) {
      best = static_cast<int>(i);
      bestArea = w * h;
      bestBits = bits;
    }
  }
  if (best < 0) return GenericError;
  const std::uint8_t* e = d + 6 + best * 16;
  const std::uint8_t* img = d + Le32(e + 12);
  size_t size = Le32(e + 8);
  PixelFormat format = PixelFormat32bppARGB;
  GpStatus st;
  const bool png = size >= 8 && std::memcmp(img, "\x89PNG\r\n\x1A\n", 8) == 0;
  // Decoded as it loads: the read is allowed the pixels of its picture (a
  // PNG's header may name more than its entry).
  const auto be32 = [](const std::uint8_t* p) {
    return std::uint64_t(p[0]) << 24 | std::uint64_t(p[1]) << 16 | std::uint64_t(p[2]) << 8 | p[3];
  };
  // A PNG has its width at byte 16 and its height at byte 20, big-endian; two 32-bit factors
  // cannot overflow the 64-bit product.
  const std::uint64_t pixels = png && size >= 24 ? be32(img + 16) * be32(img + 20) : std::uint64_t(bestArea);
  const TDecodeBackstopScope picture(pixels);
  if (png) {
    float dx, dy;
    st = DecodePngPixels(img, size, out.pixels, format, dx, dy);
    if (st == Ok && out.pixels.storage != Storage::Argb) out.pixels = ToArgb(out.pixels);
  } else {
    st = DecodeDib(img, size, true, out.pixels, format);
  }
  if (st != Ok) return st;
  out.type = ImageTypeBitmap;
  out.rawFormat = ImageFormatIcon;
  out.format = PixelFormat32bppARGB;
  out.flags = ImageFlagsHasRealPixelSize | ImageFlagsReadOnly | ImageFlagsColorSpaceRGB | ImageFlagsHasAlpha;
  // The size comes from the decoded pixels, as the directory entry may disagree with it.
  out.width = out.pixels.width;
  out.height = out.pixels.height;
  out.decoded = true;
  out.consumed = end;
  return Ok;
}

// ---- Encoding ------------------------------------------------------------------------

GpStatus SaveBmp(const EncodeInput& in, const EncoderParameters* params, Bytes& out) {
  const Pixels& src = in.pixels;
  const int w = src.width, h = src.height;
  std::int64_t depth = ParamLong(params, EncoderColorDepth, 0);
  int bpp;
  std::vector<std::uint8_t> idx;
  std::vector<ARGB> pal;
  if (depth == 1 || depth == 4 || depth == 8) {
    // Indexed pixels whose palette fits the depth are written unchanged; others are quantized
    // first.
    if (src.storage == Storage::Indexed && src.palette.size() <= (1u << depth)) {
      idx = src.index;
      pal = src.palette;
    } else {
      int transparent;
      QuantizeToPalette(src, 1 << depth, idx, pal, transparent);
      if (pal.size() > (1u << depth)) {
        // The colour cube does not fit below 8 bits: write 8 bits.
        depth = 8;
      }
    }
    bpp = static_cast<int>(depth);
  } else if (depth == 24 || depth == 32) {
    bpp = static_cast<int>(depth);
  } else if (depth == 0) {
    if (src.storage == Storage::Indexed) {
      idx = src.index;
      pal = src.palette;
      bpp = static_cast<int>(GetPixelFormatSize(in.format));
      if (bpp != 1 && bpp != 4 && bpp != 8) bpp = 8;
      // 20 colours cannot be addressed with 4 bits, so such a palette moves up to 8.
      if (pal.size() > (1u << bpp)) bpp = 8;
    } else {
      bpp = (IsAlphaPixelFormat(in.format) || in.format == PixelFormat32bppRGB) ? 32 : 24;
    }
  } else {
    return InvalidParameter;
  }
  bool alpha = bpp == 32 && in.format != PixelFormat32bppRGB;
  // Alpha needs the 108-byte V4 header, which has room for an alpha mask; the rest use the plain
  // 40-byte one.
  const std::uint32_t headerSize = alpha ? 108 : 40;
  const std::uint32_t paletteSize = bpp <= 8 ? static_cast<std::uint32_t>(pal.size()) * 4 : 0;
  const size_t stride = ((static_cast<size_t>(w) * bpp + 31) / 32) * 4;
  const std::uint32_t offBits = 14 + headerSize + paletteSize;
  const size_t imageSize = stride * h;
  out.clear();
  out.reserve(offBits + imageSize);
  out.push_back('B');
  out.push_back('M');
  PutLe32(out, static_cast<std::uint32_t>(offBits + imageSize));
  PutLe32(out, 0);
  PutLe32(out, offBits);
  PutLe32(out, headerSize);
  PutLe32(out, static_cast<std::uint32_t>(w));
  // A positive height declares bottom-up rows, so the loop below has to start with the last one.
  PutLe32(out, static_cast<std::uint32_t>(h));
  PutLe16(out, 1);
  PutLe16(out, static_cast<std::uint32_t>(bpp));
  PutLe32(out, alpha ? BI_BITFIELDS_ : BI_RGB_);
  PutLe32(out, static_cast<std::uint32_t>(imageSize));
  // Dots per inch to pixels per metre: 96 gives 3780, also used when the resolution is not
  // positive.
  PutLe32(out, static_cast<std::uint32_t>(std::lround((in.dpiX > 0 ? in.dpiX : 96) / 0.0254)));
  PutLe32(out, static_cast<std::uint32_t>(std::lround((in.dpiY > 0 ? in.dpiY : 96) / 0.0254)));
  // The palette may be shorter than the depth allows, so its true length is stated; a 0 would make
  // ParseHeader expect 1 << bpp entries.
  PutLe32(out, bpp <= 8 ? static_cast<std::uint32_t>(pal.size()) : 0);
  PutLe32(out, 0);
  if (alpha) {
    // Masks, colour space and the 12 zeros add 16 + 4 + 48 bytes to the common 40, which makes the
    // 108 declared.
    PutLe32(out, 0x00FF0000u);
    PutLe32(out, 0x0000FF00u);
    PutLe32(out, 0x000000FFu);
    PutLe32(out, 0xFF000000u);
    PutLe32(out, 0x73524742u);  // 'sRGB'
    for (int i = 0; i < 12; ++i) PutLe32(out, 0);  // endpoints and gamma: unused for sRGB
  }
  for (ARGB c : pal) PutLe32(out, c & 0x00FFFFFFu);
  std::vector<std::uint32_t> row(w);
  std::vector<std::uint8_t> line(stride);
  for (int y = h - 1; y >= 0; --y) {
    // The 1 and 4-bit cases only OR bits in, so leftovers of the previous row would show through;
    // this also zeroes the padding.
    std::fill(line.begin(), line.end(), 0);
    if (bpp <= 8) {
      const std::uint8_t* s = idx.data() + static_cast<size_t>(y) * w;
      for (int x = 0; x < w; ++x) {
        if (bpp == 8)
          line[x] = s[x];
        else if (bpp == 4)
          line[x >> 1] |= (s[x] & 0x0F) << ((x & 1) ? 0 : 4);
        else if (s[x] & 1)
          line[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
      }
    } else {
      ReadArgbRow(src, y, 0, w, row.data());
      for (int x = 0; x < w; ++x) {
        std::uint32_t c = row[x];
        if (bpp == 24) {
          line[x * 3] = static_cast<std::uint8_t>(c);
          line[x * 3 + 1] = static_cast<std::uint8_t>(c >> 8);
          line[x * 3 + 2] = static_cast<std::uint8_t>(c >> 16);
        } else {
          // The fourth byte has to be zero here, since DecodePixels takes any non-zero one as a
          // sign of alpha.
          if (!alpha) c &= 0x00FFFFFFu;
          std::memcpy(&line[x * 4], &c, 4);
        }
      }
    }
    out.insert(out.end(), line.begin(), line.end());
  }
  return Ok;
}

}  // namespace gdip
