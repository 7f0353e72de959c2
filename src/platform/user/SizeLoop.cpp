// The window system's move and size loop (WM_SYSCOMMAND SC_MOVE / SC_SIZE),
// driven by the mouse or, started with no button down, by the keyboard.
#include <algorithm>

#include "platform/display/Display.h"
#include "platform/user/WindowImpl.h"

namespace wsys {

// ---- Move and size loop ------------------------------------------------------------------------------------

namespace {

// A top-level sized by the mouse under a window manager: the manager drives
// the resize (its moves come back as reports, placing the window), within
// the window's track sizes. The press ends with the manager, which keeps the
// release: the window system forgets the button. False when the display
// sizes nothing itself.
bool ManagerSizes(Window* w, WPARAM edge, POINT start) {
  HWND h = w->handle;
  MINMAXINFO mmi{};
  mmi.ptMinTrackSize = POINT{Metric(SM_CXMINTRACK), Metric(SM_CYMINTRACK)};
  mmi.ptMaxTrackSize = POINT{Metric(SM_CXMAXTRACK), Metric(SM_CYMAXTRACK)};
  Send(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  if (!Find(h)) return true;
  if (!Display().StartManagerResize(h, static_cast<int>(edge), start, SIZE{mmi.ptMinTrackSize.x, mmi.ptMinTrackSize.y},
                                    SIZE{mmi.ptMaxTrackSize.x, mmi.ptMaxTrackSize.y}))
    return false;
  if (GetCapture() == h) ReleaseCapture();
  ForgetButton(VK_LBUTTON);
  Send(w, WM_ENTERSIZEMOVE, 0, 0);
  if (Find(h)) Send(w, WM_EXITSIZEMOVE, 0, 0);
  return true;
}

}  // namespace

// Moves or sizes the window until the button is released (Enter ends too,
// Escape puts it back). Started from the system menu with no button down, the
// keyboard drives it: arrows move the window, or pick the edges to size and
// then move them, 8 pixels a press; the mouse moves it on from where it
// is; Enter or a click ends.
void SizeLoop(Window* w, WPARAM command, POINT start) {
  HWND h = w->handle;
  bool move = (command & 0xFFF0) == SC_MOVE;
  WPARAM edge = command & 0x0F;
  const bool keyboard = !ButtonDown(VK_LBUTTON);
  if (w->style & (WS_MAXIMIZE | WS_MINIMIZE)) return;
  if (!move && !keyboard && (edge < WMSZ_LEFT || edge > WMSZ_BOTTOMRIGHT)) return;
  if (!move && keyboard) edge = 0;  // the first arrows choose
  if (keyboard) GetCursorPos(&start);
  if (!move && !keyboard && w->IsTopLevel() && w->displayCreated && ManagerSizes(w, edge, start)) return;
  RECT orig = w->rect;                                   // parent-client coordinates
  POINT po = w->parent ? ClientOrigin(w->parent) : POINT{0, 0};  // parent client origin on screen
  Send(w, WM_ENTERSIZEMOVE, 0, 0);
  if (!Find(h)) return;
  SetCapture(h);
  MINMAXINFO mmi{};
  if (!move) {
    mmi.ptMinTrackSize = POINT{Metric(SM_CXMINTRACK), Metric(SM_CYMINTRACK)};
    mmi.ptMaxTrackSize = POINT{Metric(SM_CXMAXTRACK), Metric(SM_CYMAXTRACK)};
    Send(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  }
  POINT mouse = start;    // where the pointer is
  POINT keys{0, 0};       // what the arrows added
  // Places the window for the pointer and the arrows; false when it went away.
  auto track = [&]() {
    int dx = mouse.x - start.x + keys.x, dy = mouse.y - start.y + keys.y;
    RECT r = orig;
    OffsetRect(&r, po.x, po.y);  // screen coordinates for the notifications
    if (move) {
      OffsetRect(&r, dx, dy);
      Send(w, WM_MOVING, 0, reinterpret_cast<LPARAM>(&r));
    } else {
      if (edge == 0) return true;
      bool left = edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT;
      bool right = edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT;
      bool top = edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT;
      bool bottom = edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT;
      if (left) r.left += dx;
      if (right) r.right += dx;
      if (top) r.top += dy;
      if (bottom) r.bottom += dy;
      int width = std::clamp<int>(r.right - r.left, mmi.ptMinTrackSize.x, std::max(mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x));
      int height = std::clamp<int>(r.bottom - r.top, mmi.ptMinTrackSize.y, std::max(mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y));
      if (left) r.left = r.right - width; else r.right = r.left + width;
      if (top) r.top = r.bottom - height; else r.bottom = r.top + height;
      Send(w, WM_SIZING, edge, reinterpret_cast<LPARAM>(&r));
    }
    if (!Find(h)) return false;
    OffsetRect(&r, -po.x, -po.y);
    SetWindowPos(h, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | (move ? SWP_NOSIZE : 0));
    if (Find(h)) UpdateWindow(h);
    return Find(h) != nullptr;
  };
  // An arrow while sizing by keyboard: the first on an axis picks that edge.
  auto pickEdge = [&](WPARAM vk) {
    const bool horizontal = vk == VK_LEFT || vk == VK_RIGHT;
    const bool hasHorizontal = edge == WMSZ_LEFT || edge == WMSZ_RIGHT || edge >= WMSZ_TOPLEFT;
    const bool hasVertical = edge == WMSZ_TOP || edge == WMSZ_BOTTOM || edge >= WMSZ_TOPLEFT;
    if (horizontal && !hasHorizontal) {
      const bool l = vk == VK_LEFT;
      edge = edge == WMSZ_TOP ? (l ? WMSZ_TOPLEFT : WMSZ_TOPRIGHT)
           : edge == WMSZ_BOTTOM ? (l ? WMSZ_BOTTOMLEFT : WMSZ_BOTTOMRIGHT) : (l ? WMSZ_LEFT : WMSZ_RIGHT);
      return true;
    }
    if (!horizontal && !hasVertical) {
      const bool t = vk == VK_UP;
      edge = edge == WMSZ_LEFT ? (t ? WMSZ_TOPLEFT : WMSZ_BOTTOMLEFT)
           : edge == WMSZ_RIGHT ? (t ? WMSZ_TOPRIGHT : WMSZ_BOTTOMRIGHT) : (t ? WMSZ_TOP : WMSZ_BOTTOM);
      return true;
    }
    return false;
  };
  TMsg m;
  bool cancel = false;
  while (Find(h) && GetCapture() == h) {
    if (!PumpOne(&m)) break;
    if (!Find(h)) return;
    if (m.message == WM_MOUSEMOVE || m.message == WM_NCMOUSEMOVE) {
      mouse = m.pt;
      if (!track()) return;
      continue;
    }
    if (m.message == WM_LBUTTONUP || m.message == WM_NCLBUTTONUP) break;
    if (keyboard && (m.message == WM_LBUTTONDOWN || m.message == WM_NCLBUTTONDOWN)) break;
    if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
      if (m.wParam == VK_ESCAPE) {
        cancel = true;
        break;
      }
      if (m.wParam == VK_RETURN) break;
      if (keyboard && (m.wParam == VK_LEFT || m.wParam == VK_RIGHT || m.wParam == VK_UP || m.wParam == VK_DOWN)) {
        if (move || !pickEdge(m.wParam)) {
          keys.x += m.wParam == VK_LEFT ? -8 : m.wParam == VK_RIGHT ? 8 : 0;
          keys.y += m.wParam == VK_UP ? -8 : m.wParam == VK_DOWN ? 8 : 0;
        }
        if (!track()) return;
      }
      continue;
    }
    if ((m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) ||
        (m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCMBUTTONDBLCLK) || m.message == WM_KEYUP ||
        m.message == WM_SYSKEYUP || m.message == WM_CHAR)
      continue;
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  if (!Find(h)) return;
  if (cancel)
    SetWindowPos(h, nullptr, orig.left, orig.top, orig.right - orig.left, orig.bottom - orig.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  if (GetCapture() == h) ReleaseCapture();
  if (Find(h)) Send(w, WM_EXITSIZEMOVE, 0, 0);
}

}  // namespace wsys
