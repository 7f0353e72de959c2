#pragma once
// The clipboard's text, shared with other programs where the display can:
// what a program copies stays available to pastes until something else is
// copied (on X11: the CLIPBOARD selection, while the program runs). Reading
// another program's copy asks it and waits a bounded time for the answer.
// Without a display to share it through (headless), the text lives in this
// process. Main (UI) thread only.
#include "platform/rtl/System.h"

// Puts `text` on the clipboard in place of what was there; false when the
// display refused it.
bool SetClipboardText(const UnicodeString& text);
// The clipboard's text; false (and `text` emptied) when it holds none.
bool GetClipboardText(UnicodeString& text);
bool ClipboardHasText();
