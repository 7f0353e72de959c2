#pragma once
// A system library opened when the process first needs one of its
// functions, not when it starts: libraries that bring many others along
// (FFmpeg, SDL) cost every process that maps them, even one that never calls
// them. Thread safe: the library is opened once, whoever asks first; it
// stays open until the process ends (the object lives as long).
#include <atomic>
#include <mutex>

class TLazyLibrary {
public:
  // soName: the library's file name as the loader finds it ("libSDL2-2.0.so.0").
  explicit TLazyLibrary(const char* soName) : soName_(soName) {}
  TLazyLibrary(const TLazyLibrary&) = delete;
  TLazyLibrary& operator=(const TLazyLibrary&) = delete;

  // The function `name`, opening the library on first use. A library or a
  // function that cannot be found ends the process with a message on stderr:
  // the program is installed with these libraries and cannot work without.
  void* Function(const char* name);
  // Whether the library has been opened.
  bool Loaded() const { return handle_.load(std::memory_order_acquire) != nullptr; }

private:
  const char* soName_;
  std::once_flag once_;
  std::atomic<void*> handle_{nullptr};
};
