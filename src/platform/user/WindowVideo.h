#pragma once
// Video frames shown in a window: a player or an encoder hands its latest
// frame to the window system from its own thread, and the window shows it.
//
// The frame is copied at once; the window repaints on its own thread (a
// change is posted to it, several changes before it paints cost one paint).
// Every paint of the window then draws the latest frame over what its
// procedure painted: fitted into the client area with its aspect kept, black
// around it, under the window's children and the siblings above it.
// Destroying the window forgets its frame.
#include "platform/user/Messages.h"

// Shows width x height pixels (0xAARRGGBB, alpha ignored; rows top to bottom
// without padding) in the window. Safe from any thread. False, and nothing
// changes, for a window that does not exist (any more), the desktop, no
// pixels, or a size outside 1..32767.
bool SetWindowVideoFrame(HWND hwnd, int width, int height, const DWORD* pixels);

// The window stops showing frames and repaints as its own. Safe from any
// thread; false when it showed none.
bool ClearWindowVideoFrame(HWND hwnd);

struct TWindowVideoInfo {
  int width = 0;   // of the latest frame
  int height = 0;
  UINT frames = 0;  // frames set since the window had none
};
// What the window shows; false when it shows no frame. Safe from any thread.
bool GetWindowVideoFrameInfo(HWND hwnd, TWindowVideoInfo* info);
