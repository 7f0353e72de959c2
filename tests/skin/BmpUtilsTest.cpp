// Bitmap utilities: nine-slice drawing on a nine-colour fixture, regions
// from key-coloured and alpha bitmaps and their rescaling, grey images,
// pixel copies that stay inside their bitmaps, the GDI+ conversion and the
// image-file loaders.
#include "skin/BmpUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "skin/GPGraphics.h"
#include "gdiplus/ImagingFixtures.h"

using namespace imaging;

namespace {

// ---- Fixtures ---------------------------------------------------------------------------------

constexpr COLORREF kBackground = RGB(1, 2, 3);
// CellColour has a fixed blue of 90, so no cell can equal this key or kBackground, and a probe
// can't mistake one for another.
constexpr COLORREF kKey = RGB(255, 0, 255);

// Cell i of the 3 x 3 grid (row-major): a colour of its own.
COLORREF CellColour(int i) { return RGB(static_cast<BYTE>(20 + i * 25), static_cast<BYTE>(200 - i * 20), 90); }

// Writes straight into the row memory in DIB byte order: blue, green, red, then alpha at 32 bits.
// Formats other than pf32bit are treated as 3 bytes per pixel and drop the alpha argument. There
// is no bounds check, so x and y must lie inside the bitmap.
void PutPixel(TBitmap& b, int x, int y, COLORREF c, Byte alpha = 255) {
  Byte* p = static_cast<Byte*>(b.ScanLine(y)) + x * (b.PixelFormat() == pf32bit ? 4 : 3);
  p[0] = GetBValue(c);
  p[1] = GetGValue(c);
  p[2] = GetRValue(c);
  if (b.PixelFormat() == pf32bit) p[3] = alpha;
}

// Returns colour alone. A comparison through it says nothing about alpha, which needs AlphaAt.
COLORREF PixelAt(TBitmap& b, int x, int y) {
  const Byte* p = static_cast<const Byte*>(b.ScanLine(y)) + x * (b.PixelFormat() == pf32bit ? 4 : 3);
  return RGB(p[2], p[1], p[0]);
}

// Steps 4 bytes per pixel whatever the format, so the bitmap must be pf32bit.
Byte AlphaAt(TBitmap& b, int x, int y) { return static_cast<const Byte*>(b.ScanLine(y))[x * 4 + 3]; }

// Writes each pixel through PutPixel, so the starting contents are known. At 24 bits the alpha
// argument has no effect.
std::unique_ptr<TBitmap> NewBitmap(TPixelFormat format, int w, int h, COLORREF fill, Byte alpha = 255) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(format);
  b->SetSize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) PutPixel(*b, x, y, fill, alpha);
  return b;
}

// 30 x 30: nine 10 x 10 cells of their own colours.
std::unique_ptr<TBitmap> NineColours(TPixelFormat format = pf24bit) {
  auto b = NewBitmap(format, 30, 30, 0);
  // The cell index is row * 3 + column: pixel (25, 15) gives 1 * 3 + 2 = 5.
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) PutPixel(*b, x, y, CellColour((y / 10) * 3 + x / 10));
  return b;
}

// The fields run left, right, top, bottom. With these margins the slice borders of a 30 x 30
// source fall exactly on the cell borders of NineColours, so the colour of a drawn pixel tells
// which piece it came from.
constexpr TSliceMargins kTen{10, 10, 10, 10};

// The destination: 110 x 70, the drawing rectangle at (5, 5) sized w x h.
struct SliceTarget {
  std::unique_ptr<TBitmap> bitmap;
  TRect rect;
  // A 100 x 40 rectangle covers bitmap x 5..104 and y 5..44, which leaves a strip of kBackground
  // on all four sides to show drawing that strays.
  SliceTarget(int w, int h) : bitmap(NewBitmap(pf32bit, 110, 70, kBackground)), rect(Bounds(5, 5, w, h)) {}
  HDC dc() { return bitmap->Canvas()->Handle(); }
  // Relative to the drawing rectangle.
  COLORREF At(int x, int y) { return PixelAt(*bitmap, rect.Left + x, rect.Top + y); }
};

// ---- Nine-slice drawing --------------------------------------------------------------------------

struct Probe {
  // Relative to the drawing rectangle, not to the bitmap; SliceTarget::At adds the offset of 5.
  int x, y;
  int cell;  // -1: background
};

struct SliceCase {
  const char* name;
  TSlicePart part;
  std::vector<Probe> probes;
};

class NineSlice : public testing::TestWithParam<SliceCase> {};

// Draws one part with 10-pixel margins on both sides and compares the probes with the source
// cells. A probe of cell -1 demands that the background shows through, which is how a part is held
// to its own pieces.
TEST_P(NineSlice, EachPartDrawsItsPiecesInTheirBoxes) {
  const SliceCase& c = GetParam();
  auto source = NineColours();
  SliceTarget target(100, 40);
  ASSERT_TRUE(DrawSlicedBitmap(target.dc(), target.rect, source->Handle(), Rect(0, 0, 30, 30), kTen, kTen,
                               stOpaque, clNone, c.part));
  for (const Probe& p : c.probes)
    EXPECT_EQ(p.cell < 0 ? kBackground : CellColour(p.cell), target.At(p.x, p.y))
        << "probe (" << p.x << ", " << p.y << ")";
  // Nothing outside the rectangle.
  EXPECT_EQ(kBackground, PixelAt(*target.bitmap, 4, 4));
  EXPECT_EQ(kBackground, PixelAt(*target.bitmap, 105, 45));
}

// Pieces outside the chosen part give up their room in the direction the part spans. spCenter
// fills the whole 100 x 40, so (0, 0) and (99, 39) both show cell 4. spMiddleColumn takes the full
// width but keeps rows of 10, 20 and 10, so (0, 0) is cell 1 and (99, 39) is cell 7. The outer
// columns and rows stay 10 pixels thick: spLeftColumn leaves (10, 20) as background.
INSTANTIATE_TEST_SUITE_P(
    Parts, NineSlice,
    testing::Values(
        // Corners stay 10 x 10, edges stretch, the centre becomes 80 x 20.
        SliceCase{"all", spAll, {{0, 0, 0}, {9, 9, 0}, {10, 0, 1}, {89, 9, 1}, {90, 0, 2}, {0, 10, 3},
                                 {10, 10, 4}, {89, 29, 4}, {99, 20, 5}, {0, 39, 6}, {50, 39, 7}, {99, 39, 8}}},
        SliceCase{"frame", spFrame, {{0, 0, 0}, {50, 0, 1}, {50, 20, -1}, {99, 39, 8}}},
        SliceCase{"centre", spCenter, {{0, 0, 4}, {99, 39, 4}}},
        SliceCase{"leftColumn", spLeftColumn, {{5, 0, 0}, {5, 20, 3}, {5, 39, 6}, {10, 20, -1}}},
        SliceCase{"middleColumn", spMiddleColumn, {{0, 0, 1}, {0, 20, 4}, {99, 20, 4}, {99, 39, 7}}},
        SliceCase{"rightColumn", spRightColumn, {{95, 0, 2}, {95, 20, 5}, {89, 20, -1}}},
        SliceCase{"topRow", spTopRow, {{5, 5, 0}, {50, 5, 1}, {95, 5, 2}, {50, 20, -1}}},
        SliceCase{"middleRow", spMiddleRow, {{0, 0, 3}, {50, 0, 4}, {99, 39, 5}}},
        SliceCase{"bottomRow", spBottomRow, {{0, 35, 6}, {50, 35, 7}, {99, 35, 8}, {50, 20, -1}}}),
    [](const testing::TestParamInfo<SliceCase>& info) { return std::string(info.param.name); });

TEST(NineSliceDrawing, NarrowDestinationShrinksTheMarginsWithoutAGap) {
  // 12 wide with margins of 10 and 10: k = 0.4, both margins become 6.
  auto source = NineColours();
  SliceTarget target(12, 30);
  ASSERT_TRUE(DrawSlicedBitmap(target.dc(), target.rect, source->Handle(), Rect(0, 0, 30, 30), kTen, kTen,
                               stOpaque, clNone, spAll));
  // One y from each row of cells. The height of 30 equals the source's, so only the widths shrink
  // and y / 10 still gives the row.
  for (int y : {0, 15, 29}) {
    const int row = y / 10;
    // Columns 0..5 belong to the left piece and 6..11 to the right one. Probing 5 and 6 checks
    // that they meet with neither a gap nor a leftover of the middle piece.
    EXPECT_EQ(CellColour(row * 3), target.At(5, y));
    EXPECT_EQ(CellColour(row * 3 + 2), target.At(6, y));
  }
  // The first column right of the 12-pixel rectangle, in bitmap coordinates.
  EXPECT_EQ(kBackground, PixelAt(*target.bitmap, 5 + 12, 20));
}

TEST(NineSliceDrawing, ABitmapDrawnOnThroughItsCanvasCanStillBeSliced) {
  // The canvas keeps the bitmap selected into its DC; asking for the handle
  // must free it so that another DC can select it.
  auto source = NineColours();
  // The colour read is thrown away; the call is made so that the canvas has its DC in use before
  // Handle() is asked for.
  source->Canvas()->Pixels(0, 0);
  SliceTarget target(30, 30);
  ASSERT_TRUE(DrawSlicedBitmap(target.dc(), target.rect, source->Handle(), Rect(0, 0, 30, 30), kTen, kTen,
                               stOpaque, clNone, spAll));
  // Source and destination are both 30 x 30, so pixels map one to one and (15, 15) is the middle
  // of cell 4.
  EXPECT_EQ(CellColour(4), target.At(15, 15));
}

TEST(NineSliceDrawing, ZeroSourceMarginsStretchTheWholeSource) {
  auto source = NineColours();
  SliceTarget target(60, 60);
  ASSERT_TRUE(DrawSlicedBitmap(target.dc(), target.rect, source->Handle(), Rect(0, 0, 30, 30), TSliceMargins{},
                               kTen, stOpaque, clNone, spAll));
  // The 30 x 30 source doubles as a single piece, so each cell covers 20 x 20: cell 0 ends at (19,
  // 19) and cell 4 starts at (20, 20). The destination margins of 10 leave no trace; had they been
  // used, the cell borders would lie elsewhere.
  EXPECT_EQ(CellColour(0), target.At(19, 19));
  EXPECT_EQ(CellColour(4), target.At(20, 20));
  EXPECT_EQ(CellColour(8), target.At(59, 59));
}

TEST(NineSliceDrawing, PiecesOfZeroSizeAreSkipped) {
  // No top or bottom margins: the corners and the top and bottom edges have
  // no height and draw nothing; the rest still succeeds.
  auto source = NineColours();
  SliceTarget target(100, 40);
  // Left and right margins of 10, top and bottom of 0.
  const TSliceMargins sides{10, 10, 0, 0};
  ASSERT_TRUE(DrawSlicedBitmap(target.dc(), target.rect, source->Handle(), Rect(0, 0, 30, 30), sides, sides,
                               stOpaque, clNone, spAll));
  EXPECT_EQ(CellColour(0), target.At(0, 0));
  // With no bottom edge, the middle row of pieces spans the full source height. Row 39 of 40 reads
  // source row 39 * 30 / 40 = 29, which lies in the bottom cells, so the colour is that of cell 7
  // and not of cell 4.
  EXPECT_EQ(CellColour(7), target.At(50, 39));
  EXPECT_EQ(CellColour(8), target.At(99, 39));
}

TEST(NineSliceDrawing, ColourKeyAndAlphaLeaveTheTransparentCentre) {
  auto keyed = NineColours();
  auto alpha = NineColours(pf32bit);
  for (int y = 10; y < 20; ++y)
    for (int x = 10; x < 20; ++x) {
      // The same hole made in two ways: by the key colour here, and by alpha 0 below. The alpha
      // bitmap keeps the colour of cell 4 in its hole, so a drawing that ignored alpha would show
      // that colour instead of the background.
      PutPixel(*keyed, x, y, kKey);
      PutPixel(*alpha, x, y, CellColour(4), 0);
    }
  struct Mode {
    TBitmap* source;
    TSliceTransparency transparency;
  };
  // A fresh target for each mode, so the second drawing doesn't land on the first. The number
  // printed on failure is the transparency mode.
  for (Mode m : {Mode{keyed.get(), stColorKey}, Mode{alpha.get(), stAlpha}}) {
    SliceTarget target(100, 40);
    ASSERT_TRUE(DrawSlicedBitmap(target.dc(), target.rect, m.source->Handle(), Rect(0, 0, 30, 30), kTen, kTen,
                                 m.transparency, static_cast<TColor>(kKey), spAll));
    // The hole stretches with the centre piece to 80 x 20, and (50, 20) lies inside it. The corner
    // and the bottom edge, probed next, must still be drawn.
    EXPECT_EQ(kBackground, target.At(50, 20)) << int(m.transparency);
    EXPECT_EQ(CellColour(0), target.At(0, 0)) << int(m.transparency);
    EXPECT_EQ(CellColour(7), target.At(50, 39)) << int(m.transparency);
  }
}

TEST(NineSliceDrawing, ClipRectLimitsTheDrawing) {
  auto source = NineColours();
  SliceTarget target(100, 40);
  const TRect clip(0, 0, 55, 50);  // destination coordinates
  ASSERT_TRUE(DrawSlicedBitmap(target.dc(), target.rect, source->Handle(), Rect(0, 0, 30, 30), kTen, kTen,
                               stOpaque, clNone, spAll, &clip));
  // The clip's right edge of 55 is exclusive and counted from the bitmap's corner. Relative x 49
  // is bitmap x 54, the last column inside; relative x 50 is the first one outside.
  EXPECT_EQ(CellColour(4), target.At(49, 20));
  EXPECT_EQ(kBackground, target.At(50, 20));
}

// Alpha pieces are worked out only where the destination's clip lets them
// show: there the pixels are those of a drawing without a clip (the same
// source pixel for each, the same blend with what was under it), elsewhere
// the destination keeps its own. The source's colour and alpha and the
// destination differ at every pixel, so a piece stretched from the wrong
// place or blended onto the wrong pixel shows.
TEST(NineSliceDrawing, AlphaPiecesUnderAClipDrawWhatAWholeDrawingDrawsThere) {
  auto source = NewBitmap(pf32bit, 30, 30, 0);
  // Colour and alpha both vary with x and y. The alpha bytes run from clear to nearly opaque, so
  // the destination shows through to a different degree from pixel to pixel.
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x)
      PutPixel(*source, x, y, RGB(x * 8, y * 8, (x * y) % 256), static_cast<Byte>((x * 37 + y * 11) % 256));
  auto background = [](int x, int y) { return RGB((x * 3) % 256, (y * 5) % 256, (x + y) % 256); };
  // Builds a new target with the patterned background for each drawing. The rectangle is 100 x 55,
  // so the centre piece is 80 x 35 at bitmap (15, 15) and its 10 source rows stretch by 3.5, which
  // is not a whole number: a start rounded differently under a clip would pick other source rows.
  auto target = [&] {
    auto t = std::make_unique<SliceTarget>(100, 55);
    for (int y = 0; y < 70; ++y)
      for (int x = 0; x < 110; ++x) PutPixel(*t->bitmap, x, y, background(x, y));
    return t;
  };
  // The reference, drawn without a clip. The clipped drawings below are held to its pixels
  // wherever their clip lets them show.
  auto whole = target();
  ASSERT_TRUE(DrawSlicedBitmap(whole->dc(), whole->rect, source->Handle(), Rect(0, 0, 30, 30), kTen, kTen, stAlpha,
                               clNone, spAll));

  struct ClipCase {
    const char* name;
    std::vector<RECT> region;  // the destination's clip, bitmap pixels
    const TRect* clipRect;     // the call's own clip, relative to the bitmap
  };
  // The cases hold a pointer to this rectangle, so it has to live as long as they do.
  static const TRect kOwnClip(30, 0, 60, 70);
  // Together the clips cover a part of one piece, several pieces at once, a corner with pixels
  // beyond the rectangle, nothing of the drawing, two separate boxes, and a region combined with
  // the call's own clip. For the last, just x 30..59 and y 10..39 may change. A clip that hides
  // the whole drawing must still return true.
  const ClipCase cases[] = {
      {"inside the centre", {{40, 20, 52, 31}}, nullptr},
      {"across a corner and two edges", {{0, 0, 21, 19}}, nullptr},
      {"across the far corner", {{98, 50, 110, 70}}, nullptr},
      {"outside the rectangle", {{106, 62, 110, 70}}, nullptr},
      {"two parts", {{8, 8, 12, 62}, {90, 10, 104, 14}}, nullptr},
      {"region and the call's clip", {{20, 10, 80, 40}}, &kOwnClip},
  };
  for (const ClipCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto clipped = target();
    // CombineRgn needs an existing region as its destination, so the union starts from an empty
    // one. It copies what it combines, which is why each part can be deleted at once.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    for (const RECT& r : c.region) {
      HRGN part = CreateRectRgn(r.left, r.top, r.right, r.bottom);
      CombineRgn(region, region, part, RGN_OR);
      DeleteObject(part);
    }
    // The DC takes a copy of the region. The handle stays with the test, which uses it again for
    // PtInRegion and deletes it at the end of the case.
    SelectClipRgn(clipped->dc(), region);
    ASSERT_TRUE(DrawSlicedBitmap(clipped->dc(), clipped->rect, source->Handle(), Rect(0, 0, 30, 30), kTen, kTen,
                                 stAlpha, clNone, spAll, c.clipRect));
    SelectClipRgn(clipped->dc(), nullptr);
    // Counts the mismatches so that only the first five of a case are reported; a misplaced piece
    // could otherwise print thousands of the 7700 pixels.
    int differences = 0;
    for (int y = 0; y < 70; ++y)
      for (int x = 0; x < 110; ++x) {
        // A pixel may change when it lies in the region and, if the call had a clip of its own, in
        // that too. Right and bottom edges are exclusive in both tests.
        const bool shown = PtInRegion(region, x, y) &&
                           (!c.clipRect || (x >= c.clipRect->Left && x < c.clipRect->Right &&
                                            y >= c.clipRect->Top && y < c.clipRect->Bottom));
        const COLORREF expected = shown ? PixelAt(*whole->bitmap, x, y) : background(x, y);
        if (PixelAt(*clipped->bitmap, x, y) != expected && ++differences <= 5)
          ADD_FAILURE() << "pixel (" << x << ", " << y << ")" << (shown ? " inside" : " outside") << " the clip";
      }
    DeleteObject(region);
  }
}

TEST(NineSliceDrawing, EmptyDestinationOrUnknownModeFails) {
  auto source = NineColours();
  SliceTarget target(100, 40);
  // A width of 0 fails, and so does a transparency value beyond the known modes. The pixel check
  // afterwards makes sure that the failing calls left the corner unpainted.
  EXPECT_FALSE(DrawSlicedBitmap(target.dc(), Bounds(5, 5, 0, 40), source->Handle(), Rect(0, 0, 30, 30), kTen,
                                kTen, stOpaque, clNone, spAll));
  EXPECT_FALSE(DrawSlicedBitmap(target.dc(), target.rect, source->Handle(), Rect(0, 0, 30, 30), kTen, kTen,
                                static_cast<TSliceTransparency>(3), clNone, spAll));
  EXPECT_EQ(kBackground, target.At(0, 0));
}

TEST(NineSliceDrawing, TransparentStretchBltRejectsEmptySizes) {
  auto source = NineColours();
  SliceTarget target(10, 10);
  HDC src = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(src, source->Handle());
  // A destination width of 0 and a negative source width are both refused. The third call shows
  // that the same DCs work once the sizes are positive.
  EXPECT_FALSE(TransparentStretchBlt(target.dc(), 0, 0, 0, 10, src, 0, 0, 10, 10, kKey));
  EXPECT_FALSE(TransparentStretchBlt(target.dc(), 0, 0, 10, 10, src, 0, 0, -1, 10, kKey));
  EXPECT_TRUE(TransparentStretchBlt(target.dc(), 0, 0, 20, 20, src, 0, 0, 10, 10, kKey));
  // The call took bitmap coordinates, not those of the target's rectangle. Cell 0, 10 x 10, was
  // stretched to 20 x 20 from (0, 0), so (19, 19) is its last pixel.
  EXPECT_EQ(CellColour(0), PixelAt(*target.bitmap, 19, 19));
  // The source bitmap has to leave the DC before the DC is deleted; its handle still belongs to
  // the TBitmap.
  SelectObject(src, old);
  DeleteDC(src);
}

// ---- Regions ------------------------------------------------------------------------------------

TEST(BitmapRegion, AllKeyColouredLeavesOnlyTheExtraColumnAndRow) {
  auto b = NewBitmap(pf24bit, 4, 3, kKey);
  HRGN region = CreateRegionFromBitmap(b.get(), Rect(0, 0, 4, 3), static_cast<TColor>(kKey));
  ASSERT_NE(nullptr, region);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_FALSE(PtInRegion(region, x, y));
  // The region reaches one column and one row past the 4 x 3 rectangle even when no pixel is
  // opaque, so it isn't empty.
  EXPECT_TRUE(PtInRegion(region, 4, 0));
  EXPECT_TRUE(PtInRegion(region, 0, 3));
  RECT box;
  GetRgnBox(region, &box);
  // Right and bottom are exclusive: 5 and 4 take in the extra column 4 and the extra row 3.
  EXPECT_EQ(TRect(0, 0, 5, 4), TRect(box));
  DeleteObject(region);
}

TEST(BitmapRegion, RunsOfKeyOrAlphaZeroAreCutOut) {
  auto keyed = NewBitmap(pf24bit, 3, 1, kKey);
  PutPixel(*keyed, 2, 0, RGB(10, 10, 10));
  // Passing clNone as the colour switches the test from key to alpha. The visible pixel here has
  // the key colour with alpha 255, so it would be cut out if the colour still counted.
  auto alpha = NewBitmap(pf32bit, 3, 1, RGB(10, 10, 10), 0);
  PutPixel(*alpha, 2, 0, kKey, 255);
  struct Case {
    TBitmap* bitmap;
    TColor colour;
  };
  for (Case c : {Case{keyed.get(), static_cast<TColor>(kKey)}, Case{alpha.get(), clNone}}) {
    HRGN region = CreateRegionFromBitmap(c.bitmap, Rect(0, 0, 3, 1), c.colour);
    ASSERT_NE(nullptr, region);
    EXPECT_FALSE(PtInRegion(region, 0, 0));
    EXPECT_FALSE(PtInRegion(region, 1, 0));
    EXPECT_TRUE(PtInRegion(region, 2, 0));
    DeleteObject(region);
  }
}

TEST(BitmapRegion, RectangleBeyondTheBitmapReadsNothingOutside) {
  auto b = NewBitmap(pf24bit, 2, 2, RGB(10, 10, 10));
  // A 4 x 4 rectangle of which just one pixel lies in the 2 x 2 bitmap. Region coordinates start
  // at the rectangle's corner, not the bitmap's, so bitmap pixel (1, 1) appears as (0, 0);
  // positions without a pixel count as transparent.
  HRGN region = CreateRegionFromBitmap(b.get(), Rect(1, 1, 5, 5), static_cast<TColor>(kKey));
  ASSERT_NE(nullptr, region);
  EXPECT_TRUE(PtInRegion(region, 0, 0));   // bitmap pixel (1, 1)
  EXPECT_FALSE(PtInRegion(region, 1, 0));  // outside the bitmap
  EXPECT_FALSE(PtInRegion(region, 0, 1));
  DeleteObject(region);
}

TEST(BitmapRegion, NoRegionForUnsuitableBitmaps) {
  // It has a format but no size.
  TBitmap empty;
  empty.SetPixelFormat(pf24bit);
  auto mono = NewBitmap(pf24bit, 2, 2, 0);
  // Changing the format afterwards gives a bitmap with pixels, but at a depth the region code
  // refuses.
  mono->SetPixelFormat(pf1bit);
  EXPECT_EQ(nullptr, CreateRegionFromBitmap(nullptr, Rect(0, 0, 2, 2), clNone));
  EXPECT_EQ(nullptr, CreateRegionFromBitmap(&empty, Rect(0, 0, 2, 2), clNone));
  EXPECT_EQ(nullptr, CreateRegionFromBitmap(mono.get(), Rect(0, 0, 2, 2), clNone));
  EXPECT_EQ(nullptr, GetRegionDataFromBitmap(nullptr, Rect(0, 0, 2, 2), clNone));
  EXPECT_EQ(0u, GetRegionDataSize(nullptr));
}

TEST(BitmapRegion, RegionDataScalesThroughTheMargins) {
  // Opaque x 2..3 of a 10 x 1 strip.
  auto b = NewBitmap(pf24bit, 10, 1, kKey);
  PutPixel(*b, 2, 0, 0);
  PutPixel(*b, 3, 0, 0);
  RGNDATA* data = GetRegionDataFromBitmap(b.get(), Rect(0, 0, 10, 1), static_cast<TColor>(kKey));
  ASSERT_NE(nullptr, data);
  // A 32-byte header followed by one 16-byte RECT per rectangle.
  EXPECT_EQ(32u + 16u * data->rdh.nCount, GetRegionDataSize(data));
  // Without margins everything doubles: the run becomes (4, 0) - (8, 2).
  EXPECT_TRUE(ScaleRegionData(data, Rect(0, 0, 10, 1), TSliceMargins{}, TSliceMargins{}, 20, 2));
  const RECT* rects = reinterpret_cast<const RECT*>(data->Buffer);
  // Looks through the whole list, so the test doesn't depend on where the run's rectangle stands
  // in it.
  bool found = false;
  for (DWORD i = 0; i < data->rdh.nCount; ++i) found |= TRect(rects[i]) == TRect(4, 0, 8, 2);
  EXPECT_TRUE(found);
  // ExtCreateRegion copies the rectangles, so the data and the region are released separately, the
  // data through FreeRegionData.
  HRGN scaled = ExtCreateRegion(nullptr, GetRegionDataSize(data), data);
  EXPECT_FALSE(PtInRegion(scaled, 3, 0));
  EXPECT_TRUE(PtInRegion(scaled, 7, 1));
  EXPECT_FALSE(PtInRegion(scaled, 8, 0));
  DeleteObject(scaled);
  FreeRegionData(data);
}

TEST(BitmapRegion, MarginsKeepTheirSizeWhenScaling) {
  // Opaque only in the left margin (x 0..1) of a 10-wide strip with margins 2.
  auto b = NewBitmap(pf24bit, 10, 1, kKey);
  PutPixel(*b, 0, 0, 0);
  PutPixel(*b, 1, 0, 0);
  // One opaque pixel in the right margin as well. Margins move without growing, so source x 8..9
  // becomes 38..39 at a width of 40 and this pixel lands on 39.
  PutPixel(*b, 9, 0, 0);
  RGNDATA* data = GetRegionDataFromBitmap(b.get(), Rect(0, 0, 10, 1), static_cast<TColor>(kKey));
  ASSERT_NE(nullptr, data);
  const TSliceMargins m{2, 2, 0, 0};
  ScaleRegionData(data, Rect(0, 0, 10, 1), m, m, 40, 1);
  HRGN scaled = ExtCreateRegion(nullptr, GetRegionDataSize(data), data);
  EXPECT_TRUE(PtInRegion(scaled, 1, 0));
  // Stretched in proportion, the left run would reach x 7. It ends at 1 because the margin keeps
  // its 2 pixels; the clear centre of 6 pixels grows to fill x 2..37.
  EXPECT_FALSE(PtInRegion(scaled, 2, 0));
  EXPECT_FALSE(PtInRegion(scaled, 37, 0));
  EXPECT_TRUE(PtInRegion(scaled, 39, 0));
  DeleteObject(scaled);
  FreeRegionData(data);
}

// ---- Grey images and pixel copies ----------------------------------------------------------------

TEST(GreyImages, GrayscaleUsesTheWeightsAndSparesTheKeepColour) {
  auto b = NewBitmap(pf32bit, 2, 1, RGB(255, 0, 0), 33);
  PutPixel(*b, 1, 0, RGB(0, 0, 255), 44);
  GrayscaleBitmap(b.get(), clNone);
  // Red weighs 77 of 256: (77 * 255 + 128) >> 8 = 77. Blue weighs 29 and gives 29 in the same way.
  // The alpha bytes stay as they were.
  EXPECT_EQ(RGB(77, 77, 77), PixelAt(*b, 0, 0));
  EXPECT_EQ(RGB(29, 29, 29), PixelAt(*b, 1, 0));
  EXPECT_EQ(33, AlphaAt(*b, 0, 0));

  auto kept = NewBitmap(pf24bit, 2, 1, RGB(255, 0, 0));
  PutPixel(*kept, 1, 0, RGB(0, 0, 255));
  // clBlue is the colour of the second pixel, so that pixel keeps its colour while the red one
  // turns grey.
  GrayscaleBitmap(kept.get(), clBlue);
  EXPECT_EQ(RGB(77, 77, 77), PixelAt(*kept, 0, 0));
  EXPECT_EQ(RGB(0, 0, 255), PixelAt(*kept, 1, 0));
}

TEST(GreyImages, CreateGrayBitmapCopiesTheRectangle) {
  auto source = NineColours(pf32bit);
  auto grey32 = CreateGrayBitmap(source.get(), Rect(10, 10, 20, 20), 2);
  ASSERT_NE(nullptr, grey32);
  EXPECT_EQ(pf32bit, grey32->PixelFormat());
  EXPECT_EQ(10, grey32->Width());
  const COLORREF c = CellColour(4);
  // The weights add up to 256 and the 128 rounds. Cell 4 is RGB(120, 120, 90), so the sum is 29978
  // and the grey is 117.
  const Byte y = static_cast<Byte>((77 * GetRValue(c) + 150 * GetGValue(c) + 29 * GetBValue(c) + 128) >> 8);
  EXPECT_EQ(RGB(y, y, y), PixelAt(*grey32, 5, 5));

  // Other modes: 24-bit, the bottom-left (transparent) colour kept.
  auto grey24 = CreateGrayBitmap(source.get(), Rect(5, 5, 15, 15), 0);
  ASSERT_NE(nullptr, grey24);
  EXPECT_EQ(pf24bit, grey24->PixelFormat());
  // The rectangle starts at (5, 5), so its bottom-left pixel is source (5, 14), in cell 3. That
  // colour survives, while (0, 0), from cell 0, must have changed.
  EXPECT_EQ(CellColour(3), PixelAt(*grey24, 0, 9));
  EXPECT_NE(CellColour(0), PixelAt(*grey24, 0, 0));
  EXPECT_EQ(nullptr, CreateGrayBitmap(nullptr, Rect(0, 0, 1, 1), 2));
}

TEST(PixelCopies, StayInsideBothBitmaps) {
  auto source = NineColours(pf32bit);
  auto dest = NewBitmap(pf32bit, 8, 8, kBackground);
  // Source row -3 maps to destination row 2, so source row 0 arrives at row 5. Cutting off the
  // missing rows must not pull the picture up, which the untouched pixel (5, 4) shows. On the
  // right the 8-pixel destination ends the copy after source column 27.
  CopyBitmapRect32(source.get(), dest.get(), Rect(25, -3, 40, 12), 5, 2);
  EXPECT_EQ(CellColour(2), PixelAt(*dest, 5, 5));  // source (25, 0)
  EXPECT_EQ(kBackground, PixelAt(*dest, 5, 4));
  EXPECT_EQ(kBackground, PixelAt(*dest, 4, 5));

  // Cut to x 0..1 and y 0..1, since right and bottom are exclusive; (2, 2) therefore keeps 255.
  SetBitmapAlphaRect(dest.get(), Rect(-5, -5, 2, 2), 7);
  EXPECT_EQ(7, AlphaAt(*dest, 1, 1));
  EXPECT_EQ(255, AlphaAt(*dest, 2, 2));
  SetBitmapAlpha(dest.get(), 9);
  EXPECT_EQ(9, AlphaAt(*dest, 7, 7));

  TBitmap part;
  // The result has the full size asked for, 20 x 20, though the source fills just its first 10
  // columns and rows. Pixel (9, 9) is source (29, 29), and what lies beyond is black.
  EXPECT_TRUE(CopyBitmapRect(source.get(), Rect(20, 20, 40, 40), &part));
  EXPECT_EQ(pf32bit, part.PixelFormat());
  EXPECT_EQ(20, part.Width());
  EXPECT_EQ(CellColour(8), PixelAt(part, 9, 9));
  EXPECT_EQ(RGB(0, 0, 0), PixelAt(part, 10, 10));  // beyond the source
  // A bitmap with neither format nor size set is refused as a source.
  TBitmap device;
  EXPECT_FALSE(CopyBitmapRect(&device, Rect(0, 0, 1, 1), &part));

  auto copy = NewBitmap(pf32bit, 30, 30, 0);
  // The destination comes first here, while CopyBitmapRect32 takes the source first.
  CopyBitmapPixels(copy.get(), source.get());
  EXPECT_EQ(CellColour(5), PixelAt(*copy, 25, 15));
}

// ---- GDI+ conversion ---------------------------------------------------------------------------

struct DibCase {
  int bits;
  int bottomUp;  // an int: no padding for the parameter printer to read
};

class HBitmapConversion : public testing::TestWithParam<DibCase> {};

TEST_P(HBitmapConversion, ThirtyTwoBitSectionsComeOutUpright) {
  const DibCase& c = GetParam();
  BITMAPINFO info{};
  info.bmiHeader.biWidth = 2;
  // A positive height stores the bottom row first in memory, a negative one the top row first.
  info.bmiHeader.biHeight = c.bottomUp ? 2 : -2;
  info.bmiHeader.biBitCount = static_cast<WORD>(c.bits);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(nullptr, bitmap);
  if (c.bits == 32) {
    auto* px = static_cast<Cardinal*>(bits);
    // Half-transparent red above opaque blue. Red 255 is larger than its alpha of 128, so the
    // exact value expected below also shows that the conversion doesn't rescale the colour by
    // alpha.
    const Cardinal top = 0x80FF0000, bottom = 0xFF0000FF;
    for (int i = 0; i < 2; ++i) {
      // px[i] is the first row in memory and px[2 + i] the second. Swapping the colours by row
      // order makes the same picture either way, so one pair of expectations serves both.
      px[i] = c.bottomUp ? bottom : top;
      px[2 + i] = c.bottomUp ? top : bottom;
    }
  }
  std::unique_ptr<TGPBitmap> image;
  const bool ok = HBitmapToGPBitmap(bitmap, image);
  // Deleted before the image is read, so the image must hold pixels of its own.
  DeleteObject(bitmap);
  // A 24-bit section is expected to be refused.
  if (c.bits != 32) {
    EXPECT_FALSE(ok);
    return;
  }
  ASSERT_TRUE(ok);
  EXPECT_EQ(0x80FF0000u, PixelOf(image->Native(), 1, 0));
  EXPECT_EQ(0xFF0000FFu, PixelOf(image->Native(), 0, 1));
}

INSTANTIATE_TEST_SUITE_P(Sections, HBitmapConversion,
                         testing::Values(DibCase{32, 0}, DibCase{32, 1}, DibCase{24, 0}),
                         [](const testing::TestParamInfo<DibCase>& i) {
                           // Gives names such as Bits32BottomUp, made of letters and digits
                           // because a gtest parameter name may not contain spaces or dashes.
                           return "Bits" + std::to_string(i.param.bits) + (i.param.bottomUp ? "BottomUp" : "TopDown");
                         });

// ---- Drawing greyed ------------------------------------------------------------------------------

TEST(DrawGraphicOnCanvas, GPGraphicIsDrawnGreyOtherGraphicsInColour) {
  TGPGraphic picture;
  picture.SetImage(TGPBitmap::FromNativeImage(MakeBitmap(4, 4, [](int, int) { return 0xFFFF0000u; }), true));
  auto target = NewBitmap(pf32bit, 8, 4, RGB(255, 255, 255));
  DrawGraphicOnCanvas(target->Canvas(), &picture, Rect(0, 0, 4, 4));
  const COLORREF grey = PixelAt(*target, 2, 2);
  // Pure red turns into about 0.299 * 255 = 76. The tolerance of 2 leaves room for rounding, but
  // the three channels must be equal.
  EXPECT_NEAR(76, GetRValue(grey), 2);
  EXPECT_EQ(GetRValue(grey), GetGValue(grey));
  EXPECT_EQ(GetRValue(grey), GetBValue(grey));
  EXPECT_EQ(RGB(255, 255, 255), PixelAt(*target, 6, 2));

  auto plain = NewBitmap(pf24bit, 2, 2, RGB(0, 0, 255));
  // The 2 x 2 bitmap stretches over the right half, which was still white, and stays blue because
  // it is not a TGPGraphic.
  DrawGraphicOnCanvas(target->Canvas(), plain.get(), Rect(4, 0, 8, 4));
  EXPECT_EQ(RGB(0, 0, 255), PixelAt(*target, 6, 2));

  // On a GDI+ canvas, through its graphics.
  std::unique_ptr<TGPBitmap> surface = TGPBitmap::CreateWithFormat(4, 4);
  // The graphics draws on the surface and the canvas on the graphics. Declared in this order, they
  // are destroyed canvas first, so none outlives what it draws on.
  TGPGraphics graphics(surface.get());
  TGPCanvas canvas(&graphics);
  DrawGraphicOnCanvas(&canvas, &picture, Rect(0, 0, 4, 4));
  const ARGB drawn = PixelOf(surface->Native(), 2, 2);
  EXPECT_NEAR(76, Channel(drawn, 16), 2);
  EXPECT_EQ(Channel(drawn, 16), Channel(drawn, 0));
}

// ---- Loaders ---------------------------------------------------------------------------------------

TEST(ImageLoaders, PngBecomesABitmapOfTheRightDepth) {
  GpBitmap* withAlpha = MakeBitmap(3, 2, [](int x, int) { return x == 0 ? 0x00000000u : 0xFF00FF00u; });
  GpBitmap* opaque = MakeBitmap(3, 2, [](int, int) { return 0xFF0000FFu; }, PixelFormat24bppRGB);
  const UnicodeString alphaPath = TempPath("bmputils-alpha.png"), opaquePath = TempPath("bmputils-opaque.png");
  WriteBytes(alphaPath, Encode(withAlpha, EncoderClsidPNG));
  WriteBytes(opaquePath, Encode(opaque, EncoderClsidPNG));
  // The files are written by now, so the native images can go before the loaders run.
  GdipDisposeImage(withAlpha);
  GdipDisposeImage(opaque);

  std::unique_ptr<TGraphic> a = LoadPngFile(alphaPath);
  auto* ab = dynamic_cast<TBitmap*>(a.get());
  ASSERT_NE(nullptr, ab);
  EXPECT_EQ(pf32bit, ab->PixelFormat());
  EXPECT_EQ(3, ab->Width());
  // The clear column keeps its alpha of 0 in the 32-bit result; the opaque picture below comes
  // back without an alpha channel.
  EXPECT_EQ(0, AlphaAt(*ab, 0, 0));
  EXPECT_EQ(RGB(0, 255, 0), PixelAt(*ab, 2, 1));

  std::unique_ptr<TGraphic> o = LoadPngFile(opaquePath);
  auto* ob = dynamic_cast<TBitmap*>(o.get());
  ASSERT_NE(nullptr, ob);
  EXPECT_EQ(pf24bit, ob->PixelFormat());
  EXPECT_EQ(RGB(0, 0, 255), PixelAt(*ob, 1, 1));

  // A missing PNG gives a null pointer, whereas LoadBmpFile throws for a missing file.
  EXPECT_EQ(nullptr, LoadPngFile(TempPath("missing.png")));
}

TEST(ImageLoaders, BmpAndGraphicFiles) {
  GpBitmap* image = MakeBitmap(5, 3, [](int x, int) { return x < 2 ? 0xFFFF0000u : 0xFF0000FFu; });
  const UnicodeString bmpPath = TempPath("bmputils.bmp"), pngPath = TempPath("bmputils-graphic.png");
  WriteBytes(bmpPath, Encode(image, EncoderClsidBMP));
  WriteBytes(pngPath, Encode(image, EncoderClsidPNG));
  GdipDisposeImage(image);

  std::unique_ptr<TBitmap> bmp = LoadBmpFile(bmpPath);
  EXPECT_EQ(pf24bit, bmp->PixelFormat());
  EXPECT_EQ(5, bmp->Width());
  // The last red column in the bottom row, so a picture loaded shifted sideways would show blue
  // here.
  EXPECT_EQ(RGB(255, 0, 0), PixelAt(*bmp, 1, 2));
  EXPECT_THROW(LoadBmpFile(TempPath("missing.bmp")), Exception);

  std::unique_ptr<TGPGraphic> graphic = LoadGraphicFile(pngPath);
  ASSERT_NE(nullptr, graphic);
  EXPECT_TRUE(graphic->LoadAsBitmap());
  EXPECT_EQ(5, graphic->Width());
  EXPECT_EQ(3, graphic->Height());
  EXPECT_NE(nullptr, dynamic_cast<TGPBitmap*>(graphic->GetImage()));

  const UnicodeString junk = TempPath("bmputils-junk.png");
  // Four bytes that form no image. The file exists and can be read, yet the result is null, just
  // as for a missing file.
  WriteBytes(junk, Bytes{1, 2, 3, 4});
  EXPECT_EQ(nullptr, LoadGraphicFile(junk));
  EXPECT_EQ(nullptr, LoadGraphicFile(TempPath("missing.png")));
}

}  // namespace
