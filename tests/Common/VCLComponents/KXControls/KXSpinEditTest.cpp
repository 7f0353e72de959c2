// Spin edits: the value rules (steps in the value's own range, limits,
// MaxValue 0, the typing filter, "." in any locale).
#include <gtest/gtest.h>

#include "Common/VCLComponents/KXControls/KXSpinValue.h"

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

}  // namespace
