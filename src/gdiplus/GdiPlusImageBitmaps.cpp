// Bitmaps: creation, cloning of areas, pixels, locked bits and resolution.
#include <cstdlib>
#include <cstring>
#include <new>

#include "gdiplus/GdiPlusInternal.h"

using namespace gdip;

// ---- Bitmaps ------------------------------------------------------------------------------

namespace {

// Builds the starting palette for an indexed format. One-bit gets two entries, four-bit the 16
// fixed colours, and anything else those 16 followed by a 6x6x6 colour cube, 232 in all, filled up
// to 256. Cube colour (r, g, b) sits at index 16 + 36r + 6g + b, so pure red (5, 0, 0) is entry
// 196, 0xFFFF0000.
std::vector<ARGB> DefaultPalette(PixelFormat format) {
  static const ARGB vga[16] = {0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080,
                               0xFF008080, 0xFF808080, 0xFFC0C0C0, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00,
                               0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF};
  std::vector<ARGB> pal;
  if (format == PixelFormat1bppIndexed) return {0xFF000000, 0xFFFFFFFF};
  pal.assign(vga, vga + 16);
  if (format == PixelFormat4bppIndexed) return pal;
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        pal.push_back(0xFF000000u | (static_cast<std::uint32_t>(r * 51) << 16) |
                      (static_cast<std::uint32_t>(g * 51) << 8) | static_cast<std::uint32_t>(b * 51));
  while (pal.size() < 256) pal.push_back(0xFF000000u);
  return pal;
}

// Packs indices held one per byte into the format's bit layout, leftmost pixel in the highest
// bits. At four bits, indices 1, 2, 3 become the bytes 0x12, 0x30. An index too large for the
// format keeps only its low bits. Only the bytes that hold pixels are written; row padding is left
// as it was.
void PackIndexRow(const std::uint8_t* idx, int count, PixelFormat format, std::uint8_t* dst) {
  if (format == PixelFormat8bppIndexed) {
    std::memcpy(dst, idx, static_cast<size_t>(count));
  } else if (format == PixelFormat4bppIndexed) {
    // The loop ORs nibbles in, so the bytes must start at zero. An odd count rounds up: 3 pixels
    // take 2 bytes.
    std::memset(dst, 0, static_cast<size_t>((count + 1) / 2));
    for (int i = 0; i < count; ++i) dst[i >> 1] |= (idx[i] & 0x0F) << ((i & 1) ? 0 : 4);
  } else {
    std::memset(dst, 0, static_cast<size_t>((count + 7) / 8));
    for (int i = 0; i < count; ++i)
      if (idx[i] & 1) dst[i >> 3] |= static_cast<std::uint8_t>(0x80 >> (i & 7));
  }
}

// Reverses PackIndexRow: each pixel comes out as one byte, whatever the packed depth. Indices are
// not compared with the palette size here.
void UnpackIndexRow(const std::uint8_t* src, int count, PixelFormat format, std::uint8_t* idx) {
  for (int i = 0; i < count; ++i) {
    if (format == PixelFormat8bppIndexed)
      idx[i] = src[i];
    else if (format == PixelFormat4bppIndexed)
      idx[i] = (i & 1) ? (src[i >> 1] & 0x0F) : (src[i >> 1] >> 4);
    else
      idx[i] = (src[i >> 3] >> (7 - (i & 7))) & 1;
  }
}

// Bytes per row, rounded up to a multiple of four. Three pixels at 24 bits are 72 bits: (72 + 31)
// / 32 = 3 words, so 12 bytes. The product is taken in 64 bits so that a wide row does not
// overflow before the division.
std::int32_t StrideFor(int width, PixelFormat format) {
  return static_cast<std::int32_t>(((static_cast<std::int64_t>(width) * GetPixelFormatSize(format) + 31) / 32) * 4);
}

// Makes a memory bitmap whose storage kind follows from the format. Indexed storage gets its
// default palette before the pixels are moved into the image; callers may replace that palette
// afterwards, as the area clone does.
std::unique_ptr<GpImage> NewBitmap(int w, int h, PixelFormat format) {
  auto img = std::make_unique<GpImage>();
  img->type = ImageTypeBitmap;
  img->rawFormat = ImageFormatMemoryBMP;
  img->format = format;
  img->flags = FlagsForFormat(format);
  img->frameDimension = FrameDimensionPage;
  Pixels px;
  px.Allocate(w, h, StorageFor(format));
  if (px.storage == Storage::Indexed) px.palette = DefaultPalette(format);
  SetPixels(img.get(), std::move(px));
  return img;
}

// Copies rows of a locked or caller's buffer into the pixels.
void StoreRows(Pixels& px, const GpRect& r, PixelFormat format, const std::uint8_t* scan0, std::int32_t stride) {
  // Scratch row for the conversion path only; the two direct paths never touch it.
  std::vector<std::uint32_t> row(r.Width);
  for (int y = 0; y < r.Height; ++y) {
    // The offset is signed, so with a negative stride scan0 names the top row and later rows lie
    // at lower addresses.
    const std::uint8_t* s = scan0 + static_cast<std::ptrdiff_t>(y) * stride;
    // Indices go across unchanged, without passing through colours, so they keep their meaning
    // only against the bitmap's own palette.
    if (IsIndexedPixelFormat(format) && px.storage == Storage::Indexed) {
      UnpackIndexRow(s, r.Width, format, px.index.data() + static_cast<size_t>(r.Y + y) * px.width + r.X);
    } else if ((format == PixelFormat32bppARGB && px.storage == Storage::Argb) ||
               (format == PixelFormat32bppPARGB && px.storage == Storage::Pargb)) {
      std::memcpy(px.Row(r.Y + y) + r.X, s, static_cast<size_t>(r.Width) * 4);
    } else {
      // All other pairings go through one row of ARGB values, unpacked from the buffer's format
      // and then written in the storage's own form.
      UnpackRow(s, r.Width, format, px.palette, row.data());
      WriteArgbRow(px, r.Y + y, r.X, r.Width, row.data());
    }
  }
}

// The counterpart of StoreRows, with the same three paths: indices packed as they are, matching
// 32-bit layouts copied whole, everything else read as ARGB and packed into the requested format.
void LoadRows(const Pixels& px, const GpRect& r, PixelFormat format, std::uint8_t* scan0, std::int32_t stride) {
  std::vector<std::uint32_t> row(r.Width);
  for (int y = 0; y < r.Height; ++y) {
    std::uint8_t* d = scan0 + static_cast<std::ptrdiff_t>(y) * stride;
    if (IsIndexedPixelFormat(format) && px.storage == Storage::Indexed) {
      PackIndexRow(px.index.data() + static_cast<size_t>(r.Y + y) * px.width + r.X, r.Width, format, d);
    } else if ((format == PixelFormat32bppARGB && px.storage == Storage::Argb) ||
               (format == PixelFormat32bppPARGB && px.storage == Storage::Pargb)) {
      std::memcpy(d, px.Row(r.Y + y) + r.X, static_cast<size_t>(r.Width) * 4);
    } else {
      ReadArgbRow(px, r.Y + y, r.X, r.Width, row.data());
      PackRow(row.data(), r.Width, format, d);
    }
  }
}

}  // namespace

GpStatus GdipCreateBitmapFromScan0(std::int32_t width, std::int32_t height, std::int32_t stride, PixelFormat format,
                                   const std::uint8_t* scan0, GpBitmap** bitmap) {
  return Guarded([&] {
    if (!bitmap) return InvalidParameter;
    *bitmap = nullptr;
    if (width <= 0 || height <= 0 || !IsSupportedFormat(format)) return InvalidParameter;
    // Multiplied in 64 bits, since the product can exceed an int. The limit is inclusive: 65536 x
    // 32768 is exactly 2^31 and passes, one more row fails.
    if (static_cast<std::int64_t>(width) * height > (static_cast<std::int64_t>(1) << 31)) return OutOfMemory;
    // The stride's sign is dropped for this test because bottom-up buffers have a negative one.
    // Without a buffer the stride is not looked at.
    if (scan0 && std::abs(static_cast<std::int64_t>(stride)) < StrideFor(width, format) - 3) return InvalidParameter;
    std::unique_ptr<GpImage> img = NewBitmap(width, height, format);
    // The rows are copied, so the caller keeps its buffer and may free it after the call.
    if (scan0) StoreRows(img->pixels, GpRect{0, 0, width, height}, format, scan0, stride);
    *bitmap = img.release();
    return Ok;
  });
}

GpStatus GdipCreateBitmapFromGraphics(std::int32_t width, std::int32_t height, GpGraphics* target,
                                      GpBitmap** bitmap) {
  return Guarded([&] {
    if (!target || !bitmap) return InvalidParameter;
    // No buffer is given, so a stride of 0 is accepted.
    GpStatus st = GdipCreateBitmapFromScan0(width, height, 0, PixelFormat32bppPARGB, nullptr, bitmap);
    if (st != Ok) return st;
    // The results of the two queries are not examined; 96 stands wherever a query leaves its
    // output alone.
    REAL dx = 96, dy = 96;
    GdipGetDpiX(target, &dx);
    GdipGetDpiY(target, &dy);
    (*bitmap)->dpiX = dx;
    (*bitmap)->dpiY = dy;
    return Ok;
  });
}

GpStatus GdipCloneBitmapAreaI(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                              PixelFormat format, GpBitmap* src, GpBitmap** dst) {
  return Guarded([&] {
    if (!IsBitmap(src) || !dst) return InvalidParameter;
    *dst = nullptr;
    // Resolved before the format is checked, so the clone takes the source's format.
    if (format == PixelFormatDontCare) format = src->format;
    if (!IsSupportedFormat(format) || width <= 0 || height <= 0 || x < 0 || y < 0 || x + width > src->width ||
        y + height > src->height)
      return InvalidParameter;
    // A write lock's changes reach the pixels only on unlock, so a clone taken now could miss
    // them.
    if (src->lock.active) return WrongState;
    // Must come before src->pixels is used: an image from a file may not have been decoded yet.
    GpStatus st = EnsurePixels(src);
    if (st != Ok) return st;
    std::unique_ptr<GpImage> img = NewBitmap(width, height, format);
    img->dpiX = src->dpiX;
    img->dpiY = src->dpiY;
    Pixels& px = img->pixels;
    const Pixels& sp = src->pixels;
    if (px.storage == Storage::Indexed) {
      if (sp.storage == Storage::Indexed) {
        // Copied indices refer to the source's palette, so it replaces the default one that
        // NewBitmap set.
        px.palette = sp.palette;
        px.paletteFlags = sp.paletteFlags;
        for (int r = 0; r < height; ++r)
          std::memcpy(px.index.data() + static_cast<size_t>(r) * width,
                      sp.index.data() + static_cast<size_t>(y + r) * sp.width + x, static_cast<size_t>(width));
      } else {
        // A source without indices has no palette to take over, so the area is first gathered as
        // ARGB and a palette is then worked out from those colours alone.
        Pixels area;
        area.Allocate(width, height, Storage::Argb);
        for (int r = 0; r < height; ++r) ReadArgbRow(sp, y + r, x, width, area.Row(r));
        int transparent;
        // Palette size from the bit depth: 4 bits allow 1 << 4 = 16 colours, 8 bits allow 256.
        int maxColors = 1 << GetPixelFormatSize(format);
        QuantizeToPalette(area, maxColors, px.index, px.palette, transparent);
      }
    } else {
      std::vector<std::uint32_t> row(width);
      for (int r = 0; r < height; ++r) {
        ReadArgbRow(sp, y + r, x, width, row.data());
        WriteArgbRow(px, r, 0, width, row.data());
      }
    }
    img->pixelsValid = true;
    img->surfaceValid = false;
    *dst = img.release();
    return Ok;
  });
}

// The casts cut towards zero before any range check: x = 10.9 becomes 10, x = -0.5 becomes 0 and
// is accepted, and a width of 0.9 becomes 0 and is refused.
GpStatus GdipCloneBitmapArea(REAL x, REAL y, REAL width, REAL height, PixelFormat format, GpBitmap* src,
                             GpBitmap** dst) {
  return Guarded([&] {
    return GdipCloneBitmapAreaI(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                                static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), format, src, dst);
  });
}

// A whole picture locked for reading before its pixels were decoded is
// decoded straight into the lock's buffer (the caller's own, or one of the
// lock's), and the image stays undecoded; a decoded picture locked for
// reading in the layout its pixels are held in is read where they are.
GpStatus GdipBitmapLockBits(GpBitmap* bitmap, const GpRect* rect, std::uint32_t flags, PixelFormat format,
                            BitmapData* data) {
  return Guarded([&] {
    if (!IsBitmap(bitmap) || !data) return InvalidParameter;
    // A bitmap holds one lock at a time, because the lock's state lives in the image itself.
    if (bitmap->lock.active) return WrongState;
    GpRect r = rect ? *rect : GpRect{0, 0, bitmap->width, bitmap->height};
    if (r.X < 0 || r.Y < 0 || r.Width <= 0 || r.Height <= 0 || r.X + r.Width > bitmap->width ||
        r.Y + r.Height > bitmap->height)
      return InvalidParameter;
    if (!(flags & (ImageLockModeRead | ImageLockModeWrite)) || !IsSupportedFormat(format)) return InvalidParameter;
    LockState& lk = bitmap->lock;
    const bool userBuffer = (flags & ImageLockModeUserInputBuf) != 0;
    if (userBuffer && !data->Scan0) return InvalidParameter;
    // The user-buffer bit is masked out first, so reading into the caller's buffer still counts as
    // read only, while any other extra flag does not.
    const bool readOnly = (flags & ~ImageLockModeUserInputBuf) == ImageLockModeRead;
    // The whole picture read before it was ever decoded: the decoder's rows
    // go straight into the caller's buffer, or the lock's own, and the image
    // stays undecoded, so a large picture is held once, not twice.
    bool filled = false;
    // Indexed formats are left out because the decoder hands over ARGB rows, which PackRow then
    // converts. A part of the picture or a later frame takes the ordinary path below.
    if (readOnly && !bitmap->decoded && bitmap->source && bitmap->activeFrame == 0 && r.X == 0 && r.Y == 0 &&
        r.Width == bitmap->width && r.Height == bitmap->height && !IsIndexedPixelFormat(format)) {
      lk.scan0 = userBuffer ? data->Scan0 : nullptr;
      lk.stride = userBuffer ? data->Stride : StrideFor(r.Width, format);
      // Has its own Guarded so that a failed decode ends up in direct, and the lock's fields can
      // be reset before leaving.
      GpStatus direct = Guarded([&] {
        const TDecodeBackstopScope read(PixelsOf(*bitmap));
        return bitmap->source->DecodeRows([&](int y, const std::uint32_t* argb) {
          if (!lk.scan0) {  // the lock's own buffer, once the decoder has rows to give
            lk.buffer.assign(static_cast<size_t>(lk.stride) * r.Height, 0);
            lk.scan0 = lk.buffer.data();
          }
          if (y >= 0 && y < r.Height)
            PackRow(argb, r.Width, format, static_cast<std::uint8_t*>(lk.scan0) + static_cast<std::ptrdiff_t>(y) * lk.stride);
        });
      });
      if (direct == Ok && !lk.scan0) direct = GenericError;  // no rows came
      NoteFileRead(bitmap->file, bitmap->fileIdentity, direct, true);
      // Any failure drops what was half filled. NotImplemented goes on to the full decode below;
      // other errors are returned with the lock still inactive.
      if (direct != Ok) {
        lk.buffer.clear();
        lk.buffer.shrink_to_fit();
        lk.scan0 = nullptr;
        if (direct != NotImplemented) return direct;
      }
      filled = direct == Ok;
    }
    if (!filled) {
      GpStatus st = EnsurePixels(bitmap);
      if (st != Ok) return st;
      // Can only be tested after EnsurePixels, when the storage kind is settled. Colours are not
      // quantized for a lock.
      if (IsIndexedPixelFormat(format) && bitmap->pixels.storage != Storage::Indexed) return InvalidParameter;
      Pixels& px = bitmap->pixels;
      const bool sameLayout = (format == PixelFormat32bppARGB && px.storage == Storage::Argb) ||
                              (format == PixelFormat32bppPARGB && px.storage == Storage::Pargb);
      if (userBuffer) {
        lk.scan0 = data->Scan0;
        lk.stride = data->Stride;
        lk.buffer.clear();
        // For a write-only lock the caller's buffer is left untouched, since its contents are what
        // unlock will store.
        if (flags & ImageLockModeRead) LoadRows(px, r, format, static_cast<std::uint8_t*>(lk.scan0), lk.stride);
      } else if (readOnly && sameLayout) {
        // Read only, in the layout the pixels are held in: the caller reads
        // them where they are (as the platform's own does), not a copy.
        lk.scan0 = px.Row(r.Y) + r.X;
        // The stride spans the full bitmap row, not the rectangle: locking 10 pixels of a
        // 100-pixel row still gives 400.
        lk.stride = px.width * 4;
        lk.buffer.clear();
      } else {
        lk.stride = StrideFor(r.Width, format);
        // In a write-only lock the buffer stays zero instead of showing the current pixels. Unlock
        // stores the whole rectangle, so pixels the caller does not write end up as zeros.
        lk.buffer.assign(static_cast<size_t>(lk.stride) * r.Height, 0);
        lk.scan0 = lk.buffer.data();
        if (flags & ImageLockModeRead) LoadRows(px, r, format, lk.buffer.data(), lk.stride);
      }
    }
    // Set only after every step that can fail, so an error never leaves the bitmap marked as
    // locked.
    lk.active = true;
    lk.rect = r;
    lk.flags = flags;
    lk.format = format;
    data->Width = static_cast<std::uint32_t>(r.Width);
    data->Height = static_cast<std::uint32_t>(r.Height);
    data->Stride = lk.stride;
    data->PixelFormat = format;
    data->Scan0 = lk.scan0;
    data->Reserved = 0;
    return Ok;
  });
}

GpStatus GdipBitmapUnlockBits(GpBitmap* bitmap, BitmapData* data) {
  return Guarded([&] {
    if (!IsBitmap(bitmap) || !data) return InvalidParameter;
    LockState& lk = bitmap->lock;
    if (!lk.active) return WrongState;
    // Rectangle, format, stride and address come from the lock's own record, so changes the caller
    // makes to data have no effect. This must run before the buffer is released below.
    if (lk.flags & ImageLockModeWrite) {
      StoreRows(bitmap->pixels, lk.rect, lk.format, static_cast<const std::uint8_t*>(lk.scan0), lk.stride);
      PixelsChanged(bitmap);
    }
    lk.active = false;
    lk.buffer.clear();
    // Clearing a vector keeps its capacity; this asks for the memory back, which matters for large
    // pictures.
    lk.buffer.shrink_to_fit();
    lk.scan0 = nullptr;
    return Ok;
  });
}

GpStatus GdipBitmapGetPixel(GpBitmap* bitmap, std::int32_t x, std::int32_t y, ARGB* color) {
  return Guarded([&] {
    if (!IsBitmap(bitmap) || !color || x < 0 || y < 0 || x >= bitmap->width || y >= bitmap->height)
      return InvalidParameter;
    if (bitmap->lock.active) return WrongState;
    GpStatus st = EnsurePixels(bitmap);
    if (st != Ok) return st;
    // Reads a row one pixel long, so the storage kind is converted to ARGB in the same way as for
    // whole rows.
    ReadArgbRow(bitmap->pixels, y, x, 1, color);
    return Ok;
  });
}

GpStatus GdipBitmapSetPixel(GpBitmap* bitmap, std::int32_t x, std::int32_t y, ARGB color) {
  return Guarded([&] {
    if (!IsBitmap(bitmap) || x < 0 || y < 0 || x >= bitmap->width || y >= bitmap->height) return InvalidParameter;
    if (bitmap->lock.active) return WrongState;
    if (bitmap->pixels.storage == Storage::Indexed && bitmap->decoded) return InvalidParameter;
    GpStatus st = EnsurePixels(bitmap);
    if (st != Ok) return st;
    WriteArgbRow(bitmap->pixels, y, x, 1, &color);
    // Follows the write, as in unlock, so that the image is told its pixels differ.
    PixelsChanged(bitmap);
    return Ok;
  });
}

GpStatus GdipBitmapSetResolution(GpBitmap* bitmap, REAL xdpi, REAL ydpi) {
  return Guarded([&] {
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    // Only the recorded resolution changes; no pixels are resampled.
    if (!IsBitmap(bitmap) || !(xdpi > 0) || !(ydpi > 0)) return InvalidParameter;
    bitmap->dpiX = xdpi;
    bitmap->dpiY = ydpi;
    return Ok;
  });
}
