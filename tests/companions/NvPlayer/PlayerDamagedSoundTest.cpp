// A song replaced by a shorter one after it was added, or damaged in its
// middle, played by the preview player with sound: the run stops before
// the stretch its file does not give instead of playing on over silence
// (not seconds after it), says so once per press, and names the song, the
// whole stretch and that it is the sound.
#include <gtest/gtest.h>

#include <algorithm>

#include "PlayerTestSupport.h"
#include "companions/include/NvPlayer_TLB.h"
#include "projectmodel/ModelTestSupport.h"

using namespace ptest;

namespace {

class PlayerDamagedSoundTest : public PlayerTest {
protected:
  // Plays show twice from its start, each time expecting the run to stop
  // before the stretch of song from 1 s to stretchEnd s and name it.
  void Run(rtest::TShow& show, const UnicodeString& song, double stretchEnd);
};

TEST_F(PlayerDamagedSoundTest, ARunStopsWhereASongsFileEndsAndNamesTheStretch) {
  ASSERT_TRUE(rtest::MakeSolidPicture(dir / u"red.png", 160, 90, 0xFF0000));
  ASSERT_TRUE(rtest::MakeToneWav(dir / u"song.wav", 3));
  rtest::TShow show;
  ASSERT_TRUE(show.AddPhoto(dir / u"red.png", 3));
  ASSERT_TRUE(show.AddMusic(dir / u"song.wav", 0, 3));
  show.Update();
  // Cut short after it was added: its sound ends at 1 s of the 3 s used.
  ASSERT_TRUE(rtest::MakeToneWav(dir / u"song.wav", 1));
  Run(show, dir / u"song.wav", 3);
}

TEST_F(PlayerDamagedSoundTest, ARunStopsBeforeADamagedStretchAndNamesItWhole) {
  ASSERT_TRUE(rtest::MakeSolidPicture(dir / u"red.png", 160, 90, 0xFF0000));
  ASSERT_TRUE(pmtest::MakeMediaFile(dir / u"song.m4a", 3, false, true).Ok);
  rtest::TShow show;
  ASSERT_TRUE(show.AddPhoto(dir / u"red.png", 3));
  ASSERT_TRUE(show.AddMusic(dir / u"song.m4a", 0, 3));
  show.Update();
  // Damaged after it was added: its sound is missing from 1 s to 2 s.
  ASSERT_TRUE(pmtest::ScramblePackets(dir / u"song.m4a", true, 1, 1, 2));
  Run(show, dir / u"song.m4a", 2);
}

void PlayerDamagedSoundTest::Run(rtest::TShow& show, const UnicodeString& song, double stretchEnd) {
  player = MakePlayer(CLSID_NvPlayer);
  ASSERT_EQ(player->SetSource(show.Slideshow.As<ITimelineObj>().Get()), S_OK);
  WaitFrame(0);
  for (const int press : {1, 2}) {
    SCOPED_TRACE(press == 1 ? "the first press" : "Play pressed again");
    ASSERT_EQ(player->Play(), S_OK);
    PumpUntil([&] { return Sink() != nullptr && !Sink()->Paused(); });
    auto sink = Sink();
    // 0.6 s played (Play again goes on from there): the sound mixed half a
    // second ahead of it meets the song's end, and the run stops before it
    // plays silence.
    const Int64 to = sink->Played() + (press == 1 ? 28800 : 0);
    while (sink->Played() < to) {
      sink->WaitWritten(std::min(sink->Played() + 4800, to));
      sink->PlayFrames(to - sink->Played());
    }
    PumpUntil([&] { return log->Count(npePlayFailed) >= press || log->Count(npeComplete) > 0; });
    ASSERT_EQ(log->Count(npeComplete), 0) << "played on over silence";
    ASSERT_EQ(log->Count(npePlayFailed), press);
    const auto* failed = log->Last(npePlayFailed);
    EXPECT_EQ(failed->File, song);
    EXPECT_TRUE(failed->Sound);
    EXPECT_NEAR(double(failed->From) / MediaTimeUnitsPerSecond, 1, 0.05);
    EXPECT_NEAR(double(failed->To) / MediaTimeUnitsPerSecond, stretchEnd, 0.05);
    // Held where it stopped, before the silence.
    Int64 position = 0;
    ASSERT_EQ(player->GetPosition(&position), S_OK);
    EXPECT_LT(position, Sec(1));
    Advance(3000);
    EXPECT_EQ(log->Count(npePlayFailed), press) << "told once per press";
    EXPECT_EQ(log->Count(npeComplete), 0);
  }
}

}  // namespace
