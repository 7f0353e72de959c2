// The skinned edit and the button edit.
#include "controls/KXEdit.h"

#include "core/AppMessages.h"
#include "platform/gdi/Gdi.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"

namespace {

bool Designing(const TComponent* c) { return c->ComponentState().Contains(csDesigning); }

TRect WindowBounds(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return TRect(r);
}

// The client rectangle in window coordinates.
TRect ClientInWindow(HWND window) {
  RECT c{};
  GetClientRect(window, &c);
  TRect r(c);
  // GetClientRect starts at 0,0, so the rectangle has to be moved in by the frame before it can be
  // used with a window DC.
  ClientRectToWindowRect(window, r);
  return r;
}


}  // namespace

LUMIVO_IMPLEMENT_CLASS(TKXCustomEdit)
LUMIVO_IMPLEMENT_CLASS(TKXCustomButtonEdit)

LUMIVO_PUBLISHED(TKXEdit) {
  // SkinName is stored only when it differs, ignoring case, from the class's default name. The
  // other defaults repeat the field initialisers in the header; change both together, or a
  // property left out of a form comes back with another value.
  p.Int(u"BorderColor", &TKXEdit::BorderColor, &TKXEdit::SetBorderColor).Type(ColorTypeInfo).Default(clWindowFrame)
   .Str(u"SkinName", &TKXEdit::SkinName, &TKXEdit::SetSkinName)
       .Stored([](TKXEdit* e) { return !SameText(e->SkinName(), e->DefaultSkinName()); })
   .Bool(u"NumberOnly", &TKXEdit::NumberOnly, &TKXEdit::SetNumberOnly).Default(false)
   .Bool(u"Transparent", &TKXEdit::Transparent, &TKXEdit::SetTransparent).Default(false);
}

LUMIVO_PUBLISHED(TKXButtonEdit) {
  p.Int(u"BorderColor", &TKXButtonEdit::BorderColor, &TKXButtonEdit::SetBorderColor)
       .Type(ColorTypeInfo).Default(clWindowFrame)
   .Str(u"SkinName", &TKXButtonEdit::SkinName, &TKXButtonEdit::SetSkinName)
       .Stored([](TKXButtonEdit* e) { return !SameText(e->SkinName(), e->DefaultSkinName()); })
   .Bool(u"Transparent", &TKXButtonEdit::Transparent, &TKXButtonEdit::SetTransparent).Default(false)
   .Str(u"ButtonCaption", &TKXButtonEdit::ButtonCaption, &TKXButtonEdit::SetButtonCaption)
   .Bool(u"ButtonMode", &TKXButtonEdit::ButtonMode, &TKXButtonEdit::SetButtonMode).Default(false)
   .Int(u"ButtonWidth", &TKXButtonEdit::ButtonWidth, &TKXButtonEdit::SetButtonWidth).Default(20);
}

// Entering and leaving share one handler because the frame's hot state is not kept here: DrawFrame
// asks MouseInClient() when it paints, so a redraw is enough.
LUMIVO_MESSAGE_MAP(TKXCustomEdit) {
  m.On(WM_NCCALCSIZE, &TKXCustomEdit::WMNCCalcSize)
   .On(WM_NCPAINT, &TKXCustomEdit::WMNCPaint)
   .On(WM_PRINT, &TKXCustomEdit::WMPrint)
   .On(WM_ERASEBKGND, &TKXCustomEdit::WMEraseBkgnd)
   .On(WM_SETFOCUS, &TKXCustomEdit::WMSetFocus)
   .On(WM_KILLFOCUS, &TKXCustomEdit::WMKillFocus)
   .On(WM_LBUTTONDOWN, &TKXCustomEdit::WMLButtonDown)
   .On(WM_LBUTTONUP, &TKXCustomEdit::WMLButtonUp)
   .On(WM_SIZE, &TKXCustomEdit::WMSize)
   .On(CN_CTLCOLOREDIT, &TKXCustomEdit::CNCtlColorEdit)
   .On(CN_CTLCOLORSTATIC, &TKXCustomEdit::CNCtlColorStatic)
   .On(CM_SKINCHANGED, &TKXCustomEdit::CMSkinChanged)
   .On(CM_TEXTCHANGED, &TKXCustomEdit::CMTextChanged)
   .On(CM_ENABLEDCHANGED, &TKXCustomEdit::CMEnabledChanged)
   .On(CM_SYSCOLORCHANGE, &TKXCustomEdit::CMColorsChanged)
   .On(CM_PARENTCOLORCHANGED, &TKXCustomEdit::CMColorsChanged)
   .On(CM_MOUSEENTER, &TKXCustomEdit::CMMouseEnterLeave)
   .On(CM_MOUSELEAVE, &TKXCustomEdit::CMMouseEnterLeave);
}

// Looks up "Edit" here; a derived class with another default loads again through
// SetDefaultSkinName. No window exists yet, so LoadSkin stops before its redraw step.
TKXCustomEdit::TKXCustomEdit(TComponent* owner) : TCustomEdit(owner) { LoadSkin(); }

TKXCustomEdit::~TKXCustomEdit() = default;

// Sets both names, so the property counts as unchanged and is not stored.
void TKXCustomEdit::SetDefaultSkinName(const TSkinName& value) {
  defaultSkinName_ = value;
  skinName_ = value;
  LoadSkin();
}

void TKXCustomEdit::SetSkinName(const TSkinName& value) {
  UnicodeString name;
  Integer partNo = 0;
  ParseSkinPartRef(value, name, partNo);  // only the item counts
  // The same name returns early only while an item is held, so setting it again retries a lookup
  // that found nothing.
  if (SameText(name, skinName_) && item_) return;
  skinName_ = name;
  // With item_ cleared first, LoadSkin sees no old item, and finding the new one recreates an
  // existing window.
  item_ = nullptr;
  LoadSkin();
  Invalidate();
}

// Frame, button and glyph sit at 0, 1, 2, or at 2, 0, 1 when the button comes first. A nil part
// may go straight to SelectState, which passes the nil on, and the painting code then takes its
// classic branch.
TSkinItemPart* TKXCustomEdit::FramePart() const { return item_ ? item_->GetPart(buttonFirst_ ? 2 : 0) : nullptr; }
TSkinItemPart* TKXCustomEdit::ButtonPart() const { return item_ ? item_->GetPart(buttonFirst_ ? 0 : 1) : nullptr; }
TSkinItemPart* TKXCustomEdit::GlyphPart() const { return item_ ? item_->GetPart(buttonFirst_ ? 1 : 2) : nullptr; }

void TKXCustomEdit::LoadSkin() {
  // The old pointer is only tested for null, never followed: after a skin change the engine may no
  // longer have that item.
  TSkinItem* const old = item_;
  item_ = SkinEngine && !skinName_.empty() ? SkinEngine->GetItem(skinName_) : nullptr;
  // Worked out anew on each load, since another skin can lay out the same item differently.
  buttonFirst_ = false;
  if (item_ && item_->GetPartCount() >= 3) {
    const TSkinItemPart* first = item_->GetPartByIndex(0);
    const TSkinItemPart* third = item_->GetPartByIndex(2);
    // A first part "Button" with 3 states and a third part with 1 state gives button first; a
    // first part with only 2 states keeps the frame first, whatever the names.
    buttonFirst_ = first->GetStateCount() > 2 && SameText(first->Name, u"Button") &&
                   (third->GetStateCount() < 3 || SameText(third->Name, u"Frame"));
  }
  if (item_) {
    if (TSkinItemPart* applied = item_->GetPartByIndex(buttonFirst_ ? 2 : 0)) {
      applied->ApplyToControl(this);
      // The frame part decides Transparent here, so a value set earlier is replaced on each load
      // that finds this part.
      SetTransparent(applied->IsTransparent());
    }
  }
  if (!HandleAllocated()) return;
  // Only a change between having an item and having none recreates the window; swapping one item
  // for another just redraws.
  if ((old == nullptr) != (item_ == nullptr)) RecreateWnd();
  else RedrawFrame();
}

void TKXCustomEdit::SetBorderColor(TColor value) {
  if (borderColor_ == value) return;
  borderColor_ = value;
  if (HandleAllocated()) RedrawFrame();
}

void TKXCustomEdit::SetTransparent(bool value) {
  if (transparent_ == value) return;
  transparent_ = value;
  TControlStyle style = ControlStyle();
  // A transparent control must not claim to be opaque, or the parent would have no reason to paint
  // behind it; the two style flags therefore always change together. Double buffering is turned on
  // here but not turned off again with false.
  if (value) {
    style.Exclude(csOpaque);
    style.Include(csParentBackground);
  } else {
    style.Exclude(csParentBackground);
    style.Include(csOpaque);
  }
  SetControlStyle(style);
  if (value) SetDoubleBuffered(true);
  Invalidate();
}

void TKXCustomEdit::CreateParams(TCreateParams& params) {
  TCustomEdit::CreateParams(params);
  params.WindowClass.style |= CS_PARENTDC;
}

void TKXCustomEdit::CreateWnd() {
  TCustomEdit::CreateWnd();
  // Lets Windows set up the keyboard cue state of the new window, which PaintWindow asks about
  // before it draws a focus rectangle. It belongs to the window, so it is repeated for each one
  // created.
  SendMessage(WindowHandle(), WM_CHANGEUISTATE, MAKEWPARAM(UIS_INITIALIZE, 0), 0);
}

void TKXCustomEdit::Loaded() {
  TCustomEdit::Loaded();
  // Loads once more after the stored properties are in, so the frame part's settings are applied
  // last.
  LoadSkin();
}

void TKXCustomEdit::AdjustHeight() {
  const TComponentState state = ComponentState();
  if (!AutoSize() || Designing(this) || state.Contains(csLoading) || state.Contains(csReading)) return;
  // The screen's DC serves for measuring, so no window is needed. The old font goes back in before
  // the DC is released. A font with tmHeight 13 gives a height of 21.
  HDC dc = GetDC(nullptr);
  const HGDIOBJ old = SelectObject(dc, GetFontHandle(*Font()));
  TEXTMETRICW metrics{};
  GetTextMetrics(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  SetHeight(metrics.tmHeight + 8);
}

void TKXCustomEdit::SetPressed(bool value) {
  if (pressed_ == value) return;
  pressed_ = value;
  // RDW_ERASE is added because the pressed look also reaches the client area: PaintTextBackground
  // picks its frame state from pressed_.
  if (HandleAllocated()) RedrawFrame(RDW_FRAME | RDW_ERASE | RDW_INVALIDATE);
}

void TKXCustomEdit::RedrawFrame(UINT flags) {
  // The null rectangle and region mean the whole window. RDW_FRAME has an effect only together
  // with RDW_INVALIDATE, so custom flags need both. Without RDW_UPDATENOW the painting waits for
  // the message loop.
  if (HandleAllocated()) RedrawWindow(WindowHandle(), nullptr, nullptr, flags);
}

// True even when the item has no usable frame part; DrawFrame then falls through to the classic
// edge.
bool TKXCustomEdit::SkinnedFrame() const { return item_ && BorderStyle() == bsSingle && Ctl3D(); }

TSkinItemState* TKXCustomEdit::SelectState(TSkinItemPart* part, bool hot, bool down, bool focused) const {
  return part ? part->SelectStateFocused(Enabled(), hot, down, focused) : nullptr;
}

void TKXCustomEdit::DrawFrame(HDC dc, const TRect& rect) {
  if (BorderStyle() != bsSingle) return;
  if (!Ctl3D()) {
    DrawFrameRect(dc, rect, borderColor_, Color(), false);
    return;
  }
  // The parent goes in first, so it shows wherever the frame image lets it through.
  if (transparent_) DrawParentBackground(this, dc);
  if (TSkinItemState* state = SelectState(FramePart(), MouseInClient(), pressed_, Focused())) {
    state->DrawDC(dc, rect);
    return;
  }
  // Classic: the field's colour in a sunken edge.
  RECT edge = rect;
  HBRUSH brush = CreateSolidBrush(ColorToRGB(Color()));
  // DrawEdge paints only the border lines here, so the inside has to be filled beforehand.
  FillRect(dc, &edge, brush);
  DeleteObject(brush);
  DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
}

void TKXCustomEdit::DrawCentred(HDC dc, TSkinItemState* state, const TRect& rect) {
  if (!state) return;
  const int w = state->GetWidth(), h = state->GetHeight();
  // A 7 pixel wide glyph in a 20 pixel face starts 6 from the left; one 30 wide starts at 0 and
  // runs over the right side. The height has no such limit: 24 in 20 starts 2 above the top.
  const int x = rect.Left + std::max(0, (rect.Width() - w) / 2);
  const int y = rect.Top + (rect.Height() - h) / 2;
  state->DrawDC(dc, TRect(x, y, x + w, y + h));
}

void TKXCustomEdit::TrackNonClientLeave() {
  // Windows drops the request once the leave message has been sent, so it must be made again each
  // time the pointer comes in.
  TRACKMOUSEEVENT tme{};
  tme.cbSize = sizeof(tme);
  tme.dwFlags = TME_NONCLIENT | TME_LEAVE;
  tme.hwndTrack = WindowHandle();
  TrackMouseEvent(&tme);
}

void TKXCustomEdit::PaintNonClient(HDC dc) {
  // The frame covers the whole window rectangle, so the buttons must be painted after it.
  DrawFrame(dc, TRect(0, 0, Width(), Height()));
  PaintNCButtons(dc);
}

// ---- Messages ------------------------------------------------------------------------------------------
void TKXCustomEdit::WMNCCalcSize(TMessage& m) {
  // The inherited handling takes off the border first; the button column is then cut from what is
  // left.
  InheritedMessage(m);
  const int border = BorderStyle() == bsSingle ? (Ctl3D() ? 2 : 1) : 0;
  // Kept for ButtonRect and PaintTextBackground, which convert between window and client positions
  // with them.
  borderX_ = border;
  borderY_ = border;
  // With a nonzero WParam the message carries NCCALCSIZE_PARAMS, whose first rectangle is the
  // proposed window; otherwise LParam is a plain RECT.
  RECT* r = m.WParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(m.LParam)->rgrc[0] : reinterpret_cast<RECT*>(m.LParam);
  // The limit keeps a narrow control from getting a negative client width: left 2, right 12 and a
  // 20 pixel button give right 2, not -8.
  if (r) r->right = std::max(r->left, r->right - NCButtonsWidth());
}

void TKXCustomEdit::WMNCPaint(TMessage& m) {
  HWND window = WindowHandle();
  const TRect client = ClientInWindow(window);
  if (SkinnedFrame()) {
    // Off-screen, then one copy around the client.
    HDC dc = GetWindowDC(window);
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, Width(), Height());
    const HGDIOBJ old = SelectObject(mem, bitmap);
    // This paints the client area of the bitmap too; the clip set next on the window's DC keeps
    // the copy off the edit's text.
    PaintNonClient(mem);
    ExcludeClipRect(dc, client.Left, client.Top, client.Right, client.Bottom);
    BitBlt(dc, 0, 0, Width(), Height(), mem, 0, 0, SRCCOPY);
    // A bitmap cannot be deleted while selected into a DC, so the old one goes back first.
    SelectObject(mem, old);
    DeleteObject(bitmap);
    DeleteDC(mem);
    ReleaseDC(window, dc);
    // The inherited handler is not called on this path, as it would draw the system border over
    // the skin.
    m.Result = 0;
    return;
  }
  // The system draws its own border first; a flat border is then painted over it in BorderColor,
  // and the buttons follow.
  InheritedMessage(m);
  HDC dc = GetWindowDC(window);
  if (BorderStyle() == bsSingle) {
    ExcludeClipRect(dc, client.Left, client.Top, client.Right, client.Bottom);
    if (!Ctl3D()) DrawFrameRect(dc, TRect(0, 0, Width(), Height()), borderColor_, clNone, false);
  }
  PaintNCButtons(dc);
  ReleaseDC(window, dc);
}

void TKXCustomEdit::PaintWindow(HDC dc) {
  TCustomEdit::PaintWindow(dc);
  if (buttonLook_ && Focused() && IsFocusRectShown(WindowHandle())) DrawFocusRectDC(dc, ClientRect());
}

UnicodeString TKXCustomEdit::MaskedText() {
  const UnicodeString text = Text();
  // Four characters with '*' as PasswordChar give "****". The string is reused while the length
  // stays the same, and CMTextChanged empties it.
  if (maskedText_.size() != text.size()) maskedText_ = UnicodeString(text.size(), PasswordChar());
  return maskedText_;
}

void TKXCustomEdit::WMPrint(TMessage& m) {
  HDC dc = reinterpret_cast<HDC>(m.WParam);
  if (!dc) return;
  PaintNonClient(dc);
  // With a border the text starts 3 pixels inside the window either way: 2 of border and 1 of
  // shift with Ctl3D, 1 and 2 without.
  const int shift = Ctl3D() ? 1 : 2;
  TRect r = ClientInWindow(WindowHandle());
  r.Offset(shift, shift);
  const UnicodeString text = PasswordChar() ? MaskedText() : Text();
  // The DC belongs to the sender, so font, colour and mode are put back afterwards.
  const int saved = SaveDC(dc);
  SelectObject(dc, GetFontHandle(*Font()));
  SetTextColor(dc, ColorToRGB(Font()->Color()));
  SetBkMode(dc, TRANSPARENT);
  RECT rect = r;
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, DT_SINGLELINE | DT_NOPREFIX);
  RestoreDC(dc, saved);
  if (buttonLook_ && Focused()) DrawFocusRectDC(dc, ClientInWindow(WindowHandle()));
}

void TKXCustomEdit::WMEraseBkgnd(TMessage& m) {
  if (item_) {
    // Reports the background as erased without filling it, so no plain colour flashes up before
    // the skin; the background comes with the text colour messages instead.
    m.Result = 1;
    return;
  }
  InheritedMessage(m);
}

void TKXCustomEdit::WMSetFocus(TMessage& m) {
  InheritedMessage(m);
  // The edit window creates its caret while handling this message, so it can be destroyed only
  // after the inherited call.
  if (buttonLook_) DestroyCaret();
  RedrawFrame();
}

void TKXCustomEdit::WMKillFocus(TMessage& m) {
  InheritedMessage(m);
  RedrawFrame();
}

void TKXCustomEdit::WMLButtonDown(TMessage& m) {
  // Recorded before the focus moves, so a frame redraw caused by SetFocus already finds the
  // pressed state.
  SetPressed(true);
  if (CanFocus() && !Focused()) SetFocus();
  InheritedMessage(m);
}

void TKXCustomEdit::WMLButtonUp(TMessage& m) {
  InheritedMessage(m);
  SetPressed(false);
}

void TKXCustomEdit::WMSize(TMessage& m) {
  InheritedMessage(m);
  RedrawFrame();
}

bool TKXCustomEdit::PaintTextBackground(TMessage& m) {
  HDC dc = reinterpret_cast<HDC>(m.WParam);
  // With the button look the skin stays behind the text even when focused.
  if (!buttonLook_ && Focused()) return false;  // a focused field is plain
  if (SkinnedFrame()) {
    // The frame image behind the text: drawn in window coordinates, clipped
    // to the client.
    const int saved = SaveDC(dc);
    // The DC's origin is the client corner. Moving it back by the border lets the frame be drawn
    // at 0,0 in window coordinates, so with a border of 2 the image's point 2,2 lands on the
    // client's 0,0 and joins the frame outside without a seam.
    OffsetViewportOrgEx(dc, -borderX_, -borderY_, nullptr);
    DrawParentBackground(this, dc);
    const TRect client = ClientInWindow(WindowHandle());
    IntersectClipRect(dc, client.Left, client.Top, client.Right, client.Bottom);
    if (TSkinItemState* state = SelectState(FramePart(), MouseInClient(), pressed_, Focused()))
      state->DrawDC(dc, TRect(0, 0, Width(), Height()));
    PaintNCButtons(dc);
    RestoreDC(dc, saved);
  } else if (transparent_ && BorderStyle() == bsNone) {
    const int saved = SaveDC(dc);
    DrawParentBackground(this, dc);
    RestoreDC(dc, saved);
  } else {
    return false;
  }
  // Set after RestoreDC, which would undo them; the edit window draws its text with these
  // settings.
  SetTextColor(dc, ColorToRGB(Font()->Color()));
  SetBkMode(dc, TRANSPARENT);
  // The null brush keeps the edit window from filling over what was just painted. It is a stock
  // object, so nobody has to free it.
  m.Result = reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
  return true;
}

void TKXCustomEdit::CNCtlColorEdit(TMessage& m) {
  if (!PaintTextBackground(m)) InheritedMessage(m);
}

void TKXCustomEdit::CNCtlColorStatic(TMessage& m) {
  // Windows sends this message instead of the edit one for a read-only or disabled field. Without
  // an item the platform's colours are kept.
  if (!item_ || !PaintTextBackground(m)) InheritedMessage(m);
}

void TKXCustomEdit::CMSkinChanged(TMessage& m) {
  DefaultHandler(m);
  LoadSkin();
}

void TKXCustomEdit::CMTextChanged(TMessage& m) {
  InheritedMessage(m);
  maskedText_.clear();
}

void TKXCustomEdit::CMEnabledChanged(TMessage& m) {
  InheritedMessage(m);
  RedrawFrame();
}

void TKXCustomEdit::CMColorsChanged(TMessage& m) {
  InheritedMessage(m);
  Invalidate();
}

void TKXCustomEdit::CMMouseEnterLeave(TMessage& m) {
  InheritedMessage(m);
  RedrawFrame();
}

// ---- The button edit -----------------------------------------------------------------------------------
LUMIVO_MESSAGE_MAP(TKXCustomButtonEdit) {
  // A fast second click arrives as a double click in place of a button down, so both go to the
  // same handler and each click presses the button.
  m.On(WM_NCHITTEST, &TKXCustomButtonEdit::WMNCHitTest)
   .On(WM_NCLBUTTONDOWN, &TKXCustomButtonEdit::WMNCLButtonDown)
   .On(WM_NCLBUTTONDBLCLK, &TKXCustomButtonEdit::WMNCLButtonDown)
   .On(WM_NCLBUTTONUP, &TKXCustomButtonEdit::WMNCLButtonUp)
   .On(WM_NCMOUSEMOVE, &TKXCustomButtonEdit::WMNCMouseMove)
   .On(WM_NCMOUSELEAVE, &TKXCustomButtonEdit::WMNCMouseLeave)
   .On(WM_MOUSELEAVE, &TKXCustomButtonEdit::WMMouseLeave)
   .On(WM_CAPTURECHANGED, &TKXCustomButtonEdit::WMCaptureChanged)
   .On(WM_KILLFOCUS, &TKXCustomButtonEdit::WMKillFocus)
   .On(WM_LBUTTONUP, &TKXCustomButtonEdit::WMLButtonUp);
}

TKXCustomButtonEdit::TKXCustomButtonEdit(TComponent* owner) : TKXCustomEdit(owner) {
  TControlStyle style = ControlStyle();
  style.Include(csCaptureMouse);
  SetControlStyle(style);
  SetDefaultSkinName(u"ButtonEdit");
}

void TKXCustomButtonEdit::SetButtonWidth(Integer value) {
  if (buttonWidth_ == value) return;
  buttonWidth_ = value;
  // SWP_FRAMECHANGED makes Windows send WM_NCCALCSIZE again, which gives the client its new width;
  // a redraw alone would leave the old one.
  if (HandleAllocated())
    SetWindowPos(WindowHandle(), nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TKXCustomButtonEdit::SetButtonMode(bool value) {
  buttonMode_ = value;
  if (!value) return;
  SetButtonLook(true);
  SetAutoSelect(false);
}

void TKXCustomButtonEdit::SetButtonCaption(const UnicodeString& value) {
  if (buttonCaption_ == value) return;
  buttonCaption_ = value;
  RedrawFrame();
}

// The left edge meets the client's right edge. In a window 100 wide with a border of 2 and a
// button of 20, the rectangle runs from 78 to 99, and WMNCCalcSize ends the client at 100 - 2 - 20
// = 78. The flat border gives 79 for both, no border 80.
TRect TKXCustomButtonEdit::ButtonRect(bool screen) {
  TRect r = screen && HandleAllocated() ? WindowBounds(WindowHandle()) : TRect(0, 0, Width(), Height());
  const bool single = BorderStyle() == bsSingle;
  if (single) r.Inflate(-1, -1);
  r.Left = r.Right - buttonWidth_;
  if (single) r.Left -= BorderWidthX() - 1;
  return r;
}

bool TKXCustomButtonEdit::OverButton(const POINT& screen) {
  const TRect area = buttonMode_ ? WindowBounds(WindowHandle()) : ButtonRect(true);
  return area.Contains(TPoint(screen.x, screen.y));
}

void TKXCustomButtonEdit::RedrawButton(bool now) {
  UINT flags = RDW_FRAME | RDW_INVALIDATE;
  // In ButtonMode the client area is part of the button, so its background has to be redrawn too.
  if (buttonMode_) flags |= RDW_ERASE;
  if (now) flags |= RDW_UPDATENOW;
  RedrawFrame(flags);
}

void TKXCustomButtonEdit::SetButtonHot(bool value) {
  // Mouse moves come in a stream; without this test each would repaint the button.
  if (buttonHot_ == value) return;
  buttonHot_ = value;
  RedrawButton(buttonMode_);
}

void TKXCustomButtonEdit::SetButtonPressed(bool value) {
  if (buttonPressed_ == value) return;
  buttonPressed_ = value;
  RedrawButton(false);
}

void TKXCustomButtonEdit::ButtonMouseDown(int x, int y) {
  if (OnButtonMouseDown) OnButtonMouseDown(this, mbLeft, TShiftState(), x, y);
}

void TKXCustomButtonEdit::ButtonMouseUp(int x, int y) {
  if (OnButtonMouseUp) OnButtonMouseUp(this, mbLeft, TShiftState(), x, y);
}

void TKXCustomButtonEdit::ButtonClick() {
  if (OnButtonClick) OnButtonClick(this);
}

void TKXCustomButtonEdit::KeyDown(Word& key, TShiftState shift) {
  TKXCustomEdit::KeyDown(key, shift);
  if ((key == VK_UP || key == VK_DOWN) && shift.Contains(ssAlt)) {
    ButtonClick();
    // Zero marks the key as handled, so the edit window does not also move the caret.
    key = 0;
  }
}

void TKXCustomButtonEdit::WMNCHitTest(TMessage& m) {
  if (!Designing(this)) {
    const POINT p = PointFromLParam(m.LParam);
    if (buttonMode_ || OverButton(p)) {
      // HTOBJECT makes Windows report the mouse through the non-client messages handled below,
      // without a system action such as sizing. While designing, the normal hit test stays.
      m.Result = HTOBJECT;
      return;
    }
  }
  InheritedMessage(m);
}

void TKXCustomButtonEdit::WMNCMouseMove(TMessage& m) {
  InheritedMessage(m);
  const POINT p = PointFromLParam(m.LParam);
  const bool hot = OverButton(p);
  // The steps below run only on entry. If the left button is no longer down, a press left over
  // from before is dropped; if it is still held, the button shows pressed again.
  const bool becameHot = hot && !buttonHot_;
  SetButtonHot(hot);
  if (!becameHot) return;
  if (!(GetKeyState(VK_LBUTTON) & 0x8000)) SetButtonPressed(false);
  TrackNonClientLeave();
}

void TKXCustomButtonEdit::WMMouseLeave(TMessage& m) {
  InheritedMessage(m);
  // The message has no position, and leaving the client often means moving onto the button, so the
  // cursor is asked for.
  POINT p{};
  GetCursorPos(&p);
  SetButtonHot(OverButton(p));
}

void TKXCustomButtonEdit::WMNCMouseLeave(TMessage& m) {
  InheritedMessage(m);
  SetButtonHot(false);
}

void TKXCustomButtonEdit::WMCaptureChanged(TMessage& m) {
  InheritedMessage(m);
  // Once the capture is gone the matching button up may never arrive here, so the press is ended
  // now.
  SetButtonPressed(false);
}

void TKXCustomButtonEdit::WMNCLButtonDown(TMessage& m) {
  InheritedMessage(m);
  if (buttonMode_) SetPressed(true);
  if (!buttonHot_ && !buttonMode_) return;
  SetButtonPressed(true);
  const POINT p = PointFromLParam(m.LParam);
  // Non-client messages carry screen coordinates, and the event receives them unconverted. The
  // handler runs before the focus moves to the control.
  ButtonMouseDown(p.x, p.y);
  if (CanFocus() && !Focused()) SetFocus();
}

void TKXCustomButtonEdit::WMNCLButtonUp(TMessage& m) {
  InheritedMessage(m);
  // A release counts only after a press on this button. The pressed state is cleared before
  // ButtonClick, so a handler that opens a dialog does not leave the button drawn down; the click
  // event comes before the mouse up event.
  if (!buttonPressed_) return;
  SetButtonPressed(false);
  if (buttonMode_) SetPressed(false);
  if (!buttonHot_ && !buttonMode_) return;
  const POINT p = PointFromLParam(m.LParam);
  ButtonClick();
  ButtonMouseUp(p.x, p.y);
}

void TKXCustomButtonEdit::WMLButtonUp(TMessage& m) {
  InheritedMessage(m);
  if (buttonHot_) ButtonClick();
  SetButtonPressed(false);
}

void TKXCustomButtonEdit::WMKillFocus(TMessage& m) {
  InheritedMessage(m);
  // The redraw takes place at once, so it is left out while the control is being destroyed.
  if (!ComponentState().Contains(csDestroying)) RedrawButton(true);
}

void TKXCustomButtonEdit::PaintNCButtons(HDC dc) {
  const TRect r = ButtonRect(false);
  const RECT rect = r;
  // PaintTextBackground also calls this with the clip set to the client, where the button does not
  // reach; the test ends such calls early.
  if (!RectVisible(dc, &rect)) return;
  // The face is exactly buttonWidth_ wide, while r also holds the strip between text and face:
  // with Ctl3D and a width of 100, r is 78 to 99 and the face 79 to 99.
  const TRect face(r.Right - buttonWidth_, r.Top, r.Right, r.Bottom);
  // Dragging off the button shows it raised while the press itself is kept.
  const bool down = buttonHot_ && buttonPressed_;
  TSkinItemPart* facePart = ButtonPart();
  if (TSkinItemState* state = SelectState(facePart, buttonHot_, down, false)) {
    // A face with see-through areas gets the field's colour under it, unless the control itself is
    // transparent. facePart cannot be nil here, since a state came out of it.
    if (!Transparent() && facePart->IsTransparent()) {
      HBRUSH brush = CreateSolidBrush(ColorToRGB(Color()));
      FillRect(dc, &rect, brush);
      DeleteObject(brush);
    }
    state->DrawDC(dc, face);
    DrawCentred(dc, SelectState(GlyphPart(), buttonHot_, down, false), face);
  } else {
    // Classic: the strip left of the face in the field's colour, a push-button face inset by one.
    HBRUSH brush = CreateSolidBrush(ColorToRGB(Color()));
    const RECT strip = TRect(r.Left, r.Top, face.Left, r.Bottom);
    FillRect(dc, &strip, brush);
    DeleteObject(brush);
    RECT f = face;
    InflateRect(&f, -1, -1);
    UINT look = DFCS_BUTTONPUSH;
    if (down) look |= DFCS_PUSHED;
    if (!Enabled()) look |= DFCS_INACTIVE;
    DrawFrameControl(dc, &f, DFC_BUTTON, look);
  }
  // Drawn last, over the glyph, and centred in r including the strip. DT_NOPREFIX shows an
  // ampersand as typed.
  if (!buttonCaption_.empty()) {
    const int saved = SaveDC(dc);
    SelectObject(dc, GetFontHandle(*Font()));
    SetTextColor(dc, ColorToRGB(Font()->Color()));
    SetBkMode(dc, TRANSPARENT);
    RECT text = r;
    DrawTextW(dc, buttonCaption_.c_str(), static_cast<int>(buttonCaption_.size()), &text,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    RestoreDC(dc, saved);
  }
}

namespace {
// These objects exist for their constructors, which run during static initialisation.
const TClassRegistration registration{TKXEdit::StaticClass()};
const TClassRegistration buttonRegistration{TKXButtonEdit::StaticClass()};
}  // namespace
