/*
 * Hosts a timeline view that a separately loaded component runs in a window of its own. The
 * manager loads the component and wraps its calls, so that failures turn into nil, 0, -1 or false;
 * the control adopts the component's window, passes messages on to it and turns its notifications
 * into events. Drawing goes the other way: the view calls the render sink, which forwards to the
 * control's skin and GDI+ drawing while the control lives. The sink is set before the window is
 * made, and teardown takes the window first, then the sink, then the component and its loader.
 */
#include "model/players/NVTimelineCtrl.h"

#include <dlfcn.h>

#include <algorithm>

#include "skin/GDIPOBJ.h"
#include "skin/KXSkinEngine.h"
#include "core/ComMgr.h"
#include "core/CompanionModule.h"
#include "core/MultiLang.h"
#include "platform/rtl/TypInfo.h"

bool IsTimelineViewPart(TTimelineItemKind kind) {
  return kind == tikRuler || kind == tikHeaderColumn || kind == tikEmptyArea || kind == tikScrollBar;
}

// ---- The render sink ------------------------------------------------------------------------------
// What the view holds: forwards to the control while the control lives.
class TNVTimelineRenderSink : public TComObject<TNVTimelineRenderSink, INVRenderSink> {
public:
  // The pointer is a plain back reference that keeps nothing alive, so the control has to call
  // Forget before it goes: the view may hold the sink longer than that.
  explicit TNVTimelineRenderSink(TNVTimelineCtrl* owner) : owner_(owner) {}
  void Forget() { owner_ = nullptr; }

  HRESULT DrawPart(HDC dc, Integer part, Integer state, const RECT& rect) noexcept override {
    return Guarded([&] { return owner_->DrawPart(dc, part, state, rect); });
  }
  HRESULT DrawImage(HDC dc, const RECT& dest, const RECT& source, GpImage* picture) noexcept override {
    return Guarded([&] { return owner_->DrawImage(dc, dest, source, picture); });
  }
  HRESULT DrawText(HDC dc, const RECT& rect, const WideString& text, std::uint32_t argb, float size,
                   const WideString& family, Integer horzAlign, Integer vertAlign, Integer style) noexcept override {
    return Guarded(
        [&] { return owner_->DrawText(dc, rect, text, argb, size, family, horzAlign, vertAlign, style); });
  }
  HRESULT DrawScrollPart(HDC dc, Integer part, Integer state, const RECT& rect) noexcept override {
    return Guarded([&] { return owner_->DrawScrollPart(dc, part, state, rect); });
  }
  HRESULT TranslateText(const WideString& id, WideString* text) noexcept override {
    // Checked before Guarded because the lambda dereferences text, and a null reference would not
    // arrive as an exception.
    if (!text) return E_POINTER;
    return Guarded([&] {
      owner_->TranslateText(id, *text);
      return S_OK;
    });
  }

private:
  // The callers are noexcept entry points for the component, where an escaping exception would end
  // the program; here it becomes E_FAIL. The same answer is given once the control is gone.
  template <class F>
  HRESULT Guarded(F&& f) noexcept {
    if (!owner_) return E_FAIL;
    try {
      return f();
    } catch (...) {
      return E_FAIL;
    }
  }
  TNVTimelineCtrl* owner_;
};

// ---- The manager ----------------------------------------------------------------------------------
namespace {

// The lane of a kind: its track kind, or 0 when the kind is in none.
TTimelineItemKind TrackKindOf(TTimelineItemKind kind) {
  switch (kind) {
    // Photo slots and transitions have no lane of their own and answer with the main track, so
    // GetRowItem(tikPhotoSlot, 0) gives the main lane's first row.
    case tikMainTrack: case tikMainRow: case tikMainItem: case tikPhotoSlot: case tikTransition:
      return tikMainTrack;
    case tikAudioTrack: case tikAudioRow: case tikAudioClip: return tikAudioTrack;
    case tikSubtitleTrack: case tikSubtitleRow: case tikSubtitleClip: return tikSubtitleTrack;
    case tikEffectTrack: case tikEffectRow: case tikEffectClip: return tikEffectTrack;
    case tikClipArtTrack: case tikClipArtRow: case tikClipArtClip: return tikClipArtTrack;
    case tikPresetAudioTrack: case tikPresetAudioRow: case tikPresetAudioClip: return tikPresetAudioTrack;
    case tikSpareTrack: case tikSpareRow: case tikSpareClip: return tikSpareTrack;
    default: return 0;
  }
}

// An out value of the component: nil for a nil object, a failed call or nothing given.
template <class Obj, class T>
TComPtr<T> Fetch(Obj* object, HRESULT (Obj::*get)(T**) noexcept) {
  TComPtr<T> out;
  // Whatever a failed call wrote is dropped, so callers need to test the pointer alone.
  if (object && FAILED((object->*get)(out.Put()))) out.Reset();
  return out;
}

// The same for getters that take an index or a kind before the out value.
template <class Obj, class T>
TComPtr<T> Fetch(Obj* object, HRESULT (Obj::*get)(Integer, T**) noexcept, Integer arg) {
  TComPtr<T> out;
  if (object && FAILED((object->*get)(arg, out.Put()))) out.Reset();
  return out;
}

// A nil track passes through as a nil list, which lets callers chain the steps and test only the
// last one.
TComPtr<INVItemList> RowsOf(INVTrackItem* track) { return Fetch(track, &INVTrackItem::GetRows); }

TComPtr<INVControlItem> ItemAt(INVItemList* list, Integer index) {
  return Fetch(list, &INVItemList::GetItem, index);
}

// The times and details are not on the item itself: the item hands out an info object, which is
// then asked for the interface wanted. An object that is no control item, or has no info, gives
// nil.
TComPtr<INVItemBaseInfo> BaseInfoOf(IUnknown* item) {
  TComPtr<INVControlItem> control = TNVTimeLineMgr::GetControlItem(item);
  TComPtr<IUnknown> info = Fetch(control.Get(), &INVControlItem::GetInfo);
  return info ? info.As<INVItemBaseInfo>() : nullptr;
}

// One reader for the six time getters below, chosen by member pointer. A result of 0 can be a real
// time or a failure; the two are not told apart.
TMediaTime InfoTime(IUnknown* item, HRESULT (INVItemBaseInfo::*get)(Int64*)) {
  TComPtr<INVItemBaseInfo> info = BaseInfoOf(item);
  Int64 value = 0;
  if (!info || FAILED(((*info).*get)(&value))) return 0;
  return value;
}

}  // namespace

void TNVTimeLineMgr::TModuleCloser::operator()(void* module) const {
  if (module) ::dlclose(module);
}

// Loads the loader library, finds its factory function and has that create the timeline from its
// module's full path. A step that fails leaves timeline_ nil and the object usable: the calls that
// need the component then do nothing or answer nil, 0 or false.
TNVTimeLineMgr::TNVTimeLineMgr() : programFolder_(ComMgrProgramFolder()) {
  const AnsiString path = UTF8Encode(programFolder_ + ComMngModuleName);
  // A full path only: the library search path is never consulted.
  if (path.size() > 1 && path[0] == '/') loader_.reset(::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL));
  if (!loader_) return;
  auto create = reinterpret_cast<TCreateInterfaceProc>(::dlsym(loader_.get(), CreateInterfaceExportName));
  if (!create) return;
  const UnicodeString module = programFolder_ + NVTimelineModuleName;
  const HRESULT hr = create(&CLSID_NVTimeline, module.c_str(), nullptr,
                            CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER,
                            &INVTimelineMgr::InterfaceId, timeline_.PutVoid());
  if (FAILED(hr)) {
    timeline_.Reset();
    return;
  }
  // Stays nil when the component offers no INVRender, so users of Render test it first.
  render_ = timeline_.As<INVRender>();
}

TNVTimeLineMgr::~TNVTimeLineMgr() {
  // The component goes before the loader that brought its module in.
  render_.Reset();
  // The loader_ member closes its library only after this body has run, so the releases made here
  // still find the code loaded.
  timeline_.Reset();
}

TComPtr<INVTrackItem> TNVTimeLineMgr::GetTrack(TTimelineItemKind trackKind) const {
  return Fetch(timeline_.Get(), &INVTimelineMgr::GetTrack, trackKind);
}

// Accepts a kind from any level of a lane, the track, a row or an item, and gives the lane's
// track; a kind in no lane gives nil.
TComPtr<INVTrackItem> TNVTimeLineMgr::GetItemsOfKind(TTimelineItemKind kind) const {
  const TTimelineItemKind track = TrackKindOf(kind);
  return track ? GetTrack(track) : nullptr;
}

// Goes from the kind to its track, to the track's rows and to the row at index, which is then
// asked for its own item list. A gap at any step ends in nil.
TComPtr<INVItemList> TNVTimeLineMgr::GetRowItem(TTimelineItemKind rowKind, Integer index) const {
  TComPtr<INVTrackItem> track = GetItemsOfKind(rowKind);
  TComPtr<INVItemList> rows = RowsOf(track.Get());
  TComPtr<INVControlItem> row = ItemAt(rows.Get(), index);
  return row ? row.As<INVItemList>() : nullptr;
}

// Only asks the component for the row; putting it among the track's rows is a separate Add, as
// CreateTrackRows does.
TComPtr<INVControlItem> TNVTimeLineMgr::CreateRow(TTimelineItemKind rowKind) const {
  TComPtr<INVTrackItem> track = GetItemsOfKind(rowKind);
  if (!track) return nullptr;
  return CreateItem(rowKind, track.Get());
}

TComPtr<INVControlItem> TNVTimeLineMgr::CreateItem(TTimelineItemKind kind, IUnknown* parent) const {
  TComPtr<INVControlItem> item;
  if (!timeline_) return item;
  // A nil parent, or one that is no control item, reaches the component as nil.
  TComPtr<INVControlItem> parentItem = GetControlItem(parent);
  if (FAILED(timeline_->CreateItem(kind, parentItem.Get(), item.Put()))) item.Reset();
  return item;
}

// Adds rows without looking for existing ones, so a second call would double them; the control
// guards it with rowsBuilt_.
void TNVTimeLineMgr::CreateTrackRows() const {
  struct TLane {
    TTimelineItemKind track, row;
    int rows;
  };
  // Audio gets two rows and the other listed lanes one each; the spare track is not listed and
  // gets none.
  static constexpr TLane kLanes[] = {{tikMainTrack, tikMainRow, 1},         {tikAudioTrack, tikAudioRow, 2},
                                     {tikSubtitleTrack, tikSubtitleRow, 1}, {tikEffectTrack, tikEffectRow, 1},
                                     {tikClipArtTrack, tikClipArtRow, 1},   {tikPresetAudioTrack, tikPresetAudioRow, 1}};
  for (const TLane& lane : kLanes) {
    TComPtr<INVTrackItem> track = GetTrack(lane.track);
    TComPtr<INVItemList> rows = RowsOf(track.Get());
    // A track without a row list ends the whole run; the lanes before it keep their rows.
    if (!rows) return;
    for (int i = 0; i < lane.rows; ++i)
      if (TComPtr<INVControlItem> row = CreateItem(lane.row, track.Get())) rows->Add(row.Get());
  }
}

TComPtr<INVControlItem> TNVTimeLineMgr::GetFocusedItem() const {
  return Fetch(timeline_.Get(), &INVTimelineMgr::GetFocusedItem);
}

void TNVTimeLineMgr::SetFocusedItem(INVControlItem* item) const {
  if (timeline_) timeline_->SetFocusedItem(item);
}

// Focuses the intro, else the first item of the main row, else the credit. It doesn't look at the
// present focus, so an item focused before loses it even if it is still there.
void TNVTimeLineMgr::EnsureFocusedItem() const {
  if (!timeline_) return;
  TComPtr<INVControlItem> candidate = Fetch(timeline_.Get(), &INVTimelineMgr::GetIntroItem);
  TComPtr<INVItemList> mainRow = GetMainRow(0);
  if (!candidate) candidate = ItemAt(mainRow.Get(), 0);
  if (!candidate) candidate = Fetch(timeline_.Get(), &INVTimelineMgr::GetCreditItem);
  // An empty view has nothing to focus.
  if (!candidate) return;
  // Clearing first keeps items of the first main row that were selected earlier from staying
  // selected beside the new focus.
  if (mainRow) mainRow->ClearSelection();
  timeline_->SetFocusedItem(candidate.Get());
}

TComPtr<INVControlItem> TNVTimeLineMgr::GetHotItem() const { return Fetch(timeline_.Get(), &INVTimelineMgr::GetHotItem); }

TMediaTime TNVTimeLineMgr::GetCursorTime() const {
  Int64 time = 0;
  if (!timeline_ || FAILED(timeline_->GetCursorTime(&time))) return 0;
  return time;
}

void TNVTimeLineMgr::SetCursorTime(TMediaTime value) const {
  if (timeline_) timeline_->SetCursorTime(value);
}

void TNVTimeLineMgr::ScrollToCursor() const {
  if (timeline_) timeline_->ScrollToCursor();
}

// Mode 0 is also the answer when there is no component or the call fails.
Integer TNVTimeLineMgr::GetViewMode() const {
  Integer mode = 0;
  if (!timeline_ || FAILED(timeline_->GetViewMode(&mode))) return 0;
  return mode;
}

void TNVTimeLineMgr::SetViewMode(Integer value) const {
  if (timeline_) timeline_->SetViewMode(value);
}

bool TNVTimeLineMgr::CanZoomIn() const {
  // The flag is a 16-bit value in the COM manner, where true is usually -1, so it is compared with
  // 0 and not with 1.
  std::int16_t can = 0;
  return timeline_ && SUCCEEDED(timeline_->CanZoomIn(&can)) && can != 0;
}

bool TNVTimeLineMgr::CanZoomOut() const {
  std::int16_t can = 0;
  return timeline_ && SUCCEEDED(timeline_->CanZoomOut(&can)) && can != 0;
}

void TNVTimeLineMgr::ZoomIn() const {
  if (timeline_) timeline_->ZoomIn();
}

void TNVTimeLineMgr::ZoomOut() const {
  if (timeline_) timeline_->ZoomOut();
}

// Between windows viewWindow_ is nil and nothing happens. The repaint is asked for without erasing
// the background.
void TNVTimeLineMgr::Invalidate() const {
  if (viewWindow_) InvalidateRect(viewWindow_, nullptr, FALSE);
}

// Takes any COM object. The result of QueryInterface is not needed: a nil object or one without
// the interface leaves item nil.
TComPtr<INVControlItem> TNVTimeLineMgr::GetControlItem(IUnknown* object) {
  TComPtr<INVControlItem> item;
  if (object) object->QueryInterface(INVControlItem::InterfaceId, item.PutVoid());
  return item;
}

// Tries three sources in turn: the object as a list, its parent as a list, and the slot list of
// its parent's video info. A row is a list already, so it gives itself and not the list of rows
// that holds it; GetRowIndexOfItem deals with that case.
TComPtr<INVItemList> TNVTimeLineMgr::GetItemList(IUnknown* object) {
  TComPtr<INVItemList> list;
  if (!object) return list;
  if (SUCCEEDED(object->QueryInterface(INVItemList::InterfaceId, list.PutVoid())) && list) return list;
  // An item gives the list that holds it: its parent's.
  TComPtr<INVControlItem> item = GetControlItem(object);
  TComPtr<INVControlItem> parent = Fetch(item.Get(), &INVControlItem::GetParent);
  if (!parent) return nullptr;
  if (TComPtr<INVItemList> row = parent.As<INVItemList>()) return row;
  // A photo slot's parent is its style: the style's slot list.
  return Fetch(GetVideoItemInfo(parent.Get()).Get(), &INVVideoItemInfo::GetSubItems);
}

// The place of an item in the list that holds it, or -1. A row would be looked up in itself here,
// so its place has to come from GetRowIndexOfItem.
Integer TNVTimeLineMgr::GetItemIndex(IUnknown* item) {
  TComPtr<INVControlItem> control = GetControlItem(item);
  TComPtr<INVItemList> list = GetItemList(item);
  Integer index = -1;
  if (!control || !list || FAILED(list->IndexOf(control.Get(), &index))) return -1;
  return index;
}

// Starts from the parent and never from the object's own list. A row gives its place among its
// track's rows; an item whose parent is itself a list gives its place in that list, not the number
// of its row.
Integer TNVTimeLineMgr::GetRowIndexOfItem(IUnknown* object) {
  TComPtr<INVControlItem> item = GetControlItem(object);
  TComPtr<INVControlItem> parent = Fetch(item.Get(), &INVControlItem::GetParent);
  if (!parent) return -1;
  TComPtr<INVItemList> list = parent.As<INVItemList>();
  // A row's parent is its track, whose list is its rows.
  if (!list) list = RowsOf(parent.As<INVTrackItem>().Get());
  Integer index = -1;
  if (!list || FAILED(list->IndexOf(item.Get(), &index))) return -1;
  return index;
}

TMediaTime TNVTimeLineMgr::GetItemStart(IUnknown* item) { return InfoTime(item, &INVItemBaseInfo::GetStart); }
TMediaTime TNVTimeLineMgr::GetItemLength(IUnknown* item) { return InfoTime(item, &INVItemBaseInfo::GetLength); }
TMediaTime TNVTimeLineMgr::GetItemMinLength(IUnknown* item) {
  return InfoTime(item, &INVItemBaseInfo::GetMinLength);
}
TMediaTime TNVTimeLineMgr::GetItemMaxLength(IUnknown* item) {
  return InfoTime(item, &INVItemBaseInfo::GetMaxLength);
}
TMediaTime TNVTimeLineMgr::GetItemMinStart(IUnknown* item) { return InfoTime(item, &INVItemBaseInfo::GetMinStart); }
TMediaTime TNVTimeLineMgr::GetItemMaxStart(IUnknown* item) { return InfoTime(item, &INVItemBaseInfo::GetMaxStart); }

// An item without base info is passed over silently, and the component's own answer is not
// reported, so a caller who must know reads the value back.
void TNVTimeLineMgr::SetItemStart(IUnknown* item, TMediaTime value) {
  if (TComPtr<INVItemBaseInfo> info = BaseInfoOf(item)) info->SetStart(value);
}

void TNVTimeLineMgr::SetItemLength(IUnknown* item, TMediaTime value) {
  if (TComPtr<INVItemBaseInfo> info = BaseInfoOf(item)) info->SetLength(value);
}

// Gives the first item that ends after time, which needs a list in time order. With items at 0 to
// 4 and 6 to 9, time 3 gives 0, time 4 gives 1 because an end is exclusive, time 5 in the gap also
// gives 1, and time 9 gives -1.
Integer TNVTimeLineMgr::GetItemIndexAtTime(INVItemList* list, TMediaTime time) {
  Integer count = 0;
  if (!list || FAILED(list->GetCount(&count)) || count <= 0) return -1;
  for (Integer i = 0; i < count; ++i) {
    TComPtr<INVControlItem> item = ItemAt(list, i);
    // An item that can't be had ends the search at the one before it; at the first place that is
    // -1.
    if (!item) return i - 1;
    if (GetItemStart(item.Get()) + GetItemLength(item.Get()) > time) return i;
  }
  return -1;
}

// Asks the item's info object for the video interface, so an item with another sort of info gives
// nil. This makes the call usable as a test of the item's sort too.
TComPtr<INVVideoItemInfo> TNVTimeLineMgr::GetVideoItemInfo(IUnknown* item) {
  TComPtr<INVItemBaseInfo> info = BaseInfoOf(item);
  return info ? info.As<INVVideoItemInfo>() : nullptr;
}

TComPtr<INVItemInfo> TNVTimeLineMgr::GetItemInfo(IUnknown* item) {
  TComPtr<INVItemBaseInfo> info = BaseInfoOf(item);
  return info ? info.As<INVItemInfo>() : nullptr;
}

bool TNVTimeLineMgr::IsLastAudioRow(IUnknown* row) const {
  TComPtr<INVItemList> rows = RowsOf(GetAudioTrack().Get());
  TComPtr<INVControlItem> item = GetControlItem(row);
  Integer count = 0, index = -1;
  if (!rows || !item || FAILED(rows->GetCount(&count)) || FAILED(rows->IndexOf(item.Get(), &index))) return false;
  // The test for index >= 0 matters: a row not found (-1) with a count of 0 would otherwise pass
  // as the last.
  return index >= 0 && index + 1 == count;
}

// The same question by number: with the two rows that CreateTrackRows makes, index 1 is the last.
bool TNVTimeLineMgr::IsLastAudioRowIndex(Integer index) const {
  TComPtr<INVItemList> rows = RowsOf(GetAudioTrack().Get());
  Integer count = 0;
  return rows && SUCCEEDED(rows->GetCount(&count)) && count == index + 1;
}

// Selects from a to b, both included and in either order, after clearing what was selected in the
// list. If an item is missing the answer is false and those selected before it stay selected.
bool TNVTimeLineMgr::SelectItemRange(INVItemList* list, Integer a, Integer b) const {
  if (!list) return false;
  list->ClearSelection();
  for (Integer i = std::min(a, b); i <= std::max(a, b); ++i) {
    TComPtr<INVControlItem> item = ItemAt(list, i);
    if (!item) return false;
    item->Select();
  }
  Invalidate();
  return true;
}

// Selects the slots from slot p1 of style s1 to slot p2 of style s2, both included. Each style in
// the range is selected whole, then the first loses the slots before the start and the last those
// after the end. With four slots in each style, (1, 2) to (3, 0) leaves slots 2 and 3 of style 1,
// all of style 2 and slot 0 of style 3.
bool TNVTimeLineMgr::SelectSubItemRange(INVItemList* list, Integer s1, Integer p1, Integer s2, Integer p2) const {
  if (!list) return false;
  list->ClearSelection();
  Integer firstStyle = s1, firstSlot = p1, lastStyle = s2, lastSlot = p2;
  if (s1 > s2) {
    // Style and slot are swapped as pairs: each slot number has a meaning only in its own style.
    std::swap(firstStyle, lastStyle);
    std::swap(firstSlot, lastSlot);
  } else if (s1 == s2) {
    // Within one style only the slots need ordering.
    firstSlot = std::min(p1, p2);
    lastSlot = std::max(p1, p2);
  }
  for (Integer style = firstStyle; style <= lastStyle; ++style) {
    TComPtr<INVControlItem> item = ItemAt(list, style);
    TComPtr<INVVideoItemInfo> info = GetVideoItemInfo(item.Get());
    TComPtr<INVItemList> slots = Fetch(info.Get(), &INVVideoItemInfo::GetSubItems);
    // A style without a slot list ends the range early; the slots selected so far stay and the
    // result is still true.
    if (!slots) break;
    slots->SelectAll();
    Integer count = 0;
    if (FAILED(slots->GetCount(&count))) count = 0;
    // This test and the next are independent, so a range inside one style is trimmed at both ends:
    // slots 1 to 2 of four lose 0 and 3.
    if (style == firstStyle)
      for (Integer i = 0; i < std::min(firstSlot, count); ++i)
        if (TComPtr<INVControlItem> slot = ItemAt(slots.Get(), i)) slot->Deselect();
    // A last slot of -1 starts the loop at 0 and so clears the whole style; the max keeps lower
    // values from giving a negative index.
    if (style == lastStyle)
      for (Integer i = std::max(lastSlot + 1, 0); i < count; ++i)
        if (TComPtr<INVControlItem> slot = ItemAt(slots.Get(), i)) slot->Deselect();
  }
  Invalidate();
  return true;
}

// ---- The control ----------------------------------------------------------------------------------
LUMIVO_PUBLISHED(TNVTimelineCtrl) {
  // SecondSkinName, OnNotify and OnItemHint are not in this list; code that wants them sets them
  // directly.
  p.Str(u"SkinName", &TNVTimelineCtrl::SkinName, &TNVTimelineCtrl::SetSkinName)
      .Event(u"OnAdded", &TNVTimelineCtrl::OnAdded)
      .Event(u"OnChanging", &TNVTimelineCtrl::OnChanging)
      .Event(u"OnChanged", &TNVTimelineCtrl::OnChanged)
      .Event(u"OnMoved", &TNVTimelineCtrl::OnMoved)
      .Event(u"OnSeek", &TNVTimelineCtrl::OnSeek)
      .Event(u"OnBeginSeek", &TNVTimelineCtrl::OnBeginSeek)
      .Event(u"OnEndSeek", &TNVTimelineCtrl::OnEndSeek);
}

LUMIVO_MESSAGE_MAP(TNVTimelineCtrl) {
  // WM_TIMELINENOTIFY and WM_TIMELINE_NOTIFY are two different messages: the first ends in
  // OnAdded, the second in OnNotify.
  m.On(WM_PAINT, &TNVTimelineCtrl::WMPaint)
      .On(WM_LBUTTONDOWN, &TNVTimelineCtrl::WMMouse)
      .On(WM_LBUTTONDBLCLK, &TNVTimelineCtrl::WMMouse)
      .On(WM_LBUTTONUP, &TNVTimelineCtrl::WMMouse)
      .On(WM_RBUTTONDOWN, &TNVTimelineCtrl::WMMouse)
      .On(WM_RBUTTONDBLCLK, &TNVTimelineCtrl::WMMouse)
      .On(WM_RBUTTONUP, &TNVTimelineCtrl::WMMouse)
      .On(WM_MOUSEMOVE, &TNVTimelineCtrl::WMMouse)
      .On(WM_MOUSEWHEEL, &TNVTimelineCtrl::WMMouseWheel)
      .On(WM_GETDLGCODE, &TNVTimelineCtrl::WMGetDlgCode)
      .On(WM_TIMELINENOTIFY, &TNVTimelineCtrl::WMTimelineAdded)
      .On(WM_TIMELINE_NOTIFY, &TNVTimelineCtrl::WMTimelineNotify)
      .On(WM_TIMELINE_CHANGING, &TNVTimelineCtrl::WMTimelineChanging)
      .On(WM_TIMELINE_CHANGED, &TNVTimelineCtrl::WMTimelineChanged)
      .On(WM_TIMELINE_MOVED, &TNVTimelineCtrl::WMTimelineMoved)
      .On(WM_TIMELINE_SEEK, &TNVTimelineCtrl::WMTimelineSeek)
      .On(WM_TIMELINE_BEGINSEEK, &TNVTimelineCtrl::WMTimelineBeginSeek)
      .On(WM_TIMELINE_ENDSEEK, &TNVTimelineCtrl::WMTimelineEndSeek)
      .On(CM_SKINCHANGED, &TNVTimelineCtrl::CMSkinChanged)
      .On(CM_HINTSHOW, &TNVTimelineCtrl::CMHintShow);
}

TNVTimelineCtrl::TNVTimelineCtrl(TComponent* owner)
    : TWinControl(owner), timeLineMgr_(std::make_unique<TNVTimeLineMgr>()) {
  // The sink exists from the start but reaches the view only in CreateWindowHandle. It refers back
  // to this control, a link the destructor cuts.
  sink_ = new TNVTimelineRenderSink(this);
  TControlStyle style = ControlStyle();
  style.Include(csAcceptsControls);
  style.Include(csOpaque);
  SetControlStyle(style);
  SetBounds(Left(), Top(), 400, 100);
}

TNVTimelineCtrl::~TNVTimelineCtrl() {
  // The window goes while the sink and the component still work. It has to happen in this
  // destructor: in a base destructor the virtual call would no longer reach this class's
  // DestroyWindowHandle.
  DestroyHandle();
  // Forget comes before the view is told to let go, because a reference kept elsewhere would leave
  // the sink alive with a dead owner.
  sink_->Forget();
  if (INVRender* render = timeLineMgr_->Render()) render->SetRenderSink(nullptr);
  timeLineMgr_.reset();
}

void TNVTimelineCtrl::CreateWnd() {
  // Without the component there is no window to adopt: the control stays
  // without one, and everything that asks for it gets nil.
  if (!timeLineMgr_->HasComponent()) return;
  TWinControl::CreateWnd();
}

// The component makes the window, and the control adopts the handle in place of one it would have
// made. On failure window_ is nil again and nothing is adopted.
void TNVTimelineCtrl::CreateWindowHandle(const TCreateParams& params) {
  INVTimelineMgr* timeline = timeLineMgr_->Timeline();
  window_ = timeline ? TComPtr<INVTimelineMgr>(timeline).As<INVTimelineWnd>() : nullptr;
  if (!window_) return;
  // Set before the window is made, so that a drawing call during its creation already finds the
  // sink.
  if (INVRender* render = timeLineMgr_->Render()) render->SetRenderSink(sink_.Get());
  RECT rect{params.X, params.Y, params.X + params.Width, params.Y + params.Height};
  HWND wnd = nullptr;
  if (FAILED(window_->CreateWindow(params.WndParent, &rect, &wnd)) || !wnd || !AdoptWindowHandle(wnd)) {
    // A window that was made but not adopted has no other owner, so it is destroyed here through
    // the component that made it.
    if (wnd) window_->DestroyWindow();
    window_.Reset();
    return;
  }
  // CreateWindow took only a parent and a rectangle; the styles and the caption from params can be
  // put on only now that the window exists.
  SetWindowPos(wnd, nullptr, params.X, params.Y, params.Width, params.Height, SWP_NOACTIVATE | SWP_NOZORDER);
  SetWindowLong(wnd, GWL_STYLE, static_cast<LONG>(params.Style));
  SetWindowLong(wnd, GWL_EXSTYLE, static_cast<LONG>(params.ExStyle));
  // A class style belongs to the window class, so this reaches other windows of the same class
  // too.
  SetClassLongPtr(wnd, GCL_STYLE, static_cast<LONG_PTR>(params.WindowClass.style));
  SetWindowText(wnd, params.Caption.c_str());
  timeLineMgr_->SetViewWindow(wnd);
  // The rows outlive the window: a window made again finds them.
  if (!rowsBuilt_) timeLineMgr_->CreateTrackRows();
  // Set whatever CreateTrackRows managed to make, so later windows never add a second set of rows.
  rowsBuilt_ = true;
}

void TNVTimelineCtrl::DestroyWindowHandle() {
  // The component made the window and also destroys it; its interface must therefore be released
  // after this call and not before.
  if (window_ && WindowHandle()) window_->DestroyWindow();
  window_.Reset();
  // From here on the manager's Invalidate does nothing instead of using a dead handle.
  timeLineMgr_->SetViewWindow(nullptr);
  TWinControl::DestroyWindowHandle();
}

// ---- Input ----------------------------------------------------------------------------------------
void TNVTimelineCtrl::WMMouse(TMessage& m) {
  // The view selects, drags and trims; the control's own mouse events follow.
  PassOn(m);
  InheritedMessage(m);
}

void TNVTimelineCtrl::WMMouseWheel(TMessage& m) {
  // The view scrolls with the wheel; it goes no further up.
  PassOn(m);
  m.Result = 1;
}

void TNVTimelineCtrl::WMGetDlgCode(TMessage& m) {
  // The arrows move the view's focus rather than the form's.
  PassOn(m);
  // Added to the view's answer with |=, so the keys the view asked for itself are kept.
  m.Result |= DLGC_WANTARROWS;
}

// ---- Skins ----------------------------------------------------------------------------------------
void TNVTimelineCtrl::LookUpSkins() {
  // The skin items are kept as plain pointers between drawings, so they have to be looked up again
  // whenever a name or the skin changes. An empty name or a missing engine gives nil, and
  // DrawSkinState then answers E_NOTIMPL.
  skinItem_ = SkinEngine && !skinName_.empty() ? SkinEngine->GetItem(skinName_) : nullptr;
  secondSkinItem_ = SkinEngine && !secondSkinName_.empty() ? SkinEngine->GetItem(secondSkinName_) : nullptr;
  if (HandleAllocated()) InvalidateRect(WindowHandle(), nullptr, FALSE);
}

void TNVTimelineCtrl::SetSkinName(const UnicodeString& value) {
  if (value == skinName_) return;
  skinName_ = value;
  LookUpSkins();
}

// This skin serves DrawScrollPart alone; the other parts come from SkinName.
void TNVTimelineCtrl::SetSecondSkinName(const UnicodeString& value) {
  if (value == secondSkinName_) return;
  secondSkinName_ = value;
  LookUpSkins();
}

void TNVTimelineCtrl::CMHintShow(TMessage& m) {
  auto* info = reinterpret_cast<THintInfo*>(m.LParam);
  const TComPtr<INVControlItem> hot = timeLineMgr_->GetHotItem();
  // Without a handler or an item under the mouse the text is empty, which cancels the hint below.
  const UnicodeString text = OnItemHint && hot ? OnItemHint(hot.Get()) : UnicodeString();
  if (info) {
    // The view tells no item's bounds: a move of a few pixels keeps the
    // hint, a longer one asks again (for the item then under the mouse).
    constexpr int kKeep = 4;
    // The + 1 makes up for the exclusive right and bottom: a cursor at x 100 gives 96 to 105,
    // which holds 96 to 104, four pixels on either side.
    info->CursorRect = TRect(info->CursorPos.X - kKeep, info->CursorPos.Y - kKeep, info->CursorPos.X + kKeep + 1,
                             info->CursorPos.Y + kKeep + 1);
    info->HintStr = text;
  }
  // A result other than 0 keeps the hint from being shown.
  m.Result = text.empty() ? 1 : 0;
}

void TNVTimelineCtrl::CMSkinChanged(TMessage& m) {
  PassOn(m);
  LookUpSkins();
}

// ---- Drawing --------------------------------------------------------------------------------------
namespace {

// DrawPart draws this part itself and doesn't look in the skin for it.
constexpr Integer kDottedLinePart = 8;
constexpr ARGB kDottedLineColor = 0xFFB4B07D;

bool RectShown(HDC dc, const RECT& rect) { return RectVisible(dc, &rect) != FALSE; }

StringAlignment AlignmentOf(Integer value) {
  // Serves both directions: 2 means right for the horizontal value and bottom for the vertical
  // one. An unknown value falls back to left or top.
  switch (value) {
    case 1: return StringAlignmentCenter;
    case 2: return StringAlignmentFar;
    default: return StringAlignmentNear;
  }
}

}  // namespace

HRESULT TNVTimelineCtrl::DrawSkinState(TSkinItem* item, HDC dc, Integer part, Integer state, const RECT& rect,
                                       bool centred) {
  TSkinItemState* skinState = item ? item->GetPartState(part, state) : nullptr;
  // E_NOTIMPL tells the view that the skin has no such part or state, as opposed to the 1 below, a
  // success code for a part that lies outside the clipping.
  if (!skinState) return E_NOTIMPL;
  if (!RectShown(dc, rect)) return 1;
  TCanvas canvas;
  // The canvas only borrows the view's dc, for as long as the scope lasts.
  TCanvasPaintScope scope(canvas, dc);
  skinState->Draw(&canvas, TRect(rect.left, rect.top, rect.right, rect.bottom), 0, spAll, nullptr, centred, centred);
  return S_OK;
}

HRESULT TNVTimelineCtrl::DrawPart(HDC dc, Integer part, Integer state, const RECT& rect) {
  if (part == kDottedLinePart) {
    TGPGraphics graphics(dc);
    TGPPen pen(kDottedLineColor, 1);
    pen.SetDashStyle(DashStyleDot);
    // Two strokes through three corners, down the left edge and along the bottom; the top and
    // right edges stay open. The state plays no part here.
    const TGPPoint topLeft{rect.left, rect.top}, bottomLeft{rect.left, rect.bottom},
        bottomRight{rect.right, rect.bottom};
    graphics.DrawLinePoints(&pen, topLeft, bottomLeft);
    graphics.DrawLinePoints(&pen, bottomLeft, bottomRight);
    return S_OK;
  }
  return DrawSkinState(skinItem_, dc, part, state, rect, false);
}

HRESULT TNVTimelineCtrl::DrawScrollPart(HDC dc, Integer part, Integer state, const RECT& rect) {
  // The thumb's parts are drawn at their own size, centred.
  const bool centred = part == 6 || part == 13;
  return DrawSkinState(secondSkinItem_, dc, part, state, rect, centred);
}

HRESULT TNVTimelineCtrl::DrawImage(HDC dc, const RECT& dest, const RECT& source, GpImage* picture) {
  if (!RectShown(dc, dest)) return 1;
  // Having no picture is not an error: there is simply nothing to draw.
  if (!picture) return S_OK;
  std::unique_ptr<TGPBitmap> image = TGPBitmap::FromNativeImage(picture, false);
  TGPGraphics graphics(dc);
  // Edges in reverse order count as an empty extent: from 50 to 40 gives 0 and not -10.
  auto extent = [](LONG from, LONG to) { return static_cast<REAL>(std::max<LONG>(to - from, 0)); };
  const TGPRectF dst{static_cast<REAL>(dest.left), static_cast<REAL>(dest.top), extent(dest.left, dest.right),
                     extent(dest.top, dest.bottom)};
  const TGPRectF src{static_cast<REAL>(source.left), static_cast<REAL>(source.top),
                     extent(source.left, source.right), extent(source.top, source.bottom)};
  // The source rectangle is in pixels of the picture and is scaled to fill dst.
  graphics.DrawImageRectRect(image.get(), dst, src, UnitPixel);
  return S_OK;
}

HRESULT TNVTimelineCtrl::DrawText(HDC dc, const RECT& rect, const UnicodeString& text, std::uint32_t argb,
                                  float size, const UnicodeString& family, Integer horzAlign, Integer vertAlign,
                                  Integer style) {
  // The failure is caught here and not left to Guarded, which would answer E_FAIL and leave the
  // text undrawn. own stays nil then and the generic family is used.
  std::unique_ptr<TGPFontFamily> own;
  try {
    own = std::make_unique<TGPFontFamily>(family);
  } catch (...) {
    // A family that is not installed: the generic sans-serif stands in.
  }
  const TGPFontFamily& fontFamily = own ? *own : *TGPFontFamily::GenericSansSerif();
  // The size is in points, so the height in pixels follows the resolution of the dc.
  TGPFont font(fontFamily, size, style, UnitPoint);
  TGPSolidBrush brush(argb);
  TGPStringFormat format;
  format.SetAlignment(AlignmentOf(horzAlign));
  format.SetLineAlignment(AlignmentOf(vertAlign));
  TGPGraphics graphics(dc);
  const TGPRectF layout{static_cast<REAL>(rect.left), static_cast<REAL>(rect.top),
                        static_cast<REAL>(std::max<LONG>(rect.right - rect.left, 0)),
                        static_cast<REAL>(std::max<LONG>(rect.bottom - rect.top, 0))};
  graphics.DrawString(text, &font, layout, &format, &brush);
  return S_OK;
}

// What the view passes in text is the default handed to the lookup, and the result replaces it.
void TNVTimelineCtrl::TranslateText(const UnicodeString& id, UnicodeString& text) { text = GetLangStringDef(id, text); }

// ---- Notifications --------------------------------------------------------------------------------
void TNVTimelineCtrl::WMTimelineAdded(TMessage& m) {
  // As in the handlers below, the view's own handling runs first, and also when no event is set.
  PassOn(m);
  if (!OnAdded) return;
  // The message carries bare pointers; these hold a reference of their own while the handler runs,
  // so the objects outlast anything it removes.
  TComPtr<INVControlItem> item(reinterpret_cast<INVControlItem*>(m.WParam));
  TComPtr<INVItemList> list(reinterpret_cast<INVItemList*>(m.LParam));
  OnAdded(this, item.Get(), list.Get());
}

void TNVTimelineCtrl::WMTimelineNotify(TMessage& m) {
  PassOn(m);
  if (!OnNotify) return;
  TComPtr<IUnknown> object(reinterpret_cast<IUnknown*>(m.LParam));
  OnNotify(this, static_cast<Integer>(m.WParam), object.Get());
}

void TNVTimelineCtrl::WMTimelineChanging(TMessage& m) {
  PassOn(m);
  const auto* record = reinterpret_cast<const TNVChangeRecord*>(m.WParam);
  // Without a record no event is raised, unlike WMTimelineChanged, which then reports nil and
  // zeros.
  if (!record || !OnChanging) return;
  TComPtr<INVControlItem> item(record->Item);
  OnChanging(this, item.Get(), record->ChangeType, record->ChangeValue, record->BeforePos);
}

void TNVTimelineCtrl::WMTimelineChanged(TMessage& m) {
  PassOn(m);
  if (!OnChanged) return;
  const auto* record = reinterpret_cast<const TNVChangeRecord*>(m.WParam);
  // The handler gets a reference of its own: clearing or releasing it leaves
  // the view's item alone.
  TComPtr<INVControlItem> item(record ? record->Item : nullptr);
  // A message without a record still raises the event, so handlers must expect a nil item with
  // type, value and position 0.
  OnChanged(this, item, record ? record->ChangeType : 0, record ? record->ChangeValue : 0,
            record ? record->BeforePos : 0);
}

void TNVTimelineCtrl::WMTimelineMoved(TMessage& m) {
  PassOn(m);
  if (!OnMoved) return;
  TComPtr<INVControlItem> item(reinterpret_cast<INVControlItem*>(m.WParam));
  TComPtr<INVItemList> list(reinterpret_cast<INVItemList*>(m.LParam));
  OnMoved(this, item, list);
}

void TNVTimelineCtrl::WMTimelineSeek(TMessage& m) {
  PassOn(m);
  // WParam holds the address of the time and not the time itself; a null address is reported as 0.
  const auto* time = reinterpret_cast<const Int64*>(m.WParam);
  if (OnSeek) OnSeek(this, time ? *time : 0);
}

void TNVTimelineCtrl::WMTimelineBeginSeek(TMessage& m) {
  PassOn(m);
  // The 0 is a fixed value and not a position; the same goes for the end of a seek.
  if (OnBeginSeek) OnBeginSeek(this, 0);
}

void TNVTimelineCtrl::WMTimelineEndSeek(TMessage& m) {
  PassOn(m);
  if (OnEndSeek) OnEndSeek(this, 0);
}
