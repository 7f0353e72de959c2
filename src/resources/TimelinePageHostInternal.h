#pragma once
// What the page host's source files share: the dragged kinds, the snapshot
// sizes and a few readers of timeline items. Private to the host.
#include "model/players/NVTimelineCtrl.h"
#include "companions/include/EditService_TLB.h"
#include "model/NVTimelineServiceInternal.h"

namespace pagehost {

using namespace nvtls;

constexpr TTimelineItemKind kDragTransitionOrStyle = 45, kDragMotion = 46, kDragEffect = 50, kDragClipArt = 51,
                            kDragPresetAudio = 52, kDragTitle = 61;
// The program's picture (below its folder) a snapshot shows when there is
// nothing to render.
inline constexpr char16_t kEmptySnapshotFile[] = u"Resource/Subtitle.jpg";
// Snapshot sizes: 720 wide, 16:9 or 4:3.
constexpr Integer kSnapshotWidth = 720, kSnapshotHeightWide = 405, kSnapshotHeightNarrow = 540;
// More elements than this get a progress window when a transition goes to all.
constexpr Integer kProgressThreshold = 100;
// Where a default intro caption stands (aspect code, x, y) and how it is aligned.
constexpr Integer kDefaultCaptionAlignment = 1, kDefaultCaptionAspect = 2;
constexpr float kDefaultCaptionX = 190.0f, kDefaultCaptionY = 200.0f;

inline bool IsStyle(ITimelineObj* element) { return static_cast<bool>(As<IFlashSprite>(element)); }

// Lengths of photos as they stand in their style.
inline TMediaTime LengthOf(ITimelineObj* element) {
  TMediaTime start = 0, stop = 0;
  return TimesOf(element, start, stop) ? stop - start : 0;
}

inline bool Accepts(INVControlItem* item, TTimelineItemKind dragged) {
  std::int16_t accepts = 0;
  return item && SUCCEEDED(item->AcceptsDrop(dragged, &accepts)) && accepts != 0;
}

// An item of the view (not one of its own parts, nor "no item").
inline bool IsDropTarget(INVControlItem* item) {
  const TTimelineItemKind kind = KindOf(item);
  return item && kind != -1 && !IsTimelineViewPart(kind);
}

}  // namespace pagehost
