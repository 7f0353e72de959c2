/*
 * Turns the resource fills' list calls into items and groups of a photo view. The overloads at the
 * end find the view's adapter through For and pass it on to the fill that writes to a list.
 * AddItem keeps a copy of each record and stores its address in the item's data, and RecordOf
 * turns that address back into the record. Items and records therefore have to be cleared
 * together, through ClearItems.
 */
#include "resources/PhotoViewResourceList.h"

#include "controls/lists/KXPhotoView.h"
#include "resources/Favorites.h"
#include "resources/RQResource.h"
#include "resources/StyleRes.h"
#include "resources/TransMotionLists.h"

// Naming the view as owner does two things: the view frees the adapter, and For can find it again
// among the view's components.
TPhotoViewResourceList::TPhotoViewResourceList(TKXPhotoView& View) : TComponent(&View), view_(View) {}

TPhotoViewResourceList& TPhotoViewResourceList::For(TKXPhotoView& View) {
  for (int i = 0; i < View.ComponentCount(); ++i)
    if (auto* adapter = dynamic_cast<TPhotoViewResourceList*>(View.Components(i))) return *adapter;
  return *new TPhotoViewResourceList(View);
}

const TResourceListItem* TPhotoViewResourceList::RecordOf(TKXPhotoView& View, const TListItem* Item) {
  if (!Item) return nullptr;
  // The address is only compared, and handed out only when it matches a kept record, so an item
  // whose data is something else gives null. The search walks all the records, so its cost grows
  // with the list.
  const auto* data = static_cast<const TResourceListItem*>(Item->Data());
  for (const TResourceListItem& record : For(View).records_)
    if (&record == data) return data;
  return nullptr;
}

void TPhotoViewResourceList::BeginUpdate() { view_.Items()->BeginUpdate(); }

void TPhotoViewResourceList::EndUpdate() { view_.Items()->EndUpdate(); }

void TPhotoViewResourceList::ClearItems() {
  // The items go first: none may point at a record that is gone.
  view_.Items()->ClearPhotos();
  records_.clear();
}

void TPhotoViewResourceList::SetGroupView(bool on) { view_.SetGroupView(on); }

void TPhotoViewResourceList::ClearGroups() { view_.Groups()->Clear(); }

bool TPhotoViewResourceList::HasGroup(Integer id) const { return view_.Groups()->FindItemByID(id) != nullptr; }

void TPhotoViewResourceList::AddGroup(Integer id, const UnicodeString& heading) {
  view_.Groups()->AddGroup(id, heading, UnicodeString());
}

void TPhotoViewResourceList::AddItem(const TResourceListItem& item) {
  // Adding at the end of a deque leaves references to its other elements valid. A vector could
  // move its records as it grows and leave the earlier items' data dangling.
  records_.push_back(item);
  const TResourceListItem& record = records_.back();
  TKXPhotoItem* photo =
      view_.Items()->AddFileItem(record.Caption, record.Thumbnail.empty() ? record.FileName : record.Thumbnail);
  // The cast only satisfies SetData's parameter; RecordOf reads the pointer back as const.
  photo->SetData(const_cast<TResourceListItem*>(&record));
  // A negative id means no group, while 0 is a group like any other.
  if (record.GroupId >= 0) photo->SetGroupID(record.GroupId);
}

void FillTransitionView(TKXPhotoView& View, Integer Mode, const UnicodeString& KindCaption) {
  // The adapter is not a TKXPhotoView, so this picks the overload that takes a list and does not
  // call itself.
  FillTransitionView(TPhotoViewResourceList::For(View), Mode, KindCaption);
}
void FillMotionView(TKXPhotoView& View, Integer Mode) { FillMotionView(TPhotoViewResourceList::For(View), Mode); }
void FillFavoriteTransitionView(TKXPhotoView& View) { FillFavoriteTransitionView(TPhotoViewResourceList::For(View)); }
void FillFavoriteMotionView(TKXPhotoView& View) { FillFavoriteMotionView(TPhotoViewResourceList::For(View)); }
void FillFavoriteClipArtView(TKXPhotoView& View) { FillFavoriteClipArtView(TPhotoViewResourceList::For(View)); }
void FillStyleView(TKXPhotoView& View, const UnicodeString& CategoryName, bool AllCategories, bool Unused) {
  FillStyleView(TPhotoViewResourceList::For(View), CategoryName, AllCategories, Unused);
}
void FillFavoriteStyleView(TKXPhotoView& View, TStrings& List) {
  FillFavoriteStyleView(TPhotoViewResourceList::For(View), List);
}
void FillEffectView(const TRQResource& Resource, TKXPhotoView& View) {
  Resource.FillEffectView(TPhotoViewResourceList::For(View));
}
void FillIntroCreditView(const TRQResource& Resource, TKXPhotoView& View) {
  Resource.FillIntroCreditView(TPhotoViewResourceList::For(View));
}
void FillSoundView(const TRQResource& Resource, TKXPhotoView& View) {
  Resource.FillSoundView(TPhotoViewResourceList::For(View));
}
void FillClipArtView(const TRQResource& Resource, Integer Mode, const UnicodeString& GroupCaption, TKXPhotoView& View) {
  Resource.FillClipArtView(Mode, GroupCaption, TPhotoViewResourceList::For(View));
}
