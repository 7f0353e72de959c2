// Pixel storage, pixel-format conversions, resampling and colour reduction.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "gdiplus/GdiPlusInternal.h"

namespace gdip {

namespace {

// Holds pixels as 8-bit-per-channel ARGB words or palette indices and moves them between storage
// kinds, packed pixel formats, sizes and palettes. ReadArgbRow and WriteArgbRow are the bridge:
// they translate a stored row to and from straight ARGB, while PackRow and UnpackRow do the same
// for external row layouts. Resampling works on premultiplied pixels in two weighted passes built
// from BuildTaps. QuantizeToPalette turns an image into indices, and RowReducer averages rows into
// a smaller image as they arrive, with Finish called after the rows. The table here, indexed by
// alpha * 256 + channel, undoes premultiplication: alpha 128 with channel 64 gives 128, and alpha
// 0 gives 0.
struct UnpremultipliedTable {
  std::uint8_t v[256 * 256] = {};
  constexpr UnpremultipliedTable() {
    for (std::uint32_t a = 1; a < 256; ++a)
      for (std::uint32_t c = 0; c < 256; ++c)
        v[a * 256 + c] = static_cast<std::uint8_t>(std::min(255u, (c * 255 + a / 2) / a));
  }
};
constexpr UnpremultipliedTable kTable;

}  // namespace

// Made while compiling: no work when the library is loaded.
const std::uint8_t* const kUnpremultiplied = kTable.v;

// Sets size and storage and fills the pixels afresh. Only one of argb and index is in use at a
// time, so the other is emptied; the palette is not touched.
void Pixels::Allocate(int w, int h, Storage s) {
  width = w;
  height = h;
  storage = s;
  // Widened before multiplying, so that a large width times height does not overflow int.
  size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
  if (s == Storage::Indexed) {
    argb.clear();
    index.assign(n, 0);
  } else {
    index.clear();
    // Rgb pixels start as opaque black, because that storage keeps its alpha byte at 255; the
    // alpha kinds start fully transparent.
    argb.assign(n, s == Storage::Rgb ? 0xFF000000u : 0u);
  }
}

Storage StorageFor(PixelFormat format) {
  if (IsIndexedPixelFormat(format)) return Storage::Indexed;
  // Has to precede the general alpha test, which the premultiplied formats satisfy too.
  if (format == PixelFormat32bppPARGB || format == PixelFormat64bppPARGB) return Storage::Pargb;
  if (IsAlphaPixelFormat(format)) return Storage::Argb;
  // Whatever is neither indexed nor has alpha ends up here, including 16-bit grey and 48-bit
  // colour, which are therefore held with 8 bits per channel.
  return Storage::Rgb;
}

bool IsSupportedFormat(PixelFormat format) {
  switch (format) {
    case PixelFormat1bppIndexed:
    case PixelFormat4bppIndexed:
    case PixelFormat8bppIndexed:
    case PixelFormat16bppGrayScale:
    case PixelFormat16bppRGB555:
    case PixelFormat16bppRGB565:
    case PixelFormat16bppARGB1555:
    case PixelFormat24bppRGB:
    case PixelFormat32bppRGB:
    case PixelFormat32bppARGB:
    case PixelFormat32bppPARGB:
    case PixelFormat48bppRGB:
    case PixelFormat64bppARGB:
    case PixelFormat64bppPARGB:
      return true;
    default:
      return false;
  }
}

std::uint32_t FlagsForFormat(PixelFormat format) {
  std::uint32_t f = 0;
  if (IsAlphaPixelFormat(format)) f |= ImageFlagsHasAlpha;
  return f;
}

// ---- Rows -------------------------------------------------------------------------

void ReadArgbRow(const Pixels& px, int y, int x0, int count, std::uint32_t* out) {
  switch (px.storage) {
    case Storage::Argb:
      std::memcpy(out, px.Row(y) + x0, static_cast<size_t>(count) * 4);
      break;
    case Storage::Rgb: {
      const std::uint32_t* s = px.Row(y) + x0;
      for (int i = 0; i < count; ++i) out[i] = s[i] | 0xFF000000u;
      break;
    }
    case Storage::Pargb: {
      const std::uint32_t* s = px.Row(y) + x0;
      for (int i = 0; i < count; ++i) out[i] = Unpremultiply(s[i]);
      break;
    }
    case Storage::Indexed: {
      const std::uint8_t* s = px.index.data() + static_cast<size_t>(y) * px.width + x0;
      // Indices beyond the end of the palette read as opaque black, so a short palette does not
      // cause a read outside the vector.
      for (int i = 0; i < count; ++i) out[i] = s[i] < px.palette.size() ? px.palette[s[i]] : 0xFF000000u;
      break;
    }
  }
}

// Finds the palette entry with the smallest squared distance, counting alpha twice. For 0xFF808080
// against opaque black and white the distances are 49152 and 48387, so white wins. On a tie the
// lower index stays, and an empty palette gives 0.
std::uint8_t NearestIndex(const std::vector<ARGB>& palette, std::uint32_t c) {
  int best = 0;
  long bestDist = -1;
  int a = c >> 24, r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
  // Stops at 256 entries because the result has to fit in one byte.
  for (size_t i = 0; i < palette.size() && i < 256; ++i) {
    std::uint32_t p = palette[i];
    long da = a - static_cast<int>(p >> 24), dr = r - static_cast<int>((p >> 16) & 0xFF);
    long dg = g - static_cast<int>((p >> 8) & 0xFF), db = b - static_cast<int>(p & 0xFF);
    long d = da * da * 2 + dr * dr + dg * dg + db * db;
    if (bestDist < 0 || d < bestDist) {
      bestDist = d;
      best = static_cast<int>(i);
      if (d == 0) break;
    }
  }
  return static_cast<std::uint8_t>(best);
}

// The counterpart of ReadArgbRow, taking straight ARGB. For Pargb the colour loses precision at
// low alpha, and for Indexed each pixel snaps to the nearest entry of the existing palette, which
// is not changed.
void WriteArgbRow(Pixels& px, int y, int x0, int count, const std::uint32_t* in) {
  switch (px.storage) {
    case Storage::Argb:
      std::memcpy(px.Row(y) + x0, in, static_cast<size_t>(count) * 4);
      break;
    case Storage::Rgb: {
      std::uint32_t* d = px.Row(y) + x0;
      for (int i = 0; i < count; ++i) d[i] = in[i] | 0xFF000000u;
      break;
    }
    case Storage::Pargb: {
      std::uint32_t* d = px.Row(y) + x0;
      for (int i = 0; i < count; ++i) d[i] = Premultiply(in[i]);
      break;
    }
    case Storage::Indexed: {
      std::uint8_t* d = px.index.data() + static_cast<size_t>(y) * px.width + x0;
      // Searches the palette again for each pixel, so the cost grows with count times palette
      // size.
      for (int i = 0; i < count; ++i) d[i] = NearestIndex(px.palette, in[i]);
      break;
    }
  }
}

// Repeats the top bits in the low ones so the full range is reached: 31 becomes 255 and 16 becomes
// 132. A plain shift would stop at 248.
static inline std::uint32_t Expand5(std::uint32_t v) { return (v << 3) | (v >> 2); }
static inline std::uint32_t Expand6(std::uint32_t v) { return (v << 2) | (v >> 4); }

// Writes count pixels of straight ARGB tightly packed to dst, without row padding. It has no
// palette, so it must not be given an indexed format; those would fall into the default case and
// take four bytes per pixel.
void PackRow(const std::uint32_t* argb, int count, PixelFormat format, std::uint8_t* dst) {
  for (int i = 0; i < count; ++i) {
    std::uint32_t c = argb[i];
    std::uint32_t a = c >> 24, r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    switch (format) {
      case PixelFormat16bppGrayScale: {
        // The weights 77, 150 and 29 add up to 256, so white gives exactly 255 after the shift,
        // with 128 added for rounding. Multiplying by 257 then spreads 0..255 over 0..65535.
        std::uint32_t l = (r * 77 + g * 150 + b * 29 + 128) >> 8;
        l *= 257;
        dst[0] = static_cast<std::uint8_t>(l);
        dst[1] = static_cast<std::uint8_t>(l >> 8);
        dst += 2;
        break;
      }
      case PixelFormat16bppRGB555: {
        // The channels are truncated to five bits, not rounded, and the top bit stays 0. The value
        // is written low byte first.
        std::uint32_t v = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
        dst[0] = static_cast<std::uint8_t>(v);
        dst[1] = static_cast<std::uint8_t>(v >> 8);
        dst += 2;
        break;
      }
      case PixelFormat16bppRGB565: {
        // Green keeps six bits here. Red 255, green 128 and blue 0 give 0xF800 | 0x0400 = 0xFC00.
        std::uint32_t v = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
        dst[0] = static_cast<std::uint8_t>(v);
        dst[1] = static_cast<std::uint8_t>(v >> 8);
        dst += 2;
        break;
      }
      case PixelFormat16bppARGB1555: {
        // Only one bit remains for alpha, so 128 and above becomes opaque and anything lower
        // transparent.
        std::uint32_t v = (a >= 128 ? 0x8000u : 0u) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
        dst[0] = static_cast<std::uint8_t>(v);
        dst[1] = static_cast<std::uint8_t>(v >> 8);
        dst += 2;
        break;
      }
      case PixelFormat24bppRGB:
        dst[0] = static_cast<std::uint8_t>(b);
        dst[1] = static_cast<std::uint8_t>(g);
        dst[2] = static_cast<std::uint8_t>(r);
        dst += 3;
        break;
      case PixelFormat32bppRGB:
        c |= 0xFF000000u;
        // Copied with memcpy because dst need not be aligned for a 32-bit write.
        std::memcpy(dst, &c, 4);
        dst += 4;
        break;
      case PixelFormat32bppPARGB:
        c = Premultiply(c);
        std::memcpy(dst, &c, 4);
        dst += 4;
        break;
      case PixelFormat48bppRGB:
      case PixelFormat64bppARGB:
      case PixelFormat64bppPARGB: {
        if (format == PixelFormat64bppPARGB) {
          // Premultiplies at 8 bits and only then widens, so the channels have to be extracted
          // again from the new c. Alpha itself does not change.
          c = Premultiply(c);
          r = (c >> 16) & 0xFF;
          g = (c >> 8) & 0xFF;
          b = c & 0xFF;
        }
        // Channels go out in the order blue, green, red, alpha. Multiplying by 257 maps 255 to
        // 65535, and taking the high byte, as UnpackRow does, returns the original value.
        std::uint16_t v[4] = {static_cast<std::uint16_t>(b * 257), static_cast<std::uint16_t>(g * 257),
                              static_cast<std::uint16_t>(r * 257), static_cast<std::uint16_t>(a * 257)};
        // The 48-bit format drops the fourth value, alpha.
        size_t n = format == PixelFormat48bppRGB ? 6 : 8;
        std::memcpy(dst, v, n);
        dst += n;
        break;
      }
      default:  // 32bppARGB
        std::memcpy(dst, &c, 4);
        dst += 4;
        break;
    }
  }
}

void UnpackRow(const std::uint8_t* src, int count, PixelFormat format, const std::vector<ARGB>& palette,
               std::uint32_t* argb) {
  // Same rule as in ReadArgbRow: an index without a palette entry becomes opaque black.
  auto pal = [&palette](unsigned i) { return i < palette.size() ? palette[i] : 0xFF000000u; };
  for (int i = 0; i < count; ++i) {
    std::uint32_t c = 0;
    switch (format) {
      case PixelFormat1bppIndexed:
        // The leftmost pixel is in the highest bit. Pixel 10 is in byte 1, shifted right by 5. src
        // must therefore point at the start of a row, not into the middle of a byte.
        c = pal((src[i >> 3] >> (7 - (i & 7))) & 1);
        break;
      case PixelFormat4bppIndexed:
        // Two pixels share a byte, with the even one in the high half.
        c = pal((i & 1) ? (src[i >> 1] & 0x0F) : (src[i >> 1] >> 4));
        break;
      case PixelFormat8bppIndexed:
        c = pal(src[i]);
        break;
      case PixelFormat16bppGrayScale: {
        // Keeps only the high byte of the 16-bit grey value.
        std::uint32_t l = Le16(src + i * 2) >> 8;
        c = 0xFF000000u | (l << 16) | (l << 8) | l;
        break;
      }
      case PixelFormat16bppRGB555:
      case PixelFormat16bppARGB1555: {
        std::uint32_t v = Le16(src + i * 2);
        // The 555 format ignores its top bit and is opaque; in 1555 that bit selects alpha 255 or
        // 0.
        std::uint32_t a = format == PixelFormat16bppRGB555 || (v & 0x8000) ? 0xFFu : 0u;
        c = (a << 24) | (Expand5((v >> 10) & 31) << 16) | (Expand5((v >> 5) & 31) << 8) | Expand5(v & 31);
        break;
      }
      case PixelFormat16bppRGB565: {
        std::uint32_t v = Le16(src + i * 2);
        c = 0xFF000000u | (Expand5(v >> 11) << 16) | (Expand6((v >> 5) & 63) << 8) | Expand5(v & 31);
        break;
      }
      case PixelFormat24bppRGB: {
        const std::uint8_t* p = src + i * 3;
        c = 0xFF000000u | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[1]) << 8) | p[0];
        break;
      }
      case PixelFormat32bppRGB:
        std::memcpy(&c, src + i * 4, 4);
        c |= 0xFF000000u;
        break;
      case PixelFormat32bppPARGB:
        std::memcpy(&c, src + i * 4, 4);
        c = Unpremultiply(c);
        break;
      case PixelFormat48bppRGB:
      case PixelFormat64bppARGB:
      case PixelFormat64bppPARGB: {
        size_t n = format == PixelFormat48bppRGB ? 6 : 8;
        // Alpha starts at 0xFFFF, so the 48-bit format, which fills only the first three values,
        // comes out opaque.
        std::uint16_t v[4] = {0, 0, 0, 0xFFFF};
        std::memcpy(v, src + i * n, n);
        c = (static_cast<std::uint32_t>(v[3] >> 8) << 24) | (static_cast<std::uint32_t>(v[2] >> 8) << 16) |
            (static_cast<std::uint32_t>(v[1] >> 8) << 8) | (v[0] >> 8);
        if (format == PixelFormat64bppPARGB) c = Unpremultiply(c);
        break;
      }
      default:  // 32bppARGB
        std::memcpy(&c, src + i * 4, 4);
        break;
    }
    argb[i] = c;
  }
}

// Returns a separate image in straight ARGB. An image already stored that way is copied whole;
// otherwise each row goes through ReadArgbRow and only size and pixels carry over.
Pixels ToArgb(const Pixels& px) {
  Pixels out;
  if (px.storage == Storage::Argb) {
    out = px;
    return out;
  }
  out.Allocate(px.width, px.height, Storage::Argb);
  for (int y = 0; y < px.height; ++y) ReadArgbRow(px, y, 0, px.width, out.Row(y));
  return out;
}

void RotateFlip(Pixels& px, RotateFlipType type) {
  // The low two bits count clockwise quarter turns, and the third asks for a horizontal mirror
  // after the turn.
  int t = static_cast<int>(type) & 7;
  if (t == 0) return;
  int rot = t & 3;
  bool flip = (t & 4) != 0;
  int w = px.width, h = px.height;
  // Odd quarter turns swap width and height.
  int nw = (rot & 1) ? h : w, nh = (rot & 1) ? w : h;
  // Maps a pixel of the result back to its source, so each result pixel is filled exactly once.
  // For a 3 x 2 image turned once, the result is 2 x 3 and its top right pixel (1, 0) reads source
  // (0, 0). The mirror is undone first because it was applied last.
  auto source = [&](int x, int y, int& sx, int& sy) {
    if (flip) x = nw - 1 - x;
    switch (rot) {
      case 0: sx = x; sy = y; break;
      case 1: sx = y; sy = h - 1 - x; break;
      case 2: sx = w - 1 - x; sy = h - 1 - y; break;
      default: sx = w - 1 - y; sy = x; break;
    }
  };
  if (px.storage == Storage::Indexed) {
    std::vector<std::uint8_t> out(static_cast<size_t>(nw) * nh);
    for (int y = 0; y < nh; ++y)
      for (int x = 0; x < nw; ++x) {
        int sx, sy;
        source(x, y, sx, sy);
        out[static_cast<size_t>(y) * nw + x] = px.index[static_cast<size_t>(sy) * w + sx];
      }
    // The new buffer is complete before it is swapped in, and the size follows only after that, so
    // a failed allocation leaves px as it was.
    px.index.swap(out);
  } else {
    std::vector<std::uint32_t> out(static_cast<size_t>(nw) * nh);
    for (int y = 0; y < nh; ++y)
      for (int x = 0; x < nw; ++x) {
        int sx, sy;
        source(x, y, sx, sy);
        out[static_cast<size_t>(y) * nw + x] = px.argb[static_cast<size_t>(sy) * w + sx];
      }
    px.argb.swap(out);
  }
  px.width = nw;
  px.height = nh;
}

// ---- Resampling --------------------------------------------------------------------

namespace {

// The source pixels that feed one output pixel: count neighbours from first on, with their weights
// stored consecutively from weightStart.
struct Taps {
  int first;
  int count;
  int weightStart;  // into the weight array
};

// Weights in 1/16384, summing to 16384 per output pixel.
void BuildTaps(int srcLen, int dstLen, std::vector<Taps>& taps, std::vector<int>& weights) {
  taps.resize(dstLen);
  weights.clear();
  double scale = static_cast<double>(srcLen) / dstLen;
  std::vector<double> w;
  for (int i = 0; i < dstLen; ++i) {
    w.clear();
    int first;
    if (scale > 1.0) {
      // When shrinking, each output pixel averages the source span it covers, with partly covered
      // pixels weighted by their share. From 5 to 2 pixels, the first output spans 0 to 2.5 and
      // takes pixels 0, 1 and 2 with weights 1, 1 and 0.5.
      double lo = i * scale, hi = (i + 1) * scale;
      first = static_cast<int>(std::floor(lo));
      // The limit guards against hi being rounded slightly past the end of the source.
      int last = std::min(srcLen - 1, static_cast<int>(std::ceil(hi)) - 1);
      for (int j = first; j <= last; ++j) w.push_back(std::min<double>(hi, j + 1) - std::max<double>(lo, j));
    } else {
      // When enlarging, or at equal size, this interpolates between the two nearest pixel centres.
      // From 2 to 4 pixels, output 1 has its centre at 0.25 and mixes 0.75 of pixel 0 with 0.25 of
      // pixel 1.
      double centre = (i + 0.5) * scale - 0.5;
      int j0 = static_cast<int>(std::floor(centre));
      double f = centre - j0;
      // Outputs whose centre lies outside the first or last source centre repeat the edge pixel,
      // so no tap reaches beyond the source.
      if (j0 < 0) {
        j0 = 0;
        f = 0;
      }
      if (j0 >= srcLen - 1) {
        j0 = srcLen - 1;
        f = 0;
      }
      first = j0;
      w.push_back(1.0 - f);
      // At equal size f is 0 for every pixel, leaving one tap of full weight.
      if (f > 0) w.push_back(f);
    }
    double sum = 0;
    for (double v : w) sum += v;
    taps[i].first = first;
    taps[i].count = static_cast<int>(w.size());
    taps[i].weightStart = static_cast<int>(weights.size());
    int acc = 0;
    for (size_t k = 0; k < w.size(); ++k) {
      int iw = static_cast<int>(std::lround(w[k] / sum * 16384.0));
      // The last tap takes the remainder, so rounding cannot change the total and flat areas keep
      // their value. In the 5 to 2 case the weights are 6554, 6554 and 3276.
      if (k + 1 == w.size()) iw = 16384 - acc;
      acc += iw;
      weights.push_back(iw);
    }
  }
}

// Turns sums weighted in 1/16384 back into bytes, rounding to nearest and clamping to 0..255.
inline std::uint32_t Pack(std::int64_t a, std::int64_t r, std::int64_t g, std::int64_t b) {
  auto c = [](std::int64_t v) {
    v = (v + 8192) >> 14;
    return static_cast<std::uint32_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
  };
  std::uint32_t A = c(a), R = c(r), G = c(g), B = c(b);
  // Premultiplied channels never exceed alpha.
  if (R > A) R = A;
  if (G > A) G = A;
  if (B > A) B = A;
  return (A << 24) | (R << 16) | (G << 8) | B;
}

}  // namespace

// Scales src to dw x dh by a horizontal and then a vertical pass. srcStride counts pixels, not
// bytes, and dst is written without gaps between rows. Pixels must be premultiplied, otherwise the
// colour of transparent pixels would bleed into their neighbours. With an empty source or target,
// dst is left untouched.
void ResamplePremultiplied(const std::uint32_t* src, int sw, int sh, int srcStride, std::uint32_t* dst, int dw,
                           int dh) {
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
  std::vector<Taps> tx, ty;
  std::vector<int> wx, wy;
  BuildTaps(sw, dw, tx, wx);
  BuildTaps(sh, dh, ty, wy);
  // Horizontal pass, only over the source rows the vertical pass reads.
  std::vector<std::uint32_t> tmp(static_cast<size_t>(dw) * sh);
  int rowFirst = ty.front().first;
  int rowLast = ty.back().first + ty.back().count - 1;
  for (int y = rowFirst; y <= rowLast; ++y) {
    // Source rows keep their numbers in tmp, so the vertical taps can index it directly.
    const std::uint32_t* s = src + static_cast<size_t>(y) * srcStride;
    std::uint32_t* t = tmp.data() + static_cast<size_t>(y) * dw;
    for (int x = 0; x < dw; ++x) {
      const Taps& tp = tx[x];
      std::int64_t a = 0, r = 0, g = 0, b = 0;
      const int* w = wx.data() + tp.weightStart;
      for (int k = 0; k < tp.count; ++k) {
        std::uint32_t c = s[tp.first + k];
        a += static_cast<std::int64_t>(c >> 24) * w[k];
        r += static_cast<std::int64_t>((c >> 16) & 0xFF) * w[k];
        g += static_cast<std::int64_t>((c >> 8) & 0xFF) * w[k];
        b += static_cast<std::int64_t>(c & 0xFF) * w[k];
      }
      t[x] = Pack(a, r, g, b);
    }
  }
  for (int y = 0; y < dh; ++y) {
    const Taps& tp = ty[y];
    const int* w = wy.data() + tp.weightStart;
    std::uint32_t* d = dst + static_cast<size_t>(y) * dw;
    for (int x = 0; x < dw; ++x) {
      std::int64_t a = 0, r = 0, g = 0, b = 0;
      for (int k = 0; k < tp.count; ++k) {
        // This pass reads only tmp: the source is no longer needed once the first pass has ended.
        std::uint32_t c = tmp[static_cast<size_t>(tp.first + k) * dw + x];
        a += static_cast<std::int64_t>(c >> 24) * w[k];
        r += static_cast<std::int64_t>((c >> 16) & 0xFF) * w[k];
        g += static_cast<std::int64_t>((c >> 8) & 0xFF) * w[k];
        b += static_cast<std::int64_t>(c & 0xFF) * w[k];
      }
      d[x] = Pack(a, r, g, b);
    }
  }
}

// ---- Colour reduction --------------------------------------------------------------

void QuantizeToPalette(const Pixels& src, int maxColors, std::vector<std::uint8_t>& indices,
                       std::vector<ARGB>& palette, int& transparentIndex) {
  const int w = src.width, h = src.height;
  indices.assign(static_cast<size_t>(w) * h, 0);
  palette.clear();
  transparentIndex = -1;
  // An image that already fits keeps its indices and palette order. Its first entry with alpha 0
  // is reported as transparent; if there is none, the index stays -1.
  if (src.storage == Storage::Indexed && static_cast<int>(src.palette.size()) <= maxColors) {
    indices = src.index;
    palette = src.palette;
    for (size_t i = 0; i < palette.size(); ++i)
      if ((palette[i] >> 24) == 0) {
        transparentIndex = static_cast<int>(i);
        break;
      }
    return;
  }
  std::vector<std::uint32_t> row(w);
  bool hasTransparent = false;
  std::unordered_map<std::uint32_t, int> exact;
  bool fits = true;
  for (int y = 0; y < h && fits; ++y) {
    ReadArgbRow(src, y, 0, w, row.data());
    for (int x = 0; x < w; ++x) {
      std::uint32_t c = row[x];
      // Palette output knows only opaque or transparent, so alpha below 128 counts as transparent
      // and those pixels use up no colour slot.
      if ((c >> 24) < 128) {
        hasTransparent = true;
        continue;
      }
      // The remaining pixels are made opaque before counting, so the same colour at different
      // alphas takes one entry.
      c |= 0xFF000000u;
      if (exact.find(c) == exact.end()) {
        // One slot is held back for the transparent entry, even if no such pixel has turned up:
        // with maxColors 256, up to 255 opaque colours are kept exactly.
        if (static_cast<int>(exact.size()) + 1 > maxColors - 1) {
          fits = false;
          break;
        }
        exact.emplace(c, static_cast<int>(exact.size()));
      }
    }
  }
  if (fits) {
    palette.resize(exact.size());
    // Each colour got its number when first seen, so the palette lists colours in the order they
    // occur.
    for (auto& [c, i] : exact) palette[i] = c;
    if (hasTransparent) {
      transparentIndex = static_cast<int>(palette.size());
      palette.push_back(0x00000000u);
    }
    // Reached only for an image without pixels; it keeps the palette from being empty.
    if (palette.empty()) palette.push_back(0xFF000000u);
    for (int y = 0; y < h; ++y) {
      // Rows are read a second time because the indices can be assigned only once all colours are
      // known to fit.
      ReadArgbRow(src, y, 0, w, row.data());
      for (int x = 0; x < w; ++x) {
        std::uint32_t c = row[x];
        indices[static_cast<size_t>(y) * w + x] = static_cast<std::uint8_t>(
            (c >> 24) < 128 ? transparentIndex : exact[c | 0xFF000000u]);
      }
    }
    return;
  }
  // A 6 x 7 x 6 colour cube (252 entries) plus a transparent entry.
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 7; ++g)
      for (int b = 0; b < 6; ++b)
        palette.push_back(0xFF000000u | (static_cast<std::uint32_t>(r * 51) << 16) |
                          (static_cast<std::uint32_t>(g * 255 / 6) << 8) | static_cast<std::uint32_t>(b * 51));
  if (hasTransparent) {
    transparentIndex = static_cast<int>(palette.size());
    palette.push_back(0);
  }
  for (int y = 0; y < h; ++y) {
    ReadArgbRow(src, y, 0, w, row.data());
    for (int x = 0; x < w; ++x) {
      std::uint32_t c = row[x];
      std::uint8_t idx;
      if ((c >> 24) < 128 && transparentIndex >= 0) {
        idx = static_cast<std::uint8_t>(transparentIndex);
      } else {
        // Picks the nearest of 6 red, 7 green and 6 blue levels. Red 200, green 100 and blue 30
        // give levels 4, 2 and 1, which stand for 204, 85 and 51.
        int r = (((c >> 16) & 0xFF) * 5 + 127) / 255, g = (((c >> 8) & 0xFF) * 6 + 127) / 255,
            b = ((c & 0xFF) * 5 + 127) / 255;
        // Must match the nesting order in which the cube was pushed: 42 is 7 * 6, the entries per
        // red level. Levels 4, 2 and 1 give 168 + 12 + 1 = 181, and the highest index is 251.
        idx = static_cast<std::uint8_t>(r * 42 + g * 6 + b);
      }
      indices[static_cast<size_t>(y) * w + x] = idx;
    }
  }
  (void)maxColors;
}

// ---- Reduction while decoding ------------------------------------------------

RowReducer::RowReducer(int width, int height, int minW, int minH)
    : width_(std::max(width, 1)), height_(std::max(height, 1)) {
  // The step is rounded down so that the result is not smaller than the requested minimum, unless
  // the source already is. Width 1000 with minW 300 gives step 3.
  stepX_ = std::max(1, width_ / std::max(minW, 1));
  stepY_ = std::max(1, height_ / std::max(minH, 1));
  // Rounded up so the leftover pixels get a cell too: 1000 at step 3 gives 334 columns, the last
  // covering a single pixel.
  outW_ = (width_ + stepX_ - 1) / stepX_;
  outH_ = (height_ + stepY_ - 1) / stepY_;
  // Four running sums per cell, in the order alpha, red, green, blue.
  sums_.assign(static_cast<size_t>(outW_) * outH_ * 4, 0);
  counts_.assign(static_cast<size_t>(outW_) * outH_, 0);
}

// Adds pixels of straight ARGB from source row y, the first at column x0 and the others step
// columns apart, so a row may arrive in several sparse passes. Rows can come in any order, but a
// pixel given twice is also counted twice. Anything outside the image is ignored.
void RowReducer::Add(int y, const std::uint32_t* argb, int count, int x0, int step) {
  if (y < 0 || y >= height_ || step < 1) return;
  const size_t row = static_cast<size_t>(y / stepY_) * outW_;
  for (int i = 0, x = x0; i < count && x < width_; ++i, x += step) {
    if (x < 0) continue;
    // Summing premultiplied values weights each colour by its alpha, so transparent pixels do not
    // tint the average.
    const std::uint32_t p = Premultiply(argb[i]);
    const size_t cell = row + static_cast<size_t>(x / stepX_);
    std::uint64_t* sum = &sums_[cell * 4];
    sum[0] += p >> 24;
    sum[1] += (p >> 16) & 0xFF;
    sum[2] += (p >> 8) & 0xFF;
    sum[3] += p & 0xFF;
    ++counts_[cell];
  }
}

// Divides the sums by the number of pixels each cell really received, so narrow edge cells are not
// darkened. It leaves the sums unchanged.
Pixels RowReducer::Finish() const {
  Pixels out;
  out.Allocate(outW_, outH_, Storage::Pargb);
  for (size_t cell = 0; cell < counts_.size(); ++cell) {
    const std::uint64_t n = counts_[cell];
    if (n == 0) continue;  // rows the file never gave stay transparent
    const std::uint64_t* sum = &sums_[cell * 4];
    // Adding half of n rounds to nearest: a sum of 5 over 2 pixels gives 3.
    auto avg = [n](std::uint64_t v) { return static_cast<std::uint32_t>((v + n / 2) / n); };
    out.argb[cell] = (avg(sum[0]) << 24) | (avg(sum[1]) << 16) | (avg(sum[2]) << 8) | avg(sum[3]);
  }
  return out;
}

}  // namespace gdip
