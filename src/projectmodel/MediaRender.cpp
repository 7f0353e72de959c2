/*
 * Makes GDI+ bitmaps out of picture files, video frames, raw pixels and plain colours, changes or
 * scales them, and writes them as PNG, BMP or JPEG. A TPicture owns one bitmap handle, and a step
 * that produces a new bitmap hands it over through Reset or a move, which disposes of the one held
 * before. LoadPicture and FitPicture build their result in a local TPicture and move it to the
 * caller's at the end, so a failure on the way leaves the caller's picture as it was. Filters and
 * red-eye correction work in place on locked pixels.
 */
#include "projectmodel/MediaRender.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "mediaframe/VideoFrame.h"
#include "projectmodel/ModelBase.h"
#include "core/WideFileUtils.h"
#include "filters/BlankFill.h"
#include "gdiplus/GdiPlus.h"

namespace pm {

// ---- TPicture ------------------------------------------------------------------------------

TPicture::TPicture(TPicture&& other) noexcept : bitmap_(std::exchange(other.bitmap_, nullptr)) {}

// The other picture is emptied before Reset disposes of the bitmap held here, so the handle has
// one owner at a time and the other's destructor finds nothing to free.
TPicture& TPicture::operator=(TPicture&& other) noexcept {
  if (this != &other) Reset(std::exchange(other.bitmap_, nullptr));
  return *this;
}

TPicture::~TPicture() { Reset(); }

// Takes over the bitmap; null just empties the picture. It must not be the bitmap already held,
// since that one is disposed of first and the handle would then be dead.
void TPicture::Reset(GpImage* bitmap) {
  if (bitmap_) GdipDisposeImage(bitmap_);
  bitmap_ = bitmap;
}

// An empty picture or a failed call leaves the 0 in place, which LoadPicture and FitPicture take
// as a picture they cannot use.
Integer TPicture::Width() const {
  std::uint32_t w = 0;
  if (bitmap_) GdipGetImageWidth(bitmap_, &w);
  return static_cast<Integer>(w);
}

Integer TPicture::Height() const {
  std::uint32_t h = 0;
  if (bitmap_) GdipGetImageHeight(bitmap_, &h);
  return static_cast<Integer>(h);
}

// ---- Pictures ------------------------------------------------------------------------------


bool RotateFlip(TPicture& picture, Integer rotateFlip) {
  // Values 1 to 7 are the GDI+ turns and flips. 0, or a value outside that range, leaves the
  // picture as it is and still counts as success; an empty picture fails.
  if (picture.Empty() || rotateFlip <= 0 || rotateFlip > 7) return !picture.Empty();
  return GdipImageRotateFlip(picture.Bitmap(), static_cast<RotateFlipType>(rotateFlip)) == Ok;
}

// Opens the file, shrinks it if a smaller picture will do, then turns it. The turn comes last
// because it then has fewer pixels to move.
bool LoadPicture(const UnicodeString& path, Integer rotateFlip, Integer wantWidth, Integer wantHeight,
                 TPicture& picture, UnicodeString& error) {
  GpImage* image = nullptr;
  GpStatus st = GdipLoadImageFromFile(path.c_str(), &image);
  if (st != Ok || !image) {
    error = st == FileNotFound ? u"the picture file does not exist" : u"the picture cannot be read";
    return false;
  }
  TPicture loaded;
  // From here the local picture owns the image, so each early return below frees it. The raw
  // pointer stays usable until the Reset with the thumbnail.
  loaded.Reset(image);
  const Integer w = loaded.Width(), h = loaded.Height();
  if (w <= 0 || h <= 0) {
    error = u"the picture cannot be read";
    return false;
  }
  // The wanted size is meant as shown, but w and h are as stored. For a quarter turn, a wanted 300
  // x 400 is compared as 400 x 300.
  if (SwapsSides(rotateFlip)) std::swap(wantWidth, wantHeight);
  // Both wanted sides must be positive, otherwise the picture stays at full size. It is never
  // enlarged, as the scale stops at 1.
  if (wantWidth > 0 && wantHeight > 0 && (wantWidth < w || wantHeight < h)) {
    // Just large enough to cover the wanted size in every resize mode.
    const double scale = std::min(1.0, std::max(double(wantWidth) / w, double(wantHeight) / h));
    // For 4000 x 2000 wanted at 500 x 500 the ratios are 0.125 and 0.25; the larger wins and gives
    // 1000 x 500. Rounding up keeps the wanted size covered.
    const auto tw = static_cast<std::uint32_t>(std::max(1.0, std::ceil(w * scale)));
    const auto th = static_cast<std::uint32_t>(std::max(1.0, std::ceil(h * scale)));
    // One side may be wanted smaller while the other needs full size: 800 x 600 wanted at 400 x
    // 600 has scale 1, so there is nothing to shrink.
    if (tw < static_cast<std::uint32_t>(w) || th < static_cast<std::uint32_t>(h)) {
      GpImage* thumb = nullptr;
      if (GdipGetImageThumbnail(image, tw, th, &thumb, nullptr, nullptr) != Ok || !thumb) {
        error = u"the picture cannot be decoded";
        return false;
      }
      loaded.Reset(thumb);
    }
  }
  if (!RotateFlip(loaded, rotateFlip)) {
    error = u"the picture cannot be decoded";
    return false;
  }
  picture = std::move(loaded);
  return true;
}

// The edges are given in a reference size and scaled to the real one. With a reference width of
// 2000 and a picture 500 wide, left 400 and right 1200 become 100 and 300, a part 200 pixels wide.
bool CropPicture(TPicture& picture, double left, double top, double right, double bottom, Integer refWidth,
                 Integer refHeight) {
  if (picture.Empty() || refWidth <= 0 || refHeight <= 0 || right <= left || bottom <= top) return false;
  const Integer w = picture.Width(), h = picture.Height();
  const double sx = double(w) / refWidth, sy = double(h) / refHeight;
  // The left and top edges stop one pixel short of the far side, and the right and bottom edges
  // are at least one pixel further, so rounding can't make an empty part.
  const Integer x = std::clamp<Integer>(static_cast<Integer>(std::lround(left * sx)), 0, w - 1);
  const Integer y = std::clamp<Integer>(static_cast<Integer>(std::lround(top * sy)), 0, h - 1);
  const Integer r = std::clamp<Integer>(static_cast<Integer>(std::lround(right * sx)), x + 1, w);
  const Integer b = std::clamp<Integer>(static_cast<Integer>(std::lround(bottom * sy)), y + 1, h);
  GpImage* part = nullptr;
  // The old bitmap is replaced only once the part exists; on failure the picture stays whole.
  if (GdipCloneBitmapAreaI(x, y, r - x, b - y, PixelFormat32bppARGB, picture.Bitmap(), &part) != Ok || !part)
    return false;
  picture.Reset(part);
  return true;
}

namespace {

// Runs change over the picture's pixels (32-bit ARGB), in place.
bool ChangePixels(TPicture& picture, const std::function<void(const filters::TPixelBuffer&)>& change) {
  if (picture.Empty()) return false;
  const Integer w = picture.Width(), h = picture.Height();
  BitmapData data{};
  const GpRect rect{0, 0, w, h};
  // The lock asks for 32-bit ARGB whatever the bitmap's own format is. GDI+ converts where needed
  // and writes the pixels back on unlocking, so the result of the unlock counts as well.
  if (GdipBitmapLockBits(picture.Bitmap(), &rect, ImageLockModeRead | ImageLockModeWrite, PixelFormat32bppARGB,
                         &data) != Ok)
    return false;
  change(filters::TPixelBuffer{static_cast<std::uint8_t*>(data.Scan0), w, h, data.Stride});
  return GdipBitmapUnlockBits(picture.Bitmap(), &data) == Ok;
}

}  // namespace

bool FilterPicture(TPicture& picture, const filters::TFilterSettings& settings) {
  if (picture.Empty()) return false;
  // With no filter on, the picture is left alone and counts as done, which spares locking and
  // converting the pixels.
  if (!filters::AnyOn(settings)) return true;
  return ChangePixels(picture, [&](const filters::TPixelBuffer& pixels) {
    filters::ApplyFilters(settings, pixels, filters::WholePicture(pixels));
  });
}

bool CorrectRedEyes(TPicture& picture, const std::vector<filters::TRedEyePart>& eyes) {
  if (picture.Empty()) return false;
  if (eyes.empty()) return true;
  return ChangePixels(picture, [&](const filters::TPixelBuffer& pixels) { filters::CorrectRedEyeParts(pixels, eyes, 0); });
}

namespace {

// A bitmap from 32-bit pixels (B, G, R, A bytes in memory).
bool FromPixels(Integer width, Integer height, const std::uint8_t* pixels, Integer stride, PixelFormat format,
                TPicture& picture) {
  GpImage* bitmap = nullptr;
  if (GdipCreateBitmapFromScan0(width, height, stride, format, pixels, &bitmap) != Ok || !bitmap) return false;
  picture.Reset(bitmap);
  return true;
}

}  // namespace

bool DecodeVideoFrame(const UnicodeString& path, TMediaTime time, Integer maxWidth, Integer maxHeight,
                      TPicture& picture, UnicodeString& error) {
  media::TVideoFrame frame;
  std::string reason;
  // The decoder takes the path and gives its reason in UTF-8, so both are converted here.
  if (!media::DecodeVideoFrame(UTF8Encode(path), time, maxWidth, maxHeight, frame, reason)) {
    error = UTF8ToString(reason);
    return false;
  }
  // The rows are taken as packed, four bytes a pixel without padding. The RGB format ignores the
  // fourth byte, so the frame is opaque whatever it holds.
  if (!FromPixels(frame.Width, frame.Height, frame.Pixels.data(), frame.Width * 4, PixelFormat32bppRGB, picture)) {
    error = u"out of memory";
    return false;
  }
  return true;
}

bool PictureFromArgbPixels(Integer width, Integer height, const void* pixels, Integer stride, TPicture& picture) {
  return FromPixels(width, height, static_cast<const std::uint8_t*>(pixels), stride, PixelFormat32bppARGB, picture);
}

bool MakeColorPicture(Integer width, Integer height, Cardinal color1, Cardinal color2, Cardinal color3,
                      Integer fillType, Integer direction, TPicture& picture) {
  if (width <= 0 || height <= 0) return false;
  // Widened to size_t before multiplying, so a large width times height does not overflow Integer.
  std::vector<std::uint32_t> pixels(static_cast<size_t>(width) * height);
  filters::TPixelBuffer buffer;
  buffer.Data = reinterpret_cast<std::uint8_t*>(pixels.data());
  buffer.Width = width;
  buffer.Height = height;
  buffer.Stride = width * 4;
  // Here the direction comes before the fill type, the other way round from this function's own
  // parameters.
  filters::FillBlankPicture(color1, color2, color3, direction, fillType, buffer);
  return FromPixels(width, height, reinterpret_cast<const std::uint8_t*>(pixels.data()), width * 4,
                    PixelFormat32bppARGB, picture);
}

// Works out the canvas size (cw, ch) and the rectangle the source is drawn into (x, y, w, h),
// which may reach beyond the canvas. The result is replaced only after drawing.
bool FitPicture(const TPicture& source, Integer width, Integer height, Integer resizeMode, Cardinal background,
                TPicture& result) {
  if (source.Empty() || width <= 0 || height <= 0) return false;
  const Integer sw = source.Width(), sh = source.Height();
  if (sw <= 0 || sh <= 0) return false;
  Integer cw = width, ch = height;
  double x = 0, y = 0, w = width, h = height;
  switch (resizeMode) {
    // The starting values already cover the whole canvas.
    case rmStretch:
      break;
    // The canvas shrinks to the scaled source, so there are no bars and the result can be smaller
    // than asked: 400 x 200 in 300 x 300 gives 300 x 150.
    case rmFitInside: {
      const double scale = std::min(double(width) / sw, double(height) / sh);
      cw = std::max(1, static_cast<Integer>(std::lround(sw * scale)));
      ch = std::max(1, static_cast<Integer>(std::lround(sh * scale)));
      w = cw;
      h = ch;
      break;
    }
    // The larger ratio covers the canvas and the overhang is cut off: 400 x 200 in 300 x 300 is
    // drawn at 600 x 300 from x = -150.
    case rmFill: {
      const double scale = std::max(double(width) / sw, double(height) / sh);
      w = sw * scale;
      h = sh * scale;
      x = (width - w) / 2;
      y = (height - h) / 2;
      break;
    }
    // The whole source is centred with bars: 400 x 200 in 300 x 300 is drawn at 300 x 150 from y =
    // 75. Unknown modes end up here too.
    default: {  // rmFit
      const double scale = std::min(double(width) / sw, double(height) / sh);
      w = sw * scale;
      h = sh * scale;
      x = (width - w) / 2;
      y = (height - h) / 2;
      break;
    }
  }
  TPicture canvas;
  GpImage* bitmap = nullptr;
  if (GdipCreateBitmapFromScan0(cw, ch, 0, PixelFormat32bppARGB, nullptr, &bitmap) != Ok || !bitmap) return false;
  canvas.Reset(bitmap);
  GpGraphics* g = nullptr;
  if (GdipGetImageGraphicsContext(bitmap, &g) != Ok || !g) return false;
  // The background shows in the bars and through transparent parts of the source.
  GdipGraphicsClear(g, background);
  GdipSetInterpolationMode(g, InterpolationModeHighQualityBilinear);
  GdipSetPixelOffsetMode(g, PixelOffsetModeHalf);
  const GpStatus st = GdipDrawImageRect(g, source.Bitmap(), static_cast<REAL>(x), static_cast<REAL>(y),
                                        static_cast<REAL>(w), static_cast<REAL>(h));
  // Released before the status is looked at, so a failed drawing does not leak it.
  GdipDeleteGraphics(g);
  if (st != Ok) return false;
  result = std::move(canvas);
  return true;
}

bool DrawOnto(TPicture& canvas, const TPicture& source, Integer resizeMode) {
  if (canvas.Empty() || source.Empty()) return false;
  const Integer width = canvas.Width(), height = canvas.Height();
  const Integer sw = source.Width(), sh = source.Height();
  if (sw <= 0 || sh <= 0) return false;
  double x = 0, y = 0, w = width, h = height;
  // The canvas keeps its size here, so modes other than stretch and fill are all centred and
  // fitted. Nothing is cleared, and the old content shows around the source.
  if (resizeMode != rmStretch) {
    const double scale = resizeMode == rmFill ? std::max(double(width) / sw, double(height) / sh)
                                              : std::min(double(width) / sw, double(height) / sh);
    w = sw * scale;
    h = sh * scale;
    x = (width - w) / 2;
    y = (height - h) / 2;
  }
  GpGraphics* g = nullptr;
  if (GdipGetImageGraphicsContext(canvas.Bitmap(), &g) != Ok || !g) return false;
  GdipSetInterpolationMode(g, InterpolationModeHighQualityBilinear);
  GdipSetPixelOffsetMode(g, PixelOffsetModeHalf);
  const GpStatus st = GdipDrawImageRect(g, source.Bitmap(), static_cast<REAL>(x), static_cast<REAL>(y),
                                        static_cast<REAL>(w), static_cast<REAL>(h));
  GdipDeleteGraphics(g);
  return st == Ok;
}

namespace {

// Returns the address of one of the shared constants, which lets WritePicture recognise JPEG by
// comparing pointers. The extension is lower-cased first, so ".PNG" matches.
const CLSID* EncoderFor(const UnicodeString& path) {
  const UnicodeString ext = LowerCase(WideExtractFileExt(path));
  if (ext == u".png") return &EncoderClsidPNG;
  if (ext == u".bmp") return &EncoderClsidBMP;
  return &EncoderClsidJPEG;
}

// The parameter block points at Quality in the same object, so the object must outlive the save
// call, and a copy would still point into the original.
struct TJpegParams {
  EncoderParameters Params;
  std::uint32_t Quality = 90;
  TJpegParams() {
    Params.Count = 1;
    Params.Parameter[0].Guid = EncoderQuality;
    Params.Parameter[0].NumberOfValues = 1;
    Params.Parameter[0].Type = EncoderParameterValueTypeLong;
    Params.Parameter[0].Value = &Quality;
  }
};

}  // namespace

bool WritePicture(const TPicture& picture, const UnicodeString& path, UnicodeString& error) {
  if (picture.Empty()) {
    error = u"no picture";
    return false;
  }
  const CLSID* encoder = EncoderFor(path);
  TJpegParams jpeg;
  // The quality setting goes to the JPEG encoder alone; PNG and BMP get no parameters.
  const GpStatus st = GdipSaveImageToFile(picture.Bitmap(), path.c_str(), encoder,
                                          encoder == &EncoderClsidJPEG ? &jpeg.Params : nullptr);
  if (st != Ok) {
    error = u"the picture cannot be written to \"" + path + u"\"";
    return false;
  }
  return true;
}

bool WritePictureJpeg(const TPicture& picture, TStream& stream, UnicodeString& error) {
  TJpegParams jpeg;
  if (picture.Empty() || GdipSaveImageToStream(picture.Bitmap(), &stream, &EncoderClsidJPEG, &jpeg.Params) != Ok) {
    error = u"the picture cannot be written to the stream";
    return false;
  }
  return true;
}

// The source is not changed. In rmFitInside the written picture can be smaller than width x
// height.
bool WriteFitted(const TPicture& source, Integer width, Integer height, Integer resizeMode, Cardinal background,
                 const UnicodeString& path, UnicodeString& error) {
  TPicture fitted;
  if (!FitPicture(source, width, height, resizeMode, background, fitted)) {
    error = u"the picture cannot be scaled";
    return false;
  }
  return WritePicture(fitted, path, error);
}

}  // namespace pm
