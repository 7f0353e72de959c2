// The voice-over recorder's takes: recording, placing a finished take on
// the voice track (beside others, or over them), deleting, undoing and
// redoing, with the bar's areas kept in step with the track's clips.
#include <algorithm>

#include "controls/dialogs/GenerateMsgBox.h"
#include "controls/GlobalHelpers.h"
#include "core/LogUtils.h"
#include "core/MultiLang.h"
#include "core/WideFileUtils.h"
#include "output/VoiceOverRecorder.h"
#include "model/NVProject.h"
#include "model/NVTimelineService.h"

namespace {

// A clip of the voice track as the bar keeps it.
struct TClipValues {
  UnicodeString File;
  TMediaTime Start = 0, End = 0, In = 0, Out = 0;
};

TClipValues ValuesOf(ITimelineObj* clip) {
  TClipValues v;
  if (!clip) return v;
  clip->GetTimes(&v.Start, &v.End);
  if (TComPtr<IAVMedia> media = TComPtr<ITimelineObj>(clip).As<IAVMedia>()) {
    media->GetStartOffset(&v.In);
    media->GetEndOffset(&v.Out);
  }
  v.File = GetMediaFileName(clip);
  return v;
}

// Gives the clip the part in..out of its file and the times start..end
// (the end first, so the part never turns empty on the way).
bool SetClip(ITimelineObj* clip, TMediaTime in, TMediaTime out, TMediaTime start, TMediaTime end) {
  TComPtr<IAVMedia> media = TComPtr<ITimelineObj>(clip).As<IAVMedia>();
  if (!media) return false;
  TMediaTime currentIn = 0;
  media->GetStartOffset(&currentIn);
  const bool outFirst = out > currentIn;
  if (outFirst ? FAILED(media->SetEndOffset(out)) || FAILED(media->SetStartOffset(in))
               : FAILED(media->SetStartOffset(in)) || FAILED(media->SetEndOffset(out)))
    return false;
  return SUCCEEDED(clip->SetTimes(start, end));
}

TComPtr<ITimelineObj> ClipAt(ITimelineTrack* track, int index) {
  TComPtr<ITimelineObj> clip;
  if (track) track->GetItem(index, clip.Put());
  return clip;
}

}  // namespace

// ---- The voice track ----------------------------------------------------------------------------

TComPtr<ITimelineTrack> TfrmImportRecord::VoiceTrack() const {
  TComPtr<ITrackGroup> group;
  TComPtr<ITimelineTrack> track;
  if (slideshow_ && SUCCEEDED(slideshow_->GetAudioGroup(group.Put())) && group) group->GetTrack(1, track.Put());
  return track;
}

TComPtr<ITimelineObj> TfrmImportRecord::MakeRecordClip(const UnicodeString& file, const char* failure) const {
  TComPtr<IAudio> audio;
  if (!CreateAudioMedia(audio, file) || !audio) {
    Trace(UTF8ToString(failure));
    return nullptr;
  }
  TComPtr<ITimelineObj> clip = audio.As<ITimelineObj>();
  if (!clip || !audio.As<IAVMedia>()) {
    Trace(UTF8ToString(failure));
    return nullptr;
  }
  return clip;
}

void TfrmImportRecord::UpdateAreaTimes(int index) {
  TAreaItem* item = RecTB->GetAreas()->GetItem(index);
  const TComPtr<ITimelineObj> clip = ClipAt(VoiceTrack().Get(), index);
  if (!item || !clip) return;
  const TClipValues v = ValuesOf(clip.Get());
  item->Caption = v.File;
  item->Time = v.Start;
  item->ClipStart = v.Start;
  item->ClipEnd = v.End;
  item->StartOffset = v.In;
  item->EndOffset = v.Out;
  item->Area()->Left = RecTB->TimeToPixel(RecordBarPosition(duration_, v.Start, RecTB->Max()));
  item->Area()->Right = RecTB->TimeToPixel(RecordBarPosition(duration_, v.End, RecTB->Max()));
  item->Area()->Top = 20;
  item->Area()->Bottom = 40;
}

void TfrmImportRecord::RebuildAreas() {
  TRecordAreas* areas = RecTB->GetAreas();
  while (areas->GetCount() > 0) areas->Delete(areas->GetCount() - 1);
  Integer count = 0;
  if (TComPtr<ITimelineTrack> voice = VoiceTrack()) voice->GetCount(&count);
  for (int i = 0; i < count; ++i) {
    areas->Insert(i, areas->MakeItem());
    UpdateAreaTimes(i);
  }
  RecTB->Redraw();
}

void TfrmImportRecord::LoadAreas() { RebuildAreas(); }

bool TfrmImportRecord::DeleteRecordClip(int index) {
  TComPtr<ITimelineTrack> voice = VoiceTrack();
  Integer count = 0;
  if (!voice || FAILED(voice->GetCount(&count))) return false;
  if (count == 0) return true;
  TComPtr<ITimelineObj> removed;
  if (FAILED(voice->RemoveAt(index, removed.Put()))) return false;
  voice->RelayoutAll();
  if (service_) service_->ReloadRecordRow();
  return true;
}

bool TfrmImportRecord::RestoreRecordClip(int index, const TAreaItem* item) {
  TComPtr<ITimelineTrack> voice = VoiceTrack();
  const TComPtr<ITimelineObj> clip = MakeRecordClip(item->Caption, "Failed to create audio in UndoClick procedure");
  if (!voice || !clip || !SetClip(clip.Get(), item->StartOffset, item->EndOffset, item->ClipStart, item->ClipEnd) ||
      FAILED(voice->InsertAt(index, clip.Get())))
    return false;
  voice->RelayoutAll();
  if (service_) service_->ReloadRecordRow();
  return true;
}

// ---- Recording ----------------------------------------------------------------------------------

void TfrmImportRecord::btnStartRecordClick(TObject*) { StartRecording(); }

void TfrmImportRecord::StartRecording() {
  const auto tellUnavailable = [this] {
    ShowSkinMsgBoxOn(this, GetLangString(u"VoiceOver.DeviceUnavailable"), static_cast<int>(TMsgBoxKind::Error));
  };
  if (!capture_ || !deviceOpen_) {
    tellUnavailable();
    return;
  }
  const Integer input = RecordInput();
  SelectAudioInput(capture_.Get(), input);
  Integer state = capStateClosed;
  if (SUCCEEDED(capture_->GetState(&state)) && state == capStateRecording) return;
  const UnicodeString folder = Trim(edtFolder->Text());
  if (folder.empty() || (!WideDirectoryExists(folder) && !WideForceDirectories(folder))) {
    ShowSkinMsgBoxOn(this, GetLangString(u"Msg.DirectoryNotExists"), static_cast<int>(TMsgBoxKind::Information));
    return;
  }
  const UnicodeString file = RecordFileName(folder, VoiceOverNow());
  if (WideFileExists(file) &&
      ShowSkinMsgBoxOn(this, Format(GetLangString(u"Msg.FileExistRecover"), {file}),
                       static_cast<int>(TMsgBoxKind::QuestionCancel), TMsgBoxAnswer::Destroys) != mrYes)
    return;
  RECORD_PARAM param;
  param.Format = recFormatVoiceOver;
  param.Quality = recQualityBest;
  param.FilePath = file.c_str();
  param.AudioInput = input;
  recordStart_ = currentTime_;
  capture_->StartPreview();
  if (FAILED(capture_->StartRecord(&param))) {
    tellUnavailable();
    return;
  }

  recordFile_ = file;
  recording_ = true;
  SetRecordingControls(0);
  btnStopRecord->SetEnabled(false);
  const Int64 position = RecTB->GetPosition();
  if (!Player->GetSource() && slideshow_) Player->LoadSource(slideshow_.As<ITimelineObj>().Get());
  Player->Play();
  tickCount_ = 0;
  // What could be redone belongs to the bar before this take.
  RecTB->ClearRedo();
  recordArea_ = RecTB->AddArea(file, true, position, position, 0, nullptr, recordStart_);
  if (TAreaItem* item = RecTB->GetAreas()->GetItem(recordArea_)) item->ClipStart = item->ClipEnd = recordStart_;
  Tmr->SetOnTimer([this](TObject* sender) { RecordTick(sender); });
}

void TfrmImportRecord::RecordTick(TObject*) {
  ++tickCount_;
  if (tickCount_ > 2) btnStopRecord->SetEnabled(true);
}

void TfrmImportRecord::btnStopRecordClick(TObject* sender) {
  btnPauseClick(sender);
  StopRecording();
  UpdateUndoRedo();
}

void TfrmImportRecord::btnOKClick(TObject* sender) {
  if (recording_) btnStopRecordClick(sender);
  SetModalResult(mrOk);
}

void TfrmImportRecord::StopRecording() {
  if (!capture_) return;
  Integer state = capStateClosed;
  if (FAILED(capture_->GetState(&state)) || state != capStateRecording) {
    Tmr->SetEnabled(false);
    return;
  }
  recording_ = false;
  capture_->StopRecord();
  capture_->Stop();

  TComPtr<ITimelineObj> take = MakeRecordClip(recordFile_, "Failed to create Record");
  TMediaTime length = 0;
  if (take) {
    TMediaTime s = 0, e = 0;
    take->GetTimes(&s, &e);
    length = e - s;
    take->SetTimes(recordStart_, recordStart_ + length);
    RecTB->SetAreaEnd(recordArea_, RecordBarPosition(duration_, recordStart_ + length, RecTB->Max()));
  }
  RecTB->SelectedIndex = recordArea_;
  // The older takes the new one overlaps, by their times on the track.
  bool overlaps = false;
  TComPtr<ITimelineTrack> voice = VoiceTrack();
  Integer count = 0;
  if (voice) voice->GetCount(&count);
  for (int i = 0; take && i < count && !overlaps; ++i) {
    const TClipValues v = ValuesOf(ClipAt(voice.Get(), i).Get());
    overlaps = v.Start < recordStart_ + length && v.End > recordStart_;
  }
  // A take that is not placed leaves the bar and its history as they were
  // before it (the caller's undo would otherwise bring back a clip that was
  // never on the track).
  auto drop = [this] {
    int index = -1;
    TAreaItem* item = nullptr;
    if (RecTB->Undo(index, item)) RecTB->ClearRedo();
  };
  if (!take || length <= 0) {
    drop();
  } else if (overlaps) {
    if (ShowSkinMsgBoxOn(this, GetLangString(u"Inf_OverWriteRecord"), static_cast<int>(TMsgBoxKind::Question),
                         TMsgBoxAnswer::Destroys) == mrYes)
      InsertRecording(take.Get());
    else
      drop();
  } else if (service_ && service_->InsertRecordedAudio(take.Get(), recordStart_)) {
    Integer placed = -1;
    voice->IndexOf(take.Get(), &placed);
    // The bar lists the take where the track placed it.
    if (placed >= 0 && placed != recordArea_) {
      TAreaItem* item = RecTB->GetAreas()->GetItem(recordArea_);
      RecTB->GetAreas()->Delete(recordArea_);
      RecTB->GetAreas()->Insert(placed, item);
      recordArea_ = placed;
    }
    UpdateAreaTimes(recordArea_);
    RecTB->SelectedIndex = recordArea_;
    if (service_) service_->ReloadRecordRow();
    currentTime_ = recordStart_ + length;
  } else {
    drop();
  }
  if (take && length > 0) {
    RecTB->SetPosition(RecordBarPosition(duration_, currentTime_, RecTB->Max()));
    lblCurDisplay->SetCaption(FormatDuration100ns(currentTime_));
  }
  RecTB->Redraw();
  SetRecordingControls(1);
  Tmr->SetEnabled(false);
  UpdateStartEnabled();
}

// The take replaces what it overlaps: older takes inside it are removed,
// one it lies inside is split around it, and ones reaching into it are cut
// back to its edges, each playing on from where its file was. The bar is
// then listed again from the track; its histories are emptied, as they do
// not record these cuts.
void TfrmImportRecord::InsertRecording(ITimelineObj* take) {
  TComPtr<ITimelineTrack> voice = VoiceTrack();
  if (!voice || !take) return;
  TMediaTime s0 = 0, e0 = 0;
  take->GetTimes(&s0, &e0);
  const TMediaTime S = s0, end = e0, L = e0 - s0;
  Integer count = 0;
  voice->GetCount(&count);
  for (int k = count - 1; k >= 0; --k) {
    const TComPtr<ITimelineObj> clip = ClipAt(voice.Get(), k);
    const TClipValues v = ValuesOf(clip.Get());
    if (!clip || v.End <= S || v.Start >= end) continue;
    if (v.Start >= S && v.End <= end) {
      TComPtr<ITimelineObj> removed;
      voice->RemoveAt(k, removed.Put());
    } else if (v.Start < S && v.End > end) {
      TComPtr<ITimelineObj> second = MakeRecordClip(v.File, "Failed to create Record Audio error ");
      if (!second) continue;
      SetClip(clip.Get(), v.In, v.In + (S - v.Start), v.Start, S);
      SetClip(second.Get(), v.In + (S - v.Start) + L, v.Out, end, v.End);
      voice->InsertAt(k + 1, second.Get());
    } else if (v.Start < S) {
      SetClip(clip.Get(), v.In, v.In + (S - v.Start), v.Start, S);
    } else {
      SetClip(clip.Get(), v.In + (end - v.Start), v.Out, end, v.End);
    }
  }
  if (!service_ || !service_->InsertRecordedAudio(take, S)) Trace(u"Failed to create Record");
  voice->RelayoutAll();
  if (service_) service_->ReloadRecordRow();
  RebuildAreas();
  RecTB->ClearHistory();
  Integer placed = -1;
  voice->IndexOf(take, &placed);
  recordArea_ = placed;
  RecTB->SelectedIndex = std::max(placed, 0);
  if (placed >= 0) currentTime_ = end;
}

// ---- Delete, undo, redo -------------------------------------------------------------------------

void TfrmImportRecord::btnDelClick(TObject*) {
  if (recording_) return;
  int index = -1;
  if (!RecTB->FindAreaAtPosition(index) || !RecTB->DeleteArea(index)) return;
  DeleteRecordClip(index);
  // A deletion makes what could be redone stale.
  RecTB->ClearRedo();
  btnDel->SetEnabled(false);
  btnRedo->SetEnabled(false);
  btnUndo->SetEnabled(RecTB->CanUndo());
  SeekAccurate();
}

void TfrmImportRecord::btnUndoClick(TObject*) { StepHistory(false); }

void TfrmImportRecord::btnRedoClick(TObject*) { StepHistory(true); }

// An addition taken back or a deletion done again removes the clip at the
// area's index; the reverse rebuilds it there from the area's values.
void TfrmImportRecord::StepHistory(bool redo) {
  if (recording_ || !(redo ? RecTB->CanRedo() : RecTB->CanUndo())) return;
  int index = -1;
  TAreaItem* item = nullptr;
  if (!(redo ? RecTB->Redo(index, item) : RecTB->Undo(index, item))) return;
  if ((item->Kind == TAreaKind::Added) != redo)
    DeleteRecordClip(index);
  else
    RestoreRecordClip(index, item);
  SeekAccurate();
  UpdateUndoRedo();
}
