#pragma once
// Pictures of elements: photos decoded through the imaging layer (scaled
// while decoding when a small picture is wanted), video frames decoded with
// FFmpeg at a time and scaled with swscale, colour slides, and the writing
// of a picture at a size in a resize mode as JPEG or PNG.
#include "companions/include/NvBase_TLB.h"
#include "filters/PhotoFilters.h"
#include "platform/rtl/SysUtils.h"

struct GpImage;
class TStream;

namespace pm {

// A decoded picture (32-bit ARGB bitmap of the imaging layer); move only.
class TPicture {
public:
  TPicture() = default;
  TPicture(const TPicture&) = delete;
  TPicture& operator=(const TPicture&) = delete;
  TPicture(TPicture&& other) noexcept;
  TPicture& operator=(TPicture&& other) noexcept;
  ~TPicture();

  GpImage* Bitmap() const { return bitmap_; }
  Integer Width() const;
  Integer Height() const;
  bool Empty() const { return bitmap_ == nullptr; }
  void Reset(GpImage* bitmap = nullptr);

private:
  GpImage* bitmap_ = nullptr;
};


// Decodes a picture file, turned by rotateFlip. With a wanted size, the
// picture is decoded only as large as needed to cover it (as shown).
bool LoadPicture(const UnicodeString& path, Integer rotateFlip, Integer wantWidth, Integer wantHeight,
                 TPicture& picture, UnicodeString& error);
bool RotateFlip(TPicture& picture, Integer rotateFlip);
// Keeps the part left, top, right, bottom (in a picture of refWidth x refHeight).
bool CropPicture(TPicture& picture, double left, double top, double right, double bottom, Integer refWidth,
                 Integer refHeight);

// Draws the switched-on filters over the whole picture (the pixel module's,
// as the editors, the players and the movie draw them).
bool FilterPicture(TPicture& picture, const filters::TFilterSettings& settings);
// Corrects the marked red eyes (fractions of the picture) on the picture.
bool CorrectRedEyes(TPicture& picture, const std::vector<filters::TRedEyePart>& eyes);

// Decodes the frame of the video file shown at time (from the file's start;
// the last frame when time is beyond it), scaled to fit maxWidth x maxHeight
// (0: the frame's size).
bool DecodeVideoFrame(const UnicodeString& path, TMediaTime time, Integer maxWidth, Integer maxHeight,
                      TPicture& picture, UnicodeString& error);

// A picture of width x height: one colour (fillType 1) or a gradient of two
// (2) or three (3) colours along direction x 30 degrees.
bool MakeColorPicture(Integer width, Integer height, Cardinal color1, Cardinal color2, Cardinal color3,
                      Integer fillType, Integer direction, TPicture& picture);

// A picture from 32-bit pixels (B, G, R, A bytes in memory, as cairo's ARGB32
// on this machine; opaque, or the colours premultiplied by nothing else).
bool PictureFromArgbPixels(Integer width, Integer height, const void* pixels, Integer stride, TPicture& picture);

// Draws source into a width x height picture in the resize mode (rm*,
// AVElement_TLB.h) over the background colour.
bool FitPicture(const TPicture& source, Integer width, Integer height, Integer resizeMode, Cardinal background,
                TPicture& result);
// Draws source over canvas in the resize mode (rmFitInside fits like rmFit).
bool DrawOnto(TPicture& canvas, const TPicture& source, Integer resizeMode);
// Writes the picture: PNG for ".png", BMP for ".bmp", JPEG otherwise.
bool WritePicture(const TPicture& picture, const UnicodeString& path, UnicodeString& error);
bool WritePictureJpeg(const TPicture& picture, TStream& stream, UnicodeString& error);
// FitPicture then WritePicture.
bool WriteFitted(const TPicture& source, Integer width, Integer height, Integer resizeMode, Cardinal background,
                 const UnicodeString& path, UnicodeString& error);

}  // namespace pm
