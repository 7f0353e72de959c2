#pragma once
// Pictures read and written through GDI+ and usable wherever the control
// library expects a graphic (TPicture, TCanvas::Draw, StretchDraw):
// TGPGraphic holds a TGPImage shared between graphics assigned to one
// another; six format classes differ only in the format they save in. The
// unit registers the JPEG, PNG, GIF and TIFF extensions with TPicture's
// format registry at start-up (".bmp" and ".ico" stay with the control
// library's own classes).
//
// An animation belongs to the graphic that started it (Animate on), not to
// the shared image: the graphic stops it whenever it lets go of that image
// (loading, SetImage, Assign, destruction), whether or not other graphics
// still share the image, so no frame change ever reaches a freed graphic or
// a freed image.
#include <memory>

#include "skin/GDIPOBJ.h"
#include "platform/vcl/Canvas.h"

// The image of one or more TGPGraphic objects (shared when assigned).
struct TGPImageData {
  std::unique_ptr<TGPImage> Image;
  Integer Width = 0;
  Integer Height = 0;
};

class TBMPImage;

// A GDI+ image as a graphic.
class TGPGraphic : public TGraphic {
  LUMIVO_CLASS(TGPGraphic, TGraphic)

public:
  TGPGraphic();
  ~TGPGraphic() override;

  bool Empty() const override { return !data_->Image; }
  int Width() const override { return data_->Width; }
  int Height() const override { return data_->Height; }
  // Only for a picture read as a bitmap (LoadAsBitmap) or an empty one;
  // otherwise EInvalidGraphicOperation "Cannot change the size of This image
  // type". The content is replaced by an empty bitmap of the new size.
  void SetWidth(int value) override;
  void SetHeight(int value) override;
  void SetSize(int width, int height) override;

  // Stretched into the rectangle; never raises on a plain canvas.
  void Draw(TCanvas* canvas, const TRect& rect) override;
  // Through the graphics: the image stretched into the rectangle with this
  // picture's interpolation and smoothing and half-pixel offset; the
  // graphics state is restored afterwards.
  void DrawTo(TGPGraphics* graphics, const TRect& rect);

  // Loading switches Animate off and gives this graphic fresh data; GDI+
  // failures raise the GDIPlusException family and leave the picture empty.
  void LoadFromFile(const UnicodeString& fileName) override;
  // From the stream's position to its end.
  void LoadFromStream(TStream& stream) override;
  void SaveToFile(const UnicodeString& fileName) override;
  void SaveToStream(TStream& stream) override;
  // Form data: a 32-bit byte count and the picture's file bytes.
  void ReadData(TStream& stream) override;
  void WriteData(TStream& stream) override;
  // Clipboard formats are not used by the program.
  void LoadFromClipboardFormat() {}
  void SaveToClipboardFormat() {}

  // From a TGPGraphic (shares its data) or a TBitmap (a GDI+ copy; the
  // bitmap's transparent colour becomes transparent when it is transparent).
  void Assign(TPersistent* source) override;
  // To a TBitmap (through BMP bytes) or a TGPGraphic.
  void AssignTo(TPersistent* dest) override;
  // Same data, or equal saved bytes; false for anything but a TGPGraphic.
  bool Equals(TGraphic* other);

  // The image, nil when empty (owned by the shared data).
  TGPImage* GetImage() const { return data_->Image.get(); }
  // Fresh data owning the image. The animation of the former image stops;
  // with Animate on, the new image animates.
  void SetImage(std::unique_ptr<TGPImage> image);
  // A new TBMPImage with a thumbnail that fits the box keeping the aspect
  // ratio; nil when empty or on failure.
  std::unique_ptr<TBMPImage> CreateThumbnail(int width, int height);

  TPixelFormat PixelFormat() const { return pixelFormat_; }
  void SetPixelFormat(TPixelFormat value) { pixelFormat_ = value; }
  bool LoadAsBitmap() const { return loadAsBitmap_; }
  // Switching it on remakes the bitmap (an empty one of the current size).
  void SetLoadAsBitmap(bool value);
  // The format saving uses; ImageFormatUndefined: the image's own.
  const GUID& ImageFormat() const { return imageFormat_; }
  void SetImageFormat(const GUID& value) { imageFormat_ = value; }
  bool Animate() const { return animate_; }
  void SetAnimate(bool value);
  // The running animation this graphic started (owned by the animator's
  // list), nil when none runs.
  TGPImageAnimator* Animator() const { return animator_; }
  // JPEG quality; 0 saves with the encoder's usual 90.
  Byte Quality() const { return quality_; }
  void SetQuality(Byte value) { quality_ = value; }
  // The JPEG encoder's transformation value, 0 for none.
  Byte Transformation() const { return transformation_; }
  void SetTransformation(Byte value) { transformation_ = value; }
  ::InterpolationMode InterpolationMode() const { return interpolationMode_; }
  void SetInterpolationMode(::InterpolationMode value) { interpolationMode_ = value; }
  ::SmoothingMode SmoothingMode() const { return smoothingMode_; }
  void SetSmoothingMode(::SmoothingMode value) { smoothingMode_ = value; }
  // LoadFromFile reads through a file stream instead of letting GDI+ open it.
  bool LoadThroughStream() const { return loadThroughStream_; }
  void SetLoadThroughStream(bool value) { loadThroughStream_ = value; }
  // Called (main thread) when an animation frame changes; unassigned, the
  // graphic's OnChange fires instead.
  TNotifyEvent OnFrameChanged;

  // The shared data (for tests and the skin engine's image cache).
  const std::shared_ptr<TGPImageData>& Data() const { return data_; }

protected:
  // Saving by format; the format classes pick their own.
  void SaveTo(const UnicodeString* fileName, TStream* stream);
  void SaveJPEG(const UnicodeString* fileName, TStream* stream);
  void SaveGIF(const UnicodeString* fileName, TStream* stream);
  void SavePlain(const UnicodeString* fileName, TStream* stream, const GUID& ownFormat);

private:
  void NewData();
  void ReadImage(const UnicodeString* fileName, TStream* stream);
  void RefreshImageInfo();
  void ApplyAnimation();
  // Stops the animation this graphic started, if one runs.
  void StopAnimation();
  void RemakeBitmap();
  void FrameChanged(TGPImageAnimator* animator);

  std::shared_ptr<TGPImageData> data_;
  TPixelFormat pixelFormat_ = pf32bit;
  bool loadAsBitmap_ = false;
  GUID imageFormat_;
  bool animate_ = false;
  TGPImage* animatedImage_ = nullptr;  // the image animator_ runs on
  TGPImageAnimator* animator_ = nullptr;
  Byte quality_ = 0;
  Byte transformation_ = 0;
  ::InterpolationMode interpolationMode_ = InterpolationModeDefault;
  bool loadThroughStream_ = false;
  ::SmoothingMode smoothingMode_ = SmoothingModeDefault;
};

// The format classes: each saves in its own format.
class TJPEGImage : public TGPGraphic {
  LUMIVO_CLASS(TJPEGImage, TGPGraphic)

public:
  TJPEGImage();
  void SaveToFile(const UnicodeString& fileName) override { SaveJPEG(&fileName, nullptr); }
  void SaveToStream(TStream& stream) override { SaveJPEG(nullptr, &stream); }
  bool CanLoadFromStream(TStream& stream) override;
};

class TPNGImage : public TGPGraphic {
  LUMIVO_CLASS(TPNGImage, TGPGraphic)

public:
  TPNGImage();
  void SaveToFile(const UnicodeString& fileName) override { SavePlain(&fileName, nullptr, ImageFormatPNG); }
  void SaveToStream(TStream& stream) override { SavePlain(nullptr, &stream, ImageFormatPNG); }
  bool CanLoadFromStream(TStream& stream) override;
};

class TGIFImage : public TGPGraphic {
  LUMIVO_CLASS(TGIFImage, TGPGraphic)

public:
  TGIFImage();
  void SaveToFile(const UnicodeString& fileName) override { SaveGIF(&fileName, nullptr); }
  void SaveToStream(TStream& stream) override { SaveGIF(nullptr, &stream); }
  bool CanLoadFromStream(TStream& stream) override;
};

class TTIFImage : public TGPGraphic {
  LUMIVO_CLASS(TTIFImage, TGPGraphic)

public:
  TTIFImage();
  void SaveToFile(const UnicodeString& fileName) override { SavePlain(&fileName, nullptr, ImageFormatTIFF); }
  void SaveToStream(TStream& stream) override { SavePlain(nullptr, &stream, ImageFormatTIFF); }
  bool CanLoadFromStream(TStream& stream) override;
};

class TICONImage : public TGPGraphic {
  LUMIVO_CLASS(TICONImage, TGPGraphic)

public:
  TICONImage();
  void SaveToFile(const UnicodeString& fileName) override { SavePlain(&fileName, nullptr, ImageFormatIcon); }
  void SaveToStream(TStream& stream) override { SavePlain(nullptr, &stream, ImageFormatIcon); }
};

class TBMPImage : public TGPGraphic {
  LUMIVO_CLASS(TBMPImage, TGPGraphic)

public:
  TBMPImage();
  void SaveToFile(const UnicodeString& fileName) override { SavePlain(&fileName, nullptr, ImageFormatBMP); }
  void SaveToStream(TStream& stream) override { SavePlain(nullptr, &stream, ImageFormatBMP); }
};

// A canvas over a TGPGraphics (not owned): TGPGraphic draws through the
// graphics directly; other drawing goes to a device context taken from the
// graphics on first use and kept until ReleaseDC. The graphics cannot draw
// while the canvas holds that context.
class TGPCanvas : public TCanvas {
  LUMIVO_CLASS(TGPCanvas, TCanvas)

public:
  explicit TGPCanvas(TGPGraphics* graphics = nullptr) : graphics_(graphics) {}
  ~TGPCanvas() override { ReleaseDC(); }
  TGPGraphics* Graphics() const { return graphics_; }
  // Gives back the device context taken from the graphics, if any.
  void ReleaseDC();

protected:
  void CreateHandle() override;

private:
  TGPGraphics* graphics_;
  HDC dc_ = nullptr;
};

// The platform pixel format of a GDI+ pixel format, and the GDI+ format an
// empty bitmap of a platform format is made in.
TPixelFormat PixelFormatFromGDIPlus(::PixelFormat format);
::PixelFormat PixelFormatToGDIPlus(TPixelFormat format);

// Draws the image stretched into the rectangle of the device context
// (logical coordinates), composited over what is there by its alpha, with
// the optional attributes and the drawing modes given. Only the part inside
// the context's clip box is rendered. False on failure (never raises).
// Works on every context, also those a TGPGraphics cannot be made on
// (monochrome and 24-bit bitmaps), through a 32-bit copy of that part.
bool DrawGPImageOnDC(HDC dc, TGPImage* image, const TRect& rect, const TGPImageAttributes* attributes = nullptr,
                     ::InterpolationMode interpolation = InterpolationModeDefault,
                     ::SmoothingMode smoothing = SmoothingModeDefault);
