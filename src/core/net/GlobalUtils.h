#pragma once
// Dates of HTTP headers (RFC 1123, RFC 850 and asctime forms), token
// cutting, and the 8-bit text of the network code (the ANSI code page).
//
// Local time and UTC convert through the system's time zone at the moment
// being converted (LocalToUtc and UtcToLocal of SysUtils), so a date in the
// other half of the daylight-saving year keeps its true hour.
#include <initializer_list>

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/System.h"

// ---- 8-bit text --------------------------------------------------------------
// Text in the ANSI code page (1252). Characters it lacks become "?"; bytes
// it leaves undefined map to the code points of the same value, so every
// byte string goes through AnsiToString and back unchanged.
AnsiString StringToAnsi(const UnicodeString& text);
UnicodeString AnsiToString(const AnsiString& bytes);

// ---- Tokens -------------------------------------------------------------------
// token := the text of source before the first delimiter (all of source when
// there is none); with remove, source loses the token and the delimiter (and
// becomes empty when there was no delimiter). Without caseSensitive the
// delimiter is searched for in capitals (A-Z).
void CutToken(UnicodeString& source, const UnicodeString& delimiter, bool remove, UnicodeString& token,
              bool caseSensitive = true);
void CutTokenNoCase(UnicodeString& source, const UnicodeString& delimiter, bool remove, UnicodeString& token);
// Index of the first entry equal to text (exactly, or ignoring A-Z case); -1.
int FindInTextList(const UnicodeString& text, std::initializer_list<const char16_t*> list, bool exact);
// A number of header text: at least one decimal digit and nothing else.
bool IsDigitText(const UnicodeString& text);

// ---- Dates ---------------------------------------------------------------------
// 1..12 for "Jan".."Dec", 1..7 for "Sun".."Sat", any case; 0 when unknown.
int MonthFromName(const UnicodeString& name);
int DayFromName(const UnicodeString& name);
// The date and time of an HTTP date text, without its zone; text is left
// holding what follows the time (the zone, trimmed). 0 when it cannot be
// read, and for years before 1900. Two-digit years: below 80 are 20xx, 80
// to 99 are 19xx.
TDateTime ParseInternetDate(UnicodeString& text);
// "+hhmm" / "-hhmm" (the first five characters after trimming) as a signed
// day fraction; 0 for anything else.
TDateTime ParseZoneOffset(const UnicodeString& text);
// Local time minus UTC, now.
TDateTime LocalUtcOffset();
// An HTTP date as local time; 0 for an empty or unreadable text.
TDateTime InternetDateToLocal(const UnicodeString& text);
// "SUN, 06 Nov 1994 08:49:37 GMT" of a UTC value (day names in capitals).
UnicodeString FormatInternetDate(TDateTime utc);
// FormatInternetDate of local time converted to UTC.
UnicodeString LocalToInternetDate(TDateTime local);
// Within one millisecond of each other.
bool SameDateTimeMs(TDateTime a, TDateTime b);

// ---- Addresses ------------------------------------------------------------------
// A query or form value: UTF-8 with everything but A-Z a-z 0-9 - . _ ~
// percent-encoded (upper-case digits), as RFC 3986 and form bodies take it.
AnsiString PercentEncode(const UnicodeString& text);
