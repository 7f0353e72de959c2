// The thumbnail worker: order of service, duplicates, the idle end on the
// fake message clock, forgetting items (their picture decodes stopped too),
// stopping from inside a build step and exceptions that escape the worker.
// Items are plain numbers; the served list is a recorder whose build can be
// held in the worker thread.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "controls/lists/ThumbThread.h"
#include "gdiplus/DecodeAbort.h"
#include "platform/user/Messages.h"

namespace {

Pointer Item(std::intptr_t n) { return reinterpret_cast<Pointer>(n); }

// Runs the main thread's calls until done() holds (fails after 20 s of real
// time, which only a hang reaches).
template <class Done>
bool PumpUntil(Done&& done) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    CheckSynchronize(2);
  }
  return true;
}

class Recorder : public IThumbOwner {
public:
  ~Recorder() override {
    if (worker) worker->Stop();
  }

  void BuildThumb(TThumbThread& w, Pointer item) override {
    {
      std::unique_lock lock(mutex);
      started.push_back(item);
      cond.notify_all();
      cond.wait(lock, [this] { return !holding; });
      // What a picture decoding here would see (it stops once this holds).
      decodeStopped.push_back(DecodeAborted());
    }
    w.Sync([this, item] {
      EXPECT_TRUE(IsMainThread());
      built.push_back(item);
      if (onBuilt) onBuilt(item);
    });
  }
  int ThumbsPerLine() override {
    if (throwInLine) throw Exception(u"broken view");
    return perLine;
  }
  void RedrawThumb(Pointer) override { ++redraws; }
  void InvalidateThumbs() override { ++invalidations; }
  void ThumbWorkerEnded(TThumbThread* w) override {
    EXPECT_TRUE(IsMainThread());
    ++ended;
    if (w == worker) worker = nullptr;
  }

  void Request(Pointer item, bool serveNext = true) { TThumbThread::Request(worker, this, item, serveNext); }
  void Hold() {
    std::lock_guard lock(mutex);
    holding = true;
  }
  void Release() {
    std::lock_guard lock(mutex);
    holding = false;
    cond.notify_all();
  }
  // Waits until the worker is holding in the build of the n-th item.
  void WaitStarted(size_t n) {
    std::unique_lock lock(mutex);
    cond.wait(lock, [&] { return started.size() >= n; });
  }

  TThumbThread* worker = nullptr;
  std::vector<Pointer> built;
  std::function<void(Pointer)> onBuilt;
  std::atomic<int> redraws{0}, invalidations{0};
  std::atomic<bool> throwInLine{false};
  int perLine = 100;
  int ended = 0;

  std::mutex mutex;
  std::condition_variable cond;
  std::vector<Pointer> started;
  std::vector<bool> decodeStopped;  // of each build started, once let go on
  bool holding = false;
};

class ThumbThreadTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetMessageClock(&clock);
    SetApplicationExceptionHandler([this](TObject*, std::exception_ptr error) {
      handledInMain = IsMainThread();
      try {
        std::rethrow_exception(error);
      } catch (const Exception& e) {
        handled = e.Message();
      } catch (...) {
        handled = u"?";
      }
    });
  }
  void TearDown() override {
    EXPECT_TRUE(PumpUntil([] { return TThumbThread::LiveWorkers() == 0; }));
    SetApplicationExceptionHandler(nullptr);
    SetMessageClock(nullptr);
  }

  TFakeClock clock{1000};
  UnicodeString handled;
  bool handledInMain = false;
};

TEST_F(ThumbThreadTest, ServesLastInFirstOutOrFirstInFirstOutIgnoringDuplicates) {
  struct Case {
    bool serveNext;
    std::vector<Pointer> order;
  };
  for (const Case& c : {Case{true, {Item(1), Item(4), Item(3), Item(2)}},
                        Case{false, {Item(1), Item(2), Item(3), Item(4)}}}) {
    SCOPED_TRACE(c.serveNext);
    auto* list = new Recorder;
    list->Hold();
    list->Request(Item(1), c.serveNext);
    list->WaitStarted(1);
    for (int n : {2, 3, 2, 4, 1, 3}) list->Request(Item(n), c.serveNext);  // 2 and 3 again, 1 being built
    EXPECT_EQ(list->worker->Queued().size(), 3u);
    list->Release();
    ASSERT_TRUE(PumpUntil([&] { return list->built.size() == 4; }));
    EXPECT_EQ(list->built, c.order);
    ASSERT_TRUE(PumpUntil([&] { return list->worker->Waiting(); }));
    EXPECT_GE(list->invalidations.load(), 1);
    delete list;
  }
}

TEST_F(ThumbThreadTest, RepaintsOncePerLineOfBuiltItems) {
  Recorder list;
  list.perLine = 2;
  list.Hold();
  list.Request(Item(1));
  list.WaitStarted(1);
  for (int n = 2; n <= 5; ++n) list.Request(Item(n));
  list.Release();
  ASSERT_TRUE(PumpUntil([&] { return list.worker->Waiting(); }));
  // Two full lines of two, then the empty queue.
  EXPECT_EQ(list.invalidations.load(), 3);
  EXPECT_EQ(list.redraws.load(), 0);
}

TEST_F(ThumbThreadTest, EndsAfterTwentyIdleSecondsOfTheClockAndTheNextRequestMakesANewWorker) {
  Recorder list;
  list.Request(Item(1));
  ASSERT_TRUE(PumpUntil([&] { return list.built.size() == 1 && list.worker->Waiting(); }));
  TThumbThread* first = list.worker;
  clock.Advance(TThumbThread::IdleLifeMs - 1);
  list.Request(Item(2));  // still the same worker
  ASSERT_TRUE(PumpUntil([&] { return list.built.size() == 2 && list.worker->Waiting(); }));
  EXPECT_EQ(list.worker, first);
  clock.Advance(TThumbThread::IdleLifeMs);
  ASSERT_TRUE(PumpUntil([&] { return list.ended == 1; }));
  EXPECT_EQ(list.worker, nullptr);
  list.Request(Item(3));
  ASSERT_TRUE(PumpUntil([&] { return list.built.size() == 3; }));
  EXPECT_NE(list.worker, nullptr);
}

TEST_F(ThumbThreadTest, ARequestAtTheMomentTheIdleTimeRunsOutIsStillBuilt) {
  for (int round = 0; round < 20; ++round) {
    Recorder list;
    list.Request(Item(1));
    ASSERT_TRUE(PumpUntil([&] { return list.built.size() == 1 && list.worker->Waiting(); }));
    clock.Advance(TThumbThread::IdleLifeMs);
    // Either the waking worker takes it or, having decided to end, refuses
    // it and a new worker builds it.
    list.Request(Item(2));
    ASSERT_TRUE(PumpUntil([&] { return list.built.size() == 2; })) << round;
    EXPECT_EQ(list.built.back(), Item(2));
  }
}

TEST_F(ThumbThreadTest, AForgottenItemLeavesTheQueueOrItsBuildAndItsDecodeStop) {
  Recorder list;
  list.Hold();
  list.Request(Item(1));
  list.WaitStarted(1);
  list.Request(Item(2));
  list.Request(Item(3));
  list.worker->Forget(Item(3));  // queued
  list.worker->Forget(Item(1));  // being built: its main-thread step never runs
  EXPECT_EQ(list.worker->Queued(), std::deque<Pointer>{Item(2)});
  list.Release();
  ASSERT_TRUE(PumpUntil([&] { return list.worker->Waiting(); }));
  EXPECT_EQ(list.built, std::vector<Pointer>{Item(2)});
  // A picture decoding for the forgotten item stops where it is.
  EXPECT_EQ(list.decodeStopped, (std::vector<bool>{true, false}));
  // A forgotten item may come again (a new item at the same address).
  list.Request(Item(1));
  ASSERT_TRUE(PumpUntil([&] { return list.built.size() == 2; }));
}

TEST_F(ThumbThreadTest, AnItemDeletedInItsOwnBuildStepStopsTheRestOfItsBuild) {
  struct TwoSteps : Recorder {
    int secondSteps = 0;
    void BuildThumb(TThumbThread& w, Pointer item) override {
      w.Sync([&] { worker->Forget(item); });  // the owner deletes the item here
      w.Sync([&] { ++secondSteps; });
    }
  } list;
  list.Request(Item(7));
  ASSERT_TRUE(PumpUntil([&] { return list.worker->Waiting(); }));
  EXPECT_EQ(list.secondSteps, 0);
  EXPECT_EQ(list.invalidations.load(), 1);  // the empty queue; no line, no redraw
  EXPECT_EQ(list.redraws.load(), 0);
}

TEST_F(ThumbThreadTest, DestroyingTheListInABuildStepLetsTheWorkerEndOnItsOwn) {
  auto* list = new Recorder;
  list->Request(Item(1));
  list->Request(Item(2));
  list->onBuilt = [list](Pointer) {
    // The view goes away while its worker waits for this step.
    delete list;
  };
  ASSERT_TRUE(PumpUntil([] { return TThumbThread::LiveWorkers() == 0; }));
}

TEST_F(ThumbThreadTest, StoppingAWaitingOrUnstartedWorkerReturnsOnceItHasEnded) {
  {
    Recorder list;
    list.Request(Item(1));
    ASSERT_TRUE(PumpUntil([&] { return list.worker->Waiting(); }));
  }  // the destructor stops it
  EXPECT_EQ(TThumbThread::LiveWorkers(), 0);
  (new TThumbThread(nullptr))->Stop();
  EXPECT_EQ(TThumbThread::LiveWorkers(), 0);
}

TEST_F(ThumbThreadTest, AnExceptionEscapingTheLoopIsShownByTheMainThreadAndEndsTheWorker) {
  Recorder list;
  list.throwInLine = true;
  list.Request(Item(1));
  ASSERT_TRUE(PumpUntil([&] { return list.ended == 1 && !handled.empty(); }));
  EXPECT_EQ(handled, u"broken view");
  EXPECT_TRUE(handledInMain);
  list.throwInLine = false;
  list.Request(Item(2));
  ASSERT_TRUE(PumpUntil([&] { return list.built.size() == 2; }));
}

}  // namespace
