#pragma once
// The program's error box with a system result, and why a file could not
// be written as its folder tells it. The project document shows the box, so
// it is built with the model; the program shell reaches it through
// app/ProgramMain.h. Main thread only (the reason: any thread).
#include "platform/com/ComBase.h"
#include "platform/rtl/System.h"

// The error box (kind 4): the text; on a line of its own the system's
// sentence for a result that carries a system error number (facility 7:
// its low 16 bits); the path on a line of its own.
void ShowErrorWithHResult(const UnicodeString& text, HRESULT result, const UnicodeString& path);
// The box's text.
UnicodeString ErrorWithHResultText(const UnicodeString& text, HRESULT result, const UnicodeString& path);

// Why a file could not be written at path, told by its folder as it is now:
// the folder gone, read-only, or its disk full (with the room left); empty
// when the folder shows none of these.
UnicodeString WriteFailureReason(const UnicodeString& path);
// The error box for a file that could not be written at path: the text, the
// reason its folder tells (else the system's sentence of result), the path.
void ShowWriteFailure(const UnicodeString& text, HRESULT result, const UnicodeString& path);
