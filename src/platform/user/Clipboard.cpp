// The clipboard's text, kept by the display (see Display.h).
#include "platform/user/Clipboard.h"

#include "platform/display/Display.h"

bool SetClipboardText(const UnicodeString& text) { return Display().SetClipboardText(text); }
bool GetClipboardText(UnicodeString& text) { return Display().GetClipboardText(text); }
bool ClipboardHasText() { return Display().ClipboardHasText(); }
