// The raster core: ternary raster operations over rows, brush patterns,
// masks, and the blits (BitBlt, StretchBlt, PatBlt, MaskBlt, StretchDIBits,
// AlphaBlend). Everything works on rows of 32-bit values; monochrome and
// 24-bit rows are converted once per row, never per pixel through a call.
#include <cstring>

#include "platform/gdi/GdiInternal.h"

namespace gdi {

// ---- Raster operations ----------------------------------------------------------------
std::uint8_t Rop2ToRop3(int rop2) {
  if (rop2 < R2_BLACK || rop2 > R2_WHITE) rop2 = R2_COPYPEN;
  int n = rop2 - 1;  // truth table over (pen << 1) | dest
  std::uint8_t r = 0;
  for (int i = 0; i < 8; ++i) {
    int p = (i >> 2) & 1, d = i & 1;
    if ((n >> ((p << 1) | d)) & 1) r = static_cast<std::uint8_t>(r | (1 << i));
  }
  return r;
}

namespace {

inline std::uint32_t Rop3(std::uint8_t rop, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
  std::uint32_t r = 0;
  if (rop & 0x01) r |= ~p & ~s & ~d;
  if (rop & 0x02) r |= ~p & ~s & d;
  if (rop & 0x04) r |= ~p & s & ~d;
  if (rop & 0x08) r |= ~p & s & d;
  if (rop & 0x10) r |= p & ~s & ~d;
  if (rop & 0x20) r |= p & ~s & d;
  if (rop & 0x40) r |= p & s & ~d;
  if (rop & 0x80) r |= p & s & d;
  return r;
}

}  // namespace

void RopSpan(std::uint32_t* d, const std::uint32_t* s, const std::uint32_t* p, std::uint32_t pc, int n,
             std::uint8_t rop) {
  if (n <= 0) return;
#define PAT(i) (p ? p[i] : pc)
  switch (rop) {
    case 0xAA: return;
    case 0x00: std::fill_n(d, n, 0u); return;
    case 0xFF: std::fill_n(d, n, 0xFFFFFFFFu); return;
    case 0xF0:
      if (p)
        std::memcpy(d, p, static_cast<std::size_t>(n) * 4);
      else
        std::fill_n(d, n, pc);
      return;
    case 0x0F:
      for (int i = 0; i < n; ++i) d[i] = ~PAT(i);
      return;
    case 0x55:
      for (int i = 0; i < n; ++i) d[i] = ~d[i];
      return;
    case 0x5A:
      for (int i = 0; i < n; ++i) d[i] ^= PAT(i);
      return;
    case 0xA0:
      for (int i = 0; i < n; ++i) d[i] &= PAT(i);
      return;
    case 0xFA:
      for (int i = 0; i < n; ++i) d[i] |= PAT(i);
      return;
    case 0x50:
      for (int i = 0; i < n; ++i) d[i] = PAT(i) & ~d[i];
      return;
    case 0x05:
      for (int i = 0; i < n; ++i) d[i] = ~(PAT(i) | d[i]);
      return;
    default: break;
  }
  if (s) {
    switch (rop) {
      case 0xCC:
        if (d != s) std::memmove(d, s, static_cast<std::size_t>(n) * 4);
        return;
      case 0x33:
        for (int i = 0; i < n; ++i) d[i] = ~s[i];
        return;
      case 0x66:
        for (int i = 0; i < n; ++i) d[i] ^= s[i];
        return;
      case 0x88:
        for (int i = 0; i < n; ++i) d[i] &= s[i];
        return;
      case 0xEE:
        for (int i = 0; i < n; ++i) d[i] |= s[i];
        return;
      case 0x44:
        for (int i = 0; i < n; ++i) d[i] = s[i] & ~d[i];
        return;
      case 0x11:
        for (int i = 0; i < n; ++i) d[i] = ~(s[i] | d[i]);
        return;
      case 0xBB:
        for (int i = 0; i < n; ++i) d[i] = ~s[i] | d[i];
        return;
      case 0xC0:
        for (int i = 0; i < n; ++i) d[i] = PAT(i) & s[i];
        return;
      default:
        for (int i = 0; i < n; ++i) d[i] = Rop3(rop, PAT(i), s[i], d[i]);
        return;
    }
  }
  for (int i = 0; i < n; ++i) d[i] = Rop3(rop, PAT(i), 0, d[i]);
#undef PAT
}

// ---- Brushes ---------------------------------------------------------------------------
namespace {

bool HatchBit(int style, int x, int y) {
  switch (style) {
    case HS_HORIZONTAL: return y == 0;
    case HS_VERTICAL: return x == 0;
    case HS_FDIAGONAL: return x == y;
    case HS_BDIAGONAL: return x + y == 7;
    case HS_CROSS: return x == 0 || y == 0;
    case HS_DIAGCROSS: return x == y || x + y == 7;
    default: return false;
  }
}

inline int Mod(int a, int m) {
  int r = a % m;
  return r < 0 ? r + m : r;
}

}  // namespace

BrushPaint MakeBrushPaint(DC& dc, const Target& t, const Brush* brush) {
  BrushPaint bp;
  if (!brush || brush->style == BS_NULL) return bp;
  bp.none = false;
  bp.org = dc.st.brushOrg;
  switch (brush->style) {
    case BS_SOLID:
      bp.color = DevColor(t, brush->isDcBrush ? dc.st.dcBrushColor : brush->color);
      return bp;
    case BS_HATCHED: {
      bp.solid = false;
      bp.pw = bp.ph = 8;
      bp.pixels.resize(64);
      bp.transparent.assign(64, 0);
      std::uint32_t fg = DevColor(t, brush->color), bg = DevColor(t, dc.st.bkColor);
      bp.hasTransparent = dc.st.bkMode == TRANSPARENT;
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
          bool on = HatchBit(brush->hatch, x, y);
          bp.pixels[static_cast<std::size_t>(y * 8 + x)] = on ? fg : bg;
          bp.transparent[static_cast<std::size_t>(y * 8 + x)] = (!on && bp.hasTransparent) ? 1 : 0;
        }
      return bp;
    }
    case BS_PATTERN: {
      const Bitmap* b = brush->pattern.get();
      if (!b) {
        bp.none = true;
        return bp;
      }
      bp.solid = false;
      bp.pw = b->width;
      bp.ph = b->height;
      bp.pixels.resize(static_cast<std::size_t>(b->width) * static_cast<std::size_t>(b->height));
      std::uint32_t c0 = DevColor(t, dc.st.textColor), c1 = DevColor(t, dc.st.bkColor);
      for (int y = 0; y < b->height; ++y) {
        std::uint32_t* row = bp.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(b->width);
        FetchRow(b->fmt, b->Row(y), 0, b->width, row);
        for (int x = 0; x < b->width; ++x) {
          if (b->fmt == Fmt::Mono) {
            if (t.fmt != Fmt::Mono) row[x] = row[x] ? c1 : c0;
          } else if (t.fmt == Fmt::Mono) {
            row[x] = IsMonoWhite(PixelToColor(row[x])) ? 0x00FFFFFFu : 0u;
          } else {
            row[x] &= 0x00FFFFFFu;
          }
        }
      }
      return bp;
    }
    default: bp.none = true; return bp;
  }
}

void BrushPaint::Row(int y, int x, int n, std::uint32_t* row, std::uint8_t* skip) const {
  if (solid) {
    std::fill_n(row, n, color);
    if (skip) std::fill_n(skip, n, std::uint8_t{0});
    return;
  }
  int py = Mod(y - org.y, ph);
  const std::uint32_t* prow = pixels.data() + static_cast<std::size_t>(py) * static_cast<std::size_t>(pw);
  const std::uint8_t* trow = hasTransparent ? transparent.data() + static_cast<std::size_t>(py) * pw : nullptr;
  int px = Mod(x - org.x, pw);
  for (int i = 0; i < n; ++i) {
    row[i] = prow[px];
    if (skip) skip[i] = trow ? trow[px] : 0;
    if (++px == pw) px = 0;
  }
}

namespace {

// Applies rop with the paint to d[0..n) for device pixels x..x+n of row y,
// keeping pixels where keep (may be nil) is set.
class PaintApplier {
public:
  PaintApplier(const BrushPaint& paint, std::uint8_t rop) : paint_(paint), rop_(rop) {}
  void Apply(std::uint32_t* d, int y, int x, int n, const std::uint8_t* keep = nullptr) {
    if (n <= 0) return;
    bool transparent = !paint_.solid && paint_.hasTransparent;
    if (paint_.solid && !keep) {
      RopSpan(d, nullptr, nullptr, paint_.color, n, rop_);
      return;
    }
    Grow(n);
    if (paint_.solid)
      std::fill_n(pat_.data(), n, paint_.color);
    else
      paint_.Row(y, x, n, pat_.data(), transparent ? skip_.data() : nullptr);
    if (!transparent && !keep) {
      RopSpan(d, nullptr, pat_.data(), 0, n, rop_);
      return;
    }
    std::memcpy(tmp_.data(), d, static_cast<std::size_t>(n) * 4);
    RopSpan(tmp_.data(), nullptr, pat_.data(), 0, n, rop_);
    for (int i = 0; i < n; ++i) {
      bool k = (keep && keep[i]) || (transparent && skip_[static_cast<std::size_t>(i)]);
      if (!k) d[i] = tmp_[static_cast<std::size_t>(i)];
    }
  }

private:
  void Grow(int n) {
    if (pat_.size() < static_cast<std::size_t>(n)) {
      pat_.resize(static_cast<std::size_t>(n));
      tmp_.resize(static_cast<std::size_t>(n));
      skip_.resize(static_cast<std::size_t>(n));
    }
  }
  const BrushPaint& paint_;
  std::uint8_t rop_;
  std::vector<std::uint32_t> pat_, tmp_;
  std::vector<std::uint8_t> skip_;
};

}  // namespace

void FillDeviceRect(DC& dc, const Target& t, const RECT& rect, const BrushPaint& paint, std::uint8_t rop) {
  if (paint.none && RopUsesPattern(rop)) return;
  if (rect.left >= rect.right || rect.top >= rect.bottom) return;
  PaintApplier ap(paint, rop);
  ForEachSpan(t, EffectiveClip(dc), rect, [&](int y, int x0, int x1, std::uint32_t* p) { ap.Apply(p, y, x0, x1 - x0); });
  MarkDirty(dc, t, rect);
}

void FillDeviceRgn(DC& dc, const Target& t, const Rgn& region, const BrushPaint& paint, std::uint8_t rop) {
  if (paint.none && RopUsesPattern(rop)) return;
  Rgn r = region;
  r.Intersect(EffectiveClip(dc));
  if (r.Empty()) return;
  RECT box = r.Box();
  PaintApplier ap(paint, rop);
  ForEachSpan(t, r, box, [&](int y, int x0, int x1, std::uint32_t* p) { ap.Apply(p, y, x0, x1 - x0); });
  MarkDirty(dc, t, box);
}

// ---- Masks --------------------------------------------------------------------------------
void Mask::Init(const RECT& r) {
  box = r;
  width = std::max<int>(0, r.right - r.left);
  height = std::max<int>(0, r.bottom - r.top);
  stride = (width + 3) & ~3;  // cairo's A8 rows are 4-byte aligned
  data.assign(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height), 0);
}

void ApplyMask(DC& dc, const Target& t, const Mask& mask, const BrushPaint& paint, std::uint8_t rop) {
  if ((paint.none && RopUsesPattern(rop)) || mask.width == 0 || mask.height == 0) return;
  PaintApplier ap(paint, rop);
  ForEachSpan(t, EffectiveClip(dc), mask.box, [&](int y, int x0, int x1, std::uint32_t* p) {
    const std::uint8_t* m = mask.Row(y - mask.box.top) + (x0 - mask.box.left);
    int n = x1 - x0;
    int i = 0;
    while (i < n) {
      while (i < n && m[i] < 128) ++i;
      int start = i;
      while (i < n && m[i] >= 128) ++i;
      if (i > start) ap.Apply(p + start, y, x0 + start, i - start);
    }
  });
  MarkDirty(dc, t, mask.box);
}

namespace {
inline std::uint32_t Div255(std::uint32_t v) { return (v + 128 + ((v + 128) >> 8)) >> 8; }
}  // namespace

void BlendMask(DC& dc, const Target& t, const Mask& mask, COLORREF color) {
  if (mask.width == 0 || mask.height == 0) return;
  std::uint32_t c = DevColor(t, color);
  bool mono = t.fmt == Fmt::Mono;
  std::uint32_t cr = (c >> 16) & 0xFF, cg = (c >> 8) & 0xFF, cb = c & 0xFF;
  ForEachSpan(t, EffectiveClip(dc), mask.box, [&](int y, int x0, int x1, std::uint32_t* p) {
    const std::uint8_t* m = mask.Row(y - mask.box.top) + (x0 - mask.box.left);
    int n = x1 - x0;
    for (int i = 0; i < n; ++i) {
      std::uint32_t a = m[i];
      if (a == 0) continue;
      if (mono) {
        if (a >= 128) p[i] = c;
        continue;
      }
      if (a == 255) {
        p[i] = c;
        continue;
      }
      std::uint32_t d = p[i], ia = 255 - a;
      std::uint32_t r = Div255(cr * a + ((d >> 16) & 0xFF) * ia);
      std::uint32_t g = Div255(cg * a + ((d >> 8) & 0xFF) * ia);
      std::uint32_t b = Div255(cb * a + (d & 0xFF) * ia);
      p[i] = (r << 16) | (g << 8) | b;
    }
  });
  MarkDirty(dc, t, mask.box);
}

}  // namespace gdi

using namespace gdi;

// ---- Blits ---------------------------------------------------------------------------------
namespace {

// A source of pixels for a blit: a target (the source DC's pixels) and what
// converting between colour and monochrome needs.
struct Source {
  Target t;
  COLORREF bkColor = 0xFFFFFF;  // the source context's background colour
  const void* memory = nullptr;  // identity of the pixel memory, for overlap checks
};

const void* MemoryOf(DC& dc) {
  if (dc.memory) return dc.st.bitmap.get();
  return dc.surface;
}

// Conversion from source pixels to destination pixels.
struct Converter {
  enum Mode { None, MonoToColor, ColorToMono } mode = None;
  std::uint32_t c0 = 0, c1 = 0;  // mono -> colour
  std::uint32_t key = 0;         // colour -> mono
  void Setup(const Source& s, const Target& d, DC& dst) {
    if (s.t.fmt == Fmt::Mono && d.fmt != Fmt::Mono) {
      mode = MonoToColor;
      if (s.t.monoColors) {
        const RGBQUAD* q = s.t.monoColors;
        c0 = q[0].rgbBlue | (q[0].rgbGreen << 8) | (q[0].rgbRed << 16);
        c1 = q[1].rgbBlue | (q[1].rgbGreen << 8) | (q[1].rgbRed << 16);
      } else {
        c0 = DevColor(d, dst.st.textColor);
        c1 = DevColor(d, dst.st.bkColor);
      }
    } else if (s.t.fmt != Fmt::Mono && d.fmt == Fmt::Mono) {
      mode = ColorToMono;
      key = ColorToPixel(s.bkColor);
    }
  }
  void Apply(std::uint32_t* row, int n) const {
    if (mode == MonoToColor) {
      for (int i = 0; i < n; ++i) row[i] = row[i] ? c1 : c0;
    } else if (mode == ColorToMono) {
      for (int i = 0; i < n; ++i) row[i] = (row[i] & 0x00FFFFFF) == key ? 0x00FFFFFFu : 0u;
    }
  }
};

// Pixel-centre sampling: destination pixel i of n takes source pixel
// floor((2i + 1) * m / (2n)) of m.
std::vector<int> NearestMap(int n, int m, bool mirror) {
  // (2i + 1) * m over 2n kept as quotient and remainder, stepped by 2m:
  // no division per pixel.
  std::vector<int> map(static_cast<std::size_t>(n));
  const std::int64_t den = 2 * static_cast<std::int64_t>(n), step = 2 * static_cast<std::int64_t>(m);
  const std::int64_t stepQuotient = step / den, stepRemainder = step % den;
  std::int64_t quotient = m / den, remainder = m % den;
  for (int i = 0; i < n; ++i) {
    const int s = static_cast<int>(quotient);
    map[static_cast<std::size_t>(i)] = mirror ? m - 1 - s : s;
    quotient += stepQuotient;
    remainder += stepRemainder;
    if (remainder >= den) {
      remainder -= den;
      ++quotient;
    }
  }
  return map;
}

// Filter taps of one axis: output pixel i reads count[i] source pixels from
// first[i] with weights summing to 65536 (area average when shrinking,
// bilinear between pixel centres when enlarging).
struct Taps {
  std::vector<int> first, count;
  std::vector<std::uint32_t> weights;  // count[i] entries per output pixel, in order
};

Taps MakeTaps(int m, int n) {
  Taps t;
  t.first.resize(static_cast<std::size_t>(n));
  t.count.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    std::size_t base = t.weights.size();
    if (n < m) {
      // Output i covers [i*m, (i+1)*m) in units of 1/n of a source pixel.
      std::int64_t from = static_cast<std::int64_t>(i) * m, to = from + m;
      int j0 = static_cast<int>(from / n), j1 = static_cast<int>((to - 1) / n);
      // Cumulative rounding: the weights add up to exactly 65536.
      std::int64_t prev = 0;
      for (int j = j0; j <= j1; ++j) {
        std::int64_t b = std::min<std::int64_t>(to, static_cast<std::int64_t>(j + 1) * n);
        std::int64_t cum = ((b - from) * 65536 + m / 2) / m;
        t.weights.push_back(static_cast<std::uint32_t>(cum - prev));
        prev = cum;
      }
      t.first[static_cast<std::size_t>(i)] = j0;
    } else {
      // Source position of the output pixel's centre, in 1/65536 pixels.
      std::int64_t u = ((2 * static_cast<std::int64_t>(i) + 1) * m * 65536) / (2 * static_cast<std::int64_t>(n)) - 32768;
      if (u < 0) u = 0;
      int j0 = static_cast<int>(u >> 16);
      auto f = static_cast<std::uint32_t>(u & 0xFFFF);
      if (j0 >= m - 1 || f == 0) {
        t.first[static_cast<std::size_t>(i)] = std::min(j0, m - 1);
        t.weights.push_back(65536);
      } else {
        t.first[static_cast<std::size_t>(i)] = j0;
        t.weights.push_back(65536 - f);
        t.weights.push_back(f);
      }
    }
    t.count[static_cast<std::size_t>(i)] = static_cast<int>(t.weights.size() - base);
  }
  return t;
}

// Resamples a sw x sh image of 32-bit pixels (each byte one channel,
// straight) to dw x dh.
std::vector<std::uint32_t> Resample(const std::vector<std::uint32_t>& in, int sw, int sh, int dw, int dh) {
  Taps tx = MakeTaps(sw, dw), ty = MakeTaps(sh, dh);
  // Weights sum to 65536, so 255 x 65536 fits a 32-bit sum per channel;
  // each pass rounds back to 8 bits.
  std::vector<std::uint32_t> mid(static_cast<std::size_t>(dw) * static_cast<std::size_t>(sh));
  for (int y = 0; y < sh; ++y) {
    const std::uint32_t* row = in.data() + static_cast<std::size_t>(y) * sw;
    std::uint32_t* out = mid.data() + static_cast<std::size_t>(y) * dw;
    const std::uint32_t* w = tx.weights.data();
    for (int x = 0; x < dw; ++x) {
      const std::uint32_t* p = row + tx.first[static_cast<std::size_t>(x)];
      int c = tx.count[static_cast<std::size_t>(x)];
      if (c == 1) {
        out[x] = p[0];
        ++w;
        continue;
      }
      std::uint32_t b = 0, g = 0, r = 0, a = 0;
      for (int k = 0; k < c; ++k) {
        std::uint32_t v = p[k], wk = w[k];
        b += (v & 0xFF) * wk;
        g += ((v >> 8) & 0xFF) * wk;
        r += ((v >> 16) & 0xFF) * wk;
        a += (v >> 24) * wk;
      }
      w += c;
      out[x] = ((b + 32768) >> 16) | (((g + 32768) >> 16) << 8) | (((r + 32768) >> 16) << 16) | (((a + 32768) >> 16) << 24);
    }
  }
  std::vector<std::uint32_t> out(static_cast<std::size_t>(dw) * static_cast<std::size_t>(dh));
  std::vector<std::uint32_t> acc(static_cast<std::size_t>(dw) * 4);
  const std::uint32_t* w = ty.weights.data();
  for (int y = 0; y < dh; ++y) {
    int first = ty.first[static_cast<std::size_t>(y)], c = ty.count[static_cast<std::size_t>(y)];
    std::uint32_t* o = out.data() + static_cast<std::size_t>(y) * dw;
    if (c == 1) {
      std::memcpy(o, mid.data() + static_cast<std::size_t>(first) * dw, static_cast<std::size_t>(dw) * 4);
      ++w;
      continue;
    }
    std::fill(acc.begin(), acc.end(), 0u);
    for (int k = 0; k < c; ++k) {
      const std::uint32_t* row = mid.data() + static_cast<std::size_t>(first + k) * dw;
      std::uint32_t wk = w[k];
      for (int x = 0; x < dw; ++x) {
        std::uint32_t v = row[x];
        std::uint32_t* ac = acc.data() + 4 * static_cast<std::size_t>(x);
        ac[0] += (v & 0xFF) * wk;
        ac[1] += ((v >> 8) & 0xFF) * wk;
        ac[2] += ((v >> 16) & 0xFF) * wk;
        ac[3] += (v >> 24) * wk;
      }
    }
    w += c;
    for (int x = 0; x < dw; ++x) {
      const std::uint32_t* ac = acc.data() + 4 * static_cast<std::size_t>(x);
      o[x] = ((ac[0] + 32768) >> 16) | (((ac[1] + 32768) >> 16) << 8) | (((ac[2] + 32768) >> 16) << 16) |
             (((ac[3] + 32768) >> 16) << 24);
    }
  }
  return out;
}

// The source rectangle (already inside the source) resampled to dw x dh.
std::vector<std::uint32_t> Halftone(const Source& src, const Converter& conv, int sx, int sy, int sw, int sh, int dw,
                                    int dh) {
  std::vector<std::uint32_t> rows(static_cast<std::size_t>(sw) * static_cast<std::size_t>(sh));
  for (int y = 0; y < sh; ++y) {
    std::uint32_t* r = rows.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(sw);
    FetchRow(src.t.fmt, src.t.base + static_cast<std::ptrdiff_t>(sy + y) * src.t.stride, sx, sw, r);
    conv.Apply(r, sw);
  }
  return Resample(rows, sw, sh, dw, dh);
}

struct BlitRequest {
  // Destination rectangle in device pixels (positive size) and mirroring.
  int dx = 0, dy = 0, dw = 0, dh = 0;
  // Source rectangle in source device pixels (positive size).
  int sx = 0, sy = 0, sw = 0, sh = 0;
  bool mirrorX = false, mirrorY = false;
  std::uint8_t fore = 0xCC, back = 0xCC;
  const Bitmap* mask = nullptr;
  int mx = 0, my = 0;
  // AlphaBlend instead of a raster operation.
  bool alpha = false;
  BLENDFUNCTION blend;
};

// Turns a rectangle with possibly negative sizes into a positive one.
void Normalize(int& x, int& w, bool& flipped) {
  flipped = w < 0;
  if (w < 0) {
    x += w;
    w = -w;
  }
}

inline void BlendConstRow(std::uint32_t* d, const std::uint32_t* s, int n, std::uint32_t c) {
  std::uint32_t ic = 255 - c;
  for (int i = 0; i < n; ++i) {
    std::uint32_t sp = s[i], dp = d[i], v = 0;
    for (int k = 0; k < 32; k += 8)
      v |= Div255(((sp >> k) & 0xFF) * c + ((dp >> k) & 0xFF) * ic) << k;
    d[i] = v;
  }
}

inline void BlendPerPixelRow(std::uint32_t* d, const std::uint32_t* s, int n, std::uint32_t c) {
  for (int i = 0; i < n; ++i) {
    std::uint32_t sp = s[i];
    if (c != 255) {
      // Scale all four channels by the constant, two at a time.
      std::uint32_t rb = (sp & 0x00FF00FFu) * c + 0x00800080u;
      rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
      std::uint32_t ag = ((sp >> 8) & 0x00FF00FFu) * c + 0x00800080u;
      ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
      sp = rb | ag;
    }
    std::uint32_t sa = sp >> 24;
    if (sa == 255) {
      d[i] = sp;
      continue;
    }
    if (sp == 0) continue;
    std::uint32_t dp = d[i], ia = 255 - sa;
    std::uint32_t rb = (dp & 0x00FF00FFu) * ia + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    std::uint32_t ag = ((dp >> 8) & 0x00FF00FFu) * ia + 0x00800080u;
    ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
    std::uint32_t scaled = rb | ag;
    if (((sp >> 16) & 0xFF) <= sa && ((sp >> 8) & 0xFF) <= sa && (sp & 0xFF) <= sa) {
      d[i] = sp + scaled;  // premultiplied: no channel can pass 255
      continue;
    }
    std::uint32_t v = 0;
    for (int k = 0; k < 32; k += 8)
      v |= std::min<std::uint32_t>(((sp >> k) & 0xFF) + ((scaled >> k) & 0xFF), 255) << k;
    d[i] = v;
  }
}

BOOL RunBlit(DC& dst, const Source* src, BlitRequest q) {
  Target t = GetTarget(dst);
  if (!t.valid()) return FALSE;
  if (q.dw <= 0 || q.dh <= 0) return TRUE;
  bool useSource = src && (q.alpha || RopUsesSource(q.fore) || (q.mask && RopUsesSource(q.back)));
  bool usePattern = !q.alpha && (RopUsesPattern(q.fore) || (q.mask && RopUsesPattern(q.back)));
  BrushPaint paint;
  if (usePattern) {
    auto b = CurrentBrush(dst);
    paint = MakeBrushPaint(dst, t, b.get());
    if (paint.none) {
      paint.none = false;  // a null brush paints as black in raster operations
      paint.solid = true;
      paint.color = 0;
    }
  }
  RECT area{q.dx, q.dy, q.dx + q.dw, q.dy + q.dh};
  std::vector<int> xmap, ymap;
  std::vector<std::uint32_t> image;  // prepared source pixels (halftone or overlap copy)
  int imageW = 0;
  Converter conv;
  bool stretch = useSource && (q.sw != q.dw || q.sh != q.dh);
  bool prepared = false;
  if (useSource) {
    if (q.sw <= 0 || q.sh <= 0) return FALSE;
    conv.Setup(*src, t, dst);
    xmap = NearestMap(q.dw, q.sw, q.mirrorX);
    ymap = NearestMap(q.dh, q.sh, q.mirrorY);
    for (int& v : xmap) v += q.sx;
    for (int& v : ymap) v += q.sy;
    // Only destination pixels whose source pixel exists are drawn; the maps
    // are monotonic, so those form one range per axis.
    const RECT& sb = src->t.bounds;
    int x0 = 0, x1 = q.dw, y0 = 0, y1 = q.dh;
    auto inX = [&](int i) { return xmap[static_cast<std::size_t>(i)] >= sb.left && xmap[static_cast<std::size_t>(i)] < sb.right; };
    auto inY = [&](int i) { return ymap[static_cast<std::size_t>(i)] >= sb.top && ymap[static_cast<std::size_t>(i)] < sb.bottom; };
    while (x0 < x1 && !inX(x0)) ++x0;
    while (x1 > x0 && !inX(x1 - 1)) --x1;
    while (y0 < y1 && !inY(y0)) ++y0;
    while (y1 > y0 && !inY(y1 - 1)) --y1;
    if (x0 >= x1 || y0 >= y1) return TRUE;
    area = RECT{q.dx + x0, q.dy + y0, q.dx + x1, q.dy + y1};
    bool halftone = stretch && dst.st.stretchMode == HALFTONE;
    bool overlap = src->memory == MemoryOf(dst);
    if (halftone || overlap) {
      // Work from a copy of the source rectangle (clipped to the source).
      int cx0 = std::max<int>(q.sx, sb.left), cx1 = std::min<int>(q.sx + q.sw, sb.right);
      int cy0 = std::max<int>(q.sy, sb.top), cy1 = std::min<int>(q.sy + q.sh, sb.bottom);
      if (halftone) {
        image = Halftone(*src, conv, cx0, cy0, cx1 - cx0, cy1 - cy0, q.dw, q.dh);
        imageW = q.dw;
        // The filtered image is in destination geometry (mirroring by index).
        for (int i = 0; i < q.dw; ++i) xmap[static_cast<std::size_t>(i)] = q.mirrorX ? q.dw - 1 - i : i;
        for (int i = 0; i < q.dh; ++i) ymap[static_cast<std::size_t>(i)] = q.mirrorY ? q.dh - 1 - i : i;
      } else {
        imageW = cx1 - cx0;
        image.resize(static_cast<std::size_t>(imageW) * static_cast<std::size_t>(cy1 - cy0));
        for (int y = cy0; y < cy1; ++y) {
          std::uint32_t* r = image.data() + static_cast<std::size_t>(y - cy0) * static_cast<std::size_t>(imageW);
          FetchRow(src->t.fmt, src->t.base + static_cast<std::ptrdiff_t>(y) * src->t.stride, cx0, imageW, r);
          conv.Apply(r, imageW);
        }
        for (int& v : xmap) v -= cx0;
        for (int& v : ymap) v -= cy0;
      }
      prepared = true;
    }
  }
  if (q.alpha && useSource && t.fmt == Fmt::Mono) return FALSE;

  std::vector<std::uint32_t> srow, gathered, patRow, backRow;
  std::vector<std::uint8_t> maskBits;
  int cachedY = -1;
  int rowMinX = 0;
  // The source columns the destination needs.
  int needMin = 0, needMax = 0;
  if (useSource && !prepared) {
    // The map runs one way (mirrored or not): its ends bound it.
    needMin = std::min(xmap.front(), xmap.back());
    needMax = std::max(xmap.front(), xmap.back()) + 1;
    needMin = std::max<int>(needMin, src->t.bounds.left);
    needMax = std::min<int>(needMax, src->t.bounds.right);
  }
  bool direct = useSource && !prepared && !stretch && !q.mirrorX && src->t.fmt == Fmt::Bgra32 &&
                conv.mode == Converter::None;
  ForEachSpan(t, EffectiveClip(dst), area, [&](int y, int x0, int x1, std::uint32_t* d) {
    int n = x1 - x0;
    const std::uint32_t* s = nullptr;
    if (useSource) {
      int sy = ymap[static_cast<std::size_t>(y - q.dy)];
      if (direct) {
        s = reinterpret_cast<const std::uint32_t*>(src->t.base + static_cast<std::ptrdiff_t>(sy) * src->t.stride) +
            xmap[static_cast<std::size_t>(x0 - q.dx)];
      } else {
        const std::uint32_t* line;
        if (prepared) {
          line = image.data() + static_cast<std::size_t>(sy) * static_cast<std::size_t>(imageW);
          rowMinX = 0;
        } else {
          if (sy != cachedY) {
            srow.resize(static_cast<std::size_t>(needMax - needMin));
            FetchRow(src->t.fmt, src->t.base + static_cast<std::ptrdiff_t>(sy) * src->t.stride, needMin,
                     needMax - needMin, srow.data());
            conv.Apply(srow.data(), needMax - needMin);
            cachedY = sy;
          }
          line = srow.data();
          rowMinX = needMin;
        }
        gathered.resize(static_cast<std::size_t>(n));
        const int* xm = xmap.data() + (x0 - q.dx);
        for (int i = 0; i < n; ++i) gathered[static_cast<std::size_t>(i)] = line[xm[i] - rowMinX];
        s = gathered.data();
      }
    }
    if (q.alpha) {
      if (q.blend.AlphaFormat & AC_SRC_ALPHA)
        BlendPerPixelRow(d, s, n, q.blend.SourceConstantAlpha);
      else
        BlendConstRow(d, s, n, q.blend.SourceConstantAlpha);
      return;
    }
    const std::uint32_t* pat = nullptr;
    std::uint32_t pc = 0;
    if (usePattern) {
      if (paint.solid) {
        pc = paint.color;
      } else {
        patRow.resize(static_cast<std::size_t>(n));
        paint.Row(y, x0, n, patRow.data(), nullptr);
        pat = patRow.data();
      }
    }
    if (!q.mask) {
      RopSpan(d, s, pat, pc, n, q.fore);
      return;
    }
    // Mask bits for this span: 1 chooses the foreground operation.
    maskBits.resize(static_cast<std::size_t>(n));
    int my = q.my + (y - q.dy);
    const Bitmap& m = *q.mask;
    for (int i = 0; i < n; ++i) {
      int mx = q.mx + (x0 + i - q.dx);
      bool bit = true;
      if (mx >= 0 && mx < m.width && my >= 0 && my < m.height) bit = (m.Row(my)[mx >> 3] >> (7 - (mx & 7))) & 1;
      maskBits[static_cast<std::size_t>(i)] = bit ? 1 : 0;
    }
    backRow.assign(d, d + n);
    RopSpan(d, s, pat, pc, n, q.fore);
    RopSpan(backRow.data(), s, pat, pc, n, q.back);
    for (int i = 0; i < n; ++i)
      if (!maskBits[static_cast<std::size_t>(i)]) d[i] = backRow[static_cast<std::size_t>(i)];
  });
  MarkDirty(dst, t, area);
  return TRUE;
}

bool MakeSource(DC& dc, Source& s) {
  s.t = GetTarget(dc);
  s.bkColor = dc.st.bkColor;
  s.memory = MemoryOf(dc);
  return s.t.valid();
}

// The request's destination: the logical rectangle in device pixels, with
// negative sizes turned into mirroring (mirrorX, mirrorY).
void SetDestination(DC& dst, BlitRequest& q, int x, int y, int width, int height, bool& mirrorX, bool& mirrorY) {
  RECT d = dst.DevRect(x, y, x + width, y + height);
  q.dx = d.left;
  q.dy = d.top;
  q.dw = width;
  q.dh = height;
  mirrorX = mirrorY = false;
  Normalize(q.dx, q.dw, mirrorX);
  Normalize(q.dy, q.dh, mirrorY);
}

BOOL StretchCommon(HDC hdest, int xDest, int yDest, int destWidth, int destHeight, HDC hsrc, int xSrc, int ySrc,
                   int srcWidth, int srcHeight, DWORD rop, HBITMAP mask, int xMask, int yMask, bool isMaskBlt) {
  auto dst = GetDC(hdest);
  if (!dst) return FALSE;
  BlitRequest q;
  std::uint8_t fore = static_cast<std::uint8_t>((rop >> 16) & 0xFF);
  std::uint8_t back = isMaskBlt ? static_cast<std::uint8_t>((rop >> 24) & 0xFF) : fore;
  q.fore = fore;
  q.back = back;
  std::shared_ptr<Bitmap> maskBmp;
  if (isMaskBlt && mask) {
    maskBmp = GetBitmap(mask);
    if (!maskBmp || maskBmp->fmt != Fmt::Mono) return FALSE;
    q.mask = maskBmp.get();
    q.mx = xMask;
    q.my = yMask;
  } else if (isMaskBlt) {
    q.back = q.fore;
  }
  bool needSource = RopUsesSource(q.fore) || (q.mask && RopUsesSource(q.back));
  std::shared_ptr<DC> src;
  Source source;
  if (needSource) {
    src = GetDC(hsrc);
    if (!src || !MakeSource(*src, source)) return FALSE;
  }
  bool fx = false, fy = false;
  SetDestination(*dst, q, xDest, yDest, destWidth, destHeight, fx, fy);
  if (needSource) {
    q.sx = src->LX(xSrc);
    q.sy = src->LY(ySrc);
    q.sw = srcWidth;
    q.sh = srcHeight;
    bool sfx = false, sfy = false;
    Normalize(q.sx, q.sw, sfx);
    Normalize(q.sy, q.sh, sfy);
    q.mirrorX = fx != sfx;
    q.mirrorY = fy != sfy;
    if (q.sw == 0 || q.sh == 0) return FALSE;
  }
  return RunBlit(*dst, needSource ? &source : nullptr, q);
}

}  // namespace

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop) {
  return StretchCommon(dest, x, y, width, height, src, xSrc, ySrc, width, height, rop, nullptr, 0, 0, false);
}

BOOL StretchBlt(HDC dest, int xDest, int yDest, int destWidth, int destHeight, HDC src, int xSrc, int ySrc,
                int srcWidth, int srcHeight, DWORD rop) {
  return StretchCommon(dest, xDest, yDest, destWidth, destHeight, src, xSrc, ySrc, srcWidth, srcHeight, rop, nullptr,
                       0, 0, false);
}

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
  std::uint8_t r = static_cast<std::uint8_t>((rop >> 16) & 0xFF);
  if (RopUsesSource(r)) return FALSE;
  return StretchCommon(dc, x, y, width, height, nullptr, 0, 0, width, height, rop, nullptr, 0, 0, false);
}

BOOL MaskBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, HBITMAP mask, int xMask,
             int yMask, DWORD rop) {
  return StretchCommon(dest, x, y, width, height, src, xSrc, ySrc, width, height, rop, mask, xMask, yMask, true);
}

int StretchDIBits(HDC hdc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  auto dst = GetDC(hdc);
  if (!dst) return 0;
  std::uint8_t r = static_cast<std::uint8_t>((rop >> 16) & 0xFF);
  BlitRequest q;
  q.fore = q.back = r;
  bool fx = false, fy = false;
  SetDestination(*dst, q, xDest, yDest, destWidth, destHeight, fx, fy);
  if (!RopUsesSource(r)) return RunBlit(*dst, nullptr, q) ? std::abs(destHeight) : 0;
  auto b = BitmapFromDib(bits, info, usage);
  if (!b) return 0;
  Source s;
  s.t.base = b->top;
  s.t.stride = b->stride;
  s.t.fmt = b->fmt;
  s.t.bounds = RECT{0, 0, b->width, b->height};
  s.bkColor = dst->st.bkColor;
  s.memory = b.get();
  int sx = xSrc, sy = ySrc, sw = srcWidth, sh = srcHeight;
  bool sfx = false, sfy = false;
  Normalize(sx, sw, sfx);
  Normalize(sy, sh, sfy);
  if (info->bmiHeader.biHeight > 0) sy = b->height - sy - sh;  // bottom-up images count from their bottom
  q.sx = sx;
  q.sy = sy;
  q.sw = sw;
  q.sh = sh;
  q.mirrorX = fx != sfx;
  q.mirrorY = fy != sfy;
  if (sw == 0 || sh == 0) return 0;
  return RunBlit(*dst, &s, q) ? sh : 0;
}

BOOL AlphaBlend(HDC hdest, int xDest, int yDest, int destWidth, int destHeight, HDC hsrc, int xSrc, int ySrc,
                int srcWidth, int srcHeight, BLENDFUNCTION blend) {
  auto dst = GetDC(hdest);
  auto src = GetDC(hsrc);
  if (!dst || !src || blend.BlendOp != AC_SRC_OVER) return FALSE;
  if (destWidth <= 0 || destHeight <= 0 || srcWidth <= 0 || srcHeight <= 0) return FALSE;
  Source s;
  if (!MakeSource(*src, s)) return FALSE;
  if ((blend.AlphaFormat & AC_SRC_ALPHA) && s.t.fmt != Fmt::Bgra32) return FALSE;
  BlitRequest q;
  q.alpha = true;
  q.blend = blend;
  RECT d = dst->DevRect(xDest, yDest, xDest + destWidth, yDest + destHeight);
  q.dx = d.left;
  q.dy = d.top;
  q.dw = destWidth;
  q.dh = destHeight;
  q.sx = src->LX(xSrc);
  q.sy = src->LY(ySrc);
  q.sw = srcWidth;
  q.sh = srcHeight;
  const RECT& sb = s.t.bounds;
  if (q.sx < sb.left || q.sy < sb.top || q.sx + q.sw > sb.right || q.sy + q.sh > sb.bottom) return FALSE;
  return RunBlit(*dst, &s, q);
}

namespace gdi {

BOOL BlitFromBitmap(DC& dst, const RECT& dest, const Bitmap& src, const RECT& srcRect, DWORD rop,
                    const BLENDFUNCTION* blend) {
  Source s;
  s.t.base = src.top;
  s.t.stride = src.stride;
  s.t.fmt = src.fmt;
  s.t.bounds = RECT{0, 0, src.width, src.height};
  s.t.monoColors = (src.isDib && src.fmt == Fmt::Mono) ? src.colors : nullptr;
  s.bkColor = dst.st.bkColor;
  s.memory = &src;
  BlitRequest q;
  q.dx = dest.left;
  q.dy = dest.top;
  q.dw = dest.right - dest.left;
  q.dh = dest.bottom - dest.top;
  q.sx = srcRect.left;
  q.sy = srcRect.top;
  q.sw = srcRect.right - srcRect.left;
  q.sh = srcRect.bottom - srcRect.top;
  if (blend) {
    q.alpha = true;
    q.blend = *blend;
  } else {
    q.fore = q.back = static_cast<std::uint8_t>((rop >> 16) & 0xFF);
  }
  return RunBlit(dst, &s, q);
}

std::shared_ptr<Bitmap> ScaleBitmap(const Bitmap& src, int width, int height, bool filter) {
  auto out = NewBitmap(width, height, src.bpp);
  if (!out) return nullptr;
  if (src.isDib) {
    out->isDib = true;
    out->header = src.header;
    out->header.biWidth = width;
    out->header.biHeight = -height;
    out->colors[0] = src.colors[0];
    out->colors[1] = src.colors[1];
  }
  std::vector<std::uint32_t> rows(static_cast<std::size_t>(src.width) * static_cast<std::size_t>(src.height));
  for (int y = 0; y < src.height; ++y)
    FetchRow(src.fmt, src.Row(y), 0, src.width, rows.data() + static_cast<std::size_t>(y) * src.width);
  std::vector<std::uint32_t> line(static_cast<std::size_t>(width));
  if (filter && src.fmt != Fmt::Mono) {
    std::vector<std::uint32_t> all = Resample(rows, src.width, src.height, width, height);
    for (int y = 0; y < height; ++y)
      StoreRow(out->fmt, out->Row(y), 0, width, all.data() + static_cast<std::size_t>(y) * width, 0);
    return out;
  }
  std::vector<int> xm = NearestMap(width, src.width, false), ym = NearestMap(height, src.height, false);
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* r = rows.data() + static_cast<std::size_t>(ym[static_cast<std::size_t>(y)]) * src.width;
    for (int x = 0; x < width; ++x) line[static_cast<std::size_t>(x)] = r[xm[static_cast<std::size_t>(x)]];
    StoreRow(out->fmt, out->Row(y), 0, width, line.data(), 0);
  }
  return out;
}

}  // namespace gdi
