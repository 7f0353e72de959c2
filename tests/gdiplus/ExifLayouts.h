#pragma once
// Exif blocks of chosen layouts, as cameras write them and as damaged files
// hold them (directories that point into each other or at themselves, many
// entries sharing one large value), and JPEGs carrying them, for the tests
// and benchmarks of the readers. Header only; any thread; no state.
#include <cstdint>
#include <string>
#include <vector>

#include "EncodedPictures.h"

namespace exiflayouts {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kExifPointer = 0x8769, kGpsPointer = 0x8825, kInteropPointer = 0xA005;
constexpr std::uint16_t kAscii = 2, kShort = 3, kLong = 4, kRational = 5, kUndefined = 7;

// What every layout below records where its directories are read: the
// orientation, the dates and the GPS latitude (north, 48 degrees 51 minutes
// 24 seconds).
constexpr int kOrientation = 6;
constexpr const char* kWritten = "2020:01:02 03:04:05";
constexpr const char* kTaken = "2021:05:06 07:08:09";

// An entry: a pointer at directory `to`, a value in run `run` of the
// block, or a value held in the entry (`value`).
struct TEntry {
  std::uint16_t tag = 0;
  std::uint16_t type = kLong;
  std::uint32_t count = 1;
  std::uint32_t value = 0;
  int to = -1;
  int run = -1;
};
using TDirectory = std::vector<TEntry>;

inline TEntry PointerTo(int directory, std::uint16_t tag = kExifPointer) { return {tag, kLong, 1, 0, directory, -1}; }

// A little-endian block: the header, the directories in order (the first
// is the main one), then the runs of value bytes.
inline Bytes Block(const std::vector<TDirectory>& directories, const std::vector<Bytes>& runs) {
  std::vector<std::uint32_t> at;
  std::uint32_t offset = 8;
  for (const TDirectory& d : directories) {
    at.push_back(offset);
    offset += static_cast<std::uint32_t>(2 + 12 * d.size() + 4);
  }
  std::vector<std::uint32_t> runAt;
  for (const Bytes& r : runs) {
    runAt.push_back(offset);
    offset += static_cast<std::uint32_t>(r.size());
  }
  encoded::TTiffBytes b;
  for (const TDirectory& d : directories) {
    std::vector<encoded::TTiffBytes::Entry> entries;
    for (const TEntry& e : d) {
      const std::uint32_t value = e.to >= 0    ? at[static_cast<size_t>(e.to)]
                                  : e.run >= 0 ? runAt[static_cast<size_t>(e.run)]
                                               : e.value;
      entries.push_back({e.tag, e.type, e.count, value});
    }
    b.Directory(entries);
  }
  for (const Bytes& r : runs) b.out.insert(b.out.end(), r.begin(), r.end());
  return b.out;
}

inline Bytes Text(const char* s) {
  const std::string t(s);
  Bytes b(t.begin(), t.end());
  b.push_back(0);
  return b;
}

// The runs every layout starts with, and the entries that record the facts.
inline std::vector<Bytes> FactRuns(size_t valueBytes = 0) {
  encoded::TTiffBytes rationals;
  rationals.out.clear();
  for (std::uint32_t v : {48u, 1u, 51u, 1u, 24u, 1u}) rationals.Put32(v);
  const Bytes latitude = rationals.out;
  std::vector<Bytes> runs = {Text(kWritten), Text(kTaken), latitude};
  if (valueBytes) runs.push_back(Bytes(valueBytes, 0x5A));
  return runs;
}
constexpr int kLargeRun = 3;
inline TEntry Orientation() { return {0x0112, kShort, 1, kOrientation, -1, -1}; }
inline TEntry Written() { return {0x0132, kAscii, 20, 0, -1, 0}; }
inline TEntry Taken() { return {0x9003, kAscii, 20, 0, -1, 1}; }
inline TEntry LatitudeRef() { return {0x0001, kAscii, 2, 'N', -1, -1}; }
inline TEntry Latitude() { return {0x0002, kRational, 3, 0, -1, 2}; }

// A camera's layout: the main directory pointing at the Exif and GPS ones.
inline Bytes Honest() {
  return Block({{Orientation(), Written(), PointerTo(1, kExifPointer), PointerTo(2, kGpsPointer)},
                {Taken()},
                {LatitudeRef(), Latitude()}},
               FactRuns());
}

// Pointers at directory `to`, of the two kinds in turn, filling the
// directory up to `entries` entries.
inline void AddPointers(TDirectory& d, int entries, int to, std::uint16_t first, std::uint16_t second) {
  for (int i = static_cast<int>(d.size()); i < entries; ++i) d.push_back(PointerTo(to, i % 2 ? second : first));
}

// A camera's block of the larger kind (about 60 KB): a dozen entries in
// the main directory, 60 in the Exif directory with a 56-KB maker note,
// 20 in the GPS directory.
inline Bytes Camera() {
  std::vector<Bytes> runs = FactRuns();
  runs.push_back(Bytes(56 * 1024, 0x3C));  // the maker note
  runs.push_back(Bytes(64, 0x20));         // text and rationals of the other entries
  const int note = static_cast<int>(runs.size()) - 2, other = note + 1;
  TDirectory main = {Orientation(), Written()}, exif = {Taken()}, gps = {LatitudeRef(), Latitude()};
  for (std::uint16_t tag = 0x010F; main.size() < 10; ++tag) main.push_back({tag, kAscii, 32, 0, -1, other});
  main.push_back(PointerTo(1));
  main.push_back(PointerTo(2, kGpsPointer));
  exif.push_back({0x927C, kUndefined, 56 * 1024, 0, -1, note});
  for (std::uint16_t tag = 0x9201; exif.size() < 60; ++tag) exif.push_back({tag, kRational, 4, 0, -1, other});
  for (std::uint16_t tag = 0x0003; gps.size() < 20; ++tag) gps.push_back({tag, kShort, 1, 1, -1, -1});
  return Block({main, exif, gps}, runs);
}

// `count` directories of `entries` entries, each pointing at the next and
// the last at the first: each entry of one a pointer at the next (Exif and
// GPS pointers in turn), or with valueBytes, every other entry a value of
// that many bytes, all sharing one run. The main directory also records
// the orientation and the date written first, and last points at one more
// Exif directory, which records the date taken.
inline Bytes DirectoriesInALoop(int count, int entries, size_t valueBytes = 0) {
  std::vector<TDirectory> directories(static_cast<size_t>(count));
  for (int k = 0; k < count; ++k) {
    TDirectory& d = directories[static_cast<size_t>(k)];
    if (k == 0) d = {Orientation(), Written()};
    const int own = k == 0 ? entries - 1 : entries;
    for (int i = static_cast<int>(d.size()); i < own; ++i) {
      if (valueBytes && i % 2)
        d.push_back({static_cast<std::uint16_t>(0xC000 + i), kUndefined, static_cast<std::uint32_t>(valueBytes), 0,
                     -1, kLargeRun});
      else
        d.push_back(PointerTo((k + 1) % count, (valueBytes ? i / 2 : i) % 2 ? kGpsPointer : kExifPointer));
    }
  }
  directories[0].push_back(PointerTo(count));
  directories.push_back({Taken()});
  return Block(directories, FactRuns(valueBytes));
}

// One directory whose entries, besides the orientation and the date
// written, are pointers at itself (of the two kinds in turn).
inline Bytes SelfLoop(std::uint16_t first, std::uint16_t second, int entries) {
  TDirectory main = {Orientation(), Written()};
  AddPointers(main, entries, 0, first, second);
  return Block({main}, FactRuns());
}

// The main directory's GPS pointers all lead to the GPS directory, whose
// GPS pointers all lead back.
inline Bytes GpsLoop(int entries) {
  TDirectory main = {Orientation(), Written()}, gps = {LatitudeRef(), Latitude()};
  AddPointers(main, entries, 1, kGpsPointer, kGpsPointer);
  AddPointers(gps, entries, 0, kGpsPointer, kGpsPointer);
  return Block({main, gps}, FactRuns());
}

// The Exif directory's interoperability pointers all lead to a directory
// whose Exif pointers all lead back to it; the main directory then points
// at one more Exif directory, which records the date taken.
inline Bytes ExifInteropLoop(int entries) {
  TDirectory main = {Orientation(), Written(), PointerTo(1), PointerTo(3)}, exif, interop;
  AddPointers(exif, entries, 2, kInteropPointer, kInteropPointer);
  AddPointers(interop, entries, 1, kExifPointer, kExifPointer);
  return Block({main, exif, interop, {Taken()}}, FactRuns());
}

// A small JPEG carrying the block in an APP1 segment right after its start.
inline Bytes JpegWithExif(const Bytes& block) {
  const encoded::Bytes jpeg =
      encoded::EncodeJpeg(32, 16, {}, [](int, std::uint8_t* row) { std::fill(row, row + 32 * 3, 0x60); });
  const size_t length = 2 + 6 + block.size();
  Bytes file = {0xFF, 0xD8, 0xFF, 0xE1, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
  for (char c : std::string("Exif\0\0", 6)) file.push_back(static_cast<std::uint8_t>(c));
  file.insert(file.end(), block.begin(), block.end());
  file.insert(file.end(), jpeg.begin() + 2, jpeg.end());
  return file;
}

}  // namespace exiflayouts
