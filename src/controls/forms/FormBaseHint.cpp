// The application's hint window, installed when the library loads.
#include "controls/forms/FormBase.h"

#include "controls/forms/FormBaseInternal.h"
#include "platform/rtl/TypInfo.h"

LUMIVO_IMPLEMENT_CLASS(TKXHintWindow)

LUMIVO_MESSAGE_MAP(TKXHintWindow) { m.On(CM_TEXTCHANGED, &TKXHintWindow::CMTextChanged); }

namespace {
constexpr DWORD kRareHintMs = 250;    // hints further apart than this are animated
constexpr size_t kShortHint = 100;    // and only when shorter than this
constexpr DWORD kHintAnimationMs = 100;
}  // namespace

void TKXHintWindow::ActivateHint(TRect rect, const UnicodeString& hint) {
  // Marks the whole activation on every way out. The time is taken at the end, so the gap to the
  // next hint does not include this one's animation.
  struct TActivating {
    TKXHintWindow& w;
    explicit TActivating(TKXHintWindow& window) : w(window) { w.activating_ = true; }
    ~TActivating() {
      w.activating_ = false;
      w.lastActivation_ = GetTickCount();
      w.activatedOnce_ = true;
    }
  } activating(*this);
  const DWORD now = GetTickCount();
  // The unsigned difference stays right when the tick count wraps round to zero.
  const bool rare = !activatedOnce_ || now - lastActivation_ > kRareHintMs;
  SetCaption(hint);
  rect.Bottom += 4;
  // Kept inside the virtual desktop by its size.
  if (Screen) {
    // The size is saved first because moving Left or Top alone would change it. The left and top
    // limits are applied last, so a hint larger than the desktop keeps its upper left corner in
    // view.
    const int width = rect.Width(), height = rect.Height();
    if (rect.Top + height > Screen->DesktopHeight()) rect.Top = Screen->DesktopHeight() - height;
    if (rect.Left + width > Screen->DesktopWidth()) rect.Left = Screen->DesktopWidth() - width;
    if (rect.Left < Screen->DesktopLeft()) rect.Left = Screen->DesktopLeft();
    if (rect.Top < Screen->DesktopTop()) rect.Top = Screen->DesktopTop();
    rect.Right = rect.Left + width;
    rect.Bottom = rect.Top + height;
  }
  SetBounds(rect.Left, rect.Top, rect.Width(), rect.Height());
  HandleNeeded();
  SetWindowPos(WindowHandle(), HWND_TOPMOST, rect.Left, rect.Top, rect.Width(), rect.Height(), SWP_NOACTIVATE);
  bool animation = false;
  if (rare && hint.size() < kShortHint && !IsWindowVisible(WindowHandle()) &&
      SystemParametersInfo(SPI_GETTOOLTIPANIMATION, 0, &animation, 0) && animation) {
    bool fade = false;
    SystemParametersInfo(SPI_GETTOOLTIPFADE, 0, &fade, 0);
    POINT cursor;
    GetCursorPos(&cursor);
    // Without fading, the hint unfolds away from the cursor: downwards when the cursor is above
    // it, upwards otherwise.
    const DWORD direction = fade ? AW_BLEND : cursor.y < rect.Top ? AW_VER_POSITIVE : AW_VER_NEGATIVE;
    AnimateWindow(WindowHandle(), kHintAnimationMs, AW_SLIDE | direction);
  }
  // The platform's showing: the window is shown without activation.
  THintWindow::ActivateHint(rect, hint);
}

bool TKXHintWindow::IsHintMsg(const TMsg& msg) {
  // Tested before the base class, so moving over a non-client area never cancels the hint.
  if (msg.message == WM_NCMOUSEMOVE) return false;
  return THintWindow::IsHintMsg(msg) || (msg.message >= 0x00A1 && msg.message <= 0x00AC);
}

void TKXHintWindow::CMTextChanged(TMessage& m) {
  // ActivateHint sets the caption and then the bounds itself, so resizing here would only
  // interfere.
  if (activating_) return;
  InheritedMessage(m);
  // The canvas measures with its own font, so it takes the window's font before the width and
  // height are worked out.
  Canvas()->Font()->Assign(Font());
  SetWidth(Canvas()->TextWidth(Caption()) + 6);
  SetHeight(Canvas()->TextHeight(Caption()) + 4);
}

namespace {
// The constructor of this static object runs while the library loads, so hint windows created
// afterwards from HintWindowClass are of this class.
struct TKXHintWindowUnit {
  TKXHintWindowUnit() { HintWindowClass = TKXHintWindow::StaticClass(); }
} hintWindowUnit;
}  // namespace
