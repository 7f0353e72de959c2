/*
 * Drives the player for the page and keeps the play button, the enabled states and the timeline
 * cursor in step with it. PlayClick and StopClick are the user's way in; StartPlayback,
 * PausePlayback and StopPlayback change the player first and the timeline control after it;
 * PlayerPosition and PlayerEnd answer the player's events. While resourcePreview_ is set, the
 * player's position does not move the timeline cursor, and the next PlayClick goes back to the
 * slideshow.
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

// ---- Playback ------------------------------------------------------------------------------------
void TTimelinePageHost::SetPlayLook(bool Playing) {
  if (!play_) return;
  play_->SetSkinName(Playing ? u"btnNewPause" : u"btnNewPlay");
  play_->SetHint(GetLangString(Playing ? u"INF_PauseHint" : u"INF_PlayHint"));
}

void TTimelinePageHost::UpdateButtons() {
  const bool empty = SlideshowDuration() == 0;
  // Both sides are compared as ITimelineObj, since pointers to different interfaces of one object
  // can differ. A foreign source keeps Play usable even when the slideshow is empty.
  const bool otherSource = player_ && player_->GetSource() && player_->GetSource().Get() !=
                                                                     Slideshow().As<ITimelineObj>().Get();
  if (play_) play_->SetEnabled(!empty || otherSource);
  if (stop_) {
    const bool playing = player_ && player_->IsPlaying();
    // Besides playing, a player that is neither playing nor stopped enables Stop, provided there
    // is something to play.
    stop_->SetEnabled(playing || (player_ && !player_->IsStopped() && (!empty || otherSource)));
  }
}

void TTimelinePageHost::StartPlayback() {
  if (!player_ || player_->IsPlaying()) return;
  player_->Play();
  SetPlayLook(true);
  UpdateButtons();
  if (TNVTimeLineMgr* mgr = Mgr(); mgr && mgr->Timeline()) mgr->Timeline()->StartPlayback();
}

void TTimelinePageHost::PausePlayback() {
  // Only the paused state returns early; a stopped player is still sent Pause.
  if (!player_ || player_->State() == TPlayState::Paused) return;
  player_->Pause();
  SetPlayLook(false);
  UpdateButtons();
  if (TNVTimeLineMgr* mgr = Mgr(); mgr && mgr->Timeline()) mgr->Timeline()->StopPlayback();
}

void TTimelinePageHost::StopPlayback() {
  if (!player_ || player_->IsStopped()) return;
  player_->Stop();
  SetPlayLook(false);
  if (OnTotalTimeChanged) OnTotalTimeChanged();
  UpdateButtons();
  if (TNVTimeLineMgr* mgr = Mgr(); mgr && mgr->Timeline()) mgr->Timeline()->StopPlayback();
  resourcePreview_ = false;
}

void TTimelinePageHost::EnsurePlayerOnSlideshow() {
  const TComPtr<ITimeline> show = Slideshow();
  if (!player_ || !show) return;
  const TComPtr<ITimelineObj> source = show.As<ITimelineObj>();
  // Returning before Stop keeps the position of a slideshow that is already loaded.
  // resourcePreview_ is not touched on this path, so PlayClick clears it itself.
  if (player_->GetSource().Get() == source.Get()) return;
  player_->Stop();
  player_->LoadSource(source.Get());
  resourcePreview_ = false;
}

void TTimelinePageHost::PlayClick() {
  if (!player_) return;
  TNVTimeLineMgr* mgr = Mgr();
  const TMediaTime duration = SlideshowDuration();
  const TMediaTime cursor = mgr ? mgr->GetCursorTime() : 0;
  // Tested before IsPlaying, so a click during a preview switches to the slideshow instead of
  // pausing the preview.
  if (resourcePreview_) {
    EnsurePlayerOnSlideshow();
    if (duration == 0) return;
    // Seek takes a percentage: a cursor at 3 in a duration of 12 gives 25. The return above keeps
    // the division away from zero.
    player_->Seek(static_cast<double>(cursor) * 100.0 / static_cast<double>(duration), true);
    resourcePreview_ = false;
    StartPlayback();
    playingFromPage_ = true;
    return;
  }
  if (player_->IsPlaying()) {
    PausePlayback();
    playingFromPage_ = false;
    return;
  }
  // With the cursor at or past the end, playback starts over from 0; a duration of 0 also comes
  // this way, as 0 >= 0.
  if (cursor >= duration) {
    player_->Pause();
    player_->Seek(0, true);
  }
  EnsurePlayerOnSlideshow();
  StartPlayback();
  playingFromPage_ = true;
}

void TTimelinePageHost::StopClick() {
  StopPlayback();
  // StopPlayback does nothing on a stopped player, but the rewind still runs, leaving the player
  // paused at the start.
  if (player_) {
    player_->Pause();
    player_->Seek(0, true);
  }
  // The timeline cursor is rewound only if the player holds the slideshow; after another source it
  // stays where the user left it.
  if (TNVTimeLineMgr* mgr = Mgr(); mgr && player_ && player_->GetSource().Get() == Slideshow().As<ITimelineObj>().Get()) {
    mgr->SetCursorTime(0);
    mgr->Invalidate();
    mgr->EnsureFocusedItem();
  }
  playingFromPage_ = false;
  UpdateButtons();
}

void TTimelinePageHost::PlayerPosition() {
  if (resourcePreview_ || !player_) return;
  TNVTimeLineMgr* mgr = Mgr();
  if (!mgr || player_->GetSource().Get() != Slideshow().As<ITimelineObj>().Get()) return;
  mgr->SetCursorTime(player_->GetPosition());
  mgr->ScrollToCursor();
}

void TTimelinePageHost::PlayerEnd() {
  if (!player_) return;
  if (resourcePreview_) {
    player_->Stop();
    player_->Pause();
    player_->Seek(0, true);
    SetPlayLook(false);
    UpdateButtons();
  } else {
    // Read before StopPlayback, because the choice below depends on where playback ended.
    const double at = player_->Position();
    StopPlayback();
    // An end at 60 percent is put back to 60; from 99.9 on the run counts as complete, and both
    // player and cursor return to the start.
    if (at < 99.9) {
      player_->Seek(at, true);
    } else {
      player_->Pause();
      player_->Seek(0, true);
      if (TNVTimeLineMgr* mgr = Mgr()) {
        mgr->SetCursorTime(0);
        mgr->Invalidate();
      }
    }
  }
  playingFromPage_ = false;
}
