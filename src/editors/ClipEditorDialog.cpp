// The clip editor: the strip of the track's clips, the editor of the chosen
// clip, and what is kept when the user moves on or closes.
#include "editors/ClipEditorDialog.h"

#include <algorithm>
#include <memory>

#include "controls/KXButton.h"
#include "controls/KXExtCtrls.h"
#include "controls/KXGroupBox.h"
#include "controls/KXMemo.h"
#include "controls/KXPageControl.h"
#include "controls/KXPanel.h"
#include "controls/lists/KXPhotoView.h"
#include "controls/KXSkinButton.h"
#include "controls/KXTrackBar.h"
#include "model/players/PlayView.h"
#include "editors/PictureEditorFrame.h"
#include "editors/SubtitleEditor.h"
#include "editors/VideoClipEditor.h"
#include "resources/ResViewCommon.h"
#include "app/ClipEditorLink.h"
#include "app/ProgramMain.h"
#include "companions/include/AVElement_TLB.h"
#include "companions/include/EditService_TLB.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "core/FileContent.h"
#include "core/MultiLang.h"
#include "core/WideFileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "model/KVRFont.h"
#include "model/MediaFileProblems.h"
#include "model/ProgramMainMessages.h"
#include "model/NVProject.h"
#include "model/NVTimelineService.h"

namespace {

const TClassRegistration registration{TVideoTrackClipEditorForm::StaticClass()};

// Used when the caller's EditorTime is zero or negative. Media times count 100 ns units, so
// 20,000,000 / 10,000,000 is 2 seconds.
constexpr TMediaTime kDefaultMinimumLength = 20'000'000;  // 2 s
constexpr int kThumbSpacing = 6;
constexpr int kContainerHeight = 482;
// The caption editor's backdrop: the clip's picture at the movie's aspect.
constexpr Integer kBackdropWidth = 720, kBackdropHeight43 = 540, kBackdropHeight169 = 405;

// Null in gives an empty pointer out. Callers read an empty result as "this clip has no such
// interface" and test it before use.
template <class I>
TComPtr<I> As(IUnknown* object) {
  return object ? TComPtr<IUnknown>(object).As<I>() : TComPtr<I>();
}

Integer KindOf(ITimelineObj* clip) {
  Integer kind = 0;
  if (clip) clip->GetMediaKind(&kind);
  return kind;
}

// A photo whose picture cannot be edited (an animated one); anything else can.
bool Editable(ITimelineObj* clip) {
  const TComPtr<IPhoto> photo = As<IPhoto>(clip);
  WordBool editable = WordTrue;
  // Leans towards editable: an object that is no photo, a null clip and a failing IsEditable all
  // count as editable. Only a photo that answers no is refused.
  return !photo || FAILED(photo->IsEditable(&editable)) || editable;
}

// Photos and plain colour clips share the picture and caption sheets, so both go through the same
// frames.
bool IsPhotoKind(Integer kind) { return kind == mtPhoto || kind == mtColor; }

UnicodeString ThumbnailPicture(ITimelineObj* clip) {
  // A thumbnail that is gone (its folder emptied) is made again.
  const UnicodeString picture = As<IThumbnailImage>(clip) ? GetObjectThumbnailPath(clip) : UnicodeString();
  // The stored thumbnail is used only while its file exists. Otherwise a photo answers with its
  // image path and any other clip with its media file name.
  if (!picture.empty() && WideFileExists(picture)) return picture;
  return As<IPhoto>(clip) ? GetPhotoImagePath(clip) : GetMediaFileName(clip);
}

// The clip's thumbnail written to a new file: the views that keep decoded
// pictures by their path (the timeline) show the new picture.
void RewriteThumbnail(ITimelineObj* clip) {
  // The stored path is cleared before the save. Without that the new picture could land under the
  // old name, and a view that caches by path would go on showing the old one.
  if (const TComPtr<IThumbnailImage> thumb = As<IThumbnailImage>(clip)) thumb->SetThumbnailFile(WideString());
  SaveObjectThumbnail(clip);
}

// The same for an item that may be unchanged (its caption committed): a
// new picture just like the one the clip has leaves the clip as it was, so
// that an item looked at and left changes nothing of the project.
void RewriteThumbnailIfChanged(ITimelineObj* clip) {
  // Makes the new thumbnail first and compares afterwards: the old path is noted in before, the
  // new one in made, and one of the two files is then kept for the clip.
  const TComPtr<IThumbnailImage> thumb = As<IThumbnailImage>(clip);
  WideString before, made;
  if (thumb) thumb->GetThumbnailPath(&before);
  RewriteThumbnail(clip);
  if (thumb) thumb->GetThumbnailPath(&made);
  // The new thumbnail stays when there is no old or new path to compare, when the old file is
  // gone, or when the contents differ. Equal paths must also stop here, because deleting made
  // would then delete the picture in use.
  if (before.empty() || made.empty() || SameText(made, before) || !WideFileExists(before) ||
      !WideSameFileContent(before, made))
    return;
  WideDeleteFile(made);
  // thumb cannot be null here: before is filled only through it, and an empty before has already
  // returned.
  thumb->SetThumbnailFile(before);
}

// A null track or a negative index gives an empty pointer. Callers pass -1 or a stale index
// through here and test the result, so there is no separate range check.
TComPtr<ITimelineObj> ClipOf(IMediaList* track, Integer index) {
  TComPtr<ITimelineObj> clip;
  if (track && index >= 0) track->GetItem(index, clip.Put());
  return clip;
}

}  // namespace

// Pairs each name with its member. The names are plain strings, so renaming a member in C++ leaves
// the published name as it was, and the two have to be kept in step by hand.
LUMIVO_PUBLISHED(TVideoTrackClipEditorForm) {
  p.Field(u"pnlThumbnail", &TVideoTrackClipEditorForm::pnlThumbnail)
   .Field(u"btnPrevious", &TVideoTrackClipEditorForm::btnPrevious)
   .Field(u"pvThumbnail", &TVideoTrackClipEditorForm::pvThumbnail)
   .Field(u"btnNext", &TVideoTrackClipEditorForm::btnNext)
   .Field(u"pnlContainer", &TVideoTrackClipEditorForm::pnlContainer)
   .Field(u"btnPicEditor", &TVideoTrackClipEditorForm::btnPicEditor)
   .Field(u"btnCaption", &TVideoTrackClipEditorForm::btnCaption)
   .Field(u"pcEditor", &TVideoTrackClipEditorForm::pcEditor)
   .Field(u"tsPicEditor", &TVideoTrackClipEditorForm::tsPicEditor)
   .Field(u"tsCaption", &TVideoTrackClipEditorForm::tsCaption)
   .Field(u"btnClose", &TVideoTrackClipEditorForm::btnClose)
   .Method(u"FormCreate", &TVideoTrackClipEditorForm::FormCreate)
   .Method(u"FormShow", &TVideoTrackClipEditorForm::FormShow)
   .Method(u"FormDestroy", &TVideoTrackClipEditorForm::FormDestroy)
   .Method(u"SkinFormCloseQuery", &TVideoTrackClipEditorForm::SkinFormCloseQuery)
   .Method(u"SkinFormKeyDown", &TVideoTrackClipEditorForm::SkinFormKeyDown)
   .Method(u"btnCloseClick", &TVideoTrackClipEditorForm::btnCloseClick)
   .Method(u"btnPreviousClick", &TVideoTrackClipEditorForm::btnPreviousClick)
   .Method(u"btnNextClick", &TVideoTrackClipEditorForm::btnNextClick)
   .Method(u"btnPicEditorClick", &TVideoTrackClipEditorForm::btnPicEditorClick)
   .Method(u"btnCaptionClick", &TVideoTrackClipEditorForm::btnCaptionClick)
   .Method(u"pvThumbnailClick", &TVideoTrackClipEditorForm::pvThumbnailClick)
   .Method(u"pvThumbnailKeyDown", &TVideoTrackClipEditorForm::pvThumbnailKeyDown);
}

TVideoTrackClipEditorForm::TVideoTrackClipEditorForm(TComponent* Owner) : TSkinForm(Owner) {}

// Has to happen in this destructor: once TSkinForm's own destructor runs, the members declared in
// this class are already destroyed.
TVideoTrackClipEditorForm::~TVideoTrackClipEditorForm() {
  // FormDestroy frees the frames while this object is still whole.
  BeforeDestruction();
}

// Must run before the form is shown, as FormShow uses params_ without a null check. Only the
// address of Params is kept, so the caller's object has to outlive the form, and the caller sees
// ItemIndex, EditIndex and PrevEditIndex change as the user moves between clips.
void TVideoTrackClipEditorForm::Init(TTimeLineParams& Params, bool FromTimeline, bool CaptionFirst,
                                     TClipEditorCallback Callback, Pointer CallbackData) {
  params_ = &Params;
  fromTimeline_ = FromTimeline;
  captionFirst_ = CaptionFirst;
  callback_ = std::move(Callback);
  callbackData_ = CallbackData;
}

// ---- Opening ----------------------------------------------------------------------------------------

void TVideoTrackClipEditorForm::FormCreate(TObject*) {
  TranslateForm(this);
  modified_ = false;
  captionLoaded_ = false;
  photoLoaded_ = false;
  // No item has index -1, so the first click on any thumbnail is taken.
  lastClicked_ = -1;
  // One row of thumbnails that scrolls sideways.
  pvThumbnail->IconOptions()->SetArrangement(iaLeft);
  // The strip only shows and chooses: no reordering, no drops.
  pvThumbnail->SetCanChangeOrder(false);
  pvThumbnail->SetCanDragPhoto(false);
  pvThumbnail->SetAcceptDropFiles(false);
  pvThumbnail->SetMultiSelect(false);
  // The buttons follow the strip whenever it scrolls.
  stripProc_ = pvThumbnail->WindowProc;
  // The lambda holds this, so FormDestroy puts the kept procedure back before the form goes.
  pvThumbnail->WindowProc = [this](TMessage& m) { StripWindowProc(m); };
}

void TVideoTrackClipEditorForm::StripWindowProc(TMessage& Message) {
  // The strip handles the message first; UpdateNavButtons reads the scroll position, which would
  // still be the old one otherwise.
  stripProc_(Message);
  if (Message.Msg == WM_HSCROLL) UpdateNavButtons();
}

void TVideoTrackClipEditorForm::FormShow(TObject*) {
  // The photos of the strip that cannot be read (a kept project's, whose
  // thumbnails went with an emptied scratch folder) are told in one box.
  const TMediaProblemsOnce once;
  // The order matters: the panels get their sizes before frames are made inside them, and
  // FillThumbnails moves the focus to the strip, so the caption memo can take it only at the end.
  // With a video clip there may be no caption frame, and FocusCaptionMemo then does nothing.
  LayoutPanels();
  ShowItemEditor();
  FillThumbnails();
  if (HandleAllocated()) SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  UpdateNavButtons();
  if (captionFirst_) FocusCaptionMemo();
}

void TVideoTrackClipEditorForm::LayoutPanels() {
  // The container starts 3 pixels under the strip. The page control gets what the sheet buttons
  // leave of the height: with buttons 30 high, 482 - 30 = 452.
  pnlContainer->SetTop(pnlThumbnail->Top() + pnlThumbnail->Height() + 3);
  pnlContainer->SetHeight(kContainerHeight);
  pcEditor->SetHeight(pnlContainer->Height() - btnPicEditor->Height());
}

// Shows the frame for the current clip's kind and hides the other one. Frames are hidden rather
// than freed, so going back to a kind reuses its frame. A clip that is neither video, photo nor
// colour leaves the display as it is.
void TVideoTrackClipEditorForm::ShowItemEditor() {
  const Integer kind = KindAt(params_->ItemIndex);
  if (kind == mtVideo) {
    if (photoFrame_) photoFrame_->SetVisible(false);
    ShowVideoPage();
  } else if (IsPhotoKind(kind)) {
    if (videoFrame_) {
      videoFrame_->SetVisible(false);
      if (videoFrame_->Player) videoFrame_->Player->Stop();
    }
    ShowPhotoPages();
  }
}

void TVideoTrackClipEditorForm::ShowVideoPage() {
  // Set before UpdateTitle, which picks the title text by this field; KeepOnClose and
  // FinishCurrentItem go by it too.
  currentKind_ = mtVideo;
  btnPicEditor->SetVisible(false);
  btnCaption->SetVisible(false);
  pcEditor->SetVisible(false);
  UpdateTitle();
  if (!videoFrame_) {
    // Minimum length, resize mode and aspect are handed over only when the frame is made, so later
    // clips in the same dialog run with the same values.
    const TMediaTime minimum = params_->EditorTime > 0 ? params_->EditorTime : kDefaultMinimumLength;
    const Integer resize = params_->ProjDoc ? params_->ProjDoc->GetResizeMode() : 0;
    videoFrame_ = CreateVideoClipEditorFrame(pnlContainer, params_->AspectMode, resize, minimum);
    videoFrame_->OnModified = [this](bool m) { SetModified(m); };
  }
  videoFrame_->SetVisible(true);
  // Runs for each video clip shown, not only for the first: the frame is kept, the clip in it
  // changes.
  videoFrame_->EditClip(*params_);
}

void TVideoTrackClipEditorForm::ShowPhotoPages() {
  currentKind_ = KindAt(params_->ItemIndex);
  UpdateTitle();
  btnPicEditor->SetVisible(true);
  btnCaption->SetVisible(true);
  pnlContainer->SetVisible(true);
  pcEditor->SetVisible(true);
  // Each clip starts with neither sheet loaded. Only the sheet that opens first is filled here;
  // the other one is filled when the user turns to it, in btnPicEditorClick or btnCaptionClick.
  photoLoaded_ = false;
  if (!photoFrame_) {
    photoFrame_ = CreatePictureEditorFrame(tsPicEditor, params_->AspectMode);
    photoFrame_->OnModified = [this](bool m) { SetModified(m); };
  }
  photoFrame_->SetVisible(true);
  // With the caption first the picture waits for btnPicEditorClick, which looks at photoLoaded_.
  if (!captionFirst_) LoadPhoto();
  captionLoaded_ = false;
  if (captionFrame_)
    captionFrame_->ReportCaptionAdded();
  else {
    // The caption editor lays itself out to its sheet's size when made: a
    // sheet not yet shown gets the size the shown one has.
    if (tsCaption->Width() != tsPicEditor->Width() || tsCaption->Height() != tsPicEditor->Height())
      tsCaption->SetBounds(tsPicEditor->Left(), tsPicEditor->Top(), tsPicEditor->Width(), tsPicEditor->Height());
    captionFrame_ = CreateSubtitleEditorFrame(tsCaption, params_->AspectMode);
  }
  // The chosen sheet shows before the caption is bound: the caption movie
  // starts in a window on screen.
  ChooseSheet(captionFirst_);
  if (captionFirst_) BindNewCaption();
}

void TVideoTrackClipEditorForm::ChooseSheet(bool Caption) {
  // The page control keeps a sheet that holds the focus: the focus leaves it first.
  TKXTabSheet* leaving = Caption ? tsPicEditor : tsCaption;
  // The focus goes to the strip, or to no control at all when the strip cannot take it.
  if (ActiveControl() && leaving->ContainsControl(ActiveControl()))
    SetActiveControl(pvThumbnail->CanFocus() ? static_cast<TWinControl*>(pvThumbnail) : nullptr);
  btnCaption->SetDown(Caption);
  btnPicEditor->SetDown(!Caption);
  pcEditor->SetActivePage(Caption ? tsCaption : tsPicEditor);
  // A frame shown on the other sheet (as the frames show themselves when
  // made) shows that sheet too: only the chosen one stays.
  tsPicEditor->SetVisible(!Caption);
  tsCaption->SetVisible(Caption);
}

// Index counts from 0 and the title from 1: ItemIndex 2 of 7 clips ends in " - 3/7". Any kind but
// video and colour gets the photo title.
void TVideoTrackClipEditorForm::UpdateTitle() {
  const char16_t* id = currentKind_ == mtVideo   ? u"INF_VideoEditTitle"
                       : currentKind_ == mtColor ? u"INF_BlankEditTitle"
                                                 : u"INF_PhotoEditTitle";
  SetCaption(GetLangString(id) + u" - " + IntToStr(params_->ItemIndex + 1) + u"/" + IntToStr(ClipCount()));
}

// ---- The strip --------------------------------------------------------------------------------------

void TVideoTrackClipEditorForm::SetupThumbnailView() {
  pvThumbnail->SetHideLabels(true);
  pvThumbnail->SetThumbnailSize(tsCustom);
  // Smaller thumbnails for long tracks: 8 clips still get 84 x 70, 9 clips get 72 x 54.
  const bool many = ClipCount() > 8;
  pvThumbnail->SetCustomThumbWidth(many ? 72 : 84);
  pvThumbnail->SetCustomThumbHeight(many ? 54 : 70);
  pvThumbnail->SetHorzSpacing(kThumbSpacing);
  // One row without labels: no room kept under the thumbnails for them.
  if (pvThumbnail->HandleAllocated())
    SendMessage(pvThumbnail->Handle(), LVM_SETICONSPACING, 0,
                MAKELPARAM(WORD(pvThumbnail->CellWidth() + kThumbSpacing), WORD(pvThumbnail->CellHeight() + kThumbSpacing)));
  // The thumbnail thread is stopped before the list is cleared, so that it is not working on items
  // that are being removed.
  pvThumbnail->Items()->StopThumbThread();
  pvThumbnail->Items()->ClearPhotos();
}

// Adds one item per clip in track order, even for a clip without a picture, because the rest of
// the form uses a strip index as a clip index. The scroll distance is the thumbnail width plus 8
// for each clip before the current one: at width 84 and index 3, (84 + 6 + 2) x 3 = 276 pixels.
void TVideoTrackClipEditorForm::FillThumbnails() {
  SetupThumbnailView();
  TKXPhotoList* items = pvThumbnail->Items();
  items->BeginUpdate();
  const Integer count = ClipCount();
  for (Integer i = 0; i < count; ++i) items->AddFileItem(UnicodeString(), ThumbnailPicture(ClipAt(i).Get()));
  items->EndUpdate();
  // The current clip at the strip's left edge, as far as the strip goes.
  pvThumbnail->Scroll((pvThumbnail->CustomThumbWidth() + kThumbSpacing + 2) * params_->ItemIndex, 0);
  if (pvThumbnail->CanFocus()) pvThumbnail->SetFocus();
  if (params_->ItemIndex >= 0 && params_->ItemIndex < count) {
    TListItem* current = items->Item(params_->ItemIndex);
    pvThumbnail->SetSelected(current);
    pvThumbnail->SetItemFocused(current);
  }
  UpdateNavButtons();
}

// Sets both buttons from the strip's scroll bar. With nMax 999 and nPage 300, position 0 allows
// only Next, 400 is below 999 - 300 = 699 and allows both, and 700 allows only Previous. A strip
// without a window or scroll data gets both disabled.
void TVideoTrackClipEditorForm::UpdateNavButtons() {
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_ALL;
  const bool known = pvThumbnail->HandleAllocated() && GetScrollInfo(pvThumbnail->Handle(), SB_HORZ, &info);
  // Nothing to page to: a strip that holds every thumbnail.
  if (!known || info.nMax == 0 || int(info.nPage) > info.nMax) {
    btnPrevious->SetEnabled(false);
    btnNext->SetEnabled(false);
  } else if (info.nPos == 0) {
    btnPrevious->SetEnabled(false);
    btnNext->SetEnabled(true);
  } else if (info.nPos < info.nMax - int(info.nPage)) {
    btnPrevious->SetEnabled(true);
    btnNext->SetEnabled(true);
  } else {
    btnPrevious->SetEnabled(true);
    btnNext->SetEnabled(false);
  }
}

void TVideoTrackClipEditorForm::PageStrip(TObject* Sender) {
  const auto* button = dynamic_cast<TComponent*>(Sender);
  const int width = pvThumbnail->Width();
  // Both buttons come here and only Tag tells them apart: 1 moves one strip width to the right,
  // anything else one to the left.
  pvThumbnail->Scroll(button && button->Tag() == 1 ? width : -width, 0);
  UpdateNavButtons();
}

void TVideoTrackClipEditorForm::btnPreviousClick(TObject* Sender) { PageStrip(Sender); }
void TVideoTrackClipEditorForm::btnNextClick(TObject* Sender) { PageStrip(Sender); }

// Moves the editor to the clicked clip. The keyboard handler calls it too, after it has changed
// the selection, so all moves from the strip pass the same checks.
void TVideoTrackClipEditorForm::pvThumbnailClick(TObject*) {
  TListItem* selected = pvThumbnail->Selected();
  // A repeated click on the same thumbnail is dropped, so the clip being edited is not saved and
  // loaded again.
  if (!selected || selected->Index() == lastClicked_) return;
  const Integer chosen = selected->Index();
  const Integer old = params_->ItemIndex;
  lastClicked_ = chosen;
  const TComPtr<ITimelineObj> clip = ClipAt(chosen);
  // Refused before SwitchToItem, so the clip shown, its edits and params_ are left alone.
  if (KindOf(clip.Get()) == mtPhoto && !Editable(clip.Get())) {
    ShowSkinMsgBox(GetLangString(u"INF_GifFileCanNotEdit"), static_cast<int>(TMsgBoxKind::Information));
    // Back on the clip shown: a click on the refused one asks again.
    lastClicked_ = old;
    if (old >= 0 && old < pvThumbnail->Items()->Count()) {
      TListItem* shown = pvThumbnail->Items()->Item(old);
      pvThumbnail->SetSelected(shown);
      pvThumbnail->SetItemFocused(shown);
    }
    return;
  }
  // Noted before the switch, because saving the edits makes the frame report "not modified" and
  // the flag would be lost.
  const bool wasModified = modified_;
  SwitchToItem(chosen);
  // Comes after the switch, which is what writes the old clip's edits; earlier the thumbnail would
  // show the picture without them.
  if (wasModified) RefreshThumbnail(old);
  if (CaptionSheetActive()) FocusCaptionMemo();
  // The new clip starts as unmodified, whatever the frames reported while they loaded it.
  modified_ = false;
  UpdateNavButtons();
}

void TVideoTrackClipEditorForm::pvThumbnailKeyDown(TObject*, Word& Key, TShiftState) {
  if (Key != VK_LEFT && Key != VK_RIGHT) return;
  const int count = pvThumbnail->Items()->Count();
  TListItem* selected = pvThumbnail->Selected();
  if (pvThumbnail->ItemFocused() && selected && count > 0) {
    // Clamped to the strip: with 5 thumbnails, Right on index 4 gives min(5, 4) = 4, and Left on 0
    // stays at 0.
    const int index = Key == VK_LEFT ? std::max(selected->Index() - 1, 0) : std::min(selected->Index() + 1, count - 1);
    TListItem* next = pvThumbnail->Items()->Item(index);
    pvThumbnail->SetSelected(next);
    pvThumbnail->SetItemFocused(next);
    next->MakeVisible(false);
    pvThumbnailClick(pvThumbnail);
  }
  // The strip moves no further on its own.
  Key = 0;
  // The selection is read again because a refused clip puts it back. From here the buttons follow
  // the selected index and not the scroll position that UpdateNavButtons goes by.
  const int at = pvThumbnail->Selected() ? pvThumbnail->Selected()->Index() : -1;
  if (at < 0) return;
  btnPrevious->SetEnabled(at > 0);
  btnNext->SetEnabled(at < count - 1);
}

// ---- Moving to another clip --------------------------------------------------------------------------

void TVideoTrackClipEditorForm::SwitchToItem(Integer NewIndex) {
  const Integer old = params_->ItemIndex;
  const Integer kindLeft = KindAt(old);
  // Both calls work on the clip at ItemIndex, so they must run before it moves to the new clip.
  if (kindLeft != mtVideo) {
    StoreCaption();
    SyncCaptionTimes();
  }
  const TResourceHourglass hourglass;
  // The index of the previous move, kept because the next line overwrites it; the callback is
  // given this older value.
  const Integer lastBefore = params_->PrevEditIndex;
  params_->PrevEditIndex = NewIndex;
  params_->EditIndex = NewIndex;
  // The dialog moves only when a clip it can edit lies ahead.
  const Integer count = ClipCount();
  Integer found = -1;
  // Looks from NewIndex towards the end for the first clip that can be edited. If clip 2 is an
  // animated photo and clip 3 a video, asking for 2 finds 3. From the strip found equals NewIndex,
  // since pvThumbnailClick has already refused the clips this test skips.
  for (Integer i = std::max<Integer>(NewIndex, 0); i < count && found < 0; ++i) {
    const TComPtr<ITimelineObj> clip = ClipAt(i);
    if (KindOf(clip.Get()) != mtPhoto || Editable(clip.Get())) found = i;
  }
  if (found < 0) return;
  params_->EditIndex = found;
  // The frames report "not modified" once they wrote the edits.
  const bool modified = modified_;
  if (modified)
    SaveItemEdits(kindLeft);
  else if (kindLeft == mtVideo)
    StopVideoPreview();
  // Moved only after SaveItemEdits and StopVideoPreview, which report their steps with the old
  // ItemIndex. CommitItem below gets the old index passed in for the same reason.
  params_->ItemIndex = NewIndex;
  if (modified) {
    // Opened from the timeline, the old clip is committed and no callback runs. Otherwise the
    // commit comes first, so the callback finds the clip already updated.
    if (fromTimeline_ && params_->TimelineService) {
      CommitItem(old);
    } else if (callback_) {
      CommitItem(old);
      Step(TClipEditorStep::Callback, lastBefore);
      callback_(callbackData_, lastBefore);
    }
  }
  ShowItemEditor();
}

void TVideoTrackClipEditorForm::SaveItemEdits(Integer KindLeft) {
  if (KindLeft == mtVideo) {
    if (!videoFrame_) return;
    // The preview stops before the clip is committed, so nothing is playing the clip while it is
    // written.
    StopVideoPreview();
    videoFrame_->CommitClip();
    Step(TClipEditorStep::CommitVideoClip, params_->ItemIndex);
  } else if (IsPhotoKind(KindLeft) && photoFrame_) {
    photoFrame_->SaveEdits();
    Step(TClipEditorStep::SavePhotoEdits, params_->ItemIndex);
  }
}

void TVideoTrackClipEditorForm::StopVideoPreview() {
  if (!videoFrame_) return;
  videoFrame_->StopPreview();
  Step(TClipEditorStep::StopVideoPreview, params_->ItemIndex);
}

// Does nothing without a timeline service. KeepOnClose calls it for unmodified clips as well, so
// the thumbnail goes through the variant that keeps the old file when the picture is the same.
void TVideoTrackClipEditorForm::CommitItem(Integer Index) {
  if (!params_->TimelineService) return;
  params_->TimelineService->UpdateMainTrack(Index, true);
  Step(TClipEditorStep::UpdateMainTrack, Index);
  if (const TComPtr<ITimelineObj> clip = ClipAt(Index)) RewriteThumbnailIfChanged(clip.Get());
}

void TVideoTrackClipEditorForm::RefreshThumbnail(Integer Index) {
  const TComPtr<ITimelineObj> clip = ClipAt(Index);
  if (!clip) return;
  RewriteThumbnail(clip.Get());
  // The clip's own thumbnail has been rewritten by now; only the item in the strip is skipped when
  // the index lies outside it. The item needs the new path because the rewrite may have changed
  // the file name.
  if (Index < 0 || Index >= pvThumbnail->Items()->Count()) return;
  TKXPhotoItem* item = pvThumbnail->Items()->GetItem(Index);
  item->SetFileName(ThumbnailPicture(clip.Get()));
  item->RebuildThumb();
}

// ---- Sheets -----------------------------------------------------------------------------------------

void TVideoTrackClipEditorForm::btnPicEditorClick(TObject*) {
  // Before ChooseSheet: StoreCaption acts only while the caption sheet is the active one.
  StoreCaption();
  ChooseSheet(false);
  // Also decides the sheet for the next photo, so moving along the strip stays on the sheet last
  // chosen.
  captionFirst_ = false;
  if (!photoLoaded_) LoadPhoto();
}

void TVideoTrackClipEditorForm::btnCaptionClick(TObject*) {
  ChooseSheet(true);
  captionFirst_ = true;
  // The caption shows over the picture as edited: edits are written first.
  if (!captionLoaded_) {
    // SaveEdits has to come before the caption is bound, because the backdrop is made from the
    // clip's picture. A caption that is loaded and has no newer picture edits stays bound as it
    // is.
    if (modified_) SavePhotoAndThumbnail();
    BindNewCaption();
  } else if (modified_) {
    SavePhotoAndThumbnail();
    BindNewCaption();
  }
  FocusCaptionMemo();
}

void TVideoTrackClipEditorForm::LoadPhoto() {
  if (!photoFrame_) return;
  photoFrame_->LoadClip(*params_);
  photoLoaded_ = true;
}

void TVideoTrackClipEditorForm::SavePhotoAndThumbnail() {
  if (!photoFrame_) return;
  photoFrame_->SaveEdits();
  Step(TClipEditorStep::SavePhotoEdits, params_->ItemIndex);
  RefreshThumbnail(params_->ItemIndex);
}

// PrepareCaption may return null, for a clip that is no photo or when no caption can be made; the
// frame is then bound to null and still counts as loaded.
void TVideoTrackClipEditorForm::BindNewCaption() {
  if (!captionFrame_) return;
  const TComPtr<ISubtitle> caption = PrepareCaption(ClipAt(params_->ItemIndex).Get());
  captionFrame_->BindCaption(caption.Get());
  captionLoaded_ = true;
}

void TVideoTrackClipEditorForm::FocusCaptionMemo() {
  if (captionFrame_ && captionFrame_->mmSubtitle && captionFrame_->mmSubtitle->CanFocus())
    captionFrame_->mmSubtitle->SetFocus();
}

bool TVideoTrackClipEditorForm::CaptionSheetActive() const {
  // Visibility counts too: for a video clip the page control is hidden but may still have the
  // caption sheet as its active page.
  return pcEditor->Visible() && pcEditor->ActivePage() == tsCaption;
}

// ---- Captions ---------------------------------------------------------------------------------------

void TVideoTrackClipEditorForm::StoreCaption() {
  if (!CaptionSheetActive() || !captionFrame_) return;
  // With text in the memo only the effect index of the default font is changed, the rest is saved
  // as it was loaded. The caption object itself is left alone.
  if (captionFrame_->mmSubtitle && !captionFrame_->mmSubtitle->Text().empty()) {
    // New captions start from the effect the user just chose.
    TKVRFont font = LoadDefaultTextFont();
    font.EffectIndex = captionFrame_->GetCaptionEffectIndex();
    SaveDefaultTextFont(font);
    return;
  }
  // No text means no caption: PrepareCaption attaches a caption as soon as the sheet is opened,
  // and this takes it off again if the user typed nothing.
  if (const TComPtr<IPhoto> photo = As<IPhoto>(ClipAt(params_->ItemIndex).Get())) {
    TComPtr<ISubtitle> caption;
    photo->GetSubtitle(caption.Put());
    if (caption) photo->SetSubtitle(nullptr);
  }
}

void TVideoTrackClipEditorForm::SyncCaptionTimes() {
  if (!captionFrame_) return;
  const TComPtr<ITimelineObj> clip = ClipAt(params_->ItemIndex);
  const TComPtr<IPhoto> photo = As<IPhoto>(clip.Get());
  if (!photo) return;
  TComPtr<ISubtitle> caption;
  photo->GetSubtitle(caption.Put());
  const TComPtr<ITimelineObj> captionObj = As<ITimelineObj>(caption.Get());
  if (!captionObj) return;
  TMediaTime start = 0, stop = 0;
  clip->GetTimes(&start, &stop);
  // The caption gets exactly the photo's span: a photo from second 5 to second 9 gives it
  // 50,000,000 to 90,000,000.
  captionObj->SetTimes(start, stop);
}

TComPtr<ISubtitle> TVideoTrackClipEditorForm::PrepareCaption(ITimelineObj* Clip) {
  const TComPtr<IPhoto> photo = As<IPhoto>(Clip);
  if (!photo) return nullptr;
  TComPtr<ISubtitle> caption;
  photo->GetSubtitle(caption.Put());
  if (!caption) {
    // A failure here leaves the photo without a caption and keeps the old backdrop file, since
    // nothing has been replaced yet.
    if (!CreateSubtitle(caption) || !caption) return nullptr;
    photo->SetSubtitle(caption.Get());
  }
  // At most one backdrop file belongs to the dialog, so the last one goes before its name is
  // overwritten.
  DeleteBackdrop();
  backdrop_ = MakeCaptionBackdrop(Clip);
  caption->SetBackgroundImage(backdrop_);
  return caption;
}

// Writes the clip's picture to a temporary JPEG and returns its path, or an empty string on
// failure. PrepareCaption goes on in that case, and the caption is edited without a backdrop.
UnicodeString TVideoTrackClipEditorForm::MakeCaptionBackdrop(ITimelineObj* Clip) {
  const UnicodeString path = NewTempJpegName();
  WideForceDirectories(WideExtractFilePath(path));
  TMediaTime start = 0;
  if (const TComPtr<IAVMedia> media = As<IAVMedia>(Clip)) media->GetStartOffset(&start);
  const TComPtr<IThumbnailImage> picture = As<IThumbnailImage>(Clip);
  // Aspect mode 2 gives 720 x 540, any other mode 720 x 405.
  const Integer height = params_->AspectMode == 2 ? kBackdropHeight43 : kBackdropHeight169;
  const Integer resize = params_->ProjDoc ? params_->ProjDoc->GetResizeMode() : 0;
  const HRESULT written =
      picture ? picture->SaveImage(path, kBackdropWidth, height, start + 1, resize) : HRESULT(E_NOINTERFACE);
  if (FAILED(written)) {
    // An unreadable source is reported as a media problem. Other failures, a clip without the
    // thumbnail interface among them, get the write message unless one was already told.
    if (written == ELEMENT_E_UNREADABLE)
      TellUnreadableMedia({GetMediaFileName(Clip)});
    else if (!TMediaProblemsOnce::WriteFailureToldBefore())
      ShowWriteFailure(GetLangString(u"INF_SaveImageLose"), written, path);
    return UnicodeString();
  }
  return path;
}

void TVideoTrackClipEditorForm::DeleteBackdrop() {
  if (!backdrop_.empty() && WideFileExists(backdrop_)) WideDeleteFile(backdrop_);
  // Cleared so that a second call, such as the one from FormDestroy, finds nothing to delete.
  backdrop_.clear();
}

// ---- Closing ----------------------------------------------------------------------------------------

void TVideoTrackClipEditorForm::btnCloseClick(TObject*) { Close(); }

void TVideoTrackClipEditorForm::SkinFormKeyDown(TObject*, Word& Key, TShiftState) {
  // Esc closes as OK does: nothing is undone.
  if (Key != VK_ESCAPE) return;
  Key = 0;
  btnCloseClick(btnClose);
}

void TVideoTrackClipEditorForm::SkinFormCloseQuery(TObject*, bool& CanClose) {
  // The dialog always closes: whatever keeping the clip's edits meets is
  // told, once, and never keeps the user in the dialog (and out of the main
  // window behind it). What could not be saved was said so by the save.
  CanClose = true;
  // Without Init there is no clip to keep anything for.
  if (!params_) return;
  const TMediaProblemsOnce once;
  try {
    KeepOnClose();
  } catch (...) {
    Application->HandleException(this);
  }
}

void TVideoTrackClipEditorForm::KeepOnClose() {
  // The caption is settled first, while the clip and its sheet are still as the user left them.
  if (currentKind_ != mtVideo) {
    StoreCaption();
    SyncCaptionTimes();
  }
  if (modified_) {
    FinishCurrentItem();
    // After FinishCurrentItem, so the thumbnail is made from the saved edits.
    RefreshThumbnail(params_->ItemIndex);
  }
  // Runs without a modified_ test: a caption can change while the picture edits do not.
  CommitItem(params_->ItemIndex);
  if (currentKind_ == mtVideo) StopVideoPreview();
}

void TVideoTrackClipEditorForm::FinishCurrentItem() {
  if (IsPhotoKind(currentKind_) && photoFrame_) {
    // The whole picture, as it is saved.
    ZoomInZoomOutPicture(photoFrame_->vtbZoomInOut->Min());
    photoFrame_->SaveEdits();
    Step(TClipEditorStep::SavePhotoEdits, params_->ItemIndex);
  } else if (currentKind_ == mtVideo && videoFrame_) {
    videoFrame_->CommitClip();
    Step(TClipEditorStep::CommitVideoClip, params_->ItemIndex);
    TComPtr<ITimelineTrack> track;
    if (const TComPtr<ITimelineObj> clip = ClipAt(params_->ItemIndex)) clip->GetOwnerTrack(track.Put());
    // Laid out again after the commit, so that the track works from the clip as it was just
    // written.
    if (track) track->Relayout(0);
  }
  // The same rule as in SwitchToItem: the callback serves only callers other than the timeline.
  // After a move to clip 3, PrevEditIndex is 3, and that is what the callback gets on closing.
  if (!fromTimeline_ && callback_) {
    Step(TClipEditorStep::Callback, params_->PrevEditIndex);
    callback_(callbackData_, params_->PrevEditIndex);
  }
}

void TVideoTrackClipEditorForm::FormDestroy(TObject*) {
  // Goes first, so that messages sent to the strip during the clean-up no longer reach
  // StripWindowProc.
  if (pvThumbnail && stripProc_) pvThumbnail->WindowProc = stripProc_;
  for (TControl** frame : {reinterpret_cast<TControl**>(&photoFrame_), reinterpret_cast<TControl**>(&videoFrame_),
                           reinterpret_cast<TControl**>(&captionFrame_)}) {
    // The member is set to null before the delete, so code that runs while the frame is being
    // destroyed finds no frame instead of a dying one.
    TControl* owned = *frame;
    *frame = nullptr;
    delete owned;
  }
  DeleteBackdrop();
  if (pvThumbnail) pvThumbnail->Items()->StopThumbThread();
}

// ---- Helpers ----------------------------------------------------------------------------------------

void TVideoTrackClipEditorForm::Step(TClipEditorStep What, Integer Index) {
  if (OnStep) OnStep(What, Index);
}

// 0 without params_ or a track, so loops over the clips simply do not run.
Integer TVideoTrackClipEditorForm::ClipCount() const {
  Integer count = 0;
  if (params_ && params_->Track) params_->Track->GetCount(&count);
  return count;
}

TComPtr<ITimelineObj> TVideoTrackClipEditorForm::ClipAt(Integer Index) const {
  return ClipOf(params_ ? params_->Track.Get() : nullptr, Index);
}

Integer TVideoTrackClipEditorForm::KindAt(Integer Index) const { return KindOf(ClipAt(Index).Get()); }

// ---- Running it ---------------------------------------------------------------------------------------

void ShowClipEditorDialog(TTimeLineParams& Params, bool FromTimeline, bool CaptionFirst, TClipEditorCallback Callback,
                          Pointer CallbackData) {
  const TComPtr<ITimelineObj> clip = ClipOf(Params.Track.Get(), Params.ItemIndex);
  const UnicodeString file = clip ? GetMediaFileName(clip.Get()) : UnicodeString();
  // Refuses to open for an index without a clip or a clip whose media file is gone. The message
  // names the file, and without a clip that name is empty.
  if (!clip || !WideFileExists(file)) {
    ShowSkinMsgBox(Format(GetLangString(u"INF_NotPath"), {file}), static_cast<int>(TMsgBoxKind::Information));
    return;
  }
  std::unique_ptr<TVideoTrackClipEditorForm> form(CreateSkinned<TVideoTrackClipEditorForm>(nullptr));
  // Stands between creation and ShowModal: FormCreate does not use params_, FormShow does. Params
  // only has to live until this function returns, as the form is freed here.
  form->Init(Params, FromTimeline, CaptionFirst, std::move(Callback), CallbackData);
  form->ShowModal();
}

void RegisterClipEditor() {
  // Opened this way the dialog counts as called from the timeline and passes no callback, so edits
  // reach the track through CommitItem alone.
  SetShowClipEditorProc(
      [](TTimeLineParams& params, bool captionPage) { ShowClipEditorDialog(params, true, captionPage); });
}
