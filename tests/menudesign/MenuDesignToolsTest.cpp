// The designer frame's page editing tools: the selection and the alignment
// buttons, frames added and deleted (the slideshows keep a frame each),
// texts and buttons deleted, the page's keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "controls/KXComboBox.h"
#include "controls/KXExtCtrls.h"
#include "controls/KXImage.h"
#include "controls/lists/KXPhotoView.h"
#include "controls/KXSkinButton.h"
#include "menudesign/DVDMenuDesignFrame.h"
#include "menudesign/MenuPagesTestSupport.h"
#include "platform/user/WinMessages.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/VclTestSupport.h"

namespace menupagestest {
namespace {

using TAlignMode = TDVDMenuDesignFrame::TAlignMode;

// Fixture for tests that drive the designer frame through its own handlers, as the page and the
// toolbar would. Entered builds a project and opens the designer on it, Select builds a Ctrl
// selection, and the tests then call an align, add, delete or popup handler and compare page
// geometry, the modified flag and sometimes the menus saved to the project. An element's state is
// set before the frame is told of it, so tests that bypass Select must keep that order too.
class MenuDesignToolsTest : public DesignerFrameTest {
protected:
  // The project has to exist before the designer is entered, because the pages are built from its
  // slideshows. Pages start with room for six, so the count chooses the layout: 13 gives three
  // pages showing 6, 6 and 1 frames, 12 gives two full pages, and 7 gives a second page with a
  // single frame.
  TDVDMenuDesignFrame* Entered(int slideshows) {
    NewProject(slideshows);
    TDVDMenuDesignFrame* frame = Frame();
    Enter(frame);
    return frame;
  }
  // The elements picked one by one with Ctrl held: the last one picked is
  // the focused one.
  void Select(TDVDMenuDesignFrame* frame, std::initializer_list<TDVDMenuItem*> items) {
    // Clearing the page and then reporting a null item makes the frame drop what an earlier
    // selection left, so each call starts from nothing. Ctrl goes down only after that, which
    // makes the following reports add up instead of replacing one another.
    TDVDMenuPageEx* page = frame->GetCurrentPage();
    page->DeselectAll();
    frame->OnSelectionChange(nullptr);
    Key(frame, VK_CONTROL);
    for (TDVDMenuItem* item : items) {
      item->SetState(TDiagramItemState::Selected, true);
      frame->OnSelectionChange(item);
    }
    // Ctrl is released at the end, otherwise the frame would go on treating later selection
    // changes as additions.
    Word up = VK_CONTROL;
    frame->OnPageKeyUp(page, up, {});
  }
  // The index counts only items of the button kind, from zero. The result is null when the item
  // found is not a TDVDMenuButton, so callers assert it before use.
  TDVDMenuButton* Button(TDVDMenuPageEx* page, int n) {
    return dynamic_cast<TDVDMenuButton*>(page->ItemOfKind(TDVDMenuItemKind::Button, n));
  }
  // Sends the key down only. A test that presses Ctrl this way must send the matching OnPageKeyUp
  // itself.
  static void Key(TDVDMenuDesignFrame* frame, Word key, TShiftState shift = TShiftState()) {
    frame->OnPageKeyDown(frame->GetCurrentPage(), key, shift);
  }
};

// Each case starts from the same three rectangles, aligns two frames against a third and compares
// all three with worked results. For Middle the reference runs from 100 to 190, centre 145, so a
// frame 80 high lands at 105 to 185 and one 50 high at 120 to 170.
TEST_F(MenuDesignToolsTest, EachAlignmentModeMovesOrSizesTheSelectionAgainstTheFocusedElement) {
  TDVDMenuDesignFrame* frame = Entered(13);
  TDVDMenuPageEx* page = frame->GetCurrentPage();
  // The expected rectangles in the table are worked out for this page size, so a different size
  // stops the test here rather than failing every case.
  ASSERT_EQ(page->PageWidth(), 757);
  ASSERT_EQ(page->PageHeight(), 426);
  TDVDMenuFrame* a = page->GetFrame(0);
  TDVDMenuFrame* b = page->GetFrame(1);
  TDVDMenuFrame* reference = page->GetFrame(2);
  const TRect startA(10, 10, 110, 90), startB(200, 150, 260, 200), startRef(400, 100, 520, 190);
  const struct {
    TAlignMode mode;
    TRect a, b;
  } cases[] = {
      {TAlignMode::Right, {420, 10, 520, 90}, {460, 150, 520, 200}},
      {TAlignMode::Left, {400, 10, 500, 90}, {400, 150, 460, 200}},
      {TAlignMode::Top, {10, 100, 110, 180}, {200, 100, 260, 150}},
      {TAlignMode::Bottom, {10, 110, 110, 190}, {200, 140, 260, 190}},
      {TAlignMode::Middle, {10, 105, 110, 185}, {200, 120, 260, 170}},
      // Centred on the page (757 / 2 - width / 2), not on the reference.
      {TAlignMode::PageCenter, {328, 10, 428, 90}, {348, 150, 408, 200}},
      {TAlignMode::SameWidth, {10, 10, 130, 90}, {200, 150, 320, 200}},
      {TAlignMode::SameHeight, {10, 10, 110, 100}, {200, 150, 260, 240}},
  };
  for (const auto& c : cases) {
    // The previous case moved or resized these frames, so all three are put back before the next
    // selection.
    a->SetLogicalBounds(startA);
    b->SetLogicalBounds(startB);
    reference->SetLogicalBounds(startRef);
    Select(frame, {a, b, reference});
    // The reference is the last one picked; the expected values hold only if it is also the
    // focused item.
    ASSERT_EQ(page->FocusedItem(), reference);
    frame->SetModified(false);
    frame->AlignSelection(c.mode);
    const int mode = int(c.mode);
    EXPECT_EQ(a->GetLogicalRect(), c.a) << mode;
    EXPECT_EQ(b->GetLogicalRect(), c.b) << mode;
    // Centring on the page moves the reference as well: 757 / 2 is 378, less half its width of 120
    // gives 318. In the other modes it must stay exactly where it was.
    const TRect expectedRef = c.mode == TAlignMode::PageCenter ? TRect(318, 100, 438, 190) : startRef;
    EXPECT_EQ(reference->GetLogicalRect(), expectedRef) << mode;
    EXPECT_TRUE(frame->Modified()) << mode;
  }
}

// One click handler serves the alignment buttons and tells them apart by the sender, so the same
// function is called here with three different buttons.
TEST_F(MenuDesignToolsTest, TheButtonsAlignThroughTheirTagAndTextsKeepTheirSize) {
  TDVDMenuDesignFrame* frame = Entered(13);
  TDVDMenuPageEx* page = frame->GetCurrentPage();
  TDVDMenuLabel* label = page->GetLabel(0);
  ASSERT_TRUE(label);
  TDVDMenuFrame* reference = page->GetFrame(1);
  label->SetLogicalBounds(TRect(20, 20, 120, 60));
  reference->SetLogicalBounds(TRect(300, 200, 500, 350));
  // Read back rather than reusing the rectangle just set, since a text may not take the size it
  // was given.
  const TRect labelBounds = label->GetLogicalRect();
  Select(frame, {label, reference});
  // A text and a frame together leave the same-size buttons disabled, so this one is switched on
  // by hand to reach the handler and show that the text still keeps its size.
  frame->btnAlignHeightLarge->SetEnabled(true);
  frame->btnAlignRightClick(frame->btnAlignHeightLarge);
  EXPECT_EQ(label->GetLogicalRect(), labelBounds) << "a text's size follows its font";
  frame->btnAlignRightClick(frame->btnAlignBottom);
  EXPECT_EQ(label->GetLogicalRect().Bottom, 350);
  frame->btnAlignRightClick(frame->btnAlignLeft);
  EXPECT_EQ(label->GetLogicalRect().Left, 300);
}

// Same width copies the reference's 600 units to each frame in the order picked. The first reaches
// 10 + 600 = 610 and fits in 757, the second would reach 800 and stops the walk, and the third is
// never tried. What was aligned before the stop is not rolled back.
TEST_F(MenuDesignToolsTest, AnElementThatWouldLeaveThePageStopsTheAlignment) {
  TDVDMenuDesignFrame* frame = Entered(13);
  TDVDMenuPageEx* page = frame->GetCurrentPage();
  TDVDMenuFrame* a = page->GetFrame(0);
  TDVDMenuFrame* b = page->GetFrame(1);
  TDVDMenuFrame* d = page->GetFrame(2);
  TDVDMenuFrame* reference = page->GetFrame(3);
  a->SetLogicalBounds(TRect(10, 10, 110, 90));
  b->SetLogicalBounds(TRect(200, 150, 260, 200));
  d->SetLogicalBounds(TRect(500, 20, 540, 60));
  reference->SetLogicalBounds(TRect(100, 300, 700, 400));
  Select(frame, {a, b, d, reference});
  // Has to exist before the call that raises the message, so that the text is caught in Texts and
  // can be checked.
  MsgBoxAnswers boxes;
  frame->AlignSelection(TAlignMode::SameWidth);
  ASSERT_EQ(boxes.Texts.size(), 1u);
  EXPECT_NE(boxes.Texts[0].find("outside the menu page"), std::string::npos) << boxes.Texts[0];
  EXPECT_EQ(a->GetLogicalRect(), TRect(10, 10, 610, 90)) << "aligned before the stop";
  EXPECT_EQ(b->GetLogicalRect(), TRect(200, 150, 260, 200)) << "would leave the page";
  EXPECT_EQ(d->GetLogicalRect(), TRect(500, 20, 540, 60)) << "after the stop";
}

// Alignment needs at least two elements, of whatever kinds. Making sizes equal also needs them to
// be of one kind, so a frame with a button or a text enables the align buttons but not the two
// size buttons.
TEST_F(MenuDesignToolsTest, SameSizeIsOfferedOnlyForFramesAloneOrButtonsAlone) {
  TDVDMenuDesignFrame* frame = Entered(13);
  TDVDMenuPageEx* page = frame->GetCurrentPage();
  TDVDMenuFrame* f0 = page->GetFrame(0);
  TDVDMenuFrame* f1 = page->GetFrame(1);
  // The first page's previous-page button is hidden: the other two.
  TDVDMenuButton* b0 = Button(page, 1);
  TDVDMenuButton* b1 = Button(page, 2);
  ASSERT_TRUE(b0 && b0->Visible() && b1 && b1->Visible());
  TDVDMenuLabel* label = page->GetLabel(0);
  ASSERT_TRUE(b0 && b1 && label);
  const struct {
    const char* what;
    std::vector<TDVDMenuItem*> items;
    bool align, sameSize;
  } cases[] = {
      {"two frames", {f0, f1}, true, true},
      {"two buttons", {b0, b1}, true, true},
      {"frame and button", {f0, b0}, true, false},
      {"frame and text", {f0, label}, true, false},
      {"one frame", {f0}, false, false},
  };
  for (const auto& c : cases) {
    page->DeselectAll();
    for (TDVDMenuItem* item : c.items) item->SetState(TDiagramItemState::Selected, true);
    // As a rubber band reports it: in page order.
    frame->OnSelectionChange(nullptr);
    // Both lists are sorted by address, so the comparison asks only which elements are selected
    // and not in what order.
    std::vector<TDVDMenuItem*> selected = frame->Selection(), expected = c.items;
    std::sort(selected.begin(), selected.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(selected, expected) << c.what;
    for (TKXSkinButton* button : {frame->btnAlignLeft, frame->btnAlignRight, frame->btnAlignTop,
                                  frame->btnAlignBottom, frame->btnAlignHorizontal, frame->btnAlignVertical})
      EXPECT_EQ(button->Enabled(), c.align) << c.what << " " << N(button->Name());
    EXPECT_EQ(frame->btnAlignWidthLarge->Enabled(), c.sameSize) << c.what;
    EXPECT_EQ(frame->btnAlignHeightLarge->Enabled(), c.sameSize) << c.what;
  }
  // A click on the page away from every element puts them out again.
  Select(frame, {f0, f1});
  // The selection made just before turns the buttons on again after the last case left them off,
  // so this check shows that the mouse press itself disables them.
  frame->OnPageMouseDown();
  EXPECT_FALSE(frame->btnAlignLeft->Enabled());
}

// The frames are picked as 3, 0, 1, which differs from their page order, so the expected list can
// only come from the order of the clicks.
TEST_F(MenuDesignToolsTest, CtrlClicksBuildTheSelectionInOrderAndTheLastIsTheReference) {
  TDVDMenuDesignFrame* frame = Entered(13);
  TDVDMenuPageEx* page = frame->GetCurrentPage();
  TDVDMenuFrame* f0 = page->GetFrame(0);
  TDVDMenuFrame* f3 = page->GetFrame(3);
  TDVDMenuFrame* f1 = page->GetFrame(1);
  page->DeselectAll();
  f3->SetState(TDiagramItemState::Selected, true);
  frame->OnSelectionChange(f3);
  // Without Ctrl a reported element becomes the whole selection; the later picks are added to this
  // one.
  ASSERT_EQ(frame->Selection(), std::vector<TDVDMenuItem*>{f3});
  Key(frame, VK_CONTROL);
  EXPECT_TRUE(frame->CtrlHeld());
  for (TDVDMenuFrame* picked : {f0, f1}) {
    picked->SetState(TDiagramItemState::Selected, true);
    frame->OnSelectionChange(picked);
  }
  EXPECT_EQ(frame->Selection(), (std::vector<TDVDMenuItem*>{f3, f0, f1}));
  EXPECT_EQ(page->FocusedItem(), f1);
  // Picked again with Ctrl: it leaves.
  f0->SetState(TDiagramItemState::Selected, false);
  frame->OnSelectionChange(f0);
  EXPECT_EQ(frame->Selection(), (std::vector<TDVDMenuItem*>{f3, f1}));
  Word up = VK_CONTROL;
  frame->OnPageKeyUp(page, up, {});
  EXPECT_FALSE(frame->CtrlHeld());
  // A click on a selected element makes it the reference.
  frame->OnItemSelect(f3);
  EXPECT_EQ(page->FocusedItem(), f3);
}

TEST_F(MenuDesignToolsTest, CtrlASelectsEveryVisibleElementAndDeleteRemovesTexts) {
  TDVDMenuDesignFrame* frame = Entered(13);
  TDVDMenuPageEx* page = frame->GetCurrentPage();
  // The shift state carries Ctrl here, while the selection helper sends Ctrl as a key of its own.
  Key(frame, 'A', TShiftState{ssCtrl});
  // Hidden items have to be left out of the count: the first page has a previous-page button that
  // is not shown, and Ctrl+A must not pick it.
  int visible = 0;
  for (TDVDMenuItem* item : *page->Items()) visible += item->Visible() ? 1 : 0;
  EXPECT_EQ(int(frame->Selection().size()), visible);
  EXPECT_TRUE(frame->btnAlignLeft->Enabled());

  // Deleting texts is a change to save.
  const int labels = page->LabelCount();
  // The text is held twice, as a label on the page and as an entry in that page's properties. Both
  // counts must drop by one, or the deleted text would remain in the stored description.
  const int texts = frame->PageProperties()->Items(0)->Texts.GetCount();
  ASSERT_GT(labels, 0);
  Select(frame, {page->GetLabel(0)});
  // The flag is cleared after the selection is built, so that finding it set later can only be due
  // to the deletion.
  frame->SetModified(false);
  Key(frame, VK_DELETE);
  EXPECT_EQ(page->LabelCount(), labels - 1);
  EXPECT_EQ(frame->PageProperties()->Items(0)->Texts.GetCount(), texts - 1);
  EXPECT_TRUE(frame->Selection().empty());
  EXPECT_TRUE(frame->Modified());
  EXPECT_TRUE(frame->btnSave->Enabled());
}

// The frame is picked before the button, yet it must survive: one button in the selection makes
// Delete refuse the whole of it. The selection stays at two elements and the menu is not marked as
// changed.
TEST_F(MenuDesignToolsTest, ButtonsAreNeverDeletedAndTheWalkStopsThere) {
  TDVDMenuDesignFrame* frame = Entered(13);
  TDVDMenuPageEx* page = frame->GetCurrentPage();
  TDVDMenuButton* button = Button(page, 1);
  ASSERT_TRUE(button && button->Visible());
  const int frames = page->FrameCount();
  Select(frame, {page->GetFrame(1), button});
  frame->SetModified(false);
  MsgBoxAnswers boxes;
  Key(frame, VK_DELETE);
  ASSERT_EQ(boxes.Texts.size(), 1u);
  EXPECT_NE(boxes.Texts[0].find("buttons cannot be deleted"), std::string::npos) << boxes.Texts[0];
  EXPECT_EQ(page->FrameCount(), frames) << "the frame before the button stays";
  EXPECT_EQ(frame->Selection().size(), 2u);
  EXPECT_FALSE(frame->Modified());
}

// Thirteen slideshows leave one visible frame on the third page. Deleting it would leave that page
// without a thumbnail, so DeleteFrame shows a message, returns false and keeps both the frame and
// the page.
TEST_F(MenuDesignToolsTest, TheOnlyVisibleFrameOfAPageIsNeverDeleted) {
  TDVDMenuDesignFrame* frame = Entered(13);
  frame->btnLastClick(frame);
  TDVDMenuPageEx* last = frame->GetCurrentPage();
  ASSERT_EQ(last->LeadingVisibleFrames(), 1);
  const int frames = last->FrameCount();
  MsgBoxAnswers boxes;
  EXPECT_FALSE(frame->DeleteFrame(last, last->GetFrame(0)));
  ASSERT_EQ(boxes.Texts.size(), 1u);
  EXPECT_NE(boxes.Texts[0].find("last thumbnail frame"), std::string::npos) << boxes.Texts[0];
  EXPECT_EQ(last->FrameCount(), frames);
  EXPECT_EQ(frame->Pages()->Count(), 3);
}

TEST_F(MenuDesignToolsTest, DeletingAFrameWhenEverySlideshowIsShownAddsAPage) {
  // Twelve slideshows fill both pages of six frames exactly.
  TDVDMenuDesignFrame* frame = Entered(12);
  ASSERT_EQ(frame->Pages()->Count(), 2);
  TDVDMenuPageEx* page = frame->GetCurrentPage();
  TDVDMenuFrame* doomed = page->GetFrame(2);
  TDVDMenuFrame* other = page->GetFrame(4);
  Select(frame, {doomed, other});
  // Select left the other frame focused. The menu entry works on the focused element and not on
  // the whole selection, so the focus is moved to the frame meant to go.
  page->SetFocusedItem(doomed);
  frame->SetModified(false);
  frame->miDeleteFrameClick(frame);
  EXPECT_TRUE(frame->Modified());
  // The freed frame left the selection: Delete now walks only the other one.
  EXPECT_EQ(frame->Selection(), std::vector<TDVDMenuItem*>{other});
  ASSERT_EQ(frame->Pages()->Count(), 3);
  // The twelve slideshows are now spread as 5, 6 and 1, so one page more is needed to show the
  // last of them. Numbering runs on across the pages: the second starts at 6 and the third at 12.
  EXPECT_EQ(page->FrameCount(), 5);
  EXPECT_EQ(frame->Pages()->Page(1)->VisibleFrameCount(), 6);
  EXPECT_EQ(frame->Pages()->Page(2)->VisibleFrameCount(), 1);
  EXPECT_TRUE(frame->btnNext->Enabled());
  EXPECT_EQ(frame->lblPagesInfo->Caption(), u"1 / 3");
  // Frames numbered over the pages again: slideshow k on frame k.
  EXPECT_EQ(frame->Pages()->Page(1)->GetFrame(0)->FrameNumber(), 6);
  EXPECT_EQ(frame->Pages()->Page(2)->GetFrame(0)->FrameNumber(), 12);

  // The Delete key's deletion is a change to save too.
  frame->SetModified(false);
  // One more frame leaves the first page, and the slideshow pushed off the end goes to the third
  // page, which has room. The spread becomes 4, 6 and 2, as the stored menus show below.
  Key(frame, VK_DELETE);
  EXPECT_TRUE(frame->Selection().empty());
  EXPECT_EQ(page->FrameCount(), 4);
  EXPECT_TRUE(frame->Modified());

  ASSERT_TRUE(frame->SaveMenuToProject());
  ASSERT_EQ(doc->GetDVDMenuCount(), 3);
  // Read back from the project after saving, so these check what was written and not what the
  // designer still holds.
  const TStored first = Stored(0), second = Stored(1), third = Stored(2);
  EXPECT_EQ(first.Frames, 4);
  EXPECT_EQ(second.Frames, 6);
  EXPECT_EQ(third.Frames, 2);
  EXPECT_EQ(second.Next, 12 + 2) << "the second page leads on to the third";
  EXPECT_EQ(third.Next, -1);
}

// With a seventh frame the first page holds all seven slideshows, so the second page has nothing
// left to show and is removed. The count falls to one and the Next button goes off.
TEST_F(MenuDesignToolsTest, AFrameAddedOnTheNextToLastPageMakesTheLastPageUnneeded) {
  // Seven slideshows: six frames on the first page, one on the second.
  TDVDMenuDesignFrame* frame = Entered(7);
  ASSERT_EQ(frame->Pages()->Count(), 2);
  TDVDMenuPageEx* page = frame->GetCurrentPage();
  page->DeselectAll();
  // The popup opened near the bottom right corner: the frame moves in.
  frame->SetPopupPoint(page->ClientToScreen(TPoint(page->ClientWidth() - 2, page->ClientHeight() - 2)));
  frame->miAddFrameClick(frame);
  ASSERT_EQ(frame->Pages()->Count(), 1);
  ASSERT_EQ(page->FrameCount(), 7);
  TDVDMenuFrame* added = page->GetFrame(6);
  EXPECT_TRUE(added->Visible());
  EXPECT_EQ(added->FrameNumber(), 7);
  // The popup point lies two pixels from the corner, so a full-size frame placed there would stick
  // out. The size must match an existing frame, which means it was shifted inwards and not cut
  // down.
  const TRect r = added->GetLogicalRect();
  EXPECT_EQ(r.Width(), page->GetFrame(0)->GetLogicalRect().Width());
  EXPECT_EQ(r.Height(), page->GetFrame(0)->GetLogicalRect().Height());
  EXPECT_LE(r.Right, page->PageWidth());
  EXPECT_LE(r.Bottom, page->PageHeight());
  EXPECT_TRUE(frame->Modified());
  EXPECT_FALSE(frame->btnNext->Enabled());
  EXPECT_EQ(frame->lblPagesInfo->Caption(), u"1 / 1");

  ASSERT_TRUE(frame->SaveMenuToProject());
  ASSERT_EQ(doc->GetDVDMenuCount(), 1);
  EXPECT_EQ(Stored(0).Frames, 7);
  EXPECT_EQ(Stored(0).Next, -1);
  // On the last page there is nothing to move on.
  frame->miAddFrameClick(frame);
  EXPECT_EQ(page->FrameCount(), 7);
}

// Adding a frame numbers the frames of every page again; the page worked on
// stays the one shown, alone and with its background, and the next page
// comes with its own background when the user goes there.
TEST_F(MenuDesignToolsTest, AfterAFrameIsAddedThePageWorkedOnStaysTheOneShown) {
  TDVDMenuDesignFrame* frame = Entered(13);
  ASSERT_EQ(frame->Pages()->Count(), 3);
  TDVDMenuPageEx* page = frame->GetCurrentPage();
  frame->SetPopupPoint(page->ClientToScreen(TPoint(20, 20)));
  frame->miAddFrameClick(frame);
  Pump();
  ASSERT_EQ(frame->Pages()->Count(), 2) << "seven and six frames hold the thirteen slideshows";
  // Checks every page and not just the expected one, because renumbering touches them all and
  // could leave a second page visible. The background must have both a file name and a loaded
  // picture.
  const auto shownAlone = [&](TDVDMenuPageEx* shown) {
    for (int i = 0; i < frame->Pages()->Count(); ++i) {
      TDVDMenuPageEx* p = frame->Pages()->Page(i);
      EXPECT_EQ(p->Visible(), p == shown) << "page " << i;
    }
    EXPECT_EQ(frame->GetCurrentPage(), shown);
    EXPECT_FALSE(shown->BackgroundFile().empty());
    EXPECT_TRUE(shown->Background()->Graphic());
  };
  shownAlone(page);
  frame->btnNextClick(frame);
  Pump();
  shownAlone(frame->Pages()->Page(1));
  // The first page now ends at frame 7, so the second one begins at 8.
  EXPECT_EQ(frame->Pages()->Page(1)->GetFrame(0)->FrameNumber(), 8);
}

// A click on an element selects it and changes nothing; only a drag that
// moves it marks the menu changed.
TEST_F(MenuDesignToolsTest, OnlyAClickThatMovesAnElementChangesTheMenu) {
  // This test goes through simulated mouse input instead of calling handlers. Each move, press and
  // release is followed by Pump, so that its messages are handled before the next one is sent.
  TDVDMenuDesignFrame* frame = Entered(3);
  TDVDMenuPageEx* page = frame->GetCurrentPage();
  Pump();
  TDVDMenuFrame* item = page->GetFrame(0);
  const TRect before = item->BoundsRect();
  const TPoint centre = page->ClientToScreen(TPoint((before.Left + before.Right) / 2, (before.Top + before.Bottom) / 2));
  vcltest::MouseMove(centre.X, centre.Y);
  Pump();
  vcltest::LeftDown();
  Pump();
  vcltest::LeftUp();
  Pump();
  EXPECT_TRUE(item->Selected());
  EXPECT_FALSE(frame->Modified()) << "a click alone";

  // Pressed again away from the click, so not as a double click.
  const TPoint grip(centre.X + 12, centre.Y + 10);
  vcltest::MouseMove(grip.X, grip.Y);
  Pump();
  vcltest::LeftDown();
  Pump();
  // The drag goes in ten small steps, 30 pixels across and 20 down in all, so the page sees a run
  // of moves with the button held rather than one jump.
  for (int step = 1; step <= 10; ++step) {
    vcltest::MouseMove(grip.X + 3 * step, grip.Y + 2 * step);
    Pump();
  }
  vcltest::LeftUp();
  Pump();
  EXPECT_NE(item->BoundsRect().Left, before.Left);
  EXPECT_TRUE(frame->Modified()) << "a drag that moved the frame";
}

// The entries are set when the popup opens, from the focused element and the number selected. With
// two frames selected the frame entries are hidden although one of them is focused, and adding or
// deleting a frame is disabled.
TEST_F(MenuDesignToolsTest, ThePopupOffersWhatFitsTheFocusedElement) {
  TDVDMenuDesignFrame* frame = Entered(13);
  ASSERT_TRUE(frame->Pm);
  TDVDMenuPageEx* page = frame->GetCurrentPage();
  EXPECT_EQ(page->PopupMenu(), frame->Pm);
  TDVDMenuFrame* f0 = page->GetFrame(0);
  // Visible: Add Text, the text entries, the frame entries, Edit Button;
  // enabled: Add Frame, Delete Frame.
  const struct {
    const char* what;
    std::vector<TDVDMenuItem*> items;
    bool addText, textEntries, frameEntries, editButton, addFrame, deleteFrame;
  } cases[] = {
      {"nothing", {}, true, false, false, false, true, false},
      {"a frame", {f0}, false, false, true, false, false, true},
      {"a text", {page->GetLabel(0)}, false, true, false, false, false, false},
      {"a button", {Button(page, 1)}, false, false, false, true, false, false},
      {"two frames", {f0, page->GetFrame(1)}, false, false, false, false, false, false},
  };
  for (const auto& c : cases) {
    page->DeselectAll();
    // Focus and selection are cleared separately, or the element of the previous case would still
    // decide what the popup offers. In the empty case the focus stays null.
    page->SetFocusedItem(nullptr);
    for (TDVDMenuItem* item : c.items) {
      item->SetState(TDiagramItemState::Selected, true);
      page->SetFocusedItem(item);
    }
    frame->PmPopup(frame->Pm);
    EXPECT_EQ(frame->miAddText->Visible(), c.addText) << c.what;
    EXPECT_EQ(frame->miEditText->Visible(), c.textEntries) << c.what;
    EXPECT_EQ(frame->miDeleteText->Visible(), c.textEntries) << c.what;
    EXPECT_EQ(frame->miChangeFrame->Visible(), c.frameEntries) << c.what;
    EXPECT_EQ(frame->miEditFrameContext->Visible(), c.frameEntries) << c.what;
    EXPECT_EQ(frame->miChangeButtonStyle->Visible(), c.editButton) << c.what;
    EXPECT_TRUE(frame->miEditBackgroundSetting->Visible()) << c.what;
    EXPECT_EQ(frame->miAddFrame->Enabled(), c.addFrame) << c.what;
    EXPECT_EQ(frame->miDeleteFrame->Enabled(), c.deleteFrame) << c.what;
    // The number offered follows the page and not the selection: the first page has frames 1 to 6,
    // so it is 7 in every case.
    EXPECT_EQ(frame->miAddFrame->Caption(), u"Add Frame 7") << c.what;
  }
  frame->SetModified(false);
  // Changing the modified flag does not count on its own here; the popup handler runs again after
  // each change so that the Save entry is worked out anew.
  frame->PmPopup(frame->Pm);
  EXPECT_FALSE(frame->miSave->Enabled());
  frame->SetModified(true);
  frame->PmPopup(frame->Pm);
  EXPECT_TRUE(frame->miSave->Enabled());
  // On the last page there is no slideshow to move on.
  frame->btnLastClick(frame);
  // A focused element would disable Add Frame by itself, as the cases above show. With the focus
  // cleared, the last page is the only reason left.
  frame->GetCurrentPage()->SetFocusedItem(nullptr);
  frame->PmPopup(frame->Pm);
  EXPECT_FALSE(frame->miAddFrame->Enabled());
  EXPECT_EQ(frame->miAddFrame->Caption(), u"Add Frame 19");
}

// ---- The stage's switches ---------------------------------------------------------------------

TEST_F(MenuDesignToolsTest, AMenuSwitchedOffIsVeiledAndComesBackAsItWas) {
  TDVDMenuDesignFrame* frame = Entered(13);
  ASSERT_TRUE(frame->btnMenuEdit->Enabled());
  ASSERT_FALSE(frame->btnSave->Enabled());
  frame->SetMenuEnabled(false);
  EXPECT_FALSE(frame->Enabled());
  for (TControl* control :
       std::initializer_list<TControl*>{frame->btnNext, frame->btnLast, frame->btnAlignLeft, frame->cbxCate,
                                        frame->lvMenuTemplates, frame->imgDesgin, frame->btnMenuEdit, frame->btnPreview})
    EXPECT_FALSE(control->Enabled()) << N(control->Name());
  ASSERT_TRUE(frame->imgDisEnableDVDMenu->Visible());
  TDVDMenuPageEx* page = frame->GetCurrentPage();
  EXPECT_FALSE(page->Visible()) << "a page would hide the cover";
  EXPECT_EQ(frame->lblPagesInfo->Caption(), u"1 / 3");

  frame->SetMenuEnabled(true);
  EXPECT_TRUE(frame->Enabled());
  EXPECT_FALSE(frame->imgDisEnableDVDMenu->Visible());
  EXPECT_TRUE(page->Visible());
  EXPECT_TRUE(frame->btnNext->Enabled());
  EXPECT_TRUE(frame->cbxCate->Enabled());
  EXPECT_FALSE(frame->btnPrevious->Enabled()) << "still on the first page";
  EXPECT_TRUE(frame->btnMenuEdit->Enabled());
  EXPECT_FALSE(frame->btnSave->Enabled()) << "off before the switch: nothing changed";
}

// Aspect 3 gives a page of 757 by 426 and aspect 0 one of 757 by 568. The rebuild must keep the
// page count and the current page, pass the new size on to the project's menu manager and not
// count as a change by the user.
TEST_F(MenuDesignToolsTest, AnAspectSwitchRebuildsTheStoredMenuInTheOtherShape) {
  NewProject(13);
  TDVDMenuDesignFrame* frame = Frame();
  // Nothing read yet: nothing to rebuild.
  frame->SetAspect(0);
  // Called before the designer was entered, so there are no pages; it must do nothing rather than
  // create some.
  frame->RebuildForAspect();
  EXPECT_EQ(frame->Pages()->Count(), 0);

  frame->SetAspect(3);
  Enter(frame);
  // The six frame rectangles are kept from the wide layout, as the reference for the round trip at
  // the end.
  std::vector<TRect> wide;
  for (int k = 0; k < 6; ++k) wide.push_back(frame->GetCurrentPage()->GetFrame(k)->GetLogicalRect());
  frame->SetAspect(0);
  frame->RebuildForAspect();
  ASSERT_EQ(frame->Pages()->Count(), 3);
  EXPECT_EQ(frame->PageIndex(), 0);
  EXPECT_EQ(frame->GetCurrentPage()->PageHeight(), 568);
  Integer w = 0, h = 0;
  doc->GetDVDMenuMgr()->GetMenuSize(&w, &h);
  EXPECT_EQ(w, 757);
  EXPECT_EQ(h, 568);
  EXPECT_FALSE(frame->Modified());

  // And back: every frame within two page units of where it was.
  frame->SetAspect(3);
  frame->RebuildForAspect();
  ASSERT_EQ(frame->GetCurrentPage()->PageHeight(), 426);
  for (int k = 0; k < 6; ++k) {
    // Coordinates are whole numbers, so converting to the other shape and back need not return the
    // exact values. Each edge is compared on its own, so a change of size is caught as well as a
    // shift.
    const TRect r = frame->GetCurrentPage()->GetFrame(k)->GetLogicalRect();
    EXPECT_LE(std::abs(r.Left - wide[k].Left), 2) << k;
    EXPECT_LE(std::abs(r.Top - wide[k].Top), 2) << k;
    EXPECT_LE(std::abs(r.Right - wide[k].Right), 2) << k;
    EXPECT_LE(std::abs(r.Bottom - wide[k].Bottom), 2) << k;
  }
}

}  // namespace
}  // namespace menupagestest
