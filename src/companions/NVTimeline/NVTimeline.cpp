// NVTimeline.so: the timeline manager (INVTimelineMgr, INVTimelineWnd,
// INVRender over one view) and the module's class factory.
#include <memory>

#include "companions/NVTimeline/TimelineView.h"
#include "core/CompanionModule.h"

namespace {

// Each interface call becomes a call or two on the view held in view_, so the state lies there and
// not here. All methods are noexcept: an exception that escaped one would end the process, which
// is why the calls that build items or windows catch everything and answer with an HRESULT.
class TNVTimelineMgr : public TComObject<TNVTimelineMgr, INVTimelineMgr, INVTimelineWnd, INVRender> {
public:
  TNVTimelineMgr() : view_(std::make_unique<TNVView>()) {}

  // INVTimelineMgr
  HRESULT StartPlayback() noexcept override {
    view_->SetPlaybackFollow(true);
    view_->ScrollToCursor();
    return S_OK;
  }
  HRESULT StopPlayback() noexcept override {
    view_->SetPlaybackFollow(false);
    return S_OK;
  }
  HRESULT SetCursorTime(Int64 time) noexcept override {
    view_->SetCursorTime(time);
    return S_OK;
  }
  HRESULT GetCursorTime(Int64* time) noexcept override {
    if (!time) return E_POINTER;
    *time = view_->CursorTime();
    return S_OK;
  }
  HRESULT GetViewMode(Integer* mode) noexcept override {
    if (!mode) return E_POINTER;
    *mode = view_->ViewMode();
    return S_OK;
  }
  HRESULT SetViewMode(Integer mode) noexcept override {
    // Modes 0 to 3 pass; -1 or 4 is refused and the view keeps its mode.
    if (mode < 0 || mode > 3) return E_INVALIDARG;
    view_->SetViewMode(mode);
    return S_OK;
  }
  HRESULT GetTrack(Integer kind, INVTrackItem** track) noexcept override {
    if (!track) return E_POINTER;
    *track = nullptr;
    // The out pointer is already null here, so a kind without a track leaves the caller with null
    // and E_INVALIDARG.
    TNVNode* node = view_->Track(kind);
    return node ? Give<INVTrackItem>(node, track) : E_INVALIDARG;
  }
  HRESULT GetHotItem(INVControlItem** item) noexcept override { return Give<INVControlItem>(view_->Hot(), item); }
  HRESULT CreateItem(Integer kind, INVControlItem* parent, INVControlItem** item) noexcept override {
    if (!item) return E_POINTER;
    *item = nullptr;
    try {
      TComPtr<TNVNode> node = view_->NewItem(kind, parent);
      // A null node means that the view made nothing for this kind and parent; otherwise Detach
      // hands the reference on to the caller, who has to release it.
      if (!node) return E_INVALIDARG;
      *item = static_cast<INVControlItem*>(node.Detach());
      return S_OK;
    } catch (...) {
      return E_OUTOFMEMORY;
    }
  }
  HRESULT DragOver(Integer kind, Integer x, Integer y, Integer state) noexcept override {
    // A negative kind or a state of 1 makes the view end the feedback instead of showing it.
    view_->DragFeedback(kind, POINT{x, y}, state);
    return S_OK;
  }
  HRESULT DragDrop(Integer kind, Integer x, Integer y) noexcept override {
    (void)kind;
    (void)x;
    (void)y;
    // The drop only takes the feedback down and stops its auto-scroll; no item is placed here.
    view_->DragFeedbackEnd();
    return S_OK;
  }
  HRESULT GetFocusedItem(INVControlItem** item) noexcept override {
    return Give<INVControlItem>(view_->Focused(), item);
  }
  HRESULT SetFocusedItem(INVControlItem* item) noexcept override {
    TNVNode* node = NodeOf(item);
    // A null item passes and clears the focus. An item that is no node, or one of another view, is
    // refused, so the focus stays within this view.
    if (item && (!node || node->View() != view_.get())) return E_INVALIDARG;
    view_->SetFocused(node);
    return S_OK;
  }
  HRESULT CanZoomIn(std::int16_t* can) noexcept override {
    // The answer uses the COM boolean values, -1 for true and 0 for false; at the last step,
    // NVTimelineZoomSteps - 1, it is 0.
    if (!can) return E_POINTER;
    *can = view_->Zoom() < NVTimelineZoomSteps - 1 ? -1 : 0;
    return S_OK;
  }
  HRESULT CanZoomOut(std::int16_t* can) noexcept override {
    if (!can) return E_POINTER;
    *can = view_->Zoom() > 0 ? -1 : 0;
    return S_OK;
  }
  HRESULT ScrollToCursor() noexcept override {
    view_->ScrollToCursor();
    return S_OK;
  }
  HRESULT ShowIntroItem(std::int16_t show) noexcept override { return ShowEnd(TNVItemKind::IntroItem, show); }
  HRESULT GetIntroItem(INVControlItem** item) noexcept override { return Give<INVControlItem>(view_->Intro(), item); }
  HRESULT ShowCreditItem(std::int16_t show) noexcept override { return ShowEnd(TNVItemKind::CreditItem, show); }
  HRESULT GetCreditItem(INVControlItem** item) noexcept override {
    return Give<INVControlItem>(view_->Credit(), item);
  }
  // The range check is left to SetZoom: from step 0, ZoomOut passes -1. A refusal comes back as
  // S_FALSE, which is still a success code.
  HRESULT ZoomIn() noexcept override { return view_->SetZoom(view_->Zoom() + 1) ? S_OK : S_FALSE; }
  HRESULT ZoomOut() noexcept override { return view_->SetZoom(view_->Zoom() - 1) ? S_OK : S_FALSE; }

  // INVTimelineWnd
  HRESULT CreateWindow(HWND parent, RECT* rect, HWND* window) noexcept override {
    if (!rect || !window) return E_POINTER;
    try {
      return view_->CreateViewWindow(parent, *rect, window);
    } catch (...) {
      return E_FAIL;
    }
  }
  HRESULT DestroyWindow() noexcept override { return view_->DestroyViewWindow(); }

  // INVRender
  HRESULT SetRenderSink(INVRenderSink* sink) noexcept override {
    view_->SetSink(sink);
    return S_OK;
  }

private:
  // Any nonzero value shows the item, so -1 and 1 act alike.
  HRESULT ShowEnd(TNVItemKind kind, std::int16_t show) noexcept {
    try {
      view_->ShowEnd(kind, show != 0);
    } catch (...) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }

  std::unique_ptr<TNVView> view_;
};

}  // namespace

LUMIVO_COMPANION_EXPORT HRESULT DllGetClassObjectEx(const GUID* clsid, const GUID* iid, void** obj) {
  // The out pointer is cleared before the other checks, so each later error leaves the caller with
  // null.
  if (!obj) return E_POINTER;
  *obj = nullptr;
  if (!clsid || !iid) return E_INVALIDARG;
  if (*clsid != CLSID_NVTimeline) return CLASS_E_CLASSNOTAVAILABLE;
  return CreateComObject<TNVTimelineMgr>(*iid, obj);
}
