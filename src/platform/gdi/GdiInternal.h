#pragma once
// Objects behind the handles of the drawing layer and the raster helpers the
// units share. Only the gdi sources include this.
#include <pixman.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gdi/CairoOwners.h"
#include "platform/gdi/Gdi.h"

typedef struct _cairo_surface cairo_surface_t;
typedef struct _PangoFontDescription PangoFontDescription;
typedef struct _PangoLayout PangoLayout;

namespace gdi {

enum class Kind : std::uint8_t { None, DC, Bitmap, Pen, Brush, Font, Region, Palette, Icon };

struct Object {
  explicit Object(Kind k) : kind(k) {}
  virtual ~Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  Kind kind;
  std::uint32_t handle = 0;  // 0 once deleted (or never registered)
  bool stock = false;
};

// ---- Regions ----------------------------------------------------------------
class Rgn {
public:
  Rgn() { pixman_region32_init(&r_); }
  Rgn(int l, int t, int r, int b);
  explicit Rgn(const RECT& rc) : Rgn(rc.left, rc.top, rc.right, rc.bottom) {}
  Rgn(const Rgn& o) {
    pixman_region32_init(&r_);
    pixman_region32_copy(&r_, const_cast<pixman_region32_t*>(&o.r_));
  }
  Rgn& operator=(const Rgn& o) {
    if (this != &o) pixman_region32_copy(&r_, const_cast<pixman_region32_t*>(&o.r_));
    return *this;
  }
  ~Rgn() { pixman_region32_fini(&r_); }
  pixman_region32_t* get() { return &r_; }
  const pixman_region32_t* get() const { return &r_; }
  pixman_region32_t* mut() const { return const_cast<pixman_region32_t*>(&r_); }
  bool Empty() const { return !pixman_region32_not_empty(mut()); }
  int Count() const { return pixman_region32_n_rects(mut()); }
  RECT Box() const;
  int Complexity() const;  // NULLREGION / SIMPLEREGION / COMPLEXREGION
  void Set(int l, int t, int r, int b);
  void Intersect(const Rgn& o) { pixman_region32_intersect(&r_, &r_, o.mut()); }
  void IntersectRect(int l, int t, int r, int b);
  void Union(const Rgn& o) { pixman_region32_union(&r_, &r_, o.mut()); }
  void Subtract(const Rgn& o) { pixman_region32_subtract(&r_, &r_, o.mut()); }
  void Translate(int dx, int dy) { pixman_region32_translate(&r_, dx, dy); }
  const pixman_box32_t* Rects(int* n) const { return pixman_region32_rectangles(mut(), n); }

private:
  pixman_region32_t r_;
};

struct Region : Object {
  Region() : Object(Kind::Region) {}
  Rgn rgn;
};

// ---- Bitmaps ----------------------------------------------------------------
enum class Fmt : std::uint8_t { Mono, Rgb24, Bgra32 };

struct Bitmap : Object {
  Bitmap() : Object(Kind::Bitmap) {}
  ~Bitmap() override;
  int width = 0;
  int height = 0;
  int bpp = 32;
  Fmt fmt = Fmt::Bgra32;
  std::uint8_t* top = nullptr;  // pixel (0, 0)
  std::ptrdiff_t stride = 0;    // bytes to the next row down (negative bottom-up)
  std::uint8_t* memory = nullptr;  // owned allocation (nil for surface bitmaps)
  std::size_t memorySize = 0;
  bool isDib = false;
  BITMAPINFOHEADER header;  // DIB sections
  RGBQUAD colors[2];        // monochrome DIB sections: the colour table
  CairoSurfacePtr external;    // surface bitmaps: a reference
  CairoSurfacePtr view;        // lazily made cairo view of 32-bit pixels
  bool opaque = false;         // writes set alpha 255
  void* selectedIn = nullptr;  // the DC it is selected into (not for the stock one)
  std::mutex viewLock;

  std::uint8_t* Row(int y) const { return top + y * stride; }
  std::size_t AbsStride() const { return static_cast<std::size_t>(stride < 0 ? -stride : stride); }
};

// Row bytes of a DIB (4-byte aligned).
inline std::size_t DibStride(int width, int bpp) {
  return ((static_cast<std::size_t>(width) * static_cast<std::size_t>(bpp) + 31) / 32) * 4;
}

// A new bitmap with zeroed memory; nil when the size is not positive or too large.
std::shared_ptr<Bitmap> NewBitmap(int width, int height, int bpp, bool bottomUp = false);

// ---- Pens, brushes, fonts, palettes, icons ------------------------------------------
struct Pen : Object {
  Pen() : Object(Kind::Pen) {}
  int style = PS_SOLID;
  int width = 1;  // at least 1
  COLORREF color = 0;
  bool isDcPen = false;
};

struct Brush : Object {
  Brush() : Object(Kind::Brush) {}
  UINT style = BS_SOLID;
  COLORREF color = 0;
  int hatch = 0;
  std::shared_ptr<Bitmap> pattern;  // BS_PATTERN: own copy
  HBITMAP patternHandle = nullptr;  // what GetObject reports
  bool isDcBrush = false;
};

struct FontCache;
struct Font : Object {
  Font() : Object(Kind::Font) {}
  ~Font() override;
  LOGFONTW lf;
  FontCache* cache = nullptr;  // text unit's realisation, made on first use
};

struct Palette : Object {
  Palette() : Object(Kind::Palette) {}
  WORD entries = 0;
};

struct Icon : Object {
  Icon() : Object(Kind::Icon) {}
  std::shared_ptr<Bitmap> color;  // may be nil (monochrome icon)
  std::shared_ptr<Bitmap> mask;
  bool isIcon = true;
  DWORD xHot = 0, yHot = 0;
};

// ---- Device contexts --------------------------------------------------------
struct DCState {
  POINT windowOrg;
  POINT viewportOrg;
  bool hasClip = false;
  Rgn clip;  // device coordinates
  std::shared_ptr<Pen> pen;
  std::shared_ptr<Brush> brush;
  std::shared_ptr<Font> font;
  std::shared_ptr<Bitmap> bitmap;  // memory DCs
  COLORREF textColor = 0x000000;
  COLORREF bkColor = 0xFFFFFF;
  int bkMode = OPAQUE;
  UINT textAlign = 0;
  int rop2 = R2_COPYPEN;
  int stretchMode = BLACKONWHITE;
  int polyFillMode = ALTERNATE;
  POINT brushOrg;
  POINT curPos;
  COLORREF dcBrushColor = 0xFFFFFF;
  COLORREF dcPenColor = 0x000000;
};

// Where a DC's pixels are for one operation.
struct Target {
  std::uint8_t* base = nullptr;  // device pixel (0, 0) (may lie outside the memory)
  std::ptrdiff_t stride = 0;
  Fmt fmt = Fmt::Bgra32;
  RECT bounds;              // device rectangle that has pixels
  std::uint32_t alphaOr = 0;  // OR-ed into every 32-bit pixel written
  const RGBQUAD* monoColors = nullptr;  // monochrome DIB sections
  bool valid() const { return base != nullptr; }
};

struct DC : Object {
  DC() : Object(Kind::DC) {}
  ~DC() override;
  bool memory = true;
  DCState st;
  std::vector<DCState> saved;
  // Surface DCs.
  cairo_surface_t* surface = nullptr;
  POINT origin;
  bool hasVis = false;
  Rgn vis;
  // The effective clip (device coordinates), rebuilt when marked dirty.
  bool clipDirty = true;
  Rgn effClip;

  int LX(int x) const { return x - st.windowOrg.x + st.viewportOrg.x; }
  int LY(int y) const { return y - st.windowOrg.y + st.viewportOrg.y; }
  RECT DevRect(int l, int t, int r, int b) const { return RECT{LX(l), LY(t), LX(r), LY(b)}; }
};

// ---- Handle table -------------------------------------------------------------
std::uint32_t Register(std::shared_ptr<Object> obj);
std::shared_ptr<Object> Lookup(const void* handle, Kind kind);
std::shared_ptr<Object> LookupAny(const void* handle);
std::shared_ptr<Object> Unregister(const void* handle);
inline void* ToHandle(std::uint32_t h) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(h)); }

template <class T, Kind K>
std::shared_ptr<T> Get(const void* handle) {
  return std::static_pointer_cast<T>(Lookup(handle, K));
}
inline std::shared_ptr<DC> GetDC(HDC h) { return Get<DC, Kind::DC>(h); }
inline std::shared_ptr<Bitmap> GetBitmap(const void* h) { return Get<Bitmap, Kind::Bitmap>(h); }
inline std::shared_ptr<Region> GetRegion(const void* h) { return Get<Region, Kind::Region>(h); }
inline std::shared_ptr<Pen> GetPen(const void* h) { return Get<Pen, Kind::Pen>(h); }
inline std::shared_ptr<Brush> GetBrush(const void* h) { return Get<Brush, Kind::Brush>(h); }
inline std::shared_ptr<Font> GetFont(const void* h) { return Get<Font, Kind::Font>(h); }
inline std::shared_ptr<Icon> GetIcon(const void* h) { return Get<Icon, Kind::Icon>(h); }

// Stock objects (made on first use).
std::shared_ptr<Object> Stock(int index);
std::shared_ptr<Bitmap> StockBitmap();  // the 1 x 1 monochrome bitmap of fresh memory DCs
// A brush argument: a handle, or a system colour index + 1.
std::shared_ptr<Brush> ResolveBrush(HBRUSH brush);

// ---- DC helpers ------------------------------------------------------------------
// The pixels of the DC (flushing a window surface first); invalid when none.
Target GetTarget(DC& dc);
// Tells cairo that the DC's surface changed in rect (device coordinates).
void MarkDirty(DC& dc, const Target& t, const RECT& rect);
// The clip of the DC in device coordinates: surface bounds, visible region
// and clip region together.
const Rgn& EffectiveClip(DC& dc);
RECT DeviceBounds(DC& dc);
void InvalidateClip(DC& dc);

// ---- Colours ------------------------------------------------------------------------
inline COLORREF PlainColor(COLORREF c) { return c & 0x00FFFFFF; }
// 0x00RRGGBB from a COLORREF.
inline std::uint32_t ColorToPixel(COLORREF c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
inline COLORREF PixelToColor(std::uint32_t p) {
  return ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16);
}
// A colour as a pixel value of the target: monochrome targets take black or
// white by brightness.
std::uint32_t DevColor(const Target& t, COLORREF c);
inline bool IsMonoWhite(COLORREF c) {
  c = PlainColor(c);
  return (GetRValue(c) * 30 + GetGValue(c) * 59 + GetBValue(c) * 11) >= 12750;
}

// ---- Row access -------------------------------------------------------------------
// Converts n pixels of a row at x into 32-bit values (monochrome: 0 or 0xFFFFFF).
void FetchRow(Fmt fmt, const std::uint8_t* row, int x, int n, std::uint32_t* out);
void StoreRow(Fmt fmt, std::uint8_t* row, int x, int n, const std::uint32_t* in, std::uint32_t alphaOr);

// Gives a 32-bit view of one row segment of a target and writes it back.
class RowIO {
public:
  explicit RowIO(const Target& t) : t_(t) {}
  std::uint32_t* Begin(int y, int x0, int x1);
  void End();

private:
  const Target& t_;
  std::vector<std::uint32_t> buf_;
  std::uint8_t* row_ = nullptr;
  int x0_ = 0, n_ = 0;
  bool direct_ = false;
};

// Calls f(y, x0, x1, rowPointer) for every row segment of rect inside the clip.
template <class F>
void ForEachSpan(const Target& t, const Rgn& clip, const RECT& rect, F&& f) {
  int n = 0;
  const pixman_box32_t* boxes = clip.Rects(&n);
  RowIO io(t);
  for (int i = 0; i < n; ++i) {
    int l = std::max<int>(boxes[i].x1, rect.left), r = std::min<int>(boxes[i].x2, rect.right);
    int tp = std::max<int>(boxes[i].y1, rect.top), b = std::min<int>(boxes[i].y2, rect.bottom);
    if (l >= r || tp >= b) continue;
    for (int y = tp; y < b; ++y) {
      std::uint32_t* p = io.Begin(y, l, r);
      f(y, l, r, p);
      io.End();
    }
  }
}

// ---- Raster operations ------------------------------------------------------------
// d[i] = rop(P, S, D) on whole 32-bit values; s may be nil when the operation
// does not read the source, p nil for the constant pc.
void RopSpan(std::uint32_t* d, const std::uint32_t* s, const std::uint32_t* p, std::uint32_t pc, int n,
             std::uint8_t rop);
// The ternary operation that a ROP2 mode stands for.
std::uint8_t Rop2ToRop3(int rop2);
inline bool RopUsesSource(std::uint8_t rop) { return ((rop >> 2) ^ rop) & 0x33; }
inline bool RopUsesPattern(std::uint8_t rop) { return ((rop >> 4) ^ rop) & 0x0F; }

// A brush's pattern for a row: fills row[0..n) for device pixels x..x+n of
// row y; skip (when not nil) is set where a hatch's background stays
// untouched. Returns false for a brush that paints nothing.
struct BrushPaint {
  bool none = true;
  bool solid = true;
  std::uint32_t color = 0;
  // Pattern (hatch or bitmap), already in target pixels.
  int pw = 0, ph = 0;
  std::vector<std::uint32_t> pixels;
  std::vector<std::uint8_t> transparent;  // 1 where a hatch's background is left alone
  bool hasTransparent = false;
  POINT org;
  void Row(int y, int x, int n, std::uint32_t* row, std::uint8_t* skip) const;
};
BrushPaint MakeBrushPaint(DC& dc, const Target& t, const Brush* brush);

// Fills a device rectangle (clipped) with a brush through a ternary operation.
void FillDeviceRect(DC& dc, const Target& t, const RECT& rect, const BrushPaint& paint, std::uint8_t rop);
void FillDeviceRgn(DC& dc, const Target& t, const Rgn& region, const BrushPaint& paint, std::uint8_t rop);

// An 8-bit coverage mask over a device rectangle.
struct Mask {
  RECT box;  // device coordinates
  int width = 0, height = 0, stride = 0;
  std::vector<std::uint8_t> data;
  void Init(const RECT& r);
  std::uint8_t* Row(int y) { return data.data() + static_cast<std::size_t>(y) * stride; }
  const std::uint8_t* Row(int y) const { return data.data() + static_cast<std::size_t>(y) * stride; }
};
// Applies a paint where the mask is at least 128, through rop.
void ApplyMask(DC& dc, const Target& t, const Mask& mask, const BrushPaint& paint, std::uint8_t rop);
// Blends a colour by the mask's coverage (text); touched pixels get the
// target's alpha convention.
void BlendMask(DC& dc, const Target& t, const Mask& mask, COLORREF color);

// The DC's brush and pen for shapes.
std::shared_ptr<Brush> CurrentBrush(DC& dc);
std::shared_ptr<Pen> CurrentPen(DC& dc);

// ---- Bitmap helpers ------------------------------------------------------------------
// The bitmap as a cairo surface (32-bit bitmaps and surface bitmaps only).
cairo_surface_t* BitmapSurface(Bitmap& b);
// A caller's DIB converted into a new 32-bit top-down bitmap.
std::shared_ptr<Bitmap> BitmapFromDib(const void* bits, const BITMAPINFO* info, UINT usage);
// Blits (device rectangles, positive sizes) from a bitmap that is in no DC;
// with blend an AlphaBlend, else the raster operation.
BOOL BlitFromBitmap(DC& dst, const RECT& dest, const Bitmap& src, const RECT& srcRect, DWORD rop,
                    const BLENDFUNCTION* blend);
// A copy of the bitmap in its format at another size (filtered or nearest).
std::shared_ptr<Bitmap> ScaleBitmap(const Bitmap& src, int width, int height, bool filter);

// ---- Text ------------------------------------------------------------------------
void DestroyFontCache(FontCache* cache);

// ---- Shared state -------------------------------------------------------------------
int LogPixelsX();
int LogPixelsY();

}  // namespace gdi
