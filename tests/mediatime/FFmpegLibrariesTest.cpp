// FFmpeg is mapped into a process only once it is called: a process of the
// layers starts without it, and the first call opens the one library that
// function lives in.
#include "mediatime/FFmpegLibraries.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

#include <gtest/gtest.h>
#include <link.h>

#include <string>

namespace {

bool Mapped(const std::string& name) {
  struct Search {
    std::string name;
    bool found = false;
  } search{name};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* s = static_cast<Search*>(data);
        if (info->dlpi_name && std::string(info->dlpi_name).find(s->name) != std::string::npos) s->found = true;
        return 0;
      },
      &search);
  return search.found;
}

TEST(FFmpegLibraries, EachLibraryIsOpenedByTheFirstCallIntoIt) {
  using media::FFmpegLibrary;
  using media::FFmpegLibraryLoaded;
  ASSERT_FALSE(Mapped("libavformat.so")) << "FFmpeg came with the process";
  ASSERT_FALSE(Mapped("libavutil.so"));
  EXPECT_FALSE(FFmpegLibraryLoaded(FFmpegLibrary::Util));

  AVFrame* frame = av_frame_alloc();
  ASSERT_NE(frame, nullptr);
  av_frame_free(&frame);
  EXPECT_EQ(frame, nullptr);
  EXPECT_TRUE(FFmpegLibraryLoaded(FFmpegLibrary::Util));
  EXPECT_TRUE(Mapped("libavutil.so"));
  EXPECT_FALSE(FFmpegLibraryLoaded(FFmpegLibrary::Format));
  EXPECT_FALSE(Mapped("libavformat.so")) << "a utility call opened the container library too";

  const AVOutputFormat* mp4 = av_guess_format("mp4", nullptr, nullptr);
  ASSERT_NE(mp4, nullptr);
  EXPECT_STREQ(mp4->name, "mp4");
  EXPECT_TRUE(FFmpegLibraryLoaded(FFmpegLibrary::Format));
  EXPECT_TRUE(Mapped("libavformat.so"));
}

}  // namespace
