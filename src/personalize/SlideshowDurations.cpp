// TPersonalizeFrame: how long photos, transitions and styles last. The
// duration dialogs only hand values back; the page applies them to the
// document and keeps the other tracks in step through the slideshow's range
// operations, then lays the main track out again and rebuilds the rows; once
// a dialog closes the preview shows the play-head's frame of the new lengths.
//
// Photo and transition durations belong to advanced projects, whose main
// elements overlap by their transitions: an element's length is the previous
// element's transition, plus the time it shows alone, plus its own transition.
// In a standard project they change nothing.
#include <algorithm>

#include "resources/ResourceEditors.h"
#include "personalize/Slideshow.h"
#include "model/NVProject.h"
#include "model/NVTimelineService.h"
#include "model/NVTimelineServiceInternal.h"

using namespace nvtls;

namespace {

bool TrimFlagOf(IUnknown* element) {
  const TComPtr<ITransition> transition = As<ITransition>(element);
  WordBool on = WordFalse;
  return transition && SUCCEEDED(transition->GetTrimFlag(&on)) && on;
}

}  // namespace

bool TPersonalizeFrame::ResizePhotoDuration(ITimeline* slideshow, ITimelineObj* element, TMediaTime previous,
                                            TMediaTime duration) {
  TMediaTime start = 0, stop = 0;
  if (!slideshow || !As<IPhoto>(element) || !TimesOf(element, start, stop)) return false;
  const TMediaTime own = GetTransitionLength(element);
  // What follows the incoming transition is scaled onto the new length.
  slideshow->ResizeRange(start + previous, stop - start - previous, duration + own);
  // A photo's out-point is its length.
  element->SetTimes(start, start + previous + duration + own);
  return true;
}

void TPersonalizeFrame::SetPhotoDuration(Integer index, TMediaTime duration) {
  if (!IsAdvancedMode() || !FDocument || !FTimelineService) return;
  const TComPtr<ITimelineTrack> track = CurrentMainTrack();
  const TMediaTime previous = index > 0 ? GetTransitionLength(ElementAt(track.Get(), index - 1).Get()) : 0;
  ResizePhotoDuration(FDocument->GetCurrentSlideshow().Get(), ElementAt(track.Get(), index).Get(), previous,
                      duration);
  FTimelineService->RebuildTimelineRows();
  FTimelineService->UpdateMainTrack(index);
}

void TPersonalizeFrame::ApplyPhotoDurationToAll(TMediaTime duration) {
  if (!IsAdvancedMode() || !FDocument || !FTimelineService) return;
  const TComPtr<ITimeline> slideshow = FDocument->GetCurrentSlideshow();
  const TComPtr<ITimelineTrack> track = CurrentMainTrack();
  TMediaTime previous = 0;
  for (Integer i = 0; i < CountOf(track.Get()); ++i) {
    const TComPtr<ITimelineObj> element = ElementAt(track.Get(), i);
    const TMediaTime own = GetTransitionLength(element.Get());
    // Videos keep their lengths; the photos after one still start at its end.
    if (ResizePhotoDuration(slideshow.Get(), element.Get(), previous, duration)) track->Relayout(i);
    previous = own;
  }
  FTimelineService->RebuildTimelineRows();
  FTimelineService->UpdateMainTrack(0);
}

void TPersonalizeFrame::SetTransitionDuration(Integer index, TMediaTime duration) {
  if (!IsAdvancedMode() || !FDocument || !FTimelineService) return;
  const TComPtr<ITimeline> slideshow = FDocument->GetCurrentSlideshow();
  const TComPtr<ITimelineTrack> track = CurrentMainTrack();
  const TComPtr<ITimelineObj> element = ElementAt(track.Get(), index);
  const TComPtr<ITransition> transition = As<ITransition>(element.Get());
  WordBool on = WordFalse;
  TMediaTime length = 0;
  if (!slideshow || !transition || FAILED(transition->HasTransition(&on)) || !on ||
      FAILED(transition->GetLength(&length)) || length == duration)
    return;
  TMediaTime s0 = 0, e0 = 0, s1 = 0, e1 = 0;
  TimesOf(element.Get(), s0, e0);
  const bool trimHere = TrimFlagOf(element.Get());
  // With its trim flag set the element's end moves by the change.
  FDocument->SetTransitionLength(slideshow.Get(), element.Get(), duration, track.Get());
  TimesOf(element.Get(), s1, e1);
  const TComPtr<ITimelineObj> next = ElementAt(track.Get(), index + 1);
  const bool trimNext = !next || TrimFlagOf(next.Get());
  if (trimHere && trimNext) {
    slideshow->ResizeRange(s0, e0 - s0, e1 - s1);
    FTimelineService->RebuildTimelineRows();
  } else if (!trimHere && !trimNext) {
    // The pair keeps its span up to the next element's end.
    const TMediaTime nextEnd = StopOf(next.Get());
    slideshow->ResizeRange(s0, nextEnd - s0, nextEnd - s0 + e1 - e0);
    FTimelineService->RebuildTimelineRows();
  }
  FTimelineService->UpdateMainTrack(index);
}

void TPersonalizeFrame::ApplyTransitionDurationToAll(TMediaTime duration) {
  if (!IsAdvancedMode() || !FDocument) return;
  const TComPtr<ITimelineTrack> track = CurrentMainTrack();
  for (Integer i = 0; i < CountOf(track.Get()); ++i) SetTransitionDuration(i, duration);
}

void TPersonalizeFrame::EditDuration() {
  if (!FDocument || !FTimelineService) return;
  Integer position = -1;
  if (!FTimelineService->GetMainItemPosition(PopupItem(), position)) position = -1;
  TDurationEditorCallbacks callbacks;
  callbacks.ItemIndex = position;
  callbacks.SetTransitionDuration = [this](Integer index, TMediaTime d) { SetTransitionDuration(index, d); };
  callbacks.SetPhotoDuration = [this](Integer index, TMediaTime d) { SetPhotoDuration(index, d); };
  callbacks.ApplyTransitionDurationToAll = [this](TMediaTime d) { ApplyTransitionDurationToAll(d); };
  callbacks.ApplyPhotoDurationToAll = [this](TMediaTime d) { ApplyPhotoDurationToAll(d); };
  ShowDurationEditor(this, FDocument->GetMainTrack(FDocument->GetCurrentSlideshowIndex(), 0).Get(), callbacks);
  ShowSlideshowAtCursor();
}

void TPersonalizeFrame::EditStyleDuration() {
  TNVTimeLineMgr* mgr = TimeLineMgr();
  TComPtr<INVControlItem> segment(PopupItem());
  if (!FDocument || !FTimelineService || !mgr || !segment) return;
  Integer index = -1;
  if (KindOf(segment.Get()) == tikPhotoSlot) {
    // A photo inside a style stands for its style.
    Integer slot = -1;
    if (!FTimelineService->GetStyleSubItemPosition(segment.Get(), index, slot)) return;
    segment = ItemAt(mgr->GetMainRow(0).Get(), index);
  } else if (KindOf(segment.Get()) == tikMainItem) {
    index = TNVTimeLineMgr::GetItemIndex(segment.Get());
  }
  const TComPtr<ITimeline> slideshow = FDocument->GetCurrentSlideshow();
  const TComPtr<ITimelineObj> element = ElementAt(CurrentMainTrack().Get(), index);
  TMediaTime start = 0, stop = 0;
  if (!slideshow || !segment || !As<IFlashSprite>(element.Get()) || !TimesOf(element.Get(), start, stop)) return;
  const TMediaTime minLength = TNVTimeLineMgr::GetItemMinLength(segment.Get());
  const TMediaTime maxLength = std::max(minLength, TNVTimeLineMgr::GetItemMaxLength(segment.Get()));
  const TMediaTime old = stop - start;
  TMediaTime length = old;
  if (!ShowStyleDurationEditor(this, length, maxLength, minLength)) return;
  // The style cannot play shorter or longer than its design allows.
  length = std::clamp(length, minLength, maxLength);
  element->SetTimes(start, start + length);
  slideshow->ResizeRange(start, old, length);
  FTimelineService->UpdateMainTrack(index);
  FTimelineService->RebuildTimelineRows();
  ShowSlideshowAtCursor();
}
