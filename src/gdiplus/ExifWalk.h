#pragma once
// Reading a picture's Exif block: the TIFF-structured data a camera puts in
// a JPEG's APP1 segment (after "Exif\0\0"). Its main directory is read,
// and the Exif and GPS directories it points at. One walk serves every
// reader of the program: the imaging layer's property items, the media
// probe's orientation and date taken, the photo editor's orientation, so
// that they agree on every file.
//
// Damaged files can hold directories that point into each other or at
// themselves, directories that overlap, and values that all point at one
// large run of bytes. The walk's work is bounded whatever the layout: each
// directory is read once (an offset read before is not read again), and
// the work of a file, as entries read and value bytes handed over, is held
// to kExifWalkLimit; past it the walk stops and what it read stands. The
// walk also checks the processor-time backstop of the read it runs in (a
// reader's TDecodeBackstopScope), and stops there too.
//
// Threads: any; no state. The entries handed over point into the caller's
// block and live as long as it does.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace gdip {

enum class TExifDirectory : std::uint8_t { Main, Exif, Gps };

struct TExifEntry {
  TExifDirectory directory = TExifDirectory::Main;
  std::uint16_t tag = 0;
  std::uint16_t type = 0;  // TIFF field type: 1 BYTE, 2 ASCII, 3 SHORT, 4 LONG, ... 12 DOUBLE
  std::uint32_t count = 0;
  const std::uint8_t* value = nullptr;  // count values of the type, in the block's byte order
  std::size_t size = 0;                 // the value's bytes
  bool bigEndian = false;               // the block's byte order

  // Value i of a BYTE, SHORT or LONG entry (0 for other types or past the count).
  std::uint32_t Number(std::size_t i = 0) const;
};

// The work of a walk, counted in entries read: each entry counts one, each
// directory one, and each kExifValueBytesPerEntry bytes of the values
// handed over one more (the imaging layer copies them and keeps the copies
// as the picture's property items). Measured here (bench_exifread, on a
// loaded machine): entries read at 200 million a second (5 ns each), a
// camera's block of 92 entries and 57 KB of values read and copied in
// 5 us, copies of one shared 16-KB value (each a new allocation) at 130 MB
// a second (64 bytes: 0.5 us). A camera's block counts about 1,000 (the
// values of one JPEG segment take at most 64 KB); the limit is twenty
// times that, and a walk that reaches it takes about 10 ms at most.
inline constexpr std::uint64_t kExifValueBytesPerEntry = 64;
inline constexpr std::uint64_t kExifWalkLimit = 20000;

struct TExifWalk {
  std::uint64_t directories = 0;  // directories read
  std::uint64_t entries = 0;      // entries read
  std::uint64_t valueBytes = 0;   // value bytes handed over
  std::uint64_t work = 0;         // in entries, as counted against kExifWalkLimit
  bool cut = false;               // stopped at the limit or the backstop
};

// Walks an Exif block (from its byte-order mark "II" or "MM"): every entry
// of the main directory, then of the Exif and GPS directories where the
// main directory (or, two levels deep at most, one of those) points at
// them, in the order met. The pointer entries themselves are followed, not
// handed over; entries of an unknown type, or whose value lies outside the
// block, are skipped; a directory of more than 1,000 entries is not read.
TExifWalk WalkExif(const std::uint8_t* block, std::size_t size, const std::function<void(const TExifEntry&)>& visit);

// What the program's readers take from a photo's Exif block.
struct TExifFacts {
  int orientation = 0;  // 1..8 from the main directory (a SHORT or LONG); 0 when none
  // The dates as written ("YYYY:MM:DD HH:MM:SS"), in the order they are
  // preferred: taken (Exif directory), digitized (Exif directory), written
  // (main directory); empty when missing or not text of 19 bytes or more.
  std::array<std::string, 3> dates;
};
TExifFacts ReadExifFacts(const std::uint8_t* block, std::size_t size);

// The Exif block of a JPEG file: the first APP1 segment holding
// "Exif\0\0" before the first scan, wherever the frame header lies. Every
// reader finds it so (the imaging layer, the media probe, the photo
// editor), so that they agree on which block a file's orientation comes
// from. The walk reads at most kJpegSegmentsWalked markers (a camera writes
// a dozen before its scan).
inline constexpr int kJpegSegmentsWalked = 4096;
// Reads n bytes at an offset of a JPEG file into `to`; false when the file
// ends first.
using TJpegBytesAt = std::function<bool(std::uint64_t at, std::uint8_t* to, std::size_t n)>;
// Where the block lies in the file (after "Exif\0\0") and its bytes; both 0
// when there is none.
struct TJpegExifPlace {
  std::uint64_t at = 0;
  std::size_t size = 0;
};
TJpegExifPlace FindJpegExif(const TJpegBytesAt& read);
// The same in a file's bytes in memory: the block, or null (and size 0).
const std::uint8_t* FindJpegExifBlock(const std::uint8_t* jpeg, std::size_t size, std::size_t& blockSize);

}  // namespace gdip
