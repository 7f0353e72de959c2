#pragma once
// The value rules the spin edits share: a spin edit keeps its value in its
// text, and these read it, limit it, step it and filter what is typed. The
// integer edit works on Integer, the decimal one on double; a step is made
// in the value's own range and then limited to MinValue..MaxValue, where a
// MaxValue of 0 sets no upper limit. Decimal text is written and read with
// "." whatever the locale (the only separator the typing filter lets
// through).
//
// Also the up-down types of the spin edits' events. Values only; any thread.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <type_traits>

#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"

enum TUpDownDirection { updNone, updUp, updDown };
// The button an up-down click came from: btNext is the down button, btPrev the up one.
enum TUDBtnType { btNext, btPrev };

using TUDChangingEvent = std::function<void(TObject* sender, bool& allowChange)>;
// NewValue is the value the step or the assignment would give, in the
// value's own range.
using TUDChangingEventEx =
    std::function<void(TObject* sender, bool& allowChange, Integer newValue, TUpDownDirection direction)>;
using TUDChangingEventExEx =
    std::function<void(TObject* sender, bool& allowChange, double newValue, TUpDownDirection direction)>;
using TUDClickEvent = std::function<void(TObject* sender, TUDBtnType button)>;

template <class T>
struct TSpinRange {
  static_assert(std::is_same_v<T, Integer> || std::is_same_v<T, double>);
  T MinValue{};
  T MaxValue{};
  T Increment{};

  static bool Parse(const UnicodeString& text, T& value) {
    if constexpr (std::is_same_v<T, Integer>) {
      return TryStrToInt(text, value);
    } else {
      return TryStrToFloat(text, value, DotSettings());
    }
  }
  static UnicodeString Format(T value) {
    if constexpr (std::is_same_v<T, Integer>) {
      return IntToStr(value);
    } else {
      return FloatToStr(value, DotSettings());
    }
  }
  // The text as a number, MinValue when it is none.
  T TextValue(const UnicodeString& text) const {
    T value{};
    return Parse(text, value) ? value : MinValue;
  }
  // Raised to MinValue and, unless MaxValue is 0, lowered to MaxValue.
  T Limit(T value) const {
    value = std::max(value, MinValue);
    if (MaxValue != T{}) value = std::min(value, MaxValue);
    return value;
  }
  // What Value reads from the text.
  T Read(const UnicodeString& text) const { return Limit(TextValue(text)); }
  // One step up or down from value, saturated at the ends of T's range.
  T Stepped(T value, bool up) const {
    if constexpr (std::is_same_v<T, Integer>) {
      const std::int64_t v = std::int64_t{value} + (up ? std::int64_t{Increment} : -std::int64_t{Increment});
      return static_cast<Integer>(std::clamp<std::int64_t>(v, std::numeric_limits<Integer>::min(),
                                                           std::numeric_limits<Integer>::max()));
    } else {
      return up ? value + Increment : value - Increment;
    }
  }
  // to - from, saturated at the ends of T's range (its sign is what counts).
  static T Delta(T to, T from) {
    if constexpr (std::is_same_v<T, Integer>) {
      return static_cast<Integer>(std::clamp<std::int64_t>(std::int64_t{to} - from, std::numeric_limits<Integer>::min(),
                                                           std::numeric_limits<Integer>::max()));
    } else {
      return to - from;
    }
  }
  // The direction the changing events are told: none for a move further
  // out of MinValue..MaxValue (no upper limit while MaxValue is 0), else
  // the sign of delta.
  TUpDownDirection Direction(T newValue, T delta) const {
    const bool belowMin = newValue < MinValue && delta < T{};
    const bool aboveMax = MaxValue != T{} && newValue > MaxValue && delta > T{};
    if (belowMin || aboveMax) return updNone;
    if (delta < T{}) return updDown;
    return delta > T{} ? updUp : updNone;
  }
  // Whether a typed character is kept: Backspace and digits; "-" when
  // MinValue is negative; for decimals one ".".
  bool KeepsChar(WideChar key, const UnicodeString& text) const {
    if (key == u'\b' || (key >= u'0' && key <= u'9')) return true;
    if (key == u'-') return MinValue < T{};
    if constexpr (std::is_same_v<T, double>) {
      if (key == u'.') return text.find(u'.') == UnicodeString::npos;
    }
    return false;
  }

private:
  static const TFormatSettings& DotSettings() {
    static const TFormatSettings settings = [] {
      TFormatSettings s;
      s.DecimalSeparator = u'.';
      return s;
    }();
    return settings;
  }
};
