// A video clip cut short after it was added (its frames end at 2 s of 4;
// an AVI's index at its end goes with the rest, and the file then tells the
// shorter length), played by the preview player in a slideshow and by the
// clip editor's player: the run stops where the frames end instead of
// running its clock over the last frame frozen, and the failure names the
// clip and the stretch without frames.
#include <gtest/gtest.h>

#include "PlayerTestSupport.h"
#include "companions/include/NvPlayer_TLB.h"
#include "../../mediatime/DamagedClips.h"

using namespace ptest;

namespace {

class PlayerClipPicturesTest : public PlayerTest {};

TEST_F(PlayerClipPicturesTest, ARunStopsWhereAClipsFramesEndAndNamesTheStretch) {
  for (const auto& [editPlayer, name] : {std::pair{false, u"show.mp4"}, std::pair{true, u"edit.mp4"},
                                          std::pair{false, u"show.avi"}, std::pair{true, u"edit.avi"}}) {
    SCOPED_TRACE(UTF8Encode(name));
    const UnicodeString path = dir / name;
    ASSERT_TRUE(mediatest::MakeTestClip(path, 4));
    rtest::TShow show;
    auto clip = show.AddClip(path);
    ASSERT_TRUE(clip);
    ASSERT_TRUE(mediatest::CutClipAt(path, 2));
    UseNoSound();
    log->Events.clear();
    player = MakePlayer(editPlayer ? CLSID_NvEditPlayer : CLSID_NvPlayer);
    ASSERT_EQ(player->SetSource(editPlayer ? clip.Get() : show.Slideshow.As<ITimelineObj>().Get()), S_OK);
    WaitFrame(0);
    const UINT before = FramesShown();
    if (editPlayer) {
      ASSERT_EQ(player.As<IVideoEditer>()->StartEditPreview(), S_OK);
    } else {
      ASSERT_EQ(player->Play(), S_OK);
    }
    // The first frame shows, then the clock goes on to where the frames
    // are gone (the frames between are late and skipped).
    PumpUntil([&] { return FramesShown() > before || log->Count(npePlayFailed) > 0; });
    ASSERT_EQ(log->Count(npePlayFailed), 0) << "the clip's start plays";
    Advance(2500);
    PumpUntil([&] { return log->Count(npePlayFailed) > 0 || log->Count(npeComplete) > 0; });
    ASSERT_EQ(log->Count(npeComplete), 0) << "played to its end over a frozen frame";
    ASSERT_EQ(log->Count(npePlayFailed), 1);
    const auto* failed = log->Last(npePlayFailed);
    EXPECT_EQ(failed->File, path);
    EXPECT_NEAR(double(failed->From) / MediaTimeUnitsPerSecond, 2, 0.1);
    EXPECT_NEAR(double(failed->To) / MediaTimeUnitsPerSecond, 4, 0.1);
    // Held where the frames end, not at the end of the clip.
    Int64 position = 0;
    ASSERT_EQ(player->GetPosition(&position), S_OK);
    EXPECT_LT(double(position) / MediaTimeUnitsPerSecond, 2.6);
    player.Reset();
  }
}

}  // namespace
