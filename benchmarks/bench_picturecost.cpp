// What reading a picture costs, in peak memory, time and processor time,
// in every reader of the program: the media probe, the photo editor (size,
// full picture, thumbnail), the renderer (full size and for a 1280 x 720
// frame), the shell thumbnail, a plain full load, the whole picture locked
// for reading without a buffer of the reader's own, and the picture drawn
// through the imaging layer into a 1280 x 720 bitmap (as the menu designer
// draws a picture item). Each reader runs in a process of its own (this
// program started again with "--read READER FILE"), so its peak resident
// size and processor time (getrusage of the child) are its own.
//
// The pictures are made first in a temporary folder: small files that
// declare large pictures, as damaged or hostile files do (JPEGs of
// thousands of progressive scans, or of the most work one JPEG may ask at
// and far beyond the size limit; JPEGs inside TIFFs, their strips or tiles
// far larger than the page or sharing one stream; TIFFs stored in one
// large strip, in planes apart, as JPEG with alpha or old-style JPEG; Exif
// directories pointing at each other), and
// a real photo of the budget's size (BENCH_PICTURECOST_PHOTO=0 leaves it
// out: it takes a few seconds to encode). The target is at most 512 MiB for
// every file under 1 MB in every reader, and a refusal or no more processor
// time than the measure below.
//
// Then honest pictures of the size limit of the kinds that cost their
// decoders the most (HonestPictures.h: a Paeth PNG, a 16-bit PNG, a 16-bit
// LZW TIFF, progressive JPEGs, BMPs, a GIF; about a minute to make), each
// read's processor time beside what the backstop allows a read of its
// pixels (DecodeBackstop.h). No honest picture may be refused, on a quiet
// machine or a busy one. Last, every read of a crafted file under 1 MB
// against the measure: the costliest honest read of as many pixels by the
// same reader, and half as much again.
//
//   bench_picturecost                      the table of every picture and reader
//   bench_picturecost --read READER FILE   one reader on one file (prints what it got)
//   bench_picturecost --write FOLDER       the pictures alone, into FOLDER (to read them
//                                          with another build's readers)
//
// BENCH_PICTURECOST_ONLY=part[,part...] keeps only the pictures whose name
// holds a part ("honest": the honest ones alone; BENCH_PICTURECOST_HONEST=0 leaves them
// out); BENCH_PICTURECOST_READER=program reads
// them with another build's bench_picturecost ("--read"), for a side by side.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>
#include "gdiplus/GdiPlus.h"
#include "gdiplus/JpegScanLimit.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "tests/gdiplus/CompressedStrips.h"
#include "tests/gdiplus/EncodedPictures.h"
#include "tests/gdiplus/ExifLayouts.h"
#include "tests/gdiplus/PictureReaders.h"
#include "CostlyPictures.h"
#include "HonestPictures.h"
#include "BenchTools.h"
#include "BenchWorkDir.h"
#include "gdiplus/DecodeBackstop.h"

namespace {

using costly::AsBytes;
using costly::MakeJpeg;
using costly::Bytes;
using costly::Picture;

// ---- The pictures ------------------------------------------------------------------------

// A flat grey 8192 x 8192 progressive JPEG of `scans` scans, its last scan
// repeated (about 110 bytes each).
Bytes ManyScans(int scans) { return AsBytes(encoded::FlatJpegOfScans(8192, 8192, scans)); }

// An interlaced PNG of one colour.
Bytes InterlacedPng(int w, int h) {
  return AsBytes(encoded::EncodePng(w, h, {false, true, 9}, [w](int, std::uint8_t* row) {
    std::fill(row, row + static_cast<size_t>(w) * 3, std::uint8_t{0x80});
  }));
}

// A TIFF's header alone (its pixel data missing), declaring w x h.
Bytes TiffHeader(int w, int h) {
  return AsBytes(encoded::EncodeTiff(w, h, {0, 0, false, false}, [](int, std::uint8_t*) {}));
}

// A TIFF of w x h in one colour, written by our encoder (LZW, strips).
Bytes FlatTiff(int w, int h) {
  GpBitmap* bitmap = nullptr;
  if (GdipCreateBitmapFromScan0(w, h, 0, PixelFormat24bppRGB, nullptr, &bitmap) != Ok) return {};
  TMemoryStream stream;
  const GpStatus st = GdipSaveImageToStream(bitmap, &stream, &EncoderClsidTIFF, nullptr);
  GdipDisposeImage(bitmap);
  if (st != Ok) return {};
  return Bytes(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
}

// A flat 8192 x 8192 progressive JPEG with the colour at full resolution
// (4:4:4), Huffman or arithmetic coded, stored whole as a TIFF's one strip
// (compression 7, YCbCr).
Bytes JpegInTiff(bool arithmetic) {
  const encoded::Bytes jpeg = encoded::EncodeJpeg(8192, 8192, {true, true, 85, false, arithmetic},
                                                  [](int, std::uint8_t* row) { std::fill(row, row + 8192 * 3, 0x60); });
  return AsBytes(encoded::TiffOfOneStrip(8192, 8192, {8, 3, 7, 6, 1}, jpeg));
}

// 8192 rows of `row` bytes of one value, deflated.
encoded::Bytes DeflatedRows(size_t row) {
  std::vector<std::uint8_t> line(row, 0x60);
  encoded::Bytes strip;
  z_stream z{};
  deflateInit(&z, 9);
  std::vector<std::uint8_t> chunk(1 << 16);
  for (int y = 0; y <= 8192; ++y) {
    z.next_in = line.data();
    z.avail_in = y < 8192 ? static_cast<uInt>(row) : 0;
    const int flush = y < 8192 ? Z_NO_FLUSH : Z_FINISH;
    do {
      z.next_out = chunk.data();
      z.avail_out = static_cast<uInt>(chunk.size());
      deflate(&z, flush);
      strip.insert(strip.end(), chunk.data(), chunk.data() + (chunk.size() - z.avail_out));
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  return strip;
}

// A flat 8192 x 8192 TIFF of one deflated strip, as simple writers store a
// picture: `samples` samples of `bits` bits a pixel (4: with alpha).
Bytes OneStripTiff(int bits, int samples) {
  const encoded::Bytes strip = DeflatedRows(size_t(8192) * samples * (bits / 8));
  return AsBytes(encoded::TiffOfOneStrip(8192, 8192, {bits, samples, 8, 2, 0}, strip));
}

// The same with its three RGB samples in planes apart, one deflated strip a
// plane (the three sharing their bytes), as scanners store them.
Bytes PlanarTiff(int bits) {
  const encoded::Bytes plane = DeflatedRows(size_t(8192) * (bits / 8));
  encoded::TStripTiffOptions options{bits, 3, 8, 2, 0};
  options.planar = true;
  return AsBytes(encoded::TiffOfPieces(8192, 8192, options, {plane}, {0, 0, 0}));
}

// An 8192 x 8192 TIFF of one JPEG strip with alpha: grey and alpha (2), or
// RGB and alpha (4), the JPEG's components stored as they are, its stream
// cut after its first rows (the decoder fills the rest).
Bytes JpegWithAlphaTiff(int samples) {
  encoded::TJpegOptions raw{false, true, 90};
  raw.rawComponents = samples;
  const encoded::Bytes rows = encoded::EncodeJpeg(8192, 16, raw, [samples](int, std::uint8_t* row) {
    std::fill(row, row + 8192 * samples, std::uint8_t{0x60});
  });
  return AsBytes(encoded::TiffOfOneStrip(8192, 8192, {8, samples, 7, samples == 2 ? 1 : 2, 0},
                                         encoded::WithFrameHeight(rows, 8192)));
}

// An 8192 x 8192 old-style JPEG TIFF (compression 6): one strip holding a
// whole YCbCr 4:4:4 JPEG stream, named as its interchange format too, cut
// after its first rows.
Bytes OldStyleJpegTiff() {
  const encoded::Bytes jpeg = encoded::EncodeJpeg(8192, 16, {false, true, 85},
                                                  [](int, std::uint8_t* row) { std::fill(row, row + 8192 * 3, 0x60); });
  encoded::TStripTiffOptions options{8, 3, 6, 6, 1};
  options.interchangeFormat = true;
  return AsBytes(encoded::TiffOfOneStrip(8192, 8192, options, encoded::WithFrameHeight(jpeg, 8192)));
}

// A JPEG piece far larger than the place it covers, its stream cut after
// its first rows: a 16 x 16 page stored as one 65488 x 65488 tile (grey or
// YCbCr 4:4:4; Huffman or arithmetic coded), or a 65488 x 1 page in one
// strip of 65535 rows (its stream 65488 rows).
Bytes JpegPieceOverItsPlace(bool tile, bool colour, bool arithmetic = false) {
  const encoded::Bytes rows = encoded::EncodeJpeg(65488, 16, {false, true, 85, !colour, arithmetic},
                                                  [](int, std::uint8_t* row) { std::fill(row, row + 65488 * 3, 0x60); });
  encoded::TStripTiffOptions options{8, colour ? 3 : 1, 7, colour ? 6 : 1, colour ? 1 : 0};
  if (!tile) {
    options.rowsPerStrip = 65535;
    return AsBytes(encoded::TiffOfOneStrip(65488, 1, options, encoded::WithFrameHeight(rows, 65488)));
  }
  options.tileWidth = options.tileLength = 65488;
  return AsBytes(encoded::TiffOfOneStrip(16, 16, options, encoded::WithFrameHeight(rows, 65488)));
}

// A 16384 x 16384 grey TIFF of four 16384 x 4096 JPEG strips sharing one
// progressive stream of the most work one JPEG may ask (11 scans).
Bytes SharedWorstStrips() {
  encoded::TStripTiffOptions options{8, 1, 7, 1, 0};
  options.rowsPerStrip = 4096;
  return AsBytes(encoded::TiffOfPieces(16384, 16384, options, {encoded::FlatJpegOfScans(16384, 4096, 11)}, {0, 0, 0, 0}));
}

// An 8192 x 8192 RGB TIFF of one PixarLog strip (compression 32909: its
// codec holds the strip again as 16-bit samples), flat.
Bytes PixarLogTiff() {
  return AsBytes(encoded::TiffOfOneStrip(8192, 8192, {8, 3, 32909, 2, 0},
                                         DeflatedRows(size_t(8192) * 3 * 2)));
}

// The grey progressive JPEG of the most scans and work of its size (100
// scans of the AC band 1-5), FF 00 put after its start marker (stray bytes
// its decoder skips): as a file, as a TIFF's one strip, and as the one tile
// of a 16 x 16 page (or shared by four tiles of a 16384 x 16384 page).
Bytes StrayZeroWorst(int w, int h) {
  return AsBytes(encoded::WithStrayZeroAfterStart(encoded::FlatJpegOfBandScans(w, h, JpegScanLimit, 5)));
}
// Four 8192 x 8192 tiles of a 16384 x 16384 page sharing that stream.
Bytes StrayZeroWorstTiles() {
  encoded::TStripTiffOptions options{8, 1, 7, 1, 0};
  options.tileWidth = options.tileLength = 8192;
  return AsBytes(encoded::TiffOfPieces(16384, 16384, options, {encoded::WithStrayZeroAfterStart(
                                       encoded::FlatJpegOfBandScans(8192, 8192, JpegScanLimit, 5))}, {0, 0, 0, 0}));
}
Bytes StrayZeroWorstInTiff(int w, int h, bool tileOnSmallPage) {
  encoded::TStripTiffOptions options{8, 1, 7, 1, 0};
  const encoded::Bytes jpeg = encoded::WithStrayZeroAfterStart(encoded::FlatJpegOfBandScans(w, h, JpegScanLimit, 5));
  if (!tileOnSmallPage) return AsBytes(encoded::TiffOfOneStrip(w, h, options, jpeg));
  options.tileWidth = static_cast<std::uint32_t>(w);
  options.tileLength = static_cast<std::uint32_t>(h);
  return AsBytes(encoded::TiffOfOneStrip(16, 16, options, jpeg));
}

// A JPEG of 100 scans that hold no data (a kilobyte): its DC, then the
// one-coefficient band again and again, Huffman or arithmetic coded, with a
// restart every `interval` blocks (0: none).
Bytes EmptyScans(int w, int h, bool arithmetic, int interval) {
  return AsBytes(encoded::EmptyScansJpeg(w, h, JpegScanLimit, 1, arithmetic, interval));
}
// Four 4096 x 4096 tiles of an 8192 x 8192 grey page sharing that stream,
// with a restart at each block.
Bytes EmptyScansTiles(bool arithmetic) {
  encoded::TStripTiffOptions options{8, 1, 7, 1, 0};
  options.tileWidth = options.tileLength = 4096;
  const encoded::Bytes stream = encoded::EmptyScansJpeg(4096, 4096, JpegScanLimit, 1, arithmetic, 1);
  return AsBytes(encoded::TiffOfPieces(8192, 8192, options, {stream}, {0, 0, 0, 0}));
}

// A 1024 x 1024 grey TIFF of one JPEG strip of grain coded as the options
// say, cut inside its last MCU row and closed with the marker given.
Bytes CutInLastRowTiff(const encoded::TJpegOptions& options, std::uint8_t marker) {
  return AsBytes(encoded::TiffOfOneStrip(1024, 1024, {8, 1, 7, 1, 0}, encoded::CutInLastRow(1024, 1024, options, marker)));
}

encoded::TJpegOptions WithRestarts(encoded::TJpegOptions options, unsigned interval) {
  options.restartInterval = interval;
  return options;
}

// ---- The readers ---------------------------------------------------------------------------

using pictures::Readers;

int ReadOne(const std::string& reader, const std::string& file) {
  auto it = Readers().find(reader);
  if (it == Readers().end()) {
    std::fprintf(stderr, "bench_picturecost: no reader %s\n", reader.c_str());
    return 2;
  }
  std::uintptr_t token = 0;
  GdiplusStartupInput input;
  GdiplusStartup(&token, &input, nullptr);
  std::printf("%s\n", it->second(UTF8ToString(file)).c_str());
  std::fflush(stdout);
  return 0;
}

// ---- The table -------------------------------------------------------------------------------

struct Run {
  double peakMiB = 0;
  double seconds = 0;
  double cpuSeconds = 0;  // user and system
  std::string result;
};

// The program whose "--read" does the reads: this one, or the one
// BENCH_PICTURECOST_READER names.
std::string ReaderProgram(const std::string& self) {
  const char* other = std::getenv("BENCH_PICTURECOST_READER");
  return other && *other ? std::string(other) : self;
}

Run Measure(const std::string& self, const std::string& reader, const std::string& file) {
  const benchtools::TChildRun child = benchtools::RunChild({ReaderProgram(self), "--read", reader, file});
  Run run;
  run.seconds = child.Seconds;
  run.peakMiB = child.PeakMiB;
  run.cpuSeconds = child.CpuSeconds;
  run.result = child.Ok ? child.Out : child.Ended;
  while (!run.result.empty() && run.result.back() == '\n') run.result.pop_back();
  return run;
}

// Whether BENCH_PICTURECOST_ONLY (parts of names, separated by commas)
// keeps the picture of that name.
bool Wanted(const std::string& name) {
  const char* only = std::getenv("BENCH_PICTURECOST_ONLY");
  if (!only || !*only) return true;
  const std::string parts = only;
  for (size_t at = 0; at <= parts.size();) {
    const size_t end = std::min(parts.find(',', at), parts.size());
    if (end > at && name.find(parts.substr(at, end - at)) != std::string::npos) return true;
    at = end + 1;
  }
  return false;
}

// The costly pictures every benchmark shares, then the ones of many scans,
// interlaced rows and TIFF strips.
std::vector<Picture> Pictures() {
  std::vector<Picture> pictures = costly::CostlyPictures();
  pictures.insert(pictures.end(), {
      {"scans-1000-8192-grey.jpg", ManyScans(1000)},
      {"scans-6000-8192-grey.jpg", ManyScans(6000)},
      {"interlaced-8192.png", InterlacedPng(8192, 8192)},
      {"header-1804x32811.tif", TiffHeader(1804, 32811)},
      {"flat-8192.tif", FlatTiff(8192, 8192)},
      {"jpeg-in-tiff-444-8192.tif", JpegInTiff(false)},
      {"jpeg-in-tiff-arith-444-8192.tif", JpegInTiff(true)},
      {"one-strip-rgba8-8192.tif", OneStripTiff(8, 4)},
      {"one-strip-rgb16-8192.tif", OneStripTiff(16, 3)},
      {"one-strip-rgba16-8192.tif", OneStripTiff(16, 4)},
      {"jpeg-tile-65488-on-16-grey.tif", JpegPieceOverItsPlace(true, false)},
      {"jpeg-tile-65488-on-16-ycbcr.tif", JpegPieceOverItsPlace(true, true)},
      {"jpeg-strip-65535-on-65488x1.tif", JpegPieceOverItsPlace(false, false)},
      {"jpeg-strips-shared-worst-16384.tif", SharedWorstStrips()},
      {"planar-deflate-8-8192.tif", PlanarTiff(8)},
      {"planar-deflate-16-8192.tif", PlanarTiff(16)},
      {"jpeg-grey-alpha-8192.tif", JpegWithAlphaTiff(2)},
      {"jpeg-rgba-8192.tif", JpegWithAlphaTiff(4)},
      {"old-style-jpeg-8192.tif", OldStyleJpegTiff()},
      {"worst-progression-8192-grey.jpg", AsBytes(encoded::FlatJpegOfBandScans(8192, 8192, JpegScanLimit, 5))},
      {"worst-progression-16384x14800-grey.jpg",
       AsBytes(encoded::FlatJpegOfBandScans(16384, 14800, JpegScanLimit, 5))},
      {"samples-65535-64x16384-deflate.tif", AsBytes(encoded::ManySamplesTiff(64, 16384, 65535, 8))},
      {"samples-65535-64x128-deflate.tif", AsBytes(encoded::ManySamplesTiff(64, 128, 65535, 8))},
      {"samples-65535-64x512-deflate.tif", AsBytes(encoded::ManySamplesTiff(64, 512, 65535, 8))},
      {"samples-65535-64x512-jpeg.tif", AsBytes(encoded::ManySamplesTiff(64, 512, 65535, 7))},
      {"stray-zero-worst-8192-tile-on-16.tif", StrayZeroWorstInTiff(8192, 8192, true)},
      {"stray-zero-worst-8192-tiles-4.tif", StrayZeroWorstTiles()},
      {"stray-zero-worst-16384x14800-grey.jpg", StrayZeroWorst(16384, 14800)},
      {"stray-zero-worst-16384x14800-strip.tif", StrayZeroWorstInTiff(16384, 14800, false)},
      {"pixarlog-one-strip-8192.tif", PixarLogTiff()},
      {"jpeg-tile-65488-on-16-grey-arith.tif", JpegPieceOverItsPlace(true, false, true)},
      {"empty-scans-8192-huffman.jpg", EmptyScans(8192, 8192, false, 0)},
      {"empty-scans-8192-huffman-restart-1.jpg", EmptyScans(8192, 8192, false, 1)},
      {"empty-scans-8192-arith.jpg", EmptyScans(8192, 8192, true, 0)},
      {"empty-scans-8192-arith-restart-1.jpg", EmptyScans(8192, 8192, true, 1)},
      {"empty-scans-16384x15800-arith-restart-1.jpg", EmptyScans(16384, 15800, true, 1)},
      {"empty-scans-tiles-4-arith-restart-1.tif", EmptyScansTiles(true)},
      {"empty-scans-tiles-4-huffman-restart-1.tif", EmptyScansTiles(false)},
      {"shared-row-rgb-8192x16384.tif", AsBytes(encoded::SharedRowTiff(encoded::TConvertedKind::Rgb, 8192, 16384))},
      {"shared-row-cielab-8192x16384.tif",
       AsBytes(encoded::SharedRowTiff(encoded::TConvertedKind::CieLab, 8192, 16384))},
      {"shared-row-logluv-8192x16384.tif",
       AsBytes(encoded::SharedRowTiff(encoded::TConvertedKind::LogLuv, 8192, 16384))},
      {"shared-row-logluv24-8192x16384.tif",
       AsBytes(encoded::SharedRowTiff(encoded::TConvertedKind::LogLuv24, 8192, 16384))},
      {"shared-row-logl-8192x16384.tif", AsBytes(encoded::SharedRowTiff(encoded::TConvertedKind::LogL, 8192, 16384))},
      {"logluv-tiles-2048-on-172032x160.tif",
       AsBytes(encoded::SharedTileTiff(encoded::TConvertedKind::LogLuv, 172032, 160, 2048))},
      {"planes-lzma-dictionary-1g-8192.tif", AsBytes(encoded::PlanesNamingWindows(8192, 8192, 34925, 30))},
      {"planes-lzma-dictionary-128m-8192.tif", AsBytes(encoded::PlanesNamingWindows(8192, 8192, 34925, 27))},
      {"planes-zstd-window-128m-8192.tif", AsBytes(encoded::PlanesNamingWindows(8192, 8192, 50000, 27))},
      {"planes-lzma-dictionary-1g-16384.tif", AsBytes(encoded::PlanesNamingWindows(16384, 16384, 34925, 30))},
      {"progressive-444-header-8192x6400.jpg", AsBytes(encoded::ProgressiveHeader(8192, 6400))},
      // Tiny JPEG tiles all naming one stream: 61,504 tiles of 32 x 32 with
      // 700 KB of tables (each written 2,456 times over), 15,376 of 64 x 64
      // with 900 KB of them, 245,025 of 16 x 16.
      {"jpeg-tiles-32-tables-700k-7936.tif", AsBytes(encoded::SharedTileJpegTiff(7936, 7936, 32, 2456))},
      {"jpeg-tiles-64-tables-900k-7936.tif", AsBytes(encoded::SharedTileJpegTiff(7936, 7936, 64, 3158))},
      {"jpeg-tiles-16-7920.tif", AsBytes(encoded::SharedTileJpegTiff(7920, 7920, 16, 1))},
      // The same naming one progressive stream of many scans (their work
      // within what the tiles' coefficients allow), each scan set up anew.
      {"jpeg-tiles-16-scans-36-7920.tif", AsBytes(encoded::SharedTileJpegTiff(7920, 7920, 16, 1, 36))},
      {"jpeg-tiles-32-scans-30-7936.tif", AsBytes(encoded::SharedTileJpegTiff(7936, 7936, 32, 1, 30))},
      {"jpeg-tiles-64-scans-30-7936.tif", AsBytes(encoded::SharedTileJpegTiff(7936, 7936, 64, 1, 30))},
      {"jpeg-tiles-32-scans-8-7936.tif", AsBytes(encoded::SharedTileJpegTiff(7936, 7936, 32, 1, 8))},
      // Grey tiles of 16 x 16 each naming a stream of its own, as many as
      // a file under 1 MB holds (flat: about 58 bytes a tile).
      {"jpeg-tiles-16-own-streams-1920.tif", AsBytes(encoded::TiledJpegTiff(1920, 1920, 16, true, [](int, std::uint8_t* row) {
         std::fill(row, row + 1920 * 3, std::uint8_t{0x60});
       }))},
      // JPEG pieces of grain cut 10 to 95 % into their last row, a restart
      // every MCU row, the second of two 64-row strips, narrow or wide.
      {"cut-last-interval-10-64.tif", AsBytes(encoded::TwoArithmeticStrips(64, 0.1, 0xD9))},
      {"cut-last-interval-95-64-rst7.tif", AsBytes(encoded::TwoArithmeticStrips(64, 0.95, 0xD7))},
      {"cut-last-interval-50-1024.tif", AsBytes(encoded::TwoArithmeticStrips(1024, 0.5, 0xD9))},
      // JPEG pieces of grain cut inside their last MCU row and closed with a
      // marker (arithmetic coded, with restarts, progressive; Huffman coded),
      // each a TIFF's one strip of 1024 x 1024, and as a file.
      {"cut-last-row-arith-eoi-1024.tif", CutInLastRowTiff({false, true, 90, true, true}, 0xD9)},
      {"cut-last-row-arith-rst0-1024.tif", CutInLastRowTiff({false, true, 90, true, true}, 0xD0)},
      {"cut-last-row-arith-restarts-eoi-1024.tif", CutInLastRowTiff(WithRestarts({false, true, 90, true, true}, 4), 0xD9)},
      {"cut-last-row-arith-progressive-eoi-1024.tif", CutInLastRowTiff({true, true, 90, true, true}, 0xD9)},
      {"cut-last-row-huffman-eoi-1024.tif", CutInLastRowTiff({false, true, 90, true, false}, 0xD9)},
      {"cut-last-row-arith-eoi-1024.jpg", AsBytes(encoded::CutInLastRow(1024, 1024, {false, true, 90, true, true}, 0xD9))},
      // Exif directories pointing at each other (three of 1,000 entries),
      // and the same with every other entry a 16-KB value.
      {"exif-loop-3x1000.jpg", AsBytes(exiflayouts::JpegWithExif(exiflayouts::DirectoriesInALoop(3, 1000)))},
      {"exif-loop-3x1000-values-16k.jpg",
       AsBytes(exiflayouts::JpegWithExif(exiflayouts::DirectoriesInALoop(3, 1000, 16384)))},
  });
  pictures.erase(std::remove_if(pictures.begin(), pictures.end(), [](const Picture& p) { return !Wanted(p.name); }),
                 pictures.end());
  const char* photo = std::getenv("BENCH_PICTURECOST_PHOTO");
  if ((!photo || std::strcmp(photo, "0") != 0) && Wanted("photo-8192.jpg"))
    pictures.push_back({"photo-8192.jpg", MakeJpeg(8192, 8192, false, false, true)});
  return pictures;
}

void WritePicture(const std::string& path, const Picture& p) {
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(p.bytes.data(), 1, p.bytes.size(), f);
    std::fclose(f);
  }
}

// The costliest honest read of each reader, as processor time a pixel.
using TCostliest = std::map<std::string, double>;

// The honest pictures of the size limit: each read's processor time beside
// what the backstop allows it, and any refusal called out; the costliest
// read of each reader is kept.
void HonestTable(const std::string& self, const std::string& dir, TCostliest& costliest) {
  bool header = false;
  int refused = 0, reads = 0;
  const char* wanted = std::getenv("BENCH_PICTURECOST_HONEST");
  if (wanted && std::strcmp(wanted, "0") == 0) return;
  for (const honest::TPicture& h : honest::Pictures()) {
    if (!Wanted(h.name)) continue;
    const Picture p{h.name, h.make()};
    if (!header) {
      std::printf("\nHonest pictures of the size limit: processor time beside the backstop's allowance\n");
      std::printf("%-40s %9s  %-13s %9s %7s %7s %9s %6s  %s\n", "picture", "bytes", "reader", "peak MiB", "seconds",
                  "cpu s", "allowed s", "share", "result");
      header = true;
    }
    const std::string path = dir + "/" + p.name;
    WritePicture(path, p);
    const double allowed = double(DecodeBackstopAllowanceNs(h.pixels)) / 1e9;
    for (const auto& [reader, read] : Readers()) {
      const Run run = Measure(self, reader, path);
      const bool refusal = run.result.rfind("refused", 0) == 0 || run.result.rfind("ended", 0) == 0;
      ++reads;
      refused += refusal;
      double& most = costliest[reader];
      most = std::max(most, run.cpuSeconds / double(h.pixels));
      std::printf("%-40s %9zu  %-13s %9.0f %7.2f %7.2f %9.2f %5.0f%%  %s%s\n", p.name.c_str(), p.bytes.size(),
                  reader.c_str(), run.peakMiB, run.seconds, run.cpuSeconds, allowed, 100 * run.cpuSeconds / allowed,
                  refusal ? "REFUSED " : "", run.result.c_str());
      std::fflush(stdout);
    }
    std::remove(path.c_str());
  }
  if (header) std::printf("honest reads: %d, refused: %d\n", reads, refused);
}

// The pixels a reader's answer names ("WxH"), or 0.
std::uint64_t PixelsSaid(const std::string& result) {
  unsigned long w = 0, h = 0;
  return std::sscanf(result.c_str(), "%lux%lu", &w, &h) == 2 ? std::uint64_t(w) * h : 0;
}

// A crafted picture read by one reader.
struct TCraftedRead {
  std::string name, reader;
  double cpuSeconds = 0;
  bool small = false;  // a file under 1 MB
};

// Each crafted read of a file under 1 MB against the measure: no more
// processor time than the costliest honest read of the same pixels by the
// same reader, and half as much again. An honest read of P pixels is taken
// to cost what the reader's process costs reading next to nothing (its
// cheapest read in the table) and the costliest honest read's time a pixel
// beyond that, P the pixels the picture declares, up to the size limit.
void MeasureTable(const std::vector<TCraftedRead>& reads, const std::map<std::string, std::uint64_t>& pixels,
                  TCostliest costliest) {
  if (costliest.empty()) return;
  TCostliest least;
  for (const TCraftedRead& r : reads) {
    const auto at = least.find(r.reader);
    if (at == least.end() || r.cpuSeconds < at->second) least[r.reader] = r.cpuSeconds;
  }
  const double limit = double(GdipGetPictureSizeLimit());
  for (auto& [reader, most] : costliest) most = std::max(0.0, most - least[reader] / limit);
  std::printf("\nCrafted pictures under 1 MB against 1.5 x the costliest honest read of their pixels\n");
  std::printf("%-40s %-13s %11s %7s %9s  %s\n", "picture", "reader", "pixels", "cpu s", "measure s", "");
  int over = 0;
  for (const TCraftedRead& r : reads) {
    if (!r.small) continue;
    const auto most = costliest.find(r.reader);
    if (most == costliest.end()) continue;
    const auto declared = pixels.find(r.name);
    const std::uint64_t counted = std::min<std::uint64_t>(
        declared != pixels.end() && declared->second > 0 ? declared->second : GdipGetPictureSizeLimit(),
        GdipGetPictureSizeLimit());
    const double measure = 1.5 * (least[r.reader] + most->second * double(counted));
    const bool isOver = r.cpuSeconds > measure;
    over += isOver;
    std::printf("%-40s %-13s %11llu %7.2f %9.2f  %s\n", r.name.c_str(), r.reader.c_str(),
                static_cast<unsigned long long>(counted), r.cpuSeconds, measure, isOver ? "OVER" : "within");
  }
  std::printf("crafted reads over the measure: %d\n", over);
}

int Table(const std::string& self) {
  const benchtools::TBenchWorkDir work("picturecost", benchtools::TWorkDirUse::Files);
  if (!work.Ok()) return 1;
  const std::string& dir = work.Path();
  const std::vector<Picture> pictures = Pictures();
  std::printf("%-40s %9s  %-13s %9s %7s %7s  %s\n", "picture", "bytes", "reader", "peak MiB", "seconds", "cpu s",
              "result");
  std::vector<TCraftedRead> crafted;
  std::map<std::string, std::uint64_t> pixels;  // as a reader of the header said
  for (const Picture& p : pictures) {
    const std::string path = dir + "/" + p.name;
    WritePicture(path, p);
    for (const auto& [reader, read] : Readers()) {
      const Run run = Measure(self, reader, path);
      std::printf("%-40s %9zu  %-13s %9.0f %7.2f %7.2f  %s\n", p.name.c_str(), p.bytes.size(), reader.c_str(),
                  run.peakMiB, run.seconds, run.cpuSeconds, run.result.c_str());
      std::fflush(stdout);
      crafted.push_back({p.name, reader, run.cpuSeconds, p.bytes.size() < (1u << 20)});
      if (reader == "editor-size" || reader == "probe") pixels[p.name] = std::max(pixels[p.name], PixelsSaid(run.result));
    }
  }
  TCostliest costliest;
  HonestTable(self, dir, costliest);
  MeasureTable(crafted, pixels, costliest);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--read") == 0) return ReadOne(argv[2], argv[3]);
  if (argc == 3 && std::strcmp(argv[1], "--write") == 0) {
    for (const Picture& p : Pictures()) WritePicture(std::string(argv[2]) + "/" + p.name, p);
    for (const honest::TPicture& h : honest::Pictures())
      if (Wanted(h.name)) WritePicture(std::string(argv[2]) + "/" + h.name, {h.name, h.make()});
    return 0;
  }
  const std::string self = benchtools::SelfPath();
  return self.empty() ? 1 : Table(self);
}
