// What reading a picture holds: the rows of a picture read whole into the
// caller's buffer come straight from the decoder, with the same pixels as a
// decoded image gives; the working copies of an animation and the buffer of
// a progressive JPEG count in the picture budget, and a picture that fits the
// budget loads while one beyond it still has its thumbnail.
#include "EncodedPictures.h"
#include "ImagingFixtures.h"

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

// The whole picture read into a buffer of the caller's, in the format given.
std::vector<std::uint32_t> ReadWhole(GpImage* image, PixelFormat format, GpStatus& status) {
  std::uint32_t w = 0, h = 0;
  GdipGetImageWidth(image, &w);
  GdipGetImageHeight(image, &h);
  std::vector<std::uint32_t> pixels(static_cast<size_t>(w) * h, 0xDEADBEEFu);
  BitmapData data{};
  data.Width = w;
  data.Height = h;
  data.Stride = static_cast<std::int32_t>(w) * 4;
  data.PixelFormat = format;
  data.Scan0 = pixels.data();
  GpRect rect{0, 0, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h)};
  status = GdipBitmapLockBits(image, &rect, ImageLockModeRead | ImageLockModeUserInputBuf, format, &data);
  if (status == Ok) GdipBitmapUnlockBits(image, &data);
  return pixels;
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
      {"jpeg", MakeJpeg(40, 24, false, false)},
      {"progressive jpeg", MakeJpeg(40, 24, true, true)},
      {"animated gif", TwoFrameGif(20, 10, DISPOSE_PREVIOUS)},
      {"emf", MakeEmf()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (PixelFormat format : {PixelFormat32bppARGB, PixelFormat32bppPARGB}) {
      GpImage* fresh = Load(c.bytes);
      GpImage* decoded = Load(c.bytes);
      ASSERT_NE(fresh, nullptr);
      ASSERT_NE(decoded, nullptr);
      ARGB first = 0;
      ASSERT_EQ(Ok, GdipBitmapGetPixel(decoded, 0, 0, &first));  // decoded the ordinary way
      GpStatus st = GenericError, expectedSt = GenericError;
      const std::vector<std::uint32_t> direct = ReadWhole(fresh, format, st);
      const std::vector<std::uint32_t> expected = ReadWhole(decoded, format, expectedSt);
      ASSERT_EQ(Ok, st);
      ASSERT_EQ(Ok, expectedSt);
      EXPECT_EQ(direct, expected);
      EXPECT_EQ(PixelOf(fresh, 0, 0), first);
      GdipDisposeImage(fresh);
      GdipDisposeImage(decoded);
    }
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
// twice the picture's bytes for any picture of up to about 80 per cent of
// the budget (a 48-megapixel photo under 64). Such a picture loads and makes
// thumbnails; one of the budget's full size has its thumbnail, and a
// sequential picture of that size loads whole.
TEST(DecodeCost, AProgressiveFullColourJpegInsideTheBudgetLoads) {
  LimitGuard limit(1000 * 1000);
  const struct {
    const char* name;
    int width, height;
    bool progressive;
    GpStatus full;
  } cases[] = {{"three quarters of the budget", 1000, 750, true, Ok},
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
