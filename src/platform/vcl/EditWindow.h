#pragma once
// The window system's edit window, the "EDIT" class: one line of text or
// several (ES_MULTILINE), wrapped at the width of the formatting rectangle
// or scrolled sideways (ES_AUTOHSCROLL, WS_HSCROLL); the caret; selection
// by mouse and keys, a step being one cluster of the text engine (a
// surrogate pair, a base character with its combining marks); undo and
// redo; the ES_* styles, the EM_* messages and the EN_* notifications (as
// WM_COMMAND to the parent, the control's id in the low word); the clipboard
// through Clipboard.h; the context menu (Undo, Cut, Copy, Paste, Delete,
// Select All) as a pop-up menu handle tracked with TrackPopupMenuEx.
//
// Before painting the text's background the window asks its parent for the
// colours with WM_CTLCOLOREDIT (WM_CTLCOLORSTATIC when read-only or
// disabled): the returned brush fills the background (the stock NULL_BRUSH
// leaves it as it is), and the text is drawn with the text colour, the
// background colour and the background mode the parent left in the DC.
//
// Text is UTF-16; line breaks are CR LF (a lone CR or LF also breaks a
// line). In several lines a tab reaches the next multiple of eight average
// character widths; one line shows it as a blank. The window's state lives as long as the window; main thread only,
// like every window.
#include "platform/user/Windows.h"

// The window procedure of the "EDIT" class (registered with the system
// classes).
LRESULT EditWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Where the context menu's captions come from: called with an id
// ("EditMenu_Undo", "EditMenu_Cut", "EditMenu_Copy", "EditMenu_Paste",
// "EditMenu_Delete", "EditMenu_SelectAll") and the English caption, it
// answers the caption to show. The language layer installs its lookup; nil
// restores the English captions.
using TEditMenuTextSource = UnicodeString (*)(const UnicodeString& id, const UnicodeString& fallback);
void SetEditMenuTextSource(TEditMenuTextSource source);
// A caption of the context menu as the source gives it.
UnicodeString EditMenuText(const UnicodeString& id, const UnicodeString& fallback);
