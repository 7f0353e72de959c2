// The resource library's text cipher and its files.
#include "resources/ResCipher.h"

#include <set>

#include "ResourceTestSupport.h"
#include "resources/ResEditUtils.h"
#include "core/TextCipher.h"
#include "platform/rtl/SysUtils.h"

namespace restest {
namespace {

using testsupport::TTempFolder;

// Every character 1 .. 255, then 255 after 255 and 1 after 1.
UnicodeString AllBytes() {
  UnicodeString text;
  for (int c = 1; c <= 255; ++c) text += static_cast<char16_t>(c);
  return text + u"\xFF\xFF\x01\x01";
}

TEST(ResCipherTest, EveryByteAfterEverySeedComesBack) {
  SetResourceRandomSeed(7);
  const UnicodeString text = AllBytes();
  std::set<UnicodeString> seeds;
  for (int draw = 0; draw < 20000 && seeds.size() < 256; ++draw) {
    const UnicodeString enciphered = EncryptText(text, "key");
    seeds.insert(enciphered.substr(0, 2));
    ASSERT_EQ(enciphered.size(), 2 + 2 * text.size());
    ASSERT_EQ(DecryptText(enciphered, "key"), text) << UTF8Encode(enciphered.substr(0, 2));
  }
  EXPECT_EQ(seeds.size(), 256u);
}

TEST(ResCipherTest, KeysDefaultWrongAndFolding) {
  SetResourceRandomSeed(1);
  const UnicodeString text = u"<Style Name=\"Caf\u00E9\"/>";
  // An empty key is the built-in default one, both ways.
  EXPECT_EQ(DecryptText(EncryptText(text, ""), DefaultCipherKey), text);
  EXPECT_EQ(DecryptText(EncryptText(text, DefaultCipherKey), ""), text);
  // A wrong key: as many characters, other ones, no error.
  const UnicodeString wrong = DecryptText(EncryptText(text, "right"), "wrong");
  EXPECT_EQ(wrong.size(), text.size());
  EXPECT_NE(wrong, text);
  // Upper-case digit pairs; a character above 255 comes back folded into 1 .. 255.
  const UnicodeString enciphered = EncryptText(u"\u0101", "k");
  EXPECT_EQ(enciphered, UpperCase(enciphered));
  const UnicodeString folded = DecryptText(enciphered, "k");
  ASSERT_EQ(folded.size(), 1u);
  EXPECT_NE(folded[0], u'\u0101');
  EXPECT_GE(folded[0], 1);
  EXPECT_LE(folded[0], 255);
  // The empty text is its seed alone.
  EXPECT_EQ(EncryptText(u"", "k").size(), 2u);
}

TEST(ResCipherTest, MalformedTextsRaise) {
  for (const char16_t* bad : {u"", u"1", u"12", u"123", u"12ZZ", u"G1A0"})
    EXPECT_THROW(DecryptText(bad, "k"), EConvertError) << UTF8Encode(bad);
}

TEST(ResCipherTest, FilesStopAtZeroAndWritesReportFailure) {
  TTempFolder folder("lumivo-cipher");
  SetResourceRandomSeed(3);
  const UnicodeString text = u"<a>\u00FC</a>";
  const UnicodeString path = folder.WSub("Style.dat");
  ASSERT_TRUE(WriteTextFile(EncryptText(text, ReadCipherKey()), path));
  EXPECT_EQ(DecryptFile(path), text);
  // Whatever follows a zero byte is not read.
  WriteFile(folder.Path(), "Zero.dat", UTF8Encode(EncryptText(text, ReadCipherKey())) + std::string(1, '\0') + "ZZ");
  EXPECT_EQ(DecryptFile(folder.WSub("Zero.dat")), text);
  std::unique_ptr<TStringStream> stream(LoadDecryptedStream(path));
  EXPECT_EQ(stream->DataString(), AnsiString("<a>\xFC</a>"));
  // A missing or empty file deciphers nothing: the conversion error.
  EXPECT_THROW(DecryptFile(folder.WSub("missing.dat")), EConvertError);
  WriteFile(folder.Path(), "empty.dat", "");
  EXPECT_THROW(DecryptFile(folder.WSub("empty.dat")), EConvertError);
  // A write that cannot happen says so.
  EXPECT_FALSE(WriteTextFile(u"x", folder.WSub("no/such/folder/file.dat")));
  EXPECT_FALSE(WriteTextFile(u"x", folder.WPath()));
}

}  // namespace
}  // namespace restest
