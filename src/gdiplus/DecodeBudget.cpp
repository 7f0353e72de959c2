#include "gdiplus/DecodeBudget.h"

#include <condition_variable>
#include <mutex>

namespace {

struct TBudget {
  std::mutex Mutex;
  std::condition_variable Changed;
  std::uint64_t Limit = kDefaultDecodeBudget;
  std::uint64_t Held = 0;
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
  TBudget& b = Budget();
  std::unique_lock<std::mutex> lock(b.Mutex);
  b.Changed.wait(lock, [&] { return (cancelled && cancelled->load()) || b.Held == 0 || b.Held + bytes <= b.Limit; });
  if (cancelled && cancelled->load()) return;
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
  // Taken and let go, so that a waiter that just saw its flag clear is
  // waiting by the time it is woken.
  { std::lock_guard<std::mutex> lock(b.Mutex); }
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
