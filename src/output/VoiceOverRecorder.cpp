// The voice-over recorder: devices, the preview and the bar, volumes, the
// level meter and the entry points. The takes and the voice track are in
// VoiceOverTakes.cpp.
#include "output/VoiceOverRecorder.h"

#include <cmath>

#include "resources/ResourceEditors.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "controls/GlobalHelpers.h"
#include "core/LogUtils.h"
#include "core/MultiLang.h"
#include "core/SelectDirectory.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "output/DeviceImportForm.h"
#include "output/DeviceSettingForm.h"
#include "output/RecordCfgXMLParse.h"
#include "model/NVProject.h"
#include "model/NVTimelineService.h"
#include "platform/rtl/TypInfo.h"

LUMIVO_PUBLISHED(TfrmImportRecord) {
  p.Field(u"Player", &TfrmImportRecord::Player)
   .Field(u"lblCurDisplay", &TfrmImportRecord::lblCurDisplay)
   .Field(u"pbLevel", &TfrmImportRecord::pbLevel)
   .Field(u"RecTB", &TfrmImportRecord::RecTB)
   .Field(u"btnStartRecord", &TfrmImportRecord::btnStartRecord)
   .Field(u"btnStopRecord", &TfrmImportRecord::btnStopRecord)
   .Field(u"btnPre", &TfrmImportRecord::btnPre)
   .Field(u"btnNext", &TfrmImportRecord::btnNext)
   .Field(u"btnDel", &TfrmImportRecord::btnDel)
   .Field(u"btnUndo", &TfrmImportRecord::btnUndo)
   .Field(u"btnRedo", &TfrmImportRecord::btnRedo)
   .Field(u"btnPlay", &TfrmImportRecord::btnPlay)
   .Field(u"btnPause", &TfrmImportRecord::btnPause)
   .Field(u"imgEnableVol", &TfrmImportRecord::imgEnableVol)
   .Field(u"imgDisableVol", &TfrmImportRecord::imgDisableVol)
   .Field(u"vtbVolumn", &TfrmImportRecord::vtbVolumn)
   .Field(u"lblFolder", &TfrmImportRecord::lblFolder)
   .Field(u"edtFolder", &TfrmImportRecord::edtFolder)
   .Field(u"btnDevSetting", &TfrmImportRecord::btnDevSetting)
   .Field(u"gbAudioMix", &TfrmImportRecord::gbAudioMix)
   .Field(u"vtbRecord", &TfrmImportRecord::vtbRecord)
   .Field(u"vtbMusic", &TfrmImportRecord::vtbMusic)
   .Field(u"vtbVideo", &TfrmImportRecord::vtbVideo)
   .Field(u"lblRecord", &TfrmImportRecord::lblRecord)
   .Field(u"lblMusic", &TfrmImportRecord::lblMusic)
   .Field(u"lblVideo", &TfrmImportRecord::lblVideo)
   .Field(u"btnOK", &TfrmImportRecord::btnOK)
   .Field(u"Tmr", &TfrmImportRecord::Tmr)
   .Field(u"tmrLevel", &TfrmImportRecord::tmrLevel)
   .Method(u"SkinFormCreate", &TfrmImportRecord::SkinFormCreate);
}

// The message arrives at this window because OpenRecordDevice passes the form's Handle() as the
// loss window.
LUMIVO_MESSAGE_MAP(TfrmImportRecord) { m.On(WM_DEVICELOST, &TfrmImportRecord::WMDeviceLost); }

namespace {

const TClassRegistration registration{TfrmImportRecord::StaticClass(), TRecordTrackBar::StaticClass(),
                                      TNVVolumTrackBar::StaticClass()};

// What the next dialog is made over (set only while CreateVoiceOverRecorder runs).
const TVoiceOverArgs* pendingArgs = nullptr;

// Empty until SetVoiceOverClock fills it; while it is empty VoiceOverNow uses the system time.
TVoiceOverClock& Clock() {
  static TVoiceOverClock clock;
  return clock;
}

// The meter turns amber from about -3 dBFS and red at clipping.
constexpr Integer kLevelAmber = kAudioPeakFullScale * 7 / 10;
constexpr Integer kLevelRed = kAudioPeakFullScale - 1;

}  // namespace

// ---- Bar positions and times ------------------------------------------------------------------

TMediaTime RecordBarTime(TMediaTime duration, Int64 position, Int64 max) {
  // The time under a bar position. For a 60 s show (600,000,000 units of 100 ns), position 250 of
  // 1000 gives 150,000,000, which is 15 s. The product is formed in integers before the division,
  // so it has to fit in 64 bits. A bar without a range gives 0 rather than a division by zero.
  if (max == 0) return 0;
  return static_cast<TMediaTime>(std::llround(static_cast<double>(duration * position) / static_cast<double>(max)));
}

// The inverse of RecordBarTime, rounded to the nearest step. A time sent through both comes back
// only to within half a step: on a 60 s show with 1000 steps, one step is 60 ms. An empty show
// gives position 0.
Int64 RecordBarPosition(TMediaTime duration, TMediaTime time, Int64 max) {
  if (duration == 0) return 0;
  return std::llround(static_cast<double>(time) / static_cast<double>(duration) * static_cast<double>(max));
}

// In the format nn stands for the minutes, as mm is the month here. A take started at 14:07:09
// ends in 140709.mp3.
UnicodeString RecordFileName(const UnicodeString& folder, TDateTime moment) {
  return WideIncludeTrailingBackslash(folder) + FormatDateTime(u"yyyymmddhhnnss", moment) + u".mp3";
}

// ---- Construction -------------------------------------------------------------------------------

TfrmImportRecord::TfrmImportRecord(TComponent* owner) : TSkinForm(owner) {
  // The values are copied out here because pendingArgs points to the caller's arguments and is
  // cleared as soon as creation ends. A form made without CreateVoiceOverRecorder finds null and
  // keeps its members' initial values.
  if (pendingArgs) {
    slideshow_ = pendingArgs->Slideshow;
    service_ = pendingArgs->Service;
    aspectCode_ = pendingArgs->AspectCode;
    currentTime_ = pendingArgs->CurrentTime;
  }
}

TfrmImportRecord::~TfrmImportRecord() {
  // The timers stop first: LevelTick works on capture_, which is closed and released below.
  if (tmrLevel) tmrLevel->SetEnabled(false);
  if (Tmr) Tmr->SetEnabled(false);
  if (manager_) manager_->Uninitialize();
  if (capture_) capture_->Close();
  capture_ = nullptr;
  manager_ = nullptr;
}

void TfrmImportRecord::SkinFormCreate(TObject*) {
  try {
    // If the settings cannot be read, settings_ stays null and the dialog still opens. That is why
    // later uses test it and fall back to defaults.
    settings_ = std::make_unique<TRecordCfgXMLParse>();
  } catch (const Exception& e) {
    LogCallError(e.Message());
  }
  // Has to follow the settings, since the stored device index, input line and monitor choice come
  // from them.
  OpenCaptureDevices();
  mediaIndex_ = 0;
  recording_ = false;
  edtFolder->SetText(settings_ ? settings_->ReadValue(kRecordPath) : UnicodeString());
  Player->SetAspectMode(aspectCode_ == 2 ? 2 : 3);
  Player->CreatePlayer(0);
  Player->SetResizeMode(GetProjectWizardResize());
  Player->OnProgress = [this](TObject* sender) { OnPlayerProgress(sender); };
  Player->OnPlayComplete = [this](TObject* sender) { OnPlayerPlayOver(sender); };
  // A playback failure is handled like the end of the show, so a take running at that moment is
  // ended too.
  Player->OnPlayFailed = [this](TObject* sender) { OnPlayerPlayOver(sender); };
  // Set before any position is worked out, because RecordBarPosition scales to Max. The seeks
  // divide the position by 10 to get a percentage, which fits a bar of 1000 steps.
  RecTB->SetMax(kRecordBarMax);
  LoadState();

  TranslateForm(this);
  TNVProjDoc* document = service_ ? service_->GetDocument() : nullptr;
  noVideo_ = !document || !document->HasVideoMedia();
  Integer musicCount = 0;
  TComPtr<ITrackGroup> audio;
  TComPtr<ITimelineTrack> music;
  if (slideshow_ && SUCCEEDED(slideshow_->GetAudioGroup(audio.Put())) && audio &&
      SUCCEEDED(audio->GetTrack(0, music.Put())) && music)
    music->GetCount(&musicCount);
  // Stays true when the audio group or its first track cannot be had, since musicCount then keeps
  // its 0.
  noMusic_ = musicCount == 0;
  // Comes after LoadState, which puts the slideshow's volumes on the sliders. The change handlers
  // are attached further down, so the 0 is only shown and not written to the slideshow.
  if (noVideo_) vtbVideo->SetPosition(0);
  if (noMusic_) vtbMusic->SetPosition(0);
  lblVideo->SetVisible(UserMode == 1);
  vtbVideo->SetVisible(UserMode == 1);

  OnShow = [this](TObject* sender) { SkinFormShow(sender); };
  OnKeyDown = [this](TObject* sender, Word& key, TShiftState shift) { SkinFormKeyDown(sender, key, shift); };
  // Closed from its frame while recording: the take is kept, as OK keeps it.
  OnCloseQuery = [this](TObject* sender, bool&) {
    if (recording_) btnStopRecordClick(sender);
  };
  btnStartRecord->OnClick = [this](TObject* sender) { btnStartRecordClick(sender); };
  btnStopRecord->OnClick = [this](TObject* sender) { btnStopRecordClick(sender); };
  btnPlay->OnClick = [this](TObject* sender) { btnPlayClick(sender); };
  btnPause->OnClick = [this](TObject* sender) { btnPauseClick(sender); };
  btnPre->OnClick = [this](TObject* sender) { btnPreClick(sender); };
  btnNext->OnClick = [this](TObject* sender) { btnNextClick(sender); };
  btnDel->OnClick = [this](TObject* sender) { btnDelClick(sender); };
  btnUndo->OnClick = [this](TObject* sender) { btnUndoClick(sender); };
  btnRedo->OnClick = [this](TObject* sender) { btnRedoClick(sender); };
  btnOK->OnClick = [this](TObject* sender) { btnOKClick(sender); };
  btnDevSetting->OnClick = [this](TObject* sender) { btnDevSettingClick(sender); };
  edtFolder->OnButtonClick = [this](TObject* sender) { edtFolderButtonClick(sender); };
  imgEnableVol->OnClick = [this](TObject* sender) { imgEnableVolClick(sender); };
  imgDisableVol->OnClick = [this](TObject* sender) { imgDisableVolClick(sender); };
  vtbVolumn->OnChanging = [this](TObject* sender) { vtbVolumnChanging(sender); };
  vtbMusic->OnChanging = [this](TObject* sender) { vtbMusicChange(sender); };
  vtbRecord->OnChanging = [this](TObject* sender) { vtbRecordChange(sender); };
  vtbVideo->OnChanging = [this](TObject* sender) { vtbVideoChange(sender); };
  RecTB->OnChanging = [this](TObject* sender) { RecTBChanging(sender); };
  RecTB->OnClick = [this](TObject* sender) { RecTBClick(sender); };
  RecTB->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) { RecTBMouseDown(s, b, sh, x, y); };
  RecTB->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) { RecTBMouseUp(s, b, sh, x, y); };
  RecTB->OnTrackCursorDown = [this](TObject* sender) { RecTBTrackCursorDown(sender); };
  RecTB->OnTrackCursorUp = [this](TObject* sender) { RecTBTrackCursorUp(sender); };
  tmrLevel->SetOnTimer([this](TObject* sender) { LevelTick(sender); });
  // Last, when the timer has its handler and deviceOpen_ tells whether a device was opened.
  UpdateLevelTimer();
}

// ---- Devices ------------------------------------------------------------------------------------

void TfrmImportRecord::OpenCaptureDevices() {
  if (!CreateDeviceObject(CLSID_DeviceManager, IDeviceManager::InterfaceId, reinterpret_cast<void**>(manager_.Put())))
    manager_ = nullptr;
  if (manager_) manager_->Initialize();
  if (!CreateDeviceObject(CLSID_DeviceCapture, IDeviceCapture::InterfaceId, reinterpret_cast<void**>(capture_.Put())))
    capture_ = nullptr;
  // Zeroed first, so without a manager the count is 0 and no device is opened. The dialog then
  // still works for playing and seeking through the show.
  audioDeviceCount_ = 0;
  if (manager_) manager_->GetDeviceCount(devKindAudio, &audioDeviceCount_);
  if (audioDeviceCount_ > 0) {
    OpenRecordDevice();
    ApplyMonitorSetting();
  }
}

// The stored device (the first when none is stored or it is gone), on its
// stored input line or its microphone.
void TfrmImportRecord::OpenRecordDevice() {
  if (!manager_) return;
  const Integer index = StoredRecordDevice(settings_.get(), audioDeviceCount_);
  TComPtr<IDevice> device;
  if (FAILED(manager_->GetDevice(index, devKindAudio, device.Put())) || !device) return;
  // device_ and inputs_ have to be set before RecordInput() is called below, which reads both.
  // When the device cannot be had, the return above leaves them as they were.
  device_ = {device, index};
  inputs_ = ReadAudioInputs(device.Get());
  // Opened with preview on, so the level meter already moves before a take is started.
  deviceOpen_ = OpenAudioCaptureDevice(capture_.Get(), device.Get(), RecordInput(), true, Handle());
}

// The meter stops and drops to 0 whether or not a take is running; only a running take needs the
// steps after the return.
void TfrmImportRecord::WMDeviceLost(TMessage&) {
  deviceOpen_ = false;
  UpdateLevelTimer();
  if (!recording_) return;  // Start tells the user
  // The take ends where the device went, before the user is told: the
  // capture goes on writing (silence) while the message waits for OK.
  btnPauseClick(this);
  StopRecording();
  UpdateUndoRedo();
  // What was heard until the device went is in the file, placed like any take.
  ShowSkinMsgBoxOn(this, GetLangString(u"VoiceOver.DeviceLostWhileRecording"), static_cast<int>(TMsgBoxKind::Error));
}

// Worked out on each call and not stored, so it follows changes to device_, inputs_ and the stored
// settings.
Integer TfrmImportRecord::RecordInput() const { return RecordInputFor(settings_.get(), device_.Index, inputs_); }

void TfrmImportRecord::ApplyMonitorSetting() {
  // There are two different defaults: with settings that lack the entry the input is muted in the
  // speakers, and without settings at all it is heard.
  const bool heard = settings_ ? settings_->ReadBool(kPlaySoundWhenRecord, false) : true;
  SetAudioMonitorMute(capture_.Get(), !heard);
}

// Call it after each change of deviceOpen_. The meter reads 20 times a second while a device is
// open; when it stops, the bar is cleared so that the last level does not stay on show.
void TfrmImportRecord::UpdateLevelTimer() {
  tmrLevel->SetInterval(50);
  tmrLevel->SetEnabled(deviceOpen_ && capture_);
  if (!tmrLevel->Enabled()) pbLevel->SetPosition(0);
}

void TfrmImportRecord::LevelTick(TObject*) {
  TComPtr<IAudioCaptureControl> control = capture_ ? capture_.As<IAudioCaptureControl>() : nullptr;
  Integer level = 0;
  // A failed reading counts as silence, so the meter falls to 0 instead of holding an old level.
  if (!control || FAILED(control->GetPeakLevel(&level))) level = 0;
  const TSkinName skin = level >= kLevelRed     ? u"RecordLevelMeterRed"
                         : level >= kLevelAmber ? u"RecordLevelMeterAmber"
                                                : u"RecordLevelMeter";
  // The skin is set only when the colour changes, as this runs every 50 ms.
  if (pbLevel->SkinName() != skin) pbLevel->SetSkinName(skin);
  pbLevel->SetPosition(level);
}

void TfrmImportRecord::btnDevSettingClick(TObject*) {
  if (!manager_ || !capture_) return;
  // The line in use before the dialog, handed over as its current choice. It is not reused
  // afterwards, since RecordInput() is asked again for the device then in place.
  Integer input = RecordInput();
  // Listed afresh, so a device connected since the dialog opened (or
  // again after it went away) can be chosen.
  manager_->Initialize();
  manager_->GetDeviceCount(devKindAudio, &audioDeviceCount_);
  try {
    ShowDeviceSettings(manager_.Get(), capture_.Get(), device_, input, Handle());
  } catch (const Exception& e) {
    LogCallError(e.Message());
    return;
  }
  // Has to come before the RecordInput() call below, which checks the stored line against this
  // list.
  inputs_ = ReadAudioInputs(device_.Device.Get());
  Integer state = capStateClosed;
  // The settings dialog works on the same capture object, so the object itself is asked whether a
  // device is open; the earlier flag may no longer hold.
  deviceOpen_ = SUCCEEDED(capture_->GetState(&state)) && state != capStateClosed;
  // The meter hears the line the next take records.
  SelectAudioInput(capture_.Get(), RecordInput());
  ApplyMonitorSetting();
  UpdateLevelTimer();
}

// ---- State --------------------------------------------------------------------------------------

TComPtr<ITimelineTrack> TfrmImportRecord::MainTrack() const {
  TComPtr<ITrackGroup> group;
  TComPtr<ITimelineTrack> track;
  if (slideshow_ && SUCCEEDED(slideshow_->GetMainGroup(group.Put())) && group) group->GetTrack(0, track.Put());
  return track;
}

void TfrmImportRecord::LoadState() {
  duration_ = 0;
  if (slideshow_) slideshow_->GetDuration(&duration_);
  RecTB->Duration = duration_;
  lblCurDisplay->SetCaption(FormatDuration100ns(currentTime_));
  SetVolumeShown(true);
  savedVolume_ = GetWaveVolume();
  // While the flag is set the volume handlers return at once. Putting a stored value on a slider
  // therefore does not write it back to the system volume or the slideshow.
  settingVolume_ = true;
  vtbVolumn->SetPosition(savedVolume_);
  Integer volume = 100;
  TNVProjDoc* document = service_ ? service_->GetDocument() : nullptr;
  if (document && slideshow_ && document->GetVideoSoundVolume(slideshow_.Get(), volume)) vtbVideo->SetPosition(volume);
  // Audio track 0 is the music, track 1 the recorded voice. A slider whose volume cannot be read
  // keeps its position.
  if (slideshow_ && GetAudioTrackVolume(slideshow_.Get(), 0, volume)) vtbMusic->SetPosition(volume);
  if (slideshow_ && GetAudioTrackVolume(slideshow_.Get(), 1, volume)) vtbRecord->SetPosition(volume);
  settingVolume_ = false;
  mediaCount_ = 0;
  if (TComPtr<ITimelineTrack> main = MainTrack()) main->GetCount(&mediaCount_);
  btnPre->SetEnabled(mediaIndex_ > 0);
  // With an empty track mediaCount_ - 1 is -1, so both buttons are off.
  btnNext->SetEnabled(mediaIndex_ < mediaCount_ - 1);
  UpdateUndoRedo();
  btnStartRecord->SetVisible(true);
  btnStopRecord->SetVisible(false);
  btnDel->SetEnabled(false);
}

void TfrmImportRecord::SkinFormShow(TObject*) {
  LoadAreas();
  Player->SetPlayerMode(0);
  ShowPlaying(false);
  if (!Player->GetSource() && slideshow_) Player->LoadSource(slideshow_.As<ITimelineObj>().Get());
  RecTB->SetPosition(RecordBarPosition(duration_, currentTime_, RecTB->Max()));
  // The player seeks by percentage and the bar counts in tenths of a percent: position 250 seeks
  // to 25.0.
  Player->Seek(static_cast<double>(RecTB->GetPosition()) / 10.0, false);
  // Taken from the bar, not from currentTime_, so the label shows the rounded time the player was
  // just sent to.
  lblCurDisplay->SetCaption(FormatDuration100ns(RecordBarTime(duration_, RecTB->GetPosition(), RecTB->Max())));
  SyncMediaIndex();
  UpdateStartEnabled();
  if (edtFolder->CanFocus()) edtFolder->SetFocus();
}

void TfrmImportRecord::SkinFormKeyDown(TObject*, Word& key, TShiftState) {
  if (key == VK_DELETE && !recording_) {
    btnDelClick(this);
    key = 0;
  } else if (key == VK_ESCAPE) {
    // Escape does what OK does, also during a take; there is no way out of the dialog here that
    // cancels.
    btnOKClick(this);
    key = 0;
  }
}

// Finds the clip under the bar's cursor, so the bar has to be moved first. When no clip is found
// the last one is taken: with 5 clips, -1 becomes 4. An empty track gives 0.
void TfrmImportRecord::SyncMediaIndex() {
  Integer index = -1;
  if (TComPtr<ITimelineTrack> main = MainTrack())
    main->FindIndexAtTime(RecordBarTime(duration_, RecTB->GetPosition(), RecTB->Max()), &index);
  mediaIndex_ = index >= 0 ? index : std::max<Integer>(mediaCount_ - 1, 0);
  btnPre->SetEnabled(!recording_ && mediaIndex_ > 0);
  btnNext->SetEnabled(!recording_ && mediaIndex_ < mediaCount_ - 1);
}

// Compares what is left of the show with the shortest allowed take, so currentTime_ has to be up
// to date before the call.
void TfrmImportRecord::UpdateStartEnabled() { btnStartRecord->SetEnabled(duration_ - currentTime_ >= kMinRecordLeft); }

void TfrmImportRecord::UpdateUndoRedo() {
  btnUndo->SetEnabled(!recording_ && RecTB->CanUndo());
  btnRedo->SetEnabled(!recording_ && RecTB->CanRedo());
}

void TfrmImportRecord::ShowPlaying(bool playing) {
  btnPause->SetVisible(playing);
  btnPlay->SetVisible(!playing);
}

// Switches the dialog between recording (mode 0) and idle (any other mode). The mode only picks
// which buttons are visible. What is enabled follows the state reported by the capture object, so
// call this after the capture has started or stopped, not before.
void TfrmImportRecord::SetRecordingControls(int mode) {
  Integer state = capStateClosed;
  const bool capturing = capture_ && SUCCEEDED(capture_->GetState(&state)) && state == capStateRecording;
  Tmr->SetInterval(1000);
  Tmr->SetEnabled(capturing);
  btnStopRecord->SetVisible(mode == 0);
  btnStartRecord->SetVisible(mode != 0);
  ShowPlaying(mode == 0);
  int at = -1;
  // Delete needs a recorded area under the cursor. The index written to at is not used here.
  btnDel->SetEnabled(!capturing && RecTB->FindAreaAtPosition(at));
  for (TControl* c : std::initializer_list<TControl*>{btnPause, btnPre, btnNext, edtFolder, btnDevSetting, gbAudioMix,
                                                      btnUndo, btnRedo})
    c->SetEnabled(!capturing);
  // During a capture these buttons were just disabled and stay so; once idle, their state depends
  // on the cursor and the undo history.
  if (!capturing) {
    SyncMediaIndex();
    UpdateUndoRedo();
  }
}

// ---- Playing and seeking ----------------------------------------------------------------------

void TfrmImportRecord::btnPlayClick(TObject*) {
  if (!Player->GetSource() && slideshow_) Player->LoadSource(slideshow_.As<ITimelineObj>().Get());
  if (!Player->IsPlaying()) Player->Play();
  ShowPlaying(true);
}

void TfrmImportRecord::btnPauseClick(TObject*) {
  if (Player->State() != TPlayState::Paused) Player->Pause();
  // The player's position is a percentage: 25 in a 60 s show gives 15 s.
  currentTime_ = static_cast<TMediaTime>(std::llround(static_cast<double>(duration_) * Player->Position() / 100.0));
  SyncMediaIndex();
  ShowPlaying(false);
}

// Playback drives the dialog: each report moves currentTime_, the label and the bar. During a take
// it also stretches the area being recorded, whose end is the play cursor. The area's end is read
// back from the bar, so the bar is moved first.
void TfrmImportRecord::OnPlayerProgress(TObject*) {
  const double percent = Player->Position();
  currentTime_ = static_cast<TMediaTime>(std::llround(static_cast<double>(duration_) * percent / 100.0));
  lblCurDisplay->SetCaption(FormatDuration100ns(currentTime_));
  RecTB->SetPosition(std::llround(percent * static_cast<double>(RecTB->Max()) / 100.0));
  if (recording_) RecTB->SetAreaEnd(recordArea_, RecTB->GetPosition());
}

// Reached when the show ends and when playback fails. A take cannot go on without the picture it
// is spoken to, so it is stopped here as well, and then the dialog returns to the start of the
// show.
void TfrmImportRecord::OnPlayerPlayOver(TObject*) {
  if (!Player->IsStopped()) {
    Player->Stop();
    Player->Seek(0, false);
  }
  StopRecording();
  UpdateUndoRedo();
  lblCurDisplay->SetCaption(FormatDuration100ns(0));
  RecTB->SetPosition(0);
  currentTime_ = 0;
  SyncMediaIndex();
  UpdateStartEnabled();
  ShowPlaying(false);
}

void TfrmImportRecord::btnPreClick(TObject*) {
  // The inner max keeps the upper bound at 0 for an empty track; std::clamp must not be given an
  // upper bound of -1 below its lower bound of 0.
  mediaIndex_ = std::clamp<Integer>(mediaIndex_ - 1, 0, std::max<Integer>(mediaCount_ - 1, 0));
  SeekToMedia();
  SeekToCursor();
}

void TfrmImportRecord::btnNextClick(TObject*) {
  mediaIndex_ = std::clamp<Integer>(mediaIndex_ + 1, 0, std::max<Integer>(mediaCount_ - 1, 0));
  SeekToMedia();
  SeekToCursor();
}

// Moves the bar and the player to clip mediaIndex_. If the clip cannot be had, nothing moves. The
// previous and next buttons call SeekToCursor right after, which settles the position and updates
// the label.
void TfrmImportRecord::SeekToMedia() {
  TComPtr<ITimelineTrack> main = MainTrack();
  TComPtr<ITimelineObj> clip;
  if (!main || FAILED(main->GetItem(mediaIndex_, clip.Put())) || !clip) return;
  TMediaTime start = 0, stop = 0;
  clip->GetTimes(&start, &stop);
  // After the previous and next buttons this value is short-lived: SeekToCursor replaces it with
  // the bar's time, transition included.
  currentTime_ = start;
  // The clip shows on its own once the transition into it is over.
  TMediaTime at = start;
  TComPtr<ITimelineObj> previous;
  // The first clip has no predecessor and so nothing to add. A clip that starts at 10 s behind a 2
  // s transition is shown from 12 s, which is position 200 of 1000 in a 60 s show.
  if (mediaIndex_ > 0 && SUCCEEDED(main->GetItem(mediaIndex_ - 1, previous.Put())) && previous)
    at += GetTransitionLength(previous.Get());
  RecTB->SetPosition(RecordBarPosition(duration_, at, RecTB->Max()));
  Player->Seek(static_cast<double>(RecTB->GetPosition()) / 10.0, false);
  btnPre->SetEnabled(mediaIndex_ > 0);
  btnNext->SetEnabled(mediaIndex_ < mediaCount_ - 1);
}

// Ignored during a take, since the recorded area follows the play position. Times outside the show
// are brought to its start or end. Moving the bar here does not cause a second seek, because
// RecTBChanging acts only while barPressed_ is set.
void TfrmImportRecord::SeekToTime(TMediaTime time) {
  if (recording_) return;
  currentTime_ = std::clamp<TMediaTime>(time, 0, duration_);
  RecTB->SetPosition(RecordBarPosition(duration_, currentTime_, RecTB->Max()));
  Player->Seek(static_cast<double>(RecTB->GetPosition()) / 10.0, true);
  lblCurDisplay->SetCaption(FormatDuration100ns(currentTime_));
  SyncMediaIndex();
  UpdateStartEnabled();
}

// The settling seek after a jump or a click. It passes true to Seek, where the seeks made while
// dragging pass false. currentTime_ is taken from the bar, so a take started next begins at the
// time shown.
void TfrmImportRecord::SeekToCursor() {
  Player->Seek(static_cast<double>(RecTB->GetPosition()) / 10.0, true);
  currentTime_ = RecordBarTime(duration_, RecTB->GetPosition(), RecTB->Max());
  lblCurDisplay->SetCaption(FormatDuration100ns(currentTime_));
  UpdateStartEnabled();
}

void TfrmImportRecord::SeekAccurate() {
  // seekPending_ is set by a press on the bar and cleared here, so one press leads to at most one
  // accurate seek.
  if (!seekPending_) return;
  seekPending_ = false;
  Trace(u"Record Module: Progress Seek Accurate.");
  SeekToCursor();
  SyncMediaIndex();
}

// Playback is paused while the cursor is held, so its progress reports do not pull the bar away
// from the mouse. The earlier state is kept for RecTBTrackCursorUp.
void TfrmImportRecord::RecTBTrackCursorDown(TObject*) {
  Trace(u"Import Record Module: ------Begin Seek------");
  stateBeforeSeek_ = TPlayState::None;
  if (Player->State() != TPlayState::Paused) {
    stateBeforeSeek_ = Player->State();
    if (Player->IsPlaying()) Player->Pause();
  }
}

void TfrmImportRecord::RecTBTrackCursorUp(TObject*) {
  // Only a show that was playing goes on. The state is then reset, so another release without a
  // press does not start playback.
  if (stateBeforeSeek_ == TPlayState::Playing) Player->Play();
  stateBeforeSeek_ = TPlayState::None;
  Trace(u"Import Record Module: ------End Seek------");
}

void TfrmImportRecord::RecTBMouseDown(TObject*, TMouseButton, TShiftState, int, int) {
  if (!capture_) return;
  barPressed_ = true;
  Integer state = capStateClosed;
  capture_->GetState(&state);
  // A press during a capture leaves no seek pending, so the click that follows does not move the
  // player under a running take.
  seekPending_ = state != capStateRecording;
}

void TfrmImportRecord::RecTBMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
  int at = -1;
  btnDel->SetEnabled(!recording_ && RecTB->FindAreaAtPosition(at));
  barPressed_ = false;
}

void TfrmImportRecord::RecTBChanging(TObject*) {
  // The bar also changes when playback or code moves it. Only a change made with the mouse button
  // down may seek; otherwise each progress report would send the player back to its own position.
  if (recording_ || !barPressed_) return;
  Player->Seek(static_cast<double>(RecTB->GetPosition()) / 10.0, false);
  currentTime_ = RecordBarTime(duration_, RecTB->GetPosition(), RecTB->Max());
  lblCurDisplay->SetCaption(FormatDuration100ns(currentTime_));
  UpdateStartEnabled();
}

void TfrmImportRecord::RecTBClick(TObject*) {
  SeekAccurate();
  if (!recording_) UpdateStartEnabled();
}

// ---- Folder -------------------------------------------------------------------------------------

void TfrmImportRecord::edtFolderButtonClick(TObject*) {
  UnicodeString folder = edtFolder->Text();
  if (!SelectDirectoryEx(this, GetLangString(u"RecordForm.selectPath.title"),
                         GetLangString(u"RecordForm.selectPath.Subtitle"), sdNewDialogStyle, folder, UnicodeString()))
    return;
  folder = Trim(folder);
  // A blank or refused folder leaves both the edit field and the stored path unchanged.
  if (folder.empty() || !CheckTargetFolder(folder)) return;
  edtFolder->SetText(folder);
  // Stored at once, so the choice is kept however the dialog is closed later.
  if (settings_) settings_->WriteValue(kRecordPath, folder);
}

// ---- Volumes ------------------------------------------------------------------------------------

void TfrmImportRecord::SetVolumeShown(bool enabled) {
  imgEnableVol->SetVisible(enabled);
  imgDisableVol->SetVisible(!enabled);
}

void TfrmImportRecord::imgEnableVolClick(TObject*) {
  // Read before the volume is set to 0; imgDisableVolClick restores this value.
  savedVolume_ = GetWaveVolume();
  SetWaveVolume(0);
  // Without the flag, moving the slider to 0 would run vtbVolumnChanging, which sets the volume
  // again and shows the sound as on.
  settingVolume_ = true;
  vtbVolumn->SetPosition(0);
  settingVolume_ = false;
  SetVolumeShown(false);
}

void TfrmImportRecord::imgDisableVolClick(TObject*) {
  SetWaveVolume(savedVolume_);
  settingVolume_ = true;
  vtbVolumn->SetPosition(savedVolume_);
  settingVolume_ = false;
  SetVolumeShown(true);
}

// Moving the slider by hand also ends a mute. savedVolume_ is left alone, since the next mute
// reads the volume afresh.
void TfrmImportRecord::vtbVolumnChanging(TObject*) {
  if (settingVolume_) return;
  SetWaveVolume(vtbVolumn->Position());
  SetVolumeShown(true);
}

void TfrmImportRecord::vtbMusicChange(TObject*) {
  // Without music the slider stands at 0 only for show, so its position is not written to the
  // track.
  if (!settingVolume_ && !noMusic_ && slideshow_) SetAudioTrackVolume(slideshow_.Get(), 0, vtbMusic->Position());
}

void TfrmImportRecord::vtbRecordChange(TObject*) {
  if (!settingVolume_ && slideshow_) SetAudioTrackVolume(slideshow_.Get(), 1, vtbRecord->Position());
}

void TfrmImportRecord::vtbVideoChange(TObject*) {
  TNVProjDoc* document = service_ ? service_->GetDocument() : nullptr;
  // As with the music: without video media, or without a document to hold the volume, the slider
  // changes nothing.
  if (!settingVolume_ && !noVideo_ && document && slideshow_)
    document->SetVideoSoundVolume(slideshow_.Get(), vtbVideo->Position());
}

void TfrmImportRecord::Trace(const UnicodeString& text) const { LogDebug(text); }

// ---- Entry points -------------------------------------------------------------------------------

TfrmImportRecord* CreateVoiceOverRecorder(const TVoiceOverArgs& args) {
  // Only the constructor reads this pointer, so args has to live just until the call returns. One
  // dialog is created at a time, as there is a single pointer.
  pendingArgs = &args;
  // Cleared by a destructor, so it also happens when creation throws; otherwise the next form
  // would read arguments that no longer exist.
  struct TClear {
    ~TClear() { pendingArgs = nullptr; }
  } clear;
  return CreateSkinned<TfrmImportRecord>(nullptr);
}

void RunVoiceOverRecorder(ITimeline* slideshow, TNVTimelineService* service, Integer aspectCode, TMediaTime time) {
  const TVoiceOverArgs args{slideshow, service, aspectCode, time};
  std::unique_ptr<TfrmImportRecord> form(CreateVoiceOverRecorder(args));
  form->ShowModal();
  // The player is stopped while the form still exists; the form is freed when this function
  // returns, and its destructor then closes the capture object.
  if (!form->Player->IsStopped()) {
    form->Player->Stop();
    form->Player->Seek(0, false);
  }
  // Done however the dialog was closed, since takes change the voice track while it is open and
  // not only on OK.
  if (service) service->ReloadRecordRow();
}

// Uses a manager of its own, so it works without the dialog and opens no device. If the manager
// cannot be made, or the count cannot be read, the answer is false.
bool HasAudioInputDevice() {
  TComPtr<IDeviceManager> manager;
  if (!CreateDeviceObject(CLSID_DeviceManager, IDeviceManager::InterfaceId, reinterpret_cast<void**>(manager.Put())) ||
      !manager)
    return false;
  manager->Initialize();
  Integer count = 0;
  manager->GetDeviceCount(devKindAudio, &count);
  manager->Uninitialize();
  return count != 0;
}

// Returns the clock that was set before, so a caller can put it back when done. An empty clock
// brings back the system time.
TVoiceOverClock SetVoiceOverClock(TVoiceOverClock clock) { return std::exchange(Clock(), std::move(clock)); }

TDateTime VoiceOverNow() { return Clock() ? Clock()() : Now(); }

// The two functions are reached through these hooks, so this has to run before anyone asks for a
// device or the dialog through them.
void RegisterVoiceOver() {
  SetHasAudioRecordingDeviceProc(&HasAudioInputDevice);
  SetShowVoiceOverRecorderProc(&RunVoiceOverRecorder);
}
