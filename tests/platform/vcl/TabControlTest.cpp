// The tab strip ("SysTabControl32" and TTabControl) on the headless display:
// tab rectangles and the page area on every side, one scrolled line and
// several rows, the user's changes with their events, hit tests on images,
// highlight and turned text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/vcl/ComCtrlsTabs.h"
#include "platform/vcl/ControlsTestSupport.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/VclTestSupport.h"

namespace {

using controlstest::TFillControl;
using controlstest::VclTest;

// A COLORREF (0x00BBGGRR) as the pixels read (0x00RRGGBB).
DWORD AsPixel(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

class TabTest : public VclTest {
protected:
  void SetUp() override {
    VclTest::SetUp();
    form = Make<TForm>();
    form->SetBorderStyle(bsNone);
    form->SetBounds(100, 100, 400, 300);
    tabs = new TTabControl(form);
    tabs->SetParent(form);
    tabs->SetBounds(10, 10, 300, 200);
    for (const char16_t* t : {u"General", u"Music", u"Output"}) tabs->Tabs()->Add(t);
    form->Show();
    Pump();
  }
  void ClickAt(int x, int y) {
    TPoint p = tabs->ClientToScreen(TPoint(x, y));
    vcltest::Click(p.X, p.Y);
    clock.Advance(1000);
    Pump();
  }
  void ClickTab(int i) {
    TRect r = tabs->TabRect(i);
    ClickAt((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  }
  TPoint FormPoint(int x, int y) { return form->ScreenToClient(tabs->ClientToScreen(TPoint(x, y))); }

  TForm* form = nullptr;
  TTabControl* tabs = nullptr;
};

TEST_F(TabTest, TabsLieOnTheirSideOfThePageInAStrip) {
  struct Row {
    TTabPosition position;
    bool vertical;
  } rows[] = {{tpTop, false}, {tpBottom, false}, {tpLeft, true}, {tpRight, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.position);
    tabs->SetTabPosition(row.position);
    TRect page = tabs->DisplayRect();
    EXPECT_FALSE(page.IsEmpty());
    for (int i = 0; i < 3; ++i) {
      TRect r = tabs->TabRect(i);
      switch (row.position) {
        case tpTop: EXPECT_LT(r.Bottom, page.Top); break;
        case tpBottom: EXPECT_GT(r.Top, page.Bottom); break;
        case tpLeft: EXPECT_LT(r.Right, page.Left); break;
        case tpRight: EXPECT_GT(r.Left, page.Right); break;
      }
      // One strip: each tab starts where the one before ends, all as thick.
      if (i > 0) {
        TRect before = tabs->TabRect(i - 1);
        EXPECT_EQ(row.vertical ? r.Top : r.Left, row.vertical ? before.Bottom : before.Right);
        EXPECT_EQ(row.vertical ? r.Width() : r.Height(), row.vertical ? before.Width() : before.Height());
      }
      EXPECT_EQ(tabs->IndexOfTabAt((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2), i);
    }
    // The page area and the window rectangle convert into each other.
    RECT back{page.Left, page.Top, page.Right, page.Bottom};
    SendMessage(tabs->Handle(), TCM_ADJUSTRECT, 1, reinterpret_cast<LPARAM>(&back));
    EXPECT_EQ(TRect(back.left, back.top, back.right, back.bottom), tabs->ClientRect());
    // Children are aligned into the page area.
    auto* child = new TFillControl(form);
    child->SetParent(tabs);
    child->SetAlign(alClient);
    EXPECT_EQ(child->BoundsRect(), page);
    delete child;
  }
}

TEST_F(TabTest, OneLineScrollsAndSeveralRowsKeepTheSelectedRowAtThePage) {
  for (int i = 0; i < 12; ++i) tabs->Tabs()->Add(u"Tab " + IntToStr(i));
  EXPECT_EQ(tabs->RowCount(), 1);
  // The last tab lies beyond the strip; selecting it scrolls it into view.
  EXPECT_GT(tabs->TabRect(14).Right, tabs->ClientWidth());
  tabs->SetTabIndex(14);
  EXPECT_LE(tabs->TabRect(14).Right, tabs->ClientWidth());
  EXPECT_LT(tabs->TabRect(0).Left, 0);
  // The back arrow (at the strip's right end) moves back by one tab.
  int before = tabs->TabRect(0).Left;
  TRect first = tabs->TabRect(0);
  ClickAt(tabs->ClientWidth() - first.Height() - first.Height() / 2, first.Top + first.Height() / 2);
  EXPECT_GT(tabs->TabRect(0).Left, before);

  tabs->SetMultiLine(true);
  int rows = tabs->RowCount();
  EXPECT_GT(rows, 1);
  // Rows are stretched to the strip's length: every row ends at the same place.
  int rightmost = 0;
  for (int i = 0; i < 15; ++i) rightmost = std::max<int>(rightmost, tabs->TabRect(i).Right);
  for (int i = 0; i < 15; ++i) {
    if (i + 1 < 15 && tabs->TabRect(i + 1).Top == tabs->TabRect(i).Top) continue;
    EXPECT_EQ(tabs->TabRect(i).Right, rightmost) << i;  // the last of its row
  }
  // The selected tab's row is the one next to the page, whichever it is.
  for (int selected : {0, 14, 5}) {
    tabs->SetTabIndex(selected);
    int nearest = 0;
    for (int i = 0; i < 15; ++i) nearest = std::max<int>(nearest, tabs->TabRect(i).Bottom);
    EXPECT_EQ(tabs->TabRect(selected).Bottom, nearest) << selected;
  }
  tabs->SetRaggedRight(true);
  EXPECT_LT(tabs->TabRect(2).Right, rightmost);
}

TEST_F(TabTest, AUsersChangeAsksAndReportsAndSettingTheIndexDoesNot) {
  std::vector<std::string> log;
  bool allow = true;
  tabs->OnChanging = [&](TObject*, bool& ok) {
    log.push_back("changing " + std::to_string(tabs->TabIndex()));
    ok = allow;
  };
  tabs->OnChange = [&](TObject*) { log.push_back("change " + std::to_string(tabs->TabIndex())); };
  EXPECT_EQ(tabs->TabIndex(), 0);
  allow = false;
  ClickTab(2);
  EXPECT_EQ(tabs->TabIndex(), 0);
  allow = true;
  ClickTab(2);
  tabs->SetFocus();
  vcltest::Key(VK_LEFT);
  Pump();
  tabs->SetTabIndex(0);
  EXPECT_EQ(log, (std::vector<std::string>{"changing 0", "changing 0", "change 2", "changing 2", "change 1"}));
  EXPECT_EQ(tabs->TabIndex(), 0);
}

TEST_F(TabTest, AClickedTabTakesTheFocus) {
  auto* other = new TFillControl(form);
  other->SetParent(form);
  other->SetBounds(320, 10, 60, 60);
  other->SetTabStop(true);
  Pump();
  other->SetFocus();
  Pump();
  ASSERT_EQ(GetFocus(), other->Handle());
  ClickTab(1);
  EXPECT_EQ(tabs->TabIndex(), 1);
  EXPECT_EQ(GetFocus(), tabs->Handle());
  // The keys are the strip's now.
  vcltest::Key(VK_RIGHT);
  Pump();
  EXPECT_EQ(tabs->TabIndex(), 2);
}

TEST_F(TabTest, ImagesHitTestAndHighlight) {
  TImageList images(nullptr);
  TBitmap strip;
  strip.SetPixelFormat(pf32bit);
  strip.SetSize(32, 16);
  strip.Canvas()->Brush()->SetColor(clRed);
  strip.Canvas()->FillRect(TRect(0, 0, 32, 16));
  images.Add(&strip, nullptr);
  tabs->SetImages(&images);
  TRect r = tabs->TabRect(1);
  TCHITTESTINFO info;
  info.pt = POINT{r.Left + 8, (r.Top + r.Bottom) / 2};
  EXPECT_EQ(SendMessage(tabs->Handle(), TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)), 1);
  EXPECT_EQ(info.flags, TCHT_ONITEMICON);
  info.pt = POINT{r.Right - 5, (r.Top + r.Bottom) / 2};
  EXPECT_EQ(SendMessage(tabs->Handle(), TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)), 1);
  EXPECT_EQ(info.flags, TCHT_ONITEMLABEL);
  tabs->Repaint();
  TPoint icon = FormPoint(r.Left + 6 + 8, (r.Top + r.Bottom) / 2);
  EXPECT_EQ(vcltest::Pixel(form->Handle(), icon.X, icon.Y), 0xFF0000u);

  tabs->SetHighlighted(2, true);
  TCITEM item;
  item.mask = TCIF_STATE;
  item.dwStateMask = TCIS_HIGHLIGHTED;
  SendMessage(tabs->Handle(), TCM_GETITEM, 2, reinterpret_cast<LPARAM>(&item));
  EXPECT_EQ(item.dwState, TCIS_HIGHLIGHTED);
  tabs->Repaint();
  TRect h = tabs->TabRect(2);
  TPoint p = FormPoint(h.Left + 3, h.Top + 3);
  EXPECT_EQ(vcltest::Pixel(form->Handle(), p.X, p.Y), AsPixel(GetSysColor(COLOR_HIGHLIGHT)));
  tabs->SetImages(nullptr);
}

TEST_F(TabTest, SideTabsTurnTheirText) {
  struct Row {
    TTabPosition position;
    bool tall;  // the ink of a caption is taller than wide
  } rows[] = {{tpTop, false}, {tpLeft, true}, {tpRight, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.position);
    tabs->SetTabPosition(row.position);
    tabs->SetTabIndex(1);
    tabs->Repaint();
    TRect r = tabs->TabRect(0);
    TPoint a = FormPoint(r.Left + 3, r.Top + 3), b = FormPoint(r.Right - 3, r.Bottom - 3);
    TRect ink = vcltest::PixelBox(form->Handle(), TRect(a.X, a.Y, b.X, b.Y),
                                  [](DWORD rgb) { return vcltest::IsDark(rgb); });
    ASSERT_FALSE(ink.IsEmpty());
    EXPECT_EQ(ink.Height() > ink.Width(), row.tall);
  }
}

}  // namespace
