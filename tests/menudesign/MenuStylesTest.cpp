// The Edit DVD Menu dialog's style tabs: the style matching the selected
// element's picture, a frame style reaching the chosen slideshow's frame on
// whatever page it is, and a button style going to the previous, next and
// play buttons of every page while other buttons keep their pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "controls/KXComboBox.h"
#include "controls/KXExtCtrls.h"
#include "controls/lists/KXPhotoView.h"
#include "menudesign/MenuElementStyleForm.h"
#include "menudesign/MenuStylesTestSupport.h"
#include "core/WideFileUtils.h"
#include "platform/display/Display.h"
#include "platform/rtl/SysUtils.h"

namespace menupagestest {
namespace {

TEST(MatchStyleItem, TheLastSameNameWinsLetterCaseAside) {
  const std::vector<UnicodeString> files = {u"/lib/Frames/Blue.png", u"/lib/Frames/gold.PNG", u"/lib/Frames/red.png",
                                            u"/lib/Frames/GOLD.png"};
  struct {
    const char16_t* current;
    int expected;
  } const cases[] = {
      {u"/other/folder/Red.PNG", 2},  // differs by case only
      {u"/x/gold.png", 3},            // two match: the last one
      {u"blue.png", 0},
      {u"/x/green.png", 0},  // none: the first item
      {u"", 0},              // no picture
      {u"/lib/Frames/red", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(MatchStyleItem(files, c.current), c.expected) << N(c.current);
  EXPECT_EQ(MatchStyleItem({}, u"a.png"), 0);
}

class MenuStyleTabTest : public MenuStylesTest {
protected:
  static std::vector<std::string> ItemNames(TKXPhotoView* view) {
    std::vector<std::string> names;
    for (int i = 0; i < view->Items()->Count(); ++i) names.push_back(N(WideExtractFileName(view->Items()->GetItem(i)->FileName)));
    std::sort(names.begin(), names.end());
    return names;
  }
  static int IndexOf(TKXPhotoView* view, const std::string& name) {
    for (int i = 0; i < view->Items()->Count(); ++i)
      if (N(WideExtractFileName(view->Items()->GetItem(i)->FileName)) == name) return i;
    return -1;
  }
};

// A frame whose picture's name matches a style only by letter case selects
// that style; a style chosen for a slideshow whose frame lies on another
// page goes to that frame alone, and the designer shows its page.
TEST_F(MenuStyleTabTest, AFrameStyleReachesTheChosenSlideshowsFrameOnAnyPage) {
  Png("lib/MenuRes/Frames/Gold.PNG", 80, 60, 0xFFC0A020u, 8);
  const UnicodeString silver = Png("lib/MenuRes/Frames/silver.png", 80, 60, 0xFFC0C0C0u, 8);
  const UnicodeString ownGold = Png("elsewhere/gold.png", 80, 60, 0xFF806010u, 8);
  NewProject(8);  // page 0: frames 1..6, page 1: frames 7 and 8
  TDVDMenuDesignFrame* designer = Designer();
  TDVDMenuPageEx* page0 = designer->Pages()->Page(0);
  ASSERT_TRUE(page0->GetFrame(2)->LoadPicture(ownGold));
  page0->SelectAllItems(false);
  page0->SelectItem(page0->GetFrame(2));
  std::vector<UnicodeString> before;
  for (int n = 1; n <= 8; ++n) before.push_back(FindMenuFrame(designer->Pages(), n)->PictureFile());

  TEditDVDMenuForm* form = Open(designer, TEditMenuTab::FrameStyle);
  auto* tab = Content<TMenuElementStyleForm>(form->tsFramestyle);
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(ItemNames(tab->pv), (std::vector<std::string>{"Gold.PNG", "frame.png", "silver.png"}));
  for (int i = 0; i < tab->pv->Items()->Count(); ++i) EXPECT_TRUE(tab->pv->Items()->Item(i)->Caption().empty());
  ASSERT_NE(tab->pv->Selected(), nullptr);
  EXPECT_EQ(N(WideExtractFileName(static_cast<TKXPhotoItem*>(tab->pv->Selected())->FileName)), "Gold.PNG");
  // The list names the selected frame's slideshow.
  EXPECT_TRUE(tab->cbxSlideshow->Visible());
  EXPECT_TRUE(tab->lblSlideshow->Visible());
  ASSERT_EQ(tab->cbxSlideshow->Items()->Count(), 8);
  EXPECT_EQ(tab->cbxSlideshow->ItemIndex(), 2);

  tab->cbxSlideshow->SetItemIndex(7);
  tab->cbxSlideshowChange(tab->cbxSlideshow);
  Pump();
  EXPECT_EQ(designer->PageIndex(), 1);
  EXPECT_EQ(designer->Pages()->Page(1)->GetSelectedItem(), designer->Pages()->Page(1)->GetFrame(1));

  tab->ChooseStyle(IndexOf(tab->pv, "silver.png"));
  for (int n = 1; n <= 8; ++n)
    EXPECT_EQ(N(FindMenuFrame(designer->Pages(), n)->PictureFile()), N(n == 8 ? silver : before[size_t(n - 1)]))
        << "frame " << n;

  // Shown again, the tab shows the chosen slideshow's frame again.
  designer->ShowPage(0);
  form->pcEditMenu->SetActivePage(form->tsButtonStyle);
  form->pcEditMenuChange(form->pcEditMenu);
  form->pcEditMenu->SetActivePage(form->tsFramestyle);
  form->pcEditMenuChange(form->pcEditMenu);
  EXPECT_EQ(designer->PageIndex(), 1);
  delete form;
}

// The button style: every page's previous, next and play buttons take the
// same-named picture of their own folder; a return button and a plain one
// keep theirs, and so does a button whose folder lacks the name.
TEST_F(MenuStyleTabTest, AButtonStyleChangesNavigationButtonsOnEveryPageOnly) {
  Png("lib/MenuRes/BtnThuml/round.png", 80, 30, 0xFF2060C0u);
  Png("lib/MenuRes/BtnThuml/star.png", 80, 30, 0xFF20C060u);
  for (const char* sub : {"PrveBtn", "NextBtn", "PlayBtn", "ReturnBtn"})
    Png(std::string("lib/MenuRes/") + sub + "/round.png", 60, 40, 0xFF2060C0u);
  Png("lib/MenuRes/PlayBtn/star.png", 60, 40, 0xFF20C060u);
  const UnicodeString own = Png("elsewhere/own.png", 60, 40, 0xFF404040u);
  NewProject(13);  // three pages
  TDVDMenuDesignFrame* designer = Designer();
  TDVDMenuPageListEx* pages = designer->Pages();
  ASSERT_EQ(pages->Count(), 3);
  std::vector<TDVDMenuButton*> others;
  for (Byte kind : {Byte(3), Byte(0)}) {
    TDVDMenuButton* button = pages->Page(1)->AddButton();
    button->SetButtonKind(kind);
    ASSERT_TRUE(button->LoadPicture(own));
    others.push_back(button);
  }
  auto buttons = [&](Byte kind) {
    std::vector<TDVDMenuButton*> found;
    for (int p = 0; p < pages->Count(); ++p)
      for (TDVDMenuItem* item : *pages->Page(p)->Items())
        if (auto* b = dynamic_cast<TDVDMenuButton*>(item); b && b->ButtonKind() == kind) found.push_back(b);
    return found;
  };
  TEditDVDMenuForm* form = Open(designer, TEditMenuTab::ButtonStyle);
  auto* tab = Content<TMenuElementStyleForm>(form->tsButtonStyle);
  ASSERT_NE(tab, nullptr);
  EXPECT_FALSE(tab->cbxSlideshow->Visible());
  EXPECT_EQ(tab->pv->CustomThumbHeight(), 30);
  EXPECT_EQ(ItemNames(tab->pv), (std::vector<std::string>{"round.png", "star.png"}));

  // Per style chosen in turn: the picture of the previous, next and play
  // buttons afterwards ("star.png" is only in the play folder).
  struct {
    const char* style;
    const char* prev;
    const char* next;
    const char* play;
  } const cases[] = {{"round.png", "PrveBtn/round.png", "NextBtn/round.png", "PlayBtn/round.png"},
                     {"star.png", "PrveBtn/round.png", "NextBtn/round.png", "PlayBtn/star.png"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.style);
    tab->ChooseStyle(IndexOf(tab->pv, c.style));
    for (const auto& [kind, file] : {std::pair<Byte, const char*>{4, c.prev}, {5, c.next}, {6, c.play}}) {
      const std::vector<TDVDMenuButton*> found = buttons(kind);
      ASSERT_EQ(found.size(), 3u) << int(kind);  // one on each page, hidden ones included
      for (TDVDMenuButton* button : found)
        EXPECT_EQ(N(button->PictureFile()), N(folder.WSub(std::string("lib/MenuRes/") + file))) << int(kind);
    }
    for (TDVDMenuButton* other : others) EXPECT_EQ(N(other->PictureFile()), N(own));
  }
  delete form;
}

// Both tabs in the default skin (a picture for the eye when asked for).
TEST_F(MenuStyleTabTest, TheStyleTabsAreLaidOutInTheDialog) {
  NewProject(3);
  TDVDMenuDesignFrame* designer = Designer();
  TEditDVDMenuForm* form = Open(designer, TEditMenuTab::FrameStyle);
  auto* tab = Content<TMenuElementStyleForm>(form->tsFramestyle);
  ASSERT_NE(tab, nullptr);
  // The frame fills the sheet; the list stands above the pictures.
  EXPECT_EQ(tab->Width(), form->tsFramestyle->ClientWidth());
  EXPECT_EQ(tab->Height(), form->tsFramestyle->ClientHeight());
  EXPECT_LE(tab->cbxSlideshow->Top() + tab->cbxSlideshow->Height(), tab->pv->Top());
  EXPECT_LE(tab->pv->Left() + tab->pv->Width(), tab->ClientWidth());
  EXPECT_LE(tab->pv->Top() + tab->pv->Height(), tab->ClientHeight());
  EXPECT_EQ(N(tab->lblSlideshow->Caption()), "Slideshow:");
  if (const char* shots = std::getenv("LUMIVO_SHELL_SHOTS")) {
    form->Repaint();
    SaveWindowToPng(form->Handle(), UTF8ToString(std::string(shots) + "/menu_frame_style.png"));
  }
  delete form;
}

}  // namespace
}  // namespace menupagestest
