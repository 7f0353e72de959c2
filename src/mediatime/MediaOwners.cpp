/*
 * Releases FFmpeg handles for their owners, opens input files into an owner and mutes FFmpeg's log
 * per thread. One process-wide log callback reads a flag of the thread that logs, which
 * TQuietMediaLog sets and later puts back.
 */
#include "mediatime/MediaOwners.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
#include <libavutil/log.h>
}

#include <cstdarg>
#include <mutex>

namespace media {

namespace {

thread_local bool tQuiet = false;

// The library's log passes through this, installed once.
void QuietLog(void* avcl, int level, const char* fmt, va_list args) {
  // A thread the library starts itself has its own flag, false at first, so its messages still
  // come through.
  if (!tQuiet) av_log_default_callback(avcl, level, fmt, args);
}

}  // namespace

// Keeps the flag as found: an inner one finds true and puts true back, so the log speaks again
// only when the outermost goes.
TQuietMediaLog::TQuietMediaLog() : was_(tQuiet) {
  static std::once_flag installed;
  std::call_once(installed, [] { av_log_set_callback(&QuietLog); });
  tQuiet = true;
}

TQuietMediaLog::~TQuietMediaLog() { tQuiet = was_; }

void MediaHandleRelease::operator()(AVCodecContext* p) const noexcept { avcodec_free_context(&p); }
void MediaHandleRelease::operator()(AVFrame* p) const noexcept { av_frame_free(&p); }
void MediaHandleRelease::operator()(AVPacket* p) const noexcept { av_packet_free(&p); }
void MediaHandleRelease::operator()(SwsContext* p) const noexcept { sws_freeContext(p); }
void MediaHandleRelease::operator()(SwrContext* p) const noexcept { swr_free(&p); }
void MediaHandleRelease::operator()(AVBufferPool* p) const noexcept { av_buffer_pool_uninit(&p); }

void InputFileRelease::operator()(AVFormatContext* p) const noexcept { avformat_close_input(&p); }

int OpenInputFile(InputFilePtr& file, const char* path) { return OpenInputFile(file, path, nullptr, nullptr); }

int OpenInputFile(InputFilePtr& file, const char* path, int (*interrupt)(void*), void* opaque) {
  file.reset();
  AVFormatContext* opened = nullptr;
  if (interrupt) {
    // Made here only so that the callback is in place while the opening itself reads; given null,
    // avformat_open_input makes its own context.
    opened = avformat_alloc_context();
    if (!opened) return AVERROR(ENOMEM);
    opened->interrupt_callback = {interrupt, opaque};
  }
  const int rc = avformat_open_input(&opened, path, nullptr, nullptr);
  file.reset(opened);  // nil when it failed: the library freed what it had made
  return rc;
}

void OutputFileRelease::operator()(AVFormatContext* p) const noexcept {
  // avformat_free_context does not close pb, so this comes first.
  if (p->pb) avio_closep(&p->pb);
  avformat_free_context(p);
}

}  // namespace media
