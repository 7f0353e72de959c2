// The program's one download thread: a queue of catalogue items whose
// files it fetches one item at a time, up to three attempts each.
#include <algorithm>

#include "core/net/HTTPClient.h"
#include "resources/downloads/QZOLResMgr.h"
#include "core/LogUtils.h"
#include "core/WideFileUtils.h"

namespace {

// The program-wide reference, and threads that ended on their own and wait
// to be collected by the main thread. Lock order: this lock, then a
// thread's own.
struct TThreadRegistry {
  std::mutex lock;
  TDownloadResThread* current = nullptr;
  std::vector<TDownloadResThread*> ended;
  int made = 0;
  TDownloadIdleWait idleWait;

  ~TThreadRegistry() {
    for (TDownloadResThread* thread : ended) delete thread;
    delete current;
  }
};

TThreadRegistry& Registry() {
  static TThreadRegistry registry;
  return registry;
}

// Deletes the threads that ended on their own (they no longer run any code
// of ours; deleting joins them). Main thread, outside the registry lock.
void CollectEnded() {
  std::vector<TDownloadResThread*> ended;
  {
    std::lock_guard guard(Registry().lock);
    ended.swap(Registry().ended);
  }
  for (TDownloadResThread* thread : ended) delete thread;
}

constexpr int MaxAttempts = 3;

}  // namespace

// What the thread needs of an item, read in the main thread.
struct TDownloadResThread::TItemSnapshot {
  Byte requests = 0;
  Integer id = 0;
  UnicodeString name;
  UnicodeString srcUrl;
  UnicodeString folder;
  UnicodeString url[3];   // by TResFileKind
  UnicodeString fileName[3]; // local file names, by TResFileKind
  UnicodeString path[3];  // local paths ("" when the name is refused)
};

void SetDownloadIdleWait(TDownloadIdleWait wait) {
  std::lock_guard guard(Registry().lock);
  Registry().idleWait = std::move(wait);
}

TDownloadResThread* EnsureDownloadThread(TResMgr* mgr) {
  CollectEnded();
  std::lock_guard guard(Registry().lock);
  if (!Registry().current) {
    Registry().current = new TDownloadResThread(mgr);
    ++Registry().made;
  }
  return Registry().current;
}

TDownloadResThread* CurrentDownloadThread() {
  std::lock_guard guard(Registry().lock);
  return Registry().current;
}

int DownloadThreadsMade() {
  std::lock_guard guard(Registry().lock);
  return Registry().made;
}

void FreeDownloadThread(TResMgr* mgr) {
  TDownloadResThread* thread = nullptr;
  {
    std::lock_guard guard(Registry().lock);
    if (Registry().current && (mgr == nullptr || Registry().current->Mgr() == mgr)) {
      thread = Registry().current;
      Registry().current = nullptr;
    }
  }
  delete thread;  // stops it and waits for it
  CollectEnded();
}

TDownloadResThread::TDownloadResThread(TResMgr* mgr)
    : TKXThread(true), mgr_(mgr), client_(std::make_unique<THTTPClient>()) {}

TDownloadResThread::~TDownloadResThread() {
  Stop();
  if (!Suspended()) WaitFor();
}

bool TDownloadResThread::Enqueue(TResItem* item) {
  {
    std::lock_guard guard(lock_);
    if (ending_) return false;
    if (std::find(queue_.begin(), queue_.end(), item) != queue_.end()) return true;
    ++requestedCount_;
    queue_.push_back(item);
  }
  if (Suspended())
    Start();
  else
    wakeUp_.SetEvent();
  return true;
}

void TDownloadResThread::Remove(TResItem* item) {
  std::lock_guard guard(lock_);
  if (running_ == item) {
    runningCancelled_ = true;
    client_->Cancel();
  }
  auto it = std::find(queue_.begin(), queue_.end(), item);
  if (it != queue_.end()) {
    queue_.erase(it);
    --requestedCount_;
  }
}

void TDownloadResThread::Stop() {
  Terminate();
  wakeUp_.SetEvent();
  client_->Cancel();
}

int TDownloadResThread::QueueCount() {
  std::lock_guard guard(lock_);
  return static_cast<int>(queue_.size());
}

TResMgr* TDownloadResThread::RunningMgr() {
  std::lock_guard guard(lock_);
  return runningMgr_;
}

bool TDownloadResThread::RunningCancelled() {
  std::lock_guard guard(lock_);
  return runningCancelled_;
}

bool TDownloadResThread::TakeNext(TResItem*& item) {
  std::lock_guard guard(lock_);
  running_ = nullptr;
  runningMgr_ = nullptr;
  runningCancelled_ = false;
  if (queue_.empty()) return false;
  item = queue_.front();
  queue_.erase(queue_.begin());
  running_ = item;
  return true;
}

void TDownloadResThread::Execute() {
  try {
    while (!Terminated()) {
      TResItem* item = nullptr;
      if (TakeNext(item)) {
        DownloadItem(item);
        continue;
      }
      wakeUp_.ResetEvent();  // the queue is looked at again after the wait
      TDownloadIdleWait wait;
      {
        std::lock_guard guard(Registry().lock);
        wait = Registry().idleWait;
      }
      const TWaitResult woke = wait ? wait(wakeUp_, IdleWaitMs) : wakeUp_.WaitFor(IdleWaitMs);
      (void)woke;  // a time-out and an empty wake-up both end the thread
      if (Terminated()) break;
      // The end is decided under the queue lock (and the registry's): an
      // item queued before it is taken here, one queued after it goes to a
      // new thread.
      std::lock_guard registryGuard(Registry().lock);
      std::lock_guard guard(lock_);
      if (!queue_.empty()) continue;
      ending_ = true;
      if (Registry().current == this) {
        Registry().current = nullptr;
        Registry().ended.push_back(this);
      }
      break;
    }
  } catch (...) {
    HandleApplicationException(this);
    std::lock_guard registryGuard(Registry().lock);
    std::lock_guard guard(lock_);
    ending_ = true;
    if (Registry().current == this) {
      Registry().current = nullptr;
      Registry().ended.push_back(this);
    }
  }
  std::lock_guard guard(lock_);
  running_ = nullptr;
}

bool TDownloadResThread::ReadItem(TResItem* item, TItemSnapshot& snapshot) {
  bool there = false;
  Synchronize([&] {
    if (RunningCancelled() || Terminated()) return;
    there = true;
    snapshot.requests = item->Requests;
    snapshot.id = item->Id;
    snapshot.name = item->Name;
    snapshot.srcUrl = item->SrcUrl;
    {
      std::lock_guard guard(lock_);
      runningMgr_ = item->Mgr() ? item->Mgr() : mgr_;
    }
    snapshot.folder = item->CacheFolder();
    const auto preview = static_cast<int>(TResFileKind::Preview);
    const auto resource = static_cast<int>(TResFileKind::Resource);
    const auto attachment = static_cast<int>(TResFileKind::Attachment);
    snapshot.url[preview] = item->PreviewUrl;
    snapshot.url[resource] =
        item->UseDownloadUrl && !item->DownloadUrl.empty() ? item->DownloadUrl : item->SrcUrl;
    snapshot.url[attachment] = item->AttachmentUrl;
    snapshot.fileName[preview] = item->PreviewFile;
    snapshot.fileName[resource] = item->SrcFile;
    snapshot.fileName[attachment] = item->AttachmentFile;
    snapshot.path[preview] = item->PreviewPath();
    snapshot.path[resource] = item->SrcPath();
    snapshot.path[attachment] = item->AttachmentPath();
  });
  return there;
}

void TDownloadResThread::RaiseState(TResItem* item, TResFileKind kind, Byte state, TItemSnapshot& snapshot,
                                    bool& stillThere) {
  stillThere = false;
  Synchronize([&] {
    if (RunningCancelled() || Terminated()) return;
    if (TResMgr* mgr = RunningMgr()) mgr->OnDownloadState(item, kind, state);
    // The handler may have cancelled the item or changed its requests.
    if (RunningCancelled()) return;
    stillThere = true;
    snapshot.requests = item->Requests;
  });
}

void TDownloadResThread::Progress(TResFileKind kind, Int64 received, Int64 total) {
  // Under the lock, so that Remove waits for a handler naming the item.
  std::lock_guard guard(lock_);
  if (runningCancelled_ || !running_ || !runningMgr_ || Terminated()) return;
  runningMgr_->OnDownloadProgress(running_, kind, received, total);
}

void TDownloadResThread::DownloadItem(TResItem* item) {
  TItemSnapshot snapshot;
  if (!ReadItem(item, snapshot) || snapshot.requests == 0) return;
  static constexpr struct {
    TResFileKind kind;
    Byte bit;
  } Steps[] = {{TResFileKind::Preview, rrPreview},
               {TResFileKind::Resource, rrResource},
               {TResFileKind::Attachment, rrAttachment}};
  bool succeeded = false;
  bool stop = false;
  for (int attempt = 0; attempt < MaxAttempts && !succeeded && !stop; ++attempt) {
    WideForceDirectories(snapshot.folder);
    bool failed = false;
    for (const auto& step : Steps) {
      const auto k = static_cast<int>(step.kind);
      if (!(snapshot.requests & step.bit) || snapshot.url[k].empty()) continue;
      Byte state = rsOther;
      if (snapshot.path[k].empty()) {
        LogInfo(u"DownloadRes: refused the local name \"" + snapshot.fileName[k] + u"\" of " + snapshot.url[k]);
      } else {
        client_->OnProgress = [this, kind = step.kind](TObject*, Int64 position, Int64 total) {
          Progress(kind, position, total);
        };
        const bool ok = client_->DownloadFile(snapshot.url[k], snapshot.path[k]);
        client_->OnProgress = nullptr;
        state = ok ? rsDone : client_->GetState();
        if (!ok && state == rsDone) state = rsOther;
        if (!ok && RunningCancelled()) state = rsCancelled;
      }
      bool stillThere = false;
      RaiseState(item, step.kind, state, snapshot, stillThere);
      if (!stillThere || Terminated()) return;  // cancelled: no event names the item any more
      if (state != rsDone) {
        failed = true;
        if (state == rsCancelled) stop = true;
        break;
      }
    }
    succeeded = !failed;
  }
  bool reported = false;
  Synchronize([&] {
    if (RunningCancelled() || Terminated()) return;
    int done = 0, requested = 0;
    {
      std::lock_guard guard(lock_);
      done = ++doneCount_;
      requested = requestedCount_;
    }
    reported = true;
    if (TResMgr* mgr = RunningMgr()) mgr->OnItemDone(item, done, requested);
  });
  if (reported && !succeeded)
    LogDebug(Format(u"DownloadRes Error(Id=%d, Name=%s,url=%s", {snapshot.id, snapshot.name, snapshot.srcUrl}));
}
