// The timeline service reordering the main row: media (advanced) and styles
// (standard) change places, photos move from slot to slot and between
// styles. The document's order changes first, the other tracks' content
// follows the moved time ranges (the slideshow's range operations), then the
// rows are rebuilt and focus and player go to what moved.
//
// Bookkeeping of photo moves. A move inserts and deletes styles (a full
// destination passes its last photo on to a new empty style after it, a
// photo past the destination's last slot opens a new empty style, an
// emptied source style goes), so indices of styles and slots taken before
// the move would shift by one at each such step. The moves therefore hold
// the photos and styles themselves and look an index up only at the moment
// they use it (IndexOnTrack, SlotOfPhoto). The one index carried along is
// the destination slot, together with the style it belongs to:
//   - taking a photo out of the destination style from a slot before the
//     destination slot lowers the slot by one (the photos behind it close up);
//   - a photo put in at the slot raises it by one (the next one goes behind);
//   - a photo that finds the destination full at its last slot opens a new
//     empty style right after the destination, which becomes the destination
//     (slot 1, behind that photo);
//   - a full destination with room left before the slot first passes its last
//     photo on to a new empty style right after it.
// Each step keeps the photos' play order apart from the moved ones, so once
// every selected photo is placed they stand consecutively from the
// destination in selection order; emptied source styles are then removed and
// the styles that lost photos take photos from the empty styles behind them,
// which again keeps the order and leaves no style without photos.
#include <algorithm>
#include <vector>

#include "core/LogUtils.h"
#include "model/NVProject.h"
#include "model/NVTimelineService.h"
#include "model/NVTimelineServiceEdits.h"

using namespace nvtls;

namespace {

// A main element's place for range moves: its start after the transition's
// lead-in.
TMediaTime PositionOf(ITimelineObj* element) { return RangeOf(element).Start + LeadInOf(element); }

// Where a photo goes: a slot of a style.
struct TPhotoPlace {
  TComPtr<IFlashSprite> Style;
  Integer Slot = 0;
};

// The style of the main track holding the photo, and its index; -1 when
// none does.
Integer StyleHolding(ITimelineTrack* track, IUnknown* photo, TComPtr<IFlashSprite>& style) {
  const Integer count = CountOf(track);
  for (Integer i = 0; i < count; ++i) {
    TComPtr<IFlashSprite> candidate = As<IFlashSprite>(ElementAt(track, i).Get());
    if (SlotOfPhoto(candidate.Get(), photo) >= 0) {
      style = candidate;
      return i;
    }
  }
  style.Reset();
  return -1;
}

class TPhotoMover {
public:
  TPhotoMover(ITimeline* slideshow, ITimelineTrack* track) : slideshow_(slideshow), track_(track) {}

  // Takes the photo out of its style and puts it at the place (see the
  // bookkeeping above); the content under its old range moves to its new
  // one. False, with the photo back where it was, when it cannot be placed.
  bool Move(ITimelineObj* photo, IFlashSprite* source, TPhotoPlace& place) {
    const Integer slot = SlotOfPhoto(source, photo);
    if (slot < 0 || !place.Style) return false;
    const Integer sourceIndex = IndexOnTrack(track_, source);
    old_ = RangeOf(photo);
    TComPtr<ITimelineObj> taken;
    if (FAILED(source->TakePhoto(slot, taken.Put())) || !taken) return false;
    if (SameObject(source, place.Style.Get()) && slot < place.Slot) --place.Slot;

    bool placed = false;
    if (place.Slot >= SlotCountOf(place.Style.Get())) {
      TComPtr<IFlashSprite> wrapper;
      if (WrapAfter(place.Style.Get(), photo, wrapper)) {
        place.Style = wrapper;
        place.Slot = 1;
        placed = true;
      }
    } else {
      const Integer photos = PhotoCountOf(place.Style.Get());
      if (photos >= SlotCountOf(place.Style.Get())) {
        TComPtr<ITimelineObj> last;
        TComPtr<IFlashSprite> wrapper;
        if (SUCCEEDED(place.Style->TakePhoto(photos - 1, last.Put())) && last &&
            !WrapAfter(place.Style.Get(), last.Get(), wrapper))
          place.Style->AddPhoto(last.Get());
      }
      const HRESULT hr = place.Slot < PhotoCountOf(place.Style.Get()) ? place.Style->InsertPhoto(place.Slot, photo)
                                                                       : place.Style->AddPhoto(photo);
      if (SUCCEEDED(hr)) {
        place.Slot = SlotOfPhoto(place.Style.Get(), photo) + 1;
        placed = true;
      }
    }
    if (!placed) {
      source->InsertPhoto(std::min(slot, PhotoCountOf(source)), photo);
      return false;
    }
    const Integer destination = IndexOnTrack(track_, place.Style.Get());
    track_->Relayout(std::max(0, std::min(sourceIndex, destination)));
    const TRange now = RangeOf(photo);
    if (!(now == old_)) slideshow_->MovePhotoRange(now.Start, now.Stop, old_.Start, old_.Stop);
    return true;
  }

  // A style left without photos goes with its time; one that keeps photos
  // takes photos from the empty styles behind it (PullPhotosIntoStyle).
  // Answers the index the style had, -1 when it is gone from the track.
  Integer RemoveIfEmpty(IFlashSprite* style) {
    const Integer index = IndexOnTrack(track_, style);
    if (index < 0 || PhotoCountOf(style) > 0) return index;
    const TRange range = RangeOf(style);
    track_->DeleteAt(index);
    slideshow_->RemoveRange(range.Start, range.Stop);
    track_->Relayout(index);
    return -1;
  }

private:
  // The photo (out of every style) wrapped into a new empty style inserted
  // right after `after`; the slideshow opens room for it there.
  bool WrapAfter(IFlashSprite* after, ITimelineObj* photo, TComPtr<IFlashSprite>& wrapper) {
    const Integer at = IndexOnTrack(track_, after) + 1;
    if (at <= 0 || !WrapInEmptyStyle(wrapper, photo)) return false;
    const TMediaTime end = RangeOf(after).Stop;
    const TMediaTime length = RangeOf(photo).Length();
    if (FAILED(track_->InsertAt(at, As<ITimelineObj>(wrapper.Get()).Get()))) {
      wrapper->TakePhoto(0, TComPtr<ITimelineObj>().Put());
      return false;
    }
    slideshow_->InsertRange(end, length);
    if (old_.Start >= end) {
      old_.Start += length;
      old_.Stop += length;
    }
    track_->Relayout(at);
    return true;
  }

  ITimeline* slideshow_;
  ITimelineTrack* track_;
  TRange old_;  // the moving photo's range, kept in step with inserted room
};

// A source style after a photo left it: gone with its time when empty (the
// style before it then takes photos from the empty styles behind it), else
// it takes them itself.
void CloseUpSource(TNVTimelineService& service, TPhotoMover& mover, ITimelineTrack* track, IFlashSprite* source) {
  const Integer before = IndexOnTrack(track, source);
  const Integer index = mover.RemoveIfEmpty(source);
  service.PullPhotosIntoStyle(index >= 0 ? index : before - 1);
}

// Selects and focuses the photo's slot where the photo stands now; false
// when no slot of the row shows it.
bool FocusPhoto(TNVTimeLineMgr* mgr, ITimelineTrack* track, INVItemList* row, ITimelineObj* photo) {
  TComPtr<IFlashSprite> holder;
  const Integer style = StyleHolding(track, photo, holder);
  TComPtr<INVControlItem> slotItem =
      ItemAt(SubItemsOf(ItemAt(row, style).Get()).Get(), SlotOfPhoto(holder.Get(), photo));
  if (!slotItem) return false;
  slotItem->Select();
  mgr->SetFocusedItem(slotItem.Get());
  return true;
}

}  // namespace

bool TNVTimelineService::ReorderMainItems(TComPtr<INVControlItem>& dragged, TComPtr<INVControlItem>& hoverItem,
                                          TEnHandlerType type, TMediaTime, TMediaTime) {
  // The references are the operation's now (moving leaves the callers' nil).
  TComPtr<INVControlItem> item = std::move(dragged);
  TComPtr<INVControlItem> target = std::move(hoverItem);
  TComPtr<ITimeline> slideshow = Slideshow();
  TComPtr<ITimelineTrack> track = MainTrack();
  TComPtr<INVItemList> row = mgr_ ? mgr_->GetMainRow(0) : nullptr;
  if (type != tctReorder || !item || !target || SameObject(item.Get(), target.Get()) || !slideshow || !track || !row)
    return false;
  const Integer count = CountOf(row.Get());
  if (CountOf(track.Get()) != count) return false;
  const TTimelineItemKind targetKind = KindOf(target.Get());

  if (KindOf(item.Get()) == tikMainItem) {
    Integer from = IndexIn(row.Get(), item.Get());
    Integer to = targetKind == tikMainRow || targetKind == tikMainRowEmpty ? count
                 : targetKind == tikMainItem                                ? IndexIn(row.Get(), target.Get())
                 : targetKind == tikPhotoSlot ? IndexIn(row.Get(), ParentOf(target.Get()).Get())
                                              : -1;
    if (from < 0 || to < 0) return false;
    // Dropped on the next item, which is the last: the last moves in front.
    if (to == count - 1 && to == from + 1) std::swap(from, to);
    if (!(to > from + 1 || to < from)) return false;
    TComPtr<ITimelineObj> moved = ElementAt(track.Get(), from);
    TComPtr<ITimelineObj> last = ElementAt(track.Get(), count - 1);
    if (!moved || !last) return false;
    const TMediaTime targetPosition =
        to < count ? PositionOf(ElementAt(track.Get(), to).Get()) : RangeOf(last.Get()).Stop;
    slideshow->MoveRange(targetPosition, PositionOf(moved.Get()), RangeOf(moved.Get()).Stop);
    // The track puts the element in front of the one at `to`; the row puts
    // the entry at the index given.
    track->Move(to, from);
    row->Move(from, to > from ? to - 1 : to);
    UpdateMainTrack(std::min(from - 1, to));
    RebuildTimelineRows();
    if (TComPtr<INVControlItem> focused = mgr_->GetFocusedItem())
      SeekPlayerToTime(TNVTimeLineMgr::GetItemStart(focused.Get()));
    return true;
  }

  if (KindOf(item.Get()) != tikPhotoSlot) return false;
  TComPtr<INVControlItem> sourceItem = ParentOf(item.Get());
  const Integer from = IndexIn(row.Get(), sourceItem.Get());
  const Integer j = IndexIn(SubItemsOf(sourceItem.Get()).Get(), item.Get());
  Integer to = -1, k = 0;
  if (targetKind == tikPhotoSlot) {
    TComPtr<INVControlItem> destinationItem = ParentOf(target.Get());
    to = IndexIn(row.Get(), destinationItem.Get());
    k = IndexIn(SubItemsOf(destinationItem.Get()).Get(), target.Get());
    item->Deselect();
  } else if (targetKind == tikMainItem) {
    to = IndexIn(row.Get(), target.Get());
  }
  TComPtr<IFlashSprite> source = As<IFlashSprite>(ElementAt(track.Get(), from).Get());
  TComPtr<IFlashSprite> destination = As<IFlashSprite>(ElementAt(track.Get(), to).Get());
  TComPtr<ITimelineObj> photo = PhotoAt(source.Get(), j);
  if (!source || !destination || !photo || k < 0) return false;

  if (from == to) {
    const TRange old = RangeOf(photo.Get());
    const Integer slot = std::min(k, PhotoCountOf(source.Get()) - 1);
    if (slot == j || FAILED(source->MovePhoto(slot, j, -1))) return false;
    const TRange now = RangeOf(photo.Get());
    slideshow->MovePhotoRange(now.Start, now.Stop, old.Start, old.Stop);
  } else {
    TPhotoMover mover(slideshow.Get(), track.Get());
    TPhotoPlace place{destination, k};
    if (!mover.Move(photo.Get(), source.Get(), place)) return false;
    CloseUpSource(*this, mover, track.Get(), source.Get());
  }
  UpdateMainTrack(std::max(0, std::min(from, to) - 1));
  RebuildTimelineRows();
  FocusPhoto(mgr_, track.Get(), row.Get(), photo.Get());
  SeekPlayerToTime(RangeOf(photo.Get()).Start);
  return true;
}

bool TNVTimelineService::MoveSelectedMainItems(TComPtr<INVControlItem>& destinationItem) {
  TComPtr<INVControlItem> destination = std::move(destinationItem);
  TComPtr<ITimeline> slideshow = Slideshow();
  TComPtr<ITimelineTrack> track = MainTrack();
  TComPtr<INVItemList> row = mgr_ ? mgr_->GetMainRow(0) : nullptr;
  if (!slideshow || !track || !row) return false;
  const Integer count = CountOf(row.Get());
  if (CountOf(track.Get()) != count) return false;
  LogDebug(u"Adjust the order of medias!");

  // The selected elements in selection order, held rather than indexed: the
  // moves below change every index behind them.
  std::vector<TComPtr<ITimelineObj>> selected;
  row->FirstSelected();
  while (row->HasSelected()) {
    TComPtr<INVControlItem> item;
    row->CurrentSelected(item.Put());
    TComPtr<ITimelineObj> element = ElementAt(track.Get(), IndexIn(row.Get(), item.Get()));
    if (element) selected.push_back(element);
    row->NextSelected();
  }
  if (selected.empty()) return false;

  // The element the selection goes in front of: the first unselected one
  // from the destination on (none: the end).
  Integer d = destination ? IndexIn(row.Get(), destination.Get()) : count;
  if (d < 0) d = count;
  auto isSelected = [&](ITimelineObj* element) {
    return std::any_of(selected.begin(), selected.end(),
                       [&](const TComPtr<ITimelineObj>& s) { return SameObject(s.Get(), element); });
  };
  TComPtr<ITimelineObj> anchor;
  for (Integer i = d; i < count && !anchor; ++i)
    if (TComPtr<ITimelineObj> element = ElementAt(track.Get(), i); !isSelected(element.Get())) anchor = element;
  // One item dropped on the next one, which is the last: the two change
  // places (the item goes to the end).
  if (selected.size() == 1 && d == count - 1 && d == IndexOnTrack(track.Get(), selected.front().Get()) + 1)
    anchor.Reset();
  Integer lowest = d;
  for (const TComPtr<ITimelineObj>& element : selected) lowest = std::min(lowest, IndexOnTrack(track.Get(), element.Get()));

  // Each element in turn, in front of the anchor (behind the ones moved
  // before it); its time range moves along.
  std::vector<TComPtr<IFlashSprite>> leftBehind;  // styles that stood before a moved one
  for (const TComPtr<ITimelineObj>& element : selected) {
    const Integer from = IndexOnTrack(track.Get(), element.Get());
    const Integer to = anchor ? IndexOnTrack(track.Get(), anchor.Get()) : CountOf(track.Get());
    if (from < 0 || to == from || to == from + 1) continue;
    TComPtr<ITimelineObj> last = ElementAt(track.Get(), CountOf(track.Get()) - 1);
    const TMediaTime position = anchor ? PositionOf(anchor.Get()) : RangeOf(last.Get()).Stop;
    if (TComPtr<IFlashSprite> before = As<IFlashSprite>(ElementAt(track.Get(), from - 1).Get()))
      leftBehind.push_back(before);
    slideshow->MoveRange(position, PositionOf(element.Get()), RangeOf(element.Get()).Stop);
    track->Move(to, from);
    track->Relayout(std::min(from, to));
  }

  // Standard projects: the styles the moves closed up behind, and the ones
  // on both sides of the moved run, take photos from the empty styles after
  // them.
  if (IsStandardMode()) {
    for (const TComPtr<IFlashSprite>& style : leftBehind) PullPhotosIntoStyle(IndexOnTrack(track.Get(), style.Get()));
    const Integer first = IndexOnTrack(track.Get(), selected.front().Get());
    const Integer lastMoved = IndexOnTrack(track.Get(), selected.back().Get());
    PullPhotosIntoStyle(first - 1);
    PullPhotosIntoStyle(lastMoved);
  }
  mgr_->SetFocusedItem(nullptr);
  row->ClearSelection();
  UpdateMainTrack(std::max(0, lowest));
  RebuildTimelineRows();
  return false;
}

bool TNVTimelineService::MoveSelectedPhotos(TComPtr<INVControlItem>& destinationItem) {
  TComPtr<INVControlItem> destination = std::move(destinationItem);
  TComPtr<ITimeline> slideshow = Slideshow();
  TComPtr<ITimelineTrack> track = MainTrack();
  TComPtr<INVItemList> row = mgr_ ? mgr_->GetMainRow(0) : nullptr;
  if (!slideshow || !track || !row || KindOf(destination.Get()) != tikPhotoSlot) return false;
  TComPtr<INVControlItem> destinationStyleItem = ParentOf(destination.Get());
  const Integer destinationIndex = IndexIn(row.Get(), destinationStyleItem.Get());
  TPhotoPlace place{As<IFlashSprite>(ElementAt(track.Get(), destinationIndex).Get()),
                    IndexIn(SubItemsOf(destinationStyleItem.Get()).Get(), destination.Get())};
  if (!place.Style || place.Slot < 0) return false;
  Integer lowest = std::min(destinationIndex, CountOf(track.Get()));

  // The selected photos in selection order (styles in the order they were
  // selected, each style's slots in theirs).
  std::vector<TComPtr<ITimelineObj>> selected;
  row->FirstSelected();
  while (row->HasSelected()) {
    TComPtr<INVControlItem> item;
    row->CurrentSelected(item.Put());
    const Integer index = IndexIn(row.Get(), item.Get());
    TComPtr<IFlashSprite> style = As<IFlashSprite>(ElementAt(track.Get(), index).Get());
    if (!style) return false;
    lowest = std::min(lowest, index);
    TComPtr<INVItemList> slots = SubItemsOf(item.Get());
    slots->FirstSelected();
    while (slots->HasSelected()) {
      TComPtr<INVControlItem> slot;
      slots->CurrentSelected(slot.Put());
      TComPtr<ITimelineObj> photo = PhotoAt(style.Get(), IndexIn(slots.Get(), slot.Get()));
      if (!photo) break;
      selected.push_back(photo);
      slots->NextSelected();
    }
    row->NextSelected();
  }
  // A destination slot behind a selected run of its own style stands at
  // the front of that run.
  auto selectedAt = [&](Integer slot) {
    TComPtr<ITimelineObj> photo = PhotoAt(place.Style.Get(), slot);
    return photo && std::any_of(selected.begin(), selected.end(),
                                [&](const TComPtr<ITimelineObj>& s) { return SameObject(s.Get(), photo.Get()); });
  };
  while (place.Slot > 0 && selectedAt(place.Slot - 1)) --place.Slot;

  mgr_->SetFocusedItem(nullptr);
  row->ClearSelection();
  if (selected.empty()) return false;
  LogDebug(u"Adjust the order of photo in style!");

  TPhotoMover mover(slideshow.Get(), track.Get());
  std::vector<TComPtr<IFlashSprite>> sources;
  TComPtr<ITimelineObj> lastPlaced;
  for (const TComPtr<ITimelineObj>& photo : selected) {
    // Where the photo is now: a full destination may have passed it on to
    // a new empty style since it was selected.
    TComPtr<IFlashSprite> source;
    if (StyleHolding(track.Get(), photo.Get(), source) < 0 || !mover.Move(photo.Get(), source.Get(), place)) continue;
    lastPlaced = photo;
    if (std::none_of(sources.begin(), sources.end(),
                     [&](const TComPtr<IFlashSprite>& known) { return SameObject(known.Get(), source.Get()); }))
      sources.push_back(source);
  }
  for (const TComPtr<IFlashSprite>& source : sources) CloseUpSource(*this, mover, track.Get(), source.Get());
  UpdateMainTrack(std::max(0, lowest));
  RebuildTimelineRows();
  // Focus on the last photo placed.
  if (FocusPhoto(mgr_, track.Get(), row.Get(), lastPlaced.Get()))
    SeekPlayerToTime(RangeOf(lastPlaced.Get()).Start);
  else if (TComPtr<INVControlItem> focused = mgr_->GetFocusedItem()) {
    SeekPlayerToTime(TNVTimeLineMgr::GetItemStart(focused.Get()));
  }
  return true;
}
