// Child processes: only absolute paths of installed programs start; output
// arrives line by line with the exit code; a stop ends the child and what it
// started; the data output can go to a descriptor of the caller, and the
// input come from one.
#include "platform/rtl/ChildProcess.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

TEST(ChildProcess, LinesAndExitCode) {
  const std::string sh = FindProgram("sh");
  ASSERT_FALSE(sh.empty());
  EXPECT_EQ(sh[0], '/');
  std::mutex lock;
  std::vector<std::string> lines;
  TChildProcess child;
  std::string error;
  // The argument is one word: a ";" in it is text, never a second command.
  ASSERT_TRUE(child.Start({sh, {"-c", "printf 'one\\ntwo\\rthree\\n'; echo err >&2; printf last; exit 3", "x;touch /tmp/never"}},
                          [&](const std::string& line) {
                            std::lock_guard<std::mutex> guard(lock);
                            lines.push_back(line);
                          },
                          error))
      << error;
  EXPECT_EQ(child.Wait(), 3);
  std::lock_guard<std::mutex> guard(lock);
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three", "err", "last"}));
}

TEST(ChildProcess, OnlyAbsoluteInstalledProgramsStart) {
  TChildProcess child;
  std::string error;
  for (const std::string program : {"sh", "./sh", "/nonexistent/tool", "/etc/hostname", ""}) {
    EXPECT_FALSE(child.Start({program, {}}, nullptr, error)) << program;
    EXPECT_FALSE(error.empty()) << program;
  }
  EXPECT_EQ(FindProgram("no-such-tool-here"), "");
  EXPECT_EQ(FindProgram("/bin/../bin/sh").empty(), false);
}

TEST(ChildProcess, StopEndsTheChildAndItsChildren) {
  const std::string sh = FindProgram("sh");
  TChildProcess child;
  std::string error;
  // The shell starts a second process that would hold the output open.
  ASSERT_TRUE(child.Start({sh, {"-c", "sleep 60 & sleep 60; wait"}}, nullptr, error)) << error;
  EXPECT_TRUE(child.Running());
  child.Stop();
  EXPECT_EQ(child.Wait(), -1) << "ended by a signal";
  EXPECT_FALSE(child.Running());
}

TEST(ChildProcess, DataOutputGoesToTheCallersDescriptor) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::vector<std::string> lines;
  TChildProcess child;
  std::string error;
  ASSERT_TRUE(child.Start({FindProgram("sh"), {"-c", "printf data; echo note >&2"}, std::string(), fds[1]},
                          [&](const std::string& line) { lines.push_back(line); }, error));
  close(fds[1]);
  EXPECT_EQ(child.Wait(), 0);
  char buffer[16] = {0};
  EXPECT_EQ(read(fds[0], buffer, sizeof buffer), 4);
  close(fds[0]);
  EXPECT_EQ(std::string(buffer), "data");
  EXPECT_EQ(lines, std::vector<std::string>{"note"});
}

TEST(ChildProcess, InputComesFromTheCallersDescriptorOrIsEmpty) {
  char name[] = "/tmp/lumivo-child-inXXXXXX";
  const int file = mkstemp(name);
  ASSERT_GE(file, 0);
  ASSERT_EQ(write(file, "one\ntwo\n", 8), 8);
  ASSERT_EQ(lseek(file, 0, SEEK_SET), 0);
  for (const bool given : {true, false}) {
    std::vector<std::string> lines;
    TChildProcess child;
    std::string error;
    ASSERT_TRUE(child.Start({FindProgram("cat"), {}, std::string(), -1, given ? file : -1},
                            [&](const std::string& line) { lines.push_back(line); }, error));
    EXPECT_EQ(child.Wait(), 0);
    const std::vector<std::string> expected = given ? std::vector<std::string>{"one", "two"} : std::vector<std::string>();
    EXPECT_EQ(lines, expected);
  }
  close(file);
  unlink(name);
}

}  // namespace
