#pragma once
// Helper programs (disc authoring and image tools) run as child processes:
// started directly with a fixed argument vector, never through a shell, by
// an absolute program path; their text output read line by line; stopped on
// request with everything they started.
//
// The child's standard error, and its standard output unless that goes to a
// descriptor of the caller's (a data stream), are read on a reader thread of
// the object, which calls OnLine for each line (a line ends at "\n" or
// "\r"; a last line without an end counts). Start, Stop and Wait belong to
// one thread; OnLine runs on the reader thread. The destructor stops a child
// still running and waits for it.
#include <sys/types.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

struct TChildOptions {
  TChildOptions(std::string program, std::vector<std::string> arguments, std::string workDir = std::string(),
                int stdoutFd = -1, int stdinFd = -1)
      : Program(std::move(program)), Arguments(std::move(arguments)), WorkDir(std::move(workDir)),
        StdoutFd(stdoutFd), StdinFd(stdinFd) {}

  std::string Program;                 // absolute path of the program file
  std::vector<std::string> Arguments;  // after the program's name
  std::string WorkDir;                 // empty: the current folder
  // A descriptor the child's standard output goes to (not read as lines);
  // -1: the output is read as lines with the errors.
  int StdoutFd = -1;
  // A descriptor the child reads as its standard input; -1: an empty input.
  int StdinFd = -1;
};

class TChildProcess {
public:
  using TLineProc = std::function<void(const std::string& line)>;

  TChildProcess() = default;
  ~TChildProcess();
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;

  // False with Error set (a sentence) when the program is not an absolute
  // path of an executable file or cannot be started.
  bool Start(const TChildOptions& Options, TLineProc OnLine, std::string& Error);
  // Waits for the child and its output to end: its exit code, or -1 when a
  // signal ended it (also after Stop).
  int Wait();
  // Asks the child and its descendants to end (SIGTERM), and forces them
  // (SIGKILL) when they have not after a few seconds. Any time after Start.
  void Stop();
  bool Running() const { return pid_ > 0 && !waited_; }
  pid_t Pid() const { return pid_; }

private:
  pid_t pid_ = -1;
  int outputFd_ = -1;
  bool waited_ = false;
  int status_ = -1;
  std::thread reader_;
};

// The absolute path of a program found in PATH (or Name itself when it is
// absolute and executable); empty when there is none.
std::string FindProgram(const std::string& Name);
