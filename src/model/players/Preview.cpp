/*
 * Runs the disc preview: one TPreviewPlayer shows either a menu page or a title, and the buttons,
 * digit keys and seek bar steer it. Clicks change the play state or choose a source, and player
 * events come back through the lambdas set in AfterConstruction. mode_ tells menu from title.
 * selectedTitle_ and playingTitle_ count titles from 1, with -1 for none, while titleIndex_ and
 * the document lookups count from 0. The current menu page is not kept here but in the document's
 * menu manager. The player has to be given the menu project through SetDocument, which
 * PreparePreview repeats after a reset.
 */
#include "model/players/Preview.h"

#include "controls/KXButton.h"
#include "controls/KXExtCtrls.h"
#include "controls/KXGroupBox.h"
#include "controls/KXPanel.h"
#include "controls/KXSkinButton.h"
#include "controls/KXTrackBar.h"
#include "core/AppMessages.h"
#include "core/LogUtils.h"
#include "core/MultiLang.h"
#include "core/StartupPaths.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/user/Windows.h"
#include "platform/vcl/Forms.h"
#include "model/MissingMedia.h"
#include "model/NVProject.h"

namespace {

constexpr char16_t kZeroTime[] = u"00:00:00";

}  // namespace

UnicodeString FormatPreviewTime(TMediaTime time) {
  // Zero and negative times show as 00:00:00, and fractions of a second are cut off. 3725 seconds
  // give 3725/3600 = 1, 62 % 60 = 2 and 3725 % 60 = 5, so 01:02:05. Hours do not wrap: 100 hours
  // show as 100:00:00.
  const Int64 seconds = time > 0 ? time / MediaTimeUnitsPerSecond : 0;
  return Format(u"%.2d:%.2d:%.2d", {Integer(seconds / 3600), Integer(seconds / 60 % 60), Integer(seconds % 60)});
}

LUMIVO_PUBLISHED(TPreviewFrame) {
  p.Field(u"gbPreview", &TPreviewFrame::gbPreview)
   .Field(u"pnlClient", &TPreviewFrame::pnlClient)
   .Field(u"PreviewPlayer", &TPreviewFrame::PreviewPlayer)
   .Field(u"vtbPlayProcess", &TPreviewFrame::vtbPlayProcess)
   .Field(u"lblMinLen", &TPreviewFrame::lblMinLen)
   .Field(u"lblMaxLen", &TPreviewFrame::lblMaxLen)
   .Field(u"imgHint", &TPreviewFrame::imgHint)
   .Field(u"lblHint", &TPreviewFrame::lblHint)
   .Field(u"pnlControl", &TPreviewFrame::pnlControl)
   .Field(u"btnNum0", &TPreviewFrame::btnNum0)
   .Field(u"btnNum1", &TPreviewFrame::btnNum1)
   .Field(u"btnNum2", &TPreviewFrame::btnNum2)
   .Field(u"btnNum3", &TPreviewFrame::btnNum3)
   .Field(u"btnNum4", &TPreviewFrame::btnNum4)
   .Field(u"btnNum5", &TPreviewFrame::btnNum5)
   .Field(u"btnNum6", &TPreviewFrame::btnNum6)
   .Field(u"btnNum7", &TPreviewFrame::btnNum7)
   .Field(u"btnNum8", &TPreviewFrame::btnNum8)
   .Field(u"btnNum9", &TPreviewFrame::btnNum9)
   .Field(u"btnNum10", &TPreviewFrame::btnNum10)
   .Field(u"btnPlay", &TPreviewFrame::btnPlay)
   .Field(u"btnPause", &TPreviewFrame::btnPause)
   .Field(u"btnStop", &TPreviewFrame::btnStop)
   .Field(u"btnPrevious", &TPreviewFrame::btnPrevious)
   .Field(u"btnNext", &TPreviewFrame::btnNext)
   .Field(u"btnMenu", &TPreviewFrame::btnMenu)
   .Field(u"btnback", &TPreviewFrame::btnback)
   .Field(u"btnOk", &TPreviewFrame::btnOk)
   .Field(u"btnLeft", &TPreviewFrame::btnLeft)
   .Field(u"btnTop", &TPreviewFrame::btnTop)
   .Field(u"btnRight", &TPreviewFrame::btnRight)
   .Field(u"btnBottom", &TPreviewFrame::btnBottom)
   .Field(u"btnMenuEdit", &TPreviewFrame::btnMenuEdit)
   .Method(u"FrameResize", &TPreviewFrame::FrameResize)
   .Method(u"btnNumClick", &TPreviewFrame::btnNumClick)
   .Method(u"btnNum0Click", &TPreviewFrame::btnNum0Click)
   .Method(u"btnNum10Click", &TPreviewFrame::btnNum10Click)
   .Method(u"btnPlayClick", &TPreviewFrame::btnPlayClick)
   .Method(u"btnPauseClick", &TPreviewFrame::btnPauseClick)
   .Method(u"btnStopClick", &TPreviewFrame::btnStopClick)
   .Method(u"btnPreviousClick", &TPreviewFrame::btnPreviousClick)
   .Method(u"btnNextClick", &TPreviewFrame::btnNextClick)
   .Method(u"btnMenuClick", &TPreviewFrame::btnMenuClick)
   .Method(u"btnbackClick", &TPreviewFrame::btnbackClick);
}

TPreviewFrame::TPreviewFrame(TComponent* owner) : TSkinFrame(owner) {}

TPreviewFrame::~TPreviewFrame() {
  // The lambdas hold this frame's pointer, so they are removed before Stop and ReleasePlayer; an
  // event raised while stopping then finds no handler. The pointer is tested because the frame may
  // go before its controls were filled in.
  if (PreviewPlayer) {
    PreviewPlayer->OnProgress = nullptr;
    PreviewPlayer->OnPlayComplete = nullptr;
    PreviewPlayer->OnPlayFailed = nullptr;
    PreviewPlayer->UnreadablePlace = nullptr;
    PreviewPlayer->OnNavigate = nullptr;
    PreviewPlayer->Stop();
    PreviewPlayer->ReleasePlayer();
  }
}

// The control fields must be filled in before this runs, since it uses them without testing.
void TPreviewFrame::AfterConstruction() {
  TSkinFrame::AfterConstruction();
  TranslateFrame(this);
  lblHint->SetCaption(GetLangString(u"INF_PreviewLowFrameRate"));
  aspect_ = GetProjectWizardAspect();
  PreviewPlayer->SetAspectMode(aspect_);
  // Must come before SetResizeMode, which is passed on only when a player exists and is otherwise
  // dropped.
  PreviewPlayer->CreatePlayer(0);
  PreviewPlayer->SetResizeMode(GetProjectWizardResize());
  PreviewPlayer->OnNavigate = [this](Pointer data) { PlayerNavigate(data); };
  PreviewPlayer->OnProgress = [this](TObject* sender) { PlayerProgress(sender); };
  PreviewPlayer->OnPlayComplete = [this](TObject* sender) { PlayerComplete(sender); };
  // Held where it stopped: a title is not left for the next one or the menu.
  PreviewPlayer->OnPlayFailed = [this](TObject*) { SetPlayState(TPlayState::Paused); };
  // A menu page shows the menu's own files and, in a slideshow chosen as
  // its background or a frame's content, slideshows' photos.
  PreviewPlayer->UnreadablePlace = [this](const UnicodeString& file) {
    // Evaluated when a failure arrives, so it uses the mode and document of that moment. In title
    // mode each file counts as a slideshow's. In menu mode a file counts as the menu's unless a
    // slideshow uses it; without a document it is the menu's.
    const bool menuOwn = mode_ == TPreviewMode::Menu &&
                         !(document_ && SlideshowsUseFile(document_->GetSlideshowMgr().Get(), file));
    return menuOwn ? TMediaPlace::Menu : TMediaPlace::Slideshow;
  };
  // DigitEntry reads the number from the key's tag, which lets one handler serve all the digit
  // keys.
  for (int digit = 0; digit <= 9; ++digit) DigitKey(digit)->SetTag(digit);
  btnNum10->SetTag(10);
  vtbPlayProcess->OnTrackButtonDown = [this](TObject* sender) { SeekBarDown(sender); };
  vtbPlayProcess->OnTrackButtonUp = [this](TObject* sender) { SeekBarUp(sender); };
  vtbPlayProcess->OnChange = [this](TObject* sender) { SeekBarChange(sender); };
  selectedTitle_ = -1;
  firstDigit_ = secondDigit_ = -1;
  SetDigitEntry(true);
  // The mode stays the same here; the call is made for the button hints that go with it.
  SetPreviewMode(mode_);
  FrameResize(this);
}

TKXSkinButton* TPreviewFrame::DigitKey(int digit) const {
  // The position in the array is the digit itself, so the order must be kept.
  TKXSkinButton* const keys[] = {btnNum0, btnNum1, btnNum2, btnNum3, btnNum4,
                                 btnNum5, btnNum6, btnNum7, btnNum8, btnNum9};
  return digit >= 0 && digit <= 9 ? keys[digit] : nullptr;
}

void TPreviewFrame::SetDocument(TNVProjDoc* document) {
  document_ = document;
  // Menu clicks lead to this project's titles and pages.
  if (PreviewPlayer->Player())
    if (const TComPtr<INvPlayerMenu> menu = TComPtr<INvPlayer>(PreviewPlayer->Player()).As<INvPlayerMenu>())
      menu->SetMenuProject(document ? document->GetDocument() : nullptr);
}

// ---- Document access ---------------------------------------------------------------------------
Integer TPreviewFrame::TitleCount() const { return document_ ? document_->GetSlideshowCount() : 0; }

Integer TPreviewFrame::MenuCount() const { return document_ ? document_->GetDVDMenuCount() : 0; }

// Answers 0 also when there is no document, no menu manager or a failed call. An index of 0 is
// thus no proof that a page exists; callers check MenuPageObject for nil.
Integer TPreviewFrame::MenuIndex() const {
  Integer index = 0;
  if (const TComPtr<IDVDMenuMgr> menus = document_ ? document_->GetDVDMenuMgr() : nullptr)
    if (FAILED(menus->GetCurrentIndex(&index))) index = 0;
  return index;
}

// The index counts from 0. Anything outside 0 to TitleCount() - 1 gives nil, which callers take as
// nothing to play.
TComPtr<ITimelineObj> TPreviewFrame::TitleObject(Integer index) const {
  if (!document_ || index < 0 || index >= TitleCount()) return nullptr;
  return document_->GetSlideshow(index).As<ITimelineObj>();
}

TComPtr<ITimelineObj> TPreviewFrame::MenuPageObject(Integer index) const {
  if (!document_ || index < 0 || index >= MenuCount()) return nullptr;
  return document_->GetDVDMenu(index).As<ITimelineObj>();
}

// Compares interface pointers, not contents. A nil source would match a player that has none, so
// callers test their page first.
bool TPreviewFrame::IsPlayerSource(ITimelineObj* source) const {
  return PreviewPlayer->GetSource().Get() == source;
}

void TPreviewFrame::LoadAndPlay(ITimelineObj* source) {
  // Only one of the two Play calls below reaches the player. If the view was playing, the direct
  // call starts the new source and the view's Play returns early. If it was paused or stopped, the
  // direct call is skipped and the view's Play both starts the source and records the state.
  const bool playing = PreviewPlayer->IsPlaying();
  PreviewPlayer->LoadSource(source);
  // The view's record says playing already, so its Play would not start
  // the new source.
  if (playing && PreviewPlayer->Player()) PreviewPlayer->Player()->Play();
  PreviewPlayer->Play();
}

// ---- Preview lifecycle -------------------------------------------------------------------------
void TPreviewFrame::PreparePreview() {
  aspect_ = GetProjectWizardAspect();
  PreviewPlayer->SetAspectMode(aspect_);
  PreviewPlayer->Stop();
  LogInfo(Format(u"NV::Preview width = %d,height = %d", {PreviewPlayer->Width(), PreviewPlayer->Height()}));
  // Attaches the player again over the window's present picture rectangle and sets the view's
  // state to stopped.
  PreviewPlayer->ResetPlayer();
  // The document has not changed; it is passed again so that the player gets its menu project
  // after the reset.
  SetDocument(document_);
}

void TPreviewFrame::EnterPreview() {
  LogInfo(u"--------------Enter Preview Module--------------");
  // SendMessage returns only after the main window has handled the message, so its work for
  // WM_RENDER_BEGIN is done before the preview goes on. LeavePreview posts its message and does
  // not wait.
  if (TForm* main = Application->MainForm()) SendMessage(main->Handle(), WM_RENDER_BEGIN, 0, 0);
  PreviewPlayer->SetAspectMode(aspect_);
  PreviewPlayer->SetResizeMode(GetProjectWizardResize());
  SetDigitEntry(true);
  // SelectTitle ignores the title held in playingTitle_, so -1 lets the same title be loaded
  // again.
  playingTitle_ = -1;
  // Only the first entry goes to the first menu page. Later entries keep the mode and the source
  // the player already has.
  if (!started_) {
    SetPlayState(TPlayState::None);
    SetPreviewMode(TPreviewMode::Menu);
    if (const TComPtr<IDVDMenuMgr> menus = document_ ? document_->GetDVDMenuMgr() : nullptr)
      menus->SetCurrentIndex(0);
    // The page is loaded but not started: its first frame is shown paused until Play. PlayMenuPage
    // then finds it already loaded and just plays it.
    if (const TComPtr<ITimelineObj> page = MenuPageObject(0)) PreviewPlayer->LoadSource(page.Get());
    started_ = true;
  }
  PreviewPlayer->Repaint();
}

void TPreviewFrame::LeavePreview() {
  Hide();
  DoStop();
  if (TForm* main = Application->MainForm()) PostMessage(main->Handle(), WM_RENDER_END, 0, 0);
  LogInfo(u"--------------Leave Preview Module--------------");
}

void TPreviewFrame::UpdateNavAndSeekBar() {
  UpdateNavButtons();
  UpdateSeekBar();
}

// ---- Play state --------------------------------------------------------------------------------
void TPreviewFrame::SetPlayState(TPlayState state) {
  requested_ = state;
  switch (state) {
    case TPlayState::Playing:
      DoPlay();
      break;
    case TPlayState::Paused:
      DoPause();
      break;
    case TPlayState::Stopped:
      DoStop();
      break;
    case TPlayState::None:
      break;
  }
  // last_ moves on only after the switch, because DoPlay reads the previous state from it to tell
  // resuming from starting. Setting it earlier would make a paused preview load or start over.
  last_ = requested_;
  UpdateDigitButtons();
}

void TPreviewFrame::DoPlay() {
  // A pause is resumed first, whatever the mode. Otherwise a menu plays its current page, and a
  // title is loaded unless it is the one already playing. After the Stop button playingTitle_ is
  // -1, so with title 3 selected the last branch loads title 3 anew.
  if (last_ == TPlayState::Paused) {
    PreviewPlayer->Play();
  } else if (mode_ == TPreviewMode::Menu) {
    PlayMenuPage(MenuIndex());
  } else if (selectedTitle_ == playingTitle_) {
    // The title is loaded already (stopped from outside): play it again
    // rather than nothing.
    PreviewPlayer->Play();
  } else {
    SelectTitle(selectedTitle_);
    ShowTitleDuration();
  }
  SetButtonsState(1);
}

void TPreviewFrame::DoPause() {
  PreviewPlayer->Pause();
  SetButtonsState(2);
}

void TPreviewFrame::DoStop() {
  // A view that is stopped or was never attached is left alone, and so are the labels and buttons.
  if (PreviewPlayer->State() == TPlayState::Stopped || PreviewPlayer->State() == TPlayState::None) return;
  PreviewPlayer->Stop();
  // Stopping alone does not move the position here; the exact seek brings back the first frame
  // while the view's state stays stopped.
  PreviewPlayer->Seek(0, true);
  lblMinLen->SetCaption(FormatPreviewTime(0));
  vtbPlayProcess->SetPosition(vtbPlayProcess->CutStartPos());
  SetButtonsState(3);
}

// The numbers match the values of TPlayState: 1 playing, 2 paused, 3 stopped. 0 turns all three
// buttons off.
void TPreviewFrame::SetButtonsState(int state) {
  btnPlay->SetEnabled(state == 2 || state == 3);
  btnStop->SetEnabled(state == 1 || state == 2);
  btnPause->SetEnabled(state == 1);
}

void TPreviewFrame::PlayMenuPage(Integer index) {
  const TComPtr<ITimelineObj> page = MenuPageObject(index);
  if (!page) return;
  TMediaTime duration = 0;
  page->GetDuration(&duration);
  LogDebug(Format(u"Page Duration: %d", {Integer(duration / MediaTimeUnitsPerSecond)}));
  // Loading would start the page from 0, so a page the player already holds is only played. The
  // duration read above serves the log alone.
  if (!IsPlayerSource(page.Get())) {
    LoadAndPlay(page.Get());
  } else {
    PreviewPlayer->Play();
  }
}

void TPreviewFrame::SelectTitle(Integer title) {
  // Titles count from 1, so 0 stands for no title. A title of -1 passes this test but becomes
  // index -2, for which TitleObject gives nil.
  if (title == playingTitle_ || title == 0) return;
  const TComPtr<ITimelineObj> slideshow = TitleObject(title - 1);
  if (!slideshow) return;
  // The fields change only after the slideshow was found, so a failed lookup leaves the playing
  // title and the bar as they were.
  titleIndex_ = title - 1;
  playingTitle_ = title;
  vtbPlayProcess->SetPosition(0);
  LoadAndPlay(slideshow.Get());
  UpdateSeekBar();
  SetButtonsState(1);
  ShowTitleDuration();
  UpdateTitleNavButtons();
}

void TPreviewFrame::ShowTitleDuration() {
  // Reads the player's source and not the selected title, so it must follow the load. A source
  // without ITimeline leaves the labels and titleDuration_ unchanged. SeekBarChange turns bar
  // positions into times with that duration.
  const TComPtr<ITimeline> slideshow = PreviewPlayer->GetSource().As<ITimeline>();
  if (!slideshow) return;
  TMediaTime duration = 0;
  if (FAILED(slideshow->GetDuration(&duration))) duration = 0;
  titleDuration_ = duration;
  lblMinLen->SetCaption(kZeroTime);
  lblMaxLen->SetCaption(u"/ " + FormatPreviewTime(duration));
}

// ---- Keys --------------------------------------------------------------------------------------
void TPreviewFrame::DigitEntry(TObject* key) {
  lblMinLen->SetCaption(kZeroTime);
  SetPreviewMode(TPreviewMode::Title);
  const auto digit = static_cast<Integer>(static_cast<TComponent*>(key)->Tag());
  // In one-digit entry each key is a whole number. In two-digit entry 1 is only stored and the
  // method returns below; a following 2 gives 1 * 10 + 2 = 12. To reach title 5 the keys are 0 and
  // 5.
  if (oneDigit_ || firstDigit_ < 0) {
    firstDigit_ = digit;
    selectedTitle_ = digit;
  } else {
    secondDigit_ = digit;
    selectedTitle_ = firstDigit_ * 10 + digit;
  }
  if (!oneDigit_ && secondDigit_ < 0) return;  // the number is not complete
  // A number above the count leads to title 1: with 12 titles, 3 and 7 give 37 and so title 1. The
  // keys 0 and 0 give 0, which SelectTitle ignores.
  if (selectedTitle_ <= TitleCount()) {
    SelectTitle(selectedTitle_);
  } else {
    selectedTitle_ = 1;
    SelectTitle(1);
  }
  // Both digits are forgotten so that the next key begins a new number.
  firstDigit_ = secondDigit_ = -1;
}

void TPreviewFrame::btnNumClick(TObject* sender) { DigitEntry(sender); }

void TPreviewFrame::btnNum0Click(TObject* sender) {
  // Zero has a meaning only as part of a two-digit number such as 05 or 10; alone it names no
  // title.
  if (!oneDigit_) DigitEntry(sender);
}

void TPreviewFrame::SetDigitEntry(bool oneDigit) {
  oneDigit_ = oneDigit;
  btnNum10->SetGlyphSkinName(oneDigit ? u"Button10_" : u"Button10_ _");
  btnNum10->SetHint(GetLangString(oneDigit ? u"INF_SingleChannel" : u"INF_Dual_Channel"));
}

void TPreviewFrame::btnNum10Click(TObject*) {
  SetDigitEntry(!oneDigit_);
  // Drops a first digit still waiting, so a 1 pressed before the switch cannot join a 2 pressed
  // after it.
  firstDigit_ = secondDigit_ = -1;
}

void TPreviewFrame::btnPlayClick(TObject*) { SetPlayState(TPlayState::Playing); }

void TPreviewFrame::btnPauseClick(TObject*) {
  SetPlayState(TPlayState::Paused);
  // SetPlayState has just set Previous and Next by playingTitle_; in title mode they are set again
  // by selectedTitle_.
  if (mode_ == TPreviewMode::Title) UpdateTitleNavButtons();
}

void TPreviewFrame::btnStopClick(TObject*) {
  SetPlayState(TPlayState::Stopped);
  if (mode_ == TPreviewMode::Title) UpdateTitleNavButtons();
  // With -1 here the next Play goes through SelectTitle and loads the title from its start.
  playingTitle_ = -1;
}

void TPreviewFrame::btnNextClick(TObject*) {
  if (mode_ == TPreviewMode::Title) {
    // The count is tested before the increment, so at title 5 of 5 nothing moves.
    if (selectedTitle_ < TitleCount()) SelectTitle(++selectedTitle_);
    return;
  }
  StepMenuPage(1);
}

void TPreviewFrame::btnPreviousClick(TObject*) {
  if (mode_ == TPreviewMode::Title) {
    if (selectedTitle_ > 0) SelectTitle(--selectedTitle_);
    return;
  }
  StepMenuPage(-1);
}

void TPreviewFrame::StepMenuPage(Integer step) {
  const Integer index = MenuIndex() + step;
  if (index < 0 || index >= MenuCount()) return;  // before the first or past the last page
  const TComPtr<ITimelineObj> page = MenuPageObject(index);
  if (!page) return;
  // document_ cannot be nil here: without one MenuCount() is 0 and the range check has already
  // returned. The index is changed only once the page is known to exist.
  document_->GetDVDMenuMgr()->SetCurrentIndex(index);
  LoadAndPlay(page.Get());
  // A page has replaced the title, so choosing that title again must load it.
  playingTitle_ = -1;
  UpdateSeekBar();
  UpdateNavButtons();
  SetButtonsState(1);
}

void TPreviewFrame::btnMenuClick(TObject*) {
  // The count is tested first because it also covers a missing document; only then may document_
  // be used.
  if (MenuCount() <= 0 || !document_->GetDVDMenu(0)) {
    LogInfo(u"Menu Click: Failed to get Menu Page Object!");
    return;
  }
  const TComPtr<ITimelineObj> page = MenuPageObject(0);
  if (!page) {
    LogInfo(u"Menu Click: Failed to get Menu Object!");
    return;
  }
  document_->GetDVDMenuMgr()->SetCurrentIndex(0);
  SetPreviewMode(TPreviewMode::Menu);
  playingTitle_ = -1;
  UpdateSeekBar();
  // When the first page is already the player's source it is neither loaded nor started again.
  if (!IsPlayerSource(page.Get())) {
    LoadAndPlay(page.Get());
    UpdateNavButtons();
    SetButtonsState(1);
  }
}

void TPreviewFrame::btnbackClick(TObject*) { LeavePreview(); }

// ---- Player events -----------------------------------------------------------------------------
void TPreviewFrame::PlayerProgress(TObject*) {
  const double percent = PreviewPlayer->Position();
  vtbPlayProcess->SetPosition(static_cast<int>(percent));
  // SourceLength() is in seconds and percent runs to 100: 200 seconds at 25 percent give 50
  // seconds, shown as 00:00:50.
  const auto elapsed =
      static_cast<TMediaTime>(PreviewPlayer->SourceLength() * percent / 100 * double(MediaTimeUnitsPerSecond));
  lblMinLen->SetCaption(FormatPreviewTime(elapsed));
}

void TPreviewFrame::PlayerNavigate(Pointer data) {
  // Targets number the titles first and the menu pages after them. With 3 titles, target 1 is the
  // second title (selectedTitle_ 2) and target 4 is page index 1. Negative targets lead nowhere.
  const Integer target = NvEventTarget(data);
  const Integer titles = TitleCount();
  TComPtr<ITimelineObj> source;
  if (target >= 0 && target < titles) {
    source = TitleObject(target);
    if (!source) return;
    SetPreviewMode(TPreviewMode::Title);
    // playingTitle_ is set directly and SelectTitle is not used, so a click loads its title from
    // the start even if that title was the last one played.
    selectedTitle_ = playingTitle_ = target + 1;
    titleIndex_ = target;
    UpdateTitleNavButtons();
  } else if (target >= titles) {
    source = MenuPageObject(target - titles);
    if (!source) return;  // a page that is not there leads nowhere
    document_->GetDVDMenuMgr()->SetCurrentIndex(target - titles);
    playingTitle_ = -1;
    SetPreviewMode(TPreviewMode::Menu);
    UpdateNavButtons();
  } else {
    return;
  }
  LoadAndPlay(source.Get());
  // Has to follow LoadAndPlay, since it takes the duration from the source the player now holds.
  ShowTitleDuration();
  UpdateSeekBar();
  SetButtonsState(1);
}

void TPreviewFrame::PlayerComplete(TObject*) {
  if (mode_ == TPreviewMode::Title) {
    WordBool loop = 0;
    if (const TComPtr<IDVDSetting> dvd = document_ ? document_->GetDVDSetting() : nullptr)
      if (FAILED(dvd->GetLoop(&loop))) loop = 0;
    // With the loop setting on, each title but the last goes on to the next: of 3 titles, 2 leads
    // to 3 and 3 leads back to the menu. With it off, any title leads to the menu.
    if (loop && selectedTitle_ < TitleCount()) {
      SelectTitle(++selectedTitle_);
      return;
    }
    // Playing titles does not change the menu manager's index, so this returns to the page that
    // was current before.
    if (const TComPtr<ITimelineObj> page = MenuPageObject(MenuIndex())) LoadAndPlay(page.Get());
    SetPreviewMode(TPreviewMode::Menu);
    UpdateSeekBar();
    playingTitle_ = -1;
    return;
  }
  // A menu page that ends is loaded and started again, so it repeats until the user moves on.
  if (const TComPtr<ITimelineObj> page = MenuPageObject(MenuIndex())) LoadAndPlay(page.Get());
}

// ---- Seek bar ----------------------------------------------------------------------------------
void TPreviewFrame::SeekBarDown(TObject*) {
  // Set for as long as the button is held; SeekBarChange acts only during that time.
  seeking_ = true;
  PreviewPlayer->Pause();
}

void TPreviewFrame::SeekBarUp(TObject*) {
  seeking_ = false;
  PreviewPlayer->Play();
}

void TPreviewFrame::SeekBarChange(TObject*) {
  // Playback moves the bar as well, through PlayerProgress. Without this test, a change event from
  // such a move would send the player back to the whole percent shown.
  if (!seeking_) return;
  const int position = vtbPlayProcess->Position(), maximum = vtbPlayProcess->Max();
  PreviewPlayer->Seek(position, false);
  // Half of the bar in a 120-second title gives 00:01:00. The test keeps an empty range from
  // dividing by zero.
  if (maximum > 0)
    lblMinLen->SetCaption(FormatPreviewTime(static_cast<TMediaTime>(double(position) / maximum * titleDuration_)));
}

// ---- Key enabling ------------------------------------------------------------------------------
void TPreviewFrame::UpdateDigitButtons() {
  const Integer titles = TitleCount();
  for (int digit = 1; digit <= 9; ++digit) DigitKey(digit)->SetEnabled(titles >= digit);
  // Zero and the entry switch are of use only when there are titles with two digits, so both need
  // at least 10. With 4 titles, keys 1 to 4 are on.
  btnNum0->SetEnabled(titles > 9);
  btnNum10->SetEnabled(titles > 9);
  // Without titles Play, Pause and Stop all go off, which overrides what the action in
  // SetPlayState has just set.
  if (titles == 0) SetButtonsState(0);
  UpdateNavButtons();
}

void TPreviewFrame::UpdateNavButtons() {
  // Goes by the title that is loaded, while UpdateTitleNavButtons goes by the one selected. For
  // menus the page index decides: on index 2 of 3 pages Next is off, since 2 < 2 is false.
  if (mode_ == TPreviewMode::Title) {
    const Integer titles = TitleCount();
    btnPrevious->SetEnabled(playingTitle_ > 1);
    btnNext->SetEnabled(playingTitle_ < titles && titles > 1);
  } else {
    const Integer index = MenuIndex();
    btnPrevious->SetEnabled(index > 0);
    btnNext->SetEnabled(index < MenuCount() - 1);
  }
  btnMenu->SetEnabled(true);
}

void TPreviewFrame::UpdateTitleNavButtons() {
  const Integer titles = TitleCount();
  btnPrevious->SetEnabled(selectedTitle_ > 1);
  btnNext->SetEnabled(selectedTitle_ < titles && titles > 1);
}

void TPreviewFrame::UpdateSeekBar() {
  const bool title = mode_ == TPreviewMode::Title;
  // The bar and the times are shown for titles only. PlayerProgress does not look at the mode and
  // goes on writing to them while they are hidden.
  vtbPlayProcess->SetVisible(title);
  lblMinLen->SetVisible(title);
  lblMaxLen->SetVisible(title);
  if (!title) vtbPlayProcess->SetPosition(0);
}

// Changes the mode and the hints only. Callers that switch modes still have to call UpdateSeekBar
// and a navigation update for what is shown and enabled.
void TPreviewFrame::SetPreviewMode(TPreviewMode mode) {
  mode_ = mode;
  const bool menu = mode == TPreviewMode::Menu;
  btnPrevious->SetHint(GetLangString(menu ? u"INF_PreviousMenu" : u"INF_PreviousSlide"));
  btnNext->SetHint(GetLangString(menu ? u"INF_NextMenu" : u"INF_NextSlide"));
}

void TPreviewFrame::FrameResize(TObject*) {
  // Centres the control panel vertically: heights of 400 and 100 give a top of 200 - 50 = 150. The
  // test covers a resize that comes before the controls are filled in.
  if (pnlClient && pnlControl) pnlControl->SetTop(pnlClient->Height() / 2 - pnlControl->Height() / 2);
}

TPreviewFrame* CreatePreviewFrame(TWinControl* parent, TNVProjDoc* document) {
  auto* frame = CreateSkinned<TPreviewFrame>(parent);
  frame->SetParent(parent);
  frame->SetAlign(alClient);
  // Needs PreviewPlayer in place, and passes the menu project on only if its player already
  // exists. No source is loaded here; that waits for EnterPreview.
  frame->SetDocument(document);
  frame->Show();
  return frame;
}
