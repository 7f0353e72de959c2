// The list view's drag cursors, the auto-scrolling on the fake timer and the
// searching-folder spinner, headless.
#include <gtest/gtest.h>

#include "controls/ControlsTestSupport.h"
#include "controls/lists/KXComCtrls.h"
#include "platform/user/Windows.h"

namespace {

// A view that hands its auto-scroll timer to the scroller, as the list view does.
class TScrollingView : public TCustomControl {
public:
  using TCustomControl::TCustomControl;
  TKXAutoScroller* scroller = nullptr;

protected:
  void WndProc(TMessage& m) override {
    if (m.Msg == WM_TIMER && m.WParam == TKXAutoScroller::kTimerId && scroller) {
      scroller->Timer();
      return;
    }
    TCustomControl::WndProc(m);
  }
};

class KXListDragTest : public controlstest::ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    form = MakeForm(100, 100, 300, 200);
    view = new TScrollingView(form);
    view->SetParent(form);
    view->SetBounds(0, 0, 300, 200);
    form->Show();
    Pump();
  }
  // The fake timer: the clock moves on by ms and the messages due run.
  void Wait(int ms) {
    for (int t = 0; t < ms; t += 5) {
      clock.Advance(std::min(5, ms - t));
      Pump();
    }
  }
  TForm* form = nullptr;
  TScrollingView* view = nullptr;
};

TEST_F(KXListDragTest, CursorsAreLoadedFromTheProgramFolderOnce) {
  const TKXListCursor all[] = {TKXListCursor::DragMultiIcon, TKXListCursor::AutoScrollUp,
                               TKXListCursor::AutoScrollDown, TKXListCursor::AutoScrollLeft,
                               TKXListCursor::AutoScrollRight};
  std::vector<TCursor> seen;
  for (auto c : all) {
    const TCursor index = KXListCursor(c);
    EXPECT_NE(crDefault, index);
    EXPECT_NE(Screen->Cursors(0), Screen->Cursors(index));
    EXPECT_EQ(index, KXListCursor(c));  // the same slot again
    EXPECT_EQ(std::find(seen.begin(), seen.end(), index), seen.end());
    seen.push_back(index);
  }
  EXPECT_EQ(KXListCursor(TKXListCursor::AutoScrollDown), AutoScrollCursor(TKXAutoScrollDir::Down));
  EXPECT_EQ(crNone, AutoScrollCursor(TKXAutoScrollDir::None));
}

TEST_F(KXListDragTest, ScrollsEvery25MsByTheDepthUntilItCannotOrTheMouseLeaves) {
  std::vector<std::pair<int, int>> steps;
  int room = 3;  // the view can scroll three more times
  TKXAutoScroller scroller(view, [&](int dx, int dy) {
    steps.emplace_back(dx, dy);
    return --room >= 0;
  });
  view->scroller = &scroller;
  vcltest::MouseMove(100 + 150, 100 + 190);
  Pump();
  const TKXAutoScroll zone = scroller.DragOver(TPoint(150, 190), false, true);
  EXPECT_EQ(TKXAutoScrollDir::Down, zone.Dir);
  EXPECT_TRUE(scroller.Running());
  Wait(24);
  EXPECT_TRUE(steps.empty());
  Wait(1);
  ASSERT_EQ(1u, steps.size());
  Wait(25);
  ASSERT_EQ(2u, steps.size());
  EXPECT_EQ(std::make_pair(0, 30), steps[0]);
  Wait(100);  // the fourth scroll finds no room: the timer stops
  EXPECT_EQ(4u, steps.size());
  EXPECT_FALSE(scroller.Running());

  // Back into a zone, then the mouse leaves the view: the next tick stops.
  room = 100;
  steps.clear();
  scroller.DragOver(TPoint(150, 5), false, true);
  Wait(25);
  ASSERT_EQ(1u, steps.size());
  EXPECT_EQ(std::make_pair(0, -35), steps[0]);
  vcltest::MouseMove(100 + 150, 100 + 250);
  Wait(50);
  EXPECT_EQ(1u, steps.size());
  EXPECT_FALSE(scroller.Running());

  // Out of the zone stops at once; so does the end of the drag.
  vcltest::MouseMove(100 + 150, 100 + 190);
  scroller.DragOver(TPoint(150, 190), false, true);
  EXPECT_TRUE(scroller.Running());
  scroller.DragOver(TPoint(150, 100), false, true);
  EXPECT_FALSE(scroller.Running());
  scroller.DragOver(TPoint(150, 190), false, true);
  scroller.Stop();
  Wait(100);
  EXPECT_EQ(1u, steps.size());
}

TEST_F(KXListDragTest, SpinnerStepsWhilePlayingAndSitsInTheMiddle) {
  auto* spinner = new TKXSearchAnimate(view);
  spinner->SetParent(view);
  spinner->CenterInParent();
  EXPECT_EQ(TRect(126, 76, 174, 124), spinner->BoundsRect());
  spinner->Show();
  spinner->Play();
  Wait(TKXSearchAnimate::kInterval * 3);
  EXPECT_EQ(3, spinner->Frame());
  spinner->Stop();
  Wait(TKXSearchAnimate::kInterval * 3);
  EXPECT_EQ(3, spinner->Frame());
  // The dots are drawn: the darkest one stands out from the background.
  const TRect box = controlstest::InkBox(form->WindowHandle(), TRect(126, 76, 174, 124), 0xA0);
  EXPECT_FALSE(box.IsEmpty());
}

}  // namespace
