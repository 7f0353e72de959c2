#include "core/TextCipher.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "core/CompanionTestSupport.h"
#include "core/XmlConfig.h"

namespace {

using namespace comptest;

// The enciphering direction (the program has none): the inverse of the
// deciphering steps, with padding bytes filling the data up to dataLength.
std::string Encipher(const std::string& plain, const std::string& key, size_t dataLength) {
  const size_t n = key.size();
  Byte keyXor = 0;
  for (char k : key) keyXor ^= static_cast<Byte>(k);
  const Byte trailer = static_cast<Byte>(static_cast<signed char>(plain.size() - n)) ^ keyXor;
  std::vector<Byte> b(dataLength, 0x5A);
  for (size_t i = 0; i < plain.size(); ++i)
    b[i] = static_cast<Byte>(key[i % n]) ^ static_cast<Byte>(plain[i]) ^ trailer;
  // Reversing the same segments is its own inverse.
  for (size_t p = 0, j = 0; p < dataLength; ++j) {
    size_t s = static_cast<Byte>(key[j % n]) % 10;
    if (p + s > dataLength) s = dataLength - p;
    ReverseBytes(b.data() + p, static_cast<Integer>(s));
    p += s;
  }
  b.push_back(trailer);
  std::string hex;
  char digits[3];
  for (Byte v : b) {
    std::snprintf(digits, sizeof digits, "%02X", v);
    hex += digits;
  }
  return hex;
}

TEST(TextCipher, DeciphersWhatTheInverseEnciphered) {
  struct {
    std::string plain, key;
    size_t dataLength;
  } cases[] = {
      {"http://example.com/download/setup.exe?v=1", "lumivo", 41},
      {"http://example.com/a", "lumivo", 27},  // padded data
      {"short", "a much longer key than the text", 5},
      {"x", "k", 1},
      {"key bytes (multiples of ten) skipped", "(a", 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.plain);
    EXPECT_EQ(DecipherHexText(Encipher(c.plain, c.key, c.dataLength), c.key), c.plain);
  }
}

TEST(TextCipher, HandWorkedValueAndFailures) {
  // Key "(a": "(" (40) gives a segment of length 0 and the walk goes on with
  // "a" (97, 7 bytes, cut to the 3 data bytes).
  EXPECT_EQ(DecipherHexText("41400848", "(a"), "hi!");
  EXPECT_EQ(DecipherHexText("41400848", "(a("), "") << "another key: the length byte does not fit";

  struct {
    const char* hex;
    const char* key;
  } empty[] = {
      {"", "lumivo"},         // empty text
      {"41400848", ""},       // empty key
      {"4140084", "(a"},      // odd length
      {"41400G48", "(a"},     // not hexadecimal
      {"4140084C", "(a"},     // length byte beyond the data (2 + 5 > 3)
      {"414008B4", "(a"},     // negative length (2 - 3)
      {"41400848", "(2<"},    // every key byte a multiple of 10: the walk would never end
      {"48", "(2<"},          // no data at all
  };
  for (const auto& c : empty) EXPECT_EQ(DecipherHexText(c.hex, c.key), "") << c.hex << " / " << c.key;
}

TEST(TextCipher, ReverseBytes) {
  struct {
    Integer count;
    std::string expected;
  } cases[] = {{-1, "abcde"}, {0, "abcde"}, {1, "abcde"}, {2, "bacde"}, {5, "edcba"}};
  for (const auto& c : cases) {
    std::string text = "abcde";
    ReverseBytes(reinterpret_cast<Byte*>(text.data()), c.count);
    EXPECT_EQ(text, c.expected) << c.count;
  }
}

using CipherKeyTest = ProgramFolderTest;

TEST_F(CipherKeyTest, KeyComesFromTheProgramSettingsWithTheBuiltInDefault) {
  EXPECT_EQ(GetCipherKey(), DefaultCipherKey) << "no program settings";
  InitComMgr();
  ProgramConfig = new TXmlConfig(W("lumivo.xml"));
  EXPECT_EQ(GetCipherKey(), DefaultCipherKey) << "no such setting";
  ProgramConfig->SetString(u"System", u"CodeKey2", u"qwerty");
  EXPECT_EQ(GetCipherKey(), "qwerty");
  ProgramConfig->SetString(u"System", u"CodeKey2", u"");
  EXPECT_EQ(GetCipherKey(), DefaultCipherKey) << "an empty setting";

  // One byte per character, in the ANSI code page: what was enciphered under
  // the 8-bit key deciphers under the setting.
  const std::pair<const char16_t*, std::string> keys[] = {
      {u"Schl\u00FCssel", "Schl\xFCssel"}, {u"\u20ACuro", "\x80uro"}, {u"\u0416", "?"}};
  for (const auto& [setting, bytes] : keys) {
    ProgramConfig->SetString(u"System", u"CodeKey2", setting);
    EXPECT_EQ(GetCipherKey(), bytes) << N(setting);
    EXPECT_EQ(DecipherHexText(Encipher("http://example.com/", bytes, 24), GetCipherKey()), "http://example.com/")
        << N(setting);
  }
  delete ProgramConfig;
  ProgramConfig = nullptr;
}

TEST_F(CipherKeyTest, EncipheredSettingsDecipherUnderTheKey) {
  EXPECT_EQ(N(ReadEncipheredSetting(u"System", u"ZLMURL")), "") << "no program settings";
  InitComMgr();
  ProgramConfig = new TXmlConfig(W("lumivo.xml"));
  EXPECT_EQ(N(ReadEncipheredSetting(u"System", u"ZLMURL")), "") << "no such setting";
  ProgramConfig->SetString(u"System", u"ZLMURL", UTF8ToString(Encipher("http://example.com/", DefaultCipherKey, 24)));
  EXPECT_EQ(N(ReadEncipheredSetting(u"System", u"ZLMURL")), "http://example.com/");
  ProgramConfig->SetString(u"System", u"CodeKey2", u"other");  // another key: no text
  EXPECT_NE(N(ReadEncipheredSetting(u"System", u"ZLMURL")), "http://example.com/");
  ProgramConfig->SetString(u"System", u"ZLMURL", u"not hex");
  EXPECT_EQ(N(ReadEncipheredSetting(u"System", u"ZLMURL")), "");
  delete ProgramConfig;
  ProgramConfig = nullptr;
}

}  // namespace
