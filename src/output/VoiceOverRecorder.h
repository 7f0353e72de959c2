#pragma once
// The voice-over recorder ("Voice Over"): the user watches the current
// slideshow in a preview and speaks; each take is an MP3 file recorded
// through the capture component (DeviceImport.so, an audio device opened
// with type 3) and placed on the slideshow's voice track (audio track 1)
// where it was spoken. A recording bar shows the slideshow as positions
// 0..1000 with one area per take; the user seeks on it, records, deletes
// takes, and undoes and redoes additions and deletions. A take over older
// ones replaces the parts it overlaps (older takes are cut, trimmed or
// split) when the user agrees, else it is dropped. The dialog also mixes
// the music, video sound and voice tracks, sets the program's playback
// volume, and shows the input's level while the device is open.
//
// Concepts: the bar's areas and the voice track's clips are kept in step:
// area i stands for clip i (its caption the file, its clip values the
// clip's times and offsets), except for the take being recorded, which has
// an area and no clip until it stops. A new take or a deletion makes the
// redo history stale, so it is emptied; an overwrite changes clips the
// history does not record, so both histories are emptied.
//
// Threads: main thread only; the capture component reads the device on its
// own thread and is only called from here. When the device goes away the
// component posts WM_DEVICELOST to the dialog's window: a take under way is
// stopped there and kept (what was heard until then), and the user is told.
//
// Lifetimes: the dialog lives for one modal run (ShowVoiceOverRecorder).
// It makes the device manager and capture object when it is created and
// closes them when it is destroyed; it holds the slideshow and reaches the
// personalize page's timeline service, which outlive it.
#include <functional>
#include <memory>

#include "controls/KXButton.h"
#include "core/KXClasses.h"
#include "controls/KXEdit.h"
#include "controls/KXExtCtrls.h"
#include "controls/KXGroupBox.h"
#include "controls/KXProgressBar.h"
#include "controls/KXSkinButton.h"
#include "controls/KXTrackBar.h"
#include "controls/RecordTrackBar.h"
#include "controls/forms/SkinForm.h"
#include "controls/VolumeTrackBar.h"
#include "model/players/PlayView.h"
#include "output/VoiceOverDevices.h"

class ITimeline;
class ITimelineObj;
class ITimelineTrack;
class TNVTimelineService;
class TRecordCfgXMLParse;

// ---- Bar positions and times ------------------------------------------------------------------
inline constexpr Int64 kRecordBarMax = 1000;
// The least slideshow left after the cursor for a take (3 s).
inline constexpr TMediaTime kMinRecordLeft = 30000000;
// Position p of 0..max as a time of the duration: round(duration * p / max).
TMediaTime RecordBarTime(TMediaTime duration, Int64 position, Int64 max = kRecordBarMax);
// Time t as a position: round(t / duration * max); 0 for an empty duration.
Int64 RecordBarPosition(TMediaTime duration, TMediaTime time, Int64 max = kRecordBarMax);
// A take's file: the folder with a trailing "/", the moment as
// "yyyymmddhhnnss", ".mp3".
UnicodeString RecordFileName(const UnicodeString& folder, TDateTime moment);

// What ShowVoiceOverRecorder hands the dialog.
struct TVoiceOverArgs {
  ITimeline* Slideshow = nullptr;
  TNVTimelineService* Service = nullptr;
  Integer AspectCode = 3;      // 2 = 4:3, 3 = 16:9
  TMediaTime CurrentTime = 0;  // the personalize play-head
};

class TfrmImportRecord : public TSkinForm {
  LUMIVO_CLASS(TfrmImportRecord, TSkinForm)
  LUMIVO_MESSAGES(TfrmImportRecord)

public:
  explicit TfrmImportRecord(TComponent* owner);
  ~TfrmImportRecord() override;

  TVideoPlayer* Player = nullptr;
  TKXLabel* lblCurDisplay = nullptr;
  TKXProgressBar* pbLevel = nullptr;
  TRecordTrackBar* RecTB = nullptr;
  TKXButton* btnStartRecord = nullptr;
  TKXButton* btnStopRecord = nullptr;
  TKXButton* btnPre = nullptr;
  TKXButton* btnNext = nullptr;
  TKXButton* btnDel = nullptr;
  TKXButton* btnUndo = nullptr;
  TKXButton* btnRedo = nullptr;
  TKXSkinButton* btnPlay = nullptr;
  TKXSkinButton* btnPause = nullptr;
  TKXSkinImage* imgEnableVol = nullptr;
  TKXSkinImage* imgDisableVol = nullptr;
  TKXVideoTrackBar* vtbVolumn = nullptr;
  TKXLabel* lblFolder = nullptr;
  TKXButtonEdit* edtFolder = nullptr;
  TKXButton* btnDevSetting = nullptr;
  TKXGroupBox* gbAudioMix = nullptr;
  TNVVolumTrackBar* vtbRecord = nullptr;
  TNVVolumTrackBar* vtbMusic = nullptr;
  TNVVolumTrackBar* vtbVideo = nullptr;
  TKXLabel* lblRecord = nullptr;
  TKXLabel* lblMusic = nullptr;
  TKXLabel* lblVideo = nullptr;
  TKXButton* btnOK = nullptr;
  TKXTimer* Tmr = nullptr;
  TKXTimer* tmrLevel = nullptr;

  void SkinFormCreate(TObject* sender);
  void SkinFormShow(TObject* sender);
  void SkinFormKeyDown(TObject* sender, Word& key, TShiftState shift);
  void btnStartRecordClick(TObject* sender);
  void btnStopRecordClick(TObject* sender);
  void btnPlayClick(TObject* sender);
  void btnPauseClick(TObject* sender);
  void btnPreClick(TObject* sender);
  void btnNextClick(TObject* sender);
  void btnDelClick(TObject* sender);
  void btnUndoClick(TObject* sender);
  void btnRedoClick(TObject* sender);
  void btnOKClick(TObject* sender);
  void btnDevSettingClick(TObject* sender);
  void edtFolderButtonClick(TObject* sender);
  void imgEnableVolClick(TObject* sender);
  void imgDisableVolClick(TObject* sender);
  void vtbVolumnChanging(TObject* sender);
  void vtbMusicChange(TObject* sender);
  void vtbRecordChange(TObject* sender);
  void vtbVideoChange(TObject* sender);
  void RecTBChanging(TObject* sender);
  void RecTBClick(TObject* sender);
  void RecTBMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void RecTBMouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void RecTBTrackCursorDown(TObject* sender);
  void RecTBTrackCursorUp(TObject* sender);
  void OnPlayerProgress(TObject* sender);
  void OnPlayerPlayOver(TObject* sender);
  void RecordTick(TObject* sender);
  void LevelTick(TObject* sender);

  // Moves the cursor, the preview and the current time to the time (not
  // while recording).
  void SeekToTime(TMediaTime time);

  // ---- What the dialog is at
  TMediaTime CurrentTime() const { return currentTime_; }
  TMediaTime Duration() const { return duration_; }
  bool Recording() const { return recording_; }
  Integer MediaIndex() const { return mediaIndex_; }
  const UnicodeString& RecordingFile() const { return recordFile_; }
  IDeviceCapture* CaptureObject() const { return capture_.Get(); }
  const TRecordDevice& OpenDevice() const { return device_; }
  Integer AudioDeviceCount() const { return audioDeviceCount_; }
  // A device is open and has not gone away since.
  bool DeviceOpen() const { return deviceOpen_; }

private:
  // ---- Devices (VoiceOverRecorder.cpp)
  void OpenCaptureDevices();
  void OpenRecordDevice();
  // The device stopped answering (posted by the capture component).
  void WMDeviceLost(TMessage& message);
  void ApplyMonitorSetting();
  Integer RecordInput() const;
  void UpdateLevelTimer();
  // ---- State and controls
  void LoadState();
  void SyncMediaIndex();
  void SeekToMedia();
  void SeekToCursor();
  void SeekAccurate();
  void UpdateStartEnabled();
  void UpdateUndoRedo();
  void SetRecordingControls(int mode);
  void ShowPlaying(bool playing);
  void SetVolumeShown(bool enabled);
  TComPtr<ITimelineTrack> MainTrack() const;
  // ---- Takes (VoiceOverTakes.cpp)
  void StartRecording();
  void StopRecording();
  void LoadAreas();
  TComPtr<ITimelineTrack> VoiceTrack() const;
  // A new clip of the file (nil, traced, when it cannot be made).
  TComPtr<ITimelineObj> MakeRecordClip(const UnicodeString& file, const char* failure) const;
  // The replacing placement of the finished take over the clips it overlaps.
  void InsertRecording(ITimelineObj* take);
  bool DeleteRecordClip(int index);
  // Undo (redo false) or redo of the bar's last history entry on the track.
  void StepHistory(bool redo);
  // Clip `index` rebuilt from an area's values and inserted at index.
  bool RestoreRecordClip(int index, const TAreaItem* item);
  // Gives area `index` the times, offsets and edges of clip `index`.
  void UpdateAreaTimes(int index);
  // Lists one area per clip of the voice track (none on the history).
  void RebuildAreas();
  void Trace(const UnicodeString& text) const;

  // The values ShowVoiceOverRecorder handed in.
  TComPtr<ITimeline> slideshow_;
  TNVTimelineService* service_ = nullptr;
  Integer aspectCode_ = 3;
  TMediaTime currentTime_ = 0;

  TComPtr<IDeviceManager> manager_;
  TComPtr<IDeviceCapture> capture_;
  TRecordDevice device_;
  TAudioInputs inputs_;
  Integer audioDeviceCount_ = 0;
  bool deviceOpen_ = false;
  std::unique_ptr<TRecordCfgXMLParse> settings_;

  UnicodeString recordFile_;
  TMediaTime recordStart_ = 0;
  int recordArea_ = -1;
  bool recording_ = false;
  bool seekPending_ = false;
  bool barPressed_ = false;
  Integer mediaIndex_ = 0;
  Integer mediaCount_ = 0;
  TMediaTime duration_ = 0;
  Int64 tickCount_ = 0;
  Integer savedVolume_ = 0;
  TPlayState stateBeforeSeek_ = TPlayState::None;
  bool noMusic_ = false;
  bool noVideo_ = false;
  bool settingVolume_ = false;
};

// ---- Entry points -----------------------------------------------------------------------------

// Makes the dialog over the slideshow (the device opened, the state loaded);
// the caller shows it and frees it.
TfrmImportRecord* CreateVoiceOverRecorder(const TVoiceOverArgs& args);
// The personalize page's Voice Over: runs the dialog modally, then stops
// its player and reloads the voice track's timeline row.
void RunVoiceOverRecorder(ITimeline* slideshow, TNVTimelineService* service, Integer aspectCode, TMediaTime time);
// An audio input device is listed by the capture component.
bool HasAudioInputDevice();
// The moment a new take is named after (local time by default); tests
// install their own. Returns the one before.
using TVoiceOverClock = std::function<TDateTime()>;
TVoiceOverClock SetVoiceOverClock(TVoiceOverClock clock);
TDateTime VoiceOverNow();
// Plugs the recorder and the device check into the personalize page's
// Voice Over command.
void RegisterVoiceOver();
