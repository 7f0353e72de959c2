// WMF and EMF are recognised by their headers only: the image has the
// metafile's size and resolution and renders blank.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "gdiplus/GdiPlusInternal.h"

namespace gdip {

namespace {

class BlankSource : public FrameSource {
public:
  BlankSource(int w, int h) : w_(w), h_(h) {}
  GpStatus Decode(std::uint32_t index, Pixels& out, float&, float&) override {
    if (index != 0) return InvalidParameter;
    if (GpStatus st = CheckPictureSize(w_, h_); st != Ok) return st;
    out.Allocate(w_, h_, Storage::Argb);
    return Ok;
  }
  // Into a reader's own buffer: transparent rows, one held at a time.
  GpStatus DecodeRows(const RowSink& sink) override {
    if (GpStatus st = CheckPictureSize(w_, h_); st != Ok) return st;
    const std::vector<std::uint32_t> row(static_cast<size_t>(w_), 0u);
    for (int y = 0; y < h_; ++y) {
      if (DecodeStopped()) return StoppedStatus();
      sink(y, row.data());
    }
    return Ok;
  }
  // A thumbnail of a blank picture is blank: never made at full size.
  GpStatus DecodeScaled(int minW, int minH, Pixels& out) override {
    out.Allocate(std::clamp(minW, 1, w_), std::clamp(minH, 1, h_), Storage::Pargb);
    return Ok;
  }

private:
  int w_;
  int h_;
};

// Window extent of a standard (non-placeable) metafile from its records.
bool WindowExtent(const std::uint8_t* d, size_t n, size_t at, int& w, int& h) {
  while (at + 6 <= n) {
    std::uint32_t words = Le32(d + at);
    std::uint16_t fn = Le16(d + at + 4);
    if (words < 3 || fn == 0) return false;
    if (fn == 0x020C && at + 10 <= n) {  // META_SETWINDOWEXT: y, x
      h = std::abs(static_cast<std::int16_t>(Le16(d + at + 6)));
      w = std::abs(static_cast<std::int16_t>(Le16(d + at + 8)));
      return w > 0 && h > 0;
    }
    if (words > (n - at) / 2) return false;
    at += static_cast<size_t>(words) * 2;
  }
  return false;
}

}  // namespace

GpStatus LoadMetafile(const SharedBytes& data, size_t offset, LoadedImage& out) {
  const std::uint8_t* d = data->data() + offset;
  size_t n = data->size() - offset;
  int w = 0, h = 0;
  float dpiX = 96, dpiY = 96;
  size_t consumed = n;
  if (n >= 44 && Le32(d) == 1 && Le32(d + 40) == 0x464D4520u) {
    if (n < 88) return GenericError;
    auto i32 = [d](size_t o) { return static_cast<std::int32_t>(Le32(d + o)); };
    std::int32_t frameL = i32(24), frameT = i32(28), frameR = i32(32), frameB = i32(36);
    std::uint32_t bytes = Le32(d + 48);
    std::int32_t devX = i32(72), devY = i32(76), mmX = i32(80), mmY = i32(84);
    if (devX > 0 && devY > 0 && mmX > 0 && mmY > 0) {
      dpiX = static_cast<float>(devX * 25.4 / mmX);
      dpiY = static_cast<float>(devY * 25.4 / mmY);
    }
    // In 64 bits and doubles: the header's numbers are anything a file says.
    auto side = [](std::int64_t extent) { return extent > 0 && extent <= 1000000 ? static_cast<int>(extent) : 0; };
    w = side(std::llround(std::min(1e12, (static_cast<double>(frameR) - frameL) * dpiX / 2540.0)));
    h = side(std::llround(std::min(1e12, (static_cast<double>(frameB) - frameT) * dpiY / 2540.0)));
    if (w <= 0 || h <= 0) {
      w = side(static_cast<std::int64_t>(i32(16)) - i32(8) + 1);
      h = side(static_cast<std::int64_t>(i32(20)) - i32(12) + 1);
    }
    if (bytes >= 88 && bytes <= n) consumed = bytes;
    out.rawFormat = ImageFormatEMF;
  } else if (n >= 22 && Le32(d) == 0x9AC6CDD7u) {
    std::int16_t left = static_cast<std::int16_t>(Le16(d + 6)), top = static_cast<std::int16_t>(Le16(d + 8));
    std::int16_t right = static_cast<std::int16_t>(Le16(d + 10)), bottom = static_cast<std::int16_t>(Le16(d + 12));
    std::uint16_t inch = Le16(d + 14);
    w = std::abs(right - left);
    h = std::abs(bottom - top);
    if (inch) dpiX = dpiY = inch;
    if (n >= 22 + 18) {
      std::uint64_t words = Le32(d + 22 + 6);
      if (22 + words * 2 <= n && words >= 9) consumed = static_cast<size_t>(22 + words * 2);
    }
    out.rawFormat = ImageFormatWMF;
  } else if (n >= 18) {
    if (!WindowExtent(d, n, static_cast<size_t>(Le16(d + 2)) * 2, w, h)) return GenericError;
    std::uint64_t words = Le32(d + 6);
    if (words * 2 <= n && words >= 9) consumed = static_cast<size_t>(words * 2);
    out.rawFormat = ImageFormatWMF;
  } else {
    return GenericError;
  }
  if (w <= 0 || h <= 0 || w > 1000000 || h > 1000000) return GenericError;
  // Drawn blank at its size: a size beyond the budget is refused now, not
  // at the first drawing.
  if (GpStatus st = CheckPictureSize(w, h); st != Ok) return st;
  out.type = ImageTypeMetafile;
  out.format = PixelFormat32bppRGB;
  out.flags = ImageFlagsScalable | ImageFlagsHasRealDPI | ImageFlagsReadOnly;
  out.dpiX = dpiX;
  out.dpiY = dpiY;
  out.width = w;
  out.height = h;
  out.source = std::make_shared<BlankSource>(w, h);
  out.decoded = false;
  out.consumed = consumed;
  return Ok;
}

}  // namespace gdip
