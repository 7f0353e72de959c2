// The list box on the headless display: the "LISTBOX" window class through
// its messages, and TListBox driven by injected clicks and keys: the three
// selection modes, owner drawing, type-ahead on the message clock, the
// vertical scroll information and items that outlive the window.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/ListTestSupport.h"
#include "platform/vcl/VclTestSupport.h"

namespace {

// The lists belong to the form, so deleting the form in TearDown frees any list a test leaves
// standing. The two counters are fed by the handlers that AddList attaches.
class ListBoxTest : public listtest::ListFormTest {
protected:
  // The form is shown last, and the Pump lets the window settle before a test asks for rectangles.
  // A count of 0 gives an empty list for the test to fill.
  TListBox* AddList(int count, int height = 120) {
    auto* list = new TListBox(form);
    list->SetParent(form);
    list->SetBounds(10, 10, 150, height);
    for (int i = 0; i < count; ++i) list->Items()->Add(u"Item " + IntToStr(i));
    list->OnClick = [this](TObject*) { ++clicks; };
    list->OnDblClick = [this](TObject*) { ++doubleClicks; };
    form->Show();
    Pump();
    return list;
  }
  // The middle of an item on the screen.
  static POINT ItemPoint(TListBox* list, int index) {
    // ItemRect is in the list's client coordinates and the injected mouse wants screen ones, hence
    // the conversion. A row with Top 26 and height 13 gives y 32 before it. The item must be
    // scrolled into view, or the click lands outside the visible rows.
    TRect r = list->ItemRect(index);
    POINT p{r.Left + 20, r.Top + r.Height() / 2};
    ClientToScreen(list->Handle(), &p);
    return p;
  }
  // The modifier comes up only after the click has been pumped, so the list handles the click with
  // the key held. The point is taken after the first Pump, when earlier messages can no longer
  // move the row.
  void ClickItem(TListBox* list, int index, UINT modifier = 0) {
    if (modifier) vcltest::KeyDown(modifier);
    Pump();
    POINT p = ItemPoint(list, index);
    vcltest::Click(p.x, p.y);
    Pump();
    if (modifier) vcltest::KeyUp(modifier);
    Pump();
  }
  static std::set<int> SelectedOf(TListBox* list) {
    std::set<int> s;
    for (int i = 0; i < list->Items()->Count(); ++i)
      if (list->Selected(i)) s.insert(i);
    return s;
  }

  int clicks = 0;
  int doubleClicks = 0;
};

TEST_F(ListBoxTest, ClassMessagesKeepItemsDataAndOrder) {
  HWND parent = form->Handle();
  HWND h = CreateWindowEx(0, u"LISTBOX", u"", WS_CHILD | WS_VISIBLE | LBS_SORT | LBS_HASSTRINGS, 0, 0, 100, 100,
                          parent, nullptr, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  // LB_ADDSTRING returns the index where the string landed, which shows the sorting: pear at 0,
  // Apple before it at 0, banana between them at 1.
  auto add = [h](const char16_t* s) { return SendMessage(h, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s)); };
  EXPECT_EQ(add(u"pear"), 0);
  EXPECT_EQ(add(u"Apple"), 0) << "sorted without regard to case";
  EXPECT_EQ(add(u"banana"), 1);
  // An insertion goes where it is asked, even in a sorted list.
  EXPECT_EQ(SendMessage(h, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(u"zucchini")), 0);
  // From here the order is zucchini, Apple, banana, pear, and the indexes below count on it.
  EXPECT_EQ(SendMessage(h, LB_GETCOUNT, 0, 0), 4);
  char16_t buffer[32] = {};
  EXPECT_EQ(SendMessage(h, LB_GETTEXT, 2, reinterpret_cast<LPARAM>(buffer)), 6);
  EXPECT_EQ(UnicodeString(buffer), u"banana");
  EXPECT_EQ(SendMessage(h, LB_GETTEXTLEN, 9, 0), LB_ERR);
  EXPECT_EQ(SendMessage(h, LB_SETITEMDATA, 2, 77), LB_OKAY);
  EXPECT_EQ(SendMessage(h, LB_GETITEMDATA, 2, 0), 77);
  EXPECT_EQ(SendMessage(h, LB_SETITEMDATA, 9, 1), LB_ERR);

  struct FindCase {
    UINT msg;
    int after;
    const char16_t* text;
    LRESULT expected;
  };
  // LB_FINDSTRING matches a beginning, so "APP" finds Apple, while the exact form needs the whole
  // text and refuses "ban". Case counts in neither. Starting after 2, "zu" passes pear at 3 and
  // then meets zucchini at 0.
  const FindCase finds[] = {
      {LB_FINDSTRING, -1, u"b", 2},          {LB_FINDSTRING, -1, u"APP", 1},
      {LB_FINDSTRING, 2, u"zu", 0},          // wraps round from after the start
      {LB_FINDSTRING, -1, u"kiwi", LB_ERR},  {LB_FINDSTRINGEXACT, -1, u"ban", LB_ERR},
      {LB_FINDSTRINGEXACT, -1, u"PEAR", 3},
  };
  for (const FindCase& c : finds)
    EXPECT_EQ(SendMessage(h, c.msg, static_cast<WPARAM>(c.after), reinterpret_cast<LPARAM>(c.text)), c.expected)
        << UTF8Encode(c.text);

  EXPECT_EQ(SendMessage(h, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"pe")), 3);
  EXPECT_EQ(SendMessage(h, LB_GETCURSEL, 0, 0), 3);
  // Selection messages of the multiple modes are refused in single mode.
  EXPECT_EQ(SendMessage(h, LB_SETSEL, 1, 0), LB_ERR);
  EXPECT_EQ(SendMessage(h, LB_GETSELCOUNT, 0, 0), LB_ERR);
  // Deleting before the selection moves it; deleting it clears it.
  EXPECT_EQ(SendMessage(h, LB_DELETESTRING, 0, 0), 3);
  // A deletion returns the number of items left, here 3. Zucchini stood before pear, so the
  // selected pear slides from 3 to 2.
  EXPECT_EQ(SendMessage(h, LB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(SendMessage(h, LB_DELETESTRING, 2, 0), 2);
  EXPECT_EQ(SendMessage(h, LB_GETCURSEL, 0, 0), LB_ERR);
  EXPECT_EQ(SendMessage(h, LB_DELETESTRING, 5, 0), LB_ERR);
  SendMessage(h, LB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessage(h, LB_GETCOUNT, 0, 0), 0);
  DestroyWindow(h);
}

TEST_F(ListBoxTest, SelectionModesFollowClicksAndKeys) {
  // A Drag presses on item arg and releases two items further down, so Drag with 1 ends on 3.
  enum Kind { Click, ShiftClick, CtrlClick, Press, ShiftPress, CtrlPress, Drag };
  struct Step {
    Kind kind;
    int arg;  // the item, or the key
  };
  enum Mode { Single, Multiple, Extended };
  struct Case {
    const char* what;
    Mode mode;
    std::vector<Step> steps;
    std::set<int> selected;
    // In the multiple modes this is the caret item, which need not be selected: taking 2 out of
    // the range 1 to 3 by ctrl-click leaves {1, 3} selected and the index at 2.
    int itemIndex;
  };
  const Case cases[] = {
      {"single: a click selects", Single, {{Click, 2}}, {2}, 2},
      {"single: Down moves the selection", Single, {{Click, 2}, {Press, VK_DOWN}}, {3}, 3},
      {"single: Up at the top stays", Single, {{Click, 0}, {Press, VK_UP}}, {0}, 0},
      {"single: End and Home", Single, {{Click, 4}, {Press, VK_END}, {Press, VK_HOME}}, {0}, 0},
      {"single: End", Single, {{Click, 4}, {Press, VK_END}}, {19}, 19},
      {"single: a drag follows the pointer", Single, {{Drag, 1}}, {3}, 3},
      {"multiple: clicks toggle", Multiple, {{Click, 1}, {Click, 3}, {Click, 1}}, {3}, 1},
      {"multiple: keys move the caret only", Multiple, {{Click, 1}, {Press, VK_DOWN}}, {1}, 2},
      {"multiple: space toggles the caret item", Multiple, {{Click, 1}, {Press, VK_DOWN}, {Press, VK_SPACE}}, {1, 2}, 2},
      {"extended: a click selects only that one", Extended, {{Click, 1}, {Click, 3}}, {3}, 3},
      {"extended: shift-click takes the range", Extended, {{Click, 1}, {ShiftClick, 4}}, {1, 2, 3, 4}, 4},
      {"extended: ctrl-click adds", Extended, {{Click, 1}, {CtrlClick, 4}}, {1, 4}, 4},
      {"extended: ctrl-click removes", Extended, {{Click, 1}, {ShiftClick, 3}, {CtrlClick, 2}}, {1, 3}, 2},
      {"extended: shift-arrows grow the range", Extended, {{Click, 2}, {ShiftPress, VK_DOWN}, {ShiftPress, VK_DOWN}}, {2, 3, 4}, 4},
      {"extended: ctrl-arrows move the caret, ctrl-space adds", Extended,
       {{Click, 2}, {CtrlPress, VK_DOWN}, {CtrlPress, VK_DOWN}, {CtrlPress, VK_SPACE}}, {2, 4}, 4},
      {"extended: a plain arrow starts again", Extended, {{Click, 2}, {ShiftClick, 4}, {Press, VK_UP}}, {3}, 3},
      {"extended: a drag selects the range", Extended, {{Drag, 1}}, {1, 2, 3}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh list for each case keeps selection, caret and range start from carrying over. Twenty
    // items make 19 the target of End.
    TListBox* list = AddList(20);
    list->SetMultiSelect(c.mode != Single);
    list->SetExtendedSelect(c.mode == Extended);
    Pump();
    for (const Step& s : c.steps) {
      switch (s.kind) {
        case Click: ClickItem(list, s.arg); break;
        case ShiftClick: ClickItem(list, s.arg, VK_SHIFT); break;
        case CtrlClick: ClickItem(list, s.arg, VK_CONTROL); break;
        case Press: Key(static_cast<UINT>(s.arg), 0, s.arg == VK_SPACE ? u" " : u""); break;
        case ShiftPress: Key(static_cast<UINT>(s.arg), VK_SHIFT); break;
        case CtrlPress: Key(static_cast<UINT>(s.arg), VK_CONTROL); break;
        // Both points are fixed before the press, so scrolling during the drag cannot shift the
        // target. The Pump after the move makes the list handle it while the button is still down.
        case Drag: {
          POINT a = ItemPoint(list, s.arg), b = ItemPoint(list, s.arg + 2);
          vcltest::MouseMove(a.x, a.y);
          vcltest::LeftDown();
          Pump();
          vcltest::MouseMove(b.x, b.y);
          Pump();
          vcltest::LeftUp();
          Pump();
          break;
        }
      }
    }
    EXPECT_EQ(SelectedOf(list), c.selected);
    EXPECT_EQ(list->ItemIndex(), c.itemIndex);
    EXPECT_EQ(list->SelCount(), static_cast<int>(c.selected.size()));
    EXPECT_GT(clicks, 0) << "every case changes the selection at least once";
    EXPECT_EQ(GetCapture(), nullptr) << "the press ends with the release";
    delete list;
    // Without the reset the clicks of an earlier case would satisfy the check above.
    clicks = 0;
  }
}

TEST_F(ListBoxTest, ClickAndDoubleClickNotifyOnlyOnChange) {
  TListBox* list = AddList(5);
  ClickItem(list, 2);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(list->ItemIndex(), 2);
  EXPECT_EQ(doubleClicks, 0);
  // The second click on the same item changes nothing but is a double click.
  ClickItem(list, 2);
  // The clock is not advanced between the two clicks, so the second falls within the double-click
  // time; OnClick stays at 1 because the index was 2 already.
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(doubleClicks, 1);
  Key(VK_UP);
  EXPECT_EQ(clicks, 2);
  EXPECT_TRUE(list->Focused());
}

TEST_F(ListBoxTest, TypeAheadSearchesWithinTheDelayAndCyclesOnARepeatedKey) {
  auto* list = AddList(0);
  for (const char16_t* s : {u"Apple", u"Banana", u"Blueberry", u"Bread", u"Cherry"}) list->Items()->Add(s);
  list->SetFocus();
  Pump();
  struct Step {
    char16_t ch;
    int advanceMs;  // before the key
    int expected;
  };
  // The steps build on one another, both in the selection and in the text typed so far. From
  // Cherry at 4 the first b wraps to 1, the repeats walk to 2 and 3, and the next one returns to 1
  // since Cherry does not match.
  const Step steps[] = {
      {u'b', 0, 1},     {u'l', 100, 2},   // "bl" within the delay: Blueberry
      {u'c', 2000, 4},  // after the delay a new search: Cherry
      {u'b', 2000, 1},  {u'b', 100, 2},   {u'b', 100, 3},  // the same key again walks on
      {u'b', 100, 1},   // and round
      {u'x', 2000, 1},  // nothing starts with it: the selection stays
      {u'A', 2000, 0},  // case ignored
  };
  for (const Step& s : steps) {
    clock.Advance(s.advanceMs);
    // Letter keys have the code of the capital, so 'b' (98) becomes 66 and 'A' passes unchanged.
    // The character itself travels as the text, in its own case.
    UINT vk = static_cast<UINT>(s.ch >= u'a' ? s.ch - 32 : s.ch);
    Key(vk, 0, UnicodeString(1, s.ch));
    EXPECT_EQ(list->ItemIndex(), s.expected) << char(s.ch);
  }
}

TEST_F(ListBoxTest, OwnerDrawnItemsAreMeasuredAndDrawnByTheControl) {
  auto* list = new TListBox(form);
  list->SetParent(form);
  list->SetBounds(10, 10, 150, 200);
  list->SetStyle(lbOwnerDrawVariable);
  // Gives rows of 10, 15, 20 and 25 pixels with tops at 0, 10, 25 and 45. The 70 in all fit the
  // height of 200, so one repaint draws every row.
  list->OnMeasureItem = [](TWinControl*, int index, int& height) { height = 10 + 5 * index; };
  std::vector<std::pair<int, TOwnerDrawState>> drawn;
  list->OnDrawItem = [&](TWinControl* c, int index, TRect rect, TOwnerDrawState state) {
    drawn.emplace_back(index, state);
    TCanvas* canvas = static_cast<TListBox*>(c)->Canvas();
    canvas->Brush()->SetColor(state.Contains(odSelected) ? clRed : clLime);
    canvas->FillRect(rect);
  };
  for (int i = 0; i < 4; ++i) list->Items()->Add(u"x");
  form->Show();
  Pump();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(list->ItemRect(i).Height(), 10 + 5 * i) << i;
  EXPECT_EQ(list->ItemRect(2).Top, 10 + 15);
  ClickItem(list, 2);
  // Drops what showing and clicking have drawn, so that the next repaint alone yields the four
  // entries. They are then read by position, which relies on the rows being drawn from the top
  // down.
  drawn.clear();
  list->Repaint();
  Pump();
  ASSERT_EQ(drawn.size(), 4u);
  EXPECT_TRUE(drawn[2].second.Contains(odSelected));
  EXPECT_TRUE(drawn[2].second.Contains(odFocused));
  EXPECT_FALSE(drawn[1].second.Contains(odSelected));
  // The pixels are the handler's: red on the selected item, green elsewhere.
  TRect r2 = list->ItemRect(2), r0 = list->ItemRect(0);
  POINT p2{r2.Left + 40, r2.Top + r2.Height() / 2}, p0{r0.Left + 40, r0.Top + 3};
  MapWindowPoints(list->Handle(), form->Handle(), &p2, 1);
  MapWindowPoints(list->Handle(), form->Handle(), &p0, 1);
  // Pixel reports red in the high byte, as RRGGBB, whereas a TColor such as clRed holds red in the
  // low one.
  EXPECT_EQ(vcltest::Pixel(form->Handle(), p2.x, p2.y), 0xFF0000u);
  EXPECT_EQ(vcltest::Pixel(form->Handle(), p0.x, p0.y), 0x00FF00u);

  // Fixed owner drawing: every row is ItemHeight high.
  auto* fixed = new TListBox(form);
  fixed->SetParent(form);
  fixed->SetBounds(200, 10, 150, 100);
  fixed->SetStyle(lbOwnerDrawFixed);
  fixed->SetItemHeight(24);
  fixed->Items()->Add(u"a");
  fixed->Items()->Add(u"b");
  Pump();
  EXPECT_EQ(fixed->ItemRect(1).Top, 24);
  EXPECT_EQ(fixed->ItemRect(1).Height(), 24);
}

TEST_F(ListBoxTest, ScrollInformationFollowsTheTopItem) {
  TListBox* list = AddList(30, 100);
  HWND h = list->Handle();
  // Whole rows only. A client height of 96 with rows of 13 would give 7, and End would then bring
  // the top to 30 - 7 = 23.
  const int rows = list->ClientHeight() / list->ItemHeight();
  ASSERT_GT(rows, 2);
  auto info = [h]() {
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    EXPECT_TRUE(GetScrollInfo(h, SB_VERT, &si));
    return si;
  };
  SCROLLINFO si = info();
  EXPECT_EQ(si.nMin, 0);
  // The range ends at the last index, not at the count, and the page is in rows; the largest
  // position is therefore 29 - rows + 1.
  EXPECT_EQ(si.nMax, 29);
  EXPECT_EQ(static_cast<int>(si.nPage), rows);
  EXPECT_EQ(si.nPos, 0);
  EXPECT_NE(GetWindowLong(h, GWL_STYLE) & WS_VSCROLL, 0u);

  list->SetFocus();
  Key(VK_END);
  EXPECT_EQ(list->TopIndex(), 30 - rows);
  EXPECT_EQ(info().nPos, 30 - rows);
  SendMessage(h, WM_VSCROLL, SB_LINEUP, 0);
  EXPECT_EQ(list->TopIndex(), 29 - rows);
  EXPECT_EQ(info().nPos, 29 - rows);
  SendMessage(h, WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(info().nPos, 0);
  // The wheel moves three rows a notch.
  POINT p = ItemPoint(list, 1);
  vcltest::MouseMove(p.x, p.y);
  Pump();
  SendMessage(h, WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), PointToLParam(p));
  EXPECT_EQ(list->TopIndex(), 3);
  // Items below the page: clicking the last visible row and going down scrolls by one.
  ClickItem(list, 3 + rows - 1);
  // With 7 rows and the top at 3 the click lands on 9, the last row in view; Down selects 10 and
  // the top moves to 4.
  Key(VK_DOWN);
  EXPECT_EQ(list->TopIndex(), 4);

  // A list whose items fit has no bar.
  list->Items()->Clear();
  list->Items()->Add(u"only");
  Pump();
  EXPECT_EQ(GetWindowLong(h, GWL_STYLE) & WS_VSCROLL, 0u);
}

TEST_F(ListBoxTest, ASingleBorderIsSunkOrFlatByCtl3D) {
  struct {
    TBorderStyle border;
    bool ctl3D;
    bool clientEdge, flatLine;
  } cases[] = {
      {bsSingle, true, true, false},
      {bsSingle, false, false, true},
      {bsNone, true, false, false},
      {bsNone, false, false, false},
  };
  TListBox* list = AddList(3);
  // One list runs through all the cases, so each later one also tests the change from the one
  // before.
  for (const auto& c : cases) {
    list->SetBorderStyle(c.border);
    list->SetCtl3D(c.ctl3D);
    // A new border may cost the control its window, so one is made sure of and the handle is read
    // afresh before the styles are.
    list->HandleNeeded();
    const LONG style = GetWindowLong(list->Handle(), GWL_STYLE), ex = GetWindowLong(list->Handle(), GWL_EXSTYLE);
    EXPECT_EQ((ex & WS_EX_CLIENTEDGE) != 0, c.clientEdge) << c.border << c.ctl3D;
    EXPECT_EQ((style & WS_BORDER) != 0, c.flatLine) << c.border << c.ctl3D;
  }
}

TEST_F(ListBoxTest, ItemsWaitForTheWindowAndSurviveItsRecreation) {
  auto* list = new TListBox(form);
  // Without a parent there can be no window, so items and index have to be kept by the control
  // until SetParent and Show bring one.
  list->Items()->Add(u"b");
  list->Items()->Add(u"a");
  list->Items()->AddObject(u"c", reinterpret_cast<TObject*>(form));
  list->SetItemIndex(1);
  EXPECT_FALSE(list->HandleAllocated());
  EXPECT_EQ(list->Items()->Count(), 3);
  list->SetParent(form);
  list->SetBounds(10, 10, 100, 100);
  form->Show();
  Pump();
  ASSERT_TRUE(list->HandleAllocated());
  EXPECT_EQ(list->Items()->Count(), 3);
  EXPECT_EQ(list->ItemIndex(), 1);
  EXPECT_EQ(list->Items()->Objects(2), form);
  // Sorting recreates the window: the items come back in order.
  list->SetSorted(true);
  Pump();
  EXPECT_EQ(list->Items()->Strings(0), u"a");
  // The order b, a, c becomes a, b, c. Item c is last in both, so its object must still be at 2.
  EXPECT_EQ(list->Items()->Strings(2), u"c");
  EXPECT_EQ(list->Items()->Objects(2), form);
  EXPECT_THROW(list->Items()->Objects(7), EStringListError);
}

}  // namespace
