#pragma once
// Small sets over an enumeration: one bit per element, ordinals 0 to 31, as
// the platform's sets of published properties are stored.
#include <initializer_list>

#include "platform/rtl/System.h"

template <class E>
class TSet {
public:
  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> items) {
    for (E e : items) Include(e);
  }
  static constexpr TSet FromInt(Cardinal bits) {
    TSet s;
    s.bits_ = bits;
    return s;
  }
  constexpr Cardinal ToInt() const { return bits_; }

  constexpr bool Contains(E e) const { return (bits_ & Bit(e)) != 0; }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr TSet& Include(E e) {
    bits_ |= Bit(e);
    return *this;
  }
  constexpr TSet& Exclude(E e) {
    bits_ &= ~Bit(e);
    return *this;
  }
  // s << a << b includes, s >> a excludes.
  constexpr TSet& operator<<(E e) { return Include(e); }
  constexpr TSet& operator>>(E e) { return Exclude(e); }

  friend constexpr TSet operator+(TSet a, TSet b) { return FromInt(a.bits_ | b.bits_); }
  friend constexpr TSet operator*(TSet a, TSet b) { return FromInt(a.bits_ & b.bits_); }
  friend constexpr TSet operator-(TSet a, TSet b) { return FromInt(a.bits_ & ~b.bits_); }
  friend constexpr bool operator==(TSet a, TSet b) { return a.bits_ == b.bits_; }

private:
  static constexpr Cardinal Bit(E e) {
    auto ord = static_cast<Cardinal>(e);
    return ord < 32 ? (Cardinal{1} << ord) : 0;
  }
  Cardinal bits_ = 0;
};
