// The timeline service applying what the user drags in the view: lengths
// and overlaps of main items, trims and moves of clips. While a gesture
// goes on the service keeps it inside the allowed bounds and writes the
// clamped values into the view item (so the view does not apply its own);
// at its end the document follows and the rows are rebuilt.
#include <algorithm>
#include <limits>

#include "core/StartupPaths.h"
#include "model/NVProject.h"
#include "model/NVTimelineService.h"
#include "model/NVTimelineServiceEdits.h"

using namespace nvtls;

namespace {

TMediaTime EndOf(INVControlItem* item) {
  return TNVTimeLineMgr::GetItemStart(item) + TNVTimeLineMgr::GetItemLength(item);
}

// value x numerator / denominator without overflowing the product.
TMediaTime Scale(TMediaTime value, TMediaTime numerator, TMediaTime denominator) {
  // The product is formed in 128 bits and the quotient is cut toward zero, so 5 x 2 / 3 gives 3.
  // The denominator must not be zero, and the result has to fit TMediaTime again.
  return static_cast<TMediaTime>(static_cast<__int128>(value) * numerator / denominator);
}

// Where a moved clip may start: from the lowest start it may have, up to
// the next clip of its row (its start less the clip's length).
TMediaTime MovedClipStart(INVItemList* row, Integer index, INVControlItem* item, TMediaTime change,
                          TMediaTime before) {
  const TMediaTime start = TNVTimeLineMgr::GetItemStart(item);
  const TMediaTime length = TNVTimeLineMgr::GetItemLength(item);
  // The lower bound goes in first and the neighbour's bound after it, so where the two conflict
  // the next clip wins. With no next clip the bound is the largest time less the clip's length,
  // which leaves the move open to the right.
  TMediaTime newStart = TNVTimelineService::ClampMoveLower(change, TNVTimeLineMgr::GetItemMinStart(item), before, start);
  TComPtr<INVControlItem> next = ItemAt(row, index + 1);
  const TMediaTime nextStart = next ? TNVTimeLineMgr::GetItemStart(next.Get()) : std::numeric_limits<TMediaTime>::max();
  if (newStart > nextStart - length) newStart = nextStart - length;
  return newStart;
}

// Main items from `from` on, and the credit item, moved by the shift.
void ShiftMainItems(TNVTimelineService& service, INVItemList* row, Integer from, TMediaTime shift) {
  const Integer count = CountOf(row);
  // One shift for the whole tail keeps the gaps and overlaps among the later items as they were. A
  // negative shift moves them to the left.
  for (Integer i = from; i < count; ++i) {
    TComPtr<INVControlItem> later = ItemAt(row, i);
    service.MoveMainItemTo(later.Get(), TNVTimeLineMgr::GetItemStart(later.Get()) + shift);
  }
  // The credit item is not in the main row, so the loop does not reach it. This moves the view
  // item alone; MainItemChanging shifts the credit's range in the document itself.
  if (TComPtr<INVControlItem> credit = TitleItem(service.GetTimelineMgr(), true))
    TNVTimeLineMgr::SetItemStart(credit.Get(), TNVTimeLineMgr::GetItemStart(credit.Get()) + shift);
}

}  // namespace

// ---- Clamps -----------------------------------------------------------------------------------------
// The view reports the mouse's step (change) from where the mouse was
// (before). When the mouse was already outside the allowed range, the part
// of the step that brings it back to the range does not move the value.

TMediaTime TNVTimelineService::ClampMove(TMediaTime change, TMediaTime low, TMediaTime high, TMediaTime before,
                                         TMediaTime value) {
  // Example: the range is 0 to 100, the value rests at 100 and the mouse is at 120. A step of -30
  // puts the mouse at 90; the first 20 merely bring it back to the edge, so the change becomes -10
  // and the value 90. Without this the value would run ahead of the mouse.
  if (before > high)
    change += before - high;
  else if (before < low)
    change -= low - before;
  TMediaTime result = value + change;
  if (result < low) result = low;
  // The upper bound is applied last, so it wins should low ever exceed high.
  if (result > high) result = high;
  return result;
}

// ClampMove without an upper bound. With low 50, the value at 50 and the mouse at 30, a step of 15
// becomes -5 and the value stays at 50; a step of 35 becomes 15 and gives 65, just where the mouse
// is.
TMediaTime TNVTimelineService::ClampMoveLower(TMediaTime change, TMediaTime low, TMediaTime before, TMediaTime value) {
  if (before < low) change -= low - before;
  return std::max(value + change, low);
}

// The mirror case, open downwards. With high 100, the value at 100 and the mouse at 130, a step of
// -40 becomes -10 and gives 90.
TMediaTime TNVTimelineService::ClampMoveUpper(TMediaTime change, TMediaTime high, TMediaTime before, TMediaTime value) {
  if (before > high) change += before - high;
  return std::min(value + change, high);
}

// ---- Main items in the view --------------------------------------------------------------------------
// A style's photo slots hold times relative to the style's start: a move
// leaves them, a resize scales them with the style.

void TNVTimelineService::MoveMainItemTo(INVControlItem* item, TMediaTime start) {
  TNVTimeLineMgr::SetItemStart(item, start);
}

void TNVTimelineService::ResizeMainItemTo(INVControlItem* item, TMediaTime length) {
  // The old length has to be read before the new one is set, since the slots are scaled by the
  // ratio of the two.
  const TMediaTime old = TNVTimeLineMgr::GetItemLength(item);
  TNVTimeLineMgr::SetItemLength(item, length);
  // The item's own length is already set at this point; this skips the slots alone. An old length
  // of zero would be a division by zero in Scale.
  if (!IsStandardMode() || old <= 0) return;
  TComPtr<INVVideoItemInfo> info = TNVTimeLineMgr::GetVideoItemInfo(item);
  TComPtr<INVItemList> slots = SubItemsOf(item);
  const Integer count = CountOf(slots.Get());
  for (Integer i = 0; info && i < count; ++i) {
    TComPtr<INVControlItem> slot = ItemAt(slots.Get(), i);
    // Start and length are scaled separately and each is rounded toward zero. When a style grows
    // from 100 to 150, a slot starting at 20 with length 40 is written as 30 to 90.
    const TMediaTime start = Scale(TNVTimeLineMgr::GetItemStart(slot.Get()), length, old);
    info->SetSubItemTimes(i, start, start + Scale(TNVTimeLineMgr::GetItemLength(slot.Get()), length, old));
  }
}

// ---- During a gesture ----------------------------------------------------------------------------------

void TNVTimelineService::MainItemChanging(INVControlItem* item, TEnHandlerType type, TMediaTime change,
                                          TMediaTime before) {
  // Each step starts from the view item's present times, which the step before has already
  // clamped. The method works out how far the items after this one must move, then applies that
  // shift to all of them at once.
  TComPtr<INVItemList> row = TNVTimeLineMgr::GetItemList(item);
  const Integer index = IndexIn(row.Get(), item);
  if (!mgr_ || !row || index < 0) return;
  // For the first main item the intro takes the place of the previous item. With neither, the
  // previous end is time zero.
  TComPtr<INVControlItem> previous = index > 0 ? ItemAt(row.Get(), index - 1) : TitleItem(mgr_, false);
  const TMediaTime previousEnd = previous ? EndOf(previous.Get()) : 0;
  const TMediaTime start = TNVTimeLineMgr::GetItemStart(item);
  const TMediaTime end = EndOf(item);
  TMediaTime shift = 0;

  if (type == tctLength) {
    TMediaTime lower;
    // In standard mode the item's own minimum length bounds the end. Otherwise the end must stay
    // behind the previous item's end by the element's own transition length and the main gap; an
    // element that is no transition ends the step with nothing changed.
    if (IsStandardMode()) {
      lower = start + TNVTimeLineMgr::GetItemMinLength(item);
    } else {
      TComPtr<ITransition> transition = As<ITransition>(GetMainElement(index).Get());
      if (!transition) return;
      TMediaTime transitionLength = 0;
      transition->GetLength(&transitionLength);
      lower = previousEnd + transitionLength + TimelineMainGap;
    }
    // A length drag moves the item's end, so the clamps work on end positions and not on lengths.
    // The start stays fixed.
    TMediaTime newEnd = ClampMoveLower(change, lower, before, end);
    const TMediaTime maxLength = TNVTimeLineMgr::GetItemMaxLength(item);
    // TimelineNoMaxLength marks an item without an upper bound; it must not enter the sum as if it
    // were a length.
    if (maxLength != TimelineNoMaxLength) {
      // Both clamps start from the raw change, and the smaller result counts. From 0 to 100 with a
      // maximum length of 120, a step of 50 gives 150 and 120, so the end goes to 120. Should the
      // maximum lie below the lower bound, the lower bound wins.
      const TMediaTime upper = ClampMoveUpper(change, start + maxLength, before, end);
      newEnd = std::min(newEnd, std::max(upper, lower));
    }
    const TMediaTime oldLength = end - start;
    ResizeMainItemTo(item, newEnd - start);
    // The later items follow the end by just as much as the length has changed, so their overlaps
    // with this item survive the resize.
    shift = (newEnd - start) - oldLength;
  } else if (type == tctOverlap) {
    // An overlap drag moves the start of the next item; this item keeps its start and length. The
    // last item has no such neighbour.
    TComPtr<INVControlItem> next = ItemAt(row.Get(), index + 1);
    if (!next) return;
    const TMediaTime nextStart = TNVTimeLineMgr::GetItemStart(next.Get());
    TComPtr<INVControlItem> afterNext = ItemAt(row.Get(), index + 2);
    const TMediaTime limit =
        afterNext ? TNVTimeLineMgr::GetItemStart(afterNext.Get()) : EndOf(next.Get()) - DefaultTransitionDuration;
    // The items behind the next one travel with it, so the item after next must still start at
    // least the gap behind this item's end. With this end at 100, the next start at 90 and the one
    // after at 150, the next item may go down to 40 plus the gap. The second term also keeps it
    // behind the end of the previous item. For the last pair, the next item's end less a default
    // transition stands in for the missing start.
    const TMediaTime lower = std::max(end + nextStart - limit + TimelineMainGap, previousEnd + TimelineMainGap);
    // The next item may start no later than this item's end, which is an overlap of zero. A
    // growing overlap gives a negative shift.
    shift = ClampMove(change, lower, end, before, nextStart) - nextStart;
  } else {
    return;
  }
  if (shift == 0) return;

  // For a resize the item itself is already done; for an overlap it does not change. Either way
  // the shift begins with the item after it.
  ShiftMainItems(*this, row.Get(), index + 1, shift);
  TComPtr<IIntroCredit> credit;
  if (TComPtr<ITimeline> slideshow = Slideshow(); slideshow && SUCCEEDED(slideshow->GetCredit(credit.Put())) && credit) {
    // The credit's document range takes the shift on both ends and so keeps its length. The ranges
    // of the main elements are not written here; MainItemChanged does that from the view's values.
    const TRange range = RangeOf(credit.Get());
    SetRangeOf(credit.Get(), {range.Start + shift, range.Stop + shift});
  }
}

void TNVTimelineService::IntroCreditItemChanging(INVControlItem* item, TEnHandlerType type, TMediaTime change,
                                                 TMediaTime before) {
  const TTimelineItemKind kind = KindOf(item);
  if (!mgr_ || (type != tctLength && type != tctOverlap) || (kind != tikIntroItem && kind != tikCreditItem)) return;
  const TMediaTime start = TNVTimeLineMgr::GetItemStart(item);
  const TMediaTime length = TNVTimeLineMgr::GetItemLength(item);
  // Title items have a minimum length but no maximum here.
  const TMediaTime newEnd = ClampMoveLower(change, start + TNVTimeLineMgr::GetItemMinLength(item), before, start + length);
  TNVTimeLineMgr::SetItemLength(item, newEnd - start);
  const TMediaTime shift = newEnd - start - length;
  // A longer or shorter credit pushes no main item. The intro stands before the main row, so a
  // change of its length moves the whole row and the credit.
  if (kind != tikIntroItem || shift == 0) return;
  ShiftMainItems(*this, mgr_->GetMainRow(0).Get(), 0, shift);
}

void TNVTimelineService::AudioItemChanging(INVControlItem* item, TEnHandlerType type, TMediaTime change,
                                           TMediaTime before) {
  const TTimelineItemKind kind = KindOf(item);
  TComPtr<INVItemList> row = TNVTimeLineMgr::GetItemList(item);
  const Integer index = IndexIn(row.Get(), item);
  const Integer rowIndex = TNVTimeLineMgr::GetRowIndexOfItem(row.Get());
  TComPtr<IAVMedia> media;
  if (kind == tikPresetAudioClip)
    media = GetPresetAudioElement(index);
  else if (kind == tikAudioClip || kind == tikAudioClipAlias)
    media = GetAudioElement(index, rowIndex);
  TComPtr<INVItemInfo> info = TNVTimeLineMgr::GetItemInfo(item);
  // A kind that is not audio leaves media empty and ends here, before anything is written.
  if (!media || !info || index < 0) return;

  const TMediaTime start = TNVTimeLineMgr::GetItemStart(item);
  const TMediaTime length = TNVTimeLineMgr::GetItemLength(item);
  TMediaTime trimIn = 0, trimOut = 0;
  info->GetTrimIn(&trimIn);
  info->GetTrimOut(&trimOut);
  if (type == tctLeftEdge) {
    // The source cannot begin before the clip's start less its trim-in.
    const TMediaTime lower = std::max(TNVTimeLineMgr::GetItemMinStart(item), start - trimIn);
    // The clip's end stays in place while start, length and trim-in move together. For a clip at
    // 100 with a trim-in of 30, the source allows a start down to 70; a start of 80 gives a
    // trim-in of 10 and 20 more length.
    const TMediaTime newStart = ClampMove(change, lower, TNVTimeLineMgr::GetItemMaxStart(item), before, start);
    const TMediaTime newTrimIn = trimIn + newStart - start;
    TNVTimeLineMgr::SetItemStart(item, newStart);
    TNVTimeLineMgr::SetItemLength(item, length + start - newStart);
    info->SetTrimIn(newTrimIn);
    // The view's info and the document's media get the same trim at each step, so the two must be
    // written as a pair.
    media->SetTrimIn(newTrimIn);
  } else if (type == tctRightEdge) {
    const TMediaTime newEnd = ClampMove(change, start + TNVTimeLineMgr::GetItemMinLength(item),
                                        start + TNVTimeLineMgr::GetItemMaxLength(item), before, start + length);
    // The trim-out is a position in the source and not an amount cut off: it grows with the clip.
    // With length 50 and trim-out 80, a new length of 60 gives 90.
    const TMediaTime newTrimOut = trimOut + (newEnd - start) - length;
    TNVTimeLineMgr::SetItemLength(item, newEnd - start);
    info->SetTrimOut(newTrimOut);
    media->SetTrimOut(newTrimOut);
  } else if (type == tctMove) {
    // A move leaves length and trims alone.
    TNVTimeLineMgr::SetItemStart(item, MovedClipStart(row.Get(), index, item, change, before));
  } else {
    return;
  }
  if (kind == tikPresetAudioClip)
    RelayoutRowFrom(tlgAudio, index, 0, tllPresetAudio);
  else
    RelayoutRowFrom(tlgAudio, index, rowIndex, rowIndex == 0 ? tllMusic : tllVoice);
}

void TNVTimelineService::OverlayItemChanging(INVControlItem* item, TEnHandlerType type, TMediaTime change,
                                             TMediaTime before) {
  const TTimelineItemKind kind = KindOf(item);
  TComPtr<ITimelineTrack> track = kind == tikSubtitleClip ? SubtitleTrack(0)
                                  : kind == tikEffectClip ? EffectTrack()
                                  : kind == tikClipArtClip ? ClipArtTrack()
                                                           : nullptr;
  TComPtr<INVItemList> row = TNVTimeLineMgr::GetItemList(item);
  const Integer index = IndexIn(row.Get(), item);
  TComPtr<ITimelineObj> element = ElementAt(track.Get(), index);
  if (!element || !row) return;

  // The range is read before any write, because the branches below take the edge that stays, or
  // the length, from the document.
  const TRange range = RangeOf(element.Get());
  const TMediaTime start = TNVTimeLineMgr::GetItemStart(item);
  const TMediaTime length = TNVTimeLineMgr::GetItemLength(item);
  const TMediaTime minLength = TNVTimeLineMgr::GetItemMinLength(item);
  if (type == tctLeftEdge) {
    // The start may go right until the minimum length is left, and left to the previous clip's end
    // or to zero. The previous clip's bound is applied last and therefore wins.
    TMediaTime newStart = ClampMoveUpper(change, start + length - minLength, before, start);
    TComPtr<INVControlItem> previous = ItemAt(row.Get(), index - 1);
    newStart = std::max(newStart, previous ? EndOf(previous.Get()) : 0);
    TNVTimeLineMgr::SetItemLength(item, range.Stop - newStart);
    TNVTimeLineMgr::SetItemStart(item, newStart);
    SetRangeOf(element.Get(), {newStart, range.Stop});
  } else if (type == tctRightEdge) {
    // The minimum length is the one bound on the end in this branch; the next clip does not hold
    // it back.
    const TMediaTime newEnd = ClampMoveLower(change, start + minLength, before, start + length);
    TNVTimeLineMgr::SetItemLength(item, newEnd - start);
    SetRangeOf(element.Get(), {range.Start, newEnd});
  } else if (type == tctMove) {
    const TMediaTime newStart = MovedClipStart(row.Get(), index, item, change, before);
    TNVTimeLineMgr::SetItemStart(item, newStart);
    SetRangeOf(element.Get(), {newStart, newStart + range.Length()});
  } else {
    return;
  }
  // The clip's trims are its range: the items show them again.
  if (PackRowItems(row.Get(), track.Get(), index)) {
    if (kind == tikEffectClip) RefreshEffectItems(index);
    if (kind == tikClipArtClip) RefreshClipArtItems(index);
  }
}

// ---- At the end of a gesture --------------------------------------------------------------------------

void TNVTimelineService::MainItemChanged(INVControlItem* item, TEnHandlerType type) {
  TComPtr<ITimeline> slideshow = Slideshow();
  TComPtr<ITimelineTrack> track = MainTrack();
  if (!slideshow || !track || !item) return;
  const TTimelineItemKind kind = KindOf(item);
  // These are the values the gesture has left in the view. They are compared with the document's,
  // which still holds the old lengths, and an equal length or overlap returns early without a
  // rebuild.
  const TMediaTime viewStart = TNVTimeLineMgr::GetItemStart(item);
  const TMediaTime viewLength = TNVTimeLineMgr::GetItemLength(item);
  Integer index = 0;

  if ((kind == tikIntroItem || kind == tikCreditItem) && type == tctLength) {
    TComPtr<IIntroCredit> title;
    if (kind == tikIntroItem)
      slideshow->GetIntro(title.Put());
    else
      slideshow->GetCredit(title.Put());
    if (!title) return;
    const TRange range = RangeOf(title.Get());
    if (range.Length() == viewLength) return;
    SetRangeOf(title.Get(), {viewStart, viewStart + viewLength});
    // ResizeRange is told the old start and length along with the new length, which is why the
    // range was read before SetRangeOf replaced it.
    slideshow->ResizeRange(range.Start, range.Length(), viewLength);
    // The index tells UpdateMainTrack where to begin: 0 for the intro, one past the last element
    // for the credit.
    index = kind == tikIntroItem ? 0 : CountOf(track.Get());
  } else if (kind == tikMainItem) {
    TComPtr<INVItemList> row = TNVTimeLineMgr::GetItemList(item);
    index = IndexIn(row.Get(), item);
    TComPtr<ITimelineObj> element = ElementAt(track.Get(), index);
    if (!element) return;
    const TRange range = RangeOf(element.Get());
    if (type == tctLength) {
      if (range.Length() == viewLength) return;
      const TMediaTime leadIn = LeadInOf(element.Get());
      SetRangeOf(element.Get(), {viewStart, viewStart + viewLength});
      // The lead-in overlaps the previous element, so it is left out of the resized stretch. For
      // an element from 100 to 200 with a lead-in of 20 and a new length of 130, the call is
      // ResizeRange(120, 80, 110).
      slideshow->ResizeRange(range.Start + leadIn, range.Length() - leadIn, viewLength - leadIn);
    } else if (type == tctOverlap) {
      TComPtr<INVControlItem> nextItem = ItemAt(row.Get(), index + 1);
      TComPtr<ITransition> transition = As<ITransition>(element.Get());
      TComPtr<ITransition> next = As<ITransition>(ElementAt(track.Get(), index + 1).Get());
      if (!nextItem || !transition || !next) return;
      // The overlap is this item's end less the next item's start: an end at 100 and a next start
      // at 85 make 15.
      const TMediaTime overlap = viewStart + viewLength - TNVTimeLineMgr::GetItemStart(nextItem.Get());
      TMediaTime length = 0;
      transition->GetLength(&length);
      if (length == overlap) return;
      // The transition's length and the next element's lead-in describe the same overlap and must
      // be set together. For an element ending at 100, going from 10 to 15 removes 85 to 90, and
      // going from 15 back to 10 inserts 5 at 85.
      transition->SetLength(overlap);
      next->SetLeadIn(overlap);
      // A longer overlap takes time out of the other tracks at the
      // element's end; a shorter one gives it back.
      if (length < overlap)
        slideshow->RemoveRange(range.Stop - overlap, range.Stop - length);
      else
        slideshow->InsertRange(range.Stop - length, length - overlap);
    } else {
      return;
    }
  } else {
    return;
  }
  RebuildTimelineRows();
  UpdateMainTrack(index);
}

bool TNVTimelineService::RowItemMoved(INVControlItem* item, INVControlItem* hoverItem, TEnHandlerType,
                                      TMediaTime change, TMediaTime before) {
  const TTimelineItemKind kind = KindOf(item);
  TComPtr<INVItemList> row = TNVTimeLineMgr::GetItemList(item);
  const Integer rowIndex = TNVTimeLineMgr::GetRowIndexOfItem(row.Get());
  TComPtr<ITimelineTrack> track;
  switch (kind) {
    case tikAudioClip:
    case tikAudioClipAlias: track = AudioTrack(rowIndex); break;
    case tikSubtitleClip: track = SubtitleTrack(0); break;
    case tikEffectClip: track = EffectTrack(); break;
    case tikClipArtClip: track = ClipArtTrack(); break;
    case tikPresetAudioClip: track = PresetAudioTrack(); break;
    default: return false;
  }
  const Integer index = IndexIn(row.Get(), item);
  Integer hover = IndexIn(row.Get(), hoverItem);
  // Both items must be in the same row; a hover item from another row gives no index and the call
  // answers false.
  if (!track || !row || index < 0 || hover < 0) return false;
  TComPtr<INVControlItem> neighbour;
  // However far away the hover item is, the clip trades places with its direct neighbour on that
  // side: from index 2 over index 5 the partner is 3. Over itself it has no partner.
  if (index < hover) {
    hover = index + 1;
    neighbour = ItemAt(row.Get(), hover);
  } else if (hover < index) {
    hover = index - 1;
    neighbour = ItemAt(row.Get(), hover);
  }

  // A clip whose move was stopped by its neighbour changes places with it.
  const TMediaTime start = TNVTimeLineMgr::GetItemStart(item);
  const TMediaTime length = TNVTimeLineMgr::GetItemLength(item);
  const TMediaTime lowest = TNVTimeLineMgr::GetItemMinStart(item);
  TComPtr<INVControlItem> next = ItemAt(row.Get(), index + 1);
  // The step is clamped again from the start the clip has now. If next starts at 100 and a clip of
  // length 40 rests at 60, a step of 25 from 60 is held at 60; the result equals the start, so the
  // clip was stopped and the swap goes ahead.
  const TMediaTime allowed =
      next ? ClampMove(change, lowest, TNVTimeLineMgr::GetItemStart(next.Get()) - length, before, start)
           : ClampMoveLower(change, lowest, before, start);
  if (allowed == start && neighbour) SwapRowItems(item, neighbour.Get(), track.Get(), row.Get());

  // The layout begins at the lower of the two places, which covers both clips after a swap. It
  // also runs when nothing was swapped.
  const Integer from = std::min(index, hover);
  switch (kind) {
    case tikSubtitleClip: RelayoutSubtitleRow(from); break;
    case tikEffectClip: RelayoutRowFrom(tlgOverlay, from, 0, tllEffect); break;
    case tikClipArtClip: RelayoutRowFrom(tlgOverlay, from, 0, tllClipArt); break;
    case tikPresetAudioClip: RelayoutRowFrom(tlgAudio, from, 0, tllPresetAudio); break;
    default: RelayoutRowFrom(tlgAudio, from, rowIndex, tllMusic); break;
  }
  return true;
}

void TNVTimelineService::SwapRowItems(INVControlItem* a, INVControlItem* b, ITimelineTrack* track,
                                      INVItemList* row) {
  const Integer first = IndexIn(row, a);
  const Integer second = IndexIn(row, b);
  if (!track || first < 0 || second < 0 || first == second) return;
  Integer from;
  // The row's Move puts the entry at the index given; the track's puts the
  // element in front of the one at the index given, counted before it is
  // taken out.
  if (first < second) {
    // The clip that becomes the earlier of the two takes over the earlier start; the relayout from
    // that place follows.
    TNVTimeLineMgr::SetItemStart(b, TNVTimeLineMgr::GetItemStart(a));
    row->Move(first, second);
    // Moving 2 behind 3 asks the track for the place in front of 4, hence the + 1. Moving to a
    // lower index needs no such correction.
    track->Move(second + 1, first);
    from = first;
  } else {
    TNVTimeLineMgr::SetItemStart(a, TNVTimeLineMgr::GetItemStart(b));
    row->Move(first, second);
    track->Move(second, first);
    from = second;
  }
  const Integer rowIndex = TNVTimeLineMgr::GetRowIndexOfItem(row);
  // Effect and clip art rows are not laid out here; RowItemMoved does that after the swap.
  switch (KindOf(a)) {
    case tikSubtitleClip: RelayoutRowFrom(tlgSubtitle, from, rowIndex, tllSubtitle); break;
    case tikAudioClip:
    case tikAudioClipAlias: RelayoutRowFrom(tlgAudio, from, rowIndex, tllMusic); break;
    case tikPresetAudioClip: RelayoutRowFrom(tlgAudio, from, 0, tllPresetAudio); break;
    default: break;
  }
}

void TNVTimelineService::CloseMusicGaps(INVControlItem* item, TEnHandlerType) {
  if (!MoveLaterMusic || !mgr_) return;
  TComPtr<INVItemList> row = TNVTimeLineMgr::GetItemList(item);
  TComPtr<INVItemList> music = mgr_->GetAudioRow(0);
  const Integer index = IndexIn(row.Get(), item);
  TComPtr<IAudioTrack> track = As<IAudioTrack>(AudioTrack(0).Get());
  // This goes on for clips of the first audio row alone. SameObject answers false for a missing
  // row, so the check covers that case too.
  if (!SameObject(row.Get(), music.Get()) || index < 0 || !track) return;
  // The document's track is reset first and the row is laid out after it, both from the same
  // index.
  track->Reset(index);
  RelayoutAudioRow(index, tlaMusic);
}
