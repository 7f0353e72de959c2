#pragma once
// The resource library's reversible text cipher: keeps shipped text files
// (the style catalogue) unreadable at a glance, nothing more. A text becomes
// hexadecimal digit pairs under a key: a random seed pair, then one pair per
// character, each chained to the one before. Characters 1 to 255 come back
// unchanged; a character above 255 is folded into that range first.
//
// The key is the installation's System/CodeKey2 (GetCipherKey, default
// DefaultCipherKey). Never keep an account secret under this cipher or a key
// shipped with the program: anyone with the program can read it.
//
// Texts are handled byte for byte ("code page" passes keep bytes as they
// are), so a file's UTF-8 survives enciphering and deciphering. The seed is
// drawn from the library's random generator (ResourceRandom). Main thread
// only (the generator is).
#include "platform/rtl/Classes.h"
#include "platform/rtl/System.h"

// The key of this installation (the settings' System/CodeKey2).
AnsiString ReadCipherKey();

// The enciphered text of Text under Key (the default key when Key is
// empty): 2 + 2 x length upper-case hexadecimal digits.
UnicodeString EncryptText(const UnicodeString& Text, const AnsiString& Key);
// The plain text; EConvertError for a text of fewer than four digits or a
// pair that is no hexadecimal number. A wrong key gives other characters of
// the same number, without an error.
UnicodeString DecryptText(const UnicodeString& Enciphered, const AnsiString& Key);

// The deciphered content of a file (its bytes up to the first zero byte)
// under ReadCipherKey, one character per byte. A missing or empty file
// raises EConvertError as an empty text does.
UnicodeString DecryptFile(const UnicodeString& Path);
// DecryptFile as 8-bit bytes in a new stream the caller owns.
TStringStream* LoadDecryptedStream(const UnicodeString& Path);

// Writes Text, one byte per character (characters above 255 become "?"), as
// the whole content of the file, atomically. False when it could not be
// written (the file is then as it was).
bool WriteTextFile(const UnicodeString& Text, const UnicodeString& Path);
