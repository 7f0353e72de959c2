#include "platform/rtl/FileIdentity.h"

#include <sys/stat.h>

#include "platform/rtl/SysUtils.h"

namespace {

TFileIdentity IdentityOf(const struct stat& st) {
  return {static_cast<Int64>(st.st_size), static_cast<Int64>(st.st_mtim.tv_sec) * 1'000'000'000LL + st.st_mtim.tv_nsec};
}

}  // namespace

TFileIdentity FileIdentityOf(const std::u16string& path) {
  struct stat st {};
  if (path.empty() || ::stat(UTF8Encode(path).c_str(), &st) != 0) return {};
  return IdentityOf(st);
}

TFileIdentity FileIdentityOf(int fd) {
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) return {};
  return IdentityOf(st);
}
