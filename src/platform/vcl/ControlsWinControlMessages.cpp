// TWinControl: the keyboard and the window messages it handles.
#include "platform/vcl/Controls.h"

#include "platform/vcl/ControlsInternal.h"
#include "platform/vcl/Forms.h"

using namespace vclcontrols;

namespace {
// The message loop translates a key before the window hears of it, so the
// character of a dialog key is queued already when the key is taken as a
// shortcut or by the dialog (Enter pressing the default button, Esc the
// cancel button, Tab moving the focus). A key so taken gives no character:
// it is dropped, or Enter that pressed OK would also reach the focused
// control as a line break, or its key handler as a second OK.
void DropCharOfTakenKey(HWND hwnd, const TMessage& key) {
  WideChar ch = 0;
  switch (key.WParam) {
    case VK_RETURN: ch = u'\r'; break;
    case VK_ESCAPE: ch = u'\x1b'; break;
    case VK_TAB: ch = u'\t'; break;
    default: return;
  }
  TMsg pending;
  if (hwnd && PeekMessage(&pending, hwnd, WM_CHAR, WM_CHAR, PM_NOREMOVE) && pending.wParam == ch &&
      pending.lParam == key.LParam)
    PeekMessage(&pending, hwnd, WM_CHAR, WM_CHAR, PM_REMOVE);
}
}  // namespace

// ---- Keyboard
void TWinControl::KeyDown(Word& key, TShiftState shift) {
  if (OnKeyDown) OnKeyDown(this, key, shift);
}
void TWinControl::KeyPress(WideChar& key) {
  if (OnKeyPress) OnKeyPress(this, key);
}
void TWinControl::KeyUp(Word& key, TShiftState shift) {
  if (OnKeyUp) OnKeyUp(this, key, shift);
}

bool TWinControl::DoKeyDown(TMessage& m) {
  Word key = static_cast<Word>(m.WParam);
  TShiftState shift = KeyDataToShiftState(m.LParam);
  TCustomForm* form = GetParentForm(this);
  if (form && form != this && form->KeyPreview()) {
    form->KeyDown(key, shift);
    if (key == 0) return true;
  }
  KeyDown(key, shift);
  m.WParam = key;
  return key == 0;
}

bool TWinControl::DoKeyPress(TMessage& m) {
  WideChar key = static_cast<WideChar>(m.WParam);
  TCustomForm* form = GetParentForm(this);
  if (form && form != this && form->KeyPreview()) {
    form->KeyPress(key);
    if (key == 0) return true;
  }
  KeyPress(key);
  m.WParam = key;
  return key == 0;
}

bool TWinControl::DoKeyUp(TMessage& m) {
  Word key = static_cast<Word>(m.WParam);
  TShiftState shift = KeyDataToShiftState(m.LParam);
  TCustomForm* form = GetParentForm(this);
  if (form && form != this && form->KeyPreview()) {
    form->KeyUp(key, shift);
    if (key == 0) return true;
  }
  KeyUp(key, shift);
  m.WParam = key;
  return key == 0;
}

void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}
void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}

bool TWinControl::IsMenuKey(TMessage& m) {
  TCustomForm* form = GetParentForm(this);
  return form && form->IsShortCut(m);
}

void TWinControl::WMKeyDown(TMessage& m) {
  // Kept: what the key does may free this control.
  const HWND own = WindowHandle();
  if (IsMenuKey(m)) {
    DropCharOfTakenKey(own, m);
    return;
  }
  if (DoKeyDown(m)) return;
  WPARAM key = m.WParam;
  bool dialogKey = key == VK_TAB || key == VK_RETURN || key == VK_ESCAPE || key == VK_LEFT || key == VK_RIGHT ||
                   key == VK_UP || key == VK_DOWN;
  if (dialogKey) {
    // The control is told which key it is asked about (lParam: the key
    // message), as a dialog asks: a memo wants Return but not Escape.
    TMsg asked;
    asked.hwnd = HandleAllocated() ? WindowHandle() : nullptr;
    asked.message = m.Msg;
    asked.wParam = key;
    asked.lParam = m.LParam;
    LRESULT code = Perform(WM_GETDLGCODE, 0, reinterpret_cast<LPARAM>(&asked));
    // Tab needs DLGC_WANTTAB, the arrows DLGC_WANTARROWS, Return and Escape
    // DLGC_WANTALLKEYS (a memo wants its returns but lets Tab move on).
    const bool arrow = key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN;
    bool wanted = key == VK_TAB ? (code & DLGC_WANTTAB) != 0
                  : arrow       ? (code & (DLGC_WANTARROWS | DLGC_WANTALLKEYS)) != 0
                                : (code & DLGC_WANTALLKEYS) != 0;
    if (!wanted) {
      TCustomForm* form = GetParentForm(this);
      TWinControl* target = form ? static_cast<TWinControl*>(form) : this;
      if (target->Perform(CM_DIALOGKEY, key, m.LParam) != 0) {
        DropCharOfTakenKey(own, m);
        return;
      }
    }
  }
  DefaultHandler(m);
}

void TWinControl::WMKeyUp(TMessage& m) {
  if (!DoKeyUp(m)) DefaultHandler(m);
}

void TWinControl::WMChar(TMessage& m) {
  if (!DoKeyPress(m)) DefaultHandler(m);
}

void TWinControl::WMSysKeyDown(TMessage& m) {
  if (IsMenuKey(m)) return;
  if (!DoKeyDown(m)) DefaultHandler(m);
}

void TWinControl::WMSysKeyUp(TMessage& m) {
  if (!DoKeyUp(m)) DefaultHandler(m);
}

void TWinControl::WMSysChar(TMessage& m) {
  TCustomForm* form = GetParentForm(this);
  TWinControl* target = form ? static_cast<TWinControl*>(form) : this;
  if (target->Perform(CM_DIALOGCHAR, m.WParam, m.LParam) != 0) return;
  DefaultHandler(m);
}

void TWinControl::CNKeyDown(TMessage& m) { m.Result = 0; }
void TWinControl::CNKeyUp(TMessage& m) { m.Result = 0; }
void TWinControl::CNChar(TMessage& m) { m.Result = 0; }
void TWinControl::CNSysKeyDown(TMessage& m) { m.Result = 0; }
void TWinControl::CNSysChar(TMessage& m) { m.Result = 0; }

// ---- Window messages
void TWinControl::WMPaint(TMessage& m) { PaintHandler(m); }

void TWinControl::WMEraseBkgnd(TMessage& m) {
  m.Result = 1;
  if (controlStyle_.Contains(csOpaque)) return;
  // A double-buffered control erases only into its own buffer.
  if (doubleBuffered_ && m.WParam != static_cast<WPARAM>(m.LParam)) return;
  HDC dc = reinterpret_cast<HDC>(m.WParam);
  if (!dc) return;
  TRect client = ClientRect();
  FillRect(dc, reinterpret_cast<const RECT*>(&client), brush_->Handle());
}

void TWinControl::WMPrintClient(TMessage& m) {
  controlState_.Include(csPrintClient);
  try {
    TMessage paint{WM_PAINT, m.WParam, 0, 0};
    PaintHandler(paint);
  } catch (...) {
    controlState_.Exclude(csPrintClient);
    throw;
  }
  controlState_.Exclude(csPrintClient);
}

// The client area can change while the window keeps its size (a scroll bar
// or a frame coming or going, a skinned caption of another height): what is
// aligned or anchored follows the client area, not the window.
void TWinControl::WMSize(TMessage& m) {
  const int width = width_, height = height_;
  UpdateBounds();
  DefaultHandler(m);
  if (width == width_ && height == height_) Realign();
}

void TWinControl::WMMove(TMessage& m) {
  UpdateBounds();
  DefaultHandler(m);
}

void TWinControl::WMWindowPosChanged(TMessage& m) {
  DefaultHandler(m);
  UpdateBounds();
}

void TWinControl::WMNCDestroy(TMessage& m) {
  DefaultHandler(m);
  if (handle_) RemoveProp(handle_, kControlProp);
  if (gMouseControl == this) gMouseControl = nullptr;
  handle_ = nullptr;
  showing_ = false;
  trackingLeave_ = false;
}

void TWinControl::WMNCCalcSize(TMessage& m) { DefaultHandler(m); }
void TWinControl::WMNCHitTest(TMessage& m) { DefaultHandler(m); }

void TWinControl::WMSetFocus(TMessage& m) {
  TCustomForm* form = GetParentForm(this);
  if (form && form != this && !form->SetFocusedControl(this)) return;
  DefaultHandler(m);
}

void TWinControl::WMKillFocus(TMessage& m) { DefaultHandler(m); }

void TWinControl::WMSetCursor(TMessage& m) {
  if (reinterpret_cast<HWND>(m.WParam) == handle_ && LOWORD(static_cast<std::uintptr_t>(m.LParam)) == HTCLIENT) {
    TCursor cursor = Screen ? Screen->Cursor() : crDefault;
    if (cursor == crDefault) {
      POINT p;
      GetCursorPos(&p);
      ::ScreenToClient(handle_, &p);
      TControl* c = ControlAtPos(TPoint(p), false);
      cursor = c ? c->cursor_ : cursor_;
    }
    if (cursor != crDefault && Screen) {
      ::SetCursor(Screen->Cursors(cursor));
      m.Result = 1;
      return;
    }
  }
  DefaultHandler(m);
}

void TWinControl::WMMouseLeave(TMessage& m) {
  trackingLeave_ = false;
  if (gMouseControl == this || (gMouseControl && gMouseControl->parent_ == this && !dynamic_cast<TWinControl*>(gMouseControl)))
    SetMouseControl(nullptr);
  DefaultHandler(m);
}

void TWinControl::WMCommand(TMessage& m) {
  if (TWinControl* c = FindControl(reinterpret_cast<HWND>(m.LParam)); c && c != this) {
    m.Result = c->Perform(CN_COMMAND, m.WParam, m.LParam);
    return;
  }
  DefaultHandler(m);
}

void TWinControl::WMNotify(TMessage& m) {
  struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
  };
  const auto* hdr = reinterpret_cast<const NMHDR*>(m.LParam);
  if (hdr) {
    if (TWinControl* c = FindControl(hdr->hwndFrom); c && c != this) {
      m.Result = c->Perform(CN_NOTIFY, m.WParam, m.LParam);
      return;
    }
  }
  DefaultHandler(m);
}

void TWinControl::WMHScroll(TMessage& m) {
  if (TWinControl* c = FindControl(reinterpret_cast<HWND>(m.LParam)); c && c != this) {
    m.Result = c->Perform(CN_HSCROLL, m.WParam, m.LParam);
    return;
  }
  DefaultHandler(m);
}

void TWinControl::WMVScroll(TMessage& m) {
  if (TWinControl* c = FindControl(reinterpret_cast<HWND>(m.LParam)); c && c != this) {
    m.Result = c->Perform(CN_VSCROLL, m.WParam, m.LParam);
    return;
  }
  DefaultHandler(m);
}

void TWinControl::WMContextMenu(TMessage& m) {
  TPoint screen(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam));
  if (!(screen.X == -1 && screen.Y == -1)) {
    if (TControl* c = ControlAtPos(ScreenToClient(screen), false)) {
      c->Perform(WM_CONTEXTMENU, m.WParam, m.LParam);
      m.Result = 1;
      return;
    }
  }
  TControl::WMContextMenu(m);
  if (!m.Result) DefaultHandler(m);
}

void TWinControl::WMCtlColor(TMessage& m) {
  if (TWinControl* c = FindControl(reinterpret_cast<HWND>(m.LParam)); c && c != this) {
    m.Result = c->Perform(CN_BASE + m.Msg, m.WParam, m.LParam);
    return;
  }
  DefaultHandler(m);
}

void TWinControl::CMEnabledChanged(TMessage& m) {
  if (!enabled_ && parent_) RemoveFocus(false);
  if (handle_) EnableWindow(handle_, enabled_);
}

void TWinControl::CMVisibleChanged(TMessage& m) {
  if (!visible_ && parent_) RemoveFocus(false);
  UpdateControlState();
}

void TWinControl::CMShowingChanged(TMessage& m) {
  if (!handle_) return;
  SetWindowPos(handle_, nullptr, 0, 0, 0, 0,
               SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE |
                   (showing_ ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

void TWinControl::CMColorChanged(TMessage& m) {
  brush_->SetColor(color_);
  NotifyControls(CM_PARENTCOLORCHANGED);
  Invalidate();
}

void TWinControl::CMFontChanged(TMessage& m) {
  NotifyControls(CM_PARENTFONTCHANGED);
  Invalidate();
}

void TWinControl::CMRecreateWnd(TMessage& m) { RecreateWnd(); }

void TWinControl::CMInvalidate(TMessage& m) {
  if (handle_) InvalidateRect(handle_, nullptr, !controlStyle_.Contains(csOpaque));
}

void TWinControl::CMCursorChanged(TMessage& m) {
  if (handle_ && gMouseControl && (gMouseControl == this || gMouseControl->parent_ == this)) {
    POINT p;
    GetCursorPos(&p);
    SendMessage(handle_, WM_SETCURSOR, reinterpret_cast<WPARAM>(handle_), HTCLIENT);
  }
}
