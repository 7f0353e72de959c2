#include "core/FileContent.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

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
