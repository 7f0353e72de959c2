#pragma once
// The window system: windows and their classes, messages sent and posted to
// them, input (mouse, keyboard, capture, focus, activation), painting and
// device contexts of windows, timers, scroll bars, carets, cursors, system
// metrics, monitors and the rectangle helpers.
//
// Windows belong to the thread that created them and are used from it; only
// IsWindow, PostMessage, SendMessage and GetWindowThreadProcessId may be
// called from other threads (SendMessage then waits for the owner's loop),
// and the video frames of WindowVideo.h.
// A handle of a destroyed window stays invalid: every function detects it
// through the handle table (a slot index with a generation count) and never
// dereferences it.
#include <cstdint>

#include "platform/gdi/Gdi.h"
#include "platform/user/Messages.h"
#include "platform/user/WinMessages.h"

struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;
struct HMENU__;
using HMENU = HMENU__*;
struct HMONITOR__;
using HMONITOR = HMONITOR__*;

using WNDPROC = LRESULT (*)(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
using WNDENUMPROC = bool (*)(HWND hwnd, LPARAM lParam);

// ---- Packing helpers ------------------------------------------------------------------
constexpr WORD LOWORD(std::uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(std::uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
constexpr DWORD MAKELONG(WORD lo, WORD hi) { return static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16); }
// Two signed 16-bit coordinates, as mouse messages carry them.
constexpr LPARAM MAKELPARAM(int lo, int hi) {
  return static_cast<LPARAM>(static_cast<std::int32_t>(MAKELONG(static_cast<WORD>(lo), static_cast<WORD>(hi))));
}
constexpr WPARAM MAKEWPARAM(int lo, int hi) { return MAKELONG(static_cast<WORD>(lo), static_cast<WORD>(hi)); }
constexpr int GET_X_LPARAM(LPARAM lp) { return static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(lp))); }
constexpr int GET_Y_LPARAM(LPARAM lp) { return static_cast<SHORT>(HIWORD(static_cast<std::uintptr_t>(lp))); }
constexpr int GET_WHEEL_DELTA_WPARAM(WPARAM wp) { return static_cast<SHORT>(HIWORD(wp)); }
constexpr WORD GET_KEYSTATE_WPARAM(WPARAM wp) { return LOWORD(wp); }
inline POINT PointFromLParam(LPARAM lp) { return POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}; }
inline LPARAM PointToLParam(POINT pt) { return MAKELPARAM(pt.x, pt.y); }
// A class name or resource given by number.
inline LPCWSTR MAKEINTATOM(ATOM atom) { return reinterpret_cast<LPCWSTR>(static_cast<std::uintptr_t>(atom)); }
inline LPCWSTR MAKEINTRESOURCE(int id) { return reinterpret_cast<LPCWSTR>(static_cast<std::uintptr_t>(static_cast<WORD>(id))); }
inline bool IS_INTRESOURCE(LPCWSTR p) { return (reinterpret_cast<std::uintptr_t>(p) >> 16) == 0; }

// Special window handles.
inline const HWND HWND_TOP = nullptr;
inline const HWND HWND_BOTTOM = reinterpret_cast<HWND>(1);
inline const HWND HWND_TOPMOST = reinterpret_cast<HWND>(-1);
inline const HWND HWND_NOTOPMOST = reinterpret_cast<HWND>(-2);
inline const HWND HWND_MESSAGE = reinterpret_cast<HWND>(-3);
inline const HWND HWND_BROADCAST = reinterpret_cast<HWND>(0xFFFF);
constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);
// Set by the window system in WM_WINDOWPOSCHANGED when the client area kept
// its size or position; ignored when passed to SetWindowPos.
constexpr UINT SWP_NOCLIENTSIZE = 0x0800;
constexpr UINT SWP_NOCLIENTMOVE = 0x1000;
// Set by ShowWindow when the window was maximised, minimised or restored:
// WM_SIZE tells the new state even where the size stayed (a window the
// window manager had already put at the size of the screen).
constexpr UINT SWP_STATECHANGED = 0x8000;

// ---- Structures -------------------------------------------------------------------------
struct WNDCLASSEX {
  UINT cbSize = sizeof(WNDCLASSEX);
  UINT style = 0;
  WNDPROC lpfnWndProc = nullptr;
  int cbClsExtra = 0;
  int cbWndExtra = 0;
  HINSTANCE hInstance = nullptr;
  HICON hIcon = nullptr;
  HCURSOR hCursor = nullptr;
  HBRUSH hbrBackground = nullptr;  // a brush, or a system colour index + 1
  LPCWSTR lpszMenuName = nullptr;
  LPCWSTR lpszClassName = nullptr;
  HICON hIconSm = nullptr;
};

struct CREATESTRUCT {
  void* lpCreateParams = nullptr;
  HINSTANCE hInstance = nullptr;
  HMENU hMenu = nullptr;
  HWND hwndParent = nullptr;
  int cy = 0;
  int cx = 0;
  int y = 0;
  int x = 0;
  LONG style = 0;
  LPCWSTR lpszName = nullptr;
  LPCWSTR lpszClass = nullptr;
  DWORD dwExStyle = 0;
};

struct WINDOWPOS {
  HWND hwnd = nullptr;
  HWND hwndInsertAfter = nullptr;
  int x = 0;
  int y = 0;
  int cx = 0;
  int cy = 0;
  UINT flags = 0;
};

struct NCCALCSIZE_PARAMS {
  RECT rgrc[3];
  WINDOWPOS* lppos = nullptr;
};

struct STYLESTRUCT {
  DWORD styleOld = 0;
  DWORD styleNew = 0;
};

struct MINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
};

struct PAINTSTRUCT {
  HDC hdc = nullptr;
  bool fErase = false;  // the background still has to be erased
  RECT rcPaint{};
  bool fRestore = false;
  bool fIncUpdate = false;
  BYTE rgbReserved[32] = {};
};

struct SCROLLINFO {
  UINT cbSize = sizeof(SCROLLINFO);
  UINT fMask = 0;
  int nMin = 0;
  int nMax = 0;
  UINT nPage = 0;
  int nPos = 0;
  int nTrackPos = 0;
};

struct TRACKMOUSEEVENT {
  DWORD cbSize = sizeof(TRACKMOUSEEVENT);
  DWORD dwFlags = 0;
  HWND hwndTrack = nullptr;
  DWORD dwHoverTime = HOVER_DEFAULT;
};

struct MONITORINFO {
  DWORD cbSize = sizeof(MONITORINFO);
  RECT rcMonitor{};
  RECT rcWork{};
  DWORD dwFlags = 0;
};

struct FLASHWINFO {
  UINT cbSize = sizeof(FLASHWINFO);
  HWND hwnd = nullptr;
  DWORD dwFlags = 0;
  UINT uCount = 0;
  DWORD dwTimeout = 0;
};

// The sizes of the non-client parts and their fonts' face names and heights.
struct NONCLIENTMETRICS {
  UINT cbSize = sizeof(NONCLIENTMETRICS);
  int iBorderWidth = 0;
  int iScrollWidth = 0;
  int iScrollHeight = 0;
  int iCaptionWidth = 0;
  int iCaptionHeight = 0;
  LOGFONTW lfCaptionFont{};
  int iSmCaptionWidth = 0;
  int iSmCaptionHeight = 0;
  LOGFONTW lfSmCaptionFont{};
  int iMenuWidth = 0;
  int iMenuHeight = 0;
  LOGFONTW lfMenuFont{};
  LOGFONTW lfStatusFont{};
  LOGFONTW lfMessageFont{};
  int iPaddedBorderWidth = 0;
};

// ---- Window classes ---------------------------------------------------------------------
// 0 when the class name is taken (per instance) or the structure is invalid.
ATOM RegisterClassEx(const WNDCLASSEX* wc);
// False when the class does not exist or windows of it still exist.
bool UnregisterClass(LPCWSTR className, HINSTANCE instance);
bool GetClassInfoEx(HINSTANCE instance, LPCWSTR className, WNDCLASSEX* wc);
int GetClassName(HWND hwnd, LPWSTR buffer, int maxCount);
UnicodeString GetClassNameStr(HWND hwnd);
ULONG_PTR GetClassLongPtr(HWND hwnd, int index);
ULONG_PTR SetClassLongPtr(HWND hwnd, int index, LONG_PTR value);

// ---- Creation and destruction ----------------------------------------------------------------
// Sends WM_GETMINMAXINFO (sizable windows), WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE,
// then WM_SIZE and WM_MOVE, WM_PARENTNOTIFY to the parent of a child, and shows
// a window created with WS_VISIBLE. hwndParent is the parent of a WS_CHILD
// window and the owner of any other (HWND_MESSAGE: a message-only window).
// Nil when the class is unknown, a child has no valid parent, or WM_NCCREATE
// returns false or WM_CREATE returns -1.
HWND CreateWindowEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND hwndParent, HMENU menu, HINSTANCE instance, void* param);
// Hides the window, destroys the windows it owns, sends WM_DESTROY to it and
// then to its children (parents first) and WM_NCDESTROY to the children and
// then to it (children first), and frees the handles.
bool DestroyWindow(HWND hwnd);
bool IsWindow(HWND hwnd);
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId);

// ---- Messages ------------------------------------------------------------------------------------
// Calls the window procedure at once on the window's thread; from another
// thread it waits until the owner's loop has handled it. 0 for an invalid window.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Queues the message on the window's thread; false for an invalid window.
bool PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Produces WM_CHAR (or WM_SYSCHAR) from a key-down that brought text.
bool TranslateMessage(const TMsg* msg);
// A message number above 0xC000, the same for the same name.
UINT RegisterWindowMessage(LPCWSTR name);

// ---- Window data -------------------------------------------------------------------------------
LONG_PTR GetWindowLongPtr(HWND hwnd, int index);
// Sends WM_STYLECHANGING / WM_STYLECHANGED for GWL_STYLE and GWL_EXSTYLE;
// GWLP_HWNDPARENT changes the owner of a top-level window. Returns the old value.
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value);
LONG GetWindowLong(HWND hwnd, int index);
LONG SetWindowLong(HWND hwnd, int index, LONG value);
bool SetWindowText(HWND hwnd, LPCWSTR text);  // through WM_SETTEXT
int GetWindowText(HWND hwnd, LPWSTR buffer, int maxCount);  // through WM_GETTEXT
int GetWindowTextLength(HWND hwnd);                         // through WM_GETTEXTLENGTH
UnicodeString GetWindowTextStr(HWND hwnd);
bool SetProp(HWND hwnd, LPCWSTR name, void* data);  // the name may be an atom (MAKEINTATOM)
void* GetProp(HWND hwnd, LPCWSTR name);
void* RemoveProp(HWND hwnd, LPCWSTR name);
int GetDlgCtrlID(HWND hwnd);
HWND GetDlgItem(HWND parent, int id);

// ---- Global atoms -------------------------------------------------------------------------------
// Atoms from 0xC000 up, counted: the last GlobalDeleteAtom of a name frees it.
// Names compare without regard to case; "#123" is the integer atom 123.
ATOM GlobalAddAtom(LPCWSTR name);
ATOM GlobalFindAtom(LPCWSTR name);
UINT GlobalGetAtomName(ATOM atom, LPWSTR buffer, int size);
ATOM GlobalDeleteAtom(ATOM atom);  // 0 on success, the atom when it was not found

// ---- Tree and state ---------------------------------------------------------------------------------
HWND GetDesktopWindow();
HWND GetParent(HWND hwnd);  // the parent of a child, else the owner
HWND SetParent(HWND hwnd, HWND newParent);
HWND GetWindow(HWND hwnd, UINT cmd);
HWND GetAncestor(HWND hwnd, UINT flags);
HWND GetTopWindow(HWND hwnd);  // nil: the topmost top-level window
HWND GetNextWindow(HWND hwnd, UINT cmd);
bool IsChild(HWND parent, HWND hwnd);
bool IsWindowVisible(HWND hwnd);  // the window and all its ancestors have WS_VISIBLE
bool IsWindowEnabled(HWND hwnd);
bool IsIconic(HWND hwnd);
bool IsZoomed(HWND hwnd);
bool EnableWindow(HWND hwnd, bool enable);  // sends WM_ENABLE; returns whether it was disabled
bool EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam);  // descendants, depth first
bool EnumWindows(WNDENUMPROC proc, LPARAM lParam);                    // top-level windows
bool EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lParam);
// The deepest visible, enabled window under the screen point whose hit test is
// not HTTRANSPARENT (windows of another thread count as opaque).
HWND WindowFromPoint(POINT pt);
// The child of parent at the point (client coordinates), parent itself when
// the point is in it but on no child, nil outside.
HWND ChildWindowFromPoint(HWND parent, POINT pt);
HWND ChildWindowFromPointEx(HWND parent, POINT pt, UINT flags);
HWND RealChildWindowFromPoint(HWND parent, POINT pt);

// ---- Position, size, showing ----------------------------------------------------------------------
bool SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
bool MoveWindow(HWND hwnd, int x, int y, int width, int height, bool repaint);
bool ShowWindow(HWND hwnd, int cmd);  // returns whether it was visible before
bool BringWindowToTop(HWND hwnd);
bool GetWindowRect(HWND hwnd, RECT* rect);  // screen coordinates
bool GetClientRect(HWND hwnd, RECT* rect);  // (0, 0, width, height) of the client area
bool ClientToScreen(HWND hwnd, POINT* pt);
bool ScreenToClient(HWND hwnd, POINT* pt);
// Maps points from one window's client coordinates to another's (nil: the
// screen); returns the horizontal offset in the low word and the vertical one
// in the high word.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
inline int MapWindowPoints(HWND from, HWND to, RECT* rect) { return MapWindowPoints(from, to, reinterpret_cast<POINT*>(rect), 2); }
// The window rectangle for a client rectangle with those styles.
bool AdjustWindowRectEx(RECT* rect, DWORD style, bool menu, DWORD exStyle);
bool AdjustWindowRect(RECT* rect, DWORD style, bool menu);
// WINDOWPLACEMENT-free access to the restored rectangle of a maximised or
// minimised window (screen coordinates).
bool GetRestoredRect(HWND hwnd, RECT* rect);
bool OpenIcon(HWND hwnd);
bool CloseWindow(HWND hwnd);  // minimises
// Shows or hides (AW_HIDE) a window with an animation and returns when it is
// done: AW_BLEND fades a top-level window in or out where the display
// composites (immediate elsewhere); AW_SLIDE moves it on the display from
// beside its place into it, or out of it, toward the AW_HOR_* / AW_VER_*
// direction (AW_CENTER, or no kind: immediate). The window's own rectangle
// is its final place throughout; only the display shows the steps. The steps
// are the ticks of a window timer on the message clock, one per 10 ms, none
// skipped (the loop waits for WM_TIMER only; other input stays queued), so
// a fake clock advanced by another thread drives it deterministically.
// AW_ACTIVATE activates a shown window. False, and nothing done, for a bad
// window, a show of a visible or a hide of a hidden window, AW_ACTIVATE with
// AW_HIDE, opposite directions together, or AW_BLEND on a child window.
bool AnimateWindow(HWND hwnd, DWORD timeMs, DWORD flags);

// ---- Layered windows (WS_EX_LAYERED) -----------------------------------------------------
constexpr DWORD LWA_COLORKEY = 0x00000001;
constexpr DWORD LWA_ALPHA = 0x00000002;
// The opacity of a top-level window goes to the display; the colour key is kept.
bool SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags);
bool GetLayeredWindowAttributes(HWND hwnd, COLORREF* key, BYTE* alpha, DWORD* flags);

// ---- Window regions --------------------------------------------------------------------------------------
// The window takes the region (window coordinates) and deletes it when
// replaced; nil removes the shape. It clips drawing and hit testing; a
// top-level window's shape goes to the display.
int SetWindowRgn(HWND hwnd, HRGN region, bool redraw);
// Copies the shape into region; ERROR (0) without one, else the region kind.
int GetWindowRgn(HWND hwnd, HRGN region);

// ---- Activation, focus, capture -----------------------------------------------------------------------
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
bool SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();
HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND SetCapture(HWND hwnd);
bool ReleaseCapture();
HWND GetCapture();
bool TrackMouseEvent(TRACKMOUSEEVENT* tme);

// ---- Keyboard --------------------------------------------------------------------------------------------------
SHORT GetKeyState(int vk);       // high bit: down; low bit: toggled
SHORT GetAsyncKeyState(int vk);  // high bit: down now
bool GetKeyboardState(BYTE* state);  // 256 bytes
bool SetKeyboardState(const BYTE* state);
UINT GetDoubleClickTime();
bool SetDoubleClickTime(UINT ms);  // 0: the default 500 ms

// ---- Timers of windows --------------------------------------------------------------------------------------------
// SetTimer/KillTimer of Messages.h take the window: WM_TIMER goes to its
// procedure; a destroyed window's timers end with it.

// ---- Painting ---------------------------------------------------------------------------------------------------------
// rect and region in client coordinates; nil: the whole client area.
bool InvalidateRect(HWND hwnd, const RECT* rect, bool erase);
bool InvalidateRgn(HWND hwnd, HRGN region, bool erase);
bool ValidateRect(HWND hwnd, const RECT* rect);
bool ValidateRgn(HWND hwnd, HRGN region);
// The bounding box of the update region (false when empty); erase sends
// WM_ERASEBKGND now when the background is waiting to be erased.
bool GetUpdateRect(HWND hwnd, RECT* rect, bool erase);
int GetUpdateRgn(HWND hwnd, HRGN region, bool erase);
bool RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags);
bool UpdateWindow(HWND hwnd);
// Sends WM_NCPAINT when the frame waits, WM_ERASEBKGND when the background
// waits, validates the update region and gives a DC clipped to it.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
bool EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
HDC GetDC(HWND hwnd);  // nil: a DC of the whole screen of the primary display surface
HDC GetWindowDC(HWND hwnd);
// hrgnClip (screen coordinates) is copied, not taken. The clipping of the
// window's styles (children, siblings, CS_PARENTDC) applies only with
// DCX_USESTYLE, as GetDC asks; otherwise the flags alone decide.
HDC GetDCEx(HWND hwnd, HRGN clip, DWORD flags);
int ReleaseDC(HWND hwnd, HDC dc);
HWND WindowFromDC(HDC dc);
bool LockWindowUpdate(HWND hwnd);
// Scrolls the client area's pixels and invalidates what was uncovered.
bool ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scrollRect, const RECT* clipRect);
constexpr UINT SW_SCROLLCHILDREN = 0x0001;
constexpr UINT SW_INVALIDATE = 0x0002;
constexpr UINT SW_ERASE = 0x0004;
// Moves the pixels of the client area (of scrollRect, or all of it) by dx,
// dy in the top-level surface; only pixels inside clipRect (nil: the client
// area) change. Pixels that were not on the screen or still owed a paint
// are not moved, so their destination counts as uncovered. The uncovered
// area goes to updateRgn and updateRect (client coordinates) and, with
// SW_INVALIDATE, into the update region (erased first with SW_ERASE).
// SW_SCROLLCHILDREN moves the children lying in scrollRect (all of them
// without one) along. The uncovered area's region type; RGN_ERROR for no
// window.
int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scrollRect, const RECT* clipRect, HRGN updateRgn,
                   RECT* updateRect, UINT flags);

// ---- Scroll bars of windows (WS_HSCROLL / WS_VSCROLL) ------------------------------------------------------------------
// The four functions that repaint a bar (SetScrollInfo, SetScrollPos,
// SetScrollRange) or report its thumb (GetScrollInfo) call replaceable
// entries, so that a skin can paint the bars itself (ScrollHooks.h).
int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* si, bool redraw);  // the new position
bool GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* si);
int SetScrollPos(HWND hwnd, int bar, int pos, bool redraw);  // the old position
int GetScrollPos(HWND hwnd, int bar);
bool SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, bool redraw);
bool GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos);
bool ShowScrollBar(HWND hwnd, int bar, bool show);
bool EnableScrollBar(HWND hwnd, UINT bar, UINT arrows);

// ---- Menus of windows ---------------------------------------------------------------------------------------------------
// The system menu of a top-level window (nil for others): made on first ask
// with SC_RESTORE, SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, a separator
// and SC_CLOSE (the default item), freed with the window. revert drops the
// window's copy (the next ask makes a fresh one) and returns nil.
HMENU GetSystemMenu(HWND hwnd, bool revert);
// Items are named by command (MF_BYCOMMAND) or position (MF_BYPOSITION).
// The previous MF_GRAYED / MF_DISABLED bits; (UINT)-1 for a missing item.
UINT EnableMenuItem(HMENU menu, UINT item, UINT flags);
// MF_GRAYED, MF_DISABLED, MF_SEPARATOR and MF_DEFAULT bits; (UINT)-1 for a missing item.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
// (UINT)-1: no default item. False for a missing item or a separator.
bool SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition);
// The default item's command (or position); (UINT)-1 when there is none, or
// when it is disabled and flags lack GMDI_USEDISABLED.
UINT GetMenuDefaultItem(HMENU menu, UINT byPosition, UINT flags);
int GetMenuItemCount(HMENU menu);      // -1 for a bad menu
UINT GetMenuItemID(HMENU menu, int pos);  // 0 for a separator, (UINT)-1 for a bad position
// Replaces an item: its command, and a caption (MF_STRING: "&" accelerators,
// shortcut text after a tab) with the state bits of flags, or a separator.
bool ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR newId, LPCWSTR text);
// A pop-up menu of our own (DestroyMenu frees it; a system menu cannot be).
HMENU CreatePopupMenu();
// Adds an item at the end: a command with a caption (MF_STRING, with the
// MF_GRAYED / MF_DISABLED state bits) or a separator (MF_SEPARATOR).
bool AppendMenu(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR text);
bool DestroyMenu(HMENU menu);
// An item's caption; empty for a missing item or a separator.
UnicodeString GetMenuStringStr(HMENU menu, UINT item, UINT flags);
// Runs the menu modally with its top-left corner at (x, y) on the screen
// (moved into the work area when it would stick out). Sends the owner
// WM_INITMENU (wParam the menu) and WM_INITMENUPOPUP (lParam MAKELPARAM(0, 1)
// for a system menu, whose states are first set by its window's state),
// WM_ENTERIDLE (wParam MSGF_MENU, lParam the menu's window) each time the
// menu waits for input, and WM_UNINITMENUPOPUP after it closed (none of them
// with TPM_NONOTIFY). Keys (arrows, Return, Escape, accelerators) and either
// mouse button pick; grayed and disabled items cannot be picked. With
// TPM_RETURNCMD it returns the picked command (0: none), otherwise it posts
// WM_COMMAND (wParam the command) to the owner and returns nonzero when one
// was picked.
UINT TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, void* params);

// ---- Carets ------------------------------------------------------------------------------------------------------------------
// One caret per thread, blinking every GetCaretBlinkTime ms through a timer of its window.
bool CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height);
bool DestroyCaret();
bool ShowCaret(HWND hwnd);
bool HideCaret(HWND hwnd);
bool SetCaretPos(int x, int y);
bool GetCaretPos(POINT* pt);
UINT GetCaretBlinkTime();
bool SetCaretBlinkTime(UINT ms);

// ---- Cursors -------------------------------------------------------------------------------------------------------------------
inline LPCWSTR const IDC_ARROW = MAKEINTRESOURCE(32512);
inline LPCWSTR const IDC_IBEAM = MAKEINTRESOURCE(32513);
inline LPCWSTR const IDC_WAIT = MAKEINTRESOURCE(32514);
inline LPCWSTR const IDC_CROSS = MAKEINTRESOURCE(32515);
inline LPCWSTR const IDC_UPARROW = MAKEINTRESOURCE(32516);
inline LPCWSTR const IDC_SIZENWSE = MAKEINTRESOURCE(32642);
inline LPCWSTR const IDC_SIZENESW = MAKEINTRESOURCE(32643);
inline LPCWSTR const IDC_SIZEWE = MAKEINTRESOURCE(32644);
inline LPCWSTR const IDC_SIZENS = MAKEINTRESOURCE(32645);
inline LPCWSTR const IDC_SIZEALL = MAKEINTRESOURCE(32646);
inline LPCWSTR const IDC_NO = MAKEINTRESOURCE(32648);
inline LPCWSTR const IDC_HAND = MAKEINTRESOURCE(32649);
inline LPCWSTR const IDC_APPSTARTING = MAKEINTRESOURCE(32650);
inline LPCWSTR const IDC_HELP = MAKEINTRESOURCE(32651);
inline LPCWSTR const IDI_APPLICATION = MAKEINTRESOURCE(32512);
// The standard cursors (instance nil); nil for anything else.
HCURSOR LoadCursor(HINSTANCE instance, LPCWSTR name);
// The shape number (the IDC_* value) of a standard cursor, 0 for others.
int GetCursorShape(HCURSOR cursor);
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
bool GetCursorPos(POINT* pt);
bool SetCursorPos(int x, int y);
int ShowCursor(bool show);  // the display counter
HICON LoadIcon(HINSTANCE instance, LPCWSTR name);  // IDI_APPLICATION only
// An icon from its AND mask (1 bit a pixel, set: transparent; rows padded to
// 16 bits) and its colour bits (bitsPixel a pixel, rows as CreateBitmap takes
// them); nil for a bad size, planes other than 1 or missing bits.
HICON CreateIcon(HINSTANCE instance, int width, int height, BYTE planes, BYTE bitsPixel, const BYTE* andBits,
                 const BYTE* xorBits);
bool DestroyCursor(HCURSOR cursor);  // standard cursors and the program's named ones stay
// Cursors made from pictures: <name>.png with its hot spot in <name>.ini
// beside it (a line "HotSpot=x,y"; without one the top-left pixel; clamped
// into the picture). SetCursor shows the picture itself (docs/formats/
// cursors.md). The caller destroys the cursor; nil when the PNG cannot be
// read.
HCURSOR LoadCursorFromPng(const UnicodeString& pngPath);
// The program's named cursor: Cursors/<name>.png in the program's folder,
// loaded once and kept for the program's life (DestroyCursor leaves it);
// nil when there is none or the name is not a plain file name.
HCURSOR LoadProgramCursor(const UnicodeString& name);

// ---- Metrics, parameters, monitors ---------------------------------------------------------------------------------------------
int GetSystemMetrics(int index);
// SPI_GETWORKAREA (RECT*), SPI_GETNONCLIENTMETRICS (NONCLIENTMETRICS*), the
// Boolean SPI_GET* switches (bool*: drag full windows, keyboard cues, hot
// tracking, animations and fades), SPI_GETWHEELSCROLLLINES (UINT*),
// SPI_GETMOUSEHOVER* (UINT*), SPI_GETCARETWIDTH (DWORD*); false for others.
bool SystemParametersInfo(UINT action, UINT uiParam, void* pvParam, UINT winIni);
HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags);
HMONITOR MonitorFromPoint(POINT pt, DWORD flags);
HMONITOR MonitorFromRect(const RECT* rect, DWORD flags);
bool GetMonitorInfo(HMONITOR monitor, MONITORINFO* info);
using MONITORENUMPROC = bool (*)(HMONITOR monitor, HDC dc, RECT* rect, LPARAM data);
bool EnumDisplayMonitors(HDC dc, const RECT* clip, MONITORENUMPROC proc, LPARAM data);

// ---- Odds and ends ----------------------------------------------------------------------------------------------------------------
bool MessageBeep(UINT type);         // no sound here
bool FlashWindow(HWND hwnd, bool invert);  // no effect here
bool FlashWindowEx(const FLASHWINFO* info);

// ---- Rectangles ----------------------------------------------------------------------------------------------------------------------
bool SetRect(RECT* rc, int left, int top, int right, int bottom);
bool SetRectEmpty(RECT* rc);
bool CopyRect(RECT* dst, const RECT* src);
bool OffsetRect(RECT* rc, int dx, int dy);
bool InflateRect(RECT* rc, int dx, int dy);
// False (and an empty dst) when they do not overlap.
bool IntersectRect(RECT* dst, const RECT* a, const RECT* b);
bool UnionRect(RECT* dst, const RECT* a, const RECT* b);
// a minus b when b covers a whole side of a; otherwise a.
bool SubtractRect(RECT* dst, const RECT* a, const RECT* b);
bool PtInRect(const RECT* rc, POINT pt);
bool IsRectEmpty(const RECT* rc);
bool EqualRect(const RECT* a, const RECT* b);
