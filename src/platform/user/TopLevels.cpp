// Top-level windows on the display: what the window system tells the
// display about them, and what the display reports back (moves and close
// requests of the window manager).
#include "platform/display/Display.h"
#include "platform/user/WindowImpl.h"
#include "platform/user/WindowSystem.h"

namespace wsys {

// ---- Display glue -----------------------------------------------------------------------------------

namespace {
TTopLevelDesc Describe(Window* top) {
  TTopLevelDesc d;
  d.hwnd = top->handle;
  d.owner = HandleOf(top->owner);
  d.bounds = ScreenRect(top);
  d.popup = (top->style & WS_POPUP) && !(top->style & WS_CAPTION) && !(top->exStyle & WS_EX_APPWINDOW);
  d.toolWindow = (top->exStyle & WS_EX_TOOLWINDOW) != 0;
  d.topmost = (top->exStyle & WS_EX_TOPMOST) != 0;
  d.title = top->text;
  return d;
}
}  // namespace

void DisplayCreate(Window* top) {
  if (top->displayCreated) return;
  Display().CreateTopLevel(Describe(top));
  top->displayCreated = true;
  if (top->shape) DisplayShape(top);
}

void DisplayDestroy(Window* top) {
  if (!top->displayCreated) return;
  top->displayCreated = false;
  if (HasDisplay()) Display().DestroyTopLevel(top->handle);
}

void DisplaySync(Window* top, bool boundsChanged, bool showChanged, bool activate) {
  if (!top->displayCreated) return;
  if (boundsChanged) Display().MoveTopLevel(top->handle, ScreenRect(top));
  if (showChanged) {
    bool shown = (top->style & WS_VISIBLE) != 0;
    if (shown) {
      EnsureSurface(top);
      Present(top, RECT{0, 0, top->Width(), top->Height()});
    }
    Display().ShowTopLevel(top->handle, shown, activate);
  }
}

void DisplayTitle(Window* top) {
  if (top->displayCreated) Display().SetTopLevelTitle(top->handle, top->text);
}

void DisplayShape(Window* top) {
  if (!top->displayCreated) return;
  if (!top->shape) {
    Display().SetTopLevelShape(top->handle, nullptr);
    return;
  }
  std::vector<RECT> rects = top->shape->Rects();
  Display().SetTopLevelShape(top->handle, &rects);
}

}  // namespace wsys

using namespace wsys;

// ---- Entry points for the display ----------------------------------------------------------------------

void DisplayMovedTopLevel(HWND topLevel, const RECT& bounds) {
  Window* top = Find(topLevel);
  if (!top || !top->IsTopLevel()) return;
  RECT r = ScreenRect(top);
  if (EqualRect(&r, &bounds)) return;
  SetWindowPos(topLevel, nullptr, bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void DisplayCloseRequest(HWND topLevel) {
  if (Find(topLevel)) PostMessage(topLevel, WM_SYSCOMMAND, SC_CLOSE, 0);
}
