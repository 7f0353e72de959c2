/*
 * Every editor call here goes through a std::function held in a function-local static; the Set
 * functions swap that object and hand back the old one, so a caller can restore it later. An empty
 * object makes the call return a fixed answer instead. Three entry points have accessors of their
 * own and the others share the Slot template. A call runs the stored object by reference, so a
 * registered function must not replace its own entry point while it is running. HasTimelineContent
 * uses none of this and reads the timeline directly.
 */
#include "resources/ResourceEditors.h"

#include <utility>

#include "companions/include/EditService_TLB.h"

namespace {

// One registered function per entry point, made on first use.
template <typename Proc>
Proc& Slot() {
  // The type alone picks the object, and a using alias is not a new type: two entry points with
  // the same std::function signature would share one slot and overwrite each other.
  static Proc proc;
  return proc;
}

// The static is built at the first call, so registering from another file's static initialiser
// does not depend on initialisation order.
TShowClipArtEditorProc& ClipArtEditorProc() {
  static TShowClipArtEditorProc proc;
  return proc;
}

TResetClipArtElementProc& ResetClipArtProc() {
  static TResetClipArtElementProc proc;
  return proc;
}

TShowIntroCreditEditorProc& IntroCreditEditorProc() {
  static TShowIntroCreditEditorProc proc;
  return proc;
}

}  // namespace

TShowClipArtEditorProc SetShowClipArtEditorProc(TShowClipArtEditorProc Proc) {
  // The old function is moved out as the result and Proc takes its place; it is empty when nothing
  // was registered before.
  return std::exchange(ClipArtEditorProc(), std::move(Proc));
}

bool ShowClipArtEditor(IFlashClipArt* Element, Integer AspectCode, const UnicodeString& ClipArtFile,
                       const UnicodeString& BackgroundFile) {
  const auto& proc = ClipArtEditorProc();
  // The test is for emptiness, since calling an empty std::function throws std::bad_function_call.
  // Element goes through unchecked, so a null one reaches the registered editor.
  return proc ? proc(Element, AspectCode, ClipArtFile, BackgroundFile) : false;
}

TResetClipArtElementProc SetResetClipArtElementProc(TResetClipArtElementProc Proc) {
  return std::exchange(ResetClipArtProc(), std::move(Proc));
}

void ResetClipArtElement(IFlashClipArt* Element) {
  const auto& proc = ResetClipArtProc();
  // Null stops here, so a registered function can rely on having an element.
  if (proc && Element) proc(Element);
}

TShowIntroCreditEditorProc SetShowIntroCreditEditorProc(TShowIntroCreditEditorProc Proc) {
  return std::exchange(IntroCreditEditorProc(), std::move(Proc));
}

bool ShowIntroCreditEditor(TComponent* Owner, Integer AspectCode, TNVTimelineService* Service,
                           const TIntroCreditChangedProc& Changed, Integer TemplateIndex, TIntroCreditKind Kind) {
  const auto& proc = IntroCreditEditorProc();
  // With nothing registered, Changed is not called either, so the caller's titles stay as they
  // are.
  return proc ? proc(Owner, AspectCode, Service, Changed, TemplateIndex, Kind) : false;
}

TShowAudioClipEditorProc SetShowAudioClipEditorProc(TShowAudioClipEditorProc Proc) {
  return std::exchange(Slot<TShowAudioClipEditorProc>(), std::move(Proc));
}

bool ShowAudioClipEditor(TComponent* Page, TNVTimelineService* Service, ITimelineTrack* Track, Integer Index) {
  const auto& proc = Slot<TShowAudioClipEditorProc>();
  return proc ? proc(Page, Service, Track, Index) : false;
}

TShowTrackSubtitleEditorProc SetShowTrackSubtitleEditorProc(TShowTrackSubtitleEditorProc Proc) {
  return std::exchange(Slot<TShowTrackSubtitleEditorProc>(), std::move(Proc));
}

Integer ShowTrackSubtitleEditor(TComponent* Page, ISubtitle* Subtitle, Integer AspectCode) {
  const auto& proc = Slot<TShowTrackSubtitleEditorProc>();
  // The fallback must be 2 and not false: false would convert to 0, which is neither of the two
  // modal results callers are told to expect.
  return proc ? proc(Page, Subtitle, AspectCode) : 2;
}

TShowDurationEditorProc SetShowDurationEditorProc(TShowDurationEditorProc Proc) {
  return std::exchange(Slot<TShowDurationEditorProc>(), std::move(Proc));
}

void ShowDurationEditor(TComponent* Page, ITimelineTrack* MainTrack, const TDurationEditorCallbacks& Callbacks) {
  const auto& proc = Slot<TShowDurationEditorProc>();
  if (proc) proc(Page, MainTrack, Callbacks);
}

TShowStyleDurationEditorProc SetShowStyleDurationEditorProc(TShowStyleDurationEditorProc Proc) {
  return std::exchange(Slot<TShowStyleDurationEditorProc>(), std::move(Proc));
}

bool ShowStyleDurationEditor(TComponent* Page, TMediaTime& Length, TMediaTime MaxLength, TMediaTime MinLength) {
  const auto& proc = Slot<TShowStyleDurationEditorProc>();
  // Length is passed by reference and keeps the caller's value when no editor is registered.
  return proc ? proc(Page, Length, MaxLength, MinLength) : false;
}

TShowTrackVolumePopupProc SetShowTrackVolumePopupProc(TShowTrackVolumePopupProc Proc) {
  return std::exchange(Slot<TShowTrackVolumePopupProc>(), std::move(Proc));
}

void ShowTrackVolumePopup(TComponent* Owner, int X, int Y, IAudioTrack* Track) {
  const auto& proc = Slot<TShowTrackVolumePopupProc>();
  // Track is checked here, Owner is not.
  if (proc && Track) proc(Owner, X, Y, Track);
}

TShowCustomMotionEditorProc SetShowCustomMotionEditorProc(TShowCustomMotionEditorProc Proc) {
  return std::exchange(Slot<TShowCustomMotionEditorProc>(), std::move(Proc));
}

bool ShowCustomMotionEditor(Integer AspectCode, const UnicodeString& PhotoFile, IMotion* Motion,
                            TCustomMotionConfig& Config) {
  const auto& proc = Slot<TShowCustomMotionEditorProc>();
  return proc ? proc(AspectCode, PhotoFile, Motion, Config) : false;
}

TShowTransitionEditorProc SetShowTransitionEditorProc(TShowTransitionEditorProc Proc) {
  return std::exchange(Slot<TShowTransitionEditorProc>(), std::move(Proc));
}

void ShowTransitionEditorDialog(const TTransitionEditorArgs& Args) {
  const auto& proc = Slot<TShowTransitionEditorProc>();
  if (proc) proc(Args);
}

THasAudioRecordingDeviceProc SetHasAudioRecordingDeviceProc(THasAudioRecordingDeviceProc Proc) {
  return std::exchange(Slot<THasAudioRecordingDeviceProc>(), std::move(Proc));
}

bool HasAudioRecordingDevice() {
  const auto& proc = Slot<THasAudioRecordingDeviceProc>();
  // The question is passed on at every call and no answer is kept, so a device plugged in later
  // can be noticed.
  return proc ? proc() : false;
}

TShowVoiceOverRecorderProc SetShowVoiceOverRecorderProc(TShowVoiceOverRecorderProc Proc) {
  return std::exchange(Slot<TShowVoiceOverRecorderProc>(), std::move(Proc));
}

void ShowVoiceOverRecorder(ITimeline* Slideshow, TNVTimelineService* Service, Integer AspectCode, TMediaTime Start) {
  const auto& proc = Slot<TShowVoiceOverRecorderProc>();
  if (proc) proc(Slideshow, Service, AspectCode, Start);
}

// Only looks whether the slot is filled, without running the recorder; registering an empty
// function makes it false again.
bool HasVoiceOverRecorder() { return static_cast<bool>(Slot<TShowVoiceOverRecorderProc>()); }

// Walks from the slideshow to its main group, to track 0, to that track's element count; a step
// that fails ends the walk with false.
bool HasTimelineContent(ITimeline* Slideshow) {
  if (!Slideshow) return false;
  TComPtr<ITrackGroup> group;
  // Both tests are needed: a COM call may report success and still leave the pointer null.
  if (FAILED(Slideshow->GetMainGroup(group.Put())) || !group) return false;
  TComPtr<ITimelineTrack> track;
  if (FAILED(group->GetTrack(0, track.Put())) || !track) return false;
  Integer count = 0;
  // The count is looked at only after GetCount succeeded.
  return SUCCEEDED(track->GetCount(&count)) && count > 0;
}
