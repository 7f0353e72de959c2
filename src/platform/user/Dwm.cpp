/*
 * Only the window handle counts; the other arguments are never read.
 */
#include "platform/user/Dwm.h"

bool DwmIsCompositionEnabled() { return false; }

HRESULT DwmSetWindowAttribute(HWND hwnd, DWORD, const void*, DWORD) { return IsWindow(hwnd) ? S_OK : E_HANDLE; }
