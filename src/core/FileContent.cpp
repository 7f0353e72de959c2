#include "core/FileContent.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/WideFileUtils.h"
#include "platform/rtl/SysUtils.h"

namespace {

struct TFileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using TFilePtr = std::unique_ptr<std::FILE, TFileCloser>;

}  // namespace

bool WideSameFileContent(const UnicodeString& A, const UnicodeString& B) {
  const TFilePtr a(std::fopen(UTF8Encode(A).c_str(), "rb"));
  const TFilePtr b(std::fopen(UTF8Encode(B).c_str(), "rb"));
  if (!a || !b) return false;
  struct stat sa {}, sb {};
  if (::fstat(::fileno(a.get()), &sa) != 0 || ::fstat(::fileno(b.get()), &sb) != 0 || sa.st_size != sb.st_size)
    return false;
  std::vector<char> ba(1 << 16), bb(1 << 16);
  for (;;) {
    const std::size_t na = std::fread(ba.data(), 1, ba.size(), a.get());
    const std::size_t nb = std::fread(bb.data(), 1, bb.size(), b.get());
    if (na != nb || std::memcmp(ba.data(), bb.data(), na) != 0) return false;
    if (na < ba.size()) return std::ferror(a.get()) == 0 && std::ferror(b.get()) == 0;
  }
}

namespace {

std::string TrimmedSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

UnicodeString WideCanonicalPath(const UnicodeString& Path) {
  std::string path = TrimmedSlashes(UTF8Encode(NormalizePathDelimiters(Path)));
  std::string rest;
  while (!path.empty()) {
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      std::string resolved(real);
      std::free(real);
      if (!rest.empty()) resolved += (resolved.back() == '/' ? "" : "/") + rest;
      return UTF8ToString(resolved);
    }
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) break;
    const std::string name = path.substr(slash + 1);
    rest = rest.empty() ? name : name + "/" + rest;
    path = slash == 0 ? std::string("/") : path.substr(0, slash);
  }
  return UTF8ToString(TrimmedSlashes(UTF8Encode(NormalizePathDelimiters(Path))));
}

bool WideSameFile(const UnicodeString& A, const UnicodeString& B) {
  if (A.empty() || B.empty()) return false;
  struct stat sa {}, sb {};
  if (::stat(UTF8Encode(A).c_str(), &sa) == 0 && ::stat(UTF8Encode(B).c_str(), &sb) == 0)
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  return WideCanonicalPath(A) == WideCanonicalPath(B);
}

UnicodeString WidePathBelow(const UnicodeString& File, const UnicodeString& Folder) {
  if (File.empty() || Folder.empty()) return UnicodeString();
  const UnicodeString folder = WideIncludeTrailingBackslash(NormalizePathDelimiters(Folder));
  const UnicodeString file = NormalizePathDelimiters(File);
  if (file.size() > folder.size() && file.compare(0, folder.size(), folder) == 0) return file.substr(folder.size());
  const UnicodeString realFolder = WideIncludeTrailingBackslash(WideCanonicalPath(Folder));
  const UnicodeString realFile = WideCanonicalPath(File);
  if (realFile.size() > realFolder.size() && realFile.compare(0, realFolder.size(), realFolder) == 0)
    return realFile.substr(realFolder.size());
  return UnicodeString();
}
