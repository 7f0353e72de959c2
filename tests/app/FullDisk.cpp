/*
 * Uses up a small mounted disk with one file, written in 4096-byte blocks and then single bytes
 * until a write or flush fails.
 */
#include "app/FullDisk.h"

#include <cstdio>
#include <string>

#include "SmallDisk.h"

namespace testsupport {

TFullDisk::TFullDisk(const std::string& folder, unsigned kilobytes)
    : disk_(std::make_unique<TSmallDisk>(folder, std::to_string(kilobytes) + "k")) {
  // Without the mount, the filler would eat the real disk that holds folder.
  if (!disk_->Mounted()) return;
  std::FILE* filler = std::fopen((folder + "/filler").c_str(), "wb");
  if (!filler) return;
  const std::string block(4096, 'x');
  while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() && std::fflush(filler) == 0) {
  }
  // What is left of a block that did not fit.
  while (std::fputc('x', filler) != EOF && std::fflush(filler) == 0) {
  }
  std::fclose(filler);
}

// Defined here because unique_ptr needs the complete TSmallDisk to delete it.
TFullDisk::~TFullDisk() = default;

bool TFullDisk::Mounted() const { return disk_->Mounted(); }

}  // namespace testsupport
