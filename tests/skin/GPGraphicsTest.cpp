// GDI+ pictures as control-library graphics: the format registry, loading
// and saving per format class (JPEG quality, kept GIF bytes, quantized
// GIFs, TIFF), size rules, thumbnails, assignment to and from bitmaps, form
// data and drawing on a canvas.
#include "skin/GPGraphics.h"

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/WideFileUtils.h"
#include "platform/gdi/GdiSurface.h"
#include "gdiplus/ImagingFixtures.h"

using namespace imaging;

namespace {

// ---- Fixtures ---------------------------------------------------------------------------------

ARGB Gradient(int x, int y) {
  // The pixels vary so that a JPEG's quality shows in its bytes. For example, (3, 2) gives red 21,
  // green 10 and blue 0x40, that is 0xFF150A40; from x = 37 on red wraps round (259 % 256 = 3).
  return 0xFF000000u | (static_cast<ARGB>(x * 7 % 256) << 16) | (static_cast<ARGB>(y * 5 % 256) << 8) | 0x40;
}

// A picture file written by our encoders.
UnicodeString WriteImageFile(const std::string& name, int w, int h, const CLSID& encoder,
                             const EncoderParameters* params = nullptr) {
  GpBitmap* image = MakeBitmap(w, h, Gradient);
  const UnicodeString path = TempPath(name);
  // The image must still be alive here, since its pixels are encoded before the dispose below;
  // what the callers get is only the path.
  WriteBytes(path, Encode(image, encoder, params));
  GdipDisposeImage(image);
  return path;
}

Bytes SavedBytes(TGraphic& graphic) {
  // The stream is new, so the result is exactly what one save wrote, and a picture that writes
  // nothing gives an empty vector.
  TMemoryStream m;
  graphic.SaveToStream(m);
  return StreamBytes(m);
}

COLORREF PixelAt(TBitmap& b, int x, int y) {
  // The pixel step is 4 bytes for pf32bit and 3 for whatever else, so only 24-bit and 32-bit
  // bitmaps are read correctly. Bytes lie blue, green, red: x = 2 in a 24-bit row reads bytes 6 to
  // 8, with red in byte 8.
  const Byte* p = static_cast<const Byte*>(b.ScanLine(y)) + x * (b.PixelFormat() == pf32bit ? 4 : 3);
  return RGB(p[2], p[1], p[0]);
}

// ---- Registry ---------------------------------------------------------------------------------

struct FormatCase {
  // Given without the dot, because the test appends it to "photo."; the generated test name is
  // built from it too.
  const char16_t* extension;
  // A function pointer, so StaticClass is called when the test runs and not while the parameter
  // list is being built.
  TClass (*cls)();
};

class PictureRegistry : public testing::TestWithParam<FormatCase> {};

TEST_P(PictureRegistry, ExtensionPicksTheClassAndCountsAsAGraphicFile) {
  const FormatCase& c = GetParam();
  EXPECT_EQ(c.cls(), TPicture::FileFormatClass(c.extension));
  EXPECT_TRUE(IsGraphicFileExt(UnicodeString(u"photo.") + c.extension));
  // Both the base name and the extension are in capitals here, so the lookup has to ignore case.
  EXPECT_TRUE(IsGraphicFileExt(UnicodeString(u"PHOTO.") + UpperCase(c.extension)));
}

INSTANTIATE_TEST_SUITE_P(Extensions, PictureRegistry,
                         testing::Values(FormatCase{u"jpg", &TJPEGImage::StaticClass},
                                         FormatCase{u"jfif", &TJPEGImage::StaticClass},
                                         FormatCase{u"jpe", &TJPEGImage::StaticClass},
                                         FormatCase{u"jpeg", &TJPEGImage::StaticClass},
                                         FormatCase{u"png", &TPNGImage::StaticClass},
                                         FormatCase{u"gif", &TGIFImage::StaticClass},
                                         FormatCase{u"tif", &TTIFImage::StaticClass},
                                         FormatCase{u"tiff", &TTIFImage::StaticClass},
                                         // ".bmp" and ".ico" stay with the control library.
                                         FormatCase{u"bmp", &TBitmap::StaticClass},
                                         FormatCase{u"ico", &TIcon::StaticClass}),
                         [](const testing::TestParamInfo<FormatCase>& i) { return testsupport::CaseIdentifier(UTF8Encode(i.param.extension)); });

TEST(PictureRegistryExtra, JfifIsJpegAndPicturesLoadByExtension) {
  // With a leading dot here, without one in the cases above: the registry has to take both
  // spellings.
  EXPECT_EQ(TJPEGImage::StaticClass(), TPicture::FileFormatClass(u".jfif"));
  const UnicodeString png = WriteImageFile("registry.png", 6, 4, EncoderClsidPNG);
  TPicture picture;
  picture.LoadFromFile(png);
  // The cast checks the class that was created, since a picture of the right size could also come
  // from another graphic class.
  ASSERT_NE(nullptr, dynamic_cast<TPNGImage*>(picture.Graphic()));
  EXPECT_EQ(6, picture.Width());
  EXPECT_EQ(4, picture.Height());

  // From a stream, the classes tell their formats by the first bytes.
  const Bytes gif = MakeAnimatedGif();
  // There is no file name to go by here. The same TPicture still holds the PNG, so its graphic
  // must be replaced by one of another class, and the width goes from 6 to 4.
  TPointerStream stream(gif.data(), static_cast<Int64>(gif.size()));
  picture.LoadFromStream(stream);
  EXPECT_NE(nullptr, dynamic_cast<TGIFImage*>(picture.Graphic()));
  EXPECT_EQ(4, picture.Width());
}

// ---- Saving -------------------------------------------------------------------------------------

TEST(GPGraphicSaving, JpegSavesWithQuality90AlsoFromABasePicture) {
  const UnicodeString path = WriteImageFile("quality.jpg", 24, 16, EncoderClsidJPEG);
  TPicture picture;
  picture.LoadFromFile(path);
  auto* jpeg = dynamic_cast<TJPEGImage*>(picture.Graphic());
  ASSERT_NE(nullptr, jpeg);
  EXPECT_EQ(90, jpeg->Quality());

  // JPEG loses data each time it is encoded, so the file's own bytes are not what a save should
  // give. The expected bytes come from decoding the file and encoding those pixels again, as the
  // picture has to do.
  GpImage* decoded = Decode(ReadBytes(path));
  const Bytes at90 = Encode(decoded, EncoderClsidJPEG, OneParam(EncoderQuality, 90).get());
  const Bytes at0 = Encode(decoded, EncoderClsidJPEG, OneParam(EncoderQuality, 0).get());
  GdipDisposeImage(decoded);
  // If the quality made no difference to the bytes, the comparisons with at90 would prove nothing.
  ASSERT_NE(at90, at0);
  EXPECT_EQ(at90, SavedBytes(*jpeg));

  // A base picture takes the JPEG format from the file and leaves the
  // quality at 0, which saves with the encoder's usual 90.
  TGPGraphic base;
  base.LoadFromFile(path);
  EXPECT_EQ(ImageFormatJPEG, base.ImageFormat());
  EXPECT_EQ(0, base.Quality());
  EXPECT_EQ(at90, SavedBytes(base));
}

TEST(GPGraphicSaving, TiffClassWritesTiffToFilesAndStreams) {
  const UnicodeString png = WriteImageFile("to-tiff.png", 5, 5, EncoderClsidPNG);
  TTIFImage tiff;
  // The source is a PNG on purpose: the format saved has to follow the class and not the file that
  // was loaded.
  tiff.LoadFromFile(png);
  const Bytes stream = SavedBytes(tiff);
  ASSERT_GE(stream.size(), 4u);
  // A TIFF begins with its byte order mark, "II" for little-endian or "MM" for big-endian, and
  // either is accepted.
  EXPECT_TRUE((stream[0] == 'I' && stream[1] == 'I') || (stream[0] == 'M' && stream[1] == 'M'));
  const UnicodeString out = TempPath("out.tif");
  tiff.SaveToFile(out);
  EXPECT_EQ(stream, ReadBytes(out));
}

TEST(GPGraphicSaving, GifKeepsItsBytesAndOtherImagesAreQuantized) {
  const UnicodeString gifPath = TempPath("kept.gif");
  const Bytes gif = MakeAnimatedGif();
  WriteBytes(gifPath, gif);
  TGIFImage loaded;
  loaded.LoadFromFile(gifPath);
  // Byte equality can only be expected if the loaded data is written back as it was; encoding the
  // frames again could change the palette, the compression or the timing.
  EXPECT_EQ(gif, SavedBytes(loaded));

  const UnicodeString png = WriteImageFile("to-gif.png", 12, 9, EncoderClsidPNG);
  TGIFImage quantized;
  // A PNG leaves no GIF bytes to keep, so this save has to encode, which means reducing the
  // colours to a palette; the decoded result is therefore 8-bit indexed.
  quantized.LoadFromFile(png);
  const Bytes out = SavedBytes(quantized);
  ASSERT_GE(out.size(), 6u);
  // "GIF8" is common to both signatures, GIF87a and GIF89a.
  EXPECT_EQ(0, std::memcmp(out.data(), "GIF8", 4));
  GpImage* back = Decode(out);
  // Starts at 0 so that a query that fails and leaves it alone cannot pass the comparison below.
  PixelFormat format = 0;
  GdipGetImagePixelFormat(back, &format);
  EXPECT_EQ(PixelFormat8bppIndexed, format);
  GdipDisposeImage(back);
}

TEST(GPGraphicSaving, EmptyPictureSavesNothing) {
  TPNGImage empty;
  EXPECT_TRUE(SavedBytes(empty).empty());
}

// ---- Size -------------------------------------------------------------------------------------------

TEST(GPGraphicSize, OnlyBitmapsOrEmptyPicturesChangeSize) {
  const UnicodeString png = WriteImageFile("size.png", 8, 8, EncoderClsidPNG);
  TPNGImage loaded;
  loaded.LoadFromFile(png);
  // EXPECT_THROW could not look at the message, hence the try block. FAIL returns from the test,
  // so a missing exception is reported and the checks after it are skipped.
  try {
    loaded.SetWidth(20);
    FAIL() << "no exception";
  } catch (const EInvalidGraphicOperation& e) {
    EXPECT_EQ(UnicodeString(u"Cannot change the size of This image type"), e.Message());
  }
  // The refused call must leave the old size in place.
  EXPECT_EQ(8, loaded.Width());

  TGPGraphic empty;
  // With this flag set, sizing an empty picture creates a real bitmap of 100 x 50 pixels with
  // alpha, so the picture is no longer empty afterwards.
  empty.SetLoadAsBitmap(true);
  empty.SetSize(100, 50);
  EXPECT_FALSE(empty.Empty());
  EXPECT_EQ(100, empty.Width());
  EXPECT_EQ(50, empty.Height());
  EXPECT_EQ(100u, empty.GetImage()->GetWidth());
  EXPECT_EQ(PixelFormat32bppARGB, empty.GetImage()->GetPixelFormat());
}

TEST(GPGraphicSize, MetafilesAreSizedForTheScreenPixelsStayPixels) {
  const UnicodeString emf = TempPath("size.emf");
  WriteBytes(emf, MakeEmf());
  const UnicodeString png = WriteImageFile("dpi.png", 9, 5, EncoderClsidPNG);
  // The resolution is a global setting that other tests would see, so it is put back to 96 right
  // after loading and before an assertion can leave the test. The metafile still reports 2 x 192 =
  // 384 by 1 x 192 = 192 afterwards, so its size is fixed when it loads. Scaled the same way, the
  // PNG would be 18 x 10.
  SetGdiLogPixels(192, 192);
  TGPGraphic metafile, pixels;
  metafile.LoadFromFile(emf);
  pixels.LoadFromFile(png);
  SetGdiLogPixels(96, 96);
  // 2 x 1 inches at 96 dpi, shown on a 192-dpi screen.
  EXPECT_EQ(384, metafile.Width());
  EXPECT_EQ(192, metafile.Height());
  EXPECT_EQ(9, pixels.Width());
  EXPECT_EQ(5, pixels.Height());
}

struct ThumbCase {
  // The picture's own size, then the box the thumbnail must fit, then the size it should come out
  // with.
  int width, height;
  int boxW, boxH;
  int expectW, expectH;
};

class Thumbnails : public testing::TestWithParam<ThumbCase> {};

TEST_P(Thumbnails, FitTheBoxKeepingTheAspectRatio) {
  const ThumbCase& c = GetParam();
  TGPGraphic picture;
  picture.SetImage(TGPBitmap::CreateWithFormat(c.width, c.height));
  std::unique_ptr<TBMPImage> thumb = picture.CreateThumbnail(c.boxW, c.boxH);
  ASSERT_NE(nullptr, thumb);
  EXPECT_EQ(c.expectW, thumb->Width());
  EXPECT_EQ(c.expectH, thumb->Height());
  // Making a thumbnail must not resize the picture it is made from.
  EXPECT_EQ(c.width, picture.Width());
}

// The tighter side decides the scale: 400 x 200 in 100 x 100 takes min(1/4, 1/2) = 1/4 and gives
// 100 x 50. The second case is limited by its height, and in the third both sides scale by 1/5 and
// fill the box.
INSTANTIATE_TEST_SUITE_P(Boxes, Thumbnails,
                         testing::Values(ThumbCase{400, 200, 100, 100, 100, 50},
                                         ThumbCase{200, 400, 100, 100, 50, 100},
                                         ThumbCase{300, 150, 60, 30, 60, 30}),
                         [](const testing::TestParamInfo<ThumbCase>& i) {
                           const ThumbCase& c = i.param;
                           // Gives names such as "400x200In100x100"; googletest wants them unique
                           // and made of letters, digits and underscores.
                           return std::to_string(c.width) + "x" + std::to_string(c.height) + "In" + std::to_string(c.boxW) + "x" +
                                  std::to_string(c.boxH);
                         });

// A plain test, so it runs once as Thumbnails.EmptyPictureHasNone, while the cases above run under
// Boxes/Thumbnails.
TEST(Thumbnails, EmptyPictureHasNone) {
  TGPGraphic empty;
  EXPECT_EQ(nullptr, empty.CreateThumbnail(10, 10));
}

// ---- Assignment, form data, drawing ----------------------------------------------------------------

TEST(GPGraphicAssign, TransparentBitmapColourBecomesAlphaZero) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(3, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      // The step of 3 bytes matches pf24bit set above; another pixel format would need another
      // step.
      Byte* p = static_cast<Byte*>(bitmap.ScanLine(y)) + x * 3;
      p[0] = x == 2 ? 0xFF : 0;  // blue column on the right
      p[1] = 0;
      p[2] = x == 2 ? 0 : 0xFF;  // red elsewhere
    }
  // Has to equal the colour of the right column exactly, since it is the match that turns those
  // pixels transparent.
  bitmap.SetTransparentColor(clBlue);
  bitmap.SetTransparent(true);
  TGPGraphic picture;
  picture.Assign(&bitmap);
  ASSERT_FALSE(picture.Empty());
  EXPECT_EQ(3, picture.Width());
  // The shift leaves only the alpha, so the colour kept under a transparent pixel does not matter.
  EXPECT_EQ(0u, PixelOf(picture.GetImage()->Native(), 2, 1) >> 24);
  EXPECT_EQ(0xFFFF0000u, PixelOf(picture.GetImage()->Native(), 0, 0));

  // And back: a bitmap of the same pixels.
  TBitmap back;
  back.Assign(&picture);
  EXPECT_EQ(3, back.Width());
  EXPECT_EQ(RGB(255, 0, 0), PixelAt(back, 1, 1));
}

TEST(GPGraphicAssign, AssignedGraphicsShareTheImageUntilOneLoads) {
  const UnicodeString png = WriteImageFile("share.png", 4, 4, EncoderClsidPNG);
  TPNGImage a, b;
  a.LoadFromFile(png);
  b.Assign(&a);
  // Data is compared by identity here: after Assign both graphics refer to the same object.
  EXPECT_EQ(a.Data(), b.Data());
  EXPECT_TRUE(a.Equals(&b));
  // Loading even the same file gives b its own data and must leave a as it was.
  b.LoadFromFile(png);
  EXPECT_NE(a.Data(), b.Data());
  EXPECT_TRUE(a.Equals(&b));  // same saved bytes
  TBitmap other;
  // A graphic of another class counts as different.
  EXPECT_FALSE(a.Equals(&other));
}

TEST(GPGraphicFormData, WriteDataAndReadDataRoundTrip) {
  const UnicodeString png = WriteImageFile("form.png", 7, 3, EncoderClsidPNG);
  TPNGImage source;
  source.LoadFromFile(png);
  TMemoryStream form;
  form.WriteBuffer("xx", 2);  // data does not start at 0
  source.WriteData(form);
  // Back to just behind the two leading bytes, where WriteData began; ReadData has to start at the
  // current position too.
  form.SetPosition(2);
  TPNGImage copy;
  copy.ReadData(form);
  EXPECT_EQ(7, copy.Width());
  // The read must end exactly where the written data ends, or whatever follows it in a form would
  // be misread.
  EXPECT_EQ(form.Size(), form.Position());

  // A byte count beyond the stream is a read error, not a read past its end.
  TMemoryStream truncated;
  Integer count = 1000;
  // The data starts with a 4-byte count. This one promises 1000 bytes while 3 follow.
  truncated.WriteBuffer(&count, 4);
  truncated.WriteBuffer("abc", 3);
  truncated.SetPosition(0);
  EXPECT_THROW(copy.ReadData(truncated), EReadError);
}

TEST(GPGraphicLoading, FailuresRaiseAndLeaveThePictureEmpty) {
  TPNGImage picture;
  // A good image is loaded first, so that the failed load has something to clear.
  picture.LoadFromFile(WriteImageFile("before.png", 2, 2, EncoderClsidPNG));
  EXPECT_THROW(picture.LoadFromFile(TempPath("missing.png")), GDIPlusException);
  EXPECT_TRUE(picture.Empty());
  EXPECT_EQ(0, picture.Width());
}

TEST(GPGraphicLoading, LoadingReportsOneFrameChange) {
  const UnicodeString path = TempPath("frames.gif");
  WriteBytes(path, MakeAnimatedGif());
  TGIFImage gif;
  int changes = 0;
  gif.OnChange = [&](TObject*) { ++changes; };
  gif.LoadFromFile(path);
  EXPECT_EQ(1, changes);
  int frames = 0;
  // Set only after loading, so the count covers just switching the animation on and off, which
  // together report one frame.
  gif.OnFrameChanged = [&](TObject* sender) {
    EXPECT_EQ(&gif, sender);
    ++frames;
  };
  gif.SetAnimate(true);
  EXPECT_NE(nullptr, gif.Animator());
  gif.SetAnimate(false);
  EXPECT_EQ(nullptr, gif.Animator());
  EXPECT_EQ(1, frames);
  // Still the one change from loading: animating must not raise OnChange.
  EXPECT_EQ(1, changes);
}

TEST(GPGraphicDrawing, DrawsStretchedOnABitmapCanvas) {
  TGPGraphic picture;
  picture.SetImage(TGPBitmap::FromNativeImage(MakeBitmap(2, 2, [](int, int) { return 0xFF00FF00u; }), true));
  TBitmap target;
  target.SetPixelFormat(pf32bit);
  target.SetSize(10, 10);
  // Right and bottom are exclusive, so pixels 2 to 7 are painted. The checks take both corners and
  // their neighbours just outside, 1 and 8, which stay black.
  target.Canvas()->StretchDraw(Rect(2, 2, 8, 8), &picture);
  EXPECT_EQ(RGB(0, 255, 0), PixelAt(target, 2, 2));
  EXPECT_EQ(RGB(0, 255, 0), PixelAt(target, 7, 7));
  EXPECT_EQ(RGB(0, 0, 0), PixelAt(target, 1, 1));
  EXPECT_EQ(RGB(0, 0, 0), PixelAt(target, 8, 8));
}

TEST(GPGraphicDrawing, GPCanvasDrawsThroughItsGraphics) {
  TGPGraphic picture;
  picture.SetImage(TGPBitmap::FromNativeImage(MakeBitmap(2, 2, [](int, int) { return 0xFFFF0000u; }), true));
  std::unique_ptr<TGPBitmap> surface = TGPBitmap::CreateWithFormat(8, 8);
  TGPGraphics graphics(surface.get());
  TGPCanvas canvas(&graphics);
  picture.Draw(&canvas, Rect(0, 0, 4, 4));
  // Read while the canvas and the graphics still exist, so the drawing must reach the bitmap
  // without a context being released first.
  EXPECT_EQ(0xFFFF0000u, PixelOf(surface->Native(), 1, 1));
  EXPECT_EQ(0u, PixelOf(surface->Native(), 6, 6));
}

// The two mappings are not inverses: 64-bit ARGB becomes pfCustom, but pfCustom becomes 48-bit
// RGB. pfDevice has no counterpart and gives 0.
TEST(GPGraphicDrawing, PixelFormatMapping) {
  EXPECT_EQ(pf8bit, PixelFormatFromGDIPlus(PixelFormat8bppIndexed));
  EXPECT_EQ(pf16bit, PixelFormatFromGDIPlus(PixelFormat16bppGrayScale));
  EXPECT_EQ(pf32bit, PixelFormatFromGDIPlus(PixelFormat32bppPARGB));
  EXPECT_EQ(pfCustom, PixelFormatFromGDIPlus(PixelFormat64bppARGB));
  EXPECT_EQ(PixelFormat16bppRGB555, PixelFormatToGDIPlus(pf15bit));
  EXPECT_EQ(PixelFormat48bppRGB, PixelFormatToGDIPlus(pfCustom));
  EXPECT_EQ(0, PixelFormatToGDIPlus(pfDevice));
}

}  // namespace
