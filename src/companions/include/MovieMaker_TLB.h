#pragma once
// The movie maker (MovieMaker.so): encodes a slideshow, or a range of it,
// into a movie file as the output settings record asks
// (OutputEncodeParams.h, docs/formats/movie-maker.md).
//
// Use: SetParams, SetSource, SetOutputFile, optionally SetRange and
// SetEventSink, then SetStartOption(true) and Start; WaitDone returns when
// the encoding has ended, with its result. While it runs, Pause holds it,
// Start resumes it, Stop ends it. The movie is written under a temporary
// name and appears under the output name only when it is complete.
//
// Conventions as in NvBase_TLB.h: status codes, 16-bit flags, times in
// 100-ns units.
#include "companions/include/NvBase_TLB.h"
#include "core/OutputEncodeParams.h"

// Events the movie maker sends to its sink.
enum : Integer {
  mmeProgress = 5027,  // value: percent of the current source done (0 to 100), each time it changes
  mmeDone = 5028,      // once when the encoding of the source has ended; value 1 success, 0 failure or stop
};

class IMovieMakerEvents : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{5ED3C64F-E141-4827-9D51-5D310FF957B8}");
  // Called on the encoding thread; extra is 0.
  virtual HRESULT OnEvent(Integer code, Integer value, Integer extra) noexcept = 0;

protected:
  ~IMovieMakerEvents() = default;
};

struct HWND__;
using HWND = HWND__*;  // a window of the window system (platform/user/Windows.h)

class IMovieMaker : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{76B8D1E7-2F19-4DFD-A09C-3794A176D38C}");
  // The slideshow, as ITimelineObj; an object that is not a slideshow (it
  // does not answer ITimeline) is refused with E_INVALIDARG (nil:
  // E_POINTER); E_ACCESSDENIED while an encoding runs. Resets the range to
  // the whole.
  virtual HRESULT SetSource(ITimelineObj* source) noexcept = 0;
  virtual HRESULT SetOutputFile(const WideString& path) noexcept = 0;
  // The 72-byte output settings record.
  virtual HRESULT SetParams(const Byte* record) noexcept = 0;
  // Nil removes the sink.
  virtual HRESULT SetEventSink(IMovieMakerEvents* sink) noexcept = 0;
  // The window that shows the preview (nil: none): while the preview is
  // enabled, about five frames a second of the movie go to it from the
  // encoding thread, fitted into its client area (platform/user/WindowVideo.h).
  // A window that goes away meanwhile is simply no longer fed. Setting
  // another window, or nil, takes the frame off the old one.
  virtual HRESULT SetPreviewWindow(HWND window) noexcept = 0;
  // Off stops the frames; the window keeps the last one it was shown.
  virtual HRESULT EnablePreview(WordBool on) noexcept = 0;
  // True: the next Start begins a new encoding (from the start of the range).
  virtual HRESULT SetStartOption(WordBool fresh) noexcept = 0;
  // Waits until the current encoding has ended: S_OK when the movie was
  // written, E_ABORT after Stop, MOVIEMAKER_E_DISKFULL when the file system
  // holding the movie filled up, MOVIEMAKER_E_FOLDERGONE when the movie's
  // folder does not exist (or went away meanwhile) or cannot be written,
  // MOVIEMAKER_E_NAMETOOLONG when its file name is longer than the file
  // system takes, E_FAIL after any other failure (each with
  // a log line, and no file left behind); S_FALSE when nothing was started.
  virtual HRESULT WaitDone() noexcept = 0;
  // Begins a new encoding after SetStartOption(true), or resumes a paused
  // one; E_FAIL when there is nothing to begin or resume (also while it
  // runs unpaused), which leaves the last result as it was. A beginning
  // that fails (nothing to encode, bad settings, a source that cannot be
  // read) ends as a failure: WaitDone returns E_FAIL and mmeDone is sent
  // once with 0.
  virtual HRESULT Start() noexcept = 0;
  // Holds a running encoding between frames; S_FALSE when none runs.
  virtual HRESULT Pause() noexcept = 0;
  // Ends the encoding (paused or not), waits for it, and leaves no file
  // under the output name.
  virtual HRESULT Stop() noexcept = 0;
  // Encodes only [start, stop) of the source (stop beyond the end: to the
  // end); E_INVALIDARG when stop <= start or start < 0.
  virtual HRESULT SetRange(TMediaTime start, TMediaTime stop) noexcept = 0;
  // After a failed encoding: the file of the source that could not be read
  // (a photo's, a video clip's or a sound's file missing, a picture or a
  // video clip that does not decode, a sound or a clip's sound a used
  // stretch of which cannot be decoded; of a menu page also its music, its
  // background and the pictures of its frames and buttons); empty when the
  // failure had another cause or nothing failed.
  virtual HRESULT GetFailedFile(WideString* path) noexcept = 0;
  // After a failed encoding, or a CheckSource that named a file, the last
  // of them: when that file is a sound (a song, a voice-over, a clip's own
  // sound, a menu page's music) and a stretch of it the source uses could
  // not be decoded, that stretch on the file's own clock, S_OK; otherwise
  // S_FALSE, both 0.
  virtual HRESULT GetUndecodedStretch(TMediaTime* from, TMediaTime* to) noexcept = 0;
  // Reads a slideshow or a menu page as a start would (with the settings
  // given, else a 4:3 frame), and decodes the sound it uses as an encoding
  // would, encoding nothing: S_OK, missing empty, when a movie of it can be
  // made; S_FALSE with missing naming a file of it that is gone, or a sound
  // of it a used stretch of which cannot be decoded (as GetFailedFile would
  // after a start; GetUndecodedStretch tells the stretch); E_FAIL when it
  // cannot be read for another reason; E_INVALIDARG for an object that is
  // neither. Works while an encoding runs.
  virtual HRESULT CheckSource(ITimelineObj* source, WideString* missing) noexcept = 0;
  // After a failed encoding: when the file GetFailedFile names is a video
  // clip that gives no frames over a stretch of the part the source uses
  // (cut short, frames missing or not decoding), that stretch on the file's
  // own clock, S_OK; otherwise S_FALSE, both 0.
  virtual HRESULT GetMissingPictures(TMediaTime* from, TMediaTime* to) noexcept = 0;

protected:
  ~IMovieMaker() = default;
};

// Codes of the program's own carry the interface facility (0x8004xxxx,
// each used once across the program): they are no system error number, so
// no system sentence is ever read from them.
// The encoding failed because the disk holding the movie is full.
inline constexpr HRESULT MOVIEMAKER_E_DISKFULL = MakeHResult(0x80040220u);
// The encoding failed because the movie's folder is gone or cannot be
// written.
inline constexpr HRESULT MOVIEMAKER_E_FOLDERGONE = MakeHResult(0x80040221u);
// The movie's file name is longer than the file system takes.
inline constexpr HRESULT MOVIEMAKER_E_NAMETOOLONG = MakeHResult(0x80040222u);

inline constexpr char16_t MovieMakerModuleName[] = u"MovieMaker.so";
inline constexpr GUID CLSID_MovieMaker = MakeGuid("{DAF2D5A1-E2CD-4714-B49F-F35E7BCE1910}");
