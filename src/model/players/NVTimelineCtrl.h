#pragma once
// The host of the timeline and storyboard view (NVTimeline.so): the kind
// numbers every caller uses for the view's tracks, rows and items
// (TTimelineItemKind), the manager that creates the view component and gives
// typed access to it (TNVTimeLineMgr), and the control placed on a page that
// adopts the view's window as its own (TNVTimelineCtrl).
//
// The control draws for the view: the view paints its window and asks the
// control's render sink to draw skin parts (from the skin item SkinName),
// scroll-bar parts (from the second skin item), pictures and texts through
// the GDI+ layer, and to translate its texts from the current language. The
// view reports what the user did with notifications sent to its own window
// (core/AppMessages.h: WM_TIMELINENOTIFY and WM_TIMELINE_*), which reach the
// control first; the control passes each on to the view's own procedure,
// then raises its event.
//
// Lifetimes: the control makes its manager in its constructor, so the
// component exists before the window; the view's window and its rows exist
// from the control's window on. Without the component (its module missing)
// the manager has nothing to give and the control has no window: nothing
// fails. The render sink the view holds is a small object of its own that
// forgets the control when the control goes, so a view outliving it draws
// nothing. Events hand counted references: a handler may keep, clear or
// release what it is given.
//
// Main thread only: the view calls the sink while it paints and sends its
// notifications while it handles input.
#include <functional>
#include <memory>

#include "companions/include/NVTimelineWndLib.h"
#include "platform/vcl/Controls.h"

class TSkinItem;
class TNVTimelineRenderSink;

// ---- Kinds ---------------------------------------------------------------------------------------
// A plain integer: the component is given one when a track is looked up or
// an item made, and every item reports its own. Track 13 + k, row 20 + k and
// the clip kind of lane k belong together (k = 0 main, 1 audio, 2 subtitle,
// 3 effect, 4 clip art, 5 preset audio, 6 spare).
using TTimelineItemKind = Integer;

inline constexpr TTimelineItemKind tikMainTrack = 13, tikAudioTrack = 14, tikSubtitleTrack = 15,
                                   tikEffectTrack = 16, tikClipArtTrack = 17, tikPresetAudioTrack = 18,
                                   tikSpareTrack = 19;
inline constexpr TTimelineItemKind tikMainRow = 20, tikAudioRow = 21, tikSubtitleRow = 22, tikEffectRow = 23,
                                   tikClipArtRow = 24, tikPresetAudioRow = 25, tikSpareRow = 26;
inline constexpr TTimelineItemKind tikMainItem = 43, tikPhotoSlot = 44, tikTransition = 45, tikMotion = 46,
                                   tikAudioClip = 47, tikAudioClipAlias = 48, tikSubtitleClip = 49,
                                   tikEffectClip = 50, tikClipArtClip = 51, tikPresetAudioClip = 52,
                                   tikSpareClip = 53, tikIntroItem = 54, tikCreditItem = 55;
// Treated by the page like the main row (its empty part).
inline constexpr TTimelineItemKind tikMainRowEmpty = 57;
// A dragged intro or credit title (drop feedback only).
inline constexpr TTimelineItemKind tikDraggedTitle = 61;
// The view's own parts: the mouse over one of them is over no item.
inline constexpr TTimelineItemKind tikPlayHeadHandle = 4, tikRuler = 7, tikHeaderColumn = 10006,
                                   tikEmptyArea = 10007, tikScrollBar = 10008;
bool IsTimelineViewPart(TTimelineItemKind kind);

// ---- The manager ---------------------------------------------------------------------------------
// Out values are nil when the component gives nothing; callers test for nil.
class TNVTimeLineMgr {
public:
  // Loads the component: ComMng.so from the program folder (a reference of
  // the manager's own), then NVTimeline.so through its CreateInterface.
  TNVTimeLineMgr();
  ~TNVTimeLineMgr();
  TNVTimeLineMgr(const TNVTimeLineMgr&) = delete;
  TNVTimeLineMgr& operator=(const TNVTimeLineMgr&) = delete;

  UnicodeString ProgramFolder() const { return programFolder_; }
  bool HasComponent() const { return static_cast<bool>(timeline_); }
  INVTimelineMgr* Timeline() const { return timeline_.Get(); }
  INVRender* Render() const { return render_.Get(); }
  HWND ViewWindow() const { return viewWindow_; }
  void SetViewWindow(HWND value) { viewWindow_ = value; }

  // Tracks and rows. GetItemsOfKind: the track of the kind's lane (13, 20,
  // 43 to 45 the main track, and so on); nil for any other kind.
  TComPtr<INVTrackItem> GetItemsOfKind(TTimelineItemKind kind) const;
  TComPtr<INVTrackItem> GetTrack(TTimelineItemKind trackKind) const;
  TComPtr<INVTrackItem> GetMainTrack() const { return GetTrack(tikMainTrack); }
  TComPtr<INVTrackItem> GetAudioTrack() const { return GetTrack(tikAudioTrack); }
  TComPtr<INVTrackItem> GetSubtitleTrack() const { return GetTrack(tikSubtitleTrack); }
  TComPtr<INVTrackItem> GetEffectTrack() const { return GetTrack(tikEffectTrack); }
  TComPtr<INVTrackItem> GetClipArtTrack() const { return GetTrack(tikClipArtTrack); }
  TComPtr<INVTrackItem> GetPresetAudioTrack() const { return GetTrack(tikPresetAudioTrack); }
  TComPtr<INVTrackItem> GetSpareTrack() const { return GetTrack(tikSpareTrack); }
  // Row `index` of the lane of the row kind.
  TComPtr<INVItemList> GetRowItem(TTimelineItemKind rowKind, Integer index) const;
  TComPtr<INVItemList> GetMainRow(Integer index) const { return GetRowItem(tikMainRow, index); }
  TComPtr<INVItemList> GetAudioRow(Integer index) const { return GetRowItem(tikAudioRow, index); }
  TComPtr<INVItemList> GetSubtitleRow(Integer index) const { return GetRowItem(tikSubtitleRow, index); }
  TComPtr<INVItemList> GetEffectRow(Integer index) const { return GetRowItem(tikEffectRow, index); }
  TComPtr<INVItemList> GetClipArtRow(Integer index) const { return GetRowItem(tikClipArtRow, index); }
  TComPtr<INVItemList> GetPresetAudioRow(Integer index) const { return GetRowItem(tikPresetAudioRow, index); }
  // A new row of the lane under its track (not yet in the track's rows).
  TComPtr<INVControlItem> CreateRow(TTimelineItemKind rowKind) const;
  TComPtr<INVControlItem> CreateMainRow() const { return CreateRow(tikMainRow); }
  TComPtr<INVControlItem> CreateAudioRow() const { return CreateRow(tikAudioRow); }
  TComPtr<INVControlItem> CreateSubtitleRow() const { return CreateRow(tikSubtitleRow); }
  TComPtr<INVControlItem> CreateEffectRow() const { return CreateRow(tikEffectRow); }
  TComPtr<INVControlItem> CreateClipArtRow() const { return CreateRow(tikClipArtRow); }
  TComPtr<INVControlItem> CreatePresetAudioRow() const { return CreateRow(tikPresetAudioRow); }
  // A new item of the kind under the row; the caller adds it to the row
  // (INVItemList::Add) and fills its info.
  TComPtr<INVControlItem> CreateItem(TTimelineItemKind kind, IUnknown* parentRow) const;
  TComPtr<INVControlItem> CreateMainItem(IUnknown* row) const { return CreateItem(tikMainItem, row); }
  TComPtr<INVControlItem> CreateAudioItem(IUnknown* row) const { return CreateItem(tikAudioClip, row); }
  TComPtr<INVControlItem> CreateSubtitleItem(IUnknown* row) const { return CreateItem(tikSubtitleClip, row); }
  TComPtr<INVControlItem> CreateEffectItem(IUnknown* row) const { return CreateItem(tikEffectClip, row); }
  TComPtr<INVControlItem> CreateClipArtItem(IUnknown* row) const { return CreateItem(tikClipArtClip, row); }
  TComPtr<INVControlItem> CreatePresetAudioItem(IUnknown* row) const { return CreateItem(tikPresetAudioClip, row); }
  // One row per lane in the order main, audio (two: music, voice), subtitle,
  // effect, clip art, preset audio; stops at the first lane whose row list
  // cannot be had. The spare lane gets none.
  void CreateTrackRows() const;

  // Focus, hot item, play-head, mode, zoom.
  TComPtr<INVControlItem> GetFocusedItem() const;
  void SetFocusedItem(INVControlItem* item) const;
  // Focuses the intro item, else item 0 of main row 0, else the credit item
  // (clearing main row 0's selection); nothing on an empty view.
  void EnsureFocusedItem() const;
  TComPtr<INVControlItem> GetHotItem() const;
  TMediaTime GetCursorTime() const;
  void SetCursorTime(TMediaTime value) const;
  void ScrollToCursor() const;
  Integer GetViewMode() const;
  void SetViewMode(Integer value) const;
  bool CanZoomIn() const;
  bool CanZoomOut() const;
  void ZoomIn() const;
  void ZoomOut() const;
  // Repaints the whole view (no erase).
  void Invalidate() const;

  // Objects and lists.
  static TComPtr<INVControlItem> GetControlItem(IUnknown* object);
  // A row gives its own list, a clip item the row that holds it, a photo
  // slot its style's slot list.
  static TComPtr<INVItemList> GetItemList(IUnknown* object);
  // The item's place in its list; -1 when there is none.
  static Integer GetItemIndex(IUnknown* item);
  // The object's place within its parent (a row's within its track); -1
  // when there is none.
  static Integer GetRowIndexOfItem(IUnknown* object);

  // Times of an item through its info; 0 when the item or its info is missing.
  static TMediaTime GetItemStart(IUnknown* item);
  static void SetItemStart(IUnknown* item, TMediaTime value);
  static TMediaTime GetItemLength(IUnknown* item);
  static void SetItemLength(IUnknown* item, TMediaTime value);
  static TMediaTime GetItemMinLength(IUnknown* item);
  static TMediaTime GetItemMaxLength(IUnknown* item);
  static TMediaTime GetItemMinStart(IUnknown* item);
  static TMediaTime GetItemMaxStart(IUnknown* item);
  // The index of the first entry whose end lies after the time (gaps count
  // towards the entry that follows); -1 for a nil or empty list and at or
  // after the last entry's end. An entry that cannot be fetched ends the
  // walk with the index before it.
  static Integer GetItemIndexAtTime(INVItemList* list, TMediaTime time);
  static TComPtr<INVVideoItemInfo> GetVideoItemInfo(IUnknown* item);
  // The info of the clips of the audio, subtitle, effect, clip-art and
  // preset-audio rows.
  static TComPtr<INVItemInfo> GetItemInfo(IUnknown* item);

  bool IsLastAudioRow(IUnknown* row) const;
  bool IsLastAudioRowIndex(Integer index) const;

  // Selects entries a to b of the list (either order) after clearing its
  // selection; false for a nil list or when an entry cannot be fetched.
  bool SelectItemRange(INVItemList* list, Integer a, Integer b) const;
  // Selects the photo slots from slot p1 of style s1 to slot p2 of style s2
  // (either order) of the main row `list`, after clearing its selection.
  bool SelectSubItemRange(INVItemList* list, Integer s1, Integer p1, Integer s2, Integer p2) const;

  void BeginRangeSelect() { rangeSelecting_ = true; }
  void EndRangeSelect() { rangeSelecting_ = false; }
  bool IsRangeSelecting() const { return rangeSelecting_; }

  // The kind of a resource being dragged onto the view (written by the
  // resource views when a drag starts, read by the page's drag handlers).
  TTimelineItemKind DraggedKind = 0;
  // Where a Shift range selection starts; kept here for the page.
  Integer RangeAnchorIndex = -1;
  Integer RangeAnchorSubIndex = -1;
  TTimelineItemKind RangeAnchorKind = 0;

private:
  struct TModuleCloser {
    void operator()(void* module) const;
  };
  UnicodeString programFolder_;
  std::unique_ptr<void, TModuleCloser> loader_;  // declared first: released last
  TComPtr<INVTimelineMgr> timeline_;
  TComPtr<INVRender> render_;
  HWND viewWindow_ = nullptr;
  bool rangeSelecting_ = false;
};

// ---- Events --------------------------------------------------------------------------------------
// A change type of the view (TNVChangeType): 0 and 1 length and overlap of
// main, intro and credit items, 4 to 6 trims and moves of clips, 13 a drop
// on an item, others moves.
using TEnHandlerType = std::int32_t;
using TNVAddedEvent = std::function<void(TObject* sender, INVControlItem* item, INVItemList* trackList)>;
using TNVNotifyEvent = std::function<void(TObject* sender, Integer value, IUnknown* object)>;
using TNVChangingEvent = std::function<void(TObject* sender, INVControlItem* item, TEnHandlerType changeType,
                                            Int64 changeValue, Int64 beforeChangingPos)>;
// The item is a counted reference the handler may clear or replace.
using TNVChangedEvent = std::function<void(TObject* sender, TComPtr<INVControlItem>& item,
                                           TEnHandlerType changeType, Int64 changeValue, Int64 beforeChangingPos)>;
using TNVMovdEvent = std::function<void(TObject* sender, TComPtr<INVControlItem>& dstItem,
                                        TComPtr<INVItemList>& dstTrackList)>;
using TNVSeek = std::function<void(TObject* sender, Int64 curPlayTime)>;

// ---- The control ---------------------------------------------------------------------------------
class TNVTimelineCtrl : public TWinControl {
  LUMIVO_CLASS(TNVTimelineCtrl, TWinControl)
  LUMIVO_MESSAGES(TNVTimelineCtrl)

public:
  explicit TNVTimelineCtrl(TComponent* owner);
  ~TNVTimelineCtrl() override;

  TNVTimeLineMgr* TimeLineMgr() const { return timeLineMgr_.get(); }
  // The skin item the view's parts are drawn from ("StoryBoardSkin" and its
  // siblings), and the one of its scroll bars ("CommonScrollBar").
  UnicodeString SkinName() const { return skinName_; }
  void SetSkinName(const UnicodeString& value);
  UnicodeString SecondSkinName() const { return secondSkinName_; }
  void SetSecondSkinName(const UnicodeString& value);
  TSkinItem* SkinItem() const { return skinItem_; }
  TSkinItem* SecondSkinItem() const { return secondSkinItem_; }

  // ---- Drawing for the view (its render sink calls these)
  // 0 drawn, 1 the rectangle is not visible on the context, E_NOTIMPL when
  // the skin item has no such part state. The part with id 8 is the dotted line, drawn
  // here without a visibility test.
  HRESULT DrawPart(HDC dc, Integer part, Integer state, const RECT& rect);
  HRESULT DrawScrollPart(HDC dc, Integer part, Integer state, const RECT& rect);
  // 1 when the destination is not visible; nothing is drawn for a nil picture.
  HRESULT DrawImage(HDC dc, const RECT& dest, const RECT& source, GpImage* picture);
  HRESULT DrawText(HDC dc, const RECT& rect, const UnicodeString& text, std::uint32_t argb, float size,
                   const UnicodeString& family, Integer horzAlign, Integer vertAlign, Integer style);
  // The translation of the string ID, else the text as given.
  void TranslateText(const UnicodeString& id, UnicodeString& text);

  TNVAddedEvent OnAdded;
  TNVNotifyEvent OnNotify;  // not published
  TNVChangingEvent OnChanging;
  TNVChangedEvent OnChanged;
  TNVMovdEvent OnMoved;
  TNVSeek OnSeek;
  TNVSeek OnBeginSeek;
  TNVSeek OnEndSeek;
  // The hint of the item under the mouse (the view's hot item); empty: no
  // hint there. The hint stays while the mouse stays near where it showed.
  std::function<UnicodeString(INVControlItem* item)> OnItemHint;

protected:
  void CreateWnd() override;
  void CreateWindowHandle(const TCreateParams& params) override;
  void DestroyWindowHandle() override;

private:
  HRESULT DrawSkinState(TSkinItem* item, HDC dc, Integer part, Integer state, const RECT& rect, bool centred);
  void LookUpSkins();
  void PassOn(TMessage& m) { DefaultHandler(m); }
  void WMPaint(TMessage& m) { PassOn(m); }
  void WMMouse(TMessage& m);
  void WMMouseWheel(TMessage& m);
  void WMGetDlgCode(TMessage& m);
  void WMTimelineAdded(TMessage& m);
  void WMTimelineNotify(TMessage& m);
  void WMTimelineChanging(TMessage& m);
  void WMTimelineChanged(TMessage& m);
  void WMTimelineMoved(TMessage& m);
  void WMTimelineSeek(TMessage& m);
  void WMTimelineBeginSeek(TMessage& m);
  void WMTimelineEndSeek(TMessage& m);
  void CMSkinChanged(TMessage& m);
  void CMHintShow(TMessage& m);

  std::unique_ptr<TNVTimeLineMgr> timeLineMgr_;
  TComPtr<TNVTimelineRenderSink> sink_;
  TComPtr<INVTimelineWnd> window_;
  UnicodeString skinName_;
  UnicodeString secondSkinName_;
  TSkinItem* skinItem_ = nullptr;
  TSkinItem* secondSkinItem_ = nullptr;
  bool rowsBuilt_ = false;
};
