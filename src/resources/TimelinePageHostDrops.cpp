/*
 * Handles drags from the resource views over the timeline and turns a drop into an edit. Both
 * handlers first pass the pointer on to the control, so that the manager's hot item is the one
 * under the mouse, and then branch on the manager's DraggedKind. Drag-over decides whether the
 * drop is accepted and lets the view follow the pointer; the drop reads its payload from the
 * service's drag fields, stops playback before it edits, and finally passes the drop to the view.
 * The drag flags for styles, transitions, motions and titles are cleared once used, so they do not
 * carry over into the next drag.
 */
#include "resources/TimelinePageHost.h"

#include <memory>
#include <vector>

#include "controls/KXSkinButton.h"
#include "model/players/PlayView.h"
#include "resources/ResControlUtils.h"
#include "resources/ResMediaViewKit.h"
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

// ---- Drops ---------------------------------------------------------------------------------------
void TTimelinePageHost::TrackPointer(int X, int Y) {
  // A drag holds the mouse elsewhere: the view hears the pointer from here.
  if (timeline_ && timeline_->HandleAllocated())
    SendMessage(timeline_->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(X, Y));
}

void TTimelinePageHost::TimelineDragOver(TObject*, int X, int Y, TDragState State, bool& Accept) {
  // Refused until a case below accepts, so the early return and unknown kinds need no handling of
  // their own.
  Accept = false;
  TNVTimeLineMgr* mgr = Mgr();
  if (!mgr) return;
  // Done before the pointer is tracked, so the hot item is looked up in the layout the user will
  // drop on. Titles are not in the list and leave the storyboard as it is.
  if (IsStoryboardView() && panel_) {
    // Those rows exist only in the timeline view.
    const TResourceType type = panel_->ResourceType();
    if (type == TResourceType::ClipArt || type == TResourceType::Effect || type == TResourceType::PreAudio)
      ShowTimelineView();
  }
  // SendMessage returns only after the control has handled the move, so the hot item read next
  // belongs to this point and not to the previous one.
  TrackPointer(X, Y);
  const TComPtr<INVControlItem> hot = mgr->GetHotItem();
  const bool onItem = IsDropTarget(hot.Get());
  const TTimelineItemKind hotKind = KindOf(hot.Get());
  const TTimelineItemKind dragged = mgr->DraggedKind;
  INVTimelineMgr* view = mgr->Timeline();
  switch (dragged) {
    case kDragTransitionOrStyle:
    case kDragMotion:
      // This kind of drag depends on what lies under it: an item that does not take it leaves
      // Accept false and the view hears nothing.
      if (onItem && Accepts(hot.Get(), dragged)) {
        StopPlayback();
        Accept = true;
        // A transition under the pointer is still accepted, but the view is not told of the drag
        // over it.
        if (hotKind != tikTransition && view) view->DragOver(hotKind, X, Y, State);
      } else if (!onItem && (State == dsDragEnter || State == dsDragLeave) && view) {
        // Off the items the kind is passed as -1, and only on entering or leaving; plain moves
        // over empty space are not reported.
        view->DragOver(-1, X, Y, State);
      }
      break;
    case kDragEffect:
    case kDragClipArt:
    case kDragPresetAudio:
    case kDragTitle:
      // These kinds take any drop target, because the drop puts them in their own row or hands
      // them to the title editor instead of changing the item under the pointer.
      if (onItem) {
        StopPlayback();
        Accept = true;
        if (view) view->DragOver(hotKind, X, Y, State);
      }
      break;
    default:
      break;
  }
}

void TTimelinePageHost::TimelineDragDrop(TObject*, int X, int Y) {
  // Set before any test, so it also tells of a drop that ends up changing nothing.
  dropped_ = true;
  // A resource preview must give way first: the cases below seek and play in the player as if it
  // held the slideshow.
  EnsurePlayerOnSlideshow();
  TNVTimeLineMgr* mgr = Mgr();
  if (!mgr || !service_) return;
  // The hot item is found again for the drop point rather than taken over from the last drag-over.
  TrackPointer(X, Y);
  const TComPtr<INVControlItem> target = mgr->GetHotItem();
  if (!IsDropTarget(target.Get())) return;
  // Kept from before the edit, for the report to the view at the end.
  const TTimelineItemKind targetKind = KindOf(target.Get());
  playingFromPage_ = false;
  switch (mgr->DraggedKind) {
    case kDragTransitionOrStyle:
      StopPlayback();
      // Styles and transitions share one drag kind; this flag alone tells them apart.
      if (service_->DragStyleSet) {
        // A photo slot or a transition stands for its segment.
        Integer position = -1;
        if (service_->GetMainItemPosition(target.Get(), position) && position >= 0)
          ApplyStyleAtSegment(position, service_->DragStyleFile);
        // Cleared even if no segment was found, otherwise the next transition dragged would be
        // taken for a style.
        service_->DragStyleSet = false;
        UpdateStopButton();
        ReportUsage(u"apply_style_drag", UnicodeString());
      } else {
        // The index of the changed element goes straight into the preview, which plays nothing if
        // there is no transition at it.
        PreviewTransitionAt(service_->ApplyDraggedTransition(target.Get()));
        if (OnTotalTimeChanged) OnTotalTimeChanged();
        service_->DragTransitionSet = false;
        ReportUsage(u"apply_transition_drag", UnicodeString());
      }
      break;
    case kDragMotion:
      StopPlayback();
      ApplyDraggedMotion(target.Get());
      ReportUsage(u"apply_motion_drag", UnicodeString());
      break;
    case kDragEffect: {
      StopPlayback();
      TComPtr<IFlashEffect> effect;
      // The file is loaded only if the object could be created. If either step fails, the
      // slideshow is left as it was.
      if (!CreateEffectObject(effect) || FAILED(effect->LoadFile(service_->DragEffectFile))) {
        LogDebug(u"Slideshow-DragDrop-Effect: failed to create effect");
        return;
      }
      effect->SetAlpha(1.0);
      // The player shows the frame at the play-head with the effect.
      if (service_->InsertEffectAt(effect.As<ITimelineObj>().Get(),
                                   TNVTimeLineMgr::GetControlItem(mgr->GetEffectRow(0).Get()).Get()))
        service_->SeekPlayerToTime(mgr->GetCursorTime());
      mgr->Invalidate();
      ReportUsage(u"apply_effect_drag", UnicodeString());
      break;
    }
    case kDragClipArt: {
      // Playback stops before the snapshot is taken and the modal editor opens.
      StopPlayback();
      TComPtr<IFlashClipArt> clipArt;
      if (!CreateClipArtObject(clipArt) || FAILED(clipArt->LoadFile(service_->DragClipArtFile))) {
        LogDebug(u"Slideshow-DragDrop-Effect: failed to create clipart");
        return;
      }
      ResetClipArtElement(clipArt.Get());
      // Deleted on every way out, confirmed or not.
      const TCursorSnapshot snapshot(MakeCursorSnapshot());
      // The editors take the aspect as a number: 3 goes with 16:9 and 2 with 4:3, here as for
      // titles below.
      const Integer aspect = wideAspect_ ? 3 : 2;
      // The clip art enters the slideshow only when the editor is confirmed. Until then it is a
      // free object that goes away with its last reference.
      if (ShowClipArtEditor(clipArt.Get(), aspect, service_->DragClipArtFile, snapshot.Path())) {
        if (service_->InsertClipArtAt(clipArt.As<ITimelineObj>().Get(),
                                      TNVTimeLineMgr::GetControlItem(mgr->GetClipArtRow(0).Get()).Get()))
          service_->SeekPlayerToTime(mgr->GetCursorTime());
        ReportUsage(u"apply_clipart_drag", UnicodeString());
      }
      // Needed after a cancelled editor too, so it stands outside the condition.
      BringMainWindowToFront();
      mgr->Invalidate();
      break;
    }
    case kDragPresetAudio: {
      StopPlayback();
      TComPtr<IAudio> audio;
      if (!CreateAudioMedia(audio, service_->DragPresetAudioFile)) {
        LogDebug(u"Slideshow-DragDrop-Effect: failed to create PreAudio");
        return;
      }
      TMediaTime start = 0, stop = 0;
      // The span is read from the audio object itself; the place in the slideshow is given
      // separately by the play-head time.
      TimesOf(audio.Get(), start, stop);
      if (service_->InsertPresetAudioAt(service_->DragPresetAudioFile,
                                        TNVTimeLineMgr::GetControlItem(mgr->GetPresetAudioRow(0).Get()).Get(), start,
                                        stop, mgr->GetCursorTime()))
        ShowSlideshowAtCursor();  // it plays with the slideshow from the play-head
      ReportUsage(u"apply_audio_drag", UnicodeString());
      break;
    }
    case kDragTitle: {
      StopPlayback();
      const Integer aspect = wideAspect_ ? 3 : 2;
      // The edit itself happens in the callback through IntroCreditChanged, so nothing is inserted
      // here once the editor returns.
      const bool accepted = ShowIntroCreditEditor(
          nullptr, aspect, service_, [this](IIntroCredit* intro, IIntroCredit* credit) { IntroCreditChanged(intro, credit); },
          service_->DragIntroCreditIndex, TIntroCreditKind::Intro);
      if (accepted) {
        // The titles are main elements that have just been replaced, so the old selection is
        // dropped and a focused item made sure of before the redraw.
        if (const TComPtr<INVItemList> row = mgr->GetMainRow(0)) row->ClearSelection();
        mgr->EnsureFocusedItem();
        mgr->Invalidate();
        ReportUsage(u"apply_intro_drag", UnicodeString());
      }
      BringMainWindowToFront();
      // Cleared on cancel as well, since the drag is over either way.
      service_->DragIntroCreditSet = false;
      break;
    }
    default:
      break;
  }
  // Comes after the edit and uses the kind noted before it. A cancelled editor still gets here, so
  // the view can finish its drag.
  if (INVTimelineMgr* view = mgr->Timeline()) view->DragDrop(targetKind, X, Y);
}

void TTimelinePageHost::ApplyDraggedMotion(INVControlItem* Target) {
  if (!service_) return;
  // A motion item stands for its clip.
  const TComPtr<INVControlItem> clip = KindOf(Target) == tikMotion ? ParentOf(Target) : TComPtr<INVControlItem>(Target);
  // One index serves both the main track and the manager's main row, so the two must list their
  // elements in the same order.
  const Integer index = TNVTimeLineMgr::GetItemIndex(clip.Get());
  const TComPtr<ITimelineObj> element = ElementAt(MainTrack().Get(), index);
  const TComPtr<IMotion> motion = As<IMotion>(element.Get());
  // Only photos take a motion; a video clip or a missing element falls through to the flag reset.
  if (element && As<IPhoto>(element.Get()) && motion) {
    motion->SetMotionID(IntToStr(service_->DragMotionID));
    motion->SetMotion(-1);
    motion->SetCustom(0);
    if (TNVTimeLineMgr* mgr = Mgr()) {
      const TComPtr<INVControlItem> item = ItemAt(mgr->GetMainRow(0).Get(), index);
      // The row's item is filled again from the changed element, so that the timeline agrees with
      // the slideshow when it is redrawn.
      if (item) service_->FillMainItem(TNVTimeLineMgr::GetVideoItemInfo(item.Get()).Get(), element.Get());
      mgr->Invalidate();
    }
    TMediaTime start = 0, stop = 0;
    TimesOf(element.Get(), start, stop);
    // The player reads the slideshow with the motion before it plays it.
    ReloadPlayerSlideshow();
    // Limits playback to this element: one that lies from 5 to 9 seconds plays just those four.
    // The range has to be set after the reload and before the start.
    if (player_) player_->SetPlayRange(start, stop);
    StartPlayback();
  }
  // Reached whether or not the motion was applied, so a drop on an unsuitable item also ends the
  // drag.
  service_->DragMotionSet = false;
}
