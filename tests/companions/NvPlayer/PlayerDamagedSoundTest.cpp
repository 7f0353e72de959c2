// A song replaced by a shorter one after it was added, or damaged in its
// middle, played by the preview player with sound: the run stops as the
// play reaches the stretch its file does not give instead of playing on
// over silence (not before, nor seconds after), says so once per press, and
// names the song, the whole stretch and that it is the sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

#include "PlayerTestSupport.h"
#include "companions/include/NvPlayer_TLB.h"
#include "projectmodel/ModelTestSupport.h"

using namespace ptest;

namespace {

class PlayerDamagedSoundTest : public PlayerTest {};

TEST_F(PlayerDamagedSoundTest, ARunStopsWhereTheSongsFileFailsItAndNamesTheStretch) {
  ASSERT_TRUE(rtest::MakeSolidPicture(dir / u"red.png", 160, 90, 0xFF0000));
  const struct {
    const char* Name;
    const char16_t* File;
    double To;  // the stretch told: from 1 s to here
  } cases[] = {{"cut short after it was added", u"song.wav", 3}, {"damaged from 1 s to 2 s", u"song.m4a", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const UnicodeString song = dir / c.File;
    if (c.File == std::u16string_view(u"song.wav")) {
      ASSERT_TRUE(rtest::MakeToneWav(song, 3));
    } else {
      ASSERT_TRUE(pmtest::MakeMediaFile(song, 3, false, true).Ok);
    }
    rtest::TShow show;
    ASSERT_TRUE(show.AddPhoto(dir / u"red.png", 3));
    ASSERT_TRUE(show.AddMusic(song, 0, 3));
    show.Update();
    // Its sound ends, or is missing, at 1 s of the 3 s used.
    if (c.File == std::u16string_view(u"song.wav")) {
      ASSERT_TRUE(rtest::MakeToneWav(song, 1));
    } else {
      ASSERT_TRUE(pmtest::ScramblePackets(song, true, 1, 1, 2));
    }
    log->Events.clear();
    const UINT shown = FramesShown();
    player = MakePlayer(CLSID_NvPlayer);
    ASSERT_EQ(player->SetSource(show.Slideshow.As<ITimelineObj>().Get()), S_OK);
    WaitFrame(shown);
    for (const int press : {1, 2}) {
      SCOPED_TRACE(press == 1 ? "the first press" : "Play pressed again");
      ASSERT_EQ(player->Play(), S_OK);
      // (Play again may stop at once: the stretch starts where it stopped.)
      PumpUntil([&] { return Sink() != nullptr && (!Sink()->Paused() || log->Count(npePlayFailed) >= press); });
      auto sink = Sink();
      // 0.9 s played: the sound mixed half a second ahead of it has met the
      // stretch, and the run plays on to it.
      const auto playTo = [&](Int64 to) {
        while (sink->Played() < to) {
          sink->WaitWritten(std::min(sink->Played() + 4800, to));
          sink->PlayFrames(to - sink->Played());
        }
      };
      if (press == 1) {
        playTo(sink->Played() + 43200);
        Advance(100);
        EXPECT_EQ(log->Count(npePlayFailed), 0) << "told before the play reached it";
      }
      // Then on as the sound comes (Play again goes on from where it
      // stopped) until the run stops: what was mixed ahead of the stretch
      // is played, the rest waits for the player's messages.
      for (;;) {
        ProcessMessages();
        if (log->Count(npePlayFailed) >= press || log->Count(npeComplete) > 0) break;
        if (sink->Queued() > 0) {
          sink->PlayFrames(240);
          Advance(5);
        } else {
          WaitMessage();
        }
      }
      ASSERT_EQ(log->Count(npeComplete), 0) << "played on over silence";
      ASSERT_EQ(log->Count(npePlayFailed), press);
      const auto* failed = log->Last(npePlayFailed);
      EXPECT_EQ(failed->File, song);
      EXPECT_TRUE(failed->Sound);
      EXPECT_NEAR(double(failed->From) / MediaTimeUnitsPerSecond, 1, 0.05);
      EXPECT_NEAR(double(failed->To) / MediaTimeUnitsPerSecond, c.To, 0.05);
      // Held where it stopped: as the play reached the stretch.
      Int64 position = 0;
      ASSERT_EQ(player->GetPosition(&position), S_OK);
      EXPECT_NEAR(double(position - failed->From) / MediaTimeUnitsPerSecond, 0, 0.05);
      Advance(3000);
      EXPECT_EQ(log->Count(npePlayFailed), press) << "told once per press";
      EXPECT_EQ(log->Count(npeComplete), 0);
    }
    player = TComPtr<INvPlayer>();
  }
}

}  // namespace
