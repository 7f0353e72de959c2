// Every shipped profile, shown in the video settings frame with this
// machine's encoder library, makes a movie that plays: the entries the frame
// preselects go into the record as Start fills it, the movie maker encodes a
// two-second slideshow, and libavformat finds the container, the codecs,
// the size, the rate and the duration, and decodes every packet. For speed
// each profile is made at the smallest size it offers.
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <map>

#include "controls/KXComboBox.h"
#include "render/ProfileMoviesSupport.h"
#include "core/EncoderCodes.h"
#include "output/CreateVideoTestSupport.h"
#include "output/OutputProfiles.h"

namespace {

// One profile file per test (they run side by side).
class ShippedProfileMovies : public createvideotest::CreateVideoFrameTest,
                             public ::testing::WithParamInterface<const char16_t*> {
protected:
  void SetUp() override {
    CreateVideoFrameTest::SetUp();
    ASSERT_TRUE(movies.Prepare());
  }
  rtest::TSlideshowMovies movies;
};

// The demuxer libavformat reads each muxer's files with.
std::string DemuxerOf(const std::string& muxer) {
  static const std::map<std::string, std::string> names = {{"mp4", "mov,mp4,m4a,3gp,3g2,mj2"},
                                                           {"matroska", "matroska,webm"},
                                                           {"webm", "matroska,webm"},
                                                           {"vob", "mpeg"},
                                                           {"dvd", "mpeg"},
                                                           {"avi", "avi"}};
  const auto it = names.find(muxer);
  return it == names.end() ? muxer : it->second;
}
double Area(const UnicodeString& resolution) {
  const auto star = resolution.find(u'*');
  return EntryNumber(resolution.substr(0, star)) * EntryNumber(resolution.substr(star + 1));
}
std::string CodecOf(Cardinal code, TEncoderKind kind) {
  const TEncoderCode* e = FindEncoderCode(code, kind);
  const AVCodec* codec = e ? avcodec_find_encoder_by_name(e->Encoder) : nullptr;
  return codec ? avcodec_get_name(codec->id) : "(none)";
}

TEST_P(ShippedProfileMovies, EveryProfileMakesAMovieThatPlays) {
  int made = 0;
  const char16_t* file = GetParam();
  TProfileItemList profiles(form);
  profiles.LoadFromFile(ProfileFolder() + file);
  ASSERT_GT(profiles.Count(), 0) << UTF8Encode(file);
  for (TProfileItem* profile : profiles) {
    SCOPED_TRACE(UTF8Encode(profile->name));
    frame->SetProfile(profile);
    // The smallest size the profile offers.
    int smallest = 0;
    for (int i = 1; i < frame->cbbResolution->Items()->Count(); ++i)
      if (Area(frame->cbbResolution->Items()->Strings(i)) < Area(frame->cbbResolution->Items()->Strings(smallest)))
        smallest = i;
    frame->cbbResolution->SetItemIndex(smallest);
    TOutputEncodeParams record;
    FillFileEncodeParams(record, frame->Choice(), 1, nullptr);
    // The frame preselected the profile's own defaults.
    EXPECT_EQ(record.VideoEncoder, profile->EncParam.VideoEncoder);
    EXPECT_EQ(record.AudioEncoder, profile->EncParam.AudioEncoder);
    EXPECT_EQ(record.FrameRate, profile->EncParam.FrameRate);
    EXPECT_EQ(record.VideoBitrate, profile->EncParam.VideoBitrate);
    EXPECT_EQ(record.SampleRate, profile->EncParam.SampleRate);
    EXPECT_EQ(record.AudioBitrate, profile->EncParam.AudioBitrate);
    const TContainerCode* container = FindContainerCode(record.FourCC, record.Format);
    ASSERT_NE(container, nullptr) << UTF8Encode(FourCCToText(record.FourCC));
    rtest::TMovieExpectation expect;
    expect.Format = DemuxerOf(container->Muxer);
    expect.Video = CodecOf(record.VideoEncoder, TEncoderKind::Video);
    expect.Audio = CodecOf(record.AudioEncoder, TEncoderKind::Audio);
    expect.Width = record.Width;
    expect.Height = record.Height;
    expect.Fps = record.FrameRate;
    expect.SampleRate = record.SampleRate;
    const UnicodeString out = movies.dir.Path() + u"work/" + IntToStr(profile->ProfileID()) + profile->Format;
    ASSERT_EQ(movies.Build(record, out), S_OK) << UTF8Encode(out);
    rtest::ExpectMovie(out, expect);
    ++made;
  }
  EXPECT_GE(made, 3);
}

// The computer and HD formats (the 4K one made at its own size, the longest
// of them), and the devices.
INSTANTIATE_TEST_SUITE_P(Files, ShippedProfileMovies, ::testing::Values(u"ForFormat.dat", u"ForDevice.dat"));

}  // namespace
