#pragma once
// The seconds boxes of the editor dialogs: numbers are typed and shown with
// "." as the decimal mark whatever the locale, and handed out in 100-ns
// units rounded to the nearest unit. While typing a box keeps to its own
// upper rule (each dialog states when a value is too large) and to two
// digits after the ".".
//
// Pure functions apart from ApplyTypedNumberRule, which writes to its box;
// main thread only for that one.
#include <functional>

#include "companions/include/NvBase_TLB.h"
#include "platform/rtl/System.h"

class TCustomEdit;

// The seconds as the boxes show them: up to 15 significant digits, "."
// as the mark, no exponent for the values a box can hold.
UnicodeString SecondsText(double seconds);
UnicodeString MediaTimeSecondsText(TMediaTime time);
// The text's number (blanks around ignored, "." as the mark); false for
// an empty text, for anything else that is no finite number.
bool ReadSecondsText(const UnicodeString& text, double& seconds);
// seconds x 10,000,000 rounded to the nearest unit.
TMediaTime SecondsToMediaTime(double seconds);

// The typing rule on a text: an empty (blank) text stays; one that is no
// number, or whose number tooLarge holds for, becomes limitText; then at
// most two digits after the first ".".
UnicodeString RuleTypedNumber(const UnicodeString& text, const std::function<bool(double value)>& tooLarge,
                              const UnicodeString& limitText);
// The rule applied to the box: its text replaced (caret at the end) only
// when the rule changes it, so the change this raises changes nothing more.
void ApplyTypedNumberRule(TCustomEdit* edit, const std::function<bool(double value)>& tooLarge,
                          const UnicodeString& limitText);
// A box the user emptied keeps its value: a blank text shows seconds again
// (true); any other text is left alone (false).
bool KeepSecondsOfEmptyBox(TCustomEdit* edit, double seconds);
