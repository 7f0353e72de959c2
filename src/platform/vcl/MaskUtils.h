#pragma once
// Edit masks: the pattern a masked edit holds its text to, and the rules for
// typing, deleting and pasting through it (docs/formats/edit-mask.md).
//
// A mask has up to three fields separated by ";": the pattern, whether the
// text keeps the literals ("0": no, anything else: yes, the default) and
// the blank character shown in empty input positions (default "_"). In the
// pattern, 0 9 # L l A a C c are input positions (required or optional
// digit, digit or sign, letter, letter or digit, any character), ">" and
// "<" make the following input upper- or lower-case ("<>" ends that), "\"
// takes the next character as a literal, and every other character is a
// literal.
//
// The edit text is what the edit window shows: one character per position,
// the blank character where nothing was entered. Text is what the program
// reads and writes: the entered characters with empty positions as spaces,
// with the literals when the mask keeps them.
//
// Values only: no state beyond the parsed mask; any thread.
#include <vector>

#include "platform/rtl/System.h"

class TEditMask {
public:
  enum class TSlot : Byte {
    Literal,
    Digit,        // 0
    OptDigit,     // 9
    DigitOrSign,  // #
    Letter,       // L
    OptLetter,    // l
    AlphaNum,     // A
    OptAlphaNum,  // a
    Char,         // C
    OptChar       // c
  };
  enum class TCase : Byte { None, Upper, Lower };
  struct TPosition {
    TSlot slot = TSlot::Literal;
    TCase charCase = TCase::None;
    WideChar literal = 0;  // the character shown at a literal position
  };
  // The edit text with its selection while a key is applied.
  struct TEditState {
    UnicodeString text;
    int selStart = 0;
    int selLength = 0;
  };

  TEditMask() = default;
  explicit TEditMask(const UnicodeString& editMask);

  bool Empty() const { return positions_.empty(); }
  int Length() const { return static_cast<int>(positions_.size()); }
  bool SaveLiterals() const { return saveLiterals_; }
  WideChar Blank() const { return blank_; }
  const TPosition& Position(int index) const { return positions_[index]; }
  bool IsInput(int index) const;

  // The edit text with nothing entered.
  UnicodeString EmptyText() const;
  // Text -> edit text. With saved literals the value is laid over the
  // positions one for one; without, its characters fill the input positions
  // in order. A character an input position does not take, and a space,
  // leaves it empty.
  UnicodeString Format(const UnicodeString& value) const;
  // Edit text -> Text.
  UnicodeString Unformat(const UnicodeString& editText) const;
  // The first required input position that is empty or holds a character it
  // does not take; -1 when the edit text is valid.
  int FirstInvalid(const UnicodeString& editText) const;

  // The input position at or after index (Length() when none) and the one
  // before index (-1 when none).
  int NextInput(int index) const;
  int PreviousInput(int index) const;
  // ch as the input position takes it (case applied); 0 when it does not.
  WideChar Accept(int index, WideChar ch) const;

  // Editing. Each returns whether the state changed; a rejected character
  // leaves it as it was. A selection is emptied first (its input positions
  // blank, literals kept) by typing, deleting and pasting.
  // Types ch at the selection: into the next input position that takes it,
  // or, when ch is the next literal, past that literal.
  bool TypeChar(TEditState& state, WideChar ch) const;
  // Backspace: the selection, else the input position before the caret.
  bool DeleteBack(TEditState& state) const;
  // Delete: the selection, else the input position at the caret.
  bool DeleteForward(TEditState& state) const;
  // Each character typed in turn; characters no position takes are dropped.
  bool Paste(TEditState& state, const UnicodeString& text) const;

private:
  bool ClearSelection(TEditState& state) const;
  std::vector<TPosition> positions_;
  bool saveLiterals_ = true;
  WideChar blank_ = u'_';
};

// Text formatted through the mask into the edit text, as a masked edit
// would show it.
UnicodeString FormatMaskText(const UnicodeString& editMask, const UnicodeString& value);
