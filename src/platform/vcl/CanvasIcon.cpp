// TIcon: icon handles and reading and writing ICO files.
#include "platform/vcl/Canvas.h"

#include <algorithm>
#include <cstring>

#include "platform/rtl/TypInfo.h"
#include "platform/vcl/CanvasInternal.h"

using namespace vclgraphics;

// ---- Icons -----------------------------------------------------------------------------------------

LUMIVO_IMPLEMENT_CLASS(TIcon)

TIcon::~TIcon() {
  // The object owns its handle, so destroying it also frees the icon. Call ReleaseHandle first to
  // keep the icon alive.
  if (handle_) DestroyIcon(handle_);
}

// An icon's size comes from its handle, so only a request for the current size passes, as a no-op.
// Any other size raises.
void TIcon::SetSize(int width, int height) {
  if (width == width_ && height == height_) return;
  throw EInvalidGraphicOperation(u"Cannot change the size of an icon");
}

// Takes ownership of value and destroys the handle held before, so callers must pass an icon
// nobody else will free. Passing the current handle returns early; without that check the icon
// would be destroyed and then kept.
void TIcon::SetHandle(HICON value) {
  if (value == handle_) return;
  if (handle_) DestroyIcon(handle_);
  handle_ = value;
  width_ = height_ = 0;
  if (handle_) {
    ICONINFO ii;
    // GetIconInfo creates new bitmaps that the caller must delete, which is why both are freed
    // below even if neither gave a size. If it fails, the size stays 0 x 0.
    if (GetIconInfo(handle_, &ii)) {
      BITMAP bm;
      if (ii.hbmColor && GetObjectW(ii.hbmColor, sizeof(bm), &bm)) {
        width_ = bm.bmWidth;
        height_ = std::abs(bm.bmHeight);
      } else if (ii.hbmMask && GetObjectW(ii.hbmMask, sizeof(bm), &bm)) {
        width_ = bm.bmWidth;
        // An icon without a colour bitmap stacks its two masks in one bitmap of double height, so
        // a 32 x 64 mask means a 32 x 32 icon.
        height_ = std::abs(bm.bmHeight) / 2;
      }
      if (ii.hbmColor) DeleteObject(ii.hbmColor);
      if (ii.hbmMask) DeleteObject(ii.hbmMask);
    }
  }
  Changed();
}

// Hands the icon to the caller, who must destroy it. The object is left empty and, unlike with
// SetHandle, Changed is not called.
HICON TIcon::ReleaseHandle() {
  HICON h = handle_;
  handle_ = nullptr;
  width_ = height_ = 0;
  return h;
}

void TIcon::Draw(TCanvas* canvas, const TRect& rect) {
  if (!handle_) return;
  DrawIconEx(canvas->Handle(), rect.Left, rect.Top, handle_, rect.Width(), rect.Height(), 0, nullptr, DI_NORMAL);
}

// Copies the icon handle, so both objects own separate icons and can be destroyed in any order. A
// null source empties this one.
void TIcon::Assign(TPersistent* source) {
  if (source == this) return;
  if (!source) {
    SetHandle(nullptr);
    return;
  }
  if (auto* other = dynamic_cast<TIcon*>(source)) {
    SetHandle(other->handle_ ? CopyIcon(other->handle_) : nullptr);
    return;
  }
  TGraphic::Assign(source);
}

// Looks at the first four bytes and puts the position back, so the next format can be tried on the
// same stream. It accepts type 1 only, whereas LoadFromStream also takes type 2.
bool TIcon::CanLoadFromStream(TStream& stream) {
  Int64 pos = stream.Position();
  Byte sig[4] = {0, 0, 0, 0};
  Integer got = stream.Read(sig, 4);
  stream.SetPosition(pos);
  return got == 4 && sig[0] == 0 && sig[1] == 0 && sig[2] == 1 && sig[3] == 0;
}

// Picks one image from the directory, decodes its colours and mask into two bitmaps and builds a
// single icon from them. It reads everything from the current position to the end of the stream.
// SetHandle comes last, so an error on the way leaves the present icon in place.
void TIcon::LoadFromStream(TStream& stream) {
  auto bad = [] { throw EInvalidGraphic(u"Icon image is not valid"); };
  Int64 size = stream.Size() - stream.Position();
  // Six bytes is the file header. The upper limit of 2^28 bytes also keeps the size within Integer
  // for ReadBuffer.
  if (size < 6 || size > (Int64{1} << 28)) bad();
  std::vector<Byte> data(static_cast<size_t>(size));
  stream.ReadBuffer(data.data(), static_cast<Integer>(size));
  if (ReadU16(&data[0]) != 0 || (ReadU16(&data[2]) != 1 && ReadU16(&data[2]) != 2)) bad();
  int count = ReadU16(&data[4]);
  // The whole directory must be present: 2 images need 6 + 2 * 16 = 38 bytes.
  if (count == 0 || 6 + static_cast<size_t>(count) * 16 > data.size()) bad();
  // The largest, then deepest image stored as a DIB.
  int best = -1;
  long bestArea = -1;
  int bestBits = -1;
  for (int i = 0; i < count; ++i) {
    const Byte* e = &data[6 + i * 16];
    DWORD bytes = ReadU32(e + 8), offset = ReadU32(e + 12);
    // The offset is tested first so that the subtraction can't wrap below zero. Requiring 40 bytes
    // keeps the read of the bit count at offset + 14 inside the data. A bad entry is skipped and
    // the others still count.
    if (offset >= data.size() || bytes > data.size() - offset || bytes < 40) continue;
    if (data[offset] == 0x89) continue;  // PNG-compressed image: read by the imaging layer
    // The directory stores a side in one byte, where 0 stands for 256.
    int w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
    int bits = ReadU16(&data[offset + 14]);
    long area = static_cast<long>(w) * h;
    // Bit depth only decides between equal areas: 48 x 48 at 8 bits beats 32 x 32 at 32 bits, and
    // of two 32 x 32 images the deeper one wins.
    if (area > bestArea || (area == bestArea && bits > bestBits)) {
      best = i;
      bestArea = area;
      bestBits = bits;
    }
  }
  if (best < 0) bad();
  const Byte* e = &data[6 + best * 16];
  DWORD bytes = ReadU32(e + 8), offset = ReadU32(e + 12);
  const Byte* img = &data[offset];
  DWORD headerSize = ReadU32(img);
  if (headerSize < 40 || headerSize > bytes) bad();
  int w = static_cast<std::int32_t>(ReadU32(img + 4));
  int h2 = static_cast<std::int32_t>(ReadU32(img + 8));
  int bits = ReadU16(img + 14);
  // The header height covers the colour rows and the mask rows together, so 64 means a 32-pixel
  // icon. A negative height marks rows stored top-down.
  int h = std::abs(h2) / 2;
  if (w <= 0 || h <= 0) bad();
  // A colour count of 0 means the full palette for the depth: 4 bits give 16 entries of 4 bytes,
  // 64 in all. Deeper images have no palette here.
  size_t paletteBytes = bits <= 8 ? (ReadU32(img + 32) ? ReadU32(img + 32) : (1u << bits)) * 4 : 0;
  size_t infoSize = headerSize + paletteBytes;
  if (infoSize > bytes) bad();
  // Rows are padded to whole 32-bit units: 33 pixels at 4 bits are 132 bits, which take 5 units or
  // 20 bytes.
  size_t xorStride = ((static_cast<size_t>(w) * bits + 31) / 32) * 4;
  size_t xorSize = xorStride * h;
  size_t andStride = ((static_cast<size_t>(w) + 31) / 32) * 4;
  if (infoSize + xorSize > bytes) bad();
  // The real height h is passed because the one in the header is doubled.
  DecodedDib color = DecodeDib(img, infoSize, img + infoSize, xorSize, h, true);
  // Colour image as a 32-bit top-down DIB.
  TBitmap colorBmp(w, h);
  colorBmp.SetPixelFormat(pf32bit);
  bool anyAlpha = false;
  for (int y = 0; y < h; ++y) {
    Byte* dst = static_cast<Byte*>(colorBmp.ScanLine(y));
    const Byte* src = color.pixels.data() + static_cast<size_t>(color.stride) * y;
    for (int x = 0; x < w; ++x) {
      Rgba c = ReadPixel(src, x, color.bits);
      // Only a 32-bit source carries alpha of its own, so for other depths it is cleared and the
      // mask alone decides what is transparent.
      if (bits != 32) c.a = 0;
      anyAlpha = anyAlpha || c.a != 0;
      WritePixel(dst, x, 32, c);
    }
  }
  // Mask (1 = transparent), bottom-up in the file.
  TBitmap maskBmp(w, h);
  maskBmp.SetPixelFormat(pf1bit);
  const Byte* andBits = img + infoSize + xorSize;
  // The mask may be cut off at the end of the data. That isn't an error: the mask rows are then
  // not read from the file.
  bool hasAnd = infoSize + xorSize + andStride * h <= bytes;
  for (int y = 0; y < h; ++y) {
    Byte* dst = static_cast<Byte*>(maskBmp.ScanLine(y));
    if (hasAnd) std::memcpy(dst, andBits + andStride * (h2 < 0 ? y : h - 1 - y), std::min<size_t>(andStride, maskBmp.BytesPerScanLine()));
    else if (!anyAlpha) std::memset(dst, 0, maskBmp.BytesPerScanLine());
  }
  ICONINFO ii;
  ii.fIcon = TRUE;
  ii.hbmColor = colorBmp.Handle();
  ii.hbmMask = maskBmp.Handle();
  // CreateIconIndirect copies both bitmaps, so the local TBitmap objects may free theirs when the
  // method ends.
  HICON icon = CreateIconIndirect(&ii);
  if (!icon) bad();
  SetHandle(icon);
}

// Writes a file with a single 32-bit image: header, one directory entry, bitmap header, colour
// rows and then mask rows. The order is fixed by the offset and sizes written up front.
void TIcon::SaveToStream(TStream& stream) {
  if (!handle_) throw EInvalidGraphic(u"Cannot save an empty icon");
  ICONINFO ii;
  if (!GetIconInfo(handle_, &ii)) throw EInvalidGraphic(u"Icon image is not valid");
  TBitmap color, mask;
  if (ii.hbmColor) color.SetHandle(ii.hbmColor);
  if (ii.hbmMask) mask.SetHandle(ii.hbmMask);
  int w = width_, h = height_;
  color.SetPixelFormat(pf32bit);
  if (color.Empty()) color.SetSize(w, h);
  mask.SetPixelFormat(pf1bit);
  size_t xorStride = static_cast<size_t>(w) * 4;
  size_t andStride = ((static_cast<size_t>(w) + 31) / 32) * 4;
  // For 32 x 32 this is 40 + 4096 + 128 = 4264 bytes: the header, 32 rows of 128 bytes and 32 mask
  // rows of 4 bytes.
  DWORD imageBytes = static_cast<DWORD>(40 + xorStride * h + andStride * h);
  std::vector<Byte> out(6 + 16 + 40, 0);
  PutU16(&out[2], 1);
  PutU16(&out[4], 1);
  Byte* e = &out[6];
  // A side of 256 doesn't fit in the byte and is written as 0, which LoadFromStream turns back
  // into 256.
  e[0] = static_cast<Byte>(w >= 256 ? 0 : w);
  e[1] = static_cast<Byte>(h >= 256 ? 0 : h);
  PutU16(e + 4, 1);
  PutU16(e + 6, 32);
  PutU32(e + 8, imageBytes);
  // The image starts right after the 6-byte header and the 16-byte directory entry.
  PutU32(e + 12, 22);
  Byte* ih = &out[22];
  PutU32(ih, 40);
  PutU32(ih + 4, static_cast<DWORD>(w));
  // Doubled to count the mask rows too; LoadFromStream halves it again.
  PutU32(ih + 8, static_cast<DWORD>(h * 2));
  PutU16(ih + 12, 1);
  PutU16(ih + 14, 32);
  stream.WriteBuffer(out.data(), static_cast<Integer>(out.size()));
  // A positive height in the header means bottom-up rows, so the last row goes first. The mask
  // below follows the same order.
  for (int y = h - 1; y >= 0; --y)
    stream.WriteBuffer(color.ScanLine(std::min(y, color.Height() - 1)), static_cast<Integer>(xorStride));
  std::vector<Byte> zero(andStride, 0);
  for (int y = h - 1; y >= 0; --y) {
    // Rows the mask bitmap lacks are written as zeros, meaning opaque, so that the length matches
    // imageBytes.
    if (!mask.Empty() && y < mask.Height()) stream.WriteBuffer(mask.ScanLine(y), static_cast<Integer>(andStride));
    else stream.WriteBuffer(zero.data(), static_cast<Integer>(andStride));
  }
}
