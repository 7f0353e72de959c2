// Slideshows.
#include "projectmodel/Timeline.h"

#include <algorithm>

#include "projectmodel/ProjectDocument.h"

namespace pm {

// Returns a borrowed pointer, or null when the object is null or is not one of the model's
// slideshows. It is valid only as long as the caller holds its own reference.
TSlideshow* SlideshowOf(IUnknown* object) noexcept {
  if (!object) return nullptr;
  void* found = nullptr;
  if (FAILED(object->QueryInterface(IID_ModelSlideshow, &found)) || !found) return nullptr;
  TSlideshow* slideshow = static_cast<TSlideshow*>(found);
  slideshow->Release();  // the caller's reference keeps it alive
  return slideshow;
}

// ---- Slideshows ------------------------------------------------------------------------------

TSlideshow::TSlideshow(TContextPtr context) : context_(context ? std::move(context) : std::make_shared<TModelContext>()) {
  // Each group sits at the index of its track kind, and the other methods look it up by that
  // index. The track numbers agree with kGroupTracks, where the subtitle group alone may grow when
  // a project is loaded.
  groups_[tkMain] = TComPtr<TTrackGroup>(new TTrackGroup(tkMain, 1));
  groups_[tkAudio] = TComPtr<TTrackGroup>(new TTrackGroup(tkAudio, 3));
  groups_[tkSubtitle] = TComPtr<TTrackGroup>(new TTrackGroup(tkSubtitle, 1));
  groups_[tkOverlay] = TComPtr<TTrackGroup>(new TTrackGroup(tkOverlay, 2));
  for (auto& group : groups_) group->SetSlideshow(this);
}

// The groups are reference counted and are handed out by the getters, so one may outlive the
// slideshow. Clearing the back pointer keeps it from pointing at a destroyed object.
TSlideshow::~TSlideshow() {
  for (auto& group : groups_) group->SetSlideshow(nullptr);
}

// Answers the ids that need a particular pointer here and leaves the rest to TComObject. The out
// pointer is cleared first, so it does not keep a stale value when the id is unknown.
HRESULT TSlideshow::QueryInterface(const GUID& iid, void** obj) noexcept {
  if (!obj) return E_POINTER;
  *obj = nullptr;
  void* found = nullptr;
  // This id yields the plain TSlideshow pointer and not an interface. SlideshowOf casts the void
  // pointer straight back to TSlideshow, so the two must stay in step.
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

// Runs one range operation over the audio, subtitle and overlay tracks. The main track is left
// out, so a caller that changes the photos there uses these operations to bring the other tracks
// along. The first failure ends the loop, and tracks already handled keep their change.
template <class F>
HRESULT TSlideshow::ForRangeTracks(F&& f) {
  return Guard([&] {
    for (Integer kind : {tkAudio, tkSubtitle, tkOverlay})
      for (const auto& track : groups_[static_cast<size_t>(kind)]->Tracks()) {
        // Music follows the photos only while the context's MusicSync flag is set; otherwise its
        // tracks keep their times.
        if (track->IsMusic() && !context_->MusicSync) continue;
        const HRESULT hr = f(*track);
        if (FAILED(hr)) return hr;
      }
    return S_OK;
  });
}

// The length is checked before the loop, so a bad argument is refused with no track changed. The
// other range operations do the same.
HRESULT TSlideshow::InsertRange(TMediaTime position, TMediaTime length) noexcept {
  if (length < 0) return E_INVALIDARG;
  return ForRangeTracks([&](TTrack& t) { return t.InsertRange(position, length); });
}

// Only the order of the source range is checked here; an empty range and the target time are
// passed on to the tracks.
HRESULT TSlideshow::MoveRange(TMediaTime to, TMediaTime fromStart, TMediaTime fromStop) noexcept {
  if (fromStop < fromStart) return E_INVALIDARG;
  return ForRangeTracks([&](TTrack& t) { return t.MoveRange(to, fromStart, fromStop); });
}

HRESULT TSlideshow::RemoveRange(TMediaTime start, TMediaTime stop) noexcept {
  if (stop < start) return E_INVALIDARG;
  return ForRangeTracks([&](TTrack& t) { return t.RemoveRange(start, stop); });
}

// The new range comes before the old one in the arguments. Both may be empty but not reversed, and
// their lengths may differ, in which case what lies in the range is scaled.
HRESULT TSlideshow::MovePhotoRange(TMediaTime newStart, TMediaTime newStop, TMediaTime oldStart,
                                   TMediaTime oldStop) noexcept {
  if (oldStop < oldStart || newStop < newStart) return E_INVALIDARG;
  return ForRangeTracks([&](TTrack& t) { return t.MovePhotoRange(newStart, newStop, oldStart, oldStop); });
}

// An old length of 0 is allowed, since resizing an empty range amounts to an insertion.
HRESULT TSlideshow::ResizeRange(TMediaTime position, TMediaTime oldLength, TMediaTime newLength) noexcept {
  if (oldLength < 0 || newLength < 0) return E_INVALIDARG;
  return ForRangeTracks([&](TTrack& t) { return t.ResizeRange(position, oldLength, newLength); });
}

// The slideshow plays until its main track and its titles have ended (the
// credit follows the main track).
HRESULT TSlideshow::GetDuration(TMediaTime* duration) noexcept {
  // Starts from the end of the main track and takes the latest stop of the titles: a main track
  // ending at 60 with a credit stopping at 65 gives 65. A title that is not set, or that fails to
  // give its times, does not count.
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
// Reports the same context flag that ForRangeTracks consults before it touches a music track.
HRESULT TSlideshow::GetFitMusic(WordBool* fit) noexcept { return PutOut(fit, ToWordBool(context_->MusicSync)); }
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

// An empty path switches back to the background colour, since the flag follows whether there is a
// path.
HRESULT TSlideshow::SetBackgroundPicture(const WideString& path) noexcept {
  return Guard([&] {
    backgroundPicture_ = path;
    backgroundIsPicture_ = !path.empty();
    return S_OK;
  });
}

HRESULT TSlideshow::GetBackgroundPicture(WideString* path) noexcept { return PutOut(path, backgroundPicture_); }

// Choosing a colour turns the picture off but keeps its path, so GetBackgroundPicture may still
// return a path while GetBackgroundIsPicture says no.
HRESULT TSlideshow::SetBackgroundColor(Cardinal color) noexcept {
  backgroundColor_ = color;
  backgroundIsPicture_ = false;
  return S_OK;
}

HRESULT TSlideshow::GetBackgroundColor(Cardinal* color) noexcept { return PutOut(color, backgroundColor_); }

HRESULT TSlideshow::SetAspect(Integer aspect) noexcept {
  // Only the values 2 and 3 are accepted. Load is more lenient and turns anything other than 2
  // into 3.
  if (aspect != 2 && aspect != 3) return E_INVALIDARG;
  aspect_ = aspect;
  return S_OK;
}

HRESULT TSlideshow::GetAspect(Integer* aspect) noexcept { return PutOut(aspect, aspect_); }

HRESULT TSlideshow::GetIndex(Integer* index) noexcept {
  // A slideshow without a manager reports -1.
  return PutOut(index, manager_ ? manager_->IndexOfSlideshow(this) : -1);
}

// Composes one frame: the background first, then the picture of one main track element drawn over
// it. The intro, the credit and the other groups take no part. The unreadable flag may be null and
// is set only when the element itself fails to render, so callers can tell that from a bad size or
// lack of memory.
bool TSlideshow::RenderAt(TMediaTime time, Integer width, Integer height, Integer resizeMode, TPicture& frame,
                          UnicodeString& error, bool* unreadable) {
  // Checked before any picture is made, which bounds the memory one frame can ask for.
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
    error = u"bad picture size";
    return false;
  }
  TPicture canvas;
  bool background = false;
  // A background picture that cannot be loaded or fitted is no error: its message is discarded and
  // the plain colour takes its place.
  if (backgroundIsPicture_ && !backgroundPicture_.empty()) {
    TPicture picture;
    UnicodeString ignored;
    background = LoadPicture(backgroundPicture_, 0, width, height, picture, ignored) &&
                 FitPicture(picture, width, height, rmFill, backgroundColor_, canvas);
  }
  if (!background && !MakeColorPicture(width, height, backgroundColor_, 0, 0, 1, 0, canvas)) {
    error = u"out of memory";
    return false;
  }
  const TElementList& items = MainTrack()->Items();
  // Prefers the element covering the time, then the next one to start, then the last in the list.
  // With [0, 10) and [12, 20), time 11 falls in the gap and picks the second, and time 25 also
  // ends up there. An empty track leaves just the background.
  Integer index = CoveringIndexIn(items, time);
  if (index < 0) index = IndexAtTimeIn(items, time);
  if (index < 0 && !items.empty()) index = static_cast<Integer>(items.size()) - 1;
  if (index >= 0) {
    TElement& e = *items[static_cast<size_t>(index)].Get();
    // Keeps the local time inside the element, because the choice above may pick one that does not
    // cover the time. For [12, 20), time 11 becomes 0 and time 25 becomes 7, the last unit. An
    // empty element gives 0.
    const TMediaTime local = std::clamp<TMediaTime>(time - e.Start(), 0, std::max<TMediaTime>(0, e.Length() - 1));
    TPicture picture;
    if (!e.RenderFrame(local, width, height, picture, error)) {
      if (unreadable) *unreadable = true;
      return false;
    }
    DrawOnto(canvas, picture, resizeMode);
  }
  // The caller's frame is assigned only here, so a failed call leaves it as it was.
  frame = std::move(canvas);
  return true;
}

// Writes the frame to the given path and does not touch the stored thumbnail path, which
// SetThumbnailPath sets on its own. An element that cannot be read has its own error code, so the
// caller can tell a bad source from a failed write.
HRESULT TSlideshow::RenderThumbnail(TMediaTime time, Integer width, Integer height, Integer resizeMode,
                                    const WideString& path) noexcept {
  if (path.empty()) return E_INVALIDARG;
  return Guard([&] {
    TPicture frame;
    UnicodeString error;
    bool unreadable = false;
    if (!RenderAt(time, width, height, resizeMode, frame, error, &unreadable)) {
      ModelLog(u"cannot make the slideshow picture \"" + path + u"\": " + error);
      return unreadable ? ELEMENT_E_UNREADABLE : E_FAIL;
    }
    if (!WritePicture(frame, path, error)) {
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

// Writes JPEG data into the caller's stream. No unreadable flag is passed, so a bad source and a
// failed write both return E_FAIL, and only the log text tells them apart.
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
// Null passes, because it is how a title is removed. Anything else must be one of the model's own
// title elements: Save dereferences the result of ElementOf for the stored titles without testing
// it.
HRESULT CheckTitle(IIntroCredit* title) {
  if (!title) return S_OK;
  TElement* e = ElementOf(title);
  return e && e->Type() == mtIntroCredit ? S_OK : E_INVALIDARG;
}
}  // namespace

// The check comes before the assignment, so a refused title leaves the current one in place.
HRESULT TSlideshow::SetIntro(IIntroCredit* title) noexcept {
  const HRESULT hr = CheckTitle(title);
  if (FAILED(hr)) return hr;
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

// The counter lives in the context, which the slideshow may share with whoever passed it to the
// constructor, so it does not count this slideshow's changes alone.
HRESULT TSlideshow::Changed() noexcept {
  ++context_->ChangeCount;
  return S_OK;
}

// Writes the cover. In mode 1 with a path it is the chosen picture, fitted to the size; in any
// other case it is the frame at the cover's start time. Mode 1 with an empty path therefore falls
// back to a frame.
HRESULT TSlideshow::SavePicture(Integer width, Integer height, const WideString& path) noexcept {
  if (path.empty()) return E_INVALIDARG;
  return Guard([&] {
    TPicture frame;
    UnicodeString error;
    bool ok;
    if (cover_.Mode == 1 && !cover_.Path.empty()) {
      TPicture picture;
      ok = LoadPicture(cover_.Path, 0, width, height, picture, error) &&
           WriteFitted(picture, width, height, rmFit, 0xFF000000, path, error);
    } else {
      // The cover's start is -1 when a project stores none, and that becomes time 0.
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

// The path is stored before the mode, so if copying the string fails the cover does not switch to
// a picture it has not got.
HRESULT TSlideshow::UsePicture(const WideString& path) noexcept {
  return Guard([&] {
    cover_.Path = path;
    cover_.Mode = 1;
    return S_OK;
  });
}

HRESULT TSlideshow::SetMode(Integer mode) noexcept { return cover_.SetMode(mode); }
HRESULT TSlideshow::GetMode(Integer* mode) noexcept { return cover_.GetMode(mode); }
// Stores the path alone. The mode stays as it is, so unlike UsePicture this does not make the
// picture the cover.
HRESULT TSlideshow::SetPath(const WideString& path) noexcept { return cover_.SetPath(path); }
HRESULT TSlideshow::GetPath(WideString* path) noexcept { return cover_.GetPath(path); }
HRESULT TSlideshow::SetTime(TMediaTime start, TMediaTime stop) noexcept { return cover_.SetTime(start, stop); }
HRESULT TSlideshow::GetTime(TMediaTime* start, TMediaTime* stop) noexcept { return cover_.GetTime(start, stop); }

// Covers only the main track, from 0 to its end. The titles are not counted here, so the stop may
// be earlier than what GetDuration returns.
HRESULT TSlideshow::GetTimes(TMediaTime* start, TMediaTime* stop) noexcept {
  if (!start || !stop) return E_POINTER;
  *start = 0;
  *stop = MainTrack()->End();
  return S_OK;
}

// The times follow from the main track's elements and cannot be set directly.
HRESULT TSlideshow::SetTimes(TMediaTime, TMediaTime) noexcept { return E_NOTIMPL; }
HRESULT TSlideshow::GetOwnerTrack(ITimelineTrack** track) noexcept { return PutRef<ITimelineTrack>(track, nullptr); }
HRESULT TSlideshow::GetType(Integer* type) noexcept { return PutOut(type, Integer(mtSlideshow)); }
HRESULT TSlideshow::GetClipStart(TMediaTime* start) noexcept { return PutOut(start, TMediaTime(0)); }
HRESULT TSlideshow::GetClipStop(TMediaTime* stop) noexcept { return PutOut(stop, MainTrack()->End()); }
HRESULT TSlideshow::SetClipTimes(TMediaTime, TMediaTime) noexcept { return E_NOTIMPL; }
HRESULT TSlideshow::GetSourceLength(TMediaTime* length) noexcept { return PutOut(length, MainTrack()->End()); }
HRESULT TSlideshow::GetObjectKind(Integer* kind) noexcept { return PutOut(kind, Integer(okSlideshow)); }
// S_FALSE is a success code, so callers must compare with S_OK; SUCCEEDED would be true here as
// well.
HRESULT TSlideshow::IsPlaced() noexcept { return S_FALSE; }
HRESULT TSlideshow::GetTag(WideString* tag) noexcept { return PutOut(tag, tag_); }

// Cloning is not supported, but the out pointer is still cleared so the caller does not read a
// stale value.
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
// Both tables are indexed like groups_. The names are the node names in saved projects, so
// changing one would make Load miss that group in existing files.
const char16_t* const kGroupNames[4] = {u"main", u"audio", u"subtitle", u"overlay"};
const Integer kGroupTracks[4] = {1, 3, 0, 2};  // 0: as many as saved (at least one)
}  // namespace

// Writes what Load reads back, under the same names. Paths go through StorePath here and through
// the context's resolving on the way in. The background path is written even while the colour is
// in use, so the earlier choice survives saving.
void TSlideshow::Save(IXMLNode& node, TSaveContext& context) const {
  WriteText(node, u"name", name_);
  WriteInt(node, u"aspect", aspect_);
  WriteBool(node, u"backgroundIsPicture", backgroundIsPicture_);
  WriteText(node, u"backgroundPicture", context.StorePath(backgroundPicture_));
  WriteColor(node, u"backgroundColor", backgroundColor_);
  if (!thumbnail_.empty()) WriteText(node, u"thumbnail", context.StorePath(thumbnail_));
  cover_.Save(node, context, u"coverMode", u"coverPath");
  if (!tag_.empty()) WriteText(node, u"tag", tag_);
  for (const auto& [title, name] : {std::pair{intro_.Get(), u"intro"}, std::pair{credit_.Get(), u"credit"}}) {
    if (!title) continue;
    // Each title gets a holder node of its own, with the element as its child. A missing holder
    // tells Load that there is no such title.
    IXMLNodePtr holder = node.AddChild(name);
    SaveElement(*ElementOf(title), *holder, context);
  }
  for (size_t g = 0; g < groups_.size(); ++g) {
    IXMLNodePtr group = node.AddChild(kGroupNames[g]);
    // Empty tracks are written too, since a track is known only by its position: leaving one out
    // would shift those after it on loading.
    for (const auto& track : groups_[g]->Tracks()) track->Save(*group->AddChild(u"track"), context);
  }
}

// Replaces the slideshow's content from a node written by Save. Malformed content throws
// EProjectFormat, and what was read before the throw has by then replaced the old values.
void TSlideshow::Load(IXMLNode& node, TLoadContext& context) {
  name_ = ReadText(node, u"name");
  aspect_ = ReadInt32(node, u"aspect", 3) == 2 ? 2 : 3;
  backgroundIsPicture_ = ReadBool(node, u"backgroundIsPicture", false);
  backgroundPicture_ = context.ResolveOther(ReadText(node, u"backgroundPicture"));
  backgroundColor_ = ReadColor(node, u"backgroundColor", 0xFF000000);
  thumbnail_ = context.ResolveOther(ReadText(node, u"thumbnail"));
  cover_.Load(node, context, u"coverMode", u"coverPath");
  tag_ = ReadText(node, u"tag");
  for (const auto& [slot, name] : {std::pair{&intro_, u"intro"}, std::pair{&credit_, u"credit"}}) {
    // Cleared before the search, so a title from earlier content does not survive when the node
    // has none.
    slot->Reset();
    IXMLNodePtr holder = FindChild(node, name);
    if (!holder) continue;
    std::vector<IXMLNodePtr> children = ChildElements(*holder);
    if (children.empty()) continue;
    TElementRef title = LoadElement(*children.front(), context);
    if (title->Type() != mtIntroCredit) throw EProjectFormat(u"a slideshow's title is not a title");
    // The query gives the slot a reference of its own, which keeps the title alive after the local
    // one is gone.
    title->Obj()->QueryInterface(IIntroCredit::InterfaceId, slot->PutVoid());
  }
  for (size_t g = 0; g < groups_.size(); ++g) {
    IXMLNodePtr group = FindChild(node, kGroupNames[g]);
    std::vector<IXMLNodePtr> tracks;
    if (group)
      for (const IXMLNodePtr& child : ChildElements(*group))
        if (child->GetNodeName() == u"track") tracks.push_back(child);
    // Groups with a fixed number get it even if fewer tracks were saved: two saved audio tracks
    // still give three. Subtitles take the saved number, so four give four and none gives one.
    const Integer count = kGroupTracks[g] ? kGroupTracks[g] : std::max<Integer>(1, static_cast<Integer>(tracks.size()));
    // Can only fail for the groups with a fixed number, as the subtitle count is never below what
    // was saved.
    if (static_cast<Integer>(tracks.size()) > count) throw EProjectFormat(u"too many tracks in a group");
    groups_[g]->ResetTracks(count);
    for (size_t i = 0; i < tracks.size(); ++i) groups_[g]->Track(i)->Load(*tracks[i], context);
  }
}

// Lists only files in use: the background picture just while it is switched on, and the cover only
// in picture mode. The thumbnail is left out. Nothing removes duplicates, so a file used by two
// elements may appear twice.
void TSlideshow::CollectFiles(std::vector<UnicodeString>& files) const {
  if (backgroundIsPicture_ && !backgroundPicture_.empty()) files.push_back(backgroundPicture_);
  cover_.CollectFiles(files);
  for (IIntroCredit* title : {intro_.Get(), credit_.Get()})
    if (TElement* e = ElementOf(title)) e->CollectFiles(files);
  for (const auto& group : groups_)
    for (const auto& track : group->Tracks())
      for (const TElementRef& e : track->Items()) e->CollectFiles(files);
}

// Unlike CollectFiles, passes the stored paths whether or not they are in use, including the
// thumbnail and empty strings. A visitor must therefore cope with an empty path.
void TSlideshow::VisitPaths(const TPathVisitor& visit) {
  visit(backgroundPicture_);
  visit(thumbnail_);
  visit(cover_.Path);
  for (IIntroCredit* title : {intro_.Get(), credit_.Get()})
    if (TElement* e = ElementOf(title)) e->VisitPaths(visit);
  for (const auto& group : groups_)
    for (const auto& track : group->Tracks())
      for (const TElementRef& e : track->Items()) e->VisitPaths(visit);
}

}  // namespace pm
