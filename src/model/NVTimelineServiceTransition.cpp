// The timeline service's transitions on the main track: one applied to an
// element (from the personalize page), one dropped from the transition
// view. A new or too short transition gets the default length; where the
// trim flag lets the element grow by it, the other tracks make room for the
// longer element.
#include "core/StartupPaths.h"
#include "model/NVProject.h"
#include "model/NVTimelineService.h"
#include "model/NVTimelineServiceEdits.h"
#include "model/ProjectFrontHooks.h"

using namespace nvtls;

namespace {

bool TrimFlagOf(ITransition* transition) {
  WordBool on = WordFalse;
  return transition && SUCCEEDED(transition->GetTrimFlag(&on)) && on;
}

}  // namespace

void TNVTimelineService::ApplyTransition(Integer index, const UnicodeString& transitionId) {
  TComPtr<ITimeline> slideshow = Slideshow();
  TComPtr<ITimelineTrack> track = MainTrack();
  TComPtr<ITimelineObj> element = ElementAt(track.Get(), index);
  TComPtr<ITransition> transition = As<ITransition>(element.Get());
  if (!slideshow || !transition || !document_) return;

  const TRange range = RangeOf(element.Get());
  WordBool on = WordFalse;
  transition->HasTransition(&on);
  TMediaTime oldLength = 0;
  if (!on) {
    // A transition that was off still keeps a length of its own; the new
    // one starts from none, and taking that length away must not move the
    // element's end.
    const bool trim = TrimFlagOf(transition.Get());
    transition->SetTrimFlag(WordFalse);
    transition->SetLength(0);
    transition->SetTrimFlag(trim ? WordTrue : WordFalse);
    transition->SetTransition(WordTrue);
  } else {
    transition->GetLength(&oldLength);
  }
  transition->SetTransitionID(transitionId);

  const TMediaTime length = DefaultTransitionDuration;
  if (oldLength < length) {
    const TMediaTime leadIn = LeadInOf(element.Get());
    TComPtr<ITimelineObj> next = ElementAt(track.Get(), index + 1);
    // Where the rest of the main track begins: the next element, or the
    // end of this one when it is the last.
    auto restStart = [&] { return next ? RangeOf(next.Get()).Start : RangeOf(element.Get()).Stop; };
    const TMediaTime restBefore = restStart();
    const bool trimHere = TrimFlagOf(transition.Get());
    const bool trimNext = !next || TrimFlagOf(As<ITransition>(next.Get()).Get());
    // Elements that keep their lengths change the pair's span, one that
    // grows its own.
    const TMediaTime spanStop = !trimHere && !trimNext ? RangeOf(next.Get()).Stop : range.Stop;
    document_->SetTransitionLength(slideshow.Get(), element.Get(), length, track.Get());
    track->Relayout(index);
    // The other tracks move by what the main track did, not by the
    // transition's length: with the trim flags clear the elements keep
    // their lengths, and stretching the music or effects over them would
    // run them past the slideshow's end.
    const TMediaTime moved = restStart() - restBefore;
    if (moved != 0) {
      const TMediaTime span = spanStop - range.Start - leadIn;
      slideshow->ResizeRange(range.Start + leadIn, span, span + moved);
      RebuildTimelineRows();
    }
  }
  ReportUsage(u"apply_transition", UnicodeString());
}

Integer TNVTimelineService::ApplyDraggedTransition(INVControlItem* item) {
  if (!DragTransitionSet) return -1;
  // The drop ends the drag whatever it lands on.
  DragTransitionSet = false;
  const TTimelineItemKind kind = KindOf(item);
  TComPtr<INVControlItem> mainItem = kind == tikMainItem   ? TComPtr<INVControlItem>(item)
                                     : kind == tikTransition ? ParentOf(item)
                                                             : nullptr;
  const Integer index = IndexIn(TNVTimeLineMgr::GetItemList(mainItem.Get()).Get(), mainItem.Get());
  if (index < 0 || !ElementAt(MainTrack().Get(), index)) return -1;
  ApplyTransition(index, DragTransitionID);
  UpdateMainTrack(index);
  Invalidate();
  return index;
}
