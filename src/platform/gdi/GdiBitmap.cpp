// Bitmaps and DIB sections: pixel memory, row conversion and the DIB calls.
//
// Every bitmap is one block of memory with rows padded to 4 bytes. `top`
// points at the first (topmost) row and `stride` leads to the row below, so a
// bottom-up DIB section simply has a negative stride: the caller's bits
// pointer is the start of the block (the bottom row), drawing goes straight
// into the same bytes, and nothing has to be synchronised. cairo views of
// 32-bit bitmaps use the same top pointer and negative stride.
#include <cairo.h>

#include <cstdlib>
#include <cstring>

#include "platform/gdi/GdiInternal.h"
#include "platform/gdi/GdiSurface.h"

namespace gdi {

namespace {
// The limit is on the area, so a long thin bitmap may pass. Rows take at most 4 bytes per pixel
// even with padding, which keeps one block at or below 1 GiB and its size within the DWORD
// biSizeImage fields.
constexpr std::uint64_t kMaxPixels = 1ull << 28;  // 16384 x 16384
}

// Members are destroyed only after this body has run, so without the explicit reset the cairo view
// would outlive the block it points into.
Bitmap::~Bitmap() {
  view.reset();  // the view of the memory goes before the memory
  std::free(memory);
}

// Returns an unregistered bitmap, or null for an empty size, an area over the limit, a depth other
// than 1, 24 or 32, or a failed allocation. Callers that need a handle pass the result to Publish.
// The orientation changes only where `top` points and the sign of the stride; the block itself is
// laid out the same way.
std::shared_ptr<Bitmap> NewBitmap(int width, int height, int bpp, bool bottomUp) {
  if (width <= 0 || height <= 0) return nullptr;
  // Both factors are widened before the multiplication, because 65536 x 65536 would already
  // overflow a 32-bit int and could slip past the limit.
  if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxPixels) return nullptr;
  if (bpp != 1 && bpp != 24 && bpp != 32) return nullptr;
  std::size_t stride = DibStride(width, bpp);
  std::size_t bytes = stride * static_cast<std::size_t>(height);
  // Zeroed memory makes a new bitmap black, with alpha 0 at 32 bits, and leaves the row padding
  // cleared too.
  auto* mem = static_cast<std::uint8_t*>(std::calloc(bytes, 1));
  if (!mem) return nullptr;
  auto b = std::make_shared<Bitmap>();
  b->width = width;
  b->height = height;
  b->bpp = bpp;
  b->fmt = bpp == 1 ? Fmt::Mono : bpp == 24 ? Fmt::Rgb24 : Fmt::Bgra32;
  b->memory = mem;
  b->memorySize = bytes;
  if (bottomUp) {
    // The topmost row is the last one in the block. At 3 pixels of 24 bits a row takes 9 bytes
    // padded to 12, so with 4 rows `top` is mem + 36, the stride is -12 and row 3 lands on mem
    // itself.
    b->top = mem + stride * static_cast<std::size_t>(height - 1);
    b->stride = -static_cast<std::ptrdiff_t>(stride);
  } else {
    b->top = mem;
    b->stride = static_cast<std::ptrdiff_t>(stride);
  }
  b->colors[1].rgbBlue = b->colors[1].rgbGreen = b->colors[1].rgbRed = 255;
  return b;
}

// Reads n pixels from column x of one row. Nothing is range-checked: the caller keeps x and x + n
// inside the row and gives `out` room for n entries. 32-bit pixels keep their top byte, while the
// other formats come out with it zero; a set mono bit becomes 0x00FFFFFF.
void FetchRow(Fmt fmt, const std::uint8_t* row, int x, int n, std::uint32_t* out) {
  switch (fmt) {
    case Fmt::Bgra32: std::memcpy(out, row + static_cast<std::ptrdiff_t>(x) * 4, static_cast<std::size_t>(n) * 4); break;
    case Fmt::Rgb24: {
      const std::uint8_t* p = row + static_cast<std::ptrdiff_t>(x) * 3;
      for (int i = 0; i < n; ++i, p += 3)
        out[i] = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                 (static_cast<std::uint32_t>(p[2]) << 16);
      break;
    }
    case Fmt::Mono:
      for (int i = 0; i < n; ++i) {
        int xi = x + i;
        // The leftmost pixel sits in the highest bit: column 10 is found in byte 1 after a shift
        // by 5.
        out[i] = (row[xi >> 3] >> (7 - (xi & 7))) & 1 ? 0x00FFFFFFu : 0u;
      }
      break;
  }
}

// The reverse of FetchRow, with the same unchecked range. alphaOr takes effect only at 32 bits, as
// the other formats have no alpha byte to keep.
void StoreRow(Fmt fmt, std::uint8_t* row, int x, int n, const std::uint32_t* in, std::uint32_t alphaOr) {
  switch (fmt) {
    case Fmt::Bgra32: {
      auto* d = reinterpret_cast<std::uint32_t*>(row) + x;
      // The OR must run even when the source is the row itself. Without it an in-place store has
      // nothing to do, and memcpy must not be called on overlapping memory.
      if (alphaOr) {
        for (int i = 0; i < n; ++i) d[i] = in[i] | alphaOr;
      } else if (d != in) {
        std::memcpy(d, in, static_cast<std::size_t>(n) * 4);
      }
      break;
    }
    case Fmt::Rgb24: {
      std::uint8_t* p = row + static_cast<std::ptrdiff_t>(x) * 3;
      for (int i = 0; i < n; ++i, p += 3) {
        p[0] = static_cast<std::uint8_t>(in[i]);
        p[1] = static_cast<std::uint8_t>(in[i] >> 8);
        p[2] = static_cast<std::uint8_t>(in[i] >> 16);
      }
      break;
    }
    case Fmt::Mono:
      for (int i = 0; i < n; ++i) {
        int xi = x + i;
        std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (xi & 7));
        // Any colour other than pure black sets the bit, so callers with real colours reduce them
        // through IsMonoWhite first. Only the one bit is changed, which preserves the neighbours
        // that share a byte with the ends of the span.
        if (in[i] & 0x00FFFFFF)
          row[xi >> 3] |= bit;
        else
          row[xi >> 3] &= static_cast<std::uint8_t>(~bit);
      }
      break;
  }
}

// Opens columns x0 up to but not including x1 of row y for reading and writing. At 32 bits the
// pointer leads straight into the bitmap; otherwise it leads to a buffer filled from the row. The
// object remembers a single span, so End has to follow before the next Begin, or buffered changes
// are lost.
std::uint32_t* RowIO::Begin(int y, int x0, int x1) {
  row_ = t_.base + static_cast<std::ptrdiff_t>(y) * t_.stride;
  x0_ = x0;
  n_ = x1 - x0;
  direct_ = t_.fmt == Fmt::Bgra32;
  if (direct_) return reinterpret_cast<std::uint32_t*>(row_) + x0;
  // The buffer only grows, so going through many rows of similar width does not allocate each
  // time.
  if (buf_.size() < static_cast<std::size_t>(n_)) buf_.resize(static_cast<std::size_t>(n_));
  FetchRow(t_.fmt, row_, x0, n_, buf_.data());
  return buf_.data();
}

// Direct pixels are already in place and at most need their alpha forced. Buffered spans are
// written back whole, including pixels the caller left alone, which is why Begin has to load them
// first.
void RowIO::End() {
  if (direct_) {
    if (t_.alphaOr) {
      auto* d = reinterpret_cast<std::uint32_t*>(row_) + x0_;
      for (int i = 0; i < n_; ++i) d[i] |= t_.alphaOr;
    }
    return;
  }
  StoreRow(t_.fmt, row_, x0_, n_, buf_.data(), t_.alphaOr);
}

// On a mono target the colour is reduced to the two values FetchRow produces for that format, so
// both can be compared and combined as 32-bit pixels.
std::uint32_t DevColor(const Target& t, COLORREF c) {
  if (t.fmt == Fmt::Mono) return IsMonoWhite(c) ? 0x00FFFFFFu : 0u;
  return ColorToPixel(c);
}

}  // namespace gdi

using namespace gdi;

namespace {

// Lets a null bitmap through as a null handle, so creators can pass the result of NewBitmap
// without checking it.
HBITMAP Publish(const std::shared_ptr<Bitmap>& b) {
  if (!b) return nullptr;
  return static_cast<HBITMAP>(ToHandle(Register(b)));
}

// Accepts only the channel order of the 32-bit format used here, blue in the lowest byte. That is
// what allows DecodeDibRow to copy such rows without moving channels. The three masks are read at
// biSize bytes from the start, so biSize must have been checked before.
bool ValidBitfields(const BITMAPINFO* info) {
  const auto* masks = reinterpret_cast<const DWORD*>(reinterpret_cast<const unsigned char*>(info) +
                                                      info->bmiHeader.biSize);
  return masks[0] == 0x00FF0000 && masks[1] == 0x0000FF00 && masks[2] == 0x000000FF;
}

// The offset comes from biSize and not from sizeof, so the table is also found behind a longer
// header.
const RGBQUAD* ColorTable(const BITMAPINFO* info) {
  return reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const unsigned char*>(info) + info->bmiHeader.biSize);
}

// The reserved byte is dropped: blue 0x10, green 0x20 and red 0x30 give 0x00302010.
std::uint32_t QuadToPixel(const RGBQUAD& q) {
  return static_cast<std::uint32_t>(q.rgbBlue) | (static_cast<std::uint32_t>(q.rgbGreen) << 8) |
         (static_cast<std::uint32_t>(q.rgbRed) << 16);
}

// One row of a caller's DIB memory (1, 4, 8, 24 or 32 bits) as 32-bit pixels.
void DecodeDibRow(const std::uint8_t* row, int bpp, int width, const std::uint32_t* palette, int paletteSize,
                  std::uint32_t* out) {
  switch (bpp) {
    case 32: std::memcpy(out, row, static_cast<std::size_t>(width) * 4); break;
    case 24: FetchRow(Fmt::Rgb24, row, 0, width, out); break;
    case 8:
    case 4:
    case 1:
      // Indexed rows keep the leftmost pixel in the high bits. At 4 bits, x = 3 reads the low
      // nibble of byte 1.
      for (int x = 0; x < width; ++x) {
        int idx;
        if (bpp == 8)
          idx = row[x];
        else if (bpp == 4)
          idx = (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F;
        else
          idx = (row[x >> 3] >> (7 - (x & 7))) & 1;
        // A pixel may name an entry beyond a shortened table, such as index 5 with 3 colours; it
        // becomes black instead of reading past the palette.
        out[x] = idx < paletteSize ? palette[idx] : 0;
      }
      break;
  }
}

// Fills the palette that DecodeDibRow looks up. Depths above 8 bits leave it empty, since their
// pixels carry the colour themselves.
bool ReadPalette(const BITMAPINFO* info, UINT usage, std::vector<std::uint32_t>& palette) {
  int bpp = info->bmiHeader.biBitCount;
  if (bpp > 8) return true;
  // Zero stands for a full table, which is 16 entries at 4 bits. A count of 300 at 8 bits is cut
  // to 256, as no index can reach further.
  int n = info->bmiHeader.biClrUsed ? static_cast<int>(info->bmiHeader.biClrUsed) : (1 << bpp);
  if (n > (1 << bpp)) n = 1 << bpp;
  palette.resize(static_cast<std::size_t>(n));
  const RGBQUAD* table = ColorTable(info);
  for (int i = 0; i < n; ++i) {
    // With this usage the table holds palette indices and not colours, so its contents are not
    // read.
    if (usage == DIB_PAL_COLORS)
      palette[static_cast<std::size_t>(i)] = (i & 1) ? 0x00FFFFFF : 0;  // no palettes here: black/white
    else
      palette[static_cast<std::size_t>(i)] = QuadToPixel(table[i]);
  }
  return true;
}

// Wider than what a bitmap can store: 4 and 8 bits are accepted here because DecodeDibRow expands
// them. A BI_BITFIELDS header passes without a look at its masks, so callers follow up with
// ValidBitfields.
bool SupportedInput(const BITMAPINFOHEADER& h) {
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 || h.biPlanes != 1) return false;
  if (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS) return false;
  return h.biBitCount == 1 || h.biBitCount == 4 || h.biBitCount == 8 || h.biBitCount == 24 || h.biBitCount == 32;
}

// The source pixel of a monochrome bitmap for a colour consumer.
void MonoToColor(const Bitmap& b, std::uint32_t* row, int n) {
  // Outside DIB sections a mono bitmap has no colour table of its own, and the black and white
  // from FetchRow are already the result.
  if (!b.isDib) return;
  std::uint32_t c0 = QuadToPixel(b.colors[0]), c1 = QuadToPixel(b.colors[1]);
  for (int i = 0; i < n; ++i) row[i] = row[i] ? c1 : c0;
}

}  // namespace

// The context decides the format: a memory context passes on that of its selected bitmap, while a
// surface context or a null handle leads to 32 bits. A handle that does not resolve fails the
// call.
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
  if (width < 0 || height < 0) return nullptr;
  std::shared_ptr<Bitmap> like;
  if (hdc) {
    auto dc = GetDC(hdc);
    if (!dc) return nullptr;
    if (dc->memory) like = dc->st.bitmap;
  }
  // A zero size is not an error but yields a 1 x 1 mono bitmap, whatever the context.
  if (width == 0 || height == 0) return Publish(NewBitmap(1, 1, 1));
  if (!like) return Publish(NewBitmap(width, height, 32));
  // The copy of a DIB section is a DIB section too, with the same depth, colours and row order.
  // Asking for 100 x 50 against a top-down one gives a biHeight of -50.
  if (like->isDib) {
    auto b = NewBitmap(width, height, like->bpp, like->header.biHeight > 0);
    if (!b) return nullptr;
    b->isDib = true;
    b->header = like->header;
    b->header.biWidth = width;
    b->header.biHeight = like->header.biHeight > 0 ? height : -height;
    b->header.biSizeImage = static_cast<DWORD>(DibStride(width, like->bpp) * static_cast<std::size_t>(height));
    b->colors[0] = like->colors[0];
    b->colors[1] = like->colors[1];
    return Publish(b);
  }
  return Publish(NewBitmap(width, height, like->bpp == 1 ? 1 : like->bpp));
}

// Rows in `bits` run from top to bottom and are padded to 2 bytes, unlike the 4-byte rows of the
// bitmap, so they are copied one by one.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  if (planes != 1 || width < 0 || height < 0) return nullptr;
  if (bitsPerPixel != 1 && bitsPerPixel != 24 && bitsPerPixel != 32) return nullptr;
  if (width == 0 || height == 0) return Publish(NewBitmap(1, 1, 1));
  auto b = NewBitmap(width, height, static_cast<int>(bitsPerPixel));
  if (!b) return nullptr;
  if (bits) {
    // For 10 pixels at 1 bit the source advances 2 bytes per row, though the bitmap's own rows
    // take 4. `used` leaves the padding out of the copy.
    std::size_t src = ((static_cast<std::size_t>(width) * bitsPerPixel + 15) / 16) * 2;
    std::size_t used = (static_cast<std::size_t>(width) * bitsPerPixel + 7) / 8;
    for (int y = 0; y < height; ++y)
      std::memcpy(b->Row(y), static_cast<const std::uint8_t*>(bits) + src * static_cast<std::size_t>(y), used);
  }
  return Publish(b);
}

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset) {
  // Cleared before any check, so the caller finds null here after every failure that follows.
  if (bits) *bits = nullptr;
  if (!info || section || offset) return nullptr;
  if (hdc && !GetDC(hdc)) return nullptr;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 || h.biPlanes != 1) return nullptr;
  if (h.biBitCount != 1 && h.biBitCount != 24 && h.biBitCount != 32) return nullptr;
  if (h.biCompression == BI_BITFIELDS) {
    if (h.biBitCount != 32 || !ValidBitfields(info)) return nullptr;
  } else if (h.biCompression != BI_RGB) {
    return nullptr;
  }
  int height = h.biHeight > 0 ? h.biHeight : -h.biHeight;
  auto b = NewBitmap(h.biWidth, height, h.biBitCount, h.biHeight > 0);
  if (!b) return nullptr;
  b->isDib = true;
  b->header = h;
  // Only the basic header is kept, so a longer size given by the caller must not survive in the
  // copy.
  b->header.biSize = sizeof(BITMAPINFOHEADER);
  b->header.biSizeImage = static_cast<DWORD>(b->memorySize);
  if (h.biBitCount == 1 && usage == DIB_RGB_COLORS) {
    const RGBQUAD* table = ColorTable(info);
    // With biClrUsed of 1 only the first colour is replaced, and the second stays white as
    // NewBitmap set it.
    int n = h.biClrUsed ? static_cast<int>(std::min<DWORD>(h.biClrUsed, 2)) : 2;
    for (int i = 0; i < n; ++i) b->colors[i] = table[i];
  }
  HBITMAP handle = Publish(b);
  // The pointer is borrowed. ~Bitmap frees the block, so the caller must neither free it nor use
  // it after the bitmap is gone.
  if (handle && bits) *bits = b->memory;
  return handle;
}

// Works in two ways: without `bits` it fills in the header and returns the bitmap's height; with
// `bits` it converts rows to the format in the header and returns how many were written. Zero
// means failure.
int GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage) {
  auto b = GetBitmap(bitmap);
  if (!b || !info || (hdc && !GetDC(hdc))) return 0;
  BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biSize < sizeof(BITMAPINFOHEADER)) return 0;
  // Writes two entries behind the header, so a caller asking for 1 bit must provide room for them.
  // It looks at biBitCount when called, and therefore has to run after a query has filled that
  // field.
  auto fillTable = [&] {
    if (h.biBitCount != 1) return;
    auto* table = reinterpret_cast<RGBQUAD*>(reinterpret_cast<unsigned char*>(info) + h.biSize);
    if (b->bpp == 1 && b->isDib) {
      table[0] = b->colors[0];
      table[1] = b->colors[1];
    } else {
      table[0] = RGBQUAD{0, 0, 0, 0};
      table[1] = RGBQUAD{255, 255, 255, 0};
    }
  };
  if (!bits) {
    // A depth of zero asks for the bitmap's own format. With any other depth the caller's header
    // stands and only the image size is worked out.
    if (h.biBitCount == 0) {
      h.biWidth = b->width;
      h.biHeight = (b->isDib && b->header.biHeight < 0) ? -b->height : b->height;
      h.biPlanes = 1;
      h.biBitCount = static_cast<WORD>(b->bpp);
      h.biCompression = BI_RGB;
      h.biXPelsPerMeter = h.biYPelsPerMeter = 0;
      h.biClrUsed = h.biClrImportant = 0;
    }
    int hh = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    h.biSizeImage = static_cast<DWORD>(DibStride(h.biWidth, h.biBitCount) * static_cast<std::size_t>(hh));
    fillTable();
    return b->height;
  }
  int bpp = h.biBitCount;
  if (bpp != 1 && bpp != 24 && bpp != 32) return 0;
  if (h.biCompression != BI_RGB && !(h.biCompression == BI_BITFIELDS && bpp == 32)) return 0;
  if (h.biWidth <= 0 || h.biHeight == 0) return 0;
  if (start >= static_cast<UINT>(b->height)) return 0;
  // Limits the count to the rows left: start 90 and 50 lines on a height of 100 give 10.
  UINT n = std::min<UINT>(lines, static_cast<UINT>(b->height) - start);
  bool bottomUp = h.biHeight > 0;
  std::size_t outStride = DibStride(h.biWidth, bpp);
  int w = std::min<int>(h.biWidth, b->width);
  std::vector<std::uint32_t> row(static_cast<std::size_t>(w));
  auto* out = static_cast<std::uint8_t*>(bits);
  Fmt outFmt = bpp == 1 ? Fmt::Mono : bpp == 24 ? Fmt::Rgb24 : Fmt::Bgra32;
  for (UINT j = 0; j < n; ++j) {
    int scan = static_cast<int>(start + j);
    // Scan lines count from the bottom in a bottom-up DIB, so with a height of 100 scan 10 is row
    // 89.
    int y = bottomUp ? b->height - 1 - scan : scan;
    FetchRow(b->fmt, b->Row(y), 0, w, row.data());
    // Each row passes through 32-bit pixels. The DIB colours are applied only when leaving mono;
    // from mono to mono the bits stay as they are and fillTable supplies the colours.
    if (b->fmt == Fmt::Mono && outFmt != Fmt::Mono) MonoToColor(*b, row.data(), w);
    if (b->fmt != Fmt::Mono && outFmt == Fmt::Mono)
      for (auto& p : row) p = IsMonoWhite(PixelToColor(p)) ? 0x00FFFFFF : 0;
    std::uint8_t* dst = out + outStride * j;
    // Clears the padding and any columns to the right of a narrower bitmap, which StoreRow does
    // not touch.
    std::memset(dst, 0, outStride);
    StoreRow(outFmt, dst, 0, w, row.data(), 0);
  }
  // The size describes the whole image of the header, even when fewer rows were copied.
  h.biSizeImage = static_cast<DWORD>(outStride * static_cast<std::size_t>(h.biHeight < 0 ? -h.biHeight : h.biHeight));
  fillTable();
  (void)usage;
  return static_cast<int>(n);
}

// Decodes the caller's rows to 32-bit pixels and stores them in the bitmap's format. Images of
// different heights are aligned at the top, and the result counts the rows actually stored.
int SetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
  auto b = GetBitmap(bitmap);
  if (!b || !info || !bits || (hdc && !GetDC(hdc))) return 0;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (!SupportedInput(h)) return 0;
  if (h.biCompression == BI_BITFIELDS && (h.biBitCount != 32 || !ValidBitfields(info))) return 0;
  std::vector<std::uint32_t> palette;
  ReadPalette(info, usage, palette);
  int srcHeight = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  bool bottomUp = h.biHeight > 0;
  if (start >= static_cast<UINT>(srcHeight)) return 0;
  UINT n = std::min<UINT>(lines, static_cast<UINT>(srcHeight) - start);
  std::size_t inStride = DibStride(h.biWidth, h.biBitCount);
  int w = std::min<int>(h.biWidth, b->width);
  // Sized for the full source width, because DecodeDibRow writes all of it even when the bitmap is
  // narrower and only w pixels are stored.
  std::vector<std::uint32_t> row(static_cast<std::size_t>(h.biWidth));
  const auto* in = static_cast<const std::uint8_t*>(bits);
  UINT done = 0;
  for (UINT j = 0; j < n; ++j) {
    int scan = static_cast<int>(start + j);
    int y = bottomUp ? srcHeight - 1 - scan : scan;
    // With a bottom-up source of 4 rows and a bitmap of 2, the first two scans map to rows 3 and 2
    // and are skipped, and the call returns 2.
    if (y < 0 || y >= b->height) continue;
    DecodeDibRow(in + inStride * j, h.biBitCount, h.biWidth, palette.data(), static_cast<int>(palette.size()),
                 row.data());
    if (b->fmt == Fmt::Mono)
      for (int x = 0; x < w; ++x) row[static_cast<std::size_t>(x)] = IsMonoWhite(PixelToColor(row[static_cast<std::size_t>(x)])) ? 0x00FFFFFF : 0;
    // Bitmaps sharing an ARGB32 surface get full alpha, since the unused byte of a DIB pixel is
    // often zero and would make them transparent in cairo.
    StoreRow(b->fmt, b->Row(y), 0, w, row.data(), b->opaque ? 0xFF000000u : 0u);
    ++done;
  }
  return static_cast<int>(done);
}

// Copies rows from top to bottom, padded to 2 bytes. A null buffer asks for the total size.
LONG GetBitmapBits(HBITMAP bitmap, LONG size, void* bits) {
  auto b = GetBitmap(bitmap);
  if (!b) return 0;
  std::size_t rowBytes = ((static_cast<std::size_t>(b->width) * b->bpp + 15) / 16) * 2;
  std::size_t total = rowBytes * static_cast<std::size_t>(b->height);
  if (!bits) return static_cast<LONG>(total);
  if (size <= 0) return 0;
  std::size_t want = std::min<std::size_t>(static_cast<std::size_t>(size), total);
  std::size_t used = (static_cast<std::size_t>(b->width) * b->bpp + 7) / 8;
  auto* out = static_cast<std::uint8_t*>(bits);
  std::size_t copied = 0;
  for (int y = 0; y < b->height && copied < want; ++y) {
    // The last piece may be part of a row: with 2-byte rows and a size of 5, the pieces are 2, 2
    // and 1.
    std::size_t chunk = std::min(rowBytes, want - copied);
    // Covers the padding byte, as with 3 pixels at 24 bits, where 9 bytes are used out of 10.
    std::memset(out + copied, 0, chunk);
    std::memcpy(out + copied, b->Row(y), std::min(chunk, used));
    copied += chunk;
  }
  return static_cast<LONG>(copied);
}

// Takes the layout GetBitmapBits produces. Rows beyond `size` keep their pixels, and the result
// counts the padding bytes consumed as well.
LONG SetBitmapBits(HBITMAP bitmap, DWORD size, const void* bits) {
  auto b = GetBitmap(bitmap);
  if (!b || !bits) return 0;
  std::size_t rowBytes = ((static_cast<std::size_t>(b->width) * b->bpp + 15) / 16) * 2;
  std::size_t used = (static_cast<std::size_t>(b->width) * b->bpp + 7) / 8;
  const auto* in = static_cast<const std::uint8_t*>(bits);
  std::size_t copied = 0;
  for (int y = 0; y < b->height && copied < size; ++y) {
    std::size_t chunk = std::min<std::size_t>(rowBytes, size - copied);
    std::memcpy(b->Row(y), in + copied, std::min(chunk, used));
    copied += chunk;
  }
  return static_cast<LONG>(copied);
}

// Reports 0 x 0 for a valid bitmap; the value is not derived from its width and height in pixels.
BOOL GetBitmapDimensionEx(HBITMAP bitmap, SIZE* size) {
  if (!GetBitmap(bitmap) || !size) return FALSE;
  *size = SIZE{};
  return TRUE;
}

// The bitmap shares the pixels of the surface instead of copying them, so drawing on either side
// shows on the other. Only the two formats with 4 bytes per pixel fit this.
HBITMAP CreateBitmapFromSurface(cairo_surface_t* surface) {
  if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE)
    return nullptr;
  cairo_format_t f = cairo_image_surface_get_format(surface);
  if (f != CAIRO_FORMAT_RGB24 && f != CAIRO_FORMAT_ARGB32) return nullptr;
  cairo_surface_flush(surface);
  auto b = std::make_shared<Bitmap>();
  b->width = cairo_image_surface_get_width(surface);
  b->height = cairo_image_surface_get_height(surface);
  if (b->width <= 0 || b->height <= 0) return nullptr;
  b->bpp = 32;
  b->fmt = Fmt::Bgra32;
  b->top = cairo_image_surface_get_data(surface);
  b->stride = cairo_image_surface_get_stride(surface);
  // The bitmap holds a reference of its own, which keeps the pixels alive if the caller lets go of
  // the surface.
  b->external.reset(cairo_surface_reference(surface));
  // RGB24 ignores its top byte, but in ARGB32 it is alpha, so writes through GDI have to force it
  // to 255.
  b->opaque = f == CAIRO_FORMAT_ARGB32;
  return Publish(b);
}

// ---- Internal helpers for the other units ------------------------------------------------
namespace gdi {

// The bitmap as a cairo surface (32-bit only); see GetDCSurface.
cairo_surface_t* BitmapSurface(Bitmap& b) {
  if (b.external) return b.external.get();
  if (b.fmt != Fmt::Bgra32) return nullptr;
  // The view is created on first use, and the lock keeps two threads from creating it twice.
  std::lock_guard<std::mutex> g(b.viewLock);
  if (!b.view) {
    CairoSurfacePtr s(cairo_image_surface_create_for_data(b.top, CAIRO_FORMAT_ARGB32, b.width, b.height,
                                                          static_cast<int>(b.stride)));
    // cairo reports failure through an error surface and not through null, so the status must be
    // checked before the view is kept.
    if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    b.view = std::move(s);
  }
  return b.view.get();
}

// Converts a caller's DIB into a new 32-bit top-down bitmap.
std::shared_ptr<Bitmap> BitmapFromDib(const void* bits, const BITMAPINFO* info, UINT usage) {
  // The result is not registered and has no handle; it lives as long as the caller's shared
  // pointer. The mask check below is needed because SupportedInput does not read the masks.
  if (!bits || !info || !SupportedInput(info->bmiHeader)) return nullptr;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biCompression == BI_BITFIELDS && (h.biBitCount != 32 || !ValidBitfields(info))) return nullptr;
  int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  auto b = NewBitmap(h.biWidth, height, 32);
  if (!b) return nullptr;
  std::vector<std::uint32_t> palette;
  ReadPalette(info, usage, palette);
  std::size_t inStride = DibStride(h.biWidth, h.biBitCount);
  const auto* in = static_cast<const std::uint8_t*>(bits);
  for (int j = 0; j < height; ++j) {
    // A bottom-up source is flipped: with 3 rows, the first one in memory goes to row 2. Each row
    // can be decoded in place because the bitmap has the source's width and 32 bits.
    int y = h.biHeight > 0 ? height - 1 - j : j;
    DecodeDibRow(in + inStride * static_cast<std::size_t>(j), h.biBitCount, h.biWidth, palette.data(),
                 static_cast<int>(palette.size()), reinterpret_cast<std::uint32_t*>(b->Row(y)));
  }
  return b;
}

}  // namespace gdi
