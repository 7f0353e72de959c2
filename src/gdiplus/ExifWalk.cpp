/*
 * Gets from a JPEG file to the values in its Exif block in two independent steps. FindJpegExif
 * steps from marker to marker until it reaches the block, and WalkExif follows the block's
 * directories and passes their entries to a callback. A TWalker made for each walk holds the
 * state: the offsets already read, the counts, and the cut flag that ends every level of the
 * recursion. ReadExifFacts is one such callback, keeping the orientation and dates. Offsets inside
 * the block count from its byte-order mark, not from the start of the file.
 */
#include "gdiplus/ExifWalk.h"

#include <cstring>
#include <unordered_set>

#include "gdiplus/DecodeBackstop.h"

namespace gdip {

namespace {

constexpr std::uint16_t kExifPointer = 0x8769, kGpsPointer = 0x8825;
constexpr std::uint16_t kOrientation = 0x0112, kDateTime = 0x0132;
constexpr std::uint16_t kDateTimeOriginal = 0x9003, kDateTimeDigitized = 0x9004;
constexpr unsigned kMostEntriesOfADirectory = 1000;
// The main directory is depth 0, so a pointer met at depth 2 asks for depth 3 and is turned away.
constexpr int kDeepestDirectory = 2;
// The backstop's clock is read once in so many units of work (a system
// call, 0.3 to 1.6 us here): a camera's block costs none, a walk to the
// limit about eighty.
constexpr std::uint64_t kWorkBetweenClockReads = 256;

std::size_t TypeSize(std::uint16_t type) {
  switch (type) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: case 11: return 4;
    case 5: case 10: case 12: return 8;
    default: return 0;
  }
}

// Putting the bytes together singly lets p lie at any alignment; the caller has checked that they
// are inside the block.
std::uint16_t U16(const std::uint8_t* p, bool big) {
  return big ? static_cast<std::uint16_t>((p[0] << 8) | p[1]) : static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t U32(const std::uint8_t* p, bool big) {
  return big ? (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3]
             : p[0] | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

class TWalker {
public:
  TWalker(const std::uint8_t* block, std::size_t size, bool big, const std::function<void(const TExifEntry&)>& visit)
      : d_(block), n_(size), big_(big), visit_(visit) {}

  void Directory(std::size_t at, TExifDirectory kind, int depth) {
    // The test of at against n_ comes first, so the subtraction cannot wrap.
    if (walk_.cut || depth > kDeepestDirectory || at > n_ || n_ - at < 2) return;
    // Marked before its entries are read, so a directory pointing at itself ends here. The offset
    // alone is the key: one reached as both Exif and GPS is reported only under the kind met
    // first.
    if (!visited_.insert(at).second) return;
    if (!Spend(1)) return;
    ++walk_.directories;
    const unsigned count = U16(d_ + at, big_);
    if (count > kMostEntriesOfADirectory) return;
    for (unsigned i = 0; i < count && !walk_.cut; ++i) {
      const std::size_t e = at + 2 + std::size_t{i} * 12;
      if (e + 12 > n_) return;
      if (!Spend(1)) return;
      ++walk_.entries;
      TExifEntry entry;
      entry.directory = kind;
      entry.bigEndian = big_;
      entry.tag = U16(d_ + e, big_);
      entry.type = U16(d_ + e + 2, big_);
      entry.count = U32(d_ + e + 4, big_);
      const std::size_t unit = TypeSize(entry.type);
      // With at most 2^24 values of 8 bytes, the size stays within 128 MB and the product below
      // cannot overflow.
      if (!unit || entry.count > (1u << 24)) continue;
      entry.size = unit * entry.count;
      // Up to 4 bytes sit in the entry itself: two SHORTs lie at e + 8, while three take 6 bytes
      // and that field holds their offset.
      const std::size_t value = entry.size <= 4 ? e + 8 : U32(d_ + e + 8, big_);
      if (value > n_ || entry.size > n_ - value) continue;
      if (entry.tag == kExifPointer || entry.tag == kGpsPointer) {
        Directory(U32(d_ + e + 8, big_), entry.tag == kExifPointer ? TExifDirectory::Exif : TExifDirectory::Gps,
                  depth + 1);
        continue;
      }
      // Charged before the visit, so a value that would pass the limit is not handed over. The
      // division rounds down: 63 bytes add nothing, 16,384 add 256.
      if (!Spend(entry.size / kExifValueBytesPerEntry)) return;
      entry.value = d_ + value;
      walk_.valueBytes += entry.size;
      visit_(entry);
    }
  }

  const TExifWalk& Result() const { return walk_; }

private:
  // False (and the walk cut) once the read's processor time is past the backstop.
  bool WithinBackstop() {
    if (!DecodeBackstopPassed()) return true;
    walk_.cut = true;
    return false;
  }

  // Counts work against the limit, and now and then checks the backstop;
  // false (and the walk cut) past either.
  bool Spend(std::uint64_t work) {
    if (walk_.work + work > kExifWalkLimit) {
      walk_.cut = true;
      return false;
    }
    // True when this step crosses a multiple of 256: going from 250 to 260 checks the backstop,
    // from 10 to 20 does not.
    const bool clock = walk_.work / kWorkBetweenClockReads != (walk_.work + work) / kWorkBetweenClockReads;
    walk_.work += work;
    return !clock || WithinBackstop();
  }

  const std::uint8_t* d_;
  std::size_t n_;
  bool big_;
  const std::function<void(const TExifEntry&)>& visit_;
  std::unordered_set<std::size_t> visited_;
  TExifWalk walk_;
};

}  // namespace

std::uint32_t TExifEntry::Number(std::size_t i) const {
  if (i >= count || !value) return 0;
  switch (type) {
    case 1: return value[i];
    case 3: return U16(value + 2 * i, bigEndian);
    case 4: return U32(value + 4 * i, bigEndian);
    default: return 0;
  }
}

TExifWalk WalkExif(const std::uint8_t* block, std::size_t size, const std::function<void(const TExifEntry&)>& visit) {
  if (!block || size < 8) return {};
  bool big;
  if (block[0] == 'M' && block[1] == 'M')
    big = true;
  else if (block[0] == 'I' && block[1] == 'I')
    big = false;
  else
    return {};
  if (U16(block + 2, big) != 42) return {};
  TWalker walker(block, size, big, visit);
  walker.Directory(U32(block + 4, big), TExifDirectory::Main, 0);
  return walker.Result();
}

TExifFacts ReadExifFacts(const std::uint8_t* block, std::size_t size) {
  TExifFacts facts;
  WalkExif(block, size, [&facts](const TExifEntry& e) {
    if (e.directory == TExifDirectory::Main && e.tag == kOrientation && (e.type == 3 || e.type == 4) && e.count >= 1) {
      const std::uint32_t o = e.Number();
      // A later entry replaces an earlier one, so a value outside 1 to 8 also clears a good one.
      facts.orientation = o >= 1 && o <= 8 ? static_cast<int>(o) : 0;
      return;
    }
    int slot = -1;
    if (e.directory == TExifDirectory::Exif && e.tag == kDateTimeOriginal) slot = 0;
    if (e.directory == TExifDirectory::Exif && e.tag == kDateTimeDigitized) slot = 1;
    if (e.directory == TExifDirectory::Main && e.tag == kDateTime) slot = 2;
    if (slot >= 0 && e.type == 2 && e.size >= 19)
      facts.dates[static_cast<std::size_t>(slot)].assign(reinterpret_cast<const char*>(e.value), e.size);
  });
  return facts;
}

TJpegExifPlace FindJpegExif(const TJpegBytesAt& read) {
  std::uint8_t head[4];
  if (!read(0, head, 2) || head[0] != 0xFF || head[1] != 0xD8) return {};
  std::uint64_t at = 2;
  // Fill bytes and bare markers use up turns too.
  for (int segments = 0; segments < kJpegSegmentsWalked; ++segments) {
    if (!read(at, head, 2) || head[0] != 0xFF) return {};
    const std::uint8_t marker = head[1];
    if (marker == 0xFF) {  // a fill byte
      ++at;
      continue;
    }
    // These markers carry no length field, so only their two bytes are skipped.
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      at += 2;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) return {};
    if (!read(at + 2, head + 2, 2)) return {};
    // The length counts its own two bytes but not the marker's.
    const std::size_t length = (std::size_t{head[2]} << 8) | head[3];
    if (length < 2) return {};
    if (marker == 0xE1 && length >= 2 + 6) {
      std::uint8_t name[6];
      if (!read(at + 4, name, 6)) return {};
      // (A segment running past the end is not read: no block.)
      std::uint8_t last;
      // With at = 2 and length = 100, the block starts at 12, has 92 bytes, and its last byte is
      // at 103.
      if (std::memcmp(name, "Exif\0\0", 6) == 0)
        return read(at + 1 + length, &last, 1) ? TJpegExifPlace{at + 10, length - 2 - 6} : TJpegExifPlace{};
    }
    at += 2 + length;
  }
  return {};
}

const std::uint8_t* FindJpegExifBlock(const std::uint8_t* jpeg, std::size_t size, std::size_t& blockSize) {
  blockSize = 0;
  if (!jpeg) return nullptr;
  const TJpegExifPlace place = FindJpegExif([jpeg, size](std::uint64_t at, std::uint8_t* to, std::size_t n) {
    if (at > size || n > size - at) return false;
    std::memcpy(to, jpeg + at, n);
    return true;
  });
  // An Exif segment of length 8 holds an empty block: that gives a pointer with size 0, not null.
  if (place.size == 0 && place.at == 0) return nullptr;
  blockSize = place.size;
  return jpeg + place.at;
}

}  // namespace gdip
