// The octree quantizer and the ditherers: constructor checks, the palette of
// few and of many colours, the serpentine Stucki walk, and a photo-like
// picture reduced with each ditherer.
#include "skin/Quantizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "gdiplus/ImagingFixtures.h"

using namespace imaging;

namespace {

std::unique_ptr<TGPBitmap> BitmapOf(int w, int h, const std::function<ARGB(int, int)>& f) {
  return TGPBitmap::FromNativeImage(MakeBitmap(w, h, f), true);
}

// The palette indices of an 8-bit indexed bitmap, row after row.
std::vector<Byte> Indices(TGPBitmap& bitmap) {
  BitmapData data{};
  bitmap.LockBits(nullptr, ImageLockModeRead, PixelFormat8bppIndexed, data);
  std::vector<Byte> out;
  for (std::uint32_t y = 0; y < data.Height; ++y) {
    const Byte* row = static_cast<const Byte*>(data.Scan0) + static_cast<std::ptrdiff_t>(y) * data.Stride;
    out.insert(out.end(), row, row + data.Width);
  }
  bitmap.UnlockBits(data);
  return out;
}

// A photo-like picture: smooth shading in several hues with fine noise, so
// that it has far more than 255 colours.
ARGB Photo(int x, int y) {
  double fx = x / 160.0, fy = y / 120.0;
  unsigned h = static_cast<unsigned>(x) * 73856093u ^ static_cast<unsigned>(y) * 19349663u;
  int noise = static_cast<int>((h >> 7) % 9) - 4;
  auto channel = [noise](double v) {
    int c = static_cast<int>(v) + noise;
    return static_cast<ARGB>(c < 0 ? 0 : (c > 255 ? 255 : c));
  };
  ARGB r = channel(128 + 110 * std::sin(fx * 5.0 + fy * 1.5));
  ARGB g = channel(100 + 90 * std::cos(fy * 4.0 - fx * 2.5));
  ARGB b = channel(40 + 200 * fx * fy);
  return 0xFF000000u | (r << 16) | (g << 8) | b;
}
constexpr int kPhotoW = 160, kPhotoH = 120;

// ---- Constructor ------------------------------------------------------------------------

struct BadArguments {
  Integer colors;
  Integer bits;
  const char16_t* message;
};

class OctreeQuantizerArguments : public testing::TestWithParam<BadArguments> {};

TEST_P(OctreeQuantizerArguments, RaiseWithTheirMessage) {
  const BadArguments& c = GetParam();
  try {
    TOctreeQuantizer q(c.colors, c.bits);
    FAIL() << "nothing raised";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), UnicodeString(c.message));
  }
}

const char16_t kColors[] = u"The number of colors should be less than 256";
const char16_t kBits[] = u"This should be between 1 and 8";

INSTANTIATE_TEST_SUITE_P(Quantizer, OctreeQuantizerArguments,
                         testing::Values(BadArguments{256, 8, kColors}, BadArguments{300, 0, kColors},
                                         BadArguments{255, 0, kBits}, BadArguments{255, 9, kBits},
                                         BadArguments{255, -1, kBits}),
                         [](const testing::TestParamInfo<BadArguments>& i) {
                           return "Colors" + std::to_string(i.param.colors) + "Bits" +
                                  testsupport::NumberIdentifier(i.param.bits);
                         });

TEST(OctreeQuantizer, AcceptsTheLimits) {
  EXPECT_NO_THROW(TOctreeQuantizer(255, 1));
  EXPECT_NO_THROW(TOctreeQuantizer(255, 8));
  EXPECT_NO_THROW(TOctreeQuantizer(2, 8));
}

// ---- Palettes ------------------------------------------------------------------------------

TEST(OctreeQuantizer, FewColoursKeepTheirOwnEntries) {
  const ARGB colors[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000,
                         0xFF808080, 0xFFFF8000, 0xFF00FFFF, 0xFF800080, 0xFF102030};
  auto image = BitmapOf(10, 4, [&](int x, int y) { return colors[(x + 3 * y) % 10]; });
  TOctreeQuantizer q(255, 8);
  std::unique_ptr<TGPBitmap> out = q.Quantize(image.get());
  ASSERT_EQ(out->GetPixelFormat(), PixelFormat8bppIndexed);
  ASSERT_EQ(out->GetWidth(), 10u);
  ASSERT_EQ(out->GetHeight(), 4u);

  TGPColorPalette palette = out->GetPalette();
  TGPColorPalette untouched = TGPBitmap::CreateWithFormat(1, 1, PixelFormat8bppIndexed)->GetPalette();
  ASSERT_EQ(palette.Entries.size(), untouched.Entries.size());
  EXPECT_EQ(palette.Flags, untouched.Flags);
  // Depth first through the tree: by the colours' bits from the top.
  const ARGB ordered[] = {0xFF000000, 0xFF102030, 0xFF0000FF, 0xFF00FF00, 0xFF00FFFF,
                          0xFFFF0000, 0xFF800080, 0xFFFF8000, 0xFF808080, 0xFFFFFFFF};
  for (size_t i = 0; i < palette.Entries.size(); ++i) {
    SCOPED_TRACE(i);
    if (i < 10)
      EXPECT_EQ(palette.Entries[i], ordered[i]);
    else if (i == 255)
      EXPECT_EQ(palette.Entries[i], 0xFF000000u);  // opaque: the output has no transparent entry
    else
      EXPECT_EQ(palette.Entries[i], untouched.Entries[i]);
  }
  // No dithering error: every pixel has its own colour.
  std::vector<Byte> index = Indices(*out);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 10; ++x) EXPECT_EQ(palette.Entries[index[y * 10 + x]], colors[(x + 3 * y) % 10]);
}

TEST(OctreeQuantizer, TransparentPixelsAreQuantizedByTheirColour) {
  auto image = BitmapOf(8, 8, [](int x, int y) { return x < 4 ? 0x00FF0000u : (y < 4 ? 0xFF00FF00u : 0x800000FFu); });
  TOctreeQuantizer q(255, 8);
  std::unique_ptr<TGPBitmap> out = q.Quantize(image.get());
  TGPColorPalette palette = out->GetPalette();
  Integer colors = q.Octree().LeafCount();
  for (Byte i : Indices(*out)) {
    ASSERT_LT(i, colors);
    EXPECT_EQ(palette.Entries[i] >> 24, 0xFFu);
  }
}

TEST(OctreeQuantizer, ManyColoursGiveAtMost254) {
  TOctreeQuantizer q(255, 8);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) q.AddPixel(0xFF000000u | static_cast<ARGB>(x * 4) << 16 | static_cast<ARGB>(y * 4) << 8 | 77);
  EXPECT_EQ(q.Octree().LeafCount(), 4096);
  TGPColorPalette palette;
  palette.Entries.assign(256, 0x12345678);
  q.BuildPalette(palette);
  Integer n = q.Octree().LeafCount();
  EXPECT_LE(n, 254);
  EXPECT_GE(n, 254 - 6);  // one merge takes at most 7 leaves away
  for (Integer i = 0; i < n; ++i) EXPECT_EQ(palette.Entries[static_cast<size_t>(i)] >> 24, 0xFFu);
  for (size_t i = static_cast<size_t>(n); i < 255; ++i) EXPECT_EQ(palette.Entries[i], 0x12345678u);
  EXPECT_EQ(palette.Entries[255], 0xFF000000u);
  // Every colour finds a leaf of the palette, also colours not in the image.
  for (ARGB c : {0xFF000000u, 0xFFFFFFFFu, 0xFF7F3F4Du, 0x00102030u}) {
    ARGB found = 0;
    Integer i = q.PixelIndex(c, found);
    ASSERT_GE(i, 0);
    ASSERT_LT(i, n);
    EXPECT_EQ(found, palette.Entries[static_cast<size_t>(i)]);
  }
}

// Counting the colours first and making only the levels the reduction keeps
// gives the tree that taking the pixels one by one into the whole tree gives.
struct DepthCase {
  Integer bits;
  Integer colors;
};

class OctreeDepth : public testing::TestWithParam<DepthCase> {};

TEST_P(OctreeDepth, ThePaletteIsTheWholeTreesPalette) {
  const DepthCase& c = GetParam();
  TOctree whole(c.bits), kept(c.bits);
  ASSERT_NE(whole.Root(), nullptr);  // made now: the pixels go into the nodes one by one
  for (int y = 0; y < kPhotoH; ++y)
    for (int x = 0; x < kPhotoW; ++x) {
      whole.AddColor(Photo(x, y));
      kept.AddColor(Photo(x, y));
    }
  ASSERT_EQ(whole.LeafCount(), kept.LeafCount());
  std::vector<ARGB> expected = whole.MakePalette(c.colors);
  EXPECT_EQ(kept.MakePalette(c.colors), expected);
  EXPECT_EQ(kept.LeafCount(), whole.LeafCount());
  for (int y = 0; y < kPhotoH; y += 3)
    for (int x = 0; x < kPhotoW; x += 7) {
      ARGB p = Photo(x, y) ^ 0x00214263u;  // also colours not in the picture
      ARGB a = 0, b = 0;
      ASSERT_EQ(whole.FindColor(p, a), kept.FindColor(p, b));
      ASSERT_EQ(a, b);
    }
  // Colours added afterwards go where they would go in the whole tree.
  for (ARGB p : {0xFF000000u, 0xFFFFFFFFu, 0xFF7F3F4Du}) {
    whole.AddColor(p);
    kept.AddColor(p);
  }
  EXPECT_EQ(kept.MakePalette(c.colors), whole.MakePalette(c.colors));
}

INSTANTIATE_TEST_SUITE_P(Quantizer, OctreeDepth,
                         testing::Values(DepthCase{8, 254}, DepthCase{8, 40}, DepthCase{8, 7}, DepthCase{8, 1},
                                         DepthCase{8, 0}, DepthCase{5, 254}, DepthCase{3, 100}, DepthCase{1, 3}),
                         [](const testing::TestParamInfo<DepthCase>& info) {
                           return "Bits" + std::to_string(info.param.bits) + "Colors" +
                                  std::to_string(info.param.colors);
                         });

// ---- Ditherers --------------------------------------------------------------------------

// One bit per channel (0 or 255); records the colours it is asked for.
class TwoLevelLookup : public TColorLookup {
public:
  Integer FindNearest(Integer red, Integer green, Integer blue, Integer& outRed, Integer& outGreen,
                      Integer& outBlue) override {
    asked.push_back(red);
    outRed = red >= 128 ? 255 : 0;
    outGreen = green >= 128 ? 255 : 0;
    outBlue = blue >= 128 ? 255 : 0;
    return (outRed ? 4 : 0) | (outGreen ? 2 : 0) | (outBlue ? 1 : 0);
  }
  std::vector<Integer> asked;
};

TEST(StuckiDitherer, RowsAlternateAndCarryTheirErrorsDown) {
  const Integer gradient[5] = {30, 70, 110, 150, 190};
  TwoLevelLookup lookup;
  TStuckiDitherer ditherer(5, &lookup);
  EXPECT_EQ(ditherer.Divisor(), 42);
  std::vector<Integer> columns;
  for (int row = 0; row < 2; ++row) {
    for (Integer x = ditherer.Column(); x >= 0 && x < 5; x = ditherer.Column()) {
      columns.push_back(x);
      Integer r, g, b;
      ditherer.DitherPixel(gradient[x], gradient[x], gradient[x], r, g, b);
    }
    ditherer.NextRow();
  }
  EXPECT_EQ(columns, (std::vector<Integer>{0, 1, 2, 3, 4, 4, 3, 2, 1, 0}));
  // Each value is the pixel plus the rounded error spread to it (weights
  // 8 4 / 2 4 8 4 2 / 1 2 4 2 1 over 42) from the row and the row above.
  EXPECT_EQ(lookup.asked, (std::vector<Integer>{30, 76, 127, 181, 189, 177, 131, 103, 104, 79}));
  EXPECT_EQ(ditherer.Direction(), 1);
}

TEST(DitherEngine, WithoutDiffusionAsksForThePixelItself) {
  TwoLevelLookup lookup;
  TDitherEngine engine(3, &lookup);
  Integer r, g, b;
  for (Integer v : {100, 200, 50}) engine.DitherPixel(v, v, v, r, g, b);
  EXPECT_EQ(engine.Column(), 3);
  engine.NextRow();
  EXPECT_EQ(engine.Column(), 2);
  EXPECT_EQ(engine.Direction(), -1);
  EXPECT_EQ(lookup.asked, (std::vector<Integer>{100, 200, 50}));
}

// The photo-like picture through a 255-colour octree palette with each
// ditherer: the plain nearest colour, and Stucki diffusion as Quantize does it.
struct DitherCase {
  const char* name;
  bool stucki;
  double maxMeanError;       // per channel and pixel
  double maxMeanBlockError;  // per channel, of the means of 4 x 4 blocks
};

class PhotoQuantizing : public testing::TestWithParam<DitherCase> {};

TEST_P(PhotoQuantizing, GivesAValidPaletteAndACloseImage) {
  const DitherCase& c = GetParam();
  auto image = BitmapOf(kPhotoW, kPhotoH, Photo);
  TOctreeQuantizer q(255, 8);
  std::vector<Byte> index;
  TGPColorPalette palette;
  if (c.stucki) {
    std::unique_ptr<TGPBitmap> out = q.Quantize(image.get());
    index = Indices(*out);
    palette = out->GetPalette();
  } else {
    for (int y = 0; y < kPhotoH; ++y)
      for (int x = 0; x < kPhotoW; ++x) q.AddPixel(Photo(x, y));
    palette.Entries.assign(256, 0);
    q.BuildPalette(palette);
    TOctreeColorLookup lookup(&q);
    TDitherEngine engine(kPhotoW, &lookup);
    index.assign(static_cast<size_t>(kPhotoW) * kPhotoH, 0);
    for (int y = 0; y < kPhotoH; ++y, engine.NextRow())
      for (Integer x = engine.Column(); x >= 0 && x < kPhotoW; x = engine.Column()) {
        ARGB p = Photo(x, y);
        Integer r, g, b;
        index[static_cast<size_t>(y) * kPhotoW + x] = static_cast<Byte>(
            engine.DitherPixel(Channel(p, 16), Channel(p, 8), Channel(p, 0), r, g, b));
      }
  }

  Integer colors = q.Octree().LeafCount();
  EXPECT_GE(colors, 254 - 6);
  EXPECT_LE(colors, 254);
  ASSERT_EQ(palette.Entries.size(), 256u);
  EXPECT_EQ(palette.Entries[255], 0xFF000000u);

  double error = 0;
  std::vector<double> blockError(static_cast<size_t>(kPhotoW / 4) * (kPhotoH / 4) * 3, 0);
  for (int y = 0; y < kPhotoH; ++y)
    for (int x = 0; x < kPhotoW; ++x) {
      Byte i = index[static_cast<size_t>(y) * kPhotoW + x];
      ASSERT_LT(i, colors) << x << "," << y;
      ARGB got = palette.Entries[i], want = Photo(x, y);
      for (int ch = 0; ch < 3; ++ch) {
        int d = Channel(got, ch * 8) - Channel(want, ch * 8);
        error += std::abs(d);
        blockError[(static_cast<size_t>(y / 4) * (kPhotoW / 4) + x / 4) * 3 + ch] += d / 16.0;
      }
    }
  double meanError = error / (3.0 * kPhotoW * kPhotoH);
  double meanBlock = 0;
  for (double e : blockError) meanBlock += std::abs(e);
  meanBlock /= static_cast<double>(blockError.size());
  EXPECT_LT(meanError, c.maxMeanError);
  EXPECT_LT(meanBlock, c.maxMeanBlockError);
}

INSTANTIATE_TEST_SUITE_P(Quantizer, PhotoQuantizing,
                         testing::Values(DitherCase{"Nearest", false, 8.0, 5.0},
                                         // Diffusion trades pixel error for block error.
                                         DitherCase{"Stucki", true, 11.0, 3.2}),
                         [](const testing::TestParamInfo<DitherCase>& info) { return std::string(info.param.name); });

}  // namespace
