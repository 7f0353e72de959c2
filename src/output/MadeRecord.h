#pragma once
// What a build made, as it was when it was made: a DVD folder (every
// regular file below it) or a disc image (one file), each file with its
// size and, when asked, the SHA-256 digest of its bytes. The burn loop
// takes the record of what it burns once it is made and checks it before
// every copy, so that a copy is never burned from files changed since (a
// file cut, emptied, overwritten or added); the end of a failed build
// checks the sizes before it says a folder or an image is kept.
//
// Any thread; one record is used by one thread at a time. Reading a
// DVD-sized folder's digests costs a few seconds (benchmarks/
// bench_maderecord.cpp), against the minutes a disc takes to burn.
#include <array>
#include <vector>

#include "platform/rtl/System.h"

class TMadeRecord {
public:
  // Records what is at path now: a folder's files (found recursively) or a
  // file. digests: also each file's digest (else only the sizes). False
  // (and an empty record) when nothing can be read there.
  bool Take(const UnicodeString& path, bool digests);
  bool Empty() const { return files_.empty(); }
  void Clear() { files_.clear(); }
  // The first file no longer as recorded: gone, of another size, of other
  // bytes (when the digests were taken and full), or, in a folder, there
  // now and not then. Empty when all still are.
  UnicodeString FirstChanged(bool full) const;

private:
  struct TFile {
    UnicodeString Path;
    Int64 Size = 0;
    std::array<unsigned char, 32> Digest{};
  };
  UnicodeString root_;
  bool folder_ = false;
  bool digests_ = false;
  std::vector<TFile> files_;
};

// The SHA-256 digest of a file's bytes; false when it cannot be read in full.
bool FileDigest(const UnicodeString& path, std::array<unsigned char, 32>& digest, Int64& size);
