// Tracks, track groups and the standard mode's media list.
#include "projectmodel/Timeline.h"

#include <algorithm>

namespace pm {

// ---- Tracks ------------------------------------------------------------------------------

TTrack::TTrack(Integer kind, Integer slot) : kind_(kind), slot_(slot) {}

// Elements are reference counted and can outlive the track, so their back pointers are cleared
// before the track goes away; otherwise a surviving element would point at freed memory.
TTrack::~TTrack() {
  for (TElementRef& e : items_) e->SetOwner(nullptr, nullptr);
}

// The kind decides part of the answer: one class stands behind all kinds of track, so the main and
// audio interfaces are refused on a track of another kind before the inherited lookup can hand
// them out.
HRESULT TTrack::QueryInterface(const GUID& iid, void** obj) noexcept {
  if (!obj) return E_POINTER;
  *obj = nullptr;
  if (iid == ITimelineOperate::InterfaceId) {
    // This branch bypasses the inherited lookup, so it has to take the caller's reference itself.
    // The cast goes through ITimelineTrack to fix which base path leads to ITimelineOperate.
    AddRef();
    *obj = static_cast<ITimelineOperate*>(static_cast<ITimelineTrack*>(this));
    return S_OK;
  }
  if (iid == IMainTrack::InterfaceId && kind_ != tkMain) return E_NOINTERFACE;
  if (iid == IAudioTrack::InterfaceId && kind_ != tkAudio) return E_NOINTERFACE;
  return TComObject::QueryInterface(iid, obj);
}

TModelContext* TTrack::Context() const { return slideshow_ ? slideshow_->Context() : nullptr; }

// Takes the latest stop, not the last element's, since elements need not end in list order: stops
// of 50, 80 and 70 give 80. An empty track ends at 0.
TMediaTime TTrack::End() const {
  TMediaTime end = 0;
  for (const TElementRef& e : items_) end = std::max(end, e->Stop());
  return end;
}

// Put and Load both ask this before an element joins the track. A kind without a case here accepts
// nothing.
bool TTrack::Accepts(const TElement& element) const {
  switch (kind_) {
    case tkMain: return element.Kind() == okVisual || element.Kind() == okStyle;
    case tkAudio: return element.Kind() == okAudio;
    case tkSubtitle: return element.Kind() == okText;
    case tkOverlay: return element.Kind() == okOverlay;
    default: return false;
  }
}

// Lays elements end to end from index on, keeping their lengths. Each start comes from the stop of
// the element before, so everything ahead of index must already be in place. A negative index
// counts as 0; one past the end moves no element but still places the credit.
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
      // A missing title, or one that does not answer as a timeline object, counts as no title.
      if (!t || FAILED(t->QueryInterface(ITimelineObj::InterfaceId, obj.PutVoid())) || !obj) return nullptr;
      obj->GetTimes(&a, &b);
      return ElementOf(t.Get());
    };
    TComPtr<IIntroCredit> t;
    if (SUCCEEDED(slideshow_->GetIntro(t.Put()))) intro = element(t);
    // Emptied so that the next call's out parameter does not start with the intro's reference in
    // it.
    t.Reset();
    if (SUCCEEDED(slideshow_->GetCredit(t.Put()))) credit = element(t);
  }
  for (size_t i = static_cast<size_t>(std::max(0, index)); i < items_.size(); ++i) {
    TElement& e = *items_[i].Get();
    const TMediaTime length = e.Length();
    // The intro acts as the predecessor of the first element only. With neither, the first element
    // starts at 0 and its lead-in has no effect.
    const TElement* before = i > 0 ? items_[i - 1].Get() : intro;
    TMediaTime start = 0;
    if (before) {
      // The lead-in overlaps the element before, by no more than the shorter of the two, so an
      // element never starts ahead of its predecessor. With a predecessor from 0 to 5000, a length
      // of 3000 and a lead-in of 4000, the lead becomes 3000 and the element runs from 2000 to
      // 5000. Lengths must not be negative, as std::clamp needs ordered bounds.
      const TMediaTime lead = std::clamp<TMediaTime>(e.LeadIn(), 0, std::min(before->Length(), length));
      start = before->Stop() - lead;
    }
    e.Place(start, length);
  }
  // The credit follows without overlap: after the last element, else after the intro, else at 0.
  // It is placed last because it depends on the stops set above.
  if (credit) {
    const TMediaTime end = items_.empty() ? (intro ? intro->Stop() : 0) : items_.back()->Stop();
    credit->Place(end, credit->Length());
  }
}

// Clears the back pointers only; taking the reference out of the list is left to the caller.
void TTrack::Detach(TElement* element) { element->SetOwner(nullptr, nullptr); }

// The range edits gather the elements they took out in dropped. They are detached before the list
// is cleared, because clearing may release the last reference to them.
void TTrack::DropAll(TElementList& dropped) {
  for (TElementRef& e : dropped) Detach(e.Get());
  dropped.clear();
}

// Flattens the track: a style is replaced by its photos, and a style without photos adds nothing.
// MediaCount and MediaAt count in the same way, and the three must stay in step for media indexes
// to agree.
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

// A video, a style of three photos and another video count as 5.
Integer TTrack::MediaCount() const {
  size_t count = 0;
  for (const TElementRef& e : items_)
    count += e->Type() == mtStyle ? static_cast<TStyle*>(e.Get())->Photos().size() : 1;
  return static_cast<Integer>(count);
}

// Finds the entry without building the flattened list; rest is what remains of the index after the
// elements passed. With a video, a style of three photos and a video, index 3 leaves 2 after the
// first video and gives the style's third photo. An index outside the media gives nullptr.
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

// Indexes count media, not elements. Without styles the two are the same and Move does the work,
// which also covers an empty track; a mix of styles and other elements is refused.
HRESULT TTrack::MoveMedia(Integer to, Integer from) {
  const bool styles = std::any_of(items_.begin(), items_.end(), [](const TElementRef& e) { return e->Type() == mtStyle; });
  if (!styles) return Move(to, from);
  if (!std::all_of(items_.begin(), items_.end(), [](const TElementRef& e) { return e->Type() == mtStyle; }))
    return E_FAIL;  // photos of styles do not move into places of other elements
  TElementList media = MediaInOrder();
  const Integer count = static_cast<Integer>(media.size());
  // The target is a gap in the list before the move, so it may equal the count, while the source
  // must be an existing entry.
  if (from < 0 || from >= count || to < 0 || to > count) return E_INVALIDARG;
  if (to == from || to == from + 1) return S_OK;
  TElementRef moved = media[static_cast<size_t>(from)];
  media.erase(media.begin() + from);
  // Erasing shifts everything behind the source down by one, so a later target is lowered to
  // match: moving entry 0 of A B C D to 3 inserts at 2 and gives B C A D.
  media.insert(media.begin() + (to > from ? to - 1 : to), std::move(moved));
  // Every style keeps its number of photos; the photos flow through the slots.
  std::vector<size_t> counts;
  // All styles are emptied before the first is refilled, so a photo is not in two styles at once.
  // The references in media keep the photos alive meanwhile.
  for (TElementRef& e : items_) {
    auto* style = static_cast<TStyle*>(e.Get());
    counts.push_back(style->Photos().size());
    style->SetPhotos({});
  }
  size_t next = 0;
  for (size_t i = 0; i < items_.size(); ++i) {
    // Counts of 2 and 3 give the first style entries 0 and 1 and the second entries 2 to 4. The
    // move kept the total, so the slices use up media exactly.
    TElementList photos(media.begin() + static_cast<std::ptrdiff_t>(next),
                        media.begin() + static_cast<std::ptrdiff_t>(next + counts[i]));
    next += counts[i];
    static_cast<TStyle*>(items_[i].Get())->SetPhotos(std::move(photos));
  }
  return S_OK;
}

// Common path of Add, InsertAt and ReplaceAt. The element must fit the track and not be placed
// yet. An index equal to the count appends, which makes no sense for a replacement. Nothing is
// laid out here: after an insertion the times are settled by Relayout or, on the main track,
// Update.
HRESULT TTrack::Put(Integer index, ITimelineObj* element, bool replace) {
  TElement* e = ElementOf(element);
  if (!e || e->IsPlaced() || !Accepts(*e)) return E_INVALIDARG;
  const Integer count = static_cast<Integer>(items_.size());
  if (index < 0 || index > count || (replace && index == count)) return E_INVALIDARG;
  if (replace) {
    TElementRef old = items_[static_cast<size_t>(index)];
    // The newcomer takes over the old element's start and length, so the elements after it need
    // not move.
    e->Place(old->Start(), old->Length());
    Detach(old.Get());
    items_[static_cast<size_t>(index)] = TElementRef(e);
  } else {
    items_.insert(items_.begin() + index, TElementRef(e));
  }
  // The owner is set only once the list holds the element; if the insertion throws, the element
  // stays unowned.
  e->SetOwner(this, nullptr);
  return S_OK;
}

// The method is noexcept, so work that may throw, such as growing the list, runs inside Guard.
HRESULT TTrack::InsertRange(TMediaTime position, TMediaTime length) noexcept {
  if (length < 0) return E_INVALIDARG;
  return Guard([&] {
    InsertRangeOn(items_, position, length);
    return S_OK;
  });
}

// A move is a range change that keeps its length: moving 20 to 50 to position 100 asks for 100 to
// 130.
HRESULT TTrack::MoveRange(TMediaTime to, TMediaTime fromStart, TMediaTime fromStop) noexcept {
  if (fromStop < fromStart) return E_INVALIDARG;
  return MovePhotoRange(to, to + (fromStop - fromStart), fromStart, fromStop);
}

HRESULT TTrack::RemoveRange(TMediaTime start, TMediaTime stop) noexcept {
  if (stop < start) return E_INVALIDARG;
  return Guard([&] {
    TElementList dropped;
    // Elements removed by the edit come back in dropped still holding their owner, which DropAll
    // then clears.
    RemoveRangeOn(items_, start, stop, dropped);
    DropAll(dropped);
    return S_OK;
  });
}

// The new range may differ in length from the old one. Either may be empty, but not reversed.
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

// Detached first, since erasing may release the last reference. The elements behind keep their
// times until the next relayout.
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
  // This reference keeps the element alive between leaving the list and reaching the caller. Once
  // detached, it can be put on a track again.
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

// Works like MoveMedia on whole elements: the target is a gap counted before the move. In A B C,
// moving 0 to 3 gives B C A, while 0 to 1 names the gap right behind the element and changes
// nothing. Times are left as they are.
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

// An element that is not on this track is no error: the call succeeds with -1.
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
  // Out of range is an empty answer, not an error. The lookups by time pass their index straight
  // in and rely on this when it names no element.
  if (index < 0 || index >= static_cast<Integer>(items_.size())) return S_FALSE;
  return PutRef(element, items_[static_cast<size_t>(index)]->Obj());
}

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

// Only the main track is laid out end to end; elements on other tracks keep the times they were
// given.
HRESULT TTrack::Update() noexcept {
  return Guard([&] {
    if (kind_ == tkMain) RelayoutFrom(0);
    return S_OK;
  });
}

// Unlike Update, this closes up a track of any kind. Pass the first index that changed; what lies
// before it is not recomputed.
HRESULT TTrack::Relayout(Integer fromIndex) noexcept {
  return Guard([&] {
    RelayoutFrom(fromIndex);
    return S_OK;
  });
}

// Seen as a timeline object, a track always starts at 0 and its length comes from its elements,
// which is why its times can be read but not set.
HRESULT TTrack::GetTimes(TMediaTime* start, TMediaTime* stop) noexcept {
  if (!start || !stop) return E_POINTER;
  *start = 0;
  *stop = End();
  return S_OK;
}

HRESULT TTrack::SetTimes(TMediaTime, TMediaTime) noexcept { return E_NOTIMPL; }
HRESULT TTrack::GetOwnerTrack(ITimelineTrack** track) noexcept { return PutRef<ITimelineTrack>(track, nullptr); }
HRESULT TTrack::GetType(Integer* type) noexcept { return PutOut(type, Integer(mtTrack)); }
HRESULT TTrack::GetClipStart(TMediaTime* start) noexcept { return PutOut(start, TMediaTime(0)); }
HRESULT TTrack::GetDuration(TMediaTime* duration) noexcept { return PutOut(duration, End()); }
HRESULT TTrack::GetClipStop(TMediaTime* stop) noexcept { return PutOut(stop, End()); }
HRESULT TTrack::SetClipTimes(TMediaTime, TMediaTime) noexcept { return E_NOTIMPL; }
HRESULT TTrack::GetSourceLength(TMediaTime* length) noexcept { return PutOut(length, End()); }
HRESULT TTrack::GetObjectKind(Integer* kind) noexcept { return PutOut(kind, Integer(okTrack)); }
// A track counts as placed while it belongs to a slideshow; its group clears that link when it
// lets the track go.
HRESULT TTrack::IsPlaced() noexcept { return slideshow_ ? S_OK : S_FALSE; }
HRESULT TTrack::GetTag(WideString* tag) noexcept { return PutOut(tag, tag_); }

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

// Looks at the track's own elements only, not at the photos inside a style.
HRESULT TTrack::HasVideo(WordBool* has) noexcept {
  return PutOut(has, ToWordBool(std::any_of(items_.begin(), items_.end(),
                                            [](const TElementRef& e) { return e->Type() == mtVideo; })));
}

HRESULT TTrack::Refresh() noexcept { return Update(); }
HRESULT TTrack::GetVolume(Integer* volume) noexcept { return PutOut(volume, volume_); }

// Load clamps to the same range, and Save leaves out 100 as the default; a change to either has to
// be made in all three.
HRESULT TTrack::SetVolume(Integer volume) noexcept {
  if (volume < 0 || volume > 200) return E_INVALIDARG;
  volume_ = volume;
  return S_OK;
}

HRESULT TTrack::GetMediaList(IMediaList** list) noexcept {
  if (!list) return E_POINTER;
  *list = nullptr;
  // The list is a view: its calls go to the track each time, so it shows later changes too.
  return Guard([&] { return CreateFromObject(new TMediaList(this), list); });
}

HRESULT TTrack::GetMute(WordBool* mute) noexcept { return PutOut(mute, ToWordBool(mute_)); }

HRESULT TTrack::SetMute(WordBool mute) noexcept {
  mute_ = mute != 0;
  return S_OK;
}

// An index of -1 means all clips, and is the only one accepted on an empty track. Elements that
// are not audio clips are passed over without an error.
HRESULT TTrack::Reset(Integer clipIndex) noexcept {
  if (clipIndex < -1 || clipIndex >= static_cast<Integer>(items_.size())) return E_INVALIDARG;
  for (size_t i = 0; i < items_.size(); ++i)
    if ((clipIndex == -1 || static_cast<Integer>(i) == clipIndex) && items_[i]->Type() == mtAudio)
      static_cast<TAudioClip*>(items_[i].Get())->Reset();
  return S_OK;
}

// Values equal to the defaults in Load are not written, so those defaults must not change on one
// side alone.
void TTrack::Save(IXMLNode& node, TSaveContext& context) const {
  if (volume_ != 100) WriteInt(node, u"volume", volume_);
  if (mute_) WriteBool(node, u"mute", true);
  if (!tag_.empty()) WriteText(node, u"tag", tag_);
  for (const TElementRef& e : items_) SaveElement(*e.Get(), node, context);
}

// Elements are appended to what the track holds, so it is meant for a fresh track. A volume
// outside the range is pulled in, 250 to 200 for example, while an element of the wrong kind ends
// the load.
void TTrack::Load(IXMLNode& node, TLoadContext& context) {
  volume_ = std::clamp(ReadInt32(node, u"volume", 100), 0, 200);
  mute_ = ReadBool(node, u"mute", false);
  tag_ = ReadText(node, u"tag");
  for (const IXMLNodePtr& child : ChildElements(node)) {
    TElementRef e = LoadElement(*child, context);
    if (!Accepts(*e.Get())) throw EProjectFormat(u"a " + child->GetNodeName() + u" on the wrong track");
    e->SetOwner(this, nullptr);
    items_.push_back(std::move(e));
  }
}

// ---- Track groups ------------------------------------------------------------------------

TTrackGroup::TTrackGroup(Integer kind, Integer trackCount) : kind_(kind) { ResetTracks(trackCount); }

TTrackGroup::~TTrackGroup() = default;

// Tracks reach their context, intro and credit through this pointer. The group keeps it as well,
// to pass on to tracks made later.
void TTrackGroup::SetSlideshow(TSlideshow* slideshow) {
  slideshow_ = slideshow;
  for (auto& track : tracks_) track->SetSlideshow(slideshow);
}

void TTrackGroup::ResetTracks(Integer count) {
  // A caller may still hold one of the old tracks; without its slideshow it reports itself as not
  // placed and has no context.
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

HRESULT TTrackGroup::AddTrack(ITimelineTrack** track) noexcept {
  if (!track) return E_POINTER;
  *track = nullptr;
  // Only subtitle groups can grow or shrink; the other kinds keep the number of tracks given to
  // ResetTracks.
  if (kind_ != tkSubtitle) return E_NOTIMPL;
  return Guard([&] {
    tracks_.emplace_back(new TTrack(kind_, static_cast<Integer>(tracks_.size())));
    tracks_.back()->SetSlideshow(slideshow_);
    return PutRef<ITimelineTrack>(track, tracks_.back().Get());
  });
}

HRESULT TTrackGroup::DeleteTrack(Integer index) noexcept {
  if (kind_ != tkSubtitle) return E_NOTIMPL;
  // The last remaining track cannot be deleted, so a subtitle group that has tracks never becomes
  // empty this way.
  if (index < 0 || index >= static_cast<Integer>(tracks_.size()) || tracks_.size() <= 1) return E_INVALIDARG;
  tracks_[static_cast<size_t>(index)]->SetSlideshow(nullptr);
  tracks_.erase(tracks_.begin() + index);
  return S_OK;
}

HRESULT TTrackGroup::GetKind(Integer* kind) noexcept { return PutOut(kind, kind_); }

// ---- Media list ----------------------------------------------------------------------------

HRESULT TMediaList::Move(Integer to, Integer from) noexcept {
  // Positions count the photos inside styles, so a move here can carry a photo from one style to
  // another.
  return Guard([&] { return track_->MoveMedia(to, from); });
}

HRESULT TMediaList::GetCount(Integer* count) noexcept { return PutOut(count, track_->MediaCount()); }

HRESULT TMediaList::GetItem(Integer index, ITimelineObj** element) noexcept {
  if (!element) return E_POINTER;
  *element = nullptr;
  TElement* media = track_->MediaAt(index);
  return media ? PutRef(element, media->Obj()) : S_FALSE;
}

}  // namespace pm
