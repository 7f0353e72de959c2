#pragma once
// The entries of the program's disk caches (thumbnails, waveforms): one file
// per entry, named by a hash of its key, that starts with the cache's magic,
// its format version and the key itself, so a reader takes an entry only
// for the very key and format it was written for (names may collide).
// Entries are written to a temporary file beside the entry and renamed over
// it, so a reader finds the old entry, the new one or none, never half of
// one. An entry that cannot be read counts as missing.
//
// Threads: readers and writers belong to the thread that made them; any
// number of threads may read and write entries of one folder at once.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/rtl/System.h"

namespace cacheentry {

// The user's cache folder + "/lumivo": the caches' own folders lie below it.
UnicodeString ProgramCacheFolder();

// Where a cache keeps its entries: set by the program (empty: no cache),
// else the user's cache folder + "/lumivo/" + the cache's own name.
class TCacheFolder {
public:
  explicit TCacheFolder(const char16_t* name) : name_(name) {}
  void Set(const UnicodeString& folder);
  UnicodeString Get();

private:
  const char16_t* name_;
  std::mutex mutex_;
  UnicodeString folder_;
  bool set_ = false;
};

// folder + "/" + 16 hex digits of the key's FNV-1a hash + extension (".thm").
std::string EntryPath(const std::string& folder, const std::string& key, const char* extension);

// An entry opened for reading past its header; Ok is false when it is
// missing or was written for another magic, version or key.
class TReader {
public:
  TReader(const std::string& entry, const char (&magic)[4], std::uint32_t version, const std::string& key);
  ~TReader();
  TReader(const TReader&) = delete;
  TReader& operator=(const TReader&) = delete;
  bool Ok() const { return ok_; }
  // Exactly size bytes; false (and Ok false from then on) at the end or an error.
  bool Read(void* to, std::size_t size);

private:
  int fd_ = -1;
  bool ok_ = false;
};

// An entry being written: the header at once, then Write; Commit renames it
// over the entry. Without a Commit (or after a failed write) the temporary
// file goes and the entry stays as it was. The folder is made when missing.
class TWriter {
public:
  TWriter(const std::string& folder, const std::string& entry, const char (&magic)[4], std::uint32_t version,
          const std::string& key);
  ~TWriter();
  TWriter(const TWriter&) = delete;
  TWriter& operator=(const TWriter&) = delete;
  bool Write(const void* from, std::size_t size);
  bool Commit();

private:
  std::string entry_, temp_;
  int fd_ = -1;
  bool ok_ = false;
};

}  // namespace cacheentry
