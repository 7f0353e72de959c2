/*
 * Declares the objects that make up a slideshow and how they hold one another. A slideshow owns
 * four track groups, a group owns its tracks and a track owns its list of elements, while pointers
 * back up to the slideshow and its manager are raw, so no ownership cycle arises. The range
 * operations appear at three levels with matching parameters: on the slideshow, on one track and
 * as functions on a bare element list. Titles sit beside the groups in fields of their own, and
 * both titles and slideshows carry a TCover.
 */
#pragma once
// Slideshows, their track groups and tracks, the main track's media list and
// intro/credit titles (EditService.so), with the range operations that keep
// the tracks of a slideshow in step.
#include <array>
#include <vector>

#include "projectmodel/Elements.h"
#include "projectmodel/ModelBase.h"

namespace pm {

// Tracks and groups point at their slideshow, and the slideshow at its manager, before those
// classes are defined; pointers need no more than the names.
class TSlideshow;
class TTimelineMgr;

// Asked of a slideshow through QueryInterface, it answers the TSlideshow.
inline constexpr GUID IID_ModelSlideshow = MakeGuid("{6EA03F5F-8335-40FA-B84D-FCFF78EBC04F}");
TSlideshow* SlideshowOf(IUnknown* object) noexcept;

// ---- Range operations on a list of elements ---------------------------------------------
// The rules are in docs/ARCHITECTURE.md ("Range operations"). Elements that
// a removal leaves without length are taken out of the list and handed to
// dropped.
using TElementList = std::vector<TElementRef>;
// The only one of the four without a dropped list, since opening a gap takes no element out.
void InsertRangeOn(TElementList& items, TMediaTime position, TMediaTime length);
void RemoveRangeOn(TElementList& items, TMediaTime start, TMediaTime stop, TElementList& dropped);
// One start and two lengths: position 10 with old length 4 and new length 6 describes 10 to 14
// becoming 10 to 16.
void ResizeRangeOn(TElementList& items, TMediaTime position, TMediaTime oldLength, TMediaTime newLength,
                   TElementList& dropped);
// The new range comes before the old one. All four times have the same type, so swapped pairs
// compile without a warning.
void MovePhotoRangeOn(TElementList& items, TMediaTime newStart, TMediaTime newStop, TMediaTime oldStart,
                      TMediaTime oldStop, TElementList& dropped);
// The rules of IndexAtTime and GetCoveringItem.
Integer IndexAtTimeIn(const TElementList& items, TMediaTime time);
// Not interchangeable with IndexAtTimeIn: a track offers the two rules separately, as IndexAtTime
// and GetCoveringItem.
Integer CoveringIndexIn(const TElementList& items, TMediaTime time);

// ---- Tracks ------------------------------------------------------------------------------
class TTrack : public TComObject<TTrack, ITimelineTrack, ITimelineObj, IMainTrack, IAudioTrack> {
public:
  // kind: tk*; slot: the track's index in its group.
  TTrack(Integer kind, Integer slot);
  ~TTrack() override;

  // The class inherits both IMainTrack and IAudioTrack whatever its kind_, so which of them a
  // given track admits to is a matter for this override and not for the base list.
  HRESULT QueryInterface(const GUID& iid, void** obj) noexcept override;

  Integer TrackKind() const { return kind_; }
  Integer Slot() const { return slot_; }
  bool IsMain() const { return kind_ == tkMain; }
  // Only the first audio track is the music track: slot 0 of tkAudio passes, slot 1 does not. The
  // test relies on slot_ matching the track's place in its group.
  bool IsMusic() const { return kind_ == tkAudio && slot_ == 0; }
  TSlideshow* Slideshow() const { return slideshow_; }
  // Stores a raw pointer. A counted one would close a ring from slideshow to group to track and
  // back, and none of them would ever be freed. The pointer therefore has to be cleared before the
  // slideshow goes away if the track lives on.
  void SetSlideshow(TSlideshow* slideshow) { slideshow_ = slideshow; }
  // The track has no context field, so the answer depends on slideshow_, which is null until
  // SetSlideshow is called.
  TModelContext* Context() const;
  // Refers to the live list, not a copy: a loop over it must not call anything that adds or
  // removes elements of this track.
  const TElementList& Items() const { return items_; }
  TMediaTime End() const;
  // Whether an element of that kind belongs on this track.
  bool Accepts(const TElement& element) const;
  // Lays the main track out again from index (styles place their photos).
  void RelayoutFrom(Integer index);
  // The photos of the track's styles (or its elements) in play order.
  TElementList MediaInOrder() const;
  // Counts media, not list elements. A style with three photos followed by a single photo makes 2
  // items but 4 media, and the single photo has media index 3. Indexes of the two kinds must not
  // be mixed.
  Integer MediaCount() const;
  TElement* MediaAt(Integer index) const;  // nil beyond the end
  // Moves media as IMediaList::Move does.
  HRESULT MoveMedia(Integer to, Integer from);
  void Save(IXMLNode& node, TSaveContext& context) const;
  void Load(IXMLNode& node, TLoadContext& context);

  // ITimelineOperate
  HRESULT InsertRange(TMediaTime position, TMediaTime length) noexcept override;
  // The target comes first and the source range after it. As in the other overrides here, the
  // method is noexcept, so an exception that escapes its body ends the program; failures have to
  // leave as an HRESULT.
  HRESULT MoveRange(TMediaTime to, TMediaTime fromStart, TMediaTime fromStop) noexcept override;
  HRESULT RemoveRange(TMediaTime start, TMediaTime stop) noexcept override;
  HRESULT MovePhotoRange(TMediaTime newStart, TMediaTime newStop, TMediaTime oldStart,
                         TMediaTime oldStop) noexcept override;
  HRESULT ResizeRange(TMediaTime position, TMediaTime oldLength, TMediaTime newLength) noexcept override;
  // ITimelineTrack
  HRESULT Add(ITimelineObj* element) noexcept override;
  HRESULT InsertAt(Integer index, ITimelineObj* element) noexcept override;
  HRESULT DeleteAt(Integer index) noexcept override;
  // Unlike DeleteAt, this hands the element to the caller, who by the COM rule for out pointers
  // must release it.
  HRESULT RemoveAt(Integer index, ITimelineObj** element) noexcept override;
  HRESULT Clear() noexcept override;
  // Destination first, then source, the same order as in MoveMedia and IMediaList::Move. The
  // indexes count the track's elements here, but media there.
  HRESULT Move(Integer to, Integer from) noexcept override;
  HRESULT GetCount(Integer* count) noexcept override;
  HRESULT IndexOf(ITimelineObj* element, Integer* index) noexcept override;
  HRESULT GetItem(Integer index, ITimelineObj** element) noexcept override;
  HRESULT GetItemAtTime(TMediaTime time, ITimelineObj** element) noexcept override;
  HRESULT GetEnd(TMediaTime* end) noexcept override;
  HRESULT GetKind(Integer* kind) noexcept override;
  HRESULT GetCoveringItem(TMediaTime time, ITimelineObj** element) noexcept override;
  HRESULT ReplaceAt(Integer index, ITimelineObj* element) noexcept override;
  HRESULT GetTimeline(ITimeline** timeline) noexcept override;
  HRESULT IndexAtTime(TMediaTime time, Integer* index) noexcept override;
  HRESULT Update() noexcept override;
  // The interface form of RelayoutFrom, which C++ callers use directly; here the index comes from
  // a client and the outcome goes back as an HRESULT.
  HRESULT Relayout(Integer fromIndex) noexcept override;
  // ITimelineObj
  HRESULT GetTimes(TMediaTime* start, TMediaTime* stop) noexcept override;
  // Times of the track as a timeline object in its own right, not of an element on it.
  HRESULT SetTimes(TMediaTime start, TMediaTime stop) noexcept override;
  HRESULT GetOwnerTrack(ITimelineTrack** track) noexcept override;
  HRESULT GetType(Integer* type) noexcept override;
  HRESULT GetClipStart(TMediaTime* start) noexcept override;
  HRESULT GetDuration(TMediaTime* duration) noexcept override;
  HRESULT GetClipStop(TMediaTime* stop) noexcept override;
  HRESULT SetClipTimes(TMediaTime start, TMediaTime stop) noexcept override;
  HRESULT GetSourceLength(TMediaTime* length) noexcept override;
  HRESULT GetObjectKind(Integer* kind) noexcept override;
  HRESULT IsPlaced() noexcept override;
  HRESULT GetTag(WideString* tag) noexcept override;
  HRESULT Clone(ITimelineObj** copy) noexcept override;
  HRESULT SetTag(const WideString& tag) noexcept override;
  // IMainTrack and IAudioTrack
  HRESULT HasVideo(WordBool* has) noexcept override;
  HRESULT Refresh() noexcept override;
  HRESULT GetVolume(Integer* volume) noexcept override;
  HRESULT SetVolume(Integer volume) noexcept override;
  HRESULT GetMediaList(IMediaList** list) noexcept override;
  HRESULT GetMute(WordBool* mute) noexcept override;
  HRESULT SetMute(WordBool mute) noexcept override;
  HRESULT Reset(Integer clipIndex) noexcept override;

private:
  // The flag decides whether index names a place to insert at or an element to be replaced. This
  // helper is not noexcept, so a noexcept method that calls it has to catch what it throws.
  HRESULT Put(Integer index, ITimelineObj* element, bool replace);
  void Detach(TElement* element);
  // Takes the kind of list that the range functions fill with the elements they removed, so that
  // these can be let go together.
  void DropAll(TElementList& dropped);

  Integer kind_;
  Integer slot_;
  TSlideshow* slideshow_ = nullptr;
  TElementList items_;
  // Starts at 100 and is kept apart from mute_, so muting need not overwrite the volume that is to
  // return afterwards.
  Integer volume_ = 100;
  bool mute_ = false;
  UnicodeString tag_;
};

class TTrackGroup : public TComObject<TTrackGroup, ITrackGroup> {
public:
  TTrackGroup(Integer kind, Integer trackCount);
  ~TTrackGroup() override;
  Integer GroupKind() const { return kind_; }
  const std::vector<TComPtr<TTrack>>& Tracks() const { return tracks_; }
  // An index out of range gives nullptr. A negative Integer passed in converts to a huge size_t
  // and so gives nullptr as well.
  TTrack* Track(size_t index) const { return index < tracks_.size() ? tracks_[index].Get() : nullptr; }
  // Each track keeps its own slideshow pointer, so a change here has to reach the tracks too, not
  // just the group's field.
  void SetSlideshow(TSlideshow* slideshow);
  // Makes the group hold count fresh tracks (the project file).
  void ResetTracks(Integer count);

  HRESULT GetTrack(Integer index, ITimelineTrack** track) noexcept override;
  HRESULT GetTrackCount(Integer* count) noexcept override;
  HRESULT AddTrack(ITimelineTrack** track) noexcept override;
  HRESULT DeleteTrack(Integer index) noexcept override;
  HRESULT GetKind(Integer* kind) noexcept override;

private:
  Integer kind_;
  TSlideshow* slideshow_ = nullptr;
  // Counted references: a track that a client still holds can outlive the group, which is why its
  // raw slideshow pointer must not be left dangling.
  std::vector<TComPtr<TTrack>> tracks_;
};

// The media of the main track in play order (photos of styles taken apart).
class TMediaList : public TComObject<TMediaList, IMediaList> {
public:
  // The list keeps no media of its own, just the track, so it needs no update when the track
  // changes.
  explicit TMediaList(TTrack* track) : track_(track) {}
  HRESULT Move(Integer to, Integer from) noexcept override;
  HRESULT GetCount(Integer* count) noexcept override;
  HRESULT GetItem(Integer index, ITimelineObj** element) noexcept override;

private:
  // Keeps the track alive as long as a client holds the list. The track has no field pointing back
  // at the list, so this makes no ring.
  TComPtr<TTrack> track_;
};

// ---- Covers -------------------------------------------------------------------------------------
// The picture that stands for a slideshow or a title (IMediaMode): a frame
// of it, at the start of a time range (mode 0), or a picture file (mode 1).
struct TCover {
  Integer Mode = 0;
  UnicodeString Path;
  // Both start at -1 because 0 is a valid time and could not be told apart from a range that was
  // set.
  TMediaTime Start = -1, Stop = -1;

  // These methods have the shape of IMediaMode, so the two classes that own a cover can pass their
  // interface calls straight on.
  HRESULT SetMode(Integer mode) noexcept;
  HRESULT GetMode(Integer* mode) const noexcept;
  HRESULT SetPath(const WideString& path) noexcept;
  HRESULT GetPath(WideString* path) const noexcept;
  HRESULT SetTime(TMediaTime start, TMediaTime stop) noexcept;
  HRESULT GetTime(TMediaTime* start, TMediaTime* stop) const noexcept;
  // Titles and slideshows keep the mode and the path under names of their own.
  void Save(IXMLNode& node, TSaveContext& context, const char16_t* modeName, const char16_t* pathName) const;
  // The two names must be the ones given to Save by the same owner, or the cover's mode and path
  // are not found again.
  void Load(IXMLNode& node, TLoadContext& context, const char16_t* modeName, const char16_t* pathName);
  // The picture file, when the cover is one.
  void CollectFiles(std::vector<UnicodeString>& files) const;
};

// ---- Titles ---------------------------------------------------------------------------------
class TIntroCredit : public TElementObject<TIntroCredit, IIntroCredit> {
public:
  TIntroCredit();
  // An object with several interface bases has a different address for each, so the pointer must
  // be cast to the interface asked for before it becomes void*.
  void* BaseInterface(const GUID& iid) noexcept;
  Integer Type() const override { return mtIntroCredit; }
  Integer Kind() const override { return okTitle; }
  const char16_t* XmlName() const override { return u"title"; }
  TMediaTime SourceLength() const override;
  // Takes a start and a length, whereas SetTimes takes a start and a stop: Place(10, 5) means 10
  // to 15. Both are TMediaTime, so the compiler will not catch a mix-up.
  void Place(TMediaTime start, TMediaTime length) override;
  TElement* CloneElement() const override;
  void Save(IXMLNode& node, TSaveContext& context) const override;
  void Load(IXMLNode& node, TLoadContext& context) override;
  void CollectFiles(std::vector<UnicodeString>& files) const override;
  // Not const, unlike CollectFiles, so a visit may alter the title. A new path field has to be
  // considered in both methods.
  void VisitPaths(const TPathVisitor& visit) override;
  bool RenderFrame(TMediaTime time, Integer width, Integer height, TPicture& picture, UnicodeString& error) override;

  // IFlashPhotoChange
  HRESULT SavePicture(Integer width, Integer height, const WideString& path) noexcept override;
  HRESULT UsePicture(const WideString& path) noexcept override;
  // IMediaMode
  HRESULT SetMode(Integer mode) noexcept override;
  HRESULT GetMode(Integer* mode) noexcept override;
  HRESULT SetPath(const WideString& path) noexcept override;
  HRESULT GetPath(WideString* path) noexcept override;
  HRESULT SetTime(TMediaTime start, TMediaTime stop) noexcept override;
  HRESULT GetTime(TMediaTime* start, TMediaTime* stop) noexcept override;
  // ITimelineObj: the length follows the caption.
  HRESULT GetTimes(TMediaTime* start, TMediaTime* stop) noexcept override;
  HRESULT GetDuration(TMediaTime* duration) noexcept override;
  // IIntroCredit
  HRESULT SetCaption(ISubtitle* caption) noexcept override;
  HRESULT GetCaption(ISubtitle** caption) noexcept override;
  HRESULT GetTitleLength(TMediaTime* length) noexcept override;
  HRESULT SetTitleLength(TMediaTime length) noexcept override;
  HRESULT PrepareBackgroundImage(Integer width, Integer height, const WideString& file) noexcept override;
  HRESULT LoadBackgroundImage(const WideString& file) noexcept override;
  HRESULT SetBackgroundKind(Integer kind) noexcept override;
  HRESULT GetBackgroundKind(Integer* kind) noexcept override;
  HRESULT SetFile(const WideString& path) noexcept override;
  HRESULT GetFile(WideString* path) noexcept override;
  HRESULT SetBackgroundColor(Cardinal color) noexcept override;
  HRESULT GetBackgroundColor(Cardinal* color) noexcept override;
  // Takes no aspect, though TTextData::EditXml needs one beside the width and height, so it has to
  // be found elsewhere.
  HRESULT GetEditXml(Integer width, Integer height, WideString* xml) noexcept override;

private:
  TMediaTime CaptionLength() const;
  // Unlike CaptionLength, which is const and just reports, this one may change the title.
  void Recompute();

  // A shared reference: whoever else holds the caption can change its text without a call on the
  // title, so a length worked out from it earlier can be out of date.
  TComPtr<ISubtitle> caption_;
  // The title's own length, 5 seconds until set. It is one of several lengths in play, beside
  // templateLength_ and what CaptionLength returns.
  TMediaTime titleLength_ = 5 * MediaTimeUnitsPerSecond;
  // With the colour below, this makes a new title complete before any background file is chosen.
  Integer backgroundKind_ = bkColor;
  UnicodeString file_;
  Cardinal backgroundColor_ = 0xFF000000;
  TMediaTime templateLength_ = 0;
  TCover cover_;
};

// ---- Slideshows ------------------------------------------------------------------------------
// A slideshow also answers ITimelineObj, the way the player and the movie
// maker take their source: it runs from 0 to where its main track ends.
class TSlideshow : public TComObject<TSlideshow, ITimeline, IMediaMode, ITimelineObj, IMusicFit> {
public:
  explicit TSlideshow(TContextPtr context);
  ~TSlideshow() override;

  HRESULT QueryInterface(const GUID& iid, void** obj) noexcept override;

  // A raw pointer, valid while the slideshow holds this context; SetContext may release the old
  // one, so it should not be kept across that call.
  TModelContext* Context() const { return context_.get(); }
  void SetContext(TContextPtr context) { context_ = std::move(context); }
  TTimelineMgr* Manager() const { return manager_; }
  // The manager is not owned. It must be unset with nullptr before it is destroyed if the
  // slideshow lives on.
  void SetManager(TTimelineMgr* manager) { manager_ = manager; }
  // The kind is used directly as an index into four entries with no range check, so it must be one
  // of the tk* group kinds. TTrackGroup::Track, in contrast, tolerates a bad index.
  TTrackGroup* Group(Integer kind) const { return groups_[static_cast<size_t>(kind)].Get(); }
  // Needs the main group to exist, as it is dereferenced unchecked; a group without tracks gives
  // nullptr.
  TTrack* MainTrack() const { return groups_[tkMain]->Track(0); }
  void Save(IXMLNode& node, TSaveContext& context) const;
  void Load(IXMLNode& node, TLoadContext& context);
  // The titles, the cover and the background picture are not in groups_, so a walk over the groups
  // and their tracks alone would miss their files.
  void CollectFiles(std::vector<UnicodeString>& files) const;
  // Every file path of the slideshow and all it holds (TElement::VisitPaths).
  void VisitPaths(const TPathVisitor& visit);

  // ITimelineOperate
  HRESULT InsertRange(TMediaTime position, TMediaTime length) noexcept override;
  // A call here concerns the slideshow as a whole. The method of the same name on a single track
  // shifts that track alone and leaves the others where they were.
  HRESULT MoveRange(TMediaTime to, TMediaTime fromStart, TMediaTime fromStop) noexcept override;
  HRESULT RemoveRange(TMediaTime start, TMediaTime stop) noexcept override;
  HRESULT MovePhotoRange(TMediaTime newStart, TMediaTime newStop, TMediaTime oldStart,
                         TMediaTime oldStop) noexcept override;
  HRESULT ResizeRange(TMediaTime position, TMediaTime oldLength, TMediaTime newLength) noexcept override;
  // ITimeline and ITimelineObj
  HRESULT GetDuration(TMediaTime* duration) noexcept override;
  // IMusicFit: the project's music switch.
  HRESULT GetFitMusic(WordBool* fit) noexcept override;
  // ITimeline
  HRESULT GetMainGroup(ITrackGroup** group) noexcept override;
  HRESULT GetAudioGroup(ITrackGroup** group) noexcept override;
  HRESULT GetSubtitleGroup(ITrackGroup** group) noexcept override;
  HRESULT GetOverlayGroup(ITrackGroup** group) noexcept override;
  HRESULT GetName(WideString* name) noexcept override;
  HRESULT SetName(const WideString& name) noexcept override;
  // The flag has no setter of its own; it has to follow from the calls that set a picture or a
  // colour.
  HRESULT GetBackgroundIsPicture(WordBool* isPicture) noexcept override;
  HRESULT SetBackgroundPicture(const WideString& path) noexcept override;
  HRESULT GetBackgroundPicture(WideString* path) noexcept override;
  HRESULT SetBackgroundColor(Cardinal color) noexcept override;
  HRESULT GetBackgroundColor(Cardinal* color) noexcept override;
  HRESULT SetAspect(Integer aspect) noexcept override;
  HRESULT GetAspect(Integer* aspect) noexcept override;
  // The slideshow stores no index, so its place among the others has to come from manager_, which
  // may be null.
  HRESULT GetIndex(Integer* index) noexcept override;
  HRESULT RenderThumbnail(TMediaTime time, Integer width, Integer height, Integer resizeMode,
                          const WideString& path) noexcept override;
  HRESULT GetThumbnailPath(WideString* path) noexcept override;
  HRESULT SetThumbnailPath(const WideString& path) noexcept override;
  // The same request as RenderThumbnail, but the picture goes to a stream instead of a file.
  HRESULT RenderFrameToStream(TMediaTime time, Integer width, Integer height, Integer resizeMode,
                              TStream* stream) noexcept override;
  // The intro is held outside the groups, so it is not an element of the main track and has no
  // index there.
  HRESULT SetIntro(IIntroCredit* title) noexcept override;
  HRESULT GetIntro(IIntroCredit** title) noexcept override;
  HRESULT SetCredit(IIntroCredit* title) noexcept override;
  HRESULT GetCredit(IIntroCredit** title) noexcept override;
  HRESULT Changed() noexcept override;
  // IFlashPhotoChange and IMediaMode (the cover)
  HRESULT SavePicture(Integer width, Integer height, const WideString& path) noexcept override;
  HRESULT UsePicture(const WideString& path) noexcept override;
  // Concerns the cover, as do the path and time methods that follow; the thumbnail path above is a
  // separate setting.
  HRESULT SetMode(Integer mode) noexcept override;
  HRESULT GetMode(Integer* mode) noexcept override;
  HRESULT SetPath(const WideString& path) noexcept override;
  HRESULT GetPath(WideString* path) noexcept override;
  HRESULT SetTime(TMediaTime start, TMediaTime stop) noexcept override;
  HRESULT GetTime(TMediaTime* start, TMediaTime* stop) noexcept override;
  // ITimelineObj: placed nowhere, not movable and not copied this way.
  HRESULT GetTimes(TMediaTime* start, TMediaTime* stop) noexcept override;
  HRESULT SetTimes(TMediaTime start, TMediaTime stop) noexcept override;
  HRESULT GetOwnerTrack(ITimelineTrack** track) noexcept override;
  HRESULT GetType(Integer* type) noexcept override;
  HRESULT GetClipStart(TMediaTime* start) noexcept override;
  HRESULT GetClipStop(TMediaTime* stop) noexcept override;
  HRESULT SetClipTimes(TMediaTime start, TMediaTime stop) noexcept override;
  HRESULT GetSourceLength(TMediaTime* length) noexcept override;
  HRESULT GetObjectKind(Integer* kind) noexcept override;
  HRESULT IsPlaced() noexcept override;
  HRESULT GetTag(WideString* tag) noexcept override;
  HRESULT Clone(ITimelineObj** copy) noexcept override;
  HRESULT SetTag(const WideString& tag) noexcept override;

private:
  // Takes the operation as a callable, so the choice of tracks is written once and the range
  // methods cannot differ in which tracks they touch.
  template <class F>
  HRESULT ForRangeTracks(F&& f);
  // unreadable (when given): set when the element shown could not be drawn.
  bool RenderAt(TMediaTime time, Integer width, Integer height, Integer resizeMode, TPicture& frame,
                UnicodeString& error, bool* unreadable = nullptr);

  TContextPtr context_;
  // Null while the slideshow belongs to no manager, so it has to be tested before use.
  TTimelineMgr* manager_ = nullptr;
  // Indexed by group kind, so the tk* values of the four groups must stay within 0 to 3; a fifth
  // kind needs a larger array.
  std::array<TComPtr<TTrackGroup>, 4> groups_;
  UnicodeString name_;
  bool backgroundIsPicture_ = false;
  UnicodeString backgroundPicture_;
  Cardinal backgroundColor_ = 0xFF000000;
  // TTextData::EditXml treats 3 like any code other than 2, with a caption space 450 high. A text
  // loaded without an aspect gets 2 instead, so the two defaults differ and Y is rescaled between
  // them.
  Integer aspect_ = 3;
  UnicodeString thumbnail_;
  // Counted, as is credit_ below: a title stays alive here even after the client that set it has
  // released its own reference.
  TComPtr<IIntroCredit> intro_;
  TComPtr<IIntroCredit> credit_;
  TCover cover_;
  UnicodeString tag_;
};

}  // namespace pm
