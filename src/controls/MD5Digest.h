#pragma once
// The MD5 digest (RFC 1321) as a counted object: text digests, and a quick
// fingerprint of large files that samples them instead of reading them
// whole. Also the file-version text and the connection test that sit beside
// it. A digest object belongs to one thread at a time.
#include <array>
#include <memory>

#include "platform/com/ComBase.h"
#include "platform/rtl/System.h"

class IMD5 : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{887C9EF0-15B9-41B4-A403-0431793B6E41}");
  // Starts a new digest.
  virtual void Init() = 0;
  // Files below 10 MiB: their bytes. Larger files: 1,024 bytes every
  // 5 MiB + 1,024 bytes from the start, then the size's low 32 bits
  // (little-endian): a fingerprint, not the file's MD5. EFOpenError when the
  // file cannot be opened.
  virtual void HashFile(const UnicodeString& Path) = 0;
  virtual void Update(const void* Bytes, std::size_t Count) = 0;
  // The text's UTF-8 bytes.
  virtual void HashText(const UnicodeString& Text) = 0;
  // Ends the digest; a later Update starts from the initial state again.
  virtual std::array<Byte, 16> Final() = 0;
  // Final, as 32 upper-case hexadecimal digits.
  virtual UnicodeString HexDigest() = 0;
  // Final, as "{8-4-4-4-12}" upper-case digits in byte order.
  virtual UnicodeString GuidDigest() = 0;

protected:
  ~IMD5() = default;
};

TComPtr<IMD5> CreateMD5();
// The MD5 of the text's UTF-8 bytes, 32 upper-case hexadecimal digits.
UnicodeString MD5OfText(const UnicodeString& Text);
// The file's version text ("major.minor.release.build"); empty for files
// without one (everything but the program's own executable).
UnicodeString GetFileVersionString(const UnicodeString& File);
// A network interface other than loopback is up.
bool IsInternetConnected();
