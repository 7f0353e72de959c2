// The owners of the media libraries' handles give back exactly what they
// hold: once when they go, nothing when moved from, and never again for what
// they released.
#include "mediatime/MediaOwners.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/buffer.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

#include "TestSupport.h"
#include "mediatime/LateStartClip.h"

namespace {

using namespace media;

// An owner made by `make` refers to `buffer` once: moved, the reference
// moves with it; dropped or reset, it is given back exactly once.
template <class Make>
void ExpectGivesBackItsReference(AVBufferRef* buffer, Make make) {
  const int before = av_buffer_get_ref_count(buffer);
  {
    auto owner = make(buffer);
    ASSERT_TRUE(owner);
    EXPECT_EQ(av_buffer_get_ref_count(buffer), before + 1);
    auto moved = std::move(owner);
    EXPECT_FALSE(owner);
    EXPECT_EQ(av_buffer_get_ref_count(buffer), before + 1);
  }
  EXPECT_EQ(av_buffer_get_ref_count(buffer), before);
  auto released = make(buffer);
  released.reset();
  EXPECT_FALSE(released);
  EXPECT_EQ(av_buffer_get_ref_count(buffer), before);
}

TEST(MediaOwners, FramesPacketsAndCodecContextsGiveBackTheBuffersTheyReferTo) {
  AVBufferRef* buffer = av_buffer_alloc(64);
  ASSERT_NE(buffer, nullptr);
  {
    SCOPED_TRACE("frame");
    ExpectGivesBackItsReference(buffer, [](AVBufferRef* b) {
      FramePtr frame(av_frame_alloc());
      frame->buf[0] = av_buffer_ref(b);
      return frame;
    });
  }
  {
    SCOPED_TRACE("packet");
    ExpectGivesBackItsReference(buffer, [](AVBufferRef* b) {
      PacketPtr packet(av_packet_alloc());
      packet->buf = av_buffer_ref(b);
      return packet;
    });
  }
  {
    SCOPED_TRACE("codec context");
    ExpectGivesBackItsReference(buffer, [](AVBufferRef* b) {
      CodecContextPtr codec(avcodec_alloc_context3(avcodec_find_decoder(AV_CODEC_ID_MPEG2VIDEO)));
      codec->hw_device_ctx = av_buffer_ref(b);
      return codec;
    });
  }
  EXPECT_EQ(av_buffer_get_ref_count(buffer), 1);
  av_buffer_unref(&buffer);
}

// A pool lives on while a buffer taken from it is out, and is freed once
// when both the owner and the buffer are gone, in either order.
TEST(MediaOwners, BufferPoolIsFreedOnceItsLastBufferReturns) {
  static int freed;
  auto alloc = [](void*, size_t size) { return av_buffer_alloc(size); };
  auto onFree = [](void*) { ++freed; };
  const struct {
    const char* Name;
    bool BufferOut;  // a buffer is still held when the owner goes
  } cases[] = {{"no buffer out", false}, {"a buffer out", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    freed = 0;
    AVBufferRef* taken = nullptr;
    {
      BufferPoolPtr pool(av_buffer_pool_init2(32, nullptr, alloc, onFree));
      ASSERT_TRUE(pool);
      taken = av_buffer_pool_get(pool.get());
      ASSERT_NE(taken, nullptr);
      if (!c.BufferOut) av_buffer_unref(&taken);
      BufferPoolPtr moved = std::move(pool);
      EXPECT_EQ(freed, 0);
    }
    EXPECT_EQ(freed, c.BufferOut ? 0 : 1);
    av_buffer_unref(&taken);
    EXPECT_EQ(freed, 1);
  }
}

// How many of this process's descriptors are open on the file.
int OpenOn(const std::string& file) {
  namespace fs = std::filesystem;
  const fs::path target = fs::canonical(file);
  int n = 0;
  std::error_code ec;
  for (fs::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code linkError;
    if (fs::read_symlink(it->path(), linkError) == target) ++n;
  }
  return n;
}

// A file opened for reading is closed once, when its owner goes.
TEST(MediaOwners, InputFileIsClosedOnce) {
  testsupport::TTempFolder dir{"lumivo-media"};
  const UnicodeString path = dir.WSub("clip.ts");
  ASSERT_TRUE(mediatest::MakeLateStartClip(path, "mpegts", 0));
  const std::string file = UTF8Encode(path);
  auto open = [&] {
    InputFilePtr opened;
    EXPECT_GE(OpenInputFile(opened, file.c_str()), 0);
    return opened;
  };
  ASSERT_EQ(OpenOn(file), 0);
  {
    InputFilePtr owner = open();
    ASSERT_TRUE(owner);
    EXPECT_EQ(OpenOn(file), 1);
    InputFilePtr moved = std::move(owner);
    EXPECT_FALSE(owner);
    EXPECT_EQ(OpenOn(file), 1);
  }
  EXPECT_EQ(OpenOn(file), 0);
  InputFilePtr released = open();
  ASSERT_TRUE(released);
  released.reset();
  EXPECT_EQ(OpenOn(file), 0);
  // Opening again into an owner closes what it held; a file that cannot be
  // opened leaves the owner empty.
  InputFilePtr reused = open();
  ASSERT_EQ(OpenInputFile(reused, file.c_str()), 0);
  EXPECT_EQ(OpenOn(file), 1);
  EXPECT_LT(OpenInputFile(reused, dir.Sub("missing.ts").c_str()), 0);
  EXPECT_FALSE(reused);
  EXPECT_EQ(OpenOn(file), 0);
}

// A file being written has its output closed (what it buffered reaches the
// disk) when the owner goes; an output the writer closed itself is left.
TEST(MediaOwners, OutputFileClosesAnOutputStillOpen) {
  testsupport::TTempFolder dir{"lumivo-media"};
  const struct {
    const char* Name;
    bool ClosedByWriter;
  } cases[] = {{"still open", false}, {"closed by the writer", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string file = dir.Sub(c.ClosedByWriter ? "closed.ts" : "open.ts");
    AVFormatContext* made = nullptr;
    ASSERT_GE(avformat_alloc_output_context2(&made, nullptr, "mpegts", file.c_str()), 0);
    OutputFilePtr owner(made);
    ASSERT_GE(avio_open(&owner->pb, file.c_str(), AVIO_FLAG_WRITE), 0);
    const unsigned char bytes[100] = {0x47};
    avio_write(owner->pb, bytes, sizeof bytes);
    if (c.ClosedByWriter) avio_closep(&owner->pb);
    EXPECT_EQ(std::filesystem::file_size(file), c.ClosedByWriter ? sizeof bytes : 0u);
    {
      OutputFilePtr moved = std::move(owner);
      EXPECT_FALSE(owner);
    }
    EXPECT_EQ(std::filesystem::file_size(file), sizeof bytes);
  }
}

// The handles that are not shared are freed by their owners; the sanitizer
// builds catch a wrong or repeated release here. A cached scaler handed back
// and taken again, as the renderer does for each frame, is freed once.
TEST(MediaOwners, ScalersAndResamplersAreFreedOnce) {
  ScalerPtr scaler(sws_getContext(16, 16, AV_PIX_FMT_YUV420P, 8, 8, AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr,
                                  nullptr, nullptr));
  ASSERT_TRUE(scaler);
  SwsContext* const first = scaler.get();
  scaler.reset(sws_getCachedContext(scaler.release(), 16, 16, AV_PIX_FMT_YUV420P, 8, 8, AV_PIX_FMT_RGB32,
                                    SWS_BILINEAR, nullptr, nullptr, nullptr));
  EXPECT_EQ(scaler.get(), first);  // the same size: the same scaler
  scaler.reset(sws_getCachedContext(scaler.release(), 32, 32, AV_PIX_FMT_YUV420P, 8, 8, AV_PIX_FMT_RGB32,
                                    SWS_BILINEAR, nullptr, nullptr, nullptr));
  ASSERT_TRUE(scaler);
  ScalerPtr moved = std::move(scaler);
  EXPECT_FALSE(scaler);

  AVChannelLayout stereo;
  av_channel_layout_default(&stereo, 2);
  SwrContext* made = nullptr;
  ASSERT_GE(swr_alloc_set_opts2(&made, &stereo, AV_SAMPLE_FMT_FLT, 48000, &stereo, AV_SAMPLE_FMT_S16, 44100, 0,
                                nullptr),
            0);
  ResamplerPtr resampler(made);
  EXPECT_GE(swr_init(resampler.get()), 0);
  ResamplerPtr kept = std::move(resampler);
  EXPECT_FALSE(resampler);
  kept.reset();
  EXPECT_FALSE(kept);
}

}  // namespace
