#pragma once
// Tests that need a second process start this test program again in a role
// (LUMIVO_SHELL_ROLE) that runs only the named child test; the child talks
// to the parent through lines on its standard output.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace childtest {

// The role this process runs in ("" for the parent).
inline std::string Role() {
  const char* role = std::getenv("LUMIVO_SHELL_ROLE");
  return role ? role : "";
}
inline std::string Argument() {
  const char* arg = std::getenv("LUMIVO_SHELL_ARG");
  return arg ? arg : "";
}

// This program again in a role, running the tests of filter, with its
// standard output on a pipe (out); the pid, -1 when it could not start.
inline pid_t StartSelf(const std::string& role, const std::string& filter, const std::string& argument, int& out) {
  int pipes[2];
  if (pipe2(pipes, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipes[1], 1);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("LUMIVO_SHELL_", 0) != 0) env.emplace_back(*e);
  env.push_back("LUMIVO_SHELL_ROLE=" + role);
  env.push_back("LUMIVO_SHELL_ARG=" + argument);
  std::vector<char*> envp;
  for (auto& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string gtest = "--gtest_filter=" + filter;
  char* argv[] = {self.data(), gtest.data(), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(pipes[1]);
  out = pipes[0];
  return pid;
}

// The exit status; 128 + the signal for a killed child.
inline int WaitExit(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Reads the child's lines until one starts with prefix; that line (without
// its end), or "" when the child ended first.
inline std::string WaitForLine(int fd, const std::string& prefix) {
  std::string line;
  char c;
  while (read(fd, &c, 1) == 1) {
    if (c != '\n') {
      line.push_back(c);
      continue;
    }
    if (line.rfind(prefix, 0) == 0) return line;
    line.clear();
  }
  return "";
}

// A child that is killed when the test ends early.
struct TChild {
  pid_t pid = -1;
  int out = -1;
  TChild(const std::string& role, const std::string& filter, const std::string& argument = "") {
    pid = StartSelf(role, filter, argument, out);
  }
  ~TChild() {
    if (out >= 0) close(out);
    if (pid > 0) {
      kill(pid, SIGKILL);
      WaitExit(pid);
    }
  }
  // Kills it (SIGKILL) and reaps it; the exit status.
  int Kill() {
    kill(pid, SIGKILL);
    const int status = WaitExit(pid);
    pid = -1;
    return status;
  }
  int Wait() {
    const int status = WaitExit(pid);
    pid = -1;
    return status;
  }
  TChild(const TChild&) = delete;
  TChild& operator=(const TChild&) = delete;
};

}  // namespace childtest
