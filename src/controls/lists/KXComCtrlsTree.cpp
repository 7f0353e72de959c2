// The skinned tree view.
#include "controls/lists/KXComCtrlsTree.h"

#include "skin/KXCommon.h"
#include "platform/rtl/TypInfo.h"

// Adapts the platform tree view so that its border, its background and presses on check boxes go
// through handlers of its own. The check-box and item-height setters store a value and push it to
// the window if there is one; CreateParams and CreateWnd apply the stored values to each new
// window, so a value set early is not lost. A left press goes first to WMLButtonDown, which keeps
// check-box hits for OnCheckItem; other presses go on to the inherited handler and, through
// MouseDown, may expand or collapse a node.
LUMIVO_PUBLISHED(TKXCustomTreeView) {
  p.Int(u"BorderColor", &TKXCustomTreeView::BorderColor, &TKXCustomTreeView::SetBorderColor)
       .Type(ColorTypeInfo).Default(clWindowFrame)
   .Bool(u"Transparent", &TKXCustomTreeView::Transparent, &TKXCustomTreeView::SetTransparent).Default(false)
   .Bool(u"Checkboxes", &TKXCustomTreeView::Checkboxes, &TKXCustomTreeView::SetCheckboxes).Default(false)
   .Bool(u"ClickExpand", &TKXCustomTreeView::ClickExpand, &TKXCustomTreeView::SetClickExpand).Default(false)
   .Int(u"ItemHeight", &TKXCustomTreeView::ItemHeight, &TKXCustomTreeView::SetItemHeight).Default(-1)
   .Object(u"ScrollBar", &TKXCustomTreeView::ScrollBar, &TKXCustomTreeView::SetScrollBar)
   .Event(u"OnCheckItem", &TKXCustomTreeView::OnCheckItem);
}
LUMIVO_IMPLEMENT_CLASS(TKXTreeView)

LUMIVO_MESSAGE_MAP(TKXCustomTreeView) {
  // The second press of a quick pair arrives as a double-click message, so it needs the same
  // handler; otherwise it would go past OnCheckItem to the window.
  m.On(WM_LBUTTONDOWN, &TKXCustomTreeView::WMLButtonDown)
   .On(WM_LBUTTONDBLCLK, &TKXCustomTreeView::WMLButtonDown)
   .On(WM_NCPAINT, &TKXCustomTreeView::WMNCPaint)
   .On(WM_PRINT, &TKXCustomTreeView::WMPrint)
   .On(WM_ERASEBKGND, &TKXCustomTreeView::WMEraseBkgnd);
}

TKXCustomTreeView::TKXCustomTreeView(TComponent* owner) : TCustomTreeView(owner) {}

TKXCustomTreeView::~TKXCustomTreeView() {
  // The window goes first: the bar's subclass of it must not outlive the bar.
  DestroyHandle();
}

void TKXCustomTreeView::CreateParams(TCreateParams& params) {
  TCustomTreeView::CreateParams(params);
  if (checkboxes_) params.Style |= TVS_CHECKBOXES;
}

void TKXCustomTreeView::CreateWnd() {
  TCustomTreeView::CreateWnd();
  frame_.Attach();
  HWND h = WindowHandle();
  // The height belongs to the window, so each new window is sent it again; -1 sends nothing and
  // leaves the window's own.
  if (itemHeight_ != -1) SendMessage(h, TVM_SETITEMHEIGHT, static_cast<WPARAM>(itemHeight_), 0);
  DWORD style = static_cast<DWORD>(GetWindowLong(h, GWL_STYLE));
  DWORD wanted = checkboxes_ ? (style | TVS_CHECKBOXES) : (style & ~TVS_CHECKBOXES);
  if (wanted != style) SetWindowLong(h, GWL_STYLE, static_cast<LONG>(wanted));
  SendMessage(h, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(Images()));
  if (transparent_) InvalidateRect(h, nullptr, true);
}

// No new window is needed here: WMEraseBkgnd reads the flag at each erase, so a repaint is enough.
void TKXCustomTreeView::SetTransparent(bool value) {
  if (transparent_ == value) return;
  transparent_ = value;
  ApplyTransparentStyle(this, value, true);
  Invalidate();
}

void TKXCustomTreeView::SetCheckboxes(bool value) {
  if (checkboxes_ == value) return;
  checkboxes_ = value;
  if (!HandleAllocated()) return;
  if (value) {
    HWND h = WindowHandle();
    SetWindowLong(h, GWL_STYLE, static_cast<LONG>(static_cast<DWORD>(GetWindowLong(h, GWL_STYLE)) | TVS_CHECKBOXES));
  } else {
    // The window cannot drop the style: it is made again, without the boxes
    // (the nodes and their check states stay).
    RecreateWnd();
  }
}

// Sending -1 to a live tree view makes it return to its default height.
void TKXCustomTreeView::SetItemHeight(int value) {
  if (itemHeight_ == value) return;
  itemHeight_ = value;
  if (HandleAllocated()) SendMessage(WindowHandle(), TVM_SETITEMHEIGHT, static_cast<WPARAM>(value), 0);
}

void TKXCustomTreeView::WMLButtonDown(TMessage& m) {
  if (checkboxes_ && HandleAllocated()) {
    TVHITTESTINFO info;
    info.pt = POINT{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
    auto item = reinterpret_cast<HTREEITEM>(
        SendMessage(WindowHandle(), TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
    // A hit test also finds a node under its label or icon, so the flag is what singles out the
    // box. The early return keeps the press from selecting the node or reaching ClickExpand.
    if (item && (info.flags & TVHT_ONITEMSTATEICON)) {
      // The window does not toggle the box itself: the owner decides.
      if (TTreeNode* node = NodeFromItem(item); node && OnCheckItem)
        OnCheckItem(this, node, !node->Deleting() && node->StateIndex() != 1);
      m.Result = 0;
      return;
    }
  }
  InheritedMessage(m);
}

// The inherited handling runs first, so the node is toggled after the owner's mouse event.
void TKXCustomTreeView::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomTreeView::MouseDown(button, shift, x, y);
  if (!clickExpand_ || button != mbLeft) return;
  // A press on the button was the window's own toggle already.
  if (GetHitTestInfoAt(x, y).Contains(htOnButton)) return;
  if (TTreeNode* node = GetNodeAt(x, y)) {
    if (node->Expanded())
      node->Collapse(false);
    else
      node->Expand(false);
  }
}

void TKXCustomTreeView::WMNCPaint(TMessage& m) {
  InheritedMessage(m);
  // Drawn after the inherited painting, which would otherwise cover it, and only for the flat
  // single border.
  if (BorderStyle() == bsSingle && !Ctl3D()) DrawWindowFrame(WindowHandle(), nullptr, BorderColor(), clNone, false);
}

void TKXCustomTreeView::WMPrint(TMessage& m) {
  if (frame_.PrintUnbuffered(m, [&] { InheritedMessage(m); }) && BorderStyle() == bsSingle)
    DrawFrameRect(reinterpret_cast<HDC>(m.WParam), TRect(0, 0, Width(), Height()), BorderColor(), Color(), false);
}

void TKXCustomTreeView::WMEraseBkgnd(TMessage& m) {
  if (!transparent_) {
    InheritedMessage(m);
    return;
  }
  EraseWithParentBackground(this, m);
}

namespace {
const TClassRegistration registration{TKXTreeView::StaticClass()};
}  // namespace
