// Laying the timeline view out and finding what is under a point.
//
// Timeline modes: the ruler on top, the row header column on the left, the
// rows in lane order below the ruler (the main row taller for its
// thumbnails), the scroll bar at the bottom; items are placed by start and
// length at the zoom's time per pixel. Storyboard modes: the main row only,
// as equal cells (intro, main items, credit), with a transition cell before
// every main item in advanced mode; in standard mode a style cell is a head
// strip and one cell per photo slot.
#include <algorithm>

#include "companions/NVTimeline/TimelineView.h"

using namespace nvtl;

namespace {

RECT Rect(int l, int t, int r, int b) { return RECT{l, t, r, b}; }

// The right and bottom edges are outside, so two boxes sharing an edge never both claim a point,
// and a box of zero width holds none.
bool Inside(const RECT& rc, POINT pt) { return pt.x >= rc.left && pt.x < rc.right && pt.y >= rc.top && pt.y < rc.bottom; }

// The position in the track matters for kind 21 alone: its first row is Music and each later one
// Voice. Kind 20 takes the default, Main.
TNVRowIcon IconOfRow(const TNVNode& row, int indexInTrack) {
  switch (row.Kind()) {
    case 21:
      return indexInTrack == 0 ? TNVRowIcon::Music : TNVRowIcon::Voice;
    case 22:
      return TNVRowIcon::Subtitle;
    case 23:
      return TNVRowIcon::Effect;
    case 24:
      return TNVRowIcon::ClipArt;
    case 25:
      return TNVRowIcon::PresetAudio;
    default:
      return TNVRowIcon::Main;
  }
}

}  // namespace

// The result is in content pixels, before scrolling and the header column are applied. Clamping
// happens in 64 bits before the narrowing to int, which leaves room for the small offsets added
// later. Time 0 lands on kPad, not on 0.
int TNVView::TimeToX(Int64 time) const {
  return kPad + static_cast<int>(std::clamp<Int64>(time / kTimePerPixel[zoom_], -(1 << 28), 1 << 28));
}

// Undoes TimeToX only to the pixel, since that division drops the remainder. The cast comes before
// the multiplication so the product is 64 bits wide. A point left of kPad gives a negative time.
Int64 TNVView::XToTime(int contentX) const { return static_cast<Int64>(contentX - kPad) * kTimePerPixel[zoom_]; }

// Without a window the client rectangle stays zero, and the max calls then give an empty area
// instead of an inverted one. The same holds for a window smaller than the header or ruler.
RECT TNVView::RowsArea() const {
  RECT client{};
  if (hwnd_) GetClientRect(hwnd_, &client);
  const int left = IsTimeline() ? kHeaderWidth : 0;
  const int top = IsTimeline() ? kRulerHeight : 0;
  return Rect(left, top, std::max<int>(left, client.right), std::max<int>(top, client.bottom - kScrollBarHeight));
}

RECT TNVView::ScrollBarRect() const {
  RECT client{};
  if (hwnd_) GetClientRect(hwnd_, &client);
  const int left = IsTimeline() ? kHeaderWidth : 0;
  return Rect(left, std::max<int>(0, client.bottom - kScrollBarHeight), std::max<int>(left, client.right),
              client.bottom);
}

// Only x moves, as there is no vertical scrolling. Row header boxes are already stored in client
// coordinates and must not go through here.
RECT TNVView::ToClient(const RECT& content) const {
  const int dx = (IsTimeline() ? kHeaderWidth : 0) - scrollX_;
  return Rect(content.left + dx, content.top, content.right + dx, content.bottom);
}

// Depends on contentWidth_, which the layout sets, so the answer is current only after
// EnsureLayout. Content narrower than the view gives 0.
int TNVView::MaxScroll() const {
  const RECT area = RowsArea();
  return std::max(0, contentWidth_ - (area.right - area.left));
}

// The right edge is reckoned from the left one, so an odd width is not lost to the halving: a
// width of 9 would run from x - 4 to x + 5.
RECT TNVView::HandleRect() const {
  const int x = ToClient(Rect(TimeToX(cursor_), 0, 0, 0)).left;
  return Rect(x - kHandleWidth / 2, kRulerHeight - 14, x - kHandleWidth / 2 + kHandleWidth, kRulerHeight);
}

// The thumb is to the track as the view is to the content. With a track of 400, a view of 500 and
// content of 2000 the thumb is 100 wide; the scroll range is then 1500, so scrollX_ 750 puts the
// thumb 300 * 750 / 1500 = 150 into the track.
TNVView::TThumbGeometry TNVView::ScrollGeometry() const {
  const RECT bar = ScrollBarRect();
  TThumbGeometry g;
  g.Track = Rect(bar.left + kScrollButton, bar.top, std::max<int>(bar.left + kScrollButton, bar.right - kScrollButton),
                 bar.bottom);
  const int trackWidth = g.Track.right - g.Track.left;
  const RECT area = RowsArea();
  const int view = area.right - area.left;
  const int content = std::max(contentWidth_, view);
  int thumb = content > 0 ? static_cast<int>(static_cast<Int64>(trackWidth) * view / std::max(content, 1)) : trackWidth;
  // The lower bound is itself capped by the track width, because std::clamp needs its low bound
  // not to exceed its high one.
  thumb = std::clamp(thumb, std::min(16, trackWidth), trackWidth);
  const int maxScroll = MaxScroll();
  const int left = g.Track.left + (maxScroll > 0 ? static_cast<int>(static_cast<Int64>(trackWidth - thumb) *
                                                                    scrollX_ / maxScroll)
                                                 : 0);
  g.Thumb = Rect(left, bar.top, left + thumb, bar.bottom);
  return g;
}

// Rebuilds the boxes only when marked dirty or when the client size has changed. A rebuild clears
// boxes_, so any TBox pointer obtained earlier is dead afterwards.
void TNVView::EnsureLayout() {
  RECT client{};
  if (hwnd_) GetClientRect(hwnd_, &client);
  if (!layoutDirty_ && client.right == layoutWidth_ && client.bottom == layoutHeight_) return;
  layoutWidth_ = client.right;
  layoutHeight_ = client.bottom;
  layoutDirty_ = false;
  boxes_.clear();
  if (IsTimeline())
    LayoutTimeline(client.bottom);
  else
    LayoutStoryboard(client.bottom);
  // Must follow the layout, since MaxScroll reads the new contentWidth_; shorter content pulls the
  // scroll position back.
  scrollX_ = std::clamp(scrollX_, 0, MaxScroll());
}

// The boxes of a main item's parts: its photo slots (styles), and its
// transition and motion marks (advanced mode).
void TNVView::AddMainItemBoxes(TNVNode& item, const RECT& rect) {
  // The intro and credit cells are passed in too and leave here without any part boxes.
  if (item.Kind() != 43) return;
  if (IsStandard()) {
    TNVNode* slots = item.SlotList();
    if (!slots) return;
    const auto& entries = slots->Entries();
    for (size_t i = 0; i < entries.size(); ++i) {
      RECT rc;
      if (IsTimeline()) {
        // Slot times count from the start of the style: a style at 10000 with a slot from 2000 to
        // 5000 gives a box from 12000 to 15000.
        const TNVSlotData t = item.SlotTimes(static_cast<int>(i));
        rc = Rect(TimeToX(item.start + t.Start), rect.top + 2, TimeToX(item.start + t.Stop), rect.bottom - 2);
        // At a coarse zoom both ends can fall on one pixel, and an empty box could not be hit.
        rc.right = std::max(rc.right, rc.left + 1);
      } else {
        const int left = rect.left + kStyleHead + static_cast<int>(i) * kSlotWidth;
        rc = Rect(left + 2, rect.top + 2, left + kSlotWidth - 2, rect.bottom - 2);
      }
      boxes_.push_back({entries[i].Get(), TBoxRole::Slot, rc, 0});
    }
    return;
  }
  if (IsTimeline()) {
    if (TNVNode* t = item.TransitionNode())
      boxes_.push_back({t, TBoxRole::Transition,
                        Rect(rect.left + 2, rect.top + 2, rect.left + 2 + kMarkSize, rect.top + 2 + kMarkSize), 0});
    if (TNVNode* m = item.MotionNode(); m && item.mediaKind == 1)
      boxes_.push_back({m, TBoxRole::Motion,
                        Rect(rect.right - 2 - kMarkSize, rect.top + 2, rect.right - 2, rect.top + 2 + kMarkSize), 0});
  } else if (TNVNode* m = item.MotionNode(); m && item.mediaKind == 1) {
    // Measured from the thumbnail height, not from rect.bottom, because a storyboard cell goes on
    // below the thumbnail with its caption strip.
    boxes_.push_back({m, TBoxRole::Motion,
                      Rect(rect.right - 2 - kMarkSize, rect.top + kCellThumbHeight - 2 - kMarkSize, rect.right - 2,
                           rect.top + kCellThumbHeight - 2),
                      0});
  }
}

void TNVView::LayoutTimeline(int height) {
  (void)height;
  int y = kRulerHeight;
  Int64 end = 0;
  for (int lane = 0; lane < 6; ++lane) {
    TNVNode* track = tracks_[lane].Get();
    const auto& rows = track->Entries();
    for (size_t r = 0; r < rows.size(); ++r) {
      TNVNode& row = *rows[r];
      const int h = lane == 0 ? kMainRowHeight : kRowHeight;
      const int icon = static_cast<int>(IconOfRow(row, static_cast<int>(r)));
      // The band reaches as far right as TimeToX can go, give or take the padding, so a point
      // beyond the last item still finds its row.
      boxes_.push_back({&row, TBoxRole::RowBand, Rect(0, y, 1 << 28, y + h), icon});
      // Stored in client coordinates, unlike the other boxes, so the header stays put while the
      // items scroll.
      boxes_.push_back({&row, TBoxRole::RowHeader, Rect(0, y, kHeaderWidth, y + h), icon});
      auto place = [&](TNVNode& item) {
        const RECT rc = Rect(TimeToX(item.start), y + 2, std::max(TimeToX(item.start + item.length),
                                                                   TimeToX(item.start) + 1),
                             y + h - 2);
        boxes_.push_back({&item, TBoxRole::Item, rc, icon});
        end = std::max(end, item.start + item.length);
        if (lane == 0) AddMainItemBoxes(item, rc);
      };
      // The intro and credit are not entries of the row, so they are placed separately, and only
      // with the first main row.
      if (lane == 0 && r == 0 && intro_) place(*intro_);
      for (const TComPtr<TNVNode>& item : row.Entries()) place(*item);
      if (lane == 0 && r == 0 && credit_) place(*credit_);
      y += h;
    }
  }
  // The cursor counts as content, so its handle can be scrolled to even past the last item.
  end = std::max(end, cursor_);
  contentWidth_ = TimeToX(end) + kPad + 64;
}

void TNVView::LayoutStoryboard(int height) {
  // The minimum keeps the band 2 pixels taller than the cells when the window is very low.
  const int bottom = std::max(kPad + kCellThumbHeight + 20, height - kScrollBarHeight);
  const auto& rows = tracks_[0]->Entries();
  TNVNode* row = rows.empty() ? nullptr : rows.front().Get();
  if (row) boxes_.push_back({row, TBoxRole::RowBand, Rect(0, 0, 1 << 28, bottom), 0});
  const int top = kPad;
  const int cellBottom = top + kCellThumbHeight + 18;  // thumbnail and caption strip
  int x = kPad;
  // Each call advances x, so the order of the calls is the order on screen. The intro and credit
  // get cells even when there is no main row.
  auto cell = [&](TNVNode& item) {
    int width = kCellWidth;
    // A style without slots keeps the room of one. Three slots give kStyleHead + 3 * kSlotWidth,
    // the same spacing AddMainItemBoxes uses for the slot boxes.
    if (IsStandard() && item.Kind() == 43 && item.SlotList())
      width = kStyleHead + std::max<int>(1, static_cast<int>(item.SlotList()->Entries().size())) * kSlotWidth;
    if (!IsStandard() && item.Kind() == 43) {
      if (TNVNode* t = item.TransitionNode())
        boxes_.push_back({t, TBoxRole::Transition,
                          Rect(x, top + (kCellThumbHeight - kTransitionCell) / 2, x + kTransitionCell,
                               top + (kCellThumbHeight + kTransitionCell) / 2),
                          0});
      // The space is taken even when the item has no transition node, which keeps the cells evenly
      // spaced.
      x += kTransitionCell + 4;
    }
    const RECT rc = Rect(x, top, x + width, cellBottom);
    boxes_.push_back({&item, TBoxRole::Item, rc, 0});
    // In standard mode the slots get only the thumbnail part, leaving the caption strip to the
    // item itself.
    AddMainItemBoxes(item, IsStandard() ? Rect(rc.left, rc.top, rc.right, rc.top + kCellThumbHeight) : rc);
    x += width + (IsStandard() ? kPad : 4);
  };
  if (intro_) cell(*intro_);
  if (row)
    for (const TComPtr<TNVNode>& item : row->Entries()) cell(*item);
  if (credit_) cell(*credit_);
  contentWidth_ = x + kPad;
}

// A row owns two boxes; its header is skipped because that one is not in content coordinates. The
// pointer lasts until the next rebuild.
const TBox* TNVView::BoxOf(const TNVNode* node) const {
  for (const TBox& box : boxes_)
    if (box.Node == node && box.Role != TBoxRole::RowHeader) return &box;
  return nullptr;
}

// Uses the boxes of the last layout without refreshing them. A node that has no box gives an empty
// rectangle.
RECT TNVView::ClientRectOf(const TNVNode* node) const {
  const TBox* box = BoxOf(node);
  return box ? ToClient(box->Rect) : RECT{};
}

// Fixed parts are tried before content, since scrolled boxes also run underneath the header column
// and the scroll bar. The Box in the result points into boxes_ and lasts until the next rebuild.
THit TNVView::HitTest(POINT pt) {
  EnsureLayout();
  THit hit;
  RECT client{};
  if (hwnd_) GetClientRect(hwnd_, &client);
  if (!Inside(client, pt)) return hit;
  if (Inside(ScrollBarRect(), pt)) {
    hit.Node = scrollPart_.Get();
    return hit;
  }
  if (IsTimeline()) {
    if (pt.y < kRulerHeight) {
      // A scrolled handle can slide under the header column, where the header must win.
      hit.Node = Inside(HandleRect(), pt) && pt.x >= kHeaderWidth ? handlePart_.Get()
                 : pt.x < kHeaderWidth                          ? headerPart_.Get()
                                                                : rulerPart_.Get();
      return hit;
    }
    if (pt.x < kHeaderWidth) {
      for (const TBox& box : boxes_)
        if (box.Role == TBoxRole::RowHeader && Inside(box.Rect, pt)) {
          hit.Node = box.Node;
          hit.Box = &box;
          return hit;
        }
      hit.Node = headerPart_.Get();
      return hit;
    }
  }
  // The topmost box first: marks and slots lie on their items, items on rows.
  const TBox* best = nullptr;
  const TBox* item = nullptr;  // the item under the point, below any slot or mark
  for (const TBox& box : boxes_) {
    if (box.Role == TBoxRole::RowHeader) continue;
    if (!Inside(ToClient(box.Rect), pt)) continue;
    if (box.Role == TBoxRole::Item) item = &box;
    auto rank = [](TBoxRole role) {
      switch (role) {
        case TBoxRole::RowBand:
          return 0;
        case TBoxRole::Item:
          return 1;
        case TBoxRole::Slot:
          return 2;
        default:
          return 3;
      }
    };
    // Equal ranks go to the later box, so the layout's push order decides between overlapping
    // items. On an item too narrow for both marks, motion beats transition.
    if (!best || rank(box.Role) >= rank(best->Role)) best = &box;
  }
  if (!best) {
    hit.Node = emptyPart_.Get();
    return hit;
  }
  hit.Node = best->Node;
  hit.Box = best;
  hit.Zone = TZone::Body;
  if (item && IsTimeline()) {
    // An item's edges come before the slots and marks lying on it.
    const RECT rc = ToClient(item->Rect);
    // On a clip no wider than kEdgeGrip each point is in both grips; the right edge is tested
    // first and wins. Main items, intro and credit offer only their right edge.
    const bool edgeRight = pt.x >= rc.right - kEdgeGrip;
    const bool edgeLeft = pt.x < rc.left + kEdgeGrip;
    TZone zone = TZone::Body;
    if (edgeRight && (item->Node->IsMainLike() || item->Node->IsClip()))
      zone = TZone::RightEdge;
    else if (edgeLeft && item->Node->IsClip())
      zone = TZone::LeftEdge;
    if (zone != TZone::Body) {
      hit.Node = item->Node;
      hit.Box = item;
      hit.Zone = zone;
    }
  }
  return hit;
}
