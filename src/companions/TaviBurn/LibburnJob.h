#pragma once
// Inside TaviBurn.so: one libburn job at a time, each ended only when
// libburn has let go of it.
//
// libburn scans for drives, erases, formats and writes on threads of its own.
// Such a thread sets the drive idle and only then takes itself off a list of
// running jobs that libburn keeps for the whole process without a lock; the
// start of the next job walks that list (and so does a scan). A job started
// at that moment either finds the old entry, and then refuses to start
// without telling its caller, or walks into the entry being freed and
// crashes. libburn says nothing when its thread has gone, and the thread
// cannot be joined (libburn starts it detached).
//
// TLibburnJob calls libburn's start from a short-lived thread of its own with
// a name of its own; the threads libburn starts from there (and the threads
// those start) inherit that name. The job ends when no thread of that name is
// left in the process. Jobs of the whole process run one after the other,
// whatever their drive: the list is shared by all drives.
//
// Threads: any thread may run a job; a second one waits for the first to end.
// Lifetime: a job runs from its construction to the end of its scope; the
// owner waits for the drive to be idle in between.
#include <functional>
#include <mutex>

namespace taviburn {

class TLibburnJob {
public:
  // Waits for the job before to end, then calls start (the libburn call that
  // starts the job) on the job's starting thread and waits for that call.
  explicit TLibburnJob(const std::function<void()>& start);
  // Waits until every thread started for the job has ended.
  ~TLibburnJob();
  TLibburnJob(const TLibburnJob&) = delete;
  TLibburnJob& operator=(const TLibburnJob&) = delete;

  // Threads started for jobs (libburn's, or the starting thread's) still in
  // the process.
  static int LiveThreads();
  // What the end of a job does each time it still finds a thread of the job,
  // before it looks again; an empty function puts back the usual short pause.
  static void SetPause(std::function<void()> pause);

private:
  std::unique_lock<std::mutex> turn_;
};

}  // namespace taviburn
