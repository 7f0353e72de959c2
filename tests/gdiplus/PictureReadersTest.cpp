// Pictures whose reading would ask for far more memory or work than the
// budget (stored rows thousands of times larger than their pixels; the
// scans of the most work hidden from a walk of the markers by stray bytes;
// scans that hold nothing but walk every block, with a restart at each;
// pixels libtiff converts one by one, in strips sharing one stored row or
// in tiles far larger than the page; dictionaries and windows named far
// beyond their data, for each plane's reader or behind a first xz block;
// strips all naming one stream of empty blocks or of a long scan; PNG text
// chunks inflating to megabytes; a progressive header whose
// coefficients leave the process no room; Exif directories that point into
// each other), read by every reader of the program, each in a child process
// whose address space may grow by at most 512 MiB and whose processor time
// is guarded: every reader ends normally, the ones that decode the picture
// refusing it (a reduced read of a picture only its full read cannot hold
// giving it), and an honest picture still reads everywhere.
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>

#include "CompressedStrips.h"
#include "EncodedPictures.h"
#include "TestSupport.h"
#include "ExifLayouts.h"
#include "PictureReaders.h"
#include "gdiplus/JpegScanLimit.h"
#include "platform/rtl/SysUtils.h"

namespace {

constexpr std::uint64_t kRoom = std::uint64_t(512) << 20;
// A guard against a reader that never ends (a walk that loops ran for
// minutes), not a measure of cost: processor time grows several times over
// on a loaded machine, and what each read costs is measured by the
// picture-cost benchmark.
constexpr rlim_t kProcessorSeconds = 20;

// The bytes of address space this process holds.
std::uint64_t AddressSpace() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

struct TRead {
  bool endedNormally = false;
  std::string said;  // the reader's answer: a size, or why it refused
};

// One reader on one file in a child process held to kRoom more address
// space than it starts with (one malloc arena, so that threads do not
// reserve their own) and to kProcessorSeconds of processor time. It ends
// normally when the reader returns.
TRead ReadInChild(const std::string& reader, const std::string& path) {
  TRead read;
  int out[2];
  if (::pipe(out) != 0) return read;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(out[0]);
    ::mallopt(M_ARENA_MAX, 1);
    const rlimit limit{AddressSpace() + kRoom, AddressSpace() + kRoom};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(3);
    // Past it the child is ended by SIGXCPU (and so not normally).
    const rlimit processor{kProcessorSeconds, kProcessorSeconds + 1};
    if (::setrlimit(RLIMIT_CPU, &processor) != 0) ::_exit(3);
    // An exception out of a reader ends the child as a failure (never
    // back into the test runner).
    try {
      std::uintptr_t token = 0;
      GdiplusStartupInput input;
      GdiplusStartup(&token, &input, nullptr);
      const std::string said = pictures::Readers().at(reader)(UTF8ToString(path));
      if (::write(out[1], said.data(), said.size()) < 0) ::_exit(4);
    } catch (...) {
      ::_exit(5);
    }
    ::_exit(0);
  }
  ::close(out[1]);
  char buffer[256];
  ssize_t n;
  while ((n = ::read(out[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0) read.said.append(buffer, static_cast<size_t>(n));
  ::close(out[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  read.endedNormally = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return read;
}

// The readers that read only the header, and so give the size it declares.
bool ReadsHeaderOnly(const std::string& reader) { return reader == "probe" || reader == "editor-size"; }

// The readers that decode the picture reduced (never whole).
bool ReadsReduced(const std::string& reader) {
  return reader == "editor-thumb" || reader == "render-720" || reader == "shell-thumb" || reader == "draw-720";
}

// What a reader should give: the picture, or a refusal.
bool Gives(const std::string& reader, bool decodes, bool headerReads, bool reducedReads) {
  return decodes || (headerReads && ReadsHeaderOnly(reader)) || (reducedReads && ReadsReduced(reader));
}

// A flat grey row of 64 pixels.
void Flat64(int, std::uint8_t* row) { std::fill(row, row + 64 * 3, 0x60); }

// A w x 64 grey page of one arithmetic-coded JPEG strip cut after its
// first 16 rows and closed with the marker given (0: not cut), its scan
// with a restart every `interval` MCUs (0: none), its rows flat or as
// filled.
encoded::Bytes ArithmeticPieceCutAndClosed(std::uint8_t marker, unsigned interval = 0,
                                           const encoded::TRowFill& fill = Flat64, int w = 64) {
  encoded::TJpegOptions options{false, true, 90, true, true};
  options.restartInterval = interval;
  if (marker == 0) return encoded::TiffOfOneStrip(w, 64, {8, 1, 7, 1, 0}, encoded::EncodeJpeg(w, 64, options, fill));
  encoded::Bytes jpeg = encoded::WithFrameHeight(encoded::EncodeJpeg(w, 16, options, fill), 64);
  jpeg.insert(jpeg.end(), {0xFF, marker});
  return encoded::TiffOfOneStrip(w, 64, {8, 1, 7, 1, 0}, jpeg);
}
// The same of grain, 256 pixels wide.
encoded::Bytes GrainPieceCutAndClosed(std::uint8_t marker) {
  return ArithmeticPieceCutAndClosed(marker, 0, encoded::Grain(256), 256);
}

// Rows of grain to row 16, white below.
void GrainThenWhite64(int y, std::uint8_t* row) {
  if (y < 16)
    encoded::Grain(64)(y, row);
  else
    std::fill(row, row + 64 * 3, 0xFF);
}

// A 64 x 64 grey TIFF of one JPEG strip of grain coded as the options say,
// whole, or cut inside its last MCU row and closed with the marker given.
encoded::Bytes GrainTiff(const encoded::TJpegOptions& options) {
  encoded::TJpegOptions grey = options;
  grey.grey = true;
  return encoded::TiffOfOneStrip(64, 64, {8, 1, 7, 1, 0}, encoded::EncodeJpeg(64, 64, grey, encoded::Grain(64)));
}
encoded::Bytes CutInLastRowTiff(const encoded::TJpegOptions& options, std::uint8_t marker) {
  return encoded::TiffOfOneStrip(64, 64, {8, 1, 7, 1, 0}, encoded::CutInLastRow(64, 64, options, marker));
}
// Arithmetic coding with a restart every `interval` MCUs.
encoded::TJpegOptions WithRestarts(unsigned interval) {
  encoded::TJpegOptions options{false, true, 90, true, true};
  options.restartInterval = interval;
  return options;
}

// A 16 x 8 grey JPEG whose scan runs on for `extra` more bytes (its decoder
// reads none of them; a walk of its markers reads each), as the strips of a
// page of `strips` strips that all name it.
encoded::Bytes SharedLongScanTiff(int strips, size_t extra) {
  encoded::Bytes jpeg = encoded::EncodeJpeg(16, 8, {false, true, 90, true},
                                            [](int, std::uint8_t* row) { std::fill(row, row + 16 * 3, 0x60); });
  jpeg.insert(jpeg.end() - 2, extra, 0x55);
  return encoded::SharedStreamTiff(16, 8 * strips, 7, jpeg, 8);
}

// A PNG chunk of the type and data given, with its length and checksum.
void PutPngChunk(encoded::Bytes& to, size_t at, const char* type, const encoded::Bytes& data) {
  encoded::Bytes chunk;
  for (int i = 3; i >= 0; --i) chunk.push_back(static_cast<std::uint8_t>(data.size() >> (8 * i)));
  chunk.insert(chunk.end(), type, type + 4);
  chunk.insert(chunk.end(), data.begin(), data.end());
  const uLong crc = crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4));
  for (int i = 3; i >= 0; --i) chunk.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
  to.insert(to.begin() + static_cast<std::ptrdiff_t>(at), chunk.begin(), chunk.end());
}

// A 64 x 48 PNG whose header is followed by `chunks` text chunks, plain
// (tEXt: 200 bytes) or compressed (zTXt, iTXt: `bytes` bytes of text) in
// turn, and as many after its image data.
encoded::Bytes PngWithText(int chunks, size_t bytes) {
  encoded::Bytes png =
      encoded::EncodePng(64, 48, {}, [](int, std::uint8_t* row) { std::fill(row, row + 64 * 3, 0x60); });
  const encoded::Bytes text(bytes, ' ');
  uLongf size = compressBound(static_cast<uLong>(text.size()));
  encoded::Bytes deflated(size);
  if (compress2(deflated.data(), &size, text.data(), static_cast<uLong>(text.size()), 9) != Z_OK) return {};
  deflated.resize(size);
  const encoded::Bytes keyword = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0};
  encoded::Bytes plain = keyword, compressed = keyword, international = keyword;
  plain.insert(plain.end(), 200, ' ');  // (plain text takes its room in the file)
  compressed.push_back(0);  // deflated
  compressed.insert(compressed.end(), deflated.begin(), deflated.end());
  international.insert(international.end(), {1, 0, 0, 0});  // compressed, no language, no translation
  international.insert(international.end(), deflated.begin(), deflated.end());
  const size_t afterHeader = 8 + 25;
  for (int i = 0; i < chunks; ++i) {
    const char* type = i % 3 == 0 ? "tEXt" : i % 3 == 1 ? "zTXt" : "iTXt";
    const encoded::Bytes& data = i % 3 == 0 ? plain : i % 3 == 1 ? compressed : international;
    PutPngChunk(png, afterHeader, type, data);
    PutPngChunk(png, png.size() - 12, type, data);  // before IEND
  }
  return png;
}

// A w x h grey page in strips of one row, each its own stream compressed
// by liblzma or libzstd, as writers store them.
encoded::Bytes HonestStripsTiff(int w, int h, int compression) {
  std::vector<encoded::Bytes> strips;
  for (int y = 0; y < h; ++y) {
    encoded::Bytes row(static_cast<size_t>(w));
    for (int x = 0; x < w; ++x) row[static_cast<size_t>(x)] = static_cast<std::uint8_t>((x * 7 + y * 13) & 0xFF);
    encoded::Bytes out(row.size() + 1024);
    size_t written = 0;
    if (compression == 50000) {
      written = ZSTD_compress(out.data(), out.size(), row.data(), row.size(), 3);
      if (ZSTD_isError(written)) return {};
    } else if (lzma_easy_buffer_encode(1, LZMA_CHECK_CRC32, nullptr, row.data(), row.size(), out.data(), &written,
                                       out.size()) != LZMA_OK) {
      return {};
    }
    out.resize(written);
    strips.push_back(std::move(out));
  }
  encoded::TStripTiffOptions options{8, 1, compression, 1, 0};
  options.rowsPerStrip = 1;
  return encoded::TiffOfPieces(w, h, options, strips);
}

// Four 4096 x 4096 tiles of an 8192 x 8192 grey page sharing one
// arithmetic-coded stream of 100 scans that hold nothing, with a restart
// (and a reset of its statistics) at each block.
encoded::Bytes EmptyScansTiles() {
  encoded::TStripTiffOptions options{8, 1, 7, 1, 0};
  options.tileWidth = options.tileLength = 4096;
  return encoded::TiffOfPieces(8192, 8192, options, {encoded::EmptyScansJpeg(4096, 4096, JpegScanLimit, 1, true, 1)},
                               {0, 0, 0, 0});
}

}  // namespace

TEST(PictureReaders, EveryReaderEndsNormallyWithinTheMemoryLimit) {
  const struct {
    const char* name;
    encoded::Bytes bytes;
    bool decodes;      // whether the readers that decode it give the picture
    bool headerReads;  // whether the readers of its header alone give its size
    bool reducedReads = false;  // whether the readers of it reduced give it
    // Whether its reduced reads cost about as much as the processor-time
    // backstop allows a picture of its size: on a loaded machine they may be
    // refused there (as too costly) instead of giving it.
    bool reducedNearBackstop = false;
  } cases[] = {
      {"honest.tif",
       encoded::EncodeTiff(64, 48, {0, 16}, [](int, std::uint8_t* row) { std::fill(row, row + 64 * 3, 0x60); }), true,
       true},
      // Every sample of its 64 GB of stored rows asked for at once.
      {"samples-65535-64x16384-deflate.tif", encoded::ManySamplesTiff(64, 16384, 65535, 8), false, true},
      // Bands of rows sized by their pixels, each stored row 4 MB.
      {"samples-65535-64x128-deflate.tif", encoded::ManySamplesTiff(64, 128, 65535, 8), false, true},
      {"samples-65535-64x512-jpeg.tif", encoded::ManySamplesTiff(64, 512, 65535, 7), false, true},
      // Beyond the size limit of a whole read, its scans beyond what a
      // thumbnail may walk: refused by every reader, however its thumbnail
      // is made (the photo editor's own decoder takes a JPEG it is told is
      // not buffered whole).
      {"stray-zero-worst-9000.jpg",
       encoded::WithStrayZeroAfterStart(encoded::FlatJpegOfBandScans(9000, 9000, JpegScanLimit, 5)), false, false},
      // A hundred scans of one coefficient that hold nothing, each walking
      // every block (and its restart), Huffman or arithmetic coded.
      {"empty-scans-8192-huffman.jpg", encoded::EmptyScansJpeg(8192, 8192, JpegScanLimit, 1, false, 0), false, true},
      {"empty-scans-8192-arith-restart-1.jpg", encoded::EmptyScansJpeg(8192, 8192, JpegScanLimit, 1, true, 1), false,
       true},
      {"empty-scans-tiles-4-arith-restart-1.tif", EmptyScansTiles(), false, true},
      // Pixels libtiff converts one by one: every strip the same stored row,
      // or tiles converted whole though the page shows 160 of their rows.
      {"shared-row-logluv-8192x16384.tif", encoded::SharedRowTiff(encoded::TConvertedKind::LogLuv, 8192, 16384),
       false, false},
      {"shared-row-logluv24-8192x16384.tif", encoded::SharedRowTiff(encoded::TConvertedKind::LogLuv24, 8192, 16384),
       false, false},
      {"shared-row-logl-8192x16384.tif", encoded::SharedRowTiff(encoded::TConvertedKind::LogL, 8192, 16384), false,
       false},
      {"shared-row-cielab-8192x16384.tif", encoded::SharedRowTiff(encoded::TConvertedKind::CieLab, 8192, 16384), false,
       false},
      {"logluv-tiles-2048-on-172032x160.tif",
       encoded::SharedTileTiff(encoded::TConvertedKind::LogLuv, 172032, 160, 2048), false, true},
      // Planes apart, each plane's reader given a dictionary or window its
      // header names far beyond its data.
      {"planes-lzma-dictionary-128m-8192.tif", encoded::PlanesNamingWindows(8192, 8192, 34925, 27), false, true},
      {"planes-zstd-window-128m-8192.tif", encoded::PlanesNamingWindows(8192, 8192, 50000, 27), false, true},
      // Its coefficients and its full picture leave the process no room:
      // read reduced only.
      {"progressive-444-header-8192x6400.jpg", encoded::ProgressiveHeader(8192, 6400), false, true, true, true},
      // An arithmetic-coded piece of grain cut short and closed with its end
      // marker. (A flat one cut short decodes to the flat picture it was:
      // its missing data is a few zero bytes, as an honest stream's end is.)
      {"arithmetic-piece-cut-and-closed.tif", GrainPieceCutAndClosed(0xD9), false, true},
      // The same closed with a restart marker, in a scan without restarts.
      {"arithmetic-piece-cut-and-closed-rst0.tif", GrainPieceCutAndClosed(0xD0), false, true},
      {"arithmetic-piece-cut-and-closed-rst5.tif", GrainPieceCutAndClosed(0xD5), false, true},
      // In a scan with a restart every 4 MCUs (after 16 MCUs, RST3 is
      // due): closed with the one due, or with another; and whole.
      {"arithmetic-restarts-cut-and-closed-rst3.tif", ArithmeticPieceCutAndClosed(0xD3, 4), false, true},
      {"arithmetic-restarts-cut-and-closed-rst5.tif", ArithmeticPieceCutAndClosed(0xD5, 4), false, true},
      {"arithmetic-restarts.tif", ArithmeticPieceCutAndClosed(0, 4), true, true},
      // Pieces of grain cut inside their last MCU row (halfway through its
      // bytes) and closed with a marker: arithmetic coded (closed with the
      // end marker, a restart marker; in a scan with restarts; progressive)
      // or Huffman coded, each a TIFF's one strip; and whole. As a file of
      // its own, such a JPEG is drawn with its missing rows filled in.
      {"arithmetic-cut-in-last-row-eoi.tif", CutInLastRowTiff({false, true, 90, true, true}, 0xD9), false, true},
      {"arithmetic-cut-in-last-row-rst0.tif", CutInLastRowTiff({false, true, 90, true, true}, 0xD0), false, true},
      {"arithmetic-restarts-cut-in-last-row-eoi.tif", CutInLastRowTiff(WithRestarts(4), 0xD9), false, true},
      {"arithmetic-restarts-cut-in-last-row-rst7.tif", CutInLastRowTiff(WithRestarts(4), 0xD7), false, true},
      {"arithmetic-progressive-cut-in-last-row-eoi.tif", CutInLastRowTiff({true, true, 90, true, true}, 0xD9), false,
       true},
      {"huffman-cut-in-last-row-eoi.tif", CutInLastRowTiff({false, true, 90, true, false}, 0xD9), false, true},
      {"arithmetic-cut-in-last-row-eoi.jpg", encoded::CutInLastRow(64, 64, {false, true, 90, true, true}, 0xD9), true,
       true},
      {"arithmetic-grain.tif", GrainTiff({false, true, 90, true, true}), true, true},
      {"arithmetic-restarts-grain.tif", GrainTiff(WithRestarts(4)), true, true},
      {"arithmetic-progressive-grain.tif", GrainTiff({true, true, 90, true, true}), true, true},
      // Honest pieces whose last rows are flat: their streams leave out the
      // zero bytes that code them, and their decoders meet the end marker
      // rows before the last.
      {"arithmetic-flat.tif", ArithmeticPieceCutAndClosed(0), true, true},
      {"arithmetic-grain-then-white.tif", ArithmeticPieceCutAndClosed(0, 0, GrainThenWhite64), true, true},
      // Tiny JPEG tiles all naming one stream: 61,504 of 32 x 32 whose
      // tables are written 2,456 times over (700 KB), 15,376 of 64 x 64 with
      // 900 KB of tables (read once, not for each tile); 245,025 grey tiles
      // of 16 x 16, whose decoders' set-up asks more than their
      // coefficients allow and their one stored stream pays for (a page of
      // as many tiles each stored on its own reads: see below).
      {"jpeg-tiles-32-tables-700k-7936.tif", encoded::SharedTileJpegTiff(7936, 7936, 32, 2456), true, true},
      {"jpeg-tiles-64-tables-900k-7936.tif", encoded::SharedTileJpegTiff(7936, 7936, 64, 3158), true, true},
      {"jpeg-tiles-16-7920.tif", encoded::SharedTileJpegTiff(7920, 7920, 16, 1), false, true},
      // Strips of one row all naming one stored stream of empty blocks (or
      // skippable frames) before a row of data: each strip's decoder walks
      // them all, as a walk of their headers for each strip would.
      {"shared-stream-zstd-60000-strips-170000-blocks.tif",
       encoded::SharedStreamTiff(128, 60000, 50000, encoded::ZstdOfEmptyBlocks(0, 170000, 128)), false, true},
      {"shared-stream-zstd-60000-strips-80000-skippable.tif",
       encoded::SharedStreamTiff(128, 60000, 50000, encoded::ZstdOfEmptyBlocks(80000, 0, 128)), false, true},
      {"shared-stream-xz-60000-strips-40000-blocks.tif",
       encoded::SharedStreamTiff(128, 60000, 34925, encoded::XzOfEmptyBlocks(40000, 128)), false, true},
      // JPEG strips all naming one small JPEG whose scan runs on for 8 MB:
      // weighed once, each decoded as far as its rows.
      {"shared-long-scan-jpeg-4000-strips.tif", SharedLongScanTiff(4000, 8 << 20), true, true},
      // An xz strip whose second block, found only where the first one's
      // data ends, names a dictionary of 256 MiB.
      {"xz-second-block-dictionary-256m.tif", encoded::XzHidingDictionaryTiff(8192, 4096, 28), false, true},
      // Text chunks each inflating to 7.9 MB, before and after the image
      // data: no reader takes a PNG's text.
      {"png-text-400-chunks-7.9m.png", PngWithText(400, 7900000), true, true},
      // Honest pictures of those kinds: a few small text chunks, strips
      // of their own streams.
      {"png-text-3-chunks.png", PngWithText(3, 200), true, true},
      {"strips-zstd-256x2048.tif", HonestStripsTiff(256, 2048, 50000), true, true},
      {"strips-xz-256x2048.tif", HonestStripsTiff(256, 2048, 34925), true, true},
      // Exif directories pointing into each other, read before any pixel:
      // three of 1,000 entries each pointing at the next (a walk that
      // remembers none reads a billion entries), the same with every other
      // entry a 16-KB value (a hundred million copies), a directory of
      // pointers at itself (Exif and GPS pointers, or GPS pointers alone),
      // GPS pointers leading back, and an Exif directory whose
      // interoperability pointers lead to pointers back at it. The pixels
      // are whole: every reader gives the picture.
      {"exif-loop-3x1000.jpg", exiflayouts::JpegWithExif(exiflayouts::DirectoriesInALoop(3, 1000)), true, true},
      {"exif-loop-3x1000-values-16k.jpg",
       exiflayouts::JpegWithExif(exiflayouts::DirectoriesInALoop(3, 1000, 16384)), true, true},
      {"exif-self-loop.jpg",
       exiflayouts::JpegWithExif(exiflayouts::SelfLoop(exiflayouts::kExifPointer, exiflayouts::kGpsPointer, 1000)),
       true, true},
      {"exif-gps-self-loop.jpg",
       exiflayouts::JpegWithExif(exiflayouts::SelfLoop(exiflayouts::kGpsPointer, exiflayouts::kGpsPointer, 1000)),
       true, true},
      {"exif-gps-loop.jpg", exiflayouts::JpegWithExif(exiflayouts::GpsLoop(1000)), true, true},
      {"exif-interop-loop.jpg", exiflayouts::JpegWithExif(exiflayouts::ExifInteropLoop(1000)), true, true},
  };
  // A folder of this run's own: fixed names in the shared temporary folder
  // would meet another run's files, and stay behind.
  const testsupport::TTempFolder scratch("lumivo-readers");
  const std::string& dir = scratch.Path();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Small files (a few asking beyond the budget with more strips or
    // chunks, whose tables take room).
    EXPECT_LT(c.bytes.size(), 9u << 20);
    EXPECT_FALSE(c.bytes.empty());
    const std::string path = dir + "/" + c.name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(c.bytes.data()),
                                                static_cast<std::streamsize>(c.bytes.size()));
    for (const auto& [reader, read] : pictures::Readers()) {
      SCOPED_TRACE(reader);
      const TRead got = ReadInChild(reader, path);
      EXPECT_TRUE(got.endedNormally) << got.said;
      const bool refused = got.said.rfind("refused", 0) == 0;
      if (c.reducedNearBackstop && ReadsReduced(reader)) continue;
      EXPECT_EQ(refused, !Gives(reader, c.decodes, c.headerReads, c.reducedReads)) << got.said;
    }
  }
}

namespace {

// Each reader of a picture given that picture, or refusing it.
void ExpectEveryReader(const std::string& path, bool gives) {
  for (const auto& [reader, read] : pictures::Readers()) {
    SCOPED_TRACE(reader);
    const TRead got = ReadInChild(reader, path);
    EXPECT_TRUE(got.endedNormally) << got.said;
    EXPECT_EQ(got.said.rfind("refused", 0) == 0, !gives && !ReadsHeaderOnly(reader)) << got.said;
  }
}

}  // namespace

// An arithmetic-coded piece whose data stops inside its last row is
// damage, however narrow the row, whatever its restarts and the marker
// closing it: its decoder would make up the rest of the row from nothing.
// A whole one reads.
TEST(PictureReaders, AnArithmeticPieceCutInItsLastRowIsRefusedAtEveryWidth) {
  const testsupport::TTempFolder scratch("lumivo-cut-strips");
  for (const int w : {64, 1024})
    for (const double into : {0.1, 0.3, 0.5, 0.7, 0.95})
      for (const std::uint8_t marker : {std::uint8_t{0xD9}, std::uint8_t{0xD7}}) {
        SCOPED_TRACE(std::to_string(w) + " wide, cut " + std::to_string(into) + " in, closed with " +
                     std::to_string(marker));
        const std::string path = scratch.Sub("cut.tif");
        const encoded::Bytes bytes = encoded::TwoArithmeticStrips(w, into, marker);
        testsupport::WriteBytes(path, std::string(bytes.begin(), bytes.end()));
        ExpectEveryReader(path, false);
      }
  for (const int w : {16, 64, 1024}) {
    SCOPED_TRACE(std::to_string(w) + " wide, whole");
    const std::string path = scratch.Sub("whole.tif");
    const encoded::Bytes bytes = encoded::TwoArithmeticStrips(w, 0, 0);
    testsupport::WriteBytes(path, std::string(bytes.begin(), bytes.end()));
    ExpectEveryReader(path, true);
  }
}

// Pages in small JPEG tiles as writers store them, each tile a stream of
// its own, grey or colour, of the picture size limit (set small here: the
// set-up of their decoders against the work of their pixels is the same
// at any limit): every reader reads them. Grey tiles of 16 x 16 ask the
// most set-up for the least work.
TEST(PictureReaders, PagesOfSmallJpegTilesOfTheSizeLimitAreRead) {
  const testsupport::TTempFolder scratch("lumivo-tiles");
  constexpr int kSide = 1024;
  GdipSetPictureSizeLimit(std::uint64_t{kSide} * kSide);
  struct Restore {
    ~Restore() { GdipSetPictureSizeLimit(0); }
  } restore;
  for (const bool grey : {true, false})
    for (const int tile : {16, 32, 64}) {
      SCOPED_TRACE(std::string(grey ? "grey" : "colour") + " tiles of " + std::to_string(tile));
      const std::string path = scratch.Sub("tiles.tif");
      const encoded::Bytes bytes = encoded::TiledJpegTiff(kSide, kSide, tile, grey, encoded::Grain(kSide));
      testsupport::WriteBytes(path, std::string(bytes.begin(), bytes.end()));
      ExpectEveryReader(path, true);
    }
}

namespace {

// The GPS directory's entries are property items under their own tags.
constexpr PROPID kGpsLatitudeRef = 0x0001, kGpsLatitude = 0x0002;

// The value of a property item of a picture loaded by the imaging layer;
// empty when it has none.
std::string PropertyValue(GpImage* image, PROPID id) {
  std::uint32_t size = 0;
  if (GdipGetPropertyItemSize(image, id, &size) != Ok || size < sizeof(PropertyItem)) return {};
  std::vector<std::uint64_t> buffer((size + 7) / 8);
  auto* item = reinterpret_cast<PropertyItem*>(buffer.data());
  if (GdipGetPropertyItem(image, id, size, item) != Ok || !item->value) return {};
  return std::string(static_cast<const char*>(item->value), item->length);
}

}  // namespace

// What a photo's Exif block records (orientation, dates, GPS) reads alike
// in the media probe, the photo editor and the imaging layer wherever the
// walk reaches the directories that carry it, however the others point.
TEST(PictureReaders, ExifReadsAlikeEverywhereHoweverItsDirectoriesPoint) {
  using namespace exiflayouts;
  const struct {
    const char* name;
    Bytes block;
    const char* date;  // the date the probe takes (taken, else written)
    bool gps;          // whether the GPS directory is reached
  } cases[] = {
      {"honest", Honest(), kTaken, true},
      {"loop of three", DirectoriesInALoop(3, 1000), kTaken, false},
      // The walk stops inside the loop, before the directory of the date taken.
      {"loop of three with large values", DirectoriesInALoop(3, 1000, 16384), kWritten, false},
      {"self loop", SelfLoop(kExifPointer, kGpsPointer, 1000), kWritten, false},
      {"GPS loop", GpsLoop(1000), kWritten, true},
      {"Exif and interoperability loop", ExifInteropLoop(1000), kTaken, false},
  };
  // A folder of this run's own, removed after it.
  const testsupport::TTempFolder scratch("lumivo-exif-facts");
  const std::string& dir = scratch.Path();
  std::uintptr_t token = 0;
  GdiplusStartupInput input;
  GdiplusStartup(&token, &input, nullptr);
  int serial = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes jpeg = JpegWithExif(c.block);
    const std::string path = dir + "/exif-facts-" + std::to_string(++serial) + ".jpg";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()),
                                                static_cast<std::streamsize>(jpeg.size()));
    const UnicodeString file = UTF8ToString(path);

    pm::TProbeInfo info;
    UnicodeString error;
    ASSERT_TRUE(pm::ProbeMedia(file, info, error)) << UTF8Encode(error);
    EXPECT_EQ(info.Orientation, kOrientation);
    EXPECT_TRUE(info.HasDate);
    int y, mo, d, h, mi, s;
    ASSERT_EQ(std::sscanf(c.date, "%d:%d:%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s), 6);
    EXPECT_NEAR(info.DateTaken, EncodeDateTime(Word(y), Word(mo), Word(d), Word(h), Word(mi), Word(s), 0), 1e-6);

    EXPECT_EQ(pe::RecordedJpegOrientation(std::string(jpeg.begin(), jpeg.end())), kOrientation);
    int w = 0, hh = 0;
    ASSERT_TRUE(pe::ReadPictureSize(file, w, hh));
    EXPECT_EQ(pictures::Size(w, hh), "16x32");  // stored 32 x 16, shown turned

    GpImage* image = nullptr;
    ASSERT_EQ(GdipLoadImageFromFile(file.c_str(), &image), Ok);
    EXPECT_EQ(PropertyValue(image, PropertyTagOrientation), std::string("\x06\x00", 2));
    EXPECT_EQ(PropertyValue(image, PropertyTagDateTime), std::string(kWritten) + '\0');
    EXPECT_EQ(PropertyValue(image, PropertyTagExifDTOrig), c.date == kTaken ? std::string(kTaken) + '\0' : "");
    const std::string latitude = PropertyValue(image, kGpsLatitude);
    EXPECT_EQ(latitude.size(), c.gps ? 24u : 0u);
    EXPECT_EQ(PropertyValue(image, kGpsLatitudeRef), c.gps ? std::string("N\0", 2) : "");
    GdipDisposeImage(image);
  }
  GdiplusShutdown(token);
}

namespace {

// An APP1 segment holding an Exif block.
exiflayouts::Bytes ExifSegment(const exiflayouts::Bytes& block) {
  const size_t length = 2 + 6 + block.size();
  exiflayouts::Bytes segment = {0xFF, 0xE1, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
  for (char c : std::string("Exif\0\0", 6)) segment.push_back(static_cast<std::uint8_t>(c));
  segment.insert(segment.end(), block.begin(), block.end());
  return segment;
}

// A 32 x 16 JPEG carrying the Exif blocks given in APP1 segments: `before`
// right after its start, `after` right after its frame header.
exiflayouts::Bytes JpegWithExifSegments(const std::vector<exiflayouts::Bytes>& before,
                                        const std::vector<exiflayouts::Bytes>& after) {
  exiflayouts::Bytes jpeg =
      encoded::EncodeJpeg(32, 16, {}, [](int, std::uint8_t* row) { std::fill(row, row + 32 * 3, 0x60); });
  size_t at = 2;
  while (at + 4 <= jpeg.size() && !(jpeg[at + 1] >= 0xC0 && jpeg[at + 1] <= 0xC2))
    at += 2 + ((size_t{jpeg[at + 2]} << 8) | jpeg[at + 3]);
  at += 2 + ((size_t{jpeg[at + 2]} << 8) | jpeg[at + 3]);  // after the frame header
  for (auto it = after.rbegin(); it != after.rend(); ++it) {
    const exiflayouts::Bytes segment = ExifSegment(*it);
    jpeg.insert(jpeg.begin() + static_cast<std::ptrdiff_t>(at), segment.begin(), segment.end());
  }
  for (auto it = before.rbegin(); it != before.rend(); ++it) {
    const exiflayouts::Bytes segment = ExifSegment(*it);
    jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
  }
  return jpeg;
}

// A block recording the orientation given in its main directory (none:
// 0), and, when `inExif` is set, that one in its Exif directory.
exiflayouts::Bytes OrientationBlock(std::uint32_t main, std::uint32_t inExif = 0) {
  using namespace exiflayouts;
  TDirectory first = {Written(), PointerTo(1)}, exif = {Taken()};
  if (main) first.insert(first.begin(), {0x0112, kShort, 1, main, -1, -1});
  if (inExif) exif.insert(exif.begin(), {0x0112, kShort, 1, inExif, -1, -1});
  return Block({first, exif}, FactRuns());
}

}  // namespace

// Which Exif block of a photo, and which orientation in it, every reader
// takes (the media probe for the cover, the photo editor, the imaging layer
// for the thumbnail, the renderer and the photo editor frame): the first
// Exif segment before the scan, wherever the frame header lies, and the
// main directory's orientation alone.
TEST(PictureReaders, EveryReaderTakesOneOrientationFromOneExifBlock) {
  const struct {
    const char* name;
    std::vector<exiflayouts::Bytes> before, after;
    int orientation;  // the one taken (0: none)
  } cases[] = {
      {"one block", {OrientationBlock(6)}, {}, 6},
      {"two blocks, 6 then 3", {OrientationBlock(6), OrientationBlock(3)}, {}, 6},
      {"two blocks, 6 then 1", {OrientationBlock(6), OrientationBlock(1)}, {}, 6},
      {"after the frame header", {}, {OrientationBlock(6)}, 6},
      {"before and after the frame header", {OrientationBlock(8)}, {OrientationBlock(6)}, 8},
      {"in the Exif directory too", {OrientationBlock(6, 3)}, {}, 6},
      {"in the Exif directory only", {OrientationBlock(0, 6)}, {}, 0},
  };
  const testsupport::TTempFolder scratch("lumivo-exif-orientation");
  std::uintptr_t token = 0;
  GdiplusStartupInput input;
  GdiplusStartup(&token, &input, nullptr);
  int serial = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const exiflayouts::Bytes jpeg = JpegWithExifSegments(c.before, c.after);
    const std::string path = scratch.Path() + "/orientation-" + std::to_string(++serial) + ".jpg";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()),
                                                static_cast<std::streamsize>(jpeg.size()));
    const UnicodeString file = UTF8ToString(path);
    const std::int32_t turn = ExifOrientationToRotateFlip(c.orientation);

    pm::TProbeInfo info;
    UnicodeString error;
    ASSERT_TRUE(pm::ProbeMedia(file, info, error)) << UTF8Encode(error);
    EXPECT_EQ(info.Orientation, c.orientation ? c.orientation : 1);
    EXPECT_EQ(info.ShownWidth(), SwapsSides(turn) ? 16 : 32);

    EXPECT_EQ(pe::RecordedJpegOrientation(std::string(jpeg.begin(), jpeg.end())), c.orientation);
    int w = 0, h = 0;
    ASSERT_TRUE(pe::ReadPictureSize(file, w, h));
    EXPECT_EQ(pictures::Size(w, h), SwapsSides(turn) ? "16x32" : "32x16");

    GpImage* image = nullptr;
    ASSERT_EQ(GdipLoadImageFromFile(file.c_str(), &image), Ok);
    EXPECT_EQ(GdipRecordedRotateFlip(image), turn);
    GdipDisposeImage(image);
  }
  GdiplusShutdown(token);
}
