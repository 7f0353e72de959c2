#pragma once
// The listener that takes a browser's redirect back to the program after
// sign-in (RFC 8252, loopback interface redirection): plain HTTP on
// 127.0.0.1 at a port the system picks, one path, one expected state.
//
// Connections are served side by side (at most kMaxLoopbackConnections at
// a time; more are closed at once), so a browser's idle or slow connection
// never holds up the redirect. Each carries one request (read with bounded
// size and wait) and is answered and closed. A request for another path, without the expected
// state, or once the redirect has been taken already, gets a 400 page and
// changes nothing. The first GET on the path with the right state gets the
// "done" page; its code (or its error, e.g. access_denied) goes to the
// handler, once, on the listener's thread.
//
// Threads: Start and Stop on the owner's thread; the listener's thread
// accepts, and each connection is served on a thread of its own, where the
// handler runs and may block (the code exchange runs there). Stop (also run
// by the destructor) calls the stop hook, wakes the listener and waits for
// its threads, so no handler runs after it returns.
#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/rtl/System.h"

struct TRedirectResult {
  UnicodeString Code;              // the authorization code; empty with an error
  UnicodeString Error;             // the "error" parameter (access_denied, ...)
  UnicodeString ErrorDescription;  // "error_description", for the log
};

// The pages the browser is shown (UTF-8 HTML bodies).
struct TRedirectPages {
  std::string Done;      // after the redirect was taken
  std::string Rejected;  // with the 400
};

inline constexpr int kMaxLoopbackConnections = 16;

class TLoopbackRedirect {
public:
  using THandler = std::function<void(const TRedirectResult& result)>;

  TLoopbackRedirect();
  ~TLoopbackRedirect();
  TLoopbackRedirect(const TLoopbackRedirect&) = delete;
  TLoopbackRedirect& operator=(const TLoopbackRedirect&) = delete;

  // Binds 127.0.0.1 on an ephemeral port and starts listening for path
  // (starting with "/") with the state. False when the socket cannot be had.
  bool Start(const std::string& path, const std::string& state, TRedirectPages pages, THandler handler);
  // "http://127.0.0.1:<port><path>"; empty before Start.
  UnicodeString RedirectUri() const;
  int Port() const { return port_; }
  // Requests answered so far, and of them those refused (400).
  int Answered() const { return answered_.load(); }
  int Rejected() const { return rejected_.load(); }
  // Runs before the thread is woken (e.g. to cancel the running exchange).
  void SetStopHook(std::function<void()> hook);
  void Stop();

  // The rule for one request line's target ("/path?query"): the result when
  // it is the expected redirect; false otherwise.
  static bool MatchRedirect(const std::string& target, const std::string& path, const std::string& state,
                            TRedirectResult& result);

private:
  struct TConnection {
    std::thread thread;
    std::atomic<bool> done{false};
  };

  void Run();
  // Starts serving fd on a thread of its own (closes it when too many are).
  void Accept(int fd);
  void Serve(int fd);
  void Finish(int fd);

  std::string path_;
  std::string state_;
  TRedirectPages pages_;
  THandler handler_;
  int listenFd_ = -1;
  int wakePipe_[2] = {-1, -1};
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> taken_{false};
  std::atomic<int> answered_{0};
  std::atomic<int> rejected_{0};
  std::mutex hookMutex_;
  std::function<void()> stopHook_;
  std::thread thread_;
  std::list<std::unique_ptr<TConnection>> connections_;  // the listener thread's
};
