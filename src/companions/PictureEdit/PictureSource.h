#pragma once
// The picture-editing library's pictures in memory: 32-bit pixels read
// from a file upright (its EXIF orientation applied), at full size or
// reduced (JPEGs decoded at a reduced scale by libjpeg-turbo, other
// pictures reduced after decoding), and written back as JPEG or, by the
// file's extension, PNG, BMP or TIFF.
//
// Stateless functions; any thread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "filters/PhotoFilters.h"
#include "platform/rtl/System.h"

namespace pe {

// An owned picture of native 0xAARRGGBB pixels.
struct TPicture {
  int Width = 0, Height = 0;
  std::vector<std::uint32_t> Pixels;
  TPicture() = default;
  TPicture(int w, int h) : Width(w), Height(h), Pixels(std::size_t(w) * std::size_t(h), 0xFF000000u) {}
  bool Empty() const { return Width <= 0 || Height <= 0; }
  filters::TPixelBuffer Buffer() {
    return {reinterpret_cast<std::uint8_t*>(Pixels.data()), Width, Height, Width * 4};
  }
  std::uint32_t At(int x, int y) const { return Pixels[std::size_t(y) * std::size_t(Width) + std::size_t(x)]; }
};

// The upright size of a picture file without decoding its pixels; false
// when it cannot be read.
bool ReadPictureSize(const UnicodeString& path, int& width, int& height);

// The upright picture reduced so that it is at least minWidth x minHeight
// where the file allows (0, 0: full size). Empty when unreadable.
TPicture ReadPicture(const UnicodeString& path, int minWidth = 0, int minHeight = 0);

// The same from a file's bytes.
TPicture DecodePicture(const std::string& bytes, int minWidth = 0, int minHeight = 0);
// Whether the bytes are a JPEG, and the EXIF orientation (1..8) it records;
// 0 when it records none.
bool IsJpegData(const std::string& bytes);
// Whether the bytes are a JPEG of more scans than the decoders take
// (JpegScanLimit): every reader refuses it, whichever decoder it uses.
bool IsJpegOverScanLimit(const std::string& bytes);
int RecordedJpegOrientation(const std::string& bytes);

// The picture encoded by the path's extension (.png, .bmp, .tif/.tiff;
// anything else JPEG at quality 92). Empty when it cannot be encoded.
std::string EncodePicture(const TPicture& picture, const UnicodeString& path);

}  // namespace pe
