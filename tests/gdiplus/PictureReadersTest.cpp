// Pictures whose reading would ask for far more memory or work than the
// budget (stored rows thousands of times larger than their pixels; the
// scans of the most work hidden from a walk of the markers by stray bytes),
// read by every reader of the program, each in a child process whose
// address space may grow by at most 512 MiB: every reader ends normally,
// the ones that decode the picture refusing it, and an honest picture still
// reads everywhere.
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "EncodedPictures.h"
#include "TestSupport.h"
#include "PictureReaders.h"
#include "gdiplus/JpegScanLimit.h"
#include "platform/rtl/SysUtils.h"

namespace {

constexpr std::uint64_t kRoom = std::uint64_t(512) << 20;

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
// reserve their own). It ends normally when the reader returns.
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

// What a reader should give: the picture, or a refusal.
bool Gives(const std::string& reader, bool decodes, bool headerReads) {
  return decodes || (headerReads && ReadsHeaderOnly(reader));
}

}  // namespace

TEST(PictureReaders, EveryReaderEndsNormallyWithinTheMemoryLimit) {
  const struct {
    const char* name;
    encoded::Bytes bytes;
    bool decodes;      // whether the readers that decode it give the picture
    bool headerReads;  // whether the readers of its header alone give its size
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
      EXPECT_EQ(refused, !Gives(reader, c.decodes, c.headerReads)) << got.said;
    }
  }
}
