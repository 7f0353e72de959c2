/*
 * Converts between seconds as text, seconds as numbers and media time, and applies the typing
 * rules of the number boxes. ApplyTypedNumberRule puts the result of RuleTypedNumber into an edit.
 */
#include "editors/EditorNumbers.h"

#include <cmath>

#include "app/OptionsForm.h"
#include "core/SettingsFile.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/StdCtrls.h"

UnicodeString SecondsText(double seconds) {
  static const TFormatSettings dot;  // "." whatever the process's settings say
  return FloatToStr(seconds, dot);
}

UnicodeString MediaTimeSecondsText(TMediaTime time) {
  return SecondsText(static_cast<double>(time) / MediaTimeUnitsPerSecond);
}

bool ReadSecondsText(const UnicodeString& text, double& seconds) {
  double value = 0;
  // On failure seconds keeps the caller's value.
  if (Trim(text).empty() || !TryTextToSettingFloat(text, value) || !std::isfinite(value)) return false;
  seconds = value;
  return true;
}

TMediaTime SecondsToMediaTime(double seconds) {
  // Rounds to the nearest unit, so a product falling just short of a whole number does not lose
  // one.
  return static_cast<TMediaTime>(std::llround(seconds * MediaTimeUnitsPerSecond));
}

UnicodeString RuleTypedNumber(const UnicodeString& text, const std::function<bool(double value)>& tooLarge,
                              const UnicodeString& limitText) {
  // Empty text is left alone so the user can clear the box and type anew.
  if (Trim(text).empty()) return text;
  double value = 0;
  // Unreadable text also becomes the limit, and tooLarge is asked about readable values alone.
  const bool replace = !ReadSecondsText(text, value) || tooLarge(value);
  return TrimToTwoDecimals(replace ? limitText : text);
}

void ApplyTypedNumberRule(TCustomEdit* edit, const std::function<bool(double value)>& tooLarge,
                          const UnicodeString& limitText) {
  if (!edit) return;
  const UnicodeString text = edit->GetText();
  const UnicodeString ruled = RuleTypedNumber(text, tooLarge, limitText);
  // Leaving equal text alone keeps the caret in place and stops a repeat if setting the text
  // raises another change.
  if (ruled == text) return;
  edit->SetText(ruled);
  edit->SetSelStart(static_cast<int>(ruled.size()));
}

bool KeepSecondsOfEmptyBox(TCustomEdit* edit, double seconds) {
  if (!edit || !Trim(edit->GetText()).empty()) return false;
  edit->SetText(SecondsText(seconds));
  return true;
}
