#pragma once
// The timeline service: the one place where the current slideshow's
// timeline is edited. Every edit runs in the same order: the project
// document first (the current slideshow's tracks and elements, through
// TNVProjDoc), then the companion timeline view (rows and items, through
// TNVTimeLineMgr), then the preview player (INVTimelinePlayer). The view
// holds nothing the document lacks: after an edit the affected items are
// refilled from their elements, or whole rows are rebuilt from their tracks.
//
// Tracks and rows belong together: main track 0 and main row 0 (kind 20;
// main items 43: one per media element in an advanced project, one per
// style in a standard one, whose photo slots are its sub-items 44); music
// (audio track 0) and voice (audio track 1) on audio rows 0 and 1; preset
// audio (audio track 2) on the preset-audio row; subtitle track N on
// subtitle row N; effects (overlay track 0) and clip art (overlay track 1)
// on their rows; intro and credit titles on the view's intro and credit
// items. Item i of a row stands for element i of its track; the reload and
// refresh operations restore that whenever an edit may have broken it.
//
// What each element kind carries into its item (the fills): start, length,
// caption, trims and source length, limits, thumbnails and the transition
// and motion pictures below the program folder's Resource/EffectImage.
//
// A missing track, row, item or element makes an edit answer false (or -1,
// or nil) with neither side changed. A view row found out of step with its
// track is reloaded from the track; a track is never cleared because a view
// item is missing.
//
// The edits are split by family over the unit's files: this header, the
// wiring, fills, row rebuilds, queries and seeking (NVTimelineService.cpp),
// inserts (NVTimelineServiceInsert.cpp), deletes (NVTimelineServiceDelete.cpp),
// view edits (NVTimelineServiceEdit.cpp), reorders
// (NVTimelineServiceReorder.cpp) and transitions
// (NVTimelineServiceTransition.cpp).
//
// The service reads the process-wide project mode (UserMode: 0 standard, 1
// advanced; the media inserts refuse any other value), the default
// transition length (DefaultTransitionDuration) and MoveLaterMusic
// (core/StartupPaths.h).
//
// Lifetimes: the page creates one service per timeline view with the view's
// manager, hands it the document and the player, and frees it with the
// page. Manager, document and player are not owned; the service keeps no
// state between calls besides those references and the drag payload.
//
// Main thread only: the companion components are called synchronously.
#include <functional>

#include "model/players/NVTimelineCtrl.h"
#include "companions/include/EditService_TLB.h"
#include "model/NVTimelinePlayer.h"

class TNVProjDoc;

// ---- Motion preset names ---------------------------------------------------------------------------
// The name of a motion preset (its picture is Resource/EffectImage/Effect/
// <name>.png), at most maxChars characters. The motion library registers
// its own; the default answers "" (no picture).
using TDefaultMotionNameProc = std::function<UnicodeString(Integer presetIndex, Integer maxChars)>;
// Returns what it replaced; nil puts the default back.
TDefaultMotionNameProc SetDefaultMotionNameProc(TDefaultMotionNameProc proc);
UnicodeString TimelineMotionName(Integer presetIndex, Integer maxChars);

// ---- Change types of the view's gestures ---------------------------------------------------------
// The codes of TEnHandlerType the service acts on.
inline constexpr TEnHandlerType tctLength = 0;      // right edge of a main, intro or credit item
inline constexpr TEnHandlerType tctOverlap = 1;     // boundary of a main item and the next (transition)
inline constexpr TEnHandlerType tctReorder = 2;     // a main item or photo slot dragged elsewhere
inline constexpr TEnHandlerType tctLeftEdge = 4;    // a clip's start and trim-in
inline constexpr TEnHandlerType tctRightEdge = 5;   // a clip's trim-out
inline constexpr TEnHandlerType tctMove = 6;        // a clip moved along its row

// Groups and lanes of RelayoutRowFrom.
inline constexpr Integer tlgAudio = 1, tlgSubtitle = 2, tlgOverlay = 3;
inline constexpr Integer tllMusic = 1, tllVoice = 2, tllSubtitle = 3, tllEffect = 4, tllClipArt = 5,
                         tllPresetAudio = 6;

// Which audio row RelayoutAudioRow lays out.
inline constexpr Integer tlaMusic = 0, tlaVoice = 1, tlaPresetAudio = 2;

// Lengths the service hands the view.
inline constexpr TMediaTime TimelineMinClipLength = 5'000'000;          // 0.5 s
inline constexpr TMediaTime TimelineMaxTitleLength = 36'000'000'000;    // 3600 s
inline constexpr TMediaTime TimelineOverlaySourceLength = 40'000'000;   // effects and clip art
inline constexpr TMediaTime TimelineMainGap = 2'000'000;                // 0.2 s between main items
// A main item's maximum length that means "no upper bound".
inline constexpr TMediaTime TimelineNoMaxLength = 2'147'483'647;

class TNVTimelineService {
public:
  // ---- Creation and wiring
  // Keeps the manager; document and player stay nil until set.
  explicit TNVTimelineService(TNVTimeLineMgr* timelineMgr);
  // Forgets the player; frees nothing.
  ~TNVTimelineService();
  TNVTimelineService(const TNVTimelineService&) = delete;
  TNVTimelineService& operator=(const TNVTimelineService&) = delete;

  // Plain stores: the page calls SetPlayer whenever it replaces its player.
  void SetPlayer(INVTimelinePlayer* player) { player_ = player; }
  void SetDocument(TNVProjDoc* document) { document_ = document; }
  TNVProjDoc* GetDocument() const { return document_; }
  TNVTimeLineMgr* GetTimelineMgr() const { return mgr_; }
  INVTimelinePlayer* GetPlayer() const { return player_; }

  // ---- Drag payload
  // Shared by the resource views (which write it when a drag starts) and
  // the page's drop handler (which reads it and clears the flag). The
  // service itself reads only the transition fields (ApplyDraggedTransition).
  // Transition identifiers are the plug-in manager's (TransPlugins).
  UnicodeString DragTransitionID;
  bool DragTransitionSet = false;
  Integer DragMotionID = 0;
  bool DragMotionSet = false;
  bool DragStyleSet = false;
  bool DragIntroCreditSet = false;
  UnicodeString DragEffectFile;
  UnicodeString DragClipArtFile;
  UnicodeString DragPresetAudioFile;
  Integer DragIntroCreditIndex = 0;
  UnicodeString DragStyleFile;

  // ---- Mirroring one element into the view
  // Each makes the item of its kind under its row, adds it and fills it;
  // false (nothing added) when the row or the new item is missing.
  bool MirrorMainItem(ITimelineObj* element);
  // Voice look on the last audio row.
  bool MirrorAudioItem(ITimelineObj* element, Integer row);
  bool MirrorPresetAudioItem(ITimelineObj* element);
  bool MirrorEffectItem(ITimelineObj* element);
  bool MirrorClipArtItem(ITimelineObj* element);
  // The new item is selected.
  bool MirrorSubtitleItem(ITimelineObj* element, Integer row);
  // As MirrorEffectItem / MirrorClipArtItem, the new item selected.
  bool AppendEffectItem(ITimelineObj* element);
  bool AppendClipArtItem(ITimelineObj* element);
  // Recreates the intro (credit) item from the slideshow's title, or hides
  // it when the slideshow has none.
  void MirrorIntroItem();
  void MirrorCreditItem();

  // ---- Fills (each answers true)
  // Styles: slot times and thumbnails, style picture, length limits from
  // the natural duration. Photos and videos: trimmed length, thumbnail,
  // transition and motion pictures.
  bool FillMainItem(INVVideoItemInfo* info, ITimelineObj* element);
  // Caption: the file path as stored; trims and source of the media.
  bool FillAudioItem(INVItemInfo* info, ITimelineObj* element);
  // Caption: the file name without folder, every ".mp3" removed.
  bool FillPresetAudioItem(INVItemInfo* info, ITimelineObj* element);
  // Caption: the file name without folder, every ".swf" removed; trims:
  // element start / element stop / TimelineOverlaySourceLength.
  bool FillEffectItem(INVItemInfo* info, ITimelineObj* element);
  bool FillClipArtItem(INVItemInfo* info, ITimelineObj* element);
  // Caption: the subtitle's text.
  bool FillSubtitleItem(INVItemInfo* info, ITimelineObj* element);

  // ---- Rebuilding rows
  // Every non-main row reloaded from its track, the slideshow's Changed,
  // the view invalidated; the main row is left alone.
  void RebuildTimelineRows();
  // Main track 0 laid out from `from`; Changed; then the main row refreshed
  // from from - 1 when track and row hold as many entries, else reloaded.
  // False (view untouched) when the layout failed. flag is not used.
  bool UpdateMainTrack(Integer from, bool flag = false);
  // Reload: the row cleared and one item mirrored per element. The main
  // row also unfocuses and mirrors intro and credit.
  void ReloadMainRow();
  void ReloadAudioRow(Integer index);  // audio track and row `index`
  void ReloadPresetAudioRow();
  void ReloadSubtitleRow(Integer index);
  void ReloadEffectRow();
  void ReloadClipArtRow();
  // Audio track N into audio row N; the music track's clips are brought
  // back inside their sources first. The view is not invalidated.
  void ReloadAudioTrackRow(Integer index);
  void ReloadMusicRow() { ReloadAudioTrackRow(0); }
  void ReloadRecordRow() { ReloadAudioTrackRow(1); }
  // Refresh: from max(from - 1, 0), item i refilled from element i to the
  // track's end. False (row reloaded instead) when the row holds fewer
  // items than the track.
  bool RefreshMainItems(Integer from);
  bool RefreshAudioItems(Integer from, Integer index);
  bool RefreshPresetAudioItems(Integer from);
  bool RefreshSubtitleItems(Integer from, Integer index);
  bool RefreshEffectItems(Integer from);
  bool RefreshClipArtItems(Integer from);
  // Relayout of one non-main row: the track laid out from `from`, the row
  // refreshed or reloaded, the limits reset, the view invalidated. The
  // second integer of the overlay forms is not used.
  bool RelayoutAudioRow(Integer from, Integer which);
  bool RelayoutSubtitleRow(Integer from, Integer unused = 0);
  bool RelayoutEffectRow(Integer from, Integer unused = 0);
  bool RelayoutClipArtRow(Integer from, Integer unused = 0);
  // Picks row and track by group and lane, then PackRowItems.
  bool RelayoutRowFrom(Integer group, Integer from, Integer row, Integer lane);
  // Closes overlaps on a non-main row from from - 1 on: every later item
  // starts no earlier than the end of the one before, and its element takes
  // the item's times. A row found out of step with its track is reloaded
  // from the track and the answer is false; the track is kept.
  bool PackRowItems(INVItemList* row, ITimelineTrack* track, Integer from);

  // ---- Limits handed to the view
  // Per item: minimum length 0.5 s, maximum source length - trim-in,
  // lowest start the previous item's end, highest start own end - 0.5 s.
  // The lane only picks which of the view's info getters is used.
  void SetItemLimits(Integer lane, INVItemList* row);
  void SetAudioItemLimits(INVItemList* row) { SetItemLimits(tllMusic, row); }
  void SetPresetAudioItemLimits(INVItemList* row) { SetItemLimits(tllPresetAudio, row); }
  void SetEffectItemLimits(INVItemList* row) { SetItemLimits(tllEffect, row); }
  void SetClipArtItemLimits(INVItemList* row) { SetItemLimits(tllClipArt, row); }
  // Lowest start the previous end, highest start the next start - own
  // length, minimum length 0.5 s.
  void SetSubtitleItemLimits(INVItemList* row);

  // ---- Clearing the view
  void ClearTrackRows(INVTrackItem* track);
  // Audio, preset-audio, subtitle, clip-art and effect rows; unfocuses.
  void ClearOtherRows();
  void ClearTimelineView();

  // The hint of a view item: the full path of a music or voice clip's file
  // (its caption shows the file's name only); empty for any other item.
  UnicodeString ItemHint(INVControlItem* item) const;

  // ---- Elements of the current slideshow (nil when absent)
  TComPtr<ITimelineObj> GetMainElement(Integer index) const;
  TComPtr<IAVMedia> GetAudioElement(Integer index, Integer track) const;
  TComPtr<IAVMedia> GetPresetAudioElement(Integer index) const;
  TComPtr<IFlashEffect> GetEffectElement(Integer index, Integer unused = 0) const;
  TComPtr<IFlashClipArt> GetClipArtElement(Integer index, Integer unused = 0) const;

  // ---- Selection and positions
  // The row of the focused item (for a focused transition or motion, its
  // parent's row); nil without focus.
  TComPtr<INVItemList> GetFocusedList() const;
  Integer GetFocusedListCount() const;
  // Selected items of the focused row; in a standard project also the
  // selected photo slots of each style.
  Integer GetSelectedItemCount() const;
  bool IsRowEmpty(INVControlItem* item) const;
  // position: -1 first; the item's main-row index (the parent's for photo
  // slots and transitions; -1 for the row itself). False for other kinds.
  bool GetMainItemPosition(INVControlItem* item, Integer& position) const;
  // Photo slots only: the style's position and the slot's index.
  bool GetStyleSubItemPosition(INVControlItem* item, Integer& stylePosition, Integer& slot) const;
  // A photo slot's index among its style's slots, else -1.
  Integer GetSubItemIndex(INVControlItem* item) const;
  // Photos of the styles before styleIndex plus slot. A style index at or
  // past the track's end raises ENVProjectAssertion.
  Integer GetPhotoIndex(Integer styleIndex, Integer slot) const;
  void SelectMainItem(Integer index);
  void SelectMainSubItem(Integer index, Integer slot);
  // The last photo of the last style.
  void SelectLastItem();

  // ---- Seeking
  // To the start of media i (one unit after element i - 1 ends).
  void SeekToMedia(Integer index);
  // Only while the player shows: to t's share of the slideshow (0 for an
  // empty one), then the frame is redrawn.
  void SeekPlayerToTime(TMediaTime time);

  static TMediaTime MinTime(TMediaTime a, TMediaTime b) { return a < b ? a : b; }
  static TMediaTime MaxTime(TMediaTime a, TMediaTime b) { return a > b ? a : b; }

  // ==== Inserting (NVTimelineServiceInsert.cpp) ====
  // Append family: an element at a time on its track.
  // Music and voice start at T whatever the track's end.
  bool InsertAudioObject(ITimelineObj* element, Integer track, TMediaTime time);
  bool InsertMusicObject(ITimelineObj* element, TMediaTime time) { return InsertAudioObject(element, 0, time); }
  bool InsertRecordObject(ITimelineObj* element, TMediaTime time) { return InsertAudioObject(element, 1, time); }
  // Overlay, preset and subtitle tracks: at max(track end, T). A subtitle
  // of length 0 is refused.
  bool InsertPresetAudioObject(ITimelineObj* element, TMediaTime time);
  bool InsertEffectObject(ITimelineObj* element, TMediaTime time);
  bool InsertClipArtObject(ITimelineObj* element, TMediaTime time);
  bool InsertSubtitleObject(ITimelineObj* element, Integer track, TMediaTime time);
  // At the end of the main track: advanced, behind the last element;
  // standard, into the last style's free slot or a new random style of
  // photoCount places. False for a project mode other than 0 or 1.
  bool InsertMediaObject(ITimelineObj* element, Integer photoCount, Integer track);
  // File variants; audio paths must survive the ANSI code page.
  bool InsertAudioFile(const UnicodeString& file, Integer track, TMediaTime time);
  bool InsertPresetAudioFile(const UnicodeString& file, Integer rowIndex, TMediaTime time);
  // unreadable (given): set when the file is a picture that cannot be read
  // (not placed, nothing told: the caller tells it with the others).
  bool InsertMediaFile(const UnicodeString& file, Integer photoCount, Integer track, bool* unreadable = nullptr);
  // A new caption element on subtitle track `row`; handed back only when
  // made and inserted.
  bool AddSubtitle(Integer row, TComPtr<ISubtitle>& subtitle, TMediaTime time);
  // Position family: before main-track position `position` (and, in a
  // standard project, at `slot` of that style; -1 appends after the style
  // before). Both advance so that a run of calls keeps the order given.
  bool InsertMediaObjectAt(ITimelineObj* element, Integer& position, Integer photoCount, Integer& slot);
  bool InsertMediaFileAt(const UnicodeString& file, Integer& position, Integer photoCount, Integer& slot,
                         bool* unreadable = nullptr);
  // Row-drop family: at the play-head on the row (given as the row or one
  // of its clips); before the item found there, pushing the later ones.
  bool InsertClipArtAt(ITimelineObj* element, INVControlItem* rowOrClip);
  bool InsertEffectAt(ITimelineObj* element, INVControlItem* rowOrClip);
  // start, stop and time are the drop handler's; not read.
  bool InsertPresetAudioAt(const UnicodeString& file, INVControlItem* rowOrClip, TMediaTime start, TMediaTime stop,
                           TMediaTime time);
  // With MoveLaterMusic a music file goes behind the clip before the drop
  // point, and past the last clip behind the last clip.
  bool InsertAudioFileAt(const UnicodeString& file, INVControlItem* rowOrClip);
  bool InsertSubtitleAt(ITimelineObj* element, INVControlItem* rowOrClip);
  // A finished voice recording at T: appended (and mirrored) past the last
  // clip, else inserted into the track only; nothing is replaced. The
  // recorder reloads the voice row afterwards.
  bool InsertRecordedAudio(ITimelineObj* element, TMediaTime time);

  // ==== Deleting (NVTimelineServiceDelete.cpp) ====
  // Element `index` of the track of the item kind and its item. True when
  // an element of kinds 46 to 52 was deleted.
  bool DeleteItem(TTimelineItemKind kind, Integer index, Integer track);
  // The selected items of the focused item's row; the lowest affected
  // index, -1 when nothing was focused or a step failed. A pass over photo
  // slots that removes nothing ends the walk.
  Integer DeleteSelectedItems();
  // One track emptied with its row.
  bool DeleteAllAudio(Integer row);
  bool DeleteAllSubtitles(Integer row);
  bool DeleteAllEffects();
  bool DeleteAllClipArts();
  bool DeleteAllPresetAudio();
  void DeleteAllTransitions(Integer row);
  // Every clip but the music; the argument is not used.
  bool ClearSlideshow(Integer unused = 0);
  // Standard projects: every photo into an empty style of its own.
  bool RemoveAllStyles();
  // Slot j of style S out of the view and the style; the photos left.
  Integer RemovePhotoFromStyle(Integer style, Integer slot, INVItemList* mainRow, INVItemList* subItems);
  // Photos of the empty styles after style S pulled into its free slots;
  // the number moved. A negative index pulls nothing.
  Integer PullPhotosIntoStyle(Integer style);

  // ==== Applying view edits (NVTimelineServiceEdit.cpp) ====
  // A value X moved by V, B the dragged position before the change, kept
  // inside [L, H] (Lower / Upper: one side only). 64-bit arithmetic.
  static TMediaTime ClampMove(TMediaTime change, TMediaTime low, TMediaTime high, TMediaTime before,
                              TMediaTime value);
  static TMediaTime ClampMoveLower(TMediaTime change, TMediaTime low, TMediaTime before, TMediaTime value);
  static TMediaTime ClampMoveUpper(TMediaTime change, TMediaTime high, TMediaTime before, TMediaTime value);
  // Sets a main item's start (length); a style's photo slots follow.
  void MoveMainItemTo(INVControlItem* item, TMediaTime start);
  void ResizeMainItemTo(INVControlItem* item, TMediaTime length);
  // During a gesture.
  void MainItemChanging(INVControlItem* item, TEnHandlerType type, TMediaTime change, TMediaTime before);
  void IntroCreditItemChanging(INVControlItem* item, TEnHandlerType type, TMediaTime change, TMediaTime before);
  void AudioItemChanging(INVControlItem* item, TEnHandlerType type, TMediaTime change, TMediaTime before);
  void OverlayItemChanging(INVControlItem* item, TEnHandlerType type, TMediaTime change, TMediaTime before);
  // At its end.
  void MainItemChanged(INVControlItem* item, TEnHandlerType type);
  bool RowItemMoved(INVControlItem* item, INVControlItem* hoverItem, TEnHandlerType type, TMediaTime change,
                    TMediaTime before);
  void SwapRowItems(INVControlItem* a, INVControlItem* b, ITimelineTrack* track, INVItemList* row);
  // Music row only, with MoveLaterMusic: the clips closed up behind each other.
  void CloseMusicGaps(INVControlItem* item, TEnHandlerType type);

  // ==== Reordering the main row (NVTimelineServiceReorder.cpp) ====
  // A main item or photo slot dragged (change type 2) onto another item;
  // both references are cleared.
  bool ReorderMainItems(TComPtr<INVControlItem>& dragged, TComPtr<INVControlItem>& hoverItem, TEnHandlerType type,
                        TMediaTime change, TMediaTime before);
  // The selected main items dropped on the destination (cleared); always false.
  bool MoveSelectedMainItems(TComPtr<INVControlItem>& destination);
  // Standard projects: the selected photo slots dropped on a destination
  // slot (cleared); they end up consecutively from that slot in selection
  // order, no style left empty.
  bool MoveSelectedPhotos(TComPtr<INVControlItem>& destination);

  // ==== Transitions (NVTimelineServiceTransition.cpp) ====
  // Element i of the current main track gets the transition (switched on
  // at the default length when it had none or a shorter one); the callers
  // refresh the view (UpdateMainTrack(i)).
  void ApplyTransition(Integer index, const UnicodeString& transitionId);
  // While a transition is dragged: onto a main item or transition; the
  // element's index, or -1 (the drag state cleared in both cases).
  Integer ApplyDraggedTransition(INVControlItem* item);

private:
  // The current slideshow and its tracks; nil when absent.
  TComPtr<ITimeline> Slideshow() const;
  TComPtr<ITimelineTrack> MainTrack() const;
  TComPtr<ITimelineTrack> AudioTrack(Integer index) const;
  TComPtr<ITimelineTrack> PresetAudioTrack() const;
  TComPtr<ITimelineTrack> SubtitleTrack(Integer index) const;
  TComPtr<ITimelineTrack> EffectTrack() const;
  TComPtr<ITimelineTrack> ClipArtTrack() const;
  void Changed() const;
  void Invalidate() const;

  // A clip item of the kind (47, 49 to 52) made under the row, added (at
  // -1) or inserted at `at`, and filled from the element (the voice look on
  // the last audio row); nil, with nothing added, when it cannot be made.
  TComPtr<INVControlItem> AddClipItem(INVItemList* row, TTimelineItemKind clipKind, ITimelineObj* element,
                                      Integer at = -1);
  bool FillClipItem(TTimelineItemKind clipKind, INVControlItem* item, ITimelineObj* element);
  // A main item made under main row 0, added (at -1) or inserted, filled.
  TComPtr<INVControlItem> AddMainItem(ITimelineObj* element, Integer at = -1);
  // The row cleared and one clip mirrored per element (the clip kind from
  // the row's lane); the row's limits reset.
  void ReloadClipRow(INVItemList* row, ITimelineTrack* track);
  // Items from max(from - 1, 0) refilled; a row holding fewer items than
  // the track is reloaded instead (false).
  bool RefreshClipItems(INVItemList* row, ITimelineTrack* track, Integer from);
  // The track laid out from `from`, the row refreshed (or reloaded when the
  // counts differ), its limits reset; overlay rows get a second Changed.
  void RelayoutClipRow(INVItemList* row, ITimelineTrack* track, Integer from, bool overlay);
  // The limits of a clip row by its lane.
  void ResetRowLimits(INVItemList* row);
  // The row a drop names: the row item of rowKind itself, or the row that
  // holds a clip of clipKind; nil for anything else.
  static TComPtr<INVItemList> DropRow(INVControlItem* rowOrClip, TTimelineItemKind rowKind,
                                      TTimelineItemKind clipKind);
  // A dropped clip at `time`, item and element inserted at `index` of row
  // and track; nil (nothing changed) when either cannot be placed.
  TComPtr<INVControlItem> PlaceDroppedClip(INVItemList* row, ITimelineTrack* track, TTimelineItemKind clipKind,
                                           ITimelineObj* element, TMediaTime time, Integer index);
  // The clip-art (else effect) drop of the row-drop family.
  bool InsertOverlayAt(ITimelineObj* element, INVControlItem* rowOrClip, bool clipArt);
  // The photo's or media's thumbnail: its own, else written now, else the
  // lose picture.
  static UnicodeString ThumbnailOf(IUnknown* element);

  TNVTimeLineMgr* mgr_ = nullptr;
  TNVProjDoc* document_ = nullptr;
  INVTimelinePlayer* player_ = nullptr;
};
