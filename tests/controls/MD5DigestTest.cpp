// The digest: the standard MD5 of texts, its two written forms, one digest
// per hashing, the whole-or-sampled rule of files around 10 MiB; and the
// page links: the help page in any case of its key, empty addresses opening
// nothing, the share addresses encoded.
#include "controls/MD5Digest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/ControlsTestSupport.h"
#include "TestSupport.h"
#include "controls/WebPages.h"
#include "core/MultiLang.h"
#include "core/ShellOpen.h"

namespace {

// Turns the UTF-16 result into UTF-8, so it compares with plain literals and prints readably in a
// failure.
std::string N(const UnicodeString& s) { return UTF8Encode(s); }

TEST(MD5Digest, TextsGiveTheStandardDigest) {
  const struct {
    const char16_t* text;
    const char* hex;
  } vectors[] = {
      {u"", "D41D8CD98F00B204E9800998ECF8427E"},
      {u"a", "0CC175B9C0F1B6A831C399E269772661"},
      {u"abc", "900150983CD24FB0D6963F7D28E17F72"},
      {u"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
      {u"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57EDF4A22BE3C955AC49DA2E2107B67A"},
      {u"\u00E9", "66DDCD97CFDEABB2F6FB8A999B4BC76F"},  // the UTF-8 bytes C3 A9
  };
  // The 80-digit text is longer than MD5's 64-byte block, so it also covers input that runs on
  // into a second block.
  for (const auto& v : vectors) EXPECT_EQ(N(MD5OfText(v.text)), v.hex) << N(v.text);

  TComPtr<IMD5> md5 = CreateMD5();
  md5->HashText(u"abc");
  // The same 32 hex digits cut 8-4-4-4-12 in digest order. A Windows GUID filled from the raw
  // bytes would print its first group swapped, as 98500190.
  EXPECT_EQ(N(md5->GuidDigest()), "{90015098-3CD2-4FB0-D696-3F7D28E17F72}");
  md5->Update("a", 1);  // a finished digest starts over
  EXPECT_EQ(N(md5->HexDigest()), "0CC175B9C0F1B6A831C399E269772661");
}

TEST(MD5Digest, LargeFilesAreSampledFromTenMebibytes) {
  testsupport::TTempFolder folder("lumivo-md5");
  auto makeFile = [&](const std::string& name, std::size_t size) {
    std::string bytes(size, '\0');
    // The product repeats every 256 bytes and i / 4096 shifts it by one per 4096-byte block: byte
    // 0 is 0, byte 4096 is 1.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 4096) & 0xFF);
    testsupport::WriteBytes(folder.Sub(name), bytes);
    return bytes;
  };
  auto fingerprint = [&](const std::string& name) {
    TComPtr<IMD5> md5 = CreateMD5();
    md5->HashFile(folder.WSub(name));
    return N(md5->HexDigest());
  };
  // Rebuilds the digest HashFile should give: the listed (start, length) stretches in order, then
  // the file size as four bytes, low byte first. The size is added for whole and sampled files
  // alike. For 12 MiB, 0x00C00000, the bytes are 00 00 C0 00.
  auto expected = [](const std::string& bytes, const std::vector<std::pair<std::size_t, std::size_t>>& ranges) {
    TComPtr<IMD5> md5 = CreateMD5();
    for (auto [start, length] : ranges) md5->Update(bytes.data() + start, length);
    const auto size = static_cast<std::uint32_t>(bytes.size());
    const unsigned char le[4] = {Byte(size), Byte(size >> 8), Byte(size >> 16), Byte(size >> 24)};
    md5->Update(le, 4);
    return N(md5->HexDigest());
  };
  const std::size_t limit = 10485760;
  const std::string below = makeFile("below", limit - 1);
  EXPECT_EQ(fingerprint("below"), expected(below, {{0, limit - 1}})) << "hashed whole";
  const std::string exact = makeFile("exact", limit);
  // Each sample is 1024 bytes, followed by a skip of 5 MiB: 1024 + 5242880 = 5243904. The third
  // would start at 10487808, past the end of this file, but inside the 12 MiB one below.
  EXPECT_EQ(fingerprint("exact"), expected(exact, {{0, 1024}, {5243904, 1024}})) << "sampled";
  const std::string twelve = makeFile("twelve", 12 * 1024 * 1024);
  EXPECT_EQ(fingerprint("twelve"), expected(twelve, {{0, 1024}, {5243904, 1024}, {10487808, 1024}}));
  TComPtr<IMD5> md5 = CreateMD5();
  EXPECT_THROW(md5->HashFile(folder.WSub("missing")), EFOpenError);
}

class PageLinksTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_GE(LoadLanguages(controlstest::BinFolder() + u"Resource/KVRLanguages/*.dat"), 1);
    ASSERT_TRUE(SelectLanguage(u"ENU"));
    // Records each address instead of launching it, and returns true as an opener that succeeded.
    SetDesktopOpener([this](const std::string& argument) {
      opened.push_back(argument);
      return true;
    });
  }
  // The opener holds a pointer to this fixture, which is destroyed after each test, so it must be
  // removed here.
  void TearDown() override { SetDesktopOpener(nullptr); }
  std::vector<std::string> opened;
};

TEST_F(PageLinksTest, HelpOpensOurPageAndEmptyAddressesOpenItToo) {
  OpenPageByKey(u"OPEN:HELP");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_NE(opened[0].find("Resource/KVRLanguages/Help/English.html"), std::string::npos) << opened[0];
  opened.clear();
  // The shipped addresses are empty: the links open the help page rather
  // than nothing; a share needs a product page and opens nothing.
  OpenHomePage();
  OpenPageByKey(u"open:NoSuchPage");
  ShareOnFacebook();
  // Three calls but two openings: the share adds none.
  ASSERT_EQ(opened.size(), 2u);
  for (const std::string& page : opened)
    EXPECT_NE(page.find("Resource/KVRLanguages/Help/English.html"), std::string::npos) << page;
  EXPECT_EQ(N(GetLearnMoreURL()), "");
}

TEST(PageLinks, ShareAddressesCarryTheProductPageEncoded) {
  // The page's own & becomes %26, so b=2 stays inside u and does not start another parameter of
  // the share address.
  EXPECT_EQ(N(FacebookShareUrl(u"https://example.org/p?a=1&b=2")),
            "https://www.facebook.com/sharer.php?u=https%3A%2F%2Fexample.org%2Fp%3Fa%3D1%26b%3D2"
            "&t=Great%20Movie%20Maker%20to%20Make%20Hollywood-like%20Home%20Movies%20for%20Free");
  EXPECT_EQ(N(TwitterShareUrl(u"https://example.org/p")),
            "https://twitter.com/home?status=I%20found%20this%20movie%20maker,%20check%20it%20out!%20%20"
            "https%3A%2F%2Fexample.org%2Fp");
  EXPECT_EQ(N(FacebookShareUrl(u"")), "");
}

}  // namespace
