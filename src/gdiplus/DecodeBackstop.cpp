#include "gdiplus/DecodeBackstop.h"

#include <algorithm>
#include <atomic>
#include <ctime>

#include "gdiplus/GdiPlus.h"

namespace {

thread_local TDecodeBackstopScope* innermost = nullptr;
std::atomic<TDecodeClock> testClock{nullptr};
std::atomic<std::uint64_t> limitNs{kDecodeBackstopNs};
std::atomic<std::uint64_t> nsPerPixel{kDecodeBackstopNsPerPixel};

// The allowance of a picture of that many pixels, beyond the floor.
std::uint64_t PixelAllowance(std::uint64_t pixels) {
  const std::uint64_t counted = std::min(pixels, GdipGetPictureSizeLimit());
  const std::uint64_t each = nsPerPixel.load(std::memory_order_relaxed);
  return each != 0 && counted > UINT64_MAX / 2 / each ? UINT64_MAX / 2 : counted * each;
}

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

// An inner scope of a picture names the size its read learned from a
// header: the read is allowed that picture where it is the larger.
TDecodeBackstopScope::TDecodeBackstopScope(std::uint64_t pixels) : TDecodeBackstopScope() {
  TDecodeBackstopScope* read = Read();
  read->allowance_ = std::max(read->allowance_, PixelAllowance(pixels));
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
  if (!read->passed_)
    read->passed_ = Now() - read->start_ > limitNs.load(std::memory_order_relaxed) + read->allowance_;
  return read->passed_;
}

std::uint64_t DecodeBackstopAllowanceNs(std::uint64_t pixels) {
  return limitNs.load(std::memory_order_relaxed) + PixelAllowance(pixels);
}

TDecodeClock SetDecodeBackstopClock(TDecodeClock clock) { return testClock.exchange(clock); }

std::uint64_t SetDecodeBackstopLimit(std::uint64_t ns) { return limitNs.exchange(ns); }

std::uint64_t SetDecodeBackstopAllowance(std::uint64_t ns) { return nsPerPixel.exchange(ns); }
