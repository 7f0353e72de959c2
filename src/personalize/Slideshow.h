#pragma once
// The personalize stage (TPersonalizeFrame, design
// data/xforms/TPersonalizeFrame.xfm): the second of the main window's three
// pages, where the user edits one slideshow of the project at a time. On the
// left the slideshow chooser above the resource panel; beside it, behind a
// splitter that snaps to 384 or 512, the preview player with its bar (Play,
// Stop, the position slider, the time label and the 16:9 / 4:3 switch); under
// both the header strip with its buttons and the timeline control, shown as
// a storyboard or a multi-track timeline.
//
// Concepts: the page owns the timeline service, through which every edit
// reaches the document and the view, and a page host (TTimelinePageHost),
// the engine that the resource panel's views talk to: previews, snapshots,
// styles, drops and playback live there, and the page's operations of the
// same name forward to it (one copy of each rule). The page keeps what only
// a page has: its components, the slideshow chooser, the mode and view
// switches, the aspect switch, button states, zoom, splitter and menus.
// The view mode is the timeline manager's: 0 and 1 for a standard project,
// 2 and 3 for an advanced one; 0 and 2 the storyboard, 1 and 3 the timeline.
// The aspect code is 2 for 4:3 and 3 for 16:9.
//
// Render bracket: the main window shows hidden captions while the page's
// preview plays. The page (through its host) sends WM_RENDER_BEGIN when the
// Play button starts playback and no bracket is open, and posts
// WM_RENDER_END on every way out (stop, end, rewind, a press that starts
// nothing, a slideshow switch, leaving, destruction, a failure), so at most
// one bracket is open and none stays open.
//
// The page's sources: Slideshow.cpp (creation, wiring, destruction, the main
// window's slot), SlideshowStage.cpp (entering and leaving, mode, views,
// slideshow and aspect switches, buttons, zoom, splitter), SlideshowPlayback.cpp
// (the player bar and the play-head, forwarding to the host), and the
// gesture and drop files of their own sections below.
//
// Lifetimes: the main window makes the page on the first visit of the stage
// (through RegisterPersonalizePage) and frees it with its window; the
// document outlives the page. The page owns its components, the service, the
// resource panel and the host; it frees the host and the panel before the
// service and the service before the controls it works on.
//
// Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "controls/forms/SkinForm.h"
#include "model/players/NVTimelineCtrl.h"
#include "companions/include/AVElement_TLB.h"
#include "platform/vcl/Controls.h"

class TAction;
class TActionList;
class TBasicAction;
class TKVRMainForm;
class TKXButton;
class TKXComboBox;
class TKXLabel;
class TKXPanel;
class TKXSkinButton;
class TKXSkinImage;
class TKXSplitter;
class TKXVideoTrackBar;
class TMenuItem;
class TNVProjDoc;
class TNVTimelineService;
class TPopupMenu;
class TResourceMgrFrame;
class TStringList;
class TTimelinePageHost;
class TVideoPlayer;

// Replacements for the page's own commands, for tests that watch the
// gestures and menus route to them; an empty entry means the page's own.
struct TPersonalizeCommands {
  std::function<void(class TPersonalizeFrame& page)> DeleteSelection;
  std::function<void(class TPersonalizeFrame& page, INVControlItem* item)> EditItem;
  std::function<void(class TPersonalizeFrame& page)> CopySelection;
  std::function<void(class TPersonalizeFrame& page)> CutSelection;
  std::function<void(class TPersonalizeFrame& page)> PasteClipboard;
};
// Returns the table it replaced.
TPersonalizeCommands SetPersonalizeCommands(TPersonalizeCommands commands);
const TPersonalizeCommands& PersonalizeCommandReplacements();

// Set when the player must be made again on the page's next player check
// (the main window sets it when it is made); the page reads and clears it.
void SetPersonalizePlayerRebuildPending(bool value);
bool PersonalizePlayerRebuildPending();

class TPersonalizeFrame : public TSkinFrame {
  LUMIVO_CLASS(TPersonalizeFrame, TSkinFrame)

public:
  explicit TPersonalizeFrame(TComponent* owner);
  ~TPersonalizeFrame() override;
  // Reads and translates the design, then makes what the design does not
  // hold: the timeline control, the service, the resource panel and the host.
  void AfterConstruction();

  // ---- What the main window calls (Slideshow.cpp, SlideshowStage.cpp)
  // The companion player made for the aspect read at creation, in the
  // project wizard's resize mode; once the page is on its window.
  void PreparePlayer();
  // Document stored and handed to the service; the player's resize mode
  // from the document.
  void SetDocument(TNVProjDoc& document);
  TNVProjDoc* GetProjectDoc() const { return FDocument; }
  // The window the render messages go to (the main window).
  TWinControl* MainWindow() const { return FMainWindow; }
  void SetMainWindow(TWinControl* window);
  void EnterStage();
  void LeaveStage();
  void ApplyProjectMode();
  void ReloadFromProject();
  void SetResourceCategory(Integer category) { FResourceCategory = static_cast<Byte>(category); }
  Integer ResourceCategory() const { return FResourceCategory; }
  void SelectResourceCategory(Integer category);
  // The slideshow list selects the index and runs its change handler.
  void SelectSlideshow(Integer index);
  // Releases the player's companion object (the main window, on its end).
  void ReleasePlayer();
  // The timeline's intro and credit items hidden (before the project goes).
  void HideIntroAndCredit();

  // ---- Views and mode (SlideshowStage.cpp)
  bool IsStandardView() const;
  bool IsStoryboardView() const;
  bool IsAdvancedView() const;
  Integer ViewMode() const;
  // Press the view button: its handler runs and it shows down.
  void ShowTimelineView();
  void ShowStoryboardView();
  void ApplyStoryboardView();
  void ApplyTimelineView();
  void RefreshViewForMode();
  void UpdateZoomControls();
  void FillSlideshowList();
  void SwitchSlideshow();
  void RefreshAfterSlideshowChange();
  void RebuildRowsFromDocument();
  void EnableSlideshowList(bool enabled);
  // Double-click on a row header in a timeline view: the resource panel's
  // Effect (23), Clip Art (24) or Preset Music (25) button.
  void SelectResourceTypeForRow(TTimelineItemKind rowKind);

  // ---- Aspect (SlideshowStage.cpp)
  void UpdateAspectButton();
  void SyncPlayerSettings();
  bool WideAspect() const { return FWideAspect; }
  // The player made again for the aspect code (service's player cleared and
  // set again, companion player reset, resize mode from the document, the
  // current slideshow loaded).
  void RebuildPlayer(Integer aspect);

  // ---- Buttons (SlideshowStage.cpp)
  void UpdateButtons();
  void UpdatePlayButton();
  void UpdateEditButtons();
  void UpdateVoiceOverButton();

  // ---- Playback and the time display (SlideshowPlayback.cpp; the rules
  // are the host's)
  void StartPlayback();
  void PausePlayback();
  void StopPlayback();
  void RewindPlayer();
  void RewindToStart();
  void SetCursorPosition(TMediaTime time);
  void SyncPlayerToCursor();
  void ResetCursor();
  void EnsurePlayerOnSlideshow();
  // After an edit of the slideshow's lengths: the player reads it again and
  // shows the play-head's frame (the play-head kept within the new length),
  // the slider and the time label with it.
  void ShowSlideshowAtCursor();
  void ShowTime(TMediaTime position, TMediaTime duration);
  void ShowTotalTime();
  void UpdateStopButton();
  // True when the view has a selection and the page played from its Play
  // button: the page then pauses and forgets that.
  bool PauseResourcePreview(bool viewHasSelection);
  void OnPlayerPosition();
  void OnPlayerEnd();
  bool PlayingFromPage() const;
  bool ResourcePreview() const;
  Byte StateBeforeSeek() const;
  // Whether a render bracket is open with the main window.
  bool RenderBracketOpen() const;

  // ==== Menus, buttons and the delete commands (SlideshowMenus.cpp, SlideshowDelete.cpp) =====
  // The header buttons and the actions.
  void btnTimeline_AddMusicClick(TObject* sender);
  void btnTimeline_AddTextClick(TObject* sender);
  void btnTimeline_AddRecordClick(TObject* sender);
  void btnTimeline_EditClick(TObject* sender);
  void btnTimeline_DeleteClick(TObject* sender);
  void actCutExecute(TObject* sender);
  void actCopyExecute(TObject* sender);
  void actPasteExecute(TObject* sender);
  void actMusicExecute(TObject* sender);
  void ppmMediaSegPopup(TObject* sender);
  // Deletes the focused item's selection (the kind's question for two or
  // more); the clipboard is emptied and the popup item dropped first.
  void DeleteSelection();
  // Deletes everything of the popup item's kind in its row after the kind's
  // question; fromStyleMenu: the style menu's "delete all styles".
  void DeleteAllOfItemKind(bool fromStyleMenu);
  // The element of a main, transition or motion item has a transition / a
  // motion.
  bool ItemHasTransition(INVControlItem* item);
  bool ItemHasMotion(INVControlItem* item);
  // A right release over an item: the menu prepared for the popup item's
  // kind, row, mode and view, shown at the screen point; the picked item's
  // command runs before this returns. Items keep the states a kind does
  // not set from the menu's previous showing.
  void ShowPopupMenu(TPopupMenu* menu, const TPoint& at);
  void PreparePopupMenu(TPopupMenu* menu, INVControlItem* item);
  // The menu items' handlers (the design binds them by name); several
  // items share one.
  void miInsertTextClick(TObject* sender);
  void miInsertRecordClick(TObject* sender);        // also miInsertRecordAudio
  void miInsertMusicClick(TObject* sender);
  void miInsertClick(TObject* sender);
  void miCopyClick(TObject* sender);                // every Copy item
  void miCutClick(TObject* sender);                 // every Cut item
  void miPasteClick(TObject* sender);               // every Paste item
  void miTrackVolumnClick(TObject* sender);
  void miSelectVolumnClick(TObject* sender);
  void miDeleteClick(TObject* sender);              // miDelete, miDeleteClip
  void miDeleteAllClick(TObject* sender);           // every "delete all" but the styles'
  void miEditClick(TObject* sender);
  void miInertMediaClick(TObject* sender);          // also miAddMedia, miStyleInsertPhoto
  void miFormBalckClipClick(TObject* sender);       // also miStyleInsertBlackClip
  void miFormDeviceClick(TObject* sender);
  void miMediaSegInsertDVClick(TObject* sender);
  void miMediaSegCaptionClick(TObject* sender);
  void miEditClipClick(TObject* sender);
  void miSetDurationClick(TObject* sender);
  void miStyleDurationClick(TObject* sender);       // also miSetStyleDurationItem
  void miMediaSegEditTransClick(TObject* sender);
  void miDelTranClick(TObject* sender);
  void miDelAllTranClick(TObject* sender);
  void miEditCustomMotionClick(TObject* sender);
  void miDelMotionClick(TObject* sender);
  void miDelAllMotionClick(TObject* sender);
  void miAddFormBalckClipClick(TObject* sender);
  void miAddFromDeviceClick(TObject* sender);
  void miBlankSegAddDVClick(TObject* sender);
  void miStyleDeleteClick(TObject* sender);
  void miStyleDelAllClick(TObject* sender);
  void miDeleteIntroClick(TObject* sender);
  void miEditIntroClick(TObject* sender);

protected:
  // ---- Menus: preparation by kind (SlideshowMenus.cpp)
  void PrepareTrackMenu(INVControlItem* item, TTimelineItemKind kind);
  void PrepareSelectedMenu(INVControlItem* item, TTimelineItemKind kind);
  void PrepareMediaSegMenu(INVControlItem* item, TTimelineItemKind kind);
  void PrepareStyleMenu(INVControlItem* item);
  void PrepareBlankSegMenu();
  void PrepareIntroCreditMenu(TTimelineItemKind kind);
  // The counts the menus enable by.
  bool HasSelectedItems() const;
  bool CanPaste() const;
  // The main element a main, photo, transition or motion item stands for
  // (a photo slot: its style) and its index on main track 0; nil and -1
  // without one.
  TComPtr<ITimelineObj> MainElementOf(INVControlItem* item, Integer* index = nullptr) const;
  // The audio row an audio row or clip item is on (-1 for none) and
  // whether that is the voice-over row.
  Integer AudioRowOf(INVControlItem* item) const;
  bool IsVoiceOverRow(INVControlItem* item) const;
  // The volume pop-up for audio track `row` at the mouse cursor.
  void ShowVolumePopup(Integer row);
  // The Yes/No question of the string ID; true for Yes.
  bool AskYesNo(const char16_t* id);

public:

  // ==== Adding media, music, voice-over and subtitles (SlideshowAdd.cpp, SlideshowInsert.cpp) =
  // Codes: 0 camcorder import, 1 music at the end, 4 voice-over, 5 blank
  // slide, 6 photo or video files, 7 device import.
  void AddByCommand(Integer code);
  // True when a subtitle was added.
  bool InsertAtItem(INVControlItem* item);
  // At the item's position, or at the end for nil.
  void InsertMediaFiles(const std::vector<UnicodeString>& files, INVControlItem* item);
  void InsertElementAt(ITimelineObj* element, INVControlItem* item);
  void InsertAudioFiles(const std::vector<UnicodeString>& files, INVControlItem* item);
  // True when the recorder ran.
  bool RecordVoiceOverAt(INVControlItem* rowItem, TMediaTime time);
  // The Voice Over command: the recorder at the insert time.
  void AddVoiceOver();
  // True when a subtitle was added.
  bool InsertSubtitleAtCursor(INVControlItem* item);
  // Standard projects only (the paste of a style).
  void InsertStyleElementAt(Integer index, ITimelineObj* element);
  // A blank colour slide of the project's shape; nil when it cannot be made.
  TComPtr<ITimelineObj> CreateBlankSlide();
  TMediaTime GetInsertTime();
  // Whether a voice-over can be recorded now.
  bool CanRecordVoice();
  // The clips of audio row `row` from `first` on play one after the other.
  void PackAudioTrack(Integer row, Integer first);

  // ==== The page's clipboard of timeline elements (SlideshowClipboard.cpp) ===================
  // In-process only: counted references to elements of one track, nothing
  // on the system's clipboard. Copy and Cut take the selection of the
  // focused item's row (of the main row the focused element alone); Paste
  // puts copies at the play-head and, after a cut, takes the cut elements
  // off the track they came from first. Every paste empties the clipboard.
  void CopySelection();
  void CutSelection();
  void PasteClipboard();
  // Entries, the header last; something to paste with more than one.
  Integer ClipboardCount() const;
  // Frees every entry (and the element references they hold); the marks
  // of a cut go with them.
  void ClearClipboard();
  Byte ClipboardMode() const { return FClipboardMode; }
  // Storyboard views: a focused main element (or photo slot in an advanced
  // view) and a selection.
  bool CanCopySelection();
  // The cut marks of the clipboard's row cleared (a cut only).
  void ClearCutMarks();
  // Empties the clipboard, then takes the selection of the focused item's
  // row in the current mode; the track it came from is handed back. True
  // when something was taken.
  bool CollectSelectionToClipboard(TComPtr<ITimelineTrack>& track);
  // A pasted copy gets a 120 x 90 thumbnail file of its own.
  void MakeElementThumbnail(ITimelineObj* element);

protected:
  // One element taken into the clipboard, with the track it was taken from:
  // a cut finds it there again by identity when it is pasted, whatever
  // moved, was deleted or which slideshow is shown meanwhile.
  struct TClipboardEntry {
    TComPtr<ITimelineObj> Element;
    TComPtr<ITimelineTrack> Track;
  };
  // What the collection was: the mode then, the focused item's kind and,
  // for audio, the row.
  struct TClipboardHeader {
    Byte Mode = 2;
    TTimelineItemKind Kind = 0;
    Integer AudioRow = 0;
  };
  // Copy (1) or cut (0) of the selection.
  void TakeSelection(Byte mode);
  // The row and the current slideshow's track of an item kind; nil for a
  // kind the clipboard does not take.
  TComPtr<INVItemList> ClipboardRow(TTimelineItemKind kind, Integer audioRow) const;
  TComPtr<ITimelineTrack> ClipboardTrack(TTimelineItemKind kind, Integer audioRow) const;
  // The cut elements deleted from their track (those still on it) and the
  // track closed up from the lowest place freed.
  // The paste's steps work on the entries taken out of the clipboard, so
  // that a command they run may empty it.
  void TakeCutElementsOff(const std::vector<TClipboardEntry>& entries, const TClipboardHeader& header);
  void PasteMainElement(const TClipboardEntry& entry, const TClipboardHeader& header, TMediaTime time);
  // Copies one after the other from the time on the track: before the clip
  // found there (relaid behind them), else appended.
  void PasteBeforeClipAt(const std::vector<TClipboardEntry>& entries, ITimelineTrack* track, TMediaTime time,
                         const std::function<bool(ITimelineObj* copy, TMediaTime at)>& append,
                         const std::function<void(Integer index)>& relayout);
  void PasteOverlays(const std::vector<TClipboardEntry>& entries, bool clipArt, TMediaTime time);
  // In the order collected.
  std::vector<TClipboardEntry> FClipboard;
  std::optional<TClipboardHeader> FClipboardHeader;
  // 2 none, 1 copy, 0 cut.
  Byte FClipboardMode = 2;
  bool FCutMarksShown = false;

public:

  // ==== Item editors and durations (SlideshowEditItem.cpp, SlideshowDurations.cpp) ===========
  void EditItem(INVControlItem* item);
  void EditCustomMotion();
  void ShowTransitionEditor(Integer index);
  // Advanced projects only; durations in 100-ns units.
  void SetTransitionDuration(Integer index, TMediaTime duration);
  void SetPhotoDuration(Integer index, TMediaTime duration);
  void ApplyTransitionDurationToAll(TMediaTime duration);
  void ApplyPhotoDurationToAll(TMediaTime duration);
  // The duration dialog for the popup item ("Set duration").
  void EditDuration();
  // The style duration dialog for the popup item's style segment (or the
  // style of the photo it is).
  void EditStyleDuration();

protected:
  // ---- Steps the editors and durations share
  // The clip editor on `element`, media `mediaIndex` of main track 0's media
  // list (a picture that cannot be edited only tells so); afterwards the
  // player is on main element `seekIndex`, the main track is laid out again
  // and the rows are rebuilt.
  void RunClipEditor(ITimelineObj* element, Integer mediaIndex, Integer aspectMode, Integer seekIndex);
  // The subtitle and clip-art editors over a snapshot of the play-head.
  void EditSubtitleClip(INVControlItem* item, Integer index, Integer row, Integer aspect);
  // The subtitle editor on subtitle over a snapshot of the play-head, its
  // modal result. The snapshot is the editor's backdrop for the run only:
  // the subtitle keeps the editor picture it had, so that opening it
  // changes nothing of the project.
  Integer RunSubtitleEditor(ISubtitle* subtitle, Integer aspect);
  void EditClipArtClip(Integer index, Integer aspect);
  // A photo shows for `duration` between the previous element's transition
  // (`previous`) and its own: its length becomes the three together and the
  // other tracks follow its end. False, with nothing changed, for any other
  // element (a video's length is its source's).
  bool ResizePhotoDuration(class ITimeline* slideshow, ITimelineObj* element, TMediaTime previous, TMediaTime duration);

public:

  // ---- The parts the page owns
  TNVTimelineService* TimelineService() const { return FTimelineService.get(); }
  TResourceMgrFrame* ResourcePanel() const { return FResourcePanel; }
  TTimelinePageHost* PageHost() const { return FPageHost; }
  TNVTimeLineMgr* TimeLineMgr() const;
  // The item the last popup menu was opened for; dropped by many commands.
  INVControlItem* PopupItem() const { return FPopupItem.Get(); }
  void SetPopupItem(INVControlItem* item);
  void DropPopupItem() { FPopupItem = nullptr; }

  // ---- Components of the design
  TKXPanel* pnlRes = nullptr;
  TKXLabel* lblCurrentSlideshow = nullptr;
  TKXComboBox* cbxSlideshowList = nullptr;
  TKXSplitter* spHorz = nullptr;
  TKXPanel* PlayerParent = nullptr;
  TVideoPlayer* Player = nullptr;
  TKXSkinImage* KXSkinImage1 = nullptr;
  TKXVideoTrackBar* PB = nullptr;
  TKXSkinButton* btnPlay = nullptr;
  TKXSkinButton* btnStop = nullptr;
  TKXLabel* lblDisplay = nullptr;
  TKXButton* btnTo169 = nullptr;
  TKXSkinImage* imgTimelineHeader = nullptr;
  TKXSkinImage* imgSplitter1 = nullptr;
  TKXSkinButton* btnTimeline_AddMusic = nullptr;
  TKXSkinButton* btnTimeline_AddText = nullptr;
  TKXSkinButton* btnTimeline_AddRecord = nullptr;
  TKXSkinButton* btnTimeline_Edit = nullptr;
  TKXSkinButton* btnTimeline_Delete = nullptr;
  TKXSkinButton* BtnZoomOut = nullptr;
  TKXSkinButton* BtnZoomIn = nullptr;
  TKXVideoTrackBar* pbTimeline_Zoom = nullptr;
  TKXSkinButton* btnTimeline_StoryboardView = nullptr;
  TKXSkinButton* btnTimeline_TimelineView = nullptr;
  // Made in code (the design cannot hold it): bottom-aligned under the
  // header strip.
  TNVTimelineCtrl* FTimelineCtrl = nullptr;
  TActionList* actlSlideshowManager = nullptr;
  TAction *actCut = nullptr, *actCopy = nullptr, *actPaste = nullptr, *actMusic = nullptr;
  // The popup menus; what they show and do is the commands' work.
  TPopupMenu* ppmTrack = nullptr;
  TMenuItem *miInsertText = nullptr, *miInsertRecord = nullptr, *miInsertMusic = nullptr, *miTrackCopy = nullptr,
            *miTrackCut = nullptr, *miTrackPaste = nullptr, *miTrackVolumn = nullptr,
            *miDeleteAllSubtitle = nullptr, *miDelAllMusic = nullptr;
  TPopupMenu* ppmSelected = nullptr;
  TMenuItem *miInsert = nullptr, *miInsertRecordAudio = nullptr, *miEdit = nullptr, *miSelectedCopy = nullptr,
            *miSelectedCut = nullptr, *miSelectedPaste = nullptr, *miSelectVolumn = nullptr, *miDelete = nullptr,
            *miDeleteAll = nullptr;
  TPopupMenu* ppmMediaSeg = nullptr;
  TMenuItem *miMediasegInsert = nullptr, *miInertMedia = nullptr, *miFormBalckClip = nullptr,
            *miFormDevice = nullptr, *miMediaSegInsertDV = nullptr, *miMediaSegCopy = nullptr,
            *miMediaSegCut = nullptr, *miMediaSegPaste = nullptr, *miMediasegDelete = nullptr,
            *miDeleteClip = nullptr, *miDeleteAllClip = nullptr, *miMediasegTransition = nullptr,
            *miMediaSegEditTrans = nullptr, *miDelTran = nullptr, *miDelAllTran = nullptr,
            *miMediasegMotion = nullptr, *miEditCustomMotion = nullptr, *miDelMotion = nullptr,
            *miDelAllMotion = nullptr, *miEditClip = nullptr, *miMediaSegCaption = nullptr,
            *miSetDuration = nullptr, *miSetStyleDurationItem = nullptr;
  TPopupMenu* ppmBlankSeg = nullptr;
  TMenuItem *miAddMedia = nullptr, *miAddFormBalckClip = nullptr, *miAddFromDevice = nullptr,
            *miBlankSegAddDV = nullptr, *miBlankSecPaste = nullptr, *miDelAllClip = nullptr;
  TPopupMenu* ppmStyle = nullptr;
  TMenuItem *miStyleInsertPhoto = nullptr, *miStyleInsertBlackClip = nullptr, *miStyleCopy = nullptr,
            *miStyleCut = nullptr, *miStylePaste = nullptr, *miStyleDuration = nullptr, *miStyleDelete = nullptr,
            *miStyleDelAll = nullptr, *miStyleDelAllClips = nullptr;
  TPopupMenu* ppmMusic = nullptr;
  TMenuItem *miMusicAdd = nullptr, *miMusicEdit = nullptr, *miMusicDel = nullptr, *miMusicDelAll = nullptr;
  TPopupMenu* pmDeleteIntroCredit = nullptr;
  TMenuItem *miDeleteIntro = nullptr, *miEditIntro = nullptr;

  // ---- Handlers the design binds by name
  void cbxSlideshowListChange(TObject* sender);
  void cbxSlideshowListClick(TObject* sender);
  void spHorzCanResize(TObject* sender, int& newSize, bool& accept);
  void FBtnPlayClick(TObject* sender);
  void FBtnStopClick(TObject* sender);
  void btnTo169Click(TObject* sender);
  void BtnZoomOutClick(TObject* sender);
  void KXSkinImage1Click(TObject* sender);  // Zoom In
  void pbTimeline_ZoomChanging(TObject* sender);
  void btnTimeline_StoryboardViewClick(TObject* sender);
  void btnTimeline_TimelineViewClick(TObject* sender);
  void actlSlideshowManagerUpdate(TBasicAction* action, bool& handled);
  void PBClick(TObject* sender);
  void PBMouseMove(TObject* sender, TShiftState shift, int x, int y);
  void PBTrackButtonDown(TObject* sender);
  void PBTrackButtonUp(TObject* sender);
  // The player bar's controls along the bottom of the player area.
  void PlayerParentResize(TObject* sender);

  // ==== Timeline gestures (SlideshowGestures.cpp) ==========================================
  // The timeline control's mouse, keyboard, change and move events, raised
  // after the view has handled the input. Changes and moves are ignored
  // while the preview plays and while the control's Tag is 1 (a
  // double-click edit runs). A right release over an item opens the popup
  // menu of its kind with the popup item set (no menu while playing).
  void FTimelineCtrlMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void FTimelineCtrlMouseMove(TObject* sender, TShiftState shift, int x, int y);
  void FTimelineCtrlMouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void FTimelineCtrlDblClick(TObject* sender);
  void FTimelineCtrlKeyDown(TObject* sender, Word& key, TShiftState shift);
  void FTimelineCtrlKeyUp(TObject* sender, Word& key, TShiftState shift);
  void FTimelineCtrlChanging(TObject* sender, INVControlItem* item, TEnHandlerType changeType, Int64 changeValue,
                             Int64 beforeChangingPos);
  void FTimelineCtrlChanged(TObject* sender, TComPtr<INVControlItem>& item, TEnHandlerType changeType,
                            Int64 changeValue, Int64 beforeChangingPos);
  void FTimelineCtrlMoved(TObject* sender, TComPtr<INVControlItem>& dstItem, TComPtr<INVItemList>& dstTrackList);
  // The item under the mouse is an item of the view (the play-head handle
  // counts), not the ruler, the header column, the empty area or the scroll bar.
  bool HotItemIsItem() const;
  // The play-head to element `index` of the track: its start, plus the
  // previous element's transition when it has one, plus one time unit.
  void MoveCursorToItem(ITimelineTrack* track, Integer index);
  // The menu a right release over an item of the kind opens; nil for none.
  TPopupMenu* PopupMenuForKind(TTimelineItemKind kind) const;
  // The play-head is being dragged (from a left press on its handle to the release).
  bool CursorDragging() const { return FCursorDragging; }

protected:
  void WireTimelineEvents();
  void ClearTimelineEvents();
  bool IsPreviewPlaying() const;
  // The focused main element's index in main row 0 (a transition or motion
  // stands for its element); -1 without one.
  Integer FocusedMainIndex() const;
  TComPtr<ITimelineTrack> CurrentMainTrack() const;
  // Ctrl+A: everything of the focused item's kind.
  void SelectAllLike(INVControlItem* focused);
  // Shift: the first call anchors a range at the item, the following ones
  // select from the anchor to the item (items of the anchor's kind only).
  void ExtendRange(INVControlItem* item);
  // The item under the pointer, found by the view's hit test, takes the focus.
  void FocusItemUnderMouse();

public:
  // ==== end of timeline gestures ===========================================================

  // ==== Drops and styles (SlideshowDrops.cpp, SlideshowStyles.cpp) ==========================
  // The rules are the page host's; these are the page's names for them.
  // ---- Drops onto the timeline: the control's drag-over and drop (the
  // host hears them from the control; these are the same handlers).
  void FTimelineCtrlDragOver(TObject* sender, TObject* source, int x, int y, TDragState state, bool& accept);
  void FTimelineCtrlDragDrop(TObject* sender, TObject* source, int x, int y);
  // The dragged motion on a photo's element, which then plays.
  void ApplyDraggedMotion(INVControlItem* target);
  // Plays the stretch at the end of main element `index` that its transition
  // covers; nothing without a transition.
  void PreviewTransitionAt(Integer index);
  // Set by every drop onto the timeline; the resource view whose drag ends
  // next clears it.
  bool Dropped() const;
  void SetDropped(bool dropped);
  // ---- Styles of a standard project
  void ApplyStyleAtSegment(Integer index, const UnicodeString& stylePath);
  void ApplyStyleToSelection(const UnicodeString& stylePath);
  Integer GetSelectedSegmentPhotoCount();
  void CollectPhotosFromSelection(Integer count, TStringList& list);
  // ---- Snapshots at the play-head (the caller deletes the files)
  UnicodeString MakeCursorSnapshot();
  void MakeCursorSnapshotEx(UnicodeString& pathA, UnicodeString& pathB, bool& madeA, bool& madeB);
  // ---- Previews and titles
  void PreviewResourceObject(ITimelineObj* element, bool reload);
  void OnIntroCreditChanged(class IIntroCredit* intro, class IIntroCredit* credit);
  // ---- A transition for every (every selected) main element
  void ApplyTransitionToAll();
  void ApplyTransitionToSelected();
  // ==== end of drops and styles ============================================================

protected:
  // The menus' captions from the language file.
  void TranslateMenus();
  // Wires the controls whose events the design cannot bind, the player's
  // reports, the host and the resource panel.
  void WireComponents();
  // The view buttons and zoom controls after the view changed.
  void ViewChanged();
  // The aspect switch's look and hint for FAspect.
  void ShowAspect();
  // Edit, Delete, Voice Over, Music and Subtitle for the player's state and
  // the focused item (after the host set Play, Stop and the slider).
  void UpdatePageButtons();

  // ---- The page's state
  TNVProjDoc* FDocument = nullptr;
  TWinControl* FMainWindow = nullptr;
  std::unique_ptr<TNVTimelineService> FTimelineService;
  TResourceMgrFrame* FResourcePanel = nullptr;  // owned as a component of pnlRes
  TTimelinePageHost* FPageHost = nullptr;       // owned as a component of the page
  TComPtr<INVControlItem> FPopupItem;
  // 0 transitions (advanced), 6 styles (standard); updated on leaving.
  Byte FResourceCategory = 6;
  bool FWideAspect = true;
  // The aspect code (2 4:3, 3 16:9) and the document's mode at creation.
  Integer FAspect = 3;
  Integer FCreationMode = 0;
  bool FEditCaption = false;
  bool FCursorDragging = false;
  TMediaTime FDownItemStart = 0, FDownItemLength = 0;
  bool FVoiceOverBusy = false, FSubtitleBusy = false;
  // Set while a long insert keeps the slideshow list disabled.
  bool FSlideshowListLocked = false;

  friend TPersonalizeFrame* CreatePersonalizeFrame(TWinControl* mainForm, TNVProjDoc& doc);
};

// Creates, wires and shows the page on the main window (or any window that
// takes the render messages) for the document.
TPersonalizeFrame* CreatePersonalizeFrame(TWinControl* mainForm, TNVProjDoc& doc);


// Plugs the page into the main window's personalize slot (StagePages.h); the
// program calls it at start-up.
void RegisterPersonalizePage();
