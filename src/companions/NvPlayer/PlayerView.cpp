/*
 * Owns the player's window and passes its events to the owner: timer ticks and posted wake-ups
 * become steps, and mouse messages become clicks or drags in frame pixels. Frames travel the other
 * way: the last one is copied and kept, then presented with the owner's crop overlay drawn into a
 * second buffer. The kept frame and the ticking state outlast the window, so detaching and
 * attaching again resumes both. Other threads reach the window only through the shared waker,
 * whose handle is cleared before the window is destroyed.
 */
#include "companions/NvPlayer/PlayerView.h"

#include <algorithm>

#include "platform/gdi/Gdi.h"
#include "platform/user/WinMessages.h"
#include "platform/user/WindowVideo.h"

namespace nvplayer {

namespace {

constexpr UINT_PTR kTickTimer = 1;
constexpr UINT kTickMs = 10;
constexpr char16_t kClassName[] = u"LumivoNvPlayerView";

void RegisterViewClass(WNDPROC proc) {
  WNDCLASSEX wc;
  wc.lpfnWndProc = proc;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = kClassName;
  RegisterClassEx(&wc);  // fails harmlessly when registered before
}

}  // namespace

UINT PlayerWakeMessage() {
  static const UINT msg = RegisterWindowMessage(u"LumivoNvPlayerWake");
  return msg;
}

void TViewWaker::Wake() {
  const HWND w = Window.load();
  // Posted stays true while a message is on its way, so further wakes add none. A failed post
  // clears it again, or later wakes would all be swallowed.
  if (!w || Posted.exchange(true)) return;
  if (!PostMessage(w, PlayerWakeMessage(), 0, 0)) Posted = false;
}

TPlayerView::TPlayerView(IPlayerViewOwner& owner, std::shared_ptr<TViewWaker> waker, bool messageOnly)
    : owner_(owner), waker_(std::move(waker)), messageOnly_(messageOnly) {}

TPlayerView::~TPlayerView() { Detach(); }

bool TPlayerView::Attach(HWND parent, const RECT& rect) {
  // The parent is checked before Detach, so a bad parent leaves the present window in place.
  if (!messageOnly_ && (!parent || !IsWindow(parent))) return false;
  Detach();
  RegisterViewClass(&TPlayerView::Proc);
  rect_ = rect;
  const DWORD style = messageOnly_ ? 0 : WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
  window_ = CreateWindowEx(0, kClassName, u"", style, rect.left, rect.top, std::max<LONG>(0, rect.right - rect.left),
                           std::max<LONG>(0, rect.bottom - rect.top), messageOnly_ ? HWND_MESSAGE : parent, nullptr,
                           nullptr, nullptr);
  if (!window_) return false;
  // Until this is set, Proc hands the messages sent during creation to DefWindowProc.
  SetWindowLongPtr(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // A wake still pending for the old window went with it and would leave the flag set. It is
  // cleared before the handle is published; otherwise a wake in between could see the stale flag
  // and be dropped.
  waker_->Posted = false;
  waker_->Window = window_;
  if (ticking_) SetTimer(window_, kTickTimer, kTickMs, nullptr);
  Present();
  return true;
}

void TPlayerView::Detach() {
  if (!window_) return;
  waker_->Window = nullptr;
  const HWND w = window_;
  // The handle and the user data are cleared first, so messages sent by DestroyWindow no longer
  // reach Handle. The window's timer ends with it, while ticking_ is kept for the next Attach.
  window_ = nullptr;
  SetWindowLongPtr(w, GWLP_USERDATA, 0);
  DestroyWindow(w);
  dragging_ = false;
}

void TPlayerView::SetPictureRect(const RECT& rect) {
  rect_ = rect;
  if (window_ && !messageOnly_)
    MoveWindow(window_, rect.left, rect.top, std::max<LONG>(0, rect.right - rect.left),
               std::max<LONG>(0, rect.bottom - rect.top), true);
}

void TPlayerView::SetTicking(bool on) {
  // Without this, a repeated call would restart the timer and put off the next tick.
  if (on == ticking_) return;
  ticking_ = on;
  if (!window_) return;
  if (on)
    SetTimer(window_, kTickTimer, kTickMs, nullptr);
  else
    KillTimer(window_, kTickTimer);
}

void TPlayerView::ShowFrame(const render::TFrame& frame) {
  if (messageOnly_) return;
  last_.Width = frame.Width;
  last_.Height = frame.Height;
  last_.Time = frame.Time;
  // The pixels are copied because Redraw needs them after the caller's frame is gone.
  last_.Pixels.assign(frame.Pixels.begin(), frame.Pixels.end());
  Present();
}

void TPlayerView::Redraw() { Present(); }

void TPlayerView::ClearFrame() {
  last_ = render::TFrame();
  if (window_) ClearWindowVideoFrame(window_);
}

void TPlayerView::Present() {
  if (!window_ || messageOnly_ || last_.Pixels.empty()) return;
  const TCropOverlay* overlay = owner_.CropOverlay();
  if (!overlay) {
    SetWindowVideoFrame(window_, last_.Width, last_.Height, reinterpret_cast<const DWORD*>(last_.Pixels.data()));
    return;
  }
  // Outside the crop frame the picture is dimmed; the frame has a white
  // edge two pixels wide and square handles at its corners.
  const int W = last_.Width, H = last_.Height;
  // The overlay is painted on a copy, so last_ stays undimmed and can be composed again when the
  // crop frame moves.
  composed_ = last_.Pixels;
  const RECT f = overlay->Frame;
  const auto inside = [](int v, int lo, int hi) { return v >= lo && v < hi; };
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      Cardinal& p = composed_[std::size_t(y) * W + x];
      const bool in = inside(x, f.left, f.right) && inside(y, f.top, f.bottom);
      const bool edge = in && (x < f.left + 2 || x >= f.right - 2 || y < f.top + 2 || y >= f.bottom - 2);
      // Each handle is 9 x 9 pixels centred on a corner pixel, so it reaches 4 pixels outside the
      // frame.
      const bool handle = (std::abs(x - f.left) <= 4 || std::abs(x - (f.right - 1)) <= 4) &&
                          (std::abs(y - f.top) <= 4 || std::abs(y - (f.bottom - 1)) <= 4);
      // Dimming halves each colour channel, and the mask removes the bit shifted in from the
      // neighbouring channel: 0xFF804020 becomes 0xFF402010.
      if (edge || handle)
        p = 0xFFFFFFFF;
      else if (!in)
        p = 0xFF000000 | ((p >> 1) & 0x7F7F7F);
    }
  SetWindowVideoFrame(window_, W, H, reinterpret_cast<const DWORD*>(composed_.data()));
}

POINT TPlayerView::ToFrame(POINT client) const {
  RECT c{};
  if (window_) GetClientRect(window_, &c);
  const int cw = c.right - c.left, ch = c.bottom - c.top;
  const int fw = last_.Width, fh = last_.Height;
  if (cw <= 0 || ch <= 0 || fw <= 0 || fh <= 0) return client;
  // As the window system fits the frame: as large as fits, centred.
  int w = cw, h = ch;
  // Cross-multiplying compares the shapes without division, in 64 bits to avoid overflow. A 1920 x
  // 1080 frame in a 960 x 700 client area is 540 high with 80 pixel bars, so client (480, 350)
  // gives (960, 540). Points in the bars fall outside the frame's range.
  if (Int64(cw) * fh <= Int64(ch) * fw)
    h = MulDiv(fh, cw, fw);
  else
    w = MulDiv(fw, ch, fh);
  const int x0 = (cw - w) / 2, y0 = (ch - h) / 2;
  if (w <= 0 || h <= 0) return client;
  return POINT{LONG(Int64(client.x - x0) * fw / w), LONG(Int64(client.y - y0) * fh / h)};
}

LRESULT TPlayerView::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* view = reinterpret_cast<TPlayerView*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
  if (!view || view->window_ != hwnd) return DefWindowProc(hwnd, msg, wParam, lParam);
  return view->Handle(msg, wParam, lParam);
}

LRESULT TPlayerView::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
  const HWND w = window_;
  // The number comes from RegisterWindowMessage at run time, so it cannot be a case label.
  if (msg == PlayerWakeMessage()) {
    // Cleared before the step, so a wake that arrives during it posts a new message instead of
    // being lost.
    waker_->Posted = false;
    owner_.OnViewStep();
    return 0;
  }
  switch (msg) {
    case WM_TIMER:
      if (wParam == kTickTimer) {
        owner_.OnViewStep();
        return 0;
      }
      break;
    case WM_LBUTTONDOWN: {
      const POINT at = ToFrame(PointFromLParam(lParam));
      // The owner is offered a drag first, and only a refused press counts as a click. Capture
      // keeps the moves and the release coming when the mouse leaves the window.
      if (owner_.OnViewDrag(TViewDrag::Begin, at)) {
        dragging_ = true;
        SetCapture(w);
      } else {
        owner_.OnViewClick(at);
      }
      return 0;
    }
    case WM_MOUSEMOVE:
      if (dragging_ && (wParam & MK_LBUTTON)) owner_.OnViewDrag(TViewDrag::Move, ToFrame(PointFromLParam(lParam)));
      return 0;
    case WM_LBUTTONUP:
      if (dragging_) {
        dragging_ = false;
        ReleaseCapture();
        owner_.OnViewDrag(TViewDrag::End, ToFrame(PointFromLParam(lParam)));
      }
      return 0;
    default:
      break;
  }
  return DefWindowProc(w, msg, wParam, lParam);
}

}  // namespace nvplayer
