// Calls through pointers to member functions, made the way the view tests
// drive their commands: a table of commands run on an object the fixture
// holds. A compiler's instrumentation once read the fixture pointer from a
// slot written only for virtual targets, so a plain target jumped through
// whatever the stack held; the sanitizer build must run this cleanly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class TRecorder {
public:
  virtual ~TRecorder() = default;
  void Plain(int value) { calls.push_back("plain " + std::to_string(value)); }
  virtual void Virtual(int value) { calls.push_back("virtual " + std::to_string(value)); }
  std::vector<std::string> calls;
};

class TLoggingRecorder : public TRecorder {
public:
  void Virtual(int value) override { calls.push_back("override " + std::to_string(value)); }
};

class MemberPointerCallTest : public ::testing::Test {
protected:
  TLoggingRecorder recorder;
  TRecorder* target = &recorder;
};

TEST_F(MemberPointerCallTest, PlainAndVirtualTargetsReachTheHeldObject) {
  struct TCase {
    const char* name;
    void (TRecorder::*command)(int);
    int value;
    const char* call;
  };
  const TCase cases[] = {
      {"plain", &TRecorder::Plain, 1, "plain 1"},
      {"virtual", &TRecorder::Virtual, 2, "override 2"},
      {"plain again", &TRecorder::Plain, 3, "plain 3"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    target->calls.clear();
    (target->*c.command)(c.value);
    EXPECT_EQ(recorder.calls, std::vector<std::string>{c.call});
  }
}

}  // namespace
