// The list view's label editing, check boxes, callback texts and images,
// sorting, owner data, scrolling and the insert mark.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "platform/vcl/ComCtrlsListView.h"
#include "platform/vcl/ListViewTestSupport.h"

namespace {

using lvtest::ListViewTest;

TEST_F(ListViewTest, LabelEditCommitsTheWholeTextAndEscapeCancels) {
  TListView* view = AddView(vsReport, 3);
  std::vector<UnicodeString> edited;
  view->OnEdited = [&](TObject*, TListItem*, UnicodeString& s) { edited.push_back(s); };
  // Longer than the 260 characters some editors cut at.
  UnicodeString longText;
  // Ten words of 6 characters and fifty of 7, spaces included, make 410.
  for (int i = 0; i < 60; ++i) longText += u"word" + IntToStr(i) + u" ";
  ASSERT_GT(longText.size(), 300u);
  struct Case {
    UINT key;
    bool committed;
  };
  for (const Case c : {Case{VK_RETURN, true}, Case{VK_ESCAPE, false}}) {
    edited.clear();
    TListItem* item = view->Items()->Item(1);
    const UnicodeString before = item->Caption();
    ASSERT_TRUE(item->EditCaption());
    HWND edit = reinterpret_cast<HWND>(SendMessage(view->Handle(), LVM_GETEDITCONTROL, 0, 0));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(GetFocus(), edit);
    EXPECT_TRUE(view->IsEditing());
    // The text is put in directly; the key then goes to the editor, which holds the focus, and
    // decides between commit and cancel.
    SetWindowText(edit, longText.c_str());
    Key(c.key);
    EXPECT_FALSE(view->IsEditing());
    EXPECT_FALSE(IsWindow(edit));
    if (c.committed) {
      EXPECT_EQ(edited, (std::vector<UnicodeString>{longText}));
      EXPECT_EQ(item->Caption(), longText);
      EXPECT_EQ(ItemTextOf(view, 1, 0).size(), 255u) << "a reader's buffer cuts, the item keeps it whole";
      // The caption must differ from longText in the Escape round, or a cancelled edit would look
      // the same as a committed one.
      item->SetCaption(before);
    } else {
      EXPECT_TRUE(edited.empty());
      EXPECT_EQ(item->Caption(), before);
    }
  }
}

TEST_F(ListViewTest, LabelEditingRefusedByReadOnlyOrHandler) {
  TListView* view = AddView(vsReport, 2);
  view->SetReadOnly(true);
  EXPECT_FALSE(view->Items()->Item(0)->EditCaption());
  // Read-only is lifted first, so the next refusal can come from the handler alone. The handler
  // captures allow by reference, and changing the variable is enough to change its answer.
  view->SetReadOnly(false);
  bool allow = false;
  view->OnEditing = [&](TObject*, TListItem*, bool& allowEdit) { allowEdit = allow; };
  EXPECT_FALSE(view->Items()->Item(0)->EditCaption());
  EXPECT_FALSE(view->IsEditing());
  allow = true;
  EXPECT_TRUE(view->Items()->Item(0)->EditCaption());
  EXPECT_TRUE(view->IsEditing());
}

TEST_F(ListViewTest, ClickOnTheSelectedLabelStartsEditingAfterTheDoubleClickTime) {
  TListView* view = AddView(vsReport, 3);
  ClickItem(view, 1);
  // The first click selects the item; the second finds it selected and only then starts the wait.
  // Advancing the test's clock and pumping ends that wait without a real delay.
  ClickItem(view, 1);
  EXPECT_FALSE(view->IsEditing()) << "not before the double-click time has passed";
  clock.Advance(GetDoubleClickTime() + 10);
  Pump();
  EXPECT_TRUE(view->IsEditing());
}

TEST_F(ListViewTest, CheckBoxesToggleByClickAndSpace) {
  TListView* view = AddView(vsReport, 3);
  view->SetCheckboxes(true);
  Pump();
  std::vector<int> checked;
  view->OnItemChecked = [&](TObject*, TListItem* item) { checked.push_back(item->Index()); };
  const RECT label = ItemRect(view, 1, LVIR_LABEL);
  // The box lies left of the label.
  LVHITTESTINFO info;
  // Ten pixels left of the label, halfway down the row. The hit test first proves that the point
  // is on the box, and the click reuses it.
  info.pt = POINT{label.left - 10, (label.top + label.bottom) / 2};
  EXPECT_EQ(SendMessage(view->Handle(), LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)), 1);
  EXPECT_EQ(info.flags, LVHT_ONITEMSTATEICON);
  ClickClient(view, info.pt.x, info.pt.y);
  EXPECT_TRUE(view->Items()->Item(1)->Checked());
  EXPECT_FALSE(view->Items()->Item(1)->Selected()) << "a box click checks without selecting";
  // Space acts on the focused item, so item 2 is clicked first; that click itself reports no
  // check, while each Space reports one.
  ClickItem(view, 2);
  Key(VK_SPACE);
  EXPECT_TRUE(view->Items()->Item(2)->Checked());
  Key(VK_SPACE);
  EXPECT_FALSE(view->Items()->Item(2)->Checked());
  EXPECT_EQ(checked, (std::vector<int>{1, 2, 2}));
}

// Texts and images of callback items come from the parent when painted or read.
TEST_F(ListViewTest, CallbackTextsAndImagesAskTheParent) {
  TListView* view = AddView(vsReport, 0);
  int asked = 0;
  view->OnGetImageIndex = [&](TObject*, TListItem* item) {
    ++asked;
    // The offset of 10 makes the answer traceable: 11 can come only from the handler being asked
    // for item 1.
    item->SetImageIndex(item->Index() + 10);
  };
  view->Items()->Add()->SetCaption(u"first");
  TListItem* second = view->Items()->Add();
  second->SetCaption(u"second");
  second->SubItems()->Add(u"detail");
  EXPECT_EQ(ItemTextOf(view, 1, 0), u"second");
  EXPECT_EQ(ItemTextOf(view, 1, 1), u"detail");
  LVITEMW lv;
  lv.mask = LVIF_IMAGE;
  lv.iItem = 1;
  ASSERT_TRUE(SendMessage(view->Handle(), LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&lv)));
  EXPECT_EQ(lv.iImage, 11);
  EXPECT_GT(asked, 0);
  second->SubItems()->Put(0, u"changed");
  EXPECT_EQ(ItemTextOf(view, 1, 1), u"changed");
}

TEST_F(ListViewTest, SortsByCaptionCompareEventAndCallback) {
  TListView* view = AddView(vsReport, 0);
  for (const char16_t* name : {u"pear", u"Apple", u"fig", u"banana"}) view->Items()->Add()->SetCaption(name);
  view->Items()->Item(0)->SetSelected(true);
  auto captions = [view] {
    std::vector<UnicodeString> out;
    for (int i = 0; i < view->Items()->Count(); ++i) out.push_back(view->Items()->Item(i)->Caption());
    return out;
  };
  view->AlphaSort();
  EXPECT_EQ(captions(), (std::vector<UnicodeString>{u"Apple", u"banana", u"fig", u"pear"}));
  EXPECT_EQ(view->Selected()->Caption(), u"pear") << "states go with their items";
  // A negative result puts a first. The lengths 3, 4, 5 and 6 are all different, so the order does
  // not hang on how ties are treated.
  view->OnCompare = [](TObject*, TListItem* a, TListItem* b, int, int& compare) {
    compare = static_cast<int>(a->Caption().size()) - static_cast<int>(b->Caption().size());
  };
  view->AlphaSort();
  EXPECT_EQ(captions(), (std::vector<UnicodeString>{u"fig", u"pear", u"Apple", u"banana"}));
  // The callback gets the items' pointers as LPARAMs and the 1 as data, which turns the
  // alphabetical order round. OnCompare is still set, so this also shows that the callback takes
  // its place.
  view->CustomSort(
      [](LPARAM a, LPARAM b, LPARAM data) {
        const int c = CompareText(reinterpret_cast<TListItem*>(a)->Caption(), reinterpret_cast<TListItem*>(b)->Caption());
        return data ? -c : c;
      },
      1);
  EXPECT_EQ(captions(), (std::vector<UnicodeString>{u"pear", u"fig", u"banana", u"Apple"}));
}

// Owner data: the window knows the count; items come through OnData and
// the visible range is announced before painting.
TEST_F(ListViewTest, OwnerDataCountsHintsAndRangeSelection) {
  TListView* view = AddView(vsReport, 0, 300, 150);
  view->SetOwnerData(true);
  view->SetMultiSelect(true);
  std::vector<std::pair<int, int>> hints;
  std::vector<std::pair<int, int>> ranges;
  int fetched = 0;
  // The handler fills the item in from its index on request, so no row has to be stored: SetCount
  // makes 1000 rows without adding one.
  view->OnData = [&](TObject*, TListItem* item) {
    ++fetched;
    item->SetCaption(u"Row " + IntToStr(item->Index()));
  };
  view->OnDataHint = [&](TObject*, int from, int to) { hints.emplace_back(from, to); };
  view->OnDataStateChange = [&](TObject*, int from, int to, TItemStates, TItemStates) { ranges.emplace_back(from, to); };
  view->Items()->SetCount(1000);
  EXPECT_EQ(view->Items()->Count(), 1000);
  EXPECT_EQ(SendMessage(view->Handle(), LVM_GETITEMCOUNT, 0, 0), 1000);
  UpdateWindow(view->Handle());
  Pump();
  ASSERT_FALSE(hints.empty());
  const int perPage = view->VisibleRowCount();
  EXPECT_EQ(hints.back().first, 0);
  // The hint names the last row inclusively. With 6 whole rows it ends at 5, or at 6 if part of a
  // further row shows.
  EXPECT_GE(hints.back().second, perPage - 1);
  EXPECT_LE(hints.back().second, perPage);
  // Row 500 is far outside the visible range and still gets its caption through OnData.
  EXPECT_EQ(view->Items()->Item(500)->Caption(), u"Row 500");
  EXPECT_GT(fetched, 0);
  ClickItem(view, 1);
  ClickItem(view, 3, VK_SHIFT);
  // Only the shift-click reports a range, 1 to 3 with both ends included, hence three selected
  // rows; the plain click on 1 adds no entry.
  EXPECT_EQ(ranges, (std::vector<std::pair<int, int>>{{1, 3}}));
  EXPECT_EQ(view->SelCount(), 3);
  // The count survives a new window.
  view->SetBorderStyle(bsNone);
  EXPECT_EQ(view->Items()->Count(), 1000);
  EXPECT_EQ(SendMessage(view->Handle(), LVM_GETITEMCOUNT, 0, 0), 1000);
}

TEST_F(ListViewTest, ScrollInfoFollowsScrolling) {
  TListView* view = AddView(vsReport, 40, 300, 150);
  HWND h = view->Handle();
  SCROLLINFO si;
  si.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(h, SB_VERT, &si));
  const int perPage = view->VisibleRowCount();
  EXPECT_EQ(si.nMin, 0);
  EXPECT_EQ(si.nMax, 39) << "a report scrolls by rows";
  EXPECT_EQ(static_cast<int>(si.nPage), perPage);
  EXPECT_EQ(si.nPos, 0);
  const RECT r = ItemRect(view, 0, LVIR_BOUNDS);
  // Scroll takes pixels even where the bar counts rows, so the distance is five times the measured
  // row height.
  view->Scroll(0, 5 * (r.bottom - r.top));
  si.fMask = SIF_POS;
  GetScrollInfo(h, SB_VERT, &si);
  EXPECT_EQ(si.nPos, 5);
  EXPECT_EQ(SendMessage(h, LVM_GETTOPINDEX, 0, 0), 5);
  // The scroll bar's own messages (a skinned bar sends them too).
  SendMessage(h, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 12), 0);
  EXPECT_EQ(SendMessage(h, LVM_GETTOPINDEX, 0, 0), 12);
  SendMessage(h, WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(SendMessage(h, LVM_GETTOPINDEX, 0, 0), 13);
  SendMessage(h, WM_VSCROLL, SB_BOTTOM, 0);
  // With 6 rows a page this is 34, where the last row ends the page.
  EXPECT_EQ(SendMessage(h, LVM_GETTOPINDEX, 0, 0), 40 - perPage);
  si.fMask = SIF_POS;
  GetScrollInfo(h, SB_VERT, &si);
  EXPECT_EQ(si.nPos, 40 - perPage);
  view->SetFocus();
  // Focus and pointer are both placed on the view, so the wheel reaches it. A positive 120 is one
  // notch upwards, towards the first row.
  POINT p{50, 80};
  ClientToScreen(h, &p);
  vcltest::MouseMove(p.x, p.y);
  vcltest::Wheel(120);
  Pump();
  EXPECT_EQ(SendMessage(h, LVM_GETTOPINDEX, 0, 0), 40 - perPage - 3) << "a wheel notch scrolls three rows";
  view->Items()->Item(2)->MakeVisible(false);
  // Item 2 lies above the page, so the view scrolls just far enough to make it the first row.
  EXPECT_EQ(SendMessage(h, LVM_GETTOPINDEX, 0, 0), 2);
}

TEST_F(ListViewTest, IconViewScrollsByPixelsWithOrigin) {
  TListView* view = AddView(vsIcon, 30, 200, 150);
  HWND h = view->Handle();
  SendMessage(h, LVM_SETICONSPACING, 0, MAKELPARAM(60, 70));
  SCROLLINFO si;
  si.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(h, SB_VERT, &si));
  RECT client{};
  GetClientRect(h, &client);
  const int perRow = client.right / 60;
  // Division rounded up: with 3 in a row, (30 + 2) / 3 gives 10 rows, which take 700 pixels, and
  // the scroll range ends at pixel 699.
  const int rows = (30 + perRow - 1) / perRow;
  EXPECT_EQ(si.nMax, rows * 70 - 1);
  EXPECT_EQ(static_cast<int>(si.nPage), client.bottom);
  view->Scroll(0, 100);
  EXPECT_EQ(view->ViewOrigin().Y, 100);
  RECT r = ItemRect(view, 0, LVIR_BOUNDS);
  EXPECT_EQ(r.top, -100);
  RECT viewRect{};
  ASSERT_TRUE(SendMessage(h, LVM_GETVIEWRECT, 0, reinterpret_cast<LPARAM>(&viewRect)));
  EXPECT_EQ(viewRect.bottom - viewRect.top, rows * 70);
}

// The insert mark: the nearest item and whether the point is past its middle.
TEST_F(ListViewTest, InsertMarkHitTestAndRectangle) {
  TListView* view = AddView(vsIcon, 6, 250, 200);
  HWND h = view->Handle();
  SendMessage(h, LVM_SETICONSPACING, 0, MAKELPARAM(60, 70));
  struct Case {
    POINT pt;
    int item;
    DWORD flags;
  };
  // Cells are 60 wide and 70 high, so a width of 250 holds items 0 to 3 above 4 and 5. At 239 the
  // point is in the cell of item 3 (180 to 240), past its middle at 210.
  const Case cases[] = {
      {{10, 20}, 0, 0},             // left half of the first item
      {{50, 20}, 0, LVIM_AFTER},    // right half
      {{70, 20}, 1, 0},             // left half of the second
      {{239, 20}, 3, LVIM_AFTER},   // right of the last in the row
      {{150, 190}, 5, LVIM_AFTER},  // below everything: the nearest, after it
  };
  for (const Case& c : cases) {
    POINT pt = c.pt;
    LVINSERTMARK mark;
    ASSERT_TRUE(SendMessage(h, LVM_INSERTMARKHITTEST, reinterpret_cast<WPARAM>(&pt), reinterpret_cast<LPARAM>(&mark)));
    EXPECT_EQ(mark.iItem, c.item) << c.pt.x << "," << c.pt.y;
    EXPECT_EQ(mark.dwFlags, c.flags) << c.pt.x << "," << c.pt.y;
  }
  LVINSERTMARK mark;
  mark.iItem = 1;
  mark.dwFlags = LVIM_AFTER;
  SendMessage(h, LVM_SETINSERTMARK, 0, reinterpret_cast<LPARAM>(&mark));
  LVINSERTMARK read;
  SendMessage(h, LVM_GETINSERTMARK, 0, reinterpret_cast<LPARAM>(&read));
  EXPECT_EQ(read.iItem, 1);
  RECT r{};
  ASSERT_TRUE(SendMessage(h, LVM_GETINSERTMARKRECT, 0, reinterpret_cast<LPARAM>(&r)));
  // The second cell spans 60 to 120. The mark has a width, so its middle is compared.
  EXPECT_EQ((r.left + r.right) / 2, 120) << "at the right edge of the second cell";
  // Item -1 takes the mark away, and then there is no rectangle to report.
  mark.iItem = -1;
  SendMessage(h, LVM_SETINSERTMARK, 0, reinterpret_cast<LPARAM>(&mark));
  EXPECT_FALSE(SendMessage(h, LVM_GETINSERTMARKRECT, 0, reinterpret_cast<LPARAM>(&r)));
}

TEST_F(ListViewTest, GroupsOrderItemsUnderTheirHeaders) {
  TListView* view = AddView(vsReport, 4);
  TListGroup* first = view->Groups()->Add();
  first->SetHeader(u"Pictures");
  TListGroup* second = view->Groups()->Add();
  second->SetHeader(u"Clips");
  // Items 0 and 2 go to the second group and 1 and 3 to the first, so the display order 1, 3, 0, 2
  // differs from the index order.
  view->Items()->Item(0)->SetGroupID(second->GroupID());
  view->Items()->Item(1)->SetGroupID(first->GroupID());
  view->Items()->Item(2)->SetGroupID(second->GroupID());
  view->Items()->Item(3)->SetGroupID(first->GroupID());
  view->SetGroupView(true);
  auto top = [&](int i) { return ItemRect(view, i, LVIR_BOUNDS).top; };
  EXPECT_LT(top(1), top(3));
  EXPECT_LT(top(3), top(0)) << "the first group's items come first";
  EXPECT_LT(top(0), top(2));
  // From 1 to 3 is one row height; from 3 to 0 a header is added to it.
  EXPECT_GT(top(0) - top(3), top(3) - top(1)) << "a group header lies between the groups";
  // An ID may belong to one group only, so taking the first group's throws; the free 7 is
  // accepted.
  EXPECT_THROW(second->SetGroupID(first->GroupID()), EListError);
  second->SetGroupID(7);
  EXPECT_EQ(view->Items()->Item(0)->GroupID(), 7) << "the group's items move to its new ID";
  // Keys walk the display order.
  ClickItem(view, 3);
  // Item 3 is last by index, where Down would have nowhere to go; on the screen item 0 follows it.
  Key(VK_DOWN);
  EXPECT_EQ(view->ItemFocused()->Index(), 0);
}

}  // namespace
