// The skinned push button.
#include "controls/KXButton.h"

#include "skin/BmpUtils.h"
#include "core/AppMessages.h"
#include "platform/gdi/Gdi.h"
#include "platform/rtl/TypInfo.h"

namespace {
// No number stands beside a name, so a name is tied to its TKXButtonLayout value by position; the
// order here has to follow the enum's.
const char16_t* const kButtonLayoutNames[] = {u"blGlyphLeft", u"blGlyphRight", u"blGlyphTop", u"blGlyphBottom"};

// A null picture, a picture without a graphic and an empty graphic all count as no glyph. The
// tests run in that order so that each pointer is checked before it is followed.
bool GraphicPresent(const TPicture* picture) {
  return picture && picture->Graphic() && !picture->Graphic()->Empty();
}
}  // namespace

UINT ButtonTextHorizontalFlag(TAlignment alignment) {
  switch (alignment) {
    case taLeftJustify: return DT_LEFT;
    case taRightJustify: return DT_RIGHT;
    default: return DT_CENTER;
  }
}

UINT ButtonTextVerticalFlag(TVerticalAlignment alignment) {
  switch (alignment) {
    case taAlignTop: return DT_TOP;
    case taAlignBottom: return DT_BOTTOM;
    default: return DT_VCENTER;
  }
}

// The change handler captures the bare control pointer, so the picture must not outlive the
// control; the button keeps both together by owning the picture in glyph_.
void AssignButtonGlyph(TControl* control, std::unique_ptr<TPicture>& glyph, TPicture* value) {
  if (GraphicPresent(value)) {
    if (!glyph) {
      glyph = std::make_unique<TPicture>();
      glyph->OnChange = [control](TObject*) { control->Invalidate(); };
    }
    // This branch has no Invalidate of its own: the repaint comes from OnChange, which is why the
    // handler is attached before the first Assign.
    glyph->Assign(value);
    return;
  }
  if (glyph) glyph->SetGraphic(nullptr);
  if (!control->ComponentState().Contains(csDesigning)) glyph.reset();
  // Needed even after the picture is gone, because a dropped picture can no longer report a
  // change.
  control->Invalidate();
}

// The picture wins over the skin part, in the same order as in DrawButtonGlyph, so the space
// reserved belongs to the glyph that is then drawn. A zero size tells Paint that there is no
// glyph.
TSize ButtonGlyphSize(const TPicture* glyph, const TControlSkinPart& glyphSkin) {
  if (GraphicPresent(glyph)) {
    TGraphic* g = glyph->Graphic();
    if (auto* icon = dynamic_cast<TIcon*>(g)) {
      int w = 0, h = 0;
      GetIconSize(icon->Handle(), w, h);
      return TSize(w, h);
    }
    return TSize(g->Width(), g->Height());
  }
  if (glyphSkin.Part) return glyphSkin.Part->GetSize();
  return TSize(0, 0);
}

void DrawButtonGlyph(TCanvas* canvas, const TPicture* glyph, TControlSkinPart& glyphSkin, int x, int y, bool enabled,
                     bool hot, bool down, bool focused) {
  if (GraphicPresent(glyph)) {
    TGraphic* g = glyph->Graphic();
    // An icon takes this path even when disabled, so only bitmaps and other graphics reach the
    // branches below.
    if (enabled || dynamic_cast<TIcon*>(g)) {
      canvas->Draw(x, y, g);
    } else if (auto* bitmap = dynamic_cast<TBitmap*>(g)) {
      // A disabled bitmap glyph is greyed as a picture glyph is, keeping
      // its transparent colour.
      TBitmap grey;
      // The greying is done on a local copy; working on the glyph itself would lose its colours
      // for when the button is enabled again.
      grey.Assign(bitmap);
      GrayscaleBitmap(&grey, bitmap->Transparent() ? bitmap->TransparentColor() : clNone);
      canvas->Draw(x, y, &grey);
    } else {
      DrawGraphicOnCanvas(canvas, g, Bounds(x, y, g->Width(), g->Height()));
    }
    return;
  }
  if (!glyphSkin.Part) return;
  // The glyph part is asked with the same flags as the face, so the two change their look
  // together.
  TSkinItemState* state = glyphSkin.Part->SelectStateFocused(enabled, hot, down, focused);
  glyphSkin.UpdateAnimation(state, true);
  if (!state) return;
  state->Font.AssignToFont(canvas->Font());
  // A part without a frame animator is drawn with its first frame, index 0.
  state->DrawAt(canvas, x, y, glyphSkin.FrameAnimator ? glyphSkin.FrameAnimator->FrameIndex() : 0);
}

const TEnumTypeInfo KXButtonLayoutTypeInfo(u"TKXButtonLayout", kButtonLayoutNames);

LUMIVO_IMPLEMENT_CLASS(TKXCustomButton)

LUMIVO_PUBLISHED(TKXButton) {
  // The name compared here is the one the constructor sets, and the two must change together. In
  // the same way each Default below repeats the field's initial value (Margin 4, Spacing 4) or,
  // for TabStop, the constructor's call.
  p.Str(u"SkinName", &TKXButton::SkinName, &TKXButton::SetSkinName)
       .Stored([](TKXButton* b) { return b->SkinName() != u"Button"; })
   .Str(u"GlyphSkinName", &TKXButton::GlyphSkinName, &TKXButton::SetGlyphSkinName)
   .Object(u"Glyph", &TKXButton::Glyph, &TKXButton::SetGlyph)
   .Enum(u"Layout", KXButtonLayoutTypeInfo, &TKXButton::Layout, &TKXButton::SetLayout).Default(blGlyphLeft)
   .Enum(u"Alignment", AlignmentTypeInfo, &TKXButton::Alignment, &TKXButton::SetAlignment).Default(taCenter)
   .Enum(u"VerticalAlignment", VerticalAlignmentTypeInfo, &TKXButton::VerticalAlignment,
         &TKXButton::SetVerticalAlignment).Default(taVerticalCenter)
   .Int(u"Margin", &TKXButton::Margin, &TKXButton::SetMargin).Default(4)
   .Int(u"Spacing", &TKXButton::Spacing, &TKXButton::SetSpacing).Default(4)
   .Bool(u"DownOffset", &TKXButton::DownOffset, &TKXButton::SetDownOffset).Default(true)
   .Bool(u"Transparent", &TKXButton::Transparent, &TKXButton::SetTransparent).Default(false)
   .Bool(u"Default", &TKXButton::Default, &TKXButton::SetDefault).Default(false)
   .Bool(u"Cancel", &TKXButton::Cancel, &TKXButton::SetCancel).Default(false)
   .Int(u"ModalResult", &TKXButton::ModalResult, &TKXButton::SetModalResult).Type(ModalResultTypeInfo).Default(0)
   .Bool(u"TabStop", &TKXButton::TabStop, &TKXButton::SetTabStop).Default(true);
}

// Most handlers pass the message on with InheritedMessage, some before and some after their own
// work, and that order matters in each. CMSkinChanged and WMUpdateUIState go to DefaultHandler
// instead, and CNCommand passes nothing on.
LUMIVO_MESSAGE_MAP(TKXCustomButton) {
  m.On(CM_DIALOGCHAR, &TKXCustomButton::CMDialogChar)
   .On(CM_DIALOGKEY, &TKXCustomButton::CMDialogKey)
   .On(CM_ENABLEDCHANGED, &TKXCustomButton::CMEnabledChanged)
   .On(CM_FOCUSCHANGED, &TKXCustomButton::CMFocusChanged)
   .On(CM_MOUSEENTER, &TKXCustomButton::CMMouseEnter)
   .On(CM_MOUSELEAVE, &TKXCustomButton::CMMouseLeave)
   .On(CM_TEXTCHANGED, &TKXCustomButton::CMTextChanged)
   .On(CM_SKINCHANGED, &TKXCustomButton::CMSkinChanged)
   .On(CN_COMMAND, &TKXCustomButton::CNCommand)
   .On(WM_KEYDOWN, &TKXCustomButton::WMKeyDown)
   .On(WM_KEYUP, &TKXCustomButton::WMKeyUp)
   .On(WM_LBUTTONUP, &TKXCustomButton::WMLButtonUp)
   .On(WM_SETFOCUS, &TKXCustomButton::WMSetFocus)
   .On(WM_KILLFOCUS, &TKXCustomButton::WMKillFocus)
   .On(WM_UPDATEUISTATE, &TKXCustomButton::WMUpdateUIState)
   .On(WM_ERASEBKGND, &TKXCustomButton::WMEraseBkgnd);
}

TKXCustomButton::TKXCustomButton(TComponent* owner) : TCustomControl(owner) {
  TControlStyle style = ControlStyle();
  style.Include(csOpaque);
  SetControlStyle(style);
  SetBounds(Left(), Top(), 75, 25);
  SetTabStop(true);
  // Both skin holders are tied to the control before a name is set or a part is looked up through
  // them.
  skin_.Init(this);
  glyphSkin_.Init(this);
  skin_.SetSkinText(u"Button");
  // ApplySkin is virtual, but during this constructor the call reaches TKXCustomButton's own
  // version; an override in a derived class first runs on a later call, such as the one from
  // Loaded.
  ApplySkin();
  glyph_ = std::make_unique<TPicture>();
  glyph_->OnChange = [this](TObject*) { Invalidate(); };
}

// The animator goes first. Left to the member destructors it would still exist while Done runs on
// the skin parts, since those run only after this body.
TKXCustomButton::~TKXCustomButton() {
  fade_.reset();
  skin_.Done();
  glyphSkin_.Done();
  glyph_.reset();
}

void TKXCustomButton::CreateParams(TCreateParams& params) {
  TCustomControl::CreateParams(params);
  AdjustSkinnedButtonClass(this, params);
}

void TKXCustomButton::CreateWnd() {
  TCustomControl::CreateWnd();
  // Asks Windows to set up the window's keyboard cue state, which Paint reads for the accelerator
  // underline and the focus rectangle. It follows the inherited call because it needs the window
  // handle, and is repeated whenever the window is created anew.
  SendMessage(WindowHandle(), WM_CHANGEUISTATE, MAKEWPARAM(UIS_INITIALIZE, 0), 0);
}

// Looks both parts up again once the properties have been read, whatever order they arrived in.
void TKXCustomButton::Loaded() {
  TCustomControl::Loaded();
  ApplySkin();
  ApplyGlyphSkin();
}

void TKXCustomButton::ApplySkin() {
  skin_.UpdatePart();
  skin_.ApplyToControl(this);
  // A part that is found decides the transparency and overrides an earlier SetTransparent; without
  // a part the property keeps its value. Double buffering is only switched on here, so a later
  // opaque part leaves it on.
  if (skin_.Part) {
    SetTransparent(skin_.Part->IsTransparent());
    if (transparent_) SetDoubleBuffered(true);
  }
  Invalidate();
}

void TKXCustomButton::ApplyGlyphSkin() {
  glyphSkin_.UpdatePart();
  glyphSkin_.ApplyToControl(this);
  Invalidate();
}

void TKXCustomButton::SetSkinName(const TSkinName& value) {
  skin_.SetSkinText(value);
  ApplySkin();
}

void TKXCustomButton::SetGlyphSkinName(const TSkinName& value) {
  glyphSkin_.SetSkinText(value);
  ApplyGlyphSkin();
}

void TKXCustomButton::SetGlyph(TPicture* value) { AssignButtonGlyph(this, glyph_, value); }

void TKXCustomButton::SetLayout(TKXButtonLayout value) { SetAndInvalidate(this, layout_, value); }

void TKXCustomButton::SetAlignment(TAlignment value) { SetAndInvalidate(this, alignment_, value); }

void TKXCustomButton::SetVerticalAlignment(TVerticalAlignment value) {
  SetAndInvalidate(this, verticalAlignment_, value);
}

void TKXCustomButton::SetMargin(Integer value) { SetAndInvalidate(this, margin_, value); }

void TKXCustomButton::SetSpacing(Integer value) { SetAndInvalidate(this, spacing_, value); }

void TKXCustomButton::SetDownOffset(bool value) { SetAndInvalidate(this, downOffset_, value); }

void TKXCustomButton::SetTransparent(bool value) {
  // ApplySkin calls this on every lookup, so the early return spares the style change when nothing
  // differs.
  if (transparent_ == value) return;
  transparent_ = value;
  ApplyTransparentStyle(this, value, true);
  Invalidate();
}

void TKXCustomButton::SetDefault(bool value) {
  default_ = value;
  // Replays the current focus to the form so that Enter handling is settled again with the new
  // setting, which is why default_ is stored first. Before the window exists the step is skipped.
  if (HandleAllocated())
    if (TCustomForm* form = GetParentForm(this))
      form->Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(form->ActiveControl()));
  Invalidate();
}

void TKXCustomButton::SetPressed(bool value) {
  if (pressed_ == value) return;
  pressed_ = value;
  // The flag is stored in either case; only the repaint depends on whether a change would show.
  if (NeedsStateRepaint()) Invalidate();
}

void TKXCustomButton::SetActive(bool value) { active_ = value; }

void TKXCustomButton::StopFade() {
  // The animator does not exist until the first Paint.
  if (fade_) fade_->Stop();
}

bool TKXCustomButton::NeedsStateRepaint() const {
  if (!Enabled()) return false;
  if (!skin_.Part) return true;  // the classic face shows every state
  // One look for the face does not settle it: a face with 1 state and a glyph part with 4 still
  // returns true through the last line. A glyph picture does not count, as it has no hot or
  // pressed look.
  if (skin_.Part->GetStateCount() > 1) return true;
  return glyphSkin_.Part && glyphSkin_.Part->GetStateCount() > 1;
}

void TKXCustomButton::Click() {
  // The result is set before the inherited Click, so an OnClick handler can still replace it.
  if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(modalResult_);
  TCustomControl::Click();
}

void TKXCustomButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomControl::MouseDown(button, shift, x, y);
  if (button != mbLeft) return;
  // Focus is taken before the flags are set, so that the focus messages this causes cannot undo
  // them.
  if (CanFocus()) SetFocus();
  SetActive(true);
  SetPressed(true);
}

// ---- Messages ------------------------------------------------------------------------------------------
void TKXCustomButton::CMDialogChar(TMessage& m) {
  // The accelerator is the letter marked in the caption: "&Save" answers to S. CanFocus keeps a
  // button that cannot take the focus from being clicked by it.
  if (IsAccel(static_cast<WideChar>(m.WParam), Caption()) && CanFocus()) {
    Click();
    m.Result = 1;
    return;
  }
  InheritedMessage(m);
}

bool TKXCustomButton::TakesEnter() {
  if (active_) return true;
  if (!default_) return false;
  // A focused button takes Enter itself, before the default one.
  TCustomForm* form = GetParentForm(this);
  // The cast turns a focused edit field, or no focus at all, into null, and the default button
  // then takes Enter. If another active button has the focus, this returns false and that button
  // takes the key by its own active_.
  auto* focused = form ? dynamic_cast<TKXCustomButton*>(form->ActiveControl()) : nullptr;
  return !focused || focused == this || !focused->active_;
}

void TKXCustomButton::CMDialogKey(TMessage& m) {
  const bool enter = m.WParam == VK_RETURN && TakesEnter();
  const bool escape = m.WParam == VK_ESCAPE && cancel_;
  // Enter or Escape counts only without Shift, Ctrl or Alt; any other combination goes on to the
  // inherited handling. Result 1 marks the key as used.
  if ((enter || escape) && KeyDataToShiftState(m.LParam).Empty() && CanFocus()) {
    Click();
    Invalidate();
    m.Result = 1;
    return;
  }
  InheritedMessage(m);
}

void TKXCustomButton::CMEnabledChanged(TMessage& m) {
  // Both flags are dropped before the inherited handler runs. Enabling the button again does not
  // bring them back.
  if (!Enabled()) {
    active_ = false;
    pressed_ = false;
  }
  InheritedMessage(m);
  StopFade();
  Invalidate();
}

void TKXCustomButton::CMFocusChanged(TMessage& m) {
  auto* focused = reinterpret_cast<TWinControl*>(m.LParam);
  // LParam carries a control pointer, not a window handle, and may be null. When the focus goes to
  // something other than one of these buttons, active_ is left alone here.
  if (auto* button = dynamic_cast<TKXCustomButton*>(focused)) {
    const bool active = button == this;
    if (active != active_) {
      active_ = active;
      Invalidate();
    }
  }
  InheritedMessage(m);
}

void TKXCustomButton::CMMouseEnter(TMessage& m) {
  InheritedMessage(m);
  if (NeedsStateRepaint()) Invalidate();
}

void TKXCustomButton::CMMouseLeave(TMessage& m) {
  InheritedMessage(m);
  // Cleared directly, since the repaint below is due for the lost hot look anyway. Coming back
  // with the mouse button still held does not show the down look again.
  pressed_ = false;
  if (NeedsStateRepaint()) Invalidate();
}

void TKXCustomButton::CMTextChanged(TMessage& m) {
  InheritedMessage(m);
  StopFade();
  Invalidate();
}

void TKXCustomButton::CMSkinChanged(TMessage& m) {
  DefaultHandler(m);
  ApplySkin();
  ApplyGlyphSkin();
}

void TKXCustomButton::CNCommand(TMessage& m) {
  // The high word is the notification code, and 0 is BN_CLICKED; other notifications are ignored.
  if (HIWORD(m.WParam) == 0) Click();
}

// The space bar holds the button down while it is held and clicks it when
// it is let go (after the form and OnKeyDown had their say).
void TKXCustomButton::WMKeyDown(TMessage& m) {
  InheritedMessage(m);
  if (m.WParam == VK_SPACE) SetPressed(true);
}

void TKXCustomButton::WMKeyUp(TMessage& m) {
  InheritedMessage(m);
  if (m.WParam != VK_SPACE) return;
  // Only a press this button has seen counts, so a space bar pressed elsewhere and released here
  // does nothing. pressed_ stays set while Click runs.
  if (pressed_) Click();
  SetPressed(false);
}

void TKXCustomButton::WMLButtonUp(TMessage& m) {
  InheritedMessage(m);
  SetPressed(false);
}

void TKXCustomButton::WMSetFocus(TMessage& m) {
  // Set before the inherited call, so code run by it already finds the button active; WMKillFocus
  // clears the flag in the same order.
  if (Enabled()) active_ = true;
  InheritedMessage(m);
  if (Focused()) Invalidate();
}

void TKXCustomButton::WMKillFocus(TMessage& m) {
  active_ = false;
  InheritedMessage(m);
  if (!Focused()) Repaint();
}

void TKXCustomButton::WMUpdateUIState(TMessage& m) {
  DefaultHandler(m);
  const WORD action = LOWORD(m.WParam);
  // Only a real change of the cues needs a repaint; UIS_INITIALIZE is passed over.
  if (action == UIS_SET || action == UIS_CLEAR) Invalidate();
}

void TKXCustomButton::WMEraseBkgnd(TMessage& m) {
  if (transparent_) EraseWithParentBackground(this, m);
  else InheritedMessage(m);
}

// ---- Painting ------------------------------------------------------------------------------------------
void TKXCustomButton::Paint() {
  TCanvas* canvas = Canvas();
  const TRect client = ClientRect();
  const bool hot = MouseInClient();
  const bool focused = Focused();
  if (!fade_) fade_ = std::make_unique<TControlSkinFadeAnimator>(this, true);
  fade_->UpdateState(Enabled(), hot, pressed_, focused);
  // When BeginPaint returns false nothing more is drawn and EndPaint is not called. Once it
  // returns true, the code must run through to EndPaint at the bottom.
  if (!fade_->BeginPaint(canvas, client)) return;

  const int offset = hot && pressed_ && downOffset_ ? 1 : 0;
  canvas->Font()->Assign(Font());
  // The down look and the one-pixel offset need the pointer over the button as well as pressed_.
  const bool down = hot && pressed_;
  // A default button wears the focused look of its skin even while the focus is elsewhere. The
  // classic face gets the two flags separately.
  const bool faceFocused = focused || default_;
  if (skin_.Part) {
    TSkinItemState* state = skin_.Part->SelectStateFocused(Enabled(), hot, down, faceFocused);
    skin_.UpdateAnimation(state, true);
    if (state) {
      state->Font.AssignToFont(canvas->Font());
      state->Draw(canvas, client, skin_.FrameAnimator->FrameIndex());
    } else {
      DrawDesignTimeFrame(this, canvas);
    }
  } else {
    DrawThemedButtonFace(this, canvas->Handle(), client, transparent_, default_, focused, down, hot, Enabled());
    // The classic face brings no state font, so the grey of a disabled caption is set here.
    if (!Enabled()) canvas->Font()->SetColor(clGrayText);
  }

  UINT format = DT_EXPANDTABS | ButtonTextHorizontalFlag(alignment_) | ButtonTextVerticalFlag(verticalAlignment_);
  if (HandleAllocated() && !IsAcceleratorShown(WindowHandle())) format |= DT_HIDEPREFIX;
  const UnicodeString caption = Caption();
  TRect textRect(0, 0, 0, 0);
  if (!caption.empty()) {
    RECT r = TRect(0, 0, client.Width(), client.Height());
    // DT_CALCRECT only measures. This happens after the face has chosen the canvas font, because a
    // skin state may bring a font of its own.
    DrawTextW(canvas->Handle(), caption.c_str(), static_cast<int>(caption.size()), &r, format | DT_CALCRECT);
    textRect = TRect(r);
  }
  const TSize glyph = ButtonGlyphSize(glyph_.get(), glyphSkin_);
  // Spacing applies only between two things; with a caption or a glyph alone it is passed as 0 and
  // shifts nothing.
  const bool both = !caption.empty() && glyph.cx > 0 && glyph.cy > 0;
  int textX = 0, textY = 0, glyphX = 0, glyphY = 0;
  // The sizes go in with height before width, all as integers, so a swapped pair would compile
  // without complaint.
  CalcButtonGlyphLayout(layout_, alignment_, verticalAlignment_, both ? spacing_ : 0, margin_, offset,
                        textRect.Height(), textRect.Width(), glyph.cy, glyph.cx, client.Height(), client.Width(),
                        textX, textY, glyphX, glyphY);
  if (glyph.cx > 0 && glyph.cy > 0)
    DrawButtonGlyph(canvas, glyph_.get(), glyphSkin_, glyphX, glyphY, Enabled(), hot, down, faceFocused);

  // With a clear brush the text leaves the face behind it visible.
  canvas->Brush()->SetStyle(bsClear);
  if (!caption.empty()) {
    RECT r = Bounds(textX, textY, textRect.Width(), textRect.Height());
    DrawTextW(canvas->Handle(), caption.c_str(), static_cast<int>(caption.size()), &r, format);
  }
  if (focused && HandleAllocated() && IsFocusRectShown(WindowHandle())) {
    TRect focus = client;
    // Three pixels in on every side: a 75 x 25 button gets a 69 x 19 rectangle starting at (3, 3).
    focus.Inflate(-3, -3);
    DrawFocusRectCanvas(canvas, focus);
  }
  fade_->EndPaint(true);
}

namespace {
// Registers the published class when the program starts; the custom base is not registered here.
const TClassRegistration registration{TKXButton::StaticClass()};
}  // namespace
