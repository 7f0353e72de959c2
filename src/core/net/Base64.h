#pragma once
// Base64 (RFC 4648 alphabet, "=" padding), as proxy credentials need it.
#include "platform/rtl/System.h"

// Of the bytes as they are.
AnsiString Base64Encode(const AnsiString& bytes);
// Of the text's bytes in the ANSI code page (StringToAnsi, GlobalUtils.h).
AnsiString Base64Encode(const UnicodeString& text);
