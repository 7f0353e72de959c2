// The page's popup menus: which items a right release shows, enables and
// captions for the item under the mouse, and the readers they share with
// the commands.
//
// A menu keeps the states of a previous showing for the items the new kind
// does not set; ApplyProjectMode hides the transition, motion and duration
// items of a standard project once, and the kinds rely on that. Where a
// kind shows an item that another kind may have disabled or hidden, it sets
// that item again, so nothing of one item's menu leaks into another's.
#include "personalize/Slideshow.h"

#include "core/MultiLang.h"
#include "core/StartupPaths.h"
#include "platform/vcl/Menus.h"
#include "model/NVProject.h"
#include "model/NVTimelineService.h"
#include "model/NVTimelineServiceInternal.h"

using namespace nvtls;

namespace {

void ShowItem(TMenuItem* item, bool visible, bool enabled = true) {
  item->SetVisible(visible);
  item->SetEnabled(enabled);
}

void CaptionItem(TMenuItem* item, const char16_t* id) { item->SetCaption(GetLangString(id)); }

bool TrackHasElements(ITimelineTrack* track) { return CountOf(track) > 0; }

}  // namespace

// ---- Shared readers -------------------------------------------------------------------------------
bool TPersonalizeFrame::HasSelectedItems() const {
  return FTimelineService && FTimelineService->GetSelectedItemCount() > 0;
}

// The clipboard's header is one entry: something to paste takes two.
bool TPersonalizeFrame::CanPaste() const { return ClipboardCount() > 1; }

TComPtr<ITimelineObj> TPersonalizeFrame::MainElementOf(INVControlItem* item, Integer* index) const {
  if (index) *index = -1;
  TComPtr<INVControlItem> main = item;
  const TTimelineItemKind kind = KindOf(item);
  // A transition, motion or photo slot stands for the main item it belongs to.
  if (kind == tikTransition || kind == tikMotion || kind == tikPhotoSlot) main = ParentOf(item);
  else if (kind != tikMainItem) return nullptr;
  const Integer at = main ? TNVTimeLineMgr::GetItemIndex(main.Get()) : -1;
  if (at < 0 || !FDocument) return nullptr;
  TComPtr<ITimelineObj> element = ElementAt(FDocument->FindCurrentMainTrack().Get(), at);
  if (element && index) *index = at;
  return element;
}

Integer TPersonalizeFrame::AudioRowOf(INVControlItem* item) const {
  const TTimelineItemKind kind = KindOf(item);
  if (kind != tikAudioRow && kind != tikAudioClip && kind != tikAudioClipAlias) return -1;
  return TNVTimeLineMgr::GetRowIndexOfItem(TNVTimeLineMgr::GetItemList(item).Get());
}

bool TPersonalizeFrame::IsVoiceOverRow(INVControlItem* item) const {
  TNVTimeLineMgr* mgr = TimeLineMgr();
  return mgr && AudioRowOf(item) >= 0 && mgr->IsLastAudioRow(TNVTimeLineMgr::GetItemList(item).Get());
}

bool TPersonalizeFrame::ItemHasTransition(INVControlItem* item) {
  WordBool on = WordFalse;
  const TComPtr<ITransition> transition = As<ITransition>(MainElementOf(item).Get());
  return transition && SUCCEEDED(transition->HasTransition(&on)) && on;
}

bool TPersonalizeFrame::ItemHasMotion(INVControlItem* item) {
  WordBool on = WordFalse;
  const TComPtr<IMotion> motion = As<IMotion>(MainElementOf(item).Get());
  return motion && SUCCEEDED(motion->HasMotion(&on)) && on;
}

// ---- Showing a menu --------------------------------------------------------------------------------
void TPersonalizeFrame::ShowPopupMenu(TPopupMenu* menu, const TPoint& at) {
  if (!menu) return;
  // The item may go with the command the menu runs.
  const TComPtr<INVControlItem> item = FPopupItem;
  PreparePopupMenu(menu, item.Get());
  menu->Popup(at.X, at.Y);
  // Edit belongs to the transition item only while its menu is open.
  if (KindOf(item.Get()) == tikTransition) miEdit->SetVisible(false);
}

void TPersonalizeFrame::PreparePopupMenu(TPopupMenu* menu, INVControlItem* item) {
  const TTimelineItemKind kind = KindOf(item);
  if (menu == ppmTrack) PrepareTrackMenu(item, kind);
  else if (menu == ppmSelected) PrepareSelectedMenu(item, kind);
  else if (menu == ppmMediaSeg) PrepareMediaSegMenu(item, kind);
  else if (menu == ppmStyle) PrepareStyleMenu(item);
  else if (menu == ppmBlankSeg) PrepareBlankSegMenu();
  else if (menu == pmDeleteIntroCredit) PrepareIntroCreditMenu(kind);
}

// The main row, or the empty area where the first clip would go.
void TPersonalizeFrame::PrepareBlankSegMenu() {
  ShowItem(miDelAllClip, true, FDocument && TrackHasElements(FDocument->FindCurrentMainTrack().Get()));
  ShowItem(miBlankSecPaste, true, CanPaste());
}

// An audio or subtitle row.
void TPersonalizeFrame::PrepareTrackMenu(INVControlItem* item, TTimelineItemKind kind) {
  for (TMenuItem* each : {miInsertText, miInsertRecord, miInsertMusic, miTrackCopy, miTrackCut, miTrackPaste,
                          miTrackVolumn, miDeleteAllSubtitle, miDelAllMusic})
    each->SetVisible(false);
  const bool rowHasItems = FTimelineService && !FTimelineService->IsRowEmpty(item);
  if (kind == tikSubtitleRow) {
    ShowItem(miInsertText, true);
    ShowItem(miDeleteAllSubtitle, true, rowHasItems);
    ShowItem(miTrackCopy, true, false);
    ShowItem(miTrackCut, true, false);
    ShowItem(miTrackPaste, true, CanPaste());
    return;
  }
  ShowItem(miDelAllMusic, true, rowHasItems);
  if (IsVoiceOverRow(item)) {
    ShowItem(miInsertRecord, true, CanRecordVoice());
    CaptionItem(miInsertRecord, u"PM_AddRecord");
    CaptionItem(miDelAllMusic, u"PM_DeleteAllRecord");
    return;
  }
  ShowItem(miTrackVolumn, true);
  ShowItem(miInsertMusic, true);
  CaptionItem(miDelAllMusic, u"PM_DeleteAllAudio");
  if (IsStoryboardView()) return;
  const bool selected = HasSelectedItems();
  ShowItem(miTrackCopy, true, selected);
  ShowItem(miTrackCut, true, selected);
  ShowItem(miTrackPaste, true, CanPaste());
}

// A row of overlays or preset audio, a transition, or a clip of a row.
void TPersonalizeFrame::PrepareSelectedMenu(INVControlItem* item, TTimelineItemKind kind) {
  TNVTimeLineMgr* mgr = TimeLineMgr();
  const auto clipboardItems = [this](bool visible, bool copyEnabled) {
    ShowItem(miSelectedCopy, visible, copyEnabled);
    ShowItem(miSelectedCut, visible, copyEnabled);
    ShowItem(miSelectedPaste, visible, CanPaste());
  };
  // The delete captions and the track of the overlay and preset-audio kinds.
  struct TOverlay {
    TTimelineItemKind row, clip;
    const char16_t *deleteOne, *deleteAll;
  };
  static constexpr TOverlay overlays[] = {
      {tikEffectRow, tikEffectClip, u"PM_DeleteEffect", u"PM_DeleteAllEffect"},
      {tikClipArtRow, tikClipArtClip, u"PM_DeleteClipart", u"PM_DeleteAllClipart"},
      {tikPresetAudioRow, tikPresetAudioClip, u"PM_DeletePreAudio", u"PM_DeleteAllPreAudio"},
  };
  for (const TOverlay& overlay : overlays) {
    if (kind != overlay.row && kind != overlay.clip) continue;
    TComPtr<ITimelineTrack> track;
    if (FDocument && FDocument->GetCurrentSlideshow()) {
      if (overlay.row == tikEffectRow) track = FDocument->GetCurrentEffectTrack();
      else if (overlay.row == tikClipArtRow) track = FDocument->GetCurrentClipArtTrack();
      else track = FDocument->GetCurrentPresetAudioTrack();
    }
    CaptionItem(miDelete, overlay.deleteOne);
    CaptionItem(miDeleteAll, overlay.deleteAll);
    ShowItem(miDeleteAll, true, TrackHasElements(track.Get()));
    for (TMenuItem* each : {miSelectVolumn, miInsert, miInsertRecordAudio}) each->SetVisible(false);
    if (kind == overlay.row) {
      // A right click on the row leaves nothing of it selected to copy.
      if (const TComPtr<INVItemList> row = TNVTimeLineMgr::GetItemList(item)) row->ClearSelection();
      if (mgr) mgr->Invalidate();
      clipboardItems(true, HasSelectedItems());
      ShowItem(miDelete, true, false);
      miEdit->SetVisible(false);
    } else {
      clipboardItems(true, true);
      ShowItem(miDelete, true);
      // Only clip art has an editor.
      ShowItem(miEdit, kind == tikClipArtClip);
      if (kind == tikClipArtClip) CaptionItem(miEdit, u"PM_EditClipart");
    }
    return;
  }

  if (kind == tikTransition) {
    for (TMenuItem* each : {miSelectVolumn, miInsert, miInsertRecordAudio}) each->SetVisible(false);
    clipboardItems(false, false);
    const bool has = ItemHasTransition(item);
    CaptionItem(miEdit, u"PM_EditTransition");
    miDelete->SetCaption(miDelTran->Caption());
    miDeleteAll->SetCaption(miDelAllTran->Caption());
    ShowItem(miEdit, true, has);
    ShowItem(miDelete, true, has);
    ShowItem(miDeleteAll, true, FDocument && FDocument->HasTransitionApplied());
    return;
  }

  if (kind == tikAudioClip || kind == tikAudioClipAlias) {
    ShowItem(miDelete, true);
    if (IsVoiceOverRow(item)) {
      for (TMenuItem* each : {miEdit, miInsert, miSelectVolumn}) each->SetVisible(false);
      clipboardItems(false, false);
      ShowItem(miInsertRecordAudio, true, CanRecordVoice());
      CaptionItem(miInsertRecordAudio, u"PM_EditRecord");
      CaptionItem(miDelete, u"PM_DeleteRecord");
      CaptionItem(miDeleteAll, u"PM_DeleteAllRecord");
      ShowItem(miDeleteAll, true, HasSelectedItems());
      return;
    }
    miInsertRecordAudio->SetVisible(false);
    ShowItem(miEdit, true);
    CaptionItem(miEdit, u"PM_EditAudio");
    CaptionItem(miDelete, u"PM_DeleteAudio");
    CaptionItem(miDeleteAll, u"PM_DeleteAllAudio");
    ShowItem(miDeleteAll, true, HasSelectedItems());
    ShowItem(miInsert, true);
    CaptionItem(miInsert, u"PM_InsertMusic");
    ShowItem(miSelectVolumn, true);
    if (IsStoryboardView()) clipboardItems(false, false);
    else clipboardItems(true, HasSelectedItems());
    return;
  }

  if (kind == tikSubtitleClip) {
    ShowItem(miInsert, true);
    miInsert->SetCaption(miInsertText->Caption());
    miInsertRecordAudio->SetVisible(false);
    ShowItem(miEdit, true);
    CaptionItem(miEdit, u"PM_EditSubtitle");
    ShowItem(miDelete, true);
    CaptionItem(miDelete, u"PM_DeleteSubtitle");
    ShowItem(miDeleteAll, true);
    miDeleteAll->SetCaption(miDeleteAllSubtitle->Caption());
    miSelectVolumn->SetVisible(false);
    clipboardItems(true, HasSelectedItems());
  }
}

// A main element of an advanced project, or a photo inside a style.
void TPersonalizeFrame::PrepareMediaSegMenu(INVControlItem* item, TTimelineItemKind kind) {
  const bool selected = HasSelectedItems(), paste = CanPaste();
  const auto clipboardItems = [&] {
    ShowItem(miMediaSegCopy, true, selected);
    ShowItem(miMediaSegCut, true, selected);
    ShowItem(miMediaSegPaste, true, paste);
  };
  if (kind == tikPhotoSlot) {
    if (IsStandardView()) {
      for (TMenuItem* each : {miMediaSegCopy, miMediaSegPaste, miMediaSegCut}) each->SetVisible(false);
      miSetStyleDurationItem->SetVisible(true);
    } else {
      miMediaSegCopy->SetVisible(true);
      miSetStyleDurationItem->SetVisible(false);
      miMediaSegCopy->SetEnabled(selected);
      miMediaSegCut->SetEnabled(selected);
      miMediaSegPaste->SetEnabled(paste);
    }
    return;
  }
  if (kind != tikMainItem || UserMode != 1) return;
  const TComPtr<ITimelineObj> element = MainElementOf(item);
  const bool transition = ItemHasTransition(item);
  const bool video = TypeOf(element.Get()) == mtVideo;
  ShowItem(miDelTran, true, transition);
  ShowItem(miMediaSegEditTrans, true, transition);
  miSetDuration->SetEnabled(!video || transition);
  miDelMotion->SetEnabled(ItemHasMotion(item));
  miMediasegMotion->SetEnabled(!video);
  miEditCustomMotion->SetEnabled(!video);
  miDelAllMotion->SetEnabled(FDocument && FDocument->HasMotionApplied());
  miDelAllTran->SetEnabled(FDocument && FDocument->HasTransitionApplied());
  miSetStyleDurationItem->SetVisible(false);
  clipboardItems();
  // Photos have a caption to edit; videos do not.
  Integer mediaKind = 0;
  const TComPtr<INVVideoItemInfo> info = TNVTimeLineMgr::GetVideoItemInfo(item);
  miMediaSegCaption->SetEnabled(info && SUCCEEDED(info->GetMediaKind(&mediaKind)) && mediaKind == 1);
}

// The menu's own OnPopup: the custom motion editor works on photos only.
void TPersonalizeFrame::ppmMediaSegPopup(TObject*) {
  if (UserMode != 1 || !FPopupItem) return;
  miEditCustomMotion->SetEnabled(static_cast<bool>(As<IPhoto>(MainElementOf(FPopupItem.Get()).Get())));
}

// A style segment of a standard project.
void TPersonalizeFrame::PrepareStyleMenu(INVControlItem* item) {
  const bool selected = HasSelectedItems();
  ShowItem(miStyleCopy, true, selected);
  ShowItem(miStyleCut, true, selected);
  ShowItem(miStylePaste, true, CanPaste());
  const auto styled = [](ITimelineObj* element) {
    WordBool empty = WordTrue;
    const TComPtr<IFlashSprite> style = As<IFlashSprite>(element);
    return style && SUCCEEDED(style->IsEmptyStyle(&empty)) && !empty;
  };
  miStyleDelete->SetEnabled(styled(MainElementOf(item).Get()));
  miSetStyleDurationItem->SetVisible(true);
  bool anyStyled = false;
  const TComPtr<ITimelineTrack> main = FDocument ? FDocument->FindCurrentMainTrack() : nullptr;
  for (Integer i = 0; i < CountOf(main.Get()) && !anyStyled; ++i) anyStyled = styled(ElementAt(main.Get(), i).Get());
  miStyleDelAll->SetEnabled(anyStyled);
}

void TPersonalizeFrame::PrepareIntroCreditMenu(TTimelineItemKind kind) {
  const bool intro = kind == tikIntroItem;
  CaptionItem(miDeleteIntro, intro ? u"INF_DeleteIntro" : u"INF_DeleteCredit");
  CaptionItem(miEditIntro, intro ? u"INF_EditIntro" : u"INF_EditCredit");
}
