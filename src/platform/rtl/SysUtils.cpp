// The run-time library's text conversions, exceptions, formatting, numbers,
// strings and system errors (calendar values in SysUtilsDate.cpp).
#include "platform/rtl/SysUtils.h"

#include <dlfcn.h>
#include <glib.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/rtl/SysUtilsInternal.h"

using sysutils::Ascii;
using sysutils::FoldUpper;
using sysutils::ThrowConvert;

// ---- UTF-8 / UTF-16 -------------------------------------------------------

UnicodeString UTF8ToString(std::string_view utf8) {
  UnicodeString out;
  out.reserve(utf8.size());
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  size_t n = utf8.size();
  size_t i = 0;
  while (i < n) {
    unsigned char c = p[i];
    if (c < 0x80) {
      out.push_back(c);
      ++i;
      continue;
    }
    int len;
    char32_t cp;
    char32_t min;
    if ((c & 0xE0) == 0xC0) {
      len = 2; cp = c & 0x1F; min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3; cp = c & 0x0F; min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {  // F5..FF never start a sequence
      len = 4; cp = c & 0x07; min = 0x10000;
    } else {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    int k = 1;
    for (; k < len && i + k < n; ++k) {
      unsigned char cc = p[i + k];
      if ((cc & 0xC0) != 0x80) break;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (k < len || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(0xFFFD);
      i += k;  // skip the lead byte and the continuation bytes seen
      continue;
    }
    i += len;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

AnsiString UTF8Encode(std::u16string_view text) {
  AnsiString out;
  out.reserve(text.size());
  size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;  // a lone surrogate cannot be written as UTF-8
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

// ---- Exceptions -------------------------------------------------------------

Exception::Exception(const UnicodeString& message, int helpContext)
    : message_(message), utf8_(UTF8Encode(message)), helpContext_(helpContext) {}

Exception::Exception(const UnicodeString& format, std::initializer_list<TVarRec> args, int helpContext)
    : Exception(Format(format, args), helpContext) {}

void Exception::SetMessage(const UnicodeString& m) {
  message_ = m;
  utf8_ = UTF8Encode(m);
}

// ---- Settings ---------------------------------------------------------------

TFormatSettings FormatSettings;

namespace {

// ---- Float text ---------------------------------------------------------------
// Decimal digits of a finite value: digits "d1d2..." (no leading zero, no
// trailing zeros) and the position of the decimal point, value = 0.d1d2... * 10^exponent.
struct DecimalDigits {
  std::string digits;  // empty for zero
  int exponent = 0;
  bool negative = false;
};

DecimalDigits ToDigits(double value, int significant) {
  DecimalDigits r;
  r.negative = std::signbit(value);
  double a = std::fabs(value);
  if (a == 0) return r;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*e", significant - 1, a);
  // buf: d.ddddde[+-]xx
  const char* p = buf;
  std::string d;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') d.push_back(*p);
  int e = *p == 'e' ? std::atoi(p + 1) : 0;
  r.exponent = e + 1;
  while (!d.empty() && d.back() == '0') d.pop_back();
  r.digits = d;
  return r;
}

// Rounds the digit string half away from zero so that it keeps `keep` digits.
void RoundDigits(DecimalDigits& dd, int keep) {
  if (keep < 0) {
    dd.digits.clear();
    return;
  }
  if (static_cast<int>(dd.digits.size()) <= keep) return;
  bool up = dd.digits[keep] >= '5';
  dd.digits.resize(keep);
  if (up) {
    int i = keep - 1;
    while (i >= 0 && dd.digits[i] == '9') {
      dd.digits[i] = '0';
      --i;
    }
    if (i < 0) {
      dd.digits.insert(dd.digits.begin(), '1');
      dd.exponent += 1;
      dd.digits.pop_back();
      if (dd.digits.empty()) dd.digits = "1";
    } else {
      dd.digits[i] += 1;
    }
  }
  while (!dd.digits.empty() && dd.digits.back() == '0') dd.digits.pop_back();
}

// Rounds so that `fraction` digits remain after the decimal point. Rounding
// at position 0 (value below 0.5 * 10^-fraction) may turn the value to 1 unit.
void RoundToFraction(DecimalDigits& dd, int fraction) {
  int keep = dd.exponent + fraction;
  if (keep < 0) {
    dd.digits.clear();
    return;
  }
  if (keep == 0) {
    if (!dd.digits.empty() && dd.digits[0] >= '5') {
      dd.digits = "1";
      dd.exponent += 1;
    } else {
      dd.digits.clear();
    }
    return;
  }
  RoundDigits(dd, keep);
}

UnicodeString NonFinite(double value) {
  if (std::isnan(value)) return u"NAN";
  return value < 0 ? u"-INF" : u"INF";
}

// "-d.dddE+ddd": `precision` significant digits, at least `expDigits` exponent digits.
// expDigits 0 is the compact form of the general format ("1E20", "1.5E-10").
UnicodeString ExponentText(DecimalDigits dd, int precision, int expDigits, bool padDigits,
                           WideChar decimal) {
  RoundDigits(dd, precision);
  std::string out;
  if (dd.negative && !dd.digits.empty()) out.push_back('-');
  std::string digits = dd.digits.empty() ? std::string("0") : dd.digits;
  int exponent = dd.digits.empty() ? 0 : dd.exponent - 1;
  if (padDigits && static_cast<int>(digits.size()) < precision) digits.append(precision - digits.size(), '0');
  UnicodeString res = Ascii(out);
  res.push_back(static_cast<char16_t>(digits[0]));
  if (digits.size() > 1) {
    res.push_back(decimal);
    res += Ascii(std::string_view(digits).substr(1));
  }
  res.push_back(u'E');
  if (exponent < 0) res.push_back(u'-');
  else if (expDigits > 0) res.push_back(u'+');
  std::string e = std::to_string(exponent < 0 ? -exponent : exponent);
  if (static_cast<int>(e.size()) < expDigits) e.insert(0, expDigits - e.size(), '0');
  res += Ascii(e);
  return res;
}

// Fixed point text with `fraction` digits after the separator; thousands
// separated when `thousands` is non-zero.
UnicodeString FixedText(double value, int fraction, WideChar decimal, WideChar thousands) {
  if (!std::isfinite(value)) return NonFinite(value);
  DecimalDigits dd = ToDigits(value, 17);
  if (dd.exponent > 18) return ExponentText(dd, 15, 3, true, decimal);
  RoundToFraction(dd, fraction);
  std::string intPart;
  std::string fracPart;
  int e = dd.exponent;
  const std::string& d = dd.digits;
  if (d.empty() || e <= 0) {
    intPart = "0";
  } else {
    for (int i = 0; i < e; ++i) intPart.push_back(i < static_cast<int>(d.size()) ? d[i] : '0');
  }
  for (int i = 0; i < fraction; ++i) {
    int idx = e + i;  // digit index for position 10^-(i+1)
    fracPart.push_back(!d.empty() && idx >= 0 && idx < static_cast<int>(d.size()) ? d[idx] : '0');
  }
  UnicodeString res;
  if (dd.negative && !d.empty()) res.push_back(u'-');
  for (size_t i = 0; i < intPart.size(); ++i) {
    if (thousands && i > 0 && (intPart.size() - i) % 3 == 0) res.push_back(thousands);
    res.push_back(static_cast<char16_t>(intPart[i]));
  }
  if (fraction > 0) {
    res.push_back(decimal);
    res += Ascii(fracPart);
  }
  return res;
}

// The general format: shortest text of up to `precision` significant digits,
// fixed point when the value has at most `precision` integer digits and is
// at least 0.00001, otherwise the compact scientific form.
UnicodeString GeneralText(double value, int precision, WideChar decimal) {
  if (!std::isfinite(value)) return NonFinite(value);
  if (precision < 1) precision = 1;
  if (precision > 17) precision = 17;
  DecimalDigits dd = ToDigits(value, precision);
  if (dd.digits.empty()) return u"0";
  if (dd.exponent > precision || dd.exponent < -4) return ExponentText(dd, precision, 0, false, decimal);
  UnicodeString res;
  if (dd.negative) res.push_back(u'-');
  const std::string& d = dd.digits;
  int e = dd.exponent;
  if (e <= 0) {
    res.push_back(u'0');
    res.push_back(decimal);
    res.append(static_cast<size_t>(-e), u'0');
    res += Ascii(d);
  } else {
    for (int i = 0; i < e; ++i) res.push_back(i < static_cast<int>(d.size()) ? d[i] : u'0');
    if (static_cast<int>(d.size()) > e) {
      res.push_back(decimal);
      res += Ascii(std::string_view(d).substr(e));
    }
  }
  return res;
}

UnicodeString HexText(UInt64 v, int minDigits) {
  static const char hex[] = "0123456789ABCDEF";
  std::string s;
  do {
    s.push_back(hex[v & 0xF]);
    v >>= 4;
  } while (v);
  while (static_cast<int>(s.size()) < minDigits) s.push_back('0');
  return Ascii(std::string(s.rbegin(), s.rend()));
}

}  // namespace

// ---- Format -----------------------------------------------------------------

UnicodeString Format(const UnicodeString& format, std::initializer_list<TVarRec> args) {
  const TVarRec* argv = args.begin();
  const int argc = static_cast<int>(args.size());
  auto fail = [&]() -> void { ThrowConvert("Format '%s' invalid or incompatible with argument", format); };
  UnicodeString out;
  out.reserve(format.size() + 16);
  int next = 0;
  size_t i = 0;
  const size_t n = format.size();
  auto readNumber = [&](int& value) -> bool {  // digits or '*' (taken from the arguments)
    if (i < n && format[i] == u'*') {
      ++i;
      if (next >= argc || argv[next].kind() != TVarRec::vtInteger) fail();
      value = static_cast<int>(argv[next++].asInt());
      return true;
    }
    if (i >= n || format[i] < u'0' || format[i] > u'9') return false;
    Int64 v = 0;
    while (i < n && format[i] >= u'0' && format[i] <= u'9') {
      v = v * 10 + (format[i++] - u'0');
      if (v > 0x7FFFFFFF) fail();
    }
    value = static_cast<int>(v);
    return true;
  };
  while (i < n) {
    WideChar c = format[i];
    if (c != u'%') {
      out.push_back(c);
      ++i;
      continue;
    }
    ++i;
    if (i >= n) fail();
    if (format[i] == u'%') {
      out.push_back(u'%');
      ++i;
      continue;
    }
    // [index:]
    int number = 0;
    size_t save = i;
    int saveNext = next;
    if (readNumber(number)) {
      if (i < n && format[i] == u':') {
        ++i;
        if (number < 0) fail();
        next = number;
      } else {
        i = save;  // it was the width
        next = saveNext;
      }
    }
    bool left = false;
    if (i < n && format[i] == u'-') {
      left = true;
      ++i;
    }
    int width = -1;
    if (readNumber(width) && width < 0) {
      left = true;
      width = -width;
    }
    int precision = -1;
    if (i < n && format[i] == u'.') {
      ++i;
      if (!readNumber(precision)) fail();
    }
    if (i >= n) fail();
    WideChar type = format[i++];
    if (type >= u'a' && type <= u'z') type = static_cast<WideChar>(type - 32);
    if (next >= argc) fail();
    const TVarRec& arg = argv[next++];
    const WideChar dec = FormatSettings.DecimalSeparator;
    UnicodeString text;
    switch (type) {
      case u'D':
      case u'U':
      case u'X': {
        if (arg.kind() != TVarRec::vtInteger && arg.kind() != TVarRec::vtInt64) fail();
        Int64 v = arg.asInt();
        bool negative = false;
        UInt64 mag;
        if (type == u'D') {
          negative = v < 0;
          mag = negative ? 0 - static_cast<UInt64>(v) : static_cast<UInt64>(v);
        } else if (arg.kind() == TVarRec::vtInteger) {
          mag = static_cast<UInt64>(static_cast<std::uint32_t>(v));  // 32-bit two's complement
        } else {
          mag = static_cast<UInt64>(v);
        }
        if (type == u'X') {
          text = HexText(mag, precision);
        } else {
          std::string s = std::to_string(mag);
          if (precision > static_cast<int>(s.size())) s.insert(0, precision - s.size(), '0');
          if (negative) s.insert(0, 1, '-');
          text = Ascii(s);
        }
        break;
      }
      case u'E':
      case u'F':
      case u'G':
      case u'N':
      case u'M': {
        if (arg.kind() != TVarRec::vtExtended) fail();
        double v = arg.asFloat();
        if (type == u'E') {
          int p = precision < 0 ? 15 : precision;
          if (p < 1) p = 1;
          if (p > 18) p = 18;
          text = std::isfinite(v) ? ExponentText(ToDigits(v, 17), p, 3, true, dec) : NonFinite(v);
        } else if (type == u'G') {
          text = GeneralText(v, precision < 0 ? 15 : precision, dec);
        } else {
          int p = precision < 0 ? 2 : precision;
          if (p > 18) p = 18;
          text = FixedText(v, p, dec, type == u'F' ? 0 : FormatSettings.ThousandSeparator);
        }
        break;
      }
      case u'P': {
        if (arg.kind() != TVarRec::vtPointer) fail();
        text = HexText(reinterpret_cast<std::uintptr_t>(arg.asPointer()), static_cast<int>(sizeof(void*) * 2));
        break;
      }
      case u'S': {
        if (arg.kind() != TVarRec::vtString && arg.kind() != TVarRec::vtChar) fail();
        text = arg.asString();
        if (precision >= 0 && static_cast<size_t>(precision) < text.size()) text.resize(precision);
        break;
      }
      default:
        fail();
    }
    if (width > static_cast<int>(text.size())) {
      if (left) text.append(width - text.size(), u' ');
      else text.insert(0, width - text.size(), u' ');
    }
    out += text;
  }
  return out;
}

// ---- Numbers ----------------------------------------------------------------

UnicodeString IntToStr(Int64 value) { return Ascii(std::to_string(value)); }

UnicodeString IntToHex(Int64 value, int digits) { return HexText(static_cast<UInt64>(value), digits); }

namespace {

// Decimal, "$" or "0x" hexadecimal with an optional sign. Hexadecimal text may
// use the whole unsigned range of the type (as the platform's "$FFFFFFFF" = -1).
bool ParseInteger(const UnicodeString& s, bool wide, Int64& out) {
  size_t i = 0;
  const size_t n = s.size();
  bool negative = false;
  if (i < n && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';
  bool hex = false;
  if (i < n && s[i] == u'$') {
    hex = true;
    ++i;
  } else if (i + 1 < n && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
    hex = true;
    i += 2;
  }
  if (i >= n) return false;
  const UInt64 maxSigned = wide ? static_cast<UInt64>(INT64_MAX) : static_cast<UInt64>(INT32_MAX);
  const UInt64 limit = hex ? (wide ? UINT64_MAX : UINT32_MAX) : maxSigned + (negative ? 1 : 0);
  const UInt64 base = hex ? 16 : 10;
  UInt64 v = 0;
  for (; i < n; ++i) {
    const WideChar c = s[i];
    unsigned digit;
    if (c >= u'0' && c <= u'9') digit = c - u'0';
    else if (hex && c >= u'a' && c <= u'f') digit = c - u'a' + 10;
    else if (hex && c >= u'A' && c <= u'F') digit = c - u'A' + 10;
    else return false;
    if (v > (limit - digit) / base) return false;
    v = v * base + digit;
  }
  // Two's complement within the type's width.
  if (negative) v = 0 - v;
  out = wide ? static_cast<Int64>(v) : static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
  return true;
}

}  // namespace

bool TryStrToInt(const UnicodeString& s, Integer& value) {
  Int64 v;
  if (!ParseInteger(s, false, v)) return false;
  value = static_cast<Integer>(v);
  return true;
}

Integer StrToInt(const UnicodeString& s) {
  Integer v;
  if (!TryStrToInt(s, v)) ThrowConvert("'%s' is not a valid integer value", s);
  return v;
}

Integer StrToIntDef(const UnicodeString& s, Integer def) {
  Integer v;
  return TryStrToInt(s, v) ? v : def;
}

bool TryStrToInt64(const UnicodeString& s, Int64& value) {
  return ParseInteger(s, true, value);
}

Int64 StrToInt64(const UnicodeString& s) {
  Int64 v;
  if (!TryStrToInt64(s, v)) ThrowConvert("'%s' is not a valid integer value", s);
  return v;
}

Int64 StrToInt64Def(const UnicodeString& s, Int64 def) {
  Int64 v;
  return TryStrToInt64(s, v) ? v : def;
}

bool TryStrToFloat(const UnicodeString& s, double& value, const TFormatSettings& settings) {
  // Blanks around the number, a sign, digits with the decimal separator and
  // an optional exponent; parsed without the C locale's influence.
  size_t i = 0;
  size_t n = s.size();
  while (i < n && s[i] <= u' ') ++i;
  while (n > i && s[n - 1] <= u' ') --n;
  std::string text;
  if (i < n && (s[i] == u'+' || s[i] == u'-')) {
    if (s[i] == u'-') text.push_back('-');
    ++i;
  }
  bool digits = false;
  while (i < n && s[i] >= u'0' && s[i] <= u'9') {
    text.push_back(static_cast<char>(s[i++]));
    digits = true;
  }
  if (i < n && s[i] == settings.DecimalSeparator) {
    text.push_back('.');
    ++i;
    while (i < n && s[i] >= u'0' && s[i] <= u'9') {
      text.push_back(static_cast<char>(s[i++]));
      digits = true;
    }
  }
  if (!digits) return false;
  if (i < n && (s[i] == u'e' || s[i] == u'E')) {
    text.push_back('e');
    ++i;
    if (i < n && (s[i] == u'+' || s[i] == u'-')) text.push_back(static_cast<char>(s[i++]));
    bool expDigits = false;
    while (i < n && s[i] >= u'0' && s[i] <= u'9') {
      text.push_back(static_cast<char>(s[i++]));
      expDigits = true;
    }
    if (!expDigits) return false;
  }
  if (i != n) return false;
  double v = 0;
  const char* first = text.data();
  auto res = std::from_chars(first, first + text.size(), v, std::chars_format::general);
  if (res.ec == std::errc::result_out_of_range) {
    // Underflow reads as zero; overflow is not a number this type can hold.
    bool tiny = text.find("e-") != std::string::npos;
    if (!tiny) return false;
    v = text[0] == '-' ? -0.0 : 0.0;
  } else if (res.ec != std::errc() || res.ptr != first + text.size()) {
    return false;
  }
  value = v;
  return true;
}

bool TryStrToFloat(const UnicodeString& s, double& value) { return TryStrToFloat(s, value, FormatSettings); }

double StrToFloat(const UnicodeString& s, const TFormatSettings& settings) {
  double v;
  if (!TryStrToFloat(s, v, settings)) ThrowConvert("'%s' is not a valid floating point value", s);
  return v;
}

double StrToFloat(const UnicodeString& s) { return StrToFloat(s, FormatSettings); }

double StrToFloatDef(const UnicodeString& s, double def) {
  double v;
  return TryStrToFloat(s, v) ? v : def;
}

UnicodeString FloatToStr(double value, const TFormatSettings& settings) {
  return GeneralText(value, 15, settings.DecimalSeparator);
}

UnicodeString FloatToStr(double value) { return FloatToStr(value, FormatSettings); }

namespace {
bool TryStrToBoolImpl(const UnicodeString& s, bool& value) {
  if (SameText(s, u"True")) {
    value = true;
    return true;
  }
  if (SameText(s, u"False")) {
    value = false;
    return true;
  }
  double d;
  if (TryStrToFloat(s, d)) {
    value = d != 0;
    return true;
  }
  return false;
}
}  // namespace

bool StrToBool(const UnicodeString& s) {
  bool v;
  if (!TryStrToBoolImpl(s, v)) ThrowConvert("'%s' is not a valid boolean value", s);
  return v;
}

bool StrToBoolDef(const UnicodeString& s, bool def) {
  bool v;
  return TryStrToBoolImpl(s, v) ? v : def;
}

UnicodeString BoolToStr(bool value, bool useBoolStrs) {
  if (useBoolStrs) return value ? u"True" : u"False";
  return value ? u"-1" : u"0";
}

// ---- Strings ----------------------------------------------------------------

UnicodeString Trim(const UnicodeString& s) {
  size_t b = 0;
  size_t e = s.size();
  while (b < e && s[b] <= u' ') ++b;
  while (e > b && s[e - 1] <= u' ') --e;
  return s.substr(b, e - b);
}

UnicodeString TrimLeft(const UnicodeString& s) {
  size_t b = 0;
  while (b < s.size() && s[b] <= u' ') ++b;
  return s.substr(b);
}

UnicodeString TrimRight(const UnicodeString& s) {
  size_t e = s.size();
  while (e > 0 && s[e - 1] <= u' ') --e;
  return s.substr(0, e);
}

UnicodeString UpperCase(const UnicodeString& s) {
  UnicodeString r = s;
  for (auto& c : r) c = FoldUpper(c);
  return r;
}

namespace {
UnicodeString MapCase(const UnicodeString& s, gunichar (*map)(gunichar)) {
  UnicodeString r;
  r.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    const bool pair = c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF;
    if (pair) c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
    char32_t m = map(c);
    // Stay within the same number of code units.
    if ((m >= 0x10000) != pair) m = c;
    if (m >= 0x10000) {
      r.push_back(static_cast<char16_t>(0xD800 + ((m - 0x10000) >> 10)));
      r.push_back(static_cast<char16_t>(0xDC00 + ((m - 0x10000) & 0x3FF)));
      ++i;
    } else {
      r.push_back(static_cast<char16_t>(m));
    }
  }
  return r;
}
}  // namespace

UnicodeString AnsiUpperCase(const UnicodeString& s) { return MapCase(s, &g_unichar_toupper); }
UnicodeString AnsiLowerCase(const UnicodeString& s) { return MapCase(s, &g_unichar_tolower); }

UnicodeString LowerCase(const UnicodeString& s) {
  UnicodeString r = s;
  for (auto& c : r)
    if (c >= u'A' && c <= u'Z') c = static_cast<WideChar>(c + 32);
  return r;
}

int CompareStr(const UnicodeString& a, const UnicodeString& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return static_cast<int>(a[i]) - static_cast<int>(b[i]);
  return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

int CompareText(const UnicodeString& a, const UnicodeString& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    WideChar x = FoldUpper(a[i]);
    WideChar y = FoldUpper(b[i]);
    if (x != y) return static_cast<int>(x) - static_cast<int>(y);
  }
  return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

bool SameStr(const UnicodeString& a, const UnicodeString& b) { return a == b; }

bool SameText(const UnicodeString& a, const UnicodeString& b) {
  return a.size() == b.size() && CompareText(a, b) == 0;
}

int Pos(const UnicodeString& sub, const UnicodeString& s, int offset) {
  if (sub.empty() || offset < 1 || offset > static_cast<int>(s.size())) return 0;
  size_t p = s.find(sub, static_cast<size_t>(offset - 1));
  return p == UnicodeString::npos ? 0 : static_cast<int>(p) + 1;
}

UnicodeString Copy(const UnicodeString& s, int index, int count) {
  // An index below 1 starts at the first character without shortening the count.
  const Int64 len = static_cast<Int64>(s.size());
  Int64 start = index < 1 ? 0 : static_cast<Int64>(index) - 1;
  if (start >= len || count <= 0) return UnicodeString();
  Int64 take = std::min<Int64>(count, len - start);
  return s.substr(static_cast<size_t>(start), static_cast<size_t>(take));
}

UnicodeString Copy(const UnicodeString& s, int index) { return Copy(s, index, INT32_MAX); }

void Delete(UnicodeString& s, int index, int count) {
  const Int64 len = static_cast<Int64>(s.size());
  if (index < 1 || index > len || count <= 0) return;
  Int64 take = std::min<Int64>(count, len - index + 1);
  s.erase(static_cast<size_t>(index - 1), static_cast<size_t>(take));
}

void Insert(const UnicodeString& sub, UnicodeString& s, int index) {
  Int64 at = index < 1 ? 0 : static_cast<Int64>(index) - 1;
  if (at > static_cast<Int64>(s.size())) at = static_cast<Int64>(s.size());
  s.insert(static_cast<size_t>(at), sub);
}

UnicodeString StringReplace(const UnicodeString& s, const UnicodeString& oldPattern,
                            const UnicodeString& newPattern, int flags) {
  if (oldPattern.empty()) return s;
  const bool ignoreCase = (flags & rfIgnoreCase) != 0;
  const UnicodeString hay = ignoreCase ? UpperCase(s) : s;
  const UnicodeString needle = ignoreCase ? UpperCase(oldPattern) : oldPattern;
  UnicodeString out;
  size_t from = 0;
  for (;;) {
    size_t p = hay.find(needle, from);
    if (p == UnicodeString::npos) break;
    out.append(s, from, p - from);
    out += newPattern;
    from = p + needle.size();
    if (!(flags & rfReplaceAll)) break;
  }
  out.append(s, from, UnicodeString::npos);
  return out;
}

UnicodeString StringOfChar(WideChar c, int count) {
  return count > 0 ? UnicodeString(static_cast<size_t>(count), c) : UnicodeString();
}

bool StartsText(const UnicodeString& sub, const UnicodeString& s) {
  return sub.size() <= s.size() && SameText(s.substr(0, sub.size()), sub);
}

bool EndsText(const UnicodeString& sub, const UnicodeString& s) {
  return sub.size() <= s.size() && SameText(s.substr(s.size() - sub.size()), sub);
}

UnicodeString QuotedStr(const UnicodeString& s) {
  UnicodeString r = u"'";
  for (WideChar c : s) {
    r.push_back(c);
    if (c == u'\'') r.push_back(u'\'');
  }
  r.push_back(u'\'');
  return r;
}

// ---- System errors ------------------------------------------------------------

namespace {
// strerror_r comes in two shapes (GNU returns the text, XSI fills the buffer).
[[maybe_unused]] const char* ErrorText(char* result, const char*) { return result; }
[[maybe_unused]] const char* ErrorText(int rc, const char* buf) { return rc == 0 ? buf : ""; }
}  // namespace

UnicodeString ModuleFolderOf(const void* address) {
  Dl_info info{};
  if (!dladdr(address, &info) || !info.dli_fname) return UnicodeString();
  char* real = ::realpath(info.dli_fname, nullptr);
  if (!real) return UnicodeString();
  std::string path(real);
  std::free(real);
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? UnicodeString() : UTF8ToString(path.substr(0, slash + 1));
}

UnicodeString SysErrorMessage(int errorCode) {
  char buf[256];
  buf[0] = 0;
  return U(ErrorText(strerror_r(errorCode, buf, sizeof buf), buf));
}

int GetLastError() { return errno; }

void SetLastError(int errorCode) { errno = errorCode; }

void RaiseLastOSError() { RaiseLastOSError(GetLastError()); }

void RaiseLastOSError(int errorCode) {
  if (errorCode == 0) throw EOSError(u"A call to an OS function failed", 0);
  throw EOSError(Format(u"System Error.  Code: %d.\r\n%s", {errorCode, SysErrorMessage(errorCode)}),
                 static_cast<DWORD>(errorCode));
}

void AssertErrorHandler(const UnicodeString& message, const char* file, int line) {
  UnicodeString m = message.empty() ? UnicodeString(u"Assertion failed") : message;
  throw EAssertionFailed(u"%s (%s, line %d)", {m, U(file ? file : ""), line});
}

void Abort() { throw EAbort(u"Operation aborted"); }
