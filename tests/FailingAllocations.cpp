#include "FailingAllocations.h"

#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

struct TArming {
  bool armed = false;
  long countdown = 0;                   // > 0: the request that brings it to 0 fails
  std::size_t above = SIZE_MAX;         // requests larger than this fail
  bool happened = false;
};
thread_local TArming arming;

bool FailsNow(std::size_t size) {
  TArming& a = arming;
  if (!a.armed) return false;
  if (size > a.above || (a.countdown > 0 && --a.countdown == 0)) {
    a.happened = true;
    return true;
  }
  return false;
}

void* Allocate(std::size_t size) {
  if (FailsNow(size)) return nullptr;
  return std::malloc(size ? size : 1);
}

}  // namespace

namespace testsupport {

TFailingAllocations::TFailingAllocations(TNth nth) { arming = TArming{true, nth.n, SIZE_MAX, false}; }
TFailingAllocations::TFailingAllocations(TAbove above) { arming = TArming{true, 0, above.bytes, false}; }
TFailingAllocations::~TFailingAllocations() { Disarm(); }
bool TFailingAllocations::Happened() const { return arming.happened; }
void TFailingAllocations::Disarm() { arming.armed = false; }

}  // namespace testsupport

void* operator new(std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
