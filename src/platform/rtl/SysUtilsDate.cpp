// Calendar values: encoding, decoding, clocks, file and Unix times, and their text.
#include "platform/rtl/SysUtils.h"

#include <cmath>
#include <ctime>
#include <string>

#include "platform/rtl/SysUtilsInternal.h"

using sysutils::Ascii;
using sysutils::FoldUpper;
using sysutils::ThrowConvert;

// ---- Calendar values ----------------------------------------------------------

namespace {

// The constants share one time line whose day 0 is 1899-12-30. Adding the two offsets, 109205 +
// 25569, gives the 134774 days from 1601-01-01 to 1970-01-01.
constexpr Int64 MsPerDay = 86400000;
constexpr Int64 DaysFrom1601 = 109205;   // 1601-01-01 .. 1899-12-30
constexpr Int64 UnixEpochDay = 25569;    // 1970-01-01

// Row 0 is a common year and row 1 a leap year; DaysInAMonth picks the row and uses month - 1 as
// the column.
const Word kDaysInMonth[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                  {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

// Days since 1899-12-30 of a valid civil date (proleptic Gregorian).
Int64 DaysFromCivil(Int64 y, unsigned m, unsigned d) {
  // The year is counted from March, so January and February belong to the year before and a leap
  // day falls at the very end, where it cannot shift the other months.
  y -= m <= 2;
  const Int64 era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Day of the March-based year, from 0: 1 January gives (153 * 10 + 2) / 5 = 306 and 29 February
  // gives 337 + 28 = 365.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // A 400-year cycle has 146097 days, and 719468 moves the origin to 1970-01-01. For that date era
  // is 4 and doe is 135080, so 584388 + 135080 - 719468 is 0 and the result is 25569.
  return era * 146097 + static_cast<Int64>(doe) - 719468 + UnixEpochDay;
}

// Inverse of DaysFromCivil through the same 400-year cycles and March-based years. Day 25569 gives
// era 4, doe 135080, yoe 369, doy 306 and mp 10, which is 1 January 1970.
void CivilFromDays(Int64 days, Int64& y, unsigned& m, unsigned& d) {
  Int64 z = days - UnixEpochDay + 719468;
  const Int64 era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out before dividing by 365. The last term matters only on the final day of
  // a cycle: doe 146096 would otherwise give 146000 / 365 = 400, a year outside 0..399.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  // January and February were counted with the previous year, so they get one back.
  y = static_cast<Int64>(yoe) + era * 400 + (m <= 2);
}

// Integer division in C++ cuts toward zero; this rounds down, so -1 / 1000 gives -1 and the
// remainder a - q * b stays non-negative for a positive b. Times before an epoch depend on that.
Int64 FloorDiv(Int64 a, Int64 b) {
  Int64 q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// The platform's split of a calendar value: the integer part (toward zero) is
// the day, the fraction's magnitude the time of day, rounded to milliseconds.
void SplitDateTime(TDateTime value, Int64& day, Int64& msOfDay) {
  // Rounding the whole value before splitting lets a time just short of midnight carry into the
  // next day: 1.999999999 becomes 172800000 ms, day 2 at 00:00, and never hour 24.
  const Int64 ms = static_cast<Int64>(std::llround(value * MSecsPerDay));
  day = ms / MsPerDay;
  // The remainder is taken from the magnitude, so -1.25 splits into day -1 and 21600000 ms, 06:00
  // of that day.
  msOfDay = (ms < 0 ? -ms : ms) % MsPerDay;
}

// The value of a day and a time of day: the time counts away from zero.
TDateTime JoinDateTime(Int64 day, Int64 msOfDay) {
  const double t = static_cast<double>(msOfDay) / MSecsPerDay;
  // On day zero the time is added. A day below zero needs the subtraction, or SplitDateTime would
  // read back another day: day -1 at 06:00 is -1.25, while -0.75 means day 0 at 18:00.
  return day < 0 ? static_cast<double>(day) - t : static_cast<double>(day) + t;
}

// Milliseconds on a continuous time line (0 = 1899-12-30 00:00).
Int64 LinearMs(TDateTime value) {
  Int64 day, ms;
  SplitDateTime(value, day, ms);
  // Here the time of day runs forward even for negative days, so differences are true durations:
  // -1.25 becomes -86400000 + 21600000 = -64800000.
  return day * MsPerDay + ms;
}

TDateTime FromLinearMs(Int64 linear) {
  // Rounding down keeps the time of day within 0..86399999. -64800000 gives day -1 and 21600000
  // ms, which JoinDateTime turns back into -1.25.
  const Int64 day = FloorDiv(linear, MsPerDay);
  return JoinDateTime(day, linear - day * MsPerDay);
}

}  // namespace

// Century years count only when divisible by 400: 2000 is a leap year, 1900 is not.
bool IsLeapYear(Word year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

Word DaysInAMonth(Word year, Word month) {
  // Returns 0 for a month outside 1..12 instead of indexing past the table.
  if (month < 1 || month > 12) return 0;
  return kDaysInMonth[IsLeapYear(year) ? 1 : 0][month - 1];
}

bool TryEncodeDate(Word year, Word month, Word day, TDateTime& result) {
  // The month is tested before DaysInAMonth is asked for the last valid day. On failure result
  // keeps its old value.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInAMonth(year, month))
    return false;
  result = static_cast<double>(DaysFromCivil(year, month, day));
  return true;
}

bool TryEncodeTime(Word hour, Word min, Word sec, Word msec, TDateTime& result) {
  // 24:00 and a leap second (sec 60) are refused, so an accepted time is below 1.0 and cannot
  // spill into the next day.
  if (hour >= 24 || min >= 60 || sec >= 60 || msec >= 1000) return false;
  result = static_cast<double>(((hour * 60 + min) * 60 + sec) * 1000 + msec) / MSecsPerDay;
  return true;
}

TDateTime EncodeDate(Word year, Word month, Word day) {
  TDateTime r;
  if (!TryEncodeDate(year, month, day, r)) throw EConvertError(u"Invalid argument to date encode");
  return r;
}

TDateTime EncodeTime(Word hour, Word min, Word sec, Word msec) {
  TDateTime r;
  if (!TryEncodeTime(hour, min, sec, msec, r)) throw EConvertError(u"Invalid argument to time encode");
  return r;
}

TDateTime EncodeDateTime(Word year, Word month, Word day, Word hour, Word min, Word sec, Word msec) {
  const TDateTime d = EncodeDate(year, month, day);
  const TDateTime t = EncodeTime(hour, min, sec, msec);
  // Same sign rule as JoinDateTime: 1899-12-29 06:00 is -1 - 0.25 = -1.25.
  return d < 0 ? d - t : d + t;
}

void DecodeDate(TDateTime value, Word& year, Word& month, Word& day) {
  Int64 d, ms;
  SplitDateTime(value, d, ms);
  Int64 y;
  unsigned m, dd;
  CivilFromDays(d, y, m, dd);
  year = static_cast<Word>(y);
  month = static_cast<Word>(m);
  day = static_cast<Word>(dd);
}

void DecodeTime(TDateTime value, Word& hour, Word& min, Word& sec, Word& msec) {
  Int64 d, ms;
  SplitDateTime(value, d, ms);
  hour = static_cast<Word>(ms / 3600000);
  min = static_cast<Word>(ms / 60000 % 60);
  sec = static_cast<Word>(ms / 1000 % 60);
  msec = static_cast<Word>(ms % 1000);
}

void DecodeDateTime(TDateTime value, Word& year, Word& month, Word& day, Word& hour, Word& min, Word& sec,
                    Word& msec) {
  DecodeDate(value, year, month, day);
  DecodeTime(value, hour, min, sec, msec);
}

// The added 7 offsets the negative remainder of days before day zero. Day 0 gives 6 + 1 = 7, day 1
// gives 1 and day -1 gives 6, a Friday.
int DayOfWeek(TDateTime value) {
  Int64 d, ms;
  SplitDateTime(value, d, ms);
  // 1899-12-30 was a Saturday (7).
  return static_cast<int>(((d % 7) + 7 + 6) % 7) + 1;
}

namespace {
TDateTime FromTm(const std::tm& tm, Int64 ms) {
  // std::tm counts years from 1900 and months from 0, while DaysFromCivil expects the full year
  // and months 1..12.
  const Int64 day = DaysFromCivil(tm.tm_year + 1900LL, static_cast<unsigned>(tm.tm_mon + 1),
                                  static_cast<unsigned>(tm.tm_mday));
  return JoinDateTime(day, ((tm.tm_hour * 60LL + tm.tm_min) * 60 + tm.tm_sec) * 1000 + ms);
}
}  // namespace

TDateTime Now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm{};
  time_t secs = ts.tv_sec;
  localtime_r(&secs, &tm);
  // Nanoseconds are cut, not rounded, to milliseconds, so ms stays within 0..999.
  return FromTm(tm, ts.tv_nsec / 1000000);
}

TDateTime Date() {
  Int64 d, ms;
  SplitDateTime(Now(), d, ms);
  return static_cast<double>(d);
}

TDateTime Time() {
  Int64 d, ms;
  SplitDateTime(Now(), d, ms);
  return static_cast<double>(ms) / MSecsPerDay;
}

// One millisecond is 10000 ticks of 100 ns. The sum goes through LinearMs because a negative
// TDateTime is not a linear count.
Int64 DateTimeToFileTimeTicks(TDateTime value) { return (LinearMs(value) + DaysFrom1601 * MsPerDay) * 10000; }

TDateTime FileTimeTicksToDateTime(Int64 ticks) {
  // Ticks below a millisecond are dropped downward, also for counts before 1601.
  return FromLinearMs(FloorDiv(ticks, 10000) - DaysFrom1601 * MsPerDay);
}

Int64 DateTimeToUnix(TDateTime value) {
  // The added 500 rounds to the nearest second: 1500 ms after the epoch gives 2, 1499 ms gives 1.
  return FloorDiv(LinearMs(value) - UnixEpochDay * MsPerDay + 500, 1000);
}

TDateTime UnixToDateTime(Int64 seconds) { return FromLinearMs((seconds + UnixEpochDay * 86400) * 1000); }

TDateTime LocalToUtc(TDateTime local) {
  Int64 day, ms;
  SplitDateTime(local, day, ms);
  Int64 y;
  unsigned m, d;
  CivilFromDays(day, y, m, d);
  std::tm tm{};
  tm.tm_year = static_cast<int>(y - 1900);
  tm.tm_mon = static_cast<int>(m) - 1;
  tm.tm_mday = static_cast<int>(d);
  tm.tm_hour = static_cast<int>(ms / 3600000);
  tm.tm_min = static_cast<int>(ms / 60000 % 60);
  tm.tm_sec = static_cast<int>(ms / 1000 % 60);
  tm.tm_isdst = -1;  // let the zone rules decide
  const time_t t = mktime(&tm);
  // mktime works in whole seconds, so the milliseconds of the local value are added back
  // afterwards.
  return FromLinearMs((static_cast<Int64>(t) + UnixEpochDay * 86400) * 1000 + ms % 1000);
}

TDateTime UtcToLocal(TDateTime utc) {
  const Int64 linear = LinearMs(utc) - UnixEpochDay * MsPerDay;
  // Rounds down so the millisecond rest stays positive: 1 ms before the epoch is second -1 plus
  // 999 ms.
  const time_t secs = static_cast<time_t>(FloorDiv(linear, 1000));
  std::tm tm{};
  localtime_r(&secs, &tm);
  return FromTm(tm, linear - FloorDiv(linear, 1000) * 1000);
}

namespace {

const char* const kShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kLongMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
const char* const kShortDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kLongDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Pads with zeros on the left but never cuts: 45 at width 3 gives "045", and 123 at width 1 stays
// "123".
UnicodeString Padded(int value, int width) {
  std::string s = std::to_string(value);
  if (static_cast<int>(s.size()) < width) s.insert(0, width - s.size(), '0');
  return Ascii(s);
}

// Walks the format in runs of the same letter, ignoring case, and appends the text of each run to
// out. depth counts nested expansions of the short date format.
void AppendDateTime(UnicodeString& out, const UnicodeString& format, TDateTime value, int depth) {
  Word y, mo, d, h, mi, s, ms;
  DecodeDateTime(value, y, mo, d, h, mi, s, ms);
  const size_t n = format.size();
  // The last date or time token, which decides whether "m" means month or minute. A nested call
  // starts with its own.
  WideChar lastToken = 0;
  size_t i = 0;
  while (i < n) {
    const WideChar c = format[i];
    const WideChar up = FoldUpper(c);
    size_t run = 1;
    while (i + run < n && FoldUpper(format[i + run]) == up) ++run;
    switch (up) {
      case u'Y':
        out += run <= 2 ? Padded(y % 100, 2) : Padded(y, 4);
        break;
      case u'M':
        // Only one or two letters straight after an hour token are minutes: in "hh:mm" the
        // separator leaves lastToken at H. "mmm" and longer always name the month.
        if (lastToken == u'H' && run <= 2) {
          out += Padded(mi, run == 2 ? 2 : 1);
        } else if (run <= 2) {
          out += Padded(mo, static_cast<int>(run));
        } else {
          out += U(run == 3 ? kShortMonths[mo - 1] : kLongMonths[mo - 1]);
        }
        break;
      case u'D':
        if (run <= 2) {
          out += Padded(d, static_cast<int>(run));
        } else if (run <= 4) {
          const int wd = DayOfWeek(value) - 1;
          // DayOfWeek returns 1 for Sunday, so wd indexes the tables from 0.
          out += U(run == 3 ? kShortDays[wd] : kLongDays[wd]);
        } else if (depth < 2) {
          // Five or more letters insert the short date format. That format may itself contain such
          // a run, so the depth limit ends the recursion.
          AppendDateTime(out, FormatSettings.ShortDateFormat, value, depth + 1);
        }
        break;
      case u'H':
        out += Padded(h, run >= 2 ? 2 : 1);
        break;
      case u'N':
        out += Padded(mi, run >= 2 ? 2 : 1);
        break;
      case u'S':
        out += Padded(s, run >= 2 ? 2 : 1);
        break;
      case u'Z':
        out += Padded(ms, run >= 3 ? 3 : 1);
        break;
      case u'\'':
      case u'"': {
        // Quoted literal text.
        size_t j = i + 1;
        while (j < n && format[j] != c) out.push_back(format[j++]);
        // Continues after the closing quote, or at the end of the format when the quote is never
        // closed. The run length counted above plays no part here.
        i = j < n ? j + 1 : j;
        continue;
      }
      case u'/':
      case u':':
        // Separators, like literals, keep "hh:mm" reading as minutes.
        out.append(run, c == u'/' ? FormatSettings.DateSeparator : FormatSettings.TimeSeparator);
        i += run;
        continue;
      default:
        // Copies from the format itself, not from the folded letter, so the case of literal text
        // is kept.
        out.append(format, i, run);
        i += run;
        continue;  // literals do not change the month/minute reading of "m"
    }
    lastToken = up;
    i += run;
  }
}

}  // namespace

UnicodeString FormatDateTime(const UnicodeString& format, TDateTime value) {
  UnicodeString out;
  AppendDateTime(out, format, value, 0);
  return out;
}

UnicodeString DateTimeToStr(TDateTime value) {
  return FormatDateTime(FormatSettings.ShortDateFormat + u" " + FormatSettings.LongTimeFormat, value);
}

namespace {

// Reads 1..maxDigits decimal digits.
bool ReadNumber(const UnicodeString& s, size_t& i, int maxDigits, int& value, int& count) {
  // Moves i past the digits it takes and fails when there are none. Digits beyond maxDigits stay
  // in the text, where the caller's next separator or end check refuses them.
  value = 0;
  count = 0;
  while (i < s.size() && s[i] >= u'0' && s[i] <= u'9' && count < maxDigits) {
    value = value * 10 + (s[i++] - u'0');
    ++count;
  }
  return count > 0;
}

int ExpandTwoDigitYear(int year) {
  // Two-digit years fall in the window of 50 years around the present.
  Word cy, cm, cd;
  DecodeDate(Now(), cy, cm, cd);
  const int pivot = cy - 50;
  // Puts the year in the pivot's century, then moves it up if it falls before the pivot. With a
  // current year of 2024 the pivot is 1974, so 74 gives 1974 and 73 gives 2073.
  int full = pivot / 100 * 100 + year;
  if (full < pivot) full += 100;
  return full;
}

}  // namespace

namespace {

// A date at s[i] in the settings' order, or in the ISO form "yyyy-mm-dd".
bool ScanDate(const UnicodeString& s, size_t& i, const TFormatSettings& settings, bool& iso, TDateTime& date) {
  // The length test comes first so both dash positions exist. The ISO form wins over the settings,
  // and iso also tells the caller to accept "T" and ":" for the time.
  iso = s.size() >= i + 10 && s[i + 4] == u'-' && s[i + 7] == u'-';
  const WideChar sep = iso ? u'-' : settings.DateSeparator;
  int parts[3];
  int counts[3];
  for (int k = 0; k < 3; ++k) {
    if (k > 0) {
      if (i >= s.size() || s[i] != sep) return false;
      ++i;
    }
    if (!ReadNumber(s, i, 4, parts[k], counts[k])) return false;
  }
  int year, month, day;
  if (iso) {
    year = parts[0];
    month = parts[1];
    day = parts[2];
  } else {
    // Order of year, month and day as the short date format lists them.
    const UnicodeString f = UpperCase(settings.ShortDateFormat);
    size_t py = f.find(u'Y'), pm = f.find(u'M'), pd = f.find(u'D');
    // A format that lacks one of the three letters gives no order, so year, month, day is assumed.
    if (py == UnicodeString::npos || pm == UnicodeString::npos || pd == UnicodeString::npos) {
      py = 0;
      pm = 1;
      pd = 2;
    }
    // Each part's place is the number of other letters that stand before it. "dd/mm/yyyy" has D at
    // 0, M at 3 and Y at 6, giving places 0, 1 and 2.
    const int yearAt = (py > pm) + (py > pd);
    year = parts[yearAt];
    // Judged by digits typed, not by value: "24" is expanded, "0024" stays year 24.
    if (counts[yearAt] <= 2) year = ExpandTwoDigitYear(year);
    month = parts[(pm > py) + (pm > pd)];
    day = parts[(pd > py) + (pd > pm)];
  }
  return year <= 9999 &&
         TryEncodeDate(static_cast<Word>(year), static_cast<Word>(month), static_cast<Word>(day), date);
}

// "hh:nn[:ss[.zzz]]" at s[i] up to the end of the text.
bool ScanTime(const UnicodeString& s, size_t& i, WideChar sep, const TFormatSettings& settings, TDateTime& time) {
  int hour = 0, minute = 0, second = 0, msec = 0;
  int c;
  if (!ReadNumber(s, i, 2, hour, c)) return false;
  if (i >= s.size() || s[i] != sep) return false;
  ++i;
  if (!ReadNumber(s, i, 2, minute, c)) return false;
  if (i < s.size() && s[i] == sep) {
    ++i;
    if (!ReadNumber(s, i, 2, second, c)) return false;
    // A point is accepted whatever the decimal separator is, but a fraction may only follow
    // seconds.
    if (i < s.size() && (s[i] == u'.' || s[i] == settings.DecimalSeparator)) {
      ++i;
      // Fewer than three digits are scaled up to milliseconds: ".5" has c = 1 and becomes 50, then
      // 500.
      if (!ReadNumber(s, i, 3, msec, c)) return false;
      while (c++ < 3) msec *= 10;
    }
  }
  // The text must be used up, so trailing characters or a fourth fraction digit fail.
  return i == s.size() && TryEncodeTime(static_cast<Word>(hour), static_cast<Word>(minute),
                                        static_cast<Word>(second), static_cast<Word>(msec), time);
}

}  // namespace

// Tries a date with an optional time first, then a time alone. value is written only on success,
// and empty text fails both ways.
bool TryStrToDateTime(const UnicodeString& text, TDateTime& value, const TFormatSettings& settings) {
  const UnicodeString s = Trim(text);
  size_t i = 0;
  bool iso = false;
  TDateTime date = 0;
  TDateTime time = 0;
  if (!ScanDate(s, i, settings, iso, date)) {
    // A time alone is a time on day zero.
    i = 0;
    if (!ScanTime(s, i, settings.TimeSeparator, settings, time)) return false;
    value = time;
    return true;
  }
  if (i < s.size()) {
    // The date must be followed by a blank, or by an upper-case "T" in the ISO form. Once either
    // is present a time is required.
    if (s[i] != u' ' && !(iso && s[i] == u'T')) return false;
    ++i;
    while (i < s.size() && s[i] == u' ') ++i;
    if (!ScanTime(s, i, iso ? u':' : settings.TimeSeparator, settings, time)) return false;
  }
  // Subtracting the time on days before day zero matches what SplitDateTime reads back.
  value = date < 0 ? date - time : date + time;
  return true;
}

bool TryStrToDateTime(const UnicodeString& s, TDateTime& value) { return TryStrToDateTime(s, value, FormatSettings); }

TDateTime StrToDateTime(const UnicodeString& s) {
  TDateTime v;
  if (!TryStrToDateTime(s, v)) ThrowConvert("'%s' is not a valid date and time", s);
  return v;
}
