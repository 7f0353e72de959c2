#pragma once
// The program's reversible text cipher, deciphering direction: values kept
// enciphered in the program settings (as hexadecimal text) are turned back
// into plain text with a key.
#include "platform/rtl/System.h"

// The key used when the program settings name none (System/CodeKey2).
inline constexpr char DefaultCipherKey[] = "lumivo";

// The key of this installation: the program setting System/CodeKey2 in the
// ANSI code page, with DefaultCipherKey as its default (also when the setting
// is empty or there are no program settings).
AnsiString GetCipherKey();

// The plain text of HexText under Key, both 8-bit texts. Empty for an empty
// or malformed hex text (odd length, a character that is no hexadecimal
// digit), an empty key, a key that cannot walk the data (every byte a
// multiple of 10), or a length byte that does not fit the data.
AnsiString DecipherHexText(const AnsiString& HexText, const AnsiString& Key);

// Reverses the first Count bytes of Buffer; a Count below 2 changes nothing.
void ReverseBytes(Byte* Buffer, Integer Count);

// The program setting Element/Attribute deciphered with DecipherHexText under
// GetCipherKey (its text as UTF-8); "" without program settings, for a
// missing setting, or for one that does not decipher.
UnicodeString ReadEncipheredSetting(const UnicodeString& Element, const UnicodeString& Attribute);
