#include "gdiplus/DecodeBackstop.h"

#include <atomic>
#include <ctime>

namespace {

thread_local TDecodeBackstopScope* innermost = nullptr;
std::atomic<TDecodeClock> testClock{nullptr};
std::atomic<std::uint64_t> limitNs{kDecodeBackstopNs};

std::uint64_t Now() {
  const TDecodeClock clock = testClock.load(std::memory_order_relaxed);
  return clock ? clock() : ThreadProcessorNs();
}

}  // namespace

std::uint64_t ThreadProcessorNs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return std::uint64_t(ts.tv_sec) * 1000000000u + std::uint64_t(ts.tv_nsec);
}

// Only the outermost scope reads the clock and keeps the verdict: the inner
// ones join its read.
TDecodeBackstopScope::TDecodeBackstopScope() : outer_(innermost) {
  if (!outer_) start_ = Now();
  innermost = this;
}

TDecodeBackstopScope::~TDecodeBackstopScope() { innermost = outer_; }

TDecodeBackstopScope* TDecodeBackstopScope::Read() {
  TDecodeBackstopScope* s = innermost;
  while (s && s->outer_) s = s->outer_;
  return s;
}

bool DecodeBackstopWasPassed() {
  const TDecodeBackstopScope* read = TDecodeBackstopScope::Read();
  return read && read->passed_;
}

bool DecodeBackstopPassed() {
  TDecodeBackstopScope* read = TDecodeBackstopScope::Read();
  if (!read) return false;
  if (!read->passed_) read->passed_ = Now() - read->start_ > limitNs.load(std::memory_order_relaxed);
  return read->passed_;
}

TDecodeClock SetDecodeBackstopClock(TDecodeClock clock) { return testClock.exchange(clock); }

std::uint64_t SetDecodeBackstopLimit(std::uint64_t ns) { return limitNs.exchange(ns); }
