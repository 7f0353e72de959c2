#include "platform/com/ComBase.h"

#include <cstdio>

#include "platform/rtl/SysUtils.h"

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
thread_local int initCount = 0;
}

HRESULT CoInitialize(void* reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

HRESULT CoInitializeEx(void*, DWORD) { return initCount++ == 0 ? S_OK : S_FALSE; }

void CoUninitialize() {
  if (initCount > 0) --initCount;
}

int CoInitializeCount() { return initCount; }
