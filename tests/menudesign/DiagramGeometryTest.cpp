// The design surface's geometry as plain functions: handle cells and hit
// zones, zone cursors, angles, the constraint and apply passes of drags.
#include <gtest/gtest.h>

#include <cmath>

#include "menudesign/Diagrams.h"
#include "DiagramsTestSupport.h"

namespace {

// The hit zone rows below expect body, corner and rotate hits under this mask, so it must contain
// the movable, resizable and rotatable bits.
constexpr std::uint8_t kAll = kDiagramItemDefaultOptions;
// The enumerators are bit positions, not masks, so each has to be shifted before it can be
// combined with an options byte; position 3 gives 8.
constexpr std::uint8_t kBit(TDiagramItemOption o) { return static_cast<std::uint8_t>(1u << static_cast<int>(o)); }

TEST(DiagramGeometry, HandlesExistOnlyAboveTheirThresholds) {
  struct Case {
    int w, h, zone;
    bool present;
  };
  // Rows pair the last size without a handle with the first size that has it. Top and bottom
  // depend on the width, left and right on the height, and the rotate handle appears at a smaller
  // width than the side handles. Corners are still there at 14 x 14, where their 7 pixel cells
  // cover -3 to 3 and 10 to 16 and so do not overlap.
  const Case cases[] = {
      {28, 50, diagramzone::Top, false},    {29, 50, diagramzone::Top, true},
      {28, 50, diagramzone::Bottom, false}, {29, 50, diagramzone::Bottom, true},
      {50, 28, diagramzone::Left, false},   {50, 29, diagramzone::Left, true},
      {50, 28, diagramzone::Right, false},  {50, 29, diagramzone::Right, true},
      {21, 50, diagramzone::Rotate, false}, {22, 50, diagramzone::Rotate, true},
      {14, 14, diagramzone::TopLeft, true}, {14, 14, diagramzone::BottomRight, true},
  };
  // A missing handle is reported as an empty rectangle, so emptiness is the whole presence check.
  for (const Case& c : cases)
    EXPECT_EQ(!diagram::HandleCell(c.zone, c.w, c.h).IsEmpty(), c.present)
        << c.w << "x" << c.h << " zone " << c.zone;
  // The cells: 7 x 7, corners at -3 and W - 4, centres at (W - 7) div 2,
  // the rotate handle 23 pixels above.
  EXPECT_EQ(diagram::HandleCell(diagramzone::TopLeft, 100, 50), Bounds(-3, -3, 7, 7));
  // The division drops the half: (50 - 7) div 2 is 21, while the left edge is 100 - 4 = 96.
  EXPECT_EQ(diagram::HandleCell(diagramzone::Right, 100, 50), Bounds(96, 21, 7, 7));
  EXPECT_EQ(diagram::HandleCell(diagramzone::Bottom, 100, 50), Bounds(46, 46, 7, 7));
  EXPECT_EQ(diagram::HandleCell(diagramzone::Rotate, 100, 50), Bounds(46, -23, 7, 7));
}

TEST(DiagramGeometry, HitZonesFollowTheOrderAndTheOptions) {
  struct Case {
    int x, y;
    std::uint8_t options;
    int zone;
  };
  // The complement is computed as an int, but the mask with kAll brings the value back into a
  // byte, so nothing is lost in the conversion.
  const std::uint8_t noResize = kAll & ~kBit(TDiagramItemOption::Resizable);
  const std::uint8_t noMove = kAll & ~kBit(TDiagramItemOption::Movable);
  const std::uint8_t noRotate = kAll & ~kBit(TDiagramItemOption::Rotatable);
  // Handles win over the body: (49, 0) lies inside the item, yet it is in the top cell, which
  // covers 46 to 52 across. Handles also reach outside the item, so (102, 52) is the last pixel of
  // the bottom right cell. A handle whose option is off falls through to what lies beneath: the
  // body at (0, 0), nothing at (49, -20). Without the movable bit the body gives no zone, but the
  // corners still answer.
  const Case cases[] = {
      {0, 0, kAll, diagramzone::TopLeft},     {-3, -3, kAll, diagramzone::TopLeft},
      {4, 0, kAll, diagramzone::Body},        // a cell's right edge is outside it
      {49, 0, kAll, diagramzone::Top},        {99, 0, kAll, diagramzone::TopRight},
      {0, 25, kAll, diagramzone::Left},       {100, 25, kAll, diagramzone::Right},
      {0, 49, kAll, diagramzone::BottomLeft}, {49, 52, kAll, diagramzone::Bottom},
      {102, 52, kAll, diagramzone::BottomRight}, {49, -20, kAll, diagramzone::Rotate},
      {49, -20, noRotate, diagramzone::None}, {50, 25, kAll, diagramzone::Body},
      {110, 25, kAll, diagramzone::None},     {0, 0, noResize, diagramzone::Body},
      {50, 25, noMove, diagramzone::None},    {0, 0, noMove, diagramzone::TopLeft},
      {100, 50, kAll, diagramzone::BottomRight},
  };
  for (const Case& c : cases)
    EXPECT_EQ(diagram::HitZone(c.x, c.y, 100, 50, c.options), c.zone) << c.x << "," << c.y;
}

TEST(DiagramGeometry, ResizeCursorsTurnWithTheItemInEighths) {
  struct Case {
    int zone;
    double angle;
    bool pressed;
    TCursor cursor;
  };
  // The angle is rounded to the nearest 45 degrees and moves the handle that many places
  // clockwise. At 50 degrees top left acts as top; bottom left changes between 22 and 23, around
  // the 22.5 boundary; 359 rounds to a full turn and leaves the cursor alone. Opposite handles
  // share a cursor, so a half turn changes nothing.
  const Case cases[] = {
      {diagramzone::TopLeft, 0, false, crSizeNWSE}, {diagramzone::TopLeft, 50, false, crSizeNS},
      {diagramzone::Top, -50, false, crSizeNWSE},   {diagramzone::Top, 0, false, crSizeNS},
      {diagramzone::TopRight, 0, false, crSizeNESW}, {diagramzone::Right, 0, false, crSizeWE},
      {diagramzone::Right, 90, false, crSizeNS},    {diagramzone::BottomRight, -180, false, crSizeNWSE},
      {diagramzone::BottomLeft, 22, false, crSizeNESW}, {diagramzone::BottomLeft, 23, false, crSizeWE},
      {diagramzone::Left, 359, false, crSizeWE},    {diagramzone::Body, 30, false, crSizeAll},
      {diagramzone::None, 0, false, crDefault},     {diagramzone::Rotate, 0, false, crRotate},
      {diagramzone::Rotate, 0, true, crRotating},
  };
  for (const Case& c : cases)
    EXPECT_EQ(diagram::ZoneCursor(c.zone, c.angle, c.pressed), c.cursor) << "zone " << c.zone << " at " << c.angle;
}

TEST(DiagramGeometry, AnglesKeepTheirSignWithinOneTurn) {
  // Whole turns are dropped and the sign stays, so -370 becomes -10 and -90 is not rewritten as
  // 270.
  const double cases[][2] = {{370, 10}, {-370, -10}, {720, 0}, {-90, -90}, {359.5, 359.5}, {0, 0}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(diagram::NormalizeAngle(c[0]), c[1]) << c[0];
  struct Turn {
    float dx, dy;
    double angle;
  };
  // Zero points straight up and angles grow clockwise, with y running downwards. Unlike the
  // normalised angles above, a vector to the left gives 270, not -90. The zero vector has no
  // direction and must give 0.
  const Turn turns[] = {{0, 10, 180}, {10, 0, 90}, {0, -10, 0}, {0, 0, 0}, {-10, 0, 270}, {10, -10, 45}};
  for (const Turn& t : turns) EXPECT_NEAR(diagram::RotateAngle(t.dx, t.dy), t.angle, 1e-9) << t.dx << "," << t.dy;
}

TEST(DiagramGeometry, MovesStopAtThePageEdgesOrAtTheCentre) {
  const TDiagramRectF start{10, 10, 40, 20};
  TDiagramPageInfo page;
  page.RangeX = 200;
  page.RangeY = 100;
  // The ex and ey fields are the permitted deltas, not the resulting position.
  struct Case {
    float dx, dy;
    bool clampCenter;
    float ex, ey;
  };
  // With the whole item kept on the page, dx runs from -10 to 200 - 40 - 10 = 150 and dy from -10
  // to 70. With the centre clamped instead, the centre at (30, 20) may reach the edges, which
  // gives -30 to 170 and -20 to 80.
  const Case cases[] = {
      {-50, -30, false, -10, -10}, {500, 100, false, 150, 70}, {5, 5, false, 5, 5},
      {-50, -30, true, -30, -20},  {500, 100, true, 170, 80},
  };
  for (const Case& c : cases) {
    // The deltas are passed by reference and overwritten, so each row works on copies.
    float dx = c.dx, dy = c.dy;
    diagram::ConstrainMove(start, page, c.clampCenter, dx, dy);
    EXPECT_FLOAT_EQ(dx, c.ex) << c.dx << (c.clampCenter ? " centre" : "");
    EXPECT_FLOAT_EQ(dy, c.ey) << c.dy << (c.clampCenter ? " centre" : "");
  }
  // Scrolled: page coordinates are client ones plus the scroll; no range, no right edge.
  page.ScrollX = 30;
  page.RangeX = 0;
  float dx = -100, dy = 0;
  // Client x 10 at scroll 30 is page x 40, so the item can go 40 to the left before it meets the
  // page edge.
  diagram::ConstrainMove(start, page, false, dx, dy);
  EXPECT_FLOAT_EQ(dx, -40);
  // The previous call left -40 here, so the delta must be set again.
  dx = 1000;
  diagram::ConstrainMove(start, page, false, dx, dy);
  EXPECT_FLOAT_EQ(dx, 1000);
}

TEST(DiagramGeometry, ResizeChecksHoldSizeLimitsPageEdgesAndAspect) {
  TDiagramPageInfo page;
  page.RangeX = 200;
  page.RangeY = 100;
  // A maximum of zero means no maximum: the bottom right row grows the item to 190 x 90, stopped
  // only by the page.
  const diagram::TSizeLimits limits{14, 14, 0, 0};
  struct Case {
    int zone;
    TDiagramRectF start;
    bool keepAspect;
    float dx, dy, ex, ey;
  };
  const TDiagramRectF r{10, 10, 40, 20};
  // The minimum width allows 40 - 14 = 26 of shrinking, negative from the right handle and
  // positive from the left. A side handle has its cross delta set to zero unless the aspect is
  // kept. In the row starting at y 70 the bottom is at 90, so dy stops at 10 and dx is cut from 40
  // to 20 to hold 2:1.
  const Case cases[] = {
      {diagramzone::Right, r, false, -35, 7, -26, 0},      // min width from the right, no vertical
      {diagramzone::Left, r, false, 35, 0, 26, 0},         // min width from the left
      {diagramzone::TopLeft, r, false, -20, -20, -10, -10},  // page corner
      {diagramzone::BottomRight, r, false, 300, 300, 150, 70},
      {diagramzone::Top, r, false, 12, -4, 0, -4},
      {diagramzone::BottomRight, r, true, 20, 0, 20, 10},  // aspect 2:1
      {diagramzone::BottomRight, {10, 70, 40, 20}, true, 40, 0, 20, 10},  // the bottom edge limits both
      {diagramzone::Top, r, true, 0, -10, 20, -10},        // the top handle widens to the right
  };
  for (const Case& c : cases) {
    float dx = c.dx, dy = c.dy;
    diagram::ConstrainResize(c.zone, c.start, page, limits, c.keepAspect, dx, dy);
    EXPECT_FLOAT_EQ(dx, c.ex) << "zone " << c.zone << " dx " << c.dx;
    EXPECT_FLOAT_EQ(dy, c.ey) << "zone " << c.zone << " dy " << c.dy;
  }
  // Here the maximum is tighter than the page: 60 - 40 = 20 and 30 - 20 = 10, where the page would
  // allow 150 and 70.
  const diagram::TSizeLimits max{0, 0, 60, 30};
  float dx = 100, dy = 100;
  diagram::ConstrainResize(diagramzone::BottomRight, r, page, max, false, dx, dy);
  EXPECT_FLOAT_EQ(dx, 20);
  EXPECT_FLOAT_EQ(dy, 10);
}

TEST(DiagramGeometry, ResizeMovesTheDraggedEdges) {
  const TDiagramRectF r{10, 10, 40, 20};
  struct Case {
    int zone;
    bool keepAspect;
    float dx, dy;
    TDiagramRectF expect;
  };
  // The edges not dragged stay put: top left by (5, 5) moves the origin to 15, 15 and takes 5 off
  // both sizes, so the far corner remains at 50, 30. With the aspect kept, the top handle works
  // out the width from the height even though dx is 0: 20 to 30 high makes 40 to 60 wide.
  const Case cases[] = {
      {diagramzone::BottomRight, false, 10, 5, {10, 10, 50, 25}},
      {diagramzone::TopLeft, false, 5, 5, {15, 15, 35, 15}},
      {diagramzone::Top, false, 30, -5, {10, 5, 40, 25}},       // the side handle keeps the width
      {diagramzone::Right, false, 6, 30, {10, 10, 46, 20}},
      {diagramzone::Top, true, 0, -10, {10, 0, 60, 30}},        // widens to the right in proportion
      {diagramzone::BottomLeft, false, -4, 2, {6, 10, 44, 22}},
  };
  for (const Case& c : cases) {
    const TDiagramRectF got = diagram::ApplyResize(c.zone, r, 0, c.keepAspect, c.dx, c.dy);
    EXPECT_FLOAT_EQ(got.X, c.expect.X) << "zone " << c.zone;
    EXPECT_FLOAT_EQ(got.Y, c.expect.Y) << "zone " << c.zone;
    EXPECT_FLOAT_EQ(got.Width, c.expect.Width) << "zone " << c.zone;
    EXPECT_FLOAT_EQ(got.Height, c.expect.Height) << "zone " << c.zone;
  }
}

// On screen, the corner (or side middle) opposite a dragged handle of a turned
// item stays where it was.
TEST(DiagramGeometry, TurnedResizeKeepsTheOppositeHandleOnScreen) {
  const TDiagramRectF r{100, 80, 60, 40};
  const double angle = 30;
  // Maps a point given as fractions of the box, 0 to 1 on each axis, to its turned position. The
  // box turns about its own centre, and a resize moves that centre, so holding the unturned corner
  // still would let the visible one slide.
  auto onScreen = [&](const TDiagramRectF& b, float fx, float fy) {
    return diagram::RotatePointF({b.X + fx * b.Width, b.Y + fy * b.Height}, {b.X + b.Width / 2, b.Y + b.Height / 2},
                                 angle);
  };
  for (const diagramtest::TOppositePoint& c : diagramtest::kOppositePoints) {
    const TDiagramRectF after = diagram::ApplyResize(c.zone, r, angle, false, 17, -9);
    const TDiagramPointF before = onScreen(r, c.fx, c.fy), now = onScreen(after, c.fx, c.fy);
    EXPECT_NEAR(now.X, before.X, 1e-3) << "zone " << c.zone;
    EXPECT_NEAR(now.Y, before.Y, 1e-3) << "zone " << c.zone;
  }
}

TEST(DiagramGeometry, TurnedBoxesAndPoints) {
  // A quarter turn about the centre (20, 10) swaps the sizes, so the 20 x 40 box starts at 20 - 10
  // = 10 and 10 - 20 = -10.
  const TDiagramRectF box = diagram::RotatedBoundingBox({0, 0, 40, 20}, 90);
  EXPECT_NEAR(box.X, 10, 1e-4);
  EXPECT_NEAR(box.Y, -10, 1e-4);
  EXPECT_NEAR(box.Width, 20, 1e-4);
  EXPECT_NEAR(box.Height, 40, 1e-4);
  EXPECT_EQ(diagram::RotatePoint(TPoint(10, 0), TPoint(0, 0), 90), TPoint(0, 10));  // clockwise on screen
  EXPECT_EQ(diagram::RectCenter(TRect(0, 0, 5, 3)), TPoint(2, 2));                  // 2.5 and 1.5 to even
  // The right edge is exclusive, as with the handle cells: x 4 is the last column inside and 5 is
  // out.
  EXPECT_TRUE(diagram::PointInRectXY(TRect(0, 0, 5, 5), 4, 4));
  EXPECT_FALSE(diagram::PointInRectXY(TRect(0, 0, 5, 5), 5, 4));
}

}  // namespace
