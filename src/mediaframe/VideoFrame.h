#pragma once
// One picture of a video file, decoded with FFmpeg: the project model's
// frame pictures (a clip's picture at a time) and the file lists' video
// thumbnails (the frame that stands for a clip) both come from here, so a
// clip shows the same frame in both. Times are times of the clip, counted
// from the file's start as the renderer counts them (FileTime.h).
//
// Plain functions; each call opens the file on its own and is safe on any
// thread. Texts of failures are UTF-8.
#include <cstdint>
#include <string>
#include <vector>

#include "companions/include/NvBase_TLB.h"

namespace media {

// 32-bit pixels, B, G, R, unused bytes in memory, rows of Width * 4 bytes.
struct TVideoFrame {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint8_t> Pixels;
  // The file's length as its container gives it (0 when unknown).
  TMediaTime Length = 0;
};

// The last frame that starts at or before time (the last of the file when
// the time is past its end), scaled to fit maxWidth x maxHeight keeping its
// shape when it is larger (0, 0: not scaled). False with a reason when the
// file cannot be opened, has no decodable video or no frame decodes.
bool DecodeVideoFrame(const std::string& pathUtf8, TMediaTime time, int maxWidth, int maxHeight,
                      TVideoFrame& frame, std::string& error);

// Where a clip's thumbnail is taken: a tenth of its length, at most 10 s in
// (0 when the length is unknown).
TMediaTime ThumbnailFrameTime(TMediaTime length);
// The frame at ThumbnailFrameTime of the file's length.
bool DecodeThumbnailFrame(const std::string& pathUtf8, int maxWidth, int maxHeight, TVideoFrame& frame,
                          std::string& error);

}  // namespace media
