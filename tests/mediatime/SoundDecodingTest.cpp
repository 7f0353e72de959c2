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
#include "projectmodel/MediaProbe.h"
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

// FLAC files whose stream is told at 1 Hz (one made so; one whose stream
// header was changed to say so, its frames still at 44.1 kHz): every time
// of their packets, frames and stretches is a time such a file can hold, so
// the survey and the probe answer with times within it, and never with an
// overflow's answer taken for a time.
TEST(SoundDecoding, TimesAFileCannotHoldAreNoTimes) {
  testsupport::TTempFolder folder;
  std::string noise(40000, '\0');
  std::uint32_t x = 7;
  for (char& c : noise) {
    x = x * 1664525u + 1013904223u;
    c = char(x >> 24);
  }
  testsupport::WriteBytes(folder.Sub("noise.raw"), noise);
  const auto encode = [](const std::vector<std::string>& args) {
    TChildProcess child;
    std::string error;
    std::vector<std::string> all{"-v", "error", "-y"};
    all.insert(all.end(), args.begin(), args.end());
    return child.Start({FindProgram("ffmpeg"), all}, nullptr, error) && child.Wait() == 0;
  };
  ASSERT_TRUE(encode({"-f", "s16le", "-ar", "1", "-ac", "1", "-i", folder.Sub("noise.raw"), "-c:a", "flac",
                      folder.Sub("one-hertz.flac")}));
  ASSERT_TRUE(encode({"-f", "lavfi", "-i", "sine=d=5", "-c:a", "flac", folder.Sub("told-one-hertz.flac")}));
  // The stream header's rate (20 bits from its 11th byte) made 1 Hz.
  std::string told = testsupport::ReadBytes(folder.Sub("told-one-hertz.flac"));
  ASSERT_GT(told.size(), 21u);
  told[18] = 0;
  told[19] = 0;
  told[20] = char(0x10 | (told[20] & 0x0F));
  testsupport::WriteBytes(folder.Sub("told-one-hertz.flac"), told);
  for (const char* file : {"one-hertz.flac", "told-one-hertz.flac"}) {
    SCOPED_TRACE(file);
    const std::string path = folder.Sub(file);
    media::ForgetSoundPackets();
    pm::ResetProbeCache();
    const media::TSoundSurvey survey = media::SurveySound(path);
    EXPECT_EQ(survey.Decoding, TSoundDecoding::Decodes);
    // What 70 KB of FLAC can hold at 1 Hz: 8,192 samples a byte at most.
    constexpr double kHoldable = 70e3 * 8192;
    // The file whose frames play at 44.1 kHz tells a length its bytes
    // cannot hold at that rate: it has none.
    pm::TProbeInfo info;
    UnicodeString error;
    if (pm::ProbeMedia(UTF8ToString(path), info, error)) {
      EXPECT_GT(info.Duration, 0);
      EXPECT_LE(info.Duration / 1e7, kHoldable);
    } else {
      EXPECT_EQ(error, u"the media file's length is unknown");
    }
    for (const media::TSoundStretch& s : survey.Undecoded) {
      EXPECT_GE(s.From, 0);
      EXPECT_LT(s.From, s.To);
      EXPECT_LE(s.To / 1e7, kHoldable);
    }
  }
}

}  // namespace
