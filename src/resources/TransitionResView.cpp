#include "resources/TransitionResView.h"

#include <vector>

#include "controls/KXButton.h"
#include "controls/lists/KXPhotoView.h"
#include "model/players/NVTimelineCtrl.h"
#include "resources/Favorites.h"
#include "resources/MotionResView.h"
#include "resources/MediaResViews.h"
#include "resources/PhotoViewResourceList.h"
#include "resources/ResControlUtils.h"
#include "resources/ResEditUtils.h"
#include "resources/ResViewCommon.h"
#include "resources/ResourcePageHost.h"
#include "resources/StyleResView.h"
#include "resources/TransMotionLists.h"
#include "companions/include/AVElement_TLB.h"
#include "core/ComMgr.h"
#include "controls/GlobalHelpers.h"
#include "core/LogUtils.h"
#include "core/MultiLang.h"
#include "platform/rtl/SysUtils.h"
#include "platform/user/WinMessages.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "model/NVProject.h"
#include "model/NVTimelineService.h"
#include "model/ProjectFrontHooks.h"

namespace {

const TClassRegistration registration{TTranslationResViewFrame::StaticClass()};

// The kind the timeline's drag handlers see for a dragged transition.
constexpr TTimelineItemKind kDraggedTransitionKind = 45;

UnicodeString SamplePicture(const char16_t* name) { return ComMgrProgramFolder() + u"Resource/" + name; }

}  // namespace

LUMIVO_PUBLISHED(TTranslationResViewFrame) {
  p.Field(u"pvResource", &TTranslationResViewFrame::pvResource)
   .Field(u"btnRandom", &TTranslationResViewFrame::btnRandom)
   .Field(u"btnRandomPop", &TTranslationResViewFrame::btnRandomPop)
   .Field(u"btnApply", &TTranslationResViewFrame::btnApply)
   .Field(u"btnApplyPop", &TTranslationResViewFrame::btnApplyPop)
   .Field(u"actUpdate", &TTranslationResViewFrame::actUpdate)
   .Field(u"actRandom", &TTranslationResViewFrame::actRandom)
   .Field(u"actApply", &TTranslationResViewFrame::actApply)
   .Field(u"pmTransition", &TTranslationResViewFrame::pmTransition)
   .Field(u"miRandomToCurrent", &TTranslationResViewFrame::miRandomToCurrent)
   .Field(u"miRandomToAll", &TTranslationResViewFrame::miRandomToAll)
   .Field(u"miApplyToCurrent", &TTranslationResViewFrame::miApplyToCurrent)
   .Field(u"miApplyToAll", &TTranslationResViewFrame::miApplyToAll)
   .Field(u"miSplit", &TTranslationResViewFrame::miSplit)
   .Field(u"pmiAddOrDelete", &TTranslationResViewFrame::pmiAddOrDelete)
   .Method(u"btnApplyClick", &TTranslationResViewFrame::btnApplyClick)
   .Method(u"miApplyToCurrentClick", &TTranslationResViewFrame::miApplyToCurrentClick)
   .Method(u"miApplyToAllClick", &TTranslationResViewFrame::miApplyToAllClick)
   .Method(u"btnRandomClick", &TTranslationResViewFrame::btnRandomClick)
   .Method(u"miRandomToCurrentClick", &TTranslationResViewFrame::miRandomToCurrentClick)
   .Method(u"miRandomToAllClick", &TTranslationResViewFrame::miRandomToAllClick)
   .Method(u"actRandomExecute", &TTranslationResViewFrame::actRandomExecute)
   .Method(u"actApplyExecute", &TTranslationResViewFrame::actApplyExecute)
   .Method(u"pmiAddOrDeleteClick", &TTranslationResViewFrame::pmiAddOrDeleteClick)
   .Method(u"actUpdateUpdate", &TTranslationResViewFrame::actUpdateUpdate);
}

LUMIVO_MESSAGE_MAP(TTranslationResViewFrame) {
  m.On(CM_SHOWINGCHANGED, &TTranslationResViewFrame::CMShowingChanged);
}

TTranslationResViewFrame::TTranslationResViewFrame(TComponent* owner) : TSkinFrame(owner) {}

TTranslationResViewFrame::~TTranslationResViewFrame() {
  if (pvResource) pvResource->Items()->StopThumbThread();
}

void TTranslationResViewFrame::AfterConstruction() {
  TSkinFrame::AfterConstruction();
  TranslateFrame(this);
  CategoryCaption = GetLangString(u"INF_AllTrans");
  miSplit->SetCaption(u"-");
  btnRandom->SetCaption(Trim(GetLangString(u"INF_Random")));
  btnApply->SetCaption(Trim(GetLangString(u"INF_Apply")));
  miApplyToCurrent->SetCaption(GetLangString(u"INF_ApplyToCurrent"));
  miRandomToCurrent->SetCaption(GetLangString(u"INF_RandomToCurrent"));
  miApplyToAll->SetCaption(GetLangString(u"INF_ApplyToAll"));
  miRandomToAll->SetCaption(GetLangString(u"INF_RandomToAll"));

  TKXPhotoView* view = pvResource;
  WireResourcePhotoView<TTranslationResViewFrame>(view, this,
                        {&TTranslationResViewFrame::pvResourceClick, &TTranslationResViewFrame::pvResourceDblClick, &TTranslationResViewFrame::pvResourceKeyDown, &TTranslationResViewFrame::pvResourceMouseDown,
                         &TTranslationResViewFrame::pvResourceStartDrag, &TTranslationResViewFrame::pvResourceEndDrag},
                        u"TransitionResTips");
  view->SetRowSelect(true);
}

void TTranslationResViewFrame::SetDependencies(const TResourceViewDeps& deps) {
  host_ = deps.Host;
  TimelineService = deps.Service;
  Player = deps.Player;
  OnApplyTransitionToSelection = deps.OnApplyTransitionToSelection;
  OnApplyTransitionToAll = deps.OnApplyTransitionToAll;
}

void TTranslationResViewFrame::CMShowingChanged(TMessage& m) {
  InheritedMessage(m);
  FillOnce();
}

UnicodeString TTranslationResViewFrame::TransitionIdOf(TListItem* item) const {
  const TResourceListItem* record = item ? TPhotoViewResourceList::RecordOf(*pvResource, item) : nullptr;
  if (!record || record->Data == 0) return UnicodeString();
  return UnicodeString(reinterpret_cast<TTransitionId>(record->Data));
}

// ---- Filling -------------------------------------------------------------------------------------
void TTranslationResViewFrame::FillOnce() {
  if (Filled) return;
  Filled = true;
  Refill();
}

void TTranslationResViewFrame::SelectTransitionCategory(Byte code, const UnicodeString& caption) {
  if (SameText(caption, CategoryCaption)) return;
  Category = code;
  CategoryCaption = caption;
  Filled = true;
  Refill();
}

void TTranslationResViewFrame::Refill() {
  // Each pass fills the category chosen last.
  fillGate_.Run([this] { FillTransitionView(*pvResource, Category, CategoryCaption); });
}

// ---- Which transition ----------------------------------------------------------------------------
UnicodeString TTranslationResViewFrame::GetRandomTransition() {
  const int count = pvResource->Items()->Count();
  if (count < 1) return UnicodeString();
  // Every item can be drawn, the last one too.
  return TransitionIdOf(pvResource->Items()->GetItem(ResourceRandom(count)));
}

UnicodeString TTranslationResViewFrame::GetTransitionToApply() {
  if (!UseSelectedTransition) return GetRandomTransition();
  return TransitionIdOf(pvResource->Selected());
}

// ---- Commands ----------------------------------------------------------------------------------------
bool TTranslationResViewFrame::ApplyToSelection() {
  if (!pvResource->Selected()) return false;
  UseSelectedTransition = true;
  if (OnApplyTransitionToSelection) OnApplyTransitionToSelection();
  return true;
}

bool TTranslationResViewFrame::ApplyToAll() {
  if (!pvResource->Selected()) return false;
  UseSelectedTransition = true;
  if (OnApplyTransitionToAll) OnApplyTransitionToAll();
  ReportUsage(u"apply_all_transition", UnicodeString());
  return true;
}

bool TTranslationResViewFrame::RandomToSelection() {
  if (pvResource->Items()->Count() == 0) return false;
  UseSelectedTransition = false;
  if (OnApplyTransitionToSelection) OnApplyTransitionToSelection();
  ReportUsage(u"random_current_transition", UnicodeString());
  return true;
}

bool TTranslationResViewFrame::RandomToAll() {
  if (pvResource->Items()->Count() == 0) return false;
  UseSelectedTransition = false;
  if (OnApplyTransitionToAll) OnApplyTransitionToAll();
  ReportUsage(u"random_all_transition", UnicodeString());
  return true;
}

void TTranslationResViewFrame::PreviewTransition() {
  if (!host_ || pvResource->SelCount() != 1 || !pvResource->Selected()) return;
  const UnicodeString id = TransitionIdOf(pvResource->Selected());
  if (!previewObject_) {
    TComPtr<ITimelineObj> element;
    const TComPtr<ITransitionPictures> pictures =
        CreateTransitionElement(element) && element ? element.As<ITransitionPictures>() : nullptr;
    if (!pictures) {
      LogInfo(u"Failed to Create Transition Object!");
      return;
    }
    pictures->SetPictures(SamplePicture(u"A.jpg"), SamplePicture(u"B.jpg"));
    previewObject_ = element;
  }
  if (const TComPtr<ITransition> transition = previewObject_.As<ITransition>()) transition->SetTransitionID(id);
  UnicodeString first, second;
  bool madeFirst = false, madeSecond = false;
  host_->MakeCursorSnapshotEx(first, second, madeFirst, madeSecond);
  if (!madeFirst) first = SamplePicture(u"A.jpg");
  if (!madeSecond) second = SamplePicture(u"B.jpg");
  if (const TComPtr<ITransitionPictures> pictures = previewObject_.As<ITransitionPictures>())
    pictures->SetPictures(first, second);
  host_->PreviewResourceObject(previewObject_.Get(), madeFirst || madeSecond);
}

void TTranslationResViewFrame::AddFavoriteTransitions() {
  {
    TResourceHourglass hourglass;
    TKXPhotoList* items = pvResource->Items();
    for (int i = 0; i < items->Count(); ++i) {
      TKXPhotoItem* item = items->GetItem(i);
      if (!item->Selected()) continue;
      const UnicodeString id = TransitionIdOf(item);
      if (!id.empty() && !IsFavoriteTransition(id.c_str())) AddFavoriteTransition(id.c_str());
    }
  }
  ReportUsage(u"favorite_transition", UnicodeString());
}

void TTranslationResViewFrame::RemoveFavoriteTransitions() {
  TResourceHourglass hourglass;
  TKXPhotoList* items = pvResource->Items();
  std::vector<int> positions;
  for (int i = items->Count() - 1; i >= 0; --i)
    if (items->GetItem(i)->Selected()) positions.push_back(i);
  items->BeginUpdate();
  for (int i : positions) {
    TKXPhotoItem* item = items->GetItem(i);
    const UnicodeString id = TransitionIdOf(item);
    if (!id.empty() && RemoveFavoriteTransition(id.c_str())) item->Delete();
  }
  items->EndUpdate();
}

// ---- The clips of the main row -----------------------------------------------------------------------
Integer TTranslationResViewFrame::MainRowCount() const {
  TNVTimeLineMgr* mgr = TimelineService ? TimelineService->GetTimelineMgr() : nullptr;
  const TComPtr<INVItemList> row = mgr ? mgr->GetMainRow(0) : nullptr;
  Integer count = 0;
  if (!row || FAILED(row->GetCount(&count))) return 0;
  return count;
}

Integer TTranslationResViewFrame::MainTrackCount() const {
  TNVProjDoc* doc = TimelineService ? TimelineService->GetDocument() : nullptr;
  const TComPtr<ITimelineTrack> track = doc ? doc->GetCurrentMainTrack() : nullptr;
  Integer count = 0;
  if (!track || FAILED(track->GetCount(&count))) return 0;
  return count;
}

Integer TTranslationResViewFrame::SelectedClips(std::vector<Integer>& indexes) const {
  indexes.clear();
  TNVTimeLineMgr* mgr = TimelineService ? TimelineService->GetTimelineMgr() : nullptr;
  const TComPtr<INVItemList> row = mgr ? mgr->GetMainRow(0) : nullptr;
  if (!row) return 0;
  return CollectVideoItemIndexes(row.Get(), indexes);
}

bool TTranslationResViewFrame::HasSelectedClips() const {
  std::vector<Integer> indexes;
  return SelectedClips(indexes) > 0;
}

bool TTranslationResViewFrame::CanApplyTransition() const {
  std::vector<Integer> indexes;
  const Integer selected = SelectedClips(indexes);
  if (selected > 1) return true;
  if (selected == 1) return indexes.front() + 1 != MainTrackCount();
  return false;
}

bool TTranslationResViewFrame::Playing() const { return host_ && host_->IsPlayingFromPage(); }

// ---- Popup and enabling ----------------------------------------------------------------------------
void TTranslationResViewFrame::PrepareTransitionPopup(TTransitionPopupKind kind) {
  const bool listed = pvResource->Items()->Count() > 0;
  const Integer clips = MainRowCount();
  const bool noneSelected = pvResource->SelCount() == 0;
  const bool randomKind = kind == TTransitionPopupKind::RandomArrow || kind == TTransitionPopupKind::Empty;
  pmiAddOrDelete->SetVisible(kind == TTransitionPopupKind::Empty || kind == TTransitionPopupKind::Item);
  miRandomToCurrent->SetVisible(randomKind);
  miRandomToAll->SetVisible(randomKind);
  miApplyToCurrent->SetVisible(!randomKind);
  miApplyToAll->SetVisible(!randomKind);
  if (randomKind) {
    const bool allowed = kind == TTransitionPopupKind::RandomArrow || noneSelected;
    miRandomToCurrent->SetEnabled(allowed && listed && HasSelectedClips() && CanApplyTransition());
    miRandomToAll->SetEnabled(allowed && listed && clips > 1);
  } else {
    const bool one = pvResource->SelCount() == 1;
    miApplyToCurrent->SetEnabled(one && HasSelectedClips() && clips > 0 && CanApplyTransition());
    miApplyToAll->SetEnabled(one && clips > 1);
  }
}

void TTranslationResViewFrame::ShowTransitionPopup(TTransitionPopupKind kind) {
  PrepareTransitionPopup(kind);
  PopupAtMouse(pmTransition);
}

void TTranslationResViewFrame::UpdateCommands() {
  const bool playing = Playing();
  const bool listed = pvResource->Items()->Count() > 0;
  const bool selected = pvResource->Selected() != nullptr;
  const Integer clips = MainRowCount();
  const bool canApply = CanApplyTransition();
  // The arrows carry their actions, so the actions hold their enabling.
  actRandom->SetEnabled(listed && clips > 0 && !playing && clips > 1);
  btnRandom->SetEnabled(listed && clips > 0 && !playing && canApply);
  actApply->SetEnabled(selected && clips > 0 && !playing && clips > 1);
  btnApply->SetEnabled(selected && clips > 0 && !playing && canApply);
}

void TTranslationResViewFrame::actUpdateUpdate(TBasicAction*, bool& handled) {
  UpdateCommands();
  handled = true;
}

// ---- Handlers ----------------------------------------------------------------------------------------
void TTranslationResViewFrame::btnApplyClick(TObject*) {
  if (ApplyToSelection()) ReportUsage(u"apply_transition_btn", UnicodeString());
}
void TTranslationResViewFrame::miApplyToCurrentClick(TObject*) {
  if (ApplyToSelection()) ReportUsage(u"apply_current_transition", UnicodeString());
}
void TTranslationResViewFrame::pvResourceDblClick(TObject*) {
  if (ApplyToSelection()) ReportUsage(u"apply_transition_click", UnicodeString());
}
void TTranslationResViewFrame::miApplyToAllClick(TObject*) { ApplyToAll(); }
void TTranslationResViewFrame::btnRandomClick(TObject*) { RandomToSelection(); }
void TTranslationResViewFrame::miRandomToCurrentClick(TObject*) { RandomToSelection(); }
void TTranslationResViewFrame::miRandomToAllClick(TObject*) { RandomToAll(); }
void TTranslationResViewFrame::actRandomExecute(TObject*) { ShowTransitionPopup(TTransitionPopupKind::RandomArrow); }
void TTranslationResViewFrame::actApplyExecute(TObject*) { ShowTransitionPopup(TTransitionPopupKind::ApplyArrow); }
void TTranslationResViewFrame::pmiAddOrDeleteClick(TObject*) {
  if (FavoriteMenuMode == 1) AddFavoriteTransitions();
  else RemoveFavoriteTransitions();
}
void TTranslationResViewFrame::pvResourceClick(TObject*) {
  if (!IsLeftMouseButtonDown()) PreviewTransition();
}
void TTranslationResViewFrame::pvResourceEndDrag(TObject*, TObject*, int, int) {
  if (TakeResourceDrop(host_)) return;
  PreviewTransition();
}
void TTranslationResViewFrame::pvResourceKeyDown(TObject*, Word& key, TShiftState shift) {
  if (key == 'A' && shift.Contains(ssCtrl)) pvResource->SelectAll();
  else if (key == VK_DELETE && Category == static_cast<Byte>(TTransitionCategory::Favorite))
    RemoveFavoriteTransitions();
}
void TTranslationResViewFrame::pvResourceMouseDown(TObject*, TMouseButton button, TShiftState, int, int) {
  if (button == mbLeft) {
    if (host_) host_->PauseResourcePreview(pvResource->SelCount() > 0);
    return;
  }
  if (button != mbRight) return;
  const bool selected = pvResource->SelCount() > 0;
  FavoriteMenuMode =
      PrepareFavoriteMenuItem(pmiAddOrDelete, Category == static_cast<Byte>(TTransitionCategory::Favorite), selected);
  ShowTransitionPopup(selected ? TTransitionPopupKind::Item : TTransitionPopupKind::Empty);
}
void TTranslationResViewFrame::pvResourceStartDrag(TObject*, TDragObject*&) {
  TListItem* focused = pvResource->ItemFocused();
  if (!pvResource->Selected() || !focused) return;
  // Exactly the focused transition is dragged.
  TKXPhotoList* items = pvResource->Items();
  for (int i = 0; i < items->Count(); ++i) items->GetItem(i)->SetSelected(false);
  focused->SetSelected(true);
  if (!TimelineService) return;
  TimelineService->DragTransitionSet = true;
  TimelineService->DragTransitionID = TransitionIdOf(focused);
  if (TimelineService->GetTimelineMgr()) TimelineService->GetTimelineMgr()->DraggedKind = kDraggedTransitionKind;
}

TTranslationResViewFrame* CreateTranslationResViewFrame(TWinControl* parent, IResourcePageHost* host,
                                                        TNVTimelineService* service, TVideoPlayer* player) {
  return CreateResourceViewFrame<TTranslationResViewFrame>(parent, host, service, player);
}

void RegisterResourceViews() {
  // The motion view
  RegisterMotionResView();
  SetResourceViewMaker(TResourceType::Transition, [](TWinControl* panel) -> IResourceView* {
    return CreateTranslationResViewFrame(panel, nullptr, nullptr, nullptr);
  });
  SetResourceViewMaker(TResourceType::Style, [](TWinControl* panel) -> IResourceView* {
    return CreateStyleResViewFrame(panel, nullptr, nullptr, nullptr);
  });
  // Clip art, effect, preset music and intro/credit views
  RegisterMediaResourceViews();
}
