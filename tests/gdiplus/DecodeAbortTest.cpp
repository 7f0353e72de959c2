// A decode that is already running stops once nobody wants its picture:
// every decoder asks the abort probe between rows, bands, input steps or
// frames, so one whose probe says yes halfway through returns Aborted at
// once, asks nothing further, and leaves the image as it was (decoded whole
// when asked again, with the same pixels). The same steps ask the
// processor-time backstop: a read that passes it halfway is refused there
// as too costly (ValueOverflow), reads the clock no more, and the image
// still decodes whole once a read stays within it.
#include <climits>

#include "EncodedPictures.h"
#include "ImagingFixtures.h"
#include "gdiplus/DecodeAbort.h"
#include "gdiplus/DecodeBackstop.h"

using namespace imaging;

namespace {

// Says abort on its abortAt-th poll, and counts every poll.
struct TCountingProbe {
  int abortAt = INT_MAX;
  int polls = 0;
  static bool Poll(void* self) {
    auto* p = static_cast<TCountingProbe*>(self);
    return ++p->polls >= p->abortAt;
  }
};

// How the decode is asked for: the entries that take an abort callback, and
// those a reader watches with a scope of its own.
enum class TEntry {
  Thumbnail,    // GdipGetImageThumbnail, reduced
  Draw,         // GdipDrawImageRectRect at full size: the whole picture decoded
  LockWhole,    // the whole picture into the reader's buffer, under a scope
  SelectFrame,  // frame 2 of an animation composited, under a scope
  Load,         // a picture decoded as it loads (BMP), under a scope
};

// A bitmap of the picture (a metafile's too), loaded as readers load them.
GpImage* Load(const Bytes& bytes) {
  TPointerStream s(bytes.data(), static_cast<Int64>(bytes.size()));
  GpBitmap* image = nullptr;
  return GdipCreateBitmapFromStream(&s, &image) == Ok ? image : nullptr;
}

// The whole of an image's active frame as ARGB.
std::vector<std::uint32_t> PixelsOf(GpImage* image) {
  GpStatus st = GenericError;
  std::vector<std::uint32_t> pixels = ReadWhole(image, PixelFormat32bppARGB, st);
  return st == Ok ? pixels : std::vector<std::uint32_t>();
}

// Asks for the decode of image (of bytes) as entry says, watched by probe;
// out: the pixels it made.
GpStatus RunEntry(const Bytes& bytes, GpImage* image, TEntry entry, TCountingProbe& probe,
                  std::vector<std::uint32_t>& out) {
  out.clear();
  switch (entry) {
    case TEntry::Thumbnail: {
      GpImage* thumb = nullptr;
      const GpStatus st = GdipGetImageThumbnail(image, 32, 32, &thumb, TCountingProbe::Poll, &probe);
      if (thumb) {
        out = PixelsOf(thumb);
        GdipDisposeImage(thumb);
      }
      return st;
    }
    case TEntry::Draw: {
      std::uint32_t w = 0, h = 0;
      GdipGetImageWidth(image, &w);
      GdipGetImageHeight(image, &h);
      GpBitmap* target = MakeBitmap(static_cast<int>(w), static_cast<int>(h), [](int, int) { return 0u; });
      GpGraphics* g = nullptr;
      GdipGetImageGraphicsContext(target, &g);
      const auto iw = static_cast<std::int32_t>(w), ih = static_cast<std::int32_t>(h);
      const GpStatus st = GdipDrawImageRectRectI(g, image, 0, 0, iw, ih, 0, 0, iw, ih, UnitPixel, nullptr,
                                                 TCountingProbe::Poll, &probe);
      GdipDeleteGraphics(g);
      if (st == Ok) out = PixelsOf(target);
      GdipDisposeImage(target);
      return st;
    }
    case TEntry::LockWhole: {
      const TDecodeAbortScope watch(TCountingProbe::Poll, &probe);
      GpStatus st = GenericError;
      std::vector<std::uint32_t> pixels = ReadWhole(image, PixelFormat32bppARGB, st);
      if (st == Ok) out = std::move(pixels);
      return st;
    }
    case TEntry::SelectFrame: {
      const TDecodeAbortScope watch(TCountingProbe::Poll, &probe);
      const GpStatus st = GdipImageSelectActiveFrame(image, &FrameDimensionTime, 2);
      if (st == Ok) out = PixelsOf(image);
      return st;
    }
    case TEntry::Load: {
      const TDecodeAbortScope watch(TCountingProbe::Poll, &probe);
      TPointerStream s(bytes.data(), static_cast<Int64>(bytes.size()));
      GpImage* loaded = nullptr;
      const GpStatus st = GdipLoadImageFromStream(&s, &loaded);
      if (loaded) {
        out = PixelsOf(loaded);
        GdipDisposeImage(loaded);
      }
      return st;
    }
  }
  return GenericError;
}

// Gradients, so that a row left out or decoded twice shows.
void FillRgb(int w, int y, std::uint8_t* row) {
  for (int x = 0; x < w; ++x) {
    row[x * 3] = static_cast<std::uint8_t>(x);
    row[x * 3 + 1] = static_cast<std::uint8_t>(y);
    row[x * 3 + 2] = static_cast<std::uint8_t>(x ^ y);
  }
}

constexpr int kSide = 256;

Bytes Jpeg(bool progressive, bool fullColour) {
  return encoded::EncodeJpeg(kSide, kSide, {progressive, fullColour, 90}, [](int y, std::uint8_t* row) {
    FillRgb(kSide, y, row);
  });
}

Bytes Png(bool interlaced) {
  return encoded::EncodePng(kSide, kSide, {false, interlaced, -1}, [](int y, std::uint8_t* row) {
    FillRgb(kSide, y, row);
  });
}

Bytes Tiff(int tile, int rowsPerStrip, bool bottomUp = false) {
  return encoded::EncodeTiff(kSide, kSide, {tile, rowsPerStrip, bottomUp, true}, [](int y, std::uint8_t* row) {
    FillRgb(kSide, y, row);
  });
}

// Three frames over the whole screen: a red one left, a green one restored
// (the screen copied before it), a blue row.
Bytes Animation() {
  const auto whole = [](int index) { return std::vector<GifByteType>(size_t(kSide) * kSide, GifByteType(index)); };
  return MakeGif(kSide, kSide,
                 {{0, 0, kSide, kSide, 10, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR, whole(0)},
                  {0, 0, kSide, kSide, 10, DISPOSE_PREVIOUS, NO_TRANSPARENT_COLOR, whole(1)},
                  {0, 0, kSide, 1, 10, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR, std::vector<GifByteType>(kSide, 2)}});
}

Bytes Bmp() {
  GpBitmap* b = MakeBitmap(kSide, kSide, [](int x, int y) { return 0xFF000000u | (x << 16) | (y << 8); });
  Bytes bytes = Encode(b, EncoderClsidBMP);
  GdipDisposeImage(b);
  return bytes;
}

struct TAbortCase {
  const char* name;
  Bytes (*make)();
  TEntry entry;
  // The polls of a whole decode at the least: a row, a band, an input step
  // or a frame at a time, not only before and after the work.
  int minPolls;
};

// A progressive picture of ten scans is walked once per scan before its
// first row comes out (32 steps a scan): most polls fall in that pass.
const TAbortCase kCases[] = {
    {"jpeg_progressive_444", [] { return Jpeg(true, true); }, TEntry::Thumbnail, 10 * 32},
    {"jpeg_progressive_420_whole", [] { return Jpeg(true, false); }, TEntry::Draw, kSide},
    {"jpeg_baseline_rows", [] { return Jpeg(false, false); }, TEntry::LockWhole, kSide},
    {"png_plain", [] { return Png(false); }, TEntry::Thumbnail, kSide},
    {"png_interlaced", [] { return Png(true); }, TEntry::Thumbnail, kSide},
    {"png_interlaced_whole", [] { return Png(true); }, TEntry::Draw, kSide},
    {"png_interlaced_rows", [] { return Png(true); }, TEntry::LockWhole, kSide},
    {"tiff_strips", [] { return Tiff(0, 16); }, TEntry::Thumbnail, kSide / 16},
    {"tiff_tiles_rows", [] { return Tiff(32, 0); }, TEntry::LockWhole, kSide / 32},
    {"tiff_bottom_up_whole", [] { return Tiff(0, 16, true); }, TEntry::Draw, kSide / 16},
    {"tiff_progressive_jpeg_strip", [] { return JpegAsTiff("abort-jpeg.tif", kSide, kSide, Jpeg(true, true), false, 1); },
     TEntry::Thumbnail, 10 * 32},
    {"gif_first_frame", Animation, TEntry::Thumbnail, kSide},
    {"gif_restore_previous", Animation, TEntry::SelectFrame, 2 * kSide},
    {"bmp_load", Bmp, TEntry::Load, kSide},
    {"emf_rows", MakeEmf, TEntry::LockWhole, 64},
};

class DecodeAbort : public testing::TestWithParam<TAbortCase> {};

TEST_P(DecodeAbort, StopsMidwayAndTheImageDecodesWholeAfterwards) {
  const TAbortCase& c = GetParam();
  const Bytes bytes = c.make();
  const bool loads = c.entry == TEntry::Load;
  // A whole decode: how often it asks, and what it makes.
  GpImage* first = loads ? nullptr : Load(bytes);
  ASSERT_TRUE(loads || first);
  TCountingProbe whole;
  std::vector<std::uint32_t> expected;
  ASSERT_EQ(Ok, RunEntry(bytes, first, c.entry, whole, expected));
  ASSERT_FALSE(expected.empty());
  if (first) GdipDisposeImage(first);
  EXPECT_GE(whole.polls, c.minPolls);

  // Told to stop halfway: Aborted at once, nothing asked after that.
  GpImage* image = loads ? nullptr : Load(bytes);
  TCountingProbe half{std::max(2, whole.polls / 2)};
  std::vector<std::uint32_t> out;
  EXPECT_EQ(Aborted, RunEntry(bytes, image, c.entry, half, out));
  EXPECT_EQ(half.polls, half.abortAt);
  EXPECT_TRUE(out.empty());

  // The same image asked again: decoded whole, the same pixels.
  TCountingProbe again;
  EXPECT_EQ(Ok, RunEntry(bytes, image, c.entry, again, out));
  EXPECT_TRUE(out == expected);
  if (image) GdipDisposeImage(image);
}

// A clock of the backstop that moves a millisecond each time it is read.
struct TSteppingClock {
  static inline int reads = 0;
  static std::uint64_t Now() { return std::uint64_t(++reads) * 1000 * 1000; }
};

TEST_P(DecodeAbort, PassingTheBackstopStopsThereAsTooCostly) {
  const TAbortCase& c = GetParam();
  const Bytes bytes = c.make();
  const bool loads = c.entry == TEntry::Load;
  const TDecodeClock oldClock = SetDecodeBackstopClock(TSteppingClock::Now);
  const std::uint64_t oldLimit = SetDecodeBackstopLimit(UINT64_MAX / 2);
  const std::uint64_t oldAllowance = SetDecodeBackstopAllowance(0);
  // A whole read: how often it looks at the clock.
  GpImage* first = loads ? nullptr : Load(bytes);
  TCountingProbe none;
  std::vector<std::uint32_t> expected;
  TSteppingClock::reads = 0;
  EXPECT_EQ(Ok, RunEntry(bytes, first, c.entry, none, expected));
  const int wholeReads = TSteppingClock::reads;
  if (first) GdipDisposeImage(first);
  EXPECT_GE(wholeReads, c.minPolls / 2);

  // Its processor time passes the backstop halfway: refused at the check
  // that saw it (the read opened at the first look, each look a
  // millisecond on), the clock read no more.
  GpImage* image = loads ? nullptr : Load(bytes);
  const int limitMs = std::max(1, wholeReads / 2);
  SetDecodeBackstopLimit(std::uint64_t(limitMs) * 1000 * 1000);
  TSteppingClock::reads = 0;
  std::vector<std::uint32_t> out;
  EXPECT_EQ(ValueOverflow, RunEntry(bytes, image, c.entry, none, out));
  EXPECT_EQ(TSteppingClock::reads, limitMs + 2);
  EXPECT_TRUE(out.empty());

  // The same image read within the backstop: whole, the same pixels.
  SetDecodeBackstopLimit(UINT64_MAX / 2);
  EXPECT_EQ(Ok, RunEntry(bytes, image, c.entry, none, out));
  EXPECT_TRUE(out == expected);
  if (image) GdipDisposeImage(image);
  SetDecodeBackstopClock(oldClock);
  SetDecodeBackstopLimit(oldLimit);
  SetDecodeBackstopAllowance(oldAllowance);
}

// A picture decoded as it loads (BMP, ICO) learns its size from the
// header inside the load's read: the read is allowed its pixels, not the
// floor of a header read alone.
TEST(DecodeBackstopOfALoad, APictureDecodedAsItLoadsIsAllowedItsPixels) {
  const auto solid = [](int, int) { return 0xFF204060u; };
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"bmp", Bmp()},
      {"ico", MakeIco({{0, 0, 24, IconDib24(kSide, kSide, solid, [](int, int) { return false; })}})},
      {"ico of a png", MakeIco({{0, 0, 32, Png(false)}})},
  };
  // The backstop as it was, whatever this test meets.
  struct TRestore {
    TDecodeClock clock = SetDecodeBackstopClock(TSteppingClock::Now);
    std::uint64_t limit = SetDecodeBackstopLimit(UINT64_MAX / 2);
    std::uint64_t allowance = SetDecodeBackstopAllowance(0);
    ~TRestore() {
      SetDecodeBackstopClock(clock);
      SetDecodeBackstopLimit(limit);
      SetDecodeBackstopAllowance(allowance);
    }
  } restore;
  const auto load = [](const Bytes& bytes) {
    TPointerStream s(bytes.data(), static_cast<Int64>(bytes.size()));
    GpImage* loaded = nullptr;
    const GpStatus st = GdipLoadImageFromStream(&s, &loaded);
    if (loaded) GdipDisposeImage(loaded);
    return st;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // How often a whole load looks at the clock (a millisecond a look).
    SetDecodeBackstopLimit(UINT64_MAX / 2);
    SetDecodeBackstopAllowance(0);
    TSteppingClock::reads = 0;
    ASSERT_EQ(Ok, load(c.bytes));
    const std::uint64_t wholeNs = std::uint64_t(TSteppingClock::reads) * 1000 * 1000;
    ASSERT_GT(wholeNs, 4u * 1000 * 1000);  // a look a row, or so
    // A floor far below it, and the picture's pixels allowed twice it.
    SetDecodeBackstopLimit(1000 * 1000);
    SetDecodeBackstopAllowance(2 * wholeNs / (std::uint64_t(kSide) * kSide) + 1);
    EXPECT_EQ(Ok, load(c.bytes));
    // Without a share for its pixels, the floor alone: refused as too costly.
    SetDecodeBackstopAllowance(0);
    EXPECT_EQ(ValueOverflow, load(c.bytes));
  }
}

INSTANTIATE_TEST_SUITE_P(Decoders, DecodeAbort, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TAbortCase>& info) { return std::string(info.param.name); });

// Scopes nest: the inner one's probe is asked first, any one saying yes
// stops the work, and a probe that said yes is not asked again.
TEST(DecodeAbortScope, NestedProbesAnyStopsAndAYesIsKept) {
  EXPECT_FALSE(DecodeAborted());
  TCountingProbe outer{3}, inner;
  {
    const TDecodeAbortScope o(TCountingProbe::Poll, &outer);
    {
      const TDecodeAbortScope i(TCountingProbe::Poll, &inner);
      const TDecodeAbortScope none(nullptr, nullptr);
      EXPECT_FALSE(DecodeAborted());
      EXPECT_FALSE(DecodeAborted());
      EXPECT_FALSE(DecodeWasAborted());
      EXPECT_TRUE(DecodeAborted());  // the outer one's third poll
      EXPECT_TRUE(DecodeAborted());
      EXPECT_TRUE(DecodeWasAborted());
    }
    EXPECT_EQ(inner.polls, 3);
    EXPECT_EQ(outer.polls, 3);
    EXPECT_TRUE(DecodeWasAborted());
  }
  EXPECT_FALSE(DecodeAborted());
  EXPECT_FALSE(DecodeWasAborted());
}

}  // namespace
