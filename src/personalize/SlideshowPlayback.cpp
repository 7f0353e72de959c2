// The player bar and the play-head. The rules live in the page host, which
// the resource panel's views share; the page's operations hand over to it.
#include "controls/KXTrackBar.h"
#include "model/players/PlayView.h"
#include "resources/TimelinePageHost.h"
#include "personalize/Slideshow.h"

// Turns the player buttons, the slider's mouse events and the player's own notifications into
// calls on FPageHost, and hands its answers back unchanged. No playback state is kept here, so a
// change to how play, stop or seek behaves belongs in the host. FPageHost is used without a null
// check, so it must be set before a button, slider or player event can arrive.
void TPersonalizeFrame::FBtnPlayClick(TObject*) { FPageHost->PlayClick(); }
void TPersonalizeFrame::FBtnStopClick(TObject*) { FPageHost->StopClick(); }
void TPersonalizeFrame::StartPlayback() { FPageHost->StartPlayback(); }
void TPersonalizeFrame::PausePlayback() { FPageHost->PausePlayback(); }
void TPersonalizeFrame::StopPlayback() { FPageHost->StopPlayback(); }
void TPersonalizeFrame::RewindPlayer() { FPageHost->RewindPlayer(); }
void TPersonalizeFrame::RewindToStart() { FPageHost->RewindToStart(); }
void TPersonalizeFrame::SetCursorPosition(TMediaTime time) { FPageHost->SetCursorPosition(time); }
void TPersonalizeFrame::SyncPlayerToCursor() { FPageHost->SyncPlayerToCursor(); }
void TPersonalizeFrame::ResetCursor() { FPageHost->ResetCursor(); }
void TPersonalizeFrame::EnsurePlayerOnSlideshow() { FPageHost->EnsurePlayerOnSlideshow(); }
void TPersonalizeFrame::ShowSlideshowAtCursor() { FPageHost->ShowSlideshowAtCursor(); }
void TPersonalizeFrame::ShowTime(TMediaTime position, TMediaTime duration) { FPageHost->ShowTime(position, duration); }
void TPersonalizeFrame::ShowTotalTime() { FPageHost->ShowTotalTime(); }
void TPersonalizeFrame::UpdateStopButton() { FPageHost->UpdateStopButton(); }
// The answer is the host's own; the page adds no condition, it only passes on whether the calling
// view has a selection.
bool TPersonalizeFrame::PauseResourcePreview(bool viewHasSelection) {
  return FPageHost->PauseResourcePreview(viewHasSelection);
}
void TPersonalizeFrame::OnPlayerPosition() { FPageHost->PlayerPosition(); }
void TPersonalizeFrame::OnPlayerEnd() { FPageHost->PlayerEnd(); }
bool TPersonalizeFrame::PlayingFromPage() const { return FPageHost->IsPlayingFromPage(); }
bool TPersonalizeFrame::ResourcePreview() const { return FPageHost->ResourcePreview(); }
Byte TPersonalizeFrame::StateBeforeSeek() const { return FPageHost->StateBeforeSeek(); }
bool TPersonalizeFrame::RenderBracketOpen() const { return FPageHost->RenderOpen(); }

void TPersonalizeFrame::PBClick(TObject*) { FPageHost->BarClick(); }
void TPersonalizeFrame::PBMouseMove(TObject*, TShiftState shift, int, int) {
  // Mouse moves also arrive while the pointer merely hovers over the bar. Only a move with the
  // left button held counts as a drag, between the BarGrab and BarRelease calls below.
  if (shift.Contains(ssLeft)) FPageHost->BarDrag();
}
void TPersonalizeFrame::PBTrackButtonDown(TObject*) { FPageHost->BarGrab(); }
void TPersonalizeFrame::PBTrackButtonUp(TObject*) { FPageHost->BarRelease(); }
