/*
 * Shows the title templates in a photo list and turns the user's gestures on it into a preview, an
 * edit or a drag. AfterConstruction wires the list's events, SetDependencies supplies host,
 * service and handler, and Activate fills the list; the shared kit holds those dependencies and
 * answers which item is selected. Clicks, and drags whose drop was not taken, lead to
 * PreviewIntroCredit, while the Apply action and double clicks lead to ApplyIntroCredit. Two flags
 * keep these paths apart while the modal editor runs.
 */
#include "resources/IntroCreditResView.h"

#include "controls/KXButton.h"
#include "controls/KXExtCtrls.h"
#include "controls/lists/KXPhotoView.h"
#include "model/players/NVTimelineCtrl.h"
#include "resources/PhotoViewResourceList.h"
#include "resources/ResourcePageHost.h"
#include "companions/include/EditService_TLB.h"
#include "controls/GlobalHelpers.h"
#include "core/LogUtils.h"
#include "core/MultiLang.h"
#include "platform/vcl/ActnList.h"
#include "model/NVProject.h"
#include "model/NVTimelineService.h"
#include "model/ProjectFrontHooks.h"

namespace {

const TClassRegistration registration{TIntroCreditResViewFrame::StaticClass()};

// The kind the timeline's drag handlers see for a dragged title.
constexpr TTimelineItemKind kDraggedIntroCreditKind = 61;

}  // namespace

// The design finds components and handlers by these texts, so each must match the name used there.
// The list's own click and drag handlers are absent because AfterConstruction connects them in
// code.
LUMIVO_PUBLISHED(TIntroCreditResViewFrame) {
  p.Field(u"pvIntroCredit", &TIntroCreditResViewFrame::pvIntroCredit)
   .Field(u"btnApplyIntroCredit", &TIntroCreditResViewFrame::btnApplyIntroCredit)
   .Field(u"lblDownloadFreeResource", &TIntroCreditResViewFrame::lblDownloadFreeResource)
   .Field(u"actUpdate", &TIntroCreditResViewFrame::actUpdate)
   .Field(u"actApply", &TIntroCreditResViewFrame::actApply)
   .Method(u"actApplyExecute", &TIntroCreditResViewFrame::actApplyExecute)
   .Method(u"actUpdateUpdate", &TIntroCreditResViewFrame::actUpdateUpdate)
   .Method(u"SkinFrameMouseDown", &TIntroCreditResViewFrame::SkinFrameMouseDown);
}

TIntroCreditResViewFrame::TIntroCreditResViewFrame(TComponent* owner) : TSkinFrame(owner) {}

TIntroCreditResViewFrame::~TIntroCreditResViewFrame() {
  // The list pointer is null until the design has been read, hence the test. The thumbnail thread
  // is stopped here, before the base destructor runs.
  if (pvIntroCredit) pvIntroCredit->Items()->StopThumbThread();
}

void TIntroCreditResViewFrame::AfterConstruction() {
  // Has to come first: it reads the design, which sets the component pointers that the rest of
  // this method uses.
  TSkinFrame::AfterConstruction();
  TranslateFrame(this);
  kit_.Attach(pvIntroCredit, actApply);
  TKXPhotoView* view = pvIntroCredit;
  view->OnClick = [this](TObject* sender) { pvIntroCreditClick(sender); };
  view->OnDblClick = [this](TObject* sender) { pvIntroCreditDblClick(sender); };
  // A press on the list pauses the page's playback as one on the frame does.
  view->OnMouseDown = [this](TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
    SkinFrameMouseDown(sender, button, shift, x, y);
  };
  view->OnStartDrag = [this](TObject* sender, TDragObject*& drag) { pvIntroCreditStartDrag(sender, drag); };
  view->OnEndDrag = [this](TObject* sender, TObject* target, int x, int y) {
    pvIntroCreditEndDrag(sender, target, x, y);
  };
  // Accepts every drag over the list, whatever its source.
  view->OnDragOver = [](TObject*, TObject*, int, int, TDragState, bool& accept) { accept = true; };
  view->OnInfoTip = [](TObject*, TListItem* item, UnicodeString& tip) {
    if (item) tip = GetLangString(u"CreditResTips");
  };
  view->OnSelectItem = [this](TObject*, TListItem*, bool) { kit_.SelectionChanged(); };
  SetUpResourcePhotoView(view);
}

void TIntroCreditResViewFrame::SetDependencies(const TResourceViewDeps& deps) {
  kit_.Take(deps);
  OnIntroCreditChanged = deps.OnIntroCreditChanged;
}

void TIntroCreditResViewFrame::SetDownloadLink(const UnicodeString& link, const UnicodeString& caption) {
  DownloadLink = link;
  // An empty caption keeps the text the label already has; the link is replaced in either case.
  if (!caption.empty()) lblDownloadFreeResource->SetCaption(caption);
}

void TIntroCreditResViewFrame::Activate() {
  kit_.FillOnce([this] { FillIntroCreditView(kit_.Library(), *pvIntroCredit); });
}

// Returns false at once when nothing is selected or when an apply is still open, which the
// editor's modal message loop could otherwise let in a second time. The player is paused before
// the editor opens and is not resumed here, even after a cancel.
bool TIntroCreditResViewFrame::ApplyIntroCredit() {
  if (Applying || !kit_.Selected()) return false;
  const TFlagScope applying(Applying);
  kit_.PausePlayer();
  // Looks up the page's handler when the editor reports a change, not when it opens, and tolerates
  // there being none.
  const TIntroCreditChangedProc changed = [this](IIntroCredit* intro, IIntroCredit* credit) {
    if (OnIntroCreditChanged) OnIntroCreditChanged(intro, credit);
  };
  // The editor receives the item's position, not the item, so the order of this list must stay
  // that of the library's fill.
  if (!ShowIntroCreditEditor(this, kit_.AspectCode(), kit_.Service, changed, pvIntroCredit->ItemIndex(),
                             TIntroCreditKind::Intro))
    return false;
  if (kit_.Host) kit_.Host->BringMainWindowToFront();
  kit_.RepaintTimeline();
  return true;
}

void TIntroCreditResViewFrame::PreviewIntroCredit() {
  if (!kit_.Host || pvIntroCredit->SelCount() != 1 || !kit_.Selected()) return;
  // Made on the first preview and reused for every later one. A failed creation leaves the member
  // empty, so the next preview tries again.
  if (!previewObject_) {
    TComPtr<IIntroCredit> title;
    if (!CreateIntroCredit(title) || !title) {
      LogInfo(u"Failed to Create effect Object!");
      return;
    }
    previewObject_ = title.As<ITimelineObj>();
  }
  // The same object seen through its title interface, which takes the background, while the
  // timeline interface takes the times. If either setting fails, nothing is sent to the player.
  const TComPtr<IIntroCredit> title = previewObject_.As<IIntroCredit>();
  // The template is the title's background, drawn over the title's span.
  if (!title || FAILED(title->SetBackgroundKind(bkTemplate)) ||
      FAILED(title->SetFile(kit_.SceneOf(kit_.Selected()))))
    return;
  previewObject_->SetTimes(0, kResourcePreviewLength);
  kit_.Host->PreviewResourceObject(previewObject_.Get(), false);
}

// ---- Handlers ----------------------------------------------------------------------------------------
void TIntroCreditResViewFrame::actApplyExecute(TObject*) {
  // Usage is reported only after the user confirmed, and under a different name than for the
  // double click, so the two ways in can be told apart.
  if (ApplyIntroCredit()) ReportUsage(u"apply_intro_btn", UnicodeString());
}

void TIntroCreditResViewFrame::actUpdateUpdate(TBasicAction*, bool& handled) {
  // Refreshes the Apply state on each update; setting handled marks the update as dealt with.
  kit_.UpdateApply();
  handled = true;
}

void TIntroCreditResViewFrame::SkinFrameMouseDown(TObject*, TMouseButton button, TShiftState, int, int) {
  if (button == mbLeft) kit_.PauseOnMouseDown();
}

void TIntroCreditResViewFrame::pvIntroCreditDblClick(TObject*) {
  // The editor runs modally; a click handled meanwhile previews nothing.
  const TFlagScope doubleClicking(DoubleClicking);
  if (ApplyIntroCredit()) ReportUsage(u"apply_intro_click", UnicodeString());
}

void TIntroCreditResViewFrame::pvIntroCreditClick(TObject*) {
  // With the button still down the gesture may yet become a drag, whose end starts the preview
  // itself when the drop is not taken.
  if (!kit_.ClickPreviews() || IsLeftMouseButtonDown() || DoubleClicking) return;
  PreviewIntroCredit();
}

void TIntroCreditResViewFrame::pvIntroCreditEndDrag(TObject*, TObject*, int, int) {
  // A drop that was taken ends the drag here; otherwise the drag counts as a click and previews
  // the template.
  if (TakeResourceDrop(kit_.Host)) return;
  PreviewIntroCredit();
}

void TIntroCreditResViewFrame::pvIntroCreditStartDrag(TObject*, TDragObject*&) {
  // Without a service there is nowhere to leave the position, so the dragged kind is not set
  // either.
  if (!kit_.CanStartDrag() || !kit_.Service) return;
  // The service carries the position to the drop. The separate flag marks it as filled in, and the
  // kind is announced last, when both are in place.
  kit_.Service->DragIntroCreditIndex = pvIntroCredit->ItemIndex();
  kit_.Service->DragIntroCreditSet = true;
  kit_.SetDraggedKind(kDraggedIntroCreditKind);
}

TIntroCreditResViewFrame* CreateIntroCreditResViewFrame(TWinControl* parent) {
  return EmbedResourceView<TIntroCreditResViewFrame>(parent);
}
