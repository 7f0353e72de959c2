// The skinned page control on the default skin, headless: the mapping
// between tabs and pages when tabs are hidden, ActivePage and
// ActivePageIndex, the order of the events, both error messages, the skinned
// tabs on every side, highlight and Ctrl+Tab.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/ControlsTestSupport.h"
#include "controls/KXPageControl.h"
#include "platform/rtl/SysUtils.h"

namespace {

using controlstest::ControlsTest;

// Four pages P0..P3 in a page control of 300 x 200 at (10, 10), each page
// writing its OnShow and OnHide to the log.
class KXPageControlTest : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    form = MakeForm(100, 100, 400, 300);
    pages = new TKXPageControl(form);
    pages->SetParent(form);
    pages->SetBounds(10, 10, 300, 200);
    for (int i = 0; i < 4; ++i) {
      auto* sheet = new TKXTabSheet(form);
      sheet->SetName(u"P" + IntToStr(i));
      sheet->SetCaption(u"Page " + IntToStr(i));
      sheet->SetPageControl(pages);
      sheet->OnShow = [this, i](TObject*) { log.push_back("show P" + std::to_string(i)); };
      sheet->OnHide = [this, i](TObject*) { log.push_back("hide P" + std::to_string(i)); };
      p.push_back(sheet);
    }
    pages->OnChanging = [this](TObject*, bool& ok) {
      log.push_back("changing");
      ok = allow;
    };
    pages->OnChange = [this](TObject*) { log.push_back("change"); };
    form->Show();
    Pump();
    log.clear();
  }
  void ClickTab(int tab) {
    TRect r = pages->TabRect(tab);
    TPoint s = pages->ClientToScreen(TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
    vcltest::Click(s.X, s.Y);
    clock.Advance(1000);
    Pump();
  }
  std::string Name(TKXTabSheet* sheet) const { return sheet ? UTF8Encode(sheet->Name()) : "nil"; }

  TForm* form = nullptr;
  TKXPageControl* pages = nullptr;
  std::vector<TKXTabSheet*> p;
  std::vector<std::string> log;
  bool allow = true;
};

TEST_F(KXPageControlTest, HiddenTabsShiftTheMappingOfTabsToPages) {
  EXPECT_EQ(pages->ActivePage(), p[0]);  // the first page came with the first tab
  p[1]->SetTabVisible(false);
  p[2]->SetImageIndex(5);
  p[3]->SetEnabled(false);
  EXPECT_EQ(pages->Tabs()->Count(), 3);
  struct Row {
    int page, tab;
  } rows[] = {{0, 0}, {1, -1}, {2, 1}, {3, 2}};
  for (const Row& row : rows) EXPECT_EQ(p[static_cast<size_t>(row.page)]->TabIndex(), row.tab) << row.page;
  // Tab 1 is P2's: its caption, its image, and selecting it shows P2.
  EXPECT_EQ(pages->Tabs()->Get(1), u"Page 2");
  TCITEM item;
  item.mask = TCIF_IMAGE;
  SendMessage(pages->Handle(), TCM_GETITEM, 1, reinterpret_cast<LPARAM>(&item));
  EXPECT_EQ(item.iImage, 5);
  pages->SetTabIndex(1);
  EXPECT_EQ(pages->ActivePage(), p[2]);
  // P3 is disabled: its tab takes no press.
  ClickTab(2);
  EXPECT_EQ(pages->ActivePage(), p[2]);
  // Hiding the active page's tab moves to the neighbouring tab's page.
  p[3]->SetEnabled(true);
  p[2]->SetTabVisible(false);
  EXPECT_EQ(pages->ActivePage(), p[3]);
  EXPECT_EQ(pages->TabIndex(), 1);
  // Back: the tab comes back in its page's place.
  p[1]->SetTabVisible(true);
  EXPECT_EQ(p[1]->TabIndex(), 1);
  EXPECT_EQ(pages->Tabs()->Get(1), u"Page 1");
  EXPECT_EQ(pages->ActivePage(), p[3]);
  EXPECT_EQ(pages->TabIndex(), 2);
}

TEST_F(KXPageControlTest, ActivePageAndActivePageIndex) {
  struct Row {
    int index;
    const char* active;
    int tab;
  } rows[] = {{2, "P2", 2}, {0, "P0", 0}, {9, "nil", -1}, {-1, "nil", -1}, {3, "P3", 3}};
  for (const Row& row : rows) {
    pages->SetActivePageIndex(row.index);
    EXPECT_EQ(Name(pages->ActivePage()), row.active) << row.index;
    EXPECT_EQ(pages->ActivePageIndex(), row.active == std::string("nil") ? -1 : row.index);
    EXPECT_EQ(pages->TabIndex(), row.tab);
  }
  EXPECT_TRUE(p[3]->Visible());
  EXPECT_FALSE(p[0]->Visible());
  // A sheet of another page control is ignored.
  auto* other = new TKXPageControl(form);
  other->SetParent(form);
  auto* stranger = new TKXTabSheet(form);
  stranger->SetPageControl(other);
  pages->SetActivePage(stranger);
  EXPECT_EQ(pages->ActivePage(), p[3]);
  // Moving a page moves its tab; freeing the active page activates another.
  p[3]->SetPageIndex(0);
  EXPECT_EQ(pages->Pages(0), p[3]);
  EXPECT_EQ(pages->Tabs()->Get(0), u"Page 3");
  EXPECT_EQ(pages->TabIndex(), 0);
  delete p[3];
  EXPECT_EQ(pages->PageCount(), 3);
  EXPECT_NE(pages->ActivePage(), nullptr);
  EXPECT_EQ(pages->ActivePage()->TabIndex(), pages->TabIndex());
}

TEST_F(KXPageControlTest, EventsComeInTheOrderOfThePlatform) {
  struct Row {
    bool allow;
    bool byUser;
    int target;
    std::vector<std::string> expected;
  } rows[] = {
      {true, true, 2, {"changing", "show P2", "hide P0", "change"}},
      {false, true, 1, {"changing"}},
      {true, false, 3, {"show P3", "hide P2"}},  // ActivePage: no OnChanging / OnChange
  };
  for (const Row& row : rows) {
    log.clear();
    allow = row.allow;
    if (row.byUser)
      ClickTab(row.target);
    else
      pages->SetActivePage(p[static_cast<size_t>(row.target)]);
    EXPECT_EQ(log, row.expected) << row.target;
  }
  EXPECT_EQ(pages->ActivePage(), p[3]);
}

TEST_F(KXPageControlTest, BothErrorMessages) {
  try {
    p[1]->SetPageIndex(7);
    FAIL() << "no error";
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), u"7 is an invalid PageIndex value.  PageIndex must be between 0 and 3");
  }
  EXPECT_THROW(p[1]->SetPageIndex(-1), EListError);
  EXPECT_EQ(p[1]->PageIndex(), 1);
  auto* loose = new TKXTabSheet(form);
  try {
    loose->SetHighlighted(true);
    FAIL() << "no error";
  } catch (const EInvalidOperation& e) {
    EXPECT_EQ(e.Message(), u"PageControl must first be assigned");
  }
  EXPECT_THROW(pages->Pages(4), EListError);
}

TEST_F(KXPageControlTest, HighlightMarksTheSystemsTab) {
  p[2]->SetHighlighted(true);
  TCITEM item;
  item.mask = TCIF_STATE;
  item.dwStateMask = TCIS_HIGHLIGHTED;
  SendMessage(pages->Handle(), TCM_GETITEM, 2, reinterpret_cast<LPARAM>(&item));
  EXPECT_EQ(item.dwState, TCIS_HIGHLIGHTED);
  p[2]->SetHighlighted(false);
  SendMessage(pages->Handle(), TCM_GETITEM, 2, reinterpret_cast<LPARAM>(&item));
  EXPECT_EQ(item.dwState, 0u);
}

TEST_F(KXPageControlTest, SkinnedTabsOnEverySideJoinTheSelectedOneToThePage) {
  ASSERT_NE(pages->SkinItem(), nullptr);
  struct Row {
    TTabPosition position;
  } rows[] = {{tpTop}, {tpBottom}, {tpLeft}, {tpRight}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.position);
    pages->SetTabPosition(row.position);
    pages->SetActivePage(p[1]);
    form->Repaint();
    Pump();
    TRect page = pages->DisplayRect();
    // The sheet fills the page area.
    EXPECT_EQ(p[1]->BoundsRect(), page);
    // Between the selected tab and the page there is no frame line: the
    // pixel where tab and frame meet is the page's surface; beside a tab
    // that is not selected the frame's border shows.
    auto meeting = [&](int tab) {
      TRect r = pages->TabRect(tab);
      int cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
      switch (row.position) {
        case tpTop: return TPoint(cx, page.Top - 5);
        case tpBottom: return TPoint(cx, page.Bottom + 4);
        case tpLeft: return TPoint(page.Left - 5, cy);
        case tpRight: return TPoint(page.Right + 4, cy);
      }
      return TPoint();
    };
    auto pixel = [&](TPoint pt) {
      TPoint f = form->ScreenToClient(pages->ClientToScreen(pt));
      return vcltest::Pixel(form->Handle(), f.X, f.Y);
    };
    const DWORD surface = 0xFBFBFC;
    EXPECT_TRUE(controlstest::Near(pixel(meeting(1)), surface, 4)) << std::hex << pixel(meeting(1));
    EXPECT_FALSE(controlstest::Near(pixel(meeting(0)), surface, 4)) << std::hex << pixel(meeting(0));
  }
}

TEST_F(KXPageControlTest, CtrlTabCyclesThePagesWithShownTabs) {
  p[2]->SetTabVisible(false);
  pages->SetFocus();
  Pump();
  struct Row {
    bool shift;
    const char* active;
  } rows[] = {{false, "P1"}, {false, "P3"}, {false, "P0"}, {true, "P3"}, {true, "P1"}};
  for (const Row& row : rows) {
    vcltest::KeyDown(VK_CONTROL);
    if (row.shift) vcltest::KeyDown(VK_SHIFT);
    vcltest::Key(VK_TAB);
    if (row.shift) vcltest::KeyUp(VK_SHIFT);
    vcltest::KeyUp(VK_CONTROL);
    Pump();
    EXPECT_EQ(Name(pages->ActivePage()), row.active);
  }
  // Refused by OnChanging: it stays.
  allow = false;
  vcltest::KeyDown(VK_CONTROL);
  vcltest::Key(VK_TAB);
  vcltest::KeyUp(VK_CONTROL);
  Pump();
  EXPECT_EQ(Name(pages->ActivePage()), "P1");
}

}  // namespace

// The tab strip beside the tabs is the control's own: shown where another
// control stood, nothing of that control stays there.
TEST_F(KXPageControlTest, TheStripBesideTheTabsIsPaintedOver) {
  pages->SetVisible(false);
  auto* cover = new TWinControl(form);
  cover->SetParent(form);
  cover->SetBounds(pages->Left(), pages->Top(), pages->Width(), pages->Height());
  cover->SetColor(clRed);
  form->Repaint();
  Pump();
  cover->SetVisible(false);
  pages->SetVisible(true);
  Pump();
  const TRect last = pages->TabRect(3);
  const TPoint beside = form->ScreenToClient(pages->ClientToScreen(TPoint(last.Right + 20, (last.Top + last.Bottom) / 2)));
  const DWORD rgb = vcltest::Pixel(form->Handle(), beside.X, beside.Y);
  EXPECT_FALSE(controlstest::Near(rgb, 0xFF0000, 40)) << std::hex << rgb;
}
