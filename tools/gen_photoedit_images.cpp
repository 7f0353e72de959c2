// Writes the photo editor's pictures into the shipped data: the filter
// list's thumbnails (Resource/FilterImage/<filter>.jpg: a small landscape
// drawn here, through each filter the list shows, and as it is for "None")
// and the blank slide's direction list (Resource/BlankThumbnail/<pattern>.jpg,
// each pattern filled by the pixel module the slides themselves use).
//
//   lumivo_gen_photoedit_images <data/Resource folder>
#include <turbojpeg.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "filters/PhotoFilters.h"

namespace {

using namespace filters;

constexpr int kWidth = 96, kHeight = 72;

// Pixels lie row by row from the top as 0xAARRGGBB words and start as opaque black.
struct TImage {
  int W, H;
  std::vector<std::uint32_t> Px;
  TImage(int w, int h) : W(w), H(h), Px(std::size_t(w) * std::size_t(h), 0xFF000000u) {}
  // A view into Px, not a copy: it holds only while this image lives and Px keeps its storage. The
  // last value is the row stride in bytes.
  TPixelBuffer Buffer() { return {reinterpret_cast<std::uint8_t*>(Px.data()), W, H, W * 4}; }
};

// Clamps each channel to 0..255 before rounding, so none spills into its neighbour: Rgb(300, -5,
// 127.6) gives 0xFFFF0080.
std::uint32_t Rgb(double r, double g, double b) {
  auto c = [](double v) { return std::uint32_t(std::lround(std::fmin(255.0, std::fmax(0.0, v)))); };
  return 0xFF000000u | c(r) << 16 | c(g) << 8 | c(b);
}

// Sky, sun, two hills and a tree: colours, edges and smooth parts.
TImage Landscape() {
  TImage img(kWidth, kHeight);
  // Later tests overwrite earlier ones, so their order is the depth order from back to front.
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const double u = double(x) / kWidth, v = double(y) / kHeight;
      std::uint32_t c = Rgb(90 + 90 * v, 150 + 70 * v, 235);
      if (std::hypot(x - 70.0, y - 16.0) < 9) c = Rgb(255, 226, 120);
      // v grows downwards, so a pixel is on a hill when v exceeds its ridge. far stays at or below
      // 0.63 and near at or above 0.64, so the near hill never rises over the far ridge.
      const double far = 0.55 + 0.08 * std::sin(u * 5.5 + 1), near = 0.7 + 0.06 * std::sin(u * 3.2 + 2.5);
      if (v > far) c = Rgb(70 + 40 * u, 125, 80);
      if (v > near) c = Rgb(60 + 60 * (v - near), 160 - 40 * u, 50);
      if (std::abs(x - 24) < 2 && v > 0.5 && v < 0.75) c = Rgb(95, 60, 35);
      // Drawn after the trunk, so the crown hides its top rows (y 37 to 39).
      if (std::hypot(x - 24.0, y - 32.0) < 8) c = Rgb(40, 110, 45);
      img.Px[std::size_t(y) * kWidth + std::size_t(x)] = c;
    }
  return img;
}

bool WriteJpeg(TImage& img, const std::string& path) {
  tjhandle h = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // On a little-endian machine a 0xAARRGGBB word lies in memory as B, G, R, A, hence BGRX, which
  // ignores the alpha. With out null, the library allocates the buffer, so tjFree must release it.
  const int rc = tjCompress2(h, reinterpret_cast<const unsigned char*>(img.Px.data()), img.W, img.W * 4, img.H,
                             TJPF_BGRX, &out, &size, TJSAMP_444, 90, 0);
  bool ok = false;
  if (rc == 0) {
    // fopen creates no folders: the target folder must already exist.
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
      ok = std::fwrite(out, 1, size, f) == size;
      // fclose stands first so that the file is closed even after a short write, and a failed
      // final flush counts as an error.
      ok = std::fclose(f) == 0 && ok;
    }
  }
  tjFree(out);
  tjDestroy(h);
  if (!ok) std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return ok;
}

// Keeps the low byte of each unit, so only ASCII names come through unchanged.
std::string Narrow(const char16_t* s) {
  std::string out;
  for (; *s; ++s) out += char(*s);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <data/Resource folder>\n", argv[0]);
    return 2;
  }
  const std::string root = argv[1];
  bool ok = true;
  TImage none = Landscape();
  // The call stands left of "&& ok", so one failure doesn't stop the later pictures.
  ok = WriteJpeg(none, root + "/FilterImage/None.jpg") && ok;
  for (int i = 0; i < ShownFilterCount; ++i) {
    const TFilterInfo& info = *FilterInfo(i);
    // Drawn afresh each time, because the filter changes the pixels in place.
    TImage img = Landscape();
    ApplyFilter(static_cast<TFilterId>(i), {info.Defaults[0], info.Defaults[1], info.Defaults[2]}, img.Buffer(),
                WholePicture(img.Buffer()));
    ok = WriteJpeg(img, root + "/FilterImage/" + Narrow(info.Name) + ".jpg") && ok;
  }
  // In the order of the direction list.
  const char* patterns[FillDirectionCount] = {
      "LeftToRight",          "RightToLeft",          "TopToBottom",          "BottomToTop",
      "TopLeftToBottomRight", "BottomRightToTopLeft", "BottomLeftToTopRight", "TopRightToBottomLeft",
      "Outside-inInSquare",   "Inside-outInSquare",   "Outside-inInCircle",   "Inside-outInCircle"};
  // item is a list position, not a direction value; the file name and DirectionOfListItem must
  // follow the same order.
  for (int item = 0; item < FillDirectionCount; ++item) {
    TImage img(kWidth, kHeight);
    TFill fill;
    fill.Colors[0] = 0xFF1E3C78u, fill.Colors[1] = 0xFF5A96D2u, fill.Colors[2] = 0xFFF5F5F5u;
    fill.Direction = DirectionOfListItem(item);
    fill.Type = TFillType::Gradient;
    FillBlank(fill, img.Buffer(), WholePicture(img.Buffer()));
    ok = WriteJpeg(img, root + "/BlankThumbnail/" + patterns[item] + ".jpg") && ok;
  }
  return ok ? 0 : 1;
}
