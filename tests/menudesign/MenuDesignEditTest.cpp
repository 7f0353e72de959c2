// The designer frame's ways into the Edit DVD Menu dialog: the tab each
// command opens, double clicks by element kind, the focused element's edit
// command, texts added and edited, and what the frame does afterwards.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "controls/KXButton.h"
#include "menudesign/DVDMenuDesignFrame.h"
#include "menudesign/EditDVDMenuEntry.h"
#include "menudesign/MenuPagesTestSupport.h"
#include "platform/user/WinMessages.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/VclTestSupport.h"

namespace menupagestest {
namespace {

// The dialog as the designer runs it, written down instead of shown.
struct TDialogRun {
  TEditMenuTab Tab;
  // True only for the two add-text commands in these tests, where the text just added has to be
  // the one picked; the other commands pass false.
  bool SelectLast;
  // Held by value, so a test can still read it once the command has returned. The pointers in it
  // refer to the designer's live objects, which is what the identity checks below compare.
  TEditDVDMenuContext Context;
};

// At namespace scope because RecordDialog is a free function with no access to the fixture. Tests
// clear it before a command whose runs they count, so that entry 0 belongs to that command.
std::vector<TDialogRun> gRuns;
// What the stand-in dialog does while it "runs"; its answer is whether
// the Text tab was shown.
std::function<bool(const TEditDVDMenuContext&)> gDuringRun;

// Takes the place of the real dialog through SetShowEditDVDMenuProc. The run is recorded before
// the script is called, and the answer is mrOk in all cases. Without a script textTabShown is set
// to false, so the frame sees a dialog that changed nothing and never showed the Text tab.
TModalResult RecordDialog(const TEditDVDMenuContext& context, TEditMenuTab tab, bool selectLast, bool& textTabShown) {
  gRuns.push_back({tab, selectLast, context});
  textTabShown = gDuringRun ? gDuringRun(context) : false;
  return mrOk;
}

class MenuDesignEditTest : public DesignerFrameTest {
protected:
  void SetUp() override {
    DesignerFrameTest::SetUp();
    gRuns.clear();
    gDuringRun = nullptr;
    previous_ = SetShowEditDVDMenuProc(RecordDialog);
  }
  void TearDown() override {
    // The hook outlives a single test, so the earlier procedure goes back before the base fixture
    // is taken down.
    SetShowEditDVDMenuProc(previous_);
    // The scripts capture locals of the test body by reference. Those are gone by now, so the
    // script must not survive into another test.
    gDuringRun = nullptr;
    DesignerFrameTest::TearDown();
  }
  // Makes the project first, since the frame is entered on it. The tests that need a second page
  // ask for 13 slideshows; those that stay on the first page make do with 3.
  TDVDMenuDesignFrame* Entered(int slideshows) {
    NewProject(slideshows);
    TDVDMenuDesignFrame* frame = Frame();
    Enter(frame);
    return frame;
  }
  // Only item selected and focused (nil: nothing).
  static void Pick(TDVDMenuPageEx* page, TDVDMenuItem* item) {
    // Selection and focus are separate states, so both are cleared first; otherwise an element
    // left over from an earlier case would count as a second selected one.
    page->DeselectAll();
    page->SetFocusedItem(nullptr);
    if (!item) return;
    item->SetState(TDiagramItemState::Selected, true);
    page->SetFocusedItem(item);
  }
  static TDVDMenuItem* OfKind(TDVDMenuPageEx* page, TDVDMenuItemKind kind) { return page->ItemOfKind(kind, 1); }
  // The middle of item on the screen.
  static TPoint Middle(TDVDMenuItem* item) {
    return item->ClientToScreen(TPoint(item->Width() / 2, item->Height() / 2));
  }

private:
  TShowEditDVDMenuProc previous_ = nullptr;
};

// Runs the commands from the second page, so that a command handing over page 0 by default would
// show up in the PageIndex check.
TEST_F(MenuDesignEditTest, EachCommandOpensItsTabOnThePageShown) {
  TDVDMenuDesignFrame* frame = Entered(13);
  frame->btnNextClick(frame);
  TDVDMenuPageEx* page = frame->GetCurrentPage();
  const struct {
    const char* what;
    std::function<void()> command;
    TEditMenuTab tab;
    bool selectLast;
  } cases[] = {
      {"Edit", [&] { frame->btnMenuEdit->Click(); }, TEditMenuTab::Background, false},
      {"Set Menu Background", [&] { frame->miEditBackgroundSetting->Click(); }, TEditMenuTab::Background, false},
      {"the options button", [&] { frame->btnOptions->Click(); }, TEditMenuTab::Background, false},
      {"the thumbnail", [&] { frame->miEditFrameContext->Click(); }, TEditMenuTab::Thumbnail, false},
      {"Edit Frame", [&] { frame->miChangeFrame->Click(); }, TEditMenuTab::FrameStyle, false},
      {"the frame menu's style", [&] { frame->miFrameEditorStyle->Click(); }, TEditMenuTab::FrameStyle, false},
      {"the frame menu's content", [&] { frame->miFrameEditorContent->Click(); }, TEditMenuTab::Thumbnail, false},
      {"Edit Text", [&] { frame->miEditText->Click(); }, TEditMenuTab::Text, false},
      {"Edit Button", [&] { frame->miChangeButtonStyle->Click(); }, TEditMenuTab::ButtonStyle, false},
      {"Add Text", [&] { frame->miAddText->Click(); }, TEditMenuTab::Text, true},
      {"the add text button", [&] { frame->btnAddMenuText->Click(); }, TEditMenuTab::Text, true},
  };
  for (const auto& c : cases) {
    gRuns.clear();
    // Cleared for each case, so the Modified check further down proves that this very command set
    // it.
    frame->SetModified(false);
    c.command();
    // Exactly one run: none would make the access to entry 0 invalid, and two would mean that a
    // command opened the dialog twice.
    ASSERT_EQ(gRuns.size(), 1u) << c.what;
    const TDialogRun& run = gRuns[0];
    EXPECT_EQ(run.Tab, c.tab) << c.what;
    EXPECT_EQ(run.SelectLast, c.selectLast) << c.what;
    EXPECT_EQ(run.Context.Designer, frame) << c.what;
    EXPECT_EQ(run.Context.Document, doc.get()) << c.what;
    EXPECT_EQ(run.Context.Library, frame->Library()) << c.what;
    EXPECT_EQ(run.Context.Pages, frame->Pages()) << c.what;
    EXPECT_EQ(run.Context.PageProperties, frame->PageProperties()) << c.what;
    EXPECT_EQ(run.Context.FrameContexts, frame->FrameContexts()) << c.what;
    EXPECT_EQ(run.Context.PageIndex, 1) << c.what;
    // There is no cancel: whatever the dialog did is a change to save.
    EXPECT_TRUE(frame->Modified()) << c.what;
    EXPECT_EQ(frame->GetCurrentPage(), page) << c.what;
  }
}

// Checks both ways of asking for the current text, the label on the page and the caption handed to
// the dialog, against the same index. Labels and texts must therefore stay in the same order.
TEST_F(MenuDesignEditTest, TheCurrentTextIsTheFocusedLabelsOrTheFirstOne) {
  TDVDMenuDesignFrame* frame = Entered(3);
  TDVDMenuPageEx* page = frame->GetCurrentPage();
  TDVDMenuPageProperty* property = frame->PageProperties()->Items(0);
  // A second text, added as the Text tab would: the dialog writes it.
  gDuringRun = [&](const TEditDVDMenuContext&) {
    // The frame has already appended the new text when the dialog runs, so it is the last one. It
    // needs some content here, because a text left blank is removed again after the dialog.
    property->Texts.GetItem(property->Texts.GetCount() - 1)->SetText(u"Second");
    return true;
  };
  frame->miAddTextClick(frame);
  ASSERT_EQ(page->LabelCount(), 2);
  ASSERT_EQ(property->Texts.GetCount(), 2);
  TDVDMenuLabel* second = page->GetLabel(1);
  EXPECT_EQ(second->GetText(), u"Second");
  EXPECT_EQ(MenuTextKind(property->Texts.GetItem(1)), 0) << "a text of the user's own";
  // From here on the dialog must leave the texts alone, or the Edit Text runs below would write to
  // the last one again.
  gDuringRun = nullptr;

  const struct {
    const char* what;
    TDVDMenuItem* focused;
    // Index of the expected label and text alike. A focused frame, or no focus at all, falls back
    // to 0.
    int text;
  } cases[] = {
      {"the second text focused", second, 1},
      {"the first text focused", page->GetLabel(0), 0},
      {"a frame focused", page->GetFrame(0), 0},
      {"nothing focused", nullptr, 0},
  };
  for (const auto& c : cases) {
    Pick(page, c.focused);
    EXPECT_EQ(frame->GetCurrentLabel(), page->GetLabel(c.text)) << c.what;
    gRuns.clear();
    frame->miEditTextClick(frame);
    ASSERT_EQ(gRuns.size(), 1u);
    // Compared by pointer: the dialog gets the page's own text element, so what it writes lands in
    // the property directly.
    EXPECT_EQ(gRuns[0].Context.CurrentCaption, property->Texts.GetItem(c.text)) << c.what;
  }
  // The text handed over carries the label's place and the page behind it.
  page->GetLabel(1)->SetLogicalBounds(TRect(384, 100, 484, 140));
  Pick(page, page->GetLabel(1));
  ISubtitle* caption = frame->GetCurrentSubtitle();
  ASSERT_EQ(caption, property->Texts.GetItem(1));
  Integer mode = 0;
  float x = 0, y = 0;
  caption->GetPosition(&mode, &x, &y);
  // The caption's position is not the label's logical left edge as it stands: a left of 384 is
  // expected to come back as 400.
  EXPECT_EQ(x, 400.0f);
  WideString picture;
  caption->GetEditorPicture(&picture);
  EXPECT_EQ(picture, page->BackgroundFile());
}

TEST_F(MenuDesignEditTest, LabelsFollowTheirTextsWhenTheTextTabWasShown) {
  TDVDMenuDesignFrame* frame = Entered(3);
  TDVDMenuPageEx* page = frame->GetCurrentPage();
  TDVDMenuPageProperty* property = frame->PageProperties()->Items(0);
  ASSERT_EQ(page->LabelCount(), 1);
  const UnicodeString title = page->GetLabel(0)->GetText();
  // The dialog renames the page's text; whether the Text tab was shown
  // decides whether the label follows (Edit Text always starts there).
  const struct {
    const char* what;
    std::function<void()> command;
    bool textTabShown;
    bool follows;
  } cases[] = {
      {"Edit, text tab not shown", [&] { frame->btnMenuEditClick(frame); }, false, false},
      {"Edit, text tab shown", [&] { frame->btnMenuEditClick(frame); }, true, true},
      {"Edit Button, text tab shown", [&] { frame->miChangeButtonStyleClick(frame); }, true, true},
      {"Edit Text", [&] { frame->miEditTextClick(frame); }, false, true},
  };
  for (const auto& c : cases) {
    // Puts text and label back to the title. Without this a label renamed by one case would
    // already read "Renamed" in the next and hide a missing update.
    property->Texts.GetItem(0)->SetText(title);
    ApplyMenuTextsToPage(page, *property);
    gDuringRun = [&](const TEditDVDMenuContext&) {
      property->Texts.GetItem(0)->SetText(u"Renamed");
      return c.textTabShown;
    };
    c.command();
    EXPECT_EQ(page->GetLabel(0)->GetText(), c.follows ? u"Renamed" : title) << c.what;
  }

  // A text added and left blank goes again, with its label.
  gDuringRun = nullptr;
  // No script fills in the text, so it is still empty when the dialog returns. Its removal does
  // not depend on the Text tab having been reported as shown.
  frame->miAddTextClick(frame);
  EXPECT_EQ(page->LabelCount(), 1);
  EXPECT_EQ(property->Texts.GetCount(), 1);
}

// The script changes only the property of the page being edited, the second one; the loop at the
// end then finds the same element and range end on all pages, the earlier one included.
TEST_F(MenuDesignEditTest, TheMenuWideBackgroundGoesToEveryPageAfterTheDialog) {
  TDVDMenuDesignFrame* frame = Entered(13);
  frame->btnNextClick(frame);
  TDVDMenuPagePropertyList* properties = frame->PageProperties();
  // The background tab picks a picture for the page being edited.
  TComPtr<IPhoto> picture;
  ASSERT_TRUE(CreatePhotoMedia(picture, Png("picked.png", 64, 36, 0xFF336699u)));
  gDuringRun = [&](const TEditDVDMenuContext& context) {
    TDVDMenuPageProperty* edited = context.PageProperties->Items(context.PageIndex);
    edited->Background = picture.As<ITimelineObj>();
    edited->BackgroundStart = 0;
    // A still picture needs no range; the value is there to show that the range end travels along
    // with the element.
    edited->BackgroundEnd = 30 * MediaTimeUnitsPerSecond;
    return false;
  };
  frame->btnMenuEditClick(frame);
  const TComPtr<ITimelineObj> background = picture.As<ITimelineObj>();
  for (int i = 0; i < properties->Count(); ++i) {
    EXPECT_EQ(properties->Items(i)->Background.Get(), background.Get()) << i;
    EXPECT_EQ(properties->Items(i)->BackgroundEnd, 30 * MediaTimeUnitsPerSecond) << i;
  }
}

TEST_F(MenuDesignEditTest, ADoubleClickOpensTheTabOfTheElementsKind) {
  TDVDMenuDesignFrame* frame = Entered(13);
  TDVDMenuPageEx* page = frame->GetCurrentPage();
  // Apart, so nothing lies over another.
  page->GetFrame(0)->SetLogicalBounds(TRect(20, 20, 180, 140));
  page->GetLabel(0)->SetLogicalBounds(TRect(400, 20, 560, 70));
  OfKind(page, TDVDMenuItemKind::Button)->SetLogicalBounds(TRect(400, 300, 460, 340));
  // The other frames are moved out of the way: k = 1 lies at 40..140 across and 250..330 down,
  // well below frame 0, which ends at 140. They may overlap one another, as none of them is
  // clicked.
  for (int k = 1; k < page->FrameCount(); ++k) page->GetFrame(k)->SetLogicalBounds(TRect(20 + k * 20, 250, 120 + k * 20, 330));
  Pump();
  const struct {
    const char* what;
    TDVDMenuItem* element;
    TEditMenuTab tab;
  } cases[] = {
      {"a frame", page->GetFrame(0), TEditMenuTab::Thumbnail},
      {"a text", page->GetLabel(0), TEditMenuTab::Text},
      {"a button", OfKind(page, TDVDMenuItemKind::Button), TEditMenuTab::ButtonStyle},
  };
  for (const auto& c : cases) {
    // Starts with nothing selected, so the first click of the pair has to select the element by
    // itself.
    Pick(page, nullptr);
    gRuns.clear();
    const TPoint at = Middle(c.element);
    // The fake clock stands still between the two clicks, so they count as one double click.
    vcltest::Click(at.X, at.Y);
    vcltest::Click(at.X, at.Y);
    Pump();
    ASSERT_EQ(gRuns.size(), 1u) << c.what;
    EXPECT_EQ(gRuns[0].Tab, c.tab) << c.what;
    // Time passes before the next element's double click.
    clock.Advance(GetDoubleClickTime() + 10);
  }
  // With two elements selected a double click edits nothing.
  gRuns.clear();
  page->GetFrame(1)->SetState(TDiagramItemState::Selected, true);
  page->GetFrame(0)->SetState(TDiagramItemState::Selected, true);
  // Calls the handler directly, so no mouse click can alter the selection of two beforehand.
  frame->OnItemDblClick(page->GetFrame(0));
  EXPECT_TRUE(gRuns.empty());
}

// The command opens the dialog for a text or a button but a popup menu for a frame, so a frame
// counts as enabled with no dialog run. With nothing or two elements selected it is disabled.
TEST_F(MenuDesignEditTest, TheEditCommandFollowsTheFocusedElement) {
  TDVDMenuDesignFrame* frame = Entered(13);
  TDVDMenuPageEx* page = frame->GetCurrentPage();
  ASSERT_TRUE(frame->actEditElement);
  EXPECT_FALSE(frame->btnEdit->Visible()) << "a command of the page's own";
  bool framePopup = false;
  frame->pmFrameEditor->OnPopup = [&](TObject* sender) {
    framePopup = true;
    // The lambda replaces the menu's handler, so it passes the call on to PmPopup and the menu is
    // still prepared as usual.
    frame->PmPopup(sender);
  };
  const struct {
    const char* what;
    std::vector<TDVDMenuItem*> selected;  // the last one focused
    bool enabled;
    int runs;
    TEditMenuTab tab;
    bool popup;
  } cases[] = {
      {"nothing", {}, false, 0, {}, false},
      {"a text", {page->GetLabel(0)}, true, 1, TEditMenuTab::Text, false},
      {"a button", {OfKind(page, TDVDMenuItemKind::Button)}, true, 1, TEditMenuTab::ButtonStyle, false},
      {"a frame", {page->GetFrame(0)}, true, 0, {}, true},
      {"two frames", {page->GetFrame(1), page->GetFrame(0)}, false, 0, {}, false},
  };
  for (const auto& c : cases) {
    Pick(page, nullptr);
    // The focus moves with each step and ends on the last item. For the two frames that leaves
    // frame 0 focused, and the command must be disabled all the same.
    for (TDVDMenuItem* item : c.selected) {
      item->SetState(TDiagramItemState::Selected, true);
      page->SetFocusedItem(item);
    }
    gRuns.clear();
    framePopup = false;
    // Brings the command's state up to date with the new selection before it is read and clicked.
    frame->actEditElement->Update();
    EXPECT_EQ(frame->actEditElement->Enabled(), c.enabled) << c.what;
    // A menu that opens is closed again by the key waiting for it.
    if (c.popup) vcltest::Key(VK_ESCAPE);
    frame->btnEdit->Click();
    ASSERT_EQ(int(gRuns.size()), c.runs) << c.what;
    // Rows without a run hold only a placeholder tab, and there is no entry 0 to compare it with.
    if (c.runs) { EXPECT_EQ(gRuns[0].Tab, c.tab) << c.what; }
    EXPECT_EQ(framePopup, c.popup) << c.what;
    if (c.popup) {
      // Below the command, its two entries shown.
      EXPECT_EQ(frame->pmFrameEditor->PopupPoint(), frame->btnEdit->ClientToScreen(TPoint(0, frame->btnEdit->Height())));
      EXPECT_TRUE(frame->miFrameEditorStyle->Visible());
      EXPECT_TRUE(frame->miFrameEditorContent->Visible());
    }
  }
}

}  // namespace
}  // namespace menupagestest
