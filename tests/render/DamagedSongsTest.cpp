// Damaged songs of the kinds users meet, each beside the honest song it was
// made from: a download with a zero-filled hole, frames whose headers were
// lost (a stutter, spared near the places a survey decodes at, or at
// random), a bad copy's scattered byte errors, a frame count or frame
// numbers garbled. Added, each is as long as its honest song, and the first
// stretch Add lists is the one a build of the whole song fails on (none
// where the build plays it whole).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "FixtureCache.h"
#include "RenderTestSupport.h"
#include "SongTestSupport.h"
#include "TestSupport.h"
#include "mediatime/SoundDecoding.h"
#include "projectmodel/MediaProbe.h"
#include "projectmodel/ModelTestSupport.h"
#include "render/AudioMix.h"

using namespace rtest;

namespace {

struct TDamage {
  const char* Name;
  const char* File;
  double Seconds;
  std::vector<std::string> Encode;  // ffmpeg's options after the tone
  std::function<bool(const UnicodeString&)> Damage;
  bool BuildFails;  // what the damage does to a build of the whole song
};

// Near a whole second: where a survey of a song of 48 s decodes.
bool NearPlace(double seconds) { return std::fabs(seconds - std::round(seconds)) < 0.3; }

const std::vector<TDamage>& Damages() {
  static const std::vector<TDamage> damages = {
      {"MP3 with a zero-filled hole", "hole.mp3", 40, {"-c:a", "libmp3lame", "-b:a", "128k"},
       [](const UnicodeString& p) { return pmtest::ZeroFill(p, 0.25, 0.8); }, true},
      {"MP3 whose frames stutter except near the survey's places", "stutter.mp3", 48,
       {"-c:a", "libmp3lame", "-b:a", "16k"},
       [](const UnicodeString& p) {
         return pmtest::ZeroPacketHeads(p, 4, [](int i, double at) { return i % 4 == 0 && !NearPlace(at); });
       },
       true},
      {"MP3 losing a frame in four at random", "random.mp3", 48, {"-c:a", "libmp3lame", "-b:a", "16k"},
       [](const UnicodeString& p) {
         std::uint32_t noise = 12345;
         return pmtest::ZeroPacketHeads(p, 4, [&](int, double at) {
           noise = noise * 1664525u + 1013904223u;
           return at > 5 && (noise >> 16) % 4 == 0;
         });
       },
       true},
      // (A hole of 30 s, 1 MB of zeros: where a place lands in a long one,
      // the demuxer finds no more frames.)
      {"FLAC with its second sixth zero-filled", "hole.flac", 180, {"-ar", "22050", "-ac", "1", "-c:a", "flac"},
       [](const UnicodeString& p) { return pmtest::ZeroFill(p, 1.0 / 6, 2.0 / 6); }, true},
      {"WMA with scattered byte errors", "errors.wma", 10, {"-c:a", "wmav2", "-b:a", "32k"},
       [](const UnicodeString& p) { return pmtest::ScatterByteErrors(p, 0.3, 0.6, 53); }, true},
      {"MP3 whose Xing header counts 2^32 - 1 frames", "count.mp3", 10, {"-c:a", "libmp3lame", "-q:a", "4"},
       [](const UnicodeString& p) { return pmtest::SetMp3FrameCount(p, 0xFFFFFFFFu); }, false},
      {"FLAC whose frames after damage are numbered 2^31 - 1", "numbers.flac", 20, {"-c:a", "flac"},
       [](const UnicodeString& p) {
         return pmtest::RenumberFlacFrames(p, 0.45, 0x7FFFFFFFu) && pmtest::ZeroFill(p, 0.4, 0.45);
       },
       true},
  };
  return damages;
}

// The honest song: a tone with a wobble (so a hole in it is heard).
bool MakeHonestSong(const TDamage& damage, const std::string& path) {
  char source[160];
  std::snprintf(source, sizeof source, "aevalsrc=0.3*sin(2*PI*(440+40*sin(2*PI*t))*t):s=44100:c=stereo:d=%g",
                damage.Seconds);
  std::string key = std::string("honest song ") + source;
  for (const std::string& o : damage.Encode) key += " " + o;
  return testsupport::MakeOnce(path, key, [&](const std::string& file) {
    std::vector<std::string> command{"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", source};
    command.insert(command.end(), damage.Encode.begin(), damage.Encode.end());
    command.push_back(file);
    return RunTool(command);
  });
}

double ProbedLength(const UnicodeString& path) {
  pm::TProbeInfo info;
  UnicodeString error;
  EXPECT_TRUE(pm::ProbeMedia(path, info, error)) << UTF8Encode(error);
  return info.Duration / 1e7;
}

TEST(DamagedSongs, AreAsLongAsTheirHonestSongsAndToldAsABuildFailsOnThem) {
  TTempDir dir;
  for (const TDamage& damage : Damages()) {
    SCOPED_TRACE(damage.Name);
    const UnicodeString honest = dir / (u"honest-" + UTF8ToString(damage.File)).c_str();
    const UnicodeString damaged = dir / UTF8ToString(damage.File).c_str();
    ASSERT_TRUE(MakeHonestSong(damage, UTF8Encode(honest)));
    testsupport::WriteBytes(damaged, testsupport::ReadBytes(honest));
    ASSERT_TRUE(damage.Damage(damaged));

    // The honest song is told nothing; its length is the measure.
    media::ForgetSoundPackets();
    pm::ResetProbeCache();
    EXPECT_TRUE(media::SurveySound(UTF8Encode(honest)).Undecoded.empty());
    const double honestLength = ProbedLength(honest);
    ASSERT_NEAR(honestLength, damage.Seconds, 0.1);

    // Added: the survey, then the probe of its length.
    const media::TSoundSurvey survey = media::SurveySound(UTF8Encode(damaged));
    EXPECT_EQ(survey.Decoding, media::TSoundDecoding::Decodes);
    std::string listed;
    for (const media::TSoundStretch& s : survey.Undecoded)
      listed += std::to_string(s.From / 1e7) + "-" + std::to_string(s.To / 1e7) + " ";
    const double length = ProbedLength(damaged);
    EXPECT_NEAR(length, honestLength, 0.03 * honestLength);

    // A build of the whole song, at the length it was added with.
    render::TUndecodedClip failure;
    bool failed = false;
    MixedSong(damaged, false, 0, std::min(length, 2 * honestLength), failure, failed);
    EXPECT_EQ(failed, damage.BuildFails) << UTF8Encode(render::UndecodedText(failure)) << "; listed " << listed;
    if (!failed) {
      EXPECT_TRUE(survey.Undecoded.empty()) << listed;
      continue;
    }
    if (survey.Undecoded.empty()) {
      ADD_FAILURE() << "nothing listed; " << UTF8Encode(render::UndecodedText(failure));
      continue;
    }
    EXPECT_NEAR(survey.Undecoded.front().From / 1e7, failure.Stretch.From / 1e7, 0.1)
        << UTF8Encode(render::UndecodedText(failure)) << "; listed " << listed;
    EXPECT_NEAR(survey.Undecoded.front().To / 1e7, failure.Stretch.To / 1e7, 0.1)
        << UTF8Encode(render::UndecodedText(failure)) << "; listed " << listed;
  }
}

}  // namespace
