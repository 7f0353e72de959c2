// The horizontal slider on the headless display with the default skin: the
// setters' clipping and events, value <-> pixel in both directions (also for
// long ranges on wide bars, an empty range and a bar narrower than its
// thumb), the mouse scripts of thumb and cut markers, and the ticks.
#include "controls/KXTrackBar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/ControlsTestSupport.h"

using namespace controlstest;

namespace {

// Collects the bar's events as text in one log, each followed by a space, so a single comparison
// checks which events came, in what order and how often. The log lives as long as the test, so a
// test that builds several bars must clear it between them.
class KXTrackBarTest : public ControlsTest {
protected:
  // A bar on a form at (40, 40), with every event written to the log.
  TKXVideoTrackBar* MakeBar(int width = 360) {
    form = MakeForm(40, 40, width + 40, 80);
    auto* bar = new TKXVideoTrackBar(form);
    bar->SetParent(form);
    bar->SetBounds(20, 20, width, 24);
    bar->OnChange = [this](TObject*) { log += "change "; };
    // The position is read from the bar inside the handler, so the log also proves that the new
    // value is already in place when the event fires.
    bar->OnChanging = [this, bar](TObject*) { log += "changing:" + std::to_string(bar->Position()) + " "; };
    bar->OnTrackButtonDown = [this](TObject*) { log += "down "; };
    bar->OnTrackButtonUp = [this](TObject*) { log += "up "; };
    bar->OnCutButtonDown = [this](TObject*) { log += "cutdown "; };
    bar->OnCutButtonUp = [this](TObject*) { log += "cutup "; };
    bar->OnCutRangeChanging = [this](TKXVideoTrackBar* b, TCutPointer p) {
      log += (p == cpCutStart ? "start:" + std::to_string(b->CutStartPos()) : "end:" + std::to_string(b->CutEndPos())) + " ";
    };
    bar->OnCutRangeChange = [this](TKXVideoTrackBar*, TCutPointer p) {
      log += p == cpCutStart ? "startdone " : "enddone ";
    };
    return bar;
  }
  // Screen point of a bar point.
  void MoveOn(TKXVideoTrackBar* bar, int x, int y = 12) {
    // Adds the form's corner (40, 40) and the bar's place on the form to reach screen coordinates.
    // MakeForm's position and this 40 must change together. The default y of 12 is the middle of
    // the 24-pixel bar.
    vcltest::MouseMove(40 + bar->Left() + x, 40 + bar->Top() + y);
    Pump();
  }
  TForm* form = nullptr;
  std::string log;
};

struct TSetterStep {
  const char* what;  // min, max, pos, start, end, slide, step
  int value;
};
// Steps run in order on a new bar, which starts with the range 0..100 and the position and both
// cut ends at 0. The remaining fields are the state and the log expected after the last step.
struct TSetterCase {
  const char* name;
  std::vector<TSetterStep> steps;
  int min, max, position, cutStart, cutEnd;
  const char* log;
};

TEST_F(KXTrackBarTest, SettersKeepTheRangesAndFireOnlyOnChanging) {
  // A cut start is held at the current cut end, which is 0 at first: setting start 200 before end
  // 800 leaves it at 0 and logs nothing, hence the end-first order of the first case. Changes of
  // Min and Max move a cut end without any cut event, but a position they clip does fire. With
  // sliding on, the position stays within the cut: for 20..50 it goes from 0 to 20 at once, then
  // 70 gives 50 and 5 gives 20.
  const TSetterCase cases[] = {
      {"the clip editors' order", {{"max", 1000}, {"end", 800}, {"start", 200}, {"pos", 200}}, 0, 1000, 200, 200, 800,
       "end:800 start:200 changing:200 "},
      {"a cut start set before any cut end stays at the end", {{"max", 1000}, {"start", 200}, {"end", 800}}, 0, 1000,
       0, 0, 800, "end:800 "},
      {"position clipped to the range", {{"pos", 150}, {"pos", -5}}, 0, 100, 0, 0, 0, "changing:100 changing:0 "},
      {"an unchanged position fires nothing", {{"pos", 40}, {"pos", 40}}, 0, 100, 40, 0, 0, "changing:40 "},
      {"a lower Max clips the position", {{"pos", 90}, {"max", 50}}, 0, 50, 50, 0, 0, "changing:90 changing:50 "},
      {"Max below Min and Min above Max are ignored", {{"max", -1}, {"min", 101}}, 0, 100, 0, 0, 0, ""},
      {"Max below the cut start lowers only the cut end",
       {{"end", 80}, {"start", 60}, {"max", 40}}, 0, 40, 0, 60, 40, "end:80 start:60 "},
      {"Min above the cut end raises only the cut start",
       {{"end", 30}, {"min", 50}}, 50, 100, 50, 50, 30, "end:30 changing:50 "},
      {"the cut start is lowered to the cut end", {{"end", 30}, {"start", 70}}, 0, 100, 0, 30, 30, "end:30 start:30 "},
      {"the cut end is raised to the cut start", {{"end", 50}, {"start", 40}, {"end", 10}}, 0, 100, 0, 40, 40,
       "end:50 start:40 end:40 "},
      {"a cut end beyond Max is ignored", {{"end", 101}}, 0, 100, 0, 0, 0, ""},
      {"sliding within the default cut range pins the position", {{"pos", 60}, {"slide", 1}, {"pos", 70}}, 0, 100, 0,
       0, 0, "changing:60 changing:0 "},
      {"sliding within a cut range", {{"end", 50}, {"start", 20}, {"slide", 1}, {"pos", 70}, {"pos", 5}}, 0, 100, 20,
       20, 50, "end:50 start:20 changing:20 changing:50 changing:20 "},
  };
  for (const TSetterCase& c : cases) {
    SCOPED_TRACE(c.name);
    TKXVideoTrackBar* bar = MakeBar();
    // Drops what the previous case's bar wrote.
    log.clear();
    for (const TSetterStep& s : c.steps) {
      // Held as a std::string so that == compares the text and not two pointers. A step name that
      // matches none of the branches does nothing.
      const std::string w = s.what;
      if (w == "min") bar->SetMin(s.value);
      else if (w == "max") bar->SetMax(s.value);
      else if (w == "pos") bar->SetPosition(s.value);
      else if (w == "start") bar->SetCutStartPos(s.value);
      else if (w == "end") bar->SetCutEndPos(s.value);
      else if (w == "slide") bar->SetCutRangeSlide(s.value != 0);
    }
    EXPECT_EQ(bar->Min(), c.min);
    EXPECT_EQ(bar->Max(), c.max);
    EXPECT_EQ(bar->Position(), c.position);
    EXPECT_EQ(bar->CutStartPos(), c.cutStart);
    EXPECT_EQ(bar->CutEndPos(), c.cutEnd);
    EXPECT_EQ(log, c.log);
  }
}

TEST_F(KXTrackBarTest, TickStepTakesOnlyPositiveSteps) {
  TKXVideoTrackBar* bar = MakeBar();
  bar->SetTickStep(0);
  bar->SetTickStep(-3);
  EXPECT_EQ(bar->TickStep(), 1);
  bar->SetTickStep(25);
  EXPECT_EQ(bar->TickStep(), 25);
}

// The default skin's thumb is 14 wide with 1-pixel margins; a 360-pixel bar
// leaves it 344 pixels of travel.
struct TGeometryCase {
  // Two separate checks share a case: where the thumb stands for the position, and which value a
  // given x reads as. The second does not depend on the position.
  const char* name;
  int width, min, max, position;
  int thumbLeft;
  int x, valueAtX;
};

TEST_F(KXTrackBarTest, ValueAndPixelMapBothWays) {
  // The thumb's left edge is 1 + 344 x (value - Min) / (Max - Min), so 50 of 100 gives 173. The
  // way back takes the thumb's middle, 8 pixels in: x 180 gives 172 / 344, which is 50. At 2000
  // pixels the travel is 1984, so half the range gives 993. An empty range has nothing to divide
  // by and reads as Min; at 10 pixels no travel is left, so the thumb stays at 1 and x reads as
  // Min.
  const TGeometryCase cases[] = {
      {"start", 360, 0, 100, 0, 1, 8, 0},
      {"end", 360, 0, 100, 100, 345, 352, 100},
      {"middle, halves to even", 360, 0, 100, 50, 173, 180, 50},
      {"left of the bar", 360, 0, 100, 0, 1, -1, 0},
      {"right of the bar", 360, 0, 100, 0, 1, 361, 100},
      {"offset range", 360, -50, 50, 0, 173, 8, -50},
      // (value - Min) x length passes 2^31 here: 64-bit arithmetic keeps it right.
      {"a long clip on a wide bar", 2000, 0, 360000000, 180000000, 993, 1000, 180000000},
      {"an empty range", 360, 7, 7, 7, 1, 200, 7},
      {"a bar narrower than its thumb", 10, 0, 100, 60, 1, 5, 0},
  };
  for (const TGeometryCase& c : cases) {
    SCOPED_TRACE(c.name);
    TKXVideoTrackBar* bar = MakeBar(c.width);
    // Max goes first, while Min is still 0, so a case with a negative Max would be ignored here.
    // The position comes last because it is clipped to the range in force: 180000000 would be cut
    // to 100 under the default Max.
    bar->SetMax(c.max);
    bar->SetMin(c.min);
    bar->SetPosition(c.position);
    // The expected pixels rest on the skin's thumb, so without this part the whole test stops, not
    // just the case.
    ASSERT_NE(bar->SkinPart(1), nullptr);
    EXPECT_EQ(bar->ThumbRect().Left, c.thumbLeft);
    EXPECT_EQ(bar->ThumbRect().Width(), 14);
    EXPECT_EQ(bar->ValueAtX(c.x), c.valueAtX);
  }
}

TEST_F(KXTrackBarTest, TicksFallOnMultiplesOfTheStep) {
  // Ticks are multiples of the step counted from 0, not from Min: 1..10 by 5 gives 5 and 10, not 1
  // and 6. Below zero the first one is rounded up into the range, so -7 starts at -5. A range that
  // holds no multiple, such as 3..4 by 10, has no ticks.
  struct {
    int min, max, step;
    std::vector<int> ticks;
  } cases[] = {
      {1, 10, 5, {5, 10}},
      {-7, 7, 5, {-5, 0, 5}},
      {0, 3, 1, {0, 1, 2, 3}},
      {3, 4, 10, {}},
  };
  for (const auto& c : cases) {
    TKXVideoTrackBar* bar = MakeBar();
    bar->SetMax(c.max);
    bar->SetMin(c.min);
    bar->SetTickStep(c.step);
    EXPECT_EQ(bar->TickValues(), c.ticks) << c.min << ".." << c.max << " step " << c.step;
  }
  // A long range is stepped over, not scanned value by value.
  TKXVideoTrackBar* bar = MakeBar();
  bar->SetMax(2000000000);
  bar->SetTickStep(200000000);
  // 0 to 2000000000 in ten steps makes eleven ticks, both ends included. One step more would be
  // 2200000000, past the 32-bit limit, so the walk must end without an int overflowing.
  EXPECT_EQ(bar->TickValues().size(), 11u);
}

TEST_F(KXTrackBarTest, TicksAndOwnerDrawnTicksArePainted) {
  TKXVideoTrackBar* bar = MakeBar(360);
  bar->SetShowTicks(true);
  bar->SetTickStep(50);
  bar->SetTickColor(clRed);
  std::vector<int> asked;
  form->Show();
  Pump();
  HWND w = form->Handle();
  // The bar part's Y is 9: ticks stand above it, from the top, 8 pixels long.
  // Value v lies at x = 8 + trunc(v * 343 / 100) in the bar.
  auto isRed = [](DWORD p) { return ((p >> 16) & 255) > 200 && ((p >> 8) & 255) < 60; };
  // The first 20 is the bar's offset on the form. Value 50 gives 8 + 171 = 179 in the bar, and row
  // 3 lies within the 8-pixel tick. The check below takes 25, which is no multiple of 50 and so
  // must stay unmarked.
  for (int v : {0, 50, 100}) EXPECT_TRUE(isRed(vcltest::Pixel(w, 20 + 8 + v * 343 / 100, 20 + 3))) << v;
  EXPECT_FALSE(isRed(vcltest::Pixel(w, 20 + 8 + 25 * 343 / 100, 20 + 3)));

  bar->SetTickStyle(tkOwnerDraw);
  // The handler paints nothing itself: on true the bar draws its own tick, on false the place
  // stays empty. That is why 100 is still red below and 50 is not.
  bar->OnDrawTick = [&](TKXVideoTrackBar*, const TPoint& at, int length, int v) {
    asked.push_back(v);
    EXPECT_EQ(at.Y, 0);
    EXPECT_EQ(length, 8);
    return v != 50;
  };
  bar->Repaint();
  Pump();
  // The list grows with each paint, so this also requires exactly one paint since the handler was
  // set.
  EXPECT_EQ(asked, (std::vector<int>{0, 50, 100}));
  EXPECT_FALSE(isRed(vcltest::Pixel(w, 20 + 8 + 50 * 343 / 100, 20 + 3)));
  EXPECT_TRUE(isRed(vcltest::Pixel(w, 20 + 8 + 100 * 343 / 100, 20 + 3)));
}

TEST_F(KXTrackBarTest, TheFillReachesTheThumb) {
  TKXVideoTrackBar* bar = MakeBar(360);
  bar->SetPosition(50);
  form->Show();
  Pump();
  HWND w = form->Handle();
  // Compares blue with red instead of testing for an exact colour, so a grey track does not count
  // as filled. At position 50 the thumb covers 173 to 187, between the two points read.
  auto blue = [](DWORD p) { return (p & 255) > ((p >> 16) & 255) + 60; };
  EXPECT_TRUE(blue(vcltest::Pixel(w, 20 + 60, 20 + 12))) << "filled left of the thumb";
  EXPECT_FALSE(blue(vcltest::Pixel(w, 20 + 300, 20 + 12))) << "the empty track right of it";
}

// The x values are pixels within the bar. The pointer goes to pressX, then with the button down to
// moveX and releaseX, which lets a case drag away and come back.
struct TMouseCase {
  const char* name;
  bool showCuts;
  int startPosition, cutStart, cutEnd;
  int pressX, moveX, releaseX;
  int position, newCutStart, newCutEnd;
  const char* log;
};

// At 360 pixels: the thumb spans 1..15 at 0 and 345..359 at 100; the start
// marker lies at 7 + value * 3.44, the end marker at 1 + value * 3.44, 8
// pixels wide each.
TEST_F(KXTrackBarTest, MouseScripts) {
  // At x 8 the thumb at 0 and the start marker overlap, and the thumb takes the press. In the
  // hidden marker case the thumb is away at 100, so x 9 hits the start marker (7..15), just past
  // the end marker (1..9), and the position does not jump. A dragged end marker puts its left edge
  // at the pointer: (259 - 1) / 3.44 = 75 and (173 - 1) / 3.44 = 50. The press at 178 alone moves
  // nothing.
  const TMouseCase cases[] = {
      {"a press on the bar jumps there and a release reports it", false, 0, 0, 100, 180, 180, 180, 50, 0, 100,
       "down changing:50 up change "},
      {"the thumb is dragged", false, 0, 0, 100, 8, 352, 352, 100, 0, 100, "down changing:100 up change "},
      {"a release without movement still reports the change", false, 0, 0, 100, 8, 8, 8, 0, 0, 100,
       "down up change "},
      {"a drag past the end stops at Max", false, 0, 0, 100, 8, 500, 500, 100, 0, 100,
       "down changing:100 up change "},
      {"the hidden start marker at the left end takes the press", false, 100, 0, 0, 9, 9, 9, 100, 0, 0,
       "cutdown cutup "},
      {"the end marker is dragged", true, 0, 0, 50, 178, 259, 259, 0, 0, 75, "cutdown end:75 enddone cutup "},
      {"a marker moved back where it was reports no change", true, 0, 0, 50, 178, 259, 173, 0, 0, 50,
       "cutdown end:75 end:50 cutup "},
  };
  for (const TMouseCase& c : cases) {
    SCOPED_TRACE(c.name);
    TKXVideoTrackBar* bar = MakeBar(360);
    bar->SetShowCuts(c.showCuts);
    // The cut end goes before the cut start, which could not rise above it otherwise.
    bar->SetCutEndPos(c.cutEnd);
    bar->SetCutStartPos(c.cutStart);
    bar->SetPosition(c.startPosition);
    form->Show();
    Pump();
    // The setters above have logged their own events; only those of the mouse may count.
    log.clear();
    MoveOn(bar, c.pressX);
    vcltest::LeftDown();
    Pump();
    MoveOn(bar, c.moveX);
    MoveOn(bar, c.releaseX);
    vcltest::LeftUp();
    Pump();
    EXPECT_EQ(bar->Position(), c.position);
    EXPECT_EQ(bar->CutStartPos(), c.newCutStart);
    EXPECT_EQ(bar->CutEndPos(), c.newCutEnd);
    EXPECT_EQ(log, c.log);
    EXPECT_FALSE(bar->ThumbDragging());
    EXPECT_FALSE(bar->CutDragging(cpCutStart));
    EXPECT_FALSE(bar->CutDragging(cpCutEnd));
    // Each case opens its form at the same place, so the old one must not stay on screen there.
    form->Hide();
    clock.Advance(1000);  // no double clicks between cases
  }
}

TEST_F(KXTrackBarTest, ARightButtonPressMovesThePositionToo) {
  TKXVideoTrackBar* bar = MakeBar(360);
  form->Show();
  Pump();
  // The messages go to the form's window, so the point is in its client coordinates: 180 in the
  // bar plus the bar's offset of 20. As with the left button, (180 - 8) / 344 of the range gives
  // 50, with the same events.
  SendMessage(form->Handle(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20 + 180, 20 + 12));
  SendMessage(form->Handle(), WM_RBUTTONUP, 0, MAKELPARAM(20 + 180, 20 + 12));
  Pump();
  EXPECT_EQ(bar->Position(), 50);
  EXPECT_EQ(log, "down changing:50 up change ");
}

TEST_F(KXTrackBarTest, HotPiecesFollowThePointerAndLeaveWithIt) {
  TKXVideoTrackBar* bar = MakeBar(360);
  form->Show();
  Pump();
  MoveOn(bar, 8);
  EXPECT_TRUE(bar->ThumbHot());
  MoveOn(bar, 200);
  EXPECT_FALSE(bar->ThumbHot());
  // Makes the thumb hot again first; otherwise the last check would hold already before the
  // pointer leaves. The point (5, 5) lies outside the form, which starts at (40, 40).
  MoveOn(bar, 8);
  vcltest::MouseMove(5, 5);
  Pump();
  EXPECT_FALSE(bar->ThumbHot());
}

}  // namespace
