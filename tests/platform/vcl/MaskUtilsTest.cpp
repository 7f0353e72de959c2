// Edit masks: the fields, formatting both ways, validation and editing
// through the mask.
#include <gtest/gtest.h>

#include "platform/rtl/SysUtils.h"
#include "platform/vcl/MaskUtils.h"

namespace {

TEST(EditMask, FieldsAndPositions) {
  const struct {
    const char16_t* mask;
    int length;
    bool save;
    WideChar blank;
    const char16_t* empty;
  } kCases[] = {
      {u"!90:00;1;_", 6, true, u'_', u"!__:__"},
      {u"00000;0;*", 5, false, u'*', u"*****"},
      {u"(999) 000", 9, true, u'_', u"(___) ___"},
      {u"\\0\\;0;0; ", 3, false, u' ', u"0; "},  // escaped "0" and ";" are literals
      {u">LL<ll<>cc", 6, true, u'_', u"______"},  // case switches take no position
      {u"", 0, true, u'_', u""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(AnsiString(UTF8Encode(c.mask)).c_str());
    const TEditMask mask(c.mask);
    EXPECT_EQ(mask.Length(), c.length);
    EXPECT_EQ(mask.SaveLiterals(), c.save);
    EXPECT_EQ(mask.Blank(), c.blank);
    EXPECT_EQ(mask.EmptyText(), c.empty);
  }
}

TEST(EditMask, FormatAndUnformat) {
  const struct {
    const char16_t* mask;
    const char16_t* value;
    const char16_t* editText;
    const char16_t* text;  // read back
  } kCases[] = {
      // Saved literals: the value lies over the positions one for one.
      {u"90:00;1;_", u"12:34", u"12:34", u"12:34"},
      {u"90:00;1;_", u" 5:0", u"_5:0_", u" 5:0 "},
      {u"90:00;1;_", u"1x:34", u"1_:34", u"1 :34"},  // a character the position refuses leaves it empty
      // Literals not saved: the value fills the input positions in order.
      {u"90:00;0;_", u"1234", u"12:34", u"1234"},
      {u"90:00;0;_", u"12", u"12:__", u"12  "},
      {u"000.00;0;*", u"12345", u"123.45", u"12345"},
      {u">LL-00;0;_", u"ab12", u"AB-12", u"AB12"},
      {u"<LLL;0;_", u"XyZ", u"xyz", u"xyz"},
      {u"#99;0;_", u"-42", u"-42", u"-42"},
      {u"aA;0;_", u"?7", u"_7", u" 7"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(AnsiString(UTF8Encode(UnicodeString(c.mask) + u" <- " + c.value)).c_str());
    const TEditMask mask(c.mask);
    EXPECT_EQ(mask.Format(c.value), c.editText);
    EXPECT_EQ(mask.Unformat(c.editText), c.text);
    EXPECT_EQ(mask.Format(mask.Unformat(c.editText)), c.editText);
  }
  EXPECT_EQ(FormatMaskText(u"00/00;0;_", u"0712"), u"07/12");
}

TEST(EditMask, FirstInvalidPosition) {
  const struct {
    const char16_t* mask;
    const char16_t* editText;
    int invalid;
  } kCases[] = {
      {u"90:00;1;_", u"_5:30", -1},  // an optional digit may stay empty
      {u"90:00;1;_", u"15:3_", 4},   // a required one may not
      {u"90:00;1;_", u"__:__", 1},
      {u"LL;1;_", u"A1", 1},        // a character the position does not take
      {u"ccC;1;_", u"___", 2},
      {u"#0;1;_", u"+7", -1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(AnsiString(UTF8Encode(UnicodeString(c.mask) + u" " + c.editText)).c_str());
    EXPECT_EQ(TEditMask(c.mask).FirstInvalid(c.editText), c.invalid);
  }
}

// Keys typed into an edit text: "<" Backspace, ">" Delete; every other
// character is typed.
TEST(EditMask, KeysThroughTheMask) {
  const struct {
    const char16_t* mask;
    const char16_t* keys;
    const char16_t* editText;
    int caret;
  } kCases[] = {
      {u"90:00;1;_", u"1234", u"12:34", 5},
      {u"90:00;1;_", u"1:3", u"1_:3_", 4},      // ":" moves past the literal
      {u"90:00;1;_", u"1x2", u"12:__", 3},      // a refused character changes nothing
      {u"90:00;1;_", u"123<<", u"1_:__", 1},    // Backspace steps back over the literal
      {u"90:00;1;_", u"12345", u"12:34", 5},    // nothing past the last position
      {u">LL-00;0;_", u"ab-12", u"AB-12", 5},
      {u"(000) 000;0;_", u"555123", u"(555) 123", 9},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(AnsiString(UTF8Encode(UnicodeString(c.mask) + u" keys " + c.keys)).c_str());
    const TEditMask mask(c.mask);
    TEditMask::TEditState state{mask.EmptyText(), mask.NextInput(0), 0};
    for (const WideChar key : UnicodeString(c.keys)) {
      if (key == u'<') mask.DeleteBack(state);
      else if (key == u'>') mask.DeleteForward(state);
      else mask.TypeChar(state, key);
    }
    EXPECT_EQ(state.text, c.editText);
    EXPECT_EQ(state.selStart, c.caret);
  }
}

TEST(EditMask, SelectionIsEmptiedFirst) {
  const TEditMask mask(u"90:00;1;_");
  TEditMask::TEditState state{u"12:34", 1, 3};  // "2:3"
  EXPECT_TRUE(mask.TypeChar(state, u'7'));
  EXPECT_EQ(state.text, u"17:_4");
  EXPECT_EQ(state.selStart, 3);

  state = {u"12:34", 1, 3};
  EXPECT_FALSE(mask.TypeChar(state, u'x'));  // refused: the selection stays
  EXPECT_EQ(state.text, u"12:34");
  EXPECT_EQ(state.selLength, 3);

  state = {u"12:34", 0, 5};
  EXPECT_TRUE(mask.DeleteForward(state));
  EXPECT_EQ(state.text, u"__:__");
}

TEST(EditMask, PasteThroughTheMask) {
  const struct {
    const char16_t* mask;
    const char16_t* start;
    int selStart, selLength;
    const char16_t* pasted;
    const char16_t* editText;
    int caret;
  } kCases[] = {
      {u"90:00;1;_", u"__:__", 0, 0, u"12:34", u"12:34", 5},
      {u"90:00;1;_", u"__:__", 0, 0, u"1234", u"12:34", 5},
      {u"90:00;1;_", u"12:34", 3, 2, u"5x9", u"12:59", 5},     // refused characters dropped
      {u"000;0;_", u"___", 0, 0, u"123456", u"123", 3},        // the rest cut off
      {u"LLL;0;_", u"abc", 0, 3, u"1 2", u"___", 0},           // nothing taken: the selection still goes
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(AnsiString(UTF8Encode(UnicodeString(c.mask) + u" paste " + c.pasted)).c_str());
    const TEditMask mask(c.mask);
    TEditMask::TEditState state{c.start, c.selStart, c.selLength};
    mask.Paste(state, c.pasted);
    EXPECT_EQ(state.text, c.editText);
    EXPECT_EQ(state.selStart, c.caret);
  }
}

}  // namespace
