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

// Root of the class hierarchy. The object model (class names, RTTI of
// published properties) builds on this.
class TObject {
public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
};

// The platform's rounding: halves go to the even neighbour (Round(2.5) == 2).
Int64 Round(double value);
// The platform's MulDiv: value * numerator / denominator computed in 64 bits,
// halves rounded away from zero; -1 on a zero denominator or a result that
// does not fit 32 bits.
Integer MulDiv(Integer value, Integer numerator, Integer denominator);
// Truncation toward zero, as the platform's Trunc.
Int64 Trunc(double value);
