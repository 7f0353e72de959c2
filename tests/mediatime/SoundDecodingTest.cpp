// Whether a file's sound decodes at all: a sound whose packets are all
// damaged (the header intact) is told apart from a good one, from one with
// a damaged packet here and there, and from a file without sound.
#include "mediatime/SoundDecoding.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "platform/rtl/ChildProcess.h"
#include "projectmodel/ModelTestSupport.h"

namespace {

using media::TSoundDecoding;

// A 10-s clip as common encoders write Matroska: H.264 pictures, Vorbis
// sound (libvorbis), a tone.
bool MakeVorbisClip(const std::string& path) {
  TChildProcess child;
  std::string error;
  return child.Start({FindProgram("ffmpeg"),
                      {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=s=160x120:r=25:d=10", "-f", "lavfi", "-i",
                       "sine=f=440:d=10", "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "libvorbis", path}},
                     nullptr, error) &&
         child.Wait() == 0;
}

TEST(SoundDecoding, TellsASoundOfWhichNothingDecodes) {
  testsupport::TTempFolder folder;
  const struct {
    const char* File;
    bool Video, Sound;
    int DamageEvery;  // 0: none; n: every n-th sound packet
    TSoundDecoding Expected;
  } cases[] = {
      {"song.m4a", false, true, 0, TSoundDecoding::Decodes},
      {"song.wav", false, true, 0, TSoundDecoding::Decodes},
      {"damaged.m4a", false, true, 1, TSoundDecoding::Undecodable},
      {"scratched.m4a", false, true, 10, TSoundDecoding::Decodes},
      {"clip.mp4", true, true, 0, TSoundDecoding::Decodes},
      {"clip-damaged-sound.mp4", true, true, 1, TSoundDecoding::Undecodable},
      {"silent-clip.mp4", true, false, 0, TSoundDecoding::NoSound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    const UnicodeString path = folder.WSub(std::string(c.File));
    ASSERT_TRUE(pmtest::MakeMediaFile(path, 2, c.Video, c.Sound).Ok);
    if (c.DamageEvery > 0) {
      ASSERT_TRUE(pmtest::ScramblePackets(path, true, c.DamageEvery));
    }
    EXPECT_EQ(media::SurveySound(UTF8Encode(path)).Decoding, c.Expected);
  }
  ASSERT_TRUE(pmtest::MakePicture(folder.WSub(std::string("photo.png")), 16, 16));
  EXPECT_EQ(media::SurveySound(folder.Sub("photo.png")).Decoding, TSoundDecoding::NoSound);
  EXPECT_EQ(media::SurveySound(folder.Sub("gone.m4a")).Decoding, TSoundDecoding::NoSound);
}

// A sound damaged in part (a download that stopped leaves the rest garbled;
// its start garbled) decodes, and the survey bounds the stretch that does
// not, for songs (AAC, MP3 frames whose headers stay) and a clip's sound;
// a few damaged packets are no stretch worth telling. A clip's Vorbis
// sound garbled in its middle (a garbled packet that looks like Vorbis'
// first header undoes its decoder's setup: nothing after it decodes in a
// build either) fails from the garbling on, not from the clip's start.
TEST(SoundDecoding, SurveyBoundsTheStretchesThatDoNotDecode) {
  testsupport::TTempFolder folder;
  constexpr double kEnd = 1e9;
  const struct {
    const char* File;
    bool Video;
    double From, To;  // seconds damaged
    int Every, Keep;
    TSoundDecoding Expected;
    std::vector<std::pair<double, double>> Stretches;  // seconds; the file lasts 10 s
  } cases[] = {
      {"good.m4a", false, 0, 0, 1, 0, TSoundDecoding::Decodes, {}},
      {"rest-gone.m4a", false, 1.5, kEnd, 1, 0, TSoundDecoding::Decodes, {{1.5, 10}}},
      {"rest-gone.mp3", false, 1.5, kEnd, 1, 4, TSoundDecoding::Decodes, {{1.5, 10}}},
      {"start-gone.m4a", false, 0, 7, 1, 0, TSoundDecoding::Decodes, {{0, 7}}},
      {"middle-gone.m4a", false, 3, 5.5, 1, 0, TSoundDecoding::Decodes, {{3, 5.5}}},
      {"clip-sound-rest-gone.mp4", true, 1.5, kEnd, 1, 0, TSoundDecoding::Decodes, {{1.5, 10}}},
      {"clip-vorbis-middle-garbled.mkv", true, 2, 8, 1, 0, TSoundDecoding::Decodes, {{2, 10}}},
      {"scratched.m4a", false, 0, kEnd, 10, 0, TSoundDecoding::Decodes, {}},
      {"all-gone.m4a", false, 0, kEnd, 1, 0, TSoundDecoding::Undecodable, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    const UnicodeString path = folder.WSub(std::string(c.File));
    const bool vorbis = std::string(c.File).find("vorbis") != std::string::npos;
    ASSERT_TRUE(vorbis ? MakeVorbisClip(UTF8Encode(path)) : pmtest::MakeMediaFile(path, 10, c.Video, true).Ok);
    if (c.To > c.From) {
      ASSERT_TRUE(pmtest::ScramblePackets(path, true, c.Every, c.From, c.To, c.Keep));
    }
    const media::TSoundSurvey survey = media::SurveySound(UTF8Encode(path));
    EXPECT_EQ(survey.Decoding, c.Expected);
    ASSERT_EQ(survey.Undecoded.size(), c.Stretches.size());
    for (std::size_t i = 0; i < c.Stretches.size(); ++i) {
      EXPECT_NEAR(double(survey.Undecoded[i].From) / 1e7, c.Stretches[i].first, 0.15);
      EXPECT_NEAR(double(survey.Undecoded[i].To) / 1e7, c.Stretches[i].second, 0.15);
    }
  }
}

}  // namespace
