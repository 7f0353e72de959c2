// One running program per user: a second process hands its project over to
// the first and ends; a killed first process leaves nothing that blocks the
// next start. The second processes are this test program itself, started
// again in a role (LUMIVO_SHELL_ROLE) that runs only its own child test.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "app/ChildProcess.h"
#include "app/SingleInstance.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/VclTestSupport.h"

namespace {

using testsupport::TEnvGuard;
using testsupport::TTempFolder;

using childtest::StartSelf;
using childtest::WaitExit;

const char* Role() {
  static const std::string role = childtest::Role();
  return role.c_str();
}

class SingleInstanceTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (*Role()) GTEST_SKIP() << "a child's role";
    vcltest::InstallHeadless(clock);
  }
  void TearDown() override {
    if (!*Role()) vcltest::RemoveHeadless();
  }
  TTempFolder folder{"lumivo-instance"};
  TEnvGuard home{"LUMIVO_HOME", folder.Path()};
  TFakeClock clock{1000};
};

}  // namespace

// ---- The children ----------------------------------------------------------------------------------
// A second start: hands LUMIVO_SHELL_ARG over; the exit code tells the result.
TEST(SingleInstanceChild, SecondStart) {
  if (std::string(Role()) != "second") GTEST_SKIP();
  const THandOverResult result =
      HandOverToRunningInstance(u"LumivoTest", UTF8ToString(std::getenv("LUMIVO_SHELL_ARG")));
  std::_Exit(10 + static_cast<int>(result));
}

// A first start that holds the lock and listens until it is killed.
TEST(SingleInstanceChild, Holder) {
  if (std::string(Role()) != "holder") GTEST_SKIP();
  TFakeClock clock{1000};
  vcltest::InstallHeadless(clock);
  auto lock = TInstanceLock::TryAcquire(u"LumivoTest");
  if (!lock || !lock->Listen([](const UnicodeString&) {})) std::_Exit(3);
  std::printf("ready\n");
  std::fflush(stdout);
  for (;;) pause();
}

// ---- The parent ------------------------------------------------------------------------------------
// A second start with a project, none, or a name that is no file: the running
// one always hears of it (to the front), and gets the path only for a file.
TEST_F(SingleInstanceTest, SecondStartHandsOverItsProjectAndEnds) {
  const std::string project = folder.Sub("My Project.kvr");
  testsupport::WriteBytes(project, "x");
  auto lock = TInstanceLock::TryAcquire(u"LumivoTest");
  ASSERT_TRUE(lock);
  std::vector<UnicodeString> received;
  ASSERT_TRUE(lock->Listen([&](const UnicodeString& path) { received.push_back(path); }));
  EXPECT_FALSE(TInstanceLock::TryAcquire(u"LumivoTest")) << "the lock is the process's own";

  struct Case {
    std::string argument;
    UnicodeString expected;
  };
  for (const Case& c : {Case{project, UTF8ToString(project)}, Case{"", u""}, Case{folder.Sub("none.kvr"), u""},
                        Case{folder.Path(), u""}}) {
    SCOPED_TRACE(c.argument);
    received.clear();
    int out = -1;
    const pid_t pid = StartSelf("second", "SingleInstanceChild.SecondStart", c.argument, out);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitExit(pid), 10 + static_cast<int>(THandOverResult::Delivered));
    close(out);
    // The request reaches the main thread through the message queue.
    for (int i = 0; i < 1000 && received.empty(); ++i) Application->ProcessMessages();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], c.expected);
  }
}

// Without a running instance a second start finds nobody and ends.
TEST_F(SingleInstanceTest, WithoutARunningInstanceTheHandOverFindsNobody) {
  EXPECT_EQ(HandOverToRunningInstance(u"LumivoTest", u""), THandOverResult::NoInstance);
}

// A killed instance's lock dies with it; the next start takes over its
// socket and answers second starts.
TEST_F(SingleInstanceTest, AKilledInstanceBlocksNothing) {
  int out = -1;
  const pid_t holder = StartSelf("holder", "SingleInstanceChild.Holder", "", out);
  ASSERT_GT(holder, 0);
  struct TGuard {
    pid_t pid;
    ~TGuard() {
      if (pid > 0) {
        kill(pid, SIGKILL);
        WaitExit(pid);
      }
    }
  } guard{holder};
  ASSERT_EQ(childtest::WaitForLine(out, "ready"), "ready");
  close(out);
  EXPECT_FALSE(TInstanceLock::TryAcquire(u"LumivoTest"));
  kill(holder, SIGKILL);
  EXPECT_EQ(WaitExit(holder), 128 + SIGKILL);
  guard.pid = 0;
  EXPECT_TRUE(std::filesystem::exists(UTF8Encode(InstanceSocketPath(u"LumivoTest")))) << "left behind";

  auto lock = TInstanceLock::TryAcquire(u"LumivoTest");
  ASSERT_TRUE(lock);
  int calls = 0;
  ASSERT_TRUE(lock->Listen([&](const UnicodeString&) { ++calls; }));
  const pid_t second = StartSelf("second", "SingleInstanceChild.SecondStart", "", out);
  EXPECT_EQ(WaitExit(second), 10 + static_cast<int>(THandOverResult::Delivered));
  close(out);
  for (int i = 0; i < 1000 && calls == 0; ++i) Application->ProcessMessages();
  EXPECT_EQ(calls, 1);
}

// Names become safe file names in the runtime folder.
TEST(InstanceFiles, NamesAreSafeFileNames) {
  struct Case {
    const char16_t* name;
    const char16_t* stem;
  };
  for (const Case& c : {Case{u"Lumivo", u"Lumivo"}, Case{u"../x", u".._x"}, Case{u"..", u"_.."},
                        Case{u"", u"_"}, Case{u"a b/c", u"a_b_c"}}) {
    EXPECT_EQ(InstanceFileStem(c.name), c.stem) << UTF8Encode(c.name);
  }
  EXPECT_EQ(InstanceFileStem(UnicodeString(100, u'x')).size(), 64u);
}
