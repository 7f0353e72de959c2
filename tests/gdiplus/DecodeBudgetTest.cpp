// The memory that decoding large pictures may take at once: small pictures
// never wait, a large one alone always decodes, a second waits until the
// first is done, and a waiting one whose asker gave up leaves without a
// share.
#include "gdiplus/DecodeBudget.h"

#include "gdiplus/DecodeAbort.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <thread>

namespace {

constexpr std::uint64_t MiB = std::uint64_t(1) << 20;

TEST(DecodeBudget, LargeDecodesTakeTurnsAndAWaitNobodyWantsEnds) {
  ASSERT_EQ(DecodeBytesHeld(), 0u);
  EXPECT_EQ(DecodeBytes(8000, 6000), 192'000'000u);
  {
    // Alone, a picture larger than the whole budget still decodes.
    const TDecodeShare huge(2 * kDefaultDecodeBudget);
    EXPECT_TRUE(huge.Held());
    // A small one never waits.
    const TDecodeShare small(kSmallDecodeBytes);
    EXPECT_TRUE(small.Held());
    EXPECT_EQ(DecodeBytesHeld(), 2 * kDefaultDecodeBudget);
  }
  EXPECT_EQ(DecodeBytesHeld(), 0u);

  auto first = std::make_unique<TDecodeShare>(200 * MiB);
  ASSERT_TRUE(first->Held());
  // A second one that does not fit beside it waits until it is done.
  std::optional<bool> second;
  std::thread waiting([&] { second = TDecodeShare(200 * MiB).Held(); });
  first.reset();
  waiting.join();
  EXPECT_EQ(second, true);
  EXPECT_EQ(DecodeBytesHeld(), 0u);

  // One whose asker gave up while it waited leaves without a share.
  first = std::make_unique<TDecodeShare>(200 * MiB);
  std::atomic<bool> cancelled{false};
  std::optional<bool> third;
  std::thread givenUp([&] { third = TDecodeShare(100 * MiB, &cancelled).Held(); });
  cancelled = true;
  CancelDecodeWaits();
  givenUp.join();
  EXPECT_EQ(third, false);
  EXPECT_EQ(DecodeBytesHeld(), 200 * MiB);
  first.reset();
  EXPECT_EQ(DecodeBytesHeld(), 0u);
}

// A wait on a thread whose abort scope says stop (a thumbnail worker whose
// item was forgotten, or which is being stopped and joined) ends without a
// share once waits are woken, rather than when the decode before it is done.
TEST(DecodeBudget, AWaitOnAThreadToldToStopEnds) {
  auto first = std::make_unique<TDecodeShare>(200 * MiB);
  std::atomic<bool> stop{false};
  std::atomic<bool> waiting{false};
  auto asked = std::async(std::launch::async, [&] {
    const TDecodeAbortScope watch([](void* flag) { return static_cast<std::atomic<bool>*>(flag)->load(); }, &stop);
    waiting = true;
    return TDecodeShare(100 * MiB).Held();
  });
  while (!waiting) std::this_thread::yield();
  stop = true;
  CancelDecodeWaits();
  // The time limit only keeps a failing run from waiting for the first.
  const bool ended = asked.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  first.reset();
  EXPECT_TRUE(ended);
  EXPECT_FALSE(asked.get());
  EXPECT_EQ(DecodeBytesHeld(), 0u);
}

}  // namespace
