#pragma once
// The X11 display: every top-level window is an X window without window
// manager decorations (pop-ups are override-redirect), owned windows are
// transient for their owner, shapes go through the shape extension, and the
// surfaces are shown with XPutImage. X events become input of the window
// system and exposures become invalidation; what the window manager does to
// a window (placing, iconifying, restoring, closing) goes back to the window
// system, except the answers to the display's own requests.
//
// Text: the clipboard is the CLIPBOARD selection (UTF-8 on the wire, the
// program's copy read directly while it owns it); keys go through the input
// method (XMODIFIERS, else Xlib's built-in compose handling) with an input
// context per top-level window that had the focus. Opening the display sets
// LC_CTYPE (only) to a UTF-8 locale when the program has none: Xlib's input
// methods and compose tables follow it.
#include <map>
#include <memory>

#include "platform/display/Display.h"

class X11Display : public IDisplayBackend, public IMessageSource {
public:
  // Nil when the display cannot be opened or has no 24-bit true-colour visual.
  static std::unique_ptr<X11Display> Open(const char* name);
  ~X11Display() override;
  const char* Name() const override { return "x11"; }

  void CreateTopLevel(const TTopLevelDesc& desc) override;
  void DestroyTopLevel(HWND hwnd) override;
  void ShowTopLevel(HWND hwnd, bool show, bool activate) override;
  void MoveTopLevel(HWND hwnd, const RECT& bounds) override;
  void SetTopLevelShape(HWND hwnd, const std::vector<RECT>* rects) override;
  void SetTopLevelOwner(HWND hwnd, HWND owner) override;
  void SetTopLevelTitle(HWND hwnd, const UnicodeString& title) override;
  void RaiseTopLevel(HWND hwnd) override;
  void ActivateTopLevel(HWND hwnd) override;
  void SetTopLevelOpacity(HWND hwnd, BYTE alpha) override;
  void SetTopLevelTaskbar(HWND hwnd, bool shown) override;
  void SetTopLevelIconic(HWND hwnd, bool iconic) override;
  void SetTopLevelMaximized(HWND hwnd, bool maximized) override;
  void SetTopLevelFrame(HWND hwnd, bool sizeable, bool maximizable) override;
  bool StartManagerResize(HWND hwnd, int edge, POINT screenPt, SIZE minTrack, SIZE maxTrack) override;
  void SetTopLevelIcon(HWND hwnd, const std::vector<TDisplayIcon>& icons) override;
  void Present(HWND hwnd, cairo_surface_t* surface, const RECT& dirty) override;
  bool TopLevelExposed(HWND hwnd) const override;
  void MarkInputBoundary() override;
  void SetCursorShape(int idcShape) override;
  void SetCursorImage(const TCursorImage& cursor) override;
  void ForgetCursorImage(std::uint64_t id) override;
  void WarpPointer(POINT screenPt) override;
  void GrabPointer(HWND hwnd) override;
  std::vector<TDisplayMonitor> Monitors() const override;
  bool Composites() const override;
  IMessageSource* EventSource() override { return this; }
  bool SetClipboardText(const UnicodeString& text) override;
  bool GetClipboardText(UnicodeString& text) override;
  bool ClipboardHasText() override;
  void SetTextCaret(HWND topLevel, const RECT& caret) override;
  void SetTopLevelAcceptsFiles(HWND hwnd, bool accepts) override;
  void ResetScreenSaver() override;

  // The longest wait for each step of another clipboard owner (2 s at first).
  void SetSelectionTimeout(int ms);
  // The X window of a top-level (0: none), for tests acting as another client.
  unsigned long NativeWindow(HWND hwnd) const;
  // Returns once the server has handled every request sent so far (tests
  // acting as another client wait for what the program asked).
  void Sync();

  // IMessageSource
  void Pump() override;
  int WaitFd() const override;
  bool HasPending() const override;

private:
  struct Impl;
  explicit X11Display(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};
