// ScrollWindowEx: the client area's pixels move in the top-level surface,
// only the uncovered area is invalidated (erased on request), pixels still
// owed a paint are not moved, children move along on request.
#include <gtest/gtest.h>

#include "platform/user/UserTestSupport.h"
#include "platform/user/Windows.h"

namespace {

using usertest::WindowTest;

// Offers a pattern that tests read back pixel by pixel, so that content that moved, stayed or was
// never copied can be told apart.
class ScrollWindowExTest : public WindowTest {
protected:
  // A painted 100 x 80 pop-up with a red column at x 40..49 and a blue row
  // at y 30..39 over it, and nothing left to paint.
  HWND MakePatterned() {
    HWND h = Make(WS_POPUP | WS_VISIBLE, 10, 10, 100, 80);
    // The first paint has to run before the fills: left pending, it would erase them later.
    Pump();
    // Pixel gives this back as 0xFF0000, although a COLORREF holds red in its low byte.
    FillWindowRect(h, RECT{40, 0, 50, 80}, RGB(255, 0, 0));
    FillWindowRect(h, RECT{0, 30, 100, 40}, RGB(0, 0, 255));
    // Empties the update region, so whatever is pending later comes from the test's own calls.
    ValidateRect(h, nullptr);
    Clear();
    return h;
  }
};

TEST_F(ScrollWindowExTest, MovesThePixelsAndInvalidatesWhatWasUncovered) {
  // update is the bounding box of the uncovered area and type its shape: moving 10 to the left
  // leaves x 90..99 without a source, one rectangle.
  struct Case {
    int dx, dy;
    RECT update;
    int type;
  };
  const Case cases[] = {
      {-10, 0, {90, 0, 100, 80}, SIMPLEREGION},
      {15, 0, {0, 0, 15, 80}, SIMPLEREGION},
      {0, 5, {0, 0, 100, 5}, SIMPLEREGION},
      {0, -20, {0, 60, 100, 80}, SIMPLEREGION},
      {-10, 5, {0, 0, 100, 80}, COMPLEXREGION},  // the top and the right strips
      {0, 0, {0, 0, 0, 0}, NULLREGION},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
    HWND h = MakePatterned();
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    // Starts at -1 so that the empty rectangle expected for the 0, 0 scroll proves the call wrote
    // it.
    RECT update{-1, -1, -1, -1};
    EXPECT_EQ(ScrollWindowEx(h, c.dx, c.dy, nullptr, nullptr, rgn, &update, SW_INVALIDATE), c.type);
    EXPECT_EQ(update, c.update);
    RECT pending{};
    GetUpdateRect(h, &pending, false);
    EXPECT_EQ(pending, c.update) << "what was uncovered is owed a paint";
    if (c.type == COMPLEXREGION) {
      // (5, 40) is below the top strip (y 0..4) and left of the right strip (x 90..99), so only
      // their bounding box contains it.
      EXPECT_FALSE(PtInRegion(rgn, 5, 40)) << "the moved pixels are not in it";
    }
    // The column and the row moved by the offsets.
    EXPECT_EQ(Pixel(h, 45 + c.dx, 20 + c.dy), 0xFF0000u);
    EXPECT_EQ(Pixel(h, 20 + c.dx, 35 + c.dy), 0x0000FFu);
    EXPECT_NE(Pixel(h, 45 + c.dx, 60 + c.dy), 0x0000FFu);
    // A vertical scroll slides the column along itself, so (45, 20) stays red there.
    if (c.dx) {
      EXPECT_NE(Pixel(h, 45, 20), 0xFF0000u) << "the old column is gone";
    }
    DeleteObject(rgn);
    DestroyWindow(h);
  }
}

TEST_F(ScrollWindowExTest, EraseOnRequestAndPendingPaintsAreNotMoved) {
  for (bool erase : {false, true}) {
    SCOPED_TRACE(erase ? "SW_ERASE" : "no erase");
    HWND h = MakePatterned();
    // The red column is owed a paint: its pixels are stale and stay behind.
    RECT stale{40, 0, 50, 80};
    InvalidateRect(h, &stale, false);
    // The column would land at x 70..79, so that area is invalidated instead of copied, as is x
    // 0..29, which has no source.
    ScrollWindowEx(h, 30, 0, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE | (erase ? SW_ERASE : 0));
    EXPECT_NE(Pixel(h, 75, 20), 0xFF0000u) << "not copied";
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    GetUpdateRgn(h, rgn, false);
    EXPECT_TRUE(PtInRegion(rgn, 75, 20)) << "where the stale pixels would have gone";
    EXPECT_TRUE(PtInRegion(rgn, 45, 20)) << "and where they still are";
    EXPECT_TRUE(PtInRegion(rgn, 10, 20)) << "the uncovered strip";
    // This pixel came from x 60, which was valid.
    EXPECT_FALSE(PtInRegion(rgn, 90, 20));
    EXPECT_EQ(Pixel(h, 90, 35), 0x0000FFu);
    DeleteObject(rgn);
    Pump();
    // The stale rectangle was invalidated without erase, so only SW_ERASE can bring the
    // WM_ERASEBKGND. The separate areas share one WM_PAINT.
    EXPECT_EQ(Of(WM_ERASEBKGND, h).size(), erase ? 1u : 0u);
    EXPECT_EQ(Of(WM_PAINT, h).size(), 1u);
    DestroyWindow(h);
  }
}

TEST_F(ScrollWindowExTest, ClipRectKeepsThePixelsOutsideIt) {
  HWND h = MakePatterned();
  const RECT clip{0, 0, 45, 80};
  RECT update{};
  // The move uncovers x 90..99, which the clip shuts out, so nothing is owed a paint.
  EXPECT_EQ(ScrollWindowEx(h, -10, 0, nullptr, &clip, nullptr, &update, SW_INVALIDATE), NULLREGION);
  EXPECT_EQ(Pixel(h, 32, 20), 0xFF0000u) << "the column's left part came in";
  EXPECT_EQ(Pixel(h, 45, 20), 0xFF0000u) << "outside the clip nothing changed";
  EXPECT_EQ(Pixel(h, 49, 20), 0xFF0000u);
}

TEST_F(ScrollWindowExTest, ChildrenMoveOnlyWithScrollChildren) {
  HWND parent = Make(WS_POPUP | WS_VISIBLE, 10, 10, 200, 150);
  HWND inside = Make(WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, parent);
  HWND outside = Make(WS_CHILD | WS_VISIBLE, 150, 100, 20, 20, parent);
  Pump();
  // Taking off the parent's screen position (10, 10) gives the child's place in the parent, whose
  // client area starts at its corner because it has no border.
  auto origin = [&](HWND child) {
    RECT r;
    GetWindowRect(child, &r);
    return POINT{r.left - 10, r.top - 10};
  };
  ScrollWindowEx(parent, 5, 7, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE);
  EXPECT_EQ(origin(inside), (POINT{10, 10}));
  ScrollWindowEx(parent, 5, 7, nullptr, nullptr, nullptr, nullptr, SW_SCROLLCHILDREN);
  EXPECT_EQ(origin(inside), (POINT{15, 17}));
  EXPECT_EQ(origin(outside), (POINT{155, 107}));
  // Contains inside, now at x 15..34 and y 17..36, but not outside at (155, 107).
  const RECT part{0, 0, 100, 100};
  ScrollWindowEx(parent, -5, -7, &part, nullptr, nullptr, nullptr, SW_SCROLLCHILDREN);
  EXPECT_EQ(origin(inside), (POINT{10, 10}));
  EXPECT_EQ(origin(outside), (POINT{155, 107})) << "outside the scrolled rectangle";
}

TEST_F(ScrollWindowExTest, HiddenOrMissingWindows) {
  HWND hidden = Make(WS_POPUP, 10, 10, 60, 40);
  RECT update{};
  // The offset alone would uncover x 0..9, yet the whole client area is reported.
  EXPECT_EQ(ScrollWindowEx(hidden, 10, 0, nullptr, nullptr, nullptr, &update, 0), SIMPLEREGION);
  EXPECT_EQ(update, (RECT{0, 0, 60, 40})) << "nothing on the screen to move";
  EXPECT_EQ(ScrollWindowEx(reinterpret_cast<HWND>(0x7777), 1, 1, nullptr, nullptr, nullptr, nullptr, 0), RGN_ERROR);
}

}  // namespace
