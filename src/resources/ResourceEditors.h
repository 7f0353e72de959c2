#pragma once
// The media and title editors the resource views and the personalize page
// open, as replaceable entry points: the clip-art editor, the clip-art
// default placement, the intro/credit editor, the music clip, subtitle,
// duration, style duration, custom motion and transition editors, the
// track volume pop-up, and the voice-over recorder with its device check. The editors fill them in with their registration
// functions (each returns what it replaced; nil puts the default back);
// tests register scripted ones.
//
// Until an editor is registered each answers Cancel: the editors return
// false (the subtitle editor 2, Cancel) without touching anything, a new
// clip-art element keeps the placement it was made with, the pop-up and the
// recorder show nothing, and no recording device is found.
//
// Main thread only; registration is not synchronised. The editors run
// modally and keep no reference to what they were handed beyond their run.
#include <functional>

#include "companions/include/NvBase_TLB.h"
#include "platform/rtl/System.h"

class IAudioTrack;
class IFlashClipArt;
class IMotion;
class ISubtitle;
class ITimeline;
class ITimelineTrack;
class TNVProjDoc;
struct TCustomMotionConfig;
class IIntroCredit;
class TComponent;
class TNVTimelineService;

// Runs the clip-art editor on Element over the background picture; true when
// the user confirms (the element keeps its new placement); on Cancel the
// element's previous placement is restored and the result is false.
using TShowClipArtEditorProc = std::function<bool(IFlashClipArt* Element, Integer AspectCode,
                                                  const UnicodeString& ClipArtFile, const UnicodeString& BackgroundFile)>;
TShowClipArtEditorProc SetShowClipArtEditorProc(TShowClipArtEditorProc Proc);
bool ShowClipArtEditor(IFlashClipArt* Element, Integer AspectCode, const UnicodeString& ClipArtFile,
                       const UnicodeString& BackgroundFile);

// Gives a new clip-art element its default placement; nothing for nil.
using TResetClipArtElementProc = std::function<void(IFlashClipArt* Element)>;
TResetClipArtElementProc SetResetClipArtElementProc(TResetClipArtElementProc Proc);
void ResetClipArtElement(IFlashClipArt* Element);

// Which title the intro/credit editor makes.
enum class TIntroCreditKind { Credit, Intro };
// What the editor hands back on OK: the intro and the credit (either nil).
using TIntroCreditChangedProc = std::function<void(IIntroCredit* Intro, IIntroCredit* Credit)>;
// Runs the intro/credit editor on the template at TemplateIndex (-1: none);
// on OK calls Changed and returns true.
using TShowIntroCreditEditorProc =
    std::function<bool(TComponent* Owner, Integer AspectCode, TNVTimelineService* Service,
                       const TIntroCreditChangedProc& Changed, Integer TemplateIndex, TIntroCreditKind Kind)>;
TShowIntroCreditEditorProc SetShowIntroCreditEditorProc(TShowIntroCreditEditorProc Proc);
bool ShowIntroCreditEditor(TComponent* Owner, Integer AspectCode, TNVTimelineService* Service,
                           const TIntroCreditChangedProc& Changed, Integer TemplateIndex, TIntroCreditKind Kind);

// ---- The personalize page's editors

// The music clip editor on element Index of the audio Track; true on OK.
using TShowAudioClipEditorProc =
    std::function<bool(TComponent* Page, TNVTimelineService* Service, ITimelineTrack* Track, Integer Index)>;
TShowAudioClipEditorProc SetShowAudioClipEditorProc(TShowAudioClipEditorProc Proc);
bool ShowAudioClipEditor(TComponent* Page, TNVTimelineService* Service, ITimelineTrack* Track, Integer Index);

// The subtitle editor on Subtitle; the modal result (1 OK, 2 Cancel: the
// editor's changes to the subtitle reverted).
using TShowTrackSubtitleEditorProc = std::function<Integer(TComponent* Page, ISubtitle* Subtitle, Integer AspectCode)>;
TShowTrackSubtitleEditorProc SetShowTrackSubtitleEditorProc(TShowTrackSubtitleEditorProc Proc);
Integer ShowTrackSubtitleEditor(TComponent* Page, ISubtitle* Subtitle, Integer AspectCode);

// What the duration dialog works with: the popup item's element index and
// the page's four duration operations (durations in 100-ns units).
struct TDurationEditorCallbacks {
  Integer ItemIndex = -1;
  std::function<void(Integer Index, TMediaTime Duration)> SetTransitionDuration;
  std::function<void(Integer Index, TMediaTime Duration)> SetPhotoDuration;
  std::function<void(TMediaTime Duration)> ApplyTransitionDurationToAll;
  std::function<void(TMediaTime Duration)> ApplyPhotoDurationToAll;
};
// The duration dialog over the main track (shown only when it can load it).
using TShowDurationEditorProc =
    std::function<void(TComponent* Page, ITimelineTrack* MainTrack, const TDurationEditorCallbacks& Callbacks)>;
TShowDurationEditorProc SetShowDurationEditorProc(TShowDurationEditorProc Proc);
void ShowDurationEditor(TComponent* Page, ITimelineTrack* MainTrack, const TDurationEditorCallbacks& Callbacks);

// A style segment's length (in and out, 100-ns units) within the bounds;
// true on OK (Length then holds the new length).
using TShowStyleDurationEditorProc =
    std::function<bool(TComponent* Page, TMediaTime& Length, TMediaTime MaxLength, TMediaTime MinLength)>;
TShowStyleDurationEditorProc SetShowStyleDurationEditorProc(TShowStyleDurationEditorProc Proc);
bool ShowStyleDurationEditor(TComponent* Page, TMediaTime& Length, TMediaTime MaxLength, TMediaTime MinLength);

// The volume pop-up for an audio track, centred on X with its slider
// ending at Y (screen coordinates), owned by Owner.
using TShowTrackVolumePopupProc = std::function<void(TComponent* Owner, int X, int Y, IAudioTrack* Track)>;
TShowTrackVolumePopupProc SetShowTrackVolumePopupProc(TShowTrackVolumePopupProc Proc);
void ShowTrackVolumePopup(TComponent* Owner, int X, int Y, IAudioTrack* Track);

// The custom pan/zoom motion dialog for a photo's file, loaded with its
// motion; true on OK, Config then holding the dialog's key rectangles.
using TShowCustomMotionEditorProc = std::function<bool(Integer AspectCode, const UnicodeString& PhotoFile,
                                                       IMotion* Motion, TCustomMotionConfig& Config)>;
TShowCustomMotionEditorProc SetShowCustomMotionEditorProc(TShowCustomMotionEditorProc Proc);
bool ShowCustomMotionEditor(Integer AspectCode, const UnicodeString& PhotoFile, IMotion* Motion,
                            TCustomMotionConfig& Config);

// The transition dialog on the transition of element ElementIndex of main
// track 0 of the current slideshow, with the page's two duration callbacks.
struct TTransitionEditorArgs {
  Integer AspectCode = 3;
  TNVTimelineService* Service = nullptr;
  TNVProjDoc* Document = nullptr;
  Integer ElementIndex = -1;
  std::function<void(Integer Index, TMediaTime Duration)> SetDuration;
  std::function<void(TMediaTime Duration)> ApplyDurationToAll;
};
using TShowTransitionEditorProc = std::function<void(const TTransitionEditorArgs& Args)>;
TShowTransitionEditorProc SetShowTransitionEditorProc(TShowTransitionEditorProc Proc);
void ShowTransitionEditorDialog(const TTransitionEditorArgs& Args);

// ---- Voice-over recording

// Whether an audio input device is listed.
using THasAudioRecordingDeviceProc = std::function<bool()>;
THasAudioRecordingDeviceProc SetHasAudioRecordingDeviceProc(THasAudioRecordingDeviceProc Proc);
bool HasAudioRecordingDevice();

// The recorder, modal, for the slideshow from Start; afterwards its takes
// stand in audio track 1 and the caller reloads the voice-over row.
using TShowVoiceOverRecorderProc =
    std::function<void(ITimeline* Slideshow, TNVTimelineService* Service, Integer AspectCode, TMediaTime Start)>;
TShowVoiceOverRecorderProc SetShowVoiceOverRecorderProc(TShowVoiceOverRecorderProc Proc);
void ShowVoiceOverRecorder(ITimeline* Slideshow, TNVTimelineService* Service, Integer AspectCode, TMediaTime Start);
// Whether a recorder is plugged in: the Voice Over command stays disabled
// until one is.
bool HasVoiceOverRecorder();

// Main track 0 of the slideshow holds at least one element (false for nil).
bool HasTimelineContent(ITimeline* Slideshow);
