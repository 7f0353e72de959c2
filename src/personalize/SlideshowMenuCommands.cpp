// What the page's popup menu items, header buttons and actions do. Most
// forward to the command families (adding, the clipboard, the editors,
// deleting) with the popup item, the focused item or a row item; the
// transition and motion removals and the volume pop-up are the page's own.
// Commands whose item is missing do nothing and say nothing.
#include "personalize/Slideshow.h"

#include "resources/ImportMgr.h"
#include "resources/ResourceEditors.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "core/LogUtils.h"
#include "core/MultiLang.h"
#include "platform/user/Windows.h"
#include "platform/vcl/Menus.h"
#include "model/NVProject.h"
#include "model/NVTimelineService.h"
#include "model/NVTimelineServiceInternal.h"
#include "model/ProjectFrontHooks.h"

using namespace nvtls;

namespace {

// The second argument of ReportUsage stays empty here, since these events carry nothing beyond
// their name.
void CountUsage(const char16_t* event) { ReportUsage(event, UnicodeString()); }

}  // namespace

// Every question asked so deletes what it names when answered Yes.
bool TPersonalizeFrame::AskYesNo(const char16_t* id) {
  // Only mrYes counts as consent; whatever else the box returns makes the callers leave the
  // project as it is.
  return ShowSkinMsgBox(GetLangString(id), static_cast<int>(TMsgBoxKind::Question), TMsgBoxAnswer::Destroys) == mrYes;
}

void TPersonalizeFrame::ShowVolumePopup(Integer row) {
  // The row is checked before it is used as a track index, and the current slideshow must exist
  // because its index picks the track on the next line.
  if (row < 0 || !FDocument || !FDocument->GetCurrentSlideshow()) return;
  const TComPtr<IAudioTrack> track =
      As<IAudioTrack>(FDocument->GetAudioTrack(FDocument->GetCurrentSlideshowIndex(), row).Get());
  // The volume is reached through IAudioTrack, so a row whose track is missing or lacks that
  // interface opens no pop-up.
  if (!track) return;
  // GetCursorPos gives screen coordinates, so the pop-up opens at the mouse pointer wherever the
  // row is scrolled to.
  POINT at{};
  GetCursorPos(&at);
  ShowTrackVolumePopup(this, at.x, at.y, track.Get());
}

// ---- Header buttons and actions --------------------------------------------------------------------
void TPersonalizeFrame::btnTimeline_AddMusicClick(TObject*) {
  // The button counts its use whatever the command did; actMusicExecute runs the same command
  // without counting.
  AddByCommand(1);
  CountUsage(u"add_music_btn");
}

void TPersonalizeFrame::actMusicExecute(TObject*) { AddByCommand(1); }

void TPersonalizeFrame::btnTimeline_AddRecordClick(TObject*) {
  AddByCommand(4);
  CountUsage(u"add_voice_btn");
}

void TPersonalizeFrame::btnTimeline_AddTextClick(TObject*) {
  TNVTimeLineMgr* mgr = TimeLineMgr();
  // The text goes to the first subtitle row through that row's own item, so no popup item is
  // needed. The use is counted only if InsertAtItem reports success.
  const TComPtr<INVControlItem> row = mgr ? TNVTimeLineMgr::GetControlItem(mgr->GetSubtitleRow(0).Get()) : nullptr;
  if (row && InsertAtItem(row.Get())) CountUsage(u"add_subtitle_btn");
}

void TPersonalizeFrame::btnTimeline_EditClick(TObject*) {
  TNVTimeLineMgr* mgr = TimeLineMgr();
  // A header button has no popup item behind it, so the focused item is the one edited.
  const TComPtr<INVControlItem> focused = mgr ? mgr->GetFocusedItem() : nullptr;
  if (focused) EditItem(focused.Get());
}

void TPersonalizeFrame::btnTimeline_DeleteClick(TObject*) { DeleteSelection(); }
void TPersonalizeFrame::actCutExecute(TObject*) { CutSelection(); }
void TPersonalizeFrame::actCopyExecute(TObject*) { CopySelection(); }
void TPersonalizeFrame::actPasteExecute(TObject*) { PasteClipboard(); }

// ---- Items shared by several menus -----------------------------------------------------------------
void TPersonalizeFrame::miCopyClick(TObject*) { CopySelection(); }
void TPersonalizeFrame::miCutClick(TObject*) { CutSelection(); }
void TPersonalizeFrame::miPasteClick(TObject*) { PasteClipboard(); }

void TPersonalizeFrame::miDeleteClick(TObject*) {
  // The popup item is let go first; what is deleted is the selection, not that item.
  DropPopupItem();
  DeleteSelection();
}

void TPersonalizeFrame::miDeleteAllClick(TObject*) { DeleteAllOfItemKind(false); }

void TPersonalizeFrame::miEditClick(TObject*) {
  // The local pointer holds its own reference, so the item outlives a change of FPopupItem while
  // the editor runs. The other handlers that copy FPopupItem rely on the same thing.
  const TComPtr<INVControlItem> item = FPopupItem;
  if (!item) return;
  StopPlayback();
  EditItem(item.Get());
}

void TPersonalizeFrame::miInsertClick(TObject*) {
  const TComPtr<INVControlItem> item = FPopupItem;
  if (item) InsertAtItem(item.Get());
}

// ---- Track rows ----------------------------------------------------------------------------------------
void TPersonalizeFrame::miInsertTextClick(TObject*) {
  const TComPtr<INVControlItem> item = FPopupItem;
  if (item && InsertSubtitleAtCursor(item.Get())) CountUsage(u"add_subtitle_menu");
}

void TPersonalizeFrame::miInsertRecordClick(TObject*) {
  const TComPtr<INVControlItem> item = FPopupItem;
  TNVTimeLineMgr* mgr = TimeLineMgr();
  // The recording starts from the timeline cursor's time, which only the manager knows; without a
  // manager nothing is recorded or counted.
  if (item && mgr && RecordVoiceOverAt(item.Get(), mgr->GetCursorTime())) CountUsage(u"add_voice_menu");
}

void TPersonalizeFrame::miInsertMusicClick(TObject*) {
  const TComPtr<INVControlItem> item = FPopupItem;
  if (!item) return;
  InsertAtItem(item.Get());
  CountUsage(u"add_music_menu");
}

void TPersonalizeFrame::miTrackVolumnClick(TObject*) {
  if (KindOf(FPopupItem.Get()) == tikAudioRow) ShowVolumePopup(AudioRowOf(FPopupItem.Get()));
}

void TPersonalizeFrame::miSelectVolumnClick(TObject*) {
  // A clip's own menu leads to the volume of the whole row it lies on, as the pop-up works on a
  // track and not on a single clip.
  const TTimelineItemKind kind = KindOf(FPopupItem.Get());
  if (kind == tikAudioClip || kind == tikAudioClipAlias) ShowVolumePopup(AudioRowOf(FPopupItem.Get()));
}

// ---- Main elements ---------------------------------------------------------------------------------
void TPersonalizeFrame::miInertMediaClick(TObject*) {
  const TComPtr<INVControlItem> item = FPopupItem;
  if (!item) return;
  InsertAtItem(item.Get());
  CountUsage(u"add_media_menu");
}

void TPersonalizeFrame::miFormBalckClipClick(TObject*) {
  // A missing item is no reason to stop here: InsertElementAt takes null as the end of the main
  // track. With an item at main position 2 of 5, the slide goes in before it and becomes element
  // 2.
  const TComPtr<INVControlItem> item = FPopupItem;
  LogDebug(u"[Slideshow Module:] Insert blank slide!");
  const TComPtr<ITimelineObj> slide = CreateBlankSlide();
  // The slide is made before the clipboard is cleared, so a failed creation leaves the clipboard's
  // content alone.
  if (!slide) {
    LogDebug(u"[Slideshow Module:] Failed to Create BlankElement!");
    return;
  }
  ClearClipboard();
  InsertElementAt(slide.Get(), item.Get());
  // The new slide has the focus: its caption can be written at once.
  TNVTimeLineMgr* mgr = TimeLineMgr();
  if (const TComPtr<INVControlItem> focused = mgr ? mgr->GetFocusedItem() : nullptr) EditItem(focused.Get());
  CountUsage(u"add_blank_menu");
}

void TPersonalizeFrame::miFormDeviceClick(TObject*) {
  const TComPtr<INVControlItem> item = FPopupItem;
  if (!item) return;
  TFileList files;
  ImportMediaFiles(Handle(), static_cast<int>(TImportKind::Disc), nullptr, files);
  // An empty list, as when nothing was picked, makes InsertMediaFiles return before it disables
  // the main window or shows progress.
  InsertMediaFiles(files, item.Get());
  CountUsage(u"add_from_device_menu");
}

void TPersonalizeFrame::miMediaSegInsertDVClick(TObject*) {
  const TComPtr<INVControlItem> item = FPopupItem;
  if (!item) return;
  TFileList files;
  ImportFromDevice(Handle(), files);
  InsertMediaFiles(files, item.Get());
  CountUsage(u"add_from_dv_menu");
}

void TPersonalizeFrame::miMediaSegCaptionClick(TObject* sender) {
  // The flag has to be set before the call, because miEditClick opens the editor before it
  // returns. miEditClipClick sets it to false the same way, so neither command inherits the
  // other's choice.
  FEditCaption = true;
  miEditClick(sender);
}

void TPersonalizeFrame::miEditClipClick(TObject* sender) {
  FEditCaption = false;
  miEditClick(sender);
}

void TPersonalizeFrame::miSetDurationClick(TObject*) {
  // The popup item serves only as a gate; EditDuration takes no item and finds its own target.
  if (!FPopupItem) return;
  EditDuration();
}

void TPersonalizeFrame::miStyleDurationClick(TObject*) { EditStyleDuration(); }

// ---- Transitions and motions -----------------------------------------------------------------------
void TPersonalizeFrame::miMediaSegEditTransClick(TObject*) {
  StopPlayback();
  const TComPtr<INVControlItem> item = FPopupItem;
  Integer index = -1;
  // MainElementOf fills index, and the order of the tests means it runs only for an item that has
  // a transition. The editor therefore never opens with the initial -1.
  if (item && ItemHasTransition(item.Get()) && MainElementOf(item.Get(), &index)) {
    ShowTransitionEditor(index);
  }
  // Playback was stopped whether or not the editor opened, so the buttons are brought up to date
  // on both paths.
  UpdateButtons();
}

void TPersonalizeFrame::miDelTranClick(TObject*) {
  const TComPtr<INVControlItem> item = FPopupItem;
  Integer index = -1;
  if (!item || !FTimelineService || !MainElementOf(item.Get(), &index)) return;
  FTimelineService->DeleteItem(tikTransition, index, 0);
  // The track is updated from this element on before the item is refreshed and the total time
  // shown, so both follow the state without the transition.
  FTimelineService->UpdateMainTrack(index);
  item->Refresh();
  ShowTotalTime();
}

void TPersonalizeFrame::miDelAllTranClick(TObject*) {
  if (!FTimelineService || !AskYesNo(u"INF_DelAllTransation")) return;
  FTimelineService->DeleteAllTransitions(0);
  ShowTotalTime();
}

void TPersonalizeFrame::miEditCustomMotionClick(TObject*) { EditCustomMotion(); }

void TPersonalizeFrame::miDelMotionClick(TObject*) {
  const TComPtr<INVControlItem> item = FPopupItem;
  const TTimelineItemKind kind = KindOf(item.Get());
  // The command can come from the element itself or from the motion item under it; MainElementOf
  // leads from either to the same main element.
  if ((kind != tikMainItem && kind != tikMotion) || !FTimelineService) return;
  const TComPtr<ITimelineObj> element = MainElementOf(item.Get());
  const TComPtr<IMotion> motion = As<IMotion>(element.Get());
  if (!motion) return;
  motion->SetMotion(WordFalse);
  // A motion item is a child of its main item, and FillMainItem needs the info of the main item,
  // so the parent is taken in that case. Refilling is needed because the row's item keeps its own
  // info, which SetMotion on the element does not touch.
  const TComPtr<INVControlItem> main = kind == tikMotion ? ParentOf(item.Get()) : item;
  FTimelineService->FillMainItem(TNVTimeLineMgr::GetVideoItemInfo(main.Get()).Get(), element.Get());
  DropPopupItem();
  if (TNVTimeLineMgr* mgr = TimeLineMgr()) mgr->Invalidate();
}

void TPersonalizeFrame::miDelAllMotionClick(TObject*) {
  if (!FTimelineService || !AskYesNo(u"INF_DeleteAllMotion")) return;
  TNVTimeLineMgr* mgr = TimeLineMgr();
  const TComPtr<ITimelineTrack> main = FDocument ? FDocument->FindCurrentMainTrack() : nullptr;
  const TComPtr<INVItemList> row = mgr ? mgr->GetMainRow(0) : nullptr;
  // The same index serves the track and the main row: element 3 refills row item 3. This holds
  // because removing motions adds and removes no elements.
  for (Integer i = 0; i < CountOf(main.Get()); ++i) {
    const TComPtr<ITimelineObj> element = ElementAt(main.Get(), i);
    const TComPtr<IMotion> motion = As<IMotion>(element.Get());
    // An element without IMotion is skipped and the loop goes on, so one such element does not
    // keep the later ones from losing their motion.
    if (!motion) continue;
    motion->SetMotion(WordFalse);
    // The motion is already off at this point; a missing row item only means there is nothing to
    // refill.
    if (const TComPtr<INVControlItem> item = ItemAt(row.Get(), i))
      FTimelineService->FillMainItem(TNVTimeLineMgr::GetVideoItemInfo(item.Get()).Get(), element.Get());
  }
  DropPopupItem();
  // One repaint after the loop covers all the refilled items.
  if (mgr) mgr->Invalidate();
}

// ---- The main row ----------------------------------------------------------------------------------
void TPersonalizeFrame::miAddFormBalckClipClick(TObject*) {
  // The main row's commands go through AddByCommand and need no popup item. They report the same
  // event names as the element menu's commands, so both ways of adding are counted together.
  AddByCommand(5);
  CountUsage(u"add_blank_menu");
}

void TPersonalizeFrame::miAddFromDeviceClick(TObject*) {
  AddByCommand(7);
  CountUsage(u"add_from_device_menu");
}

void TPersonalizeFrame::miBlankSegAddDVClick(TObject*) {
  AddByCommand(0);
  CountUsage(u"add_from_dv_menu");
}

// ---- Styles ----------------------------------------------------------------------------------------
// Deleting styles puts their photos into the empty style: nothing is lost,
// so nothing is asked.
void TPersonalizeFrame::miStyleDeleteClick(TObject*) {
  DropPopupItem();
  if (!FTimelineService) return;
  // The selected items are deleted, which may be more than the style the menu was opened on. The
  // total time and the buttons are refreshed afterwards because both depend on what is left.
  FTimelineService->DeleteSelectedItems();
  ShowTotalTime();
  UpdateButtons();
}

// True asks for the styles, where miDeleteAllClick passes false for the other kinds of item.
void TPersonalizeFrame::miStyleDelAllClick(TObject*) { DeleteAllOfItemKind(true); }

// ---- Titles ----------------------------------------------------------------------------------------
void TPersonalizeFrame::miDeleteIntroClick(TObject*) { DeleteSelection(); }

void TPersonalizeFrame::miEditIntroClick(TObject*) {
  TNVTimeLineMgr* mgr = TimeLineMgr();
  // The title is edited through the focused item, as with the header's edit button, and not
  // through FPopupItem.
  if (const TComPtr<INVControlItem> focused = mgr ? mgr->GetFocusedItem() : nullptr) EditItem(focused.Get());
}
