// The edit window through its controls (TEdit, TMemo) with injected keys
// and mouse: editing scripts (start text and selection, keys -> text,
// selection and caret), clusters as single steps, the limit, number-only,
// case, read-only and password rules, undo and redo, mouse selection with
// auto-scroll on the fake clock, and the properties mapped to the window.
#include <gtest/gtest.h>

#include <vector>

#include "platform/rtl/TypInfo.h"
#include "platform/user/Clipboard.h"
#include "platform/vcl/EditTestSupport.h"

using namespace edittest;

namespace {

// Positions count UTF-16 units, so a surrogate pair and a "\r\n" each take two. anchor and caret
// may come in either order: 4, 1 is a selection made backwards. selStart and selEnd are in
// ascending order whatever the direction, and caretAfter tells which end is the moving one:
// Shift+Home from the end of "abc def" gives 0, 7 with the caret at 0.
struct TScript {
  const char* name;
  const char16_t* text;
  int anchor, caret;
  const char16_t* keys;
  const char16_t* expected;
  int selStart, selEnd, caretAfter;
};

// "a", the emoji U+1F600 (a surrogate pair), "b"; "e" with a combining acute.
const char16_t kPair[] = u"a\U0001F600b";
// The accent is a unit of its own at index 1, so the places where a caret may stand are 0, 2 and
// 3. No surrogates are involved, so a check for pairs alone would not pass these rows.
const char16_t kCombining[] = u"e\u0301x";

// In "one two  three" the words start at 0, 4 and 9 and the text ends at 14, so the second C-Right
// crosses both blanks at 7 and 8. In "foo.bar baz" the first C-Right stops at the dot, 3, and the
// second at "bar", 4. For undo, typed characters form one run until the caret moves: 'de' goes in
// a single step, while 'd' Left Right 'e' leaves the d in place.
const TScript kSingleLine[] = {
    {"ctrl right to word starts", u"one two  three", 0, 0, u"C-Right", u"one two  three", 4, 4, 4},
    {"ctrl right past double blank", u"one two  three", 0, 0, u"C-Right C-Right", u"one two  three", 9, 9, 9},
    {"ctrl right to the end", u"one two  three", 0, 0, u"C-Right C-Right C-Right", u"one two  three", 14, 14, 14},
    {"ctrl left to word starts", u"one two  three", 14, 14, u"C-Left C-Left", u"one two  three", 4, 4, 4},
    {"punctuation is a word of its own", u"foo.bar baz", 0, 0, u"C-Right C-Right", u"foo.bar baz", 4, 4, 4},
    {"shift extends by words", u"hello world", 0, 0, u"CS-Right", u"hello world", 0, 6, 6},
    {"shift left shrinks", u"hello world", 0, 0, u"CS-Right S-Left", u"hello world", 0, 5, 5},
    {"left collapses to the start", u"hello", 1, 4, u"Left", u"hello", 1, 1, 1},
    {"right collapses to the end", u"hello", 4, 1, u"Right", u"hello", 4, 4, 4},
    {"end and shift home", u"abc def", 3, 3, u"End S-Home", u"abc def", 0, 7, 0},
    {"up and down step in one line", u"abc", 1, 1, u"Down Down Up", u"abc", 2, 2, 2},
    {"pair: right steps over it", kPair, 1, 1, u"Right", kPair, 3, 3, 3},
    {"pair: left steps back over it", kPair, 3, 3, u"Left", kPair, 1, 1, 1},
    {"pair: delete takes it whole", kPair, 1, 1, u"Del", u"ab", 1, 1, 1},
    {"pair: backspace takes it whole", kPair, 3, 3, u"Back", u"ab", 1, 1, 1},
    {"pair: shift right selects it whole", kPair, 1, 1, u"S-Right", kPair, 1, 3, 3},
    {"combining: right steps over the sequence", kCombining, 0, 0, u"Right", kCombining, 2, 2, 2},
    {"combining: backspace takes the sequence", kCombining, 2, 2, u"Back", u"x", 0, 0, 0},
    {"combining: delete takes the sequence", kCombining, 0, 0, u"Del", u"x", 0, 0, 0},
    {"typed pair goes in whole", u"ab", 1, 1, u"'\U0001F600' Left", kPair, 1, 1, 1},
    {"typing replaces the selection", u"hello", 0, 5, u"'bye'", u"bye", 3, 3, 3},
    {"backspace and delete", u"abcd", 2, 2, u"Back Del", u"ad", 1, 1, 1},
    {"delete takes the selection", u"abcd", 1, 3, u"Del", u"ad", 1, 1, 1},
    {"return does not go into one line", u"ab", 1, 1, u"Ret Tab", u"ab", 1, 1, 1},
    {"ctrl a selects all", u"abc", 1, 1, u"C-a", u"abc", 0, 3, 3},
    {"undo takes a typed run back", u"abc", 3, 3, u"'de' C-z", u"abc", 3, 3, 3},
    {"redo puts it back", u"abc", 3, 3, u"'de' C-z CS-z", u"abcde", 5, 5, 5},
    {"ctrl y redoes", u"abc", 3, 3, u"'de' C-z C-y", u"abcde", 5, 5, 5},
    {"a move ends the typed run", u"abc", 3, 3, u"'d' Left Right 'e' C-z", u"abcd", 4, 4, 4},
    {"undo restores a deleted selection", u"hello", 1, 4, u"Del C-z", u"hello", 1, 4, 4},
    {"undo twice, redo twice", u"x", 1, 1, u"'a' Home Del C-z C-z C-y C-y", u"a", 0, 0, 0},
    {"new typing drops the redo", u"x", 1, 1, u"'a' C-z 'b' C-y", u"xb", 2, 2, 2},
};

// A caret index here is the line's start plus the column, and each break adds two. The lines of
// "ab\r\ncd\r\nef" start at 0, 4 and 8, so column 1 goes from 1 to 5 to 9. In "abc\r\nd\r\nabc"
// the caret at column 2 passes the one-character line starting at 5 and must land on 8 + 2 = 10,
// so the wanted column has to be kept apart from the actual one.
const TScript kMultiLine[] = {
    {"down keeps the column", u"ab\r\ncd\r\nef", 1, 1, u"Down", u"ab\r\ncd\r\nef", 5, 5, 5},
    {"down twice", u"ab\r\ncd\r\nef", 1, 1, u"Down Down", u"ab\r\ncd\r\nef", 9, 9, 9},
    {"the column outlives a short line", u"abc\r\nd\r\nabc", 2, 2, u"Down Down", u"abc\r\nd\r\nabc", 10, 10, 10},
    {"a line break is one step", u"ab\r\ncd", 2, 2, u"Right", u"ab\r\ncd", 4, 4, 4},
    {"backspace joins lines", u"ab\r\ncd", 4, 4, u"Back", u"abcd", 2, 2, 2},
    {"return makes a line", u"abcd", 2, 2, u"Ret", u"ab\r\ncd", 4, 4, 4},
    {"home and end of the line", u"ab\r\ncdef", 5, 5, u"End S-Home", u"ab\r\ncdef", 4, 8, 4},
    {"ctrl end and ctrl home", u"ab\r\ncd", 1, 1, u"C-End", u"ab\r\ncd", 6, 6, 6},
    {"shift down selects a line", u"ab\r\ncd", 0, 0, u"S-Down", u"ab\r\ncd", 0, 4, 4},
    {"ctrl left skips the line break", u"ab cd\r\nef", 7, 7, u"C-Left", u"ab cd\r\nef", 3, 3, 3},
    {"page down to the last line", u"a\r\nb\r\nc", 0, 0, u"PgDn", u"a\r\nb\r\nc", 6, 6, 6},
    {"shift page up selects back", u"a\r\nb\r\nc", 0, 0, u"PgDn S-PgUp", u"a\r\nb\r\nc", 0, 6, 0},
    // After the page moves above, a selection set by the program starts from its own column.
    {"up at the first line stays", u"abc\r\nd", 2, 2, u"Up", u"abc\r\nd", 2, 2, 2},
};

class EditScripts : public EditFormTest {
protected:
  // The checks are non-fatal, so a failing row does not stop the table, and the trace puts the
  // row's name on each failure.
  void Check(TCustomEdit* edit, const TScript& s) {
    SCOPED_TRACE(s.name);
    Prepare(edit, s.text, s.anchor, s.caret);
    Run(s.keys);
    EXPECT_EQ(UTF8Encode(edit->Text()), UTF8Encode(s.expected));
    EXPECT_EQ(Selection(edit), std::make_pair(s.selStart, s.selEnd));
    // The ordered selection cannot tell which end is active; the drawn caret can, and it also
    // shows that the caret was moved on screen and not just in the edit's state.
    EXPECT_EQ(CaretIndex(edit), s.caretAfter);
  }
};

TEST_F(EditScripts, SingleLine) {
  // One edit serves the whole table, so Prepare has to leave nothing of the previous row that
  // matters. The undo rows, for instance, start from the text it sets.
  auto* edit = Add<TEdit>(10, 10, 300, 25);
  for (const TScript& s : kSingleLine) Check(edit, s);
}

TEST_F(EditScripts, MultiLine) {
  // The page rows need a memo tall enough for their three lines: one PgDn then goes from 0 to 6,
  // the start of the last line.
  auto* memo = Add<TMemo>(10, 10, 300, 150);
  for (const TScript& s : kMultiLine) Check(memo, s);
}

// ---- Rules ------------------------------------------------------------------------------------------------
class EditRules : public EditFormTest {
protected:
  // The notification codes the edit got back from its parent.
  void Listen(TCustomEdit* edit) {
    // A child's WM_COMMAND goes to its parent, which hands it back to the control as CN_COMMAND
    // with the notification code in the high word. The message is still passed on to WndProc, so
    // the control behaves as usual while being watched.
    edit->WindowProc = [this, edit](TMessage& m) {
      if (m.Msg == CN_COMMAND) codes.push_back(HIWORD(m.WParam));
      edit->WndProc(m);
    };
  }
  std::vector<WORD> codes;
};

TEST_F(EditRules, LimitCutsTypingAndPastingAndReportsIt) {
  auto* edit = Add<TEdit>(10, 10, 200, 25);
  edit->SetMaxLength(5);
  Listen(edit);
  Prepare(edit, u"abc", 3, 3);
  // Taking the focus and setting the text send notifications too; clearing here leaves those of
  // the typing.
  codes.clear();
  Run(u"'defg'");
  EXPECT_EQ(edit->Text(), u"abcde");
  EXPECT_EQ(std::count(codes.begin(), codes.end(), EN_MAXTEXT), 2);  // f and g refused
  // A paste takes what fits, never half a pair.
  SetClipboardText(u"x\U0001F600y");
  Prepare(edit, u"abc", 3, 3);
  Run(u"C-v");
  // The limit of 5 leaves room for two units after "abc". The x takes one, the pair needs two and
  // does not fit, and the paste ends there: the y is not pulled forward to fill the gap.
  EXPECT_EQ(edit->Text(), u"abcx");
  EXPECT_EQ(SendMessage(edit->Handle(), EM_GETLIMITTEXT, 0, 0), 5);
  // Text set by the program is not cut.
  edit->SetText(u"0123456789");
  EXPECT_EQ(edit->Text(), u"0123456789");
}

TEST_F(EditRules, NumbersOnlyCaseAndReadOnly) {
  auto* edit = Add<TEdit>(10, 10, 200, 25);
  edit->SetNumbersOnly(true);
  Prepare(edit, u"", 0, 0);
  // Typing is filtered character by character, so the digits get through and the rest is dropped.
  // A paste is judged as a whole instead. The caret stays at the end, where the later "45" goes
  // in.
  Run(u"'1a2-3'");
  EXPECT_EQ(edit->Text(), u"123");
  SetClipboardText(u"45x");
  Run(u"C-v");
  EXPECT_EQ(edit->Text(), u"123");  // a paste with other characters is refused
  SetClipboardText(u"45");
  Run(u"C-v");
  EXPECT_EQ(edit->Text(), u"12345");
  edit->SetNumbersOnly(false);

  edit->SetCharCase(ecUpperCase);
  Prepare(edit, u"", 0, 0);
  // Both the small and the capital letter are surrogate pairs. Changing the case unit by unit
  // would leave this one as it was, since a lone surrogate has no case.
  Run(u"'abé\U00010428'");  // Deseret small long i has a capital above U+FFFF
  EXPECT_EQ(edit->Text(), u"ABÉ\U00010400");
  edit->SetCharCase(ecLowerCase);
  EXPECT_EQ(edit->Text(), u"abé\U00010428");  // the window is made again with the text in its case
  edit->SetCharCase(ecNormal);

  edit->SetReadOnly(true);
  Prepare(edit, u"keep", 0, 4);
  SetClipboardText(u"other");
  // With the whole text selected, each of these editing keys would visibly change it if it got
  // through. The selection must also survive them, because the C-c below copies it.
  Run(u"'x' Back Del C-v C-x C-z");
  EXPECT_EQ(edit->Text(), u"keep");
  Run(u"C-c");
  UnicodeString clip;
  GetClipboardText(clip);
  EXPECT_EQ(clip, u"keep");  // copying is allowed
}

TEST_F(EditRules, PasswordShowsNoTextAndGivesNothingAway) {
  auto* edit = Add<TEdit>(10, 10, 200, 25);
  edit->SetPasswordChar(u'*');
  Prepare(edit, u"secret", 0, 6);
  EXPECT_EQ(SendMessage(edit->Handle(), EM_GETPASSWORDCHAR, 0, 0), u'*');
  // Known clipboard content makes a leak visible: a copy or cut that went through, by key or by
  // method, would replace "before".
  SetClipboardText(u"before");
  Run(u"C-c");
  edit->CopyToClipboard();
  Run(u"C-x");
  edit->CutToClipboard();
  UnicodeString clip;
  GetClipboardText(clip);
  EXPECT_EQ(clip, u"before");
  EXPECT_EQ(edit->Text(), u"secret");
  // One character shown per cluster: a pair is one star.
  Prepare(edit, u"a\U0001F600", 3, 3);
  // The a is at 0, the pair at 1 and the end at 3. Were a star drawn for each unit, the first
  // distance would be twice the second.
  EXPECT_EQ(PosOf(edit, 3).x - PosOf(edit, 1).x, PosOf(edit, 1).x - PosOf(edit, 0).x);
  // Typing still works.
  Run(u"'b'");
  EXPECT_EQ(edit->Text(), u"a\U0001F600b");
  edit->SetPasswordChar(0);
  EXPECT_EQ(SendMessage(edit->Handle(), EM_GETPASSWORDCHAR, 0, 0), 0);
}

TEST_F(EditRules, UndoHistoryThroughTheControl) {
  auto* edit = Add<TEdit>(10, 10, 200, 25);
  Prepare(edit, u"", 0, 0);
  EXPECT_FALSE(edit->CanUndo());
  // The Left splits the typing into two runs. The c goes in at 1, giving "acb", and one undo takes
  // back just the c, leaving "ab".
  Run(u"'ab' Left 'c'");
  EXPECT_EQ(edit->Text(), u"acb");
  EXPECT_TRUE(edit->CanUndo());
  edit->Undo();
  EXPECT_EQ(edit->Text(), u"ab");
  EXPECT_TRUE(edit->CanRedo());
  edit->Redo();
  EXPECT_EQ(edit->Text(), u"acb");
  edit->ClearUndo();
  EXPECT_FALSE(edit->CanUndo());
  EXPECT_FALSE(edit->CanRedo());
  // Text set by the program starts a new history.
  Run(u"'d'");
  // The d typed before has filled the history and set the modified flag, so both checks below
  // prove that SetText resets them.
  edit->SetText(u"new");
  EXPECT_FALSE(edit->CanUndo());
  EXPECT_FALSE(edit->Modified());
}

// ---- Mouse ------------------------------------------------------------------------------------------------
class EditMouse : public EditFormTest {
protected:
  // The left button goes down at a character (within its line), and comes
  // up at another after the mouse moved there.
  void Press(TCustomEdit* edit, int index) {
    // PosOf gives the top left of the character; four pixels down puts the pointer inside the
    // line. The button stays down after this, so a Release has to follow.
    const POINT p = ScreenPosOf(edit, index);
    vcltest::MouseMove(p.x, p.y + 4);
    vcltest::LeftDown();
    Pump();
  }
  // dx moves the pointer off the exact boundary between two characters, so that the hit falls
  // clearly on one side of it.
  void Release(TCustomEdit* edit, int index, int dx = 0) {
    const POINT p = ScreenPosOf(edit, index);
    vcltest::MouseMove(p.x + dx, p.y + 4);
    vcltest::LeftUp();
    Pump();
  }
};

TEST_F(EditMouse, ClickDragShiftClickAndDoubleClick) {
  auto* edit = Add<TEdit>(10, 10, 300, 25);
  Prepare(edit, u"hello world", 0, 0);
  POINT p = ScreenPosOf(edit, 6);
  // One pixel into the w is still its left half, so the caret goes before it, to 6.
  vcltest::Click(p.x + 1, p.y + 4);
  Pump();
  EXPECT_EQ(Selection(edit), std::make_pair(6, 6));

  // Drag from 0 to 5.
  Press(edit, 0);
  Release(edit, 5, 1);
  EXPECT_EQ(Selection(edit), std::make_pair(0, 5));
  EXPECT_EQ(CaretIndex(edit), 5);

  // Shift+click extends from the anchor.
  p = ScreenPosOf(edit, 11);
  // The anchor is still at 0 from the drag, so the click at the end selects 0 to 11.
  vcltest::KeyDown(VK_SHIFT);
  vcltest::Click(p.x + 3, p.y + 4);
  vcltest::KeyUp(VK_SHIFT);
  Pump();
  EXPECT_EQ(Selection(edit), std::make_pair(0, 11));

  // A double click selects the word; dragging on extends by words.
  clock.Advance(1000);
  p = ScreenPosOf(edit, 8);
  vcltest::Click(p.x, p.y + 4);
  // Click and Press at the same spot with the clock standing still make a double click whose
  // second press is held, ready for dragging by words.
  Press(edit, 8);
  EXPECT_EQ(Selection(edit), std::make_pair(6, 11));
  // Index 2 lies in "hello". The word picked first stays selected and the selection grows to the
  // start of this one, so the fixed end is now 11 and the caret sits at 0.
  Release(edit, 2);
  EXPECT_EQ(Selection(edit), std::make_pair(0, 11));
  EXPECT_EQ(CaretIndex(edit), 0);
}

TEST_F(EditMouse, DraggingBelowScrollsOnTheClock) {
  auto* memo = Add<TMemo>(10, 10, 200, 80);
  UnicodeString text;
  for (int i = 0; i < 30; ++i) text += u"line " + IntToStr(i) + u"\r\n";
  Prepare(memo, text, 0, 0);
  RECT format;
  SendMessage(memo->Handle(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
  // The height of the formatting rectangle divided by the distance between two lines gives the
  // number of whole lines in view.
  const int visible = static_cast<int>((format.bottom - format.top) / (PosOf(memo, 8).y - PosOf(memo, 0).y));
  ASSERT_GT(visible, 2);
  POINT p = ScreenPosOf(memo, 2);
  vcltest::MouseMove(p.x, p.y + 3);
  vcltest::LeftDown();
  Pump();
  // The memo is 80 high, so 120 in client coordinates is well below it. The button is still down
  // and the edit keeps getting the mouse.
  TPoint below = memo->ClientToScreen(TPoint(20, 120));
  vcltest::MouseMove(below.X, below.Y);
  Pump();
  const int first = static_cast<int>(SendMessage(memo->Handle(), EM_GETFIRSTVISIBLELINE, 0, 0));
  EXPECT_EQ(first, 0);  // moving alone does not scroll
  for (int i = 0; i < 5; ++i) {
    clock.Advance(50);
    Pump();
  }
  EXPECT_EQ(SendMessage(memo->Handle(), EM_GETFIRSTVISIBLELINE, 0, 0), 5);
  // The selection reaches the last visible line.
  const auto sel = Selection(memo);
  EXPECT_EQ(sel.first, 2);
  EXPECT_EQ(SendMessage(memo->Handle(), EM_LINEFROMCHAR, static_cast<WPARAM>(sel.second), 0), 5 + visible - 1);
  vcltest::LeftUp();
  Pump();
  // Ten times the step used above: a scroll timer still running after the release would show in
  // the first visible line.
  clock.Advance(500);
  Pump();
  EXPECT_EQ(SendMessage(memo->Handle(), EM_GETFIRSTVISIBLELINE, 0, 0), 5);  // released: no more scrolling
}

// ---- The controls' properties -----------------------------------------------------------------------------
class EditControls : public EditFormTest {};

TEST_F(EditControls, PublishedAndKeptWithoutAWindow) {
  for (const char16_t* name : {u"Text", u"MaxLength", u"ReadOnly", u"PasswordChar", u"CharCase", u"NumbersOnly",
                               u"Alignment", u"BorderStyle", u"AutoSize", u"AutoSelect", u"HideSelection",
                               u"OnChange"})
    EXPECT_NE(GetPropInfo(TEdit::StaticClass(), name), nullptr) << UTF8Encode(name);
  for (const char16_t* name : {u"Lines", u"WordWrap", u"ScrollBars", u"WantReturns", u"WantTabs"})
    EXPECT_NE(GetPropInfo(TMemo::StaticClass(), name), nullptr) << UTF8Encode(name);
  EXPECT_EQ(FindClass(u"TEdit"), TEdit::StaticClass());
  EXPECT_EQ(FindClass(u"TMemo"), TMemo::StaticClass());

  // A memo's lines without a window, then the window takes them over.
  TMemo memo(nullptr);
  memo.Lines()->Add(u"one");
  memo.Lines()->Add(u"two");
  // The insertion pushes "two" to index 2, which the Delete below removes together with the break
  // before it.
  memo.Lines()->Insert(1, u"mid");
  EXPECT_EQ(memo.Text(), u"one\r\nmid\r\ntwo");
  memo.Lines()->Delete(2);
  EXPECT_EQ(memo.Text(), u"one\r\nmid");
  memo.Clear();
  // An emptied memo has no lines, not one empty line.
  EXPECT_EQ(memo.Lines()->Count(), 0);
  // None of the calls above may create the window, or they would not have tested the text kept by
  // the control itself.
  EXPECT_FALSE(memo.HandleAllocated());
}

TEST_F(EditControls, OnChangeLinesAndSelectionThroughTheWindow) {
  auto* edit = Add<TEdit>(10, 10, 200, 25);
  int changes = 0;
  edit->OnChange = [&](TObject*) { ++changes; };
  edit->SetText(u"abc");
  EXPECT_EQ(changes, 1);
  edit->SetFocus();
  Pump();
  // End first drops any selection made on taking the focus; otherwise the d could replace the text
  // instead of making "abcd".
  Run(u"End 'd'");
  EXPECT_EQ(changes, 2);
  EXPECT_TRUE(edit->Modified());
  // The start is set before the length, which counts from it: 1 and 2 select "bc". Replacing that
  // counts as a single change.
  edit->SetSelStart(1);
  edit->SetSelLength(2);
  EXPECT_EQ(edit->SelText(), u"bc");
  edit->SetSelText(u"X");
  EXPECT_EQ(edit->Text(), u"aXd");
  EXPECT_EQ(changes, 3);
  // A window made again keeps the text and the modified flag.
  edit->SetAlignment(taRightJustify);
  EXPECT_EQ(edit->Text(), u"aXd");
  EXPECT_TRUE(edit->Modified());
  EXPECT_TRUE(GetWindowLong(edit->Handle(), GWL_STYLE) & ES_RIGHT);

  auto* memo = Add<TMemo>(10, 50, 200, 100);
  memo->Lines()->Add(u"first");
  memo->Lines()->Add(u"second");
  EXPECT_EQ(memo->Lines()->Count(), 2);
  EXPECT_EQ(memo->Lines()->Strings(1), u"second");
  memo->Lines()->Strings(0);
  memo->Lines()->Delete(0);
  EXPECT_EQ(memo->Text(), u"second");
  // The point is column and line, not pixels: the fourth character of the first line.
  memo->SetCaretPos(TPoint(3, 0));
  EXPECT_EQ(memo->CaretPos(), TPoint(3, 0));
}

TEST_F(EditControls, AutoSizeFollowsTheFont) {
  MakeForm();
  // Made without Add, which sets the parent before the bounds. Here the height of 40 must be in
  // place first, so that the new window has something to correct.
  auto* edit = new TEdit(form);
  edit->SetBounds(10, 10, 200, 40);
  edit->SetParent(form);  // the window is made here, and takes its height
  // Reads the control's font at every call, so the expected height follows each font change below.
  // The old font is selected back before the DC is deleted.
  const auto lineHeight = [edit] {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, GetFontHandle(*edit->Font()));
    TEXTMETRICW tm;
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    DeleteDC(dc);
    return static_cast<int>(tm.tmHeight);
  };
  ASSERT_TRUE(edit->HandleAllocated());
  EXPECT_EQ(edit->Height(), lineHeight() + 8);  // the 3-D border and two pixels each side
  edit->Font()->SetSize(20);
  EXPECT_EQ(edit->Height(), lineHeight() + 8);
  edit->SetBorderStyle(bsNone);
  // Without the border its two pixels at top and bottom go, 8 - 4, and the inner two on each side
  // stay.
  EXPECT_EQ(edit->Height(), lineHeight() + 4);
  // AutoSize goes off before the height is set, as it would otherwise pull the height back to the
  // font's. The font change that follows must then leave the 50 alone.
  edit->SetAutoSize(false);
  edit->SetHeight(50);
  edit->Font()->SetSize(8);
  EXPECT_EQ(edit->Height(), 50);
}

TEST_F(EditControls, AutoSelectOnTabNotOnClick) {
  auto* first = Add<TEdit>(10, 10, 200, 25);
  auto* second = Add<TEdit>(10, 50, 200, 25);
  second->SetText(u"selected");
  first->SetFocus();
  Pump();
  Run(u"Tab");
  EXPECT_TRUE(second->Focused());
  EXPECT_EQ(Selection(second), std::make_pair(0, 8));
  // The focus has to leave the second edit first, so that the click is what brings it back. If
  // entering by mouse selected the text, the result would be 0 to 8 instead of a caret at 3.
  first->SetFocus();
  Pump();
  const POINT p = ScreenPosOf(second, 3);
  vcltest::Click(p.x, p.y + 4);
  Pump();
  EXPECT_EQ(Selection(second), std::make_pair(3, 3));
}

TEST_F(EditControls, MemoReturnsAndTabs) {
  auto* memo = Add<TMemo>(10, 10, 200, 100);
  auto* after = Add<TEdit>(10, 150, 200, 25);
  Prepare(memo, u"ab", 1, 1);
  Run(u"Ret");
  EXPECT_EQ(memo->Text(), u"a\r\nb");
  Run(u"Tab");
  EXPECT_TRUE(after->Focused());  // without WantTabs Tab moves on
  memo->SetWantTabs(true);
  memo->SetWantReturns(false);
  Prepare(memo, u"ab", 1, 1);
  // The wanted Tab goes in as a character. The unwanted Ret neither adds a line nor moves the
  // focus.
  Run(u"Tab Ret");
  EXPECT_EQ(memo->Text(), u"a\tb");
  EXPECT_TRUE(memo->Focused());
}

}  // namespace
