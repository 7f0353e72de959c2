// The skinned list view's drag cursors and auto-scrolling.
#include "controls/lists/KXComCtrls.h"
#include "skin/KXCommon.h"
#include "platform/user/Messages.h"
#include "platform/user/Windows.h"
#include "platform/vcl/Forms.h"

namespace {

// Gives out Screen indices for the program's drag cursors and scrolls a view while a drag hovers
// near its edge. DragOver finds the zone under the pointer and starts a window timer; each Timer
// call then scrolls by the stored distance until the pointer leaves the client area or the scroll
// callback returns false. The names are indexed by the value of TKXListCursor, so both must keep
// the same order.
const char16_t* const kCursorNames[] = {u"DragMultiIcon", u"AutoScrollUp", u"AutoScrollDown", u"AutoScrollLeft",
                                        u"AutoScrollRight"};

struct TCursorSlot {
  TScreen* screen = nullptr;
  TCursor index = crDefault;
};

}  // namespace

TCursor KXListCursor(TKXListCursor which) {
  static TCursorSlot slots[std::size(kCursorNames)];
  const auto n = static_cast<size_t>(which);
  const HCURSOR handle = LoadProgramCursor(kCursorNames[n]);
  if (!handle || !Screen) return crDefault;
  TCursorSlot& slot = slots[n];
  // A new screen (or one whose slot was given away) gets the cursor again.
  if (slot.screen != Screen || Screen->Cursors(slot.index) != handle) {
    slot.screen = Screen;
    slot.index = AddCustomCursor(handle);
  }
  return slot.index;
}

TCursor AutoScrollCursor(TKXAutoScrollDir dir) {
  switch (dir) {
    case TKXAutoScrollDir::Up: return KXListCursor(TKXListCursor::AutoScrollUp);
    case TKXAutoScrollDir::Down: return KXListCursor(TKXListCursor::AutoScrollDown);
    case TKXAutoScrollDir::Left: return KXListCursor(TKXListCursor::AutoScrollLeft);
    case TKXAutoScrollDir::Right: return KXListCursor(TKXListCursor::AutoScrollRight);
    default: return crNone;
  }
}

TKXAutoScroll TKXAutoScroller::DragOver(const TPoint& p, bool horizontal, bool canScroll) {
  const TRect client = view_->ClientRect();
  // The zone is taken anew on each call, even while the timer runs, so the scroll distance follows
  // the pointer.
  zone_ = AutoScrollAt(p, TSize(client.Width(), client.Height()), horizontal, canScroll);
  if (zone_.Dir == TKXAutoScrollDir::None) {
    Stop();
  } else if (!running_ && view_->HandleAllocated()) {
    // If SetTimer fails, running_ stays false and the next DragOver tries again.
    running_ = SetTimer(view_->WindowHandle(), kTimerId, kInterval, nullptr) != 0;
  }
  return zone_;
}

void TKXAutoScroller::Stop() {
  if (running_ && view_->HandleAllocated()) KillTimer(view_->WindowHandle(), kTimerId);
  running_ = false;
  zone_ = TKXAutoScroll();
}

void TKXAutoScroller::Timer() {
  if (!running_) return;
  POINT pt{};
  GetCursorPos(&pt);
  const TPoint p = view_->ScreenToClient(TPoint(pt));
  // The pointer may have left since the last DragOver, so its present position is tested; the
  // distance still comes from that last call.
  if (!PtInRect(view_->ClientRect(), p) || zone_.Dir == TKXAutoScrollDir::None) {
    Stop();
    return;
  }
  if (!scroll_(zone_.Dx, zone_.Dy)) Stop();
}
