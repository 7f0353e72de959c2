/*
 * Keeps one process in charge per name by means of a file lock, and lets later starts send it a
 * path over a local socket. TryAcquire comes first and yields the object that owns the lock;
 * Listen then makes the socket, the message window and the thread that runs Serve. A request goes
 * from HandOverToRunningInstance to Answer on that thread, and from there as a heap string in a
 * posted message to the handler given to Listen. The ticket map stands apart from this and only
 * parks paths under a number until they are taken.
 */
#include "app/SingleInstance.h"

#include <map>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "core/AppMessages.h"
#include "core/LogUtils.h"
#include "core/WideFileUtils.h"
#include "platform/rtl/KnownFolders.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Controls.h"

namespace {

// Tested before each read of up to 512 bytes, so a line ended by the last read can be a little
// longer: 16383 bytes held plus 511 before the newline still pass.
constexpr size_t kMaxRequest = 16384;
// Limits one wait for more bytes; it starts afresh after each chunk received.
constexpr int kReadTimeoutMs = 2000;

// A descriptor closed when the scope ends.
struct TFd {
  int fd = -1;
  explicit TFd(int f) : fd(f) {}
  ~TFd() {
    if (fd >= 0) ::close(fd);
  }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  // Gives up ownership: the destructor then sees -1 and closes nothing. Needed where the
  // descriptor outlives the scope, as the lock and the listening socket do.
  int Release() {
    const int f = fd;
    fd = -1;
    return f;
  }
};

std::string RuntimeFolder() {
  const std::string folder = UTF8Encode(GetKnownFolder(kfRuntime));
  // Made private to the user; an existing folder is left as it is.
  std::string path;
  // Cuts the path at each slash and at its end, so parents are made before children: "/run/x"
  // gives "/run", then "/run/x". Results of mkdir are ignored; a folder that could not be made
  // shows up when TryAcquire opens the lock file.
  for (size_t i = 1; i <= folder.size(); ++i)
    if (i == folder.size() || folder[i] == '/') {
      path = folder.substr(0, i);
      ::mkdir(path.c_str(), 0700);
    }
  return folder;
}

bool FillAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  // The terminating zero must fit too, so a path exactly as long as sun_path is refused.
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    // send may take only part of the text, hence the loop from done. MSG_NOSIGNAL turns a closed
    // peer into an error return instead of a SIGPIPE that could end the process.
    const ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// One line (without its "\n") within the time limit; false on a timeout,
// an error, an overlong line or the peer closing first.
bool ReadLine(int fd, std::string& line) {
  line.clear();
  char buffer[512];
  while (line.size() < kMaxRequest) {
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, kReadTimeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    line.append(buffer, static_cast<size_t>(n));
    const size_t end = line.find('\n');
    if (end != std::string::npos) {
      // Bytes after the newline are dropped: a connection carries one request and one answer.
      line.resize(end);
      return true;
    }
  }
  return false;
}

void PauseMs(int ms) {
  timespec t{ms / 1000, (ms % 1000) * 1000000L};
  // On an interruption nanosleep stores the time left in t, so the retry sleeps only the rest.
  while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

}  // namespace

UnicodeString InstanceFileStem(const UnicodeString& name) {
  UnicodeString stem;
  // "My App/2" becomes "My_App_2", and an empty name ends as "_".
  for (char16_t c : name) {
    if (stem.size() >= 64) break;
    const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                       c == u'.' || c == u'-' || c == u'_';
    stem.push_back(plain ? c : u'_');
  }
  // "." and ".." would name folders.
  if (stem.empty() || stem.find_first_not_of(u'.') == UnicodeString::npos) stem = u"_" + stem;
  return stem;
}

UnicodeString InstanceLockPath(const UnicodeString& name) {
  return GetKnownFolder(kfRuntime) + u"/" + InstanceFileStem(name) + u".lock";
}

namespace {
std::map<LPARAM, UnicodeString>& HandedOverPaths() {
  static std::map<LPARAM, UnicodeString> paths;
  return paths;
}
}  // namespace

LPARAM HandOverProjectPath(const UnicodeString& path) {
  static LPARAM next = 0;
  // Raised before use, so the first ticket is 1.
  const LPARAM ticket = ++next;
  HandedOverPaths()[ticket] = path;
  return ticket;
}

UnicodeString TakeHandedOverProjectPath(LPARAM ticket) {
  auto& paths = HandedOverPaths();
  const auto it = paths.find(ticket);
  if (it == paths.end()) return UnicodeString();
  UnicodeString path = std::move(it->second);
  paths.erase(it);
  return path;
}

UnicodeString InstanceSocketPath(const UnicodeString& name) {
  return GetKnownFolder(kfRuntime) + u"/" + InstanceFileStem(name) + u".sock";
}

std::unique_ptr<TInstanceLock> TInstanceLock::TryAcquire(const UnicodeString& name) {
  // Called for its effect: the folder has to exist before the lock file can be created in it.
  RuntimeFolder();
  const std::string path = UTF8Encode(InstanceLockPath(name));
  // O_CLOEXEC matters for the lock: flock belongs to the open file, so a program started from here
  // that inherited the descriptor would keep the lock alive after this process ended.
  TFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (fd.fd < 0) {
    LogInfo(u"Instance lock cannot be opened: " + UTF8ToString(path));
    return nullptr;
  }
  if (::flock(fd.fd, LOCK_EX | LOCK_NB) != 0) return nullptr;
  return std::unique_ptr<TInstanceLock>(new TInstanceLock(fd.Release(), name));
}

TInstanceLock::TInstanceLock(int lockFd, UnicodeString name) : lockFd_(lockFd), name_(std::move(name)) {}

TInstanceLock::~TInstanceLock() {
  if (server_.joinable()) {
    const char stop = 1;
    while (::write(stopPipe_[1], &stop, 1) < 0 && errno == EINTR) {
    }
    // Serve uses the pipe, the socket and the window, so the thread has to end before they are
    // released. The byte written above wakes its endless poll.
    server_.join();
  }
  for (int fd : stopPipe_)
    if (fd >= 0) ::close(fd);
  // The socket file is removed while the lock is still held, so it cannot yet belong to a next
  // holder.
  if (listenFd_ >= 0) {
    ::close(listenFd_);
    ::unlink(UTF8Encode(InstanceSocketPath(name_)).c_str());
  }
  if (window_) DeallocateHWnd(window_);
  // Closing the descriptor drops the lock; the file stays for the next start.
  if (lockFd_ >= 0) ::close(lockFd_);
}

bool TInstanceLock::Listen(TRequestHandler handler) {
  // A second call keeps the first handler.
  if (listenFd_ >= 0) return true;
  handler_ = std::move(handler);
  const std::string path = UTF8Encode(InstanceSocketPath(name_));
  sockaddr_un address{};
  if (!FillAddress(path, address)) return false;
  TFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (fd.fd < 0) return false;
  // We hold the lock: whatever is there was left by an instance that is gone.
  ::unlink(path.c_str());
  // bind creates the socket file under the umask, so this closes it to group and others. The umask
  // is process-wide and is put back at once.
  const mode_t old = ::umask(0077);
  const int bound = ::bind(fd.fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::umask(old);
  if (bound != 0 || ::listen(fd.fd, 8) != 0) {
    LogInfo(u"Instance socket cannot be made: " + UTF8ToString(path));
    return false;
  }
  if (::pipe2(stopPipe_, O_CLOEXEC) != 0) return false;
  window_ = AllocateHWnd([this](TMessage& m) {
    if (m.Msg != WM_SECONDINSTANCE) return;
    // Takes over the string that Answer allocated and frees it even when no handler is set.
    std::unique_ptr<UnicodeString> path(reinterpret_cast<UnicodeString*>(m.LParam));
    if (handler_) handler_(*path);
  });
  // Set last but before the thread starts, since Serve polls it at once; pipe and window are ready
  // by then as well.
  listenFd_ = fd.Release();
  server_ = std::thread([this] { Serve(); });
  return true;
}

void TInstanceLock::Serve() {
  for (;;) {
    pollfd p[2] = {{listenFd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    if (::poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // The stop byte is looked at before a waiting connection, so shutdown wins when both are
    // ready.
    if (p[1].revents) return;
    if (!(p[0].revents & POLLIN)) continue;
    TFd client(::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC));
    if (client.fd >= 0) Answer(client.fd);
  }
}

void TInstanceLock::Answer(int client) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::getuid()) {
    LogInfo(u"Second start refused: another user");
    return;
  }
  std::string line;
  if (!ReadLine(client, line)) return;
  UnicodeString path;
  // rfind at position 0 tests only the start of the line. The rest is taken whole, so spaces in a
  // path survive.
  if (line.rfind("OPEN ", 0) == 0) {
    path = UTF8ToString(line.substr(5));
  } else if (line != "FRONT") {
    WriteAll(client, "NO\n");
    return;
  }
  // Ownership travels with the message; only a failed post leaves the string to be deleted here.
  auto* request = new UnicodeString(path);
  if (!PostMessage(window_, WM_SECONDINSTANCE, 0, reinterpret_cast<LPARAM>(request))) {
    delete request;
    WriteAll(client, "NO\n");
    return;
  }
  WriteAll(client, "OK\n");
}

THandOverResult HandOverToRunningInstance(const UnicodeString& name, const UnicodeString& path) {
  std::string request = "FRONT\n";
  if (!path.empty() && WideFileExists(path)) {
    const std::string full = UTF8Encode(WideExpandFileName(path));
    // A newline would end the request early, so such a path falls back to "FRONT", as do an empty
    // path and a missing file.
    if (full.find('\n') == std::string::npos) request = "OPEN " + full + "\n";
  }
  const std::string socketPath = UTF8Encode(InstanceSocketPath(name));
  sockaddr_un address{};
  if (!FillAddress(socketPath, address)) return THandOverResult::NoAnswer;
  // The running instance makes its socket right after taking the lock: a
  // start that comes in between waits for it a little.
  for (int attempt = 0; attempt < 60; ++attempt) {
    // Each attempt uses a new socket, closed at the end of its pass. 60 attempts with 50 ms
    // between them make about 3 seconds.
    TFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.fd < 0) return THandOverResult::NoAnswer;
    if (::connect(fd.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      std::string answer;
      if (WriteAll(fd.fd, request) && ReadLine(fd.fd, answer) && answer == "OK")
        return THandOverResult::Delivered;
      // No retry once connected: the request may already be queued and would run twice.
      return THandOverResult::NoAnswer;
    }
    // Nobody holds the lock any more: the instance ended meanwhile.
    if (auto lock = TInstanceLock::TryAcquire(name)) return THandOverResult::NoInstance;
    // Reached when the probe got no lock. A lock it does get is released again on return, so a
    // caller told NoInstance does not hold it.
    PauseMs(50);
  }
  return THandOverResult::NoAnswer;
}
