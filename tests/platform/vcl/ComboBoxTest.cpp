// The combo box of the control library on the headless display: the
// "COMBOBOX" class's drop-down list (opened by a click, F4 and Alt+Down,
// DropDownCount rows, below or above the field, hot tracking, a pick on
// release, Escape, a click outside), its notifications in order, the keys of
// a closed drop-down list, owner drawing and auto-complete on the message
// clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/ListTestSupport.h"
#include "platform/vcl/VclTestSupport.h"

namespace {

class ComboBoxTest : public listtest::ListFormTest {
protected:
  TComboBox* AddCombo(TComboBoxStyle style, int items, int x = 20, int y = 20) {
    auto* c = new TComboBox(form);
    c->SetParent(form);
    c->SetStyle(style);
    c->SetBounds(x, y, 160, 24);
    form->Show();
    Pump();
    for (int i = 0; i < items; ++i) c->Items()->Add(u"Item " + IntToStr(i));
    c->OnChange = [this](TObject*) { events.push_back("change"); };
    c->OnSelect = [this](TObject*) { events.push_back("select"); };
    c->OnDropDown = [this](TObject*) { events.push_back("dropdown"); };
    c->OnCloseUp = [this](TObject*) { events.push_back("closeup"); };
    return c;
  }
  static POINT ScreenOf(TWinControl* c, int x, int y) {
    POINT p{x, y};
    ClientToScreen(c->Handle(), &p);
    return p;
  }
  // The middle of the list's row (client coordinates of the list, made screen).
  static POINT RowPoint(HWND list, int index) {
    RECT r{};
    SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(list, &p);
    return p;
  }
  void ClickButton(TComboBox* c) {
    POINT p = ScreenOf(c, c->ClientWidth() - 6, c->ClientHeight() / 2);
    vcltest::Click(p.x, p.y);
    Pump();
  }
  static RECT ListRect(TComboBox* c) {
    RECT r{};
    GetWindowRect(c->ListHandle(), &r);
    return r;
  }

  std::vector<std::string> events;
};

TEST_F(ComboBoxTest, TheListDropsByClickF4AndAltDownAndShowsDropDownCountRows) {
  TComboBox* c = AddCombo(csDropDownList, 20);
  struct Case {
    const char* what;
    int opener;  // 0 click on the button, 1 click on the field, 2 F4, 3 Alt+Down
  };
  const Case cases[] = {{"button click", 0}, {"field click", 1}, {"F4", 2}, {"Alt+Down", 3}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    c->SetFocus();
    Pump();
    events.clear();
    switch (k.opener) {
      case 0: ClickButton(c); break;
      case 1: {
        POINT p = ScreenOf(c, 20, c->ClientHeight() / 2);
        vcltest::Click(p.x, p.y);
        Pump();
        break;
      }
      case 2: Key(VK_F4); break;
      case 3: Key(VK_DOWN, VK_MENU); break;
    }
    ASSERT_TRUE(c->DroppedDown());
    ASSERT_NE(c->ListHandle(), nullptr) << "the control knows its drop-down list once it shows";
    EXPECT_TRUE(IsWindowVisible(c->ListHandle()));
    EXPECT_EQ(events, std::vector<std::string>{"dropdown"});
    RECT lr = ListRect(c), cr{};
    GetWindowRect(c->Handle(), &cr);
    EXPECT_EQ(lr.top, cr.bottom) << "below the field";
    EXPECT_EQ(lr.left, cr.left);
    EXPECT_EQ(lr.right - lr.left, cr.right - cr.left);
    RECT client{};
    GetClientRect(c->ListHandle(), &client);
    EXPECT_EQ(client.bottom, 8 * c->ItemHeight()) << "DropDownCount rows, exactly";
    EXPECT_EQ(GetCapture(), c->ListHandle());
    // The same opener closes it again (a click on the field closes too).
    switch (k.opener) {
      case 0:
      case 1: ClickButton(c); break;
      case 2: Key(VK_F4); break;
      case 3: Key(VK_UP, VK_MENU); break;
    }
    EXPECT_FALSE(c->DroppedDown());
    EXPECT_FALSE(IsWindowVisible(c->ListHandle()));
    EXPECT_EQ(GetCapture(), nullptr);
  }
  // Fewer items than DropDownCount: as many rows as items.
  c->Items()->Clear();
  c->Items()->Add(u"one");
  c->Items()->Add(u"two");
  c->SetDropDownCount(5);
  c->SetDroppedDown(true);
  RECT client{};
  GetClientRect(c->ListHandle(), &client);
  EXPECT_EQ(client.bottom, 2 * c->ItemHeight());
  c->SetDroppedDown(false);
}

TEST_F(ComboBoxTest, TheListGoesAboveWhenTheWorkAreaHasNoRoomBelow) {
  form->SetBounds(100, 560, 400, 170);
  TComboBox* c = AddCombo(csDropDownList, 20, 20, 100);
  c->SetDroppedDown(true);
  RECT lr = ListRect(c), cr{};
  GetWindowRect(c->Handle(), &cr);
  EXPECT_EQ(lr.bottom, cr.top);
  EXPECT_EQ(lr.bottom - lr.top, 8 * c->ItemHeight() + 2);
  RECT dropped{};
  SendMessage(c->Handle(), CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
  EXPECT_TRUE(EqualRect(&dropped, &lr));
  c->SetDroppedDown(false);
}

TEST_F(ComboBoxTest, HotTrackingPickOnReleaseEscapeAndAClickOutside) {
  TComboBox* c = AddCombo(csDropDownList, 10);
  c->SetItemIndex(2);
  c->SetFocus();
  Pump();
  c->SetDroppedDown(true);
  c->SetDroppedDown(false);
  HWND list = c->ListHandle();
  ASSERT_NE(list, nullptr);

  // Press on the button, move over the list (the highlight follows) and let go on an item: it is picked.
  POINT button = ScreenOf(c, c->ClientWidth() - 6, c->ClientHeight() / 2);
  vcltest::MouseMove(button.x, button.y);
  vcltest::LeftDown();
  Pump();
  ASSERT_TRUE(c->DroppedDown());
  events.clear();
  POINT row5 = RowPoint(list, 5);
  vcltest::MouseMove(row5.x, row5.y);
  Pump();
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 5) << "hot tracking";
  EXPECT_TRUE(events.empty()) << "tracking chooses nothing yet";
  vcltest::LeftUp();
  Pump();
  EXPECT_FALSE(c->DroppedDown());
  EXPECT_EQ(c->ItemIndex(), 5);
  EXPECT_EQ(c->Text(), u"Item 5");
  EXPECT_EQ(events, (std::vector<std::string>{"select", "closeup"}));

  // A release on the field after a press there leaves the list open.
  ClickButton(c);
  EXPECT_TRUE(c->DroppedDown());
  // Escape closes and keeps the old choice, whatever was highlighted.
  Key(VK_DOWN);
  Key(VK_DOWN);
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 7);
  events.clear();
  Key(VK_ESCAPE);
  EXPECT_FALSE(c->DroppedDown());
  EXPECT_EQ(c->ItemIndex(), 5);
  EXPECT_EQ(events, (std::vector<std::string>{"closeup"}));

  // Enter takes the highlighted item.
  Key(VK_F4);
  Key(VK_UP);
  Key(VK_RETURN);
  EXPECT_FALSE(c->DroppedDown());
  EXPECT_EQ(c->ItemIndex(), 4);

  // A click outside closes without a choice, and the click goes nowhere else.
  Key(VK_F4);
  Key(VK_DOWN);
  vcltest::Click(450, 350);
  Pump();
  EXPECT_FALSE(c->DroppedDown());
  EXPECT_EQ(c->ItemIndex(), 4);
  EXPECT_EQ(GetCapture(), nullptr);

  // The focus leaving closes it too.
  auto* other = new TListBox(form);
  other->SetParent(form);
  other->SetBounds(20, 100, 100, 100);
  Pump();
  Key(VK_F4);
  ASSERT_TRUE(c->DroppedDown());
  other->SetFocus();
  Pump();
  EXPECT_FALSE(c->DroppedDown());
}

// A form that previews keys (a dialog closing on Escape) hears Escape and
// Enter only once the list is closed: while it is down they close the list.
TEST_F(ComboBoxTest, EscapeAndEnterOnAnOpenListCloseOnlyTheList) {
  for (TComboBoxStyle style : {csDropDownList, csDropDown}) {
    SCOPED_TRACE(style == csDropDownList ? "drop-down list" : "drop-down");
    TComboBox* c = AddCombo(style, 5);
    c->SetItemIndex(1);
    std::vector<Word> previewed;
    form->SetKeyPreview(true);
    form->OnKeyDown = [&](TObject*, Word& key, TShiftState) { previewed.push_back(key); };
    c->SetFocus();
    Pump();

    Key(VK_F4);
    ASSERT_TRUE(c->DroppedDown());
    Key(VK_ESCAPE);
    EXPECT_FALSE(c->DroppedDown());
    EXPECT_TRUE(std::find(previewed.begin(), previewed.end(), VK_ESCAPE) == previewed.end());
    EXPECT_EQ(c->ItemIndex(), 1);

    Key(VK_F4);
    Key(VK_DOWN);
    Key(VK_RETURN);
    EXPECT_FALSE(c->DroppedDown());
    EXPECT_EQ(c->ItemIndex(), 2);
    EXPECT_TRUE(std::find(previewed.begin(), previewed.end(), VK_RETURN) == previewed.end());

    // Closed, Escape is the form's again.
    Key(VK_ESCAPE);
    EXPECT_FALSE(std::find(previewed.begin(), previewed.end(), VK_ESCAPE) == previewed.end());
    form->OnKeyDown = nullptr;
    delete c;
    Pump();
  }
}

TEST_F(ComboBoxTest, KeysOfAClosedListSelectAndNotify) {
  TComboBox* c = AddCombo(csDropDownList, 5);
  c->SetFocus();
  Pump();
  struct Step {
    UINT vk;
    int expected;
  };
  const Step steps[] = {{VK_DOWN, 0}, {VK_DOWN, 1}, {VK_END, 4}, {VK_UP, 3}, {VK_HOME, 0}, {VK_NEXT, 4}};
  for (const Step& s : steps) {
    events.clear();
    Key(s.vk);
    EXPECT_FALSE(c->DroppedDown());
    EXPECT_EQ(c->ItemIndex(), s.expected);
    EXPECT_EQ(events, std::vector<std::string>{"select"});
  }
  // With the extended interface Down drops the list and F4 does nothing.
  SendMessage(c->Handle(), CB_SETEXTENDEDUI, 1, 0);
  EXPECT_EQ(SendMessage(c->Handle(), CB_GETEXTENDEDUI, 0, 0), 1);
  Key(VK_F4);
  EXPECT_FALSE(c->DroppedDown());
  Key(VK_DOWN);
  EXPECT_TRUE(c->DroppedDown());
  Key(VK_ESCAPE);
}

TEST_F(ComboBoxTest, AutoCompleteInADropDownListSearchesWithinTheDelay) {
  TComboBox* c = AddCombo(csDropDownList, 0);
  for (const char16_t* s : {u"Apple", u"Banana", u"Blueberry", u"Cherry"}) c->Items()->Add(s);
  c->SetFocus();
  Pump();
  struct Step {
    char16_t ch;
    int advanceMs;
    int expected;
  };
  const Step steps[] = {{u'b', 0, 1}, {u'l', 100, 2}, {u'c', 600, 3}, {u'z', 600, 3}, {u'a', 600, 0}};
  for (const Step& s : steps) {
    clock.Advance(s.advanceMs);
    Key(static_cast<UINT>(s.ch - 32), 0, UnicodeString(1, s.ch));
    EXPECT_EQ(c->ItemIndex(), s.expected) << char(s.ch);
    EXPECT_EQ(c->Text(), c->Items()->Strings(s.expected));
  }
}

TEST_F(ComboBoxTest, ASimpleComboShowsItsListUnderTheEdit) {
  auto* c = new TComboBox(form);
  c->SetParent(form);
  c->SetStyle(csSimple);
  c->SetBounds(20, 20, 160, 120);
  form->Show();
  Pump();
  for (int i = 0; i < 5; ++i) c->Items()->Add(u"Item " + IntToStr(i));
  c->OnSelect = [this](TObject*) { events.push_back("select"); };
  HWND list = c->ListHandle(), edit = c->EditHandle();
  ASSERT_NE(list, nullptr);
  ASSERT_NE(edit, nullptr);
  EXPECT_TRUE(IsChild(c->Handle(), list));
  EXPECT_TRUE(IsWindowVisible(list));
  RECT lr{}, er{};
  GetWindowRect(list, &lr);
  GetWindowRect(edit, &er);
  EXPECT_GE(lr.top, er.bottom) << "the list lies under the edit";
  EXPECT_EQ(c->Height(), 120) << "a simple combo box keeps its height";
  POINT p = RowPoint(list, 3);
  vcltest::Click(p.x, p.y);
  Pump();
  EXPECT_EQ(c->ItemIndex(), 3);
  EXPECT_EQ(c->Text(), u"Item 3");
  EXPECT_EQ(events, std::vector<std::string>{"select"});
  EXPECT_EQ(GetFocus(), edit) << "the click leaves the focus in the edit";
  Key(VK_DOWN);
  EXPECT_EQ(c->ItemIndex(), 4);
  EXPECT_EQ(c->Text(), u"Item 4");
  Key(VK_F4);
  EXPECT_FALSE(c->DroppedDown()) << "nothing drops";
}

TEST_F(ComboBoxTest, OwnerDrawnFieldAndRows) {
  auto* c = new TComboBox(form);
  c->SetParent(form);
  c->SetStyle(csOwnerDrawFixed);
  c->SetItemHeight(20);
  c->SetBounds(20, 20, 160, 24);
  std::vector<std::pair<int, TOwnerDrawState>> drawn;
  c->OnDrawItem = [&](TWinControl*, int index, TRect rect, TOwnerDrawState state) {
    drawn.emplace_back(index, state);
    c->Canvas()->Brush()->SetColor(clLime);
    c->Canvas()->FillRect(rect);
  };
  form->Show();
  Pump();
  c->Items()->Add(u"a");
  c->Items()->Add(u"b");
  c->SetItemIndex(1);
  drawn.clear();
  c->Repaint();
  Pump();
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.back().first, 1);
  EXPECT_TRUE(drawn.back().second.Contains(odComboBoxEdit));
  EXPECT_EQ(vcltest::Pixel(form->Handle(), 20 + 10, 20 + c->Height() / 2), 0x00FF00u);
  c->SetDroppedDown(true);
  Pump();
  RECT client{};
  GetClientRect(c->ListHandle(), &client);
  EXPECT_EQ(client.bottom, 2 * 20);
  bool rowDrawn = false;
  for (const auto& d : drawn) rowDrawn = rowDrawn || (d.first == 0 && !d.second.Contains(odComboBoxEdit));
  EXPECT_TRUE(rowDrawn);
  c->SetDroppedDown(false);
}

}  // namespace
