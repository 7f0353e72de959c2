/*
 * Drives a voice-over recorder without real sound hardware or a user at the dialogs. Scripted
 * capture devices supply tones, an in-memory sink takes playback, and a hidden window answers
 * modal dialogs. A test opens the recorder, moves the shown time, feeds audio and stops; the file
 * of each take is kept in a shared list. The voice track and the recorder's bar are then read into
 * the same clip form, with files replaced by their index in that list, so the two can be compared.
 */
#include "output/VoiceOverTestSupport.h"

#include <filesystem>
#include <thread>

#include "controls/dialogs/GenerateMsgBox.h"
#include "core/WideFileUtils.h"
#include "output/RecordCfgXMLParse.h"
#include "model/NVTimelineService.h"
#include "platform/vcl/Forms.h"

namespace votest {

namespace {
constexpr UINT AnswerMessage = WM_APP + 43;

double Sec(TMediaTime t) { return static_cast<double>(t) / static_cast<double>(kSec); }
}  // namespace

void VoiceOverTest::SetUp() {
  PersonalizeTest::SetUp();
  SetSystemSoundCapture(false);
  RegisterSoundCaptureDevice(&card);
  RegisterSoundCaptureDevice(&headset);
  card.AddTone(440, 0.5, 600);
  headset.AddTone(440, 0.5, 600);
  previousOpener = SetSoundSinkOpener([](Integer rate, Integer channels, UnicodeString&) -> TSoundSinkPtr {
    return std::make_shared<TMemorySoundSink>(rate, channels);
  });
  // Each reading is one second later than the last: 8:00:00, 8:00:01 and so on. A test that sets
  // the counter back to 0 makes the next take reuse an earlier name.
  SetVoiceOverClock([this] { return EncodeDate(2026, 12, 15) + EncodeTime(8, 0, 0, 0) + (names++) / 86400.0; });
  records = folder.WSub("records");
  TRecordCfgXMLParse().WriteValue(kRecordPath, records);
  answerer = AllocateHWnd([this](TMessage& m) {
    if (m.Msg != AnswerMessage) return;
    // An open message box is answered first, and the return leaves modalAct pending for a later
    // dialog.
    for (int i = 0; i < Screen->CustomFormCount(); ++i)
      if (auto* box = dynamic_cast<TGenerateMsgboxForm*>(Screen->CustomForms(i))) {
        boxes.push_back({box->edt1->Caption(), box->img1->SkinName()});
        if (whileBoxOpen) whileBoxOpen();
        if (answer == mrYes)
          box->btnYes1Click(box);
        else if (answer == mrNo)
          box->btnBtnNo1Click(box);
        else
          box->SetModalResult(mrCancel);
        return;
      }
    // Emptied before it runs, so a dialog opened from inside the action does not run it again, and
    // a test can check that it was used.
    if (modalAct) std::exchange(modalAct, nullptr)();
  });
  // Posted, not called directly, so the answer is handled once messages are being dispatched
  // again.
  Application->OnModalBegin = [this](TObject*) { PostMessage(answerer, AnswerMessage, 0, 0); };
  Open(1);
  ASSERT_TRUE(Enter());
  Clips(5);
  ASSERT_EQ(Duration(), 20 * kSec);
}

// The recorder goes first, while the clock, sink opener and capture devices it was opened with are
// still in place.
void VoiceOverTest::TearDown() {
  CloseRecorder();
  Application->OnModalBegin = nullptr;
  if (answerer) DeallocateHWnd(answerer);
  SetVoiceOverClock(nullptr);
  SetSoundSinkOpener(previousOpener);
  SetSoundOutputGain(1.0);
  UnregisterSoundCaptureDevice(&card);
  UnregisterSoundCaptureDevice(&headset);
  SetSystemSoundCapture(true);
  PersonalizeTest::TearDown();
}

// Closes a recorder left from an earlier call, so a test may reopen freely. The fixture owns the
// returned form.
TfrmImportRecord* VoiceOverTest::OpenRecorder(double seconds) {
  CloseRecorder();
  const TVoiceOverArgs args{Doc()->GetCurrentSlideshow().Get(), page->TimelineService(), 3,
                            static_cast<TMediaTime>(seconds * kSec)};
  recorder = CreateVoiceOverRecorder(args);
  recorder->Show();
  Pump();
  return recorder;
}

void VoiceOverTest::CloseRecorder() {
  delete recorder;
  recorder = nullptr;
  Pump();
}

void VoiceOverTest::ShowTime(double seconds) {
  // Progress is sent as a percentage of the duration: 3 s of the 20 s show gives 15.
  Player().SendProgress(100.0 * seconds * kSec / static_cast<double>(Duration()), 20);
  Pump();
}

// Returns with the take still running at 4.5 s; the caller has to stop it.
void VoiceOverTest::RecordFromThreeSeconds() {
  OpenRecorder();
  ShowTime(3);
  recorder->btnStartRecordClick(recorder);
  ASSERT_TRUE(recorder->Recording());
  takes.push_back(recorder->RecordingFile());
  Feed(card, 1.5);
  ShowTime(4.5);
}

// Audio arrives on a second thread in blocks of at most 1024 frames. At 44100 Hz, 0.5 s is 22050
// frames: 21 full blocks and one of 546. The join means all of it has been fed on return.
void VoiceOverTest::Feed(TMemoryCaptureDevice& device, double seconds) {
  const Int64 frames = static_cast<Int64>(seconds * device.Rate());
  std::thread audio([&] {
    for (Int64 left = frames; left > 0; left -= 1024) device.Feed(std::min<Int64>(left, 1024));
  });
  audio.join();
}

void VoiceOverTest::Take(double start, double length) {
  ASSERT_TRUE(recorder);
  ShowTime(start);
  recorder->btnStartRecordClick(recorder);
  ASSERT_TRUE(recorder->Recording()) << "a take at " << start;
  // Noted while recording, since later lookups match clips to takes by this file name.
  takes.push_back(recorder->RecordingFile());
  Feed(card, length);
  ShowTime(start + length);
  recorder->btnStopRecordClick(recorder);
  Pump();
  ASSERT_FALSE(recorder->Recording());
}

TComPtr<ITimelineTrack> VoiceOverTest::Voice() { return Doc()->GetAudioTrack(Doc()->GetCurrentSlideshowIndex(), 1); }

int VoiceOverTest::TakeOf(const UnicodeString& file) {
  for (size_t i = 0; i < takes.size(); ++i)
    if (takes[i] == file) return static_cast<int>(i);
  // A file that no noted take produced.
  return -1;
}

std::vector<TClip> VoiceOverTest::TrackClips() {
  std::vector<TClip> clips;
  const TComPtr<ITimelineTrack> voice = Voice();
  Integer count = 0;
  voice->GetCount(&count);
  for (Integer i = 0; i < count; ++i) {
    TComPtr<ITimelineObj> clip;
    voice->GetItem(i, clip.Put());
    TMediaTime s = 0, e = 0, in = 0, out = 0;
    clip->GetTimes(&s, &e);
    const TComPtr<IAVMedia> media = clip.As<IAVMedia>();
    media->GetStartOffset(&in);
    media->GetEndOffset(&out);
    clips.push_back({Sec(s), Sec(e), Sec(in), Sec(out), TakeOf(GetMediaFileName(clip.Get()))});
  }
  return clips;
}

std::vector<TClip> VoiceOverTest::BarAreas() {
  std::vector<TClip> areas;
  TRecordAreas* list = recorder->RecTB->GetAreas();
  for (int i = 0; i < list->GetCount(); ++i) {
    const TAreaItem* a = list->GetItem(i);
    areas.push_back({Sec(a->ClipStart), Sec(a->ClipEnd), Sec(a->StartOffset), Sec(a->EndOffset), TakeOf(a->Caption)});
  }
  return areas;
}

void VoiceOverTest::ExpectInStep(const std::string& where) {
  const std::vector<TClip> clips = TrackClips(), areas = BarAreas();
  // Must stop here on a mismatch, as the loop indexes both lists by the clip count.
  ASSERT_EQ(areas.size(), clips.size()) << where;
  TRecordTrackBar* bar = recorder->RecTB;
  for (size_t i = 0; i < clips.size(); ++i) {
    EXPECT_EQ(areas[i].take, clips[i].take) << where << " #" << i;
    EXPECT_DOUBLE_EQ(areas[i].start, clips[i].start) << where << " #" << i;
    EXPECT_DOUBLE_EQ(areas[i].end, clips[i].end) << where << " #" << i;
    EXPECT_DOUBLE_EQ(areas[i].in, clips[i].in) << where << " #" << i;
    EXPECT_DOUBLE_EQ(areas[i].out, clips[i].out) << where << " #" << i;
    const TArea* edges = bar->GetAreas()->GetItem(static_cast<int>(i))->Area();
    // Seconds went through a double, so the half rounds to the nearest unit; a product of
    // 2999999.9999 would otherwise be cut to 2999999 and could land a pixel off.
    EXPECT_EQ(edges->Left, bar->TimeToPixel(RecordBarPosition(Duration(), TMediaTime(clips[i].start * kSec + 0.5))))
        << where << " #" << i;
    EXPECT_EQ(edges->Right, bar->TimeToPixel(RecordBarPosition(Duration(), TMediaTime(clips[i].end * kSec + 0.5))))
        << where << " #" << i;
    if (i > 0) {
      // Equal times pass: one take may start exactly where the previous one ends.
      EXPECT_LE(clips[i - 1].end, clips[i].start) << where << ": the takes do not overlap";
    }
  }
}

}  // namespace votest
