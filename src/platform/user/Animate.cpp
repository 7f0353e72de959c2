// AnimateWindow: shows or hides a window in steps on the display (fading
// where the display composites, sliding along a direction), synchronously.
// The window has its final rectangle throughout; only the display's picture
// of it moves or fades.
#include <cmath>

#include "platform/display/Display.h"
#include "platform/rtl/Threads.h"
#include "platform/user/WindowImpl.h"

namespace wsys {

namespace {

constexpr UINT_PTR kAnimateTimer = 0xFFFF7004;
constexpr DWORD kFrameMs = 10;

enum class Effect { None, Blend, Slide };

// Waits for the next tick of the animation's timer; the window's other
// timers are served meanwhile. False when the window went.
bool NextTick(HWND h) {
  TMsg m;
  for (;;) {
    GetMessage(&m, h, WM_TIMER, WM_TIMER);
    if (m.wParam == kAnimateTimer) return true;
    DispatchMessage(&m);
    if (!Find(h)) return false;
  }
}

// Shows or hides without WM_SHOWWINDOW: the animation is often asked for
// from that message's handler.
void SetShown(HWND h, bool show, bool activate) {
  UINT flags = SWP_NOMOVE | SWP_NOSIZE | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW);
  if (!activate) flags |= SWP_NOZORDER | SWP_NOACTIVATE;
  SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, flags);
}

}  // namespace

}  // namespace wsys

using namespace wsys;

bool AnimateWindow(HWND hwnd, DWORD timeMs, DWORD flags) {
  Window* w = Find(hwnd);
  if (!w || w->desktop || w->messageRoot || w->thread != GetCurrentThreadId()) return false;
  bool hide = (flags & AW_HIDE) != 0;
  if (hide != ((w->style & WS_VISIBLE) != 0)) return false;
  if ((flags & AW_ACTIVATE) && hide) return false;
  if ((flags & AW_HOR_POSITIVE) && (flags & AW_HOR_NEGATIVE)) return false;
  if ((flags & AW_VER_POSITIVE) && (flags & AW_VER_NEGATIVE)) return false;
  bool top = w->IsTopLevel();
  if ((flags & AW_BLEND) && !top) return false;

  int sx = (flags & AW_HOR_POSITIVE) ? 1 : (flags & AW_HOR_NEGATIVE) ? -1 : 0;
  int sy = (flags & AW_VER_POSITIVE) ? 1 : (flags & AW_VER_NEGATIVE) ? -1 : 0;
  Effect effect = Effect::None;
  if (top && w->displayCreated && timeMs >= kFrameMs) {
    if (flags & AW_BLEND)
      effect = Display().Composites() ? Effect::Blend : Effect::None;
    else if ((flags & AW_SLIDE) && !(flags & AW_CENTER) && (sx || sy))
      effect = Effect::Slide;
  }

  const RECT place = ScreenRect(w);
  const BYTE opaque = ((w->exStyle & WS_EX_LAYERED) && (w->layerFlags & LWA_ALPHA)) ? w->layerAlpha : 255;
  const int frames = static_cast<int>(timeMs / kFrameMs);
  // Frame 0 is the first picture of a show, frame `frames` the window's own
  // place and opacity; a hide runs the other way.
  auto show = [&](int frame) {
    double away = 1.0 - static_cast<double>(frame) / frames;
    if (hide) away = 1.0 - away;
    if (effect == Effect::Slide) {
      // A show comes from behind the direction, a hide goes toward it.
      int toward = hide ? 1 : -1;
      RECT r = place;
      OffsetRect(&r, toward * static_cast<int>(std::lround(sx * away * (place.right - place.left))),
                 toward * static_cast<int>(std::lround(sy * away * (place.bottom - place.top))));
      DisplayMoveTo(w, r);
    } else if (effect == Effect::Blend) {
      Display().SetTopLevelOpacity(hwnd, static_cast<BYTE>(std::lround(opaque * (1.0 - away))));
    }
  };

  if (!hide) {
    show(0);
    SetShown(hwnd, true, (flags & AW_ACTIVATE) != 0);
    if (!Find(hwnd)) return false;
    UpdateWindow(hwnd);
  }
  if (effect != Effect::None) {
    SetTimer(hwnd, kAnimateTimer, kFrameMs, nullptr);
    for (int frame = 1; frame <= frames; ++frame) {
      if (!NextTick(hwnd)) return false;
      show(frame);
    }
    KillTimer(hwnd, kAnimateTimer);
  }
  if (hide) {
    SetShown(hwnd, false, false);
    if (!(w = Find(hwnd))) return false;
  }
  // The display's picture back at the window's own place and opacity.
  if (effect == Effect::Slide) DisplayMoveTo(w, ScreenRect(w));
  if (effect == Effect::Blend) Display().SetTopLevelOpacity(hwnd, opaque);
  return true;
}
