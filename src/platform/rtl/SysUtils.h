#pragma once
// Strings, numbers, exceptions and calendar values of the run-time library.
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/rtl/System.h"

// ---- UTF-8 / UTF-16 -------------------------------------------------------
// Correct for every code point: characters above U+FFFF travel as 4-byte
// UTF-8 sequences and as surrogate pairs. Malformed input becomes U+FFFD.
UnicodeString UTF8ToString(std::string_view utf8);
AnsiString UTF8Encode(std::u16string_view text);
// Narrow text in the program's sources and messages is ASCII or UTF-8.
inline UnicodeString U(std::string_view utf8) { return UTF8ToString(utf8); }

// ---- Format ---------------------------------------------------------------
// One argument of Format: the platform's variant record.
class TVarRec {
public:
  enum Kind { vtInteger, vtInt64, vtExtended, vtString, vtPointer, vtChar };
  TVarRec(int v) : kind_(vtInteger), i_(v) {}
  TVarRec(unsigned v) : kind_(vtInt64), i_(static_cast<Int64>(v)) {}
  TVarRec(long v) : kind_(vtInt64), i_(v) {}
  TVarRec(long long v) : kind_(vtInt64), i_(v) {}
  TVarRec(unsigned long v) : kind_(vtInt64), i_(static_cast<Int64>(v)) {}
  TVarRec(unsigned long long v) : kind_(vtInt64), i_(static_cast<Int64>(v)) {}
  TVarRec(double v) : kind_(vtExtended), d_(v) {}
  TVarRec(char16_t c) : kind_(vtChar), s_(1, c) {}
  TVarRec(const char16_t* s) : kind_(vtString), s_(s ? s : u"") {}
  TVarRec(const UnicodeString& s) : kind_(vtString), s_(s) {}
  TVarRec(std::u16string_view s) : kind_(vtString), s_(s) {}
  TVarRec(const char* s) : kind_(vtString), s_(UTF8ToString(s ? s : "")) {}
  TVarRec(const AnsiString& s) : kind_(vtString), s_(UTF8ToString(s)) {}
  TVarRec(const void* p) : kind_(vtPointer), p_(p) {}

  Kind kind() const { return kind_; }
  Int64 asInt() const { return i_; }
  double asFloat() const { return d_; }
  const UnicodeString& asString() const { return s_; }
  const void* asPointer() const { return p_; }

private:
  Kind kind_;
  Int64 i_ = 0;
  double d_ = 0;
  UnicodeString s_;
  const void* p_ = nullptr;
};

// The platform's Format: %[index:][-][width][.precision]type with the types
// d u e f g n m p s x (upper- or lower-case), "*" for width or precision taken
// from the arguments, and "%%". A mismatch raises EConvertError
// ("Format '%s' invalid or incompatible with argument").
UnicodeString Format(const UnicodeString& format, std::initializer_list<TVarRec> args);

// ---- Numbers --------------------------------------------------------------
struct TFormatSettings {
  WideChar DecimalSeparator = u'.';
  WideChar ThousandSeparator = u',';
  WideChar DateSeparator = u'/';
  WideChar TimeSeparator = u':';
  UnicodeString ShortDateFormat = u"yyyy/mm/dd";
  UnicodeString LongTimeFormat = u"hh:nn:ss";
};
// The process-wide settings; the decimal separator is the one numbers are
// read and written with unless a call passes settings of its own.
extern TFormatSettings FormatSettings;

UnicodeString IntToStr(Int64 value);
UnicodeString IntToHex(Int64 value, int digits);
// Decimal or "$"/"0x" hexadecimal, optional sign, surrounding blanks refused;
// EConvertError "'%s' is not a valid integer value".
Integer StrToInt(const UnicodeString& s);
Integer StrToIntDef(const UnicodeString& s, Integer def);
bool TryStrToInt(const UnicodeString& s, Integer& value);
Int64 StrToInt64(const UnicodeString& s);
Int64 StrToInt64Def(const UnicodeString& s, Int64 def);
bool TryStrToInt64(const UnicodeString& s, Int64& value);
// EConvertError "'%s' is not a valid floating point value".
double StrToFloat(const UnicodeString& s);
double StrToFloat(const UnicodeString& s, const TFormatSettings& settings);
double StrToFloatDef(const UnicodeString& s, double def);
bool TryStrToFloat(const UnicodeString& s, double& value);
bool TryStrToFloat(const UnicodeString& s, double& value, const TFormatSettings& settings);
// Shortest text of up to 15 significant digits, as the platform's FloatToStr.
UnicodeString FloatToStr(double value);
UnicodeString FloatToStr(double value, const TFormatSettings& settings);
bool StrToBool(const UnicodeString& s);          // "True"/"False"/number; EConvertError otherwise
bool StrToBoolDef(const UnicodeString& s, bool def);
UnicodeString BoolToStr(bool value, bool useBoolStrs = false);  // "-1"/"0" or "True"/"False"

// ---- Strings (1-based positions, as the platform's) -------------------------
UnicodeString Trim(const UnicodeString& s);       // drops characters <= ' ' at both ends
UnicodeString TrimLeft(const UnicodeString& s);
UnicodeString TrimRight(const UnicodeString& s);
UnicodeString UpperCase(const UnicodeString& s);  // A-Z only
UnicodeString LowerCase(const UnicodeString& s);  // A-Z only
// Every letter of every script, character by character (a surrogate pair
// stays a pair; the length does not change where a letter's other case
// would need more characters).
UnicodeString AnsiUpperCase(const UnicodeString& s);
UnicodeString AnsiLowerCase(const UnicodeString& s);
int CompareStr(const UnicodeString& a, const UnicodeString& b);   // ordinal, <0 / 0 / >0
int CompareText(const UnicodeString& a, const UnicodeString& b);  // ordinal, A-Z folded
bool SameStr(const UnicodeString& a, const UnicodeString& b);
bool SameText(const UnicodeString& a, const UnicodeString& b);
int Pos(const UnicodeString& sub, const UnicodeString& s, int offset = 1);  // 0 when absent
UnicodeString Copy(const UnicodeString& s, int index, int count);  // clamps like the platform
UnicodeString Copy(const UnicodeString& s, int index);
void Delete(UnicodeString& s, int index, int count);
void Insert(const UnicodeString& sub, UnicodeString& s, int index);
enum TReplaceFlag { rfReplaceAll = 1, rfIgnoreCase = 2 };
UnicodeString StringReplace(const UnicodeString& s, const UnicodeString& oldPattern,
                            const UnicodeString& newPattern, int flags);
UnicodeString StringOfChar(WideChar c, int count);
bool StartsText(const UnicodeString& sub, const UnicodeString& s);
bool EndsText(const UnicodeString& sub, const UnicodeString& s);
UnicodeString QuotedStr(const UnicodeString& s);  // 'it''s'

// ---- Exceptions -------------------------------------------------------------
class Exception : public std::exception {
public:
  explicit Exception(const UnicodeString& message, int helpContext = 0);
  Exception(const UnicodeString& format, std::initializer_list<TVarRec> args, int helpContext = 0);
  ~Exception() override = default;
  const UnicodeString& Message() const { return message_; }
  void SetMessage(const UnicodeString& m);
  int HelpContext() const { return helpContext_; }
  const char* what() const noexcept override { return utf8_.c_str(); }
  // Name of the exception class as the platform reports it ("EConvertError").
  virtual const char* ClassName() const { return "Exception"; }

private:
  UnicodeString message_;
  std::string utf8_;
  int helpContext_;
};

#define LUMIVO_EXCEPTION_CLASS(Name, Base)                              \
  class Name : public Base {                                           \
  public:                                                               \
    using Base::Base;                                                   \
    const char* ClassName() const override { return #Name; }           \
  };

LUMIVO_EXCEPTION_CLASS(EAbort, Exception)             // silent: stops an operation, never shown
LUMIVO_EXCEPTION_CLASS(EConvertError, Exception)
LUMIVO_EXCEPTION_CLASS(EListError, Exception)
LUMIVO_EXCEPTION_CLASS(EStringListError, Exception)
LUMIVO_EXCEPTION_CLASS(EStreamError, Exception)
LUMIVO_EXCEPTION_CLASS(EFCreateError, EStreamError)
LUMIVO_EXCEPTION_CLASS(EFOpenError, EStreamError)
LUMIVO_EXCEPTION_CLASS(EReadError, EStreamError)
LUMIVO_EXCEPTION_CLASS(EWriteError, EStreamError)
LUMIVO_EXCEPTION_CLASS(EOutOfMemory, Exception)
LUMIVO_EXCEPTION_CLASS(EAssertionFailed, Exception)
LUMIVO_EXCEPTION_CLASS(EVariantError, Exception)
LUMIVO_EXCEPTION_CLASS(EVariantTypeCastError, EVariantError)
LUMIVO_EXCEPTION_CLASS(EInvalidOperation, Exception)
LUMIVO_EXCEPTION_CLASS(EInvalidPointer, Exception)
LUMIVO_EXCEPTION_CLASS(EIntOverflow, Exception)
LUMIVO_EXCEPTION_CLASS(EZeroDivide, Exception)
LUMIVO_EXCEPTION_CLASS(ENotSupportedException, Exception)
LUMIVO_EXCEPTION_CLASS(EArgumentException, Exception)

// An input/output error with the system's error code ("Unable to create directory", 3).
class EInOutError : public Exception {
public:
  EInOutError(const UnicodeString& message, int errorCode) : Exception(message), ErrorCode(errorCode) {}
  const char* ClassName() const override { return "EInOutError"; }
  int ErrorCode;
};

// A failed system call: "System Error.  Code: %d.\r\n%s".
class EOSError : public Exception {
public:
  EOSError(const UnicodeString& message, DWORD errorCode) : Exception(message), ErrorCode(errorCode) {}
  const char* ClassName() const override { return "EOSError"; }
  DWORD ErrorCode;
};

// The system's text for an error number (errno on this platform).
UnicodeString SysErrorMessage(int errorCode);

// The real path of the folder of the loaded file (executable or shared
// module) that holds address, with a trailing "/"; empty when unknown.
// Modules pass the address of one of their own functions to find the
// folder they were loaded from.
UnicodeString ModuleFolderOf(const void* address);
// Last error of the calling thread (errno).
int GetLastError();
void SetLastError(int errorCode);
// Raises EOSError for the last error ("A call to an OS function failed" when it is 0).
[[noreturn]] void RaiseLastOSError();
[[noreturn]] void RaiseLastOSError(int errorCode);

// Assertions that name the source file and line: "%s (%s, line %d)".
[[noreturn]] void AssertErrorHandler(const UnicodeString& message, const char* file, int line);
#define LUMIVO_ASSERT(cond, msg)                                  \
  do {                                                             \
    if (!(cond)) AssertErrorHandler((msg), __FILE__, __LINE__);    \
  } while (0)

// Raises EAbort.
[[noreturn]] void Abort();

// ---- Calendar values --------------------------------------------------------
// TDateTime counts days since 1899-12-30; negative values keep the platform's
// meaning (the integer part is the day, the fraction's magnitude the time).
constexpr double MSecsPerDay = 86400000.0;
constexpr Int64 FileTimeTicksPerDay = 864000000000LL;  // 100-ns units

TDateTime EncodeDate(Word year, Word month, Word day);              // EConvertError "Invalid argument to date encode"
TDateTime EncodeTime(Word hour, Word min, Word sec, Word msec);    // EConvertError "Invalid argument to time encode"
bool TryEncodeDate(Word year, Word month, Word day, TDateTime& result);
bool TryEncodeTime(Word hour, Word min, Word sec, Word msec, TDateTime& result);
void DecodeDate(TDateTime value, Word& year, Word& month, Word& day);
void DecodeTime(TDateTime value, Word& hour, Word& min, Word& sec, Word& msec);
TDateTime EncodeDateTime(Word year, Word month, Word day, Word hour, Word min, Word sec, Word msec);
void DecodeDateTime(TDateTime value, Word& year, Word& month, Word& day, Word& hour, Word& min, Word& sec, Word& msec);
int DayOfWeek(TDateTime value);  // 1 = Sunday ... 7 = Saturday
bool IsLeapYear(Word year);
Word DaysInAMonth(Word year, Word month);
TDateTime Now();   // local time
TDateTime Date();  // local date
TDateTime Time();  // local time of day
// Conversions between calendar values and 100-ns counts since 1601-01-01
// (the platform's file time) and Unix seconds; UTC in, UTC out.
Int64 DateTimeToFileTimeTicks(TDateTime value);
TDateTime FileTimeTicksToDateTime(Int64 ticks);
Int64 DateTimeToUnix(TDateTime value);
TDateTime UnixToDateTime(Int64 seconds);
// Local time <-> UTC through the system's time zone.
TDateTime LocalToUtc(TDateTime local);
TDateTime UtcToLocal(TDateTime utc);
// "yyyy-mm-dd hh:nn:ss" style formatting with the tokens yyyy yy mm m dd d hh h nn n ss s zzz
// (the month/minute ambiguity of "mm" resolved as the platform does: after h it is minutes).
UnicodeString FormatDateTime(const UnicodeString& format, TDateTime value);
UnicodeString DateTimeToStr(TDateTime value);  // ShortDateFormat + " " + LongTimeFormat
// Reads a date and time in the format settings' order; false when it cannot.
bool TryStrToDateTime(const UnicodeString& s, TDateTime& value);
bool TryStrToDateTime(const UnicodeString& s, TDateTime& value, const TFormatSettings& settings);
TDateTime StrToDateTime(const UnicodeString& s);  // EConvertError "'%s' is not a valid date and time"
