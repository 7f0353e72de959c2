/*
 * Edits the background music of a DVD menu: choosing a file, trimming it, setting volume, mute and
 * fades, and previewing it. The first page's music is what the controls show, and StoreMusic gives
 * a newly chosen one to the pages alike. Changes go straight to the music object, so committing
 * the tab only has to stop the preview. SetLists must come before BindMenuMusicFrame, which loads
 * the controls from those lists. Preview, dragging and trimming share playState_ (0 playing, 1
 * paused, 2 stopped) and the flags loaded_, settingBar_ and dragging_, which tell the handlers
 * when to ignore a change.
 */
#include "menudesign/MenuMusicTab.h"

#include <algorithm>
#include <memory>

#include "controls/KXCheckBox.h"
#include "controls/KXEdit.h"
#include "controls/KXExtCtrls.h"
#include "controls/KXGroupBox.h"
#include "controls/KXSkinButton.h"
#include "controls/KXTrackBar.h"
#include "menudesign/DVDMenuProperty.h"
#include "menudesign/EditDVDMenuForm.h"
#include "model/players/PlayView.h"
#include "resources/ImportMgr.h"
#include "resources/MusicClips.h"
#include "resources/ResEditUtils.h"
#include "core/ComMgr.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "controls/GlobalHelpers.h"
#include "core/LogUtils.h"
#include "core/MultiLang.h"
#include "core/WideFileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "model/MediaFileProblems.h"
#include "model/NVProject.h"
#include "model/ProgressMsgForm.h"
#include "model/SoundCheckedAdd.h"

namespace {

const TClassRegistration registration{TAudioClipEditorFrame::StaticClass()};

constexpr TMediaTime kSecond = MediaTimeUnitsPerSecond;
constexpr TMediaTime kLongestMusic = 360 * kSecond;

// The dialog's Background Music tab: stopped on every commit; the dialog
// may not close while the box is ticked without a file.
class TMusicTab : public IEditMenuTab {
public:
  explicit TMusicTab(TAudioClipEditorFrame* frame) : frame_(frame) {}
  void Commit() override { frame_->StopMenuMusicIfActive(); }
  bool CanClose() override {
    if (frame_->IsMenuMusicValid()) return true;
    ShowSkinMsgBox(GetLangString(u"DVDMenuBackGroundMusic"), 4);
    return false;
  }

private:
  TAudioClipEditorFrame* frame_;  // owned by the sheet
};

// The lambda runs while the program's static objects are set up, and its result exists only to
// make that happen. The factory yields no tab when the dialog has no page properties to work on.
const bool tabRegistered = [] {
  SetEditMenuTabFactory(TEditMenuTab::BackMusic, [](const TEditMenuTabSite& site) -> std::unique_ptr<IEditMenuTab> {
    const TEditDVDMenuContext& context = *site.Context;
    if (!context.PageProperties) return nullptr;
    auto* frame = static_cast<TAudioClipEditorFrame*>(EmbedFrame(site.Sheet, [](TComponent* owner) -> TCustomFrame* {
      return CreateSkinned<TAudioClipEditorFrame>(owner);
    }));
    frame->SetLists(context.PageProperties, context.FrameContexts);
    frame->BindMenuMusicFrame();
    return std::make_unique<TMusicTab>(frame);
  });
  return true;
}();

// The sound player refuses to play or pause before its first load.
template <class F>
bool PlayerCall(F call) {
  try {
    call();
    return true;
  } catch (const EInvalidOperation&) {
    return false;
  }
}

UnicodeString DefaultMusicPath() {
  const UnicodeString path = ComMgrProgramFolder() + u"Resource/Default.mp3";
  return WideFileExists(path) ? path : UnicodeString();
}

}  // namespace

LUMIVO_PUBLISHED(TAudioClipEditorFrame) {
  p.Field(u"cbBackgroundMusic", &TAudioClipEditorFrame::cbBackgroundMusic)
   .Field(u"lblSoundFile", &TAudioClipEditorFrame::lblSoundFile)
   .Field(u"beMusic", &TAudioClipEditorFrame::beMusic)
   .Field(u"gbDisplayFile", &TAudioClipEditorFrame::gbDisplayFile)
   .Field(u"vtbAudio", &TAudioClipEditorFrame::vtbAudio)
   .Field(u"lblStart", &TAudioClipEditorFrame::lblStart)
   .Field(u"lblMinLen", &TAudioClipEditorFrame::lblMinLen)
   .Field(u"lblTrimLen", &TAudioClipEditorFrame::lblTrimLen)
   .Field(u"lblFileLen", &TAudioClipEditorFrame::lblFileLen)
   .Field(u"lblEnd", &TAudioClipEditorFrame::lblEnd)
   .Field(u"lblMaxLen", &TAudioClipEditorFrame::lblMaxLen)
   .Field(u"btnPlay", &TAudioClipEditorFrame::btnPlay)
   .Field(u"btnPause", &TAudioClipEditorFrame::btnPause)
   .Field(u"btnStop", &TAudioClipEditorFrame::btnStop)
   .Field(u"btnReset", &TAudioClipEditorFrame::btnReset)
   .Field(u"imgEnableVol", &TAudioClipEditorFrame::imgEnableVol)
   .Field(u"imgDisableVol", &TAudioClipEditorFrame::imgDisableVol)
   .Field(u"tbVolume", &TAudioClipEditorFrame::tbVolume)
   .Field(u"cbFadeIn", &TAudioClipEditorFrame::cbFadeIn)
   .Field(u"cbFadeOut", &TAudioClipEditorFrame::cbFadeOut)
   .Field(u"lblDurationWarning", &TAudioClipEditorFrame::lblDurationWarning);
}

TAudioClipEditorFrame::TAudioClipEditorFrame(TComponent* owner) : TSkinFrame(owner) {}

TAudioClipEditorFrame::~TAudioClipEditorFrame() {
  // The controls outlive this body: nothing of theirs may call back here.
  if (Player) {
    Player->OnProgress = nullptr;
    Player->OnPlayComplete = nullptr;
    Player->OnPlayFailed = nullptr;
    Player->UnreadablePlace = nullptr;
  }
  // The design may not have been loaded, so the bars can still be nil here.
  for (TKXVideoTrackBar* bar : {vtbAudio, tbVolume})
    if (bar) bar->ClearEvents();
  if (beMusic) beMusic->OnButtonClick = nullptr;
}

void TAudioClipEditorFrame::AfterConstruction() {
  TSkinFrame::AfterConstruction();
  TranslateFrame(this);
  Player = new TAudioPlayer(this);
  // The player holds where it met what it could not play, told as the
  // menu's music: paused there, Play goes on from there.
  Player->OnPlayFailed = [this](TObject*) { btnPauseClick(nullptr); };
  Player->UnreadablePlace = [](const UnicodeString&) { return TMediaPlace::Menu; };
  vtbAudio->SetMax(kBarMax);
  cbBackgroundMusic->OnClick = [this](TObject* s) { cbBackgroundMusicClick(s); };
  beMusic->OnButtonClick = [this](TObject* s) { beMusicButtonClick(s); };
  vtbAudio->OnCutRangeChanging = [this](TKXVideoTrackBar* s, TCutPointer which) { vtbAudioCutRangeChanging(s, which); };
  vtbAudio->OnCutButtonUp = [this](TObject* s) { vtbAudioCutButtonUp(s); };
  vtbAudio->OnChanging = [this](TObject* s) { vtbAudioChanging(s); };
  vtbAudio->OnTrackButtonDown = [this](TObject* s) { vtbAudioTrackButtonDown(s); };
  vtbAudio->OnTrackButtonUp = [this](TObject* s) { vtbAudioTrackButtonUp(s); };
  btnPlay->OnClick = [this](TObject* s) { btnPlayClick(s); };
  btnPause->OnClick = [this](TObject* s) { btnPauseClick(s); };
  btnStop->OnClick = [this](TObject* s) { btnStopClick(s); };
  btnReset->OnClick = [this](TObject* s) { btnResetClick(s); };
  tbVolume->OnChanging = [this](TObject* s) { tbVolumeChanging(s); };
  imgEnableVol->OnClick = [this](TObject* s) { imgVolumeClick(s); };
  imgDisableVol->OnClick = [this](TObject* s) { imgVolumeClick(s); };
  cbFadeIn->OnClick = [this](TObject* s) { cbFadeInClick(s); };
  cbFadeOut->OnClick = [this](TObject* s) { cbFadeOutClick(s); };
}

void TAudioClipEditorFrame::SetLists(TDVDMenuPagePropertyList* pages, TDVDMenuPageFrameContextPropertyList* frames) {
  pages_ = pages;
  frames_ = frames;
}

void TAudioClipEditorFrame::BindMenuMusicFrame() {
  Player->OnProgress = [this](TObject* s) { PlayerProgress(s); };
  Player->OnPlayComplete = [this](TObject* s) { PlayerComplete(s); };
  LoadMenuMusic();
}

ITimelineObj* TAudioClipEditorFrame::CurrentMusic() const {
  TDVDMenuPageProperty* first = pages_ ? pages_->First() : nullptr;
  // The first page stands for the whole menu. The returned pointer is borrowed from that page's
  // property, so code that must keep the music across StoreMusic needs a reference of its own.
  return first ? first->Music.Get() : nullptr;
}

// ---- Times ------------------------------------------------------------------------------------

TMediaTime TAudioClipEditorFrame::TimeAt(int position) const {
  // Multiplying before dividing keeps the precision that position / kBarMax would lose. For a
  // source of 10 seconds, the middle of the bar is 5 seconds. An unknown length gives 0, which
  // also avoids dividing by zero in both directions.
  return sourceLength_ > 0 ? TMediaTime(position) * sourceLength_ / kBarMax : 0;
}

int TAudioClipEditorFrame::PositionAt(TMediaTime time) const {
  // The cast drops the fraction, so turning a position into a time and back may land one step
  // lower.
  return sourceLength_ > 0 ? int(time * kBarMax / sourceLength_) : 0;
}

TMediaTime TAudioClipEditorFrame::TrimStart() const {
  TMediaTime value = 0;
  // Without music, or when it has no IAVMedia, the value stays 0.
  if (const TComPtr<IAVMedia> media = TComPtr<ITimelineObj>(CurrentMusic()).As<IAVMedia>()) media->GetTrimIn(&value);
  return value;
}

TMediaTime TAudioClipEditorFrame::TrimEnd() const {
  TMediaTime value = 0;
  if (const TComPtr<IAVMedia> media = TComPtr<ITimelineObj>(CurrentMusic()).As<IAVMedia>()) media->GetTrimOut(&value);
  return value;
}

void TAudioClipEditorFrame::SetTrim(TMediaTime start, TMediaTime end) {
  SetMediaTrim(TComPtr<ITimelineObj>(CurrentMusic()).As<IAVMedia>().Get(), start, end);
}

void TAudioClipEditorFrame::ShowTimes(TMediaTime start, TMediaTime end) {
  lblMinLen->SetCaption(FormatMediaTime(true, start));
  lblMaxLen->SetCaption(FormatMediaTime(true, end));
  lblFileLen->SetCaption(FormatMediaTime(true, end - start));
}

void TAudioClipEditorFrame::SetBar(int cutStart, int cutEnd, int position) {
  // The setters below can call the bar's change handlers; the flag makes those return at once
  // instead of treating the change as the user's.
  settingBar_ = true;
  // The range is opened to the full bar first, so that each new cut is set while the other leaves
  // room for it. Going from 10-20 to 30-40, the end becomes 40 while the start is 0, and then the
  // start moves to 30. Setting 30 first would put the start beyond the old end.
  vtbAudio->SetCutStartPos(0);
  vtbAudio->SetCutEndPos(kBarMax);
  vtbAudio->SetCutEndPos(cutEnd);
  vtbAudio->SetCutStartPos(cutStart);
  vtbAudio->SetPosition(position);
  settingBar_ = false;
}

// ---- Loading and storing ----------------------------------------------------------------------

void TAudioClipEditorFrame::LoadMenuMusic() {
  // While this is false, the volume and bar handlers ignore the values set below rather than
  // writing them back. It stays false when there is no music.
  loaded_ = false;
  ITimelineObj* music = CurrentMusic();
  if (!music) {
    cbBackgroundMusic->SetChecked(false);
    // The default song is only offered here: its path stands in the box, and ticking the check box
    // is what loads it. The text is empty if the file does not exist.
    beMusic->SetText(DefaultMusicPath());
    sourceLength_ = minTrim_ = 0;
    UpdateEnabledStates();
    return;
  }
  Player->LoadSource(music);
  WideString name;
  sourceLength_ = 0;
  if (const TComPtr<IAVMedia> media = TComPtr<ITimelineObj>(music).As<IAVMedia>()) {
    media->GetFileName(&name);
    media->GetSourceLength(&sourceLength_);
  }
  // The shortest trim is one second, or the whole source if that is shorter: a source of 0.4
  // seconds gives 0.4. So sourceLength_ <= minTrim_ later means that there is nothing to trim.
  minTrim_ = sourceLength_ < kSecond ? sourceLength_ : kSecond;
  if (const TComPtr<IAudio> audio = TComPtr<ITimelineObj>(music).As<IAudio>()) {
    Integer volume = 100;
    audio->GetVolume(&volume);
    tbVolume->SetPosition(volume);
    WordBool mute = false, fadeIn = false, fadeOut = false;
    audio->GetMute(&mute);
    imgEnableVol->SetVisible(!mute);
    imgDisableVol->SetVisible(bool(mute));
    audio->GetFadeIn(&fadeIn);
    audio->GetFadeOut(&fadeOut);
    cbFadeIn->SetChecked(bool(fadeIn));
    cbFadeOut->SetChecked(bool(fadeOut));
  }
  UpdateFadeLengths();
  beMusic->SetText(name);
  const TMediaTime start = TrimStart(), end = TrimEnd();
  ShowTimes(start, end);
  // The position starts at the beginning of the trimmed part, not of the file.
  SetBar(PositionAt(start), PositionAt(end), PositionAt(start));
  playState_ = 2;
  ShowPlayButtons(false);
  loaded_ = true;
  UpdateEnabledStates();
}

void TAudioClipEditorFrame::StoreMusic(ITimelineObj* music) {
  if (!pages_) return;
  // The pages share one music object, so a later trim or volume change applies to them all. A null
  // pointer takes the music away from each page.
  for (int i = 0; i < pages_->Count(); ++i) pages_->Items(i)->Music = TComPtr<ITimelineObj>(music);
  if (!frames_ || !pages_->First()) return;
  // The music is already stored when the length is worked out, so the frame contexts are fitted to
  // the menu as it is now.
  const TMediaTime length = GetMenuLength(*pages_->First());
  for (int i = 0; i < frames_->Count(); ++i) frames_->Items(i)->FitToMenuLength(length);
}

bool TAudioClipEditorFrame::IsMenuMusicValid() const {
  return !Trim(beMusic->Text()).empty() || !cbBackgroundMusic->Checked();
}

void TAudioClipEditorFrame::UpdateEnabledStates() {
  const bool ticked = cbBackgroundMusic->Checked();
  // The later steps narrow the earlier ones, so their order matters. First the direct child
  // controls follow the tick, except check boxes, which leaves the background music box usable for
  // ticking again. Then the controls that act on a song follow the presence of music, and last
  // Stop also needs a preview that is not stopped and Reset a trimmed song.
  for (int i = 0; i < ControlCount(); ++i)
    if (!dynamic_cast<TKXCheckBox*>(Controls(i))) Controls(i)->SetEnabled(ticked);
  const bool music = CurrentMusic() != nullptr;
  for (TControl* control : std::initializer_list<TControl*>{vtbAudio, btnPlay, btnReset, btnStop, btnPause, tbVolume,
                                                              cbFadeIn, cbFadeOut, imgDisableVol})
    control->SetEnabled(music);
  btnStop->SetEnabled(music && playState_ != 2);
  UpdateResetButton();
}

void TAudioClipEditorFrame::UpdateFadeLengths() {
  const TComPtr<IAudio> audio = TComPtr<ITimelineObj>(CurrentMusic()).As<IAudio>();
  TMediaTime fade = 0;
  // The fades depend on the trimmed length, so this has to run after each trim change. When
  // MusicFadeLength returns false, the lengths set before are kept.
  if (!audio || !MusicFadeLength(TrimEnd() - TrimStart(), fade)) return;
  audio->SetFadeInLength(fade);
  audio->SetFadeOutLength(fade);
}

void TAudioClipEditorFrame::UpdateResetButton() {
  // Reset has something to undo only when the trim differs from the full source.
  btnReset->SetEnabled(CurrentMusic() && !(TrimStart() == 0 && TrimEnd() == sourceLength_));
}

// ---- Choosing ---------------------------------------------------------------------------------

void TAudioClipEditorFrame::beMusicButtonClick(TObject*) {
  UnicodeString path;
  if (!SelectMusicFile(this, path, WideExtractFilePath(Trim(beMusic->Text())))) return;
  if (!IsAnsiSafeText(path)) {
    ShowSkinMsgBox(GetLangString(u"INF_NotSupportUnicodeFile"), 0);
    return;
  }
  TAddedSound sound;
  {
    // Judged while the dialog draws; a song whose judging is cancelled is
    // not taken.
    std::unique_ptr<TProgressMsgForm> progress(TProgressMsgForm::CreateForOwner(GetParentForm(this), 0));
    progress->Show();
    if (!RunSoundCheckedAdd(*progress, {path}, [](const UnicodeString&) { return TSoundCheck::Song; },
                            [&sound](std::size_t, const TAddedSound& judged) { sound = judged; }))
      return;
  }
  if (sound.Undecodable) {
    ShowSkinMsgBox(Format(GetLangString(u"INF_SoundNotAdded"), {path}), static_cast<int>(TMsgBoxKind::Error));
    return;
  }
  // The preview is stopped only now, once the new file has passed the checks.
  if (playState_ == 0) StopMenuMusic();
  TComPtr<IAudio> audio;
  if (CreateAudioMedia(audio, path)) {
    const TComPtr<ITimelineObj> music = audio.As<ITimelineObj>();
    beMusic->SetText(GetMediaFileName(music.Get()));
    StoreMusic(music.Get());
    Player->LoadSource(music.Get());
    // A song that is damaged in part is still taken; the user is only told about it.
    if (!sound.DamagedLine.empty())
      ShowSkinMsgBox(Format(GetLangString(u"INF_MenuMusicPartlyUndecodable"), {sound.DamagedLine}),
                     static_cast<int>(TMsgBoxKind::Information));
  } else {
    LogInfo(Format(u"Error: Music %s is not support!", {path}));
    ShowSkinMsgBox(GetLangString(u"INF_NotSupport"), 0);
  }
  // Runs after a failure as well: the stored music was not replaced then, so the controls return
  // to the old song.
  LoadMenuMusic();
}

void TAudioClipEditorFrame::cbBackgroundMusicClick(TObject*) {
  if (playState_ == 0) StopMenuMusic();
  // This stays null when the box is unticked, the file is missing or no media can be made from it,
  // and StoreMusic then removes the music. LoadMenuMusic next clears the tick and puts the default
  // path in the box. Ticking again therefore starts from that path with a new media object, not
  // from the earlier song and its trim.
  TComPtr<ITimelineObj> music;
  const UnicodeString path = Trim(beMusic->Text());
  TComPtr<IAudio> audio;
  if (cbBackgroundMusic->Checked() && WideFileExists(path) && CreateAudioMedia(audio, path)) {
    music = audio.As<ITimelineObj>();
    Player->LoadSource(music.Get());
  }
  StoreMusic(music.Get());
  LoadMenuMusic();
  UpdateEnabledStates();
}

// ---- Trimming ---------------------------------------------------------------------------------

void TAudioClipEditorFrame::vtbAudioCutRangeChanging(TKXVideoTrackBar*, int cutPointer) {
  if (!loaded_ || settingBar_) return;
  // Remembered for the release of the button, where it decides which end of a too short range
  // gives way.
  lastCut_ = cutPointer;
  const bool endCut = cutPointer == cpCutEnd;
  int cutStart = vtbAudio->CutStartPos(), cutEnd = vtbAudio->CutEndPos();
  const TMediaTime start = TimeAt(cutStart), end = TimeAt(cutEnd);
  if (sourceLength_ <= minTrim_) {
    // Too short to trim: the moved cut springs back.
    SetBar(endCut ? cutStart : 0, endCut ? kBarMax : cutEnd, vtbAudio->Position());
    return;
  }
  // The cut being moved is held one minimum length from the other. With the start at 10 seconds
  // and the end dragged to 10.3, the end is put at 11.
  if (end - start <= minTrim_) {
    if (endCut) cutEnd = PositionAt(start + minTrim_);
    else cutStart = PositionAt(end - minTrim_);
    SetBar(cutStart, cutEnd, vtbAudio->Position());
  } else if (endCut) {
    // The position must stay inside the range: it is pulled back only when the end cut reaches it,
    // while moving the start cut takes it along to the new start.
    if (vtbAudio->Position() >= cutEnd) SetBar(cutStart, cutEnd, cutEnd);
    lblMaxLen->SetCaption(FormatMediaTime(true, end));
  } else {
    SetBar(cutStart, cutEnd, cutStart);
    lblMinLen->SetCaption(FormatMediaTime(true, start));
  }
  // Read back from the bar, because the cuts may have been corrected above and start and end would
  // be out of date.
  lblFileLen->SetCaption(FormatMediaTime(true, TimeAt(vtbAudio->CutEndPos()) - TimeAt(vtbAudio->CutStartPos())));
}

void TAudioClipEditorFrame::vtbAudioCutButtonUp(TObject*) {
  if (!loaded_ || !CurrentMusic()) return;
  // Dragging only moves the bar; the trim is written to the music here, on release.
  TMediaTime start = TimeAt(vtbAudio->CutStartPos()), end = TimeAt(vtbAudio->CutEndPos());
  if (end - start < minTrim_) {
    if (lastCut_ == cpCutEnd) end = start + minTrim_;
    else start = end - minTrim_;
    // Kept inside the source.
    if (end > sourceLength_) {
      end = sourceLength_;
      start = end - minTrim_;
    }
    if (start < 0) {
      start = 0;
      end = minTrim_;
    }
  }
  // At most 360 seconds are kept, counted from the start: 20 to 400 becomes 20 to 380. A range of
  // exactly 360 seconds keeps its end but also shows the warning.
  const bool tooLong = end - start >= kLongestMusic;
  if (tooLong) end = start + kLongestMusic;
  lblDurationWarning->SetVisible(tooLong);
  SetBar(PositionAt(start), PositionAt(end), std::clamp(vtbAudio->Position(), PositionAt(start), PositionAt(end)));
  SetTrim(start, end);
  // The player's scale is a tenth of the bar's: bar position 250 seeks to 25.0, and PlayerProgress
  // multiplies by 10 to come back.
  PlayerCall([&] { Player->Seek(vtbAudio->Position() / 10.0, true); });
  if (playState_ == 0) PlayerCall([&] { Player->Play(); });
  UpdateResetButton();
  // Reads the trim from the music, so it must follow SetTrim.
  UpdateFadeLengths();
  ShowTimes(start, end);
}

// ---- The position -----------------------------------------------------------------------------

void TAudioClipEditorFrame::vtbAudioTrackButtonDown(TObject*) { dragging_ = true; }

void TAudioClipEditorFrame::vtbAudioChanging(TObject*) {
  // Only a drag by the user counts; position changes made by the preview or by SetBar are ignored.
  if (!loaded_ || settingBar_ || !dragging_) return;
  const int position = std::clamp(vtbAudio->Position(), vtbAudio->CutStartPos(), vtbAudio->CutEndPos());
  if (position != vtbAudio->Position()) SetBar(vtbAudio->CutStartPos(), vtbAudio->CutEndPos(), position);
  // The player is paused during the drag but playState_ is left alone, so releasing the button can
  // tell that the preview was playing and resume it.
  PlayerCall([&] { Player->Pause(); });
  PlayerCall([&] { Player->Seek(position / 10.0, true); });
  // During a drag or a preview this label shows the current position instead of the start cut.
  // StopMenuMusic puts the start time back.
  lblMinLen->SetCaption(FormatMediaTime(true, TimeAt(position)));
}

void TAudioClipEditorFrame::vtbAudioTrackButtonUp(TObject*) {
  if (!dragging_) return;
  // Cleared before the loaded_ check, since a flag left set would keep PlayerProgress from moving
  // the bar.
  dragging_ = false;
  if (!loaded_) return;
  PlayerCall([&] { Player->Seek(vtbAudio->Position() / 10.0, true); });
  if (playState_ == 0) PlayerCall([&] { Player->Play(); });
}

// ---- Preview ----------------------------------------------------------------------------------

void TAudioClipEditorFrame::ShowPlayButtons(bool playing) {
  btnPlay->SetVisible(!playing);
  btnPause->SetVisible(playing);
}

void TAudioClipEditorFrame::btnPlayClick(TObject*) {
  // Seeking to the bar first makes Play continue from a pause or from a place the user dragged to.
  // If the player refuses, the state and the buttons stay as they were.
  const bool played = PlayerCall([&] {
    Player->Seek(vtbAudio->Position() / 10.0, true);
    Player->Play();
  });
  if (!played) {
    LogInfo(u"Failed to play media ");
    LogInfo(Format(u"Name: %s", {Trim(beMusic->Text())}));
    return;
  }
  playState_ = 0;
  ShowPlayButtons(true);
  btnStop->SetEnabled(true);
}

void TAudioClipEditorFrame::btnPauseClick(TObject*) {
  PlayerCall([&] { Player->Pause(); });
  // Also reached through OnPlayFailed. The bar keeps its position, which is where the next Play
  // begins.
  playState_ = 1;
  ShowPlayButtons(false);
}

void TAudioClipEditorFrame::StopMenuMusic() {
  PlayerCall([&] { Player->Stop(); });
  // The cuts stay and only the position goes back to the start of the trimmed part.
  SetBar(vtbAudio->CutStartPos(), vtbAudio->CutEndPos(), vtbAudio->CutStartPos());
  ShowTimes(TimeAt(vtbAudio->CutStartPos()), TimeAt(vtbAudio->CutEndPos()));
  playState_ = 2;
  ShowPlayButtons(false);
  btnStop->SetEnabled(false);
}

void TAudioClipEditorFrame::StopMenuMusicIfActive() {
  if (playState_ == 0 || playState_ == 1) StopMenuMusic();
}

void TAudioClipEditorFrame::btnStopClick(TObject*) { StopMenuMusic(); }

void TAudioClipEditorFrame::PlayerProgress(TObject*) {
  // Progress reported while paused, stopped or dragging is dropped, or it would pull the bar away
  // from where it was put.
  if (playState_ != 0 || dragging_) return;
  const int position = int(Player->Position() * 10);
  SetBar(vtbAudio->CutStartPos(), vtbAudio->CutEndPos(), position);
  lblMinLen->SetCaption(FormatMediaTime(true, TimeAt(vtbAudio->Position())));
}

void TAudioClipEditorFrame::PlayerComplete(TObject*) {
  if (playState_ == 0) StopMenuMusic();
}

void TAudioClipEditorFrame::btnResetClick(TObject*) {
  ITimelineObj* music = CurrentMusic();
  if (!music) return;
  if (playState_ == 0) StopMenuMusic();
  // The trim is reset first, because UpdateFadeLengths reads it from the music and the player is
  // then given the song with its new range.
  SetTrim(0, sourceLength_);
  SetBar(0, kBarMax, 0);
  ShowTimes(0, sourceLength_);
  UpdateFadeLengths();
  Player->LoadSource(music);
  btnReset->SetEnabled(false);
}

// ---- Volume, mute, fades ----------------------------------------------------------------------

void TAudioClipEditorFrame::tbVolumeChanging(TObject*) {
  // LoadMenuMusic sets the slider itself; without this check that could write back to the music.
  if (!loaded_) return;
  if (const TComPtr<IAudio> audio = TComPtr<ITimelineObj>(CurrentMusic()).As<IAudio>())
    audio->SetVolume(tbVolume->Position());
}

void TAudioClipEditorFrame::imgVolumeClick(TObject*) {
  const TComPtr<IAudio> audio = TComPtr<ITimelineObj>(CurrentMusic()).As<IAudio>();
  if (!audio) return;
  WordBool mute = false;
  // The state is taken from the music and not from the images. Both images use this handler, so a
  // click on either one switches the mute and swaps which is visible.
  audio->GetMute(&mute);
  const bool muted = !mute;
  audio->SetMute(muted ? WordTrue : WordFalse);
  imgEnableVol->SetVisible(!muted);
  imgDisableVol->SetVisible(muted);
}

void TAudioClipEditorFrame::cbFadeInClick(TObject*) {
  // The tick takes effect on the music at once; how long the fade lasts is set separately in
  // UpdateFadeLengths. Without music nothing happens.
  if (const TComPtr<IAudio> audio = TComPtr<ITimelineObj>(CurrentMusic()).As<IAudio>())
    audio->SetFadeIn(cbFadeIn->Checked() ? WordTrue : WordFalse);
}

void TAudioClipEditorFrame::cbFadeOutClick(TObject*) {
  if (const TComPtr<IAudio> audio = TComPtr<ITimelineObj>(CurrentMusic()).As<IAudio>())
    audio->SetFadeOut(cbFadeOut->Checked() ? WordTrue : WordFalse);
}
