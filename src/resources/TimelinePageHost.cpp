/*
 * Wires a timeline control and a preview player to the host's handlers, hands the resource panel
 * its callbacks, switches between the view modes and evens out styles after their photos changed.
 * Attach installs handlers that call back into this object, and the destructor removes them again.
 * The controls, player, panel and main window are plain pointers that Notification sets to null
 * when their component is freed, so methods test them before use. Slideshow, track and mode are
 * read through the service's current document on each call; a break in that chain gives null or 0
 * rather than an error.
 */
#include "resources/TimelinePageHost.h"

#include <memory>
#include <vector>

#include "controls/KXSkinButton.h"
#include "controls/KXTrackBar.h"
#include "platform/vcl/StdCtrls.h"
#include "model/players/PlayView.h"
#include "resources/ResControlUtils.h"
#include "resources/ResourceMgrFrame.h"
#include "resources/StyleResView.h"
#include "resources/TransitionResView.h"
#include "model/ProgressMsgForm.h"
#include "core/ComMgr.h"
#include "controls/GlobalHelpers.h"
#include "core/LogUtils.h"
#include "core/MultiLang.h"
#include "core/WideFileUtils.h"
#include "platform/rtl/KnownFolders.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/user/WinMessages.h"
#include "platform/vcl/Forms.h"
#include "model/NVProject.h"
#include "model/NVTimelineService.h"
#include "model/NVTimelineServiceInternal.h"
#include "model/ProjectFrontHooks.h"

using namespace nvtls;
#include "resources/TimelinePageHostInternal.h"

using namespace nvtls;
using namespace pagehost;

LUMIVO_IMPLEMENT_CLASS(TTimelinePageHost)

UnicodeString TimelineSkinForViewMode(Integer ViewMode) {
  // Mode 3 and values outside 0 to 3 share the default, so an unexpected mode still gets a usable
  // skin name.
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
  // Registered from the start, even if Attach is never called, so a control freed before the host
  // cannot leave a dangling pointer here.
  Watch(timeline_);
  Watch(player_);
}

TTimelinePageHost::~TTimelinePageHost() {
  // A preview the host began ends with it.
  if (renderOpen_) EndRender();
  // A host that was never attached set no handlers, so it must not wipe those another owner may
  // have put on the same control and player.
  if (!attached_) return;
  // The handlers capture this object and would call into freed memory if they stayed. A control or
  // player that went first is already null here.
  if (timeline_) {
    timeline_->OnDragOver = nullptr;
    timeline_->OnDragDrop = nullptr;
  }
  if (player_) {
    player_->OnProgress = nullptr;
    player_->OnPlayComplete = nullptr;
    player_->OnPlayFailed = nullptr;
  }
}

void TTimelinePageHost::Attach() {
  // Set even when control and player are both null; the destructor tests each pointer again before
  // it clears anything.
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
    player_->OnPlayFailed = [this](TObject*) { PlayerFailed(); };
  }
}

void TTimelinePageHost::Watch(TComponent* Component) {
  // Accepting null here lets the setters pass optional controls straight through.
  if (Component) Component->FreeNotification(this);
}

void TTimelinePageHost::Notification(TComponent* Component, TOperation Operation) {
  TComponent::Notification(Component, Operation);
  // Insertions arrive through the same call and must not clear a field.
  if (Operation != opRemove) return;
  // Separate tests rather than an else chain, so a component held in two fields is cleared from
  // both. A component the host no longer holds matches nothing and is ignored.
  if (Component == timeline_) timeline_ = nullptr;
  if (Component == player_) player_ = nullptr;
  if (Component == panel_) panel_ = nullptr;
  if (Component == play_) play_ = nullptr;
  if (Component == stop_) stop_ = nullptr;
  if (Component == mainWindow_) mainWindow_ = nullptr;
  if (Component == bar_) bar_ = nullptr;
  if (Component == timeLabel_) timeLabel_ = nullptr;
}

void TTimelinePageHost::SetMainWindow(TWinControl* Window) {
  mainWindow_ = Window;
  Watch(Window);
}

void TTimelinePageHost::SetResourcePanel(TResourceMgrFrame* Panel) {
  panel_ = Panel;
  Watch(Panel);
  // Null just clears the field; there is nothing to wire.
  if (!panel_) return;
  panel_->SetHost(this);
  // The panel receives the service and player as they are at this moment. If the player has been
  // freed by now, null is passed on.
  panel_->SetTimelineService(service_);
  panel_->SetPlayer(player_, [this] { PlayClick(); }, [this] { StopClick(); });
  panel_->SetTimeChangedHandler([this] {
    // The callback is looked up when the time changes, not now, so the page may assign
    // OnTotalTimeChanged after it has set the panel.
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
  // The not-playing look is set first, then UpdateButtons brings the enabling into line with the
  // player.
  SetPlayLook(false);
  UpdateButtons();
}

// ---- Readers -------------------------------------------------------------------------------------
TNVTimeLineMgr* TTimelinePageHost::Mgr() const { return timeline_ ? timeline_->TimeLineMgr() : nullptr; }

TComPtr<ITimeline> TTimelinePageHost::Slideshow() const {
  TNVProjDoc* doc = service_ ? service_->GetDocument() : nullptr;
  return doc ? doc->GetCurrentSlideshow() : nullptr;
}

TComPtr<ITimelineTrack> TTimelinePageHost::MainTrack() const {
  TNVProjDoc* doc = service_ ? service_->GetDocument() : nullptr;
  return doc ? doc->GetCurrentMainTrack() : nullptr;
}

TMediaTime TTimelinePageHost::SlideshowDuration() const {
  // Stays 0 without a slideshow, so callers need no separate test for a missing one.
  TMediaTime duration = 0;
  if (const TComPtr<ITimeline> show = Slideshow()) show->GetDuration(&duration);
  return duration;
}

Integer TTimelinePageHost::DocumentMode() const {
  TNVProjDoc* doc = service_ ? service_->GetDocument() : nullptr;
  // Without a document the answer is 0, the same as for a standard project. Callers that need a
  // real document must find that out otherwise, as RepairStyles does by testing the track.
  return doc ? doc->GetMode() : 0;
}

TComPtr<INVControlItem> TTimelinePageHost::FocusedSegment() const {
  TNVTimeLineMgr* mgr = Mgr();
  const TComPtr<INVControlItem> focused = mgr ? mgr->GetFocusedItem() : nullptr;
  switch (KindOf(focused.Get())) {
    case tikMainItem: return focused;
    // Focus on a photo inside a style counts as focus on the whole style, since styles are
    // replaced per segment.
    case tikPhotoSlot: return ParentOf(focused.Get());
    default: return nullptr;
  }
}

// ---- Views ---------------------------------------------------------------------------------------
bool TTimelinePageHost::IsStandardView() {
  TNVTimeLineMgr* mgr = Mgr();
  return mgr && mgr->GetViewMode() < 2;
}

bool TTimelinePageHost::IsStoryboardView() {
  TNVTimeLineMgr* mgr = Mgr();
  // Without a manager the mode counts as 0, so this answers true while IsStandardView answers
  // false. Callers to whom that matters test the manager first, as TimelineDragOver does.
  const Integer mode = mgr ? mgr->GetViewMode() : 0;
  return mode == 0 || mode == 2;
}

void TTimelinePageHost::ShowView(bool Timeline) {
  TNVTimeLineMgr* mgr = Mgr();
  const Integer mode = DocumentMode();
  if (!mgr || (mode != 0 && mode != 1)) return;
  // Standard: 0 storyboard, 1 timeline; advanced: 2 and 3.
  const Integer view = (mode == 1 ? 2 : 0) + (Timeline ? 1 : 0);
  // Asking for the view already shown neither sets the skin again nor calls OnViewChanged.
  if (mgr->GetViewMode() == view) return;
  mgr->SetViewMode(view);
  // The control is certainly there: Mgr gives a manager only through it. In mode 1 with the
  // timeline asked for, the view is 2 + 1 = 3 and the skin TimelineBoardSkin.
  timeline_->SetSkinName(TimelineSkinForViewMode(view));
  if (OnViewChanged) OnViewChanged();
}

void TTimelinePageHost::ShowStoryboardView() { ShowView(false); }
void TTimelinePageHost::ShowTimelineView() { ShowView(true); }

void TTimelinePageHost::BringMainWindowToFront() {
  // Testing for the handle first avoids creating a window merely to raise it. The flags keep its
  // size and place and do not activate it.
  if (mainWindow_ && mainWindow_->HandleAllocated())
    SetWindowPos(mainWindow_->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// ---- Style repair --------------------------------------------------------------------------------
bool TTimelinePageHost::RepairStyles() {
  // Works in two passes: first all styles are refilled if one of them is uneven, then the end of
  // the track is trimmed until its last style is full.
  if (DocumentMode() != 0) return false;
  const TComPtr<ITimelineTrack> track = MainTrack();
  if (!track) return false;
  // Gives false and leaves both counts at 0 for an element that is not a style, so other elements
  // on the track are passed over.
  const auto counts = [](ITimelineObj* element, Integer& photos, Integer& slots) {
    const TComPtr<IFlashSprite> style = As<IFlashSprite>(element);
    photos = slots = 0;
    if (!style) return false;
    style->GetPhotoCount(&photos);
    style->GetSlotCount(&slots);
    return true;
  };
  bool repaired = false;
  bool uneven = false;
  // One uneven style is enough to stop looking, because the refill below goes through all of them.
  for (Integer i = 0; i < CountOf(track.Get()) && !uneven; ++i) {
    Integer photos = 0, slots = 0;
    if (counts(ElementAt(track.Get(), i).Get(), photos, slots)) uneven = photos != slots;
  }
  if (uneven) {
    // The photos of all styles in order, poured into the styles again.
    std::vector<TComPtr<ITimelineObj>> media;
    TComPtr<IMediaList> list;
    // The list is read before any style is cleared, and the vector's references keep the photos
    // alive while they belong to no style.
    if (const TComPtr<IMainTrack> main = track.As<IMainTrack>(); main && SUCCEEDED(main->GetMediaList(list.Put())) && list) {
      Integer n = 0;
      list->GetCount(&n);
      for (Integer i = 0; i < n; ++i) {
        TComPtr<ITimelineObj> photo;
        if (SUCCEEDED(list->GetItem(i, photo.Put())) && photo) media.push_back(photo);
      }
    }
    // Every style is emptied first: a photo joins its new style only once
    // it has left its old one.
    std::vector<TComPtr<IFlashSprite>> styles;
    for (Integer i = 0; i < CountOf(track.Get()); ++i)
      if (const TComPtr<IFlashSprite> style = As<IFlashSprite>(ElementAt(track.Get(), i).Get())) {
        style->ClearPhotos();
        styles.push_back(style);
      }
    // The index runs on across styles, which keeps the photo order. With 7 photos and styles of 3,
    // 3 and 2 slots they receive 3, 3 and 1, and the loop below deals with the last one.
    std::size_t next = 0;
    for (const TComPtr<IFlashSprite>& style : styles) {
      Integer slots = 0;
      style->GetSlotCount(&slots);
      for (Integer s = 0; s < slots && next < media.size(); ++s) style->AddPhoto(media[next++].Get());
    }
    repaired = true;
  }
  // The last style holds exactly its slots: one of as many slots takes its
  // photos, an empty one goes.
  for (;;) {
    // Counted anew on each pass because a deletion shortens the track. If styles of 3, 2 and 4
    // slots hold 3, 0 and 0 photos, the third goes, then the second, and the first ends the loop.
    const Integer count = CountOf(track.Get());
    if (count == 0) break;
    const TComPtr<ITimelineObj> last = ElementAt(track.Get(), count - 1);
    Integer photos = 0, slots = 0;
    // A last element that is not a style ends the trimming as well, so nothing before it is
    // touched.
    if (!counts(last.Get(), photos, slots) || photos == slots) break;
    repaired = true;
    if (photos == 0) {
      track->DeleteAt(count - 1);
      continue;
    }
    TComPtr<IFlashSprite> fitting;
    // If no style of this size can be made, the old one keeps its photos and its free slots.
    if (!CreateRandomStyle(1, photos, fitting) || !fitting) break;
    const TComPtr<IFlashSprite> old = As<IFlashSprite>(last.Get());
    std::vector<TComPtr<ITimelineObj>> taken;
    for (Integer p = 0; p < photos; ++p) {
      TComPtr<ITimelineObj> photo;
      if (SUCCEEDED(old->GetPhoto(p, photo.Put())) && photo) taken.push_back(photo);
    }
    // The photos leave the old style before they join the new one; the vector holds them in
    // between.
    old->ClearPhotos();
    for (const TComPtr<ITimelineObj>& photo : taken) fitting->AddPhoto(photo.Get());
    track->ReplaceAt(count - 1, fitting.As<ITimelineObj>().Get());
    Integer fitted = 0, fittedSlots = 0;
    // Guards against an endless loop: a replacement that is still uneven would otherwise be
    // replaced again on every pass. An even one ends the loop at the check on the next pass.
    if (!counts(fitting.As<ITimelineObj>().Get(), fitted, fittedSlots) || fitted != fittedSlots) break;
  }
  // One update after all edits, also when the loop above gave up early.
  if (repaired) track->Update();
  return repaired;
}
