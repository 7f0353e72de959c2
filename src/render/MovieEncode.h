#pragma once
// A slideshow range encoded into a movie file with FFmpeg: frames from the
// renderer (several threads), the mixed sound, the container and the two
// encoders the output settings record names (its codes, looked up in the
// shared code table, core/EncoderCodes.h; see
// docs/formats/movie-maker.md):
//   - the DVD record (container "mpg2", Format 8): a DVD program stream, PAL
//     720x576 at 25 fps or NTSC 720x480 at 30000/1001, 4:3 or 16:9 in the
//     stream, the video and sound within DVD limits;
//   - any other container: a file of the record's size and rate.
// A code the table lacks, an encoder this build lacks or a pair the
// container cannot hold is refused before anything is written. The movie is
// written under a temporary name beside the output file and renamed only
// when it is complete. Frames are laid out in the shape the movie is shown
// at and drawn straight into the output's pixels, so that a DVD's wide
// pixels (or any display aspect the record asks for) show pictures in their
// true shape without a scaling step.
#include <functional>
#include <string>

#include "render/AudioMix.h"
#include "render/SlideshowRender.h"
#include "core/OutputEncodeParams.h"

namespace render {

struct TMovieFormat {
  bool Dvd = false;
  // The record's codes, and what the code table makes of them (empty: the
  // table has no such code).
  Cardinal Container = 0, VideoCode = 0, AudioCode = 0;
  Integer FormatCode = 0;
  std::string Muxer;         // libavformat muxer name
  std::string VideoCodec;    // libavcodec encoder name
  std::string AudioCodec;
  Integer Width = 0, Height = 0;
  Int64 RateNum = 25, RateDen = 1;
  Integer DisplayAspectNum = 0, DisplayAspectDen = 0;  // 0: square pixels
  Integer VideoBitrate = 0, MaxVideoBitrate = 0;
  Integer SampleRate = 48000, Channels = 2, AudioBitrate = 128000;
  Integer ResizeMode = 1;
  Integer Gop = 12;
};

// What the record means for an output file. Codes the table lacks and a
// frame rate the encoders cannot take are kept (no muxer or encoder name, no
// rate 0 / 0) for CheckMovieFormat to refuse.
TMovieFormat FormatFromParams(const TOutputEncodeParams& params);
// Frame rates an output may have, frames a second.
inline constexpr Integer kMinFrameRate = 1, kMaxFrameRate = 240;
// The frame rate as a fraction: 29.97 is 30000/1001, 23.976 24000/1001,
// 59.94 60000/1001, other rates to within 1/1000; 0 / 0 for a rate outside
// kMinFrameRate to kMaxFrameRate (or not a number).
void FrameRateFraction(double rate, Int64& num, Int64& den);
// Whether a movie of the format can be made: codes the table knows,
// encoders this build has, a container that holds both, a frame rate of
// kMinFrameRate to kMaxFrameRate; error says what is wrong, naming the codes
// and FFmpeg's names.
bool CheckMovieFormat(const TMovieFormat& format, UnicodeString& error);

// Threads each movie may use, for the whole process: drawing threads (where
// the caller of RunMovieJob names none) and the video encoder's own. 0, the
// program's setting, never changed by it, lets the machine's cores decide.
// A process that makes many small movies side by side on a busy machine
// sets small fixed numbers: the threads and the frames each keeps in flight
// then cost more in memory traffic than they win. Read when an encoding
// starts; any thread may set it.
struct TMovieThreads {
  Integer Drawing = 0, Encoder = 0;
};
void SetMovieThreads(const TMovieThreads& threads);
TMovieThreads MovieThreads();

// What a running encoding asks of its owner.
struct TMovieJobHooks {
  // Called between frames: true stops the encoding (nothing is left under
  // the output name). It may block while the encoding is paused.
  std::function<bool()> ShouldStop;
  // The percentage of the range done, each time it changes (0 to 100).
  std::function<void(Integer)> Progress;
  // Every frame encoded, for a preview (may be empty): the output's pixels,
  // which need not be square (its ShownWidth x ShownHeight is its shape).
  std::function<void(const TFrame&)> Frame;
  // When the encoding failed on a sound (a song, a voice-over, a clip's own
  // sound, a menu's music): its file, and the stretch of it used that could
  // not be decoded (empty when the file could not be opened or read).
  std::function<void(const TUndecodedClip&)> SoundFailed;
  // When the encoding failed on a video clip's pictures: its file, and the
  // stretch of the part used that the file gives no frames for.
  std::function<void(const TMissingPictures&)> PicturesFailed;
};

// DiskFull: failed because the file system holding the movie is full;
// FolderGone: the movie's folder does not exist (or went away while the
// movie was made: noticed when the next percent is done) or cannot be
// written; NameTooLong: the movie's file name is longer than the file
// system takes. Like any failure, nothing is left under the output name or
// beside it.
enum class TMovieJobResult { Done, Stopped, Failed, DiskFull, FolderGone, NameTooLong };

// Encodes [rangeStart, rangeStop) of the plan into outputPath. A stop before
// the range's end is clamped to the slideshow's duration.
TMovieJobResult RunMovieJob(std::shared_ptr<const TSlideshowPlan> plan, const TMovieFormat& format,
                            TMediaTime rangeStart, TMediaTime rangeStop, const UnicodeString& outputPath,
                            const TMovieJobHooks& hooks, UnicodeString& error, Integer threads = 0);

}  // namespace render
