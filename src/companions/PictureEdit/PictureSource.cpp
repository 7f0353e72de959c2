// Reading and writing the picture-editing library's pictures (see PictureSource.h).
#include "companions/PictureEdit/PictureSource.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cstring>

#include "core/WideFileUtils.h"
#include "gdiplus/ExifWalk.h"
#include "gdiplus/GdiPlus.h"
#include "gdiplus/JpegScanLimit.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"

namespace pe {

namespace {

struct TTjFree {
  void operator()(void* h) const { tjDestroy(h); }
};
struct TImageFree {
  void operator()(GpBitmap* b) const { GdipDisposeImage(b); }
};

std::string LoadBytes(const UnicodeString& path) {
  if (!WideFileExists(path)) return {};
  try {
    TMemoryStream file;
    file.LoadFromFile(path);
    return std::string(static_cast<const char*>(file.Memory()), static_cast<size_t>(file.Size()));
  } catch (...) {
    return {};
  }
}


bool WithinPictureBudget(int width, int height) {
  return width > 0 && height > 0 &&
         static_cast<std::uint64_t>(width) <= GdipGetPictureSizeLimit() / static_cast<std::uint64_t>(height);
}

TPicture Upright(TPicture picture, int rotateFlip) {
  if (rotateFlip == 0 || picture.Empty()) return picture;
  const bool swaps = SwapsSides(rotateFlip);
  TPicture out(swaps ? picture.Height : picture.Width, swaps ? picture.Width : picture.Height);
  filters::RotateFlipPixels(picture.Buffer(), rotateFlip, out.Buffer());
  return out;
}

// The smallest of libjpeg-turbo's scales that keeps the decoded picture at
// least minWidth x minHeight (unturned sides); full size for 0 x 0.
void ScaledJpegSize(int width, int height, int minWidth, int minHeight, int& w, int& h) {
  w = width, h = height;
  if (minWidth <= 0 && minHeight <= 0) return;
  int count = 0;
  tjscalingfactor* factors = tjGetScalingFactors(&count);
  for (int i = 0; factors && i < count; ++i) {
    const int sw = TJSCALED(width, factors[i]), sh = TJSCALED(height, factors[i]);
    if (sw >= minWidth && sh >= minHeight && sw <= width && sw < w) w = sw, h = sh;
  }
}

TPicture DecodeJpeg(const std::string& bytes, int minWidth, int minHeight) {
  std::unique_ptr<void, TTjFree> tj(tjInitDecompress());
  if (!tj) return {};
  int width = 0, height = 0, subsamp = 0, colorspace = 0;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  if (tjDecompressHeader3(tj.get(), data, bytes.size(), &width, &height, &subsamp, &colorspace) != 0) return {};
  // The picture budget of every full decode holds here too, whatever the
  // wanted size: a progressive or multi-scan picture is buffered whole by
  // the decoder before any reduction (and a tiny file can declare any size).
  if (!WithinPictureBudget(width, height)) return {};
  const int rotateFlip = ExifOrientationToRotateFlip(RecordedJpegOrientation(bytes));
  // The wanted size is of the upright picture.
  const bool swaps = SwapsSides(rotateFlip);
  int w = 0, h = 0;
  ScaledJpegSize(width, height, swaps ? minHeight : minWidth, swaps ? minWidth : minHeight, w, h);
  TPicture picture(w, h);
  if (tjDecompress2(tj.get(), data, bytes.size(), reinterpret_cast<unsigned char*>(picture.Pixels.data()), w,
                    w * 4, h, TJPF_BGRA, TJFLAG_FASTDCT | TJFLAG_LIMITSCANS) != 0 &&
      tjGetErrorCode(tj.get()) == TJERR_FATAL)
    return {};
  return Upright(std::move(picture), rotateFlip);
}

int PropertyOrientation(GpBitmap* bitmap) {
  std::uint32_t size = 0;
  if (GdipGetPropertyItemSize(bitmap, PropertyTagOrientation, &size) != Ok || size < sizeof(PropertyItem)) return 1;
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[size]);
  auto* item = reinterpret_cast<PropertyItem*>(buffer.get());
  if (GdipGetPropertyItem(bitmap, PropertyTagOrientation, size, item) != Ok || !item->value || item->length < 2)
    return 1;
  std::uint16_t orientation = 0;
  std::memcpy(&orientation, item->value, 2);
  return orientation;
}

// The bitmap of a picture file's bytes, its pixels not decoded yet (the
// decoders read headers only on loading).
std::unique_ptr<GpBitmap, TImageFree> OpenBitmap(const std::string& bytes) {
  TPointerStream in(bytes.data(), static_cast<Int64>(bytes.size()));
  GpBitmap* raw = nullptr;
  if (GdipCreateBitmapFromStream(&in, &raw) != Ok) raw = nullptr;
  return std::unique_ptr<GpBitmap, TImageFree>(raw);
}

// The pixels of a bitmap as they are, read straight into the picture.
TPicture ReadPixels(GpBitmap* bitmap) {
  std::uint32_t w = 0, h = 0;
  GdipGetImageWidth(bitmap, &w);
  GdipGetImageHeight(bitmap, &h);
  if (w == 0 || h == 0) return {};
  TPicture picture{int(w), int(h)};
  GpRect rect{0, 0, std::int32_t(w), std::int32_t(h)};
  BitmapData data{};
  data.Width = w;
  data.Height = h;
  data.Stride = std::int32_t(w) * 4;
  data.PixelFormat = PixelFormat32bppARGB;
  data.Scan0 = picture.Pixels.data();
  if (GdipBitmapLockBits(bitmap, &rect, ImageLockModeRead | ImageLockModeUserInputBuf, PixelFormat32bppARGB, &data) !=
      Ok)
    return {};
  GdipBitmapUnlockBits(bitmap, &data);
  return picture;
}

// A picture file other than a plain JPEG through the imaging layer, reduced
// (area average, by a whole step that keeps at least the wanted size) where
// the decoder can while it reads: the full picture is never made for that.
TPicture DecodeOther(const std::string& bytes, int minWidth, int minHeight) {
  auto bitmap = OpenBitmap(bytes);
  if (!bitmap) return {};
  const int rotateFlip = ExifOrientationToRotateFlip(PropertyOrientation(bitmap.get()));
  std::uint32_t w = 0, h = 0;
  GdipGetImageWidth(bitmap.get(), &w);
  GdipGetImageHeight(bitmap.get(), &h);
  if (w == 0 || h == 0) return {};
  const bool swaps = SwapsSides(rotateFlip);
  const int wantW = std::max(1, swaps ? minHeight : minWidth), wantH = std::max(1, swaps ? minWidth : minHeight);
  std::uint32_t step = 1;
  if (minWidth > 0 || minHeight > 0)
    while (w / (step + 1) >= std::uint32_t(wantW) && h / (step + 1) >= std::uint32_t(wantH)) ++step;
  if (step == 1) return Upright(ReadPixels(bitmap.get()), rotateFlip);
  GpImage* thumb = nullptr;
  if (GdipGetImageThumbnail(bitmap.get(), w / step, h / step, &thumb, nullptr, nullptr) != Ok || !thumb) return {};
  std::unique_ptr<GpBitmap, TImageFree> reduced(thumb);
  return Upright(ReadPixels(reduced.get()), rotateFlip);
}

UnicodeString Extension(const UnicodeString& path) {
  UnicodeString ext = WideExtractFileExt(path);
  for (auto& c : ext) c = c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
  return ext;
}

}  // namespace

bool IsJpegData(const std::string& bytes) {
  return bytes.size() > 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
         static_cast<unsigned char>(bytes[1]) == 0xD8;
}

int RecordedJpegOrientation(const std::string& bytes) {
  std::size_t size = 0;
  const std::uint8_t* block =
      gdip::FindJpegExifBlock(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), size);
  return block ? gdip::ReadExifFacts(block, size).orientation : 0;
}

bool ReadPictureSize(const UnicodeString& path, int& width, int& height) {
  width = height = 0;
  const std::string bytes = LoadBytes(path);
  if (bytes.empty()) return false;
  if (IsJpegData(bytes)) {
    std::unique_ptr<void, TTjFree> tj(tjInitDecompress());
    int subsamp = 0, colorspace = 0;
    if (!tj || tjDecompressHeader3(tj.get(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                                   &width, &height, &subsamp, &colorspace) != 0)
      return false;
    if (SwapsSides(ExifOrientationToRotateFlip(RecordedJpegOrientation(bytes)))) std::swap(width, height);
    return width > 0 && height > 0;
  }
  // The decoders read only the header on loading.
  auto bitmap = OpenBitmap(bytes);
  if (!bitmap) return false;
  std::uint32_t w = 0, h = 0;
  GdipGetImageWidth(bitmap.get(), &w);
  GdipGetImageHeight(bitmap.get(), &h);
  width = int(w), height = int(h);
  if (SwapsSides(ExifOrientationToRotateFlip(PropertyOrientation(bitmap.get())))) std::swap(width, height);
  return width > 0 && height > 0;
}

TPicture ReadPicture(const UnicodeString& path, int minWidth, int minHeight) {
  return DecodePicture(LoadBytes(path), minWidth, minHeight);
}

bool IsJpegOverScanLimit(const std::string& bytes) {
  return GdipIsJpegOverScanLimit(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

TPicture DecodePicture(const std::string& bytes, int minWidth, int minHeight) {
  if (bytes.empty() || IsJpegOverScanLimit(bytes)) return {};
  // A JPEG its decoder holds whole before its first row (as coefficients,
  // up to 6 bytes a pixel), or whose markers do not say, goes through the
  // imaging layer's decoder, which scales it in its budget and counts its
  // scans' work as it reads them.
  if (IsJpegData(bytes) &&
      !GdipIsJpegBufferedWhole(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())) {
    TPicture picture = DecodeJpeg(bytes, minWidth, minHeight);
    if (!picture.Empty()) return picture;
  }
  return DecodeOther(bytes, minWidth, minHeight);
}

std::string EncodePicture(const TPicture& picture, const UnicodeString& path) {
  if (picture.Empty()) return {};
  const UnicodeString ext = Extension(path);
  const CLSID* other = ext == u".png" ? &EncoderClsidPNG
                       : ext == u".bmp" ? &EncoderClsidBMP
                       : ext == u".tif" || ext == u".tiff" ? &EncoderClsidTIFF
                                                           : nullptr;
  if (!other) {
    std::unique_ptr<void, TTjFree> tj(tjInitCompress());
    if (!tj) return {};
    unsigned char* out = nullptr;
    unsigned long size = 0;
    const int rc = tjCompress2(tj.get(), reinterpret_cast<const unsigned char*>(picture.Pixels.data()), picture.Width,
                               picture.Width * 4, picture.Height, TJPF_BGRX, &out, &size, TJSAMP_420, 92, 0);
    std::string bytes = rc == 0 && out ? std::string(reinterpret_cast<const char*>(out), size) : std::string();
    tjFree(out);
    return bytes;
  }
  GpBitmap* raw = nullptr;
  if (GdipCreateBitmapFromScan0(picture.Width, picture.Height, picture.Width * 4, PixelFormat32bppARGB,
                                reinterpret_cast<const std::uint8_t*>(picture.Pixels.data()), &raw) != Ok || !raw)
    return {};
  std::unique_ptr<GpBitmap, TImageFree> bitmap(raw);
  TStringStream stream;
  if (GdipSaveImageToStream(raw, &stream, other, nullptr) != Ok) return {};
  return stream.DataString();
}

}  // namespace pe
