/*
 * Pictures that hold a GDI+ image and load, draw, resize, animate and save it. Image and size sit
 * in a reference-counted data object that Assign shares between pictures, so a change swaps in a
 * new object rather than altering a shared one. Loading fills that object, derives size and pixel
 * format, then settles the animation, whose ticks come back through FrameChanged. Saving picks an
 * encoder path by format. An animator keeps a bare pointer to the image, so the animation has to
 * stop before the data object is let go.
 */
#include "skin/GPGraphics.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "skin/Quantizer.h"
#include "core/PictureKinds.h"
#include "platform/rtl/TypInfo.h"

LUMIVO_IMPLEMENT_CLASS(TGPGraphic)
LUMIVO_IMPLEMENT_CLASS(TJPEGImage)
LUMIVO_IMPLEMENT_CLASS(TPNGImage)
LUMIVO_IMPLEMENT_CLASS(TGIFImage)
LUMIVO_IMPLEMENT_CLASS(TTIFImage)
LUMIVO_IMPLEMENT_CLASS(TICONImage)
LUMIVO_IMPLEMENT_CLASS(TBMPImage)
LUMIVO_IMPLEMENT_CLASS(TGPCanvas)

namespace {

// The quality the JPEG encoder is given when the picture leaves it at 0 (a
// quality of 0 would wreck the user's photos).
constexpr Byte kDefaultJpegQuality = 90;

// The description and class the picture loader is given for a kind; nil
// for the kinds the platform's own classes keep (bitmap, icon, metafile).
struct TRegisteredKind {
  const char16_t* Description;
  TClass Class;
};

// Kinds without a class here return a null Class, which the registration loop skips. A class added
// here also has to be added to ~UnitStart, which lists them by hand.
TRegisteredKind RegisteredKind(TPictureKind kind) {
  switch (kind) {
    case TPictureKind::Jpeg: return {u"JPEG Image File", TJPEGImage::StaticClass()};
    case TPictureKind::Png: return {u"Portable Network Graphics", TPNGImage::StaticClass()};
    case TPictureKind::Gif: return {u"GIF CompuServe GIF", TGIFImage::StaticClass()};
    case TPictureKind::Tiff: return {u"Tag Image File Format", TTIFImage::StaticClass()};
    default: return {nullptr, nullptr};
  }
}

struct UnitStart {
  UnitStart() {
    // Every extension of the picture kinds' table that these classes read,
    // so that a picture the add dialogs offer loads under any of its names.
    for (const TPictureExtension& e : PictureExtensions()) {
      const TRegisteredKind registered = RegisteredKind(e.Kind);
      if (registered.Class) TPicture::RegisterFileFormat(e.Ext + 1, registered.Description, registered.Class);
    }
  }
  ~UnitStart() {
    TPicture::UnregisterGraphicClass(TJPEGImage::StaticClass());
    TPicture::UnregisterGraphicClass(TPNGImage::StaticClass());
    TPicture::UnregisterGraphicClass(TGIFImage::StaticClass());
    TPicture::UnregisterGraphicClass(TTIFImage::StaticClass());
  }
} gUnitStart;

// The first bytes of the stream, the position left where it was.
std::vector<Byte> PeekBytes(TStream& stream, int count) {
  std::vector<Byte> bytes(static_cast<size_t>(count));
  Int64 pos = stream.Position();
  int got = stream.Read(bytes.data(), count);
  stream.SetPosition(pos);
  // A short or failed read shrinks the buffer to what arrived, so StartsWith rejects a stream too
  // short for the signature instead of comparing filler.
  bytes.resize(static_cast<size_t>(got < 0 ? 0 : got));
  return bytes;
}

// The length is passed separately because a signature may contain a zero byte, as both TIFF ones
// do.
bool StartsWith(const std::vector<Byte>& bytes, const char* magic, size_t length) {
  return bytes.size() >= length && std::memcmp(bytes.data(), magic, length) == 0;
}

}  // namespace

// ---- Pixel formats ---------------------------------------------------------------------------

TPixelFormat PixelFormatFromGDIPlus(::PixelFormat format) {
  // Several formats fall together here, so the way back is lossy: RGB565 becomes pf16bit and
  // returns from PixelFormatToGDIPlus as RGB555, and a 64-bit ARGB format becomes pfCustom and
  // returns as 48-bit RGB, without alpha.
  switch (format) {
    case PixelFormat1bppIndexed: return pf1bit;
    case PixelFormat4bppIndexed: return pf4bit;
    case PixelFormat8bppIndexed: return pf8bit;
    case PixelFormat16bppRGB555:
    case PixelFormat16bppRGB565:
    case PixelFormat16bppARGB1555:
    case PixelFormat16bppGrayScale: return pf16bit;
    case PixelFormat24bppRGB: return pf24bit;
    case PixelFormat32bppRGB:
    case PixelFormat32bppPARGB:
    case PixelFormat32bppARGB: return pf32bit;
    default: return pfCustom;
  }
}

::PixelFormat PixelFormatToGDIPlus(TPixelFormat format) {
  switch (format) {
    case pf1bit: return PixelFormat1bppIndexed;
    case pf4bit: return PixelFormat4bppIndexed;
    case pf8bit: return PixelFormat8bppIndexed;
    case pf15bit:
    case pf16bit: return PixelFormat16bppRGB555;
    case pf24bit: return PixelFormat24bppRGB;
    case pf32bit: return PixelFormat32bppARGB;
    case pfCustom: return PixelFormat48bppRGB;
    case pfDevice: break;
  }
  return 0;
}

// ---- Drawing on a device context -----------------------------------------------------------

bool DrawGPImageOnDC(HDC dc, TGPImage* image, const TRect& rect, const TGPImageAttributes* attributes,
                     ::InterpolationMode interpolation, ::SmoothingMode smoothing) {
  if (!dc || !image || rect.IsEmpty()) return false;
  RECT clip;
  if (GetClipBox(dc, &clip) == ERROR) return false;
  TRect visible;
  // Wholly clipped away: nothing needs painting, so this counts as success. False is for bad
  // arguments, an empty rectangle and failed calls.
  if (!IntersectRect(visible, rect, TRect(clip))) return true;
  const int vw = visible.Width(), vh = visible.Height();
  HDC memDC = nullptr;
  HBITMAP dib = nullptr;
  HGDIOBJ old = nullptr;
  bool ok = false;
  try {
    // Rendered into a 32-bit bitmap of the visible part, then composited.
    std::unique_ptr<TGPBitmap> canvas = TGPBitmap::CreateWithFormat(vw, vh, PixelFormat32bppARGB);
    {
      // Has its own block so that it is destroyed, and its drawing finished, before LockBits reads
      // the bitmap.
      TGPGraphics graphics(canvas.get());
      graphics.SetInterpolationMode(interpolation);
      graphics.SetSmoothingMode(smoothing);
      graphics.SetPixelOffsetMode(PixelOffsetModeHalf);
      // Shifts the full target rectangle so that the visible part starts at 0,0 of the small
      // bitmap. With rect.Left 10 and visible.Left 30 the shift is -20, and the first 20 target
      // columns fall off the left edge. The scale still comes from the whole rectangle, however
      // much is clipped.
      graphics.TranslateTransform(static_cast<REAL>(rect.Left - visible.Left),
                                  static_cast<REAL>(rect.Top - visible.Top));
      TGPRectF dst{0, 0, static_cast<REAL>(rect.Width()), static_cast<REAL>(rect.Height())};
      if (attributes) {
        TGPRect b = image->GetBounds();
        TGPRectF src{static_cast<REAL>(b.X), static_cast<REAL>(b.Y), static_cast<REAL>(b.Width),
                     static_cast<REAL>(b.Height)};
        graphics.DrawImageRectRect(image, dst, src, UnitPixel, attributes);
      } else {
        graphics.DrawImageRectF(image, dst);
      }
    }
    BITMAPINFO info{};
    info.bmiHeader.biWidth = vw;
    // A negative height makes the rows run top-down, the order in which the loop below copies
    // them.
    info.bmiHeader.biHeight = -vh;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    memDC = CreateCompatibleDC(nullptr);
    if (dib && memDC && bits) {
      BitmapData data{};
      // AlphaBlend with AC_SRC_ALPHA expects colours already multiplied by alpha, so the lock asks
      // for PARGB although the bitmap was created as ARGB.
      canvas->LockBits(nullptr, ImageLockModeRead, PixelFormat32bppPARGB, data);
      // Copied row by row because Stride may differ from vw * 4. The target rows need no padding,
      // since 32-bit rows are always a multiple of four bytes.
      for (int y = 0; y < vh; ++y)
        std::memcpy(static_cast<Byte*>(bits) + static_cast<size_t>(y) * vw * 4,
                    static_cast<const Byte*>(data.Scan0) + static_cast<std::ptrdiff_t>(y) * data.Stride,
                    static_cast<size_t>(vw) * 4);
      canvas->UnlockBits(data);
      old = SelectObject(memDC, dib);
      BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
      ok = old && AlphaBlend(dc, visible.Left, visible.Top, vw, vh, memDC, 0, 0, vw, vh, blend);
    }
  } catch (...) {
    ok = false;
  }
  // Also reached after a caught exception. A bitmap cannot be deleted while it is selected into a
  // context, so the earlier object goes back first, then the context goes, then the bitmap.
  if (memDC) {
    if (old) SelectObject(memDC, old);
    DeleteDC(memDC);
  }
  if (dib) DeleteObject(dib);
  return ok;
}

// ---- TGPGraphic ------------------------------------------------------------------------------

TGPGraphic::TGPGraphic() : data_(std::make_shared<TGPImageData>()), imageFormat_(ImageFormatUndefined) {}

TGPGraphic::~TGPGraphic() {
  // No frame-change notification from a dying picture: only the animation
  // (which holds this object) is stopped.
  try {
    // Done while data_ still keeps the animated image alive; members are destroyed only after this
    // body.
    StopAnimation();
  } catch (...) {
  }
}

// Image and handler together identify the animator, so another picture animating the same shared
// image keeps its own. The worker's list deletes the animator, hence both pointers are cleared
// first. Does nothing when no animation runs.
void TGPGraphic::StopAnimation() {
  TGPImage* image = animatedImage_;
  animatedImage_ = nullptr;
  animator_ = nullptr;
  if (image) TGPImageAnimator::StopAnimate(image, AnimateHandler<&TGPGraphic::FrameChanged>(this));
}

// Animation is turned off first because that still works on the old image: if it was on, the first
// frame is selected and FrameChanged runs. A caller that wants the new image animated has to
// switch animation on again.
void TGPGraphic::NewData() {
  SetAnimate(false);
  data_ = std::make_shared<TGPImageData>();
}

// Takes ownership of the image. Unlike NewData it keeps animate_, so an image with several time
// frames starts running at once. A null image leaves the picture empty, with size 0.
void TGPGraphic::SetImage(std::unique_ptr<TGPImage> image) {
  StopAnimation();
  data_ = std::make_shared<TGPImageData>();
  data_->Image = std::move(image);
  RefreshImageInfo();
  if (animate_ && data_->Image) ApplyAnimation();
}

// One of fileName and stream is given, the other is null. The old picture is dropped before
// decoding, so a load that throws or yields no image leaves this one empty.
void TGPGraphic::ReadImage(const UnicodeString* fileName, TStream* stream) {
  NewData();
  std::unique_ptr<TGPImage> image;
  if (loadAsBitmap_)
    image = fileName ? std::unique_ptr<TGPImage>(TGPBitmap::CreateFromFile(*fileName))
                     : std::unique_ptr<TGPImage>(TGPBitmap::CreateFromStream(*stream, 0));
  else
    image = fileName ? TGPImage::FromFile(*fileName) : TGPImage::FromStream(*stream, 0);
  if (!image) return;
  data_->Image = std::move(image);
  // Size and format are set before ApplyAnimation, because its change notification may lead
  // listeners to read them.
  RefreshImageInfo();
  ApplyAnimation();
}

void TGPGraphic::LoadFromFile(const UnicodeString& fileName) {
  if (loadThroughStream_) {
    TGraphic::LoadFromFile(fileName);
    return;
  }
  ReadImage(&fileName, nullptr);
}

void TGPGraphic::LoadFromStream(TStream& stream) { ReadImage(nullptr, &stream); }

void TGPGraphic::ReadData(TStream& stream) {
  Integer count = 0;
  stream.ReadBuffer(&count, sizeof(count));
  // The count is checked against the bytes left after it before they are copied. With 100 bytes
  // left, a count of 101 or a negative one raises EReadError.
  if (count < 0 || count > stream.Size() - stream.Position())
    throw EReadError(u"Stream read error");
  TMemoryStream bytes;
  // Decoding from a private copy keeps the decoder from reading on into the data that follows this
  // picture in the stream.
  bytes.CopyFrom(stream, count);
  bytes.SetPosition(0);
  LoadFromStream(bytes);
}

// Writes a 32-bit length, then the encoded picture, the layout ReadData expects. Encoding goes to
// memory first because the length has to precede the bytes. An empty picture writes just a length
// of 0.
void TGPGraphic::WriteData(TStream& stream) {
  TMemoryStream bytes;
  SaveToStream(bytes);
  Int64 size = bytes.Size();
  // The form format counts the bytes in 32 bits.
  if (size > INT32_MAX) throw EWriteError(u"Stream write error");
  Integer count = static_cast<Integer>(size);
  stream.WriteBuffer(&count, sizeof(count));
  if (count > 0) stream.WriteBuffer(bytes.Memory(), count);
}

void TGPGraphic::RefreshImageInfo() {
  TGPImage* image = data_->Image.get();
  if (!image) {
    data_->Width = 0;
    data_->Height = 0;
    pixelFormat_ = pfDevice;
    return;
  }
  Cardinal flags = image->GetFlags();
  Integer width = static_cast<Integer>(image->GetWidth());
  Integer height = static_cast<Integer>(image->GetHeight());
  // An image with a real resolution but no real pixel size is measured in screen pixels: 600
  // pixels at 300 dpi on a 96 dpi screen give MulDiv(600, 96, 300) = 192.
  if (!(flags & ImageFlagsHasRealPixelSize) && (flags & ImageFlagsHasRealDPI)) {
    HDC screen = CreateCompatibleDC(nullptr);
    Integer dpi = GetDeviceCaps(screen, LOGPIXELSY);
    DeleteDC(screen);
    Integer resX = static_cast<Integer>(Round(image->GetHorizontalResolution()));
    Integer resY = static_cast<Integer>(Round(image->GetVerticalResolution()));
    // A missing resolution keeps the pixel size instead of failing MulDiv.
    if (resX > 0) width = MulDiv(width, dpi, resX);
    if (resY > 0) height = MulDiv(height, dpi, resY);
  }
  data_->Width = width;
  data_->Height = height;
  pixelFormat_ = PixelFormatFromGDIPlus(image->GetPixelFormat());
  // The format classes set their format in the constructor and keep it here, so a TPNGImage that
  // loads a JPEG still saves as PNG.
  if (imageFormat_ == ImageFormatUndefined) imageFormat_ = image->GetRawFormat();
}

// Brings the animation in line with animate_ for the current image. Animate returns null for an
// image with a single frame; animate_ then stays true, but no animator is kept and no notification
// is sent. With animation off, the first frame is selected and reported.
void TGPGraphic::ApplyAnimation() {
  StopAnimation();
  TGPImage* image = data_->Image.get();
  if (!image) return;
  if (animate_) {
    animator_ = TGPImageAnimator::Animate(image, AnimateHandler<&TGPGraphic::FrameChanged>(this));
    if (animator_) animatedImage_ = image;
    return;
  }
  try {
    // Images without a time dimension have nothing to select.
    image->SelectActiveFrame(FrameDimensionTime, 0);
  } catch (const GDIPlusException&) {
  }
  FrameChanged(nullptr);
}

void TGPGraphic::SetAnimate(bool value) {
  if (animate_ == value) return;
  animate_ = value;
  ApplyAnimation();
}

// Called by the animation list for a new frame, and with null by ApplyAnimation. The list has
// already selected the frame, so SelectFrame does something only if the worker has moved on since.
// When OnFrameChanged is set, Changed is not called.
void TGPGraphic::FrameChanged(TGPImageAnimator* animator) {
  if (animator) animator->SelectFrame();
  if (OnFrameChanged) OnFrameChanged(this);
  else Changed();
}

// Puts a new bitmap of the recorded size and format in place of the image; old pixels are not
// carried over. Width and height are copied out first because NewData discards the object holding
// them.
void TGPGraphic::RemakeBitmap() {
  const Integer width = data_->Width, height = data_->Height;
  if (width == 0 || height == 0 || pixelFormat_ == pfDevice) return;
  NewData();
  data_->Width = width;
  data_->Height = height;
  data_->Image = TGPBitmap::CreateWithFormat(width, height, PixelFormatToGDIPlus(pixelFormat_));
}

void TGPGraphic::SetSize(int width, int height) {
  if (!loadAsBitmap_ && !Empty())
    throw EInvalidGraphicOperation(u"Cannot change the size of This image type");
  if (width == data_->Width && height == data_->Height && !Empty()) return;
  // Other pictures share this data object, and writing the new size into it would change theirs
  // too, so this one moves to its own first.
  if (data_.use_count() > 1) {
    auto fresh = std::make_shared<TGPImageData>();
    fresh->Width = data_->Width;
    fresh->Height = data_->Height;
    SetAnimate(false);
    data_ = fresh;
  }
  data_->Width = width;
  data_->Height = height;
  RemakeBitmap();
  Changed();
}

void TGPGraphic::SetWidth(int value) { SetSize(value, Height()); }
void TGPGraphic::SetHeight(int value) { SetSize(Width(), value); }

void TGPGraphic::SetLoadAsBitmap(bool value) {
  if (loadAsBitmap_ == value) return;
  loadAsBitmap_ = value;
  if (value) RemakeBitmap();
}

void TGPGraphic::Draw(TCanvas* canvas, const TRect& rect) {
  if (Empty() || !canvas) return;
  if (auto* gpCanvas = dynamic_cast<TGPCanvas*>(canvas)) {
    // GDI+ does not draw through a graphics object while its device context is handed out, so the
    // context goes back first. Errors on this path reach the caller, unlike those on a plain
    // canvas.
    gpCanvas->ReleaseDC();
    if (gpCanvas->Graphics()) {
      DrawTo(gpCanvas->Graphics(), rect);
      return;
    }
  }
  try {
    HDC dc = canvas->Handle();
    std::unique_ptr<TGPGraphics> graphics;
    try {
      graphics = TGPGraphics::FromHDC(dc);
    } catch (const NotImplementedException&) {
      // A context that cairo cannot draw into (a monochrome or 24-bit
      // bitmap's): the picture is rendered aside and composited.
    }
    if (graphics)
      DrawTo(graphics.get(), rect);
    else
      DrawGPImageOnDC(dc, data_->Image.get(), rect, nullptr, interpolationMode_, smoothingMode_);
  } catch (...) {
    // A plain canvas never sees a drawing failure.
  }
}

void TGPGraphic::DrawTo(TGPGraphics* graphics, const TRect& rect) {
  if (!graphics || Empty()) return;
  // The caller's own modes are put back afterwards, also when drawing throws.
  GraphicsState state = graphics->Save();
  try {
    graphics->SetInterpolationMode(interpolationMode_);
    graphics->SetSmoothingMode(smoothingMode_);
    graphics->SetPixelOffsetMode(PixelOffsetModeHalf);
    graphics->DrawImageRectF(data_->Image.get(),
                             TGPRectF{static_cast<REAL>(rect.Left), static_cast<REAL>(rect.Top),
                                      static_cast<REAL>(rect.Right - rect.Left),
                                      static_cast<REAL>(rect.Bottom - rect.Top)});
  } catch (...) {
    graphics->Restore(state);
    throw;
  }
  graphics->Restore(state);
}

// Another picture of this family shares its data object instead of being copied. imageFormat_ is
// not taken over: a TPNGImage assigned from a TJPEGImage saves as PNG. A platform bitmap is
// converted into an image of its own.
void TGPGraphic::Assign(TPersistent* source) {
  if (auto* other = dynamic_cast<TGPGraphic*>(source)) {
    if (other == this || other->data_ == data_) return;
    // Has to come before data_ is replaced: dropping the last reference destroys the image the
    // animator points to.
    StopAnimation();
    data_ = other->data_;
    pixelFormat_ = other->pixelFormat_;
    if (animate_ && data_->Image) ApplyAnimation();
    Changed();
    return;
  }
  if (auto* bitmap = dynamic_cast<TBitmap*>(source)) {
    NewData();
    if (!bitmap->Empty()) {
      // The platform's bitmaps carry no palette.
      std::unique_ptr<TGPBitmap> image = TGPBitmap::FromHBITMAP(bitmap->Handle(), nullptr);
      if (bitmap->Transparent()) {
        // A COLORREF has red in its lowest byte, ARGB has blue there. Red 255, green 128, blue 0
        // is 0x000080FF as a COLORREF and becomes the opaque 0xFFFF8000.
        COLORREF c = ColorToRGB(bitmap->TransparentColor());
        image->MakeTransparent(0xFF000000u | (static_cast<ARGB>(GetRValue(c)) << 16) |
                               (static_cast<ARGB>(GetGValue(c)) << 8) | GetBValue(c));
      }
      pixelFormat_ = PixelFormatFromGDIPlus(image->GetPixelFormat());
      data_->Image = std::move(image);
      data_->Width = bitmap->Width();
      data_->Height = bitmap->Height();
    }
    Changed();
    return;
  }
  TGraphic::Assign(source);
}

void TGPGraphic::AssignTo(TPersistent* dest) {
  if (auto* bitmap = dynamic_cast<TBitmap*>(dest)) {
    // The image travels as BMP bytes, which the bitmap loads itself. An empty picture leaves the
    // target unchanged.
    if (data_->Image) {
      TMemoryStream bytes;
      data_->Image->SaveToStreamInFormat(bytes, ImageFormatBMP);
      bytes.SetPosition(0);
      bitmap->LoadFromStream(bytes);
    }
    return;
  }
  if (auto* graphic = dynamic_cast<TGPGraphic*>(dest)) {
    graphic->Assign(this);
    return;
  }
  TGraphic::AssignTo(dest);
}

// Pictures sharing data are equal at once. Otherwise both are encoded in their own formats and
// compared byte by byte, so the same pixels in a PNG and a BMP picture count as different.
bool TGPGraphic::Equals(TGraphic* other) {
  auto* g = dynamic_cast<TGPGraphic*>(other);
  if (!g) return false;
  if (data_ == g->data_) return true;
  if (!data_->Image || !g->data_->Image) return false;
  TMemoryStream a, b;
  SaveToStream(a);
  g->SaveToStream(b);
  return a.Size() == b.Size() && std::memcmp(a.Memory(), b.Memory(), static_cast<size_t>(a.Size())) == 0;
}

std::unique_ptr<TBMPImage> TGPGraphic::CreateThumbnail(int width, int height) {
  if (Empty()) return nullptr;
  const Int64 pw = Width(), ph = Height();
  if (pw <= 0 || ph <= 0) return nullptr;
  // Shrinks one side to fit the box in proportion. For an 800x600 picture in a 100x100 box, 100 *
  // 800 is not below 100 * 600, so the height becomes MulDiv(100, 600, 800) = 75; a 600x800
  // picture gets width 75 instead. The Int64 operands keep the products from overflowing.
  if (width > 0 && height > 0 && height * pw != width * ph) {
    if (height * pw < width * ph) width = MulDiv(height, static_cast<Integer>(pw), static_cast<Integer>(ph));
    else height = MulDiv(width, static_cast<Integer>(ph), static_cast<Integer>(pw));
  }
  if (width < 0 || height < 0) return nullptr;
  try {
    std::unique_ptr<TGPImage> thumb =
        data_->Image->GetThumbnailImage(static_cast<Cardinal>(width), static_cast<Cardinal>(height));
    if (!thumb) return nullptr;
    auto result = std::make_unique<TBMPImage>();
    result->SetImage(std::move(thumb));
    return result;
  } catch (...) {
    return nullptr;
  }
}

// ---- Saving -----------------------------------------------------------------------------------

void TGPGraphic::SaveToFile(const UnicodeString& fileName) { SaveTo(&fileName, nullptr); }
void TGPGraphic::SaveToStream(TStream& stream) { SaveTo(nullptr, &stream); }

// imageFormat_ decides, with the image's raw format standing in while it is undefined. A format
// outside the listed ones is saved in the raw format. An empty picture writes nothing.
void TGPGraphic::SaveTo(const UnicodeString* fileName, TStream* stream) {
  TGPImage* image = data_->Image.get();
  if (!image) return;
  const GUID raw = image->GetRawFormat();
  const GUID format = imageFormat_ == ImageFormatUndefined ? raw : imageFormat_;
  if (format == ImageFormatJPEG) SaveJPEG(fileName, stream);
  else if (format == ImageFormatGIF) SaveGIF(fileName, stream);
  else if (format == ImageFormatPNG || format == ImageFormatTIFF || format == ImageFormatBMP ||
           format == ImageFormatIcon)
    SavePlain(fileName, stream, format);
  else if (fileName) image->SaveToFileInFormat(*fileName, raw);
  else image->SaveToStreamInFormat(*stream, raw);
}

void TGPGraphic::SavePlain(const UnicodeString* fileName, TStream* stream, const GUID& ownFormat) {
  TGPImage* image = data_->Image.get();
  if (!image) return;
  const GUID& format = imageFormat_ == ImageFormatUndefined ? ownFormat : imageFormat_;
  if (fileName) image->SaveToFileInFormat(*fileName, format);
  else image->SaveToStreamInFormat(*stream, format);
}

void TGPGraphic::SaveJPEG(const UnicodeString* fileName, TStream* stream) {
  TGPImage* image = data_->Image.get();
  if (!image) return;
  const GUID& format = imageFormat_ == ImageFormatUndefined ? ImageFormatJPEG : imageFormat_;
  TGPEncoderParameters params;
  const TGPEncoderParameters* used = nullptr;
  // Both parameters belong to the JPEG encoder, so another format gets none. The count has to
  // match the slots filled: slot 1 is used only for a transformation other than 0.
  if (format == ImageFormatJPEG) {
    params.SetCount(transformation_ ? 2 : 1);
    params.SetParameter(0, EncoderQuality, quality_ ? quality_ : kDefaultJpegQuality);
    if (transformation_) params.SetParameter(1, EncoderTransformation, transformation_);
    used = &params;
  }
  if (fileName) image->SaveToFileInFormat(*fileName, format, used);
  else image->SaveToStreamInFormat(*stream, format, used);
}

void TGPGraphic::SaveGIF(const UnicodeString* fileName, TStream* stream) {
  TGPImage* image = data_->Image.get();
  if (!image) return;
  const GUID& format = imageFormat_ == ImageFormatUndefined ? ImageFormatGIF : imageFormat_;
  auto save = [&](TGPImage* what) {
    if (fileName) what->SaveToFileInFormat(*fileName, format);
    else what->SaveToStreamInFormat(*stream, format);
  };
  // An image that still holds its GIF source bytes goes straight to saving, without being reduced
  // to a new palette.
  if (image->KeptSourceBytes() && image->GetRawFormat() == ImageFormatGIF) {
    save(image);
    return;
  }
  // A failed attempt may already have written part of its output, so the second save starts again
  // from this position.
  const Int64 position = stream ? stream->Position() : 0;
  try {
    TOctreeQuantizer quantizer(255, 8);
    std::unique_ptr<TGPBitmap> indexed = quantizer.Quantize(image);
    save(indexed.get());
  } catch (const Exception&) {
    // The encoder reduces the colours itself.
    if (stream) stream->SetPosition(position);
    save(image);
  }
}

// ---- Format classes ---------------------------------------------------------------------------

TJPEGImage::TJPEGImage() {
  SetImageFormat(ImageFormatJPEG);
  SetQuality(90);
  SetTransformation(0);
}
TPNGImage::TPNGImage() { SetImageFormat(ImageFormatPNG); }
TGIFImage::TGIFImage() { SetImageFormat(ImageFormatGIF); }
TTIFImage::TTIFImage() { SetImageFormat(ImageFormatTIFF); }
TICONImage::TICONImage() { SetImageFormat(ImageFormatIcon); }
TBMPImage::TBMPImage() { SetImageFormat(ImageFormatBMP); }

bool TJPEGImage::CanLoadFromStream(TStream& stream) { return StartsWith(PeekBytes(stream, 3), "\xFF\xD8\xFF", 3); }
bool TPNGImage::CanLoadFromStream(TStream& stream) { return StartsWith(PeekBytes(stream, 8), "\x89PNG\r\n\x1A\n", 8); }
bool TGIFImage::CanLoadFromStream(TStream& stream) { return StartsWith(PeekBytes(stream, 4), "GIF8", 4); }
bool TTIFImage::CanLoadFromStream(TStream& stream) {
  // The two byte orders of TIFF: II marks little-endian and MM big-endian, with the number 42
  // after it stored in that order.
  std::vector<Byte> b = PeekBytes(stream, 4);
  return StartsWith(b, "II*\0", 4) || StartsWith(b, "MM\0*", 4);
}

// ---- TGPCanvas --------------------------------------------------------------------------------

void TGPCanvas::CreateHandle() {
  if (!graphics_) {
    TCanvas::CreateHandle();
    return;
  }
  // Fetched once and kept until ReleaseDC, which has to run before the graphics object draws
  // again.
  if (!dc_) dc_ = graphics_->GetHDC();
  SetHandle(dc_);
}

void TGPCanvas::ReleaseDC() {
  if (!dc_) return;
  // The canvas gives up the handle before its context goes. dc_ is cleared ahead of ReleaseHDC, so
  // a release that throws is not repeated by a later call.
  SetHandle(nullptr);
  HDC dc = dc_;
  dc_ = nullptr;
  graphics_->ReleaseHDC(dc);
}
