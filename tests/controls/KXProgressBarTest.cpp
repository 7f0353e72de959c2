// The skinned progress bar on the headless display with the default skin:
// how often it repaints as the position moves (one pixel's worth of value,
// always at 0 and at Max, every change without width), the rules of Min,
// Max and Position, and the bar and track as the skin draws them.
#include "controls/KXProgressBar.h"

#include <gtest/gtest.h>

#include <vector>

#include "controls/ControlsTestSupport.h"
#include "platform/rtl/TypInfo.h"

using namespace controlstest;

namespace {

// Counts the repaints the bar asks for.
class TCountingBar : public TKXProgressBar {
public:
  using TKXProgressBar::TKXProgressBar;
  // Counts requests, not paints, so a bar without a parent or a window can be measured; the base
  // call keeps the control's normal behaviour.
  void Invalidate() override {
    ++repaints;
    TKXProgressBar::Invalidate();
  }
  int repaints = 0;
};

class KXProgressBarTest : public ControlsTest {};

// Each case sets range and width, zeroes the counter, feeds the positions in order and compares
// the requests with the expected number. OnChange is counted separately because it must not be
// thinned out along with the repaints.
TEST_F(KXProgressBarTest, RepaintsOncePerPixelOfProgress) {
  struct Case {
    const char* what;
    int width;
    int max;
    std::vector<int> positions;
    int repaints;
    int step;
  };
  std::vector<int> hundreds, ones;
  for (int p = 100; p <= 100000; p += 100) hundreds.push_back(p);
  for (int p = 1; p <= 50; ++p) ones.push_back(p);
  // With a step of 500, the thousand positions 100, 200 ... 100000 repaint on each fifth one, 200
  // times. In the second case 99700 repaints, 99800 is only 100 further on, 100000 is Max and 0 is
  // the start, while 100 and 300 stay below a step: 3 in all.
  const Case cases[] = {
      {"every 500 units at width 200", 200, 100000, hundreds, 200, 500},
      {"always at Max and back at 0", 200, 100000, {100, 99700, 99800, 100000, 0, 300}, 3, 500},
      {"below one unit per pixel: every change", 200, 100, ones, 50, 1},
      {"zero width: every change", 0, 100000, ones, 50, 1},
      {"the same position again: nothing", 200, 100000, {600, 600, 600}, 1, 500},
  };
  for (const Case& c : cases) {
    TCountingBar bar(nullptr);
    bar.SetMax(c.max);
    bar.SetWidth(c.width);
    // The step is range over width, but at least 1: 100000 / 200 gives 500, while 100 / 200 would
    // round down to 0.
    EXPECT_EQ(bar.RepaintStep(), c.step) << c.what;
    int changes = 0;
    bar.OnChange = [&](TObject*) { ++changes; };
    // Zeroed after the setup, so that requests made by SetMax and SetWidth don't count.
    bar.repaints = 0;
    for (int p : c.positions) bar.SetPosition(p);
    EXPECT_EQ(bar.repaints, c.repaints) << c.what;
    int distinct = 0, last = 0;
    // Counts positions that differ from their predecessor, starting from the new bar's 0; the
    // comma updates last after the comparison.
    for (int p : c.positions) distinct += p != last, last = p;
    EXPECT_EQ(changes, distinct) << c.what << ": OnChange on every change, repainted or not";
  }
}

TEST_F(KXProgressBarTest, StepFollowsTheWidthAndTheRange) {
  TKXProgressBar bar(nullptr);
  EXPECT_EQ(bar.Width(), 200);
  EXPECT_EQ(bar.Height(), 16);
  bar.SetMax(100000);
  EXPECT_EQ(bar.RepaintStep(), 500);
  bar.SetWidth(100);
  EXPECT_EQ(bar.RepaintStep(), 1000);
  // The range counts, not Max alone: (100000 - 50000) / 100 is 500.
  bar.SetMin(50000);
  EXPECT_EQ(bar.RepaintStep(), 500);
  bar.SetWidth(0);
  EXPECT_EQ(bar.RepaintStep(), 1);
}

TEST_F(KXProgressBarTest, MinMaxAndPositionKeepTheirOrder) {
  TKXProgressBar bar(nullptr);
  int changes = 0;
  bar.OnChange = [&](TObject*) { ++changes; };
  bar.SetPosition(150);
  EXPECT_EQ(bar.Position(), 100) << "beyond Max stores Max";
  bar.SetPosition(100);
  EXPECT_EQ(changes, 1) << "the same position again fires nothing";
  bar.SetMax(60);
  EXPECT_EQ(bar.Position(), 60) << "a lower Max takes the position down";
  bar.SetMin(80);
  EXPECT_EQ(bar.Min(), 80) << "Min may go above Max";
  EXPECT_EQ(bar.Position(), 80) << "and takes the position up";
  bar.SetMax(80);
  EXPECT_EQ(bar.Max(), 81) << "a Max not above Min becomes Min + 1";
  bar.SetPosition(-5);
  EXPECT_EQ(bar.Position(), 80);
  EXPECT_EQ(changes, 4);
}

TEST_F(KXProgressBarTest, BarAndTrackOfTheSkinAtZeroFortyAndAHundredPercent) {
  // tools/gen_skin_buttons.cpp: the filled bar and the empty track.
  constexpr DWORD kBar = 0x3D7BD0, kTrack = 0xEEF0F3;
  EXPECT_EQ(FindClass(u"TKXProgressBar"), TKXProgressBar::StaticClass());
  TForm* form = MakeForm(100, 100, 240, 100, clRed);
  // The bars keep their default range of 0 to 100, so a percentage serves directly as the
  // position.
  const int percents[] = {0, 40, 100};
  std::vector<TKXProgressBar*> bars;
  for (int i = 0; i < 3; ++i) {
    auto* bar = new TKXProgressBar(form);
    bar->SetParent(form);
    bar->SetBounds(20, 10 + i * 30, 200, 16);
    bar->SetPosition(percents[i]);
    ASSERT_NE(bar->SkinPart(), nullptr) << "the default skin has the progress bar";
    EXPECT_TRUE(bar->Transparent());
    bars.push_back(bar);
  }
  form->Show();
  Pump();
  HWND w = form->Handle();
  for (int i = 0; i < 3; ++i) {
    const int y = 10 + i * 30 + 8;
    // Where the fill ends: the first track pixel from the left.
    int split = 20 + 200;
    for (int x = 22; x < 218; ++x)
      if (Near(vcltest::Pixel(w, x, y), kTrack)) {
        split = x;
        break;
      }
    if (percents[i] > 0) {
      EXPECT_TRUE(Near(vcltest::Pixel(w, 24, y), kBar)) << percents[i];
    }
    // At 40 percent the fill should end 80 pixels in, near x = 100. The tolerance of 4 also covers
    // the empty bar, where the scan starts 2 pixels in.
    EXPECT_NEAR(split - 20, 200 * percents[i] / 100, 4) << percents[i];
    EXPECT_EQ(vcltest::Pixel(w, 20, 10 + i * 30), 0xFF0000u) << "the rounded corner shows the form";
  }
}

}  // namespace
