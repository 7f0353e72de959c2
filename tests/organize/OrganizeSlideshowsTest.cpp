// The organize page's slideshow commands on a real project: renaming in the
// tree and the strip, deleting (asked only for slideshows with media, never
// the last one), moving by menu and by dragging in the tree, and the dialogs'
// commands that wait for their units. After every command the document's
// order is the order of both lists.
#include <gtest/gtest.h>

#include "controls/lists/KXComCtrlsTree.h"
#include "controls/KXSkinButton.h"
#include "organize/OrganizeCommandsSupport.h"
#include "organize/SlideThumb.h"
#include "app/SlideshowDialogs.h"
#include "core/MultiLang.h"
#include "platform/vcl/Menus.h"

namespace {

using namespace organizetest;
using TNames = std::vector<std::string>;

// Runs each slideshow command through the page's handlers and then compares the document with both
// lists. Start builds the project and enters the page in a given list mode, Select picks a
// slideshow in whichever list that mode shows, and ExpectListsAreDocument checks that the tree and
// the strip agree with the document. The tables of cases run with a fresh form each time, so one
// case leaves no page behind for the next. Message boxes are answered from the answer member.
class OrganizeSlideshowsTest : public OrganizeCommandsTest {
protected:
  // Slideshows named A, B, C...; those in withMedia get a photo.
  void Start(int count, TOrganizeListMode mode, const std::vector<int>& withMedia = {}) {
    NewProject(0, count);
    for (int i = 0; i < count; ++i) {
      doc->GetSlideshow(i)->SetName(UnicodeString(1, static_cast<char16_t>(u'A' + i)));
      if (std::find(withMedia.begin(), withMedia.end(), i) != withMedia.end()) {
        // AddMedia fills the current slideshow, so each one is made current before its photo is
        // added.
        doc->SetCurrentSlideshowIndex(i);
        AddMedia({Photo("p" + std::to_string(i) + ".png", 16, 12)});
      }
    }
    // Adding media may have left a later slideshow current; the tests count on starting at the
    // first.
    doc->SetCurrentSlideshowIndex(0);
    Page();
    SetRememberedListMode(mode);  // what the page takes on entering
    // The mode has to be remembered before this call, since entering the stage is what applies it.
    page->EnterStage();
    page->RebuildSlideshowLists();
    Pump();
  }
  void Select(int index) {
    // Selects in the visible list, so a test covers the path a user would take in that mode. In
    // the tree the index counts the root's children, which matches the document because the entry
    // comes last.
    if (page->ListMode() == TOrganizeListMode::List)
      page->tvSlideshowView->SetSelected(page->tvSlideshowView->Items()->GetFirstNode()->Item(index));
    else
      page->stSlideshowView->SelectSlide(index);
    Pump();
  }
  TNames DocumentOrder() {
    TNames names;
    for (Integer i = 0; i < doc->GetSlideshowCount(); ++i) names.push_back(N(doc->GetSlideshowName(i)));
    return names;
  }
  // Both lists stand for the document's slideshows in its order.
  void ExpectListsAreDocument() {
    TTreeNode* root = page->tvSlideshowView->Items()->GetFirstNode();
    // The tree has one child more than the document has slideshows, for the entry. Both counts are
    // asserted because the loop below indexes by them.
    ASSERT_EQ(root->Count(), doc->GetSlideshowCount() + 1);
    ASSERT_EQ(page->stSlideshowView->Count(), doc->GetSlideshowCount());
    for (Integer i = 0; i < doc->GetSlideshowCount(); ++i) {
      // Comparing pointers catches a list that has the right names on the wrong slideshows.
      EXPECT_EQ(root->Item(i)->Data(), doc->GetSlideshow(i).Get()) << i;
      EXPECT_EQ(page->stSlideshowView->Slide(i)->Slideshow.Get(), doc->GetSlideshow(i).Get()) << i;
    }
    EXPECT_EQ(root->Item(root->Count() - 1), page->NewSlideshowNode());
  }
};

TEST_F(OrganizeSlideshowsTest, RenamingTrimsRefusesBadNamesAndShowsInBothLists) {
  struct Case {
    const char* text;
    const char* name;
    bool told;
  };
  // Spaces around a name are cut off. A name with a character that file names do not allow is
  // refused with a message, and an empty one is refused silently; both keep "B".
  const Case cases[] = {{"  Trip  ", "Trip", false}, {"a:b", "B", true}, {"", "B", false}};
  for (TOrganizeListMode mode : {TOrganizeListMode::List, TOrganizeListMode::Thumbnails})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.text) + (mode == TOrganizeListMode::List ? " in the tree" : " in the strip"));
      delete form;
      form = nullptr;
      page = nullptr;
      // Emptied for each case, so that Showed answers for this case alone.
      boxes.clear();
      Start(2, mode);
      Select(1);
      if (mode == TOrganizeListMode::List) {
        TTreeNode* node = page->tvSlideshowView->Selected();
        bool allow = true;
        // The editing handler takes the suffix off the node's text, so it does not end up in the
        // new name.
        page->tvSlideshowViewEditing(nullptr, node, allow);
        EXPECT_EQ(N(node->Text()), "B") << "the editor shows the bare name";
        UnicodeString text = UTF8ToString(c.text);
        page->tvSlideshowViewEdited(nullptr, node, text);
      } else {
        // The strip has no separate editing step: the title is set on the slide and the page is
        // then told of the change.
        page->stSlideshowView->Slide(1)->SetTitle(UTF8ToString(c.text));
        page->stSlideshowViewTitleChange(nullptr);
      }
      Pump();
      EXPECT_EQ(N(doc->GetSlideshowName(1)), c.name);
      // The tree shows the suffix again after the edit, also when the new name was refused.
      EXPECT_EQ(N(page->tvSlideshowView->Items()->GetFirstNode()->Item(1)->Text()),
                c.name + N(GetLangString(u"INF_BlankSlideshow")));
      EXPECT_EQ(N(page->stSlideshowView->Slide(1)->Title()), c.name);
      EXPECT_EQ(Showed(u"INF_ValidFileName"), c.told);
    }
}

TEST_F(OrganizeSlideshowsTest, DeletingAsksForMediaAndNeverTakesTheLast) {
  struct Case {
    const char* name;
    int count;
    std::vector<int> withMedia;
    int selected;
    int answer;
    TNames after;
    int current;
    bool asked;
  };
  // Deleting the last of three moves the current index from 2 to 1. Deleting B keeps index 1,
  // which is then C. Answering no changes nothing. The only slideshow stays without a question,
  // even though it has media and the answer would be yes.
  const Case cases[] = {
      {"the last of three", 3, {}, 2, mrYes, {"A", "B"}, 1, false},
      {"one with media, yes", 3, {1}, 1, mrYes, {"A", "C"}, 1, true},
      {"one with media, no", 3, {1}, 1, mrNo, {"A", "B", "C"}, 1, true},
      {"the only one", 1, {0}, 0, mrYes, {"A"}, 0, false},
  };
  for (TOrganizeListMode mode : {TOrganizeListMode::List, TOrganizeListMode::Thumbnails})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (mode == TOrganizeListMode::List ? " in the tree" : " in the strip"));
      delete form;
      form = nullptr;
      page = nullptr;
      boxes.clear();
      Start(c.count, mode, c.withMedia);
      Select(c.selected);
      // Set before the command runs, because the question is asked and answered inside the click
      // handler.
      answer = c.answer;
      page->btndelSlideshowClick(nullptr);
      Pump();
      EXPECT_EQ(DocumentOrder(), c.after);
      EXPECT_EQ(doc->GetCurrentSlideshowIndex(), c.current);
      // Empty slideshows are deleted without asking, so the question must also be absent where it
      // is not due.
      EXPECT_EQ(Showed(u"INF_DeleteSelectSlideshow"), c.asked);
      ExpectListsAreDocument();
    }
}

TEST_F(OrganizeSlideshowsTest, MovingByMenu) {
  struct Case {
    TOrganizeListMode mode;
    int selected;
    bool up;
    TNames after;
  };
  const auto L = TOrganizeListMode::List, T = TOrganizeListMode::Thumbnails;
  const Case cases[] = {
      {L, 1, true, {"B", "A", "C"}},  {L, 0, true, {"A", "B", "C"}},  {L, 1, false, {"A", "C", "B"}},
      {L, 2, false, {"A", "B", "C"}},  // not past the new-slideshow entry
      {T, 1, true, {"B", "A", "C"}},  {T, 0, true, {"A", "B", "C"}},  {T, 1, false, {"A", "C", "B"}},
      {T, 2, false, {"A", "B", "C"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.selected) + (c.up ? " up" : " down") + (c.mode == L ? " in the tree" : " in the strip"));
    delete form;
    form = nullptr;
    page = nullptr;
    Start(3, c.mode);
    Select(c.selected);
    page->UpdateSlideshowMenu();
    // The expected state comes from the table: if the order after the move differs from the
    // present one, the item must be enabled. For A moved up both are A, B, C, so it must be
    // disabled.
    EXPECT_EQ((c.up ? page->miMoveUp : page->miMoveDown)->Enabled(), DocumentOrder() != c.after)
        << "the menu offers exactly the moves that happen";
    (c.up ? page->miMoveUp : page->miMoveDown)->Click();
    Pump();
    // The click is made even when the item is disabled, and the order must then stay as it was.
    EXPECT_EQ(DocumentOrder(), c.after);
    ExpectListsAreDocument();
  }
}

TEST_F(OrganizeSlideshowsTest, DroppingOnTheEntryMovesToTheEndOnTheFirstIsRefused) {
  Start(3, TOrganizeListMode::List);
  Select(1);
  TTreeNode* root = page->tvSlideshowView->Items()->GetFirstNode();
  auto at = [&](TTreeNode* node) {
    // With true the rectangle covers the node's text only, so its centre is a point that surely
    // hits the node.
    const TRect r = node->DisplayRect(true);
    return TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  };
  bool accept = true;
  const TPoint first = at(root->Item(0));
  // B is the selected node and so the one being dragged. accept starts as true, so the false
  // expected below must come from the handler.
  page->tvSlideshowViewDragOver(nullptr, page->tvSlideshowView, first.X, first.Y, dsDragMove, accept);
  EXPECT_FALSE(accept);
  // The drop is called although the drag was refused, to show that the drop handler refuses this
  // target by itself.
  page->tvSlideshowViewDragDrop(nullptr, page->tvSlideshowView, first.X, first.Y);
  EXPECT_EQ(DocumentOrder(), (TNames{"A", "B", "C"}));
  const TPoint entry = at(page->NewSlideshowNode());
  page->tvSlideshowViewDragOver(nullptr, page->tvSlideshowView, entry.X, entry.Y, dsDragMove, accept);
  // accept is still false from the first drag, so this true is the handler's own answer.
  EXPECT_TRUE(accept);
  page->tvSlideshowViewDragDrop(nullptr, page->tvSlideshowView, entry.X, entry.Y);
  Pump();
  // B goes behind C but stays before the entry, which remains the tree's last node.
  EXPECT_EQ(DocumentOrder(), (TNames{"A", "C", "B"}));
  EXPECT_EQ(doc->GetCurrentSlideshowIndex(), 2) << "the moved slideshow stays current";
  ExpectListsAreDocument();
}

TEST_F(OrganizeSlideshowsTest, TheDialogsCommandsWaitForTheirUnits) {
  Start(2, TOrganizeListMode::Thumbnails);
  // The menu decides on each update which items to show, going by whether a function is installed
  // for the command.
  page->UpdateSlideshowMenu();
  EXPECT_FALSE(page->miImport->Visible());
  EXPECT_FALSE(page->miAddImport->Visible());
  EXPECT_FALSE(page->miProperty->Visible());
  int shown = 0, imported = 0;
  SetShowSlideshowPropertyProc(
      [&](TWinControl*, Integer, ITimeline* slideshow, TNVProjDoc&, const TSlideshowRefreshProc&) {
        // The dialog must be given the selected slideshow, which is index 1 here.
        EXPECT_EQ(slideshow, doc->GetSlideshow(1).Get());
        doc->GetSlideshow(1)->SetName(u"Renamed");
        // The comma counts the call and then returns true.
        return ++shown, true;
      });
  // The import appends a slideshow; the current one stays current.
  SetImportSlideshowsProc([&](TWinControl*, TNVProjDoc& d) {
    TComPtr<ITimeline> added;
    d.AddSlideshow(added);
    return ++imported, true;
  });
  // The menu does not notice the newly installed functions by itself, so it is updated again.
  page->UpdateSlideshowMenu();
  EXPECT_TRUE(page->miImport->Visible());
  EXPECT_TRUE(page->miProperty->Visible());
  Select(1);
  page->miPropertyClick(nullptr);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(N(page->stSlideshowView->Slide(1)->Title()), "Renamed") << "the lists refreshed";
  page->miImportClick(nullptr);
  EXPECT_EQ(imported, 1);
  EXPECT_EQ(doc->GetSlideshowCount(), 3);
  EXPECT_EQ(doc->GetCurrentSlideshowIndex(), 1);
  ExpectListsAreDocument();
  // Both functions are global and hold references to this test's local counters, so they must be
  // taken out before the test returns.
  SetShowSlideshowPropertyProc(nullptr);
  SetImportSlideshowsProc(nullptr);
}

}  // namespace
