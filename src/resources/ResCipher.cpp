/*
 * Enciphers and deciphers texts as a chain of hexadecimal pairs, and reads and writes the files
 * that hold them. EncryptText and DecryptText mirror each other step by step, so a change to one
 * needs the matching change in the other. DecryptFile and LoadDecryptedStream build on DecryptText
 * with the installation's key, while WriteTextFile stores its text as given, without enciphering
 * it.
 */
#include "resources/ResCipher.h"

#include <fstream>
#include <iterator>
#include <string>

#include "resources/ResEditUtils.h"
#include "core/TextCipher.h"
#include "core/WideFileUtils.h"
#include "platform/rtl/SysUtils.h"

AnsiString ReadCipherKey() { return GetCipherKey(); }

namespace {

// Returns a reference to the caller's key or to the static default, so Key must outlive the
// result. An empty key would make the callers' index modulo key.size() divide by zero.
const AnsiString& KeyOrDefault(const AnsiString& Key) {
  static const AnsiString defaultKey(DefaultCipherKey);
  return Key.empty() ? defaultKey : Key;
}

// A character code folded into 1 .. 255.
int Fold(char16_t c) { return c >= 1 && c <= 255 ? c : ((c + 254) % 255) + 1; }

void AppendPair(UnicodeString& out, int value) {
  static const char16_t digits[] = u"0123456789ABCDEF";
  out += digits[(value >> 4) & 15];
  out += digits[value & 15];
}

}  // namespace

UnicodeString EncryptText(const UnicodeString& Text, const AnsiString& Key) {
  const AnsiString& key = KeyOrDefault(Key);
  const int seed = ResourceRandom(256);
  UnicodeString out;
  out.reserve(2 + 2 * Text.size());
  AppendPair(out, seed);
  int p = seed;
  for (size_t i = 0; i < Text.size(); ++i) {
    const int k = static_cast<unsigned char>(key[i % key.size()]);
    // With p = 10, "A" (65) and key byte 3: (10 + 65) % 255 = 75, and 75 ^ 3 = 72, written "48".
    // 72 is then the p of the next character.
    const int v = ((p + Fold(Text[i])) % 255) ^ k;
    AppendPair(out, v);
    p = v;
  }
  return out;
}

UnicodeString DecryptText(const UnicodeString& Enciphered, const AnsiString& Key) {
  const AnsiString& key = KeyOrDefault(Key);
  const auto pair = [&](size_t at) { return StrToInt(u"$" + Enciphered.substr(at, 2)); };
  // A seed without a character pair is no enciphered text.
  if (Enciphered.size() < 4) throw EConvertError(u"'%s' is not a valid integer value", {Enciphered});
  int p = pair(0);
  UnicodeString plain;
  plain.reserve(Enciphered.size() / 2);
  size_t i = 0;
  for (size_t at = 2; at < Enciphered.size(); at += 2, ++i) {
    const int v = pair(at);
    // Continuing that example, 72 ^ 3 = 75 and 75 - 10 - 1 = 64, so the code is 65. Adding 255
    // keeps the remainder from being negative when c is not above p.
    const int c = v ^ static_cast<unsigned char>(key[i % key.size()]);
    // The inverse of (p + code) mod 255 over codes 1 .. 255.
    const int code = (((c - p - 1) % 255) + 255) % 255 + 1;
    plain += static_cast<char16_t>(code);
    p = v;
  }
  return plain;
}

UnicodeString DecryptFile(const UnicodeString& Path) {
  std::string bytes;
  std::ifstream in(UTF8Encode(Path), std::ios::binary);
  if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // An unreadable file leaves bytes empty, which DecryptText then rejects.
  if (const size_t zero = bytes.find('\0'); zero != std::string::npos) bytes.resize(zero);
  return DecryptText(UnicodeString(bytes.begin(), bytes.end()), ReadCipherKey());
}

TStringStream* LoadDecryptedStream(const UnicodeString& Path) {
  const UnicodeString text = DecryptFile(Path);
  return new TStringStream(AnsiString(text.begin(), text.end()));
}

bool WriteTextFile(const UnicodeString& Text, const UnicodeString& Path) {
  std::string bytes;
  bytes.reserve(Text.size());
  for (char16_t c : Text) bytes += c <= 255 ? static_cast<char>(c) : '?';
  return WriteBytesAtomically(Path, bytes);
}
