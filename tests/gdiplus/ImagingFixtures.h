#pragma once
// Small image fixtures made in the tests themselves: pattern bitmaps, files
// encoded by our encoders, and hand-made bytes for what they do not write
// (animated GIF, multi-page TIFF, icons, metafile headers).
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "gdiplus/GdiPlus.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"

namespace imaging {

using Bytes = std::vector<std::uint8_t>;

// A folder of this test process, removed at exit.
inline const std::string& TempDir() {
  static std::string dir = [] {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/lumivo-imaging-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back(0);
    std::string d = mkdtemp(buf.data()) ? std::string(buf.data()) : std::string("/tmp");
    static struct Cleanup {
      std::string path;
      ~Cleanup() {
        std::error_code ignored;
        if (path.size() > 5) std::filesystem::remove_all(path, ignored);
      }
    } cleanup{d};
    return d;
  }();
  return dir;
}

inline UnicodeString TempPath(const std::string& name) { return UTF8ToString(TempDir() + "/" + name); }

inline void WriteBytes(const UnicodeString& path, const Bytes& b) {
  TFileStream f(path, fmCreate);
  if (!b.empty()) f.WriteBuffer(b.data(), static_cast<Integer>(b.size()));
}

inline Bytes ReadBytes(const UnicodeString& path) {
  TFileStream f(path, fmOpenRead);
  Bytes b(static_cast<size_t>(f.Size()));
  if (!b.empty()) f.ReadBuffer(b.data(), static_cast<Integer>(b.size()));
  return b;
}

inline Bytes StreamBytes(TMemoryStream& m) {
  auto* p = static_cast<const std::uint8_t*>(m.Memory());
  return Bytes(p, p + m.Size());
}

// A 32-bit ARGB bitmap whose pixels come from f(x, y).
inline GpBitmap* MakeBitmap(int w, int h, const std::function<ARGB(int, int)>& f,
                            PixelFormat format = PixelFormat32bppARGB) {
  std::vector<ARGB> px(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[static_cast<size_t>(y) * w + x] = f(x, y);
  GpBitmap* argb = nullptr;
  EXPECT_EQ(Ok, GdipCreateBitmapFromScan0(w, h, w * 4, PixelFormat32bppARGB,
                                          reinterpret_cast<const std::uint8_t*>(px.data()), &argb));
  if (format == PixelFormat32bppARGB) return argb;
  GpBitmap* out = nullptr;
  EXPECT_EQ(Ok, GdipCloneBitmapAreaI(0, 0, w, h, format, argb, &out));
  GdipDisposeImage(argb);
  return out;
}

inline ARGB PixelOf(GpImage* image, int x, int y) {
  ARGB c = 0;
  EXPECT_EQ(Ok, GdipBitmapGetPixel(image, x, y, &c));
  return c;
}

inline ARGB Premultiplied(ARGB c) {
  ARGB a = c >> 24;
  auto ch = [a](ARGB v) { return (v * a + 127) / 255; };
  return (a << 24) | (ch((c >> 16) & 0xFF) << 16) | (ch((c >> 8) & 0xFF) << 8) | ch(c & 0xFF);
}

inline int Channel(ARGB c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }

// Every channel within tol.
inline bool Near(ARGB a, ARGB b, int tol) {
  for (int s = 0; s <= 24; s += 8)
    if (std::abs(Channel(a, s) - Channel(b, s)) > tol) return false;
  return true;
}

inline Bytes Encode(GpImage* image, const CLSID& clsid, const EncoderParameters* params = nullptr) {
  TMemoryStream m;
  EXPECT_EQ(Ok, GdipSaveImageToStream(image, &m, &clsid, params));
  return StreamBytes(m);
}

inline GpImage* Decode(const Bytes& b) {
  TPointerStream s(b.data(), static_cast<Int64>(b.size()));
  GpImage* img = nullptr;
  EXPECT_EQ(Ok, GdipLoadImageFromStream(&s, &img));
  return img;
}

// The whole picture read into a buffer of the caller's (or, with
// ownBuffer false, of the lock's), in the format given.
inline std::vector<std::uint32_t> ReadWhole(GpImage* image, PixelFormat format, GpStatus& status, bool ownBuffer = true) {
  std::uint32_t w = 0, h = 0;
  GdipGetImageWidth(image, &w);
  GdipGetImageHeight(image, &h);
  std::vector<std::uint32_t> pixels(static_cast<size_t>(w) * h, 0xDEADBEEFu);
  BitmapData data{};
  data.Width = w;
  data.Height = h;
  data.Stride = static_cast<std::int32_t>(w) * 4;
  data.PixelFormat = format;
  data.Scan0 = pixels.data();
  GpRect rect{0, 0, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h)};
  status = GdipBitmapLockBits(image, &rect, ImageLockModeRead | (ownBuffer ? ImageLockModeUserInputBuf : 0), format,
                              &data);
  if (status != Ok) return pixels;
  if (!ownBuffer)
    for (std::uint32_t y = 0; y < h; ++y)
      std::memcpy(pixels.data() + static_cast<size_t>(y) * w,
                  static_cast<const std::uint8_t*>(data.Scan0) + static_cast<std::ptrdiff_t>(y) * data.Stride,
                  static_cast<size_t>(w) * 4);
  GdipBitmapUnlockBits(image, &data);
  return pixels;
}

// One Long encoder parameter.
struct OneParam {
  EncoderParameters block;
  std::int32_t value;
  OneParam(const GUID& g, std::int32_t v) : value(v) {
    block.Count = 1;
    block.Parameter[0] = EncoderParameter{g, 1, EncoderParameterValueTypeLong, &value};
  }
  const EncoderParameters* get() const { return &block; }
};

// ---- GIF ------------------------------------------------------------------------

inline int WriteGifBytes(GifFileType* gif, const GifByteType* data, int len) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + len);
  return len;
}

// One frame of a hand-made GIF: its rectangle, delay (hundredths), disposal,
// transparent index and palette indices (width x height).
struct GifFrame {
  int left, top, width, height, delay, disposal, transparent;
  std::vector<GifByteType> bits;
};

// A GIF with a global palette red, green, blue, black and the frames given;
// loopForever adds the NETSCAPE2.0 loop count 0. Frames may lie outside the
// screen, as damaged files have them.
inline Bytes MakeGif(int screenWidth, int screenHeight, const std::vector<GifFrame>& frames,
                     bool loopForever = true) {
  Bytes out;
  int err = 0;
  GifFileType* gif = EGifOpen(&out, WriteGifBytes, &err);
  gif->SWidth = screenWidth;
  gif->SHeight = screenHeight;
  gif->SColorResolution = 8;
  gif->SBackGroundColor = 0;
  GifColorType colors[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 0, 0}};
  gif->SColorMap = GifMakeMapObject(4, colors);
  for (size_t i = 0; i < frames.size(); ++i) {
    const GifFrame& f = frames[i];
    SavedImage* img = GifMakeSavedImage(gif, nullptr);
    img->ImageDesc = GifImageDesc{f.left, f.top, f.width, f.height, false, nullptr};
    img->RasterBits = static_cast<GifByteType*>(std::malloc(f.bits.size()));
    std::memcpy(img->RasterBits, f.bits.data(), f.bits.size());
    if (i == 0 && loopForever) {
      unsigned char app[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
      unsigned char loop[] = {1, 0, 0};
      GifAddExtensionBlock(&img->ExtensionBlockCount, &img->ExtensionBlocks, APPLICATION_EXT_FUNC_CODE,
                           sizeof(app), app);
      GifAddExtensionBlock(&img->ExtensionBlockCount, &img->ExtensionBlocks, CONTINUE_EXT_FUNC_CODE, sizeof(loop),
                           loop);
    }
    GraphicsControlBlock gcb{f.disposal, false, f.delay, f.transparent};
    EGifGCBToSavedExtension(&gcb, gif, static_cast<int>(i));
  }
  EGifSetGifVersion(gif, true);
  // EGifSpew closes the file but leaves the in-core pictures to the caller.
  SavedImage* images = gif->SavedImages;
  int count = gif->ImageCount;
  ColorMapObject* map = gif->SColorMap;
  EXPECT_EQ(GIF_OK, EGifSpew(gif));
  for (int i = 0; i < count; ++i) {
    std::free(images[i].RasterBits);
    GifFreeExtensions(&images[i].ExtensionBlockCount, &images[i].ExtensionBlocks);
  }
  std::free(images);
  GifFreeMapObject(map);
  return out;
}

// 4 x 4; frames:
//   0: whole screen red, delay 10, disposal "leave";
//   1: 2 x 2 green at (1, 1), delay 0, disposal "background";
//   2: 4 x 1 row at (0, 0): blue, transparent, blue, transparent, delay 25.
// Loops forever (NETSCAPE2.0 loop count 0).
inline Bytes MakeAnimatedGif() {
  return MakeGif(4, 4,
                 {
                     {0, 0, 4, 4, 10, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR, std::vector<GifByteType>(16, 0)},
                     {1, 1, 2, 2, 0, DISPOSE_BACKGROUND, NO_TRANSPARENT_COLOR, std::vector<GifByteType>(4, 1)},
                     {0, 0, 4, 1, 25, DISPOSE_DO_NOT, 3, {2, 3, 2, 3}},
                 });
}

// ---- TIFF ------------------------------------------------------------------------

// A two-page RGB TIFF: a 3 x 2 red page and a 2 x 5 blue page.
inline Bytes MakeTwoPageTiff(const std::string& path) {
  TIFF* t = TIFFOpen(path.c_str(), "w");
  struct Page {
    std::uint32_t w, h;
    std::uint8_t r, g, b;
  } pages[2] = {{3, 2, 255, 0, 0}, {2, 5, 0, 0, 255}};
  for (const Page& p : pages) {
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, p.w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, p.h);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    std::vector<std::uint8_t> row(p.w * 3);
    for (std::uint32_t x = 0; x < p.w; ++x) {
      row[x * 3] = p.r;
      row[x * 3 + 1] = p.g;
      row[x * 3 + 2] = p.b;
    }
    for (std::uint32_t y = 0; y < p.h; ++y) TIFFWriteScanline(t, row.data(), y, 0);
    TIFFWriteDirectory(t);
  }
  TIFFClose(t);
  return ReadBytes(UTF8ToString(path));
}

// How MakeLibTiff stores a picture. JPEG: by libtiff's own encoder, its
// tables apart (JPEGTables), three samples as YCbCr 4:2:0.
struct TiffForm {
  int bits = 8;     // a sample: 8 or 16
  int samples = 3;  // 1 grey, 2 grey and unassociated alpha, 3 RGB, 4 RGB and unassociated alpha
  std::uint16_t compression = COMPRESSION_ADOBE_DEFLATE;
  std::uint32_t rowsPerStrip = 0;  // 0: the whole picture in one strip
  std::uint16_t orientation = ORIENTATION_TOPLEFT;
  std::uint32_t tile = 0;  // tiles of tile x tile pixels instead of strips
  bool planar = false;     // each sample in strips of its own (strips only)
};

// A TIFF written by libtiff: sample(x, y, k) gives sample k of the stored
// pixel x of stored row y, 8 bits (16-bit samples are that times 257).
inline Bytes MakeLibTiff(const std::string& name, int w, int h, const TiffForm& form,
                         const std::function<std::uint8_t(int x, int y, int k)>& sample) {
  const std::string path = TempDir() + "/" + name;
  TIFF* t = TIFFOpen(path.c_str(), "w");
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(w));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(h));
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, form.samples);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, form.bits);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, form.planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_ORIENTATION, form.orientation);
  TIFFSetField(t, TIFFTAG_COMPRESSION, form.compression);
  if (form.samples == 2 || form.samples == 4) {
    const std::uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
  }
  if (form.compression == COMPRESSION_JPEG && form.samples == 3) {
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
    TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
  } else {
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, form.samples <= 2 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
  }
  const size_t bytes = form.bits / 8;
  auto put = [&](std::uint8_t* to, int x, int y) {
    for (int k = 0; k < form.samples; ++k) {
      const std::uint8_t v = sample(x, y, k);
      if (bytes == 2) {
        const std::uint16_t wide = static_cast<std::uint16_t>(v * 257);
        std::memcpy(to + k * 2, &wide, 2);
      } else {
        to[k] = v;
      }
    }
  };
  const size_t pixel = bytes * form.samples;
  if (form.tile > 0) {
    const int side = static_cast<int>(form.tile);
    TIFFSetField(t, TIFFTAG_TILEWIDTH, form.tile);
    TIFFSetField(t, TIFFTAG_TILELENGTH, form.tile);
    std::vector<std::uint8_t> tile(static_cast<size_t>(side) * side * pixel);
    for (int ty = 0; ty < h; ty += side)
      for (int tx = 0; tx < w; tx += side) {
        std::fill(tile.begin(), tile.end(), std::uint8_t{0});
        for (int y = ty; y < std::min(h, ty + side); ++y)
          for (int x = tx; x < std::min(w, tx + side); ++x)
            put(tile.data() + (static_cast<size_t>(y - ty) * side + (x - tx)) * pixel, x, y);
        TIFFWriteTile(t, tile.data(), static_cast<std::uint32_t>(tx), static_cast<std::uint32_t>(ty), 0, 0);
      }
  } else {
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, form.rowsPerStrip > 0 ? form.rowsPerStrip : static_cast<std::uint32_t>(h));
    std::vector<std::uint8_t> row(static_cast<size_t>(w) * pixel);
    if (form.planar) {
      // A plane after another, each sample of a pixel taken from its whole one.
      std::vector<std::uint8_t> whole(pixel);
      for (int k = 0; k < form.samples; ++k)
        for (int y = 0; y < h; ++y) {
          for (int x = 0; x < w; ++x) {
            put(whole.data(), x, y);
            std::memcpy(row.data() + x * bytes, whole.data() + k * bytes, bytes);
          }
          TIFFWriteScanline(t, row.data(), static_cast<std::uint32_t>(y), static_cast<std::uint16_t>(k));
        }
    } else {
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) put(row.data() + x * pixel, x, y);
        TIFFWriteScanline(t, row.data(), static_cast<std::uint32_t>(y), 0);
      }
    }
  }
  TIFFWriteDirectory(t);
  TIFFClose(t);
  return ReadBytes(UTF8ToString(path));
}

// A JPEG stream stored whole as the one strip of a TIFF, as simple writers
// store one (compression 7): grey, or YCbCr sampled as the stream says
// (1: full colour, 2: halved both ways).
inline Bytes JpegAsTiff(const std::string& name, int w, int h, const Bytes& jpeg, bool grey, int subsampling) {
  const std::string path = TempDir() + "/" + name;
  TIFF* t = TIFFOpen(path.c_str(), "w");
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(w));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(h));
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, grey ? 1 : 3);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, grey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_YCBCR);
  if (!grey) TIFFSetField(t, TIFFTAG_YCBCRSUBSAMPLING, subsampling, subsampling);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(h));
  TIFFWriteRawStrip(t, 0, const_cast<std::uint8_t*>(jpeg.data()), static_cast<tmsize_t>(jpeg.size()));
  TIFFWriteDirectory(t);
  TIFFClose(t);
  return ReadBytes(UTF8ToString(path));
}

// ---- BMP and ICO -----------------------------------------------------------------

inline void Put16(Bytes& b, unsigned v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void Put32(Bytes& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// A 40-byte DIB header without compression, sizes or resolution.
inline void PutDibHeader(Bytes& b, std::int32_t w, std::int32_t h, int bpp) {
  Put32(b, 40);
  Put32(b, static_cast<std::uint32_t>(w));
  Put32(b, static_cast<std::uint32_t>(h));
  Put16(b, 1);
  Put16(b, static_cast<unsigned>(bpp));
  for (int i = 0; i < 6; ++i) Put32(b, 0);
}

// A BMP file: header (96 dpi), colour table and pixel bytes as given.
inline Bytes BmpFile(std::int32_t w, std::int32_t h, int bpp, std::uint32_t compression,
                     const std::vector<ARGB>& colours, const Bytes& pixels) {
  const std::uint32_t off = 14 + 40 + static_cast<std::uint32_t>(colours.size()) * 4;
  Bytes b = {'B', 'M'};
  Put32(b, off + static_cast<std::uint32_t>(pixels.size()));
  Put32(b, 0);
  Put32(b, off);
  Put32(b, 40);
  Put32(b, static_cast<std::uint32_t>(w));
  Put32(b, static_cast<std::uint32_t>(h));
  Put16(b, 1);
  Put16(b, static_cast<unsigned>(bpp));
  Put32(b, compression);
  Put32(b, static_cast<std::uint32_t>(pixels.size()));
  Put32(b, 3780);  // 96 dpi
  Put32(b, 3780);
  Put32(b, static_cast<std::uint32_t>(colours.size()));
  Put32(b, 0);
  for (ARGB c : colours) Put32(b, c);
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

// The DIB of an icon entry: 24-bit colour f(x, y) and an AND mask (set =
// transparent), bottom-up, with the doubled height of icon DIBs.
inline Bytes IconDib24(int w, int h, const std::function<ARGB(int, int)>& f,
                       const std::function<bool(int, int)>& transparent) {
  Bytes b;
  PutDibHeader(b, w, h * 2, 24);
  size_t stride = ((static_cast<size_t>(w) * 24 + 31) / 32) * 4;
  for (int y = h - 1; y >= 0; --y) {
    Bytes row(stride, 0);
    for (int x = 0; x < w; ++x) {
      ARGB c = f(x, y);
      row[x * 3] = static_cast<std::uint8_t>(c);
      row[x * 3 + 1] = static_cast<std::uint8_t>(c >> 8);
      row[x * 3 + 2] = static_cast<std::uint8_t>(c >> 16);
    }
    b.insert(b.end(), row.begin(), row.end());
  }
  size_t maskStride = ((static_cast<size_t>(w) + 31) / 32) * 4;
  for (int y = h - 1; y >= 0; --y) {
    Bytes row(maskStride, 0);
    for (int x = 0; x < w; ++x)
      if (transparent(x, y)) row[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
    b.insert(b.end(), row.begin(), row.end());
  }
  return b;
}

struct IconEntry {
  int width;
  int height;
  int bits;
  Bytes data;
};

inline Bytes MakeIco(const std::vector<IconEntry>& entries) {
  Bytes b;
  Put16(b, 0);
  Put16(b, 1);
  Put16(b, static_cast<unsigned>(entries.size()));
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(entries.size());
  for (const auto& e : entries) {
    b.push_back(static_cast<std::uint8_t>(e.width & 0xFF));
    b.push_back(static_cast<std::uint8_t>(e.height & 0xFF));
    b.push_back(0);
    b.push_back(0);
    Put16(b, 1);
    Put16(b, static_cast<unsigned>(e.bits));
    Put32(b, static_cast<std::uint32_t>(e.data.size()));
    Put32(b, offset);
    offset += static_cast<std::uint32_t>(e.data.size());
  }
  for (const auto& e : entries) b.insert(b.end(), e.data.begin(), e.data.end());
  return b;
}

// ---- Metafiles -----------------------------------------------------------------------

// An EMF of a header and an EOF record: frame 0..5080 x 0..2540 (0.01 mm,
// so 2 x 1 inches) on a 96-dpi reference device.
inline Bytes MakeEmf() {
  Bytes b;
  auto i32 = [&b](std::int32_t v) { Put32(b, static_cast<std::uint32_t>(v)); };
  const std::uint32_t headerSize = 88, eofSize = 20;
  i32(1);           // EMR_HEADER
  i32(headerSize);  // record size
  i32(0); i32(0); i32(191); i32(95);    // bounds
  i32(0); i32(0); i32(5080); i32(2540); // frame (0.01 mm)
  i32(0x464D4520);                      // " EMF"
  i32(0x10000);                         // version
  i32(static_cast<std::int32_t>(headerSize + eofSize));  // file size
  i32(2);                               // records
  Put16(b, 1); Put16(b, 0);             // handles, reserved
  i32(0); i32(0); i32(0);               // description, palette entries
  i32(960); i32(960);                   // reference device in pixels
  i32(254); i32(254);                   // ... and in millimetres: 96 dpi
  i32(14); i32(static_cast<std::int32_t>(eofSize)); i32(0); i32(16); i32(20);  // EMR_EOF
  return b;
}

}  // namespace imaging
