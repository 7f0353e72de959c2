// The music editor over the real project model and player module (sound
// into memory), headless in the default skin: fades and the total length,
// the order of the list and the track, Cancel restoring every song (one
// whose copy cannot be made included), songs under a second, names in any
// script, the preview against the movie's mix, the waveform, and the
// pictures of the default skin.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "controls/KXButton.h"
#include "controls/KXCheckBox.h"
#include "controls/lists/KXComCtrls.h"
#include "controls/KXExtCtrls.h"
#include "controls/KXSkinButton.h"
#include "model/players/PlayView.h"
#include "editors/AudioClipEditor.h"
#include "app/SmallDialogs.h"
#include "editors/AudioWaveBar.h"
#include "resources/MusicClips.h"
#include "resources/ResEditUtils.h"
#include "resources/ResourceEditors.h"
#include "projectmodel/ModelTestSupport.h"
#include "render/AudioMix.h"
#include "controls/GlobalHelpers.h"
#include "core/MultiLang.h"
#include "core/WideFileUtils.h"
#include "platform/media/SoundSink.h"
#include "platform/media/WaveTestSupport.h"
#include "platform/rtl/Threads.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/VclTestSupport.h"
#include "model/ProjectFrontTestSupport.h"

#include "../model/SoundCheckLatch.h"

namespace {

using pmtest::Sec;
using projecttest::N;

class MusicEditorTest : public projecttest::ProjectFrontTest {
protected:
  void SetUp() override {
    ProjectFrontTest::SetUp();
    SetPeakCacheFolder(folder.WSub("peaks"));
    before = SetSoundSinkOpener([this](Integer rate, Integer channels, UnicodeString&) -> TSoundSinkPtr {
      auto sink = std::make_shared<TMemorySoundSink>(rate, channels);
      sinks.push_back(sink);
      return sink;
    });
    doc = std::make_unique<TNVProjDoc>();
    ASSERT_TRUE(doc->NewProject(pmAdvanced));
    TComPtr<ITimeline> show;
    ASSERT_TRUE(doc->AddSlideshow(show));
    track = doc->GetAudioTrack(doc->IndexOfSlideshow(show.Get()), 0);
    ASSERT_TRUE(track);
  }
  void TearDown() override {
    delete form;
    form = nullptr;
    track.Reset();
    doc.reset();
    SetSoundSinkOpener(before);
    sinks.clear();
    SetPeakCacheFolder(u"");
    ProjectFrontTest::TearDown();
  }

  // A tone of the length below the test's folder (a path of any script).
  UnicodeString Song(const std::string& name, double seconds, double peak = 0.5) {
    std::filesystem::create_directories(folder.Sub("songs"));
    EXPECT_TRUE(wavetest::WriteToneWav(folder.Sub("songs/" + name), {{seconds, peak}}));
    return folder.WSub("songs/" + name);
  }
  // The song put on the track after the last one.
  TComPtr<IAudio> Put(const UnicodeString& path) {
    TComPtr<IAudio> audio;
    EXPECT_TRUE(CreateAudioMedia(audio, path));
    TMediaTime end = 0, length = 0;
    track->GetEnd(&end);
    audio.As<IAVMedia>()->GetSourceLength(&length);
    audio.As<ITimelineObj>()->SetTimes(end, end + length);
    EXPECT_EQ(track->Add(audio.As<ITimelineObj>().Get()), S_OK);
    return audio;
  }
  // The dialog on song index, shown as ShowModal shows it, without its loop.
  TAudioClipEditorForm* Open(Integer index = 0) {
    form = CreateSkinned<TAudioClipEditorForm>(nullptr);
    form->Init(nullptr, track.Get(), index);
    form->Show();
    Pump();
    return form;
  }
  // The user moves a cut to the bar value and lets go.
  void Trim(TCutPointer which, int value) {
    if (which == cpCutEnd) form->vtbAudio->SetCutEndPos(value);
    else form->vtbAudio->SetCutStartPos(value);
    form->vtbAudioCutRangeChange(form->vtbAudio, which);
    Pump();
  }
  void Select(int row) {
    form->lvAudio->Items()->Item(row)->SetSelected(true);
    Pump();
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    Integer count = 0;
    track->GetCount(&count);
    for (Integer i = 0; i < count; ++i) {
      TComPtr<ITimelineObj> e;
      track->GetItem(i, e.Put());
      names.push_back(std::filesystem::path(N(GetMediaFileName(e.Get()))).filename().string());
    }
    return names;
  }
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (int i = 0; i < form->lvAudio->Items()->Count(); ++i)
      rows.push_back(N(form->lvAudio->Items()->Item(i)->Caption()));
    return rows;
  }
  static TMediaTime In(IAudio* a) {
    TMediaTime v = -1;
    TComPtr<IAudio>(a).As<IAVMedia>()->GetTrimIn(&v);
    return v;
  }
  static TMediaTime Out(IAudio* a) {
    TMediaTime v = -1;
    TComPtr<IAudio>(a).As<IAVMedia>()->GetTrimOut(&v);
    return v;
  }
  template <class C>
  void PumpUntil(C cond) {
    while (!cond()) {
      Pump();
      CheckSynchronize(20);
    }
  }

  std::unique_ptr<TNVProjDoc> doc;
  TComPtr<ITimelineTrack> track;
  TAudioClipEditorForm* form = nullptr;
  TSoundSinkOpener before;
  std::vector<std::shared_ptr<TMemorySoundSink>> sinks;
};

// Trimming a 10-s song sets both fade lengths by what is left; the list,
// the song and the total length follow.
TEST_F(MusicEditorTest, TrimsSetTheFadesAndTheTotalLength) {
  const TComPtr<IAudio> first = Put(Song("long.wav", 90));
  Put(Song("short.wav", 45));
  Open(0);
  EXPECT_EQ(N(form->lblTotalTime->Caption()), "Total Length: 00:02:15");
  EXPECT_EQ(form->vtbAudio->Max(), 90);
  struct {
    int end;
    TMediaTime fade;
  } const cases[] = {{7, Sec(2)}, {6, Sec(1)}, {2, 0}, {20, Sec(5)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.end);
    Trim(cpCutEnd, c.end);
    EXPECT_EQ(Out(first.Get()), Sec(c.end));
    TMediaTime in = -1, out = -1;
    first->GetFadeInLength(&in);
    first->GetFadeOutLength(&out);
    EXPECT_EQ(in, c.fade);
    EXPECT_EQ(out, c.fade);
    EXPECT_EQ(N(form->lvAudio->Items()->Item(0)->SubItems()->Strings(1)), N(FormatTime100ns(Sec(c.end))));
    EXPECT_TRUE(form->btnReset->Enabled());
  }
  // 20 s and 45 s, one after the other.
  EXPECT_EQ(N(form->lblTotalTime->Caption()), "Total Length: 00:01:05");
  TComPtr<ITimelineObj> second;
  track->GetItem(1, second.Put());
  TMediaTime start = 0, stop = 0;
  second->GetTimes(&start, &stop);
  EXPECT_EQ(start, Sec(20));
  EXPECT_EQ(stop, Sec(65));
  form->btnReset->Click();
  EXPECT_EQ(Out(first.Get()), Sec(90));
  EXPECT_FALSE(form->btnReset->Enabled());
}

TEST_F(MusicEditorTest, UpAndDownKeepTheTrackAndTheListAlike) {
  for (const char* name : {"a.wav", "b.wav", "c.wav"}) Put(Song(name, 3));
  Open(1);
  EXPECT_EQ(form->SelectedIndex(), 1);
  form->btnDown->Click();
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.wav", "c.wav", "b.wav"}));
  EXPECT_EQ(Rows(), Names());
  EXPECT_EQ(form->SelectedIndex(), 2);
  EXPECT_FALSE(form->btnDown->Enabled());
  form->btnUp->Click();
  form->btnUp->Click();
  EXPECT_EQ(Names(), (std::vector<std::string>{"b.wav", "a.wav", "c.wav"}));
  EXPECT_EQ(Rows(), Names());
  EXPECT_EQ(form->SelectedIndex(), 0);
  EXPECT_FALSE(form->btnUp->Enabled());
  // The songs play one after another in their new order.
  TMediaTime expected = 0;
  for (Integer i = 0; i < 3; ++i) {
    TComPtr<ITimelineObj> e;
    track->GetItem(i, e.Put());
    TMediaTime start = 0, stop = 0;
    e->GetTimes(&start, &stop);
    EXPECT_EQ(start, expected) << i;
    expected = stop;
  }
  // Delete removes the selected song.
  Word del = VK_DELETE;
  form->lvAudioKeyDown(form->lvAudio, del, TShiftState());
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.wav", "c.wav"}));
  EXPECT_EQ(Rows(), Names());
}

// Two songs added (names in Cyrillic and Chinese), one removed, one moved
// and two trimmed: Cancel brings back every song with its settings, the one
// whose file went missing (no copy could be made) included.
TEST_F(MusicEditorTest, CancelRestoresEverySongAFailedCopyIncluded) {
  const TComPtr<IAudio> kept = Put(Song("kept.wav", 12));
  const UnicodeString lost = Song("lost.wav", 8);
  const TComPtr<IAudio> gone = Put(lost);
  gone->SetVolume(70);
  SetMediaTrim(gone.As<IAVMedia>().Get(), Sec(1), Sec(6));
  gone.As<ITimelineObj>()->SetTimes(Sec(12), Sec(17));
  std::vector<TAudioBackupData> before;
  for (IAudio* a : {kept.Get(), gone.Get()}) {
    before.emplace_back();
    BackupAudio(a, before.back());
  }
  std::filesystem::remove(N(lost));
  const UnicodeString russian = Song("Песня.wav", 4), chinese = Song("歌曲.wav", 5);

  std::function<void()> script;
  const HWND runner = AllocateHWnd([&](TMessage& m) {
    if (m.Msg == WM_USER + 78 && script) std::exchange(script, nullptr)();
  });
  Application->OnModalBegin = [&](TObject*) { PostMessage(runner, WM_USER + 78, 0, 0); };
  script = [&] {
    TAudioClipEditorForm* dialog = nullptr;
    for (int i = 0; i < Screen->CustomFormCount(); ++i)
      if (auto* f = dynamic_cast<TAudioClipEditorForm*>(Screen->CustomForms(i))) dialog = f;
    ASSERT_NE(dialog, nullptr);
    form = dialog;
    EXPECT_FALSE(dialog->BackupIsOwnElement(0));
    EXPECT_TRUE(dialog->BackupIsOwnElement(1)) << "no copy of a missing file";
    TFileDialogScript files;
    files.Choose({russian, chinese});
    dialog->btnAdd->Click();
    EXPECT_EQ(Names(), (std::vector<std::string>{"kept.wav", "lost.wav", "Песня.wav", "歌曲.wav"}));
    EXPECT_EQ(Rows(), Names());
    EXPECT_EQ(dialog->SelectedIndex(), 3) << "the last song added is selected";
    Select(0);
    Trim(cpCutStart, 3);
    Trim(cpCutEnd, 9);
    dialog->cbFadeIn->Click();
    dialog->tbVolume->SetPosition(150);
    Select(1);
    dialog->btnRemoveClick(nullptr);
    Select(1);
    dialog->btnUpClick(nullptr);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Песня.wav", "kept.wav", "歌曲.wav"}));
    form = nullptr;
    dialog->btnCancel->Click();
  };
  EXPECT_FALSE(ShowAudioClipEditorForm(nullptr, nullptr, track.Get(), 1));
  Application->OnModalBegin = nullptr;
  DeallocateHWnd(runner);

  ASSERT_EQ(Names(), (std::vector<std::string>{"kept.wav", "lost.wav"}));
  for (Integer i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    TComPtr<ITimelineObj> e;
    track->GetItem(i, e.Put());
    TAudioBackupData now;
    BackupAudio(e.As<IAudio>().Get(), now);
    const TAudioBackupData& was = before[std::size_t(i)];
    EXPECT_EQ(N(now.FileName), N(was.FileName));
    EXPECT_EQ(now.Volume, was.Volume);
    EXPECT_EQ(now.FadeInLength, was.FadeInLength);
    EXPECT_EQ(now.FadeOutLength, was.FadeOutLength);
    EXPECT_EQ(now.StartOffset, was.StartOffset);
    EXPECT_EQ(now.EndOffset, was.EndOffset);
    EXPECT_EQ(now.FadeIn, was.FadeIn);
    EXPECT_EQ(now.FadeOut, was.FadeOut);
    EXPECT_EQ(now.Mute, was.Mute);
    EXPECT_EQ(now.Start, was.Start);
    EXPECT_EQ(now.End, was.End);
  }
}

// The minimum trim comes from the song the dialog opened on: 0.5 s here,
// for every song of the run. A song no longer than the minimum cannot be
// trimmed; its bar still has one step.
TEST_F(MusicEditorTest, ASongUnderASecondTrims) {
  const TComPtr<IAudio> half = Put(Song("half.wav", 0.5));
  const TComPtr<IAudio> other = Put(Song("other.wav", 4));
  Open(0);
  EXPECT_EQ(form->MinimumClipLength(), Sec(0.5));
  EXPECT_EQ(form->vtbAudio->Max(), 1) << "at least one step";
  form->vtbAudio->SetCutEndPos(0);  // dragged onto the start: snaps back
  EXPECT_EQ(form->vtbAudio->CutEndPos(), 1);
  form->vtbAudioCutRangeChange(form->vtbAudio, cpCutEnd);
  EXPECT_EQ(In(half.Get()), 0);
  EXPECT_EQ(Out(half.Get()), Sec(0.5));
  form->PlayerProgress(nullptr);  // a progress on a one-step bar divides by nothing
  Select(1);
  EXPECT_EQ(form->vtbAudio->Max(), 4);
  Trim(cpCutStart, 2);
  Trim(cpCutEnd, 2);  // onto the start: pushed back to the minimum after it
  EXPECT_EQ(In(other.Get()), Sec(2));
  EXPECT_EQ(Out(other.Get()), Sec(2.5));
}

// Trimmed, faded and at half volume, the song sounds in the preview exactly
// as the movie's mix plays it.
TEST_F(MusicEditorTest, ThePreviewSoundsAsTheMoviesMix) {
  const TComPtr<IAudio> song = Put(Song("song.wav", 10, 0.8));
  Open(0);
  Trim(cpCutStart, 1);
  Trim(cpCutEnd, 8);
  form->cbFadeIn->Click();
  form->cbFadeOut->Click();
  form->tbVolume->SetPosition(50);
  WordBool in = false, out = false;
  Integer volume = 0;
  song->GetFadeIn(&in);
  song->GetFadeOut(&out);
  song->GetVolume(&volume);
  ASSERT_TRUE(in && out);
  ASSERT_EQ(volume, 50);
  form->btnPlay->Click();
  EXPECT_EQ(form->PlayState(), 0);
  EXPECT_FALSE(form->btnPlay->Visible());
  EXPECT_TRUE(form->btnPause->Visible());
  PumpUntil([&] { return !sinks.empty(); });
  const std::shared_ptr<TMemorySoundSink> sink = sinks.back();
  render::TSlideshowPlan plan;
  UnicodeString error;
  ASSERT_TRUE(render::BuildElementPlan(song.Get(), plan, error)) << N(error);
  render::TAudioMixer mixer(plan, 0, plan.Duration, sink->Rate(), sink->Channels());
  const Int64 total = mixer.TotalFrames();
  ASSERT_EQ(total, Int64(sink->Rate()) * 7);
  // The sink plays as it is told; the player keeps it fed.
  for (Int64 written = 0; written < total;) {
    written = std::min(total, written + sink->Rate() / 4);
    sink->WaitWritten(written);
    sink->PlayFrames(sink->Rate() / 4);
  }
  const std::vector<float> heard = sink->WrittenSinceFlush();
  std::vector<float> mixed(std::size_t(total) * std::size_t(sink->Channels()));
  ASSERT_TRUE(mixer.Read(mixed.data(), Integer(total), error));
  ASSERT_GE(heard.size(), mixed.size());
  float loudest = 0;
  for (std::size_t i = 0; i < mixed.size(); ++i) {
    ASSERT_NEAR(heard[i], mixed[i], 1e-6f) << i;
    loudest = std::max(loudest, std::abs(mixed[i]));
  }
  // Half of the tone's 0.8, spread over two channels at -3 dB by the mix.
  EXPECT_NEAR(loudest, 0.4f * 0.7071f, 0.02f);
  EXPECT_LT(std::abs(mixed[0]), 0.01f) << "faded in";
  form->btnPause->Click();
  EXPECT_EQ(form->PlayState(), 1);
  form->btnStop->Click();
  EXPECT_EQ(form->PlayState(), 2);
  EXPECT_EQ(form->vtbAudio->Position(), 1);
}

// A song cut short after it was added: the preview stops where its file
// ends, the box names it, and the editor shows it paused there, so the next
// press of Play plays again (and stops there again) instead of only
// turning the button.
TEST_F(MusicEditorTest, APlayThatStopsOnWhatTheFileDoesNotGiveShowsPaused) {
  const UnicodeString path = Song("song.wav", 3);
  Put(path);
  Song("song.wav", 1);
  Open(0);
  for (const std::size_t press : {1u, 2u}) {
    SCOPED_TRACE(press == 1 ? "the first press" : "Play pressed again");
    form->btnPlay->Click();
    EXPECT_EQ(form->PlayState(), 0);
    PumpUntil([&] { return !sinks.empty(); });
    const std::shared_ptr<TMemorySoundSink> sink = sinks.back();
    // The sink plays what the player gives it until the box comes.
    PumpUntil([&] {
      sink->PlayFrames(sink->Rate() / 100);
      return boxes.size() >= press;
    });
    EXPECT_NE(boxes.back().Text.find(path), UnicodeString::npos) << N(boxes.back().Text);
    EXPECT_EQ(form->PlayState(), 1);
    EXPECT_TRUE(form->btnPlay->Visible());
    EXPECT_FALSE(form->btnPause->Visible());
  }
}

// The waveform, once its peaks come: the song as it plays (kept part bright, trimmed parts dimmed, the fade a ramp, the height
// following the volume); a file that cannot be decoded stays a flat line.
TEST_F(MusicEditorTest, TheWaveformShowsTheSongAsItPlays) {
  Put(Song("loud.wav", 10, 0.9));
  Open(0);
  TAudioWaveTrackBar* bar = form->vtbAudio;
  PumpUntil([&] { return bar->Peaks() != nullptr; });
  EXPECT_EQ(bar->Peaks()->Duration, Sec(10));
  Trim(cpCutStart, 2);
  Trim(cpCutEnd, 8);
  form->cbFadeOut->Click();  // 6 s kept: a 1-s fade out
  Pump();
  const HWND window = form->Handle();
  const TPoint origin = bar->ClientToScreen(TPoint(0, 0));
  RECT frame{};
  GetWindowRect(window, &frame);
  const int dx = origin.X - frame.left, dy = origin.Y - frame.top;
  const TRect wave = bar->WaveRect();
  ASSERT_FALSE(wave.IsEmpty());
  // How high the peaks reach in the column of a time (pixels above the middle).
  auto height = [&](TMediaTime t) {
    const int x = bar->WaveX(t) + dx;
    const int middle = (wave.Top + wave.Bottom) / 2 + dy;
    int h = 0;
    while (middle - h - 1 >= wave.Top + dy && vcltest::Pixel(window, x, middle - h - 1) == vcltest::Pixel(window, x, middle))
      ++h;
    return h;
  };
  const DWORD keptPeak = vcltest::Pixel(window, bar->WaveX(Sec(5)) + dx, (wave.Top + wave.Bottom) / 2 + dy);
  const DWORD trimmedPeak = vcltest::Pixel(window, bar->WaveX(Sec(1)) + dx, (wave.Top + wave.Bottom) / 2 + dy);
  EXPECT_EQ(keptPeak, 0x3D7BD0u) << "the kept part in the skin's colour";
  EXPECT_EQ(trimmedPeak, 0x7D848Cu) << "the trimmed part dimmed";
  const int full = height(Sec(5));
  EXPECT_GT(full, wave.Height() / 3);
  EXPECT_LT(height(Sec(7.9)), full / 4) << "the fade ends near nothing";
  EXPECT_NEAR(height(Sec(7.5)), full / 2, 3) << "halfway down the ramp";
  form->tbVolume->SetPosition(50);
  Pump();
  EXPECT_NEAR(height(Sec(5)), full / 2, 2) << "the height follows the volume";
  form->imgEnableVolClick(nullptr);
  Pump();
  EXPECT_EQ(height(Sec(5)), 0) << "muted: a flat line";

}

// A file that can no longer be decoded keeps the flat line (and is logged).
TEST_F(MusicEditorTest, AFileThatCannotBeDecodedShowsAFlatLine) {
  Put(Song("broken.wav", 3));
  std::ofstream(folder.Sub("songs/broken.wav"), std::ios::trunc) << "not a sound any more";
  Open(0);
  PumpUntil([&] { return !form->WaveformLoading(); });
  EXPECT_EQ(form->vtbAudio->Peaks(), nullptr);
}

// Pixel probes of the default skin: the play and pause faces, the muted
// picture.
TEST_F(MusicEditorTest, TheDefaultSkinDrawsThePreviewButtonsAndTheMutePictures) {
  Put(Song("song.wav", 5));
  Open(0);
  const HWND window = form->Handle();
  RECT frame{};
  GetWindowRect(window, &frame);
  auto inkBox = [&](TControl* c) {
    const TPoint p = c->ClientToScreen(TPoint(0, 0));
    const TRect area(p.X - frame.left, p.Y - frame.top, p.X - frame.left + c->Width(), p.Y - frame.top + c->Height());
    return vcltest::PixelBox(window, area, [](DWORD rgb) { return vcltest::IsDark(rgb, 0x70); });
  };
  const TRect play = inkBox(form->btnPlay);
  ASSERT_FALSE(play.IsEmpty());
  EXPECT_GT(play.Height(), 6) << "the play triangle";
  form->btnPlay->Click();
  Pump();
  const TRect pause = inkBox(form->btnPause);
  ASSERT_FALSE(pause.IsEmpty());
  EXPECT_FALSE(pause == play) << "the pause bars differ from the triangle";
  form->btnStop->Click();
  auto redBox = [&](TControl* c) {
    const TPoint p = c->ClientToScreen(TPoint(0, 0));
    const TRect area(p.X - frame.left, p.Y - frame.top, p.X - frame.left + c->Width(), p.Y - frame.top + c->Height());
    return vcltest::PixelBox(window, area, [](DWORD rgb) { return ((rgb >> 16) & 255) > 0xB0 && ((rgb >> 8) & 255) < 0x80; });
  };
  EXPECT_TRUE(redBox(form->imgEnableVol).IsEmpty());
  form->imgEnableVolClick(nullptr);
  Pump();
  EXPECT_TRUE(form->imgDisableVol->Visible());
  EXPECT_FALSE(redBox(form->imgDisableVol).IsEmpty()) << "the crossed-out speaker";
}

// Play and Pause share one place: the one a click shows under the resting
// pointer has the hot face, as after a move of the pointer.
TEST_F(MusicEditorTest, PlayAndPauseShowHotUnderTheRestingPointer) {
  Put(Song("song.wav", 5));
  Open(0);
  ASSERT_EQ(form->btnPlay->BoundsRect(), form->btnPause->BoundsRect());
  const TPoint at = form->btnPlay->ClientToScreen(TPoint(form->btnPlay->Width() / 2, form->btnPlay->Height() / 2));
  vcltest::MouseMove(at.X, at.Y);
  Pump();
  ASSERT_TRUE(form->btnPlay->Hot());
  for (TKXSkinButton* shown : {form->btnPause, form->btnPlay, form->btnPause}) {
    vcltest::LeftDown();
    Pump();
    vcltest::LeftUp();
    Pump();
    TKXSkinButton* hidden = shown == form->btnPlay ? form->btnPause : form->btnPlay;
    ASSERT_TRUE(shown->Visible()) << N(shown->Name());
    EXPECT_TRUE(shown->Hot()) << N(shown->Name());
    EXPECT_FALSE(hidden->Hot()) << N(hidden->Name());
  }
  form->btnStop->Click();
}

// On an empty list a double-click adds; a file that is no song is listed
// under "INF_NotSupport" after the run, a song of which nothing decodes
// under its own text, and the others are added.
TEST_F(MusicEditorTest, AnEmptyListAddsOnADoubleClickAndListsWhatItCannotRead) {
  Open(0);
  EXPECT_EQ(form->SelectedIndex(), -1);
  EXPECT_FALSE(form->btnPlay->Enabled());
  EXPECT_FALSE(form->vtbAudio->Enabled());
  const UnicodeString good = Song("good.wav", 2);
  const UnicodeString junk = folder.WSub("songs/junk.mp3");
  std::ofstream(N(junk)) << "this is no song";
  const UnicodeString silent = UndecodableSound("silent.m4a");
  std::vector<std::string> listed;
  const HWND runner = AllocateHWnd([&](TMessage& m) {
    if (m.Msg != WM_USER + 80) return;
    for (int i = 0; i < Screen->CustomFormCount(); ++i)
      if (auto* lose = dynamic_cast<TLoseDlgForm*>(Screen->CustomForms(i))) {
        listed.push_back(N(lose->lblDescription->Caption()));
        for (int k = 0; k < lose->meoLoseList->Lines()->Count(); ++k)
          listed.push_back(N(lose->meoLoseList->Lines()->Strings(k)));
        lose->SetModalResult(mrOk);
      }
  });
  Application->OnModalBegin = [&](TObject*) { PostMessage(runner, WM_USER + 80, 0, 0); };
  TFileDialogScript files;
  files.Choose({junk, silent, good});
  form->lvAudioDblClick(form->lvAudio);
  Application->OnModalBegin = nullptr;
  DeallocateHWnd(runner);
  EXPECT_EQ(Names(), std::vector<std::string>{"good.wav"});
  EXPECT_EQ(Rows(), Names());
  EXPECT_EQ(form->SelectedIndex(), 0);
  EXPECT_TRUE(form->btnPlay->Enabled());
  EXPECT_EQ(N(form->lblTotalTime->Caption()), "Total Length: 00:00:02");
  EXPECT_EQ(listed, (std::vector<std::string>{N(GetLangString(u"INF_NotSupport")), N(junk),
                                              N(GetLangString(u"INF_SoundsCannotBeDecoded")), N(silent)}));
}

// The + judges each song while the editor is served (the progress window
// shown, its bar moving inside the song's share); Cancel pressed while the
// second is judged stops there: the first is added, the others not, and
// the song the list held stays.
TEST_F(MusicEditorTest, AddJudgesSongsWhileServedAndCancelStopsThere) {
  Put(Song("song.wav", 2));
  Open(0);
  const std::vector<UnicodeString> songs = {Song("a.wav", 1), Song("b.wav", 1), Song("c.wav", 1)};
  soundchecktest::TSoundCheckLatch latch;
  latch.CancelIn = songs[1];
  TFileDialogScript files;
  files.Choose(songs);
  form->btnAddClick(form->btnAdd);
  Pump();
  EXPECT_FALSE(latch.ReadOnMainThread);
  ASSERT_EQ(latch.Served.size(), 2u);
  for (const soundchecktest::TSoundCheckLatch::TServed& seen : latch.Served) {
    EXPECT_TRUE(seen.ProgressShown);
    EXPECT_GT(seen.Position % (seen.Max / 3), 0) << "inside the song's share";
  }
  EXPECT_EQ(latch.Stopped, std::vector<UnicodeString>{songs[1]});
  EXPECT_EQ(Names(), (std::vector<std::string>{"song.wav", "a.wav"}));
  EXPECT_EQ(Rows(), Names());
}

TEST_F(MusicEditorTest, WithoutATrackNothingOpens) {
  EXPECT_FALSE(ShowAudioClipEditorForm(nullptr, nullptr, nullptr, 0));
  RegisterMusicEditors();
  EXPECT_FALSE(ShowAudioClipEditor(nullptr, nullptr, nullptr, 0)) << "the registered editor";
  SetShowAudioClipEditorProc(nullptr);
  EXPECT_EQ(N(GetAudioImportFilter()), N(GetLangString(u"VF_AudioFilter")));
}

TEST_F(MusicEditorTest, CloneAudioFileCopiesTheFileOnly) {
  const TComPtr<IAudio> song = Put(Song("song.wav", 6));
  song->SetVolume(30);
  SetMediaTrim(song.As<IAVMedia>().Get(), Sec(1), Sec(3));
  TComPtr<IAudio> copy;
  CloneAudioFile(song.Get(), copy);
  ASSERT_TRUE(copy);
  EXPECT_EQ(N(GetMediaFileName(copy.Get())), N(GetMediaFileName(song.Get())));
  Integer volume = 0;
  copy->GetVolume(&volume);
  EXPECT_EQ(volume, 100);
  EXPECT_EQ(Out(copy.Get()), Sec(6));
  TComPtr<IAudio> full;
  CloneAudio(song.Get(), full);
  ASSERT_TRUE(full);
  full->GetVolume(&volume);
  EXPECT_EQ(volume, 30);
  EXPECT_EQ(In(full.Get()), Sec(1));
  EXPECT_EQ(Out(full.Get()), Sec(3));
}

}  // namespace
