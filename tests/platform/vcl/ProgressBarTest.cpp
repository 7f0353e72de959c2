// The platform's progress bar: the bar follows its position in its range;
// with the marquee style, PBM_SETMARQUEE starts a block that steps on the
// window's timer (the fake message clock) and stops it again.
#include "platform/vcl/ProgressBar.h"

#include "controls/ControlsTestSupport.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/VclTestSupport.h"

namespace {

// The tests drive the bar with window messages and check both its own state and the pixels it
// paints.
class ProgressBarTest : public controlstest::ControlsTest {
protected:
  TProgressBar* MakeBar() {
    form = new TForm(nullptr);
    made.push_back(form);
    form->SetBounds(0, 0, 300, 80);
    auto* bar = new TProgressBar(form);
    bar->SetParent(form);
    bar->SetBounds(10, 10, 200, 18);
    form->Show();
    Pump();
    return bar;
  }
  // The highlight's share of a column of the bar (0x00RRGGBB probe).
  bool Filled(TProgressBar* bar, int x) {
    // The repaint comes first so that the probe sees the bar's present state. Row 9 is the middle
    // of its 18 pixels.
    bar->Repaint();
    const TPoint p = bar->ClientToScreen(TPoint(x, 9));
    RECT window;
    GetWindowRect(form->Handle(), &window);
    // The probe takes window coordinates and this form keeps its border, so the point goes through
    // the screen and loses the window's origin.
    const DWORD c = vcltest::Pixel(form->Handle(), p.X - window.left, p.Y - window.top);
    const DWORD highlight = ColorToRGB(clHighlight);
    // A COLORREF holds red in its low byte and the probe holds blue there, so the two swap:
    // 0x00D77800 becomes 0x000078D7.
    const DWORD rgb = ((highlight & 0xFF) << 16) | (highlight & 0xFF00) | ((highlight >> 16) & 0xFF);
    return c == rgb;
  }
  TForm* form = nullptr;
};

}  // namespace

TEST_F(ProgressBarTest, TheBarFollowsItsPosition) {
  TProgressBar* bar = MakeBar();
  SendMessage(bar->Handle(), PBM_SETRANGE32, 0, 1000);
  // PBM_SETPOS returns the position before the change, here 0. At 250 of 1000 about 50 of the 200
  // columns are filled, which puts column 20 inside and column 150 outside.
  EXPECT_EQ(SendMessage(bar->Handle(), PBM_SETPOS, 250, 0), 0);
  EXPECT_EQ(bar->Position(), 250);
  EXPECT_TRUE(Filled(bar, 20));
  EXPECT_FALSE(Filled(bar, 150));
  bar->SetPosition(5000);
  EXPECT_EQ(bar->Position(), 1000) << "kept in its range";
  EXPECT_TRUE(Filled(bar, 190));
}

TEST_F(ProgressBarTest, TheMarqueeStepsOnItsTimerUntilStopped) {
  TProgressBar* bar = MakeBar();
  const HWND h = bar->Handle();
  SetWindowLong(h, GWL_STYLE, GetWindowLong(h, GWL_STYLE) | PBS_MARQUEE);
  ASSERT_TRUE(bar->MarqueeStyle());
  SendMessage(h, PBM_SETMARQUEE, 1, 100);
  EXPECT_TRUE(bar->MarqueeRunning());
  const int start = bar->MarqueeOffset();
  // Each interval is pumped on its own so that two separate ticks arrive; together they move the
  // block by 10 pixels.
  clock.Advance(100);
  Pump();
  clock.Advance(100);
  Pump();
  EXPECT_EQ(bar->MarqueeOffset(), start + 10);
  EXPECT_TRUE(Filled(bar, bar->MarqueeOffset() + TProgressBar::kBlockWidth / 2));
  EXPECT_FALSE(Filled(bar, bar->MarqueeOffset() + TProgressBar::kBlockWidth + 40));
  SendMessage(h, PBM_SETMARQUEE, 0, 0);
  const int stopped = bar->MarqueeOffset();
  // Five of the former 100 ms intervals pass, so a timer still running would have moved the
  // offset.
  clock.Advance(500);
  Pump();
  EXPECT_EQ(bar->MarqueeOffset(), stopped);
  EXPECT_FALSE(Filled(bar, stopped + TProgressBar::kBlockWidth / 2)) << "a stopped marquee shows no block";
}
