#pragma once
// The window system's entry points for the display backends: input events,
// exposure and requests of the window manager, and the top-level surfaces.
// Input is queued as raw events on the thread of the user interface and
// routed to a window (capture, hit test, focus) when its loop reaches it.
#include <array>
#include <functional>

#include "platform/user/Windows.h"

typedef struct _cairo_surface cairo_surface_t;

enum class TInputButton { Left, Right, Middle, X1, X2 };

// Screen coordinates. time: the display's own time for the event, in
// milliseconds (an X event's server time); 0: GetTickCount() now, which is
// the headless display's time (the message clock).
void InjectMouseMove(POINT screenPt, DWORD time = 0);
void InjectMouseButton(TInputButton button, bool down, POINT screenPt, DWORD time = 0);
// delta in WHEEL_DELTA units (120 per notch, positive away from the user / to the right).
void InjectMouseWheel(int delta, bool horizontal, POINT screenPt, DWORD time = 0);
// The pointer left every window of the program.
void InjectMouseLeave(DWORD time = 0);
// A key went down or up; text is what the key types (may be empty), handed
// out as WM_CHAR by TranslateMessage.
void InjectKey(UINT vk, bool down, const UnicodeString& text = u"", DWORD time = 0);
// Text without a key (an input method): WM_CHAR to the focus window.
void InjectText(const UnicodeString& text, DWORD time = 0);

// The keyboard goes to another window (a modal dialog begins or ends): the
// keys held now (the key that opened or answered the dialog, held on) were
// meant for the window that had it. Until let go, their repeats,
// characters and releases reach no window (their state is kept: a held
// Shift still shifts); a key pressed after, queued or not, is a new press
// and counts. UI thread.
void ForgetKeysHeldNow();

// How a modal dialog takes the keys and clicks of its first moments. What
// the user pressed after the press that opened it belongs to it: from the
// top-level's being shown until the display has it on the screen with its
// pixels drawn (nothing of it left to paint, presented since the display
// exposed it), the input waits in the queue, unread; then it is routed in
// its order, the keys to the dialog's focus. A question (a box whose
// answer acts: erases, overwrites, saves, stops) instead refuses every
// press made before it was drawn, and quietMs after (a question whose Yes
// erases or overwrites asks for a moment), judged by the display's own
// order and time for each press: a press meant for what was there before
// does not answer it unread. Under any dialog the second press of a double
// click begun before it answers nothing. A refused key's repeats and
// release, a refused button's release go nowhere either. Holds nest (the
// innermost one counts); each ends with EndInputHold. UI thread.
enum class TModalInput { TypeAhead, Question };
void HoldInputUntilShown(HWND topLevel, TModalInput kind = TModalInput::TypeAhead, UINT quietMs = 0);
void EndInputHold(HWND topLevel);
// A long operation of the UI thread that serves its messages meanwhile (a
// project read or written behind a progress window): from its beginning to
// its end the input waits in the queue, unread and in its order, and is
// then routed as any (the keys to the focus then), so that what the user
// typed reaches the control that had the focus, not the progress window nor
// a command run again in the middle. A dialog the operation opens takes its
// input as above; the operation's hold goes on after it. Each Begin ends
// with one End. UI thread.
void BeginOperationInputHold();
void EndOperationInputHold();
// The input held for a long operation for the scope.
class TOperationInputHold {
public:
  TOperationInputHold() { BeginOperationInputHold(); }
  ~TOperationInputHold() { EndOperationInputHold(); }
  TOperationInputHold(const TOperationInputHold&) = delete;
  TOperationInputHold& operator=(const TOperationInputHold&) = delete;
};
// A long operation behind a progress window the user can cancel: from its
// beginning to its end the keys wait in the queue, unread and in their
// order, and are then routed as any (to the focus then), while the pointer
// works as the holds around it let it (the window's Cancel can be clicked).
// An Esc pressed during it runs onEscape instead and goes nowhere else;
// without onEscape it waits as the other keys. A dialog the operation opens
// takes the keys typed from its asking; those typed before wait on for the
// operation's end (so under an operation's hold too). Each Begin ends with
// one End. UI thread.
void BeginKeyInputHold(std::function<void()> onEscape);
void EndKeyInputHold();
class TKeyInputHold {
public:
  explicit TKeyInputHold(std::function<void()> onEscape = {}) { BeginKeyInputHold(std::move(onEscape)); }
  ~TKeyInputHold() { EndKeyInputHold(); }
  TKeyInputHold(const TKeyInputHold&) = delete;
  TKeyInputHold& operator=(const TKeyInputHold&) = delete;
};
// The display queued every input event pressed before it last marked a
// boundary (IDisplayBackend::MarkInputBoundary), which it made at time (the
// display's clock, as its input events' times). UI thread.
void DisplayInputBoundary(DWORD time);

// The modifier keys the display says are held, as it reports them with a
// key or a button.
struct THeldModifiers {
  bool shift = false;
  bool control = false;
  bool alt = false;
};
// Comes before a key or a button the display reports, with the modifiers
// held then. A modifier the program holds and the display does not was let
// go where the program could not hear it (the window manager had taken the
// keyboard for a key of its own, Alt+Space or Alt+F10; another window had
// the focus): its release is queued now, so that the key is not read as
// Alt+key or Ctrl+key. A modifier the program never saw go down is left
// alone.
void InjectHeldModifiers(const THeldModifiers& held, DWORD time = 0);
// The keys the display says are down now (by virtual key; a key stands for
// every key its keys can be), told when the keyboard comes back to one of
// the program's windows. A key the program holds and the display does not
// was let go where the program could not hear it (a dialog closed on its
// press and the release went to no window of the program): its release is
// queued now, so that its next press is a new press, not taken for a repeat
// of a key held on. Modifiers follow InjectHeldModifiers. UI thread.
void InjectKeysDown(const std::array<bool, 256>& down);

// The display lost part of a top-level's picture (window coordinates).
void DisplayExposed(HWND topLevel, const RECT& rect);
// The window manager moved or resized a top-level window (screen coordinates).
// Bounds the display was last given are its own move coming back: ignored.
// The display is told again only when the window ends elsewhere (a handler
// of WM_WINDOWPOSCHANGING changed the place).
void DisplayMovedTopLevel(HWND topLevel, const RECT& bounds);
// The window manager iconified a top-level window or brought it back (from
// the task bar): posts WM_SYSCOMMAND SC_MINIMIZE or SC_RESTORE to it, so
// that the program decides; nothing when the display was told so itself.
void DisplayIconicChanged(HWND topLevel, bool iconic);
// The window manager maximised a top-level window or took it back to its
// normal size (_NET_WM_STATE, per axis): posts WM_SYSCOMMAND SC_MAXIMIZE or
// SC_RESTORE to it, so that the program decides, and its caption shows the
// state the window is in; nothing when the display was told so itself. One
// axis alone changes nothing for the program (managers that maximise one
// axis at a time pass through it), but the place the window leaves normal
// is where a restore brings it back, whatever the steps after.
void DisplayMaximizedChanged(HWND topLevel, bool vert, bool horz);
// The window manager asks to close a top-level window (WM_SYSCOMMAND SC_CLOSE).
void DisplayCloseRequest(HWND topLevel);
// The window manager gave or took the input focus of a top-level window.
// Taken: the keyboard is in none of the program's windows, and the program
// has no active window, whichever it made active last.
void DisplayFocusChanged(HWND topLevel, bool focused);

// The image surface a top-level window is painted into (nil for others).
cairo_surface_t* GetTopLevelSurface(HWND topLevel);
// The top-level window a window is painted into, and its offset there.
HWND GetPaintRoot(HWND hwnd, POINT* offsetInRoot);
// The display's monitors changed.
void DisplayMonitorsChanged();
// ---- output profiles: the display ended the pointer grab of a top-level
// without the window system's asking (another program took the pointer, the
// window went away on the screen): the window holding the capture in that
// top-level loses it with WM_CAPTURECHANGED, as when it is released.
void DisplayCaptureLost(HWND topLevel);
