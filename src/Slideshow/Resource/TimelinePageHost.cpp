/*
 * Ties the timeline control, the player, the resource panel and the play buttons together for one
 * page. The constructor only stores pointers and asks for free notices; Attach then routes the
 * timeline's drag events and the player's events here, and SetResourcePanel and SetPlayButtons
 * link the rest. Notification clears the pointer of a watched component when it is freed, so the
 * methods test pointers before use. The readers fetch the manager, slideshow and main track afresh
 * on each call, and ShowView turns the document mode and the wanted view into one view mode
 * number.
 */
#include "Slideshow/Resource/TimelinePageHost.h"

#include <memory>
#include <vector>

#include "Common/VCLComponents/KXControls/KXSkinButton.h"
#include "NVControls/PlayView.h"
#include "Slideshow/Resource/ResControlUtils.h"
#include "Slideshow/Resource/ResourceMgrFrame.h"
#include "Slideshow/Resource/StyleResView.h"
#include "Slideshow/Resource/TransitionResView.h"
#include "app/ProgressMsgForm.h"
#include "core/ComMgr.h"
#include "core/GlobalHelpers.h"
#include "core/LogUtils.h"
#include "core/MultiLang.h"
#include "core/WideFileUtils.h"
#include "platform/rtl/KnownFolders.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/user/WinMessages.h"
#include "platform/vcl/Forms.h"
#include "project/NVProject.h"
#include "project/NVTimelineService.h"
#include "project/NVTimelineServiceInternal.h"
#include "project/ProjectFrontHooks.h"

using namespace nvtls;
#include "Slideshow/Resource/TimelinePageHostInternal.h"

using namespace nvtls;
using namespace pagehost;

LUMIVO_IMPLEMENT_CLASS(TTimelinePageHost)

UnicodeString TimelineSkinForViewMode(Integer ViewMode) {
  // Any value outside 0 to 2, not just 3, gets the advanced timeline skin.
  switch (ViewMode) {
    case 0: return u"StaStoryBoardSkin";
    case 1: return u"StaTimelineBoardSkin";
    case 2: return u"StoryBoardSkin";
    default: return u"TimelineBoardSkin";
  }
}

TTimelinePageHost::TTimelinePageHost(TComponent* Owner, TNVTimelineCtrl* Timeline, TVideoPlayer* Player,
                                     TNVTimelineService* Service)
    : TComponent(Owner), timeline_(Timeline), player_(Player), service_(Service) {
  // Either control may be freed before this host; the notice lets Notification clear the pointer
  // in time. Watch accepts null.
  Watch(timeline_);
  Watch(player_);
}

TTimelinePageHost::~TTimelinePageHost() {
  // The handlers capture this, so they must come off before the host goes. Without Attach they
  // were never set here, and whatever the controls carry is left alone.
  if (!attached_) return;
  if (timeline_) {
    timeline_->OnDragOver = nullptr;
    timeline_->OnDragDrop = nullptr;
  }
  if (player_) {
    player_->OnProgress = nullptr;
    player_->OnPlayComplete = nullptr;
  }
}

void TTimelinePageHost::Attach() {
  attached_ = true;
  if (timeline_) {
    timeline_->OnDragOver = [this](TObject* sender, TObject* source, int x, int y, TDragState state, bool& accept) {
      (void)sender;
      TimelineDragOver(source, x, y, state, accept);
    };
    timeline_->OnDragDrop = [this](TObject*, TObject* source, int x, int y) { TimelineDragDrop(source, x, y); };
  }
  if (player_) {
    player_->OnProgress = [this](TObject*) { PlayerPosition(); };
    player_->OnPlayComplete = [this](TObject*) { PlayerEnd(); };
  }
}

void TTimelinePageHost::Watch(TComponent* Component) {
  if (Component) Component->FreeNotification(this);
}

void TTimelinePageHost::Notification(TComponent* Component, TOperation Operation) {
  TComponent::Notification(Component, Operation);
  // Insertions are reported here too, and only a removal may clear pointers. The tests below are
  // independent, so a component held in two fields is cleared from both.
  if (Operation != opRemove) return;
  if (Component == timeline_) timeline_ = nullptr;
  if (Component == player_) player_ = nullptr;
  if (Component == panel_) panel_ = nullptr;
  if (Component == play_) play_ = nullptr;
  if (Component == stop_) stop_ = nullptr;
  if (Component == mainWindow_) mainWindow_ = nullptr;
}

void TTimelinePageHost::SetMainWindow(TWinControl* Window) {
  mainWindow_ = Window;
  Watch(Window);
}

void TTimelinePageHost::SetResourcePanel(TResourceMgrFrame* Panel) {
  panel_ = Panel;
  Watch(Panel);
  // A null panel only drops the stored pointer; there is nothing to wire.
  if (!panel_) return;
  panel_->SetHost(this);
  panel_->SetTimelineService(service_);
  panel_->SetPlayer(player_, [this] { PlayClick(); }, [this] { StopClick(); });
  // OnTotalTimeChanged is looked up when the panel reports a change, so it may be assigned after
  // this call.
  panel_->SetTimeChangedHandler([this] {
    if (OnTotalTimeChanged) OnTotalTimeChanged();
  });
  panel_->SetApplyTransitionToAllHandler([this] { ApplyTransitionToAll(); });
  panel_->SetApplyTransitionToSelectionHandler([this] { ApplyTransitionToSelected(); });
  panel_->SetIntroCreditHandler([this](IIntroCredit* intro, IIntroCredit* credit) { IntroCreditChanged(intro, credit); });
}

void TTimelinePageHost::SetPlayButtons(TKXSkinButton* Play, TKXSkinButton* Stop) {
  play_ = Play;
  stop_ = Stop;
  Watch(Play);
  Watch(Stop);
  // The look starts as play; UpdateButtons then works out the enabled states from the current
  // slideshow and player.
  SetPlayLook(false);
  UpdateButtons();
}

// ---- Readers -------------------------------------------------------------------------------------
TNVTimeLineMgr* TTimelinePageHost::Mgr() const { return timeline_ ? timeline_->TimeLineMgr() : nullptr; }

TComPtr<ITimeline> TTimelinePageHost::Slideshow() const {
  // The document is asked for on every call and not cached, so a switch of project or slideshow
  // shows at once. No service or no document gives null.
  TNVProjDoc* doc = service_ ? service_->GetDocument() : nullptr;
  return doc ? doc->GetCurrentSlideshow() : nullptr;
}

TComPtr<ITimelineTrack> TTimelinePageHost::MainTrack() const {
  TNVProjDoc* doc = service_ ? service_->GetDocument() : nullptr;
  return doc ? doc->GetCurrentMainTrack() : nullptr;
}

TMediaTime TTimelinePageHost::SlideshowDuration() const {
  // Stays 0 when there is no slideshow, which UpdateButtons and PlayClick treat like an empty one.
  TMediaTime duration = 0;
  if (const TComPtr<ITimeline> show = Slideshow()) show->GetDuration(&duration);
  return duration;
}

Integer TTimelinePageHost::DocumentMode() const {
  TNVProjDoc* doc = service_ ? service_->GetDocument() : nullptr;
  return doc ? doc->GetMode() : 0;
}

TComPtr<INVControlItem> TTimelinePageHost::FocusedSegment() const {
  TNVTimeLineMgr* mgr = Mgr();
  const TComPtr<INVControlItem> focused = mgr ? mgr->GetFocusedItem() : nullptr;
  // A focused photo slot stands for the segment holding it, so its parent is returned; other
  // kinds, such as a transition, give null.
  switch (KindOf(focused.Get())) {
    case tikMainItem: return focused;
    case tikPhotoSlot: return ParentOf(focused.Get());
    default: return nullptr;
  }
}

// ---- Views ---------------------------------------------------------------------------------------
bool TTimelinePageHost::IsStandardView() {
  TNVTimeLineMgr* mgr = Mgr();
  // View modes 0 and 1 are the standard pair. Without a manager the answer is false.
  return mgr && mgr->GetViewMode() < 2;
}

bool TTimelinePageHost::IsStoryboardView() {
  TNVTimeLineMgr* mgr = Mgr();
  // A missing manager counts as mode 0, so the answer is then true, unlike in IsStandardView.
  const Integer mode = mgr ? mgr->GetViewMode() : 0;
  return mode == 0 || mode == 2;
}

void TTimelinePageHost::ShowView(bool Timeline) {
  TNVTimeLineMgr* mgr = Mgr();
  const Integer mode = DocumentMode();
  // A manager can only come from a live timeline_, so this test also covers the skin call at the
  // end.
  if (!mgr || (mode != 0 && mode != 1)) return;
  // Standard: 0 storyboard, 1 timeline; advanced: 2 and 3.
  const Integer view = (mode == 1 ? 2 : 0) + (Timeline ? 1 : 0);
  // For example, document mode 1 with the timeline wanted gives 2 + 1 = 3. If that view is already
  // shown, neither mode nor skin is set again.
  if (mgr->GetViewMode() == view) return;
  mgr->SetViewMode(view);
  timeline_->SetSkinName(TimelineSkinForViewMode(view));
}

void TTimelinePageHost::ShowStoryboardView() { ShowView(false); }
void TTimelinePageHost::ShowTimelineView() { ShowView(true); }

void TTimelinePageHost::BringMainWindowToFront() {
  // Reading Handle would create a window that does not exist yet, hence the check first. The call
  // raises the window without moving, sizing or activating it.
  if (mainWindow_ && mainWindow_->HandleAllocated())
    SetWindowPos(mainWindow_->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}
