// Images and bitmaps: loading, saving, storage, frames, properties, palettes,
// thumbnails and direct pixel access.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/gdiplus/GdiPlusInternal.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"

using namespace gdip;

// ---- Well-known GUIDs (the values GDI+ publishes) -----------------------------------
#define LUMIVO_IMAGE_FORMAT(name, d1) \
  const GUID name = {d1, 0x0728, 0x11D3, {0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
// These formats share the tail written in the macro and differ only in the first field.
// Comparisons in this code use the whole GUID, so a new format needs its own first field.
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
// Also the dimension given to new bitmaps and thumbnails, and the fallback in LoadFromBytes for a
// loader that sets none.
const GUID FrameDimensionPage = {0x7462DC86, 0x6180, 0x4C7E, {0x8E, 0x3F, 0xEE, 0x73, 0x33, 0xA7, 0xA4, 0x83}};

// Keys for encoder parameters. ParamLong finds a setting by comparing the whole GUID with the one
// in the caller's list, so a changed byte here would make callers' settings be passed over without
// an error.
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
// One CLSID stands for both directions of a codec: the table entries that can save also carry the
// decoder flag. The names starting with Decoder belong to entries that have no save function.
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
  // output may be null, but the token and the input may not. The version is checked before a token
  // is handed out, so a refused call leaves *token as it was.
  if (!token || !input) return InvalidParameter;
  if (input->GdiplusVersion < 1 || input->GdiplusVersion > 3) return UnsupportedGdiplusVersion;
  // Tokens count up from 1, so the first caller gets 1 and the second gets 2. No other state hangs
  // on the token, which is why GdiplusShutdown has nothing to look up or release.
  static std::uintptr_t next = 0;
  *token = ++next;
  if (output) *output = GdiplusStartupOutput{};
  return Ok;
}

void GdiplusShutdown(std::uintptr_t) {}

namespace gdip {

// ---- Storage ------------------------------------------------------------------------

static cairo_format_t SurfaceFormat(Storage s) { return s == Storage::Rgb ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32; }

// Decoding is put off until pixels are first needed. The decoder works on local copies of the
// pixels and resolution, and the image is changed after success, so a failed decode leaves it
// undecoded and a later call can try again. An undecoded image without a source has nothing to
// read and gives GenericError.
GpStatus EnsureDecoded(GpImage* image) {
  if (image->decoded) return Ok;
  if (!image->source) return GenericError;
  Pixels px;
  // The resolution goes in with the present values, so a decoder that has nothing better to report
  // can leave them alone.
  float dx = image->dpiX, dy = image->dpiY;
  GpStatus st = image->source->Decode(image->activeFrame, px, dx, dy);
  if (st != Ok) return st;
  image->dpiX = dx;
  image->dpiY = dy;
  SetPixels(image, std::move(px));
  return Ok;
}

// Installs a new set of pixels as the current truth. The width and height are taken from the
// pixels, replacing what the file header may have said. The surface is marked stale but not freed,
// so EnsureSurface can fill it again if its shape still fits.
void SetPixels(GpImage* image, Pixels&& pixels) {
  image->pixels = std::move(pixels);
  image->width = image->pixels.width;
  image->height = image->pixels.height;
  image->pixelsValid = true;
  image->surfaceValid = false;
  image->decoded = true;
}

// Makes the pixel array current. An image can hold its picture twice, as pixels and as a Cairo
// surface, with pixelsValid and surfaceValid saying which copy is up to date. If just the surface
// is current, its rows are converted back here. Afterwards both copies are valid, so code that
// then changes one must see that the other is marked stale.
GpStatus EnsurePixels(GpImage* image) {
  GpStatus st = EnsureDecoded(image);
  if (st != Ok) return st;
  if (image->pixelsValid) return Ok;
  // With neither copy current there is no picture to give back, which is an error and not an empty
  // result.
  if (!image->surface || !image->surfaceValid) return GenericError;
  // Cairo may hold drawing that has not reached memory yet. It must be flushed before the bytes
  // are read directly, or the latest strokes could be missing.
  cairo_surface_flush(image->surface.get());
  Pixels& px = image->pixels;
  const unsigned char* data = cairo_image_surface_get_data(image->surface.get());
  int stride = cairo_image_surface_get_stride(image->surface.get());
  std::vector<std::uint32_t> row(px.width);
  for (int y = 0; y < px.height; ++y) {
    // Cairo chooses its own row length, so rows are found by the surface's stride in bytes and not
    // by width * 4.
    const std::uint32_t* s = reinterpret_cast<const std::uint32_t*>(data + static_cast<size_t>(y) * stride);
    switch (px.storage) {
      case Storage::Pargb:
        std::memcpy(px.Row(y), s, static_cast<size_t>(px.width) * 4);
        break;
      case Storage::Rgb: {
        std::uint32_t* d = px.Row(y);
        // Cairo leaves the top byte of an RGB24 pixel undefined. It is forced to 0xFF so that the
        // stored value reads as an opaque colour.
        for (int x = 0; x < px.width; ++x) d[x] = s[x] | 0xFF000000u;
        break;
      }
      default:
        // The surface holds premultiplied colour while these storages do not, so each row is
        // converted first and WriteArgbRow then puts it into the storage's own form. Colours with
        // low alpha lose precision on this way back, since premultiplying has already rounded
        // them.
        for (int x = 0; x < px.width; ++x) row[x] = Unpremultiply(s[x]);
        WriteArgbRow(px, y, 0, px.width, row.data());
        break;
    }
  }
  image->pixelsValid = true;
  return Ok;
}

// The counterpart of EnsurePixels: makes the Cairo surface current, creating it when needed and
// filling it from the pixels. A surface of the right size and format is used again. On success
// both copies are valid.
GpStatus EnsureSurface(GpImage* image) {
  GpStatus st = EnsureDecoded(image);
  if (st != Ok) return st;
  Pixels& px = image->pixels;
  if (px.width <= 0 || px.height <= 0) return InvalidParameter;
  cairo_format_t fmt = SurfaceFormat(px.storage);
  // The surface can stop fitting when the pixels change shape, for instance when a 300x200 image
  // is rotated to 200x300. It is then dropped and made anew below.
  if (image->surface &&
      (cairo_image_surface_get_width(image->surface.get()) != px.width ||
       cairo_image_surface_get_height(image->surface.get()) != px.height ||
       cairo_image_surface_get_format(image->surface.get()) != fmt)) {
    // If the surface holds the newest picture, that has to be fetched into the pixels before the
    // surface is destroyed.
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
    // Cairo reports a failed creation through the status of the returned surface and not through a
    // null pointer. Dropping the failed one lets a later call try again instead of finding it in
    // place.
    if (cairo_surface_status(image->surface.get()) != CAIRO_STATUS_SUCCESS) {
      image->surface.reset();
      return OutOfMemory;
    }
  }
  cairo_surface_flush(image->surface.get());
  unsigned char* data = cairo_image_surface_get_data(image->surface.get());
  int stride = cairo_image_surface_get_stride(image->surface.get());
  std::vector<std::uint32_t> row(px.width);
  for (int y = 0; y < px.height; ++y) {
    std::uint32_t* d = reinterpret_cast<std::uint32_t*>(data + static_cast<size_t>(y) * stride);
    // Pargb and Rgb words already have the layout Cairo expects and are copied whole; Cairo
    // ignores the top byte for RGB24. The other two need premultiplying: half-transparent red
    // 0x80FF0000 becomes 0x80800000. Indexed pixels first go through the palette by way of
    // ReadArgbRow.
    switch (px.storage) {
      case Storage::Pargb:
      case Storage::Rgb:
        std::memcpy(d, px.Row(y), static_cast<size_t>(px.width) * 4);
        break;
      case Storage::Argb: {
        const std::uint32_t* s = px.Row(y);
        for (int x = 0; x < px.width; ++x) d[x] = Premultiply(s[x]);
        break;
      }
      case Storage::Indexed:
        ReadArgbRow(px, y, 0, px.width, row.data());
        for (int x = 0; x < px.width; ++x) d[x] = Premultiply(row[x]);
        break;
    }
  }
  // Cairo has to be told that its memory was written from outside, or it may go on using data it
  // cached earlier. The valid flag is set after that, when the last row is in place.
  cairo_surface_mark_dirty(image->surface.get());
  image->surfaceValid = true;
  return Ok;
}

// ---- Properties ---------------------------------------------------------------------

void SetProperty(std::vector<Property>& props, PROPID id, std::uint16_t type, const void* value, size_t length) {
  Property p;
  p.id = id;
  p.type = type;
  p.value.assign(static_cast<const std::uint8_t*>(value), static_cast<const std::uint8_t*>(value) + length);
  for (auto& q : props)
    if (q.id == id) {
      q = std::move(p);
      return;
    }
  props.push_back(std::move(p));
}

// The result points into the vector. Adding or removing a property can move the elements, so the
// pointer must be used before the list changes again. Null means that the id is not there.
const Property* FindProperty(const std::vector<Property>& props, PROPID id) {
  for (auto& p : props)
    if (p.id == id) return &p;
  return nullptr;
}

// Reads one numeric encoder setting, or def when the list is null or has no usable entry. The
// first entry with the right GUID and at least one value decides. Just its first value is read,
// widened without sign: a byte 0xFF gives 255, and a range gives its first number.
std::int64_t ParamLong(const EncoderParameters* params, const GUID& guid, std::int64_t def) {
  if (!params) return def;
  for (std::uint32_t i = 0; i < params->Count; ++i) {
    const EncoderParameter& p = params->Parameter[i];
    if (p.Guid == guid && p.NumberOfValues >= 1 && p.Value) {
      switch (p.Type) {
        case EncoderParameterValueTypeByte:
          return *static_cast<const std::uint8_t*>(p.Value);
        case EncoderParameterValueTypeShort:
          return *static_cast<const std::uint16_t*>(p.Value);
        case EncoderParameterValueTypeLong:
        case EncoderParameterValueTypeLongRange:
          return *static_cast<const std::uint32_t*>(p.Value);
        // A matching entry of some other type ends the search with the default; later entries with
        // the same GUID are not tried.
        default:
          return def;
      }
    }
  }
  return def;
}

// ---- Format detection -----------------------------------------------------------------

Format Sniff(const std::uint8_t* d, size_t n) {
  if (n >= 2 && d[0] == 'B' && d[1] == 'M') return Format::Bmp;
  if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return Format::Jpeg;
  if (n >= 8 && std::memcmp(d, "\x89PNG\r\n\x1A\n", 8) == 0) return Format::Png;
  if (n >= 6 && (std::memcmp(d, "GIF87a", 6) == 0 || std::memcmp(d, "GIF89a", 6) == 0)) return Format::Gif;
  if (n >= 4 && (std::memcmp(d, "II*\0", 4) == 0 || std::memcmp(d, "MM\0*", 4) == 0)) return Format::Tiff;
  // An icon header has few fixed bytes, so more of it is checked: a zero word, type 1 or 2, and an
  // image count that is not zero. Without the count, a run of mostly zero bytes would pass more
  // easily.
  if (n >= 6 && d[0] == 0 && d[1] == 0 && (d[2] == 1 || d[2] == 2) && d[3] == 0 && (d[4] | d[5]) != 0)
    return Format::Icon;
  // Two kinds of WMF are accepted. The placeable kind starts with its own key. The plain kind has
  // no key and is known by its header: type 1 or 2, a header size of 9 words and version 0x300 or
  // 0x100.
  if (n >= 4 && Le32(d) == 0x9AC6CDD7u) return Format::Wmf;
  if (n >= 6 && (Le16(d) == 1 || Le16(d) == 2) && Le16(d + 2) == 9 && (Le16(d + 4) == 0x300 || Le16(d + 4) == 0x100))
    return Format::Wmf;
  // The leading record type 1 is too common a value to go by, so the signature 40 bytes into the
  // header must match as well. The limit of 44 covers these last four bytes.
  if (n >= 44 && Le32(d) == 1 && Le32(d + 40) == 0x464D4520u) return Format::Emf;
  return Format::Unknown;
}

// ---- Picture size limit -----------------------------------------------------------

namespace {
// Atomic because it belongs to the whole process and can be set while other threads load pictures.
// Relaxed order is enough, as no other data is published along with it.
std::atomic<std::uint64_t> pictureSizeLimit{DefaultPictureSizeLimit};
}  // namespace

// Checks width times height against the limit by dividing, so the product cannot overflow. With a
// limit of 100 and a height of 30 the quotient is 3: a width of 3 (90 pixels) passes and 4 (120
// pixels) gives OutOfMemory. The early return for sizes below 1 also keeps zero out of the
// division.
GpStatus CheckPictureSize(std::int64_t width, std::int64_t height) {
  if (width <= 0 || height <= 0) return Ok;  // the decoder refuses these itself
  const std::uint64_t limit = pictureSizeLimit.load(std::memory_order_relaxed);
  if (static_cast<std::uint64_t>(width) > limit / static_cast<std::uint64_t>(height)) return OutOfMemory;
  return Ok;
}

}  // namespace gdip

// ---- Loading --------------------------------------------------------------------------

namespace {

// Maps C library errors to the GDI+ status codes. A path that runs through something that is not a
// directory counts as a missing file, and a read-only file system counts as denied access. Errors
// without a case of their own become Win32Error.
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

// Reads the file in one piece after measuring it by seeking to the end. A size of zero is no error
// here: the empty buffer goes on to Decode, which finds no format and answers UnknownImageFormat.
// Every way out after the open closes the file.
GpStatus ReadWholeFile(const char16_t* name, Bytes& out) {
  std::string path = UTF8Encode(std::u16string_view(name));
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return StatusFromErrno(errno);
  std::fseek(f, 0, SEEK_END);
  long size = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  if (size < 0) {
    // errno is saved first because fclose may overwrite it.
    int err = errno;
    std::fclose(f);
    return StatusFromErrno(err);
  }
  try {
    out.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    std::fclose(f);
    return OutOfMemory;
  }
  size_t got = size ? std::fread(out.data(), 1, out.size(), f) : 0;
  int err = std::ferror(f) ? errno : 0;
  std::fclose(f);
  // A short read without a stream error, such as a file that shrank after it was measured, has no
  // errno to translate and is reported as Win32Error.
  if (got != out.size()) return err ? StatusFromErrno(err) : Win32Error;
  return Ok;
}

// Opening with "wb" empties an existing file at once, so callers should have the complete data
// ready first, as GdipSaveImageToFile does.
GpStatus WriteWholeFile(const char16_t* name, const Bytes& data) {
  std::string path = UTF8Encode(std::u16string_view(name));
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return StatusFromErrno(errno);
  size_t put = data.empty() ? 0 : std::fwrite(data.data(), 1, data.size(), f);
  int err = put != data.size() ? errno : 0;
  // Buffered bytes may not reach the disk until the file is closed, so a failing fclose means a
  // failed write even when fwrite took everything. EIO stands in when errno says nothing, so that
  // the failure is not lost.
  if (std::fclose(f) != 0 && !err) err = errno ? errno : EIO;
  if (put != data.size() || err) return StatusFromErrno(err ? err : EIO);
  return Ok;
}

// Picks the loader by content and hands it the whole shared buffer together with the offset.
// Running out of memory inside a loader becomes a status here; other exceptions pass through to
// the caller.
GpStatus Decode(const SharedBytes& data, size_t offset, LoadedImage& out) {
  const std::uint8_t* d = data->data() + offset;
  size_t n = data->size() - offset;
  try {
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
  } catch (const std::bad_alloc&) {
    return OutOfMemory;
  }
}

// Turns a loader's result into an image, moving the properties, source and pixels out of li, which
// should not be used afterwards. If the loader has not decoded yet, the sizes it reported serve
// the size queries until EnsureDecoded replaces them. If it has, SetPixels takes the sizes from
// the pixels.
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
  if (li.decoded) {
    SetPixels(img, std::move(li.pixels));
  } else {
    img->decoded = false;
    img->pixelsValid = false;
  }
  return img;
}

// The common end of file and stream loading. *image is written on success alone, so callers set it
// to null beforehand. consumed may be null when the caller has no stream to reposition.
GpStatus LoadFromBytes(const SharedBytes& data, size_t offset, GpImage** image, size_t* consumed) {
  LoadedImage li;
  GpStatus st = Decode(data, offset, li);
  if (st != Ok) return st;
  if (li.frameDimension == GUID{}) li.frameDimension = FrameDimensionPage;
  // A loader that leaves consumed at 0 has not said where its data ends, so everything after the
  // offset counts as used.
  if (consumed) *consumed = li.consumed ? li.consumed : data->size() - offset;
  *image = MakeImage(li);
  return Ok;
}

GpStatus LoadFromFile(const char16_t* filename, GpImage** image) {
  if (!filename || !image) return InvalidParameter;
  *image = nullptr;
  auto bytes = std::make_shared<Bytes>();
  GpStatus st = ReadWholeFile(filename, *bytes);
  if (st != Ok) return st;
  return LoadFromBytes(bytes, 0, image, nullptr);
}

// Loads from the stream's current position, not from its start, and reads all that is left into
// memory. Afterwards the stream stands just behind the picture: starting at 100 with a picture of
// 40 bytes, it ends at 140. If decoding fails it goes back to 100, so the caller can try something
// else with the same data.
GpStatus LoadFromStream(TStream* stream, GpImage** image) {
  if (!stream || !image) return InvalidParameter;
  *image = nullptr;
  auto bytes = std::make_shared<Bytes>();
  Int64 start = 0;
  try {
    start = stream->Position();
    Int64 size = stream->Size();
    Int64 left = size > start ? size - start : 0;
    bytes->resize(static_cast<size_t>(left));
    Int64 done = 0;
    while (done < left) {
      Int64 chunk = left - done;
      // Read takes its count as an Integer, so a long stream is fetched in pieces of at most 2^30
      // bytes.
      if (chunk > (1 << 30)) chunk = 1 << 30;
      Integer got = stream->Read(bytes->data() + done, static_cast<Integer>(chunk));
      // A stream may deliver less than its size promised. The buffer is then cut to what arrived,
      // and the decoder judges whether that is enough.
      if (got <= 0) break;
      done += got;
    }
    bytes->resize(static_cast<size_t>(done));
  } catch (const std::bad_alloc&) {
    return OutOfMemory;
  } catch (...) {
    return Win32Error;
  }
  size_t consumed = 0;
  GpStatus st = LoadFromBytes(bytes, 0, image, &consumed);
  try {
    // Decoding is finished by now, so an error while moving the stream is swallowed and does not
    // change the result.
    stream->SetPosition(start + static_cast<Int64>(st == Ok ? consumed : 0));
  } catch (...) {
  }
  return st;
}

// Null gives false, so callers check for a missing image and for a metafile in one step.
bool IsBitmap(GpImage* image) { return image && image->type == ImageTypeBitmap; }

}  // namespace

// Zero restores the default limit; it does not mean that there is no limit or that no picture is
// allowed.
void GdipSetPictureSizeLimit(std::uint64_t pixels) {
  gdip::pictureSizeLimit.store(pixels ? pixels : DefaultPictureSizeLimit, std::memory_order_relaxed);
}
std::uint64_t GdipGetPictureSizeLimit() { return gdip::pictureSizeLimit.load(std::memory_order_relaxed); }

GpStatus GdipLoadImageFromFile(const char16_t* filename, GpImage** image) { return LoadFromFile(filename, image); }
// The ICM variants, here and below, take exactly the same path as the plain ones; no colour
// matching is added on the way.
GpStatus GdipLoadImageFromFileICM(const char16_t* filename, GpImage** image) { return LoadFromFile(filename, image); }
GpStatus GdipLoadImageFromStream(TStream* stream, GpImage** image) { return LoadFromStream(stream, image); }
GpStatus GdipLoadImageFromStreamICM(TStream* stream, GpImage** image) { return LoadFromStream(stream, image); }

// A bitmap is made from the file whatever its kind; a metafile becomes a
// bitmap of its (blank) rendering.
static GpStatus AsBitmap(GpStatus st, GpImage** image) {
  if (st != Ok || !*image) return st;
  if ((*image)->type == ImageTypeMetafile) {
    (*image)->type = ImageTypeBitmap;
    (*image)->format = PixelFormat32bppARGB;
    (*image)->flags &= ~(ImageFlagsScalable);
  }
  return Ok;
}

GpStatus GdipCreateBitmapFromFile(const char16_t* filename, GpBitmap** bitmap) {
  return AsBitmap(LoadFromFile(filename, bitmap), bitmap);
}
GpStatus GdipCreateBitmapFromFileICM(const char16_t* filename, GpBitmap** bitmap) {
  return AsBitmap(LoadFromFile(filename, bitmap), bitmap);
}
GpStatus GdipCreateBitmapFromStream(TStream* stream, GpBitmap** bitmap) {
  return AsBitmap(LoadFromStream(stream, bitmap), bitmap);
}
GpStatus GdipCreateBitmapFromStreamICM(TStream* stream, GpBitmap** bitmap) {
  return AsBitmap(LoadFromStream(stream, bitmap), bitmap);
}

// Makes a copy that can be changed on its own. An undecoded image is copied undecoded: the clone
// takes the same source and active frame and decodes when it is first needed. The surface is not
// copied, as EnsureSurface can rebuild it. A locked image is refused, because its lock buffer may
// hold changes not yet stored.
GpStatus GdipCloneImage(GpImage* image, GpImage** cloneImage) {
  if (!image || !cloneImage) return InvalidParameter;
  if (image->lock.active) return WrongState;
  if (image->decoded) {
    // Drawing may so far exist on the surface alone. It is brought into the pixels first, or the
    // clone would show an older picture.
    GpStatus st = EnsurePixels(image);
    if (st != Ok) return st;
  }
  try {
    auto* c = new GpImage;
    c->type = image->type;
    c->rawFormat = image->rawFormat;
    c->format = image->format;
    c->flags = image->flags;
    c->dpiX = image->dpiX;
    c->dpiY = image->dpiY;
    c->width = image->width;
    c->height = image->height;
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
    *cloneImage = c;
  } catch (const std::bad_alloc&) {
    return OutOfMemory;
  }
  return Ok;
}

// The image must not be used after this, and neither must a lock buffer that GdipBitmapLockBits
// allocated for it, since that memory belongs to the image.
GpStatus GdipDisposeImage(GpImage* image) {
  if (!image) return InvalidParameter;
  delete image;
  return Ok;
}

// ---- Codec table ------------------------------------------------------------------------

namespace {

using Encoder = GpStatus (*)(const EncodeInput&, const EncoderParameters*, Bytes&);

const std::uint8_t kSigBmp[] = {'B', 'M'};
const std::uint8_t kSigJpeg[] = {0xFF, 0xD8};
// Two patterns of 6 bytes follow each other here, one for each GIF version. The table entry gives
// count 2 and size 6, and its mask must therefore be 12 bytes long. TIFF does the same with 2
// patterns of 4 bytes and a mask of 8.
const std::uint8_t kSigGif[] = {'G', 'I', 'F', '8', '9', 'a', 'G', 'I', 'F', '8', '7', 'a'};
const std::uint8_t kSigTiff[] = {'I', 'I', 0x2A, 0x00, 'M', 'M', 0x00, 0x2A};
const std::uint8_t kSigPng[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
const std::uint8_t kSigIco[] = {0x00, 0x00, 0x01, 0x00};
// The same value that Sniff compares as a little-endian number, here in the order of the bytes in
// the file.
const std::uint8_t kSigWmf[] = {0xD7, 0xCD, 0xC6, 0x9A};
const std::uint8_t kSigEmf[] = {0x01, 0x00, 0x00, 0x00};
const std::uint8_t kMask2[] = {0xFF, 0xFF};
const std::uint8_t kMask4[] = {0xFF, 0xFF, 0xFF, 0xFF};
const std::uint8_t kMask8[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
const std::uint8_t kMask12[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

constexpr std::uint32_t kCodecFlags = ImageCodecFlagsBuiltin | ImageCodecFlagsSupportBitmap;

struct Codec {
  ImageCodecInfo info;
  Encoder encode;  // nil: decoder only
};

// The one list behind the encoder query, the decoder query and saving. All eight entries can
// decode and five can encode. In each entry, signature count times signature size must equal the
// length of the pattern and mask arrays, because readers of the codec information go by these
// numbers.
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

// Counts the entries with a save function, or the whole table for decoders. Callers use the answer
// to allocate the array that they then pass to CopyCodecs.
GpStatus ListCodecs(bool encoders, std::uint32_t* num, std::uint32_t* size) {
  if (!num || !size) return InvalidParameter;
  std::uint32_t n = 0;
  for (const auto& c : kCodecs)
    if (!encoders || c.encode) ++n;
  *num = n;
  *size = n * static_cast<std::uint32_t>(sizeof(ImageCodecInfo));
  return Ok;
}

// Fills the caller's array. The number must be exactly the one ListCodecs reports, while the size
// may be larger. With five encoders, asking for four is refused and does not give a shortened
// list. The entries copied still point to the strings and signatures of the static table, so
// callers must not free those.
GpStatus CopyCodecs(bool encoders, std::uint32_t num, std::uint32_t size, ImageCodecInfo* out) {
  std::uint32_t n = 0, bytes = 0;
  ListCodecs(encoders, &n, &bytes);
  if (!out || num != n || size < bytes) return InvalidParameter;
  std::uint32_t i = 0;
  for (const auto& c : kCodecs)
    if (!encoders || c.encode) out[i++] = c.info;
  return Ok;
}

// Encodes into memory for both ways of saving. The codec is found by CLSID among those with a save
// function, so a decoder's CLSID gives UnknownImageFormat. EnsurePixels comes before the input is
// put together, so that drawing held on the surface is saved too.
GpStatus Encode(GpImage* image, const CLSID* clsid, const EncoderParameters* params, Bytes& out) {
  if (!image || !clsid) return InvalidParameter;
  if (image->lock.active) return WrongState;
  const Codec* codec = nullptr;
  for (const auto& c : kCodecs)
    if (c.encode && c.info.Clsid == *clsid) codec = &c;
  if (!codec) return UnknownImageFormat;
  GpStatus st = EnsurePixels(image);
  if (st != Ok) return st;
  EncodeInput in{image->pixels, image->format, image->dpiX, image->dpiY, image->props};
  try {
    return codec->encode(in, params, out);
  } catch (const std::bad_alloc&) {
    return OutOfMemory;
  }
}

}  // namespace

GpStatus GdipGetImageEncodersSize(std::uint32_t* numEncoders, std::uint32_t* size) {
  return ListCodecs(true, numEncoders, size);
}
GpStatus GdipGetImageEncoders(std::uint32_t numEncoders, std::uint32_t size, ImageCodecInfo* encoders) {
  return CopyCodecs(true, numEncoders, size, encoders);
}
GpStatus GdipGetImageDecodersSize(std::uint32_t* numDecoders, std::uint32_t* size) {
  return ListCodecs(false, numDecoders, size);
}
GpStatus GdipGetImageDecoders(std::uint32_t numDecoders, std::uint32_t size, ImageCodecInfo* decoders) {
  return CopyCodecs(false, numDecoders, size, decoders);
}

// The file is opened after encoding has succeeded, so a failed encode leaves an existing file of
// that name untouched.
GpStatus GdipSaveImageToFile(GpImage* image, const char16_t* filename, const CLSID* clsidEncoder,
                             const EncoderParameters* encoderParams) {
  if (!filename) return InvalidParameter;
  Bytes out;
  GpStatus st = Encode(image, clsidEncoder, encoderParams, out);
  if (st != Ok) return st;
  return WriteWholeFile(filename, out);
}

// Nothing is written until the whole picture has been encoded. If the stream throws part of the
// way through, the result is Win32Error and the pieces already written stay in the stream.
GpStatus GdipSaveImageToStream(GpImage* image, TStream* stream, const CLSID* clsidEncoder,
                               const EncoderParameters* encoderParams) {
  if (!stream) return InvalidParameter;
  Bytes out;
  GpStatus st = Encode(image, clsidEncoder, encoderParams, out);
  if (st != Ok) return st;
  try {
    size_t done = 0;
    while (done < out.size()) {
      // The write count is an Integer as well, so the data goes out in pieces of at most 2^30
      // bytes; 2.5 GiB takes three writes.
      size_t chunk = std::min<size_t>(out.size() - done, 1u << 30);
      stream->WriteBuffer(out.data() + done, static_cast<Integer>(chunk));
      done += chunk;
    }
  } catch (...) {
    return Win32Error;
  }
  return Ok;
}

// ---- Image information ---------------------------------------------------------------

GpStatus GdipGetImageType(GpImage* image, ImageType* type) {
  if (!image || !type) return InvalidParameter;
  *type = image->type;
  return Ok;
}
// This and the queries below answer from the image's fields and do not start a decode, so they are
// cheap on a freshly loaded file. Decoding or selecting another frame can change the sizes and the
// resolution afterwards.
GpStatus GdipGetImageWidth(GpImage* image, std::uint32_t* width) {
  if (!image || !width) return InvalidParameter;
  *width = static_cast<std::uint32_t>(image->width);
  return Ok;
}
GpStatus GdipGetImageHeight(GpImage* image, std::uint32_t* height) {
  if (!image || !height) return InvalidParameter;
  *height = static_cast<std::uint32_t>(image->height);
  return Ok;
}
GpStatus GdipGetImageDimension(GpImage* image, REAL* width, REAL* height) {
  if (!image || !width || !height) return InvalidParameter;
  *width = static_cast<REAL>(image->width);
  *height = static_cast<REAL>(image->height);
  return Ok;
}
// The rectangle starts at 0,0 and is in pixels whatever the image's resolution, so the unit must
// be read along with it.
GpStatus GdipGetImageBounds(GpImage* image, GpRectF* srcRect, GpUnit* srcUnit) {
  if (!image || !srcRect || !srcUnit) return InvalidParameter;
  *srcRect = GpRectF{0, 0, static_cast<REAL>(image->width), static_cast<REAL>(image->height)};
  *srcUnit = UnitPixel;
  return Ok;
}
GpStatus GdipGetImageHorizontalResolution(GpImage* image, REAL* resolution) {
  if (!image || !resolution) return InvalidParameter;
  *resolution = image->dpiX;
  return Ok;
}
GpStatus GdipGetImageVerticalResolution(GpImage* image, REAL* resolution) {
  if (!image || !resolution) return InvalidParameter;
  *resolution = image->dpiY;
  return Ok;
}
GpStatus GdipGetImageFlags(GpImage* image, std::uint32_t* flags) {
  if (!image || !flags) return InvalidParameter;
  *flags = image->flags;
  return Ok;
}
GpStatus GdipGetImageRawFormat(GpImage* image, GUID* format) {
  if (!image || !format) return InvalidParameter;
  *format = image->rawFormat;
  return Ok;
}
GpStatus GdipGetImagePixelFormat(GpImage* image, PixelFormat* format) {
  if (!image || !format) return InvalidParameter;
  *format = image->format;
  return Ok;
}

// ---- Palettes -----------------------------------------------------------------------

static std::int32_t PaletteBytes(size_t count) {
  // ColorPalette is declared with an entry array that runs on past the structure, so the size is
  // the offset of that array plus 4 bytes per colour. An empty palette still counts as one entry;
  // 256 colours add 1024 bytes to the offset.
  return static_cast<std::int32_t>(offsetof(ColorPalette, Entries) + sizeof(ARGB) * (count ? count : 1));
}

GpStatus GdipGetImagePaletteSize(GpImage* image, std::int32_t* size) {
  if (!image || !size) return InvalidParameter;
  *size = PaletteBytes(image->pixels.palette.size());
  return Ok;
}

GpStatus GdipGetImagePalette(GpImage* image, ColorPalette* palette, std::int32_t size) {
  if (!image || !palette) return InvalidParameter;
  // The palette is part of the pixels, so the image must be decoded before there are entries to
  // copy. The size is then checked against the decoded palette, before anything is written to the
  // caller's buffer.
  GpStatus st = EnsureDecoded(image);
  if (st != Ok) return st;
  const auto& pal = image->pixels.palette;
  if (size < PaletteBytes(pal.size())) return InvalidParameter;
  palette->Flags = image->pixels.paletteFlags;
  palette->Count = static_cast<std::uint32_t>(pal.size());
  for (size_t i = 0; i < pal.size(); ++i) palette->Entries[i] = pal[i];
  return Ok;
}

// Changes the colours while the indices stay as they are, so an indexed picture is recoloured. At
// most 256 entries are taken, the number that an 8-bit index can reach.
GpStatus GdipSetImagePalette(GpImage* image, const ColorPalette* palette) {
  if (!image || !palette || palette->Count > 256) return InvalidParameter;
  // Decoding has to come first: a decode that ran later would replace the pixels together with the
  // palette set here.
  GpStatus st = EnsurePixels(image);
  if (st != Ok) return st;
  image->pixels.palette.assign(palette->Entries, palette->Entries + palette->Count);
  image->pixels.paletteFlags = palette->Flags;
  PixelsChanged(image);
  return Ok;
}

// ---- Frames -------------------------------------------------------------------------

GpStatus GdipImageGetFrameDimensionsCount(GpImage* image, std::uint32_t* count) {
  if (!image || !count) return InvalidParameter;
  *count = 1;
  return Ok;
}

// An image has a single frame dimension here, so one entry is filled even if the caller asks for
// more.
GpStatus GdipImageGetFrameDimensionsList(GpImage* image, GUID* dimensionIDs, std::uint32_t count) {
  if (!image || !dimensionIDs || count < 1) return InvalidParameter;
  dimensionIDs[0] = image->frameDimension;
  return Ok;
}

GpStatus GdipImageGetFrameCount(GpImage* image, const GUID* dimensionID, std::uint32_t* count) {
  if (!image || !dimensionID || !count) return InvalidParameter;
  // The image's own dimension gives the real count. An image with one frame also answers 1 for any
  // other dimension, so callers can ask by time or by page without knowing the kind of file. With
  // several frames a wrong dimension is an error.
  if (*dimensionID == image->frameDimension) {
    *count = image->frameCount;
    return Ok;
  }
  if (image->frameCount == 1) {
    *count = 1;
    return Ok;
  }
  return InvalidParameter;
}

// Switches to another frame by decoding it from the source. The new frame replaces the pixels, so
// changes made to the previous one are lost. Index, resolution and pixels are updated after a
// successful decode, which keeps the old frame whole when decoding fails.
GpStatus GdipImageSelectActiveFrame(GpImage* image, const GUID* dimensionID, std::uint32_t frameIndex) {
  if (!image || !dimensionID) return InvalidParameter;
  if (image->lock.active) return WrongState;
  // The sole frame of an image can be selected under any dimension, and this does not trigger a
  // decode.
  if (frameIndex == 0 && image->frameCount <= 1) return Ok;
  if (*dimensionID != image->frameDimension || frameIndex >= image->frameCount) return InvalidParameter;
  // Selecting the frame that is already decoded does nothing, which also keeps edits made to it.
  // If it is not decoded yet, the call goes on and loads it now.
  if (frameIndex == image->activeFrame && image->decoded) return Ok;
  if (!image->source) return Ok;
  Pixels px;
  float dx = image->dpiX, dy = image->dpiY;
  GpStatus st;
  try {
    st = image->source->Decode(frameIndex, px, dx, dy);
  } catch (const std::bad_alloc&) {
    return OutOfMemory;
  }
  if (st != Ok) return st;
  image->activeFrame = frameIndex;
  image->dpiX = dx;
  image->dpiY = dy;
  SetPixels(image, std::move(px));
  return Ok;
}

GpStatus GdipImageRotateFlip(GpImage* image, RotateFlipType rfType) {
  if (!image || rfType < 0 || rfType > 7) return InvalidParameter;
  if (image->lock.active) return WrongState;
  GpStatus st = EnsurePixels(image);
  if (st != Ok) return st;
  RotateFlip(image->pixels, rfType);
  image->width = image->pixels.width;
  image->height = image->pixels.height;
  // The odd types contain a quarter turn, so the horizontal and vertical resolution change places
  // with the sides: 300x200 at 96 by 72 dpi becomes 200x300 at 72 by 96. The even types keep the
  // shape.
  if (rfType & 1) std::swap(image->dpiX, image->dpiY);
  PixelsChanged(image);
  return Ok;
}

// ---- Property items -----------------------------------------------------------------

GpStatus GdipGetPropertyCount(GpImage* image, std::uint32_t* numOfProperty) {
  if (!image || !numOfProperty) return InvalidParameter;
  *numOfProperty = static_cast<std::uint32_t>(image->props.size());
  return Ok;
}

GpStatus GdipGetPropertyIdList(GpImage* image, std::uint32_t numOfProperty, PROPID* list) {
  // The count must match exactly, so a list fetched after properties were added or removed needs a
  // new call to GdipGetPropertyCount.
  if (!image || !list || numOfProperty != image->props.size()) return InvalidParameter;
  for (size_t i = 0; i < image->props.size(); ++i) list[i] = image->props[i].id;
  return Ok;
}

GpStatus GdipGetPropertyItemSize(GpImage* image, PROPID propId, std::uint32_t* size) {
  if (!image || !size) return InvalidParameter;
  const Property* p = FindProperty(image->props, propId);
  if (!p) return PropertyNotFound;
  *size = static_cast<std::uint32_t>(sizeof(PropertyItem) + p->value.size());
  return Ok;
}

GpStatus GdipGetPropertyItem(GpImage* image, PROPID propId, std::uint32_t propSize, PropertyItem* buffer) {
  if (!image || !buffer) return InvalidParameter;
  const Property* p = FindProperty(image->props, propId);
  if (!p) return PropertyNotFound;
  // The size has to be exactly what GdipGetPropertyItemSize reports; a larger buffer is refused
  // too.
  if (propSize != sizeof(PropertyItem) + p->value.size()) return InvalidParameter;
  auto* bytes = reinterpret_cast<std::uint8_t*>(buffer);
  buffer->id = p->id;
  buffer->length = static_cast<std::uint32_t>(p->value.size());
  buffer->type = p->type;
  // The value pointer leads into the caller's own buffer, just behind the structure. If the caller
  // copies the block elsewhere, the pointer still refers to the first buffer. An empty value gives
  // a null pointer.
  buffer->value = p->value.empty() ? nullptr : bytes + sizeof(PropertyItem);
  if (!p->value.empty()) std::memcpy(bytes + sizeof(PropertyItem), p->value.data(), p->value.size());
  return Ok;
}

GpStatus GdipSetPropertyItem(GpImage* image, const PropertyItem* item) {
  // A null value is accepted as long as the length is 0, which stores a property without data.
  if (!image || !item || (item->length && !item->value)) return InvalidParameter;
  SetProperty(image->props, item->id, item->type, item->value, item->length);
  return Ok;
}

GpStatus GdipRemovePropertyItem(GpImage* image, PROPID propId) {
  if (!image) return InvalidParameter;
  for (auto it = image->props.begin(); it != image->props.end(); ++it)
    if (it->id == propId) {
      image->props.erase(it);
      return Ok;
    }
  return PropertyNotFound;
}

// ---- Thumbnails -----------------------------------------------------------------------

GpStatus GdipGetImageThumbnail(GpImage* image, std::uint32_t thumbWidth, std::uint32_t thumbHeight,
                               GpImage** thumbImage, GetThumbnailImageAbort callback, void* callbackData) {
  if (!image || !thumbImage) return InvalidParameter;
  *thumbImage = nullptr;
  if (image->lock.active) return WrongState;
  int tw = thumbWidth ? static_cast<int>(thumbWidth) : 120;
  int th = thumbHeight ? static_cast<int>(thumbHeight) : 120;
  if (tw > 32767 || th > 32767) return InvalidParameter;
  // The callback is asked twice, before the source pixels are fetched and again before resampling.
  // A true answer gives Aborted, with *thumbImage still null.
  if (callback && callback(callbackData)) return Aborted;
  try {
    Pixels scaled;
    const Pixels* src = nullptr;
    // An image that has not been decoded may have a quick way to produce a small version. This is
    // tried for frame 0, the request carrying no frame number, and it leaves the image undecoded.
    // If the source declines, the full picture is decoded as usual.
    if (!image->decoded && image->activeFrame == 0 && image->source &&
        image->source->DecodeScaled(tw, th, scaled)) {
      src = &scaled;
    } else {
      GpStatus st = EnsurePixels(image);
      if (st != Ok) return st;
      src = &image->pixels;
    }
    if (callback && callback(callbackData)) return Aborted;
    // Premultiplied source pixels for the resampler.
    std::vector<std::uint32_t> pre;
    const std::uint32_t* from;
    // The resampler mixes neighbouring pixels, and with plain colours the hidden colour of
    // transparent ones would bleed into the edges. Pargb data can be used where it lies. Rgb is
    // copied to set the alpha byte to 0xFF, and the rest is read through ReadArgbRow and
    // premultiplied.
    if (src->storage == Storage::Pargb || src->storage == Storage::Rgb) {
      from = src->argb.data();
      if (src->storage == Storage::Rgb) {
        pre.resize(src->argb.size());
        for (size_t i = 0; i < pre.size(); ++i) pre[i] = src->argb[i] | 0xFF000000u;
        from = pre.data();
      }
    } else {
      pre.resize(static_cast<size_t>(src->width) * src->height);
      for (int y = 0; y < src->height; ++y) {
        std::uint32_t* row = pre.data() + static_cast<size_t>(y) * src->width;
        ReadArgbRow(*src, y, 0, src->width, row);
        for (int x = 0; x < src->width; ++x) row[x] = Premultiply(row[x]);
      }
      from = pre.data();
    }
    Pixels out;
    out.Allocate(tw, th, Storage::Pargb);
    if (src->width > 0 && src->height > 0)
      ResamplePremultiplied(from, src->width, src->height, src->width, out.argb.data(), tw, th);
    auto* t = new GpImage;
    t->type = ImageTypeBitmap;
    t->rawFormat = ImageFormatMemoryBMP;
    t->format = PixelFormat32bppPARGB;
    t->flags = ImageFlagsHasAlpha;
    t->dpiX = image->dpiX;
    t->dpiY = image->dpiY;
    t->frameDimension = FrameDimensionPage;
    SetPixels(t, std::move(out));
    *thumbImage = t;
  } catch (const std::bad_alloc&) {
    return OutOfMemory;
  }
  return Ok;
}

// ---- Bitmaps ------------------------------------------------------------------------------

namespace {

// The starting palette for a new indexed bitmap. 1 bit gives black and white, and 4 bits the 16
// basic colours. 8 bits adds a cube of 216 colours with steps of 51, from 0 to 255, and fills the
// last 24 places with black. A cube colour stands at 16 + 36r + 6g + b, so pure red (5,0,0) is at
// 196.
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

// Packs indices held one per byte into the bitmap's row format, with the leftmost pixel in the
// highest bits. At 4 bits the indices 3, 10, 5 become 0x3A 0x50; at 1 bit 1, 0, 1 becomes 0xA0.
// The target bytes are cleared first because the bits are then set with OR.
void PackIndexRow(const std::uint8_t* idx, int count, PixelFormat format, std::uint8_t* dst) {
  if (format == PixelFormat8bppIndexed) {
    std::memcpy(dst, idx, static_cast<size_t>(count));
  } else if (format == PixelFormat4bppIndexed) {
    std::memset(dst, 0, static_cast<size_t>((count + 1) / 2));
    for (int i = 0; i < count; ++i) dst[i >> 1] |= (idx[i] & 0x0F) << ((i & 1) ? 0 : 4);
  } else {
    std::memset(dst, 0, static_cast<size_t>((count + 7) / 8));
    for (int i = 0; i < count; ++i)
      if (idx[i] & 1) dst[i >> 3] |= static_cast<std::uint8_t>(0x80 >> (i & 7));
  }
}

// The reverse of PackIndexRow: 0x3A 0x50 with a count of 3 gives 3, 10, 5. The count ends the
// loop, so the unused half of the last byte is not taken for a pixel.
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

std::int32_t StrideFor(int width, PixelFormat format) {
  // Rows are padded to a multiple of 4 bytes. Five pixels at 24 bits are 120 bits; (120 + 31) / 32
  // gives 4 words, so 16 bytes. The 64-bit arithmetic keeps wide rows from overflowing before the
  // division.
  return static_cast<std::int32_t>(((static_cast<std::int64_t>(width) * GetPixelFormatSize(format) + 31) / 32) * 4);
}

GpImage* NewBitmap(int w, int h, PixelFormat format) {
  auto* img = new GpImage;
  img->type = ImageTypeBitmap;
  img->rawFormat = ImageFormatMemoryBMP;
  img->format = format;
  img->flags = FlagsForFormat(format);
  img->frameDimension = FrameDimensionPage;
  Pixels px;
  px.Allocate(w, h, StorageFor(format));
  if (px.storage == Storage::Indexed) px.palette = DefaultPalette(format);
  SetPixels(img, std::move(px));
  return img;
}

// Copies rows of a locked or caller's buffer into the pixels.
void StoreRows(Pixels& px, const GpRect& r, PixelFormat format, const std::uint8_t* scan0, std::int32_t stride) {
  // scan0 points to the first row of the rectangle, not of the bitmap, and r must lie within px,
  // which the callers ensure. A negative stride is allowed: with -16, row 2 is read 32 bytes
  // before scan0, which is how bottom-up buffers are passed.
  std::vector<std::uint32_t> row(r.Width);
  for (int y = 0; y < r.Height; ++y) {
    const std::uint8_t* s = scan0 + static_cast<std::ptrdiff_t>(y) * stride;
    // Indices are stored as indices and matching 32-bit layouts are copied whole, so neither loses
    // anything. Other combinations go through a row of plain ARGB.
    if (IsIndexedPixelFormat(format) && px.storage == Storage::Indexed) {
      UnpackIndexRow(s, r.Width, format, px.index.data() + static_cast<size_t>(r.Y + y) * px.width + r.X);
    } else if ((format == PixelFormat32bppARGB && px.storage == Storage::Argb) ||
               (format == PixelFormat32bppPARGB && px.storage == Storage::Pargb)) {
      std::memcpy(px.Row(r.Y + y) + r.X, s, static_cast<size_t>(r.Width) * 4);
    } else {
      UnpackRow(s, r.Width, format, px.palette, row.data());
      WriteArgbRow(px, r.Y + y, r.X, r.Width, row.data());
    }
  }
}

// The mirror of StoreRows, with the same three ways for a row and the same rules for the stride
// and the rectangle. A format added to one should be added to the other, or a read and write lock
// would not bring back what it handed out.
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
  if (!bitmap) return InvalidParameter;
  *bitmap = nullptr;
  if (width <= 0 || height <= 0 || !IsSupportedFormat(format)) return InvalidParameter;
  // The product is taken in 64 bits and may reach 2^31 pixels: 65536 x 32768 is accepted, and one
  // row more gives OutOfMemory.
  if (static_cast<std::int64_t>(width) * height > (static_cast<std::int64_t>(1) << 31)) return OutOfMemory;
  // The stride matters only when there is a buffer to read. Its absolute value is checked, since
  // bottom-up buffers have a negative one.
  if (scan0 && std::abs(static_cast<std::int64_t>(stride)) < StrideFor(width, format) - 3) return InvalidParameter;
  try {
    GpImage* img = NewBitmap(width, height, format);
    // The caller's pixels are copied, so the buffer may be freed after the call. For an indexed
    // format the indices refer to the default palette until GdipSetImagePalette puts in another.
    if (scan0) StoreRows(img->pixels, GpRect{0, 0, width, height}, format, scan0, stride);
    *bitmap = img;
  } catch (const std::bad_alloc&) {
    return OutOfMemory;
  }
  return Ok;
}

GpStatus GdipCreateBitmapFromGraphics(std::int32_t width, std::int32_t height, GpGraphics* target,
                                      GpBitmap** bitmap) {
  if (!target || !bitmap) return InvalidParameter;
  GpStatus st = GdipCreateBitmapFromScan0(width, height, 0, PixelFormat32bppPARGB, nullptr, bitmap);
  if (st != Ok) return st;
  // 96 dpi stays in force if the queries below do not supply a value, as their status is not
  // looked at.
  REAL dx = 96, dy = 96;
  GdipGetDpiX(target, &dx);
  GdipGetDpiY(target, &dy);
  (*bitmap)->dpiX = dx;
  (*bitmap)->dpiY = dy;
  return Ok;
}

// Copies a rectangle into a new bitmap, converting to the requested format, with
// PixelFormatDontCare standing for the source's own. The rectangle must lie wholly inside the
// source; it is refused and not clipped. The source resolution carries over.
GpStatus GdipCloneBitmapAreaI(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                              PixelFormat format, GpBitmap* src, GpBitmap** dst) {
  if (!IsBitmap(src) || !dst) return InvalidParameter;
  *dst = nullptr;
  if (format == PixelFormatDontCare) format = src->format;
  if (!IsSupportedFormat(format) || width <= 0 || height <= 0 || x < 0 || y < 0 || x + width > src->width ||
      y + height > src->height)
    return InvalidParameter;
  if (src->lock.active) return WrongState;
  GpStatus st = EnsurePixels(src);
  if (st != Ok) return st;
  try {
    GpImage* img = NewBitmap(width, height, format);
    img->dpiX = src->dpiX;
    img->dpiY = src->dpiY;
    Pixels& px = img->pixels;
    const Pixels& sp = src->pixels;
    if (px.storage == Storage::Indexed) {
      // Between two indexed bitmaps the indices are copied along with their palette, so no colour
      // is matched anew.
      if (sp.storage == Storage::Indexed) {
        px.palette = sp.palette;
        px.paletteFlags = sp.paletteFlags;
        for (int r = 0; r < height; ++r)
          std::memcpy(px.index.data() + static_cast<size_t>(r) * width,
                      sp.index.data() + static_cast<size_t>(y + r) * sp.width + x, static_cast<size_t>(width));
      } else {
        // The palette has to be chosen from the colours of the whole area, so the area is gathered
        // as ARGB before it is reduced. The format's bits per pixel set the number of colours: 8
        // gives 256, 4 gives 16 and 1 gives 2.
        Pixels area;
        area.Allocate(width, height, Storage::Argb);
        for (int r = 0; r < height; ++r) ReadArgbRow(sp, y + r, x, width, area.Row(r));
        int transparent;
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
    *dst = img;
  } catch (const std::bad_alloc&) {
    return OutOfMemory;
  }
  return Ok;
}

GpStatus GdipCloneBitmapArea(REAL x, REAL y, REAL width, REAL height, PixelFormat format, GpBitmap* src,
                             GpBitmap** dst) {
  // Fractions are cut off toward zero and not rounded, so an x of 10.9 starts at pixel 10.
  return GdipCloneBitmapAreaI(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                              static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), format, src, dst);
}

// Gives the caller a copy of a rectangle in the format it asks for; GdipBitmapUnlockBits carries
// the changes back. One lock can be held at a time, and until it is released the functions that
// check lock.active answer WrongState. The lock becomes active after the last step that can fail,
// so a refused call leaves the bitmap unlocked.
GpStatus GdipBitmapLockBits(GpBitmap* bitmap, const GpRect* rect, std::uint32_t flags, PixelFormat format,
                            BitmapData* data) {
  if (!IsBitmap(bitmap) || !data) return InvalidParameter;
  if (bitmap->lock.active) return WrongState;
  GpRect r = rect ? *rect : GpRect{0, 0, bitmap->width, bitmap->height};
  if (r.X < 0 || r.Y < 0 || r.Width <= 0 || r.Height <= 0 || r.X + r.Width > bitmap->width ||
      r.Y + r.Height > bitmap->height)
    return InvalidParameter;
  if (!(flags & (ImageLockModeRead | ImageLockModeWrite)) || !IsSupportedFormat(format)) return InvalidParameter;
  GpStatus st = EnsurePixels(bitmap);
  if (st != Ok) return st;
  // This check has to wait for the decode, because the storage of the pixels is not known before.
  // Colours cannot be handed out as indices when there is no palette to go with them.
  if (IsIndexedPixelFormat(format) && bitmap->pixels.storage != Storage::Indexed) return InvalidParameter;
  LockState& lk = bitmap->lock;
  try {
    // With a caller's buffer, both Scan0 and Stride are taken from data, and the buffer must stay
    // valid until the unlock. Otherwise the image allocates a buffer itself; for 5 pixels at 24
    // bits its stride is 16 bytes.
    if (flags & ImageLockModeUserInputBuf) {
      if (!data->Scan0) return InvalidParameter;
      lk.scan0 = data->Scan0;
      lk.stride = data->Stride;
      lk.buffer.clear();
    } else {
      lk.stride = StrideFor(r.Width, format);
      lk.buffer.assign(static_cast<size_t>(lk.stride) * r.Height, 0);
      lk.scan0 = lk.buffer.data();
    }
  } catch (const std::bad_alloc&) {
    return OutOfMemory;
  }
  // A lock for writing alone skips the read, so the image's own buffer starts out as zeros.
  // Unlocking stores the full rectangle, so the caller has to fill all of it; pixels left out
  // would end up as zero.
  if (flags & ImageLockModeRead)
    LoadRows(bitmap->pixels, r, format, static_cast<std::uint8_t*>(lk.scan0), lk.stride);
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
}

// Ends the lock, storing the buffer first if writing was asked for. The rectangle, format and
// address come from the state saved when locking, so changes the caller made to data have no
// effect.
GpStatus GdipBitmapUnlockBits(GpBitmap* bitmap, BitmapData* data) {
  if (!IsBitmap(bitmap) || !data) return InvalidParameter;
  LockState& lk = bitmap->lock;
  if (!lk.active) return WrongState;
  if (lk.flags & ImageLockModeWrite) {
    StoreRows(bitmap->pixels, lk.rect, lk.format, static_cast<const std::uint8_t*>(lk.scan0), lk.stride);
    PixelsChanged(bitmap);
  }
  lk.active = false;
  // clear alone would keep the memory reserved, and the buffer can be as large as the picture. A
  // caller's own buffer is not freed here; the image just forgets its address.
  lk.buffer.clear();
  lk.buffer.shrink_to_fit();
  lk.scan0 = nullptr;
  return Ok;
}

GpStatus GdipBitmapGetPixel(GpBitmap* bitmap, std::int32_t x, std::int32_t y, ARGB* color) {
  if (!IsBitmap(bitmap) || !color || x < 0 || y < 0 || x >= bitmap->width || y >= bitmap->height)
    return InvalidParameter;
  if (bitmap->lock.active) return WrongState;
  GpStatus st = EnsurePixels(bitmap);
  if (st != Ok) return st;
  // A row of one pixel, written straight into the caller's variable, so the conversion from the
  // storage's form is the same as for whole rows.
  ReadArgbRow(bitmap->pixels, y, x, 1, color);
  return Ok;
}

GpStatus GdipBitmapSetPixel(GpBitmap* bitmap, std::int32_t x, std::int32_t y, ARGB color) {
  if (!IsBitmap(bitmap) || x < 0 || y < 0 || x >= bitmap->width || y >= bitmap->height) return InvalidParameter;
  if (bitmap->lock.active) return WrongState;
  // An indexed pixel can show just the colours in the palette, so setting an arbitrary colour is
  // refused.
  if (bitmap->pixels.storage == Storage::Indexed && bitmap->decoded) return InvalidParameter;
  GpStatus st = EnsurePixels(bitmap);
  if (st != Ok) return st;
  WriteArgbRow(bitmap->pixels, y, x, 1, &color);
  PixelsChanged(bitmap);
  return Ok;
}

GpStatus GdipBitmapSetResolution(GpBitmap* bitmap, REAL xdpi, REAL ydpi) {
  // Written as !(x > 0) so that NaN is refused together with zero and negative values; x <= 0
  // would let NaN through. The resolution is a note on the image, and the pixels and their number
  // stay as they are.
  if (!IsBitmap(bitmap) || !(xdpi > 0) || !(ydpi > 0)) return InvalidParameter;
  bitmap->dpiX = xdpi;
  bitmap->dpiY = ydpi;
  return Ok;
}
