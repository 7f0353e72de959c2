// The slide strip on a headless display in the default skin: slot geometry,
// selection and deletion, reordering by dragging with the mouse (cursor,
// marker, OnExchange, automatic scrolling on the message clock), renaming in
// place (Enter, Esc, focus loss, long titles) and how slides paint.
#include "organize/SlideThumb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "controls/ControlsTestSupport.h"
#include "core/KXClasses.h"
#include "platform/user/WinMessages.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/VclTestSupport.h"

namespace {

using controlstest::ControlsTest;

// Keeps one form and one current strip per test, and records what the strip reports: a count of
// OnChange calls and the index pairs of OnExchange. Calling Strip again replaces the strip but
// resets neither record, so a test that loops over cases clears exchanges itself.
class SlideThumbTest : public ControlsTest {
protected:
  // A strip of the default size on a form, holding the titled slides.
  TSlideThumb* Strip(const std::vector<std::u16string>& titles, int height = 346) {
    // One form for the test: a strip made again replaces the former one.
    if (!form) form = MakeForm(40, 30, 260, 420);
    // On the first call this is null and the delete does nothing; later it removes the former
    // strip from the form before the new one takes its place.
    delete strip;
    strip = new TSlideThumb(form);
    strip->SetParent(form);
    strip->SetBorderStyle(bsNone);
    strip->SetBounds(0, 0, 211, height);
    form->Show();
    form->SetFocus();
    for (const auto& title : titles) strip->AddSlide(title, u"");
    // The handlers are connected after the slides are added, so whatever filling the strip reports
    // is not counted and a test starts from zero changes.
    strip->OnChange = [this](TObject*) { ++changes; };
    strip->OnExchange = [this](TObject*, Integer a, Integer b) { exchanges.push_back({a, b}); };
    Pump();
    return strip;
  }
  std::vector<std::string> Titles() const {
    std::vector<std::string> titles;
    for (Integer i = 0; i < strip->Count(); ++i) titles.push_back(UTF8Encode(strip->Slide(i)->Title()));
    return titles;
  }
  // A point of slide i in screen coordinates.
  TPoint At(Integer i, int dx, int dy) { return strip->Slide(i)->ClientToScreen(TPoint(dx, dy)); }
  // Presses slide i at its middle, moves the pointer by dy in steps and releases.
  void Drag(Integer i, int dy, int steps = 8) {
    // Taken once before the press: the slide can move during the drag, and a start read again
    // later would move with it.
    const TPoint start = At(i, 40, strip->Slide(i)->Height() / 2);
    vcltest::MouseMove(start.X, start.Y);
    vcltest::LeftDown();
    Pump();
    for (int s = 1; s <= steps; ++s) {
      // Multiplying before dividing keeps short drags exact at the end: for dy 3 in 8 steps the
      // offsets are 0, 0, 1, 1, 1, 2, 2, 3, so the last step lands on dy whatever the rounding
      // before it.
      vcltest::MouseMove(start.X, start.Y + dy * s / steps);
      Pump();
    }
    vcltest::LeftUp();
    Pump();
  }
  DWORD BodyPixel(Integer i) {
    TSlide* slide = strip->Slide(i);
    // Two pixels in from the left edge at half height, to read the body's own colour beside the
    // picture. The point goes through screen coordinates because Pixel is asked about the form's
    // window, not the slide.
    const TPoint p = slide->ClientToScreen(TPoint(2, slide->Height() / 2));
    const TPoint origin = form->ClientToScreen(TPoint(0, 0));
    slide->Repaint();
    return vcltest::Pixel(form->Handle(), p.X - origin.X, p.Y - origin.Y);
  }

  TForm* form = nullptr;
  TSlideThumb* strip = nullptr;
  int changes = 0;
  std::vector<std::pair<Integer, Integer>> exchanges;
};

TEST_F(SlideThumbTest, EmptyStripHasNoSelectionAndIgnoresWheelAndDelete) {
  Strip({});
  EXPECT_EQ(strip->SelectedIndex(), -1);
  EXPECT_EQ(strip->SelectedSlide(), nullptr);
  EXPECT_EQ(strip->SlotTop(0), 12);
  // With no slide to measure, slots are 177 apart, a height of 165 plus the gap of 12, so slot 2
  // starts at 366.
  EXPECT_EQ(strip->SlotTop(2), 2 * 177 + 12);
  strip->DeleteSlide(0);
  const TPoint p = strip->ClientToScreen(TPoint(50, 50));
  vcltest::MouseMove(p.X, p.Y);
  vcltest::Wheel(-120);
  Pump();
  EXPECT_EQ(strip->Count(), 0);
  EXPECT_EQ(strip->ScrollPosition(), 0);
}

TEST_F(SlideThumbTest, SlotsFollowTheFirstSlideAndPositionsFindTheNearestSlot) {
  Strip({u"A", u"B", u"C"});
  const int h = strip->Slide(0)->Height();
  EXPECT_EQ(strip->Slide(0)->Width(), strip->ClientWidth() - 33);
  // The height keeps the proportion 165 to 193 and is rounded to the nearest pixel: a width of 178
  // gives 152.2, so 152.
  EXPECT_EQ(h, static_cast<int>(std::lround(strip->Slide(0)->Width() * 165.0 / 193)));
  for (Integer i = 0; i < 3; ++i) {
    EXPECT_EQ(strip->SlotTop(i), i * (h + 12) + 12);
    EXPECT_EQ(strip->Slide(i)->Top(), strip->SlotTop(i) - strip->ScrollPosition());
  }
  // Half the distance between two slot tops is where the nearest slot changes. For a height of 152
  // the distance is 164 and half of it 82: y 94 still belongs to slot 0, y 95 to slot 1. The last
  // case lies beyond the middle between slot 2 and a slot 3 that does not exist, and must stay at
  // 2.
  const int half = (h + 12) / 2;
  struct Case {
    int y;
    Integer slot;
  };
  for (const Case c : {Case{0, 0}, Case{12 + half, 0}, Case{12 + half + 1, 1}, Case{strip->SlotTop(2), 2},
                       Case{strip->SlotTop(2) + half + 40, 2}}) {
    SCOPED_TRACE(c.y);
    EXPECT_EQ(strip->IndexAtPosition(c.y), c.slot);
  }
}

TEST_F(SlideThumbTest, SelectionAndDeletionKeepOneSlideSelected) {
  Strip({u"A", u"B", u"C"});
  strip->SelectSlide(1);
  EXPECT_EQ(strip->SelectedIndex(), 1);
  EXPECT_EQ(changes, 1);
  strip->SelectSlide(2);
  EXPECT_FALSE(strip->Slide(1)->Selected());
  // Deleting the last slide selects the new last one.
  strip->DeleteSlide(2);
  EXPECT_EQ(Titles(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(strip->SelectedIndex(), 1);
  strip->DeleteSlide(7);  // outside: nothing
  EXPECT_EQ(strip->Count(), 2);
  // B is the only slide left after this and must be the selected one, or DeleteSelectedSlide would
  // find nothing to remove and the count would stay at 1.
  strip->DeleteSlide(0);
  strip->DeleteSelectedSlide();
  // Deleting the only slide leaves nothing selected.
  EXPECT_EQ(strip->Count(), 0);
  EXPECT_EQ(strip->SelectedIndex(), -1);
}

TEST_F(SlideThumbTest, DraggingReordersOnlyPastTheThresholdAndOutOfItsSlot) {
  struct Case {
    const char* name;
    Integer slide;
    int dy;
    std::vector<std::string> order;
    std::vector<std::pair<Integer, Integer>> exchanged;
  };
  // The strip of 700 holds all three slots, so nothing has to scroll. With slides 152 high the
  // tops are 12, 176 and 340: slide 1 moved by 200 comes to 376, nearest to slot 2; slide 2 moved
  // by -420 comes to -80, nearest to slot 0; a move of 30 stays short of the 82 that reach the
  // next slot.
  const Case cases[] = {
      {"under 4 pixels", 1, 3, {"A", "B", "C"}, {}},
      {"within its own slot", 1, 30, {"A", "B", "C"}, {}},
      {"second of three below the third", 1, 200, {"A", "C", "B"}, {{1, 2}}},
      {"third above the first", 2, -420, {"C", "A", "B"}, {{2, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Strip({u"A", u"B", u"C"}, 700);
    const int slotBefore = strip->Slide(c.slide)->Top();
    Drag(c.slide, c.dy);
    EXPECT_EQ(Titles(), c.order);
    EXPECT_EQ(exchanges, c.exchanged);
    EXPECT_FALSE(strip->Marker()->Visible());
    for (Integer i = 0; i < strip->Count(); ++i)
      EXPECT_EQ(strip->Slide(i)->Top(), strip->SlotTop(i) - strip->ScrollPosition()) << i;
    // A drag that exchanges nothing must put the slide back exactly where it was.
    if (c.exchanged.empty()) { EXPECT_EQ(strip->Slide(c.slide)->Top(), slotBefore); }
    // After an exchange the dragged slide is found at the pair's second index, its new place.
    EXPECT_EQ(strip->Slide(c.exchanged.empty() ? c.slide : c.exchanged[0].second)->Cursor(), crDefault);
    // Strip does not empty this list, so pairs left here would show up in the next case.
    exchanges.clear();
  }
}

TEST_F(SlideThumbTest, CursorShowsTheDragOnlyFromFourPixels) {
  Strip({u"A", u"B", u"C"}, 700);
  TSlide* slide = strip->Slide(1);
  const TPoint start = At(1, 40, 60);
  vcltest::MouseMove(start.X, start.Y);
  vcltest::LeftDown();
  Pump();
  vcltest::MouseMove(start.X, start.Y + 3);
  Pump();
  EXPECT_EQ(slide->Cursor(), crDefault);
  vcltest::MouseMove(start.X, start.Y + 40);
  Pump();
  EXPECT_EQ(slide->Cursor(), crDrag);
  // Twenty pixels to the right of the strip, where a drop is not possible; releasing there must
  // still give the slide its normal cursor back.
  const TPoint outside = strip->ClientToScreen(TPoint(strip->Width() + 20, 60));
  vcltest::MouseMove(outside.X, outside.Y);
  Pump();
  EXPECT_EQ(slide->Cursor(), crNoDrop);
  vcltest::LeftUp();
  Pump();
  EXPECT_EQ(slide->Cursor(), crDefault);
}

TEST_F(SlideThumbTest, DraggingNearTheBottomScrollsOnTheMessageClock) {
  Strip({u"A", u"B", u"C", u"D", u"E"}, 300);
  // Scrolling by dragging needs slides that do not all fit in the height of 300.
  ASSERT_TRUE(strip->VertScrollBar()->IsScrollBarVisible());
  const TPoint start = At(0, 40, 40);
  vcltest::MouseMove(start.X, start.Y);
  vcltest::LeftDown();
  Pump();
  // Down to the strip's lower edge, then the pointer rests there.
  for (int s = 1; s <= 10; ++s) {
    // From 40 pixels inside a slide whose top is at 12, ten steps of 22 end at 272, which is 28
    // above the strip's lower edge.
    vcltest::MouseMove(start.X, start.Y + 22 * s);
    Pump();
  }
  // Read once the pointer rests, since the way down may already have scrolled. Only the timer can
  // move the strip from here on.
  const Integer rested = strip->ScrollPosition();
  ASSERT_TRUE(strip->DragScrollTimer()->Enabled());
  for (int tick = 0; tick < 5; ++tick) {
    // The test clock stands in for waiting: each advance by one interval lets the next pump
    // deliver a timer tick.
    clock.Advance(TSlideThumb::kDragScrollInterval);
    Pump();
  }
  EXPECT_GT(strip->ScrollPosition(), rested);
  vcltest::LeftUp();
  Pump();
  EXPECT_FALSE(strip->DragScrollTimer()->Enabled());
}

TEST_F(SlideThumbTest, RenamingCommitsOnEnterAndFocusLossAndCancelsOnEsc) {
  struct Case {
    const char* name;
    int end;  // 0 Enter, 1 Esc, 2 the focus goes elsewhere
    std::string title;
    int titleChanges;
  };
  // Lives outside the loop because the form is kept between the cases; each round deletes the
  // former edit before making its own.
  TEdit* other = nullptr;
  for (const Case& c : {Case{"Enter", 0, "Trip", 1}, Case{"Esc", 1, "Old", 0}, Case{"focus loss", 2, "Trip", 1}}) {
    SCOPED_TRACE(c.name);
    Strip({u"Old"});
    form->SetFocus();
    delete other;
    other = new TEdit(form);
    other->SetParent(form);
    other->SetBounds(0, 360, 100, 24);
    int titleChanges = 0;
    // Captures this round's counter by reference, so the handler has to be taken off at the end of
    // the round: the strip lives longer than the counter.
    strip->OnTitleChange = [&](TObject* sender) {
      EXPECT_EQ(sender, strip);
      ++titleChanges;
    };
    strip->SelectSlide(0);
    TSlide* slide = strip->Slide(0);
    slide->BeginRename();
    Pump();
    ASSERT_TRUE(strip->IsEditing());
    // All three letters of "Old" are selected, which is why the typed text replaces the title and
    // is not added to it.
    EXPECT_EQ(slide->Editor()->SelLength(), 3);
    ASSERT_EQ(GetFocus(), slide->Editor()->Handle());
    vcltest::Type(u"Trip");
    Pump();
    ASSERT_EQ(UTF8Encode(slide->Editor()->GetText()), "Trip");
    if (c.end == 0) vcltest::Key(VK_RETURN);
    else if (c.end == 1) vcltest::Key(VK_ESCAPE);
    else other->SetFocus();
    Pump();
    EXPECT_FALSE(strip->IsEditing());
    EXPECT_EQ(UTF8Encode(slide->Title()), c.title);
    EXPECT_EQ(UTF8Encode(slide->LabelText()), c.title);
    // After Esc the editor too must go back to the old title, or the next renaming would start
    // from the abandoned text.
    EXPECT_EQ(UTF8Encode(slide->Editor()->GetText()), c.title);
    EXPECT_EQ(titleChanges, c.titleChanges);
    strip->OnTitleChange = nullptr;
  }
}

TEST_F(SlideThumbTest, LongTitleEndsInDotsWhileTheEditorHoldsItWhole) {
  Strip({u"Short"});
  TSlide* slide = strip->Slide(0);
  EXPECT_EQ(UTF8Encode(slide->LabelText()), "Short");
  const std::u16string longTitle = u"Our summer holiday by the sea with the whole family and friends";
  slide->SetTitle(longTitle);
  const std::string label = UTF8Encode(slide->LabelText());
  // Checked first because the next lines subtract 4 from an unsigned size, which would wrap around
  // for a shorter label.
  ASSERT_GE(label.size(), 4u);
  EXPECT_EQ(label.substr(label.size() - 4), " ...");
  EXPECT_LT(label.size(), UTF8Encode(longTitle).size());
  // Searching backwards from position 0 can match only at the start, so this says that the label
  // without its dots is a beginning of the full title.
  EXPECT_EQ(UTF8Encode(longTitle).rfind(label.substr(0, label.size() - 4), 0), 0u);
  EXPECT_EQ(slide->Editor()->GetText(), longTitle);
  EXPECT_EQ(slide->Title(), longTitle);
}

TEST_F(SlideThumbTest, SlidesPaintSelectedHoveredAndPlainBodies) {
  Strip({u"A", u"B", u"C"}, 700);
  strip->SelectSlide(0);
  // Away from every slide first, then over slide 1.
  const TPoint away = strip->ClientToScreen(TPoint(2, 2));
  // The point (2, 2) lies above the first slot's top at 12, so no slide is under the pointer.
  vcltest::MouseMove(away.X, away.Y);
  Pump();
  const TPoint over = At(1, 50, 50);
  vcltest::MouseMove(over.X, over.Y);
  Pump();
  ASSERT_TRUE(strip->Slide(1)->Hovered());
  // The middle row of a body is the gradient's middle colour.
  EXPECT_TRUE(controlstest::Near(BodyPixel(0), 0xCDE2FC, 3)) << std::hex << BodyPixel(0);
  EXPECT_TRUE(controlstest::Near(BodyPixel(1), 0xE8E8E8, 3)) << std::hex << BodyPixel(1);
  EXPECT_TRUE(controlstest::Near(BodyPixel(2), 0xE0E0E0, 3)) << std::hex << BodyPixel(2);
  // The look is computed without painting: the colour passed in comes back as the picture's frame.
  const TSlideLook selected = SlideLookFor(true, false, static_cast<TColor>(0x123456));
  EXPECT_EQ(selected.PictureFrame, static_cast<TColor>(0x123456));
}

// Slides move into place on the shown strip without handling the input
// waiting meanwhile: a click that fills the strip again, handled inside the
// layout, freed the slide still being added.
TEST_F(SlideThumbTest, AddingASlideLeavesWaitingInputForLater) {
  Strip({u"One", u"Two"});
  bool refilled = false;
  const HWND user = AllocateHWnd([&](TMessage& m) {
    // Stands for a click that fills the strip again: it clears the slides, including one that may
    // still be in the middle of being added.
    if (m.Msg != WM_USER + 5) return;
    refilled = true;
    strip->Clear();
    strip->AddSlide(u"Again", u"");
  });
  // Posted before the slide is added, so the message is already waiting while the strip lays
  // itself out.
  PostMessage(user, WM_USER + 5, 0, 0);
  TSlide* added = strip->AddSlide(u"Three", u"");
  EXPECT_FALSE(refilled) << "the waiting message ran inside the layout";
  ASSERT_EQ(strip->Count(), 3);
  EXPECT_EQ(strip->Slide(2), added);
  // Only now may the message run. It frees the slide that added points to, so the pointer is
  // compared before this and not used after it.
  Pump();
  EXPECT_TRUE(refilled);
  EXPECT_EQ(Titles(), std::vector<std::string>{"Again"});
  DeallocateHWnd(user);
}

}  // namespace
