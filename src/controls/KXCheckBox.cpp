// The skinned check box and the toggle control it shares with the radio button.
#include "controls/KXCheckBox.h"

#include "core/AppMessages.h"
#include "platform/gdi/Gdi.h"
#include "platform/rtl/TypInfo.h"

namespace {
// Skin parts of a toggle's item, by id.
constexpr Integer kCheckedGlyph = 0, kUncheckedGlyph = 1;
// Serves as both width and height of the glyph when the skin has no item for the control.
constexpr int kClassicGlyphSize = 13;
}  // namespace

// SkinName is compared with the default each class hands to the constructor, so a check box leaves
// "CheckBox" unstored. The other defaults have to match the initial field values.
LUMIVO_PUBLISHED(TKXCustomToggle) {
  p.Str(u"SkinName", &TKXCustomToggle::SkinName, &TKXCustomToggle::SetSkinName)
       .Stored([](TKXCustomToggle* t) { return t->SkinName() != t->defaultSkin_; })
   .Bool(u"Checked", &TKXCustomToggle::Checked, &TKXCustomToggle::SetChecked).Default(false)
   .Bool(u"AutoSize", &TKXCustomToggle::AutoSize, &TKXCustomToggle::SetAutoSize).Default(true)
   .Enum(u"Alignment", AlignmentTypeInfo, &TKXCustomToggle::Alignment, &TKXCustomToggle::SetAlignment)
       .Default(taRightJustify)
   .Enum(u"Layout", TextLayoutTypeInfo, &TKXCustomToggle::Layout, &TKXCustomToggle::SetLayout).Default(tlCenter)
   .Int(u"Spacing", &TKXCustomToggle::Spacing, &TKXCustomToggle::SetSpacing).Default(4)
   .Bool(u"WordWrap", &TKXCustomToggle::WordWrap, &TKXCustomToggle::SetWordWrap).Default(false)
   .Bool(u"Shadow", &TKXCustomToggle::Shadow, &TKXCustomToggle::SetShadow).Default(false)
   .Bool(u"Transparent", &TKXCustomToggle::Transparent, &TKXCustomToggle::SetTransparent).Default(false);
}

LUMIVO_MESSAGE_MAP(TKXCustomToggle) {
  m.On(CM_DIALOGCHAR, &TKXCustomToggle::CMDialogChar)
   .On(CM_ENABLEDCHANGED, &TKXCustomToggle::CMEnabledChanged)
   .On(CM_FONTCHANGED, &TKXCustomToggle::CMFontChanged)
   .On(CM_MOUSEENTER, &TKXCustomToggle::CMMouseEnter)
   .On(CM_MOUSELEAVE, &TKXCustomToggle::CMMouseLeave)
   .On(CM_TEXTCHANGED, &TKXCustomToggle::CMTextChanged)
   .On(CM_SYSCOLORCHANGE, &TKXCustomToggle::CMSysColorChange)
   .On(CM_SKINCHANGED, &TKXCustomToggle::CMSkinChanged)
   .On(CN_COMMAND, &TKXCustomToggle::CNCommand)
   .On(WM_KEYDOWN, &TKXCustomToggle::WMKeyDown)
   .On(WM_KEYUP, &TKXCustomToggle::WMKeyUp)
   .On(WM_SETFOCUS, &TKXCustomToggle::WMSetFocus)
   .On(WM_KILLFOCUS, &TKXCustomToggle::WMKillFocus)
   .On(WM_UPDATEUISTATE, &TKXCustomToggle::WMUpdateUIState)
   .On(WM_ERASEBKGND, &TKXCustomToggle::WMEraseBkgnd);
}

TKXCustomToggle::TKXCustomToggle(TComponent* owner, const char16_t* defaultSkin)
    : TCustomControl(owner), defaultSkin_(defaultSkin) {
  // Clicks come from the control's own mouse and key handling.
  TControlStyle style = ControlStyle();
  style.Exclude(csClickEvents);
  SetControlStyle(style);
  SetBounds(Left(), Top(), 121, 17);
  // Starting value only; WMUpdateUIState keeps it up to date afterwards.
  hideFocus_ = !IsKeyboardCuesOn();
  skin_.Init(this);
  // This only records the name. The item is looked up by LoadSkin, which a derived constructor
  // calls itself, as TKXCheckBox does.
  skin_.SetSkinText(defaultSkin);
  SetAutoSize(true);
}

// The animator is freed before the skin holder is shut down, the order the push button also keeps.
TKXCustomToggle::~TKXCustomToggle() {
  fade_.reset();
  skin_.Done();
}

void TKXCustomToggle::CreateParams(TCreateParams& params) {
  TCustomControl::CreateParams(params);
  AdjustSkinnedButtonClass(this, params);
  // A change of size repaints the whole control, because the glyph and caption are placed from the
  // right edge or the height and may move. The flags are added to whatever class style the calls
  // above have set.
  params.WindowClass.style |= CS_HREDRAW | CS_VREDRAW;
}

void TKXCustomToggle::CreateWnd() {
  TCustomControl::CreateWnd();
  SendMessage(WindowHandle(), WM_CHANGEUISTATE, MAKEWPARAM(UIS_INITIALIZE, 0), 0);
}

void TKXCustomToggle::Loaded() {
  TCustomControl::Loaded();
  // The skin comes first because the size depends on the glyph of its item. AdjustSize does
  // nothing during loading, so this call settles the size once the properties are in.
  LoadSkin();
  AdjustSize();
}

void TKXCustomToggle::LoadSkin() {
  // Without an engine or a matching item, item_ is null and the classic glyph is used. The pointer
  // is borrowed and has to be fetched again after a skin change, as CMSkinChanged does.
  item_ = SkinEngine ? SkinEngine->GetItem(skin_.SkinName) : nullptr;
  if (item_ && item_->GetPartCount() > 0) item_->GetPartByIndex(0)->ApplyToControl(this);
  Invalidate();
}

void TKXCustomToggle::SetSkinName(const TSkinName& value) {
  // An unchanged name skips both the lookup and the resizing.
  if (value == SkinName()) return;
  skin_.SetSkinText(value);
  item_ = nullptr;
  LoadSkin();
  AdjustSize();
}

// Stores and repaints without comparing values or raising a click; SetChecked decides whether a
// change is due.
void TKXCustomToggle::StoreChecked(bool value) {
  checked_ = value;
  Invalidate();
}

void TKXCustomToggle::SetAlignment(TAlignment value) {
  if (alignment_ == value) return;
  alignment_ = value;
  AdjustSize();
  // The explicit repaint is needed because swapping the sides moves the glyph and caption while
  // the computed size stays the same.
  Invalidate();
}

void TKXCustomToggle::SetLayout(TTextLayout value) {
  if (layout_ == value) return;
  layout_ = value;
  AdjustSize();
  Invalidate();
}

void TKXCustomToggle::SetSpacing(Integer value) {
  if (spacing_ == value) return;
  // With AutoSize and no wrapping the width follows directly: going from 4 to 10 widens the
  // control by 6 pixels.
  spacing_ = value;
  AdjustSize();
  Invalidate();
}

void TKXCustomToggle::SetWordWrap(bool value) {
  if (wordWrap_ == value) return;
  wordWrap_ = value;
  AdjustSize();
  Invalidate();
}

void TKXCustomToggle::SetShadow(bool value) {
  if (shadow_ == value) return;
  shadow_ = value;
  // No resizing here: the shadow lies one pixel right and down, within the extra width of 1 and
  // height of 2 that AdjustSize adds to the text.
  Invalidate();
}

void TKXCustomToggle::SetTransparent(bool value) {
  if (transparent_ == value) return;
  transparent_ = value;
  TControlStyle style = ControlStyle();
  if (value) {
    // Double buffering is switched on with transparency but not off again in the other branch.
    SetDoubleBuffered(true);
    style.Include(csParentBackground);
  } else {
    style.Exclude(csParentBackground);
  }
  SetControlStyle(style);
  Invalidate();
}

void TKXCustomToggle::SetPressed(bool value) {
  if (pressed_ == value) return;
  // The early return above also absorbs the repeated WM_KEYDOWN messages of a held space bar.
  pressed_ = value;
  Invalidate();
}

void TKXCustomToggle::StopFade() {
  if (fade_) fade_->Stop();
}

// ---- Input ---------------------------------------------------------------------------------------------
void TKXCustomToggle::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomControl::MouseDown(button, shift, x, y);
  if (button != mbLeft || !Enabled()) return;
  if (CanFocus()) SetFocus();
  SetPressed(true);
}

// A release clicks only where the press began and ended on the control, as a
// desktop button does: dragging off it and letting go changes nothing.
void TKXCustomToggle::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomControl::MouseUp(button, shift, x, y);
  // Without pressed_ a release whose press began on another control would count as a click.
  if (button != mbLeft || !Enabled() || !pressed_) return;
  SetPressed(false);
  // pressed_ is already cleared when Click runs, so a handler sees the control released. On a 121
  // x 17 control a release at (130, 5) ends the press without a click. ClicksOnRelease can hold
  // the click back as well.
  if (ClientRect().Contains(TPoint(x, y)) && ClicksOnRelease()) Click();
}

void TKXCustomToggle::WMKeyDown(TMessage& m) {
  InheritedMessage(m);
  if (m.WParam == VK_SPACE) SetPressed(true);
}

void TKXCustomToggle::WMKeyUp(TMessage& m) {
  InheritedMessage(m);
  // The space bar clicks only if its press was seen here and has not been cancelled, for instance
  // by disabling the control.
  if (m.WParam != VK_SPACE || !pressed_) return;
  SetPressed(false);
  if (ClicksOnRelease()) Click();
}

void TKXCustomToggle::CMDialogChar(TMessage& m) {
  if (IsAccel(static_cast<WideChar>(m.WParam), Caption()) && CanFocus()) {
    SetFocus();
    // The accelerator moves the focus first and leaves the rest to AcceleratorTyped, rather than
    // calling Click here.
    AcceleratorTyped();
    m.Result = 1;
    return;
  }
  InheritedMessage(m);
}

void TKXCustomToggle::CNCommand(TMessage& m) {
  if (HIWORD(m.WParam) == 0) Click();
}

// ---- Other messages ------------------------------------------------------------------------------------
void TKXCustomToggle::CMEnabledChanged(TMessage& m) {
  InheritedMessage(m);
  // Disabling ends a press in progress, so the release that follows does not click.
  if (!Enabled()) pressed_ = false;
  StopFade();
  Invalidate();
}

void TKXCustomToggle::CMFontChanged(TMessage& m) {
  InheritedMessage(m);
  StopFade();
  AdjustSize();
}

void TKXCustomToggle::CMMouseEnter(TMessage& m) {
  InheritedMessage(m);
  if (Enabled()) Invalidate();
}

// pressed_ is left set, unlike in the push button, so the pointer may leave with the button held,
// return and still click on release.
void TKXCustomToggle::CMMouseLeave(TMessage& m) {
  InheritedMessage(m);
  if (Enabled()) Invalidate();
}

void TKXCustomToggle::CMTextChanged(TMessage& m) {
  InheritedMessage(m);
  // The new caption may need another width, and the repaint covers the case where the size comes
  // out the same.
  AdjustSize();
  StopFade();
  Invalidate();
}

void TKXCustomToggle::CMSysColorChange(TMessage& m) {
  InheritedMessage(m);
  Invalidate();
}

void TKXCustomToggle::CMSkinChanged(TMessage& m) {
  DefaultHandler(m);
  LoadSkin();
  AdjustSize();
}

void TKXCustomToggle::WMSetFocus(TMessage& m) {
  InheritedMessage(m);
  if (Focused()) Invalidate();
}

void TKXCustomToggle::WMKillFocus(TMessage& m) {
  InheritedMessage(m);
  if (!Focused()) Repaint();
}

void TKXCustomToggle::WMUpdateUIState(TMessage& m) {
  DefaultHandler(m);
  const WORD action = LOWORD(m.WParam);
  if (action != UIS_SET && action != UIS_CLEAR) return;
  // Only a message that names the focus cue changes the flag: UIS_CLEAR with UISF_HIDEFOCUS makes
  // it false and the focus rectangle appears. A message about accelerators alone leaves it, but
  // still repaints for the underline.
  if (HIWORD(m.WParam) & UISF_HIDEFOCUS) hideFocus_ = action == UIS_SET;
  Invalidate();
}

void TKXCustomToggle::WMEraseBkgnd(TMessage& m) {
  if (transparent_) EraseWithParentBackground(this, m);
  else InheritedMessage(m);
}

// ---- Size and painting ---------------------------------------------------------------------------------
TSize TKXCustomToggle::GlyphSize() {
  if (!item_) return TSize(kClassicGlyphSize, kClassicGlyphSize);
  // The size is that of the state shown at this moment, so it can differ between checked and
  // unchecked or between hot and normal. An item without a matching state takes no room.
  TSkinItemState* state = item_->SelectPartState(checked_ ? kCheckedGlyph : kUncheckedGlyph, Enabled(),
                                                 MouseInClient(), pressed_);
  return state ? TSize(state->GetWidth(), state->GetHeight()) : TSize(0, 0);
}

void TKXCustomToggle::AdjustSize() {
  if (!AutoSize() || ComponentState().Contains(csLoading)) return;
  const TSize glyph = GlyphSize();
  // The caption may use what the glyph and spacing leave, never less than 0: 121 - 13 - 4 gives
  // 104 pixels. Only with WordWrap does that width break lines.
  const TRect r = CalcTextRectOnScreen(Font(), Caption(), TRect(0, 0, IntMax(Width() - glyph.cx - spacing_, 0), Height()),
                                       DT_EXPANDTABS | (wordWrap_ ? DT_WORDBREAK : 0));
  const int textWidth = r.Width() + 1, textHeight = r.Height() + 2;
  // A caption measured as 60 x 13 beside the 13-pixel classic glyph gives a width of 13 + 4 + 61 =
  // 78 and a height of 15, the larger of 15 and 13.
  SetBounds(Left(), Top(), glyph.cx + spacing_ + textWidth, IntMax(textHeight, glyph.cy));
}

void TKXCustomToggle::DrawGlyph(TCanvas* canvas, const TRect& rect) {
  if (!item_) {
    DrawClassicGlyph(canvas->Handle(), rect);
    return;
  }
  // The state is chosen exactly as in GlyphSize, so it fits the rectangle that Paint built from
  // that size.
  TSkinItemState* state = item_->SelectPartState(checked_ ? kCheckedGlyph : kUncheckedGlyph, Enabled(),
                                                 MouseInClient(), pressed_);
  skin_.UpdateAnimation(state, true);
  if (state) state->Draw(canvas, rect, skin_.FrameAnimator->FrameIndex());
}

void TKXCustomToggle::DrawCaption(TCanvas* canvas, const UnicodeString& caption, TRect rect, UINT format) {
  HDC dc = canvas->Handle();
  canvas->Brush()->SetStyle(bsClear);
  SetBkMode(dc, TRANSPARENT);
  auto draw = [&](int dx, int dy, TColor color) {
    RECT r = TRect(rect.Left + dx, rect.Top + dy, rect.Right + dx, rect.Bottom + dy);
    canvas->Font()->SetColor(color);
    DrawTextW(canvas->Handle(), caption.c_str(), static_cast<int>(caption.size()), &r, format);
  };
  // Being disabled takes precedence over Shadow. In both two-colour cases the offset copy is drawn
  // first so that the main text lies on top of it.
  if (!Enabled()) {
    draw(1, 1, clBtnHighlight);
    draw(0, 0, clBtnShadow);
  } else if (shadow_) {
    draw(1, 1, clBlack);
    draw(0, 0, clWhite);
  } else {
    draw(0, 0, Font()->Color());
  }
}

void TKXCustomToggle::Paint() {
  TCanvas* canvas = Canvas();
  const TRect client = ClientRect();
  if (!fade_) fade_ = std::make_unique<TControlSkinFadeAnimator>(this, true);
  fade_->UpdateState(Enabled(), MouseInClient(), pressed_, Focused());
  if (!fade_->BeginPaint(canvas, client)) return;

  UINT format = DT_EXPANDTABS | (wordWrap_ ? DT_WORDBREAK : 0);
  if (HandleAllocated() && !IsAcceleratorShown(WindowHandle())) format |= DT_HIDEPREFIX;
  const TSize glyph = GlyphSize();
  // Right-to-left reading always puts the caption left of the glyph, whatever Alignment says.
  const TAlignment alignment = BiDiMode() == bdRightToLeft ? taLeftJustify : alignment_;
  const int height = Height();
  // Returns the distance from the top for content of a given height: a 13-pixel glyph in a
  // 17-pixel control moves 2 for centre, 4 for bottom and 0 for top.
  auto moveDown = [&](int contentHeight) {
    switch (layout_) {
      case tlCenter: return (height - contentHeight) / 2;
      case tlBottom: return height - contentHeight;
      default: return 0;
    }
  };
  canvas->Font()->Assign(Font());
  const UnicodeString caption = Caption();
  TRect measure;
  if (alignment == taRightJustify) {
    glyphRect_ = TRect(client.Left, client.Top, client.Left + glyph.cx, client.Top + glyph.cy);
    // Only the width matters for measuring, so this rectangle starts at the left edge: 121 - (13 +
    // 4) is 104 wide, the same as the text rectangle from 17 to 121.
    measure = TRect(client.Left, client.Top, client.Right - (glyphRect_.Right + spacing_), client.Bottom);
    textRect_ = TRect(glyphRect_.Right + spacing_, client.Top, client.Right, client.Bottom);
  } else {
    glyphRect_ = TRect(client.Right - glyph.cx, client.Top, client.Right, client.Top + glyph.cy);
    // Measured at the width it is drawn in, so a wrapped caption is placed
    // by the height it really takes.
    textRect_ = TRect(client.Left, client.Top, client.Right - glyph.cx - spacing_, client.Bottom);
    measure = textRect_;
  }
  glyphRect_.Offset(0, moveDown(glyph.cy));
  DrawGlyph(canvas, glyphRect_);

  RECT m = measure;
  DrawTextW(canvas->Handle(), caption.c_str(), static_cast<int>(caption.size()), &m, format | DT_CALCRECT);
  // DT_CALCRECT has put the text height into m.bottom, because the rectangle starts at 0. The text
  // rectangle is moved by it here, since DrawTextW itself gets no vertical alignment flag.
  textRect_.Offset(0, moveDown(m.bottom));
  DrawCaption(canvas, caption, textRect_, format);

  if (!hideFocus_ && Focused() && !caption.empty()) {
    RECT line = TRect(0, 0, client.Width(), client.Height());
    DrawTextW(canvas->Handle(), caption.c_str(), static_cast<int>(caption.size()), &line,
              (format & ~DT_WORDBREAK) | DT_CALCRECT | DT_SINGLELINE);
    // The caption is measured again as a single line to find the width. Text starting at 17 and 60
    // wide gives a rectangle from 16 to 78, over the full height of the control.
    const TRect focus(textRect_.Left - 1, client.Top, textRect_.Left + (line.right - line.left) + 1, client.Bottom);
    // DrawCaption left the brush clear, so it is made solid again before the rectangle is drawn.
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(Color());
    DrawFocusRectCanvas(canvas, focus);
  }
  // Closes what BeginPaint opened; an early return added above would have to do the same.
  fade_->EndPaint(true);
}

// ---- Check box -----------------------------------------------------------------------------------------
LUMIVO_PUBLISHED(TKXCheckBox) {
  p.Bool(u"TabStop", &TKXCheckBox::TabStop, &TKXCheckBox::SetTabStop).Default(true);
}

TKXCheckBox::TKXCheckBox(TComponent* owner) : TKXCustomToggle(owner, u"CheckBox") {
  SetTabStop(true);
  // The order counts: AdjustSize measures the glyph of the item that LoadSkin finds.
  LoadSkin();
  AdjustSize();
}

void TKXCheckBox::SetChecked(bool value) {
  // Setting the present value does nothing, and setting a new one from code changes the mark
  // without running Click.
  if (value == Checked()) return;
  StoreChecked(value);
}

void TKXCheckBox::Click() {
  // The state changes before the inherited Click, so an OnClick handler already reads the new
  // Checked value.
  SetChecked(!Checked());
  TKXCustomToggle::Click();
}

// Reached only when the skin has no item; the rectangle is then 13 x 13.
void TKXCheckBox::DrawClassicGlyph(HDC dc, const TRect& rect) {
  DrawThemedCheckBox(this, dc, rect, Transparent(), Checked(), Pressed(), MouseInClient(), Enabled());
}

namespace {
const TClassRegistration registration{TKXCheckBox::StaticClass()};
}  // namespace
