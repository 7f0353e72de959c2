// Helper programs as child processes (ChildProcess.h).
#include "platform/rtl/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

// Runs a helper with posix_spawn, turns its output into lines and collects its exit code. Start
// makes a pipe whose write end becomes the child's error output (and its standard output unless
// redirected), then gives the read end to a thread that runs ReadLines and closes it at the end.
// Wait first reaps the child and then joins that thread. Stop only sends signals, so the child
// still has to be collected by Wait afterwards, as the destructor does.
extern char** environ;

namespace {

bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Reads fd to its end, handing each line to onLine.
void ReadLines(int fd, const TChildProcess::TLineProc& onLine) {
  std::string pending;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      const char c = buffer[i];
      // Either character ends a line and empty lines are dropped, so "\r\n" counts once:
      // "10%\r20%\r\n" yields "10%" and "20%".
      if (c == '\n' || c == '\r') {
        if (!pending.empty() && onLine) onLine(pending);
        pending.clear();
      } else {
        pending += c;
      }
    }
  }
  if (!pending.empty() && onLine) onLine(pending);
}

}  // namespace

TChildProcess::~TChildProcess() {
  // Stop leaves waited_ false, so the next line still reaps the child and joins the reader.
  if (Running()) Stop();
  if (pid_ > 0 && !waited_) Wait();
  if (reader_.joinable()) reader_.join();
}

bool TChildProcess::Start(const TChildOptions& Options, TLineProc OnLine, std::string& Error) {
  Error.clear();
  if (Options.Program.empty() || Options.Program[0] != '/' || !IsExecutableFile(Options.Program)) {
    Error = "\"" + Options.Program + "\" is not an installed program";
    return false;
  }
  int pipeFds[2];
  // Close-on-exec keeps stray copies of the pipe out of this child and others; the dup2 copies
  // below lose the flag. The reader sees the end only when no write end is left open, which is why
  // the parent closes its own after the spawn.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    Error = std::strerror(errno);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
  posix_spawn_file_actions_adddup2(&actions, Options.StdoutFd >= 0 ? Options.StdoutFd : pipeFds[1], STDOUT_FILENO);
  if (Options.StdinFd >= 0)
    posix_spawn_file_actions_adddup2(&actions, Options.StdinFd, STDIN_FILENO);
  else
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (!Options.WorkDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, Options.WorkDir.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Its own process group: Stop reaches whatever the tool starts in turn.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawnattr_setpgroup(&attributes, 0);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  // A blocked or ignored signal would be inherited by the child. Clearing both lets SIGTERM from
  // Stop take effect.
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);

  std::vector<std::string> args;
  args.push_back(Options.Program);
  args.insert(args.end(), Options.Arguments.begin(), Options.Arguments.end());
  std::vector<char*> argv;
  // argv points into the strings of args, so args must be complete before this loop and outlive
  // the spawn.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, Options.Program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(pipeFds[1]);
  if (rc != 0) {
    ::close(pipeFds[0]);
    // posix_spawn returns its error code instead of setting errno.
    Error = std::strerror(rc);
    return false;
  }
  pid_ = pid;
  waited_ = false;
  outputFd_ = pipeFds[0];
  reader_ = std::thread([fd = outputFd_, onLine = std::move(OnLine)] {
    ReadLines(fd, onLine);
    ::close(fd);
  });
  return true;
}

int TChildProcess::Wait() {
  if (pid_ <= 0) return -1;
  if (!waited_) {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    waited_ = true;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // The output ends when the child and whatever inherited its pipe are gone.
  if (reader_.joinable()) reader_.join();
  return status_;
}

void TChildProcess::Stop() {
  // Once the child is reaped its number may belong to another process, so nothing is signalled
  // after Wait.
  if (!Running()) return;
  ::kill(-pid_, SIGTERM);
  // A bounded wait for the end, on the process's own descriptor: no sleeps.
  const int pidFd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
  bool ended = false;
  if (pidFd >= 0) {
    // The descriptor becomes readable when the process ends; poll gives it 3000 ms. Where it
    // cannot be opened, ended stays false and SIGKILL follows at once.
    pollfd p{pidFd, POLLIN, 0};
    ended = ::poll(&p, 1, 3000) > 0;
    ::close(pidFd);
  }
  if (!ended) ::kill(-pid_, SIGKILL);
}

std::string FindProgram(const std::string& Name) {
  if (Name.empty()) return std::string();
  // A name with a slash is not searched for: "tools/x" gives an empty result.
  if (Name.find('/') != std::string::npos) return Name[0] == '/' && IsExecutableFile(Name) ? Name : std::string();
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    const std::size_t end = dirs.find(':', start);
    const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Empty and relative PATH entries are skipped, so a result is always an absolute path.
    if (!dir.empty() && dir[0] == '/') {
      const std::string candidate = dir + "/" + Name;
      if (IsExecutableFile(candidate)) return candidate;
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return std::string();
}
