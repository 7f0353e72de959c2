#include "platform/rtl/Variants.h"

#include <cmath>
#include <cstdint>

namespace {

[[noreturn]] void CastError(TVarType from, TVarType to) {
  throw EVariantTypeCastError(u"Could not convert variant of type (%s) into type (%s)",
                              {Variant::TypeName(from), Variant::TypeName(to)});
}

bool IsText(TVarType t) { return t == varUString || t == varOleStr; }

// Text read as a number: an integer, else a floating point value with the
// decimal separator, else "True"/"False".
bool TextToDouble(const UnicodeString& s, double& out) {
  Int64 i;
  if (TryStrToInt64(s, i)) {
    out = static_cast<double>(i);
    return true;
  }
  if (TryStrToFloat(s, out)) return true;
  if (SameText(s, u"True")) {
    out = -1;
    return true;
  }
  if (SameText(s, u"False")) {
    out = 0;
    return true;
  }
  return false;
}

// A floating point value as a whole number of the range [lo, hi], rounded as
// the platform rounds (halves to even); false when it does not fit.
bool DoubleToWhole(double d, double lo, double hi, Int64& out) {
  if (!std::isfinite(d)) return false;
  const double r = std::nearbyint(d);
  if (r < lo || r > hi) return false;
  out = static_cast<Int64>(r);
  return true;
}

}  // namespace

const char16_t* Variant::TypeName(TVarType type) {
  switch (type) {
    case varEmpty: return u"Empty";
    case varNull: return u"Null";
    case varInteger: return u"Integer";
    case varDouble: return u"Double";
    case varOleStr: return u"OleStr";
    case varBoolean: return u"Boolean";
    case varInt64: return u"Int64";
    case varUString: return u"UnicodeString";
  }
  return u"Unknown";
}

Int64 Variant::AsInt64() const {
  switch (type_) {
    case varEmpty: return 0;
    case varBoolean: return i_ ? -1 : 0;
    case varInteger:
    case varInt64: return i_;
    case varDouble: {
      Int64 r;
      // 2^63 is the first double beyond the range.
      if (!DoubleToWhole(d_, -9223372036854775808.0, 9223372036854774784.0, r)) CastError(type_, varInt64);
      return r;
    }
    case varUString:
    case varOleStr: {
      Int64 r;
      if (TryStrToInt64(s_, r)) return r;
      double d;
      if (TextToDouble(s_, d) && DoubleToWhole(d, -9223372036854775808.0, 9223372036854774784.0, r)) return r;
      CastError(type_, varInt64);
    }
    default: break;
  }
  CastError(type_, varInt64);
}

Integer Variant::AsInteger() const {
  switch (type_) {
    case varEmpty: return 0;
    case varBoolean: return i_ ? -1 : 0;
    case varInteger: return static_cast<Integer>(i_);
    case varInt64:
      if (i_ < INT32_MIN || i_ > INT32_MAX) CastError(type_, varInteger);
      return static_cast<Integer>(i_);
    case varDouble: {
      Int64 r;
      if (!DoubleToWhole(d_, INT32_MIN, INT32_MAX, r)) CastError(type_, varInteger);
      return static_cast<Integer>(r);
    }
    case varUString:
    case varOleStr: {
      Integer r;
      if (TryStrToInt(s_, r)) return r;
      double d;
      Int64 w;
      if (TextToDouble(s_, d) && DoubleToWhole(d, INT32_MIN, INT32_MAX, w)) return static_cast<Integer>(w);
      CastError(type_, varInteger);
    }
    default: break;
  }
  CastError(type_, varInteger);
}

double Variant::AsDouble() const {
  switch (type_) {
    case varEmpty: return 0;
    case varBoolean: return i_ ? -1 : 0;
    case varInteger:
    case varInt64: return static_cast<double>(i_);
    case varDouble: return d_;
    case varUString:
    case varOleStr: {
      double d;
      if (TextToDouble(s_, d)) return d;
      CastError(type_, varDouble);
    }
    default: break;
  }
  CastError(type_, varDouble);
}

bool Variant::AsBoolean() const {
  switch (type_) {
    case varEmpty: return false;
    case varBoolean:
    case varInteger:
    case varInt64: return i_ != 0;
    case varDouble: return d_ != 0;
    case varUString:
    case varOleStr: {
      double d;
      if (TextToDouble(s_, d)) return d != 0;
      CastError(type_, varBoolean);
    }
    default: break;
  }
  CastError(type_, varBoolean);
}

UnicodeString Variant::AsString() const {
  switch (type_) {
    case varEmpty: return UnicodeString();
    case varBoolean: return i_ ? u"True" : u"False";
    case varInteger:
    case varInt64: return IntToStr(i_);
    case varDouble: return FloatToStr(d_);
    case varUString:
    case varOleStr: return s_;
    default: break;
  }
  CastError(type_, varUString);
}

bool Variant::operator==(const Variant& other) const {
  // Null equals only Null; empty reads as 0 or "" against the other side.
  if (IsNull() || other.IsNull()) return IsNull() && other.IsNull();
  if (IsEmpty() && other.IsEmpty()) return true;
  const bool textA = IsText(type_) || IsEmpty();
  const bool textB = IsText(other.type_) || other.IsEmpty();
  if (textA && textB) return AsString() == other.AsString();
  if (type_ != varDouble && other.type_ != varDouble && !IsText(type_) && !IsText(other.type_))
    return AsInt64() == other.AsInt64();
  // Mixed: compare as numbers; text that is not a number differs from every number.
  auto number = [](const Variant& v, double& out) {
    if (IsText(v.type_)) return TextToDouble(v.s_, out);
    out = v.AsDouble();
    return true;
  };
  double a, b;
  return number(*this, a) && number(other, b) && a == b;
}
