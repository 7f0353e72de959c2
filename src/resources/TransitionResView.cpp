/*
 * Ties the transition list to the timeline, the preview player and the page that applies
 * transitions. Preview, favourites, dragging and applying all get the identifier from a list item
 * through TransitionIdOf. An apply command stores whether the selected or a random transition is
 * wanted and calls the page's handler, which comes back through GetTransitionToApply. The host,
 * service and handlers arrive through SetDependencies, and the steps that need one are skipped
 * while it is null. RegisterResourceViews at the end makes this view and its sister views known to
 * the panel.
 */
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

// Constructed during static initialisation, so the class is registered without a call from
// elsewhere.
const TClassRegistration registration{TTranslationResViewFrame::StaticClass()};

// The kind the timeline's drag handlers see for a dragged transition.
constexpr TTimelineItemKind kDraggedTransitionKind = 45;

UnicodeString SamplePicture(const char16_t* name) { return ComMgrProgramFolder() + u"Resource/" + name; }

}  // namespace

LUMIVO_PUBLISHED(TTranslationResViewFrame) {
  // The design refers to these names as text, so a renamed member needs the same change here and
  // in the .xfm.
  p.Field(u"pvResource", &TTranslationResViewFrame::pvResource)
   .Field(u"actRandom", &TTranslationResViewFrame::actRandom)
   .Field(u"actApply", &TTranslationResViewFrame::actApply)
   .Field(u"pmTransition", &TTranslationResViewFrame::pmTransition)
   .Field(u"miSplit", &TTranslationResViewFrame::miSplit)
   .Method(u"actRandomExecute", &TTranslationResViewFrame::actRandomExecute)
   .Method(u"actApplyExecute", &TTranslationResViewFrame::actApplyExecute);
}

LUMIVO_MESSAGE_MAP(TTranslationResViewFrame) {
  m.On(CM_SHOWINGCHANGED, &TTranslationResViewFrame::CMShowingChanged);
}

TTranslationResViewFrame::TTranslationResViewFrame(TComponent* owner) : TApplyResViewFrame(owner, u"transition") {}

void TTranslationResViewFrame::AfterConstruction() {
  // The inherited step comes first because BindParts, TranslateCommands and the wiring below
  // already use the components of the design.
  TSkinFrame::AfterConstruction();
  TranslateFrame(this);
  // Matches the starting category All, so choosing that caption before the first showing returns
  // early in SelectTransitionCategory and leaves the fill to FillOnce.
  CategoryCaption = GetLangString(u"INF_AllTrans");
  BindParts(pvResource, pmTransition, actRandom, actApply);
  TranslateCommands(miSplit);

  TKXPhotoView* view = pvResource;
  WireResourcePhotoView<TTranslationResViewFrame>(view, this,
                        {&TTranslationResViewFrame::pvResourceClick, &TTranslationResViewFrame::pvResourceDblClick, &TTranslationResViewFrame::pvResourceKeyDown, &TTranslationResViewFrame::pvResourceMouseDown,
                         &TTranslationResViewFrame::pvResourceStartDrag, &TTranslationResViewFrame::pvResourceEndDrag},
                        u"TransitionResTips");
  view->SetRowSelect(true);
}

void TTranslationResViewFrame::SetDependencies(const TResourceViewDeps& deps) {
  // The maker registered below passes null for host, service and player, so the view must cope
  // with being shown before this call; host_ and TimelineService are tested before they are used.
  host_ = deps.Host;
  TimelineService = deps.Service;
  Player = deps.Player;
  OnApplyTransitionToSelection = deps.OnApplyTransitionToSelection;
  OnApplyTransitionToAll = deps.OnApplyTransitionToAll;
}

void TTranslationResViewFrame::CMShowingChanged(TMessage& m) {
  InheritedMessage(m);
  // Runs at every change of showing; the Filled flag turns all but the first into a no-op.
  FillOnce();
}

UnicodeString TTranslationResViewFrame::TransitionIdOf(TListItem* item) const {
  const TResourceListItem* record = item ? TPhotoViewResourceList::RecordOf(*pvResource, item) : nullptr;
  if (!record || record->Data == 0) return UnicodeString();
  // The number is cast back to the pointer stored by the list filler and its text is built into a
  // new string, so the result stays usable after the list has been refilled.
  return UnicodeString(reinterpret_cast<TTransitionId>(record->Data));
}

// ---- Filling -------------------------------------------------------------------------------------
void TTranslationResViewFrame::FillOnce() {
  if (Filled) return;
  // Set before the fill, not after it: filling favourites handles pending messages, and a showing
  // change among them would otherwise start a second fill.
  Filled = true;
  Refill();
}

void TTranslationResViewFrame::SelectTransitionCategory(Byte code, const UnicodeString& caption) {
  // The caption decides, not the code: the same code with another caption refills, while another
  // code with the current caption is ignored.
  if (SameText(caption, CategoryCaption)) return;
  Category = code;
  CategoryCaption = caption;
  // Counts as the first fill too, so a later first showing does not fill the list again.
  Filled = true;
  Refill();
}

void TTranslationResViewFrame::Refill() {
  // Each pass fills the category chosen last.
  TApplyResViewFrame::Refill([this] { FillTransitionView(*pvResource, Category, CategoryCaption); });
}

// ---- Which transition ----------------------------------------------------------------------------
UnicodeString TTranslationResViewFrame::GetRandomTransition() {
  // The draw is limited to what the list holds now, so with the favourites shown only favourites
  // come up. With 5 items the index must lie between 0 and 4; an empty list returns before the
  // draw.
  const int count = pvResource->Items()->Count();
  if (count < 1) return UnicodeString();
  // Every item can be drawn, the last one too.
  return TransitionIdOf(pvResource->Items()->GetItem(ResourceRandom(count)));
}

UnicodeString TTranslationResViewFrame::GetTransitionToApply() {
  // Random mode draws afresh at each call, so the clips of one run can get different transitions,
  // while the selected mode gives them all the same one.
  if (!UseSelectedTransition) return GetRandomTransition();
  return TransitionIdOf(pvResource->Selected());
}

// ---- Commands ----------------------------------------------------------------------------------------
// The page walks the clips and asks GetTransitionToApply for each.
void TTranslationResViewFrame::RunOnSelection(bool useSelected) {
  // Must be set before the handler runs, because the handler reads it back through
  // GetTransitionToApply. It keeps its value after the run.
  UseSelectedTransition = useSelected;
  if (OnApplyTransitionToSelection) OnApplyTransitionToSelection();
}

void TTranslationResViewFrame::RunOnAll(bool useSelected) {
  UseSelectedTransition = useSelected;
  if (OnApplyTransitionToAll) OnApplyTransitionToAll();
}

void TTranslationResViewFrame::PreviewTransition() {
  // A preview needs exactly one selected item; with none or several, nothing is created or played.
  if (!host_ || pvResource->SelCount() != 1 || !pvResource->Selected()) return;
  const UnicodeString id = TransitionIdOf(pvResource->Selected());
  // The element is kept for later previews. If creating it fails, previewObject_ stays empty and
  // the next preview tries again.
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
  // Set at every preview, since the kept element still carries the transition of the last one.
  if (const TComPtr<ITransition> transition = previewObject_.As<ITransition>()) transition->SetTransitionID(id);
  UnicodeString first, second;
  bool madeFirst = false, madeSecond = false;
  host_->MakeCursorSnapshotEx(first, second, madeFirst, madeSecond);
  // The files planned are the view's to delete, made or not.
  const UnicodeString plannedFirst = first, plannedSecond = second;
  // Each side falls back on its own: if only the first snapshot was made, the preview runs from
  // that snapshot to B.jpg.
  if (!madeFirst) first = SamplePicture(u"A.jpg");
  if (!madeSecond) second = SamplePicture(u"B.jpg");
  if (const TComPtr<ITransitionPictures> pictures = previewObject_.As<ITransitionPictures>())
    pictures->SetPictures(first, second);
  // The second argument is true as soon as one of the two snapshots was made, even if the other
  // side is a sample picture.
  host_->PreviewResourceObject(previewObject_.Get(), madeFirst || madeSecond);
  // The player has read the new pictures: the last preview's go.
  firstShown_.Reset(plannedFirst);
  secondShown_.Reset(plannedSecond);
}

void TTranslationResViewFrame::AddFavorite(TKXPhotoItem* item) {
  const UnicodeString id = TransitionIdOf(item);
  // Asks first, so that a transition already among the favourites is not added again; items
  // without an identifier are passed over.
  if (!id.empty() && !IsFavoriteTransition(id.c_str())) AddFavoriteTransition(id.c_str());
}

bool TTranslationResViewFrame::RemoveFavorite(TKXPhotoItem* item) {
  const UnicodeString id = TransitionIdOf(item);
  return !id.empty() && RemoveFavoriteTransition(id.c_str());
}

// ---- The clips of the main row -----------------------------------------------------------------------
Integer TTranslationResViewFrame::MainTrackCount() const {
  TNVProjDoc* doc = TimelineService ? TimelineService->GetDocument() : nullptr;
  const TComPtr<ITimelineTrack> track = doc ? doc->GetCurrentMainTrack() : nullptr;
  Integer count = 0;
  // A missing service, document or track and a failed count all give 0, so the caller cannot tell
  // them from an empty track.
  if (!track || FAILED(track->GetCount(&count))) return 0;
  return count;
}

Integer TTranslationResViewFrame::SelectedClips(std::vector<Integer>& indexes) const {
  // Cleared before the early return, so the caller does not see indexes from an earlier call.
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
  // front() relies on a count of 1 meaning that one index was stored. In a track of 5 clips, index
  // 3 passes because 3 + 1 is not 5, while index 4 is the last clip and is refused.
  if (selected == 1) return indexes.front() + 1 != MainTrackCount();
  return false;
}

// ---- Handlers ----------------------------------------------------------------------------------------
void TTranslationResViewFrame::actRandomExecute(TObject*) { ShowPopup(TResourcePopupKind::RandomArrow); }
void TTranslationResViewFrame::actApplyExecute(TObject*) { ShowPopup(TResourcePopupKind::ApplyArrow); }
void TTranslationResViewFrame::pvResourceStartDrag(TObject*, TDragObject*&) {
  // Read before the selection is cleared below, which then leaves this item as the only selected
  // one.
  TListItem* focused = pvResource->ItemFocused();
  if (!pvResource->Selected() || !focused) return;
  // Exactly the focused transition is dragged.
  TKXPhotoList* items = pvResource->Items();
  for (int i = 0; i < items->Count(); ++i) items->GetItem(i)->SetSelected(false);
  focused->SetSelected(true);
  if (!TimelineService) return;
  // What is dragged travels through the service, not through the drag object, which is left
  // untouched. The identifier is handed over as text, so it does not depend on the list item.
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
  // The lambdas capture nothing, so they can be kept as long as the program runs. The null
  // neighbours are supplied later through SetDependencies.
  SetResourceViewMaker(TResourceType::Transition, [](TWinControl* panel) -> IResourceView* {
    return CreateTranslationResViewFrame(panel, nullptr, nullptr, nullptr);
  });
  SetResourceViewMaker(TResourceType::Style, [](TWinControl* panel) -> IResourceView* {
    return CreateStyleResViewFrame(panel, nullptr, nullptr, nullptr);
  });
  // Clip art, effect, preset music and intro/credit views
  RegisterMediaResourceViews();
}
