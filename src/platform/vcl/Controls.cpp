// Controls: message maps, TControl, TWinControl and its window, graphic and
// custom controls, the hint window and the control helpers.
#include "platform/vcl/Controls.h"

#include <algorithm>
#include <map>

#include "platform/rtl/TypInfo.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"

// ---- Type information ---------------------------------------------------------------------------
static constexpr const char16_t* kAlignNames[] = {u"alNone", u"alTop",    u"alBottom", u"alLeft",
                                                  u"alRight", u"alClient", u"alCustom"};
const TEnumTypeInfo AlignTypeInfo(u"TAlign", kAlignNames);
static constexpr const char16_t* kAnchorNames[] = {u"akLeft", u"akTop", u"akRight", u"akBottom"};
const TEnumTypeInfo AnchorKindTypeInfo(u"TAnchorKind", kAnchorNames);
const TSetTypeInfo AnchorsTypeInfo(u"TAnchors", AnchorKindTypeInfo);
static constexpr const char16_t* kBiDiNames[] = {u"bdLeftToRight", u"bdRightToLeft", u"bdRightToLeftNoAlign",
                                                 u"bdRightToLeftReadingOnly"};
const TEnumTypeInfo BiDiModeTypeInfo(u"TBiDiMode", kBiDiNames);
static constexpr const char16_t* kAlignmentNames[] = {u"taLeftJustify", u"taRightJustify", u"taCenter"};
const TEnumTypeInfo AlignmentTypeInfo(u"TAlignment", kAlignmentNames);
static constexpr const char16_t* kVAlignmentNames[] = {u"taAlignTop", u"taAlignBottom", u"taVerticalCenter"};
const TEnumTypeInfo VerticalAlignmentTypeInfo(u"TVerticalAlignment", kVAlignmentNames);
static constexpr const char16_t* kBorderStyleNames[] = {u"bsNone", u"bsSingle"};
const TEnumTypeInfo BorderStyleTypeInfo(u"TBorderStyle", kBorderStyleNames);

// ---- Message maps ----------------------------------------------------------------------------------
TMessageMap::TMessageMap(const TMessageMap* parent, void (*declare)(TMessageMap& map)) {
  if (parent) entries_ = parent->entries_;
  if (declare) declare(*this);
}

const TMessageMap::THandler* TMessageMap::Find(UINT msg) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), msg,
                             [](const auto& e, UINT m) { return e.first < m; });
  if (it == entries_.end() || it->first != msg) return nullptr;
  return &it->second;
}

void TMessageMap::Add(UINT msg, THandler handler) {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), msg,
                             [](const auto& e, UINT m) { return e.first < m; });
  if (it != entries_.end() && it->first == msg)
    it->second = std::move(handler);
  else
    entries_.insert(it, {msg, std::move(handler)});
}

// ---- Helpers ----------------------------------------------------------------------------------------
namespace {

const char16_t kControlProp[] = u"LumivoControl";
thread_local TWinControl* gCreatingControl = nullptr;
TControl* gCaptureControl = nullptr;
TControl* gMouseControl = nullptr;
std::vector<TControlCanvas*> gCanvasList;  // canvases holding a device context

bool IsMouseMessage(UINT msg) { return msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST; }

void HandleControlException(TObject* sender) {
  if (Application)
    Application->HandleException(sender);
  else
    throw;
}

}  // namespace

LRESULT ControlWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* control = static_cast<TWinControl*>(GetProp(hwnd, kControlProp));
  if (!control && gCreatingControl) {
    control = gCreatingControl;
    gCreatingControl = nullptr;
    control->handle_ = hwnd;
    SetProp(hwnd, kControlProp, control);
  }
  if (!control) return DefWindowProc(hwnd, msg, wParam, lParam);
  TMessage m{msg, wParam, lParam, 0};
  try {
    control->MainWndProc(m);
  } catch (...) {
    HandleControlException(control);
  }
  return m.Result;
}

TShiftState KeysToShiftState(WPARAM keys) {
  TShiftState s;
  if (keys & MK_SHIFT) s.Include(ssShift);
  if (keys & MK_CONTROL) s.Include(ssCtrl);
  if (keys & MK_LBUTTON) s.Include(ssLeft);
  if (keys & MK_RBUTTON) s.Include(ssRight);
  if (keys & MK_MBUTTON) s.Include(ssMiddle);
  if (GetKeyState(VK_MENU) < 0) s.Include(ssAlt);
  return s;
}

TShiftState KeyDataToShiftState(LPARAM keyData) {
  TShiftState s;
  if (GetKeyState(VK_SHIFT) < 0) s.Include(ssShift);
  if (GetKeyState(VK_CONTROL) < 0) s.Include(ssCtrl);
  if ((keyData & 0x20000000) || GetKeyState(VK_MENU) < 0) s.Include(ssAlt);
  return s;
}

TShiftState KeyboardStateToShiftState() {
  TShiftState s;
  if (GetKeyState(VK_SHIFT) < 0) s.Include(ssShift);
  if (GetKeyState(VK_CONTROL) < 0) s.Include(ssCtrl);
  if (GetKeyState(VK_MENU) < 0) s.Include(ssAlt);
  if (GetKeyState(VK_LBUTTON) < 0) s.Include(ssLeft);
  if (GetKeyState(VK_RBUTTON) < 0) s.Include(ssRight);
  if (GetKeyState(VK_MBUTTON) < 0) s.Include(ssMiddle);
  return s;
}

UnicodeString GetShortHint(const UnicodeString& hint) {
  auto bar = hint.find(u'|');
  return bar == UnicodeString::npos ? hint : hint.substr(0, bar);
}

UnicodeString GetLongHint(const UnicodeString& hint) {
  auto bar = hint.find(u'|');
  return bar == UnicodeString::npos ? hint : hint.substr(bar + 1);
}

static WideChar UpperAZ(WideChar c) { return (c >= u'a' && c <= u'z') ? static_cast<WideChar>(c - 32) : c; }

bool IsAccel(WideChar key, const UnicodeString& caption) {
  for (size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != u'&') continue;
    if (caption[i + 1] == u'&') {
      ++i;
      continue;
    }
    return UpperAZ(caption[i + 1]) == UpperAZ(key);
  }
  return false;
}

UnicodeString StripHotkey(const UnicodeString& caption) {
  UnicodeString out;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == u'&') {
      if (i + 1 < caption.size() && caption[i + 1] == u'&') out += u'&';
      else if (i + 1 >= caption.size()) out += u'&';
      if (i + 1 < caption.size() && caption[i + 1] == u'&') ++i;
      continue;
    }
    out += caption[i];
  }
  return out;
}

TWinControl* FindControl(HWND handle) {
  if (!handle || !IsWindow(handle)) return nullptr;
  return static_cast<TWinControl*>(GetProp(handle, kControlProp));
}

TWinControl* FindVCLWindow(const TPoint& screenPos) {
  HWND hwnd = WindowFromPoint(screenPos);
  while (hwnd) {
    if (TWinControl* c = FindControl(hwnd)) return c;
    hwnd = GetAncestor(hwnd, GA_PARENT);
  }
  return nullptr;
}

TControl* FindDragTarget(const TPoint& screenPos, bool allowDisabled) {
  TWinControl* win = FindVCLWindow(screenPos);
  if (!win) return nullptr;
  if (TControl* c = win->ControlAtPos(win->ScreenToClient(screenPos), allowDisabled)) return c;
  return win;
}

TCustomForm* GetParentForm(TControl* control, bool topForm) {
  TCustomForm* found = nullptr;
  for (TControl* c = control; c; c = c->Parent()) {
    if (auto* f = dynamic_cast<TCustomForm*>(c)) {
      found = f;
      if (!topForm) return f;
    }
    if (!c->Parent() && topForm) return dynamic_cast<TCustomForm*>(c);
  }
  return found;
}

TCustomForm* ValidParentForm(TControl* control, bool topForm) {
  TCustomForm* form = GetParentForm(control, topForm);
  if (!form) throw EInvalidOperation(Format(u"Control '%s' has no parent window", {control->Name()}));
  return form;
}

TControl* GetCaptureControl() {
  HWND cap = GetCapture();
  if (!cap) {
    gCaptureControl = nullptr;
    return nullptr;
  }
  if (gCaptureControl && gCaptureControl->Parent() && gCaptureControl->Parent()->WindowHandle() == cap)
    return gCaptureControl;
  gCaptureControl = nullptr;
  return FindControl(cap);
}

void SetCaptureControl(TControl* control) {
  gCaptureControl = nullptr;
  if (!control) {
    ReleaseCapture();
    return;
  }
  if (auto* win = dynamic_cast<TWinControl*>(control)) {
    SetCapture(win->Handle());
    return;
  }
  if (control->Parent()) {
    SetCapture(control->Parent()->Handle());
    gCaptureControl = control;
  }
}

TControl* GetMouseControl() { return gMouseControl; }

void SetMouseControl(TControl* control) {
  if (control == gMouseControl) return;
  TControl* old = gMouseControl;
  gMouseControl = control;
  if (old) old->Perform(CM_MOUSELEAVE);
  if (control && gMouseControl == control) control->Perform(CM_MOUSEENTER);
}

// ---- Utility windows ----------------------------------------------------------------------------------
namespace {
std::map<HWND, TWndMethod>& UtilWindows() {
  static std::map<HWND, TWndMethod> windows;
  return windows;
}
LRESULT UtilWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto& map = UtilWindows();
  auto it = map.find(hwnd);
  if (it == map.end()) return DefWindowProc(hwnd, msg, wParam, lParam);
  TWndMethod method = it->second;  // the method may deallocate the window
  TMessage m{msg, wParam, lParam, 0};
  try {
    method(m);
  } catch (...) {
    HandleControlException(nullptr);
  }
  return m.Result;
}
const char16_t kUtilClass[] = u"LumivoUtilWindow";
}  // namespace

HWND AllocateHWnd(TWndMethod method) {
  WNDCLASSEX wc;
  if (!GetClassInfoEx(nullptr, kUtilClass, &wc)) {
    wc = WNDCLASSEX();
    wc.lpfnWndProc = UtilWindowProc;
    wc.lpszClassName = kUtilClass;
    RegisterClassEx(&wc);
  }
  HWND hwnd = CreateWindowEx(0, kUtilClass, u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  if (!hwnd) throw EOutOfResources(u"Error creating window");
  UtilWindows()[hwnd] = std::move(method);
  return hwnd;
}

void DeallocateHWnd(HWND wnd) {
  UtilWindows().erase(wnd);
  if (IsWindow(wnd)) DestroyWindow(wnd);
}

void FreeDeviceContexts() {
  auto list = gCanvasList;
  for (TControlCanvas* c : list) c->FreeHandle();
}

// ---- Constraints and margins -------------------------------------------------------------------------
LUMIVO_PUBLISHED(TSizeConstraints) {
  p.Int(u"MaxHeight", &TSizeConstraints::MaxHeight, &TSizeConstraints::SetMaxHeight).Default(0)
   .Int(u"MaxWidth", &TSizeConstraints::MaxWidth, &TSizeConstraints::SetMaxWidth).Default(0)
   .Int(u"MinHeight", &TSizeConstraints::MinHeight, &TSizeConstraints::SetMinHeight).Default(0)
   .Int(u"MinWidth", &TSizeConstraints::MinWidth, &TSizeConstraints::SetMinWidth).Default(0);
}

void TSizeConstraints::SetMaxHeight(Integer value) {
  if (value < 0) value = 0;
  if (value == maxHeight_) return;
  maxHeight_ = value;
  if (value > 0 && value < minHeight_) minHeight_ = value;
  Change();
}
void TSizeConstraints::SetMaxWidth(Integer value) {
  if (value < 0) value = 0;
  if (value == maxWidth_) return;
  maxWidth_ = value;
  if (value > 0 && value < minWidth_) minWidth_ = value;
  Change();
}
void TSizeConstraints::SetMinHeight(Integer value) {
  if (value < 0) value = 0;
  if (value == minHeight_) return;
  minHeight_ = value;
  if (maxHeight_ > 0 && value > maxHeight_) maxHeight_ = value;
  Change();
}
void TSizeConstraints::SetMinWidth(Integer value) {
  if (value < 0) value = 0;
  if (value == minWidth_) return;
  minWidth_ = value;
  if (maxWidth_ > 0 && value > maxWidth_) maxWidth_ = value;
  Change();
}
void TSizeConstraints::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TSizeConstraints*>(source);
  if (!other) {
    TPersistent::Assign(source);
    return;
  }
  maxHeight_ = other->maxHeight_;
  maxWidth_ = other->maxWidth_;
  minHeight_ = other->minHeight_;
  minWidth_ = other->minWidth_;
  Change();
}
void TSizeConstraints::Change() {
  if (control_) control_->ConstraintsChanged(this);
  if (OnChange) OnChange(this);
}

LUMIVO_PUBLISHED(TMargins) {
  p.Int(u"Left", &TMargins::Left, &TMargins::SetLeft)
   .Int(u"Top", &TMargins::Top, &TMargins::SetTop)
   .Int(u"Right", &TMargins::Right, &TMargins::SetRight)
   .Int(u"Bottom", &TMargins::Bottom, &TMargins::SetBottom);
}
LUMIVO_IMPLEMENT_CLASS(TPadding)

TMargins::TMargins(TControl* control, int defaultValue)
    : control_(control), left_(defaultValue), top_(defaultValue), right_(defaultValue), bottom_(defaultValue) {}

void TMargins::SetMargins(Integer left, Integer top, Integer right, Integer bottom) {
  if (left == left_ && top == top_ && right == right_ && bottom == bottom_) return;
  left_ = left;
  top_ = top;
  right_ = right;
  bottom_ = bottom;
  if (control_) control_->MarginsChanged(this);
  if (OnChange) OnChange(this);
}

void TMargins::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TMargins*>(source);
  if (!other) {
    TPersistent::Assign(source);
    return;
  }
  SetMargins(other->left_, other->top_, other->right_, other->bottom_);
}

// ---- TControl -------------------------------------------------------------------------------------------
LUMIVO_PUBLISHED(TControl) {
  p.Int(u"Left", &TControl::Left, &TControl::SetLeft)
   .Int(u"Top", &TControl::Top, &TControl::SetTop)
   .Int(u"Width", &TControl::Width, &TControl::SetWidth)
   .Int(u"Height", &TControl::Height, &TControl::SetHeight)
   .Enum(u"Align", AlignTypeInfo, &TControl::Align, &TControl::SetAlign).Default(alNone)
   .Set(u"Anchors", AnchorsTypeInfo, &TControl::Anchors, &TControl::SetAnchors)
       .Default(TAnchors{akLeft, akTop}.ToInt())
   .Bool(u"AlignWithMargins", &TControl::AlignWithMargins, &TControl::SetAlignWithMargins).Default(false)
   .Object(u"Margins", &TControl::Margins, &TControl::SetMargins)
   .Object(u"Constraints", &TControl::Constraints, &TControl::SetConstraints)
   .Bool(u"AutoSize", &TControl::AutoSize, &TControl::SetAutoSize).Default(false)
   .Str(u"Caption", &TControl::Caption, &TControl::SetCaption)
   .Int(u"Color", &TControl::Color, &TControl::SetColor).Type(ColorTypeInfo)
       .Stored([](TControl* c) { return !c->ParentColor(); })
   .Bool(u"ParentColor", &TControl::ParentColor, &TControl::SetParentColor)
   .Object(u"Font", &TControl::Font, &TControl::SetFont)
   .Bool(u"ParentFont", &TControl::ParentFont, &TControl::SetParentFont).Default(true)
   .Str(u"Hint", &TControl::Hint, &TControl::SetHint)
   .Bool(u"ShowHint", &TControl::ShowHint, &TControl::SetShowHint)
       .Stored([](TControl* c) { return !c->ParentShowHint(); })
   .Bool(u"ParentShowHint", &TControl::ParentShowHint, &TControl::SetParentShowHint).Default(true)
   .Int(u"Cursor", &TControl::Cursor, &TControl::SetCursor).Type(CursorTypeInfo).Default(crDefault)
   .Enum(u"BiDiMode", BiDiModeTypeInfo, &TControl::BiDiMode, &TControl::SetBiDiMode).Default(bdLeftToRight)
   .Bool(u"ParentBiDiMode", &TControl::ParentBiDiMode, &TControl::SetParentBiDiMode).Default(true)
   .Bool(u"Visible", &TControl::Visible, &TControl::SetVisible).Default(true)
   .Bool(u"Enabled", &TControl::Enabled, &TControl::SetEnabled).Default(true)
   .Object(u"PopupMenu", &TControl::PopupMenu, &TControl::SetPopupMenu)
   .Object(u"Action", &TControl::Action, &TControl::SetAction)
   .Int(u"HelpContext", &TControl::HelpContext, &TControl::SetHelpContext).Default(0)
   .Event(u"OnClick", &TControl::OnClick)
   .Event(u"OnDblClick", &TControl::OnDblClick)
   .Event(u"OnResize", &TControl::OnResize)
   .Event(u"OnMouseEnter", &TControl::OnMouseEnter)
   .Event(u"OnMouseLeave", &TControl::OnMouseLeave)
   .Event(u"OnMouseDown", &TControl::OnMouseDown)
   .Event(u"OnMouseUp", &TControl::OnMouseUp)
   .Event(u"OnMouseMove", &TControl::OnMouseMove)
   .Event(u"OnMouseWheel", &TControl::OnMouseWheel)
   .Event(u"OnMouseWheelUp", &TControl::OnMouseWheelUp)
   .Event(u"OnMouseWheelDown", &TControl::OnMouseWheelDown)
   .Event(u"OnContextPopup", &TControl::OnContextPopup)
   .Event(u"OnCanResize", &TControl::OnCanResize);
}

const TMessageMap& TControl::StaticMessageMap() {
  static const TMessageMap map(nullptr, [](TMessageMap& mm) {
    TMessageMapBuilder<TControl> m(mm);
    m.On(WM_LBUTTONDOWN, &TControl::WMLButtonDown)
     .On(WM_LBUTTONDBLCLK, &TControl::WMLButtonDblClk)
     .On(WM_LBUTTONUP, &TControl::WMLButtonUp)
     .On(WM_RBUTTONDOWN, &TControl::WMRButtonDown)
     .On(WM_RBUTTONDBLCLK, &TControl::WMRButtonDblClk)
     .On(WM_RBUTTONUP, &TControl::WMRButtonUp)
     .On(WM_MBUTTONDOWN, &TControl::WMMButtonDown)
     .On(WM_MBUTTONDBLCLK, &TControl::WMMButtonDblClk)
     .On(WM_MBUTTONUP, &TControl::WMMButtonUp)
     .On(WM_MOUSEMOVE, &TControl::WMMouseMove)
     .On(WM_MOUSEWHEEL, &TControl::WMMouseWheel)
     .On(WM_CANCELMODE, &TControl::WMCancelMode)
     .On(WM_CONTEXTMENU, &TControl::WMContextMenu)
     .On(WM_SETTEXT, &TControl::WMSetText)
     .On(CM_ENABLEDCHANGED, &TControl::CMEnabledChanged)
     .On(CM_VISIBLECHANGED, &TControl::CMVisibleChanged)
     .On(CM_TEXTCHANGED, &TControl::CMTextChanged)
     .On(CM_FONTCHANGED, &TControl::CMFontChanged)
     .On(CM_COLORCHANGED, &TControl::CMColorChanged)
     .On(CM_PARENTFONTCHANGED, &TControl::CMParentFontChanged)
     .On(CM_PARENTCOLORCHANGED, &TControl::CMParentColorChanged)
     .On(CM_PARENTSHOWHINTCHANGED, &TControl::CMParentShowHintChanged)
     .On(CM_PARENTBIDIMODECHANGED, &TControl::CMParentBiDiModeChanged)
     .On(CM_HITTEST, &TControl::CMHitTest)
     .On(CM_MOUSEENTER, &TControl::CMMouseEnter)
     .On(CM_MOUSELEAVE, &TControl::CMMouseLeave)
     .On(CM_MOUSEWHEEL, &TControl::CMMouseWheel)
     .On(CM_HINTSHOW, &TControl::CMHintShow)
     .On(CM_ACTIONEXECUTE, &TControl::CMActionExecute)
     .On(CM_ACTIONUPDATE, &TControl::CMActionUpdate);
  });
  return map;
}

TControl::TControl(TComponent* owner) : TComponent(owner) {
  WindowProc = [this](TMessage& m) { WndProc(m); };
  font_ = std::make_unique<TFont>();
  font_->OnChange = [this](TObject* s) { FontChanged(s); };
  margins_ = std::make_unique<TMargins>(this);
  constraints_ = std::make_unique<TSizeConstraints>(this);
  controlStyle_ = {csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
}

TControl::~TControl() {
  if (gMouseControl == this) gMouseControl = nullptr;
  if (gCaptureControl == this) {
    gCaptureControl = nullptr;
    ReleaseCapture();
  }
  if (Application) Application->ControlDestroyed(this);
  if (parent_) parent_->RemoveControl(this);
  actionLink_.reset();
}

LRESULT TControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam) {
  TMessage m{msg, wParam, lParam, 0};
  if (WindowProc)
    WindowProc(m);
  else
    WndProc(m);
  return m.Result;
}

void TControl::DispatchWith(const TMessageMap& map, TMessage& message) {
  if (const auto* handler = map.Find(message.Msg))
    (*handler)(this, message);
  else
    DefaultHandler(message);
}

void TControl::WndProc(TMessage& message) {
  if (IsMouseMessage(message.Msg)) {
    if (Application) Application->HintMouseMessage(this, message);
  }
  Dispatch(message);
}

void TControl::DefaultHandler(TMessage& message) {
  switch (message.Msg) {
    case WM_GETTEXTLENGTH:
      message.Result = static_cast<LRESULT>(text_.size());
      break;
    case WM_GETTEXT: {
      auto* buffer = reinterpret_cast<char16_t*>(message.LParam);
      size_t n = std::min<size_t>(text_.size(), message.WParam ? message.WParam - 1 : 0);
      if (buffer && message.WParam) {
        std::copy_n(text_.data(), n, buffer);
        buffer[n] = 0;
      }
      message.Result = static_cast<LRESULT>(n);
      break;
    }
    default:
      break;
  }
}

void TControl::SetParent(TWinControl* parent) {
  if (parent_ == parent) return;
  if (parent == this) throw EInvalidOperation(u"A control cannot have itself as its parent");
  if (parent_) parent_->RemoveControl(this);
  if (parent) {
    parent->InsertControl(this);
    UpdateAnchorRules();
  }
}

void TControl::SetBounds(int left, int top, int width, int height) {
  if (CheckNewSize(width, height) &&
      (left != left_ || top != top_ || width != width_ || height != height_)) {
    bool sized = width != width_ || height != height_;
    InvalidateControl(visible_, false);
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    UpdateAnchorRules();
    Invalidate();
    RequestAlign();
    if (sized) Resize();
  }
}

TRect TControl::ClientRect() { return TRect(0, 0, width_, height_); }

void TControl::SetClientWidth(Integer value) { SetClientSize(value, ClientHeight()); }
void TControl::SetClientHeight(Integer value) { SetClientSize(ClientWidth(), value); }
void TControl::SetClientSize(int width, int height) {
  TRect c = ClientRect();
  SetBounds(left_, top_, width_ + (width - c.Width()), height_ + (height - c.Height()));
}

TPoint TControl::ClientOrigin() {
  if (!parent_) return TPoint(left_, top_);
  TPoint p = parent_->ClientOrigin();
  return TPoint(p.X + left_, p.Y + top_);
}

TPoint TControl::ClientToScreen(const TPoint& p) { return p + ClientOrigin(); }
TPoint TControl::ScreenToClient(const TPoint& p) { return p - ClientOrigin(); }
TRect TControl::ClientToScreen(const TRect& r) { return TRect(ClientToScreen(r.TopLeft()), ClientToScreen(r.BottomRight())); }
TRect TControl::ScreenToClient(const TRect& r) { return TRect(ScreenToClient(r.TopLeft()), ScreenToClient(r.BottomRight())); }

TPoint TControl::ClientToParent(const TPoint& p, TWinControl* parent) {
  if (!parent) parent = parent_;
  TPoint result = p;
  for (TControl* c = this; c; c = c->parent_) {
    if (c == parent) return result;
    result = result + TPoint(c->left_, c->top_);
    if (c->parent_ == parent) return result;
  }
  throw EInvalidOperation(Format(u"Control '%s' has no parent window", {Name()}));
}

TPoint TControl::ParentToClient(const TPoint& p, TWinControl* parent) {
  TPoint offset = ClientToParent(TPoint(0, 0), parent);
  return p - offset;
}

void TControl::SetAlign(TAlign value) {
  if (align_ == value) return;
  TAlign old = align_;
  align_ = value;
  anchors_ = TAnchors{akLeft, akTop};
  if (value == alNone && old != alNone) UpdateAnchorRules();
  RequestAlign();
}

void TControl::SetAnchors(TAnchors value) {
  if (anchors_ == value) return;
  anchors_ = value;
  UpdateAnchorRules();
}

void TControl::SetAlignWithMargins(bool value) {
  if (AlignWithMargins() == value) return;
  if (value) controlStyle_.Include(csAlignWithMargins);
  else controlStyle_.Exclude(csAlignWithMargins);
  RequestAlign();
}

void TControl::SetAutoSize(bool value) {
  if (autoSize_ == value) return;
  autoSize_ = value;
  if (value) AdjustSize();
}

void TControl::UpdateAnchorRules() {
  if (anchorMove_ || !parent_ || ComponentState().Contains(csLoading)) return;
  TRect pc = parent_->ClientRect();
  originalParentSize_ = TPoint(pc.Width(), pc.Height());
  anchorOrigin_ = BoundsRect();
}

void TControl::SetZOrder(bool topMost) {
  if (!parent_) return;
  auto& list = parent_->controls_;
  auto it = std::find(list.begin(), list.end(), this);
  if (it == list.end()) return;
  list.erase(it);
  if (topMost) list.push_back(this);
  else list.insert(list.begin(), this);
  Invalidate();
}

void TControl::SetText(const UnicodeString& value) {
  if (GetText() == value) return;
  Perform(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(value.c_str()));
}

void TControl::WMSetText(TMessage& m) {
  const auto* text = reinterpret_cast<const char16_t*>(m.LParam);
  text_ = text ? UnicodeString(text) : UnicodeString();
  DefaultHandler(m);
  m.Result = 1;
  Perform(CM_TEXTCHANGED);
}

void TControl::SetColor(TColor value) {
  if (color_ == value && !parentColor_) return;
  color_ = value;
  if (!settingParentValue_) parentColor_ = false;
  Perform(CM_COLORCHANGED);
}

void TControl::SetParentColor(bool value) {
  if (parentColor_ == value) return;
  parentColor_ = value;
  if (value && parent_) Perform(CM_PARENTCOLORCHANGED);
}

void TControl::SetParentFont(bool value) {
  if (parentFont_ == value) return;
  parentFont_ = value;
  if (value && parent_) Perform(CM_PARENTFONTCHANGED);
}

void TControl::SetShowHint(bool value) {
  parentShowHint_ = false;
  if (showHint_ == value) return;
  showHint_ = value;
  Perform(CM_SHOWHINTCHANGED);
}

void TControl::SetParentShowHint(bool value) {
  if (parentShowHint_ == value) return;
  parentShowHint_ = value;
  if (value && parent_) Perform(CM_PARENTSHOWHINTCHANGED);
}

void TControl::SetCursor(TCursor value) {
  if (cursor_ == value) return;
  cursor_ = value;
  Perform(CM_CURSORCHANGED);
}

void TControl::SetBiDiMode(TBiDiMode value) {
  parentBiDiMode_ = false;
  if (biDiMode_ == value) return;
  biDiMode_ = value;
  Perform(CM_BIDIMODECHANGED);
}

void TControl::SetParentBiDiMode(bool value) {
  if (parentBiDiMode_ == value) return;
  parentBiDiMode_ = value;
  if (value && parent_) Perform(CM_PARENTBIDIMODECHANGED);
}

void TControl::SetVisible(bool value) {
  if (visible_ == value) return;
  VisibleChanging();
  visible_ = value;
  Perform(CM_VISIBLECHANGED, value ? 1 : 0);
  RequestAlign();
}

void TControl::Show() {
  if (parent_) parent_->Show();
  SetVisible(true);
  BringToFront();
}

void TControl::SetEnabled(bool value) {
  if (enabled_ == value) return;
  enabled_ = value;
  Perform(CM_ENABLEDCHANGED);
}

void TControl::SetPopupMenu(TPopupMenu* value) {
  popupMenu_ = value;
  if (value) value->FreeNotification(this);
}

TBasicAction* TControl::Action() const { return actionLink_ ? actionLink_->Action() : nullptr; }

void TControl::SetAction(TBasicAction* value) {
  if (!value) {
    actionLink_.reset();
    return;
  }
  if (!actionLink_) actionLink_ = std::make_unique<TControlActionLink>(this);
  actionLink_->SetAction(value);
  actionLink_->OnChange = [this](TObject* sender) { ActionChange(sender, false); };
  ActionChange(value, ComponentState().Contains(csLoading));
  value->FreeNotification(this);
}

void TControl::ActionChange(TObject* sender, bool checkDefaults) {
  auto* action = dynamic_cast<TCustomAction*>(sender);
  if (!action) return;
  if (!checkDefaults || Caption().empty() || Caption() == Name()) SetCaption(action->Caption());
  if (!checkDefaults || enabled_) SetEnabled(action->Enabled());
  if (!checkDefaults || hint_.empty()) SetHint(action->Hint());
  if (!checkDefaults || visible_) SetVisible(action->Visible());
  if (!checkDefaults || helpContext_ == 0) SetHelpContext(action->HelpContext());
}

bool TControl::ExecuteAction(TBasicAction* action) {
  if (action && action->HandlesTarget(this)) {
    action->ExecuteTarget(this);
    return true;
  }
  return false;
}

bool TControl::UpdateAction(TBasicAction* action) {
  if (action && action->HandlesTarget(this)) {
    action->UpdateTarget(this);
    return true;
  }
  return false;
}

void TControl::InitiateAction() {
  if (actionLink_) actionLink_->Update();
}

void TControl::Click() {
  if (OnClick)
    OnClick(this);
  else if (actionLink_)
    actionLink_->Execute(this);
}

void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

void TControl::InvalidateControl(bool isVisible, bool isOpaque) {
  if (!isVisible || !parent_ || !parent_->HandleAllocated()) return;
  RECT r = BoundsRect();
  InvalidateRect(parent_->WindowHandle(), &r, !isOpaque);
}

void TControl::Invalidate() { InvalidateControl(visible_, controlStyle_.Contains(csOpaque)); }

void TControl::Update() {
  if (parent_) parent_->Update();
}

void TControl::Repaint() {
  Invalidate();
  Update();
}

bool TControl::MouseCapture() const { return GetCaptureControl() == this; }

void TControl::SetMouseCapture(bool value) {
  if (MouseCapture() == value) return;
  SetCaptureControl(value ? this : nullptr);
}

bool TControl::IsVisibleOnScreen() { return visible_ && parent_ && parent_->IsVisibleOnScreen(); }

void TControl::ChangeScale(int m, int d) {
  if (m == d || d == 0) return;
  ScaleConstraints(m, d);
  anchorMove_ = true;
  SetBounds(MulDiv(left_, m, d), MulDiv(top_, m, d), MulDiv(width_, m, d), MulDiv(height_, m, d));
  anchorMove_ = false;
  if (!parentFont_) font_->SetHeight(MulDiv(font_->Height(), m, d));
}

void TControl::ScaleConstraints(int m, int d) {
  auto* c = constraints_.get();
  c->maxHeight_ = MulDiv(c->maxHeight_, m, d);
  c->maxWidth_ = MulDiv(c->maxWidth_, m, d);
  c->minHeight_ = MulDiv(c->minHeight_, m, d);
  c->minWidth_ = MulDiv(c->minWidth_, m, d);
}

void TControl::SetName(const UnicodeString& newName) {
  bool follow = controlStyle_.Contains(csSetCaption) && !ComponentState().Contains(csLoading) &&
                Name() == GetText() && !(Owner() && Owner()->ComponentState().Contains(csLoading));
  TComponent::SetName(newName);
  if (follow) SetText(newName);
}

TComponent* TControl::GetParentComponent() const { return parent_; }

void TControl::SetParentComponent(TComponent* value) {
  if (auto* p = dynamic_cast<TWinControl*>(value)) SetParent(p);
}

void TControl::Loaded() {
  TComponent::Loaded();
  if (parent_) {
    if (parentColor_) Perform(CM_PARENTCOLORCHANGED);
    if (parentFont_) Perform(CM_PARENTFONTCHANGED);
  }
  UpdateAnchorRules();
  RequestAlign();
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}
void TControl::MouseMove(TShiftState shift, int x, int y) {
  if (OnMouseMove) OnMouseMove(this, shift, x, y);
}
void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

bool TControl::DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) {
  bool handled = false;
  if (OnMouseWheel) OnMouseWheel(this, shift, wheelDelta, mousePos, handled);
  if (!handled) handled = wheelDelta < 0 ? DoMouseWheelDown(shift, mousePos) : DoMouseWheelUp(shift, mousePos);
  return handled;
}
bool TControl::DoMouseWheelDown(TShiftState shift, TPoint mousePos) {
  bool handled = false;
  if (OnMouseWheelDown) OnMouseWheelDown(this, shift, mousePos, handled);
  return handled;
}
bool TControl::DoMouseWheelUp(TShiftState shift, TPoint mousePos) {
  bool handled = false;
  if (OnMouseWheelUp) OnMouseWheelUp(this, shift, mousePos, handled);
  return handled;
}

void TControl::DoContextPopup(TPoint mousePos, bool& handled) {
  if (OnContextPopup) OnContextPopup(this, mousePos, handled);
}

void TControl::Resize() {
  if (OnResize) OnResize(this);
}

bool TControl::CanResize(int& newWidth, int& newHeight) {
  bool resize = true;
  if (OnCanResize) OnCanResize(this, newWidth, newHeight, resize);
  return resize;
}

void TControl::DoConstrainedResize(int& newWidth, int& newHeight) {
  int minW = constraints_->MinWidth(), minH = constraints_->MinHeight();
  int maxW = constraints_->MaxWidth(), maxH = constraints_->MaxHeight();
  ConstrainedResize(minW, minH, maxW, maxH);
  if (maxW > 0 && newWidth > maxW) newWidth = maxW;
  if (minW > 0 && newWidth < minW) newWidth = minW;
  if (maxH > 0 && newHeight > maxH) newHeight = maxH;
  if (minH > 0 && newHeight < minH) newHeight = minH;
}

bool TControl::CheckNewSize(int& newWidth, int& newHeight) {
  int w = newWidth, h = newHeight;
  if (!CanResize(w, h)) return false;
  DoConstrainedResize(w, h);
  newWidth = w;
  newHeight = h;
  return true;
}

void TControl::AdjustSize() {
  if (!autoSize_) return;
  int w = width_, h = height_;
  if (CanAutoSize(w, h)) SetBounds(left_, top_, w, h);
}

void TControl::RequestAlign() {
  if (parent_ && !parent_->ControlState().Contains(csAligning)) parent_->Realign();
}

void TControl::FontChanged(TObject* sender) {
  if (!settingParentValue_) parentFont_ = false;
  Perform(CM_FONTCHANGED);
}

void TControl::ConstraintsChanged(TObject* sender) {
  int w = width_, h = height_;
  DoConstrainedResize(w, h);
  if (w != width_ || h != height_) SetBounds(left_, top_, w, h);
}

void TControl::MarginsChanged(TObject* sender) {
  if (AlignWithMargins()) RequestAlign();
}

void TControl::UpdateBoundsRect(const TRect& r) {
  left_ = r.Left;
  top_ = r.Top;
  width_ = r.Width();
  height_ = r.Height();
}

HDC TControl::GetDeviceContext(HWND& wnd) {
  if (!parent_) throw EInvalidOperation(Format(u"Control '%s' has no parent window", {Name()}));
  HDC dc = parent_->GetDeviceContext(wnd);
  OffsetViewportOrgEx(dc, left_, top_, nullptr);
  IntersectClipRect(dc, 0, 0, width_, height_);
  return dc;
}

void TControl::SendCancelMode(TControl* sender) {
  if (TCustomForm* form = GetParentForm(this)) form->SendCancelMode(sender);
}

void TControl::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == popupMenu_) popupMenu_ = nullptr;
  if (actionLink_ && component == actionLink_->Action()) actionLink_.reset();
}

// ---- Mouse messages of TControl
void TControl::DoMouseDown(TMessage& m, TMouseButton button, TShiftState shift) {
  MouseDown(button, KeysToShiftState(m.WParam) + shift, GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam));
}

void TControl::DoMouseUp(TMessage& m, TMouseButton button) {
  MouseUp(button, KeysToShiftState(m.WParam), GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam));
}

void TControl::WMLButtonDown(TMessage& m) {
  SendCancelMode(this);
  if (controlStyle_.Contains(csCaptureMouse)) SetMouseCapture(true);
  if (controlStyle_.Contains(csClickEvents)) controlState_.Include(csClicked);
  DoMouseDown(m, mbLeft, TShiftState());
}

void TControl::WMLButtonDblClk(TMessage& m) {
  SendCancelMode(this);
  if (controlStyle_.Contains(csCaptureMouse)) SetMouseCapture(true);
  if (controlStyle_.Contains(csClickEvents)) DblClick();
  DoMouseDown(m, mbLeft, TShiftState{ssDouble});
}

void TControl::WMLButtonUp(TMessage& m) {
  if (controlStyle_.Contains(csCaptureMouse)) SetMouseCapture(false);
  if (controlState_.Contains(csClicked)) {
    controlState_.Exclude(csClicked);
    if (ClientRect().Contains(TPoint(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)))) Click();
  }
  DoMouseUp(m, mbLeft);
}

void TControl::WMRButtonDown(TMessage& m) { DoMouseDown(m, mbRight, TShiftState()); }
void TControl::WMRButtonDblClk(TMessage& m) { DoMouseDown(m, mbRight, TShiftState{ssDouble}); }
void TControl::WMRButtonUp(TMessage& m) {
  DoMouseUp(m, mbRight);
  if (!dynamic_cast<TWinControl*>(this)) {
    // A graphic control has no window to produce the context menu message.
    TPoint screen = ClientToScreen(TPoint(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)));
    TMessage cm{WM_CONTEXTMENU, 0, PointToLParam(screen), 0};
    WMContextMenu(cm);
  } else {
    DefaultHandler(m);
  }
}
void TControl::WMMButtonDown(TMessage& m) { DoMouseDown(m, mbMiddle, TShiftState()); }
void TControl::WMMButtonDblClk(TMessage& m) { DoMouseDown(m, mbMiddle, TShiftState{ssDouble}); }
void TControl::WMMButtonUp(TMessage& m) { DoMouseUp(m, mbMiddle); }

void TControl::WMMouseMove(TMessage& m) {
  MouseMove(KeysToShiftState(m.WParam), GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam));
}

void TControl::WMMouseWheel(TMessage& m) {
  TPoint pos(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam));
  if (DoMouseWheel(KeysToShiftState(GET_KEYSTATE_WPARAM(m.WParam)), GET_WHEEL_DELTA_WPARAM(m.WParam), pos)) {
    m.Result = 1;
    return;
  }
  if (parent_) m.Result = parent_->Perform(CM_MOUSEWHEEL, m.WParam, m.LParam);
}

void TControl::CMMouseWheel(TMessage& m) {
  TPoint pos(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam));
  if (DoMouseWheel(KeysToShiftState(GET_KEYSTATE_WPARAM(m.WParam)), GET_WHEEL_DELTA_WPARAM(m.WParam), pos))
    m.Result = 1;
  else if (parent_)
    m.Result = parent_->Perform(CM_MOUSEWHEEL, m.WParam, m.LParam);
}

void TControl::WMCancelMode(TMessage& m) {
  SetMouseCapture(false);
  controlState_.Exclude(csClicked);
}

void TControl::WMContextMenu(TMessage& m) {
  if (m.Result) return;
  TPoint screen(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam));
  TPoint pos = (screen.X == -1 && screen.Y == -1) ? TPoint(-1, -1) : ScreenToClient(screen);
  bool handled = false;
  DoContextPopup(pos, handled);
  m.Result = handled ? 1 : 0;
  if (handled) return;
  if (TPopupMenu* menu = GetPopupMenu(); menu && menu->AutoPopup()) {
    if (screen.X == -1 && screen.Y == -1) screen = ClientToScreen(TPoint(0, 0));
    menu->SetPopupComponent(this);
    menu->Popup(screen.X, screen.Y);
    m.Result = 1;
  }
}

void TControl::CMEnabledChanged(TMessage& m) { Invalidate(); }
void TControl::CMVisibleChanged(TMessage& m) { InvalidateControl(true, controlStyle_.Contains(csOpaque)); }
void TControl::CMFontChanged(TMessage& m) { Invalidate(); }
void TControl::CMColorChanged(TMessage& m) { Invalidate(); }

void TControl::CMParentFontChanged(TMessage& m) {
  if (!parentFont_ || !parent_) return;
  settingParentValue_ = true;
  try {
    font_->Assign(parent_->Font());
  } catch (...) {
    settingParentValue_ = false;
    throw;
  }
  settingParentValue_ = false;
}

void TControl::CMParentColorChanged(TMessage& m) {
  if (!parentColor_ || !parent_) return;
  settingParentValue_ = true;
  color_ = parent_->Color();
  settingParentValue_ = false;
  Perform(CM_COLORCHANGED);
}

void TControl::CMParentShowHintChanged(TMessage& m) {
  if (parentShowHint_ && parent_) {
    showHint_ = parent_->ShowHint();
    Perform(CM_SHOWHINTCHANGED);
  }
}

void TControl::CMParentBiDiModeChanged(TMessage& m) {
  if (parentBiDiMode_ && parent_) {
    biDiMode_ = parent_->BiDiMode();
    Perform(CM_BIDIMODECHANGED);
  }
}

void TControl::CMMouseEnter(TMessage& m) {
  if (m.LParam == 0) {
    mouseInClient_ = true;
    if (OnMouseEnter) OnMouseEnter(this);
  }
  if (parent_) parent_->Perform(CM_MOUSEENTER, 0, m.LParam ? m.LParam : reinterpret_cast<LPARAM>(this));
}

void TControl::CMMouseLeave(TMessage& m) {
  if (m.LParam == 0) {
    mouseInClient_ = false;
    if (OnMouseLeave) OnMouseLeave(this);
  }
  if (parent_) parent_->Perform(CM_MOUSELEAVE, 0, m.LParam ? m.LParam : reinterpret_cast<LPARAM>(this));
}

void TControl::CMActionExecute(TMessage& m) {
  m.Result = ExecuteAction(reinterpret_cast<TBasicAction*>(m.LParam)) ? 1 : 0;
}
void TControl::CMActionUpdate(TMessage& m) {
  m.Result = UpdateAction(reinterpret_cast<TBasicAction*>(m.LParam)) ? 1 : 0;
}

// ---- TWinControl ------------------------------------------------------------------------------------------
LUMIVO_PUBLISHED(TWinControl) {
  p.Int(u"TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder).Default(-1)
   .Bool(u"TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop).Default(false)
   .Bool(u"DoubleBuffered", &TWinControl::DoubleBuffered, &TWinControl::SetDoubleBuffered)
       .Stored([](TWinControl* c) { return !c->ParentDoubleBuffered(); })
   .Bool(u"ParentDoubleBuffered", &TWinControl::ParentDoubleBuffered, &TWinControl::SetParentDoubleBuffered)
       .Default(true)
   .Bool(u"ParentBackground", &TWinControl::ParentBackground, &TWinControl::SetParentBackground)
   .Bool(u"Ctl3D", &TWinControl::Ctl3D, &TWinControl::SetCtl3D).Default(true)
   .Bool(u"ParentCtl3D", &TWinControl::ParentCtl3D, &TWinControl::SetParentCtl3D).Default(true)
   .Object(u"Padding", &TWinControl::Padding, &TWinControl::SetPadding)
   .Int(u"BorderWidth", &TWinControl::BorderWidth, &TWinControl::SetBorderWidth).Default(0)
   .Event(u"OnEnter", &TWinControl::OnEnter)
   .Event(u"OnExit", &TWinControl::OnExit)
   .Event(u"OnKeyDown", &TWinControl::OnKeyDown)
   .Event(u"OnKeyPress", &TWinControl::OnKeyPress)
   .Event(u"OnKeyUp", &TWinControl::OnKeyUp);
}

LUMIVO_MESSAGE_MAP(TWinControl) {
  m.On(WM_PAINT, &TWinControl::WMPaint)
   .On(WM_ERASEBKGND, &TWinControl::WMEraseBkgnd)
   .On(WM_PRINTCLIENT, &TWinControl::WMPrintClient)
   .On(WM_SIZE, &TWinControl::WMSize)
   .On(WM_MOVE, &TWinControl::WMMove)
   .On(WM_WINDOWPOSCHANGED, &TWinControl::WMWindowPosChanged)
   .On(WM_NCDESTROY, &TWinControl::WMNCDestroy)
   .On(WM_NCCALCSIZE, &TWinControl::WMNCCalcSize)
   .On(WM_NCHITTEST, &TWinControl::WMNCHitTest)
   .On(WM_SETFOCUS, &TWinControl::WMSetFocus)
   .On(WM_KILLFOCUS, &TWinControl::WMKillFocus)
   .On(WM_KEYDOWN, &TWinControl::WMKeyDown)
   .On(WM_KEYUP, &TWinControl::WMKeyUp)
   .On(WM_CHAR, &TWinControl::WMChar)
   .On(WM_SYSKEYDOWN, &TWinControl::WMSysKeyDown)
   .On(WM_SYSKEYUP, &TWinControl::WMSysKeyUp)
   .On(WM_SYSCHAR, &TWinControl::WMSysChar)
   .On(WM_SETCURSOR, &TWinControl::WMSetCursor)
   .On(WM_MOUSELEAVE, &TWinControl::WMMouseLeave)
   .On(WM_COMMAND, &TWinControl::WMCommand)
   .On(WM_NOTIFY, &TWinControl::WMNotify)
   .On(WM_HSCROLL, &TWinControl::WMHScroll)
   .On(WM_VSCROLL, &TWinControl::WMVScroll)
   .On(WM_CONTEXTMENU, &TWinControl::WMContextMenu)
   .On(CN_KEYDOWN, &TWinControl::CNKeyDown)
   .On(CN_KEYUP, &TWinControl::CNKeyUp)
   .On(CN_CHAR, &TWinControl::CNChar)
   .On(CN_SYSKEYDOWN, &TWinControl::CNSysKeyDown)
   .On(CN_SYSCHAR, &TWinControl::CNSysChar)
   .On(CM_ENTER, &TWinControl::CMEnter)
   .On(CM_EXIT, &TWinControl::CMExit)
   .On(CM_DIALOGKEY, &TWinControl::CMDialogKey)
   .On(CM_DIALOGCHAR, &TWinControl::CMDialogChar)
   .On(CM_FOCUSCHANGED, &TWinControl::CMFocusChanged)
   .On(CM_ENABLEDCHANGED, &TWinControl::CMEnabledChanged)
   .On(CM_VISIBLECHANGED, &TWinControl::CMVisibleChanged)
   .On(CM_SHOWINGCHANGED, &TWinControl::CMShowingChanged)
   .On(CM_COLORCHANGED, &TWinControl::CMColorChanged)
   .On(CM_FONTCHANGED, &TWinControl::CMFontChanged)
   .On(CM_SHOWHINTCHANGED, &TWinControl::CMShowHintChanged)
   .On(CM_BIDIMODECHANGED, &TWinControl::CMBiDiModeChanged)
   .On(CM_CTL3DCHANGED, &TWinControl::CMCtl3DChanged)
   .On(CM_PARENTCTL3DCHANGED, &TWinControl::CMParentCtl3DChanged)
   .On(CM_PARENTDOUBLEBUFFEREDCHANGED, &TWinControl::CMParentDoubleBufferedChanged)
   .On(CM_DOUBLEBUFFEREDCHANGED, &TWinControl::CMDoubleBufferedChanged)
   .On(CM_RECREATEWND, &TWinControl::CMRecreateWnd)
   .On(CM_INVALIDATE, &TWinControl::CMInvalidate)
   .On(CM_CHILDKEY, &TWinControl::CMChildKey)
   .On(CM_CURSORCHANGED, &TWinControl::CMCursorChanged);
}

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {
  brush_ = std::make_unique<TBrush>();
  brush_->SetColor(color_);
  padding_ = std::make_unique<TPadding>(this);
  padding_->OnChange = [this](TObject*) { Realign(); };
}

TWinControl* TWinControl::CreateParented(TClass cls, HWND parentWindow) {
  auto* control = dynamic_cast<TWinControl*>(CreateComponent(cls, nullptr));
  if (!control) throw EInvalidOperation(u"Invalid class typecast");
  control->SetParentWindow(parentWindow);
  return control;
}

TWinControl::~TWinControl() {
  // Owned components (usually the children) go first, while this control is whole.
  Destroying();
  DestroyComponents();
  if (parent_) RemoveFocus(true);
  if (handle_) DestroyHandle();
  while (!controls_.empty()) RemoveControl(controls_.back());
  while (!winControls_.empty()) RemoveControl(winControls_.back());
  // Leave the parent while still whole (its lists tell windowed from graphic).
  if (parent_) parent_->RemoveControl(this);
}

HWND TWinControl::Handle() {
  HandleNeeded();
  return handle_;
}

void TWinControl::HandleNeeded() {
  if (handle_) return;
  if (parent_) parent_->HandleNeeded();
  if (!handle_) CreateHandle();
}

void TWinControl::SetParentWindow(HWND value) {
  if (parentWindow_ == value) return;
  parentWindow_ = value;
  if (!parent_ && handle_) {
    DestroyHandle();
    UpdateControlState();
  }
}

void TWinControl::RecreateWnd() {
  if (!handle_) return;
  controlState_.Include(csRecreating);
  try {
    DestroyHandle();
    UpdateControlState();
    HandleNeeded();
  } catch (...) {
    controlState_.Exclude(csRecreating);
    throw;
  }
  controlState_.Exclude(csRecreating);
}

void TWinControl::DestroyHandle() {
  if (!handle_) return;
  for (TWinControl* child : winControls_) child->DestroyHandle();
  DestroyWnd();
}

void TWinControl::CreateParams(TCreateParams& params) {
  params = TCreateParams();
  params.Caption = text_;
  params.X = left_;
  params.Y = top_;
  params.Width = width_;
  params.Height = height_;
  if (parent_) {
    params.Style = WS_CHILD | WS_CLIPSIBLINGS;
    params.WndParent = parent_->Handle();
  } else if (parentWindow_) {
    params.Style = WS_CHILD | WS_CLIPSIBLINGS;
    params.WndParent = parentWindow_;
  } else {
    params.Style = WS_POPUP | WS_CLIPSIBLINGS;
  }
  if (controlStyle_.Contains(csAcceptsControls)) params.Style |= WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  if (tabStop_) params.Style |= WS_TABSTOP;
  if (!enabled_) params.Style |= WS_DISABLED;
  params.ExStyle = WS_EX_CONTROLPARENT;
  params.WindowClass.style = CS_DBLCLKS;
  params.WindowClass.lpfnWndProc = ControlWindowProc;
  params.WinClassName = ClassName();
}

void TWinControl::CreateWnd() {
  TCreateParams params;
  CreateParams(params);
  WNDCLASSEX existing;
  if (!GetClassInfoEx(nullptr, params.WinClassName.c_str(), &existing)) {
    WNDCLASSEX wc = params.WindowClass;
    wc.lpfnWndProc = ControlWindowProc;
    wc.lpszClassName = params.WinClassName.c_str();
    RegisterClassEx(&wc);
  }
  CreateWindowHandle(params);
  if (!handle_) throw EOutOfResources(u"Error creating window");
  if (!text_.empty()) DefWindowProc(handle_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text_.c_str()));
}

void TWinControl::CreateWindowHandle(const TCreateParams& params) {
  gCreatingControl = this;
  HWND made = CreateWindowEx(params.ExStyle, params.WinClassName.c_str(), params.Caption.c_str(), params.Style,
                             params.X, params.Y, params.Width, params.Height, params.WndParent, nullptr, nullptr,
                             params.Param);
  gCreatingControl = nullptr;
  if (made && !handle_) {
    handle_ = made;
    SetProp(made, kControlProp, this);
  }
  if (!made) handle_ = nullptr;
}

void TWinControl::DestroyWnd() { DestroyWindowHandle(); }

void TWinControl::DestroyWindowHandle() {
  controlState_.Include(csDestroyingHandle);
  HWND h = handle_;
  if (h && IsWindow(h)) DestroyWindow(h);
  handle_ = nullptr;
  showing_ = false;
  controlState_.Exclude(csDestroyingHandle);
}

void TWinControl::CreateHandle() {
  if (handle_) return;
  CreateWnd();
  for (TWinControl* child : winControls_)
    if (!child->handle_) child->CreateHandle();
}

void TWinControl::UpdateControlState() {
  if (parent_ && !parent_->showing_) {
    // Nothing shows while the parent does not; the window follows later.
    if (showing_) UpdateShowing();
    return;
  }
  if (!parent_ && !parentWindow_ && !visible_ && !handle_) return;
  UpdateShowing();
}

void TWinControl::UpdateShowing() {
  bool show = visible_ && (parent_ ? parent_->showing_ : true);
  if (show) HandleNeeded();
  if (!handle_) return;
  if (show == showing_) return;
  showing_ = show;
  try {
    Perform(CM_SHOWINGCHANGED);
  } catch (...) {
    showing_ = !show;
    throw;
  }
  for (TWinControl* child : std::vector<TWinControl*>(winControls_)) child->UpdateShowing();
}

void TWinControl::UpdateBounds() {
  if (!handle_) return;
  RECT r;
  GetWindowRect(handle_, &r);
  HWND parentWnd = GetParent(handle_);
  if (parentWnd && (GetWindowLong(handle_, GWL_STYLE) & WS_CHILD)) MapWindowPoints(nullptr, parentWnd, &r);
  TRect nr(r);
  if (nr == BoundsRect()) return;
  bool sized = nr.Width() != width_ || nr.Height() != height_;
  left_ = nr.Left;
  top_ = nr.Top;
  width_ = nr.Width();
  height_ = nr.Height();
  UpdateAnchorRules();
  if (sized) {
    Realign();
    Resize();
  }
}

void TWinControl::InsertControl(TControl* control) {
  if (ContainsControl(control)) return;
  control->parent_ = this;
  InsertIntoLists(control);
  Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(control), 1);
  if (control->parentFont_) control->Perform(CM_PARENTFONTCHANGED);
  if (control->parentColor_) control->Perform(CM_PARENTCOLORCHANGED);
  if (control->parentShowHint_) control->Perform(CM_PARENTSHOWHINTCHANGED);
  if (control->parentBiDiMode_) control->Perform(CM_PARENTBIDIMODECHANGED);
  if (auto* win = dynamic_cast<TWinControl*>(control)) {
    if (win->parentDoubleBuffered_) win->Perform(CM_PARENTDOUBLEBUFFEREDCHANGED);
    if (win->handle_ && handle_) ::SetParent(win->handle_, handle_);
    else if (win->handle_) win->DestroyHandle();
    win->UpdateControlState();
  } else {
    control->Invalidate();
  }
  if (control->align_ != alNone) Realign();
}

void TWinControl::RemoveControl(TControl* control) {
  if (control->parent_ != this) return;
  Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(control), 0);
  if (auto* win = dynamic_cast<TWinControl*>(control)) {
    win->RemoveFocus(true);
    win->DestroyHandle();
    win->showing_ = false;
  } else {
    control->InvalidateControl(control->visible_, false);
  }
  if (gCaptureControl == control) gCaptureControl = nullptr;
  RemoveFromLists(control);
  control->parent_ = nullptr;
  if (control->align_ != alNone) Realign();
}

void TWinControl::InsertIntoLists(TControl* control) {
  if (auto* win = dynamic_cast<TWinControl*>(control)) {
    winControls_.push_back(win);
    tabList_.push_back(win);
    if (win->tabOrder_ >= 0) {
      int wanted = win->tabOrder_;
      win->tabOrder_ = -1;
      win->UpdateTabOrder(wanted);
    }
  } else {
    controls_.push_back(control);
  }
}

void TWinControl::RemoveFromLists(TControl* control) {
  controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
  winControls_.erase(std::remove(winControls_.begin(), winControls_.end(), control), winControls_.end());
  tabList_.erase(std::remove(tabList_.begin(), tabList_.end(), control), tabList_.end());
}

TControl* TWinControl::Controls(int index) const {
  if (index < 0 || index >= ControlCount()) throw EListError(Format(u"List index out of bounds (%d)", {index}));
  size_t i = static_cast<size_t>(index);
  if (i < controls_.size()) return controls_[i];
  return winControls_[i - controls_.size()];
}

bool TWinControl::ContainsControl(TControl* control) const {
  for (TControl* c = control; c; c = c->parent_)
    if (c->parent_ == this) return true;
  return false;
}

TControl* TWinControl::ControlAtPos(const TPoint& pos, bool allowDisabled, bool allowWinControls, bool allLevels) {
  auto hit = [&](TControl* c) -> bool {
    if (!c->visible_ || (!allowDisabled && !c->enabled_)) return false;
    if (!c->BoundsRect().Contains(pos)) return false;
    TPoint local = pos - TPoint(c->left_, c->top_);
    return c->Perform(CM_HITTEST, 0, PointToLParam(local)) != 0;
  };
  if (allowWinControls) {
    for (auto it = winControls_.rbegin(); it != winControls_.rend(); ++it) {
      if (!hit(*it)) continue;
      if (allLevels) {
        if (TControl* deeper = (*it)->ControlAtPos(pos - TPoint((*it)->left_, (*it)->top_), allowDisabled, true, true))
          return deeper;
      }
      return *it;
    }
  }
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it)
    if (hit(*it)) return *it;
  return nullptr;
}

TControl* TWinControl::FindChildControl(const UnicodeString& name) const {
  for (int i = 0; i < ControlCount(); ++i)
    if (SameText(Controls(i)->Name(), name)) return Controls(i);
  return nullptr;
}

void TWinControl::Broadcast(TMessage& message) {
  for (int i = 0; i < ControlCount(); ++i) {
    Controls(i)->WindowProc(message);
    if (message.Result != 0) return;
  }
}

void TWinControl::NotifyControls(UINT msg) {
  TMessage m{msg, 0, 0, 0};
  for (int i = 0; i < ControlCount(); ++i) Controls(i)->WindowProc(m);
}

// ---- Alignment
void TWinControl::EnableAlign() {
  if (alignLevel_ > 0 && --alignLevel_ == 0) Realign();
}

void TWinControl::Realign() {
  if (alignLevel_ > 0 || controlState_.Contains(csAligning)) return;
  if (ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying)) return;
  TRect r = ClientRect();
  AlignControls(nullptr, r);
}

void TWinControl::AdjustClientRect(TRect& rect) {
  rect.Inflate(-borderWidth_, -borderWidth_);
  rect.Left += padding_->Left();
  rect.Top += padding_->Top();
  rect.Right -= padding_->Right();
  rect.Bottom -= padding_->Bottom();
}

void TWinControl::AlignControl(TControl* control) {
  TRect r = ClientRect();
  AlignControls(control, r);
}

void TWinControl::AlignControls(TControl* control, TRect& rect) {
  TRect full = ClientRect();
  AdjustClientRect(rect);
  controlState_.Include(csAligning);
  try {
    for (TAlign a : {alTop, alBottom, alLeft, alRight, alClient, alCustom}) DoAlign(control, a, rect);
    // Anchored controls keep their distances to the sides they are anchored to.
    std::vector<TControl*> all;
    for (int i = 0; i < ControlCount(); ++i) all.push_back(Controls(i));
    for (TControl* c : all) {
      if (c->align_ != alNone || c->anchors_ == TAnchors{akLeft, akTop}) continue;
      if (c->originalParentSize_.X == 0 && c->originalParentSize_.Y == 0) continue;
      const TRect& o = c->anchorOrigin_;
      int dx = full.Width() - c->originalParentSize_.X;
      int dy = full.Height() - c->originalParentSize_.Y;
      int l = o.Left, w = o.Width(), t = o.Top, h = o.Height();
      bool akL = c->anchors_.Contains(akLeft), akR = c->anchors_.Contains(akRight);
      bool akT = c->anchors_.Contains(akTop), akB = c->anchors_.Contains(akBottom);
      if (akR && akL) w += dx;
      else if (akR) l += dx;
      else if (!akL) l += dx / 2;
      if (akB && akT) h += dy;
      else if (akB) t += dy;
      else if (!akT) t += dy / 2;
      c->anchorMove_ = true;
      try {
        c->SetBounds(l, t, std::max(w, 0), std::max(h, 0));
      } catch (...) {
        c->anchorMove_ = false;
        throw;
      }
      c->anchorMove_ = false;
    }
  } catch (...) {
    controlState_.Exclude(csAligning);
    throw;
  }
  controlState_.Exclude(csAligning);
  if (autoSize_) AdjustSize();
}

void TWinControl::DoAlign(TControl* control, TAlign align, TRect& rect) {
  std::vector<TControl*> list;
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    if (c->align_ == align && c->visible_) list.push_back(c);
  }
  auto key = [align](TControl* c) {
    switch (align) {
      case alTop: return c->top_;
      case alBottom: return -(c->top_ + c->height_);
      case alLeft: return c->left_;
      case alRight: return -(c->left_ + c->width_);
      default: return 0;
    }
  };
  std::stable_sort(list.begin(), list.end(), [&](TControl* a, TControl* b) {
    if (align == alCustom) return CustomAlignInsertBefore(a, b);
    // The control being moved wins ties so that it lands where it was dropped.
    int ka = key(a), kb = key(b);
    if (ka == kb) return a == control && b != control;
    return ka < kb;
  });
  for (TControl* c : list) AlignOne(c, align, TRect(rect), rect);
}

void TWinControl::AlignOne(TControl* control, TAlign align, const TRect& rect, TRect& remaining) {
  TControl* c = control;
  int ml = 0, mt = 0, mr = 0, mb = 0;
  if (c->AlignWithMargins()) {
    ml = c->margins_->Left();
    mt = c->margins_->Top();
    mr = c->margins_->Right();
    mb = c->margins_->Bottom();
  }
  int l = c->left_, t = c->top_, w = c->width_, h = c->height_;
  switch (align) {
    case alTop:
      l = rect.Left + ml; t = rect.Top + mt; w = rect.Width() - ml - mr;
      break;
    case alBottom:
      l = rect.Left + ml; t = rect.Bottom - mb - h; w = rect.Width() - ml - mr;
      break;
    case alLeft:
      l = rect.Left + ml; t = rect.Top + mt; h = rect.Height() - mt - mb;
      break;
    case alRight:
      l = rect.Right - mr - w; t = rect.Top + mt; h = rect.Height() - mt - mb;
      break;
    case alClient:
      l = rect.Left + ml; t = rect.Top + mt; w = rect.Width() - ml - mr; h = rect.Height() - mt - mb;
      break;
    case alCustom: {
      TRect r = rect;
      CustomAlignPosition(c, l, t, w, h, r);
      break;
    }
    default:
      return;
  }
  c->anchorMove_ = true;
  try {
    c->SetBounds(l, t, std::max(w, 0), std::max(h, 0));
  } catch (...) {
    c->anchorMove_ = false;
    throw;
  }
  c->anchorMove_ = false;
  // The control may have refused or constrained the size: take what it got.
  switch (align) {
    case alTop: remaining.Top += c->height_ + mt + mb; break;
    case alBottom: remaining.Bottom -= c->height_ + mt + mb; break;
    case alLeft: remaining.Left += c->width_ + ml + mr; break;
    case alRight: remaining.Right -= c->width_ + ml + mr; break;
    default: break;
  }
}

bool TWinControl::CanAutoSize(int& newWidth, int& newHeight) {
  int w = 0, h = 0;
  bool any = false;
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    if (!c->visible_ || c->align_ == alClient) continue;
    any = true;
    w = std::max<int>(w, c->left_ + c->width_);
    h = std::max<int>(h, c->top_ + c->height_);
  }
  if (!any) return false;
  TRect client = ClientRect();
  newWidth = width_ - client.Width() + w + padding_->Right() + borderWidth_;
  newHeight = height_ - client.Height() + h + padding_->Bottom() + borderWidth_;
  return true;
}

void TWinControl::SetBorderWidth(Integer value) {
  if (borderWidth_ == value) return;
  borderWidth_ = value;
  Realign();
  Invalidate();
}

void TWinControl::ScaleBy(int m, int d) { ChangeScale(m, d); }

void TWinControl::ChangeScale(int m, int d) {
  DisableAlign();
  try {
    for (int i = 0; i < ControlCount(); ++i) Controls(i)->ChangeScale(m, d);
    TControl::ChangeScale(m, d);
  } catch (...) {
    EnableAlign();
    throw;
  }
  EnableAlign();
}

void TWinControl::ScrollBy(int dx, int dy) {
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    c->anchorMove_ = true;
    c->SetBounds(c->left_ + dx, c->top_ + dy, c->width_, c->height_);
    c->anchorMove_ = false;
  }
  Invalidate();
}

// ---- Focus
Integer TWinControl::TabOrder() const {
  if (!parent_) return tabOrder_;
  auto& list = parent_->tabList_;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<Integer>(it - list.begin());
}

void TWinControl::SetTabOrder(Integer value) {
  if (!parent_ || ComponentState().Contains(csLoading)) {
    tabOrder_ = value;
    return;
  }
  UpdateTabOrder(value);
}

void TWinControl::UpdateTabOrder(int value) {
  auto& list = parent_->tabList_;
  auto it = std::find(list.begin(), list.end(), this);
  if (it == list.end()) return;
  list.erase(it);
  int count = static_cast<int>(list.size());
  if (value < 0 || value > count) value = count;
  list.insert(list.begin() + value, this);
}

void TWinControl::SetTabStop(bool value) {
  if (tabStop_ == value) return;
  tabStop_ = value;
  if (handle_) {
    LONG style = GetWindowLong(handle_, GWL_STYLE);
    SetWindowLong(handle_, GWL_STYLE, value ? (style | WS_TABSTOP) : (style & ~static_cast<LONG>(WS_TABSTOP)));
  }
  Perform(CM_TABSTOPCHANGED);
}

bool TWinControl::CanFocus() {
  TCustomForm* form = GetParentForm(this);
  for (TControl* c = this; c; c = c->parent_) {
    if (!c->visible_ || !c->enabled_) return false;
    if (c == form) break;
  }
  return true;
}

bool TWinControl::Focused() const { return handle_ && GetFocus() == handle_; }

void TWinControl::SetFocus() {
  TCustomForm* form = GetParentForm(this);
  if (form && form != this) {
    form->FocusControl(this);
    return;
  }
  if (parentWindow_ || !form) ::SetFocus(Handle());
}

void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) {
  for (TWinControl* c : tabList_) {
    list.push_back(c);
    c->GetTabOrderList(list);
  }
}

TWinControl* TWinControl::FindNextControl(TWinControl* current, bool goForward, bool checkTabStop,
                                          bool checkParent) {
  std::vector<TWinControl*> list;
  GetTabOrderList(list);
  if (list.empty()) return nullptr;
  int count = static_cast<int>(list.size());
  int start = -1;
  if (current) {
    auto it = std::find(list.begin(), list.end(), current);
    if (it != list.end()) start = static_cast<int>(it - list.begin());
  }
  if (start < 0) start = goForward ? count - 1 : 0;
  int i = start;
  for (int n = 0; n < count; ++n) {
    i = goForward ? (i + 1) % count : (i - 1 + count) % count;
    TWinControl* c = list[static_cast<size_t>(i)];
    if (c == current) break;
    if ((!checkTabStop || c->tabStop_) && (!checkParent || c->parent_ == this) && c->CanFocus()) return c;
  }
  return nullptr;
}

void TWinControl::SelectNext(TWinControl* current, bool goForward, bool checkTabStop) {
  if (TWinControl* next = FindNextControl(current, goForward, checkTabStop, false)) next->SetFocus();
}

void TWinControl::SelectFirst() {
  TCustomForm* form = GetParentForm(this);
  TWinControl* first = FindNextControl(nullptr, true, true, false);
  if (!first) first = FindNextControl(nullptr, true, false, false);
  if (first && form) form->SetActiveControl(first);
}

void TWinControl::RemoveFocus(bool removing) {
  if (TCustomForm* form = GetParentForm(this)) form->DefocusControl(this, removing);
}

// ---- Appearance
void TWinControl::SetDoubleBuffered(bool value) {
  parentDoubleBuffered_ = false;
  if (doubleBuffered_ == value) return;
  doubleBuffered_ = value;
  Perform(CM_DOUBLEBUFFEREDCHANGED);
}

void TWinControl::SetParentDoubleBuffered(bool value) {
  if (parentDoubleBuffered_ == value) return;
  parentDoubleBuffered_ = value;
  if (value) Perform(CM_PARENTDOUBLEBUFFEREDCHANGED);
}

void TWinControl::CMParentDoubleBufferedChanged(TMessage& m) {
  if (parentDoubleBuffered_ && parent_) {
    doubleBuffered_ = parent_->doubleBuffered_;
    NotifyControls(CM_PARENTDOUBLEBUFFEREDCHANGED);
  }
}

void TWinControl::SetParentBackground(bool value) {
  if (ParentBackground() == value) return;
  if (value) controlStyle_.Include(csParentBackground);
  else controlStyle_.Exclude(csParentBackground);
  Invalidate();
}

void TWinControl::SetCtl3D(bool value) {
  parentCtl3D_ = false;
  if (ctl3D_ == value) return;
  ctl3D_ = value;
  Perform(CM_CTL3DCHANGED);
}

void TWinControl::SetParentCtl3D(bool value) {
  if (parentCtl3D_ == value) return;
  parentCtl3D_ = value;
  if (value) Perform(CM_PARENTCTL3DCHANGED);
}

void TWinControl::CMParentCtl3DChanged(TMessage& m) {
  if (parentCtl3D_ && parent_) {
    ctl3D_ = parent_->ctl3D_;
    NotifyControls(CM_PARENTCTL3DCHANGED);
  }
}

void TWinControl::Invalidate() {
  if (handle_) InvalidateRect(handle_, nullptr, !controlStyle_.Contains(csOpaque));
}

void TWinControl::Update() {
  if (handle_) UpdateWindow(handle_);
}

void TWinControl::Repaint() {
  Invalidate();
  Update();
}

TRect TWinControl::ClientRect() {
  if (handle_) {
    RECT r;
    GetClientRect(handle_, &r);
    return TRect(r);
  }
  return TRect(0, 0, width_, height_);
}

TRect TWinControl::BaseClientRect() { return TWinControl::ClientRect(); }

TPoint TWinControl::ClientOrigin() {
  if (handle_) {
    POINT p{0, 0};
    ::ClientToScreen(handle_, &p);
    return TPoint(p);
  }
  return TControl::ClientOrigin();
}

void TWinControl::SetBounds(int left, int top, int width, int height) {
  if (!CheckNewSize(width, height)) return;
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  bool sized = width != width_ || height != height_;
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  if (handle_) SetWindowPos(handle_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  UpdateAnchorRules();
  RequestAlign();
  if (sized) {
    Realign();
    Resize();
  }
}

void TWinControl::SetZOrder(bool topMost) {
  if (parent_) {
    auto& list = parent_->winControls_;
    auto it = std::find(list.begin(), list.end(), this);
    if (it != list.end()) {
      list.erase(it);
      if (topMost) list.push_back(this);
      else list.insert(list.begin(), this);
    }
  }
  if (handle_)
    SetWindowPos(handle_, topMost ? HWND_TOP : HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

bool TWinControl::IsVisibleOnScreen() { return handle_ && showing_ && IsWindowVisible(handle_); }

void TWinControl::PaintTo(HDC dc, int x, int y) {
  int saved = SaveDC(dc);
  OffsetViewportOrgEx(dc, x, y, nullptr);
  IntersectClipRect(dc, 0, 0, width_, height_);
  TRect client = ClientRect();
  FillRect(dc, reinterpret_cast<const RECT*>(&client), brush_->Handle());
  PaintWindow(dc);
  PaintControls(dc, nullptr);
  for (TWinControl* child : winControls_)
    if (child->visible_) child->PaintTo(dc, child->left_, child->top_);
  RestoreDC(dc, saved);
}

void TWinControl::PaintControls(HDC dc, TControl* first) {
  auto it = controls_.begin();
  if (first) it = std::find(controls_.begin(), controls_.end(), first);
  for (; it != controls_.end(); ++it) {
    TControl* c = *it;
    if (!c->visible_ || c->width_ <= 0 || c->height_ <= 0) continue;
    int saved = SaveDC(dc);
    OffsetViewportOrgEx(dc, c->left_, c->top_, nullptr);
    IntersectClipRect(dc, 0, 0, c->width_, c->height_);
    try {
      c->Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
    } catch (...) {
      RestoreDC(dc, saved);
      throw;
    }
    RestoreDC(dc, saved);
  }
}

void TWinControl::PaintWindow(HDC dc) {}

void TWinControl::PaintHandler(TMessage& m) {
  HDC dc = reinterpret_cast<HDC>(m.WParam);
  PAINTSTRUCT ps;
  bool own = dc == nullptr;
  if (own) dc = BeginPaint(handle_, &ps);
  struct EndGuard {
    HWND h;
    PAINTSTRUCT* ps;
    bool own;
    ~EndGuard() {
      if (own) EndPaint(h, ps);
    }
  } guard{handle_, &ps, own};
  if (!dc) return;
  TRect client = ClientRect();
  if (own && doubleBuffered_ && !client.IsEmpty()) {
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bmp = CreateCompatibleBitmap(dc, client.Width(), client.Height());
    HGDIOBJ old = SelectObject(mem, bmp);
    try {
      if (!controlStyle_.Contains(csOpaque)) FillRect(mem, reinterpret_cast<const RECT*>(&client), brush_->Handle());
      PaintWindow(mem);
      PaintControls(mem, nullptr);
      BitBlt(dc, 0, 0, client.Width(), client.Height(), mem, 0, 0, SRCCOPY);
    } catch (...) {
      SelectObject(mem, old);
      DeleteObject(bmp);
      DeleteDC(mem);
      throw;
    }
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    return;
  }
  PaintWindow(dc);
  PaintControls(dc, nullptr);
}

HDC TWinControl::GetDeviceContext(HWND& wnd) {
  wnd = Handle();
  return GetDC(wnd);
}

void TWinControl::SetParent(TWinControl* parent) { TControl::SetParent(parent); }

HWND TWinControl::PrecedingWindow(TWinControl* control) {
  auto it = std::find(winControls_.begin(), winControls_.end(), control);
  if (it == winControls_.end()) return nullptr;
  for (++it; it != winControls_.end(); ++it)
    if ((*it)->handle_) return (*it)->handle_;
  return nullptr;
}

void TWinControl::FontChanged(TObject* sender) { TControl::FontChanged(sender); }

void TWinControl::MainWndProc(TMessage& message) {
  WindowProc ? WindowProc(message) : WndProc(message);
  FreeDeviceContexts();
}

bool TWinControl::IsControlMouseMsg(TMessage& m) {
  TControl* target = nullptr;
  TPoint pos(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam));
  if (m.Msg == WM_MOUSEWHEEL) return false;
  TControl* capture = GetCaptureControl();
  if (capture && capture->parent_ == this && capture != this) target = capture;
  else if (!capture || capture == this) target = ControlAtPos(pos, false);
  if (!target || dynamic_cast<TWinControl*>(target)) return false;
  TPoint local = pos - TPoint(target->left_, target->top_);
  m.Result = target->Perform(m.Msg, m.WParam, PointToLParam(local));
  return true;
}

void TWinControl::WndProc(TMessage& message) {
  switch (message.Msg) {
    case WM_MOUSEMOVE: {
      TPoint pos(GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam));
      TControl* under = ControlAtPos(pos, false);
      SetMouseControl(under ? under : this);
      if (!trackingLeave_ && handle_) {
        TRACKMOUSEEVENT tme;
        tme.dwFlags = TME_LEAVE;
        tme.hwndTrack = handle_;
        trackingLeave_ = TrackMouseEvent(&tme);
      }
      break;
    }
    default:
      break;
  }
  if (IsMouseMessage(message.Msg) && message.Msg != WM_MOUSEWHEEL && IsControlMouseMsg(message)) return;
  TControl::WndProc(message);
}

void TWinControl::DefaultHandler(TMessage& message) {
  if (handle_ && message.Msg < CM_BASE) {
    message.Result = DefWindowProc(handle_, message.Msg, message.WParam, message.LParam);
    return;
  }
  TControl::DefaultHandler(message);
}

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
  if (IsMenuKey(m)) return;
  if (DoKeyDown(m)) return;
  WPARAM key = m.WParam;
  bool dialogKey = key == VK_TAB || key == VK_RETURN || key == VK_ESCAPE || key == VK_LEFT || key == VK_RIGHT ||
                   key == VK_UP || key == VK_DOWN;
  if (dialogKey) {
    LRESULT code = Perform(WM_GETDLGCODE);
    bool wanted = (code & DLGC_WANTALLKEYS) || (key == VK_TAB && (code & DLGC_WANTTAB)) ||
                  (key != VK_TAB && key != VK_RETURN && key != VK_ESCAPE && (code & DLGC_WANTARROWS));
    if (!wanted) {
      TCustomForm* form = GetParentForm(this);
      TWinControl* target = form ? static_cast<TWinControl*>(form) : this;
      if (target->Perform(CM_DIALOGKEY, key, m.LParam) != 0) return;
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
  if (doubleBuffered_ || controlStyle_.Contains(csOpaque)) return;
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

void TWinControl::WMSize(TMessage& m) {
  UpdateBounds();
  DefaultHandler(m);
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

// ---- Canvases of controls --------------------------------------------------------------------------------
LUMIVO_IMPLEMENT_CLASS(TControlCanvas)

TControlCanvas::~TControlCanvas() { FreeHandle(); }

void TControlCanvas::SetControl(TControl* value) {
  if (control_ == value) return;
  FreeHandle();
  control_ = value;
}

void TControlCanvas::FreeHandle() {
  if (!deviceContext_) return;
  SetHandle(nullptr);
  ReleaseDC(windowHandle_, deviceContext_);
  deviceContext_ = nullptr;
  windowHandle_ = nullptr;
  gCanvasList.erase(std::remove(gCanvasList.begin(), gCanvasList.end(), this), gCanvasList.end());
}

void TControlCanvas::UpdateTextFlags() {
  if (control_ && control_->IsRightToLeft()) SetTextFlags(TextFlags() | 0x0080 /* ETO_RTLREADING */);
}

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

void TGraphicControl::WMPaint(TMessage& m) {
  HDC dc = reinterpret_cast<HDC>(m.WParam);
  if (!dc || !Visible()) return;
  canvas_->Lock();
  canvas_->SetHandle(dc);
  canvas_->Font()->Assign(Font());
  try {
    Paint();
  } catch (...) {
    canvas_->SetHandle(nullptr);
    canvas_->Unlock();
    throw;
  }
  canvas_->SetHandle(nullptr);
  canvas_->Unlock();
}

LUMIVO_IMPLEMENT_CLASS(TCustomControl)

TCustomControl::TCustomControl(TComponent* owner) : TWinControl(owner) {
  canvas_ = std::make_unique<TControlCanvas>();
  canvas_->SetControl(this);
}

TCustomControl::~TCustomControl() { canvas_.reset(); }

void TCustomControl::PaintWindow(HDC dc) {
  canvas_->Lock();
  canvas_->SetHandle(dc);
  canvas_->Font()->Assign(Font());
  canvas_->Brush()->SetColor(Color());
  try {
    Paint();
  } catch (...) {
    canvas_->SetHandle(nullptr);
    canvas_->Unlock();
    throw;
  }
  canvas_->SetHandle(nullptr);
  canvas_->Unlock();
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
  parentFont_ = false;
}

void THintWindow::CreateParams(TCreateParams& params) {
  TCustomControl::CreateParams(params);
  params.Style = WS_POPUP | WS_BORDER;
  params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
  params.WndParent = nullptr;
  params.WindowClass.style |= CS_SAVEBITS;
}

TRect THintWindow::CalcHintRect(int maxWidth, const UnicodeString& hint, Pointer data) {
  TRect r(0, 0, maxWidth > 0 ? maxWidth : 300, 0);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, GetFontHandle(*Font()));
  RECT rr = r;
  DrawText(dc, hint.c_str(), static_cast<int>(hint.size()), &rr, DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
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
  c->Brush()->SetStyle(bsClear);
  c->Font()->SetColor(clInfoText);
  c->TextRect(r, Caption(), TTextFormat{tfLeft, tfWordBreak, tfNoPrefix});
}

void THintWindow::CMTextChanged(TMessage& m) { Invalidate(); }
