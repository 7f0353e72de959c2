// TPersonalizeFrame: the editors a timeline item opens, chosen by its kind,
// and the custom motion and transition editors of the menus. The editors are
// entry points of their own (Resource/ResourceEditors.h, app/ClipEditorLink.h)
// that run modally; the page brings the document, the rows and the time
// display up to date afterwards. Rows may be rebuilt while an editor runs, so
// what an item says is read before the editor starts.
#include <utility>

#include "model/MediaFileProblems.h"
#include "model/players/PlayView.h"
#include "resources/ResEditUtils.h"
#include "resources/ResMediaViewKit.h"
#include "resources/ResourceEditors.h"
#include "resources/TimelinePageHost.h"
#include "personalize/Slideshow.h"
#include "app/ClipEditorLink.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "controls/GlobalHelpers.h"
#include "core/LogUtils.h"
#include "core/MultiLang.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "platform/vcl/MessageBox.h"
#include "model/NVProject.h"
#include "model/NVTimelineService.h"
#include "model/NVTimelineServiceInternal.h"
#include "model/ProjectFrontHooks.h"

using namespace nvtls;

namespace {

// A picture that cannot be edited (an animated one); anything else can.
bool CanEditPicture(ITimelineObj* element) {
  const TComPtr<IPhoto> photo = As<IPhoto>(element);
  WordBool editable = WordTrue;
  return !photo || FAILED(photo->CanEdit(&editable)) || editable;
}

// The index of the row that holds a clip, or of the row item itself, within
// its track; -1 without one.
Integer RowIndexOf(INVControlItem* item) {
  return TNVTimeLineMgr::GetRowIndexOfItem(TNVTimeLineMgr::GetItemList(item).Get());
}

void MarkChanged(TNVProjDoc* document) {
  if (const TComPtr<ITimeline> show = document ? document->GetCurrentSlideshow() : nullptr) show->Changed();
}

}  // namespace

void TPersonalizeFrame::EditItem(INVControlItem* item) {
  if (const auto& replaced = PersonalizeCommandReplacements().EditItem) return replaced(*this, item);
  const TTimelineItemKind kind = KindOf(item);
  if (IsPreviewPlaying() || kind == -1 || kind == tikRuler || !FDocument || !FTimelineService) return;
  // Held for the whole edit: the rows an editor rebuilds may let it go.
  const TComPtr<INVControlItem> held(item);
  const Integer aspect = GetProjectWizardAspect();
  ClearClipboard();
  const Integer index = TNVTimeLineMgr::GetItemIndex(item);
  const Integer row = RowIndexOf(item);
  const Integer show = FDocument->GetCurrentSlideshowIndex();
  TNVTimeLineMgr* mgr = TimeLineMgr();
  switch (kind) {
    case tikMainRow:
    case tikMainRowEmpty:
      InsertAtItem(item);
      break;
    case tikAudioRow:
      if (mgr && mgr->IsLastAudioRowIndex(row)) {
        if (RecordVoiceOverAt(item, GetInsertTime())) ReportUsage(u"add_voice_click", UnicodeString());
      } else {
        // The storyboard shows no music row to insert at: the music goes to the end.
        if (IsStoryboardView())
          actMusicExecute(nullptr);
        else
          InsertAtItem(item);
        ReportUsage(u"add_music_click", UnicodeString());
      }
      break;
    case tikSubtitleRow:
      if (InsertAtItem(item)) ReportUsage(u"add_subtitle_click", UnicodeString());
      break;
    case tikMainItem: {
      const TComPtr<ITimelineObj> element = ElementAt(FDocument->GetMainTrack(show, row).Get(), index);
      if (!element) break;
      // A standard project's clip editor steps through the photos of all
      // styles: it opens on the style's first.
      const Integer mediaIndex = IsStandardMode() ? FTimelineService->GetPhotoIndex(index, 0) : index;
      RunClipEditor(element.Get(), mediaIndex, Player->GetAspectMode(), index);
      break;
    }
    case tikPhotoSlot: {
      Integer style = -1, slot = -1;
      if (!FTimelineService->GetStyleSubItemPosition(item, style, slot)) break;
      const TComPtr<ITimelineObj> styleElement = ElementAt(CurrentMainTrack().Get(), style);
      TComPtr<ITimelineObj> photo;
      if (const TComPtr<IFlashSprite> sprite = As<IFlashSprite>(styleElement.Get()); sprite && slot >= 0)
        sprite->GetPhoto(slot, photo.Put());
      if (photo)
        RunClipEditor(photo.Get(), FTimelineService->GetPhotoIndex(style, slot), aspect, style);
      else if (styleElement)
        InsertAtItem(item);
      break;
    }
    case tikTransition:
      if (ItemHasTransition(item)) {
        Integer position = -1;
        if (FTimelineService->GetMainItemPosition(item, position) && position >= 0) ShowTransitionEditor(position);
      }
      break;
    case tikAudioClip:
    case tikAudioClipAlias: {
      const TComPtr<IAudio> audio = As<IAudio>(FTimelineService->GetAudioElement(index, row).Get());
      if (audio) {
        if (mgr && mgr->IsLastAudioRowIndex(row))
          AddVoiceOver();
        else if (ShowAudioClipEditor(this, FTimelineService.get(), FDocument->GetAudioTrack(show, row).Get(), index))
          ShowSlideshowAtCursor();  // its sound as trimmed, when played
      }
      ShowTotalTime();
      break;
    }
    case tikSubtitleClip:
      EditSubtitleClip(item, index, row, aspect);
      break;
    case tikClipArtClip:
      EditClipArtClip(index, aspect);
      break;
    case tikIntroItem:
    case tikCreditItem:
      ShowIntroCreditEditor(
          this, aspect, FTimelineService.get(),
          [this](IIntroCredit* intro, IIntroCredit* credit) { OnIntroCreditChanged(intro, credit); }, -1,
          kind == tikIntroItem ? TIntroCreditKind::Intro : TIntroCreditKind::Credit);
      FPageHost->BringMainWindowToFront();
      break;
    default:
      break;
  }
  UpdateButtons();
}

void TPersonalizeFrame::RunClipEditor(ITimelineObj* element, Integer mediaIndex, Integer aspectMode,
                                      Integer seekIndex) {
  if (!CanEditPicture(element)) {
    ShowSkinMsgBox(GetLangString(u"INF_GifFileCanNotEdit"), static_cast<int>(TMsgBoxKind::Information));
    return;
  }
  const Integer show = FDocument->GetCurrentSlideshowIndex();
  TTimeLineParams params;
  params.ItemIndex = mediaIndex;
  params.SlideshowIndex = show;
  params.AspectMode = aspectMode;
  params.SlideshowName = FDocument->GetSlideshowName(show);
  if (const TComPtr<IMainTrack> main = FDocument->GetMainTrack(show, 0).As<IMainTrack>())
    main->GetMediaList(params.Track.Put());
  params.TimelineService = FTimelineService.get();
  params.ProjDoc = FDocument;
  params.EditorTime = 0;
  // A photo that cannot be read is told once for the whole edit: at the
  // dialog's opening or closing, not again by the strip made after it.
  const TMediaProblemsOnce once;
  ShowClipEditor(params, FEditCaption);
  // Back at the element the editor was opened on: in a standard project the
  // media index counts photos, the player's elements are styles.
  FTimelineService->SeekToMedia(seekIndex);
  FTimelineService->UpdateMainTrack(0);
  FTimelineService->RebuildTimelineRows();
  ShowTotalTime();
}

void TPersonalizeFrame::EditSubtitleClip(INVControlItem* item, Integer index, Integer row, Integer aspect) {
  const TComPtr<ITimelineObj> element =
      ElementAt(FDocument->GetSubtitleTrack(FDocument->GetCurrentSlideshowIndex(), row).Get(), index);
  const TComPtr<ISubtitle> subtitle = As<ISubtitle>(element.Get());
  if (!subtitle) return;
  const Integer result = RunSubtitleEditor(subtitle.Get(), aspect);
  WideString text;
  subtitle->GetText(&text);
  if (!text.empty()) {
    FTimelineService->FillSubtitleItem(TNVTimeLineMgr::GetItemInfo(item).Get(), element.Get());
  } else if (result == mrOk) {
    // Confirmed with no text left: this subtitle goes, and only it, with
    // its row item; whatever else is selected stays.
    FTimelineService->DeleteItem(tikSubtitleClip, index, row);
  }
  MarkChanged(FDocument);
  ShowTotalTime();
  if (TNVTimeLineMgr* mgr = TimeLineMgr()) mgr->Invalidate();
  // The preview shows the caption as typed, at the play-head.
  ShowSlideshowAtCursor();
}

Integer TPersonalizeFrame::RunSubtitleEditor(ISubtitle* subtitle, Integer aspect) {
  if (!subtitle) return ShowTrackSubtitleEditor(this, subtitle, aspect);
  // The editor shows the text over the picture at the play-head; the
  // picture goes whatever the answer.
  WideString before;
  subtitle->GetEditorPicture(&before);
  const TCursorSnapshot snapshot(MakeCursorSnapshot());
  subtitle->SetEditorPicture(snapshot.Path());
  const Integer result = ShowTrackSubtitleEditor(this, subtitle, aspect);
  subtitle->SetEditorPicture(before);
  return result;
}

void TPersonalizeFrame::EditClipArtClip(Integer index, Integer aspect) {
  const TComPtr<IFlashClipArt> clipArt = FTimelineService->GetClipArtElement(index);
  if (!clipArt) return;
  WideString file;
  clipArt->GetFile(&file);
  {
    const TCursorSnapshot snapshot(MakeCursorSnapshot());
    ShowClipArtEditor(clipArt.Get(), aspect, file, snapshot.Path());
    FPageHost->BringMainWindowToFront();
  }
  if (const TComPtr<ITimelineTrack> track = FDocument->GetCurrentClipArtTrack()) track->Update();
  MarkChanged(FDocument);
  ShowSlideshowAtCursor();
}

void TPersonalizeFrame::EditCustomMotion() {
  const TComPtr<INVControlItem> item(PopupItem());
  if (KindOf(item.Get()) != tikMainItem || !FDocument || !FTimelineService) return;
  const Integer index = TNVTimeLineMgr::GetItemIndex(item.Get());
  const TComPtr<ITimelineObj> element = ElementAt(CurrentMainTrack().Get(), index);
  const TComPtr<IMotion> motion = As<IMotion>(element.Get());
  if (!As<IPhoto>(element.Get()) || !motion) return;
  StopPlayback();
  UnicodeString path = GetPhotoSourcePath(element.Get());
  if (!WideFileExists(path)) path = GetMediaFileName(element.Get());
  if (!WideFileExists(path)) {
    const UnicodeString text = GetLangString(u"Slideshow.MotionPhotoMissing");
    LogDebug(u"Slideshow-EditCustomMotion: " + text);
    MessageBoxByIcon(HandleAllocated() ? Handle() : nullptr, text, MB_ICONERROR);
    return;
  }
  // A picture that cannot be read is named with why before the dialog
  // opens: its rectangles could not be placed on it, nor its motion kept.
  if (RefuseUnreadablePicture(path, TMediaPlace::Slideshow)) return;
  TCustomMotionConfig edited;
  if (!ShowCustomMotionEditor(FDocument->GetAspectSetting(), path, motion.Get(), edited)) return;
  TCustomMotionConfig config;
  CopyMotionConfigOut(edited, config);
  motion->SetCustomConfig(config);
  motion->SetMotion(WordTrue);
  motion->SetCustom(WordTrue);
  // The thumbnail first, so that the refreshed item shows the new one.
  SaveObjectThumbnail(element.Get());
  FTimelineService->UpdateMainTrack(index);
  TMediaTime start = 0, stop = 0;
  TimesOf(element.Get(), start, stop);
  EnsurePlayerOnSlideshow();
  Player->SetPlayRange(start, stop);
  StartPlayback();
}

void TPersonalizeFrame::ShowTransitionEditor(Integer index) {
  TTransitionEditorArgs args;
  args.AspectCode = FAspect;
  args.Service = FTimelineService.get();
  args.Document = FDocument;
  args.ElementIndex = index;
  args.SetDuration = [this](Integer at, TMediaTime duration) { SetTransitionDuration(at, duration); };
  args.ApplyDurationToAll = [this](TMediaTime duration) { ApplyTransitionDurationToAll(duration); };
  ShowTransitionEditorDialog(args);
  ShowSlideshowAtCursor();
}
