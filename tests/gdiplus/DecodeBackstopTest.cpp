// The backstop measures a read from its outermost scope with the injected
// clock, says yes only past the limit, keeps saying it until the read ends,
// and says nothing outside a read or on another thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "gdiplus/DecodeBackstop.h"
#include "gdiplus/GdiPlus.h"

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

// A read of a picture is allowed the floor and a share for each of its
// pixels, no more than the picture size limit's; a scope of a picture
// opened inside the read (a decoder that learned the size from the header)
// gives the read that picture's allowance where it is larger.
TEST_F(DecodeBackstop, APictureReadIsAllowedItsPixelsUpToTheSizeLimit) {
  const std::uint64_t oldAllowance = SetDecodeBackstopAllowance(2);
  const std::uint64_t sizeLimit = GdipGetPictureSizeLimit();
  const struct {
    const char* name;
    std::uint64_t pixels;  // of the read
    std::uint64_t inner;   // of a picture named inside it
    std::uint64_t allowed;  // in all, the floor of 100 with it
  } cases[] = {{"no pixels", 0, 0, 100},
               {"ten pixels", 10, 0, 120},
               {"beyond the size limit", sizeLimit * 3, 0, 100 + 2 * sizeLimit},
               {"a header read that learns the picture's size", 0, 1000, 2100},
               {"a smaller picture named inside", 1000, 10, 2100},
               {"a picture beyond the size limit named inside", 10, sizeLimit * 3, 100 + 2 * sizeLimit}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TDecodeBackstopScope read(c.pixels);
    EXPECT_EQ(DecodeBackstopAllowanceNs(std::max(c.pixels, std::min(c.inner, sizeLimit))), c.allowed);
    {
      const TDecodeBackstopScope decoder(c.inner);
      fakeNow += c.allowed;
      EXPECT_FALSE(DecodeBackstopPassed());
    }
    // The allowance stays the read's once the decoder's scope closed.
    EXPECT_FALSE(DecodeBackstopPassed());
    fakeNow += 1;
    EXPECT_TRUE(DecodeBackstopPassed());
  }
  SetDecodeBackstopAllowance(oldAllowance);
}

// The backstop guards against reads that never end, never against an
// honest picture: with its own figures, a read of a picture as costly as
// the slowest honest kind measured on a machine loaded three times over
// (a 16-bit PNG, 225 ns a pixel) on a machine twice as slow still ends,
// and a read that runs on is stopped within the minute.
TEST(DecodeBackstopAllowance, AnHonestPictureOfTheSizeLimitIsAllowedASlowBusyRead) {
  const TDecodeClock oldClock = SetDecodeBackstopClock(FakeClock);
  const std::uint64_t sizeLimit = GdipGetPictureSizeLimit();
  const std::uint64_t second = 1000 * 1000 * 1000;
  const struct {
    const char* name;
    std::uint64_t pixels;
    std::uint64_t spent;  // processor time of the read
    bool passed;
  } cases[] = {
      {"the slowest honest kind of the size limit, busy, twice as slow", sizeLimit, sizeLimit * 225 * 2, false},
      {"a 12-megapixel photo of the slowest kind, busy, twice as slow", 12'000'000, 12'000'000ull * 225 * 2, false},
      {"a read of the size limit running on for a minute", sizeLimit, 60 * second, true},
      {"a header read running on for 1.1 s", 0, second * 11 / 10, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fakeNow = 1000;
    const TDecodeBackstopScope read(c.pixels);
    fakeNow += c.spent;
    EXPECT_EQ(DecodeBackstopPassed(), c.passed);
  }
  SetDecodeBackstopClock(oldClock);
}

// Between readings of the processor time the backstop looks only at the
// cheap clock, every few asks: a thread spends no more processor time than
// the time that passes, so the processor time is read again only once the
// time passed since its last reading could have taken the read past its
// allowance, and the verdict comes within a few asks of the step that
// passed it.
std::uint64_t cheapNow = 0;
int processorReads = 0;

TEST_F(DecodeBackstop, ReadsTheProcessorTimeOnlyOnceTheTimePassedCouldTakeTheReadPastIt) {
  const TDecodeClock oldCheap = SetDecodeBackstopCheapClock([] { return cheapNow; });
  const TDecodeClock oldClock = SetDecodeBackstopClock([] {
    ++processorReads;
    return fakeNow;
  });
  cheapNow = 5000;
  processorReads = 0;
  {
    const TDecodeBackstopScope read;  // allowed 100
    EXPECT_EQ(processorReads, 1);
    struct TStep {
      std::uint64_t passes, spent;  // time passed and processor time spent since the step before
      int reads;                    // the processor time read so far
      bool passed;
    } steps[] = {
        {60, 60, 1, false},  // 60 passed: not read
        {40, 20, 1, false},  // 100 passed: at most the allowance spent
        {1, 0, 2, false},    // 101 passed: read, 80 spent (a busy machine gave the thread less)
        {20, 20, 2, false},  // 20 since: at most 100 spent
        {1, 1, 3, true},     // 21 since: read, 101 spent
        {1000, 0, 3, true},  // said once, never read again
    };
    for (const TStep& step : steps) {
      cheapNow += step.passes;
      fakeNow += step.spent;
      bool passed = false;
      for (int ask = 0; ask < 16; ++ask) passed = DecodeBackstopPassed();
      EXPECT_EQ(passed, step.passed) << "at " << cheapNow;
      EXPECT_EQ(processorReads, step.reads) << "at " << cheapNow;
    }
  }
  SetDecodeBackstopClock(oldClock);
  SetDecodeBackstopCheapClock(oldCheap);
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
