#pragma once
// The component-object basics the program and its companion modules share:
// status codes, interface and class identifiers, the IUnknown root, a counted
// reference, a reference-counting base with a per-class interface table, and
// the per-thread initialisation count.
//
// Interfaces are abstract C++ classes deriving from IUnknown whose methods
// keep the order their callers rely on. Each names its identifier as
// `static constexpr GUID InterfaceId`. Strings at an interface boundary are
// WideString (UTF-16) passed by pointer or reference, never allocated system
// strings. No method of an interface lets an exception out: objects return a
// failing HRESULT instead.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "platform/rtl/System.h"

// ---- Status codes --------------------------------------------------------------
using HRESULT = std::int32_t;
using ULONG = std::uint32_t;

constexpr HRESULT MakeHResult(std::uint32_t code) { return static_cast<HRESULT>(code); }

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = MakeHResult(0x80004001u);
constexpr HRESULT E_NOINTERFACE = MakeHResult(0x80004002u);
constexpr HRESULT E_POINTER = MakeHResult(0x80004003u);
constexpr HRESULT E_ABORT = MakeHResult(0x80004004u);
constexpr HRESULT E_FAIL = MakeHResult(0x80004005u);
constexpr HRESULT E_UNEXPECTED = MakeHResult(0x8000FFFFu);
constexpr HRESULT E_ACCESSDENIED = MakeHResult(0x80070005u);
constexpr HRESULT E_HANDLE = MakeHResult(0x80070006u);
constexpr HRESULT E_OUTOFMEMORY = MakeHResult(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = MakeHResult(0x80070057u);
constexpr HRESULT CLASS_E_NOAGGREGATION = MakeHResult(0x80040110u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = MakeHResult(0x80040111u);
constexpr HRESULT REGDB_E_CLASSNOTREG = MakeHResult(0x80040154u);
constexpr HRESULT CO_E_NOTINITIALIZED = MakeHResult(0x800401F0u);

// A system error number as a status code (facility 7), as the platform wraps them.
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
constexpr DWORD ERROR_PROC_NOT_FOUND = 127;
constexpr HRESULT HRESULT_FROM_WIN32(DWORD error) {
  return error == 0 ? S_OK : MakeHResult((error & 0xFFFFu) | 0x80070000u);
}

// A system error number (errno) as a status code of facility 7, and back.
// Facility 7 carries the platform's own error numbers (E_ACCESSDENIED is 5,
// E_INVALIDARG 87, ERROR_MOD_NOT_FOUND 126), which are not errno values: an
// errno with a platform number of the same meaning takes that number, any
// other is kept above every platform number. The one table of both is here.
HRESULT HResultFromErrno(int error);
// The errno a status code stands for; 0 when it stands for none (another
// facility, or a platform number without an errno of the same meaning).
int ErrnoOfHResult(HRESULT hr);

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// The system's text for a status code: the known codes by name, a system
// error (facility 7) by the system's message, anything else by its number.
UnicodeString ComErrorMessage(HRESULT hr);

// Class-context bits of an object creation.
constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;

// ---- Identifiers -----------------------------------------------------------------
struct GUID {
  std::uint32_t Data1 = 0;
  std::uint16_t Data2 = 0;
  std::uint16_t Data3 = 0;
  std::uint8_t Data4[8] = {};

  friend constexpr bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
      if (a.Data4[i] != b.Data4[i]) return false;
    return true;
  }
};
using IID = GUID;
using CLSID = GUID;

constexpr GUID GUID_NULL{};

namespace com_detail {
constexpr int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
// Parses "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (braces required, either
// case of hexadecimal digits); false on any other text.
template <class Char>
constexpr bool ParseGuid(const Char* text, std::size_t length, GUID& out) {
  if (length != 38 || text[0] != '{' || text[37] != '}') return false;
  constexpr std::size_t dashes[4] = {9, 14, 19, 24};
  for (std::size_t dash : dashes)
    if (text[dash] != '-') return false;
  std::uint8_t bytes[16] = {};
  std::size_t pos = 1;
  for (int i = 0; i < 16; ++i) {
    if (text[pos] == '-') ++pos;
    const Char hi = text[pos], lo = text[pos + 1];
    if (hi > 0x7F || lo > 0x7F) return false;
    const int h = HexDigit(static_cast<char>(hi)), l = HexDigit(static_cast<char>(lo));
    if (h < 0 || l < 0) return false;
    bytes[i] = static_cast<std::uint8_t>(h * 16 + l);
    pos += 2;
  }
  GUID g;
  g.Data1 = (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) | (std::uint32_t(bytes[2]) << 8) |
            bytes[3];
  g.Data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
  g.Data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
  for (int i = 0; i < 8; ++i) g.Data4[i] = bytes[8 + i];
  out = g;
  return true;
}
}  // namespace com_detail

// An identifier written in the source: MakeGuid("{20292BD5-EB7D-4AB4-9C42-48E7F50D15FC}").
// A malformed text does not compile when used in a constant expression.
consteval GUID MakeGuid(const char* text) {
  std::size_t length = 0;
  while (text[length]) ++length;
  GUID g;
  if (!com_detail::ParseGuid(text, length, g)) throw "malformed GUID text";
  return g;
}

// A new random identifier (version 4, variant 1) from the system's random
// source; any thread. S_OK, or the error that source reported (guid is then
// GUID_NULL).
HRESULT CreateGUID(GUID& guid);
// The registry text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
UnicodeString GUIDToString(const GUID& guid);
// Reads the registry text form (either case); false and GUID_NULL otherwise.
bool TryStringToGUID(const UnicodeString& text, GUID& guid);
// The same, raising EConvertError "'%s' is not a valid GUID value".
GUID StringToGUID(const UnicodeString& text);

// ---- IUnknown ------------------------------------------------------------------------
class IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{00000000-0000-0000-C000-000000000046}");

  // On success *obj holds a counted reference; otherwise it is set to nil.
  virtual HRESULT QueryInterface(const GUID& iid, void** obj) noexcept = 0;
  virtual ULONG AddRef() noexcept = 0;
  virtual ULONG Release() noexcept = 0;

protected:
  ~IUnknown() = default;
};

// ---- TComPtr ---------------------------------------------------------------------------
// A counted reference to an interface. Built from a raw pointer it takes a
// reference of its own; Attach adopts one that was handed over (an out
// parameter), Put releases what it holds and gives the address to fill.
template <class T>
class TComPtr {
public:
  TComPtr() noexcept = default;
  TComPtr(std::nullptr_t) noexcept {}
  TComPtr(T* p) noexcept : p_(p) {
    if (p_) p_->AddRef();
  }
  TComPtr(const TComPtr& other) noexcept : TComPtr(other.p_) {}
  TComPtr(TComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  ~TComPtr() { Reset(); }

  TComPtr& operator=(TComPtr other) noexcept {
    std::swap(p_, other.p_);
    return *this;
  }

  T* Get() const noexcept { return p_; }
  T* operator->() const noexcept { return p_; }
  T& operator*() const noexcept { return *p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }

  void Reset() noexcept {
    if (T* p = std::exchange(p_, nullptr)) p->Release();
  }
  // Takes over a reference that was already counted for the caller.
  void Attach(T* p) noexcept {
    Reset();
    p_ = p;
  }
  T* Detach() noexcept { return std::exchange(p_, nullptr); }
  // For an out parameter: releases what is held and gives the slot.
  T** Put() noexcept {
    Reset();
    return &p_;
  }
  void** PutVoid() noexcept { return reinterpret_cast<void**>(Put()); }

  // The object as another interface; nil when it does not answer it.
  template <class U>
  TComPtr<U> As() const noexcept {
    TComPtr<U> result;
    if (p_) p_->QueryInterface(U::InterfaceId, result.PutVoid());
    return result;
  }

  friend bool operator==(const TComPtr& a, std::nullptr_t) noexcept { return a.p_ == nullptr; }

private:
  T* p_ = nullptr;
};

// ---- TComObject -------------------------------------------------------------------------
// The base of an object that implements Interfaces...: its reference count
// (starting at 0; the first reference taken makes it 1, the last release
// deletes it) and QueryInterface over the table of the listed interfaces,
// the first of which also answers IUnknown. Derived must derive from this
// class, as in class TFoo : public TComObject<TFoo, IFoo, IBar>.
template <class Derived, class... Interfaces>
class TComObject : public Interfaces... {
  static_assert(sizeof...(Interfaces) > 0, "an object answers at least one interface");

public:
  TComObject(const TComObject&) = delete;
  TComObject& operator=(const TComObject&) = delete;

  HRESULT QueryInterface(const GUID& iid, void** obj) noexcept override {
    if (!obj) return E_POINTER;
    *obj = nullptr;
    void* found = nullptr;
    if (iid == IUnknown::InterfaceId) {
      found = static_cast<IUnknown*>(static_cast<FirstInterface*>(this));
    } else {
      ((iid == Interfaces::InterfaceId && !found ? (found = static_cast<Interfaces*>(this)) : nullptr), ...);
    }
    if (!found) return E_NOINTERFACE;
    AddRef();
    *obj = found;
    return S_OK;
  }
  ULONG AddRef() noexcept override { return refCount_.fetch_add(1, std::memory_order_relaxed) + 1; }
  ULONG Release() noexcept override {
    const ULONG count = refCount_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0) delete static_cast<Derived*>(this);
    return count;
  }
  ULONG RefCount() const noexcept { return refCount_.load(std::memory_order_relaxed); }

protected:
  TComObject() = default;
  virtual ~TComObject() = default;

private:
  template <class First, class...>
  struct FirstOf {
    using type = First;
  };
  using FirstInterface = typename FirstOf<Interfaces...>::type;
  std::atomic<ULONG> refCount_{0};
};

// Creates an object of T and queries it for iid into *obj; the object is
// deleted again when it does not answer iid. Never throws.
template <class T>
HRESULT CreateComObject(const GUID& iid, void** obj) noexcept {
  if (!obj) return E_POINTER;
  *obj = nullptr;
  try {
    T* object = new T();
    object->AddRef();
    const HRESULT hr = object->QueryInterface(iid, obj);
    object->Release();
    return hr;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

// ---- Thread initialisation -------------------------------------------------------------
// Counts the initialisations of the calling thread; there is nothing else to
// set up here. S_OK for the first one, S_FALSE when the thread already was.
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
constexpr DWORD COINIT_MULTITHREADED = 0x0;
HRESULT CoInitialize(void* reserved);
HRESULT CoInitializeEx(void* reserved, DWORD coInit);
// Undoes one initialisation of the calling thread; a call without one is ignored.
void CoUninitialize();
// How many initialisations of the calling thread are outstanding.
int CoInitializeCount();
