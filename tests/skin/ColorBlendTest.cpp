// Pixel blending: the formula table of the plain and the vector routines,
// their agreement, the constant-opacity line blend, AlphaBlendDC on DIB
// sections of both row orders with window origins, and the bitmap blend.
#include "skin/ColorBlend.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/vcl/Canvas.h"

namespace {

int Ch(Cardinal pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFF); }

// Compares blue, green and red and leaves out alpha, because the plain and vector master routines
// store different alpha bytes by design of their formulas.
bool ColourNear(Cardinal a, Cardinal b, int tol) {
  for (int shift : {0, 8, 16})
    if (std::abs(Ch(a, shift) - Ch(b, shift)) > tol) return false;
  return true;
}

// ---- The formula table ---------------------------------------------------------------------

struct BlendCase {
  const char* name;
  Cardinal source;
  Cardinal dest;
  int master;  // -1: BlendRow
  Cardinal plain;
  Cardinal vector;
};

class BlendFormula : public testing::TestWithParam<BlendCase> {};

TEST_P(BlendFormula, EachRoutineFollowsItsFormula) {
  const BlendCase& c = GetParam();
  // The routines blend in place, so each gets its own copy of the destination pixel.
  Cardinal plain = c.dest, vector = c.dest;
  if (c.master < 0) {
    BlendRowPlain(&c.source, &plain, 1);
    BlendRowVector(&c.source, &vector, 1);
  } else {
    BlendRowMasterPlain(&c.source, &plain, 1, c.master);
    BlendRowMasterVector(&c.source, &vector, 1, c.master);
  }
  EXPECT_EQ(c.plain, plain) << std::hex << plain;
  EXPECT_EQ(c.vector, vector) << std::hex << vector;
  // Guards the table itself: two expected values whose colours lie more than 1 apart would fail
  // here.
  EXPECT_TRUE(ColourNear(plain, vector, 1));
}

// Without a master, alpha goes through the same blend as the colours. In "half", 128 * 128 / 255
// plus 255 * 127 / 255 is about 192, or 0xC0. Its blue byte, 1 over 1, shows the rounding: both
// products become 1 in plain and add up to 2, while vector gives 1. A master of 0 or a clear
// source keeps the whole pixel, so plain leaves alpha at 0xFF there instead of zeroing it.
INSTANTIATE_TEST_SUITE_P(
    Table, BlendFormula,
    testing::Values(
        // Half alpha: plain rounds each product, vector once.
        BlendCase{"half", 0x80FF0001, 0xFF00FF01, -1, 0xC0808002, 0xC0808001},
        // A nearly transparent pixel leaves 200 at 199 (not 198) in both.
        BlendCase{"lowAlpha", 0x01000000, 0xFFC8C8C8, -1, 0xFEC7C7C7, 0xFEC7C7C7},
        BlendCase{"transparentKeeps", 0x00FFFFFF, 0x12345678, -1, 0x12345678, 0x12345678},
        BlendCase{"opaqueCopies", 0xFF102030, 0x80405060, -1, 0xFF102030, 0xFF102030},
        // Master 255 over black: 255 becomes 254 in both; plain zeroes alpha.
        BlendCase{"masterFull", 0xFFFF8000, 0xFF000000, 255, 0x00FE8000, 0xFFFE8000},
        BlendCase{"masterZeroKeeps", 0xFFFF8000, 0xFF123456, 0, 0xFF123456, 0xFF123456},
        BlendCase{"masterHalf", 0xFFFF0000, 0xFF0000FF, 128, 0x00800080, 0xFF800080},
        BlendCase{"masterTransparentKeeps", 0x00FF0000, 0xFF0000FF, 255, 0xFF0000FF, 0xFF0000FF}),
    [](const testing::TestParamInfo<BlendCase>& info) { return std::string(info.param.name); });

TEST(BlendAgreement, PlainAndVectorAgreeWithinOneInColourChannels) {
  const int levels[] = {0, 1, 77, 128, 200, 254, 255};
  const int masters[] = {-1, 0, 1, 127, 128, 254, 255};
  // One pixel for each source alpha and pair of levels: 256 * 7 * 7 = 12544. Red blends s over d,
  // green d over s, and blue their complements, so one row tests the levels in both roles.
  std::vector<Cardinal> source, dest;
  for (int a = 0; a < 256; ++a)
    for (int s : levels)
      for (int d : levels) {
        source.push_back((Cardinal(a) << 24) | (Cardinal(s) << 16) | (Cardinal(d) << 8) | Cardinal(255 - s));
        dest.push_back(0xFF000000u | (Cardinal(d) << 16) | (Cardinal(s) << 8) | Cardinal(255 - d));
      }
  const Integer count = static_cast<Integer>(source.size());
  // A master of -1 stands for the routines that take no master, as in the table above.
  for (int m : masters) {
    std::vector<Cardinal> plain = dest, vector = dest;
    if (m < 0) {
      BlendRowPlain(source.data(), plain.data(), count);
      BlendRowVector(source.data(), vector.data(), count);
    } else {
      BlendRowMasterPlain(source.data(), plain.data(), count, m);
      BlendRowMasterVector(source.data(), vector.data(), count, m);
    }
    for (Integer i = 0; i < count; ++i)
      ASSERT_TRUE(ColourNear(plain[i], vector[i], 1))
          << "master " << m << " source " << std::hex << source[i] << " dest " << dest[i] << " plain " << plain[i]
          << " vector " << vector[i];
  }
}

// The vector routines work on groups of pixels with shortcuts for groups
// all opaque or all clear: a row of any length from any start, with runs
// of every kind, gives the bytes of the same routine applied one pixel at
// a time.
TEST(BlendAgreement, VectorRowsGiveThePixelByPixelBytesForAnyLengthAndStart) {
  std::vector<Cardinal> source, dest;
  // Thirty alphas, used twice over the 60 pixels: runs of opaque and of clear pixels long enough
  // to fill groups, broken up by mixed ones and by single opaque or clear pixels.
  const Cardinal alphas[] = {255, 255, 255, 255, 255, 0,   0,  0,  0, 0, 128, 1, 254, 255, 0,
                             77,  255, 255, 0,   200, 255, 255, 255, 255, 3, 0, 0, 0, 0, 90};
  for (Cardinal i = 0; i < 60; ++i) {
    const Cardinal alpha = alphas[i % std::size(alphas)];
    // Unsigned multiplication wraps, which scatters the colours yet gives the same ones on each
    // run.
    source.push_back((alpha << 24) | ((i * 2654435761u) & 0x00FFFFFFu));
    dest.push_back(i * 40503u + 0x9E3779B9u);
  }
  // The four starts shift the runs against the groups. Lengths grow as 0, 1, 2, 3, 4, 6, 8, 11 and
  // on to 59, so short rows and leftover pixels are covered without trying all lengths.
  for (int master : {-1, 0, 1, 128, 254, 255})
    for (int start = 0; start < 4; ++start)
      for (int count = 0; count + start <= 60; count += 1 + count / 4) {
        std::vector<Cardinal> rows = dest, pixels = dest;
        if (master < 0) BlendRowVector(source.data() + start, rows.data() + start, count);
        else BlendRowMasterVector(source.data() + start, rows.data() + start, count, master);
        for (int i = start; i < start + count; ++i) {
          if (master < 0) BlendRowVector(&source[i], &pixels[i], 1);
          else BlendRowMasterVector(&source[i], &pixels[i], 1, master);
        }
        // Compares all 60 pixels, not just the blended ones, so a row that writes before its start
        // or past its end fails too.
        ASSERT_EQ(pixels, rows) << "master " << master << " start " << start << " count " << count;
      }
}

TEST(BlendAgreement, CountOfZeroOrLessBlendsNothing) {
  const Cardinal source[2] = {0xFFFFFFFF, 0xFFFFFFFF};
  // The -1 would catch a loop that takes the count as unsigned or checks it only after the first
  // pixel.
  for (Integer count : {0, -1}) {
    Cardinal dest[2] = {1, 2};
    BlendRowPlain(source, dest, count);
    BlendRowVector(source, dest, count);
    BlendRowMasterPlain(source, dest, count, 255);
    BlendRowMasterVector(source, dest, count, 255);
    BlendLineConstant(source, dest, count, 255, 0);
    BlendLineConstantPlain(source, dest, count, 255, 0);
    EXPECT_EQ(1u, dest[0]);
    EXPECT_EQ(2u, dest[1]);
  }
}

TEST(BlendAgreement, TableUsesTheVectorRoutinesWhenPresentAndPlainOnRequest) {
  // The table is global and keeps the last choice, so the test ends by asking for the vector
  // routines again. Without HasMMX the second request has nothing to check.
  InitBlendFunctions(false);
  EXPECT_EQ(BlendFunctions.BlendRow, &BlendRowPlain);
  InitBlendFunctions(true);
  if (HasMMX) {
    EXPECT_EQ(BlendFunctions.BlendRow, &BlendRowVector);
  }
}

// ---- Constant opacity ----------------------------------------------------------------------

TEST(BlendLineConstant, WithoutBiasBlendsEveryChannelWithoutRounding) {
  // (s x C + d x (256 - C)) div 256 per channel, alpha included.
  const Cardinal source[5] = {0xC8C8C8C8, 0xFFFFFFFF, 0x00000000, 0x10203040, 0xFF00FF00};
  Cardinal dest[5] = {0x64646464, 0x00000000, 0xFFFFFFFF, 0x10203040, 0x00FF00FF};
  BlendLineConstant(source, dest, 5, 64, 0);
  EXPECT_EQ(0x7D7D7D7Du, dest[0]);  // (200*64 + 100*192) / 256 = 125
  EXPECT_EQ(0x3F3F3F3Fu, dest[1]);  // 255*64/256 = 63
  EXPECT_EQ(0xBFBFBFBFu, dest[2]);  // 255*192/256 = 191
  // Equal source and destination come back exactly: x * 64 + x * 192 is x * 256.
  EXPECT_EQ(0x10203040u, dest[3]);
  EXPECT_EQ(0x3FBF3FBFu, dest[4]);
}

TEST(BlendLineConstant, VectorAndPlainGiveTheSameBytesWithAnyBias) {
  std::vector<Cardinal> source, dest;
  // 1031 is 8 * 128 + 7, so working in groups of 2, 4 or 8 pixels leaves a tail to handle.
  for (Cardinal i = 0; i < 1031; ++i) {
    source.push_back(i * 2654435761u);
    dest.push_back(i * 40503u + 0x9E3779B9u);
  }
  for (Integer c : {0, 1, 64, 128, 255})
    for (Integer bias : {-40000, -300, -5, 0, 7, 200, 40000}) {
      std::vector<Cardinal> vector = dest, plain = dest;
      BlendLineConstant(source.data(), vector.data(), static_cast<Integer>(source.size()), c, bias);
      BlendLineConstantPlain(source.data(), plain.data(), static_cast<Integer>(source.size()), c, bias);
      ASSERT_EQ(plain, vector) << "constant " << c << " bias " << bias;
    }
}

// ---- Device contexts ---------------------------------------------------------------------

// A 32-bit DIB section in a memory context.
struct Dib {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  // Points into the section's memory, so it is valid only as long as the bitmap lives.
  Cardinal* bits = nullptr;
  int width, height;
  bool bottomUp;
  Dib(int w, int h, bool bottomUpRows, Cardinal fill) : width(w), height(h), bottomUp(bottomUpRows) {
    BITMAPINFO info{};
    info.bmiHeader.biWidth = w;
    // The sign of the height sets the row order in memory; At hides the difference from the tests.
    info.bmiHeader.biHeight = bottomUpRows ? h : -h;
    info.bmiHeader.biBitCount = 32;
    void* p = nullptr;
    bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<Cardinal*>(p);
    dc = CreateCompatibleDC(nullptr);
    old = SelectObject(dc, bitmap);
    for (int i = 0; i < w * h; ++i) bits[i] = fill;
  }
  ~Dib() {
    // The section must be out of the DC before it can be deleted, so the DC gets its first bitmap
    // back to start with.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  // Device pixel (x, y), y counted from the top.
  Cardinal& At(int x, int y) { return bits[(bottomUp ? height - 1 - y : y) * width + x]; }
};

// Puts the position into the colour: Coded(2, 1) is 0xFF281407. Alpha is 255, so a blend copies
// the value unchanged and the tests can compare it exactly. x and y must stay below 13 to fit a
// byte.
Cardinal Coded(int x, int y) { return 0xFF000000u | (Cardinal(x * 20) << 16) | (Cardinal(y * 20) << 8) | 7; }

constexpr BLENDFUNCTION kPerPixel{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};

struct OrderCase {
  bool sourceBottomUp;
  bool destBottomUp;
};

class AlphaBlendDCOrder : public testing::TestWithParam<OrderCase> {};

TEST_P(AlphaBlendDCOrder, RowsAndWindowOriginsLandOnTheRightPixels) {
  // Just one row order is wrong at a time when a mix-up occurs: in a source 4 rows high, reading
  // row 1 from the wrong end fetches row 2, and (2, 2) would show Coded(1, 2).
  Dib source(4, 4, GetParam().sourceBottomUp, 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) source.At(x, y) = Coded(x, y);
  Dib dest(8, 8, GetParam().destBottomUp, 0xFF000000);
  SetWindowOrgEx(source.dc, -1, 0, nullptr);  // logical (0, 1) is device (1, 1)
  SetWindowOrgEx(dest.dc, 2, 1, nullptr);     // logical (4, 3) is device (2, 2)
  ASSERT_TRUE(AlphaBlendDC(dest.dc, 4, 3, 2, 2, source.dc, 0, 1, 2, 2, kPerPixel));
  EXPECT_EQ(Coded(1, 1), dest.At(2, 2));
  EXPECT_EQ(Coded(2, 1), dest.At(3, 2));
  EXPECT_EQ(Coded(1, 2), dest.At(2, 3));
  EXPECT_EQ(Coded(2, 2), dest.At(3, 3));
  // The blended block covers device (2, 2) to (3, 3). These two pixels lie just left of it and
  // diagonally past it and must stay black.
  EXPECT_EQ(0xFF000000u, dest.At(1, 2));
  EXPECT_EQ(0xFF000000u, dest.At(4, 4));
}

INSTANTIATE_TEST_SUITE_P(RowOrders, AlphaBlendDCOrder,
                         testing::Values(OrderCase{false, false}, OrderCase{true, false}, OrderCase{false, true},
                                         OrderCase{true, true}),
                         [](const testing::TestParamInfo<OrderCase>& i) {
                           auto order = [](bool bottomUp) { return bottomUp ? std::string("BottomUp") : std::string("TopDown"); };
                           // Gives names such as BottomUpOntoTopDown.
                           return order(i.param.sourceBottomUp) + "Onto" + order(i.param.destBottomUp);
                         });

TEST(AlphaBlendDC, ConstantAlphaWithSourceAlphaGivesAboutHalfOverBlack) {
  Dib source(2, 2, false, 0xFFC86432);
  Dib dest(2, 2, true, 0xFF000000);
  ASSERT_TRUE(AlphaBlendDC(dest.dc, 0, 0, 2, 2, source.dc, 0, 0, 2, 2, {AC_SRC_OVER, 0, 128, AC_SRC_ALPHA}));
  // 200, 100 and 50 at opacity 128 over black become about 100, 50 and 25, or 0x64, 0x32 and 0x19.
  EXPECT_TRUE(ColourNear(0x00643219, dest.At(1, 1), 1)) << std::hex << dest.At(1, 1);
}

TEST(AlphaBlendDC, ConstantFormatBlendsAlphaToo) {
  Dib source(1, 1, false, 0x00FF0000);
  Dib dest(1, 1, false, 0xFF0000FF);
  // With an alpha format of 0 the source's own alpha of 0 doesn't hide it. The constant applies to
  // all four bytes without rounding: 255 * 128 / 256 = 127 = 0x7F for red, blue and alpha.
  ASSERT_TRUE(AlphaBlendDC(dest.dc, 0, 0, 1, 1, source.dc, 0, 0, 1, 1, {AC_SRC_OVER, 0, 128, 0}));
  EXPECT_EQ(0x7F7F007Fu, dest.At(0, 0));
}

TEST(AlphaBlendDC, EmptySourceFailsAndUnknownFormatDrawsNothing) {
  Dib source(2, 2, false, 0xFFFFFFFF);
  Dib dest(2, 2, false, 0xFF000000);
  EXPECT_FALSE(AlphaBlendDC(dest.dc, 0, 0, 2, 2, source.dc, 0, 0, 0, 2, kPerPixel));
  EXPECT_FALSE(AlphaBlendDC(dest.dc, 0, 0, 2, 2, source.dc, 0, 0, 2, -1, kPerPixel));
  // An unknown alpha format reports success but must leave the destination alone; the opaque white
  // source would show if anything were drawn.
  EXPECT_TRUE(AlphaBlendDC(dest.dc, 0, 0, 2, 2, source.dc, 0, 0, 2, 2, {AC_SRC_OVER, 0, 255, 2}));
  EXPECT_EQ(0xFF000000u, dest.At(0, 0));
  EXPECT_EQ(0xFF000000u, dest.At(1, 1));
}

TEST(AlphaBlendDC, DifferentSizesStretchTheSourceWithItsAlpha) {
  Dib source(2, 2, false, 0);
  source.At(0, 0) = 0xFFFF0000;
  source.At(1, 0) = 0x00FFFFFF;  // transparent: keeps the destination
  source.At(0, 1) = 0xFF00FF00;
  source.At(1, 1) = 0xFF0000FF;
  Dib dest(4, 4, true, 0xFF808080);
  ASSERT_TRUE(AlphaBlendDC(dest.dc, 0, 0, 4, 4, source.dc, 0, 0, 2, 2, kPerPixel));
  // Each source pixel covers a 2 x 2 block. (1, 1) and (2, 2) touch other blocks, so with a
  // tolerance of 0 any smoothing between neighbours would show.
  EXPECT_TRUE(ColourNear(0xFF0000, dest.At(1, 1), 0));
  EXPECT_TRUE(ColourNear(0x808080, dest.At(3, 0), 0));
  EXPECT_TRUE(ColourNear(0x00FF00, dest.At(0, 3), 0));
  EXPECT_TRUE(ColourNear(0x0000FF, dest.At(2, 2), 0));
}

TEST(AlphaBlendDC, SourceWithoutA32BitSectionGoesThroughCopies) {
  BITMAPINFO info{};
  info.bmiHeader.biWidth = 2;
  info.bmiHeader.biHeight = 2;
  info.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP rgb = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(nullptr, rgb);
  for (int row = 0; row < 2; ++row) {
    // Two pixels take 6 bytes, rounded up to a stride of 8. The bytes run blue, green, red, so
    // this fills the bitmap with pure red.
    Byte* p = static_cast<Byte*>(bits) + row * 8;  // rows padded to 4 bytes
    for (int x = 0; x < 2; ++x) {
      p[x * 3] = 0;
      p[x * 3 + 1] = 0;
      p[x * 3 + 2] = 255;
    }
  }
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, rgb);
  Dib dest(2, 2, false, 0xFF000000);
  EXPECT_TRUE(AlphaBlendDC(dest.dc, 0, 0, 2, 2, dc, 0, 0, 2, 2, {AC_SRC_OVER, 0, 128, 0}));
  // Red 255 at 128 of 256 over black gives 127, or 0x7F.
  EXPECT_TRUE(ColourNear(0x7F0000, dest.At(1, 1), 1)) << std::hex << dest.At(1, 1);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(rgb);
}

TEST(AlphaBlendDC, TouchesOnlyPixelsInsideBothBitmaps) {
  Dib source(4, 4, true, 0xFFFFFFFF);
  Dib dest(4, 4, false, 0xFF000000);
  // Hanging over the right and bottom edges of the destination and the
  // left edge of the source: only destination pixel (3, 3) has both.
  ASSERT_TRUE(AlphaBlendDC(dest.dc, 2, 3, 4, 4, source.dc, -1, 0, 4, 4, kPerPixel));
  // Columns 2 and 3 of row 3 are inside the destination, but column 2 would need source column -1.
  // That leaves (3, 3), which takes source (0, 0).
  int white = 0;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) white += dest.At(x, y) == 0xFFFFFFFF;
  EXPECT_EQ(1, white);
  EXPECT_EQ(0xFFFFFFFFu, dest.At(3, 3));
  // Wholly outside the destination: no pixel to blend still counts as success.
  ASSERT_TRUE(AlphaBlendDC(dest.dc, 100, 100, 4, 4, source.dc, 0, 0, 4, 4, kPerPixel));
}

TEST(BlendBitmapMaster, BlendsRowsClippedToBothBitmaps) {
  TBitmap source, dest, plain;
  source.SetPixelFormat(pf32bit);
  source.SetSize(4, 4);
  dest.SetPixelFormat(pf32bit);
  dest.SetSize(3, 3);
  for (int y = 0; y < 4; ++y) {
    auto* row = static_cast<Cardinal*>(source.ScanLine(y));
    for (int x = 0; x < 4; ++x) row[x] = 0xFFFFFFFF;
  }
  // dest x 1, source y 0, 5 columns, 5 rows, source x 0, dest y 1.
  EXPECT_TRUE(BlendBitmapMaster(&dest, &source, 1, 0, 5, 5, 0, 1, 255));
  // At master 255, white over black gives 254 and not 255, as in the formula table. The mask drops
  // alpha, which the plain and vector routines treat differently.
  EXPECT_EQ(0x00FEFEFEu, static_cast<Cardinal*>(dest.ScanLine(2))[2] & 0xFFFFFF);
  EXPECT_EQ(0u, static_cast<Cardinal*>(dest.ScanLine(0))[0] & 0xFFFFFF);
  EXPECT_EQ(0u, static_cast<Cardinal*>(dest.ScanLine(2))[0] & 0xFFFFFF);
  plain.SetPixelFormat(pf24bit);
  plain.SetSize(3, 3);
  // A 24-bit destination is refused even though the rectangle fits both bitmaps.
  EXPECT_FALSE(BlendBitmapMaster(&plain, &source, 0, 0, 1, 1, 0, 0, 255));
}

}  // namespace
