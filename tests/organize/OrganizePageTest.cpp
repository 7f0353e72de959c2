// The organize page on a real project: the two slideshow lists follow the
// document (tree: root, slideshows, entry; strip: one slide per slideshow),
// the list modes, the media strip with its numbers, the wizard while empty
// and the page in the main window's organize slot.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "controls/lists/KXComCtrlsTree.h"
#include "controls/lists/KXPhotoView.h"
#include "controls/KXSkinButton.h"
#include "organize/OrganizeTestSupport.h"
#include "organize/SlideThumb.h"
#include "organize/SlideshowSortView.h"
#include "controls/KXExtCtrls.h"
#include "controls/ControlsTestSupport.h"
#include "core/MultiLang.h"
#include "controls/KXPanel.h"
#include "model/players/PlayView.h"
#include "app/StagePages.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/VclTestSupport.h"

namespace {

using namespace organizetest;

// Checks the organize page by building a project with NewProject, getting the page through Page(),
// driving its handlers directly and comparing its widgets with the document. The fixture shares
// doc, form and page between the steps, and page may only be used once Page() has been called. The
// lists and the strip are copies of the document's state, so tests that change the document call
// RebuildSlideshowLists or ReloadMediaStrip before they look. Slideshows and media are compared by
// pointer where it matters, because captions can repeat.
class OrganizePageTest : public OrganizeTest {};

TEST_F(OrganizePageTest, TreeHoldsRootSlideshowsAndEntryAndDeleteNeedsTwo) {
  struct Case {
    int slideshows;
    bool deleteEnabled;
  };
  for (const Case c : {Case{1, false}, Case{2, true}, Case{3, true}}) {
    SCOPED_TRACE(c.slideshows);
    NewProject(0, c.slideshows);
    // The pointers are cleared along with the form, so the next Page() cannot hand back a page
    // that belonged to the deleted one.
    delete form;
    form = nullptr;
    page = nullptr;
    Page()->SetListMode(TOrganizeListMode::List);
    page->RebuildSlideshowLists();
    TTreeNodes* nodes = page->tvSlideshowView->Items();
    // Two nodes come on top of the slideshows, the root and the entry: 3 slideshows give 5 nodes.
    ASSERT_EQ(nodes->Count(), c.slideshows + 2);
    TTreeNode* root = nodes->GetFirstNode();
    EXPECT_EQ(N(root->Text()), N(GetLangString(u"INF_Slideshow")));
    // The entry is the root's last child, after the slideshows: with 3 of them it is Item(3).
    EXPECT_EQ(page->NewSlideshowNode(), root->Item(root->Count() - 1));
    EXPECT_EQ(N(page->NewSlideshowNode()->Text()), N(GetLangString(u"INF_NewSlideshow")));
    for (int i = 0; i < c.slideshows; ++i) {
      // A node's Data is the raw slideshow pointer, which ties the node to its slideshow whatever
      // its text says.
      EXPECT_EQ(root->Item(i)->Data(), doc->GetSlideshow(i).Get());
      // The tree adds a language-dependent suffix to the name, while the slides in the strip carry
      // the bare name.
      EXPECT_EQ(N(root->Item(i)->Text()), N(doc->GetSlideshowName(i) + GetLangString(u"INF_BlankSlideshow")));
    }
    EXPECT_EQ(page->stSlideshowView->Count(), c.slideshows);
    // Deleting is offered from two slideshows on, so that one remains.
    EXPECT_EQ(page->btndelSlideshow->Enabled(), c.deleteEnabled);
  }
}

TEST_F(OrganizePageTest, MediaNumbersHaveTwoDigitsAtLeast) {
  struct Case {
    Integer index;
    const char* text;
  };
  // The index counts from 0 and the number from 1, so 8 gives "09". The padding stops at two
  // digits and nothing is cut off: 99 gives "100".
  for (const Case c : {Case{0, "01"}, Case{8, "09"}, Case{9, "10"}, Case{98, "99"}, Case{99, "100"}})
    EXPECT_EQ(N(MediaNumberText(c.index)), c.text) << c.index;
}

TEST_F(OrganizePageTest, CoverIsRenderedThreeSecondsInWhileThatStaysBeforeTheEnd) {
  constexpr TMediaTime s = MediaTimeUnitsPerSecond;
  struct Case {
    TMediaTime start, stop, expected;
  };
  // The cover time is start + 3 s if that lies strictly before stop, otherwise start. From 5 s to
  // 20 s it is 8 s; from 8 s to 10 s, 11 s would be too late, so it stays 8 s; from 7 s to 10 s
  // the sum equals stop and 7 s is kept. A negative start gives 0, even with a valid stop.
  for (const Case c : {Case{0, 10 * s, 3 * s}, Case{5 * s, 20 * s, 8 * s}, Case{8 * s, 10 * s, 8 * s},
                       Case{7 * s, 10 * s, 7 * s}, Case{-1, -1, 0}, Case{-5 * s, 10 * s, 0}})
    EXPECT_EQ(CoverRenderTime(c.start, c.stop), c.expected) << c.start << " " << c.stop;
}

TEST_F(OrganizePageTest, StripShowsTheSlideshowsMediaInOrderWithTheFirstSelected) {
  NewProject(1);
  AddMedia({Photo("b.png"), Photo("a.png"), Photo("c.png")});
  // With false the reload selects the first item, as checked below; with true it leaves the
  // selection alone.
  Page()->ReloadMediaStrip(false);
  EXPECT_EQ(StripCaptions(), (std::vector<std::string>{"b.png", "a.png", "c.png"}));
  EXPECT_EQ(StripCaptions(), DocumentMedia());
  TKXPhotoList* items = page->pvMediaFilesShow->Items();
  const auto media = page->CurrentMediaList();
  // Captions alone would not show that an item stands for the right element, so the element behind
  // each item is compared with the media list by pointer.
  for (int i = 0; i < items->Count(); ++i) EXPECT_EQ(TOrganizeFrame::ItemElement(items->GetItem(i)), media[i].Get());
  EXPECT_EQ(page->pvMediaFilesShow->ItemIndex(), 0);
  // Kept selection: nothing selected after a reload that keeps it.
  page->pvMediaFilesShow->ClearSelection();
  page->ReloadMediaStrip(true);
  EXPECT_EQ(page->pvMediaFilesShow->SelCount(), 0);
  // An empty slideshow empties the strip.
  TComPtr<ITimeline> second;
  // The strip shows the current slideshow, so the reload below comes out empty only because the
  // added slideshow is the current one.
  ASSERT_TRUE(doc->AddSlideshow(second));
  page->ReloadMediaStrip(false);
  EXPECT_TRUE(StripCaptions().empty());
}

TEST_F(OrganizePageTest, EmptySlideshowShowsTheWizardUntilTheNextIdleUpdateAfterItsFirstMedia) {
  NewProject(1);
  Page();
  bool handled = false;
  // The update handler is called by hand in place of the idle loop, so the test decides exactly
  // when the page looks at the document.
  page->actListOrganizeUpdate(nullptr, handled);
  EXPECT_TRUE(handled);
  EXPECT_TRUE(page->pnlWizard->Visible());
  EXPECT_FALSE(page->OrganizePlayer->Visible());
  // The picture centred on its panel, the add button at its place on it.
  const TKXSkinImage* picture = page->imgWizard;
  EXPECT_EQ(picture->Left(), (page->pnlWizard->Width() - picture->Width()) / 2);
  EXPECT_EQ(picture->Top(), (page->pnlWizard->Height() - picture->Height()) / 2);
  // The offsets are taken from the picture and not from the panel, because the picture moves with
  // the panel's size.
  EXPECT_EQ(page->btnAddVideoBak->Left() - picture->Left(), 242);
  EXPECT_EQ(page->btnAddVideoBak->Top() - picture->Top(), 145);
  AddMedia({Photo("first.png")});
  // Adding media does not touch the wizard by itself; it goes away at the next update.
  EXPECT_TRUE(page->pnlWizard->Visible());
  // While the actions are off (a run is going on) the update touches nothing.
  page->SetActionsEnabled(false);
  page->actListOrganizeUpdate(nullptr, handled);
  EXPECT_TRUE(page->pnlWizard->Visible());
  page->SetActionsEnabled(true);
  // The same call that did nothing while the actions were off now swaps the wizard for the player.
  page->actListOrganizeUpdate(nullptr, handled);
  EXPECT_FALSE(page->pnlWizard->Visible());
  EXPECT_TRUE(page->OrganizePlayer->Visible());
}

TEST_F(OrganizePageTest, EntryIsKnownByItsNodeNotByItsText) {
  NewProject(0, 2);
  // The name equals the entry's text on purpose: code that told the entry by its text would take
  // this slideshow for it.
  doc->GetSlideshow(1)->SetName(GetLangString(u"INF_NewSlideshow"));
  Page()->SetListMode(TOrganizeListMode::List);
  page->RebuildSlideshowLists();
  TTreeNode* root = page->tvSlideshowView->Items()->GetFirstNode();
  // A slideshow named like the entry is selected by a click, not duplicated.
  page->tvSlideshowView->SetSelected(root->Item(1));
  // The click handler works on the selected node, so the selection has to be set before the call.
  page->tvSlideshowViewClick(page->tvSlideshowView);
  EXPECT_EQ(doc->GetSlideshowCount(), 2);
  EXPECT_EQ(doc->GetCurrentSlideshowIndex(), 1);
  // The entry reached by the keys (a selection change) makes nothing.
  page->tvSlideshowView->SetSelected(page->NewSlideshowNode());
  EXPECT_EQ(doc->GetSlideshowCount(), 2);
  EXPECT_EQ(doc->GetCurrentSlideshowIndex(), 1);
  // A click on the entry makes a slideshow, current and listed before the entry.
  page->tvSlideshowViewClick(page->tvSlideshowView);
  ASSERT_EQ(doc->GetSlideshowCount(), 3);
  EXPECT_EQ(doc->GetCurrentSlideshowIndex(), 2);
  TTreeNodes* nodes = page->tvSlideshowView->Items();
  // Root, three slideshows and the entry.
  EXPECT_EQ(nodes->Count(), 5);
  EXPECT_EQ(root->Item(2)->Data(), doc->GetSlideshow(2).Get());
  // The new slideshow took index 2 and pushed the entry to index 3. The root node fetched before
  // the click is still used here, so adding a slideshow must not recreate it.
  EXPECT_EQ(page->NewSlideshowNode(), root->Item(3));
  EXPECT_EQ(page->stSlideshowView->Count(), 3);
}

TEST_F(OrganizePageTest, SelectingTheRootMakesTheTreeReadOnlyAndChangesNothing) {
  NewProject(0, 2);
  doc->SetCurrentSlideshowIndex(1);
  Page()->SetListMode(TOrganizeListMode::List);
  page->RebuildSlideshowLists();
  ASSERT_EQ(doc->GetCurrentSlideshowIndex(), 1);
  EXPECT_FALSE(page->tvSlideshowView->ReadOnly());
  page->tvSlideshowView->SetSelected(page->tvSlideshowView->Items()->GetFirstNode());
  // Checked between the selection and the click, so that a change of the current slideshow can be
  // put down to one or the other.
  ASSERT_EQ(doc->GetCurrentSlideshowIndex(), 1);
  page->tvSlideshowViewClick(page->tvSlideshowView);
  // A read-only tree allows no editing in place, which keeps the root's text from being renamed
  // like a slideshow.
  EXPECT_TRUE(page->tvSlideshowView->ReadOnly());
  EXPECT_EQ(doc->GetCurrentSlideshowIndex(), 1);
  EXPECT_EQ(doc->GetSlideshowCount(), 2);
}

TEST_F(OrganizePageTest, ListModeButtonsSwapTheListsAndCarryTheSelection) {
  NewProject(0, 3);
  Page()->SetListMode(TOrganizeListMode::Thumbnails);
  page->RebuildSlideshowLists();
  page->btnListClick(page->btnList);
  // The button changes both the remembered mode and the page's own; the remembered one is what the
  // page takes when it is entered again.
  EXPECT_EQ(RememberedListMode(), TOrganizeListMode::List);
  EXPECT_EQ(page->ListMode(), TOrganizeListMode::List);
  EXPECT_TRUE(page->tvSlideshowView->Visible());
  EXPECT_FALSE(page->stSlideshowView->Visible());
  EXPECT_TRUE(page->btnList->Down());
  TTreeNode* root = page->tvSlideshowView->Items()->GetFirstNode();
  page->tvSlideshowView->SetSelected(root->Item(2));
  // Selecting a slideshow's node is enough to make it current; no click handler is called here.
  EXPECT_EQ(doc->GetCurrentSlideshowIndex(), 2);
  page->btnThumbnailClick(page->btnThumbnail);
  EXPECT_EQ(RememberedListMode(), TOrganizeListMode::Thumbnails);
  EXPECT_TRUE(page->stSlideshowView->Visible());
  EXPECT_FALSE(page->tvSlideshowView->Visible());
  // The selection crosses over from the tree: the slide at index 2 is selected though nothing was
  // chosen in the strip.
  EXPECT_EQ(page->stSlideshowView->SelectedIndex(), 2);
  // A slide chosen in the strip becomes current and goes back to the tree.
  page->stSlideshowView->SelectSlide(0);
  EXPECT_EQ(doc->GetCurrentSlideshowIndex(), 0);
  page->btnListClick(page->btnList);
  EXPECT_EQ(page->tvSlideshowView->Selected(), root->Item(0));
}

TEST_F(OrganizePageTest, SlidesShowCoversAndTheAlbumForEmptySlideshows) {
  NewProject(1, 2);
  AddMedia({Photo("cover.png", 160, 120)});
  doc->SetSlideshowThumbMode(1, 0);
  doc->SetSlideshowThumbPath(Photo("cover.png", 160, 120), 0);
  // The lists are rebuilt after the thumbnail settings are made, so the slides are drawn from the
  // recorded picture.
  Page()->RebuildSlideshowLists();
  ASSERT_EQ(page->stSlideshowView->Count(), 2);
  EXPECT_EQ(page->stSlideshowView->Slide(0)->Slideshow.Get(), doc->GetSlideshow(0).Get());
  EXPECT_EQ(page->stSlideshowView->Slide(1)->Slideshow.Get(), doc->GetSlideshow(1).Get());
  // This tells only that a slide has a picture, not which one; slide 0 has media and a thumbnail
  // path, slide 1 has neither.
  EXPECT_TRUE(page->stSlideshowView->Slide(0)->HasPicture());
  EXPECT_TRUE(page->stSlideshowView->Slide(1)->HasPicture());  // the shipped album
  EXPECT_EQ(N(page->stSlideshowView->Slide(1)->Title()), N(doc->GetSlideshowName(1)));
}

TEST_F(OrganizePageTest, RegistrationFillsTheMainWindowsOrganizeSlot) {
  // The setter returns the previous value. Emptying the slot first makes sure that what is read
  // back below comes from RegisterOrganizePage and not from an earlier registration.
  const TCreateOrganizePageProc before = SetCreateOrganizePageProc(nullptr);
  RegisterOrganizePage();
  // One call both reads the registered function and puts the earlier one back, so other tests find
  // the slot as it was.
  const TCreateOrganizePageProc registered = SetCreateOrganizePageProc(before);
  EXPECT_TRUE(static_cast<bool>(registered));
}

TEST_F(OrganizePageTest, LongerLanguagesWidenTheAddButtons) {
  // The language is chosen before the page is made, so the page is built and laid out with it.
  SelectEnglishAs("DEU");
  NewProject(0);
  Page();
  page->pnlWizard->SetVisible(true);
  page->LayoutPage();
  const TKXSkinImage* picture = page->imgWizard;
  EXPECT_EQ(page->btnAddVideoBak->Width(), 110);
  // The place on the picture changes along with the width: 274 and 152 here, against 242 and 145
  // in the default layout.
  EXPECT_EQ(page->btnAddVideoBak->Left() - picture->Left(), 274);
  EXPECT_EQ(page->btnAddVideoBak->Top() - picture->Top(), 152);
  // The two buttons touch: the second begins where the 110 wide first one ends.
  EXPECT_EQ(page->btnAddMediaBak->Left(), page->btnAddVideoBak->Left() + 110);
  EXPECT_EQ(page->btnAddFiles->Width(), 110);
  EXPECT_EQ(page->btnAddMedia->Left(), 119);
  EXPECT_EQ(page->btnExpand->Width(), 101);
}

TEST_F(OrganizePageTest, StripShowsRecordedThumbnailsAndWritesNone) {
  NewProject(1);
  const UnicodeString photo = Photo("big.png", 320, 240);
  const UnicodeString recorded = Photo("small.png", 120, 90);
  // The same file is added twice, so a difference between the two items can only come from the
  // thumbnail recorded on each element.
  AddMedia({photo, photo});
  // No page may exist yet at this point, in which case Page() has to supply one.
  const auto media = page ? page->CurrentMediaList() : Page()->CurrentMediaList();
  media[0].As<IThumbnailImage>()->SetThumbnailPath(recorded);
  // The path is cleared explicitly, so the item below starts without a thumbnail whatever adding
  // the media did.
  media[1].As<IThumbnailImage>()->SetThumbnailPath(u"");
  Page()->ReloadMediaStrip(false);
  TKXPhotoList* items = page->pvMediaFilesShow->Items();
  ASSERT_EQ(items->Count(), 2);
  EXPECT_EQ(N(items->GetItem(0)->FileName), N(recorded));
  // Without a recorded thumbnail the photo itself is shown; none is written.
  EXPECT_EQ(N(items->GetItem(1)->FileName), N(photo));
  WideString path;
  // Read after the reload: a path here would mean that merely showing the strip had changed the
  // project.
  media[1].As<IThumbnailImage>()->GetThumbnailPath(&path);
  EXPECT_TRUE(path.empty());
}

TEST_F(OrganizePageTest, FirstEmptySlideshowIsSelectedWhenTheCreateStageIsRefused) {
  NewProject(1, 3);
  // Slideshows 0 and 2 get a photo and 1 stays empty. AddMedia fills the current slideshow, so the
  // index is set first.
  for (Integer show : {0, 2}) {
    doc->SetCurrentSlideshowIndex(show);
    AddMedia({Photo("p" + std::to_string(show) + ".png")});
  }
  // Starting behind the empty slideshow shows that the search also finds one that lies before the
  // current one.
  doc->SetCurrentSlideshowIndex(2);
  Page()->SetListMode(TOrganizeListMode::Thumbnails);
  page->RebuildSlideshowLists();
  page->SelectFirstEmptySlideshow();
  EXPECT_EQ(doc->GetCurrentSlideshowIndex(), 1);
  EXPECT_EQ(page->stSlideshowView->SelectedIndex(), 1);
  EXPECT_TRUE(StripCaptions().empty());
  // With none empty nothing changes.
  doc->SetCurrentSlideshowIndex(1);
  // This fills the last empty slideshow, so the second search has nothing to find and index 0 must
  // stay.
  AddMedia({Photo("p1.png")});
  doc->SetCurrentSlideshowIndex(0);
  page->RebuildSlideshowLists();
  page->SelectFirstEmptySlideshow();
  EXPECT_EQ(doc->GetCurrentSlideshowIndex(), 0);
}

TEST_F(OrganizePageTest, ResetCollapsesEmptiesAndAsksThePersonalizeStageToReload) {
  NewProject(0);
  // The page is put into the opposite of the state expected after the reset: expanded, no reload
  // pending, player bar visible. Otherwise the checks would pass without the reset doing anything.
  Page()->SetCollapsed(false);
  ASSERT_FALSE(page->IsCollapsed());
  page->ClearPersonalizeReload();
  page->pnlPlayerBar->SetVisible(true);
  page->ResetPage();
  EXPECT_TRUE(page->IsCollapsed());
  EXPECT_FALSE(page->SortView()->Visible());
  EXPECT_TRUE(page->PersonalizeReloadPending());
  EXPECT_FALSE(page->pnlPlayerBar->Visible());
  EXPECT_TRUE(StripCaptions().empty());
}

}  // namespace
