#include "core/IniUtils.h"

#include <gtest/gtest.h>

#include "core/CompanionTestSupport.h"
#include "platform/rtl/Classes.h"

namespace {

using namespace comptest;

class IniUtilsTest : public ::testing::Test {
protected:
  void Write(const std::string& text) { WriteBytes(N(file_), text); }

  TTempFolder folder_{"lumivo-ini"};
  const std::string root_ = folder_.Path();
  const UnicodeString file_ = folder_.WSub("test.ini");
};

// A file read once gives every key as a read per key does: first section
// and first key of a name, any A-Z case, quotes, blanks, encodings, a cut
// long value, defaults for what is missing.
TEST_F(IniUtilsTest, ASnapshotReadsAsEachReadDoes) {
  const std::string big(5000, 'v');
  for (const std::string& text :
       {std::string("[Main]\r\nName = \"Quoted\"  \r\nname=second\r\n; Skip=1\r\nLong=" + big +
                    "\r\n[Other]\r\nKey=o\r\n[MAIN]\r\nLate=ignored\r\nName=ignored\r\n"),
        std::string("\xEF\xBB\xBF[Main]\nName=No\xC3\xABl\n[Other]\nKey = o \n"),
        std::string("no section=1\n[Main\nName='single'\n")}) {
    Write(text);
    const TIniSnapshot snapshot(file_);
    for (const auto& [section, key] : std::vector<std::pair<const char16_t*, const char16_t*>>{
             {u"Main", u"Name"}, {u"main", u"NAME"}, {u"Main", u"Skip"}, {u"Main", u"Long"}, {u"Main", u"Late"},
             {u"Other", u"Key"}, {u"Missing", u"Key"}, {u"Main", u"no section"}})
      EXPECT_EQ(snapshot.ReadString(section, key, u"dflt"), IniReadString(file_, section, key, u"dflt"))
          << N(section) << "/" << N(key) << " in " << text.substr(0, 20);
  }
  EXPECT_EQ(TIniSnapshot(folder_.WSub("missing.ini")).ReadString(u"A", u"B", u"d"), u"d");
}

TEST_F(IniUtilsTest, ReadIntegerAndBool) {
  Write(
      "[Numbers]\r\n"
      "hex=0xFF\r\nHEX=0XFF\r\ndollar=$FF\r\nten=10\r\nspaced =  12  \r\nnegative=-5\r\n"
      "letters=abc\r\nbare=0x\r\nempty=\r\nzero=0\r\none=1\r\ntwo=2\r\n");
  struct {
    const char16_t* key;
    Integer expected;
  } integers[] = {{u"hex", 255},   {u"Hex", 255},     {u"dollar", 255}, {u"ten", 10},     {u"spaced", 12},
                  {u"negative", -5}, {u"letters", 77}, {u"bare", 77},    {u"empty", 77},   {u"absent", 77}};
  for (const auto& c : integers) EXPECT_EQ(IniReadInteger(file_, u"Numbers", c.key, 77), c.expected) << N(c.key);

  EXPECT_FALSE(IniReadBool(file_, u"Numbers", u"zero", true));
  EXPECT_TRUE(IniReadBool(file_, u"Numbers", u"one", false));
  EXPECT_TRUE(IniReadBool(file_, u"Numbers", u"two", false));
  EXPECT_TRUE(IniReadBool(file_, u"Numbers", u"absent", true));
  EXPECT_FALSE(IniReadBool(file_, u"Numbers", u"absent", false));
  EXPECT_EQ(IniReadInteger(UTF8ToString(root_ + "/none.ini"), u"Numbers", u"ten", 9), 9);
}

TEST_F(IniUtilsTest, WritesKeepEveryOtherLine) {
  Write(
      "; settings of the update check\r\n"
      "[Http]\r\n"
      "UpdateUrl = \"http://example.com/u\"  \r\n"
      "; keep this comment\r\n"
      "Period=7\r\n"
      "\r\n"
      "[System]\r\n"
      "Name=Lumivo\r\n");
  IniWriteString(file_, u"HTTP", u"period", u"14");     // replaces, names ignore case
  IniWriteString(file_, u"Http", u"Proxy", u"none");    // a new key at the end of its section
  IniWriteBool(file_, u"New Section", u"Flag", true);   // a new section at the end
  IniWriteString(file_, u"System", u"Evil", u"x\r\n[Http]\r\nUpdateUrl=bad");

  EXPECT_EQ(ReadBytes(N(file_)),
            "; settings of the update check\r\n"
            "[Http]\r\n"
            "UpdateUrl = \"http://example.com/u\"  \r\n"
            "; keep this comment\r\n"
            "Period=14\r\n"
            "Proxy=none\r\n"
            "\r\n"
            "[System]\r\n"
            "Name=Lumivo\r\n"
            "Evil=x  [Http]  UpdateUrl=bad\r\n"
            "\r\n"
            "[New Section]\r\n"
            "Flag=1\r\n");
  EXPECT_EQ(N(IniReadString(file_, u"http", u"updateurl", u"")), "http://example.com/u") << "quotes stripped";
  EXPECT_EQ(N(IniReadString(file_, u"New Section", u"Flag", u"")), "1");

  TStringList keys;
  keys.Add(u"stale");
  IniReadSection(file_, u"Http", &keys);
  EXPECT_EQ(N(keys.CommaText()), "UpdateUrl,Period,Proxy");
  EXPECT_TRUE(IniValueExists(file_, u"http", u"PROXY"));
  EXPECT_FALSE(IniValueExists(file_, u"Http", u"Name"));
  IniReadSection(file_, u"Missing", &keys);
  EXPECT_EQ(keys.Count(), 0);
}

TEST_F(IniUtilsTest, NewFileDatesAndFailures) {
  const UnicodeString fresh = UTF8ToString(root_ + "/fresh.ini");
  IniWriteInteger(fresh, u"A", u"n", -3);
  const TDateTime when = EncodeDateTime(2024, 2, 29, 13, 45, 10, 0);
  IniWriteDateTime(fresh, u"A", u"when", when);
  EXPECT_EQ(IniReadInteger(fresh, u"A", u"n", 0), -3);
  EXPECT_DOUBLE_EQ(IniReadDateTime(fresh, u"A", u"when", 0), when);
  IniWriteString(fresh, u"A", u"bad", u"not a date");
  EXPECT_DOUBLE_EQ(IniReadDateTime(fresh, u"A", u"bad", 1.5), 1.5);
  EXPECT_DOUBLE_EQ(IniReadDateTime(fresh, u"A", u"none", 2.5), 2.5);

  const UnicodeString nowhere = UTF8ToString(root_ + "/missing/folder/x.ini");
  try {
    IniWriteString(nowhere, u"A", u"k", u"v");
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(N(e.Message()), "Unable to write to " + N(nowhere));
  }
  EXPECT_THROW(IniWriteString(UTF8ToString(root_), u"A", u"k", u"v"), Exception) << "a folder";
}

TEST_F(IniUtilsTest, EncodingsAreReadAndKept) {
  // UTF-16 with its mark, LF line breaks.
  std::string utf16 = "\xFF\xFE";
  for (char c : std::string("[S]\nk=v\n")) utf16 += std::string(1, c) + '\0';
  Write(utf16);
  EXPECT_EQ(N(IniReadString(file_, u"S", u"k", u"")), "v");
  IniWriteString(file_, u"S", u"k", u"Grüße");
  std::string expected = "\xFF\xFE";
  for (char16_t c : std::u16string(u"[S]\nk=Grüße\n")) expected += std::string{char(c & 0xFF), char(c >> 8)};
  EXPECT_EQ(ReadBytes(N(file_)), expected);

  // An 8-bit file in the ANSI code page.
  Write("[S]\r\nname=Caf\xE9 \x80\r\n");
  EXPECT_EQ(N(IniReadString(file_, u"S", u"name", u"")), "Café €");
  EXPECT_EQ(N(IniReadStringAnsi(file_, u"S", u"name", u"")), "Café €");
  IniWriteStringWide(file_, u"S", u"jp", u"日本");
  EXPECT_EQ(N(IniReadStringWide(file_, u"S", u"jp", u"")), "日本");
  EXPECT_EQ(N(IniReadStringAnsi(file_, u"S", u"jp", u"")), "??");
  EXPECT_EQ(N(IniReadString(file_, u"S", u"name", u"")), "Café €") << "kept when the file was rewritten";

  // Values are cut at the read buffer.
  IniWriteString(file_, u"S", u"long", UnicodeString(5000, u'x'));
  EXPECT_EQ(IniReadString(file_, u"S", u"long", u"").size(), 4095u);
  EXPECT_EQ(IniReadStringAnsi(file_, u"S", u"long", u"").size(), 2047u);
}

}  // namespace
