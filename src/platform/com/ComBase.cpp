#include "platform/com/ComBase.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/rtl/SysUtils.h"

HRESULT CreateGUID(GUID& guid) {
  guid = GUID_NULL;
  unsigned char bytes[16];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return HResultFromErrno(errno);
    }
    got += static_cast<std::size_t>(n);
  }
  GUID made;
  std::memcpy(&made.Data1, bytes, 4);
  std::memcpy(&made.Data2, bytes + 4, 2);
  std::memcpy(&made.Data3, bytes + 6, 2);
  std::memcpy(made.Data4, bytes + 8, 8);
  made.Data3 = static_cast<std::uint16_t>((made.Data3 & 0x0FFF) | 0x4000);  // version 4
  made.Data4[0] = static_cast<std::uint8_t>((made.Data4[0] & 0x3F) | 0x80);  // variant 1
  guid = made;
  return S_OK;
}

UnicodeString GUIDToString(const GUID& guid) {
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.Data1, guid.Data2,
                guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5],
                guid.Data4[6], guid.Data4[7]);
  return UTF8ToString(text);
}

bool TryStringToGUID(const UnicodeString& text, GUID& guid) {
  if (com_detail::ParseGuid(text.data(), text.size(), guid)) return true;
  guid = GUID_NULL;
  return false;
}

GUID StringToGUID(const UnicodeString& text) {
  GUID guid;
  if (!TryStringToGUID(text, guid)) throw EConvertError(u"'%s' is not a valid GUID value", {text});
  return guid;
}

namespace {
// Platform error numbers and the errno of the same meaning. A number listed
// twice for one errno (a file and a path not found) is read back from
// either, and the first is written.
struct TErrorPair {
  std::uint16_t platform;
  int error;
};
constexpr TErrorPair kErrorPairs[] = {
    {2, ENOENT},    {3, ENOENT},       {5, EACCES},       {6, EBADF},    {8, ENOMEM},
    {14, ENOMEM},   {19, EROFS},       {80, EEXIST},      {87, EINVAL},  {112, ENOSPC},
    {145, ENOTEMPTY}, {183, EEXIST},   {206, ENAMETOOLONG}, {267, ENOTDIR},
};
// errno values without a platform number sit here and above: far beyond the
// platform's numbers (which end below 0x4000).
constexpr std::uint32_t kErrnoBase = 0xE000u;
}  // namespace

HRESULT HResultFromErrno(int error) {
  if (error <= 0) return E_FAIL;
  for (const TErrorPair& pair : kErrorPairs)
    if (pair.error == error) return HRESULT_FROM_WIN32(pair.platform);
  if (error >= 0x1000) return E_FAIL;
  return HRESULT_FROM_WIN32(kErrnoBase + static_cast<std::uint32_t>(error));
}

int ErrnoOfHResult(HRESULT hr) {
  const auto code = static_cast<std::uint32_t>(hr);
  if ((code & 0xFFFF0000u) != 0x80070000u) return 0;
  const std::uint32_t number = code & 0xFFFFu;
  if (number > kErrnoBase) return static_cast<int>(number - kErrnoBase);
  for (const TErrorPair& pair : kErrorPairs)
    if (pair.platform == number) return pair.error;
  return 0;
}

UnicodeString ComErrorMessage(HRESULT hr) {
  struct Known {
    std::uint32_t code;
    const char* text;
  };
  static constexpr Known known[] = {
      {0x00000000u, "The operation completed successfully"},
      {0x80004001u, "Not implemented"},
      {0x80004002u, "No such interface supported"},
      {0x80004003u, "Invalid pointer"},
      {0x80004004u, "Operation aborted"},
      {0x80004005u, "Unspecified error"},
      {0x8000FFFFu, "Catastrophic failure"},
      {0x8007000Eu, "Not enough memory to complete this operation"},
      {0x8007007Eu, "The specified module could not be found"},
      {0x8007007Fu, "The specified procedure could not be found"},
      {0x80070057u, "The parameter is incorrect"},
      {0x80030001u, "Unable to perform requested operation"},
      {0x80030005u, "Access denied"},
      {0x80030009u, "Invalid pointer error"},
      {0x80030070u, "There is insufficient disk space to complete operation"},
      {0x80030102u, "The object has been invalidated by a revert operation"},
      {0x80030103u, "The object could not be saved"},
  };
  const auto code = static_cast<std::uint32_t>(hr);
  for (const Known& k : known)
    if (k.code == code) return UTF8ToString(k.text);
  if (const int error = ErrnoOfHResult(hr)) return SysErrorMessage(error);
  char text[32];
  std::snprintf(text, sizeof text, "Error 0x%08X", code);
  return UTF8ToString(text);
}

namespace {
thread_local int initCount = 0;
}

HRESULT CoInitialize(void* reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

HRESULT CoInitializeEx(void*, DWORD) { return initCount++ == 0 ? S_OK : S_FALSE; }

void CoUninitialize() {
  if (initCount > 0) --initCount;
}

int CoInitializeCount() { return initCount; }
