#pragma once
// Small readers the files of the timeline service share: element times,
// track and row entries, item kinds and parents, the project mode. Each
// answers 0, -1 or nil when what it reads is missing; none changes anything.
//
// Main thread only, like the service.
#include "model/players/NVTimelineCtrl.h"
#include "companions/include/EditService_TLB.h"

namespace nvtls {

template <class I>
TComPtr<I> As(IUnknown* object) {
  return object ? TComPtr<IUnknown>(object).As<I>() : TComPtr<I>();
}

// ---- Elements and tracks
TMediaTime StartOf(ITimelineObj* element);
TMediaTime StopOf(ITimelineObj* element);
// false when the element is nil or its times cannot be read.
bool TimesOf(IUnknown* object, TMediaTime& start, TMediaTime& stop);
Integer CountOf(ITimelineTrack* track);
TComPtr<ITimelineObj> ElementAt(ITimelineTrack* track, Integer index);
// The track's own range end (its ITimelineObj side).
TMediaTime TrackEnd(ITimelineTrack* track);
// ITimelineObj type (GetType); 0 when unknown.
Integer TypeOf(IUnknown* element);
// The transition's lead-in and length; 0 without a transition.
TMediaTime LeadInOf(IUnknown* element);
TMediaTime TransitionLengthOf(IUnknown* element);
// The style's photo and slot counts.
Integer PhotoCountOf(IFlashSprite* style);
Integer SlotCountOf(IFlashSprite* style);

// ---- Rows and items
Integer CountOf(INVItemList* row);
TComPtr<INVControlItem> ItemAt(INVItemList* row, Integer index);
TTimelineItemKind KindOf(INVControlItem* item);
// Nil when the item has no parent or the call fails.
TComPtr<INVControlItem> ParentOf(INVControlItem* item);
// The item's index in the list; -1 when absent.
Integer IndexIn(INVItemList* list, INVControlItem* item);
bool IsSelected(INVControlItem* item);

// ---- Project mode (the process-wide UserMode)
bool IsStandardMode();
bool IsAdvancedMode();

}  // namespace nvtls
