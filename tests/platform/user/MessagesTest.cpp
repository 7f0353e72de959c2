#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/rtl/Threads.h"
#include "platform/user/Messages.h"

namespace {

// Runs body on a fresh thread that owns a message queue from the start, and
// hands out its id once the queue exists.
class QueueThread {
public:
  explicit QueueThread(std::function<void()> body) {
    thread_ = std::thread([this, body = std::move(body)] {
      TMsg m;
      PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE);  // makes the queue
      id_ = GetCurrentThreadId();
      ready_.SetEvent();
      body();
    });
    ready_.WaitFor();
  }
  ~QueueThread() { Join(); }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }
  TThreadID Id() const { return id_; }

private:
  TSimpleEvent ready_;
  TThreadID id_ = 0;
  std::thread thread_;
};

// Installs a fake clock for one test.
class FakeClockTest : public ::testing::Test {
protected:
  void SetUp() override { SetMessageClock(&clock_); }
  void TearDown() override { SetMessageClock(nullptr); }
  TFakeClock clock_{1000};
};

TEST(MessageQueue, PostedMessagesComeInOrderThenQuit) {
  TSimpleEvent posted;
  std::vector<TMsg> got;
  bool quitSeen = false;
  TMsg quit;
  QueueThread worker([&] {
    PostQuitMessage(7);  // asked for first, still retrieved after the posted ones
    posted.WaitFor();
    TMsg m;
    while (GetMessage(&m, nullptr, 0, 0)) got.push_back(m);
    quitSeen = true;
    quit = m;
  });
  for (UINT i = 1; i <= 3; ++i) EXPECT_TRUE(PostThreadMessage(worker.Id(), WM_USER + i, i * 10, -static_cast<LPARAM>(i)));
  posted.SetEvent();
  worker.Join();
  ASSERT_EQ(got.size(), 3u);
  for (UINT i = 0; i < 3; ++i) {
    EXPECT_EQ(got[i].message, WM_USER + 1 + i);
    EXPECT_EQ(got[i].wParam, (i + 1) * 10);
    EXPECT_EQ(got[i].lParam, -static_cast<LPARAM>(i + 1));
    EXPECT_EQ(got[i].hwnd, nullptr);
  }
  EXPECT_TRUE(quitSeen);
  EXPECT_EQ(quit.message, WM_QUIT);
  EXPECT_EQ(quit.wParam, 7u);
}

TEST(MessageQueue, PeekAndFilters) {
  TSimpleEvent posted, done;
  QueueThread worker([&] {
    posted.WaitFor();
    TMsg m;
    EXPECT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, WM_USER);
    EXPECT_TRUE(PeekMessage(&m, nullptr, WM_APP, WM_APP, PM_REMOVE));  // skips over WM_USER
    EXPECT_EQ(m.message, WM_APP);
    EXPECT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER);
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    done.SetEvent();
  });
  PostThreadMessage(worker.Id(), WM_USER, 0, 0);
  PostThreadMessage(worker.Id(), WM_APP, 0, 0);
  posted.SetEvent();
  done.WaitFor();
}

TEST(MessageQueue, PostingNeedsALiveQueue) {
  TThreadID gone = 0;
  std::thread([&] {
    TMsg m;
    PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE);
    gone = GetCurrentThreadId();
  }).join();
  EXPECT_FALSE(PostThreadMessage(gone, WM_USER, 0, 0));   // its thread ended
  EXPECT_FALSE(PostThreadMessage(0xFFFFFF, WM_USER, 0, 0));  // never existed
}

TEST(MessageQueue, ProcessMessagesStopsAtQuitWithItsCode) {
  int code = -1;
  QueueThread worker([&] {
    PostThreadMessage(GetCurrentThreadId(), WM_USER, 0, 0);
    PostQuitMessage(3);
    EXPECT_FALSE(ProcessMessages(&code));
    EXPECT_TRUE(ProcessMessages());  // nothing left
  });
  worker.Join();
  EXPECT_EQ(code, 3);
}

TEST(MessageQueue, SynchronizeWakesTheMainThreadsGetMessage) {
  ProcessMessages();  // leftovers of earlier tests
  bool ran = false;
  std::thread worker([&] { TThread::Synchronize(nullptr, [&] { ran = IsMainThread(); }); });
  TMsg m;
  while (!ran) {
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    DispatchMessage(&m);  // WM_NULL on the main thread runs the waiting calls
  }
  worker.join();
  EXPECT_TRUE(ran);
}

// ---- Timers -----------------------------------------------------------------------

std::vector<UINT_PTR>* firedIds = nullptr;
void RecordTimer(HWND, UINT msg, UINT_PTR id, DWORD) {
  EXPECT_EQ(msg, WM_TIMER);
  firedIds->push_back(id);
}

using Timers = FakeClockTest;

TEST_F(Timers, FireAsTimeAdvancesCoalescedAndStopWhenKilled) {
  std::vector<UINT_PTR> fired;
  firedIds = &fired;
  ProcessMessages();
  UINT_PTR id = SetTimer(nullptr, 0, 100, &RecordTimer);
  ASSERT_NE(id, 0u);
  ProcessMessages();
  clock_.Advance(99);
  ProcessMessages();
  EXPECT_TRUE(fired.empty());
  for (int i = 1; i <= 3; ++i) {
    clock_.Advance(i == 1 ? 1 : 100);
    ProcessMessages();
    EXPECT_EQ(fired.size(), static_cast<size_t>(i));
  }
  clock_.Advance(1000);  // ten periods late: still one WM_TIMER
  ProcessMessages();
  EXPECT_EQ(fired.size(), 4u);
  EXPECT_TRUE(KillTimer(nullptr, id));
  EXPECT_FALSE(KillTimer(nullptr, id));
  clock_.Advance(1000);
  ProcessMessages();
  EXPECT_EQ(fired, std::vector<UINT_PTR>(4, id));
  firedIds = nullptr;
}

TEST_F(Timers, IdsAreNewAndIntervalsHaveAFloor) {
  std::vector<UINT_PTR> fired;
  firedIds = &fired;
  UINT_PTR a = SetTimer(nullptr, 0, 0, &RecordTimer);
  UINT_PTR b = SetTimer(nullptr, 0, 50, &RecordTimer);
  EXPECT_NE(a, 0u);
  EXPECT_NE(a, b);
  clock_.Advance(USER_TIMER_MINIMUM);
  ProcessMessages();
  EXPECT_EQ(fired, std::vector<UINT_PTR>{a});
  KillTimer(nullptr, a);
  KillTimer(nullptr, b);
  firedIds = nullptr;
}

TEST_F(Timers, AdvancingTheClockWakesAWaitingLoop) {
  static TSimpleEvent* fired;
  TSimpleEvent firedEvent, armed;
  fired = &firedEvent;
  QueueThread worker([&] {
    SetTimer(nullptr, 0, 500, [](HWND, UINT, UINT_PTR, DWORD) { fired->SetEvent(); });
    armed.SetEvent();
    TMsg m;
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));  // blocks until the clock moves
    EXPECT_EQ(m.message, WM_TIMER);
    DispatchMessage(&m);
  });
  armed.WaitFor();
  clock_.Advance(500);
  EXPECT_EQ(firedEvent.WaitFor(), wrSignaled);
}

TEST_F(Timers, AForgedTimerMessageCallsNothing) {
  static int calls;
  calls = 0;
  TIMERPROC proc = [](HWND, UINT, UINT_PTR, DWORD) { ++calls; };
  TMsg forged{nullptr, WM_TIMER, 12345, reinterpret_cast<LPARAM>(proc), 0, {}};
  DispatchMessage(&forged);  // no such timer
  UINT_PTR id = SetTimer(nullptr, 0, 100, proc);
  forged.wParam = id + 1;
  DispatchMessage(&forged);  // the procedure of another timer id
  EXPECT_EQ(calls, 0);
  forged.wParam = id;
  DispatchMessage(&forged);
  EXPECT_EQ(calls, 1);
  KillTimer(nullptr, id);
}

// ---- Window messages -----------------------------------------------------------------

HWND const kWindow = reinterpret_cast<HWND>(0x1000);

class WindowDispatch : public ::testing::Test {
protected:
  static void Dispatch(HWND hwnd, TMessage& m) {
    EXPECT_EQ(hwnd, kWindow);
    seen.push_back(IsMainThread());
    m.Result = static_cast<LRESULT>(m.WParam + m.LParam);
  }
  void SetUp() override {
    seen.clear();
    SetWindowMessageDispatcher(&Dispatch);
  }
  void TearDown() override { SetWindowMessageDispatcher(nullptr); }
  static inline std::vector<bool> seen;
};

TEST_F(WindowDispatch, PostedWindowMessagesGoToTheDispatcherWithTheirResult) {
  TMsg m{kWindow, WM_USER, 2, 3, 0, {}};
  EXPECT_EQ(DispatchMessage(&m), 5);
  EXPECT_EQ(seen, std::vector<bool>{true});
}

TEST_F(WindowDispatch, MessagesSentFromAnotherThreadAreAnsweredByTheOwnersLoop) {
  ProcessMessages();
  std::atomic<bool> answered{false};
  LRESULT result = 0;
  std::thread sender([&] {
    result = SendMessageToThread(MainThreadID, kWindow, WM_USER, 40, 2);
    answered = true;
    PostThreadMessage(MainThreadID, WM_NULL, 0, 0);  // lets the loop below look again
  });
  while (!answered) HandleMessage();
  sender.join();
  EXPECT_EQ(result, 42);
  EXPECT_EQ(seen, std::vector<bool>{true});  // dispatched by the main thread
}

TEST_F(WindowDispatch, SendingToAThreadWithoutQueueGivesZero) {
  EXPECT_EQ(SendMessageToThread(0xFFFFFF, kWindow, WM_USER, 1, 1), 0);
  EXPECT_TRUE(seen.empty());
}

}  // namespace
