#include <gtest/gtest.h>

#include <sched.h>
#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/rtl/Threads.h"
#include "platform/user/Messages.h"

namespace {

// A thread whose body is given by the test; flags what ran and when it is gone.
class LambdaThread : public TThread {
public:
  explicit LambdaThread(std::function<void(LambdaThread&)> body, TSimpleEvent* destroyed = nullptr)
      : TThread(true), body_(std::move(body)), destroyed_(destroyed) {}
  ~LambdaThread() override {
    Terminate();
    if (!Suspended() && !Finished() && !FreeOnTerminate()) WaitFor();
    if (destroyed_) destroyed_->SetEvent();
  }
  using TThread::SetReturnValue;
  std::atomic<bool> executed{false};

protected:
  void Execute() override {
    executed = true;
    if (body_) body_(*this);
  }

private:
  std::function<void(LambdaThread&)> body_;
  TSimpleEvent* destroyed_;
};

TEST(Threads, WorkerSynchronizesIntoAPumpedMainLoop) {
  ASSERT_TRUE(IsMainThread());
  int calls = 0;  // touched by the main thread only
  bool lastCallDone = false;
  std::vector<bool> onMain;
  LambdaThread t([&](LambdaThread& self) {
    EXPECT_FALSE(IsMainThread());
    for (int i = 0; i < 5; ++i) self.Synchronize([&] { onMain.push_back(IsMainThread()); ++calls; });
    self.Synchronize([&] { lastCallDone = true; });
    self.SetReturnValue(42);
  });
  t.Start();
  while (!lastCallDone) HandleMessage();
  EXPECT_EQ(t.WaitFor(), 42);
  EXPECT_EQ(calls, 5);
  EXPECT_EQ(onMain, std::vector<bool>(5, true));
  EXPECT_TRUE(t.Finished());
}

TEST(Threads, WaitForOnTheMainThreadRunsSynchronizedCallsInsteadOfDeadlocking) {
  int calls = 0;
  std::vector<TThreadID> terminatedBy;
  LambdaThread t([&](LambdaThread& self) {
    for (int i = 0; i < 3; ++i) self.Synchronize([&] { ++calls; });
    self.SetReturnValue(7);
  });
  t.OnTerminate = [&](TObject* sender) {
    EXPECT_EQ(sender, &t);
    terminatedBy.push_back(GetCurrentThreadId());
  };
  t.Start();
  EXPECT_EQ(t.WaitFor(), 7);  // no pumping here: WaitFor itself serves the calls
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(terminatedBy, std::vector<TThreadID>{MainThreadID});
}

TEST(Threads, TerminatedBeforeItStartsSkipsExecuteButEndsNormallyAndFreesItself) {
  TSimpleEvent destroyed;
  bool onTerminateRan = false;
  auto* t = new LambdaThread(nullptr, &destroyed);
  t->OnTerminate = [&](TObject* sender) {
    auto* self = static_cast<LambdaThread*>(sender);
    EXPECT_FALSE(self->executed.load());
    onTerminateRan = true;
  };
  t->SetFreeOnTerminate(true);
  t->Terminate();
  t->Start();
  while (!onTerminateRan) HandleMessage();
  EXPECT_EQ(destroyed.WaitFor(), wrSignaled);  // the thread deleted its own object
}

TEST(Threads, OnTerminateMayStillSwitchFreeOnTerminateOff) {
  bool onTerminateRan = false;
  LambdaThread t([](LambdaThread&) {});
  t.SetFreeOnTerminate(true);
  t.OnTerminate = [&](TObject*) {
    t.SetFreeOnTerminate(false);
    onTerminateRan = true;
  };
  t.Start();
  t.WaitFor();
  EXPECT_TRUE(onTerminateRan);  // and t is still ours to destroy
}

TEST(Threads, AnExceptionLeavingExecuteBecomesFatalException) {
  struct Case {
    std::function<void()> raise;
    const char* className;  // nil: not of the Exception family
    UnicodeString message;
  } cases[] = {
      {[] { throw EListError(Format(u"List index out of bounds (%d)", {3})); }, "EListError",
       u"List index out of bounds (3)"},
      {[] { throw Exception(u"plain"); }, "Exception", u"plain"},
      {[] { throw std::runtime_error("not ours"); }, nullptr, u""},
  };
  for (const Case& c : cases) {
    LambdaThread t([&](LambdaThread&) { c.raise(); });
    t.Start();
    t.WaitFor();
    ASSERT_TRUE(t.FatalException());
    const Exception* e = t.FatalExceptionObject();
    if (!c.className) {
      EXPECT_EQ(e, nullptr);
      continue;
    }
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->ClassName(), c.className);
    EXPECT_EQ(e->Message(), c.message);
  }
}

TEST(Threads, SynchronizeRaisesTheMethodsExceptionInTheCallingThread) {
  UnicodeString caught;
  LambdaThread t([&](LambdaThread& self) {
    try {
      self.Synchronize([] { throw EConvertError(u"bad value"); });
    } catch (const EConvertError& e) {
      caught = e.Message();
    }
  });
  t.Start();
  t.WaitFor();
  EXPECT_EQ(caught, u"bad value");
  EXPECT_FALSE(t.FatalException());
}

TEST(Threads, QueuedCallsRunLaterInOrderAndCanBeWithdrawn) {
  std::vector<int> ran;
  LambdaThread keep([&](LambdaThread& self) {
    self.Queue([&] { ran.push_back(1); });
    self.Queue([&] { ran.push_back(2); });
  });
  LambdaThread drop([&](LambdaThread& self) { self.Queue([&] { ran.push_back(99); }); });
  // Waited for from another thread, so that the main thread runs no call yet.
  auto waitElsewhere = [](TThread& t) { std::thread([&] { t.WaitFor(); }).join(); };
  drop.Start();
  waitElsewhere(drop);
  TThread::RemoveQueuedEvents(&drop);
  keep.Start();
  waitElsewhere(keep);
  EXPECT_TRUE(ran.empty());
  EXPECT_TRUE(CheckSynchronize());
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  EXPECT_FALSE(CheckSynchronize());
}

TEST(Threads, MisuseIsRefused) {
  LambdaThread never(nullptr);
  EXPECT_THROW(never.WaitFor(), EThread);

  LambdaThread t([](LambdaThread&) {});
  t.Start();
  EXPECT_THROW(t.Start(), EThread);
  t.WaitFor();
  EXPECT_THROW(t.Start(), EThread);
  EXPECT_FALSE(never.executed.load());
}

TEST(Threads, AfterConstructionStartsAThreadNotCreatedSuspended) {
  class Runner : public TThread {
  public:
    Runner() : TThread(false) {}
    ~Runner() override { WaitFor(); }
    std::atomic<bool> ran{false};

  protected:
    void Execute() override { ran = true; }
  };
  Runner r;
  EXPECT_TRUE(r.Suspended());
  r.AfterConstruction();
  r.WaitFor();
  EXPECT_TRUE(r.ran.load());
}

TEST(Events, ResetModes) {
  TEvent autoReset(false, false);
  EXPECT_EQ(autoReset.WaitFor(0), wrTimeout);
  autoReset.SetEvent();
  EXPECT_EQ(autoReset.WaitFor(0), wrSignaled);
  EXPECT_EQ(autoReset.WaitFor(0), wrTimeout);  // taken by the first waiter

  TSimpleEvent manual;
  manual.SetEvent();
  EXPECT_EQ(manual.WaitFor(0), wrSignaled);
  EXPECT_EQ(manual.WaitFor(INFINITE), wrSignaled);
  manual.ResetEvent();
  EXPECT_EQ(manual.WaitFor(0), wrTimeout);

  TEvent initiallySet(true, true);
  EXPECT_EQ(initiallySet.WaitFor(0), wrSignaled);
}

TEST(Events, AnEventReleasesAThreadWaitingForIt) {
  TEvent go(false, false);
  TSimpleEvent done;
  std::thread waiter([&] {
    EXPECT_EQ(go.WaitFor(), wrSignaled);
    done.SetEvent();
  });
  go.SetEvent();
  EXPECT_EQ(done.WaitFor(), wrSignaled);
  waiter.join();
}

TEST(Locks, CriticalSectionIsRecursiveAndExcludesOtherThreads) {
  TCriticalSection cs;
  cs.Enter();
  EXPECT_TRUE(cs.TryEnter());  // the owner may enter again
  auto tryFromOtherThread = [&] {
    bool got = false;
    std::thread other([&] {
      got = cs.TryEnter();
      if (got) cs.Leave();
    });
    other.join();
    return got;
  };
  EXPECT_FALSE(tryFromOtherThread());
  cs.Leave();
  EXPECT_FALSE(tryFromOtherThread());  // still held once
  cs.Leave();
  EXPECT_TRUE(tryFromOtherThread());
}

TEST(Locks, MultiReadExclusiveWriteKeepsWritersAlone) {
  TMultiReadExclusiveWriteSynchronizer sync;
  int value = 0;  // plain: the sanitizer build sees any unguarded access
  constexpr int kWriters = 4, kRounds = 2000;
  std::vector<std::thread> threads;
  for (int w = 0; w < kWriters; ++w) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        sync.BeginWrite();
        sync.BeginWrite();  // the writer may write again
        sync.BeginRead();   // and read
        int seen = value;
        value = seen + 1;
        sync.EndRead();
        sync.EndWrite();
        sync.EndWrite();
        sync.BeginRead();
        sync.BeginRead();  // readers nest
        EXPECT_GE(value, 1);
        sync.EndRead();
        sync.EndRead();
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(value, kWriters * kRounds);
}

TEST(Locks, ReadersShareAndAReaderMayAskToWrite) {
  TMultiReadExclusiveWriteSynchronizer sync;
  TSimpleEvent otherReading, mayLeave;
  std::thread other([&] {
    sync.BeginRead();
    otherReading.SetEvent();
    mayLeave.WaitFor();
    sync.EndRead();
  });
  otherReading.WaitFor();
  sync.BeginRead();  // does not wait for the other reader
  mayLeave.SetEvent();
  EXPECT_TRUE(sync.BeginWrite());  // promotion: waits for the other reader, no writer came between
  sync.EndWrite();
  sync.EndRead();
  other.join();
}

TEST(Interlocked, ResultsAsThePlatform) {
  Integer v = 5;
  EXPECT_EQ(InterlockedIncrement(v), 6);
  EXPECT_EQ(InterlockedDecrement(v), 5);
  EXPECT_EQ(InterlockedExchange(v, 9), 5);
  EXPECT_EQ(v, 9);
  EXPECT_EQ(InterlockedCompareExchange(v, 1, 8), 9);  // no match: unchanged
  EXPECT_EQ(v, 9);
  EXPECT_EQ(InterlockedCompareExchange(v, 1, 9), 9);
  EXPECT_EQ(v, 1);
  int a = 0, b = 0;
  Pointer p = &a;
  EXPECT_EQ(InterlockedCompareExchangePointer(p, &b, &a), &a);
  EXPECT_EQ(p, &b);
  EXPECT_EQ(InterlockedExchangePointer(p, nullptr), &b);
}

TEST(Interlocked, ConcurrentIncrementsAreNotLost) {
  Integer counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) InterlockedIncrement(counter);
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 40000);
}

}  // namespace

// Worker pools follow the processors the program may use (taskset, CPU sets),
// not the machine's count.
TEST(Threads, UsableProcessorsFollowTheAffinity) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ASSERT_EQ(sched_getaffinity(0, sizeof(allowed), &allowed), 0);
  EXPECT_EQ(UsableProcessorCount(), unsigned(CPU_COUNT(&allowed)));

  int first = 0;
  while (!CPU_ISSET(first, &allowed)) ++first;
  unsigned seen = 0;
  std::thread pinned([&] {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    if (sched_setaffinity(0, sizeof(one), &one) == 0) seen = UsableProcessorCount();
  });
  pinned.join();
  EXPECT_EQ(seen, 1u);
}
