// The personalize page's playback in the real main window with a recording
// player object: Play, Pause and Stop, the player's reports, the slider
// driven by the mouse, the play-head and the time label, the aspect switch
// while playing, and the render bracket the main window sees.
#include <chrono>
#include <thread>

#include "controls/KXButton.h"
#include "controls/KXExtCtrls.h"
#include "controls/KXSkinButton.h"
#include "controls/KXTrackBar.h"
#include "model/players/NVTimelineCtrl.h"
#include "model/players/PlayView.h"
#include "resources/TimelinePageHost.h"
#include "app/MainForm.h"
#include "core/AppMessages.h"
#include "core/StartupPaths.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/VclTestSupport.h"
#include "platform/media/SoundSink.h"
#include "model/MediaFileProblems.h"
#include "TestSupport.h"

#include "PersonalizeTestSupport.h"

namespace {

using namespace perstest;

class PersonalizePlaybackTest : public PersonalizeTest {
public:
  // For the steps of the table's cases.
  using PersonalizeTest::form;
  using PersonalizeTest::NewPhoto;
  using PersonalizeTest::page;
  using PersonalizeTest::Player;

protected:
  // An advanced project of `clips` photos of 4 s on the stage, the
  // player's calls so far forgotten.
  void Stage(int clips, int slideshows = 1) {
    Open(1, slideshows);
    Enter();
    Clips(clips);
    page->ShowTotalTime();
    page->UpdateButtons();
    Pump();  // the ends the entry posted
    renders.clear();
    Player().Take();
  }
  std::vector<std::string> Calls() { return Player().Take(); }
  TNVTimeLineMgr* Mgr() { return page->TimeLineMgr(); }
  // Every begin is followed by an end before the next begin, and none is
  // left open.
  static bool Balanced(const std::string& log) {
    bool open = false;
    for (char c : log) {
      if (c == 'B') {
        if (open) return false;
        open = true;
      } else {
        open = false;
      }
    }
    return !open;
  }
  // A pixel of the control (client coordinates) as the main window shows it.
  DWORD PixelOf(TControl* control, int x, int y) {
    control->Repaint();
    Pump();
    const TPoint p = control->ClientToScreen(TPoint(x, y));
    RECT window{};
    GetWindowRect(form->Handle(), &window);
    return vcltest::Pixel(form->Handle(), p.X - window.left, p.Y - window.top);
  }
};

bool Contains(const std::vector<std::string>& calls, const std::string& call) {
  return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// Play starts the slideshow with the pause look; a second press pauses; Stop
// goes back to 0 with the play-head.
TEST_F(PersonalizePlaybackTest, PlayPauseAndStop) {
  Stage(3);
  Mgr()->SetCursorTime(2 * kSec);
  page->FBtnPlayClick(page->btnPlay);
  EXPECT_EQ(Calls(), std::vector<std::string>{"Play"});
  EXPECT_TRUE(page->Player->IsPlaying());
  EXPECT_TRUE(page->PlayingFromPage());
  EXPECT_EQ(N(page->btnPlay->SkinName()), "btnNewPause");
  EXPECT_TRUE(page->btnStop->Enabled());
  page->FBtnPlayClick(page->btnPlay);
  EXPECT_EQ(Calls(), std::vector<std::string>{"Pause"});
  EXPECT_FALSE(page->PlayingFromPage());
  EXPECT_EQ(N(page->btnPlay->SkinName()), "btnNewPlay");
  page->FBtnStopClick(page->btnStop);
  EXPECT_TRUE(Contains(Calls(), "Seek 0 exact"));
  EXPECT_EQ(page->PB->Position(), 0);
  EXPECT_EQ(Mgr()->GetCursorTime(), 0);
  EXPECT_TRUE(page->Player->IsStopped() || page->Player->State() == TPlayState::Paused);
}

// Play on the player module itself, with the slideshow's first photo
// damaged since it was added: the page takes the play look back and says
// once which photo cannot be read and where it belongs, for each press; it
// never starts a run that shows nothing without a word.
TEST_F(PersonalizePlaybackTest, PlayOnAPhotoThatCannotBeReadSaysWhichOncePerPress) {
  players.reset();  // the companion's player, not the recording one
  const TSoundSinkOpener before = SetSoundSinkOpener([](Integer, Integer, UnicodeString& error) -> TSoundSinkPtr {
    error = u"no sound device in this test";
    return nullptr;
  });
  Open(1);
  Clips(3);
  const TComPtr<ITimelineTrack> main = Doc()->GetCurrentMainTrack();
  TComPtr<ITimelineObj> first;
  ASSERT_EQ(main->GetItem(0, first.Put()), S_OK);
  TShownPicture shown;
  ASSERT_EQ(first.As<IPhoto>()->GetShownPicture(&shown), S_OK);
  const UnicodeString path = shown.File;
  ASSERT_FALSE(path.empty());
  testsupport::WriteBytes(path, "not a picture");
  Enter();  // its thumbnail tells it once already, as the page is made
  ASSERT_TRUE(page->Player->Player());
  const std::size_t atEntry = boxes.size();
  for (std::size_t press = 1; press <= 2; ++press) {
    SCOPED_TRACE(press);
    page->FBtnPlayClick(page->btnPlay);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (boxes.size() < atEntry + press && std::chrono::steady_clock::now() < deadline) {
      Pump();
      std::this_thread::yield();
    }
    ASSERT_EQ(boxes.size(), atEntry + press);
    EXPECT_EQ(boxes.back().Text, MediaFileProblemSentence(path));
    EXPECT_EQ(N(page->btnPlay->SkinName()), "btnNewPlay");
    EXPECT_FALSE(page->PlayingFromPage());
    EXPECT_FALSE(page->Player->IsPlaying());
  }
  SetSoundSinkOpener(before);
}

// Pressing Play with the play-head at the end starts again from 0.
TEST_F(PersonalizePlaybackTest, PlayAtTheEndRestartsFromTheBeginning) {
  Stage(3);
  Mgr()->SetCursorTime(Duration());
  page->FBtnPlayClick(page->btnPlay);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"Pause", "Seek 0 exact", "Play"}));
}

// Photos added on the organize stage after a visit to the empty slideshow:
// the next visit has the player read the slideshow again, or Play would run
// the empty one it read first.
TEST_F(PersonalizePlaybackTest, AReturnAfterTheOrganizeStageChangedTheSlideshowReadsItAgain) {
  Open(1);
  Enter();
  const TComPtr<ITimelineObj> show = Doc()->GetCurrentSlideshow().As<ITimelineObj>();
  ASSERT_EQ(Player().source.Get(), show.Get());
  form->DoNavClick(form->btnOrgnalize);
  Pump();
  const TComPtr<ITimelineTrack> main = Doc()->GetCurrentMainTrack();
  const TComPtr<ITimelineObj> photo = NewPhoto();
  photo->SetTimes(0, 4 * kSec);
  main->Add(photo.Get());
  main->Update();
  Calls();
  Enter();
  EXPECT_TRUE(Contains(Calls(), "Refresh"));
}

// An end before 99.9 % stays where it stopped; from 99.9 % on the player,
// the slider and the play-head go back to 0.
TEST_F(PersonalizePlaybackTest, AnEndStaysWhereItStoppedUnlessAtTheEnd) {
  struct Case {
    double percent;
    std::string seek;
    int slider;
    bool cursorAtZero;
  };
  const Case cases[] = {{50, "Seek 50 exact", 50, false}, {99.95, "Seek 0 exact", 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.percent);
    Stage(3);
    page->FBtnPlayClick(page->btnPlay);
    Player().SendProgress(c.percent, 12);
    const TMediaTime cursor = Mgr()->GetCursorTime();
    EXPECT_NE(cursor, 0);
    Calls();
    Player().Send(npeComplete);
    const std::vector<std::string> calls = Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), c.seek);
    EXPECT_EQ(page->PB->Position(), c.slider);
    EXPECT_EQ(Mgr()->GetCursorTime(), c.cursorAtZero ? 0 : cursor);
    EXPECT_FALSE(page->PlayingFromPage());
    EXPECT_EQ(N(page->btnPlay->SkinName()), "btnNewPlay");
    delete form;
    form = nullptr;
    Pump();
  }
}

// Position reports move the slider, the time label and the play-head; during
// a resource preview they change nothing.
TEST_F(PersonalizePlaybackTest, PositionReportsFollowTheSlideshowButNotAPreview) {
  Stage(3);
  EXPECT_EQ(N(page->lblDisplay->Caption()), "00:00:00 / 00:00:12");
  page->FBtnPlayClick(page->btnPlay);
  Player().SendProgress(50, 12);
  EXPECT_EQ(page->PB->Position(), 50);
  EXPECT_EQ(N(page->lblDisplay->Caption()), "00:00:06 / 00:00:12");
  EXPECT_EQ(Mgr()->GetCursorTime(), 1234);  // the player's position
  page->PageHost()->PreviewResourceObject(NewPhoto().Get(), true);
  ASSERT_TRUE(page->ResourcePreview());
  Mgr()->SetCursorTime(3 * kSec);
  Player().SendProgress(20, 4);
  EXPECT_EQ(page->PB->Position(), 50);
  EXPECT_EQ(N(page->lblDisplay->Caption()), "00:00:06 / 00:00:12");
  EXPECT_EQ(Mgr()->GetCursorTime(), 3 * kSec);
}

// The slider's thumb grabbed with the mouse pauses what plays, a drag seeks
// fast, and the release resumes only what played before.
TEST_F(PersonalizePlaybackTest, TheSliderPausesWhilstHeldAndResumesOnlyWhatPlayed) {
  for (const bool playing : {true, false}) {
    SCOPED_TRACE(playing ? "playing" : "paused");
    Stage(3);
    page->FBtnPlayClick(page->btnPlay);
    if (!playing) page->FBtnPlayClick(page->btnPlay);
    Calls();
    const TRect thumb = page->PB->ThumbRect();
    const TPoint at = page->PB->ClientToScreen(TPoint((thumb.Left + thumb.Right) / 2, (thumb.Top + thumb.Bottom) / 2));
    vcltest::MouseMove(at.X, at.Y);
    vcltest::LeftDown();
    Pump();
    EXPECT_FALSE(page->Player->IsPlaying());
    EXPECT_EQ(page->StateBeforeSeek(), playing ? 1 : 0);
    if (playing) { EXPECT_TRUE(Contains(Calls(), "Pause")); }
    // The buttons treat a held slider as playback.
    EXPECT_EQ(page->btnTimeline_AddMusic->Enabled(), !playing);
    vcltest::MouseMove(at.X + 60, at.Y);
    Pump();
    const std::vector<std::string> dragged = Calls();
    ASSERT_FALSE(dragged.empty());
    EXPECT_EQ(dragged.back().rfind("Seek ", 0), 0u);
    EXPECT_EQ(dragged.back().find("exact"), std::string::npos);
    vcltest::LeftUp();
    Pump();
    EXPECT_EQ(page->Player->IsPlaying(), playing);
    EXPECT_EQ(page->StateBeforeSeek(), 0);
    delete form;
    form = nullptr;
    Pump();
  }
}

// The play-head set to a time moves slider and player with it; a time past
// the end changes nothing.
TEST_F(PersonalizePlaybackTest, SetCursorPositionWithinAndPastTheEnd) {
  Stage(3);
  page->SetCursorPosition(6 * kSec);
  EXPECT_EQ(Calls(), std::vector<std::string>{"Seek 50 exact"});
  EXPECT_EQ(page->PB->Position(), 50);
  EXPECT_EQ(Mgr()->GetCursorTime(), 6 * kSec);
  page->SetCursorPosition(Duration() + kSec);
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(page->PB->Position(), 50);
  EXPECT_EQ(Mgr()->GetCursorTime(), 6 * kSec);
}

// 16:9 to 4:3 while playing: the player is made again in 4:3, seeks back to
// where the play-head was and plays on; the choice is stored.
TEST_F(PersonalizePlaybackTest, TheAspectSwitchWhilePlayingRebuildsThePlayerAndPlaysOn) {
  Stage(3);
  ASSERT_TRUE(page->WideAspect());
  Mgr()->SetCursorTime(3 * kSec);
  page->FBtnPlayClick(page->btnPlay);
  Calls();
  page->btnTo169->Click();
  const std::vector<std::string> calls = Calls();
  EXPECT_TRUE(Contains(calls, "Reset"));
  EXPECT_TRUE(Contains(calls, "Seek 25 exact"));
  EXPECT_EQ(calls.back(), "Play");
  EXPECT_TRUE(page->Player->IsPlaying());
  EXPECT_EQ(page->Player->GetAspectMode(), 2);
  EXPECT_FALSE(page->WideAspect());
  EXPECT_EQ(N(page->btnTo169->SkinName()), "btn16X9");
  EXPECT_EQ(GetProjectWizardAspect(), 2);
  // The preview went on: its bracket is still open.
  EXPECT_EQ(RenderLog(), "B");
  page->btnTo169->Click();
  EXPECT_EQ(page->Player->GetAspectMode(), 3);
  EXPECT_EQ(N(page->btnTo169->SkinName()), "btn4X3");
}

// The render bracket against the main window: one begin while none is open,
// an end on every way out, none left open.
TEST_F(PersonalizePlaybackTest, RenderBracketSequences) {
  struct Case {
    const char* name;
    int clips;
    std::function<void(PersonalizePlaybackTest&)> run;
    std::string log;
  };
  const Case cases[] = {
      {"play, pause, play, stop", 3,
       [](PersonalizePlaybackTest& t) {
         for (int i = 0; i < 3; ++i) t.page->FBtnPlayClick(t.page->btnPlay);
         t.page->FBtnStopClick(t.page->btnStop);
       },
       "BEE"},
      {"play on an empty slideshow during a preview", 0,
       [](PersonalizePlaybackTest& t) {
         t.page->PageHost()->PreviewResourceObject(t.NewPhoto().Get(), true);
         t.page->FBtnPlayClick(t.page->btnPlay);
       },
       "BE"},
      {"play, then another slideshow", 3,
       [](PersonalizePlaybackTest& t) {
         t.page->FBtnPlayClick(t.page->btnPlay);
         t.page->SelectSlideshow(1);
       },
       "BE"},
      {"play, then the organize stage", 3,
       [](PersonalizePlaybackTest& t) {
         t.page->FBtnPlayClick(t.page->btnPlay);
         t.form->DoNavClick(t.form->btnOrgnalize);
       },
       "BEE"},
      {"play, then the end", 3,
       [](PersonalizePlaybackTest& t) {
         t.page->FBtnPlayClick(t.page->btnPlay);
         t.Player().SendProgress(100, 12);
         t.Player().Send(npeComplete);
       },
       "BEE"},
      {"play after a stop", 3,
       [](PersonalizePlaybackTest& t) {
         t.page->FBtnPlayClick(t.page->btnPlay);
         t.page->FBtnStopClick(t.page->btnStop);
         t.page->FBtnPlayClick(t.page->btnPlay);
         t.page->StopPlayback();
       },
       "BEEBE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stage(c.clips, 2);
    c.run(*this);
    const std::string log = RenderLog();
    EXPECT_EQ(log, c.log);
    EXPECT_TRUE(Balanced(log));
    EXPECT_FALSE(page->RenderBracketOpen());
    delete form;
    form = nullptr;
    Pump();
  }
}

// A player that cannot be made loads nothing: the press's bracket closes.
TEST_F(PersonalizePlaybackTest, APlayerThatCannotLoadClosesTheBracket) {
  NoPlayers();
  Open(1);
  Enter();
  Clips(3);
  renders.clear();
  page->FBtnPlayClick(page->btnPlay);
  EXPECT_FALSE(page->Player->IsPlaying());
  EXPECT_EQ(RenderLog(), "BE");
}

// The page going while it plays ends its bracket too.
TEST_F(PersonalizePlaybackTest, ThePageGoingEndsItsBracket) {
  Open(1);
  auto* host = new TForm(nullptr);
  host->SetBounds(0, 0, 1000, 700);
  std::string seen;
  TWndMethod original = host->WindowProc;
  host->WindowProc = [&seen, original](TMessage& m) {
    if (m.Msg == WM_RENDER_BEGIN) seen += "B";
    if (m.Msg == WM_RENDER_END) seen += "E";
    original(m);
  };
  host->Show();
  TPersonalizeFrame* alone = CreatePersonalizeFrame(host, *Doc());
  alone->EnterStage();
  const TComPtr<ITimelineTrack> main = Doc()->GetCurrentMainTrack();
  main->Add(NewPhoto().Get());
  main->Update();
  alone->RebuildRowsFromDocument();
  Pump();
  seen.clear();
  alone->FBtnPlayClick(alone->btnPlay);
  ASSERT_TRUE(alone->RenderBracketOpen());
  delete alone;
  Pump();
  EXPECT_EQ(seen, "BE");
  delete host;
  Pump();
}

// Pixel probes in the default skin: the Play button shows its pause face
// while playing and its play face again when paused.
TEST_F(PersonalizePlaybackTest, PlayShowsItsPauseFaceWhilePlaying) {
  Stage(3);
  // (17, 10) lies on the pause face's right bar and beside the play face's arrow.
  const DWORD idle = PixelOf(page->btnPlay, 17, 10);
  page->FBtnPlayClick(page->btnPlay);
  const DWORD playing = PixelOf(page->btnPlay, 17, 10);
  EXPECT_FALSE(vcltest::IsDark(playing, 0xD0)) << std::hex << playing;
  EXPECT_TRUE(vcltest::IsDark(idle, 0xD0)) << std::hex << idle;
  page->FBtnPlayClick(page->btnPlay);
  EXPECT_EQ(PixelOf(page->btnPlay, 17, 10), idle);
}

}  // namespace

namespace {

using namespace perstest;

class PersonalizePixelTest : public PersonalizeTest {
protected:
  // The box of the control's pixels (client area) that match, as the main
  // window shows them.
  TRect Box(TControl* control, const TRect& area, const std::function<bool(DWORD)>& match) {
    control->Repaint();
    Pump();
    const TPoint p = control->ClientToScreen(TPoint(area.Left, area.Top));
    RECT window{};
    GetWindowRect(form->Handle(), &window);
    const int x = p.X - window.left, y = p.Y - window.top;
    return vcltest::PixelBox(form->Handle(), TRect(x, y, x + area.Width(), y + area.Height()), match);
  }
};

bool Light(DWORD rgb) { return !vcltest::IsDark(rgb, 0xE0); }

// The time label's light text on the dark bar, and the skins of the two
// views: the storyboard's plain background, the timeline's rows.
TEST_F(PersonalizePixelTest, TheTimeLabelAndTheTimelinesRuler) {
  Open(1);
  Enter();
  Clips(3);
  page->ShowTotalTime();
  const TRect label(0, 0, page->lblDisplay->Width(), page->lblDisplay->Height());
  const TRect text = Box(page->lblDisplay, label, Light);
  EXPECT_FALSE(text.IsEmpty());
  EXPECT_GT(text.Width(), label.Width() / 2);  // "00:00:00 / 00:00:12"
  // Below the storyboard's one row of clips its background is plain; the
  // timeline draws its rows there, with their texts.
  const TRect rows(160, 120, 400, 230);
  const auto ink = [](DWORD rgb) { return vcltest::IsDark(rgb, 0xB0); };
  EXPECT_TRUE(Box(page->FTimelineCtrl, rows, ink).IsEmpty());
  page->ShowTimelineView();
  EXPECT_FALSE(Box(page->FTimelineCtrl, rows, ink).IsEmpty());
}

}  // namespace
