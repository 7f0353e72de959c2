#include "platform/rtl/System.h"

#include <cmath>

Int64 Round(double value) {
  return static_cast<Int64>(std::nearbyint(value));  // default FE_TONEAREST: half to even
}

Integer MulDiv(Integer value, Integer numerator, Integer denominator) {
  if (denominator == 0) return -1;
  Int64 product = static_cast<Int64>(value) * numerator;
  Int64 absDen = denominator < 0 ? -static_cast<Int64>(denominator) : denominator;
  bool negative = (product < 0) != (denominator < 0);
  UInt64 absProduct = product < 0 ? static_cast<UInt64>(-product) : static_cast<UInt64>(product);
  UInt64 q = (absProduct + static_cast<UInt64>(absDen) / 2) / static_cast<UInt64>(absDen);
  if (q > 0x7FFFFFFFu + (negative ? 1u : 0u)) return -1;
  return negative ? static_cast<Integer>(-static_cast<Int64>(q)) : static_cast<Integer>(q);
}

Int64 Trunc(double value) { return static_cast<Int64>(value); }
