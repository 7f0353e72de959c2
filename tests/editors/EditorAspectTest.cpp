/*
 * Checks which aspect codes count as wide and how a rectangle of that shape is fitted into an
 * area.
 */
#include "editors/EditorAspect.h"

#include <gtest/gtest.h>

TEST(EditorAspect, OnlyCodeTwoIsFourByThree) {
  for (Integer code : {-1, 0, 1, 3, 4, 99}) EXPECT_TRUE(IsWideAspectCode(code)) << code;
  EXPECT_FALSE(IsWideAspectCode(2));
}

TEST(EditorAspect, FitsTheLargestCentredRectangle) {
  struct Case {
    TRect area;
    Integer code;
    TRect expected;
  };
  // Second case: 512 wide at 16:9 is 288 high, leaving 96, so 48 above and below. Third: 450 high
  // at 4:3 is 600 wide, so 100 each side.
  const Case cases[] = {
      {{0, 0, 512, 384}, 2, {0, 0, 512, 384}},      // exact 4:3
      {{0, 0, 512, 384}, 3, {0, 48, 512, 336}},     // 16:9 bands above and below
      {{10, 20, 810, 470}, 2, {110, 20, 710, 470}}, // 4:3 bands left and right
      {{0, 0, 0, 100}, 3, {0, 0, 0, 0}},            // empty area
  };
  for (const Case& c : cases) {
    const TRect r = FitAspectRect(c.area, c.code);
    EXPECT_EQ(r.Left, c.expected.Left);
    EXPECT_EQ(r.Top, c.expected.Top);
    EXPECT_EQ(r.Right, c.expected.Right);
    EXPECT_EQ(r.Bottom, c.expected.Bottom);
  }
}
