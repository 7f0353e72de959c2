/*
 * Runs the effect page: the list is filled on the first activation, and the selected effect is
 * then previewed, applied or dragged to the timeline. Applying loads a new element and inserts it
 * directly, with no editor in between, while previewing reuses previewObject_ over a picture held
 * by previewSnapshot_. The handlers check their guards and hand over to ApplyEffect or
 * PreviewEffect, and kit_ supplies the selection, the player, the host and the timeline service to
 * both.
 */
#include "resources/EffectResView.h"

#include "controls/KXButton.h"
#include "controls/lists/KXPhotoView.h"
#include "model/players/NVTimelineCtrl.h"
#include "resources/PhotoViewResourceList.h"
#include "resources/ResourcePageHost.h"
#include "companions/include/AVElement_TLB.h"
#include "controls/GlobalHelpers.h"
#include "core/LogUtils.h"
#include "core/MultiLang.h"
#include "platform/user/WinMessages.h"
#include "platform/vcl/ActnList.h"
#include "model/NVProject.h"
#include "model/NVTimelineService.h"
#include "model/ProjectFrontHooks.h"

namespace {

const TClassRegistration registration{TEffectResViewFrame::StaticClass()};

// The kind the timeline's drag handlers see for a dragged effect.
constexpr TTimelineItemKind kDraggedEffectKind = 50;

}  // namespace

LUMIVO_PUBLISHED(TEffectResViewFrame) {
  p.Field(u"pvEffect", &TEffectResViewFrame::pvEffect)
   .Field(u"btnApplyEffect", &TEffectResViewFrame::btnApplyEffect)
   .Field(u"actUpdate", &TEffectResViewFrame::actUpdate)
   .Field(u"actApply", &TEffectResViewFrame::actApply)
   .Method(u"actApplyExecute", &TEffectResViewFrame::actApplyExecute)
   .Method(u"actUpdateUpdate", &TEffectResViewFrame::actUpdateUpdate);
}

TEffectResViewFrame::TEffectResViewFrame(TComponent* owner) : TSkinFrame(owner) {}

TEffectResViewFrame::~TEffectResViewFrame() {
  // The list pointer is null if the design was never bound. Stopping comes first, while the
  // frame's members still exist.
  if (pvEffect) pvEffect->Items()->StopThumbThread();
}

void TEffectResViewFrame::AfterConstruction() {
  // Binds the design's components; pvEffect and actApply are null before this call.
  TSkinFrame::AfterConstruction();
  TranslateFrame(this);
  kit_.Attach(pvEffect, actApply);
  TKXPhotoView* view = pvEffect;
  WireResourcePhotoView<TEffectResViewFrame>(view, this,
                        {&TEffectResViewFrame::pvEffectClick, &TEffectResViewFrame::pvEffectDblClick, &TEffectResViewFrame::pvEffectKeyDown, &TEffectResViewFrame::pvEffectMouseDown,
                         &TEffectResViewFrame::pvEffectStartDrag, &TEffectResViewFrame::pvEffectEndDrag},
                        u"EffectResTips");
  // Passes selection changes on to the kit, which the clip-art view does not do. The lambda holds
  // a bare this, so it must not be called after the frame is gone.
  view->OnSelectItem = [this](TObject*, TListItem*, bool) { kit_.SelectionChanged(); };
}

void TEffectResViewFrame::Activate() {
  // FillOnce guards the fill, so Activate may be called each time the view is shown without
  // loading the list again.
  kit_.FillOnce([this] { FillEffectView(kit_.Library(), *pvEffect); });
}

bool TEffectResViewFrame::ApplyEffect() {
  // Asks only for a selected item, not for exactly one. With several selected, the one that
  // Selected() returns is applied.
  if (!kit_.Selected()) return false;
  // Comes before the load, so the player stays stopped even when the effect cannot be loaded or
  // inserted.
  kit_.StopPlayer();
  TComPtr<IFlashEffect> effect;
  // The order of the two tests matters: LoadFile is reached only when creation succeeded and
  // effect points to an element.
  if (!CreateEffectObject(effect) || FAILED(effect->LoadFile(kit_.SceneOf(kit_.Selected())))) {
    LogInfo(u"Failed to Create effect Object!");
    return false;
  }
  effect->SetAlpha(1.0);
  TNVTimeLineMgr* mgr = kit_.Mgr();
  if (!mgr) return false;
  const TComPtr<INVControlItem> row = TNVTimeLineMgr::GetControlItem(mgr->GetEffectRow(0).Get());
  // The view is refreshed only after the service accepts the element; a refusal returns false and
  // leaves it as it was.
  if (!kit_.Service->InsertEffectAt(effect.As<ITimelineObj>().Get(), row.Get())) return false;
  kit_.ShowInserted();
  return true;
}

void TEffectResViewFrame::PreviewEffect(TObject* sender) {
  auto* list = dynamic_cast<TKXPhotoView*>(sender);
  if (!kit_.Host || !list || !list->Selected() || list->SelCount() != 1) return;
  if (!TResMediaViewKit::MakePreviewElement(previewObject_, &CreateEmptyEffectObject)) return;
  const TComPtr<IFlashEffect> effect = previewObject_.As<IFlashEffect>();
  // Loading comes before the snapshot here, so a file that fails to load makes no new picture and
  // the earlier one stays with previewSnapshot_.
  if (!effect || FAILED(effect->LoadFile(kit_.SceneOf(list->Selected())))) return;
  const UnicodeString snapshot = kit_.Host->MakeCursorSnapshot();
  // The element must take the new picture before the Reset below releases the old one.
  if (const TComPtr<IFlashMerge> merge = previewObject_.As<IFlashMerge>()) merge->SetMergePicture(snapshot);
  previewSnapshot_.Reset(snapshot);  // the picture shown before goes
  kit_.Host->PreviewResourceObject(previewObject_.Get(), false);
}

// ---- Handlers ----------------------------------------------------------------------------------------
void TEffectResViewFrame::actApplyExecute(TObject*) {
  // Without this check the usage report would also count presses with nothing selected. The report
  // counts attempts, as the result of ApplyEffect is not used.
  if (!kit_.Selected()) return;
  ApplyEffect();
  ReportUsage(u"apply_effect_btn", UnicodeString());
}

void TEffectResViewFrame::actUpdateUpdate(TBasicAction*, bool& handled) {
  kit_.UpdateApply();
  handled = true;
}

void TEffectResViewFrame::pvEffectDblClick(TObject*) {
  if (!kit_.Selected()) return;
  ApplyEffect();
  ReportUsage(u"apply_effect_click", UnicodeString());
}

void TEffectResViewFrame::pvEffectClick(TObject* sender) {
  // While the button is down a drag may be starting, so the preview is left to pvEffectEndDrag.
  if (!kit_.ClickPreviews() || IsLeftMouseButtonDown()) return;
  PreviewEffect(sender);
}

void TEffectResViewFrame::pvEffectEndDrag(TObject* sender, TObject*, int, int) {
  if (TakeResourceDrop(kit_.Host)) return;
  PreviewEffect(sender);
}

void TEffectResViewFrame::pvEffectKeyDown(TObject*, Word& key, TShiftState shift) {
  // Calls the command directly, so applying with Enter sends no usage report, unlike the button
  // and the double click.
  if (key == VK_RETURN) ApplyEffect();
  else if (key == VK_ESCAPE) pvEffect->ClearSelection();
  else if (key == 'A' && shift.Contains(ssCtrl)) pvEffect->SelectAll();
}

void TEffectResViewFrame::pvEffectMouseDown(TObject*, TMouseButton button, TShiftState, int, int) {
  if (button == mbLeft) kit_.PauseOnMouseDown();
}

void TEffectResViewFrame::pvEffectStartDrag(TObject*, TDragObject*&) {
  if (!kit_.CanStartDrag() || !kit_.Service) return;
  // The kind set below tells the drag handlers that an effect is coming, so its file is put in
  // place first.
  kit_.Service->DragEffectFile = kit_.SceneOf(kit_.Selected());
  kit_.SetDraggedKind(kDraggedEffectKind);
}

TEffectResViewFrame* CreateEffectResViewFrame(TWinControl* parent) {
  return EmbedResourceView<TEffectResViewFrame>(parent);
}
