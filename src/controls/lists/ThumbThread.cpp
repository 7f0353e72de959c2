#include "controls/lists/ThumbThread.h"

#include <algorithm>

#include "gdiplus/DecodeAbort.h"
#include "gdiplus/DecodeBudget.h"

std::atomic<int> TThumbThread::live_{0};

namespace {

// Milliseconds the worker pauses when it starts and after a wake-up in an
// ordinary view, so that a burst of paint requests collects in the queue
// and the last painted item is served first.
constexpr int kCollectMs = 5;

}  // namespace

TThumbThread::TThumbThread(IThumbOwner* owner) : TKXThread(true), owner_(owner) {
  ++live_;
  SetPriority(tpLower);
  SetFreeOnTerminate(true);
}

TThumbThread::~TThumbThread() { --live_; }

IThumbOwner* TThumbThread::Owner() {
  std::lock_guard lock(cond_.Mutex());
  return owner_;
}

bool TThumbThread::Enqueue(Pointer item, bool serveNext) {
  std::unique_lock lock(cond_.Mutex());
  if (ending_ || Terminated()) return false;
  if (item == current_ && current_ && !currentForgotten_) return true;
  if (std::find(queue_.begin(), queue_.end(), item) != queue_.end()) return true;
  if (serveNext)
    queue_.push_front(item);
  else
    queue_.push_back(item);
  delayMs_ = serveNext ? kCollectMs : 0;
  const bool start = Suspended();
  lock.unlock();
  // Woken on every request: the worker tests the queue under the lock before
  // it waits, so a request between its last look and its wait is not lost.
  if (start)
    Start();
  else
    cond_.NotifyAll();
  return true;
}

void TThumbThread::Request(TThumbThread*& worker, IThumbOwner* owner, Pointer item, bool serveNext) {
  if (worker && worker->Enqueue(item, serveNext)) return;
  if (worker) {
    // Past its decision to end: joined at once.
    TThumbThread* ending = worker;
    worker = nullptr;
    ending->Stop();
  }
  worker = new TThumbThread(owner);
  worker->Enqueue(item, serveNext);
}

bool TThumbThread::Waiting() {
  std::lock_guard lock(cond_.Mutex());
  return waiting_;
}

void TThumbThread::ClearQueue() {
  std::lock_guard lock(cond_.Mutex());
  queue_.clear();
}

void TThumbThread::Forget(Pointer item) {
  bool building;
  {
    std::lock_guard lock(cond_.Mutex());
    queue_.erase(std::remove(queue_.begin(), queue_.end(), item), queue_.end());
    building = item == current_;
    if (building) currentForgotten_ = true;
  }
  // A build waiting for its share of the decoding memory gives up now.
  if (building) CancelDecodeWaits();
}

std::deque<Pointer> TThumbThread::Queued() {
  std::lock_guard lock(cond_.Mutex());
  return queue_;
}

bool TThumbThread::Ending() {
  std::lock_guard lock(cond_.Mutex());
  return ending_ || Terminated();
}

void TThumbThread::Stop() {
  std::unique_lock lock(cond_.Mutex());
  Terminate();
  queue_.clear();
  owner_ = nullptr;
  if (inMainThreadStep_) {
    // The main thread is inside one of this worker's steps, which the
    // worker waits for: it cannot be joined here. It ends once the step
    // returns, without its list, and frees itself.
    OnTerminate = nullptr;
    SetFreeOnTerminate(true);
    lock.unlock();
    cond_.NotifyAll();
    CancelDecodeWaits();
    return;
  }
  SetFreeOnTerminate(false);
  lock.unlock();
  cond_.NotifyAll();
  // A build waiting for its share of the decoding memory (another large
  // picture decoding) would hold the join up until that one is done.
  CancelDecodeWaits();
  if (!Suspended()) WaitFor();
  delete this;
}

bool TThumbThread::BuildStopped() { return Terminated() || currentForgotten_ || !owner_; }

void TThumbThread::Sync(const TThreadMethod& step) {
  auto stopped = [this] { return BuildStopped(); };
  {
    std::lock_guard lock(cond_.Mutex());
    if (stopped()) throw EThumbBuildStopped();
  }
  bool ran = false;
  Synchronize([&] {
    {
      // Looked at again in the main thread: a stop or a deletion that came
      // while the call waited keeps the step from running.
      std::lock_guard lock(cond_.Mutex());
      if (stopped()) return;
      inMainThreadStep_ = true;
    }
    ran = true;
    struct Leave {
      TThumbThread* self;
      ~Leave() {
        std::lock_guard lock(self->cond_.Mutex());
        self->inMainThreadStep_ = false;
      }
    } leave{this};
    step();
  });
  std::lock_guard lock(cond_.Mutex());
  if (!ran || stopped()) throw EThumbBuildStopped();
}

bool TThumbThread::TakeNext(Pointer& item) {
  std::lock_guard lock(cond_.Mutex());
  if (Terminated() || queue_.empty() || !owner_) return false;
  item = queue_.front();
  queue_.pop_front();
  current_ = item;
  currentForgotten_ = false;
  return true;
}

void TThumbThread::FinishItem() {
  std::lock_guard lock(cond_.Mutex());
  current_ = nullptr;
  currentForgotten_ = false;
}

void TThumbThread::WaitDelay() {
  std::unique_lock lock(cond_.Mutex());
  if (delayMs_ > 0) cond_.WaitRealMs(lock, delayMs_, [this] { return Terminated(); });
}

void TThumbThread::Execute() {
  try {
    WaitDelay();
    while (!Terminated()) {
      int built = 0;
      Pointer item = nullptr;
      while (TakeNext(item)) {
        const Int64 started = TClockCondition::ClockNowMs();
        bool done = false;
        if (item) {
          if (IThumbOwner* owner = Owner()) {
            // A picture decoding for an item forgotten (or a worker
            // stopped) meanwhile stops where it is: the list may be waiting.
            const TDecodeAbortScope watch(
                [](void* self) {
                  auto* worker = static_cast<TThumbThread*>(self);
                  std::lock_guard lock(worker->cond_.Mutex());
                  return worker->BuildStopped();
                },
                this);
            try {
              owner->BuildThumb(*this, item);
              done = true;
            } catch (const EThumbBuildStopped&) {
              // forgotten or stopped: nothing of it is shown
            }
          }
        }
        bool forgotten;
        {
          std::lock_guard lock(cond_.Mutex());
          forgotten = currentForgotten_;
        }
        FinishItem();
        IThumbOwner* owner = Owner();
        if (!owner) break;
        if (!done || forgotten) continue;
        ++built;
        if (TClockCondition::ClockNowMs() - started > SlowItemMs) {
          owner->RedrawThumb(item);
          built = 0;
        } else if (built >= std::max(1, owner->ThumbsPerLine())) {
          owner->InvalidateThumbs();
          built = 0;
        }
      }
      if (IThumbOwner* owner = Owner()) owner->InvalidateThumbs();
      if (Terminated()) break;
      std::unique_lock lock(cond_.Mutex());
      waiting_ = true;
      const bool woken = cond_.WaitUntil(lock, TClockCondition::ClockNowMs() + IdleLifeMs,
                                         [this] { return Terminated() || !queue_.empty(); });
      waiting_ = false;
      if (!woken) {
        // Decided under the lock: a request from now on is refused and goes
        // to a new worker.
        ending_ = true;
        Terminate();
        break;
      }
      lock.unlock();
      WaitDelay();
    }
  } catch (...) {
    {
      std::lock_guard lock(cond_.Mutex());
      ending_ = true;
      queue_.clear();
    }
    // Shown by the main thread, never from here.
    TThread::Queue(nullptr, [error = std::current_exception()] {
      try {
        std::rethrow_exception(error);
      } catch (...) {
        HandleApplicationException(nullptr);
      }
    });
  }
  std::lock_guard lock(cond_.Mutex());
  ending_ = true;
}

void TThumbThread::DoTerminate() {
  if (!Owner()) return;
  Synchronize([this] {
    IThumbOwner* owner;
    {
      std::lock_guard lock(cond_.Mutex());
      owner = owner_;
      if (!owner) return;
      inMainThreadStep_ = true;
    }
    try {
      owner->ThumbWorkerEnded(this);
    } catch (...) {
      HandleApplicationException(this);
    }
    std::lock_guard lock(cond_.Mutex());
    inMainThreadStep_ = false;
  });
}
