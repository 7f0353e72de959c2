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
  motion->SetMotionID(IntToStr(id));
  motion->SetMotion(-1);
  motion->SetCustom(0);
}

const char16_t kNoMotionInterface[] = u"Failed to query Motion Interface from Photo Interface!";

}  // namespace

LUMIVO_PUBLISHED(TMotionResViewFrame) {
  p.Field(u"pvMotionStyle", &TMotionResViewFrame::pvMotionStyle)
   .Field(u"btnRandom", &TMotionResViewFrame::btnRandom)
   .Field(u"btnRandomPop", &TMotionResViewFrame::btnRandomPop)
   .Field(u"btnApply", &TMotionResViewFrame::btnApply)
   .Field(u"btnApplyPop", &TMotionResViewFrame::btnApplyPop)
   .Field(u"cbMotionType", &TMotionResViewFrame::cbMotionType)
   .Field(u"lblCategory", &TMotionResViewFrame::lblCategory)
   .Field(u"actUpdate", &TMotionResViewFrame::actUpdate)
   .Field(u"actRandomPop", &TMotionResViewFrame::actRandomPop)
   .Field(u"actApplyPop", &TMotionResViewFrame::actApplyPop)
   .Field(u"pmMotionType", &TMotionResViewFrame::pmMotionType)
   .Field(u"miRandomToCurrent", &TMotionResViewFrame::miRandomToCurrent)
   .Field(u"miRandomToAll", &TMotionResViewFrame::miRandomToAll)
   .Field(u"miApplyToCurrent", &TMotionResViewFrame::miApplyToCurrent)
   .Field(u"miApplyToAll", &TMotionResViewFrame::miApplyToAll)
   .Field(u"pmiSplit", &TMotionResViewFrame::pmiSplit)
   .Field(u"pmiAddOrDelete", &TMotionResViewFrame::pmiAddOrDelete)
   .Method(u"btnApplyClick", &TMotionResViewFrame::btnApplyClick)
   .Method(u"miApplyToCurrentClick", &TMotionResViewFrame::miApplyToCurrentClick)
   .Method(u"miApplyToAllClick", &TMotionResViewFrame::miApplyToAllClick)
   .Method(u"btnRandomClick", &TMotionResViewFrame::btnRandomClick)
   .Method(u"miRandomToCurrentClick", &TMotionResViewFrame::miRandomToCurrentClick)
   .Method(u"miRandomToAllClick", &TMotionResViewFrame::miRandomToAllClick)
   .Method(u"actRandomPopExecute", &TMotionResViewFrame::actRandomPopExecute)
   .Method(u"actApplyPopExecute", &TMotionResViewFrame::actApplyPopExecute)
   .Method(u"cbMotionTypeChange", &TMotionResViewFrame::cbMotionTypeChange)
   .Method(u"pmiAddOrDeleteClick", &TMotionResViewFrame::pmiAddOrDeleteClick)
   .Method(u"actUpdateUpdate", &TMotionResViewFrame::actUpdateUpdate);
}

TMotionResViewFrame::TMotionResViewFrame(TComponent* owner) : TSkinFrame(owner) {}

TMotionResViewFrame::~TMotionResViewFrame() {
  if (pvMotionStyle) pvMotionStyle->Items()->StopThumbThread();
}

void TMotionResViewFrame::AfterConstruction() {
  TSkinFrame::AfterConstruction();
  TranslateFrame(this);
  cbMotionType->Items()->Add(GetLangString(u"INF_Favorite"));
  cbMotionType->Items()->Add(GetLangString(u"INF_ALLMotion"));
  cbMotionType->SetItemIndex(static_cast<int>(TMotionSource::All));
  motionObj_ = std::make_unique<TMotionObj>();
  pmiSplit->SetCaption(u"-");
  btnRandom->SetCaption(Trim(GetLangString(u"INF_Random")));
  btnApply->SetCaption(Trim(GetLangString(u"INF_Apply")));
  miApplyToCurrent->SetCaption(GetLangString(u"INF_ApplyToCurrent"));
  miRandomToCurrent->SetCaption(GetLangString(u"INF_RandomToCurrent"));
  miApplyToAll->SetCaption(GetLangString(u"INF_ApplyToAll"));
  miRandomToAll->SetCaption(GetLangString(u"INF_RandomToAll"));

  TKXPhotoView* view = pvMotionStyle;
  WireResourcePhotoView<TMotionResViewFrame>(view, this,
                        {&TMotionResViewFrame::pvMotionStyleClick, &TMotionResViewFrame::pvMotionStyleDblClick, &TMotionResViewFrame::pvMotionStyleKeyDown, &TMotionResViewFrame::pvMotionStyleMouseDown,
                         &TMotionResViewFrame::pvMotionStyleStartDrag, &TMotionResViewFrame::pvMotionStyleEndDrag},
                        u"MotionResTips");
}

void TMotionResViewFrame::SetDependencies(const TResourceViewDeps& deps) {
  host_ = deps.Host;
  TimelineService = deps.Service;
  Player = deps.Player;
  OnPlay = deps.OnPlay;
  OnStop = deps.OnStop;
}

Integer TMotionResViewFrame::MotionIdOf(const TListItem* item) const {
  const TResourceListItem* record = item ? TPhotoViewResourceList::RecordOf(*pvMotionStyle, item) : nullptr;
  return record ? static_cast<Integer>(record->Data) : 0;
}

bool TMotionResViewFrame::ShowsFavorites() const {
  return cbMotionType->ItemIndex() == static_cast<int>(TMotionSource::Favorite);
}

// ---- Filling -------------------------------------------------------------------------------------
void TMotionResViewFrame::SelectMotionSource(Byte code) {
  if (code == Source) return;
  Source = code;
  Refill();
  // A source chosen during the fill is the one listed now.
  cbMotionType->SetItemIndex(Source);
}

void TMotionResViewFrame::RefreshMotionSource() {
  const int index = cbMotionType->ItemIndex();
  SelectMotionSource(static_cast<Byte>(index < 0 ? static_cast<int>(TMotionSource::None) : index));
}

void TMotionResViewFrame::Refill() {
  // Each pass fills the source chosen last.
  fillGate_.Run([this] { FillMotionView(*pvMotionStyle, Source); });
}

// ---- Which motion --------------------------------------------------------------------------------
Integer TMotionResViewFrame::GetSelectedMotion() const {
  if (!motionObj_) return 0;
  return MotionIdOf(pvMotionStyle->Selected());
}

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
  if (!motion) return false;
  const Integer id = MotionToApply();
  ReportUsage(u"apply_motion", UnicodeString());
  SetPresetMotion(motion.Get(), id);
  SaveObjectThumbnail(element);
  const TComPtr<INVVideoItemInfo> info = TNVTimeLineMgr::GetVideoItemInfo(rowItem);
  if (!info) {
    // The row and the track go together; a main item without its display
    // data is a broken row: the element keeps its motion, the item is not refreshed.
    LogInfo(u"MotionResView: a main item without display data");
    return true;
  }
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
  if (count > kQuietClipCount) {
    progress.reset(TProgressMsgForm::CreateForOwner(this, 0));
    progress->SetMax(count - 1);
    progress->Show();
  }
  for (Integer i = 0; i < count; ++i) {
    ProcessPendingResourceMessages();
    if (progress && progress->Canceled) break;
    const TComPtr<ITimelineObj> element = nvtls::ElementAt(track.Get(), i);
    const TComPtr<INVControlItem> item = nvtls::ItemAt(row.Get(), i);
    if (!element || !item || !TakesMotion(element.Get())) continue;
    if (progress) progress->SetPosition(i);
    ApplyMotionTo(element.Get(), item.Get());
  }
  TimelineService->UpdateMainTrack(0, true);
}

void TMotionResViewFrame::ApplyToSelectedClips() {
  TNVTimeLineMgr* mgr = TimelineService ? TimelineService->GetTimelineMgr() : nullptr;
  const TComPtr<INVItemList> row = mgr ? mgr->GetMainRow(0) : nullptr;
  if (!row) return;
  const Integer rowCount = nvtls::CountOf(row.Get());
  Integer selected = 0;
  for (Integer i = 0; i < rowCount; ++i)
    if (nvtls::IsSelected(nvtls::ItemAt(row.Get(), i).Get())) ++selected;
  if (selected == 0) return;
  std::unique_ptr<TProgressMsgForm> progress;
  if (selected > kQuietClipCount) {
    progress.reset(TProgressMsgForm::CreateForOwner(this, 0));
    progress->SetMax(selected);
    progress->Show();
  }
  Integer done = 0;
  for (Integer i = 0; i < rowCount; ++i) {
    ProcessPendingResourceMessages();
    if (progress && progress->Canceled) break;
    const TComPtr<INVControlItem> item = nvtls::ItemAt(row.Get(), i);
    if (!nvtls::IsSelected(item.Get())) continue;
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
bool TMotionResViewFrame::ApplyToSelection() {
  if (!pvMotionStyle->Selected()) return false;
  UseSelectedMotion = true;
  ApplyToSelectedClips();
  return true;
}

bool TMotionResViewFrame::ApplyToAll() {
  if (!pvMotionStyle->Selected()) return false;
  UseSelectedMotion = true;
  ApplyToAllClips();
  ReportUsage(u"apply_all_motion", UnicodeString());
  return true;
}

bool TMotionResViewFrame::RandomToSelection() {
  if (pvMotionStyle->Items()->Count() == 0) return false;
  UseSelectedMotion = false;
  ApplyToSelectedClips();
  ReportUsage(u"random_current_motion", UnicodeString());
  return true;
}

bool TMotionResViewFrame::RandomToAll() {
  if (pvMotionStyle->Items()->Count() == 0) return false;
  UseSelectedMotion = false;
  ApplyToAllClips();
  ReportUsage(u"random_all_motion", UnicodeString());
  return true;
}

// ---- Preview -------------------------------------------------------------------------------------
ITimelineObj* TMotionResViewFrame::SamplePhotoForPreview() {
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
  if (SUCCEEDED(track->GetCoveringItem(cursor, atCursor.Put())) && atCursor) atCursor->Clone(copy.Put());
  // The project's own element is never touched: a copy plays, or the sample.
  ITimelineObj* shown = copy && copy.As<IPhoto>() ? copy.Get() : SamplePhotoForPreview();
  if (!shown) return;
  const TComPtr<IMotion> motion = nvtls::As<IMotion>(shown);
  if (!motion) {
    LogInfo(kNoMotionInterface);
    return;
  }
  SetPresetMotion(motion.Get(), id);
  // The player may go on reading the element after this returns.
  previewObject_ = shown;
  host_->PreviewResourceObject(shown, false);
}

// ---- Favourites ----------------------------------------------------------------------------------
void TMotionResViewFrame::AddFavoriteMotions() {
  {
    TResourceHourglass hourglass;
    TKXPhotoList* items = pvMotionStyle->Items();
    for (int i = 0; i < items->Count(); ++i) {
      TKXPhotoItem* item = items->GetItem(i);
      if (!item->Selected()) continue;
      const Integer id = MotionIdOf(item);
      if (!IsFavoriteMotion(id)) AddFavoriteMotion(id);
    }
  }
  ReportUsage(u"favorite_motion", UnicodeString());
}

void TMotionResViewFrame::RemoveFavoriteMotions() {
  TKXPhotoList* items = pvMotionStyle->Items();
  std::vector<int> positions;
  for (int i = items->Count() - 1; i >= 0; --i)
    if (items->GetItem(i)->Selected()) positions.push_back(i);
  TResourceHourglass hourglass;
  items->BeginUpdate();
  for (int i : positions) {
    TKXPhotoItem* item = items->GetItem(i);
    // The item goes whatever the settings file held.
    RemoveFavoriteMotion(MotionIdOf(item));
    item->Delete();
  }
  items->EndUpdate();
}

// ---- The clips -----------------------------------------------------------------------------------
Integer TMotionResViewFrame::MainRowCount() const {
  TNVTimeLineMgr* mgr = TimelineService ? TimelineService->GetTimelineMgr() : nullptr;
  const TComPtr<INVItemList> row = mgr ? mgr->GetMainRow(0) : nullptr;
  return row ? nvtls::CountOf(row.Get()) : 0;
}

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
  CollectVideoItemIndexes(row.Get(), indexes);
  for (Integer i : indexes)
    if (TakesMotion(nvtls::ElementAt(track.Get(), i).Get())) return true;
  return false;
}

bool TMotionResViewFrame::Playing() const { return host_ && host_->IsPlayingFromPage(); }

// ---- Popup and enabling --------------------------------------------------------------------------
void TMotionResViewFrame::PrepareMotionPopup(TMotionPopupKind kind) {
  const bool listed = pvMotionStyle->Items()->Count() > 0;
  const Integer clips = MainRowCount();
  const bool randomKind = kind == TMotionPopupKind::RandomArrow || kind == TMotionPopupKind::Empty;
  pmiAddOrDelete->SetVisible(kind == TMotionPopupKind::Empty || kind == TMotionPopupKind::Item);
  miRandomToCurrent->SetVisible(randomKind);
  miRandomToAll->SetVisible(randomKind);
  miApplyToCurrent->SetVisible(!randomKind);
  miApplyToAll->SetVisible(!randomKind);
  TArrayInteger selectedClips;
  if (TNVTimeLineMgr* mgr = TimelineService ? TimelineService->GetTimelineMgr() : nullptr)
    if (const TComPtr<INVItemList> row = mgr->GetMainRow(0)) CollectVideoItemIndexes(row.Get(), selectedClips);
  const bool clipSelected = !selectedClips.empty();
  if (randomKind) {
    const bool allowed = kind == TMotionPopupKind::RandomArrow || pvMotionStyle->SelCount() == 0;
    miRandomToCurrent->SetEnabled(allowed && listed && clipSelected && SelectionHasPhoto());
    miRandomToAll->SetEnabled(allowed && listed && clips > 0 && TrackHasPhoto());
  } else {
    const bool one = pvMotionStyle->SelCount() == 1;
    miApplyToCurrent->SetEnabled(one && clipSelected && SelectionHasPhoto());
    miApplyToAll->SetEnabled(one && clips > 0 && TrackHasPhoto());
  }
}

void TMotionResViewFrame::ShowMotionPopup(TMotionPopupKind kind) {
  PrepareMotionPopup(kind);
  PopupAtMouse(pmMotionType);
}

void TMotionResViewFrame::UpdateCommands() {
  const bool idle = !Playing();
  const bool listed = pvMotionStyle->Items()->Count() > 0;
  const bool selected = pvMotionStyle->Selected() != nullptr;
  const bool clips = MainRowCount() > 0;
  const bool trackPhoto = TrackHasPhoto();
  const bool selectionPhoto = SelectionHasPhoto();
  // The arrows carry their actions, so the actions hold their enabling.
  actRandomPop->SetEnabled(listed && clips && idle && trackPhoto);
  actApplyPop->SetEnabled(selected && clips && idle && trackPhoto);
  btnRandom->SetEnabled(listed && clips && idle && selectionPhoto);
  btnApply->SetEnabled(selected && clips && idle && selectionPhoto);
}

void TMotionResViewFrame::actUpdateUpdate(TBasicAction*, bool& handled) {
  UpdateCommands();
  handled = true;
}

// ---- Handlers ------------------------------------------------------------------------------------
void TMotionResViewFrame::btnApplyClick(TObject*) {
  if (ApplyToSelection()) ReportUsage(u"apply_motion_btn", UnicodeString());
}
void TMotionResViewFrame::miApplyToCurrentClick(TObject*) {
  if (ApplyToSelection()) ReportUsage(u"apply_current_motion", UnicodeString());
}
void TMotionResViewFrame::pvMotionStyleDblClick(TObject*) {
  if (ApplyToSelection()) ReportUsage(u"apply_motion_click", UnicodeString());
}
void TMotionResViewFrame::miApplyToAllClick(TObject*) { ApplyToAll(); }
void TMotionResViewFrame::btnRandomClick(TObject*) { RandomToSelection(); }
void TMotionResViewFrame::miRandomToCurrentClick(TObject*) { RandomToSelection(); }
void TMotionResViewFrame::miRandomToAllClick(TObject*) { RandomToAll(); }
void TMotionResViewFrame::actRandomPopExecute(TObject*) { ShowMotionPopup(TMotionPopupKind::RandomArrow); }
void TMotionResViewFrame::actApplyPopExecute(TObject*) { ShowMotionPopup(TMotionPopupKind::ApplyArrow); }
void TMotionResViewFrame::cbMotionTypeChange(TObject*) { RefreshMotionSource(); }
void TMotionResViewFrame::pmiAddOrDeleteClick(TObject*) {
  if (FavoriteMenuMode == 1) AddFavoriteMotions();
  else RemoveFavoriteMotions();
}
void TMotionResViewFrame::pvMotionStyleClick(TObject*) {
  if (!IsLeftMouseButtonDown()) PreviewMotion();
}
void TMotionResViewFrame::pvMotionStyleEndDrag(TObject*, TObject*, int, int) {
  if (TakeResourceDrop(host_)) return;
  PreviewMotion();
}
void TMotionResViewFrame::pvMotionStyleKeyDown(TObject*, Word& key, TShiftState shift) {
  if (key == 'A' && shift.Contains(ssCtrl)) pvMotionStyle->SelectAll();
  else if (key == VK_DELETE && ShowsFavorites()) RemoveFavoriteMotions();
}
void TMotionResViewFrame::pvMotionStyleMouseDown(TObject*, TMouseButton button, TShiftState, int, int) {
  const bool selected = pvMotionStyle->SelCount() > 0;
  if (button == mbLeft) {
    if (host_) host_->PauseResourcePreview(selected);
    return;
  }
  if (button != mbRight) return;
  FavoriteMenuMode = PrepareFavoriteMenuItem(pmiAddOrDelete, ShowsFavorites(), selected);
  ShowMotionPopup(selected ? TMotionPopupKind::Item : TMotionPopupKind::Empty);
}
void TMotionResViewFrame::pvMotionStyleStartDrag(TObject*, TDragObject*&) {
  TListItem* selected = pvMotionStyle->Selected();
  if (!selected || !pvMotionStyle->ItemFocused() || pvMotionStyle->SelCount() > 1 || !TimelineService) return;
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
    return CreateMotionResViewFrame(panel, nullptr, nullptr, nullptr);
  });
}
