#pragma once
// What the benchmarks that run other processes share: finding a tool on
// the PATH, timing one run of it, a running tool fed through a pipe, and a
// benchmark running one case of its own in a child process (its peak and
// processor time its own). Include it after the program's headers: fcntl.h's
// LOCK_* names would clash with theirs.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace benchtools {

// The tool's full path, or "" when the PATH has none.
inline std::string FindTool(const char* name) {
  const char* path = std::getenv("PATH");
  const std::string dirs = path ? path : "/usr/bin:/bin";
  size_t at = 0;
  while (at <= dirs.size()) {
    size_t end = dirs.find(':', at);
    if (end == std::string::npos) end = dirs.size();
    const std::string candidate = dirs.substr(at, end - at) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    at = end + 1;
  }
  return "";
}

// Runs args[0] with the arguments and waits for it: the seconds it took, or
// -1 when it did not start or did not end with status 0.
inline double RunToolSeconds(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

// This program's own path ("" when unknown), to start a case of it again.
inline std::string SelfPath() {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  return n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string();
}

// A child process's run: what it printed, whether it ended with status 0
// (else Ended says how it ended), and what it cost.
struct TChildRun {
  std::string Out, Ended;
  bool Ok = false;
  double Seconds = 0, PeakMiB = 0, CpuSeconds = 0;  // processor: user and system
};

// Runs args[0] with the arguments (no shell), its output read, and waits
// for it.
inline TChildRun RunChild(std::vector<std::string> args) {
  TChildRun run;
  int out[2];
  if (pipe(out) != 0) return run;
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  char buffer[512];
  ssize_t n;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) run.Out.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.PeakMiB = usage.ru_maxrss / 1024.0;
  run.CpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  run.Ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!run.Ok)
    run.Ended = "ended by " + (WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                                   : "status " + std::to_string(WEXITSTATUS(status)));
  return run;
}

// A running tool: its program and arguments as a vector (no shell), stdin
// from a pipe when asked for, else from /dev/null; stdout to /dev/null.
class TTool {
public:
  bool Start(const std::string& program, const std::vector<std::string>& args, bool pipeInput) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int fds[2] = {-1, -1};
    if (pipeInput) {
      if (::pipe2(fds, O_CLOEXEC) != 0) return false;
      ::fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (pipeInput)
      posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    else
      posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const int r = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (pipeInput) ::close(fds[0]);
    if (r != 0) {
      if (pipeInput) ::close(fds[1]);
      pid_ = -1;
      return false;
    }
    input_ = fds[1];
    return true;
  }
  bool Write(const std::uint8_t* data, size_t size) {
    while (size > 0) {
      const ssize_t n = ::write(input_, data, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      data += n;
      size -= size_t(n);
    }
    return true;
  }
  // Closes its input and waits: true when it ended with status 0.
  bool Wait() {
    if (input_ >= 0) ::close(input_), input_ = -1;
    if (pid_ < 0) return false;
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  ~TTool() { Wait(); }

private:
  pid_t pid_ = -1;
  int input_ = -1;
};

}  // namespace benchtools
