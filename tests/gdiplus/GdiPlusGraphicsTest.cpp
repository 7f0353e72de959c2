// Drawing through our GDI+: images with attributes, clip, transforms, saved
// states and containers, shapes, fonts and text.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "gdiplus/ImagingFixtures.h"

using namespace imaging;

namespace {

// Owns a bitmap and the graphics that draws on it, and releases both at the end of the scope, so
// an instance must not be copied. The constructor checks with EXPECT, so a failed creation is
// reported but the test carries on.
struct Canvas {
  GpBitmap* bitmap = nullptr;
  GpGraphics* g = nullptr;
  Canvas(int w, int h, ARGB background) {
    EXPECT_EQ(Ok, GdipCreateBitmapFromScan0(w, h, 0, PixelFormat32bppARGB, nullptr, &bitmap));
    EXPECT_EQ(Ok, GdipGetImageGraphicsContext(bitmap, &g));
    EXPECT_EQ(Ok, GdipGraphicsClear(g, background));
  }
  ~Canvas() {
    // The graphics goes first because it still refers to the bitmap it draws on.
    GdipDeleteGraphics(g);
    GdipDisposeImage(bitmap);
  }
  ARGB At(int x, int y) { return PixelOf(bitmap, x, y); }
  // The rectangle is in world coordinates and passes through the current transform and clip, while
  // At reads device pixels. After a translation by 5, Fill at 0 shows up at pixel 5.
  void Fill(ARGB color, REAL x, REAL y, REAL w, REAL h) {
    GpSolidFill* brush = nullptr;
    GdipCreateSolidFill(color, &brush);
    EXPECT_EQ(Ok, GdipFillRectangle(g, brush, x, y, w, h));
    GdipDeleteBrush(brush);
  }
  // The upper bounds are exclusive: 0, 4, 16, 5 examines the sixteen pixels of row 4. Any
  // difference counts, so partly covered edge pixels are included.
  int CountNot(ARGB background, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (At(x, y) != background) ++n;
    return n;
  }
};

TEST(Graphics, DrawImageAppliesTheColourMatrixInsideTheClip) {
  Canvas c(20, 20, 0xFF000000u);
  GpBitmap* src = MakeBitmap(10, 10, [](int, int) { return 0xFF102030u; });
  GpImageAttributes* attrs = nullptr;
  ASSERT_EQ(Ok, GdipCreateImageAttributes(&attrs));
  // Red and blue exchanged, green raised by 0.2.
  ColorMatrix m{{{0, 0, 1, 0, 0}, {0, 1, 0, 0, 0}, {1, 0, 0, 0, 0}, {0, 0, 0, 1, 0}, {0, 0.2f, 0, 0, 1}}};
  ASSERT_EQ(Ok, GdipSetImageAttributesColorMatrix(attrs, ColorAdjustTypeDefault, true, &m, nullptr,
                                                  ColorMatrixFlagsDefault));
  // The clip covers pixels 5..14 and the image 0..9, so only 5..9 can change on each axis.
  ASSERT_EQ(Ok, GdipSetClipRectI(c.g, 5, 5, 10, 10, CombineModeIntersect));
  ASSERT_EQ(Ok, GdipDrawImageRectRectI(c.g, src, 0, 0, 10, 10, 0, 0, 10, 10, UnitPixel, attrs, nullptr, nullptr));

  BitmapData data{};
  ASSERT_EQ(Ok, GdipBitmapLockBits(c.bitmap, nullptr, ImageLockModeRead, PixelFormat32bppARGB, &data));
  // Stride is in bytes, so dividing it by 4 gives the row length in 32-bit pixels. The pointer
  // behind this lambda is valid only until the unlock below.
  auto at = [&data](int x, int y) {
    return static_cast<const ARGB*>(data.Scan0)[static_cast<size_t>(y) * (data.Stride / 4) + x];
  };
  // Matrix rows are input channels, columns are output channels, and the last row is added. Source
  // 0xFF102030 gives red 0x30 from blue, blue 0x10 from red, and green 0x20 + 0.2 * 255 = 32 + 51
  // = 83 = 0x53.
  const ARGB drawn = 0xFF305310u, black = 0xFF000000u;
  EXPECT_EQ(drawn, at(5, 5));
  EXPECT_EQ(drawn, at(9, 9));
  EXPECT_EQ(black, at(4, 4));   // outside the clip
  EXPECT_EQ(black, at(9, 4));   // outside the clip
  EXPECT_EQ(black, at(10, 10)); // outside the image
  ASSERT_EQ(Ok, GdipBitmapUnlockBits(c.bitmap, &data));
  GdipDisposeImageAttributes(attrs);
  GdipDisposeImage(src);
}

TEST(Graphics, DrawImageScalesWithTheInterpolationMode) {
  Canvas c(8, 8, 0);
  GpBitmap* checker = MakeBitmap(2, 2, [](int x, int y) { return (x + y) % 2 ? 0xFFFFFFFFu : 0xFF000000u; });
  // With nearest neighbour each source pixel becomes a solid 4 by 4 block, so exact colours can be
  // expected: (3, 3) still comes from source (0, 0), while (4, 0) comes from (1, 0). A smoothing
  // mode would blend near the block edges.
  ASSERT_EQ(Ok, GdipSetInterpolationMode(c.g, InterpolationModeNearestNeighbor));
  ASSERT_EQ(Ok, GdipDrawImageRectI(c.g, checker, 0, 0, 8, 8));
  EXPECT_EQ(0xFF000000u, c.At(0, 0));
  EXPECT_EQ(0xFF000000u, c.At(3, 3));
  EXPECT_EQ(0xFFFFFFFFu, c.At(4, 0));
  EXPECT_EQ(0xFFFFFFFFu, c.At(0, 7));
  // A source rectangle picks one pixel and stretches it.
  ASSERT_EQ(Ok, GdipDrawImageRectRectI(c.g, checker, 0, 0, 8, 8, 1, 0, 1, 1, UnitPixel, nullptr, nullptr, nullptr));
  // This pixel was black after the first draw, so white here shows that only source pixel (1, 0)
  // was stretched over the whole canvas.
  EXPECT_EQ(0xFFFFFFFFu, c.At(0, 0));
  EXPECT_EQ(0xFFFFFFFFu, c.At(7, 7));
  GdipDisposeImage(checker);
}

TEST(Graphics, TransformsStatesAndContainers) {
  Canvas c(20, 20, 0xFFFFFFFFu);
  const ARGB red = 0xFFFF0000u, blue = 0xFF0000FFu, green = 0xFF00FF00u, white = 0xFFFFFFFFu;
  ASSERT_EQ(Ok, GdipTranslateWorldTransform(c.g, 5, 5, MatrixOrderPrepend));
  c.Fill(red, 0, 0, 2, 2);
  EXPECT_EQ(red, c.At(5, 5));
  EXPECT_EQ(red, c.At(6, 6));
  EXPECT_EQ(white, c.At(4, 4));
  EXPECT_EQ(white, c.At(7, 7));

  GraphicsState state = 0;
  // The saved state holds the translation and no clip. The scale and the clip set next must both
  // vanish on restore.
  ASSERT_EQ(Ok, GdipSaveGraphics(c.g, &state));
  ASSERT_EQ(Ok, GdipScaleWorldTransform(c.g, 3, 3, MatrixOrderPrepend));
  ASSERT_EQ(Ok, GdipSetClipRectI(c.g, 0, 0, 1, 1, CombineModeReplace));
  ASSERT_EQ(Ok, GdipRestoreGraphics(c.g, state));
  c.Fill(blue, 0, 0, 1, 1);  // translated only, not clipped
  EXPECT_EQ(blue, c.At(5, 5));
  // A leftover scale of 3 would have made the blue square cover device 5..7 and overwritten this
  // red pixel.
  EXPECT_EQ(red, c.At(6, 6));

  GraphicsContainer container = 0;
  ASSERT_EQ(Ok, GdipSetClipRectI(c.g, 0, 0, 10, 10, CombineModeIntersect));  // device 5..15
  ASSERT_EQ(Ok, GdipBeginContainer2(c.g, &container));
  GpMatrix* world = nullptr;
  GdipCreateMatrix(&world);
  GdipGetWorldTransform(c.g, world);
  bool identity = false;
  GdipIsMatrixIdentity(world, &identity);
  EXPECT_TRUE(identity);  // a container starts with its own world transform
  GdipDeleteMatrix(world);
  ASSERT_EQ(Ok, GdipResetClip(c.g));  // resets the container's clip only
  // The outer clip still limits drawing inside the container, even after its own clip is reset.
  // Green therefore reaches (14, 14) but not (16, 16).
  c.Fill(green, 0, 0, 20, 20);
  EXPECT_EQ(green, c.At(14, 14));
  EXPECT_EQ(white, c.At(16, 16));
  EXPECT_EQ(white, c.At(2, 2));
  ASSERT_EQ(Ok, GdipEndContainer(c.g, container));
  // Ending the container brings back the outer clip, which stops at device 14. It has to be reset
  // before the fill at 12 + 5 = 17 can show.
  ASSERT_EQ(Ok, GdipResetClip(c.g));
  c.Fill(blue, 12, 12, 1, 1);  // the translation is back
  EXPECT_EQ(blue, c.At(17, 17));


  Canvas r(20, 20, white);
  // Half mode puts pixel centres at half coordinates. The turned square has its edges on whole
  // coordinates, so it covers exactly one centre; with centres on whole coordinates, rounding on
  // the edges would decide which pixel is painted.
  ASSERT_EQ(Ok, GdipSetPixelOffsetMode(r.g, PixelOffsetModeHalf));
  // A quarter turn about (10, 10): x 12..13, y 5..6 lands on x 14..15, y 12..13.
  ASSERT_EQ(Ok, GdipTranslateWorldTransform(r.g, 10, 10, MatrixOrderPrepend));
  // With prepend order the call made last acts on the points first: shift by -10, rotate, shift
  // back. Corner (12, 5) becomes (2, -5), then (5, 2), then (15, 12).
  ASSERT_EQ(Ok, GdipRotateWorldTransform(r.g, 90, MatrixOrderPrepend));
  ASSERT_EQ(Ok, GdipTranslateWorldTransform(r.g, -10, -10, MatrixOrderPrepend));
  r.Fill(red, 12, 5, 1, 1);
  EXPECT_EQ(red, r.At(14, 12));
  EXPECT_EQ(1, r.CountNot(white, 0, 0, 20, 20));
}

TEST(Graphics, ClipQueriesAndClear) {
  Canvas c(10, 10, 0xFF000000u);
  bool visible = false;
  ASSERT_EQ(Ok, GdipSetClipRectI(c.g, 2, 2, 3, 3, CombineModeReplace));
  // The clip covers pixels 2..4 and this rectangle 4..5, so they share only pixel (4, 4). One
  // shared pixel is enough to be visible; the rectangle at 6 shares none.
  ASSERT_EQ(Ok, GdipIsVisibleRect(c.g, 4, 4, 2, 2, &visible));
  EXPECT_TRUE(visible);
  ASSERT_EQ(Ok, GdipIsVisibleRect(c.g, 6, 6, 2, 2, &visible));
  EXPECT_FALSE(visible);
  GpRectF bounds{};
  ASSERT_EQ(Ok, GdipGetClipBounds(c.g, &bounds));
  EXPECT_EQ(2.0f, bounds.X);
  EXPECT_EQ(3.0f, bounds.Width);
  // Clear respects the clip and replaces pixels instead of blending: the half-transparent value
  // must read back unchanged although black lay beneath it.
  ASSERT_EQ(Ok, GdipGraphicsClear(c.g, 0x80FFFFFFu));
  EXPECT_EQ(0x80FFFFFFu, c.At(2, 2));
  EXPECT_EQ(0xFF000000u, c.At(5, 5));
  // This area does not touch the current clip of 2..4, so excluding it removes nothing. After the
  // reset the same call cuts the area out of an unlimited clip, and then only the pixels from 8 on
  // keep their black.
  ASSERT_EQ(Ok, GdipSetClipRectI(c.g, 8, 8, 5, 5, CombineModeExclude));
  ASSERT_EQ(Ok, GdipResetClip(c.g));
  ASSERT_EQ(Ok, GdipSetClipRectI(c.g, 8, 8, 5, 5, CombineModeExclude));
  ASSERT_EQ(Ok, GdipGraphicsClear(c.g, 0xFF00FF00u));
  EXPECT_EQ(0xFF00FF00u, c.At(7, 7));
  EXPECT_EQ(0xFF000000u, c.At(8, 8));
}

TEST(Graphics, PensDrawLinesAndDashes) {
  Canvas c(20, 6, 0xFFFFFFFFu);
  GpPen* pen = nullptr;
  ASSERT_EQ(Ok, GdipCreatePen1(0xFF000000u, 1, UnitWorld, &pen));
  ASSERT_EQ(Ok, GdipDrawLineI(c.g, pen, 0, 1, 16, 1));
  for (int x = 0; x < 16; ++x) EXPECT_EQ(0xFF000000u, c.At(x, 1)) << x;
  EXPECT_EQ(0xFFFFFFFFu, c.At(5, 0));
  EXPECT_EQ(0xFFFFFFFFu, c.At(5, 2));
  EXPECT_EQ(0xFFFFFFFFu, c.At(17, 1));
  ASSERT_EQ(Ok, GdipSetPenDashStyle(pen, DashStyleDash));
  ASSERT_EQ(Ok, GdipDrawLineI(c.g, pen, 0, 4, 16, 4));
  // CountNot gives the pixels that are not black, so subtracting from 16 leaves the black ones. A
  // period of 4 fits four times into 16, which makes 12; the range leaves room for how the dash
  // ends are rounded.
  int on = 16 - c.CountNot(0xFF000000u, 0, 4, 16, 5);
  EXPECT_GE(on, 10);  // dashes of 3, gaps of 1
  EXPECT_LE(on, 13);
  EXPECT_EQ(InvalidParameter, GdipDrawLineI(c.g, nullptr, 0, 0, 1, 1));
  GdipDeletePen(pen);
}

TEST(Graphics, FontFamiliesComeFromFontconfig) {
  GpFontFamily* family = nullptr;
  EXPECT_EQ(FontFamilyNotFound, GdipCreateFontFamilyFromName(u"No Such Family Lumivo", nullptr, &family));
  EXPECT_EQ(nullptr, family);
  GpFontFamily* sans = nullptr;
  ASSERT_EQ(Ok, GdipGetGenericFontFamilySansSerif(&sans));
  char16_t name[32] = {};
  // The call takes no buffer length. The caller must provide room for 32 characters, the
  // LF_FACESIZE limit, including the terminator.
  ASSERT_EQ(Ok, GdipGetFamilyName(sans, name, 0));
  ASSERT_NE(0, name[0]);
  // The resolved name is an installed family, found again in any case.
  std::u16string upper(name);
  // Only ASCII letters are changed; other characters in the installed name stay as they are.
  for (auto& ch : upper)
    if (ch >= u'a' && ch <= u'z') ch = static_cast<char16_t>(ch - u'a' + u'A');
  ASSERT_EQ(Ok, GdipCreateFontFamilyFromName(upper.c_str(), nullptr, &family));
  GdipDeleteFontFamily(family);
  // A generic fontconfig alias is accepted as well as the name of an installed family.
  ASSERT_EQ(Ok, GdipCreateFontFamilyFromName(u"sans-serif", nullptr, &family));
  GdipDeleteFontFamily(family);
  std::uint16_t em = 0, ascent = 0, descent = 0;
  GdipGetEmHeight(sans, FontStyleRegular, &em);
  GdipGetCellAscent(sans, FontStyleRegular, &ascent);
  GdipGetCellDescent(sans, FontStyleRegular, &descent);
  EXPECT_GT(em, 0);
  EXPECT_GT(ascent, descent);
  GpFont* font = nullptr;
  // A font needs a size above zero, and UnitDisplay is refused as its unit even when the size is
  // valid.
  EXPECT_EQ(InvalidParameter, GdipCreateFont(sans, 0, FontStyleRegular, UnitPixel, &font));
  EXPECT_EQ(InvalidParameter, GdipCreateFont(sans, 10, FontStyleRegular, UnitDisplay, &font));
  GdipDeleteFontFamily(sans);
}

struct TextFixture : testing::Test {
  GpFontFamily* family = nullptr;
  GpFont* font = nullptr;
  void SetUp() override {
    ASSERT_EQ(Ok, GdipGetGenericFontFamilySansSerif(&family));
    ASSERT_EQ(Ok, GdipCreateFont(family, 20, FontStyleRegular, UnitPixel, &font));
  }
  void TearDown() override {
    GdipDeleteFont(font);
    GdipDeleteFontFamily(family);
  }
  // Measures with whatever the font member holds at the time, so a test can change fonts by
  // swapping that member. The length -1 means the text ends at its null character, and a zero
  // width or height in rect sets no limit in that direction.
  GpRectF Measure(GpGraphics* g, const char16_t* text, GpRectF rect, GpStringFormat* format, int* lines = nullptr) {
    GpRectF box{};
    std::int32_t fitted = 0, filled = 0;
    EXPECT_EQ(Ok, GdipMeasureString(g, text, -1, font, &rect, format, &box, &fitted, &filled));
    if (lines) *lines = filled;
    return box;
  }
};

TEST_F(TextFixture, DrawStringPaintsInsideItsLayoutRectangle) {
  Canvas c(120, 60, 0xFFFFFFFFu);
  GpSolidFill* black = nullptr;
  GdipCreateSolidFill(0xFF000000u, &black);
  GpRectF rect{0, 0, 120, 14};  // shorter than the text: clipped
  ASSERT_EQ(Ok, GdipDrawString(c.g, u"Hello", -1, font, &rect, nullptr, black));
  EXPECT_GT(c.CountNot(0xFFFFFFFFu, 0, 0, 120, 14), 10);
  EXPECT_EQ(0, c.CountNot(0xFFFFFFFFu, 0, 14, 120, 60));
  GdipDeleteBrush(black);
}

TEST_F(TextFixture, MeasureStringFollowsTextFormatAndAlignment) {
  Canvas c(10, 10, 0);
  GpRectF open{0, 0, 0, 0};
  GpRectF shortBox = Measure(c.g, u"Hello", open, nullptr);
  GpRectF longBox = Measure(c.g, u"Hello world", open, nullptr);
  // The installed sans-serif font decides the real widths, so the bounds are loose and fit a 20
  // pixel font in general.
  EXPECT_GT(shortBox.Width, 20.0f);
  EXPECT_GT(longBox.Width, shortBox.Width);
  EXPECT_GT(shortBox.Height, 15.0f);
  EXPECT_LT(shortBox.Height, 40.0f);

  int lines = 0;
  GpRectF narrow{0, 0, 60, 200};
  Measure(c.g, u"aaa bbb ccc ddd", narrow, nullptr, &lines);
  EXPECT_GT(lines, 1);
  GpStringFormat* noWrap = nullptr;
  GdipCreateStringFormat(StringFormatFlagsNoWrap, 0, &noWrap);
  // Same text and same rectangle as before, so the single line can only come from the format flag.
  Measure(c.g, u"aaa bbb ccc ddd", narrow, noWrap, &lines);
  EXPECT_EQ(1, lines);

  GpStringFormat* centred = nullptr;
  GdipCreateStringFormat(0, 0, &centred);
  GdipSetStringFormatAlign(centred, StringAlignmentCenter);
  GdipSetStringFormatLineAlign(centred, StringAlignmentCenter);
  GpRectF wide{0, 0, 400, 100};
  GpRectF box = Measure(c.g, u"Hello", wide, centred);
  // The returned box is placed within the layout rectangle, so its middle should be at 400 / 2 =
  // 200 across and 100 / 2 = 50 down.
  EXPECT_NEAR(box.X + box.Width / 2, 200.0f, 2.0f);
  EXPECT_NEAR(box.Y + box.Height / 2, 50.0f, 2.0f);
  // The typographic format has no padding.
  GpStringFormat* typographic = nullptr;
  GdipStringFormatGetGenericTypographic(&typographic);
  EXPECT_LT(Measure(c.g, u"Hello", open, typographic).Width, shortBox.Width);
  GdipDeleteStringFormat(typographic);
  GdipDeleteStringFormat(centred);
  GdipDeleteStringFormat(noWrap);
}

// A box handed back by MeasureString (a float, often a hair under the line
// it measured) lays the text out on that one line again: a label sized to
// its text shows all of it, whatever the size.
TEST_F(TextFixture, TextLaidOutInTheBoxItMeasuredStaysOnOneLine) {
  Canvas c(10, 10, 0);
  std::string wrapped;
  for (const char16_t* text : {u"Second line", u"My Slideshows"}) {
    // The uneven step gives mostly fractional sizes, 152 of them from 8 to 63.87, where rounding
    // of the measured width is most likely to matter.
    for (double size = 8; size < 64; size += 0.37) {
      GpFont* sized = nullptr;
      ASSERT_EQ(Ok, GdipCreateFont(family, REAL(size), FontStyleBold, UnitPixel, &sized));
      // Measure reads the fixture's font, so the sized one takes its place for both calls. It must
      // be swapped back before the delete, or TearDown would release the wrong font.
      std::swap(font, sized);
      const GpRectF box = Measure(c.g, text, GpRectF{0, 0, 0, 0}, nullptr);
      int lines = 0;
      Measure(c.g, text, GpRectF{0, 0, box.Width, box.Height}, nullptr, &lines);
      std::swap(font, sized);
      GdipDeleteFont(sized);
      // Failing sizes are collected, so one run reports them all. The size is rounded to two
      // decimals and cut to five characters: 8.37 prints as 8.370.
      if (lines != 1) wrapped += " " + std::to_string(int(size * 100 + 0.5) / 100.0).substr(0, 5);
    }
  }
  EXPECT_TRUE(wrapped.empty()) << "wrapped at sizes" << wrapped;
}

TEST_F(TextFixture, AddPathStringMakesOutlinesAtTheEmSize) {
  GpPath* small = nullptr;
  GpPath* large = nullptr;
  GdipCreatePath(FillModeAlternate, &small);
  GdipCreatePath(FillModeAlternate, &large);
  GpRectF at{10, 10, 0, 0};
  ASSERT_EQ(Ok, GdipAddPathString(small, u"Hi", -1, family, FontStyleRegular, 10, &at, nullptr));
  ASSERT_EQ(Ok, GdipAddPathString(large, u"Hi", -1, family, FontStyleBold, 40, &at, nullptr));
  std::int32_t n = 0;
  GdipGetPointCount(small, &n);
  EXPECT_GT(n, 4);
  GpRectF a{}, b{};
  GdipGetPathWorldBounds(small, &a, nullptr, nullptr);
  GdipGetPathWorldBounds(large, &b, nullptr, nullptr);
  EXPECT_GE(a.X, 10.0f);
  // Em sizes 40 and 10 give a height ratio of about 4. The tolerance allows for the large text
  // being bold and the small one regular.
  EXPECT_NEAR(b.Height / a.Height, 4.0f, 0.6f);
  EXPECT_EQ(InvalidParameter, GdipAddPathString(small, u"Hi", -1, family, 0, 0, &at, nullptr));
  // The outline fills like any path.
  Canvas c(80, 60, 0xFFFFFFFFu);
  GpSolidFill* black = nullptr;
  GdipCreateSolidFill(0xFF000000u, &black);
  ASSERT_EQ(Ok, GdipFillPath(c.g, black, large));
  EXPECT_GT(c.CountNot(0xFFFFFFFFu, 0, 0, 80, 60), 50);
  GdipDeleteBrush(black);
  GdipDeletePath(small);
  GdipDeletePath(large);
}

}  // namespace
