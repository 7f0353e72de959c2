/*
 * Edits the background of one DVD menu page: loads the page's current background into a preview
 * player, lets the user switch between picture, colour, video and slideshow, and writes the choice
 * back with a background picture. A registered factory embeds the frame and hands it the document
 * and page property before loading, because loading returns early without them. Control handlers
 * all meet in three pieces of shared state: the selected kind, the play state and a flag marking
 * bar changes made by code. Cuts on the bar, seeks and player positions are percentages; they
 * become media times only for labels, the play range and the commit. The commit follows the source
 * in the player, not the selected kind.
 */
#include "menudesign/MenuBackgroundTab.h"

#include <cmath>
#include <memory>

#include "controls/ColorBoxEx.h"
#include "controls/KXComboBox.h"
#include "controls/KXEdit.h"
#include "controls/KXExtCtrls.h"
#include "controls/KXPanel.h"
#include "controls/KXRadioButton.h"
#include "controls/KXSkinButton.h"
#include "controls/KXTrackBar.h"
#include "menudesign/DVDMenuProperty.h"
#include "menudesign/EditDVDMenuForm.h"
#include "model/MediaFileProblems.h"
#include "model/players/PlayView.h"
#include "resources/ImportMgr.h"
#include "resources/ResEditUtils.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "controls/GlobalHelpers.h"
#include "core/LogUtils.h"
#include "core/MultiLang.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "model/NVProject.h"

namespace {

const TClassRegistration registration{TBackGroundSettingForm::StaticClass()};

constexpr TMediaTime kDefaultRangeLength = 60 * MediaTimeUnitsPerSecond;
constexpr TMediaTime kLongestRange = 360 * MediaTimeUnitsPerSecond;

// Under the default rounding mode nearbyint sends halves to the even neighbour, so 12.5 gives 12
// and 13.5 gives 14.
int RoundHalfEven(double value) { return int(std::nearbyint(value)); }

// Percent of length, rounded (0 for an empty length).
int PercentOf(TMediaTime time, TMediaTime length) {
  // Multiplying as double keeps the fraction until the final rounding: 60 s of 90 s is 66.67 and
  // gives 67. The length test also prevents a division by zero.
  return length > 0 ? RoundHalfEven(double(time) / double(length) * 100.0) : 0;
}

// The dialog's Background tab: the frame on its sheet, committed by the
// dialog and started on every show.
class TBackgroundTab : public IEditMenuTab {
public:
  explicit TBackgroundTab(TBackGroundSettingForm* frame) : frame_(frame) {}
  void TabShown() override { frame_->btnPlayClick(frame_); }
  void Commit() override { frame_->CommitBackground(); }

private:
  TBackGroundSettingForm* frame_;  // owned by the sheet
};

// The initializer exists for its side effect: it registers the factory during static
// initialization, and the bool only gives the lambda something to initialize.
const bool tabRegistered = [] {
  SetEditMenuTabFactory(TEditMenuTab::Background, [](const TEditMenuTabSite& site) -> std::unique_ptr<IEditMenuTab> {
    const TEditDVDMenuContext& context = *site.Context;
    TDVDMenuPageProperty* property =
        context.PageProperties ? context.PageProperties->Items(context.PageIndex) : nullptr;
    // Checked before the frame is created, so a page without a property or a document leaves
    // nothing behind on the sheet.
    if (!property || !context.Document) return nullptr;
    auto* frame = static_cast<TBackGroundSettingForm*>(EmbedFrame(site.Sheet, [](TComponent* owner) -> TCustomFrame* {
      return CreateSkinned<TBackGroundSettingForm>(owner);
    }));
    // Has to come before LoadBackgroundFrame, which reads both pointers: the resize mode comes
    // from the document, and LoadBackground does nothing if either is null.
    frame->SetPageProperty(context.Document, property);
    frame->BringToFront();
    frame->LoadBackgroundFrame();
    return std::make_unique<TBackgroundTab>(frame);
  });
  return true;
}();

}  // namespace

// Nothing else in this class assigns these pointers, while AfterConstruction and
// InitBackgroundPlayer use them without a null check. A control added to the class and used there
// needs its entry here too.
LUMIVO_PUBLISHED(TBackGroundSettingForm) {
  p.Field(u"Player", &TBackGroundSettingForm::Player)
   .Field(u"vbt", &TBackGroundSettingForm::vbt)
   .Field(u"lblStartEnd", &TBackGroundSettingForm::lblStartEnd)
   .Field(u"lblStartEndValue", &TBackGroundSettingForm::lblStartEndValue)
   .Field(u"lblEnd", &TBackGroundSettingForm::lblEnd)
   .Field(u"lblEndValue", &TBackGroundSettingForm::lblEndValue)
   .Field(u"btnPlay", &TBackGroundSettingForm::btnPlay)
   .Field(u"btnStop", &TBackGroundSettingForm::btnStop)
   .Field(u"rbUseSlideshow", &TBackGroundSettingForm::rbUseSlideshow)
   .Field(u"rbUseImage", &TBackGroundSettingForm::rbUseImage)
   .Field(u"rbUseVideo", &TBackGroundSettingForm::rbUseVideo)
   .Field(u"rbUseColor", &TBackGroundSettingForm::rbUseColor)
   .Field(u"cbxSlideshows", &TBackGroundSettingForm::cbxSlideshows)
   .Field(u"beBackGroundImage", &TBackGroundSettingForm::beBackGroundImage)
   .Field(u"beBackgroundVideo", &TBackGroundSettingForm::beBackgroundVideo)
   .Field(u"cbxBackgroundColor", &TBackGroundSettingForm::cbxBackgroundColor)
   .Field(u"pnlWarning", &TBackGroundSettingForm::pnlWarning)
   .Field(u"lblWarning", &TBackGroundSettingForm::lblWarning);
}

TBackGroundSettingForm::TBackGroundSettingForm(TComponent* owner) : TSkinFrame(owner) {}

TBackGroundSettingForm::~TBackGroundSettingForm() {
  // The controls outlive this body: nothing of theirs may call back here.
  if (Player) {
    // The handlers installed by AfterConstruction and InitBackgroundPlayer capture this, so one
    // that fired after the body would reach a destroyed frame. The null tests cover a frame whose
    // controls were never bound.
    Player->OnProgress = nullptr;
    Player->OnPlayComplete = nullptr;
    Player->OnPlayFailed = nullptr;
    Player->UnreadablePlace = nullptr;
  }
  if (vbt) vbt->ClearEvents();
  if (cbxSlideshows) cbxSlideshows->OnChange = nullptr;
  if (cbxBackgroundColor) cbxBackgroundColor->OnChange = nullptr;
  if (beBackGroundImage) beBackGroundImage->OnButtonClick = nullptr;
  if (beBackgroundVideo) beBackgroundVideo->OnButtonClick = nullptr;
}

void TBackGroundSettingForm::AfterConstruction() {
  // The base call comes first because the wiring below already dereferences the controls.
  TSkinFrame::AfterConstruction();
  TranslateFrame(this);
  // The kind is captured by value, so each radio button keeps its own after the loop variable is
  // gone.
  for (TMenuBackgroundKind kind : {TMenuBackgroundKind::Picture, TMenuBackgroundKind::Color,
                                   TMenuBackgroundKind::Video, TMenuBackgroundKind::Slideshow})
    RadioOf(kind)->OnClick = [this, kind](TObject*) { SelectKind(kind); };
  btnPlay->OnClick = [this](TObject* s) { btnPlayClick(s); };
  btnStop->OnClick = [this](TObject* s) { btnStopClick(s); };
  beBackGroundImage->OnButtonClick = [this](TObject* s) { beBackGroundImageButtonClick(s); };
  beBackgroundVideo->OnButtonClick = [this](TObject* s) { beBackgroundVideoButtonClick(s); };
  cbxSlideshows->OnChange = [this](TObject* s) { cbxSlideshowsChange(s); };
  cbxBackgroundColor->OnChange = [this](TObject* s) { cbxBackgroundColorChange(s); };
  vbt->SetCutRangeSlide(true);
  vbt->OnCutRangeChanging = [this](TKXVideoTrackBar* s, TCutPointer which) { vbtCutRangeChanging(s, which); };
  vbt->OnCutButtonDown = [this](TObject* s) { vbtCutButtonDown(s); };
  vbt->OnCutButtonUp = [this](TObject* s) { vbtCutButtonUp(s); };
  vbt->OnChanging = [this](TObject* s) { vbtChanging(s); };
  vbt->OnTrackButtonDown = [this](TObject* s) { vbtTrackButtonDown(s); };
  vbt->OnTrackButtonUp = [this](TObject* s) { vbtTrackButtonUp(s); };
}

void TBackGroundSettingForm::SetPageProperty(TNVProjDoc* doc, TDVDMenuPageProperty* property) {
  doc_ = doc;
  property_ = property;
}

TKXRadioButton* TBackGroundSettingForm::RadioOf(TMenuBackgroundKind kind) const {
  // The switch covers every enumerator; the return after it answers only for a value cast from
  // outside the enumeration.
  switch (kind) {
    case TMenuBackgroundKind::Picture: return rbUseImage;
    case TMenuBackgroundKind::Color: return rbUseColor;
    case TMenuBackgroundKind::Video: return rbUseVideo;
    case TMenuBackgroundKind::Slideshow: return rbUseSlideshow;
  }
  return rbUseImage;
}

// ---- Loading ----------------------------------------------------------------------------------

void TBackGroundSettingForm::LoadBackgroundFrame() {
  // The player is prepared first because LoadBackground ends in SelectKind, which loads the source
  // into it and may start seeking.
  InitBackgroundPlayer();
  LoadBackground();
}

void TBackGroundSettingForm::InitBackgroundPlayer() {
  Player->SetAspectMode(GetProjectWizardAspect() == 3 ? 3 : 2);
  Player->OnProgress = [this](TObject* s) { PlayerProgress(s); };
  Player->OnPlayComplete = [this](TObject* s) { PlayerComplete(s); };
  // A failed playback ends like a stop, so the play state and the buttons do not stay on playing.
  Player->OnPlayFailed = [this](TObject*) { StopPreview(); };
  // A slideshow played as the background plays the slideshow's own photos.
  Player->UnreadablePlace = [this](const UnicodeString&) {
    return Player->GetSource().As<ITimeline>() ? TMediaPlace::Slideshow : TMediaPlace::Menu;
  };
  Player->CreatePlayer(0);
  if (doc_) Player->SetResizeMode(doc_->GetResizeMode());
}

void TBackGroundSettingForm::LoadBackground() {
  // Without a document or a property the fields keep their initial values and the preview colour
  // file stays unnamed.
  if (!doc_ || !property_) return;
  previewColorFile_ = WideIncludeTrailingBackslash(TempFolder) + u"PreviewColor.jpg";
  cbxSlideshows->Items()->Clear();
  for (Integer i = 0, n = doc_->GetSlideshowCount(); i < n; ++i) cbxSlideshows->Items()->Add(doc_->GetSlideshowName(i));
  cbxSlideshows->SetItemIndex(doc_->GetSlideshowCount() > 0 ? 0 : -1);
  slideshow_ = doc_->GetSlideshow(0);

  ITimelineObj* background = property_->Background.Get();
  // The type of the element decides the kind, tried as video, then slideshow, then colour.
  // Whatever remains, a null background included, is treated as a picture. In the ranged branches
  // the stored range must be set before SelectKind, which puts it on the bar.
  if (property_->Background.As<IVideo>()) {
    video_ = TComPtr<ITimelineObj>(background);
    beBackgroundVideo->SetText(GetMediaFileName(background));
    const TMediaTime length = GetObjectClipLength(background);
    // Times become whole percentages, so a commit may give back a slightly different time: a start
    // of 10 s in a 120 s clip is 8.33, kept as 8, and is committed as 9.6 s.
    videoRange_ = {PercentOf(property_->BackgroundStart, length), PercentOf(property_->BackgroundEnd, length)};
    rbUseVideo->SetChecked(true);
    SelectKind(TMenuBackgroundKind::Video);
  } else if (const TComPtr<ITimeline> slideshow = property_->Background.As<ITimeline>()) {
    const Integer index = doc_->IndexOfSlideshow(slideshow.Get());
    // A slideshow that the document does not list leaves the combo box on its earlier selection,
    // but slideshow_ still takes the page's own one.
    if (index >= 0) cbxSlideshows->SetItemIndex(index);
    slideshow_ = slideshow;
    const TMediaTime duration = SlideshowDuration();
    slideshowRange_ = {PercentOf(property_->BackgroundStart, duration), PercentOf(property_->BackgroundEnd, duration)};
    rbUseSlideshow->SetChecked(true);
    SelectKind(TMenuBackgroundKind::Slideshow);
  } else if (const TComPtr<IColorMedia> colour = property_->Background.As<IColorMedia>()) {
    color_ = TComPtr<ITimelineObj>(background);
    Cardinal c1 = 0, c2 = 0, c3 = 0;
    Integer direction = 0;
    colour->GetColors(&c1, &c2, &c3, &direction);
    cbxBackgroundColor->SetSelected(TColor(ArgbToColor(c1)));
    rbUseColor->SetChecked(true);
    SelectKind(TMenuBackgroundKind::Color);
  } else {
    picture_ = TComPtr<ITimelineObj>(background);
    // A page with no background has no element to ask for a file name, so the field is emptied
    // instead.
    beBackGroundImage->SetText(background ? GetMediaFileName(background) : UnicodeString());
    rbUseImage->SetChecked(true);
    SelectKind(TMenuBackgroundKind::Picture);
  }
}

// ---- Lengths and ranges -----------------------------------------------------------------------

TMediaTime TBackGroundSettingForm::SlideshowDuration() const {
  // Stays 0 when no slideshow is set, and the callers rely on that: PercentOf gives 0 and the
  // labels show a zero time.
  TMediaTime duration = 0;
  if (slideshow_) slideshow_->GetDuration(&duration);
  return duration;
}

TMediaTime TBackGroundSettingForm::RangeLength() const {
  // Goes by kind_, so SelectKind must change kind_ before it sets the bar; otherwise the labels
  // would be reckoned on the length of the kind being left.
  if (kind_ == TMenuBackgroundKind::Video) return video_ ? GetObjectClipLength(video_.Get()) : 0;
  return SlideshowDuration();
}

TMediaTime TBackGroundSettingForm::LimitLength() const {
  if (kind_ == TMenuBackgroundKind::Video) return video_ ? GetObjectSourceLength(video_.Get()) : 0;
  return SlideshowDuration();
}

TPercentRange& TBackGroundSettingForm::RangeOfKind() {
  // Returns a reference so that callers write straight into the stored range. Any kind but Video
  // yields the slideshow's range, so callers test Ranged first.
  return kind_ == TMenuBackgroundKind::Video ? videoRange_ : slideshowRange_;
}

void TBackGroundSettingForm::SetBar(const TPercentRange& range, int position) {
  // While the flag is set, vbtCutRangeChanging and vbtChanging return at once, so placing the cuts
  // neither moves the position nor seeks the player. That also skips their label update, hence the
  // explicit ShowRangeLabels at the end.
  settingBar_ = true;
  // Widen first so that neither cut is refused by the other.
  vbt->SetCutStartPos(vbt->Min());
  // Going from 60-80 to 10-20 without widening, the new end of 20 would meet a start still at 60.
  vbt->SetCutEndPos(vbt->Max());
  vbt->SetCutEndPos(range.End);
  vbt->SetCutStartPos(range.Start);
  vbt->SetPosition(position);
  settingBar_ = false;
  ShowRangeLabels();
}

void TBackGroundSettingForm::ShowRangeLabels() {
  const TMediaTime d = RangeLength();
  // A cut at 25 on a 120 s clip shows 30 s. The labels read the bar, not the stored range, so they
  // follow a drag before it is released.
  lblStartEndValue->SetCaption(FormatDuration100ns(TMediaTime(double(d) * vbt->CutStartPos() / 100.0)));
  lblEndValue->SetCaption(FormatDuration100ns(TMediaTime(double(d) * vbt->CutEndPos() / 100.0)));
}

void TBackGroundSettingForm::SetDefaultRange(TMediaTime length) {
  // The range opens on the first minute, or on the whole length if that is shorter: 240 s gives 0
  // to 25, 45 s gives 0 to 100. Only the bar is set here; callers store the range through
  // ApplyLengthLimit.
  const int end = length > kDefaultRangeLength ? PercentOf(kDefaultRangeLength, length) : 100;
  SetBar({0, end}, 0);
}

void TBackGroundSettingForm::ApplyLengthLimit() {
  if (!Ranged()) return;
  TPercentRange& range = RangeOfKind();
  // Copies the bar into the stored range even when no limit applies, which makes this the step
  // that keeps a finished drag.
  range = {vbt->CutStartPos(), vbt->CutEndPos()};
  const TMediaTime d = RangeLength();
  // The integer division drops the fraction of a second, so a range of 360.9 s still counts as 360
  // and passes.
  const Int64 seconds = Int64(std::nearbyint(double(d) * (range.End - range.Start) / 100.0)) / MediaTimeUnitsPerSecond;
  if (seconds <= kLongestRange / MediaTimeUnitsPerSecond) {
    pnlWarning->SetVisible(false);
    return;
  }
  pnlWarning->SetVisible(true);
  const TMediaTime limit = LimitLength();
  // With clip and source both 1200 s long and cuts at 10 and 80, the range is 840 s. Six minutes
  // are 30 percent, so the stored end becomes 40 while the bar stays at 80. The test on limit
  // avoids dividing by zero.
  if (limit > 0) range.End = RoundHalfEven(double(kLongestRange) / double(limit) * 100.0) + range.Start;
}

// ---- Kinds ------------------------------------------------------------------------------------

void TBackGroundSettingForm::SelectKind(TMenuBackgroundKind kind) {
  // Saves the cuts of the kind being left. This has to precede the change of kind_, since both
  // Ranged and RangeOfKind go by it.
  if (kindChosen_ && Ranged()) RangeOfKind() = {vbt->CutStartPos(), vbt->CutEndPos()};
  if (playState_ != 2) StopPreview();
  // Everything but the radio buttons and skin buttons is switched off, and each case below turns
  // its own controls back on. The play and stop buttons get their state after the switch.
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* control = Controls(i);
    if (!dynamic_cast<TKXRadioButton*>(control) && !dynamic_cast<TKXSkinButton*>(control)) control->SetEnabled(false);
  }
  kind_ = kind;
  kindChosen_ = true;
  const auto enableRangeLabels = [this] {
    for (TKXLabel* label : {lblStartEnd, lblStartEndValue, lblEnd, lblEndValue}) label->SetEnabled(true);
  };
  bool preview = false;
  switch (kind) {
    case TMenuBackgroundKind::Picture:
      if (picture_) Player->LoadSource(picture_.Get());
      ShowStopped();
      beBackGroundImage->SetEnabled(true);
      break;
    case TMenuBackgroundKind::Color:
      // The colour element is made on the first visit only and may stay null if creation fails,
      // which is why it is tested again.
      if (!color_) color_ = MakeColorElement(cbxBackgroundColor->Selected());
      if (color_) {
        Player->LoadSource(color_.Get());
        Player->Pause();
      }
      ShowStopped();
      cbxBackgroundColor->SetEnabled(true);
      break;
    case TMenuBackgroundKind::Video:
      enableRangeLabels();
      if (video_) {
        Player->LoadSource(video_.Get());
        Player->Pause();
        // Relies on kind_ already being Video, because the labels written by SetBar use that
        // clip's length.
        SetBar(videoRange_, videoRange_.Start);
      } else {
        lblEndValue->SetCaption(u"00:00:00");
      }
      ShowStopped();
      beBackgroundVideo->SetEnabled(true);
      // The bar and the buttons are enabled only if the file named in the field still exists; the
      // element itself has been loaded either way.
      preview = WideFileExists(Trim(beBackgroundVideo->Text()));
      break;
    case TMenuBackgroundKind::Slideshow:
      enableRangeLabels();
      if (slideshow_) Player->LoadSource(slideshow_.As<ITimelineObj>().Get());
      // A range of 0 to 0 means that none was stored yet, so the slideshow starts with the default
      // first minute.
      if (slideshowRange_ != TPercentRange{}) {
        SetBar(slideshowRange_, slideshowRange_.Start);
      } else {
        SetDefaultRange(SlideshowDuration());
        ApplyLengthLimit();
      }
      // Replaces the cut end that SetBar has just shown with the full duration. The next drag of a
      // cut runs ShowRangeLabels and brings the cut's time back.
      lblEndValue->SetCaption(FormatDuration100ns(SlideshowDuration()));
      cbxSlideshows->SetEnabled(true);
      ShowStopped();
      preview = true;
      break;
  }
  for (TControl* control : std::initializer_list<TControl*>{vbt, btnPlay, btnStop}) control->SetEnabled(preview);
}

// Returns null if no colour element can be created. Otherwise it sets the first colour, keeps the
// element's other colours and direction, and draws the result to the preview file at 640x360 for a
// wide project or 120x90 for others. The file must be written before the element loads it, and
// every colour reuses the same file, whose name LoadBackground sets.
TComPtr<ITimelineObj> TBackGroundSettingForm::MakeColorElement(TColor colour) {
  TComPtr<ITimelineObj> element;
  if (!CreateColorMedia(element)) return {};
  if (const TComPtr<IColorMedia> colours = element.As<IColorMedia>()) {
    Cardinal c1 = 0, c2 = 0, c3 = 0;
    Integer direction = 0;
    colours->GetColors(&c1, &c2, &c3, &direction);
    // ColorToRGB comes first because a TColor may be a system colour constant, which has to be
    // resolved to real components before conversion.
    colours->SetColors(ColorToArgb(Cardinal(ColorToRGB(colour))), c2, c3, direction);
    colours->SetFillType(1);
    const bool wide = doc_ && doc_->IsWideAspect();
    WideForceDirectories(WideExtractFilePath(previewColorFile_));
    colours->WriteColorPicture(previewColorFile_, wide ? 640 : 120, wide ? 360 : 90);
  }
  if (const TComPtr<IAVMedia> media = element.As<IAVMedia>()) media->LoadFile(previewColorFile_);
  else if (const TComPtr<IThumbnailImage> thumbnail = element.As<IThumbnailImage>())
    thumbnail->SetThumbnailPath(previewColorFile_);
  return element;
}

// ---- Choosing ---------------------------------------------------------------------------------

void TBackGroundSettingForm::ShowUnsupported(const UnicodeString& logFormat, const UnicodeString& path,
                                             const char16_t* message, TWinControl* focus) {
  LogInfo(Format(logFormat, {path}));
  ShowSkinMsgBox(GetLangString(message), 0);
  if (focus->CanFocus()) focus->SetFocus();
}

void TBackGroundSettingForm::beBackGroundImageButtonClick(TObject*) {
  UnicodeString path;
  // The dialog opens in the folder of the current picture. This and every later refusal returns
  // before a member changes, so the former picture stays in use.
  if (!SelectPhotoFile(this, path, WideExtractFilePath(Trim(beBackGroundImage->Text())))) return;
  // A picture that cannot be read is refused here, named with why: the
  // menu never keeps it.
  if (RefuseUnreadablePicture(path, TMediaPlace::Menu)) {
    if (beBackGroundImage->CanFocus()) beBackGroundImage->SetFocus();
    return;
  }
  TComPtr<IPhoto> photo;
  if (!CreatePhotoMedia(photo, path)) {
    ShowUnsupported(u"Error: Photo %s is not support!", path, u"INF_NotSupport", beBackGroundImage);
    return;
  }
  // CommitBackground reads this flag to drop the template mark from the page.
  pictureChosen_ = true;
  picture_ = photo.As<ITimelineObj>();
  beBackGroundImage->SetText(GetMediaFileName(picture_.Get()));
  Player->LoadSource(picture_.Get());
  Player->Refresh();
}

void TBackGroundSettingForm::beBackgroundVideoButtonClick(TObject*) {
  UnicodeString path;
  if (!SelectVideoFile(this, path, WideExtractFilePath(Trim(beBackgroundVideo->Text())))) return;
  // Tested before the element is created, so a refused path leaves the current video, range and
  // preview as they were.
  if (!IsAnsiSafeText(path)) {
    ShowSkinMsgBox(GetLangString(u"INF_NotSupportUnicodeFile"), 0);
    return;
  }
  TComPtr<IVideo> video;
  if (!CreateVideoMedia(video, path)) {
    ShowUnsupported(u"Error: video %s is not support!", path, u"INF_FileNotSupport", beBackgroundVideo);
    return;
  }
  videoChosen_ = true;
  video_ = video.As<ITimelineObj>();
  beBackgroundVideo->SetText(GetMediaFileName(video_.Get()));
  // SelectKind leaves the bar and the buttons disabled when no existing file is named, so a newly
  // accepted video has to enable them itself.
  for (TControl* control : std::initializer_list<TControl*>{vbt, lblStartEnd, lblStartEndValue, lblEnd, lblEndValue,
                                                              btnStop, btnPlay})
    control->SetEnabled(true);
  // Stops the old source before the new one is loaded; StopPreview seeks whatever the player holds
  // at that moment.
  StopPreview();
  Player->LoadSource(video_.Get());
  SetDefaultRange(GetObjectClipLength(video_.Get()));
  lblEndValue->SetCaption(FormatDuration100ns(GetObjectSourceLength(video_.Get())));
  // Choosing a video acts like releasing a cut: the default range is handed to the player, stored,
  // and played at once.
  CutReleased();
}

void TBackGroundSettingForm::cbxSlideshowsChange(TObject*) {
  StopPreview();
  slideshow_ = doc_ ? doc_->GetSlideshow(cbxSlideshows->ItemIndex()) : TComPtr<ITimeline>();
  lblEndValue->SetCaption(FormatDuration100ns(SlideshowDuration()));
  Player->Pause();
  if (slideshow_) Player->LoadSource(slideshow_.As<ITimelineObj>().Get());
  // The range is reset rather than carried over, since percentages of the former slideshow would
  // mean different times in this one. Unlike a new video, a new slideshow does not start playing.
  SetDefaultRange(SlideshowDuration());
  ApplyLengthLimit();
}

void TBackGroundSettingForm::cbxBackgroundColorChange(TObject*) {
  const TComPtr<ITimelineObj> colour = MakeColorElement(cbxBackgroundColor->Selected());
  // If no element can be made, the former colour stays both in color_ and in the player.
  if (!colour) return;
  color_ = colour;
  Player->LoadSource(color_.Get());
  Player->Pause();
}

// ---- The range bar ----------------------------------------------------------------------------

void TBackGroundSettingForm::vbtCutRangeChanging(TKXVideoTrackBar*, int cutPointer) {
  if (settingBar_ || !Ranged()) return;
  settingBar_ = true;
  // The position follows the cut being dragged. The flag keeps this move from reaching
  // vbtChanging, which would seek the player at each step.
  vbt->SetPosition(cutPointer == cpCutEnd ? vbt->CutEndPos() : vbt->CutStartPos());
  settingBar_ = false;
  ShowRangeLabels();
}

void TBackGroundSettingForm::vbtCutButtonDown(TObject*) {
  if (!Ranged()) return;
  Player->Pause();
  // Only a running preview becomes paused; a stopped one stays stopped. Either way, releasing the
  // cut plays the range if there is a source.
  if (playState_ == 0) playState_ = 1;
}

void TBackGroundSettingForm::vbtCutButtonUp(TObject*) {
  if (Ranged()) CutReleased();
}

void TBackGroundSettingForm::CutReleased() {
  const bool source = PlayerHasSource();
  if (source) {
    const TMediaTime n = GetObjectSourceLength(Player->GetSource().Get());
    // Percentages become times of the player's source: cuts at 25 and 75 on 120 s give 30 s to 90
    // s. The player receives the cuts as dragged, while the length limit below shortens only the
    // stored end.
    Player->SetPlayRange(TMediaTime(double(n) * vbt->CutStartPos() / 100.0),
                         TMediaTime(double(n) * vbt->CutEndPos() / 100.0));
  }
  settingBar_ = true;
  vbt->SetPosition(vbt->CutStartPos());
  settingBar_ = false;
  // The range is kept (and limited) even where no player could preview it.
  ApplyLengthLimit();
  if (source) PlayRangeFromStart();
}

void TBackGroundSettingForm::vbtChanging(TObject*) {
  // The flag breaks a loop: PlayerProgress moves the bar during playback, and without this test
  // each such move would seek the player again.
  if (settingBar_ || !Ranged() || !PlayerHasSource()) return;
  Player->Seek(vbt->Position(), false);
}

void TBackGroundSettingForm::vbtTrackButtonDown(TObject*) {
  LogInfo(u"TrackButtonDown");
  // Unlike a cut, the thumb also turns a stopped preview into a paused one. vbtTrackButtonUp plays
  // only from that state, so dragging the thumb starts playback even after a stop.
  if (playState_ != 1) {
    Player->Pause();
    playState_ = 1;
  }
}

void TBackGroundSettingForm::vbtTrackButtonUp(TObject*) {
  if (playState_ != 1 || !Ranged() || !PlayerHasSource()) return;
  Player->Seek(vbt->Position(), false);
  Player->Play();
  ShowPlaying();
}

// ---- Preview ----------------------------------------------------------------------------------

bool TBackGroundSettingForm::PlayerHasSource() const { return bool(Player->GetSource()); }

// Changes only the state and the buttons; callers deal with the player themselves.
void TBackGroundSettingForm::ShowStopped() {
  playState_ = 2;
  btnPlay->SetVisible(true);
  btnStop->SetVisible(false);
}

void TBackGroundSettingForm::ShowPlaying() {
  playState_ = 0;
  btnPlay->SetVisible(false);
  btnStop->SetVisible(true);
}

void TBackGroundSettingForm::PlayRangeFromStart() {
  // The bar moves silently because the seek that follows positions the player explicitly.
  settingBar_ = true;
  vbt->SetPosition(vbt->CutStartPos());
  settingBar_ = false;
  Player->Seek(vbt->CutStartPos(), true);
  Player->Play();
  ShowPlaying();
}

// Also run each time the tab is shown, with the frame as sender, so a ranged background with a
// source starts by itself. Pictures and colours are only rewound, and they, like a ranged kind
// without a source, end up in the stopped state.
void TBackGroundSettingForm::btnPlayClick(TObject*) {
  if (Ranged()) {
    if (PlayerHasSource()) {
      PlayRangeFromStart();
      return;
    }
  } else {
    Player->Pause();
    Player->Seek(0, true);
  }
  ShowStopped();
}

void TBackGroundSettingForm::StopPreview() {
  Player->Stop();
  settingBar_ = true;
  vbt->SetPosition(vbt->CutStartPos());
  settingBar_ = false;
  // After the stop, the player is paused at the cut start and redrawn, so the first frame of the
  // range is shown. Without a source only the bar and the buttons are reset.
  if (PlayerHasSource()) {
    Player->Pause();
    Player->Seek(vbt->CutStartPos(), true);
    Player->Refresh();
  }
  ShowStopped();
}

void TBackGroundSettingForm::btnStopClick(TObject*) { StopPreview(); }

void TBackGroundSettingForm::PlayerProgress(TObject*) {
  // Progress that arrives after a pause or a stop is ignored, so it cannot pull the thumb away
  // from where the user or StopPreview put it.
  if (playState_ != 0 || !Ranged()) return;
  const int position = int(std::lround(Player->Position()));
  settingBar_ = true;
  vbt->SetPosition(position);
  settingBar_ = false;
  // The rounded position is compared, so with the end at 75 the preview stops from 74.5 on.
  if (position >= vbt->CutEndPos()) StopPreview();
}

void TBackGroundSettingForm::PlayerComplete(TObject*) {
  // PlayerProgress may already have stopped the preview at the cut end, in which case there is
  // nothing left to do.
  if (playState_ == 0) StopPreview();
}

// ---- Committing -------------------------------------------------------------------------------

bool TBackGroundSettingForm::CommitBackground() {
  if (!property_ || !doc_) return false;
  // The kind the player shows.
  const TComPtr<ITimelineObj> shown = Player->GetSource();
  // An empty player, or a source that is none of the three types below, counts as a picture.
  TMenuBackgroundKind kind = TMenuBackgroundKind::Picture;
  if (shown.As<IVideo>()) kind = TMenuBackgroundKind::Video;
  else if (shown.As<ITimeline>()) kind = TMenuBackgroundKind::Slideshow;
  else if (shown.As<IColorMedia>()) kind = TMenuBackgroundKind::Color;
  // Brings the radio button in line with the source, which may differ from the selected kind if
  // that kind had no element to load.
  RadioOf(kind)->SetChecked(true);
  StopPreview();
  kind_ = kind;

  TDVDMenuPageProperty& p = *property_;
  switch (kind) {
    case TMenuBackgroundKind::Slideshow: {
      const TMediaTime duration = SlideshowDuration();
      p.Background = slideshow_.As<ITimelineObj>();
      // Uses the stored range, not the bar, so an end shortened by ApplyLengthLimit is what
      // reaches the page. A start of 25 on 120 s becomes 30 s.
      p.BackgroundStart = TMediaTime(std::nearbyint(slideshowRange_.Start / 100.0 * double(duration)));
      p.BackgroundEnd = TMediaTime(std::nearbyint(double(duration) * slideshowRange_.End / 100.0));
      p.TemplateBackground = false;
      break;
    }
    case TMenuBackgroundKind::Video: {
      const TMediaTime length = GetObjectClipLength(video_.Get());
      p.Background = video_;
      p.BackgroundStart = TMediaTime(std::nearbyint(videoRange_.Start / 100.0 * double(length)));
      p.BackgroundEnd = TMediaTime(std::nearbyint(double(length) * videoRange_.End / 100.0));
      // The flag can only be cleared here, never set: a page already without it stays so,
      // whichever video is stored.
      if (p.TemplateBackground) p.TemplateBackground = !videoChosen_;
      break;
    }
    case TMenuBackgroundKind::Picture:
      p.Background = picture_;
      if (p.TemplateBackground) p.TemplateBackground = !pictureChosen_;
      break;
    case TMenuBackgroundKind::Color:
      p.Background = color_;
      p.TemplateBackground = false;
      break;
  }

  const bool wide = doc_->IsWideAspect();
  // 768x432 is 16:9 and 768x576 is 4:3.
  const Integer width = 768, height = wide ? 432 : 576;
  // Every picture goes into the project's temporary folder, which goes with
  // the project; the designer makes a missing one again from the
  // background and deletes a page's picture it replaces. A colour's picture
  // is named after the colour and size, so committing it again (every tab
  // change and the closing commit) rewrites one file instead of adding one.
  UnicodeString name = NewGuidName(u".jpg");
  // For a plain colour of FF112233 in a wide project the name is MenuColorFF112233_768x432.jpg.
  // Other backgrounds keep the fresh GUID name.
  if (const TComPtr<IColorMedia> colour = p.Background.As<IColorMedia>()) {
    Cardinal c1 = 0, c2 = 0, c3 = 0;
    Integer direction = 0, fill = 1;
    colour->GetColors(&c1, &c2, &c3, &direction);
    colour->GetFillType(&fill);
    // A plain colour is named by its colour; a gradient by all it is made of.
    UnicodeString look = IntToHex(c1, 8);
    if (fill != 1) look += u"_" + IntToStr(fill) + u"_" + IntToHex(c2, 8) + u"_" + IntToHex(c3, 8) + u"_" + IntToStr(direction);
    name = u"MenuColor" + look + u"_" + IntToStr(width) + u"x" + IntToStr(height) + u".jpg";
  }
  const UnicodeString path = WideIncludeTrailingBackslash(TempFolder) + name;
  WideForceDirectories(WideExtractFilePath(path));
  // The page property has been updated by now, so a false result means only that the picture was
  // not written; the new background stays stored.
  return WriteBackgroundPicture(p, path, doc_->GetResizeMode(), width, height);
}
