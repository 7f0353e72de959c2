// The skinned combo box on the headless display: which part paints what in
// the two skin layouts, the item strings' update rules, the drop-down list
// with its skinned scroll bar and size grip, the button's hover fade on the
// skin clock, and auto-complete of a surrogate pair's first half.
#include "controls/KXComboBox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "controls/ControlsTestSupport.h"
#include "platform/rtl/TypInfo.h"

using namespace controlstest;

namespace {

// Drives a TKXComboBox with synthesized mouse, keyboard and window messages, then checks its
// properties, its events and single pixels of the form it sits on. Tests build a form with
// MakeForm and mostly get their combo from AddCombo, which shows the form, fills the items and
// records picks in the fixture's selections. Input is queued, so Pump has to run before the result
// is read. Tests that need a special skin point SkinEngine at a folder below TestData, whose root
// is LUMIVO_TEST_DATA or, when that is unset, tests/data relative to the working directory.
UnicodeString TestData() {
  const char* d = std::getenv("LUMIVO_TEST_DATA");
  return UTF8ToString(AnsiString(d ? d : "tests/data"));
}

class KXComboBoxTest : public ControlsTest {
protected:
  // The form owns the combo, so a test need not delete it. The items go in after Show and Pump, on
  // a form that is already up; passing 0 leaves the list to the test.
  TKXComboBox* AddCombo(TForm* form, TComboBoxStyle style, int items, int x = 20, int y = 20) {
    auto* c = new TKXComboBox(form);
    c->SetParent(form);
    c->SetStyle(style);
    c->SetBounds(x, y, 160, 24);
    form->Show();
    Pump();
    for (int i = 0; i < items; ++i) c->Items()->Add(u"Item " + IntToStr(i));
    // Hooked after the fill, so only what the test itself causes is recorded. The handler keeps c
    // as a plain pointer and must not run after c is gone.
    c->OnSelect = [this, c](TObject*) { selections.push_back(c->ItemIndex()); };
    return c;
  }
  // A pixel of the combo box (client coordinates) on its form's surface.
  static DWORD At(TWinControl* c, int x, int y) {
    // Pixel reads the surface of the top-level window, so the point is first mapped from the combo
    // to its root window.
    POINT p{x, y};
    MapWindowPoints(c->Handle(), GetAncestor(c->Handle(), GA_ROOT), &p, 1);
    return vcltest::Pixel(GetAncestor(c->Handle(), GA_ROOT), p.x, p.y);
  }
  // The mouse helpers take screen coordinates, hence this second conversion beside At.
  static POINT Screen(TWinControl* c, int x, int y) {
    POINT p{x, y};
    ClientToScreen(c->Handle(), &p);
    return p;
  }
  // The item index at each OnSelect, in order and with repeats, so a test can tell one
  // notification from two.
  std::vector<int> selections;
};

TEST_F(KXComboBoxTest, PublishedDefaultsAndTheDefaultSkin) {
  EXPECT_EQ(FindClass(u"TKXComboBox"), TKXComboBox::StaticClass());
  // The lookup goes through the class's type information, so a property that compiles but is not
  // published fails here.
  for (const char16_t* name : {u"SkinName", u"Transparent", u"EnableResizing", u"NoIntegralHeight", u"AutoComplete",
                               u"AutoCompleteDelay", u"Style", u"DropDownCount", u"ReadOnly", u"Text", u"Items", u"OnChange",
                               u"OnSelect", u"OnDropDown", u"OnCloseUp"})
    EXPECT_NE(GetPropInfo(TKXComboBox::StaticClass(), name), nullptr) << UTF8Encode(name);
  // Without an owner or a parent nothing asks for a window, so the defaults below are those of the
  // bare object.
  TKXComboBox c(nullptr);
  EXPECT_EQ(c.SkinName(), u"ComboBox");
  EXPECT_EQ(c.Style(), csDropDown);
  EXPECT_EQ(c.DropDownCount(), 8);
  EXPECT_EQ(c.AutoCompleteDelay(), 500);
  EXPECT_TRUE(c.AutoComplete());
  EXPECT_TRUE(c.NoIntegralHeight());
  EXPECT_FALSE(c.EnableResizing());
  ASSERT_NE(c.SkinItem(), nullptr);
  EXPECT_TRUE(c.ButtonFirst()) << "the default skin puts the button first";
  EXPECT_TRUE(c.Transparent()) << "its frame is alpha-transparent";
  EXPECT_TRUE(c.DoubleBuffered());
  // Count is 0 before the window, and asking does not make it.
  EXPECT_EQ(c.Items()->Count(), 0);
  // Clear has to manage without a window as well: HandleAllocated is asked only after both calls.
  c.Items()->Clear();
  EXPECT_FALSE(c.HandleAllocated());
}

TEST_F(KXComboBoxTest, SkinLayoutsPickTheFrameAndButtonParts) {
  // The path is set first because LoadSkinFile gets a bare file name.
  SkinEngine->SetSkinPath(TestData() + u"/skin/ComboLayouts");
  ASSERT_TRUE(SkinEngine->LoadSkinFile(u"Controls.xml"));
  TForm* form = MakeForm(100, 100, 300, 200);
  // Colours are 0xRRGGBB, as Pixel returns them: 0xFF0000 is red and 0x0000FF is blue.
  struct Case {
    const char16_t* item;
    bool buttonFirst;
    DWORD frame;   // a pixel of the text area
    DWORD button;  // a pixel of the button outside the glyph
  };
  // In the two button-first rows the item begins with the button, and its third part is either
  // named Frame or short of three states. The other rows each break one of these conditions and
  // fall back to the frame-first order, where the first part paints the text area.
  const Case cases[] = {
      {u"ComboButtonFirst", true, 0xFF0000, 0x0000FF},     // Button, glyph, Frame
      {u"ComboFrameFirst", false, 0xFF0000, 0x0000FF},     // frame, button, glyph
      {u"ComboTwoStateThird", true, 0x008000, 0x0000FF},   // the third part has fewer than three states
      {u"ComboOtherThird", false, 0x0000FF, 0x00FF00},     // a "Button" first, a third part of three states
      {u"ComboTwoStateButton", false, 0x0000FF, 0x00FF00}, // a "Button" of two states is no button
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(UTF8Encode(k.item));
    // With no items there is no text to draw, so the pixel taken in the text area belongs to the
    // frame part.
    TKXComboBox* c = AddCombo(form, csDropDownList, 0);
    c->SetSkinName(k.item);
    ASSERT_NE(c->SkinItem(), nullptr);
    EXPECT_EQ(c->ButtonFirst(), k.buttonFirst);
    c->Repaint();
    Pump();
    // Both rectangles depend on the layout, so they are read only after the skin name is set.
    const TRect text = c->TextRect(), button = c->ButtonRect();
    EXPECT_EQ(At(c, text.Left + 4, text.Top + text.Height() / 2), k.frame);
    EXPECT_EQ(At(c, button.Left + 1, button.Top + 1), k.button);
    // Each row puts its combo at the same place; one left alive would overlap the next and could
    // supply its pixels.
    delete c;
  }
  // Without the item the control paints as the library's combo box: a white field.
  TKXComboBox* plain = AddCombo(form, csDropDownList, 0);
  plain->SetSkinName(u"NoSuchItem");
  EXPECT_EQ(plain->SkinItem(), nullptr);
  plain->Repaint();
  Pump();
  EXPECT_EQ(At(plain, 10, plain->ClientHeight() / 2), 0xFFFFFFu);
}

TEST_F(KXComboBoxTest, ItemIndexSurvivesAnUpdateAndAnIndexSetDuringItWins) {
  TForm* form = MakeForm(100, 100, 300, 200);
  TKXComboBox* c = AddCombo(form, csDropDownList, 5);
  // Refills with as many items as before but different texts, so the old index stays in range and
  // the test can tell position from text.
  auto refill = [c]() {
    c->Items()->Clear();
    for (int i = 0; i < 5; ++i) c->Items()->Add(u"New " + IntToStr(i));
  };
  c->SetItemIndex(1);
  c->Items()->BeginUpdate();
  refill();
  EXPECT_EQ(c->ItemIndex(), -1) << "the items are new";
  c->Items()->EndUpdate();
  // The choice comes back by position, not by text: row 1 was "Item 1" and is "New 1" now.
  EXPECT_EQ(c->ItemIndex(), 1);
  EXPECT_EQ(c->Text(), u"New 1");

  c->Items()->BeginUpdate();
  refill();
  // An index set between BeginUpdate and EndUpdate replaces the remembered one, so the result is 3
  // and not the 1 from before the update.
  c->SetItemIndex(3);
  c->Items()->EndUpdate();
  EXPECT_EQ(c->ItemIndex(), 3);

  // The library's combo box keeps nothing across an update.
  auto* plain = new TComboBox(form);
  plain->SetParent(form);
  plain->SetStyle(csDropDownList);
  plain->Items()->Add(u"a");
  plain->Items()->Add(u"b");
  plain->SetItemIndex(1);
  // Even with the very same strings put back the index ends at -1, which shows that the restoring
  // above is the skinned combo's own addition.
  plain->Items()->BeginUpdate();
  plain->Items()->Clear();
  plain->Items()->Add(u"a");
  plain->Items()->Add(u"b");
  plain->Items()->EndUpdate();
  EXPECT_EQ(plain->ItemIndex(), -1);
}

TEST_F(KXComboBoxTest, DropDownOpensPicksOnReleaseAndEscapeKeepsTheChoice) {
  TForm* form = MakeForm(100, 100, 300, 200);
  TKXComboBox* c = AddCombo(form, csDropDownList, 12);
  c->SetItemIndex(2);
  c->SetFocus();
  Pump();
  const TRect button = c->ButtonRect();
  POINT b = Screen(c, button.Left + button.Width() / 2, button.Top + button.Height() / 2);
  vcltest::Click(b.x, b.y);
  Pump();
  ASSERT_TRUE(c->DroppedDown());
  HWND list = c->ListHandle();
  ASSERT_NE(list, nullptr) << "the list is known from its creation";
  EXPECT_TRUE(c->ListScrollBar()->Attached());
  RECT client{};
  GetClientRect(list, &client);
  // Twelve items against a DropDownCount of 8 leave four rows out of view, so the list needs its
  // scroll bar. The client height must equal eight item heights with no remainder.
  EXPECT_EQ(client.bottom, 8 * static_cast<int>(SendMessage(list, LB_GETITEMHEIGHT, 0, 0)))
      << "no integral height: exactly DropDownCount rows";
  RECT row{};
  // Row 6 is within the eight rows on show. Its rectangle is in the list's client coordinates, so
  // the list, not the combo, converts it to the screen.
  SendMessage(list, LB_GETITEMRECT, 6, reinterpret_cast<LPARAM>(&row));
  POINT r{(row.left + row.right) / 2, (row.top + row.bottom) / 2};
  ClientToScreen(list, &r);
  vcltest::MouseMove(r.x, r.y);
  Pump();
  // Press and release are pumped separately, because the state between them is what tells picking
  // on release from picking on press.
  vcltest::LeftDown();
  Pump();
  EXPECT_TRUE(c->DroppedDown()) << "the press alone picks nothing";
  vcltest::LeftUp();
  Pump();
  EXPECT_FALSE(c->DroppedDown());
  EXPECT_EQ(c->ItemIndex(), 6);
  // One entry only: SetItemIndex(2) in code raised no OnSelect, the click on row 6 did.
  EXPECT_EQ(selections, std::vector<int>{6});

  // Alt has to be held while Down arrives: together they open the list.
  vcltest::KeyDown(VK_MENU);
  vcltest::Key(VK_DOWN);
  vcltest::KeyUp(VK_MENU);
  Pump();
  ASSERT_TRUE(c->DroppedDown());
  // Down moves the highlight off row 6 first, so that Escape has something to discard; the index
  // must still be 6.
  vcltest::Key(VK_DOWN);
  vcltest::Key(VK_ESCAPE);
  Pump();
  EXPECT_FALSE(c->DroppedDown());
  EXPECT_EQ(c->ItemIndex(), 6);
  vcltest::Key(VK_F4);
  Pump();
  ASSERT_TRUE(c->DroppedDown());
  // Screen point (20, 20) lies outside the form, whose corner is at (100, 100).
  vcltest::Click(20, 20);
  Pump();
  EXPECT_FALSE(c->DroppedDown()) << "a click outside closes";
  EXPECT_EQ(c->ItemIndex(), 6);
}

TEST_F(KXComboBoxTest, TheButtonFadesInAndOutOnTheSkinClock) {
  TForm* form = MakeForm(100, 100, 300, 200);
  TKXComboBox* c = AddCombo(form, csDropDownList, 3);
  // Finishes any fade still running, so that the pixel read next is the resting look and not a
  // step on the way to it.
  SettleFades();
  const TRect button = c->ButtonRect();
  // One fixed point of the button is compared in all its looks; only the animation may change it.
  const int px = button.Left + 3, py = button.Top + 3;
  const DWORD normal = At(c, px, py);
  POINT on = Screen(c, button.Left + button.Width() / 2, button.Top + button.Height() / 2);
  vcltest::MouseMove(on.x, on.y);
  Pump();
  EXPECT_TRUE(c->ButtonHot());
  ASSERT_NE(c->FadeAnimator(), nullptr);
  EXPECT_TRUE(c->FadeAnimator()->Hot());
  SettleFades();
  const DWORD hot = At(c, px, py);
  EXPECT_NE(hot, normal) << "the hot look shows";

  // A point in the text area: the mouse is still over the combo but off its button, so ButtonHot
  // follows the button and not the whole control.
  POINT off = Screen(c, 10, c->ClientHeight() / 2);
  vcltest::MouseMove(off.x, off.y);
  Pump();
  EXPECT_FALSE(c->ButtonHot());
  EXPECT_TRUE(c->FadeAnimator()->FadingOut());
  // Part of the way back: neither look yet.
  skinNow += 20;
  // The skin clock is moved by hand through skinNow, and the tick makes the animators take up the
  // new time. The 20 added must be less than the whole fade, or the pixel would already be back to
  // normal.
  TickSkinAnimators();
  Pump();
  const DWORD between = At(c, px, py);
  EXPECT_NE(between, hot);
  EXPECT_NE(between, normal);
  SettleFades();
  EXPECT_EQ(At(c, px, py), normal);
}

TEST_F(KXComboBoxTest, EnableResizingGivesTheListAGripThatSizesIt) {
  TForm* form = MakeForm(100, 100, 300, 200);
  TKXComboBox* c = AddCombo(form, csDropDownList, 20);
  // The control case: the same list without EnableResizing has its scroll bar but no grip.
  c->SetDroppedDown(true);
  Pump();
  EXPECT_FALSE(c->ListScrollBar()->GripShown());
  c->SetDroppedDown(false);

  c->SetEnableResizing(true);
  Pump();
  // After this the list has at least twenty rows, more than the default DropDownCount of 8,
  // whatever the change of EnableResizing did to the earlier items.
  for (int i = 0; i < 20; ++i) c->Items()->Add(u"Item " + IntToStr(i));
  c->SetFocus();
  c->SetDroppedDown(true);
  Pump();
  HWND list = c->ListHandle();
  ASSERT_TRUE(c->ListScrollBar()->Attached());
  // Layout is called directly so that the grip's rectangle matches the list's present size before
  // it is read.
  c->ListScrollBar()->Layout();
  ASSERT_TRUE(c->ListScrollBar()->GripShown());
  RECT before{};
  GetWindowRect(list, &before);
  const TRect grip = c->ListScrollBar()->GripRect();
  // GripRect counts from the corner of the list's window, so adding the window rectangle's left
  // and top gives the screen point of the grip's centre.
  POINT g{before.left + (grip.Left + grip.Right) / 2, before.top + (grip.Top + grip.Bottom) / 2};
  // The whole drag is queued: the grip's loop reads it.
  vcltest::MouseMove(g.x, g.y);
  vcltest::LeftDown();
  vcltest::MouseMove(g.x + 30, g.y + 40);
  vcltest::LeftUp();
  Pump();
  RECT after{};
  GetWindowRect(list, &after);
  // Moving the mouse by (30, 40) adds exactly that to the window. The height is not rounded to
  // whole rows.
  EXPECT_EQ(after.right - after.left, before.right - before.left + 30);
  EXPECT_EQ(after.bottom - after.top, before.bottom - before.top + 40);
  EXPECT_TRUE(c->DroppedDown()) << "sizing keeps the list open";
  // The grip's loop hands the mouse capture back to the list, which needs it to notice a click
  // outside itself.
  EXPECT_EQ(GetCapture(), list);
  c->SetDroppedDown(false);
}

TEST_F(KXComboBoxTest, TypingInADropDownCompletesFromTheItems) {
  TForm* form = MakeForm(100, 100, 300, 200);
  TKXComboBox* c = AddCombo(form, csDropDown, 0);
  // The order counts: "a" and "ap" fit both Apple and Apricot, and the first item that fits is
  // taken.
  for (const char16_t* s : {u"Apple", u"Apricot", u"Banana"}) c->Items()->Add(s);
  std::vector<UnicodeString> changes;
  c->OnChange = [&](TObject*) { changes.push_back(c->Text()); };
  c->SetFocus();
  Pump();
  // A csDropDown combo has an edit window inside it. That edit holds the system focus while the
  // combo itself reports Focused.
  ASSERT_NE(c->EditHandle(), nullptr);
  EXPECT_EQ(GetFocus(), c->EditHandle());
  EXPECT_TRUE(c->Focused());
  // The key and the character it yields are sent together. The selection starts where the typed
  // text ends, and its length is the part filled in by completion.
  struct Step {
    UINT vk;
    const char16_t* typed;
    const char16_t* text;
    int selStart, selLength;
    // -1 cannot mark this, since it is ItemIndex's own value for no item.
    int itemIndex;  // -2: not checked
  };
  // Each step goes on from the text the last one left. After "apr" the box shows "apricot": three
  // letters typed and four selected. Backspace removes those four and must not complete again,
  // otherwise "apricot" would return at once; the x then lands after "apr".
  const Step steps[] = {
      {'A', u"a", u"apple", 1, 4, 0},     // completed, the rest selected; what was typed stays as typed
      {'P', u"p", u"apple", 2, 3, 0},
      {'R', u"r", u"apricot", 3, 4, 1},   // the next item that fits
      {VK_BACK, u"\b", u"apr", 3, 0, -2}, // the completion goes
      {'X', u"x", u"aprx", 4, 0, -2},     // nothing fits: typed as it is
      {'B', u"b", u"aprxb", 5, 0, -2},
  };
  for (const Step& k : steps) {
    SCOPED_TRACE(UTF8Encode(k.typed));
    vcltest::Key(k.vk, k.typed);
    Pump();
    EXPECT_EQ(c->Text(), k.text);
    EXPECT_EQ(c->SelStart(), k.selStart);
    EXPECT_EQ(c->SelLength(), k.selLength);
    if (k.itemIndex != -2) {
      EXPECT_EQ(c->ItemIndex(), k.itemIndex);
    }
  }
  EXPECT_FALSE(changes.empty());
  EXPECT_EQ(changes.back(), u"aprxb") << "plain typing changes the text too";
  // The list's keys work from the edit: Down selects and fills the edit.
  vcltest::Key(VK_HOME);
  // Gives Down a known start, as the typed "aprxb" fits no item. From 0 it moves to 1, and the
  // edit takes the item's own spelling, capital included.
  c->SetItemIndex(0);
  vcltest::Key(VK_DOWN);
  Pump();
  EXPECT_EQ(c->ItemIndex(), 1);
  EXPECT_EQ(c->Text(), u"Apricot");
  vcltest::Key(VK_F4);
  Pump();
  EXPECT_TRUE(c->DroppedDown());
  EXPECT_EQ(GetFocus(), c->EditHandle());
  vcltest::Key(VK_ESCAPE);
  Pump();
  EXPECT_FALSE(c->DroppedDown());
}

TEST_F(KXComboBoxTest, RepaintingTheComboKeepsOffItsEdit) {
  TForm* form = MakeForm(100, 100, 300, 200);
  TKXComboBox* c = AddCombo(form, csDropDown, 0);
  c->SetText(u"WWWWWW");
  Pump();
  HWND edit = c->EditHandle();
  ASSERT_NE(edit, nullptr);
  RECT er{};
  GetWindowRect(edit, &er);
  RECT fr{};
  GetWindowRect(form->Handle(), &fr);
  // Both window rectangles are in screen coordinates; subtracting the form's corner gives the
  // edit's place on the form's surface.
  const TRect area(er.left - fr.left, er.top - fr.top, er.right - fr.left, er.bottom - fr.top);
  // Asserted first, because ink found after the repaint proves something only if the text was
  // there before it.
  ASSERT_FALSE(InkBox(form->Handle(), area).IsEmpty()) << "the edit shows its text";
  // The combo box paints with its parent's clipping (CS_PARENTDC) but clips
  // its children: its frame does not cover the edit.
  InvalidateRect(c->Handle(), nullptr, true);
  // Paints at once, without the queue. No Pump follows, so the edit gets no later turn to draw its
  // text back over a frame that covered it.
  UpdateWindow(c->Handle());
  EXPECT_FALSE(InkBox(form->Handle(), area).IsEmpty());
}

TEST_F(KXComboBoxTest, AnEditOnClNoneShowsTheSkinFrameBehindItsText) {
  SkinEngine->SetSkinPath(TestData() + u"/skin/ComboLayouts");
  ASSERT_TRUE(SkinEngine->LoadSkinFile(u"Controls.xml"));
  TForm* form = MakeForm(100, 100, 300, 200);
  TKXComboBox* c = AddCombo(form, csDropDown, 0);
  c->SetSkinName(u"ComboButtonFirst");
  HWND edit = c->EditHandle();
  ASSERT_NE(edit, nullptr);
  RECT er{};
  GetClientRect(edit, &er);
  // Invalidates with erase, so the background is asked for anew in the present colour, and samples
  // three pixels from the right edge, far from where text would begin.
  auto editPixel = [&]() {
    InvalidateRect(edit, nullptr, true);
    UpdateWindow(edit);
    POINT p{er.right - 3, er.bottom / 2};
    MapWindowPoints(edit, form->Handle(), &p, 1);
    return vcltest::Pixel(form->Handle(), p.x, p.y);
  };
  EXPECT_EQ(editPixel(), 0xFFFFFFu) << "Color clWindow: the edit's own background";
  // The red expected next is the frame colour that the layout table above gives for
  // ComboButtonFirst.
  c->SetColor(clNone);
  EXPECT_EQ(editPixel(), 0xFF0000u) << "Color clNone: the red frame shows through";
}

TEST_F(KXComboBoxTest, TheFocusRectangleWaitsForTheKeyboardCues) {
  TForm* form = MakeForm(100, 100, 300, 200);
  TKXComboBox* c = AddCombo(form, csDropDownList, 0);
  c->SetFocus();
  Pump();
  ASSERT_TRUE(c->Focused());
  const TRect text = c->TextRect();
  // Looks for ink in a one-pixel strip along the top of the text rectangle, two pixels short of
  // either end. The list is empty, so no item text can be mistaken for the focus rectangle.
  auto focusInk = [&]() {
    c->Repaint();
    Pump();
    POINT p{text.Left, text.Top};
    MapWindowPoints(c->Handle(), form->Handle(), &p, 1);
    return !InkBox(form->Handle(), TRect(p.x + 2, p.y, p.x + text.Width() - 2, p.y + 1), 0xC0).IsEmpty();
  };
  EXPECT_TRUE(focusInk()) << "the system shows keyboard cues";
  // The flag means hide, so UIS_SET takes the rectangle away and UIS_CLEAR brings it back.
  SendMessage(c->Handle(), WM_UPDATEUISTATE, MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS), 0);
  EXPECT_FALSE(focusInk()) << "cues hidden: no focus rectangle";
  // Sent while the cues are hidden, so a combo that wrongly acted on it could show the rectangle
  // again.
  SendMessage(c->Handle(), WM_UPDATEUISTATE, MAKEWPARAM(UIS_INITIALIZE, UISF_HIDEFOCUS), 0);
  EXPECT_FALSE(focusInk()) << "only a set or a clear changes it";
  SendMessage(c->Handle(), WM_UPDATEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
  EXPECT_TRUE(focusInk()) << "a key showed the cues";
}

TEST_F(KXComboBoxTest, AFirstSurrogateHalfIsMatchedOnItsOwn) {
  TForm* form = MakeForm(100, 100, 300, 200);
  // Both texts begin with the same high half, 0xD83D, and differ only in the low one, so the first
  // half alone fits either item.
  const UnicodeString smile = u"\xD83D\xDE00 smile", grin = u"\xD83D\xDE01 grin";
  auto type = [this](HWND h) {
    // WM_CHAR carries one UTF-16 unit, so the character takes two messages. Both are posted before
    // Pump: the second is already waiting when the first is handled, which is what a control that
    // looks ahead relies on.
    PostMessage(h, WM_CHAR, 0xD83D, 0);
    PostMessage(h, WM_CHAR, 0xDE01, 0);
    Pump();
  };
  TKXComboBox* c = AddCombo(form, csDropDownList, 0);
  c->Items()->Add(smile);
  c->Items()->Add(grin);
  type(c->Handle());
  // 0xD83D alone picks the first fitting row, 0. With 0xDE01 added the pair fits row 1 only.
  EXPECT_EQ(selections, (std::vector<int>{0, 1})) << "the first half alone, then the pair";

  // The library's combo box looks ahead and matches the pair at once.
  auto* plain = new TComboBox(form);
  plain->SetParent(form);
  plain->SetStyle(csDropDownList);
  plain->Items()->Add(smile);
  plain->Items()->Add(grin);
  std::vector<int> plainSelections;
  // This box does not come from AddCombo, so it needs a recorder of its own.
  plain->OnSelect = [&](TObject*) { plainSelections.push_back(plain->ItemIndex()); };
  type(plain->Handle());
  EXPECT_EQ(plainSelections, std::vector<int>{1});
}

}  // namespace
