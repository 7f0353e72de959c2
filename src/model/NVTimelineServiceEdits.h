#pragma once
// Readers the edit families of the timeline service (deletes, view edits,
// reorders, transitions) share on top of the service's own: an element's
// range as one value, a style's photos, a style item's photo slots. Each
// answers a neutral value (an empty range, nil, -1) when what it reads is
// missing; none changes anything.
//
// Main thread only, like the service. Internal to src/model.
#include "companions/include/AVElement_TLB.h"
#include "model/NVTimelineServiceInternal.h"

namespace nvtls {

struct TRange {
  TMediaTime Start = 0;
  TMediaTime Stop = 0;
  TMediaTime Length() const { return Stop - Start; }
  friend bool operator==(const TRange&, const TRange&) = default;
};

inline TRange RangeOf(IUnknown* object) {
  TRange range;
  TimesOf(object, range.Start, range.Stop);
  return range;
}

inline bool SetRangeOf(IUnknown* object, TRange range) {
  TComPtr<ITimelineObj> element = As<ITimelineObj>(object);
  return element && SUCCEEDED(element->SetTimes(range.Start, range.Stop));
}

inline Integer IndexOnTrack(ITimelineTrack* track, IUnknown* element) {
  Integer index = -1;
  TComPtr<ITimelineObj> obj = As<ITimelineObj>(element);
  if (track && obj) track->IndexOf(obj.Get(), &index);
  return index;
}

inline bool IsEmptyStyleElement(IUnknown* element) {
  TComPtr<IFlashSprite> style = As<IFlashSprite>(element);
  WordBool empty = WordFalse;
  return style && SUCCEEDED(style->IsEmptyStyle(&empty)) && empty;
}

inline TComPtr<ITimelineObj> PhotoAt(IFlashSprite* style, Integer slot) {
  TComPtr<ITimelineObj> photo;
  if (style && slot >= 0) style->GetPhoto(slot, photo.Put());
  return photo;
}

inline bool SameObject(IUnknown* a, IUnknown* b) {
  return a && b && As<IUnknown>(a).Get() == As<IUnknown>(b).Get();
}

// The slot holding the photo; -1 when the style does not hold it.
inline Integer SlotOfPhoto(IFlashSprite* style, IUnknown* photo) {
  const Integer count = PhotoCountOf(style);
  for (Integer slot = 0; slot < count; ++slot)
    if (SameObject(PhotoAt(style, slot).Get(), photo)) return slot;
  return -1;
}

// The view component behind the manager; nil without one.
inline INVTimelineMgr* ViewOf(TNVTimeLineMgr* mgr) { return mgr ? mgr->Timeline() : nullptr; }

// The view's intro or credit item; nil while it is not shown.
inline TComPtr<INVControlItem> TitleItem(TNVTimeLineMgr* mgr, bool credit) {
  TComPtr<INVControlItem> item;
  if (INVTimelineMgr* view = ViewOf(mgr)) credit ? view->GetCreditItem(item.Put()) : view->GetIntroItem(item.Put());
  return item;
}

// A style item's photo-slot list; nil for other items.
inline TComPtr<INVItemList> SubItemsOf(INVControlItem* item) {
  TComPtr<INVItemList> list;
  if (TComPtr<INVVideoItemInfo> info = TNVTimeLineMgr::GetVideoItemInfo(item)) info->GetSubItems(list.Put());
  return list;
}

}  // namespace nvtls
