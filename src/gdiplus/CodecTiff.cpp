// TIFF through libtiff, in memory. Every page is a frame along the page
// dimension; pages are decoded when selected.
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>

#include "gdiplus/GdiPlusInternal.h"

namespace gdip {

namespace {

// A TIFF file in memory, read-only (data) or growing (out).
struct MemFile {
  const std::uint8_t* data = nullptr;
  size_t size = 0;
  Bytes* out = nullptr;
  size_t pos = 0;
  size_t Size() const { return out ? out->size() : size; }
};

tmsize_t ReadProc(thandle_t h, void* buf, tmsize_t n) {
  auto* f = static_cast<MemFile*>(h);
  if (!f->data || n < 0 || f->pos >= f->size) return 0;
  size_t k = std::min<size_t>(static_cast<size_t>(n), f->size - f->pos);
  std::memcpy(buf, f->data + f->pos, k);
  f->pos += k;
  return static_cast<tmsize_t>(k);
}

tmsize_t WriteProc(thandle_t h, void* buf, tmsize_t n) {
  auto* f = static_cast<MemFile*>(h);
  if (!f->out || n < 0) return -1;
  size_t k = static_cast<size_t>(n);
  if (f->pos + k > f->out->size()) f->out->resize(f->pos + k);
  std::memcpy(f->out->data() + f->pos, buf, k);
  f->pos += k;
  return n;
}

toff_t SeekProc(thandle_t h, toff_t off, int whence) {
  auto* f = static_cast<MemFile*>(h);
  std::int64_t base = whence == SEEK_CUR ? static_cast<std::int64_t>(f->pos)
                      : whence == SEEK_END ? static_cast<std::int64_t>(f->Size())
                                           : 0;
  std::int64_t p = base + static_cast<std::int64_t>(off);
  if (p < 0) return static_cast<toff_t>(-1);
  f->pos = static_cast<size_t>(p);
  return static_cast<toff_t>(p);
}

int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t h) { return static_cast<toff_t>(static_cast<MemFile*>(h)->Size()); }
// A file read from memory is "mapped" where it lies: libtiff reads its
// strips and tiles in place (its own reading of tiles that are not mapped
// misjudges their byte counts).
int MapProc(thandle_t h, void** base, toff_t* size) {
  auto* f = static_cast<MemFile*>(h);
  if (!f->data) return 0;
  *base = const_cast<std::uint8_t*>(f->data);
  *size = static_cast<toff_t>(f->size);
  return 1;
}
void UnmapProc(thandle_t, void*, toff_t) {}
int Quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

TIFF* Open(MemFile* f, const char* mode) {
  TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(opts, Quiet, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(opts, Quiet, nullptr);
  TIFF* t = TIFFClientOpenExt("memory", mode, f, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc, MapProc,
                              UnmapProc, opts);
  TIFFOpenOptionsFree(opts);
  return t;
}

struct TiffCloser {
  void operator()(TIFF* t) const { TIFFClose(t); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

bool HasAlpha(TIFF* t) {
  std::uint16_t count = 0;
  std::uint16_t* kinds = nullptr;
  if (!TIFFGetField(t, TIFFTAG_EXTRASAMPLES, &count, &kinds)) return false;
  return count > 0;
}

void Resolution(TIFF* t, float& dpiX, float& dpiY, bool& real) {
  float x = 0, y = 0;
  std::uint16_t unit = RESUNIT_INCH;
  TIFFGetFieldDefaulted(t, TIFFTAG_RESOLUTIONUNIT, &unit);
  if (TIFFGetField(t, TIFFTAG_XRESOLUTION, &x) && TIFFGetField(t, TIFFTAG_YRESOLUTION, &y) && x > 0 && y > 0 &&
      unit != RESUNIT_NONE) {
    float k = unit == RESUNIT_CENTIMETER ? 2.54f : 1.0f;
    dpiX = x * k;
    dpiY = y * k;
    real = true;
  }
}

// The RGBA interface's pixel (R in the low byte, alpha premultiplied) as
// premultiplied ARGB.
inline std::uint32_t FromRgba(std::uint32_t c) { return (c & 0xFF00FF00u) | ((c & 0xFF) << 16) | ((c >> 16) & 0xFF); }

struct RgbaImageEnd {
  void operator()(TIFFRGBAImage* img) const { TIFFRGBAImageEnd(img); }
};

// The pages of a TIFF, each decoded when it is selected. The first page is
// also read band by band (a strip or a row of tiles at a time: what the
// file stores together), for a reader with a buffer of its own and for a
// reduced picture, so that neither needs the page whole in memory.
class TiffSource : public FrameSource {
public:
  TiffSource(SharedBytes data, size_t offset) : data_(std::move(data)) {
    file_.data = data_->data() + offset;
    file_.size = data_->size() - offset;
  }
  bool Open() {
    tif_.reset(gdip::Open(&file_, "r"));
    return tif_ != nullptr;
  }
  TIFF* Tiff() { return tif_.get(); }

  // A page whole: band by band straight into its pixels, so that a decode
  // nobody wants any more stops within a band.
  GpStatus Decode(std::uint32_t index, Pixels& out, float& dpiX, float& dpiY) override {
    const auto whole = [&](TIFF* t, std::uint32_t w, std::uint32_t h) {
      bool real = false;
      Resolution(t, dpiX, dpiY, real);
      out.Allocate(static_cast<int>(w), static_cast<int>(h), HasAlpha(t) ? Storage::Pargb : Storage::Rgb);
      return out.argb.data();
    };
    const GpStatus st = Bands(static_cast<tdir_t>(index), false, whole, [](int, std::uint32_t* rgba, int w) {
      for (int x = 0; x < w; ++x) rgba[x] = FromRgba(rgba[x]);
    });
    if (st != Ok) out = Pixels();
    return st;
  }

  GpStatus DecodeRows(const RowSink& sink) override {
    std::vector<std::uint32_t> row;
    return Bands(0, false, BandAtATime, [&](int y, const std::uint32_t* rgba, int w) {
      row.resize(static_cast<size_t>(w));
      for (int x = 0; x < w; ++x) row[x] = Unpremultiply(FromRgba(rgba[x]));
      sink(y, row.data());
    });
  }

  GpStatus DecodeScaled(int minW, int minH, Pixels& out) override {
    std::unique_ptr<RowReducer> reducer;
    std::vector<std::uint32_t> row;
    const GpStatus st = Bands(0, true, BandAtATime, [&](int y, const std::uint32_t* rgba, int w) {
      if (!reducer) reducer = std::make_unique<RowReducer>(w, height_, minW, minH);
      row.resize(static_cast<size_t>(w));
      for (int x = 0; x < w; ++x) row[x] = Unpremultiply(FromRgba(rgba[x]));
      reducer->Add(y, row.data(), w);
    });
    if (st != Ok) return st;
    if (!reducer) return GenericError;
    out = reducer->Finish();
    return Ok;
  }

private:
  // The size of the current page, checked against the limit of a full
  // decode, or of a reduced one.
  GpStatus PageSize(TIFF* t, std::uint32_t& w, std::uint32_t& h, bool reduced) {
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    if (w == 0 || h == 0 || w > 0x7FFFFFFF / 4 || h > 0x7FFFFFFF / 4) return GenericError;
    height_ = static_cast<int>(h);
    return reduced ? CheckReducedSize(w, h) : CheckPictureSize(w, h);
  }

  // For Bands: no buffer of the whole page, one band held at a time.
  static std::uint32_t* BandAtATime(TIFF*, std::uint32_t, std::uint32_t) { return nullptr; }

  // Decodes a page band by band (a strip or a row of tiles: what the file
  // stores together), stopping between bands once nobody wants the picture
  // any more. whole(t, w, h) is told the page's size and gives the buffer of
  // the whole page the bands go into (w pixels a row), or null for one band
  // held at a time; put(y, rgba, w) then takes each row as the RGBA
  // interface gives it, in that buffer or the band's.
  template <class Whole, class Put>
  GpStatus Bands(tdir_t page, bool reduced, Whole whole, Put put) {
    std::lock_guard<std::mutex> guard(mutex_);
    TIFF* t = tif_.get();
    if (!TIFFSetDirectory(t, page)) return page == 0 ? GenericError : InvalidParameter;
    std::uint32_t w = 0, h = 0;
    if (GpStatus st = PageSize(t, w, h, reduced); st != Ok) return st;
    std::uint32_t band = 0;
    if (TIFFIsTiled(t))
      TIFFGetField(t, TIFFTAG_TILELENGTH, &band);
    else
      TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &band);
    band = std::clamp<std::uint32_t>(band, 1, h);
    std::uint32_t* target = whole(t, w, h);
    // One band is held as 32-bit pixels: a picture stored in one large
    // strip is held whole, within the limit of a full decode.
    if (GpStatus st = target ? Ok : CheckPictureSize(w, band); st != Ok) return st;
    char message[1024] = {};
    TIFFRGBAImage img{};
    // A strip or tile that cannot be read fails the picture, as damaged
    // data does in the other decoders, at once: carrying on costs a failed
    // read per strip of a file whose pixel data is missing.
    if (!TIFFRGBAImageOK(t, message) || !TIFFRGBAImageBegin(&img, t, 1, message)) return GenericError;
    std::unique_ptr<TIFFRGBAImage, RgbaImageEnd> end(&img);
    img.req_orientation = ORIENTATION_TOPLEFT;
    // Stored bottom row first: each band comes out upside down, and the
    // bands from the bottom of the picture.
    const bool flipped = img.orientation == ORIENTATION_BOTLEFT || img.orientation == ORIENTATION_BOTRIGHT ||
                         img.orientation == ORIENTATION_LEFTBOT || img.orientation == ORIENTATION_RIGHTBOT;
    std::vector<std::uint32_t> raster(target ? 0 : static_cast<size_t>(w) * band);
    for (std::uint32_t y = 0; y < h; y += band) {
      if (DecodeAborted()) return Aborted;
      const std::uint32_t n = std::min(band, h - y);
      const std::uint32_t top = flipped ? h - y - n : y;
      std::uint32_t* to = target ? target + static_cast<size_t>(top) * w : raster.data();
      img.row_offset = static_cast<int>(y);
      img.col_offset = 0;
      if (!TIFFRGBAImageGet(&img, to, w, n)) return GenericError;
      for (std::uint32_t j = 0; j < n; ++j)
        put(static_cast<int>(top + j), to + static_cast<size_t>(j) * w, static_cast<int>(w));
    }
    return Ok;
  }

  SharedBytes data_;
  MemFile file_;
  TiffPtr tif_;
  std::mutex mutex_;
  int height_ = 0;
};

}  // namespace

// Reads the header of the first page only: its pixels are decoded when they
// are first needed, whole, band by band or reduced.
GpStatus LoadTiff(const SharedBytes& data, size_t offset, LoadedImage& out) {
  auto source = std::make_shared<TiffSource>(data, offset);
  if (!source->Open()) return GenericError;
  TIFF* t = source->Tiff();
  int pages = TIFFNumberOfDirectories(t);
  if (pages < 1) return GenericError;
  if (!TIFFSetDirectory(t, 0)) return GenericError;
  std::uint32_t w = 0, h = 0;
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
  if (w == 0 || h == 0 || w > 0x7FFFFFFF / 4 || h > 0x7FFFFFFF / 4) return GenericError;
  if (GpStatus st = out.reducedOnly ? CheckReducedSize(w, h) : CheckPictureSize(w, h); st != Ok) return st;
  bool alpha = HasAlpha(t);
  std::uint16_t photometric = PHOTOMETRIC_RGB;
  TIFFGetFieldDefaulted(t, TIFFTAG_PHOTOMETRIC, &photometric);
  float dx = 96, dy = 96;
  bool real = false;
  Resolution(t, dx, dy, real);
  out.type = ImageTypeBitmap;
  out.rawFormat = ImageFormatTIFF;
  out.format = alpha ? PixelFormat32bppARGB : PixelFormat24bppRGB;
  out.flags = ImageFlagsHasRealPixelSize | ImageFlagsReadOnly | FlagsForFormat(out.format) |
              (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE
                   ? ImageFlagsColorSpaceGRAY
                   : ImageFlagsColorSpaceRGB);
  if (real) out.flags |= ImageFlagsHasRealDPI;
  out.dpiX = dx;
  out.dpiY = dy;
  out.width = static_cast<int>(w);
  out.height = static_cast<int>(h);
  out.frameDimension = FrameDimensionPage;
  out.frameCount = static_cast<std::uint32_t>(pages);
  out.decoded = false;
  out.consumed = data->size() - offset;
  out.source = std::move(source);
  return Ok;
}

GpStatus SaveTiff(const EncodeInput& in, const EncoderParameters* params, Bytes& out) {
  Pixels px = ToArgb(in.pixels);
  std::int64_t depth = ParamLong(params, EncoderColorDepth, 0);
  std::int64_t compression = ParamLong(params, EncoderCompression, EncoderValueCompressionLZW);
  bool alpha;
  if (depth == 24)
    alpha = false;
  else if (depth == 32)
    alpha = true;
  else {
    alpha = IsAlphaPixelFormat(in.format);
    for (std::uint32_t c : px.argb)
      if (!alpha && (c >> 24) != 255) alpha = true;
  }
  MemFile file;
  file.out = &out;
  TiffPtr tif(Open(&file, "w"));
  if (!tif) return GenericError;
  TIFF* t = tif.get();
  int spp = alpha ? 4 : 3;
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(px.width));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(px.height));
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, spp);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  if (compression == EncoderValueCompressionNone) {
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  } else {
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
  }
  if (alpha) {
    std::uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
  }
  TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  TIFFSetField(t, TIFFTAG_XRESOLUTION, static_cast<double>(in.dpiX > 0 ? in.dpiX : 96));
  TIFFSetField(t, TIFFTAG_YRESOLUTION, static_cast<double>(in.dpiY > 0 ? in.dpiY : 96));
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
  std::vector<std::uint8_t> row(static_cast<size_t>(px.width) * spp);
  for (int y = 0; y < px.height; ++y) {
    const std::uint32_t* s = px.Row(y);
    std::uint8_t* d = row.data();
    for (int x = 0; x < px.width; ++x) {
      std::uint32_t c = s[x];
      *d++ = static_cast<std::uint8_t>(c >> 16);
      *d++ = static_cast<std::uint8_t>(c >> 8);
      *d++ = static_cast<std::uint8_t>(c);
      if (alpha) *d++ = static_cast<std::uint8_t>(c >> 24);
    }
    if (TIFFWriteScanline(t, row.data(), static_cast<std::uint32_t>(y), 0) < 0) return GenericError;
  }
  if (!TIFFWriteDirectory(t)) return GenericError;
  tif.reset();
  return Ok;
}

}  // namespace gdip
