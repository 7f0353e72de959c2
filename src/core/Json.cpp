/*
 * Turns JSON text into a tree of TJsonValue and back. Text enters through ParseJson: UTF-16 is
 * first converted to UTF-8, then a recursive-descent reader walks the bytes with one shared
 * position and builds the values bottom up through Set and Append. The first failure records its
 * reason and returns false through each level, and the caller's value is assigned only after the
 * whole text has been accepted. ToJson goes the other way, a recursive writer appending to one
 * string. Lookups that find nothing hand out one shared null value.
 */
#include "core/Json.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

namespace {

// One constant null, built on first use, gives At and operator[] something to refer to on a miss.
// Lookups can therefore be chained: v["a"]["b"] is null when "a" is absent.
const TJsonValue& NullValue() {
  static const TJsonValue null;
  return null;
}

// ---- UTF-8 ----------------------------------------------------------------------------------
void AppendUtf8(std::string& out, char32_t cp) {
  // Does not check cp; callers pass code points up to U+10FFFF that are no surrogates.
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // U+20AC becomes E2 82 AC: the top 4 bits (2), then two groups of 6 bits (02 and 2C), each
    // with its marker bits.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void AppendUtf16(UnicodeString& out, char32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    // The 20 bits left after the subtraction are split in two halves. U+1F600 leaves 0xF600,
    // giving 0xD800 + 0x3D = D83D and 0xDC00 + 0x200 = DE00.
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  }
}

// UTF-16 to UTF-8; false on a lone surrogate.
bool Utf16ToUtf8(const UnicodeString& text, std::string& out) {
  out.clear();
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      // The length test comes first, so a high half at the very end of the text is refused without
      // looking past it.
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      // The low half is already part of c; without this step the next round would refuse it as
      // lone.
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
    AppendUtf8(out, c);
  }
  return true;
}

// ---- Reader ---------------------------------------------------------------------------------
class TReader {
public:
  TReader(const std::string& text, int maxDepth) : s_(text), maxDepth_(maxDepth) {}

  // Value stops right after what it read, so the end test here is what refuses "1 2", with the
  // error at byte 2.
  bool Document(TJsonValue& value) {
    SkipSpace();
    if (!Value(value, 0)) return false;
    SkipSpace();
    if (pos_ != s_.size()) return Fail("text after the value");
    return true;
  }
  const std::string& Error() const { return error_; }

private:
  bool Fail(const char* what) {
    // The offset is the reader's current position, so callers must fail before moving on, or step
    // back first.
    if (error_.empty()) error_ = std::string(what) + " at byte " + std::to_string(pos_);
    return false;
  }
  static bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
  bool AtEnd() const { return pos_ >= s_.size(); }
  // Needs AtEnd to be false. The unsigned result keeps bytes from 0x80 up positive, which the
  // range tests in String and Utf8Char rely on.
  unsigned char Peek() const { return static_cast<unsigned char>(s_[pos_]); }
  void SkipSpace() {
    while (!AtEnd()) {
      const char c = s_[pos_];
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
      ++pos_;
    }
  }
  bool Literal(const char* word) {
    const std::string w(word);
    // compare stops at the end of the text, so a cut-off "tru" is merely unequal. In "truex" the
    // word matches and the caller then refuses the "x".
    if (s_.compare(pos_, w.size(), w) != 0) return Fail("unknown literal");
    pos_ += w.size();
    return true;
  }

  bool Value(TJsonValue& value, int depth) {
    if (AtEnd()) return Fail("unexpected end");
    switch (Peek()) {
      // Only containers add to the depth. The outermost one has depth 1, so with a limit of 64 the
      // 65th nested bracket is refused before any of its content is read.
      case '{': return Object(value, depth + 1);
      case '[': return Array(value, depth + 1);
      case '"': {
        UnicodeString text;
        if (!String(text)) return false;
        value = TJsonValue(text);
        return true;
      }
      case 't':
        if (!Literal("true")) return false;
        value = TJsonValue(true);
        return true;
      case 'f':
        if (!Literal("false")) return false;
        value = TJsonValue(false);
        return true;
      case 'n':
        if (!Literal("null")) return false;
        value = TJsonValue();
        return true;
      default:
        // Anything that starts no other kind ends up here, so a stray letter or bracket is
        // reported by Number as "value expected".
        return Number(value);
    }
  }

  bool Object(TJsonValue& value, int depth) {
    if (depth > maxDepth_) return Fail("nesting too deep");
    ++pos_;  // '{'
    value = TJsonValue::Object();
    SkipSpace();
    if (!AtEnd() && Peek() == '}') {
      ++pos_;
      return true;
    }
    for (;;) {
      SkipSpace();
      // Also reached after a comma, which is how {"a":1,} is refused: a name must follow, not the
      // closing brace.
      if (AtEnd() || Peek() != '"') return Fail("member name expected");
      UnicodeString name;
      if (!String(name)) return false;
      SkipSpace();
      if (AtEnd() || Peek() != ':') return Fail("':' expected");
      ++pos_;
      SkipSpace();
      TJsonValue member;
      if (!Value(member, depth)) return false;
      value.Set(name, std::move(member));
      SkipSpace();
      if (AtEnd()) return Fail("unexpected end");
      if (Peek() == ',') {
        ++pos_;
        continue;
      }
      if (Peek() == '}') {
        ++pos_;
        return true;
      }
      return Fail("',' or '}' expected");
    }
  }

  bool Array(TJsonValue& value, int depth) {
    if (depth > maxDepth_) return Fail("nesting too deep");
    ++pos_;  // '['
    value = TJsonValue::Array();
    SkipSpace();
    if (!AtEnd() && Peek() == ']') {
      ++pos_;
      return true;
    }
    for (;;) {
      SkipSpace();
      TJsonValue item;
      // After a comma an item is required. For [1,] the "]" reaches Number, which refuses it.
      if (!Value(item, depth)) return false;
      value.Append(std::move(item));
      SkipSpace();
      if (AtEnd()) return Fail("unexpected end");
      if (Peek() == ',') {
        ++pos_;
        continue;
      }
      if (Peek() == ']') {
        ++pos_;
        return true;
      }
      return Fail("',' or ']' expected");
    }
  }

  bool Number(TJsonValue& value) {
    const size_t start = pos_;
    if (!AtEnd() && Peek() == '-') ++pos_;
    if (AtEnd() || !IsDigit(Peek())) return Fail("value expected");
    if (Peek() == '0') {
      ++pos_;
      // A zero may be followed only by a fraction, an exponent or the end of the number: "0.5"
      // passes, "01" does not.
      if (!AtEnd() && IsDigit(Peek())) return Fail("leading zero");
    } else {
      while (!AtEnd() && IsDigit(Peek())) ++pos_;
    }
    if (!AtEnd() && Peek() == '.') {
      ++pos_;
      if (AtEnd() || !IsDigit(Peek())) return Fail("digit expected");
      while (!AtEnd() && IsDigit(Peek())) ++pos_;
    }
    if (!AtEnd() && (Peek() == 'e' || Peek() == 'E')) {
      ++pos_;
      if (!AtEnd() && (Peek() == '+' || Peek() == '-')) ++pos_;
      if (AtEnd() || !IsDigit(Peek())) return Fail("digit expected");
      while (!AtEnd() && IsDigit(Peek())) ++pos_;
    }
    double d = 0;
    // The scan above enforces the JSON grammar first, because from_chars by itself would also take
    // forms such as "1." or "inf". It ignores the locale, and reports a number too large for a
    // double, such as 1e999, as an error.
    const auto result = std::from_chars(s_.data() + start, s_.data() + pos_, d);
    if (result.ec != std::errc() || result.ptr != s_.data() + pos_) return Fail("number out of range");
    value = TJsonValue(d);
    if (!std::isfinite(value.AsNumber())) return Fail("number out of range");
    return true;
  }

  // Four hexadecimal digits after "\u".
  bool Hex4(char32_t& unit) {
    // Checked once for all four digits, so the loop can read without testing for the end.
    if (pos_ + 4 > s_.size()) return Fail("bad \\u escape");
    unit = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = s_[pos_++];
      // Each digit moves the earlier ones up by 4 bits: "00e9" ends as 0xE9.
      unit <<= 4;
      if (c >= '0' && c <= '9') unit |= c - '0';
      else if (c >= 'a' && c <= 'f') unit |= c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') unit |= c - 'A' + 10;
      else return Fail("bad \\u escape");
    }
    return true;
  }

  // One UTF-8 sequence; refuses overlong forms, surrogates, > U+10FFFF.
  bool Utf8Char(char32_t& cp) {
    const unsigned char b0 = Peek();
    int len;
    char32_t min;
    if (b0 < 0x80) {
      cp = b0;
      ++pos_;
      return true;
    } else if ((b0 & 0xE0) == 0xC0) {
      // The lead byte gives the length and the first payload bits; min is the smallest code point
      // that needs that length, used below to refuse overlong forms.
      len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
      len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
      len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
      // Continuation bytes without a lead (80 to BF) and bytes from F8 up come here.
      return Fail("malformed UTF-8");
    }
    if (pos_ + len > s_.size()) return Fail("malformed UTF-8");
    for (int i = 1; i < len; ++i) {
      const unsigned char b = static_cast<unsigned char>(s_[pos_ + i]);
      if ((b & 0xC0) != 0x80) return Fail("malformed UTF-8");
      // For E2 82 AC, cp goes from 2 to 0x82 to 0x20AC.
      cp = (cp << 6) | (b & 0x3F);
    }
    // C0 80 decodes to 0, below its min of 0x80, and ED A0 80 decodes to the surrogate D800; both
    // are refused.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return Fail("malformed UTF-8");
    // Moved only once the sequence is accepted, so an error names the offset of its lead byte.
    pos_ += len;
    return true;
  }

  // Called with the position on the opening quote, and leaves it after the closing one. Text is
  // appended to out, so callers pass an empty string.
  bool String(UnicodeString& out) {
    ++pos_;  // '"'
    for (;;) {
      if (AtEnd()) return Fail("unterminated string");
      const unsigned char c = Peek();
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (c < 0x20) return Fail("control character in string");
      if (c != '\\') {
        char32_t cp = 0;
        if (!Utf8Char(cp)) return false;
        AppendUtf16(out, cp);
        continue;
      }
      ++pos_;
      if (AtEnd()) return Fail("unterminated string");
      const char e = s_[pos_++];
      switch (e) {
        case '"': out += u'"'; break;
        case '\\': out += u'\\'; break;
        case '/': out += u'/'; break;
        case 'b': out += u'\b'; break;
        case 'f': out += u'\f'; break;
        case 'n': out += u'\n'; break;
        case 'r': out += u'\r'; break;
        case 't': out += u'\t'; break;
        case 'u': {
          char32_t unit = 0;
          if (!Hex4(unit)) return false;
          // A low half is valid only directly after a high one, and that case consumes it below;
          // one met here has no partner.
          if (unit >= 0xDC00 && unit <= 0xDFFF) return Fail("lone surrogate");
          if (unit >= 0xD800 && unit <= 0xDBFF) {
            char32_t low = 0;
            if (pos_ + 2 > s_.size() || s_[pos_] != '\\' || s_[pos_ + 1] != 'u') return Fail("lone surrogate");
            pos_ += 2;
            if (!Hex4(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return Fail("lone surrogate");
            out += static_cast<char16_t>(unit);
            out += static_cast<char16_t>(low);
          } else {
            out += static_cast<char16_t>(unit);
          }
          break;
        }
        default:
          // Steps back onto the unknown character, so the error offset points at it and not past
          // it.
          --pos_;
          return Fail("bad escape");
      }
    }
  }

  // Held by reference: the text must outlive the reader.
  const std::string& s_;
  int maxDepth_;
  // Never passes the end of the text, because each advance follows a check of what is left.
  size_t pos_ = 0;
  std::string error_;
};

// ---- Writer ---------------------------------------------------------------------------------
void WriteString(std::string& out, const UnicodeString& text) {
  static const char kHex[] = "0123456789abcdef";
  out += '"';
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    switch (c) {
      // Here continue goes on with the next character of the text, skipping the plain output at
      // the bottom of the loop.
      case u'"': out += "\\\""; continue;
      case u'\\': out += "\\\\"; continue;
      case u'\b': out += "\\b"; continue;
      case u'\f': out += "\\f"; continue;
      case u'\n': out += "\\n"; continue;
      case u'\r': out += "\\r"; continue;
      case u'\t': out += "\\t"; continue;
      default: break;
    }
    if (c < 0x20) {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 15];
      continue;
    }
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // Joins a pair into one code point, since UTF-8 must not encode the halves separately: D83D
      // DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      // A lone surrogate has no UTF-8 form: the replacement character.
      c = 0xFFFD;
    }
    AppendUtf8(out, c);
  }
  out += '"';
}

void WriteNumber(std::string& out, double d) {
  // JSON has no form for infinity or NaN, so such a number reads back as null and not as a number.
  if (!std::isfinite(d)) {
    out += "null";
    return;
  }
  // Up to 2^53 whole values are written as plain digits, 5.0 as "5". The bound also keeps the cast
  // within long long.
  if (d == std::floor(d) && std::fabs(d) <= 9007199254740992.0) {
    out += std::to_string(static_cast<long long>(d));
    return;
  }
  // The shortest text that reads back as the same double, "." whatever the locale.
  char buffer[64];
  // The shortest form of a double takes at most 24 characters, so the buffer suffices. to_chars
  // writes no terminator, hence the string built up to result.ptr.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, d);
  const std::string text(buffer, result.ptr);
  out += text;
}

void Write(std::string& out, const TJsonValue& value) {
  switch (value.Kind()) {
    case TJsonKind::Null: out += "null"; break;
    case TJsonKind::Bool: out += value.AsBool() ? "true" : "false"; break;
    case TJsonKind::Number: WriteNumber(out, value.AsNumber()); break;
    case TJsonKind::String: WriteString(out, value.AsString()); break;
    case TJsonKind::Array: {
      out += '[';
      for (size_t i = 0; i < value.Count(); ++i) {
        if (i) out += ',';
        Write(out, value.At(i));
      }
      out += ']';
      break;
    }
    case TJsonKind::Object: {
      out += '{';
      bool first = true;
      // Members are written in stored order, so reading and writing again keeps the order.
      for (const auto& [name, member] : value.Members()) {
        if (!first) out += ',';
        first = false;
        WriteString(out, name);
        out += ':';
        Write(out, member);
      }
      out += '}';
      break;
    }
  }
}

}  // namespace

// ---- TJsonValue -------------------------------------------------------------------------------
TJsonValue TJsonValue::Array() {
  TJsonValue v;
  v.kind_ = TJsonKind::Array;
  return v;
}

TJsonValue TJsonValue::Object() {
  TJsonValue v;
  v.kind_ = TJsonKind::Object;
  return v;
}

Int64 TJsonValue::AsInt(Int64 def) const {
  // NaN is unequal to itself and falls out here; infinity passes this test and is stopped by the
  // range check below.
  if (kind_ != TJsonKind::Number || number_ != std::floor(number_)) return def;
  // Both bounds are 2^63 in size. The lower is allowed because -2^63 fits Int64; the upper is not,
  // as the largest Int64 is 2^63 - 1. The check must precede the cast, which is undefined outside
  // the range.
  if (number_ < -9.2233720368547758e18 || number_ >= 9.2233720368547758e18) return def;
  return static_cast<Int64>(number_);
}

// The reference into the array holds only until the array is changed.
const TJsonValue& TJsonValue::At(size_t index) const {
  if (kind_ != TJsonKind::Array || index >= items_.size()) return NullValue();
  return items_[index];
}

void TJsonValue::Append(TJsonValue value) {
  // Any earlier content of another kind is dropped. The argument is a separate object, so it
  // survives this even if it was copied from *this.
  if (kind_ != TJsonKind::Array) *this = Array();
  items_.push_back(std::move(value));
}

// Linear search with exact, case-sensitive names. The pointer holds only until the members change.
const TJsonValue* TJsonValue::Find(const UnicodeString& name) const {
  if (kind_ != TJsonKind::Object) return nullptr;
  for (const auto& member : members_)
    if (member.first == name) return &member.second;
  return nullptr;
}

const TJsonValue& TJsonValue::operator[](const UnicodeString& name) const {
  const TJsonValue* found = Find(name);
  return found ? *found : NullValue();
}

// Replacing in place keeps names unique, which Find and Remove rely on when they stop at the first
// match. The result is the object itself, not the member just set.
TJsonValue& TJsonValue::Set(const UnicodeString& name, TJsonValue value) {
  if (kind_ != TJsonKind::Object) *this = Object();
  for (auto& member : members_) {
    if (member.first == name) {
      member.second = std::move(value);
      return *this;
    }
  }
  members_.emplace_back(name, std::move(value));
  return *this;
}

bool TJsonValue::Remove(const UnicodeString& name) {
  // Other kinds have no members, so for them the loop does not run and the result is false.
  for (auto it = members_.begin(); it != members_.end(); ++it) {
    if (it->first == name) {
      members_.erase(it);
      return true;
    }
  }
  return false;
}

std::string TJsonValue::ToJson() const {
  std::string out;
  Write(out, *this);
  return out;
}

UnicodeString TJsonValue::ToText() const { return UTF8ToString(ToJson()); }

bool TJsonValue::operator==(const TJsonValue& other) const {
  if (kind_ != other.kind_) return false;
  switch (kind_) {
    case TJsonKind::Null: return true;
    case TJsonKind::Bool: return bool_ == other.bool_;
    case TJsonKind::Number: return number_ == other.number_;
    case TJsonKind::String: return string_ == other.string_;
    case TJsonKind::Array: return items_ == other.items_;
    // Compares the members as a sequence, so order counts: {"a":1,"b":2} differs from
    // {"b":2,"a":1}.
    case TJsonKind::Object: return members_ == other.members_;
  }
  return false;
}

// ---- Reading ------------------------------------------------------------------------------------
bool ParseJson(const std::string& utf8, TJsonValue& value, std::string* error, int maxDepth) {
  TReader reader(utf8, maxDepth);
  // Filled separately, since a failed read can leave a half-built tree here.
  TJsonValue result;
  if (!reader.Document(result)) {
    if (error) *error = reader.Error();
    return false;
  }
  value = std::move(result);
  return true;
}

bool ParseJson(const UnicodeString& text, TJsonValue& value, std::string* error, int maxDepth) {
  std::string utf8;
  if (!Utf16ToUtf8(text, utf8)) {
    if (error) *error = "lone surrogate in the text";
    return false;
  }
  // Byte offsets in the error then count the converted UTF-8, not UTF-16 units: an "é" before the
  // fault counts as two.
  return ParseJson(utf8, value, error, maxDepth);
}

TJsonValue ParseJsonOrRaise(const UnicodeString& text) {
  TJsonValue value;
  std::string error;
  if (!ParseJson(text, value, &error)) throw EJsonError(u"Invalid JSON: " + UTF8ToString(error));
  return value;
}
