#include "core/net/Base64.h"

#include "core/net/GlobalUtils.h"

AnsiString Base64Encode(const AnsiString& bytes) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  AnsiString out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned v = static_cast<Byte>(bytes[i]) << 16 | static_cast<Byte>(bytes[i + 1]) << 8 |
                       static_cast<Byte>(bytes[i + 2]);
    out += kAlphabet[v >> 18 & 63];
    out += kAlphabet[v >> 12 & 63];
    out += kAlphabet[v >> 6 & 63];
    out += kAlphabet[v & 63];
  }
  const size_t rest = bytes.size() - i;
  if (rest > 0) {
    unsigned v = static_cast<Byte>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<Byte>(bytes[i + 1]) << 8;
    out += kAlphabet[v >> 18 & 63];
    out += kAlphabet[v >> 12 & 63];
    out += rest == 2 ? kAlphabet[v >> 6 & 63] : '=';
    out += '=';
  }
  return out;
}

AnsiString Base64Encode(const UnicodeString& text) { return Base64Encode(StringToAnsi(text)); }
