/*
 * Turns enciphered program settings back into text. ReadEncipheredSetting takes the hex text from
 * ProgramConfig and the key from GetCipherKey; DecipherHexText then decodes the digits, undoes a
 * permutation in place through ReverseBytes and removes an XOR. Input that does not decipher ends
 * as an empty string.
 */
#include "core/TextCipher.h"

#include <algorithm>
#include <vector>

#include "core/net/GlobalUtils.h"
#include "core/XmlConfig.h"
#include "platform/rtl/SysUtils.h"

AnsiString GetCipherKey() {
  AnsiString key;
  // The key is 8-bit text in the ANSI code page, one byte per character.
  if (ProgramConfig) key = StringToAnsi(ProgramConfig->GetString(u"System", u"CodeKey2", U(DefaultCipherKey)));
  // Covers a null ProgramConfig too, so DecipherHexText gets the non-empty key it needs.
  return key.empty() ? AnsiString(DefaultCipherKey) : key;
}

void ReverseBytes(Byte* Buffer, Integer Count) {
  if (!Buffer || Count < 2) return;
  std::reverse(Buffer, Buffer + Count);
}

namespace {
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

AnsiString DecipherHexText(const AnsiString& HexText, const AnsiString& Key) {
  if (HexText.empty() || Key.empty() || HexText.size() % 2 != 0) return AnsiString();
  std::vector<Byte> b(HexText.size() / 2);
  for (size_t i = 0; i < b.size(); ++i) {
    const int hi = HexValue(HexText[2 * i]), lo = HexValue(HexText[2 * i + 1]);
    if (hi < 0 || lo < 0) return AnsiString();
    b[i] = static_cast<Byte>(hi * 16 + lo);
  }
  const size_t n = Key.size();
  const auto k = [&](size_t i) { return static_cast<Byte>(Key[i % n]); };
  const size_t m = b.size();
  // The last byte is a trailer outside the permutation, so segments cover only the first d bytes.
  const size_t d = m - 1;

  // Undo the permutation: segments of (key byte mod 10) bytes, each reversed.
  size_t p = 0, j = 0, idle = 0;
  while (p < d) {
    size_t s = k(j) % 10;
    // With d = 10 and key bytes 108 and 117, the segments are 8 bytes, then 2 instead of 7.
    if (p + s > d) s = d - p;
    ReverseBytes(b.data() + p, static_cast<Integer>(s));
    ++j;
    p += s;
    // A whole turn of the key without a step: it would never get through.
    idle = s == 0 ? idle + 1 : 0;
    if (idle >= n) return AnsiString();
  }

  Byte keyXor = 0;
  for (size_t i = 0; i < n; ++i) keyXor ^= k(i);
  const Byte trailer = b[m - 1];
  // The trailer holds the text length as a signed difference from the key length: a 6-byte key and
  // t = -2 give 4 bytes.
  const auto t = static_cast<signed char>(trailer ^ keyXor);
  const long long length = static_cast<long long>(n) + t;
  if (length < 0 || length > static_cast<long long>(d)) return AnsiString();

  AnsiString plain(static_cast<size_t>(length), '\0');
  // Needs the reversals done first, as the key index follows the plain text position.
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<char>(k(i) ^ b[i] ^ trailer);
  return plain;
}

UnicodeString ReadEncipheredSetting(const UnicodeString& Element, const UnicodeString& Attribute) {
  if (!ProgramConfig) return UnicodeString();
  const UnicodeString hex = ProgramConfig->GetString(Element, Attribute, UnicodeString());
  return UTF8ToString(DecipherHexText(StringToAnsi(hex), GetCipherKey()));
}
