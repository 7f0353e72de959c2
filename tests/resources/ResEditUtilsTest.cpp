// The shared editing pieces: time text, captions, colours, motion copies,
// the generator, and the picture-library forwarders without their library.
#include "resources/ResEditUtils.h"

#include "ResourceTestSupport.h"
#include "TestSupport.h"
#include "core/MultiLang.h"

namespace restest {
namespace {

// Times count 10,000,000 units to the second. 36,610,000,000 is 3,661 s, shown as 01:01:01;
// 12,345,678 is 1.2345678 s, cut and not rounded to 1.23. Hours run on past 99.
TEST(ResEditUtilsTest, FormatMediaTimeInWholeUnits) {
  const struct {
    bool hundredths;
    Int64 time;
    const char* text;
  } cases[] = {
      {false, 36'610'000'000, "01:01:01"},
      {true, 12'345'678, "00:00:01.23"},
      {true, 2'900'000, "00:00:00.29"},  // no float rounding down to .28
      {false, 0, "00:00:00"},
      {true, 35'999'900'000, "00:59:59.99"},
      {false, 3'600'000'000'000, "100:00:00"},
      {true, 5'999'999, "00:00:00.59"},
  };
  for (const auto& c : cases) EXPECT_EQ(N(FormatMediaTime(c.hundredths, c.time)), c.text) << c.time;
}

TEST(ResEditUtilsTest, TextsAndColours) {
  EXPECT_TRUE(SameTextTrimmed(u"  Photo Wall ", u"photo wall"));
  EXPECT_FALSE(SameTextTrimmed(u"Photo_Wall", u"Photo Wall"));
  EXPECT_EQ(ColorToArgb(0x0000FF), 0xFFFF0000u);
  // A colour keeps red in its lowest byte, ARGB in its third: 0x123456 has red 56, green 34 and
  // blue 12, giving 563412 behind an opaque alpha of FF.
  EXPECT_EQ(ColorToArgb(0x123456), 0xFF563412u);
  // The way back drops the alpha, here 80.
  EXPECT_EQ(ArgbToColor(0x80563412), 0x123456u);
  EXPECT_EQ(ArgbToColor(ColorToArgb(0xABCDEF)), 0xABCDEFu);
}

class ResCaptionTest : public ResourceTest {};

TEST_F(ResCaptionTest, FilterAndParameterCaptionsFromTheLanguageFile) {
  EXPECT_EQ(N(GetPhotoEffectCaption(u"Old Photo")), N(GetLangString(u"INF_OldPhoto")));
  // Guards the comparison above, which two empty strings would also pass.
  EXPECT_FALSE(GetLangString(u"INF_OldPhoto").empty());
  EXPECT_EQ(N(GetPhotoEffectCaption(u"old photo")), "");  // filter names are exact
  EXPECT_EQ(N(GetEffectParamCaption(u"highlight")), N(GetLangString(u"INF_HighLight")));
  EXPECT_EQ(N(GetEffectParamCaption(u"Nothing")), "");
  // Every row's string is in the English texts.
  for (const TResourceCaptionRow& row : PhotoEffectNames)
    EXPECT_NE(N(GetLangString(row.StringId)), N(row.StringId)) << N(row.StringId);
  for (const TResourceCaptionRow& row : EffectParamNames)
    EXPECT_NE(N(GetLangString(row.StringId)), N(row.StringId)) << N(row.StringId);
}

TEST(ResEditUtilsTest, MotionCopiesTakeTheCountedKeysOnly) {
  TCustomMotionConfig source;
  // Each value tells its place: key 2, part 3 holds 2 * 4 + 3 + 1 = 12, and key 7, part 3 holds
  // 32.
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 4; ++j) source.Keys[i][j] = static_cast<float>(i * 4 + j + 1);
  source.Count = 3;
  TCustomMotionConfig dest;
  // Left over from earlier use. It lies past the count of 3, so the copy must reset it to 0.
  dest.Keys[5][0] = 99;
  CopyMotionConfigIn(source, dest);
  EXPECT_EQ(dest.Count, 3);
  EXPECT_EQ(dest.Keys[2][3], 12);
  EXPECT_EQ(dest.Keys[3][0], 0);  // past the count: cleared
  EXPECT_EQ(dest.Keys[5][0], 0);
  // The array holds eight keys, so copying by this count unchecked would run past its end.
  source.Count = 12;  // never more than eight keys
  CopyMotionConfigOut(source, dest);
  EXPECT_EQ(dest.Count, 8);
  EXPECT_EQ(dest.Keys[7][3], 32);
}

TEST(ResEditUtilsTest, OneGeneratorRepeatsUnderASeed) {
  SetResourceRandomSeed(42);
  std::vector<Integer> first;
  for (int i = 0; i < 50; ++i) first.push_back(ResourceRandomNonZero(8));
  SetResourceRandomSeed(42);
  std::vector<Integer> second;
  for (int i = 0; i < 50; ++i) second.push_back(ResourceRandomNonZero(8));
  EXPECT_EQ(first, second);
  // Draws in one run differ (no reseeding per call), and stay in 1 .. max.
  EXPECT_NE(std::count(first.begin(), first.end(), first[0]), 50);
  for (Integer v : first) EXPECT_TRUE(v >= 1 && v <= 8);
  // A maximum of zero still yields 1, since this draw may not return zero; the plain draw yields
  // 0.
  EXPECT_EQ(ResourceRandomNonZero(0), 1);
  EXPECT_EQ(ResourceRandom(0), 0);
}

TEST(ResEditUtilsTest, PictureForwardersWithoutTheLibraryAnswerFalse) {
  // A program folder without the library.
  const testsupport::TTempFolder empty;
  SetProgramFolderForTests(empty.WPath());
  // Drops a library that an earlier test may have loaded, so the calls below have to look in the
  // empty folder.
  FreePictureEditLibrary();
  Integer l = 1, t = 2, r = 3, b = 4;
  float fl = 1, ft = 2, fr = 3, fb = 4;
  EXPECT_FALSE(OpenPictureFile(u"/tmp/x.jpg"));
  EXPECT_EQ(SetProjectTempDir(u"/tmp"), 0);
  EXPECT_FALSE(SaveEditedPicture(u"/tmp/y.jpg"));
  EXPECT_FALSE(SetImageCropRect(fl, ft, fr, fb));
  EXPECT_EQ(GetRotateFlip(), 0);
  EXPECT_EQ(GetRedEyeCount(), 0);
  EXPECT_FALSE(GetRedEyeRegion(0, l, t, r, b));
  EXPECT_FALSE(RestoreRedEye());
  // A failed query leaves the caller's values as they were.
  EXPECT_EQ(l, 1);
  EXPECT_EQ(GetFilterEffectCount(), 0);
  EXPECT_EQ(GetFilterEffectName(0), u"");
  EXPECT_FALSE(CreatePictureEditView(nullptr, 0, 0, 10, 10));
  FreePictureEditLibrary();
  // The override outlives the test, so it is taken back for the ones that follow.
  SetProgramFolderForTests(UnicodeString());
}

}  // namespace
}  // namespace restest
