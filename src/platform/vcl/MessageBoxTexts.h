#pragma once
// Where the plain message box (MessageBox.h) takes its button captions: a
// text source the language layer installs (id and the English fallback in,
// the translation out). Without one the fallbacks show. Ids: "MsgBox_OK",
// "MsgBox_Cancel", "MsgBox_Yes", "MsgBox_No", "MsgBox_Abort", "MsgBox_Retry",
// "MsgBox_Ignore". Main thread only.
#include <functional>

#include "platform/rtl/System.h"

using TMessageBoxTextSource = std::function<UnicodeString(const UnicodeString& id, const UnicodeString& fallback)>;
// Replaces the source (nil: the fallbacks); returns the previous one.
TMessageBoxTextSource SetMessageBoxTextSource(TMessageBoxTextSource source);
// The text of id through the source, else fallback.
UnicodeString MessageBoxText(const UnicodeString& id, const UnicodeString& fallback);
