// The design panel driven by scripted mouse and keys on the headless
// display: selection, moves, resizes and turns through every handle, page
// edges at zoom 1 and fitted, group drags and undone overlaps, the rubber
// band, keyboard navigation, cursors, the centred page's margins, pixel
// probes of the decorations and the page rendered into a bitmap.
#include <gtest/gtest.h>

#include <cmath>

#include "skin/GDIPOBJ.h"
#include "skin/GPGraphics.h"
#include "DiagramsTestSupport.h"
#include "core/AppMessages.h"

namespace {

using diagramtest::SurfaceTest;
using diagramtest::TFillItem;

// The screen-independent centre of a handle cell of an item (item coordinates).
TPoint HandlePoint(int zone, int w, int h) {
  // A cell's top-left corner plus 3 on each axis gives the point to press. The result is still
  // unturned and relative to the item, so pass it through OnPanel before handing it to the mouse
  // helpers.
  const TRect cell = diagram::HandleCell(zone, w, h);
  return TPoint(cell.Left + 3, cell.Top + 3);
}

// An item point as the panel shows it (turned about the item's centre).
TPoint OnPanel(TDiagramItem* item, TPoint p) {
  // The item's place and angle are read at the time of the call, so take the point after SetAngle
  // and SetBoundsF, not before. For an unturned item at (200, 150), the item point (60, 30)
  // becomes (260, 180).
  const TPoint centre = diagram::RectCenter(item->BoundsRect());
  return diagram::RotatePoint(TPoint(p.X + item->Left(), p.Y + item->Top()), centre, item->Angle());
}

// Compares the float bounds, not the rounded rectangle, so a lost fraction of a pixel shows. The
// checks are non-fatal: one bad drag reports all its wrong edges under the given label.
void ExpectRect(const TDiagramRectF& got, const TDiagramRectF& want, const char* what) {
  EXPECT_NEAR(got.X, want.X, 1e-3) << what;
  EXPECT_NEAR(got.Y, want.Y, 1e-3) << what;
  EXPECT_NEAR(got.Width, want.Width, 1e-3) << what;
  EXPECT_NEAR(got.Height, want.Height, 1e-3) << what;
}

// ---- Selection ------------------------------------------------------------------------------------------
TEST_F(SurfaceTest, ClicksSelectOneCtrlClicksBuildAGroupEmptySpaceDeselects) {
  TFillItem* a = AddItem(50, 50, 60, 40);
  TFillItem* b = AddItem(200, 50, 60, 40);
  TFillItem* c = AddItem(350, 50, 60, 40);
  std::vector<TDiagramItem*> told;
  // The handler writes to a local of this test. TearDown clears it before the form goes, so a late
  // notification cannot reach a dead vector.
  panel->OnSelectItem = [&](TObject*, TDiagramItem* item) { told.push_back(item); };

  ClickAt(70, 70);
  EXPECT_TRUE(a->Selected());
  EXPECT_EQ(panel->FocusedItem(), a);
  ClickAt(220, 70);
  EXPECT_FALSE(a->Selected());
  EXPECT_TRUE(b->Selected());
  CtrlClickAt(370, 70);
  EXPECT_TRUE(b->Selected());
  EXPECT_TRUE(c->Selected());
  EXPECT_EQ(panel->SelectedCount(), 2);
  // A Ctrl-click on a selected item deselects it alone.
  CtrlClickAt(220, 70);
  EXPECT_FALSE(b->Selected());
  EXPECT_TRUE(c->Selected());
  EXPECT_EQ(panel->GetSelectedItem(), c);
  // A click on empty space: nothing stays selected.
  ClickAt(500, 300);
  EXPECT_EQ(panel->SelectedCount(), 0);
  EXPECT_FALSE(told.empty());
  EXPECT_EQ(told.front(), a);
}

TEST_F(SurfaceTest, ATurnedItemIsHitWhereItIsShown) {
  TFillItem* item = AddItem(200, 200, 100, 20);
  item->SetAngle(90);  // shown from x 240 to 260, y 160 to 260
  // The point is 30 above the unturned top edge at y 200, so the hit can come only from testing
  // the turned shape.
  ClickAt(250, 170);
  EXPECT_TRUE(item->Selected());
  ClickAt(205, 205);  // inside the unturned bounds only
  EXPECT_FALSE(item->Selected());
  // A press there is the panel's own: it starts a rubber band, not a drag of the item.
  Press(205, 205);
  MoveTo(215, 215);
  EXPECT_EQ(panel->RubberBandRect(), TRect(205, 205, 215, 215));
  EXPECT_FALSE(item->HasState(TDiagramItemState::Pressed));
  Release(215, 215);
  EXPECT_EQ(item->BoundsRect(), Bounds(200, 200, 100, 20));
}

TEST_F(SurfaceTest, ThePanelHearsOfItemsComingAndGoing) {
  std::vector<TControl*> added, removed;
  panel->OnItemAdded = [&](TObject*, TControl* c) { added.push_back(c); };
  panel->OnItemRemoved = [&](TObject*, TControl* c) { removed.push_back(c); };
  TFillItem* a = AddItem(50, 50, 40, 40, true);
  TFillItem* b = AddItem(150, 50, 40, 40);
  EXPECT_EQ(added, (std::vector<TControl*>{a, b}));
  ASSERT_EQ(panel->FocusedItem(), a);
  // Puts the mouse over the item that already has the focus, so the deletion below must clear two
  // separate references held by the panel.
  MoveTo(60, 60);
  ASSERT_EQ(panel->MouseOverControl(), a);
  delete a;
  EXPECT_EQ(removed, std::vector<TControl*>{a});
  EXPECT_EQ(panel->FocusedItem(), nullptr);
  EXPECT_EQ(panel->MouseOverControl(), nullptr);
  MoveTo(160, 60);
  EXPECT_EQ(panel->MouseOverControl(), b);
  EXPECT_TRUE(b->HasState(TDiagramItemState::Hot));
  MoveTo(400, 300);  // off the item: it is no longer hot
  EXPECT_FALSE(b->HasState(TDiagramItemState::Hot));
}

TEST_F(SurfaceTest, OverlapCountsTurnedBoxesAndLeavesExemptItemsOut) {
  TFillItem* a = AddItem(100, 100, 100, 20);
  TFillItem* b = AddItem(100, 130, 100, 20);
  EXPECT_FALSE(panel->HasOverlap());
  a->SetAngle(90);  // now 50 wide and 100 high about the same centre
  // Turned about (150, 110), a reaches down to y 160 and crosses b, which lies between y 130 and
  // 150.
  EXPECT_TRUE(panel->HasOverlap());
  b->SetOption(TDiagramItemOption::MayOverlap, true);
  EXPECT_FALSE(panel->HasOverlap());
  // The exemption is taken back first, so that hiding b is the sole reason the next check finds no
  // overlap.
  b->SetOption(TDiagramItemOption::MayOverlap, false);
  b->SetVisible(false);
  EXPECT_FALSE(panel->HasOverlap());
}

// ---- Drags ---------------------------------------------------------------------------------------------
TEST_F(SurfaceTest, AMoveInSmallStepsEndsExactlyWhereTheMouseWent) {
  // The quarter fractions are the point of the test: the drag takes 31 one-pixel steps, and
  // rounding the position at each one would lose them. The mouse travels (31, 19), so 100.25
  // becomes 131.25 and 100.75 becomes 119.75.
  TFillItem* item = AddItem(100.25f, 100.75f, 80, 40, true);
  std::vector<TDiagramDragKind> ends;
  panel->OnDragEnd = [&](TObject*, TDiagramDragKind kind) { ends.push_back(kind); };
  Drag(TPoint(140, 120), TPoint(171, 139), 1);
  ExpectRect(item->BoundsF(), {131.25f, 119.75f, 80, 40}, "moved");
  EXPECT_EQ(ends, std::vector<TDiagramDragKind>{TDiagramDragKind::Move});
  EXPECT_FALSE(item->HasState(TDiagramItemState::Moving));
  EXPECT_FALSE(item->HasState(TDiagramItemState::Pressed));
}

TEST_F(SurfaceTest, EachHandleResizesItsEdges) {
  TFillItem* item = AddItem(200, 150, 100, 60, true);
  struct Case {
    int zone;
    TDiagramRectF expect;
  };
  // Every handle is dragged by (12, 9) from the box (200, 150, 100, 60). A handle moves only its
  // own edges: the top-left one shifts left to 212 and top to 159 and shrinks the size to 88 by
  // 51, so the right edge stays at 300 and the bottom at 210. Side handles ignore the other axis.
  const Case cases[] = {
      {diagramzone::TopLeft, {212, 159, 88, 51}},  {diagramzone::Top, {200, 159, 100, 51}},
      {diagramzone::TopRight, {200, 159, 112, 51}}, {diagramzone::Left, {212, 150, 88, 60}},
      {diagramzone::Right, {200, 150, 112, 60}},   {diagramzone::BottomLeft, {212, 150, 88, 69}},
      {diagramzone::Bottom, {200, 150, 100, 69}},  {diagramzone::BottomRight, {200, 150, 112, 69}},
  };
  for (const Case& c : cases) {
    // Each case starts from the same box, since the handle point below is worked out for a size of
    // 100 by 60.
    item->SetBoundsF(200, 150, 100, 60);
    const TPoint from = OnPanel(item, HandlePoint(c.zone, 100, 60));
    Drag(from, from + TPoint(12, 9));
    ExpectRect(item->BoundsF(), c.expect, ("zone " + std::to_string(c.zone)).c_str());
  }
}

TEST_F(SurfaceTest, ATurnedItemResizesWithTheOppositeHandleInPlace) {
  TFillItem* item = AddItem(200, 150, 100, 60, true);
  for (const diagramtest::TOppositePoint& c : diagramtest::kOppositePoints) {
    item->SetAngle(0);
    item->SetBoundsF(200, 150, 100, 60);
    item->SetAngle(30);
    // Gives the panel position of the point that must stay put, from the item's current bounds. A
    // resize moves the centre of the turn, so the bounds have to shift as well to hold this point.
    // For the top-left handle the fractions are (1, 1), which is (300, 210) turned by 30 degrees
    // about (250, 180). The angle here must match the SetAngle above.
    auto opposite = [&] {
      const TDiagramRectF r = item->BoundsF();
      return diagram::RotatePointF({r.X + c.fx * r.Width, r.Y + c.fy * r.Height},
                                   {r.X + r.Width / 2, r.Y + r.Height / 2}, 30);
    };
    const TDiagramPointF before = opposite();
    const TPoint from = OnPanel(item, HandlePoint(c.zone, 100, 60));
    Drag(from, from + TPoint(15, 10));
    const TDiagramPointF after = opposite();
    EXPECT_NEAR(after.X, before.X, 0.01) << "zone " << c.zone;
    EXPECT_NEAR(after.Y, before.Y, 0.01) << "zone " << c.zone;
    // Guards against an empty success: had the drag done nothing, the opposite point would have
    // stayed in place too.
    EXPECT_NE(item->BoundsRect(), Bounds(200, 150, 100, 60)) << "zone " << c.zone;
  }
}

TEST_F(SurfaceTest, TheRotateHandleTurnsDownToHalfAndRightToAQuarter) {
  TFillItem* item = AddItem(200, 150, 100, 60, true);
  const TPoint handle(250, 130);  // in the rotate cell, straight above the centre (250, 180)
  // With steps of 7 the mouse passes y 179 and then 186, so no step lands on the centre at y 180,
  // where there is no direction to take an angle from. It ends straight below the centre, which is
  // half a turn.
  Drag(handle, TPoint(250, 300), 7);
  EXPECT_DOUBLE_EQ(item->Angle(), 180);
  // The handle point is right only for an unturned item; after the half turn the handle sits below
  // the item.
  item->SetAngle(0);
  Drag(handle, TPoint(400, 180), 7);
  EXPECT_DOUBLE_EQ(item->Angle(), 90);
  EXPECT_EQ(item->BoundsRect(), Bounds(200, 150, 100, 60));  // turning keeps the bounds
}

TEST_F(SurfaceTest, MovesStopAtEveryPageEdge) {
  struct Case {
    const char* name;
    bool fitted, clampCenter;
    // How far the mouse travels, in client pixels. Most cases would carry the item well past the
    // edge if nothing held it.
    TPoint by;
    // The expected logical left or top (NaN: not checked) and right or bottom.
    float left, top, right, bottom;
  };
  // NaN marks an edge that is not checked because 0 and negative numbers are real expectations
  // here. It is unequal even to itself, so the checks below need std::isnan.
  const float n = std::nanf("");
  // Normally the whole item stays on the page: in the right-hand case 280 + 700 would be 980, but
  // the edge stops at 640. With the centre clamped, the centre of the 80 by 40 item may reach (0,
  // 0), which puts its left at -40 and its top at -20.
  const Case cases[] = {
      {"left at zoom 1", false, false, TPoint(-200, 0), 0, n, n, n},
      {"top at zoom 1", false, false, TPoint(0, -200), n, 0, n, n},
      {"right at zoom 1", false, false, TPoint(700, 0), n, n, 640, n},
      {"bottom at zoom 1", false, false, TPoint(0, 600), n, n, n, 480},
      {"left fitted", true, false, TPoint(-200, 0), 0, n, n, n},
      {"right fitted", true, false, TPoint(700, 0), n, n, 757, n},
      {"bottom fitted", true, false, TPoint(0, 600), n, n, n, 568},
      {"centre clamped", false, true, TPoint(-300, -300), -40, -20, n, n},
  };
  for (const Case& c : cases) {
    panel->SetPanelOption(TDiagramPanelOption::ClampCenter, c.clampCenter);
    // A page of 757 by 568 in a client area of 640 by 480 gives a zoom of about 0.845, so client
    // pixels and page units differ in these cases.
    if (c.fitted) {
      panel->SetPanelOption(TDiagramPanelOption::ZoomToFit, true);
      panel->SetPageWidth(757);
      panel->SetPageHeight(568);
    }
    TFillItem* item = AddItem(200, 150, 80, 40, true);
    // AddItem places the item in client pixels. Setting the logical bounds makes the fitted cases
    // start from the same page position as the others.
    if (c.fitted) item->SetLogicalBounds(Bounds(200, 150, 80, 40));
    // Even at the fitted size of about 68 by 34 pixels the point (40, 20) is inside the item, so
    // the press starts a move.
    const TPoint from = OnPanel(item, TPoint(40, 20));
    Drag(from, from + c.by, 25);
    const TDiagramRectF r = item->GetLogicalRectF();
    // At a zoom of 0.845 one client pixel covers about 1.18 page units, so whole-pixel rounding
    // cannot meet the fine tolerance used at zoom 1.
    const float tolerance = c.fitted ? 1.0f : 1e-3f;
    if (!std::isnan(c.left)) {
      EXPECT_NEAR(r.X, c.left, tolerance) << c.name;
    }
    if (!std::isnan(c.top)) {
      EXPECT_NEAR(r.Y, c.top, tolerance) << c.name;
    }
    if (!std::isnan(c.right)) {
      EXPECT_NEAR(r.X + r.Width, c.right, tolerance) << c.name;
    }
    if (!std::isnan(c.bottom)) {
      EXPECT_NEAR(r.Y + r.Height, c.bottom, tolerance) << c.name;
    }
    delete item;
    // Back to zoom 1 and the fixture's page, or the next case would run scaled. ClampCenter needs
    // no reset here because each case sets it at its start.
    panel->SetPanelOption(TDiagramPanelOption::ZoomToFit, false);
    panel->SetPageWidth(640);
    panel->SetPageHeight(480);
  }
}

TEST_F(SurfaceTest, AResizeStopsAtTheMinimumUnlessTurnedOrCentreClamped) {
  TFillItem* item = AddItem(200, 150, 100, 60, true);
  // Taken once and used for both drags, which works because the bounds are put back before the
  // second.
  const TPoint right = OnPanel(item, HandlePoint(diagramzone::Right, 100, 60));
  // The mouse asks for a width of 100 - 150 = -50, and the drag stops at 14 instead of turning the
  // item inside out.
  Drag(right, right - TPoint(150, 0));
  EXPECT_EQ(item->Width(), 14);
  // Centre clamping leaves sizes unchecked: the drag goes on through zero.
  item->SetBoundsF(200, 150, 100, 60);
  panel->SetPanelOption(TDiagramPanelOption::ClampCenter, true);
  // Asks for 100 - 90 = 10, below the minimum that held the first drag. The float bounds take it
  // while the integer width does not, so the two must be checked separately.
  Drag(right, right - TPoint(90, 0));
  EXPECT_EQ(item->Width(), 14);  // the platform's size limit holds the integer width
  EXPECT_FLOAT_EQ(item->BoundsF().Width, 10);
}

TEST_F(SurfaceTest, GroupDragsMoveEverySelectedItemAndOverlapsAreUndone) {
  TFillItem* a = AddItem(50, 50, 60, 40);
  TFillItem* b = AddItem(200, 50, 60, 40);
  TFillItem* other = AddItem(230, 210, 60, 40);
  panel->SetPanelOption(TDiagramPanelOption::AllowOverlap, false);
  ClickAt(70, 70);
  CtrlClickAt(220, 70);
  ASSERT_EQ(panel->SelectedCount(), 2);
  int ends = 0;
  panel->OnDragEnd = [&](TObject*, TDiagramDragKind) { ++ends; };
  // The press comes without Ctrl on an item that is already selected, and the group survives it:
  // both items travel by (30, 30). The drag as a whole reports one end, not one for each item.
  Drag(TPoint(70, 70), TPoint(100, 100));
  EXPECT_EQ(a->BoundsRect(), Bounds(80, 80, 60, 40));
  EXPECT_EQ(b->BoundsRect(), Bounds(230, 80, 60, 40));
  EXPECT_EQ(ends, 1);
  // Down onto the third item: both jump back, no end is reported.
  Drag(TPoint(100, 100), TPoint(100, 200));
  // Only b hits something: at y 180 to 220 it would cover the third item's top at 210. a would
  // have been free there, yet it returns as well, since a group drag is undone as a whole.
  EXPECT_EQ(a->BoundsRect(), Bounds(80, 80, 60, 40));
  EXPECT_EQ(b->BoundsRect(), Bounds(230, 80, 60, 40));
  EXPECT_EQ(ends, 1);
  // An item that may overlap is left out of the test.
  other->SetOption(TDiagramItemOption::MayOverlap, true);
  Drag(TPoint(100, 100), TPoint(100, 200));
  EXPECT_EQ(b->BoundsRect(), Bounds(230, 180, 60, 40));
  EXPECT_EQ(ends, 2);
}

TEST_F(SurfaceTest, AVetoDropsTheStepAndTheNextTriesAgainFromTheSnapshot) {
  TFillItem* item = AddItem(100, 100, 80, 40, true);
  bool allowMoves = false;
  // Other kinds of drag leave the answer as the panel passed it in. The flag is read by reference,
  // so the test can change its mind in the middle of a drag.
  panel->OnDragQuery = [&](TObject*, TDiagramDragKind kind, bool& allow) {
    if (kind == TDiagramDragKind::Move) allow = allowMoves;
  };
  Press(140, 120);
  MoveTo(160, 130);
  EXPECT_EQ(item->BoundsRect(), Bounds(100, 100, 80, 40));
  allowMoves = true;
  MoveTo(170, 135);
  Release(170, 135);
  // The offset counts from the press at (140, 120): (170, 135) gives (30, 15). Had the vetoed step
  // been dropped from the sum, the item would have moved by only (10, 5), to (110, 105).
  EXPECT_EQ(item->BoundsRect(), Bounds(130, 115, 80, 40));
}

// ---- Rubber band and keys --------------------------------------------------------------------------------
TEST_F(SurfaceTest, TheRubberBandSelectsWhatItTouchesAndIsDrawnTranslucentBlue) {
  TFillItem* a = AddItem(50, 50, 40, 40);
  TFillItem* b = AddItem(150, 50, 40, 40);
  TFillItem* c = AddItem(300, 300, 40, 40);
  // The press must land on empty space, since a press on an item would start a drag of that item.
  Press(20, 20);
  MoveTo(100, 60);
  MoveTo(170, 110);
  EXPECT_EQ(panel->RubberBandRect(), TRect(20, 20, 170, 110));
  const DWORD inside = PixelAt(120, 100);  // white under the band
  EXPECT_EQ(inside & 255, 255u);
  // White keeps its full blue while red falls from 255 to about 205, which shows a see-through
  // fill and not a solid one.
  EXPECT_NEAR(static_cast<int>((inside >> 16) & 255), 205, 3);
  const DWORD outside = PixelAt(200, 140);
  EXPECT_EQ(outside & 0xFFFFFF, 0xFFFFFFu);
  // Matches only strong blue, so the outline is found but not the fill, whose red of about 205 is
  // over the limit. The items' own green does not match either.
  const TRect line = PixelBox(TRect(0, 0, 250, 200), [](DWORD rgb) {
    return (rgb & 255) > 200 && ((rgb >> 16) & 255) < 100 && ((rgb >> 8) & 255) < 100;
  });
  EXPECT_NEAR(line.Left, 21, 1);
  EXPECT_NEAR(line.Bottom, 109, 1);
  Release(170, 110);
  EXPECT_TRUE(a->Selected());
  // The band ends at x 170, halfway across b, which runs from 150 to 190. Touching is enough; an
  // item need not be enclosed.
  EXPECT_TRUE(b->Selected());
  EXPECT_FALSE(c->Selected());
  EXPECT_TRUE(panel->RubberBandRect().IsEmpty());
  // A click without a drag is an empty band: nothing stays selected.
  ClickAt(400, 20);
  EXPECT_EQ(panel->SelectedCount(), 0);
}

TEST_F(SurfaceTest, TabAndArrowsMoveTheSelectionAndEscapeCancelsTheMouse) {
  TFillItem* a = AddItem(50, 50, 40, 40);
  TFillItem* b = AddItem(150, 50, 40, 40);
  TFillItem* c = AddItem(250, 50, 40, 40);
  // Keys go to the focused control, so the panel must have the focus before the first Tab. With
  // nothing selected, that Tab picks the first item.
  panel->SetFocus();
  Pump();
  Key(VK_TAB);
  EXPECT_EQ(panel->GetSelectedItem(), a);
  Key(VK_TAB);
  EXPECT_EQ(panel->GetSelectedItem(), b);
  EXPECT_EQ(panel->SelectedCount(), 1);
  // Shift is held around the Tab to step backwards, and is let go again so that the arrow keys
  // below arrive without it.
  vcltest::KeyDown(VK_SHIFT);
  Key(VK_TAB);
  vcltest::KeyUp(VK_SHIFT);
  Pump();
  EXPECT_EQ(panel->GetSelectedItem(), a);
  Key(VK_LEFT);  // arrows always wrap
  EXPECT_EQ(panel->GetSelectedItem(), c);
  Key(VK_RIGHT);
  EXPECT_EQ(panel->GetSelectedItem(), a);
  Key(VK_DOWN);
  EXPECT_EQ(panel->GetSelectedItem(), b);
  // Escape takes the mouse back from a rubber band.
  Press(400, 300);
  EXPECT_EQ(GetCaptureControl(), panel);
  Key(VK_ESCAPE);
  EXPECT_NE(GetCaptureControl(), panel);
  // Escape ended the capture but the scripted button is still down, so it is let go here.
  vcltest::LeftUp();
  Pump();
}

TEST_F(SurfaceTest, TabOnTheLastItemOfATabStopPanelLeavesIt) {
  // A second tab stop on the form, placed right of the panel's edge at x 660, gives the focus
  // somewhere to go.
  auto* next = new TScrollBox(form);
  next->SetParent(form);
  next->SetBounds(680, 20, 30, 30);
  next->SetTabStop(true);
  panel->SetTabStop(true);
  panel->SetPanelOption(TDiagramPanelOption::Designing, false);
  AddItem(50, 50, 40, 40);
  TFillItem* last = AddItem(150, 50, 40, 40);
  TFillItem* skipped = AddItem(250, 50, 40, 40);
  // Without its tab stop the third item does not count, so the second is the final stop and Tab
  // from it leaves the panel.
  skipped->SetOption(TDiagramItemOption::TabStop, false);
  panel->SetFocus();
  Pump();
  panel->SelectItem(last);
  Key(VK_TAB);
  EXPECT_EQ(panel->SelectedCount(), 0);
  EXPECT_TRUE(next->Focused());
}

// ---- Cursors ---------------------------------------------------------------------------------------------
TEST_F(SurfaceTest, HandleCursorsTurnWithTheItem) {
  TFillItem* item = AddItem(200, 150, 100, 60, true);
  struct Case {
    double angle;
    int zone;
    TCursor cursor;
  };
  // The cursor follows the direction a handle points in after the turn, taken to the nearest of
  // the diagonal and straight arrows. Top-left points 45 degrees left of up; turned by 50 it is 5
  // degrees right of up, hence the vertical arrow. The top handle turned by -50 comes close to the
  // up-left diagonal.
  const Case cases[] = {{0, diagramzone::TopLeft, crSizeNWSE}, {50, diagramzone::TopLeft, crSizeNS},
                        {-50, diagramzone::Top, crSizeNWSE},   {0, diagramzone::Body, crSizeAll},
                        {0, diagramzone::Rotate, crRotate}};
  for (const Case& c : cases) {
    item->SetAngle(c.angle);
    const TPoint at = c.zone == diagramzone::Body ? OnPanel(item, TPoint(60, 30))
                                                  : OnPanel(item, HandlePoint(c.zone, 100, 60));
    MoveTo(at.X, at.Y);
    // Checked twice: the item's own property, and the cursor the window system really shows after
    // the mouse move.
    EXPECT_EQ(item->Cursor(), c.cursor) << "zone " << c.zone << " at " << c.angle;
    EXPECT_EQ(GetCursor(), Screen->Cursors(c.cursor)) << "zone " << c.zone << " at " << c.angle;
  }
  // Pressed on the rotate handle, the cursor shows the turn under way.
  item->SetAngle(0);
  const TPoint handle = OnPanel(item, HandlePoint(diagramzone::Rotate, 100, 60));
  Press(handle.X, handle.Y);
  EXPECT_EQ(GetCursor(), Screen->Cursors(crRotating));
  Release(handle.X, handle.Y);
  EXPECT_EQ(GetCursor(), Screen->Cursors(crRotate));
  // Not designing: the hand over an item that asks for it, else the arrow.
  panel->SetPanelOption(TDiagramPanelOption::Designing, false);
  item->SetOption(TDiagramItemOption::HandCursor, true);
  MoveTo(250, 180);
  EXPECT_EQ(GetCursor(), Screen->Cursors(crHandPoint));
  item->SetOption(TDiagramItemOption::HandCursor, false);
  // One pixel beside the last point, so that the mouse really moves and the cursor is chosen
  // again.
  MoveTo(251, 180);
  EXPECT_EQ(GetCursor(), Screen->Cursors(crDefault));
  // The program's rotate cursors are registered numbers of their own.
  EXPECT_NE(crRotate, crDefault);
  EXPECT_NE(crRotating, crRotate);
  EXPECT_NE(Screen->Cursors(crRotate), Screen->Cursors(crDefault));
  // At shut-down both numbers are given back.
  const TCursor rotate = crRotate;
  UnregisterDiagramCursors();
  EXPECT_EQ(crRotate, crDefault);
  EXPECT_EQ(Screen->Cursors(rotate), Screen->Cursors(crDefault));
  // The cursor numbers are shared by the whole process, so they are registered again for whatever
  // runs after this test.
  RegisterDiagramCursors();
  EXPECT_NE(crRotate, crDefault);
}

// ---- Page and zoom ---------------------------------------------------------------------------------------
TEST_F(SurfaceTest, ZoomAndPageSizeEdgeCases) {
  TFillItem* item = AddItem(100, 50, 80, 40);
  int zoomMessages = 0;
  // The item's window procedure is wrapped to count zoom messages. Every message is still passed
  // on to the old one, without which the item would not react to the zoom.
  TWndMethod inner = item->WindowProc;
  item->WindowProc = [&](TMessage& m) {
    if (m.Msg == CM_DIAGRAMZOOMCHANGED) ++zoomMessages;
    inner(m);
  };
  // A zoom of 0 is refused and a zoom equal to the current one changes nothing; neither sends the
  // items a message.
  panel->SetZoom(0);
  panel->SetZoom(1);
  EXPECT_EQ(zoomMessages, 0);
  EXPECT_EQ(item->BoundsRect(), Bounds(100, 50, 80, 40));
  panel->SetZoom(0.5);
  EXPECT_EQ(zoomMessages, 1);
  EXPECT_EQ(item->BoundsRect(), Bounds(50, 25, 40, 20));
  // The wrapper refers to locals of this test, while the item lives on until TearDown deletes the
  // form.
  item->WindowProc = inner;
  // A page width set from nothing keeps the horizontal positions.
  auto* fresh = new TDiagramPanel(form);
  fresh->SetParent(form);
  auto* loose = new TFillItem(form);
  loose->SetParent(fresh);
  loose->SetBoundsF(30, 40, 50, 20);
  fresh->SetPageWidth(757);
  EXPECT_FLOAT_EQ(loose->BoundsF().X, 30);
  // Twice the former width of 757, so positions double and X goes from 30 to 60. The first setting
  // had no earlier width to scale from.
  fresh->SetPageWidth(1514);
  EXPECT_FLOAT_EQ(loose->BoundsF().X, 60);
}

TEST_F(SurfaceTest, AFittedCentredPageGetsMarginsInTheMarginColour) {
  panel->SetBounds(20, 20, 380, 400);
  panel->SetMarginColor(static_cast<TColor>(0x00204060));  // BGR: RGB 0x604020
  panel->SetPanelOption(TDiagramPanelOption::CenterPage, true);
  panel->SetPanelOption(TDiagramPanelOption::ZoomToFit, true);
  panel->SetPageWidth(757);
  panel->SetPageHeight(568);
  Pump();
  // The width decides: 380 / 757 is about 0.502, while the height alone would allow 400 / 568,
  // about 0.704. The page is then 285 pixels high, which leaves 115 spare, and half of that,
  // rounded down, is a margin of 57 above and below.
  EXPECT_DOUBLE_EQ(panel->Zoom(), 380.0 / 757);
  EXPECT_EQ(panel->SpareWidth(), 0);
  EXPECT_EQ(panel->SpareHeight(), 400 - 285);
  EXPECT_EQ(panel->ClientHeight(), 400 - 2 * 57);
  RECT wr, fr;
  GetWindowRect(panel->Handle(), &wr);
  GetWindowRect(form->Handle(), &fr);
  // Counts from the panel's window corner. The margins lie outside the client area, so PixelAt,
  // which starts at the client origin, would be off by the top margin.
  auto windowPixel = [&](int x, int y) { return vcltest::Pixel(form->Handle(), wr.left - fr.left + x, wr.top - fr.top + y); };
  EXPECT_EQ(windowPixel(100, 10) & 0xFFFFFF, 0x604020u);
  EXPECT_EQ(windowPixel(100, 400 - 10) & 0xFFFFFF, 0x604020u);
  EXPECT_EQ(windowPixel(100, 200) & 0xFFFFFF, 0xFFFFFFu);  // the page
}

// ---- Pixel probes ----------------------------------------------------------------------------------------
TEST_F(SurfaceTest, SelectedItemsShowAFrameAndHandlesOnlyWhileDesigning) {
  TFillItem* item = AddItem(100, 100, 80, 40, true);
  Pump();
  Shot("selected");
  EXPECT_TRUE(diagramtest::IsWhite(PixelAt(100, 100)));  // top-left handle over the item's corner
  EXPECT_TRUE(diagramtest::IsWhite(PixelAt(179, 139)));  // bottom-right handle
  EXPECT_TRUE(diagramtest::IsWhite(PixelAt(149, 80)));   // the rotate handle
  // The red outlines reach 3 pixels beyond the handle centres: the left is 100 - 3 = 97. The top
  // is 77 and not 97 because the rotate handle sits above the item, centred at y 80.
  const TRect red = PixelBox(TRect(60, 60, 240, 170), diagramtest::IsRed);
  EXPECT_NEAR(red.Left, 97, 1);
  EXPECT_NEAR(red.Top, 77, 1);
  EXPECT_NEAR(red.Right, 184, 1);
  EXPECT_NEAR(red.Bottom, 144, 1);
  // The frame is dashed: along the top edge between the handles some pixels are red, some not.
  int redOnEdge = 0;
  // Samples 32 pixels. The two limits below rule out both a missing frame, with no red, and a
  // solid one, with 32 red.
  for (int x = 108; x < 140; ++x) redOnEdge += diagramtest::IsRed(PixelAt(x, 100)) ? 1 : 0;
  EXPECT_GT(redOnEdge, 4);
  EXPECT_LT(redOnEdge, 28);
  EXPECT_EQ(PixelAt(140, 120) & 0xFFFFFF, 0x30A050u);  // the content

  // The item stays selected, so it is the designing option alone that takes the decorations away.
  panel->SetPanelOption(TDiagramPanelOption::Designing, false);
  Pump();
  EXPECT_TRUE(PixelBox(TRect(60, 60, 240, 170), diagramtest::IsRed).IsEmpty());
  EXPECT_EQ(PixelAt(100, 100) & 0xFFFFFF, 0x30A050u);
  EXPECT_TRUE(diagramtest::IsWhite(PixelAt(149, 80)));  // the page, no handle
  (void)item;
}

TEST_F(SurfaceTest, AnItemUnderTheMouseShowsABlueFrame) {
  AddItem(100, 100, 80, 40);
  MoveTo(140, 120);
  // Blue with almost no red or green: neither the white page nor the item's green fill passes.
  const TRect blue = PixelBox(TRect(60, 60, 240, 170), [](DWORD rgb) {
    return (rgb & 255) > 200 && ((rgb >> 16) & 255) < 60 && ((rgb >> 8) & 255) < 60;
  });
  EXPECT_FALSE(blue.IsEmpty());
  EXPECT_TRUE(PixelBox(TRect(60, 60, 240, 170), diagramtest::IsRed).IsEmpty());
}

TEST_F(SurfaceTest, ThePageRendersScaledWithoutDecorations) {
  // Selected while designing, so on screen it has handles and a frame. The render has to leave
  // them out.
  TFillItem* item = AddItem(100, 100, 80, 40, true);
  panel->ScrollTo(0, 0);
  // Half the page's size in each direction, so the item is expected at (50, 50) with a size of 40
  // by 20.
  auto bitmap = panel->RenderToBitmap(false, 320, 240);
  ASSERT_EQ(bitmap->GetWidth(), 320u);
  BitmapData data{};
  bitmap->LockBits(nullptr, ImageLockModeRead, PixelFormat32bppARGB, data);
  // Reads through the shared data record, so the same helper serves the second bitmap once that
  // one is locked. Valid only between LockBits and UnlockBits. Rows are Stride bytes apart, hence
  // the byte pointer.
  auto at = [&](int x, int y) {
    return reinterpret_cast<const std::uint32_t*>(static_cast<const unsigned char*>(data.Scan0) + y * data.Stride)[x];
  };
  EXPECT_EQ(at(70, 60), 0xFF30A050u);  // the item at half size
  EXPECT_EQ(at(49, 49), 0xFFFFFFFFu);  // no handle in a render
  EXPECT_EQ(at(10, 10), 0xFFFFFFFFu);  // the panel's colour
  bitmap->UnlockBits(data);
  auto clear = panel->RenderToBitmap(true, 320, 240);
  clear->LockBits(nullptr, ImageLockModeRead, PixelFormat32bppARGB, data);
  EXPECT_EQ(at(10, 10) >> 24, 0u);  // transparent: nothing cleared
  EXPECT_EQ(at(70, 60), 0xFF30A050u);
  clear->UnlockBits(data);
  // The transparent mode must not outlast the render that asked for it.
  EXPECT_FALSE(panel->HasPaintFlag(TDiagramPaintFlag::Transparent));
  EXPECT_GT(item->Painted, 0);
  // The same picture as a PNG graphic.
  auto png = panel->RenderToPNG(false, 160, 120);
  ASSERT_NE(png->GetImage(), nullptr);
  EXPECT_EQ(png->GetImage()->GetWidth(), 160u);
  EXPECT_EQ(png->GetImage()->GetHeight(), 120u);
}

}  // namespace
