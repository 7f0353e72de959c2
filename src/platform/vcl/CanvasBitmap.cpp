// TBitmap: pixel formats, handles, pixel access, and reading and writing BMP
// files and DIBs.
#include "platform/vcl/Canvas.h"

#include <algorithm>
#include <cstring>

#include "platform/rtl/TypInfo.h"
#include "platform/vcl/CanvasInternal.h"

using namespace vclgraphics;

// ---- Bitmaps -------------------------------------------------------------------------------------

static constexpr const char16_t* kPixelFormatNames[] = {u"pfDevice", u"pf1bit",  u"pf4bit",  u"pf8bit", u"pf15bit",
                                                        u"pf16bit",  u"pf24bit", u"pf32bit", u"pfCustom"};
const TEnumTypeInfo PixelFormatTypeInfo(u"TPixelFormat", kPixelFormatNames);
static constexpr const char16_t* kTransparentModeNames[] = {u"tmAuto", u"tmFixed"};
const TEnumTypeInfo TransparentModeTypeInfo(u"TTransparentMode", kTransparentModeNames);

LUMIVO_IMPLEMENT_CLASS(TBitmapCanvas)

TBitmapCanvas::~TBitmapCanvas() { FreeContext(); }

// Does nothing when a context already exists, so Context() can call it before each use. An empty
// bitmap has no handle to select: the context then keeps its default bitmap and oldBitmap_ stays
// null, which tells FreeContext that there is nothing to put back.
void TBitmapCanvas::CreateHandle() {
  if (dc_) return;
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) throw EOutOfMemory(u"Out of system resources");
  if (bitmap_->handle_) oldBitmap_ = SelectObject(dc, bitmap_->handle_);
  dc_ = dc;
  SetHandle(dc);
}

HDC TBitmapCanvas::Context() {
  CreateHandle();
  return dc_;
}

// The order matters: the base canvas lets go of the context first, then the bitmap is deselected,
// then the context is deleted. GDI refuses to delete a bitmap that is still selected, so TBitmap
// calls this before it deletes, replaces or hands out its handle.
void TBitmapCanvas::FreeContext() {
  if (!dc_) return;
  HDC dc = dc_;
  SetHandle(nullptr);
  if (oldBitmap_) SelectObject(dc, oldBitmap_);
  oldBitmap_ = nullptr;
  DeleteDC(dc);
  dc_ = nullptr;
}

LUMIVO_PUBLISHED(TBitmap) {
  // LoadFromStream takes the pixel format from the BMP data itself, so the property is not stored
  // a second time.
  p.Enum(u"PixelFormat", PixelFormatTypeInfo, &TBitmap::PixelFormat, &TBitmap::SetPixelFormat).Stored(false)
   .Int(u"TransparentColor", &TBitmap::TransparentColor, &TBitmap::SetTransparentColor).Type(ColorTypeInfo)
       .Stored(false)
   .Enum(u"TransparentMode", TransparentModeTypeInfo, &TBitmap::TransparentMode, &TBitmap::SetTransparentMode)
       .Default(tmAuto);
}

TBitmap::TBitmap(int width, int height) { SetSize(width, height); }

TBitmap::~TBitmap() {
  // The canvas goes first because its context may still have handle_ selected, and DeleteObject
  // would fail on it.
  canvas_.reset();
  FreeMask();
  if (handle_) DeleteObject(handle_);
}

// The real depth behind a format. pfDevice falls into the default and counts as 32, so switching
// between pfDevice and pf32bit needs no conversion.
int TBitmap::Bits() const {
  switch (pixelFormat_) {
    case pf1bit: return 1;
    case pf24bit: return 24;
    default: return 32;
  }
}

HBITMAP TBitmap::Handle() const {
  // This deletes the canvas's context, so an HDC obtained earlier from Canvas()->Handle() or
  // SourceDC() is dead after this call.
  if (canvas_) static_cast<TBitmapCanvas*>(canvas_.get())->FreeContext();
  return handle_;
}

void TBitmap::FreeContext() {
  if (canvas_) static_cast<TBitmapCanvas*>(canvas_.get())->FreeContext();
}

void TBitmap::FreeMask() {
  if (mask_) DeleteObject(mask_);
  mask_ = nullptr;
}

// Replaces the image with a blank one of the given depth and drops the old pixels. It neither sets
// pixelFormat_ nor calls Changed: the caller must make pixelFormat_ agree with bits and notify
// afterwards. A width or height of zero or less leaves the bitmap empty, and so does a failed
// allocation, since the old image is gone by then.
void TBitmap::NewImage(int width, int height, int bits) {
  FreeContext();
  FreeMask();
  if (handle_) DeleteObject(handle_);
  handle_ = nullptr;
  bits_ = nullptr;
  width_ = height_ = stride_ = 0;
  if (width <= 0 || height <= 0) return;
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD colors[2];
  } info;
  info.h.biWidth = width;
  info.h.biHeight = -height;  // top-down: ScanLine(0) is the first row in memory
  info.h.biBitCount = static_cast<WORD>(bits);
  // Entry 1 of a 1-bit image is white, so a set bit means white. DecodeDib and SaveToStream rely
  // on the same black and white pair.
  info.colors[1] = RGBQUAD{255, 255, 255, 0};
  void* mem = nullptr;
  HBITMAP bmp = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &mem, nullptr, 0);
  if (!bmp || !mem) throw EOutOfMemory(u"Out of system resources");
  handle_ = bmp;
  bits_ = static_cast<Byte*>(mem);
  width_ = width;
  height_ = height;
  // Rows are padded to whole 32-bit units. A row 10 pixels wide at 24 bits is 240 bits: (240 + 31)
  // / 32 = 8 units, so 32 bytes for 30 bytes of pixels.
  stride_ = ((width * bits + 31) / 32) * 4;
}


// Negative sizes count as zero, and an unchanged size returns without a notification.
void TBitmap::SetSize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == width_ && height == height_) return;
  HBITMAP oldHandle = handle_;
  Byte* oldBits = bits_;
  int oldW = width_, oldH = height_, oldStride = stride_;
  // With handle_ cleared, NewImage finds nothing to delete and the old pixels stay readable
  // through oldBits. FreeContext works from the canvas's own dc_, so it still deselects the old
  // bitmap.
  handle_ = nullptr;  // kept alive until copied
  FreeContext();
  FreeMask();
  bits_ = nullptr;
  try {
    NewImage(width, height, Bits());
  } catch (...) {
    // NewImage has already reset the size to zero, so the bitmap ends up empty and consistent
    // before the exception travels on.
    if (oldHandle) DeleteObject(oldHandle);
    throw;
  }
  if (oldHandle) {
    int rows = std::min(oldH, height_);
    // Whole bytes can be copied because the depth does not change here; the shorter of the two
    // strides keeps the copy inside both rows.
    int bytes = std::min(oldStride, stride_);
    for (int y = 0; y < rows; ++y) std::memcpy(bits_ + y * stride_, oldBits + y * oldStride, bytes);
    (void)oldW;
    DeleteObject(oldHandle);
  }
  Changed();
}

void TBitmap::SetPixelFormat(TPixelFormat value) {
  if (value == pixelFormat_) return;
  if (value != pfDevice && value != pf1bit && value != pf24bit && value != pf32bit)
    throw EInvalidGraphicOperation(u"Invalid pixel format");
  int oldBits = Bits();
  int newBits = value == pf1bit ? 1 : value == pf24bit ? 24 : 32;
  // With no pixels, or with the same depth under another name, only the label changes. An empty
  // bitmap remembers the format for its next NewImage but fires no change.
  if (!handle_ || oldBits == newBits) {
    pixelFormat_ = value;
    if (!handle_) return;
    Changed();
    return;
  }
  HBITMAP oldHandle = handle_;
  Byte* old = bits_;
  int oldStride = stride_;
  // The size is saved because NewImage zeroes width_ and height_ before it builds the new image.
  int w = width_, h = height_;
  handle_ = nullptr;
  FreeContext();
  FreeMask();
  bits_ = nullptr;
  // Set before NewImage so that Bits() and the new pixels agree from here on.
  pixelFormat_ = value;
  try {
    NewImage(w, h, newBits);
  } catch (...) {
    DeleteObject(oldHandle);
    throw;
  }
  for (int y = 0; y < h; ++y) {
    const Byte* src = old + y * oldStride;
    Byte* dst = bits_ + y * stride_;
    for (int x = 0; x < w; ++x) WritePixel(dst, x, newBits, ReadPixel(src, x, oldBits));
  }
  DeleteObject(oldHandle);
  Changed();
}

// Changes only how Draw reads the fourth byte of 32-bit pixels; the pixels themselves are not
// converted.
void TBitmap::SetAlphaFormat(TAlphaFormat value) {
  if (alphaFormat_ == value) return;
  alphaFormat_ = value;
  Changed();
}

void TBitmap::SetTransparent(bool value) {
  if (value == Transparent()) return;
  FreeMask();
  TGraphic::SetTransparent(value);
}

TColor TBitmap::TransparentColor() {
  // A fixed colour wins. Otherwise a 1-bit image uses white whatever its pixels are, and other
  // depths read the first pixel of the last row in memory, which is the bottom-left one because
  // rows run top-down.
  if (transparentMode_ == tmFixed && transparentColor_ != clDefault) return transparentColor_;
  if (!handle_) return clDefault;
  if (pixelFormat_ == pf1bit) return clWhite;
  Rgba c = ReadPixel(bits_ + (height_ - 1) * stride_, 0, Bits());
  return static_cast<TColor>(RGB(c.r, c.g, c.b));
}

void TBitmap::SetTransparentColor(TColor value) {
  if (transparentColor_ == value) return;
  transparentColor_ = value;
  // The mode follows the colour: clDefault stands for automatic, and any other value makes the
  // colour fixed.
  transparentMode_ = value == clDefault ? tmAuto : tmFixed;
  FreeMask();
  Changed();
}

void TBitmap::SetTransparentMode(TTransparentMode value) {
  if (transparentMode_ == value) return;
  // Goes through the colour setter, which sets the mode as well. Switching to tmFixed freezes the
  // colour that is in effect now, such as the current bottom-left pixel.
  if (value == tmAuto) SetTransparentColor(clDefault);
  else SetTransparentColor(TransparentColor());
}

void TBitmap::SetHandle(HBITMAP value) {
  if (value == handle_) return;
  DIBSECTION ds;
  // GetObjectW fills a whole DIBSECTION for a DIB section but only its leading BITMAP part for
  // other bitmaps. The returned size tells the two apart, and dsBmih may be read only after that
  // size has been checked.
  int got = value ? GetObjectW(value, sizeof(ds), &ds) : 0;
  // Checked before anything is freed, so a bad handle leaves the current image as it was.
  if (value && got == 0) throw EInvalidGraphic(u"Bitmap image is not valid");
  FreeContext();
  FreeMask();
  if (handle_) DeleteObject(handle_);
  handle_ = nullptr;
  bits_ = nullptr;
  width_ = height_ = stride_ = 0;
  if (!value) {
    Changed();
    return;
  }
  const BITMAP& bm = ds.dsBm;
  // A handle is adopted only if its rows are top-down and its depth is one that Bits() can
  // express. A bottom-up DIB section is copied like any other bitmap, because the row arithmetic
  // takes bits_ as the top row.
  bool topDownDib = got == static_cast<int>(sizeof(DIBSECTION)) && bm.bmBits && ds.dsBmih.biHeight < 0 &&
                    (bm.bmBitsPixel == 1 || bm.bmBitsPixel == 24 || bm.bmBitsPixel == 32);
  if (topDownDib) {
    handle_ = value;
    bits_ = static_cast<Byte*>(bm.bmBits);
    width_ = bm.bmWidth;
    height_ = bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight;
    stride_ = ((width_ * bm.bmBitsPixel + 31) / 32) * 4;
    pixelFormat_ = bm.bmBitsPixel == 1 ? pf1bit : bm.bmBitsPixel == 24 ? pf24bit : pf32bit;
  } else {
    // Copy the pixels into a top-down DIB of our own.
    int w = bm.bmWidth, h = bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight;
    // Depths of 1 and 24 are kept in the copy; the others, such as 8 or 16, become 32.
    int bits = bm.bmBitsPixel == 1 ? 1 : bm.bmBitsPixel == 24 ? 24 : 32;
    pixelFormat_ = bits == 1 ? pf1bit : bits == 24 ? pf24bit : pf32bit;
    NewImage(w, h, bits);
    struct {
      BITMAPINFOHEADER h;
      RGBQUAD colors[2];
    } info;
    info.h.biWidth = w;
    info.h.biHeight = -h;
    info.h.biBitCount = static_cast<WORD>(bits);
    info.colors[1] = RGBQUAD{255, 255, 255, 0};
    GetDIBits(nullptr, value, 0, static_cast<UINT>(h), bits_, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
    DeleteObject(value);
  }
  Changed();
}

// The caller must delete the returned handle. The context is freed first so that the handle can be
// selected elsewhere at once. The pixel format stays, and no change is fired.
HBITMAP TBitmap::ReleaseHandle() {
  FreeContext();
  FreeMask();
  HBITMAP h = handle_;
  handle_ = nullptr;
  bits_ = nullptr;
  width_ = height_ = stride_ = 0;
  return h;
}

// Builds and caches a mask for the given colour. MaskHandle returns whatever is cached, so after
// this call it gives this mask, even for a colour other than TransparentColor(), until FreeMask
// runs.
void TBitmap::Mask(TColor transparentColor) {
  FreeMask();
  if (!handle_) return;
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD colors[2];
  } info;
  info.h.biWidth = width_;
  info.h.biHeight = -height_;
  info.h.biBitCount = 1;
  info.colors[1] = RGBQUAD{255, 255, 255, 0};
  void* mem = nullptr;
  HBITMAP mask = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &mem, nullptr, 0);
  if (!mask) throw EOutOfMemory(u"Out of system resources");
  // The top byte is dropped so that the key compares equal to the plain RGB value of a pixel;
  // alpha plays no part in the match.
  COLORREF key = ColorToRGB(transparentColor) & 0x00FFFFFF;
  int maskStride = ((width_ + 31) / 32) * 4;
  int bits = Bits();
  for (int y = 0; y < height_; ++y) {
    const Byte* src = bits_ + y * stride_;
    Byte* dst = static_cast<Byte*>(mem) + y * maskStride;
    for (int x = 0; x < width_; ++x) {
      Rgba c = ReadPixel(src, x, bits);
      // The leftmost pixel is the highest bit of its byte. Pixel 10 is in byte 10 >> 3 = 1, with
      // the bit 0x80 >> 2 = 0x20.
      if (RGB(c.r, c.g, c.b) == key) dst[x >> 3] |= static_cast<Byte>(0x80 >> (x & 7));
    }
  }
  mask_ = mask;
}

// Null for an empty bitmap. The handle belongs to the bitmap and dies with the next change, so
// callers should not keep it.
HBITMAP TBitmap::MaskHandle() {
  if (!mask_) Mask(TransparentColor());
  return mask_;
}

void* TBitmap::ScanLine(int row) {
  if (!handle_ || row < 0 || row >= height_)
    throw EInvalidGraphicOperation(u"Scan line index out of range");
  FreeMask();  // the caller may change the pixels
  return bits_ + row * stride_;
}

TCanvas* TBitmap::Canvas() {
  if (!canvas_) {
    canvas_ = std::make_unique<TBitmapCanvas>(this);
    // Drawing on the canvas makes the cached mask stale. This handler only drops the mask and does
    // not fire the bitmap's own OnChange; code that replaces it must free the mask some other way.
    canvas_->OnChange = [this](TObject*) { FreeMask(); };
  }
  return canvas_.get();
}

HDC TBitmap::SourceDC() { return static_cast<TBitmapCanvas*>(Canvas())->Context(); }

void TBitmap::Changed() {
  // Dropped before the notification, so a listener that redraws at once gets a mask made from the
  // new pixels.
  FreeMask();
  TGraphic::Changed();
}

// Picks one of three ways to draw: by mask when transparent, by alpha for 32-bit pixels with an
// alpha format, or else a plain copy. Transparency takes precedence over alpha, and only the plain
// copy honours the canvas's CopyMode.
void TBitmap::Draw(TCanvas* canvas, const TRect& rect) {
  if (!handle_ || rect.IsEmpty()) return;
  HDC dest = canvas->Handle();
  // This is the context of the bitmap's own canvas. Calling Handle() before the blit would delete
  // it.
  HDC src = SourceDC();
  if (Transparent()) {
    bool same = rect.Width() == width_ && rect.Height() == height_;
    if (same) {
      // The mask has 1 where the pixel is transparent; SRCCOPY is the background operation, so it
      // applies where the mask has 0.
      MaskBlt(dest, rect.Left, rect.Top, width_, height_, src, 0, 0, MaskHandle(), 0, 0,
              MAKEROP4(0x00AA0029, SRCCOPY));
      return;
    }
    // Stretched: nearest samples keep the colours exact, so the mask can be
    // taken from the stretched copy.
    TColor key = TransparentColor();
    TBitmap work(rect.Width(), rect.Height());
    work.SetPixelFormat(pf32bit);
    HDC wdc = work.SourceDC();
    SetStretchBltMode(wdc, COLORONCOLOR);
    StretchBlt(wdc, 0, 0, rect.Width(), rect.Height(), src, 0, 0, width_, height_, SRCCOPY);
    work.Mask(key);
    MaskBlt(dest, rect.Left, rect.Top, rect.Width(), rect.Height(), wdc, 0, 0, work.mask_, 0, 0,
            MAKEROP4(0x00AA0029, SRCCOPY));
    return;
  }
  if (alphaFormat_ != afIgnored && Bits() == 32) {
    BLENDFUNCTION blend;
    blend.AlphaFormat = AC_SRC_ALPHA;
    if (alphaFormat_ == afPremultiplied) {
      AlphaBlend(dest, rect.Left, rect.Top, rect.Width(), rect.Height(), src, 0, 0, width_, height_, blend);
      return;
    }
    // AlphaBlend expects colours already multiplied by their alpha, so plain alpha is converted in
    // a temporary copy and the bitmap's own pixels stay unmultiplied.
    TBitmap pre(width_, height_);
    pre.SetPixelFormat(pf32bit);
    for (int y = 0; y < height_; ++y) {
      const Byte* s = bits_ + y * stride_;
      Byte* d = pre.bits_ + y * pre.stride_;
      for (int x = 0; x < width_ * 4; x += 4) {
        int a = s[x + 3];
        // Adding 127 rounds to the nearest value: a colour byte of 200 with alpha 128 gives (25600
        // + 127) / 255 = 100.
        d[x] = static_cast<Byte>((s[x] * a + 127) / 255);
        d[x + 1] = static_cast<Byte>((s[x + 1] * a + 127) / 255);
        d[x + 2] = static_cast<Byte>((s[x + 2] * a + 127) / 255);
        d[x + 3] = static_cast<Byte>(a);
      }
    }
    AlphaBlend(dest, rect.Left, rect.Top, rect.Width(), rect.Height(), pre.SourceDC(), 0, 0, width_, height_, blend);
    return;
  }
  if (rect.Width() == width_ && rect.Height() == height_)
    BitBlt(dest, rect.Left, rect.Top, width_, height_, src, 0, 0, canvas->CopyMode());
  else
    StretchBlt(dest, rect.Left, rect.Top, rect.Width(), rect.Height(), src, 0, 0, width_, height_,
               canvas->CopyMode());
}

void TBitmap::Assign(TPersistent* source) {
  if (source == this) return;
  if (!source) {
    NewImage(0, 0, Bits());
    Changed();
    return;
  }
  if (auto* other = dynamic_cast<TBitmap*>(source)) {
    pixelFormat_ = other->pixelFormat_;
    NewImage(other->width_, other->height_, other->Bits());
    // One block is enough, because equal width and depth give both images the same stride.
    if (handle_) std::memcpy(bits_, other->bits_, static_cast<size_t>(stride_) * height_);
    alphaFormat_ = other->alphaFormat_;
    transparentMode_ = other->transparentMode_;
    transparentColor_ = other->transparentColor_;
    TGraphic::SetTransparent(other->Transparent());
    Changed();
    return;
  }
  if (auto* graphic = dynamic_cast<TGraphic*>(source)) {
    pixelFormat_ = pf32bit;
    NewImage(graphic->Width(), graphic->Height(), 32);
    // Other graphics have no pixels to copy here, so they are drawn at their own size into a fresh
    // 32-bit image.
    if (handle_) Canvas()->Draw(0, 0, graphic);
    TGraphic::SetTransparent(graphic->Transparent());
    Changed();
    return;
  }
  TGraphic::Assign(source);
}

// ---- BMP files -------------------------------------------------------------------------------------

namespace vclgraphics {

// Always throws, so the checks below need no return or else after calling it.
void BadBitmap() { throw EInvalidGraphic(u"Bitmap image is not valid"); }

}  // namespace vclgraphics

namespace {

// Position of the lowest set bit: 0x03E0 gives 5. Without the early return a zero mask would loop
// forever.
int MaskShift(DWORD mask) {
  if (!mask) return 0;
  int s = 0;
  while (!(mask & 1)) {
    mask >>= 1;
    ++s;
  }
  return s;
}
// Scales a masked field of any width to 0..255 with rounding. With mask 0x7C00 the largest value
// is 31, so a field of 16 becomes (16 * 255 + 15) / 31 = 132. A colour without a mask reads as 0.
Byte MaskValue(DWORD pixel, DWORD mask) {
  if (!mask) return 0;
  int shift = MaskShift(mask);
  DWORD max = mask >> shift;
  DWORD v = (pixel & mask) >> shift;
  return static_cast<Byte>((v * 255 + max / 2) / max);
}

}  // namespace

// Turns a DIB into top-down rows of 1, 24 or 32 bits. The info block covers the header with any
// masks and palette after it; data starts at the pixels. A nonzero heightOverride replaces the
// header's height, sign included. Malformed input ends in BadBitmap.
DecodedDib vclgraphics::DecodeDib(const Byte* info, size_t infoSize, const Byte* data, size_t dataSize,
                                  int heightOverride, bool keepAlpha) {
  // The 12-byte core header is the smallest one; the longer headers are checked against infoSize
  // before their fields are read.
  if (infoSize < 12) BadBitmap();
  DWORD headerSize = ReadU32(info);
  int width, height, bitCount;
  DWORD compression = BI_RGB;
  DWORD clrUsed = 0;
  bool core = headerSize == 12;
  DWORD masks[4] = {0, 0, 0, 0};
  if (core) {
    width = ReadU16(info + 4);
    height = static_cast<std::int16_t>(ReadU16(info + 6));
    bitCount = ReadU16(info + 10);
  } else {
    if (headerSize < 40 || headerSize > infoSize) BadBitmap();
    width = static_cast<std::int32_t>(ReadU32(info + 4));
    height = static_cast<std::int32_t>(ReadU32(info + 8));
    bitCount = ReadU16(info + 14);
    compression = ReadU32(info + 16);
    clrUsed = ReadU32(info + 32);
    // Longer headers hold the colour masks as fields of their own; with a 40-byte header they
    // follow it and are read further down.
    if (headerSize >= 52) {
      masks[0] = ReadU32(info + 40);
      masks[1] = ReadU32(info + 44);
      masks[2] = ReadU32(info + 48);
    }
    if (headerSize >= 56) masks[3] = ReadU32(info + 52);
  }
  if (heightOverride) height = heightOverride;
  // A negative height means that the first stored row is the top one.
  bool topDown = height < 0;
  if (topDown) height = -height;
  // The limit also keeps the int stride arithmetic below from overflowing.
  if (width <= 0 || height <= 0 || width > 65535 || height > 65535) BadBitmap();
  if (compression == 3 || compression == 6) {  // bit fields
    if (headerSize == 40) {
      size_t need = 40 + (compression == 6 ? 16 : 12);
      if (infoSize < need) BadBitmap();
      masks[0] = ReadU32(info + 40);
      masks[1] = ReadU32(info + 44);
      masks[2] = ReadU32(info + 48);
      if (compression == 6) masks[3] = ReadU32(info + 52);
    }
    if (bitCount != 16 && bitCount != 32) BadBitmap();
  } else if (compression != BI_RGB) {
    BadBitmap();  // run-length and embedded formats are not read here
  } else if (bitCount == 16) {
    // Without bit fields a 16-bit pixel has five bits for each colour, and its top bit is ignored.
    masks[0] = 0x7C00;
    masks[1] = 0x03E0;
    masks[2] = 0x001F;
  }
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
    BadBitmap();

  // Palette.
  std::vector<RGBQUAD> palette;
  if (bitCount <= 8) {
    // A count of zero means a full palette, so 16 entries at 4 bits.
    size_t entries = clrUsed ? clrUsed : (size_t{1} << bitCount);
    if (entries > 256) BadBitmap();
    // Core headers store three bytes per entry, the others four; the fourth is ignored.
    size_t entrySize = core ? 3 : 4;
    size_t start = headerSize + ((compression == 3 && headerSize == 40) ? 12 : 0);
    if (start + entries * entrySize > infoSize) BadBitmap();
    for (size_t i = 0; i < entries; ++i) {
      const Byte* e = info + start + i * entrySize;
      palette.push_back(RGBQUAD{e[0], e[1], e[2], 0});
    }
  }

  size_t srcStride = ((static_cast<size_t>(width) * bitCount + 31) / 32) * 4;
  // Guarantees that every row read below lies inside data.
  if (srcStride * height > dataSize) BadBitmap();

  DecodedDib out;
  out.width = width;
  out.height = height;
  // Bits can be copied unchanged only if the palette is exactly black then white, as NewImage sets
  // it up. Any other pair, white then black included, is expanded to 24 bits to keep its colours.
  bool blackWhite = bitCount == 1 && palette.size() >= 2 &&
                    (palette[0].rgbRed | palette[0].rgbGreen | palette[0].rgbBlue) == 0 &&
                    (palette[1].rgbRed & palette[1].rgbGreen & palette[1].rgbBlue) == 255;
  out.bits = blackWhite ? 1 : bitCount == 32 ? 32 : 24;
  out.stride = ((width * out.bits + 31) / 32) * 4;
  out.pixels.assign(static_cast<size_t>(out.stride) * height, 0);
  for (int y = 0; y < height; ++y) {
    // Output row 0 is the top, so for a bottom-up image it comes from the last stored row, height
    // - 1.
    const Byte* src = data + srcStride * (topDown ? y : height - 1 - y);
    Byte* dst = out.pixels.data() + static_cast<size_t>(out.stride) * y;
    if (blackWhite) {
      std::memcpy(dst, src, std::min<size_t>(srcStride, out.stride));
      continue;
    }
    for (int x = 0; x < width; ++x) {
      Rgba c{0, 0, 0, 0};
      switch (bitCount) {
        case 1:
        case 4:
        case 8: {
          int index;
          // The leftmost pixel sits in the highest bits. At 1 bit, pixel 10 is in byte 1, shifted
          // right by 5; at 4 bits, even pixels take the high half of the byte.
          if (bitCount == 1) index = (src[x >> 3] >> (7 - (x & 7))) & 1;
          else if (bitCount == 4) index = (x & 1) ? (src[x >> 1] & 0x0F) : (src[x >> 1] >> 4);
          else index = src[x];
          // An index beyond a short palette leaves the pixel black.
          if (static_cast<size_t>(index) < palette.size())
            c = {palette[index].rgbRed, palette[index].rgbGreen, palette[index].rgbBlue, 0};
          break;
        }
        case 16: {
          DWORD v = ReadU16(src + x * 2);
          c = {MaskValue(v, masks[0]), MaskValue(v, masks[1]), MaskValue(v, masks[2]), 0};
          break;
        }
        case 24: c = {src[x * 3 + 2], src[x * 3 + 1], src[x * 3], 0}; break;
        case 32: {
          if (compression == BI_RGB) {
            // keepAlpha matters only here; with bit fields the alpha comes from its own mask, or
            // is 0 without one.
            c = {src[x * 4 + 2], src[x * 4 + 1], src[x * 4], keepAlpha ? src[x * 4 + 3] : Byte{0}};
          } else {
            DWORD v = ReadU32(src + x * 4);
            c = {MaskValue(v, masks[0]), MaskValue(v, masks[1]), MaskValue(v, masks[2]),
                 masks[3] ? MaskValue(v, masks[3]) : Byte{0}};
          }
          break;
        }
      }
      WritePixel(dst, x, out.bits, c);
    }
  }
  return out;
}

namespace {

// Takes everything up to the end of the stream, so an image followed by other data has to be cut
// out first, as ReadData does.
std::vector<Byte> ReadRest(TStream& stream) {
  Int64 remaining = stream.Size() - stream.Position();
  if (remaining <= 0 || remaining > (Int64{1} << 31)) BadBitmap();
  std::vector<Byte> data(static_cast<size_t>(remaining));
  stream.ReadBuffer(data.data(), static_cast<Integer>(data.size()));
  return data;
}

}  // namespace

bool TBitmap::CanLoadFromStream(TStream& stream) {
  Int64 pos = stream.Position();
  char sig[2] = {0, 0};
  Integer got = stream.Read(sig, 2);
  // The position is restored so that the next class asked, or the load itself, starts at the same
  // byte.
  stream.SetPosition(pos);
  return got == 2 && sig[0] == 'B' && sig[1] == 'M';
}

void TBitmap::LoadFromStream(TStream& stream) {
  Int64 start = stream.Position();
  Int64 total = stream.Size() - start;
  if (total < 14 + 12) BadBitmap();
  Byte fileHeader[14];
  stream.ReadBuffer(fileHeader, 14);
  if (fileHeader[0] != 'B' || fileHeader[1] != 'M') BadBitmap();
  DWORD offBits = ReadU32(fileHeader + 10);
  std::vector<Byte> rest = ReadRest(stream);
  // rest starts at file offset 14.
  if (offBits < 14 + 12 || offBits - 14 > rest.size()) BadBitmap();
  // Everything between the file header and the pixels belongs to the info block. With offBits of
  // 54 it is 40 bytes, a header without a palette.
  size_t infoSize = offBits - 14;
  // Decoding finishes before any member changes, so a malformed file leaves the old image in
  // place.
  DecodedDib dib = DecodeDib(rest.data(), infoSize, rest.data() + infoSize, rest.size() - infoSize, 0, true);
  pixelFormat_ = dib.bits == 1 ? pf1bit : dib.bits == 24 ? pf24bit : pf32bit;
  // The alpha bytes of an uncompressed 32-bit file are kept, but Draw ignores them until the
  // caller sets an alpha format.
  alphaFormat_ = afIgnored;
  NewImage(dib.width, dib.height, dib.bits);
  for (int y = 0; y < height_; ++y)
    std::memcpy(bits_ + y * stride_, dib.pixels.data() + static_cast<size_t>(dib.stride) * y,
                std::min(stride_, dib.stride));
  Changed();
}

// Writes the file header, a 40-byte info header, a palette for 1-bit images, and the rows. A 10 by
// 2 image at 24 bits has a stride of 32, so 64 bytes of pixels and a file of 54 + 64 = 118 bytes.
void TBitmap::SaveToStream(TStream& stream) {
  int bits = Bits();
  int paletteSize = bits == 1 ? 8 : 0;
  DWORD imageSize = handle_ ? static_cast<DWORD>(stride_) * height_ : 0;
  DWORD offBits = 14 + 40 + paletteSize;
  std::vector<Byte> header(offBits, 0);
  header[0] = 'B';
  header[1] = 'M';
  PutU32(&header[2], offBits + imageSize);
  PutU32(&header[10], offBits);
  Byte* ih = &header[14];
  PutU32(ih, 40);
  PutU32(ih + 4, static_cast<DWORD>(width_));
  PutU32(ih + 8, static_cast<DWORD>(height_));  // bottom-up
  PutU16(ih + 12, 1);
  PutU16(ih + 14, static_cast<WORD>(bits));
  PutU32(ih + 20, imageSize);
  PutU32(ih + 24, 3780);  // 96 pixels per inch
  PutU32(ih + 28, 3780);
  if (bits == 1) {
    PutU32(ih + 32, 2);
    Byte* pal = ih + 40;
    // Entry 1 becomes white; entry 0 is black because the header starts out zeroed.
    pal[4] = pal[5] = pal[6] = 255;
  }
  stream.WriteBuffer(header.data(), static_cast<Integer>(header.size()));
  // The positive height in the header promises bottom-up rows, so the top-down memory is written
  // from its last row.
  for (int y = height_ - 1; y >= 0; --y) stream.WriteBuffer(bits_ + y * stride_, stride_);
}

void TBitmap::ReadData(TStream& stream) {
  Integer size = 0;
  stream.ReadBuffer(&size, 4);
  // A size of zero is how WriteData stores an empty bitmap; negative sizes are treated alike.
  if (size <= 0) {
    NewImage(0, 0, Bits());
    Changed();
    return;
  }
  std::vector<Byte> data(static_cast<size_t>(size));
  stream.ReadBuffer(data.data(), size);
  // LoadFromStream reads to the end of its stream, so it gets one holding just these bytes and
  // cannot run into the form data that follows.
  TPointerStream inner(data.data(), size);
  LoadFromStream(inner);
}

void TBitmap::WriteData(TStream& stream) {
  // The size goes in front of the data, so the image is first written to memory to learn its
  // length. An empty bitmap skips SaveToStream and stores only a zero.
  TMemoryStream inner;
  if (!Empty()) SaveToStream(inner);
  Integer size = static_cast<Integer>(inner.Size());
  stream.WriteBuffer(&size, 4);
  if (size) stream.WriteBuffer(inner.Memory(), size);
}
