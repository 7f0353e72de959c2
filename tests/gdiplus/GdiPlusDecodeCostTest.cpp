// What reading a picture holds: the rows of a picture read whole into the
// caller's buffer come straight from the decoder, with the same pixels as a
// decoded image gives; the working copies of an animation and the buffer of
// a progressive JPEG count in the picture budget, and a picture that fits the
// budget loads while one beyond it still has its thumbnail.
#include "EncodedPictures.h"
#include "ImagingFixtures.h"
// Whether an image holds its decoded pixels: a whole read that goes
// straight to the reader leaves them undecoded.
#include "gdiplus/GdiPlusInternal.h"
#include "gdiplus/JpegScanLimit.h"

#include <optional>

using namespace imaging;

namespace {

struct LimitGuard {
  explicit LimitGuard(std::uint64_t pixels) { GdipSetPictureSizeLimit(pixels); }
  ~LimitGuard() { GdipSetPictureSizeLimit(0); }
};

// A JPEG of w x h, a left and a right half of two colours, progressive or
// sequential, with the colour at full resolution (4:4:4) or halved (4:2:0).
Bytes MakeJpeg(int w, int h, bool progressive, bool fullColour) {
  return encoded::EncodeJpeg(w, h, {progressive, fullColour, 90}, [w](int, std::uint8_t* row) {
    for (int x = 0; x < w; ++x) {
      const bool left = x < w / 2;
      row[x * 3] = left ? 200 : 20;
      row[x * 3 + 1] = left ? 40 : 60;
      row[x * 3 + 2] = left ? 30 : 220;
    }
  });
}

// A PNG of w x h with alpha, gradients, interlaced or not (our encoder
// writes no interlaced pictures).
Bytes MakePng(int w, int h, bool interlaced) {
  return encoded::EncodePng(w, h, {true, interlaced, -1}, [w, h](int y, std::uint8_t* row) {
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = row + x * 4;
      p[0] = static_cast<std::uint8_t>(x * 255 / w);
      p[1] = static_cast<std::uint8_t>(y * 255 / h);
      p[2] = 90;
      p[3] = static_cast<std::uint8_t>(255 - (x + y) % 200);
    }
  });
}

// Two frames on a w x h screen: the first a red left half, the second one
// blue pixel, the first disposed of as given.
Bytes TwoFrameGif(int w, int h, int disposal) {
  return MakeGif(w, h,
                 {{0, 0, w / 2, h, 10, disposal, NO_TRANSPARENT_COLOR,
                   std::vector<GifByteType>(static_cast<size_t>(w / 2) * h, 0)},
                  {0, 0, 1, 1, 10, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR, {2}}});
}

// A bitmap of the picture (a metafile's too), loaded as readers load them.
GpBitmap* Load(const Bytes& bytes) {
  TPointerStream s(bytes.data(), static_cast<Int64>(bytes.size()));
  GpBitmap* image = nullptr;
  return GdipCreateBitmapFromStream(&s, &image) == Ok ? image : nullptr;
}

// A TIFF of w x h (uncompressed, hand-written) in the colours of MakeJpeg's
// halves, with a gradient down the rows.
Bytes MakeTiff(int w, int h, const encoded::TTiffOptions& options) {
  return encoded::EncodeTiff(w, h, options, [w](int y, std::uint8_t* row) {
    for (int x = 0; x < w; ++x) {
      const bool left = x < w / 2;
      row[x * 3] = static_cast<std::uint8_t>(left ? 200 : 20 + y);
      row[x * 3 + 1] = left ? 40 : 60;
      row[x * 3 + 2] = left ? 30 : 220;
    }
  });
}

// The picture drawn into w x h of a 32-bit bitmap (as the menu designer
// draws a picture item); the bitmap, or null with the status.
GpBitmap* DrawnInto(GpImage* image, int w, int h, GpStatus& status) {
  GpBitmap* target = nullptr;
  status = GdipCreateBitmapFromScan0(w, h, 0, PixelFormat32bppARGB, nullptr, &target);
  if (status != Ok) return nullptr;
  GpGraphics* g = nullptr;
  GdipGetImageGraphicsContext(target, &g);
  status = GdipDrawImageRectI(g, image, 0, 0, w, h);
  GdipDeleteGraphics(g);
  if (status == Ok) return target;
  GdipDisposeImage(target);
  return nullptr;
}

}  // namespace

// Every kind of picture read whole into the caller's buffer, before anything
// else decoded it, gives what the same picture gives once decoded; and the
// image still works afterwards.
TEST(DecodeCost, AWholeReadIntoTheCallersBufferIsTheDecodedPicture) {
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"png", MakePng(37, 23, false)},
      {"interlaced png", MakePng(37, 23, true)},
      {"interlaced png, one column", MakePng(1, 9, true)},
      {"jpeg", MakeJpeg(40, 24, false, false)},
      {"progressive jpeg", MakeJpeg(40, 24, true, true)},
      {"animated gif", TwoFrameGif(20, 10, DISPOSE_PREVIOUS)},
      {"emf", MakeEmf()},
      {"tiff in strips", MakeTiff(37, 23, {0, 5})},
      {"tiff in tiles", MakeTiff(37, 23, {16})},
      {"tiff stored bottom up", MakeTiff(37, 23, {0, 4, true})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool ownBuffer : {true, false}) {
      for (PixelFormat format : {PixelFormat32bppARGB, PixelFormat32bppPARGB}) {
        SCOPED_TRACE(ownBuffer ? "into the caller's buffer" : "into the lock's buffer");
        GpImage* fresh = Load(c.bytes);
        GpImage* decoded = Load(c.bytes);
        ASSERT_NE(fresh, nullptr);
        ASSERT_NE(decoded, nullptr);
        ARGB first = 0;
        ASSERT_EQ(Ok, GdipBitmapGetPixel(decoded, 0, 0, &first));  // decoded the ordinary way
        GpStatus st = GenericError, expectedSt = GenericError;
        const std::vector<std::uint32_t> direct = ReadWhole(fresh, format, st, ownBuffer);
        EXPECT_FALSE(fresh->decoded) << "the rows went straight to the reader";
        const std::vector<std::uint32_t> expected = ReadWhole(decoded, format, expectedSt, ownBuffer);
        ASSERT_EQ(Ok, st);
        ASSERT_EQ(Ok, expectedSt);
        EXPECT_EQ(direct, expected);
        EXPECT_EQ(PixelOf(fresh, 0, 0), first);
        GdipDisposeImage(fresh);
        GdipDisposeImage(decoded);
      }
    }
  }
}

// A TIFF is loaded from its header: its pixels are decoded when they are
// needed, so a file whose pixel data is missing loads with its size and
// fails only when read; and a reader that wants less than the whole picture
// reads it reduced, band by band, even beyond the limit of a full decode.
TEST(DecodeCost, ATiffIsLoadedFromItsHeaderAndReducedBandByBand) {
  for (const auto& [w, h] : {std::pair{1804u, 32811u}, std::pair{64u, 48u}}) {
    const Bytes header = MakeTiff(int(w), int(h), {0, 0, false, false});
    EXPECT_LT(header.size(), 400u);
    GpImage* image = Load(header);
    ASSERT_NE(image, nullptr);
    std::uint32_t width = 0, height = 0;
    GdipGetImageWidth(image, &width);
    GdipGetImageHeight(image, &height);
    EXPECT_EQ(width, w);
    EXPECT_EQ(height, h);
    if (h < 1000) {  // (the tall one would only fill a quarter gigabyte before failing alike)
      GpStatus st = Ok;
      ReadWhole(image, PixelFormat32bppARGB, st);
      EXPECT_EQ(GenericError, st);
      ARGB pixel = 0;
      EXPECT_EQ(GenericError, GdipBitmapGetPixel(image, 0, 0, &pixel));
    }
    GdipDisposeImage(image);
  }
  LimitGuard limit(100 * 100);
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {{"strips", MakeTiff(160, 120, {0, 7})},
               {"tiles", MakeTiff(160, 120, {32})},
               {"bottom up", MakeTiff(160, 120, {0, 16, true})}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const UnicodeString path = TempPath(std::string("reduced-") + c.name + ".tif");
    WriteBytes(path, c.bytes);
    GpImage* image = nullptr;
    ASSERT_EQ(Ok, GdipLoadImageFromFileForThumbnail(path.c_str(), &image));
    ARGB pixel = 0;
    EXPECT_EQ(OutOfMemory, GdipBitmapGetPixel(image, 0, 0, &pixel));
    GpImage* thumb = nullptr;
    ASSERT_EQ(Ok, GdipGetImageThumbnail(image, 40, 30, &thumb, nullptr, nullptr));
    EXPECT_TRUE(Near(PixelOf(thumb, 5, 15), 0xFFC8281Eu, 4)) << std::hex << PixelOf(thumb, 5, 15);
    // Red grows down the right half: top row 20, bottom row 139.
    EXPECT_TRUE(Near(PixelOf(thumb, 35, 0), 0xFF163CDCu, 4)) << std::hex << PixelOf(thumb, 35, 0);
    EXPECT_TRUE(Near(PixelOf(thumb, 35, 29), 0xFF893CDCu, 4)) << std::hex << PixelOf(thumb, 35, 29);
    GdipDisposeImage(thumb);
    GdipDisposeImage(image);
  }
}

// The colour of stored pixel (x, y) of a w-wide picture in MakeJpeg's
// halves, red growing down the right half; sample k (3: alpha, lower on the
// right).
std::uint8_t HalvesSample(int w, int x, int y, int k) {
  const bool left = x < w / 2;
  static const std::uint8_t kLeft[4] = {200, 40, 30, 255}, kRight[4] = {0, 60, 220, 200};
  return left ? kLeft[k] : k == 0 ? static_cast<std::uint8_t>(20 + y) : kRight[k];
}

// A TIFF of MakeLibTiff in HalvesSample's colours, stored as form says,
// and how its orientation shows the stored pixels.
struct THalvesTiff {
  const char* name;
  TiffForm form;
  bool mirrored, upsideDown;
};

Bytes MakeHalvesTiff(const THalvesTiff& c, int w, int h) {
  // Grey and alpha: the second sample is the alpha.
  const bool greyAlpha = c.form.samples == 2;
  return MakeLibTiff(std::string("halves-") + c.name + ".tif", w, h, c.form,
                     [w, greyAlpha](int x, int y, int k) { return HalvesSample(w, x, y, greyAlpha && k == 1 ? 3 : k); });
}

// The pixel shown at (x, y): its stored one (grey, or with alpha, as stored).
ARGB HalvesShown(const THalvesTiff& c, int w, int h, int x, int y) {
  const int sx = c.mirrored ? w - 1 - x : x, sy = c.upsideDown ? h - 1 - y : y;
  const bool grey = c.form.samples <= 2, alpha = c.form.samples == 2 || c.form.samples == 4;
  const auto at = [&](int k) { return ARGB{HalvesSample(w, sx, sy, grey && k < 3 ? 0 : k)}; };
  return ((alpha ? at(3) : 255u) << 24) | (at(0) << 16) | (at(1) << 8) | at(2);
}

// The pixels at the points of a whole read into the reader's buffer (rows)
// and of the image itself are the ones shown there.
void ExpectShown(GpImage* image, const std::vector<std::uint32_t>& rows, const THalvesTiff& c, int w, int h,
                 std::initializer_list<std::pair<int, int>> points, int tolerance) {
  for (const auto& [x, y] : points) {
    const ARGB expected = HalvesShown(c, w, h, x, y);
    EXPECT_TRUE(Near(rows[static_cast<size_t>(y) * w + x], expected, tolerance))
        << x << "," << y << ": " << std::hex << rows[static_cast<size_t>(y) * w + x];
    ARGB pixel = 0;
    EXPECT_EQ(Ok, GdipBitmapGetPixel(image, x, y, &pixel));
    EXPECT_TRUE(Near(pixel, expected, tolerance)) << x << "," << y << ": " << std::hex << pixel;
  }
}

// Simple writers store a picture as one strip, scanners each sample in a
// strip of its own: it is read a few rows at a time whatever its samples,
// planes, compression and orientation, so a reduced read holds a band, not
// the whole picture beside the strip (within the limit of a full decode of
// a picture four times that), and a whole read gives the picture as stored.
TEST(DecodeCost, ATiffInOneStripIsReadAFewRowsAtATime) {
  const int w = 160, h = 120;
  const auto planar = [](int bits, int samples) {
    TiffForm form{bits, samples};
    form.planar = true;
    return form;
  };
  const THalvesTiff cases[] = {{"8-bit RGBA", {8, 4}, false, false},
               {"16-bit RGB", {16, 3}, false, false},
               {"16-bit RGBA", {16, 4}, false, false},
               {"8-bit grey", {8, 1}, false, false},
               {"LZW, stored bottom row first", {8, 3, COMPRESSION_LZW, 0, ORIENTATION_BOTLEFT}, false, true},
               {"stored right column first", {8, 3, COMPRESSION_ADOBE_DEFLATE, 0, ORIENTATION_TOPRIGHT}, true, false},
               {"planes apart, 8-bit RGB", planar(8, 3), false, false},
               {"planes apart, 16-bit RGB", planar(16, 3), false, false},
               {"planes apart, 16-bit RGBA", planar(16, 4), false, false},
               {"planes apart, grey and alpha", planar(8, 2), false, false},
               {"JPEG with alpha (libtiff's codec)", {8, 4, COMPRESSION_JPEG}, false, false},
               {"JPEG of grey and alpha", {8, 2, COMPRESSION_JPEG}, false, false},
               {"grey and alpha", {8, 2}, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = MakeHalvesTiff(c, w, h);
    const auto expected = [&](int x, int y) { return HalvesShown(c, w, h, x, y); };
    // (JPEG's blocks blur the halves' edge and the colour a little.)
    const int tolerance = c.form.compression == COMPRESSION_JPEG ? 8 : 2;
    {
      LimitGuard limit(100 * 100);
      const UnicodeString path = TempPath("one-strip-reduced.tif");
      WriteBytes(path, bytes);
      GpImage* image = nullptr;
      ASSERT_EQ(Ok, GdipLoadImageFromFileForThumbnail(path.c_str(), &image));
      GpImage* thumb = nullptr;
      ASSERT_EQ(Ok, GdipGetImageThumbnail(image, 40, 30, &thumb, nullptr, nullptr));
      for (const auto& [x, y] : {std::pair{1, 15}, std::pair{38, 0}, std::pair{38, 29}})
        EXPECT_TRUE(Near(PixelOf(thumb, x, y), expected(x * 4 + 1, y * 4 + 1), tolerance + 2))
            << x << "," << y << ": " << std::hex << PixelOf(thumb, x, y);
      GdipDisposeImage(thumb);
      GdipDisposeImage(image);
    }
    GpImage* image = Load(bytes);
    ASSERT_NE(image, nullptr);
    GpStatus st = GenericError;
    const std::vector<std::uint32_t> whole = ReadWhole(image, PixelFormat32bppARGB, st);
    ASSERT_EQ(Ok, st);
    ExpectShown(image, whole, c, w, h, {{0, 0}, {w - 1, 0}, {w - 1, h - 1}, {3, h - 2}}, tolerance);
    GdipDisposeImage(image);
  }
}

// A TIFF whose strips or tiles are JPEG streams is read by the JPEG reader:
// the same JPEG stored as a TIFF's one strip is held to the same limits as
// the file (its scans weighed, its buffer within the budget: refused where
// the file is, with the same status, and still making a thumbnail where
// the file does).
TEST(DecodeCost, AJpegInsideATiffIsHeldToTheLimitsOfAJpegFile) {
  const struct {
    const char* name;
    std::uint64_t limit;  // picture size limit, pixels (0: the default)
    Bytes jpeg;
    int w, h;
    bool grey;
    GpStatus thumbnail, whole;
  } cases[] = {
      {"six honest scans", 0, encoded::FlatJpegOfScans(64, 48, 6), 64, 48, true, Ok, Ok},
      {"scans over the count limit", 0, encoded::FlatJpegOfScans(64, 48, JpegScanLimit + 1, true), 64, 48, true,
       ValueOverflow, ValueOverflow},
      {"scans over the work limit", 0, encoded::FlatJpegOfScans(64, 48, 12), 64, 48, true, ValueOverflow,
       ValueOverflow},
      {"progressive 4:4:4 of the whole budget", 1000 * 1000, MakeJpeg(1000, 1000, true, true), 1000, 1000, false, Ok,
       OutOfMemory},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<LimitGuard> limit;
    if (c.limit) limit.emplace(c.limit);
    const Bytes tiff = JpegAsTiff("jpeg-strip.tif", c.w, c.h, c.jpeg, c.grey, 1);
    for (const Bytes* bytes : {&c.jpeg, &tiff}) {
      SCOPED_TRACE(bytes == &tiff ? "as a TIFF" : "as a file");
      GpImage* image = Load(*bytes);
      ASSERT_NE(image, nullptr);
      GpImage* thumb = nullptr;
      EXPECT_EQ(c.thumbnail, GdipGetImageThumbnail(image, 32, 24, &thumb, nullptr, nullptr));
      if (thumb) {
        const ARGB left = c.grey ? 0xFF606060u : 0xFFC8281Eu;
        EXPECT_TRUE(Near(PixelOf(thumb, 2, 12), left, 12)) << std::hex << PixelOf(thumb, 2, 12);
        GdipDisposeImage(thumb);
      }
      GpStatus st = GenericError;
      ReadWhole(image, PixelFormat32bppARGB, st);
      EXPECT_EQ(c.whole, st);
      ARGB pixel = 0;
      EXPECT_EQ(c.whole, GdipBitmapGetPixel(image, 1, 1, &pixel));
      GdipDisposeImage(image);
    }
  }
}

// A strip's JPEG stream larger than the strip (a damaged or hostile file)
// is refused before it is decoded, by a reduced read as by a whole one.
TEST(DecodeCost, AJpegStreamLargerThanItsStripIsRefused) {
  const Bytes jpeg = encoded::FlatJpegOfScans(64, 48, 6);
  for (const auto& [w, h] : {std::pair{64, 16}, std::pair{32, 48}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    GpImage* image = Load(JpegAsTiff("jpeg-larger.tif", w, h, jpeg, true, 1));
    ASSERT_NE(image, nullptr);
    GpImage* thumb = nullptr;
    EXPECT_EQ(GenericError, GdipGetImageThumbnail(image, 8, 4, &thumb, nullptr, nullptr));
    if (thumb) GdipDisposeImage(thumb);
    ARGB pixel = 0;
    EXPECT_EQ(GenericError, GdipBitmapGetPixel(image, 0, 0, &pixel));
    GdipDisposeImage(image);
  }
}

// Counts the steps of the decoders' work (an abort probe that never says
// stop: they ask it a row, an input step of a JPEG, a strip at a time).
bool CountStep(void* steps) {
  ++*static_cast<int*>(steps);
  return false;
}

// A JPEG strip or tile whose stream is far larger than the part of the page
// it covers (a tile over a small page, a strip of more rows than the page)
// is decoded down to that part's last row only, not through the rows the
// page has no room for; a stream that ends before that row is damaged,
// Huffman or arithmetic coded.
TEST(DecodeCost, AJpegPieceIsDecodedDownToItsPlacesLastRowOnly) {
  // A grey JPEG of 1024 x 16 whose frame claims 1024 rows, its stream cut
  // after the 16 it holds: flat, or of grain (an arithmetic-coded flat one
  // cut short decodes to the flat picture it was: its missing data is a few
  // zero bytes, as an honest stream's end is).
  const auto cut = [](bool arithmetic, bool grain = false) {
    const Bytes rows = encoded::EncodeJpeg(1024, 16, {false, true, 85, true, arithmetic}, [grain](int y, std::uint8_t* row) {
      if (grain)
        encoded::Grain(1024)(y, row);
      else
        std::fill(row, row + 1024 * 3, std::uint8_t{0x60});
    });
    return encoded::WithFrameHeight(rows, 1024);
  };
  const Bytes tall = cut(false), tallArithmetic = cut(true), tallArithmeticGrain = cut(true, true);
  encoded::TStripTiffOptions tile{8, 1, 7, 1, 0};
  tile.tileWidth = tile.tileLength = 1024;
  encoded::TStripTiffOptions strip{8, 1, 7, 1, 0};
  strip.rowsPerStrip = 1024;
  const struct {
    const char* name;
    Bytes tiff;
    GpStatus status;
  } cases[] = {
      {"a 16 x 16 page in one 1024 x 1024 tile", encoded::TiffOfOneStrip(16, 16, tile, tall), Ok},
      {"a 1024 x 4 page in one strip of 1024 rows", encoded::TiffOfOneStrip(1024, 4, strip, tall), Ok},
      {"a 16 x 64 page whose tile's stream ends at its 16th row", encoded::TiffOfOneStrip(16, 64, tile, tall),
       GenericError},
      {"arithmetic coded, a 1024 x 4 page in one strip of 1024 rows",
       encoded::TiffOfOneStrip(1024, 4, strip, tallArithmetic), Ok},
      {"arithmetic coded, a 16 x 64 page whose tile's stream of grain ends at its 16th row",
       encoded::TiffOfOneStrip(16, 64, tile, tallArithmeticGrain), GenericError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool reduced : {false, true}) {
      SCOPED_TRACE(reduced ? "reduced" : "whole");
      GpImage* image = Load(c.tiff);
      ASSERT_NE(image, nullptr);
      int steps = 0;
      GpStatus st = GenericError;
      {
        const TDecodeAbortScope count(CountStep, &steps);
        if (reduced) {
          GpImage* thumb = nullptr;
          st = GdipGetImageThumbnail(image, 8, 2, &thumb, nullptr, nullptr);
          if (thumb) {
            EXPECT_TRUE(Near(PixelOf(thumb, 1, 1), 0xFF606060u, 4)) << std::hex << PixelOf(thumb, 1, 1);
            GdipDisposeImage(thumb);
          }
        } else {
          const std::vector<std::uint32_t> whole = ReadWhole(image, PixelFormat32bppARGB, st);
          if (st == Ok) {
            EXPECT_TRUE(Near(whole.back(), 0xFF606060u, 2)) << std::hex << whole.back();
          }
        }
      }
      EXPECT_EQ(c.status, st);
      // 1,024 rows of the stream would take over a thousand steps.
      EXPECT_LT(steps, 100);
      GdipDisposeImage(image);
    }
  }
}

// A picture's scans are weighed as one, however it is stored: JPEG strips
// that each ask the most work one JPEG may ask are refused together, as the
// same picture stored as one JPEG file is; and since a progressive JPEG is
// buffered whole however small it is read, its work is also held to that
// of a grey picture of the size limit at the most work allowed, so a
// thumbnail of a far larger one is refused while an honest progression of
// twice the limit still has its thumbnail.
TEST(DecodeCost, APicturesScansAreWeighedAsOneWhateverItsPieces) {
  LimitGuard limit(100 * 100);
  const auto strips = [](int scans) {
    encoded::TStripTiffOptions options{8, 1, 7, 1, 0};
    options.rowsPerStrip = 32;
    return encoded::TiffOfPieces(128, 128, options, {encoded::FlatJpegOfScans(128, 32, scans)}, {0, 0, 0, 0});
  };
  const auto strayTile = [] {
    encoded::TStripTiffOptions options{8, 1, 7, 1, 0};
    options.tileWidth = options.tileLength = 128;
    return encoded::TiffOfOneStrip(16, 16, options,
                                   encoded::WithStrayZeroAfterStart(encoded::FlatJpegOfScans(128, 128, 11)));
  };
  // Grey, 64 blocks a 128 x 32 strip: six honest scans walk 191 coefficients
  // a block, eleven scans 506 of the 512 allowed.
  const struct {
    const char* name;
    const char* file;
    Bytes bytes;
    GpStatus status;
  } cases[] = {
      {"four strips of an honest progression", "strips-honest.tif", strips(6), Ok},
      {"four strips of the most work each", "strips-worst.tif", strips(11), ValueOverflow},
      {"that picture as a JPEG file", "worst-128.jpg", encoded::FlatJpegOfScans(128, 128, 11), ValueOverflow},
      // Stray bytes its decoder skips (a stuffed zero) right after the start
      // marker: walked as the decoder reads them, not as a segment hiding
      // the tables and frame behind it.
      {"that file with FF 00 after its start marker", "stray-worst-128.jpg",
       encoded::WithStrayZeroAfterStart(encoded::FlatJpegOfScans(128, 128, 11)), ValueOverflow},
      {"that stream as the one tile of a 16 x 16 page", "stray-worst-tile.tif", strayTile(), ValueOverflow},
      {"the most work at the size limit", "worst-96.jpg", encoded::FlatJpegOfScans(96, 96, 11), Ok},
      {"an honest progression of twice the limit", "honest-140.jpg", encoded::FlatJpegOfScans(140, 140, 6), Ok},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const UnicodeString path = TempPath(c.file);
    WriteBytes(path, c.bytes);
    GpImage* image = nullptr;
    ASSERT_EQ(Ok, GdipLoadImageFromFileForThumbnail(path.c_str(), &image));
    std::uint32_t w = 0, h = 0;
    GdipGetImageWidth(image, &w);
    GdipGetImageHeight(image, &h);
    GpImage* thumb = nullptr;
    EXPECT_EQ(c.status, GdipGetImageThumbnail(image, std::min(32u, w), std::min(32u, h), &thumb, nullptr, nullptr));
    if (thumb) {
      EXPECT_TRUE(Near(PixelOf(thumb, 1, 1), 0xFF606060u, 4)) << std::hex << PixelOf(thumb, 1, 1);
      GdipDisposeImage(thumb);
    }
    GdipDisposeImage(image);
    // The readers that weigh a JPEG file themselves (the photo editor, the
    // sentence telling why a picture does not open) agree.
    if (std::string(c.file).ends_with(".jpg")) {
      EXPECT_EQ(GdipIsJpegOverScanLimit(c.bytes.data(), c.bytes.size()), c.status == ValueOverflow);
    }
  }
}

// A page read through libtiff's RGBA interface a stored band at a time (an
// old-style JPEG strip: its codec decodes no fewer rows) holds the band
// decoded whole: with the band's pixels it stays within three quarters of
// a full picture's bytes, else the picture is refused rather than held
// beside a reader's buffer of it; decoded into the image's own pixels, the
// band alone counts.
TEST(DecodeCost, AStoredBandReadWholeIsHeldWithinTheBudget) {
  LimitGuard limit(64 * 64);
  const auto oldStyle = [](int w, int h) {
    encoded::TStripTiffOptions options{8, 3, 6, 6, 1};
    options.interchangeFormat = true;
    return encoded::TiffOfOneStrip(w, h, options, MakeJpeg(w, h, false, true));
  };
  const struct {
    const char* name;
    Bytes bytes;
    GpStatus intoBuffer;  // read into a buffer of the reader's or the lock's
  } cases[] = {{"a small page", oldStyle(32, 32), Ok}, {"a page of the size limit", oldStyle(64, 64), OutOfMemory}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool ownBuffer : {true, false}) {
      SCOPED_TRACE(ownBuffer ? "into the reader's buffer" : "into the lock's buffer");
      GpImage* image = Load(c.bytes);
      ASSERT_NE(image, nullptr);
      GpStatus st = GenericError;
      const std::vector<std::uint32_t> whole = ReadWhole(image, PixelFormat32bppARGB, st, ownBuffer);
      EXPECT_EQ(c.intoBuffer, st);
      if (st == Ok) {
        EXPECT_TRUE(Near(whole[2], 0xFFC8281Eu, 12)) << std::hex << whole[2];
      }
      // Decoded whole into the image's own pixels, its band alone is held beside them.
      ARGB pixel = 0;
      EXPECT_EQ(Ok, GdipBitmapGetPixel(image, 2, 0, &pixel));
      EXPECT_TRUE(Near(pixel, 0xFFC8281Eu, 12)) << std::hex << pixel;
      GdipDisposeImage(image);
    }
  }
}

// A page's stored samples are weighed as libtiff stores them, not by the
// pixels they make: a page of a thousand samples a pixel is refused for the
// work of reading them all, a single stored row beyond the band's limit
// before any of it is allocated, and a codec that holds its band again
// (PixarLog: as 16-bit samples) has that counted with the band. Every
// reader refuses them at once; the same codec in smaller strips reads.
TEST(DecodeCost, AStoredBandIsWeighedByItsSamplesNotItsPixels) {
  LimitGuard limit(64 * 64);  // 16,384 bytes of pixels; a band and its codec's within 12,288
  const auto pixarLog = [](const char* file, std::uint32_t rowsPerStrip) {
    const THalvesTiff halves{"", {8, 3, COMPRESSION_PIXARLOG, rowsPerStrip}, false, false};
    return MakeLibTiff(file, 64, 48, halves.form, [](int x, int y, int k) { return HalvesSample(64, x, y, k); });
  };
  const struct {
    const char* name;
    Bytes bytes;
    GpStatus status;
  } cases[] = {
      {"16 x 256 pixels of 1,000 samples (4 MB stored)", encoded::ManySamplesTiff(16, 256, 1000, 8), OutOfMemory},
      {"a deflated row of 16 pixels of 1,000 samples", encoded::ManySamplesTiff(16, 1, 1000, 8), OutOfMemory},
      {"a JPEG row of 16 pixels of 1,000 samples", encoded::ManySamplesTiff(16, 1, 1000, 7), OutOfMemory},
      {"PixarLog in one strip (9 KB, held again as 18 KB)", pixarLog("pixarlog-one.tif", 0), OutOfMemory},
      {"PixarLog in strips of 8 rows", pixarLog("pixarlog-8.tif", 8), Ok},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GpImage* image = Load(c.bytes);
    ASSERT_NE(image, nullptr) << "the header alone is read on loading";
    std::uint32_t w = 0, h = 0;
    GdipGetImageWidth(image, &w);
    GdipGetImageHeight(image, &h);
    // Decoded whole into the image's own pixels first (no band's pixels
    // held beside them), then into a reader's buffer.
    ARGB pixel = 0;
    EXPECT_EQ(c.status, GdipBitmapGetPixel(image, 2, 0, &pixel));
    if (c.status == Ok) {
      EXPECT_TRUE(Near(pixel, 0xFFC8281Eu, 8)) << std::hex << pixel;
    }
    GdipDisposeImage(image);
    image = Load(c.bytes);
    GpStatus st = GenericError;
    const std::vector<std::uint32_t> whole = ReadWhole(image, PixelFormat32bppARGB, st);
    EXPECT_EQ(c.status, st);
    if (st == Ok) {
      EXPECT_TRUE(Near(whole[2], 0xFFC8281Eu, 8)) << std::hex << whole[2];
    }
    GpImage* thumb = nullptr;
    const std::uint32_t tw = std::max(1u, w / 4), th = std::max(1u, h / 4);
    EXPECT_EQ(c.status, GdipGetImageThumbnail(image, tw, th, &thumb, nullptr, nullptr));
    if (thumb) GdipDisposeImage(thumb);
    GpBitmap* drawn = DrawnInto(image, std::max(1, int(w) / 2), std::max(1, int(h) / 2), st);
    EXPECT_EQ(c.status, st);
    if (drawn) GdipDisposeImage(drawn);
    GdipDisposeImage(image);
  }
}

// The JPEG decoder holds the limits on scans itself, counting each scan's
// work from what it parses (its components' blocks, its band), the work of
// a picture's pieces together: a stream given as already weighed is still
// stopped before the scan that passes them, whatever a walk of its markers
// made of it, while an honest one decodes.
TEST(DecodeCost, TheJpegDecoderCountsTheWorkOfTheScansItParses) {
  // A buffered picture's work is held to that of a grey picture of the size
  // limit at the most work allowed: one 96 x 96 piece of the most work fits,
  // two do not (while the pixels they walk do).
  LimitGuard limit(128 * 128);
  const struct {
    const char* name;
    Bytes jpeg;
    int pieces;  // decoded one after another, their work counted together
    GpStatus status;
  } cases[] = {
      {"six honest scans", encoded::FlatJpegOfScans(96, 96, 6), 1, Ok},
      {"scans over the work limit", encoded::FlatJpegOfScans(96, 96, 12), 1, ValueOverflow},
      {"one scan over the count limit", encoded::FlatJpegOfScans(96, 96, JpegScanLimit + 1, true), 1, ValueOverflow},
      {"two pieces of the most work each", encoded::FlatJpegOfScans(96, 96, 11), 2, ValueOverflow},
      {"two pieces of honest scans", encoded::FlatJpegOfScans(96, 96, 6), 2, Ok},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gdip::JpegScanCost tally;
    std::vector<std::uint32_t> row;
    int rows = 0;
    GpStatus st = Ok;
    for (int i = 0; i < c.pieces && st == Ok; ++i) {
      gdip::JpegPiece piece{c.jpeg.data(), c.jpeg.size()};
      piece.weighed = true;
      piece.tally = &tally;
      st = gdip::DecodeJpegPiece(
          piece, 8,
          [&](int w, int) {
            row.resize(static_cast<size_t>(w));
            return Ok;
          },
          [&](int) { return row.data(); }, [&](int) { ++rows; });
    }
    EXPECT_EQ(c.status, st);
    if (c.status == Ok) {
      EXPECT_EQ(rows, 96 * c.pieces);
      EXPECT_TRUE(Near(row[0], 0xFF606060u, 2)) << std::hex << row[0];
    }
  }
}

// The bytes of a JPEG with `extra` put right after its start marker.
Bytes WithAfterStart(Bytes jpeg, std::initializer_list<std::uint8_t> extra) {
  jpeg.insert(jpeg.begin() + 2, extra.begin(), extra.end());
  return jpeg;
}

// The JPEG with a fill byte put before every stuffed zero (FF 00) of its
// scans' coded data, which its decoder reads as the same data; and how many
// it put.
Bytes WithFillBeforeStuffedZeros(const Bytes& jpeg, int& filled) {
  filled = 0;
  Bytes out(jpeg.begin(), jpeg.begin() + 2);
  size_t at = 2;
  while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF && jpeg[at + 1] != 0xD9) {
    const bool scan = jpeg[at + 1] == 0xDA;
    const size_t end = at + 2 + ((size_t{jpeg[at + 2]} << 8) | jpeg[at + 3]);
    out.insert(out.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(at), jpeg.begin() + static_cast<std::ptrdiff_t>(end));
    at = end;
    for (; scan && at < jpeg.size(); ++at) {
      const bool ff = jpeg[at] == 0xFF && at + 1 < jpeg.size();
      if (ff && jpeg[at + 1] != 0 && (jpeg[at + 1] < 0xD0 || jpeg[at + 1] > 0xD7)) break;
      if (ff && jpeg[at + 1] == 0) {
        out.push_back(0xFF);
        ++filled;
      }
      out.push_back(jpeg[at]);
    }
  }
  out.insert(out.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(at), jpeg.end());
  return out;
}

// A walk of a JPEG's markers sees the frame and the scans its decoder
// reads, and the same work, whatever lies between its segments (stray
// bytes, fill bytes, stuffed zeros) or in its coded data (fill bytes before
// a stuffed zero).
TEST(DecodeCost, TheMarkerWalkSeesWhatTheDecoderReads) {
  std::uint32_t s = 0x9E3779B9u;
  const Bytes noisy = encoded::EncodeJpeg(64, 48, {true, true, 95}, [&](int, std::uint8_t* row) {
    for (int i = 0; i < 64 * 3; ++i) {
      s ^= s << 13;
      s ^= s >> 17;
      s ^= s << 5;
      row[i] = static_cast<std::uint8_t>(s);
    }
  });
  int filled = 0;
  const Bytes fill = WithFillBeforeStuffedZeros(noisy, filled);
  ASSERT_GT(filled, 0);
  const struct {
    const char* name;
    Bytes jpeg;
  } cases[] = {
      {"as written", noisy},
      {"FF 00 after its start marker", WithAfterStart(noisy, {0xFF, 0x00})},
      {"stray bytes, then fill bytes before a stuffed zero", WithAfterStart(noisy, {0x12, 0x34, 0xFF, 0xFF, 0x00})},
      {"fill bytes before the stuffed zeros of its coded data", fill},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const gdip::JpegScanCost walked = gdip::WeighJpegScans(c.jpeg.data(), c.jpeg.size());
    gdip::JpegScanCost read;
    gdip::JpegPiece piece{c.jpeg.data(), c.jpeg.size()};
    piece.weighed = true;
    piece.tally = &read;
    std::vector<std::uint32_t> row;
    int width = 0, height = 0;
    ASSERT_EQ(Ok, gdip::DecodeJpegPiece(
                      piece, 8,
                      [&](int w, int h) {
                        width = w;
                        height = h;
                        row.resize(static_cast<size_t>(w));
                        return Ok;
                      },
                      [&](int) { return row.data(); }, [](int) {}));
    EXPECT_EQ(walked.width, std::uint32_t(width));
    EXPECT_EQ(walked.height, std::uint32_t(height));
    EXPECT_EQ(walked.scans, read.scans);
    EXPECT_EQ(walked.coefficients, read.coefficients);
    EXPECT_EQ(walked.work, read.work);
  }
}

// TIFFs of JPEG strips and tiles as libtiff writes them (YCbCr, halved
// colour, the tables apart; or RGB with alpha) read whole, row by row and
// reduced, in every orientation and tile arrangement (tiles over the
// picture's edge).
TEST(DecodeCost, JpegStripsAndTilesReadAsStored) {
  const int w = 100, h = 72;
  const THalvesTiff cases[] = {
      {"JPEG strips of 16 rows", {8, 3, COMPRESSION_JPEG, 16}, false, false},
      {"JPEG tiles of 32", {8, 3, COMPRESSION_JPEG, 0, ORIENTATION_TOPLEFT, 32}, false, false},
      {"JPEG in one strip, bottom row first", {8, 3, COMPRESSION_JPEG, 0, ORIENTATION_BOTLEFT}, false, true},
      {"JPEG tiles, right column first", {8, 3, COMPRESSION_JPEG, 0, ORIENTATION_TOPRIGHT, 16}, true, false},
      // (Not the JPEG reader's: its pieces are of one scan, left to libtiff.)
      {"JPEG strips with alpha", {8, 4, COMPRESSION_JPEG, 16}, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = MakeHalvesTiff(c, w, h);
    // (Read away from the halves' edge and the colour's blocks there.)
    const auto expected = [&](int x, int y) { return HalvesShown(c, w, h, x, y); };
    GpImage* image = Load(bytes);
    ASSERT_NE(image, nullptr);
    GpStatus st = GenericError;
    const std::vector<std::uint32_t> rows = ReadWhole(image, PixelFormat32bppARGB, st);
    ASSERT_EQ(Ok, st);
    EXPECT_FALSE(image->decoded) << "read row by row into the reader's buffer";
    GpImage* thumb = nullptr;
    ASSERT_EQ(Ok, GdipGetImageThumbnail(image, 25, 18, &thumb, nullptr, nullptr));
    ExpectShown(image, rows, c, w, h, {{4, 4}, {w - 5, 4}, {w - 5, h - 5}, {20, h - 9}}, 8);
    for (const auto& [x, y] : {std::pair{4, 4}, std::pair{w - 5, 4}, std::pair{w - 5, h - 5}, std::pair{20, h - 9}}) {
      EXPECT_TRUE(Near(PixelOf(thumb, x / 4, y / 4), expected(x / 4 * 4 + 2, y / 4 * 4 + 2), 12))
          << x / 4 << "," << y / 4 << ": " << std::hex << PixelOf(thumb, x / 4, y / 4);
    }
    GdipDisposeImage(thumb);
    GdipDisposeImage(image);
  }
}

// A page of JPEG tiles whose tables are kept apart is decoded with the
// tables as their decoder reads them, read once for every tile: the last
// definition of each table in their stream (one written a thousand times
// over reads as once); damaged tables read no tile.
TEST(DecodeCost, TheTablesKeptApartAreReadOnceAsTheirDecoderReadsThem) {
  const encoded::Bytes jpeg = encoded::EncodeJpeg(32, 32, {false, true, 90, true}, [](int, std::uint8_t* row) {
    std::fill(row, row + 32 * 3, std::uint8_t{0x60});
  });
  const encoded::TAbbreviatedJpeg once = encoded::AbbreviatedJpeg(jpeg);
  // A quantization table of table slot 0 that quantizes everything by 255,
  // and a Huffman table whose codes number more than there are values.
  encoded::Bytes coarse = {0xFF, 0xDB, 0x00, 0x43, 0x00};
  coarse.insert(coarse.end(), 64, 0xFF);
  encoded::Bytes damaged = {0xFF, 0xC4, 0x00, 0x13, 0x00};
  damaged.insert(damaged.end(), 16, 0xFF);
  const auto tables = [&](const encoded::Bytes& before, const encoded::Bytes& after) {
    encoded::Bytes t = {0xFF, 0xD8};
    t.insert(t.end(), before.begin(), before.end());
    t.insert(t.end(), once.tables.begin() + 2, once.tables.end() - 2);
    t.insert(t.end(), after.begin(), after.end());
    t.insert(t.end(), {0xFF, 0xD9});
    return t;
  };
  const struct {
    const char* name;
    encoded::Bytes tables;
    GpStatus status;
    bool asWritten;  // whether the tiles show the picture as written
  } cases[] = {
      {"once", once.tables, Ok, true},
      {"written a thousand times over", encoded::AbbreviatedJpeg(jpeg, 1000).tables, Ok, true},
      {"after another table of the same slot", tables(coarse, {}), Ok, true},
      {"before another table of the same slot", tables({}, coarse), Ok, false},
      {"with a damaged Huffman table", tables({}, damaged), GenericError, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    encoded::TStripTiffOptions options{8, 1, 7, 1, 0};
    options.tileWidth = options.tileLength = 32;
    options.jpegTables = c.tables;
    GpBitmap* image = Load(encoded::TiffOfPieces(64, 64, options, {once.stream}, {0, 0, 0, 0}));
    ASSERT_NE(image, nullptr);
    ARGB pixel = 0;
    EXPECT_EQ(GdipBitmapGetPixel(image, 40, 40, &pixel), c.status);
    if (c.status == Ok) {
      EXPECT_EQ(Near(pixel, 0xFF606060u, 2), c.asWritten) << std::hex << pixel;
    }
    GdipDisposeImage(image);
  }
}

// A JPEG of more scans than the limit, or whose scans ask more work than
// the limit (each walking the blocks again), is refused by every way of
// reading it, each stopping before it walks them, and never read a second
// time; one within both limits reads everywhere.
TEST(DecodeCost, AJpegOverTheScanLimitsIsRefusedEverywhere) {
  // 64 x 48 grey: 48 blocks; its six honest scans walk 191 coefficients a
  // block and step to each block six times (20 each): 311 of the 768
  // allowed, each further full scan 83, each DC scan 21. A scan walks every
  // block however little of it it holds: a hundred of the cheapest are far
  // over the work allowed.
  const struct {
    const char* name;
    int scans;
    bool cheap;
    GpStatus status;
  } cases[] = {{"honest", 6, false, Ok},
               {"work within the limit", 11, false, Ok},
               {"work over the limit", 12, false, ValueOverflow},
               {"cheap scans within the work limit", 27, true, Ok},
               {"cheap scans over the work limit", 28, true, ValueOverflow},
               {"cheap scans up to the count limit", JpegScanLimit, true, ValueOverflow},
               {"one scan more", JpegScanLimit + 1, true, ValueOverflow},
               {"thousands", 3000, false, ValueOverflow}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = encoded::FlatJpegOfScans(64, 48, c.scans, c.cheap);
    ASSERT_EQ(encoded::JpegScanCount(bytes), c.scans);
    EXPECT_EQ(GdipIsJpegOverScanLimit(bytes.data(), bytes.size()), c.status != Ok);
    GpImage* image = Load(bytes);
    ASSERT_NE(image, nullptr) << "the header alone is read on loading";
    GpImage* thumb = nullptr;
    EXPECT_EQ(c.status, GdipGetImageThumbnail(image, 16, 12, &thumb, nullptr, nullptr));
    if (thumb) GdipDisposeImage(thumb);
    EXPECT_FALSE(image->decoded) << "a refused reduced read is not followed by a full one";
    GpStatus st = GenericError;
    const std::vector<std::uint32_t> whole = ReadWhole(image, PixelFormat32bppARGB, st);
    EXPECT_EQ(c.status, st);
    if (st == Ok) {
      EXPECT_TRUE(Near(whole[0], 0xFF606060u, 2)) << std::hex << whole[0];
    }
    GpBitmap* drawn = DrawnInto(image, 16, 12, st);
    EXPECT_EQ(c.status, st);
    if (drawn) GdipDisposeImage(drawn);
    ARGB pixel = 0;
    EXPECT_EQ(c.status, GdipBitmapGetPixel(image, 1, 1, &pixel));
    GdipDisposeImage(image);
  }
}

// Pictures whose full decode is beyond the budget (an animation's working
// copies, a progressive full-colour JPEG's buffer) are drawn reduced into a
// small destination, as their thumbnails are made, and the reduced copy
// serves the next draw; drawn large they still fail as a full decode does.
TEST(DecodeCost, APictureBeyondTheBudgetIsDrawnReducedIntoASmallDestination) {
  const struct {
    const char* name;
    std::uint64_t limit;
    Bytes bytes;
    ARGB left, right;
  } cases[] = {{"restore-previous gif", 100 * 100, TwoFrameGif(60, 60, DISPOSE_PREVIOUS), 0xFFFF0000u, 0u},
               {"progressive 4:4:4 jpeg", 1000 * 1000, MakeJpeg(1000, 1000, true, true), 0xFFC8281Eu, 0xFF143CDCu}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LimitGuard limit(c.limit);
    GpImage* image = Load(c.bytes);
    ASSERT_NE(image, nullptr);
    ARGB pixel = 0;
    ASSERT_EQ(OutOfMemory, GdipBitmapGetPixel(image, 0, 0, &pixel)) << "its full decode is beyond the budget";
    for (int round = 0; round < 2; ++round) {
      GpStatus st = GenericError;
      GpBitmap* drawn = DrawnInto(image, 20, 20, st);
      ASSERT_EQ(Ok, st);
      EXPECT_TRUE(Near(PixelOf(drawn, 2, 10), c.left, 12)) << std::hex << PixelOf(drawn, 2, 10);
      EXPECT_TRUE(Near(PixelOf(drawn, 17, 10), c.right, 12)) << std::hex << PixelOf(drawn, 17, 10);
      GdipDisposeImage(drawn);
      EXPECT_FALSE(image->decoded);
      ASSERT_NE(image->reduced, nullptr);
      EXPECT_LE(image->reduced->width, image->width / 2);
    }
    GpStatus st = GenericError;
    GpBitmap* large = DrawnInto(image, image->width * 9 / 10, image->height * 9 / 10, st);
    EXPECT_EQ(OutOfMemory, st);
    if (large) GdipDisposeImage(large);
    GdipDisposeImage(image);
  }
}

// An animation is composited on a canvas, handed out as a frame, and for
// "restore previous" saved: three screens of 32-bit pixels. Beyond the
// budget its frames are refused like a picture too large, however small
// they are; its first frame, which needs none of the copies, still makes a
// thumbnail and fills a reader's own buffer.
TEST(DecodeCost, AnAnimationsWorkingCopiesCountInTheBudget) {
  // 10,000 pixels: 40,000 bytes; a 60 x 60 screen is 14,400 bytes a copy.
  LimitGuard limit(100 * 100);
  const struct {
    const char* name;
    int disposal;
    GpStatus frames;
  } cases[] = {{"canvas and frame", DISPOSE_DO_NOT, Ok}, {"and the saved canvas", DISPOSE_PREVIOUS, OutOfMemory}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = TwoFrameGif(60, 60, c.disposal);
    GpImage* image = Load(bytes);
    ASSERT_NE(image, nullptr);
    ARGB pixel = 0;
    EXPECT_EQ(c.frames, GdipBitmapGetPixel(image, 0, 0, &pixel));
    const GUID time = FrameDimensionTime;
    EXPECT_EQ(c.frames, GdipImageSelectActiveFrame(image, &time, 1));
    GdipDisposeImage(image);

    image = Load(bytes);
    GpStatus st = GenericError;
    const std::vector<std::uint32_t> first = ReadWhole(image, PixelFormat32bppARGB, st);
    ASSERT_EQ(Ok, st);
    EXPECT_EQ(first[0], 0xFFFF0000u);
    EXPECT_EQ(first[59], 0u);  // the screen outside the frame
    GpImage* thumb = nullptr;
    ASSERT_EQ(Ok, GdipGetImageThumbnail(image, 12, 12, &thumb, nullptr, nullptr));
    EXPECT_TRUE(Near(PixelOf(thumb, 1, 6), 0xFFFF0000u, 8)) << std::hex << PixelOf(thumb, 1, 6);
    EXPECT_EQ(PixelOf(thumb, 10, 6) >> 24, 0u);
    GdipDisposeImage(thumb);
    GdipDisposeImage(image);
  }
}

// A progressive JPEG is buffered whole by its decoder, 6 bytes a pixel with
// the colour at full resolution: with the decoded picture that is within
// twice the picture's bytes, less the room the process needs beside them,
// for any picture of up to about 72 per cent of the budget (a 48-megapixel
// photo under 64). Such a picture loads and makes thumbnails; a larger one
// (8192 x 6400 under 64) has its thumbnail only, as has one of the budget's
// full size, and a sequential picture of that size loads whole.
TEST(DecodeCost, AProgressiveFullColourJpegInsideTheBudgetLoads) {
  LimitGuard limit(1000 * 1000);
  const struct {
    const char* name;
    int width, height;
    bool progressive;
    GpStatus full;
  } cases[] = {{"a 48-megapixel photo's share of the budget", 1000, 715, true, Ok},
               {"an 8192 x 6400 picture's share of the budget", 1000, 781, true, OutOfMemory},
               {"the whole budget", 1000, 1000, true, OutOfMemory},
               {"the whole budget, sequential", 1000, 1000, false, Ok}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = MakeJpeg(c.width, c.height, c.progressive, true);
    GpImage* image = Load(bytes);
    ASSERT_NE(image, nullptr);
    GpImage* thumb = nullptr;
    ASSERT_EQ(Ok, GdipGetImageThumbnail(image, 160, 120, &thumb, nullptr, nullptr));
    EXPECT_TRUE(Near(PixelOf(thumb, 20, 60), 0xFFC8281Eu, 12)) << std::hex << PixelOf(thumb, 20, 60);
    EXPECT_TRUE(Near(PixelOf(thumb, 140, 60), 0xFF143CDCu, 12)) << std::hex << PixelOf(thumb, 140, 60);
    GdipDisposeImage(thumb);
    ARGB pixel = 0;
    EXPECT_EQ(c.full, GdipBitmapGetPixel(image, c.width - 1, 0, &pixel));
    if (c.full == Ok) {
      EXPECT_TRUE(Near(pixel, 0xFF143CDCu, 12)) << std::hex << pixel;
    }
    GdipDisposeImage(image);
  }
}
