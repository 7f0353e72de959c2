#pragma once
// The resource fills written into a photo view: TPhotoViewResourceList
// adapts a TKXPhotoView to the fills' list (ResourceList.h), and the fill
// functions below take the view directly.
//
// Each view gets one adapter, made on its first fill and owned by the view
// (freed with it). The adapter keeps every item's record (caption, file,
// picture, group, id): the item's Data points at it until the list is
// cleared. An item with a picture of its own shows that picture; its record
// still names the file that applying it uses.
//
// Main thread only.
#include <deque>

#include "resources/ResourceList.h"
#include "platform/vcl/Component.h"

class TKXPhotoView;
class TListItem;
class TRQResource;
class TStrings;

class TPhotoViewResourceList : public TComponent, public IResourceList {
public:
  // The view's adapter, made on first use.
  static TPhotoViewResourceList& For(TKXPhotoView& View);
  // The record of an item of View that its adapter added; nil for any other.
  static const TResourceListItem* RecordOf(TKXPhotoView& View, const TListItem* Item);

  void BeginUpdate() override;
  void EndUpdate() override;
  void ClearItems() override;
  void SetGroupView(bool on) override;
  void ClearGroups() override;
  bool HasGroup(Integer id) const override;
  void AddGroup(Integer id, const UnicodeString& heading) override;
  void AddItem(const TResourceListItem& item) override;

private:
  explicit TPhotoViewResourceList(TKXPhotoView& View);
  TKXPhotoView& view_;
  std::deque<TResourceListItem> records_;
};

// The fills, onto a photo view.
void FillTransitionView(TKXPhotoView& View, Integer Mode, const UnicodeString& KindCaption);
void FillMotionView(TKXPhotoView& View, Integer Mode);
void FillFavoriteTransitionView(TKXPhotoView& View);
void FillFavoriteMotionView(TKXPhotoView& View);
void FillFavoriteClipArtView(TKXPhotoView& View);
void FillStyleView(TKXPhotoView& View, const UnicodeString& CategoryName, bool AllCategories, bool Unused = false);
void FillFavoriteStyleView(TKXPhotoView& View, TStrings& List);
void FillEffectView(const TRQResource& Resource, TKXPhotoView& View);
void FillIntroCreditView(const TRQResource& Resource, TKXPhotoView& View);
void FillSoundView(const TRQResource& Resource, TKXPhotoView& View);
void FillClipArtView(const TRQResource& Resource, Integer Mode, const UnicodeString& GroupCaption, TKXPhotoView& View);
