#pragma once
// The base interfaces of the media model, shared by the program and the
// companion modules that hold a project (ProjectDoc.so, EditService.so,
// AVElement.so): the time type, the timeline object every element and track
// answers, and the picture-merge base of styles, captions, clip art and
// effects.
//
// Every operation returns a status code and never lets an exception out;
// out parameters are pointers, cleared first, and left nil (or 0, or empty)
// when the call gives nothing. Flags are 16-bit: 0 false, -1 true.
#include "platform/com/ComBase.h"
#include "platform/rtl/System.h"

// A time or a length: a signed count of 100-ns units.
using TMediaTime = Int64;
inline constexpr TMediaTime MediaTimeUnitsPerSecond = 10'000'000;
// Lengths a new photo and a new transition get.
inline constexpr TMediaTime DefaultPhotoLength = 40'000'000;
inline constexpr TMediaTime DefaultTransitionLength = 20'000'000;

// What GetType answers.
enum : Integer {
  mtVideo = 1,
  mtPhoto = 2,
  mtAudio = 3,
  mtSubtitle = 4,
  mtEffect = 5,
  mtClipArt = 6,
  mtIntroCredit = 7,
  mtMenuText = 8,
  mtMenuPage = 9,
  mtColor = 19,  // a blank (colour) slide; shown like a photo
  mtStyle = 23,
  mtOtherMedia = 24,  // a scene file shown on the main track
  mtTransition = 25,  // a transition between two pictures (previews)
  mtTrack = 30,
  mtSlideshow = 31,
};

// What GetObjectKind answers: the family of the element.
enum : Integer {
  okVisual = 1,   // photo, video, colour slide
  okAudio = 2,
  okText = 3,     // captions, subtitles, menu texts
  okOverlay = 4,  // effects and clip art
  okStyle = 5,
  okTitle = 6,    // intro and credit titles
  okMenu = 7,     // DVD menu pages
  okTransition = 8,  // a transition between two pictures; on no track
  okTrack = 10,
  okSlideshow = 11,
};

class ITimelineTrack;

class ITimelineObj : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{C7B25769-5649-4CD4-B047-662D52F1F86B}");
  // Where the object stands on its track (a track: 0 and its end).
  virtual HRESULT GetTimes(TMediaTime* start, TMediaTime* stop) noexcept = 0;
  // Places the object; stop before start is refused (E_INVALIDARG). A media
  // element keeps its in-point and uses stop - start of its source.
  virtual HRESULT SetTimes(TMediaTime start, TMediaTime stop) noexcept = 0;
  // The track the object is on (for a photo in a style, the style's track);
  // nil when it is on none.
  virtual HRESULT GetOwnerTrack(ITimelineTrack** track) noexcept = 0;
  virtual HRESULT GetType(Integer* type) noexcept = 0;
  // The used part of the source: in-point (a track: 0).
  virtual HRESULT GetClipStart(TMediaTime* start) noexcept = 0;
  // How long the object plays (a track or a slideshow: where it ends).
  virtual HRESULT GetDuration(TMediaTime* duration) noexcept = 0;
  // The used part of the source: out-point (a track: where it ends).
  virtual HRESULT GetClipStop(TMediaTime* stop) noexcept = 0;
  // Sets in- and out-point of the used part of the source; the object's
  // length becomes stop - start. Refused for objects without a source.
  virtual HRESULT SetClipTimes(TMediaTime start, TMediaTime stop) noexcept = 0;
  // The length of the whole source (objects without one: their length).
  virtual HRESULT GetSourceLength(TMediaTime* length) noexcept = 0;
  virtual HRESULT GetObjectKind(Integer* kind) noexcept = 0;
  // S_OK when the object sits on a track or in a style, S_FALSE otherwise.
  virtual HRESULT IsPlaced() noexcept = 0;
  // A free text the program may attach to the object; kept in the project.
  virtual HRESULT GetTag(WideString* tag) noexcept = 0;
  // An independent copy, not placed anywhere, with the same settings, times,
  // caption, transition and motion.
  virtual HRESULT Clone(ITimelineObj** copy) noexcept = 0;
  virtual HRESULT SetTag(const WideString& tag) noexcept = 0;

  // The same answer as GetType, under the name the editors use.
  HRESULT GetMediaKind(Integer* kind) noexcept { return GetType(kind); }

protected:
  ~ITimelineObj() = default;
};

class IFlashMerge : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{8C7C15A3-C01B-43FA-972E-D5CFCAF53D0C}");
  // The picture the content is shown over; empty when none.
  virtual HRESULT GetMergePicture(WideString* path) noexcept = 0;
  // The length the content needs to play once (0 when it has no own length).
  virtual HRESULT GetContentLength(TMediaTime* length) noexcept = 0;
  virtual HRESULT SetMergePicture(const WideString& path) noexcept = 0;

protected:
  ~IFlashMerge() = default;
};
