#pragma once
// A condition variable whose timed waits follow the message clock (IClock in
// platform/user/Messages.h): a wait until a time of that clock ends when the
// clock gets there, also when the clock is a TFakeClock that a test steps
// (TFakeClock::Advance and SetMessageClock wake every waiter, which then
// looks at the clock again). For workers that wait for work with a time
// limit and must be testable without sleeping.
//
// The condition owns its mutex; waits and the state they test are guarded by
// it. An object registers itself with the clock from its constructor to its
// destructor (made and freed while no thread waits on it); a clock change
// takes the mutex of every registered condition before it wakes it, so a
// waiter either is waiting then or reads the new time afterwards: no wake-up
// is lost.
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/rtl/System.h"

class TClockCondition {
public:
  TClockCondition();
  ~TClockCondition();
  TClockCondition(const TClockCondition&) = delete;
  TClockCondition& operator=(const TClockCondition&) = delete;

  std::mutex& Mutex() { return mutex_; }
  // Wakes every waiter; call with or without the mutex held.
  void NotifyAll() { cond_.notify_all(); }

  // With lock holding Mutex(): waits until ready() is true or the message
  // clock reaches deadlineMs; returns ready().
  template <class Ready>
  bool WaitUntil(std::unique_lock<std::mutex>& lock, Int64 deadlineMs, Ready&& ready) {
    for (;;) {
      if (ready()) return true;
      const Int64 left = deadlineMs - ClockNowMs();
      if (left <= 0) return false;
      WaitFor(lock, left);
    }
  }
  // Waits until ready() is true or ms of real time passed (short pauses that
  // are no part of what tests step); returns ready().
  template <class Ready>
  bool WaitRealMs(std::unique_lock<std::mutex>& lock, Int64 ms, Ready&& ready) {
    return cond_.wait_for(lock, std::chrono::milliseconds(ms), ready);
  }
  // Waits until ready() is true, without a time limit.
  template <class Ready>
  void Wait(std::unique_lock<std::mutex>& lock, Ready&& ready) {
    cond_.wait(lock, ready);
  }

  // The message clock's time (milliseconds).
  static Int64 ClockNowMs();

private:
  // One wait of at most ms of real time; a clock change ends it early.
  void WaitFor(std::unique_lock<std::mutex>& lock, Int64 ms);

  std::mutex mutex_;
  std::condition_variable cond_;
};

// Called by the message clock when its time jumped (a fake clock stepped or
// another clock installed): wakes every TClockCondition.
void NotifyClockConditions();
