#include "app/FullDisk.h"

#include <sys/mount.h>

#include <cstdio>
#include <string>

namespace testsupport {

TFullDisk::TFullDisk(const std::string& folder, unsigned kilobytes) : folder_(folder) {
  const std::string size = "size=" + std::to_string(kilobytes) + "k";
  mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", 0, size.c_str()) == 0;
  if (!mounted_) return;
  std::FILE* filler = std::fopen((folder_ + "/filler").c_str(), "wb");
  if (!filler) return;
  const std::string block(4096, 'x');
  while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() && std::fflush(filler) == 0) {
  }
  // What is left of a block that did not fit.
  while (std::fputc('x', filler) != EOF && std::fflush(filler) == 0) {
  }
  std::fclose(filler);
}

TFullDisk::~TFullDisk() {
  if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
}

}  // namespace testsupport
