// The log module: one log file per program run, appended to line by line
// from any thread. Lines logged before the file is opened are kept (up to a
// bound) and written first once it is.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

#include "core/CompanionModule.h"
#include "core/NvLogApi.h"
#include "platform/rtl/SysUtils.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

constexpr size_t MaxEarlyLines = 1000;

struct LogState {
  std::mutex lock;
  int fd = -1;
  std::deque<std::string> early;  // lines logged before the file was opened
  bool everOpened = false;
  TNvLogSink sink = nullptr;
  void* sinkContext = nullptr;
};

// Never freed: it outlives every static destructor that may still log.
LogState* NewLogState() {
  auto* state = new LogState();
#if defined(__SANITIZE_ADDRESS__)
  __lsan_ignore_object(state);
#endif
  return state;
}

LogState& State() {
  static LogState* state = NewLogState();
  return *state;
}

// The descriptor the fatal-signal handler writes to (-1: none).
std::atomic<int> signalFd{-1};

std::string TimeStamp(const char* dateSep, const char* between, const char* timeSep, bool millis) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  char text[64];
  std::snprintf(text, sizeof text, "%04d%s%02d%s%02d%s%02d%s%02d%s%02d", local.tm_year + 1900, dateSep,
                local.tm_mon + 1, dateSep, local.tm_mday, between, local.tm_hour, timeSep, local.tm_min, timeSep,
                local.tm_sec);
  std::string result(text);
  if (millis) {
    std::snprintf(text, sizeof text, ".%03ld", now.tv_nsec / 1000000);
    result += text;
  }
  return result;
}

// One line of the file: time, thread, text; line breaks inside the text
// become blanks so every entry stays one line.
std::string FormatLine(const char16_t* text) {
  std::string body = text ? UTF8Encode(std::u16string_view(text)) : std::string();
  for (char& c : body)
    if (c == '\r' || c == '\n') c = ' ';
  char thread[32];
  std::snprintf(thread, sizeof thread, " [%ld] ", static_cast<long>(::syscall(SYS_gettid)));
  return TimeStamp("-", " ", ":", true) + thread + body + "\n";
}

bool WriteAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

bool MakeFolders(const std::string& folder) {
  std::string path;
  size_t pos = 0;
  while (pos <= folder.size()) {
    size_t next = folder.find('/', pos);
    if (next == std::string::npos) next = folder.size();
    path = folder.substr(0, next);
    if (!path.empty() && ::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    pos = next + 1;
  }
  struct stat st {};
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void FatalSignalHandler(int signal) {
  const int fd = signalFd.load();
  if (fd >= 0) {
    char text[64] = "Exception: [KVR] fatal signal ";
    size_t length = std::strlen(text);
    char digits[8];
    int count = 0;
    int value = signal;
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value && count < 7);
    while (count) text[length++] = digits[--count];
    text[length++] = '\n';
    (void)!::write(fd, text, length);
  }
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace

LUMIVO_COMPANION_EXPORT HRESULT nvInitLog(const char16_t* folder, int flags) {
  try {
    if (!folder || !*folder) return E_INVALIDARG;
    LogState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.fd >= 0) return S_FALSE;
    std::string path = UTF8Encode(std::u16string_view(folder));
    for (char& c : path)
      if (c == '\\') c = '/';
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (!MakeFolders(path)) return E_ACCESSDENIED;
    const std::string base = path + "/KVR_" + TimeStamp("", "_", "", false) + "_" + std::to_string(::getpid());
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
      const std::string name = base + (attempt ? "_" + std::to_string(attempt) : std::string()) + ".log";
      fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
      if (fd < 0 && errno != EEXIST) return E_ACCESSDENIED;
    }
    if (fd < 0) return E_FAIL;
    for (const std::string& line : state.early) WriteAll(fd, line);
    state.early.clear();
    state.fd = fd;
    state.everOpened = true;
    signalFd.store(fd);
    return S_OK;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

LUMIVO_COMPANION_EXPORT void NvLog(const char16_t* text) {
  try {
    const std::string line = FormatLine(text);
    LogState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.sink) state.sink(state.sinkContext, text ? text : u"");
    if (state.fd >= 0) {
      WriteAll(state.fd, line);
    } else if (!state.everOpened) {
      if (state.early.size() == MaxEarlyLines) state.early.pop_front();
      state.early.push_back(line);
    }
  } catch (...) {
  }
}

LUMIVO_COMPANION_EXPORT void nvSetExceptionFilter(int enable) {
  try {
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
      struct sigaction action {};
      sigemptyset(&action.sa_mask);
      if (enable) {
        action.sa_handler = FatalSignalHandler;
        action.sa_flags = SA_RESETHAND;
      } else {
        action.sa_handler = SIG_DFL;
      }
      ::sigaction(signal, &action, nullptr);
    }
  } catch (...) {
  }
}

LUMIVO_COMPANION_EXPORT void nvUnInitLog() {
  try {
    LogState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    signalFd.store(-1);
    if (state.fd >= 0) ::close(state.fd);
    state.fd = -1;
  } catch (...) {
  }
}

LUMIVO_COMPANION_EXPORT void DebugHelperWindowLog(const char16_t* text) {
  try {
    LogState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.sink) state.sink(state.sinkContext, text ? text : u"");
    const char* enabled = std::getenv("LUMIVO_DEBUG_LOG");
    if (enabled && *enabled && std::strcmp(enabled, "0") != 0) WriteAll(STDERR_FILENO, FormatLine(text));
  } catch (...) {
  }
}

LUMIVO_COMPANION_EXPORT void nvSetLogSink(TNvLogSink sink, void* context) {
  try {
    LogState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.sink = sink;
    state.sinkContext = context;
  } catch (...) {
  }
}
