/*
 * Keeps the slideshow timeline: lists of elements on tracks, tracks in groups by kind, and a
 * slideshow that owns the groups plus an optional intro and credit. Time edits enter at the
 * slideshow, which passes them to the audio, subtitle and overlay tracks; each track hands its
 * list to a free range function and then cuts its links to the elements that fell out. The main
 * track takes no part in that and is laid out back to back instead, so callers run Update or
 * Relayout after changing its list. Tracks and groups hold a plain pointer to the slideshow, which
 * must be cleared before the slideshow goes. Save and Load mirror each other, and Load rebuilds
 * the tracks before filling them.
 */
#include "companions/ProjectModel/Timeline.h"

#include <algorithm>

#include "companions/ProjectModel/ProjectDocument.h"
#include "core/WideFileUtils.h"

namespace pm {

// Gives a borrowed pointer, so the caller must hold its own reference for as long as it uses the
// result. An object that does not answer to the private id gives null.
TSlideshow* SlideshowOf(IUnknown* object) noexcept {
  if (!object) return nullptr;
  void* found = nullptr;
  if (FAILED(object->QueryInterface(IID_ModelSlideshow, &found)) || !found) return nullptr;
  // The cast from void* is exact because TSlideshow::QueryInterface stores its own this pointer
  // for this id, not a pointer to one of its interface bases.
  TSlideshow* slideshow = static_cast<TSlideshow*>(found);
  slideshow->Release();  // the caller's reference keeps it alive
  return slideshow;
}

// ---- Range operations --------------------------------------------------------------------

namespace {

// round(value * num / den) without overflow.
TMediaTime Scale(TMediaTime value, TMediaTime num, TMediaTime den) {
  // Halves round away from zero on both sides, because a negative product is negated, rounded and
  // negated back: 5 * 1 / 2 gives (5 + 1) / 2 = 3, and -5 * 1 / 2 gives -3. The divisor is
  // expected to be positive; zero gives 0.
  if (den == 0) return 0;
  const __int128 product = static_cast<__int128>(value) * num;
  const __int128 half = den / 2;
  return static_cast<TMediaTime>(product >= 0 ? (product + half) / den : -((-product + half) / den));
}

}  // namespace

// Opens a gap in the list. With position 10 and length 5, an element at 10-20 goes to 15-25, one
// at 5-12 becomes 5-17, and one at 0-10 stays, since its stop only touches the position.
void InsertRangeOn(TElementList& items, TMediaTime position, TMediaTime length) {
  if (length <= 0) return;
  for (TElementRef& e : items) {
    // This test comes first so that an element starting exactly at the position is pushed back and
    // not stretched.
    if (e->Start() >= position)
      e->Place(e->Start() + length, e->Length());
    else if (e->Stop() > position)
      e->Place(e->Start(), e->Length() + length);  // straddles: stretched
  }
}

// Cuts a range out of the list and closes the gap. For the range 10-20, an element at 25-30 goes
// to 15-20, one at 5-30 becomes 5-20, and one at 5-15 becomes 5-10. Elements wholly inside end up
// in dropped with their owner still set, so the caller has to detach them.
void RemoveRangeOn(TElementList& items, TMediaTime start, TMediaTime stop, TElementList& dropped) {
  if (stop <= start) return;
  const TMediaTime gap = stop - start;
  TElementList kept;
  kept.reserve(items.size());
  for (TElementRef& e : items) {
    const TMediaTime s = e->Start(), t = e->Stop();
    // The two outside cases are tested before the inside case, so a zero-length element sitting on
    // either edge of the range is kept; one strictly between the edges is dropped.
    if (t <= start) {
      // before the range
    } else if (s >= stop) {
      e->Place(s - gap, t - s);
    } else if (s >= start && t <= stop) {
      dropped.push_back(std::move(e));
      continue;
    } else if (s < start && t > stop) {
      e->Place(s, (t - s) - gap);  // spans the range: shortened by it
    } else if (s < start) {
      e->Place(s, start - s);  // its tail lay in the range
    } else {
      // What goes here is the beginning of the element, which Place alone cannot express, so
      // CutHead runs first. The length must be read again afterwards because s and t still hold
      // the old times.
      e->CutHead(stop - s);  // its head lay in the range
      e->Place(start, e->Length());
    }
    kept.push_back(std::move(e));
  }
  // The references were moved out of items one by one, so the old list is full of emptied entries
  // and has to be replaced as a whole.
  items = std::move(kept);
}

// Changes the length of one stretch of time and carries the elements along by mapping both their
// ends. Elements reaching into the stretch are squeezed or extended, not trimmed. With position
// 10, old length 10 and new length 20, an element at 15-25 becomes 20-35: 15 maps to 10 + 5 * 20 /
// 10, and 25 moves by 10.
void ResizeRangeOn(TElementList& items, TMediaTime position, TMediaTime oldLength, TMediaTime newLength,
                   TElementList& dropped) {
  if (newLength < 0 || oldLength == newLength) return;
  // There is no old stretch to scale from, so this becomes a plain insertion; it also keeps a zero
  // divisor away from the scaling below.
  if (oldLength <= 0) {
    InsertRangeOn(items, position, newLength);
    return;
  }
  const TMediaTime end = position + oldLength;
  // The three pieces meet at their borders: position maps to itself and end maps to position +
  // newLength. Times therefore keep their order, and neighbours that touched still touch.
  auto map = [&](TMediaTime t) {
    if (t <= position) return t;
    if (t >= end) return t + (newLength - oldLength);
    return position + Scale(t - position, newLength, oldLength);
  };
  TElementList kept;
  kept.reserve(items.size());
  for (TElementRef& e : items) {
    const TMediaTime s = map(e->Start()), t = map(e->Stop());
    // Drops what had a length and lost it, as happens to elements inside a stretch shrunk to zero.
    // Elements that had no length to begin with are kept.
    if (e->Length() > 0 && t <= s) {
      dropped.push_back(std::move(e));
      continue;
    }
    e->Place(s, t - s);
    kept.push_back(std::move(e));
  }
  items = std::move(kept);
}

// Takes the old range out, closes the gap and opens the new range at newStart, so newStart counts
// on the timeline without the old range. Moving 10-20 to 30-40, an element at 12-18 goes to 32-38,
// one at 25-30 goes to 15-20, and one at 45-50 drops back by 10 and forward by 10, so it stays.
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
    // Both ends are first expressed on the timeline without the old range, because newStart is
    // measured there; a time inside the range collapses to oldStart.
    const TMediaTime rs = removed(s), rt = removed(t);
    // Covering the range and the place it goes to, it keeps covering both.
    const bool spans = s <= oldStart && t >= oldStop && rs <= newStart && newStart <= rt;
    // At newStart itself a start goes behind the new range while a stop stays in front of it, so
    // elements that merely touch the spot are not stretched. An element with the spot strictly
    // inside grows by newLength. The spans case overrides this: with the range 10-20 moved to
    // 10-20, an element at 10-50 keeps its start at 10 where the plain rule would give 20.
    const TMediaTime ns = spans || rs < newStart ? rs : rs + newLength;
    const TMediaTime nt = spans || rt > newStart ? rt + newLength : rt;
    if (t > s && nt <= ns) {
      dropped.push_back(std::move(e));
      continue;
    }
    // This has to run before Place, which then sets the final start and length.
    if (!spans && s >= oldStart && s < oldStop) e->CutHead(oldStop - s);  // its head lay in the range
    e->Place(ns, nt - ns);
    moved.push_back(std::move(e));
  }
  // The moved range may now stand before or after elements it used to follow, so the list is put
  // back in order of start. The stable sort keeps the list order of elements that start together.
  std::stable_sort(moved.begin(), moved.end(),
                   [](const TElementRef& a, const TElementRef& b) { return a->Start() < b->Start(); });
  items = std::move(moved);
}

// Finds the first element in list order that contains the time, or failing that the one that
// starts soonest after it. For elements at 0-5 and 8-12, time 6 gives index 1 and time 12 gives
// -1, since a stop is not part of its element. The list need not be sorted.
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

// Finds the covering element with the latest start, and the later one in the list on a tie. Where
// 0-10 and 8-20 overlap, time 9 gives the second element here, while IndexAtTimeIn gives the
// first. A time in a gap gives -1.
Integer CoveringIndexIn(const TElementList& items, TMediaTime time) {
  Integer best = -1;
  for (size_t i = 0; i < items.size(); ++i) {
    const TMediaTime s = items[i]->Start(), t = items[i]->Stop();
    if (s <= time && time < t && (best < 0 || s >= items[static_cast<size_t>(best)]->Start()))
      best = static_cast<Integer>(i);
  }
  return best;
}

// ---- Tracks ------------------------------------------------------------------------------

TTrack::TTrack(Integer kind, Integer slot) : kind_(kind), slot_(slot) {}

// Elements can outlive the track through references held elsewhere, so their link back to it is
// cut first.
TTrack::~TTrack() {
  for (TElementRef& e : items_) e->SetOwner(nullptr, nullptr);
}

HRESULT TTrack::QueryInterface(const GUID& iid, void** obj) noexcept {
  if (!obj) return E_POINTER;
  *obj = nullptr;
  if (iid == ITimelineOperate::InterfaceId) {
    // The cast passes through ITimelineTrack to pick one particular ITimelineOperate base, so each
    // query yields the same pointer.
    AddRef();
    *obj = static_cast<ITimelineOperate*>(static_cast<ITimelineTrack*>(this));
    return S_OK;
  }
  // One class serves all track kinds, so the interfaces that belong to a single kind are refused
  // here before the base class could grant them.
  if (iid == IMainTrack::InterfaceId && kind_ != tkMain) return E_NOINTERFACE;
  if (iid == IAudioTrack::InterfaceId && kind_ != tkAudio) return E_NOINTERFACE;
  return TComObject::QueryInterface(iid, obj);
}

// Gives null while the track is not attached to a slideshow.
TModelContext* TTrack::Context() const { return slideshow_ ? slideshow_->Context() : nullptr; }

// Takes the largest stop, not that of the last element, because elements may overlap and a long
// one may outlast those after it. An empty track ends at 0.
TMediaTime TTrack::End() const {
  TMediaTime end = 0;
  for (const TElementRef& e : items_) end = std::max(end, e->Stop());
  return end;
}

// The one rule about which elements belong on which track. Put and Load both ask it, so a new
// element kind has to be admitted here; a track of unknown kind takes nothing.
bool TTrack::Accepts(const TElement& element) const {
  switch (kind_) {
    case tkMain: return element.Kind() == okVisual || element.Kind() == okStyle;
    case tkAudio: return element.Kind() == okAudio;
    case tkSubtitle: return element.Kind() == okText;
    case tkOverlay: return element.Kind() == okOverlay;
    default: return false;
  }
}

// Sets the start of each element from the given index on so that it follows its predecessor,
// keeping its length. Elements before the index are taken to be placed already. The intro serves
// as predecessor of the first element but is not moved itself.
void TTrack::RelayoutFrom(Integer index) {
  // A slideshow's intro stands before the main track's first element and
  // its credit right after the last one.
  TElement* intro = nullptr;
  TElement* credit = nullptr;
  if (kind_ == tkMain && slideshow_) {
    // Asking a title for its times brings its length up to date with its
    // caption.
    auto element = [](const TComPtr<IIntroCredit>& t) -> TElement* {
      TComPtr<ITimelineObj> obj;
      TMediaTime a = 0, b = 0;
      if (!t || FAILED(t->QueryInterface(ITimelineObj::InterfaceId, obj.PutVoid())) || !obj) return nullptr;
      // The returned times are not used. The call is made for its effect: TIntroCredit::GetTimes
      // recomputes the stop, which the layout below reads directly.
      obj->GetTimes(&a, &b);
      return ElementOf(t.Get());
    };
    TComPtr<IIntroCredit> t;
    if (SUCCEEDED(slideshow_->GetIntro(t.Put()))) intro = element(t);
    // Emptied before it receives the second title. The intro pointer stays good because the
    // slideshow holds its own reference.
    t.Reset();
    if (SUCCEEDED(slideshow_->GetCredit(t.Put()))) credit = element(t);
  }
  // A negative index means the whole track. An index past the end places no elements, but the
  // credit below is still put in its place.
  for (size_t i = static_cast<size_t>(std::max(0, index)); i < items_.size(); ++i) {
    TElement& e = *items_[i].Get();
    const TMediaTime length = e.Length();
    const TElement* before = i > 0 ? items_[i - 1].Get() : intro;
    TMediaTime start = 0;
    if (before) {
      // The overlap with the predecessor may not exceed either of the two lengths, so no element
      // starts before its predecessor does. After an element at 0-100, one 40 long with a lead-in
      // of 10 starts at 90; with a lead-in of 60 it is held to 40 and starts at 60.
      const TMediaTime lead = std::clamp<TMediaTime>(e.LeadIn(), 0, std::min(before->Length(), length));
      start = before->Stop() - lead;
    }
    e.Place(start, length);
  }
  if (credit) {
    // Without any elements the credit follows the intro, and without an intro either it starts at
    // 0.
    const TMediaTime end = items_.empty() ? (intro ? intro->Stop() : 0) : items_.back()->Stop();
    credit->Place(end, credit->Length());
  }
}

void TTrack::Detach(TElement* element) { element->SetOwner(nullptr, nullptr); }

// Ends the second half of a range edit: the owner is cleared before the references are let go, as
// a client may still hold a dropped element.
void TTrack::DropAll(TElementList& dropped) {
  for (TElementRef& e : dropped) Detach(e.Get());
  dropped.clear();
}

// Flattens the track: a style contributes its photos in place of itself. MediaCount and MediaAt
// count in the same way, and the three must agree or media positions will point to the wrong item.
TElementList TTrack::MediaInOrder() const {
  TElementList media;
  for (const TElementRef& e : items_) {
    if (e->Type() == mtStyle)
      for (const TElementRef& photo : static_cast<TStyle*>(e.Get())->Photos()) media.push_back(photo);
    else
      media.push_back(e);
  }
  return media;
}

Integer TTrack::MediaCount() const {
  size_t count = 0;
  for (const TElementRef& e : items_)
    count += e->Type() == mtStyle ? static_cast<TStyle*>(e.Get())->Photos().size() : 1;
  return static_cast<Integer>(count);
}

// Walks the track with the number of media still to skip. For a style of three photos followed by
// a video, index 3 leaves 0 after the style and finds the video. A style without photos is passed
// over.
TElement* TTrack::MediaAt(Integer index) const {
  if (index < 0) return nullptr;
  size_t rest = static_cast<size_t>(index);
  for (const TElementRef& e : items_) {
    if (e->Type() != mtStyle) {
      if (rest == 0) return e.Get();
      --rest;
      continue;
    }
    const auto& photos = static_cast<TStyle*>(e.Get())->Photos();
    if (rest < photos.size()) return photos[rest].Get();
    rest -= photos.size();
  }
  return nullptr;
}

// Moves one medium by flattened position. As in Move, the target names the gap to insert at,
// counted before the medium is taken out, so count itself is valid and means the end. A track
// without styles has nothing to flatten and is reordered directly; a mixture of styles and other
// elements is refused.
HRESULT TTrack::MoveMedia(Integer to, Integer from) {
  const bool styles = std::any_of(items_.begin(), items_.end(), [](const TElementRef& e) { return e->Type() == mtStyle; });
  if (!styles) return Move(to, from);
  if (!std::all_of(items_.begin(), items_.end(), [](const TElementRef& e) { return e->Type() == mtStyle; }))
    return E_FAIL;  // photos of styles do not move into places of other elements
  TElementList media = MediaInOrder();
  const Integer count = static_cast<Integer>(media.size());
  if (from < 0 || from >= count || to < 0 || to > count) return E_INVALIDARG;
  // The gaps on either side of the medium are where it already stands.
  if (to == from || to == from + 1) return S_OK;
  TElementRef moved = media[static_cast<size_t>(from)];
  media.erase(media.begin() + from);
  // Taking the medium out shifts the later gaps down by one. Moving from 0 to 4 in A B C D E first
  // leaves B C D E, then inserts at 3 and gives B C D A E.
  media.insert(media.begin() + (to > from ? to - 1 : to), std::move(moved));
  // Every style keeps its number of photos; the photos flow through the slots.
  std::vector<size_t> counts;
  // All styles are emptied before any is refilled, so no photo belongs to two styles at once. The
  // media list keeps the photos alive in between.
  for (TElementRef& e : items_) {
    auto* style = static_cast<TStyle*>(e.Get());
    counts.push_back(style->Photos().size());
    style->SetPhotos({});
  }
  size_t next = 0;
  // Hands the photos out again by the old counts. Styles of 3 and 2 photos holding B C D A E after
  // the move get B C D and A E.
  for (size_t i = 0; i < items_.size(); ++i) {
    TElementList photos(media.begin() + static_cast<std::ptrdiff_t>(next),
                        media.begin() + static_cast<std::ptrdiff_t>(next + counts[i]));
    next += counts[i];
    static_cast<TStyle*>(items_[i].Get())->SetPhotos(std::move(photos));
  }
  return S_OK;
}

// The common path for adding, inserting and replacing. An element must come from this model, must
// not be placed yet and must suit the track. Insertion may go to the very end, while replacing
// needs an existing element. Inserting leaves the times alone, so the main track needs a new
// layout afterwards.
HRESULT TTrack::Put(Integer index, ITimelineObj* element, bool replace) {
  TElement* e = ElementOf(element);
  if (!e || e->IsPlaced() || !Accepts(*e)) return E_INVALIDARG;
  const Integer count = static_cast<Integer>(items_.size());
  if (index < 0 || index > count || (replace && index == count)) return E_INVALIDARG;
  if (replace) {
    // The extra reference keeps the old element alive while its times are copied, its owner is
    // cleared and its place in the list is overwritten.
    TElementRef old = items_[static_cast<size_t>(index)];
    // The newcomer takes over the times of the old element, so its neighbours need not move.
    e->Place(old->Start(), old->Length());
    Detach(old.Get());
    items_[static_cast<size_t>(index)] = TElementRef(e);
  } else {
    items_.insert(items_.begin() + index, TElementRef(e));
  }
  // The owner is set last, once the list holds the element, so a failed insertion does not leave
  // it bound to the track.
  e->SetOwner(this, nullptr);
  return S_OK;
}

HRESULT TTrack::InsertRange(TMediaTime position, TMediaTime length) noexcept {
  if (length < 0) return E_INVALIDARG;
  return Guard([&] {
    InsertRangeOn(items_, position, length);
    return S_OK;
  });
}

// A move that keeps its length is a photo range move with equal old and new lengths, so nothing is
// scaled. The target time counts on the timeline with the range already taken out.
HRESULT TTrack::MoveRange(TMediaTime to, TMediaTime fromStart, TMediaTime fromStop) noexcept {
  if (fromStop < fromStart) return E_INVALIDARG;
  return MovePhotoRange(to, to + (fromStop - fromStart), fromStart, fromStop);
}

// An empty range is accepted and changes nothing; a reversed one is an error.
HRESULT TTrack::RemoveRange(TMediaTime start, TMediaTime stop) noexcept {
  if (stop < start) return E_INVALIDARG;
  return Guard([&] {
    TElementList dropped;
    RemoveRangeOn(items_, start, stop, dropped);
    DropAll(dropped);
    return S_OK;
  });
}

// The lengths may differ, in which case elements inside the range are scaled to fit. An empty old
// range leaves the track as it is.
HRESULT TTrack::MovePhotoRange(TMediaTime newStart, TMediaTime newStop, TMediaTime oldStart,
                               TMediaTime oldStop) noexcept {
  if (oldStop < oldStart || newStop < newStart) return E_INVALIDARG;
  return Guard([&] {
    TElementList dropped;
    MovePhotoRangeOn(items_, newStart, newStop, oldStart, oldStop, dropped);
    DropAll(dropped);
    return S_OK;
  });
}

HRESULT TTrack::ResizeRange(TMediaTime position, TMediaTime oldLength, TMediaTime newLength) noexcept {
  if (oldLength < 0 || newLength < 0) return E_INVALIDARG;
  return Guard([&] {
    TElementList dropped;
    ResizeRangeOn(items_, position, oldLength, newLength, dropped);
    DropAll(dropped);
    return S_OK;
  });
}

HRESULT TTrack::Add(ITimelineObj* element) noexcept {
  return Guard([&] { return Put(static_cast<Integer>(items_.size()), element, false); });
}

HRESULT TTrack::InsertAt(Integer index, ITimelineObj* element) noexcept {
  return Guard([&] { return Put(index, element, false); });
}

// Takes the element out without moving the others, so on the main track a gap remains until the
// next layout.
HRESULT TTrack::DeleteAt(Integer index) noexcept {
  if (index < 0 || index >= static_cast<Integer>(items_.size())) return E_INVALIDARG;
  Detach(items_[static_cast<size_t>(index)].Get());
  items_.erase(items_.begin() + index);
  return S_OK;
}

HRESULT TTrack::RemoveAt(Integer index, ITimelineObj** element) noexcept {
  if (!element) return E_POINTER;
  *element = nullptr;
  if (index < 0 || index >= static_cast<Integer>(items_.size())) return E_INVALIDARG;
  // Holds the element across the erase, since the list may have had the last reference; the caller
  // then receives its own.
  TElementRef taken = items_[static_cast<size_t>(index)];
  Detach(taken.Get());
  items_.erase(items_.begin() + index);
  return PutRef(element, taken->Obj());
}

HRESULT TTrack::Clear() noexcept {
  for (TElementRef& e : items_) Detach(e.Get());
  items_.clear();
  return S_OK;
}

// The target is the gap to insert at, counted before the element is taken out. For A B C, moving
// from 0 to 3 takes A out and inserts at 2, giving B C A; moving from 0 to 1 changes nothing. Just
// the list order changes, not the times.
HRESULT TTrack::Move(Integer to, Integer from) noexcept {
  const Integer count = static_cast<Integer>(items_.size());
  if (from < 0 || from >= count || to < 0 || to > count) return E_INVALIDARG;
  if (to == from || to == from + 1) return S_OK;
  TElementRef moved = std::move(items_[static_cast<size_t>(from)]);
  items_.erase(items_.begin() + from);
  items_.insert(items_.begin() + (to > from ? to - 1 : to), std::move(moved));
  return S_OK;
}

HRESULT TTrack::GetCount(Integer* count) noexcept { return PutOut(count, static_cast<Integer>(items_.size())); }

// An element that is not on the track is no error: the call succeeds with -1.
HRESULT TTrack::IndexOf(ITimelineObj* element, Integer* index) noexcept {
  if (!index) return E_POINTER;
  *index = -1;
  TElement* e = ElementOf(element);
  for (size_t i = 0; e && i < items_.size(); ++i)
    if (items_[i].Get() == e) *index = static_cast<Integer>(i);
  return S_OK;
}

HRESULT TTrack::GetItem(Integer index, ITimelineObj** element) noexcept {
  if (!element) return E_POINTER;
  *element = nullptr;
  // An index outside the list gives S_FALSE and null, unlike the editing methods, which report an
  // error. The lookups by time rely on this to pass a -1 straight through.
  if (index < 0 || index >= static_cast<Integer>(items_.size())) return S_FALSE;
  return PutRef(element, items_[static_cast<size_t>(index)]->Obj());
}

// In a gap this gives the next element to start, not null; GetCoveringItem is the strict lookup.
HRESULT TTrack::GetItemAtTime(TMediaTime time, ITimelineObj** element) noexcept {
  return GetItem(IndexAtTimeIn(items_, time), element);
}

HRESULT TTrack::GetEnd(TMediaTime* end) noexcept { return PutOut(end, End()); }
HRESULT TTrack::GetKind(Integer* kind) noexcept { return PutOut(kind, kind_); }

HRESULT TTrack::GetCoveringItem(TMediaTime time, ITimelineObj** element) noexcept {
  return GetItem(CoveringIndexIn(items_, time), element);
}

HRESULT TTrack::ReplaceAt(Integer index, ITimelineObj* element) noexcept {
  return Guard([&] { return Put(index, element, true); });
}

HRESULT TTrack::GetTimeline(ITimeline** timeline) noexcept { return PutRef<ITimeline>(timeline, slideshow_); }

HRESULT TTrack::IndexAtTime(TMediaTime time, Integer* index) noexcept {
  return PutOut(index, IndexAtTimeIn(items_, time));
}

// Lays out the main track alone. On the other tracks elements stand at times of their own, gaps
// included, and packing them together would destroy those.
HRESULT TTrack::Update() noexcept {
  return Guard([&] {
    if (kind_ == tkMain) RelayoutFrom(0);
    return S_OK;
  });
}

// Unlike Update, this lays out a track of whatever kind, so calling it on a non-main track closes
// the gaps from that index on.
HRESULT TTrack::Relayout(Integer fromIndex) noexcept {
  return Guard([&] {
    RelayoutFrom(fromIndex);
    return S_OK;
  });
}

HRESULT TTrack::GetTimes(TMediaTime* start, TMediaTime* stop) noexcept {
  if (!start || !stop) return E_POINTER;
  *start = 0;
  *stop = End();
  return S_OK;
}

// The extent of a track follows from its elements and cannot be set.
HRESULT TTrack::SetTimes(TMediaTime, TMediaTime) noexcept { return E_NOTIMPL; }
HRESULT TTrack::GetOwnerTrack(ITimelineTrack** track) noexcept { return PutRef<ITimelineTrack>(track, nullptr); }
HRESULT TTrack::GetType(Integer* type) noexcept { return PutOut(type, Integer(mtTrack)); }
HRESULT TTrack::GetClipStart(TMediaTime* start) noexcept { return PutOut(start, TMediaTime(0)); }
HRESULT TTrack::GetDuration(TMediaTime* duration) noexcept { return PutOut(duration, End()); }
HRESULT TTrack::GetClipStop(TMediaTime* stop) noexcept { return PutOut(stop, End()); }
HRESULT TTrack::SetClipTimes(TMediaTime, TMediaTime) noexcept { return E_NOTIMPL; }
HRESULT TTrack::GetSourceLength(TMediaTime* length) noexcept { return PutOut(length, End()); }
HRESULT TTrack::GetObjectKind(Integer* kind) noexcept { return PutOut(kind, Integer(okTrack)); }
HRESULT TTrack::IsPlaced() noexcept { return slideshow_ ? S_OK : S_FALSE; }
HRESULT TTrack::GetTag(WideString* tag) noexcept { return PutOut(tag, tag_); }

// The output is cleared even though the call fails, so the caller is not left with a stale
// pointer.
HRESULT TTrack::Clone(ITimelineObj** copy) noexcept {
  if (copy) *copy = nullptr;
  return E_NOTIMPL;
}

HRESULT TTrack::SetTag(const WideString& tag) noexcept {
  return Guard([&] {
    tag_ = tag;
    return S_OK;
  });
}

HRESULT TTrack::HasVideo(WordBool* has) noexcept {
  return PutOut(has, ToWordBool(std::any_of(items_.begin(), items_.end(),
                                            [](const TElementRef& e) { return e->Type() == mtVideo; })));
}

HRESULT TTrack::Refresh() noexcept { return Update(); }
HRESULT TTrack::GetVolume(Integer* volume) noexcept { return PutOut(volume, volume_); }

// Load clamps to this same range of 0 to 200; change both together.
HRESULT TTrack::SetVolume(Integer volume) noexcept {
  if (volume < 0 || volume > 200) return E_INVALIDARG;
  volume_ = volume;
  return S_OK;
}

// The list is a view that works on this track, not a copy of its media.
HRESULT TTrack::GetMediaList(IMediaList** list) noexcept {
  if (!list) return E_POINTER;
  *list = nullptr;
  return Guard([&] { return CreateFromObject(new TMediaList(this), list); });
}

HRESULT TTrack::GetMute(WordBool* mute) noexcept { return PutOut(mute, ToWordBool(mute_)); }

HRESULT TTrack::SetMute(WordBool mute) noexcept {
  mute_ = mute != 0;
  return S_OK;
}

// An index of -1 resets every audio clip on the track. A valid index of an element that is not
// audio is accepted and has no effect.
HRESULT TTrack::Reset(Integer clipIndex) noexcept {
  if (clipIndex < -1 || clipIndex >= static_cast<Integer>(items_.size())) return E_INVALIDARG;
  for (size_t i = 0; i < items_.size(); ++i)
    if ((clipIndex == -1 || static_cast<Integer>(i) == clipIndex) && items_[i]->Type() == mtAudio)
      static_cast<TAudioClip*>(items_[i].Get())->Reset();
  return S_OK;
}

// Values equal to the defaults are left out. Load must supply the same ones, a volume of 100 and
// no mute, or a saved track would come back changed.
void TTrack::Save(IXMLNode& node, TSaveContext& context) const {
  if (volume_ != 100) WriteInt(node, u"volume", volume_);
  if (mute_) WriteBool(node, u"mute", true);
  if (!tag_.empty()) WriteText(node, u"tag", tag_);
  for (const TElementRef& e : items_) SaveElement(*e.Get(), node, context);
}

// Appends to the list, so it expects a fresh track; TSlideshow::Load makes one through ResetTracks
// beforehand.
void TTrack::Load(IXMLNode& node, TLoadContext& context) {
  volume_ = std::clamp(ReadInt32(node, u"volume", 100), 0, 200);
  mute_ = ReadBool(node, u"mute", false);
  tag_ = ReadText(node, u"tag");
  for (const IXMLNodePtr& child : ChildElements(node)) {
    TElementRef e = LoadElement(*child, context);
    // Loading does not go through Put, so the check of element kind is made here. A mismatch
    // abandons the load with an exception.
    if (!Accepts(*e.Get())) throw EProjectFormat(u"a " + child->GetNodeName() + u" on the wrong track");
    e->SetOwner(this, nullptr);
    items_.push_back(std::move(e));
  }
}

// ---- Track groups ------------------------------------------------------------------------

TTrackGroup::TTrackGroup(Integer kind, Integer trackCount) : kind_(kind) { ResetTracks(trackCount); }

TTrackGroup::~TTrackGroup() = default;

// Passes a plain pointer down to the tracks. Null detaches them, which the slideshow does when it
// is destroyed.
void TTrackGroup::SetSlideshow(TSlideshow* slideshow) {
  slideshow_ = slideshow;
  for (auto& track : tracks_) track->SetSlideshow(slideshow);
}

void TTrackGroup::ResetTracks(Integer count) {
  // A client may still hold one of the old tracks, so their slideshow pointers are cleared before
  // the group lets them go.
  for (auto& track : tracks_) track->SetSlideshow(nullptr);
  tracks_.clear();
  for (Integer i = 0; i < count; ++i) {
    tracks_.emplace_back(new TTrack(kind_, i));
    tracks_.back()->SetSlideshow(slideshow_);
  }
}

HRESULT TTrackGroup::GetTrack(Integer index, ITimelineTrack** track) noexcept {
  if (!track) return E_POINTER;
  *track = nullptr;
  if (index < 0 || index >= static_cast<Integer>(tracks_.size())) return S_FALSE;
  return PutRef<ITimelineTrack>(track, tracks_[static_cast<size_t>(index)].Get());
}

HRESULT TTrackGroup::GetTrackCount(Integer* count) noexcept {
  return PutOut(count, static_cast<Integer>(tracks_.size()));
}

// Subtitle groups alone can grow; the other kinds keep the number of tracks they were created
// with. The new track gets its own index as slot and the slideshow of the group.
HRESULT TTrackGroup::AddTrack(ITimelineTrack** track) noexcept {
  if (!track) return E_POINTER;
  *track = nullptr;
  if (kind_ != tkSubtitle) return E_NOTIMPL;
  return Guard([&] {
    tracks_.emplace_back(new TTrack(kind_, static_cast<Integer>(tracks_.size())));
    tracks_.back()->SetSlideshow(slideshow_);
    return PutRef<ITimelineTrack>(track, tracks_.back().Get());
  });
}

HRESULT TTrackGroup::DeleteTrack(Integer index) noexcept {
  if (kind_ != tkSubtitle) return E_NOTIMPL;
  // The last remaining track cannot be deleted, which keeps the rule that a subtitle group has at
  // least one.
  if (index < 0 || index >= static_cast<Integer>(tracks_.size()) || tracks_.size() <= 1) return E_INVALIDARG;
  tracks_[static_cast<size_t>(index)]->SetSlideshow(nullptr);
  tracks_.erase(tracks_.begin() + index);
  return S_OK;
}

HRESULT TTrackGroup::GetKind(Integer* kind) noexcept { return PutOut(kind, kind_); }

// ---- Media list ----------------------------------------------------------------------------

HRESULT TMediaList::Move(Integer to, Integer from) noexcept {
  // Positions count each photo of a style by itself, so the track has to translate them; they are
  // not indexes into its element list.
  return Guard([&] { return track_->MoveMedia(to, from); });
}

HRESULT TMediaList::GetCount(Integer* count) noexcept { return PutOut(count, track_->MediaCount()); }

HRESULT TMediaList::GetItem(Integer index, ITimelineObj** element) noexcept {
  if (!element) return E_POINTER;
  *element = nullptr;
  // A position outside the media comes back as null, reported as S_FALSE and not as an error.
  TElement* media = track_->MediaAt(index);
  return media ? PutRef(element, media->Obj()) : S_FALSE;
}

// ---- Covers -------------------------------------------------------------------------------------

HRESULT TCover::SetMode(Integer mode) noexcept {
  // Mode 1 takes the picture from the file at Path, mode 0 from the time at Start;
  // TSlideshow::SavePicture makes that choice.
  if (mode != 0 && mode != 1) return E_INVALIDARG;
  Mode = mode;
  return S_OK;
}

HRESULT TCover::GetMode(Integer* mode) const noexcept { return PutOut(mode, Mode); }

HRESULT TCover::SetPath(const WideString& path) noexcept {
  return Guard([&] {
    Path = path;
    return S_OK;
  });
}

HRESULT TCover::GetPath(WideString* path) const noexcept { return PutOut(path, Path); }

HRESULT TCover::SetTime(TMediaTime start, TMediaTime stop) noexcept {
  // An empty span is allowed, with start and stop equal; a reversed one is not.
  if (stop < start) return E_INVALIDARG;
  Start = start;
  Stop = stop;
  return S_OK;
}

HRESULT TCover::GetTime(TMediaTime* start, TMediaTime* stop) const noexcept {
  if (!start || !stop) return E_POINTER;
  *start = Start;
  *stop = Stop;
  return S_OK;
}

// The caller names the mode and path attributes, since titles and slideshows store them under
// different names. The two time names are shared, and Load must be given the same pair of names.
void TCover::Save(IXMLNode& node, TSaveContext& context, const char16_t* modeName, const char16_t* pathName) const {
  WriteInt(node, modeName, Mode);
  if (!Path.empty()) WriteText(node, pathName, context.StorePath(Path));
  WriteInt(node, u"coverStart", Start);
  WriteInt(node, u"coverStop", Stop);
}

void TCover::Load(IXMLNode& node, TLoadContext& context, const char16_t* modeName, const char16_t* pathName) {
  // A mode outside the range is pulled to the nearest valid one, so a stored 7 becomes 1. Missing
  // times load as -1, which TSlideshow::SavePicture treats as 0.
  Mode = std::clamp(ReadInt32(node, modeName, 0), 0, 1);
  Path = context.ResolveOther(ReadText(node, pathName));
  Start = ReadInt(node, u"coverStart", -1);
  Stop = ReadInt(node, u"coverStop", -1);
}

void TCover::CollectFiles(std::vector<UnicodeString>& files) const {
  // A path left over from an earlier choice does not count as a used file while the mode is 0.
  if (Mode == 1 && !Path.empty()) files.push_back(Path);
}

// ---- Titles ---------------------------------------------------------------------------------

TIntroCredit::TIntroCredit() { Recompute(); }

// The casts pass through IIntroCredit to choose one particular base for each of these interfaces.
void* TIntroCredit::BaseInterface(const GUID& iid) noexcept {
  if (iid == IMediaMode::InterfaceId) return static_cast<IMediaMode*>(static_cast<IIntroCredit*>(this));
  if (iid == IFlashPhotoChange::InterfaceId) return static_cast<IFlashPhotoChange*>(static_cast<IIntroCredit*>(this));
  return nullptr;
}

// Asked anew each time and not stored, because the caption can be edited without the title being
// told. A title without a caption gives 0.
TMediaTime TIntroCredit::CaptionLength() const {
  TMediaTime length = 0;
  if (caption_) caption_->GetNaturalDuration(&length);
  return length;
}

// Keeps the rule that stop equals start plus title length plus caption length: 1000 + 3000 + 2000
// gives 6000. Whatever changes one of these has to call this afterwards.
void TIntroCredit::Recompute() { stop_ = start_ + titleLength_ + CaptionLength(); }

TMediaTime TIntroCredit::SourceLength() const { return backgroundKind_ == bkTemplate ? templateLength_ : 0; }

// The length passed in includes the caption. With a caption of 2000, a length of 5000 leaves 3000
// for the title itself. A length of 1000 leaves 0, and the title then still lasts 2000, longer
// than asked for.
void TIntroCredit::Place(TMediaTime start, TMediaTime length) {
  start_ = start;
  titleLength_ = std::max<TMediaTime>(0, length - CaptionLength());
  Recompute();
}

TElement* TIntroCredit::CloneElement() const {
  auto* copy = new TIntroCredit;
  CopyBaseTo(*copy);
  if (caption_)
    if (TElement* c = ElementOf(caption_.Get())) {
      // The caption is cloned as well, so that editing the copy does not alter the original. The
      // query gives the copy its own reference before this local one ends.
      TElementRef cloned(c->CloneElement());
      cloned->Obj()->QueryInterface(ISubtitle::InterfaceId, copy->caption_.PutVoid());
    }
  copy->titleLength_ = titleLength_;
  copy->backgroundKind_ = backgroundKind_;
  copy->file_ = file_;
  copy->backgroundColor_ = backgroundColor_;
  copy->templateLength_ = templateLength_;
  copy->cover_ = cover_;
  // Comes after the caption and title length are copied, since the stop is derived from both.
  copy->Recompute();
  return copy;
}

void TIntroCredit::Save(IXMLNode& node, TSaveContext& context) const {
  TElement::Save(node, context);
  WriteInt(node, u"titleLength", titleLength_);
  WriteInt(node, u"background", backgroundKind_);
  WriteText(node, u"file", context.StorePath(file_));
  WriteColor(node, u"color", backgroundColor_);
  if (backgroundKind_ == bkTemplate) WriteInt(node, u"templateLength", templateLength_);
  cover_.Save(node, context, u"mode", u"path");
  if (caption_)
    if (TElement* c = ElementOf(caption_.Get())) SaveElement(*c, node, context);
}

void TIntroCredit::Load(IXMLNode& node, TLoadContext& context) {
  TElement::Load(node, context);
  titleLength_ = std::max<TMediaTime>(0, ReadInt(node, u"titleLength", titleLength_));
  backgroundKind_ = ReadInt32(node, u"background", bkColor);
  // An unknown kind is refused while loading, since later code chooses the renderer and the path
  // lookup by this value.
  if (backgroundKind_ != bkPicture && backgroundKind_ != bkColor && backgroundKind_ != bkTemplate)
    throw EProjectFormat(u"bad title background");
  const UnicodeString stored = ReadText(node, u"file");
  // A picture is looked up as media, everything else as another kind of file, so the background
  // kind has to be read before the path.
  file_ = backgroundKind_ == bkPicture ? context.ResolveMedia(stored) : context.ResolveOther(stored);
  // A missing template is noted and loading goes on.
  if (backgroundKind_ == bkTemplate && !file_.empty() && !WideFileExists(file_))
    NoteResource(context, lsTemplateMissing, file_);
  backgroundColor_ = ReadColor(node, u"color", 0xFF000000);
  templateLength_ = std::max<TMediaTime>(0, ReadInt(node, u"templateLength", 0));
  cover_.Load(node, context, u"mode", u"path");
  caption_.Reset();
  for (const IXMLNodePtr& child : ChildElements(node)) {
    TElementRef caption = LoadElement(*child, context);
    if (FAILED(caption->Obj()->QueryInterface(ISubtitle::InterfaceId, caption_.PutVoid())))
      throw EProjectFormat(u"a title's caption is not a text");
    // Leaves after the first child, so further children are ignored.
    break;
  }
  // Comes last because the stop depends on both the title length and the caption just loaded.
  Recompute();
}

void TIntroCredit::CollectFiles(std::vector<UnicodeString>& files) const {
  if (backgroundKind_ == bkPicture && !file_.empty()) files.push_back(file_);
  cover_.CollectFiles(files);
}

// A picture or template without a file falls through to the plain colour, so a title can be drawn
// before a file is chosen. The time matters for templates alone.
bool TIntroCredit::RenderFrame(TMediaTime time, Integer width, Integer height, TPicture& picture,
                               UnicodeString& error) {
  if (backgroundKind_ == bkPicture && !file_.empty()) return LoadPicture(file_, 0, width, height, picture, error);
  if (backgroundKind_ == bkTemplate && !file_.empty())
    return DecodeVideoFrame(file_, time, width, height, picture, error);
  if (!MakeColorPicture(width, height, backgroundColor_, 0, 0, 1, 0, picture)) {
    error = u"out of memory";
    return false;
  }
  return true;
}

// Recomputes first because the caption may have changed its length since. TTrack::RelayoutFrom and
// TSlideshow::GetDuration depend on this.
HRESULT TIntroCredit::GetTimes(TMediaTime* start, TMediaTime* stop) noexcept {
  Recompute();
  return TElementObject::GetTimes(start, stop);
}

HRESULT TIntroCredit::GetDuration(TMediaTime* duration) noexcept {
  Recompute();
  return TElementObject::GetDuration(duration);
}

HRESULT TIntroCredit::SavePicture(Integer width, Integer height, const WideString& path) noexcept {
  return PrepareBackgroundImage(width, height, path);
}

HRESULT TIntroCredit::UsePicture(const WideString& path) noexcept { return LoadBackgroundImage(path); }

HRESULT TIntroCredit::SetMode(Integer mode) noexcept { return cover_.SetMode(mode); }
HRESULT TIntroCredit::GetMode(Integer* mode) noexcept { return cover_.GetMode(mode); }
HRESULT TIntroCredit::SetPath(const WideString& path) noexcept { return cover_.SetPath(path); }
HRESULT TIntroCredit::GetPath(WideString* path) noexcept { return cover_.GetPath(path); }
HRESULT TIntroCredit::SetTime(TMediaTime start, TMediaTime stop) noexcept { return cover_.SetTime(start, stop); }
HRESULT TIntroCredit::GetTime(TMediaTime* start, TMediaTime* stop) noexcept { return cover_.GetTime(start, stop); }

// Null removes the caption. A caption from outside the model is refused, because cloning and
// saving work on its element.
HRESULT TIntroCredit::SetCaption(ISubtitle* caption) noexcept {
  if (caption && !ElementOf(caption)) return E_INVALIDARG;
  caption_ = caption;
  Recompute();
  return S_OK;
}

HRESULT TIntroCredit::GetCaption(ISubtitle** caption) noexcept { return PutRef(caption, caption_.Get()); }
HRESULT TIntroCredit::GetTitleLength(TMediaTime* length) noexcept { return PutOut(length, titleLength_); }

HRESULT TIntroCredit::SetTitleLength(TMediaTime length) noexcept {
  if (length < 0) return E_INVALIDARG;
  titleLength_ = length;
  Recompute();
  return S_OK;
}

// Draws the frame at time 0 and writes it to the file, filled to the requested size. This does not
// change the title.
HRESULT TIntroCredit::PrepareBackgroundImage(Integer width, Integer height, const WideString& file) noexcept {
  if (file.empty() || width <= 0 || height <= 0) return E_INVALIDARG;
  return Guard([&] {
    TPicture picture;
    UnicodeString error;
    if (!RenderFrame(0, width, height, picture, error) ||
        !WriteFitted(picture, width, height, rmFill, backgroundColor_, file, error)) {
      ModelLog(u"cannot write the title background \"" + file + u"\": " + error);
      return E_FAIL;
    }
    return S_OK;
  });
}

HRESULT TIntroCredit::LoadBackgroundImage(const WideString& file) noexcept {
  return Guard([&] {
    TProbeInfo info;
    UnicodeString error;
    // The file is checked before anything is stored, so a file that is not a picture leaves the
    // title as it was.
    if (!ProbeMedia(file, info, error) || info.MediaKind != TMediaKind::Picture) return E_FAIL;
    file_ = file;
    backgroundKind_ = bkPicture;
    return S_OK;
  });
}

HRESULT TIntroCredit::SetBackgroundKind(Integer kind) noexcept {
  if (kind != bkPicture && kind != bkColor && kind != bkTemplate) return E_INVALIDARG;
  backgroundKind_ = kind;
  return S_OK;
}

HRESULT TIntroCredit::GetBackgroundKind(Integer* kind) noexcept { return PutOut(kind, backgroundKind_); }

// Stores the path whatever the probe says, and leaves the background kind alone. A file that is no
// video, or cannot be read, just has a template length of 0.
HRESULT TIntroCredit::SetFile(const WideString& path) noexcept {
  return Guard([&] {
    file_ = path;
    // Cleared first so that the length of the previous file does not survive a failed probe.
    templateLength_ = 0;
    TProbeInfo info;
    UnicodeString error;
    if (!path.empty() && ProbeMedia(path, info, error) && info.MediaKind == TMediaKind::Video)
      templateLength_ = info.Duration;
    return S_OK;
  });
}

HRESULT TIntroCredit::GetFile(WideString* path) noexcept { return PutOut(path, file_); }

HRESULT TIntroCredit::SetBackgroundColor(Cardinal color) noexcept {
  backgroundColor_ = color;
  return S_OK;
}

HRESULT TIntroCredit::GetBackgroundColor(Cardinal* color) noexcept { return PutOut(color, backgroundColor_); }

HRESULT TIntroCredit::GetEditXml(Integer width, Integer height, WideString* xml) noexcept {
  if (!xml) return E_POINTER;
  return Guard([&] {
    // The path is the one free text among these attributes, so it is the one that gets escaped.
    UnicodeString text = u"<title width=\"" + IntToStr(width) + u"\" height=\"" + IntToStr(height) +
                         u"\" background=\"" + IntToStr(backgroundKind_) + u"\" file=\"" +
                         EscapeXmlText(file_, true) + u"\" color=\"" + ColorText(backgroundColor_) +
                         u"\" length=\"" + IntToStr(titleLength_) + u"\">";
    if (caption_) {
      // The caption supplies its own markup, which is nested inside the title element.
      WideString captionXml;
      caption_->GetEditXml(&captionXml);
      text += captionXml;
    }
    *xml = text + u"</title>";
    return S_OK;
  });
}

// ---- Slideshows ------------------------------------------------------------------------------

TSlideshow::TSlideshow(TContextPtr context) : context_(context ? std::move(context) : std::make_shared<TModelContext>()) {
  // The track counts here must agree with kGroupTracks, which Load uses to rebuild the groups. The
  // subtitle group starts with one track and is the one that can grow.
  groups_[tkMain] = TComPtr<TTrackGroup>(new TTrackGroup(tkMain, 1));
  groups_[tkAudio] = TComPtr<TTrackGroup>(new TTrackGroup(tkAudio, 3));
  groups_[tkSubtitle] = TComPtr<TTrackGroup>(new TTrackGroup(tkSubtitle, 1));
  groups_[tkOverlay] = TComPtr<TTrackGroup>(new TTrackGroup(tkOverlay, 2));
  // Done once all groups exist; it gives each track its way back to this slideshow.
  for (auto& group : groups_) group->SetSlideshow(this);
}

// Clients may still hold groups or tracks, so the plain pointers to this object are cleared before
// it goes.
TSlideshow::~TSlideshow() {
  for (auto& group : groups_) group->SetSlideshow(nullptr);
}

HRESULT TSlideshow::QueryInterface(const GUID& iid, void** obj) noexcept {
  if (!obj) return E_POINTER;
  *obj = nullptr;
  void* found = nullptr;
  if (iid == IID_ModelSlideshow)
    found = this;
  else if (iid == ITimelineOperate::InterfaceId)
    found = static_cast<ITimelineOperate*>(static_cast<ITimeline*>(this));
  else if (iid == IFlashPhotoChange::InterfaceId)
    found = static_cast<IFlashPhotoChange*>(static_cast<IMediaMode*>(this));
  if (!found) return TComObject::QueryInterface(iid, obj);
  AddRef();
  *obj = found;
  return S_OK;
}

template <class F>
HRESULT TSlideshow::ForRangeTracks(F&& f) {
  // Applies one edit to the tracks whose elements stand at free times. The main track is left out,
  // since its times come from RelayoutFrom. The first failure ends the walk, and tracks already
  // edited keep their change.
  return Guard([&] {
    for (Integer kind : {tkAudio, tkSubtitle, tkOverlay})
      for (const auto& track : groups_[static_cast<size_t>(kind)]->Tracks()) {
        // Music keeps its place while the rest shifts, unless the context asks for it to stay in
        // step.
        if (track->IsMusic() && !context_->MusicSync) continue;
        const HRESULT hr = f(*track);
        if (FAILED(hr)) return hr;
      }
    return S_OK;
  });
}

HRESULT TSlideshow::InsertRange(TMediaTime position, TMediaTime length) noexcept {
  if (length < 0) return E_INVALIDARG;
  return ForRangeTracks([&](TTrack& t) { return t.InsertRange(position, length); });
}

// As on a track, the target time counts on the timeline with the moved range already taken out.
HRESULT TSlideshow::MoveRange(TMediaTime to, TMediaTime fromStart, TMediaTime fromStop) noexcept {
  if (fromStop < fromStart) return E_INVALIDARG;
  return ForRangeTracks([&](TTrack& t) { return t.MoveRange(to, fromStart, fromStop); });
}

HRESULT TSlideshow::RemoveRange(TMediaTime start, TMediaTime stop) noexcept {
  if (stop < start) return E_INVALIDARG;
  return ForRangeTracks([&](TTrack& t) { return t.RemoveRange(start, stop); });
}

HRESULT TSlideshow::MovePhotoRange(TMediaTime newStart, TMediaTime newStop, TMediaTime oldStart,
                                   TMediaTime oldStop) noexcept {
  if (oldStop < oldStart || newStop < newStart) return E_INVALIDARG;
  return ForRangeTracks([&](TTrack& t) { return t.MovePhotoRange(newStart, newStop, oldStart, oldStop); });
}

HRESULT TSlideshow::ResizeRange(TMediaTime position, TMediaTime oldLength, TMediaTime newLength) noexcept {
  if (oldLength < 0 || newLength < 0) return E_INVALIDARG;
  return ForRangeTracks([&](TTrack& t) { return t.ResizeRange(position, oldLength, newLength); });
}

// The slideshow plays until its main track and its titles have ended (the
// credit follows the main track).
HRESULT TSlideshow::GetDuration(TMediaTime* duration) noexcept {
  // With a main track ending at 60 and a credit at 60-65 the result is 65. An empty main track
  // with an intro gives the stop of the intro. The credit counts where it was last placed, so the
  // main track should be laid out first.
  TMediaTime end = MainTrack()->End();
  for (IIntroCredit* title : {intro_.Get(), credit_.Get()}) {
    TComPtr<ITimelineObj> obj;
    TMediaTime start = 0, stop = 0;
    if (title && SUCCEEDED(title->QueryInterface(ITimelineObj::InterfaceId, obj.PutVoid())) &&
        SUCCEEDED(obj->GetTimes(&start, &stop)))
      end = std::max(end, stop);
  }
  return PutOut(duration, end);
}
HRESULT TSlideshow::GetMainGroup(ITrackGroup** group) noexcept { return PutRef<ITrackGroup>(group, groups_[tkMain].Get()); }
HRESULT TSlideshow::GetAudioGroup(ITrackGroup** group) noexcept { return PutRef<ITrackGroup>(group, groups_[tkAudio].Get()); }

HRESULT TSlideshow::GetSubtitleGroup(ITrackGroup** group) noexcept {
  return PutRef<ITrackGroup>(group, groups_[tkSubtitle].Get());
}

HRESULT TSlideshow::GetOverlayGroup(ITrackGroup** group) noexcept {
  return PutRef<ITrackGroup>(group, groups_[tkOverlay].Get());
}

HRESULT TSlideshow::GetName(WideString* name) noexcept { return PutOut(name, name_); }

HRESULT TSlideshow::SetName(const WideString& name) noexcept {
  return Guard([&] {
    name_ = name;
    return S_OK;
  });
}

HRESULT TSlideshow::GetBackgroundIsPicture(WordBool* isPicture) noexcept {
  return PutOut(isPicture, ToWordBool(backgroundIsPicture_));
}

HRESULT TSlideshow::SetBackgroundPicture(const WideString& path) noexcept {
  return Guard([&] {
    backgroundPicture_ = path;
    // An empty path switches back to the background colour.
    backgroundIsPicture_ = !path.empty();
    return S_OK;
  });
}

HRESULT TSlideshow::GetBackgroundPicture(WideString* path) noexcept { return PutOut(path, backgroundPicture_); }

HRESULT TSlideshow::SetBackgroundColor(Cardinal color) noexcept {
  backgroundColor_ = color;
  // Choosing a colour turns the picture off but keeps its path stored, so GetBackgroundPicture
  // still returns it.
  backgroundIsPicture_ = false;
  return S_OK;
}

HRESULT TSlideshow::GetBackgroundColor(Cardinal* color) noexcept { return PutOut(color, backgroundColor_); }

HRESULT TSlideshow::SetAspect(Integer aspect) noexcept {
  // Two values are valid; Load maps everything else to 3, so a slideshow cannot hold another one.
  if (aspect != 2 && aspect != 3) return E_INVALIDARG;
  aspect_ = aspect;
  return S_OK;
}

HRESULT TSlideshow::GetAspect(Integer* aspect) noexcept { return PutOut(aspect, aspect_); }

HRESULT TSlideshow::GetIndex(Integer* index) noexcept {
  // A slideshow that belongs to no manager reports -1.
  return PutOut(index, manager_ ? manager_->IndexOfSlideshow(this) : -1);
}

// Draws the background first and the element for the given time on top. The frame is assigned at
// the very end, so a failed call leaves the caller's picture untouched.
bool TSlideshow::RenderAt(TMediaTime time, Integer width, Integer height, Integer resizeMode, TPicture& frame,
                          UnicodeString& error) {
  // The upper limit bounds the memory one picture can ask for.
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
    error = u"bad picture size";
    return false;
  }
  TPicture canvas;
  bool background = false;
  if (backgroundIsPicture_ && !backgroundPicture_.empty()) {
    TPicture picture;
    UnicodeString ignored;
    // A background picture that cannot be loaded is no failure: its error is dropped and the plain
    // colour is used.
    background = LoadPicture(backgroundPicture_, 0, width, height, picture, ignored) &&
                 FitPicture(picture, width, height, rmFill, backgroundColor_, canvas);
  }
  if (!background && !MakeColorPicture(width, height, backgroundColor_, 0, 0, 1, 0, canvas)) {
    error = u"out of memory";
    return false;
  }
  const TElementList& items = MainTrack()->Items();
  // Tries the covering element with the latest start, then the next one to start, then the last in
  // the list, so a track with elements yields a picture for any time. With none the background
  // stands alone.
  Integer index = CoveringIndexIn(items, time);
  if (index < 0) index = IndexAtTimeIn(items, time);
  if (index < 0 && !items.empty()) index = static_cast<Integer>(items.size()) - 1;
  if (index >= 0) {
    TElement& e = *items[static_cast<size_t>(index)].Get();
    // Holds the time inside the element: for one at 100-200, time 250 gives 99, its last moment,
    // and time 50 gives 0. The inner maximum keeps the upper bound from falling below 0 for an
    // element without length.
    const TMediaTime local = std::clamp<TMediaTime>(time - e.Start(), 0, std::max<TMediaTime>(0, e.Length() - 1));
    TPicture picture;
    if (!e.RenderFrame(local, width, height, picture, error)) return false;
    DrawOnto(canvas, picture, resizeMode);
  }
  frame = std::move(canvas);
  return true;
}

HRESULT TSlideshow::RenderThumbnail(TMediaTime time, Integer width, Integer height, Integer resizeMode,
                                    const WideString& path) noexcept {
  if (path.empty()) return E_INVALIDARG;
  return Guard([&] {
    TPicture frame;
    UnicodeString error;
    if (!RenderAt(time, width, height, resizeMode, frame, error) || !WritePicture(frame, path, error)) {
      ModelLog(u"cannot write the slideshow picture \"" + path + u"\": " + error);
      return E_FAIL;
    }
    return S_OK;
  });
}

HRESULT TSlideshow::GetThumbnailPath(WideString* path) noexcept { return PutOut(path, thumbnail_); }

HRESULT TSlideshow::SetThumbnailPath(const WideString& path) noexcept {
  return Guard([&] {
    thumbnail_ = path;
    return S_OK;
  });
}

HRESULT TSlideshow::RenderFrameToStream(TMediaTime time, Integer width, Integer height, Integer resizeMode,
                                        TStream* stream) noexcept {
  if (!stream) return E_POINTER;
  return Guard([&] {
    TPicture frame;
    UnicodeString error;
    if (!RenderAt(time, width, height, resizeMode, frame, error) || !WritePictureJpeg(frame, *stream, error)) {
      ModelLog(u"cannot render the slideshow frame: " + error);
      return E_FAIL;
    }
    return S_OK;
  });
}

namespace {
// Null is accepted and clears the title. Anything but a title of this model is refused, and Save
// relies on that when it dereferences the element without a check.
HRESULT CheckTitle(IIntroCredit* title) {
  if (!title) return S_OK;
  TElement* e = ElementOf(title);
  return e && e->Type() == mtIntroCredit ? S_OK : E_INVALIDARG;
}
}  // namespace

HRESULT TSlideshow::SetIntro(IIntroCredit* title) noexcept {
  const HRESULT hr = CheckTitle(title);
  if (FAILED(hr)) return hr;
  // The main track is not laid out here; it needs an Update before its elements start after the
  // new intro.
  intro_ = title;
  return S_OK;
}

HRESULT TSlideshow::GetIntro(IIntroCredit** title) noexcept { return PutRef(title, intro_.Get()); }

HRESULT TSlideshow::SetCredit(IIntroCredit* title) noexcept {
  const HRESULT hr = CheckTitle(title);
  if (FAILED(hr)) return hr;
  credit_ = title;
  return S_OK;
}

HRESULT TSlideshow::GetCredit(IIntroCredit** title) noexcept { return PutRef(title, credit_.Get()); }

HRESULT TSlideshow::Changed() noexcept {
  // The counter sits in the context, so slideshows sharing a context count their changes together.
  ++context_->ChangeCount;
  return S_OK;
}

HRESULT TSlideshow::SavePicture(Integer width, Integer height, const WideString& path) noexcept {
  if (path.empty()) return E_INVALIDARG;
  return Guard([&] {
    TPicture frame;
    UnicodeString error;
    bool ok;
    // A cover file is fitted to the size; without one, or in mode 0, the frame at the cover start
    // is drawn. That start may be negative when it was not set, hence the floor of 0.
    if (cover_.Mode == 1 && !cover_.Path.empty()) {
      TPicture picture;
      ok = LoadPicture(cover_.Path, 0, width, height, picture, error) &&
           WriteFitted(picture, width, height, rmFit, 0xFF000000, path, error);
    } else {
      ok = RenderAt(std::max<TMediaTime>(0, cover_.Start), width, height, rmFit, frame, error) &&
           WritePicture(frame, path, error);
    }
    if (!ok) {
      ModelLog(u"cannot write the slideshow cover \"" + path + u"\": " + error);
      return E_FAIL;
    }
    return S_OK;
  });
}

HRESULT TSlideshow::UsePicture(const WideString& path) noexcept {
  return Guard([&] {
    // Sets the path and the mode together; SetPath alone would leave a cover in mode 0 still taken
    // from the timeline.
    cover_.Path = path;
    cover_.Mode = 1;
    return S_OK;
  });
}

HRESULT TSlideshow::SetMode(Integer mode) noexcept { return cover_.SetMode(mode); }
HRESULT TSlideshow::GetMode(Integer* mode) noexcept { return cover_.GetMode(mode); }
HRESULT TSlideshow::SetPath(const WideString& path) noexcept { return cover_.SetPath(path); }
HRESULT TSlideshow::GetPath(WideString* path) noexcept { return cover_.GetPath(path); }
HRESULT TSlideshow::SetTime(TMediaTime start, TMediaTime stop) noexcept { return cover_.SetTime(start, stop); }
HRESULT TSlideshow::GetTime(TMediaTime* start, TMediaTime* stop) noexcept { return cover_.GetTime(start, stop); }

// Reports the extent of the main track, without the titles that GetDuration includes.
HRESULT TSlideshow::GetTimes(TMediaTime* start, TMediaTime* stop) noexcept {
  if (!start || !stop) return E_POINTER;
  *start = 0;
  *stop = MainTrack()->End();
  return S_OK;
}

HRESULT TSlideshow::SetTimes(TMediaTime, TMediaTime) noexcept { return E_NOTIMPL; }
HRESULT TSlideshow::GetOwnerTrack(ITimelineTrack** track) noexcept { return PutRef<ITimelineTrack>(track, nullptr); }
HRESULT TSlideshow::GetType(Integer* type) noexcept { return PutOut(type, Integer(mtSlideshow)); }
HRESULT TSlideshow::GetClipStart(TMediaTime* start) noexcept { return PutOut(start, TMediaTime(0)); }
HRESULT TSlideshow::GetClipStop(TMediaTime* stop) noexcept { return PutOut(stop, MainTrack()->End()); }
HRESULT TSlideshow::SetClipTimes(TMediaTime, TMediaTime) noexcept { return E_NOTIMPL; }
HRESULT TSlideshow::GetSourceLength(TMediaTime* length) noexcept { return PutOut(length, MainTrack()->End()); }
HRESULT TSlideshow::GetObjectKind(Integer* kind) noexcept { return PutOut(kind, Integer(okSlideshow)); }
HRESULT TSlideshow::IsPlaced() noexcept { return S_FALSE; }
HRESULT TSlideshow::GetTag(WideString* tag) noexcept { return PutOut(tag, tag_); }

HRESULT TSlideshow::Clone(ITimelineObj** copy) noexcept {
  if (copy) *copy = nullptr;
  return E_NOTIMPL;
}

HRESULT TSlideshow::SetTag(const WideString& tag) noexcept {
  return Guard([&] {
    tag_ = tag;
    return S_OK;
  });
}

namespace {
// Indexed in step with groups_. Save and Load share these names, so changing one makes Load treat
// that group in existing projects as absent.
const char16_t* const kGroupNames[4] = {u"main", u"audio", u"subtitle", u"overlay"};
const Integer kGroupTracks[4] = {1, 3, 0, 2};  // 0: as many as saved (at least one)
}  // namespace

void TSlideshow::Save(IXMLNode& node, TSaveContext& context) const {
  WriteText(node, u"name", name_);
  WriteInt(node, u"aspect", aspect_);
  WriteBool(node, u"backgroundIsPicture", backgroundIsPicture_);
  WriteText(node, u"backgroundPicture", context.StorePath(backgroundPicture_));
  WriteColor(node, u"backgroundColor", backgroundColor_);
  if (!thumbnail_.empty()) WriteText(node, u"thumbnail", context.StorePath(thumbnail_));
  cover_.Save(node, context, u"coverMode", u"coverPath");
  if (!tag_.empty()) WriteText(node, u"tag", tag_);
  // Each title sits inside a holder named for its role, because its own element does not tell an
  // intro from a credit.
  for (const auto& [title, name] : {std::pair{intro_.Get(), u"intro"}, std::pair{credit_.Get(), u"credit"}}) {
    if (!title) continue;
    IXMLNodePtr holder = node.AddChild(name);
    SaveElement(*ElementOf(title), *holder, context);
  }
  // Empty tracks are written too, so that the number of subtitle tracks and the position of each
  // track survive a round trip.
  for (size_t g = 0; g < groups_.size(); ++g) {
    IXMLNodePtr group = node.AddChild(kGroupNames[g]);
    for (const auto& track : groups_[g]->Tracks()) track->Save(*group->AddChild(u"track"), context);
  }
}

void TSlideshow::Load(IXMLNode& node, TLoadContext& context) {
  name_ = ReadText(node, u"name");
  // Everything but 2 becomes 3, the same two values SetAspect accepts.
  aspect_ = ReadInt32(node, u"aspect", 3) == 2 ? 2 : 3;
  backgroundIsPicture_ = ReadBool(node, u"backgroundIsPicture", false);
  backgroundPicture_ = context.ResolveOther(ReadText(node, u"backgroundPicture"));
  backgroundColor_ = ReadColor(node, u"backgroundColor", 0xFF000000);
  thumbnail_ = context.ResolveOther(ReadText(node, u"thumbnail"));
  cover_.Load(node, context, u"coverMode", u"coverPath");
  tag_ = ReadText(node, u"tag");
  for (const auto& [slot, name] : {std::pair{&intro_, u"intro"}, std::pair{&credit_, u"credit"}}) {
    // Clears the old title first, so a project without one, or with an empty holder, ends up with
    // none.
    slot->Reset();
    IXMLNodePtr holder = FindChild(node, name);
    if (!holder) continue;
    std::vector<IXMLNodePtr> children = ChildElements(*holder);
    if (children.empty()) continue;
    TElementRef title = LoadElement(*children.front(), context);
    // Applies the same rule as CheckTitle, since loading bypasses the setters.
    if (title->Type() != mtIntroCredit) throw EProjectFormat(u"a slideshow's title is not a title");
    title->Obj()->QueryInterface(IIntroCredit::InterfaceId, slot->PutVoid());
  }
  for (size_t g = 0; g < groups_.size(); ++g) {
    IXMLNodePtr group = FindChild(node, kGroupNames[g]);
    std::vector<IXMLNodePtr> tracks;
    if (group)
      for (const IXMLNodePtr& child : ChildElements(*group))
        if (child->GetNodeName() == u"track") tracks.push_back(child);
    // A fixed group gets its full number of tracks however few were saved: two saved audio tracks
    // give three, the last one empty, while four are an error. Subtitles get as many as were saved
    // and at least one, which also covers a missing group.
    const Integer count = kGroupTracks[g] ? kGroupTracks[g] : std::max<Integer>(1, static_cast<Integer>(tracks.size()));
    if (static_cast<Integer>(tracks.size()) > count) throw EProjectFormat(u"too many tracks in a group");
    // Must come before the tracks are loaded, because TTrack::Load appends to what is there.
    groups_[g]->ResetTracks(count);
    for (size_t i = 0; i < tracks.size(); ++i) groups_[g]->Track(i)->Load(*tracks[i], context);
  }
}

// Gathers the files the slideshow refers to: the background picture while it is in use, the cover,
// then those of the titles and of each element on each track. A file used twice is listed twice.
void TSlideshow::CollectFiles(std::vector<UnicodeString>& files) const {
  if (backgroundIsPicture_ && !backgroundPicture_.empty()) files.push_back(backgroundPicture_);
  cover_.CollectFiles(files);
  for (IIntroCredit* title : {intro_.Get(), credit_.Get()})
    if (TElement* e = ElementOf(title)) e->CollectFiles(files);
  for (const auto& group : groups_)
    for (const auto& track : group->Tracks())
      for (const TElementRef& e : track->Items()) e->CollectFiles(files);
}

}  // namespace pm
