#include <gtest/gtest.h>

#include "platform/rtl/SysUtils.h"
#include "TestSupport.h"

TEST(Utf, RoundTripsEveryPlaneIncludingSurrogatePairs) {
  const std::string samples[] = {"", "plain ASCII", "caf\xC3\xA9", "\xE4\xB8\xAD\xE6\x96\x87",
                                 "emoji \xF0\x9F\x98\x80 and \xF0\x90\x80\x80", "\xF4\x8F\xBF\xBF"};
  for (const auto& s : samples) {
    UnicodeString w = UTF8ToString(s);
    EXPECT_EQ(UTF8Encode(w), s);
  }
  UnicodeString smile = UTF8ToString("\xF0\x9F\x98\x80");
  ASSERT_EQ(smile.size(), 2u);
  EXPECT_EQ(smile[0], 0xD83D);
  EXPECT_EQ(smile[1], 0xDE00);
}

TEST(Utf, MalformedInputBecomesReplacementCharacters) {
  struct Case { std::string in; UnicodeString out; } cases[] = {
      {"a\x80z", u"a\uFFFDz"},          // stray continuation byte
      {"\xC3", u"\uFFFD"},               // truncated sequence
      {"\xC0\xAF", u"\uFFFD"},           // overlong
      {"\xED\xA0\x80", u"\uFFFD"},       // encoded surrogate
      {"\xF5\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // invalid lead, then stray continuations
  };
  for (const auto& c : cases) EXPECT_EQ(UTF8ToString(c.in), c.out);
  EXPECT_EQ(UTF8Encode(u"\xD800x"), "\xEF\xBF\xBDx");  // lone surrogate
}

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <vector>

namespace {

// Restores the process-wide format settings a test changes.
struct SettingsGuard {
  TFormatSettings saved = FormatSettings;
  ~SettingsGuard() { FormatSettings = saved; }
};

std::string N(const UnicodeString& s) { return UTF8Encode(s); }

using testsupport::MessageOf;

}  // namespace

// ---- Format -------------------------------------------------------------------

TEST(Format, FormatsEveryTypeWithWidthPrecisionAndIndex) {
  const void* null = nullptr;
  struct Case { UnicodeString got, want; } cases[] = {
      {Format(u"%d|%5d|%-5d|", {42, 42, 42}), u"42|   42|42   |"},
      {Format(u"%.4d %.1d", {-12, 345}), u"-0012 345"},
      {Format(u"%d", {-9223372036854775807LL - 1}), u"-9223372036854775808"},
      {Format(u"%u %u", {-1, 7LL}), u"4294967295 7"},
      {Format(u"%x %X %.4x", {255, 171, 255}), u"FF AB 00FF"},
      {Format(u"%x|%x", {-1, -1LL}), u"FFFFFFFF|FFFFFFFFFFFFFFFF"},
      {Format(u"%s|%5s|%-5s|%.2s", {u"abc", u"abc", "abc", u"abc"}), u"abc|  abc|abc  |ab"},
      {Format(u"%s%s", {u'x', std::string("\xC3\xA9")}), u"x\u00E9"},
      {Format(u"%1:s %0:s %s", {u"a", u"b"}), u"b a b"},  // sequential arguments resume after an index
      {Format(u"%*d|%-*.*f|", {4, 7, 6, 1, 2.25}), u"   7|2.3   |"},
      {Format(u"%f %.3f %.0f %.2f", {3.14159, 2.0, 2.5, 0.125}), u"3.14 2.000 3 0.13"},
      {Format(u"%.2f %.1f", {-1.005, 1e-9}), u"-1.00 0.0"},
      {Format(u"%n|%.0n|%.1n", {1234567.891, -999999.5, 12.0}), u"1,234,567.89|-1,000,000|12.0"},
      {Format(u"%e", {100.0}), u"1.00000000000000E+002"},
      {Format(u"%.3e %e", {-1234.5, 0.0}), u"-1.23E+003 0.00000000000000E+000"},
      {Format(u"%.4e", {1.5e-120}), u"1.500E-120"},
      {Format(u"%g %g %g %g", {123.456, 0.000001, 1e20, 0.1}), u"123.456 1E-6 1E20 0.1"},
      {Format(u"%.3g %g", {1234.0, 1.0 / 3}), u"1.23E3 0.333333333333333"},
      {Format(u"%p", {null}), u"0000000000000000"},
      {Format(u"100%% of %d%%", {5}), u"100% of 5%"},
      {Format(u"no arguments", {}), u"no arguments"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(N(cases[i].got), N(cases[i].want)) << "case " << i;
}

TEST(Format, UsesTheDecimalSeparatorOfTheSettings) {
  SettingsGuard guard;
  FormatSettings.DecimalSeparator = u',';
  FormatSettings.ThousandSeparator = u'.';
  EXPECT_EQ(Format(u"%.2f %g %n %.2e", {1.5, 0.25, 1234.5, 1.0}), u"1,50 0,25 1.234,50 1,0E+000");
}

TEST(Format, MismatchedOrMissingArgumentsRaiseConvertError) {
  struct Case { UnicodeString format; std::function<void()> call; } cases[] = {
      {u"%d", [] { Format(u"%d", {1.5}); }},
      {u"%s", [] { Format(u"%s", {1}); }},
      {u"%f", [] { Format(u"%f", {1}); }},
      {u"%x", [] { Format(u"%x", {u"a"}); }},
      {u"%p", [] { Format(u"%p", {1}); }},
      {u"%d %d", [] { Format(u"%d %d", {1}); }},
      {u"%2:d", [] { Format(u"%2:d", {1, 2}); }},
      {u"%*d", [] { Format(u"%*d", {u"4", 1}); }},
      {u"%y", [] { Format(u"%y", {1}); }},
      {u"50%", [] { Format(u"50%", {}); }},
      {u"%.d", [] { Format(u"%.d", {1}); }},
  };
  for (auto& c : cases)
    EXPECT_EQ(N(MessageOf<EConvertError>(c.call)),
              N(u"Format '" + c.format + u"' invalid or incompatible with argument"));
}

// ---- Numbers ------------------------------------------------------------------

TEST(StrToInt, ParsesDecimalAndHexadecimalWithinRange) {
  struct Case { UnicodeString text; std::optional<Int64> as32, as64; } cases[] = {
      {u"123", 123, 123},
      {u"-123", -123, -123},
      {u"+7", 7, 7},
      {u"007", 7, 7},
      {u"$FF", 255, 255},
      {u"0x1f", 31, 31},
      {u"0XAb", 171, 171},
      {u"-$10", -16, -16},
      {u"$FFFFFFFF", -1, 0xFFFFFFFFLL},  // hexadecimal spans the unsigned range
      {u"$100000000", std::nullopt, 0x100000000LL},
      {u"$FFFFFFFFFFFFFFFF", std::nullopt, -1},
      {u"2147483647", 2147483647, 2147483647},
      {u"-2147483648", -2147483647LL - 1, -2147483647LL - 1},
      {u"2147483648", std::nullopt, 2147483648LL},
      {u"9223372036854775807", std::nullopt, INT64_MAX},
      {u"-9223372036854775808", std::nullopt, INT64_MIN},
      {u"9223372036854775808", std::nullopt, std::nullopt},
      {u" 1", std::nullopt, std::nullopt},
      {u"1 ", std::nullopt, std::nullopt},
      {u"", std::nullopt, std::nullopt},
      {u"-", std::nullopt, std::nullopt},
      {u"$", std::nullopt, std::nullopt},
      {u"0x", std::nullopt, std::nullopt},
      {u"12a", std::nullopt, std::nullopt},
      {u"1.0", std::nullopt, std::nullopt},
      {u"$G", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(N(c.text));
    Integer v32 = 99;
    EXPECT_EQ(TryStrToInt(c.text, v32), c.as32.has_value());
    if (c.as32) {
      EXPECT_EQ(v32, *c.as32);
    }
    EXPECT_EQ(StrToIntDef(c.text, -7), c.as32.value_or(-7));
    Int64 v64 = 99;
    EXPECT_EQ(TryStrToInt64(c.text, v64), c.as64.has_value());
    if (c.as64) {
      EXPECT_EQ(v64, *c.as64);
    }
    EXPECT_EQ(StrToInt64Def(c.text, -7), c.as64.value_or(-7));
  }
  EXPECT_EQ(MessageOf<EConvertError>([] { StrToInt(u"abc"); }), u"'abc' is not a valid integer value");
  EXPECT_EQ(MessageOf<EConvertError>([] { StrToInt64(u""); }), u"'' is not a valid integer value");
}

TEST(StrToFloat, ParsesWithTheDecimalSeparator) {
  struct Case { UnicodeString text; std::optional<double> value; } cases[] = {
      {u"1.5", 1.5},        {u" \t-2.5e3 ", -2500.0}, {u"1E-2", 0.01},  {u".5", 0.5},
      {u"5.", 5.0},         {u"+3", 3.0},             {u"1e-999", 0.0}, {u"1,5", std::nullopt},
      {u"", std::nullopt},  {u" ", std::nullopt},     {u"e5", std::nullopt}, {u"1e", std::nullopt},
      {u".", std::nullopt}, {u"1.2.3", std::nullopt}, {u"1e999", std::nullopt}, {u"1 2", std::nullopt},
      {u"0x10", std::nullopt}, {u"INF", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(N(c.text));
    double v = 0;
    EXPECT_EQ(TryStrToFloat(c.text, v), c.value.has_value());
    if (c.value) {
      EXPECT_DOUBLE_EQ(v, *c.value);
    }
  }
  TFormatSettings comma;
  comma.DecimalSeparator = u',';
  EXPECT_DOUBLE_EQ(StrToFloat(u"1,25", comma), 1.25);
  EXPECT_EQ(MessageOf<EConvertError>([&] { StrToFloat(u"1.25", comma); }),
            u"'1.25' is not a valid floating point value");
  SettingsGuard guard;
  FormatSettings.DecimalSeparator = u',';
  EXPECT_DOUBLE_EQ(StrToFloat(u"-0,5"), -0.5);
  EXPECT_DOUBLE_EQ(StrToFloatDef(u"0.5", 9.0), 9.0);
}

TEST(FloatToStr, WritesTheShortestTextOfFifteenDigits) {
  struct Case { double value; UnicodeString text; } cases[] = {
      {0.0, u"0"},
      {0.1, u"0.1"},
      {-1.5, u"-1.5"},
      {100.0, u"100"},
      {1.0 / 3, u"0.333333333333333"},
      {2.0 / 3, u"0.666666666666667"},
      {0.1 + 0.2, u"0.3"},
      {123456789012345.0, u"123456789012345"},
      {1e15, u"1E15"},
      {1e20, u"1E20"},
      {-1.5e-10, u"-1.5E-10"},
      {0.00001, u"0.00001"},
      {0.000001, u"1E-6"},
      {9.999999999999999e22, u"1E23"},
  };
  for (const auto& c : cases) EXPECT_EQ(N(FloatToStr(c.value)), N(c.text)) << c.value;
  TFormatSettings comma;
  comma.DecimalSeparator = u',';
  EXPECT_EQ(FloatToStr(2.5, comma), u"2,5");
  // Round trip through text keeps fifteen significant digits.
  for (double v : {3.14159265358979, -2.5e-7, 1e300, 123.456})
    EXPECT_DOUBLE_EQ(StrToFloat(FloatToStr(v)), v);
}

TEST(StrToBool, ReadsNamesAndNumbers) {
  struct Case { UnicodeString text; std::optional<bool> value; } cases[] = {
      {u"True", true}, {u"false", false}, {u"TRUE", true}, {u"0", false},
      {u"-1", true},   {u"2.5", true},    {u"yes", std::nullopt}, {u"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(N(c.text));
    if (c.value) {
      EXPECT_EQ(StrToBool(c.text), *c.value);
    } else {
      EXPECT_EQ(MessageOf<EConvertError>([&] { StrToBool(c.text); }),
                u"'" + c.text + u"' is not a valid boolean value");
      EXPECT_TRUE(StrToBoolDef(c.text, true));
    }
  }
  EXPECT_EQ(BoolToStr(true), u"-1");
  EXPECT_EQ(BoolToStr(false), u"0");
  EXPECT_EQ(BoolToStr(true, true), u"True");
  EXPECT_EQ(BoolToStr(false, true), u"False");
}

TEST(IntToStr, WritesDecimalAndHexadecimal) {
  EXPECT_EQ(IntToStr(0), u"0");
  EXPECT_EQ(IntToStr(INT64_MIN), u"-9223372036854775808");
  EXPECT_EQ(IntToHex(255, 4), u"00FF");
  EXPECT_EQ(IntToHex(0x12345, 2), u"12345");  // never truncates
  EXPECT_EQ(IntToHex(-1, 2), u"FFFFFFFFFFFFFFFF");
}

// ---- Strings ------------------------------------------------------------------

TEST(StrFunctions, CopyDeleteInsertPosClampLikeThePlatform) {
  const UnicodeString s = u"abcdef";
  struct CopyCase { int index, count; UnicodeString out; } copies[] = {
      {2, 3, u"bcd"}, {1, 6, u"abcdef"}, {0, 2, u"ab"}, {-5, 2, u"ab"}, {5, 10, u"ef"},
      {6, 1, u"f"},   {7, 1, u""},       {3, 0, u""},   {3, -1, u""},   {1, INT32_MAX, u"abcdef"},
  };
  for (const auto& c : copies) EXPECT_EQ(N(Copy(s, c.index, c.count)), N(c.out)) << c.index << "," << c.count;
  EXPECT_EQ(Copy(s, 3), u"cdef");
  EXPECT_EQ(Copy(u"", 1, 1), u"");

  struct DeleteCase { int index, count; UnicodeString out; } deletes[] = {
      {2, 2, u"adef"}, {1, 1, u"bcdef"}, {5, 10, u"abcd"}, {0, 2, u"abcdef"},
      {7, 1, u"abcdef"}, {1, 0, u"abcdef"}, {3, -2, u"abcdef"},
  };
  for (const auto& c : deletes) {
    UnicodeString t = s;
    Delete(t, c.index, c.count);
    EXPECT_EQ(N(t), N(c.out)) << c.index << "," << c.count;
  }

  struct InsertCase { int index; UnicodeString out; } inserts[] = {
      {1, u"XYabc"}, {2, u"aXYbc"}, {4, u"abcXY"}, {0, u"XYabc"}, {-3, u"XYabc"}, {10, u"abcXY"},
  };
  for (const auto& c : inserts) {
    UnicodeString t = u"abc";
    Insert(u"XY", t, c.index);
    EXPECT_EQ(N(t), N(c.out)) << c.index;
  }

  struct PosCase { UnicodeString sub, text; int offset, out; } positions[] = {
      {u"cd", u"abcdef", 1, 3}, {u"a", u"abca", 2, 4}, {u"a", u"abca", 5, 0}, {u"a", u"abca", 0, 0},
      {u"", u"abc", 1, 0},      {u"x", u"abc", 1, 0},  {u"abcd", u"abc", 1, 0}, {u"c", u"abc", 3, 3},
  };
  for (const auto& c : positions)
    EXPECT_EQ(Pos(c.sub, c.text, c.offset), c.out) << N(c.sub) << " in " << N(c.text) << " from " << c.offset;
}

TEST(StrFunctions, CaseTrimCompareAndReplace) {
  EXPECT_EQ(Trim(u"\t a b \r\n"), u"a b");
  EXPECT_EQ(TrimLeft(u"  a "), u"a ");
  EXPECT_EQ(TrimRight(u"  a \x01"), u"  a");
  EXPECT_EQ(Trim(u" \u00A0x\u00A0 "), u"\u00A0x\u00A0");  // only characters up to the blank
  EXPECT_EQ(UpperCase(u"abc\u00E9Z"), u"ABC\u00E9Z");
  EXPECT_EQ(LowerCase(u"ABC\u00C9z"), u"abc\u00C9z");
  // Every script, pairs included; a letter whose other case is longer stays.
  EXPECT_EQ(AnsiUpperCase(u"abc\u00E9\u03C9\U00010428\u00DF"), u"ABC\u00C9\u03A9\U00010400\u00DF");
  EXPECT_EQ(AnsiLowerCase(u"ABC\u00C9\u03A9\U00010400"), u"abc\u00E9\u03C9\U00010428");
  EXPECT_EQ(AnsiUpperCase(u"\xD801x"), u"\xD801X");  // a lone surrogate passes through

  EXPECT_LT(CompareStr(u"B", u"a"), 0);  // ordinal: upper-case letters sort first
  EXPECT_GT(CompareStr(u"abc", u"ab"), 0);
  EXPECT_EQ(CompareStr(u"abc", u"abc"), 0);
  EXPECT_LT(CompareText(u"abc", u"ABD"), 0);
  EXPECT_EQ(CompareText(u"Hello", u"hELLO"), 0);
  EXPECT_TRUE(SameText(u"Abc", u"aBC"));
  EXPECT_FALSE(SameText(u"\u00E9", u"\u00C9"));
  EXPECT_FALSE(SameStr(u"a", u"A"));

  struct Case { UnicodeString in, from, to; int flags; UnicodeString out; } cases[] = {
      {u"aXbxc", u"x", u"-", rfReplaceAll, u"aXb-c"},
      {u"aXbxc", u"x", u"-", rfReplaceAll | rfIgnoreCase, u"a-b-c"},
      {u"aXbxc", u"x", u"-", rfIgnoreCase, u"a-bxc"},
      {u"aaa", u"aa", u"b", rfReplaceAll, u"ba"},
      {u"abc", u"", u"-", rfReplaceAll, u"abc"},
      {u"abc", u"b", u"", rfReplaceAll, u"ac"},
      {u"x", u"x", u"xx", rfReplaceAll, u"xx"},
  };
  for (const auto& c : cases) EXPECT_EQ(N(StringReplace(c.in, c.from, c.to, c.flags)), N(c.out)) << N(c.in);

  EXPECT_EQ(StringOfChar(u'-', 3), u"---");
  EXPECT_EQ(StringOfChar(u'-', -1), u"");
  EXPECT_TRUE(StartsText(u"AB", u"abc"));
  EXPECT_TRUE(StartsText(u"", u"abc"));
  EXPECT_FALSE(StartsText(u"abcd", u"abc"));
  EXPECT_TRUE(EndsText(u"BC", u"abc"));
  EXPECT_FALSE(EndsText(u"ab", u"abc"));
  EXPECT_EQ(QuotedStr(u"it's"), u"'it''s'");
  EXPECT_EQ(QuotedStr(u""), u"''");
}

// ---- Exceptions ---------------------------------------------------------------

TEST(SysErrors, MessagesNameTheCodeAndTheCause) {
  try {
    RaiseLastOSError(ENOENT);
    FAIL();
  } catch (const EOSError& e) {
    EXPECT_EQ(e.ErrorCode, static_cast<DWORD>(ENOENT));
    EXPECT_EQ(e.Message(), u"System Error.  Code: 2.\r\n" + SysErrorMessage(ENOENT));
    EXPECT_STREQ(e.ClassName(), "EOSError");
  }
  EXPECT_EQ(SysErrorMessage(ENOENT), u"No such file or directory");
  SetLastError(EACCES);
  EXPECT_EQ(GetLastError(), EACCES);
  EXPECT_THROW(RaiseLastOSError(), EOSError);
  SetLastError(0);
  EXPECT_EQ(MessageOf<EOSError>([] { RaiseLastOSError(); }), u"A call to an OS function failed");

  EXPECT_EQ(MessageOf<EAssertionFailed>([] { AssertErrorHandler(u"", "unit.cpp", 12); }),
            u"Assertion failed (unit.cpp, line 12)");
  EXPECT_EQ(MessageOf<EAssertionFailed>([] { AssertErrorHandler(u"bad size", "a/b.cpp", 3); }),
            u"bad size (a/b.cpp, line 3)");
  EXPECT_NO_THROW(LUMIVO_ASSERT(true, u"never"));
  EXPECT_THROW(LUMIVO_ASSERT(false, u"always"), EAssertionFailed);

  try {
    Abort();
  } catch (const Exception& e) {  // caught through the base as callers do
    EXPECT_STREQ(e.ClassName(), "EAbort");
    EXPECT_EQ(e.Message(), u"Operation aborted");
    EXPECT_STREQ(e.what(), "Operation aborted");
  }
  EConvertError formatted(u"%s=%d", {u"x", 5}, 7);
  EXPECT_EQ(formatted.Message(), u"x=5");
  EXPECT_EQ(formatted.HelpContext(), 7);
}

// ---- Calendar -----------------------------------------------------------------

TEST(DateTime, EncodesAndDecodesDatesIncludingLeapYears) {
  struct Case { Word y, m, d; double value; } known[] = {
      {1899, 12, 30, 0}, {1899, 12, 31, 1}, {1900, 1, 1, 2}, {1900, 3, 1, 61}, {2000, 1, 1, 36526},
      {2000, 2, 29, 36585}, {2024, 2, 29, 45351}, {1899, 12, 29, -1}, {1601, 1, 1, -109205},
      {1, 1, 1, -693593}, {9999, 12, 31, 2958465},
  };
  for (const auto& c : known) {
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.value) << c.y << "-" << c.m << "-" << c.d;
    Word y, m, d;
    DecodeDate(c.value, y, m, d);
    EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d);
  }
  // Every day of four centuries survives the round trip, with days in order.
  TDateTime previous = EncodeDate(1599, 12, 31);
  for (int day = static_cast<int>(previous) + 1; day < EncodeDate(2401, 1, 1); ++day) {
    Word y, m, d;
    DecodeDate(day, y, m, d);
    ASSERT_EQ(EncodeDate(y, m, d), day);
  }
  struct Bad { Word y, m, d; } bad[] = {
      {2023, 2, 29}, {1900, 2, 29}, {2024, 2, 30}, {2024, 4, 31}, {2024, 13, 1}, {2024, 0, 1}, {2024, 1, 0},
      {0, 1, 1}, {10000, 1, 1},
  };
  for (const auto& b : bad) {
    TDateTime v;
    EXPECT_FALSE(TryEncodeDate(b.y, b.m, b.d, v)) << b.y << "-" << b.m << "-" << b.d;
  }
  EXPECT_EQ(MessageOf<EConvertError>([] { EncodeDate(2023, 2, 29); }), u"Invalid argument to date encode");
  EXPECT_EQ(MessageOf<EConvertError>([] { EncodeTime(24, 0, 0, 0); }), u"Invalid argument to time encode");
  EXPECT_EQ(MessageOf<EConvertError>([] { EncodeTime(1, 60, 0, 0); }), u"Invalid argument to time encode");

  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_TRUE(IsLeapYear(2024));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_FALSE(IsLeapYear(2023));
  EXPECT_EQ(DaysInAMonth(2024, 2), 29);
  EXPECT_EQ(DaysInAMonth(2100, 2), 28);
  EXPECT_EQ(DaysInAMonth(2023, 4), 30);
  EXPECT_EQ(DaysInAMonth(2023, 12), 31);
}

TEST(DateTime, TimesAndNegativeValuesFollowThePlatform) {
  EXPECT_DOUBLE_EQ(EncodeTime(6, 0, 0, 0), 0.25);
  EXPECT_DOUBLE_EQ(EncodeDateTime(2000, 1, 1, 18, 0, 0, 0), 36526.75);
  // Before 1899-12-30 the integer part is the day and the fraction counts forward in it.
  EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);
  Word y, mo, d, h, mi, s, ms;
  DecodeDateTime(-1.25, y, mo, d, h, mi, s, ms);
  EXPECT_EQ(std::vector<int>({y, mo, d, h, mi, s, ms}), std::vector<int>({1899, 12, 29, 6, 0, 0, 0}));
  DecodeDateTime(-0.5, y, mo, d, h, mi, s, ms);  // same day as 0, at noon
  EXPECT_EQ(std::vector<int>({y, mo, d, h}), std::vector<int>({1899, 12, 30, 12}));

  const TDateTime t = EncodeDateTime(2024, 3, 5, 23, 59, 59, 999);
  DecodeDateTime(t, y, mo, d, h, mi, s, ms);
  EXPECT_EQ(std::vector<int>({y, mo, d, h, mi, s, ms}), std::vector<int>({2024, 3, 5, 23, 59, 59, 999}));
  // A fraction a hair below midnight rounds to the next day, never to 24:00.
  DecodeDateTime(2.0 - 1e-10, y, mo, d, h, mi, s, ms);
  EXPECT_EQ(std::vector<int>({y, mo, d, h, mi}), std::vector<int>({1900, 1, 1, 0, 0}));

  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 1, 1)), 2);  // Monday
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 3)), 1);  // Sunday
  EXPECT_EQ(DayOfWeek(0), 7);                       // Saturday
  EXPECT_EQ(DayOfWeek(-1.5), 6);                    // Friday
  EXPECT_EQ(DayOfWeek(EncodeDate(1601, 1, 1)), 2);  // Monday
}

TEST(DateTime, ConvertsFileTimeAndUnixSeconds) {
  const Int64 unixEpochTicks = 116444736000000000LL;
  EXPECT_EQ(DateTimeToFileTimeTicks(EncodeDate(1601, 1, 1)), 0);
  EXPECT_EQ(UnixToDateTime(0), 25569.0);
  EXPECT_EQ(DateTimeToFileTimeTicks(UnixToDateTime(0)), unixEpochTicks);
  EXPECT_EQ(DateTimeToFileTimeTicks(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0)),
            DateTimeToFileTimeTicks(EncodeDate(1899, 12, 29)) + 6 * 36000000000LL);
  struct Case { Int64 seconds; Word y, mo, d, h, mi, s; } cases[] = {
      {0, 1970, 1, 1, 0, 0, 0},
      {1700000000, 2023, 11, 14, 22, 13, 20},
      {951782400, 2000, 2, 29, 0, 0, 0},
      {-31536000, 1969, 1, 1, 0, 0, 0},
      {-2209161600 - 64800, 1899, 12, 29, 6, 0, 0},
      {253402300799, 9999, 12, 31, 23, 59, 59},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    const TDateTime v = UnixToDateTime(c.seconds);
    EXPECT_DOUBLE_EQ(v, EncodeDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s, 0));
    EXPECT_EQ(DateTimeToUnix(v), c.seconds);
    const Int64 ticks = DateTimeToFileTimeTicks(v);
    EXPECT_EQ(ticks, unixEpochTicks + c.seconds * 10000000);
    EXPECT_DOUBLE_EQ(FileTimeTicksToDateTime(ticks), v);
  }
  // Milliseconds survive file time; finer ticks are dropped.
  EXPECT_EQ(DateTimeToFileTimeTicks(FileTimeTicksToDateTime(unixEpochTicks + 15009999)), unixEpochTicks + 15000000);
}

TEST(DateTime, LocalAndUtcFollowTheSystemTimeZone) {
  struct TzGuard {
    std::optional<std::string> saved;
    TzGuard() {
      if (const char* tz = std::getenv("TZ")) saved = tz;
      setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
      tzset();
    }
    ~TzGuard() {
      if (saved) setenv("TZ", saved->c_str(), 1);
      else unsetenv("TZ");
      tzset();
    }
  } guard;
  struct Case { TDateTime utc, local; } cases[] = {
      {EncodeDateTime(2024, 1, 15, 12, 0, 0, 250), EncodeDateTime(2024, 1, 15, 13, 0, 0, 250)},
      {EncodeDateTime(2024, 7, 1, 23, 30, 0, 0), EncodeDateTime(2024, 7, 2, 1, 30, 0, 0)},
      {EncodeDateTime(1899, 12, 29, 23, 0, 0, 0), EncodeDateTime(1899, 12, 30, 0, 0, 0, 0)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(N(FormatDateTime(u"yyyy-mm-dd hh:nn:ss.zzz", UtcToLocal(c.utc))),
              N(FormatDateTime(u"yyyy-mm-dd hh:nn:ss.zzz", c.local)));
    EXPECT_EQ(N(FormatDateTime(u"yyyy-mm-dd hh:nn:ss.zzz", LocalToUtc(c.local))),
              N(FormatDateTime(u"yyyy-mm-dd hh:nn:ss.zzz", c.utc)));
  }
}

TEST(DateTime, FormatsWithTokensAndSeparators) {
  SettingsGuard guard;
  const TDateTime v = EncodeDateTime(2024, 3, 5, 7, 8, 9, 45);
  struct Case { UnicodeString format, out; } cases[] = {
      {u"yyyy-mm-dd hh:nn:ss.zzz", u"2024-03-05 07:08:09.045"},
      {u"d/m/yy h:n:s z", u"5/3/24 7:8:9 45"},
      {u"hh:mm", u"07:08"},        // after the hour "mm" is minutes
      {u"mm/dd hh mm", u"03/05 07 08"},
      {u"mmm mmmm ddd dddd", u"Mar March Tue Tuesday"},
      {u"'at' hh \"o'clock\"", u"at 07 o'clock"},
      {u"YYYY.MM.DD", u"2024.03.05"},
      {u"ddddd", u"2024/03/05"},
  };
  for (const auto& c : cases) EXPECT_EQ(N(FormatDateTime(c.format, v)), N(c.out)) << N(c.format);
  EXPECT_EQ(DateTimeToStr(v), u"2024/03/05 07:08:09");
  FormatSettings.DateSeparator = u'.';
  FormatSettings.TimeSeparator = u'-';
  EXPECT_EQ(FormatDateTime(u"dd/mm/yyyy hh:nn", v), u"05.03.2024 07-08");
  EXPECT_EQ(FormatDateTime(u"yyyy-mm-dd", EncodeDateTime(1899, 12, 29, 6, 0, 0, 0)), u"1899-12-29");
}

TEST(DateTime, ParsesInTheSettingsOrderAndIsoForm) {
  struct Case { UnicodeString text; std::optional<TDateTime> value; } cases[] = {
      {u"2024/03/05 07:08:09", EncodeDateTime(2024, 3, 5, 7, 8, 9, 0)},
      {u"2024/3/5 7:08", EncodeDateTime(2024, 3, 5, 7, 8, 0, 0)},
      {u"  2024/03/05  ", EncodeDate(2024, 3, 5)},
      {u"2024-03-05 07:08:09", EncodeDateTime(2024, 3, 5, 7, 8, 9, 0)},
      {u"2024-03-05T07:08:09.5", EncodeDateTime(2024, 3, 5, 7, 8, 9, 500)},
      {u"1899/12/29 06:00", -1.25},
      {u"18:00:00", 0.75},  // a time alone falls on day zero
      {u"2024/02/30", std::nullopt},
      {u"2024/03/05 25:00", std::nullopt},
      {u"2024/03/05 07", std::nullopt},
      {u"2024/03/05T07:08", std::nullopt},  // "T" only in the ISO form
      {u"07:08 2024/03/05", std::nullopt},
      {u"2024/03/05 07:08x", std::nullopt},
      {u"2024.03.05", std::nullopt},
      {u"hello", std::nullopt},
      {u"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(N(c.text));
    TDateTime v = 0;
    EXPECT_EQ(TryStrToDateTime(c.text, v), c.value.has_value());
    if (c.value) {
      EXPECT_DOUBLE_EQ(v, *c.value);
    }
  }
  EXPECT_EQ(MessageOf<EConvertError>([] { StrToDateTime(u"hello"); }), u"'hello' is not a valid date and time");

  TFormatSettings german;
  german.DateSeparator = u'.';
  german.ShortDateFormat = u"dd.mm.yyyy";
  TDateTime v = 0;
  ASSERT_TRUE(TryStrToDateTime(u"05.03.2024 07:08", v, german));
  EXPECT_DOUBLE_EQ(v, EncodeDateTime(2024, 3, 5, 7, 8, 0, 0));
  german.ShortDateFormat = u"m/d/yyyy";
  german.DateSeparator = u'/';
  ASSERT_TRUE(TryStrToDateTime(u"3/5/2024", v, german));
  EXPECT_DOUBLE_EQ(v, EncodeDate(2024, 3, 5));
  // What FormatDateTime writes, StrToDateTime reads back.
  const TDateTime t = EncodeDateTime(1987, 6, 30, 13, 14, 15, 0);
  EXPECT_DOUBLE_EQ(StrToDateTime(DateTimeToStr(t)), t);
}

TEST(DateTime, NowAgreesWithTheSystemClock) {
  const time_t before = time(nullptr);
  const TDateTime now = Now();
  const time_t after = time(nullptr);
  const Int64 utcSeconds = DateTimeToUnix(LocalToUtc(now));
  EXPECT_GE(utcSeconds, static_cast<Int64>(before) - 1);
  EXPECT_LE(utcSeconds, static_cast<Int64>(after) + 1);
  EXPECT_LE(Date(), now);
  EXPECT_GE(Time(), 0.0);
  EXPECT_LT(Time(), 1.0);
}
