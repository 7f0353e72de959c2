// The main of every test program. Each run works in a home folder and a
// temporary folder of its own, made fresh under the temporary folder it was
// started with and handed to the tests as LUMIVO_HOME (and HOME) and TMPDIR: no test
// reads what the user or another run left in the home (caches, settings,
// recent files), and when the run ends both folders go with everything in
// them, so that a run leaves nothing in the home or among the machine's
// temporary files. The tests run in a child process: what they write up to
// their very end (the destructors at exit, a crash) is removed too. A test
// program started by a test keeps the folders its parent run was given.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

constexpr const char* kRunFolderVariable = "LUMIVO_TEST_RUN_FOLDER";

volatile sig_atomic_t child = 0;

int RunTests(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

// Tests take rights away from folders: they are given back so that
// everything can go. Links are removed as links, never followed.
void Unlock(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code statusError;
    if (fs::is_directory(it->symlink_status(statusError))) Unlock(it->path());
  }
}

// A stop asked of the run (Ctrl+C, a time limit) goes to the tests, and
// the folders go once they have ended.
void PassOn(int signal) {
  if (child > 0) ::kill(child, signal);
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* given = std::getenv(kRunFolderVariable); given && *given) return RunTests(argc, argv);

  const char* temp = std::getenv("TMPDIR");
  std::string run = std::string(temp && *temp ? temp : "/tmp") + "/lumivo-test-XXXXXX";
  if (::mkdtemp(run.data()) == nullptr) {
    std::perror(("lumivo tests: cannot make " + run).c_str());
    return 1;
  }
  const std::string home = run + "/home", tmp = run + "/tmp";
  // As the machine's: the temporary folder open to every user (tests that
  // give up the rights of root work in it), sticky.
  if (::chmod(run.c_str(), 0755) != 0 || ::mkdir(home.c_str(), 0700) != 0 || ::mkdir(tmp.c_str(), 0700) != 0 ||
      ::chmod(tmp.c_str(), 01777) != 0) {
    std::perror(("lumivo tests: cannot make the folders in " + run).c_str());
    std::filesystem::remove_all(run);
    return 1;
  }
  ::setenv(kRunFolderVariable, run.c_str(), 1);
  ::setenv("LUMIVO_HOME", home.c_str(), 1);
  ::setenv("TMPDIR", tmp.c_str(), 1);
  // The libraries below the program keep files of their own in the home
  // (the sound server's and the session bus's): in the run's home too.
  ::setenv("HOME", home.c_str(), 1);
  for (const char* variable : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
    ::unsetenv(variable);

  std::fflush(nullptr);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) {
    std::perror("lumivo tests: fork");
    std::filesystem::remove_all(run);
    return 1;
  }
  if (pid == 0) {
    // Ended with this process if it is killed before it could end the tests.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(1);
    return RunTests(argc, argv);
  }
  child = pid;
  struct sigaction passOn {};
  passOn.sa_handler = PassOn;
  ::sigemptyset(&passOn.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::sigaction(signal, &passOn, nullptr);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  Unlock(run);
  std::error_code ec;
  std::filesystem::remove_all(run, ec);
  if (ec) std::fprintf(stderr, "lumivo tests: %s could not be removed: %s\n", run.c_str(), ec.message().c_str());
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) {
    // Ended as the tests were, for whoever started the run.
    const int signal = WTERMSIG(status);
    std::fprintf(stderr, "lumivo tests: the run ended on signal %d\n", signal);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
  }
  return 1;
}
