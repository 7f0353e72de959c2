#pragma once
// The program's main block and its start-up body.
#include "platform/com/ComBase.h"
#include "platform/rtl/System.h"

// Prints the usage for "--help" or "-h". Otherwise loads the companion
// loader, opens the program settings, runs the start-up body and the media
// layer, and shuts everything down again. Returns the process exit code (1
// when the companion loader is missing).
int ProgramMain();
// The start-up body: the screen size from the display in use for the
// project wizard, the bound on picture sizes from the program settings
// (System/PictureSizeLimit, in megapixels), language files and skin, then the
// folders and the per-user settings.
void StartApplication();

// The error box (kind 4): text, a line break, the system's text of the
// result's low 16 bits and the path.
void ShowErrorWithHResult(const UnicodeString& text, HRESULT result, const UnicodeString& path);
