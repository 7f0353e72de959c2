// The header window of a report: divider dragging with its notifications
// and width limits, divider double clicks, item clicks, hit tests, and the
// columns' automatic widths.
#include <gtest/gtest.h>

#include <vector>

#include "platform/vcl/ComCtrlsListView.h"
#include "platform/vcl/ListViewTestSupport.h"

namespace {

using lvtest::ListViewTest;

// Adds the steps for working a report's header with the mouse. The helpers ask the view for its
// header window, turn a point in that window's client area into screen coordinates, inject the
// input there and pump the messages it causes. Each ends by moving the fake clock on, so that
// presses of two calls don't pair up as a double click.
class HeaderTest : public ListViewTest {
protected:
  HWND Header(TListView* view) { return reinterpret_cast<HWND>(SendMessage(view->Handle(), LVM_GETHEADER, 0, 0)); }
  // Drags the divider at the right edge of column from its place by dx.
  void DragDivider(TListView* view, int column, int dx) {
    RECT r{};
    SendMessage(Header(view), HDM_GETITEMRECT, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&r));
    // The last pixel inside the column counts as its divider: for a column from 0 to 100 the press
    // lands at x 99.
    POINT p{r.right - 1, (r.top + r.bottom) / 2};
    ClientToScreen(Header(view), &p);
    vcltest::MouseMove(p.x, p.y);
    vcltest::LeftDown();
    Pump();
    // The way is split into two moves, so that the drag passes through a width in between before
    // it reaches the final one.
    vcltest::MouseMove(p.x + dx / 2, p.y);
    Pump();
    vcltest::MouseMove(p.x + dx, p.y);
    Pump();
    vcltest::LeftUp();
    Pump();
    clock.Advance(1000);
  }
  // x is in the header's client coordinates. With twice set, the second click follows before the
  // clock moves, which makes the pair a double click.
  void ClickHeader(TListView* view, int x, bool twice = false) {
    POINT p{x, 5};
    ClientToScreen(Header(view), &p);
    vcltest::Click(p.x, p.y);
    if (twice) vcltest::Click(p.x, p.y);
    Pump();
    clock.Advance(1000);
  }
};

TEST_F(HeaderTest, DividerDragResizesWithinTheColumnLimits) {
  struct Case {
    int minWidth, maxWidth;
    int dx;
    int expected;
  };
  // Columns start 100 wide, and a limit of 0 means no limit. 100 + 40 gives 140 and 100 - 150
  // stops at 0; 100 - 70 = 30 is raised to 60, and 100 + 50 = 150 is cut to 120.
  const Case cases[] = {
      {0, 0, 40, 140},    // free
      {0, 0, -150, 0},    // never below nothing
      {60, 0, -70, 60},   // the least width
      {0, 120, 50, 120},  // the most width
  };
  for (const Case& c : cases) {
    // Each case needs a fresh view, since the expected widths count from the 100 that AddView
    // sets.
    TListView* view = AddView(vsReport, 3);
    std::vector<UINT> codes;
    view->Columns()->Items(0)->SetMinWidth(c.minWidth);
    view->Columns()->Items(0)->SetMaxWidth(c.maxWidth);
    DragDivider(view, 0, c.dx);
    EXPECT_EQ(view->Columns()->Items(0)->Width(), c.expected) << c.dx;
    EXPECT_EQ(SendMessage(view->Handle(), LVM_GETCOLUMNWIDTH, 0, 0), c.expected);
    const RECT sub = [&] {
      // On input the rectangle carries the question: left holds the part wanted and top the
      // sub-item's index. The message overwrites both with the answer.
      RECT r{LVIR_LABEL, 1, 0, 0};
      SendMessage(view->Handle(), LVM_GETSUBITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
      return r;
    }();
    EXPECT_EQ(sub.left, c.expected) << "the next column follows";
    // The next case's view stands at the same place on the form, so this one has to go before it.
    delete view;
  }
}

// The header's notifications reach the view's parent in order; a refused
// begin leaves the width.
TEST_F(HeaderTest, TrackingNotificationsAndRefusal) {
  TListView* view = AddView(vsReport, 2);
  std::vector<UINT> codes;
  bool refuse = false;
  HWND header = Header(view);
  // The form sees the header's notifications through the view.
  TWndMethod saved = form->WindowProc;
  form->WindowProc = [&](TMessage& m) {
    if (m.Msg == WM_NOTIFY) {
      auto* hdr = reinterpret_cast<NMHDR*>(m.LParam);
      // Custom draw codes come with painting rather than with the drag, so they would break the
      // checks on the first and last code.
      if (hdr->hwndFrom == header && hdr->code != static_cast<UINT>(NM_CUSTOMDRAW)) {
        codes.push_back(hdr->code);
        if (refuse && hdr->code == HDN_BEGINTRACK) {
          // A result of 1 refuses the tracking. The return skips the form's own procedure, which
          // could set another result.
          m.Result = 1;
          return;
        }
      }
    }
    saved(m);
  };
  DragDivider(view, 1, 30);
  ASSERT_GE(codes.size(), 4u);
  EXPECT_EQ(codes.front(), HDN_BEGINTRACK);
  EXPECT_EQ(codes.back(), HDN_ENDTRACK);
  // Only the first and last codes have fixed places; the tracking and change codes may stand
  // anywhere between them.
  EXPECT_NE(std::find(codes.begin(), codes.end(), HDN_TRACK), codes.end());
  EXPECT_NE(std::find(codes.begin(), codes.end(), HDN_ITEMCHANGED), codes.end());
  // The column starts 80 wide, and 80 + 30 = 110.
  EXPECT_EQ(view->Columns()->Items(1)->Width(), 110);
  codes.clear();
  refuse = true;
  DragDivider(view, 1, 30);
  // The button still goes down, moves and comes up, but after the refusal none of that may send
  // another code.
  EXPECT_EQ(codes, (std::vector<UINT>{HDN_BEGINTRACK}));
  EXPECT_EQ(view->Columns()->Items(1)->Width(), 110);
  // The handler refers to locals of this test, so it has to be taken off the form before they go
  // out of scope.
  form->WindowProc = saved;
}

TEST_F(HeaderTest, DividerDoubleClickSizesTheColumnToItsTexts) {
  TListView* view = AddView(vsReport, 2);
  // The long caption is in row 1, so sizing by the first row alone would fail the test.
  view->Items()->Item(1)->SetCaption(u"A much longer caption than the column holds");
  RECT r{};
  SendMessage(Header(view), HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
  ClickHeader(view, r.right - 1, true);
  const int width = view->Columns()->Items(0)->Width();
  EXPECT_GT(width, view->StringWidth(u"A much longer caption than the column holds"));
  // The upper bound leaves up to 60 pixels for margins, but rejects a column that merely became
  // very wide.
  EXPECT_LT(width, view->StringWidth(u"A much longer caption than the column holds") + 60);
}

TEST_F(HeaderTest, ColumnClickAndHitTest) {
  TListView* view = AddView(vsReport, 2);
  std::vector<int> clicked;
  view->OnColumnClick = [&](TObject*, TListColumn* column) { clicked.push_back(column->Index()); };
  // Column 0 covers x 0 to 100 and column 1 covers 100 to 180, so 30 and 140 fall well clear of
  // the dividers.
  ClickHeader(view, 30);
  ClickHeader(view, 140);
  EXPECT_EQ(clicked, (std::vector<int>{0, 1}));
  struct Case {
    int x;
    int item;
    UINT flags;
  };
  // The dividers end at 100 and 180, so 99 and 178 lie on them but still belong to the column on
  // their left. 250 is past both columns and gives -1.
  for (const Case c : {Case{30, 0, HHT_ONHEADER}, Case{99, 0, HHT_ONDIVIDER}, Case{140, 1, HHT_ONHEADER},
                       Case{178, 1, HHT_ONDIVIDER}, Case{250, -1, HHT_NOWHERE}}) {
    HDHITTESTINFO info;
    info.pt = POINT{c.x, 5};
    EXPECT_EQ(SendMessage(Header(view), HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)), c.item) << c.x;
    EXPECT_EQ(info.flags, c.flags) << c.x;
  }
  view->SetColumnClick(false);
  ClickHeader(view, 30);
  EXPECT_EQ(clicked.size(), 2u) << "no column clicks without buttons";
}

TEST_F(HeaderTest, AutomaticColumnWidths) {
  TListView* view = AddView(vsReport, 3);
  // Sub-item 0 is shown in column 1, because column 0 holds the item's caption.
  view->Items()->Item(2)->SubItems()->Put(0, u"a considerably wider sub-item text");
  TListColumn* column = view->Columns()->Items(1);
  // The constant goes in as a width but selects a mode: Width() then gives the measured pixels,
  // while WidthType() still gives the constant.
  column->SetWidth(ColumnTextWidth);
  const int textWidth = view->StringWidth(u"a considerably wider sub-item text");
  EXPECT_GE(column->Width(), textWidth);
  EXPECT_LT(column->Width(), textWidth + 30);
  EXPECT_EQ(column->WidthType(), ColumnTextWidth);
  // The last column with its caption fills the rest of the client.
  column->SetWidth(ColumnHeaderWidth);
  RECT client{};
  GetClientRect(view->Handle(), &client);
  // Column 0 takes 100 pixels, which leaves client.right - 100. The text with its margin of 12
  // wins if it is wider than that.
  EXPECT_EQ(column->Width(), std::max<int>(client.right - 100, textWidth + 12));
  view->Columns()->Items(0)->SetAutoSize(true);
  EXPECT_GE(view->Columns()->Items(0)->Width(), view->StringWidth(u"Item 0"));
}

}  // namespace

namespace {

// Header drag and drop (FullDrag): a column dragged past its neighbour's
// middle moves there; the rows follow the new order, and so does the column
// collection by the time OnColumnDragged runs.
TEST_F(HeaderTest, DraggingAColumnReordersIt) {
  TListView* view = AddView(vsReport, 2);
  view->SetFullDrag(true);
  int dragged = 0;
  UnicodeString firstWhenDragged;
  view->OnColumnDragged = [&](TObject*) {
    ++dragged;
    // The caption is read inside the handler, since a check after the drag could not tell whether
    // the collection was already in its new order at that moment.
    firstWhenDragged = view->Columns()->Items(0)->Caption();
  };
  // The press is in the first column, at 40. The moves take the pointer to 100 and then 160, past
  // the second column's middle at 140.
  POINT p{40, 5};
  ClientToScreen(Header(view), &p);
  vcltest::MouseMove(p.x, p.y);
  vcltest::LeftDown();
  Pump();
  vcltest::MouseMove(p.x + 60, p.y);
  Pump();
  vcltest::MouseMove(p.x + 120, p.y);
  Pump();
  vcltest::LeftUp();
  Pump();
  int order[2] = {};
  // The array lists column numbers from left to right, so {1, 0} puts the second column first.
  ASSERT_TRUE(SendMessage(view->Handle(), LVM_GETCOLUMNORDERARRAY, 2, reinterpret_cast<LPARAM>(order)));
  EXPECT_EQ(order[0], 1);
  EXPECT_EQ(order[1], 0);
  EXPECT_EQ(dragged, 1);
  EXPECT_EQ(firstWhenDragged, u"Size");
  EXPECT_EQ(view->Columns()->Items(1)->Caption(), u"Name");
  // The window keeps its column numbers although the collection was reordered: sub-item 1 is still
  // the size text, now at 0, and the item's own label begins at 80, after the size column's width.
  RECT sub{LVIR_LABEL, 1, 0, 0};
  SendMessage(view->Handle(), LVM_GETSUBITEMRECT, 0, reinterpret_cast<LPARAM>(&sub));
  EXPECT_EQ(sub.left, 0) << "the size column comes first";
  EXPECT_EQ(ItemRect(view, 0, LVIR_LABEL).left, 80);
}

}  // namespace
