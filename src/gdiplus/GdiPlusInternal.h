#pragma once
// Inner workings shared by the parts of our GDI+: image storage, codecs and
// pixel conversions. Not for use outside src/gdiplus.
#include <cairo.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gdi/CairoOwners.h"
#include "gdiplus/DecodeAbort.h"
#include "gdiplus/DecodeBackstop.h"
#include "gdiplus/FileRefusals.h"
#include "gdiplus/GdiPlus.h"
#include "gdiplus/StatusGuard.h"

namespace gdip {

using Bytes = std::vector<std::uint8_t>;
using SharedBytes = std::shared_ptr<const Bytes>;

// How the pixels of an image are held. 32-bit storages keep one uint32
// 0xAARRGGBB per pixel (row after row, no padding); the indexed storage one
// byte per pixel and a palette. The reported pixel format of the image may be
// narrower (24 bpp, 16 bpp, 1 or 4 bpp indexed): LockBits converts.
enum class Storage { Argb, Pargb, Rgb, Indexed };

struct Pixels {
  int width = 0;
  int height = 0;
  Storage storage = Storage::Argb;
  std::vector<std::uint32_t> argb;  // 32-bit storages
  std::vector<std::uint8_t> index;  // indexed storage
  std::vector<ARGB> palette;
  std::uint32_t paletteFlags = 0;

  void Allocate(int w, int h, Storage s);
  std::uint32_t* Row(int y) { return argb.data() + static_cast<size_t>(y) * width; }
  const std::uint32_t* Row(int y) const { return argb.data() + static_cast<size_t>(y) * width; }
};

struct Property {
  PROPID id = 0;
  std::uint16_t type = 0;
  Bytes value;
};

// Decodes the frames (GIF frames, TIFF pages) or the deferred pixels (JPEG) of
// an image from the encoded bytes it keeps. Shared between clones; safe for
// concurrent use.
class FrameSource {
public:
  virtual ~FrameSource() = default;
  virtual GpStatus Decode(std::uint32_t index, Pixels& out, float& dpiX, float& dpiY) = 0;
  // Frame 0 decoded straight at a reduced size no smaller than minW x minH
  // (JPEG scaling in the DCT, other pictures averaged row by row), without
  // the picture ever held at full size. NotImplemented when the source
  // cannot do that (the caller then decodes as usual); any other failure is
  // the picture's own, which a full decode would meet as well.
  virtual GpStatus DecodeScaled(int minW, int minH, Pixels& out) { return NotImplemented; }
  // Frame 0 at full size handed over row by row (y, non-premultiplied ARGB
  // of the whole row), without the decoder holding the whole picture: for a
  // reader with a buffer of its own (a LockBits of the whole picture into
  // the caller's buffer), so that the pixels exist once. Rows come in any
  // order, each once. NotImplemented when the source cannot; the caller then
  // decodes as usual.
  using RowSink = std::function<void(int y, const std::uint32_t* argb)>;
  virtual GpStatus DecodeRows(const RowSink& sink) { return NotImplemented; }
};

// What a decoder reports about a file.
struct LoadedImage {
  ImageType type = ImageTypeBitmap;
  GUID rawFormat{};
  PixelFormat format = PixelFormat32bppARGB;
  std::uint32_t flags = 0;
  float dpiX = 96.0f;
  float dpiY = 96.0f;
  int width = 0;
  int height = 0;
  std::vector<Property> props;
  GUID frameDimension{};  // all zero: one frame only
  std::uint32_t frameCount = 1;
  std::shared_ptr<FrameSource> source;
  bool decoded = false;  // pixels hold frame 0 already
  Pixels pixels;
  size_t consumed = 0;  // bytes of the input that make up the image
  // Set by the caller before decoding: only reduced pixels (a thumbnail)
  // will be asked, so a picture above the size limit may load undecoded
  // where its decoder can reduce it while decoding (see CheckReducedSize).
  bool reducedOnly = false;
};

struct LockState {
  bool active = false;
  GpRect rect{};
  std::uint32_t flags = 0;
  PixelFormat format = 0;
  std::vector<std::uint8_t> buffer;
  void* scan0 = nullptr;
  std::int32_t stride = 0;
};

}  // namespace gdip

struct GpImage {
  GpImage() = default;
  GpImage(const GpImage&) = delete;
  GpImage& operator=(const GpImage&) = delete;

  ImageType type = ImageTypeBitmap;
  GUID rawFormat{};
  PixelFormat format = PixelFormat32bppARGB;  // the reported pixel format
  std::uint32_t flags = 0;
  float dpiX = 96.0f;
  float dpiY = 96.0f;
  int width = 0;
  int height = 0;

  // The pixels of the active frame live in `pixels`, in `surface`
  // (premultiplied, for drawing) or in both; the flags tell which is current.
  gdip::Pixels pixels;
  bool pixelsValid = false;
  CairoSurfacePtr surface;
  bool surfaceValid = false;
  // Pixels not decoded yet (deferred JPEG decoding, for fast thumbnails).
  bool decoded = true;
  std::shared_ptr<gdip::FrameSource> source;
  GUID frameDimension{};
  std::uint32_t frameCount = 1;
  std::uint32_t activeFrame = 0;

  std::vector<gdip::Property> props;
  gdip::LockState lock;
  // While the pixels are not decoded: frame 0 reduced for drawing it much
  // smaller than it is (kept for the next draw of the same size or less).
  std::unique_ptr<GpImage> reduced;
  // The file it was read from (its reads' refusals are noted under it,
  // FileRefusals.h); empty for a stream or a picture made in memory. Its
  // identity: that of the bytes read.
  std::u16string file;
  TFileIdentity fileIdentity;
};

namespace gdip {

// ---- Storage management --------------------------------------------------------
GpStatus EnsureDecoded(GpImage* image);
// The pixels, current, for reading.
GpStatus EnsurePixels(GpImage* image);
// The premultiplied surface, current, for drawing from it.
GpStatus EnsureSurface(GpImage* image);
inline void PixelsChanged(GpImage* image) { image->surfaceValid = false; }
inline void SurfaceChanged(GpImage* image) { image->pixelsValid = false; }
// Replaces the image's content by a new active frame.
void SetPixels(GpImage* image, Pixels&& pixels);
Storage StorageFor(PixelFormat format);
bool IsSupportedFormat(PixelFormat format);
std::uint32_t FlagsForFormat(PixelFormat format);

inline bool IsBitmap(GpImage* image) { return image && image->type == ImageTypeBitmap; }

// ---- Pixel conversions ---------------------------------------------------------
inline std::uint32_t Premultiply(std::uint32_t argb) {
  std::uint32_t a = argb >> 24;
  if (a == 255) return argb;
  if (a == 0) return 0;
  std::uint32_t r = ((argb >> 16) & 0xFF) * a + 127;
  std::uint32_t g = ((argb >> 8) & 0xFF) * a + 127;
  std::uint32_t b = (argb & 0xFF) * a + 127;
  r = (r + (r >> 8)) >> 8;
  g = (g + (g >> 8)) >> 8;
  b = (b + (b >> 8)) >> 8;
  return (a << 24) | (r << 16) | (g << 8) | b;
}
// A premultiplied channel c of alpha a unpremultiplied, (c * 255 + a / 2) / a
// at most 255, at [a * 256 + c]: rows of translucent pixels are taken apart
// a table look-up a channel, not a division.
extern const std::uint8_t* const kUnpremultiplied;
inline std::uint32_t Unpremultiply(std::uint32_t p) {
  std::uint32_t a = p >> 24;
  if (a == 255) return p;
  if (a == 0) return 0;
  const std::uint8_t* ch = kUnpremultiplied + a * 256;
  return (a << 24) | (std::uint32_t{ch[(p >> 16) & 0xFF]} << 16) | (std::uint32_t{ch[(p >> 8) & 0xFF]} << 8) |
         ch[p & 0xFF];
}
// One row of pixels as non-premultiplied ARGB.
void ReadArgbRow(const Pixels& px, int y, int x0, int count, std::uint32_t* out);
// Stores non-premultiplied ARGB into a row (indexed storage: nearest palette entry).
void WriteArgbRow(Pixels& px, int y, int x0, int count, const std::uint32_t* in);
// Packs non-premultiplied ARGB into a row of the given pixel format.
void PackRow(const std::uint32_t* argb, int count, PixelFormat format, std::uint8_t* dst);
// Unpacks a row of the given pixel format into non-premultiplied ARGB.
void UnpackRow(const std::uint8_t* src, int count, PixelFormat format, const std::vector<ARGB>& palette,
               std::uint32_t* argb);
// Nearest palette entry (alpha counts).
std::uint8_t NearestIndex(const std::vector<ARGB>& palette, std::uint32_t argb);
// Resamples premultiplied pixels: area averaging when shrinking, linear when
// enlarging, separately per axis.
void ResamplePremultiplied(const std::uint32_t* src, int sw, int sh, int srcStride, std::uint32_t* dst, int dw,
                           int dh);
// Reduces ARGB pixels to at most maxColors palette entries: the exact colours
// when there are few enough, else a fixed colour cube. A pixel with alpha
// below 128 maps to a transparent entry.
void QuantizeToPalette(const Pixels& src, int maxColors, std::vector<std::uint8_t>& indices,
                       std::vector<ARGB>& palette, int& transparentIndex);
// The pixels of the active frame as a new 32-bit ARGB image (for encoders).
Pixels ToArgb(const Pixels& px);
void RotateFlip(Pixels& px, RotateFlipType type);

// ---- Codecs --------------------------------------------------------------------
// Whether the decode running on this thread is to stop: nobody wants the
// picture any more (DecodeAbort.h), or its read has spent more processor
// time than the backstop (DecodeBackstop.h). Asked a row, a strip, a tile
// or a step of the decoder's input at a time.
inline bool DecodeStopped() { return DecodeAborted() || DecodeBackstopPassed(); }
// The status of a decode that failed: Aborted when it was stopped because
// nobody wants the picture any more, ValueOverflow (too costly to read, as
// a picture over the limits on its work) when it passed the backstop, else
// its own failure.
inline GpStatus DecodeFailure(GpStatus failure) {
  return DecodeWasAborted() ? Aborted : DecodeBackstopWasPassed() ? ValueOverflow : failure;
}
// The pixels of an image's picture as its header gives them (what the
// backstop allows a read of it for).
inline std::uint64_t PixelsOf(const GpImage& image) {
  return std::uint64_t(std::max(0, image.width)) * std::uint64_t(std::max(0, image.height));
}
// The status of a decode that DecodeStopped stopped.
inline GpStatus StoppedStatus() { return DecodeFailure(ValueOverflow); }
// Ok when a picture of the size may be decoded, else OutOfMemory (the picture
// size limit). Every decoder asks as soon as it knows a size, before it or
// its library allocates pixels.
GpStatus CheckPictureSize(std::int64_t width, std::int64_t height);
// The same for a picture that is only decoded reduced (row by row or scaled
// in the decoder): up to ReducedSizeFactor times the limit, since nothing
// near its full size is ever held, only the work of reading it grows.
constexpr std::uint64_t ReducedSizeFactor = 4;
GpStatus CheckReducedSize(std::int64_t width, std::int64_t height);
// The limit in bytes of 32-bit pixels (what a decoder's own buffers may take).
std::uint64_t PictureByteLimit();

// Box-averages the rows of a picture, arriving in any order and any pass,
// into one no smaller than minW x minH (whole-number steps), so that a
// thumbnail never needs the picture at full size.
class RowReducer {
public:
  RowReducer(int width, int height, int minW, int minH);
  // Non-premultiplied ARGB pixels of row y at columns x0, x0 + step, ...
  void Add(int y, const std::uint32_t* argb, int count, int x0 = 0, int step = 1);
  // The reduced picture, premultiplied.
  Pixels Finish() const;

private:
  int width_, height_, stepX_, stepY_, outW_, outH_;
  std::vector<std::uint64_t> sums_;  // a, r, g, b premultiplied, per cell
  std::vector<std::uint32_t> counts_;
};

enum class Format { Unknown, Bmp, Jpeg, Png, Gif, Tiff, Icon, Wmf, Emf };
Format Sniff(const std::uint8_t* data, size_t size);

GpStatus LoadBmp(const SharedBytes& data, size_t offset, LoadedImage& out);
GpStatus LoadIcon(const SharedBytes& data, size_t offset, LoadedImage& out);
GpStatus LoadJpeg(const SharedBytes& data, size_t offset, LoadedImage& out);
GpStatus LoadPng(const SharedBytes& data, size_t offset, LoadedImage& out);
GpStatus LoadGif(const SharedBytes& data, size_t offset, LoadedImage& out);
GpStatus LoadTiff(const SharedBytes& data, size_t offset, LoadedImage& out);
GpStatus LoadMetafile(const SharedBytes& data, size_t offset, LoadedImage& out);
// Decodes a BMP or PNG held in memory (icon entries); the DIB form has no
// file header and, for icons, a doubled height and an AND mask.
GpStatus DecodeDib(const std::uint8_t* data, size_t size, bool iconMask, Pixels& out, PixelFormat& format);
GpStatus DecodePngPixels(const std::uint8_t* data, size_t size, Pixels& out, PixelFormat& format, float& dpiX,
                         float& dpiY);

// What a JPEG stream's markers say of its cost, decoding nothing: its
// frame, its scans and the work they ask (blocks times the coefficients of
// each scan's band, JpegScanLimit.h). The markers are walked by the
// decoder's own rules (stray bytes and stuffed zeros between them skipped),
// so that it reads no frame or scan the walk did not see; the decoder also
// counts the same work again from the scans it parses, as it reads them. A
// picture stored in pieces (a TIFF's JPEG strips or tiles) adds its
// pieces' costs and is weighed as one.
struct JpegScanCost {
  std::uint32_t width = 0, height = 0;  // of the frame (0: none seen)
  int rowsPerStep = 8;                  // rows the decoder makes at a time (an iMCU row)
  int scans = 0;                        // the most of any piece
  std::uint64_t coefficients = 0;
  std::uint64_t work = 0;
  // The work of the streams of more than one scan, which their decoder
  // buffers whole however little of them is read.
  std::uint64_t bufferedWork = 0;
  // Whether the decoder buffers the stream whole before its first row
  // (progressive, or a first scan without every component).
  bool bufferedWhole = false;
  // The pixels the decoders of the pieces walk (a stream's width times the
  // rows decoded of it), as they begin.
  std::uint64_t walked = 0;
  // The set-up of the pieces' decoders (JpegPieceSetUpWork each, and
  // JpegScanSetUpWork for each scan after a piece's first).
  std::uint64_t setUpWork = 0;
  // The bytes the pieces are stored in, each counted once however many
  // pieces name it (set for the picture, not added by a piece).
  std::uint64_t storedBytes = 0;
  void Add(const JpegScanCost& piece);
};
JpegScanCost WeighJpegScans(const std::uint8_t* data, size_t size);
// What setting up the decoder of one piece of a picture costs beside its
// scans' work, in the same units (a coefficient decoded, about 0.9 ns):
// making the decoder, putting in its tables, reading its markers, making
// its Huffman lookups, starting and ending its decode. Measured on a page
// of 245,025 tiles of 16 x 16 that all name one stream (read reduced):
// about 2.7 us a piece. Each further scan of a piece costs its decoder a
// scan's set-up again (its header read, its tables made, its blocks
// started): about 0.7 us, measured on 61,504 tiles of 32 x 32 that all
// name one stream of 8 scans against one of a single scan.
constexpr std::uint64_t JpegPieceSetUpWork = 3000;
constexpr std::uint64_t JpegScanSetUpWork = 1000;
// A page of tiny pieces costs that for each, whatever their pixels, and
// what a read costs is the pieces' set-up with their scans' work: together
// they may ask no more than the most work the picture's coefficients allow
// (or, when that is less, the most a grey picture of the size limit's may
// ask), and beyond that the set-up the pieces' stored bytes pay for. Every
// piece a writer stores is a stream of its own, whose markers alone (start,
// frame, scan, end: 27 bytes for a grey piece) are as many bytes as its
// decoder's set-up is work, in JpegSetUpWorkPerStoredByte: an honest page
// of 16 x 16 grey tiles (8000 x 8000, 250,000 of them) is read, as are
// colour ones, while a small file whose pieces name one stream has no more
// set-up than its coefficients allow (a quarter of a million tiles of 16 x
// 16 naming one stream are refused).
constexpr std::uint64_t JpegSetUpWorkPerStoredByte = JpegPieceSetUpWork / 27;
// Whether the pixels a picture's JPEG pieces' decoders walk together are
// within the limit of the read, full or reduced, and a quarter more for the
// edge pieces' padding (else OutOfMemory).
GpStatus CheckWalkedPixels(std::uint64_t walked, bool reduced);
// Whether a picture of that cost is over the limits on scans and, for one
// in pieces, their set-up (refused with ValueOverflow).
bool IsOverScanLimits(const JpegScanCost& cost);

// A JPEG stream that is a piece of another format's picture (a TIFF's strip
// or tile), decoded by the JPEG reader under the limits of a JPEG file: its
// scans weighed before they are walked, its buffers within the budget, the
// abort probe asked between its steps.
enum class JpegColour { Guess, Grey, Rgb, YCbCr, Cmyk };
// An abbreviated stream's tables (a TIFF's JPEGTables, which every piece
// of its page uses) as their decoder reads them: read once for all the
// pieces, however long their stream (it may define each table thousands
// of times over).
struct JpegTables;
// The tables a stream of tables alone defines, or null when its decoder
// does not read it so (damaged).
std::shared_ptr<const JpegTables> ReadJpegTables(const std::uint8_t* data, size_t size);
struct JpegPiece {
  const std::uint8_t* data = nullptr;
  size_t size = 0;
  // An abbreviated stream's tables, kept apart (a TIFF's JPEGTables) and
  // read already, or none.
  const JpegTables* tables = nullptr;
  // The colour space the container says (else guessed from the stream).
  JpegColour colour = JpegColour::Guess;
  // The bytes the whole picture holds decoded beside the piece's own rows
  // (all its pixels at the scale read): taken from the budget first.
  std::uint64_t heldBytes = 0;
  // The largest stream the container has room for (0: any); a larger one
  // is damaged, and refused before its decoder walks it.
  std::uint32_t maxWidth = 0, maxHeight = 0;
  // The rows of the output wanted (0: all): the decoder stops after them.
  // A stream that ends before them is damaged, and fails.
  std::uint32_t rows = 0;
  // Its scans were weighed already (with the picture's other pieces).
  bool weighed = false;
  // The work of the picture's pieces decoded so far, counted by their
  // decoders as they parse each scan, and the pixels they walk: this piece's
  // is added, against the same limits (null: the stream is a picture of its
  // own). The read is reduced (the limit of the pixels walked).
  JpegScanCost* tally = nullptr;
  bool reduced = false;
};
// Decodes the piece at scale M/8: begin(w, h) is told its output size,
// rowAt(y) says where row y goes (w pixels of 32 bits), done(y) is told
// once it is there as opaque ARGB. ValueOverflow for too many scans or too
// much work, OutOfMemory beyond the budget, Aborted when stopped.
GpStatus DecodeJpegPiece(const JpegPiece& piece, unsigned scaleNum, const std::function<GpStatus(int, int)>& begin,
                         const std::function<std::uint32_t*(int)>& rowAt, const std::function<void(int)>& done);
// The least M (1 to 8) for which a width x height JPEG decoded at scale M/8
// is at least minW x minH.
unsigned JpegScaleFor(std::int64_t width, std::int64_t height, int minW, int minH);

struct EncodeInput {
  const Pixels& pixels;
  PixelFormat format;
  float dpiX;
  float dpiY;
  const std::vector<Property>& props;
};
// Encoder parameter look-up: the first Long value of the parameter, or def.
std::int64_t ParamLong(const EncoderParameters* params, const GUID& guid, std::int64_t def);

GpStatus SaveBmp(const EncodeInput& in, const EncoderParameters* params, Bytes& out);
GpStatus SaveJpeg(const EncodeInput& in, const EncoderParameters* params, Bytes& out);
GpStatus SavePng(const EncodeInput& in, const EncoderParameters* params, Bytes& out);
GpStatus SaveGif(const EncodeInput& in, const EncoderParameters* params, Bytes& out);
GpStatus SaveTiff(const EncodeInput& in, const EncoderParameters* params, Bytes& out);

// EXIF block (the TIFF structure after "Exif\0\0") to property items.
void ParseExif(const std::uint8_t* data, size_t size, std::vector<Property>& props);
void SetProperty(std::vector<Property>& props, PROPID id, std::uint16_t type, const void* value, size_t length);
const Property* FindProperty(const std::vector<Property>& props, PROPID id);

// Little-endian readers for our own parsers.
inline std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void PutLe16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void PutLe32(Bytes& b, std::uint32_t v) {
  PutLe16(b, v & 0xFFFF);
  PutLe16(b, v >> 16);
}

}  // namespace gdip
