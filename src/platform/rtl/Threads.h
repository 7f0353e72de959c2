#pragma once
// Threads and their synchronisation: the platform's TThread with calls into
// the main thread (Synchronize, Queue), critical sections, events, the
// multi-read exclusive-write synchroniser and the interlocked operations.
#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/System.h"

LUMIVO_EXCEPTION_CLASS(EThread, Exception)

// ---- Thread identity ---------------------------------------------------------
// Thread ids are small numbers handed out by this library, never reused while
// the process runs (so a stale id never reaches a newer thread). Every thread
// gets one on first use; a TThread has its id from construction on.
using TThreadID = DWORD;
TThreadID GetCurrentThreadId();
// The thread that loaded the run-time library (the program's main thread).
extern const TThreadID MainThreadID;
bool IsMainThread();

// The processors this process may run on (its affinity, which a CPU set or
// taskset narrows), at least 1; the machine's count only where the affinity
// cannot be read. Sizes worker pools.
unsigned UsableProcessorCount();

// Moves the calling thread into the idle scheduling class: it runs on the
// processors no other thread of the machine wants, and gives its processor
// up at once to any other thread that wakes. For the rest of the thread's
// life: an unprivileged thread cannot leave that class. False where the
// system refuses it (the thread then runs on as before).
bool RunCurrentThreadWhenIdle();
// The calling thread went into that class through RunCurrentThreadWhenIdle.
bool CurrentThreadRunsWhenIdle();

// ---- Calls into the main thread -----------------------------------------------
using TThreadMethod = std::function<void()>;
class TThread;

// Runs the synchronised and queued calls that are waiting for the main thread
// and returns true when it ran any. Only the main thread runs them (elsewhere
// it returns false at once). TimeoutMs > 0 first waits that long for a call to
// arrive. An exception of a queued call propagates from here (the calls not
// yet run stay queued); an exception of a synchronised call goes back to the
// thread that is waiting in Synchronize.
bool CheckSynchronize(int timeoutMs = 0);
// True while calls wait for the main thread.
bool SynchronizePending();

// Called (from the calling thread) whenever a call for the main thread was
// queued, so that a main loop blocked waiting for messages wakes and runs
// CheckSynchronize. The message queue installs a hook that posts WM_NULL to
// the main thread; at most one wake-up is outstanding at a time.
using TWakeMainThreadProc = void (*)();
extern std::atomic<TWakeMainThreadProc> WakeMainThread;

// ---- TThread ---------------------------------------------------------------------
enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

// A thread running the virtual Execute. The OS thread exists from the
// constructor on but does not run Execute before Start.
//
// C++ cannot run a virtual Execute before the most derived constructor has
// finished, so CreateSuspended = false starts the thread in
// AfterConstruction(), which the creator calls once the object is complete.
//
// The thread procedure, in this order: (1) Execute unless Terminated is
// already set (an exception leaving it becomes FatalException); (2) the exit
// code from ReturnValue; (3) DoTerminate (an exception leaving it is
// dropped: descendants route it in their own DoTerminate); (4) Finished;
// (5) a waiting WaitFor wakes; (6) the object deletes itself when
// FreeOnTerminate is set at this moment (read after DoTerminate, so an
// OnTerminate handler may still change it); (7) the OS thread ends.
//
// Destroying a running thread terminates it and waits for it. By then the
// derived part of the object is already gone, so a descendant whose Execute
// uses its own members stops the thread first in its destructor
// (Terminate(); WaitFor();). A thread that was never started is ended
// without running anything.
class TThread : public TObject {
public:
  explicit TThread(bool createSuspended);  // EThread "Thread creation error: %s"
  ~TThread() override;

  void AfterConstruction();  // starts the thread unless it was created suspended
  // EThread "Cannot call Start on a running or suspended thread" when started twice.
  void Start();
  void Resume() { Start(); }
  bool Suspended() const { return !started_.load(); }

  void Terminate() { terminated_.store(true); }
  bool Terminated() const { return terminated_.load(); }
  bool Finished() const { return finished_.load(); }

  // Waits until the thread has finished and returns its exit code. On the main
  // thread it keeps running synchronised calls meanwhile, so a thread that
  // synchronises while it shuts down cannot deadlock. EThread when the thread
  // was never started or waits for itself (either would never return). Not
  // for a thread that may free itself (FreeOnTerminate) before it is asked.
  Integer WaitFor();

  // Runs Method in the main thread and waits for it; on the main thread it runs
  // directly. An exception of Method is raised again in the caller.
  static void Synchronize(TThread* thread, const TThreadMethod& method);
  void Synchronize(const TThreadMethod& method) { Synchronize(this, method); }
  // Runs Method in the main thread later, without waiting; on the main thread
  // it runs directly.
  static void Queue(TThread* thread, const TThreadMethod& method);
  void Queue(const TThreadMethod& method) { Queue(this, method); }
  // Drops the queued (not yet run) calls of a thread.
  static void RemoveQueuedEvents(TThread* thread);

  bool FreeOnTerminate() const { return freeOnTerminate_.load(); }
  void SetFreeOnTerminate(bool value) { freeOnTerminate_.store(value); }
  TThreadID ThreadID() const { return threadId_; }
  // Stored; applied to the OS thread as a scheduling hint where the system
  // allows it (raising the priority normally needs privileges).
  TThreadPriority Priority() const { return priority_.load(); }
  void SetPriority(TThreadPriority value);

  // The exception that left Execute, if any; FatalExceptionObject() is the
  // same exception when it is of the Exception family, else nil. Valid after
  // WaitFor (or in OnTerminate).
  std::exception_ptr FatalException() const { return fatalException_; }
  const Exception* FatalExceptionObject() const { return fatalExceptionObject_; }
  Integer ReturnValue() const { return returnValue_.load(); }

  // Runs in the main thread (through Synchronize) when the thread ends.
  TNotifyEvent OnTerminate;

protected:
  virtual void Execute() = 0;
  // Calls OnTerminate through Synchronize when it is assigned.
  virtual void DoTerminate();
  void SetReturnValue(Integer value) { returnValue_.store(value); }

private:
  static void ThreadProc(TThread* self);
  void EndUnstarted();
  void WaitUntilFinished();
  void ApplyPriority();

  std::mutex gateMutex_;  // the OS thread waits here until Start (or the end)
  std::condition_variable gateCond_;
  std::thread thread_;
  TThreadID threadId_;
  bool createSuspended_;
  std::atomic<bool> started_{false};
  std::atomic<bool> abandoned_{false};  // destroyed before it was started
  std::atomic<bool> terminated_{false};
  std::atomic<bool> finished_{false};
  std::atomic<bool> freeOnTerminate_{false};
  std::atomic<Integer> returnValue_{0};
  std::atomic<Integer> exitCode_{0};
  std::atomic<TThreadPriority> priority_{tpNormal};
  std::atomic<int> kernelTid_{0};
  std::exception_ptr fatalException_;
  const Exception* fatalExceptionObject_ = nullptr;
};

// ---- Locks and events --------------------------------------------------------------
constexpr DWORD INFINITE = 0xFFFFFFFF;
enum TWaitResult { wrSignaled, wrTimeout, wrAbandoned, wrError };

// Recursive, as the platform's critical section.
class TCriticalSection : public TObject {
public:
  void Enter() { mutex_.lock(); }
  void Leave() { mutex_.unlock(); }
  bool TryEnter() { return mutex_.try_lock(); }
  void Acquire() { Enter(); }
  void Release() { Leave(); }
  // For std::lock_guard and friends.
  void lock() { Enter(); }
  void unlock() { Leave(); }
  bool try_lock() { return TryEnter(); }

private:
  std::recursive_mutex mutex_;
};

class TEvent : public TObject {
public:
  // Manual reset: stays signalled until ResetEvent. Auto reset: one waiter
  // takes the signal and the event resets itself.
  explicit TEvent(bool manualReset = true, bool initialState = false)
      : manualReset_(manualReset), signaled_(initialState) {}
  void SetEvent();
  void ResetEvent();
  // Timeout in milliseconds (INFINITE waits without limit).
  TWaitResult WaitFor(DWORD timeout = INFINITE);

private:
  std::mutex mutex_;
  std::condition_variable cond_;
  bool manualReset_;
  bool signaled_;
};

// Manual reset, initially not signalled.
class TSimpleEvent : public TEvent {
public:
  TSimpleEvent() : TEvent(true, false) {}
};

// Many readers or one writer. The writer may take the write lock again and may
// read; a reader that asks to write gives up its read lock while it waits.
// BeginWrite returns false when another writer got in between (what was read
// may have changed). Waiting writers keep new readers out, except threads that
// already read.
class TMultiReadExclusiveWriteSynchronizer : public TObject {
public:
  void BeginRead();
  void EndRead();
  bool BeginWrite();
  void EndWrite();

private:
  std::mutex mutex_;
  std::condition_variable cond_;
  std::unordered_map<TThreadID, int> readDepth_;  // per reading thread
  int activeReaders_ = 0;                         // threads counted as readers
  TThreadID writer_ = 0;
  int writeDepth_ = 0;
  int waitingWriters_ = 0;
  unsigned writeSequence_ = 0;
};
using TMREWSync = TMultiReadExclusiveWriteSynchronizer;

// Holds a multi-read exclusive-write lock for one scope, to read or to write;
// it is given back when the scope is left, an exception included.
class TMREWReadLock {
public:
  explicit TMREWReadLock(TMREWSync& sync) : sync_(sync) { sync_.BeginRead(); }
  ~TMREWReadLock() { sync_.EndRead(); }
  TMREWReadLock(const TMREWReadLock&) = delete;
  TMREWReadLock& operator=(const TMREWReadLock&) = delete;

private:
  TMREWSync& sync_;
};

class TMREWWriteLock {
public:
  explicit TMREWWriteLock(TMREWSync& sync) : sync_(sync) { sync_.BeginWrite(); }
  ~TMREWWriteLock() { sync_.EndWrite(); }
  TMREWWriteLock(const TMREWWriteLock&) = delete;
  TMREWWriteLock& operator=(const TMREWWriteLock&) = delete;

private:
  TMREWSync& sync_;
};

// ---- Interlocked operations (results as the platform's) ------------------------------
Integer InterlockedIncrement(Integer& target);  // the new value
Integer InterlockedDecrement(Integer& target);  // the new value
Integer InterlockedExchange(Integer& target, Integer value);  // the old value
// Stores exchange when target equals comparand; returns the old value.
Integer InterlockedCompareExchange(Integer& target, Integer exchange, Integer comparand);
Pointer InterlockedExchangePointer(Pointer& target, Pointer value);
Pointer InterlockedCompareExchangePointer(Pointer& target, Pointer exchange, Pointer comparand);
