/*
 * Lets the user pick a slideshow's cover, either a picture file or a time range of the slideshow,
 * with a preview player and a bar of two cut markers. The slideshow on show is held as an
 * interface pointer; loading reads its cover from the project into the controls, and saving turns
 * the controls back into project values. The bar and the player drive each other: bar events seek
 * the player, and player progress moves the bar under a flag that stops the move from coming back
 * as a seek. A context setter must run before the content is loaded, because loading reads the
 * document and the index it stores. When another slideshow is chosen, the old one is saved before
 * the pointer moves on.
 */
#include "menudesign/FrameContextEditor.h"

#include <algorithm>
#include <cmath>

#include "skin/GPGraphics.h"
#include "controls/KXButton.h"
#include "controls/KXComboBox.h"
#include "controls/KXEdit.h"
#include "controls/KXExtCtrls.h"
#include "controls/KXRadioButton.h"
#include "controls/KXSkinButton.h"
#include "controls/KXTrackBar.h"
#include "menudesign/DVDMenuDesginEx.h"
#include "menudesign/DVDMenuDesignFrame.h"
#include "menudesign/DVDMenuProperty.h"
#include "menudesign/MenuElementStyleForm.h"
#include "model/MediaFileProblems.h"
#include "model/players/PlayView.h"
#include "resources/ImportMgr.h"
#include "companions/include/AVElement_TLB.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "controls/GlobalHelpers.h"
#include "core/MultiLang.h"
#include "core/WideFileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "model/NVProject.h"

// The strings pair published names with members. SkinFrameResize is the one handler published
// here; the handlers of the other controls are attached in AfterConstruction.
LUMIVO_PUBLISHED(TFrameContextEditorForm) {
  p.Field(u"Player", &TFrameContextEditorForm::Player)
   .Field(u"vbt", &TFrameContextEditorForm::vbt)
   .Field(u"lblStart", &TFrameContextEditorForm::lblStart)
   .Field(u"lblStartValue", &TFrameContextEditorForm::lblStartValue)
   .Field(u"lblEnd", &TFrameContextEditorForm::lblEnd)
   .Field(u"lblEndValue", &TFrameContextEditorForm::lblEndValue)
   .Field(u"btnPlay", &TFrameContextEditorForm::btnPlay)
   .Field(u"btnPause", &TFrameContextEditorForm::btnPause)
   .Field(u"btnStop", &TFrameContextEditorForm::btnStop)
   .Field(u"lblSlideshow", &TFrameContextEditorForm::lblSlideshow)
   .Field(u"cbxSlideshow", &TFrameContextEditorForm::cbxSlideshow)
   .Field(u"rbUseVideo", &TFrameContextEditorForm::rbUseVideo)
   .Field(u"rbUseImage", &TFrameContextEditorForm::rbUseImage)
   .Field(u"beBackGroundImage", &TFrameContextEditorForm::beBackGroundImage)
   .Field(u"btnOK", &TFrameContextEditorForm::btnOK)
   .Field(u"btnCancel", &TFrameContextEditorForm::btnCancel)
   .Method(u"SkinFrameResize", &TFrameContextEditorForm::SkinFrameResize);
}

namespace {
const TClassRegistration registration{TFrameContextEditorForm::StaticClass()};

// The longest range a thumbnail plays.
constexpr TMediaTime kMaxCoverRange = 360 * MediaTimeUnitsPerSecond;

// A nil slideshow counts as length 0. The call's result is not looked at, so a call that writes
// nothing also leaves 0, which callers treat as empty.
TMediaTime DurationOf(ITimeline* slideshow) {
  TMediaTime duration = 0;
  if (slideshow) slideshow->GetDuration(&duration);
  return duration;
}

// The player and the frame contexts take an ITimelineObj, so the slideshow is asked for that
// interface; nil in gives nil out.
TComPtr<ITimelineObj> ElementOf(ITimeline* slideshow) {
  return slideshow ? TComPtr<ITimeline>(slideshow).As<ITimelineObj>() : TComPtr<ITimelineObj>();
}

// Gaps between the controls of the right-hand column.
constexpr int kRadioGap = 38, kEditGap = 10, kButtonGap = 6, kColumnGap = 12, kMinColumn = 120, kLabelGap = 4;
// The column's wish (the longest caption) and the smallest player.
constexpr int kColumnWant = 212, kMinPlayer = 160;
}  // namespace

// nearbyint follows the current floating-point rounding mode, so halves go to even under the
// default mode: 2.5 gives 2 and 3.5 gives 4.
Int64 RoundHalfEven(double x) { return static_cast<Int64>(std::nearbyint(x)); }

// The zero check keeps the division below defined. For a range of 30 s to 90 s in a slideshow of
// 240 s the exact values are 12.5 and 37.5 percent, which become cuts 12 and 38 because halves go
// to the even number.
void CoverRangeToCuts(TMediaTime start, TMediaTime end, TMediaTime duration, int& cutStart, int& cutEnd) {
  if (duration == 0) {
    cutStart = cutEnd = 0;
    return;
  }
  cutEnd = int(RoundHalfEven(double(end) * 100.0 / double(duration)));
  cutStart = int(RoundHalfEven(double(start) * 100.0 / double(duration)));
}

TFrameContextEditorForm::TFrameContextEditorForm(TComponent* owner) : TSkinFrame(owner) {}

TFrameContextEditorForm::~TFrameContextEditorForm() {
  // The controls may outlive this part while the frame is taken apart.
  if (Player) {
    // These handlers capture this, so an event that came after the destructor would run on a
    // destroyed object.
    Player->OnProgress = nullptr;
    Player->OnPlayComplete = nullptr;
    Player->OnPlayFailed = nullptr;
    Player->UnreadablePlace = nullptr;
  }
  if (vbt) vbt->ClearEvents();
  if (cbxSlideshow) cbxSlideshow->OnChange = nullptr;
  if (rbUseVideo) rbUseVideo->OnClick = nullptr;
  if (rbUseImage) rbUseImage->OnClick = nullptr;
  if (beBackGroundImage) beBackGroundImage->OnButtonClick = nullptr;
  OnResize = nullptr;
}

// Attaches the handlers to controls that must already exist, as they are used here without a nil
// check. The player's width is noted before any layout, because ArrangeControls uses it as the
// upper limit and would otherwise take an already narrowed width for the design's.
void TFrameContextEditorForm::AfterConstruction() {
  TSkinFrame::AfterConstruction();
  TranslateFrame(this);
  designPlayerWidth_ = Player->Width();
  cbxSlideshow->OnChange = [this](TObject* s) { cbxSlideshowChange(s); };
  rbUseVideo->OnClick = [this](TObject* s) { rbUseVideoClick(s); };
  rbUseImage->OnClick = [this](TObject* s) { rbUseImageClick(s); };
  beBackGroundImage->OnButtonClick = [this](TObject* s) { beBackGroundImageButtonClick(s); };
  btnPlay->OnClick = [this](TObject* s) { btnPlayClick(s); };
  btnPause->OnClick = [this](TObject* s) { btnPauseClick(s); };
  btnStop->OnClick = [this](TObject* s) { btnStopClick(s); };
  // The marker being dragged decides the previewed position, so the user sees the picture at the
  // start or at the end, whichever is moving.
  vbt->OnCutRangeChanging = [this](TKXVideoTrackBar*, TCutPointer which) {
    CutRangeChanging(which == cpCutStart ? vbt->CutStartPos() : vbt->CutEndPos());
  };
  // Playback pauses for the length of a marker drag, and CutButtonUp starts it again with the new
  // range. With a picture chosen there is no range to play, hence the check.
  vbt->OnCutButtonDown = [this](TObject*) {
    if (rbUseVideo->Checked()) Player->Pause();
  };
  vbt->OnCutButtonUp = [this](TObject*) {
    if (rbUseVideo->Checked()) CutButtonUp();
  };
  vbt->OnChanging = [this](TObject*) { PositionChanging(); };
  // Dragging the position works like pressing Pause and then Play: on release btnPlayClick seeks
  // to wherever the bar was left.
  vbt->OnTrackButtonDown = [this](TObject*) {
    if (rbUseVideo->Checked()) btnPauseClick(this);
  };
  vbt->OnTrackButtonUp = [this](TObject*) {
    if (rbUseVideo->Checked()) btnPlayClick(this);
  };
  Player->OnProgress = [this](TObject*) { PlayerProgress(); };
  Player->OnPlayComplete = [this](TObject*) { PlayerComplete(); };
  // A failed play is handled like a finished one, so the bar returns to the cut start and the Play
  // button comes back.
  Player->OnPlayFailed = [this](TObject*) { PlayerComplete(); };
  // The slideshow's range plays the slideshow's photos; a picture chosen
  // for a menu's frame is the menu's.
  Player->UnreadablePlace = [this](const UnicodeString&) {
    return mode_ == TFrameContentMode::Menu && !Player->GetSource().As<ITimeline>() ? TMediaPlace::Menu
                                                                                   : TMediaPlace::Slideshow;
  };
}

// Only stores the values; nothing is shown until LoadContent runs.
void TFrameContextEditorForm::SetMenuContext(TDVDMenuPageFrameContextPropertyList* contexts, int frameIndex,
                                             TNVProjDoc* document, int pageIndex, TDVDMenuPageListEx* pages,
                                             TDVDMenuDesignFrame* designer) {
  mode_ = TFrameContentMode::Menu;
  contexts_ = contexts;
  frameIndex_ = frameIndex;
  document_ = document;
  pageIndex_ = pageIndex;
  pages_ = pages;
  designer_ = designer;
}

// The menu lists and the designer stay nil in this mode, so code that uses them has to check the
// mode or the pointer first.
void TFrameContextEditorForm::SetSceneContext(TNVProjDoc* document) {
  mode_ = TFrameContentMode::Scene;
  document_ = document;
}

// The index is looked up from the slideshow itself at each call and not remembered, so a save
// still finds the right entry after the current slideshow has changed. It is -1 before the first
// show, which makes SaveFrameContent do nothing.
int TFrameContextEditorForm::EditedIndex() const {
  if (edited_ && document_) return document_->IndexOfSlideshow(edited_.Get());
  return -1;
}

TMediaTime TFrameContextEditorForm::EditedDuration() const { return DurationOf(edited_.Get()); }

bool TFrameContextEditorForm::EditedSlideshowEmpty() const {
  // Scene mode asks about the project's current slideshow, which cbxSlideshowChange has already
  // set to the chosen one; Menu mode judges the shown slideshow by its length.
  if (mode_ == TFrameContentMode::Scene) return !document_ || document_->IsCurrentSlideshowEmpty();
  return !edited_ || EditedDuration() <= 0;
}

// ---- Loading ------------------------------------------------------------------------------------
void TFrameContextEditorForm::LoadContent() {
  // Entries are added in the document's order, so an item index of the list is used directly as a
  // slideshow index elsewhere. The player is created before ShowSlideshowThumbnail, which loads a
  // source into it and starts it.
  cbxSlideshow->Items()->Clear();
  const Integer count = document_ ? document_->GetSlideshowCount() : 0;
  for (Integer i = 0; i < count; ++i) cbxSlideshow->Items()->Add(document_->GetSlideshowName(i));
  ArrangeControls();
  Player->SetAspectMode(document_ ? document_->GetAspectSetting() : 3);
  Player->CreatePlayer(0);
  if (document_) Player->SetResizeMode(document_->GetResizeMode());
  ShowSlideshowThumbnail();
  if (cbxSlideshow->CanFocus()) cbxSlideshow->SetFocus();
}

void TFrameContextEditorForm::ShowSlideshowThumbnail() {
  if (!document_) return;
  // In Menu mode the frame index doubles as the slideshow index. An index outside the project's
  // list leaves the controls and the edited slideshow as they were.
  const int index = mode_ == TFrameContentMode::Menu ? frameIndex_ : document_->GetCurrentSlideshowIndex();
  if (index < 0 || index >= document_->GetSlideshowCount()) return;
  edited_ = document_->GetSlideshow(index);
  // Drops the photo of the slideshow shown before; otherwise a save could put it into this
  // slideshow's frame context.
  picture_.Reset();
  cbxSlideshow->SetItemIndex(index);
  const UnicodeString cover = document_->GetSlideshowCoverPicture(index);
  // A picture cover whose file no longer exists is shown as a time range instead.
  if (document_->GetSlideshowThumbMode(index) == 1 && !cover.empty() && WideFileExists(cover)) {
    // The text must be set before the click handler runs, as rbUseImageClick takes the path from
    // the edit box.
    beBackGroundImage->SetText(cover);
    rbUseImage->SetChecked(true);
    rbUseImageClick(rbUseImage);
  } else {
    rbUseVideo->SetChecked(true);
    LoadCoverRange();
    beBackGroundImage->SetText(UnicodeString());
    SetRangeControls(true);
    SetPosition(vbt->CutStartPos());
  }
  btnPlayClick(btnPlay);
}

// Reads the range from the project, so marker moves that were not saved are replaced by the stored
// values. The cuts must be in place before StopPlayback at the end, which moves the bar and the
// player to the cut start.
void TFrameContextEditorForm::LoadCoverRange() {
  if (!document_ || !edited_) return;
  Player->LoadSource(ElementOf(edited_.Get()).Get());
  TMediaTime start = -1, end = -1;
  document_->GetSlideshowThumbTime(edited_.Get(), start, end);
  // Both values still at -1 mean no range is stored: the project is told to set its default, which
  // is then read back.
  if (start == -1 && end == -1) {
    document_->ResetSlideshowThumbTime(edited_.Get());
    document_->GetSlideshowThumbTime(edited_.Get(), start, end);
  }
  if (mode_ == TFrameContentMode::Menu) {
    // With a start of 60 s and an end of 600 s the end becomes 420 s. The shortened end also goes
    // into the frame context, the cuts and the labels below.
    if (end - start >= kMaxCoverRange) end = start + kMaxCoverRange;
    if (contexts_)
      if (TDVDMenuPageFrameContextProperty* context = contexts_->Items(EditedIndex())) {
        context->SetEnd(end);
        context->SetStart(start);
      }
  }
  int cutStart = 0, cutEnd = 0;
  CoverRangeToCuts(start, end, EditedDuration(), cutStart, cutEnd);
  // The start marker is parked at the minimum first, so the new end is not set below a start left
  // from the slideshow before. With old cuts 60 to 80 and new cuts 10 to 30, setting the end first
  // would put 30 under a start of 60.
  vbt->SetCutStartPos(vbt->Min());
  vbt->SetCutEndPos(cutEnd);
  vbt->SetCutStartPos(cutStart);
  playStart_ = start;
  playEnd_ = end;
  ShowRangeLabels();
  StopPlayback();
}

void TFrameContextEditorForm::SetRangeControls(bool on) {
  // The picture box follows the radio button and not the argument, so callers must check the right
  // button before calling this.
  beBackGroundImage->SetEnabled(rbUseImage->Checked());
  // An empty slideshow keeps the range controls off even when they are asked for.
  const bool range = on && !EditedSlideshowEmpty();
  for (TControl* control : {static_cast<TControl*>(lblStart), static_cast<TControl*>(lblStartValue),
                            static_cast<TControl*>(lblEnd), static_cast<TControl*>(lblEndValue),
                            static_cast<TControl*>(vbt)})
    control->SetEnabled(range);
  vbt->SetShowCuts(range);
  btnPlay->SetEnabled(range);
}

void TFrameContextEditorForm::SetControlsEnabled(bool on) {
  for (int i = 0; i < ControlCount(); ++i) Controls(i)->SetEnabled(on);
  vbt->SetEnabled(on);
  btnPlay->SetEnabled(on);
  // The list stays usable so that the user can leave an empty slideshow again by choosing another.
  lblSlideshow->SetEnabled(true);
  cbxSlideshow->SetEnabled(true);
}

// ---- Choosing -----------------------------------------------------------------------------------
void TFrameContextEditorForm::beBackGroundImageButtonClick(TObject*) {
  UnicodeString path;
  if (!SelectPhotoFile(this, path, WideExtractFilePath(Trim(beBackGroundImage->Text())))) return;
  // The radio button is switched after the picture is accepted, so a refused file leaves the
  // earlier choice standing.
  if (!UsePicture(path)) return;
  rbUseImage->SetChecked(true);
  SetRangeControls(false);
}

void TFrameContextEditorForm::rbUseImageClick(TObject*) {
  if (Player->IsPlaying() || Player->State() == TPlayState::Paused) Player->Stop();
  SetRangeControls(false);
  const UnicodeString path = Trim(beBackGroundImage->Text());
  // With no path, or one that does not exist, the player keeps its present source until a picture
  // is chosen.
  if (!path.empty() && WideFileExists(path)) UsePicture(path);
}

bool TFrameContextEditorForm::UsePicture(const UnicodeString& path) {
  // A picture that cannot be read is refused where it is chosen, named with
  // why and the place it was chosen for (the menu's or the slideshow's).
  const TMediaPlace place = mode_ == TFrameContentMode::Menu ? TMediaPlace::Menu : TMediaPlace::Slideshow;
  if (RefuseUnreadablePicture(path, place)) {
    if (beBackGroundImage->CanFocus()) beBackGroundImage->SetFocus();
    return false;
  }
  // On refusal this method leaves picture_, the text and the player's source unchanged; they are
  // replaced together once the photo has been made. A missing document is refused with the same
  // message.
  TComPtr<IPhoto> photo;
  if (!document_ || !CreatePhotoWithThumbnail(photo, path, document_->GetResizeMode(), true,
                                              document_->IsWideAspect())) {
    ShowSkinMsgBox(GetLangString(u"INF_NotSupport"), 0);
    if (beBackGroundImage->CanFocus()) beBackGroundImage->SetFocus();
    return false;
  }
  // Only shown here: the cover changes when the content is saved, so a
  // dialog left with Cancel leaves the slideshow's cover as it was.
  picture_ = photo.As<ITimelineObj>();
  beBackGroundImage->SetText(path);
  Player->LoadSource(picture_.Get());
  Player->Pause();
  return true;
}

void TFrameContextEditorForm::rbUseVideoClick(TObject*) {
  SetRangeControls(true);
  LoadCoverRange();
}

void TFrameContextEditorForm::cbxSlideshowChange(TObject*) {
  // Must come first: edited_ still points to the slideshow being left, although the list already
  // shows the new entry.
  SaveFrameContent();
  const int entry = cbxSlideshow->ItemIndex();
  if (entry >= 0 && document_) {
    if (mode_ == TFrameContentMode::Menu) {
      frameIndex_ = entry;
      // Frame numbers start at 1 and list entries at 0, so the third entry is index 2 and frame 3.
      ShowMenuFrame(designer_, pages_, entry + 1);
    } else {
      document_->SetCurrentSlideshowIndex(entry);
    }
    // Done before the new cover is shown, so that SetRangeControls has the last word on the bar,
    // the time labels and the Play button.
    SetControlsEnabled(!document_->IsSlideshowEmpty(entry));
    ShowSlideshowThumbnail();
  }
  // ShowSlideshowThumbnail has just started the preview; after a choice from the list it is
  // stopped again and waits at the cut start.
  StopPlayback();
}

// ---- Saving -------------------------------------------------------------------------------------
void TFrameContextEditorForm::GiveFrameThumbnail(int index) {
  // The context is found by the index from 0 and the frame by its number from 1. If the pages have
  // no such frame, the picture stays in the context alone.
  TDVDMenuPageFrameContextProperty* context = contexts_ ? contexts_->Items(index) : nullptr;
  if (!context) return;
  if (TDVDMenuFrame* frame = FindMenuFrame(pages_, index + 1)) frame->Thumbnail()->SetGraphic(context->Thumbnail());
}

void TFrameContextEditorForm::SaveFrameContent() {
  const int index = EditedIndex();
  if (index < 0) return;
  const bool menu = mode_ == TFrameContentMode::Menu;
  TDVDMenuPageFrameContextProperty* context = menu && contexts_ ? contexts_->Items(index) : nullptr;
  const UnicodeString path = Trim(beBackGroundImage->Text());
  // A checked picture button without an existing file falls through to the range branch and is
  // saved as mode 0.
  if (rbUseImage->Checked() && !path.empty() && WideFileExists(path)) {
    document_->SetSlideshowThumbPath(path, index);
    document_->SetSlideshowThumbMode(1, index);
    if (context && picture_) {
      context->SetContent(picture_.Get());
      WideString thumbnail;
      if (const auto image = picture_.As<IThumbnailImage>()) image->GetThumbnailFile(&thumbnail);
      // Without a thumbnail file the context keeps the picture it had, and that one is handed to
      // the frame.
      if (!thumbnail.empty() && WideFileExists(thumbnail)) context->Thumbnail()->LoadFromFile(thumbnail);
      GiveFrameThumbnail(index);
    }
    // The stored range is left alone here, so going back to the video choice finds it again.
    return;
  }
  document_->SetSlideshowThumbMode(0, index);
  const double duration = double(EditedDuration());
  // Times are rebuilt from whole percents. Cuts 25 and 75 on a slideshow of 200 s give 50 s and
  // 150 s, and one marker step is worth 2 s.
  const TMediaTime start = RoundHalfEven(duration * vbt->CutStartPos() / 100.0);
  const TMediaTime end = RoundHalfEven(duration * vbt->CutEndPos() / 100.0);
  if (context) {
    context->SetStart(start);
    context->SetEnd(end);
    // The picture at the cut start is drawn into the context first, because GiveFrameThumbnail
    // passes on whatever the context holds.
    RenderSlideshowFrame(document_, edited_.Get(), *context->Thumbnail(), start, true);
    context->SetContent(ElementOf(edited_.Get()).Get());
    GiveFrameThumbnail(index);
  }
  // Stands outside the context block so that Scene mode, which has no context, stores its range
  // too.
  document_->SetSlideshowThumbTime(edited_.Get(), start, end);
}

void TFrameContextEditorForm::ApplyChanges() {
  SaveFrameContent();
  StopPlayback();
}

// ---- Preview ------------------------------------------------------------------------------------
void TFrameContextEditorForm::ShowPlayButton(bool play) {
  // Both buttons sit at the same place (see ArrangeControls), so exactly one of them is made
  // visible.
  btnPlay->SetVisible(play);
  btnPause->SetVisible(!play);
}

void TFrameContextEditorForm::SetPosition(int percent) {
  // While the flag is set PositionChanging returns at once. Without it, a change event raised by
  // this move would seek the player back to a rounded percent during playback.
  movingPosition_ = true;
  vbt->SetPosition(percent);
  movingPosition_ = false;
}

void TFrameContextEditorForm::btnPlayClick(TObject*) {
  if (!Player->GetSource()) return;
  // A player that is already running is not sought again; only the buttons are brought into line.
  if (!Player->IsPlaying()) {
    Player->Seek(vbt->Position(), true);
    Player->Play();
  }
  ShowPlayButton(false);
}

void TFrameContextEditorForm::btnPauseClick(TObject*) {
  Player->Pause();
  ShowPlayButton(true);
}

void TFrameContextEditorForm::btnStopClick(TObject*) { StopPlayback(); }

void TFrameContextEditorForm::StopPlayback() {
  Player->Stop();
  SetPosition(vbt->CutStartPos());
  // Seeking and redrawing need a source; the bar and the buttons are reset without one as well.
  if (Player->GetSource()) {
    Player->Seek(vbt->CutStartPos(), true);
    Player->Refresh();
  }
  ShowPlayButton(true);
}

void TFrameContextEditorForm::PlayerProgress() {
  // With a picture chosen there is no range to follow.
  if (!rbUseVideo->Checked()) return;
  const int position = int(RoundHalfEven(Player->Position()));
  // The test is "at or past", since progress events may jump over the exact percent. With the end
  // cut at 75, a position of 74.6 rounds to 75 and stops, while 74.5 rounds to 74 and plays on.
  if (position >= vbt->CutEndPos()) {
    StopPlayback();
    return;
  }
  SetPosition(position);
}

// The end of the source: stopped at the cut start, as the position never
// leaves the cut range (0 would start the next play outside it).
void TFrameContextEditorForm::PlayerComplete() { StopPlayback(); }

void TFrameContextEditorForm::ShowRangeLabels() {
  // The labels are worked out from the cuts and not from the stored times, so they show the range
  // a save would write.
  const double duration = double(EditedDuration());
  lblStartValue->SetCaption(FormatDuration100ns(RoundHalfEven(vbt->CutStartPos() / 100.0 * duration)));
  lblEndValue->SetCaption(FormatDuration100ns(RoundHalfEven(vbt->CutEndPos() / 100.0 * duration)));
}

void TFrameContextEditorForm::CutRangeChanging(int cut) {
  // SetPosition keeps PositionChanging out, so the seek to the marker has to be made here.
  SetPosition(cut);
  if (Player->GetSource()) Player->Seek(cut, true);
  ShowRangeLabels();
}

void TFrameContextEditorForm::CutButtonUp() {
  TMediaTime length = 0;
  // The length of what the player has loaded comes first; the slideshow's own length is used when
  // that gives nothing.
  if (const TComPtr<ITimelineObj> source = Player->GetSource()) source->GetDuration(&length);
  if (length <= 0) length = EditedDuration();
  TMediaTime start = TMediaTime(double(length) * vbt->CutStartPos() / 100.0);
  TMediaTime end = TMediaTime(double(length) * vbt->CutEndPos() / 100.0);
  // On a length of 1000 s, cuts 10 and 80 mean 100 s to 800 s; the end becomes 460 s and its
  // marker moves to 46. A length of 0 gives an empty range, so the division by it is not reached.
  if (end - start >= kMaxCoverRange) {
    end = start + kMaxCoverRange;
    vbt->SetCutEndPos(int(RoundHalfEven(double(end) / double(length) * 100.0)));
    ShowRangeLabels();
  }
  playStart_ = start;
  playEnd_ = end;
  Player->SetPlayRange(start, end);
  // The bar goes to the cut start before the play call, because btnPlayClick seeks a paused player
  // to the bar's position.
  SetPosition(vbt->CutStartPos());
  btnPlayClick(btnPlay);
}

void TFrameContextEditorForm::PositionChanging() {
  if (movingPosition_) return;
  // The position stays inside the cut range.
  const int clamped = std::clamp(vbt->Position(), vbt->CutStartPos(), std::max(vbt->CutStartPos(), vbt->CutEndPos()));
  if (clamped != vbt->Position()) SetPosition(clamped);
  if (Player->GetSource()) Player->Seek(clamped, true);
}

// ---- Layout -------------------------------------------------------------------------------------
void TFrameContextEditorForm::ArrangeControls() {
  // On a narrow parent the player gives up width (down to a minimum) so the
  // right-hand column keeps room for its captions; the bar and the times
  // follow the player.
  const int room = ClientWidth() - Player->Left() - 2 * kColumnGap - kColumnWant;
  Player->SetWidth(std::clamp(room, kMinPlayer, designPlayerWidth_));
  vbt->SetWidth(Player->Width());
  lblEndValue->SetLeft(Player->Left() + Player->Width() - lblEndValue->Width());
  lblEnd->SetLeft(lblEndValue->Left() - lblEnd->Width() - kLabelGap);
  const int column = Player->Left() + Player->Width() + kColumnGap;
  const int width = std::max(kMinColumn, ClientWidth() - column - kColumnGap);
  for (TControl* control : {static_cast<TControl*>(lblSlideshow), static_cast<TControl*>(cbxSlideshow),
                            static_cast<TControl*>(rbUseVideo), static_cast<TControl*>(rbUseImage),
                            static_cast<TControl*>(beBackGroundImage)})
    control->SetBounds(column, control->Top(), width, control->Height());
  // Worked out from top to bottom, as each position builds on the one set just before it.
  rbUseVideo->SetTop(cbxSlideshow->Top() + cbxSlideshow->Height() + kRadioGap);
  rbUseImage->SetTop(rbUseVideo->Top() + rbUseVideo->Height() + kRadioGap);
  beBackGroundImage->SetTop(rbUseImage->Top() + rbUseImage->Height() + kEditGap);
  // Centred under the player, wherever the player stands.
  const int left = Player->Left() + Player->Width() / 2 - btnPlay->Width() / 2;
  btnPlay->SetLeft(left);
  btnPause->SetLeft(left);
  btnStop->SetLeft(left + btnPlay->Width() + kButtonGap);
}

void TFrameContextEditorForm::SkinFrameResize(TObject*) { ArrangeControls(); }

// ---- Making it ----------------------------------------------------------------------------------
TFrameContextEditorForm* CreateFrameContextEditor(TWinControl* sheet, TDVDMenuPageFrameContextPropertyList* contexts,
                                                  int frameIndex, TNVProjDoc* document, int pageIndex,
                                                  TDVDMenuPageListEx* pages, TDVDMenuDesignFrame* designer) {
  auto* frame = static_cast<TFrameContextEditorForm*>(EmbedFrame(
      sheet, [](TComponent* owner) -> TCustomFrame* { return CreateSkinned<TFrameContextEditorForm>(owner); }));
  // The context goes in before loading, since LoadContent reads the document and the frame index
  // from it.
  frame->SetMenuContext(contexts, frameIndex, document, pageIndex, pages, designer);
  frame->LoadContent();
  return frame;
}

TFrameContextEditorForm* CreateFrameContextEditorForScene(TWinControl* parent, TNVProjDoc* document) {
  auto* frame = static_cast<TFrameContextEditorForm*>(EmbedFrame(
      parent, [](TComponent* owner) -> TCustomFrame* { return CreateSkinned<TFrameContextEditorForm>(owner); }));
  // The caller has to run LoadContent itself. Until then no slideshow is being edited, and a save
  // writes nothing.
  frame->SetSceneContext(document);
  return frame;
}
