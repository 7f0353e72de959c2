// Edit masks: parsing, formatting, validation and editing through the mask.
#include "platform/vcl/MaskUtils.h"

#include <glib.h>

#include <algorithm>

namespace {

using TSlot = TEditMask::TSlot;
using TCase = TEditMask::TCase;

// Half of a surrogate pair is no character by itself, so the tests below refuse it and ApplyCase
// leaves it unchanged.
bool IsSurrogate(WideChar ch) { return ch >= 0xD800 && ch <= 0xDFFF; }
bool IsDigitChar(WideChar ch) { return ch >= u'0' && ch <= u'9'; }
bool IsLetterChar(WideChar ch) { return !IsSurrogate(ch) && g_unichar_isalpha(ch); }

bool Required(TSlot slot) {
  return slot == TSlot::Digit || slot == TSlot::Letter || slot == TSlot::AlphaNum || slot == TSlot::Char;
}

// Says whether a slot accepts a typed character, before any case change. A literal takes nothing,
// so typing can't overwrite it.
bool Takes(TSlot slot, WideChar ch) {
  switch (slot) {
    case TSlot::Literal: return false;
    case TSlot::Digit:
    case TSlot::OptDigit: return IsDigitChar(ch);
    case TSlot::DigitOrSign: return IsDigitChar(ch) || ch == u'+' || ch == u'-';
    case TSlot::Letter:
    case TSlot::OptLetter: return IsLetterChar(ch);
    case TSlot::AlphaNum:
    case TSlot::OptAlphaNum: return IsDigitChar(ch) || IsLetterChar(ch);
    case TSlot::Char:
    // Control characters, those below the space, are refused even by the any-character slots.
    case TSlot::OptChar: return ch >= u' ' && !IsSurrogate(ch);
  }
  return false;
}

WideChar ApplyCase(TCase charCase, WideChar ch) {
  if (IsSurrogate(ch)) return ch;
  gunichar c = ch;
  if (charCase == TCase::Upper) c = g_unichar_toupper(c);
  if (charCase == TCase::Lower) c = g_unichar_tolower(c);
  // Case mapping works on 32-bit code points. A result that doesn't fit one 16-bit unit is dropped
  // and the character stays as typed.
  return c <= 0xFFFF ? static_cast<WideChar>(c) : ch;
}

TSlot SlotOf(WideChar ch) {
  switch (ch) {
    case u'0': return TSlot::Digit;
    case u'9': return TSlot::OptDigit;
    case u'#': return TSlot::DigitOrSign;
    case u'L': return TSlot::Letter;
    case u'l': return TSlot::OptLetter;
    case u'A': return TSlot::AlphaNum;
    case u'a': return TSlot::OptAlphaNum;
    case u'C': return TSlot::Char;
    case u'c': return TSlot::OptChar;
    default: return TSlot::Literal;
  }
}

}  // namespace

TEditMask::TEditMask(const UnicodeString& editMask) {
  // The fields: split at every ";" that no "\" escapes.
  std::vector<UnicodeString> fields(1);
  // The backslash stays in the field, because the pattern loop below has to see the escape again.
  // Thus "0\;0;0;*" splits into "0\;0", "0" and "*".
  for (size_t i = 0; i < editMask.size(); ++i) {
    const WideChar ch = editMask[i];
    if (ch == u'\\' && i + 1 < editMask.size()) {
      fields.back() += ch;
      fields.back() += editMask[++i];
    } else if (ch == u';') {
      fields.emplace_back();
    } else {
      fields.back() += ch;
    }
  }
  // An empty field keeps the member's default, so "00;;*" still saves the literals.
  if (fields.size() > 1 && !fields[1].empty()) saveLiterals_ = fields[1][0] != u'0';
  if (fields.size() > 2 && !fields[2].empty()) blank_ = fields[2][0];

  const UnicodeString& pattern = fields[0];
  TCase charCase = TCase::None;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const WideChar ch = pattern[i];
    // "<>" has to be tested before the single "<", which would otherwise switch to lower case.
    if (ch == u'<' && i + 1 < pattern.size() && pattern[i + 1] == u'>') {
      charCase = TCase::None;
      ++i;
      continue;
    }
    if (ch == u'>' || ch == u'<') {
      // The case marks add no position; they set the mode that later positions are created with.
      charCase = ch == u'>' ? TCase::Upper : TCase::Lower;
      continue;
    }
    TPosition position;
    position.charCase = charCase;
    // A backslash at the very end has nothing to escape and falls through to become a literal
    // itself.
    if (ch == u'\\' && i + 1 < pattern.size()) {
      position.literal = pattern[++i];
    } else {
      position.slot = SlotOf(ch);
      position.literal = position.slot == TSlot::Literal ? ch : 0;
    }
    positions_.push_back(position);
  }
}

bool TEditMask::IsInput(int index) const {
  return index >= 0 && index < Length() && positions_[index].slot != TSlot::Literal;
}

UnicodeString TEditMask::EmptyText() const {
  UnicodeString text;
  text.reserve(positions_.size());
  for (const TPosition& p : positions_) text += p.slot == TSlot::Literal ? p.literal : blank_;
  return text;
}

// Zero means refused. An index out of range is refused too, so TypeChar can pass on Length() from
// NextInput unchecked.
WideChar TEditMask::Accept(int index, WideChar ch) const {
  if (!IsInput(index) || !Takes(positions_[index].slot, ch)) return 0;
  return ApplyCase(positions_[index].charCase, ch);
}

// With the pattern "00/00", the value "12/34" (literals saved) and the value "1234" (not saved)
// both give "12/34".
UnicodeString TEditMask::Format(const UnicodeString& value) const {
  UnicodeString text = EmptyText();
  size_t next = 0;  // the value's next character
  for (int i = 0; i < Length() && next < value.size(); ++i) {
    if (!IsInput(i)) {
      if (saveLiterals_) ++next;  // the value holds the literal here
      continue;
    }
    // The value's character is used up even when it is refused, so the rest stay aligned: "1x34"
    // without saved literals gives "1_/34".
    const WideChar ch = value[next++];
    if (ch == u' ' || ch == blank_) continue;
    if (const WideChar accepted = Accept(i, ch)) text[i] = accepted;
  }
  return text;
}

// The inverse of Format: "1_/34" becomes "1 /34" with saved literals and "1 34" without. Positions
// past the end of a short text count as blank.
UnicodeString TEditMask::Unformat(const UnicodeString& editText) const {
  UnicodeString value;
  for (int i = 0; i < Length(); ++i) {
    const WideChar ch = i < static_cast<int>(editText.size()) ? editText[i] : blank_;
    if (!IsInput(i)) {
      if (saveLiterals_) value += positions_[i].literal;
      continue;
    }
    value += ch == blank_ ? u' ' : ch;
  }
  return value;
}

int TEditMask::FirstInvalid(const UnicodeString& editText) const {
  for (int i = 0; i < Length(); ++i) {
    if (!IsInput(i)) continue;
    const WideChar ch = i < static_cast<int>(editText.size()) ? editText[i] : blank_;
    // A space counts as empty whatever the blank character is. An optional position may be empty,
    // but a character it doesn't take makes it invalid as well.
    const bool empty = ch == blank_ || ch == u' ';
    if (empty ? Required(positions_[i].slot) : !Takes(positions_[i].slot, ch)) return i;
  }
  return -1;
}

int TEditMask::NextInput(int index) const {
  for (int i = std::max(index, 0); i < Length(); ++i)
    if (IsInput(i)) return i;
  return Length();
}

int TEditMask::PreviousInput(int index) const {
  // An index past the end is cut to Length(), so the search starts at the last position at most.
  for (int i = std::min(index, Length()) - 1; i >= 0; --i)
    if (IsInput(i)) return i;
  return -1;
}

bool TEditMask::ClearSelection(TEditState& state) const {
  // Text of the wrong length is laid out anew even without a selection, because the callers index
  // it by mask position.
  if (state.text.size() != positions_.size()) state.text = Format(Unformat(state.text));
  if (state.selLength <= 0) return false;
  const int end = std::min(state.selStart + state.selLength, Length());
  for (int i = std::max(state.selStart, 0); i < end; ++i)
    if (IsInput(i)) state.text[i] = blank_;
  state.selLength = 0;
  return true;
}

bool TEditMask::TypeChar(TEditState& state, WideChar ch) const {
  // The work is done on a copy, so that a refused character leaves the selection and its text in
  // place.
  TEditState edited = state;
  ClearSelection(edited);
  const int p = std::clamp(edited.selStart, 0, Length());
  const int input = NextInput(p);
  if (const WideChar accepted = Accept(input, ch)) {
    edited.text[input] = accepted;
    // The caret skips literals: in "00/00", a digit typed at position 1 moves it to 3.
    edited.selStart = NextInput(input + 1);
    state = edited;
    return true;
  }
  // A typed literal moves past the next literal of the mask.
  int literal = p;
  while (literal < Length() && IsInput(literal)) ++literal;
  // Typing "/" at position 1 of "00/00" finds the literal at 2 and moves the caret to 3; position
  // 1 keeps what it held.
  if (literal < Length() && positions_[literal].literal == ch) {
    edited.selStart = NextInput(literal + 1);
    state = edited;
    return true;
  }
  return false;
}

bool TEditMask::DeleteBack(TEditState& state) const {
  if (ClearSelection(state)) return true;
  // Literals are stepped over: from position 3 of "00/00", Backspace empties position 1 and puts
  // the caret there.
  const int input = PreviousInput(state.selStart);
  if (input < 0) return false;
  state.text[input] = blank_;
  state.selStart = input;
  return true;
}

bool TEditMask::DeleteForward(TEditState& state) const {
  if (ClearSelection(state)) return true;
  const int input = NextInput(state.selStart);
  if (input >= Length()) return false;
  state.text[input] = blank_;
  // The caret lands on the emptied position, which may lie beyond a literal, and doesn't move past
  // it.
  state.selStart = input;
  return true;
}

bool TEditMask::Paste(TEditState& state, const UnicodeString& text) const {
  bool changed = ClearSelection(state);
  for (const WideChar ch : text) {
    if (state.selStart >= Length()) break;
    // TypeChar has to stand first: after "changed ||" it would no longer run once one character
    // had been taken.
    changed = TypeChar(state, ch) || changed;
  }
  return changed;
}

UnicodeString FormatMaskText(const UnicodeString& editMask, const UnicodeString& value) {
  return TEditMask(editMask).Format(value);
}
