// A saved project whose pictures went missing, opened again by a fresh
// document, on the player and the movie maker loaded like the program loads
// them: a turned photo whose turned copy was deleted plays and builds turned
// (from its own file, its turn replayed) with the photos around it as they
// are; a photo that cannot be read at all leaves the others playing, and the
// movie that cannot be made names it; a picture there that does not decode
// stops playing where it is reached, and the player names it.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "../../gdiplus/EncodedPictures.h"
#include "PlayerTestSupport.h"
#include "TestSupport.h"
#include "companions/include/MovieMaker_TLB.h"
#include "core/ComMgr.h"
#include "core/CompanionTestSupport.h"
#include "core/WideFileUtils.h"
#include "gdiplus/JpegScanLimit.h"
#include "projectmodel/ModelTestSupport.h"

using namespace ptest;

namespace {

constexpr Cardinal kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00, kYellow = 0xFFFF00;
constexpr int kW = 160, kH = 90;

class MissingPictureTest : public PlayerTest {
protected:
  // Four photos of 1 s in a project saved as Trip: red, the second split
  // (left half red, right half blue) and turned a quarter right with its
  // turned copy in Trip/Rotated/ as turning makes it, green, yellow.
  void SetUp() override {
    PlayerTest::SetUp();
    ASSERT_TRUE(rtest::MakeSolidPicture(dir / u"a.png", kW, kH, kRed));
    ASSERT_TRUE(rtest::MakeQuadPicture(dir / u"b.png", kW, kH, kRed, kBlue, kRed, kBlue));
    ASSERT_TRUE(rtest::MakeSolidPicture(dir / u"c.png", kW, kH, kGreen));
    ASSERT_TRUE(rtest::MakeSolidPicture(dir / u"d.png", kW, kH, kYellow));
    ASSERT_TRUE(WideForceDirectories(trip + u"Rotated"));
    ASSERT_TRUE(rtest::MakeQuadPicture(copy, kH, kW, kRed, kRed, kBlue, kBlue));

    TComPtr<ITimeline> slideshow;
    const auto doc = NewProjectWithSlideshow(trip, slideshow);
    ASSERT_TRUE(doc);
    rtest::TShow show(slideshow);
    for (const char16_t* name : {u"a.png", u"b.png", u"c.png", u"d.png"}) ASSERT_TRUE(show.AddPhoto(dir / name, 1));
    show.Update();
    TComPtr<ITimelineObj> second;
    show.Main->GetItem(1, second.Put());
    ASSERT_EQ(second.As<IPhoto>()->SetImagePath(copy), S_OK);
    ASSERT_EQ(second.As<IPhoto>()->SetOrientation(poRotate90), S_OK);
    ASSERT_EQ(doc->Save(trip + u"Trip.kvr", nullptr), S_OK);
  }

  // The project opened by a fresh document, and its slideshow.
  ITimelineObj* Reopen() {
    opened = pmtest::Make<IProjectDocument>(pm::TModelModule::ProjectDoc, CLSID_ProjectDocument);
    EXPECT_EQ(opened->Open(trip + u"Trip.kvr", nullptr), S_OK);
    TComPtr<ITimelineMgr> manager;
    opened->GetTimelineMgr(manager.Put());
    TComPtr<ITimeline> slideshow;
    if (manager) manager->GetItem(0, slideshow.Put());
    shown = slideshow.As<ITimelineObj>();
    return shown.Get();
  }

  // The project opened by a fresh document while the third photo was
  // whole, then that photo's file made into one that is no picture.
  ITimelineObj* ReopenWithTheThirdPhotoBroken() {
    EXPECT_TRUE(rtest::MakeSolidPicture(dir / u"c.png", kW, kH, kGreen));
    ITimelineObj* source = Reopen();
    pmtest::WriteBytes(dir / u"c.png", "not a picture");
    return source;
  }

  // A silent player on source, its first frame shown: the first photo.
  void PlayFromTheStart(ITimelineObj* source) {
    UseNoSound();
    player = MakePlayer(CLSID_NvPlayer, 0, 0, kW, kH);
    ASSERT_EQ(player->SetSource(source), S_OK);
    WaitFrame(0);
    EXPECT_TRUE(rtest::Near(Pixel(70, 45), kRed)) << "the first photo";
  }
  // The player's picture at percent of the slideshow.
  void SeekTo(double percent) {
    const UINT before = FramesShown();
    ASSERT_EQ(player->Seek(percent, WordTrue), S_OK);
    WaitFrame(before);
  }

  // Plays from where the player stands on to the third photo's slot (the
  // clock 2.5 s on), until a frame there shows or a stop is told; the stops
  // told before the Play.
  int PlayOnToTheThirdPhoto() {
    const int failedBefore = log->Count(npePlayFailed);
    const UINT first = FramesShown();
    EXPECT_EQ(player->Play(), S_OK);
    PumpUntil([&] { return FramesShown() > first || log->Count(npePlayFailed) > failedBefore; });
    const UINT before = FramesShown();
    Advance(2500);
    PumpUntil([&] { return FramesShown() > before || log->Count(npePlayFailed) > failedBefore; });
    return failedBefore;
  }
  // A Play that stops on the third photo, named.
  void PlayStopsOnTheThirdPhoto() {
    const int failedBefore = PlayOnToTheThirdPhoto();
    PumpUntil([&] { return log->Count(npePlayFailed) > failedBefore; });
    ASSERT_EQ(log->Count(npePlayFailed), failedBefore + 1);
    EXPECT_EQ(log->Last(npePlayFailed)->File, dir / u"c.png");
  }
  // After PlayOnToTheThirdPhoto: the mended photo shows, with no stop, and
  // the run plays on to the end.
  void ExpectTheMendedPhotoPlayed(int failedBefore) {
    EXPECT_EQ(log->Count(npePlayFailed), failedBefore) << "no stop at the mended photo";
    EXPECT_TRUE(rtest::Near(Pixel(70, 45), kGreen)) << std::hex << Pixel(70, 45);
    Advance(2000);
    EXPECT_EQ(log->Count(npeComplete), 1) << "played to the end";
  }

  // Builds [start, stop) seconds of the slideshow into an MP4 file.
  HRESULT Build(ITimelineObj* source, double start, double stop, const UnicodeString& out) {
    maker.Reset();
    if (!CreateComObjectFromDll(CLSID_MovieMaker, MovieMakerModuleName, maker)) return E_NOINTERFACE;
    const std::vector<Byte> record = rtest::Record(u"MMP4", u"MP4V", u"MAAC", kW, kH, 25, 0, 5);
    maker->SetParams(record.data());
    maker->SetSource(source);
    maker->SetRange(Sec(start), Sec(stop));
    maker->SetOutputFile(out);
    maker->SetStartOption(WordTrue);
    const HRESULT started = maker->Start();
    const HRESULT done = maker->WaitDone();
    return FAILED(started) ? started : done;
  }

  const UnicodeString trip = dir / u"Trip/";
  const UnicodeString copy = dir / u"Trip/Rotated/turned.png";
  TComPtr<IProjectDocument> opened;
  TComPtr<ITimelineObj> shown;
  TComPtr<IMovieMaker> maker;
};

// The second photo turned a quarter right, fitted into the frame: a
// standing picture in the middle, red over blue. Unturned it would fill the
// frame, red on the left.
void ExpectTurned(Cardinal top, Cardinal bottom) {
  EXPECT_TRUE(rtest::Near(top, kRed, 40)) << std::hex << top;
  EXPECT_TRUE(rtest::Near(bottom, kBlue, 40)) << std::hex << bottom;
}

TEST_F(MissingPictureTest, ADeletedTurnedCopyPlaysAndBuildsTurnedAsBefore) {
  for (bool deleted : {false, true}) {
    SCOPED_TRACE(deleted ? "its turned copy deleted" : "with its turned copy");
    if (deleted) {
      ASSERT_TRUE(WideDeleteFile(copy));
    }
    ITimelineObj* source = Reopen();
    ASSERT_TRUE(source);

    ASSERT_NO_FATAL_FAILURE(PlayFromTheStart(source));
    SeekTo(37.5);
    ExpectTurned(Pixel(70, 20), Pixel(70, 70));
    EXPECT_TRUE(rtest::Near(Pixel(10, 45), 0x000000)) << "beside the standing picture";
    SeekTo(62.5);
    EXPECT_TRUE(rtest::Near(Pixel(70, 45), kGreen)) << "the third photo";
    player->Reset();
    player.Reset();

    // The movie of the second photo's second, then of the whole slideshow.
    const UnicodeString part = dir / (deleted ? u"part-deleted.mp4" : u"part.mp4");
    ASSERT_EQ(Build(source, 1.2, 1.8, part), S_OK);
    const rtest::TProbe probe = rtest::ProbeMovie(part);
    ASSERT_TRUE(probe.Ok);
    ASSERT_EQ(probe.FirstFrame.size(), std::size_t(kW) * kH);
    ExpectTurned(probe.FirstFrame[20 * kW + 70], probe.FirstFrame[70 * kW + 70]);
    EXPECT_EQ(Build(source, 0, 4, dir / (deleted ? u"all-deleted.mp4" : u"all.mp4")), S_OK);
  }
  EXPECT_FALSE(WideFileExists(copy)) << "playing and building write nothing into the project";
}

TEST_F(MissingPictureTest, APhotoThatCannotBeReadLeavesTheOthersPlayingAndIsNamedByTheBuild) {
  ASSERT_TRUE(WideDeleteFile(copy));
  ASSERT_TRUE(WideDeleteFile(dir / u"b.png"));
  comptest::LogCapture capture;
  ITimelineObj* source = Reopen();
  ASSERT_TRUE(source);
  ASSERT_NO_FATAL_FAILURE(PlayFromTheStart(source));
  SeekTo(37.5);
  EXPECT_TRUE(rtest::Near(Pixel(70, 45), 0x000000)) << "the background where the photo is missing";
  SeekTo(87.5);
  EXPECT_TRUE(rtest::Near(Pixel(70, 45), kYellow)) << "the fourth photo";
  EXPECT_TRUE(capture.Contains("b.png"));
  player->Reset();
  player.Reset();

  const UnicodeString out = dir / u"show.mp4";
  EXPECT_EQ(Build(source, 0, 4, out), E_FAIL);
  EXPECT_FALSE(WideFileExists(out));
  WideString named;
  ASSERT_EQ(maker->GetFailedFile(&named), S_OK);
  EXPECT_EQ(named, dir / u"b.png");

  // A picture that is there but does not decode fails the movie when it is
  // reached; the build names it too.
  pmtest::WriteBytes(dir / u"b.png", "not a picture");
  EXPECT_EQ(Build(source, 0, 4, out), E_FAIL);
  ASSERT_EQ(maker->GetFailedFile(&named), S_OK);
  EXPECT_EQ(named, dir / u"b.png");
  // So does a JPEG of more scans than the decoders take.
  const encoded::Bytes scans = encoded::FlatJpegOfScans(64, 48, JpegScanLimit + 1);
  pmtest::WriteBytes(dir / u"b.png", std::string(scans.begin(), scans.end()));
  EXPECT_EQ(Build(source, 0, 4, out), E_FAIL);
  ASSERT_EQ(maker->GetFailedFile(&named), S_OK);
  EXPECT_EQ(named, dir / u"b.png");
  // A movie that is made names nothing.
  EXPECT_EQ(Build(source, 2, 4, out), S_OK);
  ASSERT_EQ(maker->GetFailedFile(&named), S_OK);
  EXPECT_TRUE(named.empty());
}

// Playing reaches a picture that is there but does not decode: the run
// holds paused where it is, with the frames before it shown, and the player
// names the file once (the background first: every frame draws it). Play
// again stops there again and says so again; once the file is mended, Play
// plays it.
TEST_F(MissingPictureTest, PlayingStopsWhereAPictureDoesNotDecodeAndNamesIt) {
  struct Case {
    const char* what;
    const char16_t* bad;  // made into a file that is no picture
    bool background;      // the slideshow's background picture is that file
    double from, to;      // where the run holds (seconds)
  };
  const Case cases[] = {
      {"the first photo", u"a.png", false, 0, 0},
      {"the third photo, after two that play", u"c.png", false, 2.0, 2.5},
      {"the background", u"bg.png", true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(rtest::MakeSolidPicture(dir / u"a.png", kW, kH, kRed));
    ASSERT_TRUE(rtest::MakeSolidPicture(dir / u"c.png", kW, kH, kGreen));
    ITimelineObj* source = Reopen();
    ASSERT_TRUE(source);
    if (c.background) {
      const TComPtr<ITimeline> show = TComPtr<ITimelineObj>(source).As<ITimeline>();
      ASSERT_EQ(show->SetBackgroundPicture(dir / c.bad), S_OK);
    }
    pmtest::WriteBytes(dir / c.bad, "not a picture");
    UseNoSound();
    log->Events.clear();
    player = MakePlayer(CLSID_NvPlayer, 0, 0, kW, kH);
    ASSERT_EQ(player->SetSource(source), S_OK);
    ProcessMessages();

    for (int press = 1; press <= 2; ++press) {
      ASSERT_EQ(player->Play(), S_OK);
      if (press == 1 && c.to > 0) {
        // The first frame shows, then the clock goes on past where the bad
        // picture begins (the frames between are late and skipped).
        const UINT before = FramesShown();
        PumpUntil([&] { return FramesShown() > before || log->Count(npePlayFailed) > 0; });
        ASSERT_EQ(log->Count(npePlayFailed), 0) << "the first photo plays";
        Advance(2500);
      }
      PumpUntil([&] { return log->Count(npePlayFailed) >= press; });
      ASSERT_EQ(log->Count(npePlayFailed), press);
      EXPECT_EQ(log->Last(npePlayFailed)->File, dir / c.bad);
      EXPECT_EQ(log->Count(npeComplete), 0);
      Int64 position = 0;
      ASSERT_EQ(player->GetPosition(&position), S_OK);
      EXPECT_GE(position, Sec(c.from));
      EXPECT_LE(position, Sec(c.to));
      // Held: the clock going on moves nothing.
      Advance(2000);
      Int64 after = 0;
      player->GetPosition(&after);
      EXPECT_EQ(after, position);
      EXPECT_EQ(log->Count(npePlayFailed), press);
    }
    // Saved again meanwhile, as the box advises: Play reads it again and
    // plays on to the end.
    ASSERT_TRUE(rtest::MakeSolidPicture(dir / c.bad, kW, kH, kGreen));
    const UINT before = FramesShown();
    ASSERT_EQ(player->Play(), S_OK);
    PumpUntil([&] { return FramesShown() > before || log->Count(npePlayFailed) > 2; });
    Advance(4000);
    EXPECT_EQ(log->Count(npePlayFailed), 2);
    EXPECT_EQ(log->Count(npeComplete), 1);
    pmtest::WriteBytes(dir / c.bad, "not a picture");
    player->Reset();
    player.Reset();

    // The movie that cannot be made names the same file.
    EXPECT_EQ(Build(source, 0, 4, dir / u"show.mp4"), E_FAIL);
    WideString named;
    ASSERT_EQ(maker->GetFailedFile(&named), S_OK);
    EXPECT_EQ(named, dir / c.bad);
  }
}

// The third photo does not decode while the player has the slideshow, and
// the player reads it then (decoded ahead of its slot) before the user
// mends the file. The first Play after that plays it, whatever the host did
// in between: nothing after the load, or, after a run stopped on it, held
// the pause, stopped and showed the start again (a stop, a seek and a
// refresh, which reads the slideshow again), or loaded the slideshow again.
TEST_F(MissingPictureTest, TheFirstPlayAfterTheFileIsMendedPlaysIt) {
  struct Case {
    const char* what;
    bool failedRun;  // a run stopped on the photo before the host's step
    bool readAgain;  // the host's step has the photo read again
    std::function<void(INvPlayer*, ITimelineObj*)> host;
  };
  const Case cases[] = {
      {"loaded while it was bad", false, true, [](INvPlayer*, ITimelineObj*) {}},
      {"held paused after the stop", true, false, [](INvPlayer*, ITimelineObj*) {}},
      {"stopped, shown at the start and refreshed", true, true,
       [](INvPlayer* p, ITimelineObj*) {
         p->Stop();
         p->Pause();
         p->Seek(0, WordTrue);
         p->Refresh();
       }},
      {"loaded again", true, true,
       [](INvPlayer* p, ITimelineObj* source) {
         p->Stop();
         p->SetSource(source);
       }},
  };
  const std::string bad = "c.png";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ITimelineObj* source = ReopenWithTheThirdPhotoBroken();
    ASSERT_TRUE(source);
    UseNoSound();
    log->Events.clear();
    testsupport::TFileReads reads(UTF8Encode(dir.Path()));
    ASSERT_TRUE(reads.Watching());
    player = MakePlayer(CLSID_NvPlayer, 0, 0, kW, kH);
    if (c.failedRun) {
      ASSERT_EQ(player->SetSource(source), S_OK);
      WaitFrame(0);
      PlayStopsOnTheThirdPhoto();
    }
    const int readBefore = reads.Count(bad);
    if (c.failedRun)
      c.host(player.Get(), source);
    else
      ASSERT_EQ(player->SetSource(source), S_OK);
    // Done with the bad file before it is mended (read on a thread of the
    // player's: no message tells it).
    if (c.readAgain) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (reads.Count(bad) <= readBefore && std::chrono::steady_clock::now() < deadline) {
        ProcessMessages();
        std::this_thread::yield();
      }
      ASSERT_GT(reads.Count(bad), readBefore) << "read again";
    }
    ProcessMessages();

    ASSERT_TRUE(rtest::MakeSolidPicture(dir / u"c.png", kW, kH, kGreen));
    player->Stop();
    // On to the mended photo's slot: the first frame drawn there shows.
    ExpectTheMendedPhotoPlayed(PlayOnToTheThirdPhoto());
    player->Reset();
    player.Reset();
  }
}

// The third photo does not decode when the slideshow is opened for
// editing: its thumbnail is made (and in the standard mode its working
// picture) and fail, and the player shows the start. The file is then
// written again. Once it is mended, the first Play plays it, whether or not
// a Play stopped on it before; a file written again still broken is told at
// its place, named by that Play.
TEST_F(MissingPictureTest, APhotoWrittenAgainIsJudgedByWhatItHoldsAtTheFirstPlay) {
  struct Case {
    const char* what;
    bool workingPicture;  // the standard mode's working picture is tried
    bool failedRun;       // a Play stopped on the photo before it was written again
    bool mended;          // written again as a picture, else as other bytes that are none
  };
  const Case cases[] = {
      {"mended before any Play (standard)", true, false, true},
      {"mended before any Play (advanced)", false, false, true},
      {"written again still broken", true, false, false},
      {"mended after a Play stopped on it", false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ITimelineObj* source = ReopenWithTheThirdPhotoBroken();
    ASSERT_TRUE(source);
    rtest::TShow show(TComPtr<ITimelineObj>(source).As<ITimeline>());
    TComPtr<ITimelineObj> third;
    ASSERT_EQ(show.Main->GetItem(2, third.Put()), S_OK);
    // What opening the slideshow for editing reads of it.
    EXPECT_EQ(third.As<IThumbnailImage>()->WriteThumbnail(dir / u"thumb.jpg", 64, 36, 0, rmFit), ELEMENT_E_UNREADABLE);
    if (c.workingPicture) {
      EXPECT_NE(third.As<IFlashPhotoChange>()->SavePicture(1920, 1080, dir / u"work.jpg"), S_OK);
    }
    UseNoSound();
    log->Events.clear();
    player = MakePlayer(CLSID_NvPlayer, 0, 0, kW, kH);
    ASSERT_EQ(player->SetSource(source), S_OK);
    WaitFrame(0);
    if (c.failedRun) {
      PlayStopsOnTheThirdPhoto();
      player->Stop();
    }

    if (c.mended) {
      ASSERT_TRUE(rtest::MakeSolidPicture(dir / u"c.png", kW, kH, kGreen));
    } else {
      pmtest::WriteBytes(dir / u"c.png", "still not a picture, written again");
    }
    const int failedBefore = PlayOnToTheThirdPhoto();
    if (c.mended) {
      ExpectTheMendedPhotoPlayed(failedBefore);
    } else {
      // Told where it is reached, not at the start.
      PumpUntil([&] { return log->Count(npePlayFailed) > failedBefore; });
      ASSERT_EQ(log->Count(npePlayFailed), failedBefore + 1);
      EXPECT_EQ(log->Last(npePlayFailed)->File, dir / u"c.png");
      Int64 position = 0;
      ASSERT_EQ(player->GetPosition(&position), S_OK);
      EXPECT_GE(position, Sec(2.0));
      EXPECT_LE(position, Sec(2.5));
    }
    player->Reset();
    player.Reset();
  }
}

}  // namespace
