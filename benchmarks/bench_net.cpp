// Downloading a 200 MB body from a loopback server: the program's HTTP
// client, and curl on the same server in the same run for comparison
// (skipped when curl is not installed).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/net/HTTPClient.h"
#include "core/net/KXSockets.h"
#include "platform/rtl/Classes.h"

// Measures the download rate of two clients against one server living in the same process. The
// first call to Server() opens the port and starts the accept thread, and both benchmarks take
// their URL from it. The program's client counts what its stream received, while curl runs as a
// child process per iteration and is credited with the whole body once it exits with 0. Both
// totals end in Report, so the two rates are worked out alike.
extern char** environ;

namespace {

constexpr int64_t kBodyBytes = 200LL * 1024 * 1024;

// Answers every request on a connection with the 200 MB body (kept alive),
// one thread per connection; stops with the process.
class BodyServer {
public:
  // Port 0 in the zeroed address lets the kernel pick a free port; getsockname reads it back and
  // so must follow bind. The socket already listens when the constructor returns, so a client can
  // connect before Accept first runs.
  BodyServer() {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listen_, 16);
    socklen_t len = sizeof addr;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    std::thread([this] { Accept(); }).detach();
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/body.bin"; }

private:
  void Accept() {
    for (;;) {
      const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      std::thread([fd] { Serve(fd); }).detach();
    }
  }
  static void Serve(int fd) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    // With SIGPIPE blocked in this thread, a client that hangs up mid-body makes send return -1
    // instead of ending the whole benchmark process.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    const std::vector<char> block(1 << 20, 'b');
    std::string request;
    char buffer[4096];
    for (;;) {
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
          ::close(fd);
          return;
        }
        request.append(buffer, static_cast<size_t>(n));
      }
      // Bytes past the blank line stay in the string as the start of the next request on this
      // connection.
      request.erase(0, request.find("\r\n\r\n") + 4);
      const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kBodyBytes) +
                               "\r\nConnection: Keep-Alive\r\nKeep-Alive: timeout=15\r\n\r\n";
      if (::send(fd, head.data(), head.size(), 0) < 0) break;
      // send may take less than a block, so the count advances by what it took. Restarting at the
      // block's first byte is harmless because every byte is the same.
      for (int64_t sent = 0; sent < kBodyBytes;) {
        const ssize_t n = ::send(fd, block.data(), std::min<size_t>(block.size(), kBodyBytes - sent), 0);
        if (n <= 0) {
          ::close(fd);
          return;
        }
        sent += n;
      }
    }
    ::close(fd);
  }

  int listen_;
  int port_;
};

BodyServer& Server() {
  static BodyServer server;
  return server;
}

// A target that keeps nothing.
class NullStream : public TStream {
public:
  Integer Read(void*, Integer) override { return 0; }
  Integer Write(const void*, Integer count) override {
    written += count;
    return count;
  }
  Int64 Seek(Int64, TSeekOrigin) override { return written; }
  Int64 written = 0;
};

void Report(benchmark::State& state, int64_t bytes) {
  state.SetBytesProcessed(bytes);
  // kIsRate divides by the elapsed time. MB here means 10^6 bytes, so one body of 209,715,200
  // bytes counts as about 209.7 MB.
  state.counters["MB/s"] = benchmark::Counter(static_cast<double>(bytes) / 1e6, benchmark::Counter::kIsRate);
}

// Arguments: the client's read size and the socket's receive buffer (the
// defaults are 8192 each; the socket buffer bounds the TCP window).
void BM_HttpClientDownload(benchmark::State& state) {
  const UnicodeString url = UTF8ToString(Server().Url());
  THTTPClient client;
  client.BufferSize = static_cast<Integer>(state.range(0));
  client.Transport()->Socket()->ReceiveBufferSize = static_cast<Integer>(state.range(1));
  int64_t bytes = 0;
  for (auto _ : state) {
    // A fresh target per iteration starts written at 0, which the size check below relies on.
    NullStream target;
    if (!client.GetToStream(url, UnicodeString(), 0, 0, false, 0, target) || target.written != kBodyBytes) {
      state.SkipWithError("download failed");
      return;
    }
    bytes += target.written;
  }
  Report(state, bytes);
}
BENCHMARK(BM_HttpClientDownload)
    ->Args({8192, 8192})
    ->Args({65536, 1 << 20})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_CurlDownload(benchmark::State& state) {
  const std::string url = Server().Url();
  int64_t bytes = 0;
  for (auto _ : state) {
    std::vector<std::string> args = {"curl", "--silent", "--fail", "--output", "/dev/null", url};
    std::vector<char*> argv;
    // argv points into the strings of args, so args must stay unchanged until the spawn.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    if (::posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError("curl not found");
      return;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A missing curl can also show up here, as a child that exits with 127, rather than as an
    // error from posix_spawnp.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError(WIFEXITED(status) && WEXITSTATUS(status) == 127 ? "curl not found" : "curl failed");
      return;
    }
    bytes += kBodyBytes;
  }
  Report(state, bytes);
}
// Real time is needed because the transfer happens in the child and the server threads, which this
// thread's CPU time leaves out.
BENCHMARK(BM_CurlDownload)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
