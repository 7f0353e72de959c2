#pragma once
// The outline of a decorative frame picture (a DVD menu's thumbnail frame):
// what lies outside it is cleared from the picture the frame borders, so a
// thumbnail shows only within the frame's outer edge (inside an oval frame,
// not in its corners). The menu designer and the menu renderer both cut a
// frame's thumbnail with it, so the disc shows what the designer showed.
//
// Pictures are 32-bit pixels, alpha in the top byte (0xAARRGGBB in native
// order, premultiplied or not). Pure function; any thread.
#include <cstddef>
#include <cstdint>

namespace render {

// Every pixel of picture that lies outside the outer outline of frame (both
// width x height, rows stride bytes apart) becomes 0, transparent. Outside
// means: reached from an edge of a row or a column, walking towards its
// middle, before the first pixel whose frame alpha is 128 or more.
void ClearOutsideFrameOutline(std::uint32_t* picture, std::ptrdiff_t pictureStride, const std::uint32_t* frame,
                              std::ptrdiff_t frameStride, int width, int height);

}  // namespace render
