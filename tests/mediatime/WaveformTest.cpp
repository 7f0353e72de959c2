// Peak tables: a tone of known loudness gives its peaks, a second load
// reads the cache (and a changed file does not), damaged and missing files
// fail, and the loader hands its table to the main thread unless it was let
// go first.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TestSupport.h"
#include "../platform/media/WaveTestSupport.h"
#include "mediatime/Waveform.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Threads.h"

namespace {

using wavetest::WriteToneWav;

class WaveformTest : public ::testing::Test {
protected:
  void SetUp() override { SetPeakCacheFolder(folder.WSub("cache")); }
  void TearDown() override { SetPeakCacheFolder(u""); }
  std::string File(const std::string& name) { return folder.Sub(name); }

  testsupport::TTempFolder folder{"lumivo-waveform"};
};

// Silence, loud, soft: every hundredth of a second holds the loudest sample
// of its part, in one channel for mono and stereo files alike.
TEST_F(WaveformTest, AToneOfKnownLoudnessGivesItsPeaks) {
  for (int channels : {1, 2}) {
    SCOPED_TRACE(channels);
    const std::string path = File("tone" + std::to_string(channels) + ".wav");
    ASSERT_TRUE(WriteToneWav(path, {{0.5, 0.0}, {1.0, 0.6}, {0.5, 0.2}}, 8000, channels));
    TPeakTable table;
    UnicodeString error;
    ASSERT_TRUE(DecodePeakTable(UTF8ToString(path), table, error)) << UTF8Encode(error);
    EXPECT_EQ(table.Duration, 20'000'000);
    ASSERT_EQ(table.Peaks.size(), 200u);
    // Both channels carry the tone: their mix is louder by the mixer's
    // stereo-to-mono factor, the same over the whole song.
    const double scale = channels == 1 ? 1.0 : table.Peaks[100] / 0.6;
    EXPECT_GE(scale, 1.0);
    for (std::size_t i = 0; i < table.Peaks.size(); ++i) {
      const double want = (i < 50 ? 0.0 : i < 150 ? 0.6 : 0.2) * scale;
      ASSERT_NEAR(table.Peaks[i], want, 0.02) << i;
    }
    EXPECT_NEAR(table.PeakBetween(0, 5'000'000), 0.0, 0.01);
    EXPECT_NEAR(table.PeakBetween(14'000'000, 16'000'000), 0.6 * scale, 0.02) << "the loudest of both parts";
    EXPECT_EQ(table.PeakBetween(30'000'000, 40'000'000), table.Peaks.back()) << "clipped to the table";
  }
}

TEST_F(WaveformTest, ASecondLoadReadsTheCacheUntilTheFileChanges) {
  const std::string path = File("song.wav");
  ASSERT_TRUE(WriteToneWav(path, {{1.0, 0.5}}));
  TPeakTable first, second;
  UnicodeString error;
  bool cached = true;
  ASSERT_TRUE(LoadPeakTable(UTF8ToString(path), first, error, &cached));
  EXPECT_FALSE(cached);
  ASSERT_TRUE(LoadPeakTable(UTF8ToString(path), second, error, &cached));
  EXPECT_TRUE(cached);
  EXPECT_EQ(second.Duration, first.Duration);
  EXPECT_EQ(second.Peaks, first.Peaks);
  // Another song under the same name: decoded again, not the cached one.
  ASSERT_TRUE(WriteToneWav(path, {{1.5, 0.25}}));
  ASSERT_TRUE(LoadPeakTable(UTF8ToString(path), second, error, &cached));
  EXPECT_FALSE(cached);
  EXPECT_EQ(second.Duration, 15'000'000);
  EXPECT_NEAR(second.Peaks[10], 0.25, 0.02);
  // A damaged entry counts as missing.
  for (const auto& entry : std::filesystem::directory_iterator(folder.Sub("cache")))
    std::ofstream(entry.path(), std::ios::binary | std::ios::trunc) << "LPKT";
  ASSERT_TRUE(LoadPeakTable(UTF8ToString(path), second, error, &cached));
  EXPECT_FALSE(cached);
  EXPECT_EQ(second.Duration, 15'000'000);
}

TEST_F(WaveformTest, FilesWithoutDecodableSoundFail) {
  std::ofstream(File("junk.mp3")) << "this is no sound file at all";
  ASSERT_TRUE(WriteToneWav(File("empty.wav"), {}));
  for (const char* name : {"junk.mp3", "empty.wav", "missing.wav"}) {
    SCOPED_TRACE(name);
    TPeakTable table;
    table.Peaks = {1.0f};
    UnicodeString error;
    EXPECT_FALSE(LoadPeakTable(UTF8ToString(File(name)), table, error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(table.Empty());
  }
  EXPECT_FALSE(std::filesystem::exists(folder.Sub("cache")) && !std::filesystem::is_empty(folder.Sub("cache")))
      << "failures are not remembered";
}

TEST_F(WaveformTest, TheLoaderHandsItsTableToTheMainThreadUnlessLetGo) {
  const std::string path = File("song.wav");
  ASSERT_TRUE(WriteToneWav(path, {{2.0, 0.5}}));
  int calls = 0;
  TPeakTable got;
  {
    TPeakTableLoader loader(UTF8ToString(path), [&](const TPeakTable& table, bool ok, const UnicodeString&) {
      EXPECT_TRUE(IsMainThread());
      EXPECT_TRUE(ok);
      got = table;
      ++calls;
    });
    while (calls == 0) CheckSynchronize(50);
  }
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(got.Duration, 20'000'000);
  // Let go at once: nothing is handed over, now or later.
  for (int i = 0; i < 20; ++i) {
    TPeakTableLoader loader(UTF8ToString(path), [&](const TPeakTable&, bool, const UnicodeString&) { ++calls; });
  }
  CheckSynchronize(50);
  EXPECT_EQ(calls, 1);
  // A file that cannot be decoded is reported as such.
  std::ofstream(File("junk.mp3")) << "no sound";
  bool failed = false;
  {
    TPeakTableLoader loader(UTF8ToString(File("junk.mp3")), [&](const TPeakTable& table, bool ok, const UnicodeString& e) {
      failed = !ok && table.Empty() && !e.empty();
      ++calls;
    });
    while (calls == 1) CheckSynchronize(50);
  }
  EXPECT_TRUE(failed);
}

}  // namespace
