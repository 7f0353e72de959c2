#include "gdiplus/DecodeBudget.h"

#include <condition_variable>
#include <mutex>

#include "gdiplus/DecodeAbort.h"

namespace {

struct TBudget {
  std::mutex Mutex;
  std::condition_variable Changed;
  std::uint64_t Limit = kDefaultDecodeBudget;
  std::uint64_t Held = 0;
  // Counts the wake-ups asked for, so that a waiter that looked at its cancel
  // flag and probes unlocked cannot miss one.
  std::uint64_t Wakes = 0;
};

TBudget& Budget() {
  static TBudget budget;
  return budget;
}

}  // namespace

TDecodeShare::TDecodeShare(std::uint64_t bytes, const std::atomic<bool>* cancelled) {
  if (bytes <= kSmallDecodeBytes) {
    held_ = true;
    return;
  }
  // The asker's flag, and the probes of the thread's abort scopes (asked
  // with the budget unlocked: they take locks of their own).
  auto givenUp = [&] { return (cancelled && cancelled->load()) || DecodeAborted(); };
  TBudget& b = Budget();
  std::unique_lock<std::mutex> lock(b.Mutex);
  for (;;) {
    const bool fits = b.Held == 0 || b.Held + bytes <= b.Limit;
    const std::uint64_t seen = b.Wakes;
    lock.unlock();
    const bool stop = givenUp();
    lock.lock();
    if (stop) return;
    if (fits) break;
    b.Changed.wait(lock, [&] { return b.Wakes != seen || b.Held == 0 || b.Held + bytes <= b.Limit; });
  }
  b.Held += bytes;
  bytes_ = bytes;
  held_ = true;
}

TDecodeShare::~TDecodeShare() {
  if (bytes_ == 0) return;
  TBudget& b = Budget();
  {
    std::lock_guard<std::mutex> lock(b.Mutex);
    b.Held -= bytes_;
  }
  b.Changed.notify_all();
}

void CancelDecodeWaits() {
  TBudget& b = Budget();
  {
    std::lock_guard<std::mutex> lock(b.Mutex);
    ++b.Wakes;
  }
  b.Changed.notify_all();
}

std::uint64_t SetDecodeBudget(std::uint64_t bytes) {
  TBudget& b = Budget();
  std::uint64_t before;
  {
    std::lock_guard<std::mutex> lock(b.Mutex);
    before = b.Limit;
    b.Limit = bytes;
  }
  b.Changed.notify_all();
  return before;
}

std::uint64_t DecodeBytesHeld() {
  TBudget& b = Budget();
  std::lock_guard<std::mutex> lock(b.Mutex);
  return b.Held;
}
