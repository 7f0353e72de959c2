// The "EDIT" window's messages on windows of their own (children of a form
// whose answers the tests choose): lines and positions, the selection and
// replacing messages, the notifications, wrapping, keeping the caret in
// view, scroll information, the clipboard, the context menu and the colours
// asked of the parent (pixel probes).
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "platform/user/Clipboard.h"
#include "platform/vcl/EditWindow.h"
#include "platform/vcl/EditTestSupport.h"

using namespace edittest;

namespace {

class EditWindowTest : public EditFormTest {
protected:
  // A raw edit window on the form, id 7.
  HWND MakeEdit(DWORD style, int x, int y, int w, int h, const char16_t* text = u"") {
    if (!form) MakeForm();
    HWND edit = CreateWindowEx(0, u"EDIT", text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, form->Handle(),
                               reinterpret_cast<HMENU>(7), nullptr, nullptr);
    EXPECT_NE(edit, nullptr);
    return edit;
  }
  // Records the notifications and colour requests the form gets; the
  // colour requests are answered by `colors` when it is set.
  void Listen() {
    form->WindowProc = [this](TMessage& m) {
      if (m.Msg == WM_COMMAND) notes.push_back(HIWORD(m.WParam));
      if (m.Msg == WM_CTLCOLOREDIT || m.Msg == WM_CTLCOLORSTATIC) {
        asked.push_back(m.Msg);
        if (colors) {
          m.Result = colors(reinterpret_cast<HDC>(m.WParam));
          return;
        }
      }
      form->WndProc(m);
    };
  }
  static UnicodeString Text(HWND h) { return GetWindowTextStr(h); }
  static LRESULT Send(HWND h, UINT msg, WPARAM w = 0, LPARAM l = 0) { return SendMessage(h, msg, w, l); }
  static std::pair<int, int> Sel(HWND h) {
    DWORD s = 0, e = 0;
    Send(h, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    return {static_cast<int>(s), static_cast<int>(e)};
  }
  // The width of a text in the edit's font.
  static int Width(HWND h, const UnicodeString& text) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(Send(h, WM_GETFONT)
                                                                  ? Send(h, WM_GETFONT)
                                                                  : reinterpret_cast<LRESULT>(GetStockObject(DEFAULT_GUI_FONT))));
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    DeleteDC(dc);
    return size.cx;
  }
  static std::vector<int> LineStarts(HWND h) {
    std::vector<int> starts;
    const int count = static_cast<int>(Send(h, EM_GETLINECOUNT));
    for (int i = 0; i < count; ++i) starts.push_back(static_cast<int>(Send(h, EM_LINEINDEX, static_cast<WPARAM>(i))));
    return starts;
  }

  std::vector<WORD> notes;
  std::vector<UINT> asked;
  std::function<LRESULT(HDC)> colors;
};

TEST_F(EditWindowTest, LinesAndPositions) {
  HWND h = MakeEdit(ES_MULTILINE | ES_AUTOHSCROLL, 10, 10, 200, 100, u"ab\r\ncde\r\n");
  EXPECT_EQ(Send(h, WM_GETTEXTLENGTH), 9);
  EXPECT_EQ(Send(h, EM_GETLINECOUNT), 3);  // the text ends in a line break: an empty last line
  EXPECT_EQ(LineStarts(h), (std::vector<int>{0, 4, 9}));
  EXPECT_EQ(Send(h, EM_LINEINDEX, 3), -1);
  EXPECT_EQ(Send(h, EM_LINELENGTH, 5), 3);
  EXPECT_EQ(Send(h, EM_LINEFROMCHAR, 5), 1);
  EXPECT_EQ(Send(h, EM_LINEFROMCHAR, 9), 2);
  WideChar buffer[8] = {8};
  EXPECT_EQ(Send(h, EM_GETLINE, 1, reinterpret_cast<LPARAM>(buffer)), 3);
  EXPECT_EQ(UnicodeString(buffer, 3), u"cde");
  buffer[0] = 2;  // a buffer of two characters takes two
  EXPECT_EQ(Send(h, EM_GETLINE, 1, reinterpret_cast<LPARAM>(buffer)), 2);
  // Positions and hits agree; lines stack by the font's height.
  for (int i : {0, 1, 2, 4, 6, 7, 9}) {
    const LRESULT pos = Send(h, EM_POSFROMCHAR, static_cast<WPARAM>(i));
    const LRESULT hit = Send(h, EM_CHARFROMPOS, 0, MAKELPARAM(GET_X_LPARAM(pos), GET_Y_LPARAM(pos) + 2));
    EXPECT_EQ(LOWORD(hit), i) << i;
    EXPECT_EQ(HIWORD(hit), Send(h, EM_LINEFROMCHAR, static_cast<WPARAM>(i))) << i;
  }
  EXPECT_EQ(Send(h, EM_POSFROMCHAR, 10), -1);
  EXPECT_GT(GET_Y_LPARAM(Send(h, EM_POSFROMCHAR, 4)), GET_Y_LPARAM(Send(h, EM_POSFROMCHAR, 0)));
  // The formatting rectangle: the client less the margins, until set.
  RECT r;
  Send(h, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(r.left, 1);
  Send(h, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(5, 6));
  EXPECT_EQ(Send(h, EM_GETMARGINS), MAKELONG(5, 6));
  Send(h, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(r.left, 5);
  EXPECT_EQ(r.right, 200 - 6);
  RECT custom{20, 10, 150, 90};
  Send(h, EM_SETRECT, 0, reinterpret_cast<LPARAM>(&custom));
  Send(h, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
  EXPECT_TRUE(EqualRect(&r, &custom));
  EXPECT_EQ(GET_X_LPARAM(Send(h, EM_POSFROMCHAR, 0)), 20);
}

TEST_F(EditWindowTest, TabsReachTheNextTabStopInSeveralLines) {
  HWND h = MakeEdit(ES_MULTILINE | ES_AUTOHSCROLL, 10, 10, 300, 100, u"a\tb\r\nab\tc\r\n\t\td");
  const auto x = [h](int index) { return GET_X_LPARAM(Send(h, EM_POSFROMCHAR, static_cast<WPARAM>(index))); };
  EXPECT_EQ(x(2), x(8));  // after "a" and after "ab": the same stop
  EXPECT_GT(x(2) - x(0), Width(h, u"ab"));
  EXPECT_EQ(x(13) - x(0), 2 * (x(2) - x(0)));  // two tabs: the second stop
  // A tab is one step.
  Send(h, EM_SETSEL, 1, 1);
  SetFocus(h);
  Run(u"S-Right");
  EXPECT_EQ(Sel(h), std::make_pair(1, 2));
}

TEST_F(EditWindowTest, AlignmentStyles) {
  const struct {
    DWORD style;
    int left;  // where the text starts, by its width w in a formatting rectangle 1..199
  } kCases[] = {{ES_LEFT, 0}, {ES_CENTER, 1}, {ES_RIGHT, 2}};
  for (const auto& c : kCases) {
    HWND h = MakeEdit(c.style, 10, 10, 200, 24, u"abc");
    const int w = Width(h, u"abc");
    const int expected = c.left == 0 ? 1 : c.left == 1 ? 1 + (198 - w) / 2 : 1 + 198 - 1 - w;
    EXPECT_EQ(GET_X_LPARAM(Send(h, EM_POSFROMCHAR, 0)), expected) << c.style;
    // A text wider than the edit starts at the left.
    SetWindowText(h, UnicodeString(60, u'w').c_str());
    EXPECT_EQ(GET_X_LPARAM(Send(h, EM_POSFROMCHAR, 0)), 1) << c.style;
    DestroyWindow(h);
  }
}

TEST_F(EditWindowTest, SelectionReplacingAndNotifications) {
  HWND h = MakeEdit(0, 10, 10, 200, 24, u"hello world");
  Listen();
  Send(h, EM_SETSEL, 6, -1);
  EXPECT_EQ(Sel(h), std::make_pair(6, 11));
  Send(h, EM_SETSEL, static_cast<WPARAM>(-1), 0);  // deselects, the caret stays
  EXPECT_EQ(Sel(h), std::make_pair(11, 11));
  Send(h, EM_SETSEL, 0, 5);
  Send(h, EM_REPLACESEL, 1, reinterpret_cast<LPARAM>(u"howdy"));
  EXPECT_EQ(Text(h), u"howdy world");
  EXPECT_EQ(Send(h, EM_GETMODIFY), 1);
  EXPECT_EQ(Send(h, EM_CANUNDO), 1);
  EXPECT_EQ(notes, (std::vector<WORD>{EN_UPDATE, EN_CHANGE}));
  Send(h, EM_UNDO);
  EXPECT_EQ(Text(h), u"hello world");
  EXPECT_EQ(Sel(h), std::make_pair(0, 5));  // the replaced text is selected again
  // Not undoable: the history goes.
  Send(h, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(u"HELLO"));
  EXPECT_EQ(Send(h, EM_CANUNDO), 0);
  Send(h, EM_SETMODIFY, 0);
  EXPECT_EQ(Send(h, EM_GETMODIFY), 0);
  // The clipboard messages.
  Send(h, EM_SETSEL, 6, 11);
  Send(h, WM_CUT);
  EXPECT_EQ(Text(h), u"HELLO ");
  Send(h, EM_SETSEL, 0, 0);
  Send(h, WM_PASTE);
  EXPECT_EQ(Text(h), u"worldHELLO ");
  Send(h, EM_SETSEL, 0, 5);
  Send(h, WM_CLEAR);
  EXPECT_EQ(Text(h), u"HELLO ");
  Send(h, WM_UNDO);
  EXPECT_EQ(Text(h), u"worldHELLO ");
  // Read-only through its message.
  EXPECT_EQ(Send(h, EM_SETREADONLY, 1), 1);
  EXPECT_TRUE(GetWindowLong(h, GWL_STYLE) & ES_READONLY);
  Send(h, WM_CLEAR);
  EXPECT_EQ(Text(h), u"worldHELLO ");
  // Focus notifications.
  notes.clear();
  SetFocus(h);
  form->SetFocus();
  Pump();
  EXPECT_EQ(notes, (std::vector<WORD>{EN_SETFOCUS, EN_KILLFOCUS}));
  // Setting the text notifies, clears the history and the modified flag.
  notes.clear();
  SetWindowText(h, u"new");
  EXPECT_EQ(notes, (std::vector<WORD>{EN_UPDATE, EN_CHANGE}));
  EXPECT_EQ(Send(h, EM_CANUNDO), 0);
  EXPECT_EQ(Sel(h), std::make_pair(0, 0));
}

TEST_F(EditWindowTest, WrapTable) {
  HWND h = MakeEdit(ES_MULTILINE, 10, 10, 380, 200);
  const struct {
    const char16_t* text;
    const char16_t* fits;  // what the line's width holds, plus one pixel
    std::vector<int> starts;
  } kCases[] = {
      {u"one two three", u"one two", {0, 8}},
      {u"one two three", u"three", {0, 4, 8}},
      {u"one   two", u"one", {0, 6}},             // blanks stay at the end of the line
      {u"aaaaaaaaaa", u"aaaa", {0, 4, 8}},          // a long word breaks between characters
      {u"/ab/cd/ef", u"/ab/cd/", {0, 7}},           // a path after its last separator that fits
      {u"C:\\ab\\cd", u"C:\\ab\\", {0, 6}},     // ... of either kind
      {u"x /aa/bb/cc", u"/aa/bb/", {0, 2, 9}},      // a blank first, then the separators
      {u"a\U0001F600\U0001F600\U0001F600", u"a", {0, 1, 3, 5}},  // ... never inside a pair
      {u"ab cd\r\nef", u"ab cd ef gh", {0, 7}},     // a line break ends a line
      {u"one two three", u"one two three four", {0}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(UTF8Encode(c.text));
    RECT r{0, 0, Width(h, c.fits) + 1, 200};
    Send(h, EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&r));
    SetWindowText(h, c.text);
    EXPECT_EQ(LineStarts(h), c.starts);
  }
  // Sideways scrolling instead of wrapping.
  SetWindowLong(h, GWL_STYLE, GetWindowLong(h, GWL_STYLE) | ES_AUTOHSCROLL);
  EXPECT_EQ(LineStarts(h), (std::vector<int>{0}));
}

TEST_F(EditWindowTest, CaretKeptInViewAndScrollInformation) {
  auto* edit = Add<TEdit>(10, 10, 100, 25);
  Listen();
  edit->SetFocus();
  Pump();
  Run(u"'the quick brown fox jumps over the lazy dog'");
  RECT client;
  GetClientRect(edit->Handle(), &client);
  POINT caret;
  GetCaretPos(&caret);
  EXPECT_GE(caret.x, client.left);
  EXPECT_LT(caret.x, client.right);
  EXPECT_GT(Send(edit->Handle(), EM_GETFIRSTVISIBLELINE), 0);  // the first visible character
  EXPECT_NE(std::find(notes.begin(), notes.end(), EN_HSCROLL), notes.end());
  Run(u"Home");
  EXPECT_EQ(Send(edit->Handle(), EM_GETFIRSTVISIBLELINE), 0);
  GetCaretPos(&caret);
  EXPECT_EQ(caret.x, PosOf(edit, 0).x);
  EXPECT_EQ(PosOf(edit, 0).x, 1);

  auto* memo = Add<TMemo>(10, 50, 200, 100);
  memo->SetScrollBars(ssVertical);
  UnicodeString text;
  for (int i = 0; i < 20; ++i) text += u"line\r\n";
  Prepare(memo, text + u"last", 0, 0);
  HWND h = memo->Handle();
  SCROLLINFO si;
  si.fMask = SIF_ALL;
  GetScrollInfo(h, SB_VERT, &si);
  EXPECT_EQ(si.nMin, 0);
  EXPECT_EQ(si.nMax, 20);  // 21 lines
  const int page = static_cast<int>(si.nPage);
  EXPECT_GT(page, 2);
  EXPECT_LT(page, 21);
  EXPECT_EQ(si.nPos, 0);
  Run(u"C-End");
  GetScrollInfo(h, SB_VERT, &si);
  EXPECT_EQ(si.nPos, 21 - page);
  EXPECT_EQ(Send(h, EM_GETFIRSTVISIBLELINE), 21 - page);
  GetCaretPos(&caret);
  GetClientRect(h, &client);
  EXPECT_LT(caret.y, client.bottom);
  // The scroll bar's messages scroll the view (the caret stays where it is
  // until EM_SCROLLCARET brings it back into view).
  notes.clear();
  Send(h, WM_VSCROLL, SB_TOP);
  EXPECT_EQ(Send(h, EM_GETFIRSTVISIBLELINE), 0);
  EXPECT_EQ(notes, (std::vector<WORD>{EN_VSCROLL}));
  EXPECT_EQ(Selection(memo), std::make_pair(124, 124));
  Send(h, EM_SCROLLCARET);
  EXPECT_EQ(Send(h, EM_GETFIRSTVISIBLELINE), 21 - page);
  Send(h, WM_VSCROLL, SB_TOP);
  Send(h, WM_VSCROLL, SB_PAGEDOWN);
  EXPECT_EQ(Send(h, EM_GETFIRSTVISIBLELINE), page);
  Send(h, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 3));
  GetScrollInfo(h, SB_VERT, &si);
  EXPECT_EQ(si.nPos, 3);
  Send(h, EM_LINESCROLL, 0, 2);
  EXPECT_EQ(Send(h, EM_GETFIRSTVISIBLELINE), 5);
  // A wheel notch scrolls three lines.
  const TPoint inside = memo->ClientToScreen(TPoint(20, 20));
  vcltest::MouseMove(inside.X, inside.Y);
  vcltest::Wheel(-WHEEL_DELTA);
  Pump();
  EXPECT_EQ(Send(h, EM_GETFIRSTVISIBLELINE), 8);
}

TEST_F(EditWindowTest, ClipboardBetweenEdits) {
  auto* from = Add<TEdit>(10, 10, 200, 25);
  auto* to = Add<TEdit>(10, 50, 200, 25);
  auto* memo = Add<TMemo>(10, 90, 200, 100);
  Prepare(from, u"hello world", 6, 11);
  Run(u"C-c");
  Prepare(to, u"say ", 4, 4);
  Run(u"C-v");
  EXPECT_EQ(to->Text(), u"say world");
  Prepare(from, u"hello world", 0, 6);
  Run(u"C-x");
  EXPECT_EQ(from->Text(), u"world");
  Prepare(to, u"", 0, 0);
  Run(u"S-Ins");
  EXPECT_EQ(to->Text(), u"hello ");
  // Lines go whole into a memo; a single line takes the first.
  SetClipboardText(u"one\r\ntwo\U0001F600");
  Prepare(memo, u"", 0, 0);
  memo->PasteFromClipboard();
  EXPECT_EQ(memo->Text(), u"one\r\ntwo\U0001F600");
  Prepare(to, u"", 0, 0);
  to->PasteFromClipboard();
  EXPECT_EQ(to->Text(), u"one");
  Prepare(memo, memo->Text(), 5, 10);
  Run(u"C-Ins");
  UnicodeString clip;
  GetClipboardText(clip);
  EXPECT_EQ(clip, u"two\U0001F600");
}

// ---- The context menu ---------------------------------------------------------------------------------------
class EditMenuTest : public EditFormTest {
protected:
  struct TItem {
    UnicodeString caption;
    bool enabled;
  };
  // Opens the menu with a right click on the edit and records its items;
  // then types `pick` (an accelerator) or Escape.
  std::map<UINT, TItem> OpenMenu(TCustomEdit* edit, const UnicodeString& pick = u"") {
    std::map<UINT, TItem> items;
    bool picked = false;
    edit->WindowProc = [&, edit](TMessage& m) {
      if (m.Msg == WM_INITMENUPOPUP) {
        auto menu = reinterpret_cast<HMENU>(m.WParam);
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
          const UINT id = GetMenuItemID(menu, i);
          if (!id) continue;
          items[id] = TItem{GetMenuStringStr(menu, id, MF_BYCOMMAND),
                            !(GetMenuState(menu, id, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED))};
        }
      }
      if (m.Msg == WM_ENTERIDLE && !picked) {
        picked = true;
        if (pick.empty()) vcltest::Key(VK_ESCAPE);
        else vcltest::Key(static_cast<UINT>(pick[0] - u'a' + 'A'), pick);
      }
      edit->WndProc(m);
    };
    const POINT p = ScreenPosOf(edit, 0);
    vcltest::MouseMove(p.x + 2, p.y + 4);
    vcltest::RightClick();
    Pump();
    edit->WindowProc = nullptr;
    return items;
  }
};

TEST_F(EditMenuTest, ItemsAndTheirEnabling) {
  auto* edit = Add<TEdit>(10, 10, 200, 25);
  SetClipboardText(u"clip");
  const struct {
    const char* name;
    const char16_t* text;
    int anchor, caret;
    bool readOnly, password, typed;
    // Undo, Cut, Copy, Paste, Delete, Select All
    bool enabled[6];
  } kCases[] = {
      {"nothing selected", u"abc", 1, 1, false, false, false, {false, false, false, true, false, true}},
      {"all selected", u"abc", 0, 3, false, false, false, {false, true, true, true, true, false}},
      {"after typing", u"abc", 1, 2, false, false, true, {true, true, true, true, true, true}},
      {"read-only", u"abc", 0, 2, true, false, false, {false, false, true, false, false, true}},
      {"password", u"abc", 0, 2, false, true, false, {false, false, false, true, true, true}},
      {"empty", u"", 0, 0, false, false, false, {false, false, false, true, false, false}},
  };
  const UINT ids[] = {EDIT_MENU_UNDO, EDIT_MENU_CUT, EDIT_MENU_COPY, EDIT_MENU_PASTE, EDIT_MENU_DELETE,
                      EDIT_MENU_SELECTALL};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    edit->SetReadOnly(c.readOnly);
    edit->SetPasswordChar(c.password ? u'*' : 0);
    Prepare(edit, c.text, c.anchor, c.caret);
    if (c.typed) {
      Run(u"'x'");
      edit->Perform(EM_SETSEL, static_cast<WPARAM>(c.anchor), c.caret);
    }
    const auto items = OpenMenu(edit);
    ASSERT_EQ(items.size(), 6u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(items.at(ids[i]).enabled, c.enabled[i]) << i;
    EXPECT_EQ(Selection(edit), std::make_pair(std::min(c.anchor, c.caret), std::max(c.anchor, c.caret)));
  }
}

TEST_F(EditMenuTest, CaptionsFromTheSourceAndAPickedCommand) {
  auto* edit = Add<TEdit>(10, 10, 200, 25);
  auto items = OpenMenu(edit);
  EXPECT_EQ(items.at(EDIT_MENU_UNDO).caption, u"&Undo");
  EXPECT_EQ(items.at(EDIT_MENU_SELECTALL).caption, u"Select &All");
  SetEditMenuTextSource([](const UnicodeString& id, const UnicodeString&) { return u"[" + id + u"]"; });
  items = OpenMenu(edit);
  SetEditMenuTextSource(nullptr);
  EXPECT_EQ(items.at(EDIT_MENU_CUT).caption, u"[EditMenu_Cut]");
  EXPECT_EQ(items.at(EDIT_MENU_DELETE).caption, u"[EditMenu_Delete]");
  // Picking Select All by its accelerator, then Delete.
  Prepare(edit, u"pick me", 2, 2);
  OpenMenu(edit, u"a");
  EXPECT_EQ(Selection(edit), std::make_pair(0, 7));
  OpenMenu(edit, u"d");
  EXPECT_EQ(edit->Text(), u"");
}

// ---- Colours asked of the parent ----------------------------------------------------------------------------
TEST_F(EditWindowTest, ColoursAskedOfTheParentAndHonoured) {
  MakeForm();
  HBRUSH green = CreateSolidBrush(RGB(0, 200, 0));
  Listen();
  colors = [green](HDC dc) {
    SetTextColor(dc, RGB(220, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    return reinterpret_cast<LRESULT>(green);
  };
  HWND h = MakeEdit(0, 10, 10, 200, 24, u"MMMM");
  UpdateWindow(h);
  Pump();
  EXPECT_EQ(asked, (std::vector<UINT>{WM_CTLCOLOREDIT}));
  const TRect area(12, 12, 100, 30);
  const auto isGreen = [](DWORD rgb) { return rgb == 0x00C800; };
  const auto isRed = [](DWORD rgb) { return ((rgb >> 16) & 255) > 120 && ((rgb >> 8) & 255) < 100; };
  EXPECT_EQ(vcltest::Pixel(form->Handle(), 150, 20), 0x00C800u);  // the returned brush
  EXPECT_FALSE(vcltest::PixelBox(form->Handle(), area, isRed).IsEmpty());  // the text colour
  // Transparent text: nothing but green and the ink's shades between.
  EXPECT_TRUE(vcltest::PixelBox(form->Handle(), area, [](DWORD rgb) { return rgb == 0xFFFFFF; }).IsEmpty());
  EXPECT_FALSE(vcltest::PixelBox(form->Handle(), area, isGreen).IsEmpty());

  // The null brush leaves what the parent painted into the DC.
  colors = [](HDC dc) {
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    RECT all{0, 0, 200, 24};
    FillRect(dc, &all, blue);
    DeleteObject(blue);
    SetBkMode(dc, TRANSPARENT);
    return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
  };
  InvalidateRect(h, nullptr, true);
  UpdateWindow(h);
  EXPECT_EQ(vcltest::Pixel(form->Handle(), 150, 20), 0x0000FFu);

  // Read-only and disabled edits ask with WM_CTLCOLORSTATIC.
  colors = nullptr;
  asked.clear();
  Send(h, EM_SETREADONLY, 1);
  UpdateWindow(h);
  Send(h, EM_SETREADONLY, 0);
  EnableWindow(h, false);
  UpdateWindow(h);
  EnableWindow(h, true);
  UpdateWindow(h);
  EXPECT_EQ(asked, (std::vector<UINT>{WM_CTLCOLORSTATIC, WM_CTLCOLORSTATIC, WM_CTLCOLOREDIT}));
  DestroyWindow(h);
  DeleteObject(green);
}

TEST_F(EditWindowTest, ControlColoursAndTransparentTextOfAControl) {
  auto* edit = Add<TEdit>(10, 10, 200, 25);
  edit->SetColor(clYellow);
  edit->SetText(u"MMMM");
  edit->Update();
  Pump();
  EXPECT_EQ(vcltest::Pixel(form->Handle(), 150, 20), 0xFFFF00u);  // the control's brush, reflected back

  // A control that paints its own background and answers the null brush.
  edit->WindowProc = [edit](TMessage& m) {
    if (m.Msg == CN_CTLCOLOREDIT) {
      HDC dc = reinterpret_cast<HDC>(m.WParam);
      HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
      RECT all{0, 0, 300, 30};
      FillRect(dc, &all, blue);
      DeleteObject(blue);
      SetTextColor(dc, RGB(255, 255, 255));
      SetBkColor(dc, RGB(255, 255, 0));
      SetBkMode(dc, TRANSPARENT);
      m.Result = reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
      return;
    }
    edit->WndProc(m);
  };
  edit->Invalidate();
  edit->Update();
  const TRect area(12, 12, 100, 30);
  EXPECT_EQ(vcltest::Pixel(form->Handle(), 150, 20), 0x0000FFu);
  EXPECT_FALSE(vcltest::PixelBox(form->Handle(), area, [](DWORD rgb) { return rgb == 0xFFFFFF; }).IsEmpty());
  EXPECT_TRUE(vcltest::PixelBox(form->Handle(), area, [](DWORD rgb) { return rgb == 0xFFFF00; }).IsEmpty());
  edit->WindowProc = nullptr;
}

}  // namespace

namespace {

TEST_F(EditWindowTest, SelectionShowsWithoutFocusOnlyWithoutHideSelection) {
  auto* hiding = Add<TEdit>(10, 10, 150, 25);
  auto* showing = Add<TEdit>(10, 50, 150, 25);
  auto* elsewhere = Add<TEdit>(10, 90, 150, 25);
  showing->SetHideSelection(false);
  for (TEdit* edit : {hiding, showing}) {
    Prepare(edit, u"MMMM", 0, 4);
  }
  const DWORD highlight = GetSysColor(COLOR_HIGHLIGHT);
  const DWORD rgb = ((highlight & 0xFF) << 16) | (highlight & 0xFF00) | ((highlight >> 16) & 0xFF);
  const auto highlighted = [&](TEdit* edit) {
    const TRect area(edit->Left(), edit->Top(), edit->Left() + edit->Width(), edit->Top() + edit->Height());
    return !vcltest::PixelBox(form->Handle(), area, [rgb](DWORD p) { return p == rgb; }).IsEmpty();
  };
  hiding->SetFocus();
  Pump();
  EXPECT_TRUE(highlighted(hiding));
  EXPECT_TRUE(highlighted(showing));
  elsewhere->SetFocus();
  Pump();
  EXPECT_FALSE(highlighted(hiding));
  EXPECT_TRUE(highlighted(showing));
}

}  // namespace
