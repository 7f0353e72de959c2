#pragma once
// A disk without room, for the saves that meet one: a small disk (see
// SmallDisk.h) filled to its last byte, taken away again on destruction.
// Mounting needs the right to mount; without it Mounted() is false and the
// folder stays as it was.
#include <memory>
#include <string>

namespace testsupport {

class TSmallDisk;

class TFullDisk {
public:
  TFullDisk(const std::string& folder, unsigned kilobytes);
  ~TFullDisk();
  TFullDisk(const TFullDisk&) = delete;
  TFullDisk& operator=(const TFullDisk&) = delete;
  bool Mounted() const;

private:
  std::unique_ptr<TSmallDisk> disk_;
};

}  // namespace testsupport
