// The skinned memo.
#include "controls/KXMemo.h"

#include "skin/KXCommon.h"
#include "skin/KXSkinEngine.h"
#include "platform/gdi/Gdi.h"
#include "platform/rtl/TypInfo.h"

// Adds a flat border and skinned scroll bars to the standard memo. Each new window is attached to
// frame_ in CreateWnd, and the destructor takes the window down while frame_ still exists. With
// FlatFrame true, WMPaint draws the border inside the client area and lets the inherited painting
// fill the rest; WMPrint does the same job for a supplied device context, but draws the border
// last.
LUMIVO_IMPLEMENT_CLASS(TKXCustomMemo)

LUMIVO_PUBLISHED(TKXMemo) {
  p.Int(u"BorderColor", &TKXMemo::BorderColor, &TKXMemo::SetBorderColor).Type(ColorTypeInfo).Default(clWindowFrame)
   .Object(u"ScrollBar", &TKXMemo::ScrollBar, &TKXMemo::SetScrollBar);
}

LUMIVO_MESSAGE_MAP(TKXCustomMemo) {
  m.On(WM_PAINT, &TKXCustomMemo::WMPaint)
   .On(WM_PRINT, &TKXCustomMemo::WMPrint)
   .On(CM_PARENTCOLORCHANGED, &TKXCustomMemo::CMColorsChanged)
   .On(CM_SYSCOLORCHANGE, &TKXCustomMemo::CMColorsChanged);
}

TKXCustomMemo::TKXCustomMemo(TComponent* owner) : TCustomMemo(owner) {}

TKXCustomMemo::~TKXCustomMemo() {
  // The window goes first: the bar's subclass of it must not outlive the bar.
  DestroyHandle();
}

void TKXCustomMemo::CreateWnd() {
  TCustomMemo::CreateWnd();
  frame_.Attach();
}

void TKXCustomMemo::Clear() {
  if (HandleAllocated()) TCustomMemo::Clear();
}

void TKXCustomMemo::WMPaint(TMessage& m) {
  if (!FlatFrame()) {
    InheritedMessage(m);
    return;
  }
  HDC dc = reinterpret_cast<HDC>(m.WParam);
  PAINTSTRUCT ps{};
  // A caller may pass its own device context in WParam; only one obtained here through BeginPaint
  // is ended here.
  const bool own = dc == nullptr;
  if (own) dc = BeginPaint(WindowHandle(), &ps);
  const TRect client = ClientRect();
  DrawFrameRect(dc, client, BorderColor(), clNone, false);
  const int saved = SaveDC(dc);
  // Keeps the inherited painting one pixel inside, off the frame just drawn; RestoreDC lifts the
  // clip again.
  IntersectClipRect(dc, client.Left + 1, client.Top + 1, client.Right - 1, client.Bottom - 1);
  // A copy carries the device context, so the caller's WParam stays unchanged.
  TMessage paint = m;
  paint.WParam = reinterpret_cast<WPARAM>(dc);
  InheritedMessage(paint);
  RestoreDC(dc, saved);
  if (own) EndPaint(WindowHandle(), &ps);
  m.Result = 0;
}

void TKXCustomMemo::WMPrint(TMessage& m) {
  const bool buffered = DoubleBuffered();
  SetDoubleBuffered(false);
  InheritedMessage(m);
  SetDoubleBuffered(buffered);
  HDC dc = reinterpret_cast<HDC>(m.WParam);
  if (!dc || !(m.LParam & PRF_NONCLIENT)) return;
  if (!(m.LParam & PRF_CHECKVISIBLE) || Visible())
    if (FlatFrame()) {
      TRect client = ClientRect();
      // With the non-client area included, the origin is the window's corner, so the client
      // rectangle is converted before the frame is drawn.
      ClientRectToWindowRect(WindowHandle(), client);
      DrawFrameRect(dc, client, BorderColor(), clNone, false);
    }
}

void TKXCustomMemo::CMColorsChanged(TMessage& m) {
  InheritedMessage(m);
  Invalidate();
}

namespace {
const TClassRegistration registration{TKXMemo::StaticClass()};
}  // namespace
