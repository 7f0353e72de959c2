// The timeline view's window and what ties layout, painting and input
// together (see TimelineView.h).
#include "companions/NVTimeline/TimelineView.h"

#include <algorithm>

#include "gdiplus/GdiPlus.h"
#include "platform/user/ObjectWindowClass.h"

using namespace nvtl;

using TViewClass = TObjectWindowClass<TNVView>;

TNVView::TNVView() : link_(std::make_shared<TNVViewLink>()) {
  TViewClass::AddObject();
  link_->View = this;
  for (int k = 0; k < 7; ++k) tracks_[k] = TComPtr<TNVNode>(new TNVNode(13 + k, link_));
  handlePart_ = TComPtr<TNVNode>(new TNVNode(static_cast<Integer>(TNVItemKind::PlayHeadHandle), link_));
  rulerPart_ = TComPtr<TNVNode>(new TNVNode(static_cast<Integer>(TNVItemKind::Ruler), link_));
  headerPart_ = TComPtr<TNVNode>(new TNVNode(static_cast<Integer>(TNVItemKind::HeaderColumn), link_));
  emptyPart_ = TComPtr<TNVNode>(new TNVNode(static_cast<Integer>(TNVItemKind::EmptyArea), link_));
  scrollPart_ = TComPtr<TNVNode>(new TNVNode(static_cast<Integer>(TNVItemKind::ScrollBar), link_));
}

TNVView::~TNVView() {
  DestroyViewWindow();
  ReleaseBuffer();
  link_->View = nullptr;
  // Nodes the host still holds stay usable; they just no longer show.
  for (TComPtr<TNVNode>& track : tracks_) {
    for (const TComPtr<TNVNode>& row : track->Entries()) row->Detach();
    track->Detach();
  }
  ClearThumbnails();
  TViewClass::RemoveObject();
}

HRESULT TNVView::CreateViewWindow(HWND parent, const RECT& rect, HWND* window) {
  if (!window) return E_POINTER;
  *window = nullptr;
  if (hwnd_) return E_UNEXPECTED;
  if (!parent || !IsWindow(parent)) return E_FAIL;
  if (!TViewClass::Register()) return E_FAIL;
  HWND hwnd = CreateWindowEx(0, TNVView::kWindowClass, u"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, rect.left, rect.top,
                             rect.right - rect.left, rect.bottom - rect.top, parent, nullptr, nullptr, nullptr);
  if (!hwnd) return E_FAIL;
  hwnd_ = hwnd;
  TViewClass::Attach(hwnd_, this);
  layoutDirty_ = true;
  *window = hwnd_;
  return S_OK;
}

HRESULT TNVView::DestroyViewWindow() {
  if (!hwnd_) return S_FALSE;
  StopAutoScroll();
  HWND hwnd = std::exchange(hwnd_, nullptr);
  if (IsWindow(hwnd)) {
    TViewClass::Detach(hwnd);
    ::DestroyWindow(hwnd);
  }
  ReleaseBuffer();
  gesture_ = TGesture::None;
  return S_OK;
}

void TNVView::ReleaseBuffer() {
  if (!memDC_) return;
  SelectObject(memDC_, oldBitmap_);
  DeleteObject(memBitmap_);
  DeleteDC(memDC_);
  memDC_ = nullptr;
  memBitmap_ = nullptr;
  memWidth_ = memHeight_ = 0;
}

TNVNode* TNVView::Track(Integer kind) const {
  return kind >= 13 && kind <= 19 ? tracks_[kind - 13].Get() : nullptr;
}

TComPtr<TNVNode> TNVView::NewItem(Integer kind, INVControlItem* parent) {
  TNVNode* p = NodeOf(parent);
  if (!p || p->View() != this) return nullptr;
  const bool row = kind >= 20 && kind <= 25 && p->Kind() == kind - 7;
  static constexpr Integer kClip[] = {43, 47, 49, 50, 51, 52};
  const bool clip = p->Kind() >= 20 && p->Kind() <= 25 && kClip[p->Kind() - 20] == kind;
  if (!row && !clip) return nullptr;
  TComPtr<TNVNode> node(new TNVNode(kind, link_));
  if (kind == 43) node->MakeSubItems();
  return node;
}

void TNVView::SetCursorTime(Int64 time) {
  time = std::max<Int64>(time, 0);
  if (time == cursor_) return;
  cursor_ = time;
  if (following_) ScrollToCursor();
  Invalidate();
}

void TNVView::SetViewMode(Integer mode) {
  if (mode == mode_) return;
  mode_ = mode;
  scrollX_ = 0;
  layoutDirty_ = true;
  SetHot(nullptr);
  Invalidate();
}

bool TNVView::SetZoom(int step) {
  if (step < 0 || step >= NVTimelineZoomSteps || step == zoom_) return false;
  // Keep the time at the centre of the rows where it is.
  const RECT area = RowsArea();
  const int centre = scrollX_ + (area.right - area.left) / 2;
  const Int64 time = XToTime(centre);
  zoom_ = step;
  layoutDirty_ = true;
  EnsureLayout();
  if (IsTimeline()) SetScroll(TimeToX(time) - (area.right - area.left) / 2);
  Invalidate();
  return true;
}

void TNVView::ShowEnd(TNVItemKind kind, bool show) {
  TComPtr<TNVNode>& slot = kind == TNVItemKind::IntroItem ? intro_ : credit_;
  if (!show) {
    if (slot) ItemRemoved(*slot);
    slot.Reset();
  } else if (!slot) {
    slot = TComPtr<TNVNode>(new TNVNode(static_cast<Integer>(kind), link_));
  }
  ModelChanged();
}

void TNVView::SetFocused(TNVNode* node) {
  if (node == focused_.Get()) return;
  focused_ = TComPtr<TNVNode>(node);
  Invalidate();
}

void TNVView::ModelChanged() {
  layoutDirty_ = true;
  Invalidate();
}

void TNVView::ItemAdded(TNVNode& item, TNVNode& list) {
  ModelChanged();
  if (!hwnd_) return;
  // Both stay alive for the call whatever the receiver releases.
  TComPtr<TNVNode> keepItem(&item), keepList(&list);
  Notify(WM_TIMELINENOTIFY, reinterpret_cast<WPARAM>(static_cast<INVControlItem*>(&item)),
         reinterpret_cast<LPARAM>(static_cast<INVItemList*>(&list)));
}

void TNVView::ItemRemoved(TNVNode& item) {
  auto within = [&](const TComPtr<TNVNode>& held) {
    for (TNVNode* n = held.Get(); n; n = n->ParentNode() ? n->ParentNode() : n->Holder())
      if (n == &item) return true;
    return false;
  };
  if (within(focused_)) focused_.Reset();
  if (within(hot_)) hot_.Reset();
  if (within(dragNode_)) {
    StopAutoScroll();
    gesture_ = TGesture::None;
    dragNode_.Reset();
    recordItem_.Reset();
    if (GetCapture() == hwnd_) ReleaseCapture();
  }
  if (within(dropTarget_)) dropTarget_.Reset();
  ModelChanged();
}

LRESULT TNVView::Notify(UINT msg, WPARAM wParam, LPARAM lParam) {
  return hwnd_ ? SendMessage(hwnd_, msg, wParam, lParam) : 0;
}

void TNVView::Invalidate() {
  if (hwnd_) InvalidateRect(hwnd_, nullptr, false);
}

void TNVView::ClearThumbnails() {
  for (auto& [key, thumb] : thumbs_)
    if (thumb.Image) GdipDisposeImage(thumb.Image);
  thumbs_.clear();
}

LRESULT TNVView::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND hwnd = hwnd_;
  switch (msg) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_SIZE:
      layoutDirty_ = true;
      Invalidate();
      return 0;
    case WM_NCHITTEST: {
      POINT pt = PointFromLParam(lParam);
      ScreenToClient(hwnd, &pt);
      SetHot(HitTest(pt).Node);
      return HTCLIENT;
    }
    case WM_SETCURSOR:
      if (LOWORD(static_cast<std::uintptr_t>(lParam)) == HTCLIENT) {
        // Edges that trim or resize show it.
        POINT pt{};
        GetCursorPos(&pt);
        ScreenToClient(hwnd, &pt);
        const THit hit = HitTest(pt);
        const bool edge = gesture_ == TGesture::Edge || hit.Zone == TZone::LeftEdge || hit.Zone == TZone::RightEdge;
        SetCursor(LoadCursor(nullptr, edge ? IDC_SIZEWE : IDC_ARROW));
        return 1;
      }
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      SetFocus(hwnd);
      MouseDown(PointFromLParam(lParam), wParam, false);
      return 0;
    case WM_RBUTTONDOWN:
      MouseDown(PointFromLParam(lParam), wParam, true);
      return 0;
    case WM_MOUSEMOVE:
      MouseMove(PointFromLParam(lParam), wParam);
      return 0;
    case WM_LBUTTONUP:
      MouseUp(PointFromLParam(lParam));
      return 0;
    case WM_CAPTURECHANGED:
      if (gesture_ != TGesture::None && reinterpret_cast<HWND>(lParam) != hwnd) MouseUp(lastPt_, true);
      return 0;
    case WM_MOUSELEAVE:
      if (gesture_ == TGesture::None) SetHot(nullptr);
      return 0;
    case WM_MOUSEWHEEL:
      Wheel(GET_WHEEL_DELTA_WPARAM(wParam));
      return 0;
    case WM_KEYDOWN:
      KeyDown(static_cast<UINT>(wParam));
      return 0;
    case WM_TIMER:
      if (wParam == kAutoScrollTimer) AutoScrollTick();
      return 0;
    case WM_DESTROY:
      if (hwnd_ == hwnd) {
        StopAutoScroll();
        TViewClass::Detach(hwnd);
        hwnd_ = nullptr;
      }
      return 0;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}
