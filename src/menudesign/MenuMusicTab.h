#pragma once
// The Background Music tab of the Edit DVD Menu dialog
// (TAudioClipEditorFrame, design data/xforms/TAudioClipEditorFrame.xfm):
// the menu's music on or off, its file, its trim (at least 1 s, at most
// 6 minutes), a preview, volume, mute and the fade switches.
//
// Concepts.
// - The music is one audio element shared by every menu page: the tab reads
//   the first page property's and writes a newly chosen (or no) music into
//   every page property, then fits the thumbnails' ranges to the new menu
//   length. Trim, volume, mute and fades are set on the element at once.
// - The bar counts thousandths of the music's whole source; every
//   conversion between a bar position and a time drops the fraction. A
//   source of length 0 maps every position to 0.
// - Fade lengths follow the trimmed length (both fades alike): none up to
//   2 s, 1 s up to 6 s, 2 s below 15 s, 5 s from 15 s on.
//
// Threads and lifetimes: main thread only. The frame belongs to its tab
// sheet; the page-property and frame-context lists belong to the designer
// and outlive the dialog.
#include "controls/forms/SkinForm.h"
#include "companions/include/AVElement_TLB.h"

class TAudioPlayer;
class TDVDMenuPageFrameContextPropertyList;
class TDVDMenuPagePropertyList;
class TKXButtonEdit;
class TKXCheckBox;
class TKXGroupBox;
class TKXLabel;
class TKXSkinButton;
class TKXSkinImage;
class TKXVideoTrackBar;

class TAudioClipEditorFrame : public TSkinFrame {
  LUMIVO_CLASS(TAudioClipEditorFrame, TSkinFrame)

public:
  static constexpr int kBarMax = 1000;

  explicit TAudioClipEditorFrame(TComponent* owner);
  ~TAudioClipEditorFrame() override;
  void AfterConstruction();

  // The designer's lists; not owned.
  void SetLists(TDVDMenuPagePropertyList* pages, TDVDMenuPageFrameContextPropertyList* frames);
  // The player's handlers, then LoadMenuMusic.
  void BindMenuMusicFrame();
  void LoadMenuMusic();
  // A file is named, or the menu has no music.
  bool IsMenuMusicValid() const;
  void StopMenuMusic();
  // Stops a playing or paused preview (the dialog's commit).
  void StopMenuMusicIfActive();

  // ---- What the user does (also the handlers of the controls) ----
  void beMusicButtonClick(TObject* sender);
  void cbBackgroundMusicClick(TObject* sender);
  void vtbAudioCutRangeChanging(TKXVideoTrackBar* sender, int cutPointer);
  void vtbAudioCutButtonUp(TObject* sender);
  void vtbAudioChanging(TObject* sender);
  void vtbAudioTrackButtonDown(TObject* sender);
  void vtbAudioTrackButtonUp(TObject* sender);
  void btnPlayClick(TObject* sender);
  void btnPauseClick(TObject* sender);
  void btnStopClick(TObject* sender);
  void btnResetClick(TObject* sender);
  void tbVolumeChanging(TObject* sender);
  void imgVolumeClick(TObject* sender);
  void cbFadeInClick(TObject* sender);
  void cbFadeOutClick(TObject* sender);
  void PlayerProgress(TObject* sender);
  void PlayerComplete(TObject* sender);

  // ---- State, for the dialog and tests ----
  // The first page property's music (nil: none).
  ITimelineObj* CurrentMusic() const;
  TMediaTime SourceLength() const { return sourceLength_; }
  TMediaTime MinimumTrim() const { return minTrim_; }
  // 0 playing, 1 paused, 2 stopped.
  int PlayState() const { return playState_; }
  bool IsLoaded() const { return loaded_; }
  // Bar position <-> time, the fraction dropped (0 for an empty source).
  TMediaTime TimeAt(int position) const;
  int PositionAt(TMediaTime time) const;

  TKXCheckBox* cbBackgroundMusic = nullptr;
  TKXLabel* lblSoundFile = nullptr;
  TKXButtonEdit* beMusic = nullptr;
  TKXGroupBox* gbDisplayFile = nullptr;
  TKXVideoTrackBar* vtbAudio = nullptr;
  TKXLabel* lblStart = nullptr;
  TKXLabel* lblMinLen = nullptr;
  TKXLabel* lblTrimLen = nullptr;
  TKXLabel* lblFileLen = nullptr;
  TKXLabel* lblEnd = nullptr;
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
  TKXLabel* lblDurationWarning = nullptr;
  TAudioPlayer* Player = nullptr;  // made with the frame

private:
  // Every page property's music becomes music; the thumbnails follow the
  // new menu length.
  void StoreMusic(ITimelineObj* music);
  void UpdateEnabledStates();
  void UpdateFadeLengths();
  void UpdateResetButton();
  void ShowTimes(TMediaTime start, TMediaTime end);
  // The bar set by the code (its handlers do nothing meanwhile).
  void SetBar(int cutStart, int cutEnd, int position);
  void ShowPlayButtons(bool playing);
  // The element's trim (in and out in an order the element accepts).
  void SetTrim(TMediaTime start, TMediaTime end);
  TMediaTime TrimStart() const;
  TMediaTime TrimEnd() const;

  TDVDMenuPagePropertyList* pages_ = nullptr;
  TDVDMenuPageFrameContextPropertyList* frames_ = nullptr;
  TMediaTime sourceLength_ = 0;
  TMediaTime minTrim_ = 0;
  int playState_ = 2;
  bool loaded_ = false;
  bool dragging_ = false;
  bool settingBar_ = false;
  int lastCut_ = 0;  // TCutPointer of the cut moved last
};
