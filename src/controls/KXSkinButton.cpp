// The skin buttons: the tool/navigation button with groups and toggles, and
// the small associate button with its repeating click.
#include "controls/KXSkinButton.h"

#include "core/KXClasses.h"
#include "platform/gdi/Gdi.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/ActnList.h"

// ---- Caption fitting ------------------------------------------------------------------------------------
UnicodeString FitButtonCaption(UnicodeString caption, int height, int fontHeight,
                               const std::function<int(const UnicodeString&)>& measure) {
  // A font given by a negative (pixel) height passes the second test at any
  // size, and an empty caption still measures a line: in a rectangle lower
  // than one line only running out of text ends the cutting.
  for (int measured = measure(caption); measured > height && measured > fontHeight && !caption.empty();
       measured = measure(caption)) {
    // The separator goes together with the word after it. "Save all files" becomes "Save all",
    // then "Save", and with no separator left "Sav"; the loop stops at the first text that fits.
    const std::size_t cut = caption.find_last_of(u" \t");
    // pop_back is never reached with an empty caption, because the loop condition ends the cutting
    // first.
    if (cut == UnicodeString::npos) caption.pop_back();
    else caption.erase(cut);
  }
  return caption;
}

// The Paint methods call this twice with the same flags: once with DT_CALCRECT, which turns rect
// into the size of the text, and once with a rectangle of that size at its final place. The
// drawing pass starts from the full caption again, so a wrapped one is cut a second time, now to
// the measured height.
void DrawButtonCaption(TControl* control, TCanvas* canvas, const UnicodeString& caption, TRect& rect, UINT format) {
  canvas->Brush()->SetStyle(bsClear);
  UnicodeString text = caption;
  if (text.empty() || text == u"&") text += u' ';
  if (control->IsRightToLeft()) format |= DT_RTLREADING;
  // Both Paint methods pass DT_EXPANDTABS; it is removed here for measuring and drawing alike.
  format &= ~DT_EXPANDTABS;
  HDC dc = canvas->Handle();
  if (format & DT_WORDBREAK) {
    // DT_CALCRECT overwrites the rectangle it is given, so every measurement starts from a fresh
    // copy of the same bounds. Otherwise a later try would wrap at the width the previous one left
    // behind.
    const RECT bounds = rect;
    text = FitButtonCaption(text, rect.Height(), canvas->Font()->Height(), [&](const UnicodeString& s) {
      RECT r = bounds;
      DrawTextW(dc, s.c_str(), static_cast<int>(s.size()), &r, format | DT_CALCRECT);
      return static_cast<int>(r.bottom - r.top);
    });
  }
  RECT r = rect;
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
  rect = TRect(r);
}

// ---- TKXSkinButton --------------------------------------------------------------------------------------
LUMIVO_PUBLISHED(TKXSkinButton) {
  // Every Default here equals the initial value of its field in the class. Change the two
  // together, or a stream that leaves out default values would load back a different button.
  p.Str(u"SkinName", &TKXSkinButton::SkinName, &TKXSkinButton::SetSkinName)
   .Str(u"GlyphSkinName", &TKXSkinButton::GlyphSkinName, &TKXSkinButton::SetGlyphSkinName)
   .Object(u"Glyph", &TKXSkinButton::Glyph, &TKXSkinButton::SetGlyph)
   .Bool(u"Down", &TKXSkinButton::Down, &TKXSkinButton::SetDown).Default(false)
   .Int(u"GroupIndex", &TKXSkinButton::GroupIndex, &TKXSkinButton::SetGroupIndex).Default(0)
   .Bool(u"Exclusive", &TKXSkinButton::Exclusive, &TKXSkinButton::SetExclusive).Default(false)
   .Bool(u"AllowAllUp", &TKXSkinButton::AllowAllUp, &TKXSkinButton::SetAllowAllUp).Default(false)
   .Enum(u"Layout", KXButtonLayoutTypeInfo, &TKXSkinButton::Layout, &TKXSkinButton::SetLayout).Default(blGlyphLeft)
   .Enum(u"Alignment", AlignmentTypeInfo, &TKXSkinButton::Alignment, &TKXSkinButton::SetAlignment).Default(taCenter)
   .Enum(u"VerticalAlignment", VerticalAlignmentTypeInfo, &TKXSkinButton::VerticalAlignment,
         &TKXSkinButton::SetVerticalAlignment).Default(taVerticalCenter)
   .Int(u"Margin", &TKXSkinButton::Margin, &TKXSkinButton::SetMargin).Default(4)
   .Int(u"Spacing", &TKXSkinButton::Spacing, &TKXSkinButton::SetSpacing).Default(4)
   .Int(u"DownOffset", &TKXSkinButton::DownOffset, &TKXSkinButton::SetDownOffset).Default(1)
   .Bool(u"WordWrap", &TKXSkinButton::WordWrap, &TKXSkinButton::SetWordWrap).Default(false)
   .Bool(u"Transparent", &TKXSkinButton::Transparent, &TKXSkinButton::SetTransparent).Default(true)
   .Bool(u"ThemedFrame", &TKXSkinButton::ThemedFrame, &TKXSkinButton::SetThemedFrame).Default(false)
   .Bool(u"Stretch", &TKXSkinButton::Stretch, &TKXSkinButton::SetStretch).Default(true);
}

LUMIVO_MESSAGE_MAP(TKXSkinButton) {
  m.On(CM_BUTTONPRESSED, &TKXSkinButton::CMButtonPressed)
   .On(CM_DIALOGCHAR, &TKXSkinButton::CMDialogChar)
   .On(CM_ENABLEDCHANGED, &TKXSkinButton::CMEnabledChanged)
   .On(CM_FONTCHANGED, &TKXSkinButton::CMFontChanged)
   .On(CM_TEXTCHANGED, &TKXSkinButton::CMTextChanged)
   .On(CM_SYSCOLORCHANGE, &TKXSkinButton::CMSysColorChange)
   .On(CM_MOUSEENTER, &TKXSkinButton::CMMouseEnter)
   .On(CM_MOUSELEAVE, &TKXSkinButton::CMMouseLeave)
   .On(CM_SKINCHANGED, &TKXSkinButton::CMSkinChanged);
}

// Both skin parts are bound and the glyph picture exists before the first ApplySkin. That method
// is virtual, but called from here it runs this class's version, not an override in a derived
// class. The glyph part is not looked up yet; that happens in SetGlyphSkinName, Loaded or
// CMSkinChanged.
TKXSkinButton::TKXSkinButton(TComponent* owner) : TGraphicControl(owner) {
  // Clicks come from the button's own mouse handling, never from the
  // control library's.
  SetControlStyle(TControlStyle{csCaptureMouse});
  SetBounds(Left(), Top(), 75, 25);
  SetColor(clBtnFace);
  skin_.Init(this);
  glyphSkin_.Init(this);
  glyph_ = std::make_unique<TPicture>();
  // Edits made to the picture itself, not only SetGlyph, end up in FaceChanged this way.
  glyph_->OnChange = [this](TObject*) { FaceChanged(); };
  ApplySkin();
}

TKXSkinButton::~TKXSkinButton() {
  // The animator was made with a pointer to this button, so it goes first, while the skin parts
  // and the picture still exist.
  fade_.reset();
  skin_.Done();
  glyphSkin_.Done();
  glyph_.reset();
}

void TKXSkinButton::Loaded() {
  TGraphicControl::Loaded();
  ApplySkin();
  ApplyGlyphSkin();
}

void TKXSkinButton::ApplySkin() {
  skin_.UpdatePart();
  if (TSkinItemPart* part = skin_.Part) {
    skin_.ApplyToControl(this);
    // Any other fill mode leaves stretchFace_ as it was, which may be the value an earlier part
    // set.
    if (part->FillMode == 1) stretchFace_ = false;
    else if (part->FillMode == 2) stretchFace_ = true;
  }
  // The parent has to show wherever the face may leave pixels uncovered: without a part, with a
  // transparent part, or with a face centred at its own size. This replaces a Transparent value
  // set earlier.
  SetTransparent(!skin_.Part || skin_.Part->IsTransparent() || !stretchFace_);
  FaceChanged();
}

void TKXSkinButton::ApplyGlyphSkin() {
  glyphSkin_.UpdatePart();
  if (TSkinItemPart* part = glyphSkin_.Part) {
    glyphSkin_.ApplyToControl(this);
    // As with the face, other fill modes keep the current value; the button's transparency is not
    // touched by the glyph part.
    if (part->FillMode == 1) stretch_ = false;
    else if (part->FillMode == 2) stretch_ = true;
  }
  FaceChanged();
}

void TKXSkinButton::SetSkinName(const TSkinName& value) {
  skin_.SetSkinText(value);
  ApplySkin();
}

void TKXSkinButton::SetGlyphSkinName(const TSkinName& value) {
  glyphSkin_.SetSkinText(value);
  ApplyGlyphSkin();
}

void TKXSkinButton::SetGlyph(TPicture* value) {
  // A running fade still holds the old glyph, so it ends before the picture is replaced.
  StopFade();
  AssignButtonGlyph(this, glyph_, value);
}

void TKXSkinButton::SetDown(bool value) {
  if (down_ == value) return;
  // down_ has to be stored before UpdateExclusive, because the siblings read it from the sender to
  // decide whether to go up. Setting Down from code does not run Click.
  down_ = value;
  SetButtonState(value ? TState::Down : TState::Up);
  if (value) UpdateExclusive();
}

void TKXSkinButton::UpdateExclusive() {
  // Index 0 means no group, and without a parent there are no siblings to tell.
  if (groupIndex_ == 0 || !Parent()) return;
  // The message carries the group index in WParam and the sender in LParam; CMButtonPressed reads
  // both back.
  TMessage m{CM_BUTTONPRESSED, static_cast<WPARAM>(groupIndex_), reinterpret_cast<LPARAM>(this), 0};
  Parent()->Broadcast(m);
}

void TKXSkinButton::SetGroupIndex(Integer value) {
  if (groupIndex_ == value) return;
  groupIndex_ = value;
  // Joining a group while down releases the button that was down there. Joining while up releases
  // nothing, but the members still take over this button's AllowAllUp.
  UpdateExclusive();
}

void TKXSkinButton::SetAllowAllUp(bool value) {
  if (allowAllUp_ == value) return;
  allowAllUp_ = value;
  // The siblings copy the value straight into their field, not through this setter, so the
  // broadcast is not answered with more broadcasts.
  UpdateExclusive();
}

void TKXSkinButton::SetLayout(TKXButtonLayout value) { SetAndInvalidate(this, layout_, value); }
void TKXSkinButton::SetAlignment(TAlignment value) { SetAndInvalidate(this, alignment_, value); }
void TKXSkinButton::SetVerticalAlignment(TVerticalAlignment value) {
  SetAndInvalidate(this, verticalAlignment_, value);
}
void TKXSkinButton::SetSpacing(Integer value) { SetAndInvalidate(this, spacing_, value); }
void TKXSkinButton::SetWordWrap(bool value) { SetAndInvalidate(this, wordWrap_, value); }
void TKXSkinButton::SetStretch(bool value) { SetAndInvalidate(this, stretch_, value); }

void TKXSkinButton::SetMargin(Integer value) {
  if (value < -1) return;
  SetAndInvalidate(this, margin_, value);
}

void TKXSkinButton::SetThemedFrame(bool value) {
  themedFrame_ = value;
  // The classic face is drawn only without a face part, so with one there is nothing to repaint
  // for it.
  if (!skin_.Part) Invalidate();
}

void TKXSkinButton::SetTransparent(bool value) {
  // There is no early return for an equal value. transparent_ starts as true, and the
  // constructor's first call may pass true as well, yet it must still reach ApplyTransparentStyle.
  transparent_ = value;
  ApplyTransparentStyle(this, value, false);
  Invalidate();
}

void TKXSkinButton::SetHot(bool value) {
  if (hot_ == value) return;
  hot_ = value;
  if (NeedsStateRepaint()) Invalidate();
}

void TKXSkinButton::SetButtonState(TState value) {
  if (state_ == value) return;
  state_ = value;
  if (NeedsStateRepaint()) Invalidate();
}

// Tells whether a hover or press change can alter the picture, which spares repaints while the
// mouse passes over plain buttons. A face part with one state does not settle it: the glyph part
// is asked next, so a one-state face under a three-state glyph still repaints.
bool TKXSkinButton::NeedsStateRepaint() const {
  if (!Enabled()) return false;
  if (!skin_.Part) {
    if (themedFrame_) return true;
  } else if (skin_.Part->GetStateCount() > 1) {
    return true;
  }
  return glyphSkin_.Part && glyphSkin_.Part->GetStateCount() > 1;
}

void TKXSkinButton::StopFade() {
  // The animator is made by the first Paint, so before that there is nothing to stop.
  if (fade_) fade_->Stop();
}

void TKXSkinButton::FaceChanged() {
  // A running hover fade blends the looks it captured before the change: a
  // play button turned into a pause button by its own click would go on
  // showing play until the pointer left. The new face shows at once.
  StopFade();
  Invalidate();
}

bool TKXSkinButton::Inside(int x, int y) { return x >= 0 && x < ClientWidth() && y >= 0 && y <= ClientHeight(); }

void TKXSkinButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TGraphicControl::MouseDown(button, shift, x, y);
  // Enabled is read after the inherited call, so a button disabled during that call does not start
  // a press.
  if (button != mbLeft || !Enabled()) return;
  // A button that is already down keeps its Down state while held. tracking_ is set either way,
  // since MouseMove and MouseUp act only on a press that began here.
  if (!down_) SetButtonState(TState::Pressed);
  tracking_ = true;
}

void TKXSkinButton::MouseMove(TShiftState shift, int x, int y) {
  TGraphicControl::MouseMove(shift, x, y);
  if (!tracking_) return;
  // Dragging out of a button that is up shows it released, and dragging back in shows it pressed
  // again. With a client width of 75, x = 74 is still inside and x = 75 is not. A latched button
  // looks down throughout.
  SetButtonState(down_ ? TState::Down : Inside(x, y) ? TState::Pressed : TState::Up);
}

void TKXSkinButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TGraphicControl::MouseUp(button, shift, x, y);
  if (button != mbLeft || !tracking_) return;
  // Cleared before Click, so mouse moves that arrive while the click handler runs no longer change
  // the look.
  tracking_ = false;
  const bool inside = Inside(x, y);
  if (!inside) {
    // Let go elsewhere: nothing changes but the look (a latched button
    // stays down, a toggle keeps its state).
    SetButtonState(down_ ? TState::Down : TState::Up);
    return;
  }
  if (exclusive_ && groupIndex_ != 0) {
    // On a button that is already down SetDown returns at once, so the group stays as it is, but
    // the Click below still runs.
    SetDown(true);  // the rest of the group goes up through CM_BUTTONPRESSED
  } else if (exclusive_) {
    // With index 0 the group broadcast in SetDown does nothing, so toggles never affect each
    // other.
    SetDown(!down_);  // a toggle
  } else {
    // A push button: GroupIndex alone does not latch.
    down_ = false;
    // A Down set from code ends with this click too, and no group message is sent for it.
    SetButtonState(TState::Up);
  }
  // Last, so that the click handler already finds the final Down value.
  Click();
}

void TKXSkinButton::CMButtonPressed(TMessage& m) {
  if (static_cast<Integer>(m.WParam) != groupIndex_) return;
  // A sender that is not a TKXSkinButton gives null here and is ignored, as is the button's own
  // message, which the parent's broadcast may bring back to it.
  auto* sender = dynamic_cast<TKXSkinButton*>(reinterpret_cast<TControl*>(m.LParam));
  if (!sender || sender == this) return;
  // Only a sender that is down releases others; a message sent for a changed index or AllowAllUp
  // by a button that is up leaves this one latched.
  if (sender->down_ && down_) {
    down_ = false;
    SetButtonState(TState::Up);
    // The linked action is unchecked too, so that it does not go on showing a button that has been
    // released as checked. Without a linked action the cast gives null.
    if (auto* action = dynamic_cast<TCustomAction*>(Action())) action->SetChecked(false);
  }
  // Taken over even when nothing was released, which keeps the value equal across the group.
  allowAllUp_ = sender->allowAllUp_;
}

void TKXSkinButton::CMDialogChar(TMessage& m) {
  // The accelerator goes straight to Click and skips the latching in MouseUp, so Down stays as it
  // is. The key counts only while the button is enabled and visible on a showing parent.
  if (IsAccel(static_cast<WideChar>(m.WParam), Caption()) && Enabled() && Visible() && Parent() &&
      Parent()->Showing()) {
    Click();
    // A non-zero result marks the key as handled; any other key goes on to the default handling.
    m.Result = 1;
    return;
  }
  DefaultHandler(m);
}

void TKXSkinButton::CMEnabledChanged(TMessage& m) {
  InheritedMessage(m);
  // The fade was captured from the old enabled look and would go on showing it.
  StopFade();
  SetHot(false);
  if (!Enabled()) SetButtonState(TState::Disabled);
}

void TKXSkinButton::CMFontChanged(TMessage& m) {
  InheritedMessage(m);
  StopFade();
  Invalidate();
}

void TKXSkinButton::CMTextChanged(TMessage& m) {
  DefaultHandler(m);
  // The caption is part of the looks a running fade captured, so without the stop the old text
  // would stay until the fade ended.
  StopFade();
  Invalidate();
}

void TKXSkinButton::CMSysColorChange(TMessage& m) {
  DefaultHandler(m);
  Invalidate();
}

void TKXSkinButton::CMMouseEnter(TMessage& m) {
  InheritedMessage(m);
  // In the VCL a non-zero LParam names another control that the mouse entered, so only 0 concerns
  // this button.
  if (m.LParam == 0) SetHot(true);
}

void TKXSkinButton::CMMouseLeave(TMessage& m) {
  InheritedMessage(m);
  if (m.LParam == 0) SetHot(false);
}

void TKXSkinButton::CMSkinChanged(TMessage& m) {
  DefaultHandler(m);
  ApplySkin();
  ApplyGlyphSkin();
}

void TKXSkinButton::Paint() {
  TCanvas* canvas = Canvas();
  const TRect client = ClientRect();
  const bool pressed = PressedLook();
  // Made on the first paint, so a button that is never shown has no animator.
  if (!fade_) fade_ = std::make_unique<TControlSkinFadeAnimator>(this, true);
  fade_->UpdateState(Enabled(), hot_, pressed, false);
  // False ends the pass without EndPaint. After true, EndPaint has to follow, so a new early
  // return further down must call it as well.
  if (!fade_->BeginPaint(canvas, client)) return;

  if (!themedFrame_ && (!glyphSkin_.Part || !transparent_)) DrawDesignTimeFrame(this, canvas);
  // The canvas font starts from the control's own font on every paint, so what the font of another
  // state changed last time does not carry over.
  canvas->Font()->Assign(Font());
  TSkinItemState* face = skin_.Part ? skin_.Part->SelectState(Enabled(), hot_, pressed) : nullptr;
  // Runs before the face is drawn, since the drawing below asks the frame animator for its current
  // index.
  if (skin_.Part) skin_.UpdateAnimation(face, true);
  if (face) {
    TRect target = client;
    if (!stretchFace_) {
      const int w = face->GetWidth(), h = face->GetHeight();
      // Centred at its own size: a 16 by 16 face on a 75 by 25 button goes to (29, 4). A face
      // larger than the button gets a negative offset and overhangs on both sides.
      target = Bounds((Width() - w) / 2, (Height() - h) / 2, w, h);
    }
    face->Font.AssignToFont(canvas->Font());
    face->Draw(canvas, target, skin_.FrameAnimator->FrameIndex());
  } else if (TSkinItemState* glyphState =
                 glyphSkin_.Part ? glyphSkin_.Part->SelectState(Enabled(), hot_, pressed) : nullptr) {
    // Without a face the glyph state supplies only the caption font here; the glyph itself is
    // drawn further down. The themed frame is a last resort, used when neither part gives a state.
    glyphState->Font.AssignToFont(canvas->Font());
  } else if (themedFrame_) {
    DrawThemedButtonFace(this, canvas->Handle(), client, transparent_, false, false, pressed, hot_, Enabled());
  }

  // Measuring and drawing share these flags; with different ones the text could come out larger
  // than the rectangle laid out for it.
  const UINT format = (wordWrap_ ? DT_WORDBREAK : 0) | DT_EXPANDTABS | ButtonTextHorizontalFlag(alignment_) |
                      ButtonTextVerticalFlag(verticalAlignment_);
  const TSize glyph = ButtonGlyphSize(glyph_.get(), glyphSkin_);
  // A glyph without width or height counts as none and takes neither room nor spacing.
  const bool hasGlyph = glyph.cx > 0 && glyph.cy > 0;
  const UnicodeString caption = Caption();
  TRect textRect(0, 0, 0, 0);
  if (!caption.empty()) {
    TRect room = client;
    // Only wrapped text depends on the room it gets, so only then is the glyph's share taken off
    // first. With a client width of 75, a glyph 16 wide and spacing 4, the caption wraps at 55.
    if (wordWrap_ && hasGlyph) {
      if (layout_ == blGlyphLeft || layout_ == blGlyphRight) room.Right -= glyph.cx + spacing_;
      else room.Bottom -= glyph.cy + spacing_;
    }
    // Afterwards room holds the measured text rectangle instead of the space available.
    DrawButtonCaption(this, canvas, caption, room, format | DT_CALCRECT);
    textRect = room;
  }
  // Spacing separates two things, so it drops to 0 when the caption or the glyph is absent.
  const int spacing = !caption.empty() && hasGlyph ? spacing_ : 0;
  int textX = 0, textY = 0, glyphX = 0, glyphY = 0;
  // Works out both positions from the measured sizes; the pressed offset goes in here, so caption
  // and glyph move together.
  CalcButtonGlyphLayout(layout_, alignment_, verticalAlignment_, spacing, margin_, pressed ? downOffset_ : 0,
                        textRect.Height(), textRect.Width(), glyph.cy, glyph.cx, client.Height(), client.Width(),
                        textX, textY, glyphX, glyphY);
  // The glyph comes first, so the caption lies on top where the two overlap.
  if (hasGlyph) DrawButtonGlyph(canvas, glyph_.get(), glyphSkin_, glyphX, glyphY, Enabled(), hot_, pressed, false);
  if (!caption.empty()) {
    TRect r = Bounds(textX, textY, textRect.Width(), textRect.Height());
    DrawButtonCaption(this, canvas, caption, r, format);
  }
  fade_->EndPaint(true);
}

// ---- TAssociateSkinButton ------------------------------------------------------------------------------
LUMIVO_PUBLISHED(TAssociateSkinButton) {
  p.Str(u"SkinName", &TAssociateSkinButton::SkinName, &TAssociateSkinButton::SetSkinName)
   .Enum(u"Alignment", AlignmentTypeInfo, &TAssociateSkinButton::Alignment, &TAssociateSkinButton::SetAlignment)
       .Default(taCenter)
   .Enum(u"VerticalAlignment", VerticalAlignmentTypeInfo, &TAssociateSkinButton::VerticalAlignment,
         &TAssociateSkinButton::SetVerticalAlignment).Default(taVerticalCenter)
   .Bool(u"WordWrap", &TAssociateSkinButton::WordWrap, &TAssociateSkinButton::SetWordWrap).Default(false)
   .Int(u"DownOffset", &TAssociateSkinButton::DownOffset, &TAssociateSkinButton::SetDownOffset).Default(1)
   .Int(u"Margin", &TAssociateSkinButton::Margin, &TAssociateSkinButton::SetMargin).Default(4)
   .Bool(u"RepeatClk", &TAssociateSkinButton::RepeatClk, &TAssociateSkinButton::SetRepeatClk).Default(false)
   .Bool(u"ThemedFrame", &TAssociateSkinButton::ThemedFrame, &TAssociateSkinButton::SetThemedFrame).Default(false)
   .Event(u"OnPaint", &TAssociateSkinButton::OnPaint);
}

LUMIVO_MESSAGE_MAP(TAssociateSkinButton) {
  m.On(CM_MOUSEENTER, &TAssociateSkinButton::CMMouseEnter)
   .On(CM_MOUSELEAVE, &TAssociateSkinButton::CMMouseLeave)
   .On(CM_SKINCHANGED, &TAssociateSkinButton::CMSkinChanged);
}

TAssociateSkinButton::TAssociateSkinButton(TComponent* owner) : TGraphicControl(owner) {
  TControlStyle style = ControlStyle();
  // Without capture, a release outside never reaches this button; CMMouseLeave therefore ends the
  // press and the repeat.
  style.Exclude(csCaptureMouse);
  SetControlStyle(style);
  SetSubComponent(true);
  SetBounds(Left(), Top(), 16, 16);
  // Only bound here, not looked up: the part comes with SetSkinName, a skin change or Assign.
  skin_.Init(this);
}

TAssociateSkinButton::~TAssociateSkinButton() {
  // The timer's handler holds a pointer to this button, so the timer goes before anything the
  // click might use.
  timer_.reset();
  fade_.reset();
  skin_.Done();
}

void TAssociateSkinButton::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TAssociateSkinButton*>(source);
  if (!other) {
    TGraphicControl::Assign(source);
    return;
  }
  SetBoundsRect(other->BoundsRect());
  SetHint(other->Hint());
  SetCaption(other->Caption());
  SetEnabled(other->Enabled());
  SetVisible(other->Visible());
  // From here on the fields are written directly instead of through setters, so the single
  // Invalidate at the end covers them all.
  hot_ = other->hot_;
  pressed_ = other->pressed_;
  focused_ = other->focused_;
  alignment_ = other->alignment_;
  verticalAlignment_ = other->verticalAlignment_;
  margin_ = other->margin_;
  downOffset_ = other->downOffset_;
  OnMouseDown = other->OnMouseDown;
  OnMouseMove = other->OnMouseMove;
  OnMouseUp = other->OnMouseUp;
  OnResize = other->OnResize;
  // Name, part number and the part already found are copied together, so no new lookup is needed.
  // The part belongs to the skin engine, so both buttons may point to it.
  skin_.SkinName = other->skin_.SkinName;
  skin_.PartNo = other->skin_.PartNo;
  skin_.Part = other->skin_.Part;
  kind_ = other->kind_;
  themedFrame_ = other->themedFrame_;
  Invalidate();
}

UnicodeString TAssociateSkinButton::GetNamePath() {
  UnicodeString path = ClassName();
  if (Owner()) {
    const UnicodeString ownerPath = Owner()->GetNamePath();
    // An owner without a path of its own leaves just the class name, with no leading dot.
    if (!ownerPath.empty()) path = ownerPath + u"." + path;
  }
  return path;
}

void TAssociateSkinButton::MoveBy(int dx, int dy) {
  // A zero shift returns before the bounds are set again.
  if (dx == 0 && dy == 0) return;
  TRect r = BoundsRect();
  r.Offset(dx, dy);
  SetBoundsRect(r);
}

void TAssociateSkinButton::SetSkinName(const TSkinName& value) {
  skin_.SetSkinText(value);
  ApplySkin();
}

void TAssociateSkinButton::ApplySkin() {
  skin_.UpdatePart();
  if (skin_.Part) skin_.ApplyToControl(this);
  Invalidate();
}

void TAssociateSkinButton::SetButtonKind(TKind value) { SetAndInvalidate(this, kind_, value); }
void TAssociateSkinButton::SetThemedFrame(bool value) { SetAndInvalidate(this, themedFrame_, value); }
void TAssociateSkinButton::SetAlignment(TAlignment value) { SetAndInvalidate(this, alignment_, value); }
void TAssociateSkinButton::SetVerticalAlignment(TVerticalAlignment value) {
  SetAndInvalidate(this, verticalAlignment_, value);
}
void TAssociateSkinButton::SetMargin(Integer value) { SetAndInvalidate(this, margin_, value); }
void TAssociateSkinButton::SetWordWrap(bool value) { SetAndInvalidate(this, wordWrap_, value); }

void TAssociateSkinButton::StopRepeat() {
  // The timer is switched off but kept for the next press, so a click handler may cause this from
  // within the timer's own tick.
  if (timer_) timer_->SetEnabled(false);
}

void TAssociateSkinButton::RepeatTick(TObject*) {
  // The first tick shortens the long initial wait. With a double-click time of 500 ms the repeated
  // clicks come after about 500, 550 and 600 ms.
  timer_->SetInterval(50);
  Click();
}

void TAssociateSkinButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TGraphicControl::MouseDown(button, shift, x, y);
  pressed_ = true;
  Invalidate();
  if (!repeatClk_) return;
  if (!timer_) {
    // Made without an owner, since the unique_ptr alone deletes it, and kept disabled until
    // handler and interval are set.
    timer_ = std::make_unique<TKXTimer>(nullptr);
    timer_->SetEnabled(false);
    timer_->SetOnTimer([this](TObject* sender) { RepeatTick(sender); });
  }
  // Set on every press, because the previous repeat left the interval at 50 ms.
  timer_->SetInterval(GetDoubleClickTime());
  timer_->SetEnabled(true);
}

void TAssociateSkinButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TGraphicControl::MouseUp(button, shift, x, y);
  StopRepeat();
  pressed_ = false;
  Invalidate();
}

void TAssociateSkinButton::CMMouseEnter(TMessage& m) {
  InheritedMessage(m);
  if (m.LParam != 0) return;
  hot_ = true;
  Invalidate();
}

void TAssociateSkinButton::CMMouseLeave(TMessage& m) {
  InheritedMessage(m);
  if (m.LParam != 0) return;
  hot_ = false;
  // The button does not follow the mouse once it is out (it takes no
  // capture): the press ends here, so it is not left looking held.
  pressed_ = false;
  StopRepeat();
  Invalidate();
}

void TAssociateSkinButton::CMSkinChanged(TMessage& m) {
  DefaultHandler(m);
  ApplySkin();
}

void TAssociateSkinButton::Paint() {
  TCanvas* canvas = Canvas();
  const TRect client = ClientRect();
  if (!fade_) fade_ = std::make_unique<TControlSkinFadeAnimator>(this, true);
  fade_->UpdateState(Enabled(), hot_, pressed_, false);
  // As in TKXSkinButton, a pass that gets past this line must reach EndPaint.
  if (!fade_->BeginPaint(canvas, client)) return;

  canvas->Font()->Assign(Font());
  TSkinItemState* state = skin_.Part ? skin_.Part->SelectStateFocused(Enabled(), hot_, pressed_, focused_) : nullptr;
  if (skin_.Part) skin_.UpdateAnimation(state, true);
  if (state) {
    state->Font.AssignToFont(canvas->Font());
    state->Draw(canvas, client, skin_.FrameAnimator->FrameIndex());
  } else {
    // Without a skin state the frame and the caption glyph are independent: either, both or
    // neither may be drawn.
    if (themedFrame_)
      DrawThemedButtonFace(this, canvas->Handle(), client, true, false, false, pressed_, hot_, Enabled());
    if (kind_ != TKind::None) {
      // Indexed by the numeric value of TKind, so the order must follow that enum: Maximize is 3
      // and picks DFCS_CAPTIONMAX. Entry 0 stands for None and is never read.
      static constexpr UINT kGlyphs[] = {0, DFCS_CAPTIONCLOSE, DFCS_CAPTIONHELP, DFCS_CAPTIONMAX, DFCS_CAPTIONMIN,
                                         DFCS_CAPTIONRESTORE};
      UINT flags = kGlyphs[static_cast<int>(kind_)] | DFCS_FLAT | DFCS_TRANSPARENT;
      // One look at a time: disabled wins over pressed, and pressed over hot.
      if (!Enabled()) flags |= DFCS_INACTIVE;
      else if (pressed_) flags |= DFCS_PUSHED;
      else if (hot_) flags |= DFCS_HOT;
      RECT r = client;
      DrawFrameControl(canvas->Handle(), &r, DFC_CAPTION, flags);
    }
  }

  const UnicodeString caption = Caption();
  if (!caption.empty()) {
    const UINT format = (wordWrap_ ? DT_WORDBREAK : 0) | DT_EXPANDTABS | ButtonTextHorizontalFlag(alignment_) |
                        ButtonTextVerticalFlag(verticalAlignment_);
    TRect textRect = client;
    DrawButtonCaption(this, canvas, caption, textRect, format | DT_CALCRECT);
    int textX = 0, textY = 0, glyphX = 0, glyphY = 0;
    // Glyph size and spacing are 0, so the layout places the caption alone, by alignment, margin
    // and pressed offset; the glyph position it returns is not used.
    CalcButtonGlyphLayout(blGlyphLeft, alignment_, verticalAlignment_, 0, margin_, pressed_ ? downOffset_ : 0,
                          textRect.Height(), textRect.Width(), 0, 0, client.Height(), client.Width(), textX, textY,
                          glyphX, glyphY);
    TRect r = Bounds(textX, textY, textRect.Width(), textRect.Height());
    DrawButtonCaption(this, canvas, caption, r, format);
  }
  // Called before EndPaint, so the handler draws over the finished button within the same paint
  // pass.
  if (OnPaint) OnPaint(this);
  fade_->EndPaint(true);
}

namespace {
// Registration is a side effect of constructing this object at program start; nothing refers to it
// by name.
const TClassRegistration registration{TKXSkinButton::StaticClass(), TAssociateSkinButton::StaticClass()};
}  // namespace
