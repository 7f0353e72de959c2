#pragma once
// The Xlib side of the X11 display, kept apart: Xlib's global names (Display,
// Time, None, Bool, ...) clash with the program's, so only this interface of
// plain types stands between them.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/rtl/WinTypes.h"

struct HWND__;
using HWND = HWND__*;

namespace xnative {

struct Connection;

struct Event {
  enum Kind {
    EvNothing, EvExpose, EvMotion, EvButton, EvWheel, EvKey, EvLeave, EvFocusIn, EvFocusOut, EvClose,
    EvConfigure,  // the window manager placed the window: rect in root coordinates
    EvIconic,     // the window manager iconified (down) or restored it
    EvMaximized,  // the window manager maximised (down) the window or took it back to normal
    EvGrabLost,   // our pointer grab ended without our asking (hwnd: the grab's top-level)
    // Another program drags files over the window (pt, root coordinates):
    // answer with AnswerDropPosition; or drops them: FetchDrop, FinishDrop.
    EvDropPosition, EvDrop,
    // The events read before it were made before the server handled
    // MarkInputBoundary, at time.
    EvInputBoundary,
    // The keys down as the keyboard came to a window of ours (keysDown, by
    // virtual key; sent after each focus-in and pointer entry).
    EvKeymap
  };
  Kind kind = EvNothing;
  HWND hwnd = nullptr;
  RECT rect{};
  POINT pt{};     // root coordinates
  int button = 0;  // 1 left, 2 middle, 3 right
  bool down = false;
  int delta = 0;
  bool horizontal = false;
  bool maxVert = false;  // EvMaximized: the axes maximised
  bool maxHorz = false;
  UINT vk = 0;
  std::u16string text;
  unsigned state = 0;  // keys and buttons: the X modifier mask before the event
  // Input and boundaries: the server's time for the event, in milliseconds
  // (a 32-bit count that wraps).
  unsigned long time = 0;
  std::array<bool, 256> keysDown{};
};

// Nil when the display cannot be opened or has no 24-bit true-colour visual.
Connection* Open(const char* name);
void Close(Connection* c);
int Fd(Connection* c);
// Events already read and waiting in the library's queue.
bool Queued(Connection* c);
// False when no event is pending.
bool NextEvent(Connection* c, Event* e);
void Flush(Connection* c);
void Sync(Connection* c);  // every request sent so far handled by the server
// Shown and exposed by the server since: what is put into it is seen.
bool Exposed(Connection* c, HWND hwnd);
// NextEvent reports EvInputBoundary once every event the server made before
// it handled the requests sent so far is handed out (the boundary's own
// notice comes through the connection: no round trip waits for it).
void MarkInputBoundary(Connection* c);
// Restarts the screen saver's and display power saving's wait.
void ResetScreenSaver(Connection* c);

// dropDownMenu: a pop-up typed as a drop-down menu (compositors give it a shadow).
void CreateWindow(Connection* c, HWND hwnd, const RECT& bounds, bool popup, bool dropDownMenu = false);
void DestroyWindow(Connection* c, HWND hwnd);
void ShowWindow(Connection* c, HWND hwnd, bool show);
void MoveWindow(Connection* c, HWND hwnd, const RECT& bounds);
void SetShape(Connection* c, HWND hwnd, const std::vector<RECT>* rects);
void SetOwner(Connection* c, HWND hwnd, HWND owner);
void SetTitle(Connection* c, HWND hwnd, const std::string& utf8);
void Raise(Connection* c, HWND hwnd);
void Focus(Connection* c, HWND hwnd);
void SetOpacity(Connection* c, HWND hwnd, BYTE alpha);  // for a compositing manager
// Whether a compositing manager runs (it owns the _NET_WM_CM_S<screen> selection).
bool Composites(Connection* c);
// _NET_WM_STATE_SKIP_TASKBAR and _NET_WM_STATE_SKIP_PAGER.
void SetSkipTaskbar(Connection* c, HWND hwnd, bool skip);
// Iconified by the window manager (without one: unmapped); false maps it again.
void SetIconic(Connection* c, HWND hwnd, bool iconic);
// Tells the window manager that the window is maximised or not
// (_NET_WM_STATE_MAXIMIZED_VERT and _HORZ; written before mapping).
void SetMaximized(Connection* c, HWND hwnd, bool maximized);
// What the window manager may do to the window: size it (else its size
// limits are its size, kept in step with the program's own resizes) and
// maximise it (WM_NORMAL_HINTS and _MOTIF_WM_HINTS).
void SetFrame(Connection* c, HWND hwnd, bool sizeable, bool maximizable);
// Asks the window manager to size the window from an edge (WMSZ_*) with the
// pointer pressed at the root point (_NET_WM_MOVERESIZE), the track sizes
// written as its size hints first. False when no manager that does it runs.
bool StartManagerResize(Connection* c, HWND hwnd, int edge, POINT at, SIZE minSize, SIZE maxSize);
// The _NET_WM_ICON cardinals (width, height, pixels, ... per picture); empty: none.
void SetIcon(Connection* c, HWND hwnd, const std::vector<unsigned long>& cardinals);
// ARGB32 pixels (native endian) of the whole window; the rectangle to show.
void PutImage(Connection* c, HWND hwnd, const unsigned char* data, int width, int height, int stride, const RECT& r);
void SetCursor(Connection* c, int idcShape);
// A cursor made from the picture (XRender ARGB cursor; the arrow where the
// server has no XRender), kept under the id until forgotten.
// Pixels: straight alpha, 0xAARRGGBB, rows top-down.
void SetCursorImage(Connection* c, std::uint64_t id, int width, int height, const std::vector<std::uint32_t>& argb,
                    POINT hotSpot);
void ForgetCursorImage(Connection* c, std::uint64_t id);
void Warp(Connection* c, POINT pt);
void Grab(Connection* c, HWND hwnd);  // nil: release
RECT ScreenBounds(Connection* c);
RECT WorkArea(Connection* c);
// The X window of a top-level (0: none), for tests that act as another client.
unsigned long NativeWindow(Connection* c, HWND hwnd);

// ---- The CLIPBOARD selection ---------------------------------------------------------------------------
// Takes the selection with a text: UTF-8, and Latin-1 when every character
// has one (nil otherwise); false when the server gave it to nobody.
bool OwnClipboard(Connection* c, std::string utf8, std::optional<std::string> latin1);
// Whether we own the selection (the program's own copy is the text then).
bool OwnsClipboard(Connection* c);
struct ClipboardData {
  std::string bytes;
  bool latin1 = false;  // else UTF-8
};
// Asks the selection's owner for its text, in parts where it is large. The
// wait is bounded (each step of the owner gets the selection timeout) and
// serves requests of other clients for what we own meanwhile; other events
// stay queued. False when nobody owns it, the owner refused or fell silent.
bool RequestClipboard(Connection* c, ClipboardData* out);
// Whether the owner offers text (asked for its targets).
bool ClipboardOffersText(Connection* c);
void SetSelectionTimeout(Connection* c, int ms);

// ---- Files dropped by other programs (XDND) ---------------------------------------------------------------
// The top-level announces (XdndAware) that it takes drops, or no longer does.
void SetDropAware(Connection* c, HWND hwnd, bool aware);
// The answer to the last EvDropPosition: whether a drop there is taken.
void AnswerDropPosition(Connection* c, bool accept);
// The dropped text/uri-list, asked of the dragging program (bounded wait).
bool FetchDrop(Connection* c, std::string* uriList);
// Tells the dragging program the drop is done (taken or not).
void FinishDrop(Connection* c, bool accepted);

// ---- Text input ---------------------------------------------------------------------------------------
// Where the caret of a top-level's focus window is (window coordinates, the
// caret's bottom left), for an input method that shows its window there.
void SetCaretSpot(Connection* c, HWND hwnd, POINT pt);

}  // namespace xnative
