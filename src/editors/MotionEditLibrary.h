#pragma once
// The program's binding of the custom motion editor library MotionEdit.so
// (companions/include/MotionEditApi.h), loaded by full path from the
// program folder on first use and kept for the program's life: the
// library's windows have their procedure in it. Without the module every
// call fails (the reads answer 0).
//
// Main thread only.
#include "platform/com/ComBase.h"
#include "platform/rtl/System.h"
#include "platform/user/Messages.h"

struct TCustomMotionConfig;

HRESULT InitCustomMotionEdt(const UnicodeString& PictureFile, double FrameAspect);
HRESULT NewMotionPosition(HWND Panel, const float* Key);
HRESULT ResetMotionPosition(int Panel);
int GetCustomMotionConfigEx(TCustomMotionConfig* Config);
HRESULT DeInitCustomMotionEdt();
