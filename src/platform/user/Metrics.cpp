// System metrics and parameters, monitors, frame sizes and the standard cursors.
#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/display/Display.h"
#include "platform/user/WindowImpl.h"

namespace wsys {

namespace {

// The one table of fixed sizes (the classic look); the screen-dependent
// entries are computed from the monitors.
struct MetricEntry {
  int index;
  int value;
};
// Metric searches this table from front to back after its switch has dealt with the
// screen-dependent entries. An index handled in that switch must not be added here, since its
// table value would never be read.
constexpr MetricEntry kMetrics[] = {
    {SM_CXVSCROLL, 17},    {SM_CYHSCROLL, 17},    {SM_CYCAPTION, 19},       {SM_CXBORDER, 1},
    {SM_CYBORDER, 1},      {SM_CXDLGFRAME, 3},    {SM_CYDLGFRAME, 3},       {SM_CYVTHUMB, 17},
    {SM_CXHTHUMB, 17},     {SM_CXICON, 32},       {SM_CYICON, 32},          {SM_CXCURSOR, 32},
    {SM_CYCURSOR, 32},     {SM_CYMENU, 19},       {SM_CYVSCROLL, 17},       {SM_CXHSCROLL, 17},
    {SM_SWAPBUTTON, 0},    {SM_CXMIN, 112},       {SM_CYMIN, 27},           {SM_CXSIZE, 18},
    {SM_CYSIZE, 18},       {SM_CXFRAME, 4},       {SM_CYFRAME, 4},          {SM_CXMINTRACK, 112},
    {SM_CYMINTRACK, 27},   {SM_CXDOUBLECLK, 4},   {SM_CYDOUBLECLK, 4},      {SM_CXICONSPACING, 75},
    {SM_CYICONSPACING, 75}, {SM_MENUDROPALIGNMENT, 0}, {SM_CMOUSEBUTTONS, 3}, {SM_CXEDGE, 2},
    {SM_CYEDGE, 2},        {SM_CXSMICON, 16},     {SM_CYSMICON, 16},        {SM_CYSMCAPTION, 15},
    {SM_CXSMSIZE, 12},     {SM_CYSMSIZE, 14},     {SM_CXMENUSIZE, 18},      {SM_CYMENUSIZE, 18},
    {SM_CXMINIMIZED, 160}, {SM_CYMINIMIZED, 24},  {SM_CXDRAG, 4},           {SM_CYDRAG, 4},
    {SM_CXMENUCHECK, 13},  {SM_CYMENUCHECK, 13},  {SM_MOUSEWHEELPRESENT, 1}, {SM_SAMEDISPLAYFORMAT, 1},
    {SM_CXFOCUSBORDER, 1}, {SM_CYFOCUSBORDER, 1}, {SM_REMOTESESSION, 0},
};

// The bounding box of the monitors. It starts from an empty rectangle and relies on UnionRect
// ignoring empty input. With monitors {0,0,1920,1080} and {-1280,0,0,1024} the result is
// {-1280,0,1920,1080}, so left and top may be negative.
RECT VirtualScreen() {
  std::vector<MonitorData> mons = Monitors();
  RECT r{0, 0, 0, 0};
  for (const MonitorData& m : mons) UnionRect(&r, &r, &m.bounds);
  return r;
}

// Takes the first monitor flagged primary. Monitors() never returns an empty list and flags one
// entry itself if the display flagged none, so the last line is only a guard.
MonitorData Primary() {
  std::vector<MonitorData> mons = Monitors();
  for (const MonitorData& m : mons)
    if (m.primary) return m;
  return mons.empty() ? MonitorData{} : mons.front();
}

}  // namespace

// A fresh snapshot on each call. The order matters: MonitorHandle and GetMonitorInfo use the
// position in this list as the monitor's identity.
std::vector<MonitorData> Monitors() {
  std::vector<MonitorData> out;
  for (const TDisplayMonitor& m : Display().Monitors()) out.push_back(MonitorData{m.bounds, m.workArea, m.primary});
  // Without a reported monitor a single 1024 x 768 one is made up, all of it work area, so callers
  // can index the list and divide the screen without testing for an empty one.
  if (out.empty()) out.push_back(MonitorData{RECT{0, 0, 1024, 768}, RECT{0, 0, 1024, 768}, true});
  bool anyPrimary = std::any_of(out.begin(), out.end(), [](const MonitorData& m) { return m.primary; });
  // Lookups of the primary monitor count on a flagged entry, so the first monitor is promoted when
  // the display names none.
  if (!anyPrimary) out.front().primary = true;
  return out;
}

// Screen-dependent values are computed anew from the current monitors, so a changed display shows
// at the next call. The other values come from kMetrics.
int Metric(int index) {
  switch (index) {
    case SM_CXSCREEN: {
      RECT b = Primary().bounds;
      return b.right - b.left;
    }
    case SM_CYSCREEN: {
      RECT b = Primary().bounds;
      return b.bottom - b.top;
    }
    case SM_CXFULLSCREEN: {
      RECT w = Primary().work;
      return w.right - w.left;
    }
    case SM_CYFULLSCREEN: {
      RECT w = Primary().work;
      // The caption is taken off the work height: a work area 768 high gives 768 - 19 = 749.
      return w.bottom - w.top - Metric(SM_CYCAPTION);
    }
    case SM_CXMAXIMIZED: {
      RECT w = Primary().work;
      // Leaves room for the sizing frame on both sides: a work area 1024 wide gives 1024 + 2 * 4 =
      // 1032.
      return w.right - w.left + 2 * Metric(SM_CXFRAME);
    }
    case SM_CYMAXIMIZED: {
      RECT w = Primary().work;
      return w.bottom - w.top + 2 * Metric(SM_CYFRAME);
    }
    // The tracking limits use the box around all monitors rather than the primary one, so a window
    // can be sized across several screens.
    case SM_CXMAXTRACK: {
      RECT v = VirtualScreen();
      return v.right - v.left + 2 * Metric(SM_CXFRAME);
    }
    case SM_CYMAXTRACK: {
      RECT v = VirtualScreen();
      return v.bottom - v.top + 2 * Metric(SM_CYFRAME);
    }
    case SM_XVIRTUALSCREEN: return VirtualScreen().left;
    case SM_YVIRTUALSCREEN: return VirtualScreen().top;
    case SM_CXVIRTUALSCREEN: {
      RECT v = VirtualScreen();
      return v.right - v.left;
    }
    case SM_CYVIRTUALSCREEN: {
      RECT v = VirtualScreen();
      return v.bottom - v.top;
    }
    case SM_CMONITORS: return static_cast<int>(Monitors().size());
    default: break;
  }
  // An unknown index gives 0, which a caller cannot tell from an entry whose value is 0, such as
  // SM_SWAPBUTTON.
  for (const MetricEntry& e : kMetrics)
    if (e.index == index) return e.value;
  return 0;
}

// Turns styles into frame thicknesses. The first matching border style wins and the edge styles
// add to it: WS_THICKFRAME with WS_EX_CLIENTEDGE gives 4 + 2 = 6 on each side.
FrameMetrics FrameFor(DWORD style, DWORD exStyle) {
  FrameMetrics f;
  int border = 0;
  if (style & WS_THICKFRAME)
    border = Metric(SM_CXFRAME);
  else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
    border = Metric(SM_CXDLGFRAME);
  else if (style & WS_BORDER)
    border = Metric(SM_CXBORDER);
  if (exStyle & WS_EX_CLIENTEDGE) border += Metric(SM_CXEDGE);
  if (exStyle & WS_EX_STATICEDGE) border += Metric(SM_CXBORDER);
  f.left = f.right = f.top = f.bottom = border;
  // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so the whole mask is compared; a
  // window with just one of them has a border but no caption.
  if ((style & WS_CAPTION) == WS_CAPTION)
    f.caption = (exStyle & WS_EX_TOOLWINDOW) ? Metric(SM_CYSMCAPTION) : Metric(SM_CYCAPTION);
  if (style & WS_VSCROLL) f.vscroll = Metric(SM_CXVSCROLL);
  if (style & WS_HSCROLL) f.hscroll = Metric(SM_CYHSCROLL);
  return f;
}

// Takes the frame, caption and scroll bars off the window rectangle, in the same coordinates as r.
// For r = {0,0,200,100} with WS_CAPTION and WS_VSCROLL the border is 3, the caption 19 and the bar
// 17, which gives {3,22,180,97}.
RECT DefaultClientRect(DWORD style, DWORD exStyle, const RECT& r) {
  FrameMetrics f = FrameFor(style, exStyle);
  RECT c{r.left + f.left, r.top + f.top + f.caption, r.right - f.right, r.bottom - f.bottom};
  if (exStyle & WS_EX_LEFTSCROLLBAR)
    c.left += f.vscroll;
  else
    c.right -= f.vscroll;
  c.bottom -= f.hscroll;
  // A window smaller than its frame must not get a negative client size. With r = {0,0,2,2} and a
  // border of 4, {4,4,-2,-2} first collapses to {4,4,4,4}, and the next two lines pull it back
  // inside the window as {2,2,2,2}.
  c.right = std::max(c.right, c.left);
  c.bottom = std::max(c.bottom, c.top);
  if (c.left > r.right) c.left = c.right = r.right;
  if (c.top > r.bottom) c.top = c.bottom = r.bottom;
  return c;
}

// ---- Standard cursors ------------------------------------------------------------------------------

namespace {
// Guards both maps below, which mirror each other: a cursor is entered in both under one lock and
// is not taken out again.
std::mutex cursorMutex;
std::map<int, HCURSOR> cursorsByShape;
std::map<HCURSOR, int> shapesByCursor;

// The ids StandardCursor accepts. 0 must stay out of this list because GetCursorShape returns 0
// for a cursor that is not a standard one.
constexpr int kShapes[] = {32512, 32513, 32514, 32515, 32516, 32642, 32643, 32644,
                           32645, 32646, 32648, 32649, 32650, 32651};
}  // namespace

// Makes the cursor for an id on first request and hands out the same handle afterwards. The handle
// is shared, which is why DestroyCursor leaves it alone.
HCURSOR StandardCursor(int idc) {
  if (std::find(std::begin(kShapes), std::end(kShapes), idc) == std::end(kShapes)) return nullptr;
  std::lock_guard lock(cursorMutex);
  auto it = cursorsByShape.find(idc);
  if (it != cursorsByShape.end()) return it->second;
  // A transparent 32 x 32 picture: the shape itself is drawn by the display.
  BYTE bits[32 * 2 * 4];
  // The first 32 rows of 4 bytes are the AND mask, all ones to keep the background, and the next
  // 32 are the XOR mask, all zeros to change nothing. Hence the mask bitmap is 64 rows high for a
  // 32-row cursor.
  std::memset(bits, 0xFF, 32 * 4);
  std::memset(bits + 32 * 4, 0x00, 32 * 4);
  HBITMAP mask = CreateBitmap(32, 64, 1, 1, bits);
  ICONINFO info;
  info.fIcon = FALSE;
  info.hbmMask = mask;
  HCURSOR cursor = CreateIconIndirect(&info);
  if (mask) DeleteObject(mask);
  // A failure is not remembered, so the next request for this id tries again.
  if (!cursor) return nullptr;
  cursorsByShape[idc] = cursor;
  shapesByCursor[cursor] = idc;
  return cursor;
}

}  // namespace wsys

using namespace wsys;

int GetSystemMetrics(int index) { return Metric(index); }

namespace {
UINT hoverTime = 400;
UINT wheelLines = 3;

// Clears the whole structure first so that no field keeps an old value. A negative height asks for
// a character height rather than a cell height.
void FillFont(LOGFONTW& lf, int height, bool bold) {
  lf = LOGFONTW{};
  lf.lfHeight = height;
  lf.lfWeight = bold ? 700 : 400;
  const char16_t face[] = u"Sans";
  // The range ends after the terminating zero of the literal, so the copied name is terminated as
  // well.
  std::copy(std::begin(face), std::end(face), lf.lfFaceName);
}
}  // namespace

// Answers queries only. The type behind pv depends on the action (RECT, NONCLIENTMETRICS, bool,
// UINT, DWORD or int), and the caller must pass storage of exactly that type.
bool SystemParametersInfo(UINT action, UINT, void* pv, UINT) {
  if (!pv) return false;
  switch (action) {
    case SPI_GETWORKAREA: *static_cast<RECT*>(pv) = Primary().work; return true;
    case SPI_GETNONCLIENTMETRICS: {
      auto* m = static_cast<NONCLIENTMETRICS*>(pv);
      m->iBorderWidth = 1;
      m->iScrollWidth = Metric(SM_CXVSCROLL);
      m->iScrollHeight = Metric(SM_CYHSCROLL);
      m->iCaptionWidth = Metric(SM_CXSIZE);
      // The metric is one more than the height reported here: 19 becomes 18, and the small
      // caption's 15 becomes 14.
      m->iCaptionHeight = Metric(SM_CYCAPTION) - 1;
      m->iSmCaptionWidth = Metric(SM_CXSMSIZE);
      m->iSmCaptionHeight = Metric(SM_CYSMCAPTION) - 1;
      m->iMenuWidth = Metric(SM_CXMENUSIZE);
      m->iMenuHeight = Metric(SM_CYMENUSIZE);
      m->iPaddedBorderWidth = 0;
      FillFont(m->lfCaptionFont, -12, true);
      FillFont(m->lfSmCaptionFont, -11, true);
      FillFont(m->lfMenuFont, -12, false);
      FillFont(m->lfStatusFont, -12, false);
      FillFont(m->lfMessageFont, -12, false);
      return true;
    }
    // Features reported as on. The answer is written as a C++ bool, so a wider variable of the
    // caller would be set only in part.
    case SPI_GETDRAGFULLWINDOWS:
    case SPI_GETKEYBOARDCUES:
    case SPI_GETHOTTRACKING:
    case SPI_GETGRADIENTCAPTIONS:
    case SPI_GETFONTSMOOTHING:
    case SPI_GETUIEFFECTS:
      *static_cast<bool*>(pv) = true;
      return true;
    // Reported as off, and also written as a C++ bool.
    case SPI_GETMENUANIMATION:
    case SPI_GETCOMBOBOXANIMATION:
    case SPI_GETLISTBOXSMOOTHSCROLLING:
    case SPI_GETMENUFADE:
    case SPI_GETSELECTIONFADE:
    case SPI_GETTOOLTIPANIMATION:
    case SPI_GETTOOLTIPFADE:
    case SPI_GETCURSORSHADOW:
    case SPI_GETHIGHCONTRAST:
    case SPI_GETSCREENREADER:
    case SPI_GETSCREENSAVERRUNNING:
    case SPI_GETACTIVEWINDOWTRACKING:
    case SPI_GETKEYBOARDPREF:
      *static_cast<bool*>(pv) = false;
      return true;
    case SPI_GETWHEELSCROLLLINES: *static_cast<UINT*>(pv) = wheelLines; return true;
    case SPI_GETMOUSEHOVERTIME: *static_cast<UINT*>(pv) = hoverTime; return true;
    case SPI_GETMOUSEHOVERWIDTH:
    case SPI_GETMOUSEHOVERHEIGHT: *static_cast<UINT*>(pv) = 4; return true;
    case SPI_GETMENUSHOWDELAY: *static_cast<UINT*>(pv) = 400; return true;
    case SPI_GETCARETWIDTH:
    case SPI_GETFOCUSBORDERWIDTH:
    case SPI_GETFOCUSBORDERHEIGHT: *static_cast<DWORD*>(pv) = 1; return true;
    case SPI_GETKEYBOARDDELAY: *static_cast<int*>(pv) = 1; return true;
    case SPI_GETKEYBOARDSPEED: *static_cast<DWORD*>(pv) = 31; return true;
    case SPI_GETFOREGROUNDLOCKTIMEOUT: *static_cast<DWORD*>(pv) = 0; return true;
    // Any other action, including those that set a parameter, fails and leaves pv untouched.
    default: return false;
  }
}

// ---- Monitors ------------------------------------------------------------------------------------

namespace {
// A handle is a list position plus a base, not a pointer. The base keeps the first monitor's
// handle from being null. The handle names whichever monitor holds that position when it is used.
HMONITOR MonitorHandle(size_t index) { return reinterpret_cast<HMONITOR>(static_cast<std::uintptr_t>(0x4D00 + index)); }

// Squared distance from a point to the nearest pixel of a rectangle, 0 inside. Right and bottom
// are exclusive, hence the + 1: for {0,0,1024,768} and the point (1024,770), dx is 1 and dy is 3,
// which gives 10.
long DistanceSq(const RECT& r, POINT p) {
  long dx = p.x < r.left ? r.left - p.x : (p.x >= r.right ? p.x - r.right + 1 : 0);
  long dy = p.y < r.top ? r.top - p.y : (p.y >= r.bottom ? p.y - r.bottom + 1 : 0);
  return dx * dx + dy * dy;
}

// Chooses a monitor when nothing was hit. Of equally near monitors the first wins, and any flag
// other than the null and nearest ones means the primary monitor.
HMONITOR Fallback(const std::vector<MonitorData>& mons, POINT p, DWORD flags) {
  if (flags == MONITOR_DEFAULTTONULL) return nullptr;
  size_t best = 0;
  if (flags == MONITOR_DEFAULTTONEAREST) {
    long bestD = LONG_MAX;
    for (size_t i = 0; i < mons.size(); ++i) {
      long d = DistanceSq(mons[i].bounds, p);
      if (d < bestD) bestD = d, best = i;
    }
  } else {
    for (size_t i = 0; i < mons.size(); ++i)
      if (mons[i].primary) best = i;
  }
  return MonitorHandle(best);
}
}  // namespace

HMONITOR MonitorFromPoint(POINT pt, DWORD flags) {
  std::vector<MonitorData> mons = Monitors();
  for (size_t i = 0; i < mons.size(); ++i)
    if (PtInRect(&mons[i].bounds, pt)) return MonitorHandle(i);
  return Fallback(mons, pt, flags);
}

// Picks the monitor with the largest overlap, the first one on a tie.
HMONITOR MonitorFromRect(const RECT* rect, DWORD flags) {
  if (!rect) return nullptr;
  std::vector<MonitorData> mons = Monitors();
  long bestArea = 0;
  HMONITOR best = nullptr;
  for (size_t i = 0; i < mons.size(); ++i) {
    RECT r;
    if (IntersectRect(&r, rect, &mons[i].bounds)) {
      long area = static_cast<long>(r.right - r.left) * (r.bottom - r.top);
      if (area > bestArea) bestArea = area, best = MonitorHandle(i);
    }
  }
  if (best) return best;
  // Reached without any overlap, also for an empty rectangle; its centre point then decides by the
  // flags.
  return Fallback(mons, POINT{(rect->left + rect->right) / 2, (rect->top + rect->bottom) / 2}, flags);
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) {
  Window* w = Find(hwnd);
  if (!w) return flags == MONITOR_DEFAULTTONULL ? nullptr : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  // A minimized window is judged by the place it will be restored to, if that is known, not by its
  // current rectangle.
  RECT r = (w->style & WS_MINIMIZE) && w->hasRestoreRect ? w->restoreRect : ScreenRect(w);
  if ((w->style & WS_MINIMIZE) && w->hasRestoreRect && w->parent) {
    // The restore rectangle of a child is relative to its parent's client area and has to be moved
    // to screen coordinates before it is compared with monitors.
    POINT o = ClientOrigin(w->parent);
    OffsetRect(&r, o.x, o.y);
  }
  return MonitorFromRect(&r, flags);
}

bool GetMonitorInfo(HMONITOR monitor, MONITORINFO* info) {
  if (!info) return false;
  auto v = reinterpret_cast<std::uintptr_t>(monitor);
  std::vector<MonitorData> mons = Monitors();
  // The first test rejects null and keeps the unsigned subtraction from wrapping; the second
  // rejects positions beyond the current list.
  if (v < 0x4D00 || v - 0x4D00 >= mons.size()) return false;
  const MonitorData& m = mons[v - 0x4D00];
  info->rcMonitor = m.bounds;
  info->rcWork = m.work;
  info->dwFlags = m.primary ? MONITORINFOF_PRIMARY : 0;
  return true;
}

// With a clip, monitors outside it are skipped and the callback gets just the overlapping part.
// The callback always receives a null device context. Stopping early by returning false still
// counts as success.
bool EnumDisplayMonitors(HDC, const RECT* clip, MONITORENUMPROC proc, LPARAM data) {
  if (!proc) return false;
  std::vector<MonitorData> mons = Monitors();
  for (size_t i = 0; i < mons.size(); ++i) {
    RECT r = mons[i].bounds;
    if (clip && !IntersectRect(&r, &r, clip)) continue;
    if (!proc(MonitorHandle(i), nullptr, &r, data)) break;
  }
  return true;
}

// ---- Cursors ------------------------------------------------------------------------------------------

HCURSOR LoadCursor(HINSTANCE instance, LPCWSTR name) {
  // Only predefined cursors are known: no module, and an id carried in the pointer value instead
  // of a string.
  if (instance || !IS_INTRESOURCE(name)) return nullptr;
  return StandardCursor(static_cast<int>(reinterpret_cast<std::uintptr_t>(name)));
}

int GetCursorShape(HCURSOR cursor) {
  std::lock_guard lock(cursorMutex);
  auto it = shapesByCursor.find(cursor);
  return it == shapesByCursor.end() ? 0 : it->second;
}

bool DestroyCursor(HCURSOR cursor) {
  // Standard cursors are shared through the cache, so the call reports success and keeps them.
  if (GetCursorShape(cursor)) return true;
  // Only a cursor that ForgetImageCursor confirms goes on to DestroyIcon; otherwise the call
  // succeeds without destroying anything.
  if (!wsys::ForgetImageCursor(cursor)) return true;
  return DestroyIcon(cursor) != FALSE;
}

HICON CreateIcon(HINSTANCE, int width, int height, BYTE planes, BYTE bitsPixel, const BYTE* andBits,
                 const BYTE* xorBits) {
  // Both bit arrays are required, and only single-plane pictures are accepted; the colour depth
  // comes from bitsPixel.
  if (width <= 0 || height <= 0 || planes != 1 || !andBits || !xorBits) return nullptr;
  HBITMAP color = CreateBitmap(width, height, 1, bitsPixel, xorBits);
  HBITMAP mask = CreateBitmap(width, height, 1, 1, andBits);
  ICONINFO info;
  info.hbmColor = color;
  info.hbmMask = mask;
  HICON made = color && mask ? CreateIconIndirect(&info) : nullptr;
  // The two bitmaps are temporary and are deleted on success and failure alike, even if only one
  // of them was made.
  if (color) DeleteObject(color);
  if (mask) DeleteObject(mask);
  return made;
}

HICON LoadIcon(HINSTANCE instance, LPCWSTR name) {
  if (instance || name != IDI_APPLICATION) return nullptr;
  // Built once, on the first request, and shared by all later callers.
  static HICON icon = [] {
    // A plain 32 x 32 window picture with a blue caption.
    std::vector<std::uint32_t> px(32 * 32, 0);
    // Rows and columns 0, 1, 30 and 31 stay 0, a clear margin. Rows 2 to 8 are the caption; below
    // it column 2, column 29 and row 29 form the outline around white. The top byte of each colour
    // is its alpha.
    for (int y = 2; y < 30; ++y)
      for (int x = 2; x < 30; ++x)
        px[static_cast<size_t>(y * 32 + x)] = (y < 9) ? 0xFF0A246Au : ((x == 2 || x == 29 || y == 29) ? 0xFF404040u : 0xFFFFFFFFu);
    const std::vector<BYTE> maskBits(32 * 4, 0);
    return CreateIcon(nullptr, 32, 32, 1, 32, maskBits.data(), reinterpret_cast<const BYTE*>(px.data()));
  }();
  return icon;
}
