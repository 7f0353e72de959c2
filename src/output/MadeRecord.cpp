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

struct TDescriptor {
  int fd;
  ~TDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

std::string PathOf(const UnicodeString& path) {
  std::string text = UTF8Encode(path);
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// The regular files below a folder, in a stable order.
std::vector<std::string> FilesBelow(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code error;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code ignored;
    if (it->is_regular_file(ignored)) files.push_back(it->path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

bool SizeOf(const std::string& path, Int64& size) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  size = st.st_size;
  return true;
}

}  // namespace

bool FileDigest(const UnicodeString& path, std::array<unsigned char, 32>& digest, Int64& size) {
  const TDescriptor file{::open(UTF8Encode(path).c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) return false;
  ::posix_fadvise(file.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  std::unique_ptr<EVP_MD_CTX, TDigestDeleter> c(EVP_MD_CTX_new());
  if (!c || EVP_DigestInit_ex(c.get(), EVP_sha256(), nullptr) != 1) return false;
  std::vector<char> buffer(1 << 20);
  size = 0;
  for (;;) {
    const ssize_t n = ::read(file.fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    EVP_DigestUpdate(c.get(), buffer.data(), static_cast<std::size_t>(n));
    size += n;
  }
  unsigned int length = 0;
  return EVP_DigestFinal_ex(c.get(), digest.data(), &length) == 1 && length == digest.size();
}

bool TMadeRecord::Take(const UnicodeString& path, bool digests) {
  files_.clear();
  const std::string root = PathOf(path);
  root_ = UTF8ToString(root);
  digests_ = digests;
  struct stat st {};
  if (::stat(root.c_str(), &st) != 0) return false;
  folder_ = S_ISDIR(st.st_mode);
  const std::vector<std::string> paths = folder_ ? FilesBelow(root) : std::vector<std::string>{root};
  for (const std::string& file : paths) {
    TFile entry{UTF8ToString(file)};
    const bool read = digests ? FileDigest(entry.Path, entry.Digest, entry.Size) : SizeOf(file, entry.Size);
    if (!read) {
      files_.clear();
      return false;
    }
    files_.push_back(std::move(entry));
  }
  return !files_.empty();
}

UnicodeString TMadeRecord::FirstChanged(bool full) const {
  // The sizes first: a file cut or gone is found without reading anything.
  for (const TFile& file : files_) {
    Int64 size = 0;
    if (!SizeOf(UTF8Encode(file.Path), size) || size != file.Size) return file.Path;
  }
  if (folder_) {
    const std::vector<std::string> now = FilesBelow(UTF8Encode(root_));
    for (const std::string& path : now) {
      const UnicodeString name = UTF8ToString(path);
      if (std::none_of(files_.begin(), files_.end(), [&](const TFile& file) { return file.Path == name; }))
        return name;
    }
  }
  if (!full || !digests_) return UnicodeString();
  for (const TFile& file : files_) {
    std::array<unsigned char, 32> digest{};
    Int64 size = 0;
    if (!FileDigest(file.Path, digest, size) || size != file.Size || digest != file.Digest) return file.Path;
  }
  return UnicodeString();
}
