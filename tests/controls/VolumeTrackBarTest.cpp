// The vertical volume slider: the value under the pointer (above the bar
// is Max, below it Min), the drag's events, range writes that leave the
// position alone, and an empty range.
#include "controls/VolumeTrackBar.h"

#include <gtest/gtest.h>

#include <string>

#include "controls/ControlsTestSupport.h"

using namespace controlstest;

namespace {

class VolumeTrackBarTest : public ControlsTest {
protected:
  TNVVolumTrackBar* MakeBar(const TSkinName& skin = u"NVVolumTrackBar") {
    form = MakeForm(40, 40, 80, 140);
    auto* bar = new TNVVolumTrackBar(form);
    bar->SetSkinName(skin);
    bar->SetParent(form);
    bar->SetBounds(20, 20, 40, 100);
    bar->OnChanging = [this, bar](TObject*) { log += "changing:" + std::to_string(bar->Position()) + " "; };
    bar->OnChange = [this](TObject*) { log += "change "; };
    bar->OnTrackButtonDown = [this](TObject*) { log += "down "; };
    bar->OnTrackButtonUp = [this](TObject*) { log += "up "; };
    return bar;
  }
  TForm* form = nullptr;
  std::string log;
};

TEST_F(VolumeTrackBarTest, ValueAtY) {
  // The default skin's thumb has no top or bottom margin: the whole height
  // maps onto the range; without a skin the bare formula (h - y) / h.
  struct {
    const char16_t* skin;
    int y, value;
  } cases[] = {
      {u"NVVolumTrackBar", -1, 100}, {u"NVVolumTrackBar", 101, 0}, {u"NVVolumTrackBar", 0, 100},
      {u"NVVolumTrackBar", 100, 0},  {u"NVVolumTrackBar", 25, 75}, {u"NVVolumTrackBar", 50, 50},
      {u"NoSuchItem", 30, 70},       {u"NoSuchItem", 105, 0},
  };
  for (const auto& c : cases) {
    TNVVolumTrackBar* bar = MakeBar(c.skin);
    EXPECT_EQ(bar->ValueAtY(c.y), c.value) << "y " << c.y;
  }
}

TEST_F(VolumeTrackBarTest, ThumbRestsAtTheValue) {
  TNVVolumTrackBar* bar = MakeBar();
  EXPECT_EQ(bar->ThumbRect(), TRect(8, 88, 32, 100));
  bar->SetPosition(100);
  EXPECT_EQ(bar->ThumbRect(), TRect(8, 0, 32, 12));
  bar->SetPosition(50);
  EXPECT_EQ(bar->ThumbRect(), TRect(8, 44, 32, 56));
}

TEST_F(VolumeTrackBarTest, DraggingAboveAndBelowAndTheEventsOfARelease) {
  TNVVolumTrackBar* bar = MakeBar();
  form->Show();
  Pump();
  vcltest::MouseMove(40 + 20 + 20, 40 + 20 + 50);
  vcltest::LeftDown();
  Pump();
  vcltest::MouseMove(40 + 20 + 20, 5);  // above the control
  Pump();
  EXPECT_EQ(bar->Position(), 100);
  vcltest::MouseMove(40 + 20 + 20, 400);  // below it
  Pump();
  vcltest::LeftUp();
  Pump();
  EXPECT_EQ(bar->Position(), 0);
  EXPECT_EQ(log, "down changing:50 changing:100 changing:0 up change ");

  // A press on the thumb and a release without movement still reports.
  log.clear();
  clock.Advance(1000);
  vcltest::Click(40 + 20 + 20, 40 + 20 + 95);
  Pump();
  EXPECT_EQ(log, "down up change ");
}

TEST_F(VolumeTrackBarTest, RangeWritesLeaveThePositionUntilTheNextWrite) {
  TNVVolumTrackBar* bar = MakeBar();
  bar->SetPosition(80);
  bar->SetMax(40);
  EXPECT_EQ(bar->Position(), 80);
  bar->SetPosition(80);
  EXPECT_EQ(bar->Position(), 40);
  EXPECT_EQ(log, "changing:80 changing:40 ");
}

TEST_F(VolumeTrackBarTest, AnEmptyRangeKeepsTheThumbAtTheBottom) {
  TNVVolumTrackBar* bar = MakeBar();
  bar->SetMin(30);
  bar->SetMax(30);
  bar->SetPosition(30);
  EXPECT_EQ(bar->ThumbRect().Bottom, 100);
  EXPECT_EQ(bar->ValueAtY(40), 30);
  form->Show();
  Pump();  // paints without dividing by zero
  TNVVolumTrackBar* bare = MakeBar(u"NoSuchItem");
  bare->SetMax(0);
  EXPECT_EQ(bare->ThumbRect().Bottom, 100);
  form->Show();
  Pump();
}

TEST_F(VolumeTrackBarTest, TheFillRisesToTheThumb) {
  TNVVolumTrackBar* bar = MakeBar();
  bar->SetPosition(50);
  form->Show();
  Pump();
  HWND w = form->Handle();
  auto blue = [](DWORD p) { return (p & 255) > ((p >> 16) & 255) + 60; };
  EXPECT_TRUE(blue(vcltest::Pixel(w, 20 + 20, 20 + 80))) << "filled below the thumb";
  EXPECT_FALSE(blue(vcltest::Pixel(w, 20 + 20, 20 + 20))) << "the empty track above it";
}

}  // namespace
