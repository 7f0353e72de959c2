// The GIF frame animation of the GDI+ object layer: the animators, their
// locked list, and the worker thread that counts time for them and wakes the
// main thread through its window.
#include <algorithm>
#include <cstring>
#include <optional>

#include "skin/GDIPOBJ.h"
#include "platform/user/Messages.h"
#include "platform/user/Windows.h"
#include "platform/vcl/Controls.h"

// ---- GIF frame animation -------------------------------------------------------------

namespace {

constexpr Int64 kTickMs = 50;              // one worker step
constexpr Integer kTickHundredths = 5;     // the same step in frame-delay units
constexpr Int64 kIdleMs = 8000;            // a worker without animations ends after this
constexpr int kMaxCatchUpTicks = 20;       // a worker that fell behind further starts afresh
constexpr Integer kZeroDelayHundredths = 10;  // a frame delay of 0 shows the frame this long

// Main-thread state: the worker, workers that ended and wait to be joined,
// and the dispatch of the worker's window procedure.
TGPAnimatorThread* animatorThread = nullptr;
std::vector<TGPAnimatorThread*> retiredThreads;
int dispatchDepth = 0;          // window procedure calls on the stack
bool releaseRequested = false;  // the worker is to go once they return
bool freeRequested = false;     // ... even with animations

// Where the WakeMainThread hook posts: the window of the worker that
// installed it.
std::atomic<HWND> wakeWindow{nullptr};

// Stops and joins the worker; from inside its window procedure, once that
// has returned. The reference is cleared first, so that synchronised calls
// run while joining see no worker.
void RetireWorker() {
  TGPAnimatorThread* thread = animatorThread;
  animatorThread = nullptr;
  if (!thread) return;
  if (dispatchDepth > 0)
    retiredThreads.push_back(thread);
  else
    delete thread;
}

// The worker goes when its list is empty, or always when forced. A handler
// running inside the worker's window procedure only asks for it: the list is
// being walked on the stack.
void ReleaseWorker(bool force) {
  if (!animatorThread) return;
  if (dispatchDepth > 0) {
    releaseRequested = true;
    freeRequested = freeRequested || force;
    return;
  }
  if (!force) {
    TGPImageList& list = animatorThread->List();
    TMREWReadLock reading(list.Lock());
    if (list.Count() != 0) return;
  }
  RetireWorker();
}

// After the outermost window procedure call: what the handlers asked for.
void AfterDispatch() {
  std::vector<TGPAnimatorThread*> retired;
  retired.swap(retiredThreads);
  for (TGPAnimatorThread* thread : retired) delete thread;
  if (releaseRequested) {
    bool force = freeRequested;
    releaseRequested = freeRequested = false;
    ReleaseWorker(force);
  }
}

// Runs the worker's window procedure; what its handlers ask of the worker
// happens once the outermost call has returned.
void CallWindowProcedure(TGPAnimatorThread* thread, TMessage& message) {
  ++dispatchDepth;
  try {
    thread->WndProc(message);
  } catch (...) {
    if (--dispatchDepth == 0) AfterDispatch();
    throw;
  }
  if (--dispatchDepth == 0) AfterDispatch();
}

// Queued by a worker that ended by itself: join it, unless it was replaced.
void ReapEndedWorker() {
  if (animatorThread && animatorThread->Ending()) RetireWorker();
}

bool IsFrameDimensionTime(const GUID& g) { return g == FrameDimensionTime; }

}  // namespace

TGPImageAnimator::TGPImageAnimator(TGPImage* image) : image_(image) {
  animated_ = CanAnimate(image);
  if (animated_) {
    frameCount_ = static_cast<Integer>(image->GetFrameCount(FrameDimensionTime));
    frameDelays_.assign(static_cast<size_t>(frameCount_), 0);
    TGPPropertyItem item;
    image->GetPropertyItem(PropertyTagFrameDelay, item);
    size_t needed = 4 * static_cast<size_t>(frameCount_);
    if (!item.Value.empty() && item.Length >= needed && item.Value.size() >= needed) {
      for (Integer i = 0; i < frameCount_; ++i) {
        std::int32_t delay;
        std::memcpy(&delay, item.Value.data() + 4 * static_cast<size_t>(i), 4);
        frameDelays_[static_cast<size_t>(i)] = delay == 0 ? kZeroDelayHundredths : delay;
      }
    }
  } else {
    frameCount_ = 1;
  }
  if (frameDelays_.empty()) frameDelays_.assign(static_cast<size_t>(frameCount_), 0);
}

TGPImageAnimator::~TGPImageAnimator() { animated_ = false; }

bool TGPImageAnimator::CanAnimate(TGPImage* image) {
  if (!image) return false;
  std::vector<GUID> dimensions = image->GetFrameDimensionsList();
  if (std::none_of(dimensions.begin(), dimensions.end(), IsFrameDimensionTime)) return false;
  return image->GetFrameCount(FrameDimensionTime) > 1;
}

bool TGPImageAnimator::Tick() {
  if (!image_ || !animated_) return false;
  Integer elapsed = elapsed_.load() + kTickHundredths;
  Integer current = currentFrame_.load();
  if (elapsed < frameDelays_[static_cast<size_t>(current)]) {
    elapsed_.store(elapsed);
    return false;
  }
  elapsed_.store(0);
  return SetFrame(current + 1 > frameCount_ - 1 ? 0 : current + 1);
}

bool TGPImageAnimator::SetFrame(Integer index) {
  if (index < 0 || index > frameCount_ - 1) index = 0;
  if (index == currentFrame_.load()) return false;
  currentFrame_.store(index);
  if (!animated_) return false;
  dirty_.store(true);  // after the frame: whoever takes the flag sees the frame
  return true;
}

void TGPImageAnimator::SelectFrame() {
  if (!image_ || !animated_) return;
  // Taken before the frame is read: a change the worker makes meanwhile sets
  // the flag again and is selected next time.
  if (!dirty_.exchange(false)) return;
  try {
    image_->SelectActiveFrame(FrameDimensionTime, static_cast<Cardinal>(currentFrame_.load()));
  } catch (...) {
  }
}

TGPImageAnimator* TGPImageAnimator::Animate(TGPImage* image, const TGPAnimateHandler& handler) {
  StopAnimate(image, handler);
  auto animator = std::make_unique<TGPImageAnimator>(image);
  if (!animator->Animated()) return nullptr;
  animator->handler_ = handler;
  // A worker that is ending refuses the animation and is replaced; a new
  // worker always takes it.
  for (;;) {
    if (animatorThread && animatorThread->Ending()) RetireWorker();
    if (!animatorThread) animatorThread = new TGPAnimatorThread();
    if (animatorThread->Add(animator.get())) return animator.release();
  }
}

void TGPImageAnimator::StopAnimate(TGPImage* image, const TGPAnimateHandler& handler) {
  if (!animatorThread) return;
  if (animatorThread->Remove(image, handler)) ReleaseWorker(false);
}

void TGPImageAnimator::FreeThread() {
  if (animatorThread) animatorThread->SetFreeOnTerminate(false);
  try {
    ReleaseWorker(true);
  } catch (...) {
  }
}

TGPAnimatorThread* TGPImageAnimator::Thread() { return animatorThread; }

// ---- TGPImageList ----------------------------------------------------------------------

TGPImageList::TGPImageList(bool ownsObjects) : ownsObjects_(ownsObjects) {}

TGPImageList::~TGPImageList() { Clear(); }

void TGPImageList::Notify(Pointer item, TListNotification action) {
  if (action == lnDeleted && ownsObjects_) delete static_cast<TGPImageAnimator*>(item);
}

void TGPImageList::Add(TGPImageAnimator* animator) {
  TMREWWriteLock writing(lock_);
  Remove(animator->Image(), animator->Handler(), true);
  TList::Add(animator);
}

void TGPImageList::Remove(TGPImage* image, const TGPAnimateHandler& handler, bool locked) {
  std::optional<TMREWWriteLock> writing;
  if (!locked) writing.emplace(lock_);
  for (int i = Count() - 1; i >= 0; --i) {
    TGPImageAnimator* animator = Items(i);
    if (animator->Image() == image && handler.Matches(animator->Handler())) Delete(i);
  }
}

void TGPImageList::Clear() {
  TMREWWriteLock writing(lock_);
  TList::Clear();
}

void TGPImageList::Update() {
  // Taken first: a frame that changes while the handlers run asks again.
  if (!updatePending_.exchange(false)) return;
  TMREWReadLock reading(lock_);
  // By index, counted afresh: a handler may stop or start animations.
  for (int i = 0; i < Count(); ++i) {
    TGPImageAnimator* animator = Items(i);
    if (!animator->Dirty() || !animator->Handler()) continue;
    animator->SelectFrame();
    TGPAnimateHandler handler = animator->Handler();
    handler(animator);
  }
}

// ---- TGPAnimatorThread -------------------------------------------------------------------

// The window belongs to the creating thread (the main thread); its messages
// reach WndProc through CallWindowProcedure, which defers what the handlers
// ask of the worker until they have returned.
TGPAnimatorThread::TGPAnimatorThread() : TThread(true), list_(std::make_unique<TGPImageList>(true)) {
  window_ = AllocateHWnd([this](TMessage& message) { CallWindowProcedure(this, message); });
  TWakeMainThreadProc none = nullptr;
  installedWake_ = WakeMainThread.compare_exchange_strong(none, &TGPAnimatorThread::Wake);
  if (installedWake_) wakeWindow.store(window_);
}

TGPAnimatorThread::~TGPAnimatorThread() {
  SetFreeOnTerminate(false);
  Terminate();
  Signal();
  if (!Suspended()) {
    // Synchronised calls run meanwhile; one that raises does not stop the wait.
    for (;;) {
      try {
        WaitFor();
        break;
      } catch (...) {
        if (Finished()) break;
      }
    }
  }
  if (installedWake_) {
    TWakeMainThreadProc mine = &TGPAnimatorThread::Wake;
    WakeMainThread.compare_exchange_strong(mine, nullptr);
    HWND own = window_;
    wakeWindow.compare_exchange_strong(own, nullptr);
  }
  DeallocateHWnd(window_);
  window_ = nullptr;
  list_.reset();
}

bool TGPAnimatorThread::Add(TGPImageAnimator* animator) {
  if (Terminated()) return false;
  {
    TMREWWriteLock writing(list_->Lock());
    // Decided under the lock the worker takes to end: either it sees this
    // animation and goes on, or it has ended and the caller starts a new one.
    if (ending_.load()) return false;
    // The first animation starts the ticks, counted from now.
    if (list_->Count() == 0) startedAt_.store(MessageClock().NowMs());
    list_->Add(animator);
  }
  signals_.fetch_add(1);
  if (Suspended())
    Start();
  else
    Signal();
  return true;
}

bool TGPAnimatorThread::Remove(TGPImage* image, const TGPAnimateHandler& handler) {
  if (Terminated() || !image) return false;
  TMREWWriteLock writing(list_->Lock());
  list_->Remove(image, handler, true);
  return list_->Count() == 0;
}

void TGPAnimatorThread::Wake() {
  if (HWND window = wakeWindow.load()) PostMessage(window, WM_NULL, 0, 0);
}

void TGPAnimatorThread::WndProc(TMessage& message) {
  message.Result = 0;
  if (message.Msg == WM_SKINANIMATE_TICK) {
    if (!Terminated()) list_->Update();
    return;
  }
  if (message.Msg == WM_NULL) CheckSynchronize();
  message.Result = DefWindowProc(window_, message.Msg, message.WParam, message.LParam);
}

void TGPAnimatorThread::PostToWindow(std::uint32_t msg) { PostMessage(window_, msg, 0, 0); }

void TGPAnimatorThread::Signal() {
  event_.SetEvent();
  // The worker sleeps in its message queue: a message wakes it.
  PostThreadMessage(ThreadID(), WM_NULL, 0, 0);
}

bool TGPAnimatorThread::HasAnimators() {
  TMREWReadLock reading(list_->Lock());
  return list_->Count() > 0;
}

void TGPAnimatorThread::TickAll() {
  bool changed = false;
  {
    TMREWReadLock reading(list_->Lock());
    for (int i = 0; i < list_->Count() && !Terminated(); ++i)
      if (list_->Items(i)->Tick()) changed = true;
  }
  if (changed) list_->SetUpdatePending(true);
}

bool TGPAnimatorThread::EndWhenStillIdle() {
  TMREWWriteLock writing(list_->Lock());
  const bool idle = list_->Count() == 0;
  if (idle) ending_.store(true);
  return idle;
}

void TGPAnimatorThread::Publish(Int64 idleUntil, std::uint64_t seen, bool stopped) {
  {
    std::lock_guard guard(servedMutex_);
    idleUntil_ = idleUntil;
    servedSignals_ = seen;
    stopped_ = stopped_ || stopped;
  }
  servedCond_.notify_all();
}

void TGPAnimatorThread::WaitCaughtUp() {
  if (Suspended()) return;
  Int64 now = MessageClock().NowMs();
  std::uint64_t signals = signals_.load();
  std::unique_lock guard(servedMutex_);
  servedCond_.wait(guard, [&] { return stopped_ || (idleUntil_ > now && servedSignals_ >= signals); });
}

// Sleeps in the thread's message queue until the deadline (message clock),
// a signal or the end; the thread timer wakes it when the clock gets there.
void TGPAnimatorThread::WaitUntil(Int64 deadline, std::uint64_t seen) {
  for (;;) {
    if (Terminated() || event_.WaitFor(0) == wrSignaled) return;
    Int64 now = MessageClock().NowMs();
    if (now >= deadline) return;
    Publish(deadline, seen, false);
    timerId_ = SetTimer(nullptr, timerId_, static_cast<UINT>(std::min<Int64>(deadline - now, kIdleMs)), nullptr);
    // The timer counts from the clock's time inside SetTimer: when the clock
    // moved since it was read, the timer may be late; look again.
    if (MessageClock().NowMs() != now) continue;
    WaitMessage();
    TMsg msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // Wake-ups and the timer: nothing to dispatch.
    }
  }
}

void TGPAnimatorThread::Execute() {
  TMsg msg;
  PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the queue the waits sleep in
  bool ticking = false, idle = false;
  Int64 nextTick = 0, idleDeadline = 0;
  try {
    while (!Terminated()) {
      event_.ResetEvent();
      // Read after the reset: an addition counted here is in the list below,
      // and a later one sets the event again.
      std::uint64_t seen = signals_.load();
      Int64 now = MessageClock().NowMs();
      Int64 deadline;
      if (HasAnimators()) {
        idle = false;
        if (!ticking) {
          ticking = true;
          nextTick = startedAt_.load() + kTickMs;
        }
        bool ticked = false;
        for (int n = 0; now >= nextTick && !Terminated(); ++n) {
          if (n == kMaxCatchUpTicks) {
            nextTick = now + kTickMs;
            break;
          }
          TickAll();
          ticked = true;
          nextTick += kTickMs;
        }
        if (ticked && !Terminated() && list_->UpdatePending()) PostToWindow(WM_SKINANIMATE_TICK);
        deadline = nextTick;
      } else {
        ticking = false;
        if (!idle) {
          idle = true;
          idleDeadline = now + kIdleMs;
        }
        if (now >= idleDeadline) {
          if (EndWhenStillIdle()) break;
          continue;  // an animation came in meanwhile
        }
        deadline = idleDeadline;
      }
      WaitUntil(deadline, seen);
    }
  } catch (...) {
    // Any failure ends the worker.
  }
  bool byItself = !Terminated();
  {
    TMREWWriteLock writing(list_->Lock());
    ending_.store(true);
  }
  // The main thread joins an ended worker (asked before the end is
  // published, so that whoever waits for the end finds the request queued);
  // a worker it stopped is being joined already.
  if (byItself) TThread::Queue(this, [] { ReapEndedWorker(); });
  Publish(MessageClock().NowMs(), signals_.load(), true);
}
