// Regions: combining, shapes, region data, and the handle table's checks.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gdi/GdiFixtures.h"

using namespace gditest;

namespace {

// Asks for the size with a null buffer first, then fetches the data into a buffer of exactly that
// size. The header is read before the check for no rectangles, so even an empty region has to
// report room for a header.
std::vector<RECT> Rects(HRGN r) {
  DWORD size = GetRegionData(r, 0, nullptr);
  std::vector<unsigned char> buf(size);
  auto* data = reinterpret_cast<RGNDATA*>(buf.data());
  EXPECT_EQ(size, GetRegionData(r, size, data));
  std::vector<RECT> out(data->rdh.nCount);
  // Buffer is declared as a char array, so the rectangles are copied out as bytes. An empty vector
  // may have a null data pointer, which memcpy must not be given.
  if (!out.empty()) std::memcpy(out.data(), data->Buffer, out.size() * sizeof(RECT));
  return out;
}

// The plain sum is the true area only because a region's rectangles never overlap. An empty region
// gives 0.
long Area(HRGN r) {
  long a = 0;
  for (const RECT& rc : Rects(r)) a += static_cast<long>(rc.right - rc.left) * (rc.bottom - rc.top);
  return a;
}

struct CombineCase {
  const char* name;
  RECT b;
  int mode;
  // Expected twice: as the return value of CombineRgn and again from GetRgnBox on the stored
  // result.
  int result;
  RECT box;
  long area;
};

TEST(Regions, CombineGivesTheComplexityBoxAndArea) {
  const RECT a{0, 0, 10, 10};
  // The two 10 by 10 squares share a 5 by 5 corner, so the areas are 25 for and, 100 + 100 - 25 =
  // 175 for or, 175 - 25 = 150 for xor and 100 - 25 = 75 for diff. In the last case the squares
  // meet at x = 10 and must merge into one rectangle, or the result would be COMPLEXREGION.
  const CombineCase cases[] = {
      {"and", {5, 5, 15, 15}, RGN_AND, SIMPLEREGION, {5, 5, 10, 10}, 25},
      {"or", {5, 5, 15, 15}, RGN_OR, COMPLEXREGION, {0, 0, 15, 15}, 175},
      {"xor", {5, 5, 15, 15}, RGN_XOR, COMPLEXREGION, {0, 0, 15, 15}, 150},
      {"diff", {5, 5, 15, 15}, RGN_DIFF, COMPLEXREGION, {0, 0, 10, 10}, 75},
      {"copy", {5, 5, 15, 15}, RGN_COPY, SIMPLEREGION, {0, 0, 10, 10}, 100},
      {"disjoint and", {20, 20, 30, 30}, RGN_AND, NULLREGION, {0, 0, 0, 0}, 0},
      {"covering diff", {-5, -5, 20, 20}, RGN_DIFF, NULLREGION, {0, 0, 0, 0}, 0},
      {"side by side or", {10, 0, 20, 10}, RGN_OR, SIMPLEREGION, {0, 0, 20, 10}, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // CombineRgn replaces the contents of an existing region and creates none, so dest starts as
    // an empty one.
    Obj ra(CreateRectRgnIndirect(&a)), rb(CreateRectRgnIndirect(&c.b)), dest(CreateRectRgn(0, 0, 0, 0));
    EXPECT_EQ(c.result, CombineRgn(dest.as<HRGN>(), ra.as<HRGN>(), rb.as<HRGN>(), c.mode));
    RECT box;
    EXPECT_EQ(c.result, GetRgnBox(dest.as<HRGN>(), &box));
    EXPECT_EQ(c.box, box);
    EXPECT_EQ(c.area, Area(dest.as<HRGN>()));
  }
}

TEST(Regions, CombineIntoASourceAndBadArgumentsGiveError) {
  Obj a(CreateRectRgn(0, 0, 10, 10)), b(CreateRectRgn(5, 0, 15, 10));
  // The destination is also the first source, so the sources must be read completely before the
  // result replaces them.
  EXPECT_EQ(SIMPLEREGION, CombineRgn(a.as<HRGN>(), a.as<HRGN>(), b.as<HRGN>(), RGN_OR));
  RECT box;
  GetRgnBox(a.as<HRGN>(), &box);
  EXPECT_EQ((RECT{0, 0, 15, 10}), box);
  // The valid modes start at RGN_AND, which is 1.
  EXPECT_EQ(ERROR, CombineRgn(a.as<HRGN>(), a.as<HRGN>(), b.as<HRGN>(), 0));
  EXPECT_EQ(ERROR, CombineRgn(a.as<HRGN>(), a.as<HRGN>(), nullptr, RGN_AND));
  // A handle of another kind is refused, not misread.
  Obj brush(CreateSolidBrush(0));
  EXPECT_EQ(ERROR, CombineRgn(a.as<HRGN>(), static_cast<HRGN>(brush.h), b.as<HRGN>(), RGN_AND));
}

TEST(Regions, QueriesAndMoves) {
  Obj r(CreateRectRgn(10, 0, 0, 10));  // swapped corners are put in order
  RECT box;
  EXPECT_EQ(SIMPLEREGION, GetRgnBox(r.as<HRGN>(), &box));
  EXPECT_EQ((RECT{0, 0, 10, 10}), box);
  EXPECT_TRUE(PtInRegion(r.as<HRGN>(), 9, 9));
  EXPECT_FALSE(PtInRegion(r.as<HRGN>(), 10, 9));  // right edge excluded
  // The first rectangle shares just the pixel (9, 9) with the region; the second starts at x = 10,
  // the excluded edge.
  RECT touching{9, 9, 20, 20}, outside{10, 0, 20, 10};
  EXPECT_TRUE(RectInRegion(r.as<HRGN>(), &touching));
  EXPECT_FALSE(RectInRegion(r.as<HRGN>(), &outside));
  EXPECT_EQ(SIMPLEREGION, OffsetRgn(r.as<HRGN>(), 5, -5));
  GetRgnBox(r.as<HRGN>(), &box);
  EXPECT_EQ((RECT{5, -5, 15, 5}), box);
  // The handle stays valid and only its shape changes; zero width and height make it empty.
  EXPECT_TRUE(SetRectRgn(r.as<HRGN>(), 0, 0, 0, 0));
  EXPECT_EQ(NULLREGION, GetRgnBox(r.as<HRGN>(), &box));
  Obj same(CreateRectRgn(0, 0, 0, 0));
  EXPECT_TRUE(EqualRgn(r.as<HRGN>(), same.as<HRGN>()));
}

TEST(Regions, RoundShapesFillTheBoxWithoutItsLastRowAndColumn) {
  Obj e(CreateEllipticRgn(0, 0, 11, 11));
  RECT box;
  EXPECT_EQ(COMPLEXREGION, GetRgnBox(e.as<HRGN>(), &box));
  EXPECT_EQ((RECT{0, 0, 10, 10}), box);
  EXPECT_TRUE(PtInRegion(e.as<HRGN>(), 5, 5));
  EXPECT_TRUE(PtInRegion(e.as<HRGN>(), 0, 5));
  EXPECT_FALSE(PtInRegion(e.as<HRGN>(), 0, 0));
  // Symmetric: each row is centred.
  for (const RECT& rc : Rects(e.as<HRGN>())) EXPECT_EQ(10 - rc.right, rc.left - 0);

  // The 6 by 6 corner ellipse has a radius of about 3, so the top row is already filled at x = 3
  // while the corner pixel stays out.
  Obj rr(CreateRoundRectRgn(0, 0, 21, 11, 6, 6));
  GetRgnBox(rr.as<HRGN>(), &box);
  EXPECT_EQ((RECT{0, 0, 20, 10}), box);
  EXPECT_FALSE(PtInRegion(rr.as<HRGN>(), 0, 0));
  EXPECT_TRUE(PtInRegion(rr.as<HRGN>(), 3, 0));
  EXPECT_TRUE(PtInRegion(rr.as<HRGN>(), 0, 5));
}

TEST(Regions, PolygonFillModes) {
  // A pentagram: its centre is inside only with WINDING.
  const POINT star[] = {{50, 0}, {79, 90}, {2, 35}, {97, 35}, {21, 90}};
  // The outline goes round the centre twice. ALTERNATE counts an even number of crossings as
  // outside, WINDING takes a nonzero count as inside. The tip at (50, 10) is enclosed once, so it
  // is inside either way.
  Obj alt(CreatePolygonRgn(star, 5, ALTERNATE)), wind(CreatePolygonRgn(star, 5, WINDING));
  EXPECT_FALSE(PtInRegion(alt.as<HRGN>(), 50, 50));
  EXPECT_TRUE(PtInRegion(wind.as<HRGN>(), 50, 50));
  EXPECT_TRUE(PtInRegion(alt.as<HRGN>(), 50, 10));
  EXPECT_EQ(nullptr, CreatePolygonRgn(star, 5, 7));

  const POINT square[] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
  Obj sq(CreatePolygonRgn(square, 4, ALTERNATE));
  // Right and bottom edges are excluded, so corners 0 and 4 give 4 columns by 4 rows.
  EXPECT_EQ(16, Area(sq.as<HRGN>()));
}

TEST(Regions, RegionDataRoundTrip) {
  Obj a(CreateRectRgn(0, 0, 10, 10)), b(CreateRectRgn(5, 5, 20, 30)), c(CreateEllipticRgn(30, 0, 50, 20));
  CombineRgn(a.as<HRGN>(), a.as<HRGN>(), b.as<HRGN>(), RGN_OR);
  CombineRgn(a.as<HRGN>(), a.as<HRGN>(), c.as<HRGN>(), RGN_XOR);
  DWORD size = GetRegionData(a.as<HRGN>(), 0, nullptr);
  std::vector<unsigned char> buf(size);
  auto* data = reinterpret_cast<RGNDATA*>(buf.data());
  EXPECT_EQ(size, GetRegionData(a.as<HRGN>(), size - 1, data));  // too small: only the size
  ASSERT_EQ(size, GetRegionData(a.as<HRGN>(), size, data));
  EXPECT_EQ(32u, data->rdh.dwSize);
  EXPECT_EQ(RDH_RECTANGLES, data->rdh.iType);
  // A 32-byte header, then 16 bytes for each rectangle of four 32-bit values: 3 rectangles would
  // take 80 bytes.
  EXPECT_EQ(32u + 16u * data->rdh.nCount, size);
  EXPECT_EQ(16u * data->rdh.nCount, data->rdh.nRgnSize);
  RECT box;
  GetRgnBox(a.as<HRGN>(), &box);
  EXPECT_EQ(box, data->rdh.rcBound);

  Obj back(ExtCreateRegion(nullptr, size, data));
  ASSERT_NE(nullptr, back.h);
  EXPECT_TRUE(EqualRgn(a.as<HRGN>(), back.as<HRGN>()));

  // Truncated blocks and foreign headers are refused.
  EXPECT_EQ(nullptr, ExtCreateRegion(nullptr, size - 16, data));
  // This spoils the shared block, so it has to come after the checks that need a valid header.
  data->rdh.dwSize = 40;
  EXPECT_EQ(nullptr, ExtCreateRegion(nullptr, size, data));
}

TEST(Regions, ExtCreateRegionSkipsEmptyRectanglesAndAppliesScale) {
  // The rectangles follow the 32-byte header without padding, the same layout as RGNDATA, which is
  // what lets the block be cast to it.
  struct {
    RGNDATAHEADER h;
    RECT r[3];
  } block;
  block.h.nCount = 3;
  block.r[0] = RECT{0, 0, 2, 2};
  block.r[1] = RECT{5, 5, 5, 9};  // empty
  block.r[2] = RECT{8, 0, 4, 2};  // inverted
  Obj r(ExtCreateRegion(nullptr, sizeof(block), reinterpret_cast<RGNDATA*>(&block)));
  EXPECT_EQ(4, Area(r.as<HRGN>()));
  XFORM x;
  x.eM11 = 2;
  x.eM22 = 3;
  x.eDx = 1;
  // Only the first rectangle counts: x runs from 0 * 2 + 1 = 1 to 2 * 2 + 1 = 5, y from 0 to 2 * 3
  // = 6.
  Obj s(ExtCreateRegion(&x, sizeof(block), reinterpret_cast<RGNDATA*>(&block)));
  RECT box;
  GetRgnBox(s.as<HRGN>(), &box);
  EXPECT_EQ((RECT{1, 0, 5, 6}), box);
}

TEST(Handles, DeletedAndStockObjects) {
  // A raw handle, because the test deletes it itself and then goes on using the stale value.
  HRGN r = CreateRectRgn(0, 0, 1, 1);
  EXPECT_EQ(static_cast<DWORD>(OBJ_REGION), GetObjectType(r));
  EXPECT_TRUE(DeleteObject(r));
  RECT box;
  EXPECT_EQ(ERROR, GetRgnBox(r, &box));  // stale handle: refused
  EXPECT_FALSE(DeleteObject(r));
  EXPECT_EQ(0u, GetObjectType(r));
  EXPECT_EQ(0u, GetObjectType(reinterpret_cast<HGDIOBJ>(0x12345)));

  HGDIOBJ white = GetStockObject(WHITE_BRUSH);
  EXPECT_TRUE(DeleteObject(white));  // answered TRUE but kept
  LOGBRUSH lb;
  EXPECT_EQ(static_cast<int>(sizeof(lb)), GetObject(white, sizeof(lb), &lb));
  EXPECT_EQ(RGB(255, 255, 255), lb.lbColor);
  EXPECT_EQ(nullptr, GetStockObject(99));
}

TEST(Handles, SelectedBitmapsAndDeferredDeletion) {
  HDC a = CreateCompatibleDC(nullptr), b = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateCompatibleBitmap(nullptr, 4, 4);
  // The DC's previous bitmap is kept, as bmp can be deleted only after something else is selected
  // in its place.
  HGDIOBJ old = SelectObject(a, bmp);
  EXPECT_EQ(static_cast<DWORD>(OBJ_BITMAP), GetObjectType(old));
  EXPECT_EQ(nullptr, SelectObject(b, bmp));  // one DC at a time
  EXPECT_FALSE(DeleteObject(bmp));           // still selected
  EXPECT_EQ(bmp, GetCurrentObject(a, OBJ_BITMAP));
  EXPECT_EQ(nullptr, SelectObject(a, a));    // a DC is not selectable

  // A pen deleted while selected keeps drawing until it is replaced.
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  HGDIOBJ oldPen = SelectObject(a, pen);
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_EQ(0u, GetObjectType(pen));
  // LineTo leaves out its end point, so the line covers x = 0 to 2 and pixel 1 lies inside it.
  EXPECT_TRUE(MoveToEx(a, 0, 0, nullptr));
  EXPECT_TRUE(LineTo(a, 3, 0));
  EXPECT_EQ(RGB(255, 0, 0), GetPixel(a, 1, 0));
  SelectObject(a, oldPen);

  // With the old bitmap back in the DC, the DeleteObject that was refused above now succeeds.
  SelectObject(a, old);
  EXPECT_TRUE(DeleteObject(bmp));
  EXPECT_TRUE(DeleteDC(a));
  EXPECT_FALSE(DeleteDC(a));
  EXPECT_TRUE(DeleteDC(b));
}

}  // namespace
