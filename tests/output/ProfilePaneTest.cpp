// The profile chooser on the headless display: hit testing against what is
// painted, hover and clicks, keys, the recent category and its delete
// button, placement on the desktop, the width, the colours and the capture.
#include "output/ProfilePane.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/ControlsTestSupport.h"
#include "TestSupport.h"
#include "core/MultiLang.h"
#include "platform/display/HeadlessDisplay.h"

namespace {

using controlstest::ControlsTest;

// Categories: all, recent, "Many" (id 1: twelve profiles), "Two" (id 2: the
// second disabled), custom. Profile ids: 1-12 and 21, 22.
std::string CategoryXml() {
  return R"(<c>
  <category id="100" type="all" title="All"/>
  <category id="101" type="recent" title="Recent"/>
  <category id="1" title="Many"/>
  <category id="2" title="Two"/>
  <category id="9" type="custom" title="Mine"/>
</c>)";
}

std::string ProfileXml(const std::string& longName = "") {
  std::string xml = "<p>";
  for (int i = 1; i <= 12; ++i) {
    std::string description = "Profile number " + std::to_string(i);
    if (i % 3 == 0) description += ", with a longer description that wraps onto a second line of the row";
    const std::string name = i == 1 && !longName.empty() ? longName : "P" + std::to_string(i);
    xml += "<FormatInfo id=\"" + std::to_string(i) + "\" categoryid=\"1\"><name>" + name + "</name><description>" +
           description + "</description></FormatInfo>";
  }
  xml += R"(<FormatInfo id="21" categoryid="2"><name>Twenty-one</name></FormatInfo>)";
  xml += R"(<FormatInfo id="22" categoryid="2" Enabled="0"><name>Twenty-two</name></FormatInfo>)";
  return xml + "</p>";
}

class ProfilePaneTest : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    std::filesystem::create_directories(dir.Sub("lang"));
    testsupport::WriteBytes(dir.Sub("c.dat"), CategoryXml());
    testsupport::WriteBytes(dir.Sub("p.dat"), ProfileXml());
  }
  void TearDown() override {
    pane.reset();
    ControlsTest::TearDown();
  }
  TProfilePane* Make(const std::string& profiles = "") {
    if (!profiles.empty()) testsupport::WriteBytes(dir.Sub("p.dat"), profiles);
    pane = std::make_unique<TProfilePane>(nullptr);
    pane->LoadProfiles(dir.WSub("c.dat"), dir.WSub("p.dat"));
    pane->OnSelect = [this](TObject*) { ++selects; };
    pane->OnCloseUp = [this](TObject*) { ++closeUps; };
    return pane.get();
  }
  void Show(int x = 100, int y = 100, int w = 420, int h = 260) {
    pane->PopupAt(x, y, w, h);
    Pump();
  }
  void Pump() { Application->ProcessMessages(); }
  HWND H() const { return pane->WindowHandle(); }
  // Client point to screen.
  POINT Screen(int x, int y) const {
    POINT p{x, y};
    ClientToScreen(H(), &p);
    return p;
  }
  void MoveTo(int x, int y) {
    POINT p = Screen(x, y);
    vcltest::MouseMove(p.x, p.y);
    Pump();
  }
  void ClickAt(int x, int y) {
    POINT p = Screen(x, y);
    vcltest::Click(p.x, p.y);
    Pump();
  }
  // A pixel of the client area.
  DWORD ClientPixel(int x, int y) const {
    RECT wr;
    GetWindowRect(H(), &wr);
    POINT p = Screen(x, y);
    return vcltest::Pixel(H(), p.x - wr.left, p.y - wr.top);
  }
  static DWORD Rgb(TColor c) {
    const COLORREF v = ColorToRGB(c);
    return (GetRValue(v) << 16) | (GetGValue(v) << 8) | GetBValue(v);
  }
  int CategoryIndex(const char16_t* title) {
    for (int i = 0; i < pane->Categories()->Count(); ++i)
      if (pane->Categories()->Items(i)->title == title) return i;
    return -1;
  }
  // The middle of a category row.
  POINT CategoryPoint(int index) {
    const TRect r = pane->CategoryRect();
    return POINT{r.Left + 10, r.Top + index * pane->CategoryRowHeight() + pane->CategoryRowHeight() / 2};
  }
  TProfileCategory* Active() { return pane->ActiveCategoryObject(); }
  std::vector<Integer> RecentIds() {
    std::vector<Integer> ids;
    for (TProfileItem* p : pane->Categories()->Items(CategoryIndex(u"Recent"))->Items) ids.push_back(p->ProfileID());
    return ids;
  }
  void Choose(Integer id) {
    pane->SetSelectedProfileID(id);
    pane->AddToRecent();
  }

  testsupport::TTempFolder dir;
  std::unique_ptr<TProfilePane> pane;
  int selects = 0;
  int closeUps = 0;
};

// A row is hit, and painted hot, from the top it is painted at, whatever the
// scroll offset: a click on its top pixel picks it.
TEST_F(ProfilePaneTest, HitTestFollowsThePaintedRowsAtEveryScrollOffset) {
  Make();
  Show();
  pane->SetActiveCategory(CategoryIndex(u"Many"));
  Pump();
  ASSERT_TRUE(pane->ScrollBarShown());
  const TRect area = pane->ItemsRect();
  const int x = area.Left + 80;
  for (int offset : {0, 7, 61, 100000}) {
    SCOPED_TRACE(offset);
    pane->ScrollItemsBy(0, offset - pane->VertScroll());
    Pump();
    EXPECT_EQ(pane->VertScroll(), std::min(offset, Active()->TotalHeight - (pane->ClientHeight() - 2 * pane->Margin())));
    for (int row = 0; row < Active()->Items.Count(); ++row) {
      const int top = pane->RowTop(row);
      if (top < area.Top || top >= area.Bottom) continue;
      SCOPED_TRACE(row);
      EXPECT_EQ(pane->HitTest(x, top, true), 3);
      EXPECT_EQ(pane->HotItem(), row);
      Pump();
      EXPECT_EQ(ClientPixel(x + 200, top), Rgb(pane->FocusItemColor()));
      if (top - 1 >= area.Top) {
        EXPECT_NE(ClientPixel(x + 200, top - 1), Rgb(pane->FocusItemColor()));
        EXPECT_EQ(pane->HitTest(x, top - 1, true), 3);
        EXPECT_EQ(pane->HotItem(), row - 1);
      }
    }
  }
  // Outside the client: 0; the margin around the rows: 1.
  EXPECT_EQ(pane->HitTest(-1, 10, true), 0);
  EXPECT_EQ(pane->HotItem(), -1);
  EXPECT_EQ(pane->HitTest(area.Left + 10, area.Top - 1, false), 1);
  // A click on a row's top pixel chooses that row.
  pane->ScrollItemsBy(0, 33 - pane->VertScroll());
  Pump();
  int row = 0;
  while (pane->RowTop(row) < area.Top) ++row;
  const Integer expected = Active()->Items.Items(row)->ProfileID();
  ClickAt(x, pane->RowTop(row));
  EXPECT_EQ(pane->SelectedProfileID(), expected);
  EXPECT_EQ(selects, 1);
  EXPECT_FALSE(pane->IsPoppedUp());
}

// Hovering a category switches it after 250 ms of the message clock; a
// click switches at once.
TEST_F(ProfilePaneTest, HoverSwitchesAfterTheDelayAClickAtOnce) {
  Make();
  Show();
  const int many = CategoryIndex(u"Many"), two = CategoryIndex(u"Two"), all = CategoryIndex(u"All");
  pane->SetActiveCategory(many);
  POINT p = CategoryPoint(two);
  MoveTo(p.x, p.y);
  EXPECT_EQ(pane->HotCategory(), two);
  clock.Advance(200);
  Pump();
  EXPECT_EQ(pane->ActiveCategory(), many);
  clock.Advance(60);
  Pump();
  EXPECT_EQ(pane->ActiveCategory(), two);
  EXPECT_EQ(Active()->Items.Count(), 2);

  // Under the delay and then onto the rows: the category stays.
  p = CategoryPoint(many);
  MoveTo(p.x, p.y);
  clock.Advance(100);
  Pump();
  MoveTo(pane->ItemsRect().Left + 20, pane->RowTop(0) + 2);
  EXPECT_EQ(pane->HotCategory(), two);
  clock.Advance(400);
  Pump();
  EXPECT_EQ(pane->ActiveCategory(), two);

  p = CategoryPoint(all);
  ClickAt(p.x, p.y);
  EXPECT_EQ(pane->ActiveCategory(), all);
  EXPECT_TRUE(pane->IsPoppedUp());
}

// The keyboard works the pane as a menu: the focus is the pane's while it is
// up, the active window stays active, and closing gives the focus back.
TEST_F(ProfilePaneTest, Keys) {
  TForm* form = MakeForm(50, 50, 300, 200);
  form->Show();
  Pump();
  SetFocus(form->Handle());
  Make();
  Show();
  EXPECT_EQ(GetFocus(), H());
  EXPECT_EQ(GetActiveWindow(), form->Handle());
  const int many = CategoryIndex(u"Many");
  pane->SetActiveCategory(many);

  struct Step {
    UINT key;
    int category;  // expected ActiveCategory
    int hot;       // expected HotItem
  };
  const Step steps[] = {{VK_DOWN, many + 1, -1}, {VK_UP, many, -1},    {VK_RIGHT, many, 0}, {VK_DOWN, many, 1},
                        {VK_DOWN, many, 2},      {VK_UP, many, 1},     {VK_LEFT, many, -1}, {VK_RIGHT, many, 0}};
  for (const Step& s : steps) {
    vcltest::Key(s.key);
    Pump();
    EXPECT_EQ(pane->ActiveCategory(), s.category) << s.key;
    EXPECT_EQ(pane->HotItem(), s.hot) << s.key;
  }
  // Down to the last row scrolls it into view.
  for (int i = 0; i < 20; ++i) vcltest::Key(VK_DOWN);
  Pump();
  EXPECT_EQ(pane->HotItem(), 11);
  EXPECT_LE(pane->RowTop(11) + pane->RowHeight(11), pane->ItemsRect().Bottom);
  EXPECT_GT(pane->VertScroll(), 0);
  vcltest::Key(VK_RETURN);
  Pump();
  EXPECT_EQ(pane->SelectedProfileID(), 12);
  EXPECT_EQ(selects, 1);
  EXPECT_FALSE(pane->IsPoppedUp());
  EXPECT_EQ(GetFocus(), form->Handle());

  // Enter without a hot row, and Escape, close without choosing.
  for (UINT key : {VK_RETURN, VK_ESCAPE}) {
    Show();
    pane->SetHotItem(-1);
    vcltest::Key(key);
    Pump();
    EXPECT_FALSE(pane->IsPoppedUp());
    EXPECT_EQ(selects, 1);
  }
  EXPECT_EQ(closeUps, 3);
  EXPECT_EQ(pane->SelectedProfileID(), 12);
}

// A disabled profile: a click does nothing unless OnCanSelect allows it;
// Enter on it chooses it.
TEST_F(ProfilePaneTest, DisabledProfiles) {
  Make();
  Show();
  pane->SetActiveCategory(CategoryIndex(u"Two"));
  Pump();
  const int x = pane->ItemsRect().Left + 40;
  const int y = pane->RowTop(1) + 4;
  ClickAt(x, y);
  EXPECT_EQ(pane->SelectedProfileID(), 0);
  EXPECT_TRUE(pane->IsPoppedUp());
  pane->OnCanSelect = [](TObject*, TProfileItem* item, bool& allow) { allow = item->id == 22; };
  ClickAt(x, y);
  EXPECT_EQ(pane->SelectedProfileID(), 22);
  pane->OnCanSelect = nullptr;
  Show();
  pane->SetActiveCategory(CategoryIndex(u"Two"));
  pane->SetHotItem(1);
  pane->SetSelectedProfileID(21);
  vcltest::Key(VK_RETURN);
  Pump();
  EXPECT_EQ(pane->SelectedProfileID(), 22);
}

TEST_F(ProfilePaneTest, RecentCategory) {
  Make();
  Show();
  for (Integer id = 1; id <= 11; ++id) Choose(id);
  EXPECT_EQ(RecentIds(), (std::vector<Integer>{11, 10, 9, 8, 7, 6, 5, 4, 3, 2}));
  Choose(5);  // a re-choice moves to the front
  EXPECT_EQ(RecentIds(), (std::vector<Integer>{5, 11, 10, 9, 8, 7, 6, 4, 3, 2}));

  // In the recent category a choice becomes its first row.
  const int recent = CategoryIndex(u"Recent");
  pane->SetActiveCategory(recent);
  Pump();
  ClickAt(pane->ItemsRect().Left + 40, pane->RowTop(2) + 3);
  EXPECT_EQ(pane->SelectedProfileID(), 10);
  EXPECT_EQ(RecentIds().front(), 10);
  EXPECT_EQ(pane->ItemIndex(), 0);
}

// Deleting the chosen row when it is the recent category's only row chooses
// the first profile of the main list.
TEST_F(ProfilePaneTest, DeletingTheOnlyRecentRow) {
  Make();
  Show();
  Choose(7);
  const int recent = CategoryIndex(u"Recent");
  pane->SetActiveCategory(recent);
  pane->SetItemIndex(0);
  std::vector<Integer> deleted;
  pane->OnDeleteItem = [&](TObject*, TProfileCategory* category, TProfileItem* item) {
    EXPECT_EQ(category->Kind, TProfileCategoryKind::Recent);
    deleted.push_back(item->id);
  };
  pane->SetHotItem(0);
  Pump();
  ASSERT_TRUE(pane->DeleteButton()->Visible());
  const TRect b = pane->DeleteButton()->BoundsRect();
  ClickAt(b.Left + b.Width() / 2, b.Top + b.Height() / 2);
  EXPECT_EQ(deleted, std::vector<Integer>{7});
  EXPECT_TRUE(RecentIds().empty());
  EXPECT_EQ(pane->SelectedProfileID(), 1);
  EXPECT_NE(pane->Profiles()->FindByID(7), nullptr);  // a recent entry stays a profile
  EXPECT_TRUE(pane->IsPoppedUp());  // the button's click keeps the pane up
  EXPECT_EQ(GetCapture(), H());
  // Deleting outside a recent or custom category does nothing.
  pane->SetActiveCategory(CategoryIndex(u"Many"));
  pane->DeleteItem(0);
  EXPECT_EQ(Active()->Items.Count(), 12);
}

// The delete button sits on its row after every scroll.
TEST_F(ProfilePaneTest, DeleteButtonFollowsItsRowWhenScrolling) {
  Make();
  Show(100, 100, 420, 212);
  for (Integer id = 1; id <= 10; ++id) Choose(id);
  pane->SetActiveCategory(CategoryIndex(u"Recent"));
  Pump();
  ASSERT_TRUE(pane->ScrollBarShown());
  pane->SetHotItem(3);
  for (int delta : {25, 40, -13, 1000, -1000}) {
    SCOPED_TRACE(delta);
    pane->ScrollItemsBy(0, delta);
    Pump();
    const TRect b = pane->DeleteButton()->BoundsRect();
    EXPECT_EQ(b.Top, pane->RowTop(3) + (pane->RowHeight(3) - b.Height()) / 2);
    EXPECT_EQ(b.Right, pane->ItemsRect().Right - 10);
  }
  // The wheel over a row scrolls under the pointer: the button stays on the
  // hot row.
  pane->ScrollItemsBy(0, -1000);
  MoveTo(pane->ItemsRect().Left + 30, pane->RowTop(1) + 3);
  ASSERT_EQ(pane->HotItem(), 1);
  vcltest::Wheel(-120);
  Pump();
  EXPECT_EQ(pane->VertScroll(), 120);
  EXPECT_EQ(pane->DeleteButton()->BoundsRect().Top, pane->RowTop(1) + (pane->RowHeight(1) - 20) / 2);

  // Scrolling by the bar's arrow (a click in the non-client area) keeps the
  // pane up; the pointer left the rows, so no row is hot and no button shows.
  RECT wr;
  GetWindowRect(H(), &wr);
  vcltest::Click(wr.right - 4, wr.bottom - 6);
  Pump();
  EXPECT_GT(pane->VertScroll(), 120);
  EXPECT_TRUE(pane->IsPoppedUp());
  EXPECT_EQ(GetCapture(), H());
  EXPECT_EQ(pane->HotItem(), -1);
  EXPECT_FALSE(pane->DeleteButton()->Visible());
}

// The hot row of a recent category leaves room for the delete button; its
// wrapped description still ends inside the row, at any width.
TEST_F(ProfilePaneTest, HotRecentRowsKeepTheirTextInside) {
  Make();
  for (Integer id : {3, 6, 9}) Choose(id);  // the long descriptions; 9 is chosen
  for (int width = 360; width <= 480; width += 4) {
    SCOPED_TRACE(width);
    Show(100, 100, width, 300);
    pane->SetActiveCategory(CategoryIndex(u"Recent"));
    pane->SetHotItem(1);
    Pump();
    ASSERT_TRUE(pane->DeleteButton()->Visible());
    // The row's bottom spacing holds no text (a line cut off would show there).
    RECT wr;
    GetWindowRect(H(), &wr);
    const POINT origin = Screen(0, 0);
    const int bottom = pane->RowTop(2);
    const TRect band(pane->ItemsRect().Left + pane->TextIndent() + origin.x - wr.left,
                     bottom - pane->ItemSpacing() + origin.y - wr.top, pane->ItemsRect().Right + origin.x - wr.left,
                     bottom + origin.y - wr.top);
    EXPECT_TRUE(controlstest::InkBox(H(), band, 0xC0).IsEmpty());
    pane->CloseUp();
  }
}

// Placed onto the desktop at all four edges.
TEST_F(ProfilePaneTest, PopupAtTheDesktopEdges) {
  Make();
  RECT desktop;
  GetWindowRect(GetDesktopWindow(), &desktop);
  const int w = 420, h = 260;
  struct Case {
    int x, y;
    int left, top;
  };
  const Case cases[] = {{desktop.right - 10, 300, desktop.right - w, 300},
                        {300, desktop.bottom - 5, 300, desktop.bottom - h},
                        {desktop.left - 50, 300, desktop.left, 300},
                        {300, desktop.top - 70, 300, desktop.top},
                        {desktop.right + 5, desktop.bottom + 5, desktop.right - w, desktop.bottom - h}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    pane->PopupAt(c.x, c.y, w, h);
    Pump();
    RECT r;
    GetWindowRect(H(), &r);
    EXPECT_EQ(r.left, c.left);
    EXPECT_EQ(r.top, c.top);
    EXPECT_EQ(r.right - r.left, w);
    pane->CloseUp();
  }
}

// Long names widen the pane, up to 640 pixels.
TEST_F(ProfilePaneTest, AutoWidthUpTo640) {
  struct Case {
    std::string name;
    int minWidth, maxWidth;
  };
  const Case cases[] = {{"", 400, 400},
                        {"A profile name rather longer than the row area of the pane", 401, 639},
                        {std::string(30, 'W') + " " + std::string(30, 'W'), 640, 640}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Make(ProfileXml(c.name));
    pane->HandleNeeded();
    pane->SetActiveCategory(CategoryIndex(u"Many"));
    Show(100, 100, pane->Width(), pane->Height());
    EXPECT_GE(pane->Width(), c.minWidth);
    EXPECT_LE(pane->Width(), c.maxWidth);
    // Below the limit the whole name fits on its row.
    if (pane->Width() < 640) {
      EXPECT_GE(pane->ItemsRect().Width(), Active()->Items.Items(0)->RowSize(TProfileCategoryKind::Normal).Width);
    }
    pane.reset();
  }
}

// Text on a fill: every channel up to 180 becomes 255, above it 0.
TEST(ProfilePaneColours, ContrastRule) {
  struct Case {
    TColor fill;
    TColor text;
  };
  const Case cases[] = {{TColor(RGB(109, 120, 136)), TColor(RGB(255, 255, 255))},
                        {TColor(RGB(210, 223, 244)), TColor(RGB(0, 0, 0))},
                        {TColor(RGB(180, 181, 0)), TColor(RGB(255, 0, 255))},
                        {TColor(RGB(255, 100, 181)), TColor(RGB(0, 255, 0))}};
  for (const Case& c : cases) EXPECT_EQ(ColorToRGB(TProfilePane::ContrastColor(c.fill)), ColorToRGB(c.text));
}

// The painted rows: the chosen one filled in the active colour with light
// text, the hot one in the focus colour.
TEST_F(ProfilePaneTest, ChosenAndHotRowsAreFilled) {
  Make();
  Show();
  pane->SetActiveCategory(CategoryIndex(u"Many"));
  pane->SetSelectedProfileID(2);
  pane->SetHotItem(0);
  Pump();
  const int x = pane->ItemsRect().Right - 20;
  EXPECT_EQ(ClientPixel(x, pane->RowTop(0) + 2), Rgb(pane->FocusItemColor()));
  EXPECT_EQ(ClientPixel(x, pane->RowTop(1) + 2), Rgb(pane->ActiveItemColor()));
  const TRect chosen(pane->ItemsRect().Left, pane->RowTop(1), pane->ItemsRect().Right, pane->RowTop(2));
  RECT wr;
  GetWindowRect(H(), &wr);
  const POINT origin = Screen(0, 0);
  const TRect inWindow(chosen.Left + origin.x - wr.left, chosen.Top + origin.y - wr.top,
                       chosen.Right + origin.x - wr.left, chosen.Bottom + origin.y - wr.top);
  EXPECT_FALSE(vcltest::PixelBox(H(), inWindow, [](DWORD rgb) { return rgb == 0xFFFFFF; }).IsEmpty());
}

// Losing the capture (another program takes the pointer) closes the pane;
// a click outside closes it as well.
TEST_F(ProfilePaneTest, ALostGrabOrAClickOutsideCloses) {
  Make();
  Show();
  auto& display = dynamic_cast<HeadlessDisplay&>(Display());
  EXPECT_EQ(display.PointerGrab(), H());
  const HeadlessDisplay::TopLevel* top = display.Find(H());
  ASSERT_NE(top, nullptr);
  EXPECT_TRUE(top->desc.popup);
  EXPECT_TRUE(top->desc.dropShadow);
  display.LoseGrab();
  Pump();
  EXPECT_FALSE(pane->IsPoppedUp());
  EXPECT_FALSE(IsWindowVisible(H()));
  EXPECT_EQ(closeUps, 1);

  Show();
  vcltest::Click(5, 5);
  Pump();
  EXPECT_FALSE(pane->IsPoppedUp());
  EXPECT_EQ(closeUps, 2);
  EXPECT_EQ(selects, 0);
}

// The chosen profile's category is shown when the pane pops up again.
TEST_F(ProfilePaneTest, SelectingByIdShowsItsCategory) {
  Make();
  int changes = 0;
  pane->OnChange = [&](TObject*) { ++changes; };
  pane->SetSelectedProfileID(21);
  EXPECT_EQ(pane->ActiveCategory(), CategoryIndex(u"Two"));
  EXPECT_EQ(pane->ItemIndex(), 0);
  EXPECT_EQ(pane->SelectedProfile()->name, u"Twenty-one");
  EXPECT_EQ(changes, 1);
  pane->SetActiveCategory(CategoryIndex(u"Many"));
  Show();
  EXPECT_EQ(pane->ActiveCategory(), CategoryIndex(u"Two"));
  EXPECT_EQ(pane->ItemIndex(), 0);
  pane->SetSelectedProfileID(999);
  EXPECT_EQ(pane->SelectedProfile(), nullptr);
  EXPECT_EQ(pane->ItemIndex(), -1);
}

// A language change renames profiles and categories; a new language lets an
// automatically widened pane shrink to its new texts.
TEST_F(ProfilePaneTest, LanguageChangeRenamesAndRefits) {
  Make(ProfileXml("An uncommonly long profile name that widens the pane a lot"));
  pane->HandleNeeded();
  pane->SetActiveCategory(CategoryIndex(u"Many"));
  const int wide = pane->Width();
  ASSERT_GT(wide, 400);
  testsupport::WriteBytes(dir.Sub("lang/Other.dat"), R"(<?xml version="1.0" encoding="UTF-8"?>
<LanguageResource Id="OTH" name="Other" LangID="2055" CodePage="1252">
  <Formats><FormatInfo ID="1"><name>Short</name></FormatInfo></Formats>
  <Profiles><category ID="1" title="Viele"/></Profiles>
  <Strings><ProfilePane_Custom>Eigene...</ProfilePane_Custom></Strings>
</LanguageResource>)");
  ASSERT_GT(LoadLanguages(dir.WSub("lang/*.dat")), 0);
  ASSERT_TRUE(SelectLanguage(u"OTH"));
  TLanguageItem* language = LanguageMgr()->CurrentItem();
  pane->Perform(WM_LANGUAGECHANGED, static_cast<WPARAM>(language->LangID()), reinterpret_cast<LPARAM>(language));
  EXPECT_EQ(pane->Profiles()->FindByID(1)->name, u"Short");
  EXPECT_EQ(pane->Categories()->Items(CategoryIndex(u"Viele"))->id, 1);
  EXPECT_EQ(pane->CustomButton()->Caption(), u"Eigene...");
  EXPECT_LT(pane->Width(), wide);
  EXPECT_GE(pane->Width(), 200);
  LanguageMgr()->LoadFromMask(dir.WSub("none/*.dat"));
}

// Designs and language files set the pane's properties by name.
TEST_F(ProfilePaneTest, PublishedProperties) {
  Make();
  SetPropertyFromText(pane.get(), u"ItemSpacing", u"9");
  SetPropertyFromText(pane.get(), u"FocusItemColor", u"clRed");
  SetPropertyFromText(pane.get(), u"ItemImagesSkin", u"ProfileIcons");
  EXPECT_EQ(pane->ItemSpacing(), 9);
  EXPECT_EQ(pane->FocusItemColor(), clRed);
  EXPECT_EQ(pane->ItemImagesSkin(), u"ProfileIcons");
  // Without the category column one internal category of kind all shows
  // every profile of the main list in a known category.
  pane->SetShowCategory(false);
  EXPECT_EQ(Active()->Kind, TProfileCategoryKind::All);
  EXPECT_EQ(Active()->Items.Count(), 14);
  EXPECT_TRUE(pane->CategoryRect().IsEmpty());
  EXPECT_EQ(ResolvePropertyPath(pane.get(), u"DeleteButton"), pane->DeleteButton());
}

// A change of the main list fills the categories again.
TEST_F(ProfilePaneTest, MainListChangesRefillTheCategories) {
  Make();
  pane->SetActiveCategory(CategoryIndex(u"Two"));
  ASSERT_EQ(Active()->Items.Count(), 2);
  auto* added = new TProfileItem();
  added->id = 23;
  added->categoryid = 2;
  added->name = u"Twenty-three";
  pane->Profiles()->Add(added);
  EXPECT_EQ(Active()->Items.Count(), 3);
  pane->Profiles()->Delete(pane->Profiles()->IndexOf(added));
  EXPECT_EQ(Active()->Items.Count(), 2);
}

}  // namespace
