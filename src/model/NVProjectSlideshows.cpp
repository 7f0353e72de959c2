// The project document's slideshows, tracks, covers, tests and estimates.
#include <algorithm>

#include "core/OutputEncodeParams.h"
#include "core/LogUtils.h"
#include "core/MultiLang.h"
#include "core/WideFileUtils.h"
#include "companions/include/MenuPageLength.h"
#include "model/NVProjectInternal.h"
#include "model/ProjectFrontHooks.h"

namespace {

// Lines the broken invariants are reported with.
constexpr int MainGroupLine = 649;
constexpr int AudioGroupLine = 821;
constexpr int SlideshowListLine = 985;
constexpr int CurrentMainGroupLine = 1071;
// SetCoverTimeFromObject cuts a cover's range off at this time, so a long slideshow gives a cover
// made of its opening part only.
constexpr TMediaTime CoverTimeCap = 200'000'000;

// A null track counts as empty, and so does one that leaves count unwritten, because count starts
// at 0. Loops bounded by CountOf can therefore run over a missing track without a check of their
// own.
Integer CountOf(ITimelineTrack* track) {
  Integer count = 0;
  if (track) track->GetCount(&count);
  return count;
}

TComPtr<ITimelineTrack> TrackOf(const TComPtr<ITrackGroup>& group, Integer index) {
  TComPtr<ITimelineTrack> track;
  if (group) group->GetTrack(index, track.Put());
  return track;
}

// The getter comes in as a member pointer so that one null check serves the main, audio, subtitle
// and overlay groups. A null slideshow gives an empty group, which TrackOf accepts in turn, so the
// two calls can be chained without tests between them.
TComPtr<ITrackGroup> GroupOf(ITimeline* slideshow, HRESULT (ITimeline::*get)(ITrackGroup**)) {
  TComPtr<ITrackGroup> group;
  if (slideshow) (slideshow->*get)(group.Put());
  return group;
}

// Asked twice: an overlay group may make its track on the first question.
TComPtr<ITimelineTrack> OverlayTrack(ITimeline* slideshow, Integer index) {
  TComPtr<ITrackGroup> group = GroupOf(slideshow, &ITimeline::GetOverlayGroup);
  TComPtr<ITimelineTrack> track = TrackOf(group, index);
  if (!track) track = TrackOf(group, index);
  return track;
}

// The track is a timed object with a range of its own, separate from its elements. That range is
// set back to 0..0 here, so a later reader of the track's times does not find the old end on an
// empty track.
void ClearTrack(const TComPtr<ITimelineTrack>& track) {
  if (!track) return;
  track->Clear();
  if (TComPtr<ITimelineObj> range = track.As<ITimelineObj>()) range->SetTimes(0, 0);
}

// An object without a timeline side, or one that fails to report its times, has length 0, so
// callers cannot tell a failure from a real zero length.
TMediaTime LengthOf(IUnknown* object) {
  TComPtr<ITimelineObj> element = TComPtr<IUnknown>(object).As<ITimelineObj>();
  TMediaTime start = 0, stop = 0;
  if (!element || FAILED(element->GetTimes(&start, &stop))) return 0;
  return stop - start;
}

template <class I>
TComPtr<I> MainTrackSide(ITimeline* slideshow) {
  return TrackOf(GroupOf(slideshow, &ITimeline::GetMainGroup), 0).template As<I>();
}

template <class I>
TComPtr<I> AudioTrackSide(ITimeline* slideshow, Integer index) {
  return TrackOf(GroupOf(slideshow, &ITimeline::GetAudioGroup), index).template As<I>();
}

}  // namespace

// ---- Slideshows ------------------------------------------------------------------------------------
TComPtr<ITimelineMgr> TNVProjDoc::GetSlideshowMgr() const {
  // The slideshow calls below dereference this result unchecked, so a missing document or manager
  // is handled here, as a broken invariant reported under SlideshowListLine, and not as an empty
  // list.
  TComPtr<ITimelineMgr> manager;
  if (document_) document_->GetTimelineMgr(manager.Put());
  NVProjectAssert(static_cast<bool>(manager), SlideshowListLine);
  return manager;
}

Integer TNVProjDoc::GetSlideshowCount() const {
  Integer count = 0;
  GetSlideshowMgr()->GetCount(&count);
  return count;
}

// The index is not checked here. When the manager hands nothing out the pointer stays empty, and
// callers have to allow for that.
TComPtr<ITimeline> TNVProjDoc::GetSlideshow(Integer index) const {
  TComPtr<ITimeline> slideshow;
  GetSlideshowMgr()->GetItem(index, slideshow.Put());
  return slideshow;
}

// This query can change the project although it is const: an index outside 0..count-1 is replaced
// by 0 and written back to the manager. With 3 slideshows, a stored 3 or -1 becomes 0. With no
// slideshows the result is still 0, so a return value of 0 does not prove that a slideshow exists.
Integer TNVProjDoc::GetCurrentSlideshowIndex() const {
  TComPtr<ITimelineMgr> manager = GetSlideshowMgr();
  Integer index = -1, count = 0;
  manager->GetCurrentIndex(&index);
  manager->GetCount(&count);
  if (index < 0 || index >= count) {
    index = 0;
    manager->SetCurrentIndex(0);
  }
  return index;
}

// The stored index is taken as it is and nothing is repaired, unlike in GetCurrentSlideshowIndex:
// -1 gives no slideshow here, where the other method would fall back to the first one.
TComPtr<ITimeline> TNVProjDoc::GetCurrentSlideshow() const {
  TComPtr<ITimelineMgr> manager = GetSlideshowMgr();
  Integer index = -1;
  manager->GetCurrentIndex(&index);
  TComPtr<ITimeline> slideshow;
  if (index != -1) manager->GetItem(index, slideshow.Put());
  return slideshow;
}

void TNVProjDoc::SetCurrentSlideshowIndex(Integer index) { GetSlideshowMgr()->SetCurrentIndex(index); }
void TNVProjDoc::MoveSlideshow(Integer from, Integer to) { GetSlideshowMgr()->Move(from, to); }
bool TNVProjDoc::DeleteSlideshow(Integer index) { return SUCCEEDED(GetSlideshowMgr()->Delete(index)); }

// The out pointer is emptied first, so a failed creation leaves it null. When Append fails the
// method also returns false, but the new slideshow is still in the pointer and its number is used
// up; callers must go by the return value.
bool TNVProjDoc::AddSlideshow(TComPtr<ITimeline>& slideshow) {
  TComPtr<ITimelineMgr> manager = GetSlideshowMgr();
  slideshow.Reset();
  if (FAILED(manager->CreateSlideshow(slideshow.Put())) || !slideshow) return false;
  slideshow->SetName(NextSlideshowName());
  if (FAILED(manager->Append(slideshow.Get()))) return false;
  // The count has to be read after the append: going from 2 slideshows to 3 makes index 2, the
  // last one, current.
  manager->SetCurrentIndex(GetSlideshowCount() - 1);
  return true;
}

bool TNVProjDoc::AppendSlideshow(ITimeline* slideshow) {
  const bool ok = SUCCEEDED(GetSlideshowMgr()->Append(slideshow));
  // The slideshow keeps the name it came with, yet it uses up a number, also when Append fails.
  // With the counter at 3, the next AddSlideshow names its slideshow with 4.
  ++slideNameCounter_;
  return ok;
}

// The counter holds the number to hand out next and moves on with each call, so a call whose name
// is then thrown away leaves a hole in the numbering.
UnicodeString TNVProjDoc::NextSlideshowName() {
  return GetLangString(u"INF_SlideName") + IntToStr(slideNameCounter_++);
}

UnicodeString TNVProjDoc::GetSlideshowName(Integer index) const {
  WideString name;
  if (TComPtr<ITimeline> slideshow = GetSlideshow(index)) slideshow->GetName(&name);
  return name;
}

// The slideshow is asked for its own position instead of being searched for in the manager. A null
// slideshow gives -1.
Integer TNVProjDoc::IndexOfSlideshow(ITimeline* slideshow) const {
  Integer index = -1;
  if (slideshow) slideshow->GetIndex(&index);
  return index;
}

TMediaTime TNVProjDoc::GetSlideshowDuration(Integer index) const {
  TMediaTime duration = 0;
  if (TComPtr<ITimeline> slideshow = GetSlideshow(index)) slideshow->GetDuration(&duration);
  return duration;
}

// ---- Tracks ---------------------------------------------------------------------------------------
TComPtr<ITrackGroup> TNVProjDoc::MainGroup(ITimeline* slideshow, int line) const {
  TComPtr<ITrackGroup> group = GroupOf(slideshow, &ITimeline::GetMainGroup);
  // Each caller passes its own line constant, so the report tells which lookup failed. A bad
  // slideshow index ends here as well: GetSlideshow gives null, GroupOf passes that on as an empty
  // group, and the assertion sees false.
  NVProjectAssert(static_cast<bool>(group), line);
  return group;
}

TComPtr<ITimelineTrack> TNVProjDoc::GetMainTrack(Integer slideshow, Integer index) const {
  return TrackOf(MainGroup(GetSlideshow(slideshow).Get(), MainGroupLine), index);
}

TComPtr<ITimelineTrack> TNVProjDoc::GetAudioTrack(Integer slideshow, Integer index) const {
  TComPtr<ITrackGroup> group = GroupOf(GetSlideshow(slideshow).Get(), &ITimeline::GetAudioGroup);
  // A missing audio group is a broken invariant, like a missing main group. The subtitle and
  // overlay lookups below are more lenient and return an empty track in that case.
  NVProjectAssert(static_cast<bool>(group), AudioGroupLine);
  return TrackOf(group, index);
}

// Tracks of the audio group are told apart by their place alone: 1 is the voice track and 2 the
// preset audio. A change of that order must be made in each place that passes these numbers.
TComPtr<ITimelineTrack> TNVProjDoc::GetPresetAudioTrack(Integer slideshow) const { return GetAudioTrack(slideshow, 2); }

TComPtr<ITimelineTrack> TNVProjDoc::GetSubtitleTrack(Integer slideshow, Integer index) const {
  return TrackOf(GroupOf(GetSlideshow(slideshow).Get(), &ITimeline::GetSubtitleGroup), index);
}

// In the overlay group, track 0 holds the effects and track 1 the clip art. ClearOverlayTrack
// takes the same numbers.
TComPtr<ITimelineTrack> TNVProjDoc::GetEffectTrack(Integer slideshow) const {
  return OverlayTrack(GetSlideshow(slideshow).Get(), 0);
}

TComPtr<ITimelineTrack> TNVProjDoc::GetClipArtTrack(Integer slideshow) const {
  return OverlayTrack(GetSlideshow(slideshow).Get(), 1);
}

// This is the strict lookup: it goes through GetCurrentSlideshowIndex, which may reset a bad index
// to 0, and it asserts that the main group exists.
TComPtr<ITimelineTrack> TNVProjDoc::GetCurrentMainTrack() const {
  return TrackOf(MainGroup(GetSlideshow(GetCurrentSlideshowIndex()).Get(), CurrentMainGroupLine), 0);
}

// This is the quiet lookup: it leaves the stored index alone and returns an empty track when there
// is no current slideshow or no main group. Use it where having no slideshow is a normal state.
TComPtr<ITimelineTrack> TNVProjDoc::FindCurrentMainTrack() const {
  return TrackOf(GroupOf(GetCurrentSlideshow().Get(), &ITimeline::GetMainGroup), 0);
}

TComPtr<ITimelineTrack> TNVProjDoc::GetCurrentEffectTrack() const { return GetEffectTrack(GetCurrentSlideshowIndex()); }
TComPtr<ITimelineTrack> TNVProjDoc::GetCurrentVoiceTrack() const { return GetAudioTrack(GetCurrentSlideshowIndex(), 1); }
TComPtr<ITimelineTrack> TNVProjDoc::GetCurrentSubtitleTrack() const {
  return GetSubtitleTrack(GetCurrentSlideshowIndex(), 0);
}
TComPtr<ITimelineTrack> TNVProjDoc::GetCurrentClipArtTrack() const {
  return GetClipArtTrack(GetCurrentSlideshowIndex());
}
TComPtr<ITimelineTrack> TNVProjDoc::GetCurrentPresetAudioTrack() const {
  return GetPresetAudioTrack(GetCurrentSlideshowIndex());
}

void TNVProjDoc::ClearAudioTrack(Integer index) { ClearTrack(GetAudioTrack(GetCurrentSlideshowIndex(), index)); }
void TNVProjDoc::ClearOverlayTrack(Integer index) {
  ClearTrack(OverlayTrack(GetSlideshow(GetCurrentSlideshowIndex()).Get(), index));
}
void TNVProjDoc::ClearSubtitleTrack(Integer index) {
  ClearTrack(GetSubtitleTrack(GetCurrentSlideshowIndex(), index));
}

// The main track is laid out again from its first place after it is emptied, where the other Clear
// methods set the track's range to 0..0 through ClearTrack.
void TNVProjDoc::ClearMainTrack(Integer index) {
  if (TComPtr<ITimelineTrack> track = GetMainTrack(GetCurrentSlideshowIndex(), index)) {
    track->Clear();
    track->Relayout(0);
  }
}

void TNVProjDoc::ClearDVDMenus() {
  if (TComPtr<IDVDMenuMgr> menus = GetDVDMenuMgr()) menus->Clear();
}

// An index of -1 stands for the current slideshow. A track without an IMainTrack side is left as
// it is.
void TNVProjDoc::RelayoutMainTrack(Integer slideshow) {
  if (slideshow == -1) slideshow = GetCurrentSlideshowIndex();
  if (TComPtr<IMainTrack> main = GetMainTrack(slideshow, 0).As<IMainTrack>()) main->Refresh();
}

// An element begins one unit after its predecessor stops: when item 1 stops at 500, item 2 is
// given 501. The first place, a null track and a place without a predecessor give 0. An n equal to
// the item count is allowed and gives the time just behind the last item.
TMediaTime TNVProjDoc::GetMediaStartTime(ITimelineTrack* track, Integer n) const {
  TComPtr<ITimelineObj> before;
  if (!track || n < 1 || FAILED(track->GetItem(n - 1, before.Put())) || !before) return 0;
  TMediaTime start = 0, stop = 0;
  before->GetTimes(&start, &stop);
  return stop + 1;
}

bool TNVProjDoc::SetTransitionLength(ITimeline*, ITimelineObj* item, TMediaTime length, ITimelineTrack*) {
  // No item counts as done and gives true, while an item without an active transition gives false,
  // so false does not by itself mean that SetLength failed. A negative length is raised to 0
  // below.
  if (!item) return true;
  TComPtr<ITransition> transition = TComPtr<ITimelineObj>(item).As<ITransition>();
  WordBool on = WordFalse;
  if (!transition || FAILED(transition->HasTransition(&on)) || !on) return false;
  // With the trim flag set the element moves its own end by the change of
  // the transition's length, so the part outside the transition keeps its
  // length; moving it here as well would count the change twice.
  return SUCCEEDED(transition->SetLength(std::max<TMediaTime>(0, length)));
}

// ---- Covers ---------------------------------------------------------------------------------------
Integer TNVProjDoc::GetSlideshowThumbMode(Integer index) const {
  // The cover's settings sit on the slideshow object itself, behind IMediaMode. Without that
  // interface the mode reads as 0 and the path as empty, and the setters do nothing.
  Integer mode = 0;
  if (TComPtr<IMediaMode> cover = GetSlideshow(index).As<IMediaMode>()) cover->GetMode(&mode);
  return mode;
}

void TNVProjDoc::SetSlideshowThumbMode(Integer mode, Integer index) {
  if (TComPtr<IMediaMode> cover = GetSlideshow(index).As<IMediaMode>()) cover->SetMode(mode);
}

UnicodeString TNVProjDoc::GetSlideshowThumbPath(Integer index) const {
  WideString path;
  if (TComPtr<IMediaMode> cover = GetSlideshow(index).As<IMediaMode>()) cover->GetPath(&path);
  return path;
}

void TNVProjDoc::SetSlideshowThumbPath(const UnicodeString& path, Integer index) {
  if (TComPtr<IMediaMode> cover = GetSlideshow(index).As<IMediaMode>()) cover->SetPath(path);
}

// Turns the stored cover path into a picture to show by looking for the main track element it came
// from: by thumbnail while the cover file is missing, then by a photo's media file or edited file.
// Without a match the stored path is returned unchanged. The call is not const because a remade
// thumbnail can change the stored path.
UnicodeString TNVProjDoc::GetSlideshowCoverPicture(Integer index) {
  const UnicodeString cover = GetSlideshowThumbPath(index);
  if (cover.empty()) return cover;
  // Only the comparisons use the normalized form; the file tests and the return value keep the
  // path as it was stored.
  const UnicodeString wanted = NormalizePathDelimiters(cover);
  TComPtr<IMediaList> media;
  if (TComPtr<IMainTrack> main = GetMainTrack(index, 0).As<IMainTrack>()) main->GetMediaList(media.Put());
  Integer count = 0;
  if (media) media->GetCount(&count);
  for (Integer i = 0; i < count; ++i) {
    TComPtr<ITimelineObj> element;
    media->GetItem(i, element.Put());
    // A clip's cover is its thumbnail: made again when it is gone.
    if (!WideFileExists(cover))
      if (TComPtr<IThumbnailImage> thumbnail = element.As<IThumbnailImage>()) {
        WideString path;
        // The old thumbnail path has to be read before GetObjectThumbnailPath runs, because that
        // call may give the element a thumbnail under another name and the cover could then no
        // longer be matched.
        thumbnail->GetThumbnailPath(&path);
        if (!path.empty() && NormalizePathDelimiters(path) == wanted) {
          const UnicodeString made = GetObjectThumbnailPath(element.Get());
          if (made.empty() || IsLosePicture(made) || !WideFileExists(made)) return cover;
          // Made under another name (the project changed since it was
          // saved): the cover follows the thumbnail.
          if (made != UnicodeString(path)) SetSlideshowThumbPath(made, index);
          return made;
        }
      }
    TComPtr<IPhoto> photo = element.As<IPhoto>();
    if (!photo) continue;
    // A photo can be matched by its media file or by its edited file, and an empty name is passed
    // over. In both cases the result is GetPhotoImagePath's answer, which need not be the file the
    // cover names.
    WideString edited;
    photo->GetEditedFile(&edited);
    for (const UnicodeString& file : {GetMediaFileName(element.Get()), UnicodeString(edited)})
      if (!file.empty() && NormalizePathDelimiters(file) == wanted) return GetPhotoImagePath(element.Get());
  }
  return cover;
}

void TNVProjDoc::GetSlideshowThumbTime(ITimeline* slideshow, TMediaTime& start, TMediaTime& stop) const {
  // The range -1..-1 means that no cover time is known. It is set before the query so that it also
  // stands when the slideshow has no cover side.
  start = stop = -1;
  if (TComPtr<IMediaMode> cover = TComPtr<ITimeline>(slideshow).As<IMediaMode>()) cover->GetTime(&start, &stop);
}

void TNVProjDoc::SetSlideshowThumbTime(ITimeline* slideshow, TMediaTime start, TMediaTime stop) {
  if (TComPtr<IMediaMode> cover = TComPtr<ITimeline>(slideshow).As<IMediaMode>()) cover->SetTime(start, stop);
}

// The range starts at 0 and ends at the shorter of the duration and the cap: a duration of
// 50'000'000 gives 0..50'000'000, and one of 900'000'000 gives 0..200'000'000.
void TNVProjDoc::SetCoverTimeFromObject(ITimeline* slideshow) {
  if (!slideshow) return;
  TMediaTime duration = 0;
  slideshow->GetDuration(&duration);
  SetSlideshowThumbTime(slideshow, 0, std::min(duration, CoverTimeCap));
}

// ---- Tests ----------------------------------------------------------------------------------------
bool TNVProjDoc::IsSlideshowEmpty(Integer index) const { return CountOf(GetMainTrack(index, 0).Get()) == 0; }

// Emptiness is judged by the duration here and by the item count in IsSlideshowEmpty, so the two
// tests need not agree. Having no current slideshow also counts as empty.
bool TNVProjDoc::IsCurrentSlideshowEmpty() const {
  TComPtr<ITimeline> slideshow = GetCurrentSlideshow();
  TMediaTime duration = 0;
  if (slideshow) slideshow->GetDuration(&duration);
  return !slideshow || duration <= 0;
}

bool TNVProjDoc::HasVideoMedia() const {
  const Integer count = GetSlideshowCount();
  for (Integer i = 0; i < count; ++i) {
    TComPtr<ITrackGroup> group = GroupOf(GetSlideshow(i).Get(), &ITimeline::GetMainGroup);
    if (!group) return false;
    TComPtr<ITimelineTrack> track = TrackOf(group, 0);
    for (Integer k = 0, n = CountOf(track.Get()); k < n; ++k) {
      TComPtr<ITimelineObj> element;
      track->GetItem(k, element.Put());
      if (element.As<IVideo>()) return true;
    }
  }
  return false;
}

namespace {

template <class I>
bool AnyApplied(const TComPtr<ITimelineTrack>& track, HRESULT (I::*applied)(WordBool*)) {
  for (Integer k = 0, n = CountOf(track.Get()); k < n; ++k) {
    TComPtr<ITimelineObj> element;
    track->GetItem(k, element.Put());
    WordBool on = WordFalse;
    if (TComPtr<I> side = element.As<I>(); side && SUCCEEDED((side.Get()->*applied)(&on)) && on) return true;
  }
  return false;
}

}  // namespace

// The mode is tested first. Outside advanced mode the track is not looked up at all, which matters
// because GetCurrentMainTrack can reset the current index and can assert.
bool TNVProjDoc::HasMotionApplied() const {
  return GetMode() == pmAdvanced && AnyApplied(GetCurrentMainTrack(), &IMotion::HasMotion);
}

bool TNVProjDoc::HasTransitionApplied() const {
  return GetMode() == pmAdvanced && AnyApplied(GetCurrentMainTrack(), &ITransition::HasTransition);
}

// ---- Estimates ------------------------------------------------------------------------------------
namespace {

// Seconds of every menu page's movie (its length fitted to its music) when
// the disc has menus; 0 otherwise.
double MenuSeconds(const TNVProjDoc& doc) {
  TComPtr<IDVDSetting> disc = doc.GetDVDSetting();
  WordBool menus = WordFalse;
  if (!disc || FAILED(disc->GetMenuEnabled(&menus)) || !menus) return 0;
  // The pages are summed in whole media time units and converted once at the end, so no rounding
  // builds up from page to page.
  TMediaTime total = 0;
  for (Integer i = 0, n = doc.GetDVDMenuCount(); i < n; ++i) total += MenuPageMovieLength(doc.GetDVDMenu(i).Get());
  return static_cast<double>(total) / MediaTimeUnitsPerSecond;
}

// The rate is divided by 8 for bytes, and the factor 1024/1000 counts 1024 bits to each thousand
// of the given rate. For 8'000'000 over 10 seconds that is 1'000'000 * 10 * 1.024 = 10'240'000
// bytes. Rounding happens once, at the end.
Int64 BytesFor(double seconds, Int64 bitsPerSecond) {
  return Round(static_cast<double>(bitsPerSecond) / 8.0 * seconds * 1024.0 / 1000.0);
}

}  // namespace

double TNVProjDoc::GetTotalSeconds() const {
  TMediaTime total = 0;
  for (Integer i = 0, n = GetSlideshowCount(); i < n; ++i) total += GetSlideshowDuration(i);
  double seconds = static_cast<double>(total) / MediaTimeUnitsPerSecond;
  // Menus take room only on a disc, so for the other output kinds the total is that of the
  // slideshows alone.
  if (OutputKind == OutputKindDisc) seconds += MenuSeconds(*this);
  return seconds;
}

// One rate is widened to Int64 before the addition, so the sum of two large rates cannot overflow
// Integer.
Int64 TNVProjDoc::EstimateOutputSize(Integer videoBitRate, Integer audioBitRate) const {
  return BytesFor(GetTotalSeconds(), static_cast<Int64>(videoBitRate) + audioBitRate);
}

Int64 TNVProjDoc::EstimateSlideshowSize(Integer index, Integer videoBitRate, Integer audioBitRate) const {
  // This is one slideshow without any share of the menus. A negative duration is raised to 0
  // below, so it cannot give a negative size.
  const double seconds = static_cast<double>(GetSlideshowDuration(index)) / MediaTimeUnitsPerSecond;
  return BytesFor(std::max(0.0, seconds), static_cast<Int64>(videoBitRate) + audioBitRate);
}

// The rates come from the encode format and not from the caller, so this figure can rest on other
// rates than the one from EstimateOutputSize. The menus are counted whatever OutputKind is, and
// with none to count the format is not read.
Int64 TNVProjDoc::EstimateMenuSize() const {
  const double seconds = MenuSeconds(*this);
  if (seconds <= 0) return 0;
  TOutputEncodeParams params;
  ReadEncodeFormat(params);
  return BytesFor(seconds, static_cast<Int64>(params.VideoBitrate) + params.AudioBitrate);
}

// ---- DVD menus ------------------------------------------------------------------------------------
TComPtr<IDVDMenuMgr> TNVProjDoc::GetDVDMenuMgr() const {
  // There is no assertion here, unlike in GetSlideshowMgr: a missing menu manager is an accepted
  // state, in which the count reads 0 and a page lookup gives null.
  TComPtr<IDVDMenuMgr> menus;
  if (document_) document_->GetDVDMenuMgr(menus.Put());
  return menus;
}

Integer TNVProjDoc::GetDVDMenuCount() const {
  Integer count = 0;
  if (TComPtr<IDVDMenuMgr> menus = GetDVDMenuMgr()) menus->GetCount(&count);
  return count;
}

TComPtr<IMenuPage> TNVProjDoc::GetDVDMenu(Integer index) const {
  TComPtr<IMenuPage> page;
  if (TComPtr<IDVDMenuMgr> menus = GetDVDMenuMgr()) menus->GetItem(index, page.Put());
  return page;
}

TMediaTime TNVProjDoc::GetMenuPageLength(IUnknown* page) const { return LengthOf(page); }

// ---- Volumes --------------------------------------------------------------------------------------
bool GetMainTrackVolume(ITimeline* slideshow, Integer& volume) {
  TComPtr<IMainTrack> main = MainTrackSide<IMainTrack>(slideshow);
  // False means that there is no such track or that the call failed. The volume is not given a
  // default in that case, so callers should read it only after true.
  return main && SUCCEEDED(main->GetVolume(&volume));
}

bool SetMainTrackVolume(ITimeline* slideshow, Integer volume) {
  TComPtr<IMainTrack> main = MainTrackSide<IMainTrack>(slideshow);
  return main && SUCCEEDED(main->SetVolume(volume));
}

bool GetAudioTrackVolume(ITimeline* slideshow, Integer track, Integer& volume) {
  TComPtr<IAudioTrack> audio = AudioTrackSide<IAudioTrack>(slideshow, track);
  return audio && SUCCEEDED(audio->GetVolume(&volume));
}

bool SetAudioTrackVolume(ITimeline* slideshow, Integer track, Integer volume) {
  TComPtr<IAudioTrack> audio = AudioTrackSide<IAudioTrack>(slideshow, track);
  return audio && SUCCEEDED(audio->SetVolume(volume));
}

bool TNVProjDoc::GetVideoSoundVolume(ITimeline* slideshow, Integer& volume) const {
  return GetMainTrackVolume(slideshow, volume);
}

bool TNVProjDoc::SetVideoSoundVolume(ITimeline* slideshow, Integer volume) {
  return SetMainTrackVolume(slideshow, volume);
}

// ---- Standard mode --------------------------------------------------------------------------------
void TNVProjDoc::FillStyleSlots(const std::vector<TComPtr<ITimelineObj>>& photos) {
  TComPtr<ITimelineTrack> track = GetCurrentMainTrack();
  // k runs on across the styles, so photos are dealt in list order over the whole track: with
  // styles holding 3 and 2 photos, photos[0..2] go to the first and photos[3..4] to the second.
  // Photos beyond the last slot are left unused.
  size_t k = 0;
  for (Integer i = 0, n = CountOf(track.Get()); i < n; ++i) {
    TComPtr<ITimelineObj> element;
    track->GetItem(i, element.Put());
    TComPtr<IFlashSprite> style = element.As<IFlashSprite>();
    if (!style) continue;
    Integer count = 0;
    // The count is read once before the loop; each turn takes one photo out and puts one in, so it
    // still holds at the end.
    style->GetPhotoCount(&count);
    for (Integer slot = 0; slot < count; ++slot) {
      // A short list leaves the rest of the photos where they are.
      if (k >= photos.size()) {
        // This style may already have received some of the new photos, so it is updated before the
        // early return too.
        style->UpdateStyle();
        return;
      }
      TComPtr<ITimelineObj> out;
      // Place 0 is taken on each turn instead of place `slot`. The loop relies on the remaining
      // photos moving up and on new ones joining behind them, so the old photos leave in order.
      style->TakePhoto(0, out.Put());
      style->AddPhoto(photos[k++].Get());
    }
    style->UpdateStyle();
  }
}

// Uses the track as a queue: photos are taken from the front and the styles that hold them are
// added at the back. n is the count before any style was added, so the loop ends once the original
// items are used up. When no style can be made, the remaining photos stay in the track and the
// result is false.
bool TNVProjDoc::AutoArrangeStyles(ITimelineTrack* track) {
  if (!track) return false;
  const Integer n = CountOf(track);
  TComPtr<IFlashSprite> style;
  Integer needed = 0;
  bool stopped = false;
  for (Integer i = 0; i < n && !stopped; ++i) {
    if (needed == 0) {
      // n - i photos are still waiting, so the size asked for is bounded by that number and by 8.
      // With 10 photos and a first style of 7, the bound for the next one is 3.
      Integer c = RandomNonZero(std::min(n - i, 8));
      style.Reset();
      while (!style && c >= 1) {
        // Each size gets up to ten tries before the style is made one photo smaller. Starting from
        // 3 photos, that is at most 30 tries before the arranging gives up.
        for (int attempt = 0; attempt < 10 && !style; ++attempt) CreateRandomStyle(1, c, style);
        if (!style) --c;
      }
      if (!style) {
        stopped = true;
        break;
      }
      needed = c;
      // The style goes in before it has photos. It joins behind the waiting ones, so RemoveAt(0)
      // below still finds a photo at the front.
      track->Add(style.As<ITimelineObj>().Get());
    }
    TComPtr<ITimelineObj> photo;
    if (FAILED(track->RemoveAt(0, photo.Put())) || !photo) break;
    UseWorkingPicture(photo.Get());
    style->AddPhoto(photo.Get());
    --needed;
  }
  // The times are stale after the moves, whether or not every photo found a style.
  if (stopped) LogInfo(u"Arranging the photos into styles stopped: no style could be made");
  track->Relayout(0);
  track->Update();
  return !stopped;
}
