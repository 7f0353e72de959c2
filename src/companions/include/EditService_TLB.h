#pragma once
// Slideshows, their track groups and tracks, and intro/credit titles: the
// edit-service interfaces (EditService.so; slideshows are made by the
// project document, ProjectDoc_TLB.h).
//
// A slideshow has four track groups: main (track 0: photos and videos in an
// advanced project, styles holding photos in a standard one), audio (0
// music, 1 recorded voice, 2 preset audio), subtitle (captions, as many
// tracks as wanted) and overlay (0 effects, 1 clip art).
//
// The main track is laid out by index: each element starts where the one
// before stops, less its transition's lead-in (Relayout). The other tracks
// hold elements at free times, with gaps. How the range operations move,
// cut and stretch elements is told in docs/ARCHITECTURE.md ("Range
// operations").
//
// Conventions as in NvBase_TLB.h.
#include "companions/include/AVElement_TLB.h"
#include "companions/include/NvBase_TLB.h"

class TStream;
class ITimeline;
class ITimelineTrack;
class IIntroCredit;

// Range operations that keep elements in step with an edit of the main
// track. On a slideshow they act on every track but the main one (the music
// track only while the project synchronises music); on a track, on that
// track alone.
class ITimelineOperate : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{4913C5B1-329B-4343-B909-B08A0B241957}");
  // Opens a gap of length at position.
  virtual HRESULT InsertRange(TMediaTime position, TMediaTime length) noexcept = 0;
  // Moves what starts in [fromStart, fromStop) so that it starts at "to"
  // (a time of the timeline once the range has been taken out).
  virtual HRESULT MoveRange(TMediaTime to, TMediaTime fromStart, TMediaTime fromStop) noexcept = 0;
  // Takes [start, stop) out and closes the gap.
  virtual HRESULT RemoveRange(TMediaTime start, TMediaTime stop) noexcept = 0;
  // As MoveRange, the range also changing its length: what started in
  // [oldStart, oldStop) lands in [newStart, newStop), scaled.
  virtual HRESULT MovePhotoRange(TMediaTime newStart, TMediaTime newStop, TMediaTime oldStart,
                                 TMediaTime oldStop) noexcept = 0;
  // The clip at position changed its length from oldLength to newLength.
  virtual HRESULT ResizeRange(TMediaTime position, TMediaTime oldLength, TMediaTime newLength) noexcept = 0;

  HRESULT NotifyClipLengthChanged(TMediaTime position, TMediaTime oldLength, TMediaTime newLength) noexcept {
    return ResizeRange(position, oldLength, newLength);
  }

protected:
  ~ITimelineOperate() = default;
};

// The kinds of tracks and groups (GetKind).
enum : Integer {
  tkMain = 0,
  tkAudio = 1,
  tkSubtitle = 2,
  tkOverlay = 3,
};

class ITrackGroup : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{5DD8F99B-DF46-41F7-A751-7894F190A201}");
  // Nil beyond the group's tracks.
  virtual HRESULT GetTrack(Integer index, ITimelineTrack** track) noexcept = 0;
  virtual HRESULT GetTrackCount(Integer* count) noexcept = 0;
  // Subtitle groups only: appends a track.
  virtual HRESULT AddTrack(ITimelineTrack** track) noexcept = 0;
  // Subtitle groups only: drops a track with its elements.
  virtual HRESULT DeleteTrack(Integer index) noexcept = 0;
  virtual HRESULT GetKind(Integer* kind) noexcept = 0;

protected:
  ~ITrackGroup() = default;
};

// A track; it also answers ITimelineObj (0 to its end). Element i of a
// track keeps its index until an edit of the track moves it.
class ITimelineTrack : public ITimelineOperate {
public:
  static constexpr GUID InterfaceId = MakeGuid("{84CB7101-EE6C-4D65-A6E4-BDE6DC7FB620}");
  // Appends. An element can be on one track (or in one style) only.
  virtual HRESULT Add(ITimelineObj* element) noexcept = 0;
  // 0 <= index <= count.
  virtual HRESULT InsertAt(Integer index, ITimelineObj* element) noexcept = 0;
  virtual HRESULT DeleteAt(Integer index) noexcept = 0;
  // Takes the element out and hands it over.
  virtual HRESULT RemoveAt(Integer index, ITimelineObj** element) noexcept = 0;
  virtual HRESULT Clear() noexcept = 0;
  // Moves the element at "from" in front of the element that is at "to"
  // before it is taken out (to = count moves it to the end).
  virtual HRESULT Move(Integer to, Integer from) noexcept = 0;
  virtual HRESULT GetCount(Integer* count) noexcept = 0;
  // -1 when the element is not on this track.
  virtual HRESULT IndexOf(ITimelineObj* element, Integer* index) noexcept = 0;
  // Nil beyond the end.
  virtual HRESULT GetItem(Integer index, ITimelineObj** element) noexcept = 0;
  // The element at IndexAtTime; nil when none.
  virtual HRESULT GetItemAtTime(TMediaTime time, ITimelineObj** element) noexcept = 0;
  // Where the last element stops (0 when empty).
  virtual HRESULT GetEnd(TMediaTime* end) noexcept = 0;
  virtual HRESULT GetKind(Integer* kind) noexcept = 0;
  // The element whose [start, stop) holds the time (where elements overlap,
  // the later one); nil in a gap.
  virtual HRESULT GetCoveringItem(TMediaTime time, ITimelineObj** element) noexcept = 0;
  // Puts element in the place of the one at index, with that one's times.
  virtual HRESULT ReplaceAt(Integer index, ITimelineObj* element) noexcept = 0;
  // The slideshow the track belongs to (nil for a lone track).
  virtual HRESULT GetTimeline(ITimeline** timeline) noexcept = 0;
  // The first element that covers the time or, in a gap, the first element
  // after it; -1 when none lies at or after the time.
  virtual HRESULT IndexAtTime(TMediaTime time, Integer* index) noexcept = 0;
  // Brings the track up to date after its elements were edited: the main
  // track is laid out again from its first element (styles give their
  // photos their times); other tracks keep their elements' times.
  virtual HRESULT Update() noexcept = 0;
  // Gives each element from index on its start from the stop of the one
  // before less its transition's lead-in, keeping its length.
  virtual HRESULT Relayout(Integer fromIndex) noexcept = 0;

  HRESULT Append(ITimelineObj* element) noexcept { return Add(element); }
  HRESULT FindIndexAtTime(TMediaTime time, Integer* index) noexcept { return IndexAtTime(time, index); }
  HRESULT RelayoutAll() noexcept { return Update(); }

protected:
  ~ITimelineTrack() = default;
};

// The media of the main track in play order: in a standard project the
// photos of all styles, in an advanced one the track's elements.
class IMediaList : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{7E21A2F6-D267-434D-9A50-4E6DEF5E9D48}");
  // As ITimelineTrack::Move; in a standard project the photos move through
  // the styles' slots, each style keeping its number of photos.
  virtual HRESULT Move(Integer to, Integer from) noexcept = 0;
  virtual HRESULT GetCount(Integer* count) noexcept = 0;
  virtual HRESULT GetItem(Integer index, ITimelineObj** element) noexcept = 0;

protected:
  ~IMediaList() = default;
};

// The main track's own side (asked of main track 0).
class IMainTrack : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{C56B5F2C-09AC-4BE0-B107-3A5121C80062}");
  // Whether a video clip is on the track.
  virtual HRESULT HasVideo(WordBool* has) noexcept = 0;
  // Brings the element times up to date after a structural change (as Update).
  virtual HRESULT Refresh() noexcept = 0;
  // The volume of the clips' own sound, 0 to 200.
  virtual HRESULT GetVolume(Integer* volume) noexcept = 0;
  virtual HRESULT SetVolume(Integer volume) noexcept = 0;
  virtual HRESULT GetMediaList(IMediaList** list) noexcept = 0;

protected:
  ~IMainTrack() = default;
};

class IAudioTrack : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{8BDB6B8B-22A6-49CE-8496-1D7E61A92C2B}");
  // 0 to 200, 100 unchanged.
  virtual HRESULT GetVolume(Integer* volume) noexcept = 0;
  virtual HRESULT SetVolume(Integer volume) noexcept = 0;
  virtual HRESULT GetMute(WordBool* mute) noexcept = 0;
  virtual HRESULT SetMute(WordBool mute) noexcept = 0;
  // After a clip was edited (-1: every clip): brings its in- and out-point
  // back inside its source and its stop to start + the used length.
  virtual HRESULT Reset(Integer clipIndex) noexcept = 0;

protected:
  ~IAudioTrack() = default;
};

// A cover: a frame range of the slideshow or a picture file.
class IMediaMode : public IFlashPhotoChange {
public:
  static constexpr GUID InterfaceId = MakeGuid("{7D2A9395-3E50-4491-94A6-1237149A3906}");
  // 0 a frame of the slideshow, 1 a picture file.
  virtual HRESULT SetMode(Integer mode) noexcept = 0;
  virtual HRESULT GetMode(Integer* mode) noexcept = 0;
  virtual HRESULT SetPath(const WideString& path) noexcept = 0;
  virtual HRESULT GetPath(WideString* path) noexcept = 0;
  // The range the cover frame is taken from (-1, -1 when never set).
  virtual HRESULT SetTime(TMediaTime start, TMediaTime stop) noexcept = 0;
  virtual HRESULT GetTime(TMediaTime* start, TMediaTime* stop) noexcept = 0;

protected:
  ~IMediaMode() = default;
};

// Background kinds of a title.
enum : Integer {
  bkPicture = 1,
  bkColor = 2,
  bkTemplate = 4,
};

// An intro or credit title: a background (picture, colour or template
// movie) with a caption. It also answers ITimelineObj: it runs from 0 to its
// title length plus its caption's natural duration.
class IIntroCredit : public IMediaMode {
public:
  static constexpr GUID InterfaceId = MakeGuid("{5D6ADAE0-5092-416B-B88F-9605AF175060}");
  // Nil removes the caption.
  virtual HRESULT SetCaption(ISubtitle* caption) noexcept = 0;
  virtual HRESULT GetCaption(ISubtitle** caption) noexcept = 0;
  virtual HRESULT GetTitleLength(TMediaTime* length) noexcept = 0;
  virtual HRESULT SetTitleLength(TMediaTime length) noexcept = 0;
  // Writes the background as it shows at width x height to file.
  virtual HRESULT PrepareBackgroundImage(Integer width, Integer height, const WideString& file) noexcept = 0;
  // Takes the picture as background (kind 1); a failure when it cannot be read.
  virtual HRESULT LoadBackgroundImage(const WideString& file) noexcept = 0;
  virtual HRESULT SetBackgroundKind(Integer kind) noexcept = 0;
  virtual HRESULT GetBackgroundKind(Integer* kind) noexcept = 0;
  // The background picture or template movie.
  virtual HRESULT SetFile(const WideString& path) noexcept = 0;
  virtual HRESULT GetFile(WideString* path) noexcept = 0;
  virtual HRESULT SetBackgroundColor(Cardinal color) noexcept = 0;
  virtual HRESULT GetBackgroundColor(Cardinal* color) noexcept = 0;
  // The template movie's length (0 for other backgrounds).
  virtual HRESULT GetSourceLength(TMediaTime* length) noexcept = 0;
  // The title as one XML element for the editor, laid out for width x height.
  virtual HRESULT GetEditXml(Integer width, Integer height, WideString* xml) noexcept = 0;

  HRESULT SetSubtitle(ISubtitle* caption) noexcept { return SetCaption(caption); }
  HRESULT GetSubtitle(ISubtitle** caption) noexcept { return GetCaption(caption); }

protected:
  ~IIntroCredit() = default;
};

// The project's switch "fit the background music to the length of the
// slideshow", as its slideshows answer it (on for a slideshow outside any
// project). While it is on, the music track's sound plays again from its
// first clip until the slideshow ends, and music still playing when the
// slideshow ends stops there with its fade-out; off, the music plays as it
// lies on the track.
class IMusicFit : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{567925EB-E566-4C6F-8D1F-CF7ACC728DEA}");
  virtual HRESULT GetFitMusic(WordBool* fit) noexcept = 0;

protected:
  ~IMusicFit() = default;
};

// A slideshow. It also answers IMediaMode (its cover) and IMusicFit.
class ITimeline : public ITimelineOperate {
public:
  static constexpr GUID InterfaceId = MakeGuid("{B126B2F3-D3F1-4BB8-81A5-52153E04E620}");
  // Where the main track ends.
  virtual HRESULT GetDuration(TMediaTime* duration) noexcept = 0;
  virtual HRESULT GetMainGroup(ITrackGroup** group) noexcept = 0;
  virtual HRESULT GetAudioGroup(ITrackGroup** group) noexcept = 0;
  virtual HRESULT GetSubtitleGroup(ITrackGroup** group) noexcept = 0;
  virtual HRESULT GetOverlayGroup(ITrackGroup** group) noexcept = 0;
  virtual HRESULT GetName(WideString* name) noexcept = 0;
  virtual HRESULT SetName(const WideString& name) noexcept = 0;
  virtual HRESULT GetBackgroundIsPicture(WordBool* isPicture) noexcept = 0;
  // Setting a picture or a colour makes the background of that kind.
  virtual HRESULT SetBackgroundPicture(const WideString& path) noexcept = 0;
  virtual HRESULT GetBackgroundPicture(WideString* path) noexcept = 0;
  virtual HRESULT SetBackgroundColor(Cardinal color) noexcept = 0;
  virtual HRESULT GetBackgroundColor(Cardinal* color) noexcept = 0;
  // 2 = 4:3, 3 = 16:9: the frame pictures of the slideshow are made in.
  virtual HRESULT SetAspect(Integer aspect) noexcept = 0;
  virtual HRESULT GetAspect(Integer* aspect) noexcept = 0;
  // The slideshow's position in its project's list (-1 when in none).
  virtual HRESULT GetIndex(Integer* index) noexcept = 0;
  // Writes a picture of the slideshow at the time (width x height, resize
  // mode) to path: the element of the main track at that time over the
  // background. ELEMENT_E_UNREADABLE when that element's picture could not
  // be made (its media cannot be read), told apart from a picture that
  // could not be written.
  virtual HRESULT RenderThumbnail(TMediaTime time, Integer width, Integer height, Integer resizeMode,
                                  const WideString& path) noexcept = 0;
  virtual HRESULT GetThumbnailPath(WideString* path) noexcept = 0;
  virtual HRESULT SetThumbnailPath(const WideString& path) noexcept = 0;
  // The same picture as RenderThumbnail into a stream, as JPEG.
  virtual HRESULT RenderFrameToStream(TMediaTime time, Integer width, Integer height, Integer resizeMode,
                                      TStream* stream) noexcept = 0;
  // Nil removes the title.
  virtual HRESULT SetIntro(IIntroCredit* title) noexcept = 0;
  virtual HRESULT GetIntro(IIntroCredit** title) noexcept = 0;
  virtual HRESULT SetCredit(IIntroCredit* title) noexcept = 0;
  virtual HRESULT GetCredit(IIntroCredit** title) noexcept = 0;
  // After every edit of the slideshow: marks the project changed.
  virtual HRESULT Changed() noexcept = 0;

  HRESULT RenderFrameToFile(TMediaTime time, Integer width, Integer height, Integer resizeMode,
                            const WideString& path) noexcept {
    return RenderThumbnail(time, width, height, resizeMode, path);
  }

protected:
  ~ITimeline() = default;
};

// ---- Classes of EditService.so ---------------------------------------------------------
inline constexpr char16_t EditServiceModuleName[] = u"EditService.so";
inline constexpr GUID CLSID_IntroCredit = MakeGuid("{18434FE5-1F11-45B6-95CC-E8DFD3303458}");
// A slideshow outside any project (projects make theirs with CreateSlideshow).
inline constexpr GUID CLSID_Timeline = MakeGuid("{56F3EE08-0D56-4D14-83A2-C39E8785413D}");
