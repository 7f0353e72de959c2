#pragma once
// The thumbnail worker: one thread per photo list that builds the thumbnails
// of the items the view asks for, one at a time, from a queue.
//
// Order: an item queued to be served next goes to the front (an ordinary
// view builds the most recently painted item first: last in, first out);
// otherwise to the back (an owner-data view builds in the order asked for).
// An item already queued, or the one being built, is not queued again.
//
// Threads: Enqueue, Forget and Stop are called in the main thread; the
// served list's BuildThumb runs in the worker and does every step that
// touches the list, its items or the view in the main thread through Sync
// (the worker waits meanwhile). So the worker never reads an item itself,
// and an item may be freed at any time in the main thread once it has been
// forgotten (Forget): the build of a forgotten item stops at its next Sync,
// whose step does not run. ThumbsPerLine, RedrawThumb and InvalidateThumbs
// are called in the worker and must be safe there (they post to the view).
//
// Lifetime: made suspended by the first request of its list, started by
// the first Enqueue; a worker left without work for IdleLifeMs (message
// clock, platform/user/Messages.h) ends by itself and frees itself after its
// list was told in the main thread (ThumbWorkerEnded). A worker that is
// ending takes no request (Enqueue answers false): the list makes a new
// worker, so no request is lost. Stop ends a worker at once: it waits for
// the thread, or, when called from inside one of the worker's own
// main-thread steps (the list freed by a build event), cuts the worker off
// from its list and lets it end and free itself once the step returns. An
// exception that escapes the worker's loop ends the worker and is handed to
// the application's exception handler in the main thread.
#include <atomic>
#include <deque>
#include <exception>

#include "core/KXClasses.h"
#include "platform/user/ClockCondition.h"

class TThumbThread;

// What a worker serves (the photo list).
class IThumbOwner {
public:
  virtual ~IThumbOwner() = default;
  // Worker thread: builds one item; main-thread steps go through worker.Sync.
  virtual void BuildThumb(TThumbThread& worker, Pointer item) = 0;
  // Worker thread: how many items make one line of the view (at least 1).
  virtual int ThumbsPerLine() = 0;
  // Worker thread: redraw one item (a slow item) / the whole view.
  virtual void RedrawThumb(Pointer item) = 0;
  virtual void InvalidateThumbs() = 0;
  // Main thread: the worker ended by itself (idle, or an escaped exception)
  // and frees itself after this returns.
  virtual void ThumbWorkerEnded(TThumbThread* worker) = 0;
};

// Thrown by Sync when the build is to stop: the item was forgotten or the
// worker stopped. The worker catches it; BuildThumb lets it pass.
class EThumbBuildStopped {};

class TThumbThread : public TKXThread {
public:
  static constexpr Int64 IdleLifeMs = 20000;
  // An item that takes longer than this is redrawn alone at once.
  static constexpr Int64 SlowItemMs = 200;

  // Made suspended, priority lower than normal, freeing itself when it ends
  // by itself.
  explicit TThumbThread(IThumbOwner* owner);

  // False when the worker is ending (or stopped): make a new worker for it.
  bool Enqueue(Pointer item, bool serveNext);
  // Removes every queued item; the item being built is finished.
  void ClearQueue();
  // Takes the item out of the queue and, when it is being built, stops
  // that build at its next main-thread step. The caller may free it then.
  void Forget(Pointer item);
  // Ends the worker; see above. The pointer must not be used afterwards.
  void Stop();

  // Worker thread, from BuildThumb: runs step in the main thread and waits
  // for it. EThumbBuildStopped (step not run) when the item was forgotten or
  // the worker stopped; an exception of step is raised again here.
  void Sync(const TThreadMethod& step);

  // Queues item on worker, making a worker for owner first when there is
  // none or when it is ending (the ending one is stopped).
  static void Request(TThumbThread*& worker, IThumbOwner* owner, Pointer item, bool serveNext);

  // For tests and the list: the queue, front first (the next served).
  std::deque<Pointer> Queued();
  bool Ending();
  bool Waiting();
  // Workers alive in the process (made and not yet freed).
  static int LiveWorkers() { return live_.load(); }

protected:
  ~TThumbThread() override;
  void Execute() override;
  void DoTerminate() override;

private:
  // Whether the item being built is no longer wanted (forgotten, or the
  // worker stopped); with cond_'s lock held.
  bool BuildStopped();
  bool TakeNext(Pointer& item);
  void FinishItem();
  void WaitDelay();
  IThumbOwner* Owner();

  TClockCondition cond_;  // guards everything below
  IThumbOwner* owner_;    // nil once cut off by Stop
  std::deque<Pointer> queue_;
  Pointer current_ = nullptr;
  bool currentForgotten_ = false;
  int delayMs_ = 0;
  bool waiting_ = false;
  bool ending_ = false;
  bool inMainThreadStep_ = false;
  static std::atomic<int> live_;
};
