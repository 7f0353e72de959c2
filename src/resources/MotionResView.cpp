/*
 * Lists motions in a photo view and writes a chosen one, by its integer id, into the IMotion
 * interface of timeline elements. The source box's index becomes Source, Refill lists that source,
 * and MotionIdOf reads the ids back from the listed items. To apply, RunOnSelection or RunOnAll
 * sets UseSelectedMotion and starts a loop that calls ApplyMotionTo for each fitting clip. That
 * asks MotionToApply anew every time, so in random mode each clip gets its own draw. The loops
 * rely on item i of the main row and element i of the main track being the same clip.
 */
#include "resources/MotionResView.h"

#include <vector>

#include "controls/KXButton.h"
#include "controls/KXComboBox.h"
#include "controls/KXExtCtrls.h"
#include "controls/lists/KXPhotoView.h"
#include "model/players/NVTimelineCtrl.h"
#include "resources/Favorites.h"
#include "resources/PhotoViewResourceList.h"
#include "resources/ResControlUtils.h"
#include "resources/ResEditUtils.h"
#include "resources/ResourceList.h"
#include "resources/ResourcePageHost.h"
#include "resources/TransMotionLists.h"
#include "model/ProgressMsgForm.h"
#include "companions/include/AVElement_TLB.h"
#include "core/ComMgr.h"
#include "controls/GlobalHelpers.h"
#include "core/LogUtils.h"
#include "core/MultiLang.h"
#include "platform/rtl/SysUtils.h"
#include "platform/user/WinMessages.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Menus.h"
#include "model/NVProject.h"
#include "model/NVTimelineService.h"
#include "model/NVTimelineServiceInternal.h"
#include "model/ProjectFrontHooks.h"

namespace {

const TClassRegistration registration{TMotionResViewFrame::StaticClass()};

// The kind the timeline's drag handlers see for a dragged motion.
constexpr TTimelineItemKind kDraggedMotionKind = 46;

// Photos and blank slides take motions; videos and the rest do not.
bool TakesMotion(IUnknown* element) {
  const Integer type = nvtls::TypeOf(element);
  return type == mtPhoto || type == mtColor;
}

// The motion marked applied and as a preset, as a motion dropped onto the
// timeline is.
void SetPresetMotion(IMotion* motion, Integer id) {
  // The three values are set together in this one place, so applying and previewing leave an
  // element in the same state.
  motion->SetMotionID(IntToStr(id));
  motion->SetMotion(-1);
  motion->SetCustom(0);
}

const char16_t kNoMotionInterface[] = u"Failed to query Motion Interface from Photo Interface!";

}  // namespace

// The strings are the names the design binds by, so renaming a component or handler here has to go
// with the same change in the design.
LUMIVO_PUBLISHED(TMotionResViewFrame) {
  p.Field(u"pvMotionStyle", &TMotionResViewFrame::pvMotionStyle)
   .Field(u"cbMotionType", &TMotionResViewFrame::cbMotionType)
   .Field(u"lblCategory", &TMotionResViewFrame::lblCategory)
   .Field(u"actRandomPop", &TMotionResViewFrame::actRandomPop)
   .Field(u"actApplyPop", &TMotionResViewFrame::actApplyPop)
   .Field(u"pmMotionType", &TMotionResViewFrame::pmMotionType)
   .Field(u"pmiSplit", &TMotionResViewFrame::pmiSplit)
   .Method(u"actRandomPopExecute", &TMotionResViewFrame::actRandomPopExecute)
   .Method(u"actApplyPopExecute", &TMotionResViewFrame::actApplyPopExecute)
   .Method(u"cbMotionTypeChange", &TMotionResViewFrame::cbMotionTypeChange);
}

TMotionResViewFrame::TMotionResViewFrame(TComponent* owner) : TApplyResViewFrame(owner, u"motion") {}

void TMotionResViewFrame::AfterConstruction() {
  TSkinFrame::AfterConstruction();
  TranslateFrame(this);
  // The index in the box is used directly as the source code, so the entries must be added in the
  // order of TMotionSource: favourites at 0, every preset at 1.
  cbMotionType->Items()->Add(GetLangString(u"INF_Favorite"));
  cbMotionType->Items()->Add(GetLangString(u"INF_ALLMotion"));
  // Source itself still starts as None, so the first RefreshMotionSource finds a different code
  // and fills the list.
  cbMotionType->SetItemIndex(static_cast<int>(TMotionSource::All));
  motionObj_ = std::make_unique<TMotionObj>();
  BindParts(pvMotionStyle, pmMotionType, actRandomPop, actApplyPop);
  TranslateCommands(pmiSplit);

  TKXPhotoView* view = pvMotionStyle;
  // The handlers are matched by position. Click and double click have the same signature, so the
  // compiler would not notice if they were swapped.
  WireResourcePhotoView<TMotionResViewFrame>(view, this,
                        {&TMotionResViewFrame::pvMotionStyleClick, &TMotionResViewFrame::pvMotionStyleDblClick, &TMotionResViewFrame::pvMotionStyleKeyDown, &TMotionResViewFrame::pvMotionStyleMouseDown,
                         &TMotionResViewFrame::pvMotionStyleStartDrag, &TMotionResViewFrame::pvMotionStyleEndDrag},
                        u"MotionResTips");
}

// Keeps plain pointers without owning them. The service can be null, as in a view fresh from
// RegisterMotionResView's maker, so the methods that start from the timeline test it first.
void TMotionResViewFrame::SetDependencies(const TResourceViewDeps& deps) {
  host_ = deps.Host;
  TimelineService = deps.Service;
  Player = deps.Player;
  OnPlay = deps.OnPlay;
  OnStop = deps.OnStop;
}

// RecordOf answers only for items the view's own adapter added, so a null item or one with foreign
// data gives 0 here.
Integer TMotionResViewFrame::MotionIdOf(const TListItem* item) const {
  const TResourceListItem* record = item ? TPhotoViewResourceList::RecordOf(*pvMotionStyle, item) : nullptr;
  return record ? static_cast<Integer>(record->Data) : 0;
}

bool TMotionResViewFrame::ShowsFavorites() const {
  return cbMotionType->ItemIndex() == static_cast<int>(TMotionSource::Favorite);
}

// ---- Filling -------------------------------------------------------------------------------------
void TMotionResViewFrame::SelectMotionSource(Byte code) {
  // Activate comes through here too; with the code unchanged the list is not filled again.
  if (code == Source) return;
  // Has to be set before Refill, whose callback reads Source when it runs: going from All to code
  // 0, FillMotionView must get 0 and not the old 1.
  Source = code;
  Refill();
  // A source chosen during the fill is the one listed now.
  cbMotionType->SetItemIndex(Source);
}

void TMotionResViewFrame::RefreshMotionSource() {
  // The index is negative when nothing is chosen. Cast straight to Byte, -1 would become 255, so
  // None (2) is passed in its place.
  const int index = cbMotionType->ItemIndex();
  SelectMotionSource(static_cast<Byte>(index < 0 ? static_cast<int>(TMotionSource::None) : index));
}

void TMotionResViewFrame::Refill() {
  // Each pass fills the source chosen last.
  TApplyResViewFrame::Refill([this] { FillMotionView(*pvMotionStyle, Source); });
}

// ---- Which motion --------------------------------------------------------------------------------
Integer TMotionResViewFrame::GetSelectedMotion() const {
  // The object is made in AfterConstruction; a call before that answers 0 without touching the
  // list.
  if (!motionObj_) return 0;
  return MotionIdOf(pvMotionStyle->Selected());
}

// Draws from the items listed now, so while the favourites are shown only favourites come up. An
// empty list skips the draw, and its 0 becomes 1 like that of an item without an id.
Integer TMotionResViewFrame::GetRandomMotion() {
  TKXPhotoList* items = pvMotionStyle->Items();
  const Integer count = items->Count();
  const Integer id = count > 0 ? MotionIdOf(items->GetItem(ResourceRandom(count))) : 0;
  return id == 0 ? 1 : id;
}

Integer TMotionResViewFrame::MotionToApply() { return UseSelectedMotion ? GetSelectedMotion() : GetRandomMotion(); }

// ---- Applying ------------------------------------------------------------------------------------
bool TMotionResViewFrame::ApplyMotionTo(ITimelineObj* element, IUnknown* rowItem) {
  if (!TakesMotion(element)) return false;
  const TComPtr<IMotion> motion = nvtls::As<IMotion>(element);
  // The type test alone is not enough: an element that does not offer IMotion is left as it was
  // and reported as not taken.
  if (!motion) return false;
  const Integer id = MotionToApply();
  ReportUsage(u"apply_motion", UnicodeString());
  // The motion goes in first, so that the thumbnail and the row item are refreshed from the
  // changed element.
  SetPresetMotion(motion.Get(), id);
  SaveObjectThumbnail(element);
  const TComPtr<INVVideoItemInfo> info = TNVTimeLineMgr::GetVideoItemInfo(rowItem);
  if (!info) {
    // The row and the track go together; a main item without its display
    // data is a broken row: the element keeps its motion, the item is not refreshed.
    LogInfo(u"MotionResView: a main item without display data");
    return true;
  }
  // TimelineService needs no test here, because both loops get this far only after obtaining the
  // row through it.
  TimelineService->FillMainItem(info.Get(), element);
  return true;
}

void TMotionResViewFrame::ApplyToAllClips() {
  TNVTimeLineMgr* mgr = TimelineService ? TimelineService->GetTimelineMgr() : nullptr;
  TNVProjDoc* doc = TimelineService ? TimelineService->GetDocument() : nullptr;
  const TComPtr<INVItemList> row = mgr ? mgr->GetMainRow(0) : nullptr;
  const TComPtr<ITimelineTrack> track = doc ? doc->GetCurrentMainTrack() : nullptr;
  if (!row || !track) return;
  const Integer count = nvtls::CountOf(track.Get());
  if (count == 0) return;
  std::unique_ptr<TProgressMsgForm> progress;
  // Exactly 20 clips still run without a window; 21 bring it up.
  if (count > kQuietClipCount) {
    progress.reset(TProgressMsgForm::CreateForOwner(this, 0));
    // The position shown is the clip's index, so the maximum is the last index: 25 clips run from
    // 0 to 24.
    progress->SetMax(count - 1);
    progress->Show();
  }
  for (Integer i = 0; i < count; ++i) {
    // Handling messages is what lets a click on Cancel arrive while this loop holds the main
    // thread, so the flag is read right afterwards.
    ProcessPendingResourceMessages();
    if (progress && progress->Canceled) break;
    const TComPtr<ITimelineObj> element = nvtls::ElementAt(track.Get(), i);
    const TComPtr<INVControlItem> item = nvtls::ItemAt(row.Get(), i);
    // The messages just handled may have changed the timeline, so both halves of the pair are
    // tested on each pass before use.
    if (!element || !item || !TakesMotion(element.Get())) continue;
    if (progress) progress->SetPosition(i);
    ApplyMotionTo(element.Get(), item.Get());
  }
  // Reached after a cancel as well, since the clips done by then have changed. The early returns
  // above have changed nothing and can skip it.
  TimelineService->UpdateMainTrack(0, true);
}

void TMotionResViewFrame::ApplyToSelectedClips() {
  TNVTimeLineMgr* mgr = TimelineService ? TimelineService->GetTimelineMgr() : nullptr;
  const TComPtr<INVItemList> row = mgr ? mgr->GetMainRow(0) : nullptr;
  if (!row) return;
  // A first pass only counts the selected items, to decide on the progress window and set its
  // range before any clip is changed.
  const Integer rowCount = nvtls::CountOf(row.Get());
  Integer selected = 0;
  for (Integer i = 0; i < rowCount; ++i)
    if (nvtls::IsSelected(nvtls::ItemAt(row.Get(), i).Get())) ++selected;
  if (selected == 0) return;
  std::unique_ptr<TProgressMsgForm> progress;
  if (selected > kQuietClipCount) {
    progress.reset(TProgressMsgForm::CreateForOwner(this, 0));
    // Here the position is a running count from 1, not an index. Selected videos count towards the
    // maximum but do not advance it: 25 selected with 5 videos among them ends at 20 of 25.
    progress->SetMax(selected);
    progress->Show();
  }
  Integer done = 0;
  for (Integer i = 0; i < rowCount; ++i) {
    ProcessPendingResourceMessages();
    if (progress && progress->Canceled) break;
    const TComPtr<INVControlItem> item = nvtls::ItemAt(row.Get(), i);
    // The selection is read again, so an item deselected by a message since the count is passed
    // over.
    if (!nvtls::IsSelected(item.Get())) continue;
    // Fetched anew for each clip because the messages handled above can close or replace the
    // document; a track kept from before the loop could belong to the old one.
    TNVProjDoc* doc = TimelineService->GetDocument();
    const TComPtr<ITimelineTrack> track = doc ? doc->GetCurrentMainTrack() : nullptr;
    if (!track) return;  // the project went away meanwhile: nothing to refresh
    const TComPtr<ITimelineObj> element = nvtls::ElementAt(track.Get(), i);
    if (!element || !TakesMotion(element.Get())) continue;
    ++done;
    if (progress) progress->SetPosition(done);
    ApplyMotionTo(element.Get(), item.Get());
  }
  TimelineService->UpdateMainTrack(0, true);
}

// ---- Commands ------------------------------------------------------------------------------------
void TMotionResViewFrame::RunOnSelection(bool useSelected) {
  // The flag must be set before the loop starts, since MotionToApply reads it for every clip. It
  // keeps its value afterwards, until the next command sets it.
  UseSelectedMotion = useSelected;
  ApplyToSelectedClips();
}

void TMotionResViewFrame::RunOnAll(bool useSelected) {
  UseSelectedMotion = useSelected;
  ApplyToAllClips();
}

// ---- Preview -------------------------------------------------------------------------------------
ITimelineObj* TMotionResViewFrame::SamplePhotoForPreview() {
  // A failure leaves the member null, so the next preview tries again. The caller gets a borrowed
  // pointer; the view keeps the reference.
  if (!samplePhoto_) {
    TComPtr<IPhoto> photo;
    if (!CreatePhotoMedia(photo, ComMgrProgramFolder() + u"Resource/A.jpg") || !photo) {
      LogInfo(u"Failed to create Photo interface!");
      return nullptr;
    }
    samplePhoto_ = photo.As<ITimelineObj>();
  }
  return samplePhoto_.Get();
}

// Clones the element under the cursor, sets the selected motion on the clone and hands that to the
// host. It needs exactly one selected item and a main track, even when the sample photo ends up
// being shown.
void TMotionResViewFrame::PreviewMotion() {
  if (!host_ || pvMotionStyle->SelCount() != 1 || !pvMotionStyle->Selected()) return;
  const Integer id = MotionIdOf(pvMotionStyle->Selected());
  TNVTimeLineMgr* mgr = TimelineService ? TimelineService->GetTimelineMgr() : nullptr;
  TNVProjDoc* doc = TimelineService ? TimelineService->GetDocument() : nullptr;
  const TComPtr<ITimelineTrack> track = doc ? doc->GetCurrentMainTrack() : nullptr;
  if (!track) {
    LogInfo(u"MotionResView: no main track to preview on");
    return;
  }
  const TMediaTime cursor = mgr ? mgr->GetCursorTime() : 0;
  TComPtr<ITimelineObj> atCursor, copy;
  // No element at the cursor, a failed clone or a clone that does not offer IPhoto all lead to the
  // sample photo below.
  if (SUCCEEDED(track->GetCoveringItem(cursor, atCursor.Put())) && atCursor) atCursor->Clone(copy.Put());
  // The project's own element is never touched: a copy plays, or the sample.
  ITimelineObj* shown = copy && copy.As<IPhoto>() ? copy.Get() : SamplePhotoForPreview();
  if (!shown) return;
  const TComPtr<IMotion> motion = nvtls::As<IMotion>(shown);
  if (!motion) {
    LogInfo(kNoMotionInterface);
    return;
  }
  // On the sample photo this replaces the motion of the preview before, as the same object is used
  // each time.
  SetPresetMotion(motion.Get(), id);
  // The player may go on reading the element after this returns.
  previewObject_ = shown;
  // The local reference to the copy ends with this method; previewObject_ keeps the element alive
  // beyond it.
  host_->PreviewResourceObject(shown, false);
}

// ---- Favourites ----------------------------------------------------------------------------------
void TMotionResViewFrame::AddFavorite(TKXPhotoItem* item) {
  const Integer id = MotionIdOf(item);
  // The test keeps a motion from being added a second time.
  if (!IsFavoriteMotion(id)) AddFavoriteMotion(id);
}

bool TMotionResViewFrame::RemoveFavorite(TKXPhotoItem* item) {
  // The item goes whatever the settings file held.
  RemoveFavoriteMotion(MotionIdOf(item));
  return true;
}

// ---- The clips -----------------------------------------------------------------------------------
bool TMotionResViewFrame::TrackHasPhoto() const {
  TNVProjDoc* doc = TimelineService ? TimelineService->GetDocument() : nullptr;
  const TComPtr<ITimelineTrack> track = doc ? doc->GetCurrentMainTrack() : nullptr;
  if (!track) return false;
  for (Integer i = 0; i < nvtls::CountOf(track.Get()); ++i)
    if (TakesMotion(nvtls::ElementAt(track.Get(), i).Get())) return true;
  return false;
}

bool TMotionResViewFrame::SelectionHasPhoto() const {
  TNVTimeLineMgr* mgr = TimelineService ? TimelineService->GetTimelineMgr() : nullptr;
  TNVProjDoc* doc = TimelineService ? TimelineService->GetDocument() : nullptr;
  const TComPtr<INVItemList> row = mgr ? mgr->GetMainRow(0) : nullptr;
  const TComPtr<ITimelineTrack> track = doc ? doc->GetCurrentMainTrack() : nullptr;
  if (!row || !track) return false;
  TArrayInteger indexes;
  // The indexes are gathered from the row but used on the track, which works because both hold the
  // clips in the same order.
  CollectVideoItemIndexes(row.Get(), indexes);
  for (Integer i : indexes)
    if (TakesMotion(nvtls::ElementAt(track.Get(), i).Get())) return true;
  return false;
}

// ---- Handlers ------------------------------------------------------------------------------------
void TMotionResViewFrame::actRandomPopExecute(TObject*) { ShowPopup(TResourcePopupKind::RandomArrow); }
void TMotionResViewFrame::actApplyPopExecute(TObject*) { ShowPopup(TResourcePopupKind::ApplyArrow); }
void TMotionResViewFrame::cbMotionTypeChange(TObject*) { RefreshMotionSource(); }
void TMotionResViewFrame::pvMotionStyleStartDrag(TObject*, TDragObject*&) {
  TListItem* selected = pvMotionStyle->Selected();
  // Only a single, focused item sets up a motion drag; otherwise the drag data stays as it was.
  if (!selected || !pvMotionStyle->ItemFocused() || pvMotionStyle->SelCount() > 1 || !TimelineService) return;
  // The flag goes down while the id changes and up again after it, so that it never stands beside
  // an outdated id. Nothing is applied here: the id and the kind are left for the timeline's drag
  // handlers.
  TimelineService->DragMotionSet = false;
  TimelineService->DragMotionID = MotionIdOf(selected);
  TimelineService->DragMotionSet = true;
  if (TimelineService->GetTimelineMgr()) TimelineService->GetTimelineMgr()->DraggedKind = kDraggedMotionKind;
}

TMotionResViewFrame* CreateMotionResViewFrame(TWinControl* parent, IResourcePageHost* host,
                                              TNVTimelineService* service, TVideoPlayer* player) {
  return CreateResourceViewFrame<TMotionResViewFrame>(parent, host, service, player);
}

void RegisterMotionResView() {
  SetResourceViewMaker(TResourceType::Motion, [](TWinControl* panel) -> IResourceView* {
    // Host, service and player are null at this point; SetDependencies has to supply them before
    // the view can preview or apply anything.
    return CreateMotionResViewFrame(panel, nullptr, nullptr, nullptr);
  });
}
