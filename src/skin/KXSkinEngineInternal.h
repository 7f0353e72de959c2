#pragma once
// What the skin engine's sources share beyond KXSkinEngine.h: the extension
// and the folder part of a file name in a skin. Plain functions without
// state; any thread. Only the KXSkinEngine sources include this.
#include "platform/rtl/SysUtils.h"

namespace kxskinengine {

inline UnicodeString ExtOf(const UnicodeString& name) {
  const auto dot = name.rfind(u'.');
  if (dot == UnicodeString::npos) return {};
  const UnicodeString rest = name.substr(dot + 1);
  if (rest.find(u'\\') != UnicodeString::npos || rest.find(u':') != UnicodeString::npos ||
      rest.find(u'/') != UnicodeString::npos)
    return {};
  return rest;
}

inline UnicodeString PathPart(const UnicodeString& name) {
  const auto p = name.find_last_of(u"/\\");
  return p == UnicodeString::npos ? UnicodeString() : name.substr(0, p + 1);
}

}  // namespace kxskinengine
