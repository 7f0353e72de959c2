// The table of container and encoder codes: codes as the record and the
// profile files spell them, lookups by code and Format, and names FFmpeg
// knows.
#include "core/EncoderCodes.h"

#include <gtest/gtest.h>

#include <set>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "core/OutputEncodeParams.h"
#include "platform/rtl/SysUtils.h"

namespace {

TEST(EncoderCodes, CodesAreSpelledAsTheRecordAndProfilesWriteThem) {
  // A profile writes "AC3", the record carries "AC3 ": one code.
  EXPECT_EQ(TextToFourCC(u"AC3"), FourCCOf("AC3 "));
  EXPECT_EQ(FourCCToText(FourCCOf("mpg2")), u"mpg2");
  EXPECT_NE(FourCCOf("mpg2"), FourCCOf("MPG2"));  // case counts
  std::set<std::pair<Cardinal, Integer>> containers;
  for (const auto& c : ContainerCodes()) EXPECT_TRUE(containers.insert({c.Code, Integer(c.Format)}).second);
  std::set<std::pair<Cardinal, TEncoderKind>> encoders;
  for (const auto& e : EncoderCodes()) EXPECT_TRUE(encoders.insert({e.Code, e.Kind}).second);
}

TEST(EncoderCodes, ContainerIsFoundByCodeAndFormatTogether) {
  const struct {
    const char* Code;
    Integer Format;
    const char* Muxer;  // nullptr: none
    const char16_t* Extension;
  } cases[] = {
      {"mpg2", 8, "dvd", u".mpg"},     // the DVD record
      {"mpg2", 0, nullptr, nullptr},   // no DVD code as a plain file
      {"MPG2", 0, "vob", u".mpg"},     // an MPEG-2 file is no DVD
      {"MPG2", 8, nullptr, nullptr},
      {"MMP4", 0, "mp4", u".mp4"},     // YouTube and the MP4 profiles
      {"MMKV", 0, "matroska", u".mkv"},
      {"WEBM", 0, "webm", u".webm"},
      {"MAVI", 0, "avi", u".avi"},
      {"MMP4", 3, nullptr, nullptr},   // an unknown Format
      {"XXXX", 0, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Code) + " " + std::to_string(c.Format));
    const TContainerCode* found = FindContainerCode(TextToFourCC(UTF8ToString(c.Code)), c.Format);
    if (!c.Muxer) {
      EXPECT_EQ(found, nullptr);
      continue;
    }
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->Muxer, c.Muxer);
    EXPECT_EQ(UnicodeString(found->Extension), c.Extension);
  }
}

TEST(EncoderCodes, EncoderIsFoundByCodeAndKind) {
  const struct {
    const char16_t* Code;
    TEncoderKind Kind;
    const char* Encoder;  // nullptr: none
  } cases[] = {
      {u"MP2V", TEncoderKind::Video, "mpeg2video"}, {u"MP2V", TEncoderKind::Audio, nullptr},
      {u"AC3", TEncoderKind::Audio, "ac3"},         {u"MAAC", TEncoderKind::Audio, "aac"},
      {u"MP4V", TEncoderKind::Video, "mpeg4"},      {u"H264", TEncoderKind::Video, "libx264"},
      {u"Xvid", TEncoderKind::Video, "mpeg4"},      {u"XVID", TEncoderKind::Video, nullptr},
      {u"VP90", TEncoderKind::Video, "libvpx-vp9"}, {u"OPUS", TEncoderKind::Audio, "libopus"},
      {u"MP2A", TEncoderKind::Audio, "mp2"},         {u"MP3", TEncoderKind::Audio, "libmp3lame"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(UTF8Encode(c.Code));
    const TEncoderCode* found = FindEncoderCode(TextToFourCC(c.Code), c.Kind);
    if (!c.Encoder) {
      EXPECT_EQ(found, nullptr);
      continue;
    }
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->Encoder, c.Encoder);
  }
}

// Every name in the table is one FFmpeg knows: a muxer of that name, and an
// encoder name that is spelled as libavcodec spells it (of the right kind when
// this build has it).
TEST(EncoderCodes, NamesAreFFmpegs) {
  for (const auto& c : ContainerCodes()) EXPECT_NE(av_guess_format(c.Muxer, nullptr, nullptr), nullptr) << c.Muxer;
  for (const auto& e : EncoderCodes()) {
    const AVCodec* codec = avcodec_find_encoder_by_name(e.Encoder);
    if (!codec) continue;  // an optional library this build lacks
    EXPECT_EQ(codec->type, e.Kind == TEncoderKind::Video ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO) << e.Encoder;
  }
  // The encoders FFmpeg always has.
  for (const char* name : {"mpeg4", "mpeg2video", "aac", "ac3", "mp2"})
    EXPECT_NE(avcodec_find_encoder_by_name(name), nullptr) << name;
}

}  // namespace
