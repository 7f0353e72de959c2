// The photo filters (see PhotoFilters.h): the table of names and
// parameters, and each filter's pixels.
#include "filters/PhotoFilters.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

namespace filters {

// Changes pixels in place, one filter at a time, with positions and sizes taken from the whole
// picture rather than from the buffer. ApplyFilters walks a fixed order and hands each switched-on
// entry to ApplyFilter, which brings the parameters into range and calls the filter's own routine.
// Filters that read neighbours work from a copy or a line buffer, and Margin reports their reach
// with the same size helpers that the routines use. The filter table is constant and nothing else
// is kept between calls, apart from the levels a caller may measure beforehand and pass in.
static_assert(std::endian::native == std::endian::little, "pixels are read as B, G, R, A bytes");

namespace {

// Indexed by TFilterId, so the rows must stay in the order of the enum. FilterIndexOf searches the
// names, and NormalizedParams falls back on the defaults.
const TFilterInfo kFilters[FilterCount] = {
    {u"Monochrome", 0, {}, {}},
    {u"Blur", 1, {u"Radius"}, {30}},
    {u"Carve", 1, {u"Depth"}, {50}},
    {u"Embossment", 1, {u"Depth"}, {50}},
    {u"Flash", 3, {u"X", u"Y", u"Range"}, {30, 30, 50}},
    {u"Inverse", 0, {}, {}},
    {u"Canvas", 2, {u"Size", u"Depth"}, {30, 50}},
    {u"Wood", 3, {u"Frequency", u"Swing", u"Depth"}, {40, 40, 50}},
    {u"Sharpen", 1, {u"Sharpen"}, {50}},
    {u"Tint", 2, {u"Hue", u"Amount"}, {10, 60}},
    {u"Red Green Blue", 3, {u"Red", u"Green", u"Blue"}, {70, 50, 40}},
    {u"Levels", 3, {u"Lowest", u"MidTone", u"High"}, {15, 50, 85}},
    {u"Ribbon", 2, {u"Swing", u"Frequency"}, {40, 30}},
    {u"3D Grid", 2, {u"Size", u"Depth"}, {30, 50}},
    {u"Mosaic", 1, {u"Size"}, {30}},
    {u"Old Photo", 1, {u"Amount"}, {80}},
    {u"Hue Saturation Lightness", 3, {u"Hue", u"Saturation", u"Lightness"}, {50, 50, 50}},
    {u"Brightness Contrast", 2, {u"Contrast", u"Brightness"}, {50, 50}},
    {u"Auto Adjust", 0, {}, {}},
};

// The half is added after clamping, so 255 becomes 255.5 and still truncates to 255 instead of
// wrapping.
inline std::uint8_t Clamp8(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f); }
inline std::uint8_t Clamp8i(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }
// Channels come back as int, so callers can subtract them and get negative differences.
inline int R(std::uint32_t p) { return (p >> 16) & 0xFF; }
inline int G(std::uint32_t p) { return (p >> 8) & 0xFF; }
inline int B(std::uint32_t p) { return p & 0xFF; }
// Takes alpha from alphaOf and clamps each colour, so filters may pass sums below 0 or above 255.
inline std::uint32_t Pack(std::uint32_t alphaOf, int r, int g, int b) {
  return (alphaOf & 0xFF000000u) | (std::uint32_t(Clamp8i(r)) << 16) | (std::uint32_t(Clamp8i(g)) << 8) |
         std::uint32_t(Clamp8i(b));
}
// The weights add up to 256, so a grey pixel keeps its exact value: 255 * 256 >> 8 is 255.
inline int Luma(std::uint32_t p) { return (R(p) * 77 + G(p) * 150 + B(p) * 29) >> 8; }

// The shorter side of the whole picture: sizes of the filters follow it.
inline double ShortSide(const TFilterGeometry& g) { return std::max(1, std::min(g.FullWidth, g.FullHeight)); }

// Each pixel through a table per channel.
void ApplyTables(const TPixelBuffer& b, const std::uint8_t (&t)[3][256]) {
  for (int y = 0; y < b.Height; ++y) {
    std::uint32_t* p = b.Row(y);
    for (int x = 0; x < b.Width; ++x)
      p[x] = (p[x] & 0xFF000000u) | (std::uint32_t(t[0][R(p[x])]) << 16) | (std::uint32_t(t[1][G(p[x])]) << 8) |
             t[2][B(p[x])];
  }
}

// f gets buffer coordinates; a filter that depends on position adds g.Left and g.Top itself.
// Pixels are overwritten as the loop goes, so f must not read neighbours from the buffer.
template <class F>
void PerPixel(const TPixelBuffer& b, F&& f) {
  for (int y = 0; y < b.Height; ++y) {
    std::uint32_t* p = b.Row(y);
    for (int x = 0; x < b.Width; ++x) p[x] = f(p[x], x, y);
  }
}

// The copy is packed without row padding: index it by y * Width, as At does, not by the stride.
std::vector<std::uint32_t> CopyOf(const TPixelBuffer& b) {
  std::vector<std::uint32_t> copy(std::size_t(b.Width) * std::size_t(b.Height));
  for (int y = 0; y < b.Height; ++y) std::memcpy(&copy[std::size_t(y) * b.Width], b.Row(y), std::size_t(b.Width) * 4);
  return copy;
}

// Three box blurs of the radius over the colour channels (near enough a gaussian).
void BoxBlur(const TPixelBuffer& b, int radius) {
  // A radius of 0 is normal for small pictures or low settings and leaves the pixels as they are.
  if (radius <= 0 || b.Width <= 0 || b.Height <= 0) return;
  const int n = std::max(b.Width, b.Height);
  std::vector<std::uint32_t> line(static_cast<std::size_t>(n));
  const int window = 2 * radius + 1;
  // Blurs one row or column with a running sum, so the cost per pixel doesn't grow with the
  // radius. The source is copied to line first, because results overwrite the pixels that later
  // windows still need.
  auto pass = [&](std::uint32_t* first, int count, std::ptrdiff_t step) {
    for (int i = 0; i < count; ++i) line[std::size_t(i)] = first[i * step];
    int sr = 0, sg = 0, sb = 0;
    // Sum of the window around pixel 0; positions beyond an end repeat the end pixel, so the
    // divisor is the full window everywhere.
    for (int i = -radius; i <= radius; ++i) {
      const std::uint32_t p = line[std::size_t(std::clamp(i, 0, count - 1))];
      sr += R(p), sg += G(p), sb += B(p);
    }
    // Write pixel i, then slide the window by one. With radius 1 and values 10, 20, 60 the first
    // sum is 10+10+20 = 40, giving 13; dropping 10 and adding 60 makes 90, giving 30.
    for (int i = 0; i < count; ++i) {
      first[i * step] = Pack(line[std::size_t(i)], sr / window, sg / window, sb / window);
      const std::uint32_t out = line[std::size_t(std::clamp(i - radius, 0, count - 1))];
      const std::uint32_t in = line[std::size_t(std::clamp(i + radius + 1, 0, count - 1))];
      sr += R(in) - R(out), sg += G(in) - G(out), sb += B(in) - B(out);
    }
  };
  // Columns step by the stride in pixels, so row padding is skipped; the stride has to be a
  // multiple of 4.
  const std::ptrdiff_t rowStep = b.Stride / 4;
  // Each round reaches one radius further, three in all, which is why Margin asks for 3 * radius.
  for (int round = 0; round < 3; ++round) {
    for (int y = 0; y < b.Height; ++y) pass(b.Row(y), b.Width, 1);
    for (int x = 0; x < b.Width; ++x) pass(b.Row(0) + x, b.Height, rowStep);
  }
}

// These size helpers serve both the filters and, where neighbours are read, Margin; a formula
// copied into only one of them would leave seams between bands. With a short side of 1200, radius
// setting 30 gives 30 * 1200 / 4000 = 9 pixels.
int BlurRadius(int p, const TFilterGeometry& g) { return int(std::lround(p * ShortSide(g) / 4000.0)); }
int SharpenRadius(const TFilterGeometry& g) { return std::max(1, int(std::lround(ShortSide(g) / 800.0))); }
int ReliefDistance(const TFilterGeometry& g) { return std::max(1, int(std::lround(ShortSide(g) / 600.0))); }
double RibbonSwing(int p, const TFilterGeometry& g) { return p * ShortSide(g) / 3000.0; }
int MosaicCell(int p, const TFilterGeometry& g) { return std::max(1, int(std::lround(p * ShortSide(g) / 1200.0))); }
// The cell may be fractional: size 30 on a short side of 1200 gives 0.081 * 1200 = 97.2 pixels.
// The floor of 2 keeps tiny previews from getting an empty cell.
double GridCell(int p, const TFilterGeometry& g) { return std::max(2.0, (0.03 + p / 100.0 * 0.17) * ShortSide(g)); }

// The pixel at (x, y) of the buffer, clamped to it.
inline std::uint32_t At(const std::vector<std::uint32_t>& px, const TPixelBuffer& b, int x, int y) {
  // Relies on px being a CopyOf of this same buffer. Outside coordinates repeat the edge pixel.
  return px[std::size_t(std::clamp(y, 0, b.Height - 1)) * b.Width + std::clamp(x, 0, b.Width - 1)];
}

// Relief: the difference of the pixel's luma with its neighbour d up-left
// and down-right, scaled by the depth.
void Relief(const TPixelBuffer& b, const TFilterGeometry& g, int depth, bool colour) {
  const std::vector<std::uint32_t> px = CopyOf(b);
  const int d = ReliefDistance(g);
  // Depth 50 gives a factor of 2.5, so a luma step of 20 moves the result by 50.
  const float k = 0.5f + depth / 25.0f;
  for (int y = 0; y < b.Height; ++y) {
    std::uint32_t* row = b.Row(y);
    for (int x = 0; x < b.Width; ++x) {
      const float diff = float(Luma(At(px, b, x - d, y - d)) - Luma(At(px, b, x + d, y + d))) * k;
      const std::uint32_t o = px[std::size_t(y) * b.Width + x];
      if (colour) {
        // Carved: the picture's colours cut into the surface.
        row[x] = Pack(o, int(R(o) - diff), int(G(o) - diff), int(B(o) - diff));
      } else {
        // Flat areas have no difference and come out as mid grey 128; a brighter upper left raises
        // the value.
        const int v = Clamp8(128.0f + diff);
        row[x] = Pack(o, v, v, v);
      }
    }
  }
}

// Unsharp mask: the buffer is blurred in place, then each original pixel is pushed away from its
// blurred value. The copy has to be taken before BoxBlur runs.
void Sharpen(const TPixelBuffer& b, const TFilterGeometry& g, int amount) {
  const std::vector<std::uint32_t> original = CopyOf(b);
  BoxBlur(b, SharpenRadius(g));
  // Amount 50 makes k 200, twice the difference: an original of 100 with a blurred value of 90
  // becomes 100 + 10 * 2 = 120.
  const int k = amount * 4;  // in 1/100
  for (int y = 0; y < b.Height; ++y) {
    std::uint32_t* row = b.Row(y);
    const std::uint32_t* o = &original[std::size_t(y) * b.Width];
    for (int x = 0; x < b.Width; ++x) {
      const std::uint32_t s = row[x];
      row[x] = Pack(o[x], R(o[x]) + (R(o[x]) - R(s)) * k / 100, G(o[x]) + (G(o[x]) - G(s)) * k / 100,
                    B(o[x]) + (B(o[x]) - B(s)) * k / 100);
    }
  }
}

// Hue as a rotation about the grey axis, saturation as a scale away from
// grey and lightness as an offset: one matrix and an offset per pixel.
struct TColorMatrix {
  float M[3][3];
  float Offset = 0;
};

// The rotation is applied first and the saturation after it, multiplied into one matrix. Rows of
// both add up to 1, so greys keep their value apart from the offset. At 50, 50, 50 the result is
// the identity with no offset.
TColorMatrix HslMatrix(int hue, int saturation, int lightness) {
  const double angle = (hue - 50) / 50.0 * M_PI;  // -180..+180 degrees
  const double c = std::cos(angle), s = std::sin(angle);
  // Rotation about (1,1,1)/sqrt(3).
  const double a = (1 - c) / 3, bq = std::sqrt(1.0 / 3) * s;
  double rot[3][3] = {{c + a, a - bq, a + bq}, {a + bq, c + a, a - bq}, {a - bq, a + bq, c + a}};
  // Below 50 the scale runs down towards grey; above it rises faster, to 2.5 at 100.
  const double sat = saturation <= 50 ? saturation / 50.0 : 1 + (saturation - 50) / 50.0 * 1.5;
  const double lw[3] = {0.299, 0.587, 0.114};
  TColorMatrix m{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double v = 0;
      // The bracket is the saturation matrix's entry (i, k): the channel's own share plus a part
      // of the weighted grey.
      for (int k = 0; k < 3; ++k) v += ((i == k ? sat : 0) + (1 - sat) * lw[k]) * rot[k][j];
      m.M[i][j] = float(v);
    }
  m.Offset = float((lightness - 50) / 50.0 * 160);
  return m;
}

// All three channels are read before any is written, since each result mixes them all. Values out
// of range are left for Pack to clamp.
void ApplyMatrix(const TPixelBuffer& b, const TColorMatrix& m) {
  PerPixel(b, [&](std::uint32_t p, int, int) {
    const float r = float(R(p)), g = float(G(p)), bl = float(B(p));
    return Pack(p, int(std::lround(m.M[0][0] * r + m.M[0][1] * g + m.M[0][2] * bl + m.Offset)),
                int(std::lround(m.M[1][0] * r + m.M[1][1] * g + m.M[1][2] * bl + m.Offset)),
                int(std::lround(m.M[2][0] * r + m.M[2][1] * g + m.M[2][2] * bl + m.Offset)));
  });
}

void BrightnessContrast(const TPixelBuffer& b, int contrast, int brightness) {
  // Contrast turns about 128 and its factor reaches 3 at 100. At 75 the factor is 2, so 100
  // becomes 128 - 56 = 72 before brightness is added.
  const double k = contrast <= 50 ? contrast / 50.0 : 1 + (contrast - 50) / 50.0 * 2;
  const double add = (brightness - 50) / 50.0 * 128;
  std::uint8_t t[3][256];
  for (int v = 0; v < 256; ++v) t[0][v] = t[1][v] = t[2][v] = Clamp8(float(128 + (v - 128) * k + add));
  ApplyTables(b, t);
}

void Levels(const TPixelBuffer& b, int lowest, int midtone, int high) {
  // The low point spans 0..127 and the high point 128..255, so they can't cross whatever the
  // sliders say.
  const double lo = (lowest - 1) / 99.0 * 127, hi = 128 + (high - 1) / 99.0 * 127;
  // Midtone 50 gives an exponent of 1; 75 gives 0.5, which lifts a quarter to a half, and 25 gives
  // 2, which darkens.
  const double gamma = std::pow(2.0, (50 - midtone) / 25.0);
  std::uint8_t t[3][256];
  for (int v = 0; v < 256; ++v) {
    const double x = std::clamp((v - lo) / std::max(1.0, hi - lo), 0.0, 1.0);
    t[0][v] = t[1][v] = t[2][v] = Clamp8(float(std::pow(x, gamma) * 255));
  }
  ApplyTables(b, t);
}

// Each channel is stretched by its own range, so the balance between colours can shift too. With
// low 20 and high 220, 120 becomes 100 * 255 / 200 = 127.5, rounded to 128.
void AutoLevels(const TPixelBuffer& b, const TAutoLevels& l) {
  std::uint8_t t[3][256];
  for (int c = 0; c < 3; ++c) {
    // At least one step apart, so the division below is never by zero.
    const int lo = l.Low[std::size_t(c)], hi = std::max(lo + 1, int(l.High[std::size_t(c)]));
    for (int v = 0; v < 256; ++v) t[c][v] = Clamp8(float(v - lo) * 255.0f / float(hi - lo));
  }
  ApplyTables(b, t);
}

void Flash(const TPixelBuffer& b, const TFilterGeometry& g, int px, int py, int range) {
  // Settings 1 and 100 put the centre on the picture's opposite edges, measured in the whole
  // picture.
  const double cx = (px - 1) / 99.0 * g.FullWidth, cy = (py - 1) / 99.0 * g.FullHeight;
  const double radius = std::max(1.0, range / 100.0 * 0.8 * std::hypot(g.FullWidth, g.FullHeight));
  PerPixel(b, [&](std::uint32_t p, int x, int y) {
    const double d = std::hypot(x + g.Left + 0.5 - cx, y + g.Top + 0.5 - cy) / radius;
    if (d >= 1) return p;
    // Light falls off with the square of the distance left to the rim: 230 at the centre, 57.5
    // half way, nothing at the rim. Blue gets less, which warms the light.
    const double light = (1 - d) * (1 - d) * 230;
    return Pack(p, int(R(p) + light), int(G(p) + light), int(B(p) + light * 0.85));
  });
}

// A woven surface: threads across and down, each period wide.
void Canvas(const TPixelBuffer& b, const TFilterGeometry& g, int size, int depth) {
  // Size 30 on a short side of 1200 gives threads of 4 * 3 = 12 pixels.
  const double period = std::max(2.0, (1 + size / 10.0) * ShortSide(g) / 400.0);
  const double k = depth / 100.0 * 60;
  PerPixel(b, [&](std::uint32_t p, int x, int y) {
    const double u = (x + g.Left) / period, v = (y + g.Top) / period;
    // Cells alternate like a chessboard: in one kind the thread is rounded from top to bottom, in
    // the other from left to right.
    const bool across = (int(std::floor(u)) + int(std::floor(v))) % 2 == 0;
    const double thread = across ? std::sin(M_PI * (v - std::floor(v))) : std::sin(M_PI * (u - std::floor(u)));
    // The thread's height runs from 0 to 1, so subtracting 0.6 darkens the gaps and lightens the
    // ridges. Depth 50 gives -18 to +12.
    const int add = int(std::lround((thread - 0.6) * k));
    return Pack(p, R(p) + add, G(p) + add, B(p) + add);
  });
}

// Grain rings around a point far above the picture, swung by a wave.
void Wood(const TPixelBuffer& b, const TFilterGeometry& g, int frequency, int swing, int depth) {
  const double side = ShortSide(g);
  const double rings = 4 + frequency / 4.0;  // rings over the short side
  const double wave = swing / 100.0 * 0.6;
  const double amount = 0.25 + depth / 100.0 * 0.6;
  PerPixel(b, [&](std::uint32_t p, int x, int y) {
    // Coordinates are in short sides, which keeps the ring count the same at every scale.
    const double u = (x + g.Left) / side, v = (y + g.Top) / side;
    const double d = std::hypot(u - 0.3, v + 1.5) + wave * 0.1 * std::sin(u * 9 + v * 3);
    const double grain = 0.5 + 0.5 * std::sin(d * rings * 2 * M_PI);
    const double lum = Luma(p) / 255.0;
    // The wood colour is scaled by half to full strength with the pixel's luma, so the picture
    // still shows when the grain is mixed in strongly.
    const double wr = (150 + 60 * grain) * (0.5 + 0.5 * lum), wg = (95 + 40 * grain) * (0.5 + 0.5 * lum),
                 wb = (50 + 20 * grain) * (0.5 + 0.5 * lum);
    return Pack(p, int(R(p) + (wr - R(p)) * amount), int(G(p) + (wg - G(p)) * amount),
                int(B(p) + (wb - B(p)) * amount));
  });
}

// Walks the colour circle in six sections at full saturation. Hue 1 is red, 34 green, and 100
// gives h = 6, which the remainder brings back to red.
void HueColour(int hue, double& r, double& g, double& b) {
  const double h = (hue - 1) / 99.0 * 6;
  const double f = h - std::floor(h);
  switch (int(std::floor(h)) % 6) {
    case 0: r = 1, g = f, b = 0; break;
    case 1: r = 1 - f, g = 1, b = 0; break;
    case 2: r = 0, g = 1, b = f; break;
    case 3: r = 0, g = 1 - f, b = 1; break;
    case 4: r = f, g = 0, b = 1; break;
    default: r = 1, g = 0, b = 1 - f; break;
  }
}

void Tint(const TPixelBuffer& b, int hue, int amount) {
  double hr, hg, hb;
  HueColour(hue, hr, hg, hb);
  const double a = amount / 100.0;
  PerPixel(b, [&](std::uint32_t p, int, int) {
    const double l = Luma(p);
    // Each channel of the tint is the luma times 0.4 to 1.3, so light and dark survive; amount
    // then mixes it with the original colour.
    const double tr = l * (0.4 + 0.9 * hr), tg = l * (0.4 + 0.9 * hg), tb = l * (0.4 + 0.9 * hb);
    return Pack(p, int(R(p) + (tr - R(p)) * a), int(G(p) + (tg - G(p)) * a), int(B(p) + (tb - B(p)) * a));
  });
}

// Rows pushed sideways along a wave; the margin covers the largest push.
void Ribbon(const TPixelBuffer& b, const TFilterGeometry& g, int swing, int frequency) {
  const std::vector<std::uint32_t> px = CopyOf(b);
  const double amplitude = RibbonSwing(swing, g);
  const double waves = 1 + frequency / 8.0;
  for (int y = 0; y < b.Height; ++y) {
    // The wave's phase comes from the row's place in the whole picture, so neighbouring bands join
    // up.
    const double v = double(y + g.Top) / std::max(1, g.FullHeight);
    const int shift = int(std::lround(amplitude * std::sin(v * waves * 2 * M_PI)));
    std::uint32_t* row = b.Row(y);
    for (int x = 0; x < b.Width; ++x) {
      // Limits the source column to the whole picture, expressed in buffer coordinates; At then
      // limits it to the buffer. At the picture's sides the edge pixel is repeated.
      const int sx = std::clamp(x + shift, -g.Left, g.FullWidth - 1 - g.Left);
      row[x] = At(px, b, sx, y);
    }
  }
}

void Grid3D(const TPixelBuffer& b, const TFilterGeometry& g, int size, int depth) {
  const double cell = GridCell(size, g);
  const double bevel = std::max(1.0, cell * 0.12);
  const int k = 20 + depth;
  PerPixel(b, [&](std::uint32_t p, int x, int y) {
    const double u = std::fmod(x + g.Left, cell), v = std::fmod(y + g.Top, cell);
    int add = 0;
    // Light edges are tested first, so they win at the corners where a light and a dark bevel
    // meet.
    if (u < bevel || v < bevel) add = k;
    else if (u > cell - bevel || v > cell - bevel) add = -k;
    return Pack(p, R(p) + add, G(p) + add, B(p) + add);
  });
}

// Cells of the whole picture's grid filled with their mean colour; the
// margin holds every cell that meets the part.
void Mosaic(const TPixelBuffer& b, const TFilterGeometry& g, int size) {
  const int cell = MosaicCell(size, g);
  if (cell <= 1) return;
  // Start at the cell boundary at or before the buffer's first pixel. With Left 70 and cells of 30
  // this is -10, the cell that covers 60..89 of the picture.
  const int firstX = -(g.Left % cell), firstY = -(g.Top % cell);
  for (int cy = firstY; cy < b.Height; cy += cell) {
    const int y0 = std::max(0, cy), y1 = std::min(b.Height, cy + cell);
    for (int cx = firstX; cx < b.Width; cx += cell) {
      const int x0 = std::max(0, cx), x1 = std::min(b.Width, cx + cell);
      long long sr = 0, sg = 0, sb = 0;
      for (int y = y0; y < y1; ++y) {
        const std::uint32_t* row = b.Row(y);
        for (int x = x0; x < x1; ++x) sr += R(row[x]), sg += G(row[x]), sb += B(row[x]);
      }
      // The mean covers only the part of the cell inside the buffer, so a band without the margin
      // would get a different colour for a cut cell.
      const long long n = std::max(1LL, (long long)(y1 - y0) * (x1 - x0));
      for (int y = y0; y < y1; ++y) {
        std::uint32_t* row = b.Row(y);
        for (int x = x0; x < x1; ++x) row[x] = Pack(row[x], int(sr / n), int(sg / n), int(sb / n));
      }
    }
  }
}

void OldPhoto(const TPixelBuffer& b, const TFilterGeometry& g, int amount) {
  const double a = amount / 100.0;
  const double cx = g.FullWidth / 2.0, cy = g.FullHeight / 2.0, reach = std::hypot(cx, cy);
  PerPixel(b, [&](std::uint32_t p, int x, int y) {
    const double r = R(p), gr = G(p), bl = B(p);
    double sr = 0.393 * r + 0.769 * gr + 0.189 * bl, sg = 0.349 * r + 0.686 * gr + 0.168 * bl,
           sb = 0.272 * r + 0.534 * gr + 0.131 * bl;
    // Faded: less contrast, corners darker.
    const double d = std::hypot(x + g.Left + 0.5 - cx, y + g.Top + 0.5 - cy) / reach;
    // Brightness is full at the centre and drops to 0.55 in the corners, where d is 1.
    const double vignette = 1 - 0.45 * d * d;
    // The added constants lift black to a warm dark tone, 40, 35, 25 at the centre; Pack clamps
    // bright values that run over.
    sr = (40 + sr * 0.8) * vignette, sg = (35 + sg * 0.8) * vignette, sb = (25 + sb * 0.8) * vignette;
    return Pack(p, int(r + (sr - r) * a), int(gr + (sg - gr) * a), int(bl + (sb - bl) * a));
  });
}

}  // namespace

// The overload taking a TFilterId dereferences this result unchecked, so an id from outside has to
// be tested here first, as ApplyFilter does.
const TFilterInfo* FilterInfo(int index) { return index >= 0 && index < FilterCount ? &kFilters[index] : nullptr; }

int FilterIndexOf(const char16_t* name) {
  if (!name) return -1;
  for (int i = 0; i < FilterCount; ++i)
    if (std::u16string_view(kFilters[i].Name) == name) return i;
  return -1;
}

// A value out of range isn't clamped to the nearest end: a blur radius of 150 becomes the default
// 30. Entries the filter doesn't use come back as 0.
TFilterParams NormalizedParams(TFilterId id, const TFilterParams& params) {
  const TFilterInfo& info = FilterInfo(id);
  TFilterParams out{0, 0, 0};
  for (int i = 0; i < info.ParamCount; ++i) {
    const int v = params[std::size_t(i)];
    out[std::size_t(i)] = v >= 1 && v <= 100 ? v : info.Defaults[i];
  }
  return out;
}

// Judges the normalized values, so a hue of 0 counts as its default 50. False means only that no
// neutral setting is known for the filter.
bool IsNeutral(TFilterId id, const TFilterParams& raw) {
  const TFilterParams p = NormalizedParams(id, raw);
  switch (id) {
    case TFilterId::HueSaturationLightness: return p[0] == 50 && p[1] == 50 && p[2] == 50;
    case TFilterId::BrightnessContrast: return p[0] == 50 && p[1] == 50;
    case TFilterId::RedGreenBlue: return p[0] == 50 && p[1] == 50 && p[2] == 50;
    default: return false;
  }
}

TAutoLevels MeasureAutoLevels(const TPixelBuffer& b) {
  // Three histograms of 256 counts in a row: red, green, blue.
  std::vector<std::uint32_t> hist(3 * 256, 0);
  std::size_t n = 0;
  for (int y = 0; y < b.Height; ++y) {
    const std::uint32_t* row = b.Row(y);
    for (int x = 0; x < b.Width; ++x, ++n) ++hist[std::size_t(R(row[x]))], ++hist[256 + std::size_t(G(row[x]))],
        ++hist[512 + std::size_t(B(row[x]))];
  }
  TAutoLevels l;
  // Each end moves inwards until the count passed exceeds this. With 1000 pixels it is 5: counts
  // of 3 at level 0 and 4 at level 1 sum to 7 at level 1, so the low end stays at 1.
  const std::size_t clip = n / 200;  // half a percent at each end
  for (std::size_t c = 0; c < 3; ++c) {
    std::size_t sum = 0;
    int lo = 0, hi = 255;
    while (lo < 255 && (sum += hist[c * 256 + std::size_t(lo)]) <= clip) ++lo;
    sum = 0;
    while (hi > 0 && (sum += hist[c * 256 + std::size_t(hi)]) <= clip) --hi;
    // A channel of a single level, or an empty buffer, leaves no range to stretch; 0..255 makes
    // AutoLevels leave the channel unchanged.
    if (hi <= lo) lo = 0, hi = 255;
    l.Low[c] = std::uint8_t(lo);
    l.High[c] = std::uint8_t(hi);
  }
  return l;
}

// Has to cover the farthest pixel a filter's routine reads, so a change of reach there needs one
// here. Filters that read just their own pixel need 0; a mosaic needs a whole cell, since a band
// may cut one anywhere.
int Margin(TFilterId id, const TFilterParams& raw, const TFilterGeometry& g) {
  const TFilterParams p = NormalizedParams(id, raw);
  switch (id) {
    case TFilterId::Blur: return 3 * BlurRadius(p[0], g) + 1;
    case TFilterId::Sharpen: return 3 * SharpenRadius(g) + 1;
    case TFilterId::Carve:
    case TFilterId::Embossment: return ReliefDistance(g);
    case TFilterId::Ribbon: return int(std::ceil(RibbonSwing(p[0], g))) + 1;
    case TFilterId::Mosaic: return MosaicCell(p[0], g);
    default: return 0;
  }
}

void ApplyFilter(TFilterId id, const TFilterParams& raw, const TPixelBuffer& b, const TFilterGeometry& g,
                 const TAutoLevels* levels) {
  // The id is checked before NormalizedParams, which would otherwise dereference a null table
  // entry.
  if (!b.Data || b.Width <= 0 || b.Height <= 0 || !FilterInfo(static_cast<int>(id))) return;
  const TFilterParams p = NormalizedParams(id, raw);
  switch (id) {
    case TFilterId::Monochrome:
      PerPixel(b, [](std::uint32_t px, int, int) {
        const int l = Luma(px);
        return Pack(px, l, l, l);
      });
      break;
    case TFilterId::Blur: BoxBlur(b, BlurRadius(p[0], g)); break;
    case TFilterId::Carve: Relief(b, g, p[0], true); break;
    case TFilterId::Embossment: Relief(b, g, p[0], false); break;
    case TFilterId::Flash: Flash(b, g, p[0], p[1], p[2]); break;
    case TFilterId::Inverse:
      PerPixel(b, [](std::uint32_t px, int, int) { return (px & 0xFF000000u) | (~px & 0x00FFFFFFu); });
      break;
    case TFilterId::Canvas: Canvas(b, g, p[0], p[1]); break;
    case TFilterId::Wood: Wood(b, g, p[0], p[1], p[2]); break;
    case TFilterId::Sharpen: Sharpen(b, g, p[0]); break;
    case TFilterId::Tint: Tint(b, p[0], p[1]); break;
    // The middle setting adds nothing; red 70 adds 20 * 128 / 50 = 51 in whole numbers. Clamp8i
    // stops the table at 0 and 255.
    case TFilterId::RedGreenBlue: {
      std::uint8_t t[3][256];
      for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v) t[c][v] = Clamp8i(v + (p[std::size_t(c)] - 50) * 128 / 50);
      ApplyTables(b, t);
      break;
    }
    case TFilterId::Levels: Levels(b, p[0], p[1], p[2]); break;
    case TFilterId::Ribbon: Ribbon(b, g, p[0], p[1]); break;
    case TFilterId::Grid3D: Grid3D(b, g, p[0], p[1]); break;
    case TFilterId::Mosaic: Mosaic(b, g, p[0]); break;
    case TFilterId::OldPhoto: OldPhoto(b, g, p[0]); break;
    case TFilterId::HueSaturationLightness:
      if (!IsNeutral(id, p)) ApplyMatrix(b, HslMatrix(p[0], p[1], p[2]));
      break;
    case TFilterId::BrightnessContrast:
      if (!IsNeutral(id, p)) BrightnessContrast(b, p[0], p[1]);
      break;
    // Without levels, each buffer is stretched by its own range, so a caller working in bands has
    // to measure once and pass the result to all of them.
    case TFilterId::AutoAdjust: AutoLevels(b, levels ? *levels : MeasureAutoLevels(b)); break;
  }
}

// ---- Lists of filters ------------------------------------------------------------------------

namespace {

// Order of application, which differs from the enum's. The automatic repair comes first, so levels
// measured on the unfiltered picture fit the pixels it gets.
constexpr TFilterId kOrder[] = {
    TFilterId::AutoAdjust, TFilterId::HueSaturationLightness, TFilterId::BrightnessContrast,
    TFilterId::Monochrome, TFilterId::Blur,       TFilterId::Carve,        TFilterId::Embossment,
    TFilterId::Flash,      TFilterId::Inverse,    TFilterId::Canvas,       TFilterId::Wood,
    TFilterId::Sharpen,    TFilterId::Tint,       TFilterId::RedGreenBlue, TFilterId::Levels,
    TFilterId::Ribbon,     TFilterId::Grid3D,     TFilterId::Mosaic,       TFilterId::OldPhoto,
};
// Checks the number of entries only; a filter listed twice in place of another would still pass.
static_assert(sizeof kOrder / sizeof kOrder[0] == FilterCount);

}  // namespace

// Parameters a filter doesn't use stay 0.
TFilterSettings DefaultFilterSettings() {
  TFilterSettings settings;
  for (int i = 0; i < FilterCount; ++i)
    for (int j = 0; j < kFilters[i].ParamCount; ++j) settings[std::size_t(i)].Params[std::size_t(j)] = kFilters[i].Defaults[j];
  return settings;
}

bool AnyOn(const TFilterSettings& settings) {
  return std::any_of(settings.begin(), settings.end(), [](const TFilterSetting& s) { return s.On; });
}

void AddColorAdjust(TFilterSettings& settings, int hue, int saturation, int brightness, int contrast) {
  const auto set = [&](TFilterId id, const TFilterParams& params) {
    // A neutral adjustment leaves the entry as it was, including one already switched on.
    if (IsNeutral(id, params)) return;
    TFilterSetting& f = settings[std::size_t(id)];
    f.On = true;
    f.Params = params;
  };
  set(TFilterId::HueSaturationLightness, {hue, saturation, brightness});
  set(TFilterId::BrightnessContrast, {contrast, 50, 0});
}

// Margins add up because each filter reads what the one before wrote. On a short side of 1200, a
// default blur needs 28 and a default mosaic 30, together 58.
int TotalMargin(const TFilterSettings& settings, const TFilterGeometry& geometry) {
  int margin = 0;
  for (TFilterId id : kOrder)
    if (settings[std::size_t(id)].On) margin += Margin(id, settings[std::size_t(id)].Params, geometry);
  return margin;
}

// The filters share one buffer, each working on the result of the last. After neighbour filters
// only the part inside TotalMargin is right at a band's cut edges, so the caller discards the
// rest.
void ApplyFilters(const TFilterSettings& settings, const TPixelBuffer& buffer, const TFilterGeometry& geometry,
                  const TAutoLevels* levels) {
  for (TFilterId id : kOrder)
    if (settings[std::size_t(id)].On) ApplyFilter(id, settings[std::size_t(id)].Params, buffer, geometry, levels);
}

}  // namespace filters
