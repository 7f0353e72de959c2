// Top-level windows on the display: what the window system tells the
// display about them (place, visibility, minimised state, task-bar button,
// icon), and what the display reports back (moves, iconifying and close
// requests of the window manager).
#include <cstdint>

#include "platform/display/Display.h"
#include "platform/user/WindowImpl.h"
#include "platform/user/WindowSystem.h"

namespace wsys {

namespace {

TTopLevelDesc Describe(Window* top) {
  TTopLevelDesc d;
  d.hwnd = top->handle;
  d.owner = HandleOf(top->owner);
  d.bounds = ScreenRect(top);
  // A thin border (menus, hints) is no caption: only a whole caption makes it managed.
  d.popup = (top->style & WS_POPUP) && (top->style & WS_CAPTION) != WS_CAPTION && !(top->exStyle & WS_EX_APPWINDOW);
  d.toolWindow = (top->exStyle & WS_EX_TOOLWINDOW) != 0;
  d.topmost = (top->exStyle & WS_EX_TOPMOST) != 0;
  d.taskbar = HasTaskbarButton(top);
  d.title = top->text;
  d.dropShadow = d.popup && top->cls && (top->cls->style & CS_DROPSHADOW);
  d.sizeable = (top->style & WS_THICKFRAME) != 0;
  d.maximizable = (top->style & WS_MAXIMIZEBOX) != 0;
  return d;
}

// The axes on which a rectangle covers its work area: bit 1 vertical, 2 horizontal.
int CoveredAxes(const RECT& r) {
  RECT work = WorkAreaFor(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  return (r.top <= work.top && r.bottom >= work.bottom ? 1 : 0) | (r.left <= work.left && r.right >= work.right ? 2 : 0);
}

// The manager maximised the window on one axis or both while it held it in
// the normal state: the place it leaves is its normal one. The manager's
// last moves that brought the window where it is, each stretching it over
// the work area on an axis more, were the steps of this maximise told before
// their state: the place before the first of them is the normal one. A move
// that stretches it over no further axis (a drag by the user) is no step.
void NoteNormalPlace(Window* top) {
  RECT place = ScreenRect(top);
  for (auto it = top->managerMoves.rbegin(); it != top->managerMoves.rend(); ++it) {
    const int before = CoveredAxes(it->from), after = CoveredAxes(it->to);
    if (!EqualRect(&it->to, &place) || (after & ~before) == 0 || (before & ~after) != 0) break;
    place = it->from;
  }
  top->managerMoves.clear();
  top->restoreRect = place;
  top->hasRestoreRect = true;
  top->keepRestoreRect = true;
}

// The bitmaps GetIconInfo hands out, deleted with it.
struct IconBitmaps {
  ICONINFO info;
  bool ok;
  explicit IconBitmaps(HICON icon) : ok(icon && GetIconInfo(icon, &info)) {}
  ~IconBitmaps() {
    if (!ok) return;
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
  }
  IconBitmaps(const IconBitmaps&) = delete;
  IconBitmaps& operator=(const IconBitmaps&) = delete;
};

// Rows top-down, 0x00RRGGBB (with the alpha byte of a 32-bit bitmap).
std::vector<std::uint32_t> Pixels32(HBITMAP bitmap, int width, int height) {
  BITMAPINFO bi;
  bi.bmiHeader.biWidth = width;
  bi.bmiHeader.biHeight = -height;
  bi.bmiHeader.biBitCount = 32;
  std::vector<std::uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  if (GetDIBits(nullptr, bitmap, 0, static_cast<UINT>(height), pixels.data(), &bi, DIB_RGB_COLORS) != height) return {};
  return pixels;
}

// The icon as straight-alpha pixels: a colour bitmap with alpha keeps it,
// otherwise the mask decides (set bits are transparent). A monochrome icon
// has the mask above its black-and-white picture.
bool IconPicture(HICON icon, TDisplayIcon* out) {
  IconBitmaps bits(icon);
  if (!bits.ok || !bits.info.hbmMask) return false;
  BITMAP mb;
  if (!GetObject(bits.info.hbmMask, sizeof mb, &mb)) return false;
  bool mono = bits.info.hbmColor == nullptr;
  int width = mb.bmWidth, height = mono ? mb.bmHeight / 2 : mb.bmHeight;
  if (width <= 0 || height <= 0) return false;
  std::vector<std::uint32_t> mask = Pixels32(bits.info.hbmMask, width, mb.bmHeight);
  std::vector<std::uint32_t> color =
      mono ? std::vector<std::uint32_t>(mask.begin() + width * height, mask.end())
           : Pixels32(bits.info.hbmColor, width, height);
  if (mask.empty() || color.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) return false;
  bool hasAlpha = false;
  if (!mono)
    for (std::uint32_t p : color) hasAlpha = hasAlpha || (p >> 24) != 0;
  out->width = width;
  out->height = height;
  out->argb.resize(color.size());
  for (size_t i = 0; i < color.size(); ++i) {
    std::uint32_t alpha = hasAlpha ? color[i] >> 24 : ((mask[i] & 0x00FFFFFF) ? 0 : 255);
    out->argb[i] = (alpha << 24) | (color[i] & 0x00FFFFFF);
  }
  return true;
}

// A manager that ignores what the window told it maximised one without a
// maximise box (on one axis or both): the window goes back to its normal
// place with its size, and the manager hears that it is not maximised.
void RefuseMaximize(Window* top) {
  HWND hwnd = top->handle;
  top->managerMaxVert = top->managerMaxHorz = false;
  top->displayMaximized = top->displayMaximizedReported = false;
  Display().SetTopLevelMaximized(hwnd, false);
  if (top->keepRestoreRect && top->hasRestoreRect) {
    const RECT n = top->restoreRect;
    top->keepRestoreRect = false;
    SetWindowPos(hwnd, nullptr, n.left, n.top, n.right - n.left, n.bottom - n.top, SWP_NOZORDER | SWP_NOACTIVATE);
    if (!Find(hwnd)) return;
  }
  DisplayMoveTo(top, ScreenRect(top));
}

}  // namespace

bool HasTaskbarButton(const Window* top) {
  return (top->exStyle & WS_EX_APPWINDOW) || (!top->owner && !(top->exStyle & WS_EX_TOOLWINDOW));
}

void DisplayCreate(Window* top) {
  if (top->displayCreated) return;
  TTopLevelDesc desc = Describe(top);
  Display().CreateTopLevel(desc);
  top->displayCreated = true;
  top->displayBounds = desc.bounds;
  top->displayIconic = false;
  top->displayTaskbar = desc.taskbar;
  top->displayPopup = desc.popup;
  top->displaySizeable = desc.sizeable;
  top->displayMaximizable = desc.maximizable;
  if (top->shape) DisplayShape(top);
  if ((top->exStyle & WS_EX_LAYERED) && (top->layerFlags & LWA_ALPHA))
    Display().SetTopLevelOpacity(top->handle, top->layerAlpha);
  DisplayIcon(top);
  DisplayDropAwareness(top);
}

void DisplayDestroy(Window* top) {
  if (!top->displayCreated) return;
  top->displayCreated = false;
  if (HasDisplay()) Display().DestroyTopLevel(top->handle);
}

void DisplayMoveTo(Window* top, const RECT& screenBounds) {
  if (!top->displayCreated || EqualRect(&screenBounds, &top->displayBounds)) return;
  top->displayBounds = screenBounds;
  Display().MoveTopLevel(top->handle, screenBounds);
}

void DisplaySync(Window* top, bool boundsChanged, bool showChanged, bool activate) {
  if (!top->displayCreated) return;
  bool iconic = (top->style & WS_MINIMIZE) != 0;
  if (iconic == top->displayIconic) {
    top->displayIconicReported = false;  // the program followed the window manager
  } else if (!top->displayIconicReported) {
    top->displayIconic = iconic;
    Display().SetTopLevelIconic(top->handle, iconic);
  }
  // Minimised from the maximised state, the window stays maximised for the
  // manager, which brings it back so.
  bool maximized = (top->style & WS_MAXIMIZE) || (iconic && top->restoreMaximized);
  if (maximized == top->displayMaximized) {
    top->displayMaximizedReported = false;
  } else if (!top->displayMaximizedReported) {
    // Before the move: a manager keeps a window it holds maximised at the
    // size of the screen.
    top->displayMaximized = maximized;
    top->managerMaxVert = top->managerMaxHorz = maximized;
    Display().SetTopLevelMaximized(top->handle, maximized);
  }
  // A minimised window keeps its place on the display: its rectangle in the
  // window system is out of sight only for the window system's sake.
  if (boundsChanged && !iconic) DisplayMoveTo(top, ScreenRect(top));
  if (showChanged) {
    bool shown = (top->style & WS_VISIBLE) != 0;
    if (shown) {
      EnsureSurface(top);
      Present(top, RECT{0, 0, top->Width(), top->Height()});
    }
    Display().ShowTopLevel(top->handle, shown, activate);
  }
}

void DisplayCommandAnswered(HWND hwnd, WPARAM command) {
  const WPARAM sc = command & 0xFFF0;
  if (sc != SC_MINIMIZE && sc != SC_MAXIMIZE && sc != SC_RESTORE) return;
  Window* top = Find(hwnd);
  if (!top || !top->IsTopLevel()) return;
  bool answered = false;
  // A command of an earlier report (a minimise still queued when the manager
  // brought the window back) answers nothing of the latest one.
  if (top->displayIconicReported && sc != SC_MAXIMIZE && (sc == SC_MINIMIZE) == top->displayIconic) {
    top->displayIconicReported = false;
    answered = true;
  }
  if (top->displayMaximizedReported && sc != SC_MINIMIZE && (sc == SC_MAXIMIZE) == top->displayMaximized) {
    top->displayMaximizedReported = false;
    top->keepRestoreRect = false;
    answered = true;
  }
  // A command refused (or answered otherwise) takes the display back to the
  // program's state.
  if (answered) DisplaySync(top, false, false, false);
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

void DisplayTaskbar(Window* top) {
  if (!top->displayCreated) return;
  bool shown = HasTaskbarButton(top);
  if (shown == top->displayTaskbar) return;
  top->displayTaskbar = shown;
  Display().SetTopLevelTaskbar(top->handle, shown);
}

void DisplayRestyle(Window* top) {
  // A window made visible keeps its kind: the window manager has taken it
  // (or not) already. A hidden one, such as a form whose task-bar button is
  // switched on after its handle was made, is made again as the new kind.
  if (top->displayCreated && !(top->style & WS_VISIBLE) && Describe(top).popup != top->displayPopup) {
    DisplayDestroy(top);
    DisplayCreate(top);
    return;
  }
  DisplayTaskbar(top);
  TTopLevelDesc d = Describe(top);
  if (top->displayCreated && !top->displayPopup &&
      (d.sizeable != top->displaySizeable || d.maximizable != top->displayMaximizable)) {
    top->displaySizeable = d.sizeable;
    top->displayMaximizable = d.maximizable;
    Display().SetTopLevelFrame(top->handle, d.sizeable, d.maximizable);
  }
}

void DisplayIcon(Window* top) {
  if (!top->displayCreated) return;
  HICON big = top->iconBig ? top->iconBig : (top->cls ? top->cls->icon : nullptr);
  HICON small = top->iconSmall ? top->iconSmall : (top->cls ? top->cls->iconSm : nullptr);
  std::vector<TDisplayIcon> icons;
  for (HICON icon : {big, small}) {
    TDisplayIcon picture;
    if (icon && (icon == big || small != big) && IconPicture(icon, &picture)) icons.push_back(std::move(picture));
  }
  if (icons.size() == 2 && icons[1].width * icons[1].height > icons[0].width * icons[0].height)
    std::swap(icons[0], icons[1]);
  Display().SetTopLevelIcon(top->handle, icons);
}

}  // namespace wsys

using namespace wsys;

// ---- Entry points for the display ----------------------------------------------------------------------

void DisplayMovedTopLevel(HWND topLevel, const RECT& bounds) {
  Window* top = Find(topLevel);
  if (!top || !top->IsTopLevel() || !top->displayCreated) return;
  if (top->style & WS_MINIMIZE) return;  // the display keeps the place it had
  if (EqualRect(&bounds, &top->displayBounds)) return;
  top->displayBounds = bounds;
  RECT r = ScreenRect(top);
  if (EqualRect(&r, &bounds)) return;
  // Moves in the normal state are noted for the normal place: once the
  // manager has said it maximised an axis, none of its moves is.
  const bool normal =
      !(top->style & WS_MAXIMIZE) && !top->managerMaxVert && !top->managerMaxHorz && !top->displayIconic;
  SetWindowPos(topLevel, nullptr, bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  if (!normal || !(top = Find(topLevel))) return;
  if (top->managerMoves.size() == 4) top->managerMoves.erase(top->managerMoves.begin());
  top->managerMoves.push_back(Window::ManagerMove{r, ScreenRect(top)});
}

void DisplayIconicChanged(HWND topLevel, bool iconic) {
  Window* top = Find(topLevel);
  if (!top || !top->IsTopLevel() || !top->displayCreated || top->displayIconic == iconic) return;
  top->displayIconic = iconic;
  bool minimised = (top->style & WS_MINIMIZE) != 0;
  // Until the program has answered, nothing may take the display back to the
  // window's old state: a window restored from the task bar and moved, drawn
  // or enabled before its SC_RESTORE arrives would be iconified again.
  top->displayIconicReported = iconic != minimised;
  if (iconic && !minimised) PostMessage(topLevel, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  if (!iconic && minimised) PostMessage(topLevel, WM_SYSCOMMAND, SC_RESTORE, 0);
}

void DisplayMaximizedChanged(HWND topLevel, bool vert, bool horz) {
  Window* top = Find(topLevel);
  if (!top || !top->IsTopLevel() || !top->displayCreated) return;
  const bool wasNormal = !top->managerMaxVert && !top->managerMaxHorz;
  top->managerMaxVert = vert;
  top->managerMaxHorz = horz;
  const bool minimised = (top->style & WS_MINIMIZE) != 0;
  const bool zoomed = (top->style & WS_MAXIMIZE) != 0;
  if (wasNormal && (vert || horz) && !zoomed && !minimised) NoteNormalPlace(top);
  if ((vert || horz) && !zoomed && !minimised && !(top->style & WS_MAXIMIZEBOX)) {
    RefuseMaximize(top);
    return;
  }
  // Back to the normal state on both axes, the manager places the window
  // itself: what was noted on the way out is not kept past it.
  if (!vert && !horz && !zoomed) top->keepRestoreRect = false;
  // One axis only: a step on the way to the other state, or a window the
  // manager stretched one way; the program's state holds.
  const bool maximized = vert && horz;
  if (vert != horz || top->displayMaximized == maximized) return;
  top->displayMaximized = maximized;
  // Minimised, the window keeps what it will come back as.
  if (minimised) return;
  top->displayMaximizedReported = maximized != zoomed;
  if (maximized && !zoomed) PostMessage(topLevel, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  if (!maximized && zoomed) PostMessage(topLevel, WM_SYSCOMMAND, SC_RESTORE, 0);
}

void DisplayCloseRequest(HWND topLevel) {
  if (Find(topLevel)) PostMessage(topLevel, WM_SYSCOMMAND, SC_CLOSE, 0);
}
