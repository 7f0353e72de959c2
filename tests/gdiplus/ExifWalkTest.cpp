// The walk of a photo's Exif block on the layouts damaged files hold: each
// directory is read once, the walk's work stays within its limit however
// the directories point, and what the directories reached record still
// reads.
#include <gtest/gtest.h>

#include "ExifLayouts.h"
#include "gdiplus/DecodeBackstop.h"
#include "gdiplus/ExifWalk.h"

namespace {

using namespace exiflayouts;

// The main directory pointing on at a chain of Exif directories `depth` deep.
Bytes Chain(int depth) {
  std::vector<TDirectory> directories = {{Orientation(), PointerTo(1)}};
  for (int k = 1; k <= depth; ++k)
    directories.push_back(k < depth ? TDirectory{Taken(), PointerTo(k + 1)} : TDirectory{Taken()});
  return Block(directories, FactRuns());
}

// The main directory's Exif pointers lead to `count` directories of
// `entries` entries each, all different.
Bytes ManyDirectories(int count, int entries) {
  std::vector<TDirectory> directories(1, TDirectory{Orientation()});
  for (int k = 1; k <= count; ++k) {
    directories[0].push_back(PointerTo(k));
    directories.push_back(TDirectory(static_cast<size_t>(entries), LatitudeRef()));
  }
  return Block(directories, FactRuns());
}

// The main directory's Exif pointers lead into itself, one at every two
// bytes: directories that overlap it and each other.
Bytes Overlapping(int entries) {
  Bytes b = Block({TDirectory(static_cast<size_t>(entries), Orientation())}, FactRuns());
  for (int i = 1; i < entries; ++i) {
    const size_t e = 8 + 2 + 12 * static_cast<size_t>(i);
    const std::uint32_t to = 8 + 2 * static_cast<std::uint32_t>(i);
    encoded::TTiffBytes pointer;
    pointer.out.clear();
    pointer.Put16(kExifPointer);
    pointer.Put16(kLong);
    pointer.Put32(1);
    pointer.Put32(to);
    std::copy(pointer.out.begin(), pointer.out.end(), b.begin() + static_cast<std::ptrdiff_t>(e));
  }
  return b;
}

// The honest layout with one 32-bit field of the block replaced.
Bytes Honest32At(size_t at, std::uint32_t value) {
  Bytes b = Honest();
  for (int k = 0; k < 4; ++k) b[at + static_cast<size_t>(k)] = static_cast<std::uint8_t>(value >> (8 * k));
  return b;
}

}  // namespace

TEST(ExifWalk, EachDirectoryIsReadOnceAndTheWorkStaysWithinItsLimit) {
  // Offsets in the honest block: the main directory at 8; its third entry
  // (the Exif pointer) at 8 + 2 + 24, its value field 8 bytes further; the
  // second entry (the date written) likewise.
  const size_t exifPointerValue = 8 + 2 + 24 + 8, writtenValue = 8 + 2 + 12 + 8;
  const struct {
    const char* layout;
    Bytes block;
    int directories;  // read; -1: not counted here
    int cut;          // stopped at the limit (1) or not (0); -1: either
    int orientation;
    const char* taken;  // the date taken read, or null
  } cases[] = {
      {"honest", Honest(), 3, 0, kOrientation, kTaken},
      {"three directories pointing at each other", DirectoriesInALoop(3, 1000), 4, 0, kOrientation, kTaken},
      // Stopped inside the loop: the directory after it is not reached.
      {"the same with 16-KB values", DirectoriesInALoop(3, 1000, 16384), 3, 1, kOrientation, nullptr},
      {"a directory of Exif and GPS pointers at itself", SelfLoop(kExifPointer, kGpsPointer, 1000), 1, 0,
       kOrientation, nullptr},
      {"a directory of GPS pointers at itself", SelfLoop(kGpsPointer, kGpsPointer, 1000), 1, 0, kOrientation,
       nullptr},
      {"GPS pointers leading back", GpsLoop(1000), 2, 0, kOrientation, nullptr},
      // Interoperability directories are not read (nothing is taken from them).
      {"Exif and interoperability pointing at each other", ExifInteropLoop(1000), 3, 0, kOrientation, kTaken},
      {"directories overlapping", Overlapping(1000), -1, -1, kOrientation, nullptr},
      {"200 directories of 1,000 entries", ManyDirectories(200, 1000), -1, 1, kOrientation, nullptr},
      // Pointers are followed two directories deep.
      {"a chain of Exif directories", Chain(4), 3, 0, kOrientation, kTaken},
      {"the main directory past the end", Honest32At(4, 0xFFFFFFF0u), 0, 0, 0, nullptr},
      {"the Exif directory past the end", Honest32At(exifPointerValue, 0xFFFFFFF0u), 2, 0, kOrientation,
       nullptr},
      {"a value past the end", Honest32At(writtenValue, 0x7FFFFFF0u), 3, 0, kOrientation, kTaken},
      {"a count of 65,535 entries", [] {
         Bytes b = Honest();
         b[8] = b[9] = 0xFF;
         return b;
       }(), 1, 0, 0, nullptr},
      {"a count of more than 16 M values", Honest32At(writtenValue - 4, 0x01000001u), 3, 0, kOrientation,
       kTaken},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout);
    const gdip::TExifWalk walk = gdip::WalkExif(c.block.data(), c.block.size(), [](const gdip::TExifEntry&) {});
    if (c.directories >= 0) {
      EXPECT_EQ(walk.directories, static_cast<std::uint64_t>(c.directories));
    }
    if (c.cut >= 0) {
      EXPECT_EQ(walk.cut, c.cut == 1);
    }
    EXPECT_LE(walk.work, gdip::kExifWalkLimit);
    EXPECT_LE(walk.entries + walk.directories, gdip::kExifWalkLimit);
    const gdip::TExifFacts facts = gdip::ReadExifFacts(c.block.data(), c.block.size());
    EXPECT_EQ(facts.orientation, c.orientation);
    EXPECT_EQ(facts.dates[0], c.taken ? std::string(c.taken) + '\0' : std::string());
  }
}

// The entries come in the order met, each with the directory it was read
// from and its value where the block holds it.
TEST(ExifWalk, EntriesComeWithTheirDirectoryAndValue) {
  const Bytes block = Honest();
  std::vector<std::pair<gdip::TExifDirectory, std::uint16_t>> seen;
  std::string taken;
  std::uint32_t orientation = 0;
  gdip::WalkExif(block.data(), block.size(), [&](const gdip::TExifEntry& e) {
    seen.emplace_back(e.directory, e.tag);
    if (e.tag == 0x9003) taken.assign(reinterpret_cast<const char*>(e.value), e.size);
    if (e.tag == 0x0112) orientation = e.Number(0);
  });
  using D = gdip::TExifDirectory;
  const std::vector<std::pair<gdip::TExifDirectory, std::uint16_t>> expected = {
      {D::Main, 0x0112}, {D::Main, 0x0132}, {D::Exif, 0x9003}, {D::Gps, 0x0001}, {D::Gps, 0x0002}};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(taken, std::string(kTaken) + '\0');
  EXPECT_EQ(orientation, static_cast<std::uint32_t>(kOrientation));
}

namespace {

// A clock that moves a second on at each reading.
std::uint64_t tickingNow = 0;
std::uint64_t TickingClock() { return tickingNow += 1000000000u; }

}  // namespace

// The walk checks the read's processor-time backstop as it goes: past it,
// it stops where it is, and the read it runs in stays stopped.
TEST(ExifWalk, StopsAtTheBackstopOfTheReadItRunsIn) {
  const Bytes block = DirectoriesInALoop(3, 1000);
  const gdip::TExifWalk whole = gdip::WalkExif(block.data(), block.size(), [](const gdip::TExifEntry&) {});
  EXPECT_FALSE(whole.cut);
  const TDecodeClock oldClock = SetDecodeBackstopClock(TickingClock);
  const std::uint64_t oldLimit = SetDecodeBackstopLimit(std::uint64_t(5) * 1000000000u);
  {
    const TDecodeBackstopScope read;
    const gdip::TExifWalk walk = gdip::WalkExif(block.data(), block.size(), [](const gdip::TExifEntry&) {});
    EXPECT_TRUE(walk.cut);
    EXPECT_LT(walk.entries, whole.entries);
    EXPECT_TRUE(DecodeBackstopWasPassed());
  }
  SetDecodeBackstopClock(oldClock);
  SetDecodeBackstopLimit(oldLimit);
}
