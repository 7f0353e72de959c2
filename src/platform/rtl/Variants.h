#pragma once
// A small variant: the value kinds settings and COM calls carry.
#include <type_traits>

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/System.h"

// Variant type codes, as the platform numbers them.
enum TVarType : Word {
  varEmpty = 0x0000,
  varNull = 0x0001,
  varInteger = 0x0003,
  varDouble = 0x0005,
  varOleStr = 0x0008,
  varBoolean = 0x000B,
  varInt64 = 0x0014,
  varUString = 0x0102,
};

class Variant {
public:
  Variant() = default;  // empty (Unassigned)
  Variant(bool v) : type_(varBoolean), i_(v ? 1 : 0) {}
  Variant(int v) : type_(varInteger), i_(v) {}
  Variant(Int64 v) : type_(varInt64), i_(v) {}
  Variant(double v) : type_(varDouble), d_(v) {}
  Variant(const UnicodeString& v) : type_(varUString), s_(v) {}
  Variant(const char16_t* v) : type_(varUString), s_(v ? v : u"") {}
  static Variant Null() { Variant v; v.type_ = varNull; return v; }

  TVarType VarType() const { return type_; }
  bool IsEmpty() const { return type_ == varEmpty; }
  bool IsNull() const { return type_ == varNull; }

  // Conversions follow the platform: empty is 0 / "" / false; strings are
  // parsed (numbers with the decimal separator, "True"/"False" for Booleans);
  // Booleans are -1 / 0 as numbers and "True"/"False" as text; a value that
  // cannot be converted raises EVariantTypeCastError
  // "Could not convert variant of type (%s) into type (%s)".
  Integer AsInteger() const;
  Int64 AsInt64() const;
  double AsDouble() const;
  bool AsBoolean() const;
  UnicodeString AsString() const;

  operator Integer() const { return AsInteger(); }
  operator Int64() const { return AsInt64(); }
  operator double() const { return AsDouble(); }
  operator bool() const { return AsBoolean(); }
  operator UnicodeString() const { return AsString(); }

  bool operator==(const Variant& other) const;

  // The platform's type names used in conversion errors: "Empty", "Null",
  // "Integer", "Double", "Boolean", "Int64", "UnicodeString", "OleStr".
  static const char16_t* TypeName(TVarType type);

private:
  TVarType type_ = varEmpty;
  Int64 i_ = 0;
  double d_ = 0;
  UnicodeString s_;
};

using OleVariant = Variant;
inline Variant Unassigned() { return Variant(); }
