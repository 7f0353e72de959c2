// The skinned combo box.
#include "controls/KXComboBox.h"

#include <algorithm>

#include "skin/KXCommon.h"
#include "core/AppMessages.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"

namespace {
// WS_CLIPCHILDREN: painting the combo box leaves out the areas of its child windows, so the skin
// frame is not drawn over the edit.
constexpr DWORD kClipChildren = 0x02000000;
// A skin item comes in one of two part orders. LoadSkin decides which and keeps the answer in
// buttonFirst_; FrameState and DrawSkin pick their indexes by it.
constexpr int kFramePartNormal = 0, kButtonPartNormal = 1, kGlyphPartNormal = 2;
constexpr int kButtonPartFirst = 0, kGlyphPartFirst = 1, kFramePartFirst = 2;
}  // namespace

LUMIVO_IMPLEMENT_CLASS(TKXCustomCombo)
LUMIVO_IMPLEMENT_CLASS(TKXCustomComboBoxStrings)
LUMIVO_IMPLEMENT_CLASS(TKXComboBoxStrings)
LUMIVO_IMPLEMENT_CLASS(TKXCustomComboBox)

LUMIVO_PUBLISHED(TKXComboBox) {
  // The defaults below have to agree with the values a new control starts with. The constructor
  // sets "ComboBox", csDropDown and the delay of 500, so a change there needs the same change
  // here.
  p.Str(u"SkinName", &TKXComboBox::SkinName, &TKXComboBox::SetSkinName)
       .Stored([](TKXComboBox* c) { return c->SkinName() != u"ComboBox"; })
   .Bool(u"Transparent", &TKXComboBox::Transparent, &TKXComboBox::SetTransparent).Default(false)
   .Bool(u"EnableResizing", &TKXComboBox::EnableResizing, &TKXComboBox::SetEnableResizing).Default(false)
   .Bool(u"NoIntegralHeight", &TKXComboBox::NoIntegralHeight, &TKXComboBox::SetNoIntegralHeight).Default(true)
   .Bool(u"AutoComplete", &TKXComboBox::AutoComplete, &TKXComboBox::SetAutoComplete).Default(true)
   .Int(u"AutoCompleteDelay", &TKXComboBox::AutoCompleteDelay, &TKXComboBox::SetAutoCompleteDelay).Default(500)
   .Bool(u"AutoDropDown", &TKXComboBox::AutoDropDown, &TKXComboBox::SetAutoDropDown).Default(false)
   .Bool(u"AutoCloseUp", &TKXComboBox::AutoCloseUp, &TKXComboBox::SetAutoCloseUp).Default(false)
   .Enum(u"BorderStyle", BorderStyleTypeInfo, &TKXComboBox::BorderStyle, &TKXComboBox::SetBorderStyle)
       .Default(bsSingle)
   .Enum(u"Style", ComboBoxStyleTypeInfo, &TKXComboBox::Style, &TKXComboBox::SetStyle).Default(csDropDown)
   .Enum(u"CharCase", EditCharCaseTypeInfo, &TKXComboBox::CharCase, &TKXComboBox::SetCharCase).Default(ecNormal)
   .Int(u"DropDownCount", &TKXComboBox::DropDownCount, &TKXComboBox::SetDropDownCount).Default(8)
   .Int(u"ItemHeight", &TKXComboBox::ItemHeight, &TKXComboBox::SetItemHeight)
   .Int(u"MaxLength", &TKXComboBox::MaxLength, &TKXComboBox::SetMaxLength).Default(0)
   .Bool(u"ReadOnly", &TKXComboBox::ReadOnly, &TKXComboBox::SetReadOnly).Default(false)
   .Bool(u"Sorted", &TKXComboBox::Sorted, &TKXComboBox::SetSorted).Default(false)
   .Bool(u"TabStop", &TKXComboBox::TabStop, &TKXComboBox::SetTabStop).Default(true)
   .Str(u"Text", &TKXComboBox::Text, &TKXComboBox::SetText)
   .Object(u"Items", &TKXComboBox::Items, &TKXComboBox::SetItems)
   .Event(u"OnChange", static_cast<TNotifyEvent TKXComboBox::*>(&TKXComboBox::OnChange))
   .Event(u"OnSelect", static_cast<TNotifyEvent TKXComboBox::*>(&TKXComboBox::OnSelect))
   .Event(u"OnDropDown", static_cast<TNotifyEvent TKXComboBox::*>(&TKXComboBox::OnDropDown))
   .Event(u"OnCloseUp", static_cast<TNotifyEvent TKXComboBox::*>(&TKXComboBox::OnCloseUp));
}

// Hot tracking arrives through four messages, from the client area and from the window's
// non-client area. Each of them ends in SetButtonHot, which decides about repainting.
LUMIVO_MESSAGE_MAP(TKXCustomComboBox) {
  m.On(WM_PARENTNOTIFY, &TKXCustomComboBox::WMParentNotify)
   .On(WM_ERASEBKGND, &TKXCustomComboBox::WMEraseBkgnd)
   .On(WM_MOUSEMOVE, &TKXCustomComboBox::WMMouseMoveHot)
   .On(WM_NCMOUSEMOVE, &TKXCustomComboBox::WMNCMouseMove)
   .On(WM_NCMOUSELEAVE, &TKXCustomComboBox::WMNCMouseLeave)
   .On(CM_MOUSELEAVE, &TKXCustomComboBox::CMMouseLeave)
   .On(WM_SETFOCUS, &TKXCustomComboBox::WMSetFocus)
   .On(WM_KILLFOCUS, &TKXCustomComboBox::WMKillFocus)
   .On(WM_UPDATEUISTATE, &TKXCustomComboBox::WMUpdateUIState)
   .On(CM_SKINCHANGED, &TKXCustomComboBox::CMSkinChanged)
   .On(CB_SETCURSEL, &TKXCustomComboBox::CBSetCurSel)
   .On(CN_DRAWITEM, &TKXCustomComboBox::CNDrawItem);
}

// ---- TKXCustomCombo --------------------------------------------------------------------------------------------
TKXCustomCombo::TKXCustomCombo(TComponent* owner) : TCustomComboBox(owner) {
  // A control starts out opaque. SetTransparent later trades csOpaque for csParentBackground.
  TControlStyle style = ControlStyle();
  style.Include(csOpaque);
  SetControlStyle(style);
}

// ---- Item strings ----------------------------------------------------------------------------------------------
int TKXCustomComboBoxStrings::Count() const {
  // Without a window the count is 0, so DrawItem treats any index as out of range and draws no
  // text.
  if (!comboBox_->HandleAllocated()) return 0;
  return TCustomComboBoxStrings::Count();
}

void TKXCustomComboBoxStrings::Clear() {
  if (!comboBox_->HandleAllocated()) return;
  TCustomComboBoxStrings::Clear();
}

// Runs at both ends of an update. The start notes the selected index and stops redrawing; the end
// turns redrawing on first, because the Refresh after it would otherwise show nothing.
void TKXCustomComboBoxStrings::SetUpdateState(bool updating) {
  if (!comboBox_ || !comboBox_->HandleAllocated()) return;
  HWND h = comboBox_->WindowHandle();
  if (updating) {
    savedIndex_ = comboBox_->ItemIndex();
    SendMessage(h, WM_SETREDRAW, 0, 0);
    return;
  }
  SendMessage(h, WM_SETREDRAW, 1, 0);
  // The index goes back as a number, not as an item. With A, B, C and index 2 saved, inserting X
  // at the front leaves B selected instead of C.
  comboBox_->SetItemIndex(savedIndex_);
  comboBox_->Refresh();
}

// ---- TKXCustomComboBox -----------------------------------------------------------------------------------------
TKXCustomComboBox::TKXCustomComboBox(TComponent* owner) : TKXCustomCombo(owner) {
  // Made before anything else because SetEnableResizing and WMParentNotify use it without a null
  // test.
  scrollBar_ = std::make_unique<TNCScrollBar>(this, SkinEngine);
  scrollBar_->SetTimerMasking(false);
  items_ = CreateItems();
  itemHeight_ = 16;
  style_ = csDropDown;
  autoComplete_ = true;
  autoCloseUp_ = false;
  autoCompleteDelay_ = 500;
  // Has to be set before LoadSkin below, which looks the item up by this name.
  skinName_ = u"ComboBox";
  hideFocusCues_ = !IsKeyboardCuesOn();
  LoadSkin();
}

TKXCustomComboBox::~TKXCustomComboBox() {
  // The window (and its list, which the scroll bar subclasses) goes first.
  if (HandleAllocated()) DestroyHandle();
  // Done after the window is gone: DrawSkin makes the animator on demand, so a paint in between
  // could create it again.
  fade_.reset();
  scrollBar_.reset();
}

// SetItemIndex casts the result to TKXCustomComboBoxStrings without a check, so whatever is
// returned here must derive from it. The constructor calls this, and C++ does not dispatch such a
// call to an override in a derived class.
std::unique_ptr<TStrings> TKXCustomComboBox::CreateItems() { return std::make_unique<TKXComboBoxStrings>(this); }

// Looks the item up, works out its part order and applies one of its parts to the control. Without
// an engine skinItem_ is null, and painting falls back to the inherited look.
void TKXCustomComboBox::LoadSkin() {
  skinItem_ = SkinEngine ? SkinEngine->GetItem(skinName_) : nullptr;
  buttonFirst_ = false;
  TSkinItemPart* applied = nullptr;
  if (skinItem_) {
    TSkinItemPart* first = skinItem_->GetPartByIndex(0);
    TSkinItemPart* third = skinItem_->GetPartByIndex(2);
    // The button-first order is recognised by part 0 being named "Button", having at least three
    // states and being followed by at least two more parts.
    const bool buttonPart = skinItem_->GetPartCount() >= 3 && first && first->GetStateCount() >= 3 &&
                            SameText(first->Name, u"Button");
    // Part 2 must also look like a frame: few states or the right name. A part 2 with two states
    // passes under any name; one with four states passes only if it is called "Frame".
    if (buttonPart) buttonFirst_ = third->GetStateCount() < 3 || SameText(third->Name, u"Frame");
    applied = buttonPart ? third : first;
  }
  if (applied) {
    // The skin overrides the Transparent property here, each time a skin is loaded.
    SetTransparent(applied->IsTransparent());
    applied->ApplyToControl(this);
    // SetTransparent returns early when the flag does not change. A control that was already
    // transparent before it got its skin item is switched to double buffering here.
    if (transparent_) SetDoubleBuffered(true);
  }
  Invalidate();
}

void TKXCustomComboBox::SetSkinName(const TSkinName& value) {
  if (value == SkinName()) return;
  ParseSkinPartRef(value, skinName_, skinPartNo_);
  LoadSkin();
  Invalidate();
}

// csOpaque and csParentBackground exclude each other, so both are taken out and one is put back.
void TKXCustomComboBox::SetTransparent(bool value) {
  if (transparent_ == value) return;
  transparent_ = value;
  TControlStyle style = ControlStyle();
  style.Exclude(csOpaque);
  style.Exclude(csParentBackground);
  style.Include(value ? csParentBackground : csOpaque);
  SetControlStyle(style);
  if (value && skinItem_) SetDoubleBuffered(true);
  Invalidate();
}

void TKXCustomComboBox::SetEnableResizing(bool value) {
  if (enableResizing_ == value) return;
  enableResizing_ = value;
  scrollBar_->SetAddSizeGrid(value);
  // The list's styles are read in CreateParams, so the change needs a new window.
  RecreateWnd();
}

void TKXCustomComboBox::SetNoIntegralHeight(bool value) {
  if (noIntegralHeight_ == value) return;
  noIntegralHeight_ = value;
  RecreateWnd();
}

void TKXCustomComboBox::SetBorderStyle(TBorderStyle value) {
  if (borderStyle_ == value) return;
  borderStyle_ = value;
  RecreateWnd();
}

void TKXCustomComboBox::SetReadOnly(bool value) {
  if (readOnly_ == value) return;
  readOnly_ = value;
  // An existing edit is told directly, without a new window. CreateWnd sends the same message to
  // each newly made edit.
  if (editHandle_) SendMessage(editHandle_, EM_SETREADONLY, value ? 1 : 0, 0);
}

void TKXCustomComboBox::SetItemIndex(int value) {
  // An index set during an update is the one EndUpdate puts back.
  if (!ComponentState().Contains(csLoading))
    static_cast<TKXCustomComboBoxStrings*>(items_.get())->SetSavedItemIndex(value);
  TKXCustomCombo::SetItemIndex(value);
}

// The drop-down button in client coordinates. With a 120 x 22 client area, edges of 2 and a scroll
// bar width of 17, it spans 101 to 118 across and 2 to 20 down.
TRect TKXCustomComboBox::ButtonRect() {
  TRect r = ClientRect();
  const int edge = GetSystemMetrics(SM_CXEDGE);
  r.Left = r.Right - GetSystemMetrics(SM_CXHSCROLL);
  r.Top += edge;
  r.Bottom -= edge;
  r.Offset(-edge, 0);
  return r;
}

// The area left of the button. With the numbers used for ButtonRect it spans 2 to 101, so it ends
// exactly where the button begins.
TRect TKXCustomComboBox::TextRect() {
  TRect r = ClientRect();
  r.Inflate(-GetSystemMetrics(SM_CXEDGE), -GetSystemMetrics(SM_CYEDGE));
  r.Right -= GetSystemMetrics(SM_CXHSCROLL);
  return r;
}

void TKXCustomComboBox::CreateParams(TCreateParams& params) {
  TKXCustomCombo::CreateParams(params);
  params.Style |= kClipChildren;
  if (noIntegralHeight_) params.Style |= CBS_NOINTEGRALHEIGHT;
  // A resizable list gets CBS_NOINTEGRALHEIGHT even when the NoIntegralHeight property is off.
  // CBS_DISABLENOSCROLL keeps the scroll bar visible but disabled when all items fit.
  if (enableResizing_) params.Style |= CBS_NOINTEGRALHEIGHT | CBS_DISABLENOSCROLL;
  params.WindowClass.style |= CS_PARENTDC;
}

void TKXCustomComboBox::CreateWindowHandle(const TCreateParams& params) {
  TKXCustomCombo::CreateWindowHandle(params);
  // This setting lives in the window and is lost with it, so it is sent again after each creation.
  if (HandleAllocated()) SendMessage(WindowHandle(), CB_SETEXTENDEDUI, extendedUI_ ? 1 : 0, 0);
}

void TKXCustomComboBox::CreateWnd() {
  TKXCustomCombo::CreateWnd();
  if (editHandle_) SendMessage(editHandle_, EM_SETREADONLY, readOnly_ ? 1 : 0, 0);
}

void TKXCustomComboBox::KeyPress(WideChar& key) {
  // A first half of a surrogate pair is matched on its own.
  TWinControl::KeyPress(key);
  // The key is passed by reference, so completion works with the character as
  // TWinControl::KeyPress left it.
  AutoCompleteKey(key, false);
}

void TKXCustomComboBox::CloseUp() {
  TKXCustomCombo::CloseUp();
  // The skin states depend on DroppedDown, so the frame and button need painting again once the
  // list closes.
  Invalidate();
}

void TKXCustomComboBox::DrawItem(int index, const TRect& rect, TOwnerDrawState state) {
  // A handler takes over the whole item, including its background.
  if (OnDrawItem) {
    OnDrawItem(this, index, rect, state);
    return;
  }
  TCanvas* canvas = Canvas();
  canvas->FillRect(rect);
  // DrawSkin passes ItemIndex here, which is -1 when nothing is selected; the item then stays an
  // empty background.
  if (index < 0 || index >= items_->Count()) return;
  const UnicodeString text = items_->Get(index);
  canvas->TextOut(rect.Left + 2, rect.Top + (rect.Height() - canvas->TextHeight(text)) / 2, text);
}

// ---- Messages --------------------------------------------------------------------------------------------------
void TKXCustomComboBox::WndProc(TMessage& m) {
  // Windows sends WM_CTLCOLORSTATIC instead of WM_CTLCOLOREDIT for an edit that is read-only or
  // disabled, so both have to be caught to keep the skin behind the text.
  if (m.Msg == WM_CTLCOLOREDIT || (m.Msg == WM_CTLCOLORSTATIC && skinItem_)) {
    if (Color() == clNone && skinItem_) {
      SkinnedEditColors(m);
      return;
    }
  }
  TKXCustomCombo::WndProc(m);
}

// Paints the combo box's frame into the edit's DC, then answers with a null brush so that the edit
// does not fill over it.
void TKXCustomComboBox::SkinnedEditColors(TMessage& m) {
  auto dc = reinterpret_cast<HDC>(m.WParam);
  const int saved = SaveDC(dc);
  {
    TCanvasPaintScope scope(*Canvas(), dc);
    POINT old{};
    // The edit sits inside the frame: the combo box's coordinates line up with it.
    OffsetWindowOrgEx(dc, 3, 3, &old);
    const TRect text = TextRect();
    IntersectClipRect(dc, text.Left, text.Top, text.Right, text.Bottom);
    DrawFrame(Canvas());
  }
  // Undoes the shifted origin and the clipping before the edit draws its text. The text settings
  // come after this, since restoring would discard them too.
  RestoreDC(dc, saved);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ColorToRGB(Font()->Color()));
  m.Result = reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
}

void TKXCustomComboBox::WMParentNotify(TMessage& m) {
  // The list is a window of its own, created by the combo box. This notice gives its handle, in
  // LParam, and comes again when the control's window is recreated.
  if (LOWORD(m.WParam) == WM_CREATE && HIWORD(m.WParam) == CB_LIST_ID) {
    HWND list = reinterpret_cast<HWND>(m.LParam);
    listHandle_ = list;
    scrollBar_->AttachWindowEx(list, true);
    scrollBar_->SetAddSizeGrid(enableResizing_);
    SubclassList(list);
  }
  InheritedMessage(m);
}

void TKXCustomComboBox::WMEraseBkgnd(TMessage& m) {
  auto dc = reinterpret_cast<HDC>(m.WParam);
  if (transparent_ && (!DoubleBuffered() || m.WParam == static_cast<WPARAM>(m.LParam)))
    DrawParentBackground(this, dc);
  // With a skin the erase is reported as done, because DrawSkin paints the background itself;
  // erasing here as well would flicker.
  if (skinItem_ && skinItem_->SelectPartState(0, Enabled(), buttonHot_, DroppedDown())) {
    m.Result = 1;
    return;
  }
  // A simple combo box has its list permanently open. The area not covered by the edit and the
  // list takes the parent's colour.
  if (style_ == csSimple) {
    TRect client = ClientRect();
    HBRUSH brush = Parent() ? Parent()->Brush()->Handle() : GetSysColorBrush(COLOR_BTNFACE);
    FillRect(dc, reinterpret_cast<const RECT*>(&client), brush);
    m.Result = 1;
    return;
  }
  InheritedMessage(m);
}

void TKXCustomComboBox::SetButtonHot(bool value) {
  // Mouse moves arrive constantly; without this test each one would repaint.
  if (buttonHot_ == value) return;
  buttonHot_ = value;
  if (!HandleAllocated()) return;
  // In csDropDown the edit covers the text, so repainting the button is enough. Other styles
  // repaint the whole window with its frame.
  if (style_ == csDropDown) {
    RECT r = ButtonRect();
    InvalidateRect(WindowHandle(), &r, true);
  } else {
    RedrawWindow(WindowHandle(), nullptr, nullptr, RDW_FRAME | RDW_ERASE | RDW_INVALIDATE);
  }
}

void TKXCustomComboBox::WMMouseMoveHot(TMessage& m) {
  InheritedMessage(m);
  const TPoint p(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam));
  SetButtonHot(ButtonRect().Contains(p));
}

void TKXCustomComboBox::WMNCMouseMove(TMessage& m) {
  InheritedMessage(m);
  // Non-client messages carry screen coordinates, so ButtonRect's rectangle is built again here
  // from the window's screen position.
  RECT wr{};
  GetWindowRect(WindowHandle(), &wr);
  TRect r(wr);
  const int edge = GetSystemMetrics(SM_CXEDGE);
  r.Left = r.Right - GetSystemMetrics(SM_CXHSCROLL);
  r.Top += edge;
  r.Bottom -= edge;
  r.Offset(-edge, 0);
  const bool hot = r.Contains(TPoint(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)));
  SetButtonHot(hot);
  if (hot) {
    TRACKMOUSEEVENT tme;
    tme.dwFlags = TME_NONCLIENT | TME_LEAVE;
    tme.hwndTrack = WindowHandle();
    TrackMouseEvent(&tme);
  }
}

void TKXCustomComboBox::WMNCMouseLeave(TMessage& m) {
  InheritedMessage(m);
  SetButtonHot(false);
}

void TKXCustomComboBox::CMMouseLeave(TMessage& m) {
  InheritedMessage(m);
  // The words are read as signed: 0xFFFE means -2, left of the control, not 65534. An LParam of 0
  // counts as having left; otherwise the button stays hot while the point is inside it.
  const TPoint p(static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(m.LParam))),
                 static_cast<SHORT>(HIWORD(static_cast<std::uintptr_t>(m.LParam))));
  SetButtonHot(m.LParam != 0 && ButtonRect().Contains(p));
}

void TKXCustomComboBox::WMSetFocus(TMessage& m) {
  InheritedMessage(m);
  if (Focused()) Invalidate();
}

void TKXCustomComboBox::WMKillFocus(TMessage& m) {
  InheritedMessage(m);
  Repaint();
}

void TKXCustomComboBox::WMUpdateUIState(TMessage& m) {
  DefaultHandler(m);
  const WORD action = LOWORD(m.WParam);
  if (action != UIS_SET && action != UIS_CLEAR) return;
  // UIS_SET hides the cue and UIS_CLEAR shows it. Changes that concern other cues, such as
  // accelerator underlines, leave the flag alone.
  if (HIWORD(m.WParam) & UISF_HIDEFOCUS) hideFocusCues_ = action == UIS_SET;
  Invalidate();
}

void TKXCustomComboBox::CMSkinChanged(TMessage& m) {
  DefaultHandler(m);
  // skinItem_ is a plain pointer obtained from the engine, so it is fetched again after a skin
  // change.
  LoadSkin();
}

void TKXCustomComboBox::CBSetCurSel(TMessage& m) {
  DefaultHandler(m);
  // These styles have no edit; DrawSkin paints the selected item itself, so a new selection must
  // repaint the window at once.
  if (skinItem_ && HandleAllocated() && style_ != csDropDown && style_ != csSimple)
    RedrawWindow(WindowHandle(), nullptr, nullptr, RDW_FRAME | RDW_UPDATENOW | RDW_INVALIDATE);
}

void TKXCustomComboBox::CNDrawItem(TMessage& m) { DrawItemMessage(m, false); }

// ---- Painting --------------------------------------------------------------------------------------------------
void TKXCustomComboBox::PaintWindow(HDC dc) {
  if (!skinItem_) {
    TKXCustomCombo::PaintWindow(dc);
    return;
  }
  TCanvasPaintScope scope(*Canvas(), dc);
  DrawSkin(Canvas());
}

TSkinItemState* TKXCustomComboBox::FrameState() {
  const int part = buttonFirst_ ? kFramePartFirst : kFramePartNormal;
  return skinItem_ ? skinItem_->SelectPartState(part, Enabled(), buttonHot_, DroppedDown()) : nullptr;
}

// Also called from SkinnedEditColors, so the background behind the edit matches the frame around
// it.
void TKXCustomComboBox::DrawFrame(TCanvas* canvas) {
  const TRect client = ClientRect();
  if (TSkinItemState* state = FrameState()) {
    state->Draw(canvas, client);
    return;
  }
  // Without a border the outline takes the fill colour: the rectangle keeps its size but shows no
  // edge.
  canvas->Pen()->SetColor(borderStyle_ == bsSingle ? borderColor_ : Color());
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(Color());
  canvas->Rectangle(client);
}

void TKXCustomComboBox::DrawSkin(TCanvas* canvas) {
  const bool dropped = DroppedDown();
  const bool focused = Focused();
  if (!fade_) fade_ = std::make_unique<TControlSkinFadeAnimator>(this, true);
  // The animator must know the new state before BeginPaint. If that returns false, nothing is
  // drawn here and EndPaint is not called.
  fade_->UpdateState(Enabled(), buttonHot_, dropped, focused);
  if (!fade_->BeginPaint(canvas, TRect(0, 0, Width(), Height()))) return;

  DrawFrame(canvas);
  if (style_ != csSimple) {
    const TRect button = ButtonRect();
    RECT br = button;
    if (RectVisible(canvas->Handle(), &br)) {
      const int buttonPart = buttonFirst_ ? kButtonPartFirst : kButtonPartNormal;
      const int glyphPart = buttonFirst_ ? kGlyphPartFirst : kGlyphPartNormal;
      if (TSkinItemState* back = skinItem_->SelectPartState(buttonPart, Enabled(), buttonHot_, dropped))
        back->Draw(canvas, button);
      // The glyph is centred: 9 x 5 in a 17 x 18 button starts 4 pixels in and 6 down. One wider
      // than the button starts at its left edge instead of spilling over the text.
      if (TSkinItemState* glyph = skinItem_->SelectPartState(glyphPart, Enabled(), buttonHot_, dropped))
        glyph->DrawAt(canvas, button.Left + std::max(0, (button.Width() - glyph->GetWidth()) / 2),
                      button.Top + (button.Height() - glyph->GetHeight()) / 2);
    }
  }

  TRect text = TextRect();
  if (style_ == csDropDownList) {
    canvas->Font()->Assign(Font());
    canvas->Brush()->SetStyle(bsClear);
    const UnicodeString caption = Text();
    RECT r = TRect(text.Left + 1, text.Top, text.Right, text.Bottom);
    // DT_NOPREFIX shows an ampersand in the item as it is, instead of underlining the next
    // character.
    DrawTextW(canvas->Handle(), caption.c_str(), static_cast<int>(caption.size()), &r,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (!hideFocusCues_ && !dropped && focused) {
      canvas->Brush()->SetStyle(bsSolid);
      canvas->Brush()->SetColor(Color());
      DrawFocusRectCanvas(canvas, text);
    }
  } else if (style_ == csOwnerDrawFixed || style_ == csOwnerDrawVariable) {
    const int saved = SaveDC(canvas->Handle());
    // Keeps DrawItem, and an OnDrawItem handler with it, from painting over the frame and the
    // button.
    IntersectClipRect(canvas->Handle(), text.Left, text.Top, text.Right, text.Bottom);
    canvas->Font()->Assign(Font());
    canvas->Brush()->SetStyle(bsClear);
    TOwnerDrawState state;
    if (!Enabled()) state.Include(odDisabled);
    // The focus mark waits for the keyboard's first use, as in a list.
    if (focused && !dropped) state << odSelected;
    if (focused && !dropped && !hideFocusCues_) state << odFocused;
    // Moved after the clip was set, so the last pixel column and row of the shifted rectangle are
    // cut off.
    text.Offset(1, 1);
    DrawItem(ItemIndex(), text, state);
    RestoreDC(canvas->Handle(), saved);
  }
  fade_->EndPaint(true);
}

namespace {
const TClassRegistration registration{TKXComboBox::StaticClass()};
}  // namespace
