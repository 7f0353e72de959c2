// The neighbours' defaults, before the later work registers its own.
#include "model/ProjectFrontHooks.h"

#include <gtest/gtest.h>

namespace {

TEST(ProjectFrontHooks, DefaultsAskNothingAndKeepNothing) {
  UnicodeString path = u"left over";
  EXPECT_FALSE(ShowSaveProject(0, u"", path));
  EXPECT_TRUE(path.empty());
  TComPtr<IFlashSprite> style;
  EXPECT_FALSE(CreateRandomStyle(1, 3, style));
  EXPECT_FALSE(style);
  for (Integer max : {1, 2, 8})
    for (int i = 0; i < 50; ++i) {
      const Integer drawn = RandomNonZero(max);
      EXPECT_GE(drawn, 1);
      EXPECT_LE(drawn, max);
    }
  EXPECT_EQ(RandomNonZero(0), 1);
  // A registered source is kept inside the range as well.
  SetRandomNonZeroProc([](Integer max) { return max + 5; });
  EXPECT_EQ(RandomNonZero(4), 4);
  EXPECT_FALSE(SetRandomNonZeroProc(nullptr) == nullptr);
  std::vector<UnicodeString> reported;
  SetReportUsageProc([&](const UnicodeString& event, const UnicodeString& value) { reported.push_back(event + value); });
  ReportUsage(u"open", u"1");
  SetReportUsageProc(nullptr);
  ReportUsage(u"open", u"2");  // only the local log
  EXPECT_EQ(reported, std::vector<UnicodeString>{u"open1"});
}

}  // namespace
