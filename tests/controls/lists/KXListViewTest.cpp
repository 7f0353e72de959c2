// The skinned list view on the headless display with the default skin:
// header clicks and sort marks, resizing and its limits, the header's height
// and looks, the progress column, moving items, streamed items, owner data,
// check boxes, custom editors, the drag cursors with auto-scrolling, the
// blinking insert mark, header drags and the link to a list action.
#include <gtest/gtest.h>

#include "controls/ControlsTestSupport.h"
#include "controls/lists/KXComCtrls.h"
#include "platform/user/CommCtrlHeader.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/ImgList.h"

namespace {

using controlstest::Near;

// Reaches the protected drag hooks.
class TTestListView : public TKXListView {
public:
  using TKXListView::TKXListView;
  using TKXListView::DoStartDrag;
  using TKXListView::DragOver;
  using TKXListView::GetDragImages;
};

// Puts a report view of 400 x 300 at the origin of a form at (100, 100). The view is owned by the
// form, so tests create neither and free neither. Mouse input takes screen coordinates, which is
// why tests add kLeft and kTop to positions in the form.
class KXListViewTest : public controlstest::ControlsTest {
protected:
  static constexpr int kLeft = 100, kTop = 100;

  void SetUp() override {
    // The base set-up has to run first, because MakeForm and the fake clock come from it.
    ControlsTest::SetUp();
    form = MakeForm(kLeft, kTop, 400, 300);
    view = new TTestListView(form);
    view->SetParent(form);
    view->SetBounds(0, 0, 400, 300);
    view->SetViewStyle(vsReport);
    // Three columns of 100 pixels put the cell edges at 100, 200 and 300; the progress, resize and
    // column line tests count on these numbers.
    for (const char16_t* caption : {u"Name", u"Length", u"Rendered"}) {
      TKXListColumn* c = view->Columns()->Add();
      c->SetCaption(caption);
      c->SetWidth(100);
    }
    form->Show();
    Pump();
  }
  // Numbering restarts at 0 with each call, so a second call without a Clear repeats captions and
  // data. Row i gets the data 100 + i. Sub-item 0 shows in column 1 and sub-item 1 in column 2, as
  // column 0 holds the caption.
  void AddRows(int n) {
    for (int i = 0; i < n; ++i) {
      TKXListItem* item = view->Items()->Add();
      item->SetCaption(u"Slide " + IntToStr(i));
      item->SubItems()->Add(u"4 s");
      item->SubItems()->Add(u"45%");
      item->SetData(reinterpret_cast<Pointer>(static_cast<intptr_t>(100 + i)));
    }
    Pump();
  }
  HWND Header() {
    return reinterpret_cast<HWND>(SendMessage(view->WindowHandle(), LVM_GETHEADER, 0, 0));
  }
  // A header item's rectangle in the form's coordinates.
  TRect HeaderCell(int index) {
    RECT r{};
    // The message takes the header item's index, not its place on screen. After a header drag,
    // item 1 can therefore lie left of item 0.
    SendMessage(Header(), HDM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    POINT tl{r.left, r.top}, br{r.right, r.bottom};
    MapWindowPoints(Header(), form->WindowHandle(), &tl, 1);
    MapWindowPoints(Header(), form->WindowHandle(), &br, 1);
    return TRect(tl.x, tl.y, br.x, br.y);
  }
  // An item's rectangle (LVIR_*) in the view's client coordinates.
  TRect ItemRect(int index, int code = LVIR_BOUNDS) {
    RECT r{};
    // LVM_GETITEMRECT reads the wanted part from the left field and then overwrites the whole
    // rectangle with its answer.
    r.left = code;
    SendMessage(view->WindowHandle(), LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    return TRect(r.left, r.top, r.right, r.bottom);
  }
  TPoint ToScreen(const TPoint& client) { return view->ClientToScreen(client); }
  // A click of its own (not the second of a double click).
  void ClickAt(const TPoint& screen) {
    clock.Advance(1000);
    vcltest::Click(screen.X, screen.Y);
    Pump();
  }
  // Reads through the collection, not the control, so the same comparison of order works with and
  // without owner data.
  std::vector<UnicodeString> Captions() {
    std::vector<UnicodeString> out;
    for (int i = 0; i < view->Items()->Count(); ++i) out.push_back(view->Items()->Item(i)->Caption());
    return out;
  }
  DWORD FormPixel(int x, int y) { return vcltest::Pixel(form->WindowHandle(), x, y); }
  // The box of the cyan insert mark's pixels over the view's client area
  // (form coordinates); empty when it does not show.
  TRect CyanBox() {
    const TPoint origin = view->ClientToParent(TPoint(0, 0), form);
    const TRect area(origin.X, origin.Y, origin.X + view->ClientWidth(), origin.Y + view->ClientHeight());
    // Pixels arrive as 0xRRGGBB and must match exactly; a blended edge pixel would not count
    // towards the box.
    return vcltest::PixelBox(form->WindowHandle(), area, [](DWORD rgb) { return rgb == 0x00FFFF; });
  }
  std::vector<UnicodeString> ColumnCaptions() {
    std::vector<UnicodeString> out;
    for (int i = 0; i < view->Columns()->Count(); ++i) out.push_back(view->Column(i)->Caption());
    return out;
  }

  TForm* form = nullptr;
  TTestListView* view = nullptr;
};

// ---- The header --------------------------------------------------------------------------------------------
TEST_F(KXListViewTest, HeaderClicksCycleTheMarkAndClearTheOthersEvenWithMarksHidden) {
  // The marks are checked without ShowSortMark being set, so the state has to change whether or
  // not an arrow is drawn.
  std::vector<TObject*> changed;
  view->OnSortMarkChange = [&](TObject* sender) { changed.push_back(sender); };
  using S = TKXColumnSortStyle;
  auto click = [&](int column) {
    const TRect c = HeaderCell(column);
    ClickAt(form->ClientToScreen(TPoint((c.Left + c.Right) / 2, (c.Top + c.Bottom) / 2)));
  };
  // The steps build on one another. Column 0 goes ascending, descending and ascending again; the
  // click on column 2 then starts at ascending and clears column 0, and a second click there turns
  // it descending.
  struct Step {
    int column;
    S marks[3];
  } steps[] = {
      {0, {S::smsAsc, S::smsNone, S::smsNone}},  {0, {S::smsDesc, S::smsNone, S::smsNone}},
      {0, {S::smsAsc, S::smsNone, S::smsNone}},  {2, {S::smsNone, S::smsNone, S::smsAsc}},
      {2, {S::smsNone, S::smsNone, S::smsDesc}},
  };
  for (const auto& step : steps) {
    click(step.column);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(step.marks[i], view->Column(i)->SortMark()) << step.column << " " << i;
  }
  ASSERT_FALSE(changed.empty());
  EXPECT_EQ(view->Column(2), changed.back());  // the column is the sender
}

TEST_F(KXListViewTest, HeaderHeightFromThePropertyOrTheSkin) {
  // With owner drawing, a height of 18 is used as it stands and -1 takes the skin's 24. Without
  // owner drawing, 30 still applies.
  struct Case {
    int height;
    bool ownerDraw;
    int want;  // -2: the control's own
  } cases[] = {{18, true, 18}, {-1, true, 24}, {30, false, 30}};
  for (const auto& c : cases) {
    view->SetOwnerDrawHeader(c.ownerDraw);
    view->SetHeaderHeight(c.height);
    Pump();
    RECT r{};
    GetWindowRect(Header(), &r);
    // The window rectangle is in screen coordinates, so only the difference of its edges says
    // anything here.
    EXPECT_EQ(c.want, r.bottom - r.top) << c.height;
    // The items start below it.
    AddRows(1);
    EXPECT_GE(ItemRect(0).Top, c.want);
    // Leaves the view empty again, so that the next case also measures row 0 of a single row.
    view->Items()->Clear();
  }
}

TEST_F(KXListViewTest, HeaderLooksNormalHotAndPressedFromTheSkin) {
  const TRect first = HeaderCell(0), second = HeaderCell(1);
  // Three pixels below the top and 50 into a cell 100 wide, the probe reads the cell's face away
  // from its dividers. All three states are read at this height.
  const int probeY = first.Top + 3;
  EXPECT_TRUE(Near(FormPixel(first.Left + 50, probeY), 0xF4F6F9)) << std::hex << FormPixel(first.Left + 50, probeY);
  vcltest::MouseMove(kLeft + second.Left + 50, kTop + second.Top + 5);
  Pump();
  EXPECT_EQ(1, view->HotColumn());
  EXPECT_TRUE(Near(FormPixel(second.Left + 50, probeY), 0xE9F1FC)) << std::hex << FormPixel(second.Left + 50, probeY);
  // Presses where the mouse already rests, so column 1 goes from hot to pressed; the colour has to
  // change although the pointer has not moved.
  vcltest::LeftDown();
  Pump();
  EXPECT_EQ(1, view->PressedColumn());
  EXPECT_TRUE(Near(FormPixel(second.Left + 50, probeY), 0xD6E4F7)) << std::hex << FormPixel(second.Left + 50, probeY);
  vcltest::LeftUp();
  Pump();
  EXPECT_EQ(-1, view->PressedColumn());
  // The sort arrow shows only with ShowSortMark.
  view->Column(0)->SetSortMark(TKXColumnSortStyle::smsAsc);
  Pump();
  auto grey = [&] {
    return controlstest::InkBox(form->WindowHandle(), first, 0x90).IsEmpty() ? 0 : 1;
  };
  // The mark was set on column 0 before this reading, so the only change between the two readings
  // is ShowSortMark. The exact grey is absent at first and present afterwards.
  const TRect beforeBox = vcltest::PixelBox(form->WindowHandle(), first, [](DWORD c) { return c == 0x808080; });
  EXPECT_TRUE(beforeBox.IsEmpty());
  view->SetShowSortMark(true);
  Pump();
  const TRect arrow = vcltest::PixelBox(form->WindowHandle(), first, [](DWORD c) { return c == 0x808080; });
  EXPECT_FALSE(arrow.IsEmpty());
  (void)grey;
}

TEST_F(KXListViewTest, ColumnResizeFollowsAllowColumnResizeAndTheLimits) {
  TKXListColumn* column = view->Column(0);
  // Only the upper limit is set, for the third case below; the first two stay under it.
  column->SetMaxWidth(140);
  const TRect cell = HeaderCell(0);
  // Aims at the last pixel of column 0, where the header lets its divider be grabbed. The position
  // is measured once, at a width of 100.
  const int dividerX = kLeft + cell.Right - 1, y = kTop + cell.Top + 5;
  auto drag = [&](int dx) {
    // Moves the clock on so that the press does not pair with the last case's press into a double
    // click on the divider.
    clock.Advance(1000);
    // The messages are pumped after each step, so the header sees the pointer on the divider
    // before the press and sees the move while it is tracking.
    vcltest::MouseMove(dividerX, y);
    Pump();
    vcltest::LeftDown();
    Pump();
    vcltest::MouseMove(dividerX + dx, y);
    Pump();
    vcltest::LeftUp();
    Pump();
  };
  // From a width of 100: a drag of 30 is refused and leaves 100, a drag of 20 gives 120, and a
  // drag of 200 would give 300 but stops at the limit of 140.
  struct Case {
    bool allow;
    int dx;
    int want;
  } cases[] = {{false, 30, 100}, {true, 20, 120}, {true, 200, 140}};
  for (const auto& c : cases) {
    // dividerX fits a width of 100 only. Without this reset the third drag would start from 120
    // and miss the divider.
    column->SetWidth(100);
    view->SetAllowColumnResize(c.allow);
    Pump();
    drag(c.dx);
    EXPECT_EQ(c.want, column->Width()) << c.allow << " " << c.dx;
  }
  // Not allowed: no resize cursor on the divider, double clicks do nothing.
  view->SetAllowColumnResize(false);
  column->SetWidth(60);
  // The cell is measured anew, since the column is now 60 wide and the divider has moved.
  vcltest::MouseMove(kLeft + HeaderCell(0).Right - 1, y);
  Pump();
  // A result of 1 means that the message was handled, so the search for a cursor ends here.
  EXPECT_EQ(1, SendMessage(Header(), WM_SETCURSOR, reinterpret_cast<WPARAM>(Header()), HTCLIENT));
  // The notifications are built by hand and sent to the view, which receives them as the header's
  // parent. This tests the view's answer without depending on how the header detects a double
  // click.
  NMHEADERW nm{};
  nm.hdr.hwndFrom = Header();
  nm.hdr.code = HDN_DIVIDERDBLCLICKW;
  nm.iItem = 0;
  SendMessage(view->WindowHandle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm));
  EXPECT_EQ(60, column->Width());
  nm.hdr.code = HDN_BEGINTRACKW;
  // A nonzero answer to HDN_BEGINTRACK tells the header not to start tracking.
  EXPECT_EQ(1, SendMessage(view->WindowHandle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm)));
}

// The limits act when a width is set: 10 rises to 40, 200 drops to 90, and 60 lies within them and
// is kept.
TEST_F(KXListViewTest, WidthLimitsClampSetWidth) {
  TKXListColumn* column = view->Column(1);
  column->SetMinWidth(40);
  column->SetMaxWidth(90);
  struct Case {
    int set, want;
  } cases[] = {{10, 40}, {200, 90}, {60, 60}};
  for (const auto& c : cases) {
    column->SetWidth(c.set);
    EXPECT_EQ(c.want, column->Width()) << c.set;
  }
}

// ---- The progress column ---------------------------------------------------------------------------------------
TEST_F(KXListViewTest, ProgressColumnDrawsNumbersAsBarsAndTextAsText) {
  view->SetProgressColumn(0);
  // Column 0 shows the captions and is not accepted as the progress column, so the property still
  // reads -1.
  EXPECT_EQ(-1, view->ProgressColumn());
  AddRows(2);
  // Sub-item 1 is what column 2 shows. Row 0 keeps its "45%", so the two rows differ only in
  // whether their text is a number.
  view->Items()->Item(1)->SubItems()->Put(1, u"pending");
  view->SetProgressSkin(u"ProgressBar");
  view->SetProgressColumn(2);
  Pump();
  // The filled bar of the skin (accent blue) shows in row 0's cell, not in row 1's.
  auto blue = [](DWORD c) { return ((c >> 16) & 255) < 0x70 && (c & 255) > 0xA0; };
  const TPoint origin = view->ClientToParent(TPoint(0, 0), form);
  const TRect row0 = ItemRect(0), row1 = ItemRect(1);
  // Column 2 runs from 200 to 300 in the view's client area; the origin turns that into form
  // coordinates for reading pixels.
  const TRect cell0(origin.X + 200, origin.Y + row0.Top, origin.X + 300, origin.Y + row0.Bottom);
  const TRect cell1(origin.X + 200, origin.Y + row1.Top, origin.X + 300, origin.Y + row1.Bottom);
  const TRect bar = vcltest::PixelBox(form->WindowHandle(), cell0, blue);
  ASSERT_FALSE(bar.IsEmpty());
  // The column is 100 pixels wide, so the bar's right edge in pixels is also its percentage. The 8
  // to either side leaves room for the cell's margins.
  EXPECT_NEAR(45, (bar.Right - cell0.Left) * 100 / 100, 8);  // filled to about 45 %
  EXPECT_TRUE(vcltest::PixelBox(form->WindowHandle(), cell1, blue).IsEmpty());
  EXPECT_FALSE(controlstest::InkBox(form->WindowHandle(), cell1).IsEmpty());  // "pending" as text
}

// ---- Moving items ------------------------------------------------------------------------------------------------
TEST_F(KXListViewTest, MoveAndMoveSelectedKeepTheOrderTheyPromise) {
  // The numbers in selected and want are the rows' original indices. Move's target is the final
  // index: moving 1 to 3 gives 0, 2, 3, 1, 4. MoveSelected's target is the item to insert before:
  // rows 0 and 1 moved to 4 land ahead of row 4, giving 2, 3, 0, 1, 4. A target of -1, or for
  // MoveSelected one past the end such as 9, means the end.
  struct Case {
    const char* name;
    std::vector<int> selected;
    int from, to;  // from -1: MoveSelected(to)
    std::vector<int> want;
  } cases[] = {
      {"move down", {}, 1, 3, {0, 2, 3, 1, 4}},
      {"move up", {}, 4, 0, {4, 0, 1, 2, 3}},
      {"move to the end", {}, 0, -1, {1, 2, 3, 4, 0}},
      {"selected to the end", {0, 2}, -1, -1, {1, 3, 4, 0, 2}},
      {"selected beyond the end", {1}, -1, 9, {0, 2, 3, 4, 1}},
      {"selected before a later item", {0, 1}, -1, 4, {2, 3, 0, 1, 4}},
      {"selected to the front", {3, 4}, -1, 0, {3, 4, 0, 1, 2}},
  };
  // The whole table runs twice, as the order and the selection have to come out the same with rows
  // held by the control and with owner data.
  for (bool ownerData : {false, true}) {
    view->SetOwnerData(ownerData);
    view->SetMultiSelect(true);
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << (ownerData ? " (owner data)" : ""));
      // Refilling restores captions equal to the original indices, which the expected order is
      // written in.
      view->Items()->Clear();
      AddRows(5);
      view->ClearSelection();
      for (int i : c.selected) view->Items()->Item(i)->SetSelected(true);
      if (c.from >= 0)
        view->Items()->Move(c.from, c.to);
      else
        view->Items()->MoveSelected(c.to);
      std::vector<UnicodeString> want;
      for (int i : c.want) want.push_back(u"Slide " + IntToStr(i));
      EXPECT_EQ(want, Captions());
      for (int i = 0; i < 5; ++i) {
        // Looks up which original row now stands at place i. The selection has to travel with its
        // rows and not stay at the old indices.
        const int original = c.want[static_cast<size_t>(i)];
        const bool wasSelected = std::find(c.selected.begin(), c.selected.end(), original) != c.selected.end();
        if (!c.selected.empty()) {
          EXPECT_EQ(wasSelected, view->Items()->Item(i)->Selected()) << i;
        }
      }
      // Compares the collection with the control's own count, so a row lost or doubled on one side
      // alone shows up.
      EXPECT_EQ(view->Items()->Count(), static_cast<int>(SendMessage(view->WindowHandle(), LVM_GETITEMCOUNT, 0, 0)));
    }
  }
}

TEST_F(KXListViewTest, IndexOfDataFindsTheFirstItem) {
  AddRows(3);
  // AddRows gave the rows the data 100, 101 and 102, so 102 is found at index 2. Nothing carries
  // 7, and a search without a match gives -1.
  EXPECT_EQ(2, view->Items()->IndexOfData(reinterpret_cast<Pointer>(102)));
  EXPECT_EQ(-1, view->Items()->IndexOfData(reinterpret_cast<Pointer>(7)));
}

// ---- Streamed items ------------------------------------------------------------------------------------------------
TEST_F(KXListViewTest, ItemDataRoundTripKeepsEveryStreamedField) {
  AddRows(3);
  // Check boxes are switched on before an item is checked, so that the check has a box to belong
  // to.
  view->SetCheckboxes(true);
  TKXListItem* item = view->Items()->Item(1);
  // The values are set on the middle row only and differ from one another, so a field that is
  // dropped, swapped or read into a neighbouring row shows up.
  item->SetTag(-5);
  item->SetChecked(true);
  item->SetImageIndex(2);
  item->SetSubItemImages(0, 4);
  item->SetCheckBoxVisible(false);
  TMemoryStream stream;
  view->Items()->WriteItemData(stream);
  // Writing leaves the position at the end of the stream; without the rewind the read would find
  // nothing.
  stream.SetPosition(0);
  view->Items()->Clear();
  ASSERT_EQ(0, view->Items()->Count());
  view->Items()->ReadItemData(stream);
  ASSERT_EQ(3, view->Items()->Count());
  TKXListItem* back = view->Items()->Item(1);
  EXPECT_EQ(u"Slide 1", back->Caption());
  EXPECT_EQ(-5, back->Tag());
  EXPECT_TRUE(back->Checked());
  EXPECT_FALSE(view->Items()->Item(0)->Checked());
  EXPECT_EQ(2, back->ImageIndex());
  EXPECT_EQ(4, back->SubItemImages(0));
  EXPECT_FALSE(back->CheckBoxVisible());
  EXPECT_EQ(u"45%", back->SubItems()->Get(1));
  EXPECT_EQ(reinterpret_cast<Pointer>(101), back->Data());
  // A cut stream is refused and leaves the items alone.
  TMemoryStream cut;
  cut.WriteBuffer(stream.Memory(), static_cast<Integer>(stream.Size() - 3));
  cut.SetPosition(0);
  // The view still holds the three rows from the full read. A reader that emptied the collection
  // before finding the stream too short would fail the count that follows.
  EXPECT_THROW(view->Items()->ReadItemData(cut), EReadError);
  EXPECT_EQ(3, view->Items()->Count());
}

// ---- Owner data -------------------------------------------------------------------------------------------------------
TEST_F(KXListViewTest, OwnerDataItemsAddedHereAreCountedByTheControl) {
  view->SetOwnerData(true);
  Pump();
  // Asks the control itself, so the collection's count is held against a second source after each
  // change.
  auto controlCount = [&] { return static_cast<int>(SendMessage(view->WindowHandle(), LVM_GETITEMCOUNT, 0, 0)); };
  for (int i = 0; i < 4; ++i) {
    view->Items()->Add()->SetCaption(u"Clip " + IntToStr(i));
    EXPECT_EQ(i + 1, view->Items()->Count());
    EXPECT_EQ(view->Items()->Count(), controlCount());
  }
  // The captions were Clip 0 to Clip 3. Removing index 1 closes the gap, so Clip 2 moves to that
  // place.
  view->Items()->Delete(1);
  EXPECT_EQ(3, controlCount());
  EXPECT_EQ(u"Clip 2", view->Items()->Item(1)->Caption());
  // The control shows the collection's items.
  wchar_t text[32] = {};
  LVITEMW lv;
  lv.iSubItem = 0;
  lv.pszText = reinterpret_cast<LPWSTR>(text);
  lv.cchTextMax = 32;
  // In owner data mode the control stores no text of its own, so the answer has to come from the
  // collection through the view.
  SendMessage(view->WindowHandle(), LVM_GETITEMTEXTW, 1, reinterpret_cast<LPARAM>(&lv));
  EXPECT_EQ(u"Clip 2", UnicodeString(reinterpret_cast<char16_t*>(text)));
  view->Items()->Clear();
  EXPECT_EQ(0, controlCount());
  // Switching owner data off drops the collection's own list.
  view->Items()->Add();
  view->SetOwnerData(false);
  EXPECT_FALSE(view->Items()->HasOwnList());
  EXPECT_EQ(0, view->Items()->Count());
}

// ---- Check boxes ------------------------------------------------------------------------------------------------------
TEST_F(KXListViewTest, CheckBoxClicksToggleAndOwnerDataTellsOnCheckItem) {
  for (bool ownerData : {false, true}) {
    SCOPED_TRACE(ownerData);
    view->SetOwnerData(ownerData);
    view->SetCheckboxes(true);
    view->Items()->Clear();
    AddRows(2);
    std::vector<std::pair<TListItem*, bool>> told;
    view->OnCheckItem = [&](TObject*, TListItem* item, bool checked) { told.emplace_back(item, checked); };
    // The icon's rectangle gives the row's middle height and a limit for the search; the box
    // itself is found by hit testing, so the test needs no fixed offset for it.
    const TRect icon = ItemRect(1, LVIR_ICON);
    // The check box sits left of the icon in report style.
    LVHITTESTINFO hit;
    int x = 0;
    // Walks right one pixel at a time and stops at the first that the control reports as the state
    // icon. If none is found, hit keeps the last answer and the assertion after the loop fails.
    for (; x < icon.Left + 20; ++x) {
      hit.pt = POINT{x, (icon.Top + icon.Bottom) / 2};
      SendMessage(view->WindowHandle(), LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
      if (hit.flags & LVHT_ONITEMSTATEICON) break;
    }
    ASSERT_TRUE(hit.flags & LVHT_ONITEMSTATEICON);
    ClickAt(ToScreen(TPoint(x, (icon.Top + icon.Bottom) / 2)));
    EXPECT_TRUE(view->Items()->Item(1)->Checked());
    EXPECT_FALSE(view->Items()->Item(1)->Selected());  // the click went to the box, not the item
    // The same point again: ClickAt moves the clock on first, so this counts as a second single
    // click and clears the check.
    ClickAt(ToScreen(TPoint(x, (icon.Top + icon.Bottom) / 2)));
    EXPECT_FALSE(view->Items()->Item(1)->Checked());
    // One event for each click, with the new state: first true, then false.
    ASSERT_EQ(2u, told.size());
    EXPECT_TRUE(told[0].second);
    EXPECT_FALSE(told[1].second);
    // The handler refers to told, which ends with this pass of the loop. Left in place, it would
    // write to a destroyed vector when the next pass changes a check.
    view->OnCheckItem = nullptr;
  }
}

// ---- Custom editors ------------------------------------------------------------------------------------------------------
TEST_F(KXListViewTest, CustomEditorCommitsLongTextWholeAndEscapeCancels) {
  AddRows(2);
  TEdit* editor = nullptr;
  // The handler makes a new edit control for each edit and hands back its window. It is a child of
  // the view, so its position is relative to the view.
  view->OnGetEditControl = [&](TObject*) {
    editor = new TEdit(form);
    editor->SetParent(view);
    return editor->WindowHandle();
  };
  std::vector<UnicodeString> edited;
  view->OnEdited = [&](TObject*, TListItem*, UnicodeString& s) { edited.push_back(s); };
  // At 400 characters, a cut by a shorter fixed buffer on the way to the caption would show in the
  // comparison.
  const UnicodeString longText(400, u'w');
  struct Case {
    UINT key;
    UnicodeString want;
  } cases[] = {{VK_RETURN, longText}, {VK_ESCAPE, u"Slide 0"}};
  for (const auto& c : cases) {
    // The first case leaves the long text behind, so the caption is set back before Escape is
    // tried.
    view->Items()->Item(0)->SetCaption(u"Slide 0");
    ASSERT_TRUE(view->Items()->Item(0)->EditCaption());
    ASSERT_NE(nullptr, view->CustomEditor());
    EXPECT_EQ(1, GetDlgCtrlID(view->CustomEditor()));
    EXPECT_EQ(view->CustomEditor(), GetFocus());
    SetWindowText(view->CustomEditor(), reinterpret_cast<LPCWSTR>(longText.c_str()));
    // Keeps the handle, because CustomEditor() becomes null once the edit ends and the window
    // could not be checked afterwards.
    HWND shown = view->CustomEditor();
    vcltest::Key(c.key);
    Pump();
    EXPECT_EQ(nullptr, view->CustomEditor());
    EXPECT_FALSE(IsWindow(shown));  // destroyed by the view
    EXPECT_EQ(c.want, view->Items()->Item(0)->Caption());
  }
  // Two edits but one event: Escape ends the edit without OnEdited.
  ASSERT_EQ(1u, edited.size());
  EXPECT_EQ(400u, edited[0].size());
}

// ---- Drag and drop ----------------------------------------------------------------------------------------------------------
TEST_F(KXListViewTest, DragCursorsAndAutoScrollOnTheFakeTimer) {
  view->SetMultiSelect(true);
  AddRows(60);  // taller than the view: it scrolls vertically
  for (int i : {0, 1, 2}) view->Items()->Item(i)->SetSelected(true);
  // Filled in by DoStartDrag; the test has no drag manager to take it over and deletes it itself.
  TDragObject* drag = nullptr;
  view->DoStartDrag(drag);
  EXPECT_EQ(KXListCursor(TKXListCursor::DragMultiIcon), view->DragCursor());
  EXPECT_EQ(nullptr, view->GetDragImages());  // no image for several items
  delete drag;
  const int top = view->TopItem()->Index();
  bool accept = false;
  // Ten pixels above the lower edge is inside the scroll zone, so the scroller starts downwards
  // with a step of 30.
  view->DragOver(view, 200, view->ClientHeight() - 10, dsDragMove, accept);
  EXPECT_TRUE(view->AutoScroller().Running());
  EXPECT_EQ(TKXAutoScrollDir::Down, view->AutoScroller().Zone().Dir);
  EXPECT_EQ(30, view->AutoScroller().Zone().Dy);
  // Puts the mouse at the point just given to DragOver, in screen coordinates, so the two agree
  // while the timer runs.
  vcltest::MouseMove(kLeft + 200, kTop + view->ClientHeight() - 10);
  // Lets 25 ms of fake time pass in five steps with a pump after each, so that due timer messages
  // are handled as they come.
  for (int t = 0; t < 25; t += 5) {
    clock.Advance(5);
    Pump();
  }
  EXPECT_GT(view->TopItem()->Index(), top);
  // Out of the zone: it stops and the remembered cursor returns.
  view->DragOver(view, 200, 100, dsDragMove, accept);
  EXPECT_FALSE(view->AutoScroller().Running());
}

}  // namespace

namespace {

// ---- The insert mark ------------------------------------------------------------------------------------------
TEST_F(KXListViewTest, InsertMarkHitTestAndTheCyanMark) {
  view->SetViewStyle(vsIcon);
  AddRows(3);
  const TRect first = ItemRect(0), second = ItemRect(1);
  // The cases below rely on the icons lying side by side, with the second further right.
  ASSERT_LT(first.Right, second.Right);
  struct Case {
    int x, y;
    int index;
    bool after;
  } cases[] = {
      {second.Left + 2, (second.Top + second.Bottom) / 2, 1, false},
      {second.Right - 2, (second.Top + second.Bottom) / 2, 1, true},
      {first.Left + 2, (first.Top + first.Bottom) / 2, 0, false},
  };
  for (const auto& c : cases) {
    // Starts with the opposite of the expected value, so a call that leaves the argument untouched
    // fails.
    bool after = !c.after;
    EXPECT_EQ(c.index, view->InsertMarkHitTest(c.x, c.y, after)) << c.x << "," << c.y;
    EXPECT_EQ(c.after, after) << c.x << "," << c.y;
  }
  // Below every item: the mark goes after the last one.
  bool after = false;
  EXPECT_EQ(2, view->InsertMarkHitTest(view->ClientWidth() - 5, view->ClientHeight() - 5, after));
  EXPECT_TRUE(after);

  auto cyan = [&] { return CyanBox(); };
  // Checks that nothing else in the view is cyan, or the box measured next would not be the mark's
  // alone.
  EXPECT_TRUE(cyan().IsEmpty());
  view->SetInsertMark(0, LVIM_AFTER);
  Pump();
  EXPECT_EQ(0, view->InsertMarkIndex());
  EXPECT_TRUE(view->InsertMarkAfter());
  const TRect mark = cyan();
  ASSERT_FALSE(mark.IsEmpty());
  EXPECT_EQ(kInsertCaretWidth - 2, mark.Width());  // the widest serif row
  POINT origin{0, 0};
  MapWindowPoints(view->WindowHandle(), form->WindowHandle(), &origin, 1);
  // The mark is centred 5 pixels right of the first item, give or take one. Its box is in form
  // coordinates and the item's in client coordinates, hence the origin.
  EXPECT_NEAR(first.Right + 5, (mark.Left + mark.Right) / 2 - origin.x, 1);
  view->SetInsertMark(-1, 0);
  Pump();
  EXPECT_TRUE(cyan().IsEmpty());
}

// The mark blinks as a caret: shown at once, hidden and shown again every
// 500 ms whatever the user's blink time, shown at once again at a new place
// (the blink starts over), and gone with the user's blink time back when it
// is removed.
TEST_F(KXListViewTest, TheInsertMarkBlinksAsACaret) {
  view->SetViewStyle(vsIcon);
  AddRows(3);
  // The blink time belongs to the user's session and not to the window, so it is saved here and
  // put back at the end.
  const UINT usersBlink = GetCaretBlinkTime();
  // Set to something other than 500, so that the view's own blink time and the restored one can be
  // told apart.
  SetCaretBlinkTime(530);
  view->SetInsertMark(0, LVIM_AFTER);
  Pump();
  EXPECT_FALSE(CyanBox().IsEmpty());
  EXPECT_EQ(GetCaretBlinkTime(), 500u);
  // The mark starts visible, hides after 500 ms and returns after another 500. It moves to item 1
  // after 300 more, which restarts the blink: 300 ms later it still shows, and after a further 200
  // it hides. Had the old blink gone on, it would have hidden at 500, between those steps. Index
  // -1 removes the mark, and 1000 ms later it has not come back. Since -1 has this meaning, -2
  // stands for no move.
  const struct {
    int advance;
    int moveTo;  // -2: stays
    bool shown;
  } steps[] = {{500, -2, false}, {500, -2, true}, {300, 1, true}, {300, -2, true}, {200, -2, false},
               {500, -2, true},  {0, -1, false},  {1000, -2, false}};
  for (const auto& step : steps) {
    SCOPED_TRACE(testing::Message() << "+" << step.advance << " ms, to " << step.moveTo);
    clock.Advance(step.advance);
    Pump();
    // A flag of 0 places the mark before the item, where the first call placed it after.
    if (step.moveTo != -2) view->SetInsertMark(step.moveTo, 0);
    Pump();
    EXPECT_EQ(!CyanBox().IsEmpty(), step.shown);
  }
  EXPECT_EQ(GetCaretBlinkTime(), 530u) << "the user's blink time is back";
  SetCaretBlinkTime(usersBlink);
}

// ---- Header drag ------------------------------------------------------------------------------------------------
// With full drag on, a header cell dragged past its neighbour's middle puts
// the column collection into the order shown before OnColumnDragged runs;
// every column keeps showing its own sub-item, and what is set through the
// collection afterwards (a width, a click's sort mark) lands on the column
// shown at that place.
TEST_F(KXListViewTest, AHeaderDragPutsTheColumnsIntoTheShownOrder) {
  AddRows(2);
  view->SetFullDrag(true);
  std::vector<std::vector<UnicodeString>> seen;
  // Records the captions while the event runs, so a reorder done only afterwards would show the
  // old order here.
  view->OnColumnDragged = [&](TObject*) { seen.push_back(ColumnCaptions()); };
  const TRect name = HeaderCell(0), length = HeaderCell(1);
  const int y = (name.Top + name.Bottom) / 2;
  const TPoint from = form->ClientToScreen(TPoint((name.Left + name.Right) / 2, y));
  // Twenty pixels short of the right edge is 80 into a cell of 100, well past its middle.
  const TPoint to = form->ClientToScreen(TPoint(length.Right - 20, y));
  vcltest::MouseMove(from.X, from.Y);
  vcltest::LeftDown();
  Pump();
  // Moves in steps of 20, pumping each one, so the header sees a drag and not a jump. From the
  // middle of the first cell at 50 the last step reaches 170, past the neighbour's middle at 150.
  for (int x = from.X; x <= to.X; x += 20) {
    vcltest::MouseMove(x, from.Y);
    Pump();
  }
  vcltest::LeftUp();
  Pump();
  const std::vector<UnicodeString> shown{u"Length", u"Name", u"Rendered"};
  EXPECT_EQ(ColumnCaptions(), shown);
  ASSERT_EQ(seen.size(), 1u) << "one drag, one event";
  EXPECT_EQ(seen[0], shown) << "the collection is in order when the event runs";
  // The columns changed places but kept their sub-items: the lengths, now in front, still show
  // sub-item 1, and the names sub-item 0. Rows therefore need no change.
  EXPECT_EQ(view->Column(0)->SubItemIndex(), 1);
  EXPECT_EQ(view->Column(1)->SubItemIndex(), 0);
  // LVM_GETSUBITEMRECT takes its input in the rectangle: the wanted part in left and the
  // sub-item's number in top.
  RECT sub{LVIR_LABEL, 1, 0, 0};
  SendMessage(view->WindowHandle(), LVM_GETSUBITEMRECT, 0, reinterpret_cast<LPARAM>(&sub));
  EXPECT_EQ(sub.left, 0) << "the lengths show first";

  view->Column(0)->SetWidth(150);
  Pump();
  // Header items keep their index when moved, so item 1 is still the length column although it is
  // now shown first. The collection's index 0 has to reach that item.
  EXPECT_NEAR(HeaderCell(1).Width(), 150, 2) << "the first cell shown is the length's";
  EXPECT_NEAR(HeaderCell(0).Width(), 100, 2);
  EXPECT_EQ(HeaderCell(0).Left, HeaderCell(1).Right);
  const TRect first = HeaderCell(1);
  // A click on the leftmost cell has to mark the collection's column 0, not the column that stood
  // there before the drag.
  ClickAt(form->ClientToScreen(TPoint((first.Left + first.Right) / 2, y)));
  EXPECT_EQ(view->Column(0)->SortMark(), TKXColumnSortStyle::smsAsc);
  EXPECT_EQ(view->Column(1)->SortMark(), TKXColumnSortStyle::smsNone);
}

// ---- The action link ------------------------------------------------------------------------------------------
// A list action drives the view through its link: linking fills the view
// with the action's entries (captions, images, data) and images, the
// action's choice selects the item, a click on an item becomes the action's
// choice, a new entry shows at once, the action's Enabled reaches the view,
// and a virtual action's entries come from its events.
TEST_F(KXListViewTest, AListActionDrivesTheViewThroughItsLink) {
  AddRows(2);  // the view's own rows give way to the action's entries
  auto* images = new TImageList(form);
  auto* action = new TStaticListAction(form);
  // Only its address matters, as a pointer that can be recognised when the view's item hands it
  // back.
  int data = 0;
  action->Items()->AddItem(u"Beach", 0, &data);
  action->Items()->AddItem(u"Forest", 1);
  action->Items()->AddItem(u"City", 2);
  action->SetImages(images);
  std::vector<int> chosen;
  action->OnItemSelected = [&](TObject*, int index) { chosen.push_back(index); };
  view->SetAction(action);
  Pump();
  EXPECT_EQ(Captions(), (std::vector<UnicodeString>{u"Beach", u"Forest", u"City"}));
  EXPECT_EQ(view->Items()->Item(1)->ImageIndex(), 1);
  EXPECT_EQ(view->Items()->Item(0)->Data(), &data);
  EXPECT_EQ(view->SmallImages(), images);
  EXPECT_EQ(view->LargeImages(), images);

  action->SetItemIndex(2);
  Pump();
  EXPECT_EQ(view->ItemIndex(), 2);
  const TRect label = ItemRect(0, LVIR_LABEL);
  ClickAt(ToScreen(TPoint(label.Left + 6, (label.Top + label.Bottom) / 2)));
  EXPECT_EQ(action->ItemIndex(), 0);
  // One entry for the choice made in code and one for the click. If the view and the action echoed
  // each other's change, an index would appear twice.
  EXPECT_EQ(chosen, (std::vector<int>{2, 0}));

  // Added without an image or data, after linking, so the link has to pass on later changes too.
  action->Items()->AddItem(u"Desert");
  Pump();
  EXPECT_EQ(Captions(), (std::vector<UnicodeString>{u"Beach", u"Forest", u"City", u"Desert"}));
  // Taking in the new entry must not lose the choice made by the click.
  EXPECT_EQ(view->ItemIndex(), 0);
  action->SetEnabled(false);
  EXPECT_FALSE(view->Enabled());

  // Linked while the view is still disabled by the first action, so the check on Enabled below
  // shows that the new action's state is taken over.
  auto* takes = new TVirtualListAction(form);
  takes->OnGetItemCount = [](TCustomListAction*, int& count) { count = 2; };
  // Indices start at 0 and the captions at 1, so index 0 gives "Take 1" with image 0.
  takes->OnGetItem = [](TCustomListAction*, int index, UnicodeString& caption, Integer& image, Pointer&) {
    caption = u"Take " + IntToStr(index + 1);
    image = index;
  };
  view->SetAction(takes);
  Pump();
  EXPECT_TRUE(view->Enabled());
  EXPECT_EQ(Captions(), (std::vector<UnicodeString>{u"Take 1", u"Take 2"}));
  EXPECT_EQ(view->Items()->Item(1)->ImageIndex(), 1);
}

// ---- Frame and file-kind images ---------------------------------------------------------------------------------
// Resting on an item with an info-tip handler shows the item's caption,
// passed through the handler, in the application's hint window, no wider
// than the view; without a handler no hint comes.
TEST_F(KXListViewTest, InfoTipsAreTheApplicationsHint) {
  AddRows(3);
  auto restOn = [&](int index) {
    const TRect r = ItemRect(index, LVIR_LABEL);
    const TPoint p = ToScreen(TPoint(r.Left + 6, (r.Top + r.Bottom) / 2));
    vcltest::MouseMove(p.X, p.Y);
    Pump();
    clock.Advance(500);  // past the hover time
    Pump();
    THintWindow* hint = Application->HintWindow();
    const bool shown = hint && hint->HandleAllocated() && IsWindowVisible(hint->Handle());
    // A dash stands for no hint, which keeps that case apart from a hint with an empty text.
    const UnicodeString text = shown ? hint->Caption() : UnicodeString(u"-");
    if (shown) {
      EXPECT_LE(hint->Width(), view->ClientWidth() + 8) << "no wider than the view, with its frame";
    }
    // Removes the hint and takes the mouse off the form, so the next call begins a new hover
    // instead of finding the old hint.
    Application->CancelHint();
    vcltest::MouseMove(0, 0);
    Pump();
    return text;
  };
  EXPECT_EQ(restOn(1), u"-");
  // The tip arrives holding the item's caption and the handler appends to it: "Slide 1" becomes
  // "Slide 1, 4 s".
  view->OnInfoTip = [](TObject*, TListItem* item, UnicodeString& tip) { tip += u", " + item->SubItems()->Get(0); };
  EXPECT_EQ(restOn(1), u"Slide 1, 4 s");
  EXPECT_EQ(restOn(2), u"Slide 2, 4 s");
}

TEST_F(KXListViewTest, FlatBorderInBorderColor) {
  view->SetCtl3D(false);
  view->SetBorderColor(static_cast<TColor>(0x0000C0));  // red
  Pump();
  // BoundsRect is relative to the form, so its edges serve directly as pixel positions. Right is
  // exclusive, hence the - 1 for the last column.
  const TRect window = view->BoundsRect();
  EXPECT_EQ(0xC00000u, FormPixel(window.Left, window.Top + 40));
  EXPECT_EQ(0xC00000u, FormPixel(window.Right - 1, window.Top + 40));
}

TEST_F(KXListViewTest, FileKindImagesAreOneIconPerKindAtBothSizes) {
  TCustomImageList* large = KXFileKindImages(true);
  TCustomImageList* small = KXFileKindImages(false);
  EXPECT_EQ(kKXFileKindIconSize, large->Width());
  EXPECT_EQ(kKXFileKindIconSize / 2, small->Width());
  EXPECT_GE(large->Count(), 7);
  // The two sizes must hold the same number of images, since one image index is used for a kind in
  // either view style.
  EXPECT_EQ(large->Count(), small->Count());
  // Every icon has something drawn.
  for (int i = 0; i < large->Count(); ++i) {
    TBitmap b;
    ASSERT_TRUE(small->GetBitmap(i, &b));
    bool drawn = false;
    // Each pixel takes four bytes with the alpha last, so 4 * x + 3 is its opacity. One pixel that
    // is not fully transparent is enough to end both loops.
    for (int y = 0; y < b.Height() && !drawn; ++y)
      for (int x = 0; x < b.Width() && !drawn; ++x) drawn = static_cast<uint8_t*>(b.ScanLine(y))[4 * x + 3] > 0;
    EXPECT_TRUE(drawn) << i;
  }
  view->SetUseSystemImages(true);
  view->SetViewStyle(vsSmallIcon);
  // Compares with the address of the shared list, so a private copy of the images in the view
  // would fail.
  EXPECT_EQ(reinterpret_cast<LRESULT>(small), SendMessage(view->WindowHandle(), LVM_GETIMAGELIST, LVSIL_SMALL, 0));
}

}  // namespace

namespace {

// ---- Column lines, transparency, the searching spinner --------------------------------------------------------------
TEST_F(KXListViewTest, ColumnLinesAtEveryColumnEdgeInLinesColor) {
  AddRows(2);
  view->SetLinesColor(static_cast<TColor>(0x00FF00));  // green
  POINT origin{0, 0};
  MapWindowPoints(view->WindowHandle(), form->WindowHandle(), &origin, 1);
  // Read 20 pixels below the last row, so the lines have to run on through the empty part of the
  // view.
  const int y = origin.y + ItemRect(1).Bottom + 20;  // below the rows
  auto green = [&](int x) { return FormPixel(origin.x + x, y) == 0x00FF00; };
  // No line may show before ColLines is on; setting the colour alone must not draw one.
  EXPECT_FALSE(green(99));
  view->SetColLines(true);
  Pump();
  // A line takes the last pixel of its column, so widths of 100 put the lines at 99, 199 and 299.
  // Position 150 is inside the second column and stays free.
  for (int edge : {99, 199, 299}) EXPECT_TRUE(green(edge)) << edge;
  EXPECT_FALSE(green(150));
}

TEST_F(KXListViewTest, TransparentShowsTheParentBehind) {
  form->SetColor(static_cast<TColor>(0x0000FF));  // red
  view->SetViewStyle(vsIcon);
  view->SetTransparent(true);
  Pump();
  POINT origin{0, 0};
  MapWindowPoints(view->WindowHandle(), form->WindowHandle(), &origin, 1);
  // The view has no items, so this point shows plain background: the form's red while transparent,
  // and something else once the view paints its own.
  EXPECT_EQ(0xFF0000u, FormPixel(origin.x + 200, origin.y + 200));
  view->SetTransparent(false);
  Pump();
  EXPECT_NE(0xFF0000u, FormPixel(origin.x + 200, origin.y + 200));
}

TEST_F(KXListViewTest, SearchSpinnerShowsCentredAndHides) {
  view->SetShowAnimate(true);
  Pump();
  ASSERT_NE(nullptr, view->Animate());
  EXPECT_TRUE(view->Animate()->Visible());
  EXPECT_TRUE(view->Animate()->Playing());
  const TRect r = view->Animate()->BoundsRect();
  EXPECT_EQ(view->ClientWidth() / 2, (r.Left + r.Right) / 2);
  // Resizing while the spinner shows has to centre it again; its old position fitted a width of
  // 400.
  view->SetBounds(0, 0, 300, 200);
  Pump();
  EXPECT_EQ(view->ClientWidth() / 2, (view->Animate()->BoundsRect().Left + view->Animate()->BoundsRect().Right) / 2);
  // Hiding keeps the spinner object, which is why it can still be asked for its state afterwards.
  view->SetShowAnimate(false);
  EXPECT_FALSE(view->Animate()->Visible());
  EXPECT_FALSE(view->Animate()->Playing());
}

}  // namespace

namespace {

TEST_F(KXListViewTest, OwnerDataCutAndDropHighlightedItemsAreFoundInTheCollection) {
  // In owner data mode the control itself keeps only focus and selection, so a search by the cut
  // or drop state has to be answered from the collection.
  view->SetOwnerData(true);
  AddRows(4);
  view->Items()->Item(2)->SetCut(true);
  view->Items()->Item(3)->SetDropTarget(true);
  auto next = [&](int start, UINT flags) {
    return static_cast<int>(SendMessage(view->WindowHandle(), LVM_GETNEXTITEM, static_cast<WPARAM>(start), flags));
  };
  // The search begins after the given index: -1 starts at row 0 and finds row 2, while 2 starts at
  // row 3 and finds no other cut item.
  EXPECT_EQ(2, next(-1, LVNI_CUT));
  EXPECT_EQ(-1, next(2, LVNI_CUT));
  EXPECT_EQ(3, next(-1, LVNI_DROPHILITED));
}

TEST_F(KXListViewTest, PrintingDrawsTheSkinnedHeaderInsideTheBorder) {
  TBitmap picture;
  picture.SetPixelFormat(pf24bit);
  picture.SetSize(view->Width(), view->Height());
  // Black is far from the header's face, so a spot that the printing leaves out cannot pass for a
  // drawn one.
  picture.Canvas()->Brush()->SetColor(clBlack);
  picture.Canvas()->FillRect(TRect(0, 0, view->Width(), view->Height()));
  SendMessage(view->WindowHandle(), WM_PRINT, reinterpret_cast<WPARAM>(picture.Canvas()->Handle()),
              PRF_CLIENT | PRF_NONCLIENT);
  // The header's first cell in the skin's normal face, 2 pixels in (3-D border).
  const TColor face = picture.Canvas()->Pixels(2 + 50, 2 + 3);
  // The same face as 0xF4F6F9 in the header looks test, with its bytes reversed because a TColor
  // keeps red lowest.
  EXPECT_TRUE(Near(ColorToRGB(face), 0xF9F6F4)) << std::hex << face;
}

}  // namespace

namespace {

TEST_F(KXListViewTest, GroupsAddedByIdShowInTheOrderAdded) {
  // Each new group starts with a free id; taking another id renames only it.
  TKXListGroups* groups = view->Groups();
  const int ids[] = {0, 1, 2, 3, 4};
  for (int id : ids) groups->AddGroup(id, u"Group " + IntToStr(id), UnicodeString());
  EXPECT_EQ(static_cast<int>(SendMessage(view->WindowHandle(), LVM_GETGROUPCOUNT, 0, 0)), 5);
  for (int g = 0; g < 5; ++g) {
    SCOPED_TRACE(g);
    LVGROUP lg{};
    lg.mask = LVGF_GROUPID;
    // Asks by position and not by id, so the loop checks the control's own order as well as the
    // ids it was given.
    ASSERT_TRUE(SendMessage(view->WindowHandle(), LVM_GETGROUPINFOBYINDEX, static_cast<WPARAM>(g),
                            reinterpret_cast<LPARAM>(&lg)));
    EXPECT_EQ(lg.iGroupId, ids[g]);
    EXPECT_EQ(groups->Items(g)->GroupID(), ids[g]);
  }
}

TEST_F(KXListViewTest, FocusedIndexAndItemsPerLine) {
  AddRows(30);
  EXPECT_EQ(-1, view->GetFocusedIndex());
  view->SetFocusedIndex(4);
  EXPECT_EQ(4, view->GetFocusedIndex());
  EXPECT_TRUE(view->Items()->Item(4)->Focused());
  EXPECT_EQ(-1, view->ItemIndex());  // focus is not selection
  // Passing -1 takes the focus away without giving it to another row.
  view->SetFocusedIndex(-1);
  EXPECT_EQ(-1, view->GetFocusedIndex());
  // Report: the rows a page shows; icons: the columns the width holds.
  EXPECT_EQ(static_cast<int>(SendMessage(view->WindowHandle(), LVM_GETCOUNTPERPAGE, 0, 0)), view->ItemsPerLine());
  view->SetViewStyle(vsIcon);
  const DWORD spacing = static_cast<DWORD>(SendMessage(view->WindowHandle(), LVM_GETITEMSPACING, 0, 0));
  // The low word of the spacing is the horizontal step between icons. The inner max avoids a
  // division by zero, and the outer one gives at least one item per line in a narrow view.
  EXPECT_EQ(std::max(1, view->ClientWidth() / std::max(1, static_cast<int>(LOWORD(spacing)))), view->ItemsPerLine());
  // Arranged from the left, the icons fill downwards, so a line is vertical and is counted from
  // the height and the high word of the spacing.
  view->IconOptions()->SetArrangement(iaLeft);
  EXPECT_EQ(std::max(1, view->ClientHeight() / std::max(1, static_cast<int>(HIWORD(spacing)))), view->ItemsPerLine());
}

}  // namespace
