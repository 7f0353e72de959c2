#include "platform/vcl/Sockets.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/rtl/TypInfo.h"

LUMIVO_IMPLEMENT_CLASS(TTcpClient)

TTcpClient::TTcpClient(TComponent* owner) : TComponent(owner) {}

TTcpClient::~TTcpClient() { CloseHandle(); }

int TTcpClient::PeekFlag() { return MSG_PEEK; }

void TTcpClient::DoCreateHandle() {
  if (OnCreateHandle) OnCreateHandle(this);
}

void TTcpClient::HandleError(int socketError) {
  if (OnError) OnError(this, socketError);
}

int TTcpClient::ErrorCheck(int rc) {
  if (rc == SOCKET_ERROR) HandleError(errno);
  return rc;
}

int TTcpClient::SetNonBlocking(bool on) {
  int value = on ? 1 : 0;
  return ErrorCheck(::ioctl(Handle(), FIONBIO, &value));
}

void TTcpClient::DoConnect() {
  connected_.store(true);
  if (OnConnect) OnConnect(this);
}

bool TTcpClient::Open() {
  if (Active()) return Connected();
  if (aborted_.load()) return false;
  const AnsiString host = UTF8Encode(remoteHost_);
  const AnsiString port = UTF8Encode(remotePort_);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  int rc = ::getaddrinfo(host.c_str(), port.empty() ? nullptr : port.c_str(), &hints, &list);
  if (rc != 0 || !list) {
    HandleError(rc == EAI_SYSTEM ? errno : EHOSTUNREACH);
    return false;
  }
  bool pending = false;
  for (addrinfo* a = list; a && !Connected() && !pending; a = a->ai_next) {
    TSocket fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd == INVALID_SOCKET) {
      HandleError(errno);
      continue;
    }
    {
      std::lock_guard lock(handleMutex_);
      handle_.store(fd);
    }
    DoCreateHandle();
    if (blockMode_ == bmNonBlocking) SetNonBlocking(true);
    if (aborted_.load()) break;
    // A signal may interrupt a blocking connect; the connection then goes on
    // in the background, and waiting for writability finishes it.
    rc = ::connect(fd, a->ai_addr, a->ai_addrlen);
    if (rc == 0) {
      DoConnect();
      break;
    }
    const int err = errno;
    HandleError(err);
    if (err == EINPROGRESS || err == EINTR || err == EALREADY) {
      int flags = ::fcntl(fd, F_GETFL);
      if (flags >= 0 && (flags & O_NONBLOCK)) {
        pending = true;  // finished by the caller (non-blocking mode)
        break;
      }
      pollfd p{fd, POLLOUT, 0};
      int soError = 0;
      socklen_t len = sizeof soError;
      if (::poll(&p, 1, -1) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) == 0 &&
          soError == 0) {
        DoConnect();
        break;
      }
    }
    CloseHandle();
  }
  ::freeaddrinfo(list);
  if (!Connected() && !pending) CloseHandle();
  return Connected();
}

void TTcpClient::CloseHandle() {
  TSocket fd;
  {
    std::lock_guard lock(handleMutex_);
    fd = handle_.exchange(INVALID_SOCKET);
  }
  if (fd != INVALID_SOCKET) {
    if (OnDestroyHandle) OnDestroyHandle(this);
    ::close(fd);
  }
}

void TTcpClient::Close() {
  const bool wasConnected = connected_.exchange(false);
  CloseHandle();
  if (wasConnected && OnDisconnect) OnDisconnect(this);
}

void TTcpClient::Abort() {
  aborted_.store(true);
  std::lock_guard lock(handleMutex_);
  const TSocket fd = handle_.load();
  if (fd != INVALID_SOCKET) ::shutdown(fd, SHUT_RDWR);
}

int TTcpClient::ReceiveBuf(void* buf, int len, int flags) {
  const TSocket fd = Handle();
  if (fd == INVALID_SOCKET || len < 0) return SOCKET_ERROR;
  ssize_t n;
  do {
    n = ::recv(fd, buf, static_cast<size_t>(len), flags);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return ErrorCheck(SOCKET_ERROR);
  int count = static_cast<int>(n);
  if (count > 0 && OnReceive && !(flags & MSG_PEEK)) OnReceive(this, static_cast<const char*>(buf), count);
  return count;
}

int TTcpClient::SendBuf(const void* buf, int len, int flags) {
  const TSocket fd = Handle();
  if (fd == INVALID_SOCKET || len < 0) return SOCKET_ERROR;
  ssize_t n;
  do {
    n = ::send(fd, buf, static_cast<size_t>(len), flags | MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return ErrorCheck(SOCKET_ERROR);
  int count = static_cast<int>(n);
  if (count > 0 && OnSend) OnSend(this, static_cast<const char*>(buf), count);
  return count;
}

int TTcpClient::WaitReadable(int timeoutMs) {
  const TSocket fd = Handle();
  if (fd == INVALID_SOCKET) return -1;
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd p{fd, POLLIN, 0};
    int rc = ::poll(&p, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
    if (rc > 0) return (p.revents & POLLNVAL) ? -1 : 1;
    if (rc == 0) return 0;
    if (errno != EINTR) {
      ErrorCheck(SOCKET_ERROR);
      return -1;
    }
  }
}

int TTcpClient::WaitData(int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    const int ready = WaitReadable(left.count() > 0 ? static_cast<int>(left.count()) : 0);
    if (ready != 1) return ready;
    char c;
    ssize_t n;
    do {
      n = ::recv(Handle(), &c, 1, MSG_PEEK | MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    if (n > 0) return 1;
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return -1;
    if (Clock::now() >= deadline) return 0;  // woke without data
  }
}
