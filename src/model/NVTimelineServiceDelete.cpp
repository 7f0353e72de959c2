// The timeline service's deletes: one element by item kind, the selection
// of the focused row, whole tracks, all transitions, all styles, the whole
// slideshow's clips. Removing a piece of the main track also removes that
// time range from the other tracks (the slideshow's range operations), so
// music, captions and overlays stay with the pictures they belong to.
#include <algorithm>
#include <vector>

#include "model/NVProject.h"
#include "model/NVTimelineService.h"
#include "model/NVTimelineServiceEdits.h"

using namespace nvtls;

namespace {

// Whether an empty style can be made (its design file is there), so that a
// style's photos can be kept before the style is taken apart.
bool CanWrapPhotos() {
  TComPtr<IFlashSprite> probe;
  return WrapInEmptyStyle(probe, nullptr);
}

// Takes every photo out of the style into an empty style of its own; the
// wrappers come in the photos' order and take their ranges. The last photo
// goes first: taking one out moves the photos after it to earlier slots.
std::vector<TComPtr<IFlashSprite>> UnwrapStyle(IFlashSprite* style) {
  std::vector<TComPtr<IFlashSprite>> wrappers;
  for (Integer slot = PhotoCountOf(style) - 1; slot >= 0; --slot) {
    TComPtr<ITimelineObj> photo;
    if (FAILED(style->TakePhoto(slot, photo.Put())) || !photo) continue;
    TComPtr<IFlashSprite> wrapper;
    if (WrapInEmptyStyle(wrapper, photo.Get())) wrappers.insert(wrappers.begin(), wrapper);
  }
  return wrappers;
}

}  // namespace

bool TNVTimelineService::DeleteItem(TTimelineItemKind kind, Integer index, Integer track) {
  TComPtr<ITimeline> slideshow = Slideshow();
  if (!slideshow || !mgr_ || !document_) return false;
  TComPtr<ITimelineTrack> mainTrack =
      track == 0 ? MainTrack() : document_->GetMainTrack(document_->GetCurrentSlideshowIndex(), track);

  // A clip of a non-main row: element and item go together.
  auto deleteClip = [&](TComPtr<ITimelineTrack> clipTrack, TComPtr<INVItemList> row, bool notify) {
    if (!clipTrack || !row || !ElementAt(clipTrack.Get(), index) || !ItemAt(row.Get(), index)) return false;
    if (FAILED(clipTrack->DeleteAt(index))) return false;
    row->Delete(index);
    if (notify) slideshow->Changed();
    clipTrack->Update();
    return true;
  };

  switch (kind) {
    case tikAudioClip:
    case tikAudioClipAlias: return deleteClip(AudioTrack(track), mgr_->GetAudioRow(track), false);
    case tikSubtitleClip: return deleteClip(SubtitleTrack(track), mgr_->GetSubtitleRow(track), true);
    case tikEffectClip: return deleteClip(EffectTrack(), mgr_->GetEffectRow(0), true);
    case tikClipArtClip: return deleteClip(ClipArtTrack(), mgr_->GetClipArtRow(0), true);
    case tikPresetAudioClip: return deleteClip(PresetAudioTrack(), mgr_->GetPresetAudioRow(0), false);

    case tikMotion: {
      TComPtr<IMotion> motion = As<IMotion>(ElementAt(mainTrack.Get(), index).Get());
      TComPtr<INVControlItem> item = ItemAt(mgr_->GetMainRow(track).Get(), index);
      if (!motion || !item) return false;
      motion->SetMotion(WordFalse);
      if (TComPtr<INVVideoItemInfo> info = TNVTimeLineMgr::GetVideoItemInfo(item.Get())) info->SetMotionImage(u"");
      return true;
    }

    case tikTransition: {
      TComPtr<ITimelineObj> element = ElementAt(mainTrack.Get(), index);
      TComPtr<ITransition> transition = As<ITransition>(element.Get());
      if (!transition) return false;
      const TRange range = RangeOf(element.Get());
      const TMediaTime length = TransitionLengthOf(element.Get());
      TComPtr<ITimelineObj> trackObj = As<ITimelineObj>(mainTrack.Get());
      TMediaTime clipStopBefore = 0, clipStopAfter = 0;
      if (trackObj) trackObj->GetClipStop(&clipStopBefore);
      document_->SetTransitionLength(slideshow.Get(), element.Get(), 0, mainTrack.Get());
      transition->SetTransition(WordFalse);
      mainTrack->Relayout(index);
      if (trackObj) trackObj->GetClipStop(&clipStopAfter);
      // The main track got shorter by what the overlap gave back: the other
      // tracks lose that much at the element's end.
      const TMediaTime shrunk = clipStopBefore - clipStopAfter;
      if (shrunk > 0) {
        slideshow->RemoveRange(range.Stop - length, range.Stop - length + shrunk);
        RebuildTimelineRows();
      }
      slideshow->Changed();
      return true;
    }

    case tikMainItem: {
      TComPtr<INVItemList> row = mgr_->GetMainRow(track);
      if (!mainTrack || !row || !ElementAt(mainTrack.Get(), index)) return false;
      if (!IsStandardMode()) {
        if (!ItemAt(row.Get(), index)) return false;
        TComPtr<ITimelineObj> removed;
        if (FAILED(mainTrack->RemoveAt(index, removed.Put())) || !removed) return false;
        row->Delete(index);
        const TRange range = RangeOf(removed.Get());
        slideshow->RemoveRange(range.Start + LeadInOf(removed.Get()), range.Stop);
        RebuildTimelineRows();
        slideshow->Changed();
        return true;
      }
      // A style: its photos stay in the slideshow, each in an empty style of
      // its own, in their old order. Nothing is taken apart when no empty
      // style can be made: the photos would be lost.
      if (!CanWrapPhotos()) return false;
      TComPtr<ITimelineObj> removed;
      if (FAILED(mainTrack->RemoveAt(index, removed.Put())) || !removed) return false;
      TComPtr<IFlashSprite> style = As<IFlashSprite>(removed.Get());
      const TRange range = RangeOf(removed.Get());
      const Integer photos = PhotoCountOf(style.Get());
      if (photos == 0 || IsEmptyStyleElement(removed.Get())) {
        if (ItemAt(row.Get(), index)) row->Delete(index);
        slideshow->RemoveRange(range.Start, range.Stop);
        mainTrack->Relayout(index);
      } else {
        const TMediaTime lastPhotoEnd = RangeOf(PhotoAt(style.Get(), photos - 1).Get()).Stop;
        std::vector<TComPtr<IFlashSprite>> wrappers = UnwrapStyle(style.Get());
        for (auto it = wrappers.rbegin(); it != wrappers.rend(); ++it)
          mainTrack->InsertAt(index, As<ITimelineObj>(it->Get()).Get());
        // Free slots at the style's end held no photo: their time goes.
        if (lastPhotoEnd != range.Stop) {
          slideshow->RemoveRange(lastPhotoEnd, range.Stop);
          mainTrack->Relayout(index);
        }
        // The row item stays until the caller's UpdateMainTrack rebuilds
        // the row from the track.
      }
      PullPhotosIntoStyle(index - 1);
      RebuildTimelineRows();
      slideshow->Changed();
      return true;
    }

    default: return false;
  }
}

Integer TNVTimelineService::DeleteSelectedItems() {
  if (!mgr_ || !document_) return -1;
  TComPtr<INVControlItem> focused = mgr_->GetFocusedItem();
  if (!focused) return -1;
  TTimelineItemKind kind = KindOf(focused.Get());
  TComPtr<INVItemList> row;     // the row whose item gets the focus afterwards
  Integer lowest = -1, last = -1;
  Integer lastSlot = -1, photosLeft = 0;

  switch (kind) {
    case tikTransition:
    case tikMotion: {
      TComPtr<INVControlItem> parent = ParentOf(focused.Get());
      if (!parent) return -1;
      row = TNVTimeLineMgr::GetItemList(parent.Get());
      const Integer index = IndexIn(row.Get(), parent.Get());
      if (!row || index < 0) return -1;
      DeleteItem(kind, index, TNVTimeLineMgr::GetRowIndexOfItem(row.Get()));
      lowest = last = index;
      break;
    }

    case tikPhotoSlot: {
      TComPtr<INVControlItem> styleItem = ParentOf(focused.Get());
      if (!styleItem) return -1;
      row = TNVTimeLineMgr::GetItemList(styleItem.Get());
      const Integer style = IndexIn(row.Get(), styleItem.Get());
      TComPtr<INVItemList> slots = SubItemsOf(styleItem.Get());
      if (!row || style < 0 || !slots) return -1;
      // The selected slots are read first and then removed one by one by
      // their place at that moment: each removal shifts the later slots. A
      // pass that removes no photo (the style is gone, a call fails) ends
      // the walk rather than trying the same slot again.
      std::vector<TComPtr<INVControlItem>> selected;
      slots->FirstSelected();
      while (slots->HasSelected()) {
        TComPtr<INVControlItem> slot;
        slots->CurrentSelected(slot.Put());
        if (slot) selected.push_back(slot);
        slots->NextSelected();
      }
      photosLeft = PhotoCountOf(As<IFlashSprite>(ElementAt(MainTrack().Get(), style).Get()).Get());
      for (const TComPtr<INVControlItem>& slot : selected) {
        const Integer j = IndexIn(slots.Get(), slot.Get());
        if (j < 0) break;
        const Integer before = photosLeft;
        const Integer left = RemovePhotoFromStyle(style, j, row.Get(), slots.Get());
        if (left < 0 || (j < before && left >= before)) break;
        photosLeft = left;
        lowest = lowest < 0 ? j : std::min(lowest, j);
        lastSlot = j;
      }
      last = style;
      if (lastSlot >= 0 && photosLeft == 0) {
        DeleteItem(tikMainItem, style, 0);
        kind = tikMainItem;
        lowest = style;
      }
      break;
    }

    case tikIntroItem: {
      TComPtr<ITimeline> slideshow = Slideshow();
      TComPtr<IIntroCredit> intro;
      if (!slideshow || FAILED(slideshow->GetIntro(intro.Put())) || !intro) return -1;
      if (INVTimelineMgr* view = ViewOf(mgr_)) view->ShowIntroItem(0);
      const TRange range = RangeOf(intro.Get());
      slideshow->RemoveRange(range.Start, range.Stop);
      slideshow->SetIntro(nullptr);
      slideshow->Changed();
      UpdateMainTrack(0);
      RebuildTimelineRows();
      row = mgr_->GetMainRow(0);
      lowest = last = 0;
      break;
    }

    case tikCreditItem: {
      TComPtr<ITimeline> slideshow = Slideshow();
      TComPtr<IIntroCredit> credit;
      if (!slideshow || FAILED(slideshow->GetCredit(credit.Put())) || !credit) return -1;
      if (INVTimelineMgr* view = ViewOf(mgr_)) view->ShowCreditItem(0);
      const TRange range = RangeOf(credit.Get());
      slideshow->SetCredit(nullptr);
      slideshow->RemoveRange(range.Start, range.Stop);
      slideshow->Changed();
      UpdateMainTrack(CountOf(MainTrack().Get()) - 1);
      RebuildTimelineRows();
      row = mgr_->GetMainRow(0);
      lowest = last = CountOf(row.Get()) - 1;
      break;
    }

    default: {
      row = TNVTimeLineMgr::GetItemList(focused.Get());
      if (!row) return -1;
      std::vector<Integer> indices;
      row->FirstSelected();
      while (row->HasSelected()) {
        TComPtr<INVControlItem> item;
        row->CurrentSelected(item.Put());
        const Integer index = IndexIn(row.Get(), item.Get());
        if (index < 0) break;
        indices.push_back(index);
        row->NextSelected();
      }
      if (indices.empty()) return -1;
      last = indices.back();
      // From the highest index down, so that the indices still to delete
      // keep pointing at their items whatever order they were selected in.
      std::vector<Integer> descending = indices;
      std::sort(descending.begin(), descending.end(), std::greater<>());
      const Integer rowIndex = TNVTimeLineMgr::GetRowIndexOfItem(row.Get());
      for (Integer index : descending) DeleteItem(kind, index, rowIndex);
      lowest = descending.back();
      break;
    }
  }

  if (!row) return lowest;
  if (kind == tikMainItem || kind == tikTransition) {
    document_->RelayoutMainTrack(-1);
    UpdateMainTrack(lowest - 1);
  }
  const Integer count = CountOf(row.Get());
  const Integer focusIndex = std::min(count - 1, last);
  TComPtr<INVControlItem> focus = ItemAt(row.Get(), focusIndex);
  if (kind == tikPhotoSlot && focus)
    focus = ItemAt(SubItemsOf(focus.Get()).Get(), std::max(0, std::min(lastSlot, photosLeft - 1)));
  TComPtr<INVControlItem> before = IsStandardMode() ? nullptr : ItemAt(row.Get(), focusIndex - 1);
  if (focus) {
    focus->Select();
    mgr_->SetFocusedItem(focus.Get());
    mgr_->SetCursorTime(before ? TNVTimeLineMgr::GetItemStart(before.Get()) + TNVTimeLineMgr::GetItemLength(before.Get())
                               : TNVTimeLineMgr::GetItemStart(focus.Get()));
  }
  Invalidate();
  return lowest;
}

// ---- Whole tracks ---------------------------------------------------------------------------------
// The document empties the track (range (0, 0)); the row follows when the
// track was there.

bool TNVTimelineService::DeleteAllAudio(Integer row) {
  if (!document_ || !AudioTrack(row)) return false;
  document_->ClearAudioTrack(row);
  if (TComPtr<INVItemList> list = mgr_ ? mgr_->GetAudioRow(row) : nullptr) list->Clear();
  return true;
}

bool TNVTimelineService::DeleteAllSubtitles(Integer row) {
  if (!document_ || !SubtitleTrack(row)) return false;
  document_->ClearSubtitleTrack(row);
  if (TComPtr<INVItemList> list = mgr_ ? mgr_->GetSubtitleRow(row) : nullptr) list->Clear();
  return true;
}

bool TNVTimelineService::DeleteAllEffects() {
  if (!document_ || !EffectTrack()) return false;
  document_->ClearOverlayTrack(0);
  if (TComPtr<INVItemList> list = mgr_ ? mgr_->GetEffectRow(0) : nullptr) list->Clear();
  return true;
}

bool TNVTimelineService::DeleteAllClipArts() {
  if (!document_ || !ClipArtTrack()) return false;
  document_->ClearOverlayTrack(1);
  if (TComPtr<INVItemList> list = mgr_ ? mgr_->GetClipArtRow(0) : nullptr) list->Clear();
  return true;
}

bool TNVTimelineService::DeleteAllPresetAudio() {
  if (!document_ || !PresetAudioTrack()) return false;
  document_->ClearAudioTrack(2);
  if (TComPtr<INVItemList> list = mgr_ ? mgr_->GetPresetAudioRow(0) : nullptr) list->Clear();
  return true;
}

void TNVTimelineService::DeleteAllTransitions(Integer row) {
  TComPtr<INVItemList> list = mgr_ ? mgr_->GetMainRow(row) : nullptr;
  if (!list) return;
  const Integer count = CountOf(list.Get());
  for (Integer i = 0; i < count; ++i) DeleteItem(tikTransition, i, 0);
  UpdateMainTrack(0);
  Invalidate();
}

bool TNVTimelineService::ClearSlideshow(Integer) {
  if (!document_ || !MainTrack()) return false;
  document_->ClearMainTrack(0);
  if (TComPtr<INVItemList> row = mgr_ ? mgr_->GetMainRow(0) : nullptr) row->Clear();
  SeekPlayerToTime(0);
  document_->ClearSubtitleTrack(0);
  document_->ClearOverlayTrack(1);
  document_->ClearOverlayTrack(0);
  // Voice and preset audio are brought back inside their sources, not
  // emptied; the music is the user's and stays as it is.
  if (TComPtr<IAudioTrack> voice = As<IAudioTrack>(AudioTrack(1).Get())) voice->Reset(-1);
  if (TComPtr<IAudioTrack> preset = As<IAudioTrack>(PresetAudioTrack().Get())) preset->Reset(-1);
  RebuildTimelineRows();
  UpdateMainTrack(0);
  Changed();
  return true;
}

bool TNVTimelineService::RemoveAllStyles() {
  TComPtr<ITimelineTrack> track = MainTrack();
  if (!track || !CanWrapPhotos()) return false;
  // Every photo in play order, each out of its style (a photo can be in one
  // style only) and into an empty style of its own.
  std::vector<TComPtr<IFlashSprite>> wrappers;
  const Integer count = CountOf(track.Get());
  for (Integer i = 0; i < count; ++i) {
    TComPtr<ITimelineObj> element = ElementAt(track.Get(), i);
    if (TComPtr<IFlashSprite> style = As<IFlashSprite>(element.Get())) {
      for (TComPtr<IFlashSprite>& wrapper : UnwrapStyle(style.Get())) wrappers.push_back(wrapper);
    }
  }
  track->Clear();
  for (const TComPtr<IFlashSprite>& wrapper : wrappers) track->Add(As<ITimelineObj>(wrapper.Get()).Get());
  track->Update();
  ReloadMainRow();
  Changed();
  return true;
}

Integer TNVTimelineService::RemovePhotoFromStyle(Integer style, Integer slot, INVItemList* mainRow,
                                                 INVItemList* subItems) {
  TComPtr<ITimelineObj> element = ElementAt(MainTrack().Get(), style);
  TComPtr<IFlashSprite> sprite = As<IFlashSprite>(element.Get());
  if (!sprite || !subItems) return -1;
  if (slot >= 0 && slot < CountOf(subItems)) subItems->Delete(slot);
  if (slot >= 0 && slot < PhotoCountOf(sprite.Get())) {
    sprite->RemovePhoto(slot);
    Changed();
  }
  const Integer left = PhotoCountOf(sprite.Get());
  if (left > 0) {
    if (TComPtr<INVVideoItemInfo> info = TNVTimeLineMgr::GetVideoItemInfo(ItemAt(mainRow, style).Get()))
      FillMainItem(info.Get(), element.Get());
  }
  return left;
}

Integer TNVTimelineService::PullPhotosIntoStyle(Integer style) {
  if (style < 0) return 0;
  TComPtr<ITimeline> slideshow = Slideshow();
  TComPtr<ITimelineTrack> track = MainTrack();
  TComPtr<IFlashSprite> target = As<IFlashSprite>(ElementAt(track.Get(), style).Get());
  if (!slideshow || !target) return 0;
  Integer moved = 0;
  while (PhotoCountOf(target.Get()) < SlotCountOf(target.Get())) {
    TComPtr<ITimelineObj> next = ElementAt(track.Get(), style + 1);
    TComPtr<IFlashSprite> donor = As<IFlashSprite>(next.Get());
    if (!donor || !IsEmptyStyleElement(next.Get()) || !PhotoAt(donor.Get(), 0)) break;
    const TRange old = RangeOf(PhotoAt(donor.Get(), 0).Get());
    TComPtr<ITimelineObj> photo;
    if (FAILED(donor->TakePhoto(0, photo.Put())) || !photo) break;
    if (FAILED(target->AddPhoto(photo.Get()))) {
      donor->AddPhoto(photo.Get());
      break;
    }
    const TRange now = RangeOf(photo.Get());
    slideshow->MovePhotoRange(now.Start, now.Stop, old.Start, old.Stop);
    track->DeleteAt(style + 1);
    slideshow->RemoveRange(old.Start, old.Stop);
    ++moved;
  }
  return moved;
}
