// The spin button column and the integer spin edit.
#include "controls/KXEdit.h"

#include "platform/gdi/Gdi.h"
#include "platform/rtl/TypInfo.h"

// Adds a column of up and down buttons to an edit control, placed in its non-client area. Hit
// testing claims the column, so mouse input there arrives as non-client messages that set the hot
// half and start a press. A press, by mouse or arrow key, steps once at once and arms a timer that
// repeats the step until release. Mouse, keyboard and painting share the same hot and pressed
// flags, and a change to them redraws the frame. Step, KeepsChar, ExitWithText and TextSet do the
// work on the value and are only called here.
LUMIVO_IMPLEMENT_CLASS(TKXCustomSpinButtons)
LUMIVO_IMPLEMENT_CLASS(TKXCustomSpinEdit)

LUMIVO_PUBLISHED(TKXSpinEdit) {
  // SkinName is stored only when it differs from the default name, ignoring case.
  p.Int(u"BorderColor", &TKXSpinEdit::BorderColor, &TKXSpinEdit::SetBorderColor)
       .Type(ColorTypeInfo).Default(clWindowFrame)
   .Str(u"SkinName", &TKXSpinEdit::SkinName, &TKXSpinEdit::SetSkinName)
       .Stored([](TKXSpinEdit* e) { return !SameText(e->SkinName(), e->DefaultSkinName()); })
   .Bool(u"NumberOnly", &TKXSpinEdit::NumberOnly, &TKXSpinEdit::SetNumberOnly).Default(false)
   .Bool(u"Transparent", &TKXSpinEdit::Transparent, &TKXSpinEdit::SetTransparent).Default(false)
   .Int(u"Increment", &TKXSpinEdit::Increment, &TKXSpinEdit::SetIncrement).Default(1)
   .Int(u"MinValue", &TKXSpinEdit::MinValue, &TKXSpinEdit::SetMinValue).Default(0)
   .Int(u"MaxValue", &TKXSpinEdit::MaxValue, &TKXSpinEdit::SetMaxValue).Default(100)
   .Int(u"Value", &TKXSpinEdit::Value, &TKXSpinEdit::SetValue).Default(0);
}

LUMIVO_MESSAGE_MAP(TKXCustomSpinButtons) {
  // The second press of a quick pair arrives as a double click, so it shares the button-down
  // handler; otherwise fast clicking would lose steps. WM_LBUTTONUP is mapped as well because a
  // captured mouse reports its release as a client message.
  m.On(WM_NCHITTEST, &TKXCustomSpinButtons::WMNCHitTest)
   .On(WM_NCLBUTTONDOWN, &TKXCustomSpinButtons::WMNCLButtonDown)
   .On(WM_NCLBUTTONDBLCLK, &TKXCustomSpinButtons::WMNCLButtonDown)
   .On(WM_NCLBUTTONUP, &TKXCustomSpinButtons::WMNCLButtonUp)
   .On(WM_NCMOUSEMOVE, &TKXCustomSpinButtons::WMNCMouseMove)
   .On(WM_NCMOUSELEAVE, &TKXCustomSpinButtons::WMMouseLeave)
   .On(WM_MOUSELEAVE, &TKXCustomSpinButtons::WMMouseLeave)
   .On(WM_LBUTTONUP, &TKXCustomSpinButtons::WMLButtonUp)
   .On(WM_TIMER, &TKXCustomSpinButtons::WMTimer)
   .On(CM_EXIT, &TKXCustomSpinButtons::CMExit)
   .On(CM_TEXTCHANGED, &TKXCustomSpinButtons::CMTextChanged);
}

TKXCustomSpinButtons::TKXCustomSpinButtons(TComponent* owner) : TKXCustomEdit(owner) {
  TControlStyle style = ControlStyle();
  style.Include(csCaptureMouse);
  SetControlStyle(style);
  SetDefaultSkinName(u"SpinEdit");
  SetText(u"0");
}

// Gives window coordinates for painting or screen coordinates for comparing with the mouse;
// without a handle the screen request falls back to window coordinates. With a width of 100, a
// border of 2 and ColumnWidth 15, the column runs from 82 to 98.
TRect TKXCustomSpinButtons::ColumnRect(bool screen) {
  TRect r(0, 0, Width(), Height());
  if (screen && HandleAllocated()) {
    RECT w{};
    GetWindowRect(WindowHandle(), &w);
    r = TRect(w);
  }
  r.Top += BorderWidthY();
  r.Bottom -= BorderWidthY();
  r.Right -= BorderWidthX();
  r.Left = r.Right - ColumnWidth - 1;
  return r;
}

TRect TKXCustomSpinButtons::UpRect(bool screen) {
  TRect r = ColumnRect(screen);
  // Integer halving: a column 21 high gives each half 10 rows, and the middle row belongs to
  // neither.
  r.Bottom = r.Top + r.Height() / 2;
  return r;
}

TRect TKXCustomSpinButtons::DownRect(bool screen) {
  TRect r = ColumnRect(screen);
  r.Top = r.Bottom - r.Height() / 2;
  return r;
}

void TKXCustomSpinButtons::RedrawColumn() { RedrawFrame(RDW_FRAME | RDW_NOERASE | RDW_INVALIDATE); }

void TKXCustomSpinButtons::SetHot(bool up, bool down) {
  // Mouse moves call this continually, so the frame is redrawn only when a flag really changes.
  if (up == upHot_ && down == downHot_) return;
  upHot_ = up;
  downHot_ = down;
  RedrawColumn();
}

// Takes the first step itself and leaves the rest to WMTimer. The first interval is the caret
// blink time; keyboardSpin_ tells WMTimer which repeat interval to use after that.
void TKXCustomSpinButtons::Press(bool up, bool keyboard) {
  keyboardSpin_ = keyboard;
  if (up) upPressed_ = true;
  else downPressed_ = true;
  RedrawColumn();
  if (HandleAllocated()) SetTimer(WindowHandle(), RepeatTimer, GetCaretBlinkTime(), nullptr);
  Step(up);
}

void TKXCustomSpinButtons::ReleaseAll() {
  // Several release paths may end here for one press; a call with nothing pressed does nothing.
  if (!upPressed_ && !downPressed_) return;
  upPressed_ = false;
  downPressed_ = false;
  if (HandleAllocated()) KillTimer(WindowHandle(), RepeatTimer);
  RedrawColumn();
}

void TKXCustomSpinButtons::KeyDown(Word& key, TShiftState shift) {
  if (key == VK_UP || key == VK_DOWN) {
    const bool up = key == VK_UP;
    // Clearing the key keeps the base edit from also acting on the arrow.
    key = 0;
    SetHot(up, !up);
    // Holding a key sends repeated key-downs. They are ignored while the half is pressed, so the
    // timer alone sets the pace.
    if (!(up ? upPressed_ : downPressed_)) Press(up, true);
    return;
  }
  TKXCustomEdit::KeyDown(key, shift);
}

void TKXCustomSpinButtons::KeyUp(Word& key, TShiftState shift) {
  if (key == VK_UP || key == VK_DOWN) {
    key = 0;
    SetHot(false, false);
    ReleaseAll();
    return;
  }
  TKXCustomEdit::KeyUp(key, shift);
}

void TKXCustomSpinButtons::KeyPress(WideChar& key) {
  if (!KeepsChar(key)) key = 0;
  TKXCustomEdit::KeyPress(key);
}

void TKXCustomSpinButtons::WMNCHitTest(TMessage& m) {
  const POINT p = PointFromLParam(m.LParam);
  if (!ComponentState().Contains(csDesigning) && ColumnRect(true).Contains(TPoint(p.x, p.y))) {
    // HTOBJECT makes the system send non-client mouse messages for the column. At design time the
    // normal hit test stays in force.
    m.Result = HTOBJECT;
    return;
  }
  InheritedMessage(m);
}

void TKXCustomSpinButtons::WMNCMouseMove(TMessage& m) {
  InheritedMessage(m);
  const POINT p = PointFromLParam(m.LParam);
  SetHot(UpRect(true).Contains(TPoint(p.x, p.y)), DownRect(true).Contains(TPoint(p.x, p.y)));
  if (!upHot_ && !downHot_) return;
  TrackNonClientLeave();
}

// The pointer leaving the text for the buttons posts the text's leave after
// the move onto a button has made it hot: the hot half follows the pointer,
// not the order the two messages arrive in.
void TKXCustomSpinButtons::WMMouseLeave(TMessage& m) {
  InheritedMessage(m);
  if (m.Msg == WM_NCMOUSELEAVE) {
    SetHot(false, false);
    return;
  }
  // The client leave message carries no position, so the cursor is read in screen coordinates,
  // which match UpRect(true) and DownRect(true).
  POINT p{};
  GetCursorPos(&p);
  SetHot(UpRect(true).Contains(TPoint(p.x, p.y)), DownRect(true).Contains(TPoint(p.x, p.y)));
}

// The half under the press is the one pressed, whatever the hot flags
// said before it.
void TKXCustomSpinButtons::WMNCLButtonDown(TMessage& m) {
  InheritedMessage(m);
  const POINT p = PointFromLParam(m.LParam);
  SetHot(UpRect(true).Contains(TPoint(p.x, p.y)), DownRect(true).Contains(TPoint(p.x, p.y)));
  if (!upHot_ && !downHot_) return;
  TrackNonClientLeave();
  // With capture, a release outside the control still arrives, as WM_LBUTTONUP, and ends the
  // repeat.
  SetCapture(WindowHandle());
  Press(upHot_, false);
}

void TKXCustomSpinButtons::WMNCLButtonUp(TMessage& m) {
  InheritedMessage(m);
  if (GetCapture() == WindowHandle()) ReleaseCapture();
  ReleaseAll();
}

void TKXCustomSpinButtons::WMLButtonUp(TMessage& m) {
  // Read before the inherited handling runs. An ordinary click in the text then returns below
  // without touching capture or timer.
  const bool spinning = upPressed_ || downPressed_;
  InheritedMessage(m);
  if (!spinning) return;
  if (GetCapture() == WindowHandle()) ReleaseCapture();
  ReleaseAll();
}

void TKXCustomSpinButtons::WMTimer(TMessage& m) {
  if (m.WParam != RepeatTimer) {
    InheritedMessage(m);
    return;
  }
  // Setting the same timer id again replaces its interval, so the long first wait gives way to the
  // shorter keyboard or mouse repeat from the first tick on.
  SetTimer(WindowHandle(), RepeatTimer, keyboardSpin_ ? KeyRepeatMs : MouseRepeatMs, nullptr);
  if (upPressed_) Step(true);
  else if (downPressed_) Step(false);
}

void TKXCustomSpinButtons::CMExit(TMessage& m) {
  InheritedMessage(m);
  ExitWithText();
}

void TKXCustomSpinButtons::CMTextChanged(TMessage& m) {
  InheritedMessage(m);
  TextSet();
}

void TKXCustomSpinButtons::PaintNCButtons(HDC dc) {
  const TRect column = ColumnRect(false);
  const RECT c = column;
  if (!RectVisible(dc, &c)) return;
  // Each half carries its skin part numbers for face and glyph, plus the system arrow used when no
  // skin face is found.
  const struct {
    TRect rect;
    bool hot, pressed;
    Integer face, glyph;
    UINT arrow;
  } halves[] = {{UpRect(false), upHot_, upPressed_, 1, 2, DFCS_SCROLLUP},
                {DownRect(false), downHot_, downPressed_, 3, 4, DFCS_SCROLLDOWN}};
  TSkinItem* item = SkinItem();
  for (const auto& half : halves) {
    TSkinItemState* face = item ? SelectState(item->GetPart(half.face), half.hot, half.pressed, false) : nullptr;
    // Without a skin item or a matching face state, the system scroll button is drawn with pushed,
    // inactive and hot combined as they apply.
    if (!face) {
      RECT r = half.rect;
      UINT state = half.arrow;
      if (half.pressed) state |= DFCS_PUSHED;
      if (!Enabled()) state |= DFCS_INACTIVE;
      if (half.hot) state |= DFCS_HOT;
      DrawFrameControl(dc, &r, DFC_SCROLL, state);
      continue;
    }
    face->DrawDC(dc, half.rect);
    // The glyph goes on top of the face, so it has to be drawn second.
    DrawCentred(dc, SelectState(item->GetPart(half.glyph), half.hot, half.pressed, false), half.rect);
  }
}

namespace {
const TClassRegistration registration{TKXSpinEdit::StaticClass()};
}  // namespace
