#pragma once
// Internal state of the window system, shared by its source files.
#include <pixman.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/display/Display.h"
#include "platform/gdi/CairoOwners.h"
#include "platform/user/Windows.h"


namespace wsys {

// ---- Regions (device-independent, for update and visible areas) --------------------------
class Region {
public:
  Region() { pixman_region32_init(&r_); }
  explicit Region(const RECT& rc);
  Region(const Region& o) {
    pixman_region32_init(&r_);
    pixman_region32_copy(&r_, const_cast<pixman_region32_t*>(&o.r_));
  }
  Region& operator=(const Region& o) {
    if (this != &o) pixman_region32_copy(&r_, const_cast<pixman_region32_t*>(&o.r_));
    return *this;
  }
  ~Region() { pixman_region32_fini(&r_); }

  bool Empty() const { return !pixman_region32_not_empty(const_cast<pixman_region32_t*>(&r_)); }
  RECT Bounds() const;
  bool Contains(POINT pt) const;
  std::vector<RECT> Rects() const;
  void Clear();
  void Union(const RECT& rc);
  void Union(const Region& o);
  void Intersect(const RECT& rc);
  void Intersect(const Region& o);
  void Subtract(const RECT& rc);
  void Subtract(const Region& o);
  void Offset(int dx, int dy);
  bool Equals(const Region& o) const;

  // From and to GDI regions.
  static Region FromHrgn(HRGN rgn);
  HRGN ToHrgn() const;  // a new region the caller owns
  void CopyTo(HRGN rgn) const;

private:
  pixman_region32_t r_;
};

// ---- Classes ----------------------------------------------------------------------------------------
struct WindowClass {
  UnicodeString name;
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int wndExtra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HICON iconSm = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  std::vector<BYTE> extra;
  int windows = 0;
};

struct ScrollBarState {
  int min = 0;
  int max = 100;
  UINT page = 0;
  int pos = 0;
  int trackPos = 0;
  bool tracking = false;
  UINT disabledArrows = 0;  // ESB_*
};

struct Prop {
  UnicodeString name;  // empty for an atom
  ATOM atom = 0;
  void* data = nullptr;
};

// Class, atom and property names compare in lower case.
inline UnicodeString Lower(const UnicodeString& s) {
  UnicodeString r = s;
  for (auto& c : r)
    if (c >= u'A' && c <= u'Z') c = static_cast<WideChar>(c - u'A' + u'a');
  return r;
}

inline UnicodeString FromPtr(LPCWSTR p) {
  if (!p) return {};
  return UnicodeString(p);
}

// ---- Windows ------------------------------------------------------------------------------------------
struct Window {
  HWND handle = nullptr;
  DWORD thread = 0;
  std::shared_ptr<WindowClass> cls;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  Window* parent = nullptr;       // nil for the desktop and the message root
  Window* owner = nullptr;        // top-level windows only
  std::vector<Window*> children;  // z-order: the first is on top
  RECT rect{};                    // window rectangle, parent-client coordinates
  RECT client{};                  // client rectangle, parent-client coordinates
  UnicodeString text;
  LONG_PTR id = 0;
  LONG_PTR userData = 0;
  HINSTANCE instance = nullptr;
  HMENU menu = nullptr;
  std::vector<BYTE> extra;
  std::vector<Prop> props;

  Region update;             // client coordinates
  bool erasePending = false;  // WM_ERASEBKGND owed with the next paint
  bool framePending = false;  // WM_NCPAINT owed
  bool internalPaint = false;
  std::optional<Region> shape;  // window coordinates
  ScrollBarState bars[2];
  RECT restoreRect{};  // parent-client coordinates of the normal state
  bool hasRestoreRect = false;
  bool restoreMaximized = false;  // minimised from the maximised state

  bool dead = false;
  bool destroying = false;
  bool desktop = false;
  bool messageRoot = false;
  bool created = false;  // WM_NCCREATE answered
  bool ncActive = false;  // the caption is drawn active
  WORD uiState = 0;       // UISF_* bits
  HICON iconBig = nullptr;
  HICON iconSmall = nullptr;
  COLORREF layerKey = 0;
  BYTE layerAlpha = 255;
  DWORD layerFlags = 0;

  CairoSurfacePtr surface;  // top-level windows: their pixels
  bool displayCreated = false;
  // What the display was last told (or reported itself) of a top-level window.
  RECT displayBounds{};  // screen coordinates
  bool displayIconic = false;
  // The window manager iconified or restored the window and the program has
  // not answered yet (its WM_SYSCOMMAND is on its way): until it has, the
  // display keeps the manager's state, whatever the window is moved to.
  bool displayIconicReported = false;
  // The same for the maximised state: the manager maximised or restored the
  // window (its own menu, a double click on a frame it draws, a key of its
  // own) and the program has not answered yet.
  bool displayMaximized = false;
  bool displayMaximizedReported = false;
  // The maximised axes as the manager has them (its last report, or what the
  // display was told): some managers maximise one axis at a time, each step
  // with a move and a state of its own.
  bool managerMaxVert = false;
  bool managerMaxHorz = false;
  // The manager's last moves of the window while it held it in the normal
  // state (no axis maximised, as far as it had said), from where to where
  // (screen coordinates), the latest last: a manager that maximises moves
  // the window before or after it says so, in one step or one per axis (and
  // a state read late may tell of both steps at once); the place before
  // those steps is where a restore brings it back.
  struct ManagerMove {
    RECT from;
    RECT to;
  };
  std::vector<ManagerMove> managerMoves;
  // The restore rectangle was taken from the manager's report: the program's
  // answer (maximising from where the manager had put it) keeps it.
  bool keepRestoreRect = false;
  bool displayTaskbar = true;
  bool displayPopup = false;  // made on the display as a pop-up (not managed)
  // What the manager was told it may do: size the window, maximise it.
  bool displaySizeable = true;
  bool displayMaximizable = true;
  HMENU systemMenu = nullptr;  // made by GetSystemMenu, freed with the window

  bool IsChild() const { return (style & WS_CHILD) != 0; }
  bool IsTopLevel() const { return parent && parent->desktop; }
  int Width() const { return rect.right - rect.left; }
  int Height() const { return rect.bottom - rect.top; }
};

// The classes of the window system itself, registered before the first
// class is looked up.
void RegisterSystemClasses();
// The class of a name or an atom; nil if there is none (WindowClasses.cpp).
std::shared_ptr<WindowClass> FindClass(LPCWSTR name);

// Handle table.
Window* Find(HWND hwnd);          // nil for an invalid or destroyed window
DWORD OwnerThread(HWND hwnd);     // 0 for an invalid window; safe from any thread
Window* Desktop();
Window* MessageRoot();
HWND HandleOf(const Window* w);   // nil for nil

// Sending to a window of the calling thread; other threads through the queue.
LRESULT Send(Window* w, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Geometry (screen = desktop client coordinates).
POINT ClientOrigin(const Window* w);  // screen position of the client area
POINT WindowOrigin(const Window* w);  // screen position of the window rectangle
RECT ScreenRect(const Window* w);
RECT ScreenClientRect(const Window* w);
RECT ClientRectOf(const Window* w);   // (0, 0, w, h)
bool IsVisible(const Window* w);      // it and all ancestors up to the desktop
bool IsEnabled(const Window* w);
Window* TopLevelOf(Window* w);        // nil for the desktop
std::vector<Window*> ThreadTopLevels(DWORD thread);
Window* ChildAt(Window* parent, POINT clientPt, UINT cwpFlags);
// Shared by creation, the tree and positioning (Window*.cpp).
void RemoveFromParent(Window* w);                         // out of its parent's child list
size_t TopIndex(Window* parent, Window* w);               // the top of w's band among parent's children (topmost or not)
void InsertAt(Window* parent, Window* w, size_t index);  // into parent's child list (index 0: on top)
RECT WorkAreaFor(POINT pt);                               // the work area of the monitor at the point
MINMAXINFO QueryMinMax(Window* w);                       // WM_GETMINMAXINFO over the defaults
void Reorder(Window* w, HWND after, bool ownerZOrder);   // the z-order step of SetWindowPos
void LiftOwned(Window* w);                               // the top-level windows w owns go right above it
void SetFocusAwayFrom(Window* w);                        // the focus leaves w and its children
// The client rectangle for a window rectangle (WM_NCCALCSIZE; params: the
// three-rectangle form with the old rectangles and the WINDOWPOS).
RECT CalcClient(Window* w, const RECT& newRect, const RECT& oldRect, const RECT& oldClient, WINDOWPOS* wp,
                bool params);
bool OnThread(const Window* w);  // w lives and belongs to the calling thread
// The display hears whether windows of the top-level accept dropped files (ShellApi.cpp).
void DisplayDropAwareness(Window* top);

// Non-client metrics for the styles (border widths, caption, scroll bars).
struct FrameMetrics {
  int left = 0, top = 0, right = 0, bottom = 0;  // borders only
  int caption = 0;
  int vscroll = 0, hscroll = 0;
};
FrameMetrics FrameFor(DWORD style, DWORD exStyle);
RECT DefaultClientRect(DWORD style, DWORD exStyle, const RECT& windowRect);
// Non-client areas in window coordinates.
RECT CaptionRect(const Window* w);
RECT CaptionButtonRect(const Window* w, LRESULT ht);  // empty when the button is absent
RECT ScrollBarRect(const Window* w, int bar);          // window coordinates; empty when hidden
LRESULT DefaultHitTest(Window* w, POINT screenPt);
void SizeLoop(Window* w, WPARAM command, POINT startPt);
void TrackScrollBar(Window* w, int bar, POINT screenPt);
void TrackCaptionButton(Window* w, LRESULT ht);
void PaintNonClient(Window* w, HRGN region);  // region in screen coordinates; nil or 1: all
void PaintCaption(Window* w);
void PaintScrollBars(Window* w, HDC dc);
int ScrollPageClamp(const ScrollBarState& s, int pos);
// The window system's own scroll-bar functions: the first entries behind the
// public ones, which replacements may stand in front of (ScrollHooks.h).
int OwnSetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* si, bool redraw);
int OwnSetScrollPos(HWND hwnd, int bar, int pos, bool redraw);
bool OwnSetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, bool redraw);
bool OwnGetScrollInfo(HWND hwnd, int bar, SCROLLINFO* si);

// Painting.
void InvalidateInternal(Window* w, const Region* rgnClient, UINT flags);  // RDW_* semantics
void InvalidateParentArea(Window* w, const RECT& parentRect);
void PaintQueryInstall();
void Present(Window* top, const RECT& windowRect);
// Whether an input hold waits for the top-level to be drawn on the screen
// (Input.cpp), and the news that it is.
bool InputHoldWaitsFor(HWND topLevel);
void InputHoldDrawn(HWND topLevel);
// Whether the window or one below it waits to be painted.
bool PaintPending(Window* w);
void EnsureSurface(Window* top);
void ReleaseSurface(Window* top);
Region VisibleRegion(Window* w, bool window, bool clipChildren, bool clipSiblings);  // top-level surface coords
void EraseBackground(Window* w, HDC dc);
// Holds back the presents of one top-level's surface made on this thread
// while it lives, then presents their union once: a paint drawn in layers
// reaches the display whole.
class PresentBatch {
public:
  explicit PresentBatch(Window* top);
  ~PresentBatch();
  PresentBatch(const PresentBatch&) = delete;
  PresentBatch& operator=(const PresentBatch&) = delete;
  bool Takes(const Window* top, const RECT& rect);  // false when the rectangle is for another surface

private:
  HWND top_ = nullptr;
  RECT dirty_{};
  PresentBatch* outer_ = nullptr;
};

// Video frames shown in windows (WindowVideo.h).
bool HasVideoFrame(HWND hwnd);  // any thread
bool IsVideoFrameMessage(UINT msg);  // posted to the window when its frame changed
void VideoFrameChanged(Window* w);   // answers that message on the window's thread
// Draws the frame over the window's own painting; area: the update region
// the paint was for, client coordinates.
void PaintVideoFrame(Window* w, const Region& area);
void DropVideoFrame(HWND hwnd);  // after the window's handle was freed

// Input.
void InputInstall();
void WindowGone(Window* w);  // capture, focus, activation, tracking, caret
void ActivateTopLevel(Window* top, WPARAM how, bool setFocus = true);
void ActivateNext(Window* leaving);
bool IsOwnedByWindow(Window* w, Window* owner);
DWORD KeyStateFlags();  // MK_* of the buttons and shift keys now
bool ButtonDown(UINT vk);
// The button went up where the program does not hear of it (a window
// manager took the press over): up from now on, without a message.
void ForgetButton(UINT vk);
void SetCursorShape(HCURSOR cursor);
HCURSOR StandardCursor(int idc);
// The picture of a cursor made from one (ImageCursors.cpp); nil for others.
std::shared_ptr<const IDisplayBackend::TCursorImage> CursorImageOf(HCURSOR cursor);
// Drops a picture cursor's picture (true; also for cursors of other kinds);
// false for the program's named cursors, which stay.
bool ForgetImageCursor(HCURSOR cursor);
UINT DoubleClickTime();

// Display.
void DisplayCreate(Window* top);
void DisplayDestroy(Window* top);
void DisplaySync(Window* top, bool boundsChanged, bool showChanged, bool activate);
// A posted WM_SYSCOMMAND was handled: when it answered the window manager's
// iconify, maximise or restore, the display now shows what the program decided.
void DisplayCommandAnswered(HWND hwnd, WPARAM command);
void DisplayShape(Window* top);
void DisplayTitle(Window* top);
void DisplayIcon(Window* top);     // after WM_SETICON or a class icon change
void DisplayTaskbar(Window* top);  // after an extended style or owner change
// After a style or extended style change: a hidden window whose kind changed
// (managed by the window manager or not) is made again on the display, then
// its task-bar button follows the style.
void DisplayRestyle(Window* top);
// Shows the top-level at those bounds on the display only (the window keeps
// its own rectangle): the steps of an animation.
void DisplayMoveTo(Window* top, const RECT& screenBounds);
// Whether the window gets a task-bar button: WS_EX_APPWINDOW, or unowned and
// not a tool window.
bool HasTaskbarButton(const Window* top);
std::vector<struct MonitorData> Monitors();

struct MonitorData {
  RECT bounds{};
  RECT work{};
  bool primary = false;
};

// Modal loops running on this thread (move/size, scroll bar, caption button)
// dispatch everything they do not consume.
bool PumpOne(TMsg* msg);  // GetMessage; false on WM_QUIT (re-posted)

// System metrics table.
int Metric(int index);

// Dispatch depth of the thread; windows destroyed while it is above 0 are
// freed when it returns to 0.
struct DispatchScope {
  DispatchScope();
  ~DispatchScope();
};

}  // namespace wsys
