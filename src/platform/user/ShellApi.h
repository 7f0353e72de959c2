#pragma once
// Files dropped on a window from another program (a file manager): a window
// that accepts them (DragAcceptFiles, the WS_EX_ACCEPTFILES style on it or
// an ancestor) gets WM_DROPFILES with an HDROP in WParam, read with
// DragQueryFile and DragQueryPoint and given back with DragFinish.
//
// The display hands the drop in as a text/uri-list (one URI a line, "#"
// lines are comments): file URIs whose host part is empty or "localhost"
// become paths, percent-decoded (UTF-8); every other URI is left out. Names
// are kept whole, whatever their length.
//
// An HDROP is an object the window system owns from the drop until
// DragFinish; a drop whose window went away without finishing it is freed
// with the next drop. The user-interface thread only.
#include <string>
#include <vector>

#include "platform/user/Windows.h"

struct HDROP__;
using HDROP = HDROP__*;

// The window (and its children) accepts dropped files, or no longer does.
void DragAcceptFiles(HWND hwnd, bool accept);
// index 0xFFFFFFFF: the number of files. Otherwise the file's name: with a
// nil buffer its length (no terminator); else copied with a terminator when
// the buffer holds it whole, returning the characters copied, and nothing
// (0, an empty string when size > 0) when it does not: a name is never cut.
UINT DragQueryFile(HDROP drop, UINT index, char16_t* buffer, UINT size);
// The file's name whole (empty for a bad drop or index).
UnicodeString DragQueryFileName(HDROP drop, UINT index);
// Where the files were dropped, in the window's client coordinates; true
// when that is inside the client area.
bool DragQueryPoint(HDROP drop, POINT* pt);
// Frees the drop.
void DragFinish(HDROP drop);

// ---- What the displays use -----------------------------------------------------------------------
// The paths of the local file URIs of a text/uri-list, in order.
std::vector<UnicodeString> FileUrisToPaths(const std::string& uriList);
// Whether a drop at the screen point reaches a window that accepts files.
bool DisplayDropAccepted(POINT screenPt);
// Files dropped at the screen point: WM_DROPFILES is posted to the window
// that accepts them; false (nothing posted) when none does or no local file
// is in the list.
bool DisplayDropUris(POINT screenPt, const std::string& uriList);
