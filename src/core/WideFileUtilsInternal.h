#pragma once
// What the WideFileUtils sources share beyond WideFileUtils.h: paths as the
// system takes them. Plain functions without state; any thread. Only the
// WideFileUtils sources include this.
#include <string>

#include "core/WideFileUtils.h"

namespace widefileutils {

// A UTF-16 path as the system takes it.
inline std::string SysPath(const UnicodeString& s) { return UTF8Encode(NormalizePathDelimiters(s)); }

}  // namespace widefileutils
