// The base form's own non-client area: system frame sizes, the client
// rectangle, hit testing, the caption buttons' mouse handling, the system
// menu, the paint pipeline and printing.
#include "controls/forms/FormBase.h"

#include "controls/forms/FormBaseInternal.h"
#include "skin/KXCommon.h"
#include "core/MultiLang.h"

using namespace formbase;

namespace {

// Puts a skin-drawn frame in place of the one the window system draws. Many handlers ask
// IsNCSkinned first and pass the message on untouched when no skin is in force. systemMetrics_
// holds what the system's frame takes and ncMetrics_ what the skin wants; their difference shapes
// the client rectangle. Frame painting goes through PaintNCBuffered, which lends the form's canvas
// to a paint method. Where default handling would draw the system frame, it runs with the window
// marked hidden or with redraw turned off. Picks from the system menu come back through WMCommand
// as WM_SYSCOMMAND, and WMSysCommand turns most of them into button clicks.
constexpr UINT WM_POPUPSYSTEMMENU = 0x0313;  // a request to show the system menu at a screen point

// The hit code travels in an unsigned WPARAM, so it is cast back to the signed type of the HT
// constants. HTLEFT to HTBOTTOMRIGHT are the consecutive values 10 to 17, so one range covers the
// four edges and four corners.
bool IsSizingCode(WPARAM code) {
  const auto c = static_cast<LRESULT>(code);
  return c == HTSIZE || (c >= HTLEFT && c <= HTBOTTOMRIGHT);
}

// The two styles with a full caption: minimise, maximise and the menu icon's mouse handling depend
// on it. Dialog and tool window styles give false, as does bsNone.
bool IsNormalFrame(TFormBorderStyle style) { return style == bsSingle || style == bsSizeable; }

}  // namespace

LUMIVO_MESSAGE_MAP(TBaseForm) {
  m.On(WM_NCHITTEST, &TBaseForm::WMNCHitTest)
   .On(WM_NCCALCSIZE, &TBaseForm::WMNCCalcSize)
   .On(WM_NCPAINT, &TBaseForm::WMNCPaint)
   .On(WM_NCACTIVATE, &TBaseForm::WMNCActivate)
   .On(WM_NCLBUTTONDOWN, &TBaseForm::WMNCLButtonDown)
   .On(WM_NCLBUTTONUP, &TBaseForm::WMNCLButtonUp)
   .On(WM_NCLBUTTONDBLCLK, &TBaseForm::WMNCLButtonDblClk)
   .On(WM_NCMOUSEMOVE, &TBaseForm::WMNCMouseMove)
   .On(WM_NCMOUSELEAVE, &TBaseForm::WMNCMouseLeave)
   .On(WM_ENTERSIZEMOVE, &TBaseForm::WMEnterSizeMove)
   .On(WM_SETCURSOR, &TBaseForm::WMSetCursor)
   .On(WM_SETTEXT, &TBaseForm::WMSetText)
   .On(WM_SETICON, &TBaseForm::WMSetIcon)
   .On(WM_INITMENU, &TBaseForm::WMInitMenu)
   .On(WM_INITMENUPOPUP, &TBaseForm::WMInitMenuPopup)
   .On(WM_UNINITMENUPOPUP, &TBaseForm::WMUninitMenuPopup)
   .On(WM_CONTEXTMENU, &TBaseForm::WMContextMenu)
   .On(WM_POPUPSYSTEMMENU, &TBaseForm::WMPopupSystemMenu)
   .On(WM_COMMAND, &TBaseForm::WMCommand)
   .On(WM_SYSCOMMAND, &TBaseForm::WMSysCommand)
   .On(WM_PRINT, &TBaseForm::WMPrint)
   .On(WM_PRINTCLIENT, &TBaseForm::WMPrintClient)
   .On(WM_STYLECHANGING, &TBaseForm::WMStyleChanging)
   .On(WM_STYLECHANGED, &TBaseForm::WMStyleChanged)
   .On(WM_SETTINGCHANGE, &TBaseForm::WMSettingChange)
   .On(WM_GETMINMAXINFO, &TBaseForm::WMGetMinMaxInfo)
   .On(WM_ENABLE, &TBaseForm::WMEnable)
   .On(WM_SIZING, &TBaseForm::WMSizing)
   .On(WM_MOVING, &TBaseForm::WMMoving)
   .On(WM_TIMER, &TBaseForm::WMTimer)
   .On(WM_SHOWWINDOW, &TBaseForm::WMShowWindow)
   .On(WM_WINDOWPOSCHANGING, &TBaseForm::WMWindowPosChanging)
   .On(WM_ACTIVATE, &TBaseForm::WMActivate)
   .On(WM_PARENTNOTIFY, &TBaseForm::WMParentNotify)
   .On(CM_HINTSHOW, &TBaseForm::CMHintShow)
   .On(CM_SHOWINGCHANGED, &TBaseForm::CMShowingChanged);
}

// ---- State ------------------------------------------------------------------------------------------------
bool TBaseForm::IsNCSkinned() {
  // The handle is tested first because IsIconic needs a window. A minimised window counts as
  // unskinned, so its sizes, painting and hit testing fall back to the system until it is
  // restored.
  return HandleAllocated() && !IsIconic(WindowHandle()) && skinEnabled_ && skinLoaded_;
}

// Records the frame sizes the system itself would use for this window. CalcNCSize subtracts them
// from the skin's sizes, so they must be refreshed whenever the style or the system settings
// change; WMStyleChanged and WMSettingChange do that.
void TBaseForm::UpdateSystemMetrics() {
  TFormBorderStyle kind = BorderStyle();
  bool tool;
  if (HandleAllocated()) {
    // With a window, its real extended style overrides the BorderStyle property. A bsSizeable form
    // whose window has WS_EX_TOOLWINDOW is measured as bsSizeToolWin, and a bsToolWindow form
    // whose window lacks it as bsDialog. bsNone passes through both branches unchanged.
    if (GetWindowLongPtr(WindowHandle(), GWL_EXSTYLE) & WS_EX_TOOLWINDOW) {
      if (kind == bsSingle || kind == bsDialog) kind = bsToolWindow;
      else if (kind == bsSizeable) kind = bsSizeToolWin;
      tool = true;
    } else {
      if (kind == bsToolWindow) kind = bsDialog;
      else if (kind == bsSizeToolWin) kind = bsSizeable;
      tool = false;
    }
  } else {
    // Before there is a window, the property is the only source.
    tool = kind == bsToolWindow || kind == bsSizeToolWin;
  }
  TNCMetrics& s = *systemMetrics_;
  // The five setters sit between BeginUpdate and EndUpdate as one change, so every path after this
  // line has to reach EndUpdate.
  s.BeginUpdate();
  if (kind == bsNone) {
    s.SetLeft(0);
    s.SetTop(0);
    s.SetRight(0);
    s.SetBottom(0);
    s.SetCaptionHeight(0);
  } else {
    const bool sizeable = kind == bsSizeable || kind == bsSizeToolWin;
    // Sizing borders and fixed borders have separate system metrics. One width serves left and
    // right and one height serves top and bottom, while the caption height is kept apart from the
    // top border.
    const int x = GetSystemMetrics(sizeable ? SM_CXFRAME : SM_CXDLGFRAME);
    const int y = GetSystemMetrics(sizeable ? SM_CYFRAME : SM_CYDLGFRAME);
    s.SetCaptionHeight(GetSystemMetrics(tool ? SM_CYSMCAPTION : SM_CYCAPTION));
    s.SetLeft(x);
    s.SetRight(x);
    s.SetTop(y);
    s.SetBottom(y);
  }
  s.EndUpdate();
}

// Derives the buttons' visible and enabled states from BorderIcons and BorderStyle. The order
// matters, because the Maximize lines read what was just set on Minimize and on Maximize itself.
void TBaseForm::UpdateCaptionButtonStates() {
  const TBorderIcons icons = BorderIcons();
  const bool normal = IsNormalFrame(BorderStyle());
  // The current visibility is part of the condition, so this step can hide the icon but does not
  // bring back one that is already hidden.
  sysMenuIcon_->SetVisible(sysMenuIcon_->Visible() && icons.Contains(biSystemMenu));
  minButton_->SetVisible(icons.Contains(biMinimize) && normal);
  maxButton_->SetVisible(minButton_->Visible() && normal);
  // Maximize is shown together with Minimize, so without biMaximize it stays in the caption but
  // disabled. EnableSystemMenuItems and the caption double click read the same flag.
  maxButton_->SetEnabled(maxButton_->Visible() && icons.Contains(biMaximize));
  // Restore takes Maximize's place while the window is not in its normal
  // state; a window that cannot maximise never shows it.
  restoreButton_->SetVisible(!maxButton_->Visible() && normal && icons.Contains(biMaximize) &&
                             WindowState() != wsNormal);
  closeButton_->SetVisible(icons.Contains(biSystemMenu));
}

// Places each button by its skin part's position rule, worked out against the whole window from
// 0,0. A button without a part keeps the bounds it had. Since the result depends on Width and
// Height, it has to be run again when these change.
void TBaseForm::ArrangeCaptionButtons() {
  if (!HandleAllocated()) return;
  const TRect bounds(0, 0, Width(), Height());
  for (TCaptionButton* b : {sysMenuIcon_.get(), minButton_.get(), restoreButton_.get(), maxButton_.get(),
                            closeButton_.get(), customButton_.get()})
    if (TSkinItemPart* part = b->Part()) b->SetBoundsRect(part->Position.CalcRect(bounds));
}

// The closing step of a skin load: TSkinForm::LoadSkin calls it after the item has been applied.
// Without a loaded skin it leaves the buttons as they are.
void TBaseForm::LoadSkin() {
  if (!skinEnabled_ || !skinLoaded_) return;
  UpdateCaptionButtonStates();
  // Buttons with parts of their own take them from the skin now in use.
  for (TCaptionButton* b : buttons_)
    if (b == customButton_.get() || !b->SkinName().empty()) b->UpdatePart();
}

// ---- Frame refresh ------------------------------------------------------------------------------------
void TBaseForm::RefreshFrame(bool frameChanged) {
  // Nothing is moved, resized, reordered or activated. With frameChanged, SWP_FRAMECHANGED makes
  // the system send WM_NCCALCSIZE even though the size is the same, and that is how new metrics
  // reach the client rectangle.
  if (!HandleAllocated()) return;
  SetWindowPos(WindowHandle(), nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER |
                   (frameChanged ? SWP_FRAMECHANGED : 0));
}

// Marks the client area and the child windows for erasing and painting. The frame is not part of
// it, so a caller that changed the frame as well also calls RefreshFrame or RedrawNC.
void TBaseForm::RedrawAll() {
  if (HandleAllocated())
    RedrawWindow(WindowHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_NOFRAME);
}

// Paints the whole frame at once, without waiting for a WM_NCPAINT. The window DC also covers the
// client area, hence excludeClient is true.
void TBaseForm::RedrawNC() {
  if (!IsNCSkinned()) return;
  TWindowDC dc(WindowHandle(), GetWindowDC(WindowHandle()));
  if (!dc.Get()) return;
  PaintNCBuffered(dc.Get(), TRect(0, 0, Width(), Height()), &TBaseForm::PaintNC, true, true);
}

// Paints the frame for WM_NCPAINT and for activation. The region is the part to be painted;
// WMNCActivate passes null because the entire frame changes its look.
void TBaseForm::PaintNCRegion(HRGN region, bool excludeClient, bool buffered) {
  if (!IsNCSkinned()) return;
  TWindowDC dc(WindowHandle(), GetNonClientDC(WindowHandle(), region));
  if (!dc.Get()) return;
  // Width and Height are read just below, so the stored bounds are brought up to date first.
  UpdateBounds();
  const TRect rect(0, 0, Width(), Height());
  // The window's own shape is added to the clipping, so nothing is drawn outside a rounded or
  // elliptic outline. A null shape means a plain rectangle and leaves the clipping alone.
  TRegion shape(CreateWindowRegion());
  if (shape.Get()) ExtSelectClipRgn(dc.Get(), shape.Get(), RGN_AND);
  PaintNCBuffered(dc.Get(), rect, &TBaseForm::PaintNC, buffered, excludeClient);
}

// The client rectangle in window coordinates, whose origin is the window's top left corner. With
// an 8-pixel left border and 30 pixels of border and caption above, it starts at 8,30 and not at
// 0,0. Without a handle the plain client rectangle is returned.
TRect TBaseForm::ClientRectInWindow() {
  TRect r = TForm::ClientRect();
  if (HandleAllocated()) ClientRectToWindowRect(WindowHandle(), r);
  return r;
}

// Runs paintProc with the form's canvas bound to dc, or to an off-screen copy when buffered. The
// unbuffered path uses neither rect nor excludeClient, so there the caller sets the clipping
// beforehand, as TSkinForm::Paint does.
void TBaseForm::PaintNCBuffered(HDC dc, const TRect& rect, TPaintProc paintProc, bool buffered, bool excludeClient) {
  TCanvas* canvas = Canvas();
  // The canvas is lent to the target (or the buffer) and given back as it was.
  struct TCanvasLoan {
    TCanvas* canvas;
    HDC old;
    explicit TCanvasLoan(TCanvas* c) : canvas(c), old(nullptr) {
      canvas->Lock();
      if (canvas->HandleAllocated()) old = canvas->Handle();
    }
    ~TCanvasLoan() {
      canvas->SetHandle(old);
      canvas->Unlock();
    }
  } loan(canvas);
  // Declared after the loan, so on each return the DC's clipping and origin are restored first and
  // the canvas gets its old handle back last.
  TSavedDC saved(dc);
  if (!buffered) {
    canvas->SetHandle(dc);
    (this->*paintProc)();
    return;
  }
  // The target keeps only what its clipping lets through; the look is
  // composed off-screen first so that it never flickers.
  PrepareNCPaint(dc, excludeClient);
  TMemoryDC buffer(dc, rect.Width(), rect.Height());
  // When no buffer can be made, the form is painted straight to the target. The clipping set by
  // PrepareNCPaint already holds there, so only the protection from flicker is lost.
  if (!buffer.Get()) {
    canvas->SetHandle(dc);
    (this->*paintProc)();
    return;
  }
  // Shifts the buffer's origin so that paintProc can keep using window coordinates. For a rect
  // starting at 10,20, a point drawn at 10,20 lands on the buffer's first pixel, and BitBlt reads
  // from rect.Left, rect.Top for the same reason.
  SetWindowOrgEx(buffer.Get(), rect.Left, rect.Top, nullptr);
  PrepareNCPaint(buffer.Get(), excludeClient);
  canvas->SetHandle(buffer.Get());
  (this->*paintProc)();
  FinishNCPaint(buffer.Get(), excludeClient);
  // The canvas lets go of the buffer's DC before the copy, so it does not hold that handle when
  // the buffer is destroyed at the end of the method.
  canvas->SetHandle(nullptr);
  BitBlt(dc, rect.Left, rect.Top, rect.Width(), rect.Height(), buffer.Get(), rect.Left, rect.Top, SRCCOPY);
}

// The flag is inverted against WM_SETREDRAW: off = true sends 0 and stops drawing. For the form's
// own window redrawOff_ swallows repeated calls, so several handlers may turn drawing back on
// without keeping count. Other windows get the message each time.
void TBaseForm::SetRedraw(HWND wnd, bool off) {
  if (wnd == WindowHandle()) {
    if (redrawOff_ == off) return;
    redrawOff_ = off;
  }
  SendMessage(wnd, WM_SETREDRAW, off ? 0 : 1, 0);
}

// Lets default handling do its work without drawing the system caption. WS_VISIBLE is cleared
// directly in the style, so nothing on screen is hidden, but the default code takes the window for
// invisible. Callers repaint the skinned frame afterwards where it is needed.
void TBaseForm::DefaultHidden(TMessage& m) {
  HWND wnd = WindowHandle();
  const LONG_PTR style = GetWindowLongPtr(wnd, GWL_STYLE);
  const bool visible = (style & WS_VISIBLE) != 0;
  if (visible) SetWindowLongPtr(wnd, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_VISIBLE));
  InheritedMessage(m);
  // The style is read again because the inherited handler may have changed other bits, and
  // IsWindow covers a window destroyed by that handler. Only WS_VISIBLE is put back.
  if (visible && IsWindow(wnd)) SetWindowLongPtr(wnd, GWL_STYLE, GetWindowLongPtr(wnd, GWL_STYLE) | WS_VISIBLE);
}

// ---- Client area and hit testing ----------------------------------------------------------------------------
void TBaseForm::CalcNCSize(TMessage& m) {
  if (!IsNCSkinned() || BorderStyle() == bsNone) return;
  const TNCMetrics& nc = *ncMetrics_;
  const TNCMetrics& sys = *systemMetrics_;
  auto adjust = [&](RECT& r) {
    r.left += nc.Left() - sys.Left();
    r.top += (nc.Top() + nc.CaptionHeight()) - (sys.Top() + sys.CaptionHeight());
    r.right += sys.Right() - nc.Right();
    r.bottom += sys.Bottom() - nc.Bottom();
  };
  if (m.WParam == 0) {
    // The client rectangle of a window rectangle, asked without the
    // parameter block: the same sizes apply.
    if (auto* r = reinterpret_cast<RECT*>(m.LParam)) adjust(*r);
    m.Result = 0;
    return;
  }
  auto* p = reinterpret_cast<NCCALCSIZE_PARAMS*>(m.LParam);
  if (!p) return;
  adjust(p->rgrc[0]);
  // On return the second rectangle is the destination of the old client pixels that may be kept.
  // WVR_VALIDRECTS tells the system to use it, so it must equal the adjusted client rectangle.
  p->rgrc[1] = p->rgrc[0];
  m.Result = WVR_VALIDRECTS;
}

void TBaseForm::WMNCCalcSize(TMessage& m) {
  InheritedMessage(m);
  CalcNCSize(m);
}

// Works by overriding: default result, caption band, graphic controls, buttons and last the sizing
// borders. A later step wins, so the order is the priority, and a border pixel still resizes where
// a button reaches into it.
void TBaseForm::WMNCHitTest(TMessage& m) {
  InheritedMessage(m);
  if (!IsNCSkinned()) return;
  const TPoint screen(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam));
  const TPoint p = ScreenToWindowPoint(WindowHandle(), screen);
  const TNCMetrics& nc = *ncMetrics_;
  // The caption band lies below the top border.
  if (p.Y >= nc.Top() && p.Y < nc.Top() + nc.CaptionHeight()) m.Result = HTCAPTION;
  // A graphic control placed there is still the client's.
  if (TControl* child = ControlAtPos(ScreenToClient(screen), false, false))
    if (!child->ControlStyle().Contains(csNoStdEvents)) m.Result = HTCLIENT;
  // The window system's own buttons never answer.
  switch (m.Result) {
    case HTSYSMENU:
    case HTMINBUTTON:
    case HTMAXBUTTON:
    case HTCLOSE:
    case HTHELP: m.Result = HTCAPTION; break;
    default: break;
  }
  const bool normal = IsNormalFrame(BorderStyle());
  // The first button that claims the point ends the search. The menu icon is passed over for
  // styles without a full caption, just as PaintNC does not draw it for them.
  for (TCaptionButton* b : buttons_) {
    if (b == sysMenuIcon_.get() && !normal) continue;
    if (b->HitTest(m)) break;
  }
  // A maximised window and the fixed border styles offer no sizing edges, so whatever was found so
  // far stands.
  if ((BorderStyle() != bsSizeable && BorderStyle() != bsSizeToolWin) || IsZoomed(WindowHandle())) return;
  const bool l = p.X < nc.Left(), r = p.X > Width() - nc.Right();
  const bool t = p.Y < nc.Top(), b = p.Y > Height() - nc.Bottom();
  // Corners are tested before edges, because a corner point also satisfies both single-edge tests.
  if (l && t) m.Result = HTTOPLEFT;
  else if (r && t) m.Result = HTTOPRIGHT;
  else if (r && b) m.Result = HTBOTTOMRIGHT;
  else if (l && b) m.Result = HTBOTTOMLEFT;
  else if (l) m.Result = HTLEFT;
  else if (t) m.Result = HTTOP;
  else if (r) m.Result = HTRIGHT;
  else if (b) m.Result = HTBOTTOM;
}

// ---- Painting and activation --------------------------------------------------------------------------------
void TBaseForm::WMNCPaint(TMessage& m) {
  if (!IsNCSkinned()) {
    InheritedMessage(m);
    return;
  }
  // For WM_NCPAINT, WParam carries the update region. Default handling is left out, since it would
  // draw the system frame first.
  PaintNCRegion(reinterpret_cast<HRGN>(m.WParam), true, true);
  m.Result = 0;
}

void TBaseForm::WMNCActivate(TMessage& m) {
  // Stored before any painting and also when unskinned, so that the next paint picks the right
  // state.
  ncActive_ = m.WParam != 0;
  if (!IsNCSkinned()) {
    InheritedMessage(m);
    return;
  }
  for (TCaptionButton* b : {closeButton_.get(), minButton_.get(), maxButton_.get(), restoreButton_.get(),
                            customButton_.get()})
    b->StopFade();
  // The window system would draw its own frame; the form paints its look.
  PaintNCRegion(nullptr, true, true);
  // A nonzero result lets the change of activation go ahead; on deactivation, zero would refuse
  // it.
  m.Result = 1;
}

void TBaseForm::WMSetText(TMessage& m) {
  if (!IsNCSkinned()) {
    InheritedMessage(m);
    return;
  }
  // The default handler has to store the new text but would also draw the system caption, so it
  // runs hidden. The shape and the frame are then renewed and painted at once.
  DefaultHidden(m);
  UpdateWindowRegion(true);
  RedrawNC();
  Update();
}

void TBaseForm::WMSetIcon(TMessage& m) {
  if (!IsNCSkinned()) {
    InheritedMessage(m);
    return;
  }
  DefaultHidden(m);
  RedrawNC();
  Update();
}

// ---- Mouse in the non-client area -------------------------------------------------------------------------
void TBaseForm::WMNCLButtonDown(TMessage& m) {
  if (!IsNCSkinned()) {
    InheritedMessage(m);
    return;
  }
  // The icon's answer is not used, so the buttons and the hit code still get their turn. Among the
  // others, the first button that takes the press ends the handling.
  sysMenuIcon_->MouseDown(m);
  for (TCaptionButton* b : {minButton_.get(), maxButton_.get(), restoreButton_.get(), closeButton_.get(),
                            customButton_.get()})
    if (b->MouseDown(m)) return;
  const auto code = static_cast<LRESULT>(m.WParam);
  if (code == HTCAPTION) {
    BringWindowToTop(WindowHandle());
    if (dragByCaption_ && !IsZoomed(WindowHandle())) {
      // The capture must be free before the system's move loop can take the mouse. SC_MOVE with
      // HTCAPTION in its low bits starts that loop from the mouse; WMSysCommand masks those bits
      // off and passes the command on to default handling.
      ReleaseCapture();
      SendMessage(WindowHandle(), WM_SYSCOMMAND, SC_MOVE | HTCAPTION, m.LParam);
    }
    m.Result = 0;
  } else if (code == HTSYSMENU) {
    if (!menuFromIcon_) {
      // Flag and time are set before the menu opens, because ShowSystemMenu returns only after the
      // menu has closed. WMUninitMenuPopup reads both during that time to recognise a quick second
      // click.
      menuFromIcon_ = true;
      menuShownTick_ = GetTickCount();
      const TPoint p = SystemMenuPoint();
      ShowSystemMenu(WindowHandle(), p.X, p.Y);
    }
    m.Result = 0;
  } else if (IsSizingCode(m.WParam)) {
    // Drawing is off while default handling starts the sizing loop. WMEnterSizeMove turns it on
    // again once the loop begins, and WMNCLButtonUp does so if the button comes up here first.
    SetRedraw(WindowHandle(), true);
    InheritedMessage(m);
  } else if (code == HTMENU) {
    InheritedMessage(m);
    RedrawNC();
  } else {
    InheritedMessage(m);
  }
}

void TBaseForm::WMNCLButtonUp(TMessage& m) {
  if (!IsNCSkinned()) {
    InheritedMessage(m);
    return;
  }
  if (IsSizingCode(m.WParam)) SetRedraw(WindowHandle(), false);
  switch (static_cast<LRESULT>(m.WParam)) {
    case HTMINBUTTON:
    case HTMAXBUTTON:
    case HTCLOSE:
    // The system's button codes are replaced with HTOBJECT, so that default handling does not
    // treat the release as a click on its own caption buttons.
    case HTHELP: m.WParam = static_cast<WPARAM>(HTOBJECT); break;
    default: break;
  }
  if (IsNormalFrame(BorderStyle())) sysMenuIcon_->MouseUp(m);
  for (TCaptionButton* b : {minButton_.get(), maxButton_.get(), restoreButton_.get(), closeButton_.get(),
                            customButton_.get()})
    if (b->MouseUp(m)) return;
  InheritedMessage(m);
  ReleaseCapture();
}

void TBaseForm::WMNCLButtonDblClk(TMessage& m) {
  if (!IsNCSkinned() || static_cast<LRESULT>(m.WParam) != HTCAPTION) {
    InheritedMessage(m);
    return;
  }
  // A double click restores a maximised window. It maximises a normal one only while the Maximize
  // button is both visible and enabled, so BorderIcons governs this route too.
  if (IsIconic(WindowHandle()) || IsZoomed(WindowHandle()))
    ShowWindow(WindowHandle(), SW_RESTORE);
  else if (maxButton_->Visible() && maxButton_->Enabled())
    ShowWindow(WindowHandle(), SW_SHOWMAXIMIZED);
  m.Result = 0;
}

void TBaseForm::WMNCMouseMove(TMessage& m) {
  InheritedMessage(m);
  if (IsNCSkinned()) {
    if (Application) {
      // The hint code is handed client coordinates, although the message has screen coordinates. A
      // point over the caption therefore gets a negative Y.
      const TPoint client = ScreenToClient(TPoint(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)));
      TMessage hint{WM_NCMOUSEMOVE, m.WParam, PointToLParam(client), 0};
      Application->HintMouseMessage(this, hint);
    }
    m.Result = 0;
    // Unlike a press, a move goes to every button and does not stop at the first that answers.
    // Result is cleared before the loop so that afterwards it tells whether a button has set it.
    for (TCaptionButton* b : buttons_) b->MouseMove(m);
    if (m.Result) {
      TRACKMOUSEEVENT tme;
      tme.dwFlags = TME_LEAVE | TME_NONCLIENT;
      tme.hwndTrack = WindowHandle();
      tme.dwHoverTime = HOVER_DEFAULT;
      TrackMouseEvent(&tme);
    }
  }
  // Outside the skinned branch, so a docked form reacts to the pointer without a skin as well.
  // busy_ keeps a move from starting a slide while it is set.
  if (autoDock_ && !busy_) {
    mouseInside_ = true;
    if (dockedHidden_) SlideDock(false);
  }
}

void TBaseForm::WMNCMouseLeave(TMessage& m) {
  InheritedMessage(m);
  for (TCaptionButton* b : buttons_) b->MouseLeave();
}

void TBaseForm::WMEnterSizeMove(TMessage& m) {
  // Ends the quiet phase that a press on a sizing border began; from here on the window has to
  // paint while it is dragged.
  if (IsNCSkinned()) SetRedraw(WindowHandle(), false);
  InheritedMessage(m);
}

void TBaseForm::WMSetCursor(TMessage& m) {
  if (IsNCSkinned()) {
    LPCWSTR shape = nullptr;
    // The low word of LParam is the hit code, cast to SHORT because some codes are negative. Only
    // edges and corners choose a cursor here; for the other codes shape stays null and default
    // handling decides.
    switch (static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(m.LParam)))) {
      case HTLEFT:
      case HTRIGHT: shape = IDC_SIZEWE; break;
      case HTTOP:
      case HTBOTTOM: shape = IDC_SIZENS; break;
      case HTTOPLEFT:
      case HTBOTTOMRIGHT: shape = IDC_SIZENWSE; break;
      case HTTOPRIGHT:
      case HTBOTTOMLEFT: shape = IDC_SIZENESW; break;
      default: break;
    }
    if (shape) {
      ::SetCursor(LoadCursor(nullptr, shape));
      m.Result = 1;
      return;
    }
  }
  InheritedMessage(m);
}

// ---- The system menu ------------------------------------------------------------------------------------------
TPoint TBaseForm::SystemMenuPoint() {
  // The icon's lower-left corner: where the skin places the icon when its
  // part gives a position, else the corner of the icon's usual place.
  TPoint corner(12, 26);
  // Without a window the result stays in window coordinates; with one it is a screen point, as
  // ShowSystemMenu needs.
  TSkinItemPart* part = sysMenuIcon_->Part();
  if (part && part->Position.IsDefined()) {
    const TRect r = sysMenuIcon_->BoundsRect();
    corner = TPoint(r.Left, r.Bottom);
  }
  return HandleAllocated() ? WindowToScreenPoint(WindowHandle(), corner) : corner;
}

bool TBaseForm::IsSystemMenu(HMENU menu) {
  return menu && (menu == systemMenu_ || (HandleAllocated() && menu == GetSystemMenu(WindowHandle(), false)));
}

// Renames the six standard items in the current language, falling back to the English text. It
// runs before each showing, so a change of language appears the next time the menu opens. The
// command ids stay the same, so the items can be found by id again.
void TBaseForm::CaptionSystemMenu(HMENU menu) {
  struct TItem {
    WPARAM id;
    const char16_t* name;
    const char16_t* text;
  };
  static constexpr TItem kItems[] = {
      {SC_RESTORE, u"SysMenu_Restore", u"&Restore"},    {SC_MOVE, u"SysMenu_Move", u"&Move"},
      {SC_SIZE, u"SysMenu_Size", u"&Size"},             {SC_MINIMIZE, u"SysMenu_Minimize", u"Mi&nimize"},
      {SC_MAXIMIZE, u"SysMenu_Maximize", u"Ma&ximize"}, {SC_CLOSE, u"SysMenu_Close", u"&Close"}};
  for (const TItem& item : kItems) {
    UnicodeString text = GetLangStringDef(item.name, item.text);
    if (item.id == SC_CLOSE) text += u"\tAlt+F4";
    ModifyMenu(menu, static_cast<UINT>(item.id), MF_BYCOMMAND | MF_STRING, item.id, text.c_str());
  }
}

// Sets the items from the window state and the caption buttons. For a maximised window Move and
// Size are grey, Restore follows its button and becomes the default item; for a normal window
// Maximize is the default.
void TBaseForm::EnableSystemMenuItems(HMENU menu) {
  const bool minimized = IsIconic(WindowHandle()), maximized = IsZoomed(WindowHandle());
  const bool normal = !minimized && !maximized;
  const bool sizeable = BorderStyle() == bsSizeable || BorderStyle() == bsSizeToolWin;
  auto enable = [menu](WPARAM item, bool on) {
    EnableMenuItem(menu, static_cast<UINT>(item), MF_BYCOMMAND | (on ? MF_ENABLED : MF_DISABLED | MF_GRAYED));
  };
  enable(SC_MINIMIZE, !minimized && minButton_->Visible() && minButton_->Enabled());
  enable(SC_SIZE, normal && sizeable);
  enable(SC_MOVE, normal);
  enable(SC_RESTORE, !normal && restoreButton_->Enabled());
  enable(SC_MAXIMIZE, !maximized && maxButton_->Visible() && maxButton_->Enabled());
  SetMenuDefaultItem(menu, static_cast<UINT>(normal ? SC_MAXIMIZE : SC_RESTORE), 0);
}

// TrackPopupMenuEx runs its own message loop, so this returns when the menu is gone. No
// return-command flag is passed, hence a pick arrives at ownerWnd as WM_COMMAND, which WMCommand
// turns into a system command.
void TBaseForm::ShowSystemMenu(HWND ownerWnd, int x, int y) {
  if (!HandleAllocated()) return;
  systemMenu_ = GetSystemMenu(WindowHandle(), false);
  if (!systemMenu_) return;
  CaptionSystemMenu(systemMenu_);
  TrackPopupMenuEx(systemMenu_, TPM_RIGHTBUTTON, x, y, ownerWnd, nullptr);
}

void TBaseForm::WMInitMenu(TMessage& m) {
  if (IsNCSkinned() && IsSystemMenu(reinterpret_cast<HMENU>(m.WParam))) {
    DefaultHidden(m);
    Update();
    return;
  }
  InheritedMessage(m);
}

void TBaseForm::WMInitMenuPopup(TMessage& m) {
  const auto menu = reinterpret_cast<HMENU>(m.WParam);
  // A nonzero high word of LParam marks the window menu. The form's menu is also shown as an
  // ordinary popup, so the handle is compared as well.
  const bool system = HIWORD(static_cast<std::uintptr_t>(m.LParam)) != 0 || IsSystemMenu(menu);
  if (!system || !skinEnabled_ || !skinLoaded_ || !HandleAllocated()) {
    InheritedMessage(m);
    return;
  }
  EnableSystemMenuItems(menu);
  if (IsNCSkinned())
    DefaultHidden(m);
  else
    InheritedMessage(m);
}

void TBaseForm::WMUninitMenuPopup(TMessage& m) {
  InheritedMessage(m);
  if (!menuFromIcon_) return;
  // Cleared before the early return, so that the next press on the icon can open the menu again.
  menuFromIcon_ = false;
  // The unsigned difference stays right when the tick count wraps. With a double-click time of 500
  // ms, a menu shown at 10000 and closed at 10300 goes on to the cursor test; one closed at 10600
  // does not.
  if (GetTickCount() - menuShownTick_ > GetDoubleClickTime() || !HandleAllocated()) return;
  POINT cursor;
  GetCursorPos(&cursor);
  const TPoint p = ScreenToWindowPoint(WindowHandle(), TPoint(cursor));
  // A second click on the icon while its menu was up: the window closes,
  // once the menu's own loop has ended.
  if (sysMenuIcon_->Visible() && sysMenuIcon_->BoundsRect().Contains(p))
    PostMessage(WindowHandle(), WM_SYSCOMMAND, SC_CLOSE, 0);
}

void TBaseForm::WMContextMenu(TMessage& m) {
  if (IsNCSkinned()) {
    // The form's own hit test is asked, so a right click counts as caption where the skin puts the
    // caption.
    const LRESULT hit = SendMessage(WindowHandle(), WM_NCHITTEST, 0, m.LParam);
    if (hit == HTCAPTION || hit == HTSYSMENU) {
      ShowSystemMenu(reinterpret_cast<HWND>(m.WParam), GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam));
      return;
    }
  }
  InheritedMessage(m);
}

void TBaseForm::WMPopupSystemMenu(TMessage& m) {
  if (!IsNCSkinned() || !Enabled()) {
    InheritedMessage(m);
    return;
  }
  // A popup menu closes on a click elsewhere only when its owner is in the foreground.
  SetForegroundWindow(WindowHandle());
  ShowSystemMenu(WindowHandle(), GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam));
  m.Result = 0;
}

void TBaseForm::WMCommand(TMessage& m) {
  InheritedMessage(m);
  // Commands picked from the system menu the form shows become system
  // commands (the program's own command ids stay below 0xF000). The form
  // shows that menu skinned or not.
  const WORD id = LOWORD(m.WParam);
  // The lowest standard command, SC_SIZE, is 0xF000 and passes the test. The command is posted, so
  // it runs after the present message has been dealt with.
  if (id > 0xEFFF && HandleAllocated()) PostMessage(WindowHandle(), WM_SYSCOMMAND, id, 0);
}

void TBaseForm::WMSysCommand(TMessage& m) {
  if (ComponentState().Contains(csDesigning)) {
    InheritedMessage(m);
    return;
  }
  // The system uses the low four bits of the command itself, so they are masked off: SC_MOVE |
  // HTCAPTION is 0xF012 and becomes 0xF010. Minimise, maximise, restore and close go through the
  // buttons, so menu and mouse take the same path. In the designer, default handling does it all.
  switch (m.WParam & 0xFFF0) {
    case SC_MINIMIZE: minButton_->Click(); m.Result = 0; return;
    case SC_MAXIMIZE: maxButton_->Click(); m.Result = 0; return;
    case SC_RESTORE: restoreButton_->Click(); m.Result = 0; return;
    case SC_CLOSE: closeButton_->Click(); m.Result = 0; return;
    case SC_KEYMENU:
      // Alt with the space bar opens the system menu; other keys would open
      // a menu bar the form does not have.
      if (m.LParam == u' ' && HandleAllocated()) {
        const TPoint p = SystemMenuPoint();
        ShowSystemMenu(WindowHandle(), p.X, p.Y);
      }
      m.Result = 0;
      return;
    default: InheritedMessage(m);
  }
}

// ---- Printing ------------------------------------------------------------------------------------------------
void TBaseForm::WMPrint(TMessage& m) {
  HDC dc = reinterpret_cast<HDC>(m.WParam);
  const LPARAM flags = m.LParam | PRF_CHECKVISIBLE;
  HWND wnd = WindowHandle();
  if (!dc || !wnd) {
    InheritedMessage(m);
    return;
  }
  // From here to the TRestore object the window is prepared for printing: no double buffer,
  // WS_VISIBLE set and the layered style off. Each old value is taken first, because TRestore puts
  // them all back on every way out.
  const bool doubleBuffered = DoubleBuffered();
  SetDoubleBuffered(false);
  const LONG_PTR style = GetWindowLongPtr(wnd, GWL_STYLE);
  const bool hidden = (style & WS_VISIBLE) == 0;
  if (hidden) SetWindowLongPtr(wnd, GWL_STYLE, style | WS_VISIBLE);
  const LONG_PTR exStyle = GetWindowLongPtr(wnd, GWL_EXSTYLE);
  const bool layered = AlphaBlend() && (exStyle & WS_EX_LAYERED) != 0;
  COLORREF key = 0;
  BYTE alpha = 255;
  DWORD layeredFlags = 0;
  if (layered) {
    GetLayeredWindowAttributes(wnd, &key, &alpha, &layeredFlags);
    SetWindowLongPtr(wnd, GWL_EXSTYLE, exStyle & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
  }
  SetControlState(ControlState() + TControlState{csPaintCopy});
  struct TRestore {
    TBaseForm* form;
    HWND wnd;
    bool doubleBuffered, hidden, layered;
    LONG_PTR exStyle;
    COLORREF key;
    BYTE alpha;
    DWORD flags;
    ~TRestore() {
      form->SetControlState(form->ControlState() - TControlState{csPaintCopy});
      if (layered && IsWindow(wnd)) {
        // The extended style must return before the attributes, since SetLayeredWindowAttributes
        // works only on a layered window.
        SetWindowLongPtr(wnd, GWL_EXSTYLE, exStyle);
        SetLayeredWindowAttributes(wnd, key, alpha, flags);
      }
      if (hidden && IsWindow(wnd))
        SetWindowLongPtr(wnd, GWL_STYLE, GetWindowLongPtr(wnd, GWL_STYLE) & ~static_cast<LONG_PTR>(WS_VISIBLE));
      form->SetDoubleBuffered(doubleBuffered);
    }
  } restore{this, wnd, doubleBuffered, hidden, layered, exStyle, key, alpha, layeredFlags};

  TSavedDC saved(dc);
  TRegion shape(CreateWindowRegion());
  if (shape.Get()) ExtSelectClipRgn(dc, shape.Get(), RGN_AND);
  // The frame comes first and is painted unbuffered, which does not leave out the client area; the
  // client is then printed over it.
  if (flags & PRF_NONCLIENT) {
    if (IsNCSkinned()) {
      PaintNCBuffered(dc, TRect(0, 0, Width(), Height()), &TBaseForm::PaintNC, false, true);
    } else {
      TMessage nc{WM_PRINT, m.WParam,
                  flags & ~(PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN | static_cast<LPARAM>(0x100) |
                            static_cast<LPARAM>(0x200)),
                  0};
      InheritedMessage(nc);
    }
  }
  const TRect client = ClientRectInWindow();
  POINT origin;
  // Moves the origin to the client's corner, so that the background, the client and the children
  // print in client coordinates. TSavedDC undoes this at the end.
  OffsetViewportOrgEx(dc, client.Left, client.Top, &origin);
  {
    TSavedDC inner(dc);
    // The DC is passed in both parameters. TSkinForm::WMEraseBkgnd takes equal values as the sign
    // to erase even when the form is double buffered.
    if (flags & PRF_ERASEBKGND) Perform(WM_ERASEBKGND, m.WParam, m.WParam);
    if (flags & PRF_CLIENT) Perform(WM_PRINTCLIENT, m.WParam, flags);
  }
  if (flags & PRF_CHILDREN) {
    TMessage children{WM_PRINT, m.WParam, flags, 0};
    PrintChildControls(this, children);
  }
  m.Result = 1;
}

void TBaseForm::WMPrintClient(TMessage& m) {
  if (m.Result == 1) {
    InheritedMessage(m);
    return;
  }
  HDC dc = reinterpret_cast<HDC>(m.WParam);
  if (!dc) return;
  TSavedDC saved(dc);
  // Painting is reused for printing: a WM_PAINT with a DC in WParam makes the paint code draw into
  // that DC.
  TMessage paint{WM_PAINT, m.WParam, 0, 0};
  PaintHandler(paint);
}

// ---- Styles, settings, sizes --------------------------------------------------------------------------------
namespace {
// A change of the style bits above WS_VISIBLE: the frame changes with it.
bool FrameStyleChange(const TMessage& m) {
  // WS_VISIBLE is 0x10000000 and the compare is strict, so a change of that bit alone gives false.
  // DefaultHidden's clearing and setting of the bit is thus not taken for a new frame. A switch of
  // WS_POPUP, 0x80000000, gives true.
  if (static_cast<int>(m.WParam) != GWL_STYLE) return false;
  const auto* ss = reinterpret_cast<const STYLESTRUCT*>(m.LParam);
  return ss && static_cast<std::uint32_t>(ss->styleOld ^ ss->styleNew) > 0x10000000u;
}
}  // namespace

void TBaseForm::WMStyleChanging(TMessage& m) {
  // The size has to be saved here, while the old frame still applies; WMStyleChanged restores it
  // under the new one.
  if (FrameStyleChange(m)) SaveKeptSize();
  InheritedMessage(m);
}

void TBaseForm::WMStyleChanged(TMessage& m) {
  InheritedMessage(m);
  // The metrics must be renewed before the size is restored, because the frame is measured with
  // them.
  UpdateSystemMetrics();
  if (FrameStyleChange(m) && IsNCSkinned()) RestoreKeptSize(ksrMetrics);
}

void TBaseForm::WMSettingChange(TMessage& m) {
  InheritedMessage(m);
  UpdateSystemMetrics();
  if (IsNCSkinned()) {
    RestoreKeptSize(ksrMetrics);
    Repaint();
  }
}

void TBaseForm::WMGetMinMaxInfo(TMessage& m) {
  InheritedMessage(m);
  auto* info = reinterpret_cast<MINMAXINFO*>(m.LParam);
  if (!info) return;
  // The form's constraints are the track sizes: a sizing border (or the
  // window manager that drives it) keeps the window within them.
  if (const TSizeConstraints* c = Constraints()) {
    // Zero or less means that no limit is set and leaves the system's value in place.
    if (c->MinWidth() > 0) info->ptMinTrackSize.x = c->MinWidth();
    if (c->MinHeight() > 0) info->ptMinTrackSize.y = c->MinHeight();
    if (c->MaxWidth() > 0) info->ptMaxTrackSize.x = c->MaxWidth();
    if (c->MaxHeight() > 0) info->ptMaxTrackSize.y = c->MaxHeight();
  }
  if (!IsNCSkinned()) return;
  MONITORINFO mi;
  if (!GetMonitorInfo(MonitorFromWindow(WindowHandle(), MONITOR_DEFAULTTONEAREST), &mi)) return;
  const TNCMetrics& sys = *systemMetrics_;
  // Maximised, the system frame lies outside the work area; the skinned
  // caption and borders remain.
  info->ptMaxPosition = POINT{-sys.Left(), -sys.Top()};
  info->ptMaxSize = POINT{(mi.rcWork.right - mi.rcWork.left) + 2 * sys.Right(),
                          (mi.rcWork.bottom - mi.rcWork.top) + 2 * sys.Bottom()};
  m.Result = 0;
}

void TBaseForm::WMEnable(TMessage& m) {
  InheritedMessage(m);
  // Keeps the Enabled property in step when the window is enabled or disabled from outside. In the
  // designer the property is left alone.
  if (!ComponentState().Contains(csDesigning)) SetEnabled(m.WParam != 0);
}

// ---- Hints and showing ----------------------------------------------------------------------------------------
void TBaseForm::CMHintShow(TMessage& m) {
  m.Result = 1;
  auto* info = reinterpret_cast<THintInfo*>(m.LParam);
  if (info && info->HintControl == this) {
    m.Result = 0;
    info->HintWindowClass = TKXHintWindow::StaticClass();
    if (HandleAllocated()) {
      const TPoint p = ScreenToWindowPoint(WindowHandle(), ClientToScreen(info->CursorPos));
      const TRect client = ClientRectInWindow();
      for (TCaptionButton* b : {customButton_.get(), minButton_.get(), maxButton_.get(), restoreButton_.get(),
                                closeButton_.get()}) {
        if (b->Hint().empty() || !b->Visible() || !b->BoundsRect().Contains(p)) continue;
        info->HintStr = b->Hint();
        TRect r = b->BoundsRect();
        // The hint rectangle must be in client coordinates. A button on rows 4 to 24 with the
        // client starting at row 30 gives -26 to -6.
        r.Offset(-client.Left, -client.Top);
        info->CursorRect = r;
        return;
      }
    }
  }
  InheritedMessage(m);
}

void TBaseForm::CMShowingChanged(TMessage& m) {
  InheritedMessage(m);
  // Button positions depend on the window's size, so they are worked out again when the form
  // appears.
  if (Showing()) ArrangeCaptionButtons();
}
