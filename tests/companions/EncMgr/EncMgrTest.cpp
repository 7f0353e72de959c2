// The encoder library as the program binds it: its real table against what
// FFmpeg reports per container, the table's layout, start and stop, and a
// module that is missing or lacks the entry points.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "core/EncoderCodes.h"
#include "core/OutputEncodeParams.h"
#include "core/ComMgr.h"
#include "core/CompanionModule.h"
#include "output/EncoderLibrary.h"
#include "platform/rtl/SysUtils.h"

namespace {

UnicodeString Codes(TEncEncoderRecord** records, Integer count) {
  UnicodeString text;
  for (Integer i = 0; i < count; ++i) text += FourCCToText(records[i]->Code) + u";";
  return text;
}

// What FFmpeg says a muxer holds: its own list when it keeps one; the MPEG
// program streams keep none and take any video but only MPEG audio, AC-3,
// DTS and PCM (their header refuses the rest).
bool Holds(const char* muxer, const TEncoderCode& e) {
  const AVCodec* codec = avcodec_find_encoder_by_name(e.Encoder);
  const int listed = avformat_query_codec(av_guess_format(muxer, nullptr, nullptr), codec->id, FF_COMPLIANCE_NORMAL);
  if (listed >= 0) return listed == 1;
  if (e.Kind == TEncoderKind::Video) return true;
  return codec->id == AV_CODEC_ID_AC3 || codec->id == AV_CODEC_ID_MP2 || codec->id == AV_CODEC_ID_MP3;
}

TEST(EncoderLibrary, TableIsWhatFFmpegReportsPerContainer) {
  TEncoderLibrary library(ComMgrProgramFolder() + EncMgrModuleName);
  ASSERT_EQ(library.Start(), 1);
  const TEncContainerRecord* table = library.GetEncoderTable();
  ASSERT_NE(table, nullptr);
  std::size_t i = 0;
  for (const TContainerCode& c : ContainerCodes()) {
    SCOPED_TRACE(c.Muxer);
    const TEncContainerRecord& r = table[i++];
    ASSERT_EQ(r.Code, c.Code);
    UnicodeString audio, video;
    for (const TEncoderCode& e : EncoderCodes())
      if (avcodec_find_encoder_by_name(e.Encoder) && Holds(c.Muxer, e))
        (e.Kind == TEncoderKind::Audio ? audio : video) += FourCCToText(e.Code) + u";";
    EXPECT_EQ(UTF8Encode(Codes(r.AudioEncoders, r.AudioCount)), UTF8Encode(audio));
    EXPECT_EQ(UTF8Encode(Codes(r.VideoEncoders, r.VideoCount)), UTF8Encode(video));
    EXPECT_TRUE(std::all_of(std::begin(r.Unused), std::end(r.Unused), [](Byte b) { return b == 0; }));
  }
  EXPECT_EQ(table[i].Code, 0u);  // the end
  // The containers this machine's files need hold what the profiles ask.
  const auto find = [&](const char* code) {
    for (const TEncContainerRecord* r = table; r->Code; ++r)
      if (r->Code == TextToFourCC(UTF8ToString(code))) return r;
    return static_cast<const TEncContainerRecord*>(nullptr);
  };
  EXPECT_EQ(Codes(find("WEBM")->AudioEncoders, find("WEBM")->AudioCount), u"OPUS;");
  EXPECT_EQ(Codes(find("MPG2")->AudioEncoders, find("MPG2")->AudioCount), u"AC3 ;MP2A;MP3 ;");
  // Records: code, then the display name ended by a NUL.
  const TEncContainerRecord* mp4 = find("MMP4");
  ASSERT_GT(mp4->AudioCount, 0);
  EXPECT_EQ(mp4->AudioEncoders[0]->Code, FourCCOf("MAAC"));
  EXPECT_EQ(UnicodeString(mp4->AudioEncoders[0]->Name), u"AAC");

  // Started once: a second start answers at once, with the same table.
  EXPECT_EQ(library.Start(), 1);
  EXPECT_EQ(library.GetEncoderTable(), table);
  library.Stop();
  EXPECT_EQ(library.GetEncoderTable(), nullptr);
  EXPECT_EQ(library.Start(), 1);
  EXPECT_NE(library.GetEncoderTable(), nullptr);
  library.Unload();
  EXPECT_FALSE(library.Loaded());
  EXPECT_EQ(library.GetEncoderTable(), nullptr);
}

TEST(EncoderLibrary, MissingModuleRaisesTheSystemErrorWithItsName) {
  TEncoderLibrary library(ComMgrProgramFolder() + u"missing/QZ_EncMgr.so");
  try {
    library.Start();
    FAIL() << "no error";
  } catch (const EOSError& e) {
    const std::string text = UTF8Encode(e.Message());
    EXPECT_EQ(text.rfind("System Error.  Code: 2.\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("No such file"), std::string::npos) << text;  // the loader's words
    EXPECT_EQ(text.substr(text.size() - 14), "\r\nQZ_EncMgr.so") << text;
  }
  EXPECT_FALSE(library.Loaded());
}

TEST(EncoderLibrary, ModuleWithoutTheEntryPointsStartsNothing) {
  TEncoderLibrary library(ComMgrProgramFolder() + NvLogModuleName);
  EXPECT_EQ(library.Start(), 0);
  EXPECT_TRUE(library.Loaded());
  EXPECT_EQ(library.GetEncoderTable(), nullptr);
}

}  // namespace
