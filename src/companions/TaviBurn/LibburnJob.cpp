// TaviBurn.so: one libburn job at a time, each ended only when libburn's
// threads for it have gone (the reasons are in LibburnJob.h).
#include "companions/TaviBurn/LibburnJob.h"

#include <dirent.h>
#include <pthread.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace taviburn {

namespace {

// At most 15 characters: the kernel keeps no more of a thread's name.
constexpr char kJobThreadName[] = "TaviBurn job";
constexpr char kStarterName[] = "TaviBurn start";

std::mutex gJobTurn;

std::mutex gPauseLock;
std::function<void()> gPause;

// A thread's name as the kernel has it, without the line end; empty when the
// thread has ended meanwhile.
std::string ThreadName(const char* tid) {
  std::ifstream file(std::string("/proc/self/task/") + tid + "/comm");
  std::string name;
  std::getline(file, name);
  return name;
}

void Pause() {
  std::function<void()> pause;
  {
    std::lock_guard<std::mutex> guard(gPauseLock);
    pause = gPause;
  }
  if (pause) {
    pause();
    return;
  }
  // A detached thread's end can only be seen, not waited for: the thread
  // that remains is in its last steps (or about to be given the processor).
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

struct TDirCloser {
  void operator()(DIR* d) const { closedir(d); }
};

}  // namespace

TLibburnJob::TLibburnJob(const std::function<void()>& start) : turn_(gJobTurn) {
  std::thread starter([&start] {
    pthread_setname_np(pthread_self(), kJobThreadName);
    start();
    // The join below sees this thread's end; the process may still list it
    // for a moment, and then not among the job's threads.
    pthread_setname_np(pthread_self(), kStarterName);
  });
  starter.join();
}

TLibburnJob::~TLibburnJob() {
  while (LiveThreads() > 0) Pause();
}

int TLibburnJob::LiveThreads() {
  std::unique_ptr<DIR, TDirCloser> tasks(opendir("/proc/self/task"));
  if (!tasks) return 0;
  int count = 0;
  while (const dirent* entry = readdir(tasks.get())) {
    if (entry->d_name[0] == '.') continue;
    if (ThreadName(entry->d_name) == kJobThreadName) ++count;
  }
  return count;
}

void TLibburnJob::SetPause(std::function<void()> pause) {
  std::lock_guard<std::mutex> guard(gPauseLock);
  gPause = std::move(pause);
}

}  // namespace taviburn
