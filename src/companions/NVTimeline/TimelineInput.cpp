// Input of the timeline view: selection by click, Ctrl and Shift, keys that
// move the focus, the wheel and the scroll bar, the play-head drag, the edge
// and move gestures with their change notifications, drop feedback, and the
// auto-scroll of drags near the view's edges (a timer on the message clock).
#include <algorithm>
#include <cstdlib>
#include <limits>

#include "companions/NVTimeline/TimelineView.h"

using namespace nvtl;

namespace {

// Lengths are Int64, so with this maximum an item may still grow beyond the value itself.
constexpr Int64 kNoUpperLength = 2147483647;

// A length within the item's limits: a maximum of 2,147,483,647 or one below
// the minimum is no upper bound.
Int64 ClampLength(const TNVNode& node, Int64 length) {
  // With a minimum of 100 and a maximum of 500, 50 becomes 100 and 700 becomes 500. With a maximum
  // of 40, below the minimum, 700 stays 700.
  length = std::max({length, node.minLength, Int64{0}});
  if (node.maxLength != kNoUpperLength && node.maxLength >= node.minLength) length = std::min(length, node.maxLength);
  return length;
}

// A start within the item's limits: a highest start below the lowest is no
// upper bound. Nothing starts before time 0.
Int64 ClampStart(const TNVNode& node, Int64 start) {
  // The floor of 0 comes last and so wins over the item's own limits: with limits -50 and -10, a
  // start of 30 becomes -10 and then 0.
  start = std::max(start, node.minStart);
  if (node.maxStart >= node.minStart) start = std::min(start, node.maxStart);
  return std::max<Int64>(start, 0);
}

// Null counts as a part, so callers can pass the result of a hit test unchecked and leave early
// for empty space.
bool IsPart(const TNVNode* node) {
  if (!node) return true;
  const Integer k = node->Kind();
  return k == 4 || k == 7 || k >= 10006;
}

// A null list counts as 0, so an item without a holder never passes the callers' test for more
// than one.
int SelectedCount(const TNVNode* list) {
  int n = 0;
  if (list)
    for (const TComPtr<TNVNode>& entry : list->Entries()) n += entry->Selected() ? 1 : 0;
  return n;
}

// The walk begins at the node itself, so a node is within itself.
bool IsWithin(const TNVNode* node, const TNVNode* ancestor) {
  for (const TNVNode* n = node; n; n = n->ParentNode())
    if (n == ancestor) return true;
  return false;
}

}  // namespace

void TNVView::SetHot(TNVNode* node) {
  if (node == hot_.Get()) return;
  // Only the boxes of the item left and the item entered change: a mouse
  // passing over the view repaints two boxes, not the view.
  InvalidateHotState(hot_.Get());
  // The old item's box is invalidated before this assignment, while hot_ still holds a reference
  // to that item.
  hot_ = TComPtr<TNVNode>(node);
  InvalidateHotState(node);
}

void TNVView::InvalidateHotState(const TNVNode* node) {
  if (!node || !hwnd_) return;
  // While the layout is dirty the boxes may not match the items any more, so the whole view is
  // drawn again; parts take the same way.
  if (layoutDirty_ || IsPart(node)) {
    Invalidate();
    return;
  }
  for (const TBox& box : boxes_) {
    if (box.Node != node) continue;
    // Headers stand still; the other boxes scroll with the content.
    const RECT rc = box.Role == TBoxRole::RowHeader ? box.Rect : ToClient(box.Rect);
    InvalidateRect(hwnd_, &rc, false);
  }
}

// Goes down from tracks to rows, items and their slots. The intro and credit items are cleared
// apart, through their own members. Nothing is repainted here; that is left to the callers.
void TNVView::ClearAllSelections() {
  for (const TComPtr<TNVNode>& track : tracks_)
    for (const TComPtr<TNVNode>& row : track->Entries()) {
      for (const TComPtr<TNVNode>& item : row->Entries()) {
        item->SetSelected(false);
        if (TNVNode* slots = item->SlotList())
          for (const TComPtr<TNVNode>& slot : slots->Entries()) slot->SetSelected(false);
      }
    }
  for (TNVNode* extra : {intro_.Get(), credit_.Get()})
    if (extra) extra->SetSelected(false);
}

void TNVView::SelectOnly(TNVNode& node) {
  ClearAllSelections();
  // Rows and the kinds 45 and 46 take the focus without being selected, so choosing one leaves the
  // selection empty.
  if (!node.IsList() && node.Kind() != 45 && node.Kind() != 46) node.SetSelected(true);
  SetFocused(&node);
  Invalidate();
}

// Ctrl toggles the one item, Shift selects a range within one list, and a plain press selects
// alone. Shift with the focus in another list, or with no focus, falls through to the plain cases.
void TNVView::ClickSelect(TNVNode& node, WPARAM keys) {
  TNVNode* list = node.Holder();
  if ((keys & MK_CONTROL) && list) {
    node.SetSelected(!node.Selected());
    SetFocused(&node);
  } else if ((keys & MK_SHIFT) && list && focused_ && focused_->Holder() == list) {
    // The range may run either way: with the focus at 5 and a click at 2, the swap gives 2 to 5,
    // both ends included.
    int a = list->IndexOfNode(focused_.Get());
    int b = list->IndexOfNode(&node);
    ClearAllSelections();
    if (a > b) std::swap(a, b);
    for (int i = a; i <= b; ++i) list->Entries()[static_cast<size_t>(i)]->SetSelected(true);
    // The anchor keeps the focus so that further Shift-clicks range from it.
  } else if (node.Selected() && SelectedCount(list) > 1) {
    // Pressed on a selection: it may be dragged; a plain release selects
    // the item alone.
    deferredSelect_ = true;
    SetFocused(&node);
  } else {
    SelectOnly(node);
  }
  Invalidate();
}

// Stores where the press happened, then goes by what was hit: scroll bar, play-head handle or
// ruler, row, item. A press on an item only arms the Pending gesture, which MouseMove turns into a
// drag and MouseUp ends.
void TNVView::MouseDown(POINT pt, WPARAM keys, bool right) {
  lastPt_ = pt;
  downPt_ = pt;
  // Kept beside the point so that GesturePosition can count the scrolling done during the drag.
  downScroll_ = scrollX_;
  downKeys_ = keys;
  deferredSelect_ = false;
  moved_ = false;
  const THit hit = HitTest(pt);
  SetHot(hit.Node);
  TNVNode* node = hit.Node;
  if (!node) return;
  if (right) {
    // A right press on an item already selected keeps the whole selection, and no right press
    // starts a gesture.
    if (!IsPart(node) && !node->IsList() && !node->Selected()) SelectOnly(*node);
    return;
  }
  if (node == scrollPart_.Get()) {
    const TThumbGeometry g = ScrollGeometry();
    const RECT area = RowsArea();
    // A page is nine tenths of the visible width, so some of the old content stays in sight: 900
    // pixels of 1000.
    const int page = std::max<int>(kScrollButton, (area.right - area.left) * 9 / 10);
    if (pt.x < g.Track.left) {
      ScrollBy(-32);
    } else if (pt.x >= g.Track.right) {
      ScrollBy(32);
    } else if (pt.x < g.Thumb.left) {
      ScrollBy(-page);
    } else if (pt.x >= g.Thumb.right) {
      ScrollBy(page);
    } else {
      gesture_ = TGesture::ScrollThumb;
      // The distance from the thumb's left edge to the mouse, so that the thumb does not jump
      // under the pointer on the first move.
      thumbGrab_ = pt.x - g.Thumb.left;
      SetCapture(hwnd_);
    }
    return;
  }
  if (node == handlePart_.Get() || node == rulerPart_.Get()) {
    gesture_ = TGesture::Seek;
    SetCapture(hwnd_);
    // Sent before the first SeekToX, so receivers learn of the seek before its first position. A
    // press on the handle leaves the play-head in place; one on the ruler moves it there at once.
    Notify(WM_TIMELINE_BEGINSEEK, 0, 0);
    if (node == rulerPart_.Get()) SeekToX(pt.x);
    Invalidate();
    return;
  }
  if (IsPart(node)) return;
  if (node->IsList()) {
    // A row (its header or its empty part).
    ClearAllSelections();
    SetFocused(node);
    return;
  }
  ClickSelect(*node, keys);
  // A press with Ctrl or Shift only changes the selection and starts no drag.
  if (keys & (MK_CONTROL | MK_SHIFT)) return;

  // What a drag from here would do.
  dragNode_ = TComPtr<TNVNode>(node);
  // dragNode_ is the item the view changes, recordItem_ the one named to the receivers. They
  // differ only for an overlap.
  recordItem_ = TComPtr<TNVNode>(node);
  gesture_ = TGesture::None;
  // The edge zones are tested before the clip move, so a clip pressed at its edge is trimmed and
  // not moved.
  if (IsTimeline() && hit.Zone == TZone::RightEdge) {
    changeType_ = node->IsClip() ? TNVChangeType::TrimRight : TNVChangeType::Length;
    origPos_ = node->start + node->length;
    gesture_ = TGesture::Pending;
  } else if (IsTimeline() && hit.Zone == TZone::LeftEdge) {
    changeType_ = TNVChangeType::TrimLeft;
    origPos_ = node->start;
    gesture_ = TGesture::Pending;
  } else if (IsTimeline() && node->IsClip()) {
    changeType_ = TNVChangeType::ClipMove;
    origPos_ = node->start;
    gesture_ = TGesture::Pending;
  } else if (IsTimeline() && node->Kind() == 45 && !IsStandard()) {
    // The transition of item i sets the overlap of items i - 1 and i.
    TNVNode* item = node->ParentNode();
    TNVNode* row = item ? item->Holder() : nullptr;
    const int index = row ? row->IndexOfNode(item) : -1;
    // The first item has none before it to overlap, so no gesture starts. For index 3 the start of
    // item 3 is dragged, while the record names item 2.
    if (index >= 1) {
      changeType_ = TNVChangeType::Overlap;
      dragNode_ = TComPtr<TNVNode>(item);
      recordItem_ = row->Entries()[static_cast<size_t>(index - 1)];
      origPos_ = item->start;
      gesture_ = TGesture::Pending;
    }
  } else if (node->Kind() == 43 || node->Kind() == 44) {
    changeType_ = TNVChangeType::MainMove;
    origPos_ = node->start;
    gesture_ = TGesture::Pending;
  }
  if (gesture_ == TGesture::None) {
    dragNode_.Reset();
    recordItem_.Reset();
    return;
  }
  // The trims compute from these values and not from the last step, so limits hit on the way leave
  // no error behind when the mouse comes back.
  origStart_ = dragNode_->start;
  origLength_ = dragNode_->length;
  origTrimIn_ = dragNode_->trimIn;
  lastPos_ = origPos_;
  SetCapture(hwnd_);
}

Int64 TNVView::GesturePosition(int clientX) const {
  // Both points are taken in content coordinates. Pressed at 300 with scroll 0, and now at 350
  // with scroll 40, gives 90 pixels, so the position also moves when only the content scrolls.
  const Int64 pixels = static_cast<Int64>(clientX + scrollX_) - (downPt_.x + downScroll_);
  return origPos_ + pixels * kTimePerPixel[zoom_];
}

void TNVView::MouseMove(POINT pt, WPARAM keys) {
  (void)keys;
  const POINT before = lastPt_;
  lastPt_ = pt;
  switch (gesture_) {
    case TGesture::None: {
      // Only compared and never followed, because SetHot may release the node behind it.
      const TNVNode* was = hot_.Get();
      SetHot(HitTest(pt).Node);
      if (hot_ && hot_.Get() == was && IsTimeline() && (hot_->IsClip() || hot_->IsMainLike())) {
        // The edge grips follow the mouse: the box is drawn again when the
        // mouse goes onto a grip or off it (a new hot item's box already is).
        const RECT rc = ClientRectOf(hot_.Get());
        if (GripAt(*hot_, rc, before) != GripAt(*hot_, rc, pt)) InvalidateRect(hwnd_, &rc, false);
      }
      TRACKMOUSEEVENT tme;
      tme.dwFlags = TME_LEAVE;
      tme.hwndTrack = hwnd_;
      // Windows drops the request once the leave message has come, so it is made again on each
      // move.
      TrackMouseEvent(&tme);
      return;
    }
    case TGesture::Seek:
      SeekToX(pt.x);
      AutoScrollCheck(pt);
      return;
    case TGesture::ScrollThumb: {
      const TThumbGeometry g = ScrollGeometry();
      const int free = (g.Track.right - g.Track.left) - (g.Thumb.right - g.Thumb.left);
      // With 400 free pixels and a scroll range of 2000, a thumb 100 pixels into the track gives
      // 500. A thumb that fills the track leaves 0 free, hence the test before the division. The
      // product is formed in Int64 so that it cannot overflow an int.
      if (free > 0) SetScroll(static_cast<int>(static_cast<Int64>(pt.x - thumbGrab_ - g.Track.left) * MaxScroll() / free));
      return;
    }
    case TGesture::Pending: {
      const int distance = std::max(std::abs(pt.x - downPt_.x), std::abs(pt.y - downPt_.y));
      // All changes but MainMove follow from the first pixel; MainMove waits for kDragThreshold,
      // so a slightly shaky click does not become a drag. The distance is the larger of the two
      // axes, not the diagonal.
      const bool edge = changeType_ != TNVChangeType::MainMove;
      if (distance == 0 || (!edge && distance < kDragThreshold)) return;
      // A real drag keeps the multiple selection, which MouseUp would otherwise reduce to the
      // pressed item.
      deferredSelect_ = false;
      gesture_ = edge ? TGesture::Edge : TGesture::MoveDrag;
      if (edge) {
        // An edge drag changes the item at once; a move drag changes nothing until the drop.
        GestureStep(pt);
      } else {
        moved_ = true;
        SetHot(HitTest(pt).Node);
        Invalidate();
      }
      AutoScrollCheck(pt);
      return;
    }
    case TGesture::Edge:
      SetHot(HitTest(pt).Node);
      // Moving straight up or down changes no time, so no step is sent.
      if (pt.x != before.x) GestureStep(pt);
      AutoScrollCheck(pt);
      return;
    case TGesture::MoveDrag:
      SetHot(HitTest(pt).Node);
      Invalidate();
      AutoScrollCheck(pt);
      return;
  }
}

// Offers each step to the receivers first and applies it here only if they left the item's start
// and length alone. From 1000 to 1250 the record carries a change of 250 and a position before of
// 1000.
void TNVView::GestureStep(POINT pt) {
  if (!dragNode_ || !recordItem_) return;
  const Int64 lastPos = lastPos_;
  const Int64 position = GesturePosition(pt.x);
  if (position == lastPos) return;
  moved_ = true;
  // Stored before the notification, so a step entered again during that call measures from the new
  // position.
  lastPos_ = position;
  TNVChangeRecord record;
  // The record lives on this stack frame, so its pointer is good only until the method returns.
  record.Item = recordItem_.Get();
  record.ChangeType = static_cast<std::int32_t>(changeType_);
  record.ChangeValue = position - lastPos;
  record.BeforePos = lastPos;
  // Receivers may end the gesture during the call, which resets both members; these references
  // keep the nodes alive for the comparison after it.
  TComPtr<TNVNode> keep = dragNode_, keepRecord = recordItem_;
  const Int64 startBefore = keep->start, lengthBefore = keep->length;
  Notify(WM_TIMELINE_CHANGING, reinterpret_cast<WPARAM>(&record), 0);
  if (gesture_ != TGesture::Edge || dragNode_.Get() != keep.Get()) return;  // the gesture ended during the call
  if (keep->start == startBefore && keep->length == lengthBefore) ApplyOwnStep(position);
  ModelChanged();
}

// The view's own change of the dragged item, from where the gesture began
// to the mouse's position, within the item's limits.
void TNVView::ApplyOwnStep(Int64 position) {
  TNVNode& node = *dragNode_;
  // A clip stops at the clips beside it in its row.
  const TNVNode* before = nullptr;
  const TNVNode* after = nullptr;
  if (node.IsClip() && node.Holder()) {
    const auto& entries = node.Holder()->Entries();
    const int index = node.Holder()->IndexOfNode(&node);
    if (index > 0) before = entries[static_cast<size_t>(index - 1)].Get();
    if (index >= 0 && static_cast<size_t>(index) + 1 < entries.size()) after = entries[static_cast<size_t>(index + 1)].Get();
  }
  // Carries a change of length or start on to what follows: the later items of the main row and
  // the credit item. If item 2 grows by 300, item 3 and those after it start 300 later. The intro
  // item shifts the main row from its first entry. Items in other rows stay.
  auto rippleAfter = [&](TNVNode& item, Int64 shift) {
    if (shift == 0) return;
    TNVNode* row = item.Holder();
    const bool main = row && row->Kind() == 20;
    const bool intro = &item == intro_.Get();
    if (main || intro) {
      TNVNode* mainRow = intro ? (tracks_[0]->Entries().empty() ? nullptr : tracks_[0]->Entries()[0].Get()) : row;
      const int from = intro ? 0 : mainRow->IndexOfNode(&item) + 1;
      if (mainRow)
        for (size_t i = static_cast<size_t>(from); i < mainRow->Entries().size(); ++i)
          mainRow->Entries()[i]->start += shift;
      if (credit_) credit_->start += shift;
    }
  };
  switch (changeType_) {
    case TNVChangeType::Length: {
      // The start stands still and the mouse sets the end, so the length is the position less the
      // start.
      const Int64 length = ClampLength(node, position - node.start);
      const Int64 shift = length - node.length;
      node.length = length;
      rippleAfter(node, shift);
      break;
    }
    case TNVChangeType::Overlap: {
      // This is the item before the transition, and hides the neighbouring clip of the same name
      // above.
      TNVNode& before = *recordItem_;
      const Int64 end = before.start + before.length;
      // The start stays between full overlap and none. With an item before it from 0 to 1000 and a
      // length of 600, it ranges from 400 to 1000, so a position of 250 gives 400. The min below
      // keeps the bounds of std::clamp in order, as it requires.
      const Int64 lowest = std::max(before.start, end - node.length);
      const Int64 start = std::clamp(position, std::min(lowest, end), end);
      const Int64 shift = start - node.start;
      node.start = start;
      rippleAfter(node, shift);
      break;
    }
    case TNVChangeType::TrimLeft: {
      // The end stands still. A start of 1000, length 500 and trimIn 200 allow a start no earlier
      // than 800; dragged to 900, the length becomes 600 and trimIn 100.
      const Int64 end = origStart_ + origLength_;
      Int64 lowest = std::max({node.minStart, origStart_ - origTrimIn_, before ? before->start + before->length : 0,
                               Int64{0}});
      // At least one unit of length remains, even without a minimum length.
      Int64 highest = end - std::max<Int64>(node.minLength, 1);
      if (node.maxStart >= node.minStart) highest = std::min(highest, node.maxStart);
      // Limits that contradict each other leave the edge where it was.
      const Int64 start = lowest <= highest ? std::clamp(position, lowest, highest) : origStart_;
      node.start = start;
      node.length = end - start;
      node.trimIn = origTrimIn_ + (start - origStart_);
      break;
    }
    case TNVChangeType::TrimRight: {
      // With 400 up to the next clip and an original length of 450, a drag to 600 gives 450; with
      // an original length of 300 it gives 400.
      Int64 length = ClampLength(node, position - node.start);
      // Up to the next clip; one that overlapped it already grows no further.
      if (after && length > after->start - node.start)
        length = std::max(after->start - node.start, std::min(origLength_, length));
      node.length = length;
      node.trimOut = node.trimIn + node.length;
      break;
    }
    case TNVChangeType::ClipMove: {
      // The neighbours are applied after the item's own limits and win over them. Between a clip
      // ending at 500 and one starting at 2000, a length of 600 can start from 500 to 1400. A gap
      // too small for the clip puts it back where the drag began.
      const Int64 lowest = before ? before->start + before->length : 0;
      const Int64 highest = after ? after->start - node.length : std::numeric_limits<Int64>::max();
      const Int64 start = ClampStart(node, position);
      node.start = lowest <= highest ? std::clamp(start, lowest, highest) : origStart_;
      break;
    }
    default:
      break;
  }
}

void TNVView::MouseUp(POINT pt, bool captureLost) {
  lastPt_ = pt;
  // The receivers of the notifications ask for the item under the mouse.
  SetHot(HitTest(pt).Node);
  const TGesture gesture = gesture_;
  // The gesture is cleared before the capture is released, because ReleaseCapture sends
  // WM_CAPTURECHANGED and whatever that runs should find no gesture.
  gesture_ = TGesture::None;
  StopAutoScroll();
  if (GetCapture() == hwnd_) ReleaseCapture();
  switch (gesture) {
    case TGesture::Seek:
      Notify(WM_TIMELINE_ENDSEEK, 0, 0);
      break;
    case TGesture::Edge:
      // Sums up the whole drag in one record: from 1000 to 1600 the change is 600, whatever steps
      // led there. It is sent even when the capture was lost, since the steps have already been
      // applied.
      if (moved_ && dragNode_ && recordItem_) {
        TComPtr<TNVNode> keep = recordItem_, keepDrag = dragNode_;
        TNVChangeRecord record;
        record.Item = keep.Get();
        record.ChangeType = static_cast<std::int32_t>(changeType_);
        record.ChangeValue = lastPos_ - origPos_;
        record.BeforePos = origPos_;
        Notify(WM_TIMELINE_CHANGED, reinterpret_cast<WPARAM>(&record), 0);
      }
      break;
    case TGesture::MoveDrag:
      // A drag whose mouse was taken away drops nothing.
      if (!captureLost) EndMoveDrag(pt);
      break;
    case TGesture::Pending:
      // The mouse never moved far enough for a drag, so the press on a multiple selection now
      // counts as a plain click.
      if (deferredSelect_ && dragNode_ && !captureLost) SelectOnly(*dragNode_);
      break;
    default:
      break;
  }
  deferredSelect_ = false;
  dragNode_.Reset();
  recordItem_.Reset();
  // Tested again because the receivers may have changed the items under the mouse.
  SetHot(HitTest(pt).Node);
  ModelChanged();
}

// Moves nothing itself: it works out what was dropped on what and leaves the change to the
// receivers. A drop on empty space or on the dragged item sends nothing.
void TNVView::EndMoveDrag(POINT pt) {
  TComPtr<TNVNode> dragged = dragNode_;
  if (!dragged) return;
  const THit hit = HitTest(pt);
  TComPtr<TNVNode> target(hit.Node);
  if (!target || target.Get() == dragged.Get()) return;
  const Integer kind = target->Kind();
  TNVNode* list = dragged->Holder();
  if (dragged->Selected() && SelectedCount(list) > 1) {
    // The selection dropped on an item: photo slots onto a slot, main items
    // onto a main item (a slot standing for its style) or the row's end.
    TComPtr<TNVNode> dest;
    TComPtr<TNVNode> destList;
    if (dragged->Kind() == 44 && kind == 44) {
      dest = target;
      destList = TComPtr<TNVNode>(target->Holder());
    } else if (dragged->Kind() == 43 && (kind == 43 || kind == 44 || kind == 20)) {
      // A row as the target gives a null destination, which stands for its end; a slot gives its
      // parent item.
      dest = kind == 20 ? TComPtr<TNVNode>() : kind == 44 ? TComPtr<TNVNode>(target->ParentNode()) : target;
      destList = kind == 20 ? target : TComPtr<TNVNode>(dest ? dest->Holder() : nullptr);
    }
    // Pairs that do not fit, such as several slots dropped on a main item, end here without a
    // notification.
    if (!destList) return;
    // The parameters lose their types, so the pointers are first cast to the interfaces that
    // receivers must read them back as. A null dest stays null through the cast.
    Notify(WM_TIMELINE_MOVED, reinterpret_cast<WPARAM>(static_cast<INVControlItem*>(dest.Get())),
           reinterpret_cast<LPARAM>(static_cast<INVItemList*>(destList.Get())));
    return;
  }
  TNVChangeType type;
  // A slot of the dragged item itself takes the drop as DropOnItem; a slot of another item means a
  // move.
  if (kind == 45 || kind == 46 || (kind == 44 && IsWithin(target.Get(), dragged.Get())))
    type = TNVChangeType::DropOnItem;
  else if (kind == 43 || kind == 44 || kind == 20)
    type = TNVChangeType::MainMove;
  else
    return;
  TNVChangeRecord record;
  record.Item = dragged.Get();
  record.ChangeType = static_cast<std::int32_t>(type);
  record.ChangeValue = static_cast<Int64>(pt.x + scrollX_ - downPt_.x - downScroll_) * kTimePerPixel[zoom_];
  record.BeforePos = origPos_;
  Notify(WM_TIMELINE_CHANGED, reinterpret_cast<WPARAM>(&record), 0);
}

void TNVView::SeekToX(int clientX) {
  // The header column is taken off only in the timeline mode, and positions left of the start give
  // time 0.
  const Int64 time = std::max<Int64>(0, XToTime(clientX - (IsTimeline() ? kHeaderWidth : 0) + scrollX_));
  // Set before the notification, so a receiver that asks for the cursor time gets the new one.
  cursor_ = time;
  Invalidate();
  Int64 value = time;
  Notify(WM_TIMELINE_SEEK, reinterpret_cast<WPARAM>(&value), 0);
}

void TNVView::KeyDown(UINT key) {
  TNVNode* focused = focused_.Get();
  if (!focused || (key != VK_LEFT && key != VK_RIGHT && key != VK_HOME && key != VK_END)) return;
  // The entries the focus walks: a row, or the photo slots of all styles.
  std::vector<TNVNode*> order;
  // The slots of all items in the row form one line, so Right on the last slot of one item goes to
  // the first slot of the next.
  if (focused->Kind() == 44) {
    TNVNode* style = focused->ParentNode();
    TNVNode* row = style ? style->Holder() : nullptr;
    if (!row) return;
    for (const TComPtr<TNVNode>& item : row->Entries())
      if (TNVNode* slots = item->SlotList())
        for (const TComPtr<TNVNode>& slot : slots->Entries()) order.push_back(slot.Get());
  } else if (TNVNode* row = focused->Holder()) {
    for (const TComPtr<TNVNode>& item : row->Entries()) order.push_back(item.Get());
  } else {
    return;
  }
  const auto at = std::find(order.begin(), order.end(), focused);
  if (at == order.end() || order.empty()) return;
  int index = static_cast<int>(at - order.begin());
  const int last = static_cast<int>(order.size()) - 1;
  // Left and Right stop at the ends and do not wrap around.
  const int next = key == VK_LEFT ? std::max(0, index - 1) : key == VK_RIGHT ? std::min(last, index + 1)
                   : key == VK_HOME ? 0
                                    : last;
  TNVNode* target = order[static_cast<size_t>(next)];
  // A negative key state means that the key is down. Shift only adds to the selection, so going
  // back over selected entries does not deselect them.
  if (GetKeyState(VK_SHIFT) < 0) {
    target->SetSelected(true);
    SetFocused(target);
  } else {
    SelectOnly(*target);
  }
  // Keep the new focus in view.
  const TBox* box = BoxOf(target);
  const RECT area = RowsArea();
  if (box) {
    const int width = area.right - area.left;
    if (box->Rect.left < scrollX_) SetScroll(box->Rect.left - kPad);
    else if (box->Rect.right > scrollX_ + width) SetScroll(box->Rect.right - width + kPad);
  }
  Invalidate();
}

// One wheel notch of 120 scrolls 48 pixels, forward to the left; the product comes before the
// division, so half a notch still gives 24.
void TNVView::Wheel(int delta) { ScrollBy(-delta * 48 / 120); }

void TNVView::ScrollBy(int dx) { SetScroll(scrollX_ + dx); }

// The scroll position is changed here for the bar, wheel, keys and drags alike, so the limits hold
// for all of them. The layout is brought up to date before the limit is asked for.
void TNVView::SetScroll(int x) {
  EnsureLayout();
  x = std::clamp(x, 0, MaxScroll());
  if (x == scrollX_) return;
  scrollX_ = x;
  // The content moved under a mouse that may be standing still, so the hot item is looked up again
  // at its last point.
  if (hwnd_) SetHot(HitTest(lastPt_).Node);
  Invalidate();
}

void TNVView::ScrollToCursor() {
  EnsureLayout();
  const RECT area = RowsArea();
  const int width = area.right - area.left;
  int x = 0;
  if (IsTimeline()) {
    x = TimeToX(cursor_);
  } else {
    // The storyboard cell whose time holds the play-head.
    const TBox* found = nullptr;
    // An end time belongs to the next cell, not to this one. Where two items overlap, the later
    // box wins because the loop runs on.
    for (const TBox& box : boxes_)
      if (box.Role == TBoxRole::Item && cursor_ >= box.Node->start && cursor_ < box.Node->start + box.Node->length)
        found = &box;
    if (!found) return;
    // A cell already in full view is left where it is, so playback does not shift the storyboard
    // within it.
    if (found->Rect.left >= scrollX_ && found->Rect.right <= scrollX_ + width) return;
    SetScroll(found->Rect.left - kPad);
    return;
  }
  // Scrolls only when the play-head is out of view or within kPad of the right edge, and then puts
  // it kPad from the left.
  if (x < scrollX_ || x >= scrollX_ + width - kPad) SetScroll(x - kPad);
}

void TNVView::DragFeedback(Integer kind, POINT pt, Integer state) {
  if (kind < 0 || state == 1) {
    DragFeedbackEnd();
    return;
  }
  // Kept for AutoScrollTick, which has no mouse point of its own.
  lastPt_ = pt;
  dropActive_ = true;
  const THit hit = HitTest(pt);
  // Only an item of the same kind as the one dragged shows as a target; elsewhere the drag stays
  // active, so it can still auto-scroll.
  const bool show = hit.Node && !IsPart(hit.Node) && hit.Node->Kind() == kind;
  if (show != dropShown_ || hit.Node != dropTarget_.Get() || (show && pt.x != dropPt_.x)) Invalidate();
  dropShown_ = show;
  dropTarget_ = TComPtr<TNVNode>(show ? hit.Node : nullptr);
  dropPt_ = pt;
  AutoScrollCheck(pt);
}

void TNVView::DragFeedbackEnd() {
  if (dropShown_) Invalidate();
  dropShown_ = false;
  dropActive_ = false;
  dropTarget_.Reset();
  StopAutoScroll();
}

void TNVView::AutoScrollCheck(POINT pt) {
  const RECT area = RowsArea();
  // Each side needs room left to scroll, so the timer does not start at the end of the content.
  const bool left = pt.x < area.left + kAutoScrollZone && scrollX_ > 0;
  const bool right = pt.x >= area.right - kAutoScrollZone && scrollX_ < MaxScroll();
  if (left || right) {
    // A SetTimer that fails leaves the flag false, and the next check tries again.
    if (!autoScrolling_ && hwnd_) autoScrolling_ = SetTimer(hwnd_, kAutoScrollTimer, kAutoScrollMs, nullptr) != 0;
  } else {
    StopAutoScroll();
  }
}

void TNVView::StopAutoScroll() {
  if (autoScrolling_ && hwnd_) KillTimer(hwnd_, kAutoScrollTimer);
  autoScrolling_ = false;
}

void TNVView::AutoScrollTick() {
  // A pending press and the scroll thumb are left out: the first is no drag yet, and the second
  // sets the scroll position itself.
  const bool dragging = gesture_ == TGesture::Edge || gesture_ == TGesture::MoveDrag || gesture_ == TGesture::Seek ||
                        dropActive_;
  if (!dragging) {
    StopAutoScroll();
    return;
  }
  const RECT area = RowsArea();
  const POINT pt = lastPt_;
  // The speed grows with the depth in the zone: 5 pixels in gives 13 per tick, and the added part
  // ends at kAutoScrollZone even if the mouse is far outside.
  int step = 0;
  if (pt.x < area.left + kAutoScrollZone)
    step = -(8 + std::min(kAutoScrollZone, static_cast<int>(area.left + kAutoScrollZone - pt.x)));
  else if (pt.x >= area.right - kAutoScrollZone)
    step = 8 + std::min(kAutoScrollZone, static_cast<int>(pt.x - (area.right - kAutoScrollZone)));
  const int before = scrollX_;
  ScrollBy(step);
  // SetScroll clamped the step to nothing, so the end is reached and the timer can stop.
  if (scrollX_ == before) {
    StopAutoScroll();
    return;
  }
  // The dragged edge, item or play-head goes along with the content.
  if (gesture_ == TGesture::Edge) GestureStep(pt);
  else if (gesture_ == TGesture::Seek) SeekToX(pt.x);
  Invalidate();
}
