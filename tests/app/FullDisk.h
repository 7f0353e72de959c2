#pragma once
// A disk without room, for the saves that meet one: a small file system of
// its own (tmpfs) mounted on a folder and filled to its last byte, taken
// away again on destruction. Mounting needs the right to mount; without it
// Mounted() is false and the folder stays as it was.
#include <string>

namespace testsupport {

class TFullDisk {
public:
  TFullDisk(const std::string& folder, unsigned kilobytes);
  ~TFullDisk();
  TFullDisk(const TFullDisk&) = delete;
  TFullDisk& operator=(const TFullDisk&) = delete;
  bool Mounted() const { return mounted_; }

private:
  std::string folder_;
  bool mounted_ = false;
};

}  // namespace testsupport
