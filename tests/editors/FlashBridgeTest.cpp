// The request texts between the title editors and their movies: building,
// reading strings and arrays of objects, Unicode and the decimal point.
#include "editors/FlashBridge.h"

#include <gtest/gtest.h>

#include "controls/ShockwaveEx.h"
#include "core/CompanionTestSupport.h"
#include "platform/rtl/SysUtils.h"

namespace {

using comptest::N;

// One object of an array request: each pair is a property id and its value
// text; a property with a null value is left out.
struct TProp {
  // Both texts go into the request as they are, without escaping, so values with markup characters
  // would break the XML.
  const char16_t* Id;
  const char16_t* Value;
};

// Wraps the objects the way a movie reports them: the outer property id is the object's index, the
// inner ones are its fields. Two objects give outer ids "0" and "1", and each value sits in a
// number element, whatever it holds.
UnicodeString ArrayRequest(const UnicodeString& name, const std::vector<std::vector<TProp>>& objects) {
  UnicodeString xml = u"<invoke name=\"" + name + u"\" returntype=\"xml\"><arguments><array>";
  for (std::size_t i = 0; i < objects.size(); ++i) {
    xml += u"<property id=\"" + IntToStr(Int64(i)) + u"\"><object>";
    for (const TProp& p : objects[i])
      if (p.Value) xml += u"<property id=\"" + UnicodeString(p.Id) + u"\"><number>" + p.Value + u"</number></property>";
    xml += u"</object></property>";
  }
  return xml + u"</array></arguments></invoke>";
}

// Sets the process-wide decimal separator for one test.
class DecimalSeparator {
public:
  // The old separator is read in the initializer list, before the body overwrites it. The
  // destructor puts it back even when a fatal assertion leaves the test early.
  explicit DecimalSeparator(char16_t c) : old_(FormatSettings.DecimalSeparator) { FormatSettings.DecimalSeparator = c; }
  ~DecimalSeparator() { FormatSettings.DecimalSeparator = old_; }

private:
  char16_t old_;
};

class FlashBridge : public ::testing::Test {
protected:
  // The object list is shared by the whole process and deliberately survives from one request to
  // the next, so a test that did not clear it would see the objects of an earlier one.
  void SetUp() override { FlashObjectList().clear(); }
  void TearDown() override { FlashObjectList().clear(); }
};

TEST_F(FlashBridge, BuildsAnInvokeElementWithItsArguments) {
  TParamBuilder empty(u"startEffect");
  EXPECT_EQ(N(empty.GetInvokeXml()), "<invoke name=\"startEffect\" returntype=\"xml\"><arguments/></invoke>");

  TParamBuilder request(u"setEditData");
  // The value holds both a tag and a bare ampersand, so it comes back whole only if the builder
  // escapes it and the reader undoes that.
  request.AddParam(TFlashParamKind::String, u"<playData a=\"1\">x & y</playData>");
  request.AddParam(TFlashParamKind::Number, u"2.5");
  request.AddParam(TFlashParamKind::True, u"");
  request.AddParam(TFlashParamKind::False, u"");
  request.AddParam(TFlashParamKind::Object, u"<o/>");
  const UnicodeString xml = request.GetInvokeXml();
  EXPECT_EQ(xml.find(u"<?xml"), UnicodeString::npos) << "no declaration";
  // Read back through the reader the movies use: every kind's tag, the
  // markup in the value arriving as text.
  TInvokeRequest got;
  ASSERT_TRUE(ReadInvokeRequest(xml, got)) << N(xml);
  EXPECT_EQ(N(got.Name), "setEditData");
  // Fatal, because the lines below index five arguments.
  ASSERT_EQ(got.Arguments.size(), 5u);
  const char* tags[] = {"string", "number", "true", "false", "object"};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(N(got.Arguments[i].Kind), tags[i]) << i;
  EXPECT_EQ(N(got.Arguments[0].Value), "<playData a=\"1\">x & y</playData>");
  EXPECT_NE(xml.find(u"&lt;playData"), UnicodeString::npos) << "escaped in the element text";
  EXPECT_EQ(N(got.Arguments[4].Value), "<o/>") << "an object travels as text too";
}

TEST_F(FlashBridge, StringArgumentsByPositionWithEmptyBeyondTheLast) {
  TParamGetter getter(u"<invoke name=\"OnClipArtChange\" returntype=\"xml\"><arguments>"
                      u"<string>12.5</string><string>a &amp; b</string></arguments></invoke>",
                      TFlashParamMode::Strings);
  EXPECT_EQ(N(getter.GetFunctionName()), "OnClipArtChange");
  EXPECT_EQ(N(getter.GetParam(1)), "12.5");
  EXPECT_EQ(N(getter.GetParam(2)), "a & b");
  // Positions count from 1, so with two strings both 3 and 0 lie outside and give an empty text
  // instead of failing.
  EXPECT_EQ(N(getter.GetParam(3)), "");
  EXPECT_EQ(N(getter.GetParam(0)), "");
}

TEST_F(FlashBridge, EveryCharacterOfARequestComesThrough) {
  // Accents, CJK and a character beyond the basic plane, in a text argument
  // and in the function name.
  const UnicodeString texts[] = {u"\u00e9t\u00e9", u"\u4e2d\u6587", u"smile \U0001F600"};
  for (const UnicodeString& text : texts) {
    // The name gets an accented letter in front of the sample, so it differs from the argument and
    // a mix-up of the two would show.
    TParamBuilder builder(u"f\u00e9" + text);
    builder.AddParam(TFlashParamKind::String, text);
    // A declared legacy encoding changes no character of the text.
    for (const UnicodeString& prefix : {UnicodeString(), UnicodeString(u"<?xml version=\"1.0\" encoding=\"GB2312\"?> ")}) {
      TParamGetter getter(prefix + builder.GetInvokeXml(), TFlashParamMode::Strings);
      EXPECT_EQ(getter.GetFunctionName(), u"f\u00e9" + text) << N(text) << N(prefix);
      EXPECT_EQ(getter.GetParam(1), text) << N(text) << N(prefix);
    }
  }
}

TEST_F(FlashBridge, ObjectsFillTheListInArrayOrder) {
  // The third field is spelled "false", "TRUE" and "0" in turn, which covers letter case and the
  // numeric form; only the middle object may come out selected.
  TParamGetter getter(ArrayRequest(u"TextInfoChange", {{{u"id", u"0"}, {u"x", u"10"}, {u"y", u"20"}, {u"selected", u"false"}},
                                                       {{u"id", u"1"}, {u"x", u"30"}, {u"y", u"40"}, {u"selected", u"TRUE"}},
                                                       {{u"id", u"2"}, {u"x", u"50"}, {u"y", u"60"}, {u"selected", u"0"}}}),
                      TFlashParamMode::Objects);
  EXPECT_EQ(N(getter.GetFunctionName()), "TextInfoChange");
  const std::vector<TFlashObjectInfo>& list = FlashObjectList();
  ASSERT_EQ(list.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(list[i].Id, Integer(i));
    // The coordinates rise by 20 from object to object: x is 10, 30, 50 and y is 20, 40, 60, so a
    // swapped or shifted entry fails.
    EXPECT_EQ(list[i].X, 10.0 + 20 * i);
    EXPECT_EQ(list[i].Y, 20.0 + 20 * i);
    EXPECT_EQ(list[i].Selected, i == 1) << i;
  }
  EXPECT_EQ(TParamGetter::GetObjectId(2), 2);
  EXPECT_EQ(N(TParamGetter::GetObjectX(1)), "30");
  EXPECT_EQ(N(TParamGetter::GetObjectY(1)), "40");
  // Beyond the list: id 0 and "0".
  EXPECT_EQ(TParamGetter::GetObjectId(3), 0);
  EXPECT_EQ(N(TParamGetter::GetObjectX(-1)), "0");
  EXPECT_EQ(N(TParamGetter::GetObjectY(3)), "0");
}

TEST_F(FlashBridge, AMissingPropertyKeepsTheValueOfTheObjectBefore) {
  // The getter is a temporary: constructing it already fills the shared list, which is all that is
  // needed here. The second object lacks x and selected, so it takes 7 and true from the first,
  // while its own y of 9 is used.
  TParamGetter(ArrayRequest(u"TextInfoChange", {{{u"id", u"0"}, {u"x", u"7"}, {u"y", u"8"}, {u"selected", u"1"}},
                                                {{u"id", u"1"}, {u"x", nullptr}, {u"y", u"9"}}}),
               TFlashParamMode::Objects);
  const std::vector<TFlashObjectInfo>& list = FlashObjectList();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].X, 7.0) << "the first object's x";
  EXPECT_EQ(list[1].Y, 9.0);
  EXPECT_TRUE(list[1].Selected);
}

TEST_F(FlashBridge, PointDecimalsInEveryLocale) {
  for (char16_t separator : {u'.', u','}) {
    // Lives for one pass of the loop, so the separator is restored before the next one is set.
    DecimalSeparator locale(separator);
    TParamGetter(ArrayRequest(u"TextInfoChange", {{{u"id", u"0"}, {u"x", u"12.5"}, {u"y", u"-0.25"}}}),
                 TFlashParamMode::Objects);
    ASSERT_EQ(FlashObjectList().size(), 1u);
    EXPECT_EQ(FlashObjectList()[0].X, 12.5) << char(separator);
    EXPECT_EQ(FlashObjectList()[0].Y, -0.25) << char(separator);
    // The accessor writes the locale's separator, so the editor's own
    // conversion reads it back.
    EXPECT_EQ(StrToFloat(TParamGetter::GetObjectX(0)), 12.5);
  }
  DecimalSeparator comma(u',');
  EXPECT_EQ(N(MovieNumberText(1.0, 10)), "1.0000000000");
  // Negative zero is written without its sign.
  EXPECT_EQ(N(MovieNumberText(-0.0, 2)), "0.00");
  EXPECT_EQ(N(MovieNumberText(1.25)), "1.25");
  double value = 0;
  EXPECT_TRUE(ReadMovieNumber(u"+3.5", value));
  EXPECT_EQ(value, 3.5);
  // Reading is strict whatever the locale: nothing empty, no comma, no trailing letter, no
  // infinity and no digit outside ASCII. The last text is the Arabic-Indic digit one, which a
  // Unicode-aware digit test would let through.
  for (const char16_t* bad : {u"", u"1,5", u"abc", u"1.5x", u"inf", u"\u0661"})
    EXPECT_FALSE(ReadMovieNumber(bad, value)) << N(bad);
}

TEST_F(FlashBridge, AChildlessEntryStopsTheRead) {
  // An earlier report of three objects, then one whose second entry holds no
  // object: the first is replaced, the second and third keep their values.
  TParamGetter(ArrayRequest(u"TextInfoChange", {{{u"id", u"5"}, {u"x", u"1"}},
                                                {{u"id", u"6"}, {u"x", u"2"}},
                                                {{u"id", u"7"}, {u"x", u"3"}}}),
               TFlashParamMode::Objects);
  // Entry 0 sets id 9, entry 1 has no child and ends the read, so the 10 in entry 2 is never
  // stored. Ids 5, 6, 7 therefore become 9, 6, 7, followed by a new 0.
  TParamGetter(u"<invoke name=\"TextInfoChange\" returntype=\"xml\"><arguments><array>"
               u"<property id=\"0\"><object><property id=\"id\"><number>9</number></property></object></property>"
               u"<property id=\"1\"/>"
               u"<property id=\"2\"><object><property id=\"id\"><number>10</number></property></object></property>"
               u"<property id=\"3\"><object/></property>"
               u"</array></arguments></invoke>",
               TFlashParamMode::Objects);
  const std::vector<TFlashObjectInfo>& list = FlashObjectList();
  // The list grows to the number of entries in the array, not to the number read before the stop.
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].Id, 9);
  EXPECT_EQ(list[1].Id, 6) << "kept from the report before";
  EXPECT_EQ(list[2].Id, 7) << "not read after the stop";
  EXPECT_EQ(list[3].Id, 0) << "a new entry starts at zero";
}

TEST_F(FlashBridge, ARequestWithoutAnArrayKeepsTheList) {
  TParamGetter(ArrayRequest(u"TextInfoChange", {{{u"id", u"3"}, {u"x", u"4"}}}), TFlashParamMode::Objects);
  // Four ways to have no array: empty arguments, a plain string argument, no arguments element,
  // and text that is not XML. Each is read in Objects mode, the mode that could change the list.
  const UnicodeString others[] = {
      u"<invoke name=\"editInitComplement\" returntype=\"xml\"><arguments/></invoke>",
      u"<invoke name=\"x\" returntype=\"xml\"><arguments><string>1</string></arguments></invoke>",
      u"<invoke name=\"x\" returntype=\"xml\"/>",
      u"not a request",
  };
  for (const UnicodeString& request : others) {
    TParamGetter getter(request, TFlashParamMode::Objects);
    ASSERT_EQ(FlashObjectList().size(), 1u) << N(request);
    EXPECT_EQ(FlashObjectList()[0].Id, 3);
  }
  // The function name is still read when there are no objects to take, and text that cannot be
  // parsed gives an empty name instead of an error.
  EXPECT_EQ(N(TParamGetter(u"<invoke name=\"editInitComplement\" returntype=\"xml\"><arguments/></invoke>",
                           TFlashParamMode::Objects)
                  .GetFunctionName()),
            "editInitComplement");
  EXPECT_EQ(N(TParamGetter(u"garbage", TFlashParamMode::Strings).GetFunctionName()), "");
}

}  // namespace
