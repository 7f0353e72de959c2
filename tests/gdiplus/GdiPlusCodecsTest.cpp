// Decoding and encoding through our GDI+: round trips per format, frames,
// property items, thumbnails and direct pixel access.
#include <gtest/gtest.h>
#include "gdiplus/EncodedPictures.h"

#include <climits>

#include "gdiplus/ImagingFixtures.h"

using namespace imaging;

namespace {

// Meant for x in 0..63 and y in 0..47, which spread red and green over 0..255. At y = 48 the green
// term is 260 and its top bit lands in red. Blue stays at 0x40.
ARGB Gradient(int x, int y) {
  return 0xFF000000u | (static_cast<ARGB>(x * 255 / 63) << 16) | (static_cast<ARGB>(y * 255 / 47) << 8) | 0x40;
}

// Alpha is masked because it passes 255 inside a 16 x 12 picture: at (15, 11) it is 240 + 33 =
// 273, which becomes 17. Pixel (0, 0) has alpha 0 over blue 0x80, a colour that vanishes once
// premultiplied.
ARGB Translucent(int x, int y) {
  ARGB a = static_cast<ARGB>((x * 16 + y * 3) & 0xFF);
  return (a << 24) | (static_cast<ARGB>(x * 20) << 16) | (static_cast<ARGB>(y * 30) << 8) | 0x80;
}

// One row of the round-trip table. The ids are held by address and read when the test runs, so a
// row does not copy them while the table is being built.
struct RoundTrip {
  const char* name;
  const CLSID* encoder;
  const GUID* rawFormat;
  // What the decoded picture must report, which need not follow from its content: an opaque PNG
  // comes back as 24-bit, an opaque BMP still as 32-bit ARGB.
  PixelFormat pixelFormat;
  // Chooses both the source pattern and the way pixels are compared, so a format that drops alpha
  // has to have this false.
  bool alpha;
  // Handed to Near for each pixel: 0 for PNG and BMP, 1 for TIFF with alpha, 24 for JPEG, which
  // loses detail.
  int tolerance;
};

class Roundtrip : public testing::TestWithParam<RoundTrip> {};

// Encodes a 16 x 12 pattern, decodes the bytes again and checks format id, pixel format, size and
// flags before the pixels. The source bitmap stays alive until the end because it is the reference
// for the comparison.
TEST_P(Roundtrip, DecodesWhatWasEncoded) {
  const RoundTrip& c = GetParam();
  const int w = 16, h = 12;
  // The opaque pattern is sampled at every fourth step so that a small picture still crosses most
  // of the gradient: x = 15 reads column 60, red 242. The unary plus turns the lambda into a plain
  // function pointer like the other branch.
  ARGB (*pattern)(int, int) = c.alpha ? Translucent : +[](int x, int y) { return Gradient(x * 4, y * 4); };
  GpBitmap* src = MakeBitmap(w, h, pattern);
  Bytes bytes = Encode(src, *c.encoder);
  ASSERT_FALSE(bytes.empty());
  GpImage* img = Decode(bytes);
  ASSERT_NE(nullptr, img);
  GUID raw{};
  GdipGetImageRawFormat(img, &raw);
  EXPECT_TRUE(raw == *c.rawFormat);
  PixelFormat pf = 0;
  GdipGetImagePixelFormat(img, &pf);
  EXPECT_EQ(c.pixelFormat, pf);
  std::uint32_t iw = 0, ih = 0, flags = 0;
  GdipGetImageWidth(img, &iw);
  GdipGetImageHeight(img, &ih);
  GdipGetImageFlags(img, &flags);
  EXPECT_EQ(16u, iw);
  EXPECT_EQ(12u, ih);
  EXPECT_TRUE(flags & ImageFlagsHasRealPixelSize);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      ARGB want = PixelOf(src, x, y), got = PixelOf(img, x, y);
      // Translucent pixels compare as drawn (premultiplied): a format may
      // keep them premultiplied.
      if (c.alpha) {
        want = Premultiplied(want);
        got = Premultiplied(got);
      }
      // Stops at the first wrong pixel, so a broken format gives one message with its position
      // instead of up to 192.
      ASSERT_TRUE(Near(want, got, c.tolerance)) << c.name << " at " << x << "," << y << std::hex << " want " << want
                                               << " got " << got;
    }
  GdipDisposeImage(img);
  GdipDisposeImage(src);
}

// The name field becomes the suffix of the test's name, so it has to be unique in the table and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Formats, Roundtrip,
    testing::Values(RoundTrip{"png_alpha", &EncoderClsidPNG, &ImageFormatPNG, PixelFormat32bppARGB, true, 0},
                    RoundTrip{"png_opaque", &EncoderClsidPNG, &ImageFormatPNG, PixelFormat24bppRGB, false, 0},
                    RoundTrip{"bmp_alpha", &EncoderClsidBMP, &ImageFormatBMP, PixelFormat32bppARGB, true, 0},
                    RoundTrip{"bmp_opaque", &EncoderClsidBMP, &ImageFormatBMP, PixelFormat32bppARGB, false, 0},
                    RoundTrip{"tiff_alpha", &EncoderClsidTIFF, &ImageFormatTIFF, PixelFormat32bppARGB, true, 1},
                    RoundTrip{"jpeg", &EncoderClsidJPEG, &ImageFormatJPEG, PixelFormat24bppRGB, false, 24}),
    [](const testing::TestParamInfo<RoundTrip>& i) { return std::string(i.param.name); });

TEST(Codecs, BmpVariantsDecode) {
  // Hand-made files: a top-down 32-bit BI_RGB file with alpha bytes, and a
  // bottom-up 4-bit palette file.
  Bytes pixels;
  // Two pixels to a row, in stored order. Their alpha bytes differ on purpose, to show that the
  // decoder takes the fourth byte as alpha and does not force the picture opaque.
  for (ARGB c : {0x80FF0000u, 0xFF00FF00u, 0x000000FFu, 0x40102030u}) Put32(pixels, c);
  // The negative height marks the rows as stored from the top down; with +2 the same bytes would
  // put 0x80FF0000 in the bottom row.
  GpImage* a = Decode(BmpFile(2, -2, 32, 0, {}, pixels));
  ASSERT_NE(nullptr, a);
  EXPECT_EQ(0x80FF0000u, PixelOf(a, 0, 0));  // first stored row is the top one
  EXPECT_EQ(0x40102030u, PixelOf(a, 1, 1));
  PixelFormat pf = 0;
  GdipGetImagePixelFormat(a, &pf);
  EXPECT_EQ(PixelFormat32bppARGB, pf);
  GdipDisposeImage(a);

  // The fourth byte of a BMP palette entry is reserved and is 0 here. The pixels are still
  // expected opaque, so it must not be read as alpha.
  const std::vector<ARGB> blackAndWhite = {0x00000000, 0x00FFFFFF};
  // Three 4-bit pixels take two bytes and each row is padded to four. The bytes 0x10 0x00 give 1,
  // 0, 0 and 0x01 0x10 give 0, 1, 1; the last half byte of each pair is unused.
  GpImage* b = Decode(BmpFile(3, 2, 4, 0, blackAndWhite, {0x10, 0x00, 0x00, 0x00, 0x01, 0x10, 0x00, 0x00}));
  ASSERT_NE(nullptr, b);
  GdipGetImagePixelFormat(b, &pf);
  EXPECT_EQ(PixelFormat4bppIndexed, pf);
  // Bottom row first in the file: 1 0 0, then the top row 0 1 1.
  EXPECT_EQ(0xFFFFFFFFu, PixelOf(b, 0, 1));
  EXPECT_EQ(0xFF000000u, PixelOf(b, 0, 0));
  EXPECT_EQ(0xFFFFFFFFu, PixelOf(b, 1, 0));
  EXPECT_EQ(0xFFFFFFFFu, PixelOf(b, 2, 0));
  GdipDisposeImage(b);
}

// Checks the frame count, the delays and the loop count first, then steps through the frames. A
// frame's pixels are the result of all frames up to it, with their disposals, so the expected
// colours depend on the order of the frames.
TEST(Codecs, GifFramesAreCompositedWithDelaysAndLoopCount) {
  Bytes gif = MakeAnimatedGif();
  GpImage* img = Decode(gif);
  ASSERT_NE(nullptr, img);
  GUID dim{};
  ASSERT_EQ(Ok, GdipImageGetFrameDimensionsList(img, &dim, 1));
  EXPECT_TRUE(dim == FrameDimensionTime);
  std::uint32_t frames = 0;
  GdipImageGetFrameCount(img, &FrameDimensionTime, &frames);
  EXPECT_EQ(3u, frames);

  std::uint32_t size = 0;
  ASSERT_EQ(Ok, GdipGetPropertyItemSize(img, PropertyTagFrameDelay, &size));
  // A property item is a header followed by its value in one block, and the header holds a
  // pointer. Allocating 64-bit words aligns it; the size in bytes is rounded up, so 28 bytes take
  // 4 words.
  std::vector<std::uint64_t> block((size + 7) / 8);
  auto* item = reinterpret_cast<PropertyItem*>(block.data());
  ASSERT_EQ(Ok, GdipGetPropertyItem(img, PropertyTagFrameDelay, size, item));
  // One 32-bit delay for each of the three frames, 3 x 4 = 12 bytes.
  ASSERT_EQ(12u, item->length);
  EXPECT_EQ(PropertyTagTypeLong, item->type);
  auto* delays = static_cast<const std::uint32_t*>(item->value);
  // Delays are in hundredths of a second, so 10 is 100 ms. A delay of 0 is passed on as it is and
  // not replaced by a default.
  EXPECT_EQ(10u, delays[0]);
  EXPECT_EQ(0u, delays[1]);
  EXPECT_EQ(25u, delays[2]);
  ASSERT_EQ(Ok, GdipGetPropertyItemSize(img, PropertyTagLoopCount, &size));
  // The pointer in item stays valid because the loop count needs no more room than the delays did,
  // so assign reuses the storage. A larger item here would move the block and item would have to
  // be taken again.
  block.assign((size + 7) / 8, 0);
  ASSERT_EQ(Ok, GdipGetPropertyItem(img, PropertyTagLoopCount, size, item));
  // Zero means that the animation repeats without end.
  EXPECT_EQ(0, *static_cast<const std::uint16_t*>(item->value));

  const ARGB red = 0xFFFF0000u, green = 0xFF00FF00u, blue = 0xFF0000FFu;
  EXPECT_EQ(red, PixelOf(img, 1, 1));
  ASSERT_EQ(Ok, GdipImageSelectActiveFrame(img, &FrameDimensionTime, 1));
  EXPECT_EQ(green, PixelOf(img, 1, 1));
  EXPECT_EQ(red, PixelOf(img, 0, 0));
  ASSERT_EQ(Ok, GdipImageSelectActiveFrame(img, &FrameDimensionTime, 2));
  // Tests alpha alone: the colour stored under a fully transparent pixel is not part of what is
  // promised.
  EXPECT_EQ(0u, PixelOf(img, 1, 1) >> 24);  // frame 1 disposed to background
  EXPECT_EQ(blue, PixelOf(img, 0, 0));
  EXPECT_EQ(red, PixelOf(img, 1, 0));  // transparent pixel of frame 2
  // Going back restarts the composition.
  ASSERT_EQ(Ok, GdipImageSelectActiveFrame(img, &FrameDimensionTime, 0));
  EXPECT_EQ(red, PixelOf(img, 0, 0));
  // Three frames make 0 to 2 the valid indexes; 3 is the first one past the end.
  EXPECT_EQ(InvalidParameter, GdipImageSelectActiveFrame(img, &FrameDimensionTime, 3));
  GdipDisposeImage(img);
}

// A frame lying partly or wholly outside the screen, disposed to the
// background: only the part on the screen is drawn and cleared.
struct OffScreenFrame {
  const char* name;
  // In pixels of the 4 x 4 screen; the position may lie beyond it, and so may the far edges.
  int left, top, width, height;
};

// Found by the test framework when it prints a parameter; without it a failure would show the raw
// bytes of the struct.
void PrintTo(const OffScreenFrame& c, std::ostream* os) { *os << c.name; }

class GifOffScreen : public testing::TestWithParam<OffScreenFrame> {};

// Red fills the screen, the frame under test is green and is disposed to the background, and a
// blue pixel follows at (0, 0). The third frame is needed because a disposal shows only once the
// next frame is composed.
TEST_P(GifOffScreen, FramesAndDisposalsAreClippedToTheScreen) {
  const OffScreenFrame& c = GetParam();
  // Counts the whole frame, also the part off the screen: the file has to hold all its pixels even
  // where none of them is drawn.
  const size_t area = static_cast<size_t>(c.width) * c.height;
  Bytes gif = MakeGif(4, 4,
                      {
                          {0, 0, 4, 4, 10, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR, std::vector<GifByteType>(16, 0)},
                          {c.left, c.top, c.width, c.height, 10, DISPOSE_BACKGROUND, NO_TRANSPARENT_COLOR,
                           std::vector<GifByteType>(area, 1)},
                          {0, 0, 1, 1, 10, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR, {2}},
                      });
  GpImage* img = Decode(gif);
  ASSERT_NE(nullptr, img);
  // Edges are half open. For PartlyRight (left 3, top 1, 3 x 2) this holds on the screen for (3,
  // 1) and (3, 2) alone; for the frames wholly outside it holds nowhere.
  auto covered = [&](int x, int y) {
    return x >= c.left && x < c.left + c.width && y >= c.top && y < c.top + c.height;
  };
  const ARGB red = 0xFFFF0000u, green = 0xFF00FF00u, blue = 0xFF0000FFu;
  ASSERT_EQ(Ok, GdipImageSelectActiveFrame(img, &FrameDimensionTime, 1));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(covered(x, y) ? green : red, PixelOf(img, x, y)) << x << "," << y;
  // Selecting the last frame clears the green one first, then draws the blue pixel.
  ASSERT_EQ(Ok, GdipImageSelectActiveFrame(img, &FrameDimensionTime, 2));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      // Blue is tested first because it is drawn after the clearing: with LargerThanTheScreen, (0,
      // 0) is covered too and still ends up blue.
      const ARGB want = x == 0 && y == 0 ? blue : covered(x, y) ? 0u : red;
      // Where the pixel was cleared the mask keeps alpha alone, as the colour beneath does not
      // matter; elsewhere all 32 bits have to match.
      EXPECT_EQ(want, PixelOf(img, x, y) & (want ? 0xFFFFFFFFu : 0xFF000000u)) << x << "," << y;
    }
  GdipDisposeImage(img);
}

// FarRight lies at 60000, which fits the unsigned 16-bit position of a GIF but would turn negative
// in a signed one. LargerThanTheScreen starts on the screen and runs over both far edges.
INSTANTIATE_TEST_SUITE_P(Codecs, GifOffScreen,
                         testing::Values(OffScreenFrame{"WhollyRight", 6, 1, 2, 2},
                                         OffScreenFrame{"WhollyBelow", 1, 6, 2, 2},
                                         OffScreenFrame{"WhollyBelowRight", 5, 5, 3, 3},
                                         OffScreenFrame{"FarRight", 60000, 0, 2, 4},
                                         OffScreenFrame{"PartlyRight", 3, 1, 3, 2},
                                         OffScreenFrame{"PartlyBelowRight", 2, 3, 4, 4},
                                         OffScreenFrame{"LargerThanTheScreen", 0, 0, 9, 9}),
                         [](const testing::TestParamInfo<OffScreenFrame>& info) { return info.param.name; });

// A GIF of one frame keeps its palette format when decoded, while its transparent entry still
// reads back with alpha 0.
TEST(Codecs, SingleFrameGifStaysIndexed) {
  GpBitmap* src = MakeBitmap(5, 3, [](int x, int) { return x < 2 ? 0xFF0000FFu : 0x00000000u; });
  GpImage* img = Decode(Encode(src, EncoderClsidGIF));
  ASSERT_NE(nullptr, img);
  PixelFormat pf = 0;
  GdipGetImagePixelFormat(img, &pf);
  EXPECT_EQ(PixelFormat8bppIndexed, pf);
  EXPECT_EQ(0xFF0000FFu, PixelOf(img, 1, 2));
  EXPECT_EQ(0u, PixelOf(img, 4, 0) >> 24);
  // No graphics on indexed pixels, as GDI+.
  GpGraphics* g = nullptr;
  EXPECT_EQ(OutOfMemory, GdipGetImageGraphicsContext(img, &g));
  GdipDisposeImage(img);
  GdipDisposeImage(src);
}

// Pages may differ in size, so width and height follow the active page: 3 wide on the first, 2 x 5
// on the second. They have to be asked for again after each selection.
TEST(Codecs, TiffPagesAreFramesAlongThePageDimension) {
  Bytes tiff = MakeTwoPageTiff(TempDir() + "/pages.tif");
  GpImage* img = Decode(tiff);
  ASSERT_NE(nullptr, img);
  std::uint32_t pages = 0, w = 0, h = 0;
  GdipImageGetFrameCount(img, &FrameDimensionPage, &pages);
  EXPECT_EQ(2u, pages);
  GdipGetImageWidth(img, &w);
  EXPECT_EQ(3u, w);
  EXPECT_EQ(0xFFFF0000u, PixelOf(img, 2, 1));
  ASSERT_EQ(Ok, GdipImageSelectActiveFrame(img, &FrameDimensionPage, 1));
  GdipGetImageWidth(img, &w);
  GdipGetImageHeight(img, &h);
  EXPECT_EQ(2u, w);
  EXPECT_EQ(5u, h);
  EXPECT_EQ(0xFF0000FFu, PixelOf(img, 1, 4));
  GdipDisposeImage(img);
}

TEST(Codecs, IconTakesTheLargestEntryAndItsTransparency) {
  // A 16 x 16 DIB entry and a 32 x 32 PNG entry: the PNG one is used.
  GpBitmap* big = MakeBitmap(32, 32, [](int x, int) { return x < 16 ? 0x80FF0000u : 0xFF00FF00u; });
  // The two entries differ in colour, so the pixel tells which one was used: the small one would
  // give blue. The half alpha of 0x80 shows that the PNG's own alpha is kept and not reduced to a
  // one-bit mask.
  Bytes png = Encode(big, EncoderClsidPNG);
  Bytes dib = IconDib24(16, 16, [](int, int) { return 0xFF0000FFu; }, [](int, int) { return false; });
  GpImage* img = Decode(MakeIco({{16, 16, 24, dib}, {32, 32, 32, png}}));
  ASSERT_NE(nullptr, img);
  GUID raw{};
  GdipGetImageRawFormat(img, &raw);
  EXPECT_TRUE(raw == ImageFormatIcon);
  std::uint32_t w = 0;
  GdipGetImageWidth(img, &w);
  EXPECT_EQ(32u, w);
  EXPECT_EQ(0x80FF0000u, PixelOf(img, 3, 3));
  GdipDisposeImage(img);
  GdipDisposeImage(big);

  // A DIB entry alone: its AND mask makes pixels transparent.
  Bytes masked = IconDib24(8, 4, [](int, int) { return 0xFF123456u; }, [](int x, int y) { return x == y; });
  img = Decode(MakeIco({{8, 4, 24, masked}}));
  ASSERT_NE(nullptr, img);
  // The mask is set where x equals y, so (2, 2) is transparent while its neighbour (3, 2) keeps
  // its colour at full alpha.
  EXPECT_EQ(0u, PixelOf(img, 2, 2) >> 24);
  EXPECT_EQ(0xFF123456u, PixelOf(img, 3, 2));
  GdipDisposeImage(img);
}

// Metafiles have no pixels of their own: the size comes from the header, and the flags report a
// real resolution but no real pixel size.
TEST(Codecs, MetafilesAreKnownByTheirHeader) {
  GpImage* img = Decode(MakeEmf());
  ASSERT_NE(nullptr, img);
  ImageType type{};
  GdipGetImageType(img, &type);
  EXPECT_EQ(ImageTypeMetafile, type);
  GUID raw{};
  GdipGetImageRawFormat(img, &raw);
  EXPECT_TRUE(raw == ImageFormatEMF);
  std::uint32_t w = 0, h = 0, flags = 0;
  GdipGetImageWidth(img, &w);
  GdipGetImageHeight(img, &h);
  GdipGetImageFlags(img, &flags);
  EXPECT_EQ(192u, w);
  EXPECT_EQ(96u, h);
  EXPECT_FALSE(flags & ImageFlagsHasRealPixelSize);
  EXPECT_TRUE(flags & ImageFlagsHasRealDPI);
  GdipDisposeImage(img);

  // A placeable WMF: 1440 units per inch, 2880 x 720 units.
  Bytes wmf;
  // The key that marks a placeable header. What follows is a handle, the rectangle as left, top,
  // right and bottom, the units per inch, a reserved field and the checksum.
  Put32(wmf, 0x9AC6CDD7u);
  Put16(wmf, 0);
  for (unsigned v : {0u, 0u, 2880u, 720u, 1440u}) Put16(wmf, v);
  Put32(wmf, 0);
  // The checksum is left at 0 although the words before it combine to 0x5B21, so this picture
  // loads only as long as the reader does not insist on a match.
  Put16(wmf, 0);
  // The standard header: type 1 (in memory), its own length of 9 words, and version 3.0.
  for (unsigned v : {1u, 9u, 0x300u}) Put16(wmf, v);
  Put32(wmf, 12);  // words: the 9-word header and a 3-word end record
  Put16(wmf, 0);
  // The longest record in words, here the end record itself.
  Put32(wmf, 3);
  Put16(wmf, 0);
  // The end record: a length of 3 words and function 0, which closes the list of records.
  Put32(wmf, 3);
  Put16(wmf, 0);
  img = Decode(wmf);
  ASSERT_NE(nullptr, img);
  REAL dpi = 0;
  GdipGetImageHorizontalResolution(img, &dpi);
  GdipGetImageWidth(img, &w);
  // The units per inch are reported as the resolution and the width stays in units, so 2880 at
  // 1440 to the inch is a picture two inches wide.
  EXPECT_EQ(1440.0f, dpi);
  EXPECT_EQ(2880u, w);
  GdipDisposeImage(img);
}

TEST(Codecs, UnknownDataAndMissingFilesFail) {
  Bytes junk = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
  TPointerStream s(junk.data(), static_cast<Int64>(junk.size()));
  GpImage* img = nullptr;
  EXPECT_EQ(UnknownImageFormat, GdipLoadImageFromStream(&s, &img));
  EXPECT_EQ(nullptr, img);
  EXPECT_EQ(FileNotFound, GdipLoadImageFromFile(TempPath("missing.png").c_str(), &img));
  // A whole PNG signature and the length of its first chunk, then nothing. The data is recognised
  // as PNG, so the failure is GenericError and not UnknownImageFormat.
  Bytes truncated = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13};
  TPointerStream t(truncated.data(), static_cast<Int64>(truncated.size()));
  EXPECT_EQ(GenericError, GdipLoadImageFromStream(&t, &img));
}

// ---- Pictures that declare huge sizes ----------------------------------------------------

std::uint32_t Crc32(const std::uint8_t* p, size_t n) {
  // The CRC-32 that PNG chunks carry, worked out bit by bit without a table: it starts from all
  // ones, uses the reflected polynomial and inverts the result.
  std::uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    // Subtracting the low bit from 0 gives all ones or 0, so the polynomial is mixed in just when
    // the bit shifted out was set.
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}

// Overwrites bytes in place, highest first, and does not grow the buffer: at + bytes must lie
// within it. With v = 20000 (0x4E20) and two bytes it stores 0x4E, then 0x20.
void PutBe(Bytes& b, size_t at, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * (bytes - 1 - i)));
}

// A valid 8 x 8 grey file in the given format, used as the base whose header is patched
// afterwards.
Bytes SmallFile(const CLSID& encoder) {
  GpBitmap* src = MakeBitmap(8, 8, [](int, int) { return 0xFF808080u; });
  Bytes b = Encode(src, encoder);
  GdipDisposeImage(src);
  return b;
}

// A PNG of one pixel whose header (and its checksum) declares w x h.
Bytes PngDeclaring(std::uint32_t w, std::uint32_t h) {
  Bytes b = SmallFile(EncoderClsidPNG);
  // The signature takes 8 bytes, the chunk length 4 and the chunk type 4, so the width is at 16
  // and the height at 20.
  PutBe(b, 16, w, 4);
  PutBe(b, 20, h, 4);
  // Has to come after both sizes are written. The checksum covers the type and the 13 data bytes,
  // 17 from offset 12, and is stored right behind them at 12 + 17 = 29; with a stale one the file
  // could be refused as damaged instead of too large.
  PutBe(b, 29, Crc32(b.data() + 12, 17), 4);
  return b;
}

Bytes JpegDeclaring(std::uint16_t w, std::uint16_t h) {
  Bytes b = SmallFile(EncoderClsidJPEG);
  // Starts behind the two-byte start marker. The bound keeps the last byte written, i + 8, inside
  // the file.
  for (size_t i = 2; i + 9 < b.size(); ++i)
    if (b[i] == 0xFF && b[i + 1] == 0xC0) {  // the frame header: length, precision, height, width
      // Height comes before width in a JPEG frame header, the reverse of the other formats patched
      // here.
      PutBe(b, i + 5, h, 2);
      PutBe(b, i + 7, w, 2);
      break;
    }
  return b;
}

// A GIF of one 1 x 1 frame on a screen of sw x sh, the frame then made to
// declare fw x fh.
Bytes GifDeclaring(int sw, int sh, std::uint16_t fw, std::uint16_t fh) {
  Bytes b = MakeGif(sw, sh, {{0, 0, 1, 1, 0, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR, {0}}}, false);
  // Header 6, screen 7, colours 12, control extension 8: the frame descriptor.
  EXPECT_EQ(0x2C, b[33]);
  // Behind the separator come left and top, two bytes each, then width and height with the low
  // byte first: 20000 is stored as 0x20, 0x4E.
  b[33 + 5] = static_cast<std::uint8_t>(fw);
  b[33 + 6] = static_cast<std::uint8_t>(fw >> 8);
  b[33 + 7] = static_cast<std::uint8_t>(fh);
  b[33 + 8] = static_cast<std::uint8_t>(fh >> 8);
  return b;
}

Bytes TiffDeclaring(std::uint32_t w, std::uint32_t h) {
  const std::string path = TempDir() + "/declaring.tif";
  TIFF* t = TIFFOpen(path.c_str(), "w");
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  // All rows in one strip, so the single strip written below stands for the whole picture.
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, h);
  std::uint8_t few[16] = {};
  // The raw call stores the 16 bytes as they are, without asking for the full strip, which keeps
  // the file tiny while its directory declares w x h.
  TIFFWriteRawStrip(t, 0, few, sizeof few);  // the pixels stop here
  TIFFWriteDirectory(t);
  TIFFClose(t);
  return ReadBytes(UTF8ToString(path));
}

// A GIF of two 1 x 1 frames on a 6000 x 6000 screen, both frames then made
// to declare fw x fh: each within the budget, both together beyond it.
Bytes GifFramesDeclaring(std::uint16_t fw, std::uint16_t fh) {
  Bytes b = MakeGif(6000, 6000, {{0, 0, 1, 1, 0, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR, {0}},
                                 {0, 0, 1, 1, 0, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR, {0}}},
                    false);
  // The separator, position 0, 0 and size 1 x 1: the exact bytes of both frames' descriptors
  // before they are patched.
  const std::uint8_t descriptor[] = {0x2C, 0, 0, 0, 0, 1, 0, 1, 0};
  int patched = 0;
  for (size_t i = 0; i + sizeof descriptor <= b.size(); ++i)
    if (std::memcmp(b.data() + i, descriptor, sizeof descriptor) == 0) {
      b[i + 5] = static_cast<std::uint8_t>(fw);
      b[i + 6] = static_cast<std::uint8_t>(fw >> 8);
      b[i + 7] = static_cast<std::uint8_t>(fh);
      b[i + 8] = static_cast<std::uint8_t>(fh >> 8);
      ++patched;
    }
  // Guards the search: a missed descriptor or a chance match in other data would make the picture
  // declare something else than intended.
  EXPECT_EQ(patched, 2);
  return b;
}

// The EMF of MakeEmf with its frame (0.01 mm, on a 25.4-dpi reference
// device: a hundredth of a pixel each) and bounds replaced.
Bytes EmfDeclaring(std::int32_t frameL, std::int32_t frameT, std::int32_t frameR, std::int32_t frameB,
                   std::int32_t boundL = 0, std::int32_t boundT = 0, std::int32_t boundR = 0,
                   std::int32_t boundB = 0) {
  Bytes b = MakeEmf();
  // Stores the low byte first. The value is made unsigned before the shift so that negative
  // coordinates such as INT_MIN are written bit for bit.
  auto put = [&b](size_t at, std::int32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i));
  };
  // Offsets in the EMF header: bounds at 8, frame at 24, device size in pixels at 72 and in
  // millimetres at 80. With 254 pixels over 254 mm a pixel is 1 mm, or 100 frame units, so callers
  // multiply the pixels they want by 100.
  for (auto [at, v] : {std::pair<size_t, std::int32_t>{8, boundL}, {12, boundT}, {16, boundR}, {20, boundB},
                       {24, frameL}, {28, frameT}, {32, frameR}, {36, frameB}, {72, 254}, {76, 254},
                       {80, 254}, {84, 254}})
    put(at, v);
  return b;
}

// An icon whose one entry is a DIB header declaring w x h.
Bytes IconDeclaring(std::int32_t w, std::int32_t h) {
  Bytes dib;
  // The height in an icon's DIB counts the colour rows and the mask rows together, hence twice h.
  PutDibHeader(dib, w, h * 2, 32);
  Put32(dib, 0);
  // The directory entry gives 0 x 0, so the huge size stands in the DIB header alone.
  return MakeIco({{0, 0, 32, dib}});
}

struct HugePicture {
  const char* name;
  // A plain function, so its lambda cannot capture. The file is built when the test runs and not
  // while the table of cases is being set up.
  Bytes (*make)();
};

void PrintTo(const HugePicture& c, std::ostream* os) { *os << c.name; }

class HugePictures : public testing::TestWithParam<HugePicture> {};

// Small files that declare 20000 x 20000 pixels (400 megapixels) are refused
// as too large before their pixels are allocated.
TEST_P(HugePictures, AreRefusedBeforeTheirPixelsAreAllocated) {
  const Bytes bytes = GetParam().make();
  // Shows that the size is merely declared: under 1000 bytes stand for up to 400 megapixels.
  EXPECT_LT(bytes.size(), 1000u);
  TPointerStream s(bytes.data(), static_cast<Int64>(bytes.size()));
  GpImage* img = nullptr;
  // The status has to be the one for too large a picture; a reader that went on to the missing
  // pixels would fail in another way, after allocating.
  EXPECT_EQ(OutOfMemory, GdipLoadImageFromStream(&s, &img));
  EXPECT_EQ(nullptr, img);
  GdipDisposeImage(img);
}

// GifFrame hides the size in a frame on a 4 x 4 screen, and GifScreenFromItsFrame has an empty
// screen that takes its size from the frame. GifFramesTogether needs the sum: 36 megapixels each
// pass, 72 do not. The RLE bitmaps hold just an end mark, and the EMF declares 1,000,000 x 100
// pixels.
INSTANTIATE_TEST_SUITE_P(
    Codecs, HugePictures,
    testing::Values(HugePicture{"Png", [] { return PngDeclaring(20000, 20000); }},
                    HugePicture{"Jpeg", [] { return JpegDeclaring(20000, 20000); }},
                    HugePicture{"GifScreen", [] { return GifDeclaring(20000, 20000, 1, 1); }},
                    HugePicture{"GifFrame", [] { return GifDeclaring(4, 4, 20000, 20000); }},
                    HugePicture{"GifScreenFromItsFrame", [] { return GifDeclaring(0, 0, 20000, 20000); }},
                    HugePicture{"Tiff", [] { return TiffDeclaring(20000, 20000); }},
                    HugePicture{"BmpRle8", [] { return BmpFile(20000, 20000, 8, 1, {0, 0xFFFFFF}, {0, 1}); }},
                    HugePicture{"Icon", [] { return IconDeclaring(20000, 20000); }},
                    // 160 megapixels, as damaged files were found declaring.
                    HugePicture{"GifSixteenByTen", [] { return GifDeclaring(16000, 10000, 1, 1); }},
                    HugePicture{"BmpRle4SixteenByTen", [] { return BmpFile(16000, 10000, 4, 2, {0, 0xFFFFFF}, {0, 1}); }},
                    HugePicture{"GifFramesTogether", [] { return GifFramesDeclaring(6000, 6000); }},
                    HugePicture{"EmfBeyondTheBudget", [] { return EmfDeclaring(0, 0, 1'000'000 * 100, 100 * 100); }}),
    [](const testing::TestParamInfo<HugePicture>& info) { return std::string(info.param.name); });

TEST(Codecs, ThePictureSizeLimitIsASetting) {
  EXPECT_EQ(DefaultPictureSizeLimit, GdipGetPictureSizeLimit());
  // One full decode: its 32-bit pixels and their drawn copy within 512 MiB,
  // and still the sensor of nearly every camera (61 megapixels).
  EXPECT_LE(DefaultPictureSizeLimit * 8, std::uint64_t{512} << 20);
  EXPECT_GE(DefaultPictureSizeLimit, std::uint64_t{61'000'000});
  struct Restore {
    // The limit is shared by the whole process, so it is put back even when a failed assertion
    // leaves the test early; 0 selects the default again.
    ~Restore() { GdipSetPictureSizeLimit(0); }
  } restore;
  GdipSetPictureSizeLimit(100);
  // Whole, valid pictures: the limit itself is allowed, one pixel more is not.
  for (const CLSID* encoder : {&EncoderClsidPNG, &EncoderClsidBMP, &EncoderClsidGIF, &EncoderClsidTIFF,
                               &EncoderClsidJPEG}) {
    // With the limit at 100 pixels, 10 x 10 is just allowed and 11 x 10 = 110 is refused, in each
    // of the five formats.
    for (int w : {10, 11}) {
      GpBitmap* src = MakeBitmap(w, 10, [](int, int) { return 0xFF204060u; });
      const Bytes bytes = Encode(src, *encoder);
      GdipDisposeImage(src);
      TPointerStream s(bytes.data(), static_cast<Int64>(bytes.size()));
      GpImage* img = nullptr;
      EXPECT_EQ(w == 10 ? Ok : OutOfMemory, GdipLoadImageFromStream(&s, &img)) << w;
      GdipDisposeImage(img);
    }
  }
  GdipSetPictureSizeLimit(0);
  EXPECT_EQ(DefaultPictureSizeLimit, GdipGetPictureSizeLimit());
}

// A PNG of w x h written row by row (red left half, blue right half),
// interlaced or not.
Bytes PngRows(int w, int h, bool interlaced) {
  // Rows are handed over as three bytes a pixel, red first. The halves meet at w / 2: for 192
  // columns, 0 to 95 are red and 96 to 191 blue.
  return encoded::EncodePng(w, h, {false, interlaced, -1}, [w](int, std::uint8_t* row) {
    for (int x = 0; x < w; ++x) {
      row[x * 3] = x < w / 2 ? 255 : 0;
      row[x * 3 + 1] = 0;
      row[x * 3 + 2] = x < w / 2 ? 0 : 255;
    }
  });
}

// Pictures above the full-decode budget: refused by a plain load, and made
// into thumbnails without a full decode when loaded for one (JPEG scaled in
// the decoder, PNG row by row), up to four times the budget.
TEST(Codecs, PicturesAboveTheBudgetOnlyBecomeThumbnails) {
  struct Restore {
    ~Restore() { GdipSetPictureSizeLimit(0); }
  } restore;
  // The budget is 10,000 pixels, so four times that is 40,000: 192 x 180 = 34,560 lies within it
  // and 240 x 180 = 43,200 beyond. The BMP has the smaller size and is refused all the same, as it
  // has no reduced way of decoding.
  GdipSetPictureSizeLimit(100 * 100);
  GpBitmap* halves = MakeBitmap(192, 180, [](int x, int) { return x < 96 ? 0xFFFF0000u : 0xFF0000FFu; });
  struct Case {
    const char* name;
    Bytes bytes;
    bool reducible;  // within four times the budget
  } cases[] = {
      {"png", PngRows(192, 180, false), true},
      {"interlaced png", PngRows(192, 180, true), true},
      {"jpeg", Encode(halves, EncoderClsidJPEG), true},
      {"png beyond four times", PngRows(240, 180, false), false},
      {"bmp", Encode(halves, EncoderClsidBMP), false},
  };
  // Can go only now: the table above encodes it twice while it is being filled.
  GdipDisposeImage(halves);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same name for each case and no extension, so the format has to be found from the
    // content.
    const UnicodeString path = TempPath("large-picture");
    WriteBytes(path, c.bytes);
    GpImage* image = nullptr;
    EXPECT_EQ(OutOfMemory, GdipLoadImageFromFile(path.c_str(), &image));
    EXPECT_EQ(nullptr, image);
    const GpStatus loaded = GdipLoadImageFromFileForThumbnail(path.c_str(), &image);
    if (!c.reducible) {
      EXPECT_EQ(OutOfMemory, loaded);
      // A refused load leaves no image, so there is nothing to dispose of.
      continue;
    }
    ASSERT_EQ(Ok, loaded);
    std::uint32_t w = 0, h = 0;
    GdipGetImageWidth(image, &w);
    GdipGetImageHeight(image, &h);
    // The picture still reports its true height although its full pixels are not available.
    EXPECT_EQ(h, 180u);
    GpImage* thumb = nullptr;
    ASSERT_EQ(Ok, GdipGetImageThumbnail(image, 16, 10, &thumb, nullptr, nullptr));
    // The halves meet at column 8 of 16. Columns 2 and 13 lie well away from the seam, where
    // scaling mixes the colours.
    EXPECT_TRUE(Near(PixelOf(thumb, 2, 5), 0xFFFF0000u, 24)) << std::hex << PixelOf(thumb, 2, 5);
    EXPECT_TRUE(Near(PixelOf(thumb, 13, 5), 0xFF0000FFu, 24)) << std::hex << PixelOf(thumb, 13, 5);
    GdipDisposeImage(thumb);
    // Its full pixels are never made.
    ARGB pixel = 0;
    EXPECT_EQ(OutOfMemory, GdipBitmapGetPixel(image, 0, 0, &pixel));
    GdipDisposeImage(image);
  }
  // Within the budget the thumbnail load is a plain load.
  GdipSetPictureSizeLimit(0);
  const UnicodeString path = TempPath("small-picture");
  WriteBytes(path, PngRows(20, 10, true));
  GpImage* image = nullptr;
  // With the default limit back, 20 x 10 is far below the budget, so its pixels can be read
  // directly, unlike those of the large pictures above.
  ASSERT_EQ(Ok, GdipLoadImageFromFileForThumbnail(path.c_str(), &image));
  EXPECT_EQ(PixelOf(image, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(PixelOf(image, 19, 9), 0xFF0000FFu);
  GdipDisposeImage(image);
}

// EMF headers with extreme frames and bounds: read in 64 bits (no
// overflow), sizes beyond reason refused; a blank metafile's thumbnail is
// made without drawing it at its size.
TEST(Codecs, EmfHeadersAreReadWithoutOverflow) {
  // A frame from INT_MIN to INT_MAX is 4,294,967,295 units wide, more than 32 bits can hold
  // signed, and about 43 million pixels. Such a frame, like a reversed one, gives way to the
  // bounds; when these are beyond reason too, the file is refused.
  struct Case {
    const char* name;
    Bytes bytes;
    GpStatus status;
  } cases[] = {
      {"frame across the whole range: the bounds count", EmfDeclaring(INT_MIN, INT_MIN, INT_MAX, INT_MAX), Ok},
      {"both across the whole range", EmfDeclaring(INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MIN, INT_MIN, INT_MAX, INT_MAX),
       GenericError},
      {"bounds across the whole range", EmfDeclaring(0, 0, 0, 0, INT_MIN, INT_MIN, INT_MAX, INT_MAX), GenericError},
      {"bounds one past the largest", EmfDeclaring(0, 0, 0, 0, 0, 0, INT_MAX, 10), GenericError},
      {"reversed frame, sane bounds", EmfDeclaring(10, 10, 0, 0, 0, 0, 99, 49), Ok},
      {"wide and low", EmfDeclaring(0, 0, 289995 * 100, 96 * 100), Ok},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPointerStream s(c.bytes.data(), static_cast<Int64>(c.bytes.size()));
    GpImage* img = nullptr;
    ASSERT_EQ(c.status, GdipLoadImageFromStream(&s, &img));
    if (!img) continue;
    std::uint32_t w = 0, h = 0;
    GdipGetImageWidth(img, &w);
    GdipGetImageHeight(img, &h);
    // Holds also where the bounds are all 0: the size never falls to nothing.
    EXPECT_GT(w, 0u);
    EXPECT_LE(w, 1000000u);
    EXPECT_GT(h, 0u);
    GpImage* thumb = nullptr;
    // The widest case is 289,995 x 96, close to 28 million pixels or some 111 MB at 32 bits, for a
    // thumbnail of 120 x 120.
    EXPECT_EQ(Ok, GdipGetImageThumbnail(img, 120, 120, &thumb, nullptr, nullptr));
    GdipDisposeImage(thumb);
    GdipDisposeImage(img);
  }
}

TEST(Codecs, ABmpHeightWithoutAPositiveCounterpartIsRefused) {
  // -2^31 rows: top-down, but no height to turn it into.
  const Bytes bytes = BmpFile(2, INT32_MIN, 24, 0, {}, Bytes(16, 0));
  TPointerStream s(bytes.data(), static_cast<Int64>(bytes.size()));
  GpImage* img = nullptr;
  // Reported as damaged and not as too large: the height is rejected before any size is compared
  // with the budget.
  EXPECT_EQ(GenericError, GdipLoadImageFromStream(&s, &img));
  EXPECT_EQ(nullptr, img);
}

TEST(Codecs, JpegExifOrientationIsAPropertyItem) {
  GpBitmap* src = MakeBitmap(8, 8, [](int, int) { return 0xFF808080u; });
  Bytes jpeg = Encode(src, EncoderClsidJPEG);
  GdipDisposeImage(src);
  // The same directory is built in both byte orders, since cameras write either; the value read
  // back must not depend on it.
  for (bool bigEndian : {false, true}) {
    Bytes tiff;
    auto p16 = [&](unsigned v) {
      if (bigEndian) {
        tiff.push_back(static_cast<std::uint8_t>(v >> 8));
        tiff.push_back(static_cast<std::uint8_t>(v));
      } else {
        Put16(tiff, v);
      }
    };
    // Splits the value so that the high half goes first; each half is then written high byte first
    // by p16.
    auto p32 = [&](std::uint32_t v) {
      if (bigEndian) {
        p16(v >> 16);
        p16(v & 0xFFFF);
      } else {
        Put32(tiff, v);
      }
    };
    tiff.push_back(bigEndian ? 'M' : 'I');
    tiff.push_back(bigEndian ? 'M' : 'I');
    p16(42);
    // The directory follows the 8-byte header directly.
    p32(8);
    p16(1);           // one entry
    p16(0x0112);      // orientation
    p16(3);           // SHORT
    p32(1);
    // The value field is four bytes wide and a SHORT sits at its start, with two bytes of padding
    // behind. Written as one 32-bit 6, the big-endian file would hold 0 where the reader looks.
    p16(6);           // rotate 90
    p16(0);
    p32(0);           // no next directory
    Bytes app1 = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    app1.insert(app1.end(), tiff.begin(), tiff.end());
    // The segment length counts itself but not the two marker bytes: 10 + 26 - 2 = 34. It is high
    // byte first in a JPEG whatever order the Exif block inside uses.
    size_t len = app1.size() - 2;
    app1[2] = static_cast<std::uint8_t>(len >> 8);
    app1[3] = static_cast<std::uint8_t>(len);
    // The segment goes in right behind the two-byte start marker, ahead of everything the encoder
    // wrote.
    Bytes file(jpeg.begin(), jpeg.begin() + 2);
    file.insert(file.end(), app1.begin(), app1.end());
    file.insert(file.end(), jpeg.begin() + 2, jpeg.end());
    GpImage* img = Decode(file);
    ASSERT_NE(nullptr, img);
    std::uint32_t size = 0;
    ASSERT_EQ(Ok, GdipGetPropertyItemSize(img, PropertyTagOrientation, &size));
    std::vector<std::uint64_t> block((size + 7) / 8);
    auto* item = reinterpret_cast<PropertyItem*>(block.data());
    ASSERT_EQ(Ok, GdipGetPropertyItem(img, PropertyTagOrientation, size, item));
    EXPECT_EQ(PropertyTagTypeShort, item->type);
    // Given in the machine's own order in both cases; an unswapped big-endian value would read as
    // 0x0600, or 1536.
    EXPECT_EQ(6, *static_cast<const std::uint16_t*>(item->value)) << (bigEndian ? "MM" : "II");
    EXPECT_EQ(PropertyNotFound, GdipGetPropertyItemSize(img, PropertyTagFrameDelay, &size));
    GdipDisposeImage(img);
  }
}

TEST(Codecs, JpegQualityParameterDefaultsTo90) {
  GpBitmap* src = MakeBitmap(64, 48, Gradient);
  OneParam q90(EncoderQuality, 90), q10(EncoderQuality, 10);
  Bytes byDefault = Encode(src, EncoderClsidJPEG);
  // Compares whole files, so it also needs the encoder to give the same bytes for the same input
  // and quality.
  EXPECT_EQ(byDefault, Encode(src, EncoderClsidJPEG, q90.get()));
  EXPECT_LT(Encode(src, EncoderClsidJPEG, q10.get()).size(), byDefault.size());
  // One past the top of the 0 to 100 range: it is refused, not cut down to 100.
  OneParam bad(EncoderQuality, 101);
  TMemoryStream m;
  EXPECT_EQ(InvalidParameter, GdipSaveImageToStream(src, &m, &EncoderClsidJPEG, bad.get()));
  GdipDisposeImage(src);
}

TEST(Codecs, JpegThumbnailHasTheRequestedSizeAndColours) {
  // Left half red, right half blue, 640 x 480.
  GpBitmap* src = MakeBitmap(640, 480, [](int x, int) { return x < 320 ? 0xFFFF0000u : 0xFF0000FFu; });
  GpImage* jpeg = Decode(Encode(src, EncoderClsidJPEG));
  GdipDisposeImage(src);
  ASSERT_NE(nullptr, jpeg);
  // An exact quarter, a size that changes the proportions and has no whole ratio, and the full
  // size, so that scaling in the decoder and the final fit are both exercised.
  for (auto [w, h] : {std::pair{160u, 120u}, std::pair{33u, 77u}, std::pair{640u, 480u}}) {
    GpImage* thumb = nullptr;
    ASSERT_EQ(Ok, GdipGetImageThumbnail(jpeg, w, h, &thumb, nullptr, nullptr));
    std::uint32_t tw = 0, th = 0;
    GdipGetImageWidth(thumb, &tw);
    GdipGetImageHeight(thumb, &th);
    EXPECT_EQ(w, tw);
    EXPECT_EQ(h, th);
    // Read near the outer edges at half height, far from the seam between the colours.
    EXPECT_TRUE(Near(PixelOf(thumb, 1, static_cast<int>(h) / 2), 0xFFFF0000u, 12));
    EXPECT_TRUE(Near(PixelOf(thumb, static_cast<int>(w) - 2, static_cast<int>(h) / 2), 0xFF0000FFu, 12));
    GdipDisposeImage(thumb);
  }
  // The full picture is still there after thumbnails.
  std::uint32_t w = 0;
  GdipGetImageWidth(jpeg, &w);
  EXPECT_EQ(640u, w);
  EXPECT_TRUE(Near(PixelOf(jpeg, 639, 0), 0xFF0000FFu, 12));
  GpImage* thumb = nullptr;
  // The callback answers true, which asks for the work to stop.
  EXPECT_EQ(Aborted, GdipGetImageThumbnail(jpeg, 10, 10, &thumb, [](void*) { return true; }, nullptr));
  GdipDisposeImage(jpeg);
}

TEST(Codecs, LockBitsConvertsBetweenPixelFormats) {
  GpBitmap* bmp = MakeBitmap(3, 2, [](int x, int y) { return x == 0 && y == 0 ? 0x80FF8040u : 0xFF204060u; });
  struct Case {
    PixelFormat format;
    int bytesPerPixel;
    std::vector<std::uint8_t> firstPixel;  // of pixel (0, 0)
  };
  // Bytes are in memory order, blue first. Premultiplying 0x80FF8040 by 128 / 255 gives 0x20,
  // 0x40, 0x80; the 24-bit form drops alpha and leaves the colours alone. In 565 the channels
  // become 31, 32 and 8, packed as 0xFC08 and stored as 0x08, 0xFC.
  for (const Case& c : {Case{PixelFormat32bppARGB, 4, {0x40, 0x80, 0xFF, 0x80}},
                        Case{PixelFormat32bppPARGB, 4, {0x20, 0x40, 0x80, 0x80}},
                        Case{PixelFormat24bppRGB, 3, {0x40, 0x80, 0xFF}},
                        Case{PixelFormat16bppRGB565, 2, {0x08, 0xFC}}}) {
    BitmapData data{};
    GpRect all{0, 0, 3, 2};
    ASSERT_EQ(Ok, GdipBitmapLockBits(bmp, &all, ImageLockModeRead, c.format, &data));
    EXPECT_EQ(c.format, data.PixelFormat);
    EXPECT_GE(data.Stride, 3 * c.bytesPerPixel);
    // Rows are padded to four bytes: three 24-bit pixels take 9 bytes and need a stride of at
    // least 12.
    EXPECT_EQ(0, data.Stride % 4);
    auto* p = static_cast<const std::uint8_t*>(data.Scan0);
    EXPECT_EQ(c.firstPixel, std::vector<std::uint8_t>(p, p + c.bytesPerPixel)) << std::hex << c.format;
    ASSERT_EQ(Ok, GdipBitmapUnlockBits(bmp, &data));
  }
  // Writing through a 24-bit lock of a sub-rectangle.
  BitmapData data{};
  GpRect one{2, 1, 1, 1};
  ASSERT_EQ(Ok, GdipBitmapLockBits(bmp, &one, ImageLockModeWrite, PixelFormat24bppRGB, &data));
  // A bitmap takes one lock at a time. The refused call is given the same data, which has to keep
  // describing the first lock, as the unlock below relies on it.
  EXPECT_EQ(WrongState, GdipBitmapLockBits(bmp, &one, ImageLockModeRead, PixelFormat24bppRGB, &data));
  auto* p = static_cast<std::uint8_t*>(data.Scan0);
  p[0] = 0x03;
  p[1] = 0x02;
  p[2] = 0x01;
  // Unlocking ends the write. The 24-bit pixel comes back with full alpha, and the pixel beside
  // the locked rectangle keeps its value.
  ASSERT_EQ(Ok, GdipBitmapUnlockBits(bmp, &data));
  EXPECT_EQ(0xFF010203u, PixelOf(bmp, 2, 1));
  EXPECT_EQ(0xFF204060u, PixelOf(bmp, 1, 1));
  // A caller's buffer with a stride of its own.
  std::vector<ARGB> mine(2 * 8, 0);
  data = BitmapData{};
  data.Scan0 = mine.data();
  // For a caller's own buffer the address and stride are inputs and must be set before the lock.
  // Rows are 8 pixels apart although just 3 are filled, so pixel (2, 1) is found at 8 + 2.
  data.Stride = 8 * 4;
  ASSERT_EQ(Ok, GdipBitmapLockBits(bmp, nullptr, ImageLockModeRead | ImageLockModeUserInputBuf,
                                   PixelFormat32bppARGB, &data));
  EXPECT_EQ(mine.data(), data.Scan0);
  EXPECT_EQ(0xFF010203u, mine[8 + 2]);
  ASSERT_EQ(Ok, GdipBitmapUnlockBits(bmp, &data));
  // Starts inside, but 2 + 2 = 4 runs past the width of 3: the rectangle is refused, not clipped.
  GpRect outside{2, 1, 2, 1};
  EXPECT_EQ(InvalidParameter, GdipBitmapLockBits(bmp, &outside, ImageLockModeRead, PixelFormat32bppARGB, &data));
  EXPECT_EQ(InvalidParameter, GdipBitmapLockBits(bmp, nullptr, ImageLockModeRead, PixelFormat8bppIndexed, &data));
  GdipDisposeImage(bmp);
}

TEST(Codecs, EncoderListHasTheFiveEncoders) {
  std::uint32_t n = 0, size = 0;
  ASSERT_EQ(Ok, GdipGetImageEncodersSize(&n, &size));
  ASSERT_EQ(5u, n);
  std::vector<ImageCodecInfo> list(n);
  ASSERT_EQ(Ok, GdipGetImageEncoders(n, size, list.data()));
  // The order is part of the check: entry i of the list must match entry i of both arrays.
  const GUID* formats[] = {&ImageFormatBMP, &ImageFormatJPEG, &ImageFormatGIF, &ImageFormatTIFF, &ImageFormatPNG};
  const CLSID* ids[] = {&EncoderClsidBMP, &EncoderClsidJPEG, &EncoderClsidGIF, &EncoderClsidTIFF, &EncoderClsidPNG};
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(list[i].FormatID == *formats[i]);
    EXPECT_TRUE(list[i].Clsid == *ids[i]);
  }
  // Pins the ids to literal values, as the comparisons above would still pass if a constant itself
  // were changed.
  EXPECT_EQ(0x557CF401u, EncoderClsidJPEG.Data1);
  EXPECT_EQ(0xB96B3CAEu, ImageFormatJPEG.Data1);
}

}  // namespace
