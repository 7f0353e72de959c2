// Files and folders on Linux: file information, opening with advisory locks,
// copying, deleting, masks, path functions, folder search, temporary files and
// file times (opening with the desktop and version information in
// WideFileUtilsShell.cpp, the command line and the program's folder in
// WideFileUtilsCommandLine.cpp).
#include "core/WideFileUtils.h"
#include "core/PictureKinds.h"

#include <dirent.h>
#include <algorithm>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "core/WideFileUtilsInternal.h"
#include "platform/rtl/KnownFolders.h"

using widefileutils::SysPath;

namespace {

const UnicodeString kPathDelims = u"/\\";

bool IsDelimiter(WideChar c) { return c == u'/' || c == u'\\'; }

WideChar UpcaseAscii(WideChar c) { return (c >= u'a' && c <= u'z') ? static_cast<WideChar>(c - 32) : c; }

// ---- File information ------------------------------------------------------

constexpr Int64 kUnixEpochTicks = 116444736000000000LL;  // 1970-01-01 in file-time ticks
constexpr Int64 kTicksEnd = 2650467744000000000LL;       // 10000-01-01: past the calendar's end
constexpr Int64 kTicksPerSecond = 10000000LL;

Int64 ToTicks(Int64 seconds, Int64 nanoseconds) {
  return kUnixEpochTicks + seconds * kTicksPerSecond + nanoseconds / 100;
}

timespec ToTimespec(Int64 ticks) {
  Int64 rel = ticks - kUnixEpochTicks;
  Int64 sec = rel / kTicksPerSecond;
  Int64 rest = rel % kTicksPerSecond;
  if (rest < 0) {
    rest += kTicksPerSecond;
    --sec;
  }
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(sec);
  ts.tv_nsec = static_cast<long>(rest * 100);
  return ts;
}

struct FileInfo {
  Integer attr = 0;
  Int64 size = 0;
  Int64 created = 0;  // ticks
  Int64 accessed = 0;
  Int64 written = 0;
  Int64 writtenSeconds = 0;  // Unix seconds, for the DOS time
};

bool IsHiddenName(const UnicodeString& name) {
  return !name.empty() && name[0] == u'.' && name != u"." && name != u"..";
}

// statx of path relative to dirfd, following symbolic links unless flags say
// otherwise. name is the entry's own name (for the hidden attribute).
bool StatAt(int dirfd, const char* path, int flags, const UnicodeString& name, FileInfo& out) {
  struct statx stx {};
  if (statx(dirfd, path, flags | AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME, &stx) != 0) {
    if (errno != ENOSYS) return false;
    struct stat st {};
    if (fstatat(dirfd, path, &st, flags) != 0) return false;
    stx.stx_mode = static_cast<decltype(stx.stx_mode)>(st.st_mode);
    stx.stx_size = static_cast<decltype(stx.stx_size)>(st.st_size);
    stx.stx_atime.tv_sec = st.st_atim.tv_sec;
    stx.stx_atime.tv_nsec = static_cast<decltype(stx.stx_atime.tv_nsec)>(st.st_atim.tv_nsec);
    stx.stx_mtime.tv_sec = st.st_mtim.tv_sec;
    stx.stx_mtime.tv_nsec = static_cast<decltype(stx.stx_mtime.tv_nsec)>(st.st_mtim.tv_nsec);
    stx.stx_mask = STATX_BASIC_STATS;
  }
  Integer attr = 0;
  if (S_ISDIR(stx.stx_mode))
    attr |= faDirectory;
  else if (S_ISREG(stx.stx_mode))
    attr |= faArchive;
  if (!(stx.stx_mode & S_IWUSR)) attr |= faReadOnly;
  if (IsHiddenName(name)) attr |= faHidden;
  out.attr = attr;
  out.size = S_ISDIR(stx.stx_mode) ? 0 : static_cast<Int64>(stx.stx_size);
  out.accessed = ToTicks(stx.stx_atime.tv_sec, stx.stx_atime.tv_nsec);
  out.written = ToTicks(stx.stx_mtime.tv_sec, stx.stx_mtime.tv_nsec);
  out.created = (stx.stx_mask & STATX_BTIME) ? ToTicks(stx.stx_btime.tv_sec, stx.stx_btime.tv_nsec) : out.written;
  out.writtenSeconds = stx.stx_mtime.tv_sec;
  return true;
}

// The last component of a path, for the hidden attribute ("/a/.b/" -> ".b").
UnicodeString LastComponent(const UnicodeString& path) {
  UnicodeString p = path;
  while (p.size() > 1 && IsDelimiter(p.back())) p.pop_back();
  return WideExtractFileName(p);
}

bool StatPath(const UnicodeString& fileName, FileInfo& out) {
  if (fileName.empty()) {
    errno = ENOENT;
    return false;
  }
  UnicodeString path = NormalizePathDelimiters(fileName);
  return StatAt(AT_FDCWD, UTF8Encode(path).c_str(), 0, LastComponent(path), out);
}

// Local DOS date (high word) and time (low word), clamped to its 1980-2107 range.
Integer DosDateTime(Int64 unixSeconds) {
  time_t t = static_cast<time_t>(unixSeconds);
  tm local{};
  if (!localtime_r(&t, &local)) return 0x00210000;  // 1980-01-01 00:00
  int year = local.tm_year + 1900;
  if (year < 1980) return 0x00210000;
  if (year > 2107) return static_cast<Integer>(0xFF9FBF7DU);  // 2107-12-31 23:59:58
  DWORD date = static_cast<DWORD>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  DWORD time = static_cast<DWORD>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
  return static_cast<Integer>((date << 16) | time);
}

// ---- Opening with advisory locks --------------------------------------------

int OpenLocked(const std::string& path, int flags, mode_t mode, int lockOp) {
  int fd = open(path.c_str(), flags | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(fd);
    errno = EISDIR;
    return -1;
  }
  if (lockOp != 0 && flock(fd, lockOp | LOCK_NB) != 0) {
    int e = errno;
    close(fd);
    errno = e;
    return -1;
  }
  return fd;
}

// ---- Copying -----------------------------------------------------------------

bool CopyContents(int in, int out) {
  bool kernelCopy = true;
  char buffer[65536];
  for (;;) {
    if (kernelCopy) {
      ssize_t n = copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
      if (n > 0) continue;
      if (n == 0) return true;
      if (errno == EINTR) continue;
      if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP && errno != EBADF)
        return false;
      kernelCopy = false;  // not offered between these files: copy through memory
    }
    ssize_t n = read(in, buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(out, buffer + done, static_cast<size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      done += w;
    }
  }
}

// Copies the plain file src to dst (not a folder). The mode (without the
// set-id bits) and the last write time go with it.
bool CopyFileTo(const std::string& src, const std::string& dst, bool failIfExists) {
  if (src.empty() || dst.empty()) {
    errno = ENOENT;
    return false;
  }
  int in = open(src.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat sst {};
  if (fstat(in, &sst) != 0 || !S_ISREG(sst.st_mode)) {
    int e = S_ISDIR(sst.st_mode) ? EISDIR : (errno ? errno : EINVAL);
    close(in);
    errno = e;
    return false;
  }
  int out = open(dst.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (failIfExists ? O_EXCL : 0), 0600);
  if (out < 0) {
    int e = errno;
    close(in);
    errno = e;
    return false;
  }
  // The target may be the source itself (same name, another spelling, a hard
  // link): truncating it would destroy the data being copied.
  struct stat dstSt {};
  if (fstat(out, &dstSt) != 0 || (dstSt.st_dev == sst.st_dev && dstSt.st_ino == sst.st_ino)) {
    close(out);
    close(in);
    errno = EINVAL;
    return false;
  }
  bool ok = ftruncate(out, 0) == 0 && CopyContents(in, out);
  if (ok) ok = fchmod(out, sst.st_mode & 0777) == 0;
  if (ok) {
    timespec times[2] = {{0, UTIME_OMIT}, sst.st_mtim};
    futimens(out, times);  // a copy with a fresh time is still a good copy
  }
  int e = errno;
  if (close(out) != 0 && ok) {
    ok = false;
    e = errno;
  }
  close(in);
  if (!ok) {
    unlink(dst.c_str());
    errno = e;
  }
  return ok;
}

// ---- Deleting folders without following links -----------------------------

std::mutex gSleepMutex;
TWideSleepProc gSleepProc;

void SleepBetweenAttempts(Cardinal ms) {
  TWideSleepProc proc;
  {
    std::lock_guard<std::mutex> lock(gSleepMutex);
    proc = gSleepProc;
  }
  if (proc)
    proc(ms);
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool RemoveFolderAt(int parentFd, const char* name, bool recurse);

// Deletes the entries of the open folder dirFd: everything that is not a
// folder (symbolic links included, whatever they point to) and, when
// recurse, the sub-folders with their contents.
bool DeleteEntriesAt(int dirFd, bool recurse) {
  int listFd = fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
  if (listFd < 0) return false;
  DIR* dir = fdopendir(listFd);
  if (!dir) {
    close(listFd);
    return false;
  }
  // Names first, deletions after: a folder changing while it is read may
  // skip or repeat entries.
  std::vector<std::string> names;
  while (dirent* e = readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    names.emplace_back(e->d_name);
  }
  closedir(dir);
  bool ok = true;
  for (const std::string& name : names) {
    struct stat st {};
    if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) ok = false;
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      if (recurse && !RemoveFolderAt(dirFd, name.c_str(), recurse)) ok = false;
    } else if (unlinkat(dirFd, name.c_str(), 0) != 0 && errno != ENOENT) {
      ok = false;
    }
  }
  return ok;
}

bool RemoveFolderAt(int parentFd, const char* name, bool recurse) {
  int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // Replaced by a link or a file since it was looked at: delete that entry.
    if (errno == ELOOP || errno == ENOTDIR) return unlinkat(parentFd, name, 0) == 0;
    return false;
  }
  DeleteEntriesAt(fd, recurse);
  close(fd);
  return unlinkat(parentFd, name, AT_REMOVEDIR) == 0;
}

// The folder's path without trailing delimiters (a trailing "/" would make
// the system follow a link named by the last component).
std::string FolderPath(const UnicodeString& folder) {
  std::string path = SysPath(folder);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// ---- Masks -----------------------------------------------------------------

bool SameCharIgnoringCase(WideChar a, WideChar b) { return UpcaseAscii(a) == UpcaseAscii(b); }

bool MaskMatches(const UnicodeString& mask, const UnicodeString& name) {
  if (mask == u"*" || mask == u"*.*") return true;
  size_t m = 0, n = 0;
  size_t starM = UnicodeString::npos, starN = 0;
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == u'*') {
      starM = m++;
      starN = n;
    } else if (m < mask.size() && (mask[m] == u'?' || SameCharIgnoringCase(mask[m], name[n]))) {
      ++m;
      ++n;
    } else if (starM != UnicodeString::npos) {
      m = starM + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == u'*') ++m;
  return m == mask.size();
}

}  // namespace

// ---- Path functions ------------------------------------------------------------

int WideLastDelimiter(const UnicodeString& Delimiters, const UnicodeString& S) {
  for (size_t i = S.size(); i > 0; --i) {
    WideChar c = S[i - 1];
    if (c != u'\0' && Delimiters.find(c) != UnicodeString::npos) return static_cast<int>(i);
  }
  return 0;
}

UnicodeString WideIncludeTrailingBackslash(const UnicodeString& S) {
  if (!S.empty() && IsDelimiter(S.back())) return S;
  return S + u'/';
}

UnicodeString WideExcludeTrailingBackslash(const UnicodeString& S) {
  if (!S.empty() && IsDelimiter(S.back())) return S.substr(0, S.size() - 1);
  return S;
}

UnicodeString WideExtractFilePath(const UnicodeString& S) {
  return S.substr(0, static_cast<size_t>(WideLastDelimiter(kPathDelims, S)));
}

UnicodeString WideExtractFileDir(const UnicodeString& S) {
  int i = WideLastDelimiter(kPathDelims, S);
  // The root (or a delimiter after another) keeps its delimiter.
  if (i > 1 && !IsDelimiter(S[static_cast<size_t>(i) - 2])) --i;
  return S.substr(0, static_cast<size_t>(i));
}

UnicodeString WideExtractFileName(const UnicodeString& S) {
  return S.substr(static_cast<size_t>(WideLastDelimiter(kPathDelims, S)));
}

UnicodeString WideExtractFileExt(const UnicodeString& S) {
  int i = WideLastDelimiter(u"./\\", S);
  if (i > 0 && S[static_cast<size_t>(i) - 1] == u'.') return S.substr(static_cast<size_t>(i) - 1);
  return UnicodeString();
}

UnicodeString WideChangeFileExt(const UnicodeString& S, const UnicodeString& Ext) {
  int i = WideLastDelimiter(u"./\\", S);
  if (i == 0 || S[static_cast<size_t>(i) - 1] != u'.') return S + Ext;
  return S.substr(0, static_cast<size_t>(i) - 1) + Ext;
}

UnicodeString NormalizePathDelimiters(const UnicodeString& S) {
  UnicodeString r = S;
  for (WideChar& c : r)
    if (c == u'\\') c = u'/';
  return r;
}

bool IsValidFileName(const UnicodeString& S) {
  if (S.empty()) return false;
  for (WideChar c : S) {
    if (c <= 31 && c != 8) return false;
    switch (c) {
      case u'"': case u'*': case u'/': case u':': case u'<':
      case u'>': case u'?': case u'\\': case u'|':
        return false;
      default:
        break;
    }
  }
  return true;
}

bool IsGraphicFileExt(const UnicodeString& FileName) { return FindPictureExtension(FileName) != nullptr; }

Integer GetImageTypeByExt(const UnicodeString& FileName) {
  struct Entry {
    const char16_t* ext;
    Integer type;
  };
  static const Entry kTypes[] = {{u"bmp", 1}, {u"dib", 1}, {u"jpg", 2}, {u"jpeg", 2}, {u"gif", 3},
                                 {u"png", 4}, {u"jp2", 5}, {u"tif", 6}, {u"tiff", 6}, {u"ico", 7},
                                 {u"wmf", 8}, {u"emf", 9}};
  UnicodeString ext = WideExtractFileExt(FileName);
  if (!ext.empty()) ext = LowerCase(ext.substr(1));
  for (const Entry& e : kTypes)
    if (ext == e.ext) return e.type;
  return 2;
}

DWORD WideGetFullPathName(const UnicodeString& FileName, UnicodeString& FullPath, int* FilePart) {
  FullPath.clear();
  if (FilePart) *FilePart = 0;
  if (FileName.empty()) {
    errno = ENOENT;
    return 0;
  }
  UnicodeString name = NormalizePathDelimiters(FileName);
  UnicodeString whole;
  if (name[0] != u'/') {
    char* cwd = getcwd(nullptr, 0);
    if (!cwd) return 0;
    whole = UTF8ToString(cwd) + u"/" + name;
    std::free(cwd);
  } else {
    whole = name;
  }
  std::vector<UnicodeString> parts;
  size_t start = 0;
  while (start <= whole.size()) {
    size_t end = whole.find(u'/', start);
    if (end == UnicodeString::npos) end = whole.size();
    UnicodeString part = whole.substr(start, end - start);
    if (part == u"..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != u".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  UnicodeString result;
  for (const UnicodeString& part : parts) result += u"/" + part;
  if (result.empty())
    result = u"/";
  else if (name.back() == u'/')
    result += u'/';
  FullPath = result;
  if (FilePart && result.back() != u'/') *FilePart = static_cast<int>(result.rfind(u'/')) + 2;
  return static_cast<DWORD>(result.size());
}

UnicodeString WideExpandFileName(const UnicodeString& FileName) {
  UnicodeString full;
  WideGetFullPathName(FileName, full);
  return full;
}

// ---- Files and folders ---------------------------------------------------------------

bool WideCreateDir(const UnicodeString& Dir) { return mkdir(SysPath(Dir).c_str(), 0755) == 0; }

bool WideRemoveDir(const UnicodeString& Dir) { return rmdir(SysPath(Dir).c_str()) == 0; }

bool WideDeleteFile(const UnicodeString& FileName) { return unlink(SysPath(FileName).c_str()) == 0; }

int WideFileCreate(const UnicodeString& FileName) {
  // Locked before truncating, so a file held by another opener stays intact.
  int fd = OpenLocked(SysPath(FileName), O_RDWR | O_CREAT, 0666, LOCK_EX);
  if (fd >= 0 && ftruncate(fd, 0) != 0) {
    int e = errno;
    close(fd);
    errno = e;
    return -1;
  }
  return fd;
}

int WideFileOpen(const UnicodeString& FileName, Word Mode) {
  int access = Mode & 0x3;
  int share = (Mode & 0xF0) >> 4;
  if (access == 3 || share > 4) {
    errno = EINVAL;
    return -1;
  }
  int flags = access == 0 ? O_RDONLY : (access == 1 ? O_WRONLY : O_RDWR);
  // The same locks as the file streams take: exclusive shuts everyone out,
  // deny-write keeps writers out (a writer itself holds the file alone);
  // compatible, deny-read and deny-none take none.
  int lockOp = 0;
  if (share == 1)
    lockOp = LOCK_EX;
  else if (share == 2)
    lockOp = access == 0 ? LOCK_SH : LOCK_EX;
  return OpenLocked(SysPath(FileName), flags, 0, lockOp);
}

void WideFileClose(int Handle) {
  if (Handle >= 0) close(Handle);
}

Integer WideFileGetAttr(const UnicodeString& FileName) {
  FileInfo info;
  return StatPath(FileName, info) ? info.attr : -1;
}

bool WideFileExists(const UnicodeString& FileName) {
  Integer attr = WideFileGetAttr(FileName);
  return attr != -1 && !(attr & faDirectory);
}

bool WideDirectoryExists(const UnicodeString& Directory) {
  Integer attr = WideFileGetAttr(Directory);
  return attr != -1 && (attr & faDirectory);
}

bool WideFileNameIsNotText(const UnicodeString& FileName) {
  const UnicodeString path = NormalizePathDelimiters(FileName);
  const UnicodeString name = WideExtractFileName(path);
  // Only a name read with bytes that are not text holds U+FFFD for them.
  if (name.find(u'\uFFFD') == UnicodeString::npos) return false;
  const UnicodeString folder = WideExtractFilePath(path);
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.empty() ? "." : UTF8Encode(folder).c_str()), closedir);
  if (!dir) return false;
  while (const dirent* e = readdir(dir.get())) {
    const std::string_view raw = e->d_name;
    const UnicodeString read = UTF8ToString(raw);
    if (read == name && std::string_view(UTF8Encode(read)) != raw) return true;
  }
  return false;
}

// ---- Folder search -------------------------------------------------------------------

// The folder stays open for the entries' details; its matching names are
// read at once and handed out in name order, letters compared without case
// (names that differ only in case in code-unit order): the order the
// disk gives varies from one file system to the next.
struct TWideFindState {
  DIR* dir = nullptr;
  std::vector<std::string> names;
  std::size_t next = 0;
  ~TWideFindState() {
    if (dir) closedir(dir);
  }
};

namespace {

bool NameBefore(const UnicodeString& a, const UnicodeString& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t x = a[i] >= u'a' && a[i] <= u'z' ? char16_t(a[i] - 32) : a[i];
    const char16_t y = b[i] >= u'a' && b[i] <= u'z' ? char16_t(b[i] - 32) : b[i];
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

Integer ReadMatchingNames(TWideFindState& state, const UnicodeString& mask) {
  std::vector<std::pair<UnicodeString, std::string>> found;
  for (;;) {
    errno = 0;
    dirent* e = readdir(state.dir);
    if (!e) {
      if (errno) return errno;
      break;
    }
    UnicodeString name = UTF8ToString(e->d_name);
    if (MaskMatches(mask, name)) found.emplace_back(std::move(name), e->d_name);
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return NameBefore(a.first, b.first); });
  for (auto& f : found) state.names.push_back(std::move(f.second));
  return 0;
}

Integer FindMatching(TWideSearchRec& F) {
  TWideFindState* state = F.FindHandle.get();
  if (!state || !state->dir) return EBADF;
  for (;;) {
    if (state->next >= state->names.size()) return ENOENT;
    const char* raw = state->names[state->next++].c_str();
    const UnicodeString name = UTF8ToString(raw);
    FileInfo info;
    // A link shows what it points to; a dangling one shows itself.
    if (!StatAt(dirfd(state->dir), raw, 0, name, info) && !StatAt(dirfd(state->dir), raw, AT_SYMLINK_NOFOLLOW, name, info))
      continue;  // gone since it was listed
    if (info.attr & F.ExcludeAttr) continue;
    F.Name = name;
    F.Attr = info.attr;
    F.Size = info.size;
    F.Time = DosDateTime(info.writtenSeconds);
    F.FindData.CreationTime = info.created;
    F.FindData.LastAccessTime = info.accessed;
    F.FindData.LastWriteTime = info.written;
    return 0;
  }
}

}  // namespace

Integer WideFindFirst(const UnicodeString& Path, Integer Attr, TWideSearchRec& F) {
  F.FindHandle.reset();
  F.ExcludeAttr = ~Attr & (faHidden | faSysFile | faDirectory);
  UnicodeString path = NormalizePathDelimiters(Path);
  UnicodeString folder = WideExtractFilePath(path);
  std::string dirName = folder.empty() ? std::string(".") : UTF8Encode(folder);
  DIR* dir = opendir(dirName.c_str());
  if (!dir) return errno;
  auto state = std::make_shared<TWideFindState>();
  state->dir = dir;
  F.FindHandle = state;
  Integer result = ReadMatchingNames(*state, WideExtractFileName(path));
  if (result == 0) result = FindMatching(F);
  if (result != 0) WideFindClose(F);
  return result;
}

Integer WideFindNext(TWideSearchRec& F) { return FindMatching(F); }

void WideFindClose(TWideSearchRec& F) {
  if (!F.FindHandle) return;
  if (F.FindHandle->dir) {
    closedir(F.FindHandle->dir);
    F.FindHandle->dir = nullptr;
  }
  F.FindHandle.reset();
}

// ---- Temporary files, moving ----------------------------------------------------------

UnicodeString WideGetTempPath() { return WideIncludeTrailingBackslash(GetKnownFolder(kfTemp)); }

UnicodeString WideGetTempFileName(const UnicodeString& Folder, const UnicodeString& Prefix, Cardinal Unique) {
  if (Folder.empty()) {
    errno = ENOENT;
    return UnicodeString();
  }
  UnicodeString base = WideIncludeTrailingBackslash(NormalizePathDelimiters(Folder)) + Prefix.substr(0, 3);
  auto nameFor = [&base](Cardinal n) { return base + IntToHex(n & 0xFFFF, 4) + u".tmp"; };
  if (Unique != 0) return nameFor(Unique);
  std::random_device seed;
  Cardinal start = seed() % 0xFFFF;
  for (Cardinal i = 0; i < 0xFFFF; ++i) {
    UnicodeString name = nameFor((start + i) % 0xFFFF + 1);  // 1..FFFF: 0 means "choose one"
    int fd = open(UTF8Encode(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      close(fd);
      return name;
    }
    if (errno != EEXIST) return UnicodeString();
  }
  return UnicodeString();
}

bool WideMoveFileEx(const UnicodeString& ExistingName, const UnicodeString& NewName, DWORD Flags) {
  std::string src = SysPath(ExistingName), dst = SysPath(NewName);
  if (src.empty() || dst.empty()) {
    errno = ENOENT;
    return false;
  }
  int r;
  if (Flags & MOVEFILE_REPLACE_EXISTING) {
    r = rename(src.c_str(), dst.c_str());
  } else {
    r = renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE);
    if (r != 0 && (errno == EINVAL || errno == ENOSYS)) {
      // A file system without the no-replace rename.
      struct stat st {};
      if (lstat(dst.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
      }
      r = rename(src.c_str(), dst.c_str());
    }
  }
  if (r == 0) return true;
  if (errno != EXDEV || !(Flags & MOVEFILE_COPY_ALLOWED)) return false;
  struct stat st {};
  if (lstat(src.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
      (lstat(dst.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) {
    errno = EXDEV;
    return false;
  }
  if (!CopyFileTo(src, dst, !(Flags & MOVEFILE_REPLACE_EXISTING))) return false;
  // The data is safe at its new place: a source that cannot be deleted
  // does not make the move fail.
  unlink(src.c_str());
  return true;
}

// ---- File times and helpers ---------------------------------------------------------

TDateTime FileTimeToLocalDateTime(Int64 FileTime) {
  if (FileTime < 0 || FileTime >= kTicksEnd) return 0;
  return UtcToLocal(FileTimeTicksToDateTime(FileTime));
}

Int64 DateTimeToFileTime(TDateTime DateTime) {
  // 1601-01-01 .. 9999-12-31 as calendar values, with a day's slack for the
  // time zone.
  if (!std::isfinite(DateTime) || DateTime < -109206.0 || DateTime > 2958467.0) return 0;
  Int64 ticks = DateTimeToFileTimeTicks(LocalToUtc(DateTime));
  return (ticks < 0 || ticks >= kTicksEnd) ? 0 : ticks;
}

bool WideGetFileTimes(const UnicodeString& Name, TDateTime& Created, TDateTime& Accessed, TDateTime& Written) {
  FileInfo info;
  if (!StatPath(Name, info) || (info.attr & faDirectory)) return false;
  Created = FileTimeToLocalDateTime(info.created);
  Accessed = FileTimeToLocalDateTime(info.accessed);
  Written = FileTimeToLocalDateTime(info.written);
  return true;
}

bool WideSetFileTimes(const UnicodeString& Name, const TDateTime* Created, const TDateTime* Accessed,
                      const TDateTime* Written) {
  FileInfo info;
  if (!StatPath(Name, info) || (info.attr & faDirectory)) return false;
  timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_OMIT}};
  const TDateTime* wanted[2] = {Accessed, Written};
  for (int i = 0; i < 2; ++i) {
    if (!wanted[i]) continue;
    Int64 ticks = DateTimeToFileTime(*wanted[i]);
    if (ticks == 0) {
      errno = EINVAL;
      return false;
    }
    times[i] = ToTimespec(ticks);
  }
  return utimensat(AT_FDCWD, SysPath(Name).c_str(), times, 0) == 0;
}

bool IsFileLocked(const UnicodeString& Name) {
  if (Trim(Name).empty() || !WideFileExists(Name)) return false;
  // A fresh open file description: its lock conflicts with every other
  // opener's, this process's included.
  int fd = open(SysPath(Name).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return true;
  bool locked = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);
  return locked;
}

bool WideCopyFile(const UnicodeString& Source, const UnicodeString& Dest, bool FailIfExists) {
  UnicodeString target = Dest;
  if (WideDirectoryExists(Dest)) target = WideIncludeTrailingBackslash(Dest) + WideExtractFileName(Source);
  return CopyFileTo(SysPath(Source), SysPath(target), FailIfExists);
}

bool WideForceDirectories(const UnicodeString& Dir) {
  if (Dir.empty()) throw EInOutError(u"Unable to create directory", 3);
  UnicodeString dir = NormalizePathDelimiters(Dir);
  while (dir.size() > 1 && dir.back() == u'/') dir.pop_back();
  if (WideDirectoryExists(dir)) return true;
  UnicodeString parent = WideExtractFilePath(dir);
  if (parent == dir) return true;  // a top level
  // A relative path's first folder has no parent to make.
  if (!parent.empty() && !WideForceDirectories(parent)) return false;
  if (WideCreateDir(dir)) return true;
  int e = errno;
  // Made by someone else meanwhile: just as good.
  if (e == EEXIST && WideDirectoryExists(dir)) return true;
  errno = e;
  return false;
}

bool WideDeleteFolderFiles(const UnicodeString& Folder, bool Recurse) {
  if (Folder.empty()) return true;
  int fd = open(FolderPath(Folder).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return true;  // not a folder (or not one that can be read)
  bool ok = DeleteEntriesAt(fd, Recurse);
  close(fd);
  return ok;
}

bool WideDeleteFolder(const UnicodeString& Folder, int Retries, bool Recurse) {
  if (Folder.empty()) return false;
  std::string path = FolderPath(Folder);
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  for (int attempt = 0; attempt <= Retries; ++attempt) {
    if (attempt > 0) SleepBetweenAttempts(500);
    WideDeleteFolderFiles(Folder, Recurse);
    if (rmdir(path.c_str()) == 0) return true;
  }
  return false;
}

TWideSleepProc SetWideDeleteFolderSleep(TWideSleepProc Proc) {
  std::lock_guard<std::mutex> lock(gSleepMutex);
  TWideSleepProc previous = std::move(gSleepProc);
  gSleepProc = std::move(Proc);
  return previous;
}

bool WriteBytesAtomically(const UnicodeString& file, const std::string& bytes) {
  AnsiString path = UTF8Encode(NormalizePathDelimiters(file));
  if (path.empty()) return false;
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return false;
    path = real;
    std::free(real);
  }
  const bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) return false;
  const size_t slash = path.rfind('/');
  const AnsiString prefix = (slash == AnsiString::npos ? AnsiString() : path.substr(0, slash + 1)) + "." +
                            (slash == AnsiString::npos ? path : path.substr(slash + 1)) + ".";
  thread_local std::mt19937 random{std::random_device{}()};
  AnsiString temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = prefix + std::to_string(random() & 0xFFFFFF) + ".tmp";
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  if (exists) (void)::fchmod(fd, st.st_mode & 07777);
  size_t done = 0;
  bool ok = true;
  while (ok && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += static_cast<size_t>(n);
  }
  ok = ok && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}
