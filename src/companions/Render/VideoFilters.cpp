// A video clip's crop and filters, applied to each decoded picture before it
// is turned and fitted into the frame. Decoded pictures are shared between
// the drawing threads, so both work on a private copy.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "companions/Render/RenderInternal.h"

namespace render {

namespace {

// Cairo stores ARGB32 as a native 32-bit word, so the byte offsets used below hold only in this
// byte order.
static_assert(std::endian::native == std::endian::little, "pixels are read as B, G, R, A bytes");

// Clamping comes before the cast, since converting a double outside the byte's range is undefined.
// Adding 0.5 then rounds: 127.5 gives 128, and 255.5 still truncates to 255.
inline std::uint8_t Clamp8(double v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0) + 0.5); }

// A view that owns nothing; the surface must outlive it. Stride is in bytes and may exceed Width *
// 4.
struct TPixels {
  std::uint8_t* Data;
  int Width, Height, Stride;
  std::uint8_t* Row(int y) const { return Data + std::ptrdiff_t(y) * Stride; }
};

// Three box blurs of the radius over every channel (near enough a gaussian).
void BoxBlur(const TPixels& px, int radius) {
  if (radius <= 0 || px.Width <= 0 || px.Height <= 0) return;
  const int n = std::max(px.Width, px.Height);
  // One buffer serves rows and columns alike, hence the longer side.
  std::vector<std::uint8_t> line(std::size_t(n) * 4);
  const int window = 2 * radius + 1;
  auto pass = [&](std::uint8_t* first, int count, std::ptrdiff_t step) {
    // The line is copied out first because results are written in place while the sliding sum
    // still needs the old values.
    for (int i = 0; i < count; ++i) std::memcpy(&line[std::size_t(i) * 4], first + i * step, 4);
    for (int c = 0; c < 4; ++c) {
      int sum = 0;
      // Beyond the ends the edge pixel repeats. For 10, 20, 60 and radius 1 the first sum is 10 +
      // 10 + 20 = 40, giving 13; the next drops a 10 and adds 60, so 90 gives 30.
      for (int i = -radius; i <= radius; ++i) sum += line[std::size_t(std::clamp(i, 0, count - 1)) * 4 + c];
      for (int i = 0; i < count; ++i) {
        first[i * step + c] = static_cast<std::uint8_t>(sum / window);
        const int out = std::clamp(i - radius, 0, count - 1), in = std::clamp(i + radius + 1, 0, count - 1);
        // Sliding the sum makes the cost per pixel independent of the radius.
        sum += line[std::size_t(in) * 4 + c] - line[std::size_t(out) * 4 + c];
      }
    }
  };
  for (int round = 0; round < 3; ++round) {
    for (int y = 0; y < px.Height; ++y) pass(px.Row(y), px.Width, 4);
    // A column is the same pass with the stride as its step.
    for (int x = 0; x < px.Width; ++x) pass(px.Data + std::ptrdiff_t(x) * 4, px.Height, px.Stride);
  }
}

std::vector<std::uint8_t> Copy(const TPixels& px) {
  // Row padding is copied too, so the picture's stride also addresses the copy.
  std::vector<std::uint8_t> copy(std::size_t(px.Stride) * std::size_t(px.Height));
  std::memcpy(copy.data(), px.Data, copy.size());
  return copy;
}

// Each colour channel through f(channel index 0 red .. 2 blue, r, g, b).
template <class F>
void PerPixel(const TPixels& px, F&& f) {
  for (int y = 0; y < px.Height; ++y) {
    std::uint8_t* p = px.Row(y);
    for (int x = 0; x < px.Width; ++x, p += 4) {
      // Native 0xAARRGGBB in memory order on a little-endian machine: B G R A.
      double r = p[2], g = p[1], b = p[0];
      // f gets references to all three channels and changes them in place; alpha is never touched.
      f(r, g, b);
      p[2] = Clamp8(r);
      p[1] = Clamp8(g);
      p[0] = Clamp8(b);
    }
  }
}

// Works in place. What P holds depends on the kind, and each use clamps it to its own range.
void Apply(const TPixels& px, const TPlanFilter& f) {
  const double a = f.P[0], b = f.P[1], c = f.P[2];
  // Radii are given for a picture 720 pixels wide.
  const double scale = px.Width / 720.0;
  switch (f.Kind) {
    case TVideoFilterKind::Brightness:
      PerPixel(px, [add = std::clamp(a, -1.0, 1.0) * 255](double& r, double& g, double& bl) {
        r += add;
        g += add;
        bl += add;
      });
      break;
    case TVideoFilterKind::Contrast:
      PerPixel(px, [k = std::clamp(a, 0.0, 2.0)](double& r, double& g, double& bl) {
        // 128 is the fixed point: at k = 1.5 a value of 200 becomes 236 and 50 becomes 11, while k
        // = 0 leaves flat grey.
        r = 128 + (r - 128) * k;
        g = 128 + (g - 128) * k;
        bl = 128 + (bl - 128) * k;
      });
      break;
    case TVideoFilterKind::Saturation:
      PerPixel(px, [k = std::clamp(a, 0.0, 2.0)](double& r, double& g, double& bl) {
        // The weights add up to 1, so greys keep their value whatever k is.
        const double y = 0.299 * r + 0.587 * g + 0.114 * bl;
        r = y + (r - y) * k;
        g = y + (g - y) * k;
        bl = y + (bl - y) * k;
      });
      break;
    case TVideoFilterKind::Gray:
      PerPixel(px, [](double& r, double& g, double& bl) { r = g = bl = 0.299 * r + 0.587 * g + 0.114 * bl; });
      break;
    case TVideoFilterKind::Sepia:
      PerPixel(px, [](double& r, double& g, double& bl) {
        // All three are worked out before any is stored, as each needs the original r, g and b.
        // White exceeds 255 in red and green and is clamped there; blue ends at 239.
        const double nr = 0.393 * r + 0.769 * g + 0.189 * bl, ng = 0.349 * r + 0.686 * g + 0.168 * bl,
                     nb = 0.272 * r + 0.534 * g + 0.131 * bl;
        r = nr;
        g = ng;
        bl = nb;
      });
      break;
    case TVideoFilterKind::ColorBalance:
      PerPixel(px, [=](double& r, double& g, double& bl) {
        r += std::clamp(a, -1.0, 1.0) * 128;
        g += std::clamp(b, -1.0, 1.0) * 128;
        bl += std::clamp(c, -1.0, 1.0) * 128;
      });
      break;
    case TVideoFilterKind::Blur:
      // A small radius on a narrow picture can round to 0, which leaves it unchanged: 0.9 at 360
      // pixels wide is 0.45.
      BoxBlur(px, int(std::lround(std::clamp(a, 0.0, 10.0) * scale)));
      break;
    case TVideoFilterKind::Sharpen:
    case TVideoFilterKind::Denoise: {
      // Against a slightly blurred copy: sharpening pushes away from it,
      // denoising pulls towards it where the two are close (edges stay).
      const std::vector<std::uint8_t> original = Copy(px);
      // At least 1, because with radius 0 the blurred picture would equal the original and neither
      // filter would do anything.
      BoxBlur(px, std::max(1, int(std::lround(scale))));
      const double amount = std::clamp(a, 0.0, 1.0);
      const bool sharpen = f.Kind == TVideoFilterKind::Sharpen;
      for (int y = 0; y < px.Height; ++y) {
        std::uint8_t* p = px.Row(y);
        const std::uint8_t* o = original.data() + std::ptrdiff_t(y) * px.Stride;
        for (int x = 0; x < px.Width * 4; ++x) {
          if ((x & 3) == 3) {
            // The blur ran over alpha as well, so the original value is put back.
            p[x] = o[x];
            continue;
          }
          const double diff = double(o[x]) - double(p[x]);
          // With 120 against a blurred 100 and amount 0.5, sharpening gives 140 and denoising 116.
          // From a difference of 32 upwards the denoising weight is 0.
          p[x] = sharpen ? Clamp8(o[x] + 2 * amount * diff)
                         : Clamp8(o[x] - amount * diff * std::max(0.0, 1.0 - std::abs(diff) / 32.0));
        }
      }
      break;
    }
  }
}

}  // namespace

// The crop is in fractions of the picture. Left and top round down, right and bottom up, so partly
// covered pixels are kept: at width 100, 0.255 to 0.752 becomes 25 to 76.
TSurfacePtr CroppedCopy(cairo_surface_t* s, const TRectF& crop) {
  cairo_surface_flush(s);
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  const int x0 = std::clamp(int(std::floor(crop.Left * w)), 0, std::max(0, w - 1));
  const int y0 = std::clamp(int(std::floor(crop.Top * h)), 0, std::max(0, h - 1));
  // The lower bound x0 + 1 keeps at least one column even for an empty or reversed crop, and the
  // max keeps the clamp's bounds in order when w is 0.
  const int x1 = std::clamp(int(std::ceil(crop.Right * w)), x0 + 1, std::max(x0 + 1, w));
  const int y1 = std::clamp(int(std::ceil(crop.Bottom * h)), y0 + 1, std::max(y0 + 1, h));
  CairoSurfacePtr out(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, x1 - x0, y1 - y0));
  if (cairo_surface_status(out.get()) != CAIRO_STATUS_SUCCESS || w <= 0 || h <= 0) return nullptr;
  const unsigned char* src = cairo_image_surface_get_data(s);
  unsigned char* dst = cairo_image_surface_get_data(out.get());
  // The strides can differ as the widths do, so rows are copied one by one.
  const int srcStride = cairo_image_surface_get_stride(s), dstStride = cairo_image_surface_get_stride(out.get());
  for (int y = y0; y < y1; ++y)
    std::memcpy(dst + std::ptrdiff_t(y - y0) * dstStride, src + std::ptrdiff_t(y) * srcStride + std::ptrdiff_t(x0) * 4,
                std::size_t(x1 - x0) * 4);
  cairo_surface_mark_dirty(out.get());
  return TSurfacePtr(std::move(out));
}

// Changes s itself, so callers must pass a picture nobody else is reading. Filters run in list
// order, each on the rounded result of the one before, so the order matters.
void ApplyVideoFilters(cairo_surface_t* s, const std::vector<TPlanFilter>& filters) {
  if (filters.empty()) return;
  cairo_surface_flush(s);
  const TPixels px{cairo_image_surface_get_data(s), cairo_image_surface_get_width(s),
                   cairo_image_surface_get_height(s), cairo_image_surface_get_stride(s)};
  if (!px.Data) return;
  for (const TPlanFilter& f : filters) Apply(px, f);
  // Cairo must be told that the pixels changed behind its back, just as the flush above had to
  // finish its own drawing first.
  cairo_surface_mark_dirty(s);
}

}  // namespace render
