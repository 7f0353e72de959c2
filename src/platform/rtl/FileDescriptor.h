#pragma once
// An open file descriptor of the system, closed when its owner goes. Owned
// by one thread at a time, like the descriptor itself.
#include <unistd.h>

class TFileDescriptor {
public:
  explicit TFileDescriptor(int fd) : fd_(fd) {}
  ~TFileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  TFileDescriptor(const TFileDescriptor&) = delete;
  TFileDescriptor& operator=(const TFileDescriptor&) = delete;
  explicit operator bool() const { return fd_ >= 0; }
  int Get() const { return fd_; }
  // Closes it now; false when the close reported an error (such as a write
  // that failed late).
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

private:
  int fd_;
};
