// The disc import's copies into the local folder: a file copied block by
// block, or a disc title remuxed by the device component, each written under
// a temporary name and given its final name only when complete, never over
// a file that is there.
#include "core/WideFileUtils.h"
#include "output/ImportDiskForm.h"
#include "output/OutputProfiles.h"
#include "platform/rtl/SysUtils.h"

#include <cerrno>
#include <cstdio>
#include <vector>

// After the program's headers: <fcntl.h> defines names (LOCK_WRITE) that
// they use for constants.
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr size_t kBlock = 1 << 20;

// Closes a descriptor when it goes.
class TFd {
public:
  explicit TFd(int fd) : fd_(fd) {}
  ~TFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int Get() const { return fd_; }
  // Closes now; false when the close reported a write error.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

private:
  int fd_;
};

// Removes the temporary file unless it was kept.
class TTempFile {
public:
  explicit TTempFile(UnicodeString path) : path_(std::move(path)) {}
  ~TTempFile() {
    if (!kept_) WideDeleteFile(path_);
  }
  TTempFile(const TTempFile&) = delete;
  TTempFile& operator=(const TTempFile&) = delete;
  const UnicodeString& Path() const { return path_; }
  void Keep() { kept_ = true; }

private:
  UnicodeString path_;
  bool kept_ = false;
};

// Gives the complete temporary file the target's name, or the first free
// numbered variant of it; an existing file is never replaced. The name made,
// empty when the rename failed.
UnicodeString RenameToFreeName(const UnicodeString& temp, const UnicodeString& target) {
  const AnsiString from = UTF8Encode(temp);
  for (int tries = 0; tries < 1000; ++tries) {
    const UnicodeString name = MakeUniqueFileName(target);
    const AnsiString to = UTF8Encode(name);
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return name;
    if (errno == EEXIST) continue;  // taken since it was looked at
    if (errno != EINVAL && errno != ENOSYS) return {};
    // A file system without the no-replace rename: a hard link refuses a taken name too.
    if (::link(from.c_str(), to.c_str()) == 0) {
      ::unlink(from.c_str());
      return name;
    }
    if (errno == EEXIST) continue;
    if (errno != EPERM && errno != ENOTSUP) return {};
    // Nor links (FAT): the name was free a moment ago.
    return ::rename(from.c_str(), to.c_str()) == 0 ? name : UnicodeString();
  }
  return {};
}

// A temporary name beside target that nothing has.
UnicodeString TempNameFor(const UnicodeString& target) { return MakeUniqueFileName(target + u".part"); }

}  // namespace

TDiskCopyResult CopyFileIntoFolder(const UnicodeString& source, const UnicodeString& folder,
                                   const TDiskCopyProgress& progress, UnicodeString& made) {
  made.clear();
  const UnicodeString target = WideIncludeTrailingBackslash(folder) + WideExtractFileName(source);
  TFd in(::open(UTF8Encode(source).c_str(), O_RDONLY | O_CLOEXEC));
  if (in.Get() < 0) return TDiskCopyResult::Failed;
  TTempFile temp(TempNameFor(target));
  TFd out(::open(UTF8Encode(temp.Path()).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (out.Get() < 0) {
    temp.Keep();  // not ours
    return TDiskCopyResult::Failed;
  }
  std::vector<char> block(kBlock);
  Int64 done = 0;
  for (;;) {
    const ssize_t got = ::read(in.Get(), block.data(), block.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return TDiskCopyResult::Failed;
    }
    if (got == 0) break;
    for (ssize_t put = 0; put < got;) {
      const ssize_t n = ::write(out.Get(), block.data() + put, static_cast<size_t>(got - put));
      if (n < 0) {
        if (errno == EINTR) continue;
        return TDiskCopyResult::Failed;
      }
      put += n;
    }
    done += got;
    if (progress && !progress(done)) return TDiskCopyResult::Cancelled;
  }
  if (::fsync(out.Get()) != 0 || !out.Close()) return TDiskCopyResult::Failed;
  made = RenameToFreeName(temp.Path(), target);
  if (made.empty()) return TDiskCopyResult::Failed;
  temp.Keep();
  return TDiskCopyResult::Done;
}

// The remux's progress reports to the caller; its answer cancels.
class TTitleProgress : public TComObject<TTitleProgress, IDiscTitleProgress> {
public:
  explicit TTitleProgress(const std::function<bool(Integer)>& report) : report_(report) {}
  HRESULT OnProgress(Integer percent) noexcept override {
    if (!report_ || report_(percent)) return S_OK;
    cancelled = true;
    return E_ABORT;
  }
  bool cancelled = false;

private:
  const std::function<bool(Integer)>& report_;
};

TDiskCopyResult RemuxTitleIntoFolder(IDiscTitles* titles, const UnicodeString& path, const UnicodeString& folder,
                                     const std::function<bool(Integer percent)>& progress, UnicodeString& made) {
  made.clear();
  if (!titles) return TDiskCopyResult::Failed;
  const UnicodeString target = WideIncludeTrailingBackslash(folder) + WideExtractFileName(path);
  // The component writes its own temporary file beside the name it is given
  // and renames it over that name: it gets a name of ours that nothing has,
  // which then takes the title's name.
  TTempFile temp(TempNameFor(target));
  TComPtr<TTitleProgress> report(new TTitleProgress(progress));
  const HRESULT hr = titles->RemuxTitle(path, temp.Path(), report.Get());
  if (report->cancelled || hr == E_ABORT) return TDiskCopyResult::Cancelled;
  if (FAILED(hr) || !WideFileExists(temp.Path())) return TDiskCopyResult::Failed;
  made = RenameToFreeName(temp.Path(), target);
  if (made.empty()) return TDiskCopyResult::Failed;
  temp.Keep();
  return TDiskCopyResult::Done;
}
