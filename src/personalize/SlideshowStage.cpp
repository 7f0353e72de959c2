// The page's stage work: entering and leaving, the document's mode and the
// four views, the slideshow chooser, the 16:9 / 4:3 switch, button states,
// zoom and the splitter.
#include "controls/KXButton.h"
#include "controls/KXComboBox.h"
#include "controls/KXExtCtrls.h"
#include "controls/KXPanel.h"
#include "controls/KXSkinButton.h"
#include "controls/KXTrackBar.h"
#include "model/players/PlayView.h"
#include "resources/PreAudioResView.h"
#include "resources/ResourceMgrFrame.h"
#include "resources/ResourcePanelLayout.h"
#include "resources/TimelinePageHost.h"
#include "personalize/Slideshow.h"
#include "core/LogUtils.h"
#include "core/MultiLang.h"
#include "core/StartupPaths.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Menus.h"
#include "model/NVProject.h"
#include "model/NVTimelineService.h"
#include "model/ProjectFrontHooks.h"

namespace {

// The focused item's kinds that can be deleted, and among them those that
// cannot be edited (effects and preset audio).
bool IsDeletableKind(TTimelineItemKind kind) {
  // The list is not a plain range: 48 lies between the accepted kinds and is refused, so a test
  // for 43 to 55 would wrongly accept it.
  switch (kind) {
    case 43: case 44: case 45: case 46: case 47: case 49: case 50:
    case 51: case 52: case 53: case 54: case 55: return true;
    default: return false;
  }
}
// Building on the deletable list keeps a kind from being editable but not deletable. Kind 50 gives
// deletable true and editable false; 48 gives false for both.
bool IsEditableKind(TTimelineItemKind kind) { return IsDeletableKind(kind) && kind != 50 && kind != 52; }

// The splitter's widths are multiples of this, rounded up from 55 on.
constexpr int kSplitterGrid = 128, kSplitterRoundUp = 55;

}  // namespace

// ---- Entering and leaving --------------------------------------------------------------------------
void TPersonalizeFrame::EnterStage() {
  // The order matters. The player gets the stored aspect first, then ApplyProjectMode sets the
  // panel's mode and fills the slideshow list. ShowStoryboardView comes after it, because
  // ApplyProjectMode may have applied the timeline view. The resource category saved by LeaveStage
  // is shown last, when the panel already knows the project's mode.
  LogInfo(u"--------------Enter Personalize Module--------------");
  UpdateAspectButton();
  UpdateZoomControls();
  ApplyProjectMode();
  ShowStoryboardView();
  ClearClipboard();
  FResourcePanel->ShowResourceType(FResourceCategory);
}

void TPersonalizeFrame::LeaveStage() {
  // Saved ahead of the early return below, so that EnterStage can reopen the same category even
  // after leaving with an empty slideshow.
  FResourceCategory = static_cast<Byte>(FResourcePanel->ResourceType());
  // A preview begun here ends with the stage, whatever the slideshow holds.
  if (FPageHost->RenderOpen()) FPageHost->EndRender();
  // Without a document or with an empty slideshow the stage is left here; the steps below run only
  // when there is something to play.
  if (!FDocument || FDocument->IsCurrentSlideshowEmpty()) return;
  if (auto* music = dynamic_cast<TPreAudioResViewFrame*>(FResourcePanel->View(TResourceType::PreAudio)))
    if (music->AudioPlayer && music->AudioPlayer->State() == TPlayState::Playing) music->AudioPlayer->Stop();
  // Playing or not, the render bracket closes with the stage.
  StopPlayback();
  PB->SetPosition(0);
  ResetCursor();
  FPageHost->SetPlayingFromPage(false);
  DropPopupItem();
  LogInfo(u"--------------Leave slideshow Module--------------");
}

void TPersonalizeFrame::SelectResourceCategory(Integer category) { FResourcePanel->ShowResourceType(category); }

void TPersonalizeFrame::ReloadFromProject() {
  // The rows are read again only when the host reports that it repaired a style.
  if (FPageHost->RepairStyles()) RebuildRowsFromDocument();
}

// ---- Mode and views ------------------------------------------------------------------------------------
void TPersonalizeFrame::ApplyProjectMode() {
  // FillSlideshowList must stay last: RefreshViewForMode clears the timeline view, and filling the
  // list switches to the current slideshow, which rebuilds the rows. The player settings are
  // synchronised before that, so the slideshow is loaded into a player that already has the right
  // aspect.
  DropPopupItem();
  SyncPlayerSettings();
  const Integer mode = FDocument ? FDocument->GetMode() : 0;
  FResourcePanel->Mode = mode;
  FResourcePanel->ApplyProjectMode(mode);
  RefreshViewForMode();
  const bool advanced = mode == 1;
  for (TMenuItem* item : {miMediasegMotion, miDelMotion, miDelAllMotion, miMediasegTransition, miDelTran, miDelAllTran,
                          miEditCustomMotion, miSetDuration, miAddFromDevice, miFormDevice, miMediaSegInsertDV,
                          miBlankSegAddDV})
    item->SetVisible(advanced);
  miAddMedia->SetCaption(GetLangString(advanced ? u"PM_AddFromPhotoVideo" : u"PM_AddPhoto"));
  miInertMedia->SetCaption(GetLangString(advanced ? u"PM_InsertFromPhotoVideo" : u"PM_InsertPhoto"));
  FillSlideshowList();
}

void TPersonalizeFrame::RefreshViewForMode() {
  FTimelineService->ClearTimelineView();
  const Integer view = ViewMode();
  if (view == 0 || view == 2) ApplyStoryboardView();
  else ApplyTimelineView();
}

Integer TPersonalizeFrame::ViewMode() const {
  TNVTimeLineMgr* mgr = TimeLineMgr();
  // The four views are 0 standard storyboard, 1 standard timeline, 2 advanced storyboard and 3
  // advanced timeline. Without a manager the answer is 0, so the tests below then report a
  // standard storyboard. View 3, for instance, gives false, false and true from the three of them.
  return mgr ? mgr->GetViewMode() : 0;
}

bool TPersonalizeFrame::IsStandardView() const { return ViewMode() < 2; }
bool TPersonalizeFrame::IsStoryboardView() const { return ViewMode() == 0 || ViewMode() == 2; }
bool TPersonalizeFrame::IsAdvancedView() const { return ViewMode() == 2 || ViewMode() == 3; }

void TPersonalizeFrame::ApplyStoryboardView() {
  // The host switches first, because UpdateZoomControls reads the view mode back from the manager.
  FPageHost->ShowStoryboardView();
  UpdateZoomControls();
}

void TPersonalizeFrame::ApplyTimelineView() {
  FPageHost->ShowTimelineView();
  UpdateZoomControls();
}

void TPersonalizeFrame::btnTimeline_StoryboardViewClick(TObject*) {
  ReportUsage(u"storyboard_btn", UnicodeString());
  ApplyStoryboardView();
}

void TPersonalizeFrame::btnTimeline_TimelineViewClick(TObject*) {
  ReportUsage(u"timelin_btn", UnicodeString());
  ApplyTimelineView();
}

void TPersonalizeFrame::ShowStoryboardView() {
  // Runs the click handler directly, so a switch made by code also reports usage, just as a user's
  // click does. The button is then pressed in to match.
  btnTimeline_StoryboardViewClick(btnTimeline_StoryboardView);
  btnTimeline_StoryboardView->SetDown(true);
}

void TPersonalizeFrame::ShowTimelineView() {
  btnTimeline_TimelineViewClick(btnTimeline_TimelineView);
  btnTimeline_TimelineView->SetDown(true);
}

// The view changed under the page (a drop that needs the timeline): the
// buttons follow it.
void TPersonalizeFrame::ViewChanged() {
  (IsStoryboardView() ? btnTimeline_StoryboardView : btnTimeline_TimelineView)->SetDown(true);
  UpdateZoomControls();
}

void TPersonalizeFrame::UpdateZoomControls() {
  const bool timeline = !IsStoryboardView();
  for (TControl* control : std::initializer_list<TControl*>{BtnZoomIn, BtnZoomOut, pbTimeline_Zoom})
    control->SetVisible(timeline);
}

void TPersonalizeFrame::SelectResourceTypeForRow(TTimelineItemKind rowKind) {
  // In a storyboard view the resource panel stays on the type it shows.
  if (IsStoryboardView()) return;
  switch (rowKind) {
    case tikEffectRow: FResourcePanel->btnEffect->Click(); break;
    case tikClipArtRow: FResourcePanel->btnClipArt->Click(); break;
    case tikPresetAudioRow: FResourcePanel->btnPreAudio->Click(); break;
    default: break;
  }
}

// ---- Slideshow chooser ---------------------------------------------------------------------------------
void TPersonalizeFrame::FillSlideshowList() {
  TStrings* items = cbxSlideshowList->Items();
  items->BeginUpdate();
  items->Clear();
  const Integer count = FDocument ? FDocument->GetSlideshowCount() : 0;
  for (Integer i = 0; i < count; ++i) items->Add(FDocument->GetSlideshowName(i));
  // The index is set after the items, since it refers to the new list. The switch at the end is
  // called explicitly, and only when the document has a current slideshow.
  cbxSlideshowList->SetItemIndex(FDocument ? FDocument->GetCurrentSlideshowIndex() : -1);
  items->EndUpdate();
  if (FDocument && FDocument->GetCurrentSlideshow()) SwitchSlideshow();
}

void TPersonalizeFrame::cbxSlideshowListChange(TObject*) { SwitchSlideshow(); }

void TPersonalizeFrame::cbxSlideshowListClick(TObject*) {}

void TPersonalizeFrame::SelectSlideshow(Integer index) {
  cbxSlideshowList->SetItemIndex(index);
  // Calls the handler itself instead of counting on the assignment above to raise a change event.
  cbxSlideshowListChange(cbxSlideshowList);
}

void TPersonalizeFrame::SwitchSlideshow() {
  DropPopupItem();
  const Integer index = cbxSlideshowList->ItemIndex();
  const Integer count = FDocument ? FDocument->GetSlideshowCount() : 0;
  // An index outside the list falls back to the first slideshow: index 3 with two slideshows, or
  // -1, selects 0. Without a document count is 0, so neither branch touches FDocument.
  if (index >= 0 && index < count) {
    FDocument->SetCurrentSlideshowIndex(index);
  } else {
    if (count > 0) FDocument->SetCurrentSlideshowIndex(0);
    cbxSlideshowList->SetItemIndex(0);
  }
  RefreshAfterSlideshowChange();
  LogInfo(Format(u"--------------change to slideshow %d--------------", {cbxSlideshowList->ItemIndex()}));
}

void TPersonalizeFrame::RefreshAfterSlideshowChange() {
  // Playback stops before the rows it refers to are replaced.
  StopPlayback();
  RebuildRowsFromDocument();
  ShowTotalTime();
  // The rows were read from the document again; so is the player's plan,
  // or photos added on the organize stage would play as the old slideshow.
  FPageHost->ReloadPlayerSlideshow();
  // In user mode 1 the play-head itself goes to the start; in other modes just the slider is
  // reset.
  if (UserMode == 1) SetCursorPosition(0);
  else PB->SetPosition(0);
  if (TNVTimeLineMgr* mgr = TimeLineMgr()) mgr->ScrollToCursor();
  UpdateButtons();
}

void TPersonalizeFrame::RebuildRowsFromDocument() {
  // The remembered popup item belongs to the rows about to be rebuilt, so it is let go first, even
  // when there turns out to be no slideshow to read.
  DropPopupItem();
  if (!FDocument || !FDocument->GetCurrentSlideshow()) return;
  FTimelineService->ReloadMainRow();
  FTimelineService->RebuildTimelineRows();
}

void TPersonalizeFrame::EnableSlideshowList(bool enabled) {
  // The flag is needed besides SetEnabled: the action list's update handler recomputes the enabled
  // state repeatedly and would undo the disabling.
  FSlideshowListLocked = !enabled;
  cbxSlideshowList->SetEnabled(enabled && FDocument && FDocument->GetSlideshowCount() > 0);
}

void TPersonalizeFrame::actlSlideshowManagerUpdate(TBasicAction*, bool& handled) {
  handled = true;
  if (FSlideshowListLocked) return;
  cbxSlideshowList->SetEnabled(FDocument && FDocument->GetSlideshowCount() > 0);
}

// ---- Aspect ------------------------------------------------------------------------------------------------
void TPersonalizeFrame::ShowAspect() {
  // Aspect 2 is 4:3, and every other value counts as wide. The button offers the aspect it would
  // switch to: with FAspect 3 it wears the 4X3 skin and the hint for 4:3.
  FWideAspect = FAspect != 2;
  btnTo169->SetSkinName(FWideAspect ? u"btn4X3" : u"btn16X9");
  btnTo169->SetHint(GetLangString(FWideAspect ? u"INF_SwitchTo43" : u"INF_SwitchTo169"));
  FPageHost->SetWideAspect(FWideAspect);
}

void TPersonalizeFrame::UpdateAspectButton() {
  // The stored aspect wins over FAspect, but only if loading it succeeds.
  Integer aspect = FAspect;
  if (Integer stored = 0; LoadProjectWizardAspect(stored)) aspect = stored;
  if (Player->GetAspectMode() != aspect) {
    const TComPtr<ITimelineObj> source = Player->GetSource();
    Player->SetSource(nullptr, false);
    FAspect = aspect;
    SyncPlayerSettings();
    // SyncPlayerSettings may have rebuilt the player and loaded the current slideshow. The former
    // source is loaded again only if the player does not hold it already; the local reference
    // keeps it alive meanwhile.
    if (source && Player->GetSource().Get() != source.Get()) Player->LoadSource(source.Get());
  }
  // Set again because SyncPlayerSettings overwrites FAspect with the wizard's value.
  FAspect = aspect;
  ShowAspect();
}

void TPersonalizeFrame::RebuildPlayer(Integer aspect) {
  // The timeline service is detached while the player is reset and reloaded, and gets it back only
  // when it is complete. Only the current slideshow is loaded here; a caller that had another
  // source in the player must load that itself.
  FTimelineService->SetPlayer(nullptr);
  Player->SetAspectMode(aspect);
  Player->ResetPlayer();
  if (FDocument) Player->SetResizeMode(FDocument->GetResizeMode());
  if (const TComPtr<ITimeline> show = FDocument ? FDocument->GetCurrentSlideshow() : nullptr)
    Player->LoadSource(show.As<ITimelineObj>().Get());
  FTimelineService->SetPlayer(Player);
}

void TPersonalizeFrame::SyncPlayerSettings() {
  const Integer aspect = GetProjectWizardAspect();
  // The pending request is read and cleared in one go, so it forces one rebuild even if aspect and
  // resize mode already match. Without a document the resize mode is compared with itself and
  // cannot cause a rebuild.
  const bool pending = PersonalizePlayerRebuildPending();
  SetPersonalizePlayerRebuildPending(false);
  const Integer resize = FDocument ? FDocument->GetResizeMode() : Player->GetResizeMode();
  FAspect = aspect;
  if (pending || Player->GetAspectMode() != aspect || Player->GetResizeMode() != resize) RebuildPlayer(aspect);
}

void TPersonalizeFrame::btnTo169Click(TObject*) {
  // Playing state, source and cursor time are taken before the player is stopped and rebuilt,
  // since they are needed to resume at the same place.
  const bool wasPlaying = Player->IsPlaying();
  const TComPtr<ITimelineObj> source = Player->GetSource();
  TNVTimeLineMgr* mgr = TimeLineMgr();
  const TMediaTime time = mgr ? mgr->GetCursorTime() : 0;
  // The preview goes on in the other aspect: the player stops without
  // closing the render bracket.
  if (wasPlaying) {
    Player->Stop();
    Player->SetSource(nullptr, false);
  }
  FAspect = FWideAspect ? 2 : 3;
  SaveProjectWizardAspect(FAspect);
  ShowAspect();
  RebuildPlayer(FAspect);
  if (source) {
    // RebuildPlayer has loaded the current slideshow if there is one; this covers a source that
    // was something else.
    if (Player->GetSource().Get() != source.Get()) Player->LoadSource(source.Get());
    if (FDocument && !FDocument->IsCurrentSlideshowEmpty()) {
      TMediaTime duration = 0;
      const TComPtr<ITimeline> show = FDocument->GetCurrentSlideshow();
      if (show) show->GetDuration(&duration);
      // Seek takes a percentage: time 5000 of duration 20000 gives 25.0. A zero duration is
      // skipped, as it would be a division by zero.
      if (duration > 0) Player->Seek(static_cast<double>(time) * 100.0 / static_cast<double>(duration), true);
      Player->Pause();
      if (wasPlaying) FPageHost->StartPlayback();
      if (show) show->Changed();
    }
  }
  // Whatever did not play on ends its bracket.
  if (wasPlaying && !Player->IsPlaying()) StopPlayback();
}

// ---- Buttons -----------------------------------------------------------------------------------------------
void TPersonalizeFrame::UpdateButtons() { FPageHost->UpdateButtons(); }

void TPersonalizeFrame::UpdatePlayButton() { FPageHost->UpdateButtons(); }

// The page's own buttons, after the host set Play, Stop and the slider.
void TPersonalizeFrame::UpdatePageButtons() {
  UpdateEditButtons();
  UpdateVoiceOverButton();
  const bool active = FPageHost->PlaybackActive();
  btnTimeline_AddMusic->SetEnabled(!active);
  btnTimeline_AddText->SetEnabled(!active);
}

void TPersonalizeFrame::UpdateEditButtons() {
  TNVTimeLineMgr* mgr = TimeLineMgr();
  const TComPtr<INVControlItem> focused = mgr ? mgr->GetFocusedItem() : nullptr;
  // The starting value -1 is in neither list, so if the kind cannot be read both buttons stay
  // disabled.
  TTimelineItemKind kind = -1;
  if (focused) focused->GetKind(&kind);
  const bool idle = !FPageHost->PlaybackActive();
  btnTimeline_Delete->SetEnabled(idle && focused && IsDeletableKind(kind));
  btnTimeline_Edit->SetEnabled(idle && focused && IsEditableKind(kind));
}

void TPersonalizeFrame::UpdateVoiceOverButton() { btnTimeline_AddRecord->SetEnabled(CanRecordVoice()); }

// ---- Zoom --------------------------------------------------------------------------------------------------
void TPersonalizeFrame::KXSkinImage1Click(TObject*) {
  // Despite its name this is the zoom-in step, the counterpart of BtnZoomOutClick. It only moves
  // the slider; the manager is zoomed in pbTimeline_ZoomChanging.
  if (pbTimeline_Zoom->Position() < pbTimeline_Zoom->Max())
    pbTimeline_Zoom->SetPosition(pbTimeline_Zoom->Position() + pbTimeline_Zoom->TickStep());
}

void TPersonalizeFrame::BtnZoomOutClick(TObject*) {
  if (pbTimeline_Zoom->Position() > pbTimeline_Zoom->Min())
    pbTimeline_Zoom->SetPosition(pbTimeline_Zoom->Position() - pbTimeline_Zoom->TickStep());
}

void TPersonalizeFrame::pbTimeline_ZoomChanging(TObject*) {
  TNVTimeLineMgr* mgr = TimeLineMgr();
  // The manager zooms in single steps, so the slider's Tag remembers the position already applied
  // and the difference is replayed. With step 5, a move from 10 to 20 calls ZoomIn twice and the
  // second loop does nothing. The minimum of 1 keeps a tick step of 0 from looping forever.
  const int step = std::max(1, pbTimeline_Zoom->TickStep());
  const int position = pbTimeline_Zoom->Position();
  const int applied = static_cast<int>(pbTimeline_Zoom->Tag());
  if (mgr) {
    for (int at = applied; at + step <= position; at += step) mgr->ZoomIn();
    for (int at = applied; at - step >= position; at -= step) mgr->ZoomOut();
  }
  pbTimeline_Zoom->SetTag(position);
  BtnZoomOut->SetEnabled(position > pbTimeline_Zoom->Min());
  BtnZoomIn->SetEnabled(position < pbTimeline_Zoom->Max());
}

// ---- Player bar ------------------------------------------------------------------------------------------
void TPersonalizeFrame::PlayerParentResize(TObject*) {
  // Everything is placed relative to these two controls, so nothing moves until both exist.
  if (!KXSkinImage1 || !btnTo169) return;
  const int left = KXSkinImage1->Left(), top = KXSkinImage1->Top(), width = KXSkinImage1->Width();
  btnPlay->SetBounds(left + 8, top + 6, 28, 28);
  btnStop->SetBounds(left + 40, top + 6, 28, 28);
  btnTo169->SetBounds(left + width - 78, top + 8, 70, 24);
  lblDisplay->SetBounds(btnTo169->Left() - 140, top + 12, 136, 16);
  const int slider = left + 76;
  // The slider takes what is left between the Stop button and the time label. With left 0 and
  // width 600 the aspect button starts at 522, the label at 382, and the slider runs from 76 for
  // 298 pixels. Below a width of 302 the result would be negative, so it is held at 0.
  PB->SetBounds(slider, top + 8, std::max(0, lblDisplay->Left() - 8 - slider), 24);
}

// ---- Splitter ----------------------------------------------------------------------------------------------
void TPersonalizeFrame::spHorzCanResize(TObject*, int& newSize, bool& accept) {
  accept = true;
  // A size of 300 leaves a rest of 44 and snaps down to 256; 320 leaves 64 and snaps up to 384.
  const int rest = newSize % kSplitterGrid;
  newSize = rest < kSplitterRoundUp ? newSize - rest : newSize - rest + kSplitterGrid;
}
