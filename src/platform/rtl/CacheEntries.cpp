/*
 * Keeps cache entries as files, one per key, each opening with a magic, a version, the key's
 * length and the key, followed by the caller's data. EntryPath turns a key into a file name;
 * TReader accepts a file only if that whole header matches, then hands out the data in order.
 * TWriter fills a temporary file that takes the entry's name in Commit, so readers never meet a
 * half-written entry. Failures stick: after one, later reads or writes do nothing and return
 * false.
 */
#include "platform/rtl/CacheEntries.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>

#include "platform/rtl/KnownFolders.h"

namespace cacheentry {

namespace {

// Repeats after short reads; end of file before size bytes counts as failure.
bool ReadAll(int fd, void* to, std::size_t size) {
  auto* p = static_cast<std::uint8_t*>(to);
  while (size > 0) {
    const ssize_t n = ::read(fd, p, size);
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool WriteAll(int fd, const void* from, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(from);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

void MakeFolders(const std::string& folder) {
  // Makes each level in turn: "/a/b" gives "/a", then "/a/b". Results are ignored, as existing
  // levels fail harmlessly and a missing folder shows when the file is opened.
  for (std::size_t at = 1; at <= folder.size(); ++at)
    if (at == folder.size() || folder[at] == '/') ::mkdir(folder.substr(0, at).c_str(), 0700);
}

}  // namespace

UnicodeString ProgramCacheFolder() { return GetKnownFolder(kfCache) + u"/lumivo"; }

void TCacheFolder::Set(const UnicodeString& folder) {
  std::lock_guard lock(mutex_);
  folder_ = folder;
  set_ = true;
}

UnicodeString TCacheFolder::Get() {
  std::lock_guard lock(mutex_);
  // The default is worked out on first use, unless Set came first; the flag lets even an empty
  // folder count as set.
  if (!set_) {
    folder_ = ProgramCacheFolder() + u"/" + name_;
    set_ = true;
  }
  return folder_;
}

// Two keys may share a hash and so a path; the key stored in the entry tells them apart.
std::string EntryPath(const std::string& folder, const std::string& key, const char* extension) {
  std::uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a
  for (unsigned char c : key) h = (h ^ c) * 0x100000001b3ull;
  char name[32];
  std::snprintf(name, sizeof name, "/%016llx", static_cast<unsigned long long>(h));
  return folder + name + extension;
}

TReader::TReader(const std::string& entry, const char (&magic)[4], std::uint32_t version, const std::string& key)
    : fd_(::open(entry.c_str(), O_RDONLY | O_CLOEXEC)) {
  if (fd_ < 0) return;
  char stored[4];
  std::uint32_t storedVersion = 0, keyLen = 0;
  // The length is compared before storedKey is allocated, so a damaged length cannot ask for huge
  // memory.
  if (!ReadAll(fd_, stored, 4) || std::memcmp(stored, magic, 4) != 0 || !ReadAll(fd_, &storedVersion, 4) ||
      storedVersion != version || !ReadAll(fd_, &keyLen, 4) || keyLen != key.size())
    return;
  std::string storedKey(keyLen, '\0');
  ok_ = ReadAll(fd_, storedKey.data(), keyLen) && storedKey == key;
}

TReader::~TReader() {
  if (fd_ >= 0) ::close(fd_);
}

bool TReader::Read(void* to, std::size_t size) {
  ok_ = ok_ && ReadAll(fd_, to, size);
  return ok_;
}

// Process and thread in the temporary name keep concurrent writers of one entry apart.
TWriter::TWriter(const std::string& folder, const std::string& entry, const char (&magic)[4], std::uint32_t version,
                 const std::string& key)
    : entry_(entry),
      temp_(entry + ".tmp" + std::to_string(::getpid()) + "-" +
            std::to_string(std::hash<std::thread::id>()(std::this_thread::get_id()))) {
  MakeFolders(folder);
  fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd_ < 0) return;
  const auto keyLen = static_cast<std::uint32_t>(key.size());
  ok_ = WriteAll(fd_, magic, 4) && WriteAll(fd_, &version, 4) && WriteAll(fd_, &keyLen, 4) &&
        WriteAll(fd_, key.data(), key.size());
}

// Without a Commit the temporary file is dropped and any earlier entry stays.
TWriter::~TWriter() {
  if (fd_ >= 0) {
    ::close(fd_);
    ::unlink(temp_.c_str());
  }
}

bool TWriter::Write(const void* from, std::size_t size) {
  ok_ = ok_ && WriteAll(fd_, from, size);
  return ok_;
}

bool TWriter::Commit() {
  if (fd_ < 0) return false;
  ::close(fd_);
  // Tells the destructor that nothing is left to close or remove.
  fd_ = -1;
  // The temporary file lies beside the entry, so rename replaces it in one step.
  if (ok_ && ::rename(temp_.c_str(), entry_.c_str()) == 0) return true;
  ::unlink(temp_.c_str());
  return false;
}

}  // namespace cacheentry
