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
int MapProc(thandle_t, void**, toff_t*) { return 0; }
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

class TiffSource : public FrameSource {
public:
  TiffSource(SharedBytes data, size_t offset) : data_(std::move(data)) {
    file_.data = data_->data() + offset;
    file_.size = data_->size() - offset;
  }
  bool Open() {
    tif_.reset(gdip::Open(&file_, "rm"));
    return tif_ != nullptr;
  }
  TIFF* Tiff() { return tif_.get(); }

  GpStatus Decode(std::uint32_t index, Pixels& out, float& dpiX, float& dpiY) override {
    std::lock_guard<std::mutex> guard(mutex_);
    TIFF* t = tif_.get();
    if (!TIFFSetDirectory(t, static_cast<tdir_t>(index))) return InvalidParameter;
    std::uint32_t w = 0, h = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    if (w == 0 || h == 0 || w > 0x7FFFFFFF / 4 || h > 0x7FFFFFFF / 4) return GenericError;
    if (GpStatus st = CheckPictureSize(w, h); st != Ok) return st;
    bool alpha = HasAlpha(t);
    bool real = false;
    Resolution(t, dpiX, dpiY, real);
    out.Allocate(static_cast<int>(w), static_cast<int>(h), alpha ? Storage::Pargb : Storage::Rgb);
    if (!TIFFReadRGBAImageOriented(t, w, h, out.argb.data(), ORIENTATION_TOPLEFT, 0)) return GenericError;
    // The RGBA interface gives R in the low byte (and premultiplied alpha).
    for (auto& c : out.argb) c = (c & 0xFF00FF00u) | ((c & 0xFF) << 16) | ((c >> 16) & 0xFF);
    return Ok;
  }

private:
  SharedBytes data_;
  MemFile file_;
  TiffPtr tif_;
  std::mutex mutex_;
};

}  // namespace

GpStatus LoadTiff(const SharedBytes& data, size_t offset, LoadedImage& out) {
  auto source = std::make_shared<TiffSource>(data, offset);
  if (!source->Open()) return GenericError;
  TIFF* t = source->Tiff();
  int pages = TIFFNumberOfDirectories(t);
  if (pages < 1) return GenericError;
  TIFFSetDirectory(t, 0);
  bool alpha = HasAlpha(t);
  std::uint16_t photometric = PHOTOMETRIC_RGB;
  TIFFGetFieldDefaulted(t, TIFFTAG_PHOTOMETRIC, &photometric);
  float dx = 96, dy = 96;
  bool real = false;
  Resolution(t, dx, dy, real);
  GpStatus st = source->Decode(0, out.pixels, dx, dy);
  if (st != Ok) return st;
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
  out.width = out.pixels.width;
  out.height = out.pixels.height;
  out.frameDimension = FrameDimensionPage;
  out.frameCount = static_cast<std::uint32_t>(pages);
  out.decoded = true;
  out.consumed = data->size() - offset;
  if (pages > 1) out.source = std::move(source);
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
