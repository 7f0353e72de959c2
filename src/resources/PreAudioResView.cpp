/*
 * Shows the installed music loops as a list, plays the selected one and puts it on the timeline by
 * command or by drag. The published names bring in the design's components, then AfterConstruction
 * ties the list's events to the handlers. Playing, applying and dragging all ask kit_ for the
 * current selection. A drag takes two steps: pvPreAudioStartDrag leaves the file with the service
 * and the kind with kit_, and pvPreAudioEndDrag passes the drop to the host.
 */
#include "resources/PreAudioResView.h"

#include "controls/KXButton.h"
#include "controls/KXExtCtrls.h"
#include "controls/lists/KXPhotoView.h"
#include "model/players/NVTimelineCtrl.h"
#include "model/players/PlayView.h"
#include "resources/PhotoViewResourceList.h"
#include "resources/ResourcePageHost.h"
#include "companions/include/AVElement_TLB.h"
#include "core/LogUtils.h"
#include "core/MultiLang.h"
#include "platform/user/WinMessages.h"
#include "platform/vcl/ActnList.h"
#include "model/NVProject.h"
#include "model/NVTimelineService.h"
#include "model/ProjectFrontHooks.h"

namespace {

const TClassRegistration registration{TPreAudioResViewFrame::StaticClass()};

// The kind the timeline's drag handlers see for dragged preset music.
constexpr TTimelineItemKind kDraggedPreAudioKind = 52;

}  // namespace

// The strings are the names the design refers to, so renaming one here alone breaks its binding.
// The list's own events are not published; AfterConstruction assigns them.
LUMIVO_PUBLISHED(TPreAudioResViewFrame) {
  p.Field(u"pvPreAudio", &TPreAudioResViewFrame::pvPreAudio)
   .Field(u"btnApplyPreAudio", &TPreAudioResViewFrame::btnApplyPreAudio)
   .Field(u"lblDownloadFreeResource", &TPreAudioResViewFrame::lblDownloadFreeResource)
   .Field(u"actUpdate", &TPreAudioResViewFrame::actUpdate)
   .Field(u"actApply", &TPreAudioResViewFrame::actApply)
   .Method(u"actApplyExecute", &TPreAudioResViewFrame::actApplyExecute)
   .Method(u"actUpdateUpdate", &TPreAudioResViewFrame::actUpdateUpdate);
}

TPreAudioResViewFrame::TPreAudioResViewFrame(TComponent* owner) : TSkinFrame(owner) {}

TPreAudioResViewFrame::~TPreAudioResViewFrame() {
  // pvPreAudio is null when no design was read. The thumbnail thread has to stop here, before the
  // base class is torn down.
  if (pvPreAudio) pvPreAudio->Items()->StopThumbThread();
}

void TPreAudioResViewFrame::AfterConstruction() {
  // Comes first because pvPreAudio and actApply stay null until the design is read, and the steps
  // below use both.
  TSkinFrame::AfterConstruction();
  TranslateFrame(this);
  AudioPlayer = new TAudioPlayer(this);
  kit_.Attach(pvPreAudio, actApply);
  TKXPhotoView* view = pvPreAudio;
  view->OnClick = [this](TObject* sender) { pvPreAudioClick(sender); };
  view->OnDblClick = [this](TObject* sender) { pvPreAudioDblClick(sender); };
  view->OnKeyDown = [this](TObject* sender, Word& key, TShiftState shift) { pvPreAudioKeyDown(sender, key, shift); };
  view->OnStartDrag = [this](TObject* sender, TDragObject*& drag) { pvPreAudioStartDrag(sender, drag); };
  view->OnEndDrag = [this](TObject* sender, TObject* target, int x, int y) { pvPreAudioEndDrag(sender, target, x, y); };
  view->OnDragOver = [](TObject*, TObject*, int, int, TDragState, bool& accept) { accept = true; };
  view->OnInfoTip = [](TObject*, TListItem* item, UnicodeString& tip) {
    if (item) tip = GetLangString(u"PreAudioResTips");
  };
  view->OnSelectItem = [this](TObject*, TListItem*, bool) { kit_.SelectionChanged(); };
  SetUpResourcePhotoView(view);
}

void TPreAudioResViewFrame::SetDownloadLink(const UnicodeString& link, const UnicodeString& caption) {
  DownloadLink = link;
  // An empty caption leaves the label as it is, while the link is replaced even by an empty one.
  if (!caption.empty()) lblDownloadFreeResource->SetCaption(caption);
}

void TPreAudioResViewFrame::Activate() {
  kit_.FillOnce([this] { FillSoundView(kit_.Library(), *pvPreAudio); });
}

bool TPreAudioResViewFrame::ApplyPreAudio() {
  TNVTimeLineMgr* mgr = kit_.Mgr();
  if (!kit_.Selected() || !mgr) return false;
  const TComPtr<INVControlItem> row = TNVTimeLineMgr::GetControlItem(mgr->GetPresetAudioRow(0).Get());
  if (!kit_.Service->InsertPresetAudioAt(kit_.FileOf(kit_.Selected()), row.Get(), 0, 0, 0)) return false;
  // Reached only after a successful insert; with no selection, no manager or a refused insert the
  // method has already returned false.
  kit_.ShowInserted();
  return true;
}

void TPreAudioResViewFrame::PlaySelected() {
  TComPtr<IAudio> audio;
  // The media is made before the player stops, so a file that can't be opened leaves the current
  // loop playing. A failing LoadSource comes after Stop and leaves silence.
  if (!kit_.Selected() || !CreateAudioMedia(audio, kit_.FileOf(kit_.Selected()))) return;
  AudioPlayer->Stop();
  if (FAILED(AudioPlayer->LoadSource(audio.As<ITimelineObj>().Get()))) return;
  AudioPlayer->Play();
}

// ---- Handlers ----------------------------------------------------------------------------------------
void TPreAudioResViewFrame::actApplyExecute(TObject*) {
  if (!kit_.Selected()) return;
  ApplyPreAudio();
  ReportUsage(u"apply_audio_btn", UnicodeString());
}

void TPreAudioResViewFrame::actUpdateUpdate(TBasicAction*, bool& handled) {
  kit_.UpdateApply();
  handled = true;
}

void TPreAudioResViewFrame::pvPreAudioDblClick(TObject*) {
  if (!kit_.Selected()) return;
  ApplyPreAudio();
  // Enter arrives here too, through pvPreAudioKeyDown, so it is reported under the same name as a
  // double click, whether or not the loop was placed.
  ReportUsage(u"apply_audio_click", UnicodeString());
}

void TPreAudioResViewFrame::pvPreAudioClick(TObject*) { PlaySelected(); }

void TPreAudioResViewFrame::pvPreAudioEndDrag(TObject*, TObject*, int, int) { TakeResourceDrop(kit_.Host); }

void TPreAudioResViewFrame::pvPreAudioKeyDown(TObject* sender, Word& key, TShiftState shift) {
  // Letter keys come as the code of their upper-case character, so 'A' matches whether or not
  // Shift is held.
  if (key == VK_RETURN) pvPreAudioDblClick(sender);
  else if (key == VK_ESCAPE && pvPreAudio->SelCount() > 0) pvPreAudio->ClearSelection();
  else if (key == 'A' && shift.Contains(ssCtrl)) pvPreAudio->SelectAll();
}

void TPreAudioResViewFrame::pvPreAudioStartDrag(TObject*, TDragObject*&) {
  // File and kind are set together or not at all; the drag object itself is left untouched.
  if (!kit_.CanStartDrag() || !kit_.Service) return;
  kit_.Service->DragPresetAudioFile = kit_.FileOf(kit_.Selected());
  kit_.SetDraggedKind(kDraggedPreAudioKind);
}

TPreAudioResViewFrame* CreatePreAudioResViewFrame(TWinControl* parent) {
  return EmbedResourceView<TPreAudioResViewFrame>(parent);
}
