// The JSON reader and writer: what is read, what is refused (malformed
// UTF-8, lone surrogates, the grammar's traps, nesting past the limit) and
// what is written back.
#include "core/Json.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string N(const UnicodeString& s) { return UTF8Encode(s); }

TEST(JsonTest, ReadsEveryKindAndWritesItBack) {
  TJsonValue v;
  ASSERT_TRUE(ParseJson(std::string(R"( {"a": [1, -2.5, 1e3, true, false, null], "b": {"c": "d"}, "e": ""} )"), v));
  ASSERT_TRUE(v.IsObject());
  EXPECT_EQ(v[u"a"].Count(), 6u);
  EXPECT_EQ(v[u"a"].At(0).AsInt(), 1);
  EXPECT_EQ(v[u"a"].At(1).AsNumber(), -2.5);
  EXPECT_EQ(v[u"a"].At(2).AsInt(), 1000);
  EXPECT_TRUE(v[u"a"].At(3).AsBool());
  EXPECT_TRUE(v[u"a"].At(5).IsNull());
  EXPECT_EQ(N(v[u"b"][u"c"].AsString()), "d");
  EXPECT_TRUE(v[u"missing"][u"deeper"].IsNull()) << "lookups through absent members give null";
  EXPECT_EQ(v.ToJson(), R"({"a":[1,-2.5,1000,true,false,null],"b":{"c":"d"},"e":""})");
  TJsonValue again;
  ASSERT_TRUE(ParseJson(v.ToJson(), again));
  EXPECT_EQ(again, v);
}

TEST(JsonTest, StringsKeepEveryCharacterThroughEscapesAndUtf8) {
  struct Case {
    const char* json;
    std::u16string text;
  };
  const Case cases[] = {
      {R"("\"\\\/\b\f\n\r\t")", u"\"\\/\b\f\n\r\t"},
      {R"("\u00e9\u4e2d")", u"\u00e9\u4e2d"},
      {"\"\xc3\xa9\xe4\xb8\xad\"", u"\u00e9\u4e2d"},
      {R"("\ud83d\ude00")", u"\U0001F600"},
      {"\"\xf0\x9f\x98\x80\"", u"\U0001F600"},
      {R"("\u0000x")", std::u16string(u"\0x", 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    TJsonValue v;
    ASSERT_TRUE(ParseJson(std::string(c.json), v));
    EXPECT_EQ(v.AsString(), c.text);
  }
  // The writer escapes what JSON needs and writes the rest as UTF-8.
  TJsonValue s(UnicodeString(u"q\"b\\n\n\x01\u00e9\U0001F600", 10));
  EXPECT_EQ(s.ToJson(), "\"q\\\"b\\\\n\\n\\u0001\xc3\xa9\xf0\x9f\x98\x80\"");
}

TEST(JsonTest, MalformedTextIsRefusedAndLeavesTheValue) {
  const std::string cases[] = {
      "",
      "   ",
      "\xef\xbb\xbf{}",         // byte-order mark
      "{\"a\":1,}",             // trailing comma
      "[1,]",
      "[01]",                   // leading zero
      "[1.]",
      "[.5]",
      "[+1]",
      "[1e]",
      "{} x",                   // text after the value
      "{'a':1}",
      "{\"a\" 1}",
      "{a:1}",
      "[NaN]",
      "[Infinity]",
      "[1e999]",                // out of the double's range
      "[tru]",
      "\"open",
      "\"tab\there\"",          // control character in a string
      "\"bad \\x escape\"",
      "\"\\u12\"",
      "\"\\ud800\"",            // lone high surrogate
      "\"\\udc00\"",            // lone low surrogate
      "\"\\ud800\\u0041\"",     // high surrogate before no low one
      "\"\xc0\x80\"",           // overlong NUL
      "\"\xe0\x80\xaf\"",       // overlong "/"
      "\"\xed\xa0\x80\"",       // surrogate in UTF-8
      "\"\xf4\x90\x80\x80\"",   // past U+10FFFF
      "\"\x80\"",               // stray continuation byte
      "\"\xc3\"",               // sequence cut short
      "\"\xff\"",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    TJsonValue v(u"kept");
    std::string error;
    EXPECT_FALSE(ParseJson(text, v, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(N(v.AsString()), "kept");
  }
  EXPECT_THROW(ParseJsonOrRaise(u"{"), EJsonError);
  TJsonValue v;
  EXPECT_FALSE(ParseJson(UnicodeString(u"\"\xD800\""), v)) << "a lone surrogate in UTF-16 input";
}

TEST(JsonTest, NestingPastTheDepthLimitIsRefusedWithoutExhaustingTheStack) {
  auto nested = [](int depth, char open, char close) {
    return std::string(static_cast<size_t>(depth), open) + std::string(static_cast<size_t>(depth), close);
  };
  TJsonValue v;
  EXPECT_TRUE(ParseJson(nested(JsonMaxDepth, '[', ']'), v));
  EXPECT_FALSE(ParseJson(nested(JsonMaxDepth + 1, '[', ']'), v));
  std::string objects;
  for (int i = 0; i <= JsonMaxDepth; ++i) objects += "{\"a\":";
  objects += "1" + std::string(JsonMaxDepth + 1, '}');
  EXPECT_FALSE(ParseJson(objects, v)) << "objects count towards the same limit";
  EXPECT_FALSE(ParseJson(std::string(1000000, '['), v));
  EXPECT_TRUE(ParseJson(nested(3, '[', ']'), v, nullptr, 3));
  EXPECT_FALSE(ParseJson(nested(4, '[', ']'), v, nullptr, 3));
}

TEST(JsonTest, MembersKeepTheirOrderAndARepeatedNameTheLastValue) {
  TJsonValue v;
  ASSERT_TRUE(ParseJson(std::string(R"({"b":1,"a":2,"b":3})"), v));
  EXPECT_EQ(v.ToJson(), R"({"b":3,"a":2})");
  v.Set(u"c", TJsonValue::Array()).Set(u"a", u"x");
  EXPECT_TRUE(v.Remove(u"b"));
  EXPECT_FALSE(v.Remove(u"b"));
  EXPECT_EQ(v.ToJson(), R"({"a":"x","c":[]})");
}

TEST(JsonTest, NumbersReadAndWriteExactly) {
  struct Case {
    const char* json;
    const char* written;
  };
  const Case cases[] = {
      {"0", "0"},          {"-0", "0"},       {"9007199254740992", "9007199254740992"},
      {"0.1", "0.1"},      {"1.5e-7", "1.5e-07"}, {"-12.25", "-12.25"},
      {"1E2", "100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    TJsonValue v;
    ASSERT_TRUE(ParseJson(std::string(c.json), v));
    EXPECT_EQ(v.ToJson(), c.written);
  }
  TJsonValue half;
  ASSERT_TRUE(ParseJson(std::string("2.5"), half));
  EXPECT_EQ(half.AsInt(-1), -1) << "no whole number";
  EXPECT_EQ(TJsonValue(u"7").AsInt(-1), -1) << "no number";
  EXPECT_EQ(TJsonValue(Int64{1700000000}).AsInt(), 1700000000);
}

}  // namespace
