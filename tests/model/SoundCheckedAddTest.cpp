// The add run that judges sounds off the main thread, on the headless
// display with the progress window: each sound is read on a worker while
// the main thread handles messages and moves the bar, what it finds is
// what the checks on the main thread found, Cancel stops the survey of the
// file being judged (it and those after it are not added), and a failing
// reading comes out of the run.
#include "model/SoundCheckedAdd.h"

#include <algorithm>
#include <stdexcept>

#include "model/MediaFileProblems.h"
#include "model/ProgressMsgForm.h"
#include "model/ProjectFrontTestSupport.h"

#include "SoundCheckLatch.h"

using namespace projecttest;

namespace {

class SoundCheckedAddTest : public ProjectFrontTest {
protected:
  void SetUp() override {
    ProjectFrontTest::SetUp();
    progress.reset(TProgressMsgForm::CreateForOwner(nullptr, 0));
    progress->Show();
  }
  void TearDown() override {
    progress.reset();
    ProjectFrontTest::TearDown();
  }
  // What the run handed to be added, in order.
  struct TAdded {
    std::size_t Index;
    TAddedSound Sound;
  };
  bool Run(const std::vector<UnicodeString>& files, const std::vector<TSoundCheck>& checks) {
    return RunSoundCheckedAdd(
        *progress, files,
        [&](const UnicodeString& file) {
          const auto at = std::find(files.begin(), files.end(), file);
          return checks[static_cast<std::size_t>(at - files.begin())];
        },
        [&](std::size_t index, const TAddedSound& sound) { added.push_back({index, sound}); });
  }
  std::unique_ptr<TProgressMsgForm> progress;
  std::vector<TAdded> added;
};

TEST_F(SoundCheckedAddTest, JudgesEachSoundOffTheMainThreadWhileTheWindowsAreServed) {
  const std::vector<UnicodeString> files = {Clip("good.mp4", 2), Photo("photo.png"),
                                            DamagedSound("part.m4a", 4, 1.5, 1e9), UndecodableSound("speech.mp4", true),
                                            UndecodableSound("silent.m4a")};
  const std::vector<TSoundCheck> checks = {TSoundCheck::ClipSound, TSoundCheck::None, TSoundCheck::Song,
                                           TSoundCheck::ClipSound, TSoundCheck::Song};
  soundchecktest::TSoundCheckLatch latch;
  ASSERT_TRUE(Run(files, checks));
  EXPECT_FALSE(latch.ReadOnMainThread);
  // The main thread handled messages while each sound was judged, the bar
  // inside that file's share and past its start.
  const std::vector<UnicodeString> judged = {files[0], files[2], files[3], files[4]};
  EXPECT_EQ(latch.Judged, judged);
  ASSERT_EQ(latch.Served.size(), judged.size());
  const std::size_t shares[] = {0, 2, 3, 4};
  for (std::size_t i = 0; i < judged.size(); ++i) {
    SCOPED_TRACE(N(judged[i]));
    const soundchecktest::TSoundCheckLatch::TServed& seen = latch.Served[i];
    EXPECT_EQ(seen.File, judged[i]);
    EXPECT_TRUE(seen.ProgressShown);
    const Integer share = seen.Max / Integer(files.size());
    EXPECT_GT(seen.Position, share * Integer(shares[i]));
    EXPECT_LT(seen.Position, share * Integer(shares[i] + 1));
  }
  // Every file handed over in order, judged as the checks on the main
  // thread judge it.
  ASSERT_EQ(added.size(), files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(N(files[i]));
    EXPECT_EQ(added[i].Index, i);
    const TAddedSound expected = checks[i] == TSoundCheck::Song        ? CheckAddedSound(files[i])
                                 : checks[i] == TSoundCheck::ClipSound ? CheckAddedClipSound(files[i])
                                                                       : TAddedSound();
    EXPECT_EQ(added[i].Sound.Undecodable, expected.Undecodable);
    EXPECT_EQ(N(added[i].Sound.DamagedLine), N(expected.DamagedLine));
  }
  EXPECT_TRUE(added[2].Sound.Undecodable == false && !added[2].Sound.DamagedLine.empty()) << "told damaged";
  EXPECT_TRUE(added[3].Sound.Undecodable) << "a clip whose pictures decode";
  EXPECT_TRUE(added[4].Sound.Undecodable);
  EXPECT_EQ(progress->Position(), progress->Max());
}

// Cancel pressed while the second song is judged: its survey stops at its
// first read, it and the third are not added, the first stays.
TEST_F(SoundCheckedAddTest, CancelWhileASoundIsJudgedStopsItsSurvey) {
  const std::vector<UnicodeString> files = {DamagedSound("a.m4a", 4, 1.5, 1e9), DamagedSound("b.m4a", 4, 1.5, 1e9),
                                            DamagedSound("c.m4a", 4, 1.5, 1e9)};
  soundchecktest::TSoundCheckLatch latch;
  latch.CancelIn = files[1];
  EXPECT_FALSE(Run(files, {TSoundCheck::Song, TSoundCheck::Song, TSoundCheck::Song}));
  EXPECT_TRUE(progress->Canceled);
  EXPECT_EQ(latch.Judged, (std::vector<UnicodeString>{files[0], files[1]})) << "the third is not read";
  EXPECT_EQ(latch.Stopped, std::vector<UnicodeString>{files[1]});
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0].Index, 0u);
  EXPECT_FALSE(added[0].Sound.DamagedLine.empty());
}

TEST_F(SoundCheckedAddTest, AFailingReadingComesOutOfTheRun) {
  const TReadAddedSoundProc previous =
      SetReadAddedSoundProc([](const UnicodeString&, TSoundCheck, const media::TSurveyProgress&) -> TAddedSoundReading {
        throw std::runtime_error("unreadable");
      });
  EXPECT_THROW(Run({Photo("photo.png"), DamagedSound("a.m4a", 4, 1.5, 1e9)}, {TSoundCheck::None, TSoundCheck::Song}),
               std::runtime_error);
  SetReadAddedSoundProc(previous);
  ASSERT_EQ(added.size(), 1u) << "the photo before it";
  EXPECT_EQ(added[0].Index, 0u);
}

}  // namespace
