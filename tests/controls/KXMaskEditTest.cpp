// The masked edit on the headless display: typed keys through the mask into
// Text (with and without saved literals), paste, Escape, and the check on
// leaving it.
#include "controls/KXMaskEdit.h"

#include <gtest/gtest.h>

#include "controls/ControlsTestSupport.h"
#include "core/MultiLang.h"
#include "platform/user/Clipboard.h"

using namespace controlstest;

namespace {

// Holds a masked edit and a plain one on the same form. The second gives the focus somewhere to
// go, since entering and leaving the masked edit is what saves and checks its text.
class KXMaskEditTest : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    form = MakeForm(50, 50, 400, 200);
    edit = new TKXMaskEdit(form);
    edit->SetParent(form);
    edit->SetBounds(10, 10, 160, 24);
    other = new TKXEdit(form);
    other->SetParent(form);
    other->SetBounds(10, 60, 160, 24);
    form->Show();
    Pump();
  }
  // Moves the focus into the edit from the other one (the edit saves its
  // text on entry).
  void FocusEdit() {
    // Going to the other edit first makes the next step a real entry even when the masked edit
    // already had the focus.
    form->FocusControl(other);
    Pump();
    form->FocusControl(edit);
    Pump();
    // Puts the caret at the first position with nothing selected, so typed keys fill the mask from
    // its start.
    edit->SetSelStart(0);
    edit->SetSelLength(0);
  }
  // Sends one key at a time and pumps after each, so every key meets the text the one before left.
  // "<" and ">" stand for editing keys and cannot be typed as characters.
  void Type(const UnicodeString& keys) {
    for (const WideChar k : keys) {
      if (k == u'<') vcltest::Key(VK_BACK, u"\b");
      else if (k == u'>') vcltest::Key(VK_DELETE);
      else vcltest::Key(0, UnicodeString(1, k));
      Pump();
    }
  }
  TForm* form = nullptr;
  TKXMaskEdit* edit = nullptr;
  TKXEdit* other = nullptr;
};

TEST_F(KXMaskEditTest, KeysThroughTheMaskIntoText) {
  // The second field of a mask says whether Text keeps the literals: "12:34" with 1, "1234" with
  // 0. Unfilled positions show the third field's character in EditText and become spaces in Text.
  // A typed ":" moves on to the literal, so "1:5" gives "1_:5_". In "123<<9" the two Backspaces
  // take out 3 and 2, and 9 lands in second place.
  const struct {
    const char16_t* mask;
    const char16_t* keys;  // "<" Backspace, ">" Delete
    const char16_t* editText;
    const char16_t* text;
  } kCases[] = {
      {u"90:00;1;_", u"1234", u"12:34", u"12:34"},
      {u"90:00;0;_", u"1234", u"12:34", u"1234"},
      {u"90:00;1;_", u"1:5", u"1_:5_", u"1 :5 "},
      {u"90:00;0;_", u"1x2y3", u"12:3_", u"123 "},  // refused characters change nothing
      {u"90:00;0;_", u"123<<9", u"19:__", u"19  "},
      {u">LL-000;0;*", u"ab-123", u"AB-123", u"AB123"},
      {u"#9999;0; ", u"-42", u"-42  ", u"-42  "},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(AnsiString(UTF8Encode(UnicodeString(c.mask) + u" keys " + c.keys)).c_str());
    // The mask and the empty text must be in place before the focus arrives, since the edit saves
    // its text on entry.
    edit->SetEditMask(c.mask);
    edit->Clear();
    FocusEdit();
    Type(c.keys);
    EXPECT_EQ(edit->EditText(), c.editText);
    EXPECT_EQ(edit->Text(), c.text);
    EXPECT_TRUE(edit->Modified());
  }
}

TEST_F(KXMaskEditTest, TextWrittenThroughTheMaskAndAnEmptyMask) {
  edit->SetEditMask(u"00/00;0;_");
  // Four digits and the slash: the length counts the literals too, though the text written next
  // leaves the slash out.
  EXPECT_EQ(edit->MaxLength(), 5);
  edit->SetText(u"0712");
  EXPECT_EQ(edit->EditText(), u"07/12");
  EXPECT_EQ(edit->Text(), u"0712");
  edit->SetEditMask(u"");
  EXPECT_EQ(edit->MaxLength(), 0);
  EXPECT_FALSE(edit->IsMasked());
  edit->SetText(u"free text");
  EXPECT_EQ(edit->Text(), u"free text");
}

TEST_F(KXMaskEditTest, PasteAndCutGoThroughTheMask) {
  edit->SetEditMask(u"90:00;1;_");
  edit->Clear();
  FocusEdit();
  // The x and the space fit no position and are dropped; the remaining characters fill the mask as
  // if typed.
  SetClipboardText(u"1x2:3 4");
  SendMessage(edit->Handle(), WM_PASTE, 0, 0);
  EXPECT_EQ(edit->EditText(), u"12:34");

  // Position 3 is the first digit after the colon. Cutting two from there leaves blanks and keeps
  // the literal.
  edit->SetSelStart(3);
  edit->SetSelLength(2);
  SendMessage(edit->Handle(), WM_CUT, 0, 0);
  UnicodeString cut;
  ASSERT_TRUE(GetClipboardText(cut));
  EXPECT_EQ(cut, u"34");
  EXPECT_EQ(edit->EditText(), u"12:__");
}

TEST_F(KXMaskEditTest, EscapeRestoresTheTextOfEntryAndIsHandled) {
  edit->SetEditMask(u"90:00;1;_");
  edit->SetText(u"12:34");
  FocusEdit();
  // Typing replaces the characters at the caret and does not push them along, so 34 stays where it
  // is.
  Type(u"99");
  EXPECT_EQ(edit->EditText(), u"99:34");
  vcltest::Key(VK_ESCAPE);
  Pump();
  EXPECT_EQ(edit->EditText(), u"12:34");
  EXPECT_FALSE(edit->Modified());
  EXPECT_TRUE(edit->Focused());
}

TEST_F(KXMaskEditTest, AnInvalidExitRaisesAndTakesTheFocusBack) {
  ASSERT_GT(LoadLanguages(BinFolder() + u"Resource/KVRLanguages/*.dat"), 0);
  ASSERT_TRUE(SelectLanguage(u"ENU"));
  UnicodeString raised;
  // The check fails during a change of focus, so its exception arrives at this handler instead of
  // at the call. The handler refers to a local variable and is removed again below.
  Application->OnException = [&](TObject*, const Exception& e) { raised = e.Message(); };
  edit->SetEditMask(u"90:00;1;_");
  edit->Clear();
  FocusEdit();
  Type(u"1:5");  // positions 2 and 5 are required and empty
  form->FocusControl(other);
  Pump();
  Application->OnException = nullptr;
  EXPECT_EQ(raised, GetLangString(u"SMaskEditErr"));
  EXPECT_EQ(raised, u"Invalid input value.  Use escape key to abandon changes");
  EXPECT_TRUE(edit->Focused()) << "the edit takes the focus back";
  // The text is "1_:5_", whose first empty required position has index 1.
  EXPECT_EQ(edit->SelStart(), 1) << "at the first wrong position";

  // Filled in, it lets the focus go.
  edit->SetSelLength(0);
  Type(u"2");
  // Index 4 is the last position, after the colon and the 5. With it filled, "12:56" passes the
  // check.
  edit->SetSelStart(4);
  Type(u"6");
  form->FocusControl(other);
  Pump();
  EXPECT_TRUE(other->Focused());
  EXPECT_EQ(edit->Text(), u"12:56");
}

}  // namespace
