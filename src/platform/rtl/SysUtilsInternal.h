#pragma once
// What the SysUtils sources share beyond SysUtils.h: ASCII text, the
// conversion failure and the A-Z case fold. Plain functions without state;
// any thread. Only the SysUtils sources include this.
#include <string_view>

#include "platform/rtl/SysUtils.h"

namespace sysutils {

inline UnicodeString Ascii(std::string_view s) { return UnicodeString(s.begin(), s.end()); }

[[noreturn]] inline void ThrowConvert(const char* fmt, const UnicodeString& arg) {
  throw EConvertError(U(fmt), {arg});
}

inline WideChar FoldUpper(WideChar c) { return (c >= u'a' && c <= u'z') ? static_cast<WideChar>(c - 32) : c; }

}  // namespace sysutils
