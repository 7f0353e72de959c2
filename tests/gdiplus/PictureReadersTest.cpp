// Pictures whose reading would ask for far more memory or work than the
// budget (stored rows thousands of times larger than their pixels; the
// scans of the most work hidden from a walk of the markers by stray bytes;
// scans that hold nothing but walk every block, with a restart at each;
// pixels libtiff converts one by one, in strips sharing one stored row or
// in tiles far larger than the page; dictionaries and windows named far
// beyond their data, for each plane's reader; a progressive header whose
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

// A 64 x 64 grey page of one arithmetic-coded JPEG strip cut after its
// first 16 rows and closed with its end marker.
encoded::Bytes ArithmeticPieceCutAndClosed() {
  encoded::TJpegOptions options{false, true, 90, true, true};
  encoded::Bytes jpeg = encoded::WithFrameHeight(
      encoded::EncodeJpeg(64, 16, options, [](int, std::uint8_t* row) { std::fill(row, row + 64 * 3, 0x60); }), 64);
  jpeg.insert(jpeg.end(), {0xFF, 0xD9});
  return encoded::TiffOfOneStrip(64, 64, {8, 1, 7, 1, 0}, jpeg);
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
      // An arithmetic-coded piece cut short and closed with its end marker.
      {"arithmetic-piece-cut-and-closed.tif", ArithmeticPieceCutAndClosed(), false, true},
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
    EXPECT_LT(c.bytes.size(), 600u * 1024);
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
