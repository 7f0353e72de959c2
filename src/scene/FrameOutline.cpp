/*
 * Zeroes picture pixels inwards from both ends of each row, then of each column, reading the
 * frame's alpha to know where to stop.
 */
#include "scene/FrameOutline.h"

namespace render {

void ClearOutsideFrameOutline(std::uint32_t* picture, std::ptrdiff_t pictureStride, const std::uint32_t* frame,
                              std::ptrdiff_t frameStride, int width, int height) {
  if (!picture || !frame || width <= 0 || height <= 0) return;
  auto out = [&](int x, int y) -> std::uint32_t& {
    // Strides count bytes, so the row offset is added before indexing pixels.
    return reinterpret_cast<std::uint32_t*>(reinterpret_cast<unsigned char*>(picture) + y * pictureStride)[x];
  };
  auto opaque = [&](int x, int y) {
    const std::uint32_t p =
        reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const unsigned char*>(frame) + y * frameStride)[x];
    return (p >> 24) >= 128;
  };
  // Both walks include the middle, so a line without an opaque pixel is cleared whole: width 5
  // gives 0 to 2 and 4 to 2.
  const int midX = width / 2, midY = height / 2;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x <= midX && x < width && !opaque(x, y); ++x) out(x, y) = 0;
    for (int x = width - 1; x >= midX && !opaque(x, y); --x) out(x, y) = 0;
  }
  for (int x = 0; x < width; ++x) {
    for (int y = 0; y <= midY && y < height && !opaque(x, y); ++y) out(x, y) = 0;
    for (int y = height - 1; y >= midY && !opaque(x, y); --y) out(x, y) = 0;
  }
}

}  // namespace render
