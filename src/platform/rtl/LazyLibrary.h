#pragma once
// A system library opened when the process first needs one of its
// functions, not when it starts: libraries that bring many others along
// (FFmpeg, SDL, OpenSSL, ...) cost every process that maps them, even one
// that never calls them. Thread safe: the library is opened once, whoever
// asks first; it stays open until the process ends (the object lives as
// long).
//
// A library used this way is not linked: its functions are defined, under
// their own names, by LUMIVO_LAZY_FUNCTION in the unit that owns its
// TLazyLibrary, and the first call of each finds the real one.
#include <atomic>
#include <cstdarg>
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
  // The function `name` when this version of the library has it, else null
  // (a function added in a later version, used only where present).
  void* FunctionIfAny(const char* name);
  // Whether the library has been opened.
  bool Loaded() const { return handle_.load(std::memory_order_acquire) != nullptr; }

private:
  const char* soName_;
  std::once_flag once_;
  std::atomic<void*> handle_{nullptr};
};

// Defines the C function `name` to call the function of the same name in
// `library` (an expression naming a TLazyLibrary), found on its first call
// (a thread-safe local static) and called straight after, with the arguments
// as they came. `parameters` is the declaration's parameter list in
// parentheses, `arguments` the names passed on, also in parentheses. A
// variadic function goes to its va_list form: LUMIVO_LAZY_VARIADIC.
#define LUMIVO_LAZY_FUNCTION(library, result, name, parameters, arguments)                        \
  extern "C" result name parameters {                                                             \
    static const auto real = reinterpret_cast<result(*) parameters>((library).Function(#name)); \
    return real arguments;                                                                        \
  }

// The real function `name` of `library`, typed as the library's own header
// declares it: for forwarders written by hand (a variadic function passed on
// to its va_list form).
#define LUMIVO_LAZY_REAL(library, name) reinterpret_cast<decltype(&name)>((library).Function(#name))

// Defines the variadic C function `name` to call `vaName`, its va_list form
// in `library`: `parameters` ends in `...` after the parameter `last`, and
// `arguments` passes `values` (the va_list) where the form takes it.
#define LUMIVO_LAZY_VARIADIC(library, result, name, vaName, parameters, last, arguments) \
  extern "C" result name parameters {                                                   \
    static const auto real = LUMIVO_LAZY_REAL(library, vaName);                         \
    va_list values;                                                                     \
    va_start(values, last);                                                             \
    const result answer = real arguments;                                               \
    va_end(values);                                                                     \
    return answer;                                                                      \
  }
