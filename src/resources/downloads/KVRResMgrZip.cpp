// Template archives: checked entry by entry, unpacked with libzip into a
// staging folder below the installation root, then moved into place.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "resources/downloads/KVRResMgr.h"

namespace fs = std::filesystem;

namespace {

struct ZipDiscard {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileClose {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using TZipOwner = std::unique_ptr<zip_t, ZipDiscard>;
using TZipFileOwner = std::unique_ptr<zip_file_t, ZipFileClose>;

// Removes a folder with everything in it when the scope ends (links are
// removed as links).
struct TFolderRemover {
  std::string path;
  ~TFolderRemover() {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
};

struct TFdCloser {
  int fd;
  ~TFdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

struct TEntry {
  zip_uint64_t index = 0;
  std::vector<std::string> parts;  // the name's components, without "." and empty ones
  bool folder = false;
  zip_uint64_t size = 0;  // as the archive declares it
};

std::vector<std::string> SplitName(const std::string& name) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : name + "/") {
    if (c == '/' || c == '\\') {
      if (!part.empty() && part != ".") parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  return parts;
}

bool IsAbsoluteName(const std::string& name) {
  if (name.empty()) return false;
  if (name[0] == '/' || name[0] == '\\') return true;
  return name.size() >= 2 && name[1] == ':';  // a drive
}

std::string Join(const std::vector<std::string>& parts, size_t count) {
  std::string path;
  for (size_t i = 0; i < count && i < parts.size(); ++i) path += (i ? "/" : "") + parts[i];
  return path;
}

// Reads an entry's whole content; false when it does not read back whole
// or gives more than it declares (a broken archive: short data, a bad
// checksum, data that inflates past its stated size).
bool ReadEntry(zip_t* archive, const TEntry& entry, const std::function<bool(const char*, size_t)>& sink) {
  TZipFileOwner file(zip_fopen_index(archive, entry.index, 0));
  if (!file) return false;
  char buffer[65536];
  zip_uint64_t total = 0;
  for (;;) {
    const zip_int64_t n = zip_fread(file.get(), buffer, sizeof buffer);
    if (n < 0) return false;
    if (n == 0) break;
    total += static_cast<zip_uint64_t>(n);
    if (total > entry.size) return false;
    if (!sink(buffer, static_cast<size_t>(n))) return false;
  }
  return total == entry.size;
}

// Reads and checks every entry's name, kind and declared size. False with
// the reason when the archive must be refused.
bool CheckEntries(zip_t* archive, const TZipLimits& limits, std::vector<TEntry>& entries, std::string& reason,
                  bool& broken) {
  broken = false;
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  if (count < 0) {
    broken = true;
    reason = "no entries";
    return false;
  }
  if (static_cast<zip_uint64_t>(count) > limits.Entries) {
    reason = "too many entries (" + std::to_string(count) + ")";
    return false;
  }
  zip_uint64_t total = 0;
  for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive, i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) || !(st.valid & ZIP_STAT_SIZE)) {
      broken = true;
      reason = "unreadable entry";
      return false;
    }
    const std::string name = st.name;
    TEntry entry;
    entry.index = i;
    entry.size = st.size;
    entry.parts = SplitName(name);
    entry.folder = !name.empty() && (name.back() == '/' || name.back() == '\\');
    if (IsAbsoluteName(name)) {
      reason = "absolute entry " + name;
      return false;
    }
    for (const auto& part : entry.parts)
      if (part == "..") {
        reason = "entry leaving the folder " + name;
        return false;
      }
    if (entry.parts.empty()) {
      if (entry.folder) continue;  // "./"
      reason = "unnamed entry";
      return false;
    }
    // An installed link can lead anywhere, and a later archive would write
    // through it: templates need none, so no link (nor device) is taken.
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    const bool unixEntry = zip_file_get_external_attributes(archive, i, 0, &opsys, &attributes) == 0 &&
                      opsys == ZIP_OPSYS_UNIX;
    const mode_t type = static_cast<mode_t>(attributes >> 16) & S_IFMT;
    if (unixEntry && type != 0 && type != S_IFREG && type != S_IFDIR) {
      reason = "entry that is no plain file or folder " + name;
      return false;
    }
    if (entry.size > limits.EntryBytes) {
      reason = "entry too large " + name;
      return false;
    }
    total += entry.size;
    if (total > limits.TotalBytes) {
      reason = "archive too large unpacked";
      return false;
    }
    entries.push_back(std::move(entry));
  }
  return true;
}

bool Unpack(zip_t* archive, const std::vector<TEntry>& entries, const std::string& staging, std::string& reason) {
  std::error_code ec;
  for (const auto& entry : entries) {
    const std::string path = staging + "/" + Join(entry.parts, entry.parts.size());
    if (entry.folder) {
      fs::create_directories(path, ec);
      if (ec) return reason = "cannot make " + path, false;
      continue;
    }
    fs::create_directories(fs::path(path).parent_path(), ec);
    if (ec) return reason = "cannot make the folder of " + path, false;
    ::unlink(path.c_str());  // a later entry of the same name replaces the earlier one
    TFdCloser fd{::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644)};
    if (fd.fd < 0) return reason = "cannot create " + path, false;
    const bool read = ReadEntry(archive, entry, [&](const char* data, size_t n) {
      while (n > 0) {
        const ssize_t written = ::write(fd.fd, data, n);
        if (written <= 0) return false;
        data += written;
        n -= static_cast<size_t>(written);
      }
      return true;
    });
    if (!read) return reason = "broken entry " + Join(entry.parts, entry.parts.size()), false;
  }
  return true;
}

// Whether the staged tree can go into root without following a link: a
// folder goes where nothing is or a real folder is; a file where nothing is
// or a file or link is (a link is replaced, never written through).
bool CanPlace(const fs::path& from, const fs::path& to, std::string& reason) {
  std::error_code ec;
  for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path target = to / it->path().filename();
    const fs::file_status staged = it->symlink_status(ec);
    if (ec) break;
    std::error_code missing;
    const fs::file_status there = fs::symlink_status(target, missing);
    const bool exists = !missing && fs::exists(there);
    if (fs::is_directory(staged)) {
      if (exists && !fs::is_directory(there)) return reason = "something that is no folder is in the way of " + target.string(), false;
      if (exists && !CanPlace(it->path(), target, reason)) return false;
      continue;
    }
    if (exists && fs::is_directory(there)) return reason = "a folder is in the way of " + target.string(), false;
  }
  if (ec) return reason = "cannot read " + from.string(), false;
  return true;
}

// Moves the staged tree into root: folders made where missing, files
// replacing what is there (CanPlace has checked the way).
bool MoveIntoPlace(const fs::path& from, const fs::path& to, std::string& reason) {
  std::error_code ec;
  for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path target = to / it->path().filename();
    const fs::file_status status = it->symlink_status(ec);
    if (ec) break;
    if (fs::is_directory(status)) {
      std::error_code missing;
      const fs::file_status there = fs::symlink_status(target, missing);
      if (missing || !fs::exists(there)) {
        fs::create_directory(target, ec);
        if (ec) return reason = "cannot make " + target.string(), false;
      } else if (!fs::is_directory(there)) {
        return reason = "something that is no folder is in the way of " + target.string(), false;
      }
      if (!MoveIntoPlace(it->path(), target, reason)) return false;
      continue;
    }
    fs::rename(it->path(), target, ec);
    if (ec) return reason = "cannot place " + target.string(), false;
  }
  if (ec) return reason = "cannot read " + from.string(), false;
  return true;
}

}  // namespace

TZipInstallResult InstallZipArchive(const UnicodeString& zipFile, const UnicodeString& root, UnicodeString& reason,
                                    const TZipLimits& limits) {
  const std::string zipPath = UTF8Encode(zipFile);
  const std::string rootPath = UTF8Encode(root);
  std::string why;
  struct stat st;
  if (zipPath.empty() || ::stat(zipPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    reason = u"missing archive " + zipFile;
    return TZipInstallResult::Missing;
  }
  int error = 0;
  TZipOwner archive(zip_open(zipPath.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
  if (!archive) {
    reason = u"broken archive " + zipFile;
    return TZipInstallResult::Broken;
  }
  std::vector<TEntry> entries;
  bool broken = false;
  if (!CheckEntries(archive.get(), limits, entries, why, broken)) {
    reason = UTF8ToString(why);
    return broken ? TZipInstallResult::Broken : TZipInstallResult::Refused;
  }
  std::error_code ec;
  fs::create_directories(rootPath, ec);
  std::string pattern = rootPath + "/.staging-XXXXXX";
  if (ec || ::mkdtemp(pattern.data()) == nullptr) {
    reason = u"cannot make a staging folder in " + root;
    return TZipInstallResult::Broken;
  }
  TFolderRemover staging{pattern};
  if (!Unpack(archive.get(), entries, staging.path, why)) {
    reason = UTF8ToString(why);
    return TZipInstallResult::Broken;
  }
  if (!CanPlace(staging.path, rootPath, why)) {
    reason = UTF8ToString(why);
    return TZipInstallResult::Refused;
  }
  if (!MoveIntoPlace(staging.path, rootPath, why)) {
    reason = UTF8ToString(why);
    return TZipInstallResult::Broken;
  }
  return TZipInstallResult::Installed;
}
