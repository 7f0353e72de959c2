#pragma once
// The music editor (TAudioClipEditorForm, design
// data/xforms/TAudioClipEditorForm.xfm): the songs of a slideshow's music
// track in order, each one's trim, fades, volume and mute, a preview, and
// the total length; with the copies of audio elements it restores on
// Cancel.
//
// Concepts.
// - Every change goes into the track and its elements at once. Before the
//   dialog shows, every song is backed up: a copy of its element made from
//   its file with its settings, or, when no copy can be made (the file is
//   gone or unreadable), the element itself with its recorded settings.
//   Cancel empties the track and puts the backups back in order, each with
//   its recorded settings, so every song is as it was.
// - The songs play one after another: after every change of the list or a
//   trim the track is laid out again from its first song's start, each song
//   starting where the one before stops.
// - The trim bar counts whole seconds of the selected song's source (at
//   least 1, so a song under a second still has a bar). Its waveform is
//   decoded on a worker and handed over when ready (AudioWaveBar.h).
// - The preview plays the selected song as the movie will (its trim,
//   volume, mute and fades) through the audio player; the player plays the
//   trimmed part, so the bar's positions are translated into and out of
//   percents of that part.
// - A trim is never shorter than the minimum clip length: the smaller of the
//   first song's source and 1 s, for every song of the run.
//
// Threads and lifetimes: main thread only. ShowAudioClipEditorForm makes,
// runs and frees the dialog; the track and the timeline service belong to
// the caller and outlive it.
#include <memory>
#include <vector>

#include "controls/forms/SkinForm.h"
#include "companions/include/AVElement_TLB.h"
#include "companions/include/EditService_TLB.h"

class TAudioPlayer;
class TAudioWaveTrackBar;
class TKXButton;
class TKXCheckBox;
class TKXLabel;
class TKXListView;
class TKXSkinButton;
class TKXSkinImage;
class TKXVideoTrackBar;
class TListItem;
class TNVTimelineService;
class TPeakTableLoader;
struct TPeakTable;

// The settings of one audio element.
struct TAudioBackupData {
  UnicodeString FileName;
  Integer Volume = 100;
  TMediaTime FadeInLength = 0;
  TMediaTime FadeOutLength = 0;
  TMediaTime StartOffset = 0;
  TMediaTime EndOffset = 0;
  bool FadeIn = false;
  bool FadeOut = false;
  bool Mute = false;
  TMediaTime Start = 0;
  TMediaTime End = 0;
};

// Every field from the element.
void BackupAudio(IAudio* element, TAudioBackupData& data);
// The recorded settings onto an element (a trim the element refuses is
// left as it was).
void RestoreAudio(IAudio* element, const TAudioBackupData& data);
// A new element of the same file with the same settings; nil (logged) when
// the file cannot be loaded.
void CloneAudio(IAudio* element, TComPtr<IAudio>& copy);
// A new element of the same file with nothing else copied; nil when the
// file cannot be loaded.
void CloneAudioFile(IAudio* source, TComPtr<IAudio>& copy);
// The open dialog's filter for songs.
UnicodeString GetAudioImportFilter();

class TAudioClipEditorForm : public TSkinForm {
  LUMIVO_CLASS(TAudioClipEditorForm, TSkinForm)

public:
  explicit TAudioClipEditorForm(TComponent* owner);
  ~TAudioClipEditorForm() override;

  // Stores what the dialog edits and makes the backups.
  void Init(TNVTimelineService* service, ITimelineTrack* track, Integer startIndex);

  // ---- Handlers of the design and the player
  void SkinFormCreate(TObject* sender);
  void SkinFormShow(TObject* sender);
  void SkinFormClose(TObject* sender, TCloseAction& action);
  void btnAddClick(TObject* sender);
  void btnRemoveClick(TObject* sender);
  void btnUpClick(TObject* sender);
  void btnDownClick(TObject* sender);
  void btnPlayClick(TObject* sender);
  void btnPauseClick(TObject* sender);
  void btnStopClick(TObject* sender);
  void btnResetClick(TObject* sender);
  void lvAudioSelectItem(TObject* sender, TListItem* item, bool selected);
  void lvAudioKeyDown(TObject* sender, Word& key, TShiftState shift);
  void lvAudioDblClick(TObject* sender);
  void vtbAudioChanging(TObject* sender);
  void vtbAudioTrackButtonDown(TObject* sender);
  void vtbAudioTrackButtonUp(TObject* sender);
  void vtbAudioCutButtonDown(TObject* sender);
  void vtbAudioCutRangeChanging(TKXVideoTrackBar* sender, int cutPointer);
  void vtbAudioCutRangeChange(TKXVideoTrackBar* sender, int cutPointer);
  void tbVolumeChanging(TObject* sender);
  void cbFadeInClick(TObject* sender);
  void cbFadeOutClick(TObject* sender);
  void imgEnableVolClick(TObject* sender);
  void imgDisableVolClick(TObject* sender);
  void PlayerProgress(TObject* sender);
  void PlayerComplete(TObject* sender);

  // ---- State, for tests
  // 0 playing, 1 paused, 2 stopped.
  int PlayState() const { return playState_; }
  TMediaTime SourceLength() const { return sourceLength_; }
  TMediaTime MinimumClipLength() const { return minLength_; }
  bool IsLoaded() const { return loaded_; }
  Integer SelectedIndex() const;
  // Whether the backup of song i is the element itself (no copy could be made).
  bool BackupIsOwnElement(int i) const { return backups_.at(std::size_t(i)).Own; }
  // A waveform is being decoded for the selected song.
  bool WaveformLoading() const { return waveLoading_; }
  // The clip of a row (nil beyond the track).
  TComPtr<IAudio> ClipAt(Integer index) const;

  TKXListView* lvAudio = nullptr;
  TKXSkinButton* btnAdd = nullptr;
  TKXSkinButton* btnRemove = nullptr;
  TKXSkinButton* btnUp = nullptr;
  TKXSkinButton* btnDown = nullptr;
  TKXLabel* lblTotalTime = nullptr;
  TAudioWaveTrackBar* vtbAudio = nullptr;
  TKXLabel* lblMinLen = nullptr;
  TKXLabel* lblMaxLen = nullptr;
  TKXSkinButton* btnPlay = nullptr;
  TKXSkinButton* btnPause = nullptr;
  TKXSkinButton* btnStop = nullptr;
  TKXSkinButton* btnReset = nullptr;
  TKXSkinImage* imgEnableVol = nullptr;
  TKXSkinImage* imgDisableVol = nullptr;
  TKXVideoTrackBar* tbVolume = nullptr;
  TKXCheckBox* cbFadeIn = nullptr;
  TKXCheckBox* cbFadeOut = nullptr;
  TKXButton* btnOK = nullptr;
  TKXButton* btnCancel = nullptr;
  TAudioPlayer* Player = nullptr;  // made with the form

private:
  struct TBackup {
    TComPtr<IAudio> Element;
    TAudioBackupData Data;
    bool Own = false;
  };

  Integer ClipCount() const;
  void LoadStartClip();
  void FillClipList();
  void ShowClipRow(TListItem* row, IAudio* clip);
  void UpdateTotalLength();
  void LayOutTrack();
  void SetAutoFades(IAudio* clip);
  void SelectClip(Integer index);
  void UpdateResetButton();
  void StopPlayback();
  void SetPlayState(int state);
  void ResetClip();
  void ShowMute(bool mute);
  // The player's source as an element of the track (nil: none).
  TComPtr<IAudio> PlayerClip() const;
  void LoadIntoPlayer(IAudio* clip);
  // The player reads its source again (its sound follows the element).
  void RefreshPlayer();
  // Bar seconds <-> the player's percent of the trimmed part.
  double PercentAt(int position) const;
  int PositionAtPercent(double percent) const;
  void SeekPlayer(int position);
  void SetBar(int cutStart, int cutEnd, int position);
  // The waveform of the clip: its look now, its peaks when they come.
  void ShowWaveLook(IAudio* clip);
  void LoadWaveform(IAudio* clip);
  void WaveformReady(const UnicodeString& path, const TPeakTable& table, bool ok, const UnicodeString& error);
  void SwapRows(Integer a, Integer b);

  TNVTimelineService* service_ = nullptr;
  TComPtr<ITimelineTrack> track_;
  Integer startIndex_ = 0;
  std::vector<TBackup> backups_;
  UnicodeString fileName_;
  TMediaTime sourceLength_ = 0;
  TMediaTime minLength_ = 0;
  int selStartSec_ = 0, selEndSec_ = 0;
  int playState_ = 2;
  bool mute_ = false;
  bool loaded_ = false;
  bool thumbHeld_ = false, cutHeld_ = false;
  bool settingBar_ = false;
  bool waveLoading_ = false;
  int movedCut_ = 0;
  // The waveform of the song whose file is wavePath_ (nil until decoded).
  UnicodeString wavePath_;
  std::shared_ptr<const TPeakTable> wavePeaks_;
  std::unique_ptr<TPeakTableLoader> waveLoader_;
};

// Runs the dialog modally on song Index of Track; true on OK. Without a
// track: logged, false, no dialog.
bool ShowAudioClipEditorForm(TComponent* page, TNVTimelineService* service, ITimelineTrack* track, Integer index);

// Installs the dialog as the pages' music editor.
void RegisterMusicEditors();
