#pragma once
// A blank slide's stored fill as the pixel module fills it: fill type 3 is
// a gradient of the three colours, 2 (kept by older projects) a gradient of
// the first two, any other type colour 1 alone; directions are the twelve
// patterns. The model's pictures, the renderer's frames and the photo
// editor's library all go through here, so they agree.
//
// Pure; any thread.
#include <cstdint>

#include "filters/PhotoFilters.h"

namespace filters {

inline TFill BlankFillOf(std::uint32_t color1, std::uint32_t color2, std::uint32_t color3, int direction,
                         int fillType) {
  TFill fill;
  fill.Direction = direction;
  fill.Colors[0] = color1;
  fill.Colors[1] = color2;
  fill.Colors[2] = color3;
  fill.Type = fillType == 2 || fillType == 3 ? TFillType::Gradient : TFillType::Solid;
  if (fillType == 2) {
    // Colour 2 at the far end, the middle half way to it.
    std::uint32_t middle = 0;
    for (int shift = 0; shift < 32; shift += 8)
      middle |= ((((color1 >> shift) & 0xFFu) + ((color2 >> shift) & 0xFFu) + 1) / 2) << shift;
    fill.Colors[1] = middle;
    fill.Colors[2] = color2;
  }
  return fill;
}

// Fills a whole buffer with the slide's fill.
inline void FillBlankPicture(std::uint32_t color1, std::uint32_t color2, std::uint32_t color3, int direction,
                             int fillType, const TPixelBuffer& buffer) {
  FillBlank(BlankFillOf(color1, color2, color3, direction, fillType), buffer, WholePicture(buffer));
}

}  // namespace filters
