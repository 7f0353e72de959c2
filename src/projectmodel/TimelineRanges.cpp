// The range operations on a track's elements and the searches by time.
#include "projectmodel/Timeline.h"

#include <algorithm>

namespace pm {

// ---- Range operations --------------------------------------------------------------------

namespace {

// round(value * num / den) without overflow.
TMediaTime Scale(TMediaTime value, TMediaTime num, TMediaTime den) {
  // A zero divisor gives 0 instead of a division fault. Halves round away from zero on both sides:
  // 5 * 1 / 2 gives 3 and -5 * 1 / 2 gives -3, which is why a negative product is negated before
  // and after the division. The divisor is expected to be positive.
  if (den == 0) return 0;
  const __int128 product = static_cast<__int128>(value) * num;
  const __int128 half = den / 2;
  return static_cast<TMediaTime>(product >= 0 ? (product + half) / den : -((-product + half) / den));
}

}  // namespace

// Opens a gap at position. With position 10 and length 5, [10, 20) moves to [15, 25) and [4, 12)
// grows to [4, 17), while an element that stops exactly at 10 stays as it is.
void InsertRangeOn(TElementList& items, TMediaTime position, TMediaTime length) {
  if (length <= 0) return;
  for (TElementRef& e : items) {
    if (e->Start() >= position)
      e->Place(e->Start() + length, e->Length());
    else if (e->Stop() > position)
      e->Place(e->Start(), e->Length() + length);  // straddles: stretched
  }
}

// Takes out [start, stop) and closes the gap. For the range [10, 20), [5, 12) becomes [5, 10), [5,
// 30) becomes [5, 20), and [15, 30) loses 5 from its head and lands on [10, 20). Elements wholly
// inside go to dropped, which is added to and not cleared.
void RemoveRangeOn(TElementList& items, TMediaTime start, TMediaTime stop, TElementList& dropped) {
  if (stop <= start) return;
  const TMediaTime gap = stop - start;
  TElementList kept;
  kept.reserve(items.size());
  for (TElementRef& e : items) {
    const TMediaTime s = e->Start(), t = e->Stop();
    // Tested first, so an empty element sitting exactly at start is kept and not dropped.
    if (t <= start) {
      // before the range
    } else if (s >= stop) {
      e->Place(s - gap, t - s);
    } else if (s >= start && t <= stop) {
      dropped.push_back(std::move(e));
      // The reference has been moved out, so it must not reach the push into kept.
      continue;
    } else if (s < start && t > stop) {
      e->Place(s, (t - s) - gap);  // spans the range: shortened by it
    } else if (s < start) {
      e->Place(s, start - s);  // its tail lay in the range
    } else {
      // The cut has to come before the placing, because Place is given the length that is left
      // after it.
      e->CutHead(stop - s);  // its head lay in the range
      e->Place(start, e->Length());
    }
    kept.push_back(std::move(e));
  }
  items = std::move(kept);
}

// Sends both ends of each element through one time map. With position 10, old length 10 and new
// length 5, time 14 maps to 12, 20 to 15 and 25 to 20. Resizing an empty range is the same as
// inserting.
void ResizeRangeOn(TElementList& items, TMediaTime position, TMediaTime oldLength, TMediaTime newLength,
                   TElementList& dropped) {
  if (newLength < 0 || oldLength == newLength) return;
  if (oldLength <= 0) {
    InsertRangeOn(items, position, newLength);
    return;
  }
  const TMediaTime end = position + oldLength;
  auto map = [&](TMediaTime t) {
    if (t <= position) return t;
    if (t >= end) return t + (newLength - oldLength);
    return position + Scale(t - position, newLength, oldLength);
  };
  TElementList kept;
  kept.reserve(items.size());
  for (TElementRef& e : items) {
    const TMediaTime s = map(e->Start()), t = map(e->Stop());
    // Only an element that had a length and lost it to the shrinking or rounding is dropped; one
    // that was empty before stays.
    if (e->Length() > 0 && t <= s) {
      dropped.push_back(std::move(e));
      continue;
    }
    e->Place(s, t - s);
    kept.push_back(std::move(e));
  }
  items = std::move(kept);
}

// Takes the old range out, then opens the new one, with newStart counted on the timeline that
// lacks the old range. Moving [10, 20) to [30, 40) sends [25, 28) to [15, 18), while [45, 50)
// closes up to [35, 40) and is pushed back to [45, 50).
void MovePhotoRangeOn(TElementList& items, TMediaTime newStart, TMediaTime newStop, TMediaTime oldStart,
                      TMediaTime oldStop, TElementList& dropped) {
  if (oldStop <= oldStart || newStop < newStart) return;
  const TMediaTime oldLength = oldStop - oldStart, newLength = newStop - newStart;
  // Where a time outside the range lands once the range is taken out.
  auto removed = [&](TMediaTime t) { return t <= oldStart ? t : t < oldStop ? oldStart : t - oldLength; };
  TElementList moved;
  moved.reserve(items.size());
  for (TElementRef& e : items) {
    const TMediaTime s = e->Start(), t = e->Stop();
    if (s >= oldStart && t <= oldStop) {
      // Wholly inside the range: moves with it, scaled.
      e->Place(newStart + Scale(s - oldStart, newLength, oldLength), Scale(t - s, newLength, oldLength));
      moved.push_back(std::move(e));
      continue;
    }
    const TMediaTime rs = removed(s), rt = removed(t);
    // Covering the range and the place it goes to, it keeps covering both.
    const bool spans = s <= oldStart && t >= oldStop && rs <= newStart && newStart <= rt;
    // An element that starts exactly at newStart is pushed behind the range, and one that stops
    // exactly there is not stretched. Spanning elements are excepted: when [10, 20) shrinks to
    // [10, 15), [10, 25) becomes [10, 20) and keeps its start.
    const TMediaTime ns = spans || rs < newStart ? rs : rs + newLength;
    const TMediaTime nt = spans || rt > newStart ? rt + newLength : rt;
    if (t > s && nt <= ns) {
      dropped.push_back(std::move(e));
      continue;
    }
    if (!spans && s >= oldStart && s < oldStop) e->CutHead(oldStop - s);  // its head lay in the range
    e->Place(ns, nt - ns);
    moved.push_back(std::move(e));
  }
  // Moved elements may have jumped over others, so start order is restored; equal starts keep
  // their relative order.
  std::stable_sort(moved.begin(), moved.end(),
                   [](const TElementRef& a, const TElementRef& b) { return a->Start() < b->Start(); });
  items = std::move(moved);
}

// Gives the first element in the list that contains time, otherwise the one with the earliest
// start at or after it, or -1. The whole list is scanned, so it need not be sorted.
Integer IndexAtTimeIn(const TElementList& items, TMediaTime time) {
  Integer next = -1;
  TMediaTime nextStart = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    const TMediaTime s = items[i]->Start(), t = items[i]->Stop();
    if (s <= time && time < t) return static_cast<Integer>(i);
    if (s >= time && (next < 0 || s < nextStart)) {
      next = static_cast<Integer>(i);
      nextStart = s;
    }
  }
  return next;
}

// Where elements overlap, the one that starts last wins, and among equal starts the later one in
// the list. Gaps give -1.
Integer CoveringIndexIn(const TElementList& items, TMediaTime time) {
  Integer best = -1;
  for (size_t i = 0; i < items.size(); ++i) {
    const TMediaTime s = items[i]->Start(), t = items[i]->Stop();
    if (s <= time && time < t && (best < 0 || s >= items[static_cast<size_t>(best)]->Start()))
      best = static_cast<Integer>(i);
  }
  return best;
}

}  // namespace pm
