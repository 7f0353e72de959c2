// TaviBurn.so: one libburn job at a time, each ended only when libburn's
// threads for it have gone (the reasons are in LibburnJob.h).
#include "companions/TaviBurn/LibburnJob.h"

#include <dirent.h>
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace taviburn {

namespace {

// At most 15 characters: the kernel keeps no more of a thread's name.
constexpr char kJobThreadName[] = "TaviBurn job";
constexpr char kStarterName[] = "TaviBurn start";

std::mutex gJobTurn;

std::mutex gPauseLock;
std::function<void()> gPause;

// A thread's name as the kernel has it, without the line end; nothing when
// the thread has ended meanwhile.
std::optional<std::string> ThreadName(const std::string& tid) {
  std::ifstream file("/proc/self/task/" + tid + "/comm");
  std::string name;
  if (!std::getline(file, name)) return std::nullopt;
  return name;
}

// The number of the process's threads as the kernel counts them; -1 without
// /proc.
int ThreadCount() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("Threads:", 0) == 0) return std::atoi(line.c_str() + 8);
  return -1;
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

std::vector<std::string> ThreadIds() {
  std::vector<std::string> ids;
  std::unique_ptr<DIR, TDirCloser> tasks(opendir("/proc/self/task"));
  if (!tasks) return ids;
  while (const dirent* entry = readdir(tasks.get()))
    if (entry->d_name[0] != '.') ids.emplace_back(entry->d_name);
  return ids;
}

// The names of the process's threads. The kernel's listing of them stops
// early, or skips one, when a thread ends while it is made: a listing counts
// only when it names as many threads as the kernel counts before and after
// it, and every one of them could still be named.
std::vector<std::string> ThreadNames() {
  for (;;) {
    const int before = ThreadCount();
    if (before < 0) return {};
    std::vector<std::string> names;
    for (const std::string& id : ThreadIds()) {
      std::optional<std::string> name = ThreadName(id);
      if (!name) break;
      names.push_back(*name);
    }
    if (static_cast<int>(names.size()) == before && ThreadCount() == before) return names;
  }
}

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
  const std::vector<std::string> names = ThreadNames();
  return static_cast<int>(std::count(names.begin(), names.end(), kJobThreadName));
}

void TLibburnJob::SetPause(std::function<void()> pause) {
  std::lock_guard<std::mutex> guard(gPauseLock);
  gPause = std::move(pause);
}

}  // namespace taviburn
