#include "core/net/GlobalUtils.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace {

// Code points of the bytes 0x80..0x9F in code page 1252; the five bytes it
// leaves undefined keep their own value.
const char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

const char16_t* const kDayNames[7] = {u"SUN", u"MON", u"TUE", u"WED", u"THU", u"FRI", u"SAT"};
const char16_t* const kMonthNames[12] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                         u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};

int NumberOr(const UnicodeString& s, int def) { return StrToIntDef(Trim(s), def); }

}  // namespace

AnsiString StringToAnsi(const UnicodeString& text) {
  AnsiString out;
  out.reserve(text.size());
  for (char16_t c : text) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      out += static_cast<char>(c);
      continue;
    }
    char b = '?';
    for (int i = 0; i < 32; ++i)
      if (kCp1252High[i] == c) {
        b = static_cast<char>(0x80 + i);
        break;
      }
    out += b;
  }
  return out;
}

UnicodeString AnsiToString(const AnsiString& bytes) {
  UnicodeString out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    const Byte b = static_cast<Byte>(ch);
    out += (b >= 0x80 && b < 0xA0) ? kCp1252High[b - 0x80] : static_cast<char16_t>(b);
  }
  return out;
}

void CutToken(UnicodeString& source, const UnicodeString& delimiter, bool remove, UnicodeString& token,
              bool caseSensitive) {
  const int p = caseSensitive ? Pos(delimiter, source) : Pos(UpperCase(delimiter), UpperCase(source));
  if (p == 0 || delimiter.empty()) {
    token = source;
    if (remove) source.clear();
    return;
  }
  token = Copy(source, 1, p - 1);
  if (remove) Delete(source, 1, p - 1 + static_cast<int>(delimiter.size()));
}

void CutTokenNoCase(UnicodeString& source, const UnicodeString& delimiter, bool remove, UnicodeString& token) {
  CutToken(source, delimiter, remove, token, false);
}

int FindInTextList(const UnicodeString& text, std::initializer_list<const char16_t*> list, bool exact) {
  int i = 0;
  for (const char16_t* entry : list) {
    if (exact ? text == entry : SameText(text, entry)) return i;
    ++i;
  }
  return -1;
}

bool IsDigitText(const UnicodeString& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

int MonthFromName(const UnicodeString& name) {
  const UnicodeString upper = UpperCase(name);
  for (int i = 0; i < 12; ++i)
    if (upper == UpperCase(kMonthNames[i])) return i + 1;
  return 0;
}

int DayFromName(const UnicodeString& name) {
  const UnicodeString upper = UpperCase(name);
  for (int i = 0; i < 7; ++i)
    if (upper == kDayNames[i]) return i + 1;
  return 0;
}

TDateTime ParseInternetDate(UnicodeString& text) {
  try {
    UnicodeString s = Trim(text);
    if (s.empty()) return 0;
    UnicodeString token;
    if (DayFromName(Copy(s, 1, 3)) > 0) {
      if (s.size() >= 5 && s[3] == u',' && s[4] != u' ') Insert(u" ", s, 5);
      CutToken(s, u" ", true, token);
      s = TrimLeft(s);
    }
    const int dash = Pos(u"-", s);
    const int space = Pos(u" ", s);
    UnicodeString sep = u" ";
    if (dash > 1 && (space == 0 || dash < space)) sep = u"-";

    int day, month;
    UnicodeString first = s;
    CutToken(first, sep, false, token);
    if (MonthFromName(Trim(token)) == 0) {
      CutToken(s, sep, true, token);
      day = NumberOr(token, 1);
      s = TrimLeft(s);
      CutToken(s, sep, true, token);
      month = MonthFromName(Trim(token));
      s = TrimLeft(s);
    } else {
      CutToken(s, sep, true, token);
      month = MonthFromName(Trim(token));
      s = TrimLeft(s);
      CutToken(s, sep, true, token);
      day = NumberOr(token, 1);
      s = TrimLeft(s);
    }
    CutToken(s, u" ", true, token);
    int year = NumberOr(token, -1);
    if (year == -1) {
      // asctime order: the time comes before the year.
      year = NumberOr(s, -1);
      s = token;
    }
    if (year < 0) return 0;
    if (year < 80)
      year += 2000;
    else if (year < 100)
      year += 1900;
    // Days before 1900 would need the date-time value's negative form, in
    // which a time of day counts backwards: such a date is refused (0, as
    // unreadable; a cookie with it counts as expired) rather than read a
    // day off.
    if (year < 1900) return 0;
    TDateTime result;
    if (!TryEncodeDate(static_cast<Word>(year), static_cast<Word>(month), static_cast<Word>(day), result))
      return 0;

    bool am = false, pm = false;
    if (int p = Pos(u"AM", s); p > 0) {
      am = true;
      s = Copy(s, 1, p - 1);
    }
    if (int p = Pos(u"PM", s); p > 0) {
      pm = true;
      s = Copy(s, 1, p - 1);
    }
    if (Pos(u":", s) > 0) {
      UnicodeString time;
      CutToken(s, u" ", true, time);
      CutToken(time, u":", true, token);
      int hour = NumberOr(token, 0);
      CutToken(time, u":", true, token);
      const int minute = NumberOr(token, 0);
      const int second = NumberOr(time, 0);
      s = TrimLeft(s);
      if (am && hour == 12) hour = 0;
      if (pm && hour < 12) hour += 12;
      TDateTime t;
      if (!TryEncodeTime(static_cast<Word>(hour), static_cast<Word>(minute), static_cast<Word>(second), 0, t))
        return 0;
      result += t;
    }
    text = TrimLeft(s);
    return result;
  } catch (const Exception&) {
    return 0;
  }
}

TDateTime ParseZoneOffset(const UnicodeString& text) {
  const UnicodeString t = Copy(Trim(text), 1, 5);
  if (t.size() != 5 || (t[0] != u'+' && t[0] != u'-')) return 0;
  for (int i = 1; i < 5; ++i)
    if (t[i] < u'0' || t[i] > u'9') return 0;
  const int hours = (t[1] - u'0') * 10 + (t[2] - u'0');
  const int minutes = (t[3] - u'0') * 10 + (t[4] - u'0');
  const TDateTime offset = hours / 24.0 + minutes / 1440.0;
  return t[0] == u'-' ? -offset : offset;
}

TDateTime LocalUtcOffset() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  if (!localtime_r(&now, &tm)) return 0;
  return static_cast<double>(tm.tm_gmtoff) / 86400.0;
}

TDateTime InternetDateToLocal(const UnicodeString& text) {
  if (text.empty()) return 0;
  UnicodeString rest = text;
  const TDateTime date = ParseInternetDate(rest);
  if (date == 0) return 0;
  const TDateTime zone = rest.size() > 4 ? ParseZoneOffset(rest) : 0;
  return UtcToLocal(date - zone);
}

UnicodeString FormatInternetDate(TDateTime utc) {
  Word y, m, d, h, n, s, ms;
  DecodeDateTime(utc, y, m, d, h, n, s, ms);
  return Format(u"%s, %.2d %s %.4d %.2d:%.2d:%.2d GMT",
                {kDayNames[DayOfWeek(utc) - 1], static_cast<int>(d), kMonthNames[m - 1], static_cast<int>(y),
                 static_cast<int>(h), static_cast<int>(n), static_cast<int>(s)});
}

UnicodeString LocalToInternetDate(TDateTime local) { return FormatInternetDate(LocalToUtc(local)); }

bool SameDateTimeMs(TDateTime a, TDateTime b) { return std::fabs(b - a) < 1.0 / 86400000.0; }

// ---- Addresses ------------------------------------------------------------------
AnsiString PercentEncode(const UnicodeString& text) {
  static const char kHex[] = "0123456789ABCDEF";
  AnsiString out;
  for (unsigned char c : UTF8Encode(text)) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}
