// The survey of a file's sound told how far it has read, and stopped by
// that: asked between its reads with a share of the file's bytes, it
// judges as without it while the answer is go on, and stops at the first
// stop (no read after it), saying nothing of the sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "mediatime/SoundDecoding.h"
#include "TestSupport.h"
#include "projectmodel/ModelTestSupport.h"

namespace {

// Songs of the kinds the readers take apart, a clip's sound, and songs
// damaged in part (the survey then reads their stretches again in order,
// or decodes them whole).
struct TSurveyedFile {
  const char* File;
  bool Video;
  double DamagedFrom, DamagedTo;  // seconds; equal: honest
};
const TSurveyedFile kFiles[] = {
    {"song.wav", false, 0, 0},       {"song.mp3", false, 0, 0},     {"song.m4a", false, 0, 0},
    {"clip.mp4", true, 0, 0},        {"hole.mp3", false, 2, 5},     {"rest.m4a", false, 3, 1e9},
    {"all.m4a", false, 0, 1e9},
};

UnicodeString Make(testsupport::TTempFolder& folder, const TSurveyedFile& f) {
  const UnicodeString path = folder.WSub(std::string(f.File));
  EXPECT_TRUE(pmtest::MakeMediaFile(path, 8, f.Video, true).Ok);
  if (f.DamagedTo > f.DamagedFrom) {
    EXPECT_TRUE(pmtest::ScramblePackets(path, true, 1, f.DamagedFrom, f.DamagedTo));
  }
  return path;
}

TEST(SurveyProgress, TellsHowFarItReadAndJudgesAsWithout) {
  testsupport::TTempFolder folder;
  for (const TSurveyedFile& f : kFiles) {
    SCOPED_TRACE(f.File);
    const std::string path = UTF8Encode(Make(folder, f));
    const media::TSoundSurvey plain = media::SurveySound(path);
    std::vector<int> told;
    const media::TSoundSurvey watched = media::SurveySound(path, [&](int percent) {
      told.push_back(percent);
      return true;
    });
    EXPECT_FALSE(plain.Cancelled);
    EXPECT_FALSE(watched.Cancelled);
    EXPECT_EQ(watched.Decoding, plain.Decoding);
    ASSERT_EQ(watched.Undecoded.size(), plain.Undecoded.size());
    for (std::size_t i = 0; i < plain.Undecoded.size(); ++i) {
      EXPECT_EQ(watched.Undecoded[i].From, plain.Undecoded[i].From) << i;
      EXPECT_EQ(watched.Undecoded[i].To, plain.Undecoded[i].To) << i;
    }
    ASSERT_FALSE(told.empty());
    EXPECT_TRUE(std::all_of(told.begin(), told.end(), [](int p) { return p >= 0 && p <= 100; }));
    // The places reach the file's last part: so does the share told.
    EXPECT_GE(*std::max_element(told.begin(), told.end()), 75);
  }
}

TEST(SurveyProgress, StopsAtTheFirstStop) {
  testsupport::TTempFolder folder;
  for (const TSurveyedFile& f : kFiles) {
    SCOPED_TRACE(f.File);
    const std::string path = UTF8Encode(Make(folder, f));
    for (const int stopAt : {1, 2, 40}) {
      SCOPED_TRACE(stopAt);
      int asked = 0;
      const media::TSoundSurvey survey = media::SurveySound(path, [&](int) { return ++asked < stopAt; });
      EXPECT_TRUE(survey.Cancelled);
      EXPECT_EQ(asked, stopAt) << "no read after the stop";
      EXPECT_EQ(survey.Decoding, media::TSoundDecoding::NoSound);
      EXPECT_TRUE(survey.Undecoded.empty());
    }
  }
}

}  // namespace
