// TIFF through libtiff, in memory. Every page is a frame along the page
// dimension; pages are decoded when selected, a few rows or a stored band
// at a time (each plane of a page stored in planes apart by a reader of its
// own). A page whose strips or tiles are JPEG streams is weighed as one
// JPEG picture and decoded by the JPEG reader, under the limits of a JPEG
// file, each piece only down to the last row of the page it covers.
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <map>

#include "gdiplus/CompressionWindow.h"
#include "gdiplus/GdiPlusInternal.h"
#include "gdiplus/JpegScanLimit.h"
#include "gdiplus/TiffLibrary.h"

namespace gdip {

namespace {

// A TIFF file in memory, read-only (data) or growing (out).
struct MemFile {
  const std::uint8_t* data = nullptr;
  size_t size = 0;
  Bytes* out = nullptr;
  size_t pos = 0;
  GpStatus failure = Ok;  // of a write that failed (told to libtiff as a failed write)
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
  const GpStatus st = Guarded([&] {
    size_t k = static_cast<size_t>(n);
    if (f->pos + k > f->out->size()) f->out->resize(f->pos + k);
    std::memcpy(f->out->data() + f->pos, buf, k);
    f->pos += k;
    return Ok;
  });
  if (st == Ok) return n;
  f->failure = st;
  return -1;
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

// The most bytes a page's stored band (a strip with all its planes, a tile,
// or the rows read of a strip), the working buffer its codec keeps beside
// it and the band's 32-bit pixels may take together: three quarters of a
// full picture's bytes, so that beside a reader's own buffer of the picture
// they stay within the budget.
std::uint64_t BandLimit() { return PictureByteLimit() / 4 * 3; }

struct TiffOptionsFree {
  void operator()(TIFFOpenOptions* opts) const { TIFFOpenOptionsFree(opts); }
};

TIFF* Open(MemFile* f, const char* mode) {
  const std::unique_ptr<TIFFOpenOptions, TiffOptionsFree> owner(TIFFOpenOptionsAlloc());
  TIFFOpenOptions* opts = owner.get();
  if (!opts) return nullptr;
  TIFFOpenOptionsSetErrorHandlerExtR(opts, Quiet, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(opts, Quiet, nullptr);
  // Whatever a layout makes libtiff or one of its codecs ask for at once is
  // held to the band's limit too (however small the budget, no less than
  // the fixed tables of a codec: LZW's codes, PixarLog's conversions): a
  // buffer the weighing below does not know of fails its allocation instead
  // of taking the memory.
  constexpr std::uint64_t kCodecTables = std::uint64_t(16) << 20;
  SetTiffAllocationCeiling(opts, std::max(BandLimit(), kCodecTables));
  return TIFFClientOpenExt("memory", mode, f, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc, MapProc, UnmapProc,
                           opts);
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

// Whether the RGBA interface's put routine gives a page's colour as stored,
// not premultiplied: grey with unassociated alpha, samples side by side
// (its routine for planes apart, and for RGB, premultiply).
bool GivesStraightAlpha(const TIFFRGBAImage& img) {
  return img.isContig && img.alpha == EXTRASAMPLE_UNASSALPHA &&
         (img.photometric == PHOTOMETRIC_MINISBLACK || img.photometric == PHOTOMETRIC_MINISWHITE);
}

// A row of the RGBA interface's pixels as premultiplied ARGB, in place.
void FromRgbaRow(std::uint32_t* row, std::uint32_t w, bool straight) {
  if (straight)
    for (std::uint32_t x = 0; x < w; ++x) row[x] = Premultiply(FromRgba(row[x]));
  else
    for (std::uint32_t x = 0; x < w; ++x) row[x] = FromRgba(row[x]);
}

struct RgbaImageEnd {
  void operator()(TIFFRGBAImage* img) const { TIFFRGBAImageEnd(img); }
};

// The most bytes of 32-bit pixels a page read band at a time holds for a
// band it chooses itself (rows of a large strip): 128 rows of 8,192.
constexpr std::uint64_t kBandBytes = std::uint64_t(4) << 20;

// A page's size and how its stored rows are shown: stored bottom row first,
// right column first (as the RGBA interface takes the orientations).
struct Page {
  std::uint32_t w = 0, h = 0;
  bool flipRows = false, flipColumns = false;
};

void Orient(TIFF* t, Page& page) {
  std::uint16_t o = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(t, TIFFTAG_ORIENTATION, &o);
  page.flipRows = o == ORIENTATION_BOTLEFT || o == ORIENTATION_BOTRIGHT || o == ORIENTATION_LEFTBOT ||
                  o == ORIENTATION_RIGHTBOT;
  page.flipColumns = o == ORIENTATION_TOPRIGHT || o == ORIENTATION_BOTRIGHT || o == ORIENTATION_RIGHTTOP ||
                     o == ORIENTATION_RIGHTBOT;
}

std::uint16_t Field16(TIFF* t, std::uint32_t tag, std::uint16_t fallback) {
  std::uint16_t v = fallback;
  TIFFGetFieldDefaulted(t, tag, &v);
  return v;
}

// The colour of a page whose strips or tiles are JPEG streams the JPEG
// reader takes as they are (8-bit samples stored side by side, no extra
// samples); Guess for any other page.
JpegColour OwnJpegColour(TIFF* t) {
  std::uint16_t photometric = 0;
  if (Field16(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE) != COMPRESSION_JPEG ||
      Field16(t, TIFFTAG_BITSPERSAMPLE, 1) != 8 || !TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric))
    return JpegColour::Guess;
  const std::uint16_t samples = Field16(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  if (samples > 1 && Field16(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) != PLANARCONFIG_CONTIG)
    return JpegColour::Guess;
  switch (photometric) {
    case PHOTOMETRIC_YCBCR: return samples == 3 ? JpegColour::YCbCr : JpegColour::Guess;
    case PHOTOMETRIC_RGB: return samples == 3 ? JpegColour::Rgb : JpegColour::Guess;
    case PHOTOMETRIC_MINISBLACK: return samples == 1 ? JpegColour::Grey : JpegColour::Guess;
    case PHOTOMETRIC_SEPARATED: return samples == 4 ? JpegColour::Cmyk : JpegColour::Guess;
    default: return JpegColour::Guess;
  }
}

// a times b, or the most a 64-bit count holds when that is more.
std::uint64_t Times(std::uint64_t a, std::uint64_t b) { return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b; }

// The most bytes a page's stored samples may come to decompressed, all its
// strips or tiles together: the work of reading it, whatever its pixels. 16
// bytes a pixel of the largest picture the read may make (four colours and
// alpha of 16 bits are 10), so that a small page of thousands of samples a
// pixel is refused before any of them is read.
std::uint64_t StoredPageLimit(bool reduced) {
  const std::uint64_t limit = PictureByteLimit(), factor = 4 * (reduced ? ReducedSizeFactor : 1);
  return limit > UINT64_MAX / factor ? UINT64_MAX : limit * factor;
}

// The bytes a page's codec holds of its own while it decodes a stored band
// of `pixels` pixels, beside the band: PixarLog the band again as 16-bit
// samples, the LogLuv codecs a 32-bit word a pixel. (The others hold a few
// rows at most: libtiff's JPEG codecs an iMCU row, the predictor a row.)
std::uint64_t CodecHeldBytes(TIFF* t, std::uint64_t pixels) {
  const std::uint64_t samples = Field16(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  switch (Field16(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE)) {
    case COMPRESSION_PIXARLOG: return Times(pixels, samples * 2);
    case COMPRESSION_SGILOG:
    case COMPRESSION_SGILOG24: return Times(pixels, 4);
    default: return 0;
  }
}

// What libtiff's conversion of one of a page's pixels costs, in pixels of
// plain 8-bit RGB (read, converted and reduced: about 4.4 ns here): the
// kinds it converts pixel by pixel in floating point, measured on pages of
// 8192 x 16384 whose strips share one stored row: CIELab 22 ns, LogLuv 21
// ns (its 24-bit form 30 ns), LogL 14 ns.
std::uint64_t ConversionWeight(TIFF* t) {
  switch (Field16(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK)) {
    case PHOTOMETRIC_CIELAB: return 6;
    case PHOTOMETRIC_LOGLUV: return Field16(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE) == COMPRESSION_SGILOG24 ? 7 : 5;
    case PHOTOMETRIC_LOGL: return 4;
    default: return 1;
  }
}

// The pixels libtiff converts to read a page: each tile whole, however
// little of it the page shows (strips: the page's rows), times what one
// costs. Held to the pixels of the largest reduced read of plain pixels
// (about 1.1 s here), full or reduced: more is refused as too costly
// before any is read.
std::uint64_t ConvertedPixelLimit() { return Times(GdipGetPictureSizeLimit(), ReducedSizeFactor); }

std::uint64_t ConvertedPixels(TIFF* t, std::uint32_t w, std::uint32_t h) {
  if (!TIFFIsTiled(t)) return Times(Times(w, h), ConversionWeight(t));
  std::uint32_t tw = 0, th = 0;
  TIFFGetField(t, TIFFTAG_TILEWIDTH, &tw);
  TIFFGetField(t, TIFFTAG_TILELENGTH, &th);
  const std::uint64_t across = (std::uint64_t{w} + tw - 1) / std::max<std::uint32_t>(tw, 1);
  const std::uint64_t down = (std::uint64_t{h} + th - 1) / std::max<std::uint32_t>(th, 1);
  return Times(Times(Times(across, down), Times(tw, th)), ConversionWeight(t));
}

// Whether the page's strips are compressed by a codec that decodes a strip
// from its start a row after another (libtiff's JPEG codec too, for the
// streams of one scan it is given: the others are refused first).
bool DecodesRowAfterRow(TIFF* t) {
  if (TIFFIsTiled(t)) return false;
  switch (Field16(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE)) {
    case COMPRESSION_NONE:
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4:
    case COMPRESSION_LZW:
    case COMPRESSION_PACKBITS:
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
    case COMPRESSION_LZMA:
    case COMPRESSION_ZSTD:
    case COMPRESSION_JPEG: return true;
    default: return false;
  }
}

// Whether the RGBA interface's put routine can be given rows read one at a
// time (TIFFReadScanline): strips of samples side by side, decoded row
// after row. Subsampled colour comes in blocks of rows (a JPEG page's is
// made whole by libtiff's codec, and the page then shown as RGB).
bool ReadsByScanline(TIFF* t, const TIFFRGBAImage& img) {
  return img.isContig && img.put.contig && img.photometric != PHOTOMETRIC_YCBCR && DecodesRowAfterRow(t);
}

// Whether the rows of a page whose samples are stored in planes apart can
// be read one at a time, a plane after another: grey or RGB (and an alpha
// plane), each plane in strips decoded row after row.
bool ReadsPlanesByScanline(TIFF* t, const TIFFRGBAImage& img) {
  const bool grey = img.photometric == PHOTOMETRIC_MINISBLACK || img.photometric == PHOTOMETRIC_MINISWHITE;
  return !img.isContig && img.put.separate && (grey || img.photometric == PHOTOMETRIC_RGB) && DecodesRowAfterRow(t);
}

// The pages of a TIFF, each decoded when it is selected. The first page is
// also read band by band (a strip or a row of tiles at a time, a few rows of
// a large strip), for a reader with a buffer of its own and for a reduced
// picture, so that neither needs the page whole in memory. A page of JPEG
// strips or tiles goes through the JPEG reader, under its limits.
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
    const GpStatus st = Bands(static_cast<tdir_t>(index), nullptr, whole, [](int, const std::uint32_t*, int) {});
    if (st != Ok) out = Pixels();
    return st;
  }

  GpStatus DecodeRows(const RowSink& sink) override {
    std::vector<std::uint32_t> row;
    return Bands(0, nullptr, BandAtATime, [&](int y, const std::uint32_t* argb, int w) {
      row.resize(static_cast<size_t>(w));
      for (int x = 0; x < w; ++x) row[x] = Unpremultiply(argb[x]);
      sink(y, row.data());
    });
  }

  // A page of JPEG pieces comes scaled down by its decoder to no less than
  // asked, into a picture of that size; any other page's rows are reduced
  // as they come.
  GpStatus DecodeScaled(int minW, int minH, Pixels& out) override {
    Pixels scaled;
    const auto whole = [&](TIFF* t, std::uint32_t w, std::uint32_t h) -> std::uint32_t* {
      if (OwnJpegColour(t) == JpegColour::Guess) return nullptr;
      scaled.Allocate(static_cast<int>(w), static_cast<int>(h), Storage::Rgb);
      return scaled.argb.data();
    };
    std::unique_ptr<RowReducer> reducer;
    std::vector<std::uint32_t> row;
    const int least[2] = {minW, minH};
    const GpStatus st = Bands(0, least, whole, [&](int y, const std::uint32_t* argb, int w) {
      if (!scaled.argb.empty()) return;
      if (!reducer) reducer = std::make_unique<RowReducer>(w, height_, minW, minH);
      row.resize(static_cast<size_t>(w));
      for (int x = 0; x < w; ++x) row[x] = Unpremultiply(argb[x]);
      reducer->Add(y, row.data(), w);
    });
    if (st != Ok) return st;
    if (!scaled.argb.empty()) {
      out = std::move(scaled);
      return Ok;
    }
    if (!reducer) return GenericError;
    out = reducer->Finish();
    return Ok;
  }

private:
  // The size of the current page, checked against the limit of a full
  // decode, or of a reduced one.
  GpStatus PageSize(TIFF* t, Page& page, bool reduced) {
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &page.w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &page.h);
    if (page.w == 0 || page.h == 0 || page.w > 0x7FFFFFFF / 4 || page.h > 0x7FFFFFFF / 4) return GenericError;
    height_ = static_cast<int>(page.h);
    Orient(t, page);
    return reduced ? CheckReducedSize(page.w, page.h) : CheckPictureSize(page.w, page.h);
  }

  // The size a page's strips or tiles are declared, as their JPEG streams
  // may be (a strip is as wide as the page); false when it names none.
  static bool PieceSize(TIFF* t, const Page& page, std::uint32_t& pw, std::uint32_t& ph) {
    pw = page.w;
    ph = 0;
    if (TIFFIsTiled(t)) {
      TIFFGetField(t, TIFFTAG_TILEWIDTH, &pw);
      TIFFGetField(t, TIFFTAG_TILELENGTH, &ph);
    } else {
      TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &ph);
    }
    return pw > 0 && ph > 0;
  }

  // For Bands: no buffer of the whole page, one band held at a time.
  static std::uint32_t* BandAtATime(TIFF*, std::uint32_t, std::uint32_t) { return nullptr; }

  // The bytes of strip or tile i, where the file holds them; null when they
  // are not in it.
  const std::uint8_t* Piece(TIFF* t, std::uint32_t i, size_t& size) const {
    const std::uint64_t at = TIFFGetStrileOffset(t, i), n = TIFFGetStrileByteCount(t, i);
    size = static_cast<size_t>(n);
    return n > 0 && at < file_.size && n <= file_.size - at ? file_.data + at : nullptr;
  }

  // Decodes a page band by band, stopping between bands (and within a JPEG
  // piece) once nobody wants the picture any more. least (minW, minH), or
  // null for the page at full size: a page of JPEG pieces is then decoded
  // scaled down to no less than that. whole(t, w, h) is told the size of the
  // rows to come and gives the buffer of the whole page they go into (w
  // pixels a row), or null for one band held at a time; put(y, argb, w) then
  // takes each row, premultiplied, in that buffer or the band's.
  template <class Whole, class Put>
  GpStatus Bands(tdir_t index, const int* least, Whole whole, Put put) {
    std::lock_guard<std::mutex> guard(mutex_);
    TIFF* t = tif_.get();
    if (!TIFFSetDirectory(t, index)) return index == 0 ? GenericError : InvalidParameter;
    Page page;
    if (GpStatus st = PageSize(t, page, least != nullptr); st != Ok) return st;
    const bool jpeg = Field16(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE) == COMPRESSION_JPEG;
    const JpegColour colour = jpeg ? OwnJpegColour(t) : JpegColour::Guess;
    std::uint64_t stored = 0;
    if (jpeg)
      if (GpStatus st = WeighJpegPieces(t, page, least != nullptr, colour != JpegColour::Guess, stored); st != Ok)
        return st;
    if (colour != JpegColour::Guess)
      return JpegPieces(t, page, colour, least ? JpegScaleFor(page.w, page.h, least[0], least[1]) : 8, least != nullptr,
                        stored, whole, put);
    // libtiff decodes every strip or tile whole (the JPEG reader only the
    // rows of the page a piece covers, weighed above).
    if (GpStatus st = WeighStoredPage(t, least != nullptr); st != Ok) return st;
    if (ConvertedPixels(t, page.w, page.h) > ConvertedPixelLimit()) return ValueOverflow;
    char message[1024] = {};
    TIFFRGBAImage img{};
    // A strip or tile that cannot be read fails the picture, as damaged
    // data does in the other decoders, at once: carrying on costs a failed
    // read per strip of a file whose pixel data is missing.
    if (!TIFFRGBAImageOK(t, message) || !TIFFRGBAImageBegin(&img, t, 1, message)) return GenericError;
    std::unique_ptr<TIFFRGBAImage, RgbaImageEnd> end(&img);
    img.req_orientation = ORIENTATION_TOPLEFT;
    std::uint64_t window = 0;
    if (GpStatus st = WeighWindows(t, window); st != Ok) return st;
    if (ReadsByScanline(t, img) || ReadsPlanesByScanline(t, img)) {
      std::uint32_t rows = 0;
      if (GpStatus st = ScanlineBand(t, img, page, window, rows); st != Ok) return st;
      return Scanlines(t, index, img, page, rows, whole(t, page.w, page.h), put);
    }
    return StoredBands(t, img, page, window, whole, put);
  }

  // The samples of the page as libtiff stores them, every strip or tile
  // decompressed, within the limit of the read's work (OutOfMemory beyond).
  static GpStatus WeighStoredPage(TIFF* t, bool reduced) {
    const bool tiled = TIFFIsTiled(t);
    const std::uint64_t piece = tiled ? TIFFTileSize64(t) : TIFFStripSize64(t);
    const std::uint64_t count = tiled ? TIFFNumberOfTiles(t) : TIFFNumberOfStrips(t);
    // (libtiff gives no size for a piece whose size overflows.)
    if (piece == 0 || Times(piece, count) > StoredPageLimit(reduced)) return OutOfMemory;
    return Ok;
  }

  // The planes a page read row after row is read in (samples side by side:
  // one; else a colour plane each, and the alpha's).
  static std::uint16_t PlanesOf(const TIFFRGBAImage& img) {
    const bool grey = img.photometric == PHOTOMETRIC_MINISBLACK || img.photometric == PHOTOMETRIC_MINISWHITE;
    return img.isContig ? 1 : static_cast<std::uint16_t>((grey ? 1 : 3) + (img.alpha ? 1 : 0));
  }

  // The most window a piece of the page names, which its codec's library
  // allocates before it decodes the piece: the dictionary of an LZMA
  // piece's xz stream, the window of a zstd one (0 for other codecs). The
  // library fills no more of it than the piece decompresses to. Strips and
  // tiles may all name one stored stream: each stored piece is walked once
  // however many name it, the backstop asked between pieces. Its codec
  // decodes every stored byte of a piece for each strip or tile that names
  // it (a stream of empty blocks gives nothing), and an honest piece of
  // these codecs is never much larger than it decompresses to (its framing
  // and a chunk header each 64 KB at most): a page whose pieces, as named,
  // hold more is refused as too costly before any is decoded (OutOfMemory).
  GpStatus WeighWindows(TIFF* t, std::uint64_t& window) const {
    window = 0;
    const std::uint16_t compression = Field16(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    if (compression != COMPRESSION_LZMA && compression != COMPRESSION_ZSTD) return Ok;
    const std::uint64_t piece = TIFFIsTiled(t) ? TIFFTileSize64(t) : TIFFStripSize64(t);
    const std::uint32_t count = TIFFIsTiled(t) ? TIFFNumberOfTiles(t) : TIFFNumberOfStrips(t);
    constexpr std::uint64_t kFraming = 1024;
    const std::uint64_t decompressed = Times(piece, count);
    const std::uint64_t most = decompressed + decompressed / 64 + Times(count, kFraming);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> stored;  // each piece's offset and bytes
    stored.reserve(count);
    std::uint64_t named = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
      size_t size = 0;
      if (const std::uint8_t* data = Piece(t, i, size)) {
        named += size;
        if (named > most) return OutOfMemory;
        stored.emplace_back(static_cast<std::uint64_t>(data - file_.data), size);
      }
    }
    std::sort(stored.begin(), stored.end());
    stored.erase(std::unique(stored.begin(), stored.end()), stored.end());
    for (const auto& [at, size] : stored) {
      if (DecodeStopped()) return StoppedStatus();
      const std::uint8_t* data = file_.data + at;
      const size_t n = static_cast<size_t>(size);
      window = std::max(window, compression == COMPRESSION_LZMA ? XzDictionaryBytes(data, n) : ZstdWindowBytes(data, n));
    }
    window = std::min(window, piece);
    return Ok;
  }

  // The rows of a band read row after row, weighed by what is held of them:
  // their stored samples as libtiff reads them (samples a pixel times bits
  // times width, every plane), what the codec holds beside them (the window
  // of its library for each plane's reader), and their 32-bit pixels. As
  // many as a band holds, no more than a strip; a single row beyond the
  // band's limit is refused before anything is allocated.
  static GpStatus ScanlineBand(TIFF* t, const TIFFRGBAImage& img, const Page& page, std::uint64_t window,
                               std::uint32_t& rows) {
    const tmsize_t line = TIFFScanlineSize(t);
    if (line <= 0) return GenericError;
    const std::uint64_t row = Times(static_cast<std::uint64_t>(line), PlanesOf(img)) + std::uint64_t{page.w} * 4;
    const std::uint64_t codec = CodecHeldBytes(t, page.w) + Times(window, PlanesOf(img));
    if (row > BandLimit() || codec > BandLimit() - row) return OutOfMemory;
    std::uint32_t stored = 0;
    TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &stored);
    const std::uint64_t bandBytes = std::min(kBandBytes, PictureByteLimit());
    const std::uint64_t fit = std::min<std::uint64_t>(stored, bandBytes / row);
    rows = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(fit, 1, page.h));
    return Ok;
  }

  // Rows of a page in strips read a few at a time, whatever its strips'
  // size, and given to the put routine the RGBA interface chose: a picture
  // stored in one large strip is never held whole beside its pixels. A page
  // whose samples are stored in planes apart has each plane read by a
  // reader of its own (libtiff decodes a strip from its start, so one
  // reader going from plane to plane would decode each strip again from
  // there), the rows put together by the routine for planes.
  template <class Put>
  GpStatus Scanlines(TIFF* t, tdir_t index, TIFFRGBAImage& img, const Page& page, std::uint32_t rows,
                     std::uint32_t* target, Put put) {
    const tmsize_t line = TIFFScanlineSize(t);
    const std::uint32_t w = page.w, h = page.h;
    const bool grey = img.photometric == PHOTOMETRIC_MINISBLACK || img.photometric == PHOTOMETRIC_MINISWHITE;
    const std::uint16_t colours = grey ? 1 : 3;
    const std::uint16_t planes = PlanesOf(img);
    if (Field16(t, TIFFTAG_SAMPLESPERPIXEL, 1) < planes) return GenericError;
    // Plane 0 is read by the page's own reader, the others by readers of
    // the same file opened on the same page.
    std::vector<MemFile> files(planes, file_);
    std::vector<TiffPtr> readers(planes);
    std::vector<TIFF*> plane(planes, t);
    for (std::uint16_t k = 1; k < planes; ++k) {
      files[k].pos = 0;
      readers[k].reset(gdip::Open(&files[k], "r"));
      if (!readers[k] || !TIFFSetDirectory(readers[k].get(), index)) return GenericError;
      plane[k] = readers[k].get();
    }
    std::vector<std::uint8_t> samples(static_cast<size_t>(line) * rows * planes);
    const auto planeAt = [&](std::uint16_t k) { return samples.data() + static_cast<size_t>(line) * rows * k; };
    std::vector<std::uint32_t> raster(target ? 0 : static_cast<size_t>(w) * rows);
    const bool straight = GivesStraightAlpha(img);
    for (std::uint32_t y = 0; y < h; y += rows) {
      if (DecodeStopped()) return StoppedStatus();
      const std::uint32_t n = std::min(rows, h - y);
      for (std::uint16_t k = 0; k < planes; ++k)
        for (std::uint32_t j = 0; j < n; ++j)
          if (TIFFReadScanline(plane[k], planeAt(k) + static_cast<size_t>(line) * j, y + j, k) < 0) return GenericError;
      // Stored bottom row first, the band goes up the page from its first row.
      const std::uint32_t first = page.flipRows ? h - 1 - y : y;
      std::uint32_t* to = target ? target + static_cast<size_t>(first) * w : raster.data();
      const std::int32_t skew = target && page.flipRows ? -2 * static_cast<std::int32_t>(w) : 0;
      if (img.isContig) {
        img.put.contig(&img, to, 0, 0, w, n, 0, skew, planeAt(0));
      } else {
        unsigned char* red = planeAt(0);
        img.put.separate(&img, to, 0, 0, w, n, 0, skew, red, grey ? red : planeAt(1), grey ? red : planeAt(2),
                         img.alpha ? planeAt(colours) : nullptr);
      }
      for (std::uint32_t j = 0; j < n; ++j) {
        const std::uint32_t shown = page.flipRows ? first - j : first + j;
        std::uint32_t* row = target ? target + static_cast<size_t>(shown) * w : raster.data() + static_cast<size_t>(j) * w;
        if (page.flipColumns) std::reverse(row, row + w);
        FromRgbaRow(row, w, straight);
        put(static_cast<int>(shown), row, static_cast<int>(w));
      }
    }
    return Ok;
  }

  // A page through the RGBA interface a band at a time, as it stores them
  // (a strip or a row of tiles).
  template <class Whole, class Put>
  GpStatus StoredBands(TIFF* t, TIFFRGBAImage& img, const Page& page, std::uint64_t window, Whole whole, Put put) {
    const std::uint32_t w = page.w, h = page.h;
    std::uint32_t band = 0;
    if (TIFFIsTiled(t))
      TIFFGetField(t, TIFFTAG_TILELENGTH, &band);
    else
      TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &band);
    band = std::clamp<std::uint32_t>(band, 1, h);
    // The RGBA interface decodes a stored band whole (a strip with all its
    // planes, or a tile), and it is held, with what its codec keeps beside
    // it, and beside the band's 32-bit pixels unless they go into a buffer
    // of the whole page: together within the band's limit. A page stored in
    // one large strip of a layout read no other way (old-style JPEG, colour
    // subsampled without JPEG, PixarLog) is refused beyond that.
    const std::uint64_t planes = img.isContig ? 1 : img.alpha ? 4 : 3;
    std::uint32_t pieceW = w;
    if (TIFFIsTiled(t)) TIFFGetField(t, TIFFTAG_TILEWIDTH, &pieceW);
    const std::uint64_t decoded = Times(TIFFIsTiled(t) ? TIFFTileSize64(t) : TIFFStripSize64(t), planes);
    // (One handle decodes the pieces, one after another: one window.)
    const std::uint64_t codec = CodecHeldBytes(t, Times(pieceW, band)) + window;
    const std::uint64_t limit = BandLimit();
    if (decoded > limit || codec > limit - decoded) return OutOfMemory;
    const std::uint64_t stored = decoded + codec;
    std::uint32_t* target = whole(t, w, h);
    if (!target && stored + std::uint64_t{w} * band * 4 > limit) return OutOfMemory;
    std::vector<std::uint32_t> raster(target ? 0 : static_cast<size_t>(w) * band);
    for (std::uint32_t y = 0; y < h; y += band) {
      if (DecodeStopped()) return StoppedStatus();
      const std::uint32_t n = std::min(band, h - y);
      // Stored bottom row first: each band comes out upside down, and the
      // bands from the bottom of the picture.
      const std::uint32_t top = page.flipRows ? h - y - n : y;
      std::uint32_t* to = target ? target + static_cast<size_t>(top) * w : raster.data();
      img.row_offset = static_cast<int>(y);
      img.col_offset = 0;
      if (!TIFFRGBAImageGet(&img, to, w, n)) return GenericError;
      for (std::uint32_t j = 0; j < n; ++j) {
        std::uint32_t* row = to + static_cast<size_t>(j) * w;
        FromRgbaRow(row, w, GivesStraightAlpha(img));
        put(static_cast<int>(top + j), row, static_cast<int>(w));
      }
    }
    return Ok;
  }

  // A page whose strips or tiles are JPEG streams, each decoded by the JPEG
  // reader at scale M/8 (its tables kept apart in the file, JPEGTables), a
  // strip or a row of tiles at a time, and held to a JPEG file's limits: its
  // scans weighed first, its buffer within the budget beside the whole page
  // at that scale, the abort probe asked as it goes (the set-up of its
  // pieces paid for by their stored bytes, as weighed). The rows given are
  // the page's at that scale (height_ set to their count).
  template <class Whole, class Put>
  GpStatus JpegPieces(TIFF* t, const Page& page, JpegColour colour, unsigned scale, bool reduced,
                      std::uint64_t stored, Whole whole, Put put) {
    const bool tiled = TIFFIsTiled(t);
    std::uint32_t pw = 0, ph = 0;
    if (!PieceSize(t, page, pw, ph)) return GenericError;
    // A piece's stream is no larger than its strip or tile.
    const std::uint32_t streamW = pw, streamH = ph;
    pw = std::min(pw, page.w);
    ph = std::min(ph, page.h);
    const std::uint32_t across = (page.w + pw - 1) / pw, down = (page.h + ph - 1) / ph;
    if (std::uint64_t{across} * down > (tiled ? TIFFNumberOfTiles(t) : TIFFNumberOfStrips(t))) return GenericError;
    // Where each column and row of pieces starts at the scale read.
    const auto starts = [scale](std::uint32_t total, std::uint32_t piece) {
      std::vector<std::uint32_t> at{0};
      for (std::uint32_t from = 0; from < total; from += piece)
        at.push_back(at.back() + (std::min(piece, total - from) * scale + 7) / 8);
      return at;
    };
    const std::vector<std::uint32_t> xs = starts(page.w, pw), ys = starts(page.h, ph);
    const std::uint32_t w = xs.back(), h = ys.back(), bandRows = ys[1];
    if (GpStatus st = CheckPictureSize(w, h); st != Ok) return st;
    height_ = static_cast<int>(h);
    std::uint32_t tablesSize = 0;
    const void* tables = nullptr;
    if (!TIFFGetField(t, TIFFTAG_JPEGTABLES, &tablesSize, &tables)) tablesSize = 0;
    // The tables every piece uses, read once (their stream may define each
    // table thousands of times over): damaged, no piece reads.
    const std::shared_ptr<const JpegTables> readTables =
        tablesSize > 0 ? ReadJpegTables(static_cast<const std::uint8_t*>(tables), tablesSize) : nullptr;
    if (tablesSize > 0 && !readTables) return GenericError;
    // The page's buffer is asked for once the first piece's decoder has
    // taken its own (a picture beyond the budget is refused before either),
    // else a row of tiles, or a strip's row, is held.
    std::uint32_t* target = nullptr;
    bool begun = false;
    std::vector<std::uint32_t> band;
    const auto begin = [&] {
      begun = true;
      target = whole(t, w, h);
      if (!target) band.resize(static_cast<size_t>(w) * (tiled ? bandRows : 1));
    };
    std::vector<std::uint32_t> decoded;
    // The work and the pixels walked of the pieces, counted again by their
    // decoders from what they parse, against the limits they were weighed by.
    JpegScanCost tally;
    tally.storedBytes = stored;
    const auto shownRow = [&](std::uint32_t y) { return page.flipRows ? h - 1 - y : y; };
    const auto rowOf = [&](std::uint32_t y, std::uint32_t r) {
      return target ? target + static_cast<size_t>(shownRow(y)) * w : band.data() + static_cast<size_t>(tiled ? r : 0) * w;
    };
    for (std::uint32_t j = 0; j < down; ++j) {
      const std::uint32_t rows = ys[j + 1] - ys[j];
      for (std::uint32_t i = 0; i < across; ++i) {
        if (DecodeStopped()) return StoppedStatus();
        JpegPiece piece;
        piece.data = Piece(t, tiled ? j * across + i : j, piece.size);
        if (!piece.data) return GenericError;
        piece.tables = readTables.get();
        piece.colour = colour;
        piece.heldBytes = std::uint64_t{w} * h * 4;
        piece.maxWidth = streamW;
        piece.maxHeight = streamH;
        // Weighed with the others (WeighJpegPieces); decoded down to the
        // last row of its place only.
        piece.weighed = true;
        piece.rows = rows;
        piece.tally = &tally;
        piece.reduced = reduced;
        const std::uint32_t columns = xs[i + 1] - xs[i];
        const std::uint32_t x = page.flipColumns ? w - xs[i] - columns : xs[i];
        const GpStatus st = DecodeJpegPiece(
            piece, scale,
            [&](int ow, int oh) {
              // A piece smaller than its place is damaged; rows or columns
              // beyond it (a tile over the page's edge) are left out.
              if (ow < static_cast<int>(columns) || oh < static_cast<int>(rows)) return GenericError;
              if (!begun) begin();
              decoded.resize(static_cast<size_t>(ow));
              return Ok;
            },
            [&](int) { return decoded.data(); },
            [&](int r) {
              if (r >= static_cast<int>(rows)) return;
              std::uint32_t* row = rowOf(ys[j] + r, r);
              if (page.flipColumns)
                std::reverse_copy(decoded.data(), decoded.data() + columns, row + x);
              else
                std::copy_n(decoded.data(), columns, row + x);
              if (!tiled) put(static_cast<int>(shownRow(ys[j] + r)), row, static_cast<int>(w));
            });
        if (st != Ok) return st;
      }
      if (tiled)
        for (std::uint32_t r = 0; r < rows; ++r)
          put(static_cast<int>(shownRow(ys[j] + r)), rowOf(ys[j] + r, r), static_cast<int>(w));
    }
    return Ok;
  }

  // Every JPEG strip or tile of a page weighed before any is decoded, the
  // page as one picture: the scans of its pieces and the set-up of each
  // piece's decoder together within the limits of one JPEG's work and what
  // the pieces' stored bytes pay for (ValueOverflow; the bytes, each counted
  // once however many pieces name it, given in stored), and the pixels
  // their decoders walk within
  // the limit of the read, full or reduced, and a quarter more for the
  // edge pieces' padding (OutOfMemory). A piece's stream larger than its
  // strip or tile is damaged. A decoder stops after the last row of the
  // page a piece covers (a stream of one scan), libtiff's after a strip's;
  // a tile is decoded whole by libtiff, and a stream of more than one scan
  // by anyone (buffered first). A page the JPEG reader cannot take as it is
  // (own: false; extra samples, planes apart, samples of more than 8 bits)
  // is decoded by libtiff's own use of libjpeg, with no budget and no stop
  // inside a piece: it is read only when every piece is a single scan (its
  // decoder then holds a few rows), and refused as a JPEG file over the
  // limits would be otherwise.
  GpStatus WeighJpegPieces(TIFF* t, const Page& page, bool reduced, bool own, std::uint64_t& stored) {
    const bool tiled = TIFFIsTiled(t);
    std::uint32_t pw = 0, ph = 0;
    if (!PieceSize(t, page, pw, ph)) return GenericError;
    const std::uint64_t across = (page.w + std::uint64_t{pw} - 1) / pw, down = (page.h + std::uint64_t{ph} - 1) / ph;
    const std::uint32_t count = tiled ? TIFFNumberOfTiles(t) : TIFFNumberOfStrips(t);
    if (across * down > count) return GenericError;
    const bool wholePieces = tiled && !own;
    JpegScanCost total;
    std::uint64_t walked = 0;
    constexpr std::uint64_t kEnough = std::uint64_t(1) << 62;
    // Pieces may all name one stored stream: each is weighed once, its
    // scans walked byte by byte, the backstop asked between them.
    std::map<std::pair<const std::uint8_t*, size_t>, JpegScanCost> weighed;
    // More pieces than the most any page of this size may set up (four
    // components a pixel, every byte of the file paying) are refused before
    // they are listed.
    const std::uint64_t most = std::max<std::uint64_t>(Times(Times(page.w, page.h), 4), GdipGetPictureSizeLimit());
    if (Times(count, JpegPieceSetUpWork) >
        Times(most, JpegScanWorkLimit) + Times(file_.size, JpegSetUpWorkPerStoredByte))
      return ValueOverflow;
    std::vector<std::pair<const std::uint8_t*, size_t>> pieces;
    for (std::uint32_t i = 0; i < count; ++i) {
      size_t size = 0;
      const std::uint8_t* data = Piece(t, i, size);
      if (!data) return GenericError;
      pieces.emplace_back(data, size);
    }
    total.storedBytes = stored = StoredBytes(pieces);
    for (std::uint32_t i = 0; i < count && walked < kEnough; ++i) {
      const auto [data, size] = pieces[i];
      auto [known, fresh] = weighed.try_emplace({data, size});
      if (fresh) {
        if (DecodeStopped()) return StoppedStatus();
        known->second = WeighJpegScans(data, size);
      }
      const JpegScanCost& cost = known->second;
      if (cost.width > pw || cost.height > ph) return GenericError;
      if (IsOverScanLimits(cost)) return ValueOverflow;
      if (!own && cost.scans > 1) return OutOfMemory;
      total.Add(cost);
      total.setUpWork += JpegPieceSetUpWork + static_cast<std::uint64_t>(std::max(cost.scans - 1, 0)) * JpegScanSetUpWork;
      // The rows of the page the piece covers (pieces of further planes
      // after the first's).
      const std::uint64_t row = (i % (across * down)) / across;
      const std::uint64_t place = std::min<std::uint64_t>(ph, page.h - std::min<std::uint64_t>(page.h, row * ph));
      const std::uint64_t step = static_cast<std::uint64_t>(cost.rowsPerStep);
      const std::uint64_t rows =
          wholePieces || cost.scans > 1 ? cost.height : std::min<std::uint64_t>(cost.height, (place + step - 1) / step * step);
      walked += std::uint64_t{cost.width} * rows;
    }
    if (IsOverScanLimits(total)) return ValueOverflow;
    if (walked >= kEnough) return OutOfMemory;
    return CheckWalkedPixels(walked, reduced);
  }

  // The bytes that stored pieces (start, length) cover, each byte once.
  static std::uint64_t StoredBytes(std::vector<std::pair<const std::uint8_t*, size_t>> pieces) {
    std::sort(pieces.begin(), pieces.end());
    std::uint64_t covered = 0;
    const std::uint8_t* reached = nullptr;  // the end of the bytes counted so far
    for (const auto& [start, size] : pieces) {
      const std::uint8_t* end = start + size;
      if (reached && end <= reached) continue;
      covered += static_cast<std::uint64_t>(end - (reached && start < reached ? reached : start));
      reached = end;
    }
    return covered;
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
  if (!tif) return file.failure != Ok ? file.failure : GenericError;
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
  bool written = true;
  for (int y = 0; written && y < px.height; ++y) {
    const std::uint32_t* s = px.Row(y);
    std::uint8_t* d = row.data();
    for (int x = 0; x < px.width; ++x) {
      std::uint32_t c = s[x];
      *d++ = static_cast<std::uint8_t>(c >> 16);
      *d++ = static_cast<std::uint8_t>(c >> 8);
      *d++ = static_cast<std::uint8_t>(c);
      if (alpha) *d++ = static_cast<std::uint8_t>(c >> 24);
    }
    written = TIFFWriteScanline(t, row.data(), static_cast<std::uint32_t>(y), 0) >= 0;
  }
  written = written && TIFFWriteDirectory(t);
  tif.reset();
  if (file.failure != Ok) return file.failure;
  return written ? Ok : GenericError;
}

}  // namespace gdip
