// Images: loading, saving, storage and the codecs (information, palettes,
// frames, property items and thumbnails in GdiPlusImageInfo.cpp, bitmaps and
// direct pixel access in GdiPlusImageBitmaps.cpp).
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "gdiplus/GdiPlusInternal.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"

using namespace gdip;

// ---- Well-known GUIDs (the values GDI+ publishes) -----------------------------------
#define LUMIVO_IMAGE_FORMAT(name, d1) \
  const GUID name = {d1, 0x0728, 0x11D3, {0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
// Loads images from files and streams, keeps their pixels current, and encodes them again for
// saving. A load reads the bytes into a shared buffer, Sniff picks the decoder by signature, and
// MakeImage turns the result into a GpImage; if the loader left the pixels out, EnsureDecoded
// fetches them later from the image's source. An image can hold its content twice, as pixels and
// as a cairo surface, and EnsurePixels and EnsureSurface refresh one from the other by their
// validity flags. Saving finds the codec by its CLSID and encodes into memory before it writes.
LUMIVO_IMAGE_FORMAT(ImageFormatUndefined, 0xB96B3CA9)
LUMIVO_IMAGE_FORMAT(ImageFormatMemoryBMP, 0xB96B3CAA)
LUMIVO_IMAGE_FORMAT(ImageFormatBMP, 0xB96B3CAB)
LUMIVO_IMAGE_FORMAT(ImageFormatEMF, 0xB96B3CAC)
LUMIVO_IMAGE_FORMAT(ImageFormatWMF, 0xB96B3CAD)
LUMIVO_IMAGE_FORMAT(ImageFormatJPEG, 0xB96B3CAE)
LUMIVO_IMAGE_FORMAT(ImageFormatPNG, 0xB96B3CAF)
LUMIVO_IMAGE_FORMAT(ImageFormatGIF, 0xB96B3CB0)
LUMIVO_IMAGE_FORMAT(ImageFormatTIFF, 0xB96B3CB1)
LUMIVO_IMAGE_FORMAT(ImageFormatEXIF, 0xB96B3CB2)
LUMIVO_IMAGE_FORMAT(ImageFormatIcon, 0xB96B3CB5)
#undef LUMIVO_IMAGE_FORMAT

const GUID FrameDimensionTime = {0x6AEDBD6D, 0x3FB5, 0x418A, {0x83, 0xA6, 0x7F, 0x45, 0x22, 0x9D, 0xC8, 0x72}};
const GUID FrameDimensionResolution = {0x84236F7B, 0x3BD3, 0x428F, {0x8D, 0xAB, 0x4E, 0xA1, 0x43, 0x9C, 0xA3, 0x15}};
// LoadFromBytes gives this dimension to an image whose loader named none.
const GUID FrameDimensionPage = {0x7462DC86, 0x6180, 0x4C7E, {0x8E, 0x3F, 0xEE, 0x73, 0x33, 0xA7, 0xA4, 0x83}};

// These identify encoder parameters; ParamLong compares them with the GUID of each entry in the
// caller's list.
const GUID EncoderCompression = {0xE09D739D, 0xCCD4, 0x44EE, {0x8E, 0xBA, 0x3F, 0xBF, 0x8B, 0xE4, 0xFC, 0x58}};
const GUID EncoderColorDepth = {0x66087055, 0xAD66, 0x4C7C, {0x9A, 0x18, 0x38, 0xA2, 0x31, 0x0B, 0x83, 0x37}};
const GUID EncoderScanMethod = {0x3A4E2661, 0x3109, 0x4E56, {0x85, 0x36, 0x42, 0xC1, 0x56, 0xE7, 0xDC, 0xFA}};
const GUID EncoderVersion = {0x24D18C76, 0x814A, 0x41A4, {0xBF, 0x53, 0x1C, 0x21, 0x9C, 0xCC, 0xF7, 0x97}};
const GUID EncoderRenderMethod = {0x6D42C53A, 0x229A, 0x4825, {0x8B, 0xB7, 0x5C, 0x99, 0xE2, 0xB9, 0xA8, 0xB8}};
const GUID EncoderQuality = {0x1D5BE4B5, 0xFA4A, 0x452D, {0x9C, 0xDD, 0x5D, 0xB3, 0x51, 0x05, 0xE7, 0xEB}};
const GUID EncoderTransformation = {0x8D0EB2D1, 0xA58E, 0x4EA8, {0xAA, 0x14, 0x10, 0x80, 0x74, 0xB7, 0xB6, 0xF9}};
const GUID EncoderLuminanceTable = {0xEDB33BCE, 0x0266, 0x4A77, {0xB9, 0x04, 0x27, 0x21, 0x60, 0x99, 0xE7, 0x17}};
const GUID EncoderChrominanceTable = {0xF2E455DC, 0x09B3, 0x4316, {0x82, 0x60, 0x67, 0x6A, 0xDA, 0x32, 0x48, 0x1C}};
const GUID EncoderSaveFlag = {0x292266FC, 0xAC40, 0x47BF, {0x8C, 0xFC, 0xA8, 0x5B, 0x89, 0xA6, 0x55, 0xDE}};

#define LUMIVO_CODEC_CLSID(name, d1) \
  const CLSID name = {d1, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
// The identifiers differ only in their first field. Formats with an encoder use one CLSID for
// saving and in the decoder list too.
LUMIVO_CODEC_CLSID(EncoderClsidBMP, 0x557CF400)
LUMIVO_CODEC_CLSID(EncoderClsidJPEG, 0x557CF401)
LUMIVO_CODEC_CLSID(EncoderClsidGIF, 0x557CF402)
LUMIVO_CODEC_CLSID(DecoderClsidEMF, 0x557CF403)
LUMIVO_CODEC_CLSID(DecoderClsidWMF, 0x557CF404)
LUMIVO_CODEC_CLSID(EncoderClsidTIFF, 0x557CF405)
LUMIVO_CODEC_CLSID(EncoderClsidPNG, 0x557CF406)
LUMIVO_CODEC_CLSID(DecoderClsidICO, 0x557CF407)
#undef LUMIVO_CODEC_CLSID

// ---- Start-up -----------------------------------------------------------------------

GpStatus GdiplusStartup(std::uintptr_t* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output) {
  return Guarded([&] {
    if (!token || !input) return InvalidParameter;
    // Interface versions 1 to 3 are accepted, and nothing below depends on which one was asked
    // for.
    if (input->GdiplusVersion < 1 || input->GdiplusVersion > 3) return UnsupportedGdiplusVersion;
    // Tokens are counted up from 1, so the first one handed out is not zero.
    static std::uintptr_t next = 0;
    *token = ++next;
    if (output) *output = GdiplusStartupOutput{};
    return Ok;
  });
}

// Startup sets up nothing but the token, so there is nothing to release.
void GdiplusShutdown(std::uintptr_t) {}

namespace gdip {

// ---- Storage ------------------------------------------------------------------------

static cairo_format_t SurfaceFormat(Storage s) { return s == Storage::Rgb ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32; }

// Decodes the active frame on first need. On failure the image is left undecoded with its old
// resolution, so a later call tries again.
GpStatus EnsureDecoded(GpImage* image) {
  if (image->decoded) return Ok;
  if (!image->source) return GenericError;
  Pixels px;
  // The decoder may change the resolution. It works on copies, which are stored only once the
  // decode has succeeded.
  float dx = image->dpiX, dy = image->dpiY;
  const TDecodeBackstopScope read(PixelsOf(*image));
  GpStatus st = image->source->Decode(image->activeFrame, px, dx, dy);
  NoteFileRead(image->file, image->fileIdentity, st, true);
  if (st != Ok) return st;
  image->dpiX = dx;
  image->dpiY = dy;
  SetPixels(image, std::move(px));
  return Ok;
}

// Makes the given pixels the image's sole content. The surface is marked stale but kept, so that
// EnsureSurface can refill it if size and format still fit. The reduced picture is dropped, as it
// may not match the new pixels, and pointers to it end here.
void SetPixels(GpImage* image, Pixels&& pixels) {
  image->pixels = std::move(pixels);
  image->width = image->pixels.width;
  image->height = image->pixels.height;
  image->pixelsValid = true;
  image->surfaceValid = false;
  image->decoded = true;
  image->reduced.reset();
}

// Brings the pixels up to date, decoding first if needed. When just the surface is current, for
// example after drawing on it, its rows are converted back to the storage's own layout.
GpStatus EnsurePixels(GpImage* image) {
  GpStatus st = EnsureDecoded(image);
  if (st != Ok) return st;
  if (image->pixelsValid) return Ok;
  // Neither copy is current, so there is nothing to restore the pixels from.
  if (!image->surface || !image->surfaceValid) return GenericError;
  // Cairo has to finish pending drawing before its memory is read directly.
  cairo_surface_flush(image->surface.get());
  Pixels& px = image->pixels;
  const unsigned char* data = cairo_image_surface_get_data(image->surface.get());
  int stride = cairo_image_surface_get_stride(image->surface.get());
  std::vector<std::uint32_t> row(px.width);
  for (int y = 0; y < px.height; ++y) {
    const std::uint32_t* s = reinterpret_cast<const std::uint32_t*>(data + static_cast<size_t>(y) * stride);
    switch (px.storage) {
      case Storage::Pargb:
        std::memcpy(px.Row(y), s, static_cast<size_t>(px.width) * 4);
        break;
      case Storage::Rgb: {
        std::uint32_t* d = px.Row(y);
        // The top byte of an RGB24 pixel is undefined in cairo, so alpha is set to opaque here.
        for (int x = 0; x < px.width; ++x) d[x] = s[x] | 0xFF000000u;
        break;
      }
      default:
        // Straight ARGB and indexed storage need unpremultiplied colours. The way there and back
        // is not exact at low alpha, and a fully transparent pixel has lost its colour.
        // WriteArgbRow then fits the row to the storage.
        for (int x = 0; x < px.width; ++x) row[x] = Unpremultiply(s[x]);
        WriteArgbRow(px, y, 0, px.width, row.data());
        break;
    }
  }
  // The surface stays valid as well: after this both copies hold the same picture.
  image->pixelsValid = true;
  return Ok;
}

// Brings the cairo surface up to date from the pixels, creating it if there is none or if the old
// one has the wrong size or format. On success the surface is ready to be drawn from.
GpStatus EnsureSurface(GpImage* image) {
  GpStatus st = EnsureDecoded(image);
  if (st != Ok) return st;
  Pixels& px = image->pixels;
  if (px.width <= 0 || px.height <= 0) return InvalidParameter;
  cairo_format_t fmt = SurfaceFormat(px.storage);
  if (image->surface &&
      (cairo_image_surface_get_width(image->surface.get()) != px.width ||
       cairo_image_surface_get_height(image->surface.get()) != px.height ||
       cairo_image_surface_get_format(image->surface.get()) != fmt)) {
    // If the surface held the only current content, dropping it would lose that content, so it is
    // brought into the pixels first.
    if (!image->pixelsValid) {
      st = EnsurePixels(image);
      if (st != Ok) return st;
    }
    image->surface.reset();
    image->surfaceValid = false;
  }
  if (image->surface && image->surfaceValid) return Ok;
  if (!image->surface) {
    image->surface.reset(cairo_image_surface_create(fmt, px.width, px.height));
    if (cairo_surface_status(image->surface.get()) != CAIRO_STATUS_SUCCESS) {
      // On failure cairo returns an error object, not null. It is dropped so that the next call
      // does not take it for a usable surface.
      image->surface.reset();
      return OutOfMemory;
    }
  }
  // Cairo needs a flush before its memory is written from outside, and the matching mark_dirty
  // after the last row.
  cairo_surface_flush(image->surface.get());
  unsigned char* data = cairo_image_surface_get_data(image->surface.get());
  int stride = cairo_image_surface_get_stride(image->surface.get());
  std::vector<std::uint32_t> row(px.width);
  for (int y = 0; y < px.height; ++y) {
    std::uint32_t* d = reinterpret_cast<std::uint32_t*>(data + static_cast<size_t>(y) * stride);
    switch (px.storage) {
      case Storage::Pargb:
      case Storage::Rgb:
        // These two storages already have the surface's 32-bit layout, so rows are copied whole.
        // The row length comes from the width, as the surface's stride may be larger.
        std::memcpy(d, px.Row(y), static_cast<size_t>(px.width) * 4);
        break;
      case Storage::Argb: {
        const std::uint32_t* s = px.Row(y);
        for (int x = 0; x < px.width; ++x) d[x] = Premultiply(s[x]);
        break;
      }
      case Storage::Indexed:
        // The palette is resolved into straight ARGB first, since cairo has no matching indexed
        // format.
        ReadArgbRow(px, y, 0, px.width, row.data());
        for (int x = 0; x < px.width; ++x) d[x] = Premultiply(row[x]);
        break;
    }
  }
  cairo_surface_mark_dirty(image->surface.get());
  image->surfaceValid = true;
  return Ok;
}

// ---- Properties ---------------------------------------------------------------------

void SetProperty(std::vector<Property>& props, PROPID id, std::uint16_t type, const void* value, size_t length) {
  // The new value is complete before the list is touched. The caller may therefore pass bytes that
  // belong to the very property being replaced, and a failed allocation leaves the list as it was.
  Property p;
  p.id = id;
  p.type = type;
  p.value.assign(static_cast<const std::uint8_t*>(value), static_cast<const std::uint8_t*>(value) + length);
  // A property with the same id is replaced in its place, so setting one twice neither adds a
  // second entry nor changes the order.
  for (auto& q : props)
    if (q.id == id) {
      q = std::move(p);
      return;
    }
  props.push_back(std::move(p));
}

// The pointer leads into the vector, so adding or removing properties may make it invalid. Null
// means that the id is absent.
const Property* FindProperty(const std::vector<Property>& props, PROPID id) {
  for (auto& p : props)
    if (p.id == id) return &p;
  return nullptr;
}

// Returns the first value of the parameter with this GUID, or def if the list is null or has no
// such entry with a value.
std::int64_t ParamLong(const EncoderParameters* params, const GUID& guid, std::int64_t def) {
  if (!params) return def;
  for (std::uint32_t i = 0; i < params->Count; ++i) {
    const EncoderParameter& p = params->Parameter[i];
    // An entry that has the GUID but no value is passed over, and the search goes on.
    if (p.Guid == guid && p.NumberOfValues >= 1 && p.Value) {
      switch (p.Type) {
        case EncoderParameterValueTypeByte:
          return *static_cast<const std::uint8_t*>(p.Value);
        case EncoderParameterValueTypeShort:
          return *static_cast<const std::uint16_t*>(p.Value);
        case EncoderParameterValueTypeLong:
        case EncoderParameterValueTypeLongRange:
          // A Long is 32 bits wide in these parameters whatever the platform's own long is, hence
          // the fixed-width read. Of a range this takes the lower bound, which comes first.
          return *static_cast<const std::uint32_t*>(p.Value);
        default:
          // A type that is not handled ends the search with the default, even if a later entry has
          // the same GUID.
          return def;
      }
    }
  }
  return def;
}

// ---- Format detection -----------------------------------------------------------------

Format Sniff(const std::uint8_t* d, size_t n) {
  // Each signature is compared only when enough bytes are present, so short or empty data falls
  // through to Unknown without being read past its end.
  if (n >= 2 && d[0] == 'B' && d[1] == 'M') return Format::Bmp;
  if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return Format::Jpeg;
  if (n >= 8 && std::memcmp(d, "\x89PNG\r\n\x1A\n", 8) == 0) return Format::Png;
  if (n >= 6 && (std::memcmp(d, "GIF87a", 6) == 0 || std::memcmp(d, "GIF89a", 6) == 0)) return Format::Gif;
  if (n >= 4 && (std::memcmp(d, "II*\0", 4) == 0 || std::memcmp(d, "MM\0*", 4) == 0)) return Format::Tiff;
  // The header is a zero word, a type of 1 for icons or 2 for cursors, and a count of pictures. A
  // count of zero is refused, which keeps runs of mostly zero bytes from passing as icons.
  if (n >= 6 && d[0] == 0 && d[1] == 0 && (d[2] == 1 || d[2] == 2) && d[3] == 0 && (d[4] | d[5]) != 0)
    return Format::Icon;
  // Read as a little-endian number, these are the four bytes D7 CD C6 9A that the codec table
  // lists for WMF.
  if (n >= 4 && Le32(d) == 0x9AC6CDD7u) return Format::Wmf;
  // A metafile without that leading key is known by its plain header: type 1 or 2, a header size
  // of 9 words, and version 0x300 or 0x100.
  if (n >= 6 && (Le16(d) == 1 || Le16(d) == 2) && Le16(d + 2) == 9 && (Le16(d + 4) == 0x300 || Le16(d + 4) == 0x100))
    return Format::Wmf;
  // The first four bytes alone are too weak a sign, so the mark at offset 40 must match too. Its
  // bytes in memory are 20 45 4D 46, a space followed by EMF.
  if (n >= 44 && Le32(d) == 1 && Le32(d + 40) == 0x464D4520u) return Format::Emf;
  return Format::Unknown;
}

// ---- Picture size limit -----------------------------------------------------------

namespace {
// Counted in pixels and shared by all threads. Relaxed access is enough because no other data
// depends on when a change becomes visible.
std::atomic<std::uint64_t> pictureSizeLimit{DefaultPictureSizeLimit};
}  // namespace

namespace {
GpStatus CheckSize(std::int64_t width, std::int64_t height, std::uint64_t limit) {
  if (width <= 0 || height <= 0) return Ok;  // the decoder refuses these itself
  // Dividing the limit avoids an overflow in width * height and gives the same answer. With limit
  // 100 and height 30 the quotient is 3: width 3 passes with 90 pixels, and width 4 fails with
  // 120.
  if (static_cast<std::uint64_t>(width) > limit / static_cast<std::uint64_t>(height)) return OutOfMemory;
  return Ok;
}
}  // namespace

GpStatus CheckPictureSize(std::int64_t width, std::int64_t height) {
  return CheckSize(width, height, pictureSizeLimit.load(std::memory_order_relaxed));
}

// Pictures that are only decoded reduced may be ReducedSizeFactor times larger than the limit
// allows otherwise.
GpStatus CheckReducedSize(std::int64_t width, std::int64_t height) {
  const std::uint64_t limit = pictureSizeLimit.load(std::memory_order_relaxed);
  // The product stops at the largest 64-bit value; if it wrapped round, a huge limit would turn
  // into a small one.
  return CheckSize(width, height, limit > UINT64_MAX / ReducedSizeFactor ? UINT64_MAX : limit * ReducedSizeFactor);
}

// The pixel limit as bytes at 4 bytes a pixel, so 1000 pixels give 4000. It stops at the largest
// value instead of wrapping.
std::uint64_t PictureByteLimit() {
  const std::uint64_t limit = pictureSizeLimit.load(std::memory_order_relaxed);
  return limit > UINT64_MAX / 4 ? UINT64_MAX : limit * 4;
}

}  // namespace gdip

// ---- Loading --------------------------------------------------------------------------

namespace {

// Maps the causes a caller can act on to their own status; anything else becomes Win32Error.
GpStatus StatusFromErrno(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
      return FileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return AccessDenied;
    case ENOMEM:
      return OutOfMemory;
    default:
      return Win32Error;
  }
}

GpStatus ReadWholeFile(const char16_t* name, Bytes& out, TFileIdentity& identity) {
  std::string path = UTF8Encode(std::u16string_view(name));
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return StatusFromErrno(errno);
  // The identity comes from the open file, not from its name, so it describes the file whose bytes
  // are read even if the name is given to another one meanwhile.
  identity = FileIdentityOf(fileno(f));
  std::fseek(f, 0, SEEK_END);
  long size = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  if (size < 0) {
    // errno is kept because fclose may overwrite it.
    int err = errno;
    std::fclose(f);
    return StatusFromErrno(err);
  }
  // The guard turns a failed allocation into a status here, so that the file can be closed before
  // returning.
  if (GpStatus st = Guarded([&] {
        out.resize(static_cast<size_t>(size));
        return Ok;
      });
      st != Ok) {
    std::fclose(f);
    return st;
  }
  // An empty file is read as empty bytes with Ok; it is Sniff that later finds no format in it.
  size_t got = size ? std::fread(out.data(), 1, out.size(), f) : 0;
  int err = std::ferror(f) ? errno : 0;
  std::fclose(f);
  // Fewer bytes than the measured size is a failure even without a read error, as when the file
  // shrinks in between.
  if (got != out.size()) return err ? StatusFromErrno(err) : Win32Error;
  return Ok;
}

GpStatus WriteWholeFile(const char16_t* name, const Bytes& data) {
  std::string path = UTF8Encode(std::u16string_view(name));
  // Opening for writing empties an existing file at once, so a later failure leaves it incomplete.
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return StatusFromErrno(errno);
  size_t put = data.empty() ? 0 : std::fwrite(data.data(), 1, data.size(), f);
  int err = put != data.size() ? errno : 0;
  // Buffered bytes may reach the disk only on closing, so a full disk can show up here first. An
  // error from the write itself is kept in preference.
  if (std::fclose(f) != 0 && !err) err = errno ? errno : EIO;
  // EIO stands in when a write fell short without setting errno, so a failure is not looked up as
  // error zero.
  if (put != data.size() || err) return StatusFromErrno(err ? err : EIO);
  return Ok;
}

GpStatus Decode(const SharedBytes& data, size_t offset, LoadedImage& out) {
  const std::uint8_t* d = data->data() + offset;
  // The offset must not be beyond the end of the data, as the unsigned difference would wrap to a
  // huge length.
  size_t n = data->size() - offset;
  // A load reads the header and the metadata, and decodes some formats.
  const TDecodeBackstopScope read;
  // The content alone decides the format; a file's extension is not looked at. The loaders get the
  // shared buffer itself instead of a bare pointer, so one can keep it alive for a later decode.
  switch (Sniff(d, n)) {
    case Format::Bmp: return LoadBmp(data, offset, out);
    case Format::Jpeg: return LoadJpeg(data, offset, out);
    case Format::Png: return LoadPng(data, offset, out);
    case Format::Gif: return LoadGif(data, offset, out);
    case Format::Tiff: return LoadTiff(data, offset, out);
    case Format::Icon: return LoadIcon(data, offset, out);
    case Format::Wmf:
    case Format::Emf: return LoadMetafile(data, offset, out);
    default: return UnknownImageFormat;
  }
}

// Moves the loader's result into a new image that the caller owns, which leaves li without its
// properties, source and pixels.
GpImage* MakeImage(LoadedImage& li) {
  auto* img = new GpImage;
  img->type = li.type;
  img->rawFormat = li.rawFormat;
  img->format = li.format;
  img->flags = li.flags;
  img->dpiX = li.dpiX;
  img->dpiY = li.dpiY;
  img->width = li.width;
  img->height = li.height;
  img->props = std::move(li.props);
  img->frameDimension = li.frameDimension;
  img->frameCount = li.frameCount;
  img->source = std::move(li.source);
  // Decoded pixels set the image's width and height once more from their own size. Otherwise the
  // loader's size stands, and the source must supply the pixels later.
  if (li.decoded) {
    SetPixels(img, std::move(li.pixels));
  } else {
    img->decoded = false;
    img->pixelsValid = false;
  }
  return img;
}

GpStatus LoadFromBytes(const SharedBytes& data, size_t offset, GpImage** image, size_t* consumed,
                       bool reducedOnly = false) {
  LoadedImage li;
  li.reducedOnly = reducedOnly;
  GpStatus st = Decode(data, offset, li);
  if (st != Ok) return st;
  if (li.frameDimension == GUID{}) li.frameDimension = FrameDimensionPage;
  // A loader that does not report its length leaves zero, and the rest of the data then counts as
  // used: 500 bytes from offset 0 give 500.
  if (consumed) *consumed = li.consumed ? li.consumed : data->size() - offset;
  *image = MakeImage(li);
  return Ok;
}

// Reads the whole file and closes it before decoding. On success the image remembers its name and
// identity, which later decodes pass to NoteFileRead.
GpStatus LoadFromFile(const char16_t* filename, GpImage** image, bool reducedOnly = false) {
  if (!filename || !image) return InvalidParameter;
  *image = nullptr;
  auto bytes = std::make_shared<Bytes>();
  TFileIdentity identity;
  GpStatus st = ReadWholeFile(filename, *bytes, identity);
  if (st != Ok) return st;
  st = LoadFromBytes(bytes, 0, image, nullptr, reducedOnly);
  if (st == Ok) {
    (*image)->file = filename;
    (*image)->fileIdentity = identity;
  }
  // Reached whether or not the bytes could be decoded, but not when the file could not be read.
  // The status is tested first because the image pointer is still null after a failed load.
  NoteFileRead(filename, identity, st, st == Ok && (*image)->decoded);
  return st;
}

GpStatus LoadFromStream(TStream* stream, GpImage** image) {
  if (!stream || !image) return InvalidParameter;
  *image = nullptr;
  auto bytes = std::make_shared<Bytes>();
  Int64 start = 0;
  try {
    // The picture starts at the stream's current position, so one embedded in a larger stream can
    // be loaded.
    start = stream->Position();
    Int64 size = stream->Size();
    Int64 left = size > start ? size - start : 0;
    bytes->resize(static_cast<size_t>(left));
    Int64 done = 0;
    while (done < left) {
      Int64 chunk = left - done;
      // Read takes its count as an Integer, so large streams are read in pieces of at most 1 GiB;
      // 2.5 GiB takes at least three reads.
      if (chunk > (1 << 30)) chunk = 1 << 30;
      Integer got = stream->Read(bytes->data() + done, static_cast<Integer>(chunk));
      // A stream that ends early is not an error here. The buffer is cut to what arrived, and the
      // decoder judges whether that is enough.
      if (got <= 0) break;
      done += got;
    }
    bytes->resize(static_cast<size_t>(done));
  } catch (const std::bad_alloc&) {
    return OutOfMemory;
  } catch (...) {
    return Win32Error;  // the stream's own failure
  }
  size_t consumed = 0;
  // Guarded separately so that the stream's position is still set after a failed decode.
  const GpStatus st = Guarded([&] { return LoadFromBytes(bytes, 0, image, &consumed); });
  try {
    // On success the stream stands just after the picture, on failure back where it began: from
    // position 100, a picture of 500 bytes leaves it at 600. If the stream cannot seek, the result
    // of the load stands all the same.
    stream->SetPosition(start + static_cast<Int64>(st == Ok ? consumed : 0));
  } catch (...) {
  }
  return st;
}

}  // namespace

void GdipSetPictureSizeLimit(std::uint64_t pixels) {
  // Zero brings back the default limit.
  gdip::pictureSizeLimit.store(pixels ? pixels : DefaultPictureSizeLimit, std::memory_order_relaxed);
}
std::uint64_t GdipGetPictureSizeLimit() { return gdip::pictureSizeLimit.load(std::memory_order_relaxed); }

GpStatus GdipLoadImageFromFile(const char16_t* filename, GpImage** image) {
  return Guarded([&] { return LoadFromFile(filename, image); });
}
GpStatus GdipLoadImageFromFileForThumbnail(const char16_t* filename, GpImage** image) {
  return Guarded([&] {
    // The flag reaches the loader as reducedOnly; apart from that the load is the ordinary one.
    return LoadFromFile(filename, image, true);
  });
}
GpStatus GdipLoadImageFromFileICM(const char16_t* filename, GpImage** image) {
  // Does exactly what GdipLoadImageFromFile does; no colour management is added.
  return Guarded([&] { return LoadFromFile(filename, image); });
}
GpStatus GdipLoadImageFromStream(TStream* stream, GpImage** image) {
  return Guarded([&] { return LoadFromStream(stream, image); });
}
GpStatus GdipLoadImageFromStreamICM(TStream* stream, GpImage** image) {
  return Guarded([&] { return LoadFromStream(stream, image); });
}

// A bitmap is made from the file whatever its kind; a metafile becomes a
// bitmap of its (blank) rendering.
static GpStatus AsBitmap(GpStatus st, GpImage** image) {
  if (st != Ok || !*image) return st;
  // Only the description changes here, while the source and any pixels stay. The new type matters
  // for drawing, because DrawImageCore returns early for metafiles.
  if ((*image)->type == ImageTypeMetafile) {
    (*image)->type = ImageTypeBitmap;
    (*image)->format = PixelFormat32bppARGB;
    (*image)->flags &= ~(ImageFlagsScalable);
  }
  return Ok;
}

GpStatus GdipCreateBitmapFromFile(const char16_t* filename, GpBitmap** bitmap) {
  return Guarded([&] {
    return AsBitmap(LoadFromFile(filename, bitmap), bitmap);
  });
}
GpStatus GdipCreateBitmapFromFileICM(const char16_t* filename, GpBitmap** bitmap) {
  return Guarded([&] {
    return AsBitmap(LoadFromFile(filename, bitmap), bitmap);
  });
}
GpStatus GdipCreateBitmapFromStream(TStream* stream, GpBitmap** bitmap) {
  return Guarded([&] {
    return AsBitmap(LoadFromStream(stream, bitmap), bitmap);
  });
}
GpStatus GdipCreateBitmapFromStreamICM(TStream* stream, GpBitmap** bitmap) {
  return Guarded([&] {
    return AsBitmap(LoadFromStream(stream, bitmap), bitmap);
  });
}

GpStatus GdipCloneImage(GpImage* image, GpImage** cloneImage) {
  return Guarded([&] {
    if (!image || !cloneImage) return InvalidParameter;
    if (image->lock.active) return WrongState;
    // The clone gets no surface, so whatever was drawn only there has to reach the pixels first.
    // An undecoded image stays undecoded.
    if (image->decoded) {
      GpStatus st = EnsurePixels(image);
      if (st != Ok) return st;
    }
    // Held by a unique_ptr until complete, so a failure on the way frees it and leaves the
    // caller's pointer untouched.
    auto c = std::make_unique<GpImage>();
    c->type = image->type;
    c->rawFormat = image->rawFormat;
    c->format = image->format;
    c->flags = image->flags;
    c->dpiX = image->dpiX;
    c->dpiY = image->dpiY;
    c->width = image->width;
    c->height = image->height;
    // Both images share one source, and each decodes its own pixels from it when needed. The
    // active frame is copied below so that the clone decodes the same one.
    c->source = image->source;
    c->frameDimension = image->frameDimension;
    c->frameCount = image->frameCount;
    c->activeFrame = image->activeFrame;
    c->props = image->props;
    c->decoded = image->decoded;
    if (image->decoded) {
      c->pixels = image->pixels;
      c->pixelsValid = true;
    }
    *cloneImage = c.release();
    return Ok;
  });
}

GpStatus GdipDisposeImage(GpImage* image) {
  return Guarded([&] {
    if (!image) return InvalidParameter;
    delete image;
    return Ok;
  });
}

// ---- Codec table ------------------------------------------------------------------------

namespace {

using Encoder = GpStatus (*)(const EncodeInput&, const EncoderParameters*, Bytes&);

const std::uint8_t kSigBmp[] = {'B', 'M'};
const std::uint8_t kSigJpeg[] = {0xFF, 0xD8};
// Two signatures of 6 bytes stand end to end; the codec table gives their number and length.
const std::uint8_t kSigGif[] = {'G', 'I', 'F', '8', '9', 'a', 'G', 'I', 'F', '8', '7', 'a'};
const std::uint8_t kSigTiff[] = {'I', 'I', 0x2A, 0x00, 'M', 'M', 0x00, 0x2A};
const std::uint8_t kSigPng[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
const std::uint8_t kSigIco[] = {0x00, 0x00, 0x01, 0x00};
const std::uint8_t kSigWmf[] = {0xD7, 0xCD, 0xC6, 0x9A};
const std::uint8_t kSigEmf[] = {0x01, 0x00, 0x00, 0x00};
// The masks are as long as the signatures they go with. With each bit set, the bytes have to match
// in full.
const std::uint8_t kMask2[] = {0xFF, 0xFF};
const std::uint8_t kMask4[] = {0xFF, 0xFF, 0xFF, 0xFF};
const std::uint8_t kMask8[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
const std::uint8_t kMask12[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

constexpr std::uint32_t kCodecFlags = ImageCodecFlagsBuiltin | ImageCodecFlagsSupportBitmap;

// Joins a codec's public description with its encoder. A null encoder keeps the codec out of the
// encoder list and also out of saving.
struct Codec {
  ImageCodecInfo info;
  Encoder encode;  // nil: decoder only
};

// The three numbers after the flags are the version, the count of signatures and the length of
// each. Count times length must equal the size of the signature and mask arrays: for GIF, 2 * 6 =
// 12.
const Codec kCodecs[] = {
    {{EncoderClsidBMP, ImageFormatBMP, u"Built-in BMP Codec", nullptr, u"BMP", u"*.BMP;*.DIB;*.RLE",
      u"image/bmp", kCodecFlags | ImageCodecFlagsEncoder | ImageCodecFlagsDecoder, 1, 1, 2, kSigBmp, kMask2},
     SaveBmp},
    {{EncoderClsidJPEG, ImageFormatJPEG, u"Built-in JPEG Codec", nullptr, u"JPEG", u"*.JPG;*.JPEG;*.JPE;*.JFIF",
      u"image/jpeg", kCodecFlags | ImageCodecFlagsEncoder | ImageCodecFlagsDecoder, 1, 1, 2, kSigJpeg, kMask2},
     SaveJpeg},
    {{EncoderClsidGIF, ImageFormatGIF, u"Built-in GIF Codec", nullptr, u"GIF", u"*.GIF", u"image/gif",
      kCodecFlags | ImageCodecFlagsEncoder | ImageCodecFlagsDecoder, 1, 2, 6, kSigGif, kMask12},
     SaveGif},
    {{EncoderClsidTIFF, ImageFormatTIFF, u"Built-in TIFF Codec", nullptr, u"TIFF", u"*.TIF;*.TIFF", u"image/tiff",
      kCodecFlags | ImageCodecFlagsEncoder | ImageCodecFlagsDecoder, 1, 2, 4, kSigTiff, kMask8},
     SaveTiff},
    {{EncoderClsidPNG, ImageFormatPNG, u"Built-in PNG Codec", nullptr, u"PNG", u"*.PNG", u"image/png",
      kCodecFlags | ImageCodecFlagsEncoder | ImageCodecFlagsDecoder, 1, 1, 8, kSigPng, kMask8},
     SavePng},
    {{DecoderClsidEMF, ImageFormatEMF, u"Built-in EMF Codec", nullptr, u"EMF", u"*.EMF", u"image/x-emf",
      ImageCodecFlagsBuiltin | ImageCodecFlagsSupportVector | ImageCodecFlagsDecoder, 1, 1, 4, kSigEmf, kMask4},
     nullptr},
    {{DecoderClsidWMF, ImageFormatWMF, u"Built-in WMF Codec", nullptr, u"WMF", u"*.WMF", u"image/x-wmf",
      ImageCodecFlagsBuiltin | ImageCodecFlagsSupportVector | ImageCodecFlagsDecoder, 1, 1, 4, kSigWmf, kMask4},
     nullptr},
    {{DecoderClsidICO, ImageFormatIcon, u"Built-in ICO Codec", nullptr, u"ICO", u"*.ICO", u"image/x-icon",
      kCodecFlags | ImageCodecFlagsDecoder, 1, 1, 4, kSigIco, kMask4},
     nullptr},
};

// Gives the count and the buffer size that CopyCodecs will ask for. As the table stands, that is 5
// encoders, or 8 entries when decoders are asked for. The size covers the structures alone, not
// the strings they point to.
GpStatus ListCodecs(bool encoders, std::uint32_t* num, std::uint32_t* size) {
  if (!num || !size) return InvalidParameter;
  std::uint32_t n = 0;
  for (const auto& c : kCodecs)
    if (!encoders || c.encode) ++n;
  *num = n;
  *size = n * static_cast<std::uint32_t>(sizeof(ImageCodecInfo));
  return Ok;
}

GpStatus CopyCodecs(bool encoders, std::uint32_t num, std::uint32_t size, ImageCodecInfo* out) {
  std::uint32_t n = 0, bytes = 0;
  ListCodecs(encoders, &n, &bytes);
  // The count must be exactly the one ListCodecs gave, whereas a larger buffer is accepted.
  if (!out || num != n || size < bytes) return InvalidParameter;
  std::uint32_t i = 0;
  // The entries are copied with their pointers, so names, signatures and masks still belong to the
  // static table and must not be freed by the caller.
  for (const auto& c : kCodecs)
    if (!encoders || c.encode) out[i++] = c.info;
  return Ok;
}

GpStatus Encode(GpImage* image, const CLSID* clsid, const EncoderParameters* params, Bytes& out) {
  if (!image || !clsid) return InvalidParameter;
  if (image->lock.active) return WrongState;
  const Codec* codec = nullptr;
  // Codecs without an encoder are skipped, so the CLSID of a decoder-only format such as ICO ends
  // in UnknownImageFormat.
  for (const auto& c : kCodecs)
    if (c.encode && c.info.Clsid == *clsid) codec = &c;
  if (!codec) return UnknownImageFormat;
  // Decodes an image not decoded so far and brings in what was drawn on its surface, so the
  // encoder sees the current picture.
  GpStatus st = EnsurePixels(image);
  if (st != Ok) return st;
  EncodeInput in{image->pixels, image->format, image->dpiX, image->dpiY, image->props};
  return codec->encode(in, params, out);
}

}  // namespace

GpStatus GdipGetImageEncodersSize(std::uint32_t* numEncoders, std::uint32_t* size) {
  return Guarded([&] {
    return ListCodecs(true, numEncoders, size);
  });
}
GpStatus GdipGetImageEncoders(std::uint32_t numEncoders, std::uint32_t size, ImageCodecInfo* encoders) {
  return Guarded([&] {
    return CopyCodecs(true, numEncoders, size, encoders);
  });
}
GpStatus GdipGetImageDecodersSize(std::uint32_t* numDecoders, std::uint32_t* size) {
  return Guarded([&] {
    return ListCodecs(false, numDecoders, size);
  });
}
GpStatus GdipGetImageDecoders(std::uint32_t numDecoders, std::uint32_t size, ImageCodecInfo* decoders) {
  return Guarded([&] {
    return CopyCodecs(false, numDecoders, size, decoders);
  });
}

GpStatus GdipSaveImageToFile(GpImage* image, const char16_t* filename, const CLSID* clsidEncoder,
                             const EncoderParameters* encoderParams) {
  return Guarded([&] {
    if (!filename) return InvalidParameter;
    Bytes out;
    // Encoding is finished before the file is opened, so an unknown codec or a failed encode
    // leaves an existing file as it was.
    GpStatus st = Encode(image, clsidEncoder, encoderParams, out);
    if (st != Ok) return st;
    return WriteWholeFile(filename, out);
  });
}

GpStatus GdipSaveImageToStream(GpImage* image, TStream* stream, const CLSID* clsidEncoder,
                               const EncoderParameters* encoderParams) {
  return Guarded([&] {
    if (!stream) return InvalidParameter;
    Bytes out;
    GpStatus st = Encode(image, clsidEncoder, encoderParams, out);
    if (st != Ok) return st;
    try {
      size_t done = 0;
      while (done < out.size()) {
        // WriteBuffer counts in an Integer, so the data goes out in pieces of at most 1 GiB.
        size_t chunk = std::min<size_t>(out.size() - done, 1u << 30);
        stream->WriteBuffer(out.data() + done, static_cast<Integer>(chunk));
        done += chunk;
      }
    } catch (...) {
      // Pieces written before the failure stay in the stream; its position is not put back.
      return Win32Error;
    }
    return Ok;
  });
}
