#pragma once
// The player (NvPlayer.so): plays a source of the project into a window and
// its sound into the sound device. Every preview of the program plays
// through it: a slideshow, a DVD menu page, one element (a photo with its
// motion, a clip with its edits, a style with its photos, clip art or an
// effect over its merge picture, an intro or credit title, other media, the
// transition element) or an audio element.
//
// Three classes: mode 0 (CLSID_NvPlayer), mode 1 (CLSID_NvEditPlayer, the
// clip editor's: it also answers IVideoEditer) and the audio player
// (CLSID_NvAudioPlayer: sound only, attached without a window).
//
// Threads: every operation is called on the thread that attached the player
// (the main thread), and every event reaches the sink on that thread, from
// its message loop. Frames are drawn ahead on the renderer's threads at the
// render size and shown when the playback clock reaches them: the sound
// device's position while sound plays, else a monotonic clock (the message
// clock of platform/user/Messages.h, so tests step it). A frame that is late
// is dropped, never shown late; a seek discards the frames drawn ahead.
//
// Lifetimes: the player keeps its source, its background element and its
// sink referenced until they are replaced, Reset or the player goes. The
// window given to Attach must outlive the attachment (Reset or the player's
// release ends it); the player's own child window goes with it.
//
// Conventions as in NvBase_TLB.h: status codes, 16-bit flags, times in
// 100-ns units, colours ARGB.
#include "companions/include/NvBase_TLB.h"
#include "platform/rtl/WinTypes.h"

struct HWND__;
using HWND = HWND__*;  // a window of the window system (platform/user/Windows.h)

class IProjectDocument;

// Events sent to the sink (INvPlayerEvents::OnPlayerEvent).
enum : Integer {
  // The user dragged the crop frame over the picture (each change); data 0.
  npeCropChanged = 5023,
  // A click on a frame or button of a menu page: data is the target index in
  // place of a pointer (NvEventTarget): titles 0 to c - 1 first (c
  // slideshows of the project), then the menu pages (c + page index). A
  // target that does not exist sends nothing.
  npeNavigate = 5024,
  // The end of the source, or of the range, was reached; data 0.
  npeComplete = 5025,
  // Progress: data points to a double, the percent of the source played
  // (0 to 100; valid during the call only); value is the source's length in
  // whole seconds.
  npeProgress = 5026,
  // Playing stopped on a frame that could not be drawn; the player holds
  // paused where it was. data points to a TNvPlayFailure naming the picture
  // or clip of the source that cannot be read (NvEventFailure, NvEventFile:
  // valid during the call only), or is nil when none was found; value 0.
  npePlayFailed = 5027,
};

// What npePlayFailed names: the file, and for a video clip that gives no
// frames over a stretch of the part the source uses, that stretch on the
// file's clock (To > From; else both 0). Sound: the run stopped on a sound
// of the source (a song, a voice-over, a clip's own sound) whose file
// cannot be opened, or, with the stretch, does not give that stretch.
struct TNvPlayFailure {
  const char16_t* File = nullptr;
  TMediaTime From = 0, To = 0;
  bool Sound = false;
};

// Reading an event's data.
inline double NvEventPercent(Pointer data) { return data ? *static_cast<const double*>(data) : 0.0; }
inline Integer NvEventTarget(Pointer data) { return static_cast<Integer>(reinterpret_cast<NativeInt>(data)); }
inline TNvPlayFailure NvEventFailure(Pointer data) {
  return data ? *static_cast<const TNvPlayFailure*>(data) : TNvPlayFailure{};
}
inline UnicodeString NvEventFile(Pointer data) {
  const TNvPlayFailure failure = NvEventFailure(data);
  return failure.File ? UnicodeString(failure.File) : UnicodeString();
}

// Implemented by the host.
class INvPlayerEvents : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{E7EF9948-2A82-4135-92FB-61D072140392}");
  // Answered with 0.
  virtual HRESULT OnPlayerEvent(Integer code, Pointer data, Integer value) noexcept = 0;

protected:
  ~INvPlayerEvents() = default;
};

// Resize modes: how the picture is fitted into the frame; the values of the
// element resize modes (AVElement_TLB.h: 0 stretch, 1 and 2 fit, 3 fill).

class INvPlayer : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{7248A60E-00D0-4AA0-964C-7DE452A96C9B}");
  // The player makes a child window of window over rect (client
  // coordinates) and shows its frames there; it takes that window's mouse
  // input (the crop frame, menu clicks). The audio player takes a nil window
  // and an empty rectangle. A window that does not exist: E_INVALIDARG.
  // Attaching again moves the player to the new window.
  virtual HRESULT Attach(HWND window, const RECT& rect) noexcept = 0;
  // Stops, drops the source, the range, the sink and the attachment; the
  // settings (size, resize mode, background) stay.
  virtual HRESULT Reset() noexcept = 0;
  // Loads the source (nil: none) at its start; nothing plays before Play.
  // A source that cannot be read fails (and leaves no source); the range
  // goes with the old source.
  virtual HRESULT SetSource(ITimelineObj* source) noexcept = 0;
  // Plays from the current position (from the start once the end was reached).
  virtual HRESULT Play() noexcept = 0;
  // Holds the current frame.
  virtual HRESULT Pause() noexcept = 0;
  // Stops; the position goes back to the start of the source or range, the
  // picture stays.
  virtual HRESULT Stop() noexcept = 0;
  // Moves to position (percent of the source, 0 to 100) and shows its frame;
  // playing goes on from there. exact (-1): the frame at that very time.
  virtual HRESULT Seek(double position, WordBool exact) noexcept = 0;
  // Draws the current frame again (after the source was edited).
  virtual HRESULT Refresh() noexcept = 0;
  virtual HRESULT GetSource(ITimelineObj** source) noexcept = 0;
  // Nil removes the sink.
  virtual HRESULT SetEventSink(INvPlayerEvents* sink) noexcept = 0;
  // The current position in the source.
  virtual HRESULT GetPosition(Int64* position) noexcept = 0;
  virtual HRESULT SetResizeMode(Integer mode) noexcept = 0;
  virtual HRESULT GetResizeMode(Integer* mode) noexcept = 0;

protected:
  ~INvPlayer() = default;
};

// The clip editor's edits of the loaded clip (mode 1): they go into the
// clip element at once, except the crop, which goes in with ApplyCrop.
class IVideoEditer : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{45CD8BFD-C3A1-43E5-8448-582BD7469252}");
  // Plays the clip with its edits (its trimmed part, turned, cropped) from
  // the current position.
  virtual HRESULT StartEditPreview() noexcept = 0;
  // The used part of the clip's source (its in- and out-point).
  virtual HRESULT SetTrimStart(TMediaTime start) noexcept = 0;
  virtual HRESULT SetTrimEnd(TMediaTime stop) noexcept = 0;
  // 1 flip left to right, 2 flip top to bottom, 4 turn left, 8 turn right,
  // applied on top of the clip's turn; 0 takes every turn and flip away.
  virtual HRESULT RotateFlip(Integer operation) noexcept = 0;
  // 0 no crop (the crop frame goes), 1 16:9, 2 4:3, 3 free: the crop frame
  // shows over the whole (uncropped) picture, shaped as the mode says; the
  // user drags its corners or moves it (npeCropChanged). Nothing goes into
  // the clip before ApplyCrop.
  virtual HRESULT SetCropMode(Integer mode) noexcept = 0;
  // The crop frame (source pixels, right and bottom exclusive); all 0 when
  // there is none.
  virtual HRESULT GetCropRect(Integer* left, Integer* top, Integer* right, Integer* bottom) noexcept = 0;
  // Sets the crop frame, brought inside the picture (and to the mode's
  // shape); GetCropRect tells what was kept.
  virtual HRESULT SetCropRect(Integer left, Integer top, Integer right, Integer bottom) noexcept = 0;
  // Writes the crop mode and frame into the clip (mode 0: no crop) and
  // shows the clip cropped.
  virtual HRESULT ApplyCrop() noexcept = 0;

  HRESULT PlayPreview() noexcept { return StartEditPreview(); }

protected:
  ~IVideoEditer() = default;
};

class INvPlayRange : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{E34EC751-54DE-4E1D-8799-63B28BF1B803}");
  // Plays only [start, stop) of the source (brought inside it); npeComplete
  // comes at stop. stop <= start: E_INVALIDARG. A new source has no range.
  virtual HRESULT SetRange(TMediaTime start, TMediaTime stop) noexcept = 0;
  virtual HRESULT HasRange(WordBool* has) noexcept = 0;
  // Drops the range: the whole source plays again.
  virtual HRESULT ClearRange() noexcept = 0;

  HRESULT SetPlayRange(TMediaTime start, TMediaTime stop) noexcept { return SetRange(start, stop); }

protected:
  ~INvPlayRange() = default;
};

// The size frames are drawn at (until set: the picture rectangle's).
class INvPlayerSize : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{E34EC751-54DE-4E1D-8799-63B28BF1B80A}");
  // 1 to 4096 each, else E_INVALIDARG.
  virtual HRESULT SetSize(Integer width, Integer height) noexcept = 0;

protected:
  ~INvPlayerSize() = default;
};
using IRenderSize = INvPlayerSize;

// What shows behind the media (in place of the source's own background).
class INvPlayerBackground : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{9C563B77-3E37-43FB-89CF-A52C4E25575B}");
  virtual HRESULT GetBackground(ITimelineObj** media) noexcept = 0;
  // A photo element drawn to fill the frame; nil: none.
  virtual HRESULT SetBackgroundMedia(ITimelineObj* media) noexcept = 0;
  // A colour (its alpha ignored); 0: none. A background picture comes first.
  virtual HRESULT SetBackgroundColor(Cardinal color) noexcept = 0;

protected:
  ~INvPlayerBackground() = default;
};

class INvPlayerResize : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{96E8DAAD-1D9E-41D4-95D4-32331E799C39}");
  // Moves the player's window over rect (client coordinates of the attached window).
  virtual HRESULT SetPictureRect(const RECT& rect) noexcept = 0;

protected:
  ~INvPlayerResize() = default;
};

// Where menu clicks lead: the project whose slideshows are the titles and
// whose DVD menu pages are the pages (npeNavigate). Without a project a
// menu click sends nothing.
class INvPlayerMenu : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{3A0F6E52-8C4D-4B7A-9E21-6D5B0C7F4A18}");
  // Nil forgets the project.
  virtual HRESULT SetMenuProject(IProjectDocument* project) noexcept = 0;

protected:
  ~INvPlayerMenu() = default;
};

// ---- Classes of NvPlayer.so --------------------------------------------------------------
inline constexpr char16_t NvPlayerModuleName[] = u"NvPlayer.so";
// Player mode 0: every video view but the clip editor's.
inline constexpr GUID CLSID_NvPlayer = MakeGuid("{08466F32-13FB-47B0-864E-770A85B27913}");
// Player mode 1: the clip editor's (IVideoEditer).
inline constexpr GUID CLSID_NvEditPlayer = MakeGuid("{F70421A6-A988-4ED8-A557-76E9D1AA2C57}");
// The audio player.
inline constexpr GUID CLSID_NvAudioPlayer = MakeGuid("{56B3C1A3-A39F-4328-B9CA-F8783453ED71}");
