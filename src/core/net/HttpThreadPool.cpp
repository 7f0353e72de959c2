#include "core/net/HttpThreadPool.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "core/net/CookieMgr.h"
#include "core/net/HTTPClient.h"
#include "core/net/KXSockets.h"

bool SameMethod(const THttpHandler& a, const THttpHandler& b) {
  if (!a.Code || !b.Code) return a.Data == b.Data;
  if (a.Data && b.Data) return a.Code == b.Code && a.Data == b.Data;
  return a.Code == b.Code;
}

// ---- THttpTask --------------------------------------------------------------------------

THttpTask::THttpTask(const UnicodeString& url, TStream* stream) : Url(url), stream_(stream) {}

THttpTask::~THttpTask() {
  if (ownsStream_) delete stream_;
}

void THttpTask::SetStream(TStream* stream, bool owned) {
  if (ownsStream_ && stream_ != stream) delete stream_;
  stream_ = stream;
  ownsStream_ = owned;
}

bool THttpTask::GetHostPort(UnicodeString& host, UnicodeString& port) const {
  UnicodeString hostPort, path, lastSegment;
  if (!ParseUrl(Url, hostPort, path, port, host, lastSegment)) return false;
  if (port.empty()) port = u"80";
  return true;
}

void THttpTask::Synchronize(const std::function<void()>& call) { TThread::Synchronize(nullptr, call); }

void THttpTask::QueueProgress(Int64 position, Int64 total) {
  bool handOver;
  {
    std::lock_guard lock(progressMutex_);
    progressPosition_ = position;
    progressTotal_ = total;
    handOver = !progressWaiting_;
    progressWaiting_ = true;
  }
  if (!handOver) return;
  progressHanded_ = true;
  TThread::Queue(nullptr, [this] { DeliverProgress(); });
}

void THttpTask::DeliverProgress() {
  Int64 position, total;
  {
    std::lock_guard lock(progressMutex_);
    progressWaiting_ = false;
    position = progressPosition_;
    total = progressTotal_;
  }
  // A cancel runs in this thread too: it is either past, and seen here, or
  // still to come, and then this call is over before it.
  if (!Cancelled()) OnProgress(this, position, total);
}

bool THttpTask::Matches(const THttpHandler& handler) const {
  return SameMethod(handler, HandlerOf(OnResult)) || SameMethod(handler, HandlerOf(OnProgress));
}

bool THttpTask::Execute(THTTPClient& client) {
  // The client is the worker's: it gets its own progress handler back
  // however this ends. The progress handed to the main thread has run
  // there before this returns, so that the task outlives it (and a cancel
  // meanwhile still finds the task running).
  struct Restore {
    THttpTask* task;
    THTTPClient& client;
    THttpProgressEvent saved;
    ~Restore() {
      client.OnProgress = saved;
      task->client_ = nullptr;
      if (task->progressHanded_) Synchronize([] {});
    }
  } restore{this, client, client.OnProgress};
  client_ = &client;
  client.OnProgress = [this](TObject*, Int64 position, Int64 total) {
    if (OnProgress.Invoke && !Cancelled()) QueueProgress(position, total);
  };
  const Int64 start = stream_ ? stream_->Position() : 0;
  bool ok = false;
  do {
    try {
      if (stream_) {
        stream_->SetPosition(start);
        stream_->SetSize(start);
        ok = client.GetToStream(Url, PostText, 0, 0, false, 0, *stream_);
      } else if (!FileName.empty()) {
        ok = client.DownloadToFileEx(Url, PostText, 0, 0, false, true, true, FileName);
      }
    } catch (...) {
      // A target that cannot be written: the download failed.
      ok = false;
    }
    result_ = ok ? 0 : 1;
    if (OnResult.Invoke && !Cancelled())
      Synchronize([this] {
        if (!Cancelled()) OnResult(this, result_);
      });
  } while (result_ == 2 && !Cancelled());
  return ok;
}

// ---- THttpWorkerThread ------------------------------------------------------------------

THttpWorkerThread::THttpWorkerThread(THttpThreadPool* pool)
    : TKXThread(true), pool_(pool), client_(std::make_unique<THTTPClient>()) {
  SetFreeOnTerminate(true);
  client_->KeepAlive = true;
  client_->Timeout = 60000;
  client_->AcceptCompression = true;
}

THttpWorkerThread::~THttpWorkerThread() {
  SetFreeOnTerminate(false);
  // Terminated before it may start, so that a worker that never ran does not
  // begin work now.
  Terminate();
  paused_.store(false);
  // A worker that frees itself runs this on its own thread, after Execute.
  if (!Suspended() && GetCurrentThreadId() != ThreadID()) {
    client_->Cancel();
    event_.SetEvent();
    WaitFor();
  }
  Pointer item;
  while (queue_.TryPop(item)) delete static_cast<THttpTask*>(item);
}

bool THttpWorkerThread::Enqueue(THttpTask* task, bool wake) {
  UnicodeString host, port;
  const bool parsed = task->GetHostPort(host, port);
  {
    std::lock_guard lock(mutex_);
    if (ending_) return false;
    queue_.Push(task);
    if (parsed) {
      host_ = host;
      port_ = port;
    }
  }
  if (wake && !paused_.load()) Wake();
  return true;
}

void THttpWorkerThread::Wake() {
  if (Suspended()) {
    if (!Terminated()) Start();
  } else {
    // Set even while busy: the next idle wait then returns at once and the
    // worker looks for work again.
    event_.SetEvent();
  }
}

void THttpWorkerThread::SetRemembered(const UnicodeString& host, const UnicodeString& port) {
  std::lock_guard lock(mutex_);
  host_ = host;
  port_ = port;
}

bool THttpWorkerThread::Ending() {
  std::lock_guard lock(mutex_);
  return ending_;
}

bool THttpWorkerThread::ServesHost(const UnicodeString& host, const UnicodeString& port) {
  std::lock_guard lock(mutex_);
  if (ending_) return false;
  if (queue_.Count() == 0 && !running_ && !client_->Transport()->Connected()) return true;
  return SameText(host_, host) && SameText(port_, port);
}

bool THttpWorkerThread::CancelTasks(const THttpHandler& handler) {
  Pause();
  bool any = false;
  std::vector<THttpTask*> dropped;
  TList* list = queue_.LockList();
  for (int i = list->Count() - 1; i >= 0; --i) {
    auto* task = static_cast<THttpTask*>(list->Get(i));
    if (task->Matches(handler)) {
      list->Delete(i);
      dropped.push_back(task);
    }
  }
  queue_.UnlockList();
  for (THttpTask* task : dropped) delete task;
  any = !dropped.empty();
  {
    std::lock_guard lock(mutex_);
    if (running_ && running_->Matches(handler)) {
      running_->Cancel();
      client_->Cancel();  // the running request fails at once
      any = true;
    }
  }
  Unpause();
  return any;
}

void THttpWorkerThread::Pause() {
  paused_.store(true);
  event_.ResetEvent();
}

void THttpWorkerThread::Unpause() {
  paused_.store(false);
  Wake();
}

bool THttpWorkerThread::TakeTask(TThreadedQueue& queue) {
  THttpTask* task;
  {
    // Taken and marked running in one step, so that ServesHost never sees
    // the worker empty-handed in between.
    std::lock_guard lock(mutex_);
    Pointer item;
    if (!queue.TryPop(item)) return false;
    task = static_cast<THttpTask*>(item);
    running_ = task;
  }
  try {
    if (!task->Cancelled()) task->Execute(*client_);
  } catch (...) {
    // A handler of the task failed: reported, and the worker goes on.
    HandleApplicationException(this);
  }
  {
    std::lock_guard lock(mutex_);
    running_ = nullptr;
  }
  delete task;
  return true;
}

bool THttpWorkerThread::TryEnd() {
  std::lock_guard lock(mutex_);
  if (queue_.Count() > 0 || pool_->SharedQueue().Count() > 0) return false;
  ending_ = true;
  return true;
}

void THttpWorkerThread::Execute() {
  while (!Terminated()) {
    while (!Terminated() && TakeTask(queue_)) {
    }
    if (Terminated()) break;
    if (TakeTask(pool_->SharedQueue())) continue;
    idle_.store(true);
    if (queue_.Count() == 0) {
      const Int64 keepAlive = static_cast<Int64>(client_->KeepAliveSecondsLeft()) * 1000;
      Int64 rest = std::max<Int64>(IdleLife - keepAlive, 0);
      if (keepAlive > 0) {
        if (event_.WaitFor(static_cast<DWORD>(keepAlive)) == wrSignaled)
          rest = 0;
        else
          client_->Disconnect();  // the server's keep-alive time is over
      }
      if (Terminated()) break;
      if (rest > 0 && event_.WaitFor(static_cast<DWORD>(rest)) != wrSignaled && TryEnd()) Terminate();
      event_.ResetEvent();
    }
    idle_.store(false);
  }
  idle_.store(false);
}

// ---- THttpThreadPool -----------------------------------------------------------------------

THttpThreadPool::THttpThreadPool() = default;

THttpThreadPool::~THttpThreadPool() {
  ClearWorkers();
  Pointer item;
  while (shared_.TryPop(item)) delete static_cast<THttpTask*>(item);
}

bool THttpThreadPool::AddTask(THttpTask* task, bool wake) {
  UnicodeString host, port;
  if (task->GetHostPort(host, port)) {
    // A worker may refuse because it is ending right now: ask again (each
    // worker ends only once, so this is bounded).
    for (int attempt = 0; attempt <= MaxWorkers + 1; ++attempt) {
      THttpWorkerThread* worker = WorkerForHost(host, port);
      if (!worker) break;
      if (worker->Enqueue(task, wake)) return true;
    }
  }
  shared_.Push(task);
  WakeForSharedTask();
  return true;
}

void THttpThreadPool::WakeForSharedTask() {
  std::lock_guard lock(lock_);
  bool live = false;
  for (int i = 0; i < workers_.Count(); ++i) {
    auto* worker = static_cast<THttpWorkerThread*>(workers_.GetItem(i));
    if (worker->Ending()) continue;
    live = true;
    worker->Wake();
  }
  if (!live && workers_.Count() < MaxWorkers) NewWorker(UnicodeString(), UnicodeString())->Wake();
}

THttpWorkerThread* THttpThreadPool::WorkerForUrl(const UnicodeString& url) {
  UnicodeString hostPort, path, port, host, lastSegment;
  if (!ParseUrl(url, hostPort, path, port, host, lastSegment)) return nullptr;
  if (port.empty()) port = u"80";
  return WorkerForHost(host, port);
}

THttpWorkerThread* THttpThreadPool::WorkerForHost(const UnicodeString& host, const UnicodeString& port) {
  if (THttpWorkerThread* worker = FindWorker(host, port)) return worker;
  if (WorkerCount() < MaxWorkers) return NewWorker(host, port);
  return nullptr;
}

THttpWorkerThread* THttpThreadPool::FindWorker(const UnicodeString& host, const UnicodeString& port) {
  std::lock_guard lock(lock_);
  for (int i = 0; i < workers_.Count(); ++i) {
    auto* worker = static_cast<THttpWorkerThread*>(workers_.GetItem(i));
    if (worker->ServesHost(host, port)) return worker;
  }
  return nullptr;
}

THttpWorkerThread* THttpThreadPool::NewWorker(const UnicodeString& host, const UnicodeString& port) {
  auto* worker = new THttpWorkerThread(this);
  worker->SetRemembered(host, port);
  worker->IdleLife = IdleLife;
  worker->Client()->Timeout = RequestTimeout;
  worker->OnTerminate = [this, worker](TObject*) { WorkerTerminated(worker); };
  {
    std::lock_guard lock(lock_);
    workers_.Add(worker);
  }
  if (OnWorkerCreated) OnWorkerCreated(this, worker);
  return worker;
}

void THttpThreadPool::WorkerTerminated(THttpWorkerThread* worker) {
  {
    std::lock_guard lock(lock_);
    if (workers_.IndexOf(worker) < 0) return;  // being freed by ClearWorkers
    // It frees itself once this handler has run.
    workers_.Extract(worker);
  }
  if (shared_.Count() > 0) WakeForSharedTask();
}

int THttpThreadPool::WorkerCount() {
  std::lock_guard lock(lock_);
  return workers_.Count();
}

bool THttpThreadPool::CancelTasks(const THttpHandler& handler) {
  if (!handler.Code && !handler.Data) return false;
  std::lock_guard lock(lock_);
  bool any = false;
  std::vector<THttpTask*> dropped;
  TList* list = shared_.LockList();
  for (int i = list->Count() - 1; i >= 0; --i) {
    auto* task = static_cast<THttpTask*>(list->Get(i));
    if (task->Matches(handler)) {
      list->Delete(i);
      dropped.push_back(task);
    }
  }
  shared_.UnlockList();
  for (THttpTask* task : dropped) delete task;
  any = !dropped.empty();
  for (int i = 0; i < workers_.Count(); ++i)
    any = static_cast<THttpWorkerThread*>(workers_.GetItem(i))->CancelTasks(handler) || any;
  return any;
}

bool THttpThreadPool::CancelTasksOf(TObject* owner) { return CancelTasks({nullptr, owner}); }

void THttpThreadPool::ClearWorkers() {
  std::vector<THttpWorkerThread*> all;
  {
    std::lock_guard lock(lock_);
    while (workers_.Count() > 0) {
      auto* worker = static_cast<THttpWorkerThread*>(workers_.Last());
      workers_.Extract(worker);
      all.push_back(worker);
    }
  }
  // None may free itself from now on: a worker that is ending waits in its
  // end handler for this thread, which runs it while waiting below.
  for (THttpWorkerThread* worker : all) worker->SetFreeOnTerminate(false);
  for (THttpWorkerThread* worker : all) delete worker;
}

THttpThreadPool* GetHttpThreadPool() {
  // What the workers use is made first, so that it outlives the pool at
  // program end.
  static THttpThreadPool* pool = [] {
    GetCookieManager();
    SynchronizePending();
    static THttpThreadPool instance;
    return &instance;
  }();
  return pool;
}
