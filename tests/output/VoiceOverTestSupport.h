#pragma once
// What the voice-over recorder's tests share: the personalize page over a
// generated project of five 4-second photos (20 s), memory capture devices
// (a card with an input selector, a headset without one) fed by hand on a
// thread where the device's audio thread would be, the recording clock on
// the fake message clock, take names one second apart, message boxes
// answered as the test says, and a script for the modal dialogs the
// recorder opens.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "personalize/PersonalizeTestSupport.h"
#include "output/VoiceOverRecorder.h"
#include "platform/media/SoundCapture.h"
#include "platform/media/SoundSink.h"

namespace votest {

using perstest::kSec;
using projecttest::N;

// One clip of the voice track (or the values an area keeps of it), in
// seconds, and which take's file it plays.
struct TClip {
  double start = 0, end = 0, in = 0, out = 0;
  int take = -1;
};

class VoiceOverTest : public perstest::PersonalizeTest {
protected:
  void SetUp() override;
  void TearDown() override;

  // The recorder made over the current slideshow from time (shown).
  TfrmImportRecord* OpenRecorder(double seconds = 0);
  void CloseRecorder();
  // The recorder's player reports progress at the time.
  void ShowTime(double seconds);
  // A take from start for length seconds of a tone (amplitude 0.5): the
  // preview at start, Start, the device fed, the preview at the end, Stop.
  void Take(double start, double length);
  // The recorder opened, a take started at 3 s on the sound card and fed
  // for 1.5 s, the preview at 4.5 s; the take's file kept in `takes`.
  void RecordFromThreeSeconds();
  // Feeds the device seconds of its script (as its audio thread would).
  void Feed(TMemoryCaptureDevice& device, double seconds);

  // The voice track's clips and the bar's areas, with each file's take
  // number (by the order the takes were made).
  std::vector<TClip> TrackClips();
  std::vector<TClip> BarAreas();
  // The areas stand for the clips: as many, the same file, times and
  // offsets, in order, and edges at the times' positions.
  void ExpectInStep(const std::string& where);

  TComPtr<ITimelineTrack> Voice();
  int TakeOf(const UnicodeString& file);

  // Message boxes: each is recorded in `boxes` and answered with `answer`.
  int answer = mrCancel;
  // Runs while each message box is open, before it is answered.
  std::function<void()> whileBoxOpen;
  // Run once on the next modal dialog that is no message box.
  std::function<void()> modalAct;

  TMemoryCaptureDevice card{u"Sound Card", 44100, 2, {u"Line", u"Front Mic", u"CD"}};
  TMemoryCaptureDevice headset{u"USB Headset", 48000, 1};
  TfrmImportRecord* recorder = nullptr;
  UnicodeString records;
  std::vector<UnicodeString> takes;  // the files recorded, in order
  int names = 0;

private:
  TSoundSinkOpener previousOpener;
  HWND answerer = nullptr;
};

}  // namespace votest
