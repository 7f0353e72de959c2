// TPersonalizeFrame: the page's clipboard of timeline elements. Copy and
// Cut take references to elements of one track of the current slideshow;
// Paste puts copies of them at the play-head. A cut moves: its paste first
// deletes the cut elements from the track they were taken from.
//
// Nothing empties the clipboard when the slideshow is switched or the
// timeline is edited by hand, so a paste never trusts where an element was
// when it was taken: each entry keeps its element and its track, and the
// paste finds the element on that track by identity. Elements gone from it
// are not deleted again, and a cut main element that is no longer on the
// current main track is not moved.
#include <algorithm>

#include "companions/include/AVElement_TLB.h"
#include "core/LogUtils.h"
#include "model/NVProject.h"
#include "model/NVTimelineService.h"
#include "model/NVTimelineServiceInternal.h"
#include "personalize/Slideshow.h"

using namespace nvtls;

namespace {

constexpr Byte kCutMode = 0, kCopyMode = 1;
constexpr std::int16_t kCutMark = -1, kNoCutMark = 0;

bool SameObject(IUnknown* a, IUnknown* b) { return a && b && As<IUnknown>(a).Get() == As<IUnknown>(b).Get(); }

Integer IndexOnTrack(ITimelineTrack* track, ITimelineObj* element) {
  Integer index = -1;
  if (!track || !element || FAILED(track->IndexOf(element, &index))) return -1;
  return index;
}

// An independent copy of the element; nil when it cannot be copied.
TComPtr<ITimelineObj> CopyOf(ITimelineObj* element) {
  TComPtr<ITimelineObj> copy;
  if (!element || FAILED(element->Clone(copy.Put()))) return nullptr;
  return copy;
}

TMediaTime LengthOf(ITimelineObj* element) { return StopOf(element) - StartOf(element); }

}  // namespace

// ---- The clipboard's contents ---------------------------------------------------------------------------

Integer TPersonalizeFrame::ClipboardCount() const {
  return static_cast<Integer>(FClipboard.size()) + (FClipboardHeader ? 1 : 0);
}

void TPersonalizeFrame::ClearClipboard() {
  // A mark says the item moves with the next paste; with nothing left to
  // paste it would be a false promise.
  if (FCutMarksShown) {
    ClearCutMarks();
    FCutMarksShown = false;
  }
  FClipboard.clear();
  FClipboardHeader.reset();
}

TComPtr<INVItemList> TPersonalizeFrame::ClipboardRow(TTimelineItemKind kind, Integer audioRow) const {
  TNVTimeLineMgr* mgr = TimeLineMgr();
  if (!mgr) return nullptr;
  switch (kind) {
    case tikMainItem: return mgr->GetMainRow(0);
    case tikAudioClip: return mgr->GetAudioRow(audioRow);
    case tikSubtitleClip: return mgr->GetSubtitleRow(0);
    case tikEffectClip: return mgr->GetEffectRow(0);
    case tikClipArtClip: return mgr->GetClipArtRow(0);
    case tikPresetAudioClip: return mgr->GetPresetAudioRow(0);
    default: return nullptr;
  }
}

TComPtr<ITimelineTrack> TPersonalizeFrame::ClipboardTrack(TTimelineItemKind kind, Integer audioRow) const {
  if (!FDocument || !FDocument->GetCurrentSlideshow()) return nullptr;
  const Integer show = FDocument->GetCurrentSlideshowIndex();
  switch (kind) {
    case tikMainItem: return CurrentMainTrack();
    case tikAudioClip: return FDocument->GetAudioTrack(show, audioRow);
    case tikSubtitleClip: return FDocument->GetSubtitleTrack(show, 0);
    case tikEffectClip: return FDocument->GetEffectTrack(show);
    case tikClipArtClip: return FDocument->GetClipArtTrack(show);
    case tikPresetAudioClip: return FDocument->GetPresetAudioTrack(show);
    default: return nullptr;
  }
}

bool TPersonalizeFrame::CollectSelectionToClipboard(TComPtr<ITimelineTrack>& track) {
  ClearClipboard();
  track.Reset();
  TNVTimeLineMgr* mgr = TimeLineMgr();
  const TComPtr<INVControlItem> focused = mgr ? mgr->GetFocusedItem() : nullptr;
  if (!focused || !FTimelineService || FTimelineService->GetSelectedItemCount() <= 0) return false;
  const TTimelineItemKind kind = KindOf(focused.Get());
  Integer audioRow = 0;
  if (kind == tikAudioClip) {
    if (!TNVTimeLineMgr::GetItemInfo(focused.Get())) {
      LogDebug(u"Slideshow AudioInfo is nil");
      return false;
    }
    // A voice-over stays where it was recorded: only music is taken.
    audioRow = TNVTimeLineMgr::GetRowIndexOfItem(TNVTimeLineMgr::GetItemList(focused.Get()).Get());
    if (audioRow != 0) return false;
  }
  const TComPtr<INVItemList> row = ClipboardRow(kind, audioRow);
  const TComPtr<ITimelineTrack> source = ClipboardTrack(kind, audioRow);
  if (!row || !source) return false;
  if (kind == tikMainItem) {
    // Main elements go one at a time: the focused one.
    row->ClearSelection();
    focused->Select();
  }
  const bool cut = FClipboardMode == kCutMode;
  for (row->FirstSelected(); row->HasSelected(); row->NextSelected()) {
    TComPtr<INVControlItem> item;
    row->CurrentSelected(item.Put());
    if (!item) break;
    if (cut) item->SetCutMark(kCutMark);
    const TComPtr<ITimelineObj> element = ElementAt(source.Get(), IndexIn(row.Get(), item.Get()));
    if (!element) break;
    FClipboard.push_back({element, source});
  }
  FClipboardHeader = TClipboardHeader{FClipboardMode, kind, audioRow};
  track = source;
  return ClipboardCount() > 1;
}

// ---- Copy and cut ---------------------------------------------------------------------------------------

void TPersonalizeFrame::CopySelection() {
  if (const auto& replaced = PersonalizeCommandReplacements().CopySelection) return replaced(*this);
  TakeSelection(kCopyMode);
}

void TPersonalizeFrame::CutSelection() {
  if (const auto& replaced = PersonalizeCommandReplacements().CutSelection) return replaced(*this);
  TakeSelection(kCutMode);
}

void TPersonalizeFrame::TakeSelection(Byte mode) {
  if (FCutMarksShown) {
    ClearCutMarks();
    FCutMarksShown = false;
  }
  if (IsStoryboardView() && !CanCopySelection()) return;
  FClipboardMode = mode;
  TComPtr<ITimelineTrack> track;
  const bool collected = CollectSelectionToClipboard(track);
  if (mode == kCutMode) FCutMarksShown = collected;
  if (!collected) return;
  track->Update();
  ShowTotalTime();
  if (TNVTimeLineMgr* mgr = TimeLineMgr()) mgr->Invalidate();
  SyncPlayerToCursor();
  DropPopupItem();
}

bool TPersonalizeFrame::CanCopySelection() {
  TNVTimeLineMgr* mgr = TimeLineMgr();
  const TComPtr<INVControlItem> focused = mgr ? mgr->GetFocusedItem() : nullptr;
  if (!focused || !FTimelineService || FTimelineService->GetSelectedItemCount() < 1) return false;
  const TTimelineItemKind kind = KindOf(focused.Get());
  return kind == tikMainItem || (!IsStandardView() && kind == tikPhotoSlot);
}

void TPersonalizeFrame::ClearCutMarks() {
  if (ClipboardCount() <= 1 || FClipboardHeader->Mode != kCutMode) return;
  const TComPtr<INVItemList> row = ClipboardRow(FClipboardHeader->Kind, FClipboardHeader->AudioRow);
  for (Integer i = 0; i < CountOf(row.Get()); ++i)
    if (const TComPtr<INVControlItem> item = ItemAt(row.Get(), i)) item->SetCutMark(kNoCutMark);
}

// ---- Paste ----------------------------------------------------------------------------------------------

void TPersonalizeFrame::PasteClipboard() {
  if (const auto& replaced = PersonalizeCommandReplacements().PasteClipboard) return replaced(*this);
  TNVTimeLineMgr* mgr = TimeLineMgr();
  if (ClipboardCount() <= 1 || !mgr || !FTimelineService) return;
  TNVTimelineService& service = *FTimelineService;
  const TClipboardHeader header = *FClipboardHeader;
  const std::vector<TClipboardEntry> entries = FClipboard;
  const TMediaTime time = mgr->GetCursorTime();
  if (header.Mode == kCutMode && header.Kind != tikMainItem) TakeCutElementsOff(entries, header);
  const TComPtr<ITimelineTrack> track = ClipboardTrack(header.Kind, header.AudioRow);
  switch (header.Kind) {
    case tikMainItem: PasteMainElement(entries.front(), header, time); break;
    case tikAudioClip:
      PasteBeforeClipAt(
          entries, track.Get(), time,
          [&](ITimelineObj* copy, TMediaTime at) { return service.InsertAudioObject(copy, header.AudioRow, at); },
          [&](Integer index) { service.RelayoutAudioRow(index, header.AudioRow); });
      break;
    case tikPresetAudioClip:
      PasteBeforeClipAt(
          entries, track.Get(), time,
          [&](ITimelineObj* copy, TMediaTime at) { return service.InsertPresetAudioObject(copy, at); },
          [&](Integer index) { service.RelayoutAudioRow(index, tlaPresetAudio); });
      break;
    case tikSubtitleClip:
      // The subtitle found at the time keeps its place; the copy goes in
      // front of it and the ones after the copy are laid out behind it.
      PasteBeforeClipAt(
          entries, track.Get(), time,
          [&](ITimelineObj* copy, TMediaTime at) { return service.InsertSubtitleObject(copy, 0, at); },
          [&](Integer index) { service.RelayoutSubtitleRow(index + 1); });
      break;
    case tikEffectClip:
    case tikClipArtClip: PasteOverlays(entries, header.Kind == tikClipArtClip, time); break;
    default: break;
  }
  mgr->Invalidate();
  ShowTotalTime();
  ShowSlideshowAtCursor();
  // Each copy or cut pastes once.
  ClearClipboard();
}

void TPersonalizeFrame::TakeCutElementsOff(const std::vector<TClipboardEntry>& entries,
                                           const TClipboardHeader& header) {
  ITimelineTrack* source = entries.front().Track.Get();
  Integer lowest = -1;
  for (const TClipboardEntry& entry : entries) {
    // One deleted or moved to another track since the cut is left alone.
    const Integer index = IndexOnTrack(entry.Track.Get(), entry.Element.Get());
    if (index < 0 || FAILED(entry.Track->DeleteAt(index))) continue;
    lowest = lowest < 0 ? index : std::min(lowest, index);
  }
  if (lowest < 0 || !FTimelineService) return;
  const TComPtr<ITimelineTrack> current = ClipboardTrack(header.Kind, header.AudioRow);
  if (!SameObject(source, current.Get())) {
    // Cut in another slideshow: its track closes up there; the view shows
    // this one.
    source->Relayout(lowest);
    TComPtr<ITimeline> owner;
    if (SUCCEEDED(source->GetTimeline(owner.Put())) && owner) owner->Changed();
    return;
  }
  TNVTimelineService& service = *FTimelineService;
  switch (header.Kind) {
    case tikAudioClip: service.RelayoutAudioRow(lowest, header.AudioRow); break;
    case tikPresetAudioClip: service.RelayoutAudioRow(lowest, tlaPresetAudio); break;
    case tikSubtitleClip: service.RelayoutSubtitleRow(lowest); break;
    case tikEffectClip: service.RelayoutEffectRow(lowest); break;
    case tikClipArtClip: service.RelayoutClipArtRow(lowest); break;
    default: break;
  }
  if (TNVTimeLineMgr* mgr = TimeLineMgr()) mgr->Invalidate();
}

void TPersonalizeFrame::PasteMainElement(const TClipboardEntry& entry, const TClipboardHeader& header,
                                          TMediaTime time) {
  TNVTimeLineMgr* mgr = TimeLineMgr();
  const TComPtr<INVItemList> row = mgr->GetMainRow(0);
  if (!row) return;
  // The target: the focused element of a storyboard, the element at the
  // play-head of a timeline; -1 for none.
  Integer index = -1;
  if (IsStoryboardView()) {
    const TComPtr<INVControlItem> focused = mgr->GetFocusedItem();
    if (!focused || !FTimelineService->GetMainItemPosition(focused.Get(), index)) index = -1;
  } else {
    index = TNVTimeLineMgr::GetItemIndexAtTime(row.Get(), time);
  }
  TComPtr<INVControlItem> target = index >= 0 ? ItemAt(row.Get(), index) : nullptr;
  ITimelineObj* element = entry.Element.Get();

  if (header.Mode == kCutMode) {
    // The cut element where it is now; nothing moves once it has left the
    // main track shown.
    TComPtr<INVControlItem> moved = ItemAt(row.Get(), IndexOnTrack(CurrentMainTrack().Get(), element));
    if (!moved) return;
    if (!target) target = ItemAt(row.Get(), CountOf(row.Get()) - 1);
    FTimelineService->ReorderMainItems(moved, target, tctReorder, 0, 0);
    return;
  }
  const TComPtr<ITimelineObj> copy = CopyOf(element);
  if (!copy) return;
  if (IsAdvancedMode()) {
    MakeElementThumbnail(copy.Get());
    InsertElementAt(copy.Get(), target ? target.Get() : row.As<INVControlItem>().Get());
  } else {
    if (!target) index = -1;
    InsertStyleElementAt(index, copy.Get());
    FTimelineService->UpdateMainTrack(index + 1);
  }
}

void TPersonalizeFrame::PasteBeforeClipAt(const std::vector<TClipboardEntry>& entries, ITimelineTrack* track,
                                          TMediaTime time,
                                          const std::function<bool(ITimelineObj*, TMediaTime)>& append,
                                          const std::function<void(Integer)>& relayout) {
  if (!track) return;
  for (const TClipboardEntry& entry : entries) {
    const TComPtr<ITimelineObj> copy = CopyOf(entry.Element.Get());
    if (!copy) continue;
    const TMediaTime length = LengthOf(copy.Get());
    TComPtr<ITimelineObj> there;
    track->GetItemAtTime(time, there.Put());
    if (FAILED(copy->SetTimes(time, time + length))) continue;
    if (!there) {
      if (!append(copy.Get(), time)) continue;
    } else {
      const Integer index = IndexOnTrack(track, there.Get());
      if (index < 0 || FAILED(track->InsertAt(index, copy.Get()))) continue;
      DropPopupItem();
      relayout(index);
    }
    time += length;
  }
}

void TPersonalizeFrame::PasteOverlays(const std::vector<TClipboardEntry>& entries, bool clipArt,
                                       TMediaTime time) {
  TNVTimeLineMgr* mgr = TimeLineMgr();
  const TComPtr<INVItemList> row = clipArt ? mgr->GetClipArtRow(0) : mgr->GetEffectRow(0);
  const TComPtr<INVControlItem> rowItem = row ? row.As<INVControlItem>() : nullptr;
  if (!rowItem) return;
  // The service places a dropped effect at the play-head: each copy is
  // dropped behind the ones before it, and the play-head put back.
  struct TCursorBack {
    TNVTimeLineMgr* Mgr;
    TMediaTime Time;
    ~TCursorBack() { Mgr->SetCursorTime(Time); }
  } back{mgr, time};
  TMediaTime offset = 0;
  for (const TClipboardEntry& entry : entries) {
    const TComPtr<ITimelineObj> copy = CopyOf(entry.Element.Get());
    if (!copy) continue;
    const TMediaTime length = LengthOf(copy.Get());
    mgr->SetCursorTime(time + offset);
    const bool placed = clipArt ? FTimelineService->InsertClipArtAt(copy.Get(), rowItem.Get())
                                : FTimelineService->InsertEffectAt(copy.Get(), rowItem.Get());
    if (placed) offset += length;
  }
}

void TPersonalizeFrame::MakeElementThumbnail(ITimelineObj* element) {
  // A copy would share its original's picture file; it gets one of its own.
  const TComPtr<IThumbnailImage> thumbnail = As<IThumbnailImage>(element);
  if (!thumbnail) return;
  thumbnail->SetThumbnailPath(WideString());
  SaveObjectThumbnail(element);
}
