#pragma once
// Background HTTP downloads: tasks, the worker threads that run them and the
// process-wide pool that hands each task to the worker of its host and port,
// so that requests to one server reuse the worker's kept-alive connection.
//
// Tasks are added and cancelled from the main thread, and every handler of a
// task runs in the main thread: result handlers while the worker waits,
// progress handed over without waiting (when calls pile up, the latest
// position only). So a cancel silences a task at once: once it returns no
// handler of the task runs, not even one already on its way to the main
// thread, and its owner may be freed. A task is freed only after everything
// it handed to the main thread has run there. At most MaxWorkers (10)
// workers exist; a worker left without work for IdleLife ends.
//
// No task is ever stranded: a task for which no worker can be had goes to
// the shared queue and wakes the workers, which take from it whenever they
// have nothing of their own (a worker that is about to end looks there last,
// and a new worker is made for it when a worker ended meanwhile). A task
// that fails with an exception ends as failed; the worker goes on.
#include <atomic>
#include <functional>
#include <mutex>

#include "core/KXClasses.h"

class THTTPClient;
class THttpThreadPool;
class THttpTask;

// The two halves of a method pointer, as handlers are compared.
struct THttpHandler {
  const void* Code = nullptr;
  const void* Data = nullptr;
};
template <class Sig>
THttpHandler HandlerOf(const TKXMethod<Sig>& method) {
  return {method.Code, method.Data};
}
// When either code half is nil only the data halves count; else when both
// data halves are set both halves must be equal; else the code halves.
bool SameMethod(const THttpHandler& a, const THttpHandler& b);

// Sender is the task.
using THttpTaskProgressEvent = TKXMethod<void(TObject* Sender, Int64 Position, Int64 Total)>;
// Result: 0 success, 1 failure on entry; set it to 2 to try again.
using THttpTaskResultEvent = TKXMethod<void(THttpTask* Sender, Byte& Result)>;

// One download: a URL, optional POST text, and where the body goes (a
// stream, or the file FileName).
class THttpTask : public TObject {
public:
  // Without a stream the task may make one of its own (owned, freed with it).
  explicit THttpTask(const UnicodeString& url = UnicodeString(), TStream* stream = nullptr);
  ~THttpTask() override;

  UnicodeString Url;
  THttpTaskProgressEvent OnProgress;
  THttpTaskResultEvent OnResult;
  Pointer Data = nullptr;
  UnicodeString PostText;  // empty: GET
  UnicodeString FileName;  // the target when there is no stream

  TStream* Stream() const { return stream_; }
  void SetStream(TStream* stream, bool owned);
  // No handler of the task runs afterwards. From the main thread.
  void Cancel() { cancelled_.store(true); }
  bool Cancelled() const { return cancelled_.load(); }
  Byte ResultByte() const { return result_; }
  // While the task runs.
  THTTPClient* Client() const { return client_; }
  bool GetHostPort(UnicodeString& host, UnicodeString& port) const;

  // Runs the download with the worker's client; true when it succeeded.
  virtual bool Execute(THTTPClient& client);
  virtual bool Matches(const THttpHandler& handler) const;

protected:
  // Runs call in the main thread and waits for it.
  static void Synchronize(const std::function<void()>& call);

private:
  // In the worker: keeps the latest progress and hands it to the main
  // thread unless a hand-over is already waiting there.
  void QueueProgress(Int64 position, Int64 total);
  // In the main thread.
  void DeliverProgress();

  TStream* stream_ = nullptr;
  bool ownsStream_ = false;
  std::mutex progressMutex_;  // the three below
  Int64 progressPosition_ = 0;
  Int64 progressTotal_ = 0;
  bool progressWaiting_ = false;  // a hand-over waits in the main thread
  bool progressHanded_ = false;   // the worker's: some progress went to the main thread
  std::atomic<bool> cancelled_{false};
  Byte result_ = 0;
  THTTPClient* client_ = nullptr;
};

class THttpWorkerThread : public TKXThread {
public:
  // Created suspended; the first Enqueue with wake-up starts it.
  explicit THttpWorkerThread(THttpThreadPool* pool);
  ~THttpWorkerThread() override;

  // Takes the task (true), or refuses it when the worker is ending (false).
  bool Enqueue(THttpTask* task, bool wake);
  // Free for any host (nothing queued or running and no connection), or
  // serving that host and port (A-Z case ignored).
  bool ServesHost(const UnicodeString& host, const UnicodeString& port);
  // Drops the queued tasks that match; a running one that matches is marked
  // cancelled and its connection stopped. True when any matched.
  bool CancelTasks(const THttpHandler& handler);
  void Pause();
  void Unpause();
  // Lets the worker look for work again (starts it when suspended).
  void Wake();
  void SetRemembered(const UnicodeString& host, const UnicodeString& port);

  THTTPClient* Client() const { return client_.get(); }
  bool Idle() const { return idle_.load(); }
  bool Paused() const { return paused_.load(); }
  bool Ending();
  Integer IdleLife = 30000;  // ms

protected:
  void Execute() override;

private:
  // Runs the oldest task of queue; false when it is empty.
  bool TakeTask(TThreadedQueue& queue);
  bool TryEnd();

  THttpThreadPool* pool_;
  std::unique_ptr<THTTPClient> client_;
  TThreadedQueue queue_;
  TEvent event_{true, false};
  std::mutex mutex_;  // the running task, the remembered host, the end
  THttpTask* running_ = nullptr;
  UnicodeString host_;
  UnicodeString port_;
  bool ending_ = false;
  std::atomic<bool> paused_{false};
  std::atomic<bool> idle_{false};
};

class THttpThreadPool : public TObject {
public:
  THttpThreadPool();
  ~THttpThreadPool() override;

  // Takes ownership of the task. Always true.
  bool AddTask(THttpTask* task, bool wake = true);
  THttpWorkerThread* WorkerForUrl(const UnicodeString& url);
  THttpWorkerThread* WorkerForHost(const UnicodeString& host, const UnicodeString& port);
  THttpWorkerThread* FindWorker(const UnicodeString& host, const UnicodeString& port);
  THttpWorkerThread* NewWorker(const UnicodeString& host, const UnicodeString& port);
  // In the main thread when a worker ends.
  void WorkerTerminated(THttpWorkerThread* worker);
  int WorkerCount();
  // From the main thread: drops the matching queued tasks and silences the
  // running ones (see the top of this file). True when any matched.
  bool CancelTasks(const THttpHandler& handler);
  bool CancelTasksOf(TObject* owner);
  // Stops and frees every worker.
  void ClearWorkers();
  TThreadedQueue& SharedQueue() { return shared_; }

  int MaxWorkers = 10;
  // Given to workers made from now on.
  Integer IdleLife = 30000;        // ms without work before a worker ends
  Integer RequestTimeout = 60000;  // ms, the clients' Timeout
  std::function<void(THttpThreadPool* sender, THttpWorkerThread* worker)> OnWorkerCreated;

private:
  void WakeForSharedTask();

  TThreadedQueue shared_;
  TKXObjectList workers_{true};
  TCriticalSection lock_;
};

// The process-wide pool, made on first use.
THttpThreadPool* GetHttpThreadPool();
