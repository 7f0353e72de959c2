// A video clip's crop and filters (the pixel module's, as the editors show
// them). Decoded pictures are shared between the drawing threads, so both
// work on a private copy.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/RenderInternal.h"

namespace render {

// Crop edges are fractions of the picture, scaled by its width and height. The caller owns the
// result, which is null when the source has no pixels or the new surface can't be made.
TSurfacePtr CroppedCopy(cairo_surface_t* s, const TRectF& crop) {
  cairo_surface_flush(s);
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  // Edges round outwards: at width 100, Left 0.255 gives x0 = 25 and Right 0.505 gives x1 = 51, so
  // 26 columns. The upper limit w - 1 leaves room for one column even when Left is 1.0.
  const int x0 = std::clamp(int(std::floor(crop.Left * w)), 0, std::max(0, w - 1));
  const int y0 = std::clamp(int(std::floor(crop.Top * h)), 0, std::max(0, h - 1));
  const int x1 = std::clamp(int(std::ceil(crop.Right * w)), x0 + 1, std::max(x0 + 1, w));
  const int y1 = std::clamp(int(std::ceil(crop.Bottom * h)), y0 + 1, std::max(y0 + 1, h));
  CairoSurfacePtr out(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, x1 - x0, y1 - y0));
  if (cairo_surface_status(out.get()) != CAIRO_STATUS_SUCCESS || w <= 0 || h <= 0) return nullptr;
  const unsigned char* src = cairo_image_surface_get_data(s);
  unsigned char* dst = cairo_image_surface_get_data(out.get());
  const int srcStride = cairo_image_surface_get_stride(s), dstStride = cairo_image_surface_get_stride(out.get());
  // Rows are copied one by one because the two strides differ. The 4 is bytes per pixel, so the
  // source must be a 32-bit format.
  for (int y = y0; y < y1; ++y)
    std::memcpy(dst + std::ptrdiff_t(y - y0) * dstStride, src + std::ptrdiff_t(y) * srcStride + std::ptrdiff_t(x0) * 4,
                std::size_t(x1 - x0) * 4);
  cairo_surface_mark_dirty(out.get());
  return TSurfacePtr(std::move(out));
}

// Changes the surface's own pixels in place. The flush ends pending cairo drawing before direct
// access, and mark_dirty makes cairo drop anything cached from the old pixels.
void ApplyVideoFilters(cairo_surface_t* s, const filters::TFilterSettings& settings) {
  if (!filters::AnyOn(settings)) return;
  cairo_surface_flush(s);
  const filters::TPixelBuffer px{cairo_image_surface_get_data(s), cairo_image_surface_get_width(s),
                                 cairo_image_surface_get_height(s), cairo_image_surface_get_stride(s)};
  if (!px.Data) return;
  filters::ApplyFilters(settings, px, filters::WholePicture(px));
  cairo_surface_mark_dirty(s);
}

void CorrectRedEyes(cairo_surface_t* s, const std::vector<filters::TRedEyePart>& eyes, Integer rotateFlip,
                    const TRectF& shown) {
  if (eyes.empty()) return;
  cairo_surface_flush(s);
  const filters::TPixelBuffer px{cairo_image_surface_get_data(s), cairo_image_surface_get_width(s),
                                 cairo_image_surface_get_height(s), cairo_image_surface_get_stride(s)};
  if (!px.Data) return;
  // The edges of shown go on as they came, not turned into pixels as in CroppedCopy.
  filters::CorrectRedEyeParts(px, eyes, int(rotateFlip), shown.Left, shown.Top, shown.Right, shown.Bottom);
  cairo_surface_mark_dirty(s);
}

}  // namespace render
