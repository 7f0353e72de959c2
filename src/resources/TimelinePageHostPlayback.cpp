/*
 * Drives the preview player of the timeline page and keeps the buttons, slider, time label and
 * play-head in step with it. Button presses and slider moves reach the player through the start,
 * pause and stop methods; its reports come back through PlayerPosition, PlayerEnd and
 * PlayerFailed. The player holds either the slideshow or another element, and while
 * resourcePreview_ is set the next Play press goes back to the slideshow. A press also opens a
 * render bracket towards the main window, which stays open while playing or paused. Times count
 * 100 ns units, whereas seeks and the slider use percent.
 */
#include "resources/TimelinePageHost.h"

#include <algorithm>
#include <cmath>

#include "controls/KXSkinButton.h"
#include "controls/KXTrackBar.h"
#include "model/players/PlayView.h"
#include "core/AppMessages.h"
#include "controls/GlobalHelpers.h"
#include "core/LogUtils.h"
#include "core/MultiLang.h"
#include "platform/rtl/SysUtils.h"
#include "platform/user/Messages.h"
#include "platform/vcl/StdCtrls.h"
#include "model/NVProject.h"
#include "model/NVTimelineService.h"
#include "model/NVTimelineServiceInternal.h"

using namespace nvtls;
#include "resources/TimelinePageHostInternal.h"

using namespace pagehost;

namespace {

// The type code a slideshow reports as a source.
constexpr Integer kSlideshowSourceType = mtSlideshow;
// From this percentage on, an ended preview goes back to the start.
constexpr double kEndPercent = 99.9;

// A missing source and a failed query both give 0, which UpdateButtons treats as "type unknown".
Integer SourceType(ITimelineObj* source) {
  Integer type = 0;
  if (!source || FAILED(source->GetType(&type))) return 0;
  return type;
}

}  // namespace

// ---- Render bracket ------------------------------------------------------------------------------
void TTimelinePageHost::BeginRender() {
  // Further begins while the bracket is open send nothing. The flag is set even when the main
  // window has no handle, in which case no message goes out.
  if (renderOpen_) return;
  renderOpen_ = true;
  if (!mainWindow_ || !mainWindow_->HandleAllocated()) return;
  const HWND window = mainWindow_->Handle();
  // An end still queued would otherwise arrive after this begin and undo it.
  TMsg pending{};
  while (PeekMessage(&pending, window, WM_RENDER_END, WM_RENDER_END, PM_REMOVE)) DispatchMessage(&pending);
  // Sent rather than posted: the window has handled the begin before the caller goes on to start
  // the player. EndRender posts instead, which is why an end can still be waiting in the queue
  // above.
  SendMessage(window, WM_RENDER_BEGIN, 0, 0);
}

// Posts an end on every call, whether or not a bracket is open. StopClick, for instance, posts one
// itself and a second through StopPlayback, so the window has to cope with ends that have no begin
// of their own.
void TTimelinePageHost::EndRender() {
  renderOpen_ = false;
  if (mainWindow_ && mainWindow_->HandleAllocated()) PostMessage(mainWindow_->Handle(), WM_RENDER_END, 0, 0);
}

// ---- Looks and buttons ---------------------------------------------------------------------------
void TTimelinePageHost::SetPlayLook(bool Playing) {
  if (!play_) return;
  play_->SetSkinName(Playing ? u"btnNewPause" : u"btnNewPlay");
  play_->SetHint(GetLangString(Playing ? u"INF_PauseHint" : u"INF_PlayHint"));
}

// Both sides are compared as ITimelineObj, because pointers to different interfaces of one object
// need not be equal.
bool TTimelinePageHost::PlayerOnSlideshow() const {
  if (!player_) return false;
  const TComPtr<ITimeline> show = Slideshow();
  const TComPtr<ITimelineObj> source = player_->GetSource();
  return show && source && source.Get() == show.As<ITimelineObj>().Get();
}

// While the slider is held the player is paused, but stateBeforeSeek_ still says Playing; counting
// that as active keeps Stop enabled during the drag.
bool TTimelinePageHost::PlaybackActive() const {
  return (player_ && player_->IsPlaying()) || stateBeforeSeek_ == static_cast<Byte>(TPlayState::Playing);
}

void TTimelinePageHost::UpdateButtons() {
  const TComPtr<ITimelineObj> source = player_ ? player_->GetSource() : nullptr;
  TNVProjDoc* doc = service_ ? service_->GetDocument() : nullptr;
  const bool empty = !doc || doc->IsCurrentSlideshowEmpty();
  const bool otherSource = source && !PlayerOnSlideshow();
  // An empty slideshow does not block Play while the player holds something else, such as a clip
  // from the panel.
  const bool playEnabled = !empty || otherSource;
  if (play_) play_->SetEnabled(playEnabled);
  if (stop_) {
    const bool stopped = !player_ || player_->IsStopped();
    // A paused slideshow with photos keeps Stop enabled; a paused empty one does not, unless the
    // player was playing when the slider was grabbed.
    bool stopEnabled = PlaybackActive() || (!stopped && !empty);
    // A clip or a title previewed on its own: Stop while it is not stopped.
    const Integer type = SourceType(source.Get());
    if (source && type != 0 && type != kSlideshowSourceType) stopEnabled = !stopped;
    stop_->SetEnabled(stopEnabled);
  }
  if (bar_) bar_->SetEnabled(playEnabled);
  if (OnButtonsChanged) OnButtonsChanged();
}

// ---- Start, pause, stop --------------------------------------------------------------------------
void TTimelinePageHost::StartPlayback() {
  if (!player_ || player_->IsPlaying()) return;
  // The player starts before UpdateButtons runs, since that reads the player's state to decide on
  // Stop.
  player_->Play();
  SetPlayLook(true);
  UpdateButtons();
  if (TNVTimeLineMgr* mgr = Mgr(); mgr && mgr->Timeline()) mgr->Timeline()->StartPlayback();
}

void TTimelinePageHost::PausePlayback() {
  // Only an already paused player is left alone; a stopped one goes to paused as well.
  if (!player_ || player_->State() == TPlayState::Paused) return;
  player_->Pause();
  SetPlayLook(false);
  UpdateButtons();
  if (TNVTimeLineMgr* mgr = Mgr(); mgr && mgr->Timeline()) mgr->Timeline()->StopPlayback();
}

void TTimelinePageHost::StopPlayback() {
  // The bracket is closed before the state check, so it ends even if the player has already
  // stopped by itself.
  EndRender();
  if (!player_ || player_->IsStopped()) return;
  player_->Stop();
  SetPlayLook(false);
  ShowTime(0, SlideshowDuration());
  UpdateButtons();
  if (TNVTimeLineMgr* mgr = Mgr(); mgr && mgr->Timeline()) mgr->Timeline()->StopPlayback();
  resourcePreview_ = false;
}

// Leaves the player paused on the first frame. The play-head, slider and label are not touched
// here; StopClick is the one that resets them too.
void TTimelinePageHost::RewindPlayer() {
  EndRender();
  if (!player_) return;
  player_->Stop();
  player_->Seek(0, true);
  player_->Pause();
  player_->Refresh();
}

void TTimelinePageHost::EnsurePlayerOnSlideshow() {
  const TComPtr<ITimeline> show = Slideshow();
  if (!player_ || !show || PlayerOnSlideshow()) return;
  player_->Stop();
  player_->LoadSource(show.As<ITimelineObj>().Get());
  resourcePreview_ = false;
}

// A slideshow already loaded is refreshed so that edits show; otherwise it is loaded, which reads
// it anew anyway.
void TTimelinePageHost::ReloadPlayerSlideshow() {
  if (PlayerOnSlideshow()) player_->Refresh();
  else EnsurePlayerOnSlideshow();
}

void TTimelinePageHost::ShowSlideshowAtCursor() {
  if (!player_ || !Slideshow()) return;
  // Whatever the player showed (a template previewed from the panel, or the
  // slideshow as it was before the edit) is read from the model again.
  ReloadPlayerSlideshow();
  resourcePreview_ = false;
  TNVTimeLineMgr* mgr = Mgr();
  if (!mgr) return;
  // An edit may have shortened the slideshow: with the play-head at 30 s and 20 s left, it moves
  // to 20 s before the player is synced to it.
  const TMediaTime cursor = std::clamp<TMediaTime>(mgr->GetCursorTime(), 0, SlideshowDuration());
  if (cursor != mgr->GetCursorTime()) {
    mgr->SetCursorTime(cursor);
    mgr->Invalidate();
  }
  SyncPlayerToCursor();
  UpdateButtons();
}

// ---- The Play and Stop buttons -------------------------------------------------------------------
void TTimelinePageHost::PlayClick() {
  if (!player_) return;
  BeginRender();
  // Whatever way this press ends (a state that starts nothing, a source
  // that does not load, an exception), a bracket left with nothing playing
  // or paused is closed.
  struct TCloseUnlessPlaying {
    TTimelinePageHost* host;
    ~TCloseUnlessPlaying() {
      // Paths that have already called EndRender cleared the flag, so they do not post a second
      // end from here.
      if (!host->renderOpen_) return;
      if (!host->player_ || (!host->player_->IsPlaying() && host->player_->State() != TPlayState::Paused))
        host->EndRender();
    }
  } closeGuard{this};
  TNVTimeLineMgr* mgr = Mgr();
  const TMediaTime duration = SlideshowDuration();
  const TMediaTime cursor = mgr ? mgr->GetCursorTime() : 0;
  if (resourcePreview_) {
    EnsurePlayerOnSlideshow();
    if (duration == 0 || !PlayerOnSlideshow()) {
      // Nothing to play: the slideshow only reloaded.
      EndRender();
      return;
    }
    // The zero check above also guards this division. A play-head at 3 s of 12 s seeks to 25
    // percent.
    player_->Seek(static_cast<double>(cursor) * 100.0 / static_cast<double>(duration), true);
    resourcePreview_ = false;
    StartPlayback();
    playingFromPage_ = true;
    return;
  }
  switch (player_->State()) {
    case TPlayState::Playing:
      // The bracket stays open across a pause: the guard accepts Paused, and the next press finds
      // renderOpen_ set and sends no new begin.
      PausePlayback();
      playingFromPage_ = false;
      return;
    case TPlayState::Paused:
    case TPlayState::Stopped:
      // Play plays the slideshow, not the stretch a preview was limited to.
      player_->ClearPlayRange();
      break;
    default:
      EndRender();
      return;
  }
  // With the play-head at or past the end, playback starts over from the beginning. An empty
  // slideshow comes through here too, as 0 >= 0.
  if (cursor >= duration) {
    player_->Pause();
    player_->Seek(0, true);
  }
  EnsurePlayerOnSlideshow();
  if (!player_->GetSource()) {
    EndRender();
    return;
  }
  StartPlayback();
  playingFromPage_ = true;
}

void TTimelinePageHost::StopClick() {
  EndRender();
  StopPlayback();
  if (bar_) bar_->SetPosition(0);
  // StopPlayback returns early on a stopped player, so the return to the first frame is done here
  // in either case.
  if (player_) {
    player_->Pause();
    player_->Seek(0, true);
  }
  ResetCursor();
  playingFromPage_ = false;
  UpdateButtons();
}

// ---- The player's reports ------------------------------------------------------------------------
void TTimelinePageHost::PlayerFailed() {
  if (!player_) return;
  PausePlayback();
  playingFromPage_ = false;
}

void TTimelinePageHost::PlayerPosition() {
  // During a resource preview the slider, label and play-head keep their slideshow values.
  if (resourcePreview_ || !player_) return;
  const double percent = player_->Position();
  if (bar_) bar_->SetPosition(static_cast<int>(std::lround(percent)));
  // The source length is in seconds, hence the factor 10,000,000: 25 percent of 20 s gives
  // 50,000,000 units, or 5 s.
  const auto position =
      static_cast<TMediaTime>(static_cast<double>(player_->SourceLength()) * percent / 100.0 * 10000000.0);
  ShowTime(position, SlideshowDuration());
  const TComPtr<ITimelineObj> source = player_->GetSource();
  TNVTimeLineMgr* mgr = Mgr();
  if (!mgr || SourceType(source.Get()) != kSlideshowSourceType) return;
  mgr->SetCursorTime(player_->GetPosition());
  mgr->ScrollToCursor();
}

void TTimelinePageHost::PlayerEnd() {
  if (!player_) return;
  EndRender();
  if (resourcePreview_) {
    // resourcePreview_ stays set in this branch, so the next Play press takes the path in
    // PlayClick that reloads the slideshow and resumes at the play-head.
    player_->Stop();
    player_->Pause();
    player_->Seek(0, true);
    SetPlayLook(false);
    UpdateButtons();
    if (SlideshowDuration() == 0) {
      if (play_) play_->SetEnabled(false);
      if (stop_) stop_->SetEnabled(false);
    }
  } else {
    // A preview of a stretch (a transition or motion just applied) plays
    // once: what plays next is the whole slideshow again.
    player_->ClearPlayRange();
    // Read before StopPlayback, because the seek below puts the player back where it ended. A
    // stretch that ends at 40 percent stays at 40; an end at 99.95 counts as the whole show and
    // rewinds.
    const double at = player_->Position();
    StopPlayback();
    LogDebug(Format(u"Stop at %f percent position", {at}));
    if (at < kEndPercent) {
      player_->Seek(at, true);
    } else {
      player_->Pause();
      player_->Seek(0, true);
      if (bar_) bar_->SetPosition(0);
      ResetCursor();
    }
  }
  playingFromPage_ = false;
}

// ---- Slider and time label -----------------------------------------------------------------------
void TTimelinePageHost::SetPlayerBar(TKXVideoTrackBar* Bar, TLabel* TimeLabel) {
  bar_ = Bar;
  timeLabel_ = TimeLabel;
  Watch(Bar);
  Watch(TimeLabel);
}

void TTimelinePageHost::BarClick() {
  if (!player_ || !bar_) return;
  LogDebug(u"Progress Seek Accurate.");
  const double percent = bar_->Position();
  if (!PlayerOnSlideshow()) EnsurePlayerOnSlideshow();
  // The slider spans the whole slideshow, whatever a preview played.
  player_->ClearPlayRange();
  player_->Seek(percent, true);
  if (TNVTimeLineMgr* mgr = Mgr(); mgr && PlayerOnSlideshow()) {
    mgr->SetCursorTime(player_->GetPosition());
    mgr->ScrollToCursor();
  }
  ShowTime(player_->GetPosition(), SlideshowDuration());
}

void TTimelinePageHost::BarDrag() {
  // Seeks with false, where the other seeks here pass true. The play-head and label are not set by
  // this method; BarClick does that.
  if (player_ && bar_) player_->Seek(bar_->Position(), false);
}

void TTimelinePageHost::BarGrab() {
  if (!player_) return;
  // The slider spans the whole slideshow, whatever a preview played.
  if (PlayerOnSlideshow()) player_->ClearPlayRange();
  if (player_->State() == TPlayState::Paused) return;
  // Must be stored before PausePlayback, whose UpdateButtons call reads it through PlaybackActive.
  // A player that was already paused stores nothing, so BarRelease will not start it.
  stateBeforeSeek_ = static_cast<Byte>(player_->State());
  PausePlayback();
}

void TTimelinePageHost::BarRelease() {
  const bool resume = stateBeforeSeek_ == static_cast<Byte>(TPlayState::Playing);
  // Cleared before StartPlayback so that the buttons are judged by the player's real state again.
  stateBeforeSeek_ = 0;
  if (resume) StartPlayback();
}

void TTimelinePageHost::ShowTime(TMediaTime Position, TMediaTime Duration) {
  if (timeLabel_) timeLabel_->SetCaption(FormatDuration100ns(Position) + u" / " + FormatDuration100ns(Duration));
}

void TTimelinePageHost::ShowTotalTime() {
  if (timeLabel_) timeLabel_->SetCaption(u"00:00:00 / " + FormatDuration100ns(SlideshowDuration()));
}

// ---- Play-head and player in step ----------------------------------------------------------------
void TTimelinePageHost::SyncPlayerToCursor() {
  TNVTimeLineMgr* mgr = Mgr();
  if (!player_ || !mgr) return;
  const TMediaTime duration = SlideshowDuration();
  const TMediaTime cursor = mgr->GetCursorTime();
  if (duration == 0) {
    if (bar_) bar_->SetPosition(0);
    player_->Seek(0, true);
    return;
  }
  // The slider takes whole percents, the player the exact fraction: 1 s of 3 s shows as 33 but
  // seeks to 33.33.
  if (bar_) bar_->SetPosition(static_cast<int>(cursor * 100 / duration));
  player_->Seek(static_cast<double>(cursor) * 100.0 / static_cast<double>(duration), true);
  // A paused player reports no position: the label follows the play-head
  // here, as it follows the slider.
  ShowTime(cursor, duration);
}

void TTimelinePageHost::SetCursorPosition(TMediaTime Time) {
  TNVTimeLineMgr* mgr = Mgr();
  const TMediaTime duration = SlideshowDuration();
  // A time past the end is ignored, not clamped; a time equal to the duration is accepted.
  if (!player_ || !mgr || Time > duration) return;
  if (duration == 0) {
    if (bar_) bar_->SetPosition(0);
    player_->Seek(0, true);
    mgr->SetCursorTime(0);
    mgr->ScrollToCursor();
    return;
  }
  if (bar_) bar_->SetPosition(static_cast<int>(Time * 100 / duration));
  player_->Seek(static_cast<double>(Time) * 100.0 / static_cast<double>(duration), true);
  mgr->SetCursorTime(Time);
}

void TTimelinePageHost::ResetCursor() {
  TNVTimeLineMgr* mgr = Mgr();
  // While the player holds anything other than the slideshow, the play-head keeps its place.
  if (!mgr || !PlayerOnSlideshow()) return;
  mgr->SetCursorTime(0);
  mgr->Invalidate();
  mgr->EnsureFocusedItem();
}

void TTimelinePageHost::RewindToStart() {
  if (!Slideshow()) return;
  EnsurePlayerOnSlideshow();
  SetCursorPosition(0);
  // SetCursorPosition scrolls only when the slideshow has no length, so the scroll is done here
  // for the other case.
  if (TNVTimeLineMgr* mgr = Mgr()) mgr->ScrollToCursor();
}
