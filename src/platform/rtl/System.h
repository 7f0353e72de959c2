#pragma once
// Basic types of the run-time library: strings, integers and the root object.
#include <cstdint>
#include <string>
#include <string_view>

using UnicodeString = std::u16string;  // UTF-16 text, as every text in the program
using WideString = std::u16string;     // strings handed to companion components
using AnsiString = std::string;        // bytes (UTF-8 or a code page, by context)
using WideChar = char16_t;
using AnsiChar = char;

using Integer = std::int32_t;
using Cardinal = std::uint32_t;
using Int64 = std::int64_t;
using UInt64 = std::uint64_t;
using Byte = std::uint8_t;
using Word = std::uint16_t;
using LongWord = std::uint32_t;
using DWORD = std::uint32_t;
using NativeInt = std::intptr_t;
using Boolean = bool;
using Pointer = void*;

// Calendar time value: days since 1899-12-30, the fraction is the time of day.
using TDateTime = double;

// 16-bit Boolean of the COM boundary: 0 false, -1 true.
using WordBool = std::int16_t;
constexpr WordBool WordTrue = -1;
constexpr WordBool WordFalse = 0;

// Class information: name, parent, factory and published members of one
// class (platform/rtl/TypInfo.h). A class reference is a pointer to it.
class TClassInfo;
using TClass = const TClassInfo*;
class TMethodEntry;
template <class T>
class TPublisher;

// Root of the class hierarchy. Classes that take part in the object model
// (class names, the class registry, published properties) declare themselves
// with LUMIVO_CLASS below; the rest report the class of their nearest
// declared ancestor.
class TObject {
public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;

  static TClass StaticClass();
  virtual TClass ClassType() const { return StaticClass(); }
  UnicodeString ClassName() const;
  bool ClassNameIs(const UnicodeString& name) const;  // A-Z case ignored
  TClass ClassParent() const;                         // nil for TObject
  bool InheritsFrom(TClass cls) const;                // true for the own class
  // Published methods along the class chain: the code of a method by name
  // (A-Z case ignored; nil when absent) and the name of a code (empty when
  // this object's class chain does not publish it).
  const TMethodEntry* MethodAddress(const UnicodeString& name) const;
  UnicodeString MethodName(const TMethodEntry* code) const;
};

// Declares a class of the object model; put it first in the class body (it
// leaves the access at private, as at the start of a class). The .cpp file
// gives the class information with LUMIVO_IMPLEMENT_CLASS(Name) or, with
// published members, LUMIVO_PUBLISHED(Name) { p.Str(...)...; }
// (platform/rtl/TypInfo.h). `inherited` names the base class.
#define LUMIVO_CLASS(Name, Base)                                  \
public:                                                            \
  using inherited = Base;                                          \
  static TClass StaticClass();                                     \
  TClass ClassType() const override { return Name::StaticClass(); } \
                                                                   \
private:                                                           \
  static void DeclarePublished(TPublisher<Name>& p);

// The platform's rounding: halves go to the even neighbour (Round(2.5) == 2).
Int64 Round(double value);
// The platform's MulDiv: value * numerator / denominator computed in 64 bits,
// halves rounded away from zero; -1 on a zero denominator or a result that
// does not fit 32 bits.
Integer MulDiv(Integer value, Integer numerator, Integer denominator);
// Truncation toward zero, as the platform's Trunc.
Int64 Trunc(double value);
