// A song replaced by a shorter one after it was added, or damaged after it
// was added, played with sound by the preview player and by the sound-only
// player (the music editor's): the run plays on up to the stretch its file
// does not give, then stops there, where the sound stops (not the feeder's
// lead before it, nor seconds after), says so once per press, and names the
// song, the whole stretch and that it is the sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "PlayerTestSupport.h"
#include "companions/include/NvPlayer_TLB.h"
#include "projectmodel/ModelTestSupport.h"

using namespace ptest;

namespace {

constexpr Int64 kRate = 48000;

Int64 Frames(TMediaTime t) { return t * kRate / MediaTimeUnitsPerSecond; }

struct TDamagedSong {
  const char* Name;
  const char16_t* File;
  double Seconds;        // the song as it was added
  double TrimIn, Start;  // where its part begins in it, and on the show's timeline
  std::function<bool(const UnicodeString&)> Damage;
  double From, To;  // the stretch named, on the song's clock
};

bool MakeSong(const UnicodeString& path, double seconds) {
  return path.ends_with(u".wav") ? rtest::MakeToneWav(path, seconds)
                                 : pmtest::MakeMediaFile(path, seconds, false, true).Ok;
}

const TDamagedSong kSongs[] = {
    {"cut short after it was added", u"song.wav", 3, 0, 0,
     [](const UnicodeString& p) { return rtest::MakeToneWav(p, 1); }, 1, 3},
    {"damaged in its middle", u"song.m4a", 3, 0, 0,
     [](const UnicodeString& p) { return pmtest::ScramblePackets(p, true, 1, 1, 2); }, 1, 2},
    {"damaged from its start", u"song.m4a", 3, 0, 0,
     [](const UnicodeString& p) { return pmtest::ScramblePackets(p, true, 1, 0, 1); }, 0, 1},
    {"trimmed, later in the show", u"song.m4a", 4, 1, 1,
     [](const UnicodeString& p) { return pmtest::ScramblePackets(p, true, 1, 2, 3); }, 2, 3},
};

class PlayerDamagedSoundTest : public PlayerTest {
protected:
  // Plays from the start twice (the second press goes on from where the
  // first stopped), expecting the run to stop where the stretch begins
  // (at timeline time at) and name it.
  void Run(const TDamagedSong& song, const UnicodeString& path, TMediaTime at);
};

TEST_F(PlayerDamagedSoundTest, ARunStopsWhereItsSoundReachesWhatTheFileDoesNotGive) {
  UsePacedSound();
  ASSERT_TRUE(rtest::MakeSolidPicture(dir / u"red.png", 160, 90, 0xFF0000));
  for (const TDamagedSong& song : kSongs) {
    for (const bool soundOnly : {false, true}) {
      SCOPED_TRACE(std::string(song.Name) + (soundOnly ? ", the sound-only player" : ", the preview"));
      const UnicodeString path = dir / song.File;
      ASSERT_TRUE(MakeSong(path, song.Seconds));
      const double used = song.Seconds - song.TrimIn;
      rtest::TShow show;
      ASSERT_TRUE(show.AddPhoto(dir / u"red.png", song.Start + used));
      const auto music = show.AddMusic(path, song.Start, song.Start + used);
      ASSERT_TRUE(music);
      ASSERT_EQ(music.As<IAVMedia>()->SetTrimIn(Sec(song.TrimIn)), S_OK);
      ASSERT_EQ(music->SetTimes(Sec(song.Start), Sec(song.Start + used)), S_OK);
      show.Update();
      ASSERT_TRUE(song.Damage(path));
      log->Events.clear();
      player = MakePlayer(soundOnly ? CLSID_NvAudioPlayer : CLSID_NvPlayer);
      ASSERT_EQ(player->SetSource(soundOnly ? music.Get() : show.Slideshow.As<ITimelineObj>().Get()), S_OK);
      Run(song, path, Sec((soundOnly ? 0 : song.Start) + song.From - song.TrimIn));
      player.Reset();
      ProcessMessages();
    }
  }
}

void PlayerDamagedSoundTest::Run(const TDamagedSong& song, const UnicodeString& path, TMediaTime at) {
  for (const int press : {1, 2}) {
    SCOPED_TRACE(press == 1 ? "the first press" : "Play pressed again");
    ASSERT_EQ(player->Play(), S_OK);
    // The sound starts with the first frame (and stops at once where the
    // stretch begins there).
    PumpUntil([&] { return (Sink() != nullptr && !Sink()->Paused()) || log->Count(npePlayFailed) >= press; });
    const auto sink = Sink();
    if (press == 1 && at >= Sec(0.5)) {
      // Played up to 0.4 s before the stretch, with all the sound before it
      // mixed: nothing is told yet, and the run plays on.
      const auto told = [&] { return log->Count(npePlayFailed) > 0; };
      const Int64 to = Frames(at - Sec(0.4));
      while (!told() && sink->Played() < to) {
        // A tenth of a second at a time, as the sound is mixed for it.
        const Int64 step = std::min<Int64>(to - sink->Played(), kRate / 10);
        sink->WaitWritten(sink->Played() + step);
        Advance(step * 1000 / kRate);
      }
      if (!told()) sink->WaitWritten(Frames(at - Sec(0.05)));
      Advance(10);
      ASSERT_FALSE(told()) << "told before the play reached the stretch";
      Int64 position = 0;
      ASSERT_EQ(player->GetPosition(&position), S_OK);
      EXPECT_NEAR(double(position), double(at - Sec(0.4)), double(Sec(0.011)));
    }
    // The clock runs on past the stretch; the sound stops where it begins.
    Advance(1000);
    PumpUntil([&] { return log->Count(npePlayFailed) >= press || log->Count(npeComplete) > 0; });
    ASSERT_EQ(log->Count(npeComplete), 0) << "played on over silence";
    ASSERT_EQ(log->Count(npePlayFailed), press);
    const auto* failed = log->Last(npePlayFailed);
    EXPECT_EQ(failed->File, path);
    EXPECT_TRUE(failed->Sound);
    EXPECT_NEAR(double(failed->From) / MediaTimeUnitsPerSecond, song.From, 0.05);
    EXPECT_NEAR(double(failed->To) / MediaTimeUnitsPerSecond, song.To, 0.05);
    // Held where the stretch begins (as the file gives it): the sound
    // before it is played to its last frame, none of the silence.
    const TMediaTime begins = at + (failed->From - Sec(song.From));
    Int64 position = 0;
    ASSERT_EQ(player->GetPosition(&position), S_OK);
    EXPECT_NEAR(double(position), double(begins), double(Sec(0.002)));
    Advance(3000);
    EXPECT_EQ(log->Count(npePlayFailed), press) << "told once per press";
    EXPECT_EQ(log->Count(npeComplete), 0);
  }
}

}  // namespace
