/*
 * Edits one video clip of the timeline: previews it, trims it by bar handles or typed times, and
 * sets its volume and mute. EditClip fills the controls from the clip, then sets up the player and
 * starts the preview. Trims go to the player's editing interface and sound changes to the clip as
 * they are made; CommitClip afterwards tells the slideshow and track about a new length. Bar
 * positions, times in 100-ns units and the text of the two boxes express the same trim. The flags
 * loading_ and settingBar_ tell the frame's own updates from the user's.
 */
#include "editors/VideoClipEditor.h"

#include <algorithm>

#include "controls/KXButton.h"
#include "controls/KXEdit.h"
#include "controls/KXExtCtrls.h"
#include "controls/KXGroupBox.h"
#include "controls/lists/KXPhotoView.h"
#include "controls/KXRadioButton.h"
#include "controls/KXSkinButton.h"
#include "controls/KXTrackBar.h"
#include "model/players/PlayView.h"
#include "app/MainForm.h"
#include "companions/include/EditService_TLB.h"
#include "controls/GlobalHelpers.h"
#include "core/LogUtils.h"
#include "core/MultiLang.h"
#include "controls/ZLMProductClient.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/StdCtrls.h"
#include "model/NVProject.h"

namespace {

const TClassRegistration registration{TVideoClipEditorFrame::StaticClass()};

constexpr char16_t kUnit[] = u"VideoClipEditor";
constexpr Word kEnter = 13, kLeft = 37, kRight = 39;

// The values CreateVideoClipEditorFrame keeps for every frame.
struct TFrameDefaults {
  Integer AspectCode = 3;
  Integer ResizeMode = 1;
  TMediaTime MinimumLength = 20'000'000;
};
TFrameDefaults& Defaults() {
  static TFrameDefaults defaults;
  return defaults;
}

// Text that is too short, or holds something other than digits at this place, counts as 0, so
// ParseTimeText needs no error path: an empty box gives time 0.
int TwoDigits(const UnicodeString& text, int at) {
  if (at + 1 >= int(text.size())) return 0;
  const char16_t a = text[std::size_t(at)], b = text[std::size_t(at) + 1];
  if (a < u'0' || a > u'9' || b < u'0' || b > u'9') return 0;
  return (a - u'0') * 10 + (b - u'0');
}

// Takes the tens and ones alone, so the result has two characters and keeps the fixed layout of
// the time text: 5 gives 05, and 123 would give 23.
UnicodeString TwoDigitText(int value) {
  return UnicodeString{char16_t(u'0' + value / 10 % 10), char16_t(u'0' + value % 10)};
}

}  // namespace

// ---- Typed times -------------------------------------------------------------------------------------

bool TimeFieldAtCaret(int caret, TTimeField& field) {
  // Two digits per field and one separator between fields make eleven characters. Carets 0 to 2
  // belong to the hours, 3 to 5 to the minutes, 6 to 8 to the seconds, 9 and 10 to the hundredths;
  // 11, behind the last digit, belongs to no field and leaves the output untouched.
  if (caret < 0 || caret > 10) return false;
  field = caret <= 2 ? TTimeField::Hours : caret <= 5 ? TTimeField::Minutes : caret <= 8 ? TTimeField::Seconds
                                                                                         : TTimeField::Hundredths;
  return true;
}

// Relies on the enumerators counting 0 to 3 in text order: the fields start at 0, 3, 6 and 9. The
// arrow keys in edtLenKeyDown count on the same order.
int TimeFieldStart(TTimeField field) { return int(field) * 3; }

// A second is 10,000,000 units and a hundredth 100,000. The fields 00, 01, 02 and 50 give 62
// seconds and 50 hundredths, so 620,000,000 + 5,000,000 = 625,000,000. The separators are skipped,
// not checked.
TMediaTime ParseTimeText(const UnicodeString& text) {
  const TMediaTime seconds = TMediaTime(TwoDigits(text, 0)) * 3600 + TwoDigits(text, 3) * 60 + TwoDigits(text, 6);
  return seconds * 10'000'000 + TMediaTime(TwoDigits(text, 9)) * 100'000;
}

// Puts one typed digit into a field of pending and returns which field and digit come next. A
// first digit fills the ones place, a second shifts it to the tens. With total 00:01:30.00 and the
// minutes at 01, typing 4 in the seconds gives 04; a 5 then makes 45, which is cut to 30, and the
// hundredths are next.
TTimeDigit TypeTimeDigit(const UnicodeString& pending, TTimeField field, bool firstDigit, char16_t digit,
                         const UnicodeString& total) {
  const int d = digit - u'0';
  const int at = TimeFieldStart(field);
  const int old = TwoDigits(pending, at);
  // Whether every field before this one equals the total's: then the total caps this one.
  bool capped = true;
  // With the minutes at 00 in that example the seconds may run to 59, since the time stays below
  // the total anyway; equal leading fields make the total's own seconds the limit.
  for (int f = 0; f < int(field); ++f) capped = capped && TwoDigits(pending, f * 3) == TwoDigits(total, f * 3);
  const int limit = TwoDigits(total, at);
  const int ceiling = field == TTimeField::Hundredths ? 99 : 59;
  int value = 0;
  TTimeDigit r{pending, field, true};
  if (field == TTimeField::Hours) {
    if (firstDigit) {
      // No field stands before the hours, so they are measured against the total directly. A limit
      // of 12 lets a first 5 through as 05, and the second digit then brings 50 or more down to
      // 12.
      value = limit < d ? limit % 10 : d;
      r.NextFirst = false;
    } else {
      value = old % 10 * 10 + d;
      if (limit < value) value = limit;
      r.Field = TTimeField::Minutes;
    }
  } else if (firstDigit) {
    // One digit alone can exceed only a limit below ten: limit 7 turns a 9 into 7, while under a
    // limit of 30 the 9 stands as 09 for now.
    value = capped && limit < 10 && limit < d ? limit : d;
    r.NextFirst = false;
  } else {
    value = old % 10 * 10 + d;
    if (capped && limit < value) value = limit;
    else if (!capped && value > ceiling) value = ceiling;
    // The hundredths have no field after them, so typing stays there, and as NextFirst is still
    // true the next digit starts that field again.
    if (field != TTimeField::Hundredths) r.Field = TTimeField(int(field) + 1);
  }
  if (at + 2 <= int(r.Text.size())) r.Text.replace(std::size_t(at), 2, TwoDigitText(value));
  return r;
}

// ---- The frame -----------------------------------------------------------------------------------------

LUMIVO_PUBLISHED(TVideoClipEditorFrame) {
  using F = TVideoClipEditorFrame;
  p.Field(u"Player", &F::Player)
   .Field(u"vtbVideo", &F::vtbVideo)
   .Field(u"edtMinLen", &F::edtMinLen)
   .Field(u"edtMaxLen", &F::edtMaxLen)
   .Field(u"btnPlay", &F::btnPlay)
   .Field(u"btnPause", &F::btnPause)
   .Field(u"btnStop", &F::btnStop)
   .Field(u"imgEnableVol", &F::imgEnableVol)
   .Field(u"imgDisableVol", &F::imgDisableVol)
   .Field(u"tbVolume", &F::tbVolume)
   .Field(u"btnTurnLeft", &F::btnTurnLeft)
   .Field(u"btnTurnRight", &F::btnTurnRight)
   .Field(u"btnTopToBottom", &F::btnTopToBottom)
   .Field(u"btnLeftToRight", &F::btnLeftToRight)
   .Field(u"btnReset", &F::btnReset)
   .Field(u"gbEditor", &F::gbEditor)
   .Field(u"btnCrop", &F::btnCrop)
   .Field(u"gbCrop", &F::gbCrop)
   .Field(u"lblCropStyle", &F::lblCropStyle)
   .Field(u"rbNoCrop", &F::rbNoCrop)
   .Field(u"rb4to3", &F::rb4to3)
   .Field(u"rb16To9", &F::rb16To9)
   .Field(u"rbManual", &F::rbManual)
   .Field(u"gbCutPosition", &F::gbCutPosition)
   .Field(u"lblLeft", &F::lblLeft)
   .Field(u"lblRight", &F::lblRight)
   .Field(u"lblTop", &F::lblTop)
   .Field(u"lblBottom", &F::lblBottom)
   .Field(u"edtLeft", &F::edtLeft)
   .Field(u"edtRight", &F::edtRight)
   .Field(u"edtTop", &F::edtTop)
   .Field(u"edtBottom", &F::edtBottom)
   .Field(u"gbVideoSize", &F::gbVideoSize)
   .Field(u"lblOrgSize", &F::lblOrgSize)
   .Field(u"lblDisplayOrgSize", &F::lblDisplayOrgSize)
   .Field(u"lblCutSize", &F::lblCutSize)
   .Field(u"lblDisplayCutSize", &F::lblDisplayCutSize)
   .Field(u"btnReadyCrop", &F::btnReadyCrop)
   .Field(u"btnApply", &F::btnApply)
   .Field(u"btnFilter", &F::btnFilter)
   .Field(u"gbFilter", &F::gbFilter)
   .Field(u"pvVideoFilter", &F::pvVideoFilter)
   .Field(u"lblParam0", &F::lblParam0)
   .Field(u"lblParam1", &F::lblParam1)
   .Field(u"lblParam2", &F::lblParam2)
   .Field(u"vtbParam0", &F::vtbParam0)
   .Field(u"vtbParam1", &F::vtbParam1)
   .Field(u"vtbParam2", &F::vtbParam2);
}

TVideoClipEditorFrame::TVideoClipEditorFrame(TComponent* owner) : TSkinFrame(owner) {}

// The order matters: the listener is cut off first, then a pending crop is dropped while the
// player can still take the change, and the callbacks are cleared after that. The null checks
// cover controls that were never made.
TVideoClipEditorFrame::~TVideoClipEditorFrame() {
  // Whoever listens may be going too: the frame tells nobody any more.
  OnModified = nullptr;
  // A crop chosen but not applied is dropped: the clip keeps no half-made crop.
  if (btnApply && btnApply->Enabled()) DropPendingCrop();
  // The controls outlive this body: nothing of theirs may call back here.
  if (Player) {
    Player->OnProgress = nullptr;
    Player->OnPlayComplete = nullptr;
    Player->OnPlayFailed = nullptr;
    Player->OnCroping = nullptr;
    Player->OnResize = nullptr;
  }
  for (TKXVideoTrackBar* bar : {vtbVideo, tbVolume, vtbParam0, vtbParam1, vtbParam2})
    if (bar) bar->ClearEvents();
  for (TKXEdit* box : {edtMinLen, edtMaxLen})
    if (box) {
      box->OnMouseDown = nullptr;
      box->OnKeyDown = nullptr;
      box->OnKeyPress = nullptr;
      box->OnKeyUp = nullptr;
      box->OnExit = nullptr;
    }
  for (int side = 0; side < 4; ++side)
    if (TKXSpinEdit* box = CropBox(side)) {
      box->OnChange = nullptr;
      box->OnKeyDown = nullptr;
    }
  if (pvVideoFilter) {
    pvVideoFilter->OnClick = nullptr;
    pvVideoFilter->OnKeyUp = nullptr;
    pvVideoFilter->OnMouseDown = nullptr;
  }
}

// Binds the controls to the frame's methods. The player's progress, completion, failure and crop
// events are not among them: SetupPlayer binds those after the player is created.
void TVideoClipEditorFrame::AfterConstruction() {
  TSkinFrame::AfterConstruction();
  TranslateFrame(this);
  // TimeAt and PositionAt scale by kBarMax, so the bar has to span exactly that many steps.
  vtbVideo->SetMax(kBarMax);
  OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) { SkinFrameMouseDown(s, b, sh, x, y); };
  Player->OnResize = [this](TObject* s) { PlayerResize(s); };
  btnPlay->OnClick = [this](TObject* s) { btnPlayClick(s); };
  btnPause->OnClick = [this](TObject* s) { btnPauseClick(s); };
  btnStop->OnClick = [this](TObject* s) { btnStopClick(s); };
  btnReset->OnClick = [this](TObject* s) { btnResetClick(s); };
  vtbVideo->OnChanging = [this](TObject* s) { vtbVideoChanging(s); };
  vtbVideo->OnCutRangeChanging = [this](TKXVideoTrackBar* s, TCutPointer which) { vtbVideoCutRangeChanging(s, which); };
  vtbVideo->OnCutButtonDown = [this](TObject* s) { vtbVideoCutButtonDown(s); };
  vtbVideo->OnCutButtonUp = [this](TObject* s) { vtbVideoCutButtonUp(s); };
  vtbVideo->OnTrackButtonDown = [this](TObject* s) { vtbVideoTrackButtonDown(s); };
  vtbVideo->OnTrackButtonUp = [this](TObject* s) { vtbVideoTrackButtonUp(s); };
  for (TKXEdit* box : {edtMinLen, edtMaxLen}) {
    box->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) { edtLenMouseDown(s, b, sh, x, y); };
    box->OnKeyDown = [this](TObject* s, Word& key, TShiftState sh) { edtLenKeyDown(s, key, sh); };
    box->OnKeyPress = [this](TObject* s, WideChar& key) { edtLenKeyPress(s, key); };
    box->OnKeyUp = [this](TObject* s, Word& key, TShiftState sh) { edtLenKeyUp(s, key, sh); };
    box->OnExit = [this](TObject* s) { edtLenExit(s); };
  }
  tbVolume->OnChanging = [this](TObject* s) { tbVolumeChanging(s); };
  imgEnableVol->OnClick = [this](TObject* s) { imgEnableVolClick(s); };
  imgDisableVol->OnClick = [this](TObject* s) { imgDisableVolClick(s); };
  btnTurnLeft->OnClick = [this](TObject* s) { btnTurnLeftClick(s); };
  btnTurnRight->OnClick = [this](TObject* s) { btnTurnRightClick(s); };
  btnTopToBottom->OnClick = [this](TObject* s) { btnTopToBottomClick(s); };
  btnLeftToRight->OnClick = [this](TObject* s) { btnLeftToRightClick(s); };
  btnCrop->OnClick = [this](TObject* s) { btnCropClick(s); };
  btnFilter->OnClick = [this](TObject* s) { btnFilterClick(s); };
  for (TKXRadioButton* rb : {rbNoCrop, rb4to3, rb16To9, rbManual}) rb->OnClick = [this](TObject* s) { rbCropStyleClick(s); };
  btnApply->OnClick = [this](TObject* s) { btnApplyClick(s); };
  btnReadyCrop->OnClick = [this](TObject* s) { btnReadyCropClick(s); };
  for (int side = 0; side < 4; ++side) {
    CropBox(side)->OnChange = [this](TObject* s) { edtCropChange(s); };
    CropBox(side)->OnKeyDown = [this](TObject* s, Word& key, TShiftState sh) { edtCropKeyDown(s, key, sh); };
  }
  pvVideoFilter->OnClick = [this](TObject* s) { pvVideoFilterClick(s); };
  pvVideoFilter->OnKeyUp = [this](TObject* s, Word& key, TShiftState sh) { pvVideoFilterKeyUp(s, key, sh); };
  pvVideoFilter->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    pvVideoFilterMouseDown(s, b, sh, x, y);
  };
  for (TKXVideoTrackBar* bar : {vtbParam0, vtbParam1, vtbParam2}) bar->OnChange = [this](TObject* s) { vtbParamChange(s); };
  // OnResize reports later changes; this call places the editor panel for the size the player
  // already has.
  PlayerResize(Player);
}

// ---- Reaching the clip ---------------------------------------------------------------------------------

TComPtr<ITimelineObj> TVideoClipEditorFrame::Clip() const {
  // Looked up anew by track and index on each call, so the index in params_ has to stay valid
  // while the clip is edited. Without a track the result is null.
  TComPtr<ITimelineObj> clip;
  if (params_.Track) params_.Track->GetItem(params_.ItemIndex, clip.Put());
  return clip;
}

// The editing interface belongs to the player, so it is null as long as SetupPlayer has not
// created one; callers test for that.
TComPtr<IVideoEditer> TVideoClipEditorFrame::Editer() const {
  return Player && Player->Player() ? TComPtr<INvPlayer>(Player->Player()).As<IVideoEditer>() : nullptr;
}

TComPtr<IAVMedia> TVideoClipEditorFrame::Media() const { return Clip().As<IAVMedia>(); }

TComPtr<IAudio> TVideoClipEditorFrame::Sound() const {
  TComPtr<IAudio> audio;
  if (const TComPtr<IVideo> video = Clip().As<IVideo>()) video->GetAudio(audio.Put());
  return audio;
}

bool TVideoClipEditorFrame::SourceOpen() const {
  const TComPtr<IAVMedia> media = Player->GetSource().As<IAVMedia>();
  WordBool open = WordFalse;
  return media && SUCCEEDED(media->IsOpen(&open)) && open;
}

// Multiplies before dividing, since position / kBarMax alone would be cut to 0 for a position
// short of the end. A length of 0 gives 0 instead of a division by zero.
TMediaTime TVideoClipEditorFrame::TimeAt(int position) const {
  return sourceLength_ > 0 ? TMediaTime(position) * sourceLength_ / kBarMax : 0;
}

int TVideoClipEditorFrame::PositionAt(TMediaTime time) const {
  return sourceLength_ > 0 ? int(time * kBarMax / sourceLength_) : 0;
}

void TVideoClipEditorFrame::MarkModified(bool modified) {
  modified_ = modified;
  if (OnModified) OnModified(modified);
}

void TVideoClipEditorFrame::ShowTime(TKXEdit* box, TMediaTime time) { box->SetText(FormatMediaTime(true, time)); }

void TVideoClipEditorFrame::SetCut(int cutStart, int cutEnd) {
  settingBar_ = true;
  if (cutStart > vtbVideo->CutEndPos()) {
    vtbVideo->SetCutEndPos(cutEnd);
    vtbVideo->SetCutStartPos(cutStart);
  } else {
    vtbVideo->SetCutStartPos(cutStart);
    vtbVideo->SetCutEndPos(cutEnd);
  }
  settingBar_ = false;
}

void TVideoClipEditorFrame::SetBarPosition(int position) {
  settingBar_ = true;
  vtbVideo->SetPosition(position);
  settingBar_ = false;
}

// ---- Loading ------------------------------------------------------------------------------------------

void TVideoClipEditorFrame::EditClip(const TTimeLineParams& params) {
  // loading_ holds through the load and the start of the preview, so that filling the sound and
  // crop controls does not mark the clip modified. Clearing box_ and armed_ forgets a typed time
  // left over from the previous clip.
  params_ = params;
  loading_ = true;
  loaded_ = false;
  filterIndex_ = -1;
  box_ = TBox::None;
  armed_ = false;
  LoadClip();
  loaded_ = true;
  Show();
  BringToFront();
  SetupPlayer();
  StartPreview();
  loading_ = false;
  btnReadyCrop->SetEnabled(!rbNoCrop->Checked());
  btnApply->SetEnabled(false);
  // The length the timeline gives the clip now; CommitClip compares the trimmed length with it to
  // decide whether the track needs a new layout.
  TMediaTime start = 0, stop = 0;
  if (const TComPtr<ITimelineObj> clip = Clip()) clip->GetTimes(&start, &stop);
  lengthAtOpen_ = stop - start;
}

void TVideoClipEditorFrame::LoadClip() {
  const TComPtr<ITimelineObj> clip = Clip();
  const TComPtr<IVideo> video = clip.As<IVideo>();
  if (!video) {
    LogInfo(u"Failed to get Movie from Timelineobj");
    return;
  }
  TComPtr<IAudio> audio;
  video->GetAudio(audio.Put());
  // A clip without sound shows as muted, with volume 0 and its sound controls disabled.
  if (audio) {
    Integer volume = 100;
    WordBool mute = WordFalse;
    audio->GetVolume(&volume);
    audio->GetMute(&mute);
    tbVolume->SetEnabled(true);
    tbVolume->SetPosition(volume);
    mute_ = mute;
    imgEnableVol->SetEnabled(true);
    imgDisableVol->SetEnabled(true);
  } else {
    LogInfo(u"There is no sound within the movie!");
    tbVolume->SetPosition(0);
    tbVolume->SetEnabled(false);
    mute_ = true;
    imgEnableVol->SetEnabled(false);
    imgDisableVol->SetEnabled(false);
  }
  imgEnableVol->SetVisible(!mute_);
  imgDisableVol->SetVisible(mute_);

  const TComPtr<IAVMedia> media = clip.As<IAVMedia>();
  if (!media) throw ENVProjectAssertion(kUnit, 1628);
  TMediaTime in = 0, out = 0;
  sourceLength_ = 0;
  // Read before the handles are placed: PositionAt gives 0 for every time while sourceLength_ is
  // 0.
  media->GetSourceLength(&sourceLength_);
  media->GetTrimIn(&in);
  media->GetTrimOut(&out);
  sourceLengthText_ = FormatMediaTime(true, sourceLength_);
  settingBar_ = true;
  // The range is opened to the full bar first, so the previous clip's handles cannot stand in the
  // way of the new ones.
  vtbVideo->SetCutStartPos(0);
  vtbVideo->SetCutEndPos(kBarMax);
  vtbVideo->SetCutEndPos(PositionAt(out));
  vtbVideo->SetCutStartPos(PositionAt(in));
  settingBar_ = false;
  // Taken from the bar rather than from the times, so CommitClip compares positions that went
  // through the same rounding.
  cutStartAtOpen_ = vtbVideo->CutStartPos();
  cutEndAtOpen_ = vtbVideo->CutEndPos();
  SetBarPosition(vtbVideo->CutStartPos());
  ShowTime(edtMinLen, in);
  ShowTime(edtMaxLen, out);
  LoadCropAndFilter();
  MarkModified(false);
  ShowCropPanel();
}

// Runs once per frame; the player made here serves later clips too, each coming in through
// LoadSource. aspectCode_ is read here, so it has to be set before the first EditClip.
void TVideoClipEditorFrame::SetupPlayer() {
  if (playerSetUp_) return;
  playerSetUp_ = true;
  Player->SetAspectMode(aspectCode_);
  Player->CreatePlayer(1);
  Player->SetResizeMode(1);
  Player->OnProgress = [this](TObject* s) { PlayerProgress(s); };
  Player->OnPlayComplete = [this](TObject* s) { PlayerComplete(s); };
  Player->OnPlayFailed = [this](TObject* s) { PlayerComplete(s); };
  Player->OnCroping = [this](TObject* s) { PlayerCropping(s); };
}

void TVideoClipEditorFrame::StartPreview() {
  Player->LoadSource(Clip().Get());
  // Seek takes a percentage while the bar counts in tenths of a percent, hence the division:
  // position 255 is 25.5.
  Player->Seek(vtbVideo->CutStartPos() / 10.0, true);
  if (Player->PlayEditPreview()) SetPlayState(0);
}

// ---- Playing ------------------------------------------------------------------------------------------

void TVideoClipEditorFrame::SetPlayState(int state) {
  // State 0 is playing, 1 paused, 2 stopped. The time boxes are disabled while playing because
  // PlayerProgress writes the running time into edtMinLen and would overwrite a time being typed.
  // The bar handlers read a hidden play button as the sign of playing.
  playState_ = state;
  btnPlay->SetVisible(state != 0);
  btnPause->SetVisible(state == 0);
  btnStop->SetEnabled(state != 2);
  edtMinLen->SetEnabled(state != 0);
  edtMaxLen->SetEnabled(state != 0);
}

void TVideoClipEditorFrame::btnPlayClick(TObject*) {
  if (Player->PlayEditPreview()) SetPlayState(0);
}

void TVideoClipEditorFrame::btnPauseClick(TObject*) {
  Player->Pause();
  SetPlayState(1);
}

void TVideoClipEditorFrame::btnStopClick(TObject*) { StopPreview(); }

// Also ends a finished or failed playback. The boxes are filled from the clip again, because
// PlayerProgress has left the running time in edtMinLen.
void TVideoClipEditorFrame::StopPreview() {
  Player->Stop();
  SetBarPosition(vtbVideo->CutStartPos());
  // A stopped player keeps the last picture it drew, black once the clip
  // has played to its end: the frame at the play-head shows instead.
  Player->Seek(vtbVideo->Position() / 10.0, true);
  TMediaTime in = 0, out = 0;
  if (const TComPtr<IAVMedia> media = Media()) {
    media->GetTrimIn(&in);
    media->GetTrimOut(&out);
  }
  ShowTime(edtMinLen, in);
  ShowTime(edtMaxLen, out);
  SetPlayState(2);
}

void TVideoClipEditorFrame::PlayerProgress(TObject*) {
  const double percent = Player->Position();
  SetBarPosition(int(percent) * 10);
  // The time from the source's own length: the whole seconds the player
  // reports would put a 2.5-s clip's end at 2 s.
  ShowTime(edtMinLen, TMediaTime(double(sourceLength_) * percent / 100.0));
}

void TVideoClipEditorFrame::PlayerComplete(TObject*) { StopPreview(); }

// ---- Trimming with the handles ------------------------------------------------------------------------

void TVideoClipEditorFrame::vtbVideoCutButtonDown(TObject*) {
  LogInfo(u"CutButtonDown");
  if (!SourceOpen() || cutHeld_) return;
  cutHeld_ = true;
  Player->Pause();
  // Any frame of the source can show while a handle is dragged.
  if (const TComPtr<IVideoEditer> editer = Editer()) {
    // The trim is widened for the drag alone; vtbVideoCutButtonUp writes the chosen range back.
    editer->SetTrimStart(0);
    editer->SetTrimEnd(sourceLength_);
  }
}

void TVideoClipEditorFrame::vtbVideoCutRangeChanging(TKXVideoTrackBar*, int cutPointer) {
  // Only a drag by the user counts. Moves made by SetCut are turned away here, or each correction
  // below could call the handler again.
  if (!loaded_ || !cutHeld_ || settingBar_ || !SourceOpen()) return;
  movedCut_ = cutPointer;
  const bool startMoved = cutPointer == cpCutStart;
  const int cutStart = vtbVideo->CutStartPos(), cutEnd = vtbVideo->CutEndPos();
  const TMediaTime start = TimeAt(cutStart), end = TimeAt(cutEnd);
  if (sourceLength_ <= minLength_) {
    // Too short to trim: the moved handle goes back.
    SetCut(startMoved ? 0 : cutStart, startMoved ? cutEnd : kBarMax);
    return;
  }
  if (end - start > minLength_) {
    if (startMoved) {
      // The play-head is pushed along when the start handle reaches it, so it stays inside the
      // range; the end handle does the same from the other side.
      if (cutStart >= vtbVideo->Position()) SetBarPosition(cutStart);
      Player->Seek(cutStart / 10.0, false);
      ShowTime(edtMinLen, start);
    } else {
      if (vtbVideo->Position() >= cutEnd) SetBarPosition(cutEnd);
      Player->Seek(cutEnd / 10.0, false);
      ShowTime(edtMaxLen, end);
    }
    return;
  }
  // At the minimum the moved handle stops at a fixed span from the other. The span is rounded
  // down: on a bar of, say, 1000 steps, a 30-s source and a 2-s minimum give 66 steps, or 1.98 s.
  // vtbVideoCutButtonUp makes up the missing part.
  const int span = int(minLength_ * kBarMax / sourceLength_);
  if (startMoved) SetCut(cutEnd - span, cutEnd);
  else SetCut(cutStart, cutStart + span);
}

void TVideoClipEditorFrame::vtbVideoCutButtonUp(TObject*) {
  LogInfo(u"CutButtonUp");
  if (!SourceOpen()) {
    cutHeld_ = false;
    SetCut(0, kBarMax);
    return;
  }
  if (!cutHeld_) return;
  const TComPtr<IVideoEditer> editer = Editer();
  if (!editer) throw ENVProjectAssertion(kUnit, 1304);
  Player->Seek(vtbVideo->CutStartPos() / 10.0, true);
  TMediaTime start = TimeAt(vtbVideo->CutStartPos()), end = TimeAt(vtbVideo->CutEndPos());
  // The handle moved last gives way and the other stays: with a 2-s minimum, an end 1.98 s after
  // the start is set to 2 s after it, or to the source's end if that comes first.
  if (end - start < minLength_) {
    if (movedCut_ == cpCutEnd) {
      end = std::min(start + minLength_, sourceLength_);
      SetCut(vtbVideo->CutStartPos(), PositionAt(end));
    } else {
      start = std::max<TMediaTime>(end - minLength_, 0);
      SetCut(PositionAt(start), vtbVideo->CutEndPos());
    }
  }
  editer->SetTrimStart(start);
  editer->SetTrimEnd(end);
  ShowTime(edtMinLen, start);
  ShowTime(edtMaxLen, end);
  // A hidden play button means that the preview was playing before the press paused it, so it goes
  // on. The press leaves playState_ alone for this.
  if (!btnPlay->Visible()) Player->PlayEditPreview();
  MarkModified(true);
  cutHeld_ = false;
  SetBarPosition(vtbVideo->CutStartPos());
}

// ---- The position thumb -------------------------------------------------------------------------------

void TVideoClipEditorFrame::vtbVideoTrackButtonDown(TObject*) {
  LogInfo(u"TrackButtonDown");
  if (thumbHeld_) return;
  thumbHeld_ = true;
  if (SourceOpen()) Player->Pause();
}

void TVideoClipEditorFrame::vtbVideoChanging(TObject*) {
  if (!thumbHeld_ || settingBar_ || !SourceOpen()) return;
  const int position = std::clamp(vtbVideo->Position(), vtbVideo->CutStartPos(), vtbVideo->CutEndPos());
  if (position != vtbVideo->Position()) SetBarPosition(position);
  Player->Seek(position / 10.0, false);
  ShowTime(edtMinLen, TimeAt(position));
}

void TVideoClipEditorFrame::vtbVideoTrackButtonUp(TObject*) {
  LogInfo(u"TrackButtonUp");
  if (!thumbHeld_) return;
  thumbHeld_ = false;
  if (!SourceOpen()) {
    SetBarPosition(vtbVideo->CutStartPos());
    return;
  }
  Player->Seek(vtbVideo->Position() / 10.0, true);
  ShowTime(edtMinLen, TimeAt(vtbVideo->Position()));
  if (!btnPlay->Visible()) Player->PlayEditPreview();
}

// ---- Typing a time ------------------------------------------------------------------------------------

TKXEdit* TVideoClipEditorFrame::BoxOf(TBox box) const { return box == TBox::End ? edtMaxLen : edtMinLen; }

TVideoClipEditorFrame::TBox TVideoClipEditorFrame::BoxFrom(TObject* sender) const {
  return sender == edtMaxLen ? TBox::End : TBox::Start;
}

void TVideoClipEditorFrame::SelectField(TKXEdit* box, TTimeField field) {
  box->SetSelStart(TimeFieldStart(field));
  box->SetSelLength(2);
}

// Opens a typed entry: pending_ becomes the working copy of the box's text, and armed_ lets digits
// change it until ApplyTimeEntry closes the entry.
void TVideoClipEditorFrame::edtLenMouseDown(TObject* sender, TMouseButton, TShiftState, int, int) {
  TKXEdit* box = static_cast<TKXEdit*>(sender);
  box_ = BoxFrom(sender);
  pending_ = box->Text();
  armed_ = true;
  firstDigit_ = true;
  arrowKey_ = false;
  // The caret where the click put it (taking the focus may select the whole text).
  const int caret = box->SelStart();
  if (box->CanFocus()) box->SetFocus();
  // A caret behind the last digit selects no field; digits change nothing then.
  hasField_ = TimeFieldAtCaret(caret, field_);
  if (hasField_) SelectField(box, field_);
}

void TVideoClipEditorFrame::edtLenKeyDown(TObject*, Word& key, TShiftState) {
  if (key == kEnter) {
    ApplyTimeEntry();
    firstDigit_ = true;
    arrowKey_ = false;
  } else if ((key == kLeft || key == kRight) && hasField_) {
    // Steps through the four fields and wraps around: left from the hours, 0 + 3, gives 3, the
    // hundredths, and right from there, 3 + 1, gives 0 again.
    field_ = key == kLeft ? TTimeField((int(field_) + 3) % 4) : TTimeField((int(field_) + 1) % 4);
    firstDigit_ = true;
    arrowKey_ = true;
    key = 0;  // the box's own caret stays where the field is
  } else {
    arrowKey_ = false;
  }
}

void TVideoClipEditorFrame::edtLenKeyPress(TObject*, WideChar& key) {
  if (key < u'0' || key > u'9') return;
  const WideChar digit = key;
  // The digit is kept from the box even if no entry is open or no field is selected. Digits go
  // into pending_ through TypeTimeDigit instead, which keeps the fixed layout of the text.
  key = 0;
  if (!armed_ || !hasField_) return;
  const TTimeDigit r = TypeTimeDigit(pending_, field_, firstDigit_, digit, sourceLengthText_);
  pending_ = r.Text;
  field_ = r.Field;
  firstDigit_ = r.NextFirst;
  CheckPendingAgainstOtherBox();
}

// Shows pending_ when the key is released, after the box has handled the key, and marks the field
// for the next digit. A box other than the one being edited is left alone.
void TVideoClipEditorFrame::edtLenKeyUp(TObject* sender, Word&, TShiftState) {
  if (!armed_ || box_ == TBox::None || BoxOf(box_) != sender) return;
  TKXEdit* box = BoxOf(box_);
  box->SetText(pending_);
  if (hasField_) SelectField(box, field_);
}

void TVideoClipEditorFrame::edtLenExit(TObject*) { ApplyTimeEntry(); }

void TVideoClipEditorFrame::SkinFrameMouseDown(TObject*, TMouseButton, TShiftState, int, int) { ApplyTimeEntry(); }

void TVideoClipEditorFrame::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  ApplyTimeEntry();
  TSkinFrame::MouseDown(button, shift, x, y);
}

// Pulls the typed time into what the other box allows, after each digit. With a minimum of 2 s and
// an end of 10 s, a start of 9 s becomes 8 s; with a start of 5 s, an end of 3 s becomes 7 s. The
// source's length is tested last and so wins over the minimum.
void TVideoClipEditorFrame::CheckPendingAgainstOtherBox() {
  TMediaTime p = ParseTimeText(pending_);
  const TMediaTime m = minLength_;
  if (box_ == TBox::End) {
    const TMediaTime start = ParseTimeText(Trim(edtMinLen->Text()));
    if (p < start + m) p = start + m;
    if (p > sourceLength_) p = sourceLength_;
  } else {
    const TMediaTime end = ParseTimeText(Trim(edtMaxLen->Text()));
    if (p < 0 || end - m <= 0) p = 0;
    else if (p > end - m) p = end - m;
  }
  pending_ = FormatMediaTime(true, p);
}

// Closes a typed entry: the box's text becomes the player's trim and the handle's position. Enter,
// leaving the box and clicks elsewhere in the frame all lead here, and without an open entry
// nothing happens.
void TVideoClipEditorFrame::ApplyTimeEntry() {
  if (!armed_ || box_ == TBox::None) return;
  // For a source shorter than the minimum the whole source is the range: with 1.5 s against a
  // minimum of 2 s, k is 1.5 s, and with the end at 1.5 s the start becomes 0 instead of -0.5 s.
  const TMediaTime k = std::min(sourceLength_, minLength_);
  const TComPtr<IVideoEditer> editer = Editer();
  TKXEdit* box = BoxOf(box_);
  TMediaTime start = ParseTimeText(Trim(edtMinLen->Text())), end = ParseTimeText(Trim(edtMaxLen->Text()));
  int position = 0;
  if (box_ == TBox::Start) {
    if (end - minLength_ < start) {
      ShowTime(edtMinLen, end - k);
      // Read back from the text, so that the trim equals the time shown.
      start = ParseTimeText(Trim(edtMinLen->Text()));
    }
    if (editer) editer->SetTrimStart(start);
    SetCut(PositionAt(start), vtbVideo->CutEndPos());
    position = vtbVideo->CutStartPos();
  } else {
    if (end < start + minLength_) {
      ShowTime(edtMaxLen, start + k);
      end = ParseTimeText(Trim(edtMaxLen->Text()));
    }
    if (editer) editer->SetTrimEnd(end);
    SetCut(vtbVideo->CutStartPos(), PositionAt(end));
    position = vtbVideo->CutEndPos();
  }
  MarkModified(true);
  // The box gives the focus up: disabled and enabled again.
  box->SetEnabled(false);
  box->SetEnabled(true);
  Player->Seek(position / 10.0, true);
  // Again after the seek, so that the player shows the trim's own frame.
  if (editer) {
    if (box_ == TBox::Start) editer->SetTrimStart(start);
    else editer->SetTrimEnd(end);
  }
  SetBarPosition(vtbVideo->CutStartPos());
  armed_ = false;
  box_ = TBox::None;
}

// ---- Sound --------------------------------------------------------------------------------------------

void TVideoClipEditorFrame::tbVolumeChanging(TObject*) {
  if (const TComPtr<IAudio> audio = Sound()) audio->SetVolume(tbVolume->Position());
  if (!loading_) MarkModified(true);
}

void TVideoClipEditorFrame::imgEnableVolClick(TObject*) { ToggleMute(); }
void TVideoClipEditorFrame::imgDisableVolClick(TObject*) { ToggleMute(); }

void TVideoClipEditorFrame::ToggleMute() {
  mute_ = !mute_;
  if (const TComPtr<IAudio> audio = Sound()) audio->SetMute(mute_ ? WordTrue : WordFalse);
  imgEnableVol->SetVisible(!mute_);
  imgDisableVol->SetVisible(mute_);
  if (!loading_) MarkModified(true);
}

// ---- Restore and commit -------------------------------------------------------------------------------

void TVideoClipEditorFrame::btnResetClick(TObject*) {
  // Playback is stopped first, else PlayerProgress would go on moving the thumb and the start box
  // after the reset.
  if (playState_ == 0) StopPreview();
  RestoreClip();
  ResetFilterView();
  tbVolume->SetPosition(100);
  mute_ = false;
  imgEnableVol->SetVisible(true);
  imgDisableVol->SetVisible(false);
  SelectCropModeQuietly(0);
  MarkModified(true);
}

// Puts sound, filter, crop, turns and trim back to those of an untouched clip, not to the state
// found on opening. Without a source nothing happens; without an editing interface it stops after
// sound and filter.
void TVideoClipEditorFrame::RestoreClip() {
  const TComPtr<IAVMedia> source = Player->GetSource().As<IAVMedia>();
  if (!source) return;
  if (const TComPtr<IAudio> audio = Sound()) {
    audio->SetVolume(100);
    audio->SetMute(WordFalse);
  }
  if (filterIndex_ >= 0)
    if (const TComPtr<IVideoFilters> filters = Filters()) filters->Enable(filterIndex_, WordFalse);
  filterIndex_ = filterIndexAtOpen_ = -1;
  Player->Refresh();
  const TComPtr<IVideoEditer> editer = Editer();
  if (!editer) return;
  editer->SetCropMode(0);
  // The player keeps a crop mode of its own until it is applied: the clip
  // itself must lose its crop too.
  editer->ApplyCrop();
  editer->RotateFlip(0);
  Player->Seek(0, true);
  editer->SetTrimStart(0);
  editer->SetTrimEnd(sourceLength_);
  SetCut(0, kBarMax);
  SetBarPosition(0);
  ShowTime(edtMinLen, 0);
  ShowTime(edtMaxLen, sourceLength_);
}

// Hands the edit over to the timeline. What is left to do here is the length: if the trimmed
// length differs from the one on opening, the track is laid out again, and on page 1 of the main
// form the slideshow is told first.
void TVideoClipEditorFrame::CommitClip() {
  MarkModified(false);
  const TComPtr<ITimelineObj> clip = Clip();
  const TComPtr<IAVMedia> media = clip.As<IAVMedia>();
  if (clip && media) {
    TMediaTime in = 0, out = 0, start = 0, stop = 0;
    media->GetTrimIn(&in);
    media->GetTrimOut(&out);
    clip->GetTimes(&start, &stop);
    const TMediaTime length = out - in;
    // A clip of 10 s trimmed to 2..7 s now has 5 s, so the slideshow would be given its start, 10
    // s and 5 s.
    if (length != lengthAtOpen_) {
      TComPtr<ITimelineTrack> track;
      clip->GetOwnerTrack(track.Put());
      if (MainForm && MainForm->GetCurrentPage() == 1) {
        TComPtr<ITimeline> slideshow;
        if (params_.ProjDoc) slideshow = params_.ProjDoc->GetCurrentSlideshow();
        else if (track) track->GetTimeline(slideshow.Put());
        if (slideshow) slideshow->NotifyClipLengthChanged(start, lengthAtOpen_, length);
      }
      // With a project its current main track is laid out; the clip's own track serves when no
      // project was given.
      if (params_.ProjDoc) {
        if (const TComPtr<ITimelineTrack> main = params_.ProjDoc->GetCurrentMainTrack()) main->Relayout(params_.ItemIndex);
      } else if (track) {
        track->Relayout(params_.ItemIndex);
      }
      // A second commit of the same clip must not resize the range again.
      lengthAtOpen_ = length;
    }
  }
  const int cutStart = vtbVideo->CutStartPos(), cutEnd = vtbVideo->CutEndPos();
  if (cutEndAtOpen_ != 0 && cutStart != cutStartAtOpen_ && cutEnd != cutEndAtOpen_) ReportUsageEvent(u"trim_video_win");
  if (filterIndex_ != filterIndexAtOpen_) {
    ReportUsageEvent(filterIndex_ == -1 ? u"no_filter_video" : u"filter_video");
    filterIndexAtOpen_ = filterIndex_;
  }
}

// ---- Layout -------------------------------------------------------------------------------------------

void TVideoClipEditorFrame::PlayerResize(TObject*) {
  if (!gbEditor || !Player) return;
  // The editor panel starts 5 pixels right of the player and takes the remaining width: a player
  // at 10 with width 400 in a frame of 600 puts it at 415 with width 185. Too narrow a frame gives
  // 0, not a negative width.
  const int left = Player->Left() + Player->Width() + 5;
  gbEditor->SetBounds(left, gbEditor->Top(), std::max(0, Width() - left), std::max(0, Height() - 10));
}

TVideoClipEditorFrame* CreateVideoClipEditorFrame(TWinControl* parent, Integer aspectCode, Integer resizeMode,
                                                  TMediaTime minimumLength) {
  Defaults() = TFrameDefaults{aspectCode, resizeMode, minimumLength};
  auto* frame = static_cast<TVideoClipEditorFrame*>(EmbedFrame(parent, [](TComponent* owner) -> TCustomFrame* {
    return CreateSkinned<TVideoClipEditorFrame>(owner);
  }));
  // Both have to be set before the first EditClip: SetupPlayer reads the aspect code once, and the
  // trim handlers need the minimum length.
  frame->SetAspectCode(Defaults().AspectCode);
  frame->SetMinimumLength(Defaults().MinimumLength);
  return frame;
}
