/*
 * Takes a snapshot of a folder's files or of one file, then tells the first way the disk differs
 * from it. Take lists the folder, turns down links and names that are no UTF-8, and stores a path,
 * a size and perhaps a digest per file. FirstChanged lists the folder again, compares names and
 * sizes, and rereads the bytes last because that is slow. Both hash through DigestOf, which feeds
 * TReadProgress. FirstChanged works from the root, flags and files Take stored, so its answer has
 * meaning after a Take that returned true.
 */
#include "output/MadeRecord.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/rtl/SysUtils.h"

namespace {

namespace fs = std::filesystem;

struct TDigestDeleter {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

// Closes the descriptor on each way out of DigestOf. A copy would close the same number twice, so
// build it in place and do not copy it.
struct TDescriptor {
  int fd;
  ~TDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// Trailing slashes go, so that listed paths are the root, one slash and the rest: "/dvd//" becomes
// "/dvd". A lone "/" stays.
std::string PathOf(const UnicodeString& path) {
  std::string text = UTF8Encode(path);
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// A folder as the image tool sees it: its regular files reached without
// following links, and the links met on the way (not followed), each in
// a stable order. Other kinds (pipes, devices) are neither.
struct TListing {
  std::vector<std::pair<std::string, Int64>> files;  // path, size
  std::vector<std::string> links;
};

// The iterator's default options do not descend into linked folders; such a link is listed and its
// contents are not.
TListing ListFolder(const std::string& folder) {
  TListing listing;
  std::error_code error;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code ignored;
    // symlink_status describes the link itself; status would describe its target, and a linked
    // file would pass for a regular one.
    const fs::file_status status = it->symlink_status(ignored);
    if (ignored) continue;
    if (fs::is_symlink(status)) {
      listing.links.push_back(it->path().native());
    } else if (fs::is_regular_file(status)) {
      struct stat st {};
      if (::lstat(it->path().c_str(), &st) == 0) listing.files.emplace_back(it->path().native(), st.st_size);
    }
  }
  // The binary search in FirstChanged relies on this order by path.
  std::sort(listing.files.begin(), listing.files.end());
  std::sort(listing.links.begin(), listing.links.end());
  return listing;
}

// Follows links, as an image's own path may be one. Take has turned down a folder's links before
// it gets here.
bool SizeOf(const std::string& path, Int64& size) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  size = st.st_size;
  return true;
}

// The link that is path itself or a folder on its way; empty when none.
std::string LinkOnTheWay(const std::vector<std::string>& links, const std::string& path) {
  // The slash test keeps names with a common start apart: the link "/dvd/A" covers "/dvd/A/x" but
  // not "/dvd/AB/x".
  for (const std::string& link : links)
    if (path == link || (path.size() > link.size() && path.compare(0, link.size(), link) == 0 &&
                         path[link.size()] == '/'))
      return link;
  return std::string();
}

// Reports a long read's progress: bytes done of the whole, now and then.
class TReadProgress {
public:
  TReadProgress(const TMadeProgress& report, Int64 total) : report_(report), total_(total) {
    if (report_) report_(0, total_);
  }
  void Add(Int64 bytes) {
    done_ += bytes;
    // With DigestOf's 1 MiB blocks this reports about every 16 full blocks. The minimum keeps done
    // from passing the total when a file has grown since it was listed.
    if (report_ && done_ - reported_ >= kEvery) {
      reported_ = done_;
      report_(std::min(done_, total_), total_);
    }
  }
  ~TReadProgress() {
    if (report_) report_(total_, total_);
  }

private:
  static constexpr Int64 kEvery = Int64(16) << 20;
  TMadeProgress report_;
  Int64 total_ = 0;
  Int64 done_ = 0;
  Int64 reported_ = 0;
};

bool DigestOf(const std::string& path, std::array<unsigned char, 32>& digest, Int64& size,
              TReadProgress* progress) {
  const TDescriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) return false;
  ::posix_fadvise(file.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  std::unique_ptr<EVP_MD_CTX, TDigestDeleter> c(EVP_MD_CTX_new());
  if (!c || EVP_DigestInit_ex(c.get(), EVP_sha256(), nullptr) != 1) return false;
  std::vector<char> buffer(1 << 20);
  size = 0;
  for (;;) {
    const ssize_t n = ::read(file.fd, buffer.data(), buffer.size());
    // A signal can interrupt a read before any byte came; that is no failure, so the read is
    // repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    EVP_DigestUpdate(c.get(), buffer.data(), static_cast<std::size_t>(n));
    // The size is counted from the bytes hashed, so size and digest describe the same content even
    // if the file changes meanwhile.
    size += n;
    if (progress) progress->Add(n);
  }
  unsigned int length = 0;
  return EVP_DigestFinal_ex(c.get(), digest.data(), &length) == 1 && length == digest.size();
}

TMadeDifference Difference(TMadeChange how, const std::string& path) { return {how, UTF8ToString(path)}; }

}  // namespace

bool FileDigest(const UnicodeString& path, std::array<unsigned char, 32>& digest, Int64& size) {
  return DigestOf(UTF8Encode(path), digest, size, nullptr);
}

void TMadeRecord::Clear() {
  files_.clear();
  problem_ = TMadeDifference();
}

bool TMadeRecord::Take(const UnicodeString& path, bool digests, const TMadeProgress& progress) {
  Clear();
  root_ = PathOf(path);
  digests_ = digests;
  // Drops the files already recorded, so that a failed Take never leaves a partial record.
  const auto fail = [&](TMadeChange how, const std::string& file) {
    files_.clear();
    problem_ = Difference(how, file);
    return false;
  };
  struct stat st {};
  if (::stat(root_.c_str(), &st) != 0) return fail(TMadeChange::Unreadable, root_);
  folder_ = S_ISDIR(st.st_mode);
  TListing listing;
  if (folder_) {
    listing = ListFolder(root_);
    // A link in the folder is left out of a disc of it: what a disc would
    // hold is not the folder.
    if (!listing.links.empty()) return fail(TMadeChange::Linked, listing.links.front());
    for (const auto& [file, size] : listing.files) {
      // The view starts after the root, so the folder's own path may hold any bytes; only names
      // below it are tested. A name that is no UTF-8 does not come back the same from the trip
      // through text.
      const std::string_view name(file.data() + root_.size(), file.size() - root_.size());
      if (UTF8Encode(UTF8ToString(name)) != name) return fail(TMadeChange::BadName, file);
    }
  } else {
    listing.files.emplace_back(root_, Int64(st.st_size));
  }
  Int64 total = 0;
  for (const auto& [file, size] : listing.files) total += size;
  // Without digests no long read happens, so the callback is withheld.
  TReadProgress read(digests ? progress : TMadeProgress(), total);
  for (const auto& [file, size] : listing.files) {
    TFile entry{file};
    const bool ok = digests ? DigestOf(file, entry.Digest, entry.Size, &read) : SizeOf(file, entry.Size);
    if (!ok) return fail(TMadeChange::Unreadable, file);
    files_.push_back(std::move(entry));
  }
  return true;
}

TMadeDifference TMadeRecord::FirstChanged(bool full, const TMadeProgress& progress) const {
  // The sizes and the names first: a file cut, gone, linked or added is
  // found without reading anything.
  if (folder_) {
    const TListing now = ListFolder(root_);
    for (const TFile& file : files_) {
      // Links are looked for first: a file replaced by one is absent from now.files and would
      // otherwise be told as Changed.
      if (const std::string link = LinkOnTheWay(now.links, file.Path); !link.empty())
        return Difference(TMadeChange::Linked, link);
      // The comparison ignores the size, so the 0 in the key is a mere filler; the size is
      // compared after the path is found.
      const auto found = std::lower_bound(now.files.begin(), now.files.end(), std::make_pair(file.Path, Int64(0)),
                                          [](const auto& a, const auto& b) { return a.first < b.first; });
      if (found == now.files.end() || found->first != file.Path || found->second != file.Size)
        return Difference(TMadeChange::Changed, file.Path);
    }
    const auto recorded = [&](const std::string& path) {
      return std::any_of(files_.begin(), files_.end(), [&](const TFile& file) { return file.Path == path; });
    };
    for (const auto& [path, size] : now.files)
      if (!recorded(path)) return Difference(TMadeChange::Added, path);
    // A link of its own (to something else): it would not be in the disc.
    for (const std::string& link : now.links)
      if (std::none_of(files_.begin(), files_.end(),
                       [&](const TFile& file) { return !LinkOnTheWay({link}, file.Path).empty(); }))
        return Difference(TMadeChange::Added, link);
  } else {
    for (const TFile& file : files_) {
      Int64 size = 0;
      if (!SizeOf(file.Path, size) || size != file.Size) return Difference(TMadeChange::Changed, file.Path);
    }
  }
  if (!full || !digests_) return TMadeDifference();
  Int64 total = 0;
  for (const TFile& file : files_) total += file.Size;
  TReadProgress read(progress, total);
  for (const TFile& file : files_) {
    std::array<unsigned char, 32> digest{};
    Int64 size = 0;
    // The size is checked again because the file may have changed between the listing and this
    // read.
    if (!DigestOf(file.Path, digest, size, &read) || size != file.Size || digest != file.Digest)
      return Difference(TMadeChange::Changed, file.Path);
  }
  return TMadeDifference();
}
