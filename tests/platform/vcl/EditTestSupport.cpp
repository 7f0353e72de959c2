/*
 * Drives edit controls on a headless display the way a user would, and reads back what they show.
 * A test makes its form first, prepares an edit with text and a selection, then runs a short key
 * script against whatever has the focus. Queued messages are pumped after each step, so the
 * control has caught up before the test looks at it. Selection and character positions are asked
 * for by window messages.
 */
#include "platform/vcl/EditTestSupport.h"

namespace edittest {

namespace {

struct TNamedKey {
  const char16_t* name;
  UINT vk;
};
constexpr TNamedKey kKeys[] = {{u"Left", VK_LEFT},  {u"Right", VK_RIGHT}, {u"Up", VK_UP},       {u"Down", VK_DOWN},
                               {u"Home", VK_HOME},  {u"End", VK_END},     {u"PgUp", VK_PRIOR},  {u"PgDn", VK_NEXT},
                               {u"Del", VK_DELETE}, {u"Back", VK_BACK},   {u"Ret", VK_RETURN},  {u"Tab", VK_TAB},
                               {u"Ins", VK_INSERT}};

UINT KeyOf(const UnicodeString& name) {
  for (const TNamedKey& k : kKeys)
    if (name == k.name) return k.vk;
  // A letter's key code is its upper-case character: for c that is 2 + 65 = 67. Capitals are not
  // accepted as names; an unknown name fails the test but lets the script run on.
  if (name.size() == 1 && name[0] >= u'a' && name[0] <= u'z') return name[0] - u'a' + 'A';
  ADD_FAILURE() << "unknown key " << UTF8Encode(name);
  return 0;
}

}  // namespace

void EditFormTest::SetUp() {
  vcltest::InstallHeadless(clock);
  Pump();
}

void EditFormTest::TearDown() {
  // The form goes while the display is still installed, and the pump handles what its destruction
  // left queued.
  delete form;
  Pump();
  vcltest::RemoveHeadless();
}

void EditFormTest::MakeForm() {
  form = new TForm(nullptr);
  form->SetBorderStyle(bsNone);
  form->SetBounds(100, 100, 400, 300);
  form->SetColor(clWhite);
  form->Show();
  Pump();
}

// Blanks separate the steps. Quoted text is typed as it stands, blanks included, but cannot hold
// an apostrophe. Other tokens are key names, with S or C before a dash for Shift and Control:
// SC-Home holds both around Home.
void EditFormTest::Run(const UnicodeString& script) {
  size_t i = 0;
  while (i < script.size()) {
    if (script[i] == u' ') {
      ++i;
      continue;
    }
    if (script[i] == u'\'') {
      const size_t end = script.find(u'\'', i + 1);
      vcltest::Type(script.substr(i + 1, end - i - 1));
      Pump();
      i = end + 1;
      continue;
    }
    size_t end = script.find(u' ', i);
    if (end == UnicodeString::npos) end = script.size();
    UnicodeString token = script.substr(i, end - i);
    i = end;
    bool shift = false, ctrl = false;
    // A dash in first place has no modifiers before it, so the token stays whole.
    if (const size_t dash = token.find(u'-'); dash != UnicodeString::npos && dash > 0) {
      shift = token.substr(0, dash).find(u'S') != UnicodeString::npos;
      ctrl = token.substr(0, dash).find(u'C') != UnicodeString::npos;
      token = token.substr(dash + 1);
    }
    if (shift) vcltest::KeyDown(VK_SHIFT);
    if (ctrl) vcltest::KeyDown(VK_CONTROL);
    vcltest::Key(KeyOf(token));
    if (ctrl) vcltest::KeyUp(VK_CONTROL);
    if (shift) vcltest::KeyUp(VK_SHIFT);
    Pump();
  }
}

void EditFormTest::Prepare(TCustomEdit* edit, const UnicodeString& text, int anchor, int caret) {
  edit->SetFocus();
  Pump();
  edit->SetText(text);
  // Comes after SetText because the positions count in the new text.
  edit->Perform(EM_SETSEL, static_cast<WPARAM>(anchor), caret);
  Pump();
}

std::pair<int, int> EditFormTest::Selection(TCustomEdit* edit) {
  DWORD start = 0, end = 0;
  SendMessage(edit->Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return {static_cast<int>(start), static_cast<int>(end)};
}

POINT EditFormTest::PosOf(TCustomEdit* edit, int index) {
  const LRESULT r = SendMessage(edit->Handle(), EM_POSFROMCHAR, static_cast<WPARAM>(index), 0);
  // Both coordinates come packed in one result; these macros keep the sign, so a character
  // scrolled out to the left or above stays negative.
  return POINT{GET_X_LPARAM(r), GET_Y_LPARAM(r)};
}

POINT EditFormTest::ScreenPosOf(TCustomEdit* edit, int index) {
  POINT p = PosOf(edit, index);
  ClientToScreen(edit->Handle(), &p);
  return p;
}

// Finds the index by comparing the caret's point with that of each position, including the one
// after the last character. The first match wins; -1 means no caret or no match.
int EditFormTest::CaretIndex(TCustomEdit* edit) {
  POINT caret;
  if (!GetCaretPos(&caret)) return -1;
  const int length = static_cast<int>(edit->Text().size());
  for (int i = 0; i <= length; ++i) {
    const POINT p = PosOf(edit, i);
    if (p.x == caret.x && p.y == caret.y) return i;
  }
  return -1;
}

}  // namespace edittest
