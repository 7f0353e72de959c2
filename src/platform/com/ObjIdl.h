#pragma once
// Structured-storage streams: the byte-stream interfaces that imaging code
// reads encoded pictures through, their status codes and statistics record,
// and the exception a failed call becomes when a caller wants one.
#include <cstdint>

#include "platform/com/ComBase.h"
#include "platform/rtl/SysUtils.h"

// ---- Status codes ----------------------------------------------------------------------
constexpr HRESULT STG_E_INVALIDFUNCTION = MakeHResult(0x80030001u);
constexpr HRESULT STG_E_ACCESSDENIED = MakeHResult(0x80030005u);
constexpr HRESULT STG_E_INVALIDPOINTER = MakeHResult(0x80030009u);
constexpr HRESULT STG_E_MEDIUMFULL = MakeHResult(0x80030070u);
constexpr HRESULT STG_E_REVERTED = MakeHResult(0x80030102u);
constexpr HRESULT STG_E_CANTSAVE = MakeHResult(0x80030103u);

// Seek origins.
constexpr DWORD STREAM_SEEK_SET = 0;
constexpr DWORD STREAM_SEEK_CUR = 1;
constexpr DWORD STREAM_SEEK_END = 2;

// Storage element types.
constexpr DWORD STGTY_STORAGE = 1;
constexpr DWORD STGTY_STREAM = 2;
constexpr DWORD STGTY_LOCKBYTES = 3;
constexpr DWORD STGTY_PROPERTY = 4;

// Region lock types.
constexpr DWORD LOCK_WRITE = 1;
constexpr DWORD LOCK_EXCLUSIVE = 2;
constexpr DWORD LOCK_ONLYONCE = 4;

// Stat flags: whether the name is wanted.
constexpr DWORD STATFLAG_DEFAULT = 0;
constexpr DWORD STATFLAG_NONAME = 1;

// A time stamp in 100 ns units since 1601 (0: not known).
struct STGTIME {
  std::uint32_t dwLowDateTime = 0;
  std::uint32_t dwHighDateTime = 0;
};

// What Stat reports about a stream.
struct STATSTG {
  char16_t* pwcsName = nullptr;  // allocated by the stream; nil when not asked for
  DWORD type = 0;
  std::uint64_t cbSize = 0;
  STGTIME mtime;
  STGTIME ctime;
  STGTIME atime;
  DWORD grfMode = 0;
  DWORD grfLocksSupported = 0;
  CLSID clsid;
  DWORD grfStateBits = 0;
  DWORD reserved = 0;
};

// ---- Interfaces ------------------------------------------------------------------------
class ISequentialStream : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{0C733A30-2A1C-11CE-ADE5-00AA0044773A}");

  // Up to count bytes; *read (optional) gets how many came.
  virtual HRESULT Read(void* buffer, ULONG count, ULONG* read) noexcept = 0;
  virtual HRESULT Write(const void* buffer, ULONG count, ULONG* written) noexcept = 0;

protected:
  ~ISequentialStream() = default;
};

class IStream : public ISequentialStream {
public:
  static constexpr GUID InterfaceId = MakeGuid("{0000000C-0000-0000-C000-000000000046}");

  // origin: STREAM_SEEK_SET, _CUR or _END; *newPosition (optional) from the
  // stream's start.
  virtual HRESULT Seek(std::int64_t move, DWORD origin, std::uint64_t* newPosition) noexcept = 0;
  virtual HRESULT SetSize(std::uint64_t newSize) noexcept = 0;
  virtual HRESULT CopyTo(IStream* target, std::uint64_t count, std::uint64_t* read,
                         std::uint64_t* written) noexcept = 0;
  virtual HRESULT Commit(DWORD flags) noexcept = 0;
  virtual HRESULT Revert() noexcept = 0;
  virtual HRESULT LockRegion(std::uint64_t offset, std::uint64_t count, DWORD lockType) noexcept = 0;
  virtual HRESULT UnlockRegion(std::uint64_t offset, std::uint64_t count, DWORD lockType) noexcept = 0;
  virtual HRESULT Stat(STATSTG* stat, DWORD flags) noexcept = 0;
  // A second stream over the same bytes with a position of its own.
  virtual HRESULT Clone(IStream** stream) noexcept = 0;

protected:
  ~IStream() = default;
};

// ---- Failures as exceptions -------------------------------------------------------------
LUMIVO_EXCEPTION_CLASS(EOleError, Exception)

// A failed status code: the message is the system's text for the code.
class EOleSysError : public EOleError {
public:
  EOleSysError(const UnicodeString& message, HRESULT errorCode) : EOleError(message), errorCode_(errorCode) {}
  const char* ClassName() const override { return "EOleSysError"; }
  HRESULT ErrorCode() const { return errorCode_; }

private:
  HRESULT errorCode_;
};

// Raises EOleSysError for a failed code; gives the code back otherwise.
inline HRESULT OleCheck(HRESULT hr) {
  if (FAILED(hr)) throw EOleSysError(ComErrorMessage(hr), hr);
  return hr;
}
