#pragma once
// The program's error box with a system result. The project document shows
// it, so it is built with the model; the program shell reaches it through
// app/ProgramMain.h. Main thread only.
#include "platform/com/ComBase.h"
#include "platform/rtl/System.h"

// The error box (kind 4): the text; on a line of its own the system's
// sentence for a result that carries a system error number (facility 7:
// its low 16 bits); the path on a line of its own.
void ShowErrorWithHResult(const UnicodeString& text, HRESULT result, const UnicodeString& path);
// The box's text.
UnicodeString ErrorWithHResultText(const UnicodeString& text, HRESULT result, const UnicodeString& path);
