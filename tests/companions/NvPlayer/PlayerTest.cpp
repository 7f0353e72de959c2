// The player companion loaded like the program loads it, on a fake clock:
// a slideshow's frames shown in the attached window compared with the
// renderer's, late frames dropped, the progress and end events.
#include <gtest/gtest.h>

#include "PlayerTestSupport.h"
#include "render/AudioMix.h"
#include "render/SlideshowRender.h"

#include <algorithm>
#include <limits>

#include "projectmodel/ModelFactory.h"
#include "core/CompanionTestSupport.h"
#include "platform/user/WindowVideo.h"

using namespace ptest;
using rtest::TShow;

namespace {

constexpr Cardinal kRed = 0xFF0000, kBlue = 0x0000FF;

// Starts each test from a slideshow of two pictures of one second each and a plan built from that
// same slideshow. The plan is the measure: a frame the player shows at some time must match what
// the renderer draws from the plan at that time. A test that changes the show afterwards must
// rebuild the plan or compare pixels instead.
class SlideshowPlayerTest : public PlayerTest {
protected:
  void SetUp() override {
    PlayerTest::SetUp();
    ASSERT_TRUE(rtest::MakeSolidPicture(dir / u"red.png", 160, 90, kRed));
    ASSERT_TRUE(rtest::MakeQuadPicture(dir / u"quad.png", 160, 90, kRed, kBlue, 0x00FF00, 0xFFFF00));
    ASSERT_TRUE(show.AddPhoto(dir / u"red.png", 1));
    ASSERT_TRUE(show.AddPhoto(dir / u"quad.png", 1));
    show.Update();
    UnicodeString error;
    plan = std::make_shared<render::TSlideshowPlan>();
    ASSERT_TRUE(render::BuildPlan(show.Slideshow.Get(), *plan, error)) << UTF8Encode(error);
  }
  ITimelineObj* Source() { return show.Slideshow.As<ITimelineObj>().Get(); }

  TShow show;
  std::shared_ptr<render::TSlideshowPlan> plan;
};

TEST_F(SlideshowPlayerTest, ShowsTheRenderersFramesAsTheClockReachesThem) {
  // The opener reads this flag when a sink is asked for, so it has to be set before the player
  // plays.
  UseNoSound();
  player = MakePlayer(CLSID_NvPlayer);
  ASSERT_TRUE(player);
  ASSERT_EQ(player->SetSource(show.Slideshow.As<ITimelineObj>().Get()), S_OK);
  WaitFrame(0);
  EXPECT_TRUE(Shows(rtest::DrawFrame(plan, 0, 160, 90)));

  ASSERT_EQ(player->Play(), S_OK);
  // One frame was shown for SetSource, so a count above 1 means the run has begun. Moving the
  // clock earlier would shift every time checked below.
  WaitFrame(1);  // the run's first frame starts the clock
  const UINT before = FramesShown();
  // The clock jumps in one step, so everything from 0 to 1.5 s is overdue at once and just one
  // frame, the one for 1.5 s, may be shown.
  Advance(1500);
  WaitFrame(before);
  EXPECT_TRUE(Shows(rtest::DrawFrame(plan, Sec(1.5), 160, 90)));
  // The frames between were late: dropped, never shown.
  EXPECT_EQ(FramesShown(), before + 1);
  Int64 position = 0;
  ASSERT_EQ(player->GetPosition(&position), S_OK);
  EXPECT_EQ(position, Sec(1.5));
  ASSERT_TRUE(log->Last(npeProgress));
  // 1.5 s of the 2 s show is 75 percent.
  EXPECT_DOUBLE_EQ(log->Last(npeProgress)->Percent, 75.0);
  EXPECT_EQ(log->Last(npeProgress)->Value, 2);
  EXPECT_EQ(log->Count(npeComplete), 0);

  // 1.5 s + 0.6 s passes the end at 2 s, so the percentage stops at 100 instead of reaching 105.
  Advance(600);
  EXPECT_EQ(log->Count(npeComplete), 1);
  EXPECT_DOUBLE_EQ(log->Last(npeProgress)->Percent, 100.0);
  // The end event is sent once per run, so more time on the clock must not repeat it.
  Advance(1000);
  EXPECT_EQ(log->Count(npeComplete), 1);
}

// Plays the sink up to frames (the feeder writes behind it).
void PlaySinkTo(TMemorySoundSink& sink, Int64 frames) {
  while (sink.Played() < frames) {
    sink.WaitWritten(std::min(sink.Played() + 4800, frames));
    sink.PlayFrames(frames - sink.Played());
  }
}

TEST_F(SlideshowPlayerTest, SoundInTheSinkIsTheMixersAndTheFramesFollowIt) {
  ASSERT_TRUE(rtest::MakeToneWav(dir / u"tone.wav", 3));
  ASSERT_TRUE(show.AddMusic(dir / u"tone.wav", 0.25, 1.75));
  UnicodeString error;
  // The plan from SetUp was built before the music was added, and the mixer below needs the sound
  // in it.
  ASSERT_TRUE(render::BuildPlan(show.Slideshow.Get(), *plan, error)) << UTF8Encode(error);
  player = MakePlayer(CLSID_NvPlayer);
  ASSERT_EQ(player->SetSource(Source()), S_OK);
  WaitFrame(0);
  ASSERT_EQ(player->Play(), S_OK);
  WaitFrame(1);
  auto sink = Sink();
  ASSERT_TRUE(sink);
  EXPECT_FALSE(sink->Paused());

  // Half a second of sound played: the frame of 0.5 s shows; the message
  // clock alone moves nothing while sound plays.
  PlaySinkTo(*sink, 24000);
  UINT before = FramesShown();
  Advance(10);
  WaitFrame(before);
  EXPECT_TRUE(Shows(rtest::DrawFrame(plan, Sec(0.5), 160, 90)));
  before = FramesShown();
  // A whole second on the message clock with no sound played: neither the picture nor the position
  // may move, so the position is still exactly 0.5 s.
  Advance(1000);
  EXPECT_EQ(FramesShown(), before);
  Int64 position = 0;
  player->GetPosition(&position);
  EXPECT_EQ(position, Sec(0.5));

  // Paused, the sink holds; played to the end, the source is complete.
  ASSERT_EQ(player->Pause(), S_OK);
  EXPECT_TRUE(sink->Paused());
  ASSERT_EQ(player->Play(), S_OK);
  EXPECT_FALSE(sink->Paused());
  // A second mixer over the whole plan, with the sink's rate and channel count, gives the expected
  // samples independently of the player. Its frame count is also the point to which the sink must
  // be played for the end event.
  render::TAudioMixer mixer(*plan, 0, plan->Duration, 48000, 2);
  PlaySinkTo(*sink, mixer.TotalFrames());
  Advance(10);
  EXPECT_EQ(log->Count(npeComplete), 1);
  // Samples are interleaved, two floats to a frame, hence the factor 2 here and in the read
  // offset.
  std::vector<float> want(std::size_t(mixer.TotalFrames()) * 2);
  for (Int64 at = 0; at < mixer.TotalFrames(); at += 1024) {
    // The last block is shorter: 96000 frames make 93 blocks of 1024 and one of 768.
    const Integer n = Integer(std::min<Int64>(1024, mixer.TotalFrames() - at));
    ASSERT_TRUE(mixer.Read(want.data() + at * 2, n, error)) << UTF8Encode(error);
  }
  const std::vector<float> got = sink->Written();
  // Equal sizes are asserted first because the loop below indexes both vectors by the same i.
  ASSERT_EQ(got.size(), want.size());
  // A step of 97 keeps the check quick, and being odd it lands on both channels in turn.
  for (std::size_t i = 0; i < got.size(); i += 97) ASSERT_FLOAT_EQ(got[i], want[i]) << i;
  // Two silent buffers would also compare equal, so the sound itself has to be checked for.
  EXPECT_GT(*std::max_element(got.begin(), got.end()), 0.1f);  // the tone is in it
}

TEST_F(SlideshowPlayerTest, ASeekDiscardsTheFramesDrawnAheadAndShowsItsFrame) {
  UseNoSound();
  player = MakePlayer(CLSID_NvPlayer);
  ASSERT_EQ(player->SetSource(Source()), S_OK);
  WaitFrame(0);
  ASSERT_EQ(player->Play(), S_OK);
  WaitFrame(1);
  // Playing: the frames from 1 s on, none of those drawn before.
  UINT before = FramesShown();
  // Seek takes a percentage of the whole source: 50 of 2 s is 1 s. The first frame shown after it
  // must already be the one for 1 s, so a leftover from the first photo would fail the comparison.
  ASSERT_EQ(player->Seek(50, WordTrue), S_OK);
  WaitFrame(before);
  EXPECT_TRUE(Shows(rtest::DrawFrame(plan, Sec(1), 160, 90)));
  before = FramesShown();
  // The clock runs on from the new position, 1 s + 0.2 s, and not from where the run started.
  Advance(200);
  WaitFrame(before);
  EXPECT_TRUE(Shows(rtest::DrawFrame(plan, Sec(1.2), 160, 90)));
  // Paused: the frame of the new position shows at once and stays.
  ASSERT_EQ(player->Pause(), S_OK);
  before = FramesShown();
  // 25 percent of 2 s is 0.5 s. A paused player still has to draw this frame, though no time
  // passes for it.
  ASSERT_EQ(player->Seek(25, WordFalse), S_OK);
  WaitFrame(before);
  EXPECT_TRUE(Shows(rtest::DrawFrame(plan, Sec(0.5), 160, 90)));
  Int64 position = 0;
  player->GetPosition(&position);
  EXPECT_EQ(position, Sec(0.5));
  before = FramesShown();
  // Half a second that would bring new frames while playing brings none while paused.
  Advance(500);
  EXPECT_EQ(FramesShown(), before);
  // NaN fails every ordinary comparison, so a plain range check could let it through; the player
  // has to refuse it explicitly.
  EXPECT_EQ(player->Seek(std::numeric_limits<double>::quiet_NaN(), WordTrue), E_INVALIDARG);
}

TEST_F(SlideshowPlayerTest, ARangePlaysOnlyItsPartAndEndsWithTheEndEvent) {
  UseNoSound();
  player = MakePlayer(CLSID_NvPlayer);
  auto range = player.As<INvPlayRange>();
  ASSERT_TRUE(range);
  ASSERT_EQ(player->SetSource(Source()), S_OK);
  WaitFrame(0);
  // A range whose start equals its end is empty and is refused, which leaves the source without a
  // range.
  EXPECT_EQ(range->SetRange(Sec(1), Sec(1)), E_INVALIDARG);
  ASSERT_EQ(range->SetPlayRange(Sec(0.5), Sec(1)), S_OK);
  WordBool has = WordFalse;
  range->HasRange(&has);
  EXPECT_TRUE(has);
  // Setting the range moves the position from 0 to 0.5 s and shows a second frame without Play, so
  // the count goes from 1 to 2.
  WaitFrame(1);  // moved into the range: its first frame
  EXPECT_TRUE(Shows(rtest::DrawFrame(plan, Sec(0.5), 160, 90)));
  ASSERT_EQ(player->Play(), S_OK);
  WaitFrame(2);
  // 0.5 s + 0.4 s is still inside the range. The next 0.2 s would reach 1.1 s, so the run ends
  // there and the position is held at the range's end, 1 s.
  Advance(400);
  EXPECT_EQ(log->Count(npeComplete), 0);
  Advance(200);
  EXPECT_EQ(log->Count(npeComplete), 1);
  Int64 position = 0;
  player->GetPosition(&position);
  EXPECT_EQ(position, Sec(1));
  // Progress is counted over the whole source, not over the range: 1 s of 2 s is 50 percent even
  // though the range is finished.
  EXPECT_DOUBLE_EQ(log->Last(npeProgress)->Percent, 50.0);
  // Play again: from the range's start.
  const UINT before = FramesShown();
  // The position stands at the range's end, so Play has to go back to 0.5 s first instead of
  // ending at once.
  ASSERT_EQ(player->Play(), S_OK);
  WaitFrame(before);
  EXPECT_TRUE(Shows(rtest::DrawFrame(plan, Sec(0.5), 160, 90)));
  // A new source comes without a range.
  ASSERT_EQ(player->SetSource(Source()), S_OK);
  range->HasRange(&has);
  EXPECT_FALSE(has);
}

TEST_F(SlideshowPlayerTest, SizePictureRectangleAndBackground) {
  // A 4:3 picture in 16:9 frames leaves bars at the sides.
  ASSERT_TRUE(rtest::MakeSolidPicture(dir / u"narrow.png", 120, 90, kRed));
  ASSERT_TRUE(rtest::MakeSolidPicture(dir / u"blue.png", 32, 32, kBlue));
  // The two photos of the fixture go, so its plan no longer describes the show and this test
  // checks single pixels.
  show.Main->Clear();
  ASSERT_TRUE(show.AddPhoto(dir / u"narrow.png", 2));
  show.Update();
  UseNoSound();
  player = MakePlayer(CLSID_NvPlayer, 0, 0, 160, 90);
  ASSERT_EQ(player->SetSource(Source()), S_OK);
  WaitFrame(0);
  // The picture is 120 wide in a frame of 160, which leaves bars of 20 on each side: x = 5 lies in
  // the left bar and x = 80 in the picture.
  EXPECT_TRUE(rtest::Near(Pixel(5, 45), 0x000000));
  EXPECT_TRUE(rtest::Near(Pixel(80, 45), kRed));

  auto background = player.As<INvPlayerBackground>();
  ASSERT_TRUE(background);
  UINT before = FramesShown();
  // The top byte is alpha and the low three bytes are the colour, so the bar reads back as
  // 0x00FF00.
  ASSERT_EQ(background->SetBackgroundColor(0xFF00FF00), S_OK);
  WaitFrame(before);
  EXPECT_TRUE(rtest::Near(Pixel(5, 45), 0x00FF00));
  TComPtr<ITimelineObj> photo;
  pm::CreateModelObject(pm::TModelModule::AVElement, CLSID_PhotoMedia, ITimelineObj::InterfaceId, photo.PutVoid());
  ASSERT_EQ(photo.As<IAVMedia>()->LoadFile(dir / u"blue.png"), S_OK);
  before = FramesShown();
  // The colour set before is still there, yet the bar must turn blue: background media goes before
  // the background colour.
  ASSERT_EQ(background->SetBackgroundMedia(photo.Get()), S_OK);
  WaitFrame(before);
  EXPECT_TRUE(rtest::Near(Pixel(5, 45), kBlue));
  TComPtr<ITimelineObj> got;
  background->GetBackground(got.Put());
  EXPECT_EQ(got.Get(), photo.Get());

  // The render size, and the picture rectangle the window covers.
  before = FramesShown();
  ASSERT_EQ(player.As<INvPlayerSize>()->SetSize(80, 45), S_OK);
  // A width of zero is refused, and the 80 x 45 accepted just before has to stay in force, as the
  // frame info shows.
  EXPECT_EQ(player.As<IRenderSize>()->SetSize(0, 45), E_INVALIDARG);
  WaitFrame(before);
  TWindowVideoInfo info;
  ASSERT_TRUE(GetWindowVideoFrameInfo(View(), &info));
  EXPECT_EQ(info.width, 80);
  EXPECT_EQ(info.height, 45);
  // The rectangle is given by its edges in the parent's client area, so its size is 200 - 40 = 160
  // by 120 - 30 = 90. The render size stays 80 x 45, and the frame is stretched to fill the
  // window.
  ASSERT_EQ(player.As<INvPlayerResize>()->SetPictureRect(RECT{40, 30, 200, 120}), S_OK);
  ProcessMessages();
  RECT r{};
  GetWindowRect(View(), &r);
  RECT t{};
  GetWindowRect(top, &t);
  EXPECT_EQ(r.left - t.left, 40);
  EXPECT_EQ(r.top - t.top, 30);
  EXPECT_EQ(r.right - r.left, 160);
  EXPECT_EQ(r.bottom - r.top, 90);
  EXPECT_TRUE(rtest::Near(Pixel(40 + 80, 30 + 45), kRed));
  // This point lay under the player's window before the move, so white also shows that the
  // uncovered part was painted again.
  EXPECT_TRUE(rtest::Near(Pixel(20, 20), 0xFFFFFF));  // the test window around it
}

TEST_F(SlideshowPlayerTest, OneElementShowsItsOwnFramesFromZero) {
  ASSERT_TRUE(rtest::MakeSolidPicture(dir / u"blue.png", 160, 90, kBlue));
  TComPtr<ITimelineObj> photo;
  show.Main->GetItem(1, photo.Put());
  ASSERT_TRUE(photo);
  TShow::SetMotion(photo.Get(), {{0, 0, 1, 1}, {0.5f, 0.5f, 1, 1}});
  TComPtr<ITimelineObj> transition;
  pm::CreateModelObject(pm::TModelModule::AVElement, CLSID_TransitionObject, ITimelineObj::InterfaceId,
                        transition.PutVoid());
  ASSERT_EQ(transition.As<ITransitionPictures>()->SetPictures(dir / u"red.png", dir / u"blue.png"), S_OK);
  ASSERT_EQ(transition->SetTimes(0, Sec(2)), S_OK);
  TComPtr<IIntroCredit> title;
  pm::CreateModelObject(pm::TModelModule::EditService, CLSID_IntroCredit, IIntroCredit::InterfaceId, title.PutVoid());
  title->SetBackgroundKind(bkColor);
  title->SetBackgroundColor(0xFF00FF00);
  title->SetTitleLength(Sec(2));
  // The table holds plain pointers; photo, transition and title above keep the objects alive while
  // the loop runs.
  const struct {
    const char* What;
    ITimelineObj* Element;
    double At;
  } elements[] = {
      {"a photo of the track, with its motion", photo.Get(), 0.8},
      {"the transition element", transition.Get(), 1.0},
      {"a title", title.As<ITimelineObj>().Get(), 0.5},
  };
  UseNoSound();
  player = MakePlayer(CLSID_NvPlayer);
  // One player takes all the elements in turn, so each SetSource also has to replace the source
  // before it. The frame count is read ahead of each call, because the new frame may be shown as
  // soon as messages are handled.
  for (const auto& e : elements) {
    SCOPED_TRACE(e.What);
    auto own = std::make_shared<render::TSlideshowPlan>();
    UnicodeString error;
    ASSERT_TRUE(render::BuildElementPlan(e.Element, *own, error)) << UTF8Encode(error);
    UINT before = FramesShown();
    ASSERT_EQ(player->SetSource(e.Element), S_OK);
    WaitFrame(before);
    EXPECT_TRUE(Shows(rtest::DrawFrame(own, 0, 160, 90)));
    before = FramesShown();
    // Turns seconds into a percentage of the element's own duration, with 1e7 time units to a
    // second. For the title, 0.5 s of 2 s gives 5e6 * 100 / 2e7 = 25.
    ASSERT_EQ(player->Seek(e.At * 1e7 * 100 / double(own->Duration), WordTrue), S_OK);
    WaitFrame(before);
    EXPECT_TRUE(Shows(rtest::DrawFrame(own, Sec(e.At), 160, 90)));
  }
  // Something that is no element to play is refused and leaves no source.
  EXPECT_EQ(player->SetSource(show.Main.As<ITimelineObj>().Get()), E_FAIL);
  TComPtr<ITimelineObj> source;
  player->GetSource(source.Put());
  EXPECT_FALSE(source);
}

TEST_F(PlayerTest, WithoutASoundDeviceItPlaysOnTheClockAndSaysSo) {
  comptest::LogCapture capture;
  ASSERT_TRUE(rtest::MakeSolidPicture(dir / u"red.png", 160, 90, kRed));
  ASSERT_TRUE(rtest::MakeToneWav(dir / u"tone.wav", 2));
  TShow show;
  ASSERT_TRUE(show.AddPhoto(dir / u"red.png", 1));
  // Without any sound in the show there would be nothing to open a device for, and so no message
  // to look for.
  ASSERT_TRUE(show.AddMusic(dir / u"tone.wav", 0, 1));
  show.Update();
  UseNoSound();
  player = MakePlayer(CLSID_NvPlayer);
  ASSERT_EQ(player->SetSource(show.Slideshow.As<ITimelineObj>().Get()), S_OK);
  WaitFrame(0);
  ASSERT_EQ(player->Play(), S_OK);
  WaitFrame(1);
  EXPECT_FALSE(Sink());
  ASSERT_TRUE(capture.Active());
  EXPECT_TRUE(capture.Contains("playing without sound"));
  // Enough to pass the end of the one second photo, which shows that the message clock drives the
  // run.
  Advance(1100);
  EXPECT_EQ(log->Count(npeComplete), 1);
}

TEST_F(PlayerTest, TheAudioPlayerPlaysASoundWithoutAWindow) {
  ASSERT_TRUE(rtest::MakeToneWav(dir / u"tone.wav", 2));
  TShow show;
  auto music = show.AddMusic(dir / u"tone.wav", 0, 1.5);
  ASSERT_TRUE(music);
  // This class has no picture interfaces, so MakePlayer sets no size and attaches it with a null
  // window.
  player = MakePlayer(CLSID_NvAudioPlayer);
  ASSERT_TRUE(player);
  EXPECT_FALSE(player.As<INvPlayerSize>());
  EXPECT_FALSE(player.As<IVideoEditer>());
  ASSERT_EQ(player->SetSource(music.Get()), S_OK);
  ASSERT_EQ(player->Play(), S_OK);
  // With no window there is no frame count, so WaitFrame would never return; the state of the sink
  // is waited for instead.
  PumpUntil([&] { return Sink() != nullptr; });
  auto sink = Sink();
  PumpUntil([&] { return !sink->Paused(); });  // started with its first (empty) frame
  PlaySinkTo(*sink, 48000);
  Advance(10);
  Int64 position = 0;
  player->GetPosition(&position);
  EXPECT_EQ(position, Sec(1));
  ASSERT_TRUE(log->Last(npeProgress));
  // 48000 frames are 1 s of a 1.5 s sound, about 66.67 percent. The fraction has no exact binary
  // form, hence the tolerance.
  EXPECT_NEAR(log->Last(npeProgress)->Percent, 100.0 / 1.5, 1e-9);
  EXPECT_EQ(log->Last(npeProgress)->Value, 1);
  PlaySinkTo(*sink, 72000);
  Advance(10);
  EXPECT_EQ(log->Count(npeComplete), 1);
  const std::vector<float> got = sink->Written();
  // 1.5 s at 48000 Hz are 72000 frames of two samples each, and nothing may be written beyond
  // them.
  EXPECT_EQ(got.size(), 72000u * 2);
  EXPECT_GT(*std::max_element(got.begin(), got.end()), 0.1f);
}

TEST_F(PlayerTest, EveryOperationIsSafeWithoutSourceOrWindow) {
  for (const GUID* clsid : {&CLSID_NvPlayer, &CLSID_NvEditPlayer}) {
    TComPtr<INvPlayer> p;
    ASSERT_TRUE(CreateComObjectFromDll(*clsid, NvPlayerModuleName, p));
    // A video player needs a window to attach to, unlike the audio player, so null is refused and
    // the calls below run unattached.
    EXPECT_EQ(p->Attach(nullptr, RECT{0, 0, 10, 10}), E_INVALIDARG);
    EXPECT_EQ(p->Play(), S_OK);
    EXPECT_EQ(p->Pause(), S_OK);
    EXPECT_EQ(p->Seek(50, WordTrue), S_OK);
    EXPECT_EQ(p->Refresh(), S_OK);
    EXPECT_EQ(p->Stop(), S_OK);
    TComPtr<ITimelineObj> source;
    EXPECT_EQ(p->GetSource(source.Put()), S_OK);
    EXPECT_FALSE(source);
    // Starts at -1 so that the check proves GetPosition wrote a 0. It also shows that the Seek to
    // 50 above moved nothing.
    Int64 position = -1;
    EXPECT_EQ(p->GetPosition(&position), S_OK);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(p->SetResizeMode(7), E_INVALIDARG);
    // The range itself is well formed, so E_FAIL and not E_INVALIDARG is the answer: there is no
    // source to apply it to.
    EXPECT_EQ(p.As<INvPlayRange>()->SetRange(0, Sec(1)), E_FAIL);
    // Only the edit player offers this interface; the checks in both branches tie its presence to
    // the class.
    if (auto editer = p.As<IVideoEditer>()) {
      EXPECT_EQ(*clsid, CLSID_NvEditPlayer);
      EXPECT_EQ(editer->StartEditPreview(), E_FAIL);
      EXPECT_EQ(editer->SetCropMode(2), E_FAIL);
      EXPECT_EQ(editer->ApplyCrop(), E_FAIL);
      EXPECT_EQ(editer->RotateFlip(8), E_FAIL);
    } else {
      EXPECT_EQ(*clsid, CLSID_NvPlayer);
    }
    EXPECT_EQ(p->Reset(), S_OK);
    EXPECT_EQ(p->Play(), S_OK);
  }
}

TEST_F(SlideshowPlayerTest, ResetLetsTheWindowGoAndAttachingAgainShowsTheNextSource) {
  UseNoSound();
  player = MakePlayer(CLSID_NvPlayer);
  ASSERT_EQ(player->SetSource(Source()), S_OK);
  ASSERT_EQ(player->Play(), S_OK);
  WaitFrame(0);
  ASSERT_EQ(player->Reset(), S_OK);
  ProcessMessages();
  // Reset destroys the player's child window, so the test's window has no child left.
  EXPECT_FALSE(View());
  TComPtr<ITimelineObj> source;
  player->GetSource(source.Put());
  EXPECT_FALSE(source);
  ASSERT_EQ(player->Attach(top, RECT{0, 0, 160, 90}), S_OK);
  ASSERT_EQ(player->SetSource(Source()), S_OK);
  // Attaching makes a new window whose count starts at zero, so waiting from 0 is right again.
  WaitFrame(0);
  EXPECT_TRUE(Shows(rtest::DrawFrame(plan, 0, 160, 90)));
  const UINT before = FramesShown();
  // 3 s is longer than the whole show, so a run left over from before the reset would have shown
  // frames by now.
  Advance(3000);  // nothing plays after a reset
  EXPECT_EQ(FramesShown(), before);
}

}  // namespace
