// The backstop measures a read from its outermost scope with the injected
// clock, says yes only past the limit, keeps saying it until the read ends,
// and says nothing outside a read or on another thread.
#include <gtest/gtest.h>

#include <thread>

#include "gdiplus/DecodeBackstop.h"

namespace {

std::uint64_t fakeNow = 0;
std::uint64_t FakeClock() { return fakeNow; }

class DecodeBackstop : public testing::Test {
protected:
  void SetUp() override {
    fakeNow = 1000;
    oldClock_ = SetDecodeBackstopClock(FakeClock);
    oldLimit_ = SetDecodeBackstopLimit(100);
  }
  void TearDown() override {
    SetDecodeBackstopClock(oldClock_);
    SetDecodeBackstopLimit(oldLimit_);
  }

private:
  TDecodeClock oldClock_ = nullptr;
  std::uint64_t oldLimit_ = 0;
};

TEST_F(DecodeBackstop, SaysYesOnlyPastTheLimitAndUntilTheReadEnds) {
  EXPECT_FALSE(DecodeBackstopPassed());  // no read open
  {
    const TDecodeBackstopScope read;
    // Steps of the clock since the read opened, and what the check says.
    struct TStep {
      std::uint64_t advance;
      bool passed;
    };
    const TStep steps[] = {{0, false}, {60, false}, {40, false}, {1, true}, {0, true}};
    for (const TStep& step : steps) {
      fakeNow += step.advance;
      EXPECT_EQ(DecodeBackstopPassed(), step.passed) << "at " << fakeNow;
      EXPECT_EQ(DecodeBackstopWasPassed(), step.passed);
    }
    fakeNow = 0;  // a clock read once past is not read again
    EXPECT_TRUE(DecodeBackstopPassed());
  }
  EXPECT_FALSE(DecodeBackstopPassed());
  EXPECT_FALSE(DecodeBackstopWasPassed());
  // The next read is measured afresh.
  const TDecodeBackstopScope next;
  EXPECT_FALSE(DecodeBackstopPassed());
}

TEST_F(DecodeBackstop, InnerScopesJoinTheOutermostRead) {
  const TDecodeBackstopScope reader;
  fakeNow += 80;
  {
    // A decoder opening its own scope inside the reader's: measured from the
    // reader's start, not its own.
    const TDecodeBackstopScope decoder;
    fakeNow += 30;
    EXPECT_TRUE(DecodeBackstopPassed());
  }
  // The verdict stays with the reader's read.
  EXPECT_TRUE(DecodeBackstopWasPassed());
}

TEST_F(DecodeBackstop, ReadsBelongToTheirThread) {
  const TDecodeBackstopScope read;
  fakeNow += 500;
  EXPECT_TRUE(DecodeBackstopPassed());
  bool otherPassed = true;
  std::thread([&] { otherPassed = DecodeBackstopPassed() || DecodeBackstopWasPassed(); }).join();
  EXPECT_FALSE(otherPassed);
}

TEST(DecodeBackstopClock, ThreadProcessorTimeAdvancesWithWork) {
  const std::uint64_t before = ThreadProcessorNs();
  volatile std::uint64_t sink = 0;
  for (std::uint64_t i = 0; i < 20'000'000; ++i) sink = sink + i;
  EXPECT_GT(ThreadProcessorNs(), before);
}

}  // namespace
