#include "core/DiskSpace.h"

#include <sys/statvfs.h>

#include <cerrno>

#include "core/WideFileUtils.h"
#include "platform/rtl/SysUtils.h"

Int64 GetDiskFreeBytes(const UnicodeString& Path) {
  struct statvfs info {};
  const AnsiString path = UTF8Encode(NormalizePathDelimiters(Path));
  if (path.empty() || statvfs(path.c_str(), &info) != 0) return -1;
  return static_cast<Int64>(info.f_bavail) * static_cast<Int64>(info.f_frsize);
}

bool IsDiskFullError(int error) { return error == ENOSPC || error == EDQUOT; }

bool IsFolderGoneError(int error) {
  return error == ENOENT || error == ENOTDIR || error == EACCES || error == EPERM || error == EROFS;
}

