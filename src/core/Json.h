#pragma once
// JSON values (RFC 8259) with a strict reader and a writer.
//
// The reader takes UTF-8 text and refuses, rather than repairs: malformed
// UTF-8 (overlong forms, surrogates, code points past U+10FFFF, stray
// continuation bytes), escapes that leave a lone surrogate, control
// characters inside strings, trailing commas, leading zeros, anything after
// the value, and nesting deeper than the depth limit (arrays and objects
// together), so text from the network cannot run the reader out of stack.
// A duplicate member name keeps the last value, in the first one's place.
//
// Strings are UTF-16 (UnicodeString) inside; the writer emits UTF-8 with the
// escapes JSON needs ("\"", "\\", control characters) and nothing else
// escaped. Numbers are doubles; integers up to 2^53 round-trip exactly and
// are written without a fraction.
//
// Values are plain data: copy freely, any thread, no shared state.
#include <string>
#include <utility>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/System.h"

enum class TJsonKind { Null, Bool, Number, String, Array, Object };

class TJsonValue {
public:
  using TMember = std::pair<UnicodeString, TJsonValue>;

  TJsonValue() = default;  // null
  TJsonValue(bool value) : kind_(TJsonKind::Bool), bool_(value) {}
  TJsonValue(double value) : kind_(TJsonKind::Number), number_(value) {}
  TJsonValue(int value) : kind_(TJsonKind::Number), number_(value) {}
  TJsonValue(Int64 value) : kind_(TJsonKind::Number), number_(static_cast<double>(value)) {}
  TJsonValue(const UnicodeString& value) : kind_(TJsonKind::String), string_(value) {}
  TJsonValue(const char16_t* value) : kind_(TJsonKind::String), string_(value) {}
  static TJsonValue Array();
  static TJsonValue Object();

  TJsonKind Kind() const { return kind_; }
  bool IsNull() const { return kind_ == TJsonKind::Null; }
  bool IsString() const { return kind_ == TJsonKind::String; }
  bool IsNumber() const { return kind_ == TJsonKind::Number; }
  bool IsObject() const { return kind_ == TJsonKind::Object; }
  bool IsArray() const { return kind_ == TJsonKind::Array; }

  // The value as the kind asked for; the default for another kind.
  bool AsBool(bool def = false) const { return kind_ == TJsonKind::Bool ? bool_ : def; }
  double AsNumber(double def = 0) const { return kind_ == TJsonKind::Number ? number_ : def; }
  // A number that is a whole value within Int64; def otherwise.
  Int64 AsInt(Int64 def = 0) const;
  UnicodeString AsString(const UnicodeString& def = UnicodeString()) const {
    return kind_ == TJsonKind::String ? string_ : def;
  }

  // Arrays.
  size_t Count() const { return kind_ == TJsonKind::Array ? items_.size() : members_.size(); }
  const TJsonValue& At(size_t index) const;  // null past the end
  void Append(TJsonValue value);             // makes the value an array first when it is none

  // Objects, members in the order they were set or read.
  const std::vector<TMember>& Members() const { return members_; }
  bool Has(const UnicodeString& name) const { return Find(name) != nullptr; }
  const TJsonValue* Find(const UnicodeString& name) const;
  // The member, or a null value when there is none (or this is no object).
  const TJsonValue& operator[](const UnicodeString& name) const;
  // Sets a member (replacing one of the same name in place); makes the value
  // an object first when it is none. Returns *this for chaining.
  TJsonValue& Set(const UnicodeString& name, TJsonValue value);
  bool Remove(const UnicodeString& name);

  // Compact UTF-8 text.
  std::string ToJson() const;
  UnicodeString ToText() const;  // the same as UTF-16

  bool operator==(const TJsonValue& other) const;

private:
  TJsonKind kind_ = TJsonKind::Null;
  bool bool_ = false;
  double number_ = 0;
  UnicodeString string_;
  std::vector<TJsonValue> items_;
  std::vector<TMember> members_;
};

// Nesting deeper than this is refused by the reader.
inline constexpr int JsonMaxDepth = 64;

// Reads one JSON value from UTF-8 text (a leading byte-order mark is
// refused, as RFC 8259 allows). False, value untouched, and a short English
// reason with the byte offset in error when the text is not JSON.
bool ParseJson(const std::string& utf8, TJsonValue& value, std::string* error = nullptr,
               int maxDepth = JsonMaxDepth);
// The same for UTF-16 text (converted to UTF-8 first; a lone surrogate in
// it is an error).
bool ParseJson(const UnicodeString& text, TJsonValue& value, std::string* error = nullptr,
               int maxDepth = JsonMaxDepth);

// Raised by ParseJsonOrRaise; its message names the reason.
class EJsonError : public Exception {
public:
  using Exception::Exception;
};
TJsonValue ParseJsonOrRaise(const UnicodeString& text);
