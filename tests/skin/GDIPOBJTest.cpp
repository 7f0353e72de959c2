// The GDI+ object layer: the status-to-exception table, kept source bytes,
// loading and saving, MakeTransparent, fonts and paths.
#include "skin/GDIPOBJ.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "TestSupport.h"
#include "gdiplus/ImagingFixtures.h"

using namespace imaging;

namespace {

// FindEncoderByFormat reports a miss through a zero-filled record, so the lookup tests recognise
// it by comparing its GUIDs with a value-initialised one.
bool IsZeroGuid(const GUID& g) { return g == GUID{}; }

// The status is a plain int, so the table can also hold numbers beyond the named codes, such as 21
// and -5. The test casts it to GpStatus just before the call.
struct StatusCase {
  int status;
  const char* className;
  const char16_t* message;
};

class ExceptionTable : public testing::TestWithParam<StatusCase> {};

TEST_P(ExceptionTable, StatusGivesClassAndMessage) {
  const StatusCase& c = GetParam();
  try {
    // MakeGDIPlusException builds the exception without throwing it, so it has to be rethrown to
    // be inspected. The handler takes the common base class and compares the concrete class by
    // name, which lets one test body serve the whole table.
    std::rethrow_exception(MakeGDIPlusException(static_cast<GpStatus>(c.status)));
    FAIL() << "nothing raised";
  } catch (const GDIPlusException& e) {
    EXPECT_STREQ(c.className, e.ClassName());
    EXPECT_EQ(UnicodeString(c.message), e.Message());
  }
}

// Several statuses share a result: 7 reads like 1, and both 21 and -5 fall through to
// GdiplusUnknown. The name function converts the number because a test name may hold only letters,
// digits and underscores, which rules out the minus of -5.
INSTANTIATE_TEST_SUITE_P(
    AllStatuses, ExceptionTable,
    testing::Values(StatusCase{1, "ExternalException", u"GdiplusGenericError"},
                    StatusCase{2, "ArgumentException", u"GdiplusInvalidParameter"},
                    StatusCase{3, "OutOfMemoryException", u"GdiplusOutOfMemory"},
                    StatusCase{4, "InvalidOperationException", u"GdiplusObjectBusy"},
                    StatusCase{5, "OutOfMemoryException", u"GdiplusInsufficientBuffer"},
                    StatusCase{6, "NotImplementedException", u"GdiplusNotImplemented"},
                    StatusCase{7, "ExternalException", u"GdiplusGenericError"},
                    StatusCase{8, "InvalidOperationException", u"GdiplusWrongState"},
                    StatusCase{9, "ExternalException", u"GdiplusAborted"},
                    StatusCase{10, "FileNotFoundException", u"GdiplusFileNotFound"},
                    StatusCase{11, "OverflowException", u"GdiplusOverflow"},
                    StatusCase{12, "ExternalException", u"GdiplusAccessDenied"},
                    StatusCase{13, "ArgumentException", u"GdiplusUnknownImageFormat"},
                    StatusCase{14, "ArgumentException", u"GdiplusFontFamilyNotFound"},
                    StatusCase{15, "ArgumentException", u"GdiplusFontStyleNotFound"},
                    StatusCase{16, "ArgumentException", u"GdiplusNotTrueTypeFont_NoName"},
                    StatusCase{17, "ExternalException", u"GdiplusUnsupportedGdiplusVersion"},
                    StatusCase{18, "ExternalException", u"GdiplusNotInitialized"},
                    StatusCase{19, "ArgumentException", u"GdiplusPropertyNotFoundError"},
                    StatusCase{20, "ArgumentException", u"GdiplusPropertyNotSupportedError"},
                    StatusCase{21, "ExternalException", u"GdiplusUnknown"},
                    StatusCase{-5, "ExternalException", u"GdiplusUnknown"}),
                         [](const testing::TestParamInfo<StatusCase>& i) { return "Status" + testsupport::NumberIdentifier(i.param.status); });

TEST(GDIPOBJ, DebugOutputOnlyWhenAskedFor) {
  // The variable may be inherited from the shell, so it is removed before the silent case. Both
  // cases run in one process, so the setting has to be looked up at each call; a value cached at
  // the first call would fail the second half.
  unsetenv("LUMIVO_DEBUG_OUTPUT");
  testing::internal::CaptureStderr();
  MakeGDIPlusException(FileNotFound);
  EXPECT_EQ("", testing::internal::GetCapturedStderr());
  setenv("LUMIVO_DEBUG_OUTPUT", "1", 1);
  testing::internal::CaptureStderr();
  MakeGDIPlusException(FileNotFound);
  std::string out = testing::internal::GetCapturedStderr();
  // Cleared before the check, so tests that run later in this process don't inherit the debug
  // output.
  unsetenv("LUMIVO_DEBUG_OUTPUT");
  EXPECT_EQ("GDIPlus Exception: 10 - GdiplusFileNotFound\n", out);
}

TEST(GDIPOBJ, FailedCallsRaiseAndKeepTheStatus) {
  EXPECT_THROW(TGPImage::FromFile(TempPath("nowhere.png")), FileNotFoundException);
  TGPPen pen(0xFF000000u);
  try {
    // The negative width is refused with status 2, which the exception table maps to
    // ArgumentException. The status must still be readable on the pen after the exception has been
    // handled.
    pen.SetWidth(-1);
    FAIL();
  } catch (const ArgumentException& e) {
    EXPECT_EQ(UnicodeString(u"GdiplusInvalidParameter"), e.Message());
  }
  EXPECT_EQ(InvalidParameter, pen.GetLastStatus());
  // A graphics without an image has no native handle, so drawing raises.
  TGPGraphics none(nullptr);
  EXPECT_EQ(nullptr, none.Native());
  EXPECT_THROW(none.Clear(0), ArgumentException);
}

TEST(GDIPOBJ, GifKeepsItsBytesAndSavesThemUnchangedAsGif) {
  Bytes gif = MakeAnimatedGif();
  UnicodeString in = TempPath("anim.gif"), again = TempPath("anim-again.gif"), png = TempPath("anim.png");
  WriteBytes(in, gif);
  auto image = TGPImage::FromFile(in);
  // FromFile returns the base type but picks the class from the content: a GIF becomes a
  // TGPBitmap, an EMF a TGPMetafile.
  ASSERT_NE(nullptr, dynamic_cast<TGPBitmap*>(image.get()));
  ASSERT_NE(nullptr, image->KeptSourceBytes());
  EXPECT_EQ(3u, image->GetFrameCount(FrameDimensionTime));
  TGPPropertyItem delays;
  ASSERT_TRUE(image->GetPropertyItem(PropertyTagFrameDelay, delays));
  // The delays are one four-byte integer per frame, so three frames take 12 bytes. Byte 8 is the
  // low byte of the third entry, 25 hundredths of a second.
  ASSERT_EQ(12u, delays.Length);
  EXPECT_EQ(25, delays.Value[8]);
  TGPPropertyItem none;
  // A missing property is an ordinary result: the call returns false without raising, and the item
  // stays empty.
  EXPECT_FALSE(image->GetPropertyItem(PropertyTagOrientation, none));
  EXPECT_EQ(0u, none.Id);
  EXPECT_TRUE(none.Value.empty());

  image->SaveToFileInFormat(again, ImageFormatGIF);
  // Comparing whole files shows that the kept bytes were written, with the frames and delays that
  // a re-encoding from the pixels could lose.
  EXPECT_EQ(gif, ReadBytes(again));
  // Another format is re-encoded from the pixels.
  image->SaveToFileInFormat(png, ImageFormatPNG);
  auto reloaded = TGPImage::FromFile(png);
  EXPECT_TRUE(reloaded->GetRawFormat() == ImageFormatPNG);
  EXPECT_EQ(nullptr, reloaded->KeptSourceBytes());
  EXPECT_EQ(0xFFFF0000u, PixelOf(reloaded->Native(), 2, 2));
  // A format without encoder is not given the GIF bytes.
  EXPECT_THROW(image->SaveToFileInFormat(TempPath("anim.emf"), ImageFormatEMF), ArgumentException);
}

TEST(GDIPOBJ, StreamsKeepOnlyTheDecodedBytes) {
  Bytes gif = MakeAnimatedGif();
  TMemoryStream stream;
  // The GIF lies between 100 foreign bytes and a seven-byte trailer. The kept copy must have
  // exactly the GIF's length, so neither neighbour may slip in.
  Bytes lead(100, 0xAA), tail = {'t', 'r', 'a', 'i', 'l', 'e', 'r'};
  stream.WriteBuffer(lead.data(), 100);
  stream.WriteBuffer(gif.data(), static_cast<Integer>(gif.size()));
  stream.WriteBuffer(tail.data(), static_cast<Integer>(tail.size()));
  for (bool asBitmap : {false, true}) {
    // Loading moves the stream position, so each round goes back to the start of the GIF at offset
    // 100.
    stream.SetPosition(100);
    std::unique_ptr<TGPImage> image;
    if (asBitmap)
      image = TGPBitmap::CreateFromStream(stream);
    else
      image = TGPImage::FromStream(stream);
    ASSERT_NE(nullptr, image->KeptSourceBytes());
    EXPECT_EQ(static_cast<Int64>(gif.size()), const_cast<TMemoryStream*>(image->KeptSourceBytes())->Size());
    TMemoryStream out;
    image->SaveToStreamInFormat(out, ImageFormatGIF);
    EXPECT_EQ(gif, StreamBytes(out));
  }
  // A size limits what is read.
  stream.SetPosition(100);
  // Six bytes cover just the GIF signature, so there is no picture to decode although the rest
  // follows in the stream.
  EXPECT_THROW(TGPImage::FromStream(stream, 6), ExternalException);
}

TEST(GDIPOBJ, PngAndJpegKeepNoBytes) {
  GpBitmap* src = MakeBitmap(4, 4, [](int, int) { return 0xFF336699u; });
  for (const CLSID* clsid : {&EncoderClsidPNG, &EncoderClsidJPEG}) {
    Bytes b = Encode(src, *clsid);
    TPointerStream s(b.data(), static_cast<Int64>(b.size()));
    auto image = TGPImage::FromStream(s);
    EXPECT_EQ(nullptr, image->KeptSourceBytes());
  }
  // MakeBitmap hands out a raw native bitmap that the caller must dispose of, unless
  // FromNativeImage is given it with true as the second argument.
  GdipDisposeImage(src);
}

TEST(GDIPOBJ, MetafilesWriteTheirBytesAndMemoryBitmapsWithoutEncoderRaise) {
  Bytes emf = MakeEmf();
  UnicodeString in = TempPath("pic.emf"), out = TempPath("pic-copy.emf");
  WriteBytes(in, emf);
  auto image = TGPImage::FromFile(in);
  ASSERT_NE(nullptr, dynamic_cast<TGPMetafile*>(image.get()));
  image->SaveToFileInFormat(out, ImageFormatEMF);
  EXPECT_EQ(emf, ReadBytes(out));
  auto bitmap = TGPBitmap::CreateWithFormat(4, 4);
  // A bitmap made in memory has no source bytes to fall back on, and EMF has no encoder, so
  // nothing could be written. The metafile above succeeds because it writes its own bytes.
  EXPECT_THROW(bitmap->SaveToFileInFormat(TempPath("mem.emf"), ImageFormatEMF), ArgumentException);
  EXPECT_TRUE(IsZeroGuid(FindEncoderByFormat(ImageFormatEMF).Clsid));
}

// The alpha flag tells whether the test picture gets a half-transparent column, which JPEG can't
// store. The tolerance is what Near allows between the expected and the reloaded pixel.
struct FileRoundTrip {
  const char* name;
  const GUID* format;
  bool alpha;
  int tolerance;
};

class LoadDrawSave : public testing::TestWithParam<FileRoundTrip> {};

// Load a file, draw it onto a bitmap, save it in its format, load it again.
TEST_P(LoadDrawSave, KeepsThePicture) {
  const FileRoundTrip& c = GetParam();
  // Each position gets its own colour, so shifted or swapped pixels show up. Red reaches at most
  // 150 and green 160, so neither spills into the next channel. Pixel (1, 2) is 0xFF1E5055, or
  // 0x801E5055 when the format keeps alpha.
  auto colour = [&c](int x, int y) -> ARGB {
    ARGB base = 0xFF000000u | (static_cast<ARGB>(x * 30) << 16) | (static_cast<ARGB>(y * 40) << 8) | 0x55;
    return c.alpha && x == 1 ? (base & 0x00FFFFFFu) | 0x80000000u : base;
  };
  UnicodeString path = TempPath(std::string("rt-") + c.name), saved = TempPath(std::string("rt2-") + c.name);
  if (*c.format == ImageFormatIcon) {
    GpBitmap* b = MakeBitmap(6, 5, colour);
    // With no icon encoder to call, the source file is put together by hand around a PNG-encoded
    // entry.
    WriteBytes(path, MakeIco({{6, 5, 32, Encode(b, EncoderClsidPNG)}}));
    GdipDisposeImage(b);
  } else {
    auto wrapped = TGPBitmap::FromNativeImage(MakeBitmap(6, 5, colour), true);
    wrapped->SaveToFileInFormat(path, *c.format);
  }
  auto image = TGPImage::FromFile(path);
  EXPECT_TRUE(image->GetRawFormat() == *c.format);
  auto canvas = TGPBitmap::CreateWithFormat(6, 5);
  {
    // The block ends the graphics' life before the canvas is saved, so no drawing object is still
    // attached to the bitmap.
    TGPGraphics g(canvas.get());
    g.DrawImageRectI(image.get(), TGPRect{0, 0, 6, 5});
  }
  // Icons have no encoder: they are saved as PNG.
  const GUID& out = *c.format == ImageFormatIcon ? ImageFormatPNG : *c.format;
  canvas->SaveToFileInFormat(saved, out);
  auto back = TGPImage::FromFile(saved);
  // Colours are compared premultiplied because blending rounds there: at alpha 0x80 one
  // premultiplied step is about two steps of the plain colour, which would exceed a tolerance of
  // 1.
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x)
      ASSERT_TRUE(Near(Premultiplied(colour(x, y)), Premultiplied(PixelOf(back->Native(), x, y)), c.tolerance))
          << c.name << " " << x << "," << y;
}

// The lossless formats are allowed a rounding step of 1. JPEG is lossy and the colours change from
// pixel to pixel, hence the 40.
INSTANTIATE_TEST_SUITE_P(Formats, LoadDrawSave,
                         testing::Values(FileRoundTrip{"png", &ImageFormatPNG, true, 1},
                                         FileRoundTrip{"bmp", &ImageFormatBMP, true, 1},
                                         FileRoundTrip{"tiff", &ImageFormatTIFF, true, 1},
                                         FileRoundTrip{"ico", &ImageFormatIcon, true, 1},
                                         FileRoundTrip{"jpg", &ImageFormatJPEG, false, 40}),
                         [](const testing::TestParamInfo<FileRoundTrip>& i) { return std::string(i.param.name); });

TEST(GDIPOBJ, MakeTransparentClearsExactlyTheKeyColour) {
  // The two colours differ by a single step of green, so a match with any tolerance would clear
  // the wrong columns too. Odd columns hold the key.
  const ARGB key = 0xFF00FF00u, other = 0xFF00FE00u;
  GpBitmap* native = MakeBitmap(4, 2, [&](int x, int) { return x % 2 ? key : other; });
  auto bitmap = TGPBitmap::FromNativeImage(native, true);
  bitmap->MakeTransparent(key);
  // The wrapper replaces its native bitmap, so a handle fetched before the call is out of date
  // afterwards. Here the old pointer is only compared, not used.
  EXPECT_NE(native, bitmap->Native());
  EXPECT_EQ(0u, PixelOf(bitmap->Native(), 1, 0) >> 24);
  EXPECT_EQ(0u, PixelOf(bitmap->Native(), 3, 1) >> 24);
  EXPECT_EQ(other, PixelOf(bitmap->Native(), 0, 0));
  EXPECT_EQ(4u, bitmap->GetWidth());

  GpBitmap* b = MakeBitmap(2, 2, [](int, int) { return 0xFF0000FFu; });
  Bytes ico = MakeIco({{2, 2, 32, Encode(b, EncoderClsidPNG)}});
  GdipDisposeImage(b);
  TPointerStream s(ico.data(), static_cast<Int64>(ico.size()));
  auto icon = TGPBitmap::CreateFromStream(s);
  try {
    // The key matches the icon's colour, so the refusal comes from the image being an icon and not
    // from a failed match.
    icon->MakeTransparent(0xFF0000FFu);
    FAIL();
  } catch (const InvalidOperationException& e) {
    EXPECT_EQ(UnicodeString(u"CantMakeIconTransparent"), e.Message());
  }
}

TEST(GDIPOBJ, FontsByNameAndPathStrings) {
  try {
    TGPFont::CreateFromName(u"No Such Family Lumivo", 12);
    FAIL();
  } catch (const ArgumentException& e) {
    EXPECT_EQ(UnicodeString(u"GdiplusFontFamilyNotFound"), e.Message());
  }
  TGPFontFamily* sans = TGPFontFamily::GenericSansSerif();
  ASSERT_EQ(Ok, sans->GetLastStatus());
  // The generic family is one shared object: repeated calls return the same pointer, and the test
  // doesn't free it.
  EXPECT_EQ(sans, TGPFontFamily::GenericSansSerif());
  auto font = TGPFont::CreateFromName(sans->GetFamilyName(), 12, FontStyleBold);
  EXPECT_NE(nullptr, font->Native());

  // Em size 0 draws at em size 1.
  TGPGraphicsPath zero, one;
  TGPRectF at{0, 0, 0, 0};
  zero.AddString(u"Wg", sans, FontStyleRegular, 0, at, nullptr);
  one.AddString(u"Wg", sans, FontStyleRegular, 1, at, nullptr);
  // Two empty paths would also have equal counts and bounds, so the comparison means something
  // only once the path has points.
  ASSERT_GT(zero.GetPointCount(), 0);
  EXPECT_EQ(one.GetPointCount(), zero.GetPointCount());
  TGPRectF a = zero.GetBounds(), b = one.GetBounds();
  EXPECT_FLOAT_EQ(b.Width, a.Width);
  EXPECT_FLOAT_EQ(b.Height, a.Height);
  // A height below 2 shows that the text really was laid out at about one unit, not that both
  // calls fell back to some larger size.
  EXPECT_LT(a.Height, 2.0f);
}

TEST(GDIPOBJ, EncoderParametersAndEncoderLookup) {
  ImageCodecInfo jpeg = FindEncoderByFormat(ImageFormatJPEG);
  EXPECT_TRUE(jpeg.Clsid == EncoderClsidJPEG);
  EXPECT_TRUE(IsZeroGuid(FindEncoderByFormat(ImageFormatIcon).FormatID));

  TGPEncoderParameters params;
  // Two slots make 0 and 1 the valid indexes. Slot 1 is never filled, yet Flatten still counts it
  // and gives it a null value.
  params.SetCount(2);
  params.SetParameter(0, EncoderQuality, 10);
  params.SetParameter(5, EncoderQuality, 99);  // out of range: ignored
  // Flattening the copy checks that copying carries the parameter values along. Both the copy and
  // the block stay alive while the pointers in the flat structure are read.
  TGPEncoderParameters copy = params;
  std::vector<Byte> block = copy.Flatten();
  auto* flat = reinterpret_cast<const EncoderParameters*>(block.data());
  ASSERT_EQ(2u, flat->Count);
  EXPECT_TRUE(flat->Parameter[0].Guid == EncoderQuality);
  EXPECT_EQ(EncoderParameterValueTypeLong, flat->Parameter[0].Type);
  EXPECT_EQ(10, *static_cast<const std::int32_t*>(flat->Parameter[0].Value));
  EXPECT_EQ(nullptr, flat->Parameter[1].Value);

  // Quality 10 makes a smaller file than the default (90).
  auto picture = TGPBitmap::FromNativeImage(MakeBitmap(64, 64, [](int x, int y) {
                                              // The uneven green pattern gives the JPEG encoder
                                              // detail to discard; a flat picture would hardly
                                              // change size with quality. Pixel (1, 1) is 7 ^ 13 =
                                              // 10, so 0xFF000A00.
                                              return 0xFF000000u | static_cast<ARGB>((x * 7 ^ y * 13) & 0xFF) << 8;
                                            }),
                                            true);
  TGPEncoderParameters low;
  low.SetCount(1);
  low.SetParameter(0, EncoderQuality, 10);
  TMemoryStream small, normal;
  picture->SaveToStream(small, jpeg, &low);
  picture->SaveToStream(normal, jpeg);
  EXPECT_LT(small.Size(), normal.Size());
  params.Clear();
  EXPECT_EQ(0, params.Count());
}

TEST(GDIPOBJ, MatrixRotateAtAndGraphicsTransform) {
  TGPMatrix m;
  // The point lies one unit right of the centre, an offset of (1, 0). A quarter turn makes that
  // (0, 1), which gives (10, 11).
  m.RotateAt(90, TGPPointF{10, 10});
  TGPPointF p{11, 10};
  m.TransformPointF(p);
  EXPECT_NEAR(10.0f, p.X, 1e-4);
  EXPECT_NEAR(11.0f, p.Y, 1e-4);
  TGPMatrix appended(1, 0, 0, 1, 5, 0);
  // Appending turns the already shifted point: (0, 0) goes to (5, 0) and then to (0, 5). Turning
  // first would leave it at (5, 0).
  appended.RotateAt(90, TGPPointF{0, 0}, MatrixOrderAppend);
  TGPPoint q{0, 0};
  appended.TransformPoint(q);  // translated first, then turned
  EXPECT_EQ(0, q.X);
  EXPECT_EQ(5, q.Y);

  auto bitmap = TGPBitmap::CreateWithFormat(4, 4);
  TGPGraphics g(bitmap.get());
  // A quarter turn about (2, 2) maps (x, y) to (4 - y, x). The elements therefore start with 0 and
  // 1, and the offsets e[4] and e[5] are 4 and 0.
  g.RotateTransformAt(90, TGPPointF{2, 2});
  auto world = g.GetTransform();
  REAL e[6];
  world->GetElements(e);
  EXPECT_NEAR(0.0f, e[0], 1e-5);
  EXPECT_NEAR(1.0f, e[1], 1e-5);
  EXPECT_NEAR(4.0f, e[4], 1e-4);
  EXPECT_NEAR(0.0f, e[5], 1e-4);
}

TEST(GDIPOBJ, ThumbnailsAndBrushClones) {
  auto photo = TGPBitmap::FromNativeImage(MakeBitmap(400, 200, [](int, int) { return 0xFF804020u; }), true);
  TMemoryStream jpeg;
  photo->SaveToStreamInFormat(jpeg, ImageFormatJPEG);
  // Saving leaves the position behind the written data, and loading reads from the current
  // position, so the stream is rewound first.
  jpeg.SetPosition(0);
  auto image = TGPImage::FromStream(jpeg);
  auto thumb = image->GetThumbnailImage(100, 50);
  ASSERT_NE(nullptr, thumb);
  EXPECT_EQ(100u, thumb->GetWidth());
  EXPECT_EQ(50u, thumb->GetHeight());
  // A thumbnail that can't be made comes back as null instead of an exception, so callers have to
  // check the pointer.
  EXPECT_EQ(nullptr, image->GetThumbnailImage(100000, 5));

  TGPSolidBrush brush(0xFF112233u);
  auto clone = brush.Clone();
  ASSERT_NE(nullptr, clone->Native());
  // The clone needs its own native brush, since a shared handle would tie the two lifetimes
  // together. The colour is then read from the native object to show that it was copied.
  EXPECT_NE(brush.Native(), clone->Native());
  ARGB colour = 0;
  GdipGetSolidFillColor(clone->Native(), &colour);
  EXPECT_EQ(0xFF112233u, colour);
}

}  // namespace
