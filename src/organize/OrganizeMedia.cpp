// The organize page's media commands: adding and inserting files and blank
// slides, deleting, turning, editing, choosing the cover and reordering by
// dragging in the media strip, and files dropped from a file manager. What a
// command does to the document is OrganizeMediaOps; here the strip, the
// sort view's grid, the menus and the progress window follow it.
#include <algorithm>

#include "controls/lists/KXPhotoView.h"
#include "controls/KXSkinButton.h"
#include "model/players/PlayView.h"
#include "organize/Organize.h"
#include "organize/OrganizeMediaOps.h"
#include "organize/SlideThumb.h"
#include "organize/SlideshowSortView.h"
#include "resources/ImportMgr.h"
#include "app/ClipEditorLink.h"
#include "app/MainForm.h"
#include "model/ProgressMsgForm.h"
#include "app/SmallDialogs.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "controls/GlobalHelpers.h"
#include "core/MultiLang.h"
#include "core/PictureKinds.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "model/ProjectFrontHooks.h"
#include "model/SoundCheckedAdd.h"
#include "platform/user/Windows.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "model/ClipPictureProblems.h"
#include "model/MediaFileProblems.h"
#include "model/NVProject.h"
#include "model/VideoFiles.h"
#include "model/OrganizeSlideshowServer.h"

namespace {

// Upper bound on how often AddBlankSlide offers the same slide to the document before it gives up
// and shows an error. The loop ends at the first success, so the bound matters only when placing
// keeps failing.
constexpr Integer kBlankAttempts = 100;

// Three usage event names for one source of media. AddMediaOfKind picks one of them by where the
// command was started: a menu, the button of the empty slideshow or the button of the media area.
struct TUsageEvents {
  const char16_t* Menu;
  const char16_t* EmptySlideshow;
  const char16_t* MediaArea;
};

// Device has no return of its own in the switch: it breaks out to the last line, which thus also
// gives a value for a kind the switch does not list.
TUsageEvents EventsOf(TMediaSourceKind kind) {
  switch (kind) {
    case TMediaSourceKind::DVCamcorder: return {u"add_from_dv_menu", u"add_from_dv_pre", u"add_from_dv_btn"};
    case TMediaSourceKind::BlankSlide: return {u"add_blank_menu", u"add_blank_pre", u"add_blank_btn"};
    case TMediaSourceKind::Files: return {u"add_media_menu", u"add_media_pre", u"add_media_btn"};
    case TMediaSourceKind::Device: break;
  }
  return {u"add_from_device_menu", u"add_from_device_pre", u"add_from_device_btn"};
}

// Owns the progress window of a run and gives the main window back its
// input whatever happens inside the run.
struct TRunGuard {
  // Null until a run creates its window; deleting a null pointer does nothing, so a run may end
  // before that point.
  TProgressMsgForm* progress = nullptr;
  // Set only after the main window has really been disabled, so a run that left it enabled does
  // not touch it at the end.
  bool mainDisabled = false;
  ~TRunGuard() {
    // The main window must take input again before the progress window goes. Windows cannot
    // activate a disabled window, so with the order turned round another program's window could
    // come to the front.
    if (mainDisabled) EnableMainForm(true);
    delete progress;
  }
};

// Takes the indexes by value, so they stay usable after the list's selection is cleared or its
// items are removed. They come in the order in which the list reports its selection.
std::vector<Integer> SelectedIndexes(TKXPhotoView* list) {
  std::vector<Integer> indexes;
  for (TKXPhotoItem* item : list->GetSelectedList()) indexes.push_back(item->Index());
  return indexes;
}

}  // namespace

// ---- Menus ------------------------------------------------------------------------------------------------------
void TOrganizeFrame::UpdateAddMenus() {
  // The captions are read from the language table at each call, so calling this again after a
  // change of project mode brings both the texts and the visible items up to date.
  miAddFormBalckClip->SetCaption(GetLangString(u"PM_AddBlankClip"));
  miFromDevice->SetCaption(GetLangString(u"PM_AddFromDevice"));
  miAddFromDVCamcorder->SetCaption(GetLangString(u"PM_AddFromDV"));
  // Mode 1 takes photos and videos, mode 0 photos only; AddFiles applies the same split when it
  // refuses files.
  const bool advanced = ProjectMode() == 1;
  miAddMedia->SetCaption(GetLangString(advanced ? u"PM_AddFromPhotoVideo" : u"PM_AddPhoto"));
  miInsertPhotos->SetCaption(GetLangString(advanced ? u"PM_InsertFromPhotoVideo" : u"PM_InsertPhoto"));
  // The device items wait for the device import windows.
  const bool devices = HasDeviceImport();
  miFromDevice->SetVisible(devices);
  miInsertCameraDevice->SetVisible(devices);
  // DV import needs both: the import windows and the mode that accepts video, since a captured
  // clip would be refused in the standard mode.
  miAddFromDVCamcorder->SetVisible(devices && advanced);
  miInsertDvDc->SetVisible(devices && advanced);
}

// ---- Adding -----------------------------------------------------------------------------------------------------
Integer TOrganizeFrame::AddMediaOfKind(TMediaSourceKind kind, bool insert) {
  // What the files and the slideshow's cover meet is told once.
  const TMediaProblemsOnce once;
  // The count from before the run is the base for the result. What was added is measured in the
  // document at the end, so refused files and a cancelled run need no bookkeeping here.
  const Integer before = CurrentMediaCount(*document_);
  currentMedia_ = before;
  // The page shows its media in one of two views: the strip when collapsed or when there is no
  // sort view, otherwise the sort view's video track. The selection that decides the insert place
  // has to come from the view in use.
  TKXPhotoView* list = collapsed_ || !sortView_ ? pvMediaFilesShow : sortView_->pvVideoTrack;
  if (insert) {
    const Integer selected = list->ItemIndex();
    // -1 means that no valid item was selected. AddFiles then works out a place itself, and
    // AddBlankSlide opens the editor on the last medium.
    insertIndex_ = list->Items()->Count() > 0 && selected >= 0 && selected < list->Items()->Count() ? selected : -1;
  }
  TFileList files;
  bool completed = true;
  // The import calls fill the file list and leave the placing to AddFiles. A blank slide is placed
  // at once and leaves the list empty, so AddFiles is skipped and the run counts as completed, as
  // it does when the user picks nothing.
  switch (kind) {
    case TMediaSourceKind::DVCamcorder: ImportFromDevice(Handle(), files); break;
    case TMediaSourceKind::BlankSlide: AddBlankSlide(insert); break;
    case TMediaSourceKind::Files: ImportMediaFiles(Handle(), ProjectMode() == 1 ? 6 : 3, nullptr, files); break;
    case TMediaSourceKind::Device: ImportFromDisc(Handle(), files); break;
  }
  if (!files.empty()) completed = AddFiles(files, insert);
  // A run that stopped early has the strip rebuilt from the document instead of relying on the
  // items added so far.
  if (!completed) ReloadMediaStrip(false);
  const TUsageEvents events = EventsOf(kind);
  // A double click on the strip has already reported its own event in pvMediaFilesShowDblClick;
  // without this test one add would be counted twice.
  if (kind != TMediaSourceKind::Files || !addByDoubleClick_) {
    // A null addButton_ means that the add menu was opened by a right click in the strip, so it
    // counts as a menu command, as inserting does.
    if (insert || !addButton_) ReportUsage(events.Menu, u"");
    else if (addButton_ == btnAddMediaBak) ReportUsage(events.EmptySlideshow, u"");
    else ReportUsage(events.MediaArea, u"");
  }
  const Integer added = CurrentMediaCount(*document_) - before;
  if (added > 0) organizeMgr_->RelayoutMainTrack();
  RefreshSlideshowCover(document_->GetCurrentSlideshowIndex());
  UpdateSlideshowTexts();
  return added;
}

// Places the files in the document one by one and gives the view in use a matching item for each.
// Faults are collected on the way and told in one box at the end. Returns false when the run did
// not get through all the files.
bool TOrganizeFrame::AddFiles(const std::vector<UnicodeString>& files, bool insert) {
  TRunGuard run;
  EnableMainForm(false);
  run.mainDisabled = true;
  TKXPhotoView* list = collapsed_ || !sortView_ ? pvMediaFilesShow : sortView_->pvVideoTrack;
  // Must be read before the selection is cleared below. For an insert it is the selected index, or
  // 0 without a selection; for an append it is the number of items, which is the index of the
  // first new one.
  const Integer start = std::max<Integer>(insert ? list->ItemIndex() : list->Items()->Count(), 0);
  // Inserted items stand where their media went in the document.
  if (insert && insertIndex_ < 0) insertIndex_ = std::min<Integer>(start, list->Items()->Count());
  list->ClearSelection();
  run.progress = TProgressMsgForm::CreateForOwner(this, 1);
  run.progress->SetMax(static_cast<Integer>(files.size()));
  run.progress->Show();
  // Lets the progress window paint before the first file is worked on.
  Application->ProcessMessages();

  const bool standard = ProjectMode() == 0;
  const Integer countBefore = CurrentMediaCount(*document_);
  const Integer total = static_cast<Integer>(files.size());
  // A file goes into at most one of refused, videos and unreadable, and those three together count
  // the files not placed. The other three lists name files that were placed but have a fault, so
  // they must stay out of the skipped count.
  std::vector<UnicodeString> refused, videos, soundless, unreadable, damaged, picturesMissing;
  organizeMgr_->BeginInsertBatch(true);
  TKXPhotoList* items = list->Items();
  items->BeginUpdate();
  // Used both before the sound check and before the placing, so that no time goes into judging the
  // sound of a file that will be refused anyway. A name that ANSI text cannot hold is refused in
  // either mode.
  const auto refusedByMode = [standard](const UnicodeString& file) {
    return (standard && !IsPhotoFile(file)) || !IsAnsiSafeText(file);
  };
  // A clip's sound is judged before it is placed.
  const auto check = [&](const UnicodeString& file) {
    return refusedByMode(file) || IsPhotoFile(file) ? TSoundCheck::None : TSoundCheck::ClipSound;
  };
  // The callback gets the file's index and what the sound check found. Its early returns leave out
  // only the file at hand; the run goes on with the next.
  const bool completed = RunSoundCheckedAdd(*run.progress, files, check, [&](size_t n, const TAddedSound& sound) {
    const Integer p = static_cast<Integer>(n);
    const UnicodeString& file = files[n];
    if (refusedByMode(file)) {
      // A video clip is no fault of the file: the standard mode takes
      // photos only, and the user is told so apart. A file named as a photo
      // whose bytes are no picture is a picture that cannot be read.
      const bool named = IsAnsiSafeText(file);
      (standard && named && IsVideoFileName(file) ? videos
       : named && IsPhotoExtension(file)          ? unreadable
                                                  : refused)
          .push_back(file);
      return;
    }
    // Files left out so far. Taking it from the file's index closes the gaps: with start 4 and the
    // second of three files refused, the first goes to 4 and the third to 4 + 2 - 1 = 5.
    const Integer skipped = static_cast<Integer>(refused.size() + videos.size() + unreadable.size());
    const Integer key = AddRunStyleKey(p, total);
    // A picture that cannot be read is left out, and named with why with
    // the others at the end: in the slideshow it would only show the lose
    // picture, and trap its editor. Its thumbnail's decode tells it.
    bool cannotRead = false;
    if (!PlaceMediaFile(*organizeMgr_, file, insert, key, insert ? start + p - skipped : 0, &cannotRead)) {
      (cannotRead || IsPhotoExtension(file) ? unreadable : refused).push_back(file);
      return;
    }
    // Where the medium just placed now stands in the document. An append counts from the old
    // number of media: with 5 there and one of three files refused, the last file is found at 5 +
    // 2 - 1 = 6.
    const Integer k = (insert ? start : countBefore) + p - skipped;
    if (TComPtr<ITimelineObj> element = CurrentMediaAt(*document_, k)) {
      TKXPhotoItem* item = nullptr;
      if (insert && insertIndex_ >= 0) {
        // The place moves on by one with each item, so files inserted at 2 stand at 2, 3 and 4 in
        // their given order instead of reversed. The limit keeps the index within the list.
        item = items->NewItem(std::min(insertIndex_, items->Count()));
        ++insertIndex_;
      } else {
        item = items->NewItem(-1);
      }
      item->SetCaption(WideExtractFileName(GetMediaFileName(element.Get())));
      item->SetFileName(GetObjectThumbnailPath(element.Get()));
      item->ReadFileInfo();
      // Ties the item to its document element. Turning, choosing the cover and reordering start
      // from the item and reach the element through ItemElement.
      item->SetData(element.Get());
      // The first medium placed in an empty slideshow becomes its cover.
      if (countBefore == 0 && p == skipped) {
        // p equals skipped exactly when all files before this one were left out: if the first two
        // are refused, the third has p = 2 and skipped = 2 and becomes the cover. Later files have
        // a larger p.
        const Integer index = document_->GetCurrentSlideshowIndex();
        Integer type = 0;
        element->GetType(&type);
        document_->SetSlideshowThumbMode(1, index);
        // A video file cannot serve as a picture, so its thumbnail is used; a photo is its own
        // cover picture.
        document_->SetSlideshowThumbPath(
            type == mtVideo ? GetObjectThumbnailPath(element.Get()) : GetMediaFileName(element.Get()), index);
      }
    }
    const bool photo = IsPhotoFile(file);
    ReportUsage(photo ? u"import_photo_amount" : u"import_video_amount", u"");
    // Its pictures are used; that its sound cannot be heard is said.
    if (!photo) {
      // A clip whose sound cannot be decoded at all is named only there, not also among the partly
      // damaged ones. Missing pictures are checked apart, so one clip can appear under both a
      // sound and a picture heading.
      if (sound.Undecodable) soundless.push_back(file);
      else if (!sound.DamagedLine.empty()) damaged.push_back(sound.DamagedLine);
      if (UnicodeString line = CheckAddedClipPictures(file); !line.empty()) picturesMissing.push_back(line);
    }
  });
  organizeMgr_->RelayoutMainTrack();
  // Painting resumes before the message box opens, so the user sees the finished list behind it.
  items->EndUpdate();
  // One box for what the run met: the files it could not take (unreadable,
  // or of a kind it does not take) and those it took with a fault, each
  // cause with its files.
  TellAddProblems(this, unreadable, refused,
                  {{GetLangString(u"INF_VideoNeedsAdvanced"), videos},
                   {GetLangString(u"INF_ClipSoundsCannotBeDecoded"), soundless},
                   {GetLangString(u"INF_ClipSoundsPartlyUndecodable"), damaged},
                   {GetLangString(u"INF_ClipsPicturesPartlyMissing"), picturesMissing}});
  // Counts the items really present, so the index checks below hold even if all files were
  // refused. Appending 3 to 5 selects item 7 in the sort view, the last new one, but item 5 in the
  // collapsed strip, the first new one.
  const Integer count = items->Count();
  if (!collapsed_ && !insert) {
    if (count > 0) {
      list->SetItemIndex(count - 1);
      currentMedia_ = count - 1;
    }
  } else if (collapsed_) {
    if (start < count) list->SetItemIndex(start);
    if (!insert && start < count) currentMedia_ = start;
    if (insert) currentMedia_ = start;
  }
  // Back to "no place chosen", so that a later run does not insert at this run's position.
  insertIndex_ = -1;
  if (list->CanFocus()) list->SetFocus();
  return completed;
}

void TOrganizeFrame::AddBlankSlide(bool insert) {
  // A colour slide whose picture is kept with the user's settings.
  TComPtr<ITimelineObj> element;
  // Without a colour slide there is nothing to place or edit, so the command ends quietly and
  // leaves the document as it was.
  if (!CreateColorMedia(element)) return;
  // Aspect 3 is treated as widescreen: 800 by 450 is 16:9, while 800 by 600 is 4:3.
  const bool wide = GetProjectWizardAspect() == 3;
  const UnicodeString folder = WideIncludeTrailingBackslash(SharedSettingsFolder);
  WideForceDirectories(folder);
  // A fresh name for each slide, so that one blank slide's picture never overwrites the picture of
  // another.
  const UnicodeString picture = folder + NewGuidName(u".jpg");
  // The slide takes the new picture only if it was really written; otherwise it keeps what it was
  // created with.
  if (TComPtr<IColorMedia> colours = element.As<IColorMedia>())
    if (SUCCEEDED(colours->CreatePicture(picture, 800, wide ? 450 : 600)))
      if (TComPtr<IFlashPhotoChange> change = element.As<IFlashPhotoChange>()) change->UsePicture(picture);
  TKXPhotoView* list = collapsed_ || !sortView_ ? pvMediaFilesShow : sortView_->pvVideoTrack;
  // The index only matters for an insert; with nothing selected it is 0, since -1 is no place in
  // the track.
  const Integer at = std::max<Integer>(list->ItemIndex(), 0);
  bool placed = false;
  for (Integer attempt = 0; attempt < kBlankAttempts && !placed; ++attempt)
    placed = organizeMgr_->AddMedia(element.Get(), insert, 1, at);
  if (!placed) ShowSkinMsgBox(GetLangString(u"INF_ResourceLose"), static_cast<int>(TMsgBoxKind::Error));
  organizeMgr_->RelayoutMainTrack();
  // The new slide goes straight to the editor. An appended one is the last medium: with 5 before,
  // the count is now 6 and its index 5.
  if (placed) EditClip(insert && insertIndex_ >= 0 ? insertIndex_ : CurrentMediaCount(*document_) - 1, false);
  // Unlike AddFiles, this method adds no item to either view, so the visible one is rebuilt from
  // the document.
  if (collapsed_) ReloadMediaStrip(false);
  else if (sortView_) sortView_->Reload();
}

// ---- Editing ----------------------------------------------------------------------------------------------------
void TOrganizeFrame::EditClip(Integer index, bool captions) {
  // Callers may pass the index of an empty selection, -1, which ends here without a message.
  if (index < 0 || !HasClipEditor()) return;
  TComPtr<ITimelineObj> element = CurrentMediaAt(*document_, index);
  if (TComPtr<IPhoto> photo = element.As<IPhoto>()) {
    // Starts as true, so a photo counts as editable unless CanEdit says otherwise.
    WordBool editable = -1;
    photo->CanEdit(&editable);
    if (!editable) {
      ShowSkinMsgBox(GetLangString(u"INF_GifFileCanNotEdit"), static_cast<int>(TMsgBoxKind::Information));
      return;
    }
  }
  // The editor works on the document and its track through these parameters. SlideshowIndex is
  // also used after the dialog to refresh the cover, so the cover belongs to the slideshow that
  // was current when the editor opened.
  TTimeLineParams params;
  params.ItemIndex = index;
  params.SlideshowIndex = document_->GetCurrentSlideshowIndex();
  params.AspectMode = OrganizePlayer->GetAspectMode();
  params.SlideshowName = document_->GetSlideshowName(params.SlideshowIndex);
  params.ProjDoc = document_;
  params.Track = ::CurrentMediaList(*document_);
  params.EditorTime = 0;
  // A photo that cannot be read is told once for the whole edit: at the
  // dialog's opening or closing, not again by the cover made after it.
  const TMediaProblemsOnce once;
  ShowClipEditor(params, captions);
  // A crop, red-eye or turn saved by the editor shows on the cover too.
  RefreshSlideshowCover(params.SlideshowIndex);
}

void TOrganizeFrame::EditSelectedMedia() {
  const Integer index = pvMediaFilesShow->ItemIndex();
  if (index < 0 || !HasClipEditor()) return;
  // Playback is stopped before the editor opens on the same medium.
  OrganizePlayer->Stop();
  EditClip(index, false);
  // The editor writes new thumbnail files: each item shows its element's.
  TKXPhotoList* items = pvMediaFilesShow->Items();
  // All items are refreshed, not only the selected one, so a change the editor made to another
  // medium shows as well.
  for (int i = 0; i < items->Count(); ++i) {
    TKXPhotoItem* item = items->GetItem(i);
    if (ITimelineObj* element = ItemElement(item)) item->SetFileName(MediaItemPicture(element));
    item->RebuildThumb();
  }
  // The source is cleared first, so the edited medium is set anew instead of the picture from
  // before the edit staying in the player.
  OrganizePlayer->SetSource(nullptr, false);
  ShowMediaInPlayer(index);
}

// ---- Deleting ---------------------------------------------------------------------------------------------------
void TOrganizeFrame::DeleteSelectedMedia() {
  // The indexes are taken once and then used for both the document and the strip, so the two must
  // have the same order when this is called.
  const std::vector<Integer> indexes = SelectedIndexes(pvMediaFilesShow);
  if (indexes.empty()) return;
  // One item goes without a question; for several, any answer but Yes leaves everything as it is.
  if (indexes.size() > 1 &&
      ShowSkinMsgBox(GetLangString(u"INF_DeleteSelectClip"), static_cast<int>(TMsgBoxKind::Question),
                     TMsgBoxAnswer::Destroys) != mrYes)
    return;
  Integer remembered = indexes.front();
  RemoveMediaAt(*document_, document_->FindCurrentMainTrack().Get(), indexes);
  TKXPhotoList* items = pvMediaFilesShow->Items();
  items->BeginUpdate();
  // Goes from the back so that the indexes still to come stay valid. Deleting 1 and 3 from the
  // front would turn old item 3 into item 2, and the second call would remove the wrong one.
  for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) items->Delete(*it);
  items->EndUpdate();
  // Selects what moved into the place of the first deleted item. When the end was deleted it falls
  // back to the new last item: of 5 items, removing 3 and 4 leaves 3, and min(3, 2) gives 2.
  remembered = std::min(remembered, items->Count() - 1);
  currentMedia_ = -1;
  // An empty strip has nothing to select, so the player is told directly to show no medium.
  if (items->Count() == 0) ShowMediaInPlayer(-1);
  else pvMediaFilesShow->SetItemIndex(remembered);
  UpdateSlideshowTexts();
}

// ---- Turning ----------------------------------------------------------------------------------------------------
void TOrganizeFrame::RotateSelected(Integer direction) {
  // Serves both views, since the sort view's OnRotate calls it too. The direction goes unchanged
  // to TurnPhotoElement: the clockwise button passes 3, the counterclockwise one 1.
  TKXPhotoView* list = collapsed_ || !sortView_ ? pvMediaFilesShow : sortView_->pvVideoTrack;
  const std::vector<TKXPhotoItem*> selected = list->GetSelectedList();
  if (selected.empty()) return;
  TRunGuard run;
  run.progress = TProgressMsgForm::CreateForOwner(this, 1);
  // Positions run from 0, so four items go from 0 to 3 and the last one fills the bar.
  run.progress->SetMax(static_cast<Integer>(selected.size()) - 1);
  // One or two turns run without the window, which is still created because the loop asks it about
  // Canceled. For longer runs the main window is disabled, so that the messages pumped below
  // cannot start another command on the page.
  if (selected.size() > 2) {
    run.progress->Show();
    EnableMainForm(false);
    run.mainDisabled = true;
  }
  for (size_t i = 0; i < selected.size(); ++i) {
    Application->ProcessMessages();
    // Cancelling keeps the items already turned and leaves the rest alone; nothing is turned back.
    if (run.progress->Canceled) break;
    TKXPhotoItem* item = selected[i];
    ITimelineObj* element = ItemElement(item);
    // Only an element that was really turned gets its thumbnail path read again and its picture
    // rebuilt.
    if (element && TurnPhotoElement(element, direction)) {
      item->SetFileName(GetObjectThumbnailPath(element));
      item->RebuildThumb();
    }
    run.progress->SetPosition(static_cast<Integer>(i));
    Application->ProcessMessages();
  }
}

// ---- Cover ------------------------------------------------------------------------------------------------------
void TOrganizeFrame::SetSelectedAsCover() {
  organizeMgr_->SetCoverMode(1);
  if (ITimelineObj* element = ItemElement(pvMediaFilesShow->Selected()))
    SetCurrentCover(*document_, *organizeMgr_, element);
  // The slide strip shows the covers, so it is rebuilt. In the thumbnail mode the current
  // slideshow is then selected again.
  BuildSlideStrip();
  if (listMode_ == TOrganizeListMode::Thumbnails) stSlideshowView->SelectSlide(document_->GetCurrentSlideshowIndex());
}

// ---- Reordering -------------------------------------------------------------------------------------------------
void TOrganizeFrame::SyncMediaOrderToDocument() {
  // The strip leads here and the document follows: the elements are listed in the order of the
  // items and the track is arranged to match.
  std::vector<ITimelineObj*> order;
  TKXPhotoList* items = pvMediaFilesShow->Items();
  for (int i = 0; i < items->Count(); ++i) order.push_back(ItemElement(items->GetItem(i)));
  ReorderCurrentMedia(*document_, order);
}

void TOrganizeFrame::pvMediaFilesShowDragDrop(TObject*, TObject*, int x, int y) {
  draggingOver_ = false;
  // Relies on the view having moved its items already when this event comes. The cover is
  // refreshed after it, once the document has the new order.
  SyncMediaOrderToDocument();
  RefreshSlideshowCover(document_->GetCurrentSlideshowIndex());
  TListItem* target = pvMediaFilesShow->GetItemAt(x, y);
  pvMediaFilesShow->ClearSelection();
  if (target) {
    // currentMedia_ still holds the index from before the drag. Dropped from 5 onto 2, the item
    // stands at 2; dropped from 1 onto 4, it stands one before the target, at 3, because its old
    // place closed up.
    const Integer index = target->Index();
    pvMediaFilesShow->SetItemIndex(index < currentMedia_ ? index : std::max<Integer>(index - 1, 0));
  }
  currentMedia_ = pvMediaFilesShow->ItemIndex();
}

// ---- Files from a file manager ----------------------------------------------------------------------------------
// The strip and the grid take dropped files as one add run: the names are
// collected while the view reads the drop (the view itself adds none), and
// the run inserts them before the item under the drop point, or appends
// them. The lists thus never show a file the document lacks.
void TOrganizeFrame::SetUpFileDrops() {
  for (TKXPhotoView* list : {pvMediaFilesShow, sortView_ ? sortView_->pvVideoTrack : nullptr}) {
    // An accepting view is already bound. This lets SetUpCommands and later ConnectSortView both
    // call the method; the second call then binds only the view that is new.
    if (!list || list->AcceptDropFiles()) continue;
    list->SetAcceptDropFiles(true);
    list->OnCheckAddFile = [this](TObject*, const UnicodeString& name) {
      droppedFiles_.push_back(name);
      return false;
    };
    list->OnFilesDropped = [this, list](TObject*, const TPoint& at) { AddDroppedFiles(list, at); };
  }
}

void TOrganizeFrame::AddDroppedFiles(TKXPhotoView* list, const TPoint& at) {
  std::vector<UnicodeString> files;
  // Empties the collected names before any early return, so files from a drop that comes to
  // nothing do not turn up in the next one.
  files.swap(droppedFiles_);
  if (files.empty() || !document_->FindCurrentMainTrack()) return;
  // What the files and the slideshow's cover meet is told once, as by Add.
  const TMediaProblemsOnce once;
  TListItem* target = list->GetItemAt(at.X, at.Y);
  list->ClearSelection();
  if (target) {
    // AddFiles reads its start from the selected item, so the item under the drop point must be
    // selected first. insertIndex_ names the same place for the new items.
    list->SetItemIndex(target->Index());
    insertIndex_ = target->Index();
  }
  const Integer before = CurrentMediaCount(*document_);
  if (!AddFiles(files, target != nullptr)) ReloadMediaStrip(false);
  if (CurrentMediaCount(*document_) > before) organizeMgr_->RelayoutMainTrack();
  RefreshSlideshowCover(document_->GetCurrentSlideshowIndex());
  UpdateSlideshowTexts();
}

// ---- Handlers ---------------------------------------------------------------------------------------------------
void TOrganizeFrame::miAddMediaClick(TObject*) {
  AddMediaOfKind(TMediaSourceKind::Files, false);
  // Cleared only after the run, because AddMediaOfKind reads the flag to leave out its own usage
  // report.
  addByDoubleClick_ = false;
}
void TOrganizeFrame::miAddFormBalckClipClick(TObject*) { AddMediaOfKind(TMediaSourceKind::BlankSlide, false); }
void TOrganizeFrame::miFromDeviceClick(TObject*) { AddMediaOfKind(TMediaSourceKind::Device, false); }
void TOrganizeFrame::miAddFromDVCamcorderClick(TObject*) { AddMediaOfKind(TMediaSourceKind::DVCamcorder, false); }
void TOrganizeFrame::miInsertPhotosClick(TObject*) { AddMediaOfKind(TMediaSourceKind::Files, true); }
void TOrganizeFrame::miInsertBlankSlideClick(TObject*) { AddMediaOfKind(TMediaSourceKind::BlankSlide, true); }
void TOrganizeFrame::miInsertCameraDeviceClick(TObject*) { AddMediaOfKind(TMediaSourceKind::Device, true); }
void TOrganizeFrame::miInsertDvDcClick(TObject*) { AddMediaOfKind(TMediaSourceKind::DVCamcorder, true); }

void TOrganizeFrame::btnAddFilesClick(TObject* sender) {
  // One handler serves both file buttons. The sender is mapped to the button that AddMediaOfKind
  // compares with, so usage is counted under the right area.
  addButton_ = sender == btnAddVideoBak ? btnAddMediaBak : btnAddMedia;
  miAddMediaClick(sender);
}

void TOrganizeFrame::btnAddMediaClick(TObject*) {
  addButton_ = btnAddMedia;
  PopupMenuBelow(btnAddFiles, ppmAdd);
}

void TOrganizeFrame::btnAddMediaBakClick(TObject*) {
  addButton_ = btnAddMediaBak;
  PopupMenuBelow(btnAddVideoBak, ppmAdd);
}

void TOrganizeFrame::actDeleteExecute(TObject*) { DeleteSelectedMedia(); }
void TOrganizeFrame::miDeleteClipClick(TObject*) { DeleteSelectedMedia(); }

void TOrganizeFrame::miDeleteAllClipClick(TObject*) {
  // Goes the same way as deleting a selection, so the question is asked here too when there is
  // more than one item.
  pvMediaFilesShow->SelectAll();
  DeleteSelectedMedia();
}

void TOrganizeFrame::pvMediaFilesShowKeyDown(TObject*, Word& key, TShiftState shift) {
  // A letter key arrives as its capital's code whatever the state of Shift, so comparing with 'A'
  // is enough.
  if (key == 'A' && shift.Contains(ssCtrl)) {
    pvMediaFilesShow->SelectAll();
  } else if (key == VK_DELETE) {
    DeleteSelectedMedia();
    RefreshSlideshowCover(document_->GetCurrentSlideshowIndex());
  }
}

void TOrganizeFrame::btnEditMediaClick(TObject*) { EditSelectedMedia(); }
void TOrganizeFrame::miEditClipClick(TObject*) { EditSelectedMedia(); }

void TOrganizeFrame::miAddCaptionsClick(TObject*) {
  const Integer index = pvMediaFilesShow->ItemIndex();
  // The second argument opens the editor for captions; the index test covers an empty selection.
  if (index >= 0) EditClip(index, true);
}

void TOrganizeFrame::btnRotateClockwiseClick(TObject*) {
  RotateSelected(3);
  // As after an edit, the player is emptied first so that it shows the turned picture.
  OrganizePlayer->SetSource(nullptr, false);
  ShowMediaInPlayer(currentMedia_);
}

void TOrganizeFrame::btnRotateCounterClockwiseClick(TObject*) {
  RotateSelected(1);
  OrganizePlayer->SetSource(nullptr, false);
  ShowMediaInPlayer(currentMedia_);
}

void TOrganizeFrame::miSetThumbnailClick(TObject*) { SetSelectedAsCover(); }

void TOrganizeFrame::pvMediaFilesShowMouseDown(TObject*, TMouseButton button, TShiftState, int, int) {
  // Only a right click on a strip with items opens a menu here.
  if (button != mbRight || pvMediaFilesShow->Items()->Count() == 0) return;
  const bool editor = HasClipEditor();
  miEditClip->SetEnabled(editor);
  // Captions are offered for photos only, and only where there is an editor to write them in.
  if (ITimelineObj* element = ItemElement(pvMediaFilesShow->Selected()))
    miAddCaptions->SetEnabled(editor && IsPhotoFile(GetMediaFileName(element)));
  else
    miAddCaptions->SetEnabled(false);
  POINT at{};
  // Popup wants screen coordinates, while the event's own x and y, left unnamed here, are relative
  // to the control.
  GetCursorPos(&at);
  TListItem* focused = pvMediaFilesShow->ItemFocused();
  // A focused item can be unselected, so both are tested. Otherwise the add menu opens, and
  // clearing addButton_ makes its commands count as menu use.
  if (focused && focused->Selected()) {
    ppmSelect->Popup(at.x, at.y);
  } else {
    addButton_ = nullptr;
    ppmAdd->Popup(at.x, at.y);
  }
}

void TOrganizeFrame::pvMediaFilesShowDblClick(TObject*) {
  // With nothing selected a double click means adding files; otherwise it opens the selected
  // medium in the editor.
  if (pvMediaFilesShow->SelCount() == 0) {
    ReportUsage(u"add_media_click", u"");
    addByDoubleClick_ = true;
    miAddMediaClick(pvMediaFilesShow);
  } else {
    EditSelectedMedia();
  }
}

// Binds the commands' handlers to the page's controls and the sort view.
void TOrganizeFrame::SetUpCommands() {
  // Both helpers bind a member function to OnClick. The stored handlers hold this frame's pointer,
  // so they are valid only as long as the frame exists.
  auto click = [this](TControl* control, void (TOrganizeFrame::*handler)(TObject*)) {
    control->OnClick = [this, handler](TObject* sender) { (this->*handler)(sender); };
  };
  auto menu = [this](TMenuItem* item, void (TOrganizeFrame::*handler)(TObject*)) {
    item->OnClick = [this, handler](TObject* sender) { (this->*handler)(sender); };
  };
  click(btnAddFiles, &TOrganizeFrame::btnAddFilesClick);
  click(btnAddVideoBak, &TOrganizeFrame::btnAddFilesClick);
  click(btnAddMedia, &TOrganizeFrame::btnAddMediaClick);
  click(btnAddMediaBak, &TOrganizeFrame::btnAddMediaBakClick);
  click(btnEditMedia, &TOrganizeFrame::btnEditMediaClick);
  click(btnDeleteMedia, &TOrganizeFrame::actDeleteExecute);
  click(btnRotateClockwise, &TOrganizeFrame::btnRotateClockwiseClick);
  click(btnRotateCounterClockwise, &TOrganizeFrame::btnRotateCounterClockwiseClick);
  menu(miAddMedia, &TOrganizeFrame::miAddMediaClick);
  menu(miAddFormBalckClip, &TOrganizeFrame::miAddFormBalckClipClick);
  menu(miFromDevice, &TOrganizeFrame::miFromDeviceClick);
  menu(miAddFromDVCamcorder, &TOrganizeFrame::miAddFromDVCamcorderClick);
  menu(miInsertPhotos, &TOrganizeFrame::miInsertPhotosClick);
  menu(miInsertBlankSlide, &TOrganizeFrame::miInsertBlankSlideClick);
  menu(miInsertCameraDevice, &TOrganizeFrame::miInsertCameraDeviceClick);
  menu(miInsertDvDc, &TOrganizeFrame::miInsertDvDcClick);
  menu(miDeleteClip, &TOrganizeFrame::miDeleteClipClick);
  menu(miDeleteAllClip, &TOrganizeFrame::miDeleteAllClipClick);
  menu(miAddCaptions, &TOrganizeFrame::miAddCaptionsClick);
  menu(miEditClip, &TOrganizeFrame::miEditClipClick);
  menu(miSetThumbnail, &TOrganizeFrame::miSetThumbnailClick);
  TKXPhotoView* strip = pvMediaFilesShow;
  strip->OnDblClick = [this](TObject* sender) { pvMediaFilesShowDblClick(sender); };
  strip->OnDragDrop = [this](TObject* sender, TObject* source, int x, int y) {
    pvMediaFilesShowDragDrop(sender, source, x, y);
  };
  strip->OnKeyDown = [this](TObject* sender, Word& key, TShiftState shift) { pvMediaFilesShowKeyDown(sender, key, shift); };
  strip->OnMouseDown = [this](TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
    pvMediaFilesShowMouseDown(sender, button, shift, x, y);
  };
  SetUpSlideshowCommands();
  SetUpPreview();
  // Binds the strip, and the sort view too if it exists by now; if not, ConnectSortView does that
  // later.
  SetUpFileDrops();
  UpdateAddMenus();
}

// The sort view's callbacks: its add run, editor and turns are the page's.
void TOrganizeFrame::ConnectSortView() {
  // To be called once the sort view exists; before that it does nothing. Its callbacks lead to the
  // same methods as the page's own commands, and media added from there are appended, never
  // inserted.
  if (!sortView_) return;
  sortView_->OnAddMedia = [this](TMediaSourceKind kind) { AddMediaOfKind(kind, false); };
  sortView_->OnEditClip = [this](Integer index, bool captions) { EditClip(index, captions); };
  sortView_->OnRotate = [this](Integer direction) { RotateSelected(direction); };
  SetUpFileDrops();
}
