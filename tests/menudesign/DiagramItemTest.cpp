// The design item on its own and on a panel: neutral answers without a
// panel, bounds that keep their fractions through zoom and scroll, angles,
// state bits, logical rectangles and keys.
#include <gtest/gtest.h>

#include <memory>

#include "DiagramsTestSupport.h"
#include "core/AppMessages.h"

namespace {

using diagramtest::SurfaceTest;
using diagramtest::TFillItem;

TEST_F(SurfaceTest, AnItemWithoutAPanelGetsNeutralAnswers) {
  auto item = std::make_unique<TFillItem>(nullptr);
  EXPECT_EQ(item->BoundsRect(), Bounds(0, 0, 100, 50));
  EXPECT_EQ(item->Constraints()->MinWidth(), 14);
  EXPECT_EQ(item->Constraints()->MinHeight(), 14);
  EXPECT_EQ(item->Options(), 62);
  EXPECT_EQ(item->GetZoom(), 1.0);
  EXPECT_FALSE(item->IsDesigning());
  EXPECT_FALSE(item->ParentHasOption(TDiagramPanelOption::AllowOverlap));
  const TDiagramPageInfo info = item->GetPageInfo();
  EXPECT_EQ(info.RangeX + info.RangeY + info.PageWidth + info.PageHeight + info.ScrollX + info.ScrollY, 0);
  // Selected, but nothing to design on: no zones, no handles.
  item->SetState(TDiagramItemState::Selected, true);
  EXPECT_EQ(item->GetHitZone(0, 0), diagramzone::None);
  EXPECT_EQ(item->GetHitZone(50, 25), diagramzone::None);
}

TEST_F(SurfaceTest, PanelAnswersTheItemsQuestions) {
  panel->SetZoom(0.5);
  panel->ScrollTo(0, 0);
  TFillItem* item = AddItem(10, 10, 40, 20);
  EXPECT_DOUBLE_EQ(item->GetZoom(), 0.5);
  EXPECT_TRUE(item->IsDesigning());
  EXPECT_TRUE(item->ParentHasOption(TDiagramPanelOption::AllowOverlap));
  EXPECT_FALSE(item->ParentHasOption(TDiagramPanelOption::ClampCenter));
  const TDiagramPageInfo info = item->GetPageInfo();
  EXPECT_EQ(info.RangeX, 320);
  EXPECT_EQ(info.RangeY, 240);
  EXPECT_EQ(info.PageWidth, 640);
  EXPECT_EQ(info.PageHeight, 480);
  EXPECT_EQ(panel->Perform(CM_DIAGRAMGETZOOM), 32768);
}

TEST_F(SurfaceTest, BoundsKeepTheirFractionsAndRoundHalfToEven) {
  TFillItem* item = AddItem(10.5f, 11.5f, 40.25f, 20.75f);
  EXPECT_EQ(item->BoundsRect(), Bounds(10, 12, 40, 21));
  EXPECT_FLOAT_EQ(item->BoundsF().X, 10.5f);
  EXPECT_FLOAT_EQ(item->BoundsF().Height, 20.75f);
  // The integer setter takes the float bounds along exactly.
  item->SetBounds(3, 4, 50, 60);
  EXPECT_FLOAT_EQ(item->BoundsF().X, 3);
  EXPECT_FLOAT_EQ(item->BoundsF().Width, 50);
  // The paint rectangle follows the integer position once the fractions
  // stray more than a pixel from it.
  item->SetBoundsF(7.5f, 8.25f, 50, 60);
  EXPECT_FLOAT_EQ(item->GetPaintRect().X, 7.5f);
}

TEST_F(SurfaceTest, ZoomingBackAndForthDoesNotDrift) {
  TFillItem* item = AddItem(33.3f, 21.7f, 71.1f, 45.9f);
  const TDiagramRectF before = item->BoundsF();
  const TRect logical = item->GetLogicalRect();
  for (int i = 0; i < 20; ++i) {
    panel->SetZoom(0.37 + i * 0.11);
    panel->SetZoom(1.0);
  }
  EXPECT_NEAR(item->BoundsF().X, before.X, 1e-3);
  EXPECT_NEAR(item->BoundsF().Y, before.Y, 1e-3);
  EXPECT_NEAR(item->BoundsF().Width, before.Width, 1e-3);
  EXPECT_EQ(item->GetLogicalRect(), logical);
  // At zoom 2 the item doubles; its logical rectangle stays.
  panel->SetZoom(2.0);
  EXPECT_NEAR(item->BoundsF().Width, 2 * before.Width, 1e-3);
  EXPECT_EQ(item->GetLogicalRect(), logical);
}

TEST_F(SurfaceTest, ScrollingMovesByWholePixelsAndKeepsFractions) {
  panel->SetZoom(2.0);  // the page is 1280 x 960 now: the panel scrolls
  TFillItem* item = AddItem(100.25f, 80.75f, 50, 40);
  const TRect logical = item->GetLogicalRect();
  panel->ScrollTo(60, 30);
  EXPECT_FLOAT_EQ(item->BoundsF().X, 40.25f);
  EXPECT_FLOAT_EQ(item->BoundsF().Y, 50.75f);
  EXPECT_EQ(item->GetLogicalRect(), logical);
  // Through the scroll bar messages too.
  panel->Perform(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0));
  EXPECT_FLOAT_EQ(item->BoundsF().X, 100.25f);
  // Logical bounds set back at any scroll land at the same page place.
  panel->ScrollTo(100, 100);
  item->SetLogicalBounds(Bounds(10, 20, 30, 40));
  EXPECT_EQ(item->GetLogicalRect(), Bounds(10, 20, 30, 40));
  EXPECT_EQ(item->BoundsRect(), Bounds(-80, -60, 60, 80));
}

TEST_F(SurfaceTest, AnglesAreNormalisedAndAnnounced) {
  TFillItem* item = AddItem(100, 100, 80, 40);
  int announced = 0;
  TWndMethod inner = item->WindowProc;
  item->WindowProc = [&](TMessage& m) {
    if (m.Msg == CM_DIAGRAMANGLECHANGED) ++announced;
    inner(m);
  };
  item->SetAngle(370);
  EXPECT_DOUBLE_EQ(item->Angle(), 10);
  item->SetAngle(10);  // no change, no message
  item->SetAngle(-730);
  EXPECT_DOUBLE_EQ(item->Angle(), -10);
  EXPECT_EQ(announced, 2);
  // Turning leaves the bounds; the logical bounding box grows.
  item->SetAngle(90);
  EXPECT_EQ(item->BoundsRect(), Bounds(100, 100, 80, 40));
  EXPECT_EQ(item->GetLogicalBoundingRect(), Bounds(120, 80, 40, 80));
  item->WindowProc = inner;
}

TEST_F(SurfaceTest, StateAndOptionBitsChangeOneAtATime) {
  TFillItem* item = AddItem(10, 10, 40, 40);
  item->SetOption(TDiagramItemOption::KeepAspect, true);
  item->SetOption(TDiagramItemOption::Rotatable, false);
  EXPECT_EQ(item->Options(), (62 | 128) & ~8);
  item->SetState(TDiagramItemState::Hot, true);
  EXPECT_EQ(item->State(), 2);
  // A font size at zoom 1 follows the zoom.
  item->SetFontSizeF(12);
  panel->SetZoom(1.5);
  item->SetFontSizeF(13);
  EXPECT_EQ(item->Font()->Size(), 20);  // 19.5 to the even neighbour
}

TEST_F(SurfaceTest, KeysReachTheFocusedItemAndAClearedKeyIsHandled) {
  TFillItem* item = AddItem(10, 10, 40, 40, true);
  panel->SetFocus();
  Pump();
  std::vector<Word> downs;
  std::u16string typed;
  item->OnKeyDown = [&](TObject*, Word& key, TShiftState) { downs.push_back(key); };
  item->OnKeyPress = [&](TObject*, WideChar& key) {
    typed += key;
    key = 0;
  };
  ASSERT_EQ(panel->FocusedItem(), item);
  vcltest::Key('A', u"a");
  Pump();
  EXPECT_EQ(downs, std::vector<Word>{'A'});
  EXPECT_EQ(typed, u"a");
  // A key the panel takes to move the selection does not reach the item.
  AddItem(100, 10, 40, 40);
  vcltest::Key(VK_TAB);
  Pump();
  EXPECT_EQ(downs, std::vector<Word>{'A'});
  EXPECT_NE(panel->FocusedItem(), item);
}

}  // namespace
