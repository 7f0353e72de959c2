// Spin edits: the value rules (steps in the value's own range, limits,
// MaxValue 0, the typing filter, "." in any locale), and the controls on
// the headless display: steps with their events, auto-repeat on the fake
// clock, typing and leaving.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/ControlsTestSupport.h"
#include "controls/KXSpinEditEx.h"
#include "controls/KXSpinValue.h"

using namespace controlstest;

namespace {

TEST(SpinRange, StepAndLimitTable) {
  const struct {
    Integer min, max, increment, value;
    bool up;
    Integer stepped, limited;
    TUpDownDirection direction;
  } kCases[] = {
      {0, 100, 1, 50, true, 51, 51, updUp},
      {0, 100, 1, 50, false, 49, 49, updDown},
      {0, 100, 5, 98, true, 103, 100, updNone},   // past MaxValue: no direction, limited
      {0, 100, 5, 2, false, -3, 0, updNone},
      // No 16-bit wrap: 32767 + 1 is 32768.
      {0, 40000, 1, 32767, true, 32768, 32768, updUp},
      {-40000, 0, 1, -32768, false, -32769, -32769, updDown},  // MaxValue 0: no upper limit, MinValue holds
      {0, 0, 10, 95, true, 105, 105, updUp},                    // MaxValue 0 never lowers
      {0, 2147483647, 10, 2147483640, true, 2147483647, 2147483647, updUp},  // saturated, not wrapped
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.value << (c.up ? " up" : " down"));
    const TSpinRange<Integer> range{c.min, c.max, c.increment};
    const Integer stepped = range.Stepped(c.value, c.up);
    EXPECT_EQ(stepped, c.stepped);
    EXPECT_EQ(range.Limit(stepped), c.limited);
    EXPECT_EQ(range.Direction(stepped, c.up ? c.increment : -c.increment), c.direction);
  }
}

TEST(SpinRange, TextReadsAsValue) {
  const TSpinRange<Integer> range{10, 100, 1};
  EXPECT_EQ(range.Read(u"50"), 50);
  EXPECT_EQ(range.Read(u"abc"), 10);  // not a number: MinValue
  EXPECT_EQ(range.Read(u"500"), 100);
  EXPECT_EQ(range.Read(u"-5"), 10);
  const TSpinRange<Integer> unbounded{0, 0, 1};
  EXPECT_EQ(unbounded.Read(u"50"), 50);  // MaxValue 0: the getter does not lower either
}

TEST(SpinRange, DecimalsUseADotInAnyLocale) {
  const TFormatSettings saved = FormatSettings;
  FormatSettings.DecimalSeparator = u',';
  const TSpinRange<double> range{0, 100, 0.1};
  EXPECT_EQ(range.Format(1.25), u"1.25");
  EXPECT_DOUBLE_EQ(range.Read(u"2.5"), 2.5);
  EXPECT_DOUBLE_EQ(range.Read(u"2,5"), 0);  // not a number here: MinValue
  FormatSettings = saved;
}

TEST(SpinRange, TypingFilter) {
  const struct {
    double min;
    bool decimal;
    const char16_t* text;
    WideChar key;
    bool kept;
  } kCases[] = {
      {0, false, u"", u'7', true},     {0, false, u"", u'\b', true},   {0, false, u"", u'-', false},
      {-5, false, u"", u'-', true},    {0, false, u"", u'.', false},   {0, false, u"", u'a', false},
      {0, true, u"1", u'.', true},     {0, true, u"1.2", u'.', false}, {-1, true, u"", u'-', true},
      {0, true, u"", u'e', false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << char(c.key) << " after " << AnsiString(UTF8Encode(c.text)).c_str());
    if (c.decimal)
      EXPECT_EQ((TSpinRange<double>{c.min, 100, 0.1}.KeepsChar(c.key, c.text)), c.kept);
    else
      EXPECT_EQ((TSpinRange<Integer>{static_cast<Integer>(c.min), 100, 1}.KeepsChar(c.key, c.text)), c.kept);
  }
}

class KXSpinEditTest : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    form = MakeForm(50, 50, 400, 200);
    spin = new TKXSpinEdit(form);
    spin->SetParent(form);
    spin->SetBounds(10, 10, 120, 24);
    decimal = new TKXSpinEditEx(form);
    decimal->SetParent(form);
    decimal->SetBounds(10, 50, 120, 24);
    other = new TKXEdit(form);
    other->SetParent(form);
    other->SetBounds(10, 100, 120, 24);
    spin->OnChangingEx = [this](TObject*, bool& allow, Integer value, TUpDownDirection direction) {
      events.push_back(std::to_string(value) + (direction == updUp ? "+" : direction == updDown ? "-" : "="));
      allow = allowUpTo == 0 || value <= allowUpTo;
    };
    spin->OnClick = [this](TObject*, TUDBtnType button) { events.push_back(button == btPrev ? "up" : "down"); };
    form->Show();
    Pump();
  }
  void Focus(TWinControl* c) {
    form->FocusControl(c);
    Pump();
  }
  POINT ScreenPoint(TWinControl* c, const TRect& windowRect) {
    RECT r{};
    GetWindowRect(c->Handle(), &r);
    return POINT{r.left + (windowRect.Left + windowRect.Right) / 2, r.top + (windowRect.Top + windowRect.Bottom) / 2};
  }
  TForm* form = nullptr;
  TKXSpinEdit* spin = nullptr;
  TKXSpinEditEx* decimal = nullptr;
  TKXEdit* other = nullptr;
  std::vector<std::string> events;
  Integer allowUpTo = 0;  // 0: every change allowed
};

// Each step asks the events twice: once with the stepped value, once inside
// the Value setter with the limited one.
TEST_F(KXSpinEditTest, StepAndLimitTableWithTheEvents) {
  const struct {
    const char* what;
    Integer min, max, increment, start;
    UINT key;
    const char16_t* text;
    std::vector<std::string> events;
  } kCases[] = {
      {"up", 0, 100, 5, 50, VK_UP, u"55", {"55+", "55+", "up"}},
      {"down", 0, 100, 5, 50, VK_DOWN, u"45", {"45-", "45-", "down"}},
      {"past MaxValue", 0, 100, 5, 98, VK_UP, u"100", {"103=", "100+", "up"}},
      {"below MinValue", 10, 100, 5, 12, VK_DOWN, u"10", {"7=", "10-", "down"}},
      {"beyond 16 bits", 0, 40000, 1, 32767, VK_UP, u"32768", {"32768+", "32768+", "up"}},
      {"MaxValue 0 sets no upper limit", 0, 0, 10, 95, VK_UP, u"105", {"105+", "105+", "up"}},
  };
  Focus(spin);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    spin->SetMaxValue(std::max(c.max, 1));
    spin->SetMinValue(c.min);
    spin->SetMaxValue(c.max);
    spin->SetIncrement(c.increment);
    spin->SetText(UTF8ToString(std::to_string(c.start)));
    events.clear();
    vcltest::Key(c.key);
    Pump();
    EXPECT_EQ(spin->Text(), c.text);
    EXPECT_EQ(events, c.events);
  }
  // A refused step changes nothing and clicks nothing.
  spin->SetMaxValue(100);
  spin->SetIncrement(1);
  spin->SetText(u"10");
  allowUpTo = 10;
  events.clear();
  vcltest::Key(VK_UP);
  Pump();
  EXPECT_EQ(spin->Text(), u"10");
  EXPECT_EQ(events, (std::vector<std::string>{"11+"}));
}

TEST_F(KXSpinEditTest, MaxValueZeroDoesNotClampInSetterOrGetter) {
  spin->SetMaxValue(0);
  spin->SetValue(50);
  EXPECT_EQ(spin->Text(), u"50");
  EXPECT_EQ(spin->Value(), 50);
  spin->SetMaxValue(40);
  EXPECT_EQ(spin->Text(), u"40") << "a new MaxValue lowers the value";
  spin->SetValue(-3);
  EXPECT_EQ(spin->Value(), 0);
}

TEST_F(KXSpinEditTest, HeldKeysRepeatEvery30MsAndTheMouseEvery100) {
  Focus(spin);
  spin->SetMaxValue(10000);
  spin->SetText(u"0");
  const Int64 blink = GetCaretBlinkTime();
  vcltest::KeyDown(VK_UP);
  Pump();
  EXPECT_EQ(spin->Value(), 1) << "one step at once";
  clock.Advance(blink - 1);
  Pump();
  EXPECT_EQ(spin->Value(), 1);
  clock.Advance(1);
  Pump();
  EXPECT_EQ(spin->Value(), 2) << "the first repeat after the blink time";
  for (int i = 0; i < 3; ++i) {
    clock.Advance(29);
    Pump();
    EXPECT_EQ(spin->Value(), 2 + i);
    clock.Advance(1);
    Pump();
    EXPECT_EQ(spin->Value(), 3 + i);
  }
  vcltest::KeyUp(VK_UP);
  Pump();
  clock.Advance(1000);
  Pump();
  EXPECT_EQ(spin->Value(), 5) << "released: no more steps";

  // The mouse on the down button.
  const POINT down = ScreenPoint(spin, spin->DownRect(false));
  vcltest::MouseMove(down.x, down.y);
  Pump();
  EXPECT_TRUE(spin->DownHot());
  vcltest::LeftDown();
  Pump();
  EXPECT_EQ(spin->Value(), 4);
  EXPECT_TRUE(spin->DownPressed());
  clock.Advance(blink);
  Pump();
  EXPECT_EQ(spin->Value(), 3);
  clock.Advance(99);
  Pump();
  EXPECT_EQ(spin->Value(), 3);
  clock.Advance(1);
  Pump();
  EXPECT_EQ(spin->Value(), 2);
  vcltest::LeftUp();
  Pump();
  EXPECT_FALSE(spin->DownPressed());
  clock.Advance(1000);
  Pump();
  EXPECT_EQ(spin->Value(), 2);
}

TEST_F(KXSpinEditTest, TypingKeepsOnlyWhatANumberTakes) {
  Focus(spin);
  spin->SetText(u"");
  for (const WideChar k : UnicodeString(u"1a-2.3")) vcltest::Key(0, UnicodeString(1, k));
  Pump();
  EXPECT_EQ(spin->Text(), u"123");

  Focus(decimal);
  decimal->SetText(u"");
  for (const WideChar k : UnicodeString(u"1.2.3")) vcltest::Key(0, UnicodeString(1, k));
  Pump();
  EXPECT_EQ(decimal->Text(), u"1.23");
  EXPECT_DOUBLE_EQ(decimal->Value(), 1.23);
}

// Text that is no number stands for the last number the field held: it
// reads as that value and shows it again when the user leaves; a number
// is limited and written plainly.
TEST_F(KXSpinEditTest, LeavingWithTextThatIsNoNumberKeepsTheLastValue) {
  const struct {
    const char16_t* typed;
    Integer reads;
    const char16_t* after;
  } kCases[] = {{u"abc", 42, u"42"}, {u"", 42, u"42"}, {u"-", 42, u"42"},
                {u"250", 100, u"100"}, {u"17", 17, u"17"}, {u"007", 7, u"7"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(AnsiString(UTF8Encode(c.typed)).c_str());
    spin->SetValue(42);
    Focus(spin);
    spin->SetText(c.typed);
    EXPECT_EQ(spin->Value(), c.reads);
    Focus(other);
    EXPECT_EQ(spin->Text(), c.after);
  }
  decimal->SetValue(2.5);
  Focus(decimal);
  decimal->SetText(u"x");
  EXPECT_DOUBLE_EQ(decimal->Value(), 2.5);
  Focus(other);
  EXPECT_EQ(decimal->Text(), u"2.5");
}

// A field emptied with the keys keeps its value, steps from it, and the
// value comes back when the user leaves.
TEST_F(KXSpinEditTest, AFieldEmptiedByTheUserKeepsItsValue) {
  spin->SetMaxValue(1000);
  spin->SetValue(320);
  Focus(spin);
  vcltest::Key(VK_END);
  for (int i = 0; i < 3; ++i) vcltest::Key(VK_BACK);
  Pump();
  ASSERT_EQ(spin->Text(), u"");
  EXPECT_EQ(spin->Value(), 320);
  Focus(other);
  EXPECT_EQ(spin->Text(), u"320");

  Focus(spin);
  vcltest::Key(VK_END);
  for (int i = 0; i < 3; ++i) vcltest::Key(VK_BACK);
  vcltest::Key(VK_UP);
  Pump();
  EXPECT_EQ(spin->Text(), u"321") << "a step starts from the value kept";
}

// A handler that writes back the value it reads (as the clip editor does
// with what its player accepted) leaves what the user types as typed: the
// caret stays, an emptied field stays empty until the next digit.
TEST_F(KXSpinEditTest, AValueWrittenBackWhileTypingKeepsTheTypedText) {
  spin->SetMaxValue(1000);
  spin->SetValue(5);
  std::vector<UnicodeString> seen;
  spin->OnChange = [&](TObject*) {
    seen.push_back(spin->Text());
    spin->SetValue(spin->Value());
  };
  Focus(spin);
  vcltest::Key(VK_END);
  vcltest::Key(VK_BACK);
  vcltest::Type(u"120");
  Pump();
  EXPECT_EQ(spin->Text(), u"120");
  EXPECT_EQ(seen, (std::vector<UnicodeString>{u"", u"1", u"12", u"120"}));
  vcltest::Key(VK_HOME);
  vcltest::Type(u"0");
  Pump();
  EXPECT_EQ(spin->Text(), u"0120") << "a leading zero stays while typing";
  EXPECT_EQ(spin->Value(), 120);
  vcltest::Key(VK_END);
  vcltest::Type(u"4");
  Pump();
  EXPECT_EQ(spin->Text(), u"1000") << "a value past the limit written back shows the limit";
  Focus(other);
  Focus(spin);
  vcltest::Key(VK_END);
  vcltest::Type(u"\b\b\b\b");
  Pump();
  EXPECT_EQ(spin->Text(), u"");
  Focus(other);
  EXPECT_EQ(spin->Text(), u"1000");
}

// Ctrl+A selects the whole number, as in every text box, though a spin
// edit lets only a number's characters through: BackSpace then empties it
// and the digit typed next stands alone.
TEST_F(KXSpinEditTest, CtrlASelectsTheWholeNumber) {
  spin->SetMaxValue(10000);
  spin->SetValue(1919);
  decimal->SetMaxValue(100);
  decimal->SetValue(19.5);
  for (TWinControl* box : std::initializer_list<TWinControl*>{spin, decimal}) {
    SCOPED_TRACE(box == spin ? "integer" : "decimal");
    Focus(box);
    vcltest::Key(VK_HOME);
    vcltest::Key(VK_RIGHT);
    vcltest::KeyDown(VK_CONTROL);
    vcltest::Key('A');
    vcltest::KeyUp(VK_CONTROL);
    vcltest::Key(VK_BACK);
    vcltest::Key('5');
    Pump();
    EXPECT_EQ(box == spin ? spin->Text() : decimal->Text(), u"5");
  }
}

// The pointer moved from the text straight onto a button: the leave of the
// text comes after the move onto the button and must not take the button's
// hot state, so the click steps from the value just typed.
TEST_F(KXSpinEditTest, AClickOnAButtonStraightFromTheTextSteps) {
  spin->SetMaxValue(1000);
  const struct {
    const char* what;
    bool up;
    Integer value;
  } kCases[] = {{"up", true, 51}, {"down", false, 49}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    RECT w{};
    GetWindowRect(spin->Handle(), &w);
    vcltest::Click(w.left + 10, (w.top + w.bottom) / 2);
    Pump();
    ASSERT_TRUE(spin->Focused());
    spin->SelectAll();
    vcltest::Type(u"50");
    Pump();
    const POINT button = ScreenPoint(spin, c.up ? spin->UpRect(false) : spin->DownRect(false));
    vcltest::MouseMove(button.x, button.y);
    Pump();
    vcltest::LeftDown();
    Pump();
    vcltest::LeftUp();
    Pump();
    EXPECT_EQ(spin->Value(), c.value);
    EXPECT_FALSE(spin->UpPressed() || spin->DownPressed());
  }
}

}  // namespace
