#include "gdiplus/DecodeBackstop.h"

#include <algorithm>
#include <atomic>
#include <ctime>

#include "gdiplus/GdiPlus.h"

namespace {

// The scopes open on the thread: the innermost, and the outermost (the read
// they measure). Asked thousands of times a second: kept where the thread
// reaches them without a call (the library is loaded with the program).
__attribute__((tls_model("initial-exec"))) thread_local TDecodeBackstopScope* innermost = nullptr;
__attribute__((tls_model("initial-exec"))) thread_local TDecodeBackstopScope* outermost = nullptr;
std::atomic<TDecodeClock> testClock{nullptr};
std::atomic<TDecodeClock> testCheapClock{nullptr};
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

std::uint64_t Nanoseconds(const timespec& ts) {
  return std::uint64_t(ts.tv_sec) * 1000000000u + std::uint64_t(ts.tv_nsec);
}

// The cheap clock looked at between readings: coarse monotonic time in
// nanoseconds (no system call), and how far it may lag the true time (its
// resolution).
std::uint64_t CoarseMonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return Nanoseconds(ts);
}

std::uint64_t CoarseMonotonicLagNs() {
  static const std::uint64_t lag = [] {
    timespec ts{};
    // (Without a resolution, a lag that no clock tick reaches.)
    return clock_getres(CLOCK_MONOTONIC_COARSE, &ts) == 0 ? Nanoseconds(ts) : std::uint64_t(1000) * 1000 * 1000;
  }();
  return lag;
}

// The cheap clock and its lag; false when there is none (a test's
// processor clock alone: read at every ask).
bool CheapNow(std::uint64_t& now, std::uint64_t& lag) {
  if (const TDecodeClock cheap = testCheapClock.load(std::memory_order_relaxed)) {
    now = cheap();
    lag = 0;
    return true;
  }
  if (testClock.load(std::memory_order_relaxed)) return false;
  now = CoarseMonotonicNs();
  lag = CoarseMonotonicLagNs();
  return true;
}

}  // namespace

std::uint64_t ThreadProcessorNs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return Nanoseconds(ts);
}

// Only the outermost scope reads the clocks and keeps the verdict: the
// inner ones join its read.
TDecodeBackstopScope::TDecodeBackstopScope() : outer_(innermost) {
  if (!outer_) {
    outermost = this;
    Look();
  }
  innermost = this;
}

// An inner scope of a picture names the size its read learned from a
// header: the read is allowed that picture where it is the larger (and
// the time the cheap clock may pass unlooked stays what it was: shorter).
TDecodeBackstopScope::TDecodeBackstopScope(std::uint64_t pixels) : TDecodeBackstopScope() {
  TDecodeBackstopScope* read = Read();
  read->allowance_ = std::max(read->allowance_, PixelAllowance(pixels));
}

TDecodeBackstopScope::~TDecodeBackstopScope() {
  innermost = outer_;
  if (!outer_) outermost = nullptr;
}

TDecodeBackstopScope* TDecodeBackstopScope::Read() { return outermost; }

// Reads the processor time (the first time: the read's start), the cheap
// clock just before it, so that the time passed since that is no less than
// the time passed since the processor time was read, and until when the
// cheap clock may run without the read passing its allowance.
void TDecodeBackstopScope::Look() {
  std::uint64_t cheapNow = 0, lag = 0;
  const bool cheap = CheapNow(cheapNow, lag);
  const std::uint64_t now = Now();
  if (!looked_) {
    start_ = now;
    looked_ = true;
  }
  const std::uint64_t allowed = limitNs.load(std::memory_order_relaxed) + allowance_;
  const std::uint64_t spent = now - start_;
  passed_ = spent > allowed;
  quiet_ = cheap && !passed_ && allowed - spent > lag;
  quietUntil_ = quiet_ ? cheapNow + (allowed - spent - lag) : 0;
}

bool DecodeBackstopWasPassed() {
  const TDecodeBackstopScope* read = TDecodeBackstopScope::Read();
  return read && read->passed_;
}

// The processor time is read again only when the time passed since its
// last reading (the cheap clock's, and its lag) could have taken the read
// past its allowance; the cheap clock is looked at every few asks (a
// decoder of tiny pieces asks a million times a read), which keeps a step
// of the decoder between an ask and the next look.
constexpr unsigned kAsksALook = 8;
bool DecodeBackstopPassed() {
  TDecodeBackstopScope* read = outermost;
  if (!read) return false;
  if (read->passed_) return true;
  if (read->quiet_) {
    if (++read->asks_ % kAsksALook != 0) return false;
    std::uint64_t now = 0, lag = 0;
    if (CheapNow(now, lag) && now <= read->quietUntil_) return false;
  }
  read->Look();
  return read->passed_;
}

std::uint64_t DecodeBackstopAllowanceNs(std::uint64_t pixels) {
  return limitNs.load(std::memory_order_relaxed) + PixelAllowance(pixels);
}

TDecodeClock SetDecodeBackstopClock(TDecodeClock clock) { return testClock.exchange(clock); }

TDecodeClock SetDecodeBackstopCheapClock(TDecodeClock clock) { return testCheapClock.exchange(clock); }

std::uint64_t SetDecodeBackstopLimit(std::uint64_t ns) { return limitNs.exchange(ns); }

std::uint64_t SetDecodeBackstopAllowance(std::uint64_t ns) { return nsPerPixel.exchange(ns); }
