#include "platform/rtl/Threads.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <memory>
#include <system_error>

// ---- Thread identity ---------------------------------------------------------

namespace {

std::atomic<TThreadID> nextThreadId{1};
thread_local TThreadID currentThreadId = 0;

TThreadID AllocateThreadId() { return nextThreadId.fetch_add(1); }

}  // namespace

TThreadID GetCurrentThreadId() {
  if (currentThreadId == 0) currentThreadId = AllocateThreadId();
  return currentThreadId;
}

// The library is loaded by the program's main thread before main() runs.
extern const TThreadID MainThreadID = GetCurrentThreadId();

bool IsMainThread() { return GetCurrentThreadId() == MainThreadID; }

std::atomic<TWakeMainThreadProc> WakeMainThread{nullptr};

// ---- Calls into the main thread -----------------------------------------------

namespace {

struct SyncCall {
  TThread* thread = nullptr;
  TThreadMethod method;
  bool synchronous = false;
  bool done = false;            // synchronous calls: set by the main thread
  std::exception_ptr error;     // synchronous calls: what the method raised
};

// One lock and one condition for everything the main thread and the waiting
// threads watch: calls arriving, synchronous calls done, threads finishing.
struct SyncState {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::shared_ptr<SyncCall>> calls;
  std::atomic<bool> wakePending{false};
};

// Never destroyed: detached threads may still finish while the process exits.
SyncState& Sync() {
  static SyncState* state = new SyncState;
  return *state;
}

void WakeMain(SyncState& sync) {
  if (sync.wakePending.exchange(true)) return;  // a wake-up is already on its way
  if (TWakeMainThreadProc hook = WakeMainThread.load()) hook();
}

void Enqueue(const std::shared_ptr<SyncCall>& call) {
  SyncState& sync = Sync();
  {
    std::lock_guard lock(sync.mutex);
    sync.calls.push_back(call);
  }
  sync.changed.notify_all();
  WakeMain(sync);
}

}  // namespace

bool CheckSynchronize(int timeoutMs) {
  if (!IsMainThread()) return false;
  SyncState& sync = Sync();
  // Cleared before looking, so a call queued from now on wakes the loop again.
  sync.wakePending.store(false);
  if (timeoutMs > 0) {
    std::unique_lock lock(sync.mutex);
    sync.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !sync.calls.empty(); });
  }
  bool ran = false;
  for (;;) {
    std::shared_ptr<SyncCall> call;
    {
      std::lock_guard lock(sync.mutex);
      if (sync.calls.empty()) break;
      call = std::move(sync.calls.front());
      sync.calls.pop_front();
    }
    ran = true;
    if (!call->synchronous) {
      call->method();  // an exception propagates; the rest stays queued
      continue;
    }
    try {
      call->method();
    } catch (...) {
      call->error = std::current_exception();
    }
    {
      std::lock_guard lock(sync.mutex);
      call->done = true;
    }
    sync.changed.notify_all();
  }
  return ran;
}

bool SynchronizePending() {
  SyncState& sync = Sync();
  std::lock_guard lock(sync.mutex);
  return !sync.calls.empty();
}

// Runs method at once on the main thread (answering nil); elsewhere hands
// it to the main thread's queue and answers the call.
std::shared_ptr<SyncCall> RunOrEnqueue(TThread* thread, const TThreadMethod& method, bool synchronous) {
  if (IsMainThread()) {
    method();
    return nullptr;
  }
  auto call = std::make_shared<SyncCall>();
  call->thread = thread;
  call->method = method;
  call->synchronous = synchronous;
  Enqueue(call);
  return call;
}

void TThread::Synchronize(TThread* thread, const TThreadMethod& method) {
  auto call = RunOrEnqueue(thread, method, true);
  if (!call) return;
  SyncState& sync = Sync();
  std::exception_ptr error;
  {
    std::unique_lock lock(sync.mutex);
    sync.changed.wait(lock, [&] { return call->done; });
    // Taken over here, so that the exception object ends in this thread
    // whichever thread lets go of the call last.
    error = std::move(call->error);
  }
  if (error) std::rethrow_exception(error);
}

void TThread::Queue(TThread* thread, const TThreadMethod& method) { RunOrEnqueue(thread, method, false); }

void TThread::RemoveQueuedEvents(TThread* thread) {
  SyncState& sync = Sync();
  std::lock_guard lock(sync.mutex);
  std::erase_if(sync.calls, [&](const std::shared_ptr<SyncCall>& c) { return !c->synchronous && c->thread == thread; });
}

// ---- TThread ---------------------------------------------------------------------

TThread::TThread(bool createSuspended) : threadId_(AllocateThreadId()), createSuspended_(createSuspended) {
  try {
    thread_ = std::thread(&TThread::ThreadProc, this);
  } catch (const std::system_error& e) {
    throw EThread(u"Thread creation error: %s", {SysErrorMessage(e.code().value())});
  }
}

TThread::~TThread() {
  // A thread being destroyed must not delete itself a second time.
  freeOnTerminate_.store(false);
  if (!started_.load()) {
    EndUnstarted();
  } else if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();  // FreeOnTerminate: the thread procedure deletes its own object
  } else {
    if (!finished_.load()) {
      Terminate();
      WaitUntilFinished();
    }
    if (thread_.joinable()) thread_.join();
  }
  RemoveQueuedEvents(this);
}

void TThread::AfterConstruction() {
  if (!createSuspended_) Start();
}

// Objects that a woken thread may destroy at once (a FreeOnTerminate thread,
// an event its waiter owns) are notified under their lock, so that the
// notifying thread is done with them when the waiter can run.
void TThread::Start() {
  std::lock_guard lock(gateMutex_);
  if (started_.load() || abandoned_.load()) throw EThread(u"Cannot call Start on a running or suspended thread");
  started_.store(true);
  gateCond_.notify_all();
}

void TThread::EndUnstarted() {
  {
    std::lock_guard lock(gateMutex_);
    abandoned_.store(true);
    gateCond_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
}

void TThread::WaitUntilFinished() {
  // Called from a destructor: an exception of a queued call cannot leave here,
  // and the wait must go on until the thread is done.
  for (;;) {
    try {
      WaitFor();
      return;
    } catch (...) {
      if (finished_.load()) return;
    }
  }
}

Integer TThread::WaitFor() {
  if (!started_.load()) throw EThread(u"Cannot wait for a thread that was never started");
  if (GetCurrentThreadId() == threadId_) throw EThread(u"A thread cannot wait for itself");
  SyncState& sync = Sync();
  if (IsMainThread()) {
    while (!finished_.load()) {
      CheckSynchronize();
      std::unique_lock lock(sync.mutex);
      sync.changed.wait(lock, [&] { return finished_.load() || !sync.calls.empty(); });
    }
  } else {
    std::unique_lock lock(sync.mutex);
    sync.changed.wait(lock, [&] { return finished_.load(); });
  }
  return exitCode_.load();
}

void TThread::DoTerminate() {
  if (OnTerminate) Synchronize([this] { OnTerminate(this); });
}

void TThread::SetPriority(TThreadPriority value) {
  priority_.store(value);
  ApplyPriority();
}

void TThread::ApplyPriority() {
  int tid = kernelTid_.load();
  if (tid == 0 || finished_.load()) return;
  static const int niceOf[] = {19, 10, 5, 0, -5, -10, -20};
  // Best effort: without privileges the system refuses to raise a priority.
  (void)setpriority(PRIO_PROCESS, static_cast<id_t>(tid), niceOf[priority_.load()]);
}

void TThread::ThreadProc(TThread* self) {
  currentThreadId = self->threadId_;
  {
    std::unique_lock lock(self->gateMutex_);
    self->gateCond_.wait(lock, [&] { return self->started_.load() || self->abandoned_.load(); });
    if (self->abandoned_.load()) return;  // destroyed before it was started: nothing runs
  }
  self->kernelTid_.store(static_cast<int>(gettid()));
  if (self->priority_.load() != tpNormal) self->ApplyPriority();

  if (!self->Terminated()) {
    try {
      self->Execute();
    } catch (...) {
      self->fatalException_ = std::current_exception();
      try {
        std::rethrow_exception(self->fatalException_);
      } catch (const Exception& e) {
        self->fatalExceptionObject_ = &e;  // lives as long as the exception_ptr
      } catch (...) {
      }
    }
  }
  self->exitCode_.store(self->returnValue_.load());
  try {
    self->DoTerminate();
  } catch (...) {
    // Dropped here; descendants that must report it do so in DoTerminate.
  }
  self->finished_.store(true);
  SyncState& sync = Sync();
  {
    std::lock_guard lock(sync.mutex);
  }
  sync.changed.notify_all();
  // Read only now: an OnTerminate handler may have changed it.
  if (self->freeOnTerminate_.load()) delete self;
}

// ---- TEvent ------------------------------------------------------------------------

void TEvent::SetEvent() {
  std::lock_guard lock(mutex_);
  signaled_ = true;
  if (manualReset_)
    cond_.notify_all();
  else
    cond_.notify_one();
}

void TEvent::ResetEvent() {
  std::lock_guard lock(mutex_);
  signaled_ = false;
}

TWaitResult TEvent::WaitFor(DWORD timeout) {
  std::unique_lock lock(mutex_);
  if (timeout == INFINITE) {
    cond_.wait(lock, [&] { return signaled_; });
  } else if (!cond_.wait_for(lock, std::chrono::milliseconds(timeout), [&] { return signaled_; })) {
    return wrTimeout;
  }
  if (!manualReset_) signaled_ = false;
  return wrSignaled;
}

// ---- TMultiReadExclusiveWriteSynchronizer ----------------------------------------------

void TMultiReadExclusiveWriteSynchronizer::BeginRead() {
  TThreadID me = GetCurrentThreadId();
  std::unique_lock lock(mutex_);
  auto it = readDepth_.find(me);
  if (it != readDepth_.end()) {
    ++it->second;  // already reading (and counted unless it writes)
    return;
  }
  if (writer_ == me) {
    readDepth_[me] = 1;  // the writer may read; not counted as a reader
    return;
  }
  cond_.wait(lock, [&] { return writer_ == 0 && waitingWriters_ == 0; });
  readDepth_[me] = 1;
  ++activeReaders_;
}

void TMultiReadExclusiveWriteSynchronizer::EndRead() {
  TThreadID me = GetCurrentThreadId();
  std::lock_guard lock(mutex_);
  auto it = readDepth_.find(me);
  if (it == readDepth_.end()) return;
  if (--it->second > 0) return;
  readDepth_.erase(it);
  if (writer_ != me) --activeReaders_;
  cond_.notify_all();
}

bool TMultiReadExclusiveWriteSynchronizer::BeginWrite() {
  TThreadID me = GetCurrentThreadId();
  std::unique_lock lock(mutex_);
  if (writer_ == me) {
    ++writeDepth_;
    return true;
  }
  unsigned sequence = writeSequence_;
  if (readDepth_.count(me)) {
    --activeReaders_;  // give up the read lock while waiting to write
    cond_.notify_all();
  }
  ++waitingWriters_;
  cond_.wait(lock, [&] { return writer_ == 0 && activeReaders_ == 0; });
  --waitingWriters_;
  writer_ = me;
  writeDepth_ = 1;
  bool untouched = writeSequence_ == sequence;
  ++writeSequence_;
  return untouched;
}

void TMultiReadExclusiveWriteSynchronizer::EndWrite() {
  TThreadID me = GetCurrentThreadId();
  std::lock_guard lock(mutex_);
  if (writer_ != me) return;
  if (--writeDepth_ > 0) return;
  writer_ = 0;
  if (readDepth_.count(me)) ++activeReaders_;  // still reading
  cond_.notify_all();
}

// ---- Interlocked operations ------------------------------------------------------------

Integer InterlockedIncrement(Integer& target) { return std::atomic_ref<Integer>(target).fetch_add(1) + 1; }

Integer InterlockedDecrement(Integer& target) { return std::atomic_ref<Integer>(target).fetch_sub(1) - 1; }

Integer InterlockedExchange(Integer& target, Integer value) { return std::atomic_ref<Integer>(target).exchange(value); }

Integer InterlockedCompareExchange(Integer& target, Integer exchange, Integer comparand) {
  std::atomic_ref<Integer>(target).compare_exchange_strong(comparand, exchange);
  return comparand;  // holds the old value either way
}

Pointer InterlockedExchangePointer(Pointer& target, Pointer value) {
  return std::atomic_ref<Pointer>(target).exchange(value);
}

Pointer InterlockedCompareExchangePointer(Pointer& target, Pointer exchange, Pointer comparand) {
  std::atomic_ref<Pointer>(target).compare_exchange_strong(comparand, exchange);
  return comparand;
}

namespace {
thread_local bool runsWhenIdle = false;
}

bool RunCurrentThreadWhenIdle() {
  const sched_param param{};
  if (sched_setscheduler(0, SCHED_IDLE, &param) != 0) return false;
  runsWhenIdle = true;
  return true;
}

bool CurrentThreadRunsWhenIdle() { return runsWhenIdle; }

unsigned UsableProcessorCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return unsigned(count);
  }
  return std::max(1u, std::thread::hardware_concurrency());
}
