#pragma once
// The headless display and the fake clock for the control-library tests,
// reached through plain functions: the display's own headers declare an input
// button type whose name the control library also uses.
#include <gtest/gtest.h>

#include <functional>

#include "platform/user/Messages.h"
#include "platform/user/Windows.h"
#include "platform/vcl/Types.h"

class TEdit;
class TWinControl;

namespace vcltest {

// Installs a fresh headless display and a fake message clock.
void InstallHeadless(TFakeClock& clock);
// Removes the display (no top-level window may be left) and the clock.
void RemoveHeadless();

// Injected input, screen coordinates.
void MouseMove(int x, int y);
void LeftDown();
void LeftUp();
void Click(int x, int y);
// Right button down and up where the pointer is.
void RightClick();
// Down and up; text is what the key types.
void Key(UINT vk, const UnicodeString& text = u"");
void KeyDown(UINT vk);
void KeyUp(UINT vk);
// Text typed as WM_CHAR messages to the focused window (one per UTF-16 unit).
void Type(const UnicodeString& text);
// Keys pressed as a user types the characters: each its key, down and up
// with its text ('\r' is Return, '\x1b' Esc).
void TypeKeys(const char* keys);
// A one-line field on parent at (x, y), 200 x 24, holding text with the
// caret at its end and the focus: the field the user was typing into (the
// focus back, the caret stays at the end).
TEdit* TypingField(TWinControl* parent, int x, int y, const UnicodeString& text);
// The mouse wheel where the pointer is (120 a notch, positive away from the user).
void Wheel(int delta);
// Another program takes the keyboard from the top-level window (keys go up
// there unheard), and gives it back.
void KeyboardToAnotherProgram(HWND topLevel);
void KeyboardBack(HWND topLevel);

// One monitor of the headless display, with its work area.
void SetMonitor(const RECT& bounds, const RECT& workArea);

// Whether the headless display shows a task-bar button for the top-level window.
bool HasTaskbarButton(HWND topLevel);

// The width of the largest icon the headless display shows for the window (0: none).
int DisplayIconWidth(HWND topLevel);

// A pixel of a top-level window's surface (window coordinates) as 0x00RRGGBB.
DWORD Pixel(HWND topLevel, int x, int y);
// The box (window coordinates, right and bottom exclusive) of the pixels of
// the area that match; empty when none does.
TRect PixelBox(HWND topLevel, const TRect& area, const std::function<bool(DWORD rgb)>& match);
// Every channel below the limit: text ink on a light background.
inline bool IsDark(DWORD rgb, DWORD limit = 0x90) {
  return ((rgb >> 16) & 255) < limit && ((rgb >> 8) & 255) < limit && (rgb & 255) < limit;
}

}  // namespace vcltest
