#include <gtest/gtest.h>

#include "platform/rtl/System.h"

TEST(Rounding, RoundGoesHalfToEven) {
  struct Case { double in; Int64 out; } cases[] = {
      {0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2},
      {2.4999, 2}, {2.5001, 3}, {-2.6, -3}, {1e12 + 0.5, 1000000000000LL},
  };
  for (auto c : cases) EXPECT_EQ(Round(c.in), c.out) << c.in;
}

TEST(Rounding, MulDivRoundsHalfAwayFromZeroAndFailsAsThePlatform) {
  struct Case { Integer a, b, c, out; } cases[] = {
      {10, 3, 2, 15},  {1, 1, 2, 1},   {-1, 1, 2, -1}, {3, 1, 2, 2},  {-3, 1, 2, -2},
      {5, 7, 0, -1},   {1, 1, -2, -1}, {96, 120, 96, 120},
      {0x7FFFFFFF, 2, 1, -1},  // does not fit 32 bits
      {0x40000000, 4, 2, -1},
      {-0x40000000, 4, 2, static_cast<Integer>(0x80000000u)},  // INT_MIN fits
      {100000, 100000, 100000, 100000},  // 64-bit intermediate
  };
  for (auto c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.out) << c.a << "*" << c.b << "/" << c.c;
}
