#include "skin/ColorBlend.h"

#include "platform/gdi/GdiOffScreen.h"

#include <algorithm>
#include <cstdint>

#include "platform/vcl/Canvas.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define LUMIVO_BLEND_SSE2 1
#endif

bool HasMMX = false;
TBlendFunctions BlendFunctions = {BlendRowPlain, BlendRowMasterPlain};

namespace {

// Entry i holds i in four 16-bit lanes; 16-byte aligned so a lane load never
// splits.
alignas(16) std::uint16_t gAlphaTable[256][4];
bool gAlphaTableReady = false;

inline Cardinal Channel(Cardinal pixel, int shift) { return (pixel >> shift) & 0xFF; }

// One channel of the vector formula: ((s - d) x w + d x 256 + 128) div 256.
// The true value always lies in 0 .. 65535, so 16-bit lane arithmetic gives
// the same result as this.
inline Cardinal LaneBlend(Cardinal s, Cardinal d, Cardinal w) { return (s * w + d * (256 - w) + 128) >> 8; }

inline Cardinal VectorPixel(Cardinal s, Cardinal d, Cardinal w) {
#if LUMIVO_BLEND_SSE2
  const __m128i zero = _mm_setzero_si128();
  __m128i sv = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(s)), zero);
  __m128i dv = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(d)), zero);
  __m128i wv = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(gAlphaTable[w]));
  __m128i bias = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(gAlphaTable[128]));
  __m128i x = _mm_mullo_epi16(_mm_sub_epi16(sv, dv), wv);  // wraps modulo 65536
  x = _mm_add_epi16(x, _mm_slli_epi16(dv, 8));
  x = _mm_add_epi16(x, bias);
  x = _mm_srli_epi16(x, 8);
  return static_cast<Cardinal>(_mm_cvtsi128_si32(_mm_packus_epi16(x, zero)));
#else
  return LaneBlend(Channel(s, 0), Channel(d, 0), w) | (LaneBlend(Channel(s, 8), Channel(d, 8), w) << 8) |
         (LaneBlend(Channel(s, 16), Channel(d, 16), w) << 16) | (LaneBlend(Channel(s, 24), Channel(d, 24), w) << 24);
#endif
}

// The destination weighs 256 - a so that the weights add up to 256 as in
// the vector formula; with 255 - a a nearly transparent pixel would darken
// what is under it by up to two levels.
// The two roundings can reach 256, hence the clamp.
inline Cardinal PlainChannel(Cardinal s, Cardinal d, Cardinal a) {
  return std::min<Cardinal>(255, (s * a + 128) / 256 + (d * (256 - a) + 128) / 256);
}

// The opacity of a source pixel under a master opacity, for both
// implementations (weights that differ would put them two levels apart).
inline Cardinal MasterWeight(Cardinal alpha, Cardinal master) { return ((master + 1) * alpha) / 256; }

bool ProcessorHasVectorUnit() {
#if LUMIVO_BLEND_SSE2
  return true;  // part of every x86-64 processor
#else
  return false;
#endif
}

struct UnitStart {
  UnitStart() {
    InitBlendFunctions();
    if (HasMMX) InitAlphaTable();
  }
} gUnitStart;

}  // namespace

void InitAlphaTable() {
  for (int i = 0; i < 256; ++i)
    for (int lane = 0; lane < 4; ++lane) gAlphaTable[i][lane] = static_cast<std::uint16_t>(i);
  gAlphaTableReady = true;
}

void InitBlendFunctions(bool useVector) {
  HasMMX = ProcessorHasVectorUnit();
  if (useVector && HasMMX) {
    if (!gAlphaTableReady) InitAlphaTable();
    BlendFunctions = {BlendRowVector, BlendRowMasterVector};
  } else {
    BlendFunctions = {BlendRowPlain, BlendRowMasterPlain};
  }
}

void BlendRowPlain(const Cardinal* source, Cardinal* dest, Integer count) {
  for (Integer i = 0; i < count; ++i) {
    Cardinal s = source[i];
    Cardinal a = s >> 24;
    if (a == 0) continue;
    if (a == 255) {
      dest[i] = s;
      continue;
    }
    Cardinal d = dest[i];
    dest[i] = PlainChannel(Channel(s, 0), Channel(d, 0), a) | (PlainChannel(Channel(s, 8), Channel(d, 8), a) << 8) |
              (PlainChannel(Channel(s, 16), Channel(d, 16), a) << 16) |
              (PlainChannel(Channel(s, 24), Channel(d, 24), a) << 24);
  }
}

void BlendRowMasterPlain(const Cardinal* source, Cardinal* dest, Integer count, Integer master) {
  Cardinal m = static_cast<Cardinal>(std::clamp(master, 0, 255));
  for (Integer i = 0; i < count; ++i) {
    Cardinal s = source[i];
    Cardinal a = s >> 24;
    Cardinal w = MasterWeight(a, m);
    if (a == 0 || w == 0) continue;
    Cardinal d = dest[i];
    dest[i] = PlainChannel(Channel(s, 0), Channel(d, 0), w) | (PlainChannel(Channel(s, 8), Channel(d, 8), w) << 8) |
              (PlainChannel(Channel(s, 16), Channel(d, 16), w) << 16);
  }
}

#if LUMIVO_BLEND_SSE2
namespace {

// Four pixels of the vector formula at once, each with its own weight: w
// holds the weight of pixel k in the four 16-bit lanes of that pixel (lo:
// pixels 0 and 1, hi: pixels 2 and 3). The same lane arithmetic as
// VectorPixel, so the bytes are the same.
inline __m128i VectorQuad(__m128i s, __m128i d, __m128i wlo, __m128i whi) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i bias = _mm_set1_epi16(128);
  const __m128i slo = _mm_unpacklo_epi8(s, zero), shi = _mm_unpackhi_epi8(s, zero);
  const __m128i dlo = _mm_unpacklo_epi8(d, zero), dhi = _mm_unpackhi_epi8(d, zero);
  __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_sub_epi16(slo, dlo), wlo), _mm_slli_epi16(dlo, 8));
  __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_sub_epi16(shi, dhi), whi), _mm_slli_epi16(dhi, 8));
  lo = _mm_srli_epi16(_mm_add_epi16(lo, bias), 8);
  hi = _mm_srli_epi16(_mm_add_epi16(hi, bias), 8);
  return _mm_packus_epi16(lo, hi);
}

// The alpha byte of each pixel spread over that pixel's four 16-bit lanes.
inline void AlphaLanes(__m128i s, __m128i& lo, __m128i& hi) {
  const __m128i zero = _mm_setzero_si128();
  lo = _mm_unpacklo_epi8(s, zero);
  hi = _mm_unpackhi_epi8(s, zero);
  lo = _mm_shufflehi_epi16(_mm_shufflelo_epi16(lo, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
  hi = _mm_shufflehi_epi16(_mm_shufflelo_epi16(hi, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}

}  // namespace
#endif

void BlendRowVector(const Cardinal* source, Cardinal* dest, Integer count) {
  if (!gAlphaTableReady) InitAlphaTable();
  Integer i = 0;
#if LUMIVO_BLEND_SSE2
  // Skins are mostly runs of opaque or clear pixels: a group of four that is
  // all one or the other is copied or left without arithmetic. A weight of
  // 0 gives the destination back exactly, so only opaque pixels (copied
  // with their alpha) need picking out of a mixed group.
  const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i zero = _mm_setzero_si128();
  for (; i + 4 <= count; i += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
    const __m128i a = _mm_and_si128(s, alphaMask);
    const __m128i opaque = _mm_cmpeq_epi32(a, alphaMask);
    const int opaqueBits = _mm_movemask_epi8(opaque);
    if (opaqueBits == 0xFFFF) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + i), s);
      continue;
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, zero)) == 0xFFFF) continue;
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dest + i));
    __m128i wlo, whi;
    AlphaLanes(s, wlo, whi);
    __m128i r = VectorQuad(s, d, wlo, whi);
    if (opaqueBits) r = _mm_or_si128(_mm_and_si128(opaque, s), _mm_andnot_si128(opaque, r));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + i), r);
  }
#endif
  for (; i < count; ++i) {
    Cardinal s = source[i];
    Cardinal a = s >> 24;
    if (a == 0) continue;
    if (a == 255) {
      dest[i] = s;
      continue;
    }
    dest[i] = VectorPixel(s, dest[i], a);
  }
}

void BlendRowMasterVector(const Cardinal* source, Cardinal* dest, Integer count, Integer master) {
  if (!gAlphaTableReady) InitAlphaTable();
  Cardinal m = static_cast<Cardinal>(std::clamp(master, 0, 255));
  Integer i = 0;
#if LUMIVO_BLEND_SSE2
  // W = ((M + 1) x A) div 256 fits 16-bit lanes (at most 65280 before the
  // shift); a weight of 0 gives the destination back exactly.
  const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i zero = _mm_setzero_si128();
  const __m128i scale = _mm_set1_epi16(static_cast<short>(m + 1));
  for (; i + 4 <= count; i += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, alphaMask), zero)) == 0xFFFF) continue;
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dest + i));
    __m128i wlo, whi;
    AlphaLanes(s, wlo, whi);
    wlo = _mm_srli_epi16(_mm_mullo_epi16(wlo, scale), 8);
    whi = _mm_srli_epi16(_mm_mullo_epi16(whi, scale), 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + i), VectorQuad(s, d, wlo, whi));
  }
#endif
  for (; i < count; ++i) {
    Cardinal s = source[i];
    Cardinal a = s >> 24;
    Cardinal w = MasterWeight(a, m);
    if (a == 0 || w == 0) continue;
    dest[i] = VectorPixel(s, dest[i], w);
  }
}

namespace {

inline Cardinal ConstantChannel(Cardinal s, Cardinal d, Cardinal c, Integer bias) {
  // x in 16-bit lanes: the true value is in 0 .. 65280, so no wrap shows.
  Integer x = static_cast<Integer>((s * c + d * (256 - c)) >> 8);
  Integer v = std::clamp(x - 128 + bias, -32768, 32767);
  v = static_cast<std::int16_t>(static_cast<std::uint16_t>(v + 128));
  return static_cast<Cardinal>(std::clamp(v, 0, 255));
}

}  // namespace

void BlendLineConstantPlain(const Cardinal* source, Cardinal* dest, Integer count, Integer constantAlpha,
                            Integer bias) {
  Cardinal c = static_cast<Cardinal>(std::clamp(constantAlpha, 0, 255));
  bias = std::clamp(bias, -32768, 32767);
  for (Integer i = 0; i < count; ++i) {
    Cardinal s = source[i], d = dest[i];
    dest[i] = ConstantChannel(Channel(s, 0), Channel(d, 0), c, bias) |
              (ConstantChannel(Channel(s, 8), Channel(d, 8), c, bias) << 8) |
              (ConstantChannel(Channel(s, 16), Channel(d, 16), c, bias) << 16) |
              (ConstantChannel(Channel(s, 24), Channel(d, 24), c, bias) << 24);
  }
}

void BlendLineConstant(const Cardinal* source, Cardinal* dest, Integer count, Integer constantAlpha, Integer bias) {
#if LUMIVO_BLEND_SSE2
  const std::int16_t c = static_cast<std::int16_t>(std::clamp(constantAlpha, 0, 255));
  const std::int16_t b = static_cast<std::int16_t>(std::clamp(bias, -32768, 32767));
  const __m128i zero = _mm_setzero_si128();
  const __m128i cv = _mm_set1_epi16(c);
  const __m128i bv = _mm_set1_epi16(b);
  const __m128i half = _mm_set1_epi16(128);
  auto blend = [&](__m128i s, __m128i d) {
    // x = ((s - d) x C + d x 256) div 256 in 16-bit lanes, then the bias
    // with signed saturation around 128, then unsigned saturation to bytes.
    __m128i x = _mm_add_epi16(_mm_mullo_epi16(_mm_sub_epi16(s, d), cv), _mm_slli_epi16(d, 8));
    x = _mm_srli_epi16(x, 8);
    x = _mm_adds_epi16(_mm_sub_epi16(x, half), bv);
    return _mm_add_epi16(x, half);
  };
  Integer i = 0;
  for (; i + 4 <= count; i += 4) {
    __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dest + i));
    __m128i lo = blend(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero));
    __m128i hi = blend(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + i), _mm_packus_epi16(lo, hi));
  }
  for (; i < count; ++i) {
    __m128i s = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(source[i])), zero);
    __m128i d = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(dest[i])), zero);
    dest[i] = static_cast<Cardinal>(_mm_cvtsi128_si32(_mm_packus_epi16(blend(s, d), zero)));
  }
#else
  BlendLineConstantPlain(source, dest, count, constantAlpha, bias);
#endif
}

// ---- Device contexts ----------------------------------------------------------------------

namespace {

// The 32-bit DIB section selected into a context, with its rows seen top
// row first.
struct DibView {
  Byte* bits = nullptr;
  int width = 0;
  int height = 0;
  bool bottomUp = false;
  Cardinal* Row(int topIndex) const {
    int index = bottomUp ? height - 1 - topIndex : topIndex;
    return reinterpret_cast<Cardinal*>(bits + static_cast<std::ptrdiff_t>(index) * width * 4);
  }
};

bool SelectedDib32(HDC dc, DibView& view) {
  HGDIOBJ bitmap = GetCurrentObject(dc, OBJ_BITMAP);
  if (!bitmap) return false;
  DIBSECTION ds;
  if (GetObject(bitmap, sizeof(ds), &ds) != static_cast<int>(sizeof(ds))) return false;
  if (!ds.dsBm.bmBits || ds.dsBm.bmBitsPixel != 32) return false;
  view.bits = static_cast<Byte*>(ds.dsBm.bmBits);
  view.width = ds.dsBm.bmWidth;
  view.height = ds.dsBm.bmHeight < 0 ? -ds.dsBm.bmHeight : ds.dsBm.bmHeight;
  view.bottomUp = ds.dsBmih.biHeight > 0;
  return view.width > 0 && view.height > 0;
}


}  // namespace

namespace {

enum class DibBlend { Done, NotDibs, Failed };

// The blend on the 32-bit DIB sections of both contexts, equal sizes.
DibBlend BlendOnDibs(HDC dest, int destX, int destY, HDC source, int sourceX, int sourceY, int width, int height,
                     BLENDFUNCTION blend) {
  DibView src, dst;
  if (!SelectedDib32(source, src) || !SelectedDib32(dest, dst)) return DibBlend::NotDibs;

  // Logical to device pixels (window and viewport origins).
  POINT s{sourceX, sourceY}, d{destX, destY};
  if (!LPtoDP(source, &s, 1) || !LPtoDP(dest, &d, 1)) return DibBlend::Failed;

  // Only the pixels inside both bitmaps.
  const int c0 = std::max({0, -s.x, -d.x});
  const int c1 = std::min({width, src.width - s.x, dst.width - d.x});
  const int r0 = std::max({0, -s.y, -d.y});
  const int r1 = std::min({height, src.height - s.y, dst.height - d.y});
  if (c0 >= c1 || r0 >= r1) return DibBlend::Done;
  const Integer count = c1 - c0;
  const Integer constant = blend.SourceConstantAlpha;
  for (int r = r0; r < r1; ++r) {
    const Cardinal* srow = src.Row(s.y + r) + s.x + c0;
    Cardinal* drow = dst.Row(d.y + r) + d.x + c0;
    if (blend.AlphaFormat == 0) BlendLineConstant(srow, drow, count, constant, 0);
    else if (constant == 255) BlendRow(srow, drow, count);
    else BlendRowMaster(srow, drow, count, constant);
  }
  return DibBlend::Done;
}

}  // namespace

bool VisiblePart(HDC dc, const RECT& area, RECT& part) {
  part = area;
  RECT clip{};
  const int complexity = GetClipBox(dc, &clip);
  if (complexity == ERROR) return area.left < area.right && area.top < area.bottom;
  if (complexity == NULLREGION) return false;
  part = RECT{std::max(area.left, clip.left), std::max(area.top, clip.top), std::min(area.right, clip.right),
              std::min(area.bottom, clip.bottom)};
  return part.left < part.right && part.top < part.bottom;
}

bool AlphaBlendDCStretched(HDC dest, int destX, int destY, int destWidth, int destHeight, HDC source,
                           int sourceX, int sourceY, int sourceWidth, int sourceHeight, BLENDFUNCTION blend) {
  if (destWidth <= 0 || destHeight <= 0) return false;
  if (blend.AlphaFormat != 0 && blend.AlphaFormat != AC_SRC_ALPHA) return true;
  // Only the part of the destination its clip lets change is worked on (a
  // skin's background stretched over a window while a small part of it is
  // painted again). The stretch still spans the whole rectangle, so every
  // pixel takes the source pixel it takes in a whole drawing.
  RECT part{};
  if (!VisiblePart(dest, RECT{destX, destY, destX + destWidth, destY + destHeight}, part)) return true;
  const int x0 = part.left - destX, y0 = part.top - destY;
  const int width = part.right - part.left, height = part.bottom - part.top;
  TOffScreenDib back(width, height);
  TOffScreenDib front(width, height);
  if (!back.Ok() || !front.Ok()) return false;
  if (!BitBlt(back.dc, 0, 0, width, height, dest, destX + x0, destY + y0, SRCCOPY)) return false;
  // The front's logical (x0, y0) is its first pixel.
  SetWindowOrgEx(front.dc, x0, y0, nullptr);
  if (!StretchBlt(front.dc, 0, 0, destWidth, destHeight, source, sourceX, sourceY, sourceWidth, sourceHeight,
                  SRCCOPY))
    return false;
  // Both are DIB sections of one size: no way back here.
  if (BlendOnDibs(back.dc, 0, 0, front.dc, x0, y0, width, height, blend) != DibBlend::Done) return false;
  return BitBlt(dest, destX + x0, destY + y0, width, height, back.dc, 0, 0, SRCCOPY) != FALSE;
}

bool AlphaBlendDC(HDC dest, int destX, int destY, int destWidth, int destHeight, HDC source, int sourceX,
                  int sourceY, int sourceWidth, int sourceHeight, BLENDFUNCTION blend) {
  if (sourceWidth <= 0 || sourceHeight <= 0) return false;
  if (sourceWidth != destWidth || sourceHeight != destHeight)
    return AlphaBlendDCStretched(dest, destX, destY, destWidth, destHeight, source, sourceX, sourceY, sourceWidth,
                                 sourceHeight, blend);
  if (blend.AlphaFormat != 0 && blend.AlphaFormat != AC_SRC_ALPHA) return true;
  switch (BlendOnDibs(dest, destX, destY, source, sourceX, sourceY, sourceWidth, sourceHeight, blend)) {
    case DibBlend::Done: return true;
    case DibBlend::Failed: return false;
    case DibBlend::NotDibs: break;
  }
  return AlphaBlendDCStretched(dest, destX, destY, destWidth, destHeight, source, sourceX, sourceY, sourceWidth,
                               sourceHeight, blend);
}

bool BlendBitmapMaster(TBitmap* dest, TBitmap* source, int destX, int sourceY, int columns, int rows, int sourceX,
                       int destY, Byte master) {
  if (!dest || !source || dest->PixelFormat() != pf32bit || source->PixelFormat() != pf32bit) return false;
  int c0 = std::max({0, -sourceX, -destX});
  int c1 = std::min({columns, source->Width() - sourceX, dest->Width() - destX});
  int r0 = std::max({0, -sourceY, -destY});
  int r1 = std::min({rows, source->Height() - sourceY, dest->Height() - destY});
  for (int r = r0; r < r1 && c0 < c1; ++r) {
    const Cardinal* srow = static_cast<const Cardinal*>(source->ScanLine(sourceY + r)) + sourceX + c0;
    Cardinal* drow = static_cast<Cardinal*>(dest->ScanLine(destY + r)) + destX + c0;
    BlendRowMaster(srow, drow, c1 - c0, master);
  }
  return true;
}
