// The list view on the headless display: the "SysListView32" window through
// its messages and TListView driven by injected clicks and keys: layouts of
// the four views, selection by mouse and keys, hit tests, items that outlive
// the window, sorting and callback texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <vector>

#include "platform/display/Display.h"
#include "platform/vcl/ComCtrlsListView.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ListTestSupport.h"
#include "platform/vcl/VclTestSupport.h"
#include "platform/vcl/ListViewTestSupport.h"

namespace {

using lvtest::ListViewTest;

// Rows a report page shows in the selection table.
constexpr int kPage = 5;

TEST_F(ListViewTest, ReportRowsStackUnderTheHeaderAndColumnsSideBySide) {
  TListView* view = AddView(vsReport, 5);
  HWND h = view->Handle();
  // The header lies over the top of the view's client area, so row positions count from its height
  // rather than from 0.
  const int header = HeaderHeight(view);
  EXPECT_GT(header, 10);
  RECT r0 = ItemRect(view, 0, LVIR_BOUNDS), r1 = ItemRect(view, 1, LVIR_BOUNDS);
  EXPECT_EQ(r0.top, header);
  EXPECT_EQ(r0.left, 0);
  EXPECT_EQ(r0.right, 100 + 80) << "a row spans every column";
  EXPECT_EQ(r1.top, r0.bottom);
  // The request goes in through the rectangle: left names the part and top the sub-item. Column 1
  // follows the 100 pixels of column 0 and is 80 wide, hence 100 to 180.
  RECT sub{LVIR_LABEL, 1, 0, 0};
  ASSERT_TRUE(SendMessage(h, LVM_GETSUBITEMRECT, 1, reinterpret_cast<LPARAM>(&sub)));
  EXPECT_EQ(sub.left, 100);
  EXPECT_EQ(sub.right, 180);
  EXPECT_EQ(sub.top, r1.top);
}

// A worker may ask for an item that was deleted meanwhile: the answer comes
// from the pointer alone, never read through it (AddressSanitizer checks).
TEST_F(ListViewTest, IndexOfAGoneItemIsMinusOneWithoutTouchingIt) {
  TListView* view = AddView(vsReport, 3);
  view->HandleNeeded();
  TListItem* kept = view->Items()->Item(2);
  TListItem* gone = view->Items()->Item(1);
  // From here on gone points to a freed item, so IndexOf may compare the address but not look at
  // what it points to. The item after it moves up, which takes kept from index 2 to 1.
  view->Items()->Delete(1);
  EXPECT_EQ(view->Items()->IndexOf(gone), -1);
  EXPECT_EQ(view->Items()->IndexOf(kept), 1);
  EXPECT_EQ(view->Items()->IndexOf(nullptr), -1);
}

// Icon layouts: cells of the item spacing, row by row (top) or column by column (left).
TEST_F(ListViewTest, IconLayoutsFollowSpacingAndArrangement) {
  struct Case {
    TViewStyle style;
    TIconArrangement arrangement;
    int spacingX, spacingY;
    int width, height;
    std::vector<POINT> expected;  // positions of items 0..n-1
  };
  // A cell is used only if it fits whole. A width of 200 holds three cells of 60, so item 3 wraps
  // to y 80; a width of 210 holds two of 100. With iaLeft the height decides: 170 holds two cells
  // of 80, so item 2 starts the next column at x 60.
  const Case cases[] = {
      {vsIcon, iaTop, 60, 80, 200, 200, {{0, 0}, {60, 0}, {120, 0}, {0, 80}, {60, 80}}},
      {vsIcon, iaTop, 100, 70, 210, 300, {{0, 0}, {100, 0}, {0, 70}, {100, 70}, {0, 140}}},
      {vsIcon, iaLeft, 60, 80, 300, 170, {{0, 0}, {0, 80}, {60, 0}, {60, 80}, {120, 0}}},
  };
  for (const Case& c : cases) {
    TListView* view = AddView(c.style, static_cast<int>(c.expected.size()), c.width, c.height);
    // Arrangement and spacing change after the items are in, so the positions read below also show
    // that the view lays out existing items again.
    view->IconOptions()->SetArrangement(c.arrangement);
    SendMessage(view->Handle(), LVM_SETICONSPACING, 0, MAKELPARAM(c.spacingX, c.spacingY));
    const LRESULT spacing = SendMessage(view->Handle(), LVM_GETITEMSPACING, 0, 0);
    EXPECT_EQ(LOWORD(spacing), c.spacingX);
    EXPECT_EQ(HIWORD(spacing), c.spacingY);
    for (size_t i = 0; i < c.expected.size(); ++i) {
      TPoint p = view->Items()->Item(static_cast<int>(i))->Position();
      EXPECT_EQ(p.X, c.expected[i].x) << "item " << i << " spacing " << c.spacingX << " arrangement " << c.arrangement;
      EXPECT_EQ(p.Y, c.expected[i].y) << "item " << i;
    }
    delete view;
  }
}

TEST_F(ListViewTest, ListViewFillsColumnsTopToBottom) {
  TListView* view = AddView(vsList, 7, 300, 100);
  // The row height is the distance between two items in the same column. If just one row fitted,
  // item 1 would start the next column and the distance would be 0; the assertion stops the test
  // before the division below.
  const int rowH = ItemRect(view, 1, LVIR_BOUNDS).top - ItemRect(view, 0, LVIR_BOUNDS).top;
  ASSERT_GT(rowH, 0);
  RECT client{};
  GetClientRect(view->Handle(), &client);
  // The division drops a row that fits only in part. With a client height of 96 and rows of 17,
  // for example, five fit, and item 5 is the first of the next column.
  const int perColumn = client.bottom / rowH;
  const RECT next = ItemRect(view, perColumn, LVIR_BOUNDS);
  EXPECT_EQ(next.top, 0) << "the next column starts at the top";
  EXPECT_GT(next.left, 0);
}

// Clicks and keys: which items end up selected and which has the focus.
TEST_F(ListViewTest, SelectionByMouseAndKeys) {
  // selected is the whole selection expected after the step, not the change it makes. A focused
  // value of -2 means that the step doesn't check the focus.
  struct Step {
    const char* what;
    std::function<void(ListViewTest&, TListView*)> act;
    std::set<int> selected;
    int focused;
  };
  // The steps run in order on one view, and each starts from the state the one before left, so
  // inserting or moving one changes what the later ones expect. For example, shift click 4 extends
  // from the 1 clicked before, ctrl click 2 takes 2 out but leaves the focus on it, and down
  // therefore selects 3 alone. Ctrl up then moves the focus from 4 to 2 without selecting, and
  // ctrl space adds 2.
  const std::vector<Step> steps = {
      {"click 1", [](ListViewTest& t, TListView* v) { t.ClickItem(v, 1); }, {1}, 1},
      {"shift click 4", [](ListViewTest& t, TListView* v) { t.ClickItem(v, 4, VK_SHIFT); }, {1, 2, 3, 4}, 4},
      {"ctrl click 2", [](ListViewTest& t, TListView* v) { t.ClickItem(v, 2, VK_CONTROL); }, {1, 3, 4}, 2},
      {"down", [](ListViewTest& t, TListView*) { t.Key(VK_DOWN); }, {3}, 3},
      {"shift down", [](ListViewTest& t, TListView*) { t.Key(VK_DOWN, VK_SHIFT); }, {3, 4}, 4},
      {"ctrl up twice", [](ListViewTest& t, TListView*) { t.Key(VK_UP, VK_CONTROL); t.Key(VK_UP, VK_CONTROL); }, {3, 4}, 2},
      {"ctrl space", [](ListViewTest& t, TListView*) { t.Key(VK_SPACE, VK_CONTROL); }, {2, 3, 4}, 2},
      {"home", [](ListViewTest& t, TListView*) { t.Key(VK_HOME); }, {0}, 0},
      {"end", [](ListViewTest& t, TListView*) { t.Key(VK_END); }, {9}, 9},
      {"page up", [](ListViewTest& t, TListView*) { t.Key(VK_PRIOR); }, {9 - (kPage - 1)}, 9 - (kPage - 1)},
      {"ctrl a", [](ListViewTest& t, TListView*) { t.Key('A', VK_CONTROL); }, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, -2},
      {"click right of the columns", [](ListViewTest& t, TListView* v) { t.ClickClient(v, 250, HeaderHeight(v) + 5); }, {}, -2},
  };
  TListView* view = AddView(vsReport, 10, 300, 0);
  view->SetMultiSelect(true);
  // Rows of the page: as many as fit under the header.
  SetHeightForRows(view, kPage);
  for (const Step& step : steps) {
    step.act(*this, view);
    EXPECT_EQ(Selected(view), step.selected) << step.what;
    if (step.focused != -2) {
      // The assertion guards the next line, which reads through the pointer.
      ASSERT_NE(view->ItemFocused(), nullptr) << step.what;
      EXPECT_EQ(view->ItemFocused()->Index(), step.focused) << step.what;
    }
  }
}

TEST_F(ListViewTest, SingleSelectionKeepsOneItem) {
  // MultiSelect is left as the view is made, so the modifiers don't extend anything: shift click
  // selects 3 alone rather than 1 to 3, and ctrl click replaces it with 2.
  TListView* view = AddView(vsReport, 4);
  ClickItem(view, 1);
  ClickItem(view, 3, VK_SHIFT);
  EXPECT_EQ(Selected(view), (std::set<int>{3}));
  ClickItem(view, 2, VK_CONTROL);
  EXPECT_EQ(Selected(view), (std::set<int>{2}));
  // An index of -1 stands for no item and clears the selection.
  view->SetItemIndex(-1);
  EXPECT_EQ(Selected(view), (std::set<int>{}));
}

TEST_F(ListViewTest, SelectionEventsAndRefusal) {
  TListView* view = AddView(vsReport, 3);
  std::vector<std::pair<int, bool>> events;
  view->OnSelectItem = [&](TObject*, TListItem* item, bool selected) { events.emplace_back(item->Index(), selected); };
  bool allow = true;
  // Only state changes are put to the flag; for other kinds of change allowChange keeps the value
  // it came with.
  view->OnChanging = [&](TObject*, TListItem*, TItemChange change, bool& allowChange) {
    if (change == ctState) allowChange = allow;
  };
  ClickItem(view, 0);
  ClickItem(view, 2);
  // The second click gives two events, and the old item's loss of selection comes before the new
  // item's gain.
  EXPECT_EQ(events, (std::vector<std::pair<int, bool>>{{0, true}, {0, false}, {2, true}}));
  // Moving the selection takes two state changes, one on item 2 and one on item 1. Both are
  // refused, so 2 stays selected and 1 doesn't join it.
  allow = false;
  ClickItem(view, 1);
  EXPECT_EQ(Selected(view), (std::set<int>{2})) << "a refused change leaves the selection";
}

TEST_F(ListViewTest, HitTestsOnItemsSubItemsAndOutside) {
  TListView* view = AddView(vsReport, 3);
  HWND h = view->Handle();
  const RECT icon = ItemRect(view, 1, LVIR_LABEL);
  struct Case {
    POINT pt;
    int item;
    int sub;
    UINT flags;
  };
  // The middle of row 1 serves all the points meant to be level with that row, whatever the row
  // height is.
  const int y = (icon.top + icon.bottom) / 2;
  // The columns end at 180, so 20 falls in the first, 130 in the second and 250 beside both. A
  // miss gives item -1 with sub-item 0. A point on the header is still inside the client area, so
  // it is nowhere, while a negative y is above.
  const Case cases[] = {
      {{20, y}, 1, 0, LVHT_ONITEMLABEL},
      {{130, y}, 1, 1, LVHT_ONITEMLABEL},
      {{250, y}, -1, 0, LVHT_NOWHERE},
      {{20, 5}, -1, 0, LVHT_NOWHERE},  // the header
      {{20, -5}, -1, 0, LVHT_ABOVE},
  };
  for (const Case& c : cases) {
    LVHITTESTINFO info;
    info.pt = c.pt;
    EXPECT_EQ(SendMessage(h, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&info)), c.item) << c.pt.x << "," << c.pt.y;
    EXPECT_EQ(info.iSubItem, c.sub) << c.pt.x << "," << c.pt.y;
    EXPECT_EQ(info.flags, c.flags) << c.pt.x << "," << c.pt.y;
  }
  // The view's own methods have to agree with the messages, with a null item in place of -1.
  EXPECT_EQ(view->GetItemAt(20, y), view->Items()->Item(1));
  EXPECT_EQ(view->GetItemAt(250, y), nullptr);
  EXPECT_TRUE(view->GetHitTestInfoAt(20, -5).Contains(htAbove));
}

TEST_F(ListViewTest, ItemsStatesAndColumnsOutliveTheWindow) {
  TListView* view = AddView(vsReport, 4);
  view->SetMultiSelect(true);
  view->SetCheckboxes(true);
  // Selection, focus and check mark go on different items, so that a state restored to the wrong
  // item, or mixed up with another, shows.
  view->Items()->Item(1)->SetSelected(true);
  view->Items()->Item(3)->SetSelected(true);
  view->Items()->Item(3)->SetFocused(true);
  view->Items()->Item(2)->SetChecked(true);
  TListItem* kept = view->Items()->Item(2);
  int deletions = 0, inserts = 0;
  // The handlers are set after the items are in, so they count only what making the window again
  // would report. To the program no item is deleted or inserted then, and both counts have to stay
  // 0.
  view->OnDeletion = [&](TObject*, TListItem*) { ++deletions; };
  view->OnInsert = [&](TObject*, TListItem*) { ++inserts; };
  HWND before = view->Handle();
  view->SetBorderStyle(bsNone);  // makes the window again
  HWND after = view->Handle();
  EXPECT_NE(before, after);
  EXPECT_EQ(view->Items()->Count(), 4);
  EXPECT_EQ(view->Items()->Item(2), kept) << "the same objects";
  EXPECT_EQ(kept->Caption(), u"Item 2");
  EXPECT_EQ(kept->SubItems()->Get(0), u"Sub 2");
  EXPECT_EQ(Selected(view), (std::set<int>{1, 3}));
  EXPECT_EQ(view->ItemFocused(), view->Items()->Item(3));
  EXPECT_TRUE(view->Items()->Item(2)->Checked());
  EXPECT_FALSE(view->Items()->Item(1)->Checked());
  EXPECT_EQ(view->Columns()->Count(), 2);
  // The width is asked of the new window itself, which shows that the columns were given to it
  // again and not merely kept in the collection.
  EXPECT_EQ(SendMessage(after, LVM_GETCOLUMNWIDTH, 1, 0), 80);
  EXPECT_EQ(deletions, 0);
  EXPECT_EQ(inserts, 0);
}

// Window designs make list views by class name, with their columns.
TEST_F(ListViewTest, DesignsFindTheClassAndItsColumnProperties) {
  // A design names classes and properties as text, so both have to be found by name; a null
  // property info would mean that a design can't set that property.
  ASSERT_EQ(GetClass(u"TListView"), TListView::StaticClass());
  for (const char16_t* name : {u"Caption", u"Width", u"MinWidth", u"MaxWidth", u"AutoSize", u"Alignment"})
    EXPECT_NE(GetPropInfo(TListColumn::StaticClass(), name), nullptr);
  for (const char16_t* name : {u"Columns", u"ViewStyle", u"Checkboxes", u"RowSelect", u"OwnerData"})
    EXPECT_NE(GetPropInfo(TListView::StaticClass(), name), nullptr);
}

TEST_F(ListViewTest, ItemsAddedBeforeTheWindowWaitForIt) {
  // Without a parent the view can't have a window yet, so it has to keep columns, items and
  // selection itself until SetParent and Show further down.
  auto* view = new TListView(form);
  view->SetViewStyle(vsReport);
  view->Columns()->Add()->SetCaption(u"Name");
  for (int i = 0; i < 3; ++i) view->Items()->Add()->SetCaption(u"Early " + IntToStr(i));
  view->Items()->Item(1)->SetSelected(true);
  EXPECT_EQ(view->Items()->Count(), 3);
  EXPECT_EQ(view->Selected(), view->Items()->Item(1));
  int deletions = 0;
  view->OnDeletion = [&](TObject*, TListItem*) { ++deletions; };
  // The fourth item is added and deleted at once, which leaves the three early ones for the
  // window.
  view->Items()->Add()->Delete();
  EXPECT_EQ(deletions, 1) << "a waiting item's deletion is told too";
  view->SetParent(form);
  form->Show();
  Pump();
  ASSERT_TRUE(view->HandleAllocated());
  // The count comes from the window rather than the collection, which would give 3 even if the
  // items had never been handed over.
  EXPECT_EQ(SendMessage(view->WindowHandle(), LVM_GETITEMCOUNT, 0, 0), 3);
  EXPECT_EQ(ItemTextOf(view, 2, 0), u"Early 2");
  // The selection made before the window existed has to arrive with the items.
  EXPECT_EQ(view->ItemIndex(), 1);
}

TEST_F(ListViewTest, DeletingItemsFiresDeletionAndFreesThem) {
  TListView* view = AddView(vsReport, 5);
  std::vector<UnicodeString> deleted;
  // The handler reads the caption, so the item still has to be intact when the event runs, even
  // when deleting the object itself is what set it off.
  view->OnDeletion = [&](TObject*, TListItem* item) { deleted.push_back(item->Caption()); };
  // Three ways of deleting have to give the same event. Indexes close up after each: with item 1
  // gone, index 0 is "Item 0", and once that is gone too, index 0 is "Item 2".
  view->Items()->Delete(1);
  delete view->Items()->Item(0);
  view->Items()->Item(0)->Delete();
  EXPECT_EQ(deleted, (std::vector<UnicodeString>{u"Item 1", u"Item 0", u"Item 2"}));
  EXPECT_EQ(view->Items()->Count(), 2);
  view->Items()->Clear();
  // Clear reports each of the two items left, and 3 + 2 = 5.
  EXPECT_EQ(deleted.size(), 5u);
  EXPECT_EQ(view->Items()->Count(), 0);
}

}  // namespace

namespace {

// Paints: the selected row in the highlight colour with light text, other
// labels in dark text on the window colour, the header's captions, and in
// icon view the images and the labels under them. LUMIVO_LISTVIEW_PNG names
// a folder to keep the pictures in for a look.
TEST_F(ListViewTest, PaintsReportAndIconViews) {
  auto save = [](TListView* view, const char* name) {
    if (const char* folder = std::getenv("LUMIVO_LISTVIEW_PNG"))
      SaveWindowToPng(view->Handle(), UnicodeString(u"") + UTF8ToString(folder) + u"/" + UTF8ToString(name));
  };
  TListView* report = AddView(vsReport, 6);
  report->SetGridLines(true);
  report->SetRowSelect(true);
  report->SetFocus();
  ClickItem(report, 2);
  Pump();
  save(report, "report.png");
  // Pixels are read from the form, while item rectangles are relative to the view. Going through
  // screen coordinates gives the view's client corner within the form, which is added to every
  // rectangle below.
  POINT origin{0, 0};
  ClientToScreen(report->Handle(), &origin);
  ScreenToClient(form->Handle(), &origin);
  const RECT row = ItemRect(report, 2, LVIR_BOUNDS);
  const RECT other = ItemRect(report, 4, LVIR_LABEL);
  const DWORD highlight = GetSysColor(COLOR_HIGHLIGHT);
  // System colours keep red in the lowest byte, while the pixels read have it in the highest, so
  // the outer bytes change places: 0x00D77800, for example, becomes 0x0078D7.
  const DWORD highlightRgb = ((highlight & 0xFF) << 16) | (highlight & 0xFF00) | ((highlight >> 16) & 0xFF);
  // x 150 lies in the second column, so the highlight there shows that the selection covers the
  // row and not only the caption.
  EXPECT_EQ(vcltest::Pixel(form->Handle(), origin.x + 150, origin.y + (row.top + row.bottom) / 2 - 4), highlightRgb)
      << "a whole selected row in the highlight colour";
  // PixelBox gives the box around the pixels that pass the test, so an empty box means that no
  // dark text was drawn. Row 4 isn't selected and keeps the normal colours.
  const TRect ink = vcltest::PixelBox(form->Handle(),
                                      TRect(origin.x + other.left, origin.y + other.top, origin.x + other.right, origin.y + other.bottom),
                                      [](DWORD rgb) { return vcltest::IsDark(rgb); });
  EXPECT_FALSE(ink.IsEmpty()) << "an item's caption in dark ink";
  const int header = HeaderHeight(report);
  const TRect caption = vcltest::PixelBox(form->Handle(), TRect(origin.x, origin.y, origin.x + 100, origin.y + header),
                                          [](DWORD rgb) { return vcltest::IsDark(rgb, 0x40); });
  EXPECT_FALSE(caption.IsEmpty()) << "the header's caption";
  // The icon view made below takes the same place on the form.
  delete report;

  auto* images = new TImageList(form);
  images->SetSize(32, 32);
  auto* bitmap = new TBitmap();
  bitmap->SetPixelFormat(pf32bit);
  bitmap->SetSize(32, 32);
  // A picture of one plain colour lets a single pixel at the icon's middle prove that it was
  // drawn.
  bitmap->Canvas()->Brush()->SetColor(clRed);
  bitmap->Canvas()->FillRect(TRect(0, 0, 32, 32));
  images->Add(bitmap, nullptr);
  delete bitmap;
  TListView* icons = AddView(vsIcon, 5, 300, 200);
  icons->SetLargeImages(images);
  for (int i = 0; i < 5; ++i) icons->Items()->Item(i)->SetImageIndex(0);
  Pump();
  save(icons, "icons.png");
  // The corner is worked out again, because it belongs to the new view with its own frame.
  origin = POINT{0, 0};
  ClientToScreen(icons->Handle(), &origin);
  ScreenToClient(form->Handle(), &origin);
  const RECT icon = ItemRect(icons, 1, LVIR_ICON);
  EXPECT_EQ(vcltest::Pixel(form->Handle(), origin.x + (icon.left + icon.right) / 2, origin.y + (icon.top + icon.bottom) / 2),
            0xFF0000u);
  const RECT label = ItemRect(icons, 1, LVIR_LABEL);
  EXPECT_GE(label.top, icon.bottom) << "the label under the icon";
  const TRect text = vcltest::PixelBox(form->Handle(),
                                       TRect(origin.x + label.left, origin.y + label.top, origin.x + label.right, origin.y + label.bottom),
                                       [](DWORD rgb) { return vcltest::IsDark(rgb); });
  EXPECT_FALSE(text.IsEmpty());
  // A selected item's label keeps the highlight behind its text once its
  // picture has been drawn (the picture's drawing left the background mode
  // opaque, so the text went onto a white box of its own).
  icons->SetFocus();
  ClickItem(icons, 1);
  Pump();
  // The rectangle is asked for again after the click, so that the area searched fits the label as
  // it is now laid out.
  const RECT selectedLabel = ItemRect(icons, 1, LVIR_LABEL);
  const TRect labelArea(origin.x + selectedLabel.left, origin.y + selectedLabel.top, origin.x + selectedLabel.right,
                        origin.y + selectedLabel.bottom);
  const TRect fill = vcltest::PixelBox(form->Handle(), labelArea, [&](DWORD rgb) { return rgb == highlightRgb; });
  ASSERT_FALSE(fill.IsEmpty()) << "the label in the highlight colour";
  // The box found above would be just as large if only the label's edges had the colour, so a
  // point inside it is checked as well.
  EXPECT_EQ(vcltest::Pixel(form->Handle(), fill.Left + 2, fill.Top + 1), highlightRgb)
      << "the highlight inside the label, not only at its edges";
  const TRect light = vcltest::PixelBox(form->Handle(), fill, [](DWORD rgb) { return !vcltest::IsDark(rgb); });
  EXPECT_FALSE(light.IsEmpty()) << "the caption in light ink";
}

}  // namespace

namespace {

// Automatic drag mode: the press selects the item as usual; the drag starts
// once the window sees the pointer past the drag distance, and ends with a
// drop on the view itself.
TEST_F(ListViewTest, AutomaticDragStartsWhenTheWindowReportsIt) {
  TListView* view = AddView(vsReport, 4);
  view->SetDragMode(dmAutomatic);
  int started = 0, dropped = 0;
  view->OnStartDrag = [&](TObject*, TDragObject*&) { ++started; };
  // A view accepts a drop only if this handler says so; without it OnDragDrop would not run.
  view->OnDragOver = [](TObject*, TObject* source, int, int, TDragState, bool& accept) { accept = true; };
  view->OnDragDrop = [&](TObject*, TObject*, int, int) { ++dropped; };
  const RECT r = ItemRect(view, 1, LVIR_LABEL);
  POINT p{r.left + 10, (r.top + r.bottom) / 2};
  ClientToScreen(view->Handle(), &p);
  vcltest::MouseMove(p.x, p.y);
  vcltest::LeftDown();
  Pump();
  EXPECT_EQ(Selected(view), (std::set<int>{1})) << "the press selects";
  EXPECT_EQ(started, 0) << "no drag at the press";
  // The button stays down and the pointer moves just 2 and 1 pixels, which still counts as a
  // click.
  vcltest::MouseMove(p.x + 2, p.y + 1);
  Pump();
  EXPECT_EQ(started, 0) << "not within the drag distance";
  vcltest::MouseMove(p.x + 20, p.y + 30);
  Pump();
  EXPECT_EQ(started, 1);
  EXPECT_TRUE(view->Dragging());
  // The drop goes to whatever is under the pointer at the release, and this point is still inside
  // the view, which is 200 high.
  vcltest::MouseMove(p.x + 25, p.y + 35);
  Pump();
  vcltest::LeftUp();
  Pump();
  EXPECT_FALSE(view->Dragging());
  EXPECT_EQ(dropped, 1);
}

}  // namespace

namespace {

TEST_F(ListViewTest, ViewStyleChangesKeepTheWindowAndLayOutAgain) {
  TListView* view = AddView(vsReport, 4);
  // Both handles are kept to show that a change of style works on the same windows, unlike a
  // change of border, which makes a new one.
  HWND h = view->Handle();
  HWND header = reinterpret_cast<HWND>(SendMessage(h, LVM_GETHEADER, 0, 0));
  // The header window exists in every style, so its visible bit is what tells whether it is shown.
  EXPECT_TRUE(GetWindowLong(header, GWL_STYLE) & WS_VISIBLE);
  view->Items()->Item(2)->SetSelected(true);
  view->SetViewStyle(vsIcon);
  EXPECT_EQ(view->Handle(), h);
  EXPECT_FALSE(GetWindowLong(header, GWL_STYLE) & WS_VISIBLE) << "no header outside a report";
  EXPECT_EQ(ItemRect(view, 1, LVIR_BOUNDS).top, ItemRect(view, 0, LVIR_BOUNDS).top) << "icons side by side";
  EXPECT_GT(ItemRect(view, 1, LVIR_BOUNDS).left, ItemRect(view, 0, LVIR_BOUNDS).left);
  EXPECT_EQ(view->Selected(), view->Items()->Item(2));
  view->SetViewStyle(vsReport);
  EXPECT_TRUE(GetWindowLong(header, GWL_STYLE) & WS_VISIBLE);
  // Back in report view the rows have to start below the header again, not at the top where the
  // icons were.
  EXPECT_EQ(ItemRect(view, 0, LVIR_BOUNDS).top, HeaderHeight(view));
}

}  // namespace

namespace {

// The focus rectangle follows the keyboard cues: hidden after a click while
// the window hides them, shown once a key is used.
TEST_F(ListViewTest, FocusRectangleFollowsTheKeyboardCues) {
  TListView* view = AddView(vsReport, 3);
  // UIS_SET with UISF_HIDEFOCUS turns the focus cues off, so the test starts from a known state
  // whatever the system's setting is.
  SendMessage(form->Handle(), WM_CHANGEUISTATE, MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS), 0);
  view->SetFocus();
  ClickItem(view, 0);
  view->Items()->Item(1)->SetFocused(true);  // focused, not selected: the rectangle stands on the window colour
  UpdateWindow(view->Handle());
  Pump();
  POINT origin{0, 0};
  ClientToScreen(view->Handle(), &origin);
  ScreenToClient(form->Handle(), &origin);
  const RECT label = ItemRect(view, 1, LVIR_LABEL);
  // The strip is one pixel wide along the label's left side and as high as the label. A focus
  // rectangle is dotted, so the whole side is searched rather than a single point.
  const TRect edge(origin.x + label.left, origin.y + label.top, origin.x + label.left + 1, origin.y + label.bottom);
  auto marked = [&] {
    // The row isn't selected, so its background is white and another colour in the strip can only
    // come from the rectangle.
    return !vcltest::PixelBox(form->Handle(), edge, [](DWORD rgb) { return rgb != 0xFFFFFF; }).IsEmpty();
  };
  EXPECT_FALSE(marked()) << "no focus rectangle while the cues are hidden";
  // Shift alone moves neither focus nor selection, so a rectangle that appears now comes from the
  // change in the cues.
  Key(VK_SHIFT);
  UpdateWindow(view->Handle());
  Pump();
  EXPECT_TRUE(marked()) << "a key shows it";
  // The key has to clear the flag on the form too, not just make the view draw differently.
  EXPECT_FALSE(SendMessage(form->Handle(), WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS);
}

}  // namespace
