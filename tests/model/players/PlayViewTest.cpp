// The players: the picture layout of the black area, the video view over a
// recording player (state, cue, queue, events, range, resize) and the views
// with the player module missing.
#include <filesystem>

#include "controls/ControlsTestSupport.h"
#include "model/players/PlayerTestSupport.h"
#include "model/players/PlayView.h"
#include "TestSupport.h"
#include "core/ComMgr.h"
#include "model/NVProject.h"

namespace {

using playertest::FakePlayerFactory;
using playertest::TFakePlayer;

// Edges come out in the order left, top, right, bottom, so one string comparison covers all four
// and a failure prints the whole rectangle.
std::string Show(const TRect& r) {
  return std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + "," +
         std::to_string(r.Bottom);
}

// The picture fills the area along one axis. Along the other its length is computed, half the
// spare space less one places the first line, and the picture runs from the next pixel up to that
// line plus the length. For 640 x 300 at 16:9 the line is at 53, the picture begins at 54 and ends
// at 53 + 533 = 586, where the second line stands. Right and bottom edges are exclusive.
TEST(PlayerPictureLayout, IntegerCompareAndHalfToEven) {
  struct Case {
    const char* name;
    int w, h;
    Integer aspect;
    const char* picture;
    const char* line0;
    const char* line1;
  };
  const Case cases[] = {
      // W / H equals 4/3 exactly: the narrower rule, the top line outside.
      {"400x300 at 4:3", 400, 300, 2, "0,0,400,299", "0,-1,400,0", "0,299,400,300"},
      // w = [533.33] = 533, l = [53.5] - 1 = 53 (half to even).
      {"640x300 at 16:9", 640, 300, 3, "54,0,586,300", "53,0,54,300", "586,0,587,300"},
      // h = [1000 * 9 / 16] = [562.5] = 562 (even), t = [19] - 1 = 18.
      {"1000x600 at 16:9, a half", 1000, 600, 3, "0,19,1000,580", "0,18,1000,19", "0,580,1000,581"},
      // w = [100 * 4 / 3] = [133.33] = 133; l = [33.5] - 1 = 33.
      {"200x100 at 4:3, a half", 200, 100, 2, "34,0,166,100", "33,0,34,100", "166,0,167,100"},
      // Any code but 2 lays out as 16:9: W * 9 == H * 16 is the narrower rule.
      {"1600x900 at code 5", 1600, 900, 5, "0,0,1600,899", "0,-1,1600,0", "0,899,1600,900"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TPlayerPictureLayout layout = ComputePlayerPictureLayout(c.w, c.h, c.aspect);
    ASSERT_TRUE(layout.Valid);
    EXPECT_EQ(Show(layout.Picture), c.picture);
    EXPECT_EQ(Show(layout.Lines[0]), c.line0);
    EXPECT_EQ(Show(layout.Lines[1]), c.line1);
  }
  // A zero height gives a layout marked as not valid, so Valid has to be looked at before the
  // rectangles.
  EXPECT_FALSE(ComputePlayerPictureLayout(640, 0, 3).Valid);
}

class PlayViewTest : public controlstest::ControlsTest {
protected:
  // The base fixture is set up before the form is made. On a white form a pixel the view did not
  // paint cannot pass for its black area.
  void SetUp() override {
    ControlsTest::SetUp();
    form = MakeForm(20, 20, 700, 400, clWhite);
  }
  template <class T>
  T* MakeView(int w, int h) {
    // The form is both owner and parent, so a test can keep the bare pointer without freeing the
    // view.
    auto* view = new T(form);
    view->SetParent(form);
    view->SetBounds(10, 10, w, h);
    return view;
  }
  void ShowForm() {
    form->Show();
    Pump();
  }
  // Takes view coordinates but reads the form's window, so the view's offset is added: column 53
  // of a view at 10 is column 63 of the form.
  DWORD At(TControl* view, int x, int y) { return vcltest::Pixel(form->Handle(), view->Left() + x, view->Top() + y); }

  TForm* form = nullptr;
};

TEST_F(PlayViewTest, BlackAreaWithSplitLinesInTheirColour) {
  auto* view = MakeView<TVideoPlayer>(640, 300);  // columns 53 and 586
  view->SetSplitLineColor(clRed);
  ShowForm();
  EXPECT_EQ(At(view, 53, 150), 0xFF0000u);
  EXPECT_EQ(At(view, 586, 150), 0xFF0000u);
  // Samples both ends of the row, the middle and the neighbours of columns 53 and 586: a line
  // wider than one pixel would colour 52, 54, 585 or 587.
  for (int x : {0, 52, 54, 300, 585, 587, 639}) EXPECT_EQ(At(view, x, 150), 0x000000u) << x;

  // 4:3 in a 400 x 300 area: the top line lies outside, the bottom one on row 299.
  view->SetBounds(10, 10, 400, 300);
  view->SetViewScale(vs4x3);
  Pump();
  EXPECT_EQ(At(view, 200, 299), 0xFF0000u);
  // Row 0 belongs to the picture because the top line would sit on row -1; row 298 is the last
  // picture row before the line.
  EXPECT_EQ(At(view, 200, 0), 0x000000u);
  EXPECT_EQ(At(view, 200, 298), 0x000000u);
}

// Scale and code are two ways to one setting, but the scale has fewer values: codes 3 and 5 both
// read back as vs16x9, while the code keeps the number it was given.
TEST_F(PlayViewTest, ViewScaleAndAspectCodeAgree) {
  auto* view = MakeView<TVideoPlayer>(400, 300);
  EXPECT_EQ(view->ViewScale(), vs16x9);
  EXPECT_EQ(view->GetAspectMode(), 3);
  view->SetViewScale(vs4x3);
  EXPECT_EQ(view->GetAspectMode(), 2);
  EXPECT_EQ(Show(view->PictureRect()), "0,0,400,299");
  view->SetAspectMode(5);
  EXPECT_EQ(view->ViewScale(), vs16x9);
  EXPECT_EQ(view->GetAspectMode(), 5);
  // Code 5 has to give the same picture as code 3, here 0,38,400,262.
  EXPECT_EQ(Show(view->PictureRect()), Show(ComputePlayerPictureLayout(400, 300, 3).Picture));
  view->SetViewScale(vs16x9);  // unchanged: the code stays 5
  EXPECT_EQ(view->GetAspectMode(), 5);
  view->SetAspectMode(2);
  EXPECT_EQ(view->ViewScale(), vs4x3);
}

TEST_F(PlayViewTest, AttachingBindsTheSinkStopsAndLoadsTheQueuedSource) {
  FakePlayerFactory players;
  auto* view = MakeView<TVideoPlayer>(640, 300);
  const TComPtr<ITimelineObj> queued = playertest::MakeSource();
  // Before a player exists the source waits; a second replaces the first.
  view->SetSource(nullptr, true);
  view->SetSource(queued.Get(), true);
  EXPECT_EQ(view->QueuedSource(), queued.Get());
  EXPECT_EQ(view->State(), TPlayState::None);

  view->CreatePlayer(0);
  ASSERT_EQ(players.made.size(), 1u);
  EXPECT_EQ(players.classes[0], CLSID_NvPlayer);
  TFakePlayer& player = players.Last();
  // The queued source arrives as a bare SetSource: no Pause or Seek follows, though it was queued
  // with true. The order matters too, as the sink is in place before the source is loaded.
  EXPECT_EQ(player.Take(), (std::vector<std::string>{"Attach", "SetEventSink", "SetSource"}));
  EXPECT_EQ(player.attachedTo, view->WindowHandle());
  // This is the picture of the 640 x 300 layout at the default 16:9, without the split lines at 53
  // and 586.
  EXPECT_EQ(player.pictureRect.left, 54);
  EXPECT_EQ(player.pictureRect.right, 586);
  EXPECT_EQ(player.source.Get(), queued.Get());
  EXPECT_EQ(view->QueuedSource(), nullptr);
  EXPECT_TRUE(view->Attached());
  // Attaching takes the state from None to stopped without a Stop being sent to the player.
  EXPECT_TRUE(view->IsStopped());

  // Kind 0 asks for CLSID_NvPlayer and kind 1 for CLSID_NvEditPlayer; 2 is neither and throws. A
  // second call replaces the player in use.
  view->CreatePlayer(1);
  EXPECT_EQ(players.classes[1], CLSID_NvEditPlayer);
  // The first player was let go out of its sink.
  EXPECT_EQ(players.made[0]->sink, nullptr);
  EXPECT_THROW(view->CreatePlayer(2), ENVProjectAssertion);
}

TEST_F(PlayViewTest, AFailingAttachIsAnAssertion) {
  FakePlayerFactory players;
  // Replaces the callback that the guard installed; the guard is still needed, as its destructor
  // takes this one away again. The result is set before the fake is handed over because Attach is
  // called within CreatePlayer.
  SetNvPlayerFactory([](const GUID&) {
    TComPtr<TFakePlayer> fake(new TFakePlayer);
    fake->attachResult = E_INVALIDARG;
    return TComPtr<INvPlayer>(fake.Get());
  });
  auto* view = MakeView<TVideoPlayer>(400, 300);
  // A try block instead of EXPECT_THROW, since the unit named in the exception is checked as well.
  try {
    view->CreatePlayer(0);
    FAIL() << "no assertion";
  } catch (const ENVProjectAssertion& e) {
    EXPECT_EQ(e.Unit(), u"PlayView");
  }
}

TEST_F(PlayViewTest, CueShowsTheFirstFramePausedOnlyWhenStopped) {
  FakePlayerFactory players;
  auto* view = MakeView<TVideoPlayer>(400, 300);
  view->CreatePlayer(0);
  TFakePlayer& player = players.Last();
  player.Take();
  const TComPtr<ITimelineObj> source = playertest::MakeSource();

  // On a stopped view a load pauses the player and seeks exactly to 0, while the view's own state
  // stays stopped.
  view->LoadSource(source.Get());
  EXPECT_EQ(player.Take(), (std::vector<std::string>{"SetSource", "Pause", "Seek 0 exact"}));
  EXPECT_TRUE(view->IsStopped());

  view->Play();
  view->Play();  // playing already: nothing
  EXPECT_EQ(player.Take(), (std::vector<std::string>{"Play"}));
  // While playing, the Pause is left out, so the view goes on playing from the start of the new
  // source.
  view->LoadSource(source.Get());
  EXPECT_EQ(player.Take(), (std::vector<std::string>{"SetSource", "Seek 0 exact"}));
  EXPECT_TRUE(view->IsPlaying());
  // With false the source is loaded without a cue: neither Pause nor Seek goes out.
  view->SetSource(source.Get(), false);
  EXPECT_EQ(player.Take(), (std::vector<std::string>{"SetSource"}));

  // Six calls leave four records: a repeated Pause or Stop is not passed on, whereas Seek and
  // Refresh go through on a stopped view.
  view->Pause();
  view->Pause();
  view->Stop();
  view->Stop();
  view->Seek(40, false);
  view->Refresh();
  EXPECT_EQ(player.Take(), (std::vector<std::string>{"Pause", "Stop", "Seek 40", "Refresh"}));
  // 1234 is the fake's fixed answer, which shows that the view asks the player for its position.
  EXPECT_EQ(view->GetPosition(), 1234);
  EXPECT_EQ(view->GetSource().Get(), source.Get());
}

TEST_F(PlayViewTest, RangeEditPreviewAndResizeMode) {
  FakePlayerFactory players;
  auto* view = MakeView<TVideoPlayer>(400, 300);
  view->CreatePlayer(0);
  EXPECT_EQ(view->HasPlayRange(), 0);
  EXPECT_TRUE(view->SetPlayRange(10, 20));
  // Compared with 0 and not with 1, because the fake reports a range as -1.
  EXPECT_NE(view->HasPlayRange(), 0);
  view->SetResizeMode(3);
  EXPECT_EQ(view->GetResizeMode(), 3);
  // The fake has no clip editing.
  EXPECT_FALSE(view->PlayEditPreview());
  // A preview that could not start must not leave the view counting as playing.
  EXPECT_TRUE(view->IsStopped());
}

TEST_F(PlayViewTest, ResizingHandsTheNewPictureRectToTheAttachedPlayer) {
  FakePlayerFactory players;
  auto* view = MakeView<TVideoPlayer>(400, 300);
  view->SetBounds(10, 10, 640, 300);  // not attached yet: nothing to tell
  view->CreatePlayer(0);
  TFakePlayer& player = players.Last();
  player.Take();
  view->SetBounds(10, 10, 400, 300);
  // The calls made while attaching were taken out above, so this counts the one SetBounds that
  // follows.
  EXPECT_EQ(player.Count("SetPictureRect"), 1);
  // The 75 spare rows halve to 37.5, which rounds to the even 38, less one for t; the picture ends
  // at 37 + 225 = 262.
  EXPECT_EQ(player.pictureRect.top, 38);  // 16:9 in 400 x 300: h = 225, t = 37
  EXPECT_EQ(player.pictureRect.bottom, 262);
}

TEST_F(PlayViewTest, EventsRaiseTheirHandlersAndOnlyThePreviewNavigates) {
  FakePlayerFactory players;
  auto* view = MakeView<TVideoPlayer>(400, 300);
  auto* preview = MakeView<TPreviewPlayer>(400, 300);
  view->CreatePlayer(0);
  preview->CreatePlayer(0);
  // The fakes stand in the order of the CreatePlayer calls: index 0 belongs to the plain view, 1
  // to the preview.
  TFakePlayer& viewPlayer = *players.made[0].Get();
  TFakePlayer& previewPlayer = *players.made[1].Get();
  std::vector<std::string> seen;
  // Both views write into the same list, so it is cleared before the preview's turn to tell their
  // entries apart.
  for (TVideoPlayer* v : {static_cast<TVideoPlayer*>(view), static_cast<TVideoPlayer*>(preview)}) {
    v->OnProgress = [&seen](TObject*) { seen.push_back("progress"); };
    v->OnPlayComplete = [&seen](TObject*) { seen.push_back("complete"); };
    v->OnCroping = [&seen](TObject*) { seen.push_back("crop"); };
  }
  // The target travels in the pointer value itself, not in memory behind it; NvEventTarget turns
  // it back into the number.
  preview->OnNavigate = [&seen](Pointer data) { seen.push_back("navigate " + std::to_string(NvEventTarget(data))); };

  viewPlayer.SendProgress(37.5, 80);
  EXPECT_DOUBLE_EQ(view->Position(), 37.5);
  EXPECT_EQ(view->SourceLength(), 80);
  viewPlayer.Send(npeComplete);
  viewPlayer.Send(npeCropChanged);
  viewPlayer.SendTarget(4);  // a plain view ignores menu clicks
  // This code matches no handler, so the list still ends with the crop entry.
  viewPlayer.Send(4711);
  EXPECT_EQ(seen, (std::vector<std::string>{"progress", "complete", "crop"}));
  seen.clear();
  previewPlayer.SendTarget(4);
  EXPECT_EQ(seen, (std::vector<std::string>{"navigate 4"}));
  // The state is the view's own record: the events leave it.
  EXPECT_TRUE(view->IsStopped());
}

TEST_F(PlayViewTest, TheTimelineServiceSeeksAShowingViewAndAGoneViewLeavesTheSink) {
  FakePlayerFactory players;
  auto* view = MakeView<TVideoPlayer>(400, 300);
  view->CreatePlayer(0);
  TComPtr<TFakePlayer> player = players.made.back();
  player->Take();
  INVTimelinePlayer& timeline = *view;
  ShowForm();
  // Showing follows visibility, not attachment: after Hide the answer is false although the player
  // is still there.
  EXPECT_TRUE(timeline.IsPlayerShowing());
  // The fake notes positions as an int, so 62.5 is written as 62.
  timeline.SeekPlayer(62.5, true);
  timeline.RefreshPlayer();
  EXPECT_EQ(player->Take(), (std::vector<std::string>{"Seek 62 exact", "Refresh"}));
  view->Hide();
  EXPECT_FALSE(timeline.IsPlayerShowing());

  delete view;  // the page still holding the player must not reach the view
  EXPECT_EQ(player->sink, nullptr);
  // Leaving the sink is the one call recorded for the deletion, with no Stop or Reset. The
  // timeline reference is dead from the delete on.
  EXPECT_EQ(player->Take(), (std::vector<std::string>{"SetEventSink nil"}));
}

TEST_F(PlayViewTest, AudioPlayerMakesItsPlayerOnTheFirstLoad) {
  FakePlayerFactory players;
  TAudioPlayer audio(nullptr);
  // Before a load there is no player: reading the source and Stop pass quietly, Play and Pause
  // throw, and none of them makes a player.
  EXPECT_EQ(audio.GetSource(), nullptr);
  audio.Stop();
  EXPECT_THROW(audio.Play(), EInvalidOperation);
  EXPECT_THROW(audio.Pause(), EInvalidOperation);
  EXPECT_TRUE(players.made.empty());

  const TComPtr<ITimelineObj> song = playertest::MakeSource();
  EXPECT_EQ(audio.LoadSource(song.Get()), S_OK);
  // The second load reuses the player, hence one Attach but two SetSource below, and no cue after
  // either.
  EXPECT_EQ(audio.LoadSource(song.Get()), S_OK);
  ASSERT_EQ(players.made.size(), 1u);
  EXPECT_EQ(players.classes[0], CLSID_NvAudioPlayer);
  TFakePlayer& player = players.Last();
  // The audio player hands over no window. The Attach recorded below shows that this null was
  // passed in and is not just the field's initial value.
  EXPECT_EQ(player.attachedTo, nullptr);
  EXPECT_EQ(player.Take(), (std::vector<std::string>{"Attach", "SetEventSink", "SetSource", "SetSource"}));
  audio.Play();
  audio.Pause();
  audio.Seek(50, true);
  audio.Stop();
  EXPECT_EQ(player.Take(), (std::vector<std::string>{"Play", "Pause", "Seek 50 exact", "Stop"}));

  int progress = 0, complete = 0;
  audio.OnProgress = [&](TObject*) { ++progress; };
  audio.OnPlayComplete = [&](TObject*) { ++complete; };
  player.SendProgress(12.5, 200);
  player.Send(npeComplete);
  EXPECT_EQ(progress, 1);
  EXPECT_EQ(complete, 1);
  EXPECT_DOUBLE_EQ(audio.Position(), 12.5);
  EXPECT_EQ(audio.SourceLength(), 200);
}

// The player module missing from the program folder: nothing can be made,
// and every operation of the views stays safe.
TEST_F(PlayViewTest, WithoutThePlayerModuleEveryOperationIsSafe) {
  // Locals are destroyed in reverse order, so this folder goes after Restore has freed the manager
  // and reset the program folder.
  testsupport::TTempFolder program{"lumivo-noplayer"};
  // The player module is not copied along, so it cannot be found here. The file name is appended
  // directly, so BinFolder has to end with a separator.
  std::filesystem::copy_file(UTF8Encode(controlstest::BinFolder()) + "ComMng.so", program.Sub("ComMng.so"));
  SetProgramFolderForTests(program.WPath());
  InitComMgr();
  struct Restore {
    ~Restore() {
      FreeComMgr();
      SetProgramFolderForTests(UnicodeString());
    }
  } restore;

  auto* view = MakeView<TPreviewPlayer>(400, 300);
  // No fake factory is installed, so the regular way of making a player runs and yields none. That
  // leaves Player null without an assertion, unlike a failing Attach.
  view->CreatePlayer(0);
  EXPECT_EQ(view->Player(), nullptr);
  const TComPtr<ITimelineObj> source = playertest::MakeSource();
  view->LoadSource(source.Get());
  EXPECT_EQ(view->QueuedSource(), source.Get());
  view->Play();
  view->Pause();
  view->Stop();
  view->Seek(10, true);
  view->Refresh();
  view->ResetPlayer();
  view->BindPlayer();
  // The view does not remember the mode itself: the 2 is lost and 0 is read back.
  view->SetResizeMode(2);
  EXPECT_EQ(view->GetResizeMode(), 0);
  EXPECT_EQ(view->GetPosition(), 0);
  EXPECT_EQ(view->GetSource(), nullptr);
  EXPECT_FALSE(view->SetPlayRange(0, 10));
  EXPECT_EQ(view->HasPlayRange(), 0);
  EXPECT_FALSE(view->PlayEditPreview());
  // The percentage normally sits behind the data pointer, so a progress event with null data has
  // to be borne and answered with 0.
  EXPECT_EQ(view->HandlePlayerEvent(npeProgress, nullptr, 5), 0);
  EXPECT_EQ(view->State(), TPlayState::None);
  view->SetBounds(0, 0, 320, 200);

  TAudioPlayer audio(nullptr);
  // LoadSource reports the missing player as a failed HRESULT, while Play and Pause throw and Stop
  // and Seek return quietly.
  EXPECT_TRUE(FAILED(audio.LoadSource(source.Get())));
  EXPECT_THROW(audio.Play(), EInvalidOperation);
  EXPECT_THROW(audio.Pause(), EInvalidOperation);
  audio.Stop();
  audio.Seek(5, false);
  EXPECT_EQ(audio.GetSource(), nullptr);
}

}  // namespace
