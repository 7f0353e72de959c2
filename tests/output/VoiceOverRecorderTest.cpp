// The voice-over recorder over the personalize page of a generated project
// (five 4-second photos) with memory capture devices: bar positions and
// times, when Start and Stop are offered, where takes land, the overwrite
// table, declining it, deleting, undo and redo (also in generated
// sequences), the end of the slideshow, the mix and volume controls, and
// the recorder in the default skin; a device that goes away.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "companions/DeviceImport/AudioTakeSupport.h"
#include "controls/GlobalHelpers.h"
#include "core/MultiLang.h"
#include "output/DeviceSettingForm.h"
#include "output/VoiceOverTestSupport.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/VclTestSupport.h"
#include "model/NVTimelineService.h"

using namespace votest;

namespace {

// A take is as long as what was fed within two MP3 frames at 44.1 kHz
// (52 ms): the encoder's last frame is padded, and the length is read from
// the file as the project model probes it.
constexpr double kTol = 0.055;

void ExpectClips(const std::vector<TClip>& actual, const std::vector<TClip>& expected, const std::string& where) {
  ASSERT_EQ(actual.size(), expected.size()) << where;
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(actual[i].take, expected[i].take) << where << " #" << i;
    EXPECT_NEAR(actual[i].start, expected[i].start, kTol) << where << " #" << i;
    EXPECT_NEAR(actual[i].end, expected[i].end, kTol) << where << " #" << i;
    EXPECT_NEAR(actual[i].in, expected[i].in, kTol) << where << " #" << i;
    EXPECT_NEAR(actual[i].out, expected[i].out, kTol) << where << " #" << i;
  }
}

}  // namespace

// Bar positions 0..1000 and times of a 20 s slideshow meet at the ends and
// halfway, rounding to the nearest; an empty slideshow has position 0.
TEST(VoiceOverBar, PositionsAndTimes) {
  const TMediaTime d = 20 * kSec;
  struct {
    Int64 position;
    TMediaTime time;
  } cases[] = {{0, 0}, {500, 10 * kSec}, {1000, d}, {1, 200000}};
  for (const auto& c : cases) {
    EXPECT_EQ(RecordBarTime(d, c.position), c.time) << c.position;
    EXPECT_EQ(RecordBarPosition(d, c.time), c.position) << c.position;
  }
  EXPECT_EQ(RecordBarPosition(d, 100001), 1) << "half a position rounds up";
  EXPECT_EQ(RecordBarPosition(d, 99999), 0);
  EXPECT_EQ(RecordBarPosition(0, 5 * kSec), 0);
  EXPECT_EQ(RecordBarTime(0, 500), 0);
  EXPECT_EQ(N(RecordFileName(u"/r", EncodeDate(2026, 1, 2) + EncodeTime(3, 4, 5, 0))), "/r/20260102030405.mp3");
}

// Start needs 3 s of slideshow after the cursor (exactly 3 s will do);
// Stop comes with the third tick of the record clock. While recording,
// Stop and Pause show and the editing controls are locked.
TEST_F(VoiceOverTest, StartNeedsThreeSecondsAndStopWaitsThreeTicks) {
  OpenRecorder();
  TRecordTrackBar* bar = recorder->RecTB;
  auto pressAt = [&](Int64 position) {
    int x = 0;
    while (x < bar->Width() && Trunc(double(x) / bar->Width() * 1000) < position) ++x;
    const TPoint p = bar->ClientToScreen(TPoint(x, 20));
    vcltest::MouseMove(p.X, p.Y);
    vcltest::LeftDown();
    Pump();
    vcltest::LeftUp();
    Pump();
    EXPECT_GE(bar->GetPosition(), position);
  };
  pressAt(850);  // 17 s: 3 s left
  ASSERT_EQ(bar->GetPosition(), 850);
  EXPECT_EQ(recorder->CurrentTime(), 17 * kSec);
  EXPECT_TRUE(recorder->btnStartRecord->Enabled());
  pressAt(851);  // the next position a pixel gives
  EXPECT_LT(Duration() - recorder->CurrentTime(), 3 * kSec);
  EXPECT_FALSE(recorder->btnStartRecord->Enabled());
  pressAt(100);
  ASSERT_TRUE(recorder->btnStartRecord->Enabled());

  recorder->btnStartRecord->Click();
  ASSERT_TRUE(recorder->Recording());
  EXPECT_TRUE(recorder->btnStopRecord->Visible());
  EXPECT_FALSE(recorder->btnStartRecord->Visible());
  EXPECT_TRUE(recorder->btnPause->Visible());
  EXPECT_FALSE(recorder->btnPlay->Visible());
  for (TControl* c : std::initializer_list<TControl*>{recorder->btnPre, recorder->btnNext, recorder->edtFolder,
                                                      recorder->btnDevSetting, recorder->gbAudioMix, recorder->btnUndo,
                                                      recorder->btnRedo, recorder->btnDel})
    EXPECT_FALSE(c->Enabled()) << N(c->Name());
  EXPECT_EQ(Player().Count("Play"), 1) << "recording plays the slideshow";
  for (int tick = 1; tick <= 3; ++tick) {
    EXPECT_FALSE(recorder->btnStopRecord->Enabled()) << "before tick " << tick;
    clock.Advance(1000);
    Pump();
  }
  EXPECT_TRUE(recorder->btnStopRecord->Enabled());
  Feed(card, 1);
  ShowTime(3);
  recorder->btnStopRecord->Click();
  EXPECT_FALSE(recorder->Recording());
  EXPECT_TRUE(recorder->btnStartRecord->Visible());
  EXPECT_TRUE(recorder->btnPlay->Visible());
  EXPECT_TRUE(recorder->btnUndo->Enabled());
}

// A take that overlaps nothing lands where it was spoken and the current
// time moves to its end; the tone fed while the preview showed 5 s plays
// from 5 s on the track.
TEST_F(VoiceOverTest, ATakeLandsWhereItWasSpoken) {
  OpenRecorder();
  Take(5, 1.5);
  const std::vector<TClip> clips = TrackClips();
  ASSERT_EQ(clips.size(), 1u);
  EXPECT_DOUBLE_EQ(clips[0].start, 5.0);
  EXPECT_NEAR(clips[0].end, 6.5, kTol);
  EXPECT_DOUBLE_EQ(clips[0].in, 0.0);
  EXPECT_NEAR(double(recorder->CurrentTime()) / kSec, clips[0].end, 1e-6);
  ExpectInStep("one take");
  EXPECT_TRUE(WideExtractFilePath(takes[0]).find(records) == 0);

  const audiotest::TTake decoded = audiotest::Decode(UTF8Encode(takes[0]));
  ASSERT_GT(decoded.rate, 0);
  size_t onset = 0;
  while (onset < decoded.samples.size() && std::fabs(decoded.samples[onset]) < 0.1f) ++onset;
  EXPECT_LT(double(onset) / decoded.rate, 0.04) << "the tone starts with the take, at 5 s on the track";

  // The voice row of the page shows the take after the recorder closes.
  CloseRecorder();
  page->TimelineService()->ReloadRecordRow();
  EXPECT_EQ(TrackClips().size(), 1u);
}

// The overwrite table: older takes (recorded first) and a new take over
// them, accepted; the track's clips afterwards (take numbers in recording
// order, offsets into each take's file).
TEST_F(VoiceOverTest, OverwritingTable) {
  struct TCase {
    const char* name;
    std::vector<std::pair<double, double>> older;  // start, length
    std::pair<double, double> take;
    std::vector<TClip> expected;
  } cases[] = {
      {"split inside one", {{2, 6}}, {4, 2}, {{2, 4, 0, 2, 0}, {4, 6, 0, 2, 1}, {6, 8, 4, 6, 0}}},
      {"trim of a left overlap", {{2, 4}}, {5, 3}, {{2, 5, 0, 3, 0}, {5, 8, 0, 3, 1}}},
      {"a left overlap with more overlaps", {{2, 4}, {7, 3}}, {5, 3}, {{2, 5, 0, 3, 0}, {5, 8, 0, 3, 2}, {8, 10, 1, 3, 1}}},
      {"right overlap, equal left edges", {{5, 4}}, {5, 2}, {{5, 7, 0, 2, 1}, {7, 9, 2, 4, 0}}},
      {"right overlap, unequal left edges", {{6, 4}}, {5, 3}, {{5, 8, 0, 3, 1}, {8, 10, 2, 4, 0}}},
      {"an older take inside", {{6, 1}, {9, 2}}, {5, 3}, {{5, 8, 0, 3, 2}, {9, 11, 0, 2, 1}}},
      {"older takes inside and around", {{2, 2}, {5, 1}, {7, 4}}, {3, 5}, {{2, 3, 0, 1, 0}, {3, 8, 0, 5, 3}, {8, 11, 1, 4, 2}}},
  };
  for (const TCase& c : cases) {
    Voice()->Clear();
    takes.clear();
    OpenRecorder();
    for (const auto& [start, length] : c.older) Take(start, length);
    ASSERT_EQ(TrackClips().size(), c.older.size()) << c.name;
    answer = mrYes;
    boxes.clear();
    Take(c.take.first, c.take.second);
    answer = mrCancel;
    EXPECT_TRUE(Showed(u"Inf_OverWriteRecord")) << c.name;
    ExpectClips(TrackClips(), c.expected, c.name);
    ExpectInStep(c.name);
    EXPECT_FALSE(recorder->RecTB->CanUndo()) << c.name << ": the cuts are on no history";
    EXPECT_FALSE(recorder->btnUndo->Enabled()) << c.name;
  }
}

// Declining the overwrite leaves the track and the bar as they were, the
// take off both histories; Delete while recording changes nothing.
TEST_F(VoiceOverTest, DecliningAndDeletingWhileRecordingChangeNothing) {
  OpenRecorder();
  Take(2, 4);
  const std::vector<TClip> before = TrackClips();
  answer = mrNo;
  Take(4, 3);
  EXPECT_TRUE(Showed(u"Inf_OverWriteRecord"));
  ExpectClips(TrackClips(), before, "declined");
  ExpectInStep("declined");
  recorder->btnUndoClick(recorder);
  EXPECT_TRUE(TrackClips().empty()) << "undo takes back the first take, not the declined one";
  ExpectInStep("undone");
  recorder->btnRedoClick(recorder);
  ExpectClips(TrackClips(), before, "redone");

  ShowTime(3);  // inside the take
  recorder->btnStartRecordClick(recorder);
  ASSERT_TRUE(recorder->Recording());
  Word key = VK_DELETE;
  recorder->OnKeyDown(recorder, key, TShiftState());
  recorder->btnDelClick(recorder);
  ExpectClips(TrackClips(), before, "delete while recording");
  EXPECT_EQ(recorder->RecTB->GetAreas()->GetCount(), 2) << "the take and the recording";
  Feed(card, 1);
  recorder->btnStopRecordClick(recorder);
  ExpectInStep("after");
}

// Undo and redo of takes and deletions bring back the times and offsets;
// a new take or a deletion ends what could be redone.
TEST_F(VoiceOverTest, UndoAndRedoRestoreTimesAndOffsets) {
  OpenRecorder();
  Take(2, 2);
  answer = mrYes;
  Take(10, 4);
  Take(11, 1);  // splits the second take: cut pieces have offsets
  answer = mrCancel;
  Take(16, 1);
  const std::vector<TClip> full = TrackClips();
  ASSERT_EQ(full.size(), 5u);
  ShowTime(13);
  recorder->RecTB->SetPosition(RecordBarPosition(Duration(), 13 * kSec));
  recorder->btnDelClick(recorder);  // the split's second piece, offsets 2..4
  EXPECT_EQ(TrackClips().size(), 4u);
  EXPECT_FALSE(recorder->btnRedo->Enabled());
  recorder->btnUndoClick(recorder);
  ExpectClips(TrackClips(), full, "deletion undone");
  ExpectInStep("deletion undone");
  recorder->btnUndoClick(recorder);  // the last take
  EXPECT_EQ(TrackClips().size(), 4u);
  EXPECT_TRUE(recorder->btnRedo->Enabled());
  recorder->btnRedoClick(recorder);
  ExpectClips(TrackClips(), full, "take redone");
  recorder->btnUndoClick(recorder);
  recorder->btnUndoClick(recorder);
  EXPECT_FALSE(recorder->btnUndo->Enabled()) << "the overwrite emptied the history";
  ASSERT_TRUE(recorder->btnRedo->Enabled());
  Take(18, 1);
  EXPECT_FALSE(recorder->btnRedo->Enabled()) << "a new take ends what could be redone";
  EXPECT_FALSE(recorder->RecTB->CanRedo());
  ExpectInStep("after a new take");
}

// Generated sequences of takes (some over others, accepted or declined),
// deletions, undos and redos keep the bar and the track in step.
TEST_F(VoiceOverTest, GeneratedSequencesKeepTheBarAndTheTrackInStep) {
  OpenRecorder();
  std::mt19937 random(4321);
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  for (int step = 0; step < 40; ++step) {
    const int op = pick(5);
    std::string what;
    if (op <= 1) {
      const double start = pick(30) * 0.5, length = 0.5 + pick(4) * 0.5;
      answer = pick(2) ? mrYes : mrNo;
      what = "take at " + std::to_string(start);
      Take(start, length);
    } else if (op == 2) {
      const double at = pick(34) * 0.5 + 0.25;
      what = "delete at " + std::to_string(at);
      ShowTime(at);
      recorder->btnDelClick(recorder);
    } else if (op == 3) {
      what = "undo";
      recorder->btnUndoClick(recorder);
    } else {
      what = "redo";
      recorder->btnRedoClick(recorder);
    }
    ExpectInStep("step " + std::to_string(step) + ": " + what);
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(takes.size(), 5u);
}

// The end of the slideshow while recording stops and places the take and
// goes back to the start.
TEST_F(VoiceOverTest, TheEndOfTheSlideshowStopsTheTake) {
  OpenRecorder();
  ShowTime(18);
  recorder->btnStartRecordClick(recorder);
  ASSERT_TRUE(recorder->Recording());
  Feed(card, 2);
  ShowTime(20);
  Player().Send(npeComplete);
  Pump();
  EXPECT_FALSE(recorder->Recording());
  ASSERT_EQ(TrackClips().size(), 1u);
  EXPECT_DOUBLE_EQ(TrackClips()[0].start, 18.0);
  EXPECT_EQ(recorder->CurrentTime(), 0);
  EXPECT_EQ(recorder->RecTB->GetPosition(), 0);
  EXPECT_EQ(N(recorder->lblCurDisplay->Caption()), N(FormatDuration100ns(0)));
  EXPECT_TRUE(recorder->btnPlay->Visible());
}

// Play and Pause share one place: the one a click shows under the resting
// pointer has the hot face, as after a move of the pointer.
TEST_F(VoiceOverTest, PlayAndPauseShowHotUnderTheRestingPointer) {
  OpenRecorder();
  TKXSkinButton* play = recorder->btnPlay;
  TKXSkinButton* pause = recorder->btnPause;
  ASSERT_EQ(play->BoundsRect(), pause->BoundsRect());
  const TPoint at = play->ClientToScreen(TPoint(play->Width() / 2, play->Height() / 2));
  vcltest::MouseMove(at.X, at.Y);
  Pump();
  ASSERT_TRUE(play->Hot());
  for (TKXSkinButton* shown : {pause, play, pause}) {
    vcltest::LeftDown();
    Pump();
    vcltest::LeftUp();
    Pump();
    ASSERT_TRUE(shown->Visible()) << N(shown->Name());
    EXPECT_TRUE(shown->Hot()) << N(shown->Name());
    EXPECT_FALSE((shown == play ? pause : play)->Hot()) << N(shown->Name());
  }
}

// Closing the recorder from its frame while recording keeps the take, as
// OK does.
TEST_F(VoiceOverTest, ClosingWhileRecordingKeepsTheTake) {
  OpenRecorder();
  ShowTime(3);
  recorder->btnStartRecordClick(recorder);
  Feed(card, 1);
  ShowTime(4);
  recorder->Close();
  Pump();
  EXPECT_FALSE(recorder->Recording());
  ASSERT_EQ(TrackClips().size(), 1u);
  EXPECT_DOUBLE_EQ(TrackClips()[0].start, 3.0);
}

// The mix sliders set the track volumes; muting keeps the program's
// playback volume and unmuting brings it back; the slider sets it.
TEST_F(VoiceOverTest, MixAndVolume) {
  Place(Doc()->GetAudioTrack(Doc()->GetCurrentSlideshowIndex(), 0).Get(), Audio("Song.wav", 4).Get(), 0, 4);
  SetWaveVolume(200);
  OpenRecorder();
  EXPECT_EQ(recorder->vtbVolumn->Position(), 200);
  ITimeline* show = Doc()->GetCurrentSlideshow().Get();
  Integer volume = -1;
  recorder->vtbRecord->SetPosition(150);
  ASSERT_TRUE(GetAudioTrackVolume(show, 1, volume));
  EXPECT_EQ(volume, 150);
  recorder->vtbMusic->SetPosition(40);
  ASSERT_TRUE(GetAudioTrackVolume(show, 0, volume));
  EXPECT_EQ(volume, 40);

  recorder->imgEnableVolClick(recorder);
  EXPECT_EQ(GetWaveVolume(), 0);
  EXPECT_EQ(recorder->vtbVolumn->Position(), 0);
  EXPECT_TRUE(recorder->imgDisableVol->Visible());
  EXPECT_FALSE(recorder->imgEnableVol->Visible());
  recorder->imgDisableVolClick(recorder);
  EXPECT_EQ(GetWaveVolume(), 200);
  EXPECT_EQ(recorder->vtbVolumn->Position(), 200);
  EXPECT_TRUE(recorder->imgEnableVol->Visible());
  recorder->vtbVolumn->SetPosition(51);
  EXPECT_EQ(GetWaveVolume(), 51);
  EXPECT_NEAR(SoundOutputGain(), 51 / 255.0, 0.002);
}

// A device that goes away in the middle of a take stops it: the user is
// told, and what was heard until then is placed where it was spoken. The
// level meter stops with the device.
TEST_F(VoiceOverTest, ADeviceLostDuringATakeIsToldAndTheTakeKept) {
  const UnicodeString told = GetLangString(u"VoiceOver.DeviceLostWhileRecording");
  ASSERT_FALSE(told.empty());
  ASSERT_NO_FATAL_FAILURE(RecordFromThreeSeconds());
  card.Vanish();
  Pump();
  EXPECT_FALSE(recorder->Recording());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, told);
  ExpectClips(TrackClips(), {{3, 4.5, 0, 1.5, 0}}, "the part recorded");
  ExpectInStep("after the loss");
  EXPECT_TRUE(recorder->btnStartRecord->Visible());
  EXPECT_TRUE(recorder->btnPlay->Visible()) << "the preview is paused";
  EXPECT_FALSE(recorder->tmrLevel->Enabled());
  EXPECT_TRUE(recorder->btnUndo->Enabled()) << "the kept take can be taken back";
}

// The take ends where the device went. The sound layer goes on handing
// silence for a device that is gone, until the device is closed: neither
// what it hands before the dialog hears of the loss nor what it hands while
// the user reads the message joins the take.
TEST_F(VoiceOverTest, ATakeEndsWhereTheDeviceWent) {
  ASSERT_NO_FATAL_FAILURE(RecordFromThreeSeconds());
  card.Vanish(TMemoryCaptureDevice::TAfterLoss::Silence);
  Feed(card, 1);  // before the dialog handles the loss
  whileBoxOpen = [&] { Feed(card, 7); };
  Pump();
  whileBoxOpen = nullptr;
  EXPECT_FALSE(recorder->Recording());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, GetLangString(u"VoiceOver.DeviceLostWhileRecording"));
  ExpectClips(TrackClips(), {{3, 4.5, 0, 1.5, 0}}, "only what was heard before the loss");
  ExpectInStep("after the loss");
}

// Start without a device that answers says so and records nothing: the
// device gone before the dialog opened, gone while it waited, or gone in
// an earlier take. Device Settings lists the devices afresh, and a take
// from the one chosen there goes ahead.
TEST_F(VoiceOverTest, StartWithoutADeviceTellsTheUser) {
  const UnicodeString told = GetLangString(u"VoiceOver.DeviceUnavailable");
  ASSERT_FALSE(told.empty());
  enum class TWhen { BeforeOpening, WhileWaiting, DuringATake };
  double later = 10;  // each case's last take clear of the ones before
  for (TWhen when : {TWhen::BeforeOpening, TWhen::WhileWaiting, TWhen::DuringATake}) {
    const std::string where = when == TWhen::BeforeOpening  ? "before opening"
                              : when == TWhen::WhileWaiting ? "while waiting"
                                                            : "during a take";
    TMemoryCaptureDevice device{u"Plugged Mic", 44100, 1};
    device.AddTone(440, 0.5, 60);
    UnregisterSoundCaptureDevice(&card);
    UnregisterSoundCaptureDevice(&headset);
    RegisterSoundCaptureDevice(&device);
    if (when == TWhen::BeforeOpening) device.Vanish();
    OpenRecorder();
    ShowTime(2);
    if (when == TWhen::DuringATake) {
      recorder->btnStartRecordClick(recorder);
      ASSERT_TRUE(recorder->Recording()) << where;
      Feed(device, 0.5);
    }
    if (when != TWhen::BeforeOpening) device.Vanish();
    Pump();
    boxes.clear();
    recorder->btnStartRecordClick(recorder);
    EXPECT_FALSE(recorder->Recording()) << where;
    ASSERT_EQ(boxes.size(), 1u) << where;
    EXPECT_EQ(boxes[0].Text, told) << where;

    RegisterSoundCaptureDevice(&headset);
    modalAct = [] {
      auto* dialog = dynamic_cast<TfrmDeviceSetting*>(Screen->ActiveCustomForm());
      ASSERT_TRUE(dialog);
      ASSERT_EQ(dialog->cbxDevice->Items()->Count(), 1) << "only the headset is listed";
      dialog->SetModalResult(mrOk);
    };
    recorder->btnDevSettingClick(recorder);
    EXPECT_EQ(headset.OpenedRate(), 48000) << where;
    boxes.clear();
    ShowTime(later += 3);
    recorder->btnStartRecordClick(recorder);
    EXPECT_TRUE(recorder->Recording()) << where;
    Feed(headset, 0.5);
    recorder->btnStopRecordClick(recorder);
    EXPECT_TRUE(boxes.empty()) << where << ": " << (boxes.empty() ? "" : N(boxes[0].Text));
    CloseRecorder();
    UnregisterSoundCaptureDevice(&device);
    UnregisterSoundCaptureDevice(&headset);
  }
  RegisterSoundCaptureDevice(&card);
  RegisterSoundCaptureDevice(&headset);
}
