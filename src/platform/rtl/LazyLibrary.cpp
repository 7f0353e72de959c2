#include "platform/rtl/LazyLibrary.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void Fail(const char* what, const char* name, const char* reason) {
  std::fprintf(stderr, "lumivo: cannot %s %s: %s\n", what, name, reason ? reason : "not found");
  std::abort();
}

}  // namespace

void* TLazyLibrary::FunctionIfAny(const char* name) {
  std::call_once(once_, [this] {
    void* handle = dlopen(soName_, RTLD_NOW | RTLD_LOCAL);
    if (!handle) Fail("open", soName_, dlerror());
    handle_.store(handle, std::memory_order_release);
  });
  return dlsym(handle_.load(std::memory_order_acquire), name);
}

void* TLazyLibrary::Function(const char* name) {
  void* function = FunctionIfAny(name);
  if (!function) Fail("find", name, dlerror());
  return function;
}
