// The music editor: the songs of the music track, their trims, fades,
// volumes and mutes, a preview, and the backups Cancel restores.
#include "editors/AudioClipEditor.h"

#include <algorithm>
#include <cmath>

#include "controls/KXButton.h"
#include "controls/KXCheckBox.h"
#include "controls/lists/KXComCtrls.h"
#include "controls/KXExtCtrls.h"
#include "controls/KXSkinButton.h"
#include "model/players/PlayView.h"
#include "editors/AudioWaveBar.h"
#include "resources/ImportMgr.h"
#include "resources/MusicClips.h"
#include "resources/ResEditUtils.h"
#include "resources/ResourceEditors.h"
#include "model/ProgressMsgForm.h"
#include "app/SmallDialogs.h"
#include "controls/GlobalHelpers.h"
#include "core/LogUtils.h"
#include "core/MultiLang.h"
#include "core/WideFileUtils.h"
#include "controls/ZLMProductClient.h"
#include "mediatime/Waveform.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/Forms.h"
#include "model/MediaFileProblems.h"
#include "model/NVProject.h"
#include "model/SoundCheckedAdd.h"
#include "model/NVTimelineService.h"

namespace {

const TClassRegistration registration{TAudioClipEditorForm::StaticClass()};

constexpr TMediaTime kSecond = MediaTimeUnitsPerSecond;

// A null object gives an empty pointer instead of a failed query, so the helpers below can be
// handed a missing clip and simply read 0.
template <class I>
TComPtr<I> As(IUnknown* object) {
  return object ? TComPtr<IUnknown>(object).As<I>() : TComPtr<I>();
}

// The audio player refuses to play, pause or seek before its first load.
template <class F>
bool PlayerCall(F call) {
  // Only EInvalidOperation becomes false; any other exception still reaches the caller. Seeks,
  // pauses and stops ignore the result, since without a loaded song there is nothing to act on.
  try {
    call();
    return true;
  } catch (const EInvalidOperation&) {
    return false;
  }
}

// The three readers below share one rule: a null clip, or one without IAVMedia, reads as 0.
// PercentAt and PositionAtPercent rely on this when the player is empty.
TMediaTime TrimIn(IUnknown* clip) {
  TMediaTime v = 0;
  if (const auto media = As<IAVMedia>(clip)) media->GetStartOffset(&v);
  return v;
}

TMediaTime TrimOut(IUnknown* clip) {
  TMediaTime v = 0;
  if (const auto media = As<IAVMedia>(clip)) media->GetEndOffset(&v);
  return v;
}

TMediaTime SourceLengthOf(IUnknown* clip) {
  TMediaTime v = 0;
  if (const auto media = As<IAVMedia>(clip)) media->GetSourceLength(&v);
  return v;
}

// Cuts off the fraction: 2.9 s becomes 2. Anything that must reach the exact end of a song goes
// through EndSeconds instead.
int Seconds(TMediaTime t) { return int(t / kSecond); }

// The bar value of a trim's end: whole seconds, except that the source's
// own end is the bar's end (a song under a second still spans its bar).
int EndSeconds(TMediaTime end, TMediaTime sourceLength, int max) {
  // With a source of 125.4 s and max 125, an end of 125.4 s gives 125 and an end of 60.9 s gives
  // 60. With a source of 0.6 s and max 1, the end gives 1, where Seconds alone would give 0 and
  // close the range.
  return end >= sourceLength ? max : std::min(max, Seconds(end));
}

}  // namespace

// ---- Backups --------------------------------------------------------------------------------------

void BackupAudio(IAudio* element, TAudioBackupData& data) {
  // Cleared first, so a null element leaves default values and not those of an earlier backup.
  data = TAudioBackupData();
  if (!element) return;
  data.FileName = GetMediaFileName(element);
  WordBool fadeIn = false, fadeOut = false, mute = false;
  element->GetVolume(&data.Volume);
  element->GetFadeInLength(&data.FadeInLength);
  element->GetFadeOutLength(&data.FadeOutLength);
  data.StartOffset = TrimIn(element);
  data.EndOffset = TrimOut(element);
  element->GetFadeIn(&fadeIn);
  element->GetFadeOut(&fadeOut);
  element->GetMute(&mute);
  data.FadeIn = fadeIn;
  data.FadeOut = fadeOut;
  data.Mute = mute;
  // The place on the timeline comes from a second interface; an element without it keeps the
  // default times.
  if (const auto obj = As<ITimelineObj>(element)) obj->GetTimes(&data.Start, &data.End);
}

void RestoreAudio(IAudio* element, const TAudioBackupData& data) {
  if (!element) return;
  // The counterpart of BackupAudio: what that reads is written back here, except the file name,
  // which is only used to build a copy.
  element->SetFadeIn(data.FadeIn ? WordTrue : WordFalse);
  element->SetFadeOut(data.FadeOut ? WordTrue : WordFalse);
  element->SetVolume(data.Volume);
  element->SetFadeInLength(data.FadeInLength);
  element->SetFadeOutLength(data.FadeOutLength);
  element->SetMute(data.Mute ? WordTrue : WordFalse);
  SetMediaTrim(As<IAVMedia>(element).Get(), data.StartOffset, data.EndOffset);
  // The timeline times go last, so the stored ones stand whatever the new trim does to the
  // element's span.
  if (const auto obj = As<ITimelineObj>(element)) obj->SetTimes(data.Start, data.End);
}

// Makes a new element from the same file and puts the source's settings on it, so later edits of
// the source leave the copy alone. On failure copy is empty, which Init tests for.
void CloneAudio(IAudio* element, TComPtr<IAudio>& copy) {
  copy.Reset();
  TAudioBackupData data;
  BackupAudio(element, data);
  if (!CreateAudioMedia(copy, data.FileName)) {
    LogInfo(u"AudioClipEditor CreateAudioFailed!!");
    copy.Reset();
    return;
  }
  RestoreAudio(copy.Get(), data);
}

// Copies the file only: trims, fades, volume and mute stay as a new element has them. CloneAudio
// is the one that carries settings over.
void CloneAudioFile(IAudio* source, TComPtr<IAudio>& copy) {
  copy.Reset();
  TComPtr<ITimelineObj> element;
  const auto media = As<IAVMedia>(source);
  if (!media || !CreateEmptyAudioElement(element)) return;
  WideString file;
  media->GetFileName(&file);
  const auto target = As<IAVMedia>(element.Get());
  if (!target || FAILED(target->LoadFile(file))) return;
  // Assigned only after the load succeeded, so each failure above leaves copy empty and not half
  // built.
  copy = As<IAudio>(element.Get());
}

UnicodeString GetAudioImportFilter() { return GetImportFilter(TImportKind::Music); }

// ---- The dialog -----------------------------------------------------------------------------------

LUMIVO_PUBLISHED(TAudioClipEditorForm) {
  // Only the create and show handlers are published by name; the other events are wired in code by
  // SkinFormCreate, so a new handler has to be assigned there.
  p.Field(u"lvAudio", &TAudioClipEditorForm::lvAudio)
   .Field(u"btnAdd", &TAudioClipEditorForm::btnAdd)
   .Field(u"btnRemove", &TAudioClipEditorForm::btnRemove)
   .Field(u"btnUp", &TAudioClipEditorForm::btnUp)
   .Field(u"btnDown", &TAudioClipEditorForm::btnDown)
   .Field(u"lblTotalTime", &TAudioClipEditorForm::lblTotalTime)
   .Field(u"vtbAudio", &TAudioClipEditorForm::vtbAudio)
   .Field(u"lblMinLen", &TAudioClipEditorForm::lblMinLen)
   .Field(u"lblMaxLen", &TAudioClipEditorForm::lblMaxLen)
   .Field(u"btnPlay", &TAudioClipEditorForm::btnPlay)
   .Field(u"btnPause", &TAudioClipEditorForm::btnPause)
   .Field(u"btnStop", &TAudioClipEditorForm::btnStop)
   .Field(u"btnReset", &TAudioClipEditorForm::btnReset)
   .Field(u"imgEnableVol", &TAudioClipEditorForm::imgEnableVol)
   .Field(u"imgDisableVol", &TAudioClipEditorForm::imgDisableVol)
   .Field(u"tbVolume", &TAudioClipEditorForm::tbVolume)
   .Field(u"cbFadeIn", &TAudioClipEditorForm::cbFadeIn)
   .Field(u"cbFadeOut", &TAudioClipEditorForm::cbFadeOut)
   .Field(u"btnOK", &TAudioClipEditorForm::btnOK)
   .Field(u"btnCancel", &TAudioClipEditorForm::btnCancel)
   .Method(u"SkinFormCreate", &TAudioClipEditorForm::SkinFormCreate)
   .Method(u"SkinFormShow", &TAudioClipEditorForm::SkinFormShow);
}

TAudioClipEditorForm::TAudioClipEditorForm(TComponent* owner) : TSkinForm(owner) {}

TAudioClipEditorForm::~TAudioClipEditorForm() {
  // The loader goes first: its callback captures this form and draws into vtbAudio.
  waveLoader_.reset();
  // The controls outlive this body: nothing of theirs may call back here.
  if (Player) {
    Player->OnProgress = nullptr;
    Player->OnPlayComplete = nullptr;
    Player->OnPlayFailed = nullptr;
  }
  for (TKXVideoTrackBar* bar : {static_cast<TKXVideoTrackBar*>(vtbAudio), tbVolume})
    if (bar) bar->ClearEvents();
  if (lvAudio) {
    lvAudio->OnSelectItem = nullptr;
    lvAudio->OnKeyDown = nullptr;
    lvAudio->OnDblClick = nullptr;
  }
}

void TAudioClipEditorForm::SkinFormCreate(TObject*) {
  TranslateForm(this);
  // The form is passed as the owner, so nothing here deletes the player.
  Player = new TAudioPlayer(this);
  Player->OnProgress = [this](TObject* s) { PlayerProgress(s); };
  Player->OnPlayComplete = [this](TObject* s) { PlayerComplete(s); };
  // The player holds where it met what it could not play (the box tells
  // it): paused there, Play goes on from there.
  Player->OnPlayFailed = [this](TObject*) { btnPauseClick(nullptr); };
  // A placeholder scale. Once a song is shown, the maximum is its length in whole seconds.
  vtbAudio->SetMax(1000);
  lvAudio->Columns()->Clear();
  // The order must match ShowClipRow: the caption is the file, the first sub item the trim start
  // and the second the trim end.
  const struct {
    const char16_t* id;
    int width;
    TAlignment alignment;
  } columns[] = {{u"AudioEditor_ColumnFile", 254, taLeftJustify},
                 {u"AudioEditor_ColumnBegin", 75, taCenter},
                 {u"AudioEditor_ColumnEnd", 75, taCenter}};
  for (const auto& c : columns) {
    TKXListColumn* column = lvAudio->Columns()->Add();
    column->SetCaption(GetLangString(c.id));
    column->SetWidth(c.width);
    column->SetAlignment(c.alignment);
  }
  OnClose = [this](TObject* s, TCloseAction& a) { SkinFormClose(s, a); };
  btnAdd->OnClick = [this](TObject* s) { btnAddClick(s); };
  btnRemove->OnClick = [this](TObject* s) { btnRemoveClick(s); };
  btnUp->OnClick = [this](TObject* s) { btnUpClick(s); };
  btnDown->OnClick = [this](TObject* s) { btnDownClick(s); };
  btnPlay->OnClick = [this](TObject* s) { btnPlayClick(s); };
  btnPause->OnClick = [this](TObject* s) { btnPauseClick(s); };
  btnStop->OnClick = [this](TObject* s) { btnStopClick(s); };
  btnReset->OnClick = [this](TObject* s) { btnResetClick(s); };
  lvAudio->OnSelectItem = [this](TObject* s, TListItem* item, bool selected) { lvAudioSelectItem(s, item, selected); };
  lvAudio->OnKeyDown = [this](TObject* s, Word& key, TShiftState shift) { lvAudioKeyDown(s, key, shift); };
  lvAudio->OnDblClick = [this](TObject* s) { lvAudioDblClick(s); };
  vtbAudio->OnChanging = [this](TObject* s) { vtbAudioChanging(s); };
  vtbAudio->OnTrackButtonDown = [this](TObject* s) { vtbAudioTrackButtonDown(s); };
  vtbAudio->OnTrackButtonUp = [this](TObject* s) { vtbAudioTrackButtonUp(s); };
  vtbAudio->OnCutButtonDown = [this](TObject* s) { vtbAudioCutButtonDown(s); };
  vtbAudio->OnCutRangeChanging = [this](TKXVideoTrackBar* s, TCutPointer p) { vtbAudioCutRangeChanging(s, p); };
  vtbAudio->OnCutRangeChange = [this](TKXVideoTrackBar* s, TCutPointer p) { vtbAudioCutRangeChange(s, p); };
  tbVolume->OnChanging = [this](TObject* s) { tbVolumeChanging(s); };
  cbFadeIn->OnClick = [this](TObject* s) { cbFadeInClick(s); };
  cbFadeOut->OnClick = [this](TObject* s) { cbFadeOutClick(s); };
  imgEnableVol->OnClick = [this](TObject* s) { imgEnableVolClick(s); };
  imgDisableVol->OnClick = [this](TObject* s) { imgDisableVolClick(s); };
}

// Must run before the form is shown: SkinFormShow reads the track and the start index, and showing
// a song can already change its fade lengths, which would then get into the backups.
void TAudioClipEditorForm::Init(TNVTimelineService* service, ITimelineTrack* track, Integer startIndex) {
  service_ = service;
  track_ = TComPtr<ITimelineTrack>(track);
  startIndex_ = startIndex;
  // One backup per song in track order. SkinFormClose appends them in this order, which is what
  // restores the sequence on Cancel.
  backups_.clear();
  for (Integer i = 0; i < ClipCount(); ++i) {
    const TComPtr<IAudio> clip = ClipAt(i);
    TBackup backup;
    BackupAudio(clip.Get(), backup.Data);
    CloneAudio(clip.Get(), backup.Element);
    if (!backup.Element) {
      // No copy: the song itself comes back, with its settings as they are now.
      backup.Element = clip;
      backup.Own = true;
    }
    backups_.push_back(std::move(backup));
  }
}

Integer TAudioClipEditorForm::ClipCount() const {
  Integer count = 0;
  if (track_) track_->GetCount(&count);
  return count;
}

TComPtr<IAudio> TAudioClipEditorForm::ClipAt(Integer index) const {
  TComPtr<ITimelineObj> element;
  // A negative index, which is what SelectedIndex gives with no row selected, yields an empty
  // pointer, so callers can pass the selection straight in and test the result.
  if (track_ && index >= 0) track_->GetItem(index, element.Put());
  return As<IAudio>(element.Get());
}

Integer TAudioClipEditorForm::SelectedIndex() const {
  TListItem* item = lvAudio->Selected();
  return item ? item->Index() : -1;
}

// ---- Showing --------------------------------------------------------------------------------------

void TAudioClipEditorForm::SkinFormShow(TObject*) {
  // The player and the bar are set up before the list is filled, because ShowClipRow reads the bar
  // to decide whether Reset is enabled.
  if (ClipCount() > 0) LoadStartClip();
  if (ClipCount() > 0) {
    const TComPtr<IAudio> first = ClipAt(0);
    WordBool in = false, out = false;
    first->GetFadeIn(&in);
    first->GetFadeOut(&out);
    cbFadeIn->SetChecked(in);
    cbFadeOut->SetChecked(out);
  }
  FillClipList();
  UpdateTotalLength();
  SelectClip(SelectedIndex());
}

void TAudioClipEditorForm::LoadStartClip() {
  // An index outside the track picks the nearest song. The track must hold at least one: with none
  // the upper bound would be -1, and std::clamp needs the lower bound not to exceed the upper.
  const TComPtr<IAudio> clip = ClipAt(std::clamp(startIndex_, 0, ClipCount() - 1));
  if (!clip) return;
  LoadIntoPlayer(clip.Get());
  fileName_ = GetMediaFileName(clip.Get());
  sourceLength_ = SourceLengthOf(clip.Get());
  // The shortest trim allowed: one second, or the whole song when it is shorter, so a source of
  // 0.6 s gives 0.6 s and cannot be trimmed.
  minLength_ = std::min(sourceLength_, kSecond);
  Integer volume = 100;
  clip->GetVolume(&volume);
  tbVolume->SetPosition(volume);
  WordBool mute = false, in = false, out = false;
  clip->GetMute(&mute);
  mute_ = mute;
  ShowMute(mute_);
  clip->GetFadeIn(&in);
  clip->GetFadeOut(&out);
  cbFadeIn->SetChecked(in);
  cbFadeOut->SetChecked(out);
  // This writes fade lengths into the song just by opening the editor, which Cancel can undo only
  // because Init took its backup earlier.
  SetAutoFades(clip.Get());
  const TMediaTime start = TrimIn(clip.Get()), end = TrimOut(clip.Get());
  lblMinLen->SetCaption(FormatMediaTime(true, start));
  lblMaxLen->SetCaption(FormatMediaTime(true, end));
  vtbAudio->SetMax(std::max(1, Seconds(sourceLength_)));
  SetBar(Seconds(start), EndSeconds(end, sourceLength_, vtbAudio->Max()), Seconds(start));
  SetPlayState(2);
  UpdateResetButton();
  // Set last: vtbAudioCutRangeChanging ignores handle moves until this is true.
  loaded_ = true;
}

void TAudioClipEditorForm::FillClipList() {
  lvAudio->Items()->Clear();
  // Row i stands for song i of the track. Selecting, trimming, moving and removing all use the row
  // index as the track index, so both must change together.
  for (Integer i = 0; i < ClipCount(); ++i) ShowClipRow(lvAudio->Items()->Add(), ClipAt(i).Get());
  // Unlike LoadStartClip, this does not clamp: a start index outside the list leaves no row
  // selected, although the player has a song loaded.
  if (startIndex_ >= 0 && startIndex_ < lvAudio->Items()->Count()) {
    lvAudio->Items()->Item(startIndex_)->SetSelected(true);
    lvAudio->SetFocusedIndex(startIndex_);
  }
}

void TAudioClipEditorForm::ShowClipRow(TListItem* row, IAudio* clip) {
  if (!row || !clip) return;
  row->SetCaption(WideExtractFileName(GetMediaFileName(clip)));
  row->SubItems()->Clear();
  row->SubItems()->Add(FormatTime100ns(TrimIn(clip)));
  row->SubItems()->Add(FormatTime100ns(TrimOut(clip)));
  // Reset has something to do only when a handle stands away from its end of the bar. A disabled
  // bar, as with nothing selected, keeps the button off too.
  btnReset->SetEnabled(vtbAudio->Enabled() &&
                       (vtbAudio->CutStartPos() > 0 || vtbAudio->CutEndPos() < vtbAudio->Max()));
}

void TAudioClipEditorForm::LayOutTrack() {
  // The songs play one after another in list order from where the first of
  // them began.
  const Integer count = ClipCount();
  if (count > 0) {
    // The earliest start is searched for because the list may just have been reordered. With songs
    // at 10 s and 40 s swapped, the new first one still starts at 40 s, while the music has to
    // begin at 10 s.
    TMediaTime origin = 0;
    for (Integer i = 0; i < count; ++i) {
      TMediaTime start = 0, stop = 0;
      As<ITimelineObj>(ClipAt(i).Get())->GetTimes(&start, &stop);
      origin = i == 0 ? start : std::min(origin, start);
    }
    const TComPtr<IAudio> first = ClipAt(0);
    // The span is rebuilt from the trim, not from the old times: a song trimmed from 5 s to 35 s
    // with its origin at 10 s takes 10 s to 40 s.
    As<ITimelineObj>(first.Get())->SetTimes(origin, origin + TrimOut(first.Get()) - TrimIn(first.Get()));
    if (count > 1) track_->Relayout(1);
  }
  if (track_) track_->RelayoutAll();
}

// Besides the label, this lays out the track again. Adding, trimming, resetting and removing rely
// on it to close the gaps their changes leave.
void TAudioClipEditorForm::UpdateTotalLength() {
  LayOutTrack();
  TMediaTime total = 0;
  for (Integer i = 0; i < ClipCount(); ++i) {
    const TComPtr<IAudio> clip = ClipAt(i);
    // Trimmed lengths are added up, not timeline positions, so the time before the first song does
    // not count and an empty track gives 0.
    total += TrimOut(clip.Get()) - TrimIn(clip.Get());
  }
  lblTotalTime->SetCaption(Format(GetLangString(u"INF_TotalLength"), {FormatTime100ns(total)}));
}

void TAudioClipEditorForm::SetAutoFades(IAudio* clip) {
  if (!clip) return;
  TMediaTime fade = 0;
  // With no fade length for this duration, the song keeps the lengths it has. Only lengths are set
  // here; whether a fade is on is decided by the two check boxes.
  if (!MusicFadeLength(TrimOut(clip) - TrimIn(clip), fade)) return;
  clip->SetFadeInLength(fade);
  clip->SetFadeOutLength(fade);
  ShowWaveLook(clip);
}

// Shows the song at index in all controls, or disables them for -1. The caller must have set
// sourceLength_ to this song's length first, because the scale and the end handle are computed
// from it.
void TAudioClipEditorForm::SelectClip(Integer index) {
  const Integer rows = lvAudio->Items()->Count();
  btnRemove->SetEnabled(index >= 0);
  btnUp->SetEnabled(index > 0);
  btnDown->SetEnabled(index >= 0 && index < rows - 1);
  // Stop is enabled while a song plays or is paused, so losing the selection ends playback. This
  // has to come before the button is disabled below.
  if (index == -1 && btnStop->Enabled()) btnStop->Click();
  btnPlay->SetEnabled(index >= 0);
  btnStop->SetEnabled(false);
  btnReset->SetEnabled(false);
  for (TControl* c : std::initializer_list<TControl*>{vtbAudio, tbVolume, cbFadeIn, cbFadeOut})
    c->SetEnabled(index >= 0);
  if (index < 0) {
    // With no song, the handles go to the full range and the waveform is taken away, so nothing of
    // the last song stays on the bar.
    SetBar(0, vtbAudio->Max(), 0);
    vtbAudio->SetPeaks(nullptr);
    return;
  }
  const TComPtr<IAudio> clip = ClipAt(index);
  if (!clip || !WideFileExists(GetMediaFileName(clip.Get()))) return;
  const TMediaTime start = TrimIn(clip.Get()), end = TrimOut(clip.Get());
  // At least 1: a song under a second still gets a bar.
  vtbAudio->SetMax(std::max(1, Seconds(sourceLength_)));
  lblMinLen->SetCaption(FormatMediaTime(true, start));
  lblMaxLen->SetCaption(FormatMediaTime(true, end));
  // The handle positions as first shown are kept, so lvAudioSelectItem can tell later whether they
  // were moved.
  selStartSec_ = Seconds(start);
  selEndSec_ = EndSeconds(end, sourceLength_, vtbAudio->Max());
  SetBar(selStartSec_, selEndSec_, selStartSec_);
  UpdateResetButton();
  WordBool in = false, out = false, mute = false;
  clip->GetFadeIn(&in);
  clip->GetFadeOut(&out);
  clip->GetMute(&mute);
  cbFadeIn->SetChecked(in);
  cbFadeOut->SetChecked(out);
  Integer volume = 100;
  clip->GetVolume(&volume);
  tbVolume->SetPosition(volume);
  mute_ = mute;
  ShowMute(mute_);
  ShowWaveLook(clip.Get());
  LoadWaveform(clip.Get());
}

void TAudioClipEditorForm::lvAudioSelectItem(TObject*, TListItem* item, bool selected) {
  // Compared before SelectClip(-1) puts the bar back to its full range. A song shown at 0 to 125
  // whose end now stands at 90 counts as trimmed; a remembered end of 0 means no song has been
  // shown yet.
  if (selEndSec_ != 0 && (vtbAudio->CutStartPos() != selStartSec_ || vtbAudio->CutEndPos() != selEndSec_))
    ReportUsageEvent(u"trim_music_win");
  SelectClip(-1);
  // A deselection ends here, with the controls disabled by the call above.
  if (!selected || !item || item->Index() < 0) return;
  if (btnStop->Enabled()) btnStop->Click();
  const TComPtr<IAudio> clip = ClipAt(item->Index());
  if (clip && PlayerClip().Get() != clip.Get()) LoadIntoPlayer(clip.Get());
  // Must precede SelectClip, which scales the bar with it; otherwise the new song would be drawn
  // on the previous song's length.
  sourceLength_ = SourceLengthOf(clip.Get());
  SelectClip(item->Index());
}

// ---- Playback -------------------------------------------------------------------------------------

TComPtr<IAudio> TAudioClipEditorForm::PlayerClip() const { return As<IAudio>(Player->GetSource().Get()); }

void TAudioClipEditorForm::LoadIntoPlayer(IAudio* clip) {
  if (clip) Player->LoadSource(As<ITimelineObj>(clip).Get());
}

void TAudioClipEditorForm::RefreshPlayer() {
  // Used after a change to the loaded song's trim, volume, fades or mute. Without a player or a
  // source there is nothing to refresh.
  if (INvPlayer* player = Player->Player(); player && Player->GetSource()) player->Refresh();
}

// The bar counts seconds of the source, the player percent of the trimmed part. With a trim from
// 10 s to 50 s, position 20 gives (20 - 10) * 100 / 40 = 25, and position 5 is held at 0.
double TAudioClipEditorForm::PercentAt(int position) const {
  const TComPtr<IAudio> clip = PlayerClip();
  const TMediaTime in = TrimIn(clip.Get()), out = TrimOut(clip.Get());
  // An empty range would divide by zero. This also covers an empty player, where both trims read
  // 0.
  if (out <= in) return 0;
  return std::clamp(double(TMediaTime(position) * kSecond - in) * 100.0 / double(out - in), 0.0, 100.0);
}

// The reverse of PercentAt: with a trim from 10 s to 50 s, 25 percent gives 10 + 10 = 20. The
// fraction of a second is lost.
int TAudioClipEditorForm::PositionAtPercent(double percent) const {
  const TComPtr<IAudio> clip = PlayerClip();
  const TMediaTime in = TrimIn(clip.Get()), out = TrimOut(clip.Get());
  return Seconds(in + TMediaTime(percent / 100.0 * double(out - in)));
}

void TAudioClipEditorForm::SeekPlayer(int position) {
  PlayerCall([&] { Player->Seek(PercentAt(position), true); });
}

void TAudioClipEditorForm::SetBar(int cutStart, int cutEnd, int position) {
  // While this flag is set, the bar's changing handlers return at once, so moves made by code are
  // not taken for the user's.
  settingBar_ = true;
  // The range is opened fully before the new handles are set. Going straight from 80..100 to
  // 10..50 would put the end at 50 while the start still stood at 80.
  vtbAudio->SetCutStartPos(0);
  vtbAudio->SetCutEndPos(vtbAudio->Max());
  vtbAudio->SetCutEndPos(cutEnd);
  vtbAudio->SetCutStartPos(cutStart);
  vtbAudio->SetPosition(position);
  settingBar_ = false;
}

// The states are 0 for playing, 1 for paused and 2 for stopped. Play and Pause share one place, so
// only one of them is visible, and Stop works in both of the first two states.
void TAudioClipEditorForm::SetPlayState(int state) {
  playState_ = state;
  btnPlay->SetVisible(state != 0);
  btnPause->SetVisible(state == 0);
  btnStop->SetEnabled(state != 2);
}

void TAudioClipEditorForm::btnPlayClick(TObject*) {
  const Integer index = SelectedIndex();
  const TComPtr<IAudio> clip = ClipAt(index);
  // Only a different song is loaded, so a paused one is not loaded again and can go on from where
  // it stopped.
  if (clip && PlayerClip().Get() != clip.Get()) LoadIntoPlayer(clip.Get());
  const bool started = PlayerCall([&] { Player->Play(); });
  if (!started) {
    LogInfo(u"Failed to play media ");
    LogInfo(Format(u"Name: %s", {GetMediaFileName(clip.Get())}));
  }
  SetPlayState(0);
}

void TAudioClipEditorForm::btnPauseClick(TObject*) {
  PlayerCall([&] { Player->Pause(); });
  SetPlayState(1);
}

// Also runs when a song plays to its end, so both ways leave the thumb and the time label at the
// start of the trim, not at the start of the file.
void TAudioClipEditorForm::StopPlayback() {
  PlayerCall([&] { Player->Stop(); });
  settingBar_ = true;
  vtbAudio->SetPosition(vtbAudio->CutStartPos());
  settingBar_ = false;
  SetPlayState(2);
  lblMinLen->SetCaption(FormatMediaTime(true, TMediaTime(vtbAudio->CutStartPos()) * kSecond));
}

void TAudioClipEditorForm::btnStopClick(TObject*) { StopPlayback(); }

void TAudioClipEditorForm::PlayerComplete(TObject*) { StopPlayback(); }

void TAudioClipEditorForm::PlayerProgress(TObject*) {
  // Progress reports are dropped while the user holds the thumb, or playback would pull it out of
  // their hand.
  if (playState_ != 0 || thumbHeld_) return;
  const double percent = Player->Position();
  const TComPtr<IAudio> clip = PlayerClip();
  const TMediaTime in = TrimIn(clip.Get()), out = TrimOut(clip.Get());
  // The label uses the exact time, the thumb whole seconds. With a trim from 10 s to 50 s, 51.2
  // percent is 30.48 s for the label and position 30 for the thumb.
  const TMediaTime now = in + TMediaTime(percent / 100.0 * double(out - in));
  lblMinLen->SetCaption(FormatMediaTime(true, now));
  const int position = PositionAtPercent(percent);
  // The thumb moves only once it is past the start handle, so it rests there through the first
  // second.
  if (position > vtbAudio->CutStartPos()) {
    settingBar_ = true;
    vtbAudio->SetPosition(position);
    settingBar_ = false;
  }
}

void TAudioClipEditorForm::vtbAudioTrackButtonDown(TObject*) { thumbHeld_ = true; }

void TAudioClipEditorForm::vtbAudioChanging(TObject*) {
  // Only a drag by the user seeks. Moves made by progress, stop or SetBar come with settingBar_
  // set.
  if (!thumbHeld_ || settingBar_) return;
  // The thumb cannot leave the trim: with handles at 10 and 50, a drag to 60 is put back to 50.
  const int position = std::clamp(vtbAudio->Position(), vtbAudio->CutStartPos(), vtbAudio->CutEndPos());
  if (position != vtbAudio->Position()) {
    settingBar_ = true;
    vtbAudio->SetPosition(position);
    settingBar_ = false;
  }
  // Pauses the player without calling SetPlayState, so playState_ still says whether the song was
  // playing and vtbAudioTrackButtonUp knows to start it again.
  PlayerCall([&] { Player->Pause(); });
  SeekPlayer(position);
  lblMinLen->SetCaption(FormatMediaTime(true, TMediaTime(position) * kSecond));
}

void TAudioClipEditorForm::vtbAudioTrackButtonUp(TObject*) {
  thumbHeld_ = false;
  SeekPlayer(vtbAudio->Position());
  if (playState_ == 0) PlayerCall([&] { Player->Play(); });
}

// ---- Trimming -------------------------------------------------------------------------------------

void TAudioClipEditorForm::vtbAudioCutButtonDown(TObject*) { cutHeld_ = true; }

// Runs during the drag and changes only the bar and the labels. The song's own trim is written on
// release, by vtbAudioCutRangeChange.
void TAudioClipEditorForm::vtbAudioCutRangeChanging(TKXVideoTrackBar*, int cutPointer) {
  if (!loaded_ || settingBar_) return;
  // Kept for the release handler, which takes the moved handle from here and not from its own
  // argument.
  movedCut_ = cutPointer;
  const int max = vtbAudio->Max();
  // Scaled so that the bar's last step is the exact end: with a source of 125.5 s and max 125,
  // step 125 gives 125.5 s.
  const TMediaTime start = TMediaTime(vtbAudio->CutStartPos()) * sourceLength_ / max;
  const TMediaTime end = TMediaTime(vtbAudio->CutEndPos()) * sourceLength_ / max;
  // The minimum in whole bar steps (the release pushes the rest).
  const int minSteps = sourceLength_ > 0 ? int(minLength_ * max / sourceLength_) : max;
  settingBar_ = true;
  if (cutPointer == cpCutEnd) {
    if (sourceLength_ <= minLength_) {
      vtbAudio->SetCutEndPos(max);  // too short to trim: the handle snaps back
    } else if (end - start > minLength_) {
      // The thumb is pushed along when the end handle comes down past it, so it stays inside the
      // trim.
      if (vtbAudio->Position() >= vtbAudio->CutEndPos()) vtbAudio->SetPosition(vtbAudio->CutEndPos());
      lblMaxLen->SetCaption(FormatMediaTime(true, end));
    } else {
      // Too close: the end handle is held the minimum away from the start. With the start at 40
      // and 1 step, it stops at 41.
      vtbAudio->SetCutEndPos(std::min(max, vtbAudio->CutStartPos() + minSteps));
    }
  } else {
    if (sourceLength_ <= minLength_) {
      vtbAudio->SetCutStartPos(0);
    } else if (end - start > minLength_) {
      // The thumb follows the start handle, and on release the player seeks to it.
      vtbAudio->SetPosition(vtbAudio->CutStartPos());
      lblMinLen->SetCaption(FormatMediaTime(true, start));
    } else {
      vtbAudio->SetCutStartPos(std::max(0, vtbAudio->CutEndPos() - minSteps));
    }
  }
  settingBar_ = false;
}

void TAudioClipEditorForm::vtbAudioCutRangeChange(TKXVideoTrackBar*, int) {
  cutHeld_ = false;
  const TComPtr<IAudio> clip = PlayerClip();
  const auto media = As<IAVMedia>(clip.Get());
  if (!media) return;
  TMediaTime start = TMediaTime(vtbAudio->CutStartPos()) * kSecond;
  TMediaTime end = TMediaTime(vtbAudio->CutEndPos()) * kSecond;
  // The bar's last step stands for the end of the source, fraction included.
  if (vtbAudio->CutEndPos() >= vtbAudio->Max() || end > sourceLength_) end = sourceLength_;
  // Reached by a song under a second whose start handle is dragged to the bar's end: with a source
  // of 0.6 s, step 1 means 1 s, and the start goes back to 0.6 - 0.6 = 0.
  if (start >= sourceLength_) start = std::max<TMediaTime>(0, sourceLength_ - minLength_);
  if (end - start < minLength_) {
    settingBar_ = true;
    if (movedCut_ == cpCutEnd) {
      // The end gives way first: 40 s to 40 s becomes 40 s to 41 s. Where the source stops that,
      // the start moves instead: with a source of 125.5 s and a start of 125 s, the trim becomes
      // 124.5 s to 125.5 s.
      end = std::min(sourceLength_, start + minLength_);
      start = end - minLength_;
      vtbAudio->SetCutEndPos(EndSeconds(end, sourceLength_, vtbAudio->Max()));
    } else {
      // The start gives way: with an end of 125.5 s and the handle dropped at 125, the trim starts
      // at 124.5 s and the handle goes to 124. The next line keeps the minimum length when the
      // start was held at 0.
      start = std::max<TMediaTime>(0, end - minLength_);
      end = start + minLength_;
      vtbAudio->SetCutStartPos(Seconds(start));
    }
    settingBar_ = false;
  }
  // The trim must be written before the seek below, since SeekPlayer turns the position into
  // percent with the trims it reads from the song.
  SetMediaTrim(media.Get(), start, end);
  RefreshPlayer();
  if (movedCut_ == cpCutStart) {
    SeekPlayer(vtbAudio->Position());
    if (playState_ == 0) PlayerCall([&] { Player->Play(); });
  }
  UpdateResetButton();
  // Comes after the trim, because the fade length depends on the trimmed duration.
  SetAutoFades(clip.Get());
  lblMinLen->SetCaption(FormatMediaTime(true, start));
  lblMaxLen->SetCaption(FormatMediaTime(true, end));
  const Integer index = SelectedIndex();
  if (index >= 0) ShowClipRow(lvAudio->Items()->Item(index), ClipAt(index).Get());
  UpdateTotalLength();
}

void TAudioClipEditorForm::UpdateResetButton() {
  const TComPtr<IAudio> clip = PlayerClip();
  // Compares exact media times and not bar steps, so a trim that cuts off less than a second still
  // enables Reset.
  btnReset->SetEnabled(clip && (TrimIn(clip.Get()) != 0 || TrimOut(clip.Get()) != sourceLength_));
}

void TAudioClipEditorForm::btnResetClick(TObject*) {
  if (playState_ == 0) StopPlayback();
  if (PlayerClip()) ResetClip();
  const Integer index = SelectedIndex();
  if (index >= 0) ShowClipRow(lvAudio->Items()->Item(index), ClipAt(index).Get());
  UpdateTotalLength();
}

// Needs a song in the player; btnResetClick checks for one before calling.
void TAudioClipEditorForm::ResetClip() {
  const TComPtr<IAudio> clip = PlayerClip();
  SeekPlayer(0);
  // Zero to the full source length is the untrimmed state, the same one UpdateResetButton tests
  // against.
  SetMediaTrim(As<IAVMedia>(clip.Get()).Get(), 0, sourceLength_);
  SetBar(0, vtbAudio->Max(), 0);
  lblMinLen->SetCaption(FormatMediaTime(true, 0));
  lblMaxLen->SetCaption(FormatMediaTime(true, sourceLength_));
  LoadIntoPlayer(clip.Get());
  btnReset->SetEnabled(false);
  ShowWaveLook(clip.Get());
}

// ---- Sound of the song ----------------------------------------------------------------------------

void TAudioClipEditorForm::tbVolumeChanging(TObject*) {
  // Volume goes to the selected song, while fades and mute go to the one in the player; so the
  // player is refreshed below only if both are the same.
  const TComPtr<IAudio> clip = ClipAt(SelectedIndex());
  if (!clip) return;
  clip->SetVolume(tbVolume->Position());
  ShowWaveLook(clip.Get());
  if (clip.Get() == PlayerClip().Get()) RefreshPlayer();
}

void TAudioClipEditorForm::cbFadeInClick(TObject*) {
  const TComPtr<IAudio> clip = PlayerClip();
  if (!clip) return;
  // Only switches the fade on or off. Its length is set by SetAutoFades and stays stored while the
  // fade is off.
  clip->SetFadeIn(cbFadeIn->Checked() ? WordTrue : WordFalse);
  ShowWaveLook(clip.Get());
  RefreshPlayer();
}

void TAudioClipEditorForm::cbFadeOutClick(TObject*) {
  const TComPtr<IAudio> clip = PlayerClip();
  if (!clip) return;
  clip->SetFadeOut(cbFadeOut->Checked() ? WordTrue : WordFalse);
  ShowWaveLook(clip.Get());
  RefreshPlayer();
}

void TAudioClipEditorForm::ShowMute(bool mute) {
  imgEnableVol->SetVisible(!mute);
  imgDisableVol->SetVisible(mute);
}

// This picture is visible while the song sounds, so clicking it mutes. The other one is visible
// while muted, and clicking it brings the sound back.
void TAudioClipEditorForm::imgEnableVolClick(TObject*) {
  const TComPtr<IAudio> clip = PlayerClip();
  if (!clip) return;
  mute_ = true;
  clip->SetMute(WordTrue);
  ShowMute(true);
  ShowWaveLook(clip.Get());
  RefreshPlayer();
}

void TAudioClipEditorForm::imgDisableVolClick(TObject*) {
  const TComPtr<IAudio> clip = PlayerClip();
  if (!clip) return;
  mute_ = false;
  clip->SetMute(WordFalse);
  ShowMute(false);
  ShowWaveLook(clip.Get());
  RefreshPlayer();
}

// ---- The waveform ---------------------------------------------------------------------------------

void TAudioClipEditorForm::ShowWaveLook(IAudio* clip) {
  if (!clip) return;
  TWaveLook look;
  look.SourceLength = SourceLengthOf(clip);
  look.TrimIn = TrimIn(clip);
  look.TrimOut = TrimOut(clip);
  WordBool in = false, out = false, mute = false;
  clip->GetFadeIn(&in);
  clip->GetFadeOut(&out);
  clip->GetMute(&mute);
  // A fade length is read only for a fade that is on; otherwise the look keeps its default, even
  // though the song still stores a length.
  if (in) clip->GetFadeInLength(&look.FadeIn);
  if (out) clip->GetFadeOutLength(&look.FadeOut);
  clip->GetVolume(&look.Volume);
  look.Mute = mute;
  vtbAudio->SetLook(look);
}

void TAudioClipEditorForm::LoadWaveform(IAudio* clip) {
  const UnicodeString path = GetMediaFileName(clip);
  if (path == wavePath_) {
    vtbAudio->SetPeaks(wavePeaks_);  // nil while it is decoded, or when it cannot be
    return;
  }
  // The path is set before the loader exists, because WaveformReady compares its result with it.
  wavePath_ = path;
  wavePeaks_.reset();
  vtbAudio->SetPeaks(nullptr);  // the flat line until the peaks come
  waveLoading_ = true;
  // Assigning the new loader destroys the previous one. The path is captured by value, so the
  // callback can tell which file its peaks belong to.
  waveLoader_ = std::make_unique<TPeakTableLoader>(
      path, [this, path](const TPeakTable& table, bool ok, const UnicodeString& error) {
        WaveformReady(path, table, ok, error);
      });
}

void TAudioClipEditorForm::WaveformReady(const UnicodeString& path, const TPeakTable& table, bool ok,
                                         const UnicodeString& error) {
  waveLoading_ = false;
  if (!ok) {
    LogInfo(u"AudioClipEditor: no waveform for " + path + u": " + error);
    // The path stays remembered with no peaks, so selecting the same file again shows the flat
    // line without another attempt at decoding.
    return;
  }
  // Peaks of a file that is no longer the one shown are dropped.
  if (path != wavePath_) return;
  // The table arrives by reference, so it is copied into shared storage that LoadWaveform can hand
  // to the bar again.
  wavePeaks_ = std::make_shared<const TPeakTable>(table);
  vtbAudio->SetPeaks(wavePeaks_);
}

// ---- The list -------------------------------------------------------------------------------------

void TAudioClipEditorForm::btnAddClick(TObject*) {
  TFileList files;
  ImportMediaFiles(HandleAllocated() ? Handle() : nullptr, int(TImportKind::Music), nullptr, files);
  if (files.empty()) return;
  const TCursor cursor = Screen->Cursor();
  Screen->SetCursor(crHourGlass);
  std::vector<UnicodeString> badNames, unsupported, undecodable, damaged;
  {
    // The block ends the progress window before a row is selected and the message boxes appear.
    std::unique_ptr<TProgressMsgForm> progress(TProgressMsgForm::CreateForOwner(this, 0));
    progress->Show();
    const auto check = [](const UnicodeString& file) {
      LogInfo(u"INFO: Add Music - " + file);
      // A name that fails the text test is not sound checked; the callback below then lists it as
      // a bad name.
      return IsAnsiSafeText(file) ? TSoundCheck::Song : TSoundCheck::None;
    };
    RunSoundCheckedAdd(*progress, files, check, [&](std::size_t n, const TAddedSound& sound) {
      const UnicodeString& file = files[n];
      TComPtr<IAudio> audio;
      // Each file ends in one branch: bad name, undecodable, unsupported, or added. The element is
      // created only after the first two are ruled out.
      if (!IsAnsiSafeText(file)) {
        badNames.push_back(file);
      } else if (sound.Undecodable) {
        undecodable.push_back(file);
      } else if (!CreateAudioMedia(audio, file)) {
        unsupported.push_back(file);
      } else {
        // A new song plays after the last one.
        TMediaTime end = 0;
        track_->GetEnd(&end);
        const auto element = As<ITimelineObj>(audio.Get());
        // With the track ending at 180 s and a new song of 200 s, the span is 180 s to 380 s.
        element->SetTimes(end, end + TrimOut(audio.Get()) - TrimIn(audio.Get()));
        // A row is added only if the track took the song, which keeps row and track indexes equal.
        if (SUCCEEDED(track_->Append(element.Get()))) ShowClipRow(lvAudio->Items()->Add(), audio.Get());
        // A partly damaged song is still added; it is only reported afterwards.
        if (!sound.DamagedLine.empty()) damaged.push_back(sound.DamagedLine);
      }
    });
  }
  if (const int rows = lvAudio->Items()->Count(); rows > 0) {
    lvAudio->SetFocusedIndex(rows - 1);
    lvAudio->Items()->Item(rows - 1)->SetSelected(true);
    UpdateTotalLength();
  }
  if (!badNames.empty()) ShowMissingFiles(this, badNames, GetLangString(u"INF_NotSupportUnicodeFile"));
  if (!unsupported.empty()) ShowMissingFiles(this, unsupported, GetLangString(u"INF_NotSupport"));
  if (!undecodable.empty()) ShowMissingFiles(this, undecodable, GetLangString(u"INF_SoundsCannotBeDecoded"));
  if (!damaged.empty()) ShowMissingFiles(this, damaged, GetLangString(u"INF_SoundsPartlyUndecodable"));
  Screen->SetCursor(cursor);
}

void TAudioClipEditorForm::btnRemoveClick(TObject*) {
  Integer index = SelectedIndex();
  if (ClipCount() > 0 && index >= 0) {
    // Playback ends while the song is still on the track, whether it was playing or paused.
    if (playState_ != 2) StopPlayback();
    TComPtr<ITimelineObj> removed;
    track_->RemoveAt(index, removed.Put());
    lvAudio->Items()->Item(index)->Delete();
    const int rows = lvAudio->Items()->Count();
    // The song that moves up is selected next. Removing index 2 of three leaves two rows and gives
    // 1; removing the only song gives -1, and SelectClip then disables the controls.
    index = std::min(index, rows - 1);
    if (index >= 0) {
      lvAudio->Items()->Item(index)->SetSelected(true);
      lvAudio->SetFocusedIndex(index);
    }
    SelectClip(index);
  }
  UpdateTotalLength();
}

// Exchanges only the texts of two rows; the rows themselves and the selection stay put, so the
// callers then select the row the song moved to.
void TAudioClipEditorForm::SwapRows(Integer a, Integer b) {
  TListItem* first = lvAudio->Items()->Item(a);
  TListItem* second = lvAudio->Items()->Item(b);
  const UnicodeString caption = first->Caption();
  TStringList subItems;
  // The sub items are copied out first, because the first row's list is overwritten before the
  // second row gets its texts.
  subItems.Assign(first->SubItems());
  first->SetCaption(second->Caption());
  first->SubItems()->Assign(second->SubItems());
  second->SetCaption(caption);
  second->SubItems()->Assign(&subItems);
}

void TAudioClipEditorForm::btnUpClick(TObject*) {
  const Integer index = SelectedIndex();
  if (index <= 0) return;
  // The target comes first, then the song's present index: moving up from 3 is Move(2, 3).
  track_->Move(index - 1, index);
  LayOutTrack();
  SwapRows(index - 1, index);
  lvAudio->Items()->Item(index - 1)->SetSelected(true);
  lvAudio->SetFocusedIndex(index - 1);
  lvAudio->Scroll(0, -10);
}

void TAudioClipEditorForm::btnDownClick(TObject*) {
  const Integer index = SelectedIndex();
  if (index < 0 || index >= lvAudio->Items()->Count() - 1) return;
  // The target counts the clip before it is taken out.
  track_->Move(index + 2, index);
  LayOutTrack();
  SwapRows(index, index + 1);
  lvAudio->Items()->Item(index + 1)->SetSelected(true);
  lvAudio->SetFocusedIndex(index + 1);
  lvAudio->Scroll(0, 10);
}

void TAudioClipEditorForm::lvAudioKeyDown(TObject*, Word& key, TShiftState) {
  // Goes through the button, so the key does nothing whenever Remove is disabled.
  if (key == VK_DELETE && btnRemove->Enabled()) btnRemove->Click();
}

void TAudioClipEditorForm::lvAudioDblClick(TObject*) {
  if (lvAudio->Items()->Count() == 0) btnAdd->Click();
  else if (btnPlay->Enabled()) btnPlay->Click();
}

// ---- Closing --------------------------------------------------------------------------------------

void TAudioClipEditorForm::SkinFormClose(TObject*, TCloseAction&) {
  // Stopped before anything else, so no waveform arrives while the form closes.
  waveLoader_.reset();
  if (playState_ != 2) StopPlayback();
  if (!track_) return;
  // Only Cancel restores; every other result keeps the edits, which were made directly on the
  // songs of the track.
  if (ModalResult() == mrCancel) {
    // Emptying the track drops added songs, and appending the backups brings back removed ones.
    // The track then holds the copies made by Init, so a pointer kept to an earlier song may no
    // longer be on it.
    track_->Clear();
    for (const TBackup& backup : backups_) {
      // A copy got these settings when it was made. For a song that could not be copied and stands
      // in its own backup, this call is what undoes the edits.
      RestoreAudio(backup.Element.Get(), backup.Data);
      track_->Append(As<ITimelineObj>(backup.Element.Get()).Get());
    }
  } else {
    backups_.clear();
    if (service_) service_->ReloadMusicRow();
  }
  // Both ways out lay the track out once more, after the songs are final.
  track_->RelayoutAll();
}

// ---- Entry points ---------------------------------------------------------------------------------

bool ShowAudioClipEditorForm(TComponent* page, TNVTimelineService* service, ITimelineTrack* track, Integer index) {
  if (!track) {
    LogInfo(u"Failed to load Music!");
    return false;
  }
  std::unique_ptr<TAudioClipEditorForm> form(CreateSkinned<TAudioClipEditorForm>(page));
  // Init has to come before ShowModal, as the form's show handler already works with the track.
  form->Init(service, track, index);
  // True only for OK. Any other result gives false, even one that keeps the edits.
  return form->ShowModal() == mrOk;
}

void RegisterMusicEditors() { SetShowAudioClipEditorProc(ShowAudioClipEditorForm); }
