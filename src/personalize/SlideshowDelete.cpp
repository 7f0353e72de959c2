// The page's delete commands: the selection of the focused item's row, and
// everything of the popup item's kind. The program keeps no undo, so a
// delete of more than one thing asks first; No leaves the document as it
// was.
#include "personalize/Slideshow.h"

#include "core/StartupPaths.h"
#include "model/NVProject.h"
#include "model/NVTimelineService.h"
#include "model/NVTimelineServiceInternal.h"

using namespace nvtls;

namespace {

// The question before deleting several items of the kind.
const char16_t* SelectionQuestion(TTimelineItemKind kind, bool voiceOver) {
  switch (kind) {
    case tikMainItem: return UserMode == 0 ? u"INF_DeleteSelectStyle" : u"INF_DeleteSelectClip";
    case tikTransition: return u"INF_DelSelectTransation";
    case tikMotion: return u"INF_DeleteSelectMotion";
    case tikAudioClip: return voiceOver ? u"INF_DelSelectRecord" : u"INF_DelSelectMusic";
    case tikSubtitleClip: return u"INF_DelSelectSubtitle";
    case tikEffectClip: return u"INF_DeleteSelectedEffect";
    case tikClipArtClip: return u"INF_DeleteSelectedClipArt";
    case tikPresetAudioClip: return u"INF_DeleteSelectedPreAudio";
    case tikIntroItem: return u"INF_DeleteIntro";
    case tikCreditItem: return u"INF_DeleteCredit";
    default: return u"INF_DeleteSelectClip";
  }
}

}  // namespace

void TPersonalizeFrame::DeleteSelection() {
  if (const auto& replaced = PersonalizeCommandReplacements().DeleteSelection) return replaced(*this);
  ClearClipboard();
  DropPopupItem();
  TNVTimeLineMgr* mgr = TimeLineMgr();
  const TComPtr<INVControlItem> focused = mgr ? mgr->GetFocusedItem() : nullptr;
  if (!focused || !FTimelineService) return;
  const TTimelineItemKind kind = KindOf(focused.Get());
  // Read before the item goes.
  const bool voiceOver = IsVoiceOverRow(focused.Get());
  if (FTimelineService->GetSelectedItemCount() >= 2 && !AskYesNo(SelectionQuestion(kind, voiceOver))) return;
  const Integer left = FTimelineService->DeleteSelectedItems();
  if (kind == tikMainItem && left == -1) RewindPlayer();
  // Later music closes up behind what was deleted (a delete that failed
  // moves nothing).
  if (kind == tikAudioClip && !voiceOver && MoveLaterMusic && left >= 0) PackAudioTrack(0, left - 1);
  ShowTotalTime();
  mgr->Invalidate();
  UpdatePlayButton();
  UpdateButtons();
  // The preview shows the slideshow without what went.
  ShowSlideshowAtCursor();
}

void TPersonalizeFrame::DeleteAllOfItemKind(bool fromStyleMenu) {
  const TComPtr<INVControlItem> item = FPopupItem;
  if (!item || !FTimelineService) return;
  const TTimelineItemKind kind = KindOf(item.Get());
  const Integer row = TNVTimeLineMgr::GetRowIndexOfItem(TNVTimeLineMgr::GetItemList(item.Get()).Get());
  const bool voiceOver = IsVoiceOverRow(item.Get());
  DropPopupItem();
  TNVTimelineService& service = *FTimelineService;
  switch (kind) {
    case tikMainRow:
    case tikPhotoSlot:
    case tikMainRowEmpty:
      if (AskYesNo(u"INF_DeleteAllClip")) service.ClearSlideshow();
      break;
    case tikAudioRow:
    case tikAudioClip:
      if (AskYesNo(voiceOver ? u"INF_DelAllRecord" : u"INF_DelAllMusic")) service.DeleteAllAudio(row);
      break;
    case tikSubtitleRow:
    case tikSubtitleClip:
      if (AskYesNo(u"INF_DelAllSubtitle")) service.DeleteAllSubtitles(row);
      break;
    case tikEffectRow:
    case tikEffectClip:
      if (AskYesNo(u"INF_DelAllEffect")) service.DeleteAllEffects();
      break;
    case tikClipArtRow:
    case tikClipArtClip:
      if (AskYesNo(u"INF_DelAllClipart")) service.DeleteAllClipArts();
      break;
    case tikPresetAudioRow:
    case tikPresetAudioClip:
      if (AskYesNo(u"INF_DelAllPreAudio")) service.DeleteAllPresetAudio();
      break;
    case tikMainItem:
      if (fromStyleMenu) {
        if (AskYesNo(u"INF_DeleteAllStyle")) service.RemoveAllStyles();
      } else if (AskYesNo(u"INF_DeleteAllClip")) {
        service.ClearSlideshow();
      }
      // Whatever the answer, the player starts over.
      RewindPlayer();
      break;
    case tikTransition:
      if (AskYesNo(u"INF_DelAllTransation")) service.DeleteAllTransitions(0);
      break;
    default:
      break;
  }
  RewindToStart();
  ShowSlideshowAtCursor();
  UpdateButtons();
  ShowTotalTime();
}
