#pragma once
// A small file system of its own (tmpfs) mounted at a folder for a test's
// life, for the runs that must meet a disk that fills (or, mounted
// read-only, a folder that refuses every write, even to root). Mounting needs
// CAP_SYS_ADMIN: where the system refuses, Mounted() is false and the test
// skips that case. Include this header last: <sys/mount.h> defines names
// the platform headers use for their own.
#include <filesystem>
#include <string>

#include <sys/mount.h>

namespace testsupport {

class TSmallDisk {
public:
  TSmallDisk(const std::string& path, const std::string& size, bool readOnly = false) : path_(path) {
    std::filesystem::create_directories(path);
    const unsigned long flags = MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0);
    mounted_ = ::mount("tmpfs", path.c_str(), "tmpfs", flags, ("size=" + size).c_str()) == 0;
  }
  ~TSmallDisk() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  TSmallDisk(const TSmallDisk&) = delete;
  TSmallDisk& operator=(const TSmallDisk&) = delete;
  bool Mounted() const { return mounted_; }

private:
  std::string path_;
  bool mounted_ = false;
};

}  // namespace testsupport
