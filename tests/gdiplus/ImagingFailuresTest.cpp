// Whatever fails inside the imaging layer comes back as a status: each entry
// point that reads, decodes, draws, saves or copies a picture is run with
// each of its requests for memory failing in turn, as on a machine out of
// memory. None lets an exception out (which would end the program or the
// dialog that asked), the picture still works once memory is there, and
// (checked under LeakSanitizer, with detect_leaks=1) every failure path
// released what it made.
#include <memory>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>

// The font libraries keep their caches for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

#include "EncodedPictures.h"
#include "FailingAllocations.h"
#include "ImagingFixtures.h"

using namespace imaging;
using testsupport::TFailingAllocations;

namespace {

// The pictures a case works on, made afresh before each run.
struct TPictures {
  GpImage* jpeg = nullptr;  // loaded, not decoded yet
  GpImage* tiff = nullptr;  // loaded from its header, not decoded yet
  GpImage* gif = nullptr;   // three frames
  GpImage* png = nullptr;   // decoded while loading, with alpha
  GpBitmap* canvas = nullptr;
  GpGraphics* graphics = nullptr;
  UnicodeString jpegFile;  // the JPEG's bytes in a file
  UnicodeString saveFile;  // where a picture is saved to
  ~TPictures() {
    if (graphics) GdipDeleteGraphics(graphics);
    for (GpImage* image : {jpeg, tiff, gif, png, canvas})
      if (image) GdipDisposeImage(image);
  }
};

const Bytes& JpegBytes() {
  static const Bytes bytes = encoded::EncodeJpeg(48, 32, {}, [](int y, std::uint8_t* row) {
    for (int x = 0; x < 48; ++x) {
      row[x * 3] = static_cast<std::uint8_t>(x * 5);
      row[x * 3 + 1] = static_cast<std::uint8_t>(y * 7);
      row[x * 3 + 2] = 90;
    }
  });
  return bytes;
}
const Bytes& TiffBytes() {
  static const Bytes bytes = encoded::EncodeTiff(40, 24, {0, 8}, [](int y, std::uint8_t* row) {
    for (int x = 0; x < 40; ++x) {
      row[x * 3] = static_cast<std::uint8_t>(200 - x);
      row[x * 3 + 1] = static_cast<std::uint8_t>(y * 9);
      row[x * 3 + 2] = 30;
    }
  });
  return bytes;
}
const Bytes& PngBytes() {
  static const Bytes bytes = encoded::EncodePng(20, 12, {true}, [](int y, std::uint8_t* row) {
    for (int x = 0; x < 20; ++x) {
      row[x * 4] = static_cast<std::uint8_t>(x * 12);
      row[x * 4 + 1] = static_cast<std::uint8_t>(y * 20);
      row[x * 4 + 2] = 60;
      row[x * 4 + 3] = static_cast<std::uint8_t>(100 + x * 7);
    }
  });
  return bytes;
}

GpImage* FromBytes(const Bytes& bytes) {
  TPointerStream s(bytes.data(), static_cast<Int64>(bytes.size()));
  GpImage* image = nullptr;
  return GdipLoadImageFromStream(&s, &image) == Ok ? image : nullptr;
}

std::unique_ptr<TPictures> MakePictures() {
  auto p = std::make_unique<TPictures>();
  p->jpeg = FromBytes(JpegBytes());
  p->tiff = FromBytes(TiffBytes());
  p->gif = FromBytes(MakeAnimatedGif());
  p->png = FromBytes(PngBytes());
  GdipCreateBitmapFromScan0(64, 48, 0, PixelFormat32bppARGB, nullptr, &p->canvas);
  if (p->canvas) GdipGetImageGraphicsContext(p->canvas, &p->graphics);
  p->jpegFile = TempPath("failures-load.jpg");
  WriteBytes(p->jpegFile, JpegBytes());
  p->saveFile = TempPath("failures-save.bmp");
  return p;
}

// What the case does with a new image it made: given back. The image is
// read here, once the call that made it has filled it in (an argument
// taken by value may be read before that call runs).
GpStatus Dispose(GpStatus st, GpImage* const& made) {
  if (made) GdipDisposeImage(made);
  return st;
}

GpStatus SaveAs(GpImage* image, const CLSID& encoder) {
  TMemoryStream out;
  return GdipSaveImageToStream(image, &out, &encoder, nullptr);
}

GpStatus ReadWholeArgb(GpImage* image) {
  std::uint32_t w = 0, h = 0;
  GdipGetImageWidth(image, &w);
  GdipGetImageHeight(image, &h);
  GpRect all{0, 0, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h)};
  BitmapData data{};
  const GpStatus st = GdipBitmapLockBits(image, &all, ImageLockModeRead, PixelFormat32bppARGB, &data);
  if (st == Ok) GdipBitmapUnlockBits(image, &data);
  return st;
}

struct TCase {
  const char* what;
  GpStatus (*run)(TPictures& p);
};

const TCase kCases[] = {
    {"loading a file", [](TPictures& p) {
       GpImage* image = nullptr;
       return Dispose(GdipLoadImageFromFile(p.jpegFile.c_str(), &image), image);
     }},
    {"loading a bitmap from a stream", [](TPictures&) {
       TPointerStream s(TiffBytes().data(), static_cast<Int64>(TiffBytes().size()));
       GpBitmap* image = nullptr;
       return Dispose(GdipCreateBitmapFromStream(&s, &image), image);
     }},
    {"one pixel of a JPEG", [](TPictures& p) {
       ARGB c = 0;
       return GdipBitmapGetPixel(p.jpeg, 3, 4, &c);
     }},
    {"one pixel of a TIFF", [](TPictures& p) {
       ARGB c = 0;
       return GdipBitmapGetPixel(p.tiff, 3, 4, &c);
     }},
    {"setting a pixel", [](TPictures& p) { return GdipBitmapSetPixel(p.jpeg, 1, 1, 0xFF00FF00u); }},
    {"the whole page read", [](TPictures& p) { return ReadWholeArgb(p.tiff); }},
    {"drawing at full size", [](TPictures& p) { return GdipDrawImageRectI(p.graphics, p.jpeg, 0, 0, 48, 32); }},
    {"drawing reduced", [](TPictures& p) { return GdipDrawImageRectI(p.graphics, p.tiff, 0, 0, 10, 6); }},
    {"drawing with alpha", [](TPictures& p) { return GdipDrawImageI(p.graphics, p.png, 2, 2); }},
    {"a thumbnail", [](TPictures& p) {
       GpImage* thumb = nullptr;
       return Dispose(GdipGetImageThumbnail(p.jpeg, 12, 8, &thumb, nullptr, nullptr), thumb);
     }},
    {"a clone", [](TPictures& p) {
       GpImage* clone = nullptr;
       return Dispose(GdipCloneImage(p.png, &clone), clone);
     }},
    {"a part copied", [](TPictures& p) {
       GpBitmap* part = nullptr;
       return Dispose(GdipCloneBitmapAreaI(2, 2, 10, 8, PixelFormat24bppRGB, p.tiff, &part), part);
     }},
    {"a part copied to a palette", [](TPictures& p) {
       GpBitmap* part = nullptr;
       return Dispose(GdipCloneBitmapAreaI(0, 0, 16, 16, PixelFormat8bppIndexed, p.jpeg, &part), part);
     }},
    {"turning", [](TPictures& p) { return GdipImageRotateFlip(p.jpeg, Rotate90FlipNone); }},
    {"another frame", [](TPictures& p) { return GdipImageSelectActiveFrame(p.gif, &FrameDimensionTime, 2); }},
    {"a graphics on the picture", [](TPictures& p) {
       GpGraphics* g = nullptr;
       const GpStatus st = GdipGetImageGraphicsContext(p.tiff, &g);
       if (g) GdipDeleteGraphics(g);
       return st;
     }},
    {"saving as JPEG", [](TPictures& p) { return SaveAs(p.tiff, EncoderClsidJPEG); }},
    {"saving as PNG", [](TPictures& p) { return SaveAs(p.jpeg, EncoderClsidPNG); }},
    {"saving as GIF", [](TPictures& p) { return SaveAs(p.png, EncoderClsidGIF); }},
    {"saving as TIFF", [](TPictures& p) { return SaveAs(p.gif, EncoderClsidTIFF); }},
    {"saving as BMP to a file", [](TPictures& p) {
       return GdipSaveImageToFile(p.jpeg, p.saveFile.c_str(), &EncoderClsidBMP, nullptr);
     }},
    {"a filled path", [](TPictures& p) {
       GpPath* path = nullptr;
       GpStatus st = GdipCreatePath(FillModeAlternate, &path);
       if (st != Ok) return st;
       GdipAddPathEllipse(path, 2, 2, 30, 20);
       GpSolidFill* brush = nullptr;
       st = GdipCreateSolidFill(0xFF336699u, &brush);
       if (st == Ok) st = GdipFillPath(p.graphics, brush, path);
       if (brush) GdipDeleteBrush(brush);
       GdipDeletePath(path);
       return st;
     }},
    {"an ellipse drawn", [](TPictures& p) {
       GpPen* pen = nullptr;
       GpStatus st = GdipCreatePen1(0xFF000000u, 2, UnitPixel, &pen);
       if (st == Ok) st = GdipDrawEllipseI(p.graphics, pen, 4, 4, 40, 30);
       if (pen) GdipDeletePen(pen);
       return st;
     }},
    {"text drawn", [](TPictures& p) {
       GpFontFamily* family = nullptr;
       GpStatus st = GdipGetGenericFontFamilySansSerif(&family);
       GpFont* font = nullptr;
       if (st == Ok) st = GdipCreateFont(family, 10, FontStyleRegular, UnitPixel, &font);
       GpSolidFill* brush = nullptr;
       if (st == Ok) st = GdipCreateSolidFill(0xFF000000u, &brush);
       const GpRectF box{0, 0, 64, 48};
       if (st == Ok) st = GdipDrawString(p.graphics, u"Lumivo", -1, font, &box, nullptr, brush);
       if (brush) GdipDeleteBrush(brush);
       if (font) GdipDeleteFont(font);
       if (family) GdipDeleteFontFamily(family);
       return st;
     }},
};

}  // namespace

// Each request for memory of the case fails in turn, one a run, until a run
// asks no more than those before it: every failure comes back as a status
// (OutOfMemory where it was memory), and afresh the same work succeeds.
TEST(ImagingFailures, EveryRequestForMemoryThatFailsComesBackAsAStatus) {
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.what);
    int escaped = 0;
    long n = 1;
    for (;; ++n) {
      ASSERT_LT(n, 20000) << "the work never ends asking";
      std::unique_ptr<TPictures> pictures = MakePictures();
      ASSERT_TRUE(pictures->jpeg && pictures->tiff && pictures->gif && pictures->png && pictures->graphics);
      GpStatus st = Ok;
      bool happened = false;
      bool threw = false;
      {
        TFailingAllocations failing(TFailingAllocations::TNth{n});
        try {
          st = c.run(*pictures);
        } catch (...) {
          threw = true;
        }
        happened = failing.Happened();
      }
      if (threw) ++escaped;
      if (!happened) {
        EXPECT_EQ(st, Ok) << "with all the memory it asks";
        break;
      }
      EXPECT_TRUE(st == Ok || st == OutOfMemory) << "request " << n << ": status " << st;
      // The pictures are whole: the same work on them now succeeds.
      if (!threw) {
        EXPECT_EQ(c.run(*pictures), Ok) << "after request " << n << " failed";
      }
    }
    EXPECT_EQ(escaped, 0) << "of " << n - 1 << " failed requests";
    EXPECT_GT(n, 1) << "the case asks for memory";
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "leaks: see the report above";
#endif
  }
}
