#pragma once
// The program's error box with a system result. The project document shows
// it, so it is built with the model; the program shell reaches it through
// app/ProgramMain.h. Main thread only.
#include "platform/com/ComBase.h"
#include "platform/rtl/System.h"

// The error box (kind 4): text, a line break, the system's text of the
// result's low 16 bits and the path.
void ShowErrorWithHResult(const UnicodeString& text, HRESULT result, const UnicodeString& path);
