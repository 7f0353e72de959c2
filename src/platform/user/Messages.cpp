#include "platform/user/Messages.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/rtl/Threads.h"
#include "platform/user/ClockCondition.h"

namespace {

// ---- Clock -------------------------------------------------------------------------

class RealClock : public IClock {
public:
  Int64 NowMs() const override {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  }
};

IClock& RealClockInstance() {
  static IClock* clock = new RealClock;  // never destroyed: threads may outlive static destruction
  return *clock;
}

std::atomic<IClock*> installedClock{nullptr};

// ---- Queues -------------------------------------------------------------------------

struct Queue;

// A message sent from another thread; the sender waits on its own queue until
// done is set (under the sender queue's lock).
struct SentMessage {
  HWND hwnd = nullptr;
  UINT msg = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  LRESULT result = 0;
  bool done = false;
  std::shared_ptr<Queue> replyTo;
};

struct Timer {
  HWND hwnd;
  UINT_PTR id;
  UINT interval;
  TIMERPROC proc;
  Int64 due;  // message-clock time of the next WM_TIMER
};

struct InputEntry {
  TMsg msg;
  bool cooked = false;  // already turned into a window message
};

struct Queue {
  std::mutex mutex;
  std::condition_variable cond;
  std::deque<TMsg> posted;
  std::deque<InputEntry> input;
  bool inputHeld = false;            // the input waits unread (HoldInputEvents)
  TInputWaitRule waitRule = nullptr;  // which input events wait (SetInputWaitRule)
  IMessageSource* source = nullptr;  // only the owning thread reads or sets it
  int wakeFd = -1;                   // eventfd written on every notification while a source waits
  std::deque<std::shared_ptr<SentMessage>> sent;
  std::vector<Timer> timers;
  bool quitPending = false;
  int quitCode = 0;
  bool closed = false;
  ~Queue() {
    if (wakeFd >= 0) ::close(wakeFd);
  }
};

struct Registry {
  std::mutex mutex;
  std::unordered_map<TThreadID, std::shared_ptr<Queue>> queues;
};

Registry& Reg() {
  static Registry* registry = new Registry;  // never destroyed, as the clock
  return *registry;
}

std::atomic<UINT_PTR> nextTimerId{1};
std::atomic<TWindowMessageDispatcher> windowDispatcher{nullptr};
std::atomic<TInputTranslator> inputTranslator{nullptr};
std::atomic<TPaintQuery> paintQuery{nullptr};

// Wakes whoever waits on the queue: the condition, and the poll of a loop
// that also waits for its message source. Called without the queue's lock
// or with it; the wake descriptor lives as long as the queue.
void Notify(Queue& q) {
  q.cond.notify_all();
  int fd = __atomic_load_n(&q.wakeFd, __ATOMIC_ACQUIRE);
  if (fd >= 0) {
    uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(fd, &one, sizeof one);
  }
}

void Complete(const std::shared_ptr<SentMessage>& s, LRESULT result) {
  Queue& reply = *s->replyTo;
  {
    std::lock_guard lock(reply.mutex);
    s->result = result;
    s->done = true;
  }
  Notify(reply);
}

void CloseQueue(const std::shared_ptr<Queue>& q, TThreadID owner) {
  {
    std::lock_guard lock(Reg().mutex);
    Reg().queues.erase(owner);
  }
  std::deque<std::shared_ptr<SentMessage>> unanswered;
  {
    std::lock_guard lock(q->mutex);
    q->closed = true;
    unanswered.swap(q->sent);
    q->timers.clear();
    q->input.clear();
    q->source = nullptr;
  }
  for (auto& s : unanswered) Complete(s, 0);
}

// The calling thread's queue, made on first use and closed when the thread ends.
struct QueueHolder {
  std::shared_ptr<Queue> queue;
  TThreadID owner = 0;
  ~QueueHolder() {
    if (queue) CloseQueue(queue, owner);
  }
};
thread_local QueueHolder ownQueue;

std::shared_ptr<Queue> FindQueue(TThreadID id) {
  std::lock_guard lock(Reg().mutex);
  auto it = Reg().queues.find(id);
  return it == Reg().queues.end() ? nullptr : it->second;
}

bool PostTo(Queue& q, const TMsg& msg) {
  {
    std::lock_guard lock(q.mutex);
    if (q.closed) return false;
    q.posted.push_back(msg);
  }
  Notify(q);
  return true;
}

Queue& OwnQueue() {
  if (!ownQueue.queue) {
    ownQueue.queue = std::make_shared<Queue>();
    ownQueue.owner = GetCurrentThreadId();
    {
      std::lock_guard lock(Reg().mutex);
      Reg().queues[ownQueue.owner] = ownQueue.queue;
    }
    // A wake-up posted before the main thread had a queue was lost; calls that
    // are already waiting get one now.
    if (IsMainThread() && SynchronizePending()) PostTo(*ownQueue.queue, TMsg{nullptr, WM_NULL, 0, 0, GetTickCount(), {}});
  }
  return *ownQueue.queue;
}

void WakeMainByMessage() { PostThreadMessage(MainThreadID, WM_NULL, 0, 0); }

[[maybe_unused]] const bool wakeHookInstalled = [] {
  WakeMainThread.store(&WakeMainByMessage);
  return true;
}();

bool Passes(HWND filter, UINT min, UINT max, HWND hwnd, UINT msg) {
  if (filter != nullptr && filter != hwnd) return false;
  return (min == 0 && max == 0) || (msg >= min && msg <= max);
}

LRESULT DispatchToWindow(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TWindowMessageDispatcher dispatcher = windowDispatcher.load();
  if (!dispatcher) return 0;
  TMessage m{msg, wParam, lParam, 0};
  dispatcher(hwnd, m);
  return m.Result;
}

// Dispatches the messages sent to this thread; the lock is released around
// each dispatch.
void ProcessSent(Queue& q, std::unique_lock<std::mutex>& lock) {
  while (!q.sent.empty()) {
    std::shared_ptr<SentMessage> s = std::move(q.sent.front());
    q.sent.pop_front();
    lock.unlock();
    LRESULT result = 0;
    try {
      result = DispatchToWindow(s->hwnd, s->msg, s->wParam, s->lParam);
    } catch (...) {
      Complete(s, 0);  // the sender must not wait for ever
      lock.lock();
      throw;
    }
    Complete(s, result);
    lock.lock();
  }
}

Timer* DueTimer(Queue& q, Int64 now, HWND hwnd, UINT min, UINT max) {
  Timer* best = nullptr;
  for (Timer& t : q.timers)
    if (t.due <= now && Passes(hwnd, min, max, t.hwnd, WM_TIMER) && (!best || t.due < best->due)) best = &t;
  return best;
}

bool PassesRange(UINT min, UINT max, UINT lo, UINT hi) { return (min == 0 && max == 0) || (min <= hi && max >= lo); }

// Whether the range can take a message made from input: non-client and
// client mouse messages, key messages, hover and leave notifications.
bool RangeTakesInput(UINT min, UINT max) {
  return PassesRange(min, max, 0x00A0, 0x00AD) || PassesRange(min, max, 0x0100, 0x0109) ||
         PassesRange(min, max, 0x0200, 0x020E) || PassesRange(min, max, 0x02A0, 0x02A3);
}

// Takes (or, without remove, copies) the next input message. Raw events are
// translated one by one as they are reached, outside the lock; the translated
// message replaces the event so that it is translated only once.
bool RetrieveInput(Queue& q, std::unique_lock<std::mutex>& lock, TMsg* out, HWND hwnd, UINT min, UINT max,
                   bool remove) {
  if (!RangeTakesInput(min, max) || q.inputHeld) return false;
  for (size_t i = 0; i < q.input.size();) {
    if (q.waitRule && q.waitRule(q.input[i].msg, q.input[i].cooked)) {
      ++i;
      continue;
    }
    if (!q.input[i].cooked) {
      TMsg m = q.input[i].msg;
      q.input.erase(q.input.begin() + static_cast<std::ptrdiff_t>(i));
      TInputTranslator translate = inputTranslator.load();
      lock.unlock();
      bool keep = true;
      try {
        keep = translate ? translate(m) : true;
      } catch (...) {
        lock.lock();
        throw;
      }
      lock.lock();
      if (!keep) continue;
      i = std::min(i, q.input.size());  // FlushInputEvents may have run meanwhile
      q.input.insert(q.input.begin() + static_cast<std::ptrdiff_t>(i), InputEntry{m, true});
    }
    const TMsg& m = q.input[i].msg;
    if (Passes(hwnd, min, max, m.hwnd, m.message)) {
      *out = m;
      if (remove) q.input.erase(q.input.begin() + static_cast<std::ptrdiff_t>(i));
      return true;
    }
    ++i;
  }
  return false;
}

// Serves the thread's message source, outside the lock.
void PumpSource(Queue& q, std::unique_lock<std::mutex>& lock) {
  IMessageSource* source = q.source;
  if (!source) return;
  lock.unlock();
  try {
    source->Pump();
  } catch (...) {
    lock.lock();
    throw;
  }
  lock.lock();
}

bool AskPaint(std::unique_lock<std::mutex>& lock, TMsg* out, HWND hwnd, UINT min, UINT max) {
  TPaintQuery query = paintQuery.load();
  if (!query || !Passes(nullptr, min, max, nullptr, 0x000F /* WM_PAINT */)) return false;
  lock.unlock();
  bool found = false;
  try {
    found = query(hwnd, out);
  } catch (...) {
    lock.lock();
    throw;
  }
  lock.lock();
  return found;
}

// Takes (or, without remove, copies) the next message; the lock is held but
// released around the input translation and the paint query.
bool RetrievePosted(Queue& q, TMsg* out, HWND hwnd, UINT min, UINT max, bool remove) {
  for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
    if (!Passes(hwnd, min, max, it->hwnd, it->message)) continue;
    *out = *it;
    if (remove) q.posted.erase(it);
    return true;
  }
  return false;
}

bool Retrieve(Queue& q, std::unique_lock<std::mutex>& lock, TMsg* out, HWND hwnd, UINT min, UINT max, bool remove) {
  if (RetrievePosted(q, out, hwnd, min, max, remove)) return true;
  if (RetrieveInput(q, lock, out, hwnd, min, max, remove)) return true;
  // Translating input may have posted messages (leave notifications).
  if (RetrievePosted(q, out, hwnd, min, max, remove)) return true;
  if (q.quitPending && ((min == 0 && max == 0) || (WM_QUIT >= min && WM_QUIT <= max))) {
    *out = TMsg{nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, GetTickCount(), {}};
    if (remove) q.quitPending = false;
    return true;
  }
  if (AskPaint(lock, out, hwnd, min, max)) return true;
  Int64 now = MessageClock().NowMs();
  if (Timer* t = DueTimer(q, now, hwnd, min, max)) {
    *out = TMsg{t->hwnd, WM_TIMER, t->id, reinterpret_cast<LPARAM>(t->proc), static_cast<DWORD>(now), {}};
    // One WM_TIMER per period however late the loop is: the next one is due an
    // interval after this one was taken.
    if (remove) t->due = now + t->interval;
    return true;
  }
  return false;
}

// Whether an input event may be read now (lock held).
bool InputReadable(const Queue& q) {
  if (q.inputHeld) return false;
  if (!q.waitRule) return !q.input.empty();
  return std::any_of(q.input.begin(), q.input.end(),
                     [&](const InputEntry& e) { return !q.waitRule(e.msg, e.cooked); });
}

bool AnyWaiting(Queue& q) {
  return !q.posted.empty() || !q.sent.empty() || InputReadable(q) || q.quitPending ||
         DueTimer(q, MessageClock().NowMs(), nullptr, 0, 0) != nullptr;
}

// Waits for a notification or the next timer's due time; the caller checks
// again afterwards (a real-time wait under a fake clock merely wakes early).
void WaitLocked(Queue& q, std::unique_lock<std::mutex>& lock) {
  Int64 delay = -1;  // for ever
  if (!q.timers.empty()) {
    Int64 due = q.timers.front().due;
    for (const Timer& t : q.timers) due = std::min(due, t.due);
    delay = due - MessageClock().NowMs();
    if (delay <= 0) return;
  }
  int sourceFd = q.source ? q.source->WaitFd() : -1;
  if (sourceFd >= 0 && q.source->HasPending()) return;  // the next round pumps them
  if (sourceFd >= 0 && q.wakeFd >= 0) {
    // Waits on both the source and the queue's own notifications.
    int wakeFd = q.wakeFd;
    lock.unlock();
    pollfd fds[2] = {{sourceFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    int timeout = delay < 0 ? -1 : static_cast<int>(std::min<Int64>(delay, 1 << 30));
    ::poll(fds, 2, timeout);
    if (fds[1].revents & POLLIN) {
      uint64_t count;
      [[maybe_unused]] auto n = ::read(wakeFd, &count, sizeof count);
    }
    lock.lock();
    return;
  }
  if (delay < 0)
    q.cond.wait(lock);
  else
    q.cond.wait_for(lock, std::chrono::milliseconds(delay));
}

// Wakes every waiting loop so that it looks at the clock again.
void NotifyClockChanged() {
  std::vector<std::shared_ptr<Queue>> queues;
  {
    std::lock_guard lock(Reg().mutex);
    for (auto& [id, q] : Reg().queues) queues.push_back(q);
  }
  for (auto& q : queues) {
    { std::lock_guard lock(q->mutex); }  // a waiter is either waiting or will see the new time
    Notify(*q);
  }
  NotifyClockConditions();
}

}  // namespace

// ---- Clock -------------------------------------------------------------------------

void TFakeClock::Advance(Int64 ms) {
  now_.fetch_add(ms);
  NotifyClockChanged();
}

void SetMessageClock(IClock* clock) {
  installedClock.store(clock);
  NotifyClockChanged();
}

IClock& MessageClock() {
  IClock* clock = installedClock.load();
  return clock ? *clock : RealClockInstance();
}

DWORD GetTickCount() { return static_cast<DWORD>(MessageClock().NowMs()); }

// ---- Posting and retrieving -------------------------------------------------

bool PostThreadMessage(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<Queue> q = FindQueue(threadId);
  return q && PostTo(*q, TMsg{nullptr, msg, wParam, lParam, GetTickCount(), {}});
}

bool PostWindowMessage(DWORD threadId, const TMsg& msg) {
  std::shared_ptr<Queue> q = FindQueue(threadId);
  return q && PostTo(*q, msg);
}

void PostQuitMessage(int exitCode) {
  Queue& q = OwnQueue();
  {
    std::lock_guard lock(q.mutex);
    q.quitPending = true;
    q.quitCode = exitCode;
  }
  Notify(q);
}

bool GetMessage(TMsg* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  Queue& q = OwnQueue();
  std::unique_lock lock(q.mutex);
  for (;;) {
    PumpSource(q, lock);
    ProcessSent(q, lock);
    if (Retrieve(q, lock, msg, hwnd, filterMin, filterMax, true)) break;
    if (!q.sent.empty()) continue;  // arrived while the lock was released
    WaitLocked(q, lock);
  }
  return msg->message != WM_QUIT;
}

bool PeekMessage(TMsg* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg) {
  Queue& q = OwnQueue();
  std::unique_lock lock(q.mutex);
  PumpSource(q, lock);
  ProcessSent(q, lock);
  return Retrieve(q, lock, msg, hwnd, filterMin, filterMax, (removeMsg & PM_REMOVE) != 0);
}

void WaitMessage() {
  Queue& q = OwnQueue();
  std::unique_lock lock(q.mutex);
  for (;;) {
    PumpSource(q, lock);
    ProcessSent(q, lock);
    if (AnyWaiting(q)) return;
    TMsg paint;
    if (AskPaint(lock, &paint, nullptr, 0, 0)) return;
    if (!q.sent.empty() || AnyWaiting(q)) continue;
    WaitLocked(q, lock);
  }
}

LRESULT DispatchMessage(const TMsg* msg) {
  if (msg->message == WM_TIMER && msg->lParam != 0) {
    // Only the procedure of a live timer of this thread is called: a posted
    // WM_TIMER must not be able to call an arbitrary address.
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    bool live = false;
    if (ownQueue.queue) {
      Queue& q = *ownQueue.queue;
      std::lock_guard lock(q.mutex);
      live = std::any_of(q.timers.begin(), q.timers.end(), [&](const Timer& t) {
        return t.hwnd == msg->hwnd && t.id == msg->wParam && t.proc == proc;
      });
    }
    if (live) proc(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
    return 0;
  }
  if (msg->hwnd) return DispatchToWindow(msg->hwnd, msg->message, msg->wParam, msg->lParam);
  if (msg->message == WM_NULL && IsMainThread()) CheckSynchronize();
  return 0;
}

// ---- Window messages ------------------------------------------------------------

void SetWindowMessageDispatcher(TWindowMessageDispatcher dispatcher) { windowDispatcher.store(dispatcher); }

TWindowMessageDispatcher GetWindowMessageDispatcher() { return windowDispatcher.load(); }

LRESULT SendMessageToThread(DWORD threadId, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (threadId == GetCurrentThreadId()) return DispatchToWindow(hwnd, msg, wParam, lParam);
  std::shared_ptr<Queue> target = FindQueue(threadId);
  if (!target) return 0;
  Queue& own = OwnQueue();
  auto s = std::make_shared<SentMessage>();
  s->hwnd = hwnd;
  s->msg = msg;
  s->wParam = wParam;
  s->lParam = lParam;
  s->replyTo = ownQueue.queue;
  {
    std::lock_guard lock(target->mutex);
    if (target->closed) return 0;
    target->sent.push_back(s);
  }
  Notify(*target);
  std::unique_lock lock(own.mutex);
  while (!s->done) {
    if (!own.sent.empty()) {
      ProcessSent(own, lock);  // someone sends to us while we wait
      continue;
    }
    own.cond.wait(lock);
  }
  return s->result;
}

// ---- Input, painting and outside event sources ------------------------------------

void SetInputTranslator(TInputTranslator translator) { inputTranslator.store(translator); }

bool PostInputEvent(DWORD threadId, const TMsg& event) {
  std::shared_ptr<Queue> q = FindQueue(threadId);
  if (!q) return false;
  {
    std::lock_guard lock(q->mutex);
    if (q->closed) return false;
    q->input.push_back(InputEntry{event, false});
  }
  Notify(*q);
  return true;
}

bool HoldInputEvents(bool held) {
  Queue& q = OwnQueue();
  std::lock_guard lock(q.mutex);
  return std::exchange(q.inputHeld, held);
}

TInputWaitRule SetInputWaitRule(TInputWaitRule rule) {
  Queue& q = OwnQueue();
  TInputWaitRule before;
  {
    std::lock_guard lock(q.mutex);
    before = std::exchange(q.waitRule, rule);
  }
  // Events the rule kept may be readable now: a loop asleep on them wakes.
  if (before != rule) Notify(q);
  return before;
}

void FlushInputEvents() {
  Queue& q = OwnQueue();
  std::lock_guard lock(q.mutex);
  q.input.clear();
}

void SetPaintQuery(TPaintQuery query) { paintQuery.store(query); }

void SetThreadMessageSource(IMessageSource* source) {
  Queue& q = OwnQueue();
  std::lock_guard lock(q.mutex);
  q.source = source;
  if (source && q.wakeFd < 0) __atomic_store_n(&q.wakeFd, ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC), __ATOMIC_RELEASE);
}

void WakeThread(DWORD threadId) {
  if (std::shared_ptr<Queue> q = FindQueue(threadId)) {
    { std::lock_guard lock(q->mutex); }
    Notify(*q);
  }
}

void KillWindowTimers(HWND hwnd) {
  if (!ownQueue.queue || !hwnd) return;
  Queue& q = *ownQueue.queue;
  std::lock_guard lock(q.mutex);
  std::erase_if(q.timers, [&](const Timer& t) { return t.hwnd == hwnd; });
}

void RemoveWindowMessages(HWND hwnd) {
  if (!ownQueue.queue || !hwnd) return;
  Queue& q = *ownQueue.queue;
  std::lock_guard lock(q.mutex);
  std::erase_if(q.posted, [&](const TMsg& m) { return m.hwnd == hwnd; });
  std::erase_if(q.input, [&](const InputEntry& e) { return e.cooked && e.msg.hwnd == hwnd; });
}

// ---- Timers -------------------------------------------------------------------------

UINT_PTR SetTimer(HWND hwnd, UINT_PTR idEvent, UINT elapse, TIMERPROC timerFunc) {
  Queue& q = OwnQueue();
  UINT interval = std::max(elapse, USER_TIMER_MINIMUM);
  Int64 due = MessageClock().NowMs() + interval;
  {
    std::lock_guard lock(q.mutex);
    if (hwnd != nullptr || idEvent != 0) {
      // A window's timer is named by its id; a thread timer's id is kept only
      // when it names one of this thread's timers.
      auto it = std::find_if(q.timers.begin(), q.timers.end(),
                             [&](const Timer& t) { return t.hwnd == hwnd && t.id == idEvent; });
      if (it != q.timers.end()) {
        *it = Timer{hwnd, idEvent, interval, timerFunc, due};
        return idEvent;
      }
    }
    if (hwnd == nullptr) {
      idEvent = nextTimerId.fetch_add(1);
      if (idEvent == 0) idEvent = nextTimerId.fetch_add(1);
    }
    q.timers.push_back(Timer{hwnd, idEvent, interval, timerFunc, due});
  }
  return idEvent;
}

bool KillTimer(HWND hwnd, UINT_PTR idEvent) {
  if (!ownQueue.queue) return false;
  Queue& q = *ownQueue.queue;
  std::lock_guard lock(q.mutex);
  auto removed = std::erase_if(q.timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == idEvent; });
  return removed > 0;
}

// ---- Main loop helpers -----------------------------------------------------------------

namespace {

bool TakeQuit(const TMsg& msg, int* quitCode) {
  if (msg.message != WM_QUIT) return false;
  if (quitCode) *quitCode = static_cast<int>(msg.wParam);
  return true;
}

}  // namespace

bool ProcessMessages(int* quitCode) {
  for (;;) {
    bool any = false;
    TMsg msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (TakeQuit(msg, quitCode)) return false;
      DispatchMessage(&msg);
      any = true;
    }
    if (CheckSynchronize()) any = true;
    if (!any) return true;
  }
}

bool HandleMessage(int* quitCode) {
  TMsg msg;
  if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (TakeQuit(msg, quitCode)) return false;
    DispatchMessage(&msg);
    return true;
  }
  if (!CheckSynchronize()) WaitMessage();
  return true;
}
