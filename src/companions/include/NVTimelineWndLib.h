#pragma once
// The timeline and storyboard view of NVTimeline.so: a companion component
// that owns the view's tracks, rows and items, lays them out, draws them
// through its host's INVRenderSink, handles zooming, scrolling, selection,
// dragging and trimming inside its own child window, and reports what the
// user did as window messages to that window (which the host adopts: it
// replaces the window procedure by its own and passes what it does not
// handle on to the view's).
//
// Objects. The manager (class CLSID_NVTimeline, asked for INVTimelineMgr,
// INVTimelineWnd or INVRender) creates seven tracks itself (kinds 13 to 19).
// A track holds a list of rows (INVTrackItem::GetRows); a row is a list of
// its items (INVItemList); items are made by INVTimelineMgr::CreateItem and
// enter a row through INVItemList::Add or Insert. A main item of a style
// holds its photo slots as a list of sub-items (INVVideoItemInfo::
// GetSubItems); transitions and motions of main items are sub-items of their
// main item the view makes itself (kinds 45, 46). An item asked for
// INVItemList answers the list that holds it (a clip its row, a photo slot
// its style's slot list); the intro and the credit answer main row 0, though
// they are not its entries. Every object is reference counted: a caller
// may keep any item it was given; an item taken out of its row (Delete,
// Clear) answers its calls but is no longer shown.
//
// Times are TMediaTime (100-ns units, signed 64-bit) throughout.
//
// Threads: everything runs on the thread that created the window (the main
// thread). The view calls the sink only while it paints, and sends its
// notifications with SendMessage, so they arrive while the view waits.
//
// Conventions as in NvBase_TLB.h: status codes, no exception crosses.
#include <cstdint>

#include "core/AppMessages.h"
#include "platform/com/ComBase.h"
#include "platform/gdi/Gdi.h"
#include "platform/user/Messages.h"
#include "platform/rtl/System.h"

struct GpImage;
class INVControlItem;
class INVItemList;

using TMediaTime = Int64;

// ---- Kinds -------------------------------------------------------------------------------------
// Every track, row, item and view part reports one (INVControlItem::
// GetKind). Lanes run in parallel: track 13 + k, row 20 + k and the clip kind
// of lane k (k = 0 main, 1 audio, 2 subtitle, 3 effect, 4 clip art, 5 preset
// audio, 6 spare).
enum class TNVItemKind : Integer {
  PlayHeadHandle = 4,  // the handle on top of the play-head (timeline modes)
  Ruler = 7,           // the time ruler (timeline modes)
  MainTrack = 13,
  AudioTrack = 14,  // two rows: 0 music, 1 voice
  SubtitleTrack = 15,
  EffectTrack = 16,
  ClipArtTrack = 17,
  PresetAudioTrack = 18,
  SpareTrack = 19,  // never given rows
  MainRow = 20,     // a hit on a row's header or on the empty part of a row answers the row
  AudioRow = 21,
  SubtitleRow = 22,
  EffectRow = 23,
  ClipArtRow = 24,
  PresetAudioRow = 25,
  SpareRow = 26,   // refused by CreateItem
  MainItem = 43,   // photo or video (advanced modes), style (standard modes)
  PhotoSlot = 44,  // sub-item of a style; parent = the style's main item
  Transition = 45, // sub-item of a main item; parent = the main item
  Motion = 46,     // sub-item of a main item; parent = the main item
  AudioClip = 47,
  SubtitleClip = 49,
  EffectClip = 50,
  ClipArtClip = 51,
  PresetAudioClip = 52,
  SpareClip = 53,  // refused by CreateItem
  IntroItem = 54,  // made by ShowIntroItem, shown before main item 0
  CreditItem = 55, // made by ShowCreditItem, shown after the last main item
  DraggedTitle = 61,  // a dragged intro or credit title: drop feedback only
  HeaderColumn = 10006,  // the row header column where no row is (above or below the rows)
  EmptyArea = 10007,     // the view below the last row and outside every row
  ScrollBar = 10008,     // the horizontal scroll bar
};
// Kinds 4, 7 and 10006 to 10008 answer GetHotItem as objects of their own
// (INVControlItem without info, parent or selection). Kind 57 is never given.

// ---- Change types (TEnHandlerType) and the change record ---------------------------------------
enum class TNVChangeType : std::int32_t {
  // The right edge of a main, intro or credit item (timeline modes): its
  // length.
  Length = 0,
  // The boundary of a main item and the next one (advanced timeline): the
  // next item's start, i.e. the overlap of the two, dragged at the next
  // item's transition mark; the record names the earlier item.
  Overlap = 1,
  // A main item (storyboard and timeline) or a photo slot (standard
  // storyboard) dragged to a new place in the main row; only changed.
  MainMove = 2,
  // A clip's left edge (its start and trim-in) and right edge (its length,
  // trim-out) on the audio, subtitle, effect, clip-art and preset-audio rows.
  TrimLeft = 4,
  TrimRight = 5,
  // A clip moved along its row.
  ClipMove = 6,
  // A main item's drag that ended over a transition, motion or photo slot
  // (its own or another main item's) rather than over a place in the row;
  // only changed.
  DropOnItem = 13,
};

// Pointed to by WParam of WM_TIMELINE_CHANGING and WM_TIMELINE_CHANGED, in
// this order. Item is the changed item: the view holds a counted reference
// to it for the whole SendMessage; the receiver AddRefs what it keeps or
// hands on (so an event handler may release its own reference freely).
struct TNVChangeRecord {
  INVControlItem* Item = nullptr;
  std::int32_t ChangeType = 0;  // a TNVChangeType
  Int64 ChangeValue = 0;
  Int64 BeforePos = 0;
};

// ---- Notifications -------------------------------------------------------------------------------
// All are sent (SendMessage) to the view's own window, during the gesture or
// call that causes them; pointers in the parameters are valid for the call.
//
// WM_TIMELINENOTIFY (added; AppMessages.h): an item was added to a row by
//   INVItemList::Add or Insert. WParam = the item (INVControlItem*), LParam =
//   the row (INVItemList*).
// WM_TIMELINE_NOTIFY: not sent by this view (the number is reserved for the
//   host's further notification event: WParam an integer, LParam an
//   interface).
// WM_TIMELINE_CHANGING: live, on every mouse move of a gesture that changes
//   the dragged position: WParam = TNVChangeRecord* with ChangeValue = how
//   far the dragged edge or item moved since the previous changing message
//   of this gesture (the mouse's step in time, not clamped) and BeforePos =
//   the dragged position before that step (as the mouse had it, not
//   clamped). The item still has its values from before the step: a
//   receiver may set the item's start and length itself; when after the
//   call the item's start and length are unchanged, the view applies the
//   change itself (from where the gesture began to the mouse), clamped to
//   the item's limits (see INVItemBaseInfo); a clip also stops at the clips
//   beside it in its row, and a main item's change of length or overlap
//   moves the main items after it and the credit along. Types 0, 1, 4, 5,
//   6.
// WM_TIMELINE_CHANGED: once at the end of every gesture (also when the mouse
//   came back to where it started): WParam = TNVChangeRecord* with
//   ChangeValue = the whole movement of the gesture in time (not clamped)
//   and BeforePos = the dragged position when the gesture began. Types 0, 1,
//   4, 5, 6 after their changing messages; 2 when a main item or photo slot
//   was dragged and released over another main item, photo slot or the
//   empty part of the main row (the hot item then is the place: a main item
//   or slot to move before, the main row for the end); 13 when it was
//   released over a transition, motion or photo slot that is not a place for
//   it (its own sub-items included). A drag released where it started sends
//   nothing.
// WM_TIMELINE_MOVED: the current selection of a row was dragged (a drag
//   begun on a selected item while more than one item of the row is
//   selected) and dropped on an item: WParam = the destination item
//   (INVControlItem*; nil for the empty part of the row, i.e. the end) and
//   LParam = the destination's list (INVItemList*: the row, or the style's
//   sub-item list for a photo slot). Both hold counted references of the view
//   for the call.
// WM_TIMELINE_SEEK: the play-head is being dragged and moved: WParam = an
//   Int64* holding the new play-head time (the view's cursor time is set
//   already).
// WM_TIMELINE_BEGINSEEK / WM_TIMELINE_ENDSEEK: a press on the play-head
//   handle or the ruler begins a play-head drag, its release ends it; both
//   parameters 0. A press on the ruler also sends one WM_TIMELINE_SEEK.
//
// The messages lie at WM_APP plus the numbers the host's handlers are known
// by (0x464 added, 0x465 notify, 0x496 changing, 0x497 changed, 0x46A moved,
// 0x4C8 seek, 0x4C9 begin seek, 0x4CA end seek); they are in AppMessages.h.

// ---- Skin parts the view asks the sink to draw ---------------------------------------------------
// INVRenderSink::DrawPart(part, state): states of the item-like parts are
// TNVPartState. A part the sink cannot draw (E_NOTIMPL) is left empty.
enum class TNVSkinPart : Integer {
  Background = 1,     // the whole view, behind everything; state 0
  Ruler = 2,          // the ruler strip (timeline modes); state 0
  RulerTick = 3,      // one tick of the ruler, 1 px wide; state 0 major (labelled), 1 minor
  HeaderColumn = 4,   // the row header column (timeline modes); state 0
  RowHeader = 5,      // one row's header cell; states 0 normal, 1 hot, 2 focused
  RowIcon = 6,        // the lane icon in a row header; state = TNVRowIcon
  RowBackground = 7,  // one row's strip; state 0 normal, 1 drop target
  DottedLine = 8,     // the host draws it: from the rectangle's top-left down and right along the bottom
  MainItem = 9,       // a main item's cell (storyboard) or bar (timeline); TNVPartState
  AudioClip = 10,     // clips by lane; TNVPartState
  VoiceClip = 11,
  SubtitleClip = 12,
  EffectClip = 13,
  ClipArtClip = 14,
  PresetAudioClip = 15,
  Transition = 16,    // transition cell (storyboard) or overlap marker (timeline); TNVPartState, plus 4 = none set
  Motion = 17,        // motion mark on a main item; TNVPartState, plus 4 = none set
  PhotoSlot = 18,     // a style's photo slot; TNVPartState, plus 4 = empty slot
  IntroItem = 19,     // TNVPartState
  CreditItem = 20,    // TNVPartState
  PlayHeadLine = 21,  // the play-head, 1 px wide; state 0
  PlayHeadHandle = 22,  // states 0 normal, 1 hot, 2 pressed
  TrimHandle = 23,    // the grip of a clip's or main item's edge under the mouse; 0 left, 1 right
  CutMark = 24,       // drawn over an item marked as cut; state 0
  DropMark = 25,      // drop feedback: state 0 insertion bar, 1 target frame
  TrimShade = 26,     // the unused part of a clip's source beside its edges; state 0
  EmptyHint = 27,     // behind the hint text of an empty row; state 0
};
enum class TNVPartState : Integer { Normal = 0, Hot = 1, Selected = 2, Focused = 3 };
enum class TNVRowIcon : Integer {
  Main = 0, Music = 1, Voice = 2, Subtitle = 3, Effect = 4, ClipArt = 5, PresetAudio = 6
};
// INVRenderSink::DrawScrollPart(part, state), from the scroll-bar skin item.
enum class TNVScrollPart : Integer {
  Track = 1,        // the bar's background; state 0
  LeftButton = 2,   // states 0 normal, 3 disabled (nothing to scroll); 1 and 2 are not drawn
  RightButton = 3,  // as LeftButton
  Thumb = 6,        // states 0 normal, 1 hot, 2 pressed; drawn with both option flags
  ThumbGrip = 13,   // centred on the thumb; state 0; drawn with both option flags
};
// INVRenderSink::DrawText alignments (horizontal and vertical) and styles.
enum class TNVTextAlign : Integer { Near = 0, Center = 1, Far = 2 };
enum class TNVFontStyle : Integer { Regular = 0, Bold = 1, Italic = 2 };

// String ids the view asks INVRenderSink::TranslateText for; the view
// passes the English text as the default.
inline constexpr char16_t NVTL_RowMain[] = u"TL_RowMain";            // "Video"
inline constexpr char16_t NVTL_RowStyle[] = u"TL_RowStyle";          // "Style" (standard modes)
inline constexpr char16_t NVTL_RowMusic[] = u"TL_RowMusic";          // "Music"
inline constexpr char16_t NVTL_RowVoice[] = u"TL_RowVoice";          // "Voice"
inline constexpr char16_t NVTL_RowSubtitle[] = u"TL_RowSubtitle";    // "Subtitle"
inline constexpr char16_t NVTL_RowEffect[] = u"TL_RowEffect";        // "Effect"
inline constexpr char16_t NVTL_RowClipArt[] = u"TL_RowClipArt";      // "Clip Art"
inline constexpr char16_t NVTL_RowPresetAudio[] = u"TL_RowPresetAudio";  // "Sound"
inline constexpr char16_t NVTL_EmptyMain[] = u"TL_EmptyMain";  // "Drag photos and videos here"
inline constexpr char16_t NVTL_EmptyRow[] = u"TL_EmptyRow";    // "Drag here to add"
inline constexpr char16_t NVTL_Intro[] = u"TL_Intro";          // "Intro"
inline constexpr char16_t NVTL_Credit[] = u"TL_Credit";        // "Credits"

// ---- Interfaces ----------------------------------------------------------------------------------

// Times of an item on the view and the limits its drags stop at.
// A maximum length of 2,147,483,647, or one below the minimum length, means
// no upper bound for the length; a highest start below the lowest start
// means no upper bound for the start. New items have length 0 and no limits
// (minimum 0, maximum 2,147,483,647, lowest start 0, highest start -1).
class INVItemBaseInfo : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{A949FD1C-FE36-4655-81C5-17525F404E41}");
  virtual HRESULT SetStart(Int64 value) noexcept = 0;
  virtual HRESULT GetStart(Int64* value) noexcept = 0;
  virtual HRESULT SetLength(Int64 value) noexcept = 0;
  virtual HRESULT GetLength(Int64* value) noexcept = 0;
  virtual HRESULT SetMinLength(Int64 value) noexcept = 0;
  virtual HRESULT GetMinLength(Int64* value) noexcept = 0;
  virtual HRESULT SetMaxLength(Int64 value) noexcept = 0;
  virtual HRESULT GetMaxLength(Int64* value) noexcept = 0;
  virtual HRESULT SetMinStart(Int64 value) noexcept = 0;
  virtual HRESULT GetMinStart(Int64* value) noexcept = 0;
  virtual HRESULT SetMaxStart(Int64 value) noexcept = 0;
  virtual HRESULT GetMaxStart(Int64* value) noexcept = 0;

protected:
  ~INVItemBaseInfo() = default;
};

// Info of the clips of the audio, subtitle, effect, clip-art and
// preset-audio rows. Trims: the clip shows the source from TrimIn for its
// length; a strip along the clip's bottom stands for the whole source (when
// its length is known), shaded (TrimShade) where the source goes on beyond
// the clip's edges.
class INVItemInfo : public INVItemBaseInfo {
public:
  static constexpr GUID InterfaceId = MakeGuid("{0E9E6A08-2BDC-4518-9C7E-EC441974FDFE}");
  virtual HRESULT SetCaption(const WideString& caption) noexcept = 0;
  virtual HRESULT GetCaption(WideString* caption) noexcept = 0;
  virtual HRESULT GetTrimIn(Int64* value) noexcept = 0;
  virtual HRESULT SetTrimIn(Int64 value) noexcept = 0;
  virtual HRESULT GetTrimOut(Int64* value) noexcept = 0;
  virtual HRESULT SetTrimOut(Int64 value) noexcept = 0;
  virtual HRESULT GetSourceLength(Int64* value) noexcept = 0;
  virtual HRESULT SetSourceLength(Int64 value) noexcept = 0;
  virtual HRESULT SetIsVoice(Integer value) noexcept = 0;  // 1: drawn as a voice clip

protected:
  ~INVItemInfo() = default;
};

// Info of main items. Pictures are files; each is decoded once at the size
// it is shown and kept until the path changes. Photo slots (styles): their
// times are relative to the style's start.
class INVVideoItemInfo : public INVItemBaseInfo {
public:
  static constexpr GUID InterfaceId = MakeGuid("{EF6578B9-38B6-4C14-BD2C-DB7D3E42133D}");
  // index 0: the item's picture; for a style, the picture of photo slot index.
  virtual HRESULT SetThumbnail(Integer index, const WideString& path) noexcept = 0;
  virtual HRESULT SetHeadImage(const WideString& path) noexcept = 0;    // empty: none
  virtual HRESULT SetMotionImage(const WideString& path) noexcept = 0;  // empty: none
  virtual HRESULT SetMediaKind(Integer kind) noexcept = 0;              // 1 photo, 2 video
  virtual HRESULT GetMediaKind(Integer* kind) noexcept = 0;
  // Makes the style's photo-slot sub-items (kind 44); E_INVALIDARG below 0.
  virtual HRESULT SetSubItemCount(Integer count) noexcept = 0;
  virtual HRESULT SetSubItemTimes(Integer index, Int64 start, Int64 stop) noexcept = 0;
  virtual HRESULT GetSubItems(INVItemList** list) noexcept = 0;
  // A further value of video items; kept, not used by the view.
  virtual HRESULT SetVideoOffset(Int64 value) noexcept = 0;

protected:
  ~INVVideoItemInfo() = default;
};

class INVControlItem : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{0455FD6E-FFBB-400E-9CA0-030CDE1F7C7E}");
  virtual HRESULT GetState(Integer* state) noexcept = 0;  // 4 selected, else 0
  virtual HRESULT GetKind(Integer* kind) noexcept = 0;
  // -1 when a resource of the dragged kind may be dropped on the item, else 0:
  // transitions and styles (45) on main items, transitions and photo slots;
  // motions (46) on photo main items and their motions; effects (50), clip
  // art (51) and preset audio (52) on their rows and clips; titles (61) on
  // the main row, the intro and the credit.
  virtual HRESULT AcceptsDrop(Integer kind, std::int16_t* accepts) noexcept = 0;
  // INVItemBaseInfo, and by kind INVVideoItemInfo (43, 54, 55) or INVItemInfo
  // (47, 49 to 52); E_NOTIMPL for tracks, rows and view parts. A photo slot
  // (44) answers the base info only: its times relative to its style, as
  // the style's SetSubItemTimes set them.
  virtual HRESULT GetInfo(IUnknown** info) noexcept = 0;
  virtual HRESULT GetParent(INVControlItem** parent) noexcept = 0;
  virtual HRESULT Refresh() noexcept = 0;
  virtual HRESULT Select() noexcept = 0;
  virtual HRESULT Deselect() noexcept = 0;
  virtual HRESULT SetCutMark(std::int16_t mark) noexcept = 0;  // non-zero: marked as cut

protected:
  ~INVControlItem() = default;
};

// Rows (lists of their items), a track's row list, a style's slot list.
class INVItemList : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{DABE6800-FB40-4EE7-90A0-858FEE9347A8}");
  virtual HRESULT GetCount(Integer* count) noexcept = 0;
  virtual HRESULT GetItem(Integer index, INVControlItem** item) noexcept = 0;  // nil (S_FALSE) beyond the end
  // Add and Insert take an item made by CreateItem of the list's kind (a row
  // for a track's list, the lane's clip kind for a row); E_INVALIDARG for any
  // other, E_UNEXPECTED for an item already in a list. Both send "added".
  virtual HRESULT Add(INVControlItem* item) noexcept = 0;
  virtual HRESULT Delete(Integer index) noexcept = 0;
  virtual HRESULT Insert(INVControlItem* item, Integer index) noexcept = 0;
  virtual HRESULT Clear() noexcept = 0;
  virtual HRESULT Move(Integer fromIndex, Integer toIndex) noexcept = 0;
  virtual HRESULT IndexOf(INVControlItem* item, Integer* index) noexcept = 0;  // -1 when absent
  // The enumeration of the selected entries, in the order they were selected.
  virtual Integer HasSelected() noexcept = 0;  // not an HRESULT: non-zero while on an entry
  virtual HRESULT CurrentSelected(INVControlItem** item) noexcept = 0;
  virtual HRESULT NextSelected() noexcept = 0;
  virtual HRESULT FirstSelected() noexcept = 0;
  virtual HRESULT SelectAll() noexcept = 0;
  virtual HRESULT ClearSelection() noexcept = 0;

protected:
  ~INVItemList() = default;
};

// A track (kinds 13 to 19; also an INVControlItem).
class INVTrackItem : public INVControlItem {
public:
  static constexpr GUID InterfaceId = MakeGuid("{3B0C2E5A-7F61-4B0E-9E43-2C8A9D51F7A4}");
  virtual HRESULT GetRows(INVItemList** rows) noexcept = 0;

protected:
  ~INVTrackItem() = default;
};

// The host's drawing callbacks. Rectangles are in the device context's
// pixels; the view clips the context to what it repaints.
class INVRenderSink : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{968F5588-2663-4CC8-93D5-62C635FBCC2B}");
  // 0 drawn, 1 the rectangle is not visible, E_NOTIMPL no such part state.
  virtual HRESULT DrawPart(HDC dc, Integer part, Integer state, const RECT& rect) noexcept = 0;
  // Draws the source rectangle of the picture into the destination; 1 when
  // not visible.
  virtual HRESULT DrawImage(HDC dc, const RECT& dest, const RECT& source, GpImage* picture) noexcept = 0;
  // size in points; colour 0xAARRGGBB; alignments TNVTextAlign; style TNVFontStyle bits.
  virtual HRESULT DrawText(HDC dc, const RECT& rect, const WideString& text, std::uint32_t argb, float size,
                           const WideString& family, Integer horzAlign, Integer vertAlign, Integer style) noexcept = 0;
  virtual HRESULT DrawScrollPart(HDC dc, Integer part, Integer state, const RECT& rect) noexcept = 0;
  virtual HRESULT TranslateText(const WideString& id, WideString* text) noexcept = 0;

protected:
  ~INVRenderSink() = default;
};

class INVRender : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{69A17095-42FA-4E0D-BF15-3EF2B3BF0158}");
  // Registered once, before the window is created; held until the manager
  // is released or another (or nil) is registered.
  virtual HRESULT SetRenderSink(INVRenderSink* sink) noexcept = 0;

protected:
  ~INVRender() = default;
};

class INVTimelineWnd : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{76A5F2F2-04D2-4D16-9B6D-886410D29676}");
  // A child window of parent at rect (the parent's client coordinates),
  // visible. E_UNEXPECTED while a window exists; E_FAIL without a parent.
  virtual HRESULT CreateWindow(HWND parent, RECT* rect, HWND* window) noexcept = 0;
  virtual HRESULT DestroyWindow() noexcept = 0;

protected:
  ~INVTimelineWnd() = default;
};

// View modes (GetViewMode / SetViewMode).
enum class TNVViewMode : Integer { StandardStoryboard = 0, StandardTimeline = 1, Storyboard = 2, Timeline = 3 };
// Zoom (timeline modes): nine steps, 0 (the most time in view) to 8 (the
// least); a new view starts at 4.
inline constexpr Integer NVTimelineZoomSteps = 9;
inline constexpr Integer NVTimelineZoomStart = 4;

class INVTimelineMgr : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{CD881B6B-D4F5-456A-99D7-BBD7E7B3B686}");
  // Between StartPlayback and StopPlayback the view scrolls so that the
  // play-head (SetCursorTime) stays in view.
  virtual HRESULT StartPlayback() noexcept = 0;
  virtual HRESULT StopPlayback() noexcept = 0;
  virtual HRESULT SetCursorTime(Int64 time) noexcept = 0;  // below 0 taken as 0
  virtual HRESULT GetCursorTime(Int64* time) noexcept = 0;
  virtual HRESULT GetViewMode(Integer* mode) noexcept = 0;
  virtual HRESULT SetViewMode(Integer mode) noexcept = 0;  // E_INVALIDARG outside 0..3
  virtual HRESULT GetTrack(Integer kind, INVTrackItem** track) noexcept = 0;  // E_INVALIDARG outside 13..19
  virtual HRESULT GetHotItem(INVControlItem** item) noexcept = 0;
  // Rows 20 to 25 under their track, clips 43, 47, 49 to 52 under a row of
  // their lane; E_INVALIDARG for any other kind or parent.
  virtual HRESULT CreateItem(Integer kind, INVControlItem* parent, INVControlItem** item) noexcept = 0;
  // Drop feedback at a client point while a resource is dragged over the
  // view: kind is the kind of the item or row under the point that takes the
  // drop (the host asked its AcceptsDrop), -1 removes the feedback; state 0
  // enter, 1 leave (removes it too), 2 move. The feedback shows only when
  // what lies under the point is of that kind: a frame (DropMark 1) around
  // an item; the row's drop state (RowBackground 1) and an insertion bar
  // (DropMark 0) at the point on a row. Near the view's left and right
  // edges the view scrolls while the drag stays there.
  virtual HRESULT DragOver(Integer kind, Integer x, Integer y, Integer state) noexcept = 0;
  // Ends the feedback after a drop.
  virtual HRESULT DragDrop(Integer kind, Integer x, Integer y) noexcept = 0;
  virtual HRESULT GetFocusedItem(INVControlItem** item) noexcept = 0;
  virtual HRESULT SetFocusedItem(INVControlItem* item) noexcept = 0;
  virtual HRESULT CanZoomIn(std::int16_t* can) noexcept = 0;
  virtual HRESULT CanZoomOut(std::int16_t* can) noexcept = 0;
  virtual HRESULT ScrollToCursor() noexcept = 0;
  virtual HRESULT ShowIntroItem(std::int16_t show) noexcept = 0;
  virtual HRESULT GetIntroItem(INVControlItem** item) noexcept = 0;
  virtual HRESULT ShowCreditItem(std::int16_t show) noexcept = 0;
  virtual HRESULT GetCreditItem(INVControlItem** item) noexcept = 0;
  // One zoom step in or out, keeping the time at the view's centre (S_FALSE
  // at the last step).
  virtual HRESULT ZoomIn() noexcept = 0;
  virtual HRESULT ZoomOut() noexcept = 0;

protected:
  ~INVTimelineMgr() = default;
};

inline constexpr char16_t NVTimelineModuleName[] = u"NVTimeline.so";
inline constexpr GUID CLSID_NVTimeline = MakeGuid("{C21F13A7-8A6E-4C7C-8095-1F3F6E19738C}");
