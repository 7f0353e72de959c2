// PNG through libpng: every colour type is read as 8-bit BGRA (alpha kept)
// or BGRX; written as RGBA, RGB or a palette with transparency entries.
// Loading reads the header only; the pixels are decoded when first needed,
// at full size, row by row into a reader's own buffer, or reduced row by
// row for a thumbnail, so a small file declaring a large picture costs
// what is asked of it.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gdiplus/GdiPlusInternal.h"

namespace gdip {

namespace {

void OnPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnPngWarning(png_structp, png_const_charp) {}
// After each row the decoder reads (of any pass): stops it once nobody
// wants the picture any more.
void OnPngRow(png_structp png, png_uint_32, int) {
  if (DecodeStopped()) png_error(png, "aborted");
}

struct PngReader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  const std::uint8_t* data = nullptr;
  size_t size = 0;
  size_t pos = 0;
  bool alpha = false;
  int width = 0;
  int height = 0;
  float dpiX = 96;
  float dpiY = 96;
  bool realDpi = false;
  bool interlaced = false;
  ~PngReader() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  }
};

void ReadBytes(png_structp png, png_bytep out, png_size_t len) {
  auto* r = static_cast<PngReader*>(png_get_io_ptr(png));
  if (len > r->size - r->pos) png_error(png, "truncated");
  std::memcpy(out, r->data + r->pos, len);
  r->pos += len;
}

// Reads the header and sets the transforms; rows are then BGRA / BGRX.
// deinterlace: libpng assembles interlaced rows (the caller holds the whole
// picture); otherwise each pass's rows come as they are (see ReduceRows).
bool ReadHeader(PngReader* r, bool deinterlace = true) {
  r->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
  if (!r->png) return false;
  r->info = png_create_info_struct(r->png);
  if (!r->info) return false;
  if (setjmp(png_jmpbuf(r->png))) return false;
  png_set_read_fn(r->png, r, ReadBytes);
  png_set_read_status_fn(r->png, OnPngRow);
  // No reader takes a PNG's text: its text chunks are passed over unread.
  // libpng would inflate each compressed one inside the header read (and
  // after the rows), before any check of the read's work: megabytes each
  // from a few hundred bytes.
  static const png_byte kTextChunks[] = "tEXt\0zTXt\0iTXt";
  png_set_keep_unknown_chunks(r->png, PNG_HANDLE_CHUNK_NEVER, kTextChunks, 3);
  png_read_info(r->png, r->info);
  png_uint_32 w = 0, h = 0;
  int depth = 0, colorType = 0;
  png_get_IHDR(r->png, r->info, &w, &h, &depth, &colorType, nullptr, nullptr, nullptr);
  if (w == 0 || h == 0 || w > 0x7FFF'FFFF || h > 0x7FFF'FFFF) return false;
  r->width = static_cast<int>(w);
  r->height = static_cast<int>(h);
  r->alpha = (colorType & PNG_COLOR_MASK_ALPHA) || png_get_valid(r->png, r->info, PNG_INFO_tRNS);
  png_uint_32 resX = 0, resY = 0;
  int unit = 0;
  if (png_get_pHYs(r->png, r->info, &resX, &resY, &unit) && unit == PNG_RESOLUTION_METER && resX && resY) {
    r->dpiX = static_cast<float>(std::round(resX * 0.0254 * 100.0) / 100.0);
    r->dpiY = static_cast<float>(std::round(resY * 0.0254 * 100.0) / 100.0);
    r->realDpi = true;
  }
  png_set_expand(r->png);
  png_set_scale_16(r->png);
  if (!(colorType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(r->png);
  png_set_bgr(r->png);
  if (!r->alpha) png_set_filler(r->png, 0xFF, PNG_FILLER_AFTER);
  r->interlaced = png_get_interlace_type(r->png, r->info) == PNG_INTERLACE_ADAM7;
  if (deinterlace) png_set_interlace_handling(r->png);
  png_read_update_info(r->png, r->info);
  return png_get_rowbytes(r->png, r->info) == static_cast<size_t>(r->width) * 4;
}

bool ReadRows(PngReader* r, png_bytep* rows) {
  if (setjmp(png_jmpbuf(r->png))) return false;
  png_read_image(r->png, rows);
  png_read_end(r->png, nullptr);
  return true;
}

// The bytes of the PNG at the start of data: its chunks up to IEND (all of
// data when it ends first).
size_t PngLength(const std::uint8_t* data, size_t size) {
  std::uint64_t at = 8;
  while (at + 12 <= size) {
    const std::uint64_t length = (static_cast<std::uint64_t>(data[at]) << 24) | (data[at + 1] << 16) |
                                 (data[at + 2] << 8) | data[at + 3];
    const bool end = std::memcmp(data + at + 4, "IEND", 4) == 0;
    at += 12 + length;
    if (end) return static_cast<size_t>(std::min<std::uint64_t>(at, size));
  }
  return size;
}

// The rows after the header into a picture of the reader's size.
GpStatus ReadPixels(PngReader& r, Pixels& out) {
  if (GpStatus st = CheckPictureSize(r.width, r.height); st != Ok) return st;
  out.Allocate(r.width, r.height, r.alpha ? Storage::Argb : Storage::Rgb);
  std::vector<png_bytep> rows(r.height);
  for (int y = 0; y < r.height; ++y) rows[y] = reinterpret_cast<png_bytep>(out.Row(y));
  if (!ReadRows(&r, rows.data())) return DecodeFailure(GenericError);
  return Ok;
}

GpStatus Decode(const std::uint8_t* data, size_t size, Pixels& out, PngReader& r) {
  r.data = data;
  r.size = size;
  if (!ReadHeader(&r)) return GenericError;
  return ReadPixels(r, out);
}

// Hands every row of a non-interlaced picture to the sink, one held at a time.
bool ReadEachRow(PngReader* r, std::uint32_t* row, const FrameSource::RowSink& sink) {
  if (setjmp(png_jmpbuf(r->png))) return false;
  for (int y = 0; y < r->height; ++y) {
    png_read_row(r->png, reinterpret_cast<png_bytep>(row), nullptr);
    sink(y, row);
  }
  return true;
}

// Hands every row of every pass of an interlaced picture to put(y, row,
// count, x0, step): the pass's count pixels of row y, which lie at columns
// x0, x0 + step, ... One row is held at a time.
template <class Put>
bool ReadEachPassRow(PngReader* r, std::uint32_t* row, Put& put) {
  if (setjmp(png_jmpbuf(r->png))) return false;
  const auto w = static_cast<png_uint_32>(r->width), h = static_cast<png_uint_32>(r->height);
  for (int pass = 0; pass < 7; ++pass) {
    const png_uint_32 cols = PNG_PASS_COLS(w, pass), rows = PNG_PASS_ROWS(h, pass);
    if (cols == 0 || rows == 0) continue;  // libpng skips empty passes too
    for (png_uint_32 i = 0; i < rows; ++i) {
      png_read_row(r->png, reinterpret_cast<png_bytep>(row), nullptr);
      const auto y = static_cast<int>(PNG_PASS_START_ROW(pass) + (i << PNG_PASS_ROW_SHIFT(pass)));
      put(y, row, static_cast<int>(cols), static_cast<int>(PNG_PASS_START_COL(pass)), 1 << PNG_PASS_COL_SHIFT(pass));
    }
  }
  return true;
}

// Feeds every row (of every pass of an interlaced picture, each pixel at
// its place) to the reducer, one row held at a time.
bool ReduceRows(PngReader* r, std::uint32_t* row, RowReducer& reducer) {
  if (!r->interlaced)
    return ReadEachRow(r, row, [&](int y, const std::uint32_t* argb) { reducer.Add(y, argb, r->width); });
  auto put = [&](int y, const std::uint32_t* argb, int count, int x0, int step) {
    reducer.Add(y, argb, count, x0, step);
  };
  return ReadEachPassRow(r, row, put);
}

// Hands the whole rows of an interlaced picture to the sink. The last of
// its seven passes is every odd row whole, so those go out as they come;
// the even rows are gathered from the first six passes (half the picture
// held) and go out once those passes are done.
bool InterlacedRows(PngReader* r, std::uint32_t* row, const FrameSource::RowSink& sink) {
  const auto w = static_cast<size_t>(r->width);
  std::vector<std::uint32_t> even(w * ((static_cast<size_t>(r->height) + 1) / 2));
  int nextEven = 0;
  auto flushEven = [&] {
    for (; nextEven < r->height; nextEven += 2) sink(nextEven, even.data() + w * static_cast<size_t>(nextEven / 2));
  };
  auto put = [&](int y, const std::uint32_t* argb, int count, int x0, int step) {
    if (y % 2 == 1) {  // the last pass: a whole odd row
      flushEven();
      sink(y, argb);
      return;
    }
    std::uint32_t* to = even.data() + w * static_cast<size_t>(y / 2);
    for (int i = 0; i < count; ++i) to[x0 + i * step] = argb[i];
  };
  if (!ReadEachPassRow(r, row, put)) return false;
  flushEven();
  return true;
}

// The pixels of a loaded PNG. Above the size limit (loaded for a
// thumbnail) a full decode is refused by the limit; a reduced one reads row
// by row.
class PngSource : public FrameSource {
public:
  PngSource(SharedBytes data, size_t offset, size_t size) : data_(std::move(data)), offset_(offset), size_(size) {}

  // An interlaced picture holds half of itself on the way (see InterlacedRows).
  GpStatus DecodeRows(const RowSink& sink) override {
    PngReader r;
    r.data = data_->data() + offset_;
    r.size = size_;
    if (!ReadHeader(&r, false)) return GenericError;
    if (GpStatus st = CheckPictureSize(r.width, r.height); st != Ok) return st;
    std::vector<std::uint32_t> row(static_cast<size_t>(r.width));
    return (r.interlaced ? InterlacedRows(&r, row.data(), sink) : ReadEachRow(&r, row.data(), sink))
               ? Ok
               : DecodeFailure(GenericError);
  }

  GpStatus Decode(std::uint32_t index, Pixels& out, float&, float&) override {
    if (index != 0) return InvalidParameter;
    PngReader r;
    return gdip::Decode(data_->data() + offset_, size_, out, r);
  }

  GpStatus DecodeScaled(int minW, int minH, Pixels& out) override {
    PngReader r;
    r.data = data_->data() + offset_;
    r.size = size_;
    if (!ReadHeader(&r, false)) return GenericError;
    if (GpStatus st = CheckReducedSize(r.width, r.height); st != Ok) return st;
    RowReducer reducer(r.width, r.height, minW, minH);
    std::vector<std::uint32_t> row(static_cast<size_t>(r.width));
    if (!ReduceRows(&r, row.data(), reducer)) return DecodeFailure(GenericError);
    out = reducer.Finish();
    return Ok;
  }

private:
  SharedBytes data_;
  size_t offset_;
  size_t size_;
};

}  // namespace

GpStatus DecodePngPixels(const std::uint8_t* data, size_t size, Pixels& out, PixelFormat& format, float& dpiX,
                         float& dpiY) {
  PngReader r;
  GpStatus st = Decode(data, size, out, r);
  if (st != Ok) return st;
  format = r.alpha ? PixelFormat32bppARGB : PixelFormat24bppRGB;
  dpiX = r.dpiX;
  dpiY = r.dpiY;
  return Ok;
}

GpStatus LoadPng(const SharedBytes& data, size_t offset, LoadedImage& out) {
  PngReader r;
  r.data = data->data() + offset;
  r.size = data->size() - offset;
  if (!ReadHeader(&r)) return GenericError;
  const bool reduced = out.reducedOnly && CheckPictureSize(r.width, r.height) != Ok;
  if (GpStatus st = reduced ? CheckReducedSize(r.width, r.height) : CheckPictureSize(r.width, r.height); st != Ok)
    return st;
  const size_t length = PngLength(r.data, r.size);
  out.source = std::make_shared<PngSource>(data, offset, length);
  out.type = ImageTypeBitmap;
  out.rawFormat = ImageFormatPNG;
  out.format = r.alpha ? PixelFormat32bppARGB : PixelFormat24bppRGB;
  out.flags = ImageFlagsHasRealPixelSize | ImageFlagsReadOnly | ImageFlagsColorSpaceRGB | FlagsForFormat(out.format);
  if (r.realDpi) out.flags |= ImageFlagsHasRealDPI;
  out.dpiX = r.dpiX;
  out.dpiY = r.dpiY;
  out.width = r.width;
  out.height = r.height;
  out.decoded = false;
  out.consumed = length;
  return Ok;
}

// ---- Encoding ------------------------------------------------------------------------

namespace {

struct PngWriter {
  png_structp png = nullptr;
  png_infop info = nullptr;
  Bytes* out = nullptr;
  GpStatus failure = Ok;  // of a write that failed (an error to libpng)
  ~PngWriter() {
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
  }
};

void WriteBytes(png_structp png, png_bytep data, png_size_t len) {
  auto* w = static_cast<PngWriter*>(png_get_io_ptr(png));
  w->failure = Guarded([&] {
    w->out->insert(w->out->end(), data, data + len);
    return Ok;
  });
  if (w->failure != Ok) png_error(png, "write failed");
}
void FlushBytes(png_structp) {}

struct PngImageSpec {
  int width;
  int height;
  int colorType;  // PNG_COLOR_TYPE_*
  const png_color* palette;
  int paletteCount;
  const png_byte* trans;
  int transCount;
  float dpiX;
  float dpiY;
};

bool WritePng(PngWriter* w, const PngImageSpec& s, png_bytep* rows) {
  w->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
  if (!w->png) return false;
  w->info = png_create_info_struct(w->png);
  if (!w->info) return false;
  if (setjmp(png_jmpbuf(w->png))) return false;
  png_set_write_fn(w->png, w, WriteBytes, FlushBytes);
  png_set_IHDR(w->png, w->info, static_cast<png_uint_32>(s.width), static_cast<png_uint_32>(s.height), 8,
               s.colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (s.colorType == PNG_COLOR_TYPE_PALETTE) {
    png_set_PLTE(w->png, w->info, s.palette, s.paletteCount);
    if (s.transCount > 0) png_set_tRNS(w->png, w->info, s.trans, s.transCount, nullptr);
  }
  if (s.dpiX > 0 && s.dpiY > 0)
    png_set_pHYs(w->png, w->info, static_cast<png_uint_32>(std::lround(s.dpiX / 0.0254)),
                 static_cast<png_uint_32>(std::lround(s.dpiY / 0.0254)), PNG_RESOLUTION_METER);
  png_write_info(w->png, w->info);
  if (s.colorType != PNG_COLOR_TYPE_PALETTE) {
    png_set_bgr(w->png);
    if (s.colorType == PNG_COLOR_TYPE_RGB) png_set_filler(w->png, 0, PNG_FILLER_AFTER);
  }
  png_write_image(w->png, rows);
  png_write_end(w->png, nullptr);
  return true;
}

}  // namespace

GpStatus SavePng(const EncodeInput& in, const EncoderParameters*, Bytes& out) {
  const Pixels& src = in.pixels;
  PngWriter w;
  w.out = &out;
  PngImageSpec spec{src.width, src.height, PNG_COLOR_TYPE_RGB_ALPHA, nullptr, 0, nullptr, 0, in.dpiX, in.dpiY};
  std::vector<png_bytep> rows(src.height);
  if (src.storage == Storage::Indexed && !src.palette.empty()) {
    std::vector<png_color> pal(src.palette.size());
    std::vector<png_byte> trans(src.palette.size());
    int transCount = 0;
    for (size_t i = 0; i < src.palette.size(); ++i) {
      ARGB c = src.palette[i];
      pal[i] = png_color{static_cast<png_byte>(c >> 16), static_cast<png_byte>(c >> 8), static_cast<png_byte>(c)};
      trans[i] = static_cast<png_byte>(c >> 24);
      if (trans[i] != 255) transCount = static_cast<int>(i) + 1;
    }
    spec.colorType = PNG_COLOR_TYPE_PALETTE;
    spec.palette = pal.data();
    spec.paletteCount = static_cast<int>(pal.size());
    spec.trans = trans.data();
    spec.transCount = transCount;
    std::vector<std::uint8_t> idx = src.index;
    for (int y = 0; y < src.height; ++y) rows[y] = idx.data() + static_cast<size_t>(y) * src.width;
    if (!WritePng(&w, spec, rows.data())) return w.failure != Ok ? w.failure : GenericError;
    return Ok;
  }
  Pixels px = ToArgb(src);
  bool alpha = false;
  for (std::uint32_t c : px.argb)
    if ((c >> 24) != 255) {
      alpha = true;
      break;
    }
  spec.colorType = alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
  for (int y = 0; y < px.height; ++y) rows[y] = reinterpret_cast<png_bytep>(px.Row(y));
  if (!WritePng(&w, spec, rows.data())) return w.failure != Ok ? w.failure : GenericError;
  return Ok;
}

}  // namespace gdip
