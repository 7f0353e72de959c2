// Shared drawing and layout helpers: picture fitting, glyph and caption
// placement, byte-size texts, contrast colours, frames and DPI scaling.
#include "skin/KXCommon.h"

#include <gtest/gtest.h>

#include "platform/vcl/Canvas.h"

namespace {

// Every case fits a picture into the same 100 x 100 box. 400 x 200 in proportion is scaled by
// 100/400 to 100 x 50, which leaves (100 - 50) / 2 = 25 above it. Without proportion or stretch
// the picture keeps its size and may hang over the box: (100 - 400) / 2 = -150.
TEST(KXCommon, CalcFitRect) {
  struct Case {
    int w, h;
    // In these cases center decides only the vertical place: with it off, the 400 x 200 picture
    // starts at top 0 but still at left -150.
    bool center, proportional, stretch;
    TRect expected;
  } cases[] = {
      {400, 200, true, true, false, TRect(0, 25, 100, 75)},
      {400, 200, true, false, false, TRect(-150, -50, 250, 150)},
      {400, 200, false, false, false, TRect(-150, 0, 250, 200)},
      {200, 400, true, true, false, TRect(25, 0, 75, 100)},
      {50, 20, true, true, false, TRect(25, 40, 75, 60)},    // fits: kept
      {50, 20, true, true, true, TRect(0, 30, 100, 70)},     // stretched in proportion
      {50, 20, false, false, true, TRect(0, 0, 100, 100)},   // stretched to the box
      {0, 20, true, true, true, TRect(0, 0, 100, 100)},      // a zero side: the box
  };
  for (const auto& c : cases) {
    TRect r;
    CalcFitRect(TRect(0, 0, 100, 100), c.w, c.h, r, c.center, c.proportional, c.stretch);
    EXPECT_EQ(r, c.expected) << c.w << "x" << c.h << " " << c.center << c.proportional << c.stretch;
  }
}

TEST(KXCommon, CalcButtonGlyphLayout) {
  struct Case {
    TKXButtonLayout layout;
    TAlignment align;
    TVerticalAlignment valign;
    int offset;
    // Glyph left, centred: 16 + 4 + 40 = 60 wide, so the glyph starts at (100 - 60) / 2 = 20 and
    // the text at 20 + 16 + 4 = 40. With the glyph on top, an offset of 1 still moves it sideways,
    // from 2 to 3; only its y stays.
    int textX, textY, glyphX, glyphY;
  } cases[] = {
      // W 100, H 40, TW 40, TH 10, GW 16, GH 16, S 4, M 2.
      {blGlyphLeft, taCenter, taVerticalCenter, 0, 40, 15, 20, 12},
      {blGlyphLeft, taCenter, taVerticalCenter, 1, 41, 16, 21, 13},
      {blGlyphRight, taLeftJustify, taAlignTop, 0, 2, 2, 46, 2},
      {blGlyphLeft, taRightJustify, taAlignBottom, 0, 58, 28, 38, 22},
      {blGlyphTop, taLeftJustify, taAlignTop, 0, 2, 22, 2, 2},
      {blGlyphTop, taLeftJustify, taAlignTop, 1, 3, 23, 3, 2},  // the glyph stays
      {blGlyphBottom, taCenter, taVerticalCenter, 0, 30, 5, 42, 19},
  };
  for (const auto& c : cases) {
    int tx, ty, gx, gy;
    // Heights come before widths here: text 10 by 40, and near the end button 40 by 100.
    CalcButtonGlyphLayout(c.layout, c.align, c.valign, 4, 2, c.offset, 10, 40, 16, 16, 40, 100, tx, ty, gx, gy);
    EXPECT_EQ(tx, c.textX) << c.layout << c.align << c.valign << c.offset;
    EXPECT_EQ(ty, c.textY) << c.layout << c.align << c.valign << c.offset;
    EXPECT_EQ(gx, c.glyphX) << c.layout << c.align << c.valign << c.offset;
    EXPECT_EQ(gy, c.glyphY) << c.layout << c.align << c.valign << c.offset;
  }
}

TEST(KXCommon, FormatByteSizeAndContrast) {
  struct Case {
    std::uint64_t size;
    const char16_t* text;
  } cases[] = {{0, u"0"},           {1000, u"1000B"},      {1536, u"1.5KB"},
               {1048576, u"1MB"},   {1024, u"1KB"},        {3ULL << 30, u"3GB"},
               {(5ULL << 40) + (1ULL << 39), u"5.5TB"}};
  // Units step by 1024, so 1000 stays in bytes and 1536 / 1024 gives 1.5KB. Zero carries no unit.
  for (const auto& c : cases) EXPECT_EQ(FormatByteSize(c.size), UnicodeString(c.text)) << c.size;
  EXPECT_EQ(GetContrastColor(clWhite), clBlack);
  EXPECT_EQ(GetContrastColor(clBlack), clWhite);
  EXPECT_EQ(GetContrastColor(static_cast<TColor>(RGB(128, 128, 128))), clWhite);
  // Each channel flips to 0 or 255 separately: 200 and 181 give 0, 100 gives 255. The grey above
  // shows that 128 still counts as dark.
  EXPECT_EQ(GetContrastColor(static_cast<TColor>(RGB(200, 100, 181))), static_cast<TColor>(RGB(0, 255, 0)));
}

TEST(KXCommon, ScaleForScreenDPI) {
  SetScreenDPIOverride(120);
  int v = 10;
  ScaleForScreenDPI(v);
  EXPECT_EQ(v, 13);  // 12.5 rounds away from zero
  SetScreenDPIOverride(96);
  v = 10;
  ScaleForScreenDPI(v);
  EXPECT_EQ(v, 10);
  // The override outlasts the call that sets it, so it must not stay at 96 for later tests.
  SetScreenDPIOverride(0);
}

TEST(KXCommon, DrawFrameRectSkipsAWindowFrameInner) {
  TBitmap b(10, 10);
  b.Canvas()->Brush()->SetColor(clWhite);
  b.Canvas()->FillRect(TRect(0, 0, 10, 10));
  HDC dc = b.Canvas()->Handle();
  DrawFrameRect(dc, TRect(0, 0, 10, 10), clRed, clWindowFrame, false);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 255, 255));
  // An outer colour of clNone draws nothing, so the red checked next is left from the first call.
  DrawFrameRect(dc, TRect(0, 0, 10, 10), clNone, clBlue, true);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dc, 2, 5), RGB(0, 0, 255));  // the shadow line
  EXPECT_EQ(GetPixel(dc, 3, 5), RGB(255, 255, 255));
}

}  // namespace
