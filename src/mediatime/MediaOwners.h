#pragma once
// Owners for the handles of the media libraries: files opened for reading
// and files being written, codec contexts, frames, packets, picture scalers,
// sound resamplers and buffer pools. Each owner is a std::unique_ptr that
// gives its handle back to the library when it goes. Members that own
// handles taken from one another are declared in the order they are made
// (the file first, then its codec context, packets and frames), so that they
// go in the reverse order, the file last; a class that closes them before it
// goes resets them in that same order. An owner belongs to the thread that
// uses the handle, as the handle does; a frame or packet that refers to a
// shared buffer owns one reference to it, which goes with the owner.
//
// The types are only declared here, so including this costs no library
// header; the release functions live in MediaOwners.cpp.
#include <memory>

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;
struct SwrContext;
struct AVBufferPool;

namespace media {

// Gives a handle back to its library; nil is never passed.
struct MediaHandleRelease {
  void operator()(AVCodecContext* p) const noexcept;
  void operator()(AVFrame* p) const noexcept;
  void operator()(AVPacket* p) const noexcept;
  void operator()(SwsContext* p) const noexcept;
  void operator()(SwrContext* p) const noexcept;
  // A pool lives on until the last buffer taken from it comes back.
  void operator()(AVBufferPool* p) const noexcept;
};

// A file opened for reading (avformat_open_input): closed with its reader.
struct InputFileRelease {
  void operator()(AVFormatContext* p) const noexcept;
};

// A file being written (avformat_alloc_output_context2): its output, when
// still open, is closed (flushing what it holds) before the context is
// freed. Writing the trailer stays the writer's job: a file given up
// half-written gets none.
struct OutputFileRelease {
  void operator()(AVFormatContext* p) const noexcept;
};

using InputFilePtr = std::unique_ptr<AVFormatContext, InputFileRelease>;
using OutputFilePtr = std::unique_ptr<AVFormatContext, OutputFileRelease>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, MediaHandleRelease>;
using FramePtr = std::unique_ptr<AVFrame, MediaHandleRelease>;
using PacketPtr = std::unique_ptr<AVPacket, MediaHandleRelease>;
using ScalerPtr = std::unique_ptr<SwsContext, MediaHandleRelease>;
using ResamplerPtr = std::unique_ptr<SwrContext, MediaHandleRelease>;
using BufferPoolPtr = std::unique_ptr<AVBufferPool, MediaHandleRelease>;

// While one lives, the library's log says nothing of what this thread
// does (a muxer tried out, whose refusal of a codec is the answer; a damaged
// sound surveyed, whose decoder would complain of every damaged frame, at
// a cost like decoding's): other threads log as before. Nests.
class TQuietMediaLog {
public:
  TQuietMediaLog();
  ~TQuietMediaLog();
  TQuietMediaLog(const TQuietMediaLog&) = delete;
  TQuietMediaLog& operator=(const TQuietMediaLog&) = delete;

private:
  bool was_;
};

// Opens the file at path (UTF-8) for reading into file, which gives back
// what it held first; libavformat's code, negative when the file cannot be
// opened (file is then empty).
int OpenInputFile(InputFilePtr& file, const char* path);
// The same, with libavformat's interrupt callback (asked before each read
// of the file's bytes: true stops the read) set before it opens the file.
int OpenInputFile(InputFilePtr& file, const char* path, int (*interrupt)(void*), void* opaque);

}  // namespace media
