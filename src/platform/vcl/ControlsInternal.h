#pragma once
// What the control units (Controls*.cpp) share behind Controls.h: the window
// property that ties a window to its control, the control whose window is
// being made, the capture and mouse controls, and the canvases that hold a
// device context. All of it belongs to the thread that runs the user
// interface (the control being made is per thread). Only the control units
// include this.
#include <vector>

#include "platform/vcl/Controls.h"

namespace vclcontrols {

// The window property holding a window's TWinControl.
extern const char16_t kControlProp[];
// Set while CreateWindowHandle makes a window: its first message ties the
// window to this control.
extern thread_local TWinControl* gCreatingControl;
// A graphic control holding the capture through its parent's window.
extern TControl* gCaptureControl;
// The control under the mouse (CM_MOUSEENTER / CM_MOUSELEAVE).
extern TControl* gMouseControl;
// Canvases holding a device context (FreeDeviceContexts frees them).
extern std::vector<TControlCanvas*> gCanvasList;

inline bool IsMouseMessage(UINT msg) { return msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST; }

// Drag and drop (ControlsDrag.cpp): a control going away leaves the drag in
// progress; keys reach the drag first (true: the key was taken).
void DragControlDestroyed(TControl* control);
bool DragKeyMessage(TMessage& m);

}  // namespace vclcontrols

// The window procedure of every control's window.
LRESULT ControlWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
