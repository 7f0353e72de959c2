#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "platform/rtl/Variants.h"

namespace {

// What each conversion of a variant gives; nullopt when it raises.
struct Expect {
  std::optional<Integer> asInteger;
  std::optional<Int64> asInt64;
  std::optional<double> asDouble;
  std::optional<bool> asBoolean;
  std::optional<UnicodeString> asString;
};

template <class T>
void Check(const char* what, const std::function<T()>& convert, const std::optional<T>& want) {
  SCOPED_TRACE(what);
  if (want) {
    EXPECT_EQ(convert(), *want);
  } else {
    EXPECT_THROW(convert(), EVariantTypeCastError);
  }
}

struct SettingsGuard {
  TFormatSettings saved = FormatSettings;
  ~SettingsGuard() { FormatSettings = saved; }
};

}  // namespace

TEST(Variant, ConvertsBetweenKindsAsThePlatform) {
  const std::nullopt_t no = std::nullopt;
  struct Case { const char* name; Variant v; TVarType type; Expect e; } cases[] = {
      {"empty", Variant(), varEmpty, {0, 0, 0.0, false, u""}},
      {"null", Variant::Null(), varNull, {no, no, no, no, no}},
      {"true", Variant(true), varBoolean, {-1, -1, -1.0, true, u"True"}},
      {"false", Variant(false), varBoolean, {0, 0, 0.0, false, u"False"}},
      {"int", Variant(42), varInteger, {42, 42, 42.0, true, u"42"}},
      {"int zero", Variant(0), varInteger, {0, 0, 0.0, false, u"0"}},
      {"int64 big", Variant(Int64{1} << 40), varInt64, {no, Int64{1} << 40, 1099511627776.0, true, u"1099511627776"}},
      {"int64 small", Variant(Int64{-5}), varInt64, {-5, -5, -5.0, true, u"-5"}},
      {"double half even", Variant(2.5), varDouble, {2, 2, 2.5, true, u"2.5"}},
      {"double half odd", Variant(3.5), varDouble, {4, 4, 3.5, true, u"3.5"}},
      {"double tenth", Variant(0.1), varDouble, {0, 0, 0.1, true, u"0.1"}},
      {"double huge", Variant(1e20), varDouble, {no, no, 1e20, true, u"1E20"}},
      {"text int", Variant(u"12"), varUString, {12, 12, 12.0, true, u"12"}},
      {"text hex", Variant(u"$10"), varUString, {16, 16, 16.0, true, u"$10"}},
      {"text float", Variant(u"2.5"), varUString, {2, 2, 2.5, true, u"2.5"}},
      {"text zero", Variant(u"0"), varUString, {0, 0, 0.0, false, u"0"}},
      {"text true", Variant(u"True"), varUString, {-1, -1, -1.0, true, u"True"}},
      {"text false", Variant(u"false"), varUString, {0, 0, 0.0, false, u"false"}},
      {"text word", Variant(u"abc"), varUString, {no, no, no, no, u"abc"}},
      {"text empty", Variant(u""), varUString, {no, no, no, no, u""}},
      {"text too big", Variant(u"3000000000"), varUString, {no, 3000000000LL, 3e9, true, u"3000000000"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Variant& v = c.v;
    EXPECT_EQ(v.VarType(), c.type);
    Check<Integer>("Integer", [&] { return v.AsInteger(); }, c.e.asInteger);
    Check<Int64>("Int64", [&] { return v.AsInt64(); }, c.e.asInt64);
    Check<double>("Double", [&] { return v.AsDouble(); }, c.e.asDouble);
    Check<bool>("Boolean", [&] { return v.AsBoolean(); }, c.e.asBoolean);
    Check<UnicodeString>("String", [&] { return v.AsString(); }, c.e.asString);
  }
}

TEST(Variant, CastErrorsNameBothTypes) {
  struct Case { std::function<void()> convert; UnicodeString message; } cases[] = {
      {[] { (void)Variant(u"abc").AsInteger(); }, u"Could not convert variant of type (UnicodeString) into type (Integer)"},
      {[] { (void)Variant::Null().AsString(); }, u"Could not convert variant of type (Null) into type (UnicodeString)"},
      {[] { (void)Variant::Null().AsBoolean(); }, u"Could not convert variant of type (Null) into type (Boolean)"},
      {[] { (void)Variant(Int64{1} << 40).AsInteger(); }, u"Could not convert variant of type (Int64) into type (Integer)"},
      {[] { (void)Variant(1e300).AsInt64(); }, u"Could not convert variant of type (Double) into type (Int64)"},
      {[] { (void)Variant(u"x").AsDouble(); }, u"Could not convert variant of type (UnicodeString) into type (Double)"},
  };
  for (const auto& c : cases) {
    try {
      c.convert();
      ADD_FAILURE() << "no exception for " << UTF8Encode(c.message);
    } catch (const EVariantError& e) {  // the cast error is a variant error
      EXPECT_EQ(UTF8Encode(e.Message()), UTF8Encode(c.message));
      EXPECT_STREQ(e.ClassName(), "EVariantTypeCastError");
    }
  }
  EXPECT_EQ(UnicodeString(Variant::TypeName(varOleStr)), u"OleStr");
  EXPECT_EQ(UnicodeString(Variant::TypeName(varEmpty)), u"Empty");
  EXPECT_EQ(UnicodeString(Variant::TypeName(varDouble)), u"Double");
}

TEST(Variant, TextReadsNumbersWithTheDecimalSeparator) {
  SettingsGuard guard;
  FormatSettings.DecimalSeparator = u',';
  EXPECT_DOUBLE_EQ(Variant(u"1,5").AsDouble(), 1.5);
  EXPECT_THROW(Variant(u"1.5").AsDouble(), EVariantTypeCastError);
  EXPECT_EQ(Variant(0.25).AsString(), u"0,25");
  // Implicit conversions go through the same rules.
  const double d = Variant(u"2,5");
  const Integer i = Variant(u"7");
  const UnicodeString s = Variant(true);
  EXPECT_DOUBLE_EQ(d, 2.5);
  EXPECT_EQ(i, 7);
  EXPECT_EQ(s, u"True");
}

TEST(Variant, ComparesByValueAcrossKinds) {
  struct Case { Variant a, b; bool equal; } cases[] = {
      {Variant(), Variant(), true},
      {Variant::Null(), Variant::Null(), true},
      {Variant::Null(), Variant(), false},
      {Variant::Null(), Variant(0), false},
      {Variant(), Variant(0), true},
      {Variant(), Variant(u""), true},
      {Variant(3), Variant(Int64{3}), true},
      {Variant(3), Variant(3.0), true},
      {Variant(3), Variant(3.5), false},
      {Variant(true), Variant(-1), true},
      {Variant(u"12"), Variant(12), true},
      {Variant(u"abc"), Variant(12), false},
      {Variant(u"abc"), Variant(u"abc"), true},
      {Variant(u"abc"), Variant(u"ABC"), false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].a == cases[i].b, cases[i].equal) << "case " << i;
    EXPECT_EQ(cases[i].b == cases[i].a, cases[i].equal) << "case " << i << " reversed";
  }
}
