#pragma once
// The resource panel's page host over a timeline view and a preview player:
// what a page that shows the panel beside its timeline does for the views.
// It plays their previews (styles, transitions, motions, clip art, effects,
// titles) as elements in the player, makes the snapshots at the play-head,
// replaces styles of the current slideshow's segments, collects the photos
// a style preview takes, and takes the drops from the views onto the
// timeline: the dragged kind (in the timeline manager) and the payload (in
// the timeline service's drag fields) become edits through the service.
//
// Concepts: the page's state the views read (the view mode, whether
// playback was started with the Play button, whether the player shows a
// resource preview, the dropped flag) lives here. The view mode is the
// timeline manager's: 0 and 1 standard, 2 and 3 advanced; 0 and 2 the
// storyboard, 1 and 3 the timeline.
//
// Lifetimes: the host is a component (usually owned by the page) that owns
// none of what it is handed. It hears when the controls, the player, the
// panel or the main window are freed and then leaves them alone; the
// service must outlive it. Attach routes the control's drag events and the
// player's position and end reports to the host; its destructor takes them
// back from those still alive. Buttons, panel and main window are optional
// (nil: nothing is done with them).
//
// Main thread only.
#include <functional>
#include <vector>

#include "model/players/NVTimelineCtrl.h"
#include "resources/ResourceEditors.h"
#include "resources/ResourcePageHost.h"
#include "companions/include/EditService_TLB.h"
#include "platform/vcl/Component.h"
#include "platform/vcl/Controls.h"

class TKXSkinButton;
class TKXVideoTrackBar;
class TLabel;
class TNVTimelineService;
class TResourceMgrFrame;
class TVideoPlayer;

// The skins of the timeline control per view mode (0 to 3).
UnicodeString TimelineSkinForViewMode(Integer ViewMode);

class TTimelinePageHost : public TComponent, public IResourcePageHost {
  LUMIVO_CLASS(TTimelinePageHost, TComponent)

public:
  TTimelinePageHost(TComponent* Owner, TNVTimelineCtrl* Timeline, TVideoPlayer* Player, TNVTimelineService* Service);
  ~TTimelinePageHost() override;
  TTimelinePageHost(const TTimelinePageHost&) = delete;
  TTimelinePageHost& operator=(const TTimelinePageHost&) = delete;

  // Routes the control's drag-over and drop and the player's position and
  // end reports here.
  void Attach();
  // The panel whose current type the drag-over reads and whose callbacks
  // (play, stop, apply a transition, titles changed) lead here.
  void SetResourcePanel(TResourceMgrFrame* Panel);
  // The Play and Stop buttons (their looks and enabling follow playback).
  void SetPlayButtons(TKXSkinButton* Play, TKXSkinButton* Stop);
  // The window raised after the modal editors of a drop.
  void SetMainWindow(TWinControl* Window);
  // 16:9 (true) or 4:3 snapshots.
  void SetWideAspect(bool Wide) { wideAspect_ = Wide; }
  bool WideAspect() const { return wideAspect_; }
  // Told after edits that change the slideshow's length (the time display).
  std::function<void()> OnTotalTimeChanged;

  // ---- Views
  // The storyboard or timeline of the document's mode, with its skin.
  void ShowStoryboardView();
  void ShowTimelineView() override;
  // Told when either of the two changed the view.
  std::function<void()> OnViewChanged;
  bool IsStandardView() override;
  bool IsStoryboardView() override;

  // ---- Playback
  // Play / Pause toggle: a resource preview gives way to the slideshow from
  // the play-head; at the end the slideshow starts again from 0. A press
  // that starts playback opens the render bracket with the main window
  // (WM_RENDER_BEGIN sent) unless one is open; a press that leaves nothing
  // playing or paused, or fails, closes it again.
  void PlayClick();
  // Stops, the player back at 0 and the play-head with it.
  void StopClick();
  void StartPlayback();
  void PausePlayback();
  // Closes the render bracket (WM_RENDER_END posted, also when nothing
  // plays) and stops.
  void StopPlayback();
  // After the main elements were deleted: bracket closed, stopped, back at
  // 0 and paused, the picture redrawn.
  void RewindPlayer();
  bool IsPlayingFromPage() override { return playingFromPage_; }
  void SetPlayingFromPage(bool Value) { playingFromPage_ = Value; }
  // The player shows a resource preview rather than the slideshow.
  bool ResourcePreview() const { return resourcePreview_; }
  // The player's reports.
  void PlayerPosition();
  void PlayerEnd();
  // A run stopped on a file that cannot be read: held there as a pause
  // leaves it (the player tells the file).
  void PlayerFailed();

  // ---- Render bracket with the main window
  // WM_RENDER_BEGIN sent unless a bracket is open (a WM_RENDER_END still
  // queued for the main window is handled first, so the two never cross).
  void BeginRender();
  // WM_RENDER_END posted; the bracket is closed.
  void EndRender();
  bool RenderOpen() const { return renderOpen_; }

  // ---- Position slider and time label
  // The slider (0..100, percent of the slideshow) and the label
  // "position / duration"; either may be nil.
  void SetPlayerBar(TKXVideoTrackBar* Bar, TLabel* TimeLabel);
  // A click on the slider: accurate seek there, the play-head with it.
  void BarClick();
  // The slider dragged with the left button: fast seek.
  void BarDrag();
  // The thumb grabbed: a running preview pauses (its state remembered).
  void BarGrab();
  // The thumb released: what played before the grab plays on.
  void BarRelease();
  // The player's state when the thumb was grabbed (0 when not held).
  Byte StateBeforeSeek() const { return stateBeforeSeek_; }
  // Playing, or the thumb held during playback.
  bool PlaybackActive() const;
  void ShowTime(TMediaTime Position, TMediaTime Duration);
  void ShowTotalTime();

  // ---- Play-head and player in step
  // Slider and player to the play-head.
  void SyncPlayerToCursor();
  // Slider, player and play-head to the time; nothing past the end.
  void SetCursorPosition(TMediaTime Time);
  // Play-head to 0 when the player shows the slideshow.
  void ResetCursor();
  // The player on the slideshow, everything at time 0.
  void RewindToStart();
  // The player back on the current slideshow when it shows something else.
  void EnsurePlayerOnSlideshow();
  // The player on the current slideshow as the document now holds it: loaded
  // when it shows something else, read again when it already shows it (the
  // slideshow may have changed behind the page, on another stage).
  void ReloadPlayerSlideshow();
  // The preview after an edit that changed the slideshow's contents or
  // length: a resource preview ends, the player reads the slideshow again
  // (loaded when it shows something else), the play-head stays where it
  // was within the slideshow's new length, and the player, the slider and
  // the time label go to it.
  void ShowSlideshowAtCursor();

  // ---- Buttons
  // Play, Stop and the slider enabled for the player's state and source;
  // then OnButtonsChanged (the page's own buttons).
  void UpdateButtons();
  std::function<void()> OnButtonsChanged;

  // ---- Previews
  void PreviewResourceObject(ITimelineObj* Element, bool Reload) override;
  bool PauseResourcePreview(bool ViewHasSelection) override;
  void UpdateStopButton() override;
  // Plays the stretch at the end of main element Index that its transition
  // covers; nothing without a transition.
  void PreviewTransitionAt(Integer Index);

  // ---- Snapshots
  // 720 x 405 in 16:9, 720 x 540 in 4:3, in the temp folder.
  UnicodeString MakeCursorSnapshot() override;
  void MakeCursorSnapshotEx(UnicodeString& PathA, UnicodeString& PathB, bool& MadeA, bool& MadeB) override;

  // ---- Styles (standard projects)
  // Segment Index of main track 0 takes the style file, keeping the photo
  // order: a larger style takes photos from the segments after it, a
  // smaller one leaves its extra photos as single-photo segments after it.
  void ApplyStyleAtSegment(Integer Index, const UnicodeString& StylePath);
  void ApplyStyleToSelection(const UnicodeString& StylePath) override;
  Integer GetSelectedSegmentPhotoCount() override;
  // The entries hold copies of the photos (the segments keep theirs).
  void CollectPhotosFromSelection(Integer Count, TStringList& List) override;

  // ---- Style repair (standard projects)
  // After the organize stage changed the photos: styles whose photo count
  // differs from their slots are filled again from the photos in order; the
  // last style then takes exactly its photos (a random style of as many
  // slots) or goes when empty. True when anything changed.
  bool RepairStyles();

  // ---- Transitions from the panel
  // Each main element (each selected one) gets the transition view's next
  // transition; more than 100 show a progress window that can cancel.
  void ApplyTransitionToAll();
  void ApplyTransitionToSelected();

  // ---- Titles
  // The intro/credit editor's result: the slideshow's titles replaced and
  // the other tracks moved with their lengths.
  void IntroCreditChanged(IIntroCredit* Intro, IIntroCredit* Credit);

  // ---- Drops onto the timeline
  void TimelineDragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept);
  void TimelineDragDrop(TObject* Source, int X, int Y);
  // The dragged motion on a photo's element, which then plays.
  void ApplyDraggedMotion(INVControlItem* Target);

  bool GetDropped() override { return dropped_; }
  void SetDropped(bool Dropped) override { dropped_ = Dropped; }
  void BringMainWindowToFront() override;

protected:
  void Notification(TComponent* Component, TOperation Operation) override;

private:
  // Asks to hear when the component is freed (nothing for nil).
  void Watch(TComponent* Component);
  TNVTimeLineMgr* Mgr() const;
  // The document mode's storyboard or timeline, with its skin.
  void ShowView(bool Timeline);
  TComPtr<ITimeline> Slideshow() const;
  TComPtr<ITimelineTrack> MainTrack() const;
  TMediaTime SlideshowDuration() const;
  Integer DocumentMode() const;
  // The segment (style item) of the focused item: a style itself, a photo
  // slot's parent; nil otherwise.
  TComPtr<INVControlItem> FocusedSegment() const;
  // Makes the hot item the one under the point (client coordinates).
  void TrackPointer(int X, int Y);
  void SetPlayLook(bool Playing);
  // The slideshow object the player shows when it shows the slideshow.
  bool PlayerOnSlideshow() const;
  void RefreshRows();
  void ApplyTransitionTo(const std::vector<Integer>& Indexes);
  // A new picture name in the temp folder.
  static UnicodeString NewSnapshotPath();
  // The snapshot of the slideshow at time into a new temporary picture;
  // whether the picture was made.
  bool RenderSnapshot(TMediaTime Time, UnicodeString& Path);
  // The program's picture of an empty stage copied to Path (logged when it
  // cannot be).
  static void CopyEmptySnapshot(const UnicodeString& Path);
  void DropEffect(INVControlItem* Target);
  void DropClipArt(INVControlItem* Target);
  void DropPresetAudio(INVControlItem* Target);
  void DropTitle();

  TNVTimelineCtrl* timeline_ = nullptr;
  TVideoPlayer* player_ = nullptr;
  TNVTimelineService* service_ = nullptr;
  TResourceMgrFrame* panel_ = nullptr;
  TKXSkinButton* play_ = nullptr;
  TKXSkinButton* stop_ = nullptr;
  TWinControl* mainWindow_ = nullptr;
  bool wideAspect_ = true;
  bool playingFromPage_ = false;
  bool resourcePreview_ = false;
  bool dropped_ = false;
  bool attached_ = false;
  TKXVideoTrackBar* bar_ = nullptr;
  TLabel* timeLabel_ = nullptr;
  Byte stateBeforeSeek_ = 0;
  bool renderOpen_ = false;
};
