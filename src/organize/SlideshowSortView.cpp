/*
 * Shows the media of one timeline track as a photo grid and turns what the user does there into
 * changes of the document or calls back to the organize page. LoadTrack stores the track and
 * Reload fills the grid, storing each timeline element in its item, where sorting, reordering and
 * drawing find it again. Sorting and dragging change the grid first, and ApplyOrderToDocument then
 * copies the grid's order into the document; deleting goes the other way, document first and grid
 * second. The document has to be set before these changes can reach it, while adding, editing and
 * turning need the page's callbacks.
 */
#include "organize/SlideshowSortView.h"

#include "organize/OrganizeMediaOps.h"

#include <algorithm>
#include <locale>
#include <numeric>

#include "skin/GDIPOBJ.h"
#include "controls/KXButton.h"
#include "controls/KXExtCtrls.h"
#include "controls/lists/KXPhotoView.h"
#include "controls/KXSkinButton.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "controls/GlobalHelpers.h"
#include "core/LogUtils.h"
#include "core/MultiLang.h"
#include "core/WideFileUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/user/WinMessages.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Menus.h"
#include "model/NVProject.h"
#include "model/OrganizeSlideshowServer.h"

namespace {

// Constructed during static initialization for its effect alone; no code here reads it.
const TClassRegistration registration{TSlideshowSortFrame::StaticClass()};

// The thumbnail sizes of the view sizes 1, 2 and 3.
struct TViewSize {
  int width, height;
};
// Indexed with the view size minus 1, so view size 2 gives 80 x 73. The widths 40 and 80 are also
// compared against in MediaLabelPlace and pmViewStylePopup, and AfterConstruction starts with 120
// x 110, so a changed size has to be changed there as well.
constexpr TViewSize kViewSizes[] = {{40, 37}, {80, 73}, {120, 110}};


// Ranks of the texts under the user's locale collation, letters compared
// without their case first (as the C locale alone would put every capital
// before every small letter); ties keep their order.
std::vector<int> CollationRanks(const std::vector<UnicodeString>& texts) {
  // Has to live as long as the key lambda is used: the collate facet below is a reference into
  // this locale.
  std::locale locale;
  try {
    // The empty name asks for the locale set in the user's environment; the constructor throws
    // when that name is not known to the system.
    locale = std::locale("");
  } catch (const std::runtime_error&) {
    locale = std::locale::classic();  // an unknown locale in the environment
  }
  const auto& collate = std::use_facet<std::collate<char>>(locale);
  auto key = [&collate](const UnicodeString& text) {
    const std::string utf8 = UTF8Encode(text);
    // Transformed strings compare byte by byte in the order the locale would give the texts. Each
    // text is thus transformed twice in all, not at every comparison of the sort.
    return collate.transform(utf8.data(), utf8.data() + utf8.size());
  };
  std::vector<std::pair<std::string, std::string>> keys;
  keys.reserve(texts.size());
  // The pair compares its lower-case key first; the key with the original case decides only
  // between texts that are equal without it.
  for (const UnicodeString& text : texts) keys.emplace_back(key(AnsiLowerCase(text)), key(text));
  std::vector<int> order(texts.size());
  std::iota(order.begin(), order.end(), 0);
  // Sorts positions, not texts, so the caller's vector stays as it is. Equal pairs keep their
  // input order because the sort is stable.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return keys[a] < keys[b]; });
  std::vector<int> ranks(texts.size());
  // Turns the order around, from "which text comes i-th" to "which place text i has". The texts c,
  // a, b give the order 1, 2, 0 and so the ranks 2, 0, 1: the first text belongs in the last
  // place.
  for (size_t i = 0; i < order.size(); ++i) ranks[order[i]] = static_cast<int>(i);
  return ranks;
}

}  // namespace

// The limits are inclusive and tested from small to large, so a width between two view sizes takes
// the values of the larger one: 80 gives a label 15 pixels above the bottom, 81 already gives 20.
// The sideways shift applies up to a width of 40.
TMediaLabelPlace MediaLabelPlace(int thumbWidth) {
  if (thumbWidth <= 40) return {5, 10, 5};
  if (thumbWidth <= 80) return {8, 15, 0};
  return {8, 20, 0};
}

// The strings are the names by which the design finds the components and handlers, so their odd
// spellings (miAddBalckClip, pmNomalView) have to stay the same here and in the design. The grid's
// own handlers are missing from the table because AfterConstruction connects them in code.
LUMIVO_PUBLISHED(TSlideshowSortFrame) {
  p.Field(u"imgBtnStatus", &TSlideshowSortFrame::imgBtnStatus)
   .Field(u"btnAdd", &TSlideshowSortFrame::btnAdd)
   .Field(u"btnAddMedia", &TSlideshowSortFrame::btnAddMedia)
   .Field(u"btnRotateClockwise", &TSlideshowSortFrame::btnRotateClockwise)
   .Field(u"btnRotateCounterClockwise", &TSlideshowSortFrame::btnRotateCounterClockwise)
   .Field(u"btnEdit", &TSlideshowSortFrame::btnEdit)
   .Field(u"btnDelete", &TSlideshowSortFrame::btnDelete)
   .Field(u"btnSort", &TSlideshowSortFrame::btnSort)
   .Field(u"btnViewstyle", &TSlideshowSortFrame::btnViewstyle)
   .Field(u"btnSwitch", &TSlideshowSortFrame::btnSwitch)
   .Field(u"pvVideoTrack", &TSlideshowSortFrame::pvVideoTrack)
   .Field(u"pmsort", &TSlideshowSortFrame::pmsort)
   .Field(u"DataPictureTaken1", &TSlideshowSortFrame::DataPictureTaken1)
   .Field(u"DataModified1", &TSlideshowSortFrame::DataModified1)
   .Field(u"FileName1", &TSlideshowSortFrame::FileName1)
   .Field(u"Random1", &TSlideshowSortFrame::Random1)
   .Field(u"pmAdd", &TSlideshowSortFrame::pmAdd)
   .Field(u"miAddPhotoAndVideo", &TSlideshowSortFrame::miAddPhotoAndVideo)
   .Field(u"miAddBalckClip", &TSlideshowSortFrame::miAddBalckClip)
   .Field(u"miFromDevice", &TSlideshowSortFrame::miFromDevice)
   .Field(u"miAddFromDVCamcorder", &TSlideshowSortFrame::miAddFromDVCamcorder)
   .Field(u"pmViewStyle", &TSlideshowSortFrame::pmViewStyle)
   .Field(u"pmListView", &TSlideshowSortFrame::pmListView)
   .Field(u"pmSmallView", &TSlideshowSortFrame::pmSmallView)
   .Field(u"pmNomalView", &TSlideshowSortFrame::pmNomalView)
   .Field(u"pmLargeView", &TSlideshowSortFrame::pmLargeView)
   .Field(u"N1", &TSlideshowSortFrame::N1)
   .Field(u"pmEditPhoto", &TSlideshowSortFrame::pmEditPhoto)
   .Field(u"pmEditVideo", &TSlideshowSortFrame::pmEditVideo)
   .Field(u"actList", &TSlideshowSortFrame::actList)
   .Field(u"actPictureTaken", &TSlideshowSortFrame::actPictureTaken)
   .Field(u"actDataModified", &TSlideshowSortFrame::actDataModified)
   .Field(u"actFileName", &TSlideshowSortFrame::actFileName)
   .Field(u"actRandom", &TSlideshowSortFrame::actRandom)
   .Field(u"actEdit", &TSlideshowSortFrame::actEdit)
   .Field(u"actDelete", &TSlideshowSortFrame::actDelete)
   .Method(u"btnAddClick", &TSlideshowSortFrame::btnAddClick)
   .Method(u"miAddPhotoAndVideoClick", &TSlideshowSortFrame::miAddPhotoAndVideoClick)
   .Method(u"miAddBalckClipClick", &TSlideshowSortFrame::miAddBalckClipClick)
   .Method(u"miFromDeviceClick", &TSlideshowSortFrame::miFromDeviceClick)
   .Method(u"miAddFromDVCamcorderClick", &TSlideshowSortFrame::miAddFromDVCamcorderClick)
   .Method(u"btnAddMediaClick", &TSlideshowSortFrame::btnAddMediaClick)
   .Method(u"actEditExecute", &TSlideshowSortFrame::actEditExecute)
   .Method(u"actDeleteExecute", &TSlideshowSortFrame::actDeleteExecute)
   .Method(u"btnRotateClockwiseClick", &TSlideshowSortFrame::btnRotateClockwiseClick)
   .Method(u"btnRotateCounterClockwiseClick", &TSlideshowSortFrame::btnRotateCounterClockwiseClick)
   .Method(u"actPictureTakenExecute", &TSlideshowSortFrame::actPictureTakenExecute)
   .Method(u"actDataModifiedExecute", &TSlideshowSortFrame::actDataModifiedExecute)
   .Method(u"actFileNameExecute", &TSlideshowSortFrame::actFileNameExecute)
   .Method(u"actRandomExecute", &TSlideshowSortFrame::actRandomExecute)
   .Method(u"btnSortClick", &TSlideshowSortFrame::btnSortClick)
   .Method(u"btnViewstyleClick", &TSlideshowSortFrame::btnViewstyleClick)
   .Method(u"pmListViewClick", &TSlideshowSortFrame::pmListViewClick)
   .Method(u"pmSmallViewClick", &TSlideshowSortFrame::pmSmallViewClick)
   .Method(u"pmNomalViewClick", &TSlideshowSortFrame::pmNomalViewClick)
   .Method(u"pmLargeViewClick", &TSlideshowSortFrame::pmLargeViewClick)
   .Method(u"pmViewStylePopup", &TSlideshowSortFrame::pmViewStylePopup)
   .Method(u"btnSwitchClick", &TSlideshowSortFrame::btnSwitchClick)
   .Method(u"actListUpdate", &TSlideshowSortFrame::actListUpdate);
}

TSlideshowSortFrame::TSlideshowSortFrame(TComponent* owner) : TSkinFrame(owner) {}

TSlideshowSortFrame::~TSlideshowSortFrame() {
  // The pointer is still null if the design was never read into the frame.
  if (pvVideoTrack) {
    // Both handlers capture this frame. They are taken off before the grid is torn down, since an
    // event raised during that teardown would call into a frame that is already destroyed.
    pvVideoTrack->OnChange = nullptr;
    pvVideoTrack->OnSelectItem = nullptr;
    // Ends the background building of thumbnails while the grid and its items still exist.
    pvVideoTrack->Items()->StopThumbThread();
  }
}

void TSlideshowSortFrame::AfterConstruction() {
  // Has to come first: it fills the component pointers, which are null until then and are used by
  // everything below.
  TSkinFrame::AfterConstruction();
  TranslateFrame(this);
  // The wider add button pushes the rest of the row to the right. The edit button runs from 275 to
  // 355 and the delete button starts at 365, which leaves 10 pixels between them; widening one
  // button means moving all that follow.
  if (GetCurrentLanguageCode() != u"ENU") {
    btnAdd->SetWidth(110);
    btnAddMedia->SetLeft(119);
    btnRotateClockwise->SetLeft(149);
    btnRotateCounterClockwise->SetLeft(212);
    btnEdit->SetBounds(275, btnEdit->Top(), 80, btnEdit->Height());
    btnDelete->SetBounds(365, btnDelete->Top(), 80, btnDelete->Height());
  }
  TKXPhotoView* grid = pvVideoTrack;
  // The grid's events (the photo view publishes none).
  grid->OnDblClick = [this](TObject* sender) { pvVideoTrackDblClick(sender); };
  grid->OnKeyDown = [this](TObject* sender, Word& key, TShiftState shift) { pvVideoTrackKeyDown(sender, key, shift); };
  grid->OnDragDrop = [this](TObject* sender, TObject* source, int x, int y) {
    pvVideoTrackDragDrop(sender, source, x, y);
  };
  grid->OnChange = [this](TObject* sender, TListItem* item, TItemChange change) {
    pvVideoTrackChange(sender, item, change);
  };
  grid->OnSelectItem = [this](TObject* sender, TListItem* item, bool selected) {
    pvVideoTrackSelectItem(sender, item, selected);
  };
  grid->OnAdvancedCustomDrawItem = [this](TCustomListView* sender, TListItem* item, TCustomDrawState state,
                                          TCustomDrawStage stage, bool& defaultDraw) {
    pvVideoTrackAdvancedCustomDrawItem(sender, item, state, stage, defaultDraw);
  };
  // Runs before a thumbnail is built and may change the rectangle the picture goes into, whereas
  // the custom draw handler above paints over the finished item.
  grid->OnBeforeBuildThumb = [this](IPhotoThumbItem* item, TCanvas* canvas, TRect& rect, bool& defaultDraw) {
    pvVideoTrackBeforeBuildThumb(item, canvas, rect, defaultDraw);
  };
  grid->SetBorderStyle(bsNone);
  grid->SetMultiSelect(true);
  grid->SetReadOnly(true);
  grid->SetBorderColor(static_cast<TColor>(5986131));
  grid->SetPhotoViewStyle(kxwThumbnail);
  grid->SetIconMargins(TRect(10, 10, 10, 10));
  grid->SetCanDragPhoto(true);
  grid->SetCanChangeOrder(true);
  grid->SetHideLabels(true);
  grid->SetThumbBorderColor(clWhite);
  // The same settings as view size 3 in SetViewSize; keep the two in step, or the first display
  // will differ from choosing the large view in the menu.
  grid->SetThumbnailSize(tsCustom);
  grid->SetCustomThumbWidth(120);
  grid->SetCustomThumbHeight(110);
  grid->SetPictureFrame(MediaItemFrame());
  UpdateSortButton();
}

Integer TSlideshowSortFrame::ProjectMode() const { return document_ ? document_->GetMode() : 0; }

void TSlideshowSortFrame::LoadTrack(ITimelineTrack* track) {
  // A null track is accepted and leaves an empty grid after Reload.
  track_ = track;
  Reload();
}

void TSlideshowSortFrame::Reload() {
  TKXPhotoList* items = pvVideoTrack->Items();
  // The thread is stopped before the items are cleared, so that it cannot be working on an item
  // that is being removed.
  items->StopThumbThread();
  items->ClearPhotos();
  // The grid stays empty when there is no track, when the track is not a main track or when it
  // yields no media list.
  const TComPtr<IMainTrack> main = track_ ? track_.As<IMainTrack>() : nullptr;
  TComPtr<IMediaList> list;
  if (main && SUCCEEDED(main->GetMediaList(list.Put())) && list) {
    Integer count = 0;
    // A failed call counts as an empty list, whatever it may have left in count.
    if (FAILED(list->GetCount(&count))) count = 0;
    // While the update count is not zero, the two drawing handlers leave out the background and
    // the number labels. Every BeginUpdate therefore needs its EndUpdate, and the loop skips a bad
    // element with continue, not with return.
    items->BeginUpdate();
    for (Integer i = 0; i < count; ++i) {
      TComPtr<ITimelineObj> element;
      if (FAILED(list->GetItem(i, element.Put())) || !element) continue;
      TKXPhotoItem* item =
          items->AddFileItem(WideExtractFileName(GetMediaFileName(element.Get())), MediaItemPicture(element.Get()));
      // ItemElement reads this pointer back from the item. It is the one link between a grid item
      // and its element, and sorting, reordering, drawing and the turn buttons depend on it.
      item->SetData(element.Get());
    }
    items->EndUpdate();
  }
  // Also needed when nothing was loaded, since the old items have been cleared by then.
  UpdateSortButton();
}

void TSlideshowSortFrame::UpdateAddMenus(Integer projectMode) {
  miAddBalckClip->SetCaption(GetLangString(u"PM_AddBlankClip"));
  miFromDevice->SetCaption(GetLangString(u"PM_AddFromDevice"));
  miAddFromDVCamcorder->SetCaption(GetLangString(u"PM_AddFromDV"));
  // Mode 1 offers videos and the DV camcorder; every other mode gets the photo caption and no
  // camcorder item.
  const bool advanced = projectMode == 1;
  miAddPhotoAndVideo->SetCaption(GetLangString(advanced ? u"PM_AddFromPhotoVideo" : u"PM_AddPhoto"));
  miAddFromDVCamcorder->SetVisible(advanced);
  miFromDevice->SetVisible(true);
}

// ---- Adding and editing go to the page -----------------------------------------------------------------
void TSlideshowSortFrame::btnAddClick(TObject*) {
  if (OnAddMedia) OnAddMedia(TMediaSourceKind::Files);
}
void TSlideshowSortFrame::miAddPhotoAndVideoClick(TObject* sender) { btnAddClick(sender); }
void TSlideshowSortFrame::miAddBalckClipClick(TObject*) {
  if (OnAddMedia) OnAddMedia(TMediaSourceKind::BlankSlide);
}
void TSlideshowSortFrame::miFromDeviceClick(TObject*) {
  if (OnAddMedia) OnAddMedia(TMediaSourceKind::Device);
}
void TSlideshowSortFrame::miAddFromDVCamcorderClick(TObject*) {
  if (OnAddMedia) OnAddMedia(TMediaSourceKind::DVCamcorder);
}
// The menu opens below btnAdd, not below the button that was clicked.
void TSlideshowSortFrame::btnAddMediaClick(TObject*) { PopupMenuBelow(btnAdd, pmAdd); }
void TSlideshowSortFrame::btnSortClick(TObject*) { PopupMenuBelow(btnSort, pmsort); }
void TSlideshowSortFrame::btnViewstyleClick(TObject*) { PopupMenuBelow(btnViewstyle, pmViewStyle); }
void TSlideshowSortFrame::btnSwitchClick(TObject*) {
  if (OnCollapse) OnCollapse(true);
}

void TSlideshowSortFrame::pvVideoTrackDblClick(TObject*) {
  // A double click on a clip edits it; with no clip selected, as on an empty grid, it starts
  // adding files.
  if (pvVideoTrack->Selected()) EditSelected();
  else if (OnAddMedia) OnAddMedia(TMediaSourceKind::Files);
}

void TSlideshowSortFrame::actEditExecute(TObject*) {
  if (pvVideoTrack->Selected()) EditSelected();
}

void TSlideshowSortFrame::EditSelected() {
  TListItem* selected = pvVideoTrack->Selected();
  if (!selected) return;
  // The clip is named by its place in the grid, which the page takes as the media index.
  if (OnEditClip) OnEditClip(selected->Index(), false);
  if (TOrganizeFrame::ItemElement(selected)) RefreshCover();
  TKXPhotoList* items = pvVideoTrack->Items();
  // Every thumbnail is rebuilt, not just the edited one, so the whole grid shows the state after
  // the editor has closed.
  for (int i = 0; i < items->Count(); ++i) items->GetItem(i)->RebuildThumb();
}

void TSlideshowSortFrame::RefreshCover() {
  // Without a document there is no current slideshow to name, so the call is dropped silently.
  if (OnRefreshCover && document_) OnRefreshCover(document_->GetCurrentSlideshowIndex());
}

void TSlideshowSortFrame::btnRotateClockwiseClick(TObject*) {
  if (OnRotate) OnRotate(3);
}
void TSlideshowSortFrame::btnRotateCounterClockwiseClick(TObject*) {
  if (OnRotate) OnRotate(1);
}

// ---- Deleting ------------------------------------------------------------------------------------------------
void TSlideshowSortFrame::actDeleteExecute(TObject*) { DeleteSelected(); }

void TSlideshowSortFrame::DeleteSelected() {
  // The Delete key gets here without asking whether actDelete is enabled, so an empty selection
  // has to be handled here.
  const int count = pvVideoTrack->SelCount();
  if (count == 0 || !document_ || !track_) return;
  // A single clip is deleted without a question; for several, any answer other than Yes leaves
  // everything as it was.
  if (count > 1 && ShowSkinMsgBox(GetLangString(u"INF_DeleteSelectClip"), static_cast<int>(TMsgBoxKind::Question),
                                TMsgBoxAnswer::Destroys) != mrYes)
    return;
  const std::vector<TKXPhotoItem*> selected = pvVideoTrack->GetSelectedList();
  std::vector<Integer> indexes;
  // The indexes are collected before anything is removed, because each removal moves the items
  // behind it forward.
  for (TKXPhotoItem* item : selected) indexes.push_back(item->Index());
  Integer remembered = indexes.front();
  RemoveMediaAt(*document_, track_.Get(), indexes);
  // Works from the back of the selection through item pointers, so it does not depend on indexes
  // that shift during the loop.
  for (auto it = selected.rbegin(); it != selected.rend(); ++it) (*it)->Delete();
  TKXPhotoList* items = pvVideoTrack->Items();
  // Keeps the selection near the deleted place. If items 3 and 4 of five are deleted, three remain
  // and 3 is lowered to 2, the new last item. An emptied grid gives -1, which is not used, because
  // the next test then refreshes the cover.
  if (remembered > items->Count() - 1) remembered = items->Count() - 1;
  if (items->Count() == 0) RefreshCover();
  else pvVideoTrack->SetItemIndex(remembered);
  UpdateSortButton();
}

void TSlideshowSortFrame::pvVideoTrackKeyDown(TObject*, Word& key, TShiftState shift) {
  // Letter keys arrive as virtual key codes, which equal the capital letters, so this matches with
  // or without Shift.
  if (key == 'A' && shift.Contains(ssCtrl)) pvVideoTrack->SelectAll();
  else if (key == VK_DELETE) actDeleteExecute(this);
  UpdateSortButton();
}

// ---- Sorting ----------------------------------------------------------------------------------------------
void TSlideshowSortFrame::actPictureTakenExecute(TObject*) { SortBy(TMediaSortKey::DateTaken); }
void TSlideshowSortFrame::actDataModifiedExecute(TObject*) { SortBy(TMediaSortKey::DateModified); }
void TSlideshowSortFrame::actFileNameExecute(TObject*) { SortBy(TMediaSortKey::FileName); }
void TSlideshowSortFrame::actRandomExecute(TObject*) { SortBy(TMediaSortKey::Random); }

void TSlideshowSortFrame::SortBy(TMediaSortKey key) {
  TKXPhotoList* items = pvVideoTrack->Items();
  // The items show the elements' thumbnail files: the keys come from the
  // media files and the photos themselves.
  std::vector<UnicodeString> captions;
  for (int i = 0; i < items->Count(); ++i) {
    TKXPhotoItem* item = items->GetItem(i);
    ITimelineObj* element = TOrganizeFrame::ItemElement(item);
    TPhotoItemData media;
    media.SetFileName(GetMediaFileName(element));
    // Reads the file from disk on every sort, so the times are current, at the cost of one file
    // access per item.
    media.ReadFileInfo();
    item->FileTime = media.FileTime;
    // Cleared first so that no date from an earlier sort survives. Videos and photos without a
    // date keep 0 and are therefore sorted as equals.
    item->DateTaken = 0;
    if (const TComPtr<IPhoto> photo = element ? TComPtr<ITimelineObj>(element).As<IPhoto>() : nullptr) {
      TDateTime taken = 0;
      // Tests for S_OK itself, not for any success code: a call that succeeds with another code
      // leaves the date at 0.
      if (photo->GetDateTaken(&taken) == S_OK) item->DateTaken = taken;
    }
    captions.push_back(item->Caption());
  }
  // The cast works because the enum's values are the photo list's own key numbers; a new key has
  // to follow the same rule.
  TKXPhotoSortKey sortKey = static_cast<TKXPhotoSortKey>(key);
  if (key == TMediaSortKey::FileName) {
    // File names in the order of the user's language.
    const std::vector<int> ranks = CollationRanks(captions);
    // Rank i belongs to item i, because the captions were collected in grid order and nothing has
    // moved since. The sort then runs with key 1 on these ranks instead of the list's own file
    // name key.
    for (int i = 0; i < items->Count(); ++i) items->GetItem(i)->UserValue = ranks[i];
    sortKey = 1;
  }
  items->Sort(sortKey, true);
  // Needed after every sort, as Sort rearranges the grid alone; without it the next Reload would
  // bring the old order back.
  ApplyOrderToDocument();
}

void TSlideshowSortFrame::ApplyOrderToDocument() {
  if (!document_) return;
  TKXPhotoList* items = pvVideoTrack->Items();
  std::vector<ITimelineObj*> order;
  // Passes the complete list in grid order, not just the items that moved, so the document can
  // take it over as a whole.
  for (int i = 0; i < items->Count(); ++i) order.push_back(TOrganizeFrame::ItemElement(items->GetItem(i)));
  ReorderCurrentMedia(*document_, order);
  RefreshCover();
}

// Reads the new order from the grid, so it relies on the grid having moved the dragged items
// before it raises this event.
void TSlideshowSortFrame::pvVideoTrackDragDrop(TObject*, TObject*, int, int) { ApplyOrderToDocument(); }

// ---- Sizes --------------------------------------------------------------------------------------------------
void TSlideshowSortFrame::SetViewSize(Integer size) {
  // Sorting at random is offered in the thumbnail views and hidden in the list.
  Random1->SetVisible(size >= 1);
  if (size == 0) {
    pvVideoTrack->SetPhotoViewStyle(kxwList);
    pvVideoTrack->SetCanChangeOrder(false);
    pmListView->SetChecked(true);
    return;
  }
  // Has to stand before the table lookups below: a size of 4 would read past the end of kViewSizes
  // and checks.
  if (size > 3) return;
  pvVideoTrack->SetPhotoViewStyle(kxwThumbnail);
  pvVideoTrack->SetCanChangeOrder(true);
  pvVideoTrack->SetThumbnailSize(tsCustom);
  pvVideoTrack->SetCustomThumbWidth(kViewSizes[size - 1].width);
  pvVideoTrack->SetCustomThumbHeight(kViewSizes[size - 1].height);
  // In the order of kViewSizes, as both use the same index: size 2 sets 80 x 73 and checks
  // pmNomalView.
  TMenuItem* checks[] = {pmSmallView, pmNomalView, pmLargeView};
  checks[size - 1]->SetChecked(true);
}

void TSlideshowSortFrame::pmListViewClick(TObject*) { SetViewSize(0); }
void TSlideshowSortFrame::pmSmallViewClick(TObject*) { SetViewSize(1); }
void TSlideshowSortFrame::pmNomalViewClick(TObject*) { SetViewSize(2); }
void TSlideshowSortFrame::pmLargeViewClick(TObject*) { SetViewSize(3); }

void TSlideshowSortFrame::pmViewStylePopup(TObject*) {
  const int width = pvVideoTrack->CustomThumbWidth();
  (width == 40 ? pmSmallView : width == 80 ? pmNomalView : pmLargeView)->SetChecked(true);
}

// ---- Enabling and drawing ---------------------------------------------------------------------------------------
void TSlideshowSortFrame::UpdateSortButton() { btnSort->SetEnabled(pvVideoTrack->Items()->Count() > 1); }

void TSlideshowSortFrame::pvVideoTrackChange(TObject*, TListItem*, TItemChange) { UpdateSortButton(); }

void TSlideshowSortFrame::pvVideoTrackSelectItem(TObject*, TListItem* item, bool selected) {
  // Deselecting raises the same event and is not logged.
  if (item && selected) DebugHelperWindowLog(Format(u"%d", {item->Index()}));
}

void TSlideshowSortFrame::actListUpdate(TBasicAction*, bool& handled) {
  // Tells the action list that the update is done here, so the actions are not asked for their own
  // update handlers.
  handled = true;
  const int count = pvVideoTrack->Items()->Count();
  btnSort->SetEnabled(count >= 1);
  btnViewstyle->SetEnabled(count >= 1);
  TListItem* selected = pvVideoTrack->Selected();
  actEdit->SetEnabled(selected != nullptr);
  actDelete->SetEnabled(selected != nullptr);
  // The buttons are set along with their actions, so each pair has to be kept in step here.
  btnEdit->SetEnabled(selected != nullptr);
  btnDelete->SetEnabled(selected != nullptr);
  // Stays false with no selection, for an element that is not a photo, and when CanEdit fails or
  // answers no. Both turn buttons follow this one answer.
  bool canTurn = false;
  if (ITimelineObj* element = TOrganizeFrame::ItemElement(selected))
    if (const TComPtr<IPhoto> photo = TComPtr<ITimelineObj>(element).As<IPhoto>()) {
      WordBool canEdit = 0;
      canTurn = SUCCEEDED(photo->CanEdit(&canEdit)) && canEdit;
    }
  btnRotateClockwise->SetEnabled(canTurn);
  btnRotateCounterClockwise->SetEnabled(canTurn);
}

void TSlideshowSortFrame::pvVideoTrackBeforeBuildThumb(IPhotoThumbItem*, TCanvas* canvas, TRect& rect,
                                                       bool& defaultDraw) {
  // The grid still draws the picture itself; this handler only lays the background under it and
  // shrinks the rectangle.
  defaultDraw = true;
  if (pvVideoTrack->Items()->UpdateCount() != 0) return;
  if (TGPBitmap* background = LoadPVItemBackground()) {
    TGPGraphics graphics(canvas->Handle());
    graphics.DrawImageRectI(background, TGPRect{rect.Left, rect.Top, rect.Width(), rect.Height()});
  }
  // Leaves a border of 3 pixels on each side, in which the background shows: 120 x 110 becomes 114
  // x 104. The grid receives the change through the reference, even when no background could be
  // loaded.
  rect = TRect(rect.Left + 3, rect.Top + 3, rect.Right - 3, rect.Bottom - 3);
}

void TSlideshowSortFrame::pvVideoTrackAdvancedCustomDrawItem(TCustomListView*, TListItem* item, TCustomDrawState,
                                                             TCustomDrawStage stage, bool& defaultDraw) {
  defaultDraw = true;
  // The number is drawn after the item has been painted, or the picture would cover it. The list
  // view gets no number, as the label is placed by the thumbnail's size.
  if (stage != cdPostPaint || !item || !TOrganizeFrame::ItemElement(item) ||
      pvVideoTrack->Items()->UpdateCount() != 0 || pvVideoTrack->PhotoViewStyle() != kxwThumbnail)
    return;
  // Looked up at every drawing, so a new view size takes effect at once: a width of 40 gives 5
  // points, 10 pixels above the bottom and 5 to the right.
  const TMediaLabelPlace place = MediaLabelPlace(pvVideoTrack->CustomThumbWidth());
  DrawMediaNumber(pvVideoTrack->Canvas(), item->DisplayRect(drIcon), item->Index(), place.FontSize, place.Above,
                  place.ShiftRight);
}

TSlideshowSortFrame* CreateSlideshowSortFrame(TOrganizeFrame* page, TNVProjDoc& document) {
  auto* view = CreateSkinned<TSlideshowSortFrame>(page);
  // Stores a pointer to the document, which therefore has to outlive the view. The track is not
  // set here: until LoadTrack is called the grid is empty and DeleteSelected does nothing.
  view->SetDocument(document);
  view->SetParent(page);
  view->SetAlign(alNone);
  // Its place is set by the page's layout; between layouts (the page's
  // client area changes without a resize while the window is restored and
  // its scroll bars come and go) it keeps its distances to the page's sides,
  // as the strip and the preview it covers do.
  view->SetAnchors(TAnchors{akLeft, akTop, akRight, akBottom});
  view->SetVisible(false);
  return view;
}
