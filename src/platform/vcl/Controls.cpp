// Controls: type information, message maps, the control helpers, utility
// windows, constraints and margins. TControl, TWinControl, alignment and the
// painted controls each have a unit of their own (Controls*.cpp).
#include "platform/vcl/Controls.h"

#include <algorithm>
#include <map>

#include "platform/rtl/TypInfo.h"
#include "platform/vcl/ControlsInternal.h"
#include "platform/vcl/Forms.h"

using namespace vclcontrols;

// ---- Type information ---------------------------------------------------------------------------
static constexpr const char16_t* kAlignNames[] = {u"alNone", u"alTop",    u"alBottom", u"alLeft",
                                                  u"alRight", u"alClient", u"alCustom"};
// The names stand in the order of the TAlign enumerators, so a value added to or moved in the enum
// needs the same change in its array. The other name arrays here follow their enums in the same
// way.
const TEnumTypeInfo AlignTypeInfo(u"TAlign", kAlignNames);
static constexpr const char16_t* kAnchorNames[] = {u"akLeft", u"akTop", u"akRight", u"akBottom"};
const TEnumTypeInfo AnchorKindTypeInfo(u"TAnchorKind", kAnchorNames);
// Refers to AnchorKindTypeInfo and so must stay below it: objects at namespace scope in one source
// file are initialized in the order they are written.
const TSetTypeInfo AnchorsTypeInfo(u"TAnchors", AnchorKindTypeInfo);
static constexpr const char16_t* kBiDiNames[] = {u"bdLeftToRight", u"bdRightToLeft", u"bdRightToLeftNoAlign",
                                                 u"bdRightToLeftReadingOnly"};
const TEnumTypeInfo BiDiModeTypeInfo(u"TBiDiMode", kBiDiNames);
static constexpr const char16_t* kAlignmentNames[] = {u"taLeftJustify", u"taRightJustify", u"taCenter"};
const TEnumTypeInfo AlignmentTypeInfo(u"TAlignment", kAlignmentNames);
static constexpr const char16_t* kVAlignmentNames[] = {u"taAlignTop", u"taAlignBottom", u"taVerticalCenter"};
const TEnumTypeInfo VerticalAlignmentTypeInfo(u"TVerticalAlignment", kVAlignmentNames);
static constexpr const char16_t* kBorderStyleNames[] = {u"bsNone", u"bsSingle"};
// TBorderStyle is an alias of TFormBorderStyle, which has six values; only the first two are named
// here.
const TEnumTypeInfo BorderStyleTypeInfo(u"TBorderStyle", kBorderStyleNames);

// ---- Message maps ----------------------------------------------------------------------------------
TMessageMap::TMessageMap(const TMessageMap* parent, void (*declare)(TMessageMap& map)) {
  // Starts from a copy of the ancestor's complete table, then lets declare add or replace entries.
  // Find therefore needs one search and no walk up the class chain, but a later change to the
  // parent map would not show up here.
  if (parent) entries_ = parent->entries_;
  if (declare) declare(*this);
}

// Binary search, which relies on Add keeping entries_ sorted. The pointer refers into the vector,
// so a later Add can invalidate it.
const TMessageMap::THandler* TMessageMap::Find(UINT msg) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), msg,
                             [](const auto& e, UINT m) { return e.first < m; });
  if (it == entries_.end() || it->first != msg) return nullptr;
  return &it->second;
}

void TMessageMap::Add(UINT msg, THandler handler) {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), msg,
                             [](const auto& e, UINT m) { return e.first < m; });
  // A number already present, usually inherited, has its handler replaced, so each message has one
  // entry. A new number goes in at the lower bound, which keeps the order.
  if (it != entries_.end() && it->first == msg)
    it->second = std::move(handler);
  else
    entries_.insert(it, {msg, std::move(handler)});
}

// ---- Helpers ----------------------------------------------------------------------------------------
namespace vclcontrols {

const char16_t kControlProp[] = u"LumivoControl";
// The control whose window is being created on this thread. ControlWindowProc takes it at the
// window's first message and clears it; being per thread, it cannot be claimed by a window made on
// another one.
thread_local TWinControl* gCreatingControl = nullptr;
TControl* gCaptureControl = nullptr;
TControl* gMouseControl = nullptr;
std::vector<TControlCanvas*> gCanvasList;

}  // namespace vclcontrols

namespace {

// Call this only from inside a catch block: without an Application it rethrows the exception being
// handled, and a bare throw with none active ends the program.
void HandleControlException(TObject* sender) {
  if (Application)
    Application->HandleException(sender);
  else
    throw;
}

}  // namespace

LRESULT ControlWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* control = static_cast<TWinControl*>(GetProp(hwnd, kControlProp));
  // The first message arrives while CreateWindowEx is still running, before any caller has the
  // handle, so the control is bound to its window here. The pending pointer is cleared before
  // dispatch; otherwise a window created by a handler would be bound to the same control.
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
    // With an Application the exception stops here, and the window system receives whatever Result
    // held by then, 0 if no handler had set it.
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
  // The MK_ flags carry no Alt bit, so Alt is read from the key state; a negative GetKeyState
  // value means the key is down.
  if (GetKeyState(VK_MENU) < 0) s.Include(ssAlt);
  return s;
}

TShiftState KeyDataToShiftState(LPARAM keyData) {
  TShiftState s;
  if (GetKeyState(VK_SHIFT) < 0) s.Include(ssShift);
  if (GetKeyState(VK_CONTROL) < 0) s.Include(ssCtrl);
  // Bit 29 of a keystroke message's data is the context code, set when Alt was down as the message
  // was made; either source is enough.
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

// Only the first bar separates: "Open|Opens a file|now" gives "Opens a file|now" here and "Open"
// from GetShortHint. Without a bar both return the whole hint.
UnicodeString GetLongHint(const UnicodeString& hint) {
  auto bar = hint.find(u'|');
  return bar == UnicodeString::npos ? hint : hint.substr(bar + 1);
}

static WideChar UpperAZ(WideChar c) { return (c >= u'a' && c <= u'z') ? static_cast<WideChar>(c - 32) : c; }

bool IsAccel(WideChar key, const UnicodeString& caption) {
  // Written as i + 1 < size so that an empty caption does not underflow, and so that a lone "&" at
  // the end marks nothing.
  for (size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != u'&') continue;
    // A doubled "&" is literal text and both characters are skipped. In "A && &B" the pair at 2
    // and 3 is passed over and the marker at 5 makes B the accelerator.
    if (caption[i + 1] == u'&') {
      ++i;
      continue;
    }
    // The first real marker decides, even on a mismatch; later markers are not looked at.
    return UpperAZ(caption[i + 1]) == UpperAZ(key);
  }
  return false;
}

UnicodeString StripHotkey(const UnicodeString& caption) {
  UnicodeString out;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == u'&') {
      // A marker is dropped, a pair yields one "&", and a single "&" at the very end is kept:
      // "&File && Edit&" becomes "File & Edit&".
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
    // A window without a control of its own, such as one nested inside a control, is resolved
    // through its parents until one has a control or the chain ends.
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
    // With topForm the top-most parent alone counts: a form embedded in another yields the outer
    // one, and a top-most parent that is not a form yields nil even if a form lies below it.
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
  // A graphic control captures through its parent's window, so the record holds only while that
  // window still has the capture. Otherwise it is stale and is dropped, and the captured window's
  // own control is the answer.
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
  // A windowed control needs no entry in gCaptureControl, since GetCaptureControl finds it from
  // the captured window.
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
  // Updated before the messages go out, so handlers already see the new control. A CM_MOUSELEAVE
  // handler may itself move the mouse control, hence the second comparison before CM_MOUSEENTER.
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
  // Messages sent while the window is being created arrive before AllocateHWnd has stored the
  // method, and those sent during destruction after DeallocateHWnd has erased it; both get the
  // default handling.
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
  // The class is registered on the first call and found by name on later ones.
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
  // Erased before the window is destroyed, so that the destruction messages no longer reach the
  // method.
  UtilWindows().erase(wnd);
  if (IsWindow(wnd)) DestroyWindow(wnd);
}

void FreeDeviceContexts() {
  // Iterates over a copy, so the loop stays valid if gCanvasList changes while handles are freed.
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
  // Zero means no limit and negative values become zero.
  if (value < 0) value = 0;
  if (value == maxHeight_) return;
  maxHeight_ = value;
  // The latest setting wins: with a minimum of 100, a maximum of 80 lowers the minimum to 80. The
  // other setters keep minimum and maximum consistent in the same way.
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
  // Raises a maximum that is set; a maximum of 0 stays unlimited.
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
  // Copies the fields directly instead of using the setters, so the control and OnChange are told
  // once, after all four values are in place. They are told even when nothing differed.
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
  // No Default is declared because the starting value depends on the constructor: 3 for TMargins,
  // 0 for TPadding.
  p.Int(u"Left", &TMargins::Left, &TMargins::SetLeft)
   .Int(u"Top", &TMargins::Top, &TMargins::SetTop)
   .Int(u"Right", &TMargins::Right, &TMargins::SetRight)
   .Int(u"Bottom", &TMargins::Bottom, &TMargins::SetBottom);
}
LUMIVO_IMPLEMENT_CLASS(TPadding)

TMargins::TMargins(TControl* control, int defaultValue)
    : control_(control), left_(defaultValue), top_(defaultValue), right_(defaultValue), bottom_(defaultValue) {}

void TMargins::SetMargins(Integer left, Integer top, Integer right, Integer bottom) {
  // The single side setters and Assign all come through here, so unchanged values notify nobody
  // and a change of several sides notifies once. Values are stored as given, negative ones
  // included.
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
