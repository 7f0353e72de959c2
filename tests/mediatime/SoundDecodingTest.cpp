// Whether a file's sound decodes at all: a sound whose packets are all
// damaged (the header intact) is told apart from a good one, from one with
// a damaged packet here and there, and from a file without sound.
#include "mediatime/SoundDecoding.h"

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "projectmodel/ModelTestSupport.h"

namespace {

using media::TSoundDecoding;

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
    EXPECT_EQ(media::CheckSoundDecoding(UTF8Encode(path)), c.Expected);
  }
  ASSERT_TRUE(pmtest::MakePicture(folder.WSub(std::string("photo.png")), 16, 16));
  EXPECT_EQ(media::CheckSoundDecoding(folder.Sub("photo.png")), TSoundDecoding::NoSound);
  EXPECT_EQ(media::CheckSoundDecoding(folder.Sub("gone.m4a")), TSoundDecoding::NoSound);
}

}  // namespace
