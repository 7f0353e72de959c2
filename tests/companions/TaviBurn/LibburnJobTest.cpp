// One libburn job at a time: a job ends only when every thread started for
// it has ended, even when the thread outlives the call that started it (as
// libburn's writing thread outlives the drive going idle) or hands over to a
// thread of its own. Stand-in threads play libburn's; they wait for the job's
// end to let them go, so the order is the test's, not the scheduler's.
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "companions/TaviBurn/LibburnJob.h"

namespace {

using taviburn::TLibburnJob;

// Held by the stand-in threads until released.
struct TGate {
  void Wait() {
    std::unique_lock<std::mutex> guard(lock);
    changed.wait(guard, [&] { return open; });
  }
  void Open() {
    std::lock_guard<std::mutex> guard(lock);
    open = true;
    changed.notify_all();
  }
  std::mutex lock;
  std::condition_variable changed;
  bool open = false;
};

// A thread left running after the call that starts it, as libburn leaves its
// own; handing over (when given) to a second one that it leaves behind.
void StartDetached(const std::shared_ptr<TGate>& gate, bool handsOver) {
  std::thread([gate, handsOver] {
    if (handsOver) {
      StartDetached(gate, false);
      return;
    }
    gate->Wait();
  }).detach();
}

class LibburnJobTest : public ::testing::Test {
protected:
  void SetUp() override { gate = std::make_shared<TGate>(); }
  void TearDown() override {
    gate->Open();  // nothing of a failed case is left waiting
    TLibburnJob::SetPause(nullptr);
  }
  std::shared_ptr<TGate> gate;
};

TEST_F(LibburnJobTest, EndsOnlyOnceTheThreadsStartedForItHaveEnded) {
  struct TCase {
    const char* what;
    int threads;
    bool handsOver;
  };
  const TCase cases[] = {
      {"libburn refused to start: no thread", 0, false},
      {"the writing thread, still running when the drive is idle", 1, false},
      {"two threads started by one call", 2, false},
      {"a thread that starts another and ends first", 1, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    gate = std::make_shared<TGate>();
    int pauses = 0;
    TLibburnJob::SetPause([&] {
      ++pauses;
      gate->Open();
    });
    {
      TLibburnJob job([&] {
        for (int i = 0; i < c.threads; ++i) StartDetached(gate, c.handsOver);
      });
      EXPECT_EQ(TLibburnJob::LiveThreads() > 0, c.threads > 0) << "the job's threads are known as its own";
    }
    EXPECT_EQ(TLibburnJob::LiveThreads(), 0) << "the job ended with a thread of it still running";
    if (c.threads > 0) {
      EXPECT_GE(pauses, 1) << "the end did not wait for the job's threads";
    }
  }
}

TEST_F(LibburnJobTest, AThreadTheCallerStartsIsNotTheJobs) {
  // The caller's own thread outlives the job: the job's end must not wait
  // for it (it would wait as long as the caller's thread lives).
  StartDetached(gate, false);
  TLibburnJob::SetPause([&] {
    ADD_FAILURE() << "the job waited for a thread that is not its own";
    gate->Open();
  });
  { TLibburnJob job([] {}); }
  EXPECT_EQ(TLibburnJob::LiveThreads(), 0);
}

}  // namespace
