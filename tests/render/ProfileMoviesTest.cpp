// The movie maker honouring the record's container and encoder codes: files
// of every container the code table knows, probed and decoded packet by
// packet with libavformat, and records it must refuse before anything is
// written.
#include "ProfileMoviesSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/EncoderCodes.h"
#include "core/LogUtils.h"
#include "core/WideFileUtils.h"

using namespace rtest;

namespace {

// A file record of the codes, size and rate (square pixels).
TOutputEncodeParams File(const char16_t* container, const char16_t* video, const char16_t* audio, int w, int h,
                         double fps) {
  // RecordParams takes the DVD format only for the exact text "mpg2" and the file format for every
  // other container, so a case that wants another pairing overwrites Format afterwards.
  return RecordParams(container, video, audio, w, h, fps, 0, oaAspectAsSize);
}

// The sink is a plain function without captures, so the list it fills is reached through this
// pointer. It is null outside a refusal case, and CollectLog then drops the line.
std::vector<UnicodeString>* gLog = nullptr;
void CollectLog(void*, const char16_t* text) {
  if (gLog) gLog->push_back(text);
}

TEST_F(ProfileMovieTest, EveryContainerWithItsEncoders) {
  const struct {
    const char* Name;
    const char16_t *Container, *Video, *Audio;
    Integer Format;
    int Width, Height, SampleRate;
    double Fps;
    // Only the three names are given in the table. The loop fills in size, rate and sample rate
    // from the same values that go into the record, so the two cannot drift apart.
    TMovieExpectation Expect;
  } cases[] = {
      {"mp4 h264", u"MMP4", u"H264", u"MAAC", 0, 320, 240, 44100, 30, {"mov,mp4,m4a,3gp,3g2,mj2", "h264", "aac"}},
      {"youtube", u"MMP4", u"MP4V", u"MAAC", 0, 320, 240, 48000, 30, {"mov,mp4,m4a,3gp,3g2,mj2", "mpeg4", "aac"}},
      {"mkv", u"MMKV", u"H264", u"MAAC", 0, 320, 180, 48000, 25, {"matroska,webm", "h264", "aac"}},
      {"webm", u"WEBM", u"VP90", u"OPUS", 0, 320, 180, 48000, 25, {"matroska,webm", "vp9", "opus"}},
      // An MPEG-2 file is no DVD: its own size and rate, MP2 sound.
      {"mpeg-2 file", u"MPG2", u"MP2V", u"MP2A", 0, 352, 288, 44100, 25, {"mpeg", "mpeg2video", "mp2"}},
      {"avi", u"MAVI", u"Xvid", u"MP3", 0, 320, 240, 44100, 25, {"avi", "mpeg4", "mp3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TOutputEncodeParams p = File(c.Container, c.Video, c.Audio, c.Width, c.Height, c.Fps);
    p.Format = c.Format;
    p.SampleRate = c.SampleRate;
    TMovieExpectation expect = c.Expect;
    expect.Width = c.Width;
    expect.Height = c.Height;
    expect.Fps = c.Fps;
    expect.SampleRate = c.SampleRate;
    // The extension fits no container, so the format found in the file has to come from the
    // record's code and not from the name.
    const UnicodeString out = dir.Path() + u"work/" + UTF8ToString(c.Name) + u".out";
    ASSERT_EQ(Build(p, out), S_OK);
    ExpectMovie(out, expect);
  }
}

TEST_F(ProfileMovieTest, RecordsItCannotMakeFailNamingThemAndLeaveNoFile) {
  const struct {
    const char* Name;
    // The first two cases overwrite the Format that File derives, so that container and format
    // disagree: "MMP4" gets the DVD number 8, "mpg2" gets 0.
    TOutputEncodeParams Record;
    // Every fragment must occur in the same log line.
    std::vector<const char16_t*> Named;  // in the log line
  } cases[] = {
      {"dvd format for an mp4", [] { auto p = File(u"MMP4", u"H264", u"MAAC", 160, 120, 25); p.Format = 8; return p; }(),
       {u"\"MMP4\"", u"format 8"}},
      {"mpg2 as a plain file", [] { auto p = File(u"mpg2", u"MP2V", u"AC3", 160, 120, 25); p.Format = 0; return p; }(),
       {u"\"mpg2\"", u"format 0"}},
      {"unknown video code", File(u"MMP4", u"ABCD", u"MAAC", 160, 120, 25), {u"video", u"\"ABCD\""}},
      {"unknown audio code", File(u"MMP4", u"H264", u"WXYZ", 160, 120, 25), {u"audio", u"\"WXYZ\""}},
      {"h264 in webm", File(u"WEBM", u"H264", u"OPUS", 160, 120, 25),
       {u"\"WEBM\" (webm)", u"\"H264\" (libx264)", u"cannot hold"}},
      {"aac in an mpeg-2 file", File(u"MPG2", u"MP2V", u"MAAC", 160, 120, 25),
       {u"\"MPG2\" (vob)", u"\"MAAC\" (aac)", u"cannot hold"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<UnicodeString> log;
    gLog = &log;
    ASSERT_TRUE(SetNvLogSink(&CollectLog, nullptr));
    const UnicodeString out = dir.Path() + u"work/refused.mp4";
    // A wrong result is only noted and does not end the test, so the sink is still taken down
    // below.
    EXPECT_EQ(Build(c.Record, out), E_FAIL);
    // The sink goes before the pointer is cleared and before log, local to this round, is
    // destroyed.
    SetNvLogSink(nullptr, nullptr);
    gLog = nullptr;
    // Nothing under the output name nor beside it.
    EXPECT_TRUE(std::filesystem::is_empty(UTF8Encode(dir.Path() + u"work")));
    const auto line = std::find_if(log.begin(), log.end(), [](const UnicodeString& l) {
      return l.find(u"MovieMaker:") != UnicodeString::npos;
    });
    // This one must stop the test, because the loop below reads through the iterator.
    ASSERT_NE(line, log.end());
    for (const char16_t* named : c.Named) EXPECT_NE(line->find(named), UnicodeString::npos) << UTF8Encode(*line);
  }
}

}  // namespace
