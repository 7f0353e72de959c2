#pragma once
// The display: where top-level windows appear and where input comes from.
// The window system keeps every top-level window's pixels in an image surface
// of its own (child windows draw into their top-level's surface) and tells
// the backend what changed; the backend shows the surfaces and turns its
// events into input for the window system (platform/user/WindowSystem.h).
//
// Two backends share this interface: HeadlessDisplay (nothing shown; input is
// injected, surfaces can be saved to PNG: what the tests use) and X11Display.
// Display() picks one on first use: X11 when DISPLAY is set, else headless;
// LUMIVO_DISPLAY=headless or x11 forces one.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/rtl/System.h"
#include "platform/user/Windows.h"

typedef struct _cairo_surface cairo_surface_t;

struct TDisplayMonitor {
  RECT bounds{};
  RECT workArea{};
  bool primary = false;
};

struct TTopLevelDesc {
  HWND hwnd = nullptr;
  HWND owner = nullptr;  // the top-level it stays above (transient for)
  RECT bounds{};         // screen coordinates
  bool popup = false;    // menus, hints and other pop-ups: not managed by a window manager
  bool toolWindow = false;
  bool topmost = false;
  bool taskbar = true;   // has a button of its own on the task bar
  UnicodeString title;
  // ---- output profiles: a pop-up whose class asks for a drop shadow
  // (CS_DROPSHADOW) is shown as a drop-down menu, which compositors shadow.
  bool dropShadow = false;
  // What a window manager may do to a managed window: a window whose border
  // is not sizeable keeps its size (its size limits are its size, which
  // follows the program's own resizes), and only one with a maximise box is
  // offered to be maximised.
  bool sizeable = true;
  bool maximizable = true;
};

// One picture of a window's icon: straight (not premultiplied) alpha,
// 0xAARRGGBB per pixel, rows top-down.
struct TDisplayIcon {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;
};

class IDisplayBackend {
public:
  virtual ~IDisplayBackend() = default;
  virtual const char* Name() const = 0;

  virtual void CreateTopLevel(const TTopLevelDesc& desc) = 0;
  virtual void DestroyTopLevel(HWND hwnd) = 0;
  virtual void ShowTopLevel(HWND hwnd, bool show, bool activate) = 0;
  virtual void MoveTopLevel(HWND hwnd, const RECT& bounds) = 0;
  // The visible shape in window coordinates; nil: the whole rectangle.
  virtual void SetTopLevelShape(HWND hwnd, const std::vector<RECT>* rects) = 0;
  virtual void SetTopLevelOwner(HWND hwnd, HWND owner) = 0;
  virtual void SetTopLevelTitle(HWND hwnd, const UnicodeString& title) = 0;
  virtual void RaiseTopLevel(HWND hwnd) = 0;
  virtual void ActivateTopLevel(HWND hwnd) = 0;
  // 255: opaque.
  virtual void SetTopLevelOpacity(HWND hwnd, BYTE alpha) = 0;
  // Whether the window has a task-bar button (the rule is the window
  // system's; the display only shows or skips it).
  virtual void SetTopLevelTaskbar(HWND hwnd, bool shown) = 0;
  // Minimised windows are iconified where they are (the window system keeps
  // its own minimised rectangle to itself); false brings one back.
  virtual void SetTopLevelIconic(HWND hwnd, bool iconic) = 0;
  // The window is maximised or back at its normal size: the window system
  // places it itself; the display tells the window manager, which otherwise
  // keeps a window it maximised at the size of the screen and offers to
  // maximise one the program maximised.
  virtual void SetTopLevelMaximized(HWND hwnd, bool maximized) = 0;
  // The window's style changed what the manager may do to it (see TTopLevelDesc).
  virtual void SetTopLevelFrame(HWND hwnd, bool sizeable, bool maximizable) = 0;
  // A press on a sizing border (edge: a WMSZ_* value) hands the resize to the
  // window manager, which drives it with the pointer from the screen point
  // on and keeps the window within the track sizes (a maximum of 0: none).
  // False where nobody can take it: the window system sizes the window itself.
  virtual bool StartManagerResize(HWND hwnd, int edge, POINT screenPt, SIZE minTrack, SIZE maxTrack) {
    (void)hwnd, (void)edge, (void)screenPt, (void)minTrack, (void)maxTrack;
    return false;
  }
  // The pictures of the window's icon, largest first (empty: none).
  virtual void SetTopLevelIcon(HWND hwnd, const std::vector<TDisplayIcon>& icons) = 0;
  // The rectangle (window coordinates) of the surface changed.
  virtual void Present(HWND hwnd, cairo_surface_t* surface, const RECT& dirty) = 0;
  // Whether what is presented to the window now reaches the screen: it is
  // shown and the display has exposed it since (a window manager may take a
  // while to frame and map it).
  virtual bool TopLevelExposed(HWND hwnd) const = 0;
  // Input pressed up to now (on the display: up to what it handled of the
  // program's requests, the presents before included) is told apart from
  // input pressed later: once the events of before are queued,
  // DisplayInputBoundary (platform/user/WindowSystem.h) is called on the UI
  // thread with the display's time of the boundary (the clock its input
  // events are stamped with), at once or from the event source's next pump.
  virtual void MarkInputBoundary() = 0;

  virtual void SetCursorShape(int idcShape) = 0;  // an IDC_* number
  virtual void WarpPointer(POINT screenPt) = 0;
  // The pointer goes to this window's top-level even outside it (nil: released).
  virtual void GrabPointer(HWND hwnd) = 0;

  // ---- images-links: cursors made from pictures ----
  struct TCursorImage {
    std::uint64_t id = 0;  // never reused: what the display makes of it may be kept by id
    TDisplayIcon picture;  // straight alpha, as icons
    POINT hotSpot{};
  };
  // Shows the picture as the pointer (the display may keep what it made of
  // it under the id until ForgetCursorImage).
  virtual void SetCursorImage(const TCursorImage& cursor) = 0;
  virtual void ForgetCursorImage(std::uint64_t id) = 0;

  virtual std::vector<TDisplayMonitor> Monitors() const = 0;
  // Whether a compositor blends the windows (opacity below 255 shows).
  virtual bool Composites() const = 0;
  // The source the UI thread's message loop waits on; nil when events are
  // only injected.
  virtual IMessageSource* EventSource() { return nullptr; }

  // ---- Clipboard and text input ------------------------------------------------------------------------
  // The clipboard's text (platform/user/Clipboard.h): shared with other
  // programs where the display can, else kept in the process. UI thread.
  virtual bool SetClipboardText(const UnicodeString& text) = 0;
  // False (and `text` emptied) when the clipboard holds no text.
  virtual bool GetClipboardText(UnicodeString& text) = 0;
  virtual bool ClipboardHasText() = 0;
  // The caret of the top-level's focus window moved: its rectangle in window
  // coordinates of the top-level, where an input method shows what is typed.
  virtual void SetTextCaret(HWND topLevel, const RECT& caret) = 0;

  // ---- treetabs: files dropped from other programs ----
  // Whether windows of the top-level accept dropped files: the display tells
  // other programs' drags (platform/user/ShellApi.h delivers the drops).
  virtual void SetTopLevelAcceptsFiles(HWND hwnd, bool accepts) = 0;
  // The user is busy: the screen saver and the display's power saving start
  // their wait again. Nothing on a display without either.
  virtual void ResetScreenSaver() {}
};

// The display in use, chosen on first use (see above). Must be asked on the
// thread that runs the user interface when it is X11.
IDisplayBackend& Display();
// Replaces the display (tests; nil: choose again on next use). The previous
// one is freed; no top-level window may exist.
void SetDisplay(std::unique_ptr<IDisplayBackend> display);
bool HasDisplay();

// Writes the pixels of a window (with its non-client area and its children,
// as painted into its top-level's surface) to a PNG file.
bool SaveWindowToPng(HWND hwnd, const UnicodeString& path);
