#pragma once
// What a build made, as it was when it was made: a DVD folder (every
// regular file below it) or a disc image (one file), each file with its
// size and, when asked, the SHA-256 digest of its bytes. The burn loop
// takes the record of what it burns once it is made and checks it before
// every copy, so that a copy is never burned from files changed since (a
// file cut, emptied, overwritten, added or replaced by a link); the end of
// a failed build checks the sizes before it says a folder or an image is
// kept.
//
// A folder is seen as the image tool sees it: the regular files reached
// without following links. The tool leaves links out, so a file (or a
// folder of files) that is a link is not in the disc and is told as such,
// even when it leads to the very bytes recorded. The folder's own path
// and an image's path may be links: the tool and the burner are given them
// and follow them.
//
// Names are kept as the file system gives them (bytes, whatever their
// encoding); they become text only to be told. A name that is no UTF-8
// cannot be written to a disc (its names are Unicode): taking the record
// says which.
//
// Any thread; one record is used by one thread at a time. Reading a
// DVD-sized folder's digests costs a few seconds (benchmarks/
// bench_maderecord.cpp), against the minutes a disc takes to burn; the
// reads report their progress.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/System.h"

// How what is there now differs from the record.
enum class TMadeChange {
  None,
  Changed,     // gone, of another size, or of other bytes
  Added,       // in the folder now and not then (a file or a link)
  Linked,      // a file, or a folder on its way, is now a link: the disc would not hold it
  Unreadable,  // (taking a record) a file that cannot be read in full
  BadName,     // (taking a record) a file whose name is no UTF-8: a disc's names are Unicode
};

struct TMadeDifference {
  TMadeChange How = TMadeChange::None;
  UnicodeString File;  // the file, or the link, as it is told
  explicit operator bool() const { return How != TMadeChange::None; }
};

// Bytes read so far of the bytes to read; called now and then by a long read.
using TMadeProgress = std::function<void(Int64 done, Int64 total)>;

class TMadeRecord {
public:
  // Records what is at path now: a folder's files (found recursively) or a
  // file. digests: also each file's digest (else only the sizes). False
  // (and an empty record) when nothing is there to record, or when
  // something there would not be what a disc of it holds: Problem() says
  // which file (Unreadable, BadName) or link (Linked).
  bool Take(const UnicodeString& path, bool digests, const TMadeProgress& progress = nullptr);
  bool Empty() const { return files_.empty(); }
  void Clear();
  // Why the last Take failed; empty after one that succeeded.
  const TMadeDifference& Problem() const { return problem_; }
  // The first file no longer as recorded: gone, of another size, of other
  // bytes (when the digests were taken and full), or, in a folder, now a
  // link, or there now and not then. None when all still are.
  TMadeDifference FirstChanged(bool full, const TMadeProgress& progress = nullptr) const;

private:
  struct TFile {
    std::string Path;  // as the file system names it
    Int64 Size = 0;
    std::array<unsigned char, 32> Digest{};
  };
  std::string root_;
  bool folder_ = false;
  bool digests_ = false;
  std::vector<TFile> files_;
  TMadeDifference problem_;
};

// The SHA-256 digest of a file's bytes; false when it cannot be read in full.
bool FileDigest(const UnicodeString& path, std::array<unsigned char, 32>& digest, Int64& size);
