// Canvases of controls, graphic and custom controls, and the hint window.
#include "platform/vcl/Controls.h"

#include <algorithm>

#include "platform/rtl/TypInfo.h"
#include "platform/vcl/ControlsInternal.h"
#include "platform/vcl/Forms.h"

using namespace vclcontrols;

// ---- Canvases of controls --------------------------------------------------------------------------------
LUMIVO_IMPLEMENT_CLASS(TControlCanvas)

TControlCanvas::~TControlCanvas() { FreeHandle(); }

// The cached device context belongs to the old control's window, so it is given back before
// control_ changes. The next CreateHandle then asks the new control.
void TControlCanvas::SetControl(TControl* value) {
  if (control_ == value) return;
  FreeHandle();
  control_ = value;
}

// ReleaseDC needs the window the context came from, so windowHandle_ is cleared after the call and
// not before. A canvas that never took a context of its own returns at once.
void TControlCanvas::FreeHandle() {
  if (!deviceContext_) return;
  SetHandle(nullptr);
  ReleaseDC(windowHandle_, deviceContext_);
  deviceContext_ = nullptr;
  windowHandle_ = nullptr;
  // gCanvasList holds plain pointers. The destructor comes through here too, so a destroyed canvas
  // leaves no pointer in the list.
  gCanvasList.erase(std::remove(gCanvasList.begin(), gCanvasList.end(), this), gCanvasList.end());
}

void TControlCanvas::UpdateTextFlags() {
  if (control_ && control_->IsRightToLeft()) SetTextFlags(TextFlags() | 0x0080 /* ETO_RTLREADING */);
}

// The context is fetched on first use and kept until FreeHandle. Only a fresh fetch enters the
// canvas in gCanvasList, so it stands there once however often this runs.
void TControlCanvas::CreateHandle() {
  if (!control_) return;
  if (!deviceContext_) {
    deviceContext_ = control_->GetDeviceContext(windowHandle_);
    gCanvasList.push_back(this);
  }
  SetHandle(deviceContext_);
  UpdateTextFlags();
}

// ---- TGraphicControl / TCustomControl ---------------------------------------------------------------------
LUMIVO_IMPLEMENT_CLASS(TGraphicControl)

LUMIVO_MESSAGE_MAP(TGraphicControl) { m.On(WM_PAINT, &TGraphicControl::WMPaint); }

TGraphicControl::TGraphicControl(TComponent* owner) : TControl(owner) {
  canvas_ = std::make_unique<TControlCanvas>();
  canvas_->SetControl(this);
}

TGraphicControl::~TGraphicControl() { canvas_.reset(); }

// TWinControl::PaintControls passes the context in WParam, already shifted to this control's
// corner and clipped to its size, so Paint draws from (0, 0).
void TGraphicControl::WMPaint(TMessage& m) {
  HDC dc = reinterpret_cast<HDC>(m.WParam);
  if (!dc || !Visible()) return;
  TCanvasPaintScope painting(*canvas_, dc);
  // Taken anew for each paint, so a font change made by an earlier Paint does not carry over.
  canvas_->Font()->Assign(Font());
  Paint();
}

LUMIVO_IMPLEMENT_CLASS(TCustomControl)

TCustomControl::TCustomControl(TComponent* owner) : TWinControl(owner) {
  canvas_ = std::make_unique<TControlCanvas>();
  canvas_->SetControl(this);
}

TCustomControl::~TCustomControl() { canvas_.reset(); }

// Replaces the base version, so nothing is handed to a system class. The context may be the
// window's, PaintHandler's memory buffer or one given to PaintTo.
void TCustomControl::PaintWindow(HDC dc) {
  TCanvasPaintScope painting(*canvas_, dc);
  canvas_->Font()->Assign(Font());
  canvas_->Brush()->SetColor(Color());
  Paint();
}

// ---- THintWindow -------------------------------------------------------------------------------------------
LUMIVO_IMPLEMENT_CLASS(THintWindow)

LUMIVO_MESSAGE_MAP(THintWindow) {
  m.On(WM_NCHITTEST, &THintWindow::WMNCHitTest).On(CM_TEXTCHANGED, &THintWindow::CMTextChanged);
}

THintWindow::THintWindow(TComponent* owner) : TCustomControl(owner) {
  visible_ = false;
  parentColor_ = false;
  parentFont_ = false;
  color_ = clInfoBk;
  Brush()->SetColor(clInfoBk);
  if (Screen) Font()->Assign(Screen->HintFont());
  Font()->SetColor(clInfoText);
  // Cleared again after the font changes above, so the hint keeps its own font whatever their
  // change handlers did.
  parentFont_ = false;
}

void THintWindow::CreateParams(TCreateParams& params) {
  TCustomControl::CreateParams(params);
  // Assigned, not added: the child, tab stop and disabled styles set by the base are dropped.
  // Without a parent window, the position counts from the screen.
  params.Style = WS_POPUP | WS_BORDER;
  params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
  params.WndParent = nullptr;
  params.WindowClass.style |= CS_SAVEBITS;
}

// DT_CALCRECT only measures: the text wraps at maxWidth (300 when zero or less) and rr takes the
// size it needs. Text of 100 by 13 gives a window of 106 by 17.
TRect THintWindow::CalcHintRect(int maxWidth, const UnicodeString& hint, Pointer data) {
  TRect r(0, 0, maxWidth > 0 ? maxWidth : 300, 0);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, GetFontHandle(*Font()));
  RECT rr = r;
  DrawText(dc, hint.c_str(), static_cast<int>(hint.size()), &rr, DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
  // The font must be out of the context before DeleteDC; it belongs to the control and is not
  // deleted here.
  SelectObject(dc, old);
  DeleteDC(dc);
  r = TRect(rr);
  r.Right += 6;
  r.Bottom += 4;
  return r;
}

void THintWindow::ActivateHint(TRect rect, const UnicodeString& hint) {
  SetCaption(hint);
  TRect work = Screen ? Screen->WorkAreaRect() : TRect(0, 0, 1280, 1024);
  // Right and bottom are corrected first, left and top last, so a hint larger than the work area
  // still shows its top left corner. With a work area of 0 to 1280, a hint at 1200 to 1400 moves
  // to 1080 to 1280.
  if (rect.Right > work.Right) rect.Offset(work.Right - rect.Right, 0);
  if (rect.Bottom > work.Bottom) rect.Offset(0, work.Bottom - rect.Bottom);
  if (rect.Left < work.Left) rect.Offset(work.Left - rect.Left, 0);
  if (rect.Top < work.Top) rect.Offset(0, work.Top - rect.Top);
  SetBounds(rect.Left, rect.Top, rect.Width(), rect.Height());
  HandleNeeded();
  visible_ = true;
  showing_ = true;
  SetWindowPos(WindowHandle(), HWND_TOPMOST, rect.Left, rect.Top, rect.Width(), rect.Height(),
               SWP_SHOWWINDOW | SWP_NOACTIVATE);
  Invalidate();
}

bool THintWindow::IsHintMsg(const TMsg& msg) {
  switch (msg.message) {
    case WM_KEYDOWN: case WM_SYSKEYDOWN: case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
    case WM_NCLBUTTONDOWN: case WM_NCRBUTTONDOWN: case WM_ACTIVATE: case WM_MOUSEWHEEL:
      return true;
    default:
      return false;
  }
}

void THintWindow::Paint() {
  TCanvas* c = Canvas();
  TRect r = ClientRect();
  c->Brush()->SetColor(Color());
  c->FillRect(r);
  r.Inflate(-2, -2);
  // With a clear brush the text goes over the filled background without painting its own.
  c->Brush()->SetStyle(bsClear);
  c->Font()->SetColor(clInfoText);
  c->TextRect(r, Caption(), TTextFormat{tfLeft, tfWordBreak, tfNoPrefix});
}

void THintWindow::CMTextChanged(TMessage& m) { Invalidate(); }
