#pragma once
// The desktop compositor's interface as the program's windows ask it. Our
// windows draw their own frames; no compositor draws a non-client area for
// them, so composition counts as off and window attributes change nothing.
// Any thread.
#include "platform/com/ComBase.h"
#include "platform/user/Windows.h"

constexpr DWORD DWMWA_NCRENDERING_POLICY = 2;
constexpr DWORD DWMNCRP_DISABLED = 1;

// Always false.
bool DwmIsCompositionEnabled();
// S_OK without effect; E_HANDLE for a window that does not exist.
HRESULT DwmSetWindowAttribute(HWND hwnd, DWORD attribute, const void* value, DWORD size);
