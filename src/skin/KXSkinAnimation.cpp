// The skin animators (state frames and hover fades) and the one thread that
// keeps their time.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "skin/ColorBlend.h"
#include "skin/KXSkinEngine.h"
#include "platform/rtl/Threads.h"
#include "platform/user/Windows.h"
#include "platform/vcl/Controls.h"

// ---- Animation -----------------------------------------------------------------------------------------
namespace {

DWORD SystemClock() { return GetTickCount(); }
std::atomic<TSkinClock> clock_{&SystemClock};
std::atomic<TSkinAnimatePoster> poster_{nullptr};
// A registered animator changed since the main thread last notified.
std::atomic<bool> changesPending{false};

// The notification rounds running on the main thread (a handler may pump
// messages, so rounds nest): copies of the list, in which an animator that
// leaves the thread meanwhile is blanked out.
std::vector<std::vector<TSkinAnimator*>*> notifyRounds;

void ForgetInNotifications(TSkinAnimator* animator) {
  for (std::vector<TSkinAnimator*>* round : notifyRounds)
    std::replace(round->begin(), round->end(), animator, static_cast<TSkinAnimator*>(nullptr));
}

void PostToApplication(UINT msg, WPARAM wParam) {
  if (TSkinAnimatePoster p = poster_.load()) {
    p(msg, wParam);
    return;
  }
  // No hook on the application window yet: the main thread's synchronisation
  // queue delivers the message to the same handler.
  TThread::Queue(nullptr, [msg, wParam]() { HandleSkinAnimateMessage(msg, wParam); });
}

}  // namespace

// The animators being ticked, and the thread that ticks them. The list is
// changed under the write lock, which also waits for a round of ticks
// running under the read lock: an animator removed is never ticked again.
class TSkinAnimatorThread : public TKXThread {
public:
  TSkinAnimatorThread() : TKXThread(true), event_(true, false) {}
  // Called once the thread has ended. Animators still in the list are let
  // go: starting again registers them with a new thread.
  ~TSkinAnimatorThread() override {
    TMREWWriteLock lock(lock_);
    for (TSkinAnimator* a : list_) a->registered_.store(false);
    list_.clear();
  }

  // False when the thread is ending (idle too long or terminated): the
  // caller then makes a new thread, so no animator waits on a dead one.
  bool Add(TSkinAnimator* a) {
    {
      TMREWWriteLock lock(lock_);
      if (ending_.load() || Terminated()) return false;
      list_.push_back(a);
      a->registered_.store(true);
    }
    if (Suspended()) Start();
    else event_.SetEvent();
    return true;
  }
  bool Ending() const { return ending_.load(); }
  void Remove(TSkinAnimator* a) {
    TMREWWriteLock lock(lock_);
    list_.erase(std::remove(list_.begin(), list_.end(), a), list_.end());
    a->registered_.store(false);
  }
  bool Contains(TSkinAnimator* a) {
    TMREWReadLock lock(lock_);
    return std::find(list_.begin(), list_.end(), a) != list_.end();
  }
  std::vector<TSkinAnimator*> Animators() {
    TMREWReadLock lock(lock_);
    return list_;
  }
  void Wake() { event_.SetEvent(); }
  void TickAll() {
    TMREWReadLock lock(lock_);
    for (TSkinAnimator* a : list_) {
      if (Terminated()) break;
      a->Tick();
    }
  }
  bool Empty() {
    TMREWReadLock lock(lock_);
    return list_.empty();
  }

protected:
  void Execute() override {
    try {
      while (!Terminated()) {
        while (!Terminated() && !Empty()) {
          TickAll();
          if (changesPending.load()) PostToApplication(WM_SKINANIMATE_TICK, 0);
          event_.WaitFor(50);  // also woken early on termination
          event_.ResetEvent();
        }
        if (Terminated()) break;
        event_.WaitFor(8000);
        // Idle too long: end. Decided under the write lock, so an animator
        // being added either made it in or sees the end and makes a new thread.
        bool idle;
        {
          TMREWWriteLock lock(lock_);
          idle = list_.empty();
          if (idle) ending_.store(true);
        }
        if (idle) break;
        event_.ResetEvent();
      }
    } catch (...) {
    }
    ending_.store(true);
  }

private:
  TMREWSync lock_;
  std::vector<TSkinAnimator*> list_;
  TEvent event_;
  std::atomic<bool> ending_{false};
};

namespace {

TSkinAnimatorThread* animatorThread = nullptr;  // main thread only

TSkinAnimatorThread* EnsureThread() {
  if (animatorThread && animatorThread->Ending()) {
    // It ends by itself; its animators were all gone. Make a fresh one.
    animatorThread->WaitFor();
    delete animatorThread;
    animatorThread = nullptr;
  }
  if (!animatorThread) animatorThread = new TSkinAnimatorThread();
  return animatorThread;
}

// The change notifications of the registered animators (main thread). A
// handler may free or start animators: each runs only while still registered.
void NotifyAll() {
  if (!animatorThread || !changesPending.exchange(false)) return;
  std::vector<TSkinAnimator*> round = animatorThread->Animators();
  notifyRounds.push_back(&round);
  struct Done {
    ~Done() { notifyRounds.pop_back(); }
  } done;
  for (TSkinAnimator*& a : round)
    if (a) a->Changed();
}

}  // namespace

void SetSkinAnimatorClock(TSkinClock clock) { clock_.store(clock ? clock : &SystemClock); }
DWORD SkinAnimatorNow() { return clock_.load()(); }
void SetSkinAnimatePoster(TSkinAnimatePoster poster) { poster_.store(poster); }

bool HandleSkinAnimateMessage(UINT msg, WPARAM wParam) {
  if (msg == WM_SKINANIMATE_TICK) {
    if (animatorThread && !animatorThread->Terminated()) NotifyAll();
    return false;
  }
  if (msg == WM_SKINANIMATE_CALL) {
    // Only an animator still registered: the message may outlive the one it names.
    auto* a = reinterpret_cast<TSkinAnimator*>(wParam);
    if (animatorThread && !animatorThread->Terminated() && a && animatorThread->Contains(a)) a->Changed();
    return false;
  }
  return false;
}

void TickSkinAnimators() {
  if (!animatorThread) return;
  animatorThread->TickAll();
  NotifyAll();
}

void FreeSkinAnimatorThread() {
  if (!animatorThread) return;
  try {
    animatorThread->Terminate();
    animatorThread->Wake();
    if (animatorThread->Suspended()) animatorThread->Start();
    animatorThread->WaitFor();
  } catch (...) {
  }
  delete animatorThread;
  animatorThread = nullptr;
}

TSkinAnimator::TSkinAnimator(void* target, bool active, TSkinAnimatorEvent onChange)
    : OnChange(std::move(onChange)), target_(target), active_(active) {}

TSkinAnimator::~TSkinAnimator() { Unregister(); }

void TSkinAnimator::SetActive(bool value) {
  if (value == active_) return;
  active_ = value;
  if (value) Start();
  else Unregister();
}

void TSkinAnimator::Start() {
  if (!animating_.load() || registered_.load()) return;
  if (!EnsureThread()->Add(this)) EnsureThread()->Add(this);
}

void TSkinAnimator::Unregister() {
  if (registered_.load() && animatorThread) animatorThread->Remove(this);
  registered_.store(false);
  ForgetInNotifications(this);
}

void TSkinAnimator::NotifyChange() {
  if (!animating_.load()) return;
  changePending_.store(true);
  // A registered animator is ticked by the thread: the main thread is woken
  // to notify. One not registered notifies at once (on the main thread).
  if (registered_.load()) changesPending.store(true);
  else Changed();
}

void TSkinAnimator::Changed() {
  if (changePending_.load() && OnChange) OnChange(this);
  changePending_.store(false);
}

void TSkinAnimator::Reset() { animating_.store(false); }

bool TSkinAnimator::Due(DWORD& lastTick, int delay) {
  const DWORD now = SkinAnimatorNow();
  if (static_cast<int>(now - lastTick) < delay) return false;
  lastTick = now;
  return true;
}

TSkinFrameAnimator::~TSkinFrameAnimator() { Unregister(); }

int TSkinFrameAnimator::FrameCount() const {
  std::lock_guard lock(state_);
  return frameCount_;
}

void TSkinFrameAnimator::SetState(TSkinItemState* state) {
  {
    std::lock_guard lock(state_);
    if (state) {
      frameCount_ = state->Animation.FrameCount;
      frameDelay_ = state->Animation.FrameDelay;
      // The first frame is shown for its whole delay; controls hand the state
      // over on every paint, so only a new start takes the time.
      if (frameCount_ > 1 && !animating_.load()) lastTick_ = SkinAnimatorNow();
      animating_.store(frameCount_ > 1);
    } else {
      animating_.store(false);
      frameIndex_.store(0);
      frameCount_ = 1;
    }
  }
  if (state && active_) Start();
}

bool TSkinFrameAnimator::SetFrameLocked(int index) {
  if (index == frameIndex_.load() || index < 0 || index >= frameCount_) return false;
  frameIndex_.store(index);
  return true;
}

void TSkinFrameAnimator::SetFrame(int index) {
  bool changed;
  {
    std::lock_guard lock(state_);
    changed = SetFrameLocked(index);
  }
  if (changed) NotifyChange();
}

void TSkinFrameAnimator::Tick() {
  bool changed = false;
  {
    std::lock_guard lock(state_);
    if (!animating_.load() || !Due(lastTick_, frameDelay_)) return;
    const int next = frameIndex_.load() + 1;
    changed = SetFrameLocked(next < frameCount_ ? next : 0);
  }
  if (changed) NotifyChange();
}

void TSkinFrameAnimator::Reset() {
  std::lock_guard lock(state_);
  TSkinAnimator::Reset();
  changePending_.store(false);
  frameIndex_.store(0);
}

TSkinFadeAnimator::TSkinFadeAnimator(void* target, bool active, TSkinAnimatorEvent onChange)
    : TSkinAnimator(target, active, std::move(onChange)),
      hotLook_(std::make_unique<TBitmap>()),
      normalLook_(std::make_unique<TBitmap>()) {
  hotLook_->SetPixelFormat(pf32bit);
  normalLook_->SetPixelFormat(pf32bit);
}

TSkinFadeAnimator::~TSkinFadeAnimator() {
  Unregister();
  ReleaseMemDC();
}

void TSkinFadeAnimator::ReleaseMemDC() {
  if (!memDC_) return;
  SelectObject(memDC_, memOld_);
  DeleteDC(memDC_);
  memDC_ = nullptr;
  memOld_ = nullptr;
}

// The look being left, with the look being entered blended over it at the
// current alpha, drawn into the paint rectangle.
void TSkinFadeAnimator::DrawBlend(TBitmap* leaving, TBitmap* entering) {
  const int w = paintRect_.Width(), h = paintRect_.Height();
  if (w <= 0 || h <= 0 || leaving->Width() != w || entering->Width() != w || leaving->Height() != h ||
      entering->Height() != h) {
    StretchDrawBitmapToDC(entering, realDC_, paintRect_);
    return;
  }
  TBitmap mix;
  mix.SetPixelFormat(pf32bit);
  mix.SetSize(w, h);
  CopyBitmapPixels(&mix, leaving);
  BlendBitmapMaster(&mix, entering, 0, 0, w, h, 0, 0, Alpha());
  SetBitmapAlpha(&mix, 255);
  StretchDrawBitmapToDC(&mix, realDC_, paintRect_);
}

bool TSkinFadeAnimator::BeginPaint(TCanvas* canvas, const TRect& rect) {
  if (!canvas) return true;
  canvas->Lock();
  realDC_ = canvas->Handle();
  canvas->Unlock();
  canvas_ = canvas;
  paintRect_ = rect;
  if (NeverAnimate) return true;
  if (!realDC_) return false;
  ReleaseMemDC();
  const int w = rect.Width(), h = rect.Height();
  if (hot_ != lastPaintedHot_ || needSnapshot_ || !animating_.load()) {
    if (w <= 0 || h <= 0) return true;
    TBitmap* look = hot_ ? hotLook_.get() : normalLook_.get();
    look->SetSize(w, h);
    SetBitmapAlpha(look, 0);
    memDC_ = CreateCompatibleDC(realDC_);
    if (!memDC_) return true;
    memOld_ = SelectObject(memDC_, look->Handle());
    BitBlt(memDC_, 0, 0, w, h, realDC_, rect.Left, rect.Top, SRCCOPY);
    SetWindowOrgEx(memDC_, rect.Left, rect.Top, nullptr);
    offscreen_ = true;
    canvas->Lock();
    canvas->SetHandle(memDC_);
    canvas->Unlock();
    return true;
  }
  if (animating_.load() && !hotLook_->Empty() && !normalLook_->Empty()) {
    TBitmap* leaving = fadingOut_ ? hotLook_.get() : normalLook_.get();
    TBitmap* entering = fadingOut_ ? normalLook_.get() : hotLook_.get();
    DrawBlend(leaving, entering);
    return false;
  }
  return true;
}

bool TSkinFadeAnimator::EndPaint(bool commit) {
  const bool hadDC = realDC_ != nullptr;
  if (hadDC && canvas_ && offscreen_) {
    canvas_->Lock();
    canvas_->SetHandle(realDC_);
    canvas_->Unlock();
  }
  ReleaseMemDC();
  if (commit && offscreen_ && realDC_) {
    TBitmap* painted = hot_ ? hotLook_.get() : normalLook_.get();
    SetBitmapAlpha(painted, 255);
    if (lastPaintedHot_ == hot_) {
      StretchDrawBitmapToDC(painted, realDC_, paintRect_);
    } else {
      TBitmap* leaving = hot_ ? normalLook_.get() : hotLook_.get();
      DrawBlend(leaving, painted);
    }
  }
  needSnapshot_ = false;
  lastPaintedHot_ = hot_;
  offscreen_ = false;
  realDC_ = nullptr;
  canvas_ = nullptr;
  return hadDC;
}

int TSkinFadeAnimator::StepCount() const {
  std::lock_guard lock(state_);
  return stepCount_;
}

Byte TSkinFadeAnimator::Alpha() const {
  std::lock_guard lock(state_);
  if (stepCount_ <= 0) return 255;
  return static_cast<Byte>(MulDiv(step_.load() + 1, 255, stepCount_));
}

void TSkinFadeAnimator::StopLocked() {
  if (!animating_.load()) return;
  animating_.store(false);
  step_.store(0);
  stepCount_ = 0;
  changePending_.store(false);
}

void TSkinFadeAnimator::Stop() {
  std::lock_guard lock(state_);
  StopLocked();
}

void TSkinFadeAnimator::Fade(bool in) {
  bool start;
  {
    std::lock_guard lock(state_);
    animating_.store(false);
    changePending_.store(false);
    stepCount_ = in ? FadeInSteps : FadeOutSteps;
    stepDelay_ = in ? FadeInDelay : FadeOutDelay;
    step_.store(0);
    lastTick_ = SkinAnimatorNow();
    animating_.store(true);
    start = stepCount_ > 0;
  }
  hot_ = in;
  fadingOut_ = !in;
  if (active_ && start) Start();
}

void TSkinFadeAnimator::UpdateState(bool enabled, bool hot, bool down, bool focused) {
  if (seen_ && (enabled != lastEnabled_ || down != lastDown_ || focused != lastFocused_)) {
    Stop();
  } else if (hot && !hot_) {
    Fade(true);
  } else if (!hot && hot_) {
    Fade(false);
  }
  seen_ = true;
  lastEnabled_ = enabled;
  lastDown_ = down;
  lastFocused_ = focused;
}

void TSkinFadeAnimator::UpdateHot(bool hot, bool flag1, bool flag2) { UpdateState(flag1, hot, flag2, false); }

void TSkinFadeAnimator::Tick() {
  bool changed = false;
  {
    std::lock_guard lock(state_);
    if (!animating_.load() || !Due(lastTick_, stepDelay_)) return;
    if (step_.load() < stepCount_ - 1) {
      step_.fetch_add(1);
      changed = true;
    } else {
      StopLocked();
    }
  }
  if (changed) NotifyChange();
}

TControlSkinFrameAnimator::TControlSkinFrameAnimator(TControl* control, bool active)
    : TSkinFrameAnimator(control, active, nullptr) {}

TControlSkinFrameAnimator::~TControlSkinFrameAnimator() { Unregister(); }

void TControlSkinFrameAnimator::Changed() {
  if (target_ && changePending_.load()) {
    static_cast<TControl*>(target_)->Invalidate();
    changePending_.store(false);
    return;
  }
  TSkinFrameAnimator::Changed();
}

TControlSkinFadeAnimator::TControlSkinFadeAnimator(TControl* control, bool active)
    : TSkinFadeAnimator(control, active, nullptr) {
  if (control && control->ComponentState().Contains(csDesigning)) {
    NeverAnimate = true;
    SetActive(false);
  }
}

TControlSkinFadeAnimator::~TControlSkinFadeAnimator() { Unregister(); }

void TControlSkinFadeAnimator::Changed() {
  if (changePending_.load() && target_) static_cast<TControl*>(target_)->Invalidate();
  changePending_.store(false);
}
