// FFmpeg is mapped into a process only once it is called: a process of the
// layers starts without it, and the first call opens the one library that
// function lives in.
#include "mediatime/FFmpegLibraries.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

#include <gtest/gtest.h>

#include "platform/rtl/MappedLibraries.h"

namespace {

TEST(FFmpegLibraries, EachLibraryIsOpenedByTheFirstCallIntoIt) {
  using media::FFmpegLibrary;
  using media::FFmpegLibraryLoaded;
  ASSERT_FALSE(LibraryMapped("libavformat.so")) << "FFmpeg came with the process";
  ASSERT_FALSE(LibraryMapped("libavutil.so"));
  EXPECT_FALSE(FFmpegLibraryLoaded(FFmpegLibrary::Util));

  AVFrame* frame = av_frame_alloc();
  ASSERT_NE(frame, nullptr);
  av_frame_free(&frame);
  EXPECT_EQ(frame, nullptr);
  EXPECT_TRUE(FFmpegLibraryLoaded(FFmpegLibrary::Util));
  EXPECT_TRUE(LibraryMapped("libavutil.so"));
  EXPECT_FALSE(FFmpegLibraryLoaded(FFmpegLibrary::Format));
  EXPECT_FALSE(LibraryMapped("libavformat.so")) << "a utility call opened the container library too";

  const AVOutputFormat* mp4 = av_guess_format("mp4", nullptr, nullptr);
  ASSERT_NE(mp4, nullptr);
  EXPECT_STREQ(mp4->name, "mp4");
  EXPECT_TRUE(FFmpegLibraryLoaded(FFmpegLibrary::Format));
  EXPECT_TRUE(LibraryMapped("libavformat.so"));
}

}  // namespace
